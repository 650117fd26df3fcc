// The header control (hit testing, divider drags with their notifications and refusals,
// section clicks, display order, owner drawing) and the list view around it: the report view's
// header kept in step with the columns, each view's item rectangles, and label editing.
#include <algorithm>
#include <map>

#include "tests/platform_controls/fixture.h"

namespace {

// A notification the parent heard: code, item (or sub-item for column clicks) and the width
// or text it carried.
struct TNotice {
  UINT Code;
  int Item;
  int Width = -1;
  bool operator==(const TNotice& o) const { return Code == o.Code && Item == o.Item && Width == o.Width; }
};
void PrintTo(const TNotice& n, std::ostream* os) { *os << "{" << int(n.Code) << ", " << n.Item << ", " << n.Width << "}"; }

class HeaderTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Log().Handler = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
      if (h != Parent) return false;
      if (m == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        Drawn.push_back(int(d->itemID));
        EXPECT_EQ(d->CtlType, ODT_HEADER);
        *r = TRUE;
        return true;
      }
      if (m != WM_NOTIFY) return false;
      auto* n = reinterpret_cast<NMHDR*>(l);
      *r = Answers.count(n->code) ? Answers[n->code] : 0;
      if (n->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(l);
        Stages.push_back(cd->dwDrawStage);
        if (cd->dwDrawStage == CDDS_PREPAINT) *r = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        return true;
      }
      if (int(n->code) <= int(HDN_ITEMCHANGINGA) && int(n->code) >= int(HDN_TRACKA)) {
        auto* nm = reinterpret_cast<NMHEADERA*>(l);
        Heard.push_back({n->code, nm->iItem, nm->pitem && (nm->pitem->mask & HDI_WIDTH) ? nm->pitem->cxy : -1});
      } else if (n->code == LVN_COLUMNCLICK) {
        Heard.push_back({n->code, reinterpret_cast<NMLISTVIEW*>(l)->iSubItem});
      } else if (n->code == LVN_BEGINLABELEDITA || n->code == LVN_ENDLABELEDITA) {
        auto* di = reinterpret_cast<NMLVDISPINFOA*>(l);
        Heard.push_back({n->code, di->item.iItem});
        EditTexts.push_back(di->item.pszText ? di->item.pszText : "<null>");
      }
      return true;
    };
  }
  HWND MakeHeader(DWORD style, std::initializer_list<int> widths, int y = 0) {
    HWND h = Child("SysHeader32", "", style, 0, y, 400, 24, 7);
    int i = 0;
    for (int w : widths) {
      std::string text = "Колонка " + std::to_string(i);
      HDITEMA it;
      it.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
      it.cxy = w;
      it.pszText = text.data();
      it.fmt = HDF_STRING | HDF_LEFT;
      EXPECT_EQ(SendMessageA(h, HDM_INSERTITEMA, WPARAM(i), LPARAM(&it)), i);
      ++i;
    }
    PumpMessagesUntilIdle();
    Heard.clear();
    return h;
  }
  static int WidthOf(HWND h, int i) {
    HDITEMA it;
    it.mask = HDI_WIDTH;
    SendMessageA(h, HDM_GETITEMA, WPARAM(i), LPARAM(&it));
    return it.cxy;
  }
  static void Drag(HWND h, int x0, int y, std::initializer_list<int> xs) {
    POINT p = At(h, x0, y);
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Left, true);
    PumpMessagesUntilIdle();
    for (int x : xs) {
      p = At(h, x, y);
      InjectMouseMove(p);
      PumpMessagesUntilIdle();
    }
    InjectMouseButton(p, TInputButton::Left, false);
    PumpMessagesUntilIdle();
  }
  std::vector<TNotice> Heard;
  std::vector<std::string> EditTexts;
  std::vector<DWORD> Stages;
  std::vector<int> Drawn;
  std::map<UINT, LRESULT> Answers;
};

TEST_F(HeaderTest, HitTestingFindsSectionsDividersAndTheOutside) {
  // sections 0..100, 100..100 (no width), 100..180
  HWND h = MakeHeader(HDS_BUTTONS, {100, 0, 80});
  struct {
    POINT Pt;
    UINT Flags;
    int Item;
  } cases[] = {
      {{10, 10}, HHT_ONHEADER, 0},     {{150, 10}, HHT_ONHEADER, 2},   {{97, 10}, HHT_ONDIVIDER, 0},
      {{102, 10}, HHT_ONDIVOPEN, 1},   {{178, 10}, HHT_ONDIVIDER, 2},  {{300, 10}, HHT_NOWHERE, -1},
      {{10, -5}, HHT_ABOVE, -1},       {{10, 30}, HHT_BELOW, -1},      {{-3, 10}, HHT_TOLEFT, -1},
  };
  for (auto& c : cases) {
    HDHITTESTINFO hi;
    hi.pt = c.Pt;
    int got = int(SendMessageA(h, HDM_HITTEST, 0, LPARAM(&hi)));
    EXPECT_EQ(hi.flags, c.Flags) << c.Pt.x << "," << c.Pt.y;
    EXPECT_EQ(hi.iItem, c.Item) << c.Pt.x << "," << c.Pt.y;
    EXPECT_EQ(got, c.Item);
  }
  RECT r;
  ASSERT_TRUE(SendMessageA(h, HDM_GETITEMRECT, 2, LPARAM(&r)));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 180);
  EXPECT_FALSE(SendMessageA(h, HDM_GETITEMRECT, 3, LPARAM(&r)));
}

TEST_F(HeaderTest, DividerDragNotifiesEachStepAndFollowsTheMouseOnlyWithFullDrag) {
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "full drag" : "outline drag");
    HWND h = MakeHeader(HDS_BUTTONS | (full ? HDS_FULLDRAG : 0), {100, 80});
    int during = -1;
    Answers.clear();
    Log().Handler = [this, h, &during, prev = Log().Handler](HWND w, UINT m, WPARAM wp, LPARAM l, LRESULT* r) {
      if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == HDN_TRACKA) during = WidthOf(h, 0);
      return prev(w, m, wp, l, r);
    };
    Drag(h, 99, 10, {120, 140});
    std::vector<TNotice> want{{HDN_BEGINTRACKA, 0, 100}, {HDN_TRACKA, 0, 121}};
    if (full) want.insert(want.end(), {{HDN_ITEMCHANGINGA, 0, 121}, {HDN_ITEMCHANGEDA, 0, 121}});
    want.push_back({HDN_TRACKA, 0, 141});
    if (full) want.insert(want.end(), {{HDN_ITEMCHANGINGA, 0, 141}, {HDN_ITEMCHANGEDA, 0, 141}});
    want.push_back({HDN_ENDTRACKA, 0, 141});
    if (!full) want.insert(want.end(), {{HDN_ITEMCHANGINGA, 0, 141}, {HDN_ITEMCHANGEDA, 0, 141}});
    EXPECT_EQ(Heard, want);
    EXPECT_EQ(during, full ? 121 : 100);
    EXPECT_EQ(WidthOf(h, 0), 141);
    RECT r;
    SendMessageA(h, HDM_GETITEMRECT, 1, LPARAM(&r));
    EXPECT_EQ(r.left, 141);  // the next section moved along
    EXPECT_EQ(GetCapture(), nullptr);
    SetUp();  // a fresh parent and log for the second round
  }
}

TEST_F(HeaderTest, TheParentMayRefuseADragOrAWidthChange) {
  HWND h = MakeHeader(HDS_BUTTONS | HDS_FULLDRAG, {100, 80});
  Answers[HDN_BEGINTRACKA] = TRUE;
  Drag(h, 99, 10, {150});
  EXPECT_EQ(Heard, (std::vector<TNotice>{{HDN_BEGINTRACKA, 0, 100}}));
  EXPECT_EQ(WidthOf(h, 0), 100);

  Answers.clear();
  Answers[HDN_ITEMCHANGINGA] = TRUE;
  Click(At(h, 300, 10));  // far away, so the next press is no double click
  Heard.clear();
  Drag(h, 99, 10, {150});
  EXPECT_EQ(std::count_if(Heard.begin(), Heard.end(), [](const TNotice& n) { return n.Code == HDN_ITEMCHANGEDA; }), 0);
  EXPECT_NE(std::find(Heard.begin(), Heard.end(), TNotice{HDN_ENDTRACKA, 0, 151}), Heard.end());
  EXPECT_EQ(WidthOf(h, 0), 100);

  // the owner's own change is asked about too
  HDITEMA it;
  it.mask = HDI_WIDTH;
  it.cxy = 60;
  EXPECT_FALSE(SendMessageA(h, HDM_SETITEMA, 1, LPARAM(&it)));
  EXPECT_EQ(WidthOf(h, 1), 80);
}

TEST_F(HeaderTest, ASectionClicksOnlyWhenReleasedOverItAndOnlyAsAButton) {
  HWND plain = MakeHeader(0, {100}, 100);
  HWND h = MakeHeader(HDS_BUTTONS, {100, 80});
  Click(At(h, 130, 10));
  Drag(h, 30, 10, {130});  // pressed on 0, released on 1: no click
  Click(At(h, 99, 10));    // on the divider: a drag, not a click
  Click(At(plain, 30, 10));
  std::vector<TNotice> clicks;
  for (auto& n : Heard)
    if (n.Code == HDN_ITEMCLICKA) clicks.push_back(n);
  EXPECT_EQ(clicks, (std::vector<TNotice>{{HDN_ITEMCLICKA, 1}}));
  Heard.clear();
  POINT p = At(h, 99, 10);
  InjectMouseButton(p, TInputButton::Left, true);
  InjectMouseButton(p, TInputButton::Left, false);
  InjectMouseButton(p, TInputButton::Left, true);
  InjectMouseButton(p, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  EXPECT_NE(std::find(Heard.begin(), Heard.end(), TNotice{HDN_DIVIDERDBLCLICKA, 0}), Heard.end());
}

TEST_F(HeaderTest, TheDisplayOrderMovesSectionsAndRefusesWhatIsNotAPermutation) {
  HWND h = MakeHeader(HDS_BUTTONS, {100, 50, 30});
  int order[] = {2, 0, 1};
  ASSERT_TRUE(SendMessageA(h, HDM_SETORDERARRAY, 3, LPARAM(order)));
  RECT r;
  SendMessageA(h, HDM_GETITEMRECT, 0, LPARAM(&r));
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(SendMessageA(h, HDM_ORDERTOINDEX, 0, 0), 2);
  HDHITTESTINFO hi;
  hi.pt = POINT{10, 5};
  SendMessageA(h, HDM_HITTEST, 0, LPARAM(&hi));
  EXPECT_EQ(hi.iItem, 2);
  HDITEMA it;
  it.mask = HDI_ORDER;
  SendMessageA(h, HDM_GETITEMA, 1, LPARAM(&it));
  EXPECT_EQ(it.iOrder, 2);
  int bad[] = {0, 0, 1};
  EXPECT_FALSE(SendMessageA(h, HDM_SETORDERARRAY, 3, LPARAM(bad)));
  int back[3] = {};
  ASSERT_TRUE(SendMessageA(h, HDM_GETORDERARRAY, 3, LPARAM(back)));
  EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>(order, order + 3));
  // deleting a section keeps the others' order
  SendMessageA(h, HDM_DELETEITEM, 0, 0);
  int after[2] = {};
  SendMessageA(h, HDM_GETORDERARRAY, 2, LPARAM(after));
  EXPECT_EQ(std::vector<int>(after, after + 2), (std::vector<int>{1, 0}));
}

TEST_F(HeaderTest, LayoutGivesTheHeaderTheTopStripAndPaintingGoesThroughTheOwner) {
  HWND h = MakeHeader(HDS_BUTTONS, {100, 80});
  RECT rc{0, 0, 300, 200};
  WINDOWPOS wp;
  HDLAYOUT lay{&rc, &wp};
  ASSERT_TRUE(SendMessageA(h, HDM_LAYOUT, 0, LPARAM(&lay)));
  EXPECT_EQ(wp.x, 0);
  EXPECT_EQ(wp.cx, 300);
  EXPECT_GT(wp.cy, 10);
  EXPECT_EQ(rc.top, wp.cy);

  HDITEMA it;
  it.mask = HDI_FORMAT;
  it.fmt = HDF_OWNERDRAW;
  SendMessageA(h, HDM_SETITEMA, 1, LPARAM(&it));
  Stages.clear();
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  EXPECT_EQ(Drawn, (std::vector<int>{1}));
  EXPECT_EQ(Stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_POSTPAINT}));
}

// ---- the list view ----

class ListViewTest : public HeaderTest {
 protected:
  // A rename waits for the double-click time after a click on the selected label, and is checked
  // not to have started yet right after that click: only the test's steps move the clock.
  void SetUp() override {
    HeaderTest::SetUp();
    HoldMessageClock(true);
  }
  void TearDown() override {
    HoldMessageClock(false);
    HeaderTest::TearDown();
  }
  HWND MakeList(DWORD style, int columns = 2) {
    HWND lv = Child("SysListView32", "", style, 10, 10, 320, 200, 9);
    for (int c = 0; c < columns; ++c) {
      std::string text = c == 0 ? "Имя" : "Размер";
      LVCOLUMNA col;
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = text.data();
      col.cx = c == 0 ? 120 : 80;
      SendMessageA(lv, LVM_INSERTCOLUMNA, WPARAM(c), LPARAM(&col));
    }
    for (int i = 0; i < 12; ++i) {
      std::string text = "flight_" + std::to_string(i) + ".log";
      LVITEMA it;
      it.mask = LVIF_TEXT;
      it.iItem = i;
      it.pszText = text.data();
      SendMessageA(lv, LVM_INSERTITEMA, 0, LPARAM(&it));
      std::string size = std::to_string(i * 100);
      LVITEMA sub;
      sub.iSubItem = 1;
      sub.pszText = size.data();
      SendMessageA(lv, LVM_SETITEMTEXTA, WPARAM(i), LPARAM(&sub));
    }
    PumpMessagesUntilIdle();
    Heard.clear();
    return lv;
  }
  static RECT ItemRect(HWND lv, int i, UINT code) {
    RECT r{LONG(code), 0, 0, 0};
    EXPECT_TRUE(SendMessageA(lv, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r)));
    return r;
  }
  static std::string ItemText(HWND lv, int i, int sub = 0) {
    char buf[64] = {};
    LVITEMA it;
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(lv, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&it));
    return buf;
  }
};

TEST_F(ListViewTest, TheReportViewHasAHeaderInStepWithItsColumns) {
  HWND lv = MakeList(LVS_REPORT);
  HWND hdr = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  ASSERT_NE(hdr, nullptr);
  EXPECT_EQ(GetParent(hdr), lv);
  EXPECT_TRUE(IsWindowVisible(hdr));
  EXPECT_EQ(SendMessageA(hdr, HDM_GETITEMCOUNT, 0, 0), 2);
  char buf[32] = {};
  HDITEMA it;
  it.mask = HDI_TEXT | HDI_WIDTH;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(hdr, HDM_GETITEMA, 1, LPARAM(&it));
  EXPECT_STREQ(buf, "Размер");
  EXPECT_EQ(it.cxy, 80);
  RECT hr;
  GetClientRect(hdr, &hr);
  RECT first = ItemRect(lv, 0, LVIR_BOUNDS);
  EXPECT_EQ(first.top, hr.bottom);  // rows start under the header
  EXPECT_EQ(first.right - first.left, 200);

  // widths set by the owner reach the header, keeping a sort arrow put on the section there;
  // widths dragged in the header reach the rows
  HDITEMA arrow;
  arrow.mask = HDI_FORMAT;
  arrow.fmt = HDF_STRING | HDF_SORTUP;
  SendMessageA(hdr, HDM_SETITEMA, 0, LPARAM(&arrow));
  SendMessageA(lv, LVM_SETCOLUMNWIDTH, 0, 100);
  it.mask = HDI_WIDTH | HDI_FORMAT;
  SendMessageA(hdr, HDM_GETITEMA, 0, LPARAM(&it));
  EXPECT_EQ(it.cxy, 100);
  EXPECT_EQ(it.fmt, HDF_STRING | HDF_SORTUP);
  Drag(hdr, 99, 5, {139});
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 140);
  EXPECT_EQ(ItemRect(lv, 0, LVIR_LABEL).right, 140);
  EXPECT_EQ(ItemRect(lv, 0, LVIR_BOUNDS).right, 220);

  // a click on a section is a column click
  Click(At(hdr, 160, 5));
  EXPECT_EQ(Heard.back(), (TNotice{LVN_COLUMNCLICK, 1}));

  // a column inserted later goes into the header at its place
  LVCOLUMNA col;
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = const_cast<char*>("Дата");
  col.cx = 90;
  SendMessageA(lv, LVM_INSERTCOLUMNA, 1, LPARAM(&col));
  it.mask = HDI_TEXT;
  SendMessageA(hdr, HDM_GETITEMA, 1, LPARAM(&it));
  EXPECT_STREQ(buf, "Дата");
  SendMessageA(lv, LVM_DELETECOLUMN, 1, 0);
  EXPECT_EQ(SendMessageA(hdr, HDM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(ItemText(lv, 3, 1), "300");  // the sizes stayed under their column

  // a double click on a divider fits the column to its longest text
  HDC dc = GetDC(lv);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));  // the font of a control given none
  SIZE longest{};
  GetTextExtentPoint32A(dc, "flight_11.log", 13, &longest);
  SelectObject(dc, old);
  ReleaseDC(lv, dc);
  Click(At(hdr, 300, 5));  // elsewhere first, so the two presses below pair up
  POINT d = At(hdr, 139, 5);
  for (bool down : {true, false, true, false}) InjectMouseButton(d, TInputButton::Left, down);
  PumpMessagesUntilIdle();
  int fitted = int(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_GE(fitted, longest.cx);
  EXPECT_LT(fitted, 140);

  // the owner's fitting widths: to the texts only ("1100" is narrower than "Размер"), or to
  // the header text too
  SendMessageA(lv, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE);
  int toItems = int(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0));
  SendMessageA(lv, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
  int toHeader = int(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0));
  EXPECT_GT(toItems, 0);
  EXPECT_GT(toHeader, toItems);
  it.mask = HDI_WIDTH;
  SendMessageA(hdr, HDM_GETITEMA, 1, LPARAM(&it));
  EXPECT_EQ(it.cxy, toHeader);
}

TEST_F(ListViewTest, ScrollingSidewaysMovesTheHeaderWithTheRows) {
  HWND lv = MakeList(LVS_REPORT);
  SendMessageA(lv, LVM_SETCOLUMNWIDTH, 1, 400);  // wider than the control
  HWND hdr = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  SendMessageA(lv, LVM_SCROLL, 50, 0);
  PumpMessagesUntilIdle();
  EXPECT_EQ(ItemRect(lv, 0, LVIR_BOUNDS).left, -50);
  RECT hw, lw;
  GetWindowRect(hdr, &hw);
  POINT origin{0, 0};
  ClientToScreen(lv, &origin);
  EXPECT_EQ(hw.left - origin.x, -50);
  GetClientRect(lv, &lw);
  EXPECT_GE(hw.right - origin.x, lw.right);  // still reaches the right edge
  HDHITTESTINFO hi;
  hi.pt = POINT{60, 5};  // header coordinates: the second section starts at 120
  SendMessageA(hdr, HDM_HITTEST, 0, LPARAM(&hi));
  EXPECT_EQ(hi.iItem, 0);
}

TEST_F(ListViewTest, NoHeaderWithoutColumnHeadersOrOutsideTheReportView) {
  HWND bare = MakeList(LVS_REPORT | LVS_NOCOLUMNHEADER);
  EXPECT_EQ(SendMessageA(bare, LVM_GETHEADER, 0, 0), 0);
  EXPECT_EQ(ItemRect(bare, 0, LVIR_BOUNDS).top, 0);
  HWND lv = MakeList(LVS_REPORT);
  HWND hdr = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  SendMessageA(lv, LVM_SETVIEW, LV_VIEW_LIST, 0);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindowVisible(hdr));
  EXPECT_EQ(ItemRect(lv, 0, LVIR_BOUNDS).top, 0);
  SendMessageA(lv, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
  PumpMessagesUntilIdle();
  EXPECT_TRUE(IsWindowVisible(hdr));
  EXPECT_GT(ItemRect(lv, 0, LVIR_BOUNDS).top, 0);
}

// Item rectangles of each view: how the items flow, and how icon, label and bounds sit.
TEST_F(ListViewTest, EachViewLaysItsItemsOutInItsOwnWay) {
  struct {
    DWORD View;
    bool NextBesides;  // item 1 sits right of item 0 (else below it)
    bool LabelBelowIcon;
  } cases[] = {
      {LVS_ICON, true, true}, {LVS_SMALLICON, true, false}, {LVS_LIST, false, false}, {LVS_REPORT, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.View);
    HWND lv = MakeList(c.View);
    RECT i0 = ItemRect(lv, 0, LVIR_BOUNDS), i1 = ItemRect(lv, 1, LVIR_BOUNDS);
    if (c.NextBesides) {
      EXPECT_EQ(i1.top, i0.top);
      EXPECT_GE(i1.left, i0.right);
    } else {
      EXPECT_EQ(i1.left, i0.left);
      EXPECT_EQ(i1.top, i0.bottom);
    }
    for (int i : {0, 5, 11}) {
      RECT icon = ItemRect(lv, i, LVIR_ICON), label = ItemRect(lv, i, LVIR_LABEL);
      RECT sel = ItemRect(lv, i, LVIR_SELECTBOUNDS), bounds = ItemRect(lv, i, LVIR_BOUNDS);
      EXPECT_GT(label.right, label.left);
      if (c.LabelBelowIcon) {
        EXPECT_GE(label.top, icon.bottom);
        EXPECT_NEAR((label.left + label.right) / 2.0, (icon.left + icon.right) / 2.0, 1.0);
      } else {
        EXPECT_GE(label.left, icon.right);
        EXPECT_EQ(label.top, icon.top);
      }
      EXPECT_EQ(sel.left, std::min(icon.left, label.left));
      EXPECT_EQ(sel.right, std::max(icon.right, label.right));
      RECT in;
      EXPECT_TRUE(IntersectRect(&in, &sel, &bounds) && EqualRect(&in, &sel));  // bounds hold the selection
      // the label's middle hits the item
      POINT mid{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
      EXPECT_EQ(SendMessageA(lv, LVM_HITTEST, 0, LPARAM(&mid)), i);
    }
    RECT bad{LONG(7), 0, 0, 0};
    EXPECT_FALSE(SendMessageA(lv, LVM_GETITEMRECT, 0, LPARAM(&bad)));
  }
}

// Arrow keys follow each view's layout: the item they reach is the one drawn in that direction.
TEST_F(ListViewTest, ArrowKeysMoveAlongEachViewsLayout) {
  for (DWORD view : {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT}) {
    SCOPED_TRACE(view);
    HWND lv = MakeList(view);
    MoveWindow(lv, 10, 10, 320, 110, TRUE);  // several columns in the list view
    SetFocus(lv);
    Key(VK_HOME);
    for (UINT vk : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP}) {
      int from = int(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
      Key(vk);
      int to = int(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
      RECT a = ItemRect(lv, from, LVIR_BOUNDS);  // both after any scrolling the move brought
      if (view == LVS_REPORT && (vk == VK_LEFT || vk == VK_RIGHT)) {
        EXPECT_EQ(to, from);  // sideways keys scroll the columns instead
        continue;
      }
      ASSERT_NE(to, from) << vk;
      RECT b = ItemRect(lv, to, LVIR_BOUNDS);
      EXPECT_TRUE(SendMessageA(lv, LVM_GETITEMSTATE, WPARAM(to), LVIS_SELECTED));
      switch (vk) {
        case VK_RIGHT: EXPECT_GE(b.left, a.right); EXPECT_EQ(b.top, a.top); break;
        case VK_LEFT: EXPECT_LE(b.right, a.left); EXPECT_EQ(b.top, a.top); break;
        case VK_DOWN: EXPECT_GE(b.top, a.bottom); EXPECT_EQ(b.left, a.left); break;
        case VK_UP: EXPECT_LE(b.bottom, a.top); EXPECT_EQ(b.left, a.left); break;
      }
    }
    if (view == LVS_REPORT) continue;
    // nothing further that way: the focus stays
    Key(VK_LEFT);
    int edge = int(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
    EXPECT_EQ(edge, 0);
  }
}

// A list that has the focus shows where the keyboard is even before an item is chosen (a fresh
// file list): the focus mark stands on the first item, which stays unchosen.
TEST_F(ListViewTest, AListWithTheFocusShowsItsFocusMarkBeforeAnythingIsChosen) {
  HWND lv = MakeList(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  const RECT row = ItemRect(lv, 0, LVIR_BOUNDS);
  // the pixels of the first row's top edge that are not the list's background
  auto marked = [&] {
    PumpMessagesUntilIdle();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    HWND top = GetAncestor(lv, GA_ROOT);
    EXPECT_TRUE(ReadWindowImage(top, &px, &w, &h));
    RECT wr;
    GetWindowRect(top, &wr);
    POINT o{0, 0};
    ClientToScreen(lv, &o);
    const int y = o.y - wr.top + row.top;
    const uint32_t bg = px[size_t(y + 2) * size_t(w) + size_t(o.x - wr.left + row.right - 3)];
    int n = 0;
    for (int x = row.left + 1; x < std::min<int>(row.right, 200); ++x)
      n += px[size_t(y) * size_t(w) + size_t(o.x - wr.left + x)] != bg;
    return n;
  };
  EXPECT_EQ(marked(), 0);
  SetFocus(lv);
  EXPECT_GT(marked(), 20);
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), -1);
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), -1);
  SetFocus(Parent);
  EXPECT_EQ(marked(), 0);
  // the first key still chooses the first item
  SetFocus(lv);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);
}

TEST_F(ListViewTest, IconViewsWrapInRowsAndItemsCanBePlacedAndArranged) {
  HWND lv = MakeList(LVS_ICON);
  RECT client;
  GetClientRect(lv, &client);
  // every row is full before the next begins, and no cell leaves the client width
  int perRow = 0;
  while (perRow < 12 && ItemRect(lv, perRow, LVIR_BOUNDS).top == ItemRect(lv, 0, LVIR_BOUNDS).top) ++perRow;
  ASSERT_GT(perRow, 1);
  ASSERT_LT(perRow, 12);
  EXPECT_LE(ItemRect(lv, perRow - 1, LVIR_BOUNDS).right, client.right);
  EXPECT_EQ(ItemRect(lv, perRow, LVIR_BOUNDS).left, ItemRect(lv, 0, LVIR_BOUNDS).left);
  EXPECT_GE(ItemRect(lv, perRow, LVIR_BOUNDS).top, ItemRect(lv, 0, LVIR_LABEL).bottom);

  POINT home, p;
  SendMessageA(lv, LVM_GETITEMPOSITION, 3, LPARAM(&home));
  ASSERT_TRUE(SendMessageA(lv, LVM_SETITEMPOSITION, 3, MAKELPARAM(200, 120)));
  SendMessageA(lv, LVM_GETITEMPOSITION, 3, LPARAM(&p));
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 120);
  ASSERT_TRUE(SendMessageA(lv, LVM_ARRANGE, LVA_DEFAULT, 0));
  SendMessageA(lv, LVM_GETITEMPOSITION, 3, LPARAM(&p));
  EXPECT_EQ(p.x, home.x);
  EXPECT_EQ(p.y, home.y);
  // the list view has no free placement
  HWND list = MakeList(LVS_LIST);
  EXPECT_FALSE(SendMessageA(list, LVM_SETITEMPOSITION, 3, MAKELPARAM(200, 120)));
}

// Label editing: the parent may refuse to start, accept the text or turn it down; Escape
// cancels and a loss of focus accepts.
TEST_F(ListViewTest, LabelEditsEndAcceptedRefusedOrCancelled) {
  struct {
    const char* Name;
    LRESULT Accept;     // the parent's answer to LVN_ENDLABELEDITA
    UINT EndKey;        // 0: the focus moves away instead
    const char* Heard;  // the text the end notification carried
    const char* After;  // the item's text afterwards
  } cases[] = {
      {"enter, taken", TRUE, VK_RETURN, "Новое имя", "Новое имя"},
      {"enter, turned down", FALSE, VK_RETURN, "Новое имя", "flight_2.log"},
      {"escape", TRUE, VK_ESCAPE, "<null>", "flight_2.log"},
      {"focus lost", TRUE, 0, "Новое имя", "Новое имя"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND lv = MakeList(LVS_REPORT | LVS_EDITLABELS);
    HWND other = Child("BUTTON", "x", 0, 350, 10, 40, 20, 11);
    Answers.clear();
    Answers[LVN_ENDLABELEDITA] = c.Accept;
    EditTexts.clear();
    HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 2, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0)), edit);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Text(edit), "flight_2.log");
    SetWindowTextA(edit, "Новое имя");
    if (c.EndKey) Key(c.EndKey);
    else SetFocus(other);
    PumpMessagesUntilIdle();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(Heard, (std::vector<TNotice>{{LVN_BEGINLABELEDITA, 2}, {LVN_ENDLABELEDITA, 2}}));
    EXPECT_EQ(EditTexts, (std::vector<std::string>{"flight_2.log", c.Heard}));
    EXPECT_EQ(ItemText(lv, 2), c.After);
    DestroyWindow(lv);
    DestroyWindow(other);
    Heard.clear();
  }
}

// A click on the label of the item already selected renames it once the double-click time
// has passed; a double click does not.
TEST_F(ListViewTest, ASecondClickOnTheSelectedLabelRenamesItAfterAPause) {
  HWND lv = MakeList(LVS_REPORT | LVS_EDITLABELS);
  auto labelOf = [&](int i) {
    RECT r = ItemRect(lv, i, LVIR_LABEL);
    return At(lv, r.left + 10, (r.top + r.bottom) / 2);
  };
  auto wait = [] {
    AdvanceMessageClock(GetDoubleClickTime() + 50);
    PumpMessagesUntilIdle();
  };
  Click(labelOf(3));  // takes the focus and selects
  wait();
  Click(labelOf(3));
  EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);  // not yet
  wait();
  HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Text(edit), "flight_3.log");
  Key(VK_ESCAPE);
  wait();
  Click(labelOf(5));
  wait();
  POINT p = labelOf(5);
  for (bool down : {true, false, true, false}) InjectMouseButton(p, TInputButton::Left, down);
  PumpMessagesUntilIdle();
  wait();
  EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(ListViewTest, TheParentMayRefuseToStartAnEdit) {
  HWND lv = MakeList(LVS_ICON | LVS_EDITLABELS);
  Answers[LVN_BEGINLABELEDITA] = TRUE;
  EXPECT_EQ(SendMessageA(lv, LVM_EDITLABELA, 1, 0), 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_EQ(Heard, (std::vector<TNotice>{{LVN_BEGINLABELEDITA, 1}}));
  EXPECT_EQ(SendMessageA(lv, LVM_EDITLABELA, 99, 0), 0);  // no such item: nothing asked
  EXPECT_EQ(Heard.size(), 1u);
}

TEST_F(ListViewTest, DeletingTheEditedItemCancelsTheEdit) {
  HWND lv = MakeList(LVS_LIST | LVS_EDITLABELS);
  HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 4, 0));
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "другое");
  Answers[LVN_ENDLABELEDITA] = TRUE;
  SendMessageA(lv, LVM_DELETEITEM, 1, 0);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(EditTexts.back(), "<null>");
  EXPECT_EQ(ItemText(lv, 3), "flight_4.log");  // the item moved up, its name untouched
}

// Two 16 x 16 state pictures: green, then magenta.
class TStatePictures : public TImageListSource {
 public:
  int ImageWidth() const override { return 16; }
  int ImageHeight() const override { return 16; }
  int ImageCount() const override { return 2; }
  void DrawImage(HDC dc, int index, int x, int y, bool) const override {
    HBRUSH b = CreateSolidBrush(index == 0 ? RGB(0, 160, 0) : RGB(200, 0, 200));
    RECT r{x, y, x + 16, y + 16};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

class CheckListTest : public ListViewTest {
 protected:
  // The LVN_ITEMCHANGED notes the parent hears: item and new state image.
  void RecordChanges() {
    auto prev = Log().Handler;
    Log().Handler = [this, prev](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
      if (h == Parent && m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_ITEMCHANGED) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
        if ((nm->uOldState ^ nm->uNewState) & LVIS_STATEIMAGEMASK)
          Changes.emplace_back(nm->iItem, int(STATEIMAGEMASKTOINDEX(nm->uNewState)));
      }
      return prev(h, m, w, l, r);
    };
  }
  static int StateIndex(HWND lv, int i) { return int(STATEIMAGEMASKTOINDEX(UINT(SendMessageA(lv, LVM_GETITEMSTATE, WPARAM(i), LVIS_STATEIMAGEMASK)))); }
  // Dark pixels inside the check box of item i (its place before the label, in the list's coordinates).
  static int InkInBox(HWND lv, int i) {
    const RECT b = ItemRect(lv, i, LVIR_BOUNDS), label = ItemRect(lv, i, LVIR_LABEL);
    HDC dc = GetDC(lv);
    int dark = 0;
    for (int y = b.top + 4; y < b.bottom - 4; ++y)
      for (int x = std::max<LONG>(b.left, 0) + 4; x < label.left - 5; ++x) dark += GetPixel(dc, x, y) == RGB(0, 0, 0);
    ReleaseDC(lv, dc);
    return dark;
  }
  std::vector<std::pair<int, int>> Changes;
};

TEST_F(CheckListTest, CheckBoxesToggleByClickAndSpaceAndTellTheParent) {
  const auto plainHandler = Log().Handler;
  for (DWORD view : {LVS_REPORT, LVS_LIST}) {
    SCOPED_TRACE(view);
    Log().Handler = plainHandler;
    Changes.clear();
    HWND lv = MakeList(view);
    const RECT plainLabel = ItemRect(lv, 0, LVIR_LABEL);
    EXPECT_EQ(SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES), 0);
    EXPECT_EQ(SendMessageA(lv, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LRESULT(LVS_EX_CHECKBOXES));
    PumpMessagesUntilIdle();
    EXPECT_EQ(StateIndex(lv, 0), 1) << "every item starts unchecked";
    const RECT boxed = ItemRect(lv, 0, LVIR_LABEL);
    EXPECT_GE(boxed.left - plainLabel.left, 16) << "the box stands before the label";
    if (view == LVS_LIST) {
      EXPECT_EQ(boxed.right - boxed.left, plainLabel.right - plainLabel.left) << "the columns widen for the box";
    }
    EXPECT_EQ(InkInBox(lv, 1), 0);
    LVITEMA it;
    it.mask = LVIF_TEXT;
    it.iItem = 12;
    it.pszText = const_cast<char*>("new.log");
    SendMessageA(lv, LVM_INSERTITEMA, 0, LPARAM(&it));
    EXPECT_EQ(StateIndex(lv, 12), 1) << "a new item gets its box too";
    RecordChanges();
    const RECT b = ItemRect(lv, 1, LVIR_BOUNDS), label = ItemRect(lv, 1, LVIR_LABEL);
    const int boxX = (std::max<LONG>(b.left, 0) + label.left) / 2, midY = (b.top + b.bottom) / 2;
    Click(At(lv, boxX, midY));
    EXPECT_EQ(StateIndex(lv, 1), 2);
    EXPECT_GT(InkInBox(lv, 1), 3) << "the tick shows";
    Click(At(lv, label.left + 10, midY));  // the label chooses the item without checking it
    EXPECT_EQ(StateIndex(lv, 1), 2);
    Key(VK_SPACE);
    EXPECT_EQ(StateIndex(lv, 1), 1);
    EXPECT_EQ(Changes, (std::vector<std::pair<int, int>>{{1, 2}, {1, 1}}));
    // without the style the boxes and their room go
    SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
    EXPECT_EQ(StateIndex(lv, 1), 0);
    const RECT back = ItemRect(lv, 0, LVIR_LABEL);
    EXPECT_TRUE(EqualRect(&back, &plainLabel));
    DestroyWindow(lv);
  }
}

TEST_F(CheckListTest, StatePicturesAndGridLinesDrawWhereTheyBelong) {
  TStatePictures pictures;
  HWND lv = MakeList(LVS_REPORT);
  SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_STATE, LPARAM(static_cast<HIMAGELIST>(&pictures)));
  LVITEMA st;
  st.state = INDEXTOSTATEIMAGEMASK(2);
  st.stateMask = LVIS_STATEIMAGEMASK;
  SendMessageA(lv, LVM_SETITEMSTATE, 2, LPARAM(&st));
  InvalidateRect(lv, nullptr, TRUE);
  PumpMessagesUntilIdle();
  HDC dc = GetDC(lv);
  const RECT r2 = ItemRect(lv, 2, LVIR_BOUNDS), r3 = ItemRect(lv, 3, LVIR_BOUNDS);
  EXPECT_EQ(GetPixel(dc, r2.left + 8, (r2.top + r2.bottom) / 2), RGB(200, 0, 200)) << "the second picture";
  EXPECT_EQ(GetPixel(dc, r3.left + 8, (r3.top + r3.bottom) / 2), GetSysColor(COLOR_WINDOW)) << "no picture";
  // grid lines under the rows and at the columns' right edges, only when asked
  const COLORREF grid = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(GetPixel(dc, 60, r3.bottom - 1), window);
  SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES);
  PumpMessagesUntilIdle();
  EXPECT_EQ(GetPixel(dc, 60, r3.bottom - 1), grid);
  EXPECT_EQ(GetPixel(dc, 119, (r3.top + r3.bottom) / 2), grid) << "the first column's right edge";
  RECT client;
  GetClientRect(lv, &client);
  EXPECT_EQ(GetPixel(dc, 119, client.bottom - 3), grid) << "down the empty rows too";
  // the list view has no columns to rule
  SendMessageA(lv, LVM_SETVIEW, LV_VIEW_LIST, 0);
  PumpMessagesUntilIdle();
  const RECT l3 = ItemRect(lv, 3, LVIR_BOUNDS);
  EXPECT_EQ(GetPixel(dc, l3.right + 20, l3.bottom - 1), window);
  ReleaseDC(lv, dc);
}

}  // namespace
