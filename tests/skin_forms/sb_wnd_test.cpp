// The stand-alone scroll-bar adapter: its geometry, the bar painted from the scroll sections over
// a class-library scroll bar, part states from the mouse, the disabled look, the scroll-info
// limits and the native look back after detaching.
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/sb_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// Builds a geometry without any window. Each scroll value is written to both of its fields, nMin
// and Min, nPage and PageSize and so on, so a case can't depend on which of the two a method
// reads.
TkcSBGeometry SBGeom(bool Horz, int W, int H, int nMin, int nMax, int nPage, int Pos) {
  TkcSBGeometry g;
  g.Horizontal = Horz;
  g.Width = W;
  g.Height = H;
  g.ArrowLen = 17;
  g.nMin = g.Min = nMin;
  g.nMax = g.Max = nMax;
  g.nPage = g.PageSize = nPage;
  g.CurrentPos = g.Position = Pos;
  return g;
}

// With a length of 200 and 17-pixel arrows the track runs from 17 to 183. At position 90 with page
// 10 both long bars get a 16-pixel thumb: the vertical one is pushed to 167..183, touching the
// second button, while the horizontal one stops at 165..181, two pixels short. A bar 21 wide can't
// hold two arrows, so they split it at 10.
TEST(StandAloneScrollBarGeometry, ThumbAndButtons) {
  struct {
    const char* Name;
    TkcSBGeometry G;
    TRect Thumb, First, Second;
  } cases[] = {
      {"range 0: the thumb right after the first button", SBGeom(false, 17, 100, 0, 0, 0, 0), TRect(0, 17, 17, 31),
       TRect(0, 0, 17, 17), TRect(0, 83, 17, 100)},
      {"vertical at its end: flush against the second button", SBGeom(false, 17, 200, 0, 100, 10, 90),
       TRect(0, 167, 17, 183), TRect(0, 0, 17, 17), TRect(0, 183, 17, 200)},
      {"horizontal at its end: no such rule", SBGeom(true, 200, 17, 0, 100, 10, 90), TRect(165, 0, 181, 17),
       TRect(0, 0, 17, 17), TRect(183, 0, 200, 17)},
      {"page 0: a 14-pixel thumb", SBGeom(false, 17, 200, 0, 100, 0, 0), TRect(0, 17, 17, 31), TRect(0, 0, 17, 17),
       TRect(0, 183, 17, 200)},
      {"narrower than two arrows: the buttons share it", SBGeom(true, 21, 17, 0, 0, 0, 0), TRect(10, 0, 24, 17),
       TRect(0, 0, 10, 17), TRect(10, 0, 21, 17)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.G.Thumb(), c.Thumb) << c.Name;
    EXPECT_EQ(c.G.FirstButton(), c.First) << c.Name;
    EXPECT_EQ(c.G.SecondButton(), c.Second) << c.Name;
  }
}

// Positions under the mouse count from nMin and stay in the range (a range from 50 to 150).
TEST(StandAloneScrollBarGeometry, PositionFromPointFollowsTheRange) {
  // Page 0 gives a 14-pixel thumb, and the mouse stands for its centre. The centre can travel from
  // 17 + 7 = 24 to 183 - 7 = 176, which map to 50 and 150; 100 is halfway and gives 100. Points
  // beyond either end are held at the limits.
  const TkcSBGeometry g = SBGeom(false, 17, 200, 50, 150, 0, 50);
  struct {
    int Along, Position;
  } cases[] = {{24, 50}, {100, 100}, {176, 150}, {300, 150}, {-40, 50}};
  for (const auto& c : cases) EXPECT_EQ(g.PositionFromPoint(c.Along), c.Position) << "at " << c.Along;
  // Here 50 is both the minimum and the current position, so this check doesn't tell which of them
  // a disabled bar returns.
  EXPECT_EQ(g.PositionFromPoint(100, false), 50) << "a disabled bar";
  // 48 less two arrows of 17 leaves 14, exactly the thumb's length. The travel is zero, and the
  // result must still be a valid position.
  const TkcSBGeometry tiny = SBGeom(false, 17, 48, 0, 100, 0, 0);  // no free track at all
  EXPECT_EQ(tiny.PositionFromPoint(30), 0);
}

// Puts the adapter on a real vertical TScrollBar at position 45 of 0..100. Tests reach it both by
// calling its mouse methods directly and by sending messages to the bar's window, then check its
// public state, the bar's position or the painted pixels.
class StandAloneScrollBar : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    // COLOR values keep red in the low byte, while pixels are read with red in the high byte: 255
    // shows as 0xFF0000, 65280 as 0x00FF00 and 16711680 as 0x0000FF. Each track half and the thumb
    // has its own colour, so a pixel tells which part was painted there.
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       formstest::TestSkinOptions() +
                                           "[SCROLLBAR1V]\nCOLOR=255\n[SCROLLBAR2V]\nCOLOR=65280\n"
                                           "[SCROLLSLIDERV]\nCOLOR=16711680\n"
                                           "[SCROLLBTNTOP]\nCOLOR=0\n[SCROLLBTNBOTTOM]\nCOLOR=0\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
    Form = NewForm(200, 220);
    Bar = new TScrollBar(Form);
    Bar->SetKind(TScrollBarKind::sbVertical);
    Bar->SetParent(Form);
    // At 170 high the arrows take rows 0..16 and 153..169; the fixed rows used in the tests rely
    // on this.
    Bar->SetBounds(20, 10, 17, 170);
    Bar->SetParams(45, 0, 100);
    Bar->SetPageSize(10);
    Form->Show();
    Pump();
    Data = std::make_unique<TkCommonData>(Bar);
    Data->HostControl = Bar;
    Data->HostObject = Bar;
    Data->OwnManager = M;
    Data->SetSkinSection("CHECKBOX");
    Adapter = NewAdapter<TkcSBWnd>(Bar->Handle(), Data.get(), M, "CHECKBOX", true);
    Adapter->ScrollBar = Bar;
    Adapter->InitScrollInfo();
    Repaint();
  }
  void TearDown() override {
    // The adapter was built on Data's raw pointer, so it goes first. A test that deletes it
    // earlier must set Adapter to null, which makes this delete harmless.
    delete Adapter;
    Data.reset();
    FormsTest::TearDown();
  }
  void Repaint() {
    InvalidateRect(Bar->Handle(), nullptr, TRUE);
    Pump();
  }
  // The colour at (X, Y) of the bar in its form's image.
  uint32_t At(int X, int Y) { return orvalin_test::WindowPartPixel(Bar->Handle(), X, Y); }
  TForm* Form = nullptr;
  TScrollBar* Bar = nullptr;
  std::unique_ptr<TkCommonData> Data;
  TkcSBWnd* Adapter = nullptr;
};

TEST_F(StandAloneScrollBar, PaintsArrowsTrackAndThumbFromTheSkin) {
  // The sampled rows are taken from the adapter's own thumb rectangle, so this checks that
  // painting agrees with the geometry; the numbers themselves are covered by the geometry tests.
  const TRect t = Adapter->Geometry().Thumb();
  ASSERT_GT(t.Height(), 0);
  struct {
    int Y;
    uint32_t Colour;
    const char* What;
  } cases[] = {{5, 0x000000, "the top arrow"},
               {t.Top - 3, 0xFF0000, "the track before the thumb"},
               {(t.Top + t.Bottom) / 2, 0x0000FF, "the thumb"},
               {t.Bottom + 3, 0x00FF00, "the track after the thumb"},
               {165, 0x000000, "the bottom arrow"}};
  for (const auto& c : cases) EXPECT_EQ(At(8, c.Y), c.Colour) << c.What;
  formstest::ShotWindow(Bar->Handle(), "stand_alone_scroll_bar");

  // Disabled: the blended look and no thumb.
  Bar->SetEnabled(false);
  Repaint();
  // Rows 17 to 152 are the whole track between the arrows, so a thumb drawn at any position would
  // be found.
  for (int y = 17; y < 153; ++y) ASSERT_NE(At(8, y), 0x0000FFu) << "a thumb at " << y;
  Bar->SetEnabled(true);

  // Detached: the native bar paints again.
  delete Adapter;
  // Cleared so that TearDown doesn't delete the adapter a second time.
  Adapter = nullptr;
  Repaint();
  EXPECT_NE(At(8, t.Top - 3), 0xFF0000u);
}

TEST_F(StandAloneScrollBar, MouseStatesAndThumbDrag) {
  const TRect t = Adapter->Geometry().Thumb();
  const TPoint onThumb(8, (t.Top + t.Bottom) / 2);
  // In the part states checked here 0 is normal, 1 hot and 2 pressed.
  Adapter->MouseMove(onThumb);
  EXPECT_EQ(Adapter->SliderState, 1);
  EXPECT_EQ(Adapter->Bar1State, 1) << "the track shows hot while the mouse is over the bar";
  Adapter->MouseMove(TPoint(8, 5));
  EXPECT_EQ(Adapter->Btn1State, 1);
  EXPECT_EQ(Adapter->SliderState, 0);

  Adapter->MouseDown(onThumb);
  // The pending codes have the values of the Win32 scroll codes: 5 is SB_THUMBTRACK, 8 is
  // SB_ENDSCROLL and 1 is SB_LINEDOWN.
  EXPECT_EQ(Adapter->PendingScrollCode, 5);
  EXPECT_EQ(Adapter->SliderState, 2);
  // Dragging outside the bar keeps moving the position until the button is released.
  // A captured mouse brings moves without hit tests: the drag follows them as well.
  SendMessageA(Bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, onThumb.Y + 30));
  const int moved = Bar->Position();
  EXPECT_GT(moved, 45);
  // The strict comparison that follows needs the first move to stop short of the end of the range,
  // which is why it goes down by just 30 pixels.
  Adapter->MouseMove(TPoint(60, 400));
  EXPECT_GT(Bar->Position(), moved) << "still following below the bar";
  Adapter->MouseUp(TPoint(60, 400));
  EXPECT_EQ(Adapter->PendingScrollCode, 8);
  // Released away from the bar, the thumb returns to normal, not to hot as the arrow does below.
  EXPECT_EQ(Adapter->SliderState, 0);

  Adapter->MouseDown(TPoint(8, 160));
  EXPECT_EQ(Adapter->PendingScrollCode, 1);
  EXPECT_EQ(Adapter->Btn2State, 2);
  Adapter->MouseUp(TPoint(8, 160));
  EXPECT_EQ(Adapter->Btn2State, 1) << "released over it: hot";
}

TEST_F(StandAloneScrollBar, ScrollInfoIsKeptInsideTheRange) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 100;
  si.nPage = 500;
  si.nPos = 70;
  // Sent as a message so that the limits are applied on the path a program's own call would take.
  // The page is cut to 100 - 0 + 1 = 101; the highest position is then 100 - 101 + 1 = 0, so the
  // requested 70 becomes 0.
  SendMessageA(Bar->Handle(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  EXPECT_EQ(Adapter->ScrollInfo.nPage, 101u) << "a page larger than the range is cut to the range + 1";
  EXPECT_EQ(Adapter->ScrollInfo.nPos, 0) << "no room left to scroll";
  EXPECT_EQ(Adapter->CurrentPos, 0);
  EXPECT_EQ(Adapter->RedrawOffCount, 0) << "the redraw lock is back where it was";
  // With the range alone in the mask, a reversed range of 10 to 5 collapses to 0..0; neither of
  // the given ends is kept.
  si.fMask = SIF_RANGE;
  si.nMin = 10;
  si.nMax = 5;
  SendMessageA(Bar->Handle(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  EXPECT_EQ(Adapter->ScrollInfo.nMin, 0);
  EXPECT_EQ(Adapter->ScrollInfo.nMax, 0);
}

}  // namespace
