// The Selka settings window against a simulated Selka on USB: reading and writing its two
// blocks, the order rules between its timers and parachutes, files with the switches' side
// effects, and the printout.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "controller/printouts/printout_windows.h"
#include "controller/settings_files.h"
#include "controller/windows/balloons.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/warning_notice.h"
#include "platform/core/codepage.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "window_fixture.h"

namespace {

using controller::TSettingsValues;
using controller::TSettingsBlock;
using controller::SelkaBlock;
using controller::EncodeBlock;
using controller::DefaultSettings;
using controller::SaveSelkaSettingsFile;
using controller::SaveTarvoSettingsFile;
using controller::TSettingsDisplay;

class SelkaWindowTest : public ControllerWindowTest {
protected:
  void SetUp() override {
    ControllerWindowTest::SetUp();
    Window = new TForm14(nullptr, *Wire);
    Forms.push_back(Window);
    HookPrompts(Window->Prompts);
    Link->Hooks.SelkaConnected = [this] { Window->ShowSelkaConnected(); };
    Link->Hooks.SelkaDisconnected = [this] { Window->ShowSelkaDisconnected(); };
  }
  void TearDown() override {
    PumpUntil([this] { return !Window->Busy; });
    ControllerWindowTest::TearDown();
  }
  std::shared_ptr<devsim::TSimController> SelkaWith(const TSettingsValues& Values) {
    return ControllerWith(1, &controller::SelkaBlock, 2, Values);
  }
  void Plug(std::shared_ptr<devsim::TSimController> C) {
    Window->Show();
    Selka = Bench->PlugSelka(C);
    Settle();
    ASSERT_TRUE(TForm14::SelkaPresent);
  }
  void Run(skin::TkButton* Button) {
    Button->Click();
    PumpUntil([this] { return !Window->Busy; });
  }
  skin::TkDecimalSpinEdit* Field(const char* N) { return Window->Fields.Value(N); }
  void Tick(const char* Box, bool On) { Window->Fields.Check(Box)->SetChecked(On); }
  TForm14* Window = nullptr;
  std::shared_ptr<devsim::TSimDevice> Selka;
};

const TSettingsValues kAwkwardSelka = {
    {"kDecimalSpinEdit12", 1025.0 / 512 - 1},  // 1/512 g above 1 g
    {"kDecimalSpinEdit11", 27.0 / 512},        // 1/512 g above 0,05, shown as 0,05
    {"kDecimalSpinEdit13", 0.37},
    {"kDecimalSpinEdit17", 2.5},
    {"kDecimalSpinEdit23", 9},
    {"kCheckBox4", 0},
    {"kCheckBox2", 1},
};

TEST_F(SelkaWindowTest, ReadingAndWritingBackUnchangedKeepsTheMemoryByteForByte) {
  auto C = SelkaWith(kAwkwardSelka);
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  EXPECT_EQ(Window->lblUsbState->Caption(), "ПОДКЛЮЧЕН");
  const auto Before = C->Blocks;
  Run(Window->btnReadSett);
  EXPECT_TRUE(Window->BlocksVisible()) << "a read on hidden panels makes a new file first";
  TSettingsValues Shown = Window->Fields.ReadAll();
  for (auto& [Name, V] : kAwkwardSelka) EXPECT_EQ(Shown[Name], V) << Name;
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно прочитаны!");
  Run(Window->btnWriteSett);
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно записаны!");
  EXPECT_EQ(C->Blocks, Before);
  std::vector<std::string> L = LinesOf(Window->Memo1->Lines());
  // the message list keeps how each exchange ended after its balloon is gone
  ASSERT_GE(L.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(L.end() - 8, L.end()),
            (std::vector<std::string>{"ЧТЕНИЕ НАСТРОЕК!", "Блок 1 успешно прочитан!", "Блок 2 успешно прочитан!",
                                      "Настройки успешно прочитаны!", "Поток записи запущен", "Блок 1 успешно записан!",
                                      "Блок 2 успешно записан!", "Настройки успешно записаны!"}));
  // An edited value changes its own bytes only: the emergency main delay 3.0 s is 0x00 0x1E.
  auto Expected = C->Blocks;
  Field("kDecimalSpinEdit17")->SetValue(3.0);
  Run(Window->btnWriteSett);
  Expected[1][27] = 0x00;
  Expected[1][28] = 0x1E;
  EXPECT_EQ(C->Blocks, Expected);
}

// What the user types reaches the Selka as its coding's bytes, at both ends of the ranges; a
// negative deceleration is refused (it went out as FF 00).
TEST_F(SelkaWindowTest, TypedValuesReachTheControllerAsTheirCodingsBytes) {
  const TFieldBytes Cases[] = {
      {"kDecimalSpinEdit12", "9,9", 1, 0, {0x15, 0xCD}},   // start acceleration, 5580.8
      {"kDecimalSpinEdit12", "0,5", 1, 0, {0x03, 0x00}},   // 768
      {"kDecimalSpinEdit13", "2", 1, 2, {0x00, 0xC8}},     // detection time in hundredths
      {"kDecimalSpinEdit6", "70", 1, 21, {0x02, 0xBC}},    // tilt in tenths of a degree
      {"kDecimalSpinEdit23", "10", 1, 29, {0x0A}},         // switch-off delay, one byte
      {"kDecimalSpinEdit11", "0,99", 1, 30, {0x01, 0xFB}},  // deceleration, 506.88
      {"kDecimalSpinEdit11", "0,01", 1, 30, {0x00, 0x05}},
      {"kDecimalSpinEdit11", "-0,5", 1, 30, {}},
      {"kDecimalSpinEdit15", "5", 2, 0, {0x00, 0x32}},     // igniter burn time in tenths
      {"kDecimalSpinEdit15", "0,5", 2, 0, {0x00, 0x05}},
      {"kDecimalSpinEdit26", "9", 2, 18, {0x00, 0x09}},    // landing detection time in whole seconds
  };
  auto C = SelkaWith({});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(Window->btnReadSett);
  ExpectFieldBytes(Window->Fields, *C, Cases, [&] { Run(Window->btnWriteSett); });
}

// A value inside its range that a rule of the window marks red (the apogee timer too close to
// the burn-out timer) stops a write as well, until it is mended.
TEST_F(SelkaWindowTest, AValueTheTimerOrderMarksStopsAWrite) {
  auto C = SelkaWith({});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(Window->btnReadSett);
  Tick("kCheckBox6", true);
  Tick("kCheckBox1", true);
  Type(Field("kDecimalSpinEdit5"), "3");
  Type(Field("kDecimalSpinEdit14"), "5");
  EXPECT_NE(Field("kDecimalSpinEdit14")->Color(), ctlwin::FieldWhite);
  const auto Held = C->Blocks;
  const size_t Requests = C->Requests.size();
  Asked.clear();
  Run(Window->btnWriteSett);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].rfind("Настройки не записаны в контроллер!\rНедопустимое значение: «", 0), 0u) << Asked[0];
  EXPECT_EQ(Asked[0].find("Допустимый диапазон"), std::string::npos) << "5 s lies in its range";
  EXPECT_EQ(C->Requests.size(), Requests);
  EXPECT_EQ(C->Blocks, Held);
  Type(Field("kDecimalSpinEdit14"), "7");
  EXPECT_EQ(Field("kDecimalSpinEdit14")->Color(), ctlwin::FieldWhite);
  Run(Window->btnWriteSett);
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Настройки успешно записаны!");
  EXPECT_EQ(C->Blocks[1][5], 0x00);
  EXPECT_EQ(C->Blocks[1][6], 0x46);  // 7 s in tenths
}

// Read from the Selka, saved, opened over the defaults and written: the Selka gets back what it
// held.
TEST_F(SelkaWindowTest, ASavedFileOpenedAndWrittenGivesTheControllerBackWhatItHeld) {
  auto C = SelkaWith(kAwkwardSelka);
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  Run(Window->btnReadSett);
  const auto Held = C->Blocks;
  const std::string F = ScratchFile("selka_round_trip.cfg");
  std::remove(F.c_str());
  NextFile = F;
  Window->NSaveAs->OnClick(Window->NSaveAs);
  Window->SetSelkaDefaults();
  Window->btnOpen->Click();
  Run(Window->btnWriteSett);
  EXPECT_EQ(C->Blocks, Held);
}

// Closing asks about changes only after the user's own edits: settings read from the
// controller (the switches' handlers run as they go in) or opened from a file are none, and a
// write or a save that went through leaves none.
TEST_F(SelkaWindowTest, ClosingAsksAboutChangesOnlyAfterTheUsersEdits) {
  const std::string Opened = ScratchFile("selka_opened.cfg"), Saved = ScratchFile("selka_saved.cfg");
  TSettingsValues Awkward = DefaultSettings(std::vector<const TSettingsBlock*>{&SelkaBlock(1), &SelkaBlock(2)});
  for (auto& [Name, V] : kAwkwardSelka) Awkward[Name] = V;
  SaveSelkaSettingsFile(Opened, Awkward);
  std::shared_ptr<devsim::TSimController> C;
  auto Read = [&] { Run(Window->btnReadSett); };
  auto Write = [&] { Run(Window->btnWriteSett); };
  auto TypeIgniter = [&] { Type(Field("kDecimalSpinEdit15"), "2"); };
  auto TickDrogue = [&] { Tick("kCheckBox3", !Window->Fields.Check("kCheckBox3")->Checked()); };
  auto Save = [&] { Window->NSave->OnClick(Window->NSave); };
  auto SaveAs = [&] { Window->NSaveAs->OnClick(Window->NSaveAs); };
  auto Open = [&] {
    NextFile = Opened;
    Window->btnOpen->Click();
    NextFile = Saved;
  };
  auto SilentBlock2 = [&] { C->Ignore = [](const uint8_t* R) { return R[5] == 2; }; };
  ExpectCloseAsksOnlyAfterEdits(
      Window, {Read, Write, SilentBlock2, nullptr, Open, TypeIgniter, TickDrogue, Save, SaveAs},
      [&] {
        std::remove(Saved.c_str());
        NextFile = Saved;
        C = SelkaWith(kAwkwardSelka);
        ASSERT_NO_FATAL_FAILURE(Plug(C));
      },
      [&] {
        Bench->Unplug(Selka);
        Settle();
      });
}

// A new file over unsaved changes: "Yes" gives them up for the defaults, "No" keeps the values,
// the changed mark and the caption as they were.
TEST_F(SelkaWindowTest, ANewFileRefusedOverUnsavedChangesKeepsThem) {
  Forms.push_back(new TForm17(nullptr));
  const std::string Question = "Текущий файл с настройками не сохранен.\rВы уверены что хотите сознать новый файл?";
  struct TCase {
    int Answer;
    double Value;  // the field's value afterwards
    bool Modified;
  };
  for (const TCase& C : {TCase{IDNO, 0.5, true}, TCase{IDYES, 0.3, false}}) {
    SCOPED_TRACE(C.Answer == IDNO ? "No" : "Yes");
    Window->Show();
    Window->btnCreate->Click();
    Type(Field("kDecimalSpinEdit13"), "0,5");
    Window->SetCaption("Настройки контроллера \"Селка\" (Файл: a.cfg)");
    Asked.clear();
    Window->Prompts.Ask = [&](const std::string& Text, const std::string&, UINT) {
      Asked.push_back(Text);
      return Text == Question ? C.Answer : IDOK;
    };
    Window->btnCreate->Click();
    Pump();
    EXPECT_EQ(std::count(Asked.begin(), Asked.end(), Question), 1) << ::testing::PrintToString(Asked);
    EXPECT_EQ(double(Field("kDecimalSpinEdit13")->Value()), C.Value);
    EXPECT_EQ(Window->Fields.Modified, C.Modified);
    EXPECT_EQ(Window->Caption(), C.Modified ? "Настройки контроллера \"Селка\" (Файл: a.cfg)"
                                            : "Настройки контроллера \"Селка\" (Файл: *Новый)");
    HookPrompts(Window->Prompts);
    Window->Fields.Modified = false;
    Window->Hide();
  }
}

// A read or write clicked while the window's read runs is not lost unseen: the window says the
// controller is busy, and the read goes on to its end.
TEST_F(SelkaWindowTest, AClickDuringAReadIsAnsweredInWords) {
  auto C = SelkaWith({{"kDecimalSpinEdit13", 0.37}});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  TGate Gate;
  C->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 1) Gate.Hold();  // a block read
  };
  Gate.Arm();
  Window->btnReadSett->Click();
  PumpUntil([&] { return Gate.Reached.load(); });
  Window->btnWriteSett->Click();
  Window->btnReadSett->Click();
  Gate.Release();
  PumpUntil([this] { return !Window->Busy; });
  C->OnRequest = nullptr;
  std::vector<std::string> L = LinesOf(Window->Memo1->Lines());
  EXPECT_EQ(std::count(L.begin(), L.end(), "Контроллер занят, повторите команду"), 2) << ::testing::PrintToString(L);
  EXPECT_EQ(double(Field("kDecimalSpinEdit13")->Value()), 0.37);
}

// The window talks to its Selka only. With a Selka on USB and the radio modem plugged in beside
// it, the modem takes the link over at the next device search (the Selka stays plugged in): the
// window shows its Selka not connected, and a read or a write that comes all the same (a click
// that raced the device search) sends nothing to the Tarvo behind the modem and says the
// controller is not connected.
TEST_F(SelkaWindowTest, WithTheModemTakingOverTheWindowTalksToNoTarvo) {
  auto Tarvo = ControllerWith(4, &controller::TarvoBlock, 3, {});
  const auto TarvoBlocks = Tarvo->Blocks;
  ASSERT_NO_FATAL_FAILURE(Plug(SelkaWith({})));
  ASSERT_EQ(Window->lblUsbState->Caption(), "ПОДКЛЮЧЕН");
  Bench->PlugModem(Tarvo);
  Settle();
  ASSERT_EQ(Wire->DeviceKind.load(), controller::dkModem);
  EXPECT_EQ(Window->lblUsbState->Caption(), "НЕ ПОДКЛЮЧЕН");
  EXPECT_FALSE(Window->btnReadSett->Enabled());
  EXPECT_FALSE(Window->btnWriteSett->Enabled());
  for (bool Read : {true, false}) {
    if (Read) Window->btnReadSettClick(nullptr);
    else Window->btnWriteSettClick(nullptr);
    PumpUntil([this] { return !Window->Busy; });
    std::vector<std::string> L = LinesOf(Window->Memo1->Lines());
    ASSERT_FALSE(L.empty());
    EXPECT_NE(L.back().find(controller::NotConnectedText), std::string::npos) << ::testing::PrintToString(L);
  }
  int Settings = 0;
  for (const auto& Q : Tarvo->Requests) Settings += Q[1] == 3 && (Q[4] == 1 || Q[4] == 2);
  EXPECT_EQ(Settings, 0) << "settings requests reached the Tarvo";
  EXPECT_EQ(Tarvo->Blocks, TarvoBlocks);
}

TEST_F(SelkaWindowTest, UnpluggingInTheMiddleOfAWriteEndsItWithTheRedBalloon) {
  auto C = SelkaWith({});
  ASSERT_NO_FATAL_FAILURE(Plug(C));
  std::atomic<bool> Block2{false};
  C->Ignore = [&](const uint8_t* R) {
    if (R[4] == 2 && R[5] == 2) Block2 = true;
    return R[4] == 2 && R[5] == 2;
  };
  Window->btnWriteSett->Click();
  PumpUntil([&] { return Block2.load(); });
  Bench->Unplug(Selka);
  PumpUntil([this] { return !Window->Busy; });
  Settle();
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Ошибка записи настроек!");
  EXPECT_EQ(ctlwin::Balloons().LastShown().Template, "Red3");
  EXPECT_EQ(Window->lblUsbState->Caption(), "НЕ ПОДКЛЮЧЕН");
  EXPECT_FALSE(Window->btnReadSett->Enabled());
  Selka = Bench->PlugSelka(C);
  Settle();
  EXPECT_TRUE(Window->btnReadSett->Enabled()) << "plugged in again, it is found";
}

TEST_F(SelkaWindowTest, TheTimerAndParachuteOrderRules) {
  // Both imitation timers on, E = 3.0: the up arrow on A = 5 gives 6; typing 5 names 7.
  Tick("kCheckBox6", true);
  Tick("kCheckBox1", true);
  Field("kDecimalSpinEdit5")->SetValue(3.0);
  Field("kDecimalSpinEdit14")->SetValue(5);
  Field("kDecimalSpinEdit14")->OnUpClick(Field("kDecimalSpinEdit14"));
  EXPECT_EQ(Field("kDecimalSpinEdit14")->Value(), 6);
  Window->Show();
  Window->NCreate->OnClick(Window->NCreate);
  Tick("kCheckBox6", true);
  Tick("kCheckBox1", true);
  Field("kDecimalSpinEdit5")->SetValue(3.0);
  Type(Field("kDecimalSpinEdit14"), "5");
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Введено не допустимое значение\rДопустимый диапазон от 7 до 99");
  EXPECT_EQ(Field("kDecimalSpinEdit14")->Color(), ctlwin::FieldLightRed);
  // Only A on: the up arrow on L lifts it to A + 11 when it is too close.
  Tick("kCheckBox6", false);
  struct TUp {
    double A, L, After;
  };
  for (const TUp& U : {TUp{10, 100, 101}, TUp{45, 50, 56}}) {
    Field("kDecimalSpinEdit14")->SetValue(U.A);
    Field("kDecimalSpinEdit22")->SetValue(U.L);
    Field("kDecimalSpinEdit22")->OnUpClick(Field("kDecimalSpinEdit22"));
    EXPECT_EQ(double(Field("kDecimalSpinEdit22")->Value()), U.After) << "A " << U.A << ", L " << U.L;
  }
  // Both parachutes, I = 1.5, D = 0.1: B = 1.6 is light red and does not step down.
  Tick("kCheckBox3", true);
  Tick("kCheckBox2", true);
  Field("kDecimalSpinEdit15")->SetValue(1.5);
  Field("kDecimalSpinEdit18")->SetValue(0.1);
  Field("kDecimalSpinEdit19")->SetValue(1.6);
  Field("kDecimalSpinEdit19")->SetColor(ctlwin::FieldWhite);
  Window->CheckSelkaTimerOrder();
  EXPECT_EQ(Field("kDecimalSpinEdit19")->Color(), ctlwin::FieldLightRed);
  Field("kDecimalSpinEdit19")->OnDownClick(Field("kDecimalSpinEdit19"));
  EXPECT_EQ(double(Field("kDecimalSpinEdit19")->Value()), 1.6);
  // The drogue box moves the emergency main delay.
  Field("kDecimalSpinEdit17")->SetValue(3.0);
  Tick("kCheckBox3", false);
  EXPECT_EQ(double(Field("kDecimalSpinEdit17")->Value()), 0.1);
  Tick("kCheckBox3", true);
  EXPECT_EQ(double(Field("kDecimalSpinEdit17")->Value()), 3.0);
}

TEST_F(SelkaWindowTest, OpeningAFileRunsTheSwitchesHandlersInTheFilesOrder) {
  const std::string F = ScratchFile("selka_order.cfg");
  TSettingsValues V = DefaultSettings(std::vector<const TSettingsBlock*>{&SelkaBlock(1), &SelkaBlock(2)});
  V["kDecimalSpinEdit17"] = 2.5;  // written before the drogue switch ...
  V["kCheckBox3"] = 0;            // ... whose handler then sets the main delay to 0.1
  V["kDecimalSpinEdit22"] = 1500;  // out of range: loaded unchanged, shown red
  SaveSelkaSettingsFile(F, V);
  NextFile = F;
  Window->Show();
  Window->btnOpen->Click();
  EXPECT_EQ(double(Field("kDecimalSpinEdit17")->Value()), 0.1);
  EXPECT_FALSE(Window->Fields.Check("kCheckBox3")->Checked());
  EXPECT_EQ(double(Field("kDecimalSpinEdit22")->Value()), 1500);
  EXPECT_EQ(Field("kDecimalSpinEdit22")->Color(), ctlwin::FieldLightRed);
  EXPECT_EQ(Window->Caption(), "Настройки контроллера \"Селка\" (Файл: selka_order.cfg)");
  EXPECT_TRUE(Window->BlocksVisible());
  // Mended, saved and opened again, the values come back.
  const std::string G = ScratchFile("selka_again.cfg");
  std::remove(G.c_str());
  NextFile = G;
  Type(Field("kDecimalSpinEdit22"), "150");
  const TSettingsValues Shown = Window->Fields.ReadAll();
  Window->NSaveAs->OnClick(Window->NSaveAs);
  Window->SetSelkaDefaults();
  Window->btnOpen->Click();
  EXPECT_EQ(Window->Fields.ReadAll(), Shown);
  // A Tarvo file is refused after its line is written.
  const std::string T = ScratchFile("tarvo_for_selka.cfg");
  SaveTarvoSettingsFile(T, {});
  NextFile = T;
  Window->btnOpen->Click();
  EXPECT_EQ(Asked.back(), "Не верный файл настроек!");
  EXPECT_NE(LinesOf(Window->Memo1->Lines()).back().find("Открыт файл настроек:tarvo_for_selka.cfg"), std::string::npos);
  EXPECT_EQ(Window->FileName, G);
  EXPECT_EQ(Window->Fields.ReadAll(), Shown);
}

TEST_F(SelkaWindowTest, AClickOutsideTheFieldsMovesTheFocusToTheSettingsWhileTheWindowIsShown) {
  bool EarlierHookRan = false;
  Application->OnMessage = [&](MSG&, bool&) { EarlierHookRan = true; };
  Window->Show();
  Window->NCreate->OnClick(Window->NCreate);
  Pump();
  auto* Title = dynamic_cast<TControl*>(Window->FindComponent("lblkDecimalSpinEdit12"));
  ASSERT_NE(Title, nullptr);
  Window->Memo1->SetFocus();
  Click(At(Title, 3, 3));
  Pump();
  EXPECT_EQ(Window->ActiveControl(), Window->ScrollBox1);
  EXPECT_TRUE(EarlierHookRan) << "the application's own handler still runs";
  // A click into a value field keeps the focus there.
  skin::TkDecimalSpinEdit* Acc = Field("kDecimalSpinEdit12");
  Click(At(Acc, 5, 5));
  Pump();
  EXPECT_EQ(Window->ActiveControl(), Acc);
  // A click in another window of the program (the main window, to reach its menu) leaves the
  // keyboard there: the settings window does not take it back.
  Window->SetBounds(0, 0, Window->Width(), Window->Height());
  auto* Other = new TForm(nullptr);
  Forms.push_back(Other);
  Other->SetBounds(0, Window->Height() + 10, 200, 100);
  Other->Show();
  Pump();
  Click(At(Other, 20, 20));
  Pump();
  EXPECT_EQ(GetActiveWindow(), Other->Handle());
  EXPECT_EQ(Window->ActiveControl(), Acc);
  Answer = IDNO;
  Window->Close();
  Pump();
  EarlierHookRan = false;
  MSG M;
  M.message = WM_LBUTTONDOWN;
  bool Handled = false;
  ASSERT_TRUE(bool(Application->OnMessage));
  Application->OnMessage(M, Handled);
  EXPECT_TRUE(EarlierHookRan) << "closing gives the application its own handler back";
  Application->OnMessage = nullptr;
}

TEST_F(SelkaWindowTest, ThePrintoutShowsWhatTheWindowShows) {
  auto* Printout = new TForm15(nullptr);
  Forms.push_back(Printout);
  Tick("kCheckBox14", true);
  Tick("kCheckBox3", false);
  Field("kDecimalSpinEdit21") ->SetValue(250);
  int Shown = 0;
  Window->Prompts.ShowPrintout = [&](TPrintoutWindow* P, const TSettingsDisplay& D) {
    ++Shown;
    P->FillSettingsReport(D);
  };
  Window->NPrint->OnClick(Window->NPrint);
  ASSERT_EQ(Shown, 1);
  auto* Alt = dynamic_cast<TrptCustomMemoView*>(Printout->rptReport1->FindObject("parmpparalt"));
  ASSERT_NE(Alt, nullptr);
  EXPECT_EQ(Utf16ToUtf8(Alt->Text()).substr(0, 3), "250");
  auto* Drogue = dynamic_cast<TrptCustomMemoView*>(Printout->rptReport1->FindObject("parVsTormPar"));
  ASSERT_NE(Drogue, nullptr);
  EXPECT_EQ(Drogue->Font()->Color(), clScrollBar) << "the emergency drogue delay does not apply without the drogue";
}

// The balloons' timer: 5000 ms whenever the window is shown, 2000 ms after a status or info
// balloon; a field's balloon keeps the interval it finds, and the tick hides the balloon.
TEST_F(SelkaWindowTest, TheBalloonTimerFollowsWhatWasShownLast) {
  Window->Show();
  EXPECT_EQ(Window->Timer1->Interval(), 5000u);
  skin::TkDecimalSpinEdit* Field = Window->Fields.Value("kDecimalSpinEdit22");
  struct TStep {
    const char* What;
    std::function<void()> Show;
    uint32_t Interval;
  };
  const TStep Steps[] = {
      {"field", [&] { ctlwin::Balloons().ShowFieldHint(Field, 10, 10, "x"); }, 5000},
      {"status", [&] { ctlwin::Balloons().ShowStatusBalloon(true, Window, "x"); }, 2000},
      {"field after status", [&] { ctlwin::Balloons().ShowFieldHint(Field, 10, 10, "x"); }, 2000},
      {"shown again", [&] {
         Window->Hide();
         Window->Show();
         ctlwin::Balloons().ShowFieldHint(Field, 10, 10, "x");
       }, 5000},
      {"info", [&] { ctlwin::Balloons().ShowInfoBalloonAt(10, 10, "x"); }, 2000},
  };
  for (const TStep& S : Steps) {
    S.Show();
    EXPECT_EQ(Window->Timer1->Interval(), S.Interval) << S.What;
    EXPECT_TRUE(Window->Timer1->Enabled()) << S.What;
    AdvanceMessageClock(S.Interval);
    Pump();
    EXPECT_FALSE(Window->Timer1->Enabled()) << S.What << ": the tick hides the balloon and stops";
  }
}

}  // namespace
