#include "controller/reply_ledger.h"

#include <algorithm>
#include <cstring>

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

void TReplyLedger::Reset() {
  FEntries.clear();
  FCurrent.clear();
  FMissed = false;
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
  FEntries.push_back({FCurrent, Key, 1, {}, std::vector<uint8_t>(Request, Request + Length), false, false, Now});
  return true;
}

TReplyLedger::TVerdict TReplyLedger::Judge(const uint8_t* Report, size_t Length, int& Doubt) {
  Doubt = 0;
  const TEntry* Cur = Current();
  const bool EachCounts = FQueued && FMissed && FNow - FMissedAt <= RecentMs;
  int EqualOwed = 0;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& E = FEntries[i];
    if (E.Question == FCurrent || E.Answer.empty() || !Same(E.Answer, Report, Length)) continue;
    if (E.Count == 0) {
      // Another request's answer, taken already: sent again, or this request's answer is equal.
      Doubt = EachCounts ? Doubt + 1 : 1;
      continue;
    }
    if (!FQueued && Cur && Cur->Answer.empty()) {
      // Another owed request's late reply, or this one's equal to it (a run of equal log blocks
      // on a slow wire): which of them it answers is read again (see Learn). Booked as the
      // other's, it would leave this request waiting for a reply hidden behind it.
      EqualOwed += E.Count;
      continue;
    }
    if (--E.Count == 0) Answered(i, Report, Length);
    return vStale;
  }
  Doubt += EqualOwed;
  for (const TEntry& E : FEntries)
    if (E.Question != FCurrent && E.Answer.empty() && (!Cur || E.Key.Overlaps(Cur->Key))) Doubt += E.Count;
  return Doubt > 0 ? vUnproven : vAnswer;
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

bool TReplyLedger::Outside(const uint8_t* Report, size_t Length) {
  // Only a known answer tells whose a report is: by its key alone it could as well be a report
  // sent again, and booking it would let the real late reply pass later.
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& E = FEntries[i];
    if (E.Count == 0 || E.Answer.empty() || !Same(E.Answer, Report, Length)) continue;
    if (--E.Count == 0) Answered(i, Report, Length);
    return true;
  }
  return false;
}

namespace {
// Requests that only read: settings blocks, the ping, the log summary, file entries and data
// blocks, the test polls, the bootloader's status, installation and restore states.
bool OnlyReads(const std::vector<uint8_t>& R) {
  if (R.size() < 6 || R[1] != 3) return false;
  switch (R[4]) {
    case 1:
    case 8:
      return true;
    case 7:
      return R[5] >= 1 && R[5] <= 3;
    case 10:
    case 11:
    case 12:
      return R[5] == 1;
    case 50:
      return R[5] == 0 || R[5] == 9 || R[5] == 10;
    default:
      return false;
  }
}
}  // namespace

bool TReplyLedger::UnknownToAsk(TReplyKey Key, const std::vector<uint8_t>& Except, std::vector<uint8_t>& Request) {
  for (TEntry& E : FEntries) {
    if (E.Asked || E.Count == 0 || !E.Answer.empty() || !E.Key.Overlaps(Key) || !OnlyReads(E.Request)) continue;
    if (E.Question.size() <= Except.size() && QuestionOf(Except.data(), E.Question.size()) == E.Question) continue;
    E.Asked = true;
    Request = E.Request;
    return true;
  }
  return false;
}

int TReplyLedger::Owed() const {
  int N = 0;
  for (const TEntry& E : FEntries) N += E.Count;
  return N;
}

}  // namespace controller
