#include "controller/log_download.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "controller/crc.h"
#include "controller/link.h"

namespace controller {
namespace fs = std::filesystem;

namespace {
template <class F, class... A>
void Call(const F& Fn, A&&... Args) {
  if (Fn) Fn(std::forward<A>(Args)...);
}

int RoundEven(double V) { return int(std::nearbyint(V)); }

// Kind-2 replies stand one byte earlier.
int Shift() { return DeviceKind.load() == dkMorvin ? -1 : 0; }

struct TReq {
  uint8_t B[LinkBufferSize] = {};
  TReq(uint8_t B2, uint8_t Cmd, uint8_t Sub) {
    B[1] = 3;
    B[2] = B2;
    B[3] = 18;
    B[4] = Cmd;
    B[5] = Sub;
  }
};
}  // namespace

std::string LogFileShortName(int Number, bool Tlog) {
  char Digits[16];
  std::snprintf(Digits, sizeof Digits, "%03d", Number);
  return std::string(Tlog ? "TLOG0" : "LOG00") + Digits + ".log";
}

bool TLogDownloader::PollLogController(const TLogCallbacks& C) {
  TReq R(4, 8, 1);
  bool Answered = Transact(R.B, 6, 8, 200);
  if (Answered) {
    if (PingCounter > 2) {
      if (!ControllerConnected) {
        PingCounter = 5;
        ControllerConnected = true;
        Call(C.Connected);
      }
    } else {
      ++PingCounter;
    }
  } else if (PingCounter == 0) {
    if (ControllerConnected) {
      ControllerConnected = false;
      Call(C.Disconnected);
    }
  } else {
    --PingCounter;
  }
  return Answered;
}

bool TLogDownloader::ListLogFiles(const TLogCallbacks& C) {
  Call(C.ShowStatus, false, "Загрузка списка файлов");
  int S = Shift();
  uint8_t Reply[LinkBufferSize];
  TReq Summary(7, 7, 1);
  if (!Transact(Summary.B, 6, 7, 5000, Reply)) {
    Call(C.Message, "Log info timeout");
    return false;
  }
  int Files = Reply[5 + S];
  uint32_t Pages = uint32_t(Reply[6 + S]) << 16 | uint32_t(Reply[7 + S]) << 8 | Reply[8 + S];
  uint32_t Capacity = uint32_t(Reply[10 + S]) << 24 | uint32_t(Reply[11 + S]) << 16 |
                      uint32_t(Reply[12 + S]) << 8 | Reply[13 + S];
  uint8_t Status = Reply[14 + S];
  // A controller that reports no capacity shows an empty gauge rather than a division fault.
  Call(C.Gauge, Capacity ? RoundEven(double(Pages) * 25600.0 / Capacity) : 0);
  if (Status == 1) {
    Call(C.Message, "Ошибка целостности файлов!");
    Call(C.ShowStatus, true, "Ошибка целостности файлов!");
  } else if (Status == 2) {
    Call(C.Message, "Достигнут лимит к-ва файлов (30шт)!");
    Call(C.ShowStatus, true, "Достигнут лимит к-ва файлов (30шт)!");
  }
  if (Files == 0) {
    Call(C.ShowStatus, true, "Нет записанных файлов!");
    return true;
  }
  Files = std::min(Files, MaxLogFiles);
  LinkSleep(50);
  Call(C.ClearList);
  LogFileTable.clear();
  for (int i = 0; i < Files; ++i) {
    if (i > 0) LinkSleep(50);
    TReq Info(8, 7, 2);
    Info.B[6] = uint8_t(i);
    if (!Transact(Info.B, 7, 7, 500, Reply)) {
      Call(C.Message, "File info timeout");
      Call(C.HideStatus);
      return false;
    }
    TLogFileEntry E;
    // Each file carries its own kind bit.
    E.Tlog = (Reply[8 + S] & 0x80) != 0;
    uint32_t SizePages = uint32_t(Reply[8 + S] & 0x7F) << 16 | uint32_t(Reply[9 + S]) << 8 | Reply[10 + S];
    E.Number = Reply[7 + S];
    E.SizeBytes = int(SizePages * 256);
    E.Caption = std::string(E.Tlog ? "TLOG00" : "LOG000") + std::to_string(E.Number) + ".log (" +
                std::to_string(E.SizeBytes) + ")       ";
    LogFileTable.push_back(E);
    Call(C.AddItem, E.Caption);
  }
  LinkSleep(50);
  Call(C.HideStatus);
  return true;
}

bool TLogDownloader::DownloadLogFiles(const std::vector<bool>& Selected, const std::string& Folder,
                                      const TLogCallbacks& C) {
  Call(C.Progress, 0);
  int64_t Total = 0;
  for (size_t i = 0; i < LogFileTable.size(); ++i)
    if (i < Selected.size() && Selected[i]) Total += LogFileTable[i].SizeBytes;
  Call(C.Message, std::to_string(Total));
  int S = Shift();
  int64_t Base = 0, Done = 0;
  int Shown = -1;
  for (size_t i = 0; i < LogFileTable.size(); Base += LogFileTable[i].SizeBytes, ++i) {
    if (i >= Selected.size() || !Selected[i]) continue;
    const TLogFileEntry& E = LogFileTable[i];
    std::string Short = LogFileShortName(E.Number, E.Tlog);
    std::string Name = Short;
    std::error_code Ec;
    if (fs::exists(fs::path(Folder) / Name, Ec)) {
      std::string Stem = Short.substr(0, Short.size() - 4);
      Name.clear();
      for (int k = 1; k <= 50 && Name.empty(); ++k) {
        std::string Candidate = Stem + "(" + std::to_string(k) + ").log";
        if (!fs::exists(fs::path(Folder) / Candidate, Ec)) Name = Candidate;
      }
      if (Name.empty()) {
        // Never overwrite a file the user already has.
        Call(C.Message, "Нет свободного имени для файла " + Short);
        Call(C.Progress, 0);
        return false;
      }
      Call(C.Message, "Имя файла " + Short + " изменено на " + Name);
    }
    fs::path Final = fs::path(Folder) / Name;
    fs::path Temp = fs::path(Folder) / (Name + ".part");
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    if (!Out) {
      Call(C.Message, "Не удалось создать файл " + Name);
      Call(C.Progress, 0);
      return false;
    }
    Call(C.Message, E.Tlog ? "Начало загрузки файла: T" + E.Caption
                           : "Начало загрузки файла: " + E.Caption);
    int64_t P = 0;
    int Attempts = 0;
    while (P < E.SizeBytes) {
      int Percent = Total ? RoundEven(double(Done) * 100.0 / double(Total)) : 0;
      if (Percent != Shown) {
        Shown = Percent;
        Call(C.Progress, Percent);
      }
      TReq Data(14, 7, 3);
      Data.B[6] = uint8_t(i);
      uint32_t Offset = uint32_t(Base + P);
      Data.B[7] = uint8_t(Offset >> 24);
      Data.B[8] = uint8_t(Offset >> 16);
      Data.B[9] = uint8_t(Offset >> 8);
      Data.B[10] = uint8_t(Offset);
      uint8_t Reply[LinkBufferSize];
      bool Good = Transact(Data.B, 11, 7, 100, Reply);
      if (Good) {
        const uint8_t* Block = Reply + 5 + S;
        uint16_t Crc = uint16_t(Reply[55 + S] << 8 | Reply[56 + S]);
        Good = BlockCrc16(Block, 50) == Crc;
        if (Good) {
          Out.write(reinterpret_cast<const char*>(Block), 50);
          if (!Out) {
            Out.close();
            fs::remove(Temp, Ec);
            Call(C.Message, "Не удалось записать файл " + Name);
            Call(C.Progress, 0);
            return false;
          }
          P += 50;
          Done += 50;
          Attempts = 0;
        }
      }
      if (!Good && ++Attempts >= 6) {
        Call(C.Message, "Ошибка загрузки файла");
        Call(C.Progress, 0);
        Out.close();
        fs::remove(Temp, Ec);
        return false;
      }
    }
    Out.close();
    fs::rename(Temp, Final, Ec);
    if (Ec || !Out) {
      fs::remove(Temp, Ec);
      Call(C.Message, "Не удалось записать файл " + Name);
      Call(C.Progress, 0);
      return false;
    }
  }
  Call(C.Message, "Загрузка закончена");
  Call(C.ShowStatus, true, "Загрузка файлов закончена!");
  Call(C.Progress, 0);
  return true;
}

bool TLogDownloader::EraseLogFiles(const TLogCallbacks& C) {
  // The erase request is sent once and its reply polled until it reports done; the
  // exchange lock is held throughout, since every poll reads the shared reply buffer.
  TExchangeLock L(ExchangeMutex());
  TReq Erase(4, 7, 4);
  std::memcpy(RequestBuffer + 1, Erase.B + 1, 5);
  SendRequest();
  Call(C.Progress, 0);
  uint32_t Start = LinkTicks();
  int Busy = 0;
  int StatusAt = DeviceKind.load() == dkMorvin ? 4 : 5;
  for (;;) {
    if (WaitReply(7, 500)) {
      if (ReplyBuffer[StatusAt] != 0) break;
      ++Busy;
      Call(C.Progress, RoundEven(Busy * 3.33));
    }
    if (LinkTicks() - Start > ScaledMs(20000)) {
      Call(C.Message, "Ошибка очистки файлов");
      return false;
    }
  }
  Call(C.Message, "Файлы записи полета очищены!");
  Call(C.Progress, 0);
  Call(C.ShowStatus, true, "Файлы записи полета успешно очищены!");
  Call(C.ClearList);
  Call(C.Gauge, 0);
  LogFileTable.clear();
  return true;
}

}  // namespace controller
