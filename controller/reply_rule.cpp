#include "controller/reply_rule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controller/link_clock.h"

namespace controller {

// The longest the link waits for a reply because the wire's replies were seen to come late; how
// many times a wait doubles after waits that got nothing.
constexpr int MaxRetryTimeoutMs = 3000;
constexpr int MaxBackoff = 16;
// The longest a report that may be a copy is held on a queued wire while the wire is not quiet
// (see Hold).
constexpr int MaxHoldMs = 40;
// How many proven replies in a row that came late show a wire that has slowed (see NoteProven).
constexpr int LateToSlow = 2;

bool TReplyRule::Claim(uint64_t Claim) {
  if (Claim == FLedgerClaim) return false;
  FLedger.Reset();
  FLedgerClaim = Claim;
  FLastTaken.clear();
  FUnclaimed.clear();
  FSuspects.clear();
  FWireCopies = false;
  FEqualRun = false;
  FSurplus = 0;
  FCarried.clear();
  FCarriedAsCopy.clear();
  FWireRepeats = FWireMissed = false;
  FSrtt = -1;
  FMinRtt = FFastest = -1;
  FRecentCount = 0;
  FTimesHold = false;
  FLateProven = 0;
  FBackoff = 1;
  FRepliesLate = false;
  FNamesPackets = false;
  return true;
}

TReplyKey TReplyRule::KeyOf(const uint8_t* Request) const {
  TReplyKey Key = ReplyKeyOf(Request);
  if (!FNamesPackets && Key.Packet >= 0) Key.Packet = -1, Key.Unnamed = true;
  return Key;
}

void TReplyRule::StartAfresh() {
  FLedger.Reset();
  FLedger.SetRepeats(BringsCopies());
  FLastTaken.clear();
  FUnclaimed.clear();
  FSuspects.clear();
  FBooked.clear();
  FBeside.clear();
  FEqualRun = false;
  FDoubt = 0;
}

void TReplyRule::SetWire(bool Queued) {
  FLedger.SetQueued(Queued);
  FReplyMayHide = false;
}

void TReplyRule::Begin(const uint8_t* Request, uint32_t Length) {
  FBooked.clear();
  FDoubt = 0;
  if (FSentLength != Length || FSentRequest.size() != Length || std::memcmp(FSentRequest.data(), Request, Length) != 0)
    FSuspects.clear(), FBeside.clear(), FCarried.clear(), FCarriedAsCopy.clear();
  FSentLength = Length;
  if (Length > 0 && Length <= uint32_t(LinkBufferSize)) {
    FSentRequest.assign(Request, Request + Length);
    FSentKey = KeyOf(Request);
  }
}

void TReplyRule::Sent(const uint8_t* Request, size_t Length, uint32_t Now) {
  FSentTick = Now;
  FTimeFirstSend = FLedger.Sent(Request, Length, KeyOf(Request), Now);
}

void TReplyRule::SentClearing(const uint8_t* Request, size_t Length, uint32_t Now) {
  FClearKey = KeyOf(Request);
  FClearFirstSend = FLedger.Sent(Request, Length, FClearKey, Now);
}

// A wait that ended without a reply doubles the next one's, until a reply is measured again (a
// wire that has slowed down is waited for longer and longer instead of being asked again and again).
// Before any round trip is measured the caller's wait is what doubles, once a reply was seen to
// come after its wait gave up: a wire whose every reply comes later than the caller waits (a slow
// radio link) is waited for instead of being asked again and again without ever a reply in time,
// while a device that says nothing at all is still given up on in the caller's time.
void TReplyRule::NoReply() {
  if (!FReplyMayHide) ++FIrregular;
  FLedger.NoReply();
  if (Queued()) FWireMissed = true;
  if ((FSrtt >= 0 || FRepliesLate) && FBackoff < MaxBackoff) FBackoff *= 2;
}

void TReplyRule::NoteDeliveries(uint64_t Delivered, uint64_t Asked) {
  if (Delivered > Asked) FWireRepeats = true;
  if (Delivered > Asked && Delivered - Asked > FSurplus) FSurplus = Delivered - Asked, ++FIrregular;
  FLedger.SetRepeats(BringsCopies());
}

TReplyRule::TVerdict TReplyRule::Weigh(const TSeen& Seen) {
  const TVerdict V = FLedger.Weigh(Seen);
  NoteIrregular(V);
  if (V.Reason == TReplyReason::CutShort) NoteBeside(Seen);
  if (V.Reason != TReplyReason::OtherKey && V.Reason != TReplyReason::QueuedBeforeSend) FVerdict = V;
  return V;
}

TReplyRule::TVerdict TReplyRule::WeighNew(const TSeen& Seen) {
  if (IsBooked(Seen.Report, Seen.Length)) return {TReplyLedger::vStale, TReplyReason::StillShown};
  const TVerdict V = Weigh(Seen);
  if (V == TReplyLedger::vStale && !Queued()) FBooked.emplace_back(Seen.Report, Seen.Report + Seen.Length);
  return V;
}

void TReplyRule::PassedOver(const TSeen& Seen) {
  ++FIrregular;
  if (FSuspects.size() < 64) FSuspects.emplace_back(Seen.Report, Seen.Report + Seen.Length);
  if (FConfirming) NoteBeside(Seen);
}

bool TReplyRule::Take(const TSeen& Seen, int SilentSends) {
  const uint8_t* Report = Seen.Report;
  const size_t Length = Seen.Length;
  const TVerdict V = WeighNew(Seen);
  if (V == TReplyLedger::vStale) return false;
  FDoubt = V == TReplyLedger::vUnproven ? V.Doubt : 0;
  if (FCallerProves && !Queued() && V.EqualsAnother()) FDoubt = std::min(FDoubt, 1);
  FTakenAsCopy = false;
  FTakenSameAsBefore = Queued() && Seen.SameAsBefore && FWireRepeats;
  if (!Queued() && V.EqualsAnother() && FSuspects.size() < 64) FSuspects.emplace_back(Report, Report + Length);
  if (!FTimeFirstSend) FRepliesLate = true;  // the reply of a send whose wait gave up, or of one before
  // Packet 0 is no proof: a bootloader that leaves the bytes alone may show zeros there.
  if (!FNamesPackets && FSentRequest.size() >= 8) {
    const TReplyKey Sent = ReplyKeyOf(FSentRequest.data());
    FNamesPackets = Sent.Packet > 0 && Sent.CarriedBy(Report, Length, Seen.KeyAt);
  }
  FTakenLength = Length;
  FEqualRun = FLastTaken.size() == Length && std::memcmp(FLastTaken.data(), Report, Length) == 0;
  FLastTaken.assign(Report, Report + Length);
  // The same request sent before got nothing in its waits: when its answer equals the reply taken
  // before (the report those sends found shown), their replies may have come unseen, equal to it.
  // They are owed no more: one that still comes is equal to the answer and is judged as a reply
  // of a request answered lately.
  // On a queued wire such replies came and went unclaimed (see KeepUnclaimed). With feature reports
  // none was seen: that they came is a guess, and a reply 400 ms late instead may come after many
  // more requests, so the request stays among those answered lately for good (see Learn).
  const bool Guessed = !Queued();
  FUnseen = !Guessed ? UnclaimedEqual(Report, Length) : FEqualRun ? SilentSends : 0;
  if (V == TReplyLedger::vAnswer) {
    FLedger.Learn(Report, Length, 1 + FUnseen, Guessed ? FUnseen : 0);
    NoteCopies(Report, Length);
    FUnclaimed.clear();
  }
  return true;
}

void TReplyRule::KeepUnconfirmed() {
  if (FDoubt == 0 || FLastTaken.empty()) return;
  FLedger.Taken(FLastTaken.data(), FLastTaken.size());
  FDoubt = 0;
}

// A late reply booked by its bytes, a report cut short or too long: a clean wire shows none.
void TReplyRule::NoteIrregular(const TVerdict& V) {
  if (V.Reason == TReplyReason::CutShort || V.Reason == TReplyReason::LongerThanReport ||
      V.Reason == TReplyReason::LateReplyOf || (V == TReplyLedger::vStale && V.Of > 0))
    ++FIrregular;
}

// A whole reply of a key no request owes: a reply delivered again, or come late after its request
// took another. A feature wire never shows how often it delivered a report (one equal to the report
// shown does not show), so such a copy, which differs from the report shown, is all it shows of the
// copies it brings, as the surplus of reports over requests is on a queued wire (NoteDeliveries).
// (Not weighed: one seen in a wait is weighed before the next request, and booked then when it is
// an owed request's known answer.)
void TReplyRule::SeenBeside(const TSeen& Seen) {
  if (Queued() || Seen.StillShown || Seen.Length != Seen.ReportLength || Seen.Length <= Seen.KeyAt ||
      !IsCommandEcho(Seen.Report[Seen.KeyAt]) || FLedger.OwesKeyOf(Seen.Report, Seen.Length, Seen.KeyAt))
    return;
  ++FIrregular;
}

// Round trips are measured as TCP measures them (RFC 6298): a smoothed time and its mean
// deviation, from replies proven the answer to a request sent once (a request sent again cannot
// tell which send its reply answers).
void TReplyRule::TookAt(uint32_t Now, uint32_t Since) {
  // Equal to another request's answer, once the wire is known to bring such replies into waits, it
  // came as a copy does rather than as this send's own reply: out of that reply's time, or equal to
  // the report just before it on a queued wire seen to repeat reports, where a stack may be sending
  // its previous report again (see Agreement). It came somewhere between the poll before, which did
  // not see it, and the poll that did: out of time is only where it came wherever it came there,
  // sooner than the wire's fastest reply may have come or past the send's time. (A poll the host ran
  // late, on a loaded machine, finds in time a reply that came in time; and polls a few milliseconds
  // apart do not tell a reply sooner than one they saw a poll later.)
  const uint32_t Elapsed = Now - FSentTick, After = int32_t(Since - FSentTick) > 0 ? Since - FSentTick : 0;
  const bool OutOfTime = (FFastest >= 0 && Elapsed < uint32_t(FFastest)) || After > Window();
  const bool AsCopy = FTakenSameAsBefore || OutOfTime;
  FTakenAsCopy = (Queued() ? FWireRepeats : FTimesHold) && FDoubt > 0 && AsCopy && FVerdict.EqualsAnother();
  if (FDoubt == 0) NoteProven(Elapsed, FTimeFirstSend, After);
}

bool TReplyRule::ClearingReply(const TSeen& Seen, uint32_t Elapsed, bool* Booked) {
  TSeen S = Seen;
  S.Key = FClearKey;
  if (Booked) *Booked = false;
  if (S.Length != S.ReportLength || S.Length <= S.KeyAt + 1 || S.StillShown || S.QueuedBeforeSend ||
      !TReplyLedger::Carries(S))
    return false;
  if (const TVerdict V = FLedger.Weigh(S); V == TReplyLedger::vStale) {
    NoteIrregular(V);
    // weighed: a late reply of the clearing request's key, booked
    if (Booked) *Booked = true;
    return false;
  }
  FLedger.Taken(S.Report, S.Length);
  if (!FClearFirstSend) FRepliesLate = true;
  NoteProven(Elapsed, FClearFirstSend, Elapsed);
  return true;
}

// A report cut short answers nothing, but its bytes are the true beginning of some reply of its
// key: one that begins no value read shows a reply that differs (see Agreement). One whose
// sub-key is another's (a status asked to clear the shown report has the same command) is that
// request's. A feature report stays shown: one equal to the last noted is the same delivery seen
// again.
void TReplyRule::NoteBeside(const TSeen& Seen) {
  if (FSentRequest.empty() || Seen.Length <= Seen.KeyAt + 1 || Seen.Report[Seen.KeyAt] != uint8_t(FSentKey.Command) ||
      (FSentKey.Sub >= 0 && Seen.Report[Seen.KeyAt + 1] != uint8_t(FSentKey.Sub)) || FBeside.size() >= 64)
    return;
  std::vector<uint8_t> Part(Seen.Report, Seen.Report + Seen.Length);
  if (FBeside.empty() || FBeside.back() != Part) FBeside.push_back(std::move(Part));
}

void TReplyRule::SeenBefore(const TSeen& Seen) {
  TSeen S = Seen;
  S.QueuedBeforeSend = true;
  const TVerdict V = FLedger.Weigh(S);
  NoteIrregular(V);
  if (V.Reason == TReplyReason::QueuedBeforeSend && V.Of == 0) SeenBeside(S);
  if (V.Reason == TReplyReason::CutShort || (V.Of == 0 && FConfirming)) NoteBeside(S);
}

// A reply proven its request's came Elapsed ticks after its send (FirstSend: the request's only
// send). Once LateToSlow of them in a row came out of the wire's time, the round trips measured no
// longer hold for it (a wire that has slowed down: its own replies come late as well) until a reply
// to a request sent once comes in time again. One late reply alone is the device's delay of a
// single reply (a late delivery), as common on a wire that brings copies as on one that is slow.
void TReplyRule::NoteProven(uint32_t Elapsed, bool FirstSend, uint32_t After) {
  if (!InWindow(Elapsed)) {
    if (++FLateProven >= LateToSlow) FTimesHold = false;
  } else {
    FLateProven = 0;
    if (FirstSend) FTimesHold = true;
  }
  if (FirstSend) NoteRoundTrip(Elapsed, After);
}

void TReplyRule::NoteRoundTrip(uint32_t Ticks, uint32_t After) {
  if (FMinRtt < 0 || Ticks < uint32_t(FMinRtt)) FMinRtt = int(Ticks);
  if (Ticks - After <= 2 * PollIntervalMs && (FFastest < 0 || After < uint32_t(FFastest))) FFastest = int(After);
  FRecent[FRecentCount++ % RecentRoundTrips] = Ticks;
  const double R = double(Ticks);
  FBackoff = 1;
  if (FSrtt < 0) {
    FSrtt = R;
    FRttVar = R / 2;
  } else {
    FRttVar = 0.75 * FRttVar + 0.25 * std::abs(FSrtt - R);
    FSrtt = 0.875 * FSrtt + 0.125 * R;
  }
}

TReplyRule::THold TReplyRule::Hold(const TVerdict& V, uint32_t Now) const {
  if (V != TReplyLedger::vUnproven || !V.EqualsAnother()) return {false, TReplyReason::NotACopy};
  if (!Queued()) {
    // A confirming read waits out its send's own reply, two polls at least.
    if (!Confirming()) return {false, TReplyReason::ConfirmedAtOnce};
    uint32_t Until = InTimeUntil();
    if (int32_t(Now + 2 * PollIntervalMs - Until) > 0) Until = Now + 2 * PollIntervalMs;
    return {true, TReplyReason::OwnReplyDue, Until};
  }
  // While this send's own reply is still to come; a confirming read waits out the whole of its
  // send's time, so that a reply that differs, come in it, is seen. On a wire that may bring copies
  // and answers within MaxHoldMs, also until the wire is quiet. The reason named is the first of
  // these that holds; the hold lasts until the last of them ends.
  const bool NotYet = TooSoon(Now);
  const bool Due = NotYet || (Confirming() && MayBeCopy() && InTime(Now));
  const bool WhileNotQuiet = MayBeCopy() && RetryTimeout() <= ScaledMs(MaxHoldMs);
  if (!Due && !WhileNotQuiet) return {false, TReplyReason::ConfirmedAtOnce};
  uint32_t Until = Due ? InTimeUntil() : Now;
  const uint32_t Quiet = std::max<uint32_t>(2 * PollIntervalMs, RetryTimeout());
  if (WhileNotQuiet && int32_t(Now + Quiet - Until) > 0) Until = Now + Quiet;
  TReplyReason Why = TReplyReason::WireNotQuiet;
  if (Due) Why = NotYet ? TReplyReason::OwnReplyNotYet : TReplyReason::OwnReplyDue;
  return {true, Why, Until};
}

bool TReplyRule::TooSoon(uint32_t Now) const { return SoonerThanAny(Now - FSentTick); }

bool TReplyRule::SoonerThanAny(uint32_t Elapsed) const { return FMinRtt >= 0 && Elapsed < uint32_t(FMinRtt); }

bool TReplyRule::InTime(uint32_t Now) const { return InWindow(Now - FSentTick); }

bool TReplyRule::InWindow(uint32_t Elapsed) const { return !SoonerThanAny(Elapsed) && Elapsed <= Window(); }

uint32_t TReplyRule::InTimeUntil() const { return FSentTick + Window(); }

uint32_t TReplyRule::Window() const {
  // On a wire that brings copies, one can come at any moment: a reply counts as the send's own only
  // when it comes as the wire's fastest replies do. Elsewhere the replies' own spread is allowed: up
  // to the latest of the wire's last round trips, never beyond the round-trip estimate and four
  // deviations (all it has before it has measured that many). The estimate's bound suits a wait's
  // end, which only a lost reply reaches; as the end of a send's time it lies half again past the
  // latest reply of a wire whose every reply is late by another amount (0-400 ms: estimate 200 ms,
  // deviation 100 ms, 600 ms against 400), and a confirming read that holds a report waits that
  // out. A few slow replies widen it for the next RecentRoundTrips only.
  if (BringsCopies() || FSrtt < 0) return uint32_t(std::max(FMinRtt, 0) + 2 * PollIntervalMs);
  double Latest = FSrtt + 4 * FRttVar;
  if (FRecentCount >= RecentRoundTrips)
    Latest = std::min(Latest, double(*std::max_element(FRecent.begin(), FRecent.end())));
  return uint32_t(std::max(Latest, double(FMinRtt)) + 2 * PollIntervalMs + 0.5);
}

uint32_t TReplyRule::WaitFor(uint32_t CallerTicks) const {
  if (FSrtt >= 0) return std::max(CallerTicks, RetryTimeout());
  return std::min(CallerTicks * uint32_t(FBackoff), std::max(CallerTicks, ScaledMs(MaxRetryTimeoutMs)));
}

uint32_t TReplyRule::RetryTimeout() const {
  if (FSrtt < 0) return 0;
  const double Rto = (FSrtt + std::max(double(PollIntervalMs), 4 * FRttVar)) * FBackoff;
  return std::min(uint32_t(Rto + 0.5), ScaledMs(MaxRetryTimeoutMs));
}

void TReplyRule::NoteCopies(const uint8_t* Answer, size_t Length) {
  for (const auto& Report : FSuspects)
    if (Report.size() != Length || std::memcmp(Report.data(), Answer, Length) != 0) FWireCopies = true;
  FLedger.SetRepeats(BringsCopies());
  FSuspects.clear();
}

bool TReplyRule::IsBooked(const uint8_t* Report, size_t Length) const {
  for (const auto& B : FBooked)
    if (B.size() == Length && std::memcmp(B.data(), Report, Length) == 0) return true;
  return false;
}

void TReplyRule::KeepUnclaimed(const TSeen& Seen) {
  if (Seen.Length > Seen.KeyAt && !FSentRequest.empty() && Seen.Report[Seen.KeyAt] == uint8_t(FSentKey.Command) &&
      FUnclaimed.size() < 64)
    FUnclaimed.emplace_back(Seen.Report, Seen.Report + Seen.Length);
}

int TReplyRule::UnclaimedEqual(const uint8_t* Report, size_t Length) const {
  int N = 0;
  for (const auto& U : FUnclaimed) N += U.size() == Length && std::memcmp(U.data(), Report, Length) == 0;
  return N;
}

bool TReplyRule::UnknownToAsk(const uint8_t* Request, std::vector<uint8_t>& Ask) {
  const TReplyKey Key = KeyOf(Request);
  return !Key.None() && FLedger.UnknownToAsk(Key, std::vector<uint8_t>(Request, Request + LinkBufferSize), Ask);
}

void TReplyRule::StartConfirming(const uint8_t* Reply) {
  // The reads of the request's confirmations before, which ended without agreeing, count on.
  FReads = FCarried;
  FReadAsCopy = FCarriedAsCopy;
  FReads.emplace_back(Reply, Reply + FTakenLength);
  FReadAsCopy.push_back(FTakenAsCopy);
  FConfirmUnseen = FUnseen;
  FNeed = FDoubt + 1;
  FConfirming = true;
}

const std::vector<uint8_t>* TReplyRule::Agreement() {
  for (const auto& V : FReads) {
    const int Equal = int(std::count(FReads.begin(), FReads.end(), V));
    int Agree = 0;
    for (size_t i = 0; i < FReads.size(); ++i) Agree += FReads[i] == V && !FReadAsCopy[i];
    int Differing = int(FReads.size()) - Equal;
    for (const auto& Part : FBeside)
      Differing += Part.size() > V.size() || !std::equal(Part.begin(), Part.end(), V.begin());
    // A value every read brought, with nothing that differs seen beside them, is proven by enough
    // reads of distinct sends however many of them came as copies do: the request's own reply, were
    // it another, would have shown in one of their waits.
    const bool Alone = Equal == int(FReads.size()) && Differing == 0 && Equal >= ReadsThatProveAlone;
    if (Agree < FNeed + Differing && !Alone) continue;
    // Replies that came unseen behind the first one (a feature wire: guessed) or unclaimed (a
    // queued wire: seen) are replies of the request's sends as well.
    const bool Guessed = !Queued();
    const int Extra = Guessed ? (V == FReads[0] ? FConfirmUnseen : 0) : UnclaimedEqual(V.data(), V.size());
    if (Differing > 0) ++FIrregular;
    FVerdict = FLedger.Agreed(V.data(), V.size(), Equal + Extra, Guessed ? Extra : 0);
    NoteCopies(V.data(), V.size());
    FUnclaimed.clear();
    FConfirmProven = true;
    return &V;
  }
  return nullptr;
}

bool TReplyRule::ReadAgain(const uint8_t* Reply) {
  FReads.emplace_back(Reply, Reply + FTakenLength);
  FReadAsCopy.push_back(FTakenAsCopy);
  FNeed = std::max(FNeed, FDoubt + 1);
  if (FDoubt == 0) FConfirmProven = true;
  return FDoubt == 0;  // the ledger took it
}

// Reads that came as copies do not agree: each allows one more, within a bound.
bool TReplyRule::MayReadAgain(int Reads) const {
  const int Copies = int(std::count(FReadAsCopy.begin(), FReadAsCopy.end(), true));
  return Reads <= 2 * FNeed + 1 + Copies && Reads <= 4 * FNeed + 3 && Reads < MaxConfirmingReads;
}

void TReplyRule::StopConfirming() {
  FConfirming = false;
  FDoubt = 0;
  // Proven, the request's answer is learnt; not, its reads count on should it be asked again next.
  if (FConfirmProven) FReads.clear(), FReadAsCopy.clear();
  FConfirmProven = false;
  FCarried = std::move(FReads);
  FCarriedAsCopy = std::move(FReadAsCopy);
  if (FCarried.size() > size_t(MaxConfirmingReads)) {
    FCarried.erase(FCarried.begin(), FCarried.end() - MaxConfirmingReads);
    FCarriedAsCopy.erase(FCarriedAsCopy.begin(), FCarriedAsCopy.end() - MaxConfirmingReads);
  }
  FReads.clear();
  FReadAsCopy.clear();
}

}  // namespace controller
