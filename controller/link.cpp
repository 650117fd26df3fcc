#include "controller/link.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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

// The links' clock, one for the process (see SetLinkClock).
static std::atomic<double> gScale{1.0};

static std::mutex gClockLock;
static std::function<uint32_t()> gTicks;
static std::function<void(uint32_t)> gSleep;
static std::atomic<bool> gCustomClock{false};

// Input reports kept for WaitReply at most (the oldest go first).
constexpr size_t MaxQueuedReplies = 32;
// How long a clearing request may take to show its reply (longer on a wire seen to answer later).
constexpr int ClearTimeoutMs = 200;

// A feature report (a buffer of the link's size) by what its bytes are.
static TReplyView FeatureReport(const uint8_t* Report) {
  TReplyView V;
  std::memcpy(V.Bytes, Report, LinkBufferSize);
  return V;
}

// Notes a report seen after a send: one that answers no command and is not the report shown
// before the send (Before, BeforeLength bytes; 0: unknown) shows that the device clears.
void TFeatureTransport::NoteReportAfterSend(THidDevice& D, const uint8_t* Report, const uint8_t* Before,
                                            uint32_t BeforeLength) {
  if (BeforeLength && !IsCommandEcho(FeatureReport(Report).Key()) && std::memcmp(Report, Before, BeforeLength) != 0)
    FClearingDevice = &D;
}

const auto gEpoch = std::chrono::steady_clock::now();

// Report lengths above the buffers' size are refused rather than overrunning them.
static bool LengthFits(uint32_t Length) { return Length > 0 && Length <= LinkBufferSize; }

// Polls on a grid of PollIntervalMs that runs on from one wait to the next: a poll is due
// one interval after the previous paced poll was due, of this wait or of the exchange before
// it (a wait that starts more than an interval after that begins a grid of its own). So the
// time a poll takes, the request between two waits and how late the system wakes the
// thread are not added to every interval: replies are polled every PollIntervalMs, however
// many exchanges follow each other. On the link's own steady clock the grid is kept to the
// microsecond; on a clock given by SetLinkClock, to the millisecond tick. Used under the
// exchange lock.

static void SleepRaw(uint32_t Ms) {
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

TPollPacer::TPollPacer(TPollGrid& Grid) : FGrid(Grid), FDueTick(LinkTicks()), FDue(std::chrono::steady_clock::now()) {
  const auto Interval = std::chrono::milliseconds(PollIntervalMs);
  FNextTick = FGrid.Valid && FDueTick - FGrid.Tick < uint32_t(PollIntervalMs) ? FGrid.Tick : FDueTick;
  FNext = FGrid.Valid && FDue - FGrid.Point < Interval ? FGrid.Point : FDue;
}

void TPollPacer::NoteReplyDue() const {
  FGrid.ReplyDueValid = true;
  FGrid.ReplyDueTick = FDueTick;
  FGrid.ReplyDue = FDue;
}

void TPollGrid::ReplyDueNow() {
  ReplyDueValid = true;
  ReplyDueTick = LinkTicks();
  ReplyDue = std::chrono::steady_clock::now();
}

void TPollPacer::Wait() {
  FNextTick += PollIntervalMs;
  FNext += std::chrono::milliseconds(PollIntervalMs);
  FGrid.Valid = true;
  // A poll that took longer than the interval is followed at once by the next one, and the
  // grid starts again from there (no burst of polls to catch up).
  if (gCustomClock) {
    uint32_t Now = LinkTicks();
    int32_t Left = int32_t(FNextTick - Now);
    if (Left > 0)
      SleepRaw(uint32_t(Left));
    else
      FNextTick = Now;
    FGrid.Tick = FDueTick = FNextTick;
    return;
  }
  auto Now = std::chrono::steady_clock::now();
  if (FNext <= Now)
    FNext = Now;
  else
    std::this_thread::sleep_until(FNext);
  FGrid.Point = FDue = FNext;
}

static bool FeatureKind(int Kind) { return Kind == dkSelka || Kind == dkBootloader || Kind == dkModem; }

static bool Matches(const uint8_t* Report, TReplyKey K) { return FeatureReport(Report).Carries(K); }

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
bool TFeatureTransport::MayPassFor(const uint8_t* Report, TReplyKey K, int SilentRepeats, bool AfterReply) const {
  TReplyRule& Rule = FRule;
  const TReplyView Shown = FeatureReport(Report);
  if (!Shown.Carries({K.Command, -1})) return false;
  if (Rule.Confirming()) return true;
  // A run of equal replies (erased memory, say): the next one may well be equal again.
  if (K.Sub < 0) return SilentRepeats >= 1 || Rule.EqualRun();
  return Shown.Carries(K) || AfterReply;
}

// A feature report as long as the device's (true). One cut short is not read as a report (its
// missing bytes are not zeros); when Short is given, its length goes there (else 0) and its bytes
// to Out, for what the device shows.
static bool ReadReport(THidDevice& D, uint32_t Length, uint8_t* Out, uint32_t* Short = nullptr) {
  uint8_t Buffer[LinkBufferSize] = {};
  uint32_t Given = 0;
  if (Short) *Short = 0;
  if (!D.GetFeatureReport(Buffer, Length, &Given) || Given == 0 || (Given < Length && !Short)) return false;
  std::memcpy(Out, Buffer, LinkBufferSize);
  if (Given < Length) *Short = Given;
  return Given == Length;
}

// The UI part of a failed send runs later on the UI thread: the worker may hold the
// exchange lock, and the UI thread may be waiting for that lock.
void TLink::ReportSendFailure(THidDevice* D) {
  uint32_t Code = GetLastError();
  std::string Text = FormatWithArgs("SET FEATURE ERROR: %s (%x)", SystemErrorText(Code).c_str(), Code);
  THidDevice* Expected = D;
  CurrentDevice.compare_exchange_strong(Expected, nullptr);
  // the handler as it stands when the call runs (the device link that set it may be gone)
  FSendFailure.Queue(Text);
}

// Makes the device show a report that cannot pass for the reply with key K to Request (see
// SendRequest). SilentRepeats: how many times in a row the same request was sent before and
// got no reply in its wait; AfterReply: the same request was sent before and its wait took a
// reply (which the caller refused). False when the clearing request could not be sent.
bool TFeatureTransport::ClearShownReport(THidDevice& D, uint32_t Length, const uint8_t* Request, TReplyKey K,
                                         int SilentRepeats, bool AfterReply) {
  TReplyRule& Rule = FRule;
  uint8_t Now[LinkBufferSize];
  uint32_t NowShort = 0;
  bool Read = ReadReport(D, Length, Now, &NowShort);
  // The reply to the same request sent before, come after its wait gave up (the report shown
  // before that request is gone): it answers this request as well, and the wait may take it.
  // (A report a wait judged already is not that reply: it is the one shown still.)
  const bool Examined = FExaminedLength == Length && std::memcmp(Now, FExamined, Length) == 0;
  if (Read && SilentRepeats > 0 && FShownLength > 0 &&
      (FShownLength != Length || std::memcmp(Now, FShown, Length) != 0) && Matches(Now, K) && !Examined)
    return true;
  // A report that came since the last wait looked is a late reply: booked when its bytes say whose.
  if (Read && FExaminedLength == Length && !Examined) Rule.SeenBefore({Now, Length, Length, 3, {}});
  // A report cut short is what the device shows as well: a whole reply differs from it.
  if (Read || NowShort) std::memcpy(FShown, Now, LinkBufferSize);
  FShownLength = Read ? Length : NowShort;
  if (FShownLength && !MayPassFor(FShown, K, SilentRepeats, AfterReply)) return true;
  TRequestFrame Clear = ClearingRequest(Request);
  uint8_t Buffer[LinkBufferSize] = {};
  std::memcpy(Buffer, Clear.Bytes, Clear.Length);
  uint8_t Before[LinkBufferSize];
  std::memcpy(Before, FShown, LinkBufferSize);
  uint32_t BeforeLength = FShownLength;
  const TReplyKey ClearKey = Rule.KeyOf(Buffer);
  Rule.SentClearing(Buffer, Length, LinkTicks());
  if (!D.SetFeatureReport(Buffer, Length)) return false;
  uint32_t Start = LinkTicks();
  TPollPacer Pacer(FGrid);
  uint8_t Seen[LinkBufferSize];
  bool ClearAnswered = false;
  for (;;) {
    uint32_t Short = 0;
    const bool Whole = ReadReport(D, Length, Seen, &Short);
    if (Short && TReplyLedger::Carries({Seen, Short, Length, 3, ClearKey})) {
      // The clearing request's reply, cut short, shows: it passes for no reply, and the whole
      // reply to come after the request differs from it (see Wait). (Another cut short, the one
      // shown before say, leaves the clearing request's reply to come.)
      std::memcpy(FShown, Seen, LinkBufferSize);
      FShownLength = Short;
      return true;
    }
    if (Whole) {
      NoteReportAfterSend(D, Seen, Before, BeforeLength);
      // The reply to the same request sent before may come while the shown report is cleared, as
      // well as before (a device that paused answers every send at once when it goes on): where
      // its key names the request (not a log block's, which names only the command), it answers
      // this request too, and the wait takes it (the report shown before it stays what a reply
      // must differ from). Taken for the report shown instead, the next reply, equal to it, would
      // not show.
      const bool Examined = FExaminedLength == Length && std::memcmp(Seen, FExamined, Length) == 0;
      if (SilentRepeats > 0 && K.Sub >= 0 && Matches(Seen, K) && FShownLength > 0 &&
          (FShownLength != Length || std::memcmp(Seen, FShown, Length) != 0) && !Examined)
        return true;
      // Other reports shown meanwhile came before the request: late replies, or copies.
      const bool Shown = std::memcmp(Seen, FShown, Length) == 0;
      bool Booked = false;
      if (!ClearAnswered &&
          Rule.ClearingReply({Seen, Length, Length, 3, {}, false, Shown}, LinkTicks() - Start, &Booked))
        ClearAnswered = true, ++FClearingsAnswered;
      else if (!Shown && !Booked) Rule.SeenBefore({Seen, Length, Length, 3, {}});
      std::memcpy(FShown, Seen, LinkBufferSize);
      FShownLength = Length;
      if (!MayPassFor(Seen, K, SilentRepeats, AfterReply)) return true;
    }
    if (LinkTicks() - Start > Rule.WaitFor(ScaledMs(ClearTimeoutMs))) {
      if (!ClearAnswered) Rule.NoReply();
      // stays unclear: no reply will count, nor show should it equal the report shown
      FReplyMayHide = !ClearAnswered && FShownLength > 0 && MayPassFor(FShown, K, SilentRepeats, AfterReply);
      return true;
    }
    Pacer.Wait();
  }
}

// The oldest queued input report (held under FLock), cut to the link's buffer; Again when it
// equals the report before it (the previous report sent again, or a reply equal to it).
std::vector<uint8_t> TInputTransport::Pop(bool& Again) {
  std::vector<uint8_t> R = std::move(FQueue.front());
  FQueue.pop_front();
  if (R.size() > LinkBufferSize) R.resize(LinkBufferSize);
  Again = R == FLastInput;
  FLastInput = R;
  return R;
}

// Waits under G (on FLock) for the read thread to queue an input report: false once the wait
// is over, Timeout link ticks after Start on a clock given by SetLinkClock, else at Deadline.
bool TInputTransport::Await(std::unique_lock<std::mutex>& G, uint32_t Start, uint32_t Timeout,
                            std::chrono::steady_clock::time_point Deadline) {
  // a device claimed or let go since the request: nothing it waits for will come
  if (!FClaims.Holds()) return false;
  if (gCustomClock) {
    // A millisecond of the clock: a test's clock ends its sleep once the reports due by then have
    // come through, so no moment of real time is waited for them (it would be most of a long
    // job's real time).
    if (LinkTicks() - Start > Timeout) return false;
    G.unlock();
    SleepRaw(1);
    G.lock();
    return true;
  }
  return FReady.wait_until(G, Deadline, [this] { return !FQueue.empty() || !FClaims.Holds(); }) && FClaims.Holds();
}

void TInputTransport::Wake() {
  std::lock_guard<std::mutex> G(FLock);
  FReady.notify_all();
}

// Before a kind-2 request: the input reports queued since the last wait are late replies (booked
// when their bytes say whose) and are never taken for the new request's. When the last wait
// skipped a report sent again for this same request, or a reply is being confirmed, a reading
// request of another key goes first and its reply is awaited, so that the reply to come differs
// from the report before it even if it is equal to the one before that.
void TInputTransport::Settle(THidDevice& D, const uint8_t* Request, uint32_t Length) {
  TReplyRule& Rule = FRule;
  const bool Repeated = FPrevRequest == Rule.SentRequest();
  if (!Repeated) Rule.ForgetUnclaimed();
  {
    std::lock_guard<std::mutex> G(FLock);
    for (auto& R : FQueue) {
      if (R.size() > LinkBufferSize) R.resize(LinkBufferSize);
      // never the reply to the request about to leave; a late reply when its bytes say whose
      const TReplyRule::TSeen Seen{R.data(), R.size(), FInputLength, 2, {}, true};
      if (Rule.Weigh(Seen).Of == 0 && Repeated) Rule.KeepUnclaimed(Seen);
      FLastInput = R;
    }
    FQueue.clear();
  }
  // The same request again after its wait skipped a report sent again, or after it took a reply
  // the caller refused (the same wrong reply again must be seen as wrong, not as no reply).
  bool Clear = Rule.Confirming() || (Repeated && (FRepeatSkipped || FPrevTook));
  FRepeatSkipped = false;
  FPrevRequest = Rule.SentRequest();
  FPrevTook = false;
  if (!Clear) return;
  TRequestFrame C = ClearingRequest(Request);
  uint8_t Buffer[LinkBufferSize] = {};
  std::memcpy(Buffer, C.Bytes, C.Length);
  Rule.SentClearing(Buffer, Length, LinkTicks());
  uint32_t Written = 0;
  if (!ReplyKeyOf(Buffer).None()) ++FAsked;
  if (!D.WriteOutputReport(Buffer, Length, &Written)) return;
  // A reply being confirmed is taken whichever report it follows (it is judged by the ledger, not
  // by the report before it): the clearing request only has to reach the device before the
  // request, so that a device sending its previous report again sends the clearing reply. Its
  // own reply is booked when it comes.
  if (Rule.Confirming()) return;
  const uint32_t Start = LinkTicks();
  const uint32_t Timeout = Rule.WaitFor(ScaledMs(ClearTimeoutMs));
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout + 1);
  std::unique_lock<std::mutex> G(FLock);
  for (;;) {
    while (!FQueue.empty()) {
      bool Again = false;
      std::vector<uint8_t> R = Pop(Again);
      const TReplyRule::TSeen Seen{R.data(), R.size(), FInputLength, 2, {}, false, Again};
      bool Booked = false;
      if (Rule.ClearingReply(Seen, LinkTicks() - Start, &Booked)) return;
      if (Booked) continue;  // a late reply, booked once
      // not its reply: a late reply when its bytes say whose
      const TReplyRule::TSeen Late{R.data(), R.size(), FInputLength, 2, {}, true};
      if (Rule.Weigh(Late).Of == 0) Rule.KeepUnclaimed(Late);
    }
    if (!Await(G, Start, Timeout, Deadline)) {
      Rule.NoReply();
      return;
    }
  }
}

TLinkJob::TLinkJob(TLink& Link, bool Wait, bool StayOnKind) : FLink(Link), FLock(Link.FJobMutex, std::defer_lock) {
  Take(Wait ? TJobWait::Always : TJobWait::IfFree, StayOnKind ? 0 : -1);
}

TLinkJob::TLinkJob(TLink& Link, TDeviceKind For, TJobWait Wait)
    : FLink(Link), FLock(Link.FJobMutex, std::defer_lock), FFor(For) {
  Take(Wait, For);
}

void TLinkJob::Take(TJobWait Wait, int Kind) {
  if (Wait == TJobWait::Always) FLock.lock();
  else if (Wait == TJobWait::IfFree) FLock.try_lock();
  else FLink.TakeBehindPolls(FLock);
  if (!FLock.owns_lock()) return;
  // the outermost job of the thread counts; a job for a device that is not the current one ends
  // at once without an exchange, so it holds the link no longer than a poll does
  if (FLink.FJobDepth++ == 0) {
    FLink.FJobKind = Kind;
    FLink.FJobThread = std::this_thread::get_id();
    const bool Elsewhere = Kind > 0 && FLink.DeviceKind.load() != Kind;
    FLink.DeclareJobHolder(Wait == TJobWait::IfFree || Elsewhere ? TLink::TJobHolder::Poll : TLink::TJobHolder::Job);
  }
}

bool TLinkJob::Reaches() const { return Held() && (FFor == dkNone || FLink.DeviceKind.load() == FFor); }

TLinkJob::~TLinkJob() {
  if (!FLock.owns_lock()) return;
  if (--FLink.FJobDepth > 0) return;
  FLink.FJobThread = std::thread::id();
  FLink.ReleaseJob(FLock);
}

void TLink::DeclareJobHolder(TJobHolder H) {
  std::lock_guard<std::mutex> S(FJobStateLock);
  FJobHolder = H;
  ++FJobGeneration;
  FJobChanged.notify_all();
}

void TLink::ReleaseJob(std::unique_lock<std::recursive_mutex>& Job) {
  {
    // cleared while the lock is still held: a job proper is never seen holding a free link
    std::lock_guard<std::mutex> S(FJobStateLock);
    FJobHolder = TJobHolder::None;
  }
  Job.unlock();
  // counted after the unlock: a waiter that found the lock taken before it wakes
  std::lock_guard<std::mutex> S(FJobStateLock);
  ++FJobGeneration;
  FJobChanged.notify_all();
}

// Behind a poll: a poll holds the link for a few exchanges and the next one comes only after its
// period, so the job gets the link when the poll ends; a job proper refuses it. The job lock is
// only tried here, never waited for under the state lock, so the locks keep their one order (the
// job lock before the state lock).
void TLink::TakeBehindPolls(std::unique_lock<std::recursive_mutex>& Job) {
  for (;;) {
    uint64_t Seen;
    {
      std::lock_guard<std::mutex> S(FJobStateLock);
      Seen = FJobGeneration;
    }
    if (Job.try_lock()) return;
    std::unique_lock<std::mutex> S(FJobStateLock);
    // None: the holder has the lock and has not said yet what it is; it says so next
    FJobChanged.wait(S, [&] { return FJobGeneration != Seen || FJobHolder == TJobHolder::Job; });
    if (FJobHolder == TJobHolder::Job) return;
  }
}

TExchangeLock::TExchangeLock(TLink& Link) : FJob(Link), FExchange(Link.ExchangeMutex()) { FExchange.lock(); }
TExchangeLock::~TExchangeLock() { FExchange.unlock(); }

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

void TLink::SetSendFailureHandler(std::function<void(const std::string&)> Handler) {
  FSendFailure.Set(std::move(Handler));
}

void TLink::SendRequest() {
  FClaims.Sent = FClaims.Count.load();  // before the device is read (see Claim)
  FSendRefused = false;
  THidDevice* D = CurrentDevice.load();
  if (!D) return;
  int Kind = DeviceKind.load();
  // a job of this thread talks to one kind of device
  if (FJobThread.load() == std::this_thread::get_id() && FJobKind >= 0 && Kind != dkNone) {
    if (FJobKind == 0) FJobKind = Kind;
    if (Kind != FJobKind) {
      FSendRefused = true;
      return;
    }
  }
  RequestBuffer[0] = 0;
  HIDP_CAPS Caps = D->ReadCapabilities();
  // Nothing a device owed before this claim will come from the device claimed now.
  if (FRule.Claim(FClaims.Sent)) FInput.NewClaim();
  const uint32_t Length = FeatureKind(Kind) ? Caps.FeatureReportByteLength : Caps.OutputReportByteLength;
  FRule.Begin(RequestBuffer, Length);
  if (!FeatureKind(Kind) && Kind != dkMorvin) return;
  bool Ok = false;
  if (!LengthFits(Length)) SetLastError(ERROR_INVALID_PARAMETER);
  else Ok = FeatureKind(Kind) ? FFeature.Send(*D, RequestBuffer, Length) : FInput.Send(*D, RequestBuffer, Length);
  if (!Ok) ReportSendFailure(D);
}

void TInputTransport::NewClaim() {
  FLastInput.clear();
  FRepeatSkipped = false;
  FQueuedAtClaim = FQueued.load();
  FAsked = 0;
}

// Tells the rule how many reports came since the claim against the requests that owe one.
void TInputTransport::NoteDeliveries() { FRule.NoteDeliveries(FQueued.load() - FQueuedAtClaim, FAsked); }

bool TFeatureTransport::Send(THidDevice& D, const uint8_t* Request, uint32_t Length) {
  TReplyRule& Rule = FRule;
  bool Ok = true;
  TReplyKey K = Rule.KeyOf(Request);
  FSentToClearingDevice = FClearingDevice.load() == &D;
  Rule.SetWire(false);
  bool Repeated = FLastRequestClaim == FClaims.Sent && FLastRequestLength == Length &&
                  std::memcmp(FLastRequest, Request, Length) == 0;
  FSilentRepeats = Repeated && !FLastWaitTook ? FSilentRepeats + 1 : 0;
  bool AfterReply = Repeated && FLastWaitTook;
  FLastWaitTook = false;
  FReplyMayHide = false;
  std::memcpy(FLastRequest, Request, Length);
  FLastRequestLength = Length;
  FLastRequestClaim = FClaims.Sent;
  if (!K.None() && !FSentToClearingDevice) Ok = ClearShownReport(D, Length, Request, K, FSilentRepeats, AfterReply);
  // A reply equal to the report still shown will not show: a wait that sees none says nothing of the wire.
  Rule.ReplyMayHide(!K.None() && !FSentToClearingDevice && FShownLength > 0 && Matches(FShown, {K.Command, -1}));
  Rule.Sent(Request, Length, LinkTicks());
  uint8_t Out[LinkBufferSize];
  std::memcpy(Out, Request, Length);
  return Ok && D.SetFeatureReport(Out, Length);
}

bool TInputTransport::Send(THidDevice& D, const uint8_t* Request, uint32_t Length) {
  TReplyRule& Rule = FRule;
  uint32_t Written = 0;
  Rule.SetWire(true);
  const uint32_t InputLength = D.ReadCapabilities().InputReportByteLength;
  FInputLength = InputLength > 1 ? InputLength - 1 : 0;  // without the report ID
  Settle(D, Request, Length);
  Rule.Sent(Request, Length, LinkTicks());
  if (!ReplyKeyOf(Request).None()) ++FAsked;
  return D.WriteOutputReport(Request, Length, &Written);
}

void TLink::StartAfresh() {
  TExchangeLock L(*this);
  FRule.StartAfresh();
}

bool TLink::PollFeatureReply() { return FFeature.Poll(ReplyBuffer); }

bool TFeatureTransport::Poll(uint8_t* Reply) {
  THidDevice* D = FCurrent.load();
  if (!D) return false;
  uint32_t Length = D->ReadCapabilities().FeatureReportByteLength;
  if (!LengthFits(Length)) return false;
  uint8_t Buffer[LinkBufferSize] = {};
  uint32_t Given = 0;
  if (!D->GetFeatureReport(Buffer, Length, &Given)) return false;
  if (Given < Length) {
    FRule.Weigh({Buffer, Given, Length, 3, {}});  // its missing bytes are not zeros
    return false;
  }
  std::memcpy(Reply, Buffer, Length);
  return true;
}

bool TLink::WaitReply(int Command, int TimeoutMs) {
  bool Took = false;
  if (!FSendRefused) {
    const int Kind = DeviceKind.load();
    // Never shorter than the wire's replies are seen to take: a wire that answers late but
    // answers is waited for instead of being asked again.
    const uint32_t Timeout = FRule.WaitFor(ScaledMs(TimeoutMs));
    const uint32_t Start = LinkTicks();
    if (FeatureKind(Kind)) Took = FFeature.Wait(Command, Start, Timeout, ReplyBuffer);
    else if (Kind == dkMorvin) Took = FInput.Wait(Command, Start, Timeout, ReplyBuffer);
  }
  if (!Took) FGrid.ReplyDueValid = false;
  // a request not sent (the job's controller is no longer the current device) waited for nothing:
  // no silent device to be waited out
  FLastWaitSilent = !Took && !FSendRefused;
  return Took;
}

bool TFeatureTransport::Wait(int Command, uint32_t Start, uint32_t Timeout, uint8_t* Reply) {
  TReplyRule& Rule = FRule;
  // What the wait compares with: the report shown before the request (none for a device
  // that clears it). Each wait starts from it: the erase is waited for more than once.
  std::memcpy(FExamined, FShown, LinkBufferSize);
  FExaminedLength = FSentToClearingDevice ? 0 : FShownLength;
  const uint32_t Length = Rule.SentLength();
  // A report equal to another request's answer may be a copy of that reply (delivered again, or
  // late). Such a reply is confirmed: taken at once, its confirming reads tell. In a confirming
  // read it is held until this send's own reply is no longer due (TReplyRule::InTimeUntil, and two
  // polls at least), and should the shown report change to another of the key meanwhile, that one
  // is taken instead: one send shows one reply of its own. Only when none comes is the held one
  // taken. (Outside a confirmation the reply the copy hid shows later, in the clearing before the
  // first confirming read, and counts against the copy there.)
  uint8_t Held[LinkBufferSize];
  bool Holding = false;
  uint32_t HeldAt = 0, HeldSince = 0, HeldUntil = 0;
  // when the poll before the newest one ran: a report that poll did not show came after it
  uint32_t Unseen = Start;
  // the report of another key looked at last (a report stays shown: it is looked at once)
  uint8_t Beside[LinkBufferSize];
  bool BesideSeen = false;
  TPollPacer Pacer(FGrid);
  auto Take = [&](const uint8_t* R, uint32_t Came, uint32_t Since) {
    const bool AfterHeld = Holding && R == Reply;
    if (R != Reply) std::memcpy(Reply, R, LinkBufferSize);
    const TReplyRule::TSeen Seen{Reply, Length, Length, 3, {Command, -1}, false, false, AfterHeld};
    if (!Rule.Take(Seen, FSilentRepeats)) return false;
    if (AfterHeld) Rule.PassedOver({Held, Length, Length, 3, {Command, -1}});
    Pacer.NoteReplyDue();
    Rule.TookAt(Came, Since);
    FLastWaitTook = true;
    return true;
  };
  for (;;) {
    // A report equal to the one shown before the request is the old one still showing
    // (a device that clears its report shows no old one).
    const uint32_t Since = Unseen;
    bool Polled = Poll(Reply);
    Unseen = LinkTicks();
    // Another device was claimed since the request: no reply to it will come.
    if (!FClaims.Holds()) return false;
    if (Polled) {
      // A report is new when it differs from the one examined before it (the one shown
      // before the request to begin with, which may be one cut short; a device that clears its
      // report shows none).
      bool New = FExaminedLength == 0 || FExaminedLength != Length || std::memcmp(Reply, FExamined, Length) != 0;
      if (FeatureReport(Reply).Key() == uint8_t(Command) && New && (FSentToClearingDevice || FShownLength)) {
        std::memcpy(FExamined, Reply, LinkBufferSize);
        FExaminedLength = Length;
        const TReplyRule::TVerdict V = Rule.WeighNew({Reply, Length, Length, 3, {Command, -1}, false, false, Holding});
        const uint32_t Now = LinkTicks();
        const TReplyRule::THold H = Rule.Hold(V, Now);
        if (!Holding && H.Held) {
          std::memcpy(Held, Reply, LinkBufferSize);
          Holding = true;
          HeldAt = Now;
          HeldSince = Since;
          HeldUntil = H.Until;
        } else if (V != TReplyLedger::vStale && Take(Reply, Now, Since)) {
          return true;
        }
      } else if (New && !FSentToClearingDevice && FShownLength && FeatureReport(Reply).Key() != uint8_t(Command) &&
                 (!BesideSeen || std::memcmp(Reply, Beside, Length) != 0)) {
        // a reply of another request come into this one's wait: late, or delivered again
        std::memcpy(Beside, Reply, LinkBufferSize);
        BesideSeen = true;
        Rule.SeenBeside({Reply, Length, Length, 3, {Command, -1}});
      }
      THidDevice* D = FCurrent.load();
      if (D && !FSentToClearingDevice) NoteReportAfterSend(*D, Reply, FShown, FShownLength);
    }
    const bool Over = LinkTicks() - Start > Timeout;
    if (Holding && (Over || int32_t(LinkTicks() - HeldUntil) >= 0)) {
      if (Take(Held, HeldAt, HeldSince)) return true;
      Holding = false;
    }
    if (Over) {
      Rule.NoReply();
      return false;
    }
    Pacer.Wait();
  }
}

bool TInputTransport::Wait(int Command, uint32_t Start, uint32_t Timeout, uint8_t* Reply) {
  TReplyRule& Rule = FRule;
  // Input reports come on the device's read thread: on the link's steady clock this wait is
  // on an event with a steady-clock deadline; on a clock given by SetLinkClock it sleeps on
  // that clock, a millisecond at a time, as the polls of feature reports do.
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout + 1);
  // A report equal to another request's answer may be a copy of that reply (a stack that sends
  // every report twice, or its previous report before each reply, or a reply held back until a
  // newer request pushed it out): it is held, and the request's own reply, should it differ, is
  // taken instead. Whether and how long it is held the rule decides (TReplyRule::Hold): while this
  // send's own reply cannot have come yet, in a confirming read on a wire that may bring copies
  // until that reply is no longer due, and then, on a wire that repeats or left a wait without its
  // reply and answers within 40 ms, for as long as the wire is not quiet: there a stack's copies
  // come within milliseconds of the reply and the request's own reply within the hold; on a slower
  // wire the report is confirmed at once, as any unproven one. Of equal reports, one that came as
  // the send's own reply would is the one held.
  // Only when nothing else comes is the held one taken, to be confirmed (one that came as a copy
  // does not count towards the agreement).
  std::vector<uint8_t> Held;
  uint32_t HeldUntil = 0, HeldAt = 0;
  bool HeldAgain = false, HeldInTime = false;
  auto Take = [&](const std::vector<uint8_t>& R, bool AfterHeld, bool Again, uint32_t Came) {
    std::memset(Reply, 0, LinkBufferSize);
    std::memcpy(Reply, R.data(), R.size());
    if (!Rule.Take({R.data(), R.size(), FInputLength, 2, {Command, -1}, false, false, AfterHeld, Again})) return false;
    Rule.TookAt(Came, Came);
    FPrevTook = true;
    FGrid.ReplyDueNow();  // input reports are not polled
    return true;
  };
  std::unique_lock<std::mutex> G(FLock);
  for (;;) {
    // another device was claimed, or the link let go of this one, since the request
    if (!FClaims.Holds()) return false;
    while (!FQueue.empty()) {
      bool Again = false;
      std::vector<uint8_t> R = Pop(Again);
      NoteDeliveries();
      // A report shorter than the device's input report was cut short (its missing bytes are not
      // zeros), one longer is none the device's reports can be: neither answers anything. One of
      // another command is booked when its bytes say whose.
      const TReplyRule::TVerdict V = Rule.Weigh({R.data(), R.size(), FInputLength, 2, {Command, -1}});
      if (V.Reason == TReplyReason::OtherKey || V.Reason == TReplyReason::CutShort ||
          V.Reason == TReplyReason::LongerThanReport)
        continue;
      if (Again) {
        // The previous report sent again, or a late reply equal to it: never this request's on
        // its word. Equal to the answer of another request taken lately, it may be this one's
        // answer all the same (neighbouring log blocks of equal content): it is confirmed.
        if (V == TReplyLedger::vAnswer) Rule.KeepUnclaimed({R.data(), R.size(), FInputLength, 2, {}});
        if (V != TReplyLedger::vUnproven) {
          FRepeatSkipped = true;
          continue;
        }
      }
      // A stale report is done with: a late reply among them is booked already, and weighed again
      // it would be booked twice, or taken for this request once its own request owes no more.
      if (V == TReplyLedger::vStale) continue;
      const uint32_t Now = LinkTicks();
      if (const TReplyRule::THold H = Rule.Hold(V, Now); H.Held) {
        if (Held.empty() || int32_t(H.Until - HeldUntil) > 0) HeldUntil = H.Until;
        const bool InTime = !Again && Rule.InTime(Now);
        if (Held.empty() || (InTime && !HeldInTime)) Held = R, HeldAt = Now, HeldAgain = Again, HeldInTime = InTime;
        continue;
      }
      if (Take(R, !Held.empty(), Again, Now)) return true;
    }
    if (!Held.empty() && int32_t(LinkTicks() - HeldUntil) >= 0) {
      if (Take(Held, false, HeldAgain, HeldAt)) return true;
      Held.clear();
    }
    // A report held wakes the wait when its hold ends, whether or not another report comes.
    auto WakeAt = Deadline;
    if (!Held.empty()) {
      const int32_t Left = std::max<int32_t>(0, int32_t(HeldUntil - LinkTicks()));
      WakeAt = std::min(Deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(Left + 1));
    }
    const bool Over = gCustomClock || WakeAt == Deadline || std::chrono::steady_clock::now() >= Deadline;
    if (!Await(G, Start, Timeout, WakeAt) && Over) break;
  }
  if (!Held.empty() && Take(Held, false, HeldAgain, HeldAt)) return true;
  Rule.NoReply();
  return false;
}

void TLink::PauseAfterReply(int Ms) {
  uint32_t S = ScaledMs(Ms);
  if (!S) return;
  uint32_t EndTick;
  std::chrono::steady_clock::time_point End;
  {
    // the pause itself is made without the lock: other windows may exchange meanwhile
    TExchangeLock L(*this);
    if (!FGrid.ReplyDueValid) FGrid.ReplyDueNow();
    // The next pause of the sequence counts from the end of this one, and so do the polls
    // of the next exchange.
    FGrid.ReplyDueTick += S;
    FGrid.ReplyDue += std::chrono::milliseconds(S);
    EndTick = FGrid.Tick = FGrid.ReplyDueTick;
    End = FGrid.Point = FGrid.ReplyDue;
    FGrid.Valid = true;
  }
  if (gCustomClock) {
    int32_t Left = int32_t(EndTick - LinkTicks());
    if (Left > 0) SleepRaw(uint32_t(Left));
  } else {
    std::this_thread::sleep_until(End);
  }
}

bool TLink::SendOnly(const TRequestFrame& Request, bool Wait) {
  TLinkJob Job(*this, Wait);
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

// A reply taken while other requests of its key owe replies whose answers are not known
// (the rule's Doubt of them) may be one of those: the request is read again, each time after a reading
// request of another key, until Doubt + 1 replies agree (at most Doubt can be another's, so one
// of the agreeing ones is the answer) or a reply comes that is proven. False when none agree.
bool TLink::ConfirmReply(int Command, int TimeoutMs) {
  FRule.StartConfirming(ReplyBuffer);
  bool Ok = false;
  for (int Reads = 0; FRule.MayReadAgain(Reads) && !Ok; ++Reads) {
    if (const std::vector<uint8_t>* Agreed = FRule.Agreement()) {
      std::memset(ReplyBuffer, 0, LinkBufferSize);
      std::memcpy(ReplyBuffer, Agreed->data(), Agreed->size());
      Ok = true;
      break;
    }
    std::memcpy(RequestBuffer, FRule.SentRequest().data(), FRule.SentRequest().size());
    SendRequest();
    if (WaitReply(Command, TimeoutMs)) Ok = FRule.ReadAgain(ReplyBuffer);
  }
  FRule.StopConfirming();
  return Ok;
}

// Before a request whose key other owed requests share with answers not known (a job that ended
// with replies outstanding): such a request that only reads is asked again, and a proven reply
// makes its answer known, so that its late replies are told by their bytes from here on instead
// of every reply of the key being read until enough agree. RequestBuffer keeps the request.
void TLink::AskUnknownAnswers() {
  if (!CurrentDevice.load()) return;
  uint8_t Saved[LinkBufferSize];
  std::memcpy(Saved, RequestBuffer, LinkBufferSize);
  std::vector<uint8_t> Ask;
  for (int Tries = 0; Tries < 2 && FRule.UnknownToAsk(Saved, Ask); ++Tries) {
    std::memcpy(RequestBuffer, Ask.data(), std::min<size_t>(Ask.size(), LinkBufferSize));
    SendRequest();
    if (!WaitReply(ReplyKeyOf(RequestBuffer).Command, ClearTimeoutMs) || !FRule.Proven()) break;
  }
  FRule.ForgetDoubt();
  std::memcpy(RequestBuffer, Saved, LinkBufferSize);
}

bool TLink::Transact(const TRequestFrame& Request, int TimeoutMs, TReplyView* Reply) {
  return Exchange(Request, TimeoutMs, Reply, true, false);
}

bool TLink::Read(const TRequestFrame& Request, int TimeoutMs, TReplyView* Reply, bool Confirm) {
  return Exchange(Request, TimeoutMs, Reply, Confirm, true);
}

bool TLink::Exchange(const TRequestFrame& Request, int TimeoutMs, TReplyView* Reply, bool Confirm, bool Proving) {
  TExchangeLock L(*this);
  const bool Ok = Transact(Request.Bytes, Request.Length, Request.Reply().Command, TimeoutMs, Confirm, Proving);
  const TReplyView Got = this->Reply();
  if (Reply) *Reply = Got;
  return Ok && (Request.Status < 0 || Got.Status() == Request.Status);
}

uint32_t TLink::ReplyWaitTicks(int TimeoutMs) {
  TExchangeLock L(*this);
  return FRule.WaitFor(ScaledMs(TimeoutMs));
}

bool TLink::ReplyMayHaveHidden() {
  TExchangeLock L(*this);
  return FeatureKind(DeviceKind.load()) && FFeature.ReplyMayHide();
}

uint64_t TLink::ClearingsAnswered() {
  TExchangeLock L(*this);
  return FFeature.ClearingsAnswered();
}

bool TLink::ReplyCameAsCopy() {
  TExchangeLock L(*this);
  return FRule.TakenAsCopy();
}

uint64_t TLink::WireIrregularities() {
  TExchangeLock L(*this);
  return FRule.Irregularities();
}

TReplyView TLink::Reply() const {
  TReplyView R;
  std::memcpy(R.Bytes, ReplyBuffer, LinkBufferSize);
  R.InputReport = DeviceKind.load() == dkMorvin;
  return R;
}

bool TLink::Transact(const uint8_t* Request, size_t Length, int Command, int TimeoutMs, bool Confirm,
                     bool Proving) {
  TExchangeLock L(*this);  // inside a job of its own
  if (Length > LinkBufferSize) Length = LinkBufferSize;
  if (Length > 1) std::memcpy(RequestBuffer + 1, Request + 1, Length - 1);
  AskUnknownAnswers();
  FRule.CallerProves(Proving);
  SendRequest();
  if (Proving && !FSendRefused) FRule.AskedAfresh();
  bool Ok = WaitReply(Command, TimeoutMs);
  // (a caller that proves what it reads by itself is handed a reply equal to another request's answer
  // unconfirmed: whether it is a copy or the answer, the caller's proof tells)
  if (Ok && !FRule.Proven()) {
    if (Confirm || !FRule.Verdict().EqualsAnother()) Ok = ConfirmReply(Command, TimeoutMs);
    else FRule.KeepUnconfirmed();
  }
  FRule.CallerProves(false);
  if (Ok) NoteReplyTaken();
  return Ok;
}

void TLink::NoteReplyTaken() {
  if (DeviceKind.load() == dkModem && FModemControllerInBootloader.load() && OnlyMainProgramAnswers(RequestBuffer))
    SetModemControllerInBootloader(false);
}

void TLink::SetModemControllerInBootloader(bool In) {
  if (FModemControllerInBootloader.exchange(In) == In) return;
  // the handler as it stands when the call runs (the device link that set it may be gone)
  FBootloaderHandler.Queue(In);
}

void TLink::SetModemBootloaderHandler(std::function<void(bool)> Handler) { FBootloaderHandler.Set(std::move(Handler)); }

void TLink::OnModemData(THidDevice&, uint8_t, const uint8_t* Data, uint16_t Size) { FInput.Queue(Data, Size); }

void TInputTransport::Queue(const uint8_t* Data, uint16_t Size) {
  std::lock_guard<std::mutex> G(FLock);
  if (FQueue.size() >= MaxQueuedReplies) FQueue.pop_front();
  FQueue.emplace_back(Data, Data + Size);
  ++FQueued;
  FReady.notify_all();
}

// ------------------------------------------------------------ device kinds

TDeviceLink::TDeviceLink(THidDeviceController& Hid, TLink& Link) : FHid(Hid), FLink(Link) {
  FHid.OnEnumerate = [this](THidDevice& D, int Idx) { return HIDEnumerate(D, Idx); };
  FHid.OnArrival = [this](THidDevice& D) {
    DeviceListChanged();
    if (ReadProductString(D) == ProductModem) FModemArrived = true;
  };
  FHid.OnRemoval = [this](THidDevice&) { DeviceListChanged(); };
  FHid.SetOnDeviceUnplug([this](THidDevice& D) { HIDDeviceUnplug(D); });
  FLink.SetSendFailureHandler([this](const std::string& Line) {
    if (Hooks.ConnectionMessage) Hooks.ConnectionMessage(Line);
    // The send may have failed because the device is gone, and its removal may not have
    // reached this thread yet: the list is brought up to date first, so that only a device
    // still present is claimed again.
    FHid.DeviceChange();
    FModemArrived = false;
    FHid.EnumerateDevices();
  });
  FLink.SetModemBootloaderHandler([this](bool In) {
    for (auto& Tell : Hooks.ModemControllerBootloader) CallIfSet(Tell, In);
  });
}

TDeviceLink::~TDeviceLink() {
  FLink.SetSendFailureHandler(nullptr);
  FLink.SetModemBootloaderHandler(nullptr);
  FHid.OnEnumerate = nullptr;
  FHid.OnArrival = nullptr;
  FHid.OnRemoval = nullptr;
  FHid.SetOnDeviceUnplug(nullptr);
  if (THidDevice* D = FLink.CurrentDevice.load()) D->SetDataHandler(nullptr);
  FLink.LetGo();
}

std::string TDeviceLink::ReadProductString(THidDevice& HidDev) { return HidDev.ProductText(); }

void TDeviceLink::DeviceListChanged() {
  FRefused.clear();
  FLink.SetRefusals({});
}

std::vector<std::string> TLink::Refusals() const {
  std::lock_guard<std::mutex> G(FRefusalLock);
  return FRefusals;
}

void TLink::SetRefusals(std::vector<std::string> Lines) {
  std::lock_guard<std::mutex> G(FRefusalLock);
  FRefusals = std::move(Lines);
}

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
  if (FRefused.emplace(D.PnPInfo().DevicePath, Refusal).second) {
    std::vector<std::string> Lines;
    for (const auto& [Path, Line] : FRefused) Lines.push_back(Line);
    FLink.SetRefusals(std::move(Lines));
    CallIfSet(Hooks.ConnectionMessage, Refusal);
    for (const auto& Tell : Hooks.DeviceRefused) CallIfSet(Tell, Refusal);
  }
  return false;
}

void TLink::Claim(THidDevice& D) {
  FFeature.Claimed();         // what the link learnt of the device before does not carry over
  ++FClaims.Count;            // before the device becomes current: a wait that reads it sees the new claim
  CurrentDevice = &D;
}

void TLink::LetGo() {
  DeviceKind = dkNone;
  CurrentDevice = nullptr;
  ++FClaims.Count;
  FInput.Wake();
}

void TDeviceLink::Claim(THidDevice& D, int Idx) {
  FLink.Claim(D);
  FHid.ClaimDeviceAt(Idx);
  D.SetInputBufferCount(128);
  D.SetReadBufferCount(128);
  TLink& L = FLink;
  D.SetDataHandler(
      [&L](THidDevice& Dev, uint8_t Id, const uint8_t* Data, uint16_t Size) { L.OnModemData(Dev, Id, Data, Size); });
}

bool TDeviceLink::HIDEnumerate(THidDevice& HidDev, int Idx) {
  std::string P = ReadProductString(HidDev);
  bool Known = P == ProductSelka || P == ProductMorvin || P == ProductModem || P == ProductBootloader;
  if (Known && FLink.CurrentDevice.load() != &HidDev && !Usable(HidDev, P)) return true;
  bool NoCurrent = FLink.CurrentDevice.load() == nullptr;
  bool ClaimIt = (NoCurrent && (P == ProductSelka || P == ProductMorvin)) || P == ProductModem;
  if (ClaimIt && FLink.CurrentDevice.load() == &HidDev) ClaimIt = false;  // already ours
  if (ClaimIt) {
    // The modem takes over from a controller on USB, which stays plugged in but is reached no
    // more: its windows learn so as if it had gone, before the modem's learn of the modem.
    const int Before = FLink.DeviceKind.load();
    if (FLink.CurrentDevice.load() != nullptr && Before != dkModem) {
      FLink.DeviceKind = dkNone;
      TellLinkDown(false);
    }
    if (P == ProductSelka) {
      FLink.DeviceKind = dkSelka;
      CallIfSet(Hooks.SelkaConnected);
    } else if (P == ProductModem) {
      FLink.DeviceKind = dkModem;
      CallIfSet(Hooks.ModemArrived);
      CallIfSet(Hooks.TarvoFirmwareLinkUp);
    } else {
      FLink.DeviceKind = dkMorvin;
      CallIfSet(Hooks.MorvinLinkUp);
    }
    CallIfSet(Hooks.ConnectionMessage, "Подключено: " + P);
    int Kind = FLink.DeviceKind.load();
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
  if (FLink.CurrentDevice.load() == nullptr && P == ProductBootloader) {
    CallIfSet(Hooks.SelkaFirmwareMessage, "Connect: " + P);
    FLink.DeviceKind = dkBootloader;
    Claim(HidDev, Idx);
    for (auto& Tell : Hooks.BootloaderCurrent) CallIfSet(Tell, true);
  }
  return true;
}

void TDeviceLink::HIDDeviceUnplug(THidDevice& HidDev) {
  std::string P = ReadProductString(HidDev);
  THidDevice* Cur = FLink.CurrentDevice.load();
  if (P == ProductSelka || P == ProductMorvin || P == ProductModem) {
    // Only the current device's going ends the link: an unclaimed Selka pulled out while
    // the modem is current leaves the modem link alone. With no device current (a failed
    // send dropped it) the windows are told all the same.
    if (Cur != nullptr && Cur != &HidDev) return;
    FLink.DeviceKind = dkNone;
    CallIfSet(Hooks.ModemGone);
    CallIfSet(Hooks.ConnectionMessage, "Отключено:" + P);
    TellLinkDown(P == ProductSelka);
    if (Cur) Cur->SetDataHandler(nullptr);
    FLink.LetGo();
  } else if (P == ProductBootloader) {
    if (Cur != &HidDev) return;
    Cur->SetDataHandler(nullptr);
    FLink.LetGo();
    for (auto& Tell : Hooks.BootloaderCurrent) CallIfSet(Tell, false);
  }
}

void TDeviceLink::TellLinkDown(bool SelkaGone) {
  CallIfSet(Hooks.LogPanel, kLogYellow, "Контроллер не подключен");
  CallIfSet(Hooks.SelkaTestPanel, kLogFuchsia, "Контроллер не подключен к USB");
  if (SelkaGone) {
    CallIfSet(Hooks.SelkaFirmwarePanel, kLogFuchsia, "Контроллер не подключен к USB");
    CallIfSet(Hooks.SelkaFirmwareVersionLabel, "---");
  }
  CallIfSet(Hooks.LogLinkDown);
  CallIfSet(Hooks.SelkaTestLinkDown);
  CallIfSet(Hooks.TarvoTestLinkDown);
  CallIfSet(Hooks.TarvoFirmwareLinkDown);
  CallIfSet(Hooks.MorvinLinkDown);
  CallIfSet(Hooks.SelkaDisconnected);
}

void TDeviceLink::tmrFindDeviceTimer() {
  if (FLink.CurrentDevice.load() == nullptr) {
    FModemArrived = false;
    FHid.EnumerateDevices();
    return;
  }
  if (!FModemArrived) return;
  // The modem takes over from the device claimed before it, whenever it is plugged in, as it does
  // when both are found by one search; but not while a job holds the link: the search is made at
  // the first tick after that job, and holds the link meanwhile so that none starts.
  TLinkJob Search(FLink, false, false);
  if (!Search.Held()) return;
  FModemArrived = false;
  FHid.EnumerateDevices();
}

}  // namespace controller
