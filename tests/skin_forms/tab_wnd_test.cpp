// Tab and page-control adapters: the tab rectangles and rows, the page area and the tabs painted
// from the skin (the selected tab over the cache, never in it), the tab scroller's adapter, the
// pages of a class-library page control, and the native look back after detaching.
#include "classlib/comctrls.h"
#include "classlib/forms.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/tab_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

TEST(TabGeometry, FaceRectangles) {
  const TRect item(10, 2, 50, 22);
  struct Row {
    const char* Name;
    int Position, Kind;
    bool Selected;
    TRect Face;
  };
  const Row rows[] = {
      {"top selected: 2 px wider on each side, 1 px further down", tpTop, 0, true, TRect(8, 0, 52, 24)},
      {"top unselected: 1 px narrower, 4 px taller", tpTop, 0, false, TRect(10, 2, 49, 26)},
      {"bottom selected", tpBottom, 0, true, TRect(8, -1, 52, 23)},
      {"bottom unselected", tpBottom, 0, false, TRect(10, 0, 49, 22)},
      {"left selected", tpLeft, 0, true, TRect(9, 0, 53, 23)},
      {"left unselected", tpLeft, 0, false, TRect(10, 1, 53, 22)},
      {"right selected", tpRight, 0, true, TRect(7, 0, 51, 24)},
      {"right unselected", tpRight, 0, false, TRect(8, 1, 49, 22)},
      {"buttons keep the item rectangle", tpTop, 1, true, item},
      {"flat buttons too", tpBottom, 2, false, item},
  };
  for (const Row& r : rows) EXPECT_EQ(TabFaceRect(item, r.Position, r.Kind, r.Selected), r.Face) << r.Name;
  EXPECT_EQ(TabFaceRect(TRect(5, 2, 5, 22), tpTop, 0, true), TRect(5, 2, 5, 22)) << "an empty item stays as it is";
}

TEST(TabGeometry, PageAreaTabsAreaAndRows) {
  const TRect d(4, 30, 196, 96);
  struct Row {
    int Position;
    TRect Page, Tabs;
  };
  const Row rows[] = {
      {tpTop, TRect(0, 26, 200, 100), TRect(0, 0, 200, 26)},
      {tpBottom, TRect(0, 0, 200, 98), TRect(0, 98, 200, 100)},
      {tpLeft, TRect(3, 0, 200, 100), TRect(0, 0, 3, 100)},
      {tpRight, TRect(0, 0, 197, 100), TRect(197, 0, 200, 100)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TabPageRectOf(200, 100, d, r.Position, true), r.Page) << r.Position;
    EXPECT_EQ(TabsAreaRectOf(200, 100, d, r.Position, true), r.Tabs) << r.Position;
  }
  EXPECT_EQ(TabPageRectOf(200, 100, d, tpTop, false), TRect(0, 0, 200, 100)) << "no tabs: all page";

  // Two rows of 20-pixel tabs on top: the upper row is row 1; rows at the bottom count from below.
  EXPECT_EQ(TabRowOf(TRect(2, 2, 60, 22), 2, TRect(0, 0, 200, 44), tpTop), 1);
  EXPECT_EQ(TabRowOf(TRect(2, 22, 60, 42), 2, TRect(0, 0, 200, 44), tpTop), 2);
  EXPECT_EQ(TabRowOf(TRect(2, 80, 60, 100), 2, TRect(0, 58, 200, 100), tpBottom), 1);
  EXPECT_EQ(TabRowOf(TRect(2, 60, 60, 80), 2, TRect(0, 58, 200, 100), tpBottom), 2);
  EXPECT_EQ(TabRowOf(TRect(2, 60, 60, 80), 1, TRect(0, 58, 200, 100), tpBottom), 1) << "one row";
  EXPECT_EQ(TabPositionOfStyle(0x80 | 0x2), tpRight);
  EXPECT_EQ(TabKindOfStyle(0x100 | 0x8), 2);
}

// TABTOP is the skin's very first section: the tabs are still skinned.
std::string TabSkin() {
  return "[TABTOP]\nCOLOR=16711680\nHOTCOLOR=65280\nSTATES=3\n"
         "BORDERSMASK=^0000^0000^0030^0010^0002^0002^0002^0002^3^0^0^0\n"
         "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
         "[PAGECONTROL]\nCOLOR=255\n[CHECKBOX]\nCOLOR=8421376\n[BUTTON]\nCOLOR=12632256\n";
}

class TabAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M, TabSkin(), {{"M.BMP", skintest::MakeBmp(30, 10, 0x404040)}}), "");
    ASSERT_EQ(M->FindSectionIndex("TABTOP"), 0);
    RegisterControlClasses();
    Parent = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 260, 160);
  }
  void TearDown() override {
    if (A) DetachAdapter(Tab, true, false, A);
    DestroyWindow(Parent);
    FormsTest::TearDown();
  }
  HWND NewTab(int W, int Tabs) {
    Tab = CreateWindowExA(0, "SysTabControl32", "", WS_CHILD | WS_VISIBLE, 10, 10, W, 120, Parent, nullptr, nullptr,
                          nullptr);
    for (int i = 0; i < Tabs; ++i) {
      std::string text = "Вкладка " + std::to_string(i + 1);
      TCITEMA it;
      it.mask = TCIF_TEXT;
      it.pszText = text.data();
      SendMessageA(Tab, TCM_INSERTITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&it));
    }
    return Tab;
  }
  void Attach() {
    A = NewAdapter<TkcTabControlWnd>(Tab, nullptr, M, "", true);
    A->UpdateScrollerAdapter();
    Repaint();
  }
  void Repaint() {
    RedrawWindow(Tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
  }
  uint32_t Shown(int X, int Y) {  // in the tab control's coordinates
    return orvalin_test::WindowPixel(Parent, X + 10, Y + 10);
  }
  TPoint Middle(const TRect& R) const { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  HWND Parent = nullptr, Tab = nullptr;
  TkcTabControlWnd* A = nullptr;
};

TEST_F(TabAdapters, PageAreaAndTabsComeFromTheSkin) {
  NewTab(230, 3);
  SendMessageA(Tab, TCM_SETCURSEL, 1, 0);
  Attach();
  EXPECT_EQ(A->SkinData->SkinSection(), "PAGECONTROL");
  TRect page;
  A->PageRect(page);
  EXPECT_EQ(Shown(page.Left + 20, page.Bottom - 20), 0xFF0000u) << "PAGECONTROL (red)";
  const TRect t0 = A->TabRect(0, false), t1 = A->TabRect(1, true);
  const TPoint m0 = Middle(t0), m1 = Middle(t1);
  EXPECT_EQ(Shown(m0.X, t0.Top + 4), 0x0000FFu) << "an unselected tab: TABTOP in state 0 (blue)";
  EXPECT_EQ(Shown(m1.X, t1.Top + 4), 0x00FF00u) << "the selected tab: TABTOP pressed (green)";
  // The selected tab is drawn over the cache on screen, never into it.
  const TkBitmap32& cache = *A->SkinData->CacheBitmap;
  EXPECT_NE(cache.At(m1.X, t1.Top + 4) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(cache.At(m1.X, t1.Top + 4) & 0xFFFFFF, 0x0000FFu);
  // Text is drawn on the tabs (something darker than the face in the middle of the tab).
  bool text = false;
  for (int x = t0.Left + 3; x < t0.Right - 3 && !text; ++x) text = Shown(x, m0.Y) != 0x0000FFu;
  EXPECT_TRUE(text);
  formstest::ShotWindow(Parent, "tab_control");

  // A click on another tab goes through the adapter to the control, and the pressed face moves.
  InjectMouseButton(POINT{10 + 10 + m0.X, 10 + 10 + m0.Y}, TInputButton::Left, true);
  InjectMouseButton(POINT{10 + 10 + m0.X, 10 + 10 + m0.Y}, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(SendMessageA(Tab, TCM_GETCURSEL, 0, 0), 0);
  Repaint();
  EXPECT_EQ(Shown(m0.X, A->TabRect(0, true).Top + 4), 0x00FF00u);
  EXPECT_EQ(Shown(m1.X, A->TabRect(1, false).Top + 4), 0x0000FFu);
}

// Tabs at the bottom take "PAGECONTROLBOTTOM"; a skin without it keeps "PAGECONTROL" rather than
// leaving the page unpainted.
TEST_F(TabAdapters, BottomTabsPageSection) {
  for (bool withBottom : {false, true}) {
    SCOPED_TRACE(withBottom ? "with PAGECONTROLBOTTOM" : "without PAGECONTROLBOTTOM");
    if (withBottom) {
      ASSERT_EQ(skintest::LoadStoredSkin(*M, TabSkin() + "[PAGECONTROLBOTTOM]\nCOLOR=65535\n",
                                         {{"M.BMP", skintest::MakeBmp(30, 10, 0x404040)}}),
                "");
    }
    NewTab(230, 3);
    SetWindowLongA(Tab, GWL_STYLE, GetWindowLongA(Tab, GWL_STYLE) | TCS_BOTTOM);
    SetWindowPos(Tab, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    Attach();
    EXPECT_EQ(A->PageSectionName(), withBottom ? "PAGECONTROLBOTTOM" : "PAGECONTROL");
    EXPECT_EQ(Shown(100, 30), withBottom ? 0xFFFF00u : 0xFF0000u);
    if (withBottom) formstest::ShotWindow(Parent, "tab_bottom");
    DetachAdapter(Tab, true, false, A);
    DestroyWindow(Tab);
  }
}

TEST_F(TabAdapters, WithoutTabsTheWholeAreaIsCheckBox) {
  NewTab(200, 0);
  Attach();
  for (POINT p : {POINT{2, 2}, POINT{100, 60}, POINT{197, 117}}) EXPECT_EQ(Shown(p.x, p.y), 0x008080u) << p.x;
}

TEST_F(TabAdapters, DetachingGivesTheNativeLookBack) {
  NewTab(230, 3);
  Repaint();
  const uint32_t nativePage = Shown(100, 80);
  Attach();
  EXPECT_NE(Shown(100, 80), nativePage);
  DetachAdapter(Tab, true, false, A);
  EXPECT_EQ(A, nullptr);
  Repaint();
  EXPECT_EQ(Shown(100, 80), nativePage);
}

TEST_F(TabAdapters, ScrollArrowsGetOneLastingUpDownAdapter) {
  NewTab(120, 8);  // far too narrow: the control shows its arrows
  HWND arrows = FindWindowExA(Tab, nullptr, "msctls_updown32", nullptr);
  ASSERT_NE(arrows, nullptr);
  Attach();
  ASSERT_NE(A->ScrollerAdapter, nullptr);
  EXPECT_EQ(A->ScrollerAdapter->AdaptedWnd, arrows);
  EXPECT_EQ(A->ScrollerAdapter->SkinData->SkinSection(), "BUTTON") << "UPDOWNBTN is not in the skin";
  TkcSpinWnd* first = A->ScrollerAdapter;
  // A click on the arrows scrolls the tabs and repaints the control while the arrow adapter is
  // still handling the click: it must stay the same object.
  RECT r{};
  GetWindowRect(arrows, &r);
  InjectMouseButton(POINT{r.right - 3, r.top + 3}, TInputButton::Left, true);
  Pump();
  InjectMouseButton(POINT{r.right - 3, r.top + 3}, TInputButton::Left, false);
  Pump();
  Repaint();
  EXPECT_EQ(A->ScrollerAdapter, first);
  EXPECT_EQ(GetWindowAdapter(arrows), first);
  formstest::ShotWindow(Parent, "tab_scroller");
}

class PageControlAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M, TabSkin(), {{"M.BMP", skintest::MakeBmp(30, 10, 0x404040)}}), "");
  }
};

TEST_F(PageControlAdapters, PagesGetAdaptersAndOwnerDrawnTabsTheirOwnDrawing) {
  TForm* form = NewForm(260, 180);
  auto* pc = new TPageControl(form);
  pc->SetParent(form);
  pc->SetBounds(10, 10, 230, 150);
  for (const char* caption : {"Один", "Два"}) {
    auto* sheet = new TTabSheet(form);
    sheet->SetPageControl(pc);
    sheet->SetCaption(caption);
  }
  std::vector<std::pair<int, bool>> drawn;
  pc->SetOwnerDraw(true);
  pc->OnDrawTab = [&](TCustomTabControl*, int Index, const TRect&, bool Active) { drawn.emplace_back(Index, Active); };
  form->Show();
  Pump();
  TkCommonData data(pc, nullptr, true);
  data.HostControl = pc;
  data.SetSkinManager(M);
  auto* a = NewAdapter<TkcPageControlWnd>(pc->Handle(), &data, M, "", true);
  for (int i = 0; i < pc->PageCount(); ++i) {
    auto* page = dynamic_cast<TkcPageWnd*>(GetWindowAdapter(pc->Pages(i)->Handle()));
    ASSERT_NE(page, nullptr) << i;
    EXPECT_EQ(page->Sheet, pc->Pages(i));
  }
  RedrawWindow(pc->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  ASSERT_FALSE(drawn.empty());
  for (auto [index, active] : drawn) EXPECT_EQ(active, index == pc->ActivePageIndex()) << index;

  // A page added later gets its adapter on the next parent notification or frame paint.
  auto* third = new TTabSheet(form);
  third->SetPageControl(pc);
  third->HandleNeeded();
  SendMessageA(pc->Handle(), WM_NCPAINT, 1, 0);
  EXPECT_NE(dynamic_cast<TkcPageWnd*>(GetWindowAdapter(third->Handle())), nullptr);
  formstest::ShotWindow(pc->Handle(), "page_control");
  DetachAdapter(pc->Handle(), true, false, a);
  FreePageAdapters();

}

}  // namespace

