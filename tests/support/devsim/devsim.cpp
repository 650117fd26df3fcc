#include "support/devsim/devsim.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "support/logwriter/log_writer.h"

namespace devsim {
namespace {

constexpr uint8_t NoCommand = 0xFF;  // byte 3 of an invalidated reply

// The clock is called under the shared lock and replaced under the exclusive one, so that once
// SetSimClock returns nobody runs the clock it replaced (a test's clock ends with the test).
std::shared_mutex gClockLock;
std::function<uint64_t()> gNow;
std::atomic<uint64_t> gClockGeneration{0};
const auto gEpoch = std::chrono::steady_clock::now();

// The devices alive, for the question whether input reports are due; a device leaves the list
// before anything of it goes.
std::mutex gDevicesLock;
std::vector<TSimDevice*> gDevices;
// Input reports taken from a device's due list and not yet pushed, and those pushed into a reader.
std::atomic<int> gSending{0};
std::atomic<uint64_t> gSent{0};
// When the steps of the re-plugs under way fall due.
std::mutex gStepsLock;
std::multiset<uint64_t> gStepsDue;

// A re-plug's next step, due At on the simulation's clock (0: none).
class TDueStep {
public:
  explicit TDueStep(uint64_t At) { Set(At); }
  ~TDueStep() { Set(0); }
  void Set(uint64_t At) {
    std::lock_guard<std::mutex> L(gStepsLock);
    if (FAt) gStepsDue.erase(gStepsDue.find(FAt));
    FAt = At;
    if (FAt) gStepsDue.insert(FAt);
  }
  uint64_t At() const { return FAt; }

private:
  uint64_t FAt = 0;
};

uint32_t SimCrc32(const std::vector<uint8_t>& Data, size_t Size) {
  uint32_t C = 0xFFFFFFFFu;
  for (size_t i = 0; i < Size; ++i) {
    uint8_t B = i < Data.size() ? Data[i] : 0xFF;
    uint32_t T = (C ^ B) & 0xFF;
    for (int k = 0; k < 8; ++k) T = (T & 1) ? 0xEDB88320u ^ (T >> 1) : T >> 1;
    C = ~(T ^ (C >> 8));
  }
  return C;
}

uint16_t SimCrc16(const uint8_t* Data, size_t Size) {
  uint16_t C = 0xFFFF;
  for (size_t i = 0; i < Size; ++i) {
    C ^= uint16_t(Data[i] << 8);
    for (int k = 0; k < 8; ++k) C = (C & 0x8000) ? uint16_t((C << 1) ^ 0x1021) : uint16_t(C << 1);
  }
  return C;
}

void Put16(std::vector<uint8_t>& R, size_t At, uint32_t V) {
  R[At] = uint8_t(V >> 8);
  R[At + 1] = uint8_t(V);
}

std::u16string ProductOf(TSimDevice::TRole Role) {
  switch (Role) {
    case TSimDevice::Selka: return u"Fendrola";
    case TSimDevice::Morvin: return u"Morkesh";
    case TSimDevice::Bootloader: return u"Plaventa";
    case TSimDevice::Modem: return u"Quelmar";
  }
  return u"";
}
}  // namespace

void SetSimClock(std::function<uint64_t()> NowMs) {
  std::unique_lock<std::shared_mutex> G(gClockLock);
  gNow = std::move(NowMs);
  ++gClockGeneration;
}

uint64_t SimNow() {
  std::shared_lock<std::shared_mutex> G(gClockLock);
  if (gNow) return gNow();
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gEpoch)
                      .count());
}

// Waits until the simulation's clock reaches End; false when Stop is set or the clock is replaced
// meanwhile.
bool SimSleepUntilUnless(uint64_t End, const std::atomic<bool>& Stop) {
  // A wait measured on a clock that has since been replaced has no end on the new one.
  const uint64_t Generation = gClockGeneration.load();
  while (SimNow() < End) {
    if (Stop.load() || gClockGeneration.load() != Generation) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return !Stop.load();
}

bool SimSleepUnless(uint64_t Ms, const std::atomic<bool>& Stop) { return SimSleepUntilUnless(SimNow() + Ms, Stop); }

void SimSleep(uint64_t Ms) {
  static const std::atomic<bool> Never{false};
  SimSleepUnless(Ms, Never);
}

// The devices' due reports are looked at before the reports being sent: a sender takes a due report
// and counts it as being sent in one step under its device's lock, so a report the look at the
// devices missed is counted by the time gSending is read (and, once sent, by InputReportsSent).
// The other order could miss a report taken between the two looks, and a test clock would then
// let its time pass before the report reached the link, a moment later or not, as the machine ran
// the threads.
bool SimEventsDue() {
  const uint64_t Now = SimNow();
  {
    std::lock_guard<std::mutex> L(gStepsLock);
    if (!gStepsDue.empty() && *gStepsDue.begin() <= Now) return true;
  }
  {
    std::lock_guard<std::mutex> L(gDevicesLock);
    for (TSimDevice* D : gDevices)
      if (D->InputReportDue()) return true;
  }
  return gSending.load() > 0;
}

uint64_t InputReportsSent() { return gSent.load(); }

bool TSimDevice::InputReportDue() {
  std::lock_guard<std::mutex> G(FLock);
  if (FStopping || FInputDue.empty()) return false;
  const uint64_t Now = SimNow();
  const bool Due = std::any_of(FInputDue.begin(), FInputDue.end(), [Now](const TInputDue& R) { return R.At <= Now; });
  // (a test's clock moves without telling the sender, which looks again only now and then)
  if (Due) FInputQueued.notify_one();
  return Due;
}

TSimDevice::TSimDevice(TRole Role, std::shared_ptr<TSimController> Controller, USHORT ReportLength)
    : TVirtualHidDevice(ProductOf(Role), 0x1209, USHORT(0x7000 + Role), ReportLength, ReportLength,
                        Role == Morvin ? 0 : ReportLength),
      FRole(Role),
      FController(std::move(Controller)),
      FReply(ReportLength, 0),
      FLength(ReportLength) {
  FReply[3] = NoCommand;
  std::lock_guard<std::mutex> L(gDevicesLock);
  gDevices.push_back(this);
}

TSimDevice::~TSimDevice() {
  {
    std::lock_guard<std::mutex> L(gDevicesLock);
    gDevices.erase(std::remove(gDevices.begin(), gDevices.end(), this), gDevices.end());
  }
  StopReplies();
}

void TSimDevice::StopReplies() {
  std::thread Sender;
  {
    std::lock_guard<std::mutex> G(FLock);
    FStopping = true;  // under the lock: the sender, about to sleep, sees it or is woken
    Sender.swap(FSender);
  }
  FInputQueued.notify_all();
  if (Sender.joinable()) Sender.join();
}

// The sender sleeps until a reply is queued; only while one is on its way does it look at the
// simulation's clock (a test's clock moves when the test moves it, so it cannot be slept on).
void TSimDevice::SendInputReports() {
  while (!FStopping) {
    std::vector<uint8_t> Report;
    {
      std::unique_lock<std::mutex> G(FLock);
      FInputQueued.wait(G, [this] { return FStopping || !FInputDue.empty(); });
      if (FStopping) return;
      uint64_t Now = SimNow();
      auto Due = std::min_element(FInputDue.begin(), FInputDue.end(),
                                  [](const TInputDue& A, const TInputDue& B) { return A.At < B.At; });
      if (Due != FInputDue.end() && Due->At <= Now) {
        Report = std::move(Due->Report);
        FInputDue.erase(Due);
        ++gSending;
      }
    }
    if (!Report.empty()) {
      if (FController->InputReportBytes > Report.size()) Report.resize(FController->InputReportBytes, 0x5A);
      // counted before it can reach its reader, so that a clock never sees it queued and not sent
      ++gSent;
      if (!PushInputReport(Report)) --gSent;
      --gSending;
    } else {
      // until the clock has moved on (a test's clock that has a report due wakes it: InputReportDue)
      std::unique_lock<std::mutex> G(FLock);
      if (!FStopping) FInputQueued.wait_for(G, std::chrono::microseconds(50));
    }
  }
}

uint64_t TSimDevice::LateBy(const uint8_t* Request) const {
  return FController->LateBy ? uint64_t(std::max(0, FController->LateBy(Request))) : 0;
}

// How much later than the device's usual delay the reply to Request comes: the test's lateness,
// the seeded jitter, the seeded late replies and the late pings. Called once a request, under FLock.
uint64_t TSimDevice::Lateness(const uint8_t* Request) {
  const TSimController& C = *FController;
  uint64_t Ms = LateBy(Request);
  if (C.JitterMs > 0) {
    if (FJitterState == 0) FJitterState = C.JitterSeed ? C.JitterSeed : 1;
    FJitterState = FJitterState * 1664525u + 1013904223u;
    Ms += (FJitterState >> 8) % uint32_t(C.JitterMs + 1);
  }
  if (C.LateOneIn > 0) {
    if (!FLateDrawing) FLateDraw = C.LateSeed, FLateDrawing = true;
    FLateDraw = FLateDraw * 1103515245u + 12345u;
    if ((FLateDraw >> 16) % uint32_t(C.LateOneIn) == 0) Ms += uint64_t(std::max(0, C.LateOneInMs));
  }
  if (C.LatePingEvery > 0 && Request[1] == 3 && Request[4] == 8 && Request[5] == 1 && ++FPings % C.LatePingEvery == 0)
    Ms += uint64_t(std::max(0, C.LatePingMs));
  return Ms;
}

// The copies that fall due with the request just received (it is the CopyAfter-th since their
// replies). Under FLock.
std::vector<std::vector<uint8_t>> TSimDevice::TakeDueCopies() {
  std::vector<std::vector<uint8_t>> Due;
  for (auto It = FCopies.begin(); It != FCopies.end();) {
    if (--It->RequestsLeft > 0) {
      ++It;
      continue;
    }
    Due.push_back(std::move(It->Reply));
    It = FCopies.erase(It);
  }
  return Due;
}

// The reply to Request is to be sent again later when the copy fault chooses it. Under FLock.
void TSimDevice::NoteCopy(const uint8_t* Request, const std::vector<uint8_t>& Reply) {
  const TSimController& C = *FController;
  if (FCopiesMade >= C.CopyTimes || (C.CopyWhich && !C.CopyWhich(Request))) return;
  ++FCopiesMade;
  FCopies.push_back({Reply, std::max(1, C.CopyAfter)});
}

void TSimDevice::ShowDueReplies(uint64_t Now) {
  // A reply that falls due is shown over whatever was shown, also over the reply to a newer
  // request that fell due before it.
  std::stable_sort(FPending.begin(), FPending.end(),
                   [](const TPending& A, const TPending& B) { return A.ReadyAt < B.ReadyAt; });
  size_t Due = 0;
  for (; Due < FPending.size() && FPending[Due].ReadyAt <= Now; ++Due) {
    FReply = FPending[Due].Reply;
    FEraseRunning = FPending[Due].Erase;
    FEraseStart = FPending[Due].ReadyAt;
    FErasePollsLeft = FController->ErasePolls;
  }
  FPending.erase(FPending.begin(), FPending.begin() + std::ptrdiff_t(Due));
}

int TSimDevice::OnGetFeatureReport(uint8_t* Buffer, size_t Length) {
  std::lock_guard<std::mutex> G(FLock);
  ++FeatureReads;
  uint64_t Now = SimNow();
  std::memset(Buffer, 0, Length);
  ShowDueReplies(Now);
  if (FEraseRunning && FReply.size() > 5) {
    bool Busy = FController->EraseBusyMs > 0 ? Now - FEraseStart < uint64_t(FController->EraseBusyMs)
                                             : FErasePollsLeft > 0;
    FReply[5] = Busy ? 0 : 1;
    if (FErasePollsLeft > 0) --FErasePollsLeft;
  }
  const size_t N = std::min(Length, FReply.size());
  std::memcpy(Buffer, FReply.data(), N);
  return int(N);
}

// The block whose data answer the request for the block at Offset: the next one once for a
// NextBlockOffsets entry, another of its file for an OtherBlockReplies entry or by the random wire.
// Under FLock.
uint32_t TSimDevice::BlockServed(uint32_t Offset) {
  TSimController& C = *FController;
  if (C.NextBlockOffsets.erase(Offset)) return Offset + 50;
  uint64_t Start = 0;
  int Blocks = 0;
  for (const TSimLogFile& F : C.Logs) {
    if (Offset < Start + F.Bytes.size()) {
      Blocks = int((F.Bytes.size() + 49) / 50);
      break;
    }
    Start += F.Bytes.size();
  }
  if (Blocks == 0 || (Offset - Start) % 50 != 0) return Offset;
  const int Index = int((Offset - Start) / 50);
  int Distance = 0;
  if (auto It = C.OtherBlockReplies.find(Offset); It != C.OtherBlockReplies.end()) {
    Distance = It->second.Distance;
    if (--It->second.Times <= 0) C.OtherBlockReplies.erase(It);
  } else if (C.Wire.Seed && int(WireDraw(1000)) < C.Wire.OtherBlockPerMille) {
    const bool Far = WireDraw(uint32_t(std::max(1, C.Wire.FarOneIn))) == 0;
    Distance = Far ? int(WireDraw(uint32_t(Blocks))) - Index : (1 + int(WireDraw(64))) * (WireDraw(2) ? 1 : -1);
    if (Distance != 0 && int(WireDraw(100)) < C.Wire.SameTwice) C.OtherBlockReplies[Offset] = {Distance, 1};
  }
  int Target = Index + Distance;
  if (Target < 0 || Target >= Blocks) Target = Index - Distance;
  if (Target < 0 || Target >= Blocks) return Offset;
  return uint32_t(Start + uint64_t(Target) * 50);
}

void TSimDevice::SwapListingDraws() {
  std::swap(FWireState, FListingDraws.Wire);
  std::swap(FJitterState, FListingDraws.Jitter);
  std::swap(FTwiceState, FListingDraws.Twice);
  std::swap(FLateDraw, FListingDraws.Late);
  std::swap(FLateDrawing, FListingDraws.LateDrawing);
}

TSimDevice::TListingDraws::TListingDraws(TSimDevice& D, const uint8_t* Request)
    : FDevice(D),
      FListing(Request[1] == 3 && Request[4] == 7 && (Request[5] == 1 || Request[5] == 2) &&
               (D.FListAskedAgain = D.FListAskedAgain || (Request[5] == 1 && D.FLastEntryAsked))) {
  if (Request[1] == 3 && Request[4] == 7 && Request[5] == 2 && size_t(Request[6]) + 1 >= D.FController->Logs.size())
    D.FLastEntryAsked = true;
  if (FListing) FDevice.SwapListingDraws();
}

TSimDevice::TListingDraws::~TListingDraws() {
  if (FListing) FDevice.SwapListingDraws();
}

void TSimDevice::MaybeFlipBit(uint32_t Offset, std::vector<uint8_t>& Reply) {
  if (FController->FlipBitOffsets.erase(Offset))
    Reply[5 + (Offset / 50 + uint32_t(FBlockRepliesMade)) % 50] ^= uint8_t(1u << (Offset / 50 % 8));
}

// The random wire's damage to one delivery of a whole block reply whose CRC fits: a bit of its data
// flipped and the CRC computed anew (what the device keeps, and sends again, stays whole).
void TSimDevice::MaybeDamage(std::vector<uint8_t>& Report) {
  const TSimController::TRandomWire& W = FController->Wire;
  if (!W.Seed || W.FlipPerMille <= 0 || Report.size() < 57 || Report[3] != 7 || Report[4] != 3) return;
  if (FFlipState == 0) FFlipState = W.Seed * 2246822519u + 7;
  FFlipState = FFlipState * 1664525u + 1013904223u;
  const uint32_t Draw = FFlipState >> 8;
  if (int(Draw % 1000) >= W.FlipPerMille || SimCrc16(&Report[5], 50) != (uint32_t(Report[55]) << 8 | Report[56])) return;
  Report[5 + Draw / 1000 % 50] ^= uint8_t(1u << (Draw / 50000 % 8));
  Put16(Report, 55, SimCrc16(&Report[5], 50));
}

uint32_t TSimDevice::WireDraw(uint32_t N) {
  if (FWireState == 0) FWireState = FController->Wire.Seed * 2654435761u + 1;
  FWireState ^= FWireState << 13;
  FWireState ^= FWireState >> 17;
  FWireState ^= FWireState << 5;
  return N ? FWireState % N : 0;
}

std::vector<TSimDevice::TDelivery> TSimDevice::Deliveries(const std::vector<uint8_t>& Reply, uint64_t At) {
  const TSimController& C = *FController;
  const TSimController::TRandomWire& W = C.Wire;
  std::vector<TDelivery> Out;
  int Times = 1;
  bool Previous = C.PreviousBeforeEach;
  if (W.Seed) {
    if (int(WireDraw(1000)) < W.PausePerMille)
      FPauseUntil =
          std::max(FPauseUntil, At + uint64_t(W.PauseMinMs) + WireDraw(uint32_t(W.PauseMaxMs - W.PauseMinMs + 1)));
    const int Count = int(WireDraw(100));
    Times = Count < W.Lost ? 0 : Count < W.Lost + W.Twice ? 2 : Count < W.Lost + W.Twice + W.Thrice ? 3 : 1;
    Previous = Previous || int(WireDraw(100)) < W.Previous;
  }
  // the copy as soon as the stack has the request, the reply when it is ready
  if (Previous && !FPrevReply.empty()) Out.push_back({FPrevReply, At > 2 ? At - 2 : At, 0});
  // a copy of any earlier block reply before a block's (the newest kept is the reply itself)
  const bool Block = Reply.size() > 4 && Reply[3] == 7 && Reply[4] == 3;
  if (W.Seed && Block && FBlockReplies.size() > 1 && int(WireDraw(1000)) < W.AnyCopyPerMille)
    Out.push_back({FBlockReplies[WireDraw(uint32_t(FBlockReplies.size() - 1))], At > 1 ? At - 1 : At, 0});
  for (int i = 0; i < Times; ++i) {
    TDelivery D{Reply, At, 0};
    if (W.Seed) {
      const int How = int(WireDraw(100));
      if (How < W.Late) D.At += 1 + WireDraw(uint32_t(W.LateMaxMs));
      else if (How < W.Late + W.After) D.AfterRequests = 1 + int(WireDraw(uint32_t(W.AfterMax)));
      if (int(WireDraw(100)) < W.Short) D.Report.resize(4 + WireDraw(uint32_t(FLength - 4)));
    }
    Out.push_back(std::move(D));
  }
  if (C.EchoMs >= 0) Out.push_back({Reply, At + uint64_t(C.EchoMs), 0});
  if (C.TwiceLateMs >= 0) {
    Out.push_back({Reply, At, 0});
    if (FTwiceState == 0) FTwiceState = C.TwiceSeed ? C.TwiceSeed : 1;
    for (TDelivery& D : Out) {
      FTwiceState = FTwiceState * 1664525u + 1013904223u;
      if (!D.AfterRequests) D.At += (FTwiceState >> 8) % uint32_t(C.TwiceLateMs + 1);
    }
  }
  for (TDelivery& D : Out) {
    if (!D.AfterRequests) D.At = std::max(D.At, FPauseUntil);
    MaybeDamage(D.Report);
  }
  FPrevReply = Reply;
  return Out;
}

bool TSimDevice::OnSetFeature(const uint8_t* Buffer, size_t Length) {
  if (FRole == Morvin) return false;
  std::vector<uint8_t> Reply(FLength, 0);
  std::lock_guard<std::mutex> G(FLock);
  ShowDueReplies(SimNow());
  const auto Copies = TakeDueCopies();
  bool Has = Answer(Buffer, Reply);
  if (ClearsReply) {
    FReply.assign(FLength, 0);
    FReply[3] = NoCommand;
    FEraseRunning = false;
  }
  // A cautious device keeps showing its last report until the new reply is ready, and
  // for good when there is none. Replies still on their way are kept: each is shown when it
  // falls due. A copy due now comes first, the reply a moment after it.
  uint64_t At = SimNow() + uint64_t(std::max(0, ReplyDelayMs.load()));
  for (const auto& Copy : Copies) FPending.push_back({Copy, At, false});
  if (!Copies.empty()) At += uint64_t(std::max(0, FController->CopyGapMs));
  if (Has) {
    const bool Erase = Buffer[1] == 3 && Buffer[4] == 7 && Buffer[5] == 4;
    TListingDraws Draws(*this, Buffer);
    for (auto& D : Deliveries(Reply, At + Lateness(Buffer))) {
      if (D.AfterRequests) FCopies.push_back({std::move(D.Report), D.AfterRequests});
      else FPending.push_back({std::move(D.Report), D.At, Erase});
    }
    NoteCopy(Buffer, Reply);
  }
  return true;
}

bool TSimDevice::OnWriteOutput(const uint8_t* Buffer, size_t Length) {
  if (FRole != Morvin) return false;
  std::vector<uint8_t> Reply(FLength, 0);
  bool Has;
  std::vector<std::vector<uint8_t>> Copies;
  {
    std::lock_guard<std::mutex> G(FLock);
    Copies = TakeDueCopies();
    Has = Answer(Buffer, Reply);
  }
  bool Erase = Buffer[4] == 7 && Buffer[5] == 4;
  int Polls = FController->ErasePolls;
  std::lock_guard<std::mutex> G(FLock);
  if (FStopping) return true;
  // Every reply is kept and sent when it falls due: a late one comes behind the reports of
  // newer requests. A copy due now comes first, the reply a moment after it.
  uint64_t At = SimNow() + uint64_t(std::max(3, ReplyDelayMs.load()));
  for (auto& Copy : Copies) FInputDue.push_back({At, std::move(Copy)});
  if (!Copies.empty()) At += uint64_t(std::max(0, FController->CopyGapMs));
  if (!Copies.empty() && !FSender.joinable()) FSender = std::thread([this] { SendInputReports(); });
  if (!Copies.empty()) FInputQueued.notify_one();  // the sender may be asleep with nothing due
  if (!Has) return true;
  TListingDraws Draws(*this, Buffer);
  At += Lateness(Buffer);
  NoteCopy(Buffer, Reply);
  if (!Erase) {
    for (auto& D : Deliveries(Reply, At)) {
      if (D.AfterRequests) FCopies.push_back({std::move(D.Report), D.AfterRequests});
      else FInputDue.push_back({D.At, std::move(D.Report)});
    }
  } else {
    for (int i = 0; i <= Polls; ++i) {
      Reply[5] = i < Polls ? 0 : 1;
      FInputDue.push_back({At + uint64_t(i) * 20, Reply});
    }
  }
  if (!FSender.joinable()) FSender = std::thread([this] { SendInputReports(); });
  FInputQueued.notify_one();
  return true;
}

bool TSimDevice::Answer(const uint8_t* Req, std::vector<uint8_t>& Reply) {
  TSimController& C = *FController;
  if (C.KeepRequests) C.Requests.emplace_back(Req, Req + FLength);
  if (C.OnRequest) C.OnRequest(Req);
  if (FRole == Modem && Req[1] == 2) {
    if (Req[2] == 1 && Req[3] == 18) {
      ++AddressSetups;
      Reply[3] = 1;
      Reply[4] = 1;
      return true;
    }
    if (Req[2] == 2 && Req[3] == 25) {
      ++ChannelSetups;
      Reply[3] = 2;
      Reply[4] = 1;
      return true;
    }
    return false;
  }
  if (Req[1] != 3) return false;
  if (FRole == Modem && !TarvoPowered) return false;
  if (C.Ignore && C.Ignore(Req)) return false;
  if (C.DropReplies > 0) {
    --C.DropReplies;
    return false;
  }
  if (C.RepeatPrevious && C.RepeatPrevious(Req) && !FLastProduced.empty()) {
    Reply = FLastProduced;
    return true;
  }
  if (!AnswerController(Req, Reply)) return false;
  if (C.ReplyStatus)
    if (const int Status = C.ReplyStatus(Req); Status >= 0) Reply[4] = uint8_t(Status);
  if (C.LoseReply && C.LoseReply(Req)) return false;
  FLastProduced = Reply;
  return true;
}

bool TSimDevice::AnswerController(const uint8_t* Req, std::vector<uint8_t>& R) {
  TSimController& C = *FController;
  uint8_t Cmd = Req[4], Sub = Req[5];
  R[3] = Cmd;
  R[4] = Sub;
  // The byte at Offset of the log memory: the logs in order, what follows them, then erased flash.
  auto MemoryAt = [&C](uint64_t Offset) -> uint8_t {
    for (const auto& F : C.Logs) {
      if (Offset < F.Bytes.size()) return F.Bytes[Offset];
      Offset -= F.Bytes.size();
    }
    return Offset < C.LogTail.size() ? C.LogTail[Offset] : 0xFF;
  };
  bool Boot = FRole == Bootloader;
  if (Boot && Cmd != 50) return false;  // the bootloader speaks only its own commands
  if (FRole == Selka && Cmd == 50) return false;  // the Selka's main program leaves them to it
  if (FRole == Modem && C.InBootloader && Cmd != 50) return false;  // a Tarvo in its bootloader
  switch (Cmd) {
    case 1: {
      auto It = C.Blocks.find(Sub);
      if (It == C.Blocks.end()) return false;
      if (C.WrongBlockReplies > 0) {
        --C.WrongBlockReplies;
        R[4] = uint8_t(Sub + 1);
      }
      std::copy(It->second.begin(), It->second.end(), R.begin() + 5);
      return true;
    }
    case 2: {
      auto It = C.Blocks.find(Sub);
      if (It == C.Blocks.end()) return false;
      std::copy(Req + 6, Req + 6 + It->second.size(), It->second.begin());
      if (C.WrongBlockReplies > 0) {
        --C.WrongBlockReplies;
        R[4] = uint8_t(Sub + 1);
      }
      return true;
    }
    case 8:
      R[4] = 1;
      return true;
    case 7: {
      if (Sub == 1) {
        uint32_t Pages = 0;
        for (auto& F : C.Logs) Pages += uint32_t(F.Bytes.size() / 256);
        R[5] = uint8_t(C.Logs.size());
        R[6] = uint8_t(Pages >> 16);
        Put16(R, 7, Pages & 0xFFFF);
        R[10] = uint8_t(C.CapacityBytes >> 24);
        R[11] = uint8_t(C.CapacityBytes >> 16);
        Put16(R, 12, C.CapacityBytes & 0xFFFF);
        R[14] = C.LogStatus;
        return true;
      }
      if (Sub == 2) {
        size_t I = Req[6];
        if (I >= C.Logs.size()) return false;
        uint32_t Pages = uint32_t(C.Logs[I].Bytes.size() / 256);
        R[7] = uint8_t(C.Logs[I].Number);
        R[8] = uint8_t(((Pages >> 16) & 0x7F) | (C.Logs[I].Tlog ? 0x80 : 0));
        Put16(R, 9, Pages & 0xFFFF);
        return true;
      }
      if (Sub == 3) {
        uint32_t Off = uint32_t(Req[7]) << 24 | uint32_t(Req[8]) << 16 | uint32_t(Req[9]) << 8 | Req[10];
        Off = BlockServed(Off);
        for (size_t i = 0; i < 50; ++i) R[5 + i] = MemoryAt(uint64_t(Off) + i);
        MaybeFlipBit(Off, R);
        uint16_t Crc = SimCrc16(&R[5], 50);
        ++FBlockRepliesMade;
        if ((C.BadCrcOffsets.count(Off) && C.BadCrcServed[Off] < C.BadCrcRepeats) ||
            (C.BadCrcEvery > 0 && FBlockRepliesMade % C.BadCrcEvery == 0)) {
          ++C.BadCrcServed[Off];
          Crc ^= 0x5A5A;
        }
        Put16(R, 55, Crc);
        if (FBlockReplies.size() >= 256) FBlockReplies.erase(FBlockReplies.begin());
        FBlockReplies.push_back(R);
        return true;
      }
      if (Sub == 4) {
        C.Logs.clear();
        C.LogTail.clear();
        R[5] = 0;
        return true;
      }
      return false;
    }
    case 10: {
      if (Sub == 1) {
        uint8_t Done[3] = {50, 30, 40};  // per cent of each output's time
        uint16_t SecondsLeft = 17;       // of the recording
        for (int Bit = 0; Bit < 3; ++Bit) {
          TSimController::TTimedOutput& T = C.TimedOutputs[Bit];
          const uint8_t Mask = uint8_t(1 << Bit);
          if (!(C.Outputs & Mask)) T.Timed = false;
          if (!T.Timed) continue;
          const uint64_t Ran = SimNow() - T.StartMs;
          if (Ran >= T.LengthMs) {
            C.Outputs &= uint8_t(~Mask);
            T.Timed = false;
            continue;
          }
          Done[Bit] = uint8_t(Ran * 100 / T.LengthMs);
          if (Bit == 0) SecondsLeft = uint16_t((T.LengthMs - Ran + 999) / 1000);
        }
        R[5] = C.Outputs;
        for (int Bit = 0; Bit < 3; ++Bit) R[6 + Bit] = (C.Outputs & (1 << Bit)) ? Done[Bit] : 0;
        Put16(R, 9, 4012);
        Put16(R, 11, 3900);
        Put16(R, 15, (C.Outputs & 1) ? SecondsLeft : 0);
        Put16(R, 17, 0xFFFF - 1499);  // -1.500 V
        R[19] = C.BatteryCode;
        return true;
      }
      if (Sub >= 2 && Sub <= 4) {
        int Bit = Sub - 2;
        C.LastCommandArgs.assign(Req + 6, Req + 10);
        if (Req[6]) C.Outputs |= uint8_t(1 << Bit);
        else C.Outputs &= uint8_t(~(1 << Bit));
        // The recording's maximum time in whole seconds, an igniter's burn time in tenths.
        const uint64_t LengthMs = Sub == 2 ? uint64_t(Req[7]) * 1000 : (uint64_t(Req[7]) << 8 | Req[8]) * 100;
        C.TimedOutputs[Bit] = {SimNow(), LengthMs, Req[6] != 0};
        return true;
      }
      return false;
    }
    case 11: {
      if (Sub == 1) {
        R[5] = C.FlashStage;
        R[6] = uint8_t(C.FlashStage * 20);
        for (int k = 0; k < 3; ++k) {
          R[7 + k] = uint8_t(C.FlashEraseErrors >> (16 - 8 * k));
          R[10 + k] = uint8_t(C.FlashWriteErrors >> (16 - 8 * k));
        }
        R[13] = C.BatteryCode;
        if (C.FlashStage >= 1 && C.FlashStage <= 5) C.FlashStage = C.FlashStage == 5 ? 7 : C.FlashStage + 1;
        return true;
      }
      if (Sub == 2) {
        C.LastCommandArgs.assign(Req + 6, Req + 7);
        C.FlashStage = Req[6] ? 1 : 6;
        return true;
      }
      return false;
    }
    case 12: {
      if (Sub != 1) return false;
      const int16_t V[] = {0, 0, 2048, 16, -16, 0, 150, -20, 900, 100, 7600, 1234, 215, 4012, 3300, 5000};
      for (size_t i = 0; i < std::size(V); ++i) Put16(R, 5 + 2 * i, uint16_t(V[i]));
      R[37] = C.BatteryCode;
      return true;
    }
    case 13:
      ++C.CalibrationRequests;
      R[4] = 2;
      return true;
    case 50: {
      switch (Sub) {
        case 0:
          if (C.InTransfer && !C.AnswersStatusInTransfer) return false;
          R[4] = 0;
          R[9] = C.VersionMajor;
          R[10] = C.VersionMinor;
          return true;
        case 2:
          C.Image.clear();
          C.PacketSequence.clear();
          C.InstallAsked = false;
          C.InTransfer = true;
          C.ProgramIncomplete = true;
          if (FRole == Modem) C.InBootloader = true;
          return true;
        case 3: {
          size_t Block = size_t(Req[6]) << 8 | Req[7];
          C.PacketSequence.push_back(Req[8]);
          if (C.Image.size() < (Block + 1) * 32) C.Image.resize((Block + 1) * 32, 0xFF);
          std::copy(Req + 9, Req + 41, C.Image.begin() + std::ptrdiff_t(Block * 32));
          if (C.NamesPackets) {  // the acknowledgement names the packet it took
            R[5] = Req[6];
            R[6] = Req[7];
          }
          return true;
        }
        case 4: {
          size_t Size = size_t(Req[6]) << 16 | size_t(Req[7]) << 8 | Req[8];
          uint32_t Crc = uint32_t(Req[9]) << 24 | uint32_t(Req[10]) << 16 | uint32_t(Req[11]) << 8 | Req[12];
          R[5] = Size > 0 && SimCrc32(C.Image, Size) == Crc ? 1 : 0;
          if (R[5]) {
            C.ProgramIncomplete = false;
            C.Image.resize(Size);
            C.AnnouncedMajor = Req[13];
            C.AnnouncedMinor = Req[14];
          }
          return true;
        }
        case 5:
          C.InstallAsked = true;
          C.InTransfer = false;
          return C.InstallAnswers;
        case 9:
          if (!C.InstallAsked) {
            R[5] = 1;
          } else if (C.InstallPolls > 0) {
            --C.InstallPolls;
            R[5] = 1;
          } else {
            R[5] = C.InstallResult;
            if (C.InstallResult == 3) {
              // (once: every later poll of the state only reads what the controller holds, which a
              // test may be reading meanwhile)
              if (C.Installed != C.Image) C.Installed = C.Image;
              // a verified image, not the state asked again (also a clearing request)
              if (C.AnnouncedMajor || C.AnnouncedMinor) {
                C.VersionMajor = std::exchange(C.AnnouncedMajor, 0);
                C.VersionMinor = std::exchange(C.AnnouncedMinor, 0);
              }
            }
          }
          return true;
        case 6:
        case 10:
          R[5] = C.RestoreOk ? 1 : 0;
          if (C.RestoreOk) C.ProgramIncomplete = false;
          return true;
        case 8:
          if (C.ProgramIncomplete) {
            ++C.LeavesRefused;
            return false;
          }
          ++C.LeftBootloader;
          C.InBootloader = false;
          if (OnRestart && Boot) OnRestart(*this);
          return false;
      }
      return false;
    }
    case 254:
      if (Sub == 0x5C && Req[6] == 0x37 && FRole == Selka && OnRestart) OnRestart(*this);
      return false;
  }
  return false;
}

// ---------------------------------------------------------------- bench

TSimBench::TSimBench() { HidUseVirtualBackend(true); }

TSimBench::~TSimBench() {
  // Nothing of the simulation may run once the bench is gone: a test's clock, which the
  // devices' reply threads and the re-plugs read, ends with the test.
  FStopping = true;
  std::vector<std::thread> T;
  {
    std::lock_guard<std::mutex> G(FLock);
    T.swap(FThreads);
  }
  for (auto& X : T) X.join();
  std::vector<std::shared_ptr<TVirtualHidDevice>> Devices;
  {
    std::lock_guard<std::mutex> G(FLock);
    Devices = FDevices;
  }
  for (auto& D : Devices)
    if (auto S = std::dynamic_pointer_cast<TSimDevice>(D)) S->StopReplies();
  VirtualHidReset();
}

std::shared_ptr<TSimController> MakeController(int Model, std::vector<int> LogPages) {
  auto C = std::make_shared<TSimController>();
  // Model 1 Selka, 2 Morvin, 4 Tarvo: block sizes of each.
  std::vector<int> Sizes = Model == 1 ? std::vector<int>{40, 20}
                           : Model == 2 ? std::vector<int>{30, 35}
                                        : std::vector<int>{28, 21, 9};
  for (size_t b = 0; b < Sizes.size(); ++b) {
    std::vector<uint8_t> D(static_cast<size_t>(Sizes[b]));
    for (size_t i = 0; i < D.size(); ++i) D[i] = uint8_t(i % 2 ? 3 + b : 0);
    C->Blocks[int(b + 1)] = D;
  }
  int N = 1;
  for (int Pages : LogPages) {
    TSimLogFile F;
    F.Number = N;
    F.Tlog = Model == 4;
    F.Bytes.resize(size_t(Pages) * 256);
    for (size_t i = 0; i < F.Bytes.size(); ++i) F.Bytes[i] = uint8_t((i * 7 + size_t(N) * 13) & 0xFF);
    C->Logs.push_back(F);
    ++N;
  }
  C->LogTail.assign(256, 0xEE);
  return C;
}

std::shared_ptr<TSimController> MakeControllerWithFlights(int Model, int Flights) {
  auto C = MakeController(Model);
  const uint32_t Id = Model == 1 ? logwriter::SelkaId : Model == 2 ? logwriter::MorvinId : logwriter::TarvoId;
  for (int N = 1; N <= Flights; ++N) {
    TSimLogFile F;
    F.Number = N;
    F.Tlog = Model == 4;
    // the viewer never reads a log's last whole page: the flight ends on the page before it
    F.Bytes = logwriter::MakeFlightLog(Id, false).Bytes(1);
    C->Logs.push_back(std::move(F));
  }
  return C;
}

std::shared_ptr<TSimDevice> TSimBench::PlugSelka(std::shared_ptr<TSimController> C) {
  auto D = std::make_shared<TSimDevice>(TSimDevice::Selka, C ? C : MakeController(1));
  D->OnRestart = [this](TSimDevice& Dev) { Restart(Dev); };
  {
    std::lock_guard<std::mutex> G(FLock);
    FDevices.push_back(D);
  }
  VirtualHidPlug(D);
  return D;
}

std::shared_ptr<TSimDevice> TSimBench::PlugMorvin(std::shared_ptr<TSimController> C) {
  auto D = std::make_shared<TSimDevice>(TSimDevice::Morvin, C ? C : MakeController(2));
  {
    std::lock_guard<std::mutex> G(FLock);
    FDevices.push_back(D);
  }
  VirtualHidPlug(D);
  return D;
}

std::shared_ptr<TSimDevice> TSimBench::PlugModem(std::shared_ptr<TSimController> C) {
  auto D = std::make_shared<TSimDevice>(TSimDevice::Modem, C ? C : MakeController(4));
  {
    std::lock_guard<std::mutex> G(FLock);
    FDevices.push_back(D);
  }
  VirtualHidPlug(D);
  return D;
}

std::shared_ptr<TSimDevice> TSimBench::PlugBootloader(std::shared_ptr<TSimController> C) {
  auto D = std::make_shared<TSimDevice>(TSimDevice::Bootloader, C ? C : MakeController(1));
  D->OnRestart = [this](TSimDevice& Dev) { Restart(Dev); };
  {
    std::lock_guard<std::mutex> G(FLock);
    FDevices.push_back(D);
  }
  VirtualHidPlug(D);
  return D;
}

std::shared_ptr<TVirtualHidDevice> TSimBench::PlugOther(const std::u16string& Product) {
  auto D = std::make_shared<TVirtualHidDevice>(Product, 0x046D, 0xC31C, 9, 2, 0);
  {
    std::lock_guard<std::mutex> G(FLock);
    FDevices.push_back(D);
  }
  VirtualHidPlug(D);
  return D;
}

void TSimBench::Unplug(const std::shared_ptr<TVirtualHidDevice>& D) { VirtualHidUnplug(D); }

void TSimBench::UnplugAfter(const std::shared_ptr<TVirtualHidDevice>& D, uint64_t Ms) {
  std::lock_guard<std::mutex> G(FLock);
  if (FStopping) return;
  auto Step = std::make_shared<TDueStep>(SimNow() + Ms);
  FThreads.emplace_back([this, D, Step] {
    if (SimSleepUntilUnless(Step->At(), FStopping)) VirtualHidUnplug(D);
  });
}

std::shared_ptr<TSimDevice> TSimBench::SelkaSide() const {
  std::lock_guard<std::mutex> G(FLock);
  for (auto It = FDevices.rbegin(); It != FDevices.rend(); ++It) {
    auto S = std::dynamic_pointer_cast<TSimDevice>(*It);
    if (S && S->Plugged() && (S->Role() == TSimDevice::Selka || S->Role() == TSimDevice::Bootloader))
      return S;
  }
  return nullptr;
}

// The controller restarts: the device leaves the bus and comes back under the other
// product string (main program <-> bootloader) a moment later.
void TSimBench::Restart(TSimDevice& Dev) {
  auto Self = std::static_pointer_cast<TSimDevice>(Dev.shared_from_this());
  std::lock_guard<std::mutex> G(FLock);
  if (FStopping || Dev.Restarting.exchange(true)) return;
  auto Step = std::make_shared<TDueStep>(SimNow() + 120);
  FThreads.emplace_back([this, Self, Step] {
    if (!SimSleepUntilUnless(Step->At(), FStopping) || !Self->Plugged()) return;
    VirtualHidUnplug(Self);
    Step->Set(Step->At() + 20);
    if (!SimSleepUntilUnless(Step->At(), FStopping)) return;
    if (Self->Role() == TSimDevice::Selka)
      PlugBootloader(Self->Controller());
    else
      PlugSelka(Self->Controller());
  });
}

}  // namespace devsim
