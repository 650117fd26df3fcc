// "COMBOBOX": simple, drop-down and drop-down-list combo boxes with an edit child and a list
// (a popup "ComboLBox" that drops below the box, or a child list for the simple style).
#include <algorithm>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

constexpr int kEditId = 1001, kListId = 1000;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

// State of one combo box. The list window holds the items, but Sel is the selection the combo
// answers for: while the list is dropped its cursor may wander, and CloseUp either adopts it or
// sets it back.
struct TComboState {
  // Stays null for the drop-down list kind; many handlers tell the kinds apart by this.
  HWND Edit = nullptr;
  HWND List = nullptr;
  int Sel = -1;
  bool Dropped = false;
  bool Focus = false;
  bool Quiet = false;  // the combo itself is writing its edit: no CBN_EDITCHANGE/CBN_EDITUPDATE
  // Height of the field including 3 pixels above and below, so an item height of 16 gives 22.
  int FieldHeight = 0;
  // The most rows a dropped list shows before it scrolls.
  int MinVisible = 30;
  // The edit's own window procedure, which EditSubclass passes on to.
  WNDPROC EditProc = nullptr;
};
TStateMap<TComboState> g_comboboxState;

// The kind is a number in the two low style bits: simple 1, drop-down 2, drop-down list 3.
DWORD ComboKind(HWND h) { return StyleOf(h) & 3; }
bool ComboOwnerDraw(HWND h) { return StyleOf(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

RECT ButtonRect(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  // The simple kind has no button. GetComboBoxInfoImpl recognises this by the left edge being 0.
  if (ComboKind(h) == CBS_SIMPLE) return RECT{0, 0, 0, 0};
  InflateRect(&rc, -2, -2);
  rc.left = rc.right - ButtonWidth();
  return rc;
}

std::string ItemText(TComboState* s, int i) {
  LRESULT n = SendMessageA(s->List, LB_GETTEXTLEN, WPARAM(i), 0);
  if (n == LB_ERR) return std::string();
  // One byte more for the terminating zero that LB_GETTEXT writes; the resize below takes it off
  // again.
  std::string t(size_t(n) + 1, '\0');
  SendMessageA(s->List, LB_GETTEXT, WPARAM(i), LPARAM(t.data()));
  t.resize(size_t(n));
  return t;
}

// Shows Sel in the field: written into the edit and selected there, or drawn by Paint when there
// is no edit. No selection empties the edit.
void ShowSelectionText(HWND h, TComboState* s) {
  if (s->Edit) {
    s->Quiet = true;
    SetWindowTextA(s->Edit, s->Sel >= 0 ? ItemText(s, s->Sel).c_str() : "");
    s->Quiet = false;
    SendMessageA(s->Edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(h, nullptr, TRUE);
}

// Sets the combo's selection, the list's cursor and the shown text together, without telling the
// parent. A caller that acts for the user sends CBN_SELCHANGE itself afterwards.
void SetSel(HWND h, TComboState* s, int i) {
  s->Sel = i;
  SendMessageA(s->List, LB_SETCURSEL, WPARAM(i), 0);
  ShowSelectionText(h, s);
}

// Places the parts inside the box. The popup list is left out, as DropDown positions it each time
// it opens.
void Layout(HWND h, TComboState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  if (ComboKind(h) == CBS_SIMPLE) {
    int fh = s->FieldHeight;
    if (s->Edit) MoveWindow(s->Edit, 0, 0, rc.right, fh, TRUE);
    if (s->List) MoveWindow(s->List, 0, fh, rc.right, std::max<LONG>(0, rc.bottom - fh), TRUE);
  } else if (s->Edit) {
    // The edit keeps 3 pixels from the border and stops before the button: a box 100 wide with a
    // 17 pixel button leaves it 77.
    MoveWindow(s->Edit, 3, 3, std::max<LONG>(0, rc.right - 6 - ButtonWidth()), std::max<LONG>(0, rc.bottom - 6), TRUE);
  }
}

void CloseUp(HWND h, TComboState* s, bool accept) {
  if (!s->Dropped) return;
  // Cleared before the list is hidden and the capture released, so a message that leads back here
  // finds the list closed and returns at once.
  s->Dropped = false;
  ShowWindow(s->List, SW_HIDE);
  if (GetCapture() == s->List) ReleaseCapture();
  int chosen = int(SendMessageA(s->List, LB_GETCURSEL, 0, 0));
  // Must be worked out before SetSel, which makes Sel equal to chosen.
  bool changed = accept && chosen >= 0 && chosen != s->Sel;
  if (accept) {
    // Also done when the item is unchanged, so text typed into the edit gives way to the item's.
    if (chosen >= 0) SetSel(h, s, chosen);
  } else {
    // A cancelled list gets its cursor back on the selection that still holds.
    SendMessageA(s->List, LB_SETCURSEL, WPARAM(s->Sel), 0);
  }
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  Notify(h, CBN_CLOSEUP);
  // Sent last, when the list is closed and CB_GETCURSEL already answers with the new item.
  if (changed) Notify(h, CBN_SELCHANGE);
}

void DropDown(HWND h, TComboState* s) {
  if (s->Dropped || ComboKind(h) == CBS_SIMPLE) return;
  // Comes before the items are counted, so the parent can still fill the list in its handler.
  Notify(h, CBN_DROPDOWN);
  // That handler may have destroyed the combo, and s would then no longer be usable.
  if (!IsWindow(h)) return;
  int count = int(SendMessageA(s->List, LB_GETCOUNT, 0, 0));
  int ih = int(SendMessageA(s->List, LB_GETITEMHEIGHT, 0, 0));
  // An empty list still opens one row high; 50 items with a limit of 30 show 30 rows and a scroll
  // bar.
  int rows = std::clamp(count, 1, std::max(1, s->MinVisible));
  DWORD st = StyleOf(s->List);
  bool scroll = count > rows;
  SetWindowLongA(s->List, GWL_STYLE, LONG(scroll ? (st | WS_VSCROLL) : (st & ~DWORD(WS_VSCROLL))));
  RECT wr;
  GetWindowRect(h, &wr);
  // The extra 2 pixels are the list's border above and below: 30 rows of 16 make 482.
  int height = rows * ih + 2, y = wr.bottom;
  // no room below on the screen: the list opens upwards
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && wr.top - height >= 0) y = wr.top - height;
  // SWP_FRAMECHANGED makes the scroll bar style set above take effect, and SWP_NOACTIVATE leaves
  // the activation with the combo's own window.
  SetWindowPos(s->List, HWND_TOPMOST, wr.left, y, wr.right - wr.left, height, SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SendMessageA(s->List, LB_SETCURSEL, WPARAM(s->Sel), 0);
  // Brings the selection into view without blank rows at the end: with 50 items in 30 rows, Sel 45
  // gives top row 20 and Sel 5 gives 5. No selection gives 0.
  SendMessageA(s->List, LB_SETTOPINDEX, WPARAM(std::max(0, std::min(s->Sel, count - rows))), 0);
  s->Dropped = true;
  ShowWindow(s->List, SW_SHOWNA);
  // With the capture the list also receives clicks outside it.
  SetCapture(s->List);
  InvalidateRect(h, nullptr, TRUE);
}

// Moves the selection on behalf of the user. Targets beyond the ends are clamped, so callers need
// not check, and a step that changes nothing sends no notification.
void StepSelection(HWND h, TComboState* s, int to) {
  int count = int(SendMessageA(s->List, LB_GETCOUNT, 0, 0));
  if (count == 0) return;
  to = std::clamp(to, 0, count - 1);
  if (to == s->Sel) return;
  SetSel(h, s, to);
  Notify(h, CBN_SELCHANGE);
}

// Keys for the box, whether it or its edit child has the focus; true when used.
bool ComboKey(HWND h, TComboState* s, UINT vk) {
  // The sign bit of the key state means the key is down.
  bool alt = GetKeyState(VK_MENU) < 0;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    // Closing by F4 or Alt with an arrow accepts the item under the list's cursor.
    if (s->Dropped) CloseUp(h, s, true);
    else DropDown(h, s);
    return true;
  }
  if (s->Dropped) {
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
        vk == VK_HOME || vk == VK_END) {
      // While the list is open these keys move its cursor or end it; Sel is untouched until
      // CloseUp.
      SendMessageA(s->List, WM_KEYDOWN, vk, 0);
      return true;
    }
    return false;
  }
  // A page is one row less than the list shows: 29 for a limit of 30.
  int page = std::max(1, s->MinVisible) - 1;
  int count = int(SendMessageA(s->List, LB_GETCOUNT, 0, 0));
  switch (vk) {
    // With nothing selected both arrows lead to the first item: Down reaches it as -1 + 1.
    case VK_UP: StepSelection(h, s, s->Sel < 0 ? 0 : s->Sel - 1); return true;
    case VK_DOWN: StepSelection(h, s, s->Sel + 1); return true;
    case VK_PRIOR: StepSelection(h, s, s->Sel - page); return true;
    case VK_NEXT: StepSelection(h, s, s->Sel + page); return true;
    case VK_HOME:
      // With an edit, Home and End stay with it to move the caret.
      if (s->Edit) return false;
      StepSelection(h, s, 0);
      return true;
    case VK_END:
      if (s->Edit) return false;
      StepSelection(h, s, count - 1);
      return true;
  }
  return false;
}

// Stands in front of the edit's own procedure so that the combo sees the keys first; what ComboKey
// leaves unused goes on to the edit.
LRESULT EditSubclass(HWND e, UINT msg, WPARAM w, LPARAM l) {
  HWND combo = GetParent(e);
  TComboState* s = g_comboboxState.Get(combo);
  // The combo's state can already be gone while its windows are being destroyed.
  if (!s) return DefWindowProcA(e, msg, w, l);
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && ComboKey(combo, s, UINT(w))) return 0;
  if (msg == WM_CHAR && (w == 13 || w == 27) && s->Dropped) return 0;
  if (msg == WM_GETDLGCODE) {
    LRESULT r = CallWindowProcA(s->EditProc, e, msg, w, l);
    // An open list claims every key, or the dialog manager would take Enter and Escape for its
    // default and cancel buttons.
    if (s->Dropped) r |= DLGC_WANTALLKEYS;
    return r;
  }
  return CallWindowProcA(s->EditProc, e, msg, w, l);
}

void Paint(HWND h, HDC dc, TComboState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  // The simple kind only needs a ground here, since its edit and list are visible children that
  // paint themselves.
  if (ComboKind(h) == CBS_SIMPLE) {
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, oldFont);
    return;
  }
  HBRUSH br = CtlColor(h, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &rc, br);
  RECT edge = rc;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  RECT b = ButtonRect(h);
  UINT bst = DFCS_SCROLLCOMBOBOX | (s->Dropped ? DFCS_PUSHED : 0) | (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE);
  DrawFrameControl(dc, &b, DFC_SCROLL, bst);
  // For the other drop-down kind the edit child covers the field and shows the text.
  if (ComboKind(h) == CBS_DROPDOWNLIST) {
    RECT f{3, 3, b.left - 1, rc.bottom - 3};
    // The field is highlighted only while the list is closed; once it is open, the highlight
    // belongs to the list's row.
    bool hot = s->Focus && !s->Dropped;
    if (ComboOwnerDraw(h)) {
      DRAWITEMSTRUCT di;
      di.CtlType = ODT_COMBOBOX;
      di.CtlID = UINT(IdOf(h));
      // Without a selection this is -1 as an unsigned number, which the parent's drawing code must
      // expect.
      di.itemID = UINT(s->Sel);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = ODS_COMBOBOXEDIT | (hot ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = f;
      di.itemData = s->Sel >= 0 ? ULONG_PTR(SendMessageA(s->List, LB_GETITEMDATA, WPARAM(s->Sel), 0)) : 0;
      SendMessageA(GetParent(h), WM_DRAWITEM, WPARAM(di.CtlID), LPARAM(&di));
    } else {
      if (hot) {
        FillRect(dc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else if (!IsWindowEnabled(h)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      }
      SetBkMode(dc, TRANSPARENT);
      RECT t = f;
      t.left += 2;
      // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next letter.
      if (s->Sel >= 0) DrawTextA(dc, ItemText(s, s->Sel).c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (hot) DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
}

// The list's error value and the combo's are both -1, so an answer from the list can be returned
// as the combo's own.
int Forward(TComboState* s, UINT lbMsg, WPARAM w, LPARAM l) { return int(SendMessageA(s->List, lbMsg, w, l)); }

// ---- message handlers ----

void OnCreate(HWND h, TComboState* s) {
  // The "ComboLBox" class has to exist before the list can be created below.
  RegisterControlClasses();
  DWORD st = StyleOf(h);
  // The combo's sorting, string and owner-draw styles are carried over to the list, which does
  // that work.
  DWORD lbStyle = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | (st & CBS_SORT ? LBS_SORT : 0) |
                  (st & CBS_HASSTRINGS ? LBS_HASSTRINGS : 0) |
                  (st & CBS_OWNERDRAWFIXED ? LBS_OWNERDRAWFIXED : 0) |
                  (st & CBS_OWNERDRAWVARIABLE ? LBS_OWNERDRAWVARIABLE : 0);
  if (ComboKind(h) == CBS_SIMPLE)
    s->List = CreateWindowExA(0, "ComboLBox", "", lbStyle | WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h,
                              MenuFromId(kListId), nullptr, h);
  else
    s->List = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "", lbStyle | WS_POPUP, 0, 0, 10, 10, h,
                              nullptr, nullptr, h);
  if (ComboKind(h) != CBS_DROPDOWNLIST) {
    DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (st & CBS_UPPERCASE ? ES_UPPERCASE : 0) |
               (st & CBS_LOWERCASE ? ES_LOWERCASE : 0);
    s->Edit = CreateWindowExA(0, "EDIT", "", es, 0, 0, 10, 10, h, MenuFromId(kEditId), nullptr, nullptr);
    // Saved before the replacement, since EditSubclass needs it for everything it passes on.
    s->EditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(s->Edit, GWLP_WNDPROC));
    SetWindowLongPtrA(s->Edit, GWLP_WNDPROC, LONG_PTR(&EditSubclass));
  }
  s->FieldHeight = int(SendMessageA(s->List, LB_GETITEMHEIGHT, 0, 0)) + 6;
  if (ComboOwnerDraw(h)) {
    MEASUREITEMSTRUCT mi;
    mi.CtlType = ODT_COMBOBOX;
    mi.CtlID = UINT(IdOf(h));
    mi.itemID = UINT(-1);
    // The parent receives the list's row height as a proposal; if it leaves the value alone, the
    // field height stays the same.
    mi.itemHeight = UINT(s->FieldHeight - 6);
    SendMessageA(GetParent(h), WM_MEASUREITEM, WPARAM(mi.CtlID), LPARAM(&mi));
    s->FieldHeight = int(mi.itemHeight) + 6;
  }
  // Needs the children and the final field height, so it closes the creation.
  Layout(h, s);
}

void OnSetFocus(HWND h, TComboState* s) {
  if (s->Edit) {
    // The edit takes the focus, and its EN_SETFOCUS comes back through OnCommand as CBN_SETFOCUS;
    // notifying here as well would report it twice.
    SetFocus(s->Edit);
    return;
  }
  s->Focus = true;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, CBN_SETFOCUS);
}

void OnKillFocus(HWND h, TComboState* s) {
  // With an edit, the box loses the focus merely by passing it on. The real loss arrives as
  // EN_KILLFOCUS.
  if (s->Edit) return;
  CloseUp(h, s, false);
  s->Focus = false;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, CBN_KILLFOCUS);
}

// What the edit and the list tell the combo becomes the combo's own news.
void OnCommand(HWND h, TComboState* s, WPARAM w, LPARAM l) {
  // The second test matters for a combo without an edit: a command with no window has l = 0, which
  // would equal the null Edit.
  if (reinterpret_cast<HWND>(l) == s->Edit && s->Edit) {
    switch (HIWORD(w)) {
      case EN_CHANGE:
        if (!s->Quiet) Notify(h, CBN_EDITCHANGE);
        break;
      case EN_UPDATE:
        if (!s->Quiet) Notify(h, CBN_EDITUPDATE);
        break;
      case EN_SETFOCUS: s->Focus = true; Notify(h, CBN_SETFOCUS); break;
      case EN_KILLFOCUS:
        // Leaving the edit cancels an open list before the parent hears of the lost focus.
        CloseUp(h, s, false);
        s->Focus = false;
        Notify(h, CBN_KILLFOCUS);
        break;
    }
  } else if (reinterpret_cast<HWND>(l) == s->List && HIWORD(w) == LBN_DBLCLK) {
    Notify(h, CBN_DBLCLK);
  }
}

// Ends a choice in the list. The simple kind has nothing to close, so it takes over the list's
// cursor directly and reports only a real change.
void OnListDone(HWND h, TComboState* s, bool chosen) {
  if (ComboKind(h) != CBS_SIMPLE) {
    CloseUp(h, s, chosen);
    return;
  }
  int i = Forward(s, LB_GETCURSEL, 0, 0);
  if (chosen && i >= 0 && i != s->Sel) {
    SetSel(h, s, i);
    Notify(h, CBN_SELCHANGE);
  }
}

void OnLeftDown(HWND h, TComboState* s, LPARAM l) {
  // A press on the button leaves the focus in the edit if it is already there.
  if (GetFocus() != h && GetFocus() != s->Edit) SetFocus(h);
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  RECT b = ButtonRect(h);
  // A drop-down list opens by a click anywhere in the box, the kind with an edit only by its
  // button. A click that closes the list keeps the old selection.
  if (ComboKind(h) == CBS_DROPDOWNLIST || PtInRect(&b, p)) {
    if (s->Dropped) CloseUp(h, s, false);
    else DropDown(h, s);
  }
}

void OnChar(HWND h, TComboState* s, WPARAM w) {
  if (ComboKind(h) != CBS_DROPDOWNLIST || w < 0x20) return;
  std::string prefix = EncodeUtf8(char32_t(w));
  // The search starts after the current item, so typing the same letter again moves on to the next
  // match.
  int i = Forward(s, LB_FINDSTRING, WPARAM(s->Sel), LPARAM(prefix.c_str()));
  if (i >= 0) StepSelection(h, s, i);
}

// The colours of its list and edit are the parent's to give, as for the combo itself.
LRESULT OnCtlColor(HWND h, UINT msg, WPARAM w, LPARAM l) {
  HWND parent = GetParent(h);
  LRESULT r = parent ? SendMessageA(parent, msg, w, l) : 0;
  // A parent that answers 0 gives no brush, and the standard window colours are used.
  if (r) return r;
  HDC dc = reinterpret_cast<HDC>(w);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return LRESULT(GetSysColorBrush(COLOR_WINDOW));
}

LRESULT OnSetText(HWND h, TComboState* s, const char* text) {
  const char* t = text ? text : "";
  if (s->Edit) {  // text written from code is no edit by the user
    s->Quiet = true;
    SetWindowTextA(s->Edit, t);
    s->Quiet = false;
    return TRUE;
  }
  // Without an edit, setting the text means selecting the item that matches it exactly; no match
  // changes nothing and returns CB_ERR.
  int i = Forward(s, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(t));
  if (i < 0) return CB_ERR;
  SetSel(h, s, i);
  return TRUE;
}

LRESULT OnGetText(TComboState* s, WPARAM w, LPARAM l) {
  if (s->Edit) return SendMessageA(s->Edit, WM_GETTEXT, w, l);
  return CopyOut(s->Sel >= 0 ? ItemText(s, s->Sel) : std::string(), w, l);
}

LRESULT OnGetTextLength(TComboState* s) {
  if (s->Edit) return SendMessageA(s->Edit, WM_GETTEXTLENGTH, 0, 0);
  return s->Sel >= 0 ? LRESULT(ItemText(s, s->Sel).size()) : 0;
}

LRESULT InsertString(TComboState* s, WPARAM w, LPARAM l) {
  int r = Forward(s, LB_INSERTSTRING, w, l);
  // An item put at or before the selected one pushes it down: with Sel 2, inserting at 1 makes it
  // 3. The list's cursor follows.
  if (r >= 0 && s->Sel >= r) SendMessageA(s->List, LB_SETCURSEL, WPARAM(++s->Sel), 0);
  return r;
}

LRESULT DeleteString(HWND h, TComboState* s, WPARAM w) {
  int r = Forward(s, LB_DELETESTRING, w, 0);
  if (r < 0) return r;
  // Deleting the selected item leaves no selection, though an edit keeps its text. Deleting an
  // earlier one moves Sel up: with Sel 4, removing item 1 gives 3.
  if (s->Sel == int(w)) {
    s->Sel = -1;
    if (!s->Edit) InvalidateRect(h, nullptr, TRUE);
  } else if (s->Sel > int(w)) {
    --s->Sel;
  }
  return r;
}

void ResetContent(HWND h, TComboState* s) {
  Forward(s, LB_RESETCONTENT, 0, 0);
  // An index kept from before would point into the emptied list.
  s->Sel = -1;
  if (s->Edit) SetWindowTextA(s->Edit, "");
  InvalidateRect(h, nullptr, TRUE);
}

LRESULT SelectString(HWND h, TComboState* s, WPARAM w, LPARAM l) {
  int i = Forward(s, LB_FINDSTRING, w, l);
  // No match leaves the selection as it was. Like the other changes made by message, this sends no
  // CBN_SELCHANGE.
  if (i >= 0) SetSel(h, s, i);
  return i;
}

LRESULT SetCurSel(HWND h, TComboState* s, int i) {
  int count = Forward(s, LB_GETCOUNT, 0, 0);
  // Any index out of range clears the selection and returns CB_ERR, also when -1 was passed for
  // just that purpose.
  if (i < 0 || i >= count) {
    SetSel(h, s, -1);
    return CB_ERR;
  }
  SetSel(h, s, i);
  return i;
}

LRESULT SetItemHeight(HWND h, TComboState* s, WPARAM w, LPARAM l) {
  // Index -1 means the field; other indices go to the list's rows. The added 6 is taken off again
  // by CB_GETITEMHEIGHT.
  if (int(w) != -1) return Forward(s, LB_SETITEMHEIGHT, w, l);
  s->FieldHeight = int(LOWORD(l)) + 6;
  Layout(h, s);
  return 0;
}

LRESULT SetEditSel(TComboState* s, LPARAM l) {
  if (!s->Edit) return CB_ERR;
  // Start and end are packed as two 16-bit halves. The signed cast turns 0xFFFF into -1, so start
  // 0 and end -1 select the whole text.
  SendMessageA(s->Edit, EM_SETSEL, WPARAM(SHORT(LOWORD(l))), LPARAM(SHORT(HIWORD(l))));
  return TRUE;
}

}  // namespace

BOOL GetComboBoxInfoImpl(HWND combo, COMBOBOXINFO* info) {
  TComboState* s = g_comboboxState.Get(combo);
  if (!s || !info) return FALSE;
  info->hwndCombo = combo;
  // Without an edit the combo itself serves as the item window.
  info->hwndItem = s->Edit ? s->Edit : combo;
  info->hwndList = s->List;
  info->rcButton = ButtonRect(combo);
  RECT rc;
  GetClientRect(combo, &rc);
  // The field ends one pixel before the button, or 3 pixels before the right edge when there is
  // none.
  info->rcItem = RECT{3, 3, info->rcButton.left ? info->rcButton.left - 1 : rc.right - 3, rc.bottom - 3};
  info->stateButton = s->Dropped ? 8 : 0;
  return TRUE;
}

namespace {
LRESULT ComboNcCreate(HWND h, WPARAM w, LPARAM l) {
  // a scroll bar asked for belongs to the list, not to the box
  DWORD st = StyleOf(h);
  if (st & (WS_VSCROLL | WS_HSCROLL)) SetWindowLongA(h, GWL_STYLE, LONG(st & ~DWORD(WS_VSCROLL | WS_HSCROLL)));
  return DefWindowProcA(h, WM_NCCREATE, w, l);
}

void ComboFontToParts(TComboState* s, WPARAM w, LPARAM l) {
  // Either part can be absent: a drop-down list has no edit, and before WM_CREATE neither exists.
  if (s->Edit) SendMessageA(s->Edit, WM_SETFONT, w, l);
  if (s->List) SendMessageA(s->List, WM_SETFONT, w, l);
}

void ComboDestroy(TComboState* s) {
  // The popup list is owned by the combo rather than a child, and may already be gone; the check
  // covers that.
  if (s->List && IsWindow(s->List)) DestroyWindow(s->List);
  s->List = nullptr;
}

void ComboEnable(HWND h, TComboState* s, WPARAM w) {
  if (s->Edit) EnableWindow(s->Edit, BOOL(w));
  InvalidateRect(h, nullptr, TRUE);
}

// A closed box steps its selection with the wheel; a dropped list scrolls itself.
void ComboWheel(HWND h, TComboState* s, WPARAM w) {
  // A full notch of 120 upwards selects the previous item and 240 goes two back. Smaller turns
  // divide to 0 and are not added up.
  if (!s->Dropped) StepSelection(h, s, s->Sel - GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA);
}

LRESULT ComboDroppedRect(HWND h, TComboState* s, RECT* out) {
  // A closed combo reports its own box instead of the list's.
  if (out) GetWindowRect(s->Dropped ? s->List : h, out);
  return TRUE;
}

LRESULT ComboSetMinVisible(TComboState* s, int count) {
  // Keeps the limit at 1 or more; a refused count leaves the old one in force.
  if (count <= 0) return FALSE;
  s->MinVisible = count;
  return TRUE;
}
}  // namespace

LRESULT ComboProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TComboState* s = g_comboboxState.Enter(h, msg, w, l, &answer, false);
  if (!s) return answer;
  if (msg == WM_NCCREATE) return ComboNcCreate(h, w, l);
  // The font is handled ahead of the switch, because a new one must also reach the edit and the
  // list.
  if (HandleFont(h, msg, w, l, &answer)) {
    if (msg == WM_SETFONT) ComboFontToParts(s, w, l);
    return answer;
  }
  switch (msg) {
    case WM_CREATE: OnCreate(h, s); return 0;
    case WM_DESTROY: ComboDestroy(s); return 0;
    case WM_SIZE: Layout(h, s); InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    // The arrows and characters are wanted for stepping and searching. All keys are claimed only
    // while the list is open, so that Enter and Escape end the list and not the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->Dropped ? DLGC_WANTALLKEYS : 0);
    case WM_ENABLE: ComboEnable(h, s, w); return 0;
    case WM_SETFOCUS: OnSetFocus(h, s); return 0;
    case WM_KILLFOCUS: OnKillFocus(h, s); return 0;
    case WM_COMMAND: OnCommand(h, s, w, l); return 0;
    case CBP_LISTDONE: OnListDone(h, s, w != 0); return 0;
    case WM_LBUTTONDOWN: OnLeftDown(h, s, l); return 0;
    // The second press of a double click counts as a press of its own, so quick clicks open and
    // close the list in turn.
    case WM_LBUTTONDBLCLK: OnLeftDown(h, s, l); return 0;
    case WM_MOUSEWHEEL: ComboWheel(h, s, w); return 0;
    case WM_KEYDOWN: if (ComboKey(h, s, UINT(w))) return 0; break;
    case WM_SYSKEYDOWN: if (ComboKey(h, s, UINT(w))) return 0; break;
    case WM_CHAR: OnChar(h, s, w); return 0;
    case WM_CTLCOLORLISTBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORSTATIC: return OnCtlColor(h, msg, w, l);
    case WM_SETTEXT: return OnSetText(h, s, reinterpret_cast<const char*>(l));
    case WM_GETTEXT: return OnGetText(s, w, l);
    case WM_GETTEXTLENGTH: return OnGetTextLength(s);
    case CB_ADDSTRING: return Forward(s, LB_ADDSTRING, w, l);
    case CB_INSERTSTRING: return InsertString(s, w, l);
    case CB_DELETESTRING: return DeleteString(h, s, w);
    case CB_RESETCONTENT: ResetContent(h, s); return 0;
    case CB_GETCOUNT: return Forward(s, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT: return Forward(s, LB_GETTEXT, w, l);
    case CB_GETLBTEXTLEN: return Forward(s, LB_GETTEXTLEN, w, l);
    case CB_GETITEMDATA: return Forward(s, LB_GETITEMDATA, w, l);
    case CB_SETITEMDATA: return Forward(s, LB_SETITEMDATA, w, l);
    case CB_FINDSTRING: return Forward(s, LB_FINDSTRING, w, l);
    case CB_FINDSTRINGEXACT: return Forward(s, LB_FINDSTRINGEXACT, w, l);
    case CB_SELECTSTRING: return SelectString(h, s, w, l);
    case CB_SETCURSEL: return SetCurSel(h, s, int(w));
    case CB_GETCURSEL: return s->Sel;
    // Closing by message cancels: the item under the list's cursor is not taken over.
    case CB_SHOWDROPDOWN: if (w) DropDown(h, s); else CloseUp(h, s, false); return TRUE;
    case CB_GETDROPPEDSTATE: return s->Dropped;
    case CB_GETDROPPEDCONTROLRECT: return ComboDroppedRect(h, s, reinterpret_cast<RECT*>(l));
    case CB_SETITEMHEIGHT: return SetItemHeight(h, s, w, l);
    case CB_GETITEMHEIGHT: return int(w) == -1 ? s->FieldHeight - 6 : Forward(s, LB_GETITEMHEIGHT, w, 0);
    case CB_SETMINVISIBLE: return ComboSetMinVisible(s, int(w));
    case CB_GETMINVISIBLE: return s->MinVisible;
    case CB_LIMITTEXT: return s->Edit ? SendMessageA(s->Edit, EM_LIMITTEXT, w, 0) : CB_ERR;
    case CB_GETEDITSEL: return s->Edit ? SendMessageA(s->Edit, EM_GETSEL, w, l) : CB_ERR;
    case CB_SETEDITSEL: return SetEditSel(s, l);
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl

BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) { return ctl::GetComboBoxInfoImpl(combo, info); }
