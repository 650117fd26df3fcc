#pragma once
// The ledger of the reply rule (TReplyRule, reply_rule.h, where the rule is written out): which
// requests still owe a reply and what each of their answers is known to be, and the verdict on one
// report by them (Weigh), with its reason.
//
// A request counts as owed from the moment it goes out until a reply is taken as its answer; a
// wait that ends without one leaves it owed for good. Requests that ask the same (equal bytes but
// for the report ID and byte 2) share one entry: any of their replies answers each of them. The
// answers of the requests answered lately are kept too (RecentAnswers of them, those sent in the
// last RecentMs, and those with replies taken as come unseen).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/reply_key.h"

namespace controller {

// Why a report is or is not taken as the answer to the newest request, and whether its transport
// holds it a while first (TReplyRule::Hold): every verdict of the rule names one (ReplyReasonText
// gives it in words, for logs and tests).
enum class TReplyReason {
  FirstReplyAfterSend,  // Answer: the first report of its key after the send that no other request can own
  ProvenByAgreement,    // Answer: enough replies to distinct sends agree
  EqualsRecentAnswer,   // Unproven: equals the answer of request N, taken lately (a copy, or an equal answer)
  EqualsOwedAnswer,     // Unproven: equals the known answer of owed request N while this one's is unknown
  OthersOwed,           // Unproven: other requests of its key owe replies whose answers are unknown
  FollowsHeldCopy,      // Unproven: it came while a report that may be a copy was held (either may be the answer)
  LateReplyOf,          // Stale: the late reply of owed request N, booked
  QueuedBeforeSend,     // Stale: it was queued before the request left
  StillShown,           // Stale: the report shown before the send (or examined already), shown still
  CutShort,             // Stale: shorter than its report; not an answer, read again
  LongerThanReport,     // Stale: longer than the device's reports are; nothing it can read is an answer
  OtherKey,             // Stale: it carries another request's key
  OwnReplyNotYet,       // Held: the send's own reply cannot have come yet (sooner than any of the wire's)
  OwnReplyDue,          // Held: a confirming read waits out its send's own reply
  WireNotQuiet,         // Held: a fast wire that may bring copies, until it is quiet
  NotACopy,             // Not held: it equals no other request's answer
  ConfirmedAtOnce,      // Not held: taken at once, its confirmation tells
};
const char* ReplyReasonText(TReplyReason Reason);

class TReplyLedger {
public:
  enum TKind { vAnswer, vUnproven, vStale };
  // The rule's answer about one report: taken, taken but to be confirmed, or not taken; why; for
  // an unproven one, how many replies of other requests it may be (Doubt); the request it is
  // held to be (Of, the number of the request as first sent; 0: none).
  struct TVerdict {
    TKind Kind = vStale;
    TReplyReason Reason = TReplyReason::OtherKey;
    int Doubt = 0;
    int Of = 0;
    bool operator==(TKind K) const { return Kind == K; }
    bool operator!=(TKind K) const { return Kind != K; }
    // Unproven because it equals another request's answer (taken lately, or known and owed).
    bool EqualsAnother() const {
      return Reason == TReplyReason::EqualsRecentAnswer || Reason == TReplyReason::EqualsOwedAnswer;
    }
    // "Answer: first reply after send", "Unproven: equals the answer of request 12" ...
    std::string Text() const;
  };

  // What a transport saw of one report: its bytes, how long the device's report is, where the
  // command echo stands (3 in feature reports, 2 in input reports without their ID) and which
  // command the newest request's reply echoes, whether it was queued before the request left, and
  // whether it is the report shown before the send (or examined already) still shown.
  struct TSeen {
    const uint8_t* Report = nullptr;
    size_t Length = 0, ReportLength = 0, KeyAt = 3;
    TReplyKey Key;  // the key the reply looked for carries (Sub -1: any)
    bool QueuedBeforeSend = false, StillShown = false;
    bool AfterHeld = false;  // a report that may be a copy is held (see TInputTransport::Wait)
    bool SameAsBefore = false;  // equal to the report just before it on the queued wire
  };
  // Whether the report carries the key looked for (its length reaches the key's bytes).
  static bool Carries(const TSeen& Seen);
  // The verdict on a report as the wire showed it: one cut short, of another command, queued
  // before the send or shown still is not the answer (a late reply among them is booked by its
  // bytes); anything else is judged (Judge).
  TVerdict Weigh(const TSeen& Seen);
  // Forgets everything (another device was claimed: nothing it owed will come from the next).
  void Reset();
  // A request (bytes 0..Length-1) goes out at link tick Now and owes a reply with Key; it becomes
  // the current request. False when the same request was owed already (a reply to come cannot
  // tell which send it answers).
  bool Sent(const uint8_t* Request, size_t Length, TReplyKey Key, uint32_t Now);
  // A wait ended without a reply: it may still come (see Judge).
  void NoReply();
  // Whether late replies and copies come behind the replies of newer requests, unseen until then
  // (input reports, queued as they come). A feature report that comes late is shown over the
  // newer one and seen by the next poll.
  void SetQueued(bool Queued) { FQueued = Queued; }
  bool Queued() const { return FQueued; }
  // The wire was seen to bring copies (TReplyRule::BringsCopies): any request answered lately may be
  // delivered again, more than once, and a reply equal to other requests' answers counts as
  // MaxEqualDoubt of them (on a feature wire, for a request that only reads, always).
  void SetRepeats(bool Repeats) { FRepeats = Repeats; }
  // The report is taken as the current request's answer.
  void Taken(const uint8_t* Report, size_t Length);
  // The current request, asked again, has no known answer until one is taken anew (its caller doubts
  // the one taken before).
  void ForgetAnswer();
  // The current request's answer is known (proven by Replies agreeing reads, each taken as its own:
  // should one have been another's, the current request's own reply, equal to it, is judged
  // unproven when it comes, as the answer of a request answered lately).
  // Guessed of the Replies were not seen but taken as come hidden behind an equal report: should
  // one come late instead, it must not pass for a later request's answer, so the request stays
  // among those answered lately however many are answered after it.
  void Learn(const uint8_t* Report, size_t Length, int Replies, int Guessed = 0);
  // Learn, for Replies that agree: the verdict that proves the report the answer.
  TVerdict Agreed(const uint8_t* Report, size_t Length, int Replies, int Guessed = 0);
  // A report that came while no wait was taking one (queued before a request): booked as the
  // late reply of the owed request whose known answer it is. False when it is no such reply.
  bool Outside(const uint8_t* Report, size_t Length, int* Of = nullptr);

  // An owed request of a key overlapping Key whose answer is not known, other than Except and
  // one that only reads (so it may be asked again), not offered before: its bytes as first sent.
  bool UnknownToAsk(TReplyKey Key, const std::vector<uint8_t>& Except, std::vector<uint8_t>& Request);
  // Replies still owed (for tests and the README's figures).
  int Owed() const;
  // Whether a request owes a reply whose key the report carries.
  bool OwesKeyOf(const uint8_t* Report, size_t Length, size_t KeyAt) const;

  // At most this many different requests are remembered; the oldest go first. Of those that owe
  // nothing any more, the RecentAnswers answered last, those sent in the last RecentMs (a reply
  // taken as theirs may have been another's, equal to it, and theirs come late, after many more
  // requests on a slow wire) and those with replies taken as come unseen.
  static constexpr size_t MaxEntries = 4096;
  static constexpr int RecentAnswers = 8;
  // The most copies of other requests' replies a reply equal to their answers counts as (on a wire
  // that brings copies, and after a wait gave up): copies that come as copies do are told by how
  // they come (TReplyRule::InTime) and do not agree, so only the few that come as a send's own
  // reply would (a reply held back until a newer request pushes it out) can. Replies still owed
  // count whole: each may come as its send's own.
  static constexpr int MaxEqualDoubt = 2;
  static constexpr uint32_t RecentMs = 3000;

private:
  // Judges a report (Length bytes) that carries the current request's key, for Weigh. A stale one
  // is booked as the late reply it is. Doubt: for an unproven one, how many replies of other
  // requests of the key may still come. SubAt: where the report's sub-key stands (after the
  // command echo, as the transport saw it).
  TVerdict Judge(const uint8_t* Report, size_t Length, size_t SubAt);
  struct TEntry {
    std::vector<uint8_t> Question;
    TReplyKey Key;
    int Count = 0;                // replies owed (0: answered lately, owes nothing)
    std::vector<uint8_t> Answer;  // empty: not known
    std::vector<uint8_t> Request;  // as first sent
    bool Asked = false;            // offered by UnknownToAsk
    bool Guessed = false;          // replies taken as come unseen: not forgotten among RecentAnswers
    uint32_t LastSent = 0;         // link tick
    int Number = 0;                // the order of first sends since the claim
    // The request changes nothing on the device (it may be asked again).
    bool OnlyReads() const;
  };
  bool Forgettable(const TEntry& E) const { return E.Count == 0 && !E.Guessed && FNow - E.LastSent > RecentMs; }
  TEntry* Current();
  void Drop(size_t Index);
  // Entry Index got its last owed reply, Report: kept last among the answers of lately.
  void Answered(size_t Index, const uint8_t* Report, size_t Length);
  std::vector<TEntry> FEntries;
  std::vector<uint8_t> FCurrent;  // the current request's question
  uint32_t FNow = 0;              // when the newest request went out
  uint32_t FMissedAt = 0;         // when a wait last gave up, if FMissed
  bool FMissed = false;
  bool FQueued = false;
  bool FRepeats = false;
  int FNumbers = 0;
};

}  // namespace controller
