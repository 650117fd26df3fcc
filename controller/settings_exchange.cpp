#include "controller/settings_exchange.h"

#include <cstring>

#include "controller/link.h"
#include "controller/requests.h"

namespace controller {
namespace {

void Say(const TSettingsCallbacks& C, const std::string& Text) {
  if (C.Message) C.Message(Text);
}
void Status(const TSettingsCallbacks& C, bool Ok, const std::string& Text) {
  if (C.Status) C.Status(Ok, Text);
}

// A job for another controller than the current device (the modem took over from the Selka the
// window is for) sends nothing: the window says its controller is not connected. The Morvin
// window has no status balloon: its message list says it.
bool NotConnected(const TSettingsCallbacks& C, bool InMessages = false) {
  if (InMessages) Say(C, NotConnectedText);
  else Status(C, false, NotConnectedText);
  return false;
}

// The outcome of one try. tRefused: a value of the block does not fit its field's coding (the
// window's check let it through); nothing was sent, and no try will do better.
enum TTry { tAccepted, tWrongBlock, tNoReply, tRefused };

TTry ReadTry(TLink& Link, uint8_t B2, int Block, const TSettingsBlock& Layout, const TSettingsCallbacks& C) {
  const TRequestFrame F = ReadSettingsBlockRequest(uint8_t(Block), B2);
  TReplyView Reply;
  if (!Link.Transact(F, 200, &Reply)) return tNoReply;
  if (Reply.BlockEcho() != Block) return tWrongBlock;
  TSettingsValues V;
  std::vector<std::string> Bad;
  DecodeBlock(Layout, Reply.Data(), V, &Bad);
  if (C.BlockRead) C.BlockRead(Block, V, Bad);
  return tAccepted;
}

// Writes one block; the request is built anew from the controls for every try. Bytes
// after the block's data are zeroed so no stale bytes of an earlier request travel. The
// pause before the send counts from the previous reply once the job has exchanged.
TTry WriteTry(TLink& Link, int Block, const TSettingsBlock& Layout, int TimeoutMs, int PauseMs, bool JobsFirst,
              const TSettingsCallbacks& C) {
  TRequestFrame F = WriteSettingsBlockRequest(uint8_t(Block));
  TSettingsValues V = C.BlockValues ? C.BlockValues(Block) : TSettingsValues{};
  try {
    EncodeBlock(Layout, V, F.Bytes + 6);
  } catch (const EFieldValueRefused& E) {
    Say(C, std::string("Недопустимое значение: ") + E.what());
    return tRefused;
  }
  F.Length = LinkBufferSize;
  if (PauseMs) JobsFirst ? LinkSleep(PauseMs) : Link.PauseAfterReply(PauseMs);
  TReplyView Reply;
  if (!Link.Transact(F, TimeoutMs, &Reply)) return tNoReply;
  return Reply.BlockEcho() == Block ? tAccepted : tWrongBlock;
}

}  // namespace

bool PingTarvo(TLink& Link, const TPingCallbacks& C) {
  TLinkJob Job(Link, dkModem, TJobWait::IfFree);  // another window's job holds the link: no ping this time
  if (!Job.Held()) return false;
  bool Ok = Link.Transact(PingRequest(3).Expecting(1), 50);
  // A controller that never answers is said so in bounded time (the ping's wait grows with a wire
  // whose replies come late, so one that answers late is not taken for one that never does).
  const int64_t Now = LinkTicks();
  if (Ok || Link.ControllerConnected) {
    Link.PingUnansweredSince = -1;
  } else if (Link.PingUnansweredSince < 0) {
    Link.PingUnansweredSince = Now;
  } else if (Now - Link.PingUnansweredSince >= int64_t(ScaledMs(PingNoAnswerMs))) {
    Link.PingUnansweredSince = -1;
    if (C.NotAnswering) C.NotAnswering();
  }
  if (Ok) {
    if (Link.PingCounter > 5) {
      if (!Link.ControllerConnected) {
        Link.ControllerConnected = true;
        if (C.Connected) C.Connected();
      }
    } else {
      ++Link.PingCounter;
    }
  } else if (Link.PingCounter != 5) {
    --Link.PingCounter;
  } else if (Link.ControllerConnected) {
    Link.ControllerConnected = false;
    if (C.Disconnected) C.Disconnected();
  }
  return Ok;
}

void ConfigureModemLink(TLink& Link, const std::function<void(const std::string&)>& MainMessage) {
  TLinkJob Job(Link, dkModem);
  if (!Job.Reaches()) return;
  LinkSleep(100);
  const TRequestFrame Address = ModemAddressRequest();
  for (int Try = 0; Try < 3; ++Try)
    if (Link.Transact(Address, 200)) {
      if (MainMessage) MainMessage("Адрес записан!");
      break;
    }
  LinkSleep(50);
  const TRequestFrame Channel = ModemChannelRequest();
  for (int Try = 0; Try < 3; ++Try)
    if (Link.Transact(Channel, 200)) {
      if (MainMessage) MainMessage("Канал записан!");
      break;
    }
  LinkSleep(50);
}

bool ReadTarvoSettings(TLink& Link, const TSettingsCallbacks& C) {
  TLinkJob Job(Link, dkModem);
  if (!Job.Reaches()) return NotConnected(C);
  Say(C, "ЧТЕНИЕ НАСТРОЕК!");
  for (int Block = 1; Block <= 3; ++Block) {
    if (Block > 1) Link.PauseAfterReply(10);
    bool Done = false;
    for (int Try = 1; Try <= 3 && !Done; ++Try) {
      TTry R = ReadTry(Link, Block == 3 ? 10 : 42, Block, TarvoBlock(Block), C);
      if (R == tAccepted) {
        Done = true;
        if (Block == 1) Say(C, "Блок 1 успешно прочитан!");
      } else if (R == tWrongBlock) {
        Say(C, Block == 1 ? "Не верный ответ! 1" : "Не верный ответ! 2");
      } else if (Try == 3) {
        Say(C, Block == 1 ? "Контроллер не отвечает! 1" : "Устройство не отвечает! 2");
      }
    }
    if (!Done) {
      Status(C, false, "Ошибка чтения настроек!");
      return false;
    }
  }
  Status(C, true, "Настройки успешно прочитаны!");
  return true;
}

bool WriteTarvoSettings(TLink& Link, const TSettingsCallbacks& C) {
  TLinkJob Job(Link, dkModem);
  if (!Job.Reaches()) return NotConnected(C);
  Say(C, "Поток записи запущен");
  for (int Block = 1; Block <= 3; ++Block) {
    if (Block > 1) Link.PauseAfterReply(50);
    bool Done = false;
    for (int Try = 1; Try <= 3 && !Done; ++Try) {
      TTry R = WriteTry(Link, Block, TarvoBlock(Block), 500, 100, Block == 1 && Try == 1, C);
      if (R == tRefused) break;
      if (R == tAccepted) Done = true;
      else if (R == tWrongBlock) {
        if (Block != 2) Say(C, "Не верный ответ!");
      } else if (Try == 3) {
        Say(C, "Устройство не отвечает!");
      }
    }
    if (!Done) {
      Status(C, false, "Ошибка записи настроек!");
      return false;
    }
  }
  Status(C, true, "Настройки успешно записаны!");
  return true;
}

void RunTarvoOperation(TLink& Link, int32_t Operation, const TSettingsCallbacks& Settings, const TPingCallbacks& Ping,
                       const std::function<void(const std::string&)>& MainMessage) {
  switch (Operation) {
    case toPing:
      PingTarvo(Link, Ping);
      break;
    case toRead:
      ReadTarvoSettings(Link, Settings);
      break;
    case toWrite:
      WriteTarvoSettings(Link, Settings);
      break;
    case toModemSetup:
      ConfigureModemLink(Link, MainMessage);
      break;
    default: break;
  }
}

bool ReadSelkaSettings(TLink& Link, const TSettingsCallbacks& C) {
  TLinkJob Job(Link, dkSelka);
  if (!Job.Reaches()) return NotConnected(C);
  Say(C, "ЧТЕНИЕ НАСТРОЕК!");
  for (int Block = 1; Block <= 2; ++Block) {
    if (Block > 1) Link.PauseAfterReply(10);
    bool Done = false;
    for (int Try = 1; Try <= 3 && !Done; ++Try) {
      TTry R = ReadTry(Link, 42, Block, SelkaBlock(Block), C);
      std::string N = std::to_string(Block);
      if (R == tAccepted) {
        Done = true;
        Say(C, "Блок " + N + " успешно прочитан!");
      } else if (R == tWrongBlock) {
        Say(C, "Не верный ответ! " + N);
      } else if (Try == 3) {
        Say(C, "Контроллер не отвечает! " + N);
      }
    }
    if (!Done) {
      Status(C, false, "Ошибка чтения настроек!");
      return false;
    }
  }
  Status(C, true, "Настройки успешно прочитаны!");
  return true;
}

bool WriteSelkaSettings(TLink& Link, const TSettingsCallbacks& C) {
  TLinkJob Job(Link, dkSelka);
  if (!Job.Reaches()) return NotConnected(C);
  Say(C, "Поток записи запущен");
  for (int Block = 1; Block <= 2; ++Block) {
    bool Done = false;
    for (int Try = 1; Try <= 3 && !Done; ++Try) {
      TTry R = WriteTry(Link, Block, SelkaBlock(Block), 200, 100, Block == 1 && Try == 1, C);
      if (R == tRefused) break;
      if (R == tAccepted) {
        Done = true;
        Say(C, "Блок " + std::to_string(Block) + " успешно записан!");
      } else if (R == tWrongBlock) {
        Say(C, "Не верный ответ!");
      } else if (Try == 3) {
        Say(C, "Контроллер не отвечает!");
      }
    }
    if (!Done) {
      Status(C, false, "Ошибка записи настроек!");
      return false;
    }
  }
  Status(C, true, "Настройки успешно записаны!");
  return true;
}

// The Morvin answers in input reports without their report ID: the block number stands
// in byte 3 and the data from byte 4. Another kind of device would be read at the wrong
// positions, so the exchange talks only to a current Morvin: one pulled out ends the job as
// one that does not answer. A job that ends early says so last, after the lines of the blocks
// that went through, as the other models' jobs do.
bool ReadKeshSettings(TLink& Link, const TSettingsCallbacks& C) {
  TLinkJob Job(Link, dkMorvin);
  if (!Job.Reaches()) return NotConnected(C, true);
  for (int Block = 1; Block <= 2; ++Block) {
    const std::string N = std::to_string(Block);
    TTry R = tNoReply;
    for (int Try = 1; Try <= 3 && R != tAccepted; ++Try) {
      if (Link.DeviceKind.load() != dkMorvin) {
        R = tNoReply;
        break;
      }
      R = ReadTry(Link, 42, Block, MorvinBlock(Block), C);
      if (R == tAccepted) Say(C, "Блок " + N + " успешно прочитан!");
      else if (R == tWrongBlock) Say(C, "Не верный ответ!");
    }
    if (R != tAccepted) {
      if (R == tNoReply) Say(C, "Контроллер не отвечает! " + N);
      Say(C, "Ошибка чтения настроек!");
      return false;
    }
  }
  return true;
}

bool WriteKeshSettings(TLink& Link, const TSettingsCallbacks& C) {
  TLinkJob Job(Link, dkMorvin);
  if (!Job.Reaches()) return NotConnected(C, true);
  Say(C, "Поток записи запущен");
  for (int Block = 1; Block <= 2; ++Block) {
    TTry R = tNoReply;
    for (int Try = 1; Try <= 3 && R != tAccepted; ++Try) {
      if (Link.DeviceKind.load() != dkMorvin) {
        R = tNoReply;
        break;
      }
      R = WriteTry(Link, Block, MorvinBlock(Block), 200, 0, Block == 1 && Try == 1, C);
      if (R == tRefused) break;
      if (R == tAccepted) Say(C, "Блок " + std::to_string(Block) + " успешно записан!");
      else if (R == tWrongBlock) Say(C, "Не верный ответ!");
    }
    if (R != tAccepted) {
      if (R == tNoReply) Say(C, "Контроллер не отвечает!");
      Say(C, "Ошибка записи настроек!");
      return false;
    }
  }
  Say(C, "Выход с потока записи");
  return true;
}

}  // namespace controller
