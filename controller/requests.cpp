#include "controller/requests.h"

namespace controller {
namespace {
// A request to the controller: destination 3, radio address 18.
TRequestFrame ToController(uint8_t B2, uint8_t Cmd, uint8_t Sub) { return TRequestFrame(3, B2, 18, Cmd, Sub); }

TRequestFrame WithState(TRequestFrame R, uint8_t OutputState) {
  R.Bytes[6] = OutputState;
  R.Length = 7;
  return R;
}

void Put32(uint8_t* At, uint32_t V) {
  At[0] = uint8_t(V >> 24);
  At[1] = uint8_t(V >> 16);
  At[2] = uint8_t(V >> 8);
  At[3] = uint8_t(V);
}
}  // namespace

TRequestFrame::TRequestFrame(uint8_t Dest, uint8_t B2, uint8_t Addr, uint8_t Cmd, uint8_t Sub) {
  Bytes[1] = Dest;
  Bytes[2] = B2;
  Bytes[3] = Addr;
  Bytes[4] = Cmd;
  Bytes[5] = Sub;
}

namespace {
// The request kinds by command and sub-command (-1: any). KeySub: the sub-key of the reply (-1:
// any; -2: the request's own sub-command).
struct TKindRow {
  int Cmd, Sub;
  TRequestKind Kind;
  bool OnlyReads;
  int KeyCmd, KeySub;
};
constexpr int OwnSub = -2;
constexpr TKindRow KindRows[] = {
    {1, -1, TRequestKind::SettingsRead, true, 1, OwnSub},
    {2, -1, TRequestKind::SettingsWrite, false, 2, OwnSub},
    {8, -1, TRequestKind::Ping, true, 8, OwnSub},
    {7, 1, TRequestKind::LogRead, true, 7, -1},
    {7, 2, TRequestKind::LogRead, true, 7, -1},
    {7, 3, TRequestKind::LogRead, true, 7, -1},
    {7, -1, TRequestKind::LogErase, false, 7, -1},
    {10, 1, TRequestKind::TestPoll, true, 10, OwnSub},
    {11, 1, TRequestKind::TestPoll, true, 11, OwnSub},
    {12, 1, TRequestKind::TestPoll, true, 12, OwnSub},
    {10, -1, TRequestKind::TestCommand, false, 10, OwnSub},
    {11, -1, TRequestKind::TestCommand, false, 11, OwnSub},
    {12, -1, TRequestKind::TestCommand, false, 12, OwnSub},
    {13, -1, TRequestKind::TestCommand, false, 13, 2},
    {50, 0, TRequestKind::BootRead, true, 50, OwnSub},
    {50, 9, TRequestKind::BootRead, true, 50, OwnSub},
    {50, 10, TRequestKind::BootRead, true, 50, OwnSub},
    {50, 3, TRequestKind::BootPacket, false, 50, OwnSub},
    {50, 8, TRequestKind::NoReply, false, -1, -1},
    {50, -1, TRequestKind::BootCommand, false, 50, OwnSub},
    {254, -1, TRequestKind::NoReply, false, -1, -1},
};
}  // namespace

TRequestKindInfo RequestKindOf(const uint8_t* Request) {
  if (Request[1] == 2) return {TRequestKind::ModemSetup, false, {Request[2], 1}};
  for (const TKindRow& R : KindRows) {
    if (R.Cmd != Request[4] || (R.Sub >= 0 && R.Sub != Request[5])) continue;
    TRequestKindInfo I{R.Kind, R.OnlyReads, {}};
    if (R.KeyCmd >= 0) I.Key = {R.KeyCmd, R.KeySub == OwnSub ? Request[5] : R.KeySub};
    // The acknowledgement of a firmware packet names the packet (bytes 6-7 of the request): a
    // reply for one packet is never taken for another's.
    if (R.Kind == TRequestKind::BootPacket) I.Key.Packet = Request[6] << 8 | Request[7];
    return I;
  }
  return {TRequestKind::Unknown, false, {Request[4], Request[5]}};
}

bool OnlyMainProgramAnswers(const uint8_t* Request) {
  switch (RequestKindOf(Request).Kind) {
    case TRequestKind::SettingsRead:
    case TRequestKind::SettingsWrite:
    case TRequestKind::Ping:
    case TRequestKind::LogRead:
    case TRequestKind::LogErase:
    case TRequestKind::TestPoll:
    case TRequestKind::TestCommand:
      return Request[1] == 3;
    default:
      return false;
  }
}

bool IsCommandEcho(uint8_t B) {
  for (const TKindRow& R : KindRows)
    if (R.Cmd == B) return true;
  return false;
}

TRequestFrame ClearingRequest(const uint8_t* Request) {
  // The modem's own set-up is cleared by its other set-up (the modem answers both itself).
  const TRequestKind Kind = RequestKindOf(Request).Kind;
  if (Kind == TRequestKind::ModemSetup) return Request[2] == 1 ? ModemChannelRequest() : ModemAddressRequest();
  // A bootloader (on USB, or a Tarvo's through the modem): its status, or the installation
  // state when the status is to come; both only read.
  if (Request[4] == 50) return Request[5] == 0 ? BootInstallStateRequest() : BootStatusRequest(10);
  // A controller (on USB, or a Tarvo through the modem): a ping, or the reading of settings
  // block 2 when a ping is to come (every model has a block 2: a Morvin or a Selka has no block 3
  // and would leave the clearing request unanswered); both only read.
  return Kind == TRequestKind::Ping ? ReadSettingsBlockRequest(2) : PingRequest(4);
}

TReplyKey TRequestFrame::Reply() const { return ReplyKeyOf(Bytes); }

TReplyKey ReplyKeyOf(const uint8_t* Request) { return RequestKindOf(Request).Key; }

TRequestFrame ReadSettingsBlockRequest(uint8_t Block, uint8_t B2) { return ToController(B2, 1, Block); }
TRequestFrame WriteSettingsBlockRequest(uint8_t Block) { return ToController(42, 2, Block); }
TRequestFrame PingRequest(uint8_t B2) { return ToController(B2, 8, 1); }

// The modem takes bytes 1 to 3 only; 4 and 5 keep what the request before left there.
TRequestFrame ModemAddressRequest() {
  TRequestFrame R(2, 1, 18, 0, 0);
  R.Length = 4;
  R.Status = 1;
  return R;
}
TRequestFrame ModemChannelRequest() {
  TRequestFrame R(2, 2, 25, 0, 0);
  R.Length = 4;
  R.Status = 1;
  return R;
}

TRequestFrame LogSummaryRequest() { return ToController(7, 7, 1); }
TRequestFrame LogFileInfoRequest(uint8_t Index) {
  TRequestFrame R = ToController(8, 7, 2);
  R.Bytes[6] = Index;
  R.Length = 7;
  return R;
}
TRequestFrame LogDataBlockRequest(uint8_t Index, uint32_t Offset) {
  TRequestFrame R = ToController(14, 7, 3);
  R.Bytes[6] = Index;
  Put32(R.Bytes + 7, Offset);
  R.Length = 11;
  return R;
}
TRequestFrame EraseLogsRequest() { return ToController(4, 7, 4); }

TRequestFrame TestStatusRequest(uint8_t OutputState) {
  return WithState(ToController(4, 10, 1), OutputState).Expecting(1);
}
TRequestFrame FlashTestStatusRequest(uint8_t OutputState) { return WithState(ToController(4, 11, 1), OutputState); }
TRequestFrame SensorValuesRequest(uint8_t OutputState) { return WithState(ToController(4, 12, 1), OutputState); }
TRequestFrame RecordingRequest(bool On, uint8_t MaxSeconds) {
  TRequestFrame R = ToController(10, 10, 2);
  R.Bytes[6] = On ? 1 : 0;
  R.Bytes[7] = MaxSeconds;
  R.Length = 8;
  return R;
}
TRequestFrame IgniterRequest(int Igniter, bool On, int BurnTenths) {
  TRequestFrame R = ToController(10, 10, uint8_t(Igniter + 2));
  R.Bytes[6] = On ? 1 : 0;
  R.Bytes[7] = uint8_t(BurnTenths >> 8);
  R.Bytes[8] = uint8_t(BurnTenths);
  R.Length = 9;
  return R;
}
TRequestFrame FlashTestRequest(bool Start) {
  TRequestFrame R = ToController(4, 11, 2);
  R.Bytes[6] = Start ? 1 : 0;
  R.Length = 7;
  return R;
}
TRequestFrame GyroCalibrationRequest() { return ToController(4, 13, 1); }

TRequestFrame BootStatusRequest(uint8_t B2) { return ToController(B2, 50, 0); }
TRequestFrame BootEraseRequest() {
  TRequestFrame R = ToController(42, 50, 2);
  R.Bytes[6] = 255;
  R.Length = 7;
  return R;
}
TRequestFrame BootPacketRequest(int Block, uint8_t Sequence, const uint8_t* Bytes32) {
  TRequestFrame R = ToController(42, 50, 3);
  R.Bytes[6] = uint8_t(Block >> 8);
  R.Bytes[7] = uint8_t(Block);
  R.Bytes[8] = Sequence;
  for (int i = 0; i < 32; ++i) R.Bytes[9 + i] = Bytes32[i];
  R.Length = 41;
  return R;
}
TRequestFrame BootVerifyRequest(uint32_t Size, uint32_t Checksum, uint8_t Major, uint8_t Minor) {
  TRequestFrame R = ToController(42, 50, 4);
  R.Bytes[6] = uint8_t(Size >> 16);
  R.Bytes[7] = uint8_t(Size >> 8);
  R.Bytes[8] = uint8_t(Size);
  Put32(R.Bytes + 9, Checksum);
  R.Bytes[13] = Major;
  R.Bytes[14] = Minor;
  R.Length = 15;
  return R;
}
TRequestFrame BootInstallRequest() { return ToController(10, 50, 5); }
TRequestFrame BootInstallStateRequest() { return ToController(10, 50, 9); }
TRequestFrame BootRestoreRequest(uint8_t B2) { return ToController(B2, 50, 6); }
TRequestFrame BootRestoreStateRequest() { return ToController(10, 50, 10); }
TRequestFrame LeaveBootloaderRequest() { return ToController(42, 50, 8); }
TRequestFrame RestartIntoBootloaderRequest() {
  TRequestFrame R = ToController(42, 254, 0x5C);
  R.Bytes[6] = 0x37;
  R.Length = 7;
  return R;
}

}  // namespace controller
