// The preview control on the headless screen: paging, zoom, scrolling, keys, mouse, painting,
// text search and the progress of a preparation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "preview_fixture.h"
#include "classlib/typinfo.h"
#include "platform/core/synch.h"
#include "report/resources.h"

namespace {

TEST_F(PreviewTest, PageNumbersAreClampedAndEverySetReportsThePage) {
  MakePages(3);
  Show();
  std::vector<int> Seen;
  Preview->OnPageChanged = [&](TrptPreview* Sender, int32_t No) {
    EXPECT_EQ(Sender, Preview);
    Seen.push_back(No);
  };
  struct Case {
    int Set, Expected;
  } Cases[] = {{99, 3}, {0, 1}, {-5, 1}, {2, 2}, {2, 2}};
  for (const Case& C : Cases) {
    Seen.clear();
    Preview->SetPageNo(C.Set);
    EXPECT_EQ(Preview->PageNo(), C.Expected) << C.Set;
    ASSERT_FALSE(Seen.empty()) << C.Set;  // also when the number did not change
    EXPECT_EQ(Seen.back(), C.Expected);
  }
  Preview->LastPage();
  EXPECT_EQ(Preview->PageNo(), 3);
  Preview->PriorPage();
  EXPECT_EQ(Preview->PageNo(), 2);
  Preview->FirstPage();
  EXPECT_EQ(Preview->PageNo(), 1);
}

TEST_F(PreviewTest, FormLayoutsMakeThePreviewByItsName) {
  TObject* O = CreateObjectByName("TrptPreview", Form);
  auto* P = dynamic_cast<TrptPreview*>(O);
  ASSERT_TRUE(P);
  EXPECT_EQ(GetOrdProp(P, "ActiveFrameColor"), 0x804020);
  EXPECT_EQ(GetOrdProp(P, "BackColor"), 0x808080);
  EXPECT_TRUE(P->UseReportHints);
  EXPECT_EQ(P->PageNo(), 1);
  EXPECT_EQ(double(P->Zoom()), 1.0);
  EXPECT_EQ(P->ZoomMode(), zmDefault);
  SetOrdProp(P, "OutlineWidth", 150);
  EXPECT_EQ(P->OutlineWidth(), 150);
  EXPECT_EQ(P->Thumbnails()->Width(), 150);
  delete P;
}

TEST_F(PreviewTest, WithoutPreparedPagesNothingBreaks) {
  // Unbound: no pages, page number 0, commands that need pages do nothing.
  Preview->SetPageNo(5);
  EXPECT_EQ(Preview->PageNo(), 0);
  EXPECT_EQ(Preview->PageCount(), 0);
  Preview->UpdatePages();
  Preview->SetZoomMode(zmWholePage);
  Preview->NextPage();
  Preview->Print();
  Preview->AddPage();
  Preview->DeletePage();
  Preview->FindNext();
  Preview->MouseWheelScroll(-120, false, false);
  Main()->Invalidate();
  Pump();
  // Only the background is painted.
  EXPECT_EQ(AreaPixel(Main()->ClientWidth() / 2, Main()->ClientHeight() / 2), 0x808080u);
  // Bound to a report that prepared nothing yet.
  Report->SetPreview(Preview);
  EXPECT_EQ(Preview->PageCount(), 0);
  Preview->SetPageNo(2);
  EXPECT_EQ(Preview->PageNo(), 0);
}

TEST_F(PreviewTest, ZoomIsClampedAndTheWheelZoomsOrScrolls) {
  MakePages(3);
  Show();
  Preview->SetZoomMode(zmPageWidth);
  Preview->SetZoom(0.2L);
  EXPECT_EQ(double(Preview->Zoom()), 0.25);
  EXPECT_EQ(Preview->ZoomMode(), zmDefault);
  Preview->SetZoom(7);  // no upper limit
  EXPECT_EQ(double(Preview->Zoom()), 7.0);
  EXPECT_EQ(Main()->PageList().Item(0).Width, 794 * 7);

  // The wheel with Ctrl moves the zoom by a tenth per event, never below 0.3.
  struct Case {
    long double From;
    int Delta;
    double To;
  } Cases[] = {{0.35L, -120, 0.3}, {0.3L, -360, 0.3}, {1, 120, 1.1}, {1, -1, 0.9}};
  for (const Case& C : Cases) {
    Preview->SetZoom(C.From);
    Preview->MouseWheelScroll(C.Delta, false, true);
    EXPECT_NEAR(double(Preview->Zoom()), C.To, 1e-9) << double(C.From) << " " << C.Delta;
  }

  // Without Ctrl one event moves 20 pixels, however large the delta; forward moves up.
  Preview->SetZoom(1);
  Main()->SetVPos(100);
  Preview->MouseWheelScroll(-360, false, false);
  EXPECT_EQ(Main()->VPos(), 120);
  Preview->MouseWheelScroll(-120, false, false);
  EXPECT_EQ(Main()->VPos(), 140);
  Preview->MouseWheelScroll(1, false, false);
  EXPECT_EQ(Main()->VPos(), 120);
  Preview->SetZoom(2);  // wider than the area: horizontal scrolling
  Preview->MouseWheelScroll(-120, true, false);
  EXPECT_EQ(Main()->HPos(), 20);
}

TEST_F(PreviewTest, WholePageAndPageWidthFitThePageToTheArea) {
  MakePages(2);
  Show();
  const int Sb = GetSystemMetrics(SM_CXVSCROLL);
  // A4 portrait (794 x 1123) in an area wider than high: the height decides.
  Preview->SetZoomMode(zmWholePage);
  EXPECT_NEAR(double(Preview->Zoom()), (Main()->Height() - 26) / 1123.0, 1e-9);
  EXPECT_LT(Main()->PageList().Item(0).Height, Main()->ClientHeight());
  Preview->SetZoomMode(zmPageWidth);
  EXPECT_NEAR(double(Preview->Zoom()), (Main()->Width() - Sb - 26) / 794.0, 1e-9);
  EXPECT_EQ(Main()->PageList().Item(0).Width, int(std::nearbyint(794 * Preview->Zoom())));

  // A landscape page in a tall control: the width decides.
  Form->SetBounds(20, 20, 500, 900);
  Page->SetOrientation(TPrinterOrientation::poLandscape);
  ASSERT_TRUE(Report->Prepare());
  Pump();
  Preview->SetZoomMode(zmWholePage);
  EXPECT_NEAR(double(Preview->Zoom()), (Main()->Width() - Sb - 26) / 1123.0, 1e-9);
}

TEST_F(PreviewTest, ScrollBarsMoveTheViewWithinItsRangeAndScrollingMovesTheCurrentPage) {
  MakePages(3);
  Show();
  TrptPreviewWorkspace* A = Main();
  EXPECT_EQ(A->VRange(), A->PageList().GetMaxBounds().Y + 10);
  EXPECT_EQ(A->VPageSize(), A->ClientHeight());
  const int Bottom = A->VRange() - A->VPageSize();
  struct Case {
    int Code;
    int Expected;
  } Cases[] = {{SB_LINEDOWN, 8}, {SB_PAGEDOWN, 308}, {SB_LINEUP, 300}, {SB_BOTTOM, Bottom}, {SB_PAGEDOWN, Bottom},
               {SB_TOP, 0}, {SB_LINEUP, 0}};
  for (const Case& C : Cases) {
    SendMessageA(A->Handle(), WM_VSCROLL, MAKEWPARAM(C.Code, 0), 0);
    EXPECT_EQ(A->VPos(), C.Expected) << C.Code;
  }
  // Narrower than the area: no horizontal range, every position clamps to 0.
  ASSERT_LT(A->HRange(), A->HPageSize());
  SendMessageA(A->Handle(), WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(A->HPos(), 0);
  A->SetHPos(50);
  EXPECT_EQ(A->HPos(), 0);

  // The page at the top of the view becomes the current page.
  A->SetVPos(A->PageList().Item(1).Top - 10);
  EXPECT_EQ(Preview->PageNo(), 2);
  Preview->SetPageNo(3);
  EXPECT_EQ(A->VPos(), std::min(Bottom, A->PageList().Item(2).Top - 10));
}

TEST_F(PreviewTest, KeysScrollPageAndSearch) {
  MakePages(3);
  Show();
  int Searches = 0;
  PreviewDialogHooks().RunSearchDialog = [&](TrptSearchRequest&) {
    ++Searches;
    return false;
  };
  Preview->SetFocus();
  Pump();
  auto Key = [](UINT Vk, bool Ctrl = false) {
    if (Ctrl) InjectKey(VK_CONTROL, true);
    InjectKey(Vk, true);
    InjectKey(Vk, false);
    if (Ctrl) InjectKey(VK_CONTROL, false);
    Pump();
  };
  Key(VK_DOWN);
  EXPECT_EQ(Main()->VPos(), 8);
  Key(VK_NEXT);
  EXPECT_EQ(Main()->VPos(), 308);
  Key(VK_UP);
  EXPECT_EQ(Main()->VPos(), 300);
  Key(VK_NEXT, true);
  EXPECT_EQ(Preview->PageNo(), 2);
  Key(VK_END);
  EXPECT_EQ(Preview->PageNo(), 3);
  Key(VK_PRIOR, true);
  EXPECT_EQ(Preview->PageNo(), 2);
  Key(VK_HOME);
  EXPECT_EQ(Preview->PageNo(), 1);
  Key('F', true);
  EXPECT_EQ(Searches, 1);
  // Without the find button in the options, Ctrl+F does nothing.
  Report->PreviewOptions()->Buttons.Exclude(pbFind);
  Key('F', true);
  EXPECT_EQ(Searches, 1);
}

TEST_F(PreviewTest, TheHandDragsTheViewAndClicksSelectPages) {
  MakePages(3);
  Show();
  Preview->SetZoom(0.5L);  // pages side by side would share a row; 0.5 keeps one row of three
  Preview->SetZoom(1);
  TrptPreviewWorkspace* A = Main();
  A->SetVPos(200);
  TObject* DownSender = nullptr;
  Preview->OnMouseDown = [&](TObject* S, TMouseButton, TShiftState, int, int) { DownSender = S; };
  const int X = A->ClientWidth() / 2, Y = 300;
  InjectMouseMove(ScreenOf(A, X, Y));
  InjectMouseButton(ScreenOf(A, X, Y), TInputButton::Left, true);
  InjectMouseMove(ScreenOf(A, X, Y - 120));
  InjectMouseButton(ScreenOf(A, X, Y - 120), TInputButton::Left, false);
  Pump();
  EXPECT_EQ(A->VPos(), 320);  // the page follows the hand
  EXPECT_EQ(DownSender, A);

  // A click in the thumbnails selects the page and scrolls the main area to it.
  Preview->SetThumbnailVisible(true);
  Pump();
  TrptPreviewWorkspace* T = Preview->Thumbnails();
  ASSERT_TRUE(T->Visible());
  ASSERT_EQ(T->PageList().Count(), 3);
  const TrptPageItem& Third = T->PageList().Item(2);
  POINT P = ScreenOf(T, Third.Left + 5 - T->HPos(), Third.Top + 5 - T->VPos());
  InjectMouseMove(P);
  InjectMouseButton(P, TInputButton::Left, true);
  InjectMouseButton(P, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(Preview->PageNo(), 3);
  EXPECT_EQ(A->VPos(), std::min(A->VRange() - A->VPageSize(), A->PageList().Item(2).Top - 10));

  // A double click on a page reaches the control's OnDblClick; clicks reach its OnClick.
  int Clicks = 0, Doubles = 0;
  Preview->OnClick = [&](TObject* S) {
    EXPECT_EQ(S, Preview);
    ++Clicks;
  };
  Preview->OnDblClick = [&](TObject* S) {
    EXPECT_EQ(S, Preview);
    ++Doubles;
  };
  POINT M = ScreenOf(A, A->PageList().Item(0).Left + 50, 60);
  A->SetVPos(0);
  InjectMouseMove(M);
  for (int I = 0; I < 2; ++I) {
    InjectMouseButton(M, TInputButton::Left, true);
    InjectMouseButton(M, TInputButton::Left, false);
  }
  Pump();
  EXPECT_EQ(Clicks, 2);
  EXPECT_EQ(Doubles, 1);
  EXPECT_EQ(Preview->PageNo(), 1);
}

TEST_F(PreviewTest, AClickOnAPageLinkGoesToThatPage) {
  MakePages(3);
  auto* Link = Memo("Link", "to the last page", 60, 0);
  Link->URL = "@3";
  Show();
  TrptPreviewWorkspace* A = Main();
  const TrptPageItem& First = A->PageList().Item(0);
  TrptComponent* OnPage = Report->PreviewPages->GetPage(0)->FindObject("Link");
  ASSERT_TRUE(OnPage);
  // Inside the link, below the 10 mm margins.
  const int X = First.Left + int(10 * fr01cm + OnPage->AbsLeft()) + 20;
  const int Y = First.Top + int(10 * fr01cm + OnPage->AbsTop()) + 5;
  POINT P = ScreenOf(A, X, Y);
  InjectMouseMove(P);
  Pump();
  EXPECT_EQ(A->Cursor(), crHandPoint);  // a link shows the pointing hand
  InjectMouseButton(P, TInputButton::Left, true);
  InjectMouseButton(P, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(Preview->PageNo(), 3);
}

TEST_F(PreviewTest, ADoubleClickOnAnObjectClicksItThenDoubleClicksIt) {
  MakePages(1);
  Show();
  std::vector<std::string> Seen;
  Report->OnClickObject = [&](TrptComponent* V, int, int, bool&) { Seen.push_back("click " + V->Name()); };
  Report->OnDblClickObject = [&](TrptComponent* V, int, int, bool&) { Seen.push_back("double " + V->Name()); };
  TrptPreviewWorkspace* A = Main();
  TrptComponent* Row = Report->PreviewPages->GetPage(0)->FindObject("Row");
  ASSERT_TRUE(Row);
  const TrptPageItem& P = A->PageList().Item(0);
  POINT At = ScreenOf(A, P.Left + int(10 * fr01cm + Row->AbsLeft()) + 10, P.Top + int(10 * fr01cm + Row->AbsTop()) + 5);
  InjectMouseMove(At);
  for (int I = 0; I < 2; ++I) {
    InjectMouseButton(At, TInputButton::Left, true);
    InjectMouseButton(At, TInputButton::Left, false);
  }
  Pump();
  EXPECT_EQ(Seen, (std::vector<std::string>{"click Row", "double Row"}));
}

TEST_F(PreviewTest, PagesArePaintedOnTheBackgroundWithTheCurrentPageFramed) {
  MakePages(2);
  Show();
  Preview->SetZoom(0.5L);
  Pump();
  TrptPreviewWorkspace* A = Main();
  const TrptPageItem& P = A->PageList().Item(0);
  EXPECT_EQ(AreaPixel(P.Left + 30, P.Top + 400), 0xFFFFFFu);  // paper
  EXPECT_EQ(AreaPixel(P.Left - 8, P.Top + 100), 0x808080u);   // background beside the page
  EXPECT_EQ(AreaPixel(P.Left - 1, P.Top + 100), 0x204080u);   // the current page's frame (0x804020 is BGR)
  // The frame follows the current page.
  Preview->SetPageNo(2);
  Pump();
  const TrptPageItem& Q = A->PageList().Item(1);
  EXPECT_EQ(AreaPixel(Q.Left - 1, Q.Top - A->VPos() + 100), 0x204080u);
  // While locked, the area shows the background only.
  Preview->Lock();
  A->Invalidate();
  Pump();
  EXPECT_EQ(AreaPixel(Q.Left + 30, Q.Top - A->VPos() + 100), 0x808080u);
  Preview->Unlock();
  Pump();
  EXPECT_EQ(AreaPixel(Q.Left + 30, Q.Top - A->VPos() + 400), 0xFFFFFFu);
}

TEST_F(PreviewTest, OutlineLeadsToThePagesOfItsEntries) {
  MakePages(3);
  Band->OutlineText = "Recs.\"N\"";
  Show();
  TTreeView* Tree = Preview->OutlineTree();
  ASSERT_EQ(Tree->Items()->Count(), 3);
  EXPECT_EQ(Tree->Items()->Item(2)->Text(), "3");
  EXPECT_EQ(Tree->Items()->Item(2)->ImageIndex(), 3);
  Preview->SetOutlineVisible(true);
  EXPECT_TRUE(Form->Called("Outline:down"));
  EXPECT_FALSE(Preview->ThumbnailVisible());
  Tree->SetSelected(Tree->Items()->Item(1));
  Tree->OnClick(Tree);
  EXPECT_EQ(Preview->PageNo(), 2);
  Preview->SetThumbnailVisible(true);
  EXPECT_FALSE(Preview->OutlineVisible());
  EXPECT_TRUE(Form->Called("Thumbs:down"));
}

// A preview control on a right-to-left form of its own (no preview window) mirrors itself when
// bound: the outline stands right of the pages, only under a right-to-left locale with mirrored
// alignment.
TEST_F(PreviewTest, ARightToLeftControlOutsideThePreviewWindowFlipsItsParts) {
  struct TBack {
    bool Was = SysLocale.MiddleEast;
    ~TBack() { SysLocale.MiddleEast = Was; }
  } back;
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    bool OutlineAtRight;
  } Cases[] = {
      {false, TBiDiMode::bdRightToLeft, false},
      {true, TBiDiMode::bdRightToLeftNoAlign, false},
      {true, TBiDiMode::bdRightToLeft, true},
  };
  MakePages(2);
  Band->OutlineText = "Recs.\"N\"";
  Report->PreviewOptions()->OutlineVisible = true;
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "middle east " << C.MiddleEast << ", mode " << int(C.Mode));
    SysLocale.MiddleEast = C.MiddleEast;
    TForm Own(nullptr);
    Own.SetBounds(40, 40, 700, 500);
    Own.SetBiDiMode(C.Mode);
    auto* P = new TrptPreview(&Own);
    P->SetParent(&Own);
    P->SetAlign(alClient);
    Own.Show();
    Report->SetPreview(P);
    ASSERT_TRUE(Report->Prepare()) << Report->Errors.Text();
    Pump();
    ASSERT_TRUE(P->OutlineTree()->Visible());
    const int tree = P->OutlineTree()->ClientToScreen(TPoint(0, 0)).X;
    const int pages = P->Workspace()->ClientToScreen(TPoint(0, 0)).X;
    EXPECT_EQ(tree > pages, C.OutlineAtRight) << "tree at " << tree << ", pages at " << pages;
    Report->SetPreview(Preview);
  }
}

// ---- text search

class PreviewSearchTest : public PreviewTest {
protected:
  void SetUp() override {
    PreviewTest::SetUp();
    // Page 1: "ab" and "c" drawn apart; page 2: "xABCx" and "abc"; page 3: "Вектор ABC".
    MakePages(3, [](int Rec) -> std::vector<std::string> {
      if (Rec == 0) return {"ab", "c"};
      if (Rec == 1) return {"xABCx", "abc"};
      return {"Вектор ABC", ""};
    });
    Show();
    PreviewDialogHooks().RunSearchDialog = [this](TrptSearchRequest& R) {
      R = Request;
      return true;
    };
  }
  // Runs the search; a message box is read and closed, and its texts kept in Boxes.
  void Find(const std::string& Text, bool Case, bool FromTop) {
    Request = {Text, Case, FromTop};
    WatchBoxes();
    Preview->Find();
    Pump();
  }
  void FindNext() {
    WatchBoxes();
    Preview->FindNext();
    Pump();
  }
  static std::vector<std::string> Boxes;
  static BOOL CollectText(HWND W, LPARAM Out) {
    char Buf[256] = {};
    GetWindowTextA(W, Buf, sizeof Buf);
    if (Buf[0]) *reinterpret_cast<std::string*>(Out) += std::string(Buf) + "|";
    return TRUE;
  }
  static void CloseBox(HWND, UINT, UINT_PTR Id, DWORD) {
    HWND W = GetActiveWindow();
    char Class[64] = {};
    if (!W || !GetClassNameA(W, Class, sizeof Class) || std::string(Class) != "#32770") return;
    KillTimer(nullptr, Id);
    std::string Text;
    EnumChildWindows(W, CollectText, LPARAM(&Text));
    Boxes.push_back(Text);
    PostMessageA(W, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  void WatchBoxes() {
    Boxes.clear();
    KillTimer(nullptr, BoxTimer);
    BoxTimer = SetTimer(nullptr, 0, 20, CloseBox);
  }
  void TearDown() override {
    KillTimer(nullptr, BoxTimer);
    PreviewTest::TearDown();
  }
  bool SaidNotFound() const { return Boxes.size() == 1 && Boxes[0].find("Text not found") != std::string::npos; }
  UINT_PTR BoxTimer = 0;
  int FoundPage() { return PreviewSearch().Found ? Main()->LastFoundPage + 1 : 0; }
  TrptSearchRequest Request;
};
std::vector<std::string> PreviewSearchTest::Boxes;

TEST_F(PreviewSearchTest, EachTextRecordIsSearchedOnItsOwn) {
  struct Case {
    const char* Text;
    bool CaseSensitive;
    bool FromTop;
    int StartPage;
    int Expected;  // 1-based page of the hit, 0 for none
  } Cases[] = {
      {"abc", false, true, 3, 2},   // xABCx, from the top whatever the current page
      {"ABC", true, true, 1, 2},
      {"abC", true, true, 1, 0},    // exactly as typed
      {"bc", false, false, 1, 2},   // "ab" and "c" drawn apart are not one text
      {"вектор", false, false, 1, 3},  // letters of any script change case
      {"abc", false, false, 3, 3},  // from the current page on
      {"Record 1", false, false, 2, 0},
  };
  for (const Case& C : Cases) {
    Preview->SetPageNo(C.StartPage);
    Find(C.Text, C.CaseSensitive, C.FromTop);
    EXPECT_EQ(FoundPage(), C.Expected) << C.Text;
    EXPECT_EQ(SaidNotFound(), C.Expected == 0) << C.Text;
    if (!C.Expected) {
      EXPECT_EQ(Main()->LastFoundPage, 3) << C.Text;  // F3 keeps saying so until a new Find
    }
  }
}

TEST_F(PreviewSearchTest, FindNextContinuesOnThePageThenOnTheNextOnes) {
  Find("abc", false, true);
  ASSERT_EQ(FoundPage(), 2);
  const int FirstTop = PreviewSearch().FoundTop;
  Preview->FindNext();
  ASSERT_EQ(FoundPage(), 2);  // "abc" below "xABCx" on the same page
  EXPECT_GT(PreviewSearch().FoundTop, FirstTop);
  Preview->FindNext();
  EXPECT_EQ(FoundPage(), 3);
  FindNext();
  EXPECT_EQ(FoundPage(), 0);
  EXPECT_TRUE(SaidNotFound());
  const int View = Main()->VPos();
  FindNext();  // until a new Find, F3 says so again and the view stays
  EXPECT_TRUE(SaidNotFound());
  EXPECT_EQ(Main()->VPos(), View);
}

TEST_F(PreviewSearchTest, F3AfterACancelledFindSearchesTheLastTextOn) {
  Find("abc", false, true);
  ASSERT_EQ(FoundPage(), 2);
  const int FirstTop = PreviewSearch().FoundTop;
  PreviewDialogHooks().RunSearchDialog = [](TrptSearchRequest&) { return false; };
  Preview->Find();
  EXPECT_TRUE(Preview->FindNextAllowed());
  Preview->SetFocus();
  Pump();
  InjectKey(VK_F3, true);
  InjectKey(VK_F3, false);
  Pump();
  EXPECT_EQ(FoundPage(), 2);
  EXPECT_GT(PreviewSearch().FoundTop, FirstTop);
  // A new layout (here a new zoom) ends F3 until the next Find.
  Preview->SetZoom(1.5L);
  EXPECT_FALSE(Preview->FindNextAllowed());
}

TEST_F(PreviewSearchTest, TheHitIsScrolledIntoViewAndShownInverted) {
  Preview->SetZoom(2);
  Pump();
  Find("Вектор", false, true);
  ASSERT_EQ(FoundPage(), 3);
  TrptPreviewWorkspace* A = Main();
  const TrptPageItem& P = A->PageList().Item(2);
  const TrptSearchState& S = PreviewSearch();
  const int Bottom = P.Top + int(std::nearbyint(S.FoundBottom * 2.0));
  EXPECT_GE(Bottom, A->VPos());
  EXPECT_LE(Bottom, A->VPos() + A->ClientHeight());
  // The column left of the text is white paper, drawn inverted.
  const int X = P.Left - A->HPos() + int(std::nearbyint(S.FoundLeft * 2.0)) - 1;
  const int Y = P.Top - A->VPos() + int(std::nearbyint(S.FoundTop * 2.0)) + 1;
  EXPECT_EQ(AreaPixel(X, Y), 0x000000u);
}

// ---- preparation

TEST_F(PreviewTest, DuringPreparationOnlyTheFirstFiftyPagesShowAndCommandsWait) {
  MakePages(60);
  const std::string File = ::testing::TempDir() + "preview_running.vpr";
  std::remove(File.c_str());
  int MostShown = 0;
  bool RunningSeen = false;
  Report->OnProgress = [&](TrptReport*, TrptProgressType, int Progress) {
    RunningSeen = RunningSeen || Preview->Running();
    MostShown = std::max(MostShown, Main()->PageList().Count());
    if (Progress == 30) {
      Preview->SaveToFile(File);  // refused while running
      Preview->AddPage();
      Preview->Clear();
    }
  };
  Report->OnProgressStop = [&](TrptReport*, TrptProgressType, int) {
    MostShown = std::max(MostShown, Main()->PageList().Count());
  };
  Show();
  EXPECT_TRUE(RunningSeen);
  EXPECT_EQ(MostShown, 50);
  EXPECT_FALSE(Preview->Running());
  EXPECT_EQ(Preview->PageCount(), 60);
  EXPECT_EQ(Main()->PageList().Count(), 60);
  EXPECT_EQ(Preview->Thumbnails()->PageList().Count(), 60);
  EXPECT_FALSE(std::ifstream(File).good());
  // The window was told: buttons at the start, "Cancel" at the first page, "Close" at the end.
  const std::vector<std::string>& C = Form->Calls;
  auto At = [&](const std::string& S) { return std::find(C.begin(), C.end(), S) - C.begin(); };
  EXPECT_LT(At("UpdateControls"), At("Close:Cancel"));
  EXPECT_LT(At("Close:Cancel"), At("Close:Close"));
  EXPECT_TRUE(Form->Called("ClearProgressText"));
  EXPECT_EQ(C.back(), "UpdateControls");
}

TEST_F(PreviewTest, ASlowSecondPageMakesThePageEventsComeEveryFifthPage) {
  MakePages(30);
  int Index = -1;
  std::vector<int> Events;
  Report->OnProgress = [&](TrptReport*, TrptProgressType, int Progress) {
    Index = Progress - 1;  // the page the control is about to hear of
    if (Index == 1) SetTickCountBias(1000);  // the second page took a second
  };
  Preview->OnPageChanged = [&](TrptPreview*, int32_t) {
    if (Preview->Running() && Index >= 2) Events.push_back(Index);
  };
  Show();
  SetTickCountBias(0);
  EXPECT_EQ(Events, (std::vector<int>{5, 10, 15, 20, 25}));
}

TEST_F(PreviewTest, RefreshWithFewerPagesLandsOnTheFirstPage) {
  MakePages(3);
  Show();
  Preview->SetPageNo(3);
  Records->RangeEndCount = 1;
  Preview->RefreshReport();
  EXPECT_EQ(Preview->PageCount(), 1);
  EXPECT_EQ(Preview->PageNo(), 1);
  EXPECT_FALSE(Preview->Locked());
  EXPECT_FALSE(Main()->Locked);
  // A refresh with as many pages stays where it was.
  Records->RangeEndCount = 3;
  Preview->RefreshReport();
  Preview->SetPageNo(2);
  Main()->SetVPos(Main()->VPos() + 30);
  const int V = Main()->VPos();
  Preview->RefreshReport();
  EXPECT_EQ(Preview->PageNo(), 2);
  EXPECT_EQ(Main()->VPos(), V);
}

}  // namespace
