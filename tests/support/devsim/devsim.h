#pragma once
// Simulated controllers on the virtual HID backend: the radio modem with a Tarvo behind
// it, a Selka and a Morvin on USB, and the bootloader the Selka restarts into. Each keeps
// settings memory, a log memory served in CRC-checked 50-byte blocks, test state and a
// firmware store, and answers the protocol the program speaks, with fault injection.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/virtual_hid.h"

namespace devsim {

// The simulation's time in milliseconds: a steady clock unless a test installs its own
// (the same clock it gives the link), so that reply delays, busy erases and restarts
// follow the link's waits instead of the wall clock. Empty restores the steady clock.
void SetSimClock(std::function<uint64_t()> NowMs);
uint64_t SimNow();
// Waits until the simulation's clock has advanced by Ms.
void SimSleep(uint64_t Ms);
// The same, ending early (false) when Stop is set or the clock is replaced meanwhile.
bool SimSleepUnless(uint64_t Ms, const std::atomic<bool>& Stop);

// Whether something the simulation has due by its clock has not happened yet: an input report its
// device's sender has not pushed to the bus, a step of a re-plug (the device leaving the bus or
// coming back) not made. And how many input reports the senders have pushed into a handle open
// for reading so far. A test clock holds its time until what is due has happened and the reports
// pushed have reached their reader, so that a thread the machine leaves waiting cannot make a
// reply or a re-plug come late.
bool SimEventsDue();
uint64_t InputReportsSent();

// One log file in the controller's memory.
struct TSimLogFile {
  int Number = 0;
  bool Tlog = false;
  std::vector<uint8_t> Bytes;  // pages x 256
};

// What a controller (Tarvo, Selka or Morvin) holds, shared by the devices that reach it
// (the Selka's main program and its bootloader are one controller).
struct TSimController {
  std::map<int, std::vector<uint8_t>> Blocks;  // settings blocks by number
  std::vector<TSimLogFile> Logs;
  std::vector<uint8_t> LogTail;  // flash bytes after the last file
  // Log Index removed, as the controller's own program may remove one: the files after it move down
  // in the memory (without the first log, the memory begins with the second). From a request hook
  // (OnRequest) or while no request is on its way.
  void RemoveLog(size_t Index) { Logs.erase(Logs.begin() + std::ptrdiff_t(Index)); }
  uint32_t CapacityBytes = 4 * 1024 * 1024;
  uint8_t LogStatus = 0;
  int ErasePolls = 3;  // erase replies "busy" this many times before "done"
  int EraseBusyMs = 0;  // when set: the erase is busy this long instead (ErasePolls unused)

  // Test state.
  uint8_t Outputs = 0;  // bit 0 recording, 1 igniter 1, 2 igniter 2
  // An output its command (10/2, 10/3, 10/4) switches on ends once its time has passed by the
  // simulation's clock, as the controller's own does: a recording after its maximum time, an
  // igniter after its burn time. The status poll reports how much of the time has run (and the
  // recording's seconds left) and then the output off. One a test switches on through Outputs
  // has no end and reports fixed figures (a recording 17 s left, half done).
  struct TTimedOutput {
    uint64_t StartMs = 0, LengthMs = 0;
    bool Timed = false;
  };
  TTimedOutput TimedOutputs[3];
  uint8_t BatteryCode = 0;
  uint8_t FlashStage = 0;
  // The flash test's error counts the controller reports, also before any test.
  uint32_t FlashEraseErrors = 3, FlashWriteErrors = 1;
  int CalibrationRequests = 0;
  std::vector<uint8_t> LastCommandArgs;  // request bytes 6.. of the last 10/x, 11/2

  // Firmware.
  std::vector<uint8_t> Image;  // received image bytes
  std::vector<uint8_t> Installed;
  uint8_t VersionMajor = 1, VersionMinor = 2;
  int InstallPolls = 2;       // 50/9 busy replies before the result, once the install command (50/5) came
  bool InstallAsked = false;  // 50/5 came since the erase: before it, 50/9 reports busy and installs nothing
  uint8_t InstallResult = 3;  // 3 done, 4 archive error, 5 update error, other: stays busy
  bool InstallAnswers = true;  // false: the install command (50/5) gets no reply in time
  bool RestoreOk = true;
  bool NamesPackets = true;  // false: a firmware packet's acknowledgement leaves bytes 5-6 as they were
  // false: the bootloader answers no status request (50/0) from the erase until the installation
  // command (nothing in the update's own exchange asks it then)
  bool AnswersStatusInTransfer = true;
  bool InTransfer = false;  // from the erase until the installation command
  std::vector<int> PacketSequence;  // sequence numbers as received
  // A Tarvo behind the modem runs its bootloader from an update's erase until it is told to leave
  // it (50/8), and answers only the bootloader's commands meanwhile; LeftBootloader counts the
  // times a controller was told to leave it. An installed image brings the version its
  // verification announced.
  std::atomic<bool> InBootloader{false};
  std::atomic<int> LeftBootloader{0};
  // The bootloader checks its program before it leaves for it: from an erase until an image
  // matches its checksum (or a restore brings the previous program back) the program is
  // incomplete, and a leave (50/8) is refused (counted in LeavesRefused), the controller staying
  // in its bootloader.
  std::atomic<bool> ProgramIncomplete{false};
  std::atomic<int> LeavesRefused{0};
  uint8_t AnnouncedMajor = 0, AnnouncedMinor = 0;

  // Fault injection.
  int DropReplies = 0;                  // the next N requests get no reply
  std::function<bool(const uint8_t* Request)> Ignore;  // requests that get no reply
  std::set<uint32_t> BadCrcOffsets;     // log blocks served with a bad CRC (once each)
  int BadCrcRepeats = 1;                // how many times each offset is served bad
  std::map<uint32_t, int> BadCrcServed;
  int BadCrcEvery = 0;                  // every N-th log block reply served with a bad CRC (0: none)
  // Log blocks (by offset) whose next reply comes with one bit of its data flipped and its CRC
  // computed over the flipped data, once each: the damaged reply a 16-bit CRC lets through.
  std::set<uint32_t> FlipBitOffsets;
  int WrongBlockReplies = 0;            // next N settings replies carry the wrong block
  // Log blocks (by offset) whose next request is answered with the following block's data and its
  // CRC, once each: nothing in the reply shows it is another block's.
  std::set<uint32_t> NextBlockOffsets;
  // Log blocks (by offset) whose next Times requests are answered with the data and CRC of the block
  // Distance blocks away in the same file (a distance that leaves the file counts the other way).
  struct TOtherBlock {
    int Distance = 1, Times = 1;
  };
  std::map<uint32_t, TOtherBlock> OtherBlockReplies;
  // Milliseconds by which the reply to a request comes later than the device's usual delay
  // (0: on time). Every reply is kept and shown when it falls due, so a late reply comes after
  // the replies to newer requests (a feature report shows it over theirs; an input report
  // comes behind them).
  std::function<int(const uint8_t* Request)> LateBy;
  // Requests answered with the previous report again (the one the device produced last, a
  // feature report shown anew or an input report sent again) instead of their own reply.
  std::function<bool(const uint8_t* Request)> RepeatPrevious;
  // A reply sent again CopyAfter requests later, after it was answered (what a radio modem does
  // when it retransmits a packet whose acknowledgement it missed): the copy comes when the
  // CopyAfter-th request after it is received, CopyGapMs before that request's own reply. Done
  // for the first CopyTimes replies to requests that CopyWhich accepts (any when unset).
  int CopyAfter = 2, CopyTimes = 0, CopyGapMs = 10;
  std::function<bool(const uint8_t* Request)> CopyWhich;
  // Every reply later by a seeded random 0..JitterMs milliseconds (replies overtake each other).
  int JitterMs = 0;
  uint32_t JitterSeed = 1;
  // Every LatePingEvery-th ping reply (8/1) LatePingMs later (0: none).
  int LatePingEvery = 0, LatePingMs = 900;
  // About one reply in LateOneIn (a seeded draw over every request) LateOneInMs later (0: none).
  int LateOneIn = 0, LateOneInMs = 400;
  uint32_t LateSeed = 1;
  std::function<void(const uint8_t* Request)> OnRequest;  // sees every request
  // Requests the device takes (and acts on) whose reply is lost on the way back.
  std::function<bool(const uint8_t* Request)> LoseReply;
  // The status byte (byte 4) a reply carries instead of its own (-1: its own): a wrong answer.
  std::function<int(const uint8_t* Request)> ReplyStatus;

  // The random wire: with a seed, every reply is drawn anew (the numbers are chances in percent
  // unless named otherwise): delivered 0, 1, 2 or 3 times; each delivery at once, up to LateMaxMs
  // late, or when the k-th later request (k 1..AfterMax) is received; a delivery cut short; the
  // previous report sent again before the reply; and at a request, the whole device pausing
  // 0.5-8 s (every reply due meanwhile comes when the pause ends). A log block's reply may carry
  // another block's data and CRC (OtherBlockPerMille: at a distance of 1..64 blocks either way, or
  // anywhere in the file one time in FarOneIn), given again to the block's next request SameTwice
  // times in a hundred; and before a log block's reply a copy of any earlier block reply may come
  // (AnyCopyPerMille); a delivery of a log block's reply may come with a bit of its data flipped and
  // its CRC computed over the flipped data (FlipPerMille of the deliveries, drawn apart from the rest,
  // so a seed's other faults stay as they were; the damage is the wire's: what the device keeps and
  // sends again stays whole). Seed 0: off.
  struct TRandomWire {
    uint32_t Seed = 0;
    int Lost = 3, Twice = 8, Thrice = 3;
    int Late = 12, LateMaxMs = 600;
    int After = 5, AfterMax = 3;
    int Short = 3;
    int Previous = 5;
    int PausePerMille = 2, PauseMinMs = 500, PauseMaxMs = 8000;
    int OtherBlockPerMille = 10, FarOneIn = 4, SameTwice = 30;
    int AnyCopyPerMille = 10;
    int FlipPerMille = 2;
  } Wire;
  // Two faults of an input-report stack, also without the random wire: every reply sent again
  // EchoMs after it (-1: not), and the previous report sent again before every reply.
  int EchoMs = -1;
  bool PreviousBeforeEach = false;
  // A device that answers every request twice, each report 0..TwiceLateMs late (a seeded draw from
  // TwiceSeed; -1: not): a copy may come after the next request, and after that one's reply.
  int TwiceLateMs = -1;
  uint32_t TwiceSeed = 1;
  // Every input report this many bytes long, more than the device's report descriptor says (0: as
  // long as it says): the reply, then bytes the descriptor has no room for.
  size_t InputReportBytes = 0;

  // Every request as received (bytes 0..), while KeepRequests is set. The program's own
  // simulator, which may run connected all day, keeps none: the log would grow with every ping.
  bool KeepRequests = true;
  std::vector<std::vector<uint8_t>> Requests;
};

// A device on the virtual HID bus that answers in feature reports (kinds 1, 3, 4) or
// input reports (kind 2).
class TSimDevice : public TVirtualHidDevice {
public:
  enum TRole { Selka, Morvin, Bootloader, Modem };
  TSimDevice(TRole Role, std::shared_ptr<TSimController> Controller, USHORT ReportLength = 65);
  ~TSimDevice() override;

  TRole Role() const { return FRole; }
  std::shared_ptr<TSimController> Controller() const { return FController; }
  // Modem only: is the Tarvo behind it powered?
  std::atomic<bool> TarvoPowered{true};
  // The cautious device (the default): a new request does not clear the feature report;
  // the previous one stays readable until the new reply is ready (ReplyDelayMs), and for
  // good when the request gets no reply. With ClearsReply set, a request clears the
  // report at once (byte 3 matches no command) until its reply is ready.
  std::atomic<bool> ClearsReply{false};
  // Milliseconds (of the simulation's clock) before a reply becomes readable.
  std::atomic<int> ReplyDelayMs{3};
  // Feature reports read by the host.
  std::atomic<int> FeatureReads{0};
  // Modem set-up requests seen (address, channel).
  std::atomic<int> AddressSetups{0}, ChannelSetups{0};
  // Called after the restart command (254) or the leave-bootloader command (50/8).
  std::function<void(TSimDevice&)> OnRestart;
  // Set by the first restart: a controller that is already restarting takes no second one
  // (two restart commands in a row must not bring two devices back).
  std::atomic<bool> Restarting{false};

  // Ends the replies still on their way (input reports a little after the write) and waits
  // for their threads; later writes get none.
  void StopReplies();
  // Whether an input report is due by the simulation's clock and not yet sent.
  bool InputReportDue();

  bool OnGetFeature(uint8_t* Buffer, size_t Length) override { return OnGetFeatureReport(Buffer, Length) >= 0; }
  // The shown report, as long as the device gives it (a delivery cut short is shorter).
  int OnGetFeatureReport(uint8_t* Buffer, size_t Length) override;
  bool OnSetFeature(const uint8_t* Buffer, size_t Length) override;
  bool OnWriteOutput(const uint8_t* Buffer, size_t Length) override;

private:
  // Builds the reply in feature layout (byte 3 the command echo); false for no reply.
  bool Answer(const uint8_t* Req, std::vector<uint8_t>& Reply);
  uint64_t LateBy(const uint8_t* Request) const;
  bool AnswerController(const uint8_t* Req, std::vector<uint8_t>& Reply);
  TRole FRole;
  std::shared_ptr<TSimController> FController;
  // Shows the feature replies that fell due by Now, in the order they fall due.
  void ShowDueReplies(uint64_t Now);
  std::mutex FLock;
  std::vector<uint8_t> FReply;  // the readable report
  // Feature replies on their way, each shown when it falls due.
  struct TPending {
    std::vector<uint8_t> Reply;
    uint64_t ReadyAt = 0;
    bool Erase = false;
  };
  std::vector<TPending> FPending;
  std::vector<uint8_t> FLastProduced;  // the reply produced last (what a repeat sends again)
  const size_t FLength;                // the report's length
  // One delivery of a reply: sent (shown) At, or when the AfterRequests-th later request comes.
  struct TDelivery {
    std::vector<uint8_t> Report;
    uint64_t At = 0;
    int AfterRequests = 0;
  };
  // How the wire delivers the reply to the request just received (see TRandomWire). Under FLock.
  std::vector<TDelivery> Deliveries(const std::vector<uint8_t>& Reply, uint64_t At);
  uint32_t WireDraw(uint32_t N);
  uint32_t FWireState = 0, FFlipState = 0;
  int FBlockRepliesMade = 0;
  // Flips a bit of a log block reply's data and computes its CRC anew, when FlipBitOffsets asks it;
  // MaybeDamage, when the random wire does, to one delivery. Under FLock.
  void MaybeFlipBit(uint32_t Offset, std::vector<uint8_t>& Reply);
  void MaybeDamage(std::vector<uint8_t>& Report);
  std::vector<uint8_t> FPrevReply;  // the reply delivered before the newest
  uint64_t FPauseUntil = 0;
  // Replies to be sent again (CopyAfter): each with the requests still to come before it.
  struct TCopy {
    std::vector<uint8_t> Reply;
    int RequestsLeft = 0;
  };
  std::vector<TCopy> FCopies;
  int FCopiesMade = 0;
  uint32_t FJitterState = 0, FTwiceState = 0;
  // The log block replies given so far (the newest 256), for the copies of any of them.
  std::vector<std::vector<uint8_t>> FBlockReplies;
  // The offset of the block whose data answer the block at Offset (itself, or another by the faults).
  uint32_t BlockServed(uint32_t Offset);
  uint32_t FLateDraw = 0;
  bool FLateDrawing = false;
  // The seeded draws of the list's requests (the summary, a file's entry) asked again once the
  // listing has asked the last file's entry (a download asks them before and after each file) are
  // kept apart from the others' (each stream begun from its seed as theirs is), so that a seed's
  // faults fall on the same requests whether or not a download asks the list again. TListingDraws
  // swaps them in while such a request is answered (under FLock).
  struct TDraws {
    uint32_t Wire = 0, Jitter = 0, Twice = 0, Late = 0;
    bool LateDrawing = false;
  } FListingDraws;
  bool FLastEntryAsked = false, FListAskedAgain = false;
  void SwapListingDraws();
  class TListingDraws {
  public:
    TListingDraws(TSimDevice& D, const uint8_t* Request);
    ~TListingDraws();
    TListingDraws(const TListingDraws&) = delete;
    TListingDraws& operator=(const TListingDraws&) = delete;

  private:
    TSimDevice& FDevice;
    const bool FListing;
  };
  int FPings = 0;
  // The faults of the request just received: the copies due before its reply, and how late it is.
  std::vector<std::vector<uint8_t>> TakeDueCopies();
  uint64_t Lateness(const uint8_t* Request);
  void NoteCopy(const uint8_t* Request, const std::vector<uint8_t>& Reply);
  bool FEraseRunning = false;
  uint64_t FEraseStart = 0;
  int FErasePollsLeft = 0;
  // Input reports on their way, each sent when it falls due by the one sender thread.
  struct TInputDue {
    uint64_t At = 0;
    std::vector<uint8_t> Report;
  };
  void SendInputReports();
  std::vector<TInputDue> FInputDue;
  std::condition_variable FInputQueued;  // a reply was queued, or the device stops
  std::thread FSender;
  std::atomic<bool> FStopping{false};
};

// A bench: the devices plugged into the virtual bus, and the re-plugs they cause.
class TSimBench {
public:
  TSimBench();
  ~TSimBench();
  std::shared_ptr<TSimDevice> PlugSelka(std::shared_ptr<TSimController> C = nullptr);
  std::shared_ptr<TSimDevice> PlugMorvin(std::shared_ptr<TSimController> C = nullptr);
  std::shared_ptr<TSimDevice> PlugModem(std::shared_ptr<TSimController> Tarvo = nullptr);
  std::shared_ptr<TSimDevice> PlugBootloader(std::shared_ptr<TSimController> C = nullptr);
  // Any other HID device (a keyboard, say).
  std::shared_ptr<TVirtualHidDevice> PlugOther(const std::u16string& Product);
  void Unplug(const std::shared_ptr<TVirtualHidDevice>& D);
  // Unplugs D once Ms of the simulation's clock have passed, from a thread of the bench (so a
  // device's request hook may call it); a test clock holds its time at that point until it is done.
  void UnplugAfter(const std::shared_ptr<TVirtualHidDevice>& D, uint64_t Ms);
  // The Selka device currently plugged in (main program or bootloader), or none.
  std::shared_ptr<TSimDevice> SelkaSide() const;

private:
  void Restart(TSimDevice& D);
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<TVirtualHidDevice>> FDevices;
  std::vector<std::thread> FThreads;
  std::atomic<bool> FStopping{false};
};

// Fills a controller with plausible settings and Count log files of the given page counts.
std::shared_ptr<TSimController> MakeController(int Model, std::vector<int> LogPages = {});
// A controller of the model (1 Selka, 2 Morvin, 4 Tarvo) with plausible settings whose memory
// holds Flights flight logs of that model as the viewer reads them (header with the model's
// identifier, a whole flight, a last page the viewer does not read).
std::shared_ptr<TSimController> MakeControllerWithFlights(int Model, int Flights);

}  // namespace devsim
