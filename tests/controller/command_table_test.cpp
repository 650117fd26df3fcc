// The frame of every request the jobs send: destination, the per-request second byte,
// address, command and sub-command, checked against the protocol's command table.
#include "controller/crc.h"
#include "controller/firmware_update.h"
#include "controller/log_download.h"
#include "controller/settings_exchange.h"
#include "controller/test_jobs.h"
#include "link_fixture.h"

using namespace controller;

namespace {
using TFrame = std::array<uint8_t, 5>;  // request bytes 1..5

bool Sent(const devsim::TSimController& C, TFrame F) {
  for (const auto& Q : C.Requests)
    if (std::equal(F.begin(), F.end(), Q.begin() + 1)) return true;
  return false;
}
}  // namespace

using CommandTableTest = LinkFixture;

TEST_F(CommandTableTest, EveryJobSendsTheFramesOfTheTable) {
  auto Tarvo = devsim::MakeController(4, {1});
  Bench->PlugModem(Tarvo);
  Settle();
  TSettingsCallbacks S;
  TLogCallbacks L;
  TTestCallbacks T;
  TFirmwareCallbacks F;
  bool Mark = true;
  F.CheckMark = [&] { return Mark; };
  F.SetCheckMark = [&](bool V) { Mark = V; };
  TLogDownloader D;
  TTestJobs J(TTestWindow::Tarvo);
  TFirmwareUpdater U(TFirmwareWindow::Tarvo);
  TFirmwareImage Image;
  Image.Size = 32;
  Image.Crc = FirmwareCrc(Image.Image.data(), 32);
  Worker([&] {
    PingTarvo(*Wire, {});
    ConfigureModemLink(*Wire, nullptr);
    ReadTarvoSettings(*Wire, S);
    WriteTarvoSettings(*Wire, S);
    D.PollLogController(*Wire, L);
    D.ListLogFiles(*Wire, L);
    D.DownloadLogFiles(*Wire, {true}, "/nonexistent-dir-for-frames", L);
    D.EraseLogFiles(*Wire, L);
    for (int Cmd : {tcRecording, tcIgniter1, tcFlashTest, tcCalibrate}) {
      J.TestCommandPending = Cmd;
      J.RunWorker(*Wire, 0, false, T);
    }
    J.TestStatusJob(*Wire, T);
    J.SensorJob(*Wire, T);
    J.FlashStatusJob(*Wire, T);
    U.BootStatusPoll(*Wire, F);
    U.ConnectToBootloader(*Wire, F);
    U.RunFirmwareUpdate(*Wire, Image, F);
    U.RestoreFirmware(*Wire, F);
    U.LeaveBootloader(*Wire, dkModem);
    return 0;
  });
  struct TRow { const char* What; TFrame Frame; };
  const TRow Rows[] = {
      {"ping (settings window)", {3, 3, 18, 8, 1}},
      {"ping (log window)", {3, 4, 18, 8, 1}},
      {"read block 1", {3, 42, 18, 1, 1}},
      {"read block 2", {3, 42, 18, 1, 2}},
      {"read block 3", {3, 10, 18, 1, 3}},
      {"write block 1", {3, 42, 18, 2, 1}},
      {"write block 3", {3, 42, 18, 2, 3}},
      {"log summary", {3, 7, 18, 7, 1}},
      {"log file info", {3, 8, 18, 7, 2}},
      {"erase logs", {3, 4, 18, 7, 4}},
      {"test status", {3, 4, 18, 10, 1}},
      {"recording", {3, 10, 18, 10, 2}},
      {"igniter 1", {3, 10, 18, 10, 3}},
      {"flash status", {3, 4, 18, 11, 1}},
      {"flash start/stop", {3, 4, 18, 11, 2}},
      {"sensors", {3, 4, 18, 12, 1}},
      {"calibration", {3, 4, 18, 13, 1}},
      {"boot status (poll)", {3, 10, 18, 50, 0}},
      {"boot status (update)", {3, 42, 18, 50, 0}},
      {"erase firmware", {3, 42, 18, 50, 2}},
      {"firmware block", {3, 42, 18, 50, 3}},
      {"verify", {3, 42, 18, 50, 4}},
      {"install", {3, 10, 18, 50, 5}},
      {"install state", {3, 10, 18, 50, 9}},
      {"restore through the modem", {3, 10, 18, 50, 6}},
      {"restore state", {3, 10, 18, 50, 10}},
      {"leave the bootloader", {3, 42, 18, 50, 8}},
  };
  for (const auto& R : Rows) EXPECT_TRUE(Sent(*Tarvo, R.Frame)) << R.What;
  // The modem set-up goes to the modem itself; bytes 4 and 5 are whatever came before.
  bool Address = false, Channel = false;
  for (const auto& Q : Tarvo->Requests) {
    Address |= Q[1] == 2 && Q[2] == 1 && Q[3] == 18;
    Channel |= Q[1] == 2 && Q[2] == 2 && Q[3] == 25;
  }
  EXPECT_TRUE(Address);
  EXPECT_TRUE(Channel);
  // The data block request carries the file index and the absolute offset.
  EXPECT_FALSE(Sent(*Tarvo, {3, 14, 18, 7, 3}));  // the folder does not exist: nothing asked
}

// Each model's jobs talk to that model only: with another device current (the radio modem took
// over from a Selka, a Selka is on USB where a Tarvo window works) none of them sends a request,
// and those that report say the controller is not connected.
TEST_F(CommandTableTest, AJobForOneModelSendsNothingToAnother) {
  struct TCase {
    const char* Current;
    std::shared_ptr<devsim::TSimController> Controller;
    std::function<void()> Plug;
  };
  auto Tarvo = devsim::MakeController(4, {1});
  auto Selka = devsim::MakeController(1, {1});
  const TCase Cases[] = {{"the modem", Tarvo, [&] { Bench->PlugModem(Tarvo); }},
                         {"a Selka", Selka, [&] { Bench->PlugSelka(Selka); }}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Current);
    TearDown();
    SetUp();
    C.Plug();
    Settle();
    const bool ModemCurrent = Wire->DeviceKind.load() == dkModem;
    std::vector<std::string> Said;
    TSettingsCallbacks S;
    S.Status = [&](bool, const std::string& T) { Said.push_back(T); };
    S.Message = [&](const std::string& T) { Said.push_back(T); };
    TTestCallbacks T;
    T.Panel = [&](uint32_t, const std::string& Text) { Said.push_back(Text); };
    TFirmwareCallbacks F;
    F.Message = [&](const std::string& Text) { Said.push_back(Text); };
    TLogCallbacks L;
    L.Message = [&](const std::string& Text) { Said.push_back(Text); };
    TFirmwareImage Image;
    Image.Size = 32;
    Image.Image.assign(32, 0x5A);
    const TTestWindow Other = ModemCurrent ? TTestWindow::Selka : TTestWindow::Tarvo;
    const TFirmwareWindow OtherFirmware = ModemCurrent ? TFirmwareWindow::Selka : TFirmwareWindow::Tarvo;
    const int OtherKind = ModemCurrent ? dkBootloader : dkModem;
    Worker([&] {
      if (ModemCurrent) {
        ReadSelkaSettings(*Wire, S);
        WriteSelkaSettings(*Wire, S);
      } else {
        PingTarvo(*Wire, {});
        ConfigureModemLink(*Wire, nullptr);
        ReadTarvoSettings(*Wire, S);
        WriteTarvoSettings(*Wire, S);
      }
      ReadKeshSettings(*Wire, S);
      WriteKeshSettings(*Wire, S);
      TTestJobs J(Other);
      for (int Cmd : {tcPoll, tcRecording, tcIgniter1, tcFlashTest, tcCalibrate}) {
        J.TestCommandPending = Cmd;
        J.RunWorker(*Wire, 0, false, T);
      }
      TFirmwareUpdater U(OtherFirmware);
      U.RunFirmwareUpdate(*Wire, Image, F, OtherKind);
      U.RestoreFirmware(*Wire, F, OtherKind);
      EXPECT_EQ(U.LeaveBootloader(*Wire, OtherKind), TFirmwareUpdater::TSent::NotConnected);
      TLogDownloader D;
      D.ListKind = ModemCurrent ? dkSelka : dkModem;  // the list came from the other controller
      D.LogFileTable = {{1, 256, false, "LOG0001.log"}};
      D.DownloadLogFiles(*Wire, {true}, "/nonexistent-dir-for-frames", L);
      D.EraseLogFiles(*Wire, L);
      return 0;
    });
    int ToTheController = 0;
    for (const auto& Q : C.Controller->Requests) ToTheController += Q[1] == 3;
    EXPECT_EQ(ToTheController, 0);
    // the settings jobs (two of the model's, two of the Morvin's), the four test commands, the
    // update and the restore, the download and the erase
    EXPECT_EQ(
        std::count_if(Said.begin(), Said.end(), [](const std::string& L) { return L.rfind(NotConnectedText, 0) == 0; }),
        12)
        << ::testing::PrintToString(Said);
  }
}

TEST_F(CommandTableTest, RestartIntoTheBootloaderIsSentTwiceWithItsFixedBytes) {
  auto Selka = devsim::MakeController(1);
  Bench->PlugSelka(Selka);
  Settle();
  TFirmwareUpdater U(TFirmwareWindow::Selka);
  TFirmwareCallbacks F;
  F.CheckMark = [] { return false; };  // end right after the restart
  Worker([&] {
    U.ConnectToBootloader(*Wire, F);
    return 0;
  });
  int N = 0;
  for (const auto& Q : Selka->Requests)
    N += Q[1] == 3 && Q[2] == 42 && Q[3] == 18 && Q[4] == 254 && Q[5] == 0x5C && Q[6] == 0x37;
  EXPECT_EQ(N, 2);
}
