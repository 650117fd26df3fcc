// The extended border window's geometry: where the owner sits in it, the hit codes it answers
// for the owner, the shadow that lets clicks through, and its region.
#include "skin/provider/border_window.h"
#include "tests/skin_provider/provider_fixture.h"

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

}  // namespace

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
  };
  for (const auto& c : cases) EXPECT_EQ(BorderHitTestAt(g, TPoint(c.X, c.Y)), c.Code) << c.Where;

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

using providertest::ProviderTest;

TEST_F(ProviderTest, TheBorderWindowAnswersForItsOwner) {
  Display->Compositor = true;
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  TkcBorderForm border(p);
  border.Geometry = SampleGeometry();
  TkBitmap32 image(440, 340, 0x80FF0000u);
  border.UpdateExBorders(image, TPoint(20, 40), 255);
  HWND b = border.Handle();
  ASSERT_TRUE(b && IsWindowVisible(b));
  RECT br, fr;
  GetWindowRect(b, &br);
  GetWindowRect(f->Handle(), &fr);
  EXPECT_EQ(br.left, fr.left - 20);
  EXPECT_EQ(br.top, fr.top - 40);
  EXPECT_TRUE(GetWindowLongA(b, GWL_EXSTYLE) & WS_EX_LAYERED);
  auto hit = [&](int X, int Y) {
    return SendMessageA(b, WM_NCHITTEST, 0, MAKELPARAM(WORD(br.left + X), WORD(br.top + Y)));
  };
  EXPECT_EQ(hit(200, 25), HTOBJECT) << "the title belongs to the form";
  EXPECT_NE(hit(2, 200), HTOBJECT) << "the outer shadow does not";
  // a double click on its title reaches the owner as one on the owner's caption
  SendMessageA(b, WM_NCLBUTTONDBLCLK, HTOBJECT, MAKELPARAM(WORD(br.left + 200), WORD(br.top + 25)));
  Pump();
  EXPECT_TRUE(IsZoomed(f->Handle()));
}
