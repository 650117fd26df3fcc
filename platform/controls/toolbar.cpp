// "ToolbarWindow32": one row of buttons, separators, check buttons, check groups and drop-down
// buttons. Clicks go to the parent as NM_CLICK and WM_COMMAND, drop-down presses as
// TBN_DROPDOWN; painting passes through NM_CUSTOMDRAW so that an owner or a skin can take over
// the background, single buttons or both.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// One entry of the row. Layout fills Rect in client coordinates; hidden buttons get an empty one,
// which hit testing and painting pass over.
struct TTbButton {
  TBBUTTON B;
  // Text of the button; kept behind a pointer so that iString of a copied text stays valid
  // while the button list grows.
  std::unique_ptr<std::string> Text = std::make_unique<std::string>();
  // Replaces the computed width even when it is smaller than the content. A drop-down arrow is
  // still added on top: 40 here with a 15 pixel arrow gives a button 55 wide.
  int Cx = 0;  // width set through TBIF_SIZE, 0 = the toolbar's
  RECT Rect{};
};

// State of one toolbar window. Hot, Pressed and ArrowDown are indexes into Buttons or -1, so
// Insert and DeleteButton have to shift them along with the list. The rectangles, BtnW and BtnH
// are valid only while Dirty is false, so code that reads them calls Layout first.
struct TTbState {
  std::vector<TTbButton> Buttons;
  std::vector<std::string> Strings;  // TB_ADDSTRING pool
  HIMAGELIST Images = nullptr;
  int BmpW = 16, BmpH = 15;  // image area of every button
  int SetW = 0, SetH = 0;    // TB_SETBUTTONSIZE; the buttons never get smaller than their content
  int BtnW = 0, BtnH = 0;    // the size in use
  DWORD ExStyle = 0;
  UINT StructSize = sizeof(TBBUTTON);
  int Hot = -1;
  int Pressed = -1;      // button held by the left mouse button
  int ArrowDown = -1;    // drop-down button whose arrow is held while its notification runs
  bool Dirty = true;
  bool Leaving = false;  // WM_MOUSELEAVE requested
};
// A notification handler may destroy the toolbar or edit its buttons while a function here is
// still running. SetHot, DropDown, Paint and DeleteButton therefore compare Get(h) with the
// pointer they hold before they go on using it.
TStateMap<TTbState> g_toolbarState;

bool IsSep(const TTbButton& b) { return b.B.fsStyle & BTNS_SEP; }
bool Hidden(const TTbButton& b) { return b.B.fsState & TBSTATE_HIDDEN; }
bool Enabled(const TTbButton& b) { return b.B.fsState & TBSTATE_ENABLED; }

// Follows the width of the system's scroll bars, with 8 as the lower limit: 17 gives 15. Layout,
// DrawButton and OnLeftDown all take the arrow width from here, which keeps the drawn arrow and
// the clickable area the same.
int ArrowWidth() { return std::max(8, GetSystemMetrics(SM_CXVSCROLL) - 2); }

// Whether a button has a separate arrow part (with TBSTYLE_EX_DRAWDDARROWS) or an arrow drawn
// beside its image (BTNS_WHOLEDROPDOWN); both make the button wider.
bool HasArrowPart(TTbState* s, const TTbButton& b) {
  return (b.B.fsStyle & BTNS_DROPDOWN) && (s->ExStyle & TBSTYLE_EX_DRAWDDARROWS) && !(b.B.fsStyle & BTNS_WHOLEDROPDOWN);
}
bool HasArrow(TTbState* s, const TTbButton& b) { return HasArrowPart(s, b) || (b.B.fsStyle & BTNS_WHOLEDROPDOWN); }

// With duplicate ids the first button wins. Separators and hidden buttons take part in the search
// too.
int IndexOfCommand(TTbState* s, int id) {
  for (size_t i = 0; i < s->Buttons.size(); ++i)
    if (s->Buttons[i].B.idCommand == id) return int(i);
  return -1;
}

// iString is either an index into the string pool or the address of a text. An index inside the
// pool copies that string; a value above 0xFFFF is read as a pointer, and B.iString then points to
// the button's own copy. Anything else leaves the button without text: with three pooled strings,
// 2 takes the third and 5 gives an empty text and -1.
void SetText(TTbState* s, TTbButton& b, INT_PTR iString) {
  if (iString >= 0 && iString < INT_PTR(s->Strings.size())) {
    *b.Text = s->Strings[size_t(iString)];
    b.B.iString = iString;
  } else if (iString != -1 && iString > 0xFFFF) {
    *b.Text = reinterpret_cast<const char*>(iString);
    b.B.iString = INT_PTR(b.Text->c_str());
  } else {
    b.Text->clear();
    b.B.iString = -1;
  }
}

// Recomputes all rectangles in two passes when Dirty is set: the first finds the common button
// size, the second places the buttons from left to right. Calls on a clean layout return at once,
// so callers can ask for it freely before reading a rectangle.
void Layout(HWND h, TTbState* s) {
  if (!s->Dirty) return;
  s->Dirty = false;
  HDC dc = GetDC(h);
  // The widths have to be measured in the font Paint selects, or the texts would not fit their
  // buttons.
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lineH = LineHeight(dc);
  bool list = StyleOf(h) & TBSTYLE_LIST;
  // Width needed by image and text. With a 16 pixel image and a text 30 wide, list style puts them
  // side by side for 16 + 7 + 30 + 6 = 59, otherwise the text goes below and max(23, 38) = 38 is
  // enough.
  auto contentW = [&](const std::string& text) {
    int tw = text.empty() ? 0 : TextWidth(dc, text);
    if (list) return s->BmpW + 7 + (tw ? tw + 6 : 0);
    return std::max(s->BmpW + 7, tw ? tw + 8 : 0);
  };
  int maxW = 0;
  bool anyText = false;
  for (auto& b : s->Buttons) {
    if (IsSep(b) || Hidden(b)) continue;
    maxW = std::max(maxW, contentW(*b.Text));
    anyText = anyText || !b.Text->empty();
  }
  // Nothing but separators or hidden buttons, or no buttons: the size is that of a button with an
  // image and no text.
  if (maxW == 0) maxW = s->BmpW + 7;
  // A single button with text raises the height for the whole row. With a 15 pixel image and 13
  // pixel lines, stacked buttons need 15 + 7 + 15 = 37 and list style max(22, 20) = 22.
  int needH = list ? std::max(s->BmpH + 7, anyText ? lineH + 7 : 0) : s->BmpH + 7 + (anyText ? lineH + 2 : 0);
  s->BtnW = std::max(s->SetW, maxW);
  s->BtnH = std::max(s->SetH, needH);
  int x = 0;
  for (auto& b : s->Buttons) {
    if (Hidden(b)) {
      b.Rect = RECT{};
      continue;
    }
    int w;
    if (IsSep(b)) {
      // A separator without its own width uses iBitmap as the width, since it has no image to
      // select, and falls back to 8 pixels.
      w = b.Cx ? b.Cx : (b.B.iBitmap > 0 ? b.B.iBitmap : 8);
    } else {
      // BTNS_AUTOSIZE fits the button to its own content instead of the widest one, though not
      // below the width set by TB_SETBUTTONSIZE.
      w = b.Cx ? b.Cx : (b.B.fsStyle & BTNS_AUTOSIZE) ? std::max(s->SetW, contentW(*b.Text)) : s->BtnW;
      if (HasArrow(s, b)) w += ArrowWidth();
    }
    b.Rect = RECT{x, 0, x + w, s->BtnH};
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
}

// For changes that can move or resize buttons. The new layout is computed later, by the first
// function that needs it, so adding many buttons in a row measures them once.
void Changed(HWND h, TTbState* s) {
  s->Dirty = true;
  InvalidateRect(h, nullptr, TRUE);
}

// Index of the button under p, or -1. Separators count as hits, so callers that want a real button
// test IsSep themselves.
int HitButton(HWND h, TTbState* s, POINT p) {
  Layout(h, s);
  for (size_t i = 0; i < s->Buttons.size(); ++i) {
    const TTbButton& b = s->Buttons[i];
    if (!Hidden(b) && PtInRect(&b.Rect, p)) return int(i);
  }
  return -1;
}

// An index outside the list is ignored, which lets SetHot pass -1 for no button.
void InvalidateButton(HWND h, TTbState* s, int i) {
  if (i < 0 || i >= int(s->Buttons.size())) return;
  Layout(h, s);
  InvalidateRect(h, &s->Buttons[size_t(i)].Rect, TRUE);
}

// The buttons checked together with button i: the neighbours that are check-group buttons too.
void CheckInGroup(HWND h, TTbState* s, int i) {
  // BTNS_CHECKGROUP combines two style bits, so both must be present; testing for any of them
  // would also accept a plain check button.
  auto inGroup = [&](int k) {
    return k >= 0 && k < int(s->Buttons.size()) && (s->Buttons[size_t(k)].B.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP;
  };
  // Walks left and then right from i until a button outside the group ends the run. With group
  // buttons at 2, 3 and 4 and a separator at 5, checking 3 clears 2 and 4 and leaves a second
  // group from 6 on alone.
  for (int dir : {-1, 1}) {
    for (int k = i + dir; inGroup(k); k += dir) {
      auto& st = s->Buttons[size_t(k)].B.fsState;
      if (st & TBSTATE_CHECKED) {
        st &= BYTE(~TBSTATE_CHECKED);
        InvalidateButton(h, s, k);
      }
    }
  }
}

// Common path for state changes: sets or clears bits on button i and repaints what the change
// affects. The index must be valid, as it is not checked here. If nothing changed, the button is
// not redrawn.
void SetStateBits(HWND h, TTbState* s, int i, BYTE bits, bool on) {
  TTbButton& b = s->Buttons[size_t(i)];
  BYTE old = b.B.fsState;
  b.B.fsState = on ? BYTE(old | bits) : BYTE(old & ~bits);
  if (on && (bits & TBSTATE_CHECKED) && (b.B.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) CheckInGroup(h, s, i);
  // Hiding or showing a button shifts those after it, so the whole row needs a new layout; other
  // bits affect just this button's picture.
  if ((old ^ b.B.fsState) & TBSTATE_HIDDEN) {
    if (s->Hot == i) s->Hot = -1;
    Changed(h, s);
  } else if (old != b.B.fsState) {
    // A disabled button cannot stay hot. The hot item is dropped here without TBN_HOTITEMCHANGE.
    if (!(b.B.fsState & TBSTATE_ENABLED) && s->Hot == i) s->Hot = -1;
    InvalidateButton(h, s, i);
  }
}

// Moves the hot state to button i, or to none with -1, after asking the owner. An id of 0 in the
// notification stands for no button.
void SetHot(HWND h, TTbState* s, int i, DWORD flags) {
  if (i == s->Hot) return;
  NMTBHOTITEM n;
  n.idOld = s->Hot >= 0 ? s->Buttons[size_t(s->Hot)].B.idCommand : 0;
  n.idNew = i >= 0 ? s->Buttons[size_t(i)].B.idCommand : 0;
  n.dwFlags = flags | (i < 0 ? HICF_LEAVING : 0);
  if (SendNotify(h, &n.hdr, TBN_HOTITEMCHANGE)) return;  // the owner refused the change
  // The handler may have destroyed the window, so s is checked before it is touched.
  TTbState* now = g_toolbarState.Get(h);
  if (!now || now != s) return;
  InvalidateButton(h, s, s->Hot);
  // The list may have become shorter during the notification, so the index is tested once more.
  // The old and the new hot button are both invalidated, one before and one after the assignment.
  s->Hot = i < int(s->Buttons.size()) ? i : -1;
  InvalidateButton(h, s, s->Hot);
}

// For a text that did not come from the pool, the copied iString is the address of the toolbar's
// own string, and it holds only as long as that button keeps its text.
void FillButton(TTbState* s, int i, TBBUTTON* out) { *out = s->Buttons[size_t(i)].B; }

// Clicks end here: check state, NM_CLICK, then WM_COMMAND with the command id.
void Click(HWND h, TTbState* s, int i, POINT p) {
  TTbButton& b = s->Buttons[size_t(i)];
  if (b.B.fsStyle & BTNS_CHECK) {
    bool group = (b.B.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP;
    // A plain check button toggles. A group button goes on and stays on when clicked again,
    // because it is released by checking a neighbour.
    bool on = group ? true : !(b.B.fsState & TBSTATE_CHECKED);
    SetStateBits(h, s, i, TBSTATE_CHECKED, on);
  }
  // Copied before the notification, since the handler may delete the button and b would then refer
  // to nothing.
  int id = b.B.idCommand;
  NMMOUSE n;
  n.dwItemSpec = DWORD_PTR(id);
  n.dwItemData = b.B.dwData;
  n.pt = p;
  SendNotify(h, &n.hdr, NM_CLICK);
  // The NM_CLICK handler may have closed the window. From here on neither s nor b is used, so a
  // check of the handle is enough.
  if (!IsWindow(h)) return;
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(id), 0), LPARAM(h));
}

// TBN_DROPDOWN for button i; returns the owner's answer.
LRESULT DropDown(HWND h, TTbState* s, int i) {
  NMTOOLBARA n;
  TTbButton& b = s->Buttons[size_t(i)];
  n.iItem = b.B.idCommand;
  n.tbButton = b.B;
  n.pszText = b.Text->empty() ? nullptr : b.Text->data();
  n.cchText = int(b.Text->size());
  n.rcButton = b.Rect;
  // Set and painted before the notification, because the owner usually opens a menu in its handler
  // and the button has to look held during that time.
  s->ArrowDown = i;
  InvalidateButton(h, s, i);
  UpdateWindow(h);
  LRESULT r = SendNotify(h, &n.hdr, TBN_DROPDOWN);
  if (TTbState* now = g_toolbarState.Get(h); now == s) {
    // The handler may have inserted or deleted buttons, and those functions shift ArrowDown.
    // Reading the field again finds the button at its new place, where i could name another one.
    if (s->ArrowDown >= 0) InvalidateButton(h, s, s->ArrowDown);
    s->ArrowDown = -1;
  }
  return r;
}

// Requests one WM_MOUSELEAVE. Windows drops the request once the message is sent, so OnMouseLeave
// clears Leaving and the next hot button asks again. A failed request leaves the flag false and is
// repeated on a later move.
void TrackLeave(HWND h, TTbState* s) {
  if (s->Leaving) return;
  TRACKMOUSEEVENT t{};
  t.cbSize = sizeof(t);
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = h;
  s->Leaving = TrackMouseEvent(&t) != FALSE;
}

void DrawArrow(HDC dc, const RECT& r, int off, COLORREF c) {
  int cx = (r.left + r.right) / 2 + off, cy = (r.top + r.bottom) / 2 + off;
  HBRUSH br = CreateSolidBrush(c);
  // Rows of 5, 3 and 1 pixels make a triangle pointing down; FillRect leaves out the right and
  // bottom edge of each rectangle.
  for (int row = 0; row < 3; ++row) {
    RECT line{cx - 2 + row, cy - 1 + row, cx + 3 - row, cy + row};
    FillRect(dc, &line, br);
  }
  DeleteObject(br);
}

// Draws button i into its laid out rectangle. flags is the owner's answer to the item's prepaint
// notification, whose TBCDRF_ bits switch off single parts of the drawing, and cd brings the
// colours the owner may have changed.
void DrawButton(HWND h, HDC dc, TTbState* s, int i, LRESULT flags, const NMTBCUSTOMDRAW& cd) {
  const TTbButton& b = s->Buttons[size_t(i)];
  RECT r = b.Rect;
  bool flat = StyleOf(h) & TBSTYLE_FLAT;
  if (IsSep(b)) {
    if (flat) {
      // A line in the middle of the gap: for a separator from 0 to 8 the edge runs from 3 to 5.
      // Without TBSTYLE_FLAT the gap stays empty.
      RECT e{(r.left + r.right) / 2 - 1, r.top + 2, (r.left + r.right) / 2 + 1, r.bottom - 2};
      DrawEdge(dc, &e, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  BYTE st = b.B.fsState;
  bool enabled = st & TBSTATE_ENABLED, pressed = st & TBSTATE_PRESSED, checked = st & TBSTATE_CHECKED;
  bool hot = enabled && i == s->Hot, arrowDown = i == s->ArrowDown;
  // An open drop-down sinks the whole button unless it has a separate arrow part; in that case the
  // arrow alone looks held.
  bool down = pressed || (arrowDown && !HasArrowPart(s, b));
  RECT body = r, arrow{};
  int aw = HasArrow(s, b) ? ArrowWidth() : 0;
  // A separate arrow part is cut off from the body and gets its own edge. The arrow of
  // BTNS_WHOLEDROPDOWN lies inside the body, so contentW below subtracts its width instead.
  if (HasArrowPart(s, b)) {
    body.right -= aw;
    arrow = RECT{body.right, r.top, r.right, r.bottom};
  } else if (aw) {
    arrow = RECT{r.right - aw, r.top, r.right, r.bottom};
  }
  // Flat buttons leave the background that is already there visible, be it from Paint, the owner
  // or the parent.
  if (!flat) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The hot track colour takes precedence over the checked background and covers the arrow part as
  // well.
  if (hot && (flags & TBCDRF_HILITEHOTTRACK)) {
    HBRUSH br = CreateSolidBrush(cd.clrHighlightHotTrack);
    FillRect(dc, &r, br);
    DeleteObject(br);
  } else if (checked && !down && !(flags & TBCDRF_NOMARK)) {
    RECT in = body;
    InflateRect(&in, -1, -1);
    FillRect(dc, &in, GetSysColorBrush(COLOR_3DLIGHT));
  }
  if (!(flags & TBCDRF_NOEDGES)) {
    auto edge = [&](RECT e, bool sunk) {
      if (sunk) DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
      else if (!flat) DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
      else if (hot) DrawEdge(dc, &e, BDR_RAISEDINNER, BF_RECT);
    };
    edge(body, down || checked);
    if (HasArrowPart(s, b)) edge(arrow, arrowDown);
  }
  // Image and text move one pixel right and down on a sunken button, which gives the impression of
  // being pushed.
  int off = (down || checked) && !(flags & TBCDRF_NOOFFSET) ? 1 : 0;
  bool list = StyleOf(h) & TBSTYLE_LIST;
  int contentW = (body.right - body.left) - (HasArrowPart(s, b) ? 0 : aw);
  int ix, iy;
  if (list) {
    ix = body.left + 3;
    iy = r.top + (r.bottom - r.top - s->BmpH) / 2;
  } else {
    ix = body.left + (contentW - s->BmpW) / 2;
    // Without text the image is centred vertically, with text it keeps to the top so that the line
    // fits below. For a height of 22 and a 15 pixel image both give 3.
    iy = b.Text->empty() ? r.top + (r.bottom - r.top - s->BmpH) / 2 : r.top + 3;
  }
  // Buttons without an image carry a negative index; like an index past the end of the list, it
  // leaves the space empty.
  if (s->Images && b.B.iBitmap >= 0 && b.B.iBitmap < s->Images->ImageCount())
    s->Images->DrawImage(dc, b.B.iBitmap, ix + off, iy + off, enabled);
  if (!b.Text->empty()) {
    RECT t = list ? RECT{ix + s->BmpW + 3, r.top, body.left + contentW - 2, r.bottom}
                  : RECT{body.left + 2, iy + s->BmpH + 1, body.left + contentW - 2, r.bottom - 2};
    OffsetRect(&t, off, off);
    UINT fmt = (list ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS |
               ((b.B.fsStyle & BTNS_NOPREFIX) ? DT_NOPREFIX : 0);
    SetBkMode(dc, TRANSPARENT);
    if (!enabled) {
      // Disabled text is drawn twice for an etched look: the light copy one pixel down and right
      // first, then the grey one over it. In reverse order the light copy would cover the grey.
      if (!(flags & TBCDRF_NOETCHEDEFFECT)) {
        RECT e = t;
        OffsetRect(&e, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, b.Text->c_str(), -1, &e, fmt);
      }
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc, hot && (flags & TBCDRF_HILITEHOTTRACK) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : cd.clrText);
    }
    DrawTextA(dc, b.Text->c_str(), -1, &t, fmt);
  }
  // A held arrow part shifts its arrow while the body stays up; otherwise the arrow moves together
  // with image and text.
  if (aw) DrawArrow(dc, arrow, arrowDown && HasArrowPart(s, b) ? 1 : off, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

// Translates the button's state into the CDIS_ bits for custom draw. A button whose drop-down is
// open counts as selected although TBSTATE_PRESSED is not set.
UINT ItemState(TTbState* s, int i) {
  BYTE st = s->Buttons[size_t(i)].B.fsState;
  UINT u = 0;
  if (st & TBSTATE_PRESSED || i == s->ArrowDown) u |= CDIS_SELECTED;
  if (st & TBSTATE_CHECKED) u |= CDIS_CHECKED;
  if (!(st & TBSTATE_ENABLED)) u |= CDIS_DISABLED;
  if (st & TBSTATE_INDETERMINATE) u |= CDIS_INDETERMINATE;
  if (st & TBSTATE_MARKED) u |= CDIS_MARKED;
  if (i == s->Hot) u |= CDIS_HOT;
  return u;
}

// Runs the custom draw stages in order: prepaint for the toolbar, prepaint and postpaint for each
// button if the owner asked for them, then postpaint for the whole. Each answer decides which
// default drawing and which later notifications follow.
void Paint(HWND h, HDC dc, TTbState* s) {
  Layout(h, s);
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  NMTBCUSTOMDRAW cd;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.clrText = GetSysColor(COLOR_BTNTEXT);
  cd.clrBtnFace = GetSysColor(COLOR_BTNFACE);
  cd.clrHighlightHotTrack = GetSysColor(COLOR_HIGHLIGHT);
  LRESULT want = SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (g_toolbarState.Get(h) != s) return;
  // CDRF_SKIPDEFAULT at this stage drops the background and the separators. The buttons are still
  // drawn, unless the owner also asks for item notifications and skips them one by one.
  if (!(want & CDRF_SKIPDEFAULT) && !(StyleOf(h) & TBSTYLE_TRANSPARENT)) FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  for (int i = 0; i < int(s->Buttons.size()); ++i) {
    const TTbButton& b = s->Buttons[size_t(i)];
    if (Hidden(b) || b.Rect.right <= b.Rect.left) continue;
    if (IsSep(b)) {
      if (!(want & CDRF_SKIPDEFAULT)) DrawButton(h, dc, s, i, 0, cd);
      continue;
    }
    LRESULT itemWant = CDRF_DODEFAULT;
    cd.nmcd.rc = b.Rect;
    cd.nmcd.dwItemSpec = DWORD_PTR(b.B.idCommand);
    cd.nmcd.uItemState = ItemState(s, i);
    cd.nmcd.lItemlParam = LPARAM(b.B.dwData);
    cd.rcText = b.Rect;
    if (want & CDRF_NOTIFYITEMDRAW) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      itemWant = SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
      // the owner may have changed the buttons while drawing one of them
      if (g_toolbarState.Get(h) != s || i >= int(s->Buttons.size())) break;
      // Changes made by the handler may have left the rectangles out of date, and DrawButton reads
      // them without a layout of its own.
      Layout(h, s);
    }
    if (!(itemWant & CDRF_SKIPDEFAULT)) DrawButton(h, dc, s, i, itemWant, cd);
    if (itemWant & CDRF_NOTIFYPOSTPAINT) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
      if (g_toolbarState.Get(h) != s) return;
    }
  }
  if (want & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    cd.nmcd.rc = rc;
    // cd still holds the values of the last button, which have no meaning for the toolbar as a
    // whole.
    cd.nmcd.dwItemSpec = 0;
    cd.nmcd.uItemState = 0;
    SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
}

// Inserts a copy of src before index at; a position beyond the end appends. The text is set before
// the move into the list, and iString stays valid because the string itself does not move with the
// button.
bool Insert(HWND h, TTbState* s, int at, const TBBUTTON* src) {
  if (!src) return false;
  at = std::clamp(at, 0, int(s->Buttons.size()));
  TTbButton b;
  b.B = *src;
  SetText(s, b, src->iString);
  s->Buttons.insert(s->Buttons.begin() + at, std::move(b));
  // Keeps the remembered indexes on the same buttons: with Hot at 2, an insertion at 1 makes it 3.
  // A value of -1 is below any position and stays.
  for (int* k : {&s->Hot, &s->Pressed, &s->ArrowDown})
    if (*k >= at) ++*k;
  Changed(h, s);
  return true;
}

// Fits the window to its buttons: the height comes from the layout, and position and width from
// the parent, unless the CCS_ styles forbid one or the other.
void AutoSize(HWND h, TTbState* s) {
  Layout(h, s);
  DWORD style = StyleOf(h);
  RECT wr;
  GetWindowRect(h, &wr);
  HWND parent = GetParent(h);
  POINT tl{wr.left, wr.top};
  // SetWindowPos expects a child's position in the parent's client coordinates, while
  // GetWindowRect gives screen coordinates.
  if (parent) ScreenToClient(parent, &tl);
  int w = wr.right - wr.left, hh = wr.bottom - wr.top;
  RECT cr;
  GetClientRect(h, &cr);
  int frame = hh - cr.bottom;
  // Adds the borders and, without CCS_NODIVIDER, two pixels for the divider. Buttons 22 high in a
  // window without a border give 24.
  if (!(style & CCS_NORESIZE)) hh = s->BtnH + frame + ((style & CCS_NODIVIDER) ? 0 : 2);
  if (!(style & CCS_NOPARENTALIGN) && parent) {
    RECT pr;
    GetClientRect(parent, &pr);
    tl = POINT{0, 0};
    w = pr.right;
  }
  SetWindowPos(h, nullptr, tl.x, tl.y, w, hh, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- message handlers ----

void OnLeftDown(HWND h, TTbState* s, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  int i = HitButton(h, s, p);
  if (i < 0) return;
  TTbButton& b = s->Buttons[size_t(i)];
  if (IsSep(b) || !Enabled(b)) return;
  if (b.B.fsStyle & BTNS_DROPDOWN) {
    bool arrowPart = HasArrowPart(s, b);
    // With a separate arrow part only a press on the arrow opens the drop-down, and the rest works
    // as a normal button. Without one the whole button does.
    if (!arrowPart || p.x >= b.Rect.right - ArrowWidth()) {
      LRESULT r = DropDown(h, s, i);
      // TBDDRET_TREATPRESSED asks for the press to go on as an ordinary click. The index is tested
      // again because the handler may have removed buttons.
      if (r != TBDDRET_TREATPRESSED || g_toolbarState.Get(h) != s || i >= int(s->Buttons.size())) return;
    }
  }
  s->Pressed = i;
  SetCapture(h);
  SetStateBits(h, s, i, TBSTATE_PRESSED, true);
}

void OnMouseMove(HWND h, TTbState* s, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  int i = HitButton(h, s, p);
  // While a press is held, the button looks pressed just as long as the pointer is over it, and
  // hot tracking rests. Moves that change nothing cause no repaint.
  if (s->Pressed >= 0 && GetCapture() == h) {
    SetStateBits(h, s, s->Pressed, TBSTATE_PRESSED, i == s->Pressed);
    return;
  }
  if (StyleOf(h) & TBSTYLE_FLAT) {
    // Separators and disabled buttons do not become hot; moving onto one ends the previous hot
    // state.
    if (i >= 0 && (IsSep(s->Buttons[size_t(i)]) || !Enabled(s->Buttons[size_t(i)]))) i = -1;
    SetHot(h, s, i, HICF_MOUSE);
    if (s->Hot >= 0) TrackLeave(h, s);
  }
}

void OnLeftUp(HWND h, TTbState* s, LPARAM l) {
  int i = s->Pressed;
  if (i < 0) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. OnCaptureChanged would
  // otherwise take the normal release for an interrupted press.
  s->Pressed = -1;
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  bool inside = HitButton(h, s, p) == i;
  if (GetCapture() == h) ReleaseCapture();
  if (i >= int(s->Buttons.size())) return;
  SetStateBits(h, s, i, TBSTATE_PRESSED, false);
  // Releasing outside the button cancels the click, and so does disabling the button while it was
  // held.
  if (inside && Enabled(s->Buttons[size_t(i)])) Click(h, s, i, p);
}

// Another window took the mouse during a press: the button comes up again and no click is sent.
void OnCaptureChanged(HWND h, TTbState* s, HWND to) {
  if (s->Pressed < 0 || to == h) return;
  int i = s->Pressed;
  s->Pressed = -1;
  if (i < int(s->Buttons.size())) SetStateBits(h, s, i, TBSTATE_PRESSED, false);
}

LRESULT AddButtons(HWND h, TTbState* s, WPARAM count, const TBBUTTON* src) {
  // A count of 0 succeeds even without an array.
  if (!src && count) return FALSE;
  for (WPARAM k = 0; k < count; ++k) Insert(h, s, int(s->Buttons.size()), src + k);
  return TRUE;
}

// The owner hears of the deletion while the button still exists, then the index is tested again
// because its handler may have changed the list.
LRESULT DeleteButton(HWND h, TTbState* s, int i) {
  if (i < 0 || i >= int(s->Buttons.size())) return FALSE;
  NMTOOLBARA n;
  n.iItem = s->Buttons[size_t(i)].B.idCommand;
  n.tbButton = s->Buttons[size_t(i)].B;
  SendNotify(h, &n.hdr, TBN_DELETINGBUTTON);
  if (g_toolbarState.Get(h) != s || i >= int(s->Buttons.size())) return FALSE;
  s->Buttons.erase(s->Buttons.begin() + i);
  for (int* k : {&s->Hot, &s->Pressed, &s->ArrowDown}) {
    // A remembered index of the deleted button becomes -1, which also ends a press on it, and
    // later ones move down: with Hot at 3, deleting 1 gives 2.
    if (*k == i) *k = -1;
    else if (*k > i) --*k;
  }
  Changed(h, s);
  return TRUE;
}

LRESULT GetButton(TTbState* s, int i, TBBUTTON* out) {
  if (i < 0 || i >= int(s->Buttons.size()) || !out) return FALSE;
  FillButton(s, i, out);
  return TRUE;
}

// TB_GETBUTTONINFOA: the button's index, -1 when there is none.
LRESULT GetButtonInfo(HWND h, TTbState* s, int i, TBBUTTONINFOA* bi) {
  TTbButton& b = s->Buttons[size_t(i)];
  DWORD m = bi->dwMask;
  if (m & TBIF_COMMAND) bi->idCommand = b.B.idCommand;
  if (m & TBIF_IMAGE) bi->iImage = b.B.iBitmap;
  if (m & TBIF_STATE) bi->fsState = b.B.fsState;
  if (m & TBIF_STYLE) bi->fsStyle = b.B.fsStyle;
  if (m & TBIF_LPARAM) bi->lParam = b.B.dwData;
  if (m & TBIF_SIZE) {
    // Reports the width in use, including the arrow, and not the value set through TBIF_SIZE.
    Layout(h, s);
    bi->cx = WORD(b.Rect.right - b.Rect.left);
  }
  if ((m & TBIF_TEXT) && bi->pszText && bi->cchText > 0) {
    // cchText includes the terminating zero, so a buffer of 5 receives at most 4 bytes of text.
    size_t n = std::min(b.Text->size(), size_t(bi->cchText - 1));
    n = FloorChar(*b.Text, n);
    std::memcpy(bi->pszText, b.Text->data(), n);
    bi->pszText[n] = 0;
  }
  return i;
}

// Takes over the fields named in dwMask. Style comes before state, so that a button turned into a
// check-group button by the same call already unchecks its neighbours.
LRESULT SetButtonInfo(HWND h, TTbState* s, int i, const TBBUTTONINFOA* bi) {
  TTbButton& b = s->Buttons[size_t(i)];
  DWORD m = bi->dwMask;
  if (m & TBIF_COMMAND) b.B.idCommand = bi->idCommand;
  if (m & TBIF_IMAGE) b.B.iBitmap = bi->iImage;
  if (m & TBIF_LPARAM) b.B.dwData = bi->lParam;
  if (m & TBIF_STYLE) b.B.fsStyle = bi->fsStyle;
  if (m & TBIF_SIZE) b.Cx = bi->cx;
  if (m & TBIF_TEXT) {
    *b.Text = bi->pszText ? bi->pszText : "";
    // Text set here is the button's own and has no connection to the string pool.
    b.B.iString = bi->pszText ? INT_PTR(b.Text->c_str()) : -1;
  }
  if (m & TBIF_STATE) {
    BYTE old = b.B.fsState;
    // Clears all bits and then sets the new ones, because SetStateBits changes bits in one
    // direction per call.
    SetStateBits(h, s, i, BYTE(~0), false);
    SetStateBits(h, s, i, bi->fsState, true);
    if ((old ^ bi->fsState) & TBSTATE_HIDDEN) s->Dirty = true;
  }
  Changed(h, s);
  return TRUE;
}

// TB_GETBUTTONINFOA and TB_SETBUTTONINFOA: the button by index (TBIF_BYINDEX) or by command.
LRESULT ButtonInfo(HWND h, TTbState* s, bool get, WPARAM w, TBBUTTONINFOA* bi) {
  // Reading returns an index, where 0 is a valid answer, so failure has to be -1; setting returns
  // a plain FALSE.
  LRESULT fail = get ? -1 : FALSE;
  if (!bi || bi->cbSize != sizeof(TBBUTTONINFOA)) return fail;
  int i = (bi->dwMask & TBIF_BYINDEX) ? int(w) : IndexOfCommand(s, int(w));
  if (i < 0 || i >= int(s->Buttons.size())) return fail;
  return get ? GetButtonInfo(h, s, i, bi) : SetButtonInfo(h, s, i, bi);
}

// With a null buffer it returns just the length, so a caller can ask for the size first. The
// buffer must hold that length plus the terminating zero, as no size is passed along.
LRESULT GetButtonText(TTbState* s, int i, char* out) {
  if (i < 0) return -1;
  const std::string& t = *s->Buttons[size_t(i)].Text;
  if (out) std::memcpy(out, t.c_str(), t.size() + 1);
  return LRESULT(t.size());
}

// TB_ADDSTRINGA: strings one after another, ended by an empty one; the first one's index.
LRESULT AddStrings(TTbState* s, WPARAM w, LPARAM l) {
  if (w || !l) return -1;  // strings from resources do not exist here
  const char* p = reinterpret_cast<const char*>(l);
  int first = int(s->Strings.size());
  // The list needs a second zero after its last string, as that ends the loop. Adding Cut and Copy
  // to a pool of two strings returns 2 and leaves four.
  do {
    s->Strings.emplace_back(p);
    p += std::strlen(p) + 1;
  } while (*p);
  return first;
}

// Hands the previous list back to the caller without destroying it. Removing the list with null
// keeps the last image size, so the buttons do not shrink.
LRESULT SetImageList(HWND h, TTbState* s, LPARAM l) {
  HIMAGELIST old = s->Images;
  s->Images = reinterpret_cast<HIMAGELIST>(l);
  if (s->Images) {
    s->BmpW = s->Images->ImageWidth();
    s->BmpH = s->Images->ImageHeight();
  }
  Changed(h, s);
  return LRESULT(old);
}

LRESULT GetRect(HWND h, TTbState* s, int i, RECT* r) {
  if (i < 0 || i >= int(s->Buttons.size()) || !r) return FALSE;
  Layout(h, s);
  if (Hidden(s->Buttons[size_t(i)])) return FALSE;
  *r = s->Buttons[size_t(i)].Rect;
  return TRUE;
}

LRESULT HitTestPoint(HWND h, TTbState* s, const POINT* at) {
  if (!at) return -1;
  POINT p = *at;
  int i = HitButton(h, s, p);
  // A separator is reported as a negative number: one at index 2 gives -3.
  if (i >= 0) return IsSep(s->Buttons[size_t(i)]) ? -1 - i : i;
  // outside every button: -1 - the nearest button to the left (or the first)
  int near = 0;
  // Compares the horizontal position only. Rectangles run from left to right, so the last match is
  // the nearest one.
  for (int k = 0; k < int(s->Buttons.size()); ++k)
    if (!Hidden(s->Buttons[size_t(k)]) && s->Buttons[size_t(k)].Rect.left <= p.x) near = k;
  return -1 - near;
}

// Returns the previous hot index, also when the owner refuses the change. Separators, hidden
// buttons and indexes past the end mean no hot button.
LRESULT SetHotItem(HWND h, TTbState* s, int i) {
  int old = s->Hot;
  if (i >= int(s->Buttons.size()) || (i >= 0 && (IsSep(s->Buttons[size_t(i)]) || Hidden(s->Buttons[size_t(i)])))) i = -1;
  SetHot(h, s, i, 0);
  return old;
}

LRESULT SetExtendedStyle(HWND h, TTbState* s, LPARAM l) {
  DWORD old = s->ExStyle;
  // The arrow style among these bits changes button widths, hence the full layout afterwards.
  s->ExStyle = DWORD(l);
  Changed(h, s);
  return old;
}

// The state bit a TB_ENABLEBUTTON..TB_MARKBUTTON or TB_ISBUTTON... message sets or reads.
BYTE StateBitOf(UINT msg) {
  switch (msg) {
    case TB_ENABLEBUTTON: case TB_ISBUTTONENABLED: return TBSTATE_ENABLED;
    case TB_CHECKBUTTON: case TB_ISBUTTONCHECKED: return TBSTATE_CHECKED;
    case TB_PRESSBUTTON: case TB_ISBUTTONPRESSED: return TBSTATE_PRESSED;
    case TB_HIDEBUTTON: case TB_ISBUTTONHIDDEN: return TBSTATE_HIDDEN;
    case TB_INDETERMINATE: case TB_ISBUTTONINDETERMINATE: return TBSTATE_INDETERMINATE;
    // TB_MARKBUTTON and TB_ISBUTTONHIGHLIGHTED end up here.
    default: return TBSTATE_MARKED;
  }
}

LRESULT SetState(HWND h, TTbState* s, int i, BYTE want) {
  if (i < 0) return FALSE;
  // Clears what is not wanted, then sets what is. Bits that are on before and after are not
  // touched in between, so a button that stays visible is not hidden for a moment.
  SetStateBits(h, s, i, BYTE(~want), false);
  SetStateBits(h, s, i, want, true);
  return TRUE;
}

LRESULT OnSetFont(HWND h, TTbState* s, WPARAM w, LPARAM l) {
  LRESULT answer;
  HandleFont(h, WM_SETFONT, w, l, &answer);
  // A new font changes text widths, so the layout is outdated even if the caller did not ask for a
  // redraw in the low word of l.
  s->Dirty = true;
  if (LOWORD(l)) InvalidateRect(h, nullptr, TRUE);
  return answer;
}

void OnMouseLeave(HWND h, TTbState* s) {
  s->Leaving = false;
  // During a press the hot button is kept, since the mouse is captured and may come back.
  if (s->Pressed < 0) SetHot(h, s, -1, HICF_MOUSE);
}

LRESULT SetBitmapSize(HWND h, TTbState* s, LPARAM l) {
  s->BmpW = std::max(0, int(LOWORD(l)));
  s->BmpH = std::max(0, int(HIWORD(l)));
  Changed(h, s);
  return TRUE;
}

LRESULT SetButtonSize(HWND h, TTbState* s, LPARAM l) {
  // A lower limit for the common size: 20 for buttons that need 23 still gives 23, and 0 leaves
  // the size to the content.
  s->SetW = LOWORD(l);
  s->SetH = HIWORD(l);
  Changed(h, s);
  return TRUE;
}

// The common size from the layout. Buttons with BTNS_AUTOSIZE, an own width or an arrow can differ
// from it.
LRESULT GetButtonSize(HWND h, TTbState* s) {
  Layout(h, s);
  return LRESULT(MAKELONG(WORD(s->BtnW), WORD(s->BtnH)));
}

const TBBUTTON* ButtonsOf(LPARAM l) { return reinterpret_cast<const TBBUTTON*>(l); }

// The button with command id w, -1 when there is none.
int ByCommand(TTbState* s, WPARAM w) { return IndexOfCommand(s, int(w)); }

// TB_ENABLEBUTTON and the like: sets or clears the state bit msg stands for on button i.
LRESULT ChangeStateBit(HWND h, TTbState* s, int i, UINT msg, bool on) {
  if (i < 0) return FALSE;
  SetStateBits(h, s, i, StateBitOf(msg), on);
  return TRUE;
}

// TB_ISBUTTONENABLED and the like.
LRESULT HasStateBit(const TTbState* s, int i, UINT msg) {
  // Returns the bit itself and not 1, so callers should test for nonzero. An unknown command reads
  // as 0.
  return i < 0 ? 0 : s->Buttons[size_t(i)].B.fsState & StateBitOf(msg);
}

LRESULT GetState(const TTbState* s, int i) { return i < 0 ? -1 : s->Buttons[size_t(i)].B.fsState; }

}  // namespace

LRESULT ToolbarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TTbState* s = g_toolbarState.Enter(h, msg, w, l, &answer, false);
  // Without a state there is nothing to work on, and Enter has already supplied the result.
  if (!s) return answer;
  switch (msg) {
    case WM_SETFONT: return OnSetFont(h, s, w, l);
    case WM_GETFONT: HandleFont(h, msg, w, l, &answer); return answer;
    // Paint fills the background itself; erasing it beforehand would make the toolbar flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_STYLECHANGED: Changed(h, s); return 0;
    case WM_LBUTTONDOWN: OnLeftDown(h, s, l); return 0;
    // The second press of a fast double click arrives as this message. Treated as a normal press,
    // it makes both clicks count.
    case WM_LBUTTONDBLCLK: OnLeftDown(h, s, l); return 0;
    case WM_MOUSEMOVE: OnMouseMove(h, s, l); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(h, s); return 0;
    case WM_LBUTTONUP: OnLeftUp(h, s, l); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(h, s, reinterpret_cast<HWND>(l)); return 0;
    case TB_BUTTONSTRUCTSIZE: s->StructSize = UINT(w); return 0;
    case TB_ADDBUTTONSA: return AddButtons(h, s, w, ButtonsOf(l));
    // A negative position appends the button.
    case TB_INSERTBUTTONA: return Insert(h, s, int(w) < 0 ? int(s->Buttons.size()) : int(w), ButtonsOf(l));
    case TB_DELETEBUTTON: return DeleteButton(h, s, int(w));
    case TB_BUTTONCOUNT: return LRESULT(s->Buttons.size());
    case TB_GETBUTTON: return GetButton(s, int(w), reinterpret_cast<TBBUTTON*>(l));
    case TB_COMMANDTOINDEX: return ByCommand(s, w);
    case TB_GETBUTTONINFOA: return ButtonInfo(h, s, true, w, reinterpret_cast<TBBUTTONINFOA*>(l));
    case TB_SETBUTTONINFOA: return ButtonInfo(h, s, false, w, reinterpret_cast<TBBUTTONINFOA*>(l));
    case TB_GETBUTTONTEXTA: return GetButtonText(s, ByCommand(s, w), reinterpret_cast<char*>(l));
    case TB_ADDSTRINGA: return AddStrings(s, w, l);
    case TB_SETIMAGELIST: return SetImageList(h, s, l);
    case TB_GETIMAGELIST: return LRESULT(s->Images);
    case TB_SETBITMAPSIZE: return SetBitmapSize(h, s, l);
    case TB_SETBUTTONSIZE: return SetButtonSize(h, s, l);
    case TB_GETBUTTONSIZE: return GetButtonSize(h, s);
    case TB_AUTOSIZE: AutoSize(h, s); return 0;
    case TB_GETITEMRECT: return GetRect(h, s, int(w), reinterpret_cast<RECT*>(l));
    case TB_GETRECT: return GetRect(h, s, ByCommand(s, w), reinterpret_cast<RECT*>(l));
    case TB_HITTEST: return HitTestPoint(h, s, reinterpret_cast<const POINT*>(l));
    case TB_GETHOTITEM: return s->Hot;
    case TB_SETHOTITEM: return SetHotItem(h, s, int(w));
    case TB_SETEXTENDEDSTYLE: return SetExtendedStyle(h, s, l);
    case TB_GETEXTENDEDSTYLE: return s->ExStyle;
    case TB_SETSTYLE: SetWindowLongA(h, GWL_STYLE, LONG(l)); Changed(h, s); return 0;
    case TB_GETSTYLE: return StyleOf(h);
    case TB_ENABLEBUTTON: case TB_CHECKBUTTON: case TB_PRESSBUTTON: case TB_HIDEBUTTON:
    case TB_INDETERMINATE: case TB_MARKBUTTON: return ChangeStateBit(h, s, ByCommand(s, w), msg, LOWORD(l) != 0);
    case TB_ISBUTTONENABLED: case TB_ISBUTTONCHECKED: case TB_ISBUTTONPRESSED: case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: case TB_ISBUTTONHIGHLIGHTED: return HasStateBit(s, ByCommand(s, w), msg);
    case TB_GETSTATE: return GetState(s, ByCommand(s, w));
    case TB_SETSTATE: return SetState(h, s, ByCommand(s, w), BYTE(LOWORD(l)));
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl
