// The report's windows on the headless screen: the print dialog with its options in and out
// and its checks of the number fields, the password prompt, the progress window and its Cancel,
// and the dialog page's window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <cstdlib>

#include "classlib/comctrls.h"
#include "platform/print/print.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/preview_dialogs.h"
#include "report/print_dialog.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/resources.h"
#include "report/startup.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/test_files.h"
#include "tests/test_watchdog.h"

namespace {

class ReportWindowsTest : public VisualTest {
protected:
  void TearDown() override {
    ReportWindowHooks() = TrptWindowHooks();
    PasswordPrompt() = nullptr;
    VisualTest::TearDown();
  }
  // A print dialog for R, shown, with its messages collected instead of boxed.
  TrptPrintDialog* OpenPrintDialog(TrptReport& R) {
    auto* D = new TrptPrintDialog(nullptr);
    Forms.push_back(D);
    D->AReport = &R;
    D->DuplexChoice = int(R.PrintOptions()->DuplexOverride);
    D->ShowError = [this](const std::string& Text) { Errors.push_back(Text); };
    D->Show();
    Pump();
    return D;
  }
  // OK as the user presses it, then the form hides as the modal loop would hide it.
  static bool Confirm(TrptPrintDialog* D) {
    D->SetModalResult(mrNone);
    D->OkB->Click();
    if (D->ModalResult() != mrOk) return false;
    D->Hide();
    return D->ModalResult() == mrOk;
  }
  static std::string PaperText(TrptPrintDialog* D) {
    int i = D->PagPageSizeCB->ItemIndex();
    return i < 0 ? std::string() : D->PagPageSizeCB->Items()->Strings(i);
  }
  static TrptProgress* OpenProgress() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* Found = dynamic_cast<TrptProgress*>(Screen->Forms(i))) return Found;
    return nullptr;
  }
  std::vector<std::string> Errors;
};

TEST_F(ReportWindowsTest, PrintDialogShowsTheOptionsAndWritesTheChoicesBack) {
  TrptReport R;
  TrptPrintOptions* O = R.PrintOptions();
  O->Copies = 3;
  O->Collate = false;
  O->PageNumbers = "2-4";
  O->PrintPages = ppOdd;
  O->Reverse = true;
  O->PrintMode = pmScale;
  O->PrintOnSheet = 9;
  O->DuplexOverride = dmHorizontal;
  TrptPrintDialog* D = OpenPrintDialog(R);
  Shot(D, "print_dialog");
  EXPECT_EQ(D->Caption(), "Print");
  EXPECT_EQ(D->ClientWidth(), 557);
  EXPECT_EQ(D->CopiesE->Text(), "3");
  EXPECT_EQ(D->UpDown1->Position(), 3);
  EXPECT_FALSE(D->CollateCB->Checked());
  EXPECT_TRUE(D->PageNumbersRB->Checked());
  EXPECT_EQ(D->PageNumbersE->Text(), "2-4");
  EXPECT_EQ(D->PrintPagesCB->ItemIndex(), 1);
  EXPECT_EQ(D->OrderCB->ItemIndex(), 1);
  EXPECT_EQ(D->OrderCB->Items()->Strings(1), "Reverse (9-1)");
  EXPECT_EQ(D->PrintModeCB->ItemIndex(), 3);
  EXPECT_EQ(D->DuplexCB->ItemIndex(), 2);
  EXPECT_TRUE(D->PagPageSizeCB->Enabled());
  TrptCustomPrinter* Printer = ReportPrinters()->Printer();
  EXPECT_EQ(PaperText(D), Printer->Papers[size_t(Printer->PaperIndexOf(9))].Name);
  EXPECT_EQ(D->PagPageSizeCB->Items()->Strings(0), "Default");
  EXPECT_EQ(D->PagPageSizeCB->Items()->IndexOf("Custom"), -1);

  // New choices: five collated copies of every page, straight order, printed as they are.
  D->CopiesE->SetTextValue("5");
  D->CollateCB->SetChecked(true);
  D->AllRB->SetChecked(true);
  D->PrintPagesCB->SetItemIndex(2);
  D->OrderCB->SetItemIndex(0);
  D->DuplexCB->SetItemIndex(3);
  D->PrintModeCB->SetItemIndex(0);
  D->PrintModeCBClick(D);
  EXPECT_FALSE(D->PagPageSizeCB->Enabled());
  EXPECT_EQ(PaperText(D), "Default");
  ASSERT_TRUE(Confirm(D));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(O->Copies, 5);
  EXPECT_TRUE(O->Collate);
  EXPECT_EQ(O->PageNumbers, "");
  EXPECT_EQ(O->PrintPages, ppEven);
  EXPECT_FALSE(O->Reverse);
  EXPECT_EQ(O->PrintMode, pmDefault);
  EXPECT_EQ(O->PrintOnSheet, 256);  // "Default" is no paper name: the first entry's id
  EXPECT_EQ(D->DuplexChoice, 3);
}

TEST_F(ReportWindowsTest, PrintDialogPicksThePaperLineForTheStoredSheet) {
  TrptReport R;
  TrptCustomPrinter* Printer = ReportPrinters()->Printer();
  struct Case {
    TrptPrintMode Mode;
    int Sheet;
    int Line;
  } Cases[] = {
      {pmScale, 256, 1},  // the printer's first paper, not "Default"
      {pmScale, 0, 0},
      {pmSplit, 9, Printer->PaperIndexOf(9)},
      {pmDefault, 9, 0},
  };
  for (const Case& C : Cases) {
    R.PrintOptions()->PrintMode = C.Mode;
    R.PrintOptions()->PrintOnSheet = C.Sheet;
    TrptPrintDialog* D = OpenPrintDialog(R);
    EXPECT_EQ(D->PagPageSizeCB->ItemIndex(), C.Line) << C.Mode << " " << C.Sheet;
    EXPECT_EQ(D->PagPageSizeCB->Enabled(), C.Mode != pmDefault);
    D->Hide();
  }
  // From "Default" a mode other than pmDefault switches to the printer's A4 line.
  R.PrintOptions()->PrintMode = pmDefault;
  TrptPrintDialog* D = OpenPrintDialog(R);
  D->PrintModeCB->SetItemIndex(int(pmScale));
  D->PrintModeCBClick(D);
  EXPECT_EQ(PaperText(D), Printer->Papers[size_t(Printer->PaperIndexOf(9))].Name);
}

// A bad number in either field is reported, the dialog stays open and nothing is taken over.
TEST_F(ReportWindowsTest, PrintDialogRefusesBadNumbersAndStaysOpen) {
  struct Case {
    const char* Copies;
    bool PagesChosen;
    const char* Pages;
    bool Accepted;
  } Cases[] = {
      {"2", true, "1,3,5-12", true},
      {"1", true, " 5 - ", true},
      {"12", false, "junk", true},  // the page box counts only when "Pages:" is chosen
      {"", false, "", false},
      {"0", false, "", false},
      {"abc", false, "", false},
      {"99999999999", false, "", false},
      {"1", true, "", false},
      {"1", true, "3-1", false},
      {"1", true, "a-b", false},
      {"1", true, "1,,2", false},
      {"1", true, "0", false},
      {"1", true, "2-,5", false},
      {"1", true, "1-99999999999", false},
  };
  for (const Case& C : Cases) {
    TrptReport R;
    R.PrintOptions()->Copies = 7;
    R.PrintOptions()->PageNumbers = "";
    TrptPrintDialog* D = OpenPrintDialog(R);
    Errors.clear();
    D->CopiesE->SetTextValue(C.Copies);
    (C.PagesChosen ? D->PageNumbersRB : D->AllRB)->SetChecked(true);
    D->PageNumbersE->SetTextValue(C.Pages);
    bool Ok = Confirm(D);
    EXPECT_EQ(Ok, C.Accepted) << C.Copies << " / " << C.Pages;
    EXPECT_EQ(Errors.size(), C.Accepted ? 0u : 1u) << C.Copies << " / " << C.Pages;
    if (!C.Accepted) {
      EXPECT_TRUE(D->Visible());
      EXPECT_EQ(R.PrintOptions()->Copies, 7);
      EXPECT_NE(Errors[0].find(C.PagesChosen && *C.Copies == '1' ? C.Pages : C.Copies), std::string::npos) << Errors[0];
      if (!Ok && C.PagesChosen) Shot(D, "print_dialog_error");
    }
    D->Hide();
  }
}

// Choosing a printer switches the process-wide printer at once; Cancel switches it back.
TEST_F(ReportWindowsTest, PrintDialogCancelRestoresThePrinter) {
  TrptPrinters* P = ReportPrinters();
  std::string Name = P->Printer()->Name;
  P->FillPrinters({{Name, true, true}, {Name, false, true}});
  P->SetPrinterIndex(0);
  TrptReport R;
  for (TModalResult Result : {mrCancel, mrOk}) {
    TrptPrintDialog* D = OpenPrintDialog(R);
    EXPECT_EQ(D->PrintersCB->Items()->Count(), 2);
    EXPECT_EQ(D->PrevPrinterIndex, 0);
    D->PrintersCB->SetItemIndex(1);
    D->PrintersCBClick(D);
    EXPECT_EQ(P->PrinterIndex(), 1);
    if (Result == mrOk) {
      ASSERT_TRUE(Confirm(D));
      EXPECT_EQ(P->PrinterIndex(), 1);
    } else {
      D->SetModalResult(mrCancel);
      D->Hide();
      EXPECT_EQ(P->PrinterIndex(), 0);
    }
  }
}

TEST_F(ReportWindowsTest, PrintDialogMapsThePrinterDuplexAndAsksForTheFile) {
  TrptReport R;
  TrptCustomPrinter* Printer = ReportPrinters()->Printer();
  struct Case {
    int Code;
    int Line;
  } Cases[] = {{2, 1}, {3, 2}, {1, 3}, {-1, 0}};
  for (const Case& C : Cases) {
    TrptPrintDialog* D = OpenPrintDialog(R);
    Printer->Duplex = C.Code;
    D->PropButtonClick(D);
    EXPECT_EQ(D->DuplexCB->ItemIndex(), C.Line) << C.Code;
    D->Hide();
  }
  Printer->Duplex = -1;

  // Print to file: the chosen name with ".prn"; a cancelled file dialog cancels the print.
  TrptPrintDialog* D = OpenPrintDialog(R);
  D->FileCB->SetChecked(true);
  D->AskFileName = [](std::string& Name) {
    Name = "/tmp/report.pdf";
    return true;
  };
  ASSERT_TRUE(Confirm(D));
  EXPECT_EQ(Printer->FileName, "/tmp/report.prn");
  R.PrintOptions()->Copies = 4;
  D = OpenPrintDialog(R);
  D->FileCB->SetChecked(true);
  D->CopiesE->SetTextValue("9");
  D->AskFileName = [](std::string&) { return false; };
  EXPECT_FALSE(Confirm(D));
  EXPECT_EQ(D->ModalResult(), mrCancel);
  EXPECT_EQ(R.PrintOptions()->Copies, 4);
  EXPECT_EQ(Printer->FileName, "");
}

// Started in a program with windows, a report asks through these windows; the print dialog
// runs modally and Enter confirms it, the duplex choice going back into the print options.
TEST_F(ReportWindowsTest, StartupPlugsTheWindowsIntoTheReport) {
  ReportStartup();
  TrptWindowHooks& H = ReportWindowHooks();
  EXPECT_TRUE(H.OpenProgress && H.SetProgressMessage && H.ProgressCancelled && H.CloseProgress);
  EXPECT_TRUE(PasswordPrompt());
  ASSERT_TRUE(H.ShowPrintDialog);
  TrptReport R;
  R.PrintOptions()->Copies = 2;
  R.PrintOptions()->DuplexOverride = dmVertical;
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  EXPECT_TRUE(H.ShowPrintDialog(&R));
  EXPECT_EQ(R.PrintOptions()->Copies, 2);
  EXPECT_EQ(R.PrintOptions()->DuplexOverride, dmVertical);
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  EXPECT_FALSE(H.ShowPrintDialog(&R));
}

TEST_F(ReportWindowsTest, PasswordPromptAcceptsAndRefuses) {
  InstallReportWindows();
  {
    TrptPasswordForm F(nullptr);
    EXPECT_EQ(F.Caption(), "Password");
    EXPECT_EQ(F.PasswordL->Caption(), "Enter the password:");
    EXPECT_EQ(F.PasswordE->PasswordChar(), U'*');
    F.PasswordE->SetTextValue("secret");
    F.Show();
    Shot(&F, "password");
  }
  // Typed, then Enter: the text is handed over.
  for (const char* Ch : {"a", "b", "c"}) {
    InjectKey('A' + (*Ch - 'a'), true, Ch);
    InjectKey('A' + (*Ch - 'a'), false);
  }
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  std::string Entered;
  EXPECT_TRUE(PasswordPrompt()(Entered));
  EXPECT_EQ(Entered, "abc");
  // Escape refuses.
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  Entered.clear();
  EXPECT_FALSE(PasswordPrompt()(Entered));
  EXPECT_EQ(Entered, "");
}

TEST_F(ReportWindowsTest, PasswordWindowTakesTheTableTextsWhenThereAreAny) {
  ReportResources()->Store("5000", u"Report password");
  ReportResources()->Store("5001", u"Type the password:");
  TrptPasswordForm F(nullptr);
  EXPECT_EQ(F.Caption(), "Report password");
  EXPECT_EQ(F.PasswordL->Caption(), "Type the password:");
  // The shared table cannot lose entries: back to texts that show as the window's own.
  ReportResources()->Store("5000", u"Password");
  ReportResources()->Store("5001", u"Enter the password:");
}

TEST_F(ReportWindowsTest, ProgressCancelReachesTheReport) {
  InstallReportWindows();
  TForm* Main = NewForm(500, 400);
  Main->Show();
  Pump();
  SetActiveWindow(Main->Handle());
  Pump();
  TrptReport R;
  R.ShowProgress = true;
  R.NotifyProgressStart(ptPrinting);
  R.NotifyProgress(ptPrinting, 3);
  TrptProgress* P = OpenProgress();
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->Visible());
  EXPECT_EQ(P->ClientWidth(), 271);
  EXPECT_EQ(P->LMessage->Caption(), "Printing page 3");
  EXPECT_EQ(P->LMessage->Top(), 35);  // no bar: the message in the middle
  EXPECT_FALSE(P->Bar->Visible());
  EXPECT_TRUE(P->CancelB->Visible());
  EXPECT_EQ(P->DisabledForm(), Main);
  EXPECT_FALSE(Main->Enabled());
  // Dragged by any point of its surface.
  TPoint Mid = P->ClientToScreen(TPoint(30, 10));
  EXPECT_EQ(SendMessageA(P->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Mid.X, Mid.Y)), LRESULT(HTCAPTION));
  Shot(P, "progress");

  Click(At(P->CancelB, 30, 12));
  Pump();
  EXPECT_TRUE(P->Terminated());
  EXPECT_FALSE(P->Visible());
  EXPECT_TRUE(Main->Enabled());
  R.NotifyProgress(ptPrinting, 4);
  EXPECT_TRUE(R.Terminated());
  R.NotifyProgressStop(ptPrinting);
  EXPECT_EQ(OpenProgress(), nullptr);
}

TEST_F(ReportWindowsTest, ProgressBarMovesTheMessageUp) {
  TrptProgress P(nullptr);
  P.Execute(10, "Preparing page 1", false, true);
  EXPECT_EQ(P.LMessage->Top(), 15);
  EXPECT_TRUE(P.Bar->Visible());
  EXPECT_FALSE(P.CancelB->Visible());
  P.SetPosition(4);
  EXPECT_EQ(P.Bar->Position(), 4);
  EXPECT_EQ(P.Bar->Max(), 10);
  Shot(&P, "progress_bar");
  P.SetShowBar(false);
  EXPECT_EQ(P.LMessage->Top(), 35);
}

TEST_F(ReportWindowsTest, DialogPageWindowKeepsItselfOpenAndTellsOfMoves) {
  TrptDialogForm F(nullptr);
  EXPECT_FALSE(F.ThreadSafe());
  EXPECT_EQ(F.Caption(), " ");
  EXPECT_EQ(F.ClientWidth(), 115);
  EXPECT_TRUE(F.KeyPreview);
  F.Show();
  Pump();
  Shot(&F, "dialog_page");
  F.Close();
  EXPECT_TRUE(F.Visible());  // until the dialog page puts its own handlers in
  EXPECT_EQ(SendMessageA(F.Handle(), WM_GETDLGCODE, 0, 0), 3);
  int Edited = 0;
  F.OnEdited = [&](TObject* Sender) { Edited += Sender == &F; };
  SendMessageA(F.Handle(), WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(Edited, 1);

  // Made for a report running thread-safe, the window keeps the class library's defaults.
  TComponent Owner(nullptr);
  Owner.Tag = TrptDialogForm::ThreadSafeTag;
  TrptDialogForm Plain(&Owner);
  EXPECT_TRUE(Plain.ThreadSafe());
  EXPECT_EQ(Plain.Owner(), nullptr);
  EXPECT_NE(Plain.Caption(), " ");
}

// ---- the preview's dialogs

// OK remembers the text for the next dialog; Cancel does not.
TEST_F(ReportWindowsTest, SearchDialogOffersTheLastConfirmedText) {
  TrptSearchDialog::LastText().clear();
  struct Step {
    const char* Typed;
    TModalResult Result;
    const char* Offered;  // by the next dialog
  } Steps[] = {{"Итого", mrOk, "Итого"}, {"other", mrCancel, "Итого"}, {"", mrOk, ""}};
  for (const Step& S : Steps) {
    TrptSearchDialog D(nullptr);
    EXPECT_EQ(D.Caption(), "Find Text");
    EXPECT_EQ(D.TextL->Caption(), "Text to find:");
    EXPECT_EQ(D.TopCB->Caption(), "Search from beginning");
    EXPECT_EQ(D.CaseCB->Caption(), "Case sensitive");
    D.Show();
    Pump();
    EXPECT_FALSE(D.ReplacePanel->Visible());
    D.TextE->SetTextValue(S.Typed);
    if (&S == Steps) Shot(&D, "search_dialog");
    D.SetModalResult(S.Result);
    D.Hide();
    TrptSearchDialog Next(nullptr);
    Next.Show();
    EXPECT_EQ(Next.TextE->Text(), S.Offered) << S.Typed;
    Next.Hide();
  }
}

class PageSettingsTest : public ReportWindowsTest {
protected:
  void SetUp() override {
    ReportWindowsTest::SetUp();
    Ini = std::filesystem::temp_directory_path() / ("orvalin_units_" + std::to_string(getpid()) + ".ini");
    Report = std::make_unique<TrptReport>();
    Report->IniFile = Ini.string();
    Page = new TrptReportPage(Report.get());
    Page->SetName("Page1");
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
  }
  void TearDown() override {
    std::filesystem::remove(Ini);
    for (TForm* F : Forms) delete F;
    Forms.clear();
    Report.reset();
    ReportWindowsTest::TearDown();
  }
  void SetUnits(int Units) {
    TIniFile F(Ini.string());
    F.WriteInteger("Form.TrptDesignerForm", "Units", Units);
  }
  TrptPageSettingsForm* Open() {
    auto* D = new TrptPageSettingsForm(nullptr);
    Forms.push_back(D);
    D->Page = Page;
    D->Report = Report.get();
    D->ShowError = [this](const std::string& Text) { Errors.push_back(Text); };
    D->Show();
    Pump();
    return D;
  }
  static bool Confirm(TrptPageSettingsForm* D) {
    D->SetModalResult(mrNone);
    D->OKB->Click();
    if (D->ModalResult() != mrOk) return false;
    D->Hide();
    return true;
  }
  // A number as the edits write it, with the program's decimal separator.
  static std::string Dec(std::string Text) {
    for (char& C : Text)
      if (C == '.') C = FormatSettings.DecimalSeparator;
    return Text;
  }
  static std::string PaperName(int Id) {
    TrptCustomPrinter* P = ReportPrinters()->Printer();
    return P->Papers[size_t(P->PaperIndexOf(Id))].Name;
  }
  std::filesystem::path Ini;
  std::unique_ptr<TrptReport> Report;
  TrptReportPage* Page = nullptr;
};

// The page in the unit of the settings store: inches, centimetres, or no numbers at all.
TEST_F(PageSettingsTest, ShowsThePageInTheStoredUnit) {
  struct Case {
    int Units;
    const char *Unit, *Width, *Height, *Margin;
  } Cases[] = {
      {1, "in", "8.27", "11.69", "0.39"},
      {0, "cm", "21", "29.70", "1"},
      {3, "cm", "21", "29.70", "1"},
      {7, "", "0", "0", "0"},
  };
  for (const Case& C : Cases) {
    SetUnits(C.Units);
    TrptPageSettingsForm* D = Open();
    if (C.Units == 1) Shot(D, "page_settings");
    EXPECT_EQ(D->Caption(), "Page Settings");
    EXPECT_EQ(D->ClientWidth(), 286);
    EXPECT_EQ(D->UnitL1->Caption(), C.Unit) << C.Units;
    EXPECT_EQ(D->UnitL6->Caption(), C.Unit) << C.Units;
    EXPECT_EQ(D->WidthE->Text(), Dec(C.Width)) << C.Units;
    EXPECT_EQ(D->HeightE->Text(), Dec(C.Height)) << C.Units;
    EXPECT_EQ(D->MarginLeftE->Text(), Dec(C.Margin)) << C.Units;
    EXPECT_EQ(D->SizeCB->Text(), PaperName(9));
    EXPECT_TRUE(D->PortraitRB->Checked());
    EXPECT_TRUE(D->PortraitImg->Visible());
    EXPECT_FALSE(D->LandscapeImg->Visible());
    EXPECT_EQ(D->PortraitImg->Picture()->Width(), 26);
    EXPECT_EQ(D->LandscapeImg->Picture()->Height(), 26);
    D->Hide();
  }
}

// A listed paper fills in its size for the orientation; a custom sheet turns; typing a size
// makes the paper a custom one.
TEST_F(PageSettingsTest, OrientationAndPaperUpdateTheSize) {
  SetUnits(0);
  TrptPageSettingsForm* D = Open();
  D->LandscapeRB->SetChecked(true);
  EXPECT_EQ(D->WidthE->Text(), Dec("29.70"));
  EXPECT_EQ(D->HeightE->Text(), "21");
  EXPECT_TRUE(D->LandscapeImg->Visible());
  EXPECT_FALSE(D->PortraitImg->Visible());
  Shot(D, "page_settings_landscape");
  D->SizeCB->SetItemIndex(ReportPrinters()->Printer()->PaperIndexOf(11));  // A5
  D->SizeCBClick(D);
  EXPECT_EQ(D->WidthE->Text(), "21");
  EXPECT_EQ(D->HeightE->Text(), Dec("14.80"));
  D->WidthE->SetTextValue("10");
  EXPECT_EQ(D->SizeCB->ItemIndex(), 0);
  EXPECT_EQ(ReportPrinters()->Printer()->PaperNameToNumber(D->SizeCB->Text()), 256);
  D->HeightE->SetTextValue("15");
  D->PortraitRB->SetChecked(true);  // the custom sheet turns
  EXPECT_EQ(D->WidthE->Text(), "15");
  EXPECT_EQ(D->HeightE->Text(), "10");
  D->Hide();
}

// OK writes every field into the page; a field that is no number is reported, the dialog stays
// and the page keeps all its values.
TEST_F(PageSettingsTest, OkAppliesAllOrNothing) {
  SetUnits(0);
  struct Case {
    const char *Width, *Top;
    bool Accepted;
  } Cases[] = {{"21", "", false}, {"21", "abc", false}, {"0", "2", false}, {"21", "-1", false}, {"21", "2,5", true}};
  for (const Case& C : Cases) {
    Errors.clear();
    TrptPageSettingsForm* D = Open();
    D->LandscapeRB->SetChecked(true);
    D->WidthE->SetTextValue(C.Width);
    D->MarginTopE->SetTextValue(C.Top);
    D->MarginLeftE->SetTextValue("3");
    bool Ok = Confirm(D);
    EXPECT_EQ(Ok, C.Accepted) << C.Width << " / " << C.Top;
    EXPECT_EQ(Errors.size(), C.Accepted ? 0u : 1u);
    if (!C.Accepted) {
      EXPECT_TRUE(D->Visible());
      EXPECT_EQ(Page->Orientation(), TPrinterOrientation::poPortrait);
      EXPECT_EQ(double(Page->LeftMargin), 10.0);
      EXPECT_EQ(double(Page->PaperWidth()), 210.0);
      D->Hide();
      continue;
    }
    EXPECT_EQ(Page->Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_EQ(Page->PaperSize(), 256);  // the width was typed
    EXPECT_EQ(double(Page->PaperWidth()), 210.0);
    EXPECT_EQ(double(Page->PaperHeight()), 210.0);
    EXPECT_EQ(double(Page->TopMargin), 25.0);
    EXPECT_EQ(double(Page->LeftMargin), 30.0);
    EXPECT_EQ(double(Page->Width()), 794.0);
    EXPECT_FALSE(D->ApplyToAll());
  }
}

// ---- dialog pages

// A dialog control for the tests: an edit box.
class TrptTestEditControl : public TrptDialogControl {
public:
  explicit TrptTestEditControl(TComponent* AOwner) : TrptDialogControl(AOwner, new TEdit(nullptr)) {}
};

// Before the report is prepared, each dialog page with controls is shown modally; its events run
// the page's script procedures; Cancel ends the run (OnStopReport still runs), OK prepares.
TEST_F(ReportWindowsTest, DialogPageIsShownBeforePreparingAndRunsItsScript) {
  ReportStartup();
  struct Case {
    WORD Key;
    bool Prepared;
  } Cases[] = {{VK_RETURN, true}, {VK_ESCAPE, false}};
  for (const Case& C : Cases) {
    TrptReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    R.EngineOptions()->DestroyForms = false;
    auto* Dlg = new TrptDialogPage(&R);
    Dlg->SetName("DialogForm1");
    Dlg->Caption = "Параметры";
    Dlg->ClientWidth = 200;
    Dlg->ClientHeight = 80;
    Dlg->OnShow = "DlgShow";
    Dlg->OnKeyDown = "DlgKey";
    auto* Edit = new TrptTestEditControl(&R);
    Edit->SetName("Edit1");
    Edit->SetParent(Dlg);
    Edit->SetBounds(10, 10, 120, 21);
    auto* Pg = new TrptReportPage(&R);
    Pg->SetName("Page1");
    R.OnStopReport = "Stopped";
    R.ScriptText()->SetText(
        "procedure DlgShow(Sender: TObject);\r\nbegin\r\n  Set('Shown', 1);\r\nend;\r\n\r\n"
        "procedure DlgKey(Sender: TObject; var Key: Integer; Shift: Integer);\r\nbegin\r\n"
        "  Set('Key', Key);\r\n  if Key = 27 then DialogForm1.ModalResult := 2 else DialogForm1.ModalResult := 1;\r\n"
        "  Key := 0;\r\nend;\r\n\r\n"
        "procedure Stopped(Sender: TObject);\r\nbegin\r\n  Set('Stopped', 1);\r\nend;\r\n\r\nbegin\r\nend.");
    ASSERT_EQ(Dlg->Form()->ControlCount(), 1);
    // The key reaches the window once it is up (the run processes messages before).
    int Shown = 0;
    R.Engine->RunDialogHook = [&](TrptDialogPage* Page) {
      ++Shown;
      InjectKey(C.Key, true);
      InjectKey(C.Key, false);
      orvalin_test::Watched([&] { return Page->ShowModal(); });
    };
    EXPECT_EQ(R.Prepare(), C.Prepared) << R.Errors.Text();
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(R.Variables.Variables("Shown").AsInteger(), 1);
    EXPECT_EQ(R.Variables.Variables("Key").AsInteger(), int(C.Key));
    EXPECT_EQ(R.Variables.Variables("Stopped").AsInteger(), 1);
    EXPECT_EQ(R.PreviewPages->Count(), C.Prepared ? 1 : 0);
    EXPECT_EQ(Dlg->Form()->Caption(), "Параметры");
    EXPECT_EQ(Dlg->Form()->ClientWidth(), 200);
    EXPECT_FALSE(Dlg->Form()->Visible());
    EXPECT_EQ(Edit->Control()->Parent(), Dlg->Form());
  }
}

// A printed report as the printouts print it: a CUPS printer chosen, then either "Print to file"
// ticked in the dialog (the document goes into the chosen file, as PDF, and nothing to the
// queue) or the PDF file printer whose file prompt is cancelled (nothing is written, and the
// progress window closes with the print instead of staying over the preview).
// (After StartupPlugsTheWindowsIntoTheReport, which sees the first start of the report engine.)
TEST_F(ReportWindowsTest, PrintToFileWritesTheFileAndACancelledPrintLeavesNothing) {
  ReportStartup();
  InstallReportWindows();
  const std::vector<TPrinterInfo> Cups = {{"hostq", true, false}};
  OverrideCupsDestinations(&Cups);
  TrptPrinters* P = ReportPrinters();
  P->FillPrinters(GetPrinterList());
  const std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("orvalin_print_to_file_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  TrptReport R;
  R.EngineOptions()->NewSilentMode = simSilent;
  R.ShowProgress = true;
  auto* Pg = new TrptReportPage(&R);
  Pg->SetName("Page1");
  ASSERT_TRUE(R.Prepare()) << R.Errors.Text();
  std::string Asked;
  ReportWindowHooks().ShowPrintDialog = [&](TrptReport* Report) {
    TrptPrintDialog* D = OpenPrintDialog(*Report);
    D->PrintersCB->SetItemIndex(P->IndexOf(Asked.empty() ? "hostq" : PDF_FILE_PRINTER));
    D->PrintersCBClick(D);
    D->FileCB->SetChecked(Asked.empty());
    D->AskFileName = [&](std::string& Name) {
      Name = (Dir / "viaprn").string();
      return true;
    };
    return Confirm(D);
  };

  EXPECT_TRUE(R.PreviewPages->Print());
  EXPECT_EQ(ReadAll(Dir / "viaprn.prn").substr(0, 5), "%PDF-");
  EXPECT_EQ(R.PrintOptions()->OutputFile, "");  // the next print asks again
  EXPECT_EQ(OpenProgress(), nullptr);

  Asked = "no";
  SetPrintToFilePrompts({[&](const std::string&, std::string&) { return false; }, nullptr});
  EXPECT_THROW(R.PreviewPages->Print(), EAbort);
  SetPrintToFilePrompts({});
  EXPECT_EQ(OpenProgress(), nullptr);
  EXPECT_FALSE(P->Printer()->Printing);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), {}), 1);

  std::filesystem::remove_all(Dir);
  const std::vector<TPrinterInfo> None;
  OverrideCupsDestinations(&None);
  P->FillPrinters(GetPrinterList());
  OverrideCupsDestinations(nullptr);
}

}  // namespace
