// Buttons, edits, list boxes and combo boxes driven by injected input.
#include "tests/platform_controls/fixture.h"

namespace {

// Checks standard controls from the outside: a test creates a child window, drives it by injected
// mouse and keys or by direct messages, then compares the control's state with the notifications
// its parent received. The log adds up until it is cleared, so tests clear it just before the step
// they measure; otherwise setup and focus changes would be counted too. Injected input takes
// effect only once messages are pumped, so tests that inject a bare press or release pump before
// asserting. Text offsets are expected in UTF-8 bytes, while deletion and length limits work on
// whole letters.
TEST_F(ControlTest, PushButtonClicksOnlyWhenReleasedInside) {
  HWND b = Child("BUTTON", "ОК", BS_PUSHBUTTON, 10, 10, 80, 25, 7);
  Log().Clear();
  Click(At(b, 10, 10));
  EXPECT_EQ(Notes(7), (std::vector<UINT>{BN_SETFOCUS, BN_CLICKED}));
  EXPECT_EQ(GetFocus(), b);
  // pressed inside, released outside: drawn up again and no click
  Log().Clear();
  // Both points are relative to the 80 by 25 button, so 200,200 lies well outside it.
  POINT in = At(b, 10, 10), out = At(b, 200, 200);
  InjectMouseMove(in);
  InjectMouseButton(in, TInputButton::Left, true);
  InjectMouseMove(out);
  PumpMessagesUntilIdle();
  // Checked while the mouse button is still down. After the release the state would be clear
  // anyway and would prove nothing about the move outside.
  EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  InjectMouseButton(out, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  EXPECT_TRUE(Notes(7).empty());
  // space presses and clicks on release
  Key(VK_SPACE);
  // The log needs no clearing here, as it was just shown to be empty. The button already has the
  // focus from the first click, so no BN_SETFOCUS comes first.
  EXPECT_EQ(Notes(7), (std::vector<UINT>{BN_CLICKED}));
}

TEST_F(ControlTest, CheckBoxesToggleBeforeTheyNotify) {
  struct Case {
    DWORD Style;
    std::vector<UINT> States;  // after each of three clicks
  } cases[] = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // the owner decides
  };
  int id = 20;
  for (auto& c : cases) {
    HWND b = Child("BUTTON", "Флажок", c.Style, 10, 40, 150, 20, ++id);
    std::vector<UINT> seen;
    // Reads the check state from inside the notification, through the control's handle in l.
    // Reading it after Click returns could not tell a toggle made before BN_CLICKED from one made
    // after it. Returning false leaves the message to its usual handling.
    Log().Handler = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT*) {
      if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) seen.push_back(UINT(SendMessageA(HWND(l), BM_GETCHECK, 0, 0)));
      return false;
    };
    for (int i = 0; i < 3; ++i) Click(At(b, 5, 5));
    // The handler holds a reference to seen, which ends with this iteration, so it is removed
    // before the window is destroyed and can send its parent more messages.
    Log().Handler = nullptr;
    EXPECT_EQ(seen, c.States) << "style " << c.Style;
    DestroyWindow(b);
  }
}

TEST_F(ControlTest, AutoRadioButtonsClearTheirGroupOnly) {
  HWND a = Child("BUTTON", "А", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 80, 20, 1);
  HWND b = Child("BUTTON", "Б", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 2);
  HWND c = Child("BUTTON", "В", BS_AUTORADIOBUTTON | WS_GROUP, 10, 50, 80, 20, 3);  // next group
  // One button is checked in each group, so the click on b must clear a and leave c alone.
  SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(c, BM_SETCHECK, BST_CHECKED, 0);
  Click(At(b, 5, 5));
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  // BM_SETCHECK from code changes one button and tells nobody
  Log().Clear();
  SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
  // Both a and b are now checked: clearing the rest of the group belongs to the click, not to
  // BM_SETCHECK.
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ControlTest, TypedCyrillicReachesTheTextUnchanged) {
  HWND e = Child("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22, 5);
  SetFocus(e);
  Log().Clear();
  // The virtual key is the same for all seven letters, so only the text passed with it can produce
  // the result.
  for (const char* ch : {"П", "р", "и", "в", "е", "т", "ё"}) Key('A', ch);
  EXPECT_EQ(Text(e), "Приветё");
  EXPECT_EQ(Notes(5).size(), 14u);  // EN_UPDATE and EN_CHANGE per character
  EXPECT_EQ(Notes(5)[0], EN_UPDATE);
  EXPECT_EQ(Notes(5)[1], EN_CHANGE);
  Key(VK_BACK);
  EXPECT_EQ(Text(e), "Привет");  // a whole two-byte character goes
  DWORD a = 0, b = 0;
  SendMessageA(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  // Six letters of two bytes each put the caret at 12. Equal ends mean nothing is selected.
  EXPECT_EQ(a, 12u);
  EXPECT_EQ(b, 12u);
}

TEST_F(ControlTest, EditSelectionClipboardAndUndo) {
  HWND e = Child("EDIT", "", WS_BORDER, 10, 10, 200, 22, 5);
  SetWindowTextA(e, "один два");
  SetFocus(e);
  Key(VK_END);
  InjectKey(VK_SHIFT, true);
  // Three steps to the left from the end select three letters, though they take six bytes. Shift
  // is pressed and released separately so that it stays down across all three.
  for (int i = 0; i < 3; ++i) Key(VK_LEFT);
  InjectKey(VK_SHIFT, false);
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(Text(e), "один ");
  std::string clip;
  GetClipboardText(&clip);
  EXPECT_EQ(clip, "два");
  Key(VK_HOME);
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(Text(e), "дваодин ");
  // Undo takes back the paste alone; the earlier cut stays in effect.
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(e), "один ");
  // the length limit cuts what is typed or pasted
  SendMessageA(e, EM_LIMITTEXT, 3, 0);
  // Selects everything, so the old five letters make way and the whole limit of three is open to
  // the new text.
  SendMessageA(e, EM_SETSEL, 0, -1);
  Log().Clear();
  SendMessageA(e, EM_REPLACESEL, TRUE, LPARAM("абвгд"));
  EXPECT_EQ(Text(e), "абв");  // the limit counts letters, not bytes
  EXPECT_EQ(Notes(5).back(), EN_MAXTEXT);
}

namespace {
// A window procedure is a plain function and can't capture locals, so what it shares with the test
// is kept at namespace scope.
WNDPROC g_editProc = nullptr;
std::vector<UINT> g_editClipboardMessages;
bool g_refusePaste = false;
// Records the message before deciding on it, so a refused paste is still seen. Refusing means
// returning without calling the edit's own procedure, which would do the pasting.
LRESULT WatchedEdit(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PASTE || m == WM_CUT) {
    g_editClipboardMessages.push_back(m);
    if (m == WM_PASTE && g_refusePaste) return 0;
  }
  return CallWindowProcA(g_editProc, h, m, w, l);
}
}  // namespace

// The keyboard's paste and cut arrive as the messages, so a window that took over the edit's
// procedure can check or refuse every paste, however the user gave it.
TEST_F(ControlTest, KeyboardPasteAndCutGoThroughTheirMessages) {
  HWND e = Child("EDIT", "", WS_BORDER, 10, 10, 200, 22, 5);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(e, GWLP_WNDPROC, LONG_PTR(&WatchedEdit)));
  SetFocus(e);
  struct Case {
    UINT Mod, Vk, Msg;
    const char* Text;  // after the keys, from "ab" with "b" selected and "x" on the clipboard
  } cases[] = {
      {VK_CONTROL, 'V', WM_PASTE, "ax"},
      {VK_SHIFT, VK_INSERT, WM_PASTE, "ax"},
      {VK_CONTROL, 'X', WM_CUT, "a"},
      {VK_SHIFT, VK_DELETE, WM_CUT, "a"},
  };
  for (const Case& c : cases) {
    // Each round reloads the clipboard through the edit itself, because a cut in an earlier round
    // leaves "b" there. WM_COPY is not recorded, and the list is cleared just before the keys.
    SetWindowTextA(e, "x");
    SendMessageA(e, EM_SETSEL, 0, -1);
    SendMessageA(e, WM_COPY, 0, 0);
    SetWindowTextA(e, "ab");
    SendMessageA(e, EM_SETSEL, 1, 2);
    g_editClipboardMessages.clear();
    Chord(c.Mod, c.Vk);
    // Comparing the whole list also fails if one key press sends the message twice.
    EXPECT_EQ(g_editClipboardMessages, std::vector<UINT>{c.Msg}) << c.Vk;
    EXPECT_EQ(Text(e), c.Text) << c.Vk;
  }
  // Refused by the window, the paste changes nothing.
  g_refusePaste = true;
  SetWindowTextA(e, "ab");
  SendMessageA(e, EM_SETSEL, 1, 2);
  Chord(VK_CONTROL, 'V');
  // The flag outlives the test, so it is dropped as soon as the keys are done.
  g_refusePaste = false;
  EXPECT_EQ(Text(e), "ab");
  // Puts the edit's own procedure back, so messages sent during teardown no longer pass through
  // WatchedEdit.
  SetWindowLongPtrA(e, GWLP_WNDPROC, LONG_PTR(g_editProc));
}

TEST_F(ControlTest, EditStylesShapeTheInput) {
  struct Case {
    DWORD Style;
    const char* Typed;
    const char* Expect;
  } cases[] = {
      {ES_UPPERCASE, "ёжw", "ЁЖW"},
      {ES_LOWERCASE, "ЁЖW", "ёжw"},
      {ES_NUMBER, "1a2", "12"},
      {ES_READONLY, "abc", ""},
  };
  int id = 40;
  for (auto& c : cases) {
    HWND e = Child("EDIT", "", c.Style, 10, 10, 200, 22, ++id);
    SetFocus(e);
    std::string typed = c.Typed;
    for (size_t i = 0; i < typed.size();) {
      // Finds the end of one UTF-8 character by skipping continuation bytes, which have the form
      // 10xxxxxx. "ёжw" is thus typed as pieces of 2, 2 and 1 bytes; a split letter would not be
      // valid text.
      size_t n = i + 1;
      while (n < typed.size() && (static_cast<unsigned char>(typed[n]) & 0xC0) == 0x80) ++n;
      Key('A', typed.substr(i, n - i));
      i = n;
    }
    EXPECT_EQ(Text(e), c.Expect) << c.Typed;
    DestroyWindow(e);
  }
}

TEST_F(ControlTest, SetTextNotifiesSingleLineEditsOnly) {
  HWND single = Child("EDIT", "", 0, 10, 10, 200, 22, 1);
  HWND multi = Child("EDIT", "", ES_MULTILINE | WS_VSCROLL, 10, 40, 200, 80, 2);
  Log().Clear();
  SetWindowTextA(single, "x");
  SetWindowTextA(multi, "строка 1\r\nстрока 2\r\nстрока 3");
  EXPECT_EQ(Notes(1), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(Notes(2).empty());
  EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 3);
  // The index is a byte offset that counts line breaks: each line has 12 bytes of letters, a
  // space, a digit and \r\n, 16 in all, so the third line starts at 32.
  EXPECT_EQ(SendMessageA(multi, EM_LINEINDEX, 2, 0), LRESULT(std::string("строка 1\r\nстрока 2\r\n").size()));
  // Enter in a multi-line edit breaks the line; arrows move between lines
  SetFocus(multi);
  Chord(VK_CONTROL, VK_END);
  Key(VK_RETURN);
  Key('A', "ы");
  EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 4);
  Key(VK_UP);
  EXPECT_EQ(SendMessageA(multi, EM_LINEFROMCHAR, WPARAM(-1), 0), 2);
}

TEST_F(ControlTest, ListBoxSelectionByMouseAndKeys) {
  HWND lb = Child("LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 10, 10, 150, 100, 9);
  for (const char* s : {"Альфа", "Бета", "Гамма", "Дельта"}) SendMessageA(lb, LB_ADDSTRING, 0, LPARAM(s));
  RECT r;
  SendMessageA(lb, LB_GETITEMRECT, 2, LPARAM(&r));
  Log().Clear();
  // The row's position comes from the list box, since its height depends on the font; two pixels
  // below the top is inside item 2.
  Click(At(lb, 5, r.top + 2));
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
  Key(VK_DOWN);  // already last: no change, no notification
  std::vector<UINT> n = Notes(9);
  // One for the click and one for the first Down.
  EXPECT_EQ(std::count(n.begin(), n.end(), LBN_SELCHANGE), 2);
  // from code: selected silently
  Log().Clear();
  SendMessageA(lb, LB_SETCURSEL, 0, 0);
  EXPECT_TRUE(std::count(Notes(9).begin(), Notes(9).end(), LBN_SELCHANGE) == 0);

  HWND ext = Child("LISTBOX", "", LBS_NOTIFY | LBS_EXTENDEDSEL, 200, 10, 150, 100, 10);
  for (const char* s : {"a", "b", "c", "d"}) SendMessageA(ext, LB_ADDSTRING, 0, LPARAM(s));
  SendMessageA(ext, LB_GETITEMRECT, 0, LPARAM(&r));
  Click(At(ext, 5, r.top + 2));
  // The plain click selected item 0 and made it the anchor, so two Downs with Shift extend the
  // selection to items 0, 1 and 2.
  InjectKey(VK_SHIFT, true);
  Key(VK_DOWN);
  Key(VK_DOWN);
  InjectKey(VK_SHIFT, false);
  PumpMessagesUntilIdle();
  int sel[4] = {};
  EXPECT_EQ(SendMessageA(ext, LB_GETSELITEMS, 4, LPARAM(sel)), 3);
  EXPECT_EQ(sel[2], 2);
}

// The order follows the alphabet, not the bytes, which would give "Ещё", "ель", "жук", "ёж". Case
// is ignored, so "ель" precedes "Ещё" by its second letter. Ё counts as a letter of its own: taken
// as equal to Е, it would put "ёж" first.
TEST_F(ControlTest, SortedListBoxPutsЁAfterЕ) {
  HWND lb = Child("LISTBOX", "", LBS_SORT, 10, 10, 150, 100, 9);
  for (const char* s : {"жук", "ёж", "ель", "Ещё"}) SendMessageA(lb, LB_ADDSTRING, 0, LPARAM(s));
  std::vector<std::string> got;
  for (int i = 0; i < 4; ++i) {
    char buf[32];
    SendMessageA(lb, LB_GETTEXT, WPARAM(i), LPARAM(buf));
    got.push_back(buf);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"ель", "Ещё", "ёж", "жук"}));
}

class ComboTest : public ControlTest {
 protected:
  // The callers pass no sorting style, so the items keep the order they are added in, and the
  // tests rely on indexes 0, 1 and 2. Nothing is selected at first.
  HWND MakeCombo(DWORD style) {
    HWND c = Child("COMBOBOX", "", style | WS_TABSTOP, 10, 10, 160, 24, 12);
    for (const char* s : {"Красный", "Зелёный", "Синий"}) SendMessageA(c, CB_ADDSTRING, 0, LPARAM(s));
    return c;
  }
  HWND List(HWND c) {
    COMBOBOXINFO info;
    GetComboBoxInfo(c, &info);
    return info.hwndList;
  }
};

TEST_F(ComboTest, DropDownByMouseAndPickAnItem) {
  HWND c = MakeCombo(CBS_DROPDOWNLIST);
  Log().Clear();
  Click(At(c, 20, 10));
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(List(c)));
  RECT r;
  SendMessageA(List(c), LB_GETITEMRECT, 1, LPARAM(&r));
  Click(At(List(c), 10, r.top + 2));
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(List(c)));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(c), "Зелёный");
  // The list closes before CBN_SELCHANGE arrives, so a parent handling that code finds the combo
  // already closed.
  EXPECT_EQ(Notes(12), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  // a click outside the open list closes it and keeps the selection
  Click(At(c, 20, 10));
  // Cleared after the list is reopened, so only the notifications of closing it remain.
  Log().Clear();
  Click(At(Parent, 400, 300));
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Notes(12), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboTest, KeysOpenMoveChooseAndCancel) {
  HWND c = MakeCombo(CBS_DROPDOWNLIST);
  SetFocus(c);
  Log().Clear();
  Key(VK_DOWN);  // closed: steps the selection at once
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Notes(12), (std::vector<UINT>{CBN_SELCHANGE}));
  Key(VK_F4);
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  // With the list open, the arrows move only its highlight, here towards item 2. The combo's
  // selection waits for Enter, which is why Escape still leaves 0.
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_ESCAPE);  // cancelled: the selection stays
  EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 0);
  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
  // CB_SETCURSEL from code raises nothing
  Log().Clear();
  SendMessageA(c, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(Text(c), "Синий");
  EXPECT_TRUE(Notes(12).empty());
  // There are only three items. A bad index does more than fail: it also drops the current
  // selection, item 2, leaving -1.
  EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), -1);
}

TEST_F(ComboTest, DropDownStyleEditsThroughItsEditChild) {
  HWND c = MakeCombo(CBS_DROPDOWN);
  COMBOBOXINFO info;
  ASSERT_TRUE(GetComboBoxInfo(c, &info));
  ASSERT_NE(info.hwndItem, c);
  SetFocus(c);
  // The combo hands the focus on to its edit child, so the keys that follow reach the edit.
  EXPECT_EQ(GetFocus(), info.hwndItem);
  Log().Clear();
  Key('A', "ж");
  EXPECT_EQ(Text(c), "ж");
  std::vector<UINT> n = Notes(12);
  EXPECT_NE(std::find(n.begin(), n.end(), CBN_EDITCHANGE), n.end());
  Key(VK_DOWN);  // the arrow still steps the list from the edit
  // Typing selected no item, so the step lands on the first one and its text replaces what was
  // typed.
  EXPECT_EQ(Text(c), "Красный");
}

}  // namespace

namespace {

TEST_F(ControlTest, MultiLineEditScrollsToTheCaretAndFollowsItsScrollBar) {
  HWND e = Child("EDIT", "", ES_MULTILINE | WS_VSCROLL | WS_BORDER, 10, 10, 200, 60, 3);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "строка " + std::to_string(i) + (i < 29 ? "\r\n" : "");
  SetWindowTextA(e, text.c_str());
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessageA(e, EM_SETSEL, text.size(), text.size());
  // Setting the selection moves the caret but does not scroll; this message brings it into view.
  SendMessageA(e, EM_SCROLLCARET, 0, 0);
  int first = int(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0));
  // How many lines fit in the window depends on the font, so only a lower bound is checked.
  EXPECT_GT(first, 20) << "the last line is in view";
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  EXPECT_EQ(si.nPos, first) << "the bar shows where the text is";
  EXPECT_EQ(si.nMax, 29);
  SendMessageA(e, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessageA(e, WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessageA(e, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  si.fMask = SIF_POS;
  GetScrollInfo(e, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 2);
  // typing at the end brings the caret back into view
  SetFocus(e);
  Chord(VK_CONTROL, VK_END);
  Key('A', "ъ");
  EXPECT_GT(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 20);
}

TEST_F(ControlTest, FormattingRectanglePlacesTheText) {
  HWND e = Child("EDIT", "", ES_MULTILINE, 10, 10, 240, 90, 4);
  SetWindowTextA(e, "длинная строка текста, которой мало места");
  RECT fmt{30, 12, 130, 80};
  SendMessageA(e, EM_SETRECTNP, 0, LPARAM(&fmt));
  RECT got{};
  SendMessageA(e, EM_GETRECT, 0, LPARAM(&got));
  EXPECT_TRUE(EqualRect(&got, &fmt));
  LRESULT at = SendMessageA(e, EM_POSFROMCHAR, 0, 0);
  // The low word is x and the high word is y, both signed because a character can be scrolled out
  // of view.
  EXPECT_EQ(SHORT(LOWORD(at)), 30);
  EXPECT_EQ(SHORT(HIWORD(at)), 12);
  // a click left of the rectangle lands on the start of the line
  SetFocus(e);
  // x of 5 is left of the rectangle's edge at 30, while y of 15 falls in the first line, whose top
  // is at 12.
  Click(At(e, 5, 15));
  DWORD from = 0, to = 0;
  SendMessageA(e, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  EXPECT_EQ(from, 0u);
  // no rectangle: back to the client area
  SendMessageA(e, EM_SETRECTNP, 0, 0);
  at = SendMessageA(e, EM_POSFROMCHAR, 0, 0);
  // The default margin is not pinned down, only that the text has left the old edge at 30.
  EXPECT_LT(SHORT(LOWORD(at)), 30);
}

TEST_F(ControlTest, OwnerDrawnButtonIsDrawnPressedWhileHeldAndReportsItsState) {
  std::vector<std::pair<UINT, UINT>> drawn;  // action, selected
  // Stands in for the owner: it answers WM_DRAWITEM with TRUE and lets other messages pass. The
  // state is masked because flags such as focus may be set along with ODS_SELECTED.
  Log().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m != WM_DRAWITEM) return false;
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    EXPECT_EQ(d->CtlType, UINT(ODT_BUTTON));
    drawn.emplace_back(d->itemAction, d->itemState & ODS_SELECTED);
    *r = TRUE;
    return true;
  };
  HWND b = Child("BUTTON", "Пуск", BS_OWNERDRAW, 10, 10, 90, 26, 8);
  // The handler is in place before the button exists, so drawings made at creation are dropped
  // here.
  drawn.clear();
  POINT p = At(b, 10, 10);
  InjectMouseMove(p);
  InjectMouseButton(p, TInputButton::Left, true);
  PumpMessagesUntilIdle();
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // Must stop the test when nothing was drawn, since back() on an empty vector is undefined.
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().second, UINT(ODS_SELECTED)) << "drawn pressed";
  // Drops what the press sent, such as the focus notification, so that the release has to account
  // for BN_CLICKED alone. The handler survives the clearing and goes on recording.
  Log().Clear();
  InjectMouseButton(p, TInputButton::Left, false);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(drawn.back().second, 0u) << "and up again";
  EXPECT_EQ(Notes(8), std::vector<UINT>{BN_CLICKED});
  // BM_SETSTATE from code presses it without a click
  Log().Clear();
  SendMessageA(b, BM_SETSTATE, TRUE, 0);
  PumpMessagesUntilIdle();
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(drawn.back().second, UINT(ODS_SELECTED));
  SendMessageA(b, BM_SETSTATE, FALSE, 0);
  EXPECT_TRUE(Notes(8).empty());
  // The button is still alive when the test body ends, and the handler refers to the local drawn,
  // so it must be removed first.
  Log().Handler = nullptr;
}

}  // namespace
