// Skinned scroll bars: the bar geometry, the drag positions, and the messages a window receives
// while its bars are pressed, held and dragged; the pixels of a painted bar.
#include "platform/user/display_backend.h"
#include "skin/forms/scroll_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;
using formstest::Heard;

namespace {

TkcScrollBar MakeBar(int Kind, int Min, int Max, unsigned Page, int Pos) {
  TkcScrollBar b;
  b.BarKind = uint16_t(Kind);
  b.ArrowSize = 17;
  b.BarSize = 17;
  b.BarInfo.nMin = Min;
  b.BarInfo.nMax = Max;
  b.BarInfo.nPage = Page;
  b.BarInfo.nPos = Pos;
  return b;
}

TEST(ScrollBarGeometry, ThumbLengthAndStart) {
  struct Row {
    const char* Name;
    int Min, Max;
    unsigned Page;
    int Pos, Length;
    int ThumbLen, ThumbStart;  // start counted from the bar's start
  };
  const Row rows[] = {
      {"top", 0, 99, 10, 0, 234, 20, 17},
      {"end", 0, 99, 10, 90, 234, 20, 17 + 180},
      {"middle", 0, 99, 10, 45, 234, 20, 17 + 90},
      {"range from nMin", 100, 199, 10, 145, 234, 20, 17 + 90},
      {"no page: as long as an arrow", 0, 99, 0, 0, 234, 17, 17},
      {"never shorter than 10", 0, 9999, 10, 0, 234, 10, 17},
      {"empty range", 5, 4, 10, 5, 234, 0, 17},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    for (int kind : {0, 1}) {
      const TkcScrollBar b = MakeBar(kind, r.Min, r.Max, r.Page, r.Pos);
      const TRect rect = kind == 0 ? TRect(100, 50, 100 + r.Length, 67) : TRect(50, 100, 67, 100 + r.Length);
      int len = 0, start = 0;
      CalcThumb(b, rect, len, start);
      EXPECT_EQ(len, r.ThumbLen);
      EXPECT_EQ(start - 100, r.ThumbStart);
    }
  }
}

TEST(ScrollBarGeometry, HitTestParts) {
  const TkcScrollBar b = MakeBar(1, 0, 99, 10, 45);  // thumb at 107..127 of a 234-pixel bar
  const TRect r(0, 0, 17, 234);
  struct Row {
    int X, Y, Part;
  };
  const Row rows[] = {{8, 0, spLineUp},   {8, 16, spLineUp},  {8, 17, spPageUp},    {8, 106, spPageUp},
                      {8, 107, spThumb},  {8, 126, spThumb},  {8, 127, spPageDown}, {8, 216, spPageDown},
                      {8, 217, spLineDown}, {8, 233, spLineDown}, {8, 234, spNone}, {17, 50, spNone}, {-1, 50, spNone}};
  for (const Row& row : rows) EXPECT_EQ(HitTestBar(b, r, row.Y, row.X), row.Part) << row.X << "," << row.Y;

  // A bar no longer than two arrows: two half arrows, no thumb and no track.
  const TkcScrollBar s = MakeBar(0, 0, 99, 10, 0);
  const TRect sr(0, 0, 30, 17);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(HitTestBar(s, sr, 5, x), x < 15 ? spLineUp : spLineDown) << x;
}

// The dragged thumb's position counts from nMin and ends at the last valid position on both
// axes (never one past it).
TEST(ScrollBarGeometry, DragPositionsStayInTheRange) {
  struct Row {
    const char* Name;
    int Min, Max;
    unsigned Page;
    int Offset, Free, Pos;
  };
  const Row rows[] = {
      {"start", 0, 99, 10, 0, 180, 0},
      {"end", 0, 99, 10, 180, 180, 90},
      {"end from nMin", 100, 199, 10, 180, 180, 190},
      {"middle from nMin", 100, 199, 10, 90, 180, 145},
      {"no page", 0, 99, 0, 180, 180, 99},
      {"past the end clamps", 0, 99, 10, 500, 180, 90},
  };
  for (const Row& r : rows) {
    SCROLLINFO si;
    si.nMin = r.Min;
    si.nMax = r.Max;
    si.nPage = r.Page;
    EXPECT_EQ(ThumbDragPosition(si, r.Offset, r.Free), r.Pos) << r.Name;
  }
}

class ScrollBars : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(
                  *M,
                  formstest::TestSkinOptions() +
                      "[SCROLLBAR1V]\nCOLOR=255\n[SCROLLBAR2V]\nCOLOR=65280\n[SCROLLSLIDERV]\nCOLOR=16711680\n"
                      "[SCROLLBTNTOP]\nCOLOR=0\n[SCROLLBTNBOTTOM]\nCOLOR=8421504\n"
                      "[SCROLLBAR1H]\nCOLOR=255\n[SCROLLBAR2H]\nCOLOR=65280\n",
                  {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}),
              "");
    // A frameless window at (10, 10) of 200 x 268: its vertical bar is x 193..209, y 10..260.
    W = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VSCROLL | WS_HSCROLL, 200, 268);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMax = 99;
    si.nPage = 10;
    SetScrollInfo(W, SB_VERT, &si, TRUE);
    SetScrollInfo(W, SB_HORZ, &si, TRUE);
    A = NewAdapter<TkcScrollWnd>(W, nullptr, M, "EDIT", true);
    ShowWindow(W, SW_SHOWNOACTIVATE);
    Pump();
    Heard().Clear();
    // the repeats are counted step by step: a slow machine's real time must not add any
    HoldMessageClock(true);
  }
  void TearDown() override {
    HoldMessageClock(false);
    DetachScrollAdapter(W, true, false, A);
    DestroyWindow(W);
    ScrollTrackState() = TkcScrollTrackState();
    FormsTest::TearDown();
  }
  // The scroll codes and positions of the WM_VSCROLL messages heard so far.
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (size_t i = 0; i < Heard().Messages.size(); ++i)
      if (Heard().Messages[i] == WM_VSCROLL) c.push_back(LOWORD(Heard().WParams[i]));
    return c;
  }
  std::vector<int> Positions() const {
    std::vector<int> c;
    for (size_t i = 0; i < Heard().Messages.size(); ++i)
      if (Heard().Messages[i] == WM_VSCROLL) c.push_back(HIWORD(Heard().WParams[i]));
    return c;
  }
  void Step(uint32_t Ms) {
    AdvanceMessageClock(Ms);
    Pump();
  }
  uint32_t Shown(int X, int Y) { return orvalin_test::WindowPixel(W, X, Y); }
  HWND W = nullptr;
  TkcScrollWnd* A = nullptr;
};

TEST_F(ScrollBars, ClientAreaLeavesRoomForTheSkinnedBars) {
  RECT c{};
  GetClientRect(W, &c);
  EXPECT_EQ(c.right, 200 - 17);
  EXPECT_EQ(c.bottom, 268 - 17);
  SendMessageA(W, WM_NCHITTEST, 0, MAKELPARAM(200, 100));
  EXPECT_EQ(SendMessageA(W, WM_NCHITTEST, 0, MAKELPARAM(200, 100)), HTVSCROLL);
  EXPECT_EQ(SendMessageA(W, WM_NCHITTEST, 0, MAKELPARAM(100, 270)), HTHSCROLL);
  EXPECT_EQ(SendMessageA(W, WM_NCHITTEST, 0, MAKELPARAM(100, 100)), HTCLIENT);
}

// Holding an arrow: one message at once, the next when the repeat starts (300 ms, then every
// 55 ms); moving off the arrow pauses them and shows it released; the end message carries 0.
TEST_F(ScrollBars, HeldArrowRepeatsWhileTheMouseStaysOnIt) {
  const POINT arrow{200, 15}, away{100, 100};
  InjectMouseMove(arrow);
  InjectMouseButton(arrow, TInputButton::Left, true);
  Pump();
  EXPECT_EQ(Codes(), std::vector<int>({SB_LINEUP}));
  Step(299);
  EXPECT_EQ(Codes().size(), 1u);
  Step(1);  // the repeat begins: the first repeated message follows one interval later
  EXPECT_EQ(Codes().size(), 1u);
  Step(55);
  EXPECT_EQ(Codes().size(), 2u);
  Step(55);
  EXPECT_EQ(Codes().size(), 3u);
  InjectMouseMove(away);
  Step(55 * 3);
  EXPECT_EQ(Codes().size(), 3u) << "off the arrow: paused";
  EXPECT_EQ(ScrollTrackState().PressedPart, spNone);
  InjectMouseMove(arrow);
  Step(55);
  EXPECT_EQ(Codes().size(), 4u) << "back on it: resumed";
  InjectMouseButton(arrow, TInputButton::Left, false);
  Pump();
  ASSERT_EQ(Codes().size(), 5u);
  EXPECT_EQ(Codes().back(), SB_ENDSCROLL);
  EXPECT_EQ(Positions().back(), 0);
  Step(55 * 4);
  EXPECT_EQ(Codes().size(), 5u) << "the repeat stopped with the button";
}

TEST_F(ScrollBars, DraggedThumbEndsAtTheLastPosition) {
  // The vertical bar is 251 long: 17-pixel arrows, a thumb of 22 at 27..49 over a free track of 195.
  const POINT thumb{200, 10 + 17 + 5};
  InjectMouseMove(thumb);
  InjectMouseButton(thumb, TInputButton::Left, true);
  Pump();
  EXPECT_TRUE(A->DraggingThumb);
  InjectMouseMove(POINT{200, 10 + 17 + 5 + 90});
  Pump();
  ASSERT_FALSE(Codes().empty());
  EXPECT_EQ(Codes().back(), SB_THUMBTRACK);
  EXPECT_EQ(Positions().back(), 42);  // 90 of 195 pixels of 91 positions
  InjectMouseMove(POINT{200, 600});  // far below the bar
  Pump();
  EXPECT_EQ(Positions().back(), 90) << "the last valid position, never one past it";
  Heard().Clear();
  InjectMouseButton(POINT{200, 600}, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(Codes(), std::vector<int>({SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(Positions(), std::vector<int>({90, 90}));
  EXPECT_FALSE(A->DraggingThumb);
}

// The bar is painted from the skin: track before and after the thumb, thumb and arrows.
TEST_F(ScrollBars, BarIsPaintedFromTheSkinSections) {
  SendMessageA(W, WM_NCPAINT, 1, 0);
  // Window image coordinates: the vertical bar is x 183..199, y 0..250 (the thumb at 17..39).
  struct Px {
    const char* Name;
    int Y;
    uint32_t Rgb;
  };
  const Px rows[] = {{"top arrow", 5, 0x000000},   {"thumb", 25, 0x0000FF},
                     {"track after the thumb", 120, 0x00FF00}, {"bottom arrow", 245, 0x808080}};
  for (const Px& p : rows) EXPECT_EQ(Shown(191, p.Y), p.Rgb) << p.Name;
  // Moved down, the track before the thumb shows its own section.
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = 90;
  SetScrollInfo(W, SB_VERT, &si, FALSE);
  A->UpdateScrolls(true);
  EXPECT_EQ(Shown(191, 120), 0xFF0000u);
  formstest::ShotWindow(W, "scroll_bars");
}

}  // namespace
