// The two controller test windows against simulated controllers: the polls of the page shown,
// the commands of the buttons, the guards, the battery warnings and an unplug.
#include <algorithm>
#include <functional>

#include "controller/windows/log_download_window.h"
#include "controller/windows/selka_test_window.h"
#include "controller/windows/tarvo_test_window.h"
#include "window_fixture.h"

namespace {

class TestWindowsTest : public ControllerWindowTest {
protected:
  TestWindowsTest() : ControllerWindowTest(TWindowLook::ProgramSkin) {}
  template <class W>
  W* Open() {
    auto* w = new W(Application, *Wire);
    w->BindLinkHooks(Link->Hooks);
    w->ShowNotice = [this](const std::string& T) { Notices.push_back(T); };
    w->ShowBatteryWarning = [this](int Code) { Warnings.push_back(Code); };
    OwnConfirmFlashTest = w->ConfirmFlashTest;
    w->ConfirmFlashTest = [this] {
      ++FlashTestQuestions;
      return true;
    };
    return w;
  }
  // One timer tick, and the worker it may have started run to its end.
  static void Step(TTestWindowBase* W) {
    Tick(100);
    PumpUntil([W] { return !W->WorkerRunning(); });
  }
  // The six ticks of one poll.
  static void Poll(TTestWindowBase* W) {
    for (int i = 0; i < 6; ++i) Step(W);
  }
  static std::string Text(TTestWindowBase* W, const char* Label) {
    auto* l = dynamic_cast<skin::TkLabel*>(W->FindComponent(Label));
    return l ? l->Caption() : "<none>";
  }
  std::vector<std::string> Notices;
  std::vector<int> Warnings;
  std::function<bool()> OwnConfirmFlashTest;  // the window's own question, a real message box
  int FlashTestQuestions = 0;
};

TEST_F(TestWindowsTest, SelkaStatusSensorsAndCommands) {
  auto ctl = devsim::MakeController(1);
  Bench->PlugSelka(ctl);
  auto* w = Open<TForm21>();
  Settle();
  w->Show();
  Pump();
  EXPECT_TRUE(w->kButton1->Enabled());
  // the controller reports recording and igniter 1 on while the window thinks them off
  ctl->Outputs = 0b011;
  for (int i = 0; i < 4; ++i) Poll(w);  // four answers connect
  struct TValue {
    const char* Control;
    std::string Text;
  } status[] = {{"kLabel6", "4,012 В"}, {"kLabel15", "3,900 В"}, {"kLabel16", "-1,500 В"}, {"kLabel14", "17 сек"}};
  for (const TValue& v : status) EXPECT_EQ(Text(w, v.Control), v.Text) << v.Control;
  EXPECT_EQ(w->kButton1->Caption(), "СТОП");
  EXPECT_EQ(w->kButton4->Caption(), "Выключить");
  EXPECT_EQ(w->kButton6->Caption(), "Включить");
  EXPECT_EQ(w->kProgressBar1->Position(), 55);
  EXPECT_EQ(w->kProgressBar2->Position(), 35);
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер подключен");
  EXPECT_EQ(w->panDevState->Color(), TColor(0x008000));
  Shot(w, "TForm21_status");

  // igniter 2 with a burn time of 2,5 s: the command goes out within a tick
  w->kDecimalSpinEdit2->SetValue(2.5L);
  w->kButton6->Click();
  EXPECT_EQ(w->kButton6->Caption(), "Выключить");
  EXPECT_EQ(w->kProgressBar3->Position(), 5);
  Step(w);
  EXPECT_EQ(ctl->Outputs & 0b100, 0b100);
  ASSERT_GE(ctl->LastCommandArgs.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(ctl->LastCommandArgs.begin(), ctl->LastCommandArgs.begin() + 3),
            (std::vector<uint8_t>{1, 0, 25}));  // on, 25 tenths of a second

  // the igniters are on: the window stays open and on its page
  bool canClose = true;
  w->FormCloseQuery(w, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(Notices, (std::vector<std::string>{"Остановите процесс тестирования воспламенителей!"}));

  // the sensor page shows the sensors' values
  ctl->Outputs = 0;
  Poll(w);
  w->kPageControl1->SetActivePage(w->kPageControl1->Pages(1));
  Poll(w);
  w->kPageControl1->SetActivePage(w->kPageControl1->Pages(2));
  Poll(w);
  TValue sensors[] = {{"kLabel40", "1,000 g"},   {"kLabel42", "0,98 гр/сек"},      {"kLabel43", "-0,98 гр/сек"},
                      {"kLabel45", "15,0 град"}, {"kLabel47", "90,0 град"},        {"kLabel41", "1,000 g"},
                      {"kLabel48", "760,0 мм рс. ст."}, {"kLabel49", "123,4 м"}, {"kLabel54", "21,5 °С"},
                      {"kLabel50", "4,012 В"}};
  for (const TValue& v : sensors) EXPECT_EQ(Text(w, v.Control), v.Text) << v.Control;
  Shot(w, "TForm21_sensors");

  // the flash test's page: no counts before a test, though the controller reports some
  w->kPageControl1->SetActivePage(w->kPageControl1->Pages(3));
  Poll(w);
  EXPECT_EQ(Text(w, "kLabel18"), "---");
  EXPECT_EQ(Text(w, "kLabel20"), "---");
  EXPECT_EQ(Text(w, "kLabel22"), "---");
  // the test runs through its stages into the message list
  w->kButton2->Click();
  EXPECT_EQ(w->kButton2->Caption(), "Остановить тестирование");
  Step(w);
  for (int i = 0; i < 8; ++i) Poll(w);
  EXPECT_EQ(Text(w, "kLabel18"), "Тестирование флеша закончено");
  EXPECT_EQ(w->kButton2->Caption(), "Запустить тестирование");
  ASSERT_EQ(w->kMemo1->Lines()->Count(), 7);  // stages 1 to 5, the end and the verdict
  EXPECT_EQ(w->kMemo1->Lines()->Strings(6), "Флеш неисправен: ошибки стирания 3 байт, ошибки записи 1 байт");
  EXPECT_EQ(Text(w, "kLabel20"), "3 байт");
  EXPECT_EQ(Text(w, "kLabel22"), "1 байт");
  Shot(w, "TForm21_flash");
}

TEST_F(TestWindowsTest, SelkaUnpluggedAndFoundAgain) {
  auto ctl = devsim::MakeController(1);
  auto dev = Bench->PlugSelka(ctl);
  auto* w = Open<TForm21>();
  Settle();
  w->Show();
  Pump();
  for (int i = 0; i < 4; ++i) Poll(w);
  ASSERT_EQ(w->panDevState->Caption(), "Контроллер подключен");
  Bench->Unplug(dev);
  Pump();
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер не подключен к USB");
  EXPECT_FALSE(w->kButton1->Enabled());
  EXPECT_FALSE(w->kButton6->Enabled());
  int before = int(ctl->Requests.size());
  Poll(w);  // no device: the timer starts nothing
  EXPECT_EQ(int(ctl->Requests.size()), before);
  Bench->PlugSelka(ctl);
  Settle();
  EXPECT_TRUE(w->kButton1->Enabled());
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер подключен");
  Poll(w);
  EXPECT_GT(int(ctl->Requests.size()), before);
}

TEST_F(TestWindowsTest, TarvoConnectsAfterFourAnswersAndWarnsOfItsBatteryOnce) {
  auto tarvo = devsim::MakeController(4);
  auto modem = Bench->PlugModem(tarvo);
  auto* w = Open<TForm23>();
  Settle();
  w->Show();
  Pump();
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер не подключен");
  EXPECT_EQ(w->panDevState->Color(), TColor(0x0080FF));
  tarvo->Outputs = 0b001;
  tarvo->BatteryCode = 4;
  for (int i = 0; i < 3; ++i) Poll(w);
  // not connected yet: the reply's values are not shown
  EXPECT_EQ(w->kButton1->Caption(), "СТАРТ");
  Poll(w);
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер подключен");
  Poll(w);
  EXPECT_EQ(w->kButton1->Caption(), "СТОП");
  EXPECT_EQ(Text(w, "kLabel6"), "4,012 В");
  for (int i = 0; i < 3; ++i) Poll(w);
  // once before the connection, once more after it (connecting re-arms the warnings), and
  // no more however often the code comes
  EXPECT_EQ(Warnings, (std::vector<int>{4, 4}));
  tarvo->BatteryCode = 8;
  Poll(w);
  Poll(w);
  EXPECT_EQ(Warnings, (std::vector<int>{4, 4, 8}));
  // the Tarvo falls silent: the window says so after its misses
  modem->TarvoPowered = false;
  for (int i = 0; i < 6; ++i) Poll(w);
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер не подключен");
  EXPECT_EQ(w->panDevState->Color(), TColor(0x0080FF));
  Shot(w, "TForm23");
  Bench->Unplug(modem);
  Pump();
  EXPECT_EQ(w->panDevState->Caption(), "Не подключен USB модем");
  EXPECT_FALSE(w->kButton1->Enabled());
}

// The modem pulled out and plugged back in within a second: the Tarvo behind it is connected
// again only by its answers after the re-plug, counted from none (no poll runs while the modem is
// out, so nothing would have counted the connection down).
TEST_F(TestWindowsTest, TarvoReplugWithinASecondStartsTheConnectionOver) {
  auto tarvo = devsim::MakeController(4);
  auto modem = Bench->PlugModem(tarvo);
  auto* w = Open<TForm23>();
  Settle();
  w->Show();
  Pump();
  for (int i = 0; i < 4; ++i) Poll(w);
  ASSERT_EQ(w->panDevState->Caption(), "Контроллер подключен");
  Bench->Unplug(modem);
  Pump();
  Poll(w);  // 600 ms without the modem
  modem = Bench->PlugModem(tarvo);
  Settle();
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер не подключен");
  EXPECT_EQ(w->panDevState->Color(), TColor(0x0080FF));
  EXPECT_FALSE(Wire->ControllerConnected.load());
  for (int i = 0; i < 3; ++i) Poll(w);
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер не подключен") << "three answers are not yet a connection";
  Poll(w);
  EXPECT_EQ(w->panDevState->Caption(), "Контроллер подключен");
  EXPECT_EQ(w->panDevState->Color(), TColor(0x008000));
}

// "Закрыть" while a recording runs is refused, and the window goes on polling: the countdown and
// the outputs stay shown, the recording is seen to end, and then the window closes.
TEST_F(TestWindowsTest, ARefusedCloseKeepsTheWindowPolling) {
  auto ctl = devsim::MakeController(1);
  Bench->PlugSelka(ctl);
  auto* w = Open<TForm21>();
  Settle();
  w->Show();
  Pump();
  ctl->Outputs = 0b001;
  for (int i = 0; i < 4; ++i) Poll(w);
  ASSERT_EQ(w->kButton1->Caption(), "СТОП");
  w->kButton3->Click();
  Pump();
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(Notices, (std::vector<std::string>{"Остановите процесс тестирования воспламенителей!"}));
  EXPECT_TRUE(w->Timer1->Enabled());
  ctl->Outputs = 0;  // the recording ends
  Poll(w);
  EXPECT_EQ(w->kButton1->Caption(), "СТАРТ");
  w->kButton3->Click();
  Pump();
  EXPECT_FALSE(w->Visible());
  EXPECT_FALSE(w->Timer1->Enabled());
  EXPECT_EQ(Notices.size(), 1u);
}

// An output switched on from the window ends by itself once its time has passed on the
// controller's clock, as the window expects: a recording after its maximum time (the time left
// counting down with each poll), an igniter after its burn time. Its bar grows meanwhile, the
// button reads its "on" caption again at the end, and the window closes without a word.
TEST_F(TestWindowsTest, AnOutputSwitchedOnEndsByItselfAfterItsTime) {
  struct TCase {
    const char* Name;
    skin::TkDecimalSpinEdit* TForm21::*Time;
    skin::TkButton* TForm21::*Button;
    skin::TkProgressBar* TForm21::*Bar;
    double Seconds;
    std::vector<uint8_t> Args;  // the command's bytes 6.. as the time travels
    const char *Running, *Ended;
    int Bit;
  };
  const TCase Cases[] = {
      {"recording", &TForm21::kDecimalSpinEdit12, &TForm21::kButton1, &TForm21::kProgressBar1, 3, {1, 3}, "СТОП",
       "СТАРТ", 0},
      {"igniter 1", &TForm21::kDecimalSpinEdit1, &TForm21::kButton4, &TForm21::kProgressBar2, 3, {1, 0, 30},
       "Выключить", "Включить", 1},
      {"igniter 2", &TForm21::kDecimalSpinEdit2, &TForm21::kButton6, &TForm21::kProgressBar3, 2.5, {1, 0, 25},
       "Выключить", "Включить", 2},
  };
  auto ctl = devsim::MakeController(1);
  Bench->PlugSelka(ctl);
  auto* w = Open<TForm21>();
  Settle();
  w->Show();
  Pump();
  for (int i = 0; i < 4; ++i) Poll(w);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    (w->*C.Time)->SetValue(C.Seconds);
    (w->*C.Button)->Click();
    Step(w);  // the command goes
    ASSERT_GE(ctl->LastCommandArgs.size(), C.Args.size());
    EXPECT_EQ(std::vector<uint8_t>(ctl->LastCommandArgs.begin(), ctl->LastCommandArgs.begin() + long(C.Args.size())),
              C.Args)
        << "the time travels with the command";
    std::vector<std::string> captions;
    std::vector<int> bars;
    for (int i = 0; i < 4; ++i) {
      Poll(w);
      captions.push_back((w->*C.Button)->Caption());
      bars.push_back((w->*C.Bar)->Position());
      if (i == 0 && C.Bit == 0) {
        EXPECT_EQ(Text(w, "kLabel14"), "3 сек");
      }
      Clock.Advance(1000);  // a second of the controller's time between polls
    }
    EXPECT_EQ(captions, (std::vector<std::string>{C.Running, C.Running, C.Running, C.Ended}));
    EXPECT_TRUE(bars[0] < bars[1] && bars[1] < bars[2]) << bars[0] << " " << bars[1] << " " << bars[2];
    EXPECT_EQ(bars[3], 0);
    EXPECT_EQ(ctl->Outputs & (1 << C.Bit), 0);
    Poll(w);  // and it stays ended
    EXPECT_EQ((w->*C.Button)->Caption(), C.Ended);
    bool canClose = true;
    w->FormCloseQuery(w, canClose);
    EXPECT_TRUE(canClose);
  }
  EXPECT_TRUE(Notices.empty()) << ::testing::PrintToString(Notices);
}

// "Закрыть" closes either window when nothing holds it open (the Tarvo window has no close guard);
// its polls stop with it.
TEST_F(TestWindowsTest, CloseButtonClosesEitherWindow) {
  for (const bool tarvo : {false, true}) {
    SCOPED_TRACE(tarvo ? "Tarvo" : "Selka");
    auto ctl = devsim::MakeController(tarvo ? 4 : 1);
    auto dev = tarvo ? Bench->PlugModem(ctl) : Bench->PlugSelka(ctl);
    TTestWindowBase* w = tarvo ? static_cast<TTestWindowBase*>(Open<TForm23>()) : Open<TForm21>();
    Settle();
    w->Show();
    Pump();
    Poll(w);
    w->kButton3->Click();
    Pump();
    EXPECT_FALSE(w->Visible());
    EXPECT_FALSE(w->Timer1->Enabled());
    Bench->Unplug(dev);
    Pump();
  }
}

// "Запустить тестирование" erases the controller's flash, and the flight logs it holds: either
// window asks first, and the question's default keeps them (Enter answers "Нет", nothing goes to
// the controller); "Да" starts the test, and stopping it asks nothing.
TEST_F(TestWindowsTest, TheFlashTestAsksBeforeItErasesTheFlightLogs) {
  for (const bool tarvo : {false, true}) {
    SCOPED_TRACE(tarvo ? "Tarvo" : "Selka");
    auto ctl = devsim::MakeController(tarvo ? 4 : 1);
    auto dev = tarvo ? Bench->PlugModem(ctl) : Bench->PlugSelka(ctl);
    TTestWindowBase* w = tarvo ? static_cast<TTestWindowBase*>(Open<TForm23>()) : Open<TForm21>();
    Settle();
    w->Show();
    Pump();
    w->kPageControl1->SetActivePage(w->kPageControl1->Pages(3));
    for (int i = 0; i < 4; ++i) Poll(w);  // four answers connect
    ASSERT_TRUE(w->kButton2->Enabled());
    const std::function<bool()> answeredYes = w->ConfirmFlashTest;
    w->ConfirmFlashTest = OwnConfirmFlashTest;
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
    orvalin_test::Watched([&] { w->kButton2->Click(); });
    Poll(w);
    EXPECT_EQ(ctl->FlashStage, 0) << "Enter keeps the flight logs";
    EXPECT_TRUE(ctl->LastCommandArgs.empty());
    EXPECT_EQ(w->kButton2->Caption(), "Запустить тестирование");
    w->ConfirmFlashTest = answeredYes;
    FlashTestQuestions = 0;
    w->kButton2->Click();
    EXPECT_EQ(FlashTestQuestions, 1);
    EXPECT_EQ(w->kButton2->Caption(), "Остановить тестирование");
    Step(w);
    EXPECT_EQ(ctl->FlashStage, 1) << "the test starts by erasing the flash";
    w->kButton2->Click();
    Step(w);
    EXPECT_EQ(FlashTestQuestions, 1) << "stopping asks nothing";
    EXPECT_EQ(ctl->FlashStage, 6);
    w->Hide();
    Bench->Unplug(dev);
    Pump();
  }
}

// "Загрузить записи полета" of either test window opens the log-download window over it, modally,
// with the window's own controller plugged in: the Selka on USB, the Tarvo behind its modem.
TEST_F(TestWindowsTest, TheLoadLogsItemOpensTheLogWindowFromEitherWindow) {
  auto* Logs = new TForm5(Application, *Wire);
  Logs->BindLinkHooks(Link->Hooks);
  controller::WindowHost().Window = [Logs](const std::string& Name) -> TCustomForm* {
    return Name == "TForm5" ? Logs : nullptr;
  };
  bool ShownModally = false;
  HWND Over = nullptr;  // the test window, which the log window's modal loop disables
  Logs->OnShow = [&, Then = Logs->OnShow](TObject* S) {
    if (Then) Then(S);
    ShownModally = Logs->Modal() && !IsWindowEnabled(Over);
    PostMessageA(Logs->Handle(), WM_CLOSE, 0, 0);
  };
  for (const bool tarvo : {false, true}) {
    SCOPED_TRACE(tarvo ? "Tarvo" : "Selka");
    auto ctl = devsim::MakeController(tarvo ? 4 : 1);
    auto dev = tarvo ? Bench->PlugModem(ctl) : Bench->PlugSelka(ctl);
    TTestWindowBase* w = tarvo ? static_cast<TTestWindowBase*>(Open<TForm23>()) : Open<TForm21>();
    Settle();
    w->Show();
    Pump();
    auto* Item = dynamic_cast<TMenuItem*>(w->FindComponent("N1"));
    ASSERT_TRUE(Item && Item->Enabled());
    ASSERT_EQ(Item->Caption(), "Загрузить записи полета");
    ShownModally = false;
    Over = w->Handle();
    orvalin_test::Watched([&] { Item->Click(); });
    EXPECT_TRUE(ShownModally);
    EXPECT_FALSE(Logs->Visible());
    EXPECT_TRUE(w->Visible());
    PumpUntil([Logs] { return !Logs->WorkerRunning(); });
    w->Close();
    Bench->Unplug(dev);
    Pump();
  }
}

// A command given while the window's poll runs goes when the poll ends; another given before the
// first has gone is refused in words and changes nothing, so no command is lost unseen.
TEST_F(TestWindowsTest, ACommandGivenDuringAPollGoesWhenThePollEnds) {
  auto ctl = devsim::MakeController(1);
  Bench->PlugSelka(ctl);
  auto* w = Open<TForm21>();
  Settle();
  w->Show();
  Pump();
  for (int i = 0; i < 4; ++i) Poll(w);
  TGate gate;
  ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 10 && Q[5] == 1) gate.Hold();  // the status poll
  };
  gate.Arm();
  for (int i = 0; i < 6 && !gate.Reached; ++i) Tick(100);
  PumpUntil([&] { return gate.Reached.load(); });
  w->kButton1->Click();  // the recording: left for when the poll ends
  EXPECT_EQ(w->kButton1->Caption(), "СТОП");
  w->kButton4->Click();  // igniter 1, before the recording's command has gone
  EXPECT_EQ(Notices, (std::vector<std::string>{"Контроллер занят, повторите команду"}));
  EXPECT_EQ(w->kButton4->Caption(), "Включить");
  gate.Release();
  PumpUntil([w] { return !w->WorkerRunning(); });
  Step(w);
  EXPECT_EQ(ctl->Outputs & 0b011, 0b001) << "the recording is on, igniter 1 untouched";
  ctl->OnRequest = nullptr;
}

// The focus frame is drawn on the skinned raised tab; nothing of the standard look shows through,
// however the focus comes to the page control.
TEST_F(TestWindowsTest, FocusedPageControlKeepsItsSkinnedTab) {
  auto* w = Open<TForm21>();
  w->Show();
  Pump();
  skin::TkPageControl* pc = w->kPageControl1;
  const TRect tab = pc->SkinTabRect(pc->ActivePage()->TabIndex(), true);
  auto pixelAt = [&](int X, int Y) {
    HDC dc = GetDC(pc->Handle());
    const COLORREF c = GetPixel(dc, X, Y);
    ReleaseDC(pc->Handle(), dc);
    return c;
  };
  // the corners of the raised tab's inside, away from where a focus frame may go
  const TPoint probes[] = {{tab.Left + 3, tab.Top + 3}, {tab.Right - 4, tab.Top + 3}, {tab.Left + 3, tab.Bottom - 4}};
  w->kDecimalSpinEdit12->SetFocus();
  Pump();
  ASSERT_NE(GetFocus(), pc->Handle());
  std::vector<COLORREF> before;
  for (const TPoint& p : probes) before.push_back(pixelAt(p.X, p.Y));
  Shot(w, "TForm21_unfocused");
  struct Route {
    const char* Name;
    std::function<void()> Focus;
  } routes[] = {
      {"SetFocus", [&] { pc->SetFocus(); }},
      {"click on the tab", [&] {
         AdvanceMessageClock(1000);
         const TPoint p = pc->ClientToScreen(TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
         InjectMouseMove(POINT{p.X, p.Y});
         InjectMouseButton(POINT{p.X, p.Y}, TInputButton::Left, true);
         InjectMouseButton(POINT{p.X, p.Y}, TInputButton::Left, false);
       }},
      {"Shift+Tab from the page", [&] {
         w->kDecimalSpinEdit12->SetFocus();
         Pump();
         InjectKey(VK_SHIFT, true);
         InjectKey(VK_TAB, true);
         InjectKey(VK_TAB, false);
         InjectKey(VK_SHIFT, false);
       }},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.Name);
    w->kDecimalSpinEdit12->SetFocus();
    Pump();
    r.Focus();
    Pump();
    ASSERT_EQ(GetFocus(), pc->Handle());
    Shot(w, "TForm21_page_focused");
    for (size_t i = 0; i < std::size(probes); ++i)
      EXPECT_EQ(pixelAt(probes[i].X, probes[i].Y), before[i]) << probes[i].X << "," << probes[i].Y;
  }
}

}  // namespace
