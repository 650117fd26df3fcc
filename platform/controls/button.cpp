// "BUTTON": push buttons, check boxes (two and three states), radio buttons and group boxes.
#include "platform/controls/internal.h"

namespace ctl {
namespace {

// What one button window remembers between messages. The kind is not kept here: ButtonKind reads
// it from the window style, which BM_SETSTYLE can change.
struct TButtonState {
  UINT Check = BST_UNCHECKED;
  bool Pushed = false;    // drawn pressed (mouse held inside, space held, BM_SETSTATE)
  bool Tracking = false;  // the left button went down on us and is still held
  // Set by the key-down of space and cleared by its release or by losing the focus, so a key-up
  // whose press went to another window clicks nothing.
  bool SpaceDown = false;
  bool Focus = false;
  HANDLE Image = nullptr;
};
TStateMap<TButtonState> g_buttonState;

// The kind is a number held in the low style bits, not a set of flags, so it is compared with ==
// and never tested bit by bit.
DWORD ButtonKind(HWND h) { return StyleOf(h) & BS_TYPEMASK; }
// Owner-drawn buttons count as push buttons too, so Paint and ButtonGetDlgCode must test for
// BS_OWNERDRAW before they ask this.
bool IsPush(DWORD k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_OWNERDRAW; }
bool IsRadio(DWORD k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// Repaints only when the look changes: mouse moves inside a held button and repeats of the space
// key cost no drawing.
void SetPushed(HWND h, TButtonState* s, bool v) {
  if (s->Pushed == v) return;
  s->Pushed = v;
  InvalidateRect(h, nullptr, TRUE);
}

// Unchecks the other auto radio buttons of the group (the siblings between WS_GROUP marks).
void UncheckGroup(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  HWND first = h;
  // Walks back to the sibling that opens the group. Without any WS_GROUP mark it ends at the
  // parent's first child.
  while (!(StyleOf(first) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    // The opening control carries WS_GROUP itself, hence the exception for first; the next mark
    // belongs to the following group.
    if (w != first && (StyleOf(w) & WS_GROUP)) break;
    if (w == h) continue;
    // Asking by message also finds radio buttons of other window classes. The style test after it
    // spares the non-automatic ones, whose check is the program's to set.
    if (SendMessageA(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if ((StyleOf(w) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

// Performs a completed click. The automatic kinds change their check first, so a parent that asks
// for it in BN_CLICKED reads the new value; the other kinds only notify.
void Clicked(HWND h, TButtonState* s) {
  DWORD k = ButtonKind(h);
  if (k == BS_AUTOCHECKBOX) {
    SendMessageA(h, BM_SETCHECK, s->Check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (k == BS_AUTO3STATE) {
    // Cycles unchecked 0, checked 1, indeterminate 2 and back: (2 + 1) % 3 = 0.
    SendMessageA(h, BM_SETCHECK, (s->Check + 1) % 3, 0);
  } else if (k == BS_AUTORADIOBUTTON) {
    SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
    UncheckGroup(h);
  }
  // Comes last because the parent's handler may destroy the button; the callers do not use s after
  // Clicked returns.
  Notify(h, BN_CLICKED);
}

// Measures the text and places the block itself. With a 23 pixel high r and 13 pixel high text the
// top lies 5 pixels down. Text wider than r is not cut off, as DT_NOCLIP is set; centred, it
// sticks out on both sides.
void DrawLabel(HWND h, HDC dc, RECT r, UINT format, bool focus) {
  std::string text = WindowText(h);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  // DT_CALCRECT overwrites the rectangle it is given, so it works on a copy.
  RECT calc = r;
  DrawTextA(dc, text.c_str(), -1, &calc, format | DT_CALCRECT);
  int w = calc.right - calc.left, hgt = calc.bottom - calc.top;
  RECT t = r;
  if (format & DT_CENTER) t.left = r.left + (r.right - r.left - w) / 2;
  t.right = t.left + w;
  t.top = r.top + (r.bottom - r.top - hgt) / 2;
  t.bottom = t.top + hgt;
  DrawTextA(dc, text.c_str(), -1, &t, (format & ~UINT(DT_VCENTER | DT_SINGLELINE)) | DT_NOCLIP);
  if (focus && !text.empty()) {
    InflateRect(&t, 1, 1);
    DrawFocusRect(dc, &t);
  }
}

// Draws the whole button from its style and state. The font is put back at the end since the
// device context belongs to the caller.
void Paint(HWND h, HDC dc, TButtonState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  DWORD style = StyleOf(h);
  DWORD k = style & BS_TYPEMASK;
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  if (k == BS_OWNERDRAW) {
    SendDrawItem(h, ODT_BUTTON, 0,
                 (s->Pushed ? ODS_SELECTED : 0) | (s->Focus ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED), dc, rc);
  } else if (IsPush(k) || (style & BS_PUSHLIKE)) {
    HBRUSH br = CtlColor(h, dc, WM_CTLCOLORBTN);
    FillRect(dc, &rc, br);
    RECT f = rc;
    // The default button gets a black outline, and its face shrinks by one pixel to leave that
    // outline visible.
    if (k == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &f, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&f, -1, -1);
    }
    // A check box or radio button with BS_PUSHLIKE stays down as long as it is checked, not just
    // while it is held.
    bool down = s->Pushed || ((style & BS_PUSHLIKE) && s->Check == BST_CHECKED);
    DrawFrameControl(dc, &f, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    RECT t = f;
    InflateRect(&t, -4, -3);
    if (down) OffsetRect(&t, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(h, dc, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false);
    if (s->Focus) {
      RECT fr = f;
      InflateRect(&fr, -3, -3);
      DrawFocusRect(dc, &fr);
    }
  } else if (k == BS_GROUPBOX) {
    // only the frame and the caption: the inside shows the controls the box groups
    HBRUSH br = CtlColor(h, dc, WM_CTLCOLORSTATIC);
    // The top edge runs through the middle of the caption: a line height of 16 lowers the frame by
    // 8.
    int lh = LineHeight(dc);
    RECT frame = rc;
    frame.top += lh / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    std::string text = WindowText(h);
    if (!text.empty()) {
      RECT t{8, 0, rc.right - 8, lh};
      RECT calc = t;
      DrawTextA(dc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
      // Opens a gap in the frame for the caption. A text 50 pixels wide ends at 58, so the ground
      // is filled from 6 to 60 and the text starts at 8. A long caption is cut 8 pixels before the
      // right edge.
      t.right = std::min<LONG>(t.right, calc.right + 2);
      t.left -= 2;
      FillRect(dc, &t, br);
      t.left += 2;
      SetBkMode(dc, TRANSPARENT);
      if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextA(dc, text.c_str(), -1, &t, DT_SINGLELINE);
    }
  } else {
    HBRUSH br = CtlColor(h, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rc, br);
    const int box = 13;
    bool leftText = style & BS_LEFTTEXT;
    RECT b;
    // Centres the mark vertically: in a client height of 21 the box reaches from 4 to 17.
    b.top = (rc.bottom - box) / 2;
    b.bottom = b.top + box;
    b.left = leftText ? rc.right - box : 0;
    b.right = b.left + box;
    UINT st = IsRadio(k) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (s->Check != BST_UNCHECKED) st |= DFCS_CHECKED;
    if (s->Pushed) st |= DFCS_PUSHED;
    if (!IsWindowEnabled(h)) st |= DFCS_INACTIVE;
    if (s->Check == BST_INDETERMINATE && !IsRadio(k)) {
      // the grey third state: the mark on a grey face
      FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT);
      RECT m = b;
      // Leaves a 5 by 5 mark in the middle of the 13 pixel box.
      InflateRect(&m, -4, -4);
      FillRect(dc, &m, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      DrawFrameControl(dc, &b, DFC_BUTTON, st);
    }
    RECT t = rc;
    if (leftText) t.right = b.left - 4;
    else t.left = b.right + 4;
    DrawLabel(h, dc, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE, s->Focus);
  }
  SelectObject(dc, oldFont);
}

// The message handlers; k is the button's kind (BS_PUSHBUTTON, BS_CHECKBOX, ...).

LRESULT ButtonGetDlgCode(DWORD k) {
  // The dialog manager steers the keyboard and the default button by these answers, and
  // UncheckGroup recognises radio buttons by DLGC_RADIOBUTTON.
  if (k == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (k == BS_OWNERDRAW) return DLGC_BUTTON;  // never made the default by the dialog manager
  if (IsPush(k)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return DLGC_BUTTON;
}

LRESULT ButtonLButtonDown(HWND h, TButtonState* s, DWORD k, bool doubleClick) {
  if (k == BS_GROUPBOX) return 0;
  // The double click is reported in addition to the press: tracking starts as usual, so the
  // release can still send BN_CLICKED.
  if (doubleClick && (IsRadio(k) || k == BS_OWNERDRAW)) Notify(h, BN_DOUBLECLICKED);
  // With the capture the button also hears moves and the release outside its own area.
  SetCapture(h);
  if (GetFocus() != h) SetFocus(h);
  s->Tracking = true;
  SetPushed(h, s, true);
  return 0;
}

LRESULT ButtonMouseMove(HWND h, TButtonState* s, LPARAM l) {
  if (s->Tracking && GetCapture() == h) {
    RECT rc;
    GetClientRect(h, &rc);
    // Dragging out lets the button rise and dragging back presses it again. Pushed thus tells at
    // the release whether the mouse is inside.
    SetPushed(h, s, PtInRect(&rc, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}));
  }
  return 0;
}

LRESULT ButtonLButtonUp(HWND h, TButtonState* s) {
  if (s->Tracking) {
    // Pushed is read before SetPushed clears it. Tracking falls before ReleaseCapture, whose
    // WM_CAPTURECHANGED then finds nothing to cancel.
    bool fire = s->Pushed;
    s->Tracking = false;
    SetPushed(h, s, false);
    if (GetCapture() == h) ReleaseCapture();
    if (fire) Clicked(h, s);
  }
  return 0;
}

LRESULT ButtonCaptureChanged(HWND h, TButtonState* s, LPARAM l) {
  // Another window took the capture: the press is dropped without a click.
  if (s->Tracking && reinterpret_cast<HWND>(l) != h) {
    s->Tracking = false;
    SetPushed(h, s, false);
  }
  return 0;
}

// Space pushes the button and its release clicks it; false for the keys the button leaves alone.
bool ButtonSpaceDown(HWND h, TButtonState* s, DWORD k, WPARAM w) {
  if (w != VK_SPACE || k == BS_GROUPBOX) return false;
  s->SpaceDown = true;
  SetPushed(h, s, true);
  return true;
}

bool ButtonSpaceUp(HWND h, TButtonState* s, WPARAM w) {
  if (w != VK_SPACE || !s->SpaceDown) return false;
  s->SpaceDown = false;
  SetPushed(h, s, false);
  Clicked(h, s);
  return true;
}

LRESULT ButtonSetFocus(HWND h, TButtonState* s) {
  s->Focus = true;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, BN_SETFOCUS);
  return 0;
}

LRESULT ButtonKillFocus(HWND h, TButtonState* s) {
  // Losing the focus abandons a press by mouse or space without a click. The state is settled
  // before the parent is told.
  s->Focus = false;
  s->SpaceDown = false;
  if (s->Tracking && GetCapture() == h) ReleaseCapture();
  s->Tracking = false;
  s->Pushed = false;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, BN_KILLFOCUS);
  return 0;
}

LRESULT ButtonSetText(HWND h, WPARAM w, LPARAM l) {
  // The default procedure stores the text first, so that the repaint shows the new one.
  LRESULT r = DefWindowProcA(h, WM_SETTEXT, w, l);
  InvalidateRect(h, nullptr, TRUE);
  return r;
}

// Brings the value into the range the kind allows: 5 becomes checked, and 2 becomes checked unless
// the button has three states. The parent is not notified here; only Clicked does that.
LRESULT ButtonSetCheck(HWND h, TButtonState* s, DWORD k, WPARAM w) {
  UINT v = UINT(w);
  if (v > BST_INDETERMINATE) v = BST_CHECKED;
  if (v == BST_INDETERMINATE && k != BS_3STATE && k != BS_AUTO3STATE) v = BST_CHECKED;
  // A plain push button has no check to hold.
  if (IsPush(k) && !(StyleOf(h) & BS_PUSHLIKE)) return 0;
  if (s->Check != v) {
    s->Check = v;
    InvalidateRect(h, nullptr, TRUE);
  }
  // a checked radio button is the one Tab stops at
  if (IsRadio(k)) {
    DWORD st = StyleOf(h);
    SetWindowLongA(h, GWL_STYLE, LONG(v == BST_CHECKED ? (st | WS_TABSTOP) : (st & ~DWORD(WS_TABSTOP))));
  }
  return 0;
}

LRESULT ButtonSetStyle(HWND h, WPARAM w, LPARAM l) {
  DWORD st = StyleOf(h);
  // Replaces just the kind; WS_GROUP, WS_TABSTOP and the other style bits survive.
  SetWindowLongA(h, GWL_STYLE, LONG((st & ~BS_TYPEMASK) | (DWORD(w) & BS_TYPEMASK)));
  if (LOWORD(l)) InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT ButtonClick(HWND h, TButtonState* s, DWORD k) {
  // A click by message goes straight to Clicked, with no pressed look and no change of focus.
  if (IsWindowEnabled(h) && k != BS_GROUPBOX) Clicked(h, s);
  return 0;
}

LRESULT ButtonSetImage(HWND h, TButtonState* s, LPARAM l) {
  // The former handle goes back to the caller and is not freed here.
  HANDLE old = s->Image;
  s->Image = reinterpret_cast<HANDLE>(l);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(old);
}

}  // namespace

LRESULT ButtonProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TButtonState* s = g_buttonState.Enter(h, msg, w, l, &answer);
  // Enter supplies either the window's state or, when there is none, the finished answer to the
  // message.
  if (!s) return answer;
  DWORD k = ButtonKind(h);
  switch (msg) {
    // Lets the mouse through to the controls that lie inside the group box.
    case WM_NCHITTEST: if (k == BS_GROUPBOX) return HTTRANSPARENT; break;
    // Claims the background as erased, since Paint lays the ground itself where it needs one; this
    // avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_GETDLGCODE: return ButtonGetDlgCode(k);
    case WM_LBUTTONDOWN: return ButtonLButtonDown(h, s, k, false);
    case WM_LBUTTONDBLCLK: return ButtonLButtonDown(h, s, k, true);
    case WM_MOUSEMOVE: return ButtonMouseMove(h, s, l);
    case WM_LBUTTONUP: return ButtonLButtonUp(h, s);
    case WM_CAPTURECHANGED: return ButtonCaptureChanged(h, s, l);
    case WM_KEYDOWN: if (ButtonSpaceDown(h, s, k, w)) return 0; break;
    case WM_KEYUP: if (ButtonSpaceUp(h, s, w)) return 0; break;
    case WM_CHAR: return 0;
    case WM_SETFOCUS: return ButtonSetFocus(h, s);
    case WM_KILLFOCUS: return ButtonKillFocus(h, s);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETTEXT: return ButtonSetText(h, w, l);
    case BM_GETCHECK: return s->Check;
    case BM_SETCHECK: return ButtonSetCheck(h, s, k, w);
    // Check, pressed and focus share one number: checked 1, pushed 4 and focused 8 give 13.
    case BM_GETSTATE: return s->Check | (s->Pushed ? BST_PUSHED : 0) | (s->Focus ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(h, s, w != 0); return 0;
    case BM_SETSTYLE: return ButtonSetStyle(h, w, l);
    case BM_CLICK: return ButtonClick(h, s, k);
    case BM_SETIMAGE: return ButtonSetImage(h, s, l);
    case BM_GETIMAGE: return LRESULT(s->Image);
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl
