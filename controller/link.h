#pragma once
// The link to the one current device: device kinds, the claim and release of the current
// device, and the request/reply exchange over it. The buffers and the link flags live
// here; the main window shows them.
//
// One exchange at a time: a worker holds TExchangeLock from filling RequestBuffer until
// it has read ReplyBuffer, so the workers of different windows never mix their bytes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "controller/hid_controller.h"

namespace controller {

inline constexpr int LinkBufferSize = 68;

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

// Shared link state.
extern uint8_t RequestBuffer[LinkBufferSize];
extern uint8_t ReplyBuffer[LinkBufferSize];
extern std::atomic<THidDevice*> CurrentDevice;
extern std::atomic<int32_t> DeviceKind;
extern std::atomic<bool> ControllerConnected;
extern std::atomic<int32_t> PingCounter;

// Held for one whole exchange (request, wait, reading of the reply). Recursive, so a
// job may hold it across several exchanges that must not be interleaved.
std::recursive_mutex& ExchangeMutex();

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
std::recursive_mutex& LinkJobMutex();
class TLinkJob {
public:
  // Wait false: takes the link only when no other job holds it (see Held).
  explicit TLinkJob(bool Wait = true, bool StayOnKind = true);
  ~TLinkJob();
  TLinkJob(const TLinkJob&) = delete;
  TLinkJob& operator=(const TLinkJob&) = delete;
  bool Held() const { return FLock.owns_lock(); }

private:
  std::unique_lock<std::recursive_mutex> FLock;
};

// Holds the exchange lock (ExchangeMutex) inside a job of its own: the link's locks are always
// taken in that order.
class TExchangeLock {
public:
  explicit TExchangeLock(std::recursive_mutex& Exchange) : FExchange(Exchange) { FExchange.lock(); }
  ~TExchangeLock() { FExchange.unlock(); }
  TExchangeLock(const TExchangeLock&) = delete;
  TExchangeLock& operator=(const TExchangeLock&) = delete;

private:
  TLinkJob FJob;
  std::recursive_mutex& FExchange;
};

// Time of the link. Waits and pauses are multiplied by the scale (1 in the program; tests
// shrink it to stay fast). Ticks are milliseconds of a steady clock, unscaled.
void SetLinkTimeScale(double Scale);
double LinkTimeScale();
uint32_t LinkTicks();
// Sleeps Ms milliseconds times the scale.
void LinkSleep(int Ms);
// The pause a sequence makes between two of its exchanges: until Ms milliseconds times the
// scale after the previous reply was due to be polled (the time it took to notice the reply
// is part of the pause, not added to it), and after a wait that got no reply, Ms from now.
// Two pauses in a row add up. For the pauses between the exchanges of one job (the reply
// counted from is the job's own; the first pause of a job is a LinkSleep).
void PauseAfterReply(int Ms);
// Ms times the scale, at least 1 for a positive Ms.
uint32_t ScaledMs(int Ms);
// Replaces the steady clock and the sleeps of the link (tests run the link on a clock of
// their own, so that what a wait does depends on nothing but the devices' answers). Empty
// functions restore the steady clock.
void SetLinkClock(std::function<uint32_t()> Ticks, std::function<void(uint32_t Ms)> Sleep);

// Feature replies are polled at this interval, also where a loop polls a busy device.
inline constexpr int PollIntervalMs = 5;

// One request frame: report ID 0, destination, the per-request value of byte 2, address,
// command and sub-command; arguments from byte 6. Length counts the bytes from 0 that the
// request sets (the rest of RequestBuffer keeps what it held). The requests of the protocol are
// built by name in requests.h.
struct TRequestFrame {
  uint8_t Bytes[LinkBufferSize] = {};
  size_t Length = 6;
  TRequestFrame(uint8_t Dest, uint8_t B2, uint8_t Addr, uint8_t Cmd, uint8_t Sub);
};

// Sends RequestBuffer to the current device (feature report for kinds 1, 3, 4, output
// report for kind 2); nothing without a current device. A failed send drops the device
// and re-enumerates (see SetSendFailureHandler).
//
// Which reply answers which request (see reply_ledger.h and the controller README): every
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
// Whether the reply the newest WaitReply took is proven the answer to the newest request (false:
// it may be the late reply of another request of its key; Transact then reads again).
bool ReplyProven();
// Reads the current device's feature report into ReplyBuffer.
bool PollFeatureReply();
// The data handler of the current device: a kind-2 input report (without its ID) waits
// for WaitReply, which copies it into ReplyBuffer.
void OnModemData(THidDevice& HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size);

// One exchange under the exchange lock: request bytes 1..Length-1 are copied into
// RequestBuffer (the bytes after them keep what they held), the request is sent, the reply
// to Command awaited, and a copy of ReplyBuffer left in Reply (when given). True when the
// reply came in time and is proven the answer (a reply that could be another request's late
// one is confirmed by reading again first).
bool Transact(const uint8_t* Request, size_t Length, int Command, int TimeoutMs,
              uint8_t* Reply = nullptr);
inline bool Transact(const TRequestFrame& Request, int Command, int TimeoutMs,
                     uint8_t* Reply = nullptr) {
  return Transact(Request.Bytes, Request.Length, Command, TimeoutMs, Reply);
}
// Sends a request that gets no reply (restart, leave the bootloader). With Wait false the
// call does not wait for a running exchange: it answers false ("busy") instead, which is
// what the UI thread uses, since workers may wait for the UI thread while they exchange.
bool SendOnly(const TRequestFrame& Request, bool Wait = true);

// The request that clears a shown report that could pass for the reply to Request (bytes 0..):
// its reply carries another key, and it changes nothing on the device (a ping, a settings
// block read, a bootloader's status or installation state; for the modem's own set-up, its
// other set-up).
TRequestFrame ClearingRequest(const uint8_t* Request);

// The UI part of a failed send: the line for the connection list and the re-enumeration.
// Queued to the UI thread (the worker may hold the exchange lock, and the UI thread may
// be waiting for it); the device is dropped at once.
void SetSendFailureHandler(std::function<void(const std::string& Line)> Handler);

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
  std::function<void()> MorvinLinkDown;                     // Morvin window's panel
  // Panels: log window, Selka test window, Selka firmware window (colour 0xBBGGRR, text).
  std::function<void(uint32_t, const std::string&)> LogPanel, SelkaTestPanel, SelkaFirmwarePanel;
  std::function<void(const std::string&)> SelkaFirmwareVersionLabel;  // kLabel13
  std::function<void(const std::string&)> SelkaFirmwareMessage;       // its Memo1
  std::function<void(bool)> SelkaTestThirdChannel;  // SetThirdChannelControls(Disable)
  std::function<bool()> SelkaTestWindowExists;      // false: "Form 21 not create" is noted
};

// Classification and claiming of devices for the main window's HID component.
class TDeviceLink {
public:
  explicit TDeviceLink(THidDeviceController& Hid);
  ~TDeviceLink();
  TLinkHooks Hooks;

  // The handlers the main window gives its controller.
  bool HIDEnumerate(THidDevice& HidDev, int Idx);
  void HIDDeviceUnplug(THidDevice& HidDev);
  // The device-search timer (every 1000 ms): enumerate while no device is current.
  void tmrFindDeviceTimer();

  static std::string ReadProductString(THidDevice& HidDev);
  THidDeviceController& Hid() { return FHid; }
  // A new device list: devices refused before are looked at (and reported) again.
  void DeviceListChanged();

  // Shortest reports the exchange reads: feature replies up to the log block's CRC (byte
  // 56), requests up to the last firmware packet byte (40), Morvin input reports as long
  // as the feature replies.
  static constexpr uint32_t MinFeatureLength = 57, MinOutputLength = 41, MinInputLength = 57;

private:
  void Claim(THidDevice& D, int Idx);
  // Whether D can serve the link; a refusal is reported once per device until the list
  // changes.
  bool Usable(THidDevice& D, const std::string& Product);
  THidDeviceController& FHid;
  std::set<std::string> FRefused;  // device paths reported as refused
};

}  // namespace controller
