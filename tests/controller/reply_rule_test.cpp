// The reply rule alone (no device, no link): one row per reason a verdict can name, each from
// the shortest history of requests and replies that leads to it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controller/reply_ledger.h"
#include "controller/requests.h"

using namespace controller;

namespace {
constexpr size_t Len = 65;

std::vector<uint8_t> Bytes(const TRequestFrame& R) {
  std::vector<uint8_t> B(R.Bytes, R.Bytes + Len);
  return B;
}
// A feature reply to R (command echo in byte 3, the sub-key in byte 4) whose data start with D.
std::vector<uint8_t> ReplyTo(const TRequestFrame& R, uint8_t D) {
  std::vector<uint8_t> B(Len, 0);
  const TReplyKey K = R.Reply();
  B[3] = uint8_t(K.Command);
  B[4] = uint8_t(K.Sub < 0 ? 0 : K.Sub);
  B[5] = D;
  return B;
}

struct TRow {
  const char* Name;
  bool Queued;
  // the history before the report judged, the report, and how the transport saw it
  std::function<std::vector<uint8_t>(TReplyLedger&)> History;
  TReplyLedger::TSeen Seen;
  TReplyLedger::TKind Kind;
  TReplyReason Reason;
  std::string Text;
};

void Send(TReplyLedger& L, const TRequestFrame& R, uint32_t Now = 0) {
  const auto B = Bytes(R);
  L.Sent(B.data(), B.size(), R.Reply(), Now);
}
void Answer(TReplyLedger& L, const TRequestFrame& R, uint8_t D) {
  Send(L, R);
  const auto A = ReplyTo(R, D);
  L.Taken(A.data(), A.size());
}
}  // namespace

TEST(ReplyRuleTest, EveryVerdictNamesItsReason) {
  const TRequestFrame B0 = LogDataBlockRequest(0, 0), B1 = LogDataBlockRequest(0, 50), B2 = LogDataBlockRequest(0, 100);
  const uint8_t Packet[32] = {};
  const TRow Rows[] = {
      {"the first reply of its key after the send",
       false,
       [&](TReplyLedger& L) {
         Send(L, B0);
         return ReplyTo(B0, 1);
       },
       {},
       TReplyLedger::vAnswer,
       TReplyReason::FirstReplyAfterSend,
       "Answer: first reply after send 1"},
      {"equal to the answer of a request taken lately (a copy, or an equal block)",
       true,
       [&](TReplyLedger& L) {
         Answer(L, B0, 7);
         Send(L, B1);
         return ReplyTo(B0, 7);
       },
       {},
       TReplyLedger::vUnproven,
       TReplyReason::EqualsRecentAnswer,
       "Unproven: equals the answer of request 1 (doubt 1)"},
      {"equal to the answers of two requests taken lately, on a wire seen to repeat (either may come again)",
       true,
       [&](TReplyLedger& L) {
         Answer(L, B0, 7);
         Answer(L, B1, 7);
         L.SetRepeats(true);
         Send(L, B2);
         return ReplyTo(B0, 7);
       },
       {},
       TReplyLedger::vUnproven,
       TReplyReason::EqualsRecentAnswer,
       "Unproven: equals the answer of request 2 (doubt 2)"},
      {"equal to the known answer of a request still owed, this one's unknown",
       false,
       [&](TReplyLedger& L) {
         Send(L, B0);  // its wait gave up
         L.NoReply();
         Answer(L, B0, 7);  // the retry's reply: B0 still owes the first send's
         Send(L, B1);
         return ReplyTo(B0, 7);
       },
       {},
       TReplyLedger::vUnproven,
       TReplyReason::EqualsOwedAnswer,
       "Unproven: equals the known answer of owed request 1 (doubt 1)"},
      {"another request of its key owes a reply whose answer is unknown",
       false,
       [&](TReplyLedger& L) {
         Send(L, B0);
         L.NoReply();
         Send(L, B1);
         return ReplyTo(B1, 3);
       },
       {},
       TReplyLedger::vUnproven,
       TReplyReason::OthersOwed,
       "Unproven: other requests of its key owe replies (doubt 1)"},
      {"a new report while one that may be a copy is held",
       true,
       [&](TReplyLedger& L) {
         Answer(L, B0, 7);
         Send(L, B1);
         return ReplyTo(B1, 8);
       },
       {.AfterHeld = true},
       TReplyLedger::vUnproven,
       TReplyReason::FollowsHeldCopy,
       "Unproven: came after a report held as a possible copy 2 (doubt 1)"},
      {"the late reply of an owed request whose answer is known",
       true,
       [&](TReplyLedger& L) {
         Send(L, B0);
         L.NoReply();
         Answer(L, B0, 7);
         Send(L, B1);
         return ReplyTo(B0, 7);
       },
       {},
       TReplyLedger::vStale,
       TReplyReason::LateReplyOf,
       "Stale: late reply of request 1"},
      {"equal to the known answer of an owed request of another sub-key (a firmware packet's wait sees the "
       "status the clearing asked): that one's late reply, no doubt on this one's",
       false,
       [&](TReplyLedger& L) {
         const TRequestFrame Status = BootStatusRequest(42);
         Send(L, Status);
         L.NoReply();
         Answer(L, Status, 0);  // the retry's reply: the status still owes the first send's
         Send(L, BootPacketRequest(0, 0, Packet));
         return ReplyTo(Status, 0);
       },
       {.Command = 50},
       TReplyLedger::vStale,
       TReplyReason::LateReplyOf,
       "Stale: late reply of request 1"},
      {"queued before the request left",
       true,
       [&](TReplyLedger& L) {
         Send(L, B0);
         L.NoReply();
         Answer(L, B0, 7);
         return ReplyTo(B0, 7);
       },
       {.QueuedBeforeSend = true},
       TReplyLedger::vStale,
       TReplyReason::QueuedBeforeSend,
       "Stale: queued before send 1"},
      {"the report shown before the send, shown still",
       false,
       [&](TReplyLedger& L) {
         Answer(L, B0, 7);
         Send(L, B1);
         return ReplyTo(B0, 7);
       },
       {.StillShown = true},
       TReplyLedger::vStale,
       TReplyReason::StillShown,
       "Stale: the report shown before the send"},
      {"cut short",
       false,
       [&](TReplyLedger& L) {
         Send(L, B0);
         auto R = ReplyTo(B0, 1);
         R.resize(21);
         return R;
       },
       {},
       TReplyLedger::vStale,
       TReplyReason::CutShort,
       "Stale: cut short"},
      {"another request's key",
       false,
       [&](TReplyLedger& L) {
         Send(L, B0);
         return ReplyTo(PingRequest(4), 1);
       },
       {},
       TReplyLedger::vStale,
       TReplyReason::OtherKey,
       "Stale: another request's key"},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TReplyLedger L;
    L.SetQueued(R.Queued);
    const std::vector<uint8_t> Report = R.History(L);
    TReplyLedger::TSeen Seen = R.Seen;
    Seen.Report = Report.data();
    Seen.Length = Report.size();
    Seen.ReportLength = Len;
    Seen.KeyAt = 3;
    Seen.Command = R.Seen.Command >= 0 ? R.Seen.Command : 7;
    const TReplyLedger::TVerdict V = L.Weigh(Seen);
    EXPECT_EQ(V.Kind, R.Kind);
    EXPECT_EQ(V.Reason, R.Reason);
    EXPECT_EQ(V.Text(), R.Text);
  }
  // Replies to distinct sends that agree prove the answer.
  TReplyLedger L;
  Send(L, B0);
  L.NoReply();
  Send(L, B2);
  const auto A = ReplyTo(B2, 9);
  const TReplyLedger::TVerdict V = L.Agreed(A.data(), A.size(), 2);
  EXPECT_EQ(V.Reason, TReplyReason::ProvenByAgreement);
  EXPECT_EQ(V.Text(), "Answer: proven by agreeing replies 2");
  EXPECT_EQ(L.Owed(), 1);  // B0's reply is still owed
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
