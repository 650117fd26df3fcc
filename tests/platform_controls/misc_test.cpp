// Progress bars (marquee included), scroll bar controls, up-downs, statics and the status bar grip.
#include <algorithm>
#include <cstdint>

#include "tests/platform_controls/fixture.h"
#include "tests/support/ui/pixels.h"

namespace {

uint32_t Rgb(COLORREF c) { return orvalin_test::RgbOf(c); }

class PaintedTest : public ControlTest {
 protected:
  // A held arrow's steps are counted from the press on, and a stopped marquee or a released arrow
  // is checked to do nothing more: only the test's steps move the clock, never real time.
  void SetUp() override {
    ControlTest::SetUp();
    HoldMessageClock(true);
  }
  void TearDown() override {
    HoldMessageClock(false);
    ControlTest::TearDown();
  }
  // The columns of row y of control h (client coordinates) painted in colour c: first and last,
  // or {-1, -1} when none is.
  std::pair<int, int> Span(HWND h, int y, COLORREF c) {
    const uint32_t* px = nullptr;
    int w = 0, ht = 0;
    PumpMessagesUntilIdle();
    if (!GetWindowSurface(Parent, &px, &w, &ht)) return {-2, -2};
    RECT wr, cr;
    GetWindowRect(Parent, &wr);
    GetClientRect(h, &cr);
    POINT o{0, y};
    ClientToScreen(h, &o);
    int ox = o.x - wr.left, oy = o.y - wr.top;
    std::pair<int, int> out{-1, -1};
    for (int x = 0; x < cr.right; ++x) {
      if (ox + x < 0 || ox + x >= w || oy < 0 || oy >= ht) continue;
      if ((px[size_t(oy) * size_t(w) + size_t(ox + x)] & 0xFFFFFF) != Rgb(c)) continue;
      if (out.first < 0) out.first = x;
      out.second = x;
    }
    return out;
  }
  uint32_t Pixel(HWND h, int x, int y) {
    const uint32_t* px = nullptr;
    int w = 0, ht = 0;
    PumpMessagesUntilIdle();
    if (!GetWindowSurface(Parent, &px, &w, &ht)) return 0xFFFFFFFFu;
    RECT wr;
    GetWindowRect(Parent, &wr);
    POINT o{x, y};
    ClientToScreen(h, &o);
    int ix = o.x - wr.left, iy = o.y - wr.top;
    if (ix < 0 || iy < 0 || ix >= w || iy >= ht) return 0xFFFFFFFFu;
    return px[size_t(iy) * size_t(w) + size_t(ix)] & 0xFFFFFF;
  }
  // The message clock's step: timed behaviour is stepped through, never waited for.
  static constexpr uint32_t kStepMs = 5;
  // Pumps (timers included), stepping the message clock, until done() holds or a minute of
  // that clock has passed.
  template <class F>
  static bool PumpUntil(F done) {
    for (uint32_t t = 0; t < 60000; t += kStepMs) {
      PumpMessagesUntilIdle();
      if (done()) return true;
      AdvanceMessageClock(kStepMs);
    }
    return false;
  }
  // Lets that much message time pass, timers firing as they fall due.
  static void Wait(uint32_t Ms) {
    for (uint32_t t = 0; t < Ms; t += kStepMs) {
      AdvanceMessageClock(kStepMs);
      PumpMessagesUntilIdle();
    }
  }
};

TEST_F(PaintedTest, MarqueeRunsOnItsTimerShowsNoPositionAndStops) {
  const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  for (DWORD look : {DWORD(PBS_SMOOTH), DWORD(0)}) {
    HWND p = Child("msctls_progress32", "", PBS_MARQUEE | look, 10, 10, 200, 18, 5);
    SendMessageA(p, PBM_SETPOS, 60, 0);
    EXPECT_EQ(Span(p, 9, hi).first, -1) << "a marquee bar shows no position, style " << look;
    EXPECT_TRUE(SendMessageA(p, PBM_SETMARQUEE, TRUE, 5));
    std::pair<int, int> first{-1, -1};
    ASSERT_TRUE(PumpUntil([&] { return (first = Span(p, 9, hi)).first >= 0; })) << look;
    EXPECT_LT(first.second - first.first, 100) << "a block, not a fill";
    ASSERT_TRUE(PumpUntil([&] { return Span(p, 9, hi).second != first.second; })) << "the block moves";
    // it goes round: it leaves at the end and enters at the start again
    ASSERT_TRUE(PumpUntil([&] { return Span(p, 9, hi).second > 180; }));
    ASSERT_TRUE(PumpUntil([&] { auto s = Span(p, 9, hi); return s.first >= 0 && s.first < 10 && s.second < 60; }));
    SendMessageA(p, PBM_SETMARQUEE, FALSE, 0);
    EXPECT_EQ(Span(p, 9, hi).first, -1) << "stopped";
    Wait(30);
    EXPECT_EQ(Span(p, 9, hi).first, -1) << "and stays stopped";
    DestroyWindow(p);
  }
  // without the style the bar keeps showing its position
  HWND q = Child("msctls_progress32", "", PBS_SMOOTH, 10, 40, 200, 18, 6);
  SendMessageA(q, PBM_SETPOS, 50, 0);
  auto before = Span(q, 9, hi);
  SendMessageA(q, PBM_SETMARQUEE, TRUE, 5);
  Wait(30);
  EXPECT_EQ(Span(q, 9, hi), before);
  EXPECT_NEAR(before.second - before.first, 98, 3);
}

TEST_F(PaintedTest, SegmentedAndSmoothBarsFillToThePosition) {
  const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  struct Case {
    DWORD Style;
    int Pos;
    int Last;  // last lit column, -1 for none
  } cases[] = {
      {PBS_SMOOTH, 0, -1}, {PBS_SMOOTH, 50, 101}, {PBS_SMOOTH, 100, 201}, {0, 0, -1}, {0, 100, 201},
  };
  for (auto& c : cases) {
    HWND p = Child("msctls_progress32", "", c.Style, 10, 10, 204, 18, 5);
    SendMessageA(p, PBM_SETPOS, WPARAM(c.Pos), 0);
    auto s = Span(p, 9, hi);
    if (c.Last < 0) EXPECT_EQ(s.first, -1) << c.Style << " " << c.Pos;
    else EXPECT_NEAR(s.second, c.Last, c.Style ? 1 : 8) << c.Style << " " << c.Pos;
    DestroyWindow(p);
  }
}

TEST_F(ControlTest, ScrollBarControlTellsItsParentAndLeavesThePositionToIt) {
  HWND sb = Child("SCROLLBAR", "", SBS_HORZ, 10, 10, 200, 17, 9);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 100;
  si.nPage = 11;
  si.nPos = 0;
  SendMessageA(sb, SBM_SETSCROLLINFO, TRUE, LPARAM(&si));
  EXPECT_EQ(SendMessageA(sb, SBM_SETPOS, 500, TRUE), 0);
  EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 90) << "the last position shows a whole page";
  SendMessageA(sb, SBM_SETPOS, 0, TRUE);
  auto codes = [&] {
    std::vector<int> out;
    for (auto& e : Log().Entries)
      if (e.Hwnd == Parent && e.Msg == WM_HSCROLL && HWND(e.LParam) == sb) out.push_back(LOWORD(e.WParam));
    return out;
  };
  struct Case {
    int X;
    std::vector<int> Codes;
  } cases[] = {
      {5, {SB_LINEUP, SB_ENDSCROLL}},
      {195, {SB_LINEDOWN, SB_ENDSCROLL}},
      {150, {SB_PAGEDOWN, SB_ENDSCROLL}},
  };
  for (auto& c : cases) {
    Log().Clear();
    Click(At(sb, c.X, 8));
    EXPECT_EQ(codes(), c.Codes) << "x " << c.X;
    EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 0) << "the parent moves it, not the control";
  }
  // keys reach a focused scroll bar and ask the same way
  SetFocus(sb);
  struct {
    UINT Vk;
    int Code;
  } keys[] = {{VK_RIGHT, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP}, {VK_END, SB_BOTTOM}};
  for (auto& k : keys) {
    Log().Clear();
    Key(k.Vk);
    EXPECT_EQ(codes(), (std::vector<int>{k.Code, SB_ENDSCROLL})) << "key " << k.Vk;
  }
  // dragging the thumb reports where it is going, then where it ended
  Log().Clear();
  POINT from = At(sb, 25, 8), to = At(sb, 110, 8);
  InjectMouseMove(from);
  InjectMouseButton(from, TInputButton::Left, true);
  InjectMouseMove(to);
  PumpMessagesUntilIdle();
  InjectMouseButton(to, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  auto got = codes();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front(), SB_THUMBTRACK);
  EXPECT_EQ(got[got.size() - 2], SB_THUMBPOSITION);
  EXPECT_EQ(got.back(), SB_ENDSCROLL);
  int tracked = 0;
  for (auto& e : Log().Entries)
    if (e.Msg == WM_HSCROLL && LOWORD(e.WParam) == SB_THUMBTRACK) tracked = SHORT(HIWORD(e.WParam));
  EXPECT_GT(tracked, 40);
  EXPECT_LE(tracked, 90);
}

TEST_F(ControlTest, UpDownStepsFromItsBuddysTextAndTheParentMayRefuse) {
  HWND ed = Child("EDIT", "", WS_BORDER, 10, 10, 60, 22, 1);
  HWND ud = Child("msctls_updown32", "", UDS_SETBUDDYINT | UDS_ARROWKEYS, 70, 10, 16, 22, 2);
  SendMessageA(ud, UDM_SETBUDDY, WPARAM(ed), 0);
  SendMessageA(ud, UDM_SETRANGE32, 0, 10);
  SendMessageA(ud, UDM_SETPOS32, 0, 3);
  EXPECT_EQ(Text(ed), "3");
  std::vector<std::pair<int, int>> asked;  // iPos, iDelta
  bool refuse = false;
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m != WM_NOTIFY || reinterpret_cast<NMHDR*>(l)->code != UDN_DELTAPOS) return false;
    auto* nm = reinterpret_cast<NMUPDOWN*>(l);
    asked.emplace_back(nm->iPos, nm->iDelta);
    *r = refuse;
    return true;
  };
  Click(At(ud, 8, 4));  // upper half: up
  EXPECT_EQ(Text(ed), "4");
  SetWindowTextA(ed, "8");  // typed by the user: the next step starts there
  Click(At(ud, 8, 18));
  EXPECT_EQ(Text(ed), "7");
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 7);
  refuse = true;
  Click(At(ud, 8, 4));
  EXPECT_EQ(Text(ed), "7") << "refused";
  refuse = false;
  SendMessageA(ud, UDM_SETPOS32, 0, 10);
  Click(At(ud, 8, 4));
  EXPECT_EQ(Text(ed), "10") << "held at the top without UDS_WRAP";
  Log().Handler = nullptr;
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{3, 1}, {8, -1}, {7, 1}, {10, 1}}));
}

TEST_F(PaintedTest, AHeldUpDownArrowRepeatsUntilReleased) {
  HWND ud = Child("msctls_updown32", "", 0, 70, 10, 16, 22, 2);
  SendMessageA(ud, UDM_SETRANGE32, 0, 1000);
  SendMessageA(ud, UDM_SETPOS32, 0, 0);
  POINT up = At(ud, 8, 4);
  InjectMouseMove(up);
  InjectMouseButton(up, TInputButton::Left, true);
  PumpMessagesUntilIdle();
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 1) << "one step at the press";
  ASSERT_TRUE(PumpUntil([&] { return SendMessageA(ud, UDM_GETPOS32, 0, 0) >= 4; })) << "then it repeats";
  InjectMouseButton(up, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  LRESULT held = SendMessageA(ud, UDM_GETPOS32, 0, 0);
  Wait(150);
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), held) << "and stops at the release";
}

TEST_F(PaintedTest, HeldScrollBarPartsRepeatAndPagingStopsAtTheThumb) {
  HWND sb = Child("SCROLLBAR", "", SBS_HORZ, 10, 10, 200, 17, 9);
  SendMessageA(sb, SBM_SETRANGE, 0, 100);
  std::vector<int> codes;
  // the parent moves the bar as a real owner would
  Log().Handler = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT*) {
    if (m != WM_HSCROLL || HWND(l) != sb) return false;
    int code = LOWORD(w), pos = int(SendMessageA(sb, SBM_GETPOS, 0, 0));
    codes.push_back(code);
    if (code == SB_LINEDOWN) SendMessageA(sb, SBM_SETPOS, pos + 1, TRUE);
    if (code == SB_PAGEDOWN) SendMessageA(sb, SBM_SETPOS, pos + 10, TRUE);
    return true;
  };
  auto hold = [&](int x, auto done) {
    codes.clear();
    POINT p = At(sb, x, 8);
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Left, true);
    bool ok = PumpUntil(done);
    InjectMouseButton(p, TInputButton::Left, false);
    PumpMessagesUntilIdle();
    return ok;
  };
  EXPECT_TRUE(hold(195, [&] { return SendMessageA(sb, SBM_GETPOS, 0, 0) >= 4; })) << "the arrow repeats";
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), SB_ENDSCROLL), 1) << "once, at the release";
  SendMessageA(sb, SBM_SETPOS, 0, TRUE);
  // held on the track at x 150: pages until the thumb is under the mouse, then waits
  int last = -1;
  uint32_t rested = 0;
  hold(150, [&] {  // until the position has rested longer than the first repeat's pause
    int pos = int(SendMessageA(sb, SBM_GETPOS, 0, 0));
    rested = pos != last ? 0 : rested + kStepMs;
    last = pos;
    return rested > 700;
  });
  Log().Handler = nullptr;
  int pos = int(SendMessageA(sb, SBM_GETPOS, 0, 0));
  int thumbLeft = 17 + (200 - 34 - 17) * pos / 100;  // arrows and thumb are as wide as the bar is high
  EXPECT_LE(thumbLeft, 150);
  EXPECT_GT(thumbLeft + 17 + 15, 150) << "stopped at the mouse, position " << pos;
}

// The track of a scroll bar control is filled with the brush its parent answers, and keeps the
// scroll bar colour when the parent leaves the answer to the default.
TEST_F(PaintedTest, ScrollBarTrackTakesTheParentsBrush) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  struct Case {
    HBRUSH Answer;  // nullptr: the default answer
    COLORREF Track;
  } cases[] = {{red, RGB(255, 0, 0)}, {nullptr, GetSysColor(COLOR_SCROLLBAR)}};
  for (auto& c : cases) {
    HWND sb = Child("SCROLLBAR", "", SBS_HORZ, 10, 10, 200, 17, 9);
    SendMessageA(sb, SBM_SETRANGE, 0, 100);
    int asked = 0;
    Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
      if (m != WM_CTLCOLORSCROLLBAR || HWND(l) != sb) return false;
      ++asked;
      if (!c.Answer) return false;
      *r = LRESULT(c.Answer);
      return true;
    };
    InvalidateRect(sb, nullptr, TRUE);
    EXPECT_EQ(Pixel(sb, 150, 8), Rgb(c.Track)) << "the track right of the thumb";
    EXPECT_GT(asked, 0);
    Log().Handler = nullptr;
    DestroyWindow(sb);
  }
  DeleteObject(red);
}

TEST_F(ControlTest, StatusBarGripSizesTheWindowItSitsIn) {
  HWND sb = Child("msctls_statusbar32", "Готово", SBARS_SIZEGRIP, 0, 0, 0, 0, 7);
  RECT client, bar;
  GetClientRect(Parent, &client);
  MoveWindow(sb, 0, client.bottom - 20, client.right, 20, TRUE);
  PumpMessagesUntilIdle();
  GetWindowRect(sb, &bar);
  RECT before;
  GetWindowRect(Parent, &before);
  POINT grip{bar.right - 4, bar.bottom - 4}, to{grip.x + 40, grip.y + 30};
  EXPECT_EQ(SendMessageA(sb, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), LRESULT(HTBOTTOMRIGHT));
  InjectMouseMove(grip);
  InjectMouseButton(grip, TInputButton::Left, true);
  InjectMouseMove(to);
  InjectMouseButton(to, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  RECT after, barAfter;
  GetWindowRect(Parent, &after);
  GetWindowRect(sb, &barAfter);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 40);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 30);
  EXPECT_EQ(barAfter.bottom - barAfter.top, 20) << "the bar itself keeps its size";
  // a maximized window has no grip to drag
  ShowWindow(Parent, SW_MAXIMIZE);
  PumpMessagesUntilIdle();
  GetWindowRect(sb, &bar);
  EXPECT_NE(SendMessageA(sb, WM_NCHITTEST, 0, MAKELPARAM(bar.right - 4, bar.bottom - 4)), LRESULT(HTBOTTOMRIGHT));
}

TEST_F(PaintedTest, StaticFramesAndNotifyingStatics) {
  struct Case {
    DWORD Style;
    int Row;        // row of the control looked at
    int Color;      // system colour index it is painted in
    bool Across;    // across the whole row, else at both ends only
  } cases[] = {
      {SS_ETCHEDHORZ, 0, COLOR_BTNSHADOW, true},
      {SS_ETCHEDFRAME, 0, COLOR_BTNSHADOW, true},
      {SS_ETCHEDFRAME, 10, COLOR_BTNSHADOW, false},
      {SS_BLACKRECT, 10, COLOR_3DDKSHADOW, true},
      {SS_GRAYFRAME, 10, COLOR_BTNSHADOW, false},
  };
  for (auto& c : cases) {
    HWND s = Child("STATIC", "", c.Style, 20, 20, 100, 30, 3);
    COLORREF col = GetSysColor(c.Color);
    auto sp = Span(s, c.Row, col);
    EXPECT_EQ(sp.first, 0) << c.Style;
    EXPECT_GE(sp.second, 98) << c.Style;
    EXPECT_EQ(Pixel(s, 50, c.Row) == Rgb(col), c.Across) << c.Style;
    DestroyWindow(s);
  }
  // a click reaches the parent only from an SS_NOTIFY static; a plain one lets it through
  HWND plain = Child("STATIC", "Метка", SS_LEFT, 20, 20, 100, 20, 4);
  HWND notify = Child("STATIC", "Ссылка", SS_LEFT | SS_NOTIFY, 20, 60, 100, 20, 5);
  Log().Clear();
  Click(At(plain, 5, 5));
  Click(At(notify, 5, 5));
  EXPECT_TRUE(Notes(4).empty());
  EXPECT_EQ(Notes(5), (std::vector<UINT>{STN_CLICKED}));
  EXPECT_GE(Log().Count(WM_LBUTTONDOWN, Parent), 1) << "the plain static's click went to the parent";
}

}  // namespace
