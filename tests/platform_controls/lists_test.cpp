// List boxes with several selected items, owner-drawn lists and combo boxes, and the simple
// combo box.
#include <algorithm>

#include "tests/platform_controls/fixture.h"

namespace {

class ListTest : public ControlTest {
 protected:
  // Every call uses the same position and the id 30, which Notes(30) reads later. Messages are
  // pumped before returning, so those from setting up the list are out of the way when the test
  // starts.
  HWND FilledList(DWORD style, int count = 6) {
    HWND lb = Child("LISTBOX", "", LBS_NOTIFY | WS_BORDER | style, 10, 10, 160, 150, 30);
    for (int i = 0; i < count; ++i) SendMessageA(lb, LB_ADDSTRING, 0, LPARAM(("Строка " + std::to_string(i)).c_str()));
    PumpMessagesUntilIdle();
    return lb;
  }
  // Asks for the count first, then sizes the buffer from it. A single-selection list answers
  // LB_GETSELCOUNT with LB_ERR (-1), so the count is clamped to 0 before it becomes a vector size.
  static std::vector<int> Selected(HWND lb) {
    int n = int(SendMessageA(lb, LB_GETSELCOUNT, 0, 0));
    std::vector<int> out(size_t(std::max(n, 0)));
    if (n > 0) SendMessageA(lb, LB_GETSELITEMS, WPARAM(n), LPARAM(out.data()));
    return out;
  }
  static POINT ItemPoint(HWND lb, int i) {
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
    return At(lb, r.left + 5, (r.top + r.bottom) / 2);
  }
  // A mod of 0 means a plain click. The modifier goes down before the click and comes up after it,
  // so it cannot leak into the next step.
  static void ClickWith(UINT mod, POINT p) {
    if (mod) InjectKey(mod, true);
    Click(p);
    if (mod) InjectKey(mod, false);
    PumpMessagesUntilIdle();
  }
};

TEST_F(ListTest, SeveralItemsAreChosenByClicksWithShiftAndCtrl) {
  // The steps build on each other. In the extended style the click on 1 sets the anchor, shift
  // with 3 takes 1 to 3, ctrl with 2 drops it again, and a plain click leaves just its own item.
  // The multiple style ignores the modifiers and toggles the clicked item; no item is clicked
  // twice, so the set only grows.
  struct Step {
    UINT Mod;
    int Item;
    std::vector<int> Extended, Multiple;  // selection afterwards in each style
  } steps[] = {
      {0, 1, {1}, {1}},
      {VK_SHIFT, 3, {1, 2, 3}, {1, 3}},
      {VK_CONTROL, 2, {1, 3}, {1, 2, 3}},
      {0, 0, {0}, {0, 1, 2, 3}},
      {0, 4, {4}, {0, 1, 2, 3, 4}},
  };
  for (DWORD style : {DWORD(LBS_EXTENDEDSEL), DWORD(LBS_MULTIPLESEL)}) {
    HWND lb = FilledList(style);
    size_t k = 0;
    for (auto& s : steps) {
      Log().Clear();
      ClickWith(s.Mod, ItemPoint(lb, s.Item));
      EXPECT_EQ(Selected(lb), style == LBS_EXTENDEDSEL ? s.Extended : s.Multiple) << style << " step " << k;
      ++k;
    }
    // The last step clicks item 4, which leaves the caret there in both styles.
    EXPECT_EQ(SendMessageA(lb, LB_GETCARETINDEX, 0, 0), 4);
    // The next list is created at the same place with the same id, so this one must be gone first.
    DestroyWindow(lb);
  }
  // keys in a multiple-selection list move the caret; space toggles the item under it
  HWND lb = FilledList(LBS_MULTIPLESEL);
  SetFocus(lb);
  // In a fresh list the first press lands on item 0 and the second on item 1, which is why space
  // then selects 1.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_TRUE(Selected(lb).empty());
  // Drops whatever the caret moves reported, so that exactly one LBN_SELCHANGE, the one from
  // space, is expected.
  Log().Clear();
  Key(VK_SPACE);
  EXPECT_EQ(Selected(lb), std::vector<int>{1});
  EXPECT_EQ(Notes(30), std::vector<UINT>{LBN_SELCHANGE});
  // in an extended list the keys select; with shift they stretch from the anchor
  HWND ex = FilledList(LBS_EXTENDEDSEL);
  SetFocus(ex);
  // This press selects item 0 and makes it the anchor; the two presses with shift held stretch the
  // selection to item 2.
  Key(VK_DOWN);
  InjectKey(VK_SHIFT, true);
  Key(VK_DOWN);
  Key(VK_DOWN);
  InjectKey(VK_SHIFT, false);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Selected(ex), (std::vector<int>{0, 1, 2}));
}

TEST_F(ListTest, OwnerDrawnVariableListMeasuresEachItemAndLeavesThePaintingToTheParent) {
  std::vector<UINT> measured;
  std::vector<std::pair<UINT, UINT>> drawn;  // item, state
  // Installed before the list exists, because a variable-height list asks for each height while
  // its strings are being added.
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      EXPECT_EQ(mi->CtlType, ODT_LISTBOX);
      measured.push_back(mi->itemID);
      // Gives heights of 10, 15, 20 and 25, so the items start at 0, 10, 25 and 45.
      mi->itemHeight = 10 + 5 * mi->itemID;
      *r = TRUE;
      return true;
    }
    if (m == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      // Other state bits, such as the focus, may be set as well; masking them out lets the pair be
      // compared exactly.
      drawn.emplace_back(d->itemID, d->itemState & ODS_SELECTED);
      *r = TRUE;
      return true;
    }
    return false;
  };
  HWND lb = FilledList(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 4);
  EXPECT_EQ(measured, (std::vector<UINT>{0, 1, 2, 3}));
  int top = 0;
  // Each item must start where the previous one ended, so a gap or an overlap fails as well as a
  // wrong height.
  for (int i = 0; i < 4; ++i) {
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
    EXPECT_EQ(r.top, top) << i;
    EXPECT_EQ(r.bottom - r.top, 10 + 5 * i) << i;
    top = r.bottom;
  }
  // item 2 spans 25..45: a click at 28 hits it only when the heights are honoured
  drawn.clear();
  Click(At(lb, 5, 28));
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
  auto it = std::find(drawn.begin(), drawn.end(), std::make_pair(UINT(2), UINT(ODS_SELECTED)));
  EXPECT_NE(it, drawn.end()) << "the new selection is drawn selected";
  char buf[32] = {};
  SendMessageA(lb, LB_GETTEXT, 2, LPARAM(buf));
  EXPECT_STREQ(buf, "Строка 2") << "LBS_HASSTRINGS keeps the strings";
  // The handler captures local vectors by reference, so it is removed before they go out of scope.
  Log().Handler = nullptr;
}

TEST_F(ListTest, OwnerDrawnComboDrawsItsFieldAndItsListThroughTheParent) {
  std::vector<std::pair<UINT, UINT>> drawn;  // item, state
  std::vector<UINT> measured;
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      measured.push_back(mi->itemID);
      mi->itemHeight = 22;
      *r = TRUE;
      return true;
    }
    if (m == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      EXPECT_EQ(d->CtlType, ODT_COMBOBOX);
      // ODS_COMBOBOXEDIT is kept because it tells a drawing of the field from a drawing of a list
      // item with the same itemID.
      drawn.emplace_back(d->itemID, d->itemState & (ODS_SELECTED | ODS_COMBOBOXEDIT));
      *r = TRUE;
      return true;
    }
    return false;
  };
  HWND cb = Child("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, 10, 10, 160, 200, 31);
  for (const char* t : {"Красный", "Зелёный", "Синий"}) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM(t));
  EXPECT_NE(std::find(measured.begin(), measured.end(), UINT(-1)), measured.end()) << "the field is measured";
  // An index of -1 means the field, while 0 below asks about the list's items.
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMHEIGHT, WPARAM(-1), 0), 22) << "the field's height follows the answer";
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMHEIGHT, 0, 0), 22);
  SendMessageA(cb, CB_SETCURSEL, 1, 0);
  drawn.clear();
  InvalidateRect(cb, nullptr, TRUE);
  PumpMessagesUntilIdle();
  // The pair has no ODS_SELECTED: the combo has not been given the focus yet, so its field is
  // drawn unselected.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(UINT(1), UINT(ODS_COMBOBOXEDIT))), drawn.end());
  drawn.clear();
  Click(At(cb, 10, 10));
  ASSERT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  for (UINT i = 0; i < 3; ++i) {
    auto has = [&](UINT item) {
      // Field drawings are left out. The field shows item 1, so counting them would let item 1
      // pass even if the list never drew it.
      return std::any_of(drawn.begin(), drawn.end(), [&](auto& d) { return d.first == item && !(d.second & ODS_COMBOBOXEDIT); });
    };
    EXPECT_TRUE(has(i)) << "list item " << i;
  }
  Key(VK_ESCAPE);
  Log().Handler = nullptr;
}

TEST_F(ListTest, SimpleComboKeepsItsListOpenAndFillsTheFieldFromIt) {
  HWND cb = Child("COMBOBOX", "", CBS_SIMPLE, 10, 10, 160, 150, 32);
  for (const char* t : {"Январь", "Февраль", "Март"}) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM(t));
  // 1001 is the id a standard combo box gives its edit child; the other visible child is then
  // taken as the list.
  HWND edit = GetDlgItem(cb, 1001);
  HWND list = nullptr;
  for (HWND c = GetWindow(cb, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (c != edit && IsWindowVisible(c)) list = c;
  ASSERT_NE(list, nullptr) << "the list is a visible child";
  // Fails only when both answers are nonzero.
  EXPECT_FALSE(SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0) && SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  Log().Clear();
  RECT r;
  SendMessageA(list, LB_GETITEMRECT, 1, LPARAM(&r));
  Click(At(list, 5, (r.top + r.bottom) / 2));
  EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(cb), "Февраль");
  EXPECT_EQ(GetFocus(), edit) << "the click hands the focus to the field";
  // The order matters: the focus arrives before the selection changes. The exact comparison also
  // rules out a CBN_EDITCHANGE.
  EXPECT_EQ(Notes(32), (std::vector<UINT>{CBN_SETFOCUS, CBN_SELCHANGE})) << "the field's new text is no edit";
  // text written from code is no edit either; typing is
  Log().Clear();
  SetWindowTextA(cb, "Апрель");
  EXPECT_TRUE(Notes(32).empty());
  Key('A', "й");
  std::vector<UINT> typed = Notes(32);
  // Typing brings other notifications too, such as CBN_EDITUPDATE, so the code is searched for
  // among them.
  EXPECT_NE(std::find(typed.begin(), typed.end(), UINT(CBN_EDITCHANGE)), typed.end());
}

TEST_F(ListTest, DropDownListShowsAtMostMinVisibleRowsAndOpensUpwardsAtTheScreenBottom) {
  HWND cb = Child("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 10, 160, 24, 33);
  for (int i = 0; i < 10; ++i) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM(("Порт " + std::to_string(i)).c_str()));
  int ih = int(SendMessageA(cb, CB_GETITEMHEIGHT, 0, 0));
  struct Case {
    int MinVisible, Rows;
    // With ten items, a minimum of 3 shows 3 rows and needs a scroll bar, while 30 is capped at
    // the 10 rows there are and needs none.
    bool Scroll;
  } cases[] = {{3, 3, true}, {30, 10, false}};
  for (auto& c : cases) {
    SendMessageA(cb, CB_SETMINVISIBLE, WPARAM(c.MinVisible), 0);
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    PumpMessagesUntilIdle();
    RECT lr, wr;
    SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&lr));
    GetWindowRect(cb, &wr);
    // With an item height of 16, for example, three rows give 3 * 16 + 2 = 50.
    EXPECT_EQ(lr.bottom - lr.top, c.Rows * ih + 2) << c.MinVisible;
    EXPECT_EQ(lr.top, wr.bottom) << "below the box";
    COMBOBOXINFO info;
    GetComboBoxInfo(cb, &info);
    EXPECT_EQ((GetWindowLongA(info.hwndList, GWL_STYLE) & WS_VSCROLL) != 0, c.Scroll) << c.MinVisible;
    SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
  }
  // near the bottom of the screen it opens above the box
  SendMessageA(cb, CB_SETMINVISIBLE, 5, 0);
  // Puts the parent's top edge 120 pixels above the bottom of the screen, leaving little room
  // under the box.
  MoveWindow(Parent, 50, GetSystemMetrics(SM_CYSCREEN) - 120, 500, 100, TRUE);
  PumpMessagesUntilIdle();
  SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessagesUntilIdle();
  RECT lr, wr;
  SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&lr));
  GetWindowRect(cb, &wr);
  // The list now ends where the box begins, and the check below shows that it keeps all five rows.
  EXPECT_EQ(lr.bottom, wr.top);
  EXPECT_EQ(lr.bottom - lr.top, 5 * ih + 2);
  SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
}

// A window procedure cannot capture anything, so the previous procedure and the brush are kept in
// globals. Both must be set before GreenList has messages to answer.
WNDPROC g_comboProc = nullptr;
HBRUSH g_green = nullptr;
LRESULT GreenList(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Answers without passing the message on, so the combo's own procedure does not get to ask the
  // parent.
  if (m == WM_CTLCOLORLISTBOX) return LRESULT(g_green);
  return CallWindowProcA(g_comboProc, h, m, w, l);
}

TEST_F(ListTest, TheDropDownListTakesItsColoursThroughItsCombo) {
  HWND cb = Child("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 10, 160, 24, 34);
  for (const char* t : {"Один", "Два", "Три"}) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM(t));
  COMBOBOXINFO info;
  GetComboBoxInfo(cb, &info);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  std::vector<HWND> asked;
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m != WM_CTLCOLORLISTBOX) return false;
    asked.push_back(HWND(l));
    *r = LRESULT(red);
    return true;
  };
  // Opens the list, lets it paint, reads one pixel and closes it again, so each call sees the
  // colours in force at that moment.
  auto listPixel = [&] {
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    PumpMessagesUntilIdle();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Takes row 3, five pixels from the right edge, beyond the short item texts: with w = 160 the
    // index is 3 * 160 + 155 = 635. The mask drops the top byte, leaving 0xRRGGBB. A failed read
    // yields 0, which matches neither expected colour.
    uint32_t p = ReadWindowImage(info.hwndList, &px, &w, &h) && w > 8 ? px[size_t(3) * size_t(w) + size_t(w - 5)] & 0xFFFFFF : 0;
    SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
    PumpMessagesUntilIdle();
    return p;
  };
  EXPECT_EQ(listPixel(), 0xFF0000u) << "the parent colours the list";
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), info.hwndList) << "naming the list";
  // a subclass of the combo answers first
  g_green = CreateSolidBrush(RGB(0, 255, 0));
  g_comboProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(cb, GWLP_WNDPROC, LONG_PTR(&GreenList)));
  // The parent's handler is still installed and would answer red, so green shows that the subclass
  // was asked first.
  EXPECT_EQ(listPixel(), 0x00FF00u);
  SetWindowLongPtrA(cb, GWLP_WNDPROC, LONG_PTR(g_comboProc));
  Log().Handler = nullptr;
  // The window goes before the brushes, which it may still use for painting.
  DestroyWindow(cb);
  DeleteObject(red);
  DeleteObject(g_green);
}

}  // namespace
