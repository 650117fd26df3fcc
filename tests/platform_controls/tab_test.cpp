// The tab control: rows of tabs, the arrow scroller, the display rectangle, padding and
// owner-drawn tabs.
#include <algorithm>

#include "tests/platform_controls/fixture.h"

namespace {

// Exercises the tab control through its messages and through simulated clicks and keys. Tabs
// creates a control with numbered captions and pumps until idle; ItemRect and Display then read
// its layout back. Most checks compare such rectangles with each other or with a second control,
// so they do not depend on the width of the text. Painting is checked by invalidating, pumping and
// then reading pixels or the recorded draw requests. Handlers installed in Log() capture locals by
// reference, so each test that sets one clears it before it ends.
class TabTest : public ControlTest {
 protected:
  HWND Tabs(DWORD style, int width, int count, int id = 40, int y = 10, int height = 150) {
    HWND t = Child("SysTabControl32", "", style | WS_CLIPSIBLINGS, 10, y, width, height, id);
    for (int i = 0; i < count; ++i) {
      std::string text = "Вкладка " + std::to_string(i + 1);
      TCITEMA it{};
      it.mask = TCIF_TEXT | TCIF_PARAM;
      it.pszText = text.data();
      // A value that differs from the index, so the owner-draw test can tell the two apart: tab 2
      // carries 102.
      it.lParam = 100 + i;
      SendMessageA(t, TCM_INSERTITEMA, WPARAM(i), LPARAM(&it));
    }
    PumpMessagesUntilIdle();
    return t;
  }
  static RECT ItemRect(HWND t, int i) {
    RECT r{};
    SendMessageA(t, TCM_GETITEMRECT, WPARAM(i), LPARAM(&r));
    return r;
  }
  static RECT Display(HWND t) {
    RECT r;
    GetClientRect(t, &r);
    // FALSE turns the control's client rectangle into the page area beside the tabs; TRUE, used by
    // the round-trip checks, goes the other way.
    SendMessageA(t, TCM_ADJUSTRECT, FALSE, LPARAM(&r));
    return r;
  }
  std::vector<UINT> Codes;  // WM_NOTIFY codes the parent heard
};

TEST_F(TabTest, MultiLineTabsWrapIntoFullRowsWithTheSelectedRowNextToThePage) {
  // Placed below the other control, which covers y 10 to 160, so clicks on that one are not
  // intercepted.
  HWND one = Tabs(0, 220, 9, 41, 200);
  HWND multi = Tabs(TCS_MULTILINE, 220, 9);
  int rows = int(SendMessageA(multi, TCM_GETROWCOUNT, 0, 0));
  ASSERT_GE(rows, 3);
  EXPECT_EQ(SendMessageA(one, TCM_GETROWCOUNT, 0, 0), 1);
  int rowH = ItemRect(one, 0).bottom - ItemRect(one, 0).top;
  // The single-row control already has one row above its page, so only the extra rows count: with
  // 3 rows the page starts 2 row heights lower.
  EXPECT_EQ(Display(multi).top - Display(one).top, (rows - 1) * rowH) << "the page starts below every row";
  // rows are stretched to the same width; every tab is on some row, none overlap
  int right = 0, bottom = 0;
  for (int i = 0; i < 9; ++i) {
    RECT r = ItemRect(multi, i);
    EXPECT_GT(r.right, r.left) << i;
    right = std::max(right, int(r.right));
    bottom = std::max(bottom, int(r.bottom));
    for (int k = 0; k < i; ++k) {
      RECT o, q = ItemRect(multi, k);
      EXPECT_FALSE(IntersectRect(&o, &r, &q)) << i << " over " << k;
    }
  }
  int ends = 0;
  // Rows are stretched to a common right edge, so exactly one tab in each row ends there and the
  // count equals the number of rows.
  for (int i = 0; i < 9; ++i) ends += ItemRect(multi, i).right == right;
  EXPECT_EQ(ends, rows);
  // the selected row sits next to the page; choosing a tab from another row brings that row down
  EXPECT_EQ(ItemRect(multi, 0).bottom, bottom);
  // The click reorders the rows, so the rectangles are queried again below instead of being
  // reused.
  Click(At(multi, ItemRect(multi, 8).left + 5, ItemRect(multi, 8).top + 5));
  EXPECT_EQ(SendMessageA(multi, TCM_GETCURSEL, 0, 0), 8);
  EXPECT_EQ(ItemRect(multi, 8).bottom, bottom);
  EXPECT_LT(ItemRect(multi, 0).bottom, bottom);
  // The scroller would be a child window of the tab control.
  EXPECT_EQ(GetWindow(multi, GW_CHILD), nullptr) << "rows need no scroller";
}

TEST_F(TabTest, ScrollerAppearsWhenTabsOverflowAndKeysAskTheParent) {
  HWND t = Tabs(0, 200, 8);
  HWND sc = GetWindow(t, GW_CHILD);
  ASSERT_NE(sc, nullptr);
  EXPECT_TRUE(IsWindowVisible(sc));
  RECT sr;
  GetWindowRect(sc, &sr);
  // Screen coordinates, 3 pixels in from the scroller's right edge and halfway down.
  POINT p{sr.right - 3, (sr.top + sr.bottom) / 2};  // its right arrow
  Click(p);
  RECT first = ItemRect(t, 0), second = ItemRect(t, 1);
  // A tab scrolled out to the left reports an empty rectangle, and the next one takes over its
  // starting position at x = 2.
  EXPECT_TRUE(IsRectEmpty(&first)) << "the first tab scrolled away";
  EXPECT_EQ(second.left, 2);
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 0) << "scrolling selects nothing";
  // wide enough again: no scroller, all tabs back
  MoveWindow(t, 10, 10, 900, 150, TRUE);
  PumpMessagesUntilIdle();
  // The scroller is hidden, not destroyed, so the handle taken earlier is still valid here.
  EXPECT_FALSE(IsWindowVisible(sc));
  first = ItemRect(t, 0);
  EXPECT_EQ(first.left, 2);
  // keys change the selection, asking first; a refusal keeps it
  bool refuse = false;
  // Returning true means the message was handled with *r as its result. A nonzero result for
  // TCN_SELCHANGING vetoes the change.
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m != WM_NOTIFY) return false;
    Codes.push_back(reinterpret_cast<NMHDR*>(l)->code);
    *r = refuse && reinterpret_cast<NMHDR*>(l)->code == TCN_SELCHANGING;
    return true;
  };
  SetFocus(t);
  Log().Clear();
  // Cleared after SetFocus, so that notifications caused by gaining the focus are not counted.
  Codes.clear();
  Key(VK_RIGHT);
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
  refuse = true;
  Key(VK_RIGHT);
  EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
  Log().Handler = nullptr;
  // The accepted key gives the question and then the change; the refused one gives the question
  // only.
  EXPECT_EQ(Codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING}));
}

TEST_F(TabTest, AdjustRectRoundTripsAndPaddingWidensTheTabs) {
  HWND t = Tabs(0, 400, 2);
  RECT page = Display(t);
  RECT back = page;
  SendMessageA(t, TCM_ADJUSTRECT, TRUE, LPARAM(&back));
  RECT client;
  GetClientRect(t, &client);
  EXPECT_TRUE(EqualRect(&back, &client));
  EXPECT_GT(page.top, ItemRect(t, 0).bottom - 1) << "the page starts below the tabs";
  RECT before = ItemRect(t, 0);
  SendMessageA(t, TCM_SETPADDING, 0, MAKELPARAM(16, 9));
  RECT after = ItemRect(t, 0);
  // The expected values rest on a default padding of 6 across and 3 down, applied on both sides:
  // 16 makes the tab 2 * 10 = 20 pixels wider, and 9 makes it 2 * 6 = 12 higher.
  EXPECT_EQ((after.right - after.left) - (before.right - before.left), 2 * (16 - 6));
  EXPECT_EQ((after.bottom - after.top) - (before.bottom - before.top), 2 * (9 - 3));
  // The page moves down by the same 12 pixels the row has grown.
  EXPECT_EQ(Display(t).top - page.top, 2 * (9 - 3));
}

TEST_F(TabTest, OwnerDrawnTabsArePaintedByTheParent) {
  struct Seen {
    UINT Item, State;
    ULONG_PTR Data;
    RECT Rect;
  };
  std::vector<Seen> seen;
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m != WM_DRAWITEM) return false;
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    // Other owner-drawn controls are left to the default handling.
    if (d->CtlType != ODT_TAB) return false;
    seen.push_back({d->itemID, d->itemState, d->itemData, d->rcItem});
    *r = TRUE;
    return true;
  };
  HWND t = Tabs(TCS_OWNERDRAWFIXED, 400, 3);
  SendMessageA(t, TCM_SETCURSEL, 1, 0);
  // Drops the requests caused by creating the tabs and moving the selection, so that exactly one
  // full repaint is counted.
  seen.clear();
  InvalidateRect(t, nullptr, TRUE);
  PumpMessagesUntilIdle();
  Log().Handler = nullptr;
  ASSERT_EQ(seen.size(), 3u);
  // The order of painting is not part of the check, so the requests are put in tab order first.
  std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.Item < b.Item; });
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].Item, i);
    EXPECT_EQ(seen[i].Data, 100 + i);
    EXPECT_EQ((seen[i].State & ODS_SELECTED) != 0, i == 1) << i;
    RECT tab = ItemRect(t, int(i)), o;
    // The selected tab is drawn raised and may reach 2 pixels past its item rectangle on each
    // side.
    if (i == 1) InflateRect(&tab, 2, 2);
    // The overlap equals the drawn rectangle only if that lies wholly inside the tab.
    EXPECT_TRUE(IntersectRect(&o, &seen[i].Rect, &tab) && EqualRect(&o, &seen[i].Rect)) << "inside its tab " << i;
  }
}

// Images in two plain colours, so a painted pixel tells which one is where.
class TTabSquareImages : public TImageListSource {
 public:
  int ImageWidth() const override { return 16; }
  int ImageHeight() const override { return 16; }
  int ImageCount() const override { return 2; }
  // Only index 0 is green, so finding green proves that this very image was drawn.
  void DrawImage(HDC dc, int index, int x, int y, bool) const override {
    HBRUSH b = CreateSolidBrush(index == 0 ? RGB(0, 160, 0) : RGB(200, 0, 200));
    RECT r{x, y, x + 16, y + 16};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

TEST_F(TabTest, TabsLieOnTheirSideWithThePageBesideThem) {
  // The order matters: the value is used as the index into beside[] below.
  enum Side { Top, Bottom, Left, Right };
  // TCS_BOTTOM and TCS_RIGHT are the same bit; it means the right side only together with
  // TCS_VERTICAL.
  struct Case {
    DWORD Style;
    Side On;
  } cases[] = {{0, Top}, {TCS_BOTTOM, Bottom}, {TCS_VERTICAL, Left}, {TCS_VERTICAL | TCS_RIGHT, Right}};
  int id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.On));
    HWND t = Tabs(c.Style, 300, 3, id++, 10, 300);  // room for a column of three
    const RECT page = Display(t);
    RECT client, back = page;
    GetClientRect(t, &client);
    SendMessageA(t, TCM_ADJUSTRECT, TRUE, LPARAM(&back));
    EXPECT_TRUE(EqualRect(&back, &client)) << "the display rectangle round-trips";
    for (int i = 0; i < 3; ++i) {
      const RECT r = ItemRect(t, i);
      ASSERT_TRUE(r.right > r.left && r.bottom > r.top) << i;
      // One entry for each Side, true when the tab lies wholly beyond that edge of the page.
      const bool beside[] = {r.bottom <= page.top, r.top >= page.bottom, r.right <= page.left, r.left >= page.right};
      EXPECT_TRUE(beside[c.On]) << "tab " << i << " lies on its side of the page";
      if (i > 0) {  // one after another along the side
        const RECT p = ItemRect(t, i - 1);
        // Neighbours touch without a gap: in a column each top equals the previous bottom, in a
        // row each left the previous right.
        EXPECT_EQ(c.On == Left || c.On == Right ? r.top : r.left, c.On == Left || c.On == Right ? p.bottom : p.right);
      }
      TCHITTESTINFO hi{};
      hi.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      EXPECT_EQ(SendMessageA(t, TCM_HITTEST, 0, LPARAM(&hi)), i);
    }
    const RECT r2 = ItemRect(t, 2);
    Click(At(t, (r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2));
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 2);
    // a column of tabs is as wide as a row is high, and its tabs are as long as a row's are wide
    if (c.On == Left) {
      // A horizontal control with the same captions, placed below the first, to compare with width
      // and height swapped.
      HWND row = Tabs(0, 300, 3, id++, 320, 60);
      EXPECT_EQ(ItemRect(t, 0).right - ItemRect(t, 0).left, ItemRect(row, 0).bottom - ItemRect(row, 0).top);
      EXPECT_EQ(ItemRect(t, 0).bottom - ItemRect(t, 0).top, ItemRect(row, 0).right - ItemRect(row, 0).left);
      DestroyWindow(row);
    }
    DestroyWindow(t);
  }
}

TEST_F(TabTest, ImagesWidenTheirTabsAndShowBeforeTheCaption) {
  TTabSquareImages images;
  HWND t = Tabs(0, 400, 2);
  const RECT plain0 = ItemRect(t, 0), plain1 = ItemRect(t, 1);
  TCITEMA it{};
  it.mask = TCIF_IMAGE;
  it.iImage = 0;
  SendMessageA(t, TCM_SETITEMA, 0, LPARAM(&it));
  // The list holds two images, so this index must neither widen the tab nor draw anything.
  it.iImage = 5;  // not in the list: no image
  SendMessageA(t, TCM_SETITEMA, 1, LPARAM(&it));
  EXPECT_EQ(SendMessageA(t, TCM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(&images))), 0);
  EXPECT_EQ(SendMessageA(t, TCM_GETIMAGELIST, 0, 0), LRESULT(static_cast<HIMAGELIST>(&images)));
  const RECT r0 = ItemRect(t, 0), r1 = ItemRect(t, 1);
  // The image is 16 pixels wide and is followed by a gap of 6, so the tab grows by 22.
  EXPECT_EQ((r0.right - r0.left) - (plain0.right - plain0.left), 16 + 6);
  EXPECT_EQ(r1.right - r1.left, plain1.right - plain1.left);
  EXPECT_GE(r0.bottom - r0.top, 16 + 2 * 3) << "a row is as high as its images";
  InvalidateRect(t, nullptr, TRUE);
  PumpMessagesUntilIdle();
  HDC dc = GetDC(t);
  // Looks for the colour of image 0 from the left edge of r up to, but not including, ToX.
  auto greenIn = [&](const RECT& r, int ToX) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < ToX; ++x)
        if (GetPixel(dc, x, y) == RGB(0, 160, 0)) return true;
    return false;
  };
  EXPECT_TRUE(greenIn(r0, (r0.left + r0.right) / 2)) << "the image, in the tab's first half";
  EXPECT_FALSE(greenIn(r1, r1.right));
  ReleaseDC(t, dc);
  // The image list is a local object and the control is not destroyed in this test, so it is
  // detached before the object goes away. The tab then shrinks back to its plain width.
  SendMessageA(t, TCM_SETIMAGELIST, 0, 0);
  EXPECT_EQ(ItemRect(t, 0).right - ItemRect(t, 0).left, plain0.right - plain0.left);
}

TEST_F(TabTest, ButtonStylesStandApartWithoutAPageFrame) {
  struct Case {
    DWORD Style;
    // Pixels between two neighbouring tabs; Frame tells whether an edge is drawn around the page.
    int Gap;
    bool Frame;
  } cases[] = {{0, 0, true}, {TCS_BUTTONS, 3, false}, {TCS_BUTTONS | TCS_FLATBUTTONS, 10, false}};
  int id = 60, y = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Style);
    HWND t = Tabs(c.Style, 400, 3, id++, y, 110);
    // The controls of earlier cases stay alive, so each new one goes 120 pixels lower; at a height
    // of 110 they do not overlap.
    y += 120;
    const RECT r0 = ItemRect(t, 0), r1 = ItemRect(t, 1);
    EXPECT_EQ(r1.left - r0.right, c.Gap);
    InvalidateRect(t, nullptr, TRUE);
    PumpMessagesUntilIdle();
    HDC dc = GetDC(t);
    const RECT page = Display(t);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // the page frame's left edge, halfway down the page
    EXPECT_EQ(GetPixel(dc, 0, (page.top + page.bottom) / 2) != face, c.Frame);
    if (c.Style & TCS_BUTTONS) {
      // the selected button is pushed in (dark top-left), the others raised or flat
      EXPECT_NE(GetPixel(dc, r0.left + 1, r0.top + 1), face);
      EXPECT_NE(GetPixel(dc, r0.left, r0.top), GetSysColor(COLOR_BTNHIGHLIGHT));
      const bool flat = c.Style & TCS_FLATBUTTONS;
      // A raised button has a highlighted left edge; a flat one that is not selected does not.
      EXPECT_EQ(GetPixel(dc, r1.left + 1, (r1.top + r1.bottom) / 2) == GetSysColor(COLOR_BTNHIGHLIGHT), !flat);
      // a flat button has an etched line in the gap before it
      EXPECT_EQ(GetPixel(dc, r1.left - 6, (r1.top + r1.bottom) / 2) != face, flat);
    }
    ReleaseDC(t, dc);
    // a click on a button selects it, even where a raised tab would have reached
    Click(At(t, r1.left + 2, r1.top + 2));
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
  }
}

TEST_F(TabTest, ItemSizeFixesTheRowHeightAndWithFixedWidthEveryWidth) {
  for (DWORD style : {DWORD(0), TCS_FIXEDWIDTH, DWORD(TCS_VERTICAL | TCS_FIXEDWIDTH)}) {
    SCOPED_TRACE(style);
    HWND t = Tabs(style, 400, 2, 70 + int(style & 0xFF), 10, 300);
    const RECT before = ItemRect(t, 0);
    const bool vertical = style & TCS_VERTICAL;
    // Size in the direction in which the tabs follow each other: height for a column, width for a
    // row.
    const int along = vertical ? before.bottom - before.top : before.right - before.left;
    // 37 is the size along the row and 120 its thickness. For vertical tabs the control swaps the
    // axes, so 37 becomes the height on the screen.
    SendMessageA(t, TCM_SETITEMSIZE, 0, MAKELPARAM(37, 120));
    const RECT r0 = ItemRect(t, 0), r1 = ItemRect(t, 1);
    const int width = vertical ? r0.bottom - r0.top : r0.right - r0.left;
    const int height = vertical ? r0.right - r0.left : r0.bottom - r0.top;
    EXPECT_EQ(height, 120) << "the row's thickness";
    // Without TCS_FIXEDWIDTH the requested 37 is ignored and the tab keeps the width it had
    // before.
    EXPECT_EQ(width, (style & TCS_FIXEDWIDTH) ? 37 : along);
    if (style & TCS_FIXEDWIDTH) {
      EXPECT_EQ(vertical ? r1.bottom - r1.top : r1.right - r1.left, 37);
    }
    RECT page = Display(t);
    EXPECT_GE(vertical ? page.left : page.top, 120) << "the page starts past the taller row";
    // back to automatic sizes
    SendMessageA(t, TCM_SETITEMSIZE, 0, 0);
    const RECT after = ItemRect(t, 0);
    EXPECT_TRUE(EqualRect(&before, &after));
    DestroyWindow(t);
  }
}

}  // namespace
