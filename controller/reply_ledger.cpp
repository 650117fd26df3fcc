#include "controller/reply_ledger.h"

#include <algorithm>
#include <cstring>

#include "controller/requests.h"

namespace controller {
namespace {
// What a request asks: its bytes but for the report ID and byte 2 (a value fixed per request
// whose meaning is the device's; a ping is a ping whichever window sends it).
std::vector<uint8_t> QuestionOf(const uint8_t* Request, size_t Length) {
  std::vector<uint8_t> Q(Request, Request + Length);
  if (Q.size() > 0) Q[0] = 0;
  if (Q.size() > 2) Q[2] = 0;
  return Q;
}

bool Same(const std::vector<uint8_t>& A, const uint8_t* Report, size_t Length) {
  return A.size() == Length && std::memcmp(A.data(), Report, Length) == 0;
}
}  // namespace

const char* ReplyReasonText(TReplyReason Reason) {
  switch (Reason) {
    case TReplyReason::FirstReplyAfterSend:
      return "Answer: first reply after send";
    case TReplyReason::ProvenByAgreement:
      return "Answer: proven by agreeing replies";
    case TReplyReason::EqualsRecentAnswer:
      return "Unproven: equals the answer of request";
    case TReplyReason::EqualsOwedAnswer:
      return "Unproven: equals the known answer of owed request";
    case TReplyReason::OthersOwed:
      return "Unproven: other requests of its key owe replies";
    case TReplyReason::FollowsHeldCopy:
      return "Unproven: came after a report held as a possible copy";
    case TReplyReason::LateReplyOf:
      return "Stale: late reply of request";
    case TReplyReason::QueuedBeforeSend:
      return "Stale: queued before send";
    case TReplyReason::StillShown:
      return "Stale: the report shown before the send";
    case TReplyReason::CutShort:
      return "Stale: cut short";
    case TReplyReason::LongerThanReport:
      return "Stale: longer than its report";
    case TReplyReason::OtherKey:
      return "Stale: another request's key";
    case TReplyReason::OwnReplyNotYet:
      return "Held: its send's own reply cannot have come yet";
    case TReplyReason::OwnReplyDue:
      return "Held: a confirming read waits out its send's own reply";
    case TReplyReason::WireNotQuiet:
      return "Held: the wire may bring copies, until it is quiet";
    case TReplyReason::NotACopy:
      return "Not held: equals no other request's answer";
    case TReplyReason::ConfirmedAtOnce:
      return "Not held: taken at once, to be confirmed";
  }
  return "";
}

std::string TReplyLedger::TVerdict::Text() const {
  std::string T = ReplyReasonText(Reason);
  if (Of > 0) T += " " + std::to_string(Of);
  if (Kind == vUnproven) T += " (doubt " + std::to_string(Doubt) + ")";
  return T;
}

TReplyLedger::TVerdict TReplyLedger::Weigh(const TSeen& Seen) {
  // The wait looks for its command; where the current request's reply names more (a firmware
  // packet's acknowledgement its packet), a report that names another is another request's.
  TSeen S = Seen;
  if (const TEntry* Cur = Current(); Cur && S.Key.Command == Cur->Key.Command && S.Key.Packet < 0)
    S.Key.Packet = Cur->Key.Packet;
  TVerdict V;
  V.Kind = vStale;
  if (S.Length < S.ReportLength || S.Length <= S.KeyAt) {
    V.Reason = TReplyReason::CutShort;
    return V;
  }
  if (S.Length > S.ReportLength) {
    V.Reason = TReplyReason::LongerThanReport;
    return V;
  }
  if (S.QueuedBeforeSend) {
    V.Reason = TReplyReason::QueuedBeforeSend;
    Outside(S.Report, S.Length, &V.Of);
    return V;
  }
  if (!Carries(S)) {
    V.Reason = TReplyReason::OtherKey;
    Outside(S.Report, S.Length, &V.Of);
    return V;
  }
  if (S.StillShown) {
    V.Reason = TReplyReason::StillShown;
    return V;
  }
  V = Judge(S.Report, S.Length, S.KeyAt + 1);
  // A late reply of a request forgotten long ago differs from everything known as well: while a
  // report that may be this request's answer is held, neither is taken on its word.
  if (S.AfterHeld && V.Kind == vAnswer) V = {vUnproven, TReplyReason::FollowsHeldCopy, 1, V.Of};
  return V;
}

bool TReplyLedger::Carries(const TSeen& S) { return S.Key.CarriedBy(S.Report, S.Length, S.KeyAt); }

void TReplyLedger::NoReply() {
  FMissedAt = FNow, FMissed = true;
}

TReplyLedger::TVerdict TReplyLedger::Agreed(const uint8_t* Report, size_t Length, int Replies, int Guessed) {
  TEntry* Cur = Current();
  TVerdict V{vAnswer, TReplyReason::ProvenByAgreement, 0, Cur ? Cur->Number : 0};
  Learn(Report, Length, Replies, Guessed);
  return V;
}

void TReplyLedger::Reset() {
  FNumbers = 0;
  FEntries.clear();
  FCurrent.clear();
  FMissed = false;
  FRepeats = false;
}

TReplyLedger::TEntry* TReplyLedger::Current() {
  for (TEntry& E : FEntries)
    if (E.Question == FCurrent) return &E;
  return nullptr;
}

void TReplyLedger::Drop(size_t Index) { FEntries.erase(FEntries.begin() + std::ptrdiff_t(Index)); }

void TReplyLedger::Answered(size_t Index, const uint8_t* Report, size_t Length) {
  TEntry E = std::move(FEntries[Index]);
  Drop(Index);
  E.Count = 0;
  E.Answer.assign(Report, Report + Length);
  E.Asked = false;
  FEntries.push_back(std::move(E));
  int Recent = 0;
  for (const TEntry& X : FEntries) Recent += Forgettable(X);
  for (size_t i = 0; Recent > RecentAnswers && i < FEntries.size();) {
    if (Forgettable(FEntries[i])) {
      Drop(i);
      --Recent;
    } else {
      ++i;
    }
  }
}

bool TReplyLedger::Sent(const uint8_t* Request, size_t Length, TReplyKey Key, uint32_t Now) {
  FCurrent = QuestionOf(Request, Length);
  FNow = Now;
  if (Key.None()) return true;  // no reply comes
  if (TEntry* E = Current()) {
    E->LastSent = Now;
    return E->Count++ == 0;
  }
  if (FEntries.size() >= MaxEntries) Drop(0);
  FEntries.push_back(
      {FCurrent, Key, 1, {}, std::vector<uint8_t>(Request, Request + Length), false, false, Now, ++FNumbers});
  return true;
}

TReplyLedger::TVerdict TReplyLedger::Judge(const uint8_t* Report, size_t Length, size_t SubAt) {
  TVerdict V;
  const TEntry* Cur = Current();
  // Soon after a wait gave up on a queued wire, each request answered lately with an equal answer
  // counts (its reply may come again); on a wire that brings copies, MaxEqualDoubt of them (below).
  const bool EachCounts = FQueued && FMissed && FNow - FMissedAt <= RecentMs;
  // A report whose sub-key is not the current request's cannot be its answer: equal to another
  // request's answer, it is that one's reply come late or sent again, and casts no doubt on the
  // current one's (its owed replies would, and every confirming read adds to them).
  const bool OtherSub = Cur && Cur->Key.Sub >= 0 && Length > SubAt && Report[SubAt] != uint8_t(Cur->Key.Sub);
  int EqualOwed = 0, Doubt = 0;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& E = FEntries[i];
    if (E.Question == FCurrent || E.Answer.empty() || !Same(E.Answer, Report, Length)) continue;
    if (OtherSub) {
      V.Kind = vStale;
      V.Reason = E.Count > 0 ? TReplyReason::LateReplyOf : TReplyReason::OtherKey;
      V.Of = E.Number;
      if (E.Count > 0 && --E.Count == 0) Answered(i, Report, Length);
      return V;
    }
    if (E.Count == 0) {
      // An acknowledgement that names nothing is equal to every other: one equal to an answer taken
      // already casts no doubt, and while its request is the only one of its key owed it is taken
      // (what the packets brought is proven by the image's checksum).
      if (Cur && Cur->Key.Unnamed) continue;
      // Another request's answer, taken already: sent again, or this request's answer is equal.
      Doubt = EachCounts ? std::min(Doubt + 1, MaxEqualDoubt) : 1;
      V.Reason = TReplyReason::EqualsRecentAnswer;
      V.Of = E.Number;
      continue;
    }
    if (Cur && (Cur->Answer.empty() || Same(Cur->Answer, Report, Length)) && (!FQueued || Cur->Count > 1)) {
      // Another owed request's late reply, or this one's equal to it (a run of equal log blocks
      // on a slow wire, also one read again whose answer was that): which of them it answers is
      // read again (see Learn). Booked as the
      // other's, it would leave this request waiting for a reply hidden behind it. On a queued
      // wire every report comes, so it is booked while this request is sent the first time; sent
      // again (its earlier replies booked so, or lost), its own reply may be each of them.
      EqualOwed += E.Count;
      if (V.Of == 0) V.Reason = TReplyReason::EqualsOwedAnswer, V.Of = E.Number;
      continue;
    }
    const int Of = E.Number;
    if (--E.Count == 0) Answered(i, Report, Length);
    V.Kind = vStale;
    V.Reason = TReplyReason::LateReplyOf;
    V.Of = Of;
    return V;
  }
  Doubt += EqualOwed;
  // A wire that brings copies may deliver any answer taken lately more than once, a reply sent
  // twice by one send as well: a reply equal to other requests' answers counts as MaxEqualDoubt of
  // them, however few requests had that answer (copies that come out of time do not agree, and
  // more than one may come in time: two copies of one earlier block's reply, from its two sends,
  // agreed on a queued wire). A feature wire never shows how often it delivered a report (a copy
  // equal to the report shown does not show at all), so it cannot be told from one that brings none
  // until its copies have agreed: there a reply to a request that only reads counts so always
  // (confirming it costs reads). A request that changes the device is confirmed by sending it
  // again: it keeps the lesser doubt until the wire is seen to bring copies (what it changed is
  // checked by the job's own step, a firmware image by its checksum). The replies owed requests
  // still owe are never counted as fewer: each of them may come in time, and as many as agree
  // (a run of equal blocks is proven by ReadsThatProveAlone reads however many are owed).
  if (Doubt > 0 && (FRepeats || (!FQueued && Cur && Cur->OnlyReads()))) Doubt = std::max(MaxEqualDoubt, EqualOwed);
  int Others = 0;
  for (const TEntry& E : FEntries)
    if (E.Question != FCurrent && E.Answer.empty() && (!Cur || E.Key.Overlaps(Cur->Key))) Others += E.Count;
  if (Doubt == 0 && Others > 0) V.Reason = TReplyReason::OthersOwed;
  V.Doubt = Doubt + Others;
  V.Kind = V.Doubt > 0 ? vUnproven : vAnswer;
  if (V.Kind == vAnswer) V.Reason = TReplyReason::FirstReplyAfterSend, V.Of = Cur ? Cur->Number : 0;
  return V;
}

void TReplyLedger::ForgetAnswer() {
  if (TEntry* Cur = Current()) Cur->Answer.clear();
}

void TReplyLedger::Taken(const uint8_t* Report, size_t Length) {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& E = FEntries[i];
    if (E.Question != FCurrent) continue;
    if (E.Count <= 1) {
      Answered(i, Report, Length);
    } else {
      --E.Count;
      E.Answer.assign(Report, Report + Length);
    }
    return;
  }
}

void TReplyLedger::Learn(const uint8_t* Report, size_t Length, int Replies, int Guessed) {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& E = FEntries[i];
    if (E.Question != FCurrent) continue;
    if (Guessed > 0) E.Guessed = true;
    if (E.Count <= Replies) {
      Answered(i, Report, Length);
    } else {
      E.Count -= Replies;
      E.Answer.assign(Report, Report + Length);
    }
    if (!FQueued) {
      // The replies other requests owe equal to this answer may have come unseen behind it (a
      // feature report equal to the one shown does not show): they are taken as come, and one
      // that still comes is confirmed before it is taken, as for a request answered lately.
      auto OwesEqual = [&](const TEntry& O) {
        return O.Question != FCurrent && O.Count > 0 && Same(O.Answer, Report, Length);
      };
      // (Answered moves entries and may forget some: each is looked for afresh.)
      for (auto O = std::find_if(FEntries.begin(), FEntries.end(), OwesEqual); O != FEntries.end();
           O = std::find_if(FEntries.begin(), FEntries.end(), OwesEqual)) {
        O->Guessed = true;
        Answered(size_t(O - FEntries.begin()), Report, Length);
      }
    }
    return;
  }
}

bool TReplyLedger::Outside(const uint8_t* Report, size_t Length, int* Of) {
  // Only a known answer tells whose a report is: by its key alone it could as well be a report
  // sent again, and booking it would let the real late reply pass later.
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& E = FEntries[i];
    if (E.Count == 0 || E.Answer.empty() || !Same(E.Answer, Report, Length)) continue;
    if (Of) *Of = E.Number;
    if (--E.Count == 0) Answered(i, Report, Length);
    return true;
  }
  return false;
}

bool TReplyLedger::TEntry::OnlyReads() const {
  return Request.size() >= 6 && RequestKindOf(Request.data()).OnlyReads;
}

bool TReplyLedger::UnknownToAsk(TReplyKey Key, const std::vector<uint8_t>& Except, std::vector<uint8_t>& Request) {
  for (TEntry& E : FEntries) {
    if (E.Asked || E.Count == 0 || !E.Answer.empty() || !E.Key.Overlaps(Key) || !E.OnlyReads()) continue;
    if (E.Question.size() <= Except.size() && QuestionOf(Except.data(), E.Question.size()) == E.Question) continue;
    E.Asked = true;
    Request = E.Request;
    return true;
  }
  return false;
}

bool TReplyLedger::OwesKeyOf(const uint8_t* Report, size_t Length, size_t KeyAt) const {
  return std::any_of(FEntries.begin(), FEntries.end(),
                     [&](const TEntry& E) { return E.Count > 0 && E.Key.CarriedBy(Report, Length, KeyAt); });
}

int TReplyLedger::Owed() const {
  int N = 0;
  for (const TEntry& E : FEntries) N += E.Count;
  return N;
}

}  // namespace controller
