// The skinned frame's measures: title icon size, snapping, the title-button row, the frame's hit
// codes, the maximized placement and the title-button fade steps.
#include <gtest/gtest.h>

#include <vector>

#include "skin/provider/provider_geometry.h"

using namespace skin;

TEST(ProviderGeometry, TitleIconSizeFollowsTheCaptionHeight) {
  const struct {
    int Height, Size;
  } cases[] = {{8, 1}, {9, 8}, {16, 8}, {17, 16}, {-100, 1}, {-101, 16}, {19, 16}};
  for (const auto& c : cases) EXPECT_EQ(TitleIconSizeFor(c.Height), c.Size) << c.Height;
}

TEST(ProviderGeometry, SnapCoordinateSnapsOnlyInsideTheBuffer) {
  const struct {
    int Pos, Edge, Buffer, Size, Want;
  } cases[] = {
      {100, 500, 10, 391, 109},  // far edge 9 short of the right edge: flush
      {100, 500, 10, 390, 100},  // 10 short: stays
      {100, 500, 10, 409, 91},   // 9 beyond: pulled back
      {7, 0, 10, 0, 0},          // near the left edge
      {-9, 0, 10, 0, 0},         // a little past it
      {10, 0, 10, 0, 10},
  };
  for (const auto& c : cases) {
    int p = c.Pos;
    SnapCoordinate(p, c.Edge, c.Buffer, c.Size);
    EXPECT_EQ(p, c.Want) << c.Pos << " to " << c.Edge;
  }
}

TEST(ProviderGeometry, TitleButtonsArePlacedRightToLeft) {
  TkcTitleRowInput in;
  in.ImageWidth = 400;
  in.FrameWidth = 4;
  in.BIRight = 2;
  in.BISpace = 1;
  in.TitleCenterY = 11;
  in.ButtonHeight = 20;
  in.CloseWidth = 30;
  in.MaxWidth = in.MinWidth = 25;
  in.HelpWidth = 18;
  struct Case {
    const char* Name;
    bool SysMenu, Max, Min, Help, Large;
    TRect Close, MaxR, MinR, HelpR;
  };
  const Case cases[] = {
      {"all", true, true, true, false, true, TRect(364, 1, 394, 21), TRect(338, 1, 363, 21), TRect(312, 1, 337, 21),
       TRect(311, 0, 311, 0)},
      // help with no min or max: it follows the close button after a gap of 6
      {"help only", true, false, false, true, true, TRect(364, 1, 394, 21), TRect(363, 0, 363, 0), TRect(363, 0, 363, 0),
       TRect(339, 1, 357, 21)},
      // small buttons take no spacing
      {"small", true, true, true, false, false, TRect(364, 1, 394, 21), TRect(339, 1, 364, 21), TRect(314, 1, 339, 21),
       TRect(314, 0, 314, 0)},
      {"no system menu", false, true, true, false, true, TRect(394, 0, 394, 0), TRect(), TRect(), TRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    in.SystemMenu = c.SysMenu;
    in.ShowMax = c.Max;
    in.ShowMin = c.Min;
    in.ShowHelp = c.Help;
    in.Large = c.Large;
    const TkcTitleRow row = LayoutTitleRow(in);
    EXPECT_EQ(row.Close, c.Close);
    if (c.SysMenu) {
      EXPECT_EQ(row.Max, c.MaxR);
      EXPECT_EQ(row.Min, c.MinR);
      EXPECT_EQ(row.Help, c.HelpR);
    }
  }
  // BIVALIGN 1 puts large buttons at the title's top instead of its centre
  in.SystemMenu = true;
  in.Large = true;
  in.AlignTop = true;
  in.TitleTop = 3;
  EXPECT_EQ(LayoutTitleRow(in).Close.Top, 3);
}

TEST(ProviderGeometry, FrameHitCodesAroundASizeableForm) {
  TkcFrameHitInput in;
  in.Width = 300;
  in.Height = 200;
  in.Border = in.Frame = 4;
  in.SysCaption = in.Caption = 19;
  in.MenuHeight = 18;
  in.MenuLines = 1;
  in.ThickFrame = true;
  in.IconRect = TRect(6, 3, 22, 19);
  in.GripShown = true;
  in.Grip = TPoint(281, 181);
  const struct {
    int X, Y, Code;
  } cases[] = {
      {0, 0, HTTOPLEFT},       {150, 0, HTTOP},         {299, 0, HTTOPRIGHT},   {0, 100, HTLEFT},
      {299, 100, HTRIGHT},     {0, 199, HTBOTTOMLEFT},  {150, 199, HTBOTTOM},   {299, 199, HTBOTTOMRIGHT},
      {150, 10, HTCAPTION},    {10, 10, HTSYSMENU},     {150, 23, HTMENU},      {150, 30, HTMENU},
      {150, 100, HTCLIENT},    {282, 182, HTBOTTOMRIGHT},  // inside the grip
      {281, 190, HTCLIENT},    {290, 181, HTCLIENT},       // on the grip's first column and row: not yet
  };
  for (const auto& c : cases) EXPECT_EQ(FrameHitTest(in, TPoint(c.X, c.Y)), c.Code) << c.X << "," << c.Y;
  // a maximized form has no sizing edges
  in.Maximized = true;
  EXPECT_EQ(FrameHitTest(in, TPoint(0, 0)), HTCAPTION);
  EXPECT_EQ(FrameHitTest(in, TPoint(0, 100)), HTCLIENT);
}

TEST(ProviderGeometry, MaximizedPlacementCoversTheMonitorAreaAndItsFrame) {
  POINT pos, size;
  // a second monitor to the right: the form stays on it
  MaximizedPlacement(TRect(1280, 0, 2560, 984), 4, 0, pos, size);
  EXPECT_EQ(pos.x, 1276);
  EXPECT_EQ(pos.y, -4);
  EXPECT_EQ(size.x, 1288);
  EXPECT_EQ(size.y, 992);
  // a taller skinned title moves the form down and shortens it
  MaximizedPlacement(TRect(0, 0, 1280, 984), 4, 7, pos, size);
  EXPECT_EQ(pos.y, 3);
  EXPECT_EQ(size.y, 985);
}

namespace {
std::vector<int> RunFade(TkcTitleFade& F, int Ticks) {
  std::vector<int> shown;
  for (int i = 0; i < Ticks && F.TimerOn(); ++i) {
    bool finished = false;
    const int a = F.Tick(finished);
    if (a >= 0) shown.push_back(a);
  }
  return shown;
}
}  // namespace

TEST(ProviderGeometry, TitleButtonFadeSteps) {
  TkcTitleFade f;
  // hot: 25 at once, then 50 .. 225 and the last frame at 255
  EXPECT_EQ(f.Start(1, 10, true), 25);
  EXPECT_EQ(RunFade(f, 9), (std::vector<int>{50, 75, 100, 125, 150, 175, 200, 225, 255}));
  EXPECT_TRUE(f.TimerOn()) << "a complete fade-in keeps watching the mouse";
  // leaving: from 250 down to 25, then the fade ends
  EXPECT_EQ(f.Start(0, 10, false), -1);
  EXPECT_EQ(RunFade(f, 20), (std::vector<int>{250, 225, 200, 175, 150, 125, 100, 75, 50, 25}));
  EXPECT_FALSE(f.TimerOn());
  EXPECT_EQ(f.TargetState(), -1);

  // pressed: one step at full strength, no timer
  TkcTitleFade p;
  EXPECT_EQ(p.Start(2, 1, true), 255);
  EXPECT_FALSE(p.TimerOn());
  // a new fade toward the normal look shows nothing
  TkcTitleFade n;
  EXPECT_EQ(n.Start(0, 10, false), -1);
  EXPECT_FALSE(n.TimerOn());
}
