// What the four settings windows share, tried in each of them as the user meets it: the mouse
// wheel over the settings; Save, Save As and Open of the three windows that keep a current file;
// Escape, in them and in the other controller windows; the names their refusals give the fields.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <span>

#include "classlib/sysutils.h"
#include "controller/settings_files.h"
#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/log_download_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_firmware_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/selka_test_window.h"
#include "controller/windows/tarvo_firmware_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/tarvo_test_window.h"
#include "controller/windows/warning_notice.h"
#include "skin/controls/scroll_box.h"
#include "tests/support/ui/pixels.h"
#include "window_fixture.h"

namespace {

using SettingsWindowsTest = ControllerWindowTest;

// Every wheel notch moves the settings box 15 pixels, whichever control has the focus: a value
// typed a moment before, a key selector or the message list stay as they are.
TEST_F(SettingsWindowsTest, TheWheelScrollsTheSettingsWhicheverControlHasTheFocus) {
  Forms.push_back(new TForm17(nullptr));
  struct TCase {
    const char* Name;
    std::function<TForm*()> Open;  // the window, shown with its settings
    const char* Field;             // a value control typed into
    const char* Typed;
    const char* Other;  // another control focused for a second try (nullptr: none)
  };
  const TCase Cases[] = {
      {"Tarvo",
       [this] {
         auto* W = new TForm6(nullptr, *Wire);
         HookPrompts(W->Prompts);
         W->Show();
         W->ShowTarvoBlocks(false);
         return W;
       },
       "kDecimalSpinEdit14", "0,5", "Memo1"},
      {"Selka",
       [this] {
         auto* W = new TForm14(nullptr, *Wire);
         HookPrompts(W->Prompts);
         W->Show();
         W->btnCreate->Click();
         return W;
       },
       "kDecimalSpinEdit13", "0,5", "Memo1"},
      {"Morvin",
       [this] {
         auto* W = new TForm12(nullptr, *Wire);
         HookPrompts(W->Prompts);
         W->Show();
         return W;
       },
       "kDecimalSpinEdit13", "0,5", "ComboBox3"},
      {"first stage",
       [this] {
         auto* W = new TForm18(nullptr);
         HookPrompts(W->Prompts);
         W->Show();
         W->btnCreate->Click();
         return W;
       },
       "kDecimalSpinEdit14", "0,5", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* W = C.Open();
    Forms.push_back(W);
    Pump();
    auto* Box = dynamic_cast<skin::TkScrollBox*>(W->FindComponent("ScrollBox1"));
    auto* E = dynamic_cast<skin::TkDecimalSpinEdit*>(W->FindComponent(C.Field));
    ASSERT_TRUE(Box && E);
    Type(E, C.Typed);
    ASSERT_EQ(W->ActiveControl(), E);
    const long double Value = E->Value();
    Box->VertScrollBar()->SetPosition(0);
    Pump();
    for (int Notch = 0; Notch < 3; ++Notch) {
      InjectMouseWheel(At(Box, 40, 40), -WHEEL_DELTA);
      Pump();
    }
    EXPECT_EQ(Box->VertScrollBar()->Position(), 45);
    EXPECT_EQ(E->Value(), Value);
    EXPECT_EQ(E->Text(), C.Typed);
    InjectMouseWheel(At(Box, 40, 40), WHEEL_DELTA);
    Pump();
    EXPECT_EQ(Box->VertScrollBar()->Position(), 30);
    EXPECT_EQ(E->Value(), Value);
    if (C.Other) {
      auto* O = dynamic_cast<TWinControl*>(W->FindComponent(C.Other));
      ASSERT_NE(O, nullptr);
      O->SetFocus();
      Pump();
      auto* Key = dynamic_cast<skin::TkComboBox*>(O);
      const int Index = Key ? Key->ItemIndex() : -1;
      const int Shown = Box->VertScrollBar()->Position();  // the focus brought the control into view
      InjectMouseWheel(At(Box, 40, 40), -WHEEL_DELTA);
      Pump();
      EXPECT_EQ(Box->VertScrollBar()->Position(), Shown + 15);
      if (Key) {
        EXPECT_EQ(Key->ItemIndex(), Index);
      }
    }
    W->Hide();
  }
}

// The three windows share one Save, Save As and Open; what each shows of its file stays its own,
// and their dialogs start in the folder of the last settings file chosen (the working folder
// before any, whatever folder a failed save named).
// Save As into a folder that does not exist fails with the error box and changes nothing; Save
// then asks for a name, writes the window's model and values and names the file in the caption;
// a second Save writes the same file without asking; Open gives back what was saved.
TEST_F(SettingsWindowsTest, SaveSaveAsAndOpenKeepEachWindowsFileAndCaption) {
  Forms.push_back(new TForm17(nullptr));
  // A window shown with a new file, and what the test reads of it.
  struct TShown {
    TForm* Window;
    ctlwin::TSettingsControls* Fields;
    std::string* FileName;
  };
  auto NewFile = [this](auto* W) {
    HookPrompts(W->Prompts);
    W->Show();
    W->btnCreate->Click();
    return TShown{W, &W->Fields, &W->FileName};
  };
  struct TCase {
    const char* Name;
    std::function<TShown()> Create;
    int32_t RecordType;
    std::span<const controller::TCfgKey> Keys;
    const char* Field;
    std::string SavedCaption, OpenedCaption;  // before the file's name and ")"
    const char* SavedLine;                    // the message line a save adds (nullptr: none)
  };
  const TCase Cases[] = {
      {"Tarvo", [&] { return NewFile(new TForm6(nullptr, *Wire)); }, controller::RecordTypeTarvo,
       controller::TarvoCfgKeys(), "kDecimalSpinEdit14",
       "Настройки контроллера \"Тарво\" (Файл: ", "Настройки контроллера \"Тарво\" (Файл: ", nullptr},
      {"Selka", [&] { return NewFile(new TForm14(nullptr, *Wire)); }, controller::RecordTypeSelka,
       controller::SelkaCfgKeys(), "kDecimalSpinEdit13",
       "Настройки контроллера \"Селка\" (Файл: ", "Настройки контроллера \"Селка\" (Файл: ", "Сохранен файл настроек "},
      {"first stage", [&] { return NewFile(new TForm18(nullptr)); }, controller::RecordTypeTarvo,
       controller::FirstStageCfgKeys(), "kDecimalSpinEdit14",
       "Настройки контроллера полета (Файл: ", "Настройки контроллера полета первой ступени (Файл: ", nullptr},
  };
  Folders.clear();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Saved = ScratchFile(std::string("shared_") + C.Name[0] + ".cfg");
    const std::string NameOnly = Saved.substr(Saved.rfind('/') + 1);
    std::remove(Saved.c_str());
    const TShown Shown = C.Create();
    TForm* W = Shown.Window;
    Forms.push_back(W);
    Pump();
    ctlwin::TSettingsControls& Fields = *Shown.Fields;
    skin::TkDecimalSpinEdit* E = Fields.Value(C.Field);
    auto Click = [&](const char* Item) {
      auto* M = dynamic_cast<TMenuItem*>(W->FindComponent(Item));
      ASSERT_TRUE(M && M->OnClick);
      M->OnClick(M);
      Pump();
    };
    auto StoredValue = [&] {
      controller::TSettingsValues V;
      EXPECT_TRUE(controller::LoadSettingsFile(Saved, C.RecordType, C.Keys, V));
      return V[C.Field];
    };
    const std::string NewCaption = W->Caption();
    Type(E, "0,5");
    ASSERT_TRUE(Fields.Modified);

    // A file that cannot be written: the error is shown, nothing else changes.
    NextFile = ScratchFile("no_such_folder/x.cfg");
    Asked.clear();
    Click("NSaveAs");
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], "Не удалось записать файл настроек \"" + NextFile + "\".");
    if (&C == &Cases[0]) {
      EXPECT_EQ(Folders, std::vector<std::string>{GetCurrentDir()});
    }
    EXPECT_EQ(*Shown.FileName, "");
    EXPECT_EQ(W->Caption(), NewCaption);
    EXPECT_TRUE(Fields.Modified);

    // Save without a current file asks for one.
    NextFile = Saved;
    Dialogs.clear();
    Asked.clear();
    Click("NSave");
    EXPECT_EQ(Dialogs, std::vector<std::string>{"Settings"});
    EXPECT_TRUE(Asked.empty()) << ::testing::PrintToString(Asked);
    EXPECT_EQ(controller::ReadRecordType(Saved), C.RecordType);
    EXPECT_EQ(StoredValue(), 0.5);
    EXPECT_EQ(*Shown.FileName, Saved);
    EXPECT_EQ(W->Caption(), C.SavedCaption + NameOnly + ")");
    EXPECT_FALSE(Fields.Modified);
    if (C.SavedLine) {
      auto* Memo = dynamic_cast<skin::TkMemo*>(W->FindComponent("Memo1"));
      ASSERT_NE(Memo, nullptr);
      EXPECT_NE(LinesOf(Memo->Lines()).back().find(C.SavedLine + NameOnly), std::string::npos);
    }

    // The second Save writes the same file without a dialog.
    Type(E, "0,7");
    Click("NSave");
    EXPECT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(StoredValue(), 0.7);
    EXPECT_FALSE(Fields.Modified);

    // Open gives back what was saved, its dialog starting where the file was saved.
    Type(E, "0,9");
    Folders.clear();
    Click("NOpen");
    EXPECT_EQ(Folders, std::vector<std::string>{Dir.string()});
    EXPECT_EQ(double(E->Value()), 0.7);
    EXPECT_FALSE(Fields.Modified);
    EXPECT_EQ(*Shown.FileName, Saved);
    EXPECT_EQ(W->Caption(), C.OpenedCaption + NameOnly + ")");
    W->Hide();
  }
  // The Morvin window's dialogs share the folder.
  auto* Morvin = new TForm12(nullptr, *Wire);
  Forms.push_back(Morvin);
  HookPrompts(Morvin->Prompts);
  Morvin->Show();
  Folders.clear();
  NextFile.clear();
  Morvin->NLoadFile->OnClick(Morvin->NLoadFile);
  EXPECT_EQ(Folders, std::vector<std::string>{Dir.string()});
}

// Settings read from a controller are kept in a file as they came, values out of range among
// them (even under a switched-off section): the file takes no check, and opened again it gives
// back what the window showed, the same fields red. Only a write to a controller is refused.
TEST_F(SettingsWindowsTest, SettingsReadOutOfRangeAreSavedAndOpenBackAsTheyWere) {
  auto MenuClick = [this](TForm* W, const char* Item) {
    auto* M = dynamic_cast<TMenuItem*>(W->FindComponent(Item));
    ASSERT_TRUE(M && M->OnClick);
    M->OnClick(M);
    Pump();
  };
  struct TCase {
    const char* Name;
    // the window shown, its controller plugged in and its settings read
    std::function<TForm*(std::shared_ptr<devsim::TSimController>)> Read;
    std::shared_ptr<devsim::TSimController> Controller;
    ctlwin::TSettingsControls& (*Fields)(TForm*);
    const char *SaveAs, *Open;  // the menu items
    std::vector<const char*> OutOfRange;
  };
  std::shared_ptr<devsim::TSimDevice> Plugged;
  // Shows window W, then plugs its controller in (Plug) and lets the window see it.
  auto ShowPlugged = [&](auto* W, const std::function<std::shared_ptr<devsim::TSimDevice>()>& Plug) {
    Forms.push_back(W);
    HookPrompts(W->Prompts);
    W->BindLinkHooks(Link->Hooks);
    W->Show();
    Plugged = Plug();
    Settle();
    return W;
  };
  auto Selka = [&](std::shared_ptr<devsim::TSimController> C) -> TForm* {
    auto* W = ShowPlugged(new TForm14(nullptr, *Wire), [&] { return Bench->PlugSelka(C); });
    W->btnReadSett->Click();
    PumpUntil([W] { return !W->Busy; });
    return W;
  };
  auto Tarvo = [&](std::shared_ptr<devsim::TSimController> C) -> TForm* {
    auto* W = ShowPlugged(new TForm6(nullptr, *Wire), [&] { return Bench->PlugModem(C); });
    auto Tick1 = [&] {
      AdvanceMessageClock(W->Timer1->Interval());
      Pump();
      PumpUntil([W] { return !W->Busy; });
    };
    W->kButton1->Click();
    for (int I = 0; I < 20 && !Wire->ControllerConnected; ++I) Tick1();
    W->btnReadSett->Click();
    for (int I = 0; I < 5 && W->PendingOperation != 0; ++I) Tick1();
    Tick1();
    return W;
  };
  auto Morvin = [&](std::shared_ptr<devsim::TSimController> C) -> TForm* {
    auto* W = ShowPlugged(new TForm12(nullptr, *Wire), [&] { return Bench->PlugMorvin(C); });
    W->StartOperation(1);
    PumpUntil([] { return !TForm12::Busy; });
    return W;
  };
  const TCase Cases[] = {
      {"Selka", Selka,
       ControllerWith(1, &controller::SelkaBlock, 2, {{"kDecimalSpinEdit22", 1500}, {"kDecimalSpinEdit13", 0}}),
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm14*>(W)->Fields; }, "NSaveAs", "NOpen",
       {"kDecimalSpinEdit22", "kDecimalSpinEdit13"}},
      {"Tarvo", Tarvo,
       ControllerWith(4, &controller::TarvoBlock, 3,
                      {{"kCheckBox5", 0}, {"kDecimalSpinEdit9", 30}, {"kDecimalSpinEdit13", 12}}),
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm6*>(W)->Fields; }, "NSaveAs", "NOpen",
       {"kDecimalSpinEdit9", "kDecimalSpinEdit13"}},
      {"Morvin", Morvin, ControllerWith(2, &controller::MorvinBlock, 2, {{"kDecimalSpinEdit21", 1234.5}}),
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm12*>(W)->Fields; }, "NSaveFile",
       "NLoadFile", {"kDecimalSpinEdit21"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* W = C.Read(C.Controller);
    ctlwin::TSettingsControls& Fields = C.Fields(W);
    for (const char* F : C.OutOfRange) ASSERT_EQ(Fields.Value(F)->Color(), ctlwin::FieldLightRed) << F;
    const controller::TSettingsDisplay Read = Fields.Display();
    const std::string File = ScratchFile(std::string("read_") + C.Name + ".cfg");
    NextFile = File;
    Asked.clear();
    MenuClick(W, C.SaveAs);
    EXPECT_TRUE(Asked.empty()) << ::testing::PrintToString(Asked);
    ASSERT_TRUE(std::ifstream(File).good());
    // The window changed, then the file opened: what was read is back, as red as it was.
    for (const char* F : C.OutOfRange) Fields.Value(F)->SetValue(double(Fields.Value(F)->Value()) == 1 ? 2 : 1);
    NextFile = File;
    MenuClick(W, C.Open);
    const controller::TSettingsDisplay Opened = Fields.Display();
    EXPECT_EQ(Opened.Texts, Read.Texts);
    EXPECT_EQ(Opened.Checks, Read.Checks);
    for (const char* F : C.OutOfRange) EXPECT_EQ(Fields.Value(F)->Color(), ctlwin::FieldLightRed) << F;
    W->Hide();
    Bench->Unplug(Plugged);
    Settle();
  }
}

}  // namespace

namespace {

// A write refused over invalid fields gives the keyboard to the first of them (in the
// settings' order, not the one typed last) with its text selected, also when it had the keyboard
// already: the user types the mended value straight in, the number replacing the refused one. The same in every
// settings window that writes to a controller and on every path that refuses, with the window's controller plugged in where it has one.
TEST_F(SettingsWindowsTest, AfterARefusalTheFirstRefusedFieldTakesTheKeyboardWithItsTextSelected) {
  Forms.push_back(new TForm17(nullptr));
  auto MenuClick = [](TForm* W, const char* Item) {
    auto* M = dynamic_cast<TMenuItem*>(W->FindComponent(Item));
    ASSERT_TRUE(M && M->OnClick);
    M->OnClick(M);
  };
  struct TCase {
    const char* Name;
    std::function<TForm*()> Open;  // the window, shown with its settings
    ctlwin::TSettingsControls& (*Fields)(TForm*);
    const char *First, *Later;  // two value controls, in the settings' order
    std::vector<std::pair<const char*, std::function<void(TForm*)>>> Refusing;
  };
  auto Button = [](const char* Name) {
    return [Name](TForm* W) { dynamic_cast<skin::TkButton*>(W->FindComponent(Name))->Click(); };
  };
  std::shared_ptr<devsim::TSimDevice> Plugged;
  const TCase Cases[] = {
      {"Selka",
       [&] {
         auto* W = new TForm14(nullptr, *Wire);
         HookPrompts(W->Prompts);
         W->BindLinkHooks(Link->Hooks);
         W->Show();
         Plugged = Bench->PlugSelka(ControllerWith(1, &controller::SelkaBlock, 2, {}));
         Settle();
         W->btnCreate->Click();
         return W;
       },
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm14*>(W)->Fields; },
       "kDecimalSpinEdit13",
       "kDecimalSpinEdit3",
       {{"write", Button("btnWriteSett")}}},
      {"Tarvo",
       [&] {
         auto* W = new TForm6(nullptr, *Wire);
         HookPrompts(W->Prompts);
         W->BindLinkHooks(Link->Hooks);
         Plugged = Bench->PlugModem(ControllerWith(4, &controller::TarvoBlock, 3, {}));
         Settle();
         W->Show();
         W->ShowTarvoBlocks(false);
         return W;
       },
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm6*>(W)->Fields; },
       "kDecimalSpinEdit13",
       "kDecimalSpinEdit14",
       {{"write", Button("btnWriteSett")}}},
      {"Morvin",
       [&] {
         auto* W = new TForm12(nullptr, *Wire);
         HookPrompts(W->Prompts);
         W->BindLinkHooks(Link->Hooks);
         W->Show();
         Plugged = Bench->PlugMorvin(ControllerWith(2, &controller::MorvinBlock, 2, {}));
         Settle();
         return W;
       },
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm12*>(W)->Fields; },
       "kDecimalSpinEdit13",
       "kDecimalSpinEdit22",
       {{"write", Button("Button1")},
        {"write from the menu", [&](TForm* W) { MenuClick(W, "NWriteDevice"); }}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* W = C.Open();
    Forms.push_back(W);
    Pump();
    ctlwin::TSettingsControls& Fields = C.Fields(W);
    skin::TkDecimalSpinEdit* First = Fields.Value(C.First);
    skin::TkDecimalSpinEdit* Later = Fields.Value(C.Later);
    ASSERT_TRUE(First && Later && First->CanFocus() && Later->CanFocus());
    const std::string FirstWas = First->Text(), LaterWas = Later->Text();
    for (size_t I = 0; I < C.Refusing.size(); ++I) {
      const auto& [How, Refuse] = C.Refusing[I];
      // in turn the keyboard is in the later field, or already in the first (a menu leaves it there)
      const bool FirstTypedLast = I % 2 == 1;
      SCOPED_TRACE(std::string(How) + (FirstTypedLast ? ", the first field typed last" : ", the later one typed last"));
      Type(FirstTypedLast ? Later : First, "9999");
      Type(FirstTypedLast ? First : Later, "9999");
      ASSERT_EQ(Fields.FirstInvalid(), First);
      Asked.clear();
      NextFile.clear();
      Refuse(W);
      Pump();
      ASSERT_EQ(Asked.size(), 1u);
      EXPECT_EQ(GetFocus(), First->Handle());
      EXPECT_EQ(First->SelStart(), 0);
      EXPECT_EQ(First->SelLength(), int(First->Text().size()));
      // typed straight in, without a click: the refused number goes
      InjectKey('7', true, "7");
      InjectKey('7', false);
      Pump();
      EXPECT_EQ(First->Text(), "7");
      Type(First, FirstWas);
      Type(Later, LaterWas);
    }
    W->Hide();
    Bench->Unplug(Plugged);
    Settle();
  }
}

}  // namespace

namespace {

// Escape closes every controller window as its close button (or its title bar's close) does, with
// the keyboard in a field or a list: a settings window holding the user's edits asks its question
// first, a test window whose flash test runs refuses as its close does.
TEST_F(SettingsWindowsTest, EscapeClosesEveryControllerWindowAsItsCloseDoes) {
  Forms.push_back(new TForm17(nullptr));
  struct TCase {
    const char* Name;
    std::function<TForm*()> Open;  // the window, shown
    const char* Focused;           // the control the keyboard is in
    bool Edits;                    // an edit is typed into Focused first
    std::vector<std::string> Said;  // what the close asks or refuses with
    bool Closes = true;
  };
  auto Settings = [this](auto* W, bool Create) {
    HookPrompts(W->Prompts);
    W->Show();
    if constexpr (requires { W->btnCreate; })
      if (Create) W->btnCreate->Click();
    return static_cast<TForm*>(W);
  };
  // a test or firmware window, its notices and questions taken down as the settings windows' are
  auto Controller = [this](auto* W) {
    W->BindLinkHooks(Link->Hooks);
    W->ShowNotice = [this](const std::string& S) { Asked.push_back(S); };
    if constexpr (requires { W->AskLeaveBootloader; })
      W->AskLeaveBootloader = [this] {
        Asked.push_back("Выйти из загрузчика в основную программу?");
        return false;
      };
    W->Show();
    return static_cast<TForm*>(W);
  };
  std::shared_ptr<devsim::TSimDevice> Plugged;
  const std::string Changed = "Настройки были изменены.\rСохранить настройки в файл?";
  const TCase Cases[] = {
      {"Morvin", [&] { return Settings(new TForm12(nullptr, *Wire), false); }, "kDecimalSpinEdit13", false, {}},
      {"Tarvo", [&] { return Settings(new TForm6(nullptr, *Wire), true); }, "kDecimalSpinEdit14", true, {Changed}},
      {"Selka", [&] { return Settings(new TForm14(nullptr, *Wire), true); }, "kDecimalSpinEdit13", true, {Changed}},
      {"first stage", [&] { return Settings(new TForm18(nullptr), true); }, "kDecimalSpinEdit14", true, {Changed}},
      {"log download",
       [&] {
         auto* W = new TForm5(nullptr, *Wire);
         W->Show();
         return static_cast<TForm*>(W);
       },
       "ListView1", false, {}},
      {"Selka test", [&] { return Controller(new TForm21(nullptr, *Wire)); }, "kDecimalSpinEdit12", false, {}},
      {"Tarvo test", [&] { return Controller(new TForm23(nullptr, *Wire)); }, "kDecimalSpinEdit12", false, {}},
      {"Selka test, its flash test running",
       [&] {
         Plugged = Bench->PlugSelka(devsim::MakeController(1));
         auto* W = new TForm21(nullptr, *Wire);
         Controller(W);
         Settle();
         W->kPageControl1->SetActivePage(W->kPageControl1->Pages(3));
         W->Jobs().FlashTestActive = true;
         return static_cast<TForm*>(W);
       },
       "kButton2", false, {"Остановите процесс тестирования флеша!"}, false},
      {"Selka firmware", [&] { return Controller(new TForm11(nullptr, *Wire)); }, "Edit1", false, {}},
      {"Tarvo firmware", [&] { return Controller(new TFormUpdFwTarvo(nullptr, *Wire)); }, "Edit1", false, {}},
  };
  auto Escape = [] {
    InjectKey(VK_ESCAPE, true, "\x1b");
    InjectKey(VK_ESCAPE, false);
    Pump();
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* W = C.Open();
    Forms.push_back(W);
    Pump();
    auto* Focused = dynamic_cast<TWinControl*>(W->FindComponent(C.Focused));
    ASSERT_NE(Focused, nullptr);
    if (C.Edits) Type(dynamic_cast<skin::TkDecimalSpinEdit*>(Focused), "0,5");
    else Focused->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), Focused->Handle());
    Asked.clear();
    Answer = IDNO;  // the changes are given up
    Escape();
    EXPECT_EQ(Asked, C.Said);
    EXPECT_EQ(W->Visible(), !C.Closes);
    Answer = IDYES;
    W->Hide();
    if (Plugged) Bench->Unplug(Plugged);
    Plugged = nullptr;
    Settle();
  }
}

}  // namespace

namespace {

// A button that greys or goes with its own click leaves the keyboard in the window: it goes on to
// the next control, so that Tab moves on from there and Escape closes the window.
TEST_F(SettingsWindowsTest, TheKeyboardStaysInTheWindowWhenItsButtonGreysOrGoes) {
  struct TCase {
    const char* Name;
    std::function<TForm*()> Open;
    const char* Button;
    std::function<void(TForm*)> Settled;  // what follows the click before the window is still
  };
  std::shared_ptr<devsim::TSimDevice> Plugged;
  const TCase Cases[] = {
      {"log window, «Обновить список файлов»",
       [&] {
         auto* W = new TForm5(nullptr, *Wire);
         W->BindLinkHooks(Link->Hooks);
         Plugged = Bench->PlugSelka(devsim::MakeController(1, {4, 2}));
         Settle();
         PumpUntil([W] { return !W->WorkerRunning(); });
         W->Show();
         PumpUntil([W] { return !W->WorkerRunning(); });
         Tick(50);
         return static_cast<TForm*>(W);
       },
       "Button9",
       [](TForm* W) {
         Tick(50);  // the status panel greys the buttons
         PumpUntil([W] { return !static_cast<TForm5*>(W)->WorkerRunning(); });
         Tick(50);
       }},
      {"Selka firmware window, «Далее»",
       [&] {
         auto* W = new TForm11(nullptr, *Wire);
         W->BindLinkHooks(Link->Hooks);
         W->Show();
         return static_cast<TForm*>(W);
       },
       "StepNext1", [](TForm*) {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* W = C.Open();
    Forms.push_back(W);
    Pump();
    auto* B = dynamic_cast<skin::TkButton*>(W->FindComponent(C.Button));
    ASSERT_TRUE(B && B->CanFocus());
    B->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), B->Handle());
    B->Click();
    Pump();
    C.Settled(W);
    const HWND Focus = GetFocus();
    EXPECT_TRUE(Focus && IsChild(W->Handle(), Focus)) << "the keyboard is in no control of the window";
    orvalin_test::ShotWindow(W->Handle(), std::string("focus_after_") + C.Button);
    InjectKey(VK_ESCAPE, true, "\x1b");
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_FALSE(W->Visible()) << "Escape closes the window";
    W->Hide();
    if (Plugged) Bench->Unplug(Plugged);
    Plugged = nullptr;
    Settle();
  }
}

}  // namespace

namespace {

// A file whose switch is neither on nor off and whose number lies out of its range (in the Tarvo's,
// a value that is no whole number too), opened in each window that keeps a current file: one box
// names the fields with the file's values; the switch keeps the window's state (its section's
// fields stay as they were), as does the value that is no number; the number out of range shows
// refused and keeps the settings from being written to a controller until it is mended.
TEST_F(SettingsWindowsTest, AFileValueTheWindowCannotTakeIsNamedAtTheLoad) {
  Forms.push_back(new TForm17(nullptr));
  struct TShown {
    TForm* Window;
    ctlwin::TSettingsControls* Fields;
  };
  auto NewFile = [this](auto* W) {
    HookPrompts(W->Prompts);
    W->Show();
    W->btnCreate->Click();
    return TShown{W, &W->Fields};
  };
  struct TCase {
    const char* Name;
    std::function<TShown()> Create;
    std::string File;    // the file's text
    const char* Switch;  // its check box, ticked before the file
    const char* Number;  // the value control the file sets out of range
    std::string Box;     // what the load says
  };
  const TCase Cases[] = {
      {"Tarvo", [&] { return NewFile(new TForm6(nullptr, *Wire)); },
       "[RecordType]\r\nRecordType=14\r\n[Beacon]\r\nparBeaconLanding=5\r\n[ParamsLumo]\r\nparShSAcc=12000\r\n"
       "parShSAccTime=300,5\r\nparShSBaroOnOff=2\r\n",
       "kCheckBox5", "kDecimalSpinEdit13",
       "Файл настроек содержит недопустимые значения:"
       "\r«Определено приземление» (Условие активации): в файле 5, допустимо 0 или 1; оставлено как было"
       "\r«Ускорение» (Определение старта ракеты): в файле 12, допустимый диапазон от 0,01 до 9,9"
       "\r«Время ускорения» (Определение старта ракеты): в файле «300,5», не целое число; оставлено 0,3"
       "\r«Включить» (Определение старта по барометру): в файле 2, допустимо 0 или 1; оставлено «включено»"
       "\rВыделенные поля не записываются в контроллер, пока их значения не исправлены."},
      {"Selka", [&] { return NewFile(new TForm14(nullptr, *Wire)); },
       "[RecordType]\r\nRecordType=13\r\n[ParamsLumo]\r\nparSpuskVtorOnOff=-1\r\nparGndBaroTime=12\r\n", "kCheckBox2",
       "kDecimalSpinEdit26",
       "Файл настроек содержит недопустимые значения:"
       "\r«Включить» (Выброс основного парашюта): в файле -1, допустимо 0 или 1; оставлено «включено»"
       "\r«Время определения приземления» (Определение приземления по барометру): в файле 12, "
       "допустимый диапазон от 2 до 9"
       "\rВыделенные поля не записываются в контроллер, пока их значения не исправлены."},
      {"first stage", [&] { return NewFile(new TForm18(nullptr)); },
       "[RecordType]\r\nRecordType=14\r\n[ParamsLumo]\r\nparShSBaroOnOff=2\r\nparGndBaroTime=8\r\n", "kCheckBox5",
       "kDecimalSpinEdit26",
       "Файл настроек содержит недопустимые значения:"
       "\r«Включить» (Определение старта по барометру): в файле 2, допустимо 0 или 1; оставлено «включено»"
       "\r«Время определения приземления» (Определение приземления по барометру): в файле 8, "
       "допустимый диапазон от 2 до 5"
       "\rВыделенные поля не записываются в контроллер, пока их значения не исправлены."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TShown Shown = C.Create();
    Forms.push_back(Shown.Window);
    Pump();
    ctlwin::TSettingsControls& Fields = *Shown.Fields;
    Fields.Check(C.Switch)->SetChecked(true);
    const std::string Name = ScratchFile(std::string("refused_") + C.Name[0] + ".cfg");
    std::ofstream(Name, std::ios::binary) << C.File;
    NextFile = Name;
    Asked.clear();
    auto* Open = dynamic_cast<TMenuItem*>(Shown.Window->FindComponent("NOpen"));
    ASSERT_TRUE(Open && Open->OnClick);
    Open->OnClick(Open);
    Pump();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], C.Box);
    EXPECT_TRUE(Fields.Check(C.Switch)->Checked()) << "the switch keeps the window's state";
    EXPECT_EQ(Fields.Value(C.Number)->Color(), ctlwin::FieldLightRed);
    Shown.Window->Hide();
  }
}

}  // namespace

namespace {

// A refusal names each field it refuses (a write's invalid values, a file's values the
// window cannot take) so that the user knows which to mend: in every settings window no two of the
// fields it can name read the same, also where two rows of a group share their caption (the
// Tarvo's packet rates of its active and its power-saving mode).
TEST_F(SettingsWindowsTest, NoTwoFieldsARefusalCanNameReadTheSame) {
  Forms.push_back(new TForm17(nullptr));
  struct TCase {
    const char* Name;
    std::function<TForm*()> Open;
    ctlwin::TSettingsControls& (*Fields)(TForm*);
    std::span<const controller::TCfgKey> Keys;  // the window's file
  };
  auto Show = [this](auto* W) {
    HookPrompts(W->Prompts);
    W->Show();
    return static_cast<TForm*>(W);
  };
  const TCase Cases[] = {
      {"Tarvo", [&] { return Show(new TForm6(nullptr, *Wire)); },
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm6*>(W)->Fields; },
       controller::TarvoCfgKeys()},
      {"Selka", [&] { return Show(new TForm14(nullptr, *Wire)); },
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm14*>(W)->Fields; },
       controller::SelkaCfgKeys()},
      {"Morvin", [&] { return Show(new TForm12(nullptr, *Wire)); },
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm12*>(W)->Fields; },
       controller::MorvinCfgKeys()},
      {"first stage", [&] { return Show(new TForm18(nullptr)); },
       [](TForm* W) -> ctlwin::TSettingsControls& { return static_cast<TForm18*>(W)->Fields; },
       controller::FirstStageCfgKeys()},
  };
  const char* const BeaconButtons[] = {"kRadioButton4", "kRadioButton1", "kRadioButton2", "kRadioButton3"};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* W = C.Open();
    Forms.push_back(W);
    Pump();
    ctlwin::TSettingsControls& Fields = C.Fields(W);
    std::vector<std::string> Controls;
    for (const controller::TSettingsBlock* B : Fields.Blocks())
      for (const controller::TSettingsField& F : B->Fields) Controls.push_back(F.Control);
    for (const controller::TCfgKey& K : C.Keys)
      Controls.push_back(K.BeaconChoice >= 0 ? BeaconButtons[K.BeaconChoice] : K.Control);
    std::map<std::string, std::string> Named;  // a name, the control it names
    for (const std::string& Control : Controls) {
      auto* Field = dynamic_cast<TControl*>(W->FindComponent(Control));
      if (!Field) continue;  // a value no window shows
      const std::string Name = Fields.Title(Field);
      auto [It, New] = Named.emplace(Name, Control);
      EXPECT_TRUE(New || It->second == Control) << Name << " names " << It->second << " and " << Control;
    }
    EXPECT_GT(Named.size(), 10u);
    W->Hide();
  }
}

}  // namespace
