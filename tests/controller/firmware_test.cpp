// Intel HEX firmware files and the firmware update through simulated bootloaders.
#include <future>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>

#include "controller/crc.h"
#include "controller/firmware_update.h"
#include "controller/log_download.h"
#include "link_fixture.h"
#include "tests/support/hex/hex_record.h"

using namespace controller;
namespace fs = std::filesystem;

namespace {
std::string Record(int Type, uint32_t Address, const std::vector<uint8_t>& Data, int Fix = 0) {
  return orvalin_test::HexRecord(Type, Address, Data, Fix);
}
std::string Segment(uint16_t S) { return Record(4, 0, {uint8_t(S >> 8), uint8_t(S)}); }
std::vector<uint8_t> Bytes(size_t N, uint8_t From) {
  std::vector<uint8_t> V(N);
  for (size_t i = 0; i < N; ++i) V[i] = uint8_t(From + i);
  return V;
}
// The first data record carries the identifier and version (line 2).
std::vector<uint8_t> Head(uint32_t Id) {
  return {uint8_t(Id >> 24), uint8_t(Id >> 16), uint8_t(Id >> 8), uint8_t(Id), 3, 7, 0xAB, 0xCD};
}

struct THexFile {
  fs::path Path;
  explicit THexFile(const std::vector<std::string>& Lines) {
    Path = fs::temp_directory_path() /
           ("orvalin-fw-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            std::to_string(reinterpret_cast<uintptr_t>(this)) + ".hex");
    std::ofstream F(Path, std::ios::binary);
    for (auto& L : Lines) F << L << "\r\n";
  }
  ~THexFile() { fs::remove(Path); }
};
}  // namespace

TEST(FirmwareImage, GoodFilesLoadTheSegmentRelativeToItsFirstRecord) {
  THexFile F({Segment(0x0800), Record(0, 0x1000, Head(FirmwareIdUsbBootloader)),
              Record(0, 0x1010, Bytes(16, 0x10)),  // leaves a gap 0x1008..0x100F
              Record(0, 0x1008, Bytes(4, 0x80)),   // out of order: size stays the highest end
              Segment(0x0801), Segment(0x0800),    // no data in segment 0x0801
              Record(5, 0, {0, 0, 0x10, 0}), Record(1, 0, {})});
  TFirmwareImage I;
  std::vector<std::string> Memo;
  std::string Error;
  ASSERT_TRUE(OpenFirmwareFile(F.Path.string(), I, Memo, Error)) << Error;
  EXPECT_TRUE(I.Loaded);
  EXPECT_EQ(I.Id, FirmwareIdUsbBootloader);
  EXPECT_EQ(I.Major, 3);
  EXPECT_EQ(I.Minor, 7);
  EXPECT_EQ(I.Size, 0x20);
  EXPECT_EQ(I.Image[0x08], 0x80);
  EXPECT_EQ(I.Image[0x0C], 0xFF);  // gap
  EXPECT_EQ(I.Image[0x10], 0x10);
  EXPECT_EQ(I.Image[0x20], 0xFF);
  EXPECT_EQ(I.Crc, FirmwareCrc(I.Image.data(), 0x20));
  char Crc[16];
  std::snprintf(Crc, sizeof Crc, "%08X", I.Crc);
  EXPECT_EQ(Memo, (std::vector<std::string>{"Идентификатор прошивки: AA551111", "Версия прошивки: v.3.7",
                                            "Размер файла: 32 байт",
                                            std::string("Контрольная сумма: 0х") + Crc,
                                            "---------------------------"}));
}

TEST(FirmwareImage, BadFilesAreRejectedWithTheLine) {
  struct TCase { const char* Name; std::vector<std::string> Lines; std::string Error; };
  std::string BadLength = Record(0, 0x1010, Bytes(4, 0));
  BadLength.replace(1, 2, "05");
  const TCase Cases[] = {
      {"checksum", {Segment(0x0800), Record(0, 0x1000, Head(1)), Record(0, 0x1008, Bytes(4, 0), 1)},
       "Ошибка в файле прошивки, строка 3: не верная контрольная сумма"},
      {"length", {Segment(0x0800), Record(0, 0x1000, Head(1)), BadLength},
       "Ошибка в файле прошивки, строка 3: длина записи не совпадает с данными"},
      {"not hex", {Segment(0x0800), Record(0, 0x1000, Head(1)), ":04100800ZZ000000E4"},
       "Ошибка в файле прошивки, строка 3: не шестнадцатеричные данные"},
      {"beyond the segment", {Segment(0x0800), Record(0, 0x0000, Head(1)), Record(0, 0xFFFC, Bytes(8, 0))},
       "Ошибка в файле прошивки, строка 3: данные выходят за пределы сегмента"},
      {"no header", {Segment(0x0800)}, "Ошибка в файле прошивки, строка 2: нет идентификатора и версии прошивки"},
      // Data the image cannot hold would be left out of the program flashed: the file is refused.
      {"data past the segment, in the next one",
       {Segment(0x0800), Record(0, 0x0000, Head(1)), Record(0, 0xFFF8, Bytes(8, 0)), Segment(0x0801),
        Record(0, 0x0000, Bytes(16, 0))},
       "Ошибка в файле прошивки, строка 5: данные вне сегмента 0800"},
      {"data in another segment only", {Segment(0x0801), Record(0, 0x0000, Head(1))},
       "Ошибка в файле прошивки, строка 2: данные вне сегмента 0800"},
      {"data before any segment", {Record(0, 0x0000, Bytes(8, 0)), Record(0, 0x0008, Head(1)), Segment(0x0800)},
       "Ошибка в файле прошивки, строка 1: данные вне сегмента 0800"},
      {"data below the first record",
       {Segment(0x0800), Record(0, 0x1000, Head(1)), Record(0, 0x1008, Bytes(8, 0)), Record(0, 0x0FF8, Bytes(8, 0))},
       "Ошибка в файле прошивки, строка 4: данные ниже начала прошивки (первой записи данных)"},
  };
  for (const auto& C : Cases) {
    THexFile F(C.Lines);
    TFirmwareImage I;
    std::vector<std::string> Memo;
    std::string Error;
    EXPECT_FALSE(OpenFirmwareFile(F.Path.string(), I, Memo, Error)) << C.Name;
    EXPECT_EQ(Error, C.Error) << C.Name;
    EXPECT_FALSE(I.Loaded) << C.Name;
  }
}

TEST(FirmwareImage, EdgesOfTheSegment) {
  // Data ending exactly at 65536 is a full segment, not an empty one.
  THexFile Full({Segment(0x0800), Record(0, 0x0000, Head(1)), Record(0, 0xFFF8, Bytes(8, 1))});
  TFirmwareImage I;
  std::vector<std::string> Memo;
  std::string Error;
  ASSERT_TRUE(OpenFirmwareFile(Full.Path.string(), I, Memo, Error)) << Error;
  EXPECT_EQ(I.Size, 65536);
  EXPECT_TRUE(I.Loaded);
  TFirmwareImage K;
  EXPECT_FALSE(OpenFirmwareFile("/nonexistent/x.hex", K, Memo, Error));
}

namespace {
struct TFwRecorder {
  std::vector<std::string> Lines, Statuses;
  std::vector<int> Progress;
  std::vector<std::pair<uint32_t, std::string>> Panels;
  std::vector<std::string> Versions;
  std::atomic<bool> Mark{true};
  TFirmwareCallbacks Callbacks() {
    TFirmwareCallbacks C;
    C.Message = [this](const std::string& S) { Lines.push_back(S); };
    C.Status = [this](const std::string& S) { Statuses.push_back(S); };
    C.Progress = [this](int V) { Progress.push_back(V); };
    C.Panel = [this](uint32_t Colour, const std::string& S) { Panels.push_back({Colour, S}); };
    C.VersionLabel = [this](const std::string& S) { Versions.push_back(S); };
    C.CheckMark = [this] { return Mark.load(); };
    C.SetCheckMark = [this](bool V) { Mark = V; };
    return C;
  }
  int Count(const std::string& S) const { return int(std::count(Lines.begin(), Lines.end(), S)); }
};

TFirmwareImage MakeImage(size_t Size, uint32_t Id = FirmwareIdUsbBootloader) {
  TFirmwareImage I;
  for (size_t i = 0; i < Size; ++i) I.Image[i] = uint8_t(i * 31 + 7);
  I.Size = int32_t(Size);
  I.Crc = FirmwareCrc(I.Image.data(), Size);
  I.Id = Id;
  I.Major = 2;
  I.Minor = 5;
  I.Loaded = Size > 0;
  return I;
}
}  // namespace

using FirmwareUpdateTest = LinkFixture;

TEST_F(FirmwareUpdateTest, UpdateThroughTheUsbBootloaderInstallsTheImage) {
  for (size_t Size : {size_t(33), size_t(256 * 32)}) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1);
    Bench->PlugBootloader(Ctl);
    Settle();
    TFirmwareUpdater U(TFirmwareWindow::Selka);
    TFwRecorder R;
    auto Image = MakeImage(Size);
    ASSERT_TRUE(U.AcceptsImage(Image, Wire->DeviceKind.load()));
    EXPECT_FALSE(U.AcceptsImage(MakeImage(Size, FirmwareIdModem), Wire->DeviceKind.load()));
    ASSERT_TRUE(Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); })) << R.Lines.back();
    EXPECT_TRUE(U.UpdateFinished);
    EXPECT_EQ(Ctl->Installed, std::vector<uint8_t>(Image.Image.begin(), Image.Image.begin() + std::ptrdiff_t(Size)));
    size_t Blocks = (Size + 31) / 32;
    // Each acknowledgement names its packet, so none is taken for another's: every packet goes once.
    ASSERT_EQ(Ctl->PacketSequence.size(), Blocks);
    for (size_t b = 0; b + 1 < Blocks; ++b) EXPECT_EQ(Ctl->PacketSequence[b], int(b % 8));
    EXPECT_EQ(Ctl->PacketSequence.back(), 7);
    EXPECT_EQ(R.Count("Обновление успешно закончено"), 1);
    EXPECT_EQ(R.Count("  Блоков:" + std::to_string(Blocks)), 1);
    // the status line and the bar stay saying that the update ended
    EXPECT_EQ(R.Progress.back(), 100);
    EXPECT_EQ(std::count(R.Progress.begin(), R.Progress.end(), 100), 1);
    EXPECT_EQ(R.Statuses.back(), "Обновление успешно закончено");
  }
}

TEST_F(FirmwareUpdateTest, EveryFailureEndsTheUpdateAsAnError) {
  struct TCase {
    const char* Name;
    std::function<void(devsim::TSimController&)> Fault;
    std::string LastLine;
  };
  const TCase Cases[] = {
      {"silent", [](auto& C) { C.DropReplies = 1000; }, "Устройство не отвечает! (1)"},
      {"packet lost three times",
       [](auto& C) {
         C.OnRequest = [&C](const uint8_t* Q) {
           if (Q[4] == 50 && Q[5] == 3 && Q[6] == 0 && Q[7] == 1) C.DropReplies = 1;
         };
       },
       "Устройство не отвечает! (3)"},
      {"checksum differs",
       [](auto& C) {
         C.OnRequest = [&C](const uint8_t* Q) {
           if (Q[4] == 50 && Q[5] == 4) C.Image[0] ^= 1;
         };
       },
       ">>> Контрольная сумма не совпала!"},
      {"archive error", [](auto& C) { C.InstallResult = 4; }, "----------------------------------"},
      {"update error", [](auto& C) { C.InstallResult = 5; }, "----------------------------------"},
      {"never finishes", [](auto& C) { C.InstallResult = 1; }, "----------------------------------"},
  };
  for (const auto& C : Cases) {
    TearDown();
    SetUp();
    SetLinkTimeScale(0.01);
    auto Ctl = devsim::MakeController(1);
    C.Fault(*Ctl);
    Bench->PlugBootloader(Ctl);
    Settle();
    TFirmwareUpdater U(TFirmwareWindow::Selka);
    TFwRecorder R;
    auto Image = MakeImage(100);
    EXPECT_FALSE(Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); })) << C.Name;
    EXPECT_FALSE(U.UpdateFinished) << C.Name;
    EXPECT_EQ(R.Lines.back(), C.LastLine) << C.Name;
    EXPECT_EQ(R.Statuses.back(), "Ошибка обновления прошивки") << C.Name;
    EXPECT_TRUE(Ctl->Installed.empty()) << C.Name;
    EXPECT_EQ(R.Progress.back(), 0) << C.Name;
    if (std::string(C.Name) == "packet lost three times") {
      EXPECT_EQ(R.Count("Повторний пакет! (3)"), 2);
    }
    Ctl->OnRequest = nullptr;
  }
}

// A bootloader that answers a step of the update with another status byte than the step's: the
// update ends naming the step, and nothing is installed. In a packet's wait a status or an
// installation state (byte 4 = 0 or 9) is a read's late reply, not the packet's answer: the packet
// goes again, said so.
TEST_F(FirmwareUpdateTest, AWrongReplyEndsTheUpdateNamingItsStep) {
  struct TCase {
    const char* Name;
    int Sub, Block;  // the request answered wrongly (Block: a packet's number, else -1)
    int Status;      // the status byte it gets instead
    std::string LastLine;  // empty: the update installs, the packet sent again once
  };
  const TCase Cases[] = {
      {"status", 0, -1, 7, "Не верный ответ! (1)"},
      {"erase", 2, -1, 7, "Не верный ответ! (2)"},
      {"packet", 3, 1, 7, "Не верный ответ! (3)"},
      {"checksum", 4, -1, 7, "Не верный ответ! (4)"},
      {"packet answered with a status", 3, 1, 0, ""},
      {"packet answered with an installation state", 3, 1, 9, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1);
    Ctl->ReplyStatus = [&C, Done = false](const uint8_t* Q) mutable {
      const bool Wrong = Q[4] == 50 && Q[5] == C.Sub && (C.Block < 0 || (Q[6] << 8 | Q[7]) == C.Block);
      return Wrong && !std::exchange(Done, true) ? C.Status : -1;
    };
    Bench->PlugBootloader(Ctl);
    Settle();
    TFirmwareUpdater U(TFirmwareWindow::Selka);
    TFwRecorder R;
    auto Image = MakeImage(100);
    const bool Ok = Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); });
    Ctl->ReplyStatus = nullptr;
    int Sends = 0;
    for (const auto& Q : Ctl->Requests) Sends += Q[4] == 50 && Q[5] == 3 && Q[7] == 1;
    if (C.LastLine.empty()) {
      EXPECT_TRUE(Ok);
      EXPECT_EQ(Ctl->Installed, std::vector<uint8_t>(Image.Image.begin(), Image.Image.begin() + 100));
      EXPECT_EQ(Sends, 2);
      EXPECT_EQ(R.Count("Повторний пакет! (3)"), 1);
    } else {
      EXPECT_FALSE(Ok);
      EXPECT_TRUE(Ctl->Installed.empty());
      ASSERT_FALSE(R.Lines.empty());
      EXPECT_EQ(R.Lines.back(), C.LastLine);
      EXPECT_EQ(R.Statuses.back(), "Ошибка обновления прошивки");
      EXPECT_EQ(R.Count("Повторний пакет! (3)"), 0);
    }
  }
}

TEST_F(FirmwareUpdateTest, InstallAnswerLostOrLateStillLetsTheStatePollsDecide) {
  // The bootloader installs but its answer to the install command does not come in time:
  // the state polls find the installation done.
  auto Ctl = devsim::MakeController(1);
  Ctl->InstallAnswers = false;
  Bench->PlugBootloader(Ctl);
  Settle();
  TFirmwareUpdater U(TFirmwareWindow::Selka);
  TFwRecorder R;
  auto Image = MakeImage(100);
  EXPECT_TRUE(Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); }));
  EXPECT_EQ(R.Count("Устройство не отвечает! (5)"), 1);
  EXPECT_EQ(R.Count("Обновление успешно закончено"), 1);
  EXPECT_TRUE(U.UpdateFinished);
  EXPECT_EQ(Ctl->Installed, std::vector<uint8_t>(Image.Image.begin(), Image.Image.begin() + 100));
  // A state poll's own failure answer stays an error.
  TearDown();
  SetUp();
  Ctl = devsim::MakeController(1);
  Ctl->InstallAnswers = false;
  Ctl->InstallResult = 5;
  Bench->PlugBootloader(Ctl);
  Settle();
  TFirmwareUpdater U2(TFirmwareWindow::Selka);
  TFwRecorder R2;
  EXPECT_FALSE(Worker([&] { return U2.RunFirmwareUpdate(*Wire, Image, R2.Callbacks()); }));
  EXPECT_EQ(R2.Count("+++ Ошибка обновления"), 1);
}

// The program's UI thread serves the workers' synchronised calls; the firmware window
// sends "leave the bootloader" from it. A worker must never wait for the UI thread while
// it holds the exchange lock, or the two wait for each other for good.
TEST_F(FirmwareUpdateTest, UiThreadSendsWhileAWorkerReportsProgress) {
  TUiThread Ui;
  auto Ctl = devsim::MakeController(1, {1});
  Ctl->EraseBusyMs = 2000;
  auto Selka = Bench->PlugSelka(Ctl);
  Ui.Run([&] { Settle(); });
  ASSERT_EQ(Wire->DeviceKind.load(), dkSelka);
  TFirmwareUpdater U(TFirmwareWindow::Selka);
  TLogDownloader D;
  std::vector<TFirmwareUpdater::TSent> Sent;
  TLogCallbacks C;
  // As the window's thread class does: each report runs on the UI thread, and there the
  // user's click sends a request of its own.
  C.Progress = [&](int P) {
    SynchronizeWithUi([&] {
      if (P > 0) Sent.push_back(U.LeaveBootloader(*Wire, dkSelka));
    });
  };
  auto Job = std::async(std::launch::async, [&] { return D.EraseLogFiles(*Wire, C); });
  // A deadlock would keep the job from ending; fail instead of hanging the run.
  ASSERT_EQ(Job.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(Job.get());
  // One window exchanges at a time: the click's request answers "busy" and goes nowhere
  // while the erase, another window's job, holds the link.
  ASSERT_FALSE(Sent.empty());
  EXPECT_TRUE(std::all_of(Sent.begin(), Sent.end(), [](auto S) { return S == TFirmwareUpdater::TSent::Busy; }));
  int Leaves = 0;
  for (auto& Q : Ctl->Requests) Leaves += Q[4] == 50 && Q[5] == 8;
  EXPECT_EQ(Leaves, 0);
  // once the job is over, the click's request goes out
  EXPECT_EQ(U.LeaveBootloader(*Wire, dkSelka), TFirmwareUpdater::TSent::Sent);
  Ui.Run([] { controller::PumpUiQueue(); });
}

TEST_F(FirmwareUpdateTest, UnplugDuringFlashingEndsInTime) {
  auto Ctl = devsim::MakeController(1);
  auto Boot = Bench->PlugBootloader(Ctl);
  Settle();
  Ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 50 && Q[5] == 3 && Q[7] == 10) Bench->UnplugAfter(Boot, 0);
  };
  TFirmwareUpdater U(TFirmwareWindow::Selka);
  TFwRecorder R;
  auto Image = MakeImage(2000);
  uint64_t T0 = Clock.Now();
  EXPECT_FALSE(Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); }));
  // The device's removal ends the packet's sends: by the end of its second send's wait at the
  // latest (10 s from the first; the device search may see the removal only after the first send's
  // 500 ms, which it does as a rule), not the three sends' 13 s a silent device gets nor the
  // install's 15 s or more.
  EXPECT_LE(Clock.Now() - T0, 10500u);
  EXPECT_EQ(R.Statuses.back(), "Ошибка обновления прошивки");
  Ctl->OnRequest = nullptr;
}

TEST_F(FirmwareUpdateTest, ConnectRestartsTheSelkaIntoItsBootloaderAndLeaveBringsItBack) {
  auto Ctl = devsim::MakeController(1);
  Bench->PlugSelka(Ctl);
  Settle();
  ASSERT_EQ(Wire->DeviceKind.load(), dkSelka);
  TFirmwareUpdater U(TFirmwareWindow::Selka);
  TFwRecorder R;
  Worker(
      [&] {
        U.ConnectToBootloader(*Wire, R.Callbacks());
        return 0;
      },
      true);
  int Restarts = 0;
  for (auto& Q : Ctl->Requests) Restarts += Q[4] == 254 && Q[5] == 0x5C && Q[6] == 0x37;
  EXPECT_EQ(Restarts, 2);
  EXPECT_FALSE(R.Mark);
  EXPECT_EQ(Wire->DeviceKind.load(), dkBootloader);
  EXPECT_EQ(R.Panels.back(), std::make_pair(uint32_t(0x008000), std::string("Контроллер подключен")));
  EXPECT_EQ(R.Progress.back(), 0);
  EXPECT_EQ(U.LeaveBootloader(*Wire, dkBootloader), TFirmwareUpdater::TSent::Sent);
  // The restart's pauses run on the test clock (each sleep ends once the re-plug's steps due are
  // made); the device change then comes through the UI queue.
  orvalin_test::SpinUntil(
      "the Selka back from its bootloader", [&] { return Wire->DeviceKind.load() == dkSelka; },
      [&] {
        controller::PumpUiQueue();
        Link->tmrFindDeviceTimer();
        Clock.Sleep(5);
      });
}

TEST_F(FirmwareUpdateTest, ConnectGivesUpAfterTwentySecondsOrWhenStopped) {
  auto Modem = Bench->PlugModem();
  Modem->TarvoPowered = false;
  Settle();
  TFirmwareUpdater U(TFirmwareWindow::Tarvo);
  TFwRecorder R;
  uint64_t T0 = Clock.Now();
  Worker([&] {
    U.ConnectToBootloader(*Wire, R.Callbacks());
    return 0;
  });
  EXPECT_FALSE(R.Mark);
  EXPECT_GE(Clock.Now() - T0, 20000u);
  EXPECT_LE(Clock.Now() - T0, 20500u);
  R.Mark = true;
  U.FirmwareStopFlag = true;
  T0 = Clock.Now();
  Worker([&] {
    U.ConnectToBootloader(*Wire, R.Callbacks());
    return 0;
  });
  EXPECT_EQ(Clock.Now(), T0);  // stopped before the first poll
  U.Connect();  // a new attempt is not stopped by the old close
  EXPECT_FALSE(U.FirmwareStopFlag);
}

TEST_F(FirmwareUpdateTest, TarvoThroughTheModemConnectsOnTheFourthStatusAndRestores) {
  auto Ctl = devsim::MakeController(4);
  auto Modem = Bench->PlugModem(Ctl);
  Settle();
  TFirmwareUpdater U(TFirmwareWindow::Tarvo);
  TFwRecorder R;
  for (int i = 0; i < 3; ++i) U.BootStatusPoll(*Wire, R.Callbacks());
  EXPECT_FALSE(Wire->ControllerConnected);
  U.BootStatusPoll(*Wire, R.Callbacks());
  EXPECT_TRUE(Wire->ControllerConnected);
  EXPECT_EQ(R.Versions, std::vector<std::string>{"v1.2"});
  // Another window set the shared connected flag first (the settings window's pings): the
  // firmware window still shows the version its own polls got, and "---" when they stop.
  TFirmwareUpdater Second(TFirmwareWindow::Tarvo);
  TFwRecorder R2;
  for (int i = 0; i < 4; ++i) Second.BootStatusPoll(*Wire, R2.Callbacks());
  EXPECT_EQ(R2.Versions, std::vector<std::string>{"v1.2"});
  Modem->TarvoPowered = false;
  for (int i = 0; i < 6; ++i) Second.BootStatusPoll(*Wire, R2.Callbacks());
  EXPECT_EQ(R2.Versions, (std::vector<std::string>{"v1.2", "---"}));
  Modem->TarvoPowered = true;
  EXPECT_TRUE(U.AcceptsImage(MakeImage(10, FirmwareIdModem), dkModem));
  EXPECT_FALSE(U.AcceptsImage(MakeImage(10, FirmwareIdUsbBootloader), dkModem));
  Worker([&] {
    U.RestoreFirmware(*Wire, R.Callbacks());
    return 0;
  });
  EXPECT_EQ(R.Count("Восстановление запущено!"), 1);
  EXPECT_EQ(R.Count("Прошивка успешно востановлена!"), 11);
}

TEST(FirmwareRequest, UpdateIsRefusedWithoutAFileOrWithTheOtherKindsFile) {
  TFirmwareUpdater Selka(TFirmwareWindow::Selka), Tarvo(TFirmwareWindow::Tarvo);
  struct TCase {
    TFirmwareUpdater* U;
    bool Loaded;
    uint32_t Id;
    int Kind;
    bool Ok;
    std::string Refusal;
  };
  const TCase Cases[] = {
      {&Selka, false, FirmwareIdUsbBootloader, dkBootloader, false, "Не выбран файл прошивки!"},
      {&Selka, true, FirmwareIdUsbBootloader, dkBootloader, true, ""},
      {&Selka, true, FirmwareIdModem, dkBootloader, false, "Выбран не верный файл прошивки!"},
      {&Selka, true, FirmwareIdModem, dkModem, true, ""},
      {&Selka, true, FirmwareIdUsbBootloader, dkSelka, false, ""},
      {&Tarvo, true, FirmwareIdUsbBootloader, dkBootloader, false, ""},
      {&Tarvo, true, FirmwareIdUsbBootloader, dkModem, false, "Выбран не верный файл прошивки!"},
  };
  for (const auto& C : Cases) {
    TFirmwareImage I;
    I.Loaded = C.Loaded;
    I.Id = C.Id;
    std::vector<std::string> Memo;
    std::string Refusal;
    EXPECT_EQ(C.U->CheckUpdateRequest(I, C.Kind, Memo, Refusal), C.Ok) << C.Kind;
    EXPECT_EQ(Refusal, C.Refusal) << C.Kind;
    if (C.Loaded) {
      ASSERT_EQ(Memo.size(), 2u);
      EXPECT_EQ(Memo[0], "DeviceType: " + std::to_string(C.Kind));
    }
  }
  TFirmwareImage I;
  I.Loaded = true;
  I.Id = FirmwareIdModem;
  std::vector<std::string> Memo;
  std::string Refusal;
  Selka.CheckUpdateRequest(I, dkModem, Memo, Refusal);
  EXPECT_EQ(Memo[1], "FwID: AA551112   -1437265646");
}

TEST_F(FirmwareUpdateTest, RestoreThroughTheUsbBootloader) {
  for (bool Ok : {true, false}) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1);
    Ctl->RestoreOk = Ok;
    Bench->PlugBootloader(Ctl);
    Settle();
    TFirmwareUpdater U(TFirmwareWindow::Selka);
    TFwRecorder R;
    Worker([&] {
      U.RestoreFirmware(*Wire, R.Callbacks());
      return 0;
    });
    EXPECT_EQ(R.Lines, (std::vector<std::string>{
                           "--- СТАРТ ВОСТАНОВЛЕНИЯ ПРОШИВКИ! ---", "> Запрос статуса!",
                           "Статус успешно получен!", "> Команда на востановление прошивки!",
                           Ok ? "Прошивка успешно востановлена!" : "Ошибка востановления прошивки!"}));
  }
}

// An update of each model over its own path (the bootloader on USB, a Tarvo's bootloader through
// the modem) with the faults real hardware shows. Either the controller holds exactly the image
// and the update says it is done, or the window says it failed and nothing is installed.
TEST_F(FirmwareUpdateTest, EveryModelInstallsExactlyOrSaysWhatFailed) {
  enum TFault { fNone, fLate, fStale, fCopy, fJitter, fBadCrc, fSilent, fUnplug, fStall, fDeaf, fDeafCopy, fDeafAtCheck, fGone,
                fNoStatus, fNoStatusLostAck };
  struct TCase {
    const char* Name;
    TFault Fault;
    bool Ok;
    int StallMs = 700;
  };
  const TCase Cases[] = {
      {"no fault", fNone, true},
      {"a packet's answer 600 ms late", fLate, true},
      {"a packet's answer lost, the one before still shown", fStale, true},
      // (an acknowledgement that names no packet is taken while its packet is the only one owed: the
      // copy passes for the lost packet's, and the image's checksum names the failure)
      {"a packet lost, the acknowledgement before it sent again in its place", fCopy, true},
      {"every reply 0-400 ms late", fJitter, true},
      {"a packet corrupted (the checksum differs)", fBadCrc, false},
      {"no reply at all", fSilent, false},
      {"unplugged in the middle", fUnplug, false},
      {"a stall of 700 ms", fStall, true},
      // a packet rides out a stall as a download's block does, and one gone for good fails in
      // bounded time with its packet named
      {"a stall of 1 s", fStall, true, 1000},
      {"a stall of 3 s", fStall, true, 3000},
      {"a stall of 6 s", fStall, true, 6000},
      // deaf from the packet's first send (a USB reset, a radio drop): what it hears meanwhile is lost,
      // and the packet goes again once the device answers its status, asked for the time a silent
      // device is given
      {"deaf for 5 s", fDeaf, true, 5000},
      {"deaf for 10 s", fDeaf, true, 10000},
      // (an acknowledgement that names no packet, taken while the device was deaf to its packet, is
      // known by the silence that follows it: the packet goes again once the device answers)
      {"deaf for 2 s from a packet's send, the acknowledgement before it sent again in its wait", fDeafCopy, true, 2000},
      // the checksum request sent again, as a packet is, once the device answers
      {"deaf for 5 s from the checksum request's send", fDeafAtCheck, true, 5000},
      {"silent from packet 2 on", fGone, false},
      // A bootloader that answers no status request once the transfer has begun (nothing in the
      // update's exchange asks it then): an acknowledgement is trusted, and one missing makes the
      // packet go again whether or not the status is answered. (One that names no packet shows its
      // acknowledgement over an equal one only once a status clears it: here none can, and it is
      // taken by its command, as the exchange's own wait takes it.)
      {"no status answered in the transfer", fNoStatus, true},
      {"no status answered in the transfer, one acknowledgement lost", fNoStatusLostAck, true},
  };
  auto IsPacket = [](const uint8_t* Q, int Block) { return Q[4] == 50 && Q[5] == 3 && Q[6] == 0 && Q[7] == Block; };
  uint64_t CleanMs[2][2] = {};  // the no-fault row's time, by whether packets are named and model
  // A bootloader whose acknowledgement does not name its packet is known by command and sub alone:
  // every row but the copy's ends as it does with one that names it.
  for (const bool NamesPackets : {true, false})
  for (bool Tarvo : {false, true}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(Tarvo ? "Tarvo: " : "Selka: ") + C.Name + (NamesPackets ? "" : ", packets not named"));
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(Tarvo ? 4 : 1);
      Ctl->NamesPackets = NamesPackets;
      Ctl->AnswersStatusInTransfer = C.Fault != fNoStatus && C.Fault != fNoStatusLostAck;
      // the device takes packet 2 and its acknowledgement is lost on the way back
      if (C.Fault == fNoStatusLostAck)
        Ctl->LoseReply = [&, Lost = false](const uint8_t* Q) mutable { return IsPacket(Q, 2) && !std::exchange(Lost, true); };
      auto Dev = Tarvo ? Bench->PlugModem(Ctl) : Bench->PlugBootloader(Ctl);
      Settle();
      std::map<int, int> Sent;  // sends per packet
      uint64_t StallEnd = 0;
      Ctl->OnRequest = [&](const uint8_t* Q) {
        if (Q[4] != 50) return;
        if (Q[5] == 3) ++Sent[Q[7]];
        if (C.Fault == fBadCrc && Q[5] == 4) Ctl->Image[40] ^= 1;  // what arrived differs from what was sent
        if (C.Fault == fUnplug && IsPacket(Q, 3)) Bench->UnplugAfter(Dev, 0);
        if ((C.Fault == fStall || C.Fault == fDeaf || C.Fault == fDeafCopy) && IsPacket(Q, 2) && Sent[2] == 1)
          StallEnd = devsim::SimNow() + uint64_t(C.StallMs);
        if (C.Fault == fDeafAtCheck && Q[5] == 4 && StallEnd == 0) StallEnd = devsim::SimNow() + uint64_t(C.StallMs);
      };
      Ctl->LateBy = [&](const uint8_t* Q) {
        if (C.Fault == fLate && IsPacket(Q, 1) && Sent[1] == 1) return 600;
        uint64_t Now = devsim::SimNow();
        return C.Fault == fStall && StallEnd > Now ? int(StallEnd - Now) : 0;
      };
      Ctl->Ignore = [&](const uint8_t* Q) {
        return ((C.Fault == fStale || C.Fault == fCopy) && IsPacket(Q, 2) && Sent[2] == 1) || C.Fault == fSilent ||
               (C.Fault == fGone && Q[5] == 3 && Q[7] >= 2) ||
               ((C.Fault == fDeaf || C.Fault == fDeafCopy || C.Fault == fDeafAtCheck) && devsim::SimNow() < StallEnd);
      };
      if (C.Fault == fCopy || C.Fault == fDeafCopy) {
        // packet 1's acknowledgement comes again with packet 2 (after the status read between them)
        Ctl->CopyTimes = 1;
        Ctl->CopyAfter = 2;
        Ctl->CopyWhich = [&](const uint8_t* Q) { return IsPacket(Q, 1); };
      }
      if (C.Fault == fJitter) Ctl->JitterMs = 400;
      TFirmwareUpdater U(Tarvo ? TFirmwareWindow::Tarvo : TFirmwareWindow::Selka);
      TFwRecorder R;
      auto Image = MakeImage(5 * 32 - 7, Tarvo ? FirmwareIdModem : FirmwareIdUsbBootloader);
      ASSERT_TRUE(U.AcceptsImage(Image, Wire->DeviceKind.load()));
      const uint64_t Start = Clock.Now();
      bool Ok = Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); });
      const uint64_t Took = Clock.Now() - Start;
      Ctl->OnRequest = nullptr;
      Ctl->LateBy = nullptr;
      Ctl->Ignore = nullptr;
      Ctl->CopyWhich = nullptr;
      Ctl->LoseReply = nullptr;
      // (an acknowledgement that names no packet, come again while its packet's successor was lost,
      // passes for the successor's: the image's checksum names the failure)
      const bool Installs = C.Ok && (NamesPackets || (C.Fault != fCopy && C.Fault != fDeafCopy));
      // "Повторний пакет!" says a packet or the checksum request goes again, each time it does
      int Resends = 0, Checks = 0;
      for (const auto& [Packet, N] : Sent) Resends += N - 1;
      for (const auto& Q : Ctl->Requests) Checks += Q[4] == 50 && Q[5] == 4;
      EXPECT_EQ(R.Count("Повторний пакет! (3)"), Resends);
      EXPECT_EQ(R.Count("Повторний пакет! (4)"), std::max(0, Checks - 1));
      if (C.Fault == fNone) CleanMs[NamesPackets][Tarvo] = Took;
      if (C.Fault == fNoStatus || C.Fault == fNoStatusLostAck) {
        // packets go once, but the lost acknowledgement's; one that names its packet is at about the
        // time of the packets' own exchange (the link's clearing request before packet 1, unanswered,
        // and the lost acknowledgement's wait are its cost)
        EXPECT_EQ(Resends, C.Fault == fNoStatusLostAck && NamesPackets ? 1 : 0);
        if (NamesPackets) {
          EXPECT_LE(Took, CleanMs[NamesPackets][Tarvo] + (C.Fault == fNoStatus ? 300u : 1000u));
        }
        std::printf("%s, %s, %s: %llu ms (clean %llu ms)\n", Tarvo ? "Tarvo" : "Selka", C.Name,
                    NamesPackets ? "packets named" : "packets not named", (unsigned long long)Took,
                    (unsigned long long)CleanMs[NamesPackets][Tarvo]);
      }
      EXPECT_EQ(Ok, Installs);
      EXPECT_EQ(U.UpdateFinished, Installs);
      EXPECT_EQ(R.Count("Обновление успешно закончено"), Installs ? 1 : 0);
      if (Installs != C.Ok) {
        EXPECT_EQ(R.Lines.back(), ">>> Контрольная сумма не совпала!");
      }
      if (Installs) {
        EXPECT_EQ(Ctl->Installed, std::vector<uint8_t>(Image.Image.begin(), Image.Image.begin() + Image.Size));
      } else {
        EXPECT_TRUE(Ctl->Installed.empty());
        ASSERT_FALSE(R.Statuses.empty());
        EXPECT_EQ(R.Statuses.back(), "Ошибка обновления прошивки");
      }
      if (C.Fault == fGone) {
        EXPECT_EQ(Sent[2], 3);
        EXPECT_EQ(R.Count("Нет подтверждения блока 2 из 5"), 1);
        EXPECT_EQ(R.Lines.back(), Tarvo ? "Контроллер не отвечает! (3)" : "Устройство не отвечает! (3)");
        EXPECT_LE(Took, 15000u);  // the 13 s a download's block gives a silent device, and the steps before
      }
    }
  }
}

// An update lost at a packet (the device silent for its three sends, or stalled until the update
// gave up, its answers coming after) and started again through the same link on a clean wire
// sends each packet once and the erase once, in the time a first update takes: nothing the lost
// update left owed is waited for or confirmed.
TEST_F(FirmwareUpdateTest, AnUpdateRetriedAfterAFailureTakesTheCleanTime) {
  struct TCase {
    const char* Name;
    bool Tarvo;
    int LateMs;  // 0: the lost packet's sends get no answer at all
  };
  const TCase Cases[] = {
      {"Selka: silent at packet 40", false, 0},
      {"Selka: stalled at packet 40, its answers after the failure", false, 20000},
      {"Tarvo: silent at packet 40", true, 0},
      {"Tarvo: stalled at packet 40, its answers after the failure", true, 20000},
  };
  const int Blocks = 64, Lost = 40;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Image = MakeImage(Blocks * 32, C.Tarvo ? FirmwareIdModem : FirmwareIdUsbBootloader);
    auto Update = [&](devsim::TSimController& Ctl, TFirmwareUpdater& U, uint64_t& Took) {
      TFwRecorder R;
      Ctl.Requests.clear();
      const uint64_t Start = Clock.Now();
      const bool Ok = Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); });
      Took = Clock.Now() - Start;
      return Ok;
    };
    auto Sends = [](const devsim::TSimController& Ctl, int Sub, int Block) {
      int N = 0;
      for (const auto& Q : Ctl.Requests) N += Q[4] == 50 && Q[5] == Sub && (Block < 0 || (Q[6] << 8 | Q[7]) == Block);
      return N;
    };
    // The clean time, on a bench of its own.
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(C.Tarvo ? 4 : 1);
    C.Tarvo ? Bench->PlugModem(Ctl) : Bench->PlugBootloader(Ctl);
    Settle();
    TFirmwareUpdater Clean(C.Tarvo ? TFirmwareWindow::Tarvo : TFirmwareWindow::Selka);
    uint64_t CleanTime = 0, Took = 0;
    ASSERT_TRUE(Update(*Ctl, Clean, CleanTime));
    TearDown();
    SetUp();
    Ctl = devsim::MakeController(C.Tarvo ? 4 : 1);
    C.Tarvo ? Bench->PlugModem(Ctl) : Bench->PlugBootloader(Ctl);
    Settle();
    TFirmwareUpdater U(C.Tarvo ? TFirmwareWindow::Tarvo : TFirmwareWindow::Selka);
    auto IsLost = [&](const uint8_t* Q) { return Q[4] == 50 && Q[5] == 3 && (Q[6] << 8 | Q[7]) == Lost; };
    if (C.LateMs) Ctl->LateBy = [&](const uint8_t* Q) { return IsLost(Q) ? C.LateMs : 0; };
    else Ctl->Ignore = IsLost;
    EXPECT_FALSE(Update(*Ctl, U, Took));
    Ctl->LateBy = nullptr;
    Ctl->Ignore = nullptr;
    // the window's user at once: the same updater, the same link
    ASSERT_TRUE(Update(*Ctl, U, Took));
    EXPECT_EQ(Ctl->Installed, std::vector<uint8_t>(Image.Image.begin(), Image.Image.begin() + Image.Size));
    EXPECT_EQ(Sends(*Ctl, 2, -1), 1);
    for (int B = 0; B < Blocks; ++B) EXPECT_EQ(Sends(*Ctl, 3, B), 1) << "packet " << B;
    EXPECT_LE(Took, CleanTime + 100) << "a clean update took " << CleanTime << " ms";
  }
}


namespace {
// A wire with about one exchange in ten disturbed: replies lost, sent twice, late, after later
// requests, cut short or behind the previous report, and at about one request in a hundred the
// device deaf for 1-6 s from that request on (what it hears meanwhile is lost: a USB reset, a radio
// drop). Seeded: each seed runs the same on every machine (the simulated clock).
class TDisturbedWire {
public:
  TDisturbedWire(devsim::TSimController& Ctl, uint32_t Seed) : FCtl(Ctl), FState(Seed * 2654435761u + 99) {
    devsim::TSimController::TRandomWire W;
    W.Seed = Seed;
    W.Lost = 2, W.Twice = 2, W.Thrice = 0, W.Late = 2, W.After = 1, W.Short = 1, W.Previous = 1;
    W.PausePerMille = 0;
    Ctl.Wire = W;
    Ctl.Ignore = [this](const uint8_t*) {
      const uint64_t Now = devsim::SimNow();
      if (Now >= FDeafUntil && Draw(100) == 0) FDeafUntil = Now + 1000 + Draw(5001);
      return Now < FDeafUntil;
    };
  }
  ~TDisturbedWire() {
    FCtl.Ignore = nullptr;
    FCtl.Wire = {};
  }

private:
  uint32_t Draw(uint32_t N) {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return FState % N;
  }
  devsim::TSimController& FCtl;
  uint32_t FState;
  uint64_t FDeafUntil = 0;
};
}  // namespace

// A bootloader whose acknowledgement leaves the packet bytes zero: its acknowledgement is trusted, as
// one that names its packet is. On a clean wire each packet of an 8 KB image goes once, in about the
// time of a bootloader that names its packets (the link's status request before each packet, which
// lets the next acknowledgement show over the one before, is the difference). On a disturbed wire
// both bootloaders' updates install at their first try, each packet sent about once, riding out the
// device's deaf spells (seeds 3 and 5 failed so, "не отвечает (3)", while a packet's last send came
// 4.5 s after its first; 6, 7, 8 and 11 with a bootloader that names no packet while a packet whose
// status request went unanswered was sent anyway, its acknowledgement unseen behind the one before it,
// and the sends to a device still deaf used up its tries; 8 again when a copy of an earlier status
// reply was taken for the device answering, and a packet's sends went to it deaf; 17 with one that
// names no packet, "Контрольная сумма не совпала": a copy of packet 200's acknowledgement, 138 ms
// late, was taken for packet 205's, sent to a device deaf from then on).
// ORVALIN_FIRMWARE_SEEDS=N runs seeds 1..N of the disturbed wire instead, counting the updates that
// installed rather than requiring each, and prints the figures.
TEST_F(FirmwareUpdateTest, AnAcknowledgementThatNamesNoPacketIsTakenAtOnce) {
  Clock.MomentsOnlyForQueuedCalls(true);
  const int Blocks = 256;
  struct TRun {
    bool Ok = false;
    double Sends = 0;  // a packet
    uint64_t Ms = 0;
  };
  auto Update = [&](bool Tarvo, bool Names, uint32_t Seed) {
    TearDown();
    SetUp();
    Clock.MomentsOnlyForQueuedCalls(true);
    auto Ctl = devsim::MakeController(Tarvo ? 4 : 1);
    Ctl->NamesPackets = Names;
    Tarvo ? Bench->PlugModem(Ctl) : Bench->PlugBootloader(Ctl);
    Settle();
    std::unique_ptr<TDisturbedWire> Disturbed;
    if (Seed) Disturbed = std::make_unique<TDisturbedWire>(*Ctl, Seed);
    TFirmwareUpdater U(Tarvo ? TFirmwareWindow::Tarvo : TFirmwareWindow::Selka);
    TFwRecorder R;
    auto Image = MakeImage(Blocks * 32, Tarvo ? FirmwareIdModem : FirmwareIdUsbBootloader);
    TRun Run;
    const uint64_t Start = Clock.Now();
    Run.Ok = Worker([&] { return U.RunFirmwareUpdate(*Wire, Image, R.Callbacks()); }, false, std::chrono::seconds(300));
    Run.Ms = Clock.Now() - Start;
    Disturbed.reset();
    int Packets = 0;
    for (const auto& Q : Ctl->Requests) Packets += Q[4] == 50 && Q[5] == 3;
    Run.Sends = double(Packets) / Blocks;
    if (Run.Ok) {
      EXPECT_EQ(Ctl->Installed, std::vector<uint8_t>(Image.Image.begin(), Image.Image.begin() + Image.Size));
    } else {
      EXPECT_TRUE(Ctl->Installed.empty());
    }
    std::printf("%s, %s, %s: %s, %.2f sends a packet, %.1f s\n", Tarvo ? "Tarvo" : "Selka",
                Seed ? ("disturbed wire seed " + std::to_string(Seed)).c_str() : "clean wire",
                Names ? "packets named" : "packets not named", Run.Ok ? "installed" : R.Lines.back().c_str(), Run.Sends,
                double(Run.Ms) / 1000.0);
    return Run;
  };
  const char* SeedsWanted = std::getenv("ORVALIN_FIRMWARE_SEEDS");
  // Each seed, and whether it runs the bootloader that names its packets as well as the one that
  // does not (the seeds that failed the latter alone run it alone).
  std::vector<std::pair<uint32_t, bool>> Seeds = {{3, true},  {5, true},  {6, false},
                                                   {7, false}, {8, false}, {11, false}, {17, false}};
  if (SeedsWanted) {
    Seeds.clear();
    for (int Seed = 1; Seed <= std::atoi(SeedsWanted); ++Seed) Seeds.push_back({uint32_t(Seed), true});
  }
  for (const bool Tarvo : {false, true}) {
    SCOPED_TRACE(Tarvo ? "Tarvo" : "Selka");
    const TRun Named = Update(Tarvo, true, 0), Unnamed = Update(Tarvo, false, 0);
    EXPECT_TRUE(Named.Ok && Unnamed.Ok);
    EXPECT_LE(Unnamed.Sends, 1.1);
    EXPECT_LE(Unnamed.Ms, Named.Ms * 3 / 2);
    int Runs[2] = {0, 0}, Installed[2] = {0, 0};
    uint64_t Took[2] = {0, 0};
    for (const auto& [Seed, BothKinds] : Seeds)
      for (const bool Names : {true, false}) {
        if (Names && !BothKinds) continue;
        SCOPED_TRACE("disturbed wire, seed " + std::to_string(Seed) + (Names ? "" : ", packets not named"));
        const TRun Run = Update(Tarvo, Names, Seed);
        ++Runs[Names];
        Installed[Names] += Run.Ok;
        Took[Names] += Run.Ms;
        if (!SeedsWanted) {
          EXPECT_TRUE(Run.Ok);
          EXPECT_LE(Run.Sends, 1.2);
        }
      }
    std::printf("%s, disturbed wire: packets named %d of %d installed, %.1f s each; not named %d of %d, %.1f s each\n",
                Tarvo ? "Tarvo" : "Selka", Installed[1], Runs[1], double(Took[1]) / 1000.0 / std::max(1, Runs[1]),
                Installed[0], Runs[0], double(Took[0]) / 1000.0 / std::max(1, Runs[0]));
  }
}
