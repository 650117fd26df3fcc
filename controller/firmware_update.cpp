#include "controller/firmware_update.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "controller/link.h"
#include "controller/link_backoff.h"
#include "controller/requests.h"
#include "controller/ui_dispatch.h"

namespace controller {
namespace {
// "v2.5": the firmware version a bootloader's status reply reports
std::string ReportedVersion(const TReplyView& Reply) {
  return "v" + std::to_string(Reply.Data(4)) + "." + std::to_string(Reply.Data(5));
}

// Clears the flag however the scope ends.
struct TClearedAtEnd {
  std::atomic<bool>& Flag;
  ~TClearedAtEnd() { Flag = false; }
};

// How long a packet's acknowledgement is waited for after each of its sends (the bootloader answers
// in it), and its status.
constexpr int PacketWaitMs = 500, StatusWaitMs = 200;

}  // namespace

// What the transfer (the packets and the checksum request) learns of the bootloader as it goes.
struct TFirmwareTransfer {
  // Its acknowledgements name their packets (seen on a packet after the first: packet 0's number is
  // zeros, as one that leaves the bytes alone shows them).
  bool NamesPackets = false;
  // It answered a status request in the transfer (the update's own, or the link's clearing request
  // before a packet): Cleared, the link's count of answered clearing requests when the transfer began.
  bool StatusHeard = false;
  uint64_t Cleared = 0;
  bool AnswersStatus(TLink& Link) {
    return StatusHeard = StatusHeard || Link.ClearingsAnswered() > Cleared;
  }
};

namespace {
// Before a request of the transfer goes again, its reply missing: the device's status is asked (its
// wait may bring the late reply instead, and the status shown lets the next reply show). A
// bootloader need not answer its status during a transfer (nothing in the exchange asks it to): the
// request goes again whether or not it does. But a device seen to answer it in this transfer is
// asked until it does, as is any before the request's last send, for as long as a silent device is
// given from the request's first send: one deaf for a while (a USB reset, a radio drop) gets the
// request once it hears again. True when the device answered; Heard: the reply.
bool AwaitDevice(TLink& Link, TFirmwareTransfer& T, uint32_t FirstSend, bool LastSend, TReplyView& Heard) {
  for (;;) {
    const bool TimeUp = LinkTicks() - FirstSend >= ScaledMs(SilentDeviceMs);
    if (Link.Transact(BootStatusRequest(42), StatusWaitMs, &Heard)) {
      if (Heard.Status() == 0) T.StatusHeard = true;
      return true;
    }
    if (TimeUp || Link.CurrentDevice.load() == nullptr || (!LastSend && !T.AnswersStatus(Link))) return false;
  }
}

// The verification request: image size, checksum and version.
TRequestFrame VerifyRequest(const TFirmwareImage& Image) {
  return BootVerifyRequest(uint32_t(Image.Size), Image.Crc, Image.Major, Image.Minor);
}

}  // namespace

std::string TFirmwareUpdater::NoAnswer(int Step) const {
  return std::string(FWindow == TFirmwareWindow::Selka ? "Устройство не отвечает! ("
                                                       : "Контроллер не отвечает! (") +
         std::to_string(Step) + ")";
}

bool TFirmwareUpdater::StopAsked(const TFirmwareCallbacks& C) const {
  if (!FirmwareStopFlag) return false;
  CallIfSet(C.Message, "Обновление прошивки прервано");
  CallIfSet(C.Status, "Обновление прошивки прервано");
  CallIfSet(C.Progress, 0);
  return true;
}

bool TFirmwareUpdater::CheckUpdateRequest(const TFirmwareImage& Image, int Kind,
                                          std::vector<std::string>& Memo, std::string& Refusal) const {
  Refusal.clear();
  if (!Image.Loaded) {
    Refusal = "Не выбран файл прошивки!";
    return false;
  }
  char Hex[16];
  std::snprintf(Hex, sizeof Hex, "%08X", Image.Id);
  Memo.push_back("DeviceType: " + std::to_string(Kind));
  Memo.push_back(std::string("FwID: ") + Hex + "   " + std::to_string(int32_t(Image.Id)));
  bool Kinds = Kind == dkModem || (Kind == dkBootloader && FWindow == TFirmwareWindow::Selka);
  if (!Kinds) return false;
  if (!AcceptsImage(Image, Kind)) {
    Refusal = "Выбран не верный файл прошивки!";
    return false;
  }
  return true;
}

bool TFirmwareUpdater::AcceptsImage(const TFirmwareImage& Image, int Kind) const {
  if (Kind == dkModem) return Image.Id == FirmwareIdModem;
  if (Kind == dkBootloader && FWindow == TFirmwareWindow::Selka) return Image.Id == FirmwareIdUsbBootloader;
  return false;
}

void TFirmwareUpdater::BootStatusPoll(TLink& Link, const TFirmwareCallbacks& C) {
  if (Link.DeviceKind.load() != dkModem) return;
  TLinkJob Job(Link, dkModem, TJobWait::IfFree);  // another window's job holds the link: no poll this time
  if (!Job.Held()) return;
  if (FLinkChanged.exchange(false)) {
    FShowsConnected = false;
    FirmwareAnswerCounter = 0;
  }
  bool Tarvo = FWindow == TFirmwareWindow::Tarvo;
  TReplyView Reply;
  if (!Link.Transact(BootStatusRequest(10), 100, &Reply)) {
    if (FirmwareAnswerCounter > 0) {
      --FirmwareAnswerCounter;
    } else if (Link.ControllerConnected || FShowsConnected) {
      // The connected flag is shared with the other link windows: this window's own panel
      // and version label follow its own polls, whichever window changed the flag first.
      Link.ControllerConnected = false;
      FShowsConnected = false;
      CallIfSet(C.Panel, Tarvo ? kLogOrange : kLogYellow,
           Tarvo ? "Контроллер не подключен" : "Устройство не подключено");
      CallIfSet(C.VersionLabel, "---");
    }
    return;
  }
  if (Reply.Status() != 0) return;
  CallIfSet(C.BootloaderAnswered);
  const std::string Version = ReportedVersion(Reply);
  // the controller shown connected got new firmware (an update, the main program left to): the
  // label follows what it reports now
  if (FShowsConnected && Version != FShownVersion) {
    FShownVersion = Version;
    CallIfSet(C.VersionLabel, Version);
  }
  if (FirmwareAnswerCounter < 3) ++FirmwareAnswerCounter;
  else ShowAnswering(Link, &Reply, C);
}

void TFirmwareUpdater::ShowAnswering(TLink& Link, const TReplyView* Reply, const TFirmwareCallbacks& C) {
  if (FLinkChanged.exchange(false)) FShowsConnected = false;
  // the connected flag is the modem's controller's, shared with the other link windows
  const bool Modem = Link.DeviceKind.load() == dkModem;
  if (FShowsConnected && (!Modem || Link.ControllerConnected)) return;
  FirmwareAnswerCounter = 5;
  if (Modem) Link.ControllerConnected = true;
  FShowsConnected = true;
  CallIfSet(C.Panel, kLogGreen,
            FWindow == TFirmwareWindow::Tarvo || !Modem ? "Контроллер подключен" : "Устройство подключено");
  // (an empty one is shown by the next poll that reports the version)
  FShownVersion = Reply && Modem ? ReportedVersion(*Reply) : std::string();
  if (!FShownVersion.empty()) CallIfSet(C.VersionLabel, FShownVersion);
  if (Modem) CallIfSet(C.ThirdChannelOff);
}

void TFirmwareUpdater::ConnectToBootloader(TLink& Link, const TFirmwareCallbacks& C) {
  TLinkJob Job(Link, true, false);  // the Selka restarts into its bootloader in the middle of it
  Link.StartAfresh();
  bool Tarvo = FWindow == TFirmwareWindow::Tarvo;
  // the status line follows the panel: what it said of an earlier job (the controller back in its
  // main program, an update's end) is over
  CallIfSet(C.Panel, kLogBlue, "Подключение к контроллеру");
  FShowsConnected = false;  // the next answer shows the controller connected again
  CallIfSet(C.Status, "Подключение к контроллеру");
  if (!Tarvo && Link.DeviceKind.load() == dkSelka) {
    const TRequestFrame Restart = RestartIntoBootloaderRequest();
    for (int i = 0; i < 2; ++i) {
      Link.SendOnly(Restart);
      LinkSleep(50);
    }
  }
  uint32_t Start = LinkTicks();
  auto Marked = [&] { return C.CheckMark ? C.CheckMark() : false; };
  while (Marked() && !FirmwareStopFlag) {
    uint32_t Elapsed = LinkTicks() - Start;
    CallIfSet(C.Progress, std::min(100, int(std::nearbyint(Elapsed / (200.0 * LinkTimeScale())))));
    if (Elapsed > ScaledMs(19999)) CallIfSet(C.SetCheckMark, false);
    LinkSleep(10);
    int Kind = Link.DeviceKind.load();
    TReplyView Reply;
    bool Polls = Tarvo ? Kind == dkModem : (Kind == dkBootloader || Kind == dkSelka);
    if (Polls && Link.Transact(BootStatusRequest(10).Expecting(0), 200, &Reply)) {
      if (Tarvo) CallIfSet(C.Message, "Подключено!");
      if (Tarvo || Kind == dkBootloader) {
        ShowAnswering(Link, &Reply, C);
        CallIfSet(C.Status, "Контроллер подключен");
      }
      CallIfSet(C.SetCheckMark, false);
    }
  }
  CallIfSet(C.Progress, 0);
}

bool TFirmwareUpdater::SendPacket(TLink& Link, const TRequestFrame& R, int B, int Blocks, TFirmwareTransfer& T,
                                  const TFirmwareCallbacks& C) const {
  TReplyView Reply;
  const uint32_t FirstSend = LinkTicks();
  bool Heard = true;  // the device answered before this send
  for (int Send = 1; Send <= 3; ++Send) {
    if (Send > 1) {
      Heard = AwaitDevice(Link, T, FirstSend, Send == 3, Reply);
      // the acknowledgement that names the packet, come late in the status's wait
      if (Heard && T.NamesPackets && Reply.Status() == 3 && int(Reply.Data16(0)) == B) return true;
      if (Link.CurrentDevice.load() == nullptr) break;  // a device gone from the bus is not waited for
      CallIfSet(C.Message, "Повторний пакет! (3)");
    }
    // An acknowledgement is trusted: the image's checksum proves what the packets brought. (A status
    // or an installation state that comes instead is the late reply to a read of the update's own or
    // to the link's clearing request, not the packet's answer: the packet goes again, as after none.)
    if (Link.Read(R, Heard ? PacketWaitMs : LongestRetryWaitMs, &Reply)) {
      if (Reply.Status() == 3) {
        if (B > 0 && int(Reply.Data16(0)) == B) T.NamesPackets = true;
        return true;
      }
      if (Reply.Status() != 0 && Reply.Status() != 9) {
        CallIfSet(C.Message, "Не верный ответ! (3)");
        return false;
      }
    } else if (!T.NamesPackets && Link.ReplyMayHaveHidden() && !T.AnswersStatus(Link)) {
      // A bootloader whose acknowledgements name no packet and that answers no status in the
      // transfer: its acknowledgement equals the one it shows, which nothing it answers can clear,
      // so it cannot show. Taken as the exchange's own wait takes it, by its command.
      return true;
    }
    if (Link.CurrentDevice.load() == nullptr) break;
  }
  CallIfSet(C.Message, "Нет подтверждения блока " + std::to_string(B) + " из " + std::to_string(Blocks));
  CallIfSet(C.Message, NoAnswer(3));
  return false;
}

bool TFirmwareUpdater::RunFirmwareUpdate(TLink& Link, const TFirmwareImage& Image, const TFirmwareCallbacks& C,
                                         int For) {
  TLinkJob Job(Link, TDeviceKind(For));
  if (!Job.Reaches()) {
    CallIfSet(C.Message, NotConnectedText);
    return false;
  }
  TClearedAtEnd WritingEnds{Writing};
  auto Fail = [&] {
    CallIfSet(C.Status, "Ошибка обновления прошивки");
    CallIfSet(C.Progress, 0);
    return false;
  };
  // Nothing an update that failed left owed (its packets' unanswered sends) is waited for or
  // doubted in this one.
  Link.StartAfresh();
  TReplyView Reply;
  CallIfSet(C.Message, "----------------------------------");
  UpdateFinished = false;
  CallIfSet(C.Message, "> Запрос статуса!");
  CallIfSet(C.Status, "Запрос статуса");
  CallIfSet(C.Progress, 0);

  // Status, then erase: up to three sends each.
  struct TStep { uint8_t Sub; int Timeout; uint8_t Expect; int Code; };
  for (TStep S : {TStep{0, 200, 0, 1}, TStep{2, 5000, 2, 2}}) {
    if (S.Sub == 2) {
      if (StopAsked(C)) return false;
      Writing = true;
      ProgramCutOn = Link.DeviceKind.load();
      if (Link.DeviceKind.load() == dkModem) Link.SetModemControllerInBootloader(true);
      CallIfSet(C.Progress, 1);
      CallIfSet(C.Message, "> Очистка памяти");
      CallIfSet(C.Status, "Очистка памяти");
    }
    const TRequestFrame R = S.Sub == 2 ? BootEraseRequest() : BootStatusRequest(42);
    bool Answered = false;
    for (int Try = 0; Try < 3 && !Answered; ++Try) Answered = Link.Transact(R, S.Timeout, &Reply);
    if (!Answered) {
      CallIfSet(C.Message, NoAnswer(S.Code));
      return Fail();
    }
    if (Reply.Status() != S.Expect) {
      CallIfSet(C.Message, "Не верный ответ! (" + std::to_string(S.Code) + ")");
      return Fail();
    }
    if (S.Sub == 2) CallIfSet(C.Message, "Память успешно очищена!");
    else ShowAnswering(Link, nullptr, C);  // the version it reports is the one being replaced
  }

  CallIfSet(C.Progress, 2);
  CallIfSet(C.Message, "> Передача данных");
  CallIfSet(C.Status, "Загрузка прошивки");
  int Blocks = (Image.Size + 31) / 32;
  CallIfSet(C.Message, "  Блоков:" + std::to_string(Blocks));
  int Seq = 0, Shown = 2;
  TFirmwareTransfer T;
  T.Cleared = Link.ClearingsAnswered();
  for (int B = 0; B < Blocks; ++B) {
    if (StopAsked(C)) return false;
    uint8_t Packet[32];
    for (int i = 0; i < 32; ++i) {
      size_t At = size_t(B) * 32 + size_t(i);
      Packet[i] = At < size_t(Image.Size) ? Image.Image[At] : 0xFF;
    }
    const TRequestFrame R = BootPacketRequest(B, uint8_t(B == Blocks - 1 ? 7 : Seq), Packet);
    if (!SendPacket(Link, R, B, Blocks, T, C)) return Fail();
    Seq = Seq == 7 ? 0 : Seq + 1;
    int P = int(std::nearbyint(double(B) * 96.0 / Blocks + 2));
    if (P != Shown) {
      Shown = P;
      CallIfSet(C.Progress, P);
    }
  }

  if (StopAsked(C)) return false;
  CallIfSet(C.Message, "> Проверка контрольной суммы");
  CallIfSet(C.Status, "Проверка контрольной суммы");
  // sent again as a packet is
  const TRequestFrame V = VerifyRequest(Image);
  const uint32_t FirstVerify = LinkTicks();
  bool Answered = false, Heard = true;
  for (int Send = 1; Send <= 3 && !Answered; ++Send) {
    if (Send > 1) {
      Heard = AwaitDevice(Link, T, FirstVerify, Send == 3, Reply);
      if ((Answered = Heard && Reply.Status() == 4)) break;  // its answer, come late in the status's wait
      if (Link.CurrentDevice.load() == nullptr) break;
      CallIfSet(C.Message, "Повторний пакет! (4)");
    }
    Answered = Link.Transact(V, Heard ? 1000 : LongestRetryWaitMs, &Reply);
  }
  if (!Answered) {
    CallIfSet(C.Message, NoAnswer(4));
    return Fail();
  }
  if (Reply.Status() != 4) {
    CallIfSet(C.Message, "Не верный ответ! (4)");
    return Fail();
  }
  if (Reply.Data(0) != 1) {
    CallIfSet(C.Message, ">>> Контрольная сумма не совпала!");
    return Fail();
  }
  CallIfSet(C.Message, ">>> Контрольная сумма совпала!");
  ProgramCutOn = dkNone;

  CallIfSet(C.Progress, 99);
  CallIfSet(C.Message, "> Обновление программы");
  CallIfSet(C.Message, "> Обновление программы");
  CallIfSet(C.Status, "Обновление прошивки");
  Writing = false;  // the installation, once asked for, runs to its end
  // A missing or unexpected answer to the install command is noted, but the state polls
  // decide: the bootloader may be installing while its answer was lost.
  if (!Link.Transact(BootInstallRequest(), 15000, &Reply)) CallIfSet(C.Message, NoAnswer(5));
  else if (Reply.Status() != 5) CallIfSet(C.Message, "Не верный ответ! (5)");

  CallIfSet(C.Message, "> Ожидание обновления");
  int Result = 0;  // 0 unknown, 3 done, 4/5 errors
  for (int Pass = 0; Pass < 16 && Result == 0; ++Pass) {
    if (!Link.Transact(BootInstallStateRequest(), 1000, &Reply)) {
      CallIfSet(C.Message, "Обновление НЕТ ОТВЕТА");
      continue;
    }
    if (Reply.Status() != 9) continue;
    switch (Reply.Data(0)) {
      case 3: CallIfSet(C.Message, "Обновление успешно закончено"); Result = 3; break;
      case 4: CallIfSet(C.Message, "+++ Ошибка архивирования"); Result = 4; break;
      case 5: CallIfSet(C.Message, "+++ Ошибка обновления"); Result = 5; break;
      default: CallIfSet(C.Message, "Обновление..."); LinkSleep(900); break;
    }
  }
  if (Result != 3) {
    // An installation error, or no result after every pass, is not a finish.
    CallIfSet(C.Message, "----------------------------------");
    return Fail();
  }
  UpdateFinished = true;
  // the status line and the full bar stay, saying the update ended, as the message list does
  CallIfSet(C.Progress, 100);
  CallIfSet(C.Status, "Обновление успешно закончено");
  CallIfSet(C.Message, "----------------------------------");
  LinkSleep(500);
  return true;
}

void TFirmwareUpdater::RestoreFirmware(TLink& Link, const TFirmwareCallbacks& C, int For) {
  TLinkJob Job(Link, TDeviceKind(For));
  if (!Job.Reaches()) {
    CallIfSet(C.Message, NotConnectedText);
    return;
  }
  TReplyView Reply;
  CallIfSet(C.Message, "--- СТАРТ ВОСТАНОВЛЕНИЯ ПРОШИВКИ! ---");
  CallIfSet(C.Message, "> Запрос статуса!");
  bool Answered = false;
  for (int Try = 0; Try < 3 && !Answered; ++Try) Answered = Link.Transact(BootStatusRequest(42), 10000, &Reply);
  if (!Answered) {
    CallIfSet(C.Message, NoAnswer(1));
    return;
  }
  if (Reply.Status() != 0) {
    CallIfSet(C.Message, "Не верный ответ! (1)");
    return;
  }
  CallIfSet(C.Message, "Статус успешно получен!");
  int Kind = Link.DeviceKind.load();
  // the previous program back is a whole one
  auto Restored = [&] {
    CallIfSet(C.Message, "Прошивка успешно востановлена!");
    if (ProgramCutOn == Kind) ProgramCutOn = dkNone;
  };
  if (Kind == dkModem && FWindow == TFirmwareWindow::Selka) return;
  if (Kind == dkModem) {
    if (!Link.Transact(BootRestoreRequest(10), 200, &Reply)) {
      CallIfSet(C.Message, NoAnswer(1));
      return;
    }
    CallIfSet(C.Message, Reply.Status() == 6 ? "Восстановление запущено!" : "Не верный ответ! (1)");
    CallIfSet(C.Message, "> Востановление прошивки...");
    for (int Pass = 0; Pass < 11; ++Pass) {
      if (!Link.Transact(BootRestoreStateRequest(), 1000, &Reply)) CallIfSet(C.Message, NoAnswer(1));
      else if (Reply.Status() != 10) CallIfSet(C.Message, "Не верный ответ! (1)");
      else if (Reply.Data(0) == 1) Restored();
      else CallIfSet(C.Message, "Ощибка востановления прошивки!");
    }
    return;
  }
  CallIfSet(C.Message, "> Команда на востановление прошивки!");
  if (!Link.Transact(BootRestoreRequest(42), 200, &Reply)) CallIfSet(C.Message, NoAnswer(1));
  else if (Reply.Status() != 6) CallIfSet(C.Message, "Не верный ответ! (1)");
  else if (Reply.Data(0) == 1) Restored();
  else CallIfSet(C.Message, "Ошибка востановления прошивки!");
}

namespace {
// A request without a reply, sent behind other windows' polls but not behind their jobs.
TFirmwareUpdater::TSent SendBehindPolls(TLink& Link, const TRequestFrame& Request, int For) {
  TLinkJob Job(Link, TDeviceKind(For), TJobWait::BehindPolls);
  if (!Job.Held()) return TFirmwareUpdater::TSent::Busy;
  if (!Job.Reaches()) return TFirmwareUpdater::TSent::NotConnected;
  Link.SendOnly(Request);
  return TFirmwareUpdater::TSent::Sent;
}
}  // namespace

TFirmwareUpdater::TSent TFirmwareUpdater::LeaveBootloader(TLink& Link, int For) {
  const TSent Sent = SendBehindPolls(Link, LeaveBootloaderRequest(), For);
  if (Sent == TSent::Sent && For == dkModem) Link.SetModemControllerInBootloader(false);
  return Sent;
}

int TFirmwareUpdater::KindFor(int Current) const {
  if (FWindow == TFirmwareWindow::Tarvo || Current == dkModem) return dkModem;
  return dkBootloader;
}

TFirmwareUpdater::TSent TFirmwareUpdater::SendVerifyRequest(TLink& Link, const TFirmwareImage& Image, int For) {
  return SendBehindPolls(Link, VerifyRequest(Image), For);
}

}  // namespace controller
