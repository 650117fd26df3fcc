// The status-bar and class-library toolbar adapters: the status bar's background, dividers (none
// after the last panel, none with a panel mask) and texts, simple mode flush left; the toolbar's
// buttons through its custom-draw events, the hot button of a non-flat bar tracked by the
// adapter, the hot index reset when buttons go, and the bar's events given back.
#include "classlib/comctrls.h"
#include "classlib/forms.h"
#include "classlib/toolbar.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/statusbar_wnd.h"
#include "skin/forms/toolbar_cls_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// The pixel shown at a point of a child window's client area (read from its top-level window).
uint32_t ShownInClient(HWND Wnd, int X, int Y) { return orvalin_test::ClientPixel(Wnd, X, Y); }

TEST(ToolButtonState, PaintStateFromTheDrawState) {
  using I = TCustomDrawStateItem;
  auto st = [](std::initializer_list<I> Items) {
    TCustomDrawState s;
    for (I i : Items) s.Include(i);
    return s;
  };
  EXPECT_EQ(ToolButtonPaintState(false, st({})), 0);
  EXPECT_EQ(ToolButtonPaintState(false, st({I::cdsDisabled})), 0);
  EXPECT_EQ(ToolButtonPaintState(false, st({I::cdsHot})), 1);
  EXPECT_EQ(ToolButtonPaintState(false, st({I::cdsHot, I::cdsDisabled})), 1);
  EXPECT_EQ(ToolButtonPaintState(false, st({I::cdsChecked})), 2);
  EXPECT_EQ(ToolButtonPaintState(false, st({I::cdsSelected, I::cdsHot})), 2);
  EXPECT_EQ(ToolButtonPaintState(true, st({})), 2) << "marked or indeterminate";
}

// A bar of class TBar on a form with an adapter of class TAdapter over it, taken off again at the
// end; the test makes the form and the bar, then calls Attach.
template <class TBar, class TAdapter>
class BarAdapterTest : public formstest::FormsTest {
protected:
  void Attach() {
    Form->Show();
    Pump();
    Data = std::make_unique<TkCommonData>(Bar, nullptr, true);
    Data->HostControl = Bar;
    Data->SetSkinManager(M);
    A = NewAdapter<TAdapter>(Bar->Handle(), Data.get(), M, "", true);
    Repaint();
  }
  void TearDown() override {
    if (A) DetachAdapter(Bar->Handle(), true, false, A);
    FormsTest::TearDown();
  }
  void Repaint() {
    RedrawWindow(Bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    Pump();
  }
  TForm* Form = nullptr;
  TBar* Bar = nullptr;
  std::unique_ptr<TkCommonData> Data;
  TAdapter* A = nullptr;
};

class StatusBarAdapter : public BarAdapterTest<TStatusBar, TkcStatusBarWnd> {
protected:
  // The panel mask's 10 x 10 corner of the master bitmap is yellow, the divider's part green.
  static std::vector<std::tuple<int, int, uint32_t>> PanelMaskPixels() {
    std::vector<std::tuple<int, int, uint32_t>> px;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) px.emplace_back(x, y, 0xFFFF00);
    return px;
  }
  void Load(bool PanelMask) {
    ASSERT_EQ(skintest::LoadStoredSkin(
                  *M,
                  formstest::TestSkinOptions() + "[STATUSBAR]\nCOLOR=16711680\n" +
                      (PanelMask ? "STATUSPANELMASK=^0000^0000^0010^0010^0002^0002^0002^0002^1^0^0^0\n" : "") +
                      "[DIVIDER]\nCOLOR=255\nBORDERSMASK=^0010^0000^0014^0010^0001^0001^0001^0001^1^0^0^0\n",
                  {{"M.BMP", skintest::MakeBmp(40, 10, 0x00FF00, PanelMaskPixels())}}),
              "");
    Form = NewForm(320, 160);
    Bar = new TStatusBar(Form);
    Bar->SetParent(Form);
    Bar->SetAlign(TAlign::alNone);
    Bar->SetBounds(0, 40, 300, 22);
    for (int w : {80, 80, 100}) {
      TStatusPanel* p = Bar->AddPanel();
      p->SetWidth(w);
      p->SetText("Панель");
    }
    Attach();
  }
  uint32_t Shown(int X, int Y) { return ShownInClient(Bar->Handle(), X, Y); }
  RECT Part(int I) {
    RECT r{};
    SendMessageA(Bar->Handle(), SB_GETRECT, WPARAM(I), reinterpret_cast<LPARAM>(&r));
    return r;
  }
};

TEST_F(StatusBarAdapter, BackgroundDividersAndTexts) {
  Load(false);
  EXPECT_EQ(A->SkinData->SkinSection(), "STATUSBAR");
  EXPECT_EQ(A->StatusBar, Bar);
  const RECT p0 = Part(0), p1 = Part(1), p2 = Part(2);
  const int y = (p0.top + p0.bottom) / 2;
  EXPECT_EQ(Shown(p0.left + 1, y), 0x0000FFu) << "STATUSBAR (blue)";
  // A divider (the DIVIDER border, green) at the right edge of every panel but the last.
  EXPECT_EQ(Shown(p0.right - 2, y), 0x00FF00u);
  EXPECT_EQ(Shown(p1.right - 2, y), 0x00FF00u);
  EXPECT_EQ(Shown(p2.right - 2, y), 0x0000FFu);
  // The panel's text is drawn inside the panel.
  int text = 0;
  for (int x = p0.left + 3; x < p0.right - 5; ++x) text += Shown(x, y) != 0x0000FFu;
  EXPECT_GT(text, 0);
  formstest::ShotWindow(Bar->Handle(), "status_bar");

  // Simple mode: one text, flush left, no dividers.
  Bar->SetSimpleText("Готово");
  Bar->SetSimplePanel(true);
  Repaint();
  EXPECT_NE(Shown(p0.right - 2, y), 0x00FF00u);
  int first = -1;
  for (int x = 0; x < 300 && first < 0; ++x)
    if (Shown(x, y) != 0x0000FFu) first = x;
  EXPECT_GE(first, 2);
  EXPECT_LT(first, 12);
}

TEST_F(StatusBarAdapter, PanelMaskLeavesOutTheDividers) {
  Load(true);
  const RECT p0 = Part(0);
  EXPECT_EQ(Shown(p0.right - 2, (p0.top + p0.bottom) / 2), 0xFFFF00u) << "the panel frame, no divider";
}

TEST_F(StatusBarAdapter, DetachingGivesTheNativeLookBack) {
  Load(false);
  EXPECT_EQ(Shown(Part(0).left + 1, 5), 0x0000FFu);
  DetachAdapter(Bar->Handle(), true, false, A);
  Repaint();
  EXPECT_NE(Shown(Part(0).left + 1, 5), 0x0000FFu);
}

class ToolBarClsAdapter : public BarAdapterTest<TToolBar, TkcToolBarClsWnd> {
protected:
  void Make(bool Flat) {
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       formstest::TestSkinOptions() +
                                           "[TOOLBAR]\nCOLOR=8421504\n"
                                           "[TOOLBUTTON]\nCOLOR=16711680\nHOTCOLOR=65280\nSTATES=3\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}),
              "");
    Form = NewForm(300, 120);
    Bar = new TToolBar(Form);
    Bar->SetParent(Form);
    Bar->SetFlat(Flat);
    for (int i = 0; i < 3; ++i) {
      auto* b = new TToolButton(Form);
      b->SetParent(Bar);
    }
    Attach();
  }
  uint32_t ShownOnButton(int I) {  // a pixel near the button's lower left corner
    TToolButton* b = Bar->Buttons(I);
    return ShownInClient(Bar->Handle(), b->Left() + 2, b->Top() + b->Height() - 3);
  }
  POINT ScreenPointOf(int I) {
    TToolButton* b = Bar->Buttons(I);
    POINT p{b->Left() + b->Width() / 2, b->Top() + b->Height() / 2};
    ClientToScreen(Bar->Handle(), &p);
    return p;
  }
};

TEST_F(ToolBarClsAdapter, ButtonsFromTheSkinAndTheHotButtonOfANonFlatBar) {
  Make(false);
  ASSERT_EQ(A->ToolBar, Bar);
  EXPECT_EQ(A->SkinData->SkinSection(), "TOOLBAR");
  EXPECT_EQ(ShownOnButton(0), 0x0000FFu) << "TOOLBUTTON (blue)";
  InjectMouseMove(ScreenPointOf(1));
  Pump();
  EXPECT_EQ(A->HotIndex, 1);
  EXPECT_EQ(ShownOnButton(1), 0x00FF00u) << "hot (green)";
  EXPECT_EQ(ShownOnButton(0), 0x0000FFu);
  formstest::ShotWindow(Bar->Handle(), "toolbar_cls");
  InjectMouseMove(ScreenPointOf(2));
  Pump();
  EXPECT_EQ(A->HotIndex, 2);
  EXPECT_EQ(ShownOnButton(1), 0x0000FFu) << "no longer hot";

  // Deleting buttons while the last one is hot resets the hot index.
  delete Bar->Buttons(2);
  Pump();
  EXPECT_EQ(A->HotIndex, -1);
}

TEST_F(ToolBarClsAdapter, AFlatBarKeepsItsOwnHotTracking) {
  Make(true);
  InjectMouseMove(ScreenPointOf(1));
  Pump();
  EXPECT_EQ(A->HotIndex, -1);
}

TEST_F(ToolBarClsAdapter, TheBarsEventsGoWithTheAdapter) {
  Make(false);
  EXPECT_TRUE(bool(Bar->OnAdvancedCustomDraw));
  DetachAdapter(Bar->Handle(), true, false, A);
  EXPECT_FALSE(bool(Bar->OnAdvancedCustomDraw));
  EXPECT_FALSE(bool(Bar->OnAdvancedCustomDrawButton));
  Repaint();  // the bar paints itself again, calling nothing freed
  EXPECT_NE(ShownOnButton(0), 0x0000FFu);
}

}  // namespace
