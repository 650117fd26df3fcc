// The reply rule alone (no device, no link): one row per reason a verdict can name, each from
// the shortest history of requests and replies that leads to it, told to the rule as a transport
// tells it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controller/reply_rule.h"
#include "controller/requests.h"

using namespace controller;

namespace {
constexpr size_t Len = 65;

// A feature reply to R (command echo in byte 3, the sub-key in byte 4) whose data start with D.
std::vector<uint8_t> ReplyTo(const TRequestFrame& R, uint8_t D) {
  std::vector<uint8_t> B(Len, 0);
  const TReplyKey K = R.Reply();
  B[3] = uint8_t(K.Command);
  B[4] = uint8_t(K.Sub < 0 ? 0 : K.Sub);
  B[5] = D;
  return B;
}

// How a transport sees Report; Key: the key its wait takes (a log block's unless told).
TReplyRule::TSeen SeenOf(const std::vector<uint8_t>& Report, TReplyKey Key = {7, -1}) {
  TReplyRule::TSeen S;
  S.Report = Report.data();
  S.Length = Report.size();
  S.ReportLength = Len;
  S.KeyAt = 3;
  S.Key = Key;
  return S;
}

struct TRow {
  const char* Name;
  bool Queued;
  // the history before the report judged, the report, and how the transport saw it
  std::function<std::vector<uint8_t>(TReplyRule&)> History;
  std::function<void(TReplyRule::TSeen&)> Saw;
  // the report is taken and confirmed by reading the request again (the verdict is the confirmation's)
  bool Confirmed;
  TReplyLedger::TKind Kind;
  TReplyReason Reason;
  std::string Text;
  // A row of the hold (Kind is the weighing's, Reason and Text the hold's): the link tick the hold
  // is asked at (-1: a row of the weighing), and the tick it ends at (-1: not held).
  int HoldAt = -1, HeldUntil = -1;
};

void Send(TReplyRule& Rule, const TRequestFrame& R) {
  Rule.Begin(R.Bytes, Len);
  Rule.Sent(R.Bytes, Len, 0);
}
// The request is sent, its reply D taken, and confirmed as the link confirms it where unproven.
void Answer(TReplyRule& Rule, const TRequestFrame& R, uint8_t D, TReplyKey Key = {7, -1}) {
  Send(Rule, R);
  const auto A = ReplyTo(R, D);
  ASSERT_TRUE(Rule.Take(SeenOf(A, Key)));
  if (Rule.Proven()) return;
  Rule.StartConfirming(A.data());
  for (int Reads = 0; Rule.MayReadAgain(Reads) && !Rule.Agreement(); ++Reads) {
    Send(Rule, R);
    if (Rule.Take(SeenOf(A, Key))) Rule.ReadAgain(A.data());
  }
  Rule.StopConfirming();
}
}  // namespace

TEST(ReplyRuleTest, EveryVerdictNamesItsReason) {
  const TRequestFrame B0 = LogDataBlockRequest(0, 0), B1 = LogDataBlockRequest(0, 50), B2 = LogDataBlockRequest(0, 100);
  const auto Plain = [](TReplyRule::TSeen&) {};
  const uint8_t Packet[32] = {};
  // Block 0 answered proven in Ms (the wire's round trip), on a wire seen to repeat when Repeats,
  // then block 1 sent: its reply comes equal to block 0's answer.
  const auto EqualAfter = [&](TReplyRule& R, uint32_t Ms, bool Repeats) {
    Send(R, B0);
    EXPECT_TRUE(R.Take(SeenOf(ReplyTo(B0, 7))));
    R.TookAt(Ms, Ms);
    if (Repeats) R.NoteDeliveries(4, 3);
    Send(R, B1);
    return ReplyTo(B1, 7);
  };
  const TRow Rows[] = {
      {"the first reply of its key after the send", false,
       [&](TReplyRule& R) {
         Send(R, B0);
         return ReplyTo(B0, 1);
       },
       Plain, false, TReplyLedger::vAnswer, TReplyReason::FirstReplyAfterSend, "Answer: first reply after send 1"},
      {"replies to distinct sends that agree", false,
       [&](TReplyRule& R) {
         Send(R, B0);  // its wait gave up: its reply may be any that comes
         R.NoReply();
         Send(R, B2);
         return ReplyTo(B2, 9);
       },
       Plain, true, TReplyLedger::vAnswer, TReplyReason::ProvenByAgreement, "Answer: proven by agreeing replies 2"},
      {"equal to the answer of a request taken lately (a copy, or an equal block)", true,
       [&](TReplyRule& R) {
         Answer(R, B0, 7);
         Send(R, B1);
         return ReplyTo(B0, 7);
       },
       Plain, false, TReplyLedger::vUnproven, TReplyReason::EqualsRecentAnswer,
       "Unproven: equals the answer of request 1 (doubt 1)"},
      {"equal to the answers of two requests taken lately, on a wire seen to repeat (either may come again)", true,
       [&](TReplyRule& R) {
         Answer(R, B0, 7);
         Answer(R, B1, 7);
         R.NoteDeliveries(4, 3);  // a report more than asked for
         Send(R, B2);
         return ReplyTo(B0, 7);
       },
       Plain, false, TReplyLedger::vUnproven, TReplyReason::EqualsRecentAnswer,
       "Unproven: equals the answer of request 2 (doubt 2)"},
      // (a feature wire never shows how often it delivered a report: such a reply counts as two)
      {"equal to the known answer of a request still owed, this one's unknown", false,
       [&](TReplyRule& R) {
         Send(R, B0);  // its wait gave up
         R.NoReply();
         Answer(R, B0, 7);  // the retry's reply: B0 still owes the first send's
         Send(R, B1);
         return ReplyTo(B0, 7);
       },
       Plain, false, TReplyLedger::vUnproven, TReplyReason::EqualsOwedAnswer,
       "Unproven: equals the known answer of owed request 1 (doubt 2)"},
      {"... and as many replies as that request still owes, when more (each may come in time and agree)", false,
       [&](TReplyRule& R) {
         for (int Silent = 0; Silent < 3; ++Silent) {  // three waits gave up
           Send(R, B0);
           R.NoReply();
         }
         Answer(R, B0, 7);  // the fourth send's reply: the first three are owed still
         Send(R, B1);
         return ReplyTo(B0, 7);
       },
       Plain, false, TReplyLedger::vUnproven, TReplyReason::EqualsOwedAnswer,
       "Unproven: equals the known answer of owed request 1 (doubt 3)"},
      {"another request of its key owes a reply whose answer is unknown", false,
       [&](TReplyRule& R) {
         Send(R, B0);
         R.NoReply();
         Send(R, B1);
         return ReplyTo(B1, 3);
       },
       Plain, false, TReplyLedger::vUnproven, TReplyReason::OthersOwed,
       "Unproven: other requests of its key owe replies (doubt 1)"},
      {"a new report while one that may be a copy is held", true,
       [&](TReplyRule& R) {
         Answer(R, B0, 7);
         Send(R, B1);
         return ReplyTo(B1, 8);
       },
       [](TReplyRule::TSeen& S) { S.AfterHeld = true; }, false, TReplyLedger::vUnproven, TReplyReason::FollowsHeldCopy,
       "Unproven: came after a report held as a possible copy 2 (doubt 1)"},
      {"the late reply of an owed request whose answer is known", true,
       [&](TReplyRule& R) {
         Send(R, B0);
         R.NoReply();
         Answer(R, B0, 7);
         Send(R, B1);
         return ReplyTo(B0, 7);
       },
       Plain, false, TReplyLedger::vStale, TReplyReason::LateReplyOf, "Stale: late reply of request 1"},
      {"equal to the known answer of an owed request of another sub-key (a firmware packet's wait sees the "
       "status a clearing request asked for): that one's late reply, no doubt on this one's",
       false,
       [&](TReplyRule& R) {
         const TRequestFrame Status = BootStatusRequest(42);
         Send(R, Status);
         R.NoReply();
         Answer(R, Status, 0, {50, -1});  // the retry's reply: the status still owes the first send's
         Send(R, BootPacketRequest(0, 0, Packet));
         return ReplyTo(Status, 0);
       },
       [](TReplyRule::TSeen& S) {
         S.Key = {50, -1};
       },
       false, TReplyLedger::vStale, TReplyReason::LateReplyOf, "Stale: late reply of request 1"},
      {"queued before the request left", true,
       [&](TReplyRule& R) {
         Send(R, B0);
         R.NoReply();
         Answer(R, B0, 7);
         return ReplyTo(B0, 7);
       },
       [](TReplyRule::TSeen& S) { S.QueuedBeforeSend = true; }, false, TReplyLedger::vStale,
       TReplyReason::QueuedBeforeSend, "Stale: queued before send 1"},
      {"the report shown before the send, shown still", false,
       [&](TReplyRule& R) {
         Answer(R, B0, 7);
         Send(R, B1);
         return ReplyTo(B0, 7);
       },
       [](TReplyRule::TSeen& S) { S.StillShown = true; }, false, TReplyLedger::vStale, TReplyReason::StillShown,
       "Stale: the report shown before the send"},
      {"cut short", false,
       [&](TReplyRule& R) {
         Send(R, B0);
         auto Short = ReplyTo(B0, 1);
         Short.resize(21);
         return Short;
       },
       Plain, false, TReplyLedger::vStale, TReplyReason::CutShort, "Stale: cut short"},
      {"longer than the device's reports", true,
       [&](TReplyRule& R) {
         Send(R, B0);
         auto Long = ReplyTo(B0, 1);
         Long.push_back(0);
         return Long;
       },
       Plain, false, TReplyLedger::vStale, TReplyReason::LongerThanReport, "Stale: longer than its report"},
      {"another request's key", false,
       [&](TReplyRule& R) {
         Send(R, B0);
         return ReplyTo(PingRequest(4), 1);
       },
       Plain, false, TReplyLedger::vStale, TReplyReason::OtherKey, "Stale: another request's key"},
      // The hold of a report that may be a copy, asked at a link tick (the sends left at tick 0).
      {"held: a queued report sooner than the wire's fastest round trip (5 ms), until its send's own reply is no "
       "longer due",
       true, [&](TReplyRule& R) { return EqualAfter(R, 5, false); }, Plain, false, TReplyLedger::vUnproven,
       TReplyReason::OwnReplyNotYet, "Held: its send's own reply cannot have come yet", 2, 25},
      {"... on a fast wire that repeats: named so, held on until the wire is quiet", true,
       [&](TReplyRule& R) { return EqualAfter(R, 5, true); }, Plain, false, TReplyLedger::vUnproven,
       TReplyReason::OwnReplyNotYet, "Held: its send's own reply cannot have come yet", 2, 17},
      {"held: a fast queued wire that repeats, after its send's own reply was due, until it is quiet", true,
       [&](TReplyRule& R) { return EqualAfter(R, 5, true); }, Plain, false, TReplyLedger::vUnproven,
       TReplyReason::WireNotQuiet, "Held: the wire may bring copies, until it is quiet", 30, 45},
      {"not held: a queued wire slower than the hold, after its send's own reply was due", true,
       [&](TReplyRule& R) { return EqualAfter(R, 60, true); }, Plain, false, TReplyLedger::vUnproven,
       TReplyReason::ConfirmedAtOnce, "Not held: taken at once, to be confirmed", 100},
      {"held: a feature report in a confirming read, two polls at least", false,
       [&](TReplyRule& R) {
         Answer(R, B0, 7);
         Send(R, B1);
         const auto A = ReplyTo(B1, 7);
         EXPECT_TRUE(R.Take(SeenOf(A)));
         R.StartConfirming(A.data());
         Send(R, B1);
         return A;
       },
       Plain, false, TReplyLedger::vUnproven, TReplyReason::OwnReplyDue,
       "Held: a confirming read waits out its send's own reply", 3, 13},
      {"not held: a feature report outside a confirming read", false,
       [&](TReplyRule& R) {
         Answer(R, B0, 7);
         Send(R, B1);
         return ReplyTo(B1, 7);
       },
       Plain, false, TReplyLedger::vUnproven, TReplyReason::ConfirmedAtOnce, "Not held: taken at once, to be confirmed",
       3},
      {"not held: equal to no other request's answer", true,
       [&](TReplyRule& R) {
         Send(R, B0);
         return ReplyTo(B0, 1);
       },
       Plain, false, TReplyLedger::vAnswer, TReplyReason::NotACopy, "Not held: equals no other request's answer", 0},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TReplyRule Rule;
    Rule.SetWire(R.Queued);
    const std::vector<uint8_t> Report = R.History(Rule);
    TReplyRule::TSeen Seen = SeenOf(Report);
    R.Saw(Seen);
    TReplyRule::TVerdict V = Rule.Weigh(Seen);
    if (R.HoldAt >= 0) {
      const TReplyRule::THold H = Rule.Hold(V, uint32_t(R.HoldAt));
      EXPECT_EQ(V.Kind, R.Kind);
      EXPECT_EQ(H.Held, R.HeldUntil >= 0);
      if (H.Held) {
        EXPECT_EQ(H.Until, uint32_t(R.HeldUntil));
      }
      EXPECT_EQ(H.Reason, R.Reason);
      EXPECT_EQ(H.Text(), R.Text);
      continue;
    }
    if (R.Confirmed) {
      // taken unproven, then read again until enough replies to distinct sends agree
      ASSERT_TRUE(Rule.Take(Seen));
      ASSERT_FALSE(Rule.Proven());
      Rule.StartConfirming(Report.data());
      for (int Reads = 0; Rule.MayReadAgain(Reads) && !Rule.Agreement(); ++Reads) {
        Send(Rule, B2);
        if (Rule.Take(Seen)) Rule.ReadAgain(Report.data());
      }
      Rule.StopConfirming();
      V = Rule.Verdict();
      EXPECT_EQ(Rule.Owed(), 1);  // B0's reply is still owed
    }
    EXPECT_EQ(V.Kind, R.Kind);
    EXPECT_EQ(V.Reason, R.Reason);
    EXPECT_EQ(V.Text(), R.Text);
  }
}

// The request kinds stand in one table: what only reads, and the key each reply carries.
TEST(ReplyRuleTest, RequestKindsComeFromOneTable) {
  struct TKindRow {
    TRequestFrame Request;
    TRequestKind Kind;
    bool OnlyReads;
    int KeyCommand, KeySub;
  };
  const uint8_t Packet[32] = {};
  const TKindRow Rows[] = {
      {ReadSettingsBlockRequest(2), TRequestKind::SettingsRead, true, 1, 2},
      {WriteSettingsBlockRequest(1), TRequestKind::SettingsWrite, false, 2, 1},
      {PingRequest(4), TRequestKind::Ping, true, 8, 1},
      {LogDataBlockRequest(0, 500), TRequestKind::LogRead, true, 7, -1},
      {EraseLogsRequest(), TRequestKind::LogErase, false, 7, -1},
      {TestStatusRequest(0), TRequestKind::TestPoll, true, 10, 1},
      {GyroCalibrationRequest(), TRequestKind::TestCommand, false, 13, 2},
      {BootStatusRequest(10), TRequestKind::BootRead, true, 50, 0},
      {BootPacketRequest(3, 1, Packet), TRequestKind::BootPacket, false, 50, 3},
      {BootInstallRequest(), TRequestKind::BootCommand, false, 50, 5},
      {LeaveBootloaderRequest(), TRequestKind::NoReply, false, -1, -1},
      {RestartIntoBootloaderRequest(), TRequestKind::NoReply, false, -1, -1},
      {ModemChannelRequest(), TRequestKind::ModemSetup, false, 2, 1},
  };
  for (const TKindRow& R : Rows) {
    SCOPED_TRACE(int(R.Kind));
    const TRequestKindInfo I = RequestKindOf(R.Request.Bytes);
    EXPECT_EQ(I.Kind, R.Kind);
    EXPECT_EQ(I.OnlyReads, R.OnlyReads);
    EXPECT_EQ(I.Key.Command, R.KeyCommand);
    EXPECT_EQ(I.Key.Sub, R.KeySub);
    // a clearing request only reads, and its reply carries another key
    if (R.Kind != TRequestKind::NoReply) {
      const TRequestFrame C = ClearingRequest(R.Request.Bytes);
      EXPECT_TRUE(RequestKindOf(C.Bytes).OnlyReads || RequestKindOf(C.Bytes).Kind == TRequestKind::ModemSetup);
      EXPECT_FALSE(C.Reply().Overlaps(I.Key));
    }
  }
}

// A confirmation on a feature wire: copies of another request's reply (a reply delivered two or
// three times) must not agree into the answer. Each row: the reads of block 2 after blocks 0 and 1
// were answered, as (the first data byte, ms after the read's send, ...); the value agreed on (-1:
// none yet). Block 2's reply, equal to block 0's answer, needs three agreeing replies on a feature
// wire (it cannot show how often it delivered a report) and on a queued wire seen to repeat; on
// one not seen to, two.
TEST(ReplyRuleTest, CopiesOfAnotherRequestsReplyDoNotAgree) {
  // A read of block 2: its reply's data byte, how long after its send it came, whether it was equal
  // to the report just before it on the wire, the data byte of a reply cut short seen before it,
  // that of a whole reply of its key shown before its send (while the shown report was cleared),
  // and that of a report equal to another request's answer, held in the same send and passed over
  // for the reply.
  struct TRead {
    uint8_t D;
    uint32_t Ms;
    bool SameAsBefore = false;
    int CutShort = -1, ShownBefore = -1, PassedOver = -1;
  };
  struct TCopyRow {
    const char* Name;
    bool Queued, WireShowedCopies;
    std::vector<TRead> Reads;
    int Agreed;
    // how long the replies proven on their own before block 2's took (block 1's, then blocks after it)
    std::vector<uint32_t> ProvenMs = {5};
    // block 2 is read for a caller that proves what it reads by itself (a log download)
    bool CallerProves = false;
  };
  const TRequestFrame B0 = LogDataBlockRequest(0, 0), B1 = LogDataBlockRequest(0, 50), B2 = LogDataBlockRequest(0, 100);
  const TCopyRow Rows[] = {
      {"replies equal to other requests' answers that differ: each adds one to the agreement needed",
       false,
       false,
       {{7, 5}, {9, 5}, {7, 5}, {7, 5}},
       -1},
      {"... and enough agree after all", false, false, {{7, 5}, {9, 5}, {7, 5}, {7, 5}, {7, 5}}, 7},
      {"two replies in the round trip equal to another request's answer, on a feature wire that has shown "
       "no copies: they do not agree (copies equal to the report shown do not show)",
       false,
       false,
       {{7, 5}, {7, 5}},
       -1},
      {"... three do", false, false, {{7, 5}, {7, 5}, {7, 5}}, 7},
      {"... two do for a caller that proves what it reads by itself (its proof reads the block again after a "
       "fence)",
       false,
       false,
       {{7, 5}, {7, 5}},
       7,
       {5},
       true},
      {"copies come late on a wire that showed copies: they do not count", false, true, {{7, 90}, {7, 70}}, -1},
      {"... two replies in the round trip do not: copies may come in it as well",
       false,
       true,
       {{7, 90}, {7, 70}, {7, 5}, {7, 5}},
       -1},
      {"... three do", false, true, {{7, 90}, {7, 70}, {7, 5}, {7, 5}, {7, 5}}, 7},
      {"... two in the round trip do for a caller that proves what it reads by itself, the late ones still not",
       false,
       true,
       {{7, 90}, {7, 70}, {7, 5}, {7, 5}},
       7,
       {5},
       true},
      {"copies come late on a wire whose replies come in time: they do not count",
       false,
       false,
       {{7, 90}, {7, 70}, {7, 80}},
       -1},
      {"a late reply counts once two replies proven on their own came late (the wire has slowed)",
       false,
       false,
       {{7, 300}, {7, 250}, {7, 280}},
       7,
       {90, 180}},
      {"... one alone does not (a single reply the device delayed)",
       false,
       false,
       {{7, 300}, {7, 250}, {7, 280}},
       -1,
       {90}},
      {"a reply cut short that begins no value read adds one to the agreement needed",
       false,
       false,
       {{7, 5}, {7, 5, false, 3}, {7, 5}},
       -1},
      {"... one that begins the value does not", false, false, {{7, 5}, {7, 5, false, 7}, {7, 5}}, 7},
      {"a reply of its key shown before a read's send that differs adds one to the agreement needed",
       false,
       false,
       {{7, 5}, {7, 5, false, -1, 3}, {7, 5}},
       -1},
      {"... one equal to the value does not", false, false, {{7, 5}, {7, 5, false, -1, 7}, {7, 5}}, 7},
      {"a report held and passed over for the reply after it in one send adds one to the agreement needed",
       false,
       false,
       {{7, 5}, {7, 5, false, -1, -1, 9}, {7, 5}},
       -1},
      {"... and enough agree after all", false, false, {{7, 5}, {7, 5, false, -1, -1, 9}, {7, 5}, {7, 5}}, 7},
      {"seven reads that bring one value and nothing else seen prove it, however many came as copies do",
       false,
       true,
       {{7, 90}, {7, 70}, {7, 90}, {7, 70}, {7, 90}, {7, 70}, {7, 90}},
       7},
      {"... not with a reply of its key that differs shown before a read's send",
       false,
       true,
       {{7, 90}, {7, 70}, {7, 90}, {7, 70, false, -1, 4}, {7, 90}, {7, 70}, {7, 90}},
       -1},
      {"input reports that repeat: two replies in the round trip equal to one request's answer do not agree "
       "(that reply may come more than once)",
       true,
       true,
       {{7, 5}, {7, 5}},
       -1},
      {"... a reply sooner than the wire's fastest round trip does not count",
       true,
       true,
       {{7, 5}, {7, 1}, {7, 5}, {7, 1}},
       -1},
      {"... nor for a caller that proves what it reads by itself (every delivery comes: two copies of one reply)",
       true,
       true,
       {{7, 5}, {7, 5}},
       -1,
       {5},
       true},
      {"... one in the round trip does", true, true, {{7, 5}, {7, 1}, {7, 5}, {7, 5}}, 7},
      {"... one equal to the report just before it does not", true, true, {{7, 5}, {7, 5}, {7, 5, true}}, -1},
      {"input reports not seen to repeat: one equal to the report before it counts",
       true,
       false,
       {{7, 5}, {7, 5, true}},
       7},
  };
  for (const TCopyRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TReplyRule Rule;
    Rule.SetWire(Row.Queued);
    uint32_t Now = 0;
    // Sends R at Now and takes its reply D Ms later: whether taken.
    auto Read = [&](const TRequestFrame& R, const TRead& X) {
      Rule.Begin(R.Bytes, Len);
      if (X.ShownBefore >= 0) Rule.SeenBefore(SeenOf(ReplyTo(R, uint8_t(X.ShownBefore))));
      Rule.Sent(R.Bytes, Len, Now);
      if (X.CutShort >= 0) {
        auto Part = ReplyTo(R, uint8_t(X.CutShort));
        Part.resize(12);
        EXPECT_EQ(Rule.Weigh(SeenOf(Part)).Reason, TReplyReason::CutShort);
      }
      Now += X.Ms;
      const auto Held = ReplyTo(R, uint8_t(X.PassedOver));
      if (X.PassedOver >= 0) {
        EXPECT_TRUE(Rule.WeighNew(SeenOf(Held)).EqualsAnother());
      }
      const auto A = ReplyTo(R, X.D);
      auto Seen = SeenOf(A);
      Seen.SameAsBefore = X.SameAsBefore;
      Seen.AfterHeld = X.PassedOver >= 0;
      const bool Took = Rule.Take(Seen);
      if (Took && X.PassedOver >= 0) Rule.PassedOver(SeenOf(Held));
      if (Took) Rule.TookAt(Now, Now);
      Now += 5;
      return Took;
    };
    ASSERT_TRUE(Read(B0, {7, 5}));
    ASSERT_TRUE(Read(B1, {9, Row.ProvenMs[0]}));
    for (size_t i = 1; i < Row.ProvenMs.size(); ++i)
      ASSERT_TRUE(Read(LogDataBlockRequest(0, uint32_t(1000 + 50 * i)), {uint8_t(20 + i), Row.ProvenMs[i]}));
    if (Row.WireShowedCopies && Row.Queued) Rule.NoteDeliveries(4, 3);  // a report delivered twice
    if (Row.WireShowedCopies && !Row.Queued) {
      // block 1's answer taken for another block, whose own reply proves it a copy
      const TRequestFrame B3 = LogDataBlockRequest(0, 150);
      ASSERT_TRUE(Read(B3, {9, 5}));
      Rule.StartConfirming(ReplyTo(B3, 9).data());
      ASSERT_TRUE(Read(B3, {3, 5}));
      EXPECT_TRUE(Rule.ReadAgain(ReplyTo(B3, 3).data()));
      Rule.StopConfirming();
    }
    Rule.CallerProves(Row.CallerProves);
    ASSERT_TRUE(Read(B2, Row.Reads[0]));
    ASSERT_FALSE(Rule.Proven());
    Rule.StartConfirming(ReplyTo(B2, Row.Reads[0].D).data());
    const std::vector<uint8_t>* Agreed = nullptr;
    for (size_t i = 1; i < Row.Reads.size(); ++i) {
      ASSERT_TRUE(Rule.MayReadAgain(int(i) - 1));
      ASSERT_TRUE(Read(B2, Row.Reads[i]));
      ASSERT_FALSE(Rule.ReadAgain(ReplyTo(B2, Row.Reads[i].D).data()));
    }
    Agreed = Rule.Agreement();
    EXPECT_EQ(Agreed ? int((*Agreed)[5]) : -1, Row.Agreed);
    Rule.StopConfirming();
  }
}

namespace {
// A reply to block request R carrying the two data bytes of N (distinct blocks, distinct data).
std::vector<uint8_t> BlockReply(const TRequestFrame& R, uint32_t N) {
  auto B = ReplyTo(R, uint8_t(N));
  B[6] = uint8_t(N >> 8);
  return B;
}
}  // namespace

// How long a send's own reply is due, from the round trips a wire showed: a confirming read on a
// feature wire holds a report that may be a copy until then, so it is what every such read costs.
// It reaches the latest of the wire's recent replies, not the estimate's bound (the estimate and
// four deviations, half again past the latest reply of a wire whose every reply is late by another
// amount), and a few slow replies widen it only until enough ordinary ones followed.
TEST(ReplyRuleTest, ASendsOwnReplyIsDueUntilTheWiresLatestRecentReply) {
  struct TDueRow {
    const char* Name;
    // the round trips of the replies proven, in order: Count of them drawn from Lo..Hi, then Slow
    // of SlowMs, then After more drawn from Lo..Hi
    int Count, Lo, Hi, Slow = 0, SlowMs = 0, After = 0;
    // the hold's end after a confirming read's send, in ticks from that send: at least, at most
    uint32_t AtLeast, AtMost;
  };
  const TDueRow Rows[] = {
      // the estimate about 205 ms and its deviation about 100: its bound alone is about 610 ms
      {"every reply 0-400 ms late", 64, 5, 405, 0, 0, 0, 380, 415},
      {"a clean wire", 64, 3, 8, 0, 0, 0, 8, 20},
      {"fewer replies measured than it keeps: the estimate's bound", 8, 5, 5, 0, 0, 0, 15, 16},
      {"three slow replies among ordinary ones widen it", 40, 5, 45, 3, 1500, 4, 1000, 3010},
      {"... and 32 ordinary ones after them bring it back", 40, 5, 45, 3, 1500, 32, 40, 55},
  };
  const TRequestFrame Copied = LogDataBlockRequest(0, 0), Confirmed = LogDataBlockRequest(0, 50);
  for (const TDueRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TReplyRule Rule;
    Rule.SetWire(false);
    uint32_t Now = 1000, X = 2026, N = 10;
    auto Prove = [&](uint32_t Ms) {
      const TRequestFrame R = LogDataBlockRequest(1, 50 * N);
      Rule.Begin(R.Bytes, Len);
      Rule.Sent(R.Bytes, Len, Now);
      ASSERT_TRUE(Rule.Take(SeenOf(BlockReply(R, N++))));
      Now += Ms;
      Rule.TookAt(Now, Now);
      ASSERT_TRUE(Rule.Proven());
      Now += 5;
    };
    auto Draw = [&] { return uint32_t(Row.Lo + (X = X * 1103515245u + 12345u) / 65536 % uint32_t(Row.Hi - Row.Lo + 1)); };
    for (int i = 0; i < Row.Count; ++i) Prove(Draw());
    for (int i = 0; i < Row.Slow; ++i) Prove(uint32_t(Row.SlowMs));
    for (int i = 0; i < Row.After; ++i) Prove(Draw());
    // a block answered; another's reply equal to it, taken unproven and confirmed: the confirming
    // read's report equal to it is held until the send's own reply is no longer due
    Rule.Begin(Copied.Bytes, Len);
    Rule.Sent(Copied.Bytes, Len, Now);
    ASSERT_TRUE(Rule.Take(SeenOf(ReplyTo(Copied, 7))));
    Rule.Begin(Confirmed.Bytes, Len);
    Rule.Sent(Confirmed.Bytes, Len, Now);
    ASSERT_TRUE(Rule.Take(SeenOf(ReplyTo(Confirmed, 7))));
    ASSERT_FALSE(Rule.Proven());
    Rule.StartConfirming(ReplyTo(Confirmed, 7).data());
    Rule.Begin(Confirmed.Bytes, Len);
    Rule.Sent(Confirmed.Bytes, Len, Now);
    const auto Again = ReplyTo(Confirmed, 7);
    const TReplyRule::TVerdict V = Rule.WeighNew(SeenOf(Again));
    const TReplyRule::THold H = Rule.Hold(V, Now + 1);
    ASSERT_TRUE(H.Held);
    EXPECT_GE(H.Until - Now, Row.AtLeast);
    EXPECT_LE(H.Until - Now, Row.AtMost);
    Rule.StopConfirming();
  }
}
