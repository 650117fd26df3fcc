#include "controller/link.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "common/file_helpers.h"
#include "controller/reply_ledger.h"
#include "controller/requests.h"
#include "controller/ui_dispatch.h"

namespace controller {

uint8_t RequestBuffer[LinkBufferSize];
uint8_t ReplyBuffer[LinkBufferSize];
std::atomic<THidDevice*> CurrentDevice{nullptr};
std::atomic<int32_t> DeviceKind{dkNone};
std::atomic<bool> ControllerConnected{false};
std::atomic<int32_t> PingCounter{0};

namespace {
std::atomic<double> gScale{1.0};
std::mutex gFailLock;
std::function<void(const std::string&)> gSendFailure;

std::mutex gClockLock;
std::function<uint32_t()> gTicks;
std::function<void(uint32_t)> gSleep;
std::atomic<bool> gCustomClock{false};

// Kind-2 replies arrive as input reports; they wait here until WaitReply takes them,
// so a reply that comes before the wait starts is not lost.
std::mutex gInLock;
std::condition_variable gInReady;
std::deque<std::vector<uint8_t>> gInQueue;
constexpr size_t MaxQueuedReplies = 32;

// The rule that matches replies to requests (see reply_ledger.h), for the claim it was kept in.
// Used under the exchange lock.
TReplyLedger gLedger;
uint64_t gLedgerClaim = 0;
// How many replies of other requests may still come that the newest reply taken could be
// (0: it is proven the answer), see Transact.
int gDoubt = 0;
// The reports of this send booked as late replies of other requests: seen again (a feature
// report stays shown; the erase is waited for more than once) they are not booked twice.
std::vector<std::vector<uint8_t>> gBooked;
// The report a wait examined last (a feature report seen again is the same report still shown).
uint8_t gExamined[LinkBufferSize];
uint32_t gExaminedLength = 0;
// The input report examined last: one that comes again byte for byte may be the device sending
// its previous report again instead of the reply. It is not taken; the request, when sent again,
// first gets a reading request of another key, so that the reply, should it truly equal the
// report before, is no longer equal to the previous report.
std::vector<uint8_t> gLastInput;
bool gRepeatSkipped = false;
// The kind-2 request sent before the newest, and whether its wait took a reply.
std::vector<uint8_t> gPrevInputRequest;
bool gPrevInputTook = false;
// How long a clearing request may take to show its reply.
constexpr int ClearTimeoutMs = 200;
// The newest request as sent (report length bytes), and its length (used under the exchange lock).
std::vector<uint8_t> gSentRequest;
uint32_t gSentLength = 0;
// The length of the newest reply taken.
size_t gTakenLength = 0;
// A reply is being confirmed (see Transact): each read of it again is preceded by a reading
// request of another key, so that its reply is seen anew however equal to the one before.
bool gConfirming = false;
// The last two replies taken were equal byte for byte (answers to different requests): the
// next may be equal too, so the shown report is cleared before it is asked (see MayPassFor).
std::vector<uint8_t> gLastTaken;
bool gEqualRun = false;

// The feature report the device showed last before the newest request (see SendRequest).
// Used under the exchange lock.
uint8_t gShown[LinkBufferSize];
uint32_t gShownLength = 0;  // 0: none could be read, no reply can be told fresh

// A device seen to clear its report when it takes a request (it shows a report that answers
// no command until the reply is ready). Its matching report after a send is the reply, so it
// needs no clearing requests. Forgotten when another device is claimed.
std::atomic<THidDevice*> gClearingDevice{nullptr};
// The newest send went to such a device: WaitReply takes the first matching report.
bool gSentToClearingDevice = false;

// The feature request sent last, and the claim it went out in (used under the exchange lock):
// a request sent again (a retry, a poll) may get the very reply the device shows already.
uint8_t gLastRequest[LinkBufferSize];
uint32_t gLastRequestLength = 0;
uint64_t gLastRequestClaim = 0;
// Whether a wait took a reply since the newest feature request, and how many times in a row
// that request was sent before without its wait taking one.
bool gLastWaitTook = false;
int gSilentRepeats = 0;

// Claims so far: a reply is awaited only from the device the request went to, under the
// claim it was sent in. A wait that outlives its device (unplugged, or another device
// claimed in between) would otherwise poll the next device and read its first report as a
// sign that it clears its report, and the shown report kept from the old device would pass
// the new device's stale replies as fresh.
std::atomic<uint64_t> gClaims{0};
// The claim the newest request was sent in (used under the exchange lock).
uint64_t gSentClaim = 0;

// Byte 3 of a reply to some request of the protocol (command echoes and the modem's set-up).
bool IsCommandEcho(uint8_t B) {
  switch (B) {
    case 1: case 2: case 7: case 8: case 10: case 11: case 12: case 13: case 50: case 254: return true;
    default: return false;
  }
}
// Notes a report seen after a send: one that answers no command and is not the report shown
// before the send (Before, BeforeLength bytes; 0: unknown) shows that the device clears.
void NoteReportAfterSend(THidDevice& D, const uint8_t* Report, const uint8_t* Before, uint32_t BeforeLength) {
  if (BeforeLength && !IsCommandEcho(Report[3]) && std::memcmp(Report, Before, BeforeLength) != 0)
    gClearingDevice = &D;
}

const auto gEpoch = std::chrono::steady_clock::now();

// Report lengths above the buffers' size are refused rather than overrunning them.
bool LengthFits(uint32_t Length) { return Length > 0 && Length <= LinkBufferSize; }

// Polls on a grid of PollIntervalMs that runs on from one wait to the next: a poll is due
// one interval after the previous paced poll was due, of this wait or of the exchange before
// it (a wait that starts more than an interval after that begins a grid of its own). So the
// time a poll takes, the request between two waits and how late the system wakes the
// thread are not added to every interval: replies are polled every PollIntervalMs, however
// many exchanges follow each other. On the link's own steady clock the grid is kept to the
// microsecond; on a clock given by SetLinkClock, to the millisecond tick. Used under the
// exchange lock.
class TPollPacer {
public:
  TPollPacer();
  void Wait();
  // Notes the time the latest poll was due (the start of the wait for the first poll) as
  // the newest reply's, for PauseAfterReply.
  void NoteReplyDue() const;

private:
  uint32_t FNextTick, FDueTick;
  std::chrono::steady_clock::time_point FNext, FDue;
};

// The poll that was due last (both clocks).
bool gGridValid = false;
uint32_t gGridTick = 0;
std::chrono::steady_clock::time_point gGridPoint;

// When the newest reply was due to be polled, for PauseAfterReply; invalid after a wait
// that got no reply. Used under the exchange lock.
bool gReplyDueValid = false;
uint32_t gReplyDueTick = 0;
std::chrono::steady_clock::time_point gReplyDue;

void SleepRaw(uint32_t Ms) {
  std::function<void(uint32_t)> S;
  if (gCustomClock) {
    std::lock_guard<std::mutex> G(gClockLock);
    S = gSleep;
  }
  if (S)
    S(Ms);
  else if (Ms)
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

TPollPacer::TPollPacer() : FDueTick(LinkTicks()), FDue(std::chrono::steady_clock::now()) {
  const auto Interval = std::chrono::milliseconds(PollIntervalMs);
  FNextTick = gGridValid && FDueTick - gGridTick < uint32_t(PollIntervalMs) ? gGridTick : FDueTick;
  FNext = gGridValid && FDue - gGridPoint < Interval ? gGridPoint : FDue;
}

void TPollPacer::NoteReplyDue() const {
  gReplyDueValid = true;
  gReplyDueTick = FDueTick;
  gReplyDue = FDue;
}

void TPollPacer::Wait() {
  FNextTick += PollIntervalMs;
  FNext += std::chrono::milliseconds(PollIntervalMs);
  gGridValid = true;
  // A poll that took longer than the interval is followed at once by the next one, and the
  // grid starts again from there (no burst of polls to catch up).
  if (gCustomClock) {
    uint32_t Now = LinkTicks();
    int32_t Left = int32_t(FNextTick - Now);
    if (Left > 0)
      SleepRaw(uint32_t(Left));
    else
      FNextTick = Now;
    gGridTick = FDueTick = FNextTick;
    return;
  }
  auto Now = std::chrono::steady_clock::now();
  if (FNext <= Now)
    FNext = Now;
  else
    std::this_thread::sleep_until(FNext);
  gGridPoint = FDue = FNext;
}

bool FeatureKind(int Kind) { return Kind == dkSelka || Kind == dkBootloader || Kind == dkModem; }

// The key a reply to Request carries: command echo (byte 3) and the sub-command or block
// echo (byte 4) where the replies give one (all but the log commands, whose byte 4 the
// protocol leaves open).
TReplyKey ExpectedKey(const uint8_t* Request) {
  if (Request[1] == 2) return {Request[2], 1};  // modem set-up: answered as b2 / 1
  uint8_t Cmd = Request[4];
  if (Cmd == 254 || (Cmd == 50 && Request[5] == 8)) return {};  // no reply comes
  if (Cmd == 7) return {7, -1};
  if (Cmd == 13) return {13, 2};  // the calibration is answered as 13 / 2
  return {Cmd, Request[5]};
}

bool Matches(const uint8_t* Report, TReplyKey K) {
  return !K.None() && Report[3] == uint8_t(K.Command) && (K.Sub < 0 || Report[4] == uint8_t(K.Sub));
}

// Whether the fresh reply with key K may equal the shown report byte for byte, so that the
// wait could not tell the two apart. A report that differs from the shown one is a reply (see
// SendRequest), so only a shown report with the same key matters: two pings, two
// acknowledgements, two polls of an unchanged status. Log replies carry data that tells
// neighbours apart and no key beyond the command; only neighbouring blocks of equal content
// cannot be told, and they show as a wait that gets no reply: the request is sent again, and
// only when that gets none either (SilentRepeats 2 on) is the shown report cleared first; a
// block sent again after a bad one needs no clearing, since the good reply differs from the bad
// one (and the same bad reply again counts as a failed try all the same). A request with a
// key sent again after a reply the caller refused (another block) may get the same wrong reply
// once more, which the caller must see as such.
bool MayPassFor(const uint8_t* Report, TReplyKey K, int SilentRepeats, bool AfterReply) {
  if (K.None() || Report[3] != uint8_t(K.Command)) return false;
  if (gConfirming) return true;
  // A run of equal replies (erased memory, say): the next one may well be equal again.
  if (K.Sub < 0) return SilentRepeats >= 1 || gEqualRun;
  return Report[4] == uint8_t(K.Sub) || AfterReply;
}

bool ReadReport(THidDevice& D, uint32_t Length, uint8_t* Out) {
  uint8_t Buffer[LinkBufferSize] = {};
  if (!D.GetFeatureReport(Buffer, Length)) return false;
  std::memcpy(Out, Buffer, LinkBufferSize);
  return true;
}

// The UI part of a failed send runs later on the UI thread: the worker may hold the
// exchange lock, and the UI thread may be waiting for that lock.
void ReportSendFailure(THidDevice* D) {
  uint32_t Code = GetLastError();
  std::string Text = FormatWithArgs("SET FEATURE ERROR: %s (%x)", SystemErrorText(Code).c_str(), Code);
  THidDevice* Expected = D;
  CurrentDevice.compare_exchange_strong(Expected, nullptr);
  QueueToUi([Text] {
    std::function<void(const std::string&)> H;
    {
      std::lock_guard<std::mutex> G(gFailLock);
      H = gSendFailure;
    }
    if (H) H(Text);
  });
}

// Makes the device show a report that cannot pass for the reply with key K to Request (see
// SendRequest). SilentRepeats: how many times in a row the same request was sent before and
// got no reply in its wait; AfterReply: the same request was sent before and its wait took a
// reply (which the caller refused). False when the clearing request could not be sent.
bool ClearShownReport(THidDevice& D, uint32_t Length, const uint8_t* Request, TReplyKey K, int SilentRepeats,
                      bool AfterReply) {
  uint8_t Now[LinkBufferSize];
  bool Read = ReadReport(D, Length, Now);
  // The reply to the same request sent before, come after its wait gave up (the report shown
  // before that request is gone): it answers this request as well, and the wait may take it.
  // (A report a wait judged already is not that reply: it is the one shown still.)
  const bool Examined = gExaminedLength == Length && std::memcmp(Now, gExamined, Length) == 0;
  if (Read && SilentRepeats > 0 && gShownLength == Length && std::memcmp(Now, gShown, Length) != 0 && Matches(Now, K) &&
      !Examined)
    return true;
  // A report that came since the last wait looked is a late reply: booked when its bytes say whose.
  if (Read && gExaminedLength == Length && !Examined) gLedger.Outside(Now, Length);
  if (Read) std::memcpy(gShown, Now, LinkBufferSize);
  gShownLength = Read ? Length : 0;
  if (gShownLength && !MayPassFor(gShown, K, SilentRepeats, AfterReply)) return true;
  TRequestFrame Clear = ClearingRequest(Request);
  uint8_t Buffer[LinkBufferSize] = {};
  std::memcpy(Buffer, Clear.Bytes, Clear.Length);
  uint8_t Before[LinkBufferSize];
  std::memcpy(Before, gShown, LinkBufferSize);
  uint32_t BeforeLength = gShownLength;
  const TReplyKey ClearKey = ExpectedKey(Buffer);
  gLedger.Sent(Buffer, Length, ClearKey);
  if (!D.SetFeatureReport(Buffer, Length)) return false;
  uint32_t Start = LinkTicks();
  TPollPacer Pacer;
  uint8_t Seen[LinkBufferSize];
  bool ClearAnswered = false;
  for (;;) {
    if (ReadReport(D, Length, Seen)) {
      NoteReportAfterSend(D, Seen, Before, BeforeLength);
      if (!ClearAnswered && Matches(Seen, ClearKey) && std::memcmp(Seen, gShown, Length) != 0) {
        int Doubt = 0;
        if (gLedger.Judge(Seen, Length, Doubt) != TReplyLedger::vStale) {
          gLedger.Taken(Seen, Length);
          ClearAnswered = true;
        }
      }
      std::memcpy(gShown, Seen, LinkBufferSize);
      gShownLength = Length;
      if (!MayPassFor(Seen, K, SilentRepeats, AfterReply)) return true;
    }
    if (LinkTicks() - Start > ScaledMs(ClearTimeoutMs)) return true;  // stays unclear: no reply will count
    Pacer.Wait();
  }
}

bool Booked(const uint8_t* Report, size_t Length) {
  for (const auto& B : gBooked)
    if (B.size() == Length && std::memcmp(B.data(), Report, Length) == 0) return true;
  return false;
}

// Judges a new report that carries the newest request's command (see TReplyLedger): true when
// it is taken as the reply, proven (gDoubt 0) or not yet (gDoubt > 0: Transact confirms it).
// A late reply of another request is booked and not taken.
bool TakeReply(const uint8_t* Report, size_t Length) {
  if (Booked(Report, Length)) return false;
  int Doubt = 0;
  const TReplyLedger::TVerdict V = gLedger.Judge(Report, Length, Doubt);
  switch (V) {
    case TReplyLedger::vStale:
      gBooked.emplace_back(Report, Report + Length);
      return false;
    case TReplyLedger::vUnproven:
      gDoubt = Doubt;
      break;
    case TReplyLedger::vAnswer:
      gDoubt = 0;
      gLedger.Taken(Report, Length);
      break;
  }
  gTakenLength = Length;
  gEqualRun = gLastTaken.size() == Length && std::memcmp(gLastTaken.data(), Report, Length) == 0;
  gLastTaken.assign(Report, Report + Length);
  return true;
}

// Before a kind-2 request: the input reports queued since the last wait are late replies (booked
// when their bytes say whose) and are never taken for the new request's. When the last wait
// skipped a report sent again for this same request, or a reply is being confirmed, a reading
// request of another key goes first and its reply is awaited, so that the reply to come differs
// from the report before it even if it is equal to the one before that.
// The oldest queued input report (held under gInLock), cut to the link's buffer; Again when it
// equals the report before it (the previous report sent again, or a reply equal to it).
std::vector<uint8_t> PopInputReport(bool& Again) {
  std::vector<uint8_t> R = std::move(gInQueue.front());
  gInQueue.pop_front();
  if (R.size() > LinkBufferSize) R.resize(LinkBufferSize);
  Again = R == gLastInput;
  gLastInput = R;
  return R;
}

// Waits under G (on gInLock) for the read thread to queue an input report: false once the wait
// is over, Timeout link ticks after Start on a clock given by SetLinkClock, else at Deadline.
bool AwaitInputReport(std::unique_lock<std::mutex>& G, uint32_t Start, uint32_t Timeout,
                      std::chrono::steady_clock::time_point Deadline) {
  if (gCustomClock) {
    // A moment for the read thread to hand a report on, then a millisecond of the clock.
    if (LinkTicks() - Start > Timeout) return false;
    if (gInReady.wait_for(G, std::chrono::microseconds(100), [] { return !gInQueue.empty(); })) return true;
    G.unlock();
    SleepRaw(1);
    G.lock();
    return true;
  }
  return !(gInReady.wait_until(G, Deadline) == std::cv_status::timeout && gInQueue.empty());
}

void SettleInputReports(THidDevice& D, uint32_t Length) {
  {
    std::lock_guard<std::mutex> G(gInLock);
    for (auto& R : gInQueue) {
      if (R.size() > LinkBufferSize) R.resize(LinkBufferSize);
      if (R != gLastInput) gLedger.Outside(R.data(), R.size());
      gLastInput = R;
    }
    gInQueue.clear();
  }
  // The same request again after its wait skipped a report sent again, or after it took a reply
  // the caller refused (the same wrong reply again must be seen as wrong, not as no reply).
  const bool Repeated = gPrevInputRequest == gSentRequest;
  bool Clear = gConfirming || gEqualRun || (Repeated && (gRepeatSkipped || gPrevInputTook));
  gRepeatSkipped = false;
  gPrevInputRequest = gSentRequest;
  gPrevInputTook = false;
  if (!Clear) return;
  TRequestFrame C = ClearingRequest(RequestBuffer);
  uint8_t Buffer[LinkBufferSize] = {};
  std::memcpy(Buffer, C.Bytes, C.Length);
  const TReplyKey Key = ExpectedKey(Buffer);
  gLedger.Sent(Buffer, Length, Key);
  uint32_t Written = 0;
  if (!D.WriteOutputReport(Buffer, Length, &Written)) return;
  const uint32_t Start = LinkTicks();
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(ClearTimeoutMs) + 1);
  std::unique_lock<std::mutex> G(gInLock);
  for (;;) {
    while (!gInQueue.empty()) {
      bool Again = false;
      std::vector<uint8_t> R = PopInputReport(Again);
      if (Again) continue;
      int Doubt = 0;
      if (R.size() > 3 && R[2] == uint8_t(Key.Command) && R[3] == uint8_t(Key.Sub) &&
          gLedger.Judge(R.data(), R.size(), Doubt) != TReplyLedger::vStale) {
        gLedger.Taken(R.data(), R.size());
        return;
      }
      gLedger.Outside(R.data(), R.size());
    }
    if (!AwaitInputReport(G, Start, ScaledMs(ClearTimeoutMs), Deadline)) return;
  }
}
}  // namespace

TRequestFrame::TRequestFrame(uint8_t Dest, uint8_t B2, uint8_t Addr, uint8_t Cmd, uint8_t Sub) {
  Bytes[1] = Dest;
  Bytes[2] = B2;
  Bytes[3] = Addr;
  Bytes[4] = Cmd;
  Bytes[5] = Sub;
}

TRequestFrame ClearingRequest(const uint8_t* Request) {
  // The modem's own set-up is cleared by its other set-up (the modem answers both itself).
  if (Request[1] == 2) return Request[2] == 1 ? ModemChannelRequest() : ModemAddressRequest();
  // A bootloader (on USB, or a Tarvo's through the modem): its status, or the installation
  // state when the status is to come; both only read.
  if (Request[4] == 50) return Request[5] == 0 ? BootInstallStateRequest() : BootStatusRequest(10);
  // A controller (on USB, or a Tarvo through the modem): a ping, or the reading of settings
  // block 3 (the shortest) when a ping is to come; both only read.
  return Request[4] == 8 ? ReadSettingsBlockRequest(3, 10) : PingRequest(4);
}

std::recursive_mutex& ExchangeMutex() {
  static std::recursive_mutex M;
  return M;
}

std::recursive_mutex& LinkJobMutex() {
  static std::recursive_mutex M;
  return M;
}

namespace {
// The job the thread runs (the outermost one counts): its depth, and the device kind it talks to
// (0: none yet, -1: it follows the current device).
thread_local int tJobDepth = 0;
thread_local int tJobKind = 0;
// The newest request was not sent: it belongs to a job that talks to another kind of device.
bool gSendRefused = false;  // used under the exchange lock
}  // namespace

TLinkJob::TLinkJob(bool Wait, bool StayOnKind) : FLock(LinkJobMutex(), std::defer_lock) {
  if (Wait)
    FLock.lock();
  else
    (void)FLock.try_lock();
  if (!FLock.owns_lock()) return;
  if (tJobDepth++ == 0) tJobKind = StayOnKind ? 0 : -1;
}

TLinkJob::~TLinkJob() {
  if (FLock.owns_lock()) --tJobDepth;
}

void SetLinkTimeScale(double Scale) { gScale = Scale > 0 ? Scale : 1.0; }
double LinkTimeScale() { return gScale; }

void SetLinkClock(std::function<uint32_t()> Ticks, std::function<void(uint32_t Ms)> Sleep) {
  std::lock_guard<std::mutex> G(gClockLock);
  gTicks = std::move(Ticks);
  gSleep = std::move(Sleep);
  gCustomClock = gTicks && gSleep;
}

uint32_t LinkTicks() {
  if (gCustomClock) {
    std::function<uint32_t()> T;
    {
      std::lock_guard<std::mutex> G(gClockLock);
      T = gTicks;
    }
    if (T) return T();
  }
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - gEpoch)
                      .count());
}
uint32_t ScaledMs(int Ms) {
  if (Ms <= 0) return 0;
  double V = Ms * gScale.load();
  return V < 1 ? 1 : uint32_t(V + 0.5);
}
void LinkSleep(int Ms) {
  uint32_t S = ScaledMs(Ms);
  if (S) SleepRaw(S);
}

void SetSendFailureHandler(std::function<void(const std::string&)> Handler) {
  std::lock_guard<std::mutex> G(gFailLock);
  gSendFailure = std::move(Handler);
}

void SendRequest() {
  gSentClaim = gClaims.load();  // before the device is read (see Claim)
  gSendRefused = false;
  THidDevice* D = CurrentDevice.load();
  if (!D) return;
  int Kind = DeviceKind.load();
  if (tJobDepth > 0 && tJobKind >= 0 && Kind != dkNone) {
    if (tJobKind == 0) tJobKind = Kind;
    if (Kind != tJobKind) {
      gSendRefused = true;
      return;
    }
  }
  RequestBuffer[0] = 0;
  HIDP_CAPS Caps = D->ReadCapabilities();
  bool Ok = true;
  // Nothing a device owed before this claim will come from the device claimed now.
  if (gLedgerClaim != gSentClaim) {
    gLedger.Reset();
    gLedgerClaim = gSentClaim;
    gLastInput.clear();
    gRepeatSkipped = false;
    gLastTaken.clear();
    gEqualRun = false;
  }
  gBooked.clear();
  gDoubt = 0;
  gSentLength = FeatureKind(Kind) ? Caps.FeatureReportByteLength : Caps.OutputReportByteLength;
  if (LengthFits(gSentLength)) gSentRequest.assign(RequestBuffer, RequestBuffer + gSentLength);
  if (FeatureKind(Kind)) {
    uint32_t Length = Caps.FeatureReportByteLength;
    if (!LengthFits(Length)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      Ok = false;
    } else {
      TReplyKey K = ExpectedKey(RequestBuffer);
      gSentToClearingDevice = gClearingDevice.load() == D;
      bool Repeated = gLastRequestClaim == gSentClaim && gLastRequestLength == Length &&
                      std::memcmp(gLastRequest, RequestBuffer, Length) == 0;
      gSilentRepeats = Repeated && !gLastWaitTook ? gSilentRepeats + 1 : 0;
      bool AfterReply = Repeated && gLastWaitTook;
      gLastWaitTook = false;
      std::memcpy(gLastRequest, RequestBuffer, Length);
      gLastRequestLength = Length;
      gLastRequestClaim = gSentClaim;
      if (!K.None() && !gSentToClearingDevice) Ok = ClearShownReport(*D, Length, RequestBuffer, K, gSilentRepeats, AfterReply);
      gLedger.Sent(RequestBuffer, Length, K);
      if (Ok) Ok = D->SetFeatureReport(RequestBuffer, Length);
    }
  } else if (Kind == dkMorvin) {
    uint32_t Length = Caps.OutputReportByteLength;
    uint32_t Written = 0;
    if (LengthFits(Length)) {
      SettleInputReports(*D, Length);
      gLedger.Sent(RequestBuffer, Length, ExpectedKey(RequestBuffer));
      Ok = D->WriteOutputReport(RequestBuffer, Length, &Written);
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      Ok = false;
    }
  } else {
    return;
  }
  if (!Ok) ReportSendFailure(D);
}

bool ReplyProven() { return gDoubt == 0; }

bool PollFeatureReply() {
  THidDevice* D = CurrentDevice.load();
  if (!D) return false;
  uint32_t Length = D->ReadCapabilities().FeatureReportByteLength;
  if (!LengthFits(Length)) return false;
  uint8_t Buffer[LinkBufferSize] = {};
  if (!D->GetFeatureReport(Buffer, Length)) return false;
  std::memcpy(ReplyBuffer, Buffer, Length);
  return true;
}

bool WaitReply(int Command, int TimeoutMs) {
  if (gSendRefused) {
    gReplyDueValid = false;
    return false;
  }
  int Kind = DeviceKind.load();
  uint32_t Timeout = ScaledMs(TimeoutMs);
  uint32_t Start = LinkTicks();
  if (FeatureKind(Kind)) {
    // What the wait compares with: the report shown before the request (none for a device
    // that clears it). Each wait starts from it: the erase is waited for more than once.
    std::memcpy(gExamined, gShown, LinkBufferSize);
    gExaminedLength = gSentToClearingDevice ? 0 : gShownLength;
    TPollPacer Pacer;
    for (;;) {
      // A report equal to the one shown before the request is the old one still showing
      // (a device that clears its report shows no old one).
      bool Polled = PollFeatureReply();
      // Another device was claimed since the request: no reply to it will come.
      if (gClaims.load() != gSentClaim) {
        gReplyDueValid = false;
        return false;
      }
      if (Polled) {
        const uint32_t Length = gSentLength;
        // A report is new when it differs from the one examined before it (the one shown
        // before the request to begin with; a device that clears its report shows none).
        bool New =
            gExaminedLength == 0 || (gExaminedLength == Length && std::memcmp(ReplyBuffer, gExamined, Length) != 0);
        if (ReplyBuffer[3] == uint8_t(Command) && New && (gSentToClearingDevice || gShownLength)) {
          std::memcpy(gExamined, ReplyBuffer, LinkBufferSize);
          gExaminedLength = Length;
          if (TakeReply(ReplyBuffer, Length)) {
            Pacer.NoteReplyDue();
            gLastWaitTook = true;
            return true;
          }
        }
        THidDevice* D = CurrentDevice.load();
        if (D && !gSentToClearingDevice) NoteReportAfterSend(*D, ReplyBuffer, gShown, gShownLength);
      }
      if (LinkTicks() - Start > Timeout) {
        gReplyDueValid = false;
        return false;
      }
      Pacer.Wait();
    }
  }
  if (Kind == dkMorvin) {
    // Input reports come on the device's read thread: on the link's steady clock this wait is
    // on an event with a steady-clock deadline; on a clock given by SetLinkClock it sleeps on
    // that clock, a millisecond at a time, as the polls of feature reports do.
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout + 1);
    std::unique_lock<std::mutex> G(gInLock);
    for (;;) {
      while (!gInQueue.empty()) {
        bool Again = false;
        std::vector<uint8_t> R = PopInputReport(Again);
        std::memset(ReplyBuffer, 0, LinkBufferSize);
        std::memcpy(ReplyBuffer, R.data(), R.size());
        if (ReplyBuffer[2] != uint8_t(Command)) continue;
        if (Again) {
          // The previous report sent again, or a late reply equal to it: never this request's.
          if (!Booked(R.data(), R.size())) {
            int Doubt = 0;
            if (gLedger.Judge(R.data(), R.size(), Doubt) == TReplyLedger::vStale) gBooked.push_back(R);
          }
          gRepeatSkipped = true;
          continue;
        }
        if (!TakeReply(R.data(), R.size())) continue;
        gPrevInputTook = true;
        gReplyDueValid = true;  // due now: input reports are not polled
        gReplyDueTick = LinkTicks();
        gReplyDue = std::chrono::steady_clock::now();
        return true;
      }
      if (!AwaitInputReport(G, Start, Timeout, Deadline)) break;
    }
  }
  gReplyDueValid = false;
  return false;
}

void PauseAfterReply(int Ms) {
  uint32_t S = ScaledMs(Ms);
  if (!S) return;
  uint32_t EndTick;
  std::chrono::steady_clock::time_point End;
  {
    // the pause itself is made without the lock: other windows may exchange meanwhile
    TExchangeLock L(ExchangeMutex());
    if (!gReplyDueValid) {
      gReplyDueValid = true;
      gReplyDueTick = LinkTicks();
      gReplyDue = std::chrono::steady_clock::now();
    }
    // The next pause of the sequence counts from the end of this one, and so do the polls
    // of the next exchange.
    gReplyDueTick += S;
    gReplyDue += std::chrono::milliseconds(S);
    EndTick = gGridTick = gReplyDueTick;
    End = gGridPoint = gReplyDue;
    gGridValid = true;
  }
  if (gCustomClock) {
    int32_t Left = int32_t(EndTick - LinkTicks());
    if (Left > 0) SleepRaw(uint32_t(Left));
  } else {
    std::this_thread::sleep_until(End);
  }
}

bool SendOnly(const TRequestFrame& Request, bool Wait) {
  TLinkJob Job(Wait);
  if (!Job.Held()) return false;
  std::unique_lock<std::recursive_mutex> L(ExchangeMutex(), std::defer_lock);
  if (Wait)
    L.lock();
  else if (!L.try_lock())
    return false;
  std::memcpy(RequestBuffer + 1, Request.Bytes + 1, Request.Length - 1);
  SendRequest();
  return true;
}

namespace {
// A reply taken while other requests of its key owe replies whose answers are not known
// (gDoubt of them) may be one of those: the request is read again, each time after a reading
// request of another key, until Doubt + 1 replies agree (at most Doubt can be another's, so one
// of the agreeing ones is the answer) or a reply comes that is proven. False when none agree.
bool ConfirmReply(int Command, int TimeoutMs) {
  std::vector<std::vector<uint8_t>> Seen{{ReplyBuffer, ReplyBuffer + gTakenLength}};
  int Need = gDoubt + 1;
  bool Ok = false;
  gConfirming = true;
  for (int Round = 0; Round <= 2 * Need + 1 && !Ok; ++Round) {
    for (const auto& V : Seen) {
      if (std::count(Seen.begin(), Seen.end(), V) < Need) continue;
      std::memset(ReplyBuffer, 0, LinkBufferSize);
      std::memcpy(ReplyBuffer, V.data(), V.size());
      gLedger.Learn(V.data(), V.size());
      Ok = true;
      break;
    }
    if (Ok) break;
    std::memcpy(RequestBuffer, gSentRequest.data(), gSentRequest.size());
    SendRequest();
    if (!WaitReply(Command, TimeoutMs)) continue;
    if (gDoubt == 0) Ok = true;
    Seen.emplace_back(ReplyBuffer, ReplyBuffer + gTakenLength);
    Need = std::max(Need, gDoubt + 1);
  }
  gConfirming = false;
  gDoubt = 0;
  return Ok;
}
}  // namespace

namespace {
// Before a request whose key other owed requests share with answers not known (a job that ended
// with replies outstanding): such a request that only reads is asked again, and a proven reply
// makes its answer known, so that its late replies are told by their bytes from here on instead
// of every reply of the key being read until enough agree. RequestBuffer keeps the request.
void AskUnknownAnswers() {
  if (!CurrentDevice.load()) return;
  uint8_t Saved[LinkBufferSize];
  std::memcpy(Saved, RequestBuffer, LinkBufferSize);
  const std::vector<uint8_t> Wanted(Saved, Saved + LinkBufferSize);
  const TReplyKey Key = ExpectedKey(Saved);
  std::vector<uint8_t> Ask;
  for (int Tries = 0; Tries < 2 && !Key.None() && gLedger.UnknownToAsk(Key, Wanted, Ask); ++Tries) {
    std::memcpy(RequestBuffer, Ask.data(), std::min<size_t>(Ask.size(), LinkBufferSize));
    SendRequest();
    if (!WaitReply(Ask[4], ClearTimeoutMs) || gDoubt > 0) break;
  }
  gDoubt = 0;
  std::memcpy(RequestBuffer, Saved, LinkBufferSize);
}
}  // namespace

bool Transact(const uint8_t* Request, size_t Length, int Command, int TimeoutMs, uint8_t* Reply) {
  TExchangeLock L(ExchangeMutex());  // inside a job of its own
  if (Length > LinkBufferSize) Length = LinkBufferSize;
  if (Length > 1) std::memcpy(RequestBuffer + 1, Request + 1, Length - 1);
  AskUnknownAnswers();
  SendRequest();
  bool Ok = WaitReply(Command, TimeoutMs);
  if (Ok && gDoubt > 0) Ok = ConfirmReply(Command, TimeoutMs);
  if (Reply) std::memcpy(Reply, ReplyBuffer, LinkBufferSize);
  return Ok;
}

void OnModemData(THidDevice&, uint8_t, const uint8_t* Data, uint16_t Size) {
  std::lock_guard<std::mutex> G(gInLock);
  if (gInQueue.size() >= MaxQueuedReplies) gInQueue.pop_front();
  gInQueue.emplace_back(Data, Data + Size);
  gInReady.notify_all();
}

// ------------------------------------------------------------ device kinds

TDeviceLink::TDeviceLink(THidDeviceController& Hid) : FHid(Hid) {
  FHid.OnEnumerate = [this](THidDevice& D, int Idx) { return HIDEnumerate(D, Idx); };
  FHid.OnArrival = [this](THidDevice&) { DeviceListChanged(); };
  FHid.OnRemoval = [this](THidDevice&) { DeviceListChanged(); };
  FHid.SetOnDeviceUnplug([this](THidDevice& D) { HIDDeviceUnplug(D); });
  SetSendFailureHandler([this](const std::string& Line) {
    if (Hooks.ConnectionMessage) Hooks.ConnectionMessage(Line);
    // The send may have failed because the device is gone, and its removal may not have
    // reached this thread yet: the list is brought up to date first, so that only a device
    // still present is claimed again.
    FHid.DeviceChange();
    FHid.EnumerateDevices();
  });
}

TDeviceLink::~TDeviceLink() {
  SetSendFailureHandler(nullptr);
  FHid.OnEnumerate = nullptr;
  FHid.OnArrival = nullptr;
  FHid.OnRemoval = nullptr;
  FHid.SetOnDeviceUnplug(nullptr);
  if (THidDevice* D = CurrentDevice.load()) D->SetDataHandler(nullptr);
  CurrentDevice = nullptr;
  DeviceKind = dkNone;
}

std::string TDeviceLink::ReadProductString(THidDevice& HidDev) { return HidDev.ProductText(); }



void TDeviceLink::DeviceListChanged() { FRefused.clear(); }

bool TDeviceLink::Usable(THidDevice& D, const std::string& Product) {
  std::string Refusal;
  HIDP_CAPS C = D.ReadCapabilities();
  bool Morvin = Product == ProductMorvin;
  // Reports longer than the link buffers would overrun them; shorter ones than the
  // fields the link reads would leave those fields from an older reply.
  bool Fits = C.FeatureReportByteLength <= LinkBufferSize && C.OutputReportByteLength <= LinkBufferSize &&
              C.InputReportByteLength <= LinkBufferSize;
  bool Long = Morvin ? C.OutputReportByteLength >= MinOutputLength && C.InputReportByteLength >= MinInputLength
                     : C.FeatureReportByteLength >= MinFeatureLength;
  if (!D.HasReadWriteAccess())
    Refusal = "Устройство " + Product +
              " найдено, но не открывается для записи. Дайте пользователю доступ к /dev/hidraw*: "
              "правило udev KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", MODE=\"0660\", TAG+=\"uaccess\" "
              "в /etc/udev/rules.d/70-orvalin.rules (см. README), затем переподключите устройство.";
  else if (!Fits || !Long)
    Refusal = "Устройство не поддерживается: " + Product;
  if (Refusal.empty()) return true;
  // Said once per device; the timer's enumerations stay silent until the list changes.
  if (FRefused.insert(D.PnPInfo().DevicePath).second) CallIfSet(Hooks.ConnectionMessage, Refusal);
  return false;
}

void TDeviceLink::Claim(THidDevice& D, int Idx) {
  gClearingDevice = nullptr;  // what the link learnt of the device before does not carry over
  ++gClaims;  // before the device becomes current: a wait that reads it sees the new claim
  CurrentDevice = &D;
  FHid.ClaimDeviceAt(Idx);
  D.SetInputBufferCount(128);
  D.SetReadBufferCount(128);
  D.SetDataHandler(OnModemData);
}

bool TDeviceLink::HIDEnumerate(THidDevice& HidDev, int Idx) {
  std::string P = ReadProductString(HidDev);
  bool Known = P == ProductSelka || P == ProductMorvin || P == ProductModem || P == ProductBootloader;
  if (Known && CurrentDevice.load() != &HidDev && !Usable(HidDev, P)) return true;
  bool NoCurrent = CurrentDevice.load() == nullptr;
  bool ClaimIt = (NoCurrent && (P == ProductSelka || P == ProductMorvin)) || P == ProductModem;
  if (ClaimIt && CurrentDevice.load() == &HidDev) ClaimIt = false;  // already ours
  if (ClaimIt) {
    if (P == ProductSelka) {
      DeviceKind = dkSelka;
      CallIfSet(Hooks.SelkaConnected);
    } else if (P == ProductModem) {
      DeviceKind = dkModem;
      CallIfSet(Hooks.ModemArrived);
      CallIfSet(Hooks.TarvoFirmwareLinkUp);
    } else {
      DeviceKind = dkMorvin;
    }
    CallIfSet(Hooks.ConnectionMessage, "Подключено: " + P);
    int Kind = DeviceKind.load();
    if (Kind != dkModem) CallIfSet(Hooks.LogPanel, kLogGreen, "Контроллер подключен");
    CallIfSet(Hooks.LogLinkUp);
    CallIfSet(Hooks.SelkaTestLinkUp);
    CallIfSet(Hooks.TarvoTestLinkUp);
    if (Hooks.SelkaTestWindowExists && !Hooks.SelkaTestWindowExists())
      CallIfSet(Hooks.ConnectionMessage, "Form 21 not create");
    if (Kind != dkModem) {
      CallIfSet(Hooks.SelkaTestPanel, kLogGreen, "Контроллер подключен");
      CallIfSet(Hooks.SelkaTestThirdChannel, false);
    }
    Claim(HidDev, Idx);
  }
  if (P == ProductSelka) {
    CallIfSet(Hooks.SelkaFirmwarePanel, kLogOrange, "Контроллер не в режиме загрузчика");
  } else if (P == ProductBootloader) {
    // The controller is there in its bootloader, not yet connected by the firmware window.
    CallIfSet(Hooks.SelkaFirmwarePanel, kLogOrange, "Контроллер в режиме загрузчика");
  } else {
    CallIfSet(Hooks.SelkaFirmwarePanel, kLogFuchsia, "Контроллер не подключен к USB");
    CallIfSet(Hooks.SelkaFirmwareVersionLabel, "---");
  }
  if (CurrentDevice.load() == nullptr && P == ProductBootloader) {
    CallIfSet(Hooks.SelkaFirmwareMessage, "Connect: " + P);
    DeviceKind = dkBootloader;
    Claim(HidDev, Idx);
  }
  return true;
}

void TDeviceLink::HIDDeviceUnplug(THidDevice& HidDev) {
  std::string P = ReadProductString(HidDev);
  THidDevice* Cur = CurrentDevice.load();
  if (P == ProductSelka || P == ProductMorvin || P == ProductModem) {
    // Only the current device's going ends the link: an unclaimed Selka pulled out while
    // the modem is current leaves the modem link alone. With no device current (a failed
    // send dropped it) the windows are told all the same.
    if (Cur != nullptr && Cur != &HidDev) return;
    DeviceKind = dkNone;
    CallIfSet(Hooks.ModemGone);
    CallIfSet(Hooks.ConnectionMessage, "Отключено:" + P);
    CallIfSet(Hooks.LogPanel, kLogYellow, "Контроллер не подключен");
    CallIfSet(Hooks.SelkaTestPanel, kLogFuchsia, "Контроллер не подключен к USB");
    if (P == ProductSelka) {
      CallIfSet(Hooks.SelkaFirmwarePanel, kLogFuchsia, "Контроллер не подключен к USB");
      CallIfSet(Hooks.SelkaFirmwareVersionLabel, "---");
    }
    CallIfSet(Hooks.LogLinkDown);
    CallIfSet(Hooks.SelkaTestLinkDown);
    CallIfSet(Hooks.TarvoTestLinkDown);
    CallIfSet(Hooks.TarvoFirmwareLinkDown);
    CallIfSet(Hooks.MorvinLinkDown);
    CallIfSet(Hooks.SelkaDisconnected);
    if (Cur) Cur->SetDataHandler(nullptr);
    CurrentDevice = nullptr;
  } else if (P == ProductBootloader) {
    if (Cur != &HidDev) return;
    DeviceKind = dkNone;
    Cur->SetDataHandler(nullptr);
    CurrentDevice = nullptr;
  }
}

void TDeviceLink::tmrFindDeviceTimer() {
  if (CurrentDevice.load() == nullptr) FHid.EnumerateDevices();
}

}  // namespace controller
