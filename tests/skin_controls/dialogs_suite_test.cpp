// The suite's message box and the dialog components, driven on the headless screen: the boxes and
// dialogs are answered from a thread timer while their modal loop runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "classlib/streaming.h"
#include "control_fixture.h"
#include "dialog_steps.h"
#include "platform/controls/controls.h"
#include "skin/controls/button.h"
#include "skin/controls/color_dialog.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/panel.h"
#include "skin/core/suite_helpers.h"

using namespace skin;

namespace {

// Layout text can name the dialog components once RegisterDialogControls has run, so it belongs in
// SetUp after the base fixture is ready.
class DialogsTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    SkinControlTest::SetUp();
    RegisterDialogControls();
  }
  void TearDown() override {
    // The handler is global and outlives a test. The help test stores a lambda that refers to a
    // local vector, so a handler left in place would write into a dead stack frame when a later
    // box asks for help.
    SuiteHelpHandler = nullptr;
    SkinControlTest::TearDown();
  }
};

// What a box showed, copied out while it was open: its windows are gone once the modal call
// returns, and the expectations run after that. OwnerFormEnabled starts as true, so a step that
// never ran, or got no other form, fails the check that expects false.
struct TBoxSeen {
  std::string Caption, Text;
  uintptr_t Icon = 0;
  std::vector<int> Buttons;
  int PosX = 0, PosY = 0;
  bool OwnerFormEnabled = true;
};

// Reads the open message box, then answers it with the button Answer.
TBoxSeen ReadBoxAndPress(HWND Box, int Answer, HWND OtherForm = nullptr) {
  TBoxSeen s;
  // One buffer serves both reads, and text beyond 255 bytes would be cut off.
  char buf[256] = {};
  GetWindowTextA(Box, buf, sizeof buf);
  s.Caption = buf;
  GetWindowTextA(GetDlgItem(Box, IDC_MSGBOX_TEXT), buf, sizeof buf);
  s.Text = buf;
  // A box without an icon control reports 0, the same value the custom case expects.
  HWND ic = GetDlgItem(Box, IDC_MSGBOX_ICON);
  s.Icon = ic ? uintptr_t(SendMessageA(ic, STM_GETICON, 0, 0)) : 0;
  // Buttons are collected in the order of this list, not in the order they stand on screen, so
  // expected lists must follow it: a box with Yes, No and Cancel is seen as IDCANCEL, IDYES, IDNO.
  for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP})
    if (GetDlgItem(Box, id)) s.Buttons.push_back(id);
  // The position globals have to be read now, as they are back at -1 after the box closes.
  s.PosX = MessageBoxPosX;
  s.PosY = MessageBoxPosY;
  if (OtherForm) s.OwnerFormEnabled = IsWindowEnabled(OtherForm);
  // The answer goes last because it ends the box, and all the reads above need its controls.
  // SendMessageA returns after the box has handled the command, so nothing may touch Box from here
  // on.
  SendMessageA(Box, WM_COMMAND, MAKEWPARAM(Answer, BN_CLICKED), LPARAM(GetDlgItem(Box, Answer)));
  return s;
}

bool IsMessageBox(HWND W) { return GetDlgItem(W, IDC_MSGBOX_TEXT) != nullptr; }

// Compares the whole style value, so a stray icon or help bit fails too. mtCustom adds no icon
// bits, and a partial set widens to the nearest box that has the button: mbIgnore alone gives
// MB_ABORTRETRYIGNORE.
TEST_F(DialogsTest, MessageBoxStyleFollowsTypeAndButtons) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    unsigned Style;
  } cases[] = {
      {mtConfirmation, {mbYes, mbNo, mbCancel}, MB_ICONQUESTION | MB_YESNOCANCEL},
      {mtWarning, {mbOK, mbCancel, mbHelp}, MB_ICONWARNING | MB_OKCANCEL | MB_HELP},
      {mtError, {mbOK}, MB_ICONERROR | MB_OK},
      {mtInformation, {mbYes, mbNo}, MB_ICONINFORMATION | MB_YESNO},
      {mtCustom, {mbIgnore}, MB_ABORTRETRYIGNORE},
      {mtCustom, {mbRetry, mbCancel}, MB_RETRYCANCEL},
      // OK wins over everything else; buttons the box cannot show give OK
      {mtCustom, {mbOK, mbYes, mbRetry}, MB_OK},
      {mtCustom, {mbAll, mbYesToAll}, MB_OK},
      {mtCustom, {}, MB_OK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SuiteMessageBoxStyle(c.Type, c.Buttons), c.Style) << int(c.Type) << " " << c.Style;
}

TEST_F(DialogsTest, MessageBoxShowsCaptionIconButtonsAndPositionOnlyWhileOpen) {
  // This form stands for the rest of the program's windows. It is not the box's own, so its
  // enabled state shows whether the box blocks the others while it is open.
  TForm* other = NewForm();
  other->Show();
  Pump();
  struct Case {
    std::string Caption;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int X, Y, Answer;
    std::string SeenCaption;
    uintptr_t Icon;
    std::vector<int> SeenButtons;
  } cases[] = {
      {"", mtConfirmation, {mbYes, mbNo, mbCancel}, -1, -1, IDNO, "Confirm", 32514, {IDCANCEL, IDYES, IDNO}},
      {"Журнал", mtWarning, {mbOK, mbCancel, mbHelp}, 120, 80, IDCANCEL, "Журнал", 32515, {IDOK, IDCANCEL, IDHELP}},
      // a custom box without a caption keeps it empty and has no icon
      {"", mtCustom, {mbOK}, -1, -1, IDOK, "", 0, {IDOK}},
  };
  for (const Case& c : cases) {
    TBoxSeen seen;
    // The steps must exist before the modal call below, which returns only after a step has
    // answered the box. They capture locals by reference, so they are also declared after seen.
    ctltest::DialogSteps steps(IsMessageBox, {[&](HWND box) { seen = ReadBoxAndPress(box, c.Answer, other->Handle()); }});
    EXPECT_EQ(ShowSuiteMessageBoxEx(c.Caption, "Файл повреждён", c.Type, c.Buttons, 0, c.X, c.Y), c.Answer);
    EXPECT_TRUE(steps.AllRan());
    EXPECT_EQ(seen.Caption, c.SeenCaption);
    EXPECT_EQ(seen.Text, "Файл повреждён");
    EXPECT_EQ(seen.Icon, c.Icon) << c.SeenCaption;
    EXPECT_EQ(seen.Buttons, c.SeenButtons) << c.SeenCaption;
    EXPECT_EQ(seen.PosX, c.X);
    EXPECT_EQ(seen.PosY, c.Y);
    EXPECT_FALSE(seen.OwnerFormEnabled) << "the program's windows wait for the box";
    // A position is good for one box: the 120, 80 of the second case must not carry over to a
    // later box that gives none.
    EXPECT_EQ(MessageBoxPosX, -1);
    EXPECT_EQ(MessageBoxPosY, -1);
    // The form has to be usable again before the next round, otherwise a form left disabled would
    // satisfy that round's check for the wrong reason.
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
  }
}

TEST_F(DialogsTest, HelpButtonAsksForTheContextOnlyWhenThereIsOne) {
  std::vector<int> asked;
  SuiteHelpHandler = [&](int Ctx) { asked.push_back(Ctx); };
  // Context 0 means there is no help topic, so the two rounds together leave a single entry, 42,
  // in asked.
  for (int ctx : {0, 42}) {
    // Help does not close the box, so one step sends both commands, and the IDOK result shows that
    // the second one ended it.
    ctltest::DialogSteps steps(IsMessageBox, {[](HWND box) {
                                 SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), LPARAM(GetDlgItem(box, IDHELP)));
                                 SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(box, IDOK)));
                               }});
    EXPECT_EQ(ShowSuiteMessageBox("Справка", mtInformation, {mbOK, mbHelp}, ctx), IDOK);
  }
  EXPECT_EQ(asked, std::vector<int>{42});
}

TEST_F(DialogsTest, SkinErrorPathShowsTheSuiteErrorBox) {
  // ShowErrorMessage gives no result to test, so everything is judged from what the step read in
  // the open box.
  TBoxSeen seen;
  ctltest::DialogSteps steps(IsMessageBox, {[&](HWND box) { seen = ReadBoxAndPress(box, IDOK); }});
  ShowErrorMessage("Не удалось загрузить скин");
  EXPECT_TRUE(steps.AllRan());
  EXPECT_EQ(seen.Caption, "Error");
  EXPECT_EQ(seen.Text, "Не удалось загрузить скин");
  EXPECT_EQ(seen.Icon, uintptr_t(32513));
  EXPECT_EQ(seen.Buttons, std::vector<int>{IDOK});
}

// ---- file dialogs ----

bool IsFileDialog(HWND W) { return GetDlgItem(W, IDC_FD_LIST) != nullptr; }

// Gives each test a real folder holding one log file. The process id in the folder's name keeps
// test programs running side by side apart, and TearDown removes the folder so the next test in
// the same process starts afresh.
class FileDialogsTest : public DialogsTest {
protected:
  void SetUp() override {
    DialogsTest::SetUp();
    Dir = std::filesystem::temp_directory_path() / ("orvalin-kdlg-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before a dialog lists the folder.
    std::ofstream(Dir / "полёт.log") << "x";
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    DialogsTest::TearDown();
  }
  std::filesystem::path Dir;
};

// An empty Name leaves the dialog's name field as the dialog filled it, which is what the cancel
// cases use.
void AnswerFileDialog(HWND D, const std::string& Name, int Button) {
  if (!Name.empty()) SetWindowTextA(GetDlgItem(D, IDC_FD_NAME), Name.c_str());
  SendMessageA(D, WM_COMMAND, MAKEWPARAM(Button, BN_CLICKED), 0);
}

TEST_F(FileDialogsTest, OpenAndSaveDialogsChooseCancelAndSurviveAMissingStartFolder) {
  TForm* f = NewForm();
  auto* open = new TkOpenDialog(f);
  auto* save = new TkSaveDialog(f);
  const std::string log = (Dir / "полёт.log").string();
  struct Case {
    // Held by the base type so that open and save dialogs share one table and one loop.
    TOpenDialog* Dialog;
    std::string InitialDir, Typed;
    int Button;
    bool Result;
    std::string FileName;
  } cases[] = {
      {open, Dir.string(), "полёт.log", IDOK, true, log},
      {open, Dir.string(), "", IDCANCEL, false, "прежний.log"},
      // a start folder that is gone: the dialog still opens, and a full path still chooses
      {open, (Dir / "нет такой").string(), log, IDOK, true, log},
      {save, Dir.string(), "отчёт.csv", IDOK, true, (Dir / "отчёт.csv").string()},
      {save, Dir.string(), "", IDCANCEL, false, "прежний.log"},
  };
  for (const Case& c : cases) {
    // The dialogs are reused between cases, so each round starts from a known old name. A
    // cancelled dialog must leave exactly this value, while a chosen name replaces it.
    c.Dialog->FileName = "прежний.log";
    c.Dialog->InitialDir = c.InitialDir;
    c.Dialog->Filter = "Журналы (*.log)|*.log|Все файлы (*.*)|*.*";
    c.Dialog->FilterIndex = 2;
    ctltest::DialogSteps steps(IsFileDialog, {[&](HWND d) { AnswerFileDialog(d, c.Typed, c.Button); }});
    EXPECT_EQ(c.Dialog->Execute(), c.Result) << c.Typed;
    EXPECT_TRUE(steps.AllRan());
    // A bare name comes back joined to the start folder: "отчёт.csv" typed in Dir gives the full
    // path Dir/отчёт.csv.
    EXPECT_EQ(c.Dialog->FileName, c.FileName);
  }
  EXPECT_FALSE(std::filesystem::exists(Dir / "отчёт.csv")) << "choosing a name writes nothing";
}

TEST_F(FileDialogsTest, DialogComponentsReadAndWriteTheirPropertiesInLayouts) {
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  OpenDialog1 : TkOpenDialog { Filter = \"Журналы|*.log\"  InitialDir = \"/tmp\"  ZipShowing = zsAsFile }\n"
                    "  SaveDialog1 : TkSaveDialog { DefaultExt = \"csv\" }\n"
                    "  ColorDialog1 : TkColorDialog {\n"
                    "    Options = [cdPreventFullOpen, cdShowHelp]  StandardDlg = True\n"
                    "    MainColors.Strings = ( \"FF0000\" \"00FF00\" )\n"
                    "  }\n"
                    "  ColorDialog2 : TkColorDialog { }\n"
                    "}\n",
                    TLayoutBindings());
  auto* o = dynamic_cast<TkOpenDialog*>(f->FindComponent("OpenDialog1"));
  auto* s = dynamic_cast<TkSaveDialog*>(f->FindComponent("SaveDialog1"));
  auto* c = dynamic_cast<TkColorDialog*>(f->FindComponent("ColorDialog1"));
  auto* c2 = dynamic_cast<TkColorDialog*>(f->FindComponent("ColorDialog2"));
  // Stops here if a component is missing or has another type, since the pointers are dereferenced
  // below.
  ASSERT_TRUE(o && s && c && c2);
  EXPECT_EQ(o->ZipShowing, TkZipShowing::zsAsFile);
  EXPECT_EQ(o->Filter, "Журналы|*.log");
  EXPECT_EQ(s->DefaultExt, "csv");
  EXPECT_TRUE(c->StandardDlg);
  EXPECT_EQ(c->Options, (TColorDialogOptions{TColorDialogOption::cdPreventFullOpen, TColorDialogOption::cdShowHelp}));
  EXPECT_EQ(c->MainColors()->Count(), 2);
  // ColorDialog2 sets nothing in the layout, so these two checks pin the defaults: cdFullOpen
  // alone, and the suite's own dialog.
  EXPECT_EQ(c2->Options, TColorDialogOptions{TColorDialogOption::cdFullOpen});
  EXPECT_FALSE(c2->StandardDlg);
  const std::string text = WriteComponentText(f);
  for (const char* want : {"ZipShowing = zsAsFile", "StandardDlg = True", "\"00FF00\"", "cdShowHelp"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // Cuts the text from ColorDialog2 to its end, because ColorDialog1 before it does write Options
  // and would match. If the name were missing, substr would throw and the test would fail.
  const std::string second = text.substr(text.find("ColorDialog2"));
  EXPECT_EQ(second.find("Options"), std::string::npos) << "the default stays out\n" << second;
}

// ---- the colour dialog ----

bool IsColorForm(HWND W) { return CurrentColorDialogForm() && CurrentColorDialogForm()->Handle() == W; }

TEST_F(DialogsTest, ColorDialogOpensCompactOrFullAsItsOptionsSay) {
  TForm* f = NewForm();
  auto* d = new TkColorDialog(f);
  struct Case {
    TColorDialogOptions Options;
    int Width;
    bool FullButton, Help;
  } cases[] = {
      {{}, 235, true, false},
      {{TColorDialogOption::cdFullOpen}, 541, false, false},
      {{TColorDialogOption::cdPreventFullOpen, TColorDialogOption::cdShowHelp}, 235, false, true},
  };
  for (const Case& c : cases) {
    // Assigned even when empty, because a new dialog starts with cdFullOpen and the first case
    // needs the compact form.
    d->Options = c.Options;
    int width = 0;
    bool full = false, help = false;
    ctltest::DialogSteps steps(IsColorForm, {[&](HWND) {
                                 TkColorDialogForm* form = CurrentColorDialogForm();
                                 width = form->Width();
                                 // The button that expands the form is disabled for two different
                                 // reasons: the form is already full, 541 wide, or
                                 // cdPreventFullOpen forbids it and the width stays 235.
                                 full = form->kBitBtn4->Enabled();
                                 help = form->kBitBtn5->Visible();
                                 // Setting the modal result ends the form's loop without a button
                                 // click, and mrCancel makes Execute return false.
                                 form->SetModalResult(mrCancel);
                               }});
    EXPECT_FALSE(d->Execute());
    EXPECT_TRUE(steps.AllRan());
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(full, c.FullButton);
    EXPECT_EQ(help, c.Help);
  }
}

TEST_F(DialogsTest, ColorDialogConfirmsOrCancelsAndAlwaysKeepsTheCustomColours) {
  TForm* f = NewForm();
  auto* d = new TkColorDialog(f);
  d->Color = clGreen;
  // Custom colours are stored with blue first and the palette lists them with red first, so
  // "FF0000" here appears as "0000FF" in AddPal. The main colours are not swapped: "123456" reads
  // the same in MainPal.
  d->CustomColors()->Add("ColorA=FF0000");  // blue, as the class library writes it
  d->MainColors()->Add("123456");
  TColor shown = 0;
  ctltest::DialogSteps cancel(IsColorForm, {[&](HWND) {
                                TkColorDialogForm* form = CurrentColorDialogForm();
                                shown = form->SelectedColor();
                                EXPECT_EQ(form->AddPal->Colors()->Strings(0), "0000FF");
                                EXPECT_EQ(form->MainPal->Colors()->Strings(0), "123456");
                                // The hex field takes red first, so this red is written back to
                                // the component as "ColorA=0000FF", replacing the blue.
                                form->kEditHex->SetText("FF0000");
                                form->kBitBtn3->Click();  // red into the first custom slot
                                form->kBitBtn2->Click();
                              }});
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(shown, clGreen);
  EXPECT_EQ(d->Color, clGreen) << "cancel keeps the colour";
  // One entry went in and sixteen come out, ColorA to ColorP, with unused slots filled in white.
  // The count is asserted because the first and last entries are read next.
  ASSERT_EQ(d->CustomColors()->Count(), 16);
  EXPECT_EQ(d->CustomColors()->Strings(0), "ColorA=0000FF") << "the red added before cancelling is kept";
  EXPECT_EQ(d->CustomColors()->Strings(15), "ColorP=FFFFFF");

  ctltest::DialogSteps ok(IsColorForm, {[&](HWND) {
                            TkColorDialogForm* form = CurrentColorDialogForm();
                            form->kEditHex->SetText("102030");
                            form->kBitBtn1->Click();
                          }});
  EXPECT_TRUE(d->Execute());
  // Typed 102030 is red 10, green 20, blue 30, and TColor keeps red in the lowest byte, which
  // gives 0x302010.
  EXPECT_EQ(d->Color, TColor(0x302010));
}

TEST_F(DialogsTest, StandardColorDialogOpensWhenAskedEvenWithASkin) {
  ApplySkin();
  TForm* f = NewForm();
  auto* d = new TkColorDialog(f);
  d->StandardDlg = true;
  bool system = false;
  // Accepts either dialog, so that the wrong one is still answered and the test fails on the flag
  // instead of waiting in a modal loop.
  ctltest::DialogSteps steps([](HWND W) { return GetDlgItem(W, IDC_CC_BASIC) != nullptr || IsColorForm(W); },
                             {[&](HWND W) {
                               system = GetDlgItem(W, IDC_CC_BASIC) != nullptr;
                               // Each dialog needs its own way out: the system one takes a Cancel
                               // command, the suite's form a modal result.
                               if (system) SendMessageA(W, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                               else CurrentColorDialogForm()->SetModalResult(mrCancel);
                             }});
  EXPECT_FALSE(d->Execute());
  EXPECT_TRUE(system);
}

}  // namespace
