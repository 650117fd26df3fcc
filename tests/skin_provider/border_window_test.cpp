// The extended border window's geometry: where the owner sits in it, the hit codes it answers
// for the owner, the shadow that lets clicks through, and its region.
#include <cstdio>
#include <cstdlib>

#include "skin/core/animations.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/provider/border_window.h"
#include "tests/skin_provider/provider_fixture.h"
#include "tests/support/ui/ppm.h"

using namespace skin;

namespace {

// A 440 x 340 border window: shadow 10 on every side, the visible form reaching 2 into it.
TkcBorderGeometry SampleGeometry() {
  TkcBorderGeometry g;
  g.Shadow = TRect(10, 10, 10, 10);
  g.Align = 2;
  g.ExBorder = 4;
  g.ExTitle = 30;
  g.Frame = 4;
  g.Width = 440;
  g.Height = 340;
  g.Caption = 30;
  g.MenuHeight = 18;
  g.IconRect = TRect(16, 16, 32, 32);
  g.Close = TRect(396, 14, 426, 34);
  g.Max = TRect(366, 14, 396, 34);
  g.Min = TRect(336, 14, 366, 34);
  g.GripShown = true;
  g.Grip = TPoint(414, 314);
  return g;
}

TEST(BorderWindow, TheOwnerSitsInsideTheShadowAndTheExtendedBorders) {
  const TkcBorderGeometry g = SampleGeometry();
  EXPECT_EQ(BorderOwnerOffsetX(g), 10 + 4 - 4);
  EXPECT_EQ(BorderOwnerOffsetY(g, 19), 10 + 30 - 4 - 19);
  EXPECT_EQ(BorderOwnerOffsetY(g, 0), 10 - 4) << "no extended title without a caption";
}

TEST(BorderWindow, HitCodesAcrossTheWindow) {
  TkcBorderGeometry g = SampleGeometry();
  const struct {
    const char* Where;
    int X, Y, Code;
  } cases[] = {
      {"close", 410, 20, HTCLOSE},
      {"maximize", 380, 20, HTMAXBUTTON},
      {"minimize", 350, 20, HTMINBUTTON},
      {"top-left corner (in the aligned band)", 8, 8, HTTOPLEFT},
      {"top edge", 200, 9, HTTOP},
      {"left edge", 9, 200, HTLEFT},
      {"right edge", 431, 200, HTRIGHT},
      {"bottom edge", 200, 331, HTBOTTOM},
      {"bottom-right corner", 431, 331, HTBOTTOMRIGHT},
      {"icon", 20, 20, HTSYSMENU},
      {"caption", 200, 25, HTCAPTION},
      {"menu line", 200, 45, HTMENU},
      {"grip", 420, 320, HTBOTTOMRIGHT},
      {"client", 200, 200, -1},
      {"deep in the shadow", 2, 200, -1},
      {"user button", 315, 20, 1000},
      {"disabled user button", 295, 20, -1},
      {"title-bar item over the close button", 420, 20, 2001},
  };
  g.Extras = {{TRect(306, 14, 326, 34), 1000, true}, {TRect(286, 14, 306, 34), 1001, false},
              {TRect(416, 14, 426, 34), 2001, true}};
  for (const auto& c : cases) EXPECT_EQ(BorderHitTestAt(g, TPoint(c.X, c.Y)), c.Code) << c.Where;
  g.Extras.clear();
  // without a system menu the title buttons are not there, the extra elements still are
  TkcBorderGeometry nosys = SampleGeometry();
  nosys.SystemMenu = false;
  nosys.Extras = {{TRect(306, 14, 326, 34), 1000, true}};
  EXPECT_EQ(BorderHitTestAt(nosys, TPoint(410, 20)), HTCAPTION);
  EXPECT_EQ(BorderHitTestAt(nosys, TPoint(315, 20)), 1000);

  // the system menu's answers decide what the buttons are
  g.MaxEnabled = false;
  EXPECT_EQ(BorderHitTestAt(g, TPoint(380, 20)), HTCAPTION) << "maximize not allowed";
  g.RestoreEnabled = true;
  EXPECT_EQ(BorderHitTestAt(g, TPoint(380, 20)), HTMAXBUTTON) << "restore allowed";
  g.CloseEnabled = false;
  EXPECT_EQ(BorderHitTestAt(g, TPoint(410, 20)), HTNOWHERE);
  g.Enabled = false;
  EXPECT_EQ(BorderHitTestAt(g, TPoint(200, 25)), -1) << "a disabled owner takes nothing";

  // maximized: no sizing zones
  TkcBorderGeometry m = SampleGeometry();
  m.Maximized = true;
  EXPECT_EQ(BorderHitTestAt(m, TPoint(200, 9)), HTCAPTION);
  EXPECT_EQ(BorderHitTestAt(m, TPoint(9, 200)), -1);
}

TEST(BorderWindow, OnlyTheOuterShadowLetsTheMouseThrough) {
  TkcBorderGeometry g = SampleGeometry();
  const struct {
    int X, Y;
    bool Shadow;
  } cases[] = {{8, 200, false}, {7, 200, true}, {432, 200, false}, {433, 200, true}, {200, 8, false}, {200, 7, true}};
  for (const auto& c : cases) EXPECT_EQ(InBorderShadow(g, TPoint(c.X, c.Y)), c.Shadow) << c.X << "," << c.Y;
  g.Maximized = true;
  EXPECT_FALSE(InBorderShadow(g, TPoint(0, 0))) << "a maximized owner lets nothing through";
}

TEST(BorderWindow, TheRegionLeavesTheClientAreaToTheOwner) {
  const TkcBorderGeometry g = SampleGeometry();
  const TRect hole(18, 58, 422, 322);
  HRGN r = CreateBorderRegion(g, 0, hole, false);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(PtInRegion(r, 5, 5));
  EXPECT_TRUE(PtInRegion(r, 200, 40)) << "the title";
  EXPECT_FALSE(PtInRegion(r, 200, 200)) << "the owner's client area";
  DeleteObject(r);
  // maximized: only the inner rectangle, less the client area
  TkcBorderGeometry m = g;
  m.Maximized = true;
  const TRect inner = BorderMaximizedRect(m, 0);
  EXPECT_EQ(inner, TRect(14, 14, 426, 326));
  r = CreateBorderRegion(m, 0, hole, false);
  EXPECT_FALSE(PtInRegion(r, 5, 5));
  EXPECT_TRUE(PtInRegion(r, 20, 20));
  DeleteObject(r);
  // during an animation the whole window shows, or the inner rectangle when maximized
  EXPECT_EQ(CreateBorderRegion(g, 0, hole, true), nullptr);
  r = CreateBorderRegion(m, 0, hole, true);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(PtInRegion(r, 200, 200));
  DeleteObject(r);
}

TEST(BorderWindow, AStretchEndsWithTheStoredHeightNotTheStoredBottom) {
  // stored before the stretch: top 100, height 300 (bottom edge at y 400)
  const TkcStretchBounds stored{50, 100, 400, 300};
  const struct {
    const char* Case;
    int NewY, NewHeight, Top, Height;
  } cases[] = {
      // the form was stretched to 0..1000; its bottom edge is dragged to 900: top back at 100
      {"bottom edge sized", 0, 900, 0, 800},
      // the stretched form is dragged down by 40: it takes its own height back
      {"moved", 40, 1000, 0, 300},
      {"moved up", -20, 1000, 0, 300},
  };
  for (const auto& c : cases) EXPECT_EQ(StretchedHeightAfterMove(c.NewY, c.NewHeight, c.Top, stored), c.Height) << c.Case;
}

TEST(BorderWindow, AShrinkingResizeKeepsTheHoleInsideTheNewClientArea) {
  const struct {
    const char* Case;
    int Last, New, Min, End;
  } cases[] = {
      {"the client was smaller before", 300, 0, 0, 10 + 300},
      {"the new width says how much goes", 0, 380, 0, 10 + 400 - (420 - 380)},
      {"not below the constraint", 0, 380, 380, 10 + 400},
      {"no new width", 0, 0, 0, 10 + 400},
  };
  for (const auto& c : cases) EXPECT_EQ(ShrinkingHoleEnd(10, 400, c.Last, c.New, 420, c.Min), c.End) << c.Case;
}

TEST(BorderWindow, TheImageIsTheOwnerInsideItsShadow) {
  TkBitmap32 owner(6, 4, 0xFF102030u);
  TkBitmap32 shadow(9, 9, 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      if (x < 3 || y < 3 || x > 5 || y > 5) shadow.At(x, y) = 0x40000000u;
  owner.At(0, 0) = 0x00FF00FFu;  // a cut corner keeps whatever colour the owner had there
  TkBitmap32 out;
  ComposeBorderImage(out, owner, shadow, TRect(3, 3, 3, 3), {TRect(0, 0, 1, 1)});
  ASSERT_EQ(out.Width(), 12);
  ASSERT_EQ(out.Height(), 10);
  EXPECT_EQ(out.At(1, 5), 0x40000000u) << "the shadow band";
  EXPECT_EQ(out.At(11, 9), 0x40000000u) << "the shadow's far corner";
  EXPECT_EQ(out.At(4, 4), 0xFF102030u) << "the owner, opaque";
  EXPECT_EQ(out.At(8, 6), 0xFF102030u);
  EXPECT_EQ(out.At(3, 3), 0u) << "the owner's cut corner is see-through";
}

using providertest::ProviderTest;

class BorderWindowTest : public ProviderTest {
protected:
  void SetUp() override {
    ProviderTest::SetUp();
    FollowDisplayLayeredWindows();  // the display's compositor decides, whatever ran before
    Display->Compositor = true;
    M->SetExtendedBorders(true);
    ASSERT_TRUE(M->ExtendedBorders());
    S = M->ShadowSize;
    ASSERT_GT(S.Left, 0);
  }
  void TearDown() override {
    HoldMessageClock(false);
    ProviderTest::TearDown();
  }
  static HWND BorderOf(TCustomForm* F) {
    TkSkinProvider* p = ProviderOf(F);
    return p ? p->BorderWindow() : nullptr;
  }
  // The screen as the display composes it over R (screen coordinates); with ORVALIN_SHOT_DIR set
  // it also goes to <dir>/<Name>.ppm for looking at, over a light backdrop instead of the black
  // desktop so that the shadow shows (Border: the border window whose alpha lets it through).
  TkBitmap32 ScreenShot(const RECT& R, const std::string& Name, HWND Border = nullptr, HWND Form = nullptr) const {
    TkBitmap32 shot(R.right - R.left, R.bottom - R.top, 0);
    {
      TkBitmapDc dc(shot);
      HDC screen = GetDC(nullptr);
      BitBlt(dc.Dc(), 0, 0, shot.Width(), shot.Height(), screen, R.left, R.top, SRCCOPY);
      ReleaseDC(nullptr, screen);
      dc.StoreInto(shot);
    }
    if (const std::string path = orvalin_test::ShotPath(Name); !path.empty()) {
      RECT br{0, 0, 0, 0}, fr{0, 0, 0, 0};
      if (Border && IsWindowVisible(Border)) GetWindowRect(Border, &br);
      if (Form && IsWindowVisible(Form)) GetWindowRect(Form, &fr);
      orvalin_test::WritePpmOf(path, shot.Width(), shot.Height(), [&](int x, int y) {
        const POINT at{R.left + x, R.top + y};
        uint32_t a = PtInRect(&fr, at) ? 255 : 0, px = 0;
        if (!a && PtInRect(&br, at) && Display->ShownPixel(Border, at.x - br.left, at.y - br.top, &px)) a = px >> 24;
        uint32_t c = shot.At(x, y);
        for (int sh = 0; sh < 24; sh += 8)
          c += uint32_t(0xE0 * (255 - a) / 255) << sh;
        return c;
      });
    }
    return shot;
  }
  // The area of a border window and a margin around it.
  static RECT AroundBorder(HWND B) {
    RECT r;
    GetWindowRect(B, &r);
    InflateRect(&r, 20, 20);
    return r;
  }
  uint8_t ShownAlpha(HWND B, int X, int Y) const {
    uint32_t px = 0;
    return Display->ShownPixel(B, X, Y, &px) ? uint8_t(px >> 24) : 0;
  }
  // A border-window point (border-window coordinates) as a screen lParam.
  static LPARAM At(HWND B, int X, int Y) {
    RECT r;
    GetWindowRect(B, &r);
    return MAKELPARAM(WORD(r.left + X), WORD(r.top + Y));
  }
  TRect S;
};

TEST_F(BorderWindowTest, AShownFormHasItsBorderWindowBehindItAndAroundIt) {
  TForm* f = ShownForm(400, 300);
  HWND b = BorderOf(f);
  ASSERT_TRUE(b && IsWindowVisible(b));
  EXPECT_TRUE(GetWindowLongA(b, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrA(b, GWL_HWNDPARENT)), f->Handle()) << "owned by the form";
  EXPECT_EQ(GetWindow(f->Handle(), GW_HWNDNEXT), b) << "right behind the form";
  auto placed = [&] {
    const RECT fr = WindowRect(f);
    RECT br;
    GetWindowRect(b, &br);
    return br.left == fr.left - S.Left && br.top == fr.top - S.Top && br.right == fr.right + S.Right &&
           br.bottom == fr.bottom + S.Bottom;
  };
  EXPECT_TRUE(placed());
  f->SetBounds(150, 120, 500, 360);
  Pump();
  EXPECT_TRUE(placed()) << "moved and sized with the form";
  // the window shows a shadow that fades outward, and the form's own picture in the middle
  uint32_t inner = 0, outer = 0, middle = 0;
  const int midY = (S.Top + 360 + S.Top) / 2;
  ASSERT_TRUE(Display->ShownPixel(b, S.Left - 2, midY, &inner));
  ASSERT_TRUE(Display->ShownPixel(b, 0, midY, &outer));
  ASSERT_TRUE(Display->ShownPixel(b, S.Left + 2, midY, &middle));
  EXPECT_GT(inner >> 24, outer >> 24) << "the shadow is darkest next to the form";
  EXPECT_GT(inner >> 24, 0u);
  EXPECT_EQ(middle >> 24, 255u);
  f->Hide();
  Pump();
  EXPECT_EQ(BorderOf(f), nullptr);
  EXPECT_FALSE(IsWindow(b)) << "freed with the form's hide";
  f->Show();
  Pump();
  ASSERT_NE(BorderOf(f), nullptr);
  EXPECT_TRUE(IsWindowVisible(BorderOf(f)));
  Shot(f, "border_window");
}

TEST_F(BorderWindowTest, WithoutACompositorTheFormKeepsItsOwnFrameOnly) {
  Display->Compositor = false;
  EXPECT_FALSE(M->ExtendedBorders());
  TForm* f = ShownForm(400, 300);
  EXPECT_EQ(BorderOf(f), nullptr);
  EXPECT_EQ(HitAt(f, 200, 10), HTCAPTION) << "the form's own skinned frame answers";
  // switched off in the manager: a form that had one loses it at the next skin refresh
  Display->Compositor = true;
  TForm* g = ShownForm(300, 200);
  ASSERT_NE(BorderOf(g), nullptr);
  M->SetExtendedBorders(false);
  Pump();
  EXPECT_EQ(BorderOf(g), nullptr);
}

TEST_F(BorderWindowTest, BorderWindowsGoWithTheirFormsInAnyOrder) {
  const struct {
    const char* Case;
    std::vector<int> Order;  // the forms freed, by index; -1 - i frees form i's provider first
  } cases[] = {
      {"in order of making", {0, 1, 2}},
      {"last made first", {2, 1, 0}},
      {"the middle one first", {1, 0, 2}},
      {"a provider before its form", {-2, 0, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<TForm*> forms;
    std::vector<HWND> borders;
    for (int i = 0; i < 3; ++i) {
      TForm* f = NewForm(300, 200);
      f->SetCaption("Проба");
      f->Show();
      Pump();
      forms.push_back(f);
      borders.push_back(BorderOf(f));
      ASSERT_NE(borders.back(), nullptr) << c.Case;
    }
    for (int k : c.Order) {
      if (k < 0) {
        const int i = -1 - k;
        delete ProviderOf(forms[size_t(i)]);
        Pump();
        EXPECT_FALSE(IsWindow(borders[size_t(i)])) << c.Case << ": the provider took its border window";
        EXPECT_EQ(ProviderOf(forms[size_t(i)]), nullptr);
        continue;
      }
      TForm* f = forms[size_t(k)];
      Forms.erase(std::remove(Forms.begin(), Forms.end(), f), Forms.end());
      delete f;
      Pump();
      EXPECT_FALSE(IsWindow(borders[size_t(k)])) << c.Case << ": form " << k;
      for (size_t j = 0; j < forms.size(); ++j) {
        if (forms[j] && int(j) != k && IsWindow(forms[j]->Handle()) && ProviderOf(forms[j])) {
          EXPECT_TRUE(IsWindowVisible(borders[j])) << c.Case << ": the others keep theirs";
        }
      }
      forms[size_t(k)] = nullptr;
    }
  }
}

TEST_F(BorderWindowTest, InputOnTheBorderWindowReachesTheForm) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  HWND b = BorderOf(f);
  ASSERT_TRUE(b);
  // the title is the form's; deep in the shadow it is nobody's
  const int titleY = S.Top + 8;
  EXPECT_EQ(SendMessageA(b, WM_NCHITTEST, 0, At(b, S.Left + 200, titleY)), HTOBJECT);
  EXPECT_NE(SendMessageA(b, WM_NCHITTEST, 0, At(b, 1, 150)), HTOBJECT);
  // a press and release on the close button through the border window close the form
  const TRect close = p->CloseBtn.Rect;
  ASSERT_GT(close.Width(), 0);
  const LPARAM onClose = At(b, S.Left + (close.Left + close.Right) / 2, S.Top + (close.Top + close.Bottom) / 2);
  bool closed = false;
  f->OnCloseQuery = [&](TObject*, bool& CanClose) {
    closed = true;
    CanClose = false;
  };
  SendMessageA(b, WM_NCLBUTTONDOWN, HTOBJECT, onClose);
  SendMessageA(b, WM_NCLBUTTONUP, HTOBJECT, onClose);
  Pump();
  EXPECT_TRUE(closed);
  // a double click on the title maximizes, the next restores
  SendMessageA(b, WM_NCLBUTTONDBLCLK, HTOBJECT, At(b, S.Left + 150, titleY));
  Pump();
  EXPECT_TRUE(IsZoomed(f->Handle()));
  b = BorderOf(f);
  ASSERT_TRUE(b);
  SendMessageA(b, WM_NCLBUTTONDBLCLK, HTOBJECT, At(b, S.Left + 150, S.Top + 8));
  Pump();
  EXPECT_FALSE(IsZoomed(f->Handle()));
}

TEST_F(BorderWindowTest, ADoubleClickOnABorderStretchesAndTheNextOneRestores) {
  TForm* f = ShownForm(400, 300);
  f->SetBounds(100, 100, 400, 300);
  Pump();
  HWND b = BorderOf(f);
  ASSERT_TRUE(b);
  const TRect area = GetSnapArea(f->Handle(), false);
  // the left border: one pixel inside the form's left edge
  SendMessageA(b, WM_NCLBUTTONDBLCLK, HTOBJECT, At(b, S.Left + 1, S.Top + 150));
  Pump();
  EXPECT_EQ(f->Left(), area.Left);
  EXPECT_EQ(f->Width(), area.Width());
  EXPECT_EQ(f->Top(), 100);
  b = BorderOf(f);
  SendMessageA(b, WM_NCLBUTTONDBLCLK, HTOBJECT, At(b, S.Left + 1, S.Top + 150));
  Pump();
  EXPECT_EQ(f->Left(), 100);
  EXPECT_EQ(f->Width(), 400) << "the old left and width come back exactly";
  // stretched vertically, then dragged down: the form takes its own height back
  b = BorderOf(f);
  SendMessageA(b, WM_NCLBUTTONDBLCLK, HTOBJECT, At(b, S.Left + 200, S.Top + 299));
  Pump();
  EXPECT_EQ(f->Top(), area.Top);
  EXPECT_EQ(f->Height(), area.Height());
  SetWindowPos(f->Handle(), nullptr, f->Left(), area.Top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(f->Top(), area.Top + 40);
  EXPECT_EQ(f->Height(), 300) << "a height, not the stored bottom edge's y";
  EXPECT_FALSE(ProviderOf(f)->ProviderState & psStretchedV);
}

TEST_F(BorderWindowTest, AMouseMoveInTheShadowLetsTheNextClickThrough) {
  TForm* f = ShownForm(400, 300);
  HWND b = BorderOf(f);
  ASSERT_TRUE(b);
  RECT br;
  GetWindowRect(b, &br);
  const POINT deep{br.left + 1, br.top + 150};
  EXPECT_EQ(WindowFromPoint(deep), b);
  SendMessageA(b, WM_MOUSEMOVE, 0, MAKELPARAM(1, 150));
  EXPECT_NE(WindowFromPoint(deep), b) << "a hole under the mouse";
  EXPECT_TRUE(ProviderOf(f)->BorderForm->HolePunched);
  // the next message over the form part gives the region back
  SendMessageA(b, WM_NCHITTEST, 0, At(b, S.Left + 100, S.Top + 8));
  EXPECT_FALSE(ProviderOf(f)->BorderForm->HolePunched);
  EXPECT_EQ(WindowFromPoint(deep), b);
}

TEST_F(BorderWindowTest, ASkinChangeShowsTheOldLookInTheBorderWindowAndEndsWithTheNewOne) {
  M->AnimEffects.SkinChanging.Active = true;
  M->AnimEffects.SkinChanging.Time = 24;
  SetAnimationSleep([](int) {});
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p->BorderWindow(), nullptr);
  M->SetSkinName("Orvalin");
  Pump();
  SetAnimationSleep(nullptr);
  // the old look was captured for the border window when the change began
  ASSERT_TRUE(p->CoverImage);
  EXPECT_EQ(p->CoverImage->Width(), f->Width());
  EXPECT_EQ(p->ProviderState & (fsCoverCaptured | fsFrozenForChange), 0u) << "every stage of the change ended";
  EXPECT_FALSE(p->InAnimation);
  HWND b = p->BorderWindow();
  ASSERT_TRUE(b && IsWindowVisible(b)) << "the border window stays with the form";
  uint32_t middle = 0;
  ASSERT_TRUE(Display->ShownPixel(b, S.Left + 2, S.Top + 150, &middle));
  EXPECT_EQ(middle >> 24, 255u) << "the form's new image in it";
}

TEST_F(BorderWindowTest, AShrinkingResizeCoversTheGivenUpStripBeforeTheFormShrinks) {
  TForm* f = ShownForm(400, 300);
  f->SetBounds(100, 100, 400, 300);
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  HWND b = BorderOf(f);
  ASSERT_TRUE(b);
  const int cx = S.Left + p->ClientOffsetX(), cy = S.Top + p->ClientOffsetY();
  const int oldRight = cx + f->ClientWidth(), oldBottom = cy + f->ClientHeight();
  // what the border window looks like when the form's own handling of the change runs
  bool seen = false, behind = false, follows = true;
  HRGN during = CreateRectRgn(0, 0, 0, 0);
  const TWndMethod saved = p->SavedWindowProc;
  p->SavedWindowProc = [&](TMessage& M) {
    if (M.Msg == WM_WINDOWPOSCHANGING && !seen) {
      seen = GetWindowRgn(b, during) != ERROR;
      behind = GetWindow(b, GW_HWNDNEXT) == f->Handle();
      follows = (p->ProviderState & psBorderFollows) != 0;
    }
    saved(M);
  };
  // the move and size loop's own flags: a drag of the bottom-right corner by (-60, -40)
  SetWindowPos(f->Handle(), nullptr, 100, 100, 340, 260, SWP_NOZORDER | SWP_NOACTIVATE);
  p->SavedWindowProc = saved;
  Pump();
  ASSERT_TRUE(seen) << "the border window had a region of its own";
  EXPECT_TRUE(behind) << "the form went behind its border window while it shrank";
  EXPECT_FALSE(follows) << "the follow mark lasts only for the placement";
  const struct {
    const char* Where;
    int X, Y;
    bool Covered;
  } cases[] = {
      {"the strip given up on the right", oldRight - 30, cy + 50, true},
      {"the strip given up at the bottom", cx + 50, oldBottom - 20, true},
      {"the client area that stays", oldRight - 70, oldBottom - 50, false},
  };
  for (const auto& c : cases) EXPECT_EQ(bool(PtInRegion(during, c.X, c.Y)), c.Covered) << c.Where;
  DeleteObject(during);
  // afterwards the border window is behind the form again, with the hole of the new client area
  ASSERT_EQ(f->Width(), 340);
  b = BorderOf(f);
  EXPECT_EQ(GetWindow(f->Handle(), GW_HWNDNEXT), b);
  HRGN after = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(b, after), ERROR);
  EXPECT_FALSE(PtInRegion(after, cx + f->ClientWidth() - 1, cy + 10));
  EXPECT_TRUE(PtInRegion(after, cx + f->ClientWidth() + 1, cy + 10)) << "the new frame";
  DeleteObject(after);
  // a form that grows keeps the plain order: no covering step
  seen = false;
  p->SavedWindowProc = [&](TMessage& M) {
    if (M.Msg == WM_WINDOWPOSCHANGING) seen = GetWindow(b, GW_HWNDNEXT) == f->Handle();
    saved(M);
  };
  SetWindowPos(f->Handle(), nullptr, 100, 100, 420, 320, SWP_NOZORDER | SWP_NOACTIVATE);
  p->SavedWindowProc = saved;
  EXPECT_FALSE(seen);
}

TEST_F(BorderWindowTest, AHiddenFormFadesOutWithItsShadowAndTheBorderWindowGoesAtTheEnd) {
  M->AnimEffects.FormHide.Active = true;
  M->AnimEffects.FormHide.Time = 120;
  HoldMessageClock(true);  // the fade steps with the test's ticks alone
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  HWND b = BorderOf(f);
  ASSERT_TRUE(b);
  const RECT around = AroundBorder(b);
  const TkBitmap32 before = ScreenShot(around, "hide_0_shown", b, f->Handle());
  const POINT mid{S.Left + 200, S.Top + 150};  // the form's client area, in the border window
  f->Hide();
  EXPECT_FALSE(IsWindowVisible(f->Handle()));
  ASSERT_TRUE(IsWindow(b) && IsWindowVisible(b)) << "the shadow does not vanish with the form";
  // the border window carries the whole form now, client area included
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(b, rgn), ERROR) << "no client hole while it fades";
  DeleteObject(rgn);
  const TkBitmap32 first = ScreenShot(around, "hide_1_start", b, f->Handle());
  const int cx = 20 + mid.x, cy = 20 + mid.y;
  auto near = [](uint32_t A, uint32_t B) {
    for (int sh = 0; sh < 24; sh += 8)
      if (std::abs(int((A >> sh) & 0xFF) - int((B >> sh) & 0xFF)) > 40) return false;
    return true;
  };
  EXPECT_TRUE(near(first.At(cx, cy), before.At(cx, cy))) << "the screen still shows the form where it was";
  uint8_t last = ShownAlpha(b, mid.x, mid.y);
  EXPECT_GT(last, 128) << "it starts as the form looked";
  int steps = 0;
  for (; steps < 40 && IsWindow(b); ++steps) {
    AdvanceMessageClock(12);
    Pump();
    if (!IsWindow(b)) break;
    const uint8_t a = ShownAlpha(b, mid.x, mid.y);
    EXPECT_LE(a, last) << "step " << steps;
    last = a;
    if (steps == 4) ScreenShot(around, "hide_2_middle", b, f->Handle());
  }
  EXPECT_GE(steps, 5) << "it faded over several ticks";
  EXPECT_FALSE(IsWindow(b)) << "and went at the end";
  EXPECT_EQ(BorderOf(f), nullptr);
  EXPECT_EQ(p->ProviderState & fsImageReady, 0u);
  const TkBitmap32 after = ScreenShot(around, "hide_3_gone");
  EXPECT_NE(after.At(cx, cy), before.At(cx, cy)) << "the form's place shows the desktop again";

  // shown again while the fade runs: the form gets its ordinary border window back, and the
  // end of the cut-short fade does not take it away
  f->Show();
  Pump();
  f->Hide();
  AdvanceMessageClock(12);
  Pump();
  f->Show();
  Pump();
  for (int i = 0; i < 20; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  b = BorderOf(f);
  ASSERT_TRUE(b && IsWindowVisible(b));
  EXPECT_FALSE(p->BorderForm->Busy);
  EXPECT_EQ(GetWindow(f->Handle(), GW_HWNDNEXT), b);
  EXPECT_EQ(ShownAlpha(b, S.Left - 1, mid.y) > 0, true) << "the shadow is there";

  // freed while it fades: the fade ends with the border window, and nothing is left behind
  f->Hide();
  AdvanceMessageClock(12);
  Pump();
  b = BorderOf(f);
  ASSERT_TRUE(b && IsWindow(b));
  Forms.erase(std::remove(Forms.begin(), Forms.end(), f), Forms.end());
  delete f;
  for (int i = 0; i < 20; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  EXPECT_FALSE(IsWindow(b));
  EXPECT_FALSE(SharedHideTimer().Running());
}

TEST_F(BorderWindowTest, AShownFormFadesInWithItsShadowInTheBorderWindow) {
  M->AnimEffects.FormShow.Active = true;
  M->AnimEffects.FormShow.Time = 60;
  TForm* f = NewForm(400, 300);
  f->SetCaption("Проба");
  f->SetBounds(120, 100, 400, 300);
  struct TFrame {
    bool FormOnScreen, BorderAbove;
    uint8_t Alpha;
  };
  std::vector<TFrame> frames;
  const POINT mid{S.Left + 200, S.Top + 150};
  SetAnimationSleep([&](int) {
    TkSkinProvider* p = ProviderOf(f);
    HWND b = p ? p->BorderWindow() : nullptr;
    if (!b) return;
    frames.push_back({IsWindowVisible(f->Handle()) != 0, GetWindow(b, GW_HWNDNEXT) == f->Handle(),
                      ShownAlpha(b, mid.x, mid.y)});
    if (frames.size() == 2) ScreenShot(AroundBorder(b), "show_1_early", b, f->Handle());
  });
  f->Show();
  SetAnimationSleep(nullptr);
  Pump();
  ASSERT_GE(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_FALSE(frames[i].FormOnScreen) << "frame " << i << ": the form waits under its picture";
    EXPECT_TRUE(frames[i].BorderAbove) << "frame " << i;
    if (i) {
      EXPECT_GE(frames[i].Alpha, frames[i - 1].Alpha) << "frame " << i;
    }
  }
  EXPECT_LT(frames.front().Alpha, frames.back().Alpha) << "it fades in";
  TkSkinProvider* p = ProviderOf(f);
  HWND b = BorderOf(f);
  ASSERT_TRUE(b && IsWindowVisible(b));
  EXPECT_TRUE(IsWindowVisible(f->Handle()));
  EXPECT_FALSE(p->BorderForm->Busy);
  EXPECT_EQ(GetWindow(f->Handle(), GW_HWNDNEXT), b) << "afterwards the border window is behind the form";
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(b, rgn), ERROR);
  EXPECT_FALSE(PtInRegion(rgn, mid.x, mid.y)) << "with the form's client area left to the form";
  DeleteObject(rgn);
  ScreenShot(AroundBorder(b), "show_2_done", b, f->Handle());
}

TEST_F(BorderWindowTest, ABlendedDragMovesTheFormInsideItsBorderWindowAndSnapsTheVisibleEdge) {
  M->AnimEffects.BlendOnMoving.Active = true;
  M->AnimEffects.BlendOnMoving.BlendValue = 128;
  M->AnimEffects.BlendOnMoving.Time = 12;  // the whole fade in one tick
  HoldMessageClock(true);                   // ticks come from the test alone
  const int A = 3;  // the form is taken to reach 3 pixels into its shadow
  M->SkinData().AlignOffset = A;
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  p->ScreenSnap = true;
  p->SnapBuffer = 10;
  const TRect area = GetSnapArea(f->Handle(), false);
  const struct {
    const char* Case;
    int ToLeft, ToTop;   // where the drag alone would put the form
    int Left, Top;       // where it ends
  } cases[] = {
      {"near the top-left corner: the visible edges touch it", area.Left + A + 4, area.Top + A + 6, area.Left + A,
       area.Top + A},
      {"in the open: no snap", 250, 180, 250, 180},
      {"near the bottom-right corner", area.Right - 400 - A - 5, area.Bottom - 300 - A + 7, area.Right - 400 - A,
       area.Bottom - 300 - A},
  };
  for (const auto& c : cases) {
    f->SetBounds(300, 200, 400, 300);
    AdvanceMessageClock(2000);  // the presses of two cases make no double click
    Pump();
    HWND b = BorderOf(f);
    ASSERT_TRUE(b) << c.Case;
    // what the screen has while the border window is dragged
    bool formOff = true, whole = true;
    uint8_t firstAlpha = 0, lastAlpha = 0;
    int moves = 0;
    bool ticking = false, inLoop = false;
    TForm* frame = p->BorderForm->FrameForm;
    const TWndMethod saved = frame->WindowProc;
    frame->WindowProc = [&](TMessage& Msg) {
      saved(Msg);
      // the drag's own loop runs on the border window
      if (Msg.Msg == WM_ENTERSIZEMOVE || Msg.Msg == WM_EXITSIZEMOVE) inLoop = Msg.Msg == WM_ENTERSIZEMOVE;
      if (Msg.Msg != WM_WINDOWPOSCHANGED || !inLoop) return;
      formOff = formOff && (GetWindowLongA(f->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
      HRGN r = CreateRectRgn(0, 0, 0, 0);
      whole = whole && GetWindowRgn(b, r) == ERROR;
      DeleteObject(r);
      lastAlpha = ShownAlpha(b, S.Left + 200, S.Top + 150);
      if (moves++ == 0) firstAlpha = lastAlpha;
      // the fade's tick between two mouse moves (the moves are queued ahead of any timer message)
      if (p->AnimTimer && !ticking) {
        ticking = true;
        p->AnimTimer->HandleTick();
        ticking = false;
      }
    };
    Drag(f, POINT{200, 10}, c.ToLeft - 300, c.ToTop - 200);
    if (p->BorderForm && p->BorderForm->FrameForm == frame) frame->WindowProc = saved;
    EXPECT_GE(moves, 2) << c.Case << ": the drag moved the border window";
    EXPECT_TRUE(formOff) << c.Case << ": the form is off the screen, inside its border window";
    EXPECT_TRUE(whole) << c.Case << ": the border window shows the whole form meanwhile";
    EXPECT_GT(firstAlpha, 200) << c.Case;
    EXPECT_LE(lastAlpha, 130) << c.Case << ": and fades";
    EXPECT_EQ(f->Left(), c.Left) << c.Case;
    EXPECT_EQ(f->Top(), c.Top) << c.Case;
    // afterwards: the form is itself again and its border window around it, shadow outside
    EXPECT_FALSE(p->ProviderState & fsMovingWithBlend) << c.Case;
    EXPECT_FALSE(GetWindowLongA(f->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) << c.Case;
    b = BorderOf(f);
    ASSERT_TRUE(b) << c.Case;
    const RECT fr = WindowRect(f);
    RECT br;
    GetWindowRect(b, &br);
    EXPECT_EQ(br.left, fr.left - S.Left) << c.Case;
    EXPECT_EQ(br.top, fr.top - S.Top) << c.Case;
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(b, r), ERROR) << c.Case << ": the client hole is back";
    EXPECT_FALSE(PtInRegion(r, S.Left + 200, S.Top + 150)) << c.Case;
    DeleteObject(r);
    EXPECT_EQ(ShownAlpha(b, 2, 2) < 255, true) << c.Case << ": the shadow is see-through again";
    EXPECT_EQ(ShownAlpha(b, S.Left + 1, S.Top + 150), 255) << c.Case << ": at full strength";
  }
  ScreenShot(AroundBorder(BorderOf(f)), "blend_move_snapped", BorderOf(f), f->Handle());
}

TEST_F(BorderWindowTest, AMinimizedFormTakesItsShadowAlongAndGetsItBackOnRestore) {
  const struct {
    const char* Case;
    bool ByDesktop;  // the task bar's request rather than the form's own command
  } cases[] = {{"the form's minimize command", false}, {"the desktop's minimize", true}};
  for (const auto& c : cases) {
    TForm* f = ShownForm(400, 300);
    HWND b = BorderOf(f);
    ASSERT_TRUE(b) << c.Case;
    if (c.ByDesktop) Display->DesktopMinimize(f->Handle());
    else SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    ASSERT_TRUE(IsIconic(f->Handle())) << c.Case;
    EXPECT_FALSE(IsWindow(b) && IsWindowVisible(b)) << c.Case << ": no shadow where the form was";
    EXPECT_EQ(BorderOf(f), nullptr) << c.Case;
    // a skin refresh meanwhile makes none either
    SendMessageA(f->Handle(), SuiteMessage, SuiteWParam(scRepaintSkin), reinterpret_cast<LPARAM>(M));
    Pump();
    EXPECT_EQ(BorderOf(f), nullptr) << c.Case;
    if (c.ByDesktop) Display->DesktopRestore(f->Handle());
    else SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    ASSERT_FALSE(IsIconic(f->Handle())) << c.Case;
    b = BorderOf(f);
    ASSERT_TRUE(b && IsWindowVisible(b)) << c.Case << ": back with the form";
    EXPECT_EQ(GetWindow(f->Handle(), GW_HWNDNEXT), b) << c.Case;
    const RECT fr = WindowRect(f);
    RECT br;
    GetWindowRect(b, &br);
    EXPECT_EQ(br.left, fr.left - S.Left) << c.Case;
    EXPECT_EQ(br.top, fr.top - S.Top) << c.Case;
  }
}
}  // namespace
