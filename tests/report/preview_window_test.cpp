// The stand-alone preview window on the headless screen, over a report of three pages: the zoom
// and page boxes, the buttons the preview options show, the commands while the report is being
// prepared, finding text and printing to a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "classlib/sysutils.h"
#include "platform/print/print.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/preview_dialogs.h"
#include "report/preview_window.h"
#include "report/print_dialog.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/startup.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/support/command/run_command.h"

namespace {

// ---- the preview window

class PreviewWindowTest : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    ReportStartup();
    InstallReportWindows();
    Report = std::make_unique<TrptReport>();
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->PreviewOptions()->Modal = false;
    Report->PreviewOptions()->Maximized = false;
    auto* P = new TrptReportPage(Report.get());
    P->SetName("Page1");
    P->LeftMargin = P->RightMargin = P->TopMargin = P->BottomMargin = 10;
    // Three records, a page each.
    auto* D = new TrptMasterData(P);
    D->SetName("Master1");
    D->SetBounds(0, 40, 700, 900);
    D->SetRowCount(3);
    auto* M = new TrptMemoView(D);
    M->SetName("Row");
    M->SetBounds(0, 0, 300, 18);
    M->SetText(u"Record [Line]");
  }
  void TearDown() override {
    Report.reset();
    Pump();
    ReportWindowHooks() = TrptWindowHooks();
    PreviewDialogHooks() = TrptPreviewDialogHooks();
    VisualTest::TearDown();
  }
  // The report shown in its own window and prepared, as the show step's timer would.
  TrptPreviewForm* Open() {
    Report->ShowReport();
    auto* F = dynamic_cast<TrptPreviewForm*>(Report->PreviewWindow);
    EXPECT_NE(F, nullptr);
    Report->TimerPrepare();
    Pump();
    return F;
  }
  std::unique_ptr<TrptReport> Report;
};

// A right-to-left window under a right-to-left locale is the mirror image of the usual one: its
// controls change sides (the outline stands right of the pages), and the pages are laid out from
// the right when the preview options ask for it.
TEST_F(PreviewWindowTest, ARightToLeftWindowMirrorsItsControlsAndPages) {
  struct TBack {
    bool Was = SysLocale.MiddleEast;
    ~TBack() {
      SysLocale.MiddleEast = Was;
      Application->SetBiDiMode(TBiDiMode::bdLeftToRight);
    }
  } back;
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    bool OutlineAtRight;
  } Cases[] = {
      {false, TBiDiMode::bdRightToLeft, false},
      {true, TBiDiMode::bdLeftToRight, false},
      {true, TBiDiMode::bdRightToLeftReadingOnly, false},
      {true, TBiDiMode::bdRightToLeft, true},
  };
  // The preview's dialogs and the report's progress and password windows: the places of a few of
  // their controls as their layouts have them.
  struct TDialogs {
    TrptSearchDialog Search{nullptr};
    TrptPrintDialog Print{nullptr};
    TrptProgress Progress{nullptr};
    TrptPasswordForm Password{nullptr};
    std::vector<TControl*> Watched() {
      return {Search.OkB,       Search.CancelB,    Search.TextE, Print.OkB,          Print.CancelB,  Print.NameL,
              Progress.CancelB, Progress.LMessage, Password.OkB, Password.PasswordE, Password.Image1};
    }
  };
  std::vector<int> laidOut;
  {
    SysLocale.MiddleEast = false;
    Application->SetBiDiMode(TBiDiMode::bdLeftToRight);
    TDialogs usual;
    for (TControl* c : usual.Watched()) laidOut.push_back(c->Left());
  }
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "middle east " << C.MiddleEast << ", mode " << int(C.Mode));
    SysLocale.MiddleEast = C.MiddleEast;
    Application->SetBiDiMode(C.Mode);
    {
      // mirrored when the outline is: each control as far from its parent's right edge as it was from the left
      TDialogs d;
      const std::vector<TControl*> watched = d.Watched();
      for (size_t i = 0; i < watched.size(); ++i) {
        TControl* c = watched[i];
        const int mirrored = c->Parent()->ClientWidth() - laidOut[i] - c->Width();
        ASSERT_NE(mirrored, laidOut[i]) << c->Name() << " would not show the flip";
        EXPECT_EQ(c->Left(), C.OutlineAtRight ? mirrored : laidOut[i]) << c->Owner()->ClassName() << "." << c->Name();
      }
      if (C.OutlineAtRight) {
        for (TForm* Dialog : {static_cast<TForm*>(&d.Search), static_cast<TForm*>(&d.Password)}) Dialog->Show();
        Pump();
        Shot(&d.Search, "search_right_to_left");
        Shot(&d.Password, "password_right_to_left");
      }
    }
    Report->PreviewOptions()->OutlineVisible = true;
    Report->PreviewOptions()->RTLPreview = C.OutlineAtRight;
    TrptPreviewForm* F = Open();
    ASSERT_NE(F, nullptr);
    TrptPreview* P = F->Preview();
    EXPECT_EQ(P->Workspace()->RightToLeft, C.OutlineAtRight);
    ASSERT_TRUE(P->OutlineTree()->Visible());
    const int tree = P->OutlineTree()->ClientToScreen(TPoint(0, 0)).X;
    const int pages = P->Workspace()->ClientToScreen(TPoint(0, 0)).X;
    EXPECT_EQ(tree > pages, C.OutlineAtRight) << "tree at " << tree << ", pages at " << pages;
    if (C.OutlineAtRight) {
      // the tree ends at the control's right edge
      EXPECT_EQ(P->OutlineTree()->Left() + P->OutlineTree()->Width(), P->ClientWidth());
      Shot(F, "preview_right_to_left");
    }
    F->Close();
    Pump();
  }
}

// The zoom box takes a percentage with or without the blank, or one of the two page modes; a
// text that is no number keeps the zoom. The page box goes to the typed page; an empty one stays.
TEST_F(PreviewWindowTest, ZoomBoxAndPageBox) {
  TrptPreviewForm* F = Open();
  ASSERT_NE(F, nullptr);
  TrptPreview* P = F->Preview();
  ASSERT_EQ(P->PageCount(), 3);
  EXPECT_EQ(F->Caption(), "Preview");
  struct Case {
    const char* Text;
    int Item;
    TrptZoomMode Mode;
    double Zoom;
    const char* Shown;
  } Cases[] = {
      {"150 %", -1, zmDefault, 1.5, "150%"},
      {"abc", -1, zmDefault, 1.5, "150%"},
      {"75", -1, zmDefault, 0.75, "75%"},
      {"10%", -1, zmDefault, 0.25, "25%"},
      {"", 7, zmWholePage, -1, nullptr},
      {"", 6, zmPageWidth, -1, nullptr},
  };
  for (const Case& C : Cases) {
    if (C.Item < 0) {  // typed, then Enter
      F->ZoomCB->SetText(C.Text);
      char32_t Enter = U'\r';
      EXPECT_NO_THROW(F->ZoomCBKeyPress(F->ZoomCB, Enter)) << C.Text;
    } else {  // chosen from the list
      F->ZoomCB->SetItemIndex(C.Item);
      F->ZoomCBClick(F->ZoomCB);
    }
    Pump();
    EXPECT_EQ(P->ZoomMode(), C.Mode) << C.Text;
    if (C.Zoom > 0) {
      EXPECT_NEAR(double(P->Zoom()), C.Zoom, 1e-9) << C.Text;
    }
    if (C.Shown) {
      EXPECT_EQ(F->ZoomCB->Text(), C.Shown) << C.Text;
    }
  }
  P->SetZoom(1);
  F->ZoomPlusB->Click();
  EXPECT_NEAR(double(P->Zoom()), 1.25, 1e-9);
  Pump();
  EXPECT_EQ(F->ZoomCB->Text(), "125%");

  F->NextB->Click();
  EXPECT_EQ(P->PageNo(), 2);
  EXPECT_EQ(F->StatusBar->Panels(0)->Text(), "Page 2 of 3");
  EXPECT_EQ(F->PageE->Text(), "2");
  for (const char* Typed : {"3", "", "99"}) {
    F->PageE->SetText(Typed);
    char32_t Enter = U'\r';
    F->PageEKeyPress(F->PageE, Enter);
    EXPECT_EQ(P->PageNo(), 3) << Typed;
    EXPECT_EQ(F->PageE->Text(), "3") << Typed;
  }
  F->FirstB->Click();
  EXPECT_EQ(F->StatusBar->Panels(0)->Text(), "Page 1 of 3");
  Shot(F, "preview_window");
}

// Which tool-bar items the preview options' Buttons show, and the right-button menu made of them.
TEST_F(PreviewWindowTest, ButtonsFollowThePreviewOptions) {
  struct Case {
    TrptPreviewButtons Buttons;
    std::vector<std::string> Shown;
  } Cases[] = {
      {TrptPreviewButtons{pbPrint, pbZoom},
       {"PrintB", "ZoomPlusB", "Sep3", "ZoomMinusB", "FullScreenBtn", "Sep1", "CancelB"}},
      {TrptPreviewButtons{pbPrint, pbZoom, pbNoFullScreen}, {"PrintB", "ZoomPlusB", "Sep3", "ZoomMinusB", "Sep1", "CancelB"}},
      {TrptPreviewButtons{pbNavigator, pbPageSetup, pbNoClose},
       {"PageSettingsB", "Sep2", "FirstB", "PriorB", "Sep4", "NextB", "LastB", "Sep5"}},
      {TrptPreviewButtons{pbLoad, pbSave, pbFind, pbOutline, pbEdit},
       {"OpenB", "SaveB", "FindB", "OutlineB", "ThumbB", "DesignerB", "Sep2", "CancelB"}},
  };
  const char* Items[] = {"PrintB", "OpenB",  "SaveB",     "ExportB",       "PdfB",      "EmailB", "FindB",
                         "Sep1",   "ZoomPlusB", "Sep3",   "ZoomMinusB",    "FullScreenBtn", "Sep2", "OutlineB",
                         "ThumbB", "PageSettingsB", "DesignerB", "Sep5", "FirstB", "PriorB", "Sep4",
                         "NextB",  "LastB",  "CancelB"};
  for (const Case& C : Cases) {
    Report->PreviewOptions()->Buttons = C.Buttons;
    TrptPreviewForm* F = Open();
    ASSERT_NE(F, nullptr);
    for (const char* Name : Items) {
      auto* Item = dynamic_cast<TControl*>(F->FindComponent(Name));
      ASSERT_NE(Item, nullptr) << Name;
      bool Want = std::find(C.Shown.begin(), C.Shown.end(), Name) != C.Shown.end();
      EXPECT_EQ(F->ItemVisible(Item), Want) << Name << " of " << C.Buttons.Bits();
    }
    if (C.Buttons.Contains(pbPrint)) {
      ASSERT_NE(F->MenuItemOf(F->PrintB), nullptr);
      EXPECT_EQ(F->MenuItemOf(F->PrintB)->Caption(), "Print");
      ASSERT_NE(F->MenuItemOf(F->ZoomMinusB), nullptr);  // before the second separator
      EXPECT_EQ(F->MenuItemOf(F->FirstB), nullptr);      // after it
      Shot(F, C.Buttons.Contains(pbNoFullScreen) ? "preview_window_print_zoom_no_full_screen"
                                                 : "preview_window_print_zoom");
    }
    F->Close();  // the window frees itself and unbinds the report
    Pump();
    EXPECT_EQ(Report->PreviewWindow, nullptr);
  }
}

// With MDIChild the preview window is a child of the MDI main window's client and minimizes to
// an icon there; without it, a modal preview minimizes the whole program (the main window goes
// to the taskbar) and a modeless one minimizes itself. An MDI child cannot be modal, nor be made
// without an MDI main window: the show step says so and leaves no window behind.
TEST_F(PreviewWindowTest, MdiChildPreviewLivesInTheMainWindowAndMinimizesThere) {
  auto* Main = new TForm(Application);
  Application->SetMainForm(Main);
  Main->SetCaption("Главное окно");
  Main->SetBounds(10, 10, 1100, 900);
  Main->SetFormStyle(TFormStyle::fsMDIForm);
  Main->Show();
  Pump();
  struct Case {
    bool MDIChild, Modal;
    TFormStyle Style;
    bool MainIconic, PreviewIconic;
  } Cases[] = {
      {false, true, TFormStyle::fsNormal, true, false},
      {false, false, TFormStyle::fsNormal, false, true},
      {true, false, TFormStyle::fsMDIChild, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "MDIChild " << C.MDIChild << ", Modal " << C.Modal);
    Report->PreviewOptions()->MDIChild = C.MDIChild;
    Report->PreviewOptions()->Modal = C.Modal;
    // the window as the show step makes it, shown without its modal loop
    TrptCustomPreview* Control = nullptr;
    auto* F = dynamic_cast<TrptPreviewForm*>(ReportWindowHooks().CreatePreviewWindow(Report.get(), Control));
    ASSERT_NE(F, nullptr);
    F->Show();
    Report->TimerPrepare();
    Pump();
    EXPECT_EQ(F->FormStyle(), C.Style);
    EXPECT_EQ(GetParent(F->Handle()) == Main->ClientHandle(), C.MDIChild);
    EXPECT_EQ(Main->ActiveMDIChild() == F, C.MDIChild);
    EXPECT_EQ((GetWindowLongA(F->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, !C.MDIChild && !C.Modal);
    EXPECT_TRUE(GetWindowLongA(F->PageE->Handle(), GWL_STYLE) & ES_NUMBER) << "the page box takes digits only";
    if (C.MDIChild) Shot(Main, "preview_mdi_child");
    SendMessageA(F->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    EXPECT_EQ(IsIconic(Main->Handle()) != 0, C.MainIconic);
    EXPECT_EQ(IsIconic(F->Handle()) != 0, C.PreviewIconic);
    ShowWindow(Main->Handle(), SW_RESTORE);
    delete F;
    Pump();
    EXPECT_EQ(Report->PreviewWindow, nullptr);
  }

  Report->PreviewOptions()->MDIChild = true;
  Report->PreviewOptions()->Modal = true;
  EXPECT_THROW(Report->ShowReport(), EInvalidOperation);
  EXPECT_EQ(Report->PreviewWindow, nullptr);
  EXPECT_EQ(Report->Preview(), nullptr);
  EXPECT_EQ(Main->MDIChildCount(), 0);
  Report->PreviewOptions()->Modal = false;
  Main->SetFormStyle(TFormStyle::fsNormal);
  EXPECT_THROW(Report->ShowReport(), EInvalidOperation);
  EXPECT_EQ(Report->PreviewWindow, nullptr);
  EXPECT_EQ(Report->Preview(), nullptr);
  // the report shows again once there is somewhere to show it
  Report->PreviewOptions()->MDIChild = false;
  TrptPreviewForm* F = Open();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->FormStyle(), TFormStyle::fsNormal);
  F->Close();
  Pump();
}

// While the report is prepared, the commands that need the pages are off and the close button
// cancels; afterwards they are on again and the button closes.
TEST_F(PreviewWindowTest, CommandsWaitForThePreparation) {
  struct Seen {
    bool Print, Open, Save, Find, PageSettings;
    std::string Close;
  };
  std::vector<Seen> During;
  TrptPreviewForm* F = nullptr;
  Report->OnProgress = [&](TrptReport*, TrptProgressType, int) {
    if (!F) return;
    During.push_back({F->PrintB->Enabled(), F->OpenB->Enabled(), F->SaveB->Enabled(), F->FindB->Enabled(),
                      F->PageSettingsB->Enabled(), F->CancelB->Caption()});
  };
  Report->ShowReport();
  F = dynamic_cast<TrptPreviewForm*>(Report->PreviewWindow);
  ASSERT_NE(F, nullptr);
  Report->TimerPrepare();
  Pump();
  ASSERT_FALSE(During.empty());
  for (const Seen& S : During) EXPECT_FALSE(S.Print || S.Open || S.Save || S.Find || S.PageSettings);
  EXPECT_EQ(During.back().Close, "Cancel");  // from the first prepared page on
  EXPECT_TRUE(F->PrintB->Enabled() && F->OpenB->Enabled() && F->SaveB->Enabled() && F->FindB->Enabled() &&
              F->PageSettingsB->Enabled());
  EXPECT_EQ(F->CancelB->Caption(), "Close");
  // Closing is refused only while preparing; Escape closes, and the window frees itself.
  bool Freed = false;
  Report->OnClosePreview = [&](TrptReport*) { Freed = true; };
  WORD Key = VK_ESCAPE;
  F->FormKeyDown(F, Key, TShiftState());
  Pump();
  EXPECT_TRUE(Freed);
  EXPECT_EQ(Report->PreviewWindow, nullptr);
}

// The show step prepares the report from a timer; a report prepared before that timer is due
// (the printout windows' print button, a caller that prepares at once) is not prepared again by
// it: the preview keeps its pages and the page it was turned to.
TEST_F(PreviewWindowTest, APreparationBeforeTheShowStepsTimerTakesItsPlace) {
  for (const bool PreparedAtOnce : {false, true}) {
    SCOPED_TRACE(PreparedAtOnce ? "prepared at once" : "prepared by the timer");
    Report->ShowReport();
    auto* F = dynamic_cast<TrptPreviewForm*>(Report->PreviewWindow);
    ASSERT_NE(F, nullptr);
    if (PreparedAtOnce) {
      ASSERT_TRUE(Report->Prepare(true));
      Pump();
      F->Preview()->SetPageNo(2);
    }
    AdvanceMessageClock(1000);
    Pump();
    EXPECT_EQ(F->Preview()->PageCount(), 3);
    EXPECT_EQ(F->Preview()->PageNo(), PreparedAtOnce ? 2 : 1);
    delete F;
    Pump();
  }
}

// The find dialog's text is searched from the current page on; printing goes to the file.
TEST_F(PreviewWindowTest, FindsTextAndPrintsToAFile) {
  TrptPreviewForm* F = Open();
  ASSERT_NE(F, nullptr);
  PreviewDialogHooks().RunSearchDialog = [](TrptSearchRequest& R) {
    R.Text = "record 2";
    R.CaseSensitive = false;
    R.FromTop = true;
    return true;
  };
  F->FindB->Click();
  EXPECT_TRUE(PreviewSearch().Found);
  EXPECT_EQ(F->Preview()->Workspace()->LastFoundPage, 1);
  // The view went down to the hit on the second page (its bottom 20 pixels above the view's).
  EXPECT_GT(F->Preview()->Workspace()->VPos(), 1123 - F->Preview()->Workspace()->ClientHeight());
  Shot(F, "preview_window_found");

  std::string Pdf = (std::filesystem::temp_directory_path() / ("orvalin_preview_" + std::to_string(getpid()) + ".pdf")).string();
  TrptPrintOptions* O = Report->PrintOptions();
  O->Printer = PDF_FILE_PRINTER;
  O->OutputFile = Pdf;
  O->ShowDialog = false;
  F->PrintB->Click();
  std::string Text = testsupport::RunCommand("pdftotext '" + Pdf + "' -");
  for (const char* Want : {"Record 1", "Record 2", "Record 3"}) EXPECT_NE(Text.find(Want), std::string::npos) << Text;
  std::filesystem::remove(Pdf);
}

}  // namespace
