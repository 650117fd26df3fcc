// Progress bars (the marquee style), scroll bars and the tab controls (rows, owner-drawn tabs).
#include <algorithm>
#include <set>

#include "classlib/comctrls.h"
#include "classlib/stdctrls.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// Gives each test a shown 420 by 320 form, so a control gets a real window and is painted once it
// is given its parent. Lit measures a progress bar from the pixels painted, not from what the
// control reports.
class BarsTabsTest : public VisualTest {
 protected:
  TForm* Form = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Form->Show();
    Pump();
  }
  // The highlighted columns of the bar's middle row (form image columns), first and last.
  std::pair<int, int> Lit(TProgressBar* p) {
    // Pending paints have to finish first, or the surface would still hold the previous picture.
    Pump();
    // The result {-1, -1} means no column is lit, while {-2, -2} means the form has no surface to
    // read. Both are negative, so a caller can test first >= 0.
    std::pair<int, int> out{-1, -1};
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!GetWindowSurface(Form->Handle(), &px, &w, &h)) return {-2, -2};
    int y = p->Top() + p->Height() / 2;
    for (int x = p->Left(); x < p->Left() + p->Width(); ++x) {
      POINT q = ImagePoint(Form, x, y);
      if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h) continue;
      // The mask drops the top byte of the pixel, so only the colour itself is compared.
      if ((px[size_t(q.y) * size_t(w) + size_t(q.x)] & 0xFFFFFF) != Rgb(GetSysColor(COLOR_HIGHLIGHT))) continue;
      if (out.first < 0) out.first = x;
      out.second = x;
    }
    return out;
  }
};

TEST_F(BarsTabsTest, MarqueeStyleRunsTheBlockAndNormalStyleShowsThePositionAgain) {
  auto* p = new TProgressBar(Form);
  // A smooth bar is filled without gaps, so the first and last lit columns describe the whole
  // filled part.
  p->SetSmooth(true);
  p->SetPosition(50);
  p->SetStyle(TProgressBarStyle::pbstMarquee);
  p->SetMarqueeInterval(5);
  p->SetParent(Form);
  p->SetBounds(10, 10, 200, 16);
  EXPECT_TRUE(GetWindowLongA(p->Handle(), GWL_STYLE) & PBS_MARQUEE);
  // Collects the different right edges seen. Three of them prove movement without tying the test
  // to the exact step or speed of the block.
  std::set<int> ends;
  for (int t = 0; ends.size() < 3 && t < 2000; t += 5) {  // two seconds of the message clock
    auto s = Lit(p);
    // Frames in which no part of the block is visible are left out, or -1 would count as one of
    // the positions.
    if (s.first >= 0) ends.insert(s.second);
    AdvanceMessageClock(5);
  }
  EXPECT_GE(ends.size(), 3u) << "the block moves on its own";
  // back to the normal style: the kept position shows, the timer is gone
  p->SetStyle(TProgressBarStyle::pbstNormal);
  EXPECT_FALSE(GetWindowLongA(p->Handle(), GWL_STYLE) & PBS_MARQUEE);
  auto a = Lit(p);
  // Six marquee intervals of 5 pass here. A timer still running would have moved the block, and
  // the next reading would differ from a.
  AdvanceMessageClock(30);
  EXPECT_EQ(Lit(p), a);
  // Position 50 fills about half of the 200 pixels. Last minus first is one less than the number
  // of lit columns, and the tolerance of 3 leaves room for the edges.
  EXPECT_NEAR(a.second - a.first, 98, 3);
  // the style streams by name
  EXPECT_EQ(GetPropValue(p, "Style").AsString(), "pbstNormal");
  SetPropValue(p, "Style", Variant("pbstMarquee"));
  EXPECT_EQ(p->Style(), TProgressBarStyle::pbstMarquee);
}

TEST_F(BarsTabsTest, ScrollBarMovesBySmallAndLargeChangesAndReportsEachScroll) {
  auto* sb = new TScrollBar(Form);
  sb->SetParent(Form);
  sb->SetBounds(10, 10, 200, 17);
  sb->SmallChange = 3;
  sb->LargeChange = 25;
  sb->SetPosition(50);
  std::vector<std::string> seen;
  sb->OnScroll = [&](TObject*, TScrollCode Code, int& Pos) {
    // The end-of-scroll report is left out so that each click leaves one entry. The entry is made
    // before the handler below changes Pos, which is why the last click is logged as 3:50 although
    // the bar ends at 60.
    if (Code != TScrollCode::scEndScroll) seen.push_back(std::to_string(int(Code)) + ":" + std::to_string(Pos));
    if (Code == TScrollCode::scPageDown) Pos = 60;  // the handler may move it elsewhere
  };
  int changes = 0;
  sb->OnChange = [&](TObject*) { ++changes; };
  struct Case {
    int X;
    int Pos;
  } cases[] = {{5, 47}, {195, 50}, {30, 25}, {170, 60}};  // arrows are 17 pixels wide
  // The clicks build on each other from 50: the left arrow takes 3 (47), the right arrow adds 3
  // (50), the track before the thumb takes 25 (25), and the track after it adds 25 (50), which the
  // handler turns into 60.
  for (auto& c : cases) {
    Click(At(sb, c.X, 8));
    Pump();
    EXPECT_EQ(sb->Position(), c.Pos) << "x " << c.X;
    // Asks the window itself, since the control's own Position could be right while the thumb
    // stands elsewhere.
    int native = int(SendMessageA(sb->Handle(), SBM_GETPOS, 0, 0));
    EXPECT_EQ(native, c.Pos) << "the window shows it";
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0:47", "1:50", "2:25", "3:50"}));
  EXPECT_EQ(changes, 4);
  // keys work on a focused bar; a write from code raises OnChange but no OnScroll
  sb->SetFocus();
  seen.clear();
  InjectKey(VK_END, true);
  InjectKey(VK_END, false);
  Pump();
  EXPECT_EQ(sb->Position(), 100);
  sb->SetPosition(10);
  // End is reported once with code 7 and position 100. The later write of 10 adds no entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"7:100"}));
}

TEST_F(BarsTabsTest, TabControlFollowsItsTabsAndAsksBeforeAChange) {
  auto* t = new TTabControl(Form);
  t->SetParent(Form);
  t->SetBounds(10, 10, 380, 120);
  for (const char* s : {"Один", "Два", "Три"}) t->Tabs()->Add(s);
  Pump();
  EXPECT_EQ(SendMessageA(t->Handle(), TCM_GETITEMCOUNT, 0, 0), 3);
  // No tab was chosen in code, so the first one added becomes the current one by itself.
  EXPECT_EQ(t->TabIndex(), 0);
  bool allow = false;
  int changes = 0;
  // The handler reads the local variable at each call, so the same handler refuses the first click
  // and lets the second through.
  t->OnChanging = [&](TObject*, bool& Allow) { Allow = allow; };
  t->OnChange = [&](TObject*) { ++changes; };
  RECT r;
  // The window is asked where tab 2 lies, so the click does not depend on the font or on the width
  // of the captions.
  SendMessageA(t->Handle(), TCM_GETITEMRECT, 2, LPARAM(&r));
  Click(At(t, r.left + 5, r.top + 5));
  Pump();
  EXPECT_EQ(t->TabIndex(), 0);
  allow = true;
  Click(At(t, r.left + 5, r.top + 5));
  Pump();
  EXPECT_EQ(t->TabIndex(), 2);
  // One change for two clicks: the refused one raised OnChanging but not OnChange.
  EXPECT_EQ(changes, 1);
  // the strings and the window stay one: renamed and removed tabs reach the window
  t->Tabs()->SetStrings(2, "Третья");
  char buf[32] = {};
  TCITEMA it{};
  it.mask = TCIF_TEXT;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(t->Handle(), TCM_GETITEMA, 2, LPARAM(&it));
  EXPECT_STREQ(buf, "Третья");
  t->Tabs()->Delete(0);
  EXPECT_EQ(SendMessageA(t->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(changes, 1) << "no OnChange from code";
}

// Adds a page control with a chosen number of pages. Build has to be called by the test itself,
// because each test needs other styles and widths.
class OwnerTabsTest : public BarsTabsTest {
 protected:
  TPageControl* Pages = nullptr;
  std::vector<TTabSheet*> Sheets;
  // The styles are set before the parent, so the window is made with them. Captions are set after
  // a sheet has joined the control and so must reach tabs that already exist. Sheets keeps the
  // pages in order of creation, hidden ones included.
  void Build(int Width, int Count, bool MultiLine, bool OwnerDraw) {
    Pages = new TPageControl(Form);
    Pages->SetMultiLine(MultiLine);
    Pages->SetOwnerDraw(OwnerDraw);
    Pages->SetParent(Form);
    Pages->SetBounds(10, 10, Width, 260);
    for (int i = 0; i < Count; ++i) {
      auto* s = new TTabSheet(Form);
      s->SetPageControl(Pages);
      s->SetCaption("Страница " + std::to_string(i + 1));
      Sheets.push_back(s);
    }
    Pump();
  }
};

TEST_F(OwnerTabsTest, OwnerDrawnTabsCallOnDrawTabWithTheVisibleIndex) {
  Build(380, 3, false, true);
  // With the first page hidden, Sheets[1] is visible tab 0 and Sheets[2] is visible tab 1. The
  // handler is expected to get these numbers and not the page numbers 1 and 2.
  Sheets[0]->SetTabVisible(false);
  std::vector<std::pair<int, bool>> drawn;
  Pages->OnDrawTab = [&](TCustomTabControl* C, int Index, const TRect& R, bool Active) {
    EXPECT_EQ(C, Pages);
    EXPECT_GT(R.Width(), 0);
    drawn.emplace_back(Index, Active);
    C->Canvas()->TextOut(R.Left + 2, R.Top + 2, "*");
  };
  Pages->SetActivePage(Sheets[2]);
  // Drops whatever the page change drew, so that what follows comes from the repaint alone.
  drawn.clear();
  Pages->Invalidate();
  Pump();
  // One repaint may draw a tab more than once and in any order. Sorting and removing repeats
  // leaves one entry for each index and state.
  std::sort(drawn.begin(), drawn.end());
  drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));
  // without a handler the caption is drawn: the tab is not left blank
  Pages->OnDrawTab = nullptr;
  Pages->Invalidate();
  Pump();
  RECT r;
  SendMessageA(Pages->Handle(), TCM_GETITEMRECT, 0, LPARAM(&r));
  // Counts pixels in the button text colour inside tab 0. The loops stay a few pixels away from
  // the edges so that the border is not taken for text.
  int dark = 0;
  for (int x = r.left + 2; x < r.right - 2; ++x)
    for (int y = r.top + 3; y < r.bottom - 2; ++y) {
      // The tab rectangle is relative to the page control, so the control's own offset is added
      // before the point is turned into an image position.
      POINT q = ImagePoint(Form, Pages->Left() + x, Pages->Top() + y);
      dark += (Pixel(Form, q.x, q.y) & 0xFFFFFF) == Rgb(GetSysColor(COLOR_BTNTEXT));
    }
  EXPECT_GT(dark, 10);
}

TEST_F(OwnerTabsTest, MultiLinePagesWrapTheirTabsAndThePagesSitBelowEveryRow) {
  Build(260, 7, true, false);
  EXPECT_GE(Pages->RowCount(), 2);
  // The lowest edge is taken over all tabs, because the last tab need not stand in the lowest row.
  int bottom = 0;
  for (int i = 0; i < 7; ++i) {
    RECT r;
    SendMessageA(Pages->Handle(), TCM_GETITEMRECT, WPARAM(i), LPARAM(&r));
    bottom = std::max(bottom, int(r.bottom));
  }
  EXPECT_GE(Pages->DisplayRect().Top, bottom);
  EXPECT_EQ(Sheets[0]->BoundsRect(), Pages->DisplayRect());
  // a wider control needs fewer rows and its page grows upwards to match
  Pages->SetWidth(900);
  Pump();
  EXPECT_EQ(Pages->RowCount(), 1);
  EXPECT_EQ(Sheets[0]->BoundsRect(), Pages->DisplayRect());
  EXPECT_TRUE(GetPropValue(Pages, "MultiLine").AsBoolean());
}

TEST_F(OwnerTabsTest, TabSizeAndStyleReachTheWindowAndThePagesFollow) {
  Build(380, 2, false, false);
  // Asks the window for a tab's current rectangle each time, so a size that was stored but never
  // sent on would be noticed.
  auto tabRect = [&](int I) {
    RECT r{};
    SendMessageA(Pages->Handle(), TCM_GETITEMRECT, WPARAM(I), LPARAM(&r));
    return r;
  };
  // The automatic size is kept as the reference: the width must match it while only the height is
  // set, and the whole rectangle must match it once both are back to 0.
  const RECT autoRect = tabRect(0);
  // a fixed width needs the window's fixed-width style; the height alone does not
  Pages->SetTabHeight(40);
  Pump();
  EXPECT_EQ(tabRect(0).bottom - tabRect(0).top, 40);
  EXPECT_EQ(tabRect(0).right - tabRect(0).left, autoRect.right - autoRect.left);
  EXPECT_EQ(Sheets[0]->BoundsRect(), Pages->DisplayRect()) << "the page moves below the taller tabs";
  Pages->SetTabWidth(90);
  Pump();
  EXPECT_TRUE(GetWindowLongA(Pages->Handle(), GWL_STYLE) & TCS_FIXEDWIDTH);
  EXPECT_EQ(tabRect(1).right - tabRect(1).left, 90);
  EXPECT_EQ(tabRect(1).bottom - tabRect(1).top, 40);
  // Zero means automatic size, so the fixed-width style has to go as well.
  Pages->SetTabWidth(0);
  Pages->SetTabHeight(0);
  Pump();
  EXPECT_FALSE(GetWindowLongA(Pages->Handle(), GWL_STYLE) & TCS_FIXEDWIDTH);
  const RECT back = tabRect(0);
  EXPECT_TRUE(EqualRect(&autoRect, &back));
  struct Case {
    TTabStyle Style;
    DWORD Bits;
  } cases[] = {{TTabStyle::tsButtons, TCS_BUTTONS}, {TTabStyle::tsFlatButtons, TCS_BUTTONS | TCS_FLATBUTTONS},
               {TTabStyle::tsTabs, 0}};
  for (const Case& c : cases) {
    Pages->SetStyle(c.Style);
    Pump();
    // The mask leaves only the two button bits, so other style bits do not matter. tsTabs comes
    // last, after both bits were set, to show that they are cleared again.
    EXPECT_EQ(GetWindowLongA(Pages->Handle(), GWL_STYLE) & (TCS_BUTTONS | TCS_FLATBUTTONS), c.Bits);
    // The pages and their places must come through each change of style.
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Sheets[0]->BoundsRect(), Pages->DisplayRect());
  }
}

}  // namespace
