// The toolbar: clicks and their notifications, check groups, drop-down buttons, custom drawing,
// hit testing and state changes sent by the owner.
#include <algorithm>

#include "tests/platform_controls/fixture.h"

namespace {

// The child window id given to the toolbars here; the handler below recognises a bar by its window
// handle, not by this number.
constexpr int kBar = 300;

// What the parent heard from the toolbar, in order: WM_NOTIFY codes and WM_COMMAND ids.
struct THeard {
  // Which of the six kinds this entry is. The members after it have defaults, so an expected click
  // can be written as {"click", 11} and still compare equal.
  std::string Kind;  // "click", "command", "dropdown", "deleting", "hot", "draw"
  int Id = 0;
  // Filled for "draw" entries and zero for the rest. Because equality compares it, an expected
  // list that leaves it out also states that it is zero.
  DWORD Stage = 0;
  UINT ItemState = 0;
  // The button's rectangle for "dropdown", the painted area for "draw", empty for the other kinds.
  RECT Rect{};
  bool operator==(const THeard& o) const {
    return Kind == o.Kind && Id == o.Id && Stage == o.Stage && ItemState == o.ItemState && EqualRect(&Rect, &o.Rect);
  }
};
// Found by googletest when a comparison fails. It prints the kind and id alone, so two entries
// that differ in stage, state or rectangle look the same in the failure text.
void PrintTo(const THeard& h, std::ostream* os) { *os << h.Kind << "(" << h.Id << ")"; }

// A tiny image list that paints solid squares: blue when enabled, grey when not.
class TSquares : public TImageListSource {
 public:
  // With the height of 8 below, this gives a button of 17 by 15 in the image test: 7 pixels more
  // than the image each way.
  int ImageWidth() const override { return 10; }
  int ImageHeight() const override { return 8; }
  // Two images, so index 5 in the image test lies beyond the list and has to draw nothing.
  int ImageCount() const override { return 2; }
  // The index is ignored. The colour depends on the enabled flag alone, so one pixel from the
  // middle of a button tells whether the bar asked for the normal or the greyed picture.
  void DrawImage(HDC dc, int, int x, int y, bool enabled) const override {
    RECT r{x, y, x + 10, y + 8};
    HBRUSH b = CreateSolidBrush(enabled ? RGB(0, 0, 255) : RGB(128, 128, 128));
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

// Drives a toolbar child through window messages and injected mouse input. The parent's handler
// turns what the bar reports into Heard entries, and answers the bar from DropAnswer and Drawing,
// so a test sets those first, acts, pumps messages and then compares Heard.
class ToolbarTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The handler reads Bar and Parent when a message arrives, not when it is installed, so a test
    // that creates a second bar is followed without installing it again.
    Log().Handler = [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
      if (h != Parent) return false;
      // A control passes its own window in lParam of WM_COMMAND, while a menu passes zero, so this
      // keeps just the toolbar's commands.
      if (m == WM_COMMAND && reinterpret_cast<HWND>(l) == Bar) {
        Heard.push_back({"command", LOWORD(w)});
        return true;
      }
      if (m != WM_NOTIFY) return false;
      auto* n = reinterpret_cast<NMHDR*>(l);
      // Bar is assigned after the window has been created, so notifications sent during creation
      // do not match here and are not recorded.
      if (n->hwndFrom != Bar) return false;
      *r = 0;
      if (n->code == NM_CLICK) Heard.push_back({"click", int(reinterpret_cast<NMMOUSE*>(l)->dwItemSpec)});
      // The drop-down answer decides what the bar does next: TBDDRET_DEFAULT ends the matter,
      // TBDDRET_TREATPRESSED lets the button go on to a normal click.
      if (n->code == TBN_DROPDOWN) {
        auto* t = reinterpret_cast<NMTOOLBARA*>(l);
        Heard.push_back({"dropdown", t->iItem, 0, 0, t->rcButton});
        *r = DropAnswer;
      }
      if (n->code == TBN_DELETINGBUTTON) Heard.push_back({"deleting", reinterpret_cast<NMTOOLBARA*>(l)->iItem});
      if (n->code == TBN_HOTITEMCHANGE) Heard.push_back({"hot", reinterpret_cast<NMTBHOTITEM*>(l)->idNew});
      // The answer is given whether or not drawing is recorded. With no Drawing set, the result
      // stays 0, which is CDRF_DODEFAULT, and the bar paints itself.
      if (n->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(l);
        if (Drawing) *r = Drawing(cd);
        if (RecordDraw)
          Heard.push_back({"draw", int(cd->nmcd.dwItemSpec), cd->nmcd.dwDrawStage, cd->nmcd.uItemState, cd->nmcd.rc});
      }
      return true;
    };
  }
  // Makes a bar and stores it in Bar. An earlier bar is not destroyed here; tests that make
  // several in a loop destroy each one themselves.
  HWND MakeBar(DWORD style = 0, DWORD ex = 0) {
    // The CCS styles stop the bar from aligning itself to the parent, resizing or drawing a
    // divider, so it stays 400 by 40 at the origin and item rectangles can be compared with fixed
    // numbers.
    Bar = Child("ToolbarWindow32", "", style | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, 0, 400, 40, kBar);
    // The toolbar contract asks for the size of TBBUTTON before the first button is added, since
    // it tells the control which structure layout the caller uses.
    SendMessageA(Bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(Bar, TB_SETEXTENDEDSTYLE, 0, LPARAM(ex));
    return Bar;
  }
  // Appends one button. Tests address buttons both by index, in the order of these calls and
  // counting separators and hidden ones, and by the id given here; the two differ, so mind which
  // one a helper takes.
  void Add(int id, BYTE style, BYTE state = TBSTATE_ENABLED, int image = 0, const char* text = nullptr) {
    TBBUTTON b;
    b.iBitmap = image;
    b.idCommand = id;
    b.fsStyle = style;
    b.fsState = state;
    // The field holds either a string pointer or an index into the bar's own strings; -1 stands
    // for no text.
    b.iString = text ? INT_PTR(text) : -1;
    SendMessageA(Bar, TB_ADDBUTTONSA, 1, LPARAM(&b));
    PumpMessagesUntilIdle();
  }
  // Takes an index, and the result is in the bar's client coordinates. A refusal by the bar is not
  // reported, so the hidden and out-of-range checks send TB_GETITEMRECT themselves.
  RECT ItemRect(int index) {
    RECT r{};
    SendMessageA(Bar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    return r;
  }
  // Takes an index, not a command id, and gives the point in the form the mouse injection calls
  // and Pixel expect.
  POINT Centre(int index) {
    RECT r = ItemRect(index);
    return At(Bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Takes a command id. The cast would turn the -1 for an unknown id into 0xFF, with every bit
  // set, so the test for unknown ids sends TB_GETSTATE directly.
  BYTE State(int id) { return BYTE(SendMessageA(Bar, TB_GETSTATE, WPARAM(id), 0)); }
  // Copies the matching entries in the order they were heard, so the result survives a later
  // Heard.clear().
  std::vector<THeard> Only(const char* kind) {
    std::vector<THeard> out;
    for (auto& h : Heard)
      if (h.Kind == kind) out.push_back(h);
    return out;
  }
  // Reads one pixel of a top-level window's surface at a screen position, or CLR_INVALID when
  // there is no surface or the point is outside it.
  static COLORREF Pixel(HWND top, POINT screen) {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    RECT wr;
    GetWindowRect(top, &wr);
    if (!GetWindowSurface(top, &px, &w, &h)) return CLR_INVALID;
    // The surface starts at the window's corner, so the screen position is made relative to that
    // before it is used as an index.
    int x = screen.x - wr.left, y = screen.y - wr.top;
    if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
    uint32_t v = px[size_t(y) * size_t(w) + size_t(x)];
    // Surface pixels keep red in the high byte and COLORREF keeps it in the low one: 0xFF0000 is
    // taken apart as 255, 0, 0 and comes back as RGB(255, 0, 0), which is 0x0000FF.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // Pumps first so that pending painting is done, then reads the parent's surface, where the child
  // bar's pixels are found too.
  COLORREF BarPixel(int x, int y) {
    PumpMessagesUntilIdle();
    return Pixel(Parent, At(Bar, x, y));
  }
  // Invalidating alone only marks the area; the pump makes the paint happen, so the draw
  // notifications are in Heard when this returns.
  void Repaint() {
    InvalidateRect(Bar, nullptr, TRUE);
    PumpMessagesUntilIdle();
  }

  HWND Bar = nullptr;
  std::vector<THeard> Heard;
  LRESULT DropAnswer = TBDDRET_DEFAULT;
  std::function<LRESULT(NMTBCUSTOMDRAW*)> Drawing;
  // Off by default, so ordinary paints add no "draw" entries to the tests that compare the whole
  // of Heard.
  bool RecordDraw = false;
};

TEST_F(ToolbarTest, ClickSendsNmClickThenCommandOnlyWhenReleasedOverTheButton) {
  MakeBar();
  Add(11, BTNS_BUTTON);
  Add(12, BTNS_BUTTON, 0);  // disabled
  Add(13, BTNS_BUTTON);
  // Press and release are button indexes; the ids are 11 more, so index 2 reports 13.
  struct Case {
    int press, release;
    std::vector<THeard> heard;
  } cases[] = {
      {0, 0, {{"click", 11}, {"command", 11}}},
      {0, 2, {}},  // dragged off before the release
      {1, 1, {}},  // disabled
      {2, 2, {{"click", 13}, {"command", 13}}},
  };
  for (auto& c : cases) {
    Heard.clear();
    InjectMouseMove(Centre(c.press));
    InjectMouseButton(Centre(c.press), TInputButton::Left, true);
    PumpMessagesUntilIdle();
    // The disabled button, index 1, must not react, so the pressed state is expected of the other
    // two only.
    if (c.press != 1) {
      EXPECT_TRUE(State(11 + c.press) & TBSTATE_PRESSED) << c.press;
    }
    InjectMouseMove(Centre(c.release));
    PumpMessagesUntilIdle();
    InjectMouseButton(Centre(c.release), TInputButton::Left, false);
    PumpMessagesUntilIdle();
    EXPECT_EQ(Heard, c.heard) << c.press << "->" << c.release;
    // The pressed look has to go even when the release happens over another button, as in the 0 to
    // 2 case.
    EXPECT_FALSE(State(11 + c.press) & TBSTATE_PRESSED);
  }
}

TEST_F(ToolbarTest, CheckButtonsToggleAndCheckGroupsKeepOneDown) {
  MakeBar();
  Add(1, BTNS_CHECK);
  Add(2, BTNS_CHECKGROUP);
  Add(3, BTNS_CHECKGROUP);
  Add(4, BTNS_CHECKGROUP);
  Add(0, BTNS_SEP);
  Add(5, BTNS_CHECKGROUP);  // a group of its own behind the separator
  // One click and all ids checked after it. State carries over from step to step: the second click
  // on index 2 leaves {3}, since a group member is not released by its own click, and index 5 adds
  // 5 because the separator starts a new group.
  struct Step {
    int index;
    std::vector<int> checked;
  } steps[] = {
      {0, {1}}, {0, {}}, {1, {2}}, {2, {3}}, {2, {3}}, {5, {3, 5}}, {3, {4, 5}},
  };
  for (auto& st : steps) {
    Click(Centre(st.index));
    std::vector<int> got;
    for (int id : {1, 2, 3, 4, 5})
      if (SendMessageA(Bar, TB_ISBUTTONCHECKED, WPARAM(id), 0)) got.push_back(id);
    EXPECT_EQ(got, st.checked) << "after clicking " << st.index;
  }
  // Checking a group member from code releases the others of its group only.
  SendMessageA(Bar, TB_CHECKBUTTON, 2, TRUE);
  EXPECT_TRUE(State(2) & TBSTATE_CHECKED);
  EXPECT_FALSE(State(4) & TBSTATE_CHECKED);
  EXPECT_TRUE(State(5) & TBSTATE_CHECKED);
}

TEST_F(ToolbarTest, DropDownArrowNotifiesAndTheBodyClicks) {
  MakeBar(0, TBSTYLE_EX_DRAWDDARROWS);
  Add(21, BTNS_BUTTON);
  Add(22, BTNS_DROPDOWN);
  Add(23, BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN);
  RECT plain = ItemRect(0), dd = ItemRect(1), whole = ItemRect(2);
  // The width a drop-down arrow adds. The whole-drop-down button gets it as well, although its
  // arrow is no separate target.
  int arrow = GetSystemMetrics(SM_CXVSCROLL) - 2;
  EXPECT_EQ(dd.right - dd.left, plain.right - plain.left + arrow);
  EXPECT_EQ(whole.right - whole.left, plain.right - plain.left + arrow);

  // Three pixels in from the right edge lies inside the arrow, which takes up the last part of the
  // button's width.
  Click(At(Bar, dd.right - 3, 5));  // the arrow part
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0].Kind, "dropdown");
  EXPECT_EQ(Heard[0].Id, 22);
  // The rectangle reported covers body and arrow together, the same one TB_GETITEMRECT gives, so
  // an owner can place a menu under the whole button.
  EXPECT_TRUE(EqualRect(&Heard[0].Rect, &dd));

  Heard.clear();
  Click(At(Bar, dd.left + 3, 5));  // the body
  EXPECT_EQ(Heard, (std::vector<THeard>{{"click", 22}, {"command", 22}}));

  Heard.clear();
  Click(At(Bar, whole.left + 3, 5));  // a whole drop-down has no body to click
  EXPECT_EQ(Only("dropdown").size(), 1u);
  EXPECT_TRUE(Only("command").empty());

  // An owner that answers "treat as pressed" gets the click when the button is released.
  Heard.clear();
  DropAnswer = TBDDRET_TREATPRESSED;
  Click(At(Bar, whole.left + 3, 5));
  // The order matters: the drop-down is told at the press, and the click and the command follow at
  // the release.
  EXPECT_EQ(Heard, (std::vector<THeard>{{"dropdown", 23, 0, 0, whole}, {"click", 23}, {"command", 23}}));
}

TEST_F(ToolbarTest, DropDownWithoutArrowStyleDropsFromAnywhere) {
  MakeBar();
  Add(31, BTNS_DROPDOWN);
  RECT r = ItemRect(0);
  // Close to the left edge, where a bar with the arrow style would have had a body. Without that
  // style the button is not split.
  Click(At(Bar, r.left + 2, 4));
  EXPECT_EQ(Only("dropdown").size(), 1u);
  EXPECT_TRUE(Only("command").empty());
}

TEST_F(ToolbarTest, CustomDrawStagesFollowTheAnswers) {
  MakeBar();
  Add(1, BTNS_CHECK, TBSTATE_ENABLED | TBSTATE_CHECKED);
  Add(0, BTNS_SEP);
  Add(2, BTNS_BUTTON, 0);
  Add(3, BTNS_BUTTON, TBSTATE_ENABLED | TBSTATE_HIDDEN);
  RecordDraw = true;
  // The answers to the bar's prepaint and to the later stages, then the stages with their item
  // ids. Id 0 belongs to the bar itself. The separator and the hidden button 3 appear in no row,
  // so neither is offered for drawing.
  struct Case {
    LRESULT pre, item;
    std::vector<std::pair<DWORD, int>> stages;
  } cases[] = {
      {CDRF_DODEFAULT, CDRF_DODEFAULT, {{CDDS_PREPAINT, 0}}},
      {CDRF_NOTIFYPOSTPAINT, CDRF_DODEFAULT, {{CDDS_PREPAINT, 0}, {CDDS_POSTPAINT, 0}}},
      {CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, {{CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 1}, {CDDS_ITEMPREPAINT, 2}}},
      {CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, CDRF_NOTIFYPOSTPAINT,
       {{CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 1}, {CDDS_ITEMPOSTPAINT, 1}, {CDDS_ITEMPREPAINT, 2},
        {CDDS_ITEMPOSTPAINT, 2}, {CDDS_POSTPAINT, 0}}},
  };
  for (auto& c : cases) {
    // Everything but the bar's own prepaint gets the item answer, the postpaint stages included.
    Drawing = [&](NMTBCUSTOMDRAW* cd) { return cd->nmcd.dwDrawStage == CDDS_PREPAINT ? c.pre : c.item; };
    Heard.clear();
    Repaint();
    std::vector<std::pair<DWORD, int>> got;
    for (auto& h : Only("draw")) got.push_back({h.Stage, h.Id});
    EXPECT_EQ(got, c.stages) << "prepaint answer " << c.pre;
  }
  // Heard still holds the last case: bar prepaint, button 1 before and after, button 2 before and
  // after, bar postpaint. So entry 1 is button 1's prepaint and entry 3 is button 2's.
  auto items = Only("draw");
  ASSERT_GE(items.size(), 3u);
  // Compared whole, not masked, so a further state bit such as hot or selected would fail here.
  EXPECT_EQ(items[1].ItemState, UINT(CDIS_CHECKED));
  RECT first = ItemRect(0);
  EXPECT_TRUE(EqualRect(&items[1].Rect, &first));
  EXPECT_EQ(items[3].ItemState, UINT(CDIS_DISABLED));
}

TEST_F(ToolbarTest, SkipDefaultLeavesTheOwnersPixels) {
  MakeBar();
  Add(1, BTNS_BUTTON);
  RECT r = ItemRect(0);
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
  auto fill = [](HDC dc, const RECT& rc, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &rc, b);
    DeleteObject(b);
  };
  // The owner paints in each stage it is asked for, and the answer decides whether that lasts. In
  // the first row green is painted over by the bar, and the item stage is never reached; in the
  // second green stays but the red button is covered; in the last two the red stays.
  struct Case {
    LRESULT pre, item;
    COLORREF background, button;
  } cases[] = {
      {CDRF_DODEFAULT, CDRF_DODEFAULT, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE)},
      {CDRF_SKIPDEFAULT | CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, green, GetSysColor(COLOR_BTNFACE)},
      {CDRF_NOTIFYITEMDRAW, CDRF_SKIPDEFAULT, GetSysColor(COLOR_BTNFACE), red},
      {CDRF_SKIPDEFAULT | CDRF_NOTIFYITEMDRAW, CDRF_SKIPDEFAULT, green, red},
  };
  for (auto& c : cases) {
    Drawing = [&](NMTBCUSTOMDRAW* cd) {
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        fill(cd->nmcd.hdc, cd->nmcd.rc, green);
        return c.pre;
      }
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) fill(cd->nmcd.hdc, cd->nmcd.rc, red);
      return c.item;
    };
    Repaint();
    // Twenty pixels to the right of the single button there is just background. The button has no
    // image or text, so its middle shows either the face colour or the owner's red.
    EXPECT_EQ(BarPixel(r.right + 20, 10), c.background) << c.pre << "/" << c.item;
    EXPECT_EQ(BarPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), c.button) << c.pre << "/" << c.item;
  }
}

TEST_F(ToolbarTest, HitTestAndItemRectangles) {
  MakeBar();
  SendMessageA(Bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(30, 24));
  Add(1, BTNS_BUTTON);
  Add(0, BTNS_SEP);
  Add(2, BTNS_BUTTON, TBSTATE_ENABLED | TBSTATE_HIDDEN);
  Add(3, BTNS_BUTTON);
  // Indexed like the buttons; entry 2 is a filler for the hidden one. A separator is 8 wide, so
  // button 3 starts at 30 + 8 = 38: the hidden button takes up no room.
  RECT expect[] = {{0, 0, 30, 24}, {30, 0, 38, 24}, {0, 0, 0, 0}, {38, 0, 68, 24}};
  for (int i : {0, 1, 3}) {
    RECT r = ItemRect(i);
    EXPECT_TRUE(EqualRect(&r, &expect[i])) << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  RECT hidden{};
  EXPECT_FALSE(SendMessageA(Bar, TB_GETITEMRECT, 2, LPARAM(&hidden)));
  EXPECT_FALSE(SendMessageA(Bar, TB_GETITEMRECT, 9, LPARAM(&hidden)));
  RECT byId{};
  // TB_GETRECT looks up a command id where TB_GETITEMRECT takes an index; for this button both
  // happen to be 3.
  EXPECT_TRUE(SendMessageA(Bar, TB_GETRECT, 3, LPARAM(&byId)));
  EXPECT_TRUE(EqualRect(&byId, &expect[3]));
  EXPECT_FALSE(SendMessageA(Bar, TB_GETRECT, 99, LPARAM(&byId)));

  // Right and bottom edges are outside: x = 29 is still button 0 and x = 38 is already button 3. A
  // point that hits no button gives a negative number: the separator at index 1 gives -2, and a
  // point past the last of the four gives -4.
  struct Case {
    POINT p;
    LRESULT index;
  } hits[] = {{{0, 0}, 0}, {{29, 23}, 0}, {{33, 5}, -2}, {{38, 5}, 3}, {{67, 10}, 3}, {{200, 5}, -4}};
  for (auto& h : hits)
    EXPECT_EQ(SendMessageA(Bar, TB_HITTEST, 0, LPARAM(&h.p)), h.index) << h.p.x << "," << h.p.y;
}

TEST_F(ToolbarTest, StateMessagesAndButtonRecords) {
  MakeBar();
  // The list ends with an empty string. The terminator the compiler adds after the last \0
  // supplies it.
  const char strings[] = "Открыть\0Сохранить\0";
  // The answer is the index of the first string added, so the two strings become 0 and 1.
  EXPECT_EQ(SendMessageA(Bar, TB_ADDSTRINGA, 0, LPARAM(strings)), 0);
  TBBUTTON b[2];
  b[0].idCommand = 7;
  b[0].fsState = TBSTATE_ENABLED;
  // A small number is an index into the added strings, here the second one; the next button passes
  // a pointer in the same field.
  b[0].iString = 1;
  b[0].dwData = 0x55;
  b[1].idCommand = 8;
  b[1].fsState = TBSTATE_ENABLED;
  b[1].iString = INT_PTR("Свой");
  ASSERT_TRUE(SendMessageA(Bar, TB_ADDBUTTONSA, 2, LPARAM(b)));
  EXPECT_EQ(SendMessageA(Bar, TB_BUTTONCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(Bar, TB_COMMANDTOINDEX, 8, 0), 1);
  EXPECT_EQ(SendMessageA(Bar, TB_COMMANDTOINDEX, 9, 0), -1);

  char text[64] = {};
  // The length is in bytes without the terminator, hence the comparison with std::string::size
  // rather than with a count of letters.
  EXPECT_EQ(SendMessageA(Bar, TB_GETBUTTONTEXTA, 7, LPARAM(text)), LRESULT(std::string("Сохранить").size()));
  EXPECT_STREQ(text, "Сохранить");
  EXPECT_EQ(SendMessageA(Bar, TB_GETBUTTONTEXTA, 8, LPARAM(text)), LRESULT(std::string("Свой").size()));
  EXPECT_STREQ(text, "Свой");
  EXPECT_EQ(SendMessageA(Bar, TB_GETBUTTONTEXTA, 99, LPARAM(text)), -1);

  TBBUTTON got;
  ASSERT_TRUE(SendMessageA(Bar, TB_GETBUTTON, 0, LPARAM(&got)));
  EXPECT_EQ(got.idCommand, 7);
  EXPECT_EQ(got.dwData, 0x55u);
  EXPECT_EQ(got.iString, 1);
  EXPECT_FALSE(SendMessageA(Bar, TB_GETBUTTON, 2, LPARAM(&got)));

  // A message that sets a state, the one that asks for it, and the bit TB_GETSTATE should show.
  // The three must agree in both directions.
  struct Case {
    UINT set, is;
    BYTE bit;
  } cases[] = {
      {TB_ENABLEBUTTON, TB_ISBUTTONENABLED, TBSTATE_ENABLED}, {TB_CHECKBUTTON, TB_ISBUTTONCHECKED, TBSTATE_CHECKED},
      {TB_PRESSBUTTON, TB_ISBUTTONPRESSED, TBSTATE_PRESSED},  {TB_HIDEBUTTON, TB_ISBUTTONHIDDEN, TBSTATE_HIDDEN},
      {TB_INDETERMINATE, TB_ISBUTTONINDETERMINATE, TBSTATE_INDETERMINATE},
  };
  for (auto& c : cases) {
    EXPECT_TRUE(SendMessageA(Bar, c.set, 8, TRUE));
    EXPECT_TRUE(SendMessageA(Bar, c.is, 8, 0)) << c.set;
    EXPECT_TRUE(State(8) & c.bit);
    EXPECT_TRUE(SendMessageA(Bar, c.set, 8, FALSE));
    EXPECT_FALSE(SendMessageA(Bar, c.is, 8, 0)) << c.set;
    // An unknown id is refused, not ignored with a success.
    EXPECT_FALSE(SendMessageA(Bar, c.set, 99, TRUE));
  }
  // TB_SETSTATE replaces the whole state, so the button loses its enabled bit and the result is
  // exactly TBSTATE_CHECKED.
  EXPECT_TRUE(SendMessageA(Bar, TB_SETSTATE, 7, TBSTATE_CHECKED));
  EXPECT_EQ(State(7), TBSTATE_CHECKED);
  EXPECT_EQ(SendMessageA(Bar, TB_GETSTATE, 99, 0), -1);

  TBBUTTONINFOA info;
  info.dwMask = TBIF_TEXT | TBIF_IMAGE | TBIF_LPARAM | TBIF_SIZE;
  info.pszText = const_cast<char*>("Новый");
  info.iImage = 4;
  info.lParam = 0x77;
  info.cx = 50;
  EXPECT_TRUE(SendMessageA(Bar, TB_SETBUTTONINFOA, 8, LPARAM(&info)));
  TBBUTTONINFOA back;
  // The new name takes 10 bytes in UTF-8, two for each letter. Seven bytes fit before the
  // terminator, which would split the fourth letter, so three letters come back.
  char buf[8];
  back.dwMask = TBIF_TEXT | TBIF_IMAGE | TBIF_LPARAM | TBIF_SIZE | TBIF_COMMAND;
  back.pszText = buf;
  back.cchText = sizeof buf;  // too short: cut on a character boundary
  // With this flag wParam is a position: the call below passes 1 and finds the button whose id is
  // 8.
  back.dwMask |= TBIF_BYINDEX;
  EXPECT_EQ(SendMessageA(Bar, TB_GETBUTTONINFOA, 1, LPARAM(&back)), 1);
  EXPECT_EQ(back.idCommand, 8);
  EXPECT_EQ(back.iImage, 4);
  EXPECT_EQ(back.lParam, 0x77u);
  EXPECT_EQ(back.cx, 50);
  EXPECT_STREQ(buf, "Нов");
  back.cbSize = 3;
  EXPECT_EQ(SendMessageA(Bar, TB_GETBUTTONINFOA, 8, LPARAM(&back)), -1);
}

TEST_F(ToolbarTest, InsertingAndDeletingButtonsKeepTheHotButton) {
  MakeBar(TBSTYLE_FLAT);
  Add(1, BTNS_BUTTON);
  Add(2, BTNS_BUTTON);
  Add(3, BTNS_BUTTON);
  // The answer is the button that was hot before, here none.
  EXPECT_EQ(SendMessageA(Bar, TB_SETHOTITEM, 2, 0), -1);
  EXPECT_EQ(SendMessageA(Bar, TB_GETHOTITEM, 0, 0), 2);
  TBBUTTON first;
  first.idCommand = 9;
  first.fsState = TBSTATE_ENABLED;
  EXPECT_TRUE(SendMessageA(Bar, TB_INSERTBUTTONA, 0, LPARAM(&first)));
  // The hot button is kept by index, so an insertion before it has to move the index from 2 to 3.
  EXPECT_EQ(SendMessageA(Bar, TB_GETHOTITEM, 0, 0), 3);  // still button 3
  Heard.clear();
  EXPECT_TRUE(SendMessageA(Bar, TB_DELETEBUTTON, 1, 0));
  // The whole record is compared: one deletion and no hot change, since the hot button stays the
  // same while its index drops back to 2.
  EXPECT_EQ(Heard, (std::vector<THeard>{{"deleting", 1}}));
  EXPECT_EQ(SendMessageA(Bar, TB_GETHOTITEM, 0, 0), 2);
  // This deletes the hot button itself, so no button may stay hot; the one moving up into its
  // place must not inherit that.
  EXPECT_TRUE(SendMessageA(Bar, TB_DELETEBUTTON, 2, 0));
  EXPECT_EQ(SendMessageA(Bar, TB_GETHOTITEM, 0, 0), -1);
  EXPECT_FALSE(SendMessageA(Bar, TB_DELETEBUTTON, 5, 0));
  EXPECT_EQ(SendMessageA(Bar, TB_BUTTONCOUNT, 0, 0), 2);
  // Left are ids 9 and 2 in that order, so 9 keeps the front place.
  EXPECT_EQ(SendMessageA(Bar, TB_COMMANDTOINDEX, 9, 0), 0);
}

TEST_F(ToolbarTest, OnlyFlatToolbarsTrackTheHotButton) {
  for (DWORD style : {DWORD(TBSTYLE_FLAT), DWORD(0)}) {
    MakeBar(style);
    Add(1, BTNS_BUTTON);
    Add(2, BTNS_BUTTON, 0);
    bool flat = style != 0;
    InjectMouseMove(Centre(0));
    PumpMessagesUntilIdle();
    EXPECT_EQ(SendMessageA(Bar, TB_GETHOTITEM, 0, 0), flat ? 0 : -1);
    InjectMouseMove(Centre(1));  // disabled buttons are never hot
    PumpMessagesUntilIdle();
    EXPECT_EQ(SendMessageA(Bar, TB_GETHOTITEM, 0, 0), -1);
    InjectMouseMove(Centre(0));
    PumpMessagesUntilIdle();
    // The bar is 40 high, so this point is well below it.
    InjectMouseMove(At(Parent, 300, 300));  // leaving the toolbar
    PumpMessagesUntilIdle();
    EXPECT_EQ(SendMessageA(Bar, TB_GETHOTITEM, 0, 0), -1);
    if (flat) {
      // Four changes: onto button 1, off it over the disabled one, onto it again, and off it when
      // the pointer leaves.
      EXPECT_EQ(Only("hot").size(), 4u);
    }
    // Both bars would cover the same spot, so the first goes before the second is made. Heard is
    // cleared after that to drop anything sent on the way out.
    DestroyWindow(Bar);
    Heard.clear();
  }
}

TEST_F(ToolbarTest, ImagesTakeTheListSizeAndDrawGreyedWhenDisabled) {
  TSquares squares;
  MakeBar();
  SendMessageA(Bar, TB_SETIMAGELIST, 0, LPARAM(&squares));
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(Bar, TB_GETIMAGELIST, 0, 0)), &squares);
  Add(1, BTNS_BUTTON, TBSTATE_ENABLED, 0);
  Add(2, BTNS_BUTTON, 0, 1);
  Add(3, BTNS_BUTTON, TBSTATE_ENABLED, 5);  // beyond the list: no image
  EXPECT_EQ(SendMessageA(Bar, TB_GETBUTTONSIZE, 0, 0), LRESULT(MAKELONG(17, 15)));
  for (int i : {0, 1, 2}) {
    RECT r = ItemRect(i);
    COLORREF want = i == 0 ? RGB(0, 0, 255) : i == 1 ? RGB(128, 128, 128) : GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(BarPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), want) << i;
  }
  // The bar holds a pointer to a local object that dies before the fixture closes the window, so
  // the list is taken away first.
  SendMessageA(Bar, TB_SETIMAGELIST, 0, 0);
}

TEST_F(ToolbarTest, TextSitsBelowTheImageOrBesideItInListStyle) {
  TSquares squares;
  SIZE size[2];
  // 0 is the ordinary layout and 1 the list style; the value also picks the slot in size for the
  // comparison at the end.
  for (int list : {0, 1}) {
    MakeBar(list ? TBSTYLE_LIST : 0);
    SendMessageA(Bar, TB_SETIMAGELIST, 0, LPARAM(&squares));
    Add(1, BTNS_BUTTON, TBSTATE_ENABLED, 0, "Старт");
    RECT r = ItemRect(0);
    size[list] = SIZE{r.right - r.left, r.bottom - r.top};
    PumpMessagesUntilIdle();
    std::vector<uint32_t> px;
    int iw = 0, ih = 0;
    ASSERT_TRUE(ReadWindowImage(Parent, &px, &iw, &ih));
    RECT wr;
    GetWindowRect(Parent, &wr);
    POINT o = At(Bar, 0, 0);
    // Takes bar coordinates and turns them into an index into the parent's image. The mask drops
    // the top byte, so colours read as 0xRRGGBB and pure blue is 0x0000FF.
    auto pixel = [&](int x, int y) { return px[size_t(o.y - wr.top + y) * size_t(iw) + size_t(o.x - wr.left + x)] & 0xFFFFFF; };
    // where the image is, and the text's ink beside it or under its columns
    int imageX = -1, imageY = -1, inkBelow = 0, inkBeside = 0;
    // Two pixels are left out on each side so that the button's edge is not counted as ink.
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x) {
        uint32_t c = pixel(x, y);
        // Rows are scanned from the top and each from the left, so the first blue pixel is the
        // image's upper left corner.
        if (c == 0x0000FF && imageX < 0) imageX = x, imageY = y;
        if ((c & 0xFF) >= 0x80 || imageX < 0) continue;  // text is dark, the image and the face are not
        // The image is 10 by 8: row 9 and below within its columns counts as under it, while
        // columns from 10 on within its 8 rows count as beside it.
        if (y >= imageY + 9 && x < imageX + 10) ++inkBelow;
        if (y < imageY + 8 && x >= imageX + 10) ++inkBeside;
      }
    ASSERT_GE(imageX, 0) << list;
    // The two layouts exclude each other: one of the counters must be zero and the other must not.
    EXPECT_EQ(list ? inkBelow : inkBeside, 0) << list;
    EXPECT_GT(list ? inkBeside : inkBelow, 0) << list;
    // The image starts 3 pixels from the left edge in list style and 3 from the top otherwise.
    EXPECT_EQ(list ? imageX : imageY, 3) << list;
    SendMessageA(Bar, TB_SETIMAGELIST, 0, 0);
    DestroyWindow(Bar);
  }
  EXPECT_GT(size[1].cx, size[0].cx);  // the text's width comes on top of the image's
  EXPECT_LT(size[1].cy, size[0].cy);  // and its height no longer does
}

TEST_F(ToolbarTest, AutoSizeFitsTheHeightToTheButtons) {
  // Made without MakeBar, whose styles forbid resizing and aligning. The wrong position and size
  // given here must be corrected by TB_AUTOSIZE.
  Bar = Child("ToolbarWindow32", "", CCS_NODIVIDER, 10, 10, 100, 100, kBar);
  SendMessageA(Bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(40, 30));
  Add(1, BTNS_BUTTON);
  SendMessageA(Bar, TB_AUTOSIZE, 0, 0);
  RECT r, pr;
  GetWindowRect(Bar, &r);
  GetClientRect(Parent, &pr);
  POINT tl{r.left, r.top};
  ScreenToClient(Parent, &tl);
  EXPECT_EQ(tl.x, 0);
  EXPECT_EQ(tl.y, 0);
  // One row of buttons 30 high replaces the 100 the window was created with, and the width becomes
  // that of the parent's client area.
  EXPECT_EQ(r.bottom - r.top, 30);
  EXPECT_EQ(r.right - r.left, pr.right);
}

}  // namespace
