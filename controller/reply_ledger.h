#pragma once
// The rule that matches replies to requests, for every device kind: which requests still owe a
// reply, and what each of their answers is known to be. A reply that could be the late answer
// to an earlier, different request is never taken as the answer to a newer one.
//
// A request counts as owed from the moment it goes out until a reply is taken as its answer;
// a wait that ends without one leaves it owed for good (a reply may come later than any wait).
// Requests that ask the same (equal bytes but for the report ID and byte 2) share one entry:
// any of their replies answers each of them. Once an owed request's answer has been taken (a
// retry that got through), its late replies are recognised by their bytes wherever they come.
// The answers of the requests answered lately are kept too (RecentAnswers of them): a device or
// a radio modem may send a reply again after it was taken. A report with the current request's
// key is judged:
// - of a sub-key other than the current request's (the byte after the command echo, where the
//   key has one) and equal to another request's answer: that one's reply, late or sent again
//   (stale: booked when it is owed), never a doubt on the current one's;
// - equal to the known answer of another owed request: that request's late reply (stale); but
//   on feature reports, while the current request's answer is not known, it may as well be the
//   current one's, equal to it (a run of equal log blocks on a slow wire): unproven, the other's
//   owed replies in doubt. Once an answer is learnt there, the other requests' owed replies equal
//   to it are taken as come unseen behind it (a feature report equal to the one shown does not
//   show), as in Learn;
// - otherwise, while another request of the same key is owed whose answer is not known, or when
//   it equals the answer of another request answered lately (a copy of that reply, or the true
//   answer that happens to be equal): it may be that one's (unproven; the caller reads again
//   until Doubt + 1 replies agree). On a clean wire one reply in doubt is all an equal answer
//   can bring. On a wire that queues replies, within RecentMs of a wait that gave up or once it
//   was seen to repeat reports (SetRepeats), each request answered lately with an equal answer
//   counts: a reply taken as its own may have been the late reply (or a copy) of another, and
//   its own reply is then still on its way;
// - otherwise: the answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace controller {

// The key a reply carries: command echo and, where the replies give one, the sub-command or
// block echo. Sub -1: any.
struct TReplyKey {
  int Command = -1, Sub = -1;
  bool None() const { return Command < 0; }
  // Whether a reply could carry both keys.
  bool Overlaps(const TReplyKey& K) const { return Command == K.Command && (Sub < 0 || K.Sub < 0 || Sub == K.Sub); }
};

// Why a report is or is not taken as the answer to the newest request: every verdict of the rule
// names one (ReplyReasonText gives it in words, for logs and tests).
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
  OtherKey,             // Stale: it carries another request's key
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
    int Command = -1;
    bool QueuedBeforeSend = false, StillShown = false;
    bool AfterHeld = false;  // a report that may be a copy is held (see TInputTransport::Wait)
  };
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
  // Judges a report (Length bytes) that carries the current request's key. A stale one is
  // booked as the late reply it is. Doubt: for an unproven one, how many replies of other
  // requests of the key may still come.
  TVerdict Judge(const uint8_t* Report, size_t Length);
  // A wait ended without a reply: it may still come (see Judge).
  void NoReply() { FMissedAt = FNow, FMissed = true; }
  // Whether late replies and copies come behind the replies of newer requests, unseen until then
  // (input reports, queued as they come). A feature report that comes late is shown over the
  // newer one and seen by the next poll.
  void SetQueued(bool Queued) { FQueued = Queued; }
  bool Queued() const { return FQueued; }
  // The queued wire was seen to repeat reports (see TReplyRule::WireRepeats): any request answered
  // lately may be delivered again, so each with an equal answer counts, as after a wait gave up.
  void SetRepeats(bool Repeats) { FRepeats = Repeats; }
  // The report is taken as the current request's answer.
  void Taken(const uint8_t* Report, size_t Length);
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

  // At most this many different requests are remembered; the oldest go first. Of those that owe
  // nothing any more, the RecentAnswers answered last, those sent in the last RecentMs (a reply
  // taken as theirs may have been another's, equal to it, and theirs come late, after many more
  // requests on a slow wire) and those with replies taken as come unseen.
  static constexpr size_t MaxEntries = 4096;
  static constexpr int RecentAnswers = 8;
  static constexpr uint32_t RecentMs = 3000;

private:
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
