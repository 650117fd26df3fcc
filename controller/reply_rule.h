#pragma once
// The rule that matches replies to requests, one object for every device kind (TReplyRule). The
// link's transports tell it what they did (a request sent, a wait that gave up, how many reports
// the wire delivered) and what the wire showed of each report (TReplyLedger::TSeen); it answers a
// verdict that names its reason and the few facts they act on (how long to wait, whether the reply
// taken is proven, whether a reply is being confirmed). It owns its state: the ledger of owed
// requests and known answers (reply_ledger.h), the doubt of the newest reply, the run of equal
// replies, what the wire was seen to do and its round-trip estimate. It knows no device kind: the
// transport tells it which wire it is (SetWire).
//
// A reply can come later than any wait (a radio link, a busy device), after the replies to newer
// requests, more than once, or a device can send its previous report again; a log block's reply
// carries no offset, and its CRC belongs to its own data, so nothing in a wrong block shows it is
// wrong. The verdicts, and why (TReplyReason; Weigh tells them in this order):
//
// - Stale, cut short: shorter than the device's report; its missing bytes are not zeros (read
//   again; a wait that gets no whole reply fails as any missing reply).
// - Stale, queued before send: a report that came before the request left, never its reply (booked
//   as a late reply when its bytes are an owed request's known answer).
// - Stale, another request's key: it carries another command (booked likewise).
// - Stale, the report shown before the send: a feature report equal to the one shown before the
//   request, or examined already.
// - Stale, late reply of request N: it equals the known answer of owed request N; booked as N's.
//   Also a report whose sub-key (the byte after the command echo) is not the current request's and
//   that equals another request's answer: it cannot be this one's answer (the waits take replies by
//   their command, so that a wrong block echo is seen as such), so it casts no doubt on it (a
//   firmware packet's wait sees the status its clearing requests ask for). Answered already, it is
//   Stale for another request's key.
// - Unproven, equals the answer of request N: it equals the answer of request N taken lately (a
//   copy of that reply, or this request's answer that happens to be equal); not for an
//   acknowledgement that names no packet (TReplyKey::Unnamed), equal to every other.
// - Unproven, equals the known answer of owed request N: a feature report equal to owed N's known
//   answer while this request's is unknown; on a queued wire, once this request is sent again (its
//   earlier sends' replies, equal to N's, were booked as N's late replies or lost).
// - Unproven, other requests of its key owe replies: requests of its key owe replies whose answers
//   are unknown (Doubt: how many).
// - Unproven, came after a report held as a possible copy: an input report that would be the
//   answer, come while a report that may be a copy is held (a late reply of a request long
//   forgotten differs from everything known too).
// - Answer, first reply after send: none of the above; the first report of its key after the send
//   that no other request can own.
// - Answer, proven by agreeing replies: an unproven reply confirmed (below).
//
// Before a report that may be a copy (unproven, equal to another request's answer) is taken, the
// verdict of its hold (Hold, below, says when each applies; the first that holds is named):
// - Held, its send's own reply cannot have come yet: a queued report sooner than the wire's fastest
//   round trip.
// - Held, a confirming read waits out its send's own reply.
// - Held, the wire may bring copies, until it is quiet: a queued wire that repeats or left a wait
//   without its reply, and answers within 40 ms.
// - Not held, it equals no other request's answer.
// - Not held, taken at once, to be confirmed: none of the above.
//
// How the rule decides:
// - Every request owes one reply from the moment it goes out until a reply is taken as its answer.
//   A wait that ends without one leaves it owed for good: no time bound is trusted. Requests that
//   ask the same (equal bytes but for byte 2) share one entry, since any of their replies answers
//   each.
// - Once an owed request's answer is known, its late replies are recognised by their bytes wherever
//   they come and booked, each once (a report is weighed once); they are never taken for another
//   request. The answers of the last requests answered (TReplyLedger::RecentAnswers) are kept too:
//   a device or a radio modem may send a reply again after it was taken.
// - A reply comes as its own send's reply does, or as a copy does (InTime): a send's own reply
//   comes no sooner than the wire's fastest round trip since the claim and no later than two poll
//   intervals after it (on a wire not seen to bring copies, below, the replies' own spread is
//   allowed too: up to the latest of the last 32 round trips measured, never beyond the round-trip
//   estimate and four deviations, that bound alone before 32 are measured). A report sooner than
//   that, later than that, or (on a queued wire seen to repeat) equal to the report just before it,
//   which a stack may be sending again, came as a copy does.
// - An input report equal to another request's answer is held by its transport while the send's
//   own reply cannot have come yet (in a confirming read, on a wire that may bring copies, until
//   that reply is no longer due), and then, on a queued wire that has shown it repeats reports
//   (since the claim, more reports delivered than requests sent that owe a reply) or that a wait
//   gave up on (MayBeCopy), while the wire is not quiet (the round-trip estimate, at least twice the
//   poll interval) on a wire whose round trip is at most 40 ms (elsewhere it is confirmed at once):
//   a stack that sends every reply twice, or its previous report before each reply, puts such a
//   copy in front of the request's own reply, which is taken instead when it differs, unproven. Of
//   equal reports the one that came in time is kept. Only when nothing else comes is the held report
//   taken, unproven. Within TReplyLedger::RecentMs of a wait that gave up, every request answered
//   lately with an equal answer counts towards its doubt, up to TReplyLedger::MaxEqualDoubt; on a
//   wire that repeats, the doubt is MaxEqualDoubt however few requests had that answer (a reply
//   may come more than once: two copies of one block's reply, from its two sends, agreed).
// - A feature wire never shows how often it delivered a report (one equal to the report shown does
//   not show at all), so a wire that brings copies cannot be told from one that does not before its
//   copies have agreed. On every feature wire a reply to a request that only reads, equal to other
//   requests' answers, has a doubt of TReplyLedger::MaxEqualDoubt (more than one copy may come in
//   time), or as many as the requests of that answer still owe, when more; to a request that
//   changes the device (confirmed by sending it again), only once the wire was seen to bring
//   copies. For a caller that proves what it reads by itself (CallerProves: a log download) that
//   doubt is one: two replies agree, each shown after a clearing request, and its proof asks for
//   another such read after a fence, which the late replies and copies of this one cannot reach,
//   before it counts the value (three agreeing replies each time cost a download on a slow wire
//   three times what its proof needs). A queued wire keeps its doubt: there every delivery comes,
//   and a stack that sends every reply twice hands a read two agreeing copies of one reply. Such a
//   reply is taken at once, to be confirmed; in a confirming read
//   it is held until the send's own reply is no longer due (InTimeUntil, two polls at least): one
//   send shows one reply of its own, so should the shown report change to another of the key
//   meanwhile, that one is taken instead, unproven, and the one passed over is a copy taken in a
//   wait should the answer prove to differ (PassedOver). (Outside a confirmation the reply such a
//   copy hid shows in the clearing before the first confirming read, and counts against it there.)
// - An unproven reply is confirmed: the link reads the request again, each time after a reading
//   request of another key, until Doubt + 1 replies agree. A reply counts only as it comes: once
//   the wire has shown it brings other requests' replies into waits (a queued wire that repeats; a
//   feature wire where a reply equal to another request's answer proved not the answer), a reply
//   equal to another request's known answer that came as a copy does (above) does not agree, and
//   allows one read more (on a feature wire only while the round trips measured hold for it: of the
//   replies proven their requests', a clearing request's among them, the newest came in time or
//   only one came late; two late in a row show a wire that has slowed, whose own replies come late
//   as well, while one alone may be a single reply delayed; on a wire whose every reply comes late
//   by a different amount, lateness tells no copy): a reply delivered two or three times, a
//   previous report sent again or a reply pushed out late cannot prove a value by their number. A
//   value that every read brought, with nothing seen besides that differs from it (below), is
//   proven by ReadsThatProveAlone reads however they came and however many equal neighbours owe
//   replies: the request's own reply, were it another, would have shown in one of their waits. The
//   reads of a confirmation that ends without agreeing count on when the same request is asked
//   again next (a block's next try), so a block whose tries keep bringing the same bytes is proven
//   within a bounded number of reads. A
//   confirmation counts what it sees besides: each reply in it that differs from a value, each
//   reply of its key cut short whose bytes do not begin the value (its bytes are the true beginning
//   of some reply), and each feature report of its key shown before a read's send (while the shown
//   report is cleared) that no owed request's known answer explains and that differs from the value
//   (SeenBefore), and each report held in a confirming read and passed over for one after it
//   (PassedOver) that differs from the value, adds one to the replies that value needs (the wire is
//   bringing other requests' replies into the waits, and as many may be among the agreeing ones). A
//   confirmation makes at most MaxConfirmingReads reads. Before a request whose key others owe with
//   unknown answers, the link first asks such a request again when it only reads (UnknownToAsk), so
//   its late replies are told by their bytes from then on.
// - The rule reads requests only through the table of request kinds (RequestKindOf in requests.h):
//   which only read (may be asked again or clear a report) and the key each reply carries.
// - Nothing a device owed is carried over to another claim.
//
// How long a wait lasts (RetryTimeout): round trips are measured as TCP measures them (a smoothed
// time and its mean deviation, from proven replies to requests sent once: a request sent again
// cannot tell which send its reply answers), and a wait lasts their sum with four deviations; a wait
// that gets no reply doubles the next one's until a reply is measured again (at most 16 times, at
// most 3 s); before any is measured, once a reply came after its wait gave up, the caller's wait is
// what doubles (WaitFor).
//
// No reading of one reply proves which log block it carries (none names its offset): a download
// proves its whole file (TLogFileProof, log_file_proof.h), reading its replies unconfirmed
// (KeepUnconfirmed) and more carefully once the rule counts what a clean wire never shows
// (Irregularities).
//
// Used under the link's exchange lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/reply_ledger.h"
#include "controller/requests.h"

namespace controller {

class TReplyRule {
public:
  using TVerdict = TReplyLedger::TVerdict;
  using TSeen = TReplyLedger::TSeen;

  // ---- the claim and the wire
  // A request is about to go out in claim Claim: true when that is another claim than the one the
  // rule was kept for, which it then forgets (nothing a device owed will come from the next).
  bool Claim(uint64_t Claim);
  // A sequence begins that owes nothing to the one before it (a firmware update, a connection to
  // the bootloader): the requests left owed and the answers known are forgotten, so that the
  // replies of a sequence that failed cast no doubt on the next; what the wire was seen to do (its
  // round trips, its copies) is kept.
  void StartAfresh();
  // The key a request's reply carries, as far as this device is known to name it: a firmware
  // packet's acknowledgement is known by its packet number only once the device has been seen to
  // name the packet it took (a bootloader that leaves those bytes alone is keyed by command and sub,
  // Unnamed: its acknowledgements are all equal, so one equal to another's casts no doubt).
  TReplyKey KeyOf(const uint8_t* Request) const;
  // The wire the newest request goes out on, as its transport tells: queued (input reports: every
  // report comes, in order, late ones behind newer ones) or shown (feature reports: only the newest
  // shows, and one equal to the report before it does not show at all).
  void SetWire(bool Queued);
  bool Queued() const { return FLedger.Queued(); }

  // ---- what the link and its transports did
  // The newest request, as it is about to be sent (Length bytes of its report; a length that does
  // not fit the link's buffers keeps none): what is known of the reply before it starts afresh.
  void Begin(const uint8_t* Request, uint32_t Length);
  const std::vector<uint8_t>& SentRequest() const { return FSentRequest; }
  uint32_t SentLength() const { return FSentLength; }
  // The newest request (Length bytes) went out at link tick Now; it now owes a reply.
  void Sent(const uint8_t* Request, size_t Length, uint32_t Now);
  // A clearing request went out at Now (see ClearingReply).
  void SentClearing(const uint8_t* Request, size_t Length, uint32_t Now);
  // A wait ended without a reply: the reply may still come; the next wait lasts longer.
  void NoReply();
  // The newest request's reply may equal the report its feature wire shows, and then not show: a wait
  // that sees none is no irregularity.
  void ReplyMayHide(bool MayHide) { FReplyMayHide = MayHide; }
  // The queued wire delivered Delivered reports since the claim for Asked requests that owe one:
  // more than asked shows a wire that repeats reports.
  void NoteDeliveries(uint64_t Delivered, uint64_t Asked);

  // ---- what the wire showed
  // The verdict on a report as the wire showed it (see the table above). A late reply among the
  // stale ones is booked by its bytes. Reports of the newest request's key are remembered as the
  // newest verdict (Verdict).
  TVerdict Weigh(const TSeen& Seen);
  // A new report of the newest request's key, weighed: on the feature wire a stale one is booked
  // once for the send (shown again, it is the same delivery: stale, examined already).
  TVerdict WeighNew(const TSeen& Seen);
  // A feature report that may be a copy was held and passed over for one that came after it in the
  // same send: should the request's answer prove to differ from it, the wire brings copies. While a
  // reply is confirmed it counts against the value as a differing read does (one of the two reports
  // the send showed is not its own, and either may be).
  void PassedOver(const TSeen& Seen);
  // A new report of the newest request's key, weighed, and taken as its reply unless stale (true):
  // proven (Proven) or to be confirmed. SilentSends: how many sends of the request before it got
  // nothing in their waits (on a feature wire their replies may have come unseen, equal to this one).
  // A report weighed stale already is never handed to Take: Weigh has booked it if it is a late
  // reply, and weighed again it would be booked twice, or, once its request owes nothing more,
  // pass for a copy of that request's answer and be taken.
  bool Take(const TSeen& Seen, int SilentSends = 0);
  // The reply taken was seen at link tick Now and had not shown at tick Since (the poll before the one
  // that saw it; Now for one handed over as it came): a proven one to a request sent once times the
  // wire.
  void TookAt(uint32_t Now, uint32_t Since);
  // A new report seen after a clearing request: taken as its reply (true) when it carries the
  // clearing request's key and is not stale; Elapsed: the ticks since the clearing request left.
  // Booked: set when it was weighed stale and booked as a late reply (it is not weighed again).
  bool ClearingReply(const TSeen& Seen, uint32_t Elapsed, bool* Booked = nullptr);
  // A feature report shown before the newest request went out (while the shown report is cleared,
  // or come since the last wait looked): booked when it is an owed request's known answer; else,
  // while a reply is confirmed, one of its key counts as a reply that differs from a value does.
  void SeenBefore(const TSeen& Seen);
  // A feature report of another key than the wait's, shown after the newest request went out: counted
  // among the irregularities when no request owes a reply of its key.
  void SeenBeside(const TSeen& Seen);
  // A report of the queued wire that no known answer claims while the newest request is sent again
  // (ForgetUnclaimed when it is another): once its answer is known, those equal to it were its own
  // late replies and are owed no more.
  void KeepUnclaimed(const TSeen& Seen);
  void ForgetUnclaimed() { FUnclaimed.clear(); }

  // ---- what the rule answers
  // The verdict on the newest report of the newest request's key, with its reason.
  const TVerdict& Verdict() const { return FVerdict; }
  // Whether the reply taken last is proven the answer (else it may be another request's reply).
  bool Proven() const { return FDoubt == 0; }
  // The link is done with the newest reply's doubt (it gave up proving it, or asks another request).
  void ForgetDoubt() { FDoubt = 0; }
  // The newest request's caller proves what it reads by itself (see the table above): on a feature
  // wire a reply equal to another request's answer is doubted once.
  void CallerProves(bool Proves) { FCallerProves = Proves; }
  // The last two replies taken were equal byte for byte (answers to different requests): the next
  // may be equal too, so a shown report is cleared before it is asked.
  bool EqualRun() const { return FEqualRun; }
  // The newest reply, unproven, is kept as its request's answer without confirming it: its caller
  // proves what it reads by itself.
  void KeepUnconfirmed();
  // The newest request, just sent, is asked afresh: an answer taken for it before is not known any
  // more (its caller doubts it, and asks again to prove it), so a reply equal to another owed
  // request's known answer may be its own.
  void AskedAfresh() { FLedger.ForgetAnswer(); }
  // How many times so far the wire showed what a clean one never does: a wait that gave up, a
  // report cut short, a late reply booked by its bytes, more reports than requests on a queued wire,
  // a reply of a key no request owes on a feature wire, a held report passed over, replies that
  // differed in a confirmation.
  uint64_t Irregularities() const { return FIrregular; }
  // The reply taken last equals another request's answer and came as a copy does (out of its send's
  // time, or the report before it again on a wire that repeats: see TookAt).
  bool TakenAsCopy() const { return FTakenAsCopy; }
  // Whether a report equal to a recent answer may be one that is not the newest request's own (the
  // wire repeats reports, or a wait on it gave up): its transport holds it a while.
  bool MayBeCopy() const { return FWireRepeats || FWireMissed; }
  // The verdict on holding a report: whether its transport holds it while the newest send's own
  // reply may still come instead, why (the reason, as every verdict names one), and until when (a
  // link tick). The transport keeps the report; the rule decides.
  struct THold {
    bool Held = false;
    TReplyReason Reason = TReplyReason::NotACopy;
    uint32_t Until = 0;
    // "Held: its send's own reply cannot have come yet" ...
    std::string Text() const { return ReplyReasonText(Reason); }
  };
  // The hold of a report weighed V, come at link tick Now (see above: on a queued wire while the
  // send's own reply cannot have come yet, in a confirming read until it is no longer due, and on a
  // wire that may bring copies and answers within 40 ms until the wire is quiet; on a feature wire
  // in a confirming read, two polls at least).
  THold Hold(const TVerdict& V, uint32_t Now) const;
  // Whether a report seen at link tick Now came sooner than any reply of the wire has come after
  // its send (so it is not the newest send's own reply), or as that reply would: from the wire's
  // fastest round trip since the claim to InTimeUntil (two poll intervals later). Before any round
  // trip is measured every report is in time.
  bool TooSoon(uint32_t Now) const;
  bool InTime(uint32_t Now) const;
  uint32_t InTimeUntil() const;
  // How long a wait lasts at least, from the wire's round trips (0: none measured since the claim).
  uint32_t RetryTimeout() const;
  // How long a wait whose caller asks CallerTicks lasts: never shorter than that nor than
  // RetryTimeout; before any round trip is measured, once a reply came after its wait gave up, the
  // caller's wait doubled for each wait in a row that got nothing (at most 3 s, unless the caller
  // asks more).
  uint32_t WaitFor(uint32_t CallerTicks) const;
  // An owed request of Request's key whose answer is not known, other than Request and one that
  // only reads (so it may be asked again), not offered before: its bytes as first sent.
  bool UnknownToAsk(const uint8_t* Request, std::vector<uint8_t>& Ask);
  // Replies still owed (for tests).
  int Owed() const { return FLedger.Owed(); }

  // ---- confirming an unproven reply (TLink::ConfirmReply reads, the rule decides)
  // Starts from the reply taken (Reply: its bytes as taken).
  void StartConfirming(const uint8_t* Reply);
  bool Confirming() const { return FConfirming; }
  // Whether another read may be made after Reads reads (2 Doubt + 3, one more for each reply that
  // came as a copy, at most 4 Doubt + 7 and MaxConfirmingReads).
  static constexpr int MaxConfirmingReads = 24;
  bool MayReadAgain(int Reads) const;
  // A value every read of a request brought (its confirmations that ended without agreeing
  // counted on), with nothing that differs from it seen beside them, is proven by this many reads.
  static constexpr int ReadsThatProveAlone = 7;
  // The value Doubt + 1 replies agree on (replies that came as copies not counted; one more for each
  // reply or reply cut short that differs from it: see above), learnt as the answer (the verdict:
  // proven by agreement); null while none agree.
  const std::vector<uint8_t>* Agreement();
  // A read again took Reply: true when it is proven on its own.
  bool ReadAgain(const uint8_t* Reply);
  void StopConfirming();

private:
  bool IsBooked(const uint8_t* Report, size_t Length) const;
  int UnclaimedEqual(const uint8_t* Report, size_t Length) const;
  // After: how many ticks after the send the reply had not come yet (Elapsed where that is known to
  // the tick).
  void NoteRoundTrip(uint32_t Ticks, uint32_t After);
  void NoteProven(uint32_t Elapsed, bool FirstSend, uint32_t After);
  // How long after its send a reply comes as the send's own (see InTime), and whether Elapsed is.
  uint32_t Window() const;
  bool InWindow(uint32_t Elapsed) const;
  // Sooner than the wire's fastest round trip since the claim.
  bool SoonerThanAny(uint32_t Elapsed) const;
  void NoteBeside(const TSeen& Seen);
  void NoteIrregular(const TVerdict& V);
  // The wire was seen to bring other requests' replies into waits: a queued wire that repeats
  // reports, a feature wire where a reply equal to another request's answer proved not the answer.
  bool BringsCopies() const { return Queued() ? FWireRepeats : FWireCopies; }
  // The newest request's answer is known: whether the wire brought other requests' replies.
  void NoteCopies(const uint8_t* Answer, size_t Length);

  TReplyLedger FLedger;
  uint64_t FLedgerClaim = 0;
  TVerdict FVerdict;
  // How many replies of other requests may still come that the newest reply taken could be (0: it
  // is proven the answer).
  int FDoubt = 0;
  // The reports of this send booked as late replies of other requests: seen again (a feature report
  // stays shown; the erase is waited for more than once) they are not booked twice.
  std::vector<std::vector<uint8_t>> FBooked;
  // Reports taken for the newest request (over its sends) that equal another request's known
  // answer: when its answer proves to differ, they were other requests' replies taken in a wait,
  // and the claim's feature wire is known to bring them (FWireCopies).
  std::vector<std::vector<uint8_t>> FSuspects;
  bool FWireCopies = false;
  // The newest request as sent (report length bytes), its length, and the key its reply carries.
  std::vector<uint8_t> FSentRequest;
  uint32_t FSentLength = 0;
  TReplyKey FSentKey;
  // The length of the newest reply taken, the one before, and whether the two were equal.
  size_t FTakenLength = 0;
  std::vector<uint8_t> FLastTaken;
  bool FEqualRun = false;
  // See Irregularities; the most reports the queued wire delivered beyond the requests, this claim.
  uint64_t FIrregular = 0, FSurplus = 0;
  bool FReplyMayHide = false;
  bool FCallerProves = false;
  // Sends of the newest reply's request whose replies may have come unseen (see Take).
  int FUnseen = 0;
  // Input reports with the newest request's key that came since it was first sent (and sent again)
  // and were neither taken nor booked to another request (see KeepUnclaimed).
  std::vector<std::vector<uint8_t>> FUnclaimed;
  // This claim's wire was seen to repeat reports (more delivered than requests sent that owe a
  // reply), or a wait on its queued wire gave up. Kept for the claim.
  bool FWireRepeats = false, FWireMissed = false;
  // The round-trip estimate in link ticks (FSrtt < 0: none measured since the claim), the back-off
  // of waits that got nothing; when the newest request went out and whether it was owed already.
  double FSrtt = -1, FRttVar = 0;
  int FMinRtt = -1;
  // The earliest the fastest of them may have come, of those a poll that ran on time saw (at most
  // two poll intervals after the poll before): a reply that came before it is no reply to its send.
  int FFastest = -1;
  // The last RecentRoundTrips round trips measured (a ring; FRecentCount of them so far this claim):
  // the latest of them is how late a send's own reply comes at most (see Window).
  static constexpr size_t RecentRoundTrips = 32;
  std::array<uint32_t, RecentRoundTrips> FRecent{};
  size_t FRecentCount = 0;
  // The round trips measured hold for the wire: no two replies proven their requests' came late in
  // a row since one to a request sent once came in time (see NoteProven).
  bool FTimesHold = false;
  int FLateProven = 0;  // proven replies in a row that came out of the wire's time
  // Replies of the newest request's key seen besides the reads: the beginnings of those cut short,
  // and, while a reply is confirmed, those shown before a send that no owed request's known answer
  // explains (see SeenBefore) and those held and passed over in a send (see PassedOver).
  std::vector<std::vector<uint8_t>> FBeside;
  int FBackoff = 1;
  // A reply was taken for a request sent before without a reply in its wait (since the claim):
  // the wire's replies come, if late, so waits back off before any round trip is measured.
  bool FRepliesLate = false;
  // An acknowledgement taken for a firmware packet named that packet (see KeyOf).
  bool FNamesPackets = false;
  uint32_t FSentTick = 0;
  bool FTimeFirstSend = false;
  // The newest clearing request's key, and whether it was owed already.
  TReplyKey FClearKey;
  bool FClearFirstSend = false;
  // The reply being confirmed: the replies read so far, how many must agree, and the sends of it
  // that may have come unseen when it was taken.
  bool FConfirming = false;
  std::vector<std::vector<uint8_t>> FReads;
  // Which reads came as copies do (see InTime), and whether the reply taken last did (and whether
  // it was equal to the report just before it).
  std::vector<bool> FReadAsCopy;
  // The reads of the newest request's confirmation that ended without a proven answer, counted on
  // when it is confirmed again (see ReadsThatProveAlone); whether the confirmation proved one.
  std::vector<std::vector<uint8_t>> FCarried;
  std::vector<bool> FCarriedAsCopy;
  bool FConfirmProven = false;
  bool FTakenAsCopy = false, FTakenSameAsBefore = false;
  int FNeed = 0, FConfirmUnseen = 0;
};

}  // namespace controller
