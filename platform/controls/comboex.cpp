// "ComboBoxEx32": an owner-drawn "COMBOBOX" child whose items carry images and indents, and,
// in the CBS_DROPDOWN style, an "EDIT" inside that combo beside the selected item's image.
// The items live here; the combo holds their captions (for type-ahead and lookups) in the same
// order. Everything the combo and the edit tell their parents passes through here.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

constexpr int kComboExEditId = 1001;
constexpr int kImageGap = 4;  // between an image and the caption

// Image, SelImage and Overlay are indices into the state's image list, with -1 meaning none.
// SelImage counts in the edit part alone, where -1 falls back to Image.
struct TExItem {
  std::string Text;
  int Image = -1, SelImage = -1, Overlay = -1, Indent = 0;
  LPARAM Data = 0;
};

struct TComboExState {
  std::vector<TExItem> Items;
  HWND Combo = nullptr;
  HWND Edit = nullptr;  // only in the CBS_DROPDOWN style
  // The window procedures in place before subclassing. While one is null, its subclass passes
  // messages to DefWindowProcA, so each must be stored before the subclass is installed.
  WNDPROC ComboProc = nullptr, EditProc = nullptr;
  // Held as the caller's pointer: it is swapped by SetImageList and nothing here destroys it.
  HIMAGELIST Images = nullptr;
  DWORD ExStyle = 0;
  bool EditChanged = false;  // typed since the last selection or end of editing
  bool Editing = false;      // between CBEN_BEGINEDIT and CBEN_ENDEDIT
  bool SettingText = false;  // the edit's text is being set from here, not typed
};
// Keyed by the ComboBoxEx window. The subclass procedures have no state of their own and reach it
// by walking up GetParent, one step from the combo and two from the edit.
TStateMap<TComboExState> g_comboexState;

// The two low style bits hold the kind: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3.
// They are one value, not flags, so compare the result for equality.
DWORD ComboExKind(HWND h) { return StyleOf(h) & 3; }
int Count(TComboExState* s) { return int(s->Items.size()); }
bool Valid(TComboExState* s, int i) { return i >= 0 && i < Count(s); }
int CurSel(TComboExState* s) { return int(SendMessageA(s->Combo, CB_GETCURSEL, 0, 0)); }

// The taller of a text line and an image, plus 2 pixels: a line of 13 with images of 16 gives 18.
// It needs only h and the image list, because WM_MEASUREITEM asks for it while the combo is still
// being created.
int ItemHeight(HWND h, TComboExState* s) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  int ih = s->Images ? s->Images->ImageHeight() : 0;
  return std::max(lh, ih) + 2;
}

// Where the edit part's caption starts, in the combo's client coordinates.
int EditTextLeft(TComboExState* s) {
  // This must agree with DrawItem, which also insets by 2 and then adds the image width and
  // kImageGap. With images 16 wide the caption starts at 5 + 16 + 4 = 25, and at 5 without images
  // or with CBES_EX_NOEDITIMAGEINDENT.
  int x = 3 + 2;
  if (s->Images && !(s->ExStyle & CBES_EX_NOEDITIMAGEINDENT)) x += s->Images->ImageWidth() + kImageGap;
  return x;
}

void LayoutEdit(TComboExState* s) {
  if (!s->Edit) return;
  COMBOBOXINFO info;
  if (!GetComboBoxInfo(s->Combo, &info)) return;
  RECT rc;
  GetClientRect(s->Combo, &rc);
  int left = EditTextLeft(s);
  // The edit fills the space from the caption to just short of the drop button. With left at 25
  // and the button at 180 it is 154 wide. The clamps to 0 keep a very small control from asking
  // for a negative size.
  MoveWindow(s->Edit, left, 3, std::max<LONG>(0, info.rcButton.left - 1 - left), std::max<LONG>(0, rc.bottom - 6), TRUE);
}

void UpdateItemHeight(HWND h, TComboExState* s) {
  int ih = ItemHeight(h, s);
  // Index -1 sets the height of the selection field, and index 0 that of the list rows, which
  // share one height in a fixed owner-drawn combo. LayoutEdit has to come after, since the field's
  // height changes the combo's client area.
  SendMessageA(s->Combo, CB_SETITEMHEIGHT, WPARAM(-1), ih);
  SendMessageA(s->Combo, CB_SETITEMHEIGHT, 0, ih);
  LayoutEdit(s);
  InvalidateRect(s->Combo, nullptr, TRUE);
}

// Setting the text makes the edit send EN_UPDATE and EN_CHANGE before SetWindowTextA returns.
// SettingText makes ComboSubclass ignore them, so text set by the program neither starts an
// editing session nor reaches the parent as typing.
void SetEditText(TComboExState* s, const std::string& t) {
  if (!s->Edit) return;
  s->SettingText = true;
  SetWindowTextA(s->Edit, t.c_str());
  s->SettingText = false;
  s->EditChanged = false;
}

// The edit shows the selected item's caption after any change of selection.
void ShowSelection(TComboExState* s) {
  int i = CurSel(s);
  // With nothing selected the edit keeps its text. A caller that wants it emptied must do so
  // itself, as Select does.
  if (Valid(s, i)) SetEditText(s, s->Items[size_t(i)].Text);
  if (s->Edit) SendMessageA(s->Edit, EM_SETSEL, 0, -1);
}

// Needs a valid index. The parent may change the items or destroy the window while it handles
// this, so callers must check again before relying on either.
void NotifyItem(HWND h, TComboExState* s, UINT code, int i) {
  NMCOMBOBOXEXA nm;
  const TExItem& it = s->Items[size_t(i)];
  nm.ceItem.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
  nm.ceItem.iItem = i;
  // The parent gets a writable pointer, so it is given a copy that outlives the call rather than
  // the stored caption. The size includes the terminator: "abc" is reported as 4.
  std::string text = it.Text;
  nm.ceItem.pszText = text.data();
  nm.ceItem.cchTextMax = int(text.size()) + 1;
  nm.ceItem.iImage = it.Image;
  nm.ceItem.iSelectedImage = it.SelImage;
  nm.ceItem.iOverlay = it.Overlay;
  nm.ceItem.iIndent = it.Indent;
  nm.ceItem.lParam = it.Data;
  SendNotify(h, &nm.hdr, code);
}

void BeginEdit(HWND h, TComboExState* s) {
  if (s->Editing) return;
  // Set before the parent is told, so that anything it does which leads back here finds the
  // session already open and sends no second CBEN_BEGINEDIT.
  s->Editing = true;
  NMHDR nm;
  SendNotify(h, &nm, CBEN_BEGINEDIT);
}

// Returns the first match, so of several items with the same caption the lowest index wins, and -1
// if there is none. Without CBES_EX_CASESENSITIVE, "apple" finds "Apple".
int FindCaption(TComboExState* s, const std::string& t) {
  for (int i = 0; i < Count(s); ++i) {
    const std::string& c = s->Items[size_t(i)].Text;
    if ((s->ExStyle & CBES_EX_CASESENSITIVE) ? c == t : CompareNoCase(c, t) == 0) return i;
  }
  return -1;
}

void SelectFromUser(HWND h, TComboExState* s, int i) {
  if (i == CurSel(s)) return;
  // CB_SETCURSEL does not make the combo send CBN_SELCHANGE, so it is sent explicitly below, once
  // the edit already shows the new caption. Choosing the current item again returns above without
  // a notification.
  SendMessageA(s->Combo, CB_SETCURSEL, WPARAM(i), 0);
  ShowSelection(s);
  Notify(h, CBN_SELCHANGE);
}

// Ends an editing session of the edit part. Enter with an accepted text chooses the item of
// that caption; Escape, or a refused text, shows the selection's caption again.
void EndEdit(HWND h, TComboExState* s, int why) {
  if (!s->Edit || !s->Editing) return;
  // Cleared before the notification: if the parent moves the focus or opens the list in its
  // handler, the nested EndEdit returns at once and CBEN_ENDEDIT is not sent twice.
  s->Editing = false;
  std::string text = WindowText(s->Edit);
  NMCBEENDEDITA nm;
  nm.fChanged = s->EditChanged;
  nm.iWhy = why;
  // Untouched text stands for the current selection. Typed text is looked up by caption and gives
  // -1 when no item has it.
  nm.iNewSelection = s->EditChanged ? FindCaption(s, text) : CurSel(s);
  std::memcpy(nm.szText, text.data(), FloorChar(text, std::min(text.size(), size_t(CBEMAXSTRLEN - 1))));
  bool refused = SendNotify(h, &nm.hdr, CBEN_ENDEDIT) != 0;
  // The handler may have destroyed the window, so s must not be touched before this test.
  if (!IsWindow(h)) return;
  s->EditChanged = false;
  if (why == CBENF_ESCAPE || (why == CBENF_RETURN && refused)) {
    ShowSelection(s);
    return;
  }
  // fChanged and iNewSelection are read after the parent has seen the structure, so its changes to
  // them take effect. An unmatched text gives -1 and leaves both selection and text alone. Losing
  // the focus or dropping the list ends the session without choosing an item.
  if (why == CBENF_RETURN && nm.fChanged && nm.iNewSelection >= 0) SelectFromUser(h, s, nm.iNewSelection);
}

void DrawItem(HWND h, TComboExState* s, DRAWITEMSTRUCT* di) {
  HDC dc = di->hDC;
  RECT r = di->rcItem;
  bool editPart = di->itemState & ODS_COMBOBOXEDIT;
  bool enabled = !(di->itemState & ODS_DISABLED);
  HBRUSH bg = CtlColor(h, dc, editPart ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
  // The background is filled before the index is checked, because an empty selection field is
  // drawn with itemID -1 and still needs its background.
  FillRect(dc, &r, bg);
  int i = int(di->itemID);
  if (!Valid(s, i)) return;
  const TExItem& it = s->Items[size_t(i)];
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  int x = r.left + 2;
  // Indents apply to the list rows; the selection field shows its item flush left. A negative
  // indent counts as 0.
  if (!editPart) x += std::max(0, it.Indent) * CBE_INDENT_PIXELS;
  if (s->Images && !(editPart && (s->ExStyle & CBES_EX_NOEDITIMAGEINDENT))) {
    // CBES_EX_NOEDITIMAGE hides the image but still reserves its width, as x advances below either
    // way. CBES_EX_NOEDITIMAGEINDENT, tested above, drops both image and space.
    if (!(editPart && (s->ExStyle & CBES_EX_NOEDITIMAGE))) {
      int img = editPart && it.SelImage >= 0 ? it.SelImage : it.Image;
      // Centres the image in the row: 16 in a row of 20 starts 2 below the top.
      int y = r.top + (r.bottom - r.top - s->Images->ImageHeight()) / 2;
      if (img >= 0 && img < s->Images->ImageCount()) s->Images->DrawImage(dc, img, x, y, enabled);
      if (it.Overlay >= 0 && it.Overlay < s->Images->ImageCount()) s->Images->DrawImage(dc, it.Overlay, x, y, enabled);
    }
    x += s->Images->ImageWidth() + kImageGap;
  }
  // the edit child shows the caption of the edit part in the CBS_DROPDOWN style
  if (!(editPart && s->Edit) && x < r.right) {
    bool sel = di->itemState & ODS_SELECTED;
    // The highlight covers the caption, not the whole row, with 2 pixels on each side. A caption
    // 40 wide at x = 22 gives 22 to 66, cut at the row's right edge.
    RECT t{x, r.top, std::min<LONG>(r.right, x + TextWidth(dc, it.Text) + 4), r.bottom};
    COLORREF oldText = GetTextColor(dc);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    if (sel) {
      FillRect(dc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    RECT tt = t;
    tt.left += 2;
    DrawTextA(dc, it.Text.c_str(), -1, &tt, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
    if (di->itemState & ODS_FOCUS) DrawFocusRect(dc, &t);
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
  }
  SelectObject(dc, oldFont);
}

bool GetItem(TComboExState* s, COMBOBOXEXITEMA* it) {
  int i = int(it->iItem);
  std::string text;
  // Index -1 means the edit part: its text comes from the edit, possibly typed and matching no
  // item, while the other fields come from the selected item. With "foo" typed and nothing
  // selected, a request for text and image returns "foo" and -1. Without an edit and a selection
  // it fails.
  if (i == -1) {
    i = CurSel(s);
    if (s->Edit) text = WindowText(s->Edit);
    else if (Valid(s, i)) text = s->Items[size_t(i)].Text;
    if (!Valid(s, i) && !(s->Edit && it->mask == CBEIF_TEXT)) {
      if (!s->Edit) return false;
      // the edit part with nothing chosen has a text and nothing else
      if (it->mask & CBEIF_TEXT) CopyOut(text, WPARAM(std::max(0, it->cchTextMax)), LPARAM(it->pszText));
      it->iImage = it->iSelectedImage = it->iOverlay = -1;
      it->iIndent = 0;
      it->lParam = 0;
      return true;
    }
  } else {
    if (!Valid(s, i)) return false;
    text = s->Items[size_t(i)].Text;
  }
  // The clamp matters because WPARAM is unsigned: a negative cchTextMax would turn into a huge
  // buffer size.
  if (it->mask & CBEIF_TEXT) CopyOut(text, WPARAM(std::max(0, it->cchTextMax)), LPARAM(it->pszText));
  if (!Valid(s, i)) return true;
  const TExItem& e = s->Items[size_t(i)];
  if (it->mask & CBEIF_IMAGE) it->iImage = e.Image;
  if (it->mask & CBEIF_SELECTEDIMAGE) it->iSelectedImage = e.SelImage;
  if (it->mask & CBEIF_OVERLAY) it->iOverlay = e.Overlay;
  if (it->mask & CBEIF_INDENT) it->iIndent = e.Indent;
  if (it->mask & CBEIF_LPARAM) it->lParam = e.Data;
  return true;
}

// Copies just the fields named in the mask. On a new item the rest keep the defaults of TExItem,
// on an existing one their old values. A null text becomes an empty caption.
void Apply(TExItem& e, const COMBOBOXEXITEMA* it) {
  if (it->mask & CBEIF_TEXT) e.Text = it->pszText ? it->pszText : "";
  if (it->mask & CBEIF_IMAGE) e.Image = it->iImage;
  if (it->mask & CBEIF_SELECTEDIMAGE) e.SelImage = it->iSelectedImage;
  if (it->mask & CBEIF_OVERLAY) e.Overlay = it->iOverlay;
  if (it->mask & CBEIF_INDENT) e.Indent = it->iIndent;
  if (it->mask & CBEIF_LPARAM) e.Data = it->lParam;
}

LRESULT InsertItem(HWND h, TComboExState* s, const COMBOBOXEXITEMA* it) {
  if (!it) return -1;
  int i = int(it->iItem);
  // -1 and positions past the end both append: with 3 items, 7 becomes 3. Other negative positions
  // are refused below.
  if (i == -1 || i > Count(s)) i = Count(s);
  if (i < 0) return -1;
  TExItem e;
  Apply(e, it);
  // The combo goes first because it can fail. Items then takes the position the combo reports, so
  // the two lists stay in step, and the parent is told once both hold the item.
  int at = int(SendMessageA(s->Combo, CB_INSERTSTRING, WPARAM(i), LPARAM(e.Text.c_str())));
  if (at < 0) return -1;
  s->Items.insert(s->Items.begin() + at, std::move(e));
  NotifyItem(h, s, CBEN_INSERTITEM, at);
  return at;
}

LRESULT SetItem(TComboExState* s, const COMBOBOXEXITEMA* it) {
  if (!it) return FALSE;
  int i = int(it->iItem);
  if (i == -1) {
    // the edit part: only its text can be set, and only where there is an edit
    if (!s->Edit || !(it->mask & CBEIF_TEXT)) return FALSE;
    SetEditText(s, it->pszText ? it->pszText : "");
    return TRUE;
  }
  if (!Valid(s, i)) return FALSE;
  TExItem& e = s->Items[size_t(i)];
  Apply(e, it);
  if (it->mask & CBEIF_TEXT) {
    // the combo keeps the captions in step for its own lookups
    bool wasSel = CurSel(s) == i;
    SendMessageA(s->Combo, CB_DELETESTRING, WPARAM(i), 0);
    SendMessageA(s->Combo, CB_INSERTSTRING, WPARAM(i), LPARAM(e.Text.c_str()));
    if (wasSel) {
      SendMessageA(s->Combo, CB_SETCURSEL, WPARAM(i), 0);
      ShowSelection(s);
    }
  }
  InvalidateRect(s->Combo, nullptr, TRUE);
  COMBOBOXINFO info;
  // The dropped list is a window of its own, so invalidating the combo does not repaint its rows.
  if (GetComboBoxInfo(s->Combo, &info) && info.hwndList) InvalidateRect(info.hwndList, nullptr, TRUE);
  return TRUE;
}

LRESULT DeleteItem(HWND h, TComboExState* s, int i) {
  if (!Valid(s, i)) return CB_ERR;
  // Sent while the item still exists, so the parent can read its lParam and release what belongs
  // to it. The handler may also delete items or destroy the window, hence the second check of
  // both.
  NotifyItem(h, s, CBEN_DELETEITEM, i);
  if (!IsWindow(h) || !Valid(s, i)) return CB_ERR;
  SendMessageA(s->Combo, CB_DELETESTRING, WPARAM(i), 0);
  s->Items.erase(s->Items.begin() + i);
  InvalidateRect(s->Combo, nullptr, TRUE);
  return Count(s);
}

// With the list closed, Home, End, Enter and Escape stay with the edit, so Home moves the caret.
// With the list open they work on the list.
bool IsNavigationKey(TComboExState* s, UINT vk) {
  bool dropped = SendMessageA(s->Combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  if (vk == VK_F4 || vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT) return true;
  return dropped && (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_HOME || vk == VK_END);
}

// The edit of the CBS_DROPDOWN style: list keys go to the combo, Enter and Escape end editing.
LRESULT ComboExEditSubclass(HWND e, UINT msg, WPARAM w, LPARAM l) {
  HWND combo = GetParent(e);
  HWND h = combo ? GetParent(combo) : nullptr;
  TComboExState* s = h ? g_comboexState.Get(h) : nullptr;
  if (!s || !s->EditProc) return DefWindowProcA(e, msg, w, l);
  WNDPROC proc = s->EditProc;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (IsNavigationKey(s, UINT(w))) {
        // straight to the combo's own handling: whoever subclasses the edit saw the key already
        CallWindowProcA(s->ComboProc, combo, msg, w, l);
        return 0;
      }
      if (msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE)) {
        EndEdit(h, s, w == VK_RETURN ? CBENF_RETURN : CBENF_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      // Enter and Escape were dealt with at WM_KEYDOWN. Their characters are dropped because a
      // single-line edit would beep at them.
      if (w == 13 || w == 27) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT r = CallWindowProcA(proc, e, msg, w, l);
      // While the list is open, this keeps a dialog from taking Enter and Escape for its default
      // and cancel buttons before they can close the list.
      if (SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) r |= DLGC_WANTALLKEYS;
      return r;
    }
  }
  return CallWindowProcA(proc, e, msg, w, l);
}

// The inner combo: in the CBS_DROPDOWN style the focus belongs to the edit, and the edit's
// notifications become the ComboBoxEx's. The ComboBoxEx asks its parent for the parts' colours
// as its own.
LRESULT ComboSubclass(HWND c, UINT msg, WPARAM w, LPARAM l) {
  HWND h = GetParent(c);
  TComboExState* s = h ? g_comboexState.Get(h) : nullptr;
  if (!s || !s->ComboProc) return DefWindowProcA(c, msg, w, l);
  WNDPROC proc = s->ComboProc;
  // the edit's and the list's colour requests pass through the ComboBoxEx like the combo's own
  if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) return SendMessageA(h, msg, w, l);
  if (s->Edit) {
    switch (msg) {
      case WM_SETFOCUS:
        SetFocus(s->Edit);
        return 0;
      case WM_KILLFOCUS:
        // Focus going from the combo to its own edit stays within the control, so the combo is not
        // told it lost the focus.
        if (reinterpret_cast<HWND>(w) == s->Edit) return 0;
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        if (GetFocus() != s->Edit) SetFocus(s->Edit);
        COMBOBOXINFO info;
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // The inner combo is a CBS_DROPDOWNLIST, which would open on a click anywhere. Clicks are
        // therefore kept from it, and only those on the button toggle the list; others just focus
        // the edit.
        if (GetComboBoxInfo(c, &info) && PtInRect(&info.rcButton, p)) {
          bool dropped = SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0) != 0;
          SendMessageA(c, CB_SHOWDROPDOWN, !dropped, 0);
        }
        return 0;
      }
      case WM_COMMAND:
        if (reinterpret_cast<HWND>(l) == s->Edit) {
          switch (HIWORD(w)) {
            case EN_CHANGE:
              if (s->SettingText) break;
              // Opens the session if focus did not already do so, which puts CBEN_BEGINEDIT before
              // CBN_EDITCHANGE. Each notification may destroy the window, so IsWindow is tested
              // before s is used again.
              BeginEdit(h, s);
              if (!IsWindow(h)) break;
              s->EditChanged = true;
              Notify(h, CBN_EDITCHANGE);
              break;
            case EN_UPDATE:
              if (!s->SettingText) Notify(h, CBN_EDITUPDATE);
              break;
            case EN_SETFOCUS:
              Notify(h, CBN_SETFOCUS);
              if (IsWindow(h)) BeginEdit(h, s);
              break;
            case EN_KILLFOCUS:
              // The list is closed first, then the session ends, and CBN_KILLFOCUS comes last, so
              // the parent has seen the result of the editing by the time it hears of the lost
              // focus.
              SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
              if (!IsWindow(h)) break;
              EndEdit(h, s, CBENF_KILLFOCUS);
              if (IsWindow(h)) Notify(h, CBN_KILLFOCUS);
              break;
          }
          return 0;
        }
        break;
    }
  }
  return CallWindowProcA(proc, c, msg, w, l);
}

bool IsComboMessage(UINT msg) { return (msg >= CB_GETEDITSEL && msg <= CB_FINDSTRINGEXACT) || msg == CB_SETMINVISIBLE || msg == CB_GETMINVISIBLE; }

// ---- message handlers ----

LRESULT OnCreate(HWND h, TComboExState* s) {
  RegisterControlClasses();
  // CBS_DROPDOWN is built as a CBS_DROPDOWNLIST with a separate edit laid over it. The selection
  // field is then owner-drawn and can show the image beside the edit.
  DWORD kind = ComboExKind(h) == CBS_SIMPLE ? CBS_SIMPLE : CBS_DROPDOWNLIST;
  RECT rc;
  GetClientRect(h, &rc);
  // An owner-drawn combo keeps no strings without CBS_HASSTRINGS, and GetLbText aside, lookups by
  // the combo such as CB_FINDSTRING depend on them.
  DWORD st = WS_CHILD | WS_VISIBLE | kind | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_AUTOHSCROLL |
             (StyleOf(h) & (CBS_UPPERCASE | CBS_LOWERCASE));
  s->Combo = CreateWindowExA(0, "COMBOBOX", "", st, 0, 0, rc.right, rc.bottom, h, MenuFromId(UINT_PTR(IdOf(h))),
                             nullptr, nullptr);
  if (!s->Combo) return -1;
  s->ComboProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(s->Combo, GWLP_WNDPROC));
  SetWindowLongPtrA(s->Combo, GWLP_WNDPROC, LONG_PTR(&ComboSubclass));
  if (ComboExKind(h) == CBS_DROPDOWN) {
    s->Edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, s->Combo,
                              MenuFromId(kComboExEditId), nullptr, nullptr);
    s->EditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(s->Edit, GWLP_WNDPROC));
    SetWindowLongPtrA(s->Edit, GWLP_WNDPROC, LONG_PTR(&ComboExEditSubclass));
  }
  UpdateItemHeight(h, s);
  return 0;
}

LRESULT OnFont(HWND h, TComboExState* s, UINT msg, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  HandleFont(h, msg, w, l, &r);
  if (msg == WM_SETFONT) {
    // The font goes to both children before the heights are worked out again, so that LayoutEdit
    // places the edit in a combo of the new size.
    SendMessageA(s->Combo, WM_SETFONT, w, l);
    if (s->Edit) SendMessageA(s->Edit, WM_SETFONT, w, l);
    UpdateItemHeight(h, s);
  }
  return r;
}

void OnSize(HWND h, TComboExState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  MoveWindow(s->Combo, 0, 0, rc.right, rc.bottom, TRUE);
  LayoutEdit(s);
}

void OnCommand(HWND h, TComboExState* s, WPARAM w, LPARAM l) {
  // The test for a null Combo matters as well: a command from a menu has l = 0 and would otherwise
  // match before the combo exists.
  if (reinterpret_cast<HWND>(l) != s->Combo || !s->Combo) return;
  UINT code = HIWORD(w);
  if (code == CBN_DROPDOWN) EndEdit(h, s, CBENF_DROPDOWN);
  // The edit is updated before CBN_SELCHANGE is passed on, so a parent that reads the text in its
  // handler gets the new caption.
  if (code == CBN_SELCHANGE) ShowSelection(s);
  if (code == CBN_EDITCHANGE) s->EditChanged = true;  // the simple style's own edit
  if (IsWindow(h)) Notify(h, code);
}

// With an edit, this changes the text and leaves the selection alone. Without one, it selects the
// item with that caption, or returns CB_ERR if there is none. Neither way notifies the parent.
LRESULT OnSetText(TComboExState* s, const char* text) {
  const char* t = text ? text : "";
  if (s->Edit) {
    SetEditText(s, t);
    return TRUE;
  }
  int i = FindCaption(s, t);
  if (i < 0) return CB_ERR;
  SendMessageA(s->Combo, CB_SETCURSEL, WPARAM(i), 0);
  return TRUE;
}

// Goes through DeleteItem so that the parent gets CBEN_DELETEITEM for the items removed. Working
// from the last one means no other item moves.
void ResetContent(HWND h, TComboExState* s) {
  // a parent may destroy the window while told of a deletion
  while (IsWindow(h) && Count(s) > 0)
    if (DeleteItem(h, s, Count(s) - 1) == CB_ERR) break;
}

LRESULT SetImageList(HWND h, TComboExState* s, LPARAM l) {
  HIMAGELIST old = s->Images;
  s->Images = reinterpret_cast<HIMAGELIST>(l);
  UpdateItemHeight(h, s);
  return LRESULT(old);
}

LRESULT GetEditControl(HWND h, TComboExState* s) {
  if (s->Edit) return LRESULT(s->Edit);
  COMBOBOXINFO info;
  if (ComboExKind(h) == CBS_SIMPLE && GetComboBoxInfo(s->Combo, &info) && info.hwndItem != s->Combo)
    return LRESULT(info.hwndItem);
  return 0;
}

// CBEM_SETEXSTYLE (all bits) and CBEM_SETEXTENDEDSTYLE (the bits of the mask, all for 0).
LRESULT SetExStyle(TComboExState* s, bool all, WPARAM w, LPARAM l) {
  DWORD old = s->ExStyle;
  DWORD mask = all || w == 0 ? ~DWORD(0) : DWORD(w);
  // Bits outside the mask keep their old value: old 5, mask 4 and new value 0 give 1.
  s->ExStyle = (old & ~mask) | (DWORD(l) & mask);
  LayoutEdit(s);
  InvalidateRect(s->Combo, nullptr, TRUE);
  return LRESULT(old);
}

// The caller's buffer must hold the caption and its terminator, one byte more than CB_GETLBTEXTLEN
// returns. The result excludes the terminator.
LRESULT GetLbText(TComboExState* s, int i, char* out) {
  if (!Valid(s, i) || !out) return CB_ERR;
  const std::string& t = s->Items[size_t(i)].Text;
  std::memcpy(out, t.c_str(), t.size() + 1);
  return LRESULT(t.size());
}

// CB_ADDSTRING and CB_INSERTSTRING: plain strings become items with a caption only.
LRESULT AddString(HWND h, TComboExState* s, INT_PTR at, LPARAM l) {
  COMBOBOXEXITEMA it;
  it.mask = CBEIF_TEXT;
  it.iItem = at;
  it.pszText = reinterpret_cast<LPSTR>(l);
  return InsertItem(h, s, &it);
}

LRESULT Select(TComboExState* s, UINT msg, WPARAM w, LPARAM l) {
  LRESULT res = SendMessageA(s->Combo, msg, w, l);
  // Covers CB_SETCURSEL with -1: ShowSelection leaves the text alone when nothing is selected, so
  // the old caption would otherwise stay in the edit.
  if (CurSel(s) < 0) SetEditText(s, "");
  ShowSelection(s);
  return res;
}

// CB_GETEDITSEL, CB_SETEDITSEL and CB_LIMITTEXT go to the edit where there is one.
LRESULT EditMessage(TComboExState* s, UINT msg, WPARAM w, LPARAM l) {
  if (!s->Edit) return SendMessageA(s->Combo, msg, w, l);
  if (msg == CB_LIMITTEXT) return SendMessageA(s->Edit, EM_LIMITTEXT, w, 0);
  if (msg == CB_GETEDITSEL) return SendMessageA(s->Edit, EM_GETSEL, w, l);
  // The casts to SHORT keep the sign, so a high word of 0xFFFF becomes -1. A start of 0 with that
  // end selects the whole text.
  SendMessageA(s->Edit, EM_SETSEL, WPARAM(SHORT(LOWORD(l))), LPARAM(SHORT(HIWORD(l))));
  return TRUE;
}

void OnPrintClient(TComboExState* s, WPARAM w, LPARAM l) {
  // the picture is the combo's: drawn here unless the caller prints the children anyway
  if (!(l & PRF_CHILDREN))
    SendMessageA(s->Combo, WM_PRINT, w, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}

void OnEnable(TComboExState* s, WPARAM w) {
  EnableWindow(s->Combo, BOOL(w));
  if (s->Edit) EnableWindow(s->Edit, BOOL(w));
}

void OnMeasureItem(HWND h, TComboExState* s, MEASUREITEMSTRUCT* mi) {
  if (mi) mi->itemHeight = UINT(ItemHeight(h, s));
}

// The combo's colours are the parent's, asked as if this control were asking.
LRESULT ColourFromParent(HWND h, UINT msg, WPARAM w) {
  // The parent receives this control's handle in place of the inner window's, so it can recognise
  // the control it created.
  HWND parent = GetParent(h);
  return parent ? SendMessageA(parent, msg, w, LPARAM(h)) : 0;
}

}  // namespace

LRESULT ComboExProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  TComboExState* s = g_comboexState.Enter(h, msg, w, l, &r, false);
  if (!s) return r;
  switch (msg) {
    case WM_CREATE: return OnCreate(h, s);
    case WM_SETFONT:
    case WM_GETFONT: return OnFont(h, s, msg, w, l);
    case WM_SIZE: OnSize(h, s); return 0;
    // Reported as erased because the combo covers the window; erasing underneath would only
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [](HDC) {}); return 0;  // the combo covers the whole window
    case WM_PRINTCLIENT: OnPrintClient(s, w, l); return 0;
    case WM_ENABLE: OnEnable(s, w); return 0;
    case WM_SETFOCUS: SetFocus(s->Edit ? s->Edit : s->Combo); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MEASUREITEM: OnMeasureItem(h, s, reinterpret_cast<MEASUREITEMSTRUCT*>(l)); return TRUE;
    case WM_DRAWITEM: if (auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l)) DrawItem(h, s, di); return TRUE;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: return ColourFromParent(h, msg, w);
    case WM_COMMAND: OnCommand(h, s, w, l); return 0;
    case WM_SETTEXT: return OnSetText(s, reinterpret_cast<const char*>(l));
    case WM_GETTEXT: return SendMessageA(s->Edit ? s->Edit : s->Combo, WM_GETTEXT, w, l);
    case WM_GETTEXTLENGTH: return SendMessageA(s->Edit ? s->Edit : s->Combo, WM_GETTEXTLENGTH, 0, 0);
    case CBEM_INSERTITEMA: return InsertItem(h, s, reinterpret_cast<const COMBOBOXEXITEMA*>(l));
    case CBEM_SETITEMA: return SetItem(s, reinterpret_cast<const COMBOBOXEXITEMA*>(l));
    case CBEM_GETITEMA: return l && GetItem(s, reinterpret_cast<COMBOBOXEXITEMA*>(l)) ? TRUE : FALSE;
    // CBEM_DELETEITEM has the same value as CB_DELETESTRING, so both arrive here. Passing the
    // latter straight to the combo would leave Items one entry longer than its strings.
    case CBEM_DELETEITEM: return DeleteItem(h, s, int(w));
    case CB_RESETCONTENT: ResetContent(h, s); return 0;
    case CBEM_SETIMAGELIST: return SetImageList(h, s, l);
    case CBEM_GETIMAGELIST: return LRESULT(s->Images);
    case CBEM_GETCOMBOCONTROL: return LRESULT(s->Combo);
    case CBEM_GETEDITCONTROL: return GetEditControl(h, s);
    case CBEM_SETEXSTYLE: return SetExStyle(s, true, w, l);
    case CBEM_SETEXTENDEDSTYLE: return SetExStyle(s, false, w, l);
    case CBEM_GETEXSTYLE: return LRESULT(s->ExStyle);
    case CBEM_HASEDITCHANGED: return s->EditChanged;
    case CB_GETLBTEXT: return GetLbText(s, int(w), reinterpret_cast<char*>(l));
    case CB_GETLBTEXTLEN: return Valid(s, int(w)) ? LRESULT(s->Items[size_t(w)].Text.size()) : CB_ERR;
    case CB_GETITEMDATA: return Valid(s, int(w)) ? s->Items[size_t(w)].Data : CB_ERR;
    case CB_SETITEMDATA: if (!Valid(s, int(w))) return CB_ERR; s->Items[size_t(w)].Data = l; return TRUE;
    case CB_ADDSTRING: return AddString(h, s, -1, l);
    // The narrowing to int makes a 32-bit 0xFFFFFFFF count as -1, which appends.
    case CB_INSERTSTRING: return AddString(h, s, INT_PTR(int(w)), l);
    case CB_SETCURSEL: case CB_SELECTSTRING: return Select(s, msg, w, l);
    case CB_GETEDITSEL: case CB_SETEDITSEL: case CB_LIMITTEXT: return EditMessage(s, msg, w, l);
  }
  // Reached by combo messages without a case above. One that adds, removes or reorders strings
  // needs its own case, or Items and the combo fall out of step.
  if (IsComboMessage(msg)) return SendMessageA(s->Combo, msg, w, l);
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl
