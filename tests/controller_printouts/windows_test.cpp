// The printout windows on the headless screen: the report read from the embedded template as the
// window is made, the places of the button and preview on resize, and the fill measuring values
// with the hidden label.
#include <optional>

#include "assets/embedded.h"
#include "classlib/dialogs.h"
#include "classlib/sysutils.h"
#include "controller/printouts/printout_windows.h"
#include "platform/core/codepage.h"
#include "platform/print/print.h"
#include "platform/user/display_backend.h"
#include "printout_fixture.h"
#include "report/preview.h"
#include "report/print_dialog.h"
#include "report/preview_workspace.h"
#include "report/report.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/support/ui/pixels.h"

namespace printout_test {
namespace {

class PrintoutWindowTest : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view Data = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (Data.empty()) return std::nullopt;
      return std::string(Data);
    });
  }
  template <class T>
  T* Make() {
    auto* W = new T(nullptr);
    Forms.push_back(W);
    return W;
  }
};

TEST_F(PrintoutWindowTest, WindowsHoldTheirTemplatesFromTheStart) {
  auto* Tarvo = Make<TForm24>();
  auto* Selka = Make<TForm15>();
  EXPECT_EQ(Tarvo->Caption(), "Печать настроек контроллера \"Тарво\"");
  EXPECT_EQ(Selka->Caption(), "Печать настроек");
  EXPECT_NE(Tarvo->rptReport1->FindObject("Memo85"), nullptr);
  EXPECT_EQ(Selka->rptReport1->FindObject("Memo85"), nullptr) << "the Selka printout has no search beacon";
  EXPECT_NE(Selka->rptReport1->FindObject("ParMpParTime"), nullptr);
  EXPECT_FALSE(Tarvo->Label1->Visible());
}

TEST_F(PrintoutWindowTest, TheTarvoPrintoutHasTheSkinnedStatusBarAtItsBottom) {
  auto* Tarvo = Make<TForm24>();
  ASSERT_NE(Tarvo->StatusBar1, nullptr);
  EXPECT_EQ(Tarvo->StatusBar1->SkinData()->SkinSection(), "STATUSBAR");
  EXPECT_EQ(Tarvo->StatusBar1->PanelCount(), 0);
  Tarvo->SetBounds(50, 50, 1000, 700);
  EXPECT_EQ(Tarvo->StatusBar1->Align(), alBottom);
  EXPECT_EQ(Tarvo->StatusBar1->Width(), Tarvo->ClientWidth());
  EXPECT_EQ(Tarvo->StatusBar1->Top() + Tarvo->StatusBar1->Height(), Tarvo->ClientHeight());
}

TEST_F(PrintoutWindowTest, ResizingPlacesThePrintButton) {
  auto* Tarvo = Make<TForm24>();
  Tarvo->SetBounds(50, 50, 1000, 700);
  EXPECT_EQ(Tarvo->Button1->Top(), Tarvo->ClientHeight() - 50);
  EXPECT_NEAR(Tarvo->Button1->Left() + Tarvo->Button1->Width() / 2, Tarvo->ClientWidth() / 2, 1);

  auto* Selka = Make<TForm15>();
  EXPECT_EQ(Selka->Button1->Top(), 865 - 105) << "as made";
  Selka->SetBounds(50, 50, 1000, 700);
  EXPECT_EQ(Selka->Width(), 917) << "the width is held";
  EXPECT_EQ(Selka->Button1->Top(), 700 - 70);
  Tarvo->Show();
  Shot(Tarvo, "TForm24");
  Selka->Show();
  Shot(Selka, "TForm15");
}

// Shown, the Selka preview ends at the window's right edge inside the frame: its scroll bar is
// whole, not cut by the frame.
TEST_F(PrintoutWindowTest, TheSelkaPreviewFillsTheClientWidthOnceShown) {
  auto* Selka = Make<TForm15>();
  Selka->Show();
  Pump();
  EXPECT_EQ(Selka->rptPreview1->Left(), 0);
  EXPECT_EQ(Selka->rptPreview1->Width(), Selka->ClientWidth());
  EXPECT_LT(Selka->ClientWidth(), Selka->Width()) << "the frame takes its part";
  EXPECT_EQ(Selka->rptPreview1->Height(), Selka->Height() - 105);
}

// "Печать" prepares the filled template anew and prints it: here on the PDF file printer, the
// document titled with what it holds.
TEST_F(PrintoutWindowTest, ThePrintButtonPrintsTheFilledPrintout) {
  const std::string Pdf = (std::filesystem::temp_directory_path() / ("orvalin_printout_button_" +
                                                                     std::to_string(getpid()) + ".pdf")).string();
  const std::pair<TPrintoutWindow*, std::string> Cases[] = {
      {Make<TForm24>(), "Настройки контроллера \"Тарво\""},
      {Make<TForm15>(), "Настройки контроллера \"Селка\""},
  };
  for (const auto& [W, Title] : Cases) {
    SCOPED_TRACE(W->ClassName());
    std::filesystem::remove(Pdf);
    controller::TSettingsDisplay D;
    D.Texts["kDecimalSpinEdit27"] = "17,5";  // the landing altitude spread in both windows
    W->FillSettingsReport(D);
    TrptPrintOptions* O = W->rptReport1->PrintOptions();
    O->Printer = PDF_FILE_PRINTER;
    O->OutputFile = Pdf;
    O->ShowDialog = false;
    W->rptReport1->ShowProgress = false;
    W->Button1->Click();
    const std::string Text = testsupport::RunCommand("pdftotext -layout '" + Pdf + "' -");
    EXPECT_NE(Text.find("Допустимый разброс по высоте: 17,5 м"), std::string::npos) << Text;
    const std::string Info = testsupport::RunCommand("pdfinfo '" + Pdf + "'");
    const size_t At = Info.find("Title:");
    ASSERT_NE(At, std::string::npos) << Info;
    const size_t End = Info.find('\n', At);
    EXPECT_EQ(Trim(Info.substr(At + 6, End - At - 6)), Title) << Info;
  }
  std::filesystem::remove(Pdf);
}

// The print dialog of a printout speaks the program's language, as the chart's does: its captions,
// its lists and its refusals.
TEST_F(PrintoutWindowTest, ThePrintDialogOfAPrintoutIsRussian) {
  TForm15* W = Make<TForm15>();
  auto* D = new TrptPrintDialog(nullptr);
  Forms.push_back(D);
  D->AReport = W->rptReport1;
  const std::pair<TControl*, const char*> Captions[] = {
      {D, "Печать"},
      {D->PropButton, "Свойства..."},
      {D->FileCB, "Печать в файл"},
      {D->CollateCB, "Разобрать"},
      {D->OkB, "ОК"},
      {D->CancelB, "Отмена"},
  };
  for (const auto& [C, Caption] : Captions) EXPECT_EQ(C->Caption(), Caption) << C->Name();
  std::vector<std::string> Said;
  D->ShowError = [&](const std::string& T) { Said.push_back(T); };
  D->Show();
  Pump();
  orvalin_test::ShotWindow(D->Handle(), "TrptPrintDialog_ru");
  D->CopiesE->SetText("0");
  D->OkB->Click();
  EXPECT_EQ(Said, std::vector<std::string>{"«0» — недопустимое число копий: введите целое число от 1."});
  D->Hide();
}

// As the user meets them: a printout opened (modally) from a settings window that stays on top
// lies above it, so a mouse click on "Печать" prints (here to a PDF file) and a click on the
// caption's close box closes the printout.
TEST_F(PrintoutWindowTest, PrintAndTheCloseBoxAnswerTheMouseOverAStayOnTopSettingsWindow) {
  const std::string Pdf = (std::filesystem::temp_directory_path() / ("orvalin_printout_mouse_" +
                                                                     std::to_string(getpid()) + ".pdf")).string();
  auto* settings = new TForm(nullptr);  // the settings window the printout is opened from
  Forms.push_back(settings);
  settings->SetFormStyle(TFormStyle::fsStayOnTop);
  settings->SetBounds(0, 0, 1280, 1000);
  settings->Show();
  Pump();
  auto closeBox = [](HWND W) {
    RECT r;
    GetWindowRect(W, &r);
    for (int y = r.top; y < r.top + 40; ++y)
      for (int x = r.right - 1; x > r.right - 80; --x)
        if (SendMessageA(W, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) return POINT{x, y};
    return POINT{-1, -1};
  };
  for (TPrintoutWindow* W : std::initializer_list<TPrintoutWindow*>{Make<TForm24>(), Make<TForm15>()}) {
    SCOPED_TRACE(W->ClassName());
    std::filesystem::remove(Pdf);
    W->rptReport1->ShowProgress = false;
    W->rptReport1->EngineOptions()->NewSilentMode = simSilent;
    TrptPrintOptions* O = W->rptReport1->PrintOptions();
    O->Printer = PDF_FILE_PRINTER;
    O->OutputFile = Pdf;
    O->ShowDialog = false;
    enum { Preparing, Printing, Closing } step = Preparing;
    bool printed = false;
    int steps = 0;
    Application->OnIdle = [&](TObject*) {
      if (++steps > 400) W->SetModalResult(mrAbort);  // stuck: the case fails below
      if (step == Preparing && W->rptReport1->PreviewPages->Count() == 1) {
        Click(At(W->Button1, W->Button1->Width() / 2, W->Button1->Height() / 2));
        step = Printing;
      } else if (step == Printing && std::filesystem::exists(Pdf)) {
        printed = true;
        const POINT box = closeBox(W->Handle());
        EXPECT_GE(box.x, 0) << "the caption has a close box";
        Click(box);
        step = Closing;
      }
      if (W->ModalResult() != mrNone) PostMessageA(W->Handle(), WM_NULL, 0, 0);
      AdvanceMessageClock(50);
    };
    controller::TSettingsDisplay D;
    D.Texts["kDecimalSpinEdit27"] = "17,5";
    W->ShowPrintout(D);
    const int result = W->ModalResult();
    Application->OnIdle = nullptr;
    EXPECT_TRUE(printed);
    EXPECT_EQ(result, mrCancel) << "closed by its close box";
    EXPECT_FALSE(W->Visible());
    if (printed) {
      EXPECT_NE(testsupport::RunCommand("pdftotext -layout '" + Pdf + "' -").find("Допустимый разброс по высоте: 17,5 м"),
                std::string::npos);
    }
  }
  std::filesystem::remove(Pdf);
}

// As the user meets it: "Печать" with the PDF file printer, and Escape in its "Сохранить документ
// в файл". The printout is active again with the keyboard back on "Печать", so that the next
// Escape closes it (the first one went nowhere when the printout was given the activation while
// the dialog's guard still kept it disabled).
TEST_F(PrintoutWindowTest, AfterACancelledPrintToFileTheKeyboardIsBackOnPrintAndEscapeCloses) {
  TForm15* W = Make<TForm15>();
  W->rptReport1->EngineOptions()->NewSilentMode = simSilent;
  TrptPrintOptions* O = W->rptReport1->PrintOptions();
  O->Printer = PDF_FILE_PRINTER;
  O->OutputFile.clear();
  O->ShowDialog = false;
  int asked = 0;
  TPrintToFilePrompts prompts;
  prompts.AskPath = [&](const std::string&, std::string&) {
    ++asked;
    TSaveDialog dialog(nullptr);
    dialog.Title = "Сохранить документ в файл";
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    return dialog.Execute();
  };
  SetPrintToFilePrompts(std::move(prompts));
  enum { Preparing, Printing, Closing } step = Preparing;
  HWND focus = nullptr, active = nullptr;
  int steps = 0;
  Application->OnIdle = [&](TObject*) {
    if (++steps > 400) W->SetModalResult(mrAbort);  // stuck: the case fails below
    if (step == Preparing && W->rptReport1->PreviewPages->Count() == 1) {
      Click(At(W->Button1, W->Button1->Width() / 2, W->Button1->Height() / 2));
      step = Printing;
    } else if (step == Printing && asked == 1) {
      focus = GetFocus();
      active = GetActiveWindow();
      InjectKey(VK_ESCAPE, true);
      InjectKey(VK_ESCAPE, false);
      step = Closing;
    }
    // the loop keeps turning, so that an Escape that went nowhere ends in the step limit
    PostMessageA(W->Handle(), WM_NULL, 0, 0);
    AdvanceMessageClock(50);
  };
  controller::TSettingsDisplay D;
  W->ShowPrintout(D);
  const int result = W->ModalResult();
  Application->OnIdle = nullptr;
  SetPrintToFilePrompts({});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(active, W->Handle());
  EXPECT_EQ(focus, W->Button1->Handle());
  EXPECT_EQ(result, mrCancel) << "the first Escape after the cancelled save closes the printout";
}

// The print menu item's order: the report is asked to be shown, filled, and the window shown
// modally; the report is prepared from the filled template while the window's loop runs.
TEST_F(PrintoutWindowTest, ShowPrintoutPreparesTheFilledReportWhileTheWindowIsShown) {
  for (TPrintoutWindow* W : std::initializer_list<TPrintoutWindow*>{Make<TForm24>(), Make<TForm15>()}) {
    SCOPED_TRACE(W->ClassName());
    W->rptReport1->ShowProgress = false;
    W->rptReport1->EngineOptions()->NewSilentMode = simSilent;
    std::string WhileShown;
    // Whenever the modal loop has nothing to do the clock steps on, so the report's timer comes
    // due; once a page is prepared it is read and the window closed (or after 200 idle steps).
    int Steps = 0;
    Application->OnIdle = [&](TObject*) {
      TrptCustomPreviewPages* Pages = W->rptReport1->PreviewPages.get();
      if (Pages->Count() == 1) {
        if (auto* V = dynamic_cast<TrptCustomMemoView*>(Pages->GetPage(0)->FindObject("parLndDeltaAlt")))
          WhileShown = Utf16ToUtf8(V->Text());
        W->SetModalResult(mrCancel);
      } else if (++Steps > 200) {
        W->SetModalResult(mrCancel);
      }
      if (W->ModalResult() != mrNone) PostMessageA(W->Handle(), WM_NULL, 0, 0);  // wakes the loop
      AdvanceMessageClock(50);
    };
    controller::TSettingsDisplay D;
    D.Texts["kDecimalSpinEdit27"] = "17,5";
    W->ShowPrintout(D);
    Application->OnIdle = nullptr;
    EXPECT_EQ(WhileShown.substr(0, 4), "17,5");
    EXPECT_FALSE(W->Visible());
  }
}

// Each window binds its preview control to its report, sizes it with the window, and the Selka
// window scrolls the prepared page with the mouse wheel, without zooming.
TEST_F(PrintoutWindowTest, ThePreviewIsBoundSizedAndScrolled) {
  auto* Tarvo = Make<TForm24>();
  auto* Selka = Make<TForm15>();
  for (TPrintoutWindow* W : std::initializer_list<TPrintoutWindow*>{Tarvo, Selka}) {
    ASSERT_NE(W->rptPreview1, nullptr);
    EXPECT_EQ(W->rptReport1->Preview(), W->rptPreview1);
  }
  Tarvo->SetBounds(50, 50, 1000, 700);
  EXPECT_EQ(Tarvo->rptPreview1->Width(), Tarvo->ClientWidth() - 2);
  EXPECT_EQ(Tarvo->rptPreview1->Height(), Tarvo->ClientHeight() - 60);
  Selka->SetBounds(50, 50, 1000, 700);
  EXPECT_EQ(Selka->rptPreview1->Height(), 700 - 105);
  Selka->Show();
  ASSERT_TRUE(Selka->rptReport1->Prepare(true));
  Selka->rptReport1->ShowPrepared();
  Pump();
  TrptPreviewWorkspace* Area = Selka->rptPreview1->Workspace();
  ASSERT_GT(Area->VRange(), Area->VPageSize());
  const long double Zoom = Selka->rptPreview1->Zoom();
  const int32_t Before = Area->VPos();
  InjectMouseWheel(At(Selka, 400, 300), -120);
  Pump();
  EXPECT_GT(Area->VPos(), Before);
  EXPECT_EQ(Selka->rptPreview1->Zoom(), Zoom);
}

// The unit follows the value by the label's measure: about four pixels after the value's text as
// the report prints it (the screen and the 600 dpi layout may differ by a pixel or two over a long
// text), never on it, for short and long values alike.
TEST_F(PrintoutWindowTest, TheLabelMeasuresValuesInTheirOwnFont) {
  auto* Tarvo = Make<TForm24>();
  auto* Selka = Make<TForm15>();
  struct TCase {
    TPrintoutWindow* Window;
    const char *Value, *Unit, *Source;
  } Cases[] = {{Tarvo, "parOsLand", "Memo20", "kDecimalSpinEdit22"},
               {Tarvo, "Memo76", "Memo79", "kDecimalSpinEdit6"},
               {Selka, "ParMpParAlt", "Memo83", "kDecimalSpinEdit21"},
               {Selka, "parOsAcc", "Memo8", "kDecimalSpinEdit12"}};
  for (const char* Text : {"5", "999,9", "12345,67"}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Value) + " " + Text);
      controller::TSettingsDisplay D;
      D.Texts[C.Source] = Text;
      C.Window->FillSettingsReport(D);
      auto* V = dynamic_cast<TrptCustomMemoView*>(C.Window->rptReport1->FindObject(C.Value));
      auto* U = dynamic_cast<TrptCustomMemoView*>(C.Window->rptReport1->FindObject(C.Unit));
      ASSERT_TRUE(V && U);
      const long double Printed = V->CalcWidth() - V->HorizontalInset();
      const long double Gap = U->Left() - V->Left() - Printed;
      EXPECT_GE(Gap, 1);
      EXPECT_LE(Gap, 6);
    }
  }
}

}  // namespace
}  // namespace printout_test
