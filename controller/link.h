#pragma once
// The link to the one current device: device kinds, the link object (TLink: the current
// device, the buffers, the link flags and the request/reply exchange over it), and the claim
// and release of devices for a link (TDeviceLink).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controller/hid_controller.h"
#include "controller/link_clock.h"
#include "controller/link_transports.h"
#include "controller/reply_ledger.h"
#include "controller/reply_view.h"
#include "controller/requests.h"
#include "controller/ui_dispatch.h"

namespace controller {

enum TDeviceKind : int32_t {
  dkNone = 0,
  dkSelka = 1,       // "Fendrola"
  dkMorvin = 2,      // "Morkesh"
  dkBootloader = 3,  // "Plaventa"
  dkModem = 4,       // "Quelmar", Tarvo controllers behind it
};

// The product strings of the devices the program talks to.
inline constexpr const char* ProductSelka = "Fendrola";
inline constexpr const char* ProductMorvin = "Morkesh";
inline constexpr const char* ProductBootloader = "Plaventa";
inline constexpr const char* ProductModem = "Quelmar";

class TLink;

// One tool window exchanging at a time: a job (the whole sequence a window's worker runs: a
// settings read or write, a listing, a download, an update, one poll) holds the link from its
// start to its end, so no other window's requests come between its own, whichever window
// starts one and whenever (a listing started by a re-claim waits for a settings write to end).
// Every job of the link core holds one; Transact and SendOnly hold one for their exchange.
// Recursive: a job may call jobs. Jobs that only poll (pings, status and test polls) do not
// wait for another window's job: they are skipped while one runs.
// A job talks to one kind of device: once its first request went out, a request of the job
// that finds another kind current (the radio modem claimed in the middle of a Selka settings
// write, say) is not sent and gets no reply, so that no block meant for one controller reaches
// another. The connection to the bootloader, which restarts the Selka into it, is the one job
// that follows the device (StayOnKind false).
//
// A job of a window made for one model carries that model's device kind (the Selka settings
// window's jobs dkSelka, the Tarvo windows' dkModem): none of its requests goes out unless that
// kind is current, from its first request on, so a Selka window's read with the modem claimed
// meanwhile sends nothing to the Tarvo. The job asks Reaches before it starts and says the
// controller is not connected.
//
// How a job takes the link from another window's: it waits (a command of the user's, a job
// that must not be lost), it is skipped (a poll: the next one comes soon), or it waits only
// for a poll or ping and is refused while another window's job proper holds the link (a
// command that the user repeats once that job has ended, rather than one that goes out
// minutes later, after a download).
enum class TJobWait { Always, IfFree, BehindPolls };

// What a window says of a job refused because its controller is not the current device.
inline constexpr const char* NotConnectedText = "Контроллер не подключен";

class TLinkJob {
public:
  // Wait false: takes the link only when no other job holds it (see Held).
  explicit TLinkJob(TLink& Link, bool Wait = true, bool StayOnKind = true);
  // A job for a device of kind For (dkNone: the kind its first request finds).
  TLinkJob(TLink& Link, TDeviceKind For, TJobWait Wait = TJobWait::Always);
  ~TLinkJob();
  TLinkJob(const TLinkJob&) = delete;
  TLinkJob& operator=(const TLinkJob&) = delete;
  bool Held() const { return FLock.owns_lock(); }
  // Held, and the current device is of the kind the job is for.
  bool Reaches() const;

private:
  void Take(TJobWait Wait, int Kind);
  TLink& FLink;
  std::unique_lock<std::recursive_mutex> FLock;
  int FFor = dkNone;
};

// Holds the link's exchange lock inside a job of its own: the link's locks are always taken in
// that order.
class TExchangeLock {
public:
  explicit TExchangeLock(TLink& Link);
  ~TExchangeLock();
  TExchangeLock(const TExchangeLock&) = delete;
  TExchangeLock& operator=(const TExchangeLock&) = delete;

private:
  TLinkJob FJob;
  std::recursive_mutex& FExchange;
};

// The link to one current device: the device and its kind, the request and reply buffers, the
// link flags the windows show, the locks of its exchanges and jobs, and its parts (see
// link_transports.h): the rule that matches its replies to its requests, and the transport of
// feature reports and that of input reports, one of which carries each exchange. Every job is
// handed the link it talks over; the program has one (the main window's device search claims
// devices for it), tests make one per simulated bench.
//
// One exchange at a time: a worker holds TExchangeLock from filling RequestBuffer until it
// has read ReplyBuffer, so the workers of different windows never mix their bytes.
class TLink {
public:
  TLink() = default;
  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  uint8_t RequestBuffer[LinkBufferSize] = {};
  uint8_t ReplyBuffer[LinkBufferSize] = {};
  std::atomic<THidDevice*> CurrentDevice{nullptr};
  std::atomic<int32_t> DeviceKind{dkNone};
  std::atomic<bool> ControllerConnected{false};
  std::atomic<int32_t> PingCounter{0};
  // The link tick of the first of the Tarvo pings in a row that got no answer while connecting
  // (-1: the last one was answered, or the connection starts over).
  std::atomic<int64_t> PingUnansweredSince{-1};

  // Held for one whole exchange (request, wait, reading of the reply). Recursive, so a job may
  // hold it across several exchanges that must not be interleaved.
  std::recursive_mutex& ExchangeMutex() { return FExchangeMutex; }

  // Makes D the current device, claimed anew: what the link learnt of the device before does
  // not carry over, and a wait that outlives the claim before gets no reply. Its input reports
  // come to OnModemData.
  void Claim(THidDevice& D);
  // Lets go of the current device (it was unplugged, or the device search stops): a wait in
  // progress ends with no reply at once, as one that outlives its claim does, and nothing is sent
  // until a device is claimed again. A job waiting on a device that answers nothing it can read
  // is so cut short.
  void LetGo();

  // Sends RequestBuffer to the current device (feature report for kinds 1, 3, 4, output
  // report for kind 2); nothing without a current device. A failed send drops the device
  // and re-enumerates (see SetSendFailureHandler).
  //
  // Which reply answers which request (see reply_rule.h): every
  // request owes a reply until one is taken as its answer, also after its wait gave up; a reply
  // is taken only when it is new (a feature report that differs from the one examined before it,
  // an input report that is not the previous one again), carries the request's key and cannot be
  // the late reply of another owed request (those whose answers are known are recognised by
  // their bytes; while others of the key are owed, Transact reads again until enough replies
  // agree). Where the fresh reply may equal the report the device shows (two pings, two polls,
  // equal log blocks), a clearing request that only reads and whose reply carries another key
  // goes first (see ClearingRequest).
  //
  // Replies are polled every PollIntervalMs, on a grid from the start of the wait.
  void SendRequest();
  // Waits for the reply to Command (see the exchange rules); false on time-out.
  bool WaitReply(int Command, int TimeoutMs);
  // Whether the newest wait got no reply at all (a silent device, not a refused reply).
  bool LastWaitSilent() const { return FLastWaitSilent; }
  // Whether the reply the newest WaitReply took is proven the answer to the newest request (false:
  // it may be the late reply of another request of its key; Transact then reads again).
  bool ReplyProven() const { return FRule.Proven(); }
  // How many times the wire showed what a clean one never does (TReplyRule::Irregularities): a
  // caller that proves what it reads by itself (a log download) reads more carefully once it grows.
  uint64_t WireIrregularities();
  // How long a wait whose caller asks TimeoutMs lasts on this wire, in link ticks (never shorter than
  // the wire's round trips are seen to take): a reply that comes later than that is a late one.
  uint32_t ReplyWaitTicks(int TimeoutMs);
  // The reply the newest Read kept came as a copy of another request's does (TReplyRule::TakenAsCopy).
  bool ReplyCameAsCopy();
  // Whether the newest request's reply, were it equal to the report the device showed before the
  // request, could not show: that report could pass for it and the clearing request sent first got
  // no answer (a bootloader that answers no status during a transfer, whose acknowledgements name
  // no packet). A wait that saw nothing then does not say the device did not answer.
  bool ReplyMayHaveHidden();
  // How many clearing requests the device has answered on this link (a bootloader's status, asked to
  // clear, answered during a transfer: it answers its status then).
  uint64_t ClearingsAnswered();
  // Proves the reply the newest WaitReply took: when it may be another request's, the request is
  // sent again until enough replies agree (as Transact does). False when none agree.
  bool ProveReply(int Command, int TimeoutMs) { return ReplyProven() || ConfirmReply(Command, TimeoutMs); }
  // A job's sequence that owes nothing to the one before it begins (see TReplyRule::StartAfresh):
  // a firmware update, a connection to the bootloader.
  void StartAfresh();
  // Reads the current device's feature report into ReplyBuffer; false for one cut short.
  bool PollFeatureReply();
  // The rule's verdict on the newest report of the newest request's command, with its reason.
  TReplyLedger::TVerdict LastVerdict() const { return FRule.Verdict(); }
  // The data handler of the current device: a kind-2 input report (without its ID) waits
  // for WaitReply, which copies it into ReplyBuffer.
  void OnModemData(THidDevice& HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size);
  // How many input reports OnModemData has queued so far: a test clock holds its time until the
  // reports a simulated device sent have come this far.
  uint64_t InputReportsQueued() const { return FInput.Queued(); }

  // One exchange under the exchange lock: request bytes 1..Length-1 are copied into
  // RequestBuffer (the bytes after them keep what they held), the request is sent, the reply
  // with its key awaited, and a copy of ReplyBuffer left in Reply (when given). True when the
  // reply came in time, is proven the answer (a reply that could be another request's late one
  // is confirmed by reading again first) and carries the status the request expects, if any.
  bool Transact(const TRequestFrame& Request, int TimeoutMs, TReplyView* Reply = nullptr);
  // One exchange as Transact for a caller that proves what it reads by itself (a log download proves
  // the whole file, TLogFileProof): the request is asked afresh (an answer taken for it before is
  // doubted), and, unless Confirm, a reply equal to another request's answer is kept unconfirmed
  // (whether it is a copy or the answer, the caller's proof tells).
  bool Read(const TRequestFrame& Request, int TimeoutMs, TReplyView* Reply = nullptr, bool Confirm = false);
  // ReplyBuffer as a reply of the current device's transport.
  TReplyView Reply() const;
  // Sends a request that gets no reply (restart, leave the bootloader). With Wait false the
  // call does not wait for a running exchange: it answers false ("busy") instead, which is
  // what the UI thread uses, since workers may wait for the UI thread while they exchange.
  bool SendOnly(const TRequestFrame& Request, bool Wait = true);

  // The pause a sequence makes between two of its exchanges: until Ms milliseconds times the
  // scale after the previous reply was due to be polled (the time it took to notice the reply
  // is part of the pause, not added to it), and after a wait that got no reply, Ms from now.
  // Two pauses in a row add up. For the pauses between the exchanges of one job (the reply
  // counted from is the job's own; the first pause of a job is a LinkSleep).
  void PauseAfterReply(int Ms);

  // The UI part of a failed send: the line for the connection list and the re-enumeration.
  // Queued to the UI thread (the worker may hold the exchange lock, and the UI thread may
  // be waiting for it); the device is dropped at once.
  void SetSendFailureHandler(std::function<void(const std::string& Line)> Handler);

  // Whether the controller behind the radio modem (a Tarvo) runs its bootloader rather than its main
  // program. No device of its own tells it, as the Selka's bootloader does on USB (the modem stays
  // the current device), so the link keeps it for every window: an update's erase puts the
  // controller there, the command that sends it back brings it back, and so does any reply that
  // only a main program gives (its bootloader answers the bootloader's commands only), whichever
  // window's exchange it came to. Kept while the modem is away: the controller is where it was.
  bool ModemControllerInBootloader() const { return FModemControllerInBootloader.load(); }
  // A change is told to the handler on the UI thread (see SetModemBootloaderHandler).
  void SetModemControllerInBootloader(bool In);
  void SetModemBootloaderHandler(std::function<void(bool In)> Handler);

  // What the device search says of the devices it finds but cannot use (no udev rule, reports
  // of a length the link cannot read), a line each: the controller windows show it where the
  // user looks for the controller, not only the main window's connection list.
  std::vector<std::string> Refusals() const;
  void SetRefusals(std::vector<std::string> Lines);

private:
  friend class TLinkJob;

  void ReportSendFailure(THidDevice* D);
  // A reply taken for the newest request: one that only a main program gives tells that the
  // controller behind the modem has left its bootloader.
  void NoteReplyTaken();
  bool ConfirmReply(int Command, int TimeoutMs);
  void AskUnknownAnswers();
  // Proving: the caller proves the reply by itself (see Read).
  bool Transact(const uint8_t* Request, size_t Length, int Command, int TimeoutMs, bool Confirm = true,
                bool Proving = false);
  bool Exchange(const TRequestFrame& Request, int TimeoutMs, TReplyView* Reply, bool Confirm, bool Proving);

  // FJobMutex is held by a job (TLinkJob) from its start to its end, and taken only through
  // TLinkJob: a job waiting behind polls learns from the holder what it is and when it ends.
  std::recursive_mutex FExchangeMutex, FJobMutex;
  // The job that holds the link: its thread, its depth and the device kind it talks to (0: none
  // yet, -1: it follows the current device). Depth and kind are used by that thread only.
  std::atomic<std::thread::id> FJobThread{};
  int FJobDepth = 0;
  int FJobKind = 0;
  // What holds the link, for the jobs that wait only behind polls (TJobWait::BehindPolls): the
  // outermost job of the holding thread says so once it holds the job lock and clears it before
  // it lets go; each change counts a generation and wakes those waiting, so a job waiting behind a
  // poll sleeps until the poll ends instead of trying the lock over and over.
  enum class TJobHolder { None, Poll, Job };
  void DeclareJobHolder(TJobHolder H);
  void ReleaseJob(std::unique_lock<std::recursive_mutex>& Job);
  // Takes Job behind a poll; gives up while a job proper holds the link.
  void TakeBehindPolls(std::unique_lock<std::recursive_mutex>& Job);
  std::mutex FJobStateLock;
  std::condition_variable FJobChanged;
  TJobHolder FJobHolder = TJobHolder::None;  // under FJobStateLock
  uint64_t FJobGeneration = 0;               // under FJobStateLock
  // The newest request was not sent: it belongs to a job that talks to another kind of device.
  bool FSendRefused = false;  // used under the exchange lock
  bool FLastWaitSilent = false;

  TUiHandler<const std::string&> FSendFailure;
  std::atomic<bool> FModemControllerInBootloader{false};
  TUiHandler<bool> FBootloaderHandler;
  mutable std::mutex FRefusalLock;
  std::vector<std::string> FRefusals;

  // The rule that matches replies to requests (reply_rule.h), the poll grid and the claims it
  // shares with its two transports, and the transports (see link_transports.h).
  TReplyRule FRule;
  TPollGrid FGrid;
  // Claims so far: a reply is awaited only from the device the request went to, under the
  // claim it was sent in. A wait that outlives its device (unplugged, or another device
  // claimed in between) would otherwise poll the next device and read its first report as a
  // sign that it clears its report, and the shown report kept from the old device would pass
  // the new device's stale replies as fresh.
  TClaims FClaims;
  TFeatureTransport FFeature{FRule, FGrid, FClaims, CurrentDevice};
  TInputTransport FInput{FRule, FGrid, FClaims};
};

// ---- device kinds and the current device ----

// Hooks of the windows, called on the UI thread; unset hooks are skipped.
struct TLinkHooks {
  std::function<void(const std::string&)> ConnectionMessage;  // main window's kMemo1
  std::function<void()> SelkaConnected, SelkaDisconnected;    // Selka settings window
  std::function<void()> ModemArrived;        // Tarvo settings window: StartModemSetup + ShowModemPresent
  std::function<void()> ModemGone;           // Tarvo settings window: ShowModemAbsent
  std::function<void()> LogLinkUp, LogLinkDown;            // log-download window
  std::function<void()> SelkaTestLinkUp, SelkaTestLinkDown; // Selka test window
  std::function<void()> TarvoTestLinkUp, TarvoTestLinkDown; // Tarvo test window
  std::function<void()> TarvoFirmwareLinkUp, TarvoFirmwareLinkDown;
  std::function<void()> MorvinLinkUp, MorvinLinkDown;       // Morvin window's panel
  // Panels: log window, Selka test window, Selka firmware window (colour 0xBBGGRR, text).
  std::function<void(uint32_t, const std::string&)> LogPanel, SelkaTestPanel, SelkaFirmwarePanel;
  std::function<void(const std::string&)> SelkaFirmwareVersionLabel;  // kLabel13
  std::function<void(const std::string&)> SelkaFirmwareMessage;       // its Memo1
  std::function<void(bool)> SelkaTestThirdChannel;  // SetThirdChannelControls(Disable)
  std::function<bool()> SelkaTestWindowExists;      // false: "Form 21 not create" is noted
  // A device found but refused (TLink::Refusals has its line too): every controller window
  // adds one of these, which shows the line in its messages.
  std::vector<std::function<void(const std::string&)>> DeviceRefused;
  // The Selka's bootloader on USB became the current device (true) or left the bus (false): the
  // windows of the controller's main program say it is in its bootloader rather than just absent.
  std::vector<std::function<void(bool)>> BootloaderCurrent;
  // The controller behind the modem went into its bootloader (true) or back to its main program
  // (false), as TLink::ModemControllerInBootloader tells: the Tarvo's settings, log and test
  // windows say so rather than that it does not answer.
  std::vector<std::function<void(bool)>> ModemControllerBootloader;
};

// Classification and claiming of devices for the main window's HID component: the devices it
// claims become the current device of Link.
class TDeviceLink {
public:
  TDeviceLink(THidDeviceController& Hid, TLink& Link);
  ~TDeviceLink();
  TLinkHooks Hooks;

  // The handlers the main window gives its controller.
  bool HIDEnumerate(THidDevice& HidDev, int Idx);
  void HIDDeviceUnplug(THidDevice& HidDev);
  // The device-search timer (every 1000 ms): enumerate while no device is current, and once after
  // a radio modem arrived beside the current device, which it takes over from; that search waits
  // while a job holds the link (a download is not cut off by plugging the modem in).
  void tmrFindDeviceTimer();

  static std::string ReadProductString(THidDevice& HidDev);
  THidDeviceController& Hid() { return FHid; }
  TLink& Link() { return FLink; }
  // A new device list: devices refused before are looked at (and reported) again.
  void DeviceListChanged();

  // Shortest reports the exchange reads: feature replies up to the log block's CRC (byte
  // 56), requests up to the last firmware packet byte (40), Morvin input reports as long
  // as the feature replies.
  static constexpr uint32_t MinFeatureLength = 57, MinOutputLength = 41, MinInputLength = 57;

private:
  void Claim(THidDevice& D, int Idx);
  // The windows' notices that no controller is reached any more (its device went or another
  // took over); SelkaGone: a Selka left the USB.
  void TellLinkDown(bool SelkaGone);
  // Whether D can serve the link; a refusal is reported once per device until the list
  // changes.
  bool Usable(THidDevice& D, const std::string& Product);
  THidDeviceController& FHid;
  TLink& FLink;
  // A radio modem arrived since the last search (on the UI thread only).
  bool FModemArrived = false;
  std::map<std::string, std::string> FRefused;  // device paths reported as refused, and what was said
};

}  // namespace controller
