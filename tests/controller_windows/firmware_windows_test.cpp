// The two firmware windows against simulated bootloaders: connecting (the Selka restarts into
// its bootloader), the update from an Intel HEX file, leaving the bootloader, the refusals and
// an unplug in the middle of an update.
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "classlib/sysutils.h"
#include "controller/firmware_image.h"
#include "controller/windows/log_download_window.h"
#include "controller/windows/selka_firmware_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/selka_test_window.h"
#include "controller/windows/tarvo_firmware_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/tarvo_test_window.h"
#include "tests/support/hex/hex_record.h"
#include "tests/test_watchdog.h"
#include "window_fixture.h"

namespace {
namespace fs = std::filesystem;

using orvalin_test::HexRecord;

class FirmwareWindowTest : public ControllerWindowTest {
protected:
  FirmwareWindowTest() : ControllerWindowTest(TWindowLook::ProgramSkin) {}
  // A firmware file: the identifier and version in the first data record, then Blocks x 32
  // bytes of program in all.
  fs::path WriteHex(uint32_t Id, int Bytes) {
    fs::path p = Dir / ("fw" + std::to_string(Id) + ".hex");
    std::ofstream f(p, std::ios::binary);
    f << HexRecord(4, 0, {0x08, 0x00}) << "\r\n";
    std::vector<uint8_t> head = {uint8_t(Id >> 24), uint8_t(Id >> 16), uint8_t(Id >> 8), uint8_t(Id), 2, 5, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0};
    f << HexRecord(0, 0x4000, head) << "\r\n";
    for (int at = 16; at < Bytes; at += 16) {
      std::vector<uint8_t> data(size_t(std::min(16, Bytes - at)));
      for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((at + int(i)) * 7);
      f << HexRecord(0, uint32_t(0x4000 + at), data) << "\r\n";
    }
    f << HexRecord(1, 0, {}) << "\r\n";
    return p;
  }
  // Model's controller plugged for an update (1: a Selka in its bootloader, 4: a Tarvo behind the
  // modem).
  std::shared_ptr<devsim::TSimDevice> PlugForUpdate(const std::shared_ptr<devsim::TSimController>& Ctl, int Model) {
    auto Device = Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugBootloader(Ctl);
    Settle();
    return Device;
  }
  // The two firmware windows made once, as the program makes them, asking their own questions.
  std::array<TFirmwareWindowBase*, 2> BothWindows() {
    std::array<TFirmwareWindowBase*, 2> Windows = {new TForm11(Application, *Wire), new TFormUpdFwTarvo(Application, *Wire)};
    for (TFirmwareWindowBase* W : Windows) W->BindLinkHooks(Link->Hooks);
    return Windows;
  }
  template <class W>
  W* Open() {
    auto* w = new W(Application, *Wire);
    w->BindLinkHooks(Link->Hooks);
    w->ShowNotice = [this](const std::string& T) { Notices.push_back(T); };
    w->AskLeaveBootloader = [this] {
      ++Questions;
      return true;
    };
    return w;
  }
  static void OpenFile(TFirmwareWindowBase* W, const fs::path& P) {
    W->OpenFirmwareDialog = [P](std::string& Name) {
      Name = P.string();
      return true;
    };
    W->N5Click(W);
  }
  // One tick of the job timer; the job runs to its end while the device search goes on (a
  // restart re-plugs the controller under another name; its pauses run on the job's own waits).
  void Job(TFirmwareWindowBase* W) {
    Tick(500);
    JobEnd(W);
  }
  // Waits for the job that runs (one a tick or an answer started) to end.
  void JobEnd(TFirmwareWindowBase* W) {
    orvalin_test::SpinUntil("the firmware job to end", [&] { return !W->FirmwareWorkerBusy; }, [&] {
      CheckSynchronize(1);
      controller::RunDeferredUiCalls();
      Link->tmrFindDeviceTimer();
    });
    Pump();
  }
  // Waits, serving the UI thread and searching, until the device of Kind is current.
  void WaitForKind(int Kind) {
    for (int i = 0; i < 5000 && Wire->DeviceKind.load() != Kind; ++i) {
      Pump();
      Link->tmrFindDeviceTimer();
      Clock.Sleep(5);
    }
    Pump();
  }
  std::vector<std::string> Memo(TFirmwareWindowBase* W) {
    std::vector<std::string> r;
    for (int i = 0; i < W->Memo1->Lines()->Count(); ++i) r.push_back(W->Memo1->Lines()->Strings(i));
    return r;
  }
  bool MemoHas(TFirmwareWindowBase* W, const std::string& S) {
    auto m = Memo(W);
    return std::find(m.begin(), m.end(), S) != m.end();
  }
  // Runs the update the timer's next tick starts; when it reports its end (the gauge at 100) and
  // while its job still holds the link (it waits for the UI thread to show its next line), the
  // question's timer ticks, as it does for the user about every other time. The tick comes before
  // the UI thread serves anything more: a message loop would serve the job's last calls first.
  void UpdateWithATickAtItsEnd(TFirmwareWindowBase* W) {
    Tick(500);
    bool Ticked = false;
    orvalin_test::SpinUntil(
        "the update to end", [&] { return !W->FirmwareWorkerBusy; },
        [&] {
          if (!Ticked && W->kGauge1->Progress() == 100) {
            Ticked = true;
            W->Timer1Timer(W->Timer1);
          }
          CheckSynchronize(1);
          controller::RunDeferredUiCalls();
          Link->tmrFindDeviceTimer();
        });
    Pump();
    EXPECT_TRUE(Ticked);
  }
  // Starts an update of a 1,000-byte image that Gate holds at its tenth packet (the job timer
  // running when Connect); returns the image.
  std::vector<uint8_t> StartHeldUpdate(TFirmwareWindowBase* W, devsim::TSimController& Ctl, TGate& Gate, bool Connect) {
    const bool Modem = dynamic_cast<TFormUpdFwTarvo*>(W) != nullptr;
    W->Show();
    OpenFile(W, WriteHex(Modem ? controller::FirmwareIdModem : controller::FirmwareIdUsbBootloader, 1000));
    if (Connect) {
      W->N7->SetChecked(false);
      W->N7Click(W->N7);  // the job timer runs
      Job(W);
    }
    Ctl.OnRequest = [&Gate](const uint8_t* Q) {
      if (Q[4] == 50 && Q[5] == 3 && Q[6] == 0 && Q[7] == 9) Gate.Hold();
    };
    Gate.Arm();
    W->N8Click(W);
    Tick(500);
    return std::vector<uint8_t>(W->Image().Image.begin(), W->Image().Image.begin() + 1000);
  }
  // Starts the download of the first log in the list L shows once its listing ended, held by Gate
  // at its first block past the start.
  void StartHeldDownload(TForm5* L, devsim::TSimController& Ctl, TGate& Gate, bool Modem) {
    L->ChooseFolder = [this](std::string& Folder) {
      Folder = Dir.string();
      return true;
    };
    L->Show();
    // (a listing begun as the controller came, the window hidden, fills the list it shows)
    PumpUntil([L] { return !L->WorkerRunning(); });
    for (int I = 0; I < 8 && L->ListView1->Items()->Count() == 0; ++I) {
      Tick(300);
      PumpUntil([L] { return !L->WorkerRunning(); });
    }
    ASSERT_GT(L->ListView1->Items()->Count(), 0);
    Ctl.OnRequest = [&Gate](const uint8_t* Q) {
      if (Q[4] == 7 && Q[5] == 3 && Q[7] + Q[8] + Q[9] + Q[10] > 0) Gate.Hold();
    };
    Gate.Arm();
    L->ListView1->Items()->Item(0)->SetSelected(true);
    L->Button6->Click();
    if (Modem) Tick(300);
  }
  // Another window's job holds the link on a thread of its own until Release.
  struct THolder {
    std::atomic<bool> Held{false}, Done{false};
    std::thread Thread;
    THolder(controller::TLink& L, controller::TJobWait Wait) {
      Thread = std::thread([this, &L, Wait] {
        controller::TLinkJob Job(L, controller::dkNone, Wait);
        Held = true;
        while (!Done) std::this_thread::yield();
      });
      // (a job of a window may be waiting for the UI thread while it holds the link: it is served)
      orvalin_test::SpinUntil("the other job to hold the link", [&] { return Held.load(); }, [] {
        CheckSynchronize(1);
        controller::RunDeferredUiCalls();
      });
    }
    void Release() {
      Done = true;
      if (Thread.joinable()) Thread.join();
    }
    ~THolder() { Release(); }
  };
  std::vector<std::string> Notices;
  int Questions = 0;
};

TEST_F(FirmwareWindowTest, SelkaIsRestartedIntoItsBootloaderUpdatedAndBroughtBack) {
  auto ctl = devsim::MakeController(1);
  auto* w = Open<TForm11>();
  Bench->PlugSelka(ctl);
  Settle();
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер не в режиме загрузчика");
  w->Show();
  Pump();
  OpenFile(w, WriteHex(controller::FirmwareIdUsbBootloader, 1000));
  EXPECT_EQ(w->Edit1->Text(), (Dir / ("fw" + std::to_string(controller::FirmwareIdUsbBootloader) + ".hex")).string());
  EXPECT_TRUE(MemoHas(w, "Размер файла: 1000 байт"));
  ASSERT_TRUE(w->Image().Loaded);

  w->N7->SetChecked(true);  // what the click does to the item before its handler
  w->N7Click(w->N7);
  Job(w);
  WaitForKind(controller::dkBootloader);
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер подключен");
  EXPECT_EQ(w->panDevState3->Color(), TColor(0x008000));
  EXPECT_FALSE(w->N7->Checked());

  w->N8Click(w);
  EXPECT_TRUE(MemoHas(w, "DeviceType: 3"));
  Job(w);
  EXPECT_TRUE(MemoHas(w, "Обновление успешно закончено"));
  std::vector<uint8_t> image(w->Image().Image.begin(), w->Image().Image.begin() + 1000);
  EXPECT_EQ(ctl->Installed, image);
  // the status line and the bar say the update ended, as the message list does
  EXPECT_EQ(w->LbStatus->Caption(), "Обновление успешно закончено");
  EXPECT_EQ(w->kGauge1->Progress(), 100);
  Shot(w, "TForm11_updated");
  // the next second offers to leave the bootloader; "Да" brings the main program back
  Tick(1000);
  EXPECT_EQ(Questions, 1);
  WaitForKind(controller::dkSelka);
  EXPECT_EQ(Wire->DeviceKind.load(), controller::dkSelka);
  EXPECT_EQ(w->LbStatus->Caption(), "Контроллер в основной программе");
  Tick(1000);
  EXPECT_EQ(Questions, 1);  // asked once per update
  // connected again, the status line agrees with the panel
  JobEnd(w);
  w->N7->SetChecked(true);
  w->N7Click(w->N7);
  Job(w);
  WaitForKind(controller::dkBootloader);
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер подключен");
  EXPECT_EQ(w->LbStatus->Caption(), "Контроллер подключен");
}

// "Да" to the question after an update brings each model back to its main program, though the
// second that asks it ends while the update's job still holds the link: the question waits for the
// job, and the answer goes as the window's next job. The Tarvo's version label shows the firmware
// just installed.
TEST_F(FirmwareWindowTest, YesAfterAnUpdateBringsTheSelkaBackToItsMainProgram) {
  auto ctl = devsim::MakeController(1);
  auto* w = Open<TForm11>();
  Bench->PlugSelka(ctl);
  Settle();
  w->Show();
  OpenFile(w, WriteHex(controller::FirmwareIdUsbBootloader, 1000));
  w->N7->SetChecked(true);
  w->N7Click(w->N7);
  Job(w);
  WaitForKind(controller::dkBootloader);
  w->N8Click(w);
  UpdateWithATickAtItsEnd(w);
  EXPECT_TRUE(MemoHas(w, "Обновление успешно закончено"));
  for (int i = 0; i < 3 && Questions == 0; ++i) Tick(1000);
  EXPECT_EQ(Questions, 1);
  Job(w);  // the answer's job
  WaitForKind(controller::dkSelka);
  EXPECT_EQ(Wire->DeviceKind.load(), controller::dkSelka) << "back in its main program";
  EXPECT_EQ(ctl->LeftBootloader.load(), 1);
  EXPECT_FALSE(MemoHas(w, controller::ControllerBusyText)) << ::testing::PrintToString(Memo(w));
  EXPECT_TRUE(MemoHas(w, "Контроллер в основной программе")) << ::testing::PrintToString(Memo(w));
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер в основной программе");
  EXPECT_EQ(w->panDevState3->Color(), TColor(0x008000));
}

TEST_F(FirmwareWindowTest, YesAfterAnUpdateBringsTheTarvoBackToItsMainProgramWithItsNewVersion) {
  auto tarvo = devsim::MakeController(4);
  auto* w = Open<TFormUpdFwTarvo>();
  Bench->PlugModem(tarvo);
  Settle();
  w->Show();
  w->N7->SetChecked(true);
  w->N7Click(w->N7);
  Job(w);
  for (int i = 0; i < 4; ++i) Job(w);
  ASSERT_EQ(w->kLabel13->Caption(), "v1.2");
  OpenFile(w, WriteHex(controller::FirmwareIdModem, 300));
  w->N8Click(w);
  UpdateWithATickAtItsEnd(w);
  EXPECT_TRUE(MemoHas(w, "Обновление успешно закончено"));
  EXPECT_TRUE(tarvo->InBootloader.load());
  for (int i = 0; i < 3 && Questions == 0; ++i) Tick(1000);
  EXPECT_EQ(Questions, 1);
  for (int i = 0; i < 3 && tarvo->LeftBootloader.load() == 0; ++i) Job(w);
  JobEnd(w);  // the answer may have started the job, which then asks whether the main program answers
  EXPECT_EQ(tarvo->LeftBootloader.load(), 1);
  EXPECT_FALSE(tarvo->InBootloader.load()) << "back in its main program";
  EXPECT_FALSE(MemoHas(w, controller::ControllerBusyText)) << ::testing::PrintToString(Memo(w));
  EXPECT_TRUE(MemoHas(w, "Контроллер в основной программе")) << ::testing::PrintToString(Memo(w));
  EXPECT_EQ(w->LbStatus->Caption(), "Контроллер в основной программе");
  Job(w);  // the next status poll
  EXPECT_EQ(w->kLabel13->Caption(), "v2.5");
}

// "Перейти на основную программу" goes behind the window's own status poll and behind another
// window's poll; only while another window's job proper holds the link does the window say the
// controller is busy, and the command given again then goes.
TEST_F(FirmwareWindowTest, LeavingTheBootloaderIsBusyOnlyWhileAnotherWindowsJobHoldsTheLink) {
  auto tarvo = devsim::MakeController(4);
  auto* w = Open<TFormUpdFwTarvo>();
  Bench->PlugModem(tarvo);
  Settle();
  w->Show();
  w->N7->SetChecked(false);
  w->N7Click(w->N7);  // the job timer runs; the attempt ends at once without its check mark
  Job(w);
  // the window's own status poll, held inside its exchange while the item is clicked
  std::atomic<bool> Held{false}, Clicked{false};
  tarvo->OnRequest = [&](const uint8_t* Q) {
    if (Held || !(Q[2] == 10 && Q[4] == 50 && Q[5] == 0)) return;
    Held = true;
    while (!Clicked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  Tick(500);
  orvalin_test::SpinUntil(
      "the status poll to be held", [&] { return Held.load(); },
      [] {
        CheckSynchronize(1);
        controller::RunDeferredUiCalls();
      });
  w->D1Click(w);
  Clicked = true;
  PumpUntil([&] { return !w->FirmwareWorkerBusy.load(); });
  tarvo->OnRequest = nullptr;
  Job(w);
  EXPECT_EQ(tarvo->LeftBootloader.load(), 1) << "behind the window's own poll";
  struct TCase {
    const char* Name;
    controller::TJobWait Other;
    bool Busy;
  };
  const TCase Cases[] = {{"another window's poll", controller::TJobWait::IfFree, false},
                         {"another window's job", controller::TJobWait::Always, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    w->Memo1->Lines()->Clear();
    const int Before = tarvo->LeftBootloader.load();
    THolder Other(*Wire, C.Other);
    w->D1Click(w);
    Tick(500);
    if (C.Busy) PumpUntil([&] { return !w->FirmwareWorkerBusy.load(); });
    Other.Release();
    PumpUntil([&] { return !w->FirmwareWorkerBusy.load(); });
    EXPECT_EQ(MemoHas(w, controller::ControllerBusyText), C.Busy) << ::testing::PrintToString(Memo(w));
    EXPECT_EQ(tarvo->LeftBootloader.load(), C.Busy ? Before : Before + 1);
    if (!C.Busy) continue;
    w->D1Click(w);  // given again once that job has ended
    Job(w);
    EXPECT_EQ(tarvo->LeftBootloader.load(), Before + 1);
  }
}

// The five commands of the menu line stand on one row, whatever the window does.
TEST_F(FirmwareWindowTest, TheMenuLineIsOneRow) {
  TFirmwareWindowBase* windows[] = {Open<TForm11>(), Open<TFormUpdFwTarvo>()};
  for (TFirmwareWindowBase* w : windows) {
    w->Show();
    HMENU bar = GetMenu(w->Handle());
    ASSERT_EQ(GetMenuItemCount(bar), 5) << w->Name();
    RECT first, last;
    ASSERT_TRUE(GetMenuItemRect(w->Handle(), bar, 0, &first));
    ASSERT_TRUE(GetMenuItemRect(w->Handle(), bar, 4, &last));
    EXPECT_EQ(last.top, first.top) << w->Name();
    w->Hide();
  }
}

TEST_F(FirmwareWindowTest, RefusesAMissingOrForeignFile) {
  Bench->PlugBootloader(devsim::MakeController(1));
  auto* w = Open<TForm11>();
  Settle();
  // found on its own, the bootloader is named as what it is
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер в режиме загрузчика");
  w->N8Click(w);
  // the file dialog starts in the working folder, then where the last file was chosen
  std::vector<std::string> starts;
  const fs::path foreign = WriteHex(controller::FirmwareIdModem, 100);
  for (const fs::path& chosen : {foreign, fs::path()}) {
    w->OpenFirmwareDialog = [&](std::string& Name) {
      starts.push_back(Name);
      Name = chosen.string();
      return !chosen.empty();
    };
    w->N5Click(w);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{GetCurrentDir(), Dir.string()}));
  // the foreign file was refused as it was opened, and not taken
  EXPECT_EQ(Notices, (std::vector<std::string>{"Не выбран файл прошивки!", "Выбран не верный файл прошивки!"}));
  EXPECT_FALSE(w->Image().Loaded);
  EXPECT_EQ(w->Edit1->Text(), "");
  w->N8Click(w);
  EXPECT_EQ(Notices.back(), "Не выбран файл прошивки!");
  EXPECT_EQ(w->FirmwareJobPending.load(), TFirmwareWindowBase::fjStatusPoll);
}

// A file's identifier is judged as it is opened, against the controller the window reaches then:
// a file for another controller is refused at once, and the file opened before stays.
TEST_F(FirmwareWindowTest, AFileForAnotherControllerIsRefusedAsItIsOpened) {
  enum TPlug { None, Selka, Bootloader, Modem };
  struct TCase {
    const char* Name;
    bool TarvoWindow;
    TPlug Plugged;
    uint32_t Id;
    bool Taken;
  };
  const uint32_t Usb = controller::FirmwareIdUsbBootloader, Radio = controller::FirmwareIdModem;
  const TCase Cases[] = {
      {"Selka window, its main program on USB, the modem's file", false, Selka, Radio, false},
      {"Selka window, its bootloader, the modem's file", false, Bootloader, Radio, false},
      {"Selka window, the modem, the USB file", false, Modem, Usb, false},
      {"Tarvo window, the modem, the USB file", true, Modem, Usb, false},
      {"Selka window, its main program on USB, its file", false, Selka, Usb, true},
      {"Tarvo window, the modem, its file", true, Modem, Radio, true},
      {"Selka window, no device, the modem's file", false, None, Radio, true},
      {"Selka window, no device, the USB file", false, None, Usb, true},
  };
  TFirmwareWindowBase* Windows[] = {Open<TForm11>(), Open<TFormUpdFwTarvo>()};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::shared_ptr<devsim::TSimDevice> Device;
    if (C.Plugged == Selka) Device = Bench->PlugSelka(devsim::MakeController(1));
    if (C.Plugged == Bootloader) Device = Bench->PlugBootloader(devsim::MakeController(1));
    if (C.Plugged == Modem) Device = Bench->PlugModem(devsim::MakeController(4));
    TFirmwareWindowBase* w = Windows[C.TarvoWindow];
    Settle();
    // a file of the controller reached, opened before
    const uint32_t Suits = C.TarvoWindow || C.Plugged == Modem ? Radio : Usb;
    const fs::path Before = Dir / "before.hex";
    fs::copy_file(WriteHex(Suits, 64), Before, fs::copy_options::overwrite_existing);
    OpenFile(w, Before);
    Notices.clear();
    const fs::path File = WriteHex(C.Id, 100);
    OpenFile(w, File);
    EXPECT_EQ(Notices,
              C.Taken ? std::vector<std::string>{} : std::vector<std::string>{"Выбран не верный файл прошивки!"});
    EXPECT_EQ(w->Image().Id, C.Taken ? C.Id : Suits);
    EXPECT_EQ(w->Edit1->Text(), (C.Taken ? File : Before).string());
    if (Device) Bench->Unplug(Device);
    Settle();
  }
}

// A file that suited no controller when it was opened is judged again before the Selka is put in
// its bootloader: with the modem's file and the Selka on USB, "Подключиться" sends no restart.
TEST_F(FirmwareWindowTest, AFileForAnotherControllerIsRefusedBeforeConnecting) {
  auto* w = Open<TForm11>();
  Settle();
  w->Show();
  OpenFile(w, WriteHex(controller::FirmwareIdModem, 100));
  ASSERT_TRUE(Notices.empty());
  auto ctl = devsim::MakeController(1);
  Bench->PlugSelka(ctl);
  Settle();
  ASSERT_EQ(Wire->DeviceKind.load(), controller::dkSelka);
  w->N7->SetChecked(true);
  w->N7Click(w->N7);
  EXPECT_EQ(Notices, std::vector<std::string>{"Выбран не верный файл прошивки!"});
  EXPECT_FALSE(w->N7->Checked());
  Tick(500);
  Pump();
  EXPECT_FALSE(w->FirmwareWorkerBusy.load());
  const bool Restarts = std::any_of(ctl->Requests.begin(), ctl->Requests.end(),
                                    [](const std::vector<uint8_t>& Q) { return Q.size() > 4 && Q[4] == 254; });
  EXPECT_FALSE(Restarts);
  Settle();
  EXPECT_EQ(Wire->DeviceKind.load(), controller::dkSelka);
}

// "Закрыть", the window's own close and the program's end while an update writes the
// controller's memory ask whether to stop it; the default answer lets it finish, the window open
// and the program running until then (the window's close then follows). Stopped, the update sends no further packet and the controller stays
// in its bootloader, which the window knows through the modem.
TEST_F(FirmwareWindowTest, AnUpdateThatWritesIsStoppedOnlyWhenTheUserSaysSo) {
  auto tarvo = devsim::MakeController(4);
  auto* w = Open<TFormUpdFwTarvo>();
  w->AskLeaveBootloader = [] { return false; };
  Bench->PlugModem(tarvo);
  Settle();
  OpenFile(w, WriteHex(controller::FirmwareIdModem, 1000));  // 32 packets
  std::vector<uint8_t> image(w->Image().Image.begin(), w->Image().Image.begin() + 1000);
  TGate Gate;
  std::atomic<int> Highest{-1};  // the highest block sent
  tarvo->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] != 50 || Q[5] != 3) return;
    const int Block = Q[6] << 8 | Q[7];
    if (Block > Highest) Highest = Block;
    if (Block == 9) Gate.Hold();
  };
  // each way out says whether the window or the program is left
  auto Button = [w] {
    w->Button3Click(w);
    return !w->Visible();
  };
  auto CloseBox = [w] {
    SendMessageA(w->Handle(), WM_CLOSE, 0, 0);
    return !w->Visible();
  };
  auto ProgramEnd = [] { return controller::MayStopUnfinishedJobs(); };
  struct TCase {
    const char* Name;
    std::function<bool()> Leave;
    bool Stop;
    bool WindowsClose = true;  // the program's end otherwise
  };
  const TCase Cases[] = {
      {"Закрыть, let finish", Button, false},
      {"Закрыть, stopped", Button, true},
      {"the window's close box, let finish", CloseBox, false},
      {"the program's end, let finish", ProgramEnd, false, false},
      {"the program's end, stopped", ProgramEnd, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    int Asked = 0;
    w->AskStopUpdate = [&] {
      ++Asked;
      return C.Stop;
    };
    w->Show();
    w->N7->SetChecked(false);
    w->N7Click(w->N7);  // the job timer runs; the attempt ends at once without its check mark
    Job(w);
    EXPECT_FALSE(w->RunsUnfinishedJob());
    tarvo->Installed.clear();
    Highest = -1;
    w->Memo1->Lines()->Clear();
    Gate.Arm();
    w->N8Click(w);
    Tick(500);
    ServeUntilHeld(Gate, "the update to write");
    EXPECT_TRUE(w->RunsUnfinishedJob());
    EXPECT_EQ(C.Leave(), C.Stop);
    EXPECT_EQ(Asked, 1);
    Gate.Release();
    PumpUntil([&] { return !w->FirmwareWorkerBusy.load(); });
    EXPECT_FALSE(w->RunsUnfinishedJob());
    Tick(100);
    EXPECT_EQ(w->Visible(), !C.WindowsClose) << "the window's close is carried out at the update's end";
    if (C.Stop) {
      EXPECT_TRUE(MemoHas(w, "Обновление прошивки прервано")) << ::testing::PrintToString(Memo(w));
      EXPECT_EQ(w->LbStatus->Caption(), "Обновление прошивки прервано");
      EXPECT_EQ(Highest.load(), 9) << "no packet after the one written when it was stopped";
      EXPECT_FALSE(MemoHas(w, "> Проверка контрольной суммы"));
      EXPECT_TRUE(w->ControllerInBootloader());
    } else {
      EXPECT_TRUE(MemoHas(w, "Обновление успешно закончено")) << ::testing::PrintToString(Memo(w));
      EXPECT_EQ(tarvo->Installed, image);
    }
  }
  tarvo->OnRequest = nullptr;
}

// The Selka put in its bootloader by "Подключиться к контроллеру" and the window closed without an
// update: the window asks whether to send it back, as the end of an update does. "Да" brings the
// main program back (another window's job that holds the link meanwhile only delays it: the
// closed window cannot be told the controller is busy); "Нет" leaves it there, and the windows of
// its main program say where it is.
TEST_F(FirmwareWindowTest, ClosingWithTheSelkaInItsBootloaderAsksToSendItBack) {
  auto* settings = new TForm14(Application, *Wire);
  auto* logs = new TForm5(Application, *Wire);
  auto* tests = new TForm21(Application, *Wire);
  for (controller::TLinkWindow* Other : std::initializer_list<controller::TLinkWindow*>{settings, logs, tests})
    Other->BindLinkHooks(Link->Hooks);
  struct TCase {
    const char* Name;
    bool Connect;
    bool Yes;
    int Questions;
    bool OtherJob = false;  // another window's job holds the link as the answer is given
  };
  const TCase Cases[] = {
      {"not connected", false, true, 0},
      {"connected, Да", true, true, 1},
      {"connected, Да, another window's job holding the link", true, true, 1, true},
      {"connected, Нет", true, false, 1},
  };
  auto* w = Open<TForm11>();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto ctl = devsim::MakeController(1);
    Bench->PlugSelka(ctl);
    int Asked = 0;
    w->AskLeaveBootloader = [&] {
      ++Asked;
      return C.Yes;
    };
    Settle();
    w->Show();
    if (C.Connect) {
      w->N7->SetChecked(true);
      w->N7Click(w->N7);
      Job(w);
      WaitForKind(controller::dkBootloader);
    }
    std::optional<THolder> Other;
    if (C.OtherJob) Other.emplace(*Wire, controller::TJobWait::Always);
    w->Button3Click(w);
    Pump();
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(Asked, C.Questions);
    if (Other) {
      for (int i = 0; i < 3; ++i) Job(w);
      EXPECT_EQ(ctl->LeftBootloader.load(), 0) << "sent while another job holds the link";
      Other.reset();
    }
    // the answer's job, on the closed window's timer until it went
    for (int i = 0; i < 20 && w->TimerThread->Enabled(); ++i) Job(w);
    WaitForKind(C.Connect && !C.Yes ? controller::dkBootloader : controller::dkSelka);
    EXPECT_EQ(ctl->LeftBootloader.load(), C.Connect && C.Yes ? 1 : 0);
    if (C.Connect && C.Yes) {
      EXPECT_TRUE(MemoHas(w, "Контроллер в основной программе"));
    }
    EXPECT_FALSE(w->TimerThread->Enabled()) << "a closed window's timer rests once the answer went";
    const bool Boot = Wire->DeviceKind.load() == controller::dkBootloader;
    EXPECT_EQ(Boot, C.Connect && !C.Yes);
    // the windows of the main program: the controller in its bootloader, or connected
    settings->Show();
    logs->Show();
    tests->Show();
    Pump();
    EXPECT_EQ(settings->lblUsbState->Caption(), Boot ? "В РЕЖИМЕ ЗАГРУЗЧИКА" : "ПОДКЛЮЧЕН");
    EXPECT_EQ(settings->btnReadSett->Enabled(), !Boot);
    EXPECT_EQ(logs->panDevState->Caption(), Boot ? controller::InBootloaderText : "Контроллер подключен");
    EXPECT_EQ(tests->panDevState->Caption(), Boot ? controller::InBootloaderText : "Контроллер подключен");
    EXPECT_EQ(tests->kButton1->Enabled(), !Boot);
    if (Boot) {
      Shot(settings, "TForm14_in_bootloader");
      Shot(logs, "TForm5_in_bootloader");
      Shot(tests, "TForm21_in_bootloader");
    }
    settings->Close();
    logs->Close();
    tests->Close();
    PumpUntil([&] { return !logs->WorkerRunning(); });
    Bench->Unplug(Bench->SelkaSide());
    Settle();
    // the bootloader gone, its windows say no controller is there
    if (Boot) {
      EXPECT_EQ(settings->lblUsbState->Caption(), "НЕ ПОДКЛЮЧЕН");
      EXPECT_EQ(logs->panDevState->Caption(), "Не подключен USB модем");
      EXPECT_EQ(tests->panDevState->Caption(), "Контроллер не подключен к USB");
    }
  }
}

// The Tarvo left in its bootloader by its firmware window (an update that failed, the window closed
// answering "Нет" to sending it back): its settings, log and test windows say so instead of a bare
// "not connected" or "not answering", with their commands off. Once it is back in its main program
// (sent back by "Да", or restarted by the user and answering as its main program) they are as for
// any controller behind the modem, and the log window connects to it.
TEST_F(FirmwareWindowTest, TheTarvoLeftInItsBootloaderIsSaidSoByItsOtherWindows) {
  auto tarvo = devsim::MakeController(4);
  tarvo->InstallResult = 5;  // every update fails at its installation, the controller in its bootloader
  Bench->PlugModem(tarvo);
  auto* settings = new TForm6(Application, *Wire);
  auto* logs = new TForm5(Application, *Wire);
  auto* tests = new TForm23(Application, *Wire);
  for (controller::TLinkWindow* Other : std::initializer_list<controller::TLinkWindow*>{settings, logs, tests})
    Other->BindLinkHooks(Link->Hooks);
  auto* w = Open<TFormUpdFwTarvo>();
  Settle();
  OpenFile(w, WriteHex(controller::FirmwareIdModem, 300));
  // The windows' timers step together; every worker they start runs to its end.
  auto Step = [&] {
    Tick(100);
    PumpUntil([&] { return !settings->Busy && !logs->WorkerRunning() && !tests->WorkerRunning(); });
  };
  auto StepUntil = [&](const std::function<bool()>& Done, int Steps) {
    for (int i = 0; i < Steps && !Done(); ++i) Step();
    return Done();
  };
  // What each window says of the controller, and the commands it offers only for a controller.
  struct TWindowRow {
    const char* Name;
    TForm* Form;
    std::function<std::string()> Says;
    std::vector<TControl*> Commands;
  };
  const TWindowRow Windows[] = {
      {"settings",
       settings,
       [&] { return settings->lblLinkState->Caption(); },
       {settings->btnReadSett, settings->btnWriteSett}},
      {"logs", logs, [&] { return logs->panDevState->Caption(); }, {logs->Button9, logs->Button6, logs->Button1}},
      {"tests",
       tests,
       [&] { return tests->panDevState->Caption(); },
       {tests->kButton1, tests->kButton4, tests->kButton5, tests->kButton2}},
  };
  struct TCase {
    const char* Name;
    std::function<void()> SendBack;
  };
  const TCase Cases[] = {
      {"\"Да\" on closing the firmware window",
       [&] {
         w->Show();
         w->N7->SetChecked(false);
         w->N7Click(w->N7);
         Job(w);
         Questions = 0;
         w->Button3Click(w);  // "Да": the window's last job sends the controller back
         EXPECT_EQ(Questions, 1);
         for (int i = 0; i < 3 && tarvo->InBootloader.load(); ++i) Job(w);
         JobEnd(w);
       }},
      {"the Tarvo restarted by the user answers as its main program",
       [&] {
         tarvo->InBootloader = false;
         StepUntil([&] { return !Wire->ModemControllerInBootloader(); }, 30);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    w->Show();
    w->N7->SetChecked(true);
    w->N7Click(w->N7);
    Job(w);
    w->AskLeaveBootloader = [this] {
      ++Questions;
      return false;
    };
    w->N8Click(w);
    Job(w);
    ASSERT_TRUE(MemoHas(w, "+++ Ошибка обновления")) << ::testing::PrintToString(Memo(w));
    Questions = 0;
    w->Button3Click(w);
    Pump();
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(Questions, 1) << "asked whether to send it back, answered \"Нет\"";
    ASSERT_TRUE(tarvo->InBootloader.load());
    w->AskLeaveBootloader = [this] {
      ++Questions;
      return true;
    };

    for (const TWindowRow& R : Windows) R.Form->Show();
    Pump();
    for (const TWindowRow& R : Windows) EXPECT_EQ(R.Says(), controller::InBootloaderText) << R.Name << ", at once";
    // the windows' pings and polls go unanswered: they keep saying where the controller is
    for (int i = 0; i < 12; ++i) Step();
    for (const TWindowRow& R : Windows) {
      SCOPED_TRACE(R.Name);
      EXPECT_EQ(R.Says(), controller::InBootloaderText);
      for (TControl* Command : R.Commands) EXPECT_FALSE(Command->Enabled()) << Command->Name();
    }
    if (&C == &Cases[0]) {
      Shot(settings, "TForm6_in_bootloader");
      // connecting to a controller in its bootloader: the pings find no main program, and the window says why
      settings->kButton1->Click();
      EXPECT_EQ(settings->lblLinkState->Caption(), controller::InBootloaderText) << "at once, while the pings try";
      EXPECT_TRUE(StepUntil([&] { return settings->LinkState != tlConnecting; }, 400));
      EXPECT_EQ(settings->Memo1->Lines()->Strings(settings->Memo1->Lines()->Count() - 1), controller::InBootloaderText);
      EXPECT_EQ(settings->lblLinkState->Caption(), controller::InBootloaderText);
      EXPECT_FALSE(settings->btnReadSett->Enabled());
    }

    C.SendBack();
    Pump();
    EXPECT_FALSE(tarvo->InBootloader.load());
    EXPECT_FALSE(Wire->ModemControllerInBootloader());
    EXPECT_EQ(settings->lblLinkState->Caption(), "Контроллер не подключен");
    EXPECT_TRUE(settings->kButton1->Enabled());
    EXPECT_NE(logs->panDevState->Caption(), controller::InBootloaderText);
    EXPECT_NE(tests->panDevState->Caption(), controller::InBootloaderText);
    for (TControl* Command : Windows[2].Commands) EXPECT_TRUE(Command->Enabled()) << Command->Name();
    // the log window alone (the windows count one connection between them): its pings connect it
    settings->Close();
    tests->Close();
    Pump();
    EXPECT_TRUE(StepUntil([&] { return logs->panDevState->Caption() == "Контроллер подключен"; }, 30));
    PumpUntil([&] { return !logs->WorkerRunning(); });
    EXPECT_TRUE(logs->Button9->Enabled());
    logs->Close();
    PumpUntil([&] { return !logs->WorkerRunning(); });
  }
}

TEST_F(FirmwareWindowTest, UnplugDuringAnUpdateEndsItAndTheBootloaderIsFoundAgain) {
  auto ctl = devsim::MakeController(1);
  auto boot = Bench->PlugBootloader(ctl);
  auto* w = Open<TForm11>();
  Settle();
  w->Show();
  OpenFile(w, WriteHex(controller::FirmwareIdUsbBootloader, 4000));
  int packets = 0;
  ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 50 && Q[5] == 3 && ++packets == 40) Bench->Unplug(boot);
  };
  w->N7->SetChecked(false);
  w->N7Click(w->N7);  // the timer runs; the attempt ends at once without its check mark
  Job(w);
  w->N8Click(w);
  Job(w);
  EXPECT_TRUE(MemoHas(w, "Устройство не отвечает! (3)"));
  EXPECT_EQ(w->LbStatus->Caption(), "Ошибка обновления прошивки");
  EXPECT_TRUE(ctl->Installed.empty());
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  ctl->OnRequest = nullptr;
  Bench->PlugBootloader(ctl);
  Settle();
  EXPECT_EQ(Wire->DeviceKind.load(), controller::dkBootloader);
  // the window works on: the update now runs through
  w->N8Click(w);
  Job(w);
  EXPECT_TRUE(MemoHas(w, "Обновление успешно закончено"));
}

TEST_F(FirmwareWindowTest, TarvoConnectsThroughTheModemAndIsUpdated) {
  auto tarvo = devsim::MakeController(4);
  auto* w = Open<TFormUpdFwTarvo>();
  Bench->PlugModem(tarvo);
  Settle();
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер не подключен");
  EXPECT_EQ(w->panDevState3->Color(), TColor(0x0080FF));
  w->Show();
  w->N7->SetChecked(true);
  w->N7Click(w->N7);
  Job(w);
  EXPECT_TRUE(MemoHas(w, "Подключено!"));
  // the status polls of the job timer: the fourth good one counts as connected
  for (int i = 0; i < 4; ++i) Job(w);
  EXPECT_EQ(w->kLabel13->Caption(), "v1.2");
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер подключен");
  OpenFile(w, WriteHex(controller::FirmwareIdModem, 300));
  w->N8Click(w);
  EXPECT_TRUE(MemoHas(w, "DeviceType: 4"));
  Job(w);
  EXPECT_TRUE(MemoHas(w, "Обновление успешно закончено"));
  std::vector<uint8_t> image(w->Image().Image.begin(), w->Image().Image.begin() + 300);
  EXPECT_EQ(tarvo->Installed, image);
  Shot(w, "TFormUpdFwTarvo");
}

// A menu command clicked while the window's worker runs: during the timer's status poll it is
// taken when the poll ends; during another command the window says the controller is busy and
// leaves nothing pending. The worker is held inside the exchange named by Holds until the click.
TEST_F(FirmwareWindowTest, ACommandClickedWhileAJobRunsIsTakenAfterItOrRefusedAsBusy) {
  auto tarvo = devsim::MakeController(4);
  auto* w = Open<TFormUpdFwTarvo>();
  w->AskLeaveBootloader = [] { return false; };
  Bench->PlugModem(tarvo);
  Settle();
  w->Show();
  OpenFile(w, WriteHex(controller::FirmwareIdModem, 300));
  w->N7->SetChecked(false);
  w->N7Click(w->N7);  // the job timer runs; the attempt ends at once without its check mark
  Job(w);
  auto StatusPoll = [](const uint8_t* Q) { return Q[2] == 10 && Q[4] == 50 && Q[5] == 0; };
  auto FirstPacket = [](const uint8_t* Q) { return Q[4] == 50 && Q[5] == 3 && Q[6] == 0 && Q[7] == 0; };
  struct TCase {
    const char* Name;
    std::function<bool(const uint8_t*)> Holds;
    void (TFirmwareWindowBase::*Click)(TObject*);
    const char* Afterwards;  // a line the next job leaves, or nullptr: none runs
    bool Busy;
  };
  const TCase Cases[] = {
      {"update during a status poll", StatusPoll, &TFirmwareWindowBase::N8Click, "Обновление успешно закончено", false},
      {"restore during a status poll", StatusPoll, &TFirmwareWindowBase::N9Click, "Восстановление запущено!", false},
      {"restore during an update", FirstPacket, &TFirmwareWindowBase::N9Click, nullptr, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Busy) w->N8Click(w);  // the update the click lands in
    std::atomic<bool> Held{false}, Clicked{false};
    tarvo->OnRequest = [&](const uint8_t* Q) {
      if (Held || !C.Holds(Q)) return;
      Held = true;
      while (!Clicked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Tick(500);
    orvalin_test::SpinUntil(
        "the worker to reach the held exchange", [&] { return Held.load(); },
        [] {
          CheckSynchronize(1);
          controller::RunDeferredUiCalls();
        });
    (w->*C.Click)(w);
    Clicked = true;
    PumpUntil([&] { return !w->FirmwareWorkerBusy.load(); });
    tarvo->OnRequest = nullptr;
    EXPECT_EQ(MemoHas(w, "Контроллер занят, повторите команду"), C.Busy) << ::testing::PrintToString(Memo(w));
    w->Memo1->Lines()->Clear();
    Job(w);
    const bool Expected = C.Afterwards ? MemoHas(w, C.Afterwards) : Memo(w).empty();
    EXPECT_TRUE(Expected) << ::testing::PrintToString(Memo(w));
  }
}

// The Tarvo window's panel follows the status polls after the modem was pulled out and plugged
// in again: the fourth answer in a row shows the controller connected once more.
TEST_F(FirmwareWindowTest, TarvoPanelFollowsThePollsAfterTheModemIsPluggedInAgain) {
  auto tarvo = devsim::MakeController(4);
  auto* w = Open<TFormUpdFwTarvo>();
  auto modem = Bench->PlugModem(tarvo);
  Settle();
  w->Show();
  w->N7->SetChecked(false);
  w->N7Click(w->N7);
  for (int i = 0; i < 5; ++i) Job(w);
  ASSERT_EQ(w->panDevState3->Caption(), "Контроллер подключен");
  Bench->Unplug(modem);
  Settle();
  EXPECT_EQ(w->panDevState3->Caption(), "Не подключен USB модем");
  Job(w);
  Bench->PlugModem(tarvo);
  Settle();
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер не подключен");
  for (int i = 0; i < 3; ++i) Job(w);
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер не подключен") << "three answers are not enough";
  Job(w);
  EXPECT_EQ(w->panDevState3->Caption(), "Контроллер подключен");
  EXPECT_EQ(w->panDevState3->Color(), TColor(0x008000));
  EXPECT_EQ(w->kLabel13->Caption(), "v1.2");
}

// An update that failed at a packet the device never answered, then "Подключиться к контроллеру"
// and "Обновить прошивку" again in the same window on a clean wire, as the user retries: the
// erase goes once and each packet once, and the update ends installed.
TEST_F(FirmwareWindowTest, AnUpdateRetriedInTheSameWindowAfterAFailureSendsEachPacketOnce) {
  struct TCase {
    const char* Name;
    int Model;  // as devsim numbers them
    uint32_t FileId;
  };
  const TCase Cases[] = {
      {"Selka", 1, controller::FirmwareIdUsbBootloader},
      {"Tarvo", 4, controller::FirmwareIdModem},
  };
  const int Blocks = 32, Lost = 20;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Ctl = devsim::MakeController(C.Model);
    const bool Tarvo = C.Model == 4;
    TFirmwareWindowBase* W = Tarvo ? static_cast<TFirmwareWindowBase*>(Open<TFormUpdFwTarvo>()) : Open<TForm11>();
    W->AskLeaveBootloader = [] { return false; };
    const auto Modem = Tarvo ? Bench->PlugModem(Ctl) : nullptr;
    if (!Tarvo) Bench->PlugSelka(Ctl);
    Settle();
    W->Show();
    OpenFile(W, WriteHex(C.FileId, Blocks * 32));
    const std::vector<uint8_t> Image(W->Image().Image.begin(), W->Image().Image.begin() + Blocks * 32);
    auto Connect = [&] {
      W->N7->SetChecked(true);  // what the click does to the item before its handler
      W->N7Click(W->N7);
      Job(W);
      if (!Tarvo) WaitForKind(controller::dkBootloader);
      EXPECT_EQ(W->panDevState3->Caption(), "Контроллер подключен");
    };
    Connect();
    Ctl->Ignore = [&](const uint8_t* Q) { return Q[4] == 50 && Q[5] == 3 && (Q[6] << 8 | Q[7]) == Lost; };
    W->N8Click(W);
    Job(W);
    ASSERT_TRUE(MemoHas(W, "Нет подтверждения блока " + std::to_string(Lost) + " из " + std::to_string(Blocks)))
        << ::testing::PrintToString(Memo(W));
    EXPECT_EQ(W->LbStatus->Caption(), "Ошибка обновления прошивки");
    Ctl->Ignore = nullptr;
    Ctl->Requests.clear();
    W->Memo1->Lines()->Clear();
    Connect();
    W->N8Click(W);
    Job(W);
    EXPECT_TRUE(MemoHas(W, "Обновление успешно закончено")) << ::testing::PrintToString(Memo(W));
    EXPECT_EQ(Ctl->Installed, Image);
    std::map<int, int> Sends;  // per packet; the erase as -1
    for (const auto& Q : Ctl->Requests)
      if (Q[4] == 50 && (Q[5] == 2 || Q[5] == 3)) ++Sends[Q[5] == 2 ? -1 : Q[6] << 8 | Q[7]];
    EXPECT_EQ(Sends[-1], 1) << "the erase";
    for (int B = 0; B < Blocks; ++B) EXPECT_EQ(Sends[B], 1) << "packet " << B;
    EXPECT_FALSE(MemoHas(W, "Повторний пакет! (3)")) << ::testing::PrintToString(Memo(W));
    W->Close();
    Pump();
    Bench->Unplug(Tarvo ? Modem : Bench->SelkaSide());
    Settle();
  }
}

// "Да" to the question whether to stop the update, given once the update has ended under it: it
// stops nothing, and the close goes on as any close does, asking whether to leave the bootloader;
// the end's own question never comes over the first meanwhile.
TEST_F(FirmwareWindowTest, AYesGivenAsTheUpdateEndedClosesTheWindowAskingToLeaveTheBootloader) {
  auto Ctl = devsim::MakeController(1);
  Bench->PlugBootloader(Ctl);
  auto* W = Open<TForm11>();
  bool StopOnScreen = false;
  int AskedOverIt = 0;
  W->AskLeaveBootloader = [&] {
    ++Questions;
    if (StopOnScreen) ++AskedOverIt;
    return true;
  };
  Settle();
  OpenFile(W, WriteHex(controller::FirmwareIdUsbBootloader, 1000));  // 32 packets
  const std::vector<uint8_t> Image(W->Image().Image.begin(), W->Image().Image.begin() + 1000);
  TGate Gate;
  Ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 50 && Q[5] == 3 && Q[6] == 0 && Q[7] == 9) Gate.Hold();
  };
  W->Show();
  W->N7->SetChecked(false);
  W->N7Click(W->N7);  // the job timer runs; the attempt ends at once without its check mark
  Job(W);
  Gate.Arm();
  W->N8Click(W);
  Tick(500);
  ServeUntilHeld(Gate, "the update to write");
  W->AskStopUpdate = [&] {
    StopOnScreen = true;
    Gate.Release();
    PumpUntil([&] { return !W->FirmwareWorkerBusy.load(); });
    for (int I = 0; I < 3; ++I) Tick(1000);  // the user waits on: the window's timers tick
    StopOnScreen = false;
    return true;
  };
  Questions = 0;
  W->Button3Click(W);  // "Закрыть"
  Pump();
  EXPECT_EQ(AskedOverIt, 0) << "the end's question came over the first";
  EXPECT_EQ(Questions, 1) << "the close asks whether to leave the bootloader";
  EXPECT_FALSE(W->Visible());
  for (int I = 0; I < 20 && W->TimerThread->Enabled(); ++I) Job(W);
  EXPECT_EQ(Ctl->LeftBootloader.load(), 1);
  EXPECT_EQ(Ctl->Installed, Image);
  EXPECT_FALSE(MemoHas(W, "Обновление прошивки прервано")) << ::testing::PrintToString(Memo(W));
  Ctl->OnRequest = nullptr;
}

// The firmware window knows where its controller is whenever it shows: reopened with the
// controller left in its bootloader ("Нет" after an update, and again at the close), it says so
// rather than what its last showing ended with, and its close asks again whether to send the
// controller back; "Да" does. The Selka on USB and the Tarvo behind the modem alike.
TEST_F(FirmwareWindowTest, AReopenedWindowSaysTheBootloaderAndItsCloseAsksToLeaveIt) {
  for (const int Model : {1, 4}) {
    const bool Modem = Model == 4;
    SCOPED_TRACE(Modem ? "Tarvo" : "Selka");
    auto Ctl = devsim::MakeController(Model);
    auto Device = PlugForUpdate(Ctl, Model);
    TFirmwareWindowBase* W = Modem ? static_cast<TFirmwareWindowBase*>(Open<TFormUpdFwTarvo>()) : Open<TForm11>();
    bool Yes = false;
    W->AskLeaveBootloader = [&] {
      ++Questions;
      return Yes;
    };
    W->Show();
    OpenFile(W, WriteHex(Modem ? controller::FirmwareIdModem : controller::FirmwareIdUsbBootloader, 300));
    W->N7->SetChecked(false);
    W->N7Click(W->N7);  // the job timer runs
    Job(W);
    W->N8Click(W);
    Job(W);
    ASSERT_TRUE(MemoHas(W, "Обновление успешно закончено")) << ::testing::PrintToString(Memo(W));
    Questions = 0;
    Tick(1000);  // the end's question: "Нет"
    EXPECT_EQ(Questions, 1);
    JobEnd(W);
    W->Button3Click(W);  // "Закрыть": asked again, "Нет"
    Pump();
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Questions, 2) << "the close asks though \"Нет\" was said after the update";
    W->Show();
    Pump();
    EXPECT_EQ(W->panDevState3->Caption(), controller::InBootloaderText);
    EXPECT_EQ(W->LbStatus->Caption(), "- - -");
    EXPECT_EQ(W->kGauge1->Progress(), 0);
    EXPECT_FALSE(MemoHas(W, "Обновление успешно закончено")) << "the last showing's messages";
    Shot(W, Modem ? "TFormUpdFwTarvo_reopened_in_bootloader" : "TForm11_reopened_in_bootloader");
    Yes = true;
    W->Button3Click(W);
    Pump();
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Questions, 3) << "the reopened window's close asks";
    JobEnd(W);  // the answer's job, started at once (no connection was asked for)
    for (int I = 0; I < 20 && W->TimerThread->Enabled(); ++I) Job(W);
    EXPECT_EQ(Ctl->LeftBootloader.load(), 1);
    Bench->Unplug(Modem ? Device : Bench->SelkaSide());
    Settle();
  }
}

// "Выход" while an update installs, past the point where it could be stopped: nothing is asked to
// stop, but the program's end asks at once, as the window's close would, whether to leave the
// bootloader, while the installation goes on. "Да" lets the installation end and sends the
// controller back before the link goes; "Нет" leaves it there.
TEST_F(FirmwareWindowTest, TheProgramsEndDuringTheInstallationAsksToLeaveTheBootloaderAfterIt) {
  struct TRow {
    const char* Name;
    int Model;  // 1 the Selka's bootloader on USB, 4 the Tarvo through the modem
    bool Yes;
  };
  const TRow Rows[] = {{"Selka, Да", 1, true}, {"Tarvo, Да", 4, true}, {"Tarvo, Нет", 4, false}};
  TFirmwareWindowBase* Windows[2] = {};  // made once, as the program makes them
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const bool Modem = R.Model == 4;
    auto Ctl = devsim::MakeController(R.Model);
    auto Device = PlugForUpdate(Ctl, R.Model);
    TFirmwareWindowBase*& W = Windows[Modem];
    if (!W) W = Modem ? static_cast<TFirmwareWindowBase*>(Open<TFormUpdFwTarvo>()) : Open<TForm11>();
    TGate Gate;
    int Asked = 0;
    bool InstallingWhenAsked = false;
    W->AskLeaveBootloader = [&] {
      ++Asked;
      InstallingWhenAsked = W->FirmwareWorkerBusy && W->FirmwareJobRunning == TFirmwareWindowBase::fjUpdate;
      Gate.Release();  // the installation goes on under the question
      return R.Yes;
    };
    W->Show();
    OpenFile(W, WriteHex(Modem ? controller::FirmwareIdModem : controller::FirmwareIdUsbBootloader, 300));
    const std::vector<uint8_t> Image(W->Image().Image.begin(), W->Image().Image.begin() + 300);
    W->N7->SetChecked(false);
    W->N7Click(W->N7);  // the job timer runs
    Job(W);
    Ctl->OnRequest = [&](const uint8_t* Q) {
      if (Q[4] == 50 && Q[5] == 9) Gate.Hold();  // the installation's state
    };
    Gate.Arm();
    W->N8Click(W);
    Tick(500);
    ServeUntilHeld(Gate, "the installation");
    EXPECT_TRUE(controller::MayStopUnfinishedJobs()) << "nothing is left to stop";
    controller::LeaveControllersAtProgramEnd();
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(InstallingWhenAsked);
    EXPECT_EQ(Ctl->LeftBootloader.load(), R.Yes ? 1 : 0);
    if (R.Yes) {
      EXPECT_FALSE(W->FirmwareWorkerBusy.load());
      EXPECT_EQ(Ctl->Installed, Image);
      EXPECT_TRUE(MemoHas(W, "Обновление успешно закончено")) << ::testing::PrintToString(Memo(W));
    }
    Gate.Release();
    Ctl->OnRequest = nullptr;
    JobEnd(W);
    W->AskLeaveBootloader = [] { return false; };
    W->Button3Click(W);
    Pump();
    Bench->Unplug(Modem ? Device : Bench->SelkaSide());
    Settle();
  }
}

// The message boxes on screen: each one's text.
std::vector<std::pair<HWND, std::string>> BoxesOnScreen() {
  std::vector<std::pair<HWND, std::string>> Boxes;
  for (HWND B = FindWindowExA(nullptr, nullptr, "#32770", nullptr); B; B = FindWindowExA(nullptr, B, "#32770", nullptr)) {
    if (!IsWindowVisible(B)) continue;
    char Text[512] = {};
    GetDlgItemTextA(B, IDC_MSGBOX_TEXT, Text, sizeof Text);
    Boxes.emplace_back(B, Text);
  }
  return Boxes;
}

// Runs Ask (a click whose handler asks in the window's real message box), answering each box that
// shows: its text is kept, then Enter (the box's default) or, with Press, that button. Shot: the
// first box's picture, under ORVALIN_SHOT_DIR.
std::vector<std::string> AnsweringBoxes(const std::function<void()>& Ask, int Press = 0, const char* Shot = nullptr) {
  static std::function<void()> Step;
  std::vector<std::string> Texts;
  HWND Answered = nullptr;
  Step = [&] {
    auto Boxes = BoxesOnScreen();
    if (Boxes.empty() || Boxes.back().first == Answered) return;
    Answered = Boxes.back().first;
    Texts.push_back(Boxes.back().second);
    if (Shot && Texts.size() == 1 && !orvalin_test::ShotPath(Shot).empty()) orvalin_test::ShotWindow(Answered, Shot);
    if (Press) {
      PostMessageA(Answered, WM_COMMAND, WPARAM(Press), 0);
      return;
    }
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
  };
  const UINT_PTR Steps = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) {
    if (Step) Step();
  });
  HoldMessageClock(false);
  orvalin_test::WatchedSteps([&] {
    Ask();
    return 0;
  });
  HoldMessageClock(true);
  KillTimer(nullptr, Steps);
  Step = nullptr;
  return Texts;
}

// The close that asked is carried out. The window's close (or the program's "Выход") while its job
// runs asks in its real box whether to stop it; the user answers "Нет" at once, or the job ends
// under the question, which stays until the user answers it "Нет" (a box that went by itself would
// hand the answer meant for it to whatever came next). Either way the close waits for the job's end
// and then follows: the update's question whether to leave the bootloader comes once on the way
// (never over the first), "Да" sending the controller back before the program's end returns; the
// download's panel says it ended.
TEST_F(FirmwareWindowTest, ACloseAskedDuringAJobIsCarriedOutAtItsEnd) {
  struct TRow {
    const char* Name;
    int Model;  // as devsim numbers them: 1 Selka, 4 Tarvo through the modem, 2 Morvin
    bool Firmware;  // an update in the firmware window; a download in the log window otherwise
    bool ProgramEnd = false;  // "Выход" in the main window instead of the window's close
    bool Connect = true;  // "Подключиться к контроллеру" first: the window's status polls run
    bool No = false;  // "Нет" to the question at once; otherwise the job ends under it
  };
  const TRow Rows[] = {
      {"Selka firmware update", 1, true},
      {"Tarvo firmware update", 4, true},
      {"Tarvo firmware update, no connection asked for", 4, true, false, false},
      {"Selka firmware update, Нет", 1, true, false, true, true},
      {"Selka firmware update, the program's end", 1, true, true},
      {"Tarvo firmware update, the program's end, Нет", 4, true, true, true, true},
      {"Selka log download", 1, false},
      {"Tarvo log download", 4, false},
      {"Morvin log download, Нет", 2, false, false, true, true},
      {"Tarvo log download, the program's end", 4, false, true},
  };
  // the main window as far as its close goes: the jobs it would cut short asked about, then the
  // controllers left as the windows' closes would leave them
  auto* Main = new TForm(Application);
  Main->OnCloseQuery = [Main](TObject*, bool& CanClose) { CanClose = controller::MayStopUnfinishedJobs(Main); };
  Main->OnClose = [](TObject*, TCloseAction&) { controller::LeaveControllersAtProgramEnd(); };
  TForm5* L = nullptr;  // the log window and the firmware windows, made once as the program makes them
  TFirmwareWindowBase* SelkaWindow = nullptr;
  TFirmwareWindowBase* TarvoWindow = nullptr;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const bool Modem = R.Model == 4;
    auto Ctl = R.Firmware ? devsim::MakeController(R.Model) : devsim::MakeController(R.Model, {4});
    auto Device = Modem ? Bench->PlugModem(Ctl)
                  : R.Firmware ? Bench->PlugBootloader(Ctl)
                  : R.Model == 2 ? Bench->PlugMorvin(Ctl) : Bench->PlugSelka(Ctl);
    Settle();
    Main->Show();
    TGate Gate;
    TForm* Window = nullptr;
    TFirmwareWindowBase* W = nullptr;
    int LeaveAsked = 0, AskedOverAnother = 0;
    std::vector<uint8_t> Image;
    if (R.Firmware) {
      TFirmwareWindowBase*& Made = Modem ? TarvoWindow : SelkaWindow;
      if (!Made) Made = Modem ? static_cast<TFirmwareWindowBase*>(Open<TFormUpdFwTarvo>()) : Open<TForm11>();
      W = Made;
      W->AskLeaveBootloader = [&] {
        ++LeaveAsked;
        if (!BoxesOnScreen().empty()) ++AskedOverAnother;
        return true;
      };
      Window = W;
      Image = StartHeldUpdate(W, *Ctl, Gate, R.Connect);
    } else {
      if (!L) {
        L = new TForm5(Application, *Wire);
        L->BindLinkHooks(Link->Hooks);
      }
      Window = L;
      StartHeldDownload(L, *Ctl, Gate, Modem);
      if (HasFatalFailure()) return;
    }
    ServeUntilHeld(Gate, "the job to be held");
    // the panel says the controller the update talks to is connected, as the status polls say it,
    // whether they run or not (an attempt to connect stopped before an answer said nothing)
    auto PanelSays = [&] { return std::make_pair(W->panDevState3->Caption(), W->panDevState3->Color()); };
    const auto Found = std::make_pair(std::string("Контроллер подключен"), TColor(0x008000));
    if (R.Firmware) {
      EXPECT_EQ(PanelSays(), Found) << "as the update writes";
    }
    auto JobRuns = [&] { return R.Firmware ? W->FirmwareWorkerBusy.load() : L->WorkerRunning(); };
    // Inside the question's loop: the job is let go, and "Нет" answered at once; otherwise time goes
    // on as the user waits (the window's timers tick), and the question, still on screen well after
    // the job ended, is answered "Нет".
    static std::function<void()> Step;
    bool Asked = false, AnsweredStale = false;
    int WaitedAfterTheEnd = 0;
    Step = [&] {
      auto Boxes = BoxesOnScreen();
      if (Boxes.empty()) return;
      Gate.Release();
      if (R.No && !Asked) PostMessageA(Boxes.back().first, WM_COMMAND, WPARAM(IDNO), 0);
      Asked = true;
      if (R.No || JobRuns()) return;
      // every other step lets time pass: the steps' own timer, first in line, must leave the
      // turn to the others that fall due
      if (++WaitedAfterTheEnd < 60) {
        if (WaitedAfterTheEnd % 2) AdvanceMessageClock(100);
        return;
      }
      AnsweredStale = true;
      PostMessageA(Boxes.back().first, WM_COMMAND, WPARAM(IDNO), 0);
    };
    const UINT_PTR Steps = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) {
      if (Step) Step();
    });
    TForm* Closing = R.ProgramEnd ? Main : Window;
    HoldMessageClock(false);
    orvalin_test::WatchedSteps([&] {
      if (R.Firmware && !R.ProgramEnd) W->Button3Click(W);  // "Закрыть"
      else SendMessageA(Closing->Handle(), WM_CLOSE, 0, 0);
      return 0;
    });
    HoldMessageClock(true);
    KillTimer(nullptr, Steps);
    Step = nullptr;
    Gate.Release();
    EXPECT_TRUE(Asked);
    EXPECT_EQ(AnsweredStale, !R.No) << "the question went without its answer";
    EXPECT_TRUE(Closing->Visible()) << "closed before its job's end";
    PumpUntil([&] { return !JobRuns(); });
    Ctl->OnRequest = nullptr;
    if (R.Firmware) {
      EXPECT_EQ(W->LbStatus->Caption(), "Обновление успешно закончено");
      EXPECT_EQ(PanelSays(), Found) << "after the update";
    }
    // the close follows the job's end
    for (int I = 0; I < 30 && Closing->Visible(); ++I) Tick(100);
    EXPECT_FALSE(Closing->Visible()) << "the close asked for is forgotten";
    EXPECT_EQ(AskedOverAnother, 0) << "a question opened over another";
    if (R.Firmware) {
      EXPECT_EQ(Ctl->Installed, Image);
      EXPECT_EQ(LeaveAsked, 1) << "the update's question whether to leave the bootloader, once on the way";
      EXPECT_TRUE(MemoHas(W, "Обновление успешно закончено")) << ::testing::PrintToString(Memo(W));
      // the program's end sends it before it returns, which the link does not outlive
      if (!R.ProgramEnd) {
        for (int I = 0; I < 20 && W->TimerThread->Enabled(); ++I) Job(W);
        // the leave goes once the window's last job has handed it to the link
        PumpUntil([&] { return Ctl->LeftBootloader.load() >= 1; }, std::chrono::seconds(20));
      }
      EXPECT_EQ(Ctl->LeftBootloader.load(), 1);
      Settle();
      if (W->Visible()) W->Button3Click(W);  // on its way back: nothing more is asked
      EXPECT_EQ(LeaveAsked, 1);
    } else {
      EXPECT_EQ(L->Label1->Caption(), "Загрузка файлов закончена!");
      L->Button2->Click();
      L->Hide();
    }
    Pump();
    Bench->Unplug(R.Firmware && !Modem ? Bench->SelkaSide() : Device);
    Settle();
  }
}

// The update ends while the question whether to stop it is on screen, and the user, who has not
// seen it end, answers the question in front of them (a second Enter already on its way when
// they press it twice): the answer is that question's, and the question whether to leave the
// bootloader comes after it in a box of its own, which no key or click given to the first reaches.
// The controller ends where the user said to the second.
TEST_F(FirmwareWindowTest, TheAnswerGoesToTheQuestionTheUserSaw) {
  enum TAnswer { ClickNo, ClickYes, EnterTwice, TabEnterTwice };
  struct TRow {
    const char* Name;
    int Model;  // 1 the Selka's bootloader on USB, 4 the Tarvo through the modem
    TAnswer Stop;
    TAnswer Leave;
    bool Left;  // back in its main program
  };
  const TRow Rows[] = {
      {"Selka: Нет, then Нет", 1, ClickNo, ClickNo, false},
      {"Tarvo: Да, then Да", 4, ClickYes, ClickYes, true},
      {"Selka: Enter twice (Нет), then Нет", 1, EnterTwice, ClickNo, false},
      {"Tarvo: Enter twice, then Enter twice (Да)", 4, EnterTwice, EnterTwice, true},
      {"Selka: Tab to Да, Enter twice, then Нет", 1, TabEnterTwice, ClickNo, false},
  };
  const std::string Leave = "Выйти из загрузчика в основную программу?";
  const std::array<TFirmwareWindowBase*, 2> Windows = BothWindows();
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const bool Modem = R.Model == 4;
    auto Ctl = devsim::MakeController(R.Model);
    auto Device = PlugForUpdate(Ctl, R.Model);
    TFirmwareWindowBase* W = Windows[Modem];
    TGate Gate;
    const std::vector<uint8_t> Image = StartHeldUpdate(W, *Ctl, Gate, true);
    ServeUntilHeld(Gate, "the update to write");
    // Inside the loops of the boxes and the window's: the first box lets the update go; once it has
    // ended, and the user has not looked up for a second, the answer meant for the box first seen
    // is given where that box showed its buttons; the next box that shows is answered as the row
    // says. Waits let the message clock go on (every other step: the steps' own timer, first in
    // line, leaves the turn to those that fall due).
    auto Buttons = [](HWND Box) {
      std::map<int, POINT> At;
      for (int Id : {IDYES, IDNO}) {
        RECT B{};
        GetWindowRect(GetDlgItem(Box, Id), &B);
        At[Id] = POINT{(B.left + B.right) / 2, (B.top + B.bottom) / 2};
      }
      return At;
    };
    auto Give = [](TAnswer A, std::map<int, POINT> At) {
      if (A == TabEnterTwice) {
        InjectKey(VK_TAB, true);
        InjectKey(VK_TAB, false);
      }
      if (A == EnterTwice || A == TabEnterTwice) {
        for (bool Down : {true, false, true, false}) InjectKey(VK_RETURN, Down);
        return;
      }
      Click(At[A == ClickYes ? IDYES : IDNO]);
    };
    enum TStage { Unasked, Asked, StopAnswered, Done } Stage = Unasked;
    std::vector<std::string> Texts;
    bool FirstStillUp = false;
    int Waited = 0;
    std::map<int, POINT> FirstButtons;
    auto Wait = [&](int Steps) {
      if (++Waited % 2) AdvanceMessageClock(100);
      return Waited < Steps;
    };
    static std::function<void()> Step;
    Step = [&] {
      const auto Boxes = BoxesOnScreen();
      switch (Stage) {
        case Unasked:
          if (Boxes.empty()) return;
          Texts.push_back(Boxes.back().second);
          FirstButtons = Buttons(Boxes.back().first);
          if (&R == &Rows[0]) ShotAsking(W->Handle(), Boxes.back().first, "TForm11_asks_to_stop_the_update");
          Gate.Release();
          Stage = Asked;
          return;
        case Asked:
          if (W->FirmwareWorkerBusy || Wait(20)) return;
          FirstStillUp = !Boxes.empty() && Boxes.back().second == Texts[0];
          if (&R == &Rows[0] && FirstStillUp)
            ShotAsking(W->Handle(), Boxes.back().first, "TForm11_asks_to_stop_the_update_after_its_end");
          Give(R.Stop, FirstButtons);
          Stage = StopAnswered;
          Waited = 0;
          return;
        case StopAnswered:
          // the first box, until its loop has taken the answer
          if (Boxes.empty() || Boxes.back().second == Texts[0]) {
            if (!Wait(60)) Stage = Done;
            return;
          }
          Texts.push_back(Boxes.back().second);
          if (&R == &Rows[0]) ShotAsking(W->Handle(), Boxes.back().first, "TForm11_asks_to_leave_after_the_stop_question");
          Give(R.Leave, Buttons(Boxes.back().first));
          Stage = Done;
          return;
        case Done: return;
      }
    };
    const UINT_PTR Steps = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) {
      if (Step) Step();
    });
    HoldMessageClock(false);
    orvalin_test::WatchedSteps([&] {
      W->Button3Click(W);  // "Закрыть"
      // a close held back by the update is carried out on the window's loop
      PumpUntil([&] { return Stage == Done && BoxesOnScreen().empty(); });
      return 0;
    });
    HoldMessageClock(true);
    KillTimer(nullptr, Steps);
    Step = nullptr;
    Gate.Release();
    PumpUntil([&] { return !W->FirmwareWorkerBusy.load(); });
    Ctl->OnRequest = nullptr;
    EXPECT_TRUE(FirstStillUp) << "the question the user saw was taken away before the answer";
    ASSERT_FALSE(Texts.empty());
    EXPECT_TRUE(Texts[0].ends_with("Прервать обновление?")) << Texts[0];
    EXPECT_EQ(std::vector<std::string>(Texts.begin() + 1, Texts.end()), std::vector<std::string>{Leave})
        << "the boxes after the first";
    EXPECT_FALSE(W->Visible());
    EXPECT_EQ(Ctl->Installed, Image) << "the update ended whole";
    for (int I = 0; I < 20 && W->TimerThread->Enabled(); ++I) Job(W);
    if (R.Left) PumpUntil([&] { return Ctl->LeftBootloader.load() >= 1; }, std::chrono::seconds(20));
    EXPECT_EQ(Ctl->LeftBootloader.load(), R.Left ? 1 : 0);
    Bench->Unplug(Modem ? Device : Bench->SelkaSide());
    Settle();
  }
}

// An update cut short between the erase and a matching checksum (stopped by the window's close,
// a packet never acknowledged, the checksum request never answered) leaves the controller without a
// whole program: every showing of the window says so until an update gets through, and the
// question whether to leave the bootloader says it too, Enter keeping the controller there. Sent
// all the same ("Да"), the leave is refused by the simulated bootloader, which checks its program;
// once an update got through, the window says nothing of it and the question is the plain one.
TEST_F(FirmwareWindowTest, ACutUpdateIsNeverOfferedAsAWorkingProgram) {
  enum TCut { StoppedByTheClose, PacketLost, ChecksumLost };
  struct TRow {
    const char* Name;
    int Model;  // 1 the Selka's bootloader on USB, 4 the Tarvo through the modem
    TCut Cut;
  };
  const TRow Rows[] = {
      {"Selka, stopped by the window's close", 1, StoppedByTheClose},
      {"Tarvo, stopped by the window's close", 4, StoppedByTheClose},
      {"Tarvo, a packet never acknowledged", 4, PacketLost},
      {"Selka, the checksum request never answered", 1, ChecksumLost},
  };
  const std::string Leave = "Выйти из загрузчика в основную программу?";
  const std::string CutLeave =
      "Обновление прошивки не завершено: программа контроллера неполная, и контроллер может не запуститься.\r" + Leave;
  const std::array<TFirmwareWindowBase*, 2> Windows = BothWindows();
  for (TFirmwareWindowBase* W : Windows) W->AskStopUpdate = [] { return true; };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const bool Modem = R.Model == 4;
    auto Ctl = devsim::MakeController(R.Model);
    auto Device = PlugForUpdate(Ctl, R.Model);
    TFirmwareWindowBase* W = Windows[Modem];
    W->Show();
    OpenFile(W, WriteHex(Modem ? controller::FirmwareIdModem : controller::FirmwareIdUsbBootloader, 1000));
    W->N7->SetChecked(false);
    W->N7Click(W->N7);  // the job timer runs
    Job(W);
    TGate Gate;
    Ctl->Ignore = [&](const uint8_t* Q) {
      return Q[4] == 50 && ((R.Cut == PacketLost && Q[5] == 3 && Q[7] == 20) || (R.Cut == ChecksumLost && Q[5] == 4));
    };
    Ctl->OnRequest = [&](const uint8_t* Q) {
      if (R.Cut == StoppedByTheClose && Q[4] == 50 && Q[5] == 3 && Q[7] == 9) Gate.Hold();
    };
    Gate.Arm();
    W->N8Click(W);
    if (R.Cut == StoppedByTheClose) {
      Tick(500);
      ServeUntilHeld(Gate, "the update to write");
      W->Button3Click(W);  // "Прервать обновление?" "Да": nothing more is asked
      Gate.Release();
      JobEnd(W);
      ASSERT_FALSE(W->Visible());
    } else {
      Job(W);
      ASSERT_EQ(W->LbStatus->Caption(), "Ошибка обновления прошивки");
      ASSERT_EQ(AnsweringBoxes([&] { W->Button3Click(W); }), std::vector<std::string>{CutLeave});
    }
    Ctl->Ignore = nullptr;
    Ctl->OnRequest = nullptr;
    auto Reopened = [&](const char* Why) {
      SCOPED_TRACE(Why);
      W->Show();
      Pump();
      EXPECT_TRUE(MemoHas(W, "Обновление прошивки не завершено!")) << ::testing::PrintToString(Memo(W));
      EXPECT_TRUE(MemoHas(W, "Программа контроллера неполная, повторите обновление."));
      EXPECT_EQ(W->LbStatus->Caption(), "Программа контроллера неполная");
    };
    Reopened("the first showing after the cut");
    if (&R == &Rows[0]) Shot(W, "TForm11_after_a_cut_update");
    if (&R == &Rows[1]) Shot(W, "TFormUpdFwTarvo_after_a_cut_update");
    // Enter keeps the controller in its bootloader
    EXPECT_EQ(AnsweringBoxes([&] { W->Button3Click(W); }, 0, &R == &Rows[0] ? "TForm11_leave_after_a_cut_update" : nullptr),
              std::vector<std::string>{CutLeave});
    EXPECT_FALSE(W->Visible());
    for (int I = 0; I < 20 && W->TimerThread->Enabled(); ++I) Job(W);
    EXPECT_EQ(Ctl->LeftBootloader.load() + Ctl->LeavesRefused.load(), 0) << "Enter sent the leave";
    Reopened("the next showing");
    // "Да": sent, and refused by the bootloader, whose program is incomplete
    EXPECT_EQ(AnsweringBoxes([&] { W->Button3Click(W); }, IDYES), std::vector<std::string>{CutLeave});
    JobEnd(W);
    for (int I = 0; I < 20 && W->TimerThread->Enabled(); ++I) Job(W);
    EXPECT_EQ(Ctl->LeavesRefused.load(), 1);
    EXPECT_EQ(Ctl->LeftBootloader.load(), 0);
    Settle();
    EXPECT_EQ(Wire->DeviceKind.load(), Modem ? controller::dkModem : controller::dkBootloader);
    if (Modem) {
      EXPECT_TRUE(Ctl->InBootloader.load());
    }
    Reopened("after the refused leave");
    EXPECT_EQ(W->panDevState3->Caption(), controller::InBootloaderText) << "the window knows where it is";
    // an update that gets through: its end asks the plain question, and Enter sends the controller back
    W->N8Click(W);
    Job(W);
    ASSERT_TRUE(MemoHas(W, "Обновление успешно закончено")) << ::testing::PrintToString(Memo(W));
    EXPECT_EQ(AnsweringBoxes([&] { Tick(1000); }), std::vector<std::string>{Leave});
    for (int I = 0; I < 20 && (W->FirmwareWorkerBusy || W->FirmwareJobPending != TFirmwareWindowBase::fjStatusPoll); ++I)
      Job(W);
    EXPECT_EQ(Ctl->LeftBootloader.load(), 1);
    EXPECT_EQ(AnsweringBoxes([&] { W->Close(); }), std::vector<std::string>{}) << "the controller is on its way back";
    WaitForKind(Modem ? controller::dkModem : controller::dkSelka);  // back in its main program
    W->Show();
    Pump();
    EXPECT_FALSE(MemoHas(W, "Обновление прошивки не завершено!")) << ::testing::PrintToString(Memo(W));
    EXPECT_NE(W->LbStatus->Caption(), "Программа контроллера неполная");
    EXPECT_EQ(AnsweringBoxes([&] { W->Close(); }), std::vector<std::string>{});
    Bench->Unplug(Modem ? Device : Bench->SelkaSide());
    Settle();
  }
}

// The bootloader's «Connect: » line, which the device search gives the Selka firmware window as it
// claims the bootloader, is in the window once whenever it shows while that bootloader is current,
// however the bootloader came: at the start with the window never shown, while the window was
// hidden after a showing, or while it showed (and then shown again).
TEST_F(FirmwareWindowTest, TheBootloadersConnectLineStaysWhileItIsCurrent) {
  enum TArrival { NeverShown, HiddenAfterAShowing, WhileShown };
  const std::pair<const char*, TArrival> Rows[] = {
      {"at the start, the window never shown", NeverShown},
      {"while the window is hidden after a showing", HiddenAfterAShowing},
      {"while the window shows", WhileShown},
  };
  // made once, as the program makes it, its hooks bound: the first row's window was never shown
  auto* W = Open<TForm11>();
  W->AskLeaveBootloader = [] { return false; };
  for (const auto& [Name, Arrival] : Rows) {
    SCOPED_TRACE(Name);
    auto Lines = [&] {
      const auto M = Memo(W);
      return std::count(M.begin(), M.end(), std::string("Connect: Plaventa"));
    };
    if (Arrival != NeverShown) {
      W->Show();
      Pump();
    }
    if (Arrival == HiddenAfterAShowing) {
      W->Close();
      Pump();
    }
    auto Boot = Bench->PlugBootloader(devsim::MakeController(1));
    Settle();
    ASSERT_EQ(Wire->DeviceKind.load(), controller::dkBootloader);
    if (Arrival != WhileShown) {
      W->Show();
      Pump();
    }
    EXPECT_EQ(Lines(), 1) << ::testing::PrintToString(Memo(W));
    W->Close();
    Pump();
    W->Show();
    Pump();
    EXPECT_EQ(Lines(), 1) << "shown again: " << ::testing::PrintToString(Memo(W));
    W->Close();
    Bench->Unplug(Boot);
    Settle();
    W->Show();
    Pump();
    EXPECT_EQ(Lines(), 0) << "the bootloader gone: " << ::testing::PrintToString(Memo(W));
    W->Close();
    Pump();
  }
}

}  // namespace
