// The default window procedure: non-client geometry, hit testing, the default frame,
// system commands with the modal move and size loop, and the standard message answers.
#include <algorithm>
#include <cstring>

#include "platform/user/icon.h"
#include "platform/user/drag_outline.h"
#include "platform/user/user_internal.h"

namespace user_detail {

// Border widths are tried from the widest style down. WS_CAPTION contains the WS_DLGFRAME bit, so
// a captioned window without WS_THICKFRAME gets the dialog frame's width and not the thin
// border's. The client rectangle, the caption layout, the painting and the hit test all take their
// numbers from here, so a change moves them together.
TFrameMetrics FrameOf(TWnd* w) {
  TFrameMetrics m;
  DWORD s = w->Style, x = w->ExStyle;
  if (s & WS_THICKFRAME)
    m.Border = GetSystemMetrics(SM_CXFRAME);
  else if ((s & WS_DLGFRAME) || (x & WS_EX_DLGMODALFRAME))
    m.Border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (s & WS_BORDER)
    m.Border = GetSystemMetrics(SM_CXBORDER);
  if (x & WS_EX_CLIENTEDGE) m.Edge = GetSystemMetrics(SM_CXEDGE);
  else if (x & WS_EX_STATICEDGE) m.Edge = GetSystemMetrics(SM_CXBORDER);
  // WS_CAPTION is two bits, one of them WS_BORDER. Comparing with the whole mask keeps a window
  // that merely has a border from getting a caption.
  if ((s & WS_CAPTION) == WS_CAPTION) {
    m.SmallCaption = (x & WS_EX_TOOLWINDOW) != 0;
    m.Caption = GetSystemMetrics(m.SmallCaption ? SM_CYSMCAPTION : SM_CYCAPTION);
  }
  // Child windows never get a menu bar. The bar's height is asked for the width between the
  // borders, so Border has to be set before this point.
  if (!(s & WS_CHILD) && w->Menu && w->Handle) {
    int width = (w->Rect.right - w->Rect.left) - 2 * m.Border;
    m.MenuBar = MenuBarHeight(w, width);
  }
  if (s & WS_VSCROLL) m.VScroll = GetSystemMetrics(SM_CXVSCROLL);
  if (s & WS_HSCROLL) m.HScroll = GetSystemMetrics(SM_CYHSCROLL);
  return m;
}

// Takes the window's rectangle and returns the client area in window coordinates, with the
// window's own corner as 0,0. A 300 x 200 window with a border of 4, a caption of 19, an edge of 2
// and a vertical scroll bar of 16 gives left 6, top 4 + 19 + 2 = 25, right 300 - 4 - 2 - 16 = 278
// and bottom 200 - 4 - 2 = 194.
RECT DefaultClientRect(TWnd* w, const RECT& wr) {
  TFrameMetrics m = FrameOf(w);
  RECT c{m.Border, m.Border + m.Caption, (wr.right - wr.left) - m.Border, (wr.bottom - wr.top) - m.Border};
  c.top += m.MenuBar;
  c.left += m.Edge;
  c.top += m.Edge;
  c.right -= m.Edge;
  c.bottom -= m.Edge;
  c.right -= m.VScroll;
  c.bottom -= m.HScroll;
  // A window smaller than its own frame gets an empty client area instead of one with its sides
  // crossed.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

namespace {
// Where the parts of the caption stand. A part the window lacks keeps its all-zero rectangle: the
// painting tests right > left before using one, and In() finds no point inside it.
struct TCaptionLayout {
  RECT Caption{0, 0, 0, 0};  // window coordinates
  RECT Close{0, 0, 0, 0}, Max{0, 0, 0, 0}, Min{0, 0, 0, 0}, Help{0, 0, 0, 0}, Icon{0, 0, 0, 0};
  RECT MenuBar{0, 0, 0, 0};
};

// The one place that lays out the caption, used by both DrawDefaultFrame and DefaultHitTest, so
// that a button is pressed where it is drawn. Buttons are placed from the right edge inwards, with
// `right` as the edge still free.
TCaptionLayout LayoutOf(TWnd* w) {
  TCaptionLayout l;
  TFrameMetrics m = FrameOf(w);
  int W = w->Rect.right - w->Rect.left;
  if (m.Caption) {
    // One row shorter than the caption's metric: DrawDefaultFrame paints the row left below in the
    // face colour, and DefaultHitTest still counts that row as caption.
    l.Caption = RECT{m.Border, m.Border, W - m.Border, m.Border + m.Caption - 1};
    // With a caption of 19, a border of 4 and a width of 300, buttons are 14 high and 16 wide.
    // Close takes 278 to 294, then after a gap of 2 maximise takes 260 to 276, and minimise 244 to
    // 260 directly beside it.
    int bh = m.Caption - 5, bw = bh + 2;
    int top = m.Border + 2;
    int right = W - m.Border - 2;
    if (w->Style & WS_SYSMENU) {
      l.Close = RECT{right - bw, top, right, top + bh};
      right -= bw + 2;
      // Either style brings both boxes; the one whose style is missing is drawn disabled. The help
      // button gets its place when this pair is absent, so the two never share the caption.
      if (!m.SmallCaption && (w->Style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
        l.Max = RECT{right - bw, top, right, top + bh};
        right -= bw;
        l.Min = RECT{right - bw, top, right, top + bh};
        right -= bw + 2;
      } else if (w->ExStyle & WS_EX_CONTEXTHELP) {
        l.Help = RECT{right - bw, top, right, top + bh};
        right -= bw + 2;
      }
      if (!m.SmallCaption && !(w->ExStyle & WS_EX_DLGMODALFRAME))
        l.Icon = RECT{m.Border + 2, top, m.Border + 2 + bh, top + bh};
    }
  }
  if (m.MenuBar) l.MenuBar = RECT{m.Border, m.Border + m.Caption, W - m.Border, m.Border + m.Caption + m.MenuBar};
  return l;
}

// Left and top belong to the rectangle, right and bottom do not, so neighbouring parts never both
// claim a pixel and an empty rectangle holds none.
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void FillSolid(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out the end point, so callers pass an end one pixel beyond the last one they want.
// The old pen goes back into the DC before the new one is deleted, because a pen must not be
// deleted while it is selected.
void DrawGlyphLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c, int width) {
  HPEN p = CreatePen(PS_SOLID, width, c);
  HGDIOBJ old = SelectObject(dc, ToObj(p));
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(p);
}

// Draws the raised or sunken face and then the glyph chosen by kind, 0 to 4 as labelled in the
// cases. A pushed button shifts the line glyphs one pixel right and down along with their centre.
void DrawCaptionButton(HDC dc, RECT r, int kind, bool disabled, bool pushed) {
  RECT e = r;
  DrawEdge(dc, &e, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
  COLORREF c = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
  int off = pushed ? 1 : 0;
  int cx = (r.left + r.right) / 2 + off, cy = (r.top + r.bottom) / 2 + off;
  // Half the glyph's size, at least 2 so that it stays visible on a tiny button. A button 14 high
  // gives 14 / 2 - 3 = 4, which makes the cross 2 * 4 + 1 = 9 rows high.
  int s = std::max<int>(2, (r.bottom - r.top) / 2 - 3);
  switch (kind) {
    case 0:  // close: a cross
      // Both diagonals are drawn twice, the second time one pixel to the right, which makes
      // strokes two pixels wide out of one-pixel pens.
      DrawGlyphLine(dc, cx - s, cy - s, cx + s + 1, cy + s + 1, c, 1);
      DrawGlyphLine(dc, cx - s + 1, cy - s, cx + s + 2, cy + s + 1, c, 1);
      DrawGlyphLine(dc, cx + s, cy - s, cx - s - 1, cy + s + 1, c, 1);
      DrawGlyphLine(dc, cx + s + 1, cy - s, cx - s, cy + s + 1, c, 1);
      break;
    case 1: {  // maximise: a box with a thick top
      RECT b{cx - s - 1, cy - s, cx + s + 1, cy + s + 1};
      HBRUSH br = CreateSolidBrush(c);
      FrameRect(dc, &b, br);
      RECT t{b.left, b.top, b.right, b.top + 2};
      FillRect(dc, &t, br);
      DeleteObject(br);
      break;
    }
    case 2: {  // restore: two boxes
      HBRUSH br = CreateSolidBrush(c);
      RECT b1{cx - s + 1, cy - s - 1, cx + s + 1, cy + s - 2};
      RECT b2{cx - s - 1, cy - s + 2, cx + s - 1, cy + s + 1};
      FrameRect(dc, &b1, br);
      RECT t1{b1.left, b1.top, b1.right, b1.top + 2};
      FillRect(dc, &t1, br);
      // The front box is filled with the button's face before it is framed; otherwise the lines of
      // the box behind would show through it.
      RECT inner{b2.left, b2.top, b2.right, b2.bottom};
      FillSolid(dc, inner, GetSysColor(COLOR_BTNFACE));
      FrameRect(dc, &b2, br);
      RECT t2{b2.left, b2.top, b2.right, b2.top + 2};
      FillRect(dc, &t2, br);
      DeleteObject(br);
      break;
    }
    case 3: {  // minimise: a bar at the bottom
      RECT b{cx - s, cy + s - 1, cx + s - 1, cy + s + 1};
      FillSolid(dc, b, c);
      break;
    }
    case 4: {  // help: a question mark drawn as text
      RECT t = r;
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, c);
      DrawTextA(dc, "?", 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
  }
}

// Creates a new font on each call. The caller owns it and must delete it once it is no longer
// selected in a DC.
HFONT CaptionFont(bool small) {
  NONCLIENTMETRICSA ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  return CreateFontIndirectA(small ? &ncm.lfSmCaptionFont : &ncm.lfCaptionFont);
}
}  // namespace

// Paints from the outside in: frame, caption, menu bar, client edge, scroll bars. The DC's origin
// must be the window's top left corner. The client area is not masked here: DefNcPaint excludes it
// beforehand, and DefPrint draws the client over the frame afterwards.
void DrawDefaultFrame(TWnd* w, HDC dc, bool active) {
  TFrameMetrics m = FrameOf(w);
  int W = w->Rect.right - w->Rect.left, H = w->Rect.bottom - w->Rect.top;
  RECT r{0, 0, W, H};
  // frame
  if (m.Border) {
    if ((w->Style & WS_THICKFRAME) || (w->Style & WS_DLGFRAME) || (w->ExStyle & WS_EX_DLGMODALFRAME)) {
      RECT e = r;
      // BF_ADJUST shrinks e past the raised edge, which is two pixels thick. The loop therefore
      // starts at 2 and fills the rest of the border ring by ring: a border of 4 gets two rings in
      // the face colour.
      DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_ADJUST);
      HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      for (int i = 2; i < m.Border; ++i) {
        FrameRect(dc, &e, face);
        e.left++;
        e.top++;
        e.right--;
        e.bottom--;
      }
      DeleteObject(face);
    } else {
      HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
      FrameRect(dc, &r, b);
      DeleteObject(b);
    }
  }
  TCaptionLayout l = LayoutOf(w);
  if (m.Caption) {
    RECT c = l.Caption;
    TRIVERTEX v[2];
    COLORREF c1 = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    COLORREF c2 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    // Gradient vertices carry 16 bits per channel, so the 8-bit system colours move to the high
    // byte: 0x80 becomes 0x8000.
    v[0] = TRIVERTEX{c.left, c.top, USHORT(GetRValue(c1) << 8), USHORT(GetGValue(c1) << 8), USHORT(GetBValue(c1) << 8), 0};
    v[1] = TRIVERTEX{c.right, c.bottom, USHORT(GetRValue(c2) << 8), USHORT(GetGValue(c2) << 8), USHORT(GetBValue(c2) << 8), 0};
    GRADIENT_RECT gr{0, 1};
    // If the gradient cannot be drawn, the caption is filled flat in its left-hand colour, so the
    // title still has a background.
    if (!GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H)) FillSolid(dc, c, c1);
    RECT under{c.left, c.bottom, c.right, c.bottom + 1};
    FillSolid(dc, under, GetSysColor(COLOR_BTNFACE));
    int textLeft = c.left + 4;
    if (l.Icon.right > l.Icon.left) {
      // the window's small icon (else its big one, else its class's), or a small emblem
      RECT ic = l.Icon;
      HICON icon = w->Icons[ICON_SMALL] ? w->Icons[ICON_SMALL] : w->Icons[ICON_BIG] ? w->Icons[ICON_BIG]
                 : w->Class->IconSm ? w->Class->IconSm : w->Class->Icon;
      if (!icon || !DrawIconEx(dc, ic.left, ic.top, icon, ic.right - ic.left, ic.bottom - ic.top, 0, nullptr, DI_NORMAL)) {
        FillSolid(dc, ic, RGB(0xF0, 0xA0, 0x20));
        RECT in{ic.left + 3, ic.top + 3, ic.right - 3, ic.bottom - 3};
        FillSolid(dc, in, RGB(0x20, 0x40, 0x80));
      }
      textLeft = l.Icon.right + 4;
    }
    int textRight = c.right - 2;
    // The title ends two pixels before the leftmost button. Absent buttons have to be skipped:
    // their left is 0 and would pull the title's end to -2.
    for (const RECT* b : {&l.Min, &l.Help, &l.Max, &l.Close})
      if (b->right > b->left) textRight = std::min<int>(textRight, b->left - 2);
    RECT tr{textLeft, c.top, textRight, c.bottom};
    HFONT f = CaptionFont(m.SmallCaption);
    HGDIOBJ old = SelectObject(dc, ToObj(f));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // DT_NOPREFIX shows an ampersand in a title as it is instead of underlining the next letter; a
    // title too long for the room ends in dots.
    DrawTextA(dc, w->Text.c_str(), int(w->Text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The font must leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(f);
    if (l.Close.right > l.Close.left) DrawCaptionButton(dc, l.Close, 0, (w->Class->Style & CS_NOCLOSE) != 0, false);
    // A maximised window shows the restore glyph in the same place. The hit code stays
    // HTMAXBUTTON, and DefNcButtonDown picks the command from the style.
    if (l.Max.right > l.Max.left)
      DrawCaptionButton(dc, l.Max, (w->Style & WS_MAXIMIZE) ? 2 : 1, !(w->Style & WS_MAXIMIZEBOX), false);
    if (l.Min.right > l.Min.left) DrawCaptionButton(dc, l.Min, 3, !(w->Style & WS_MINIMIZEBOX), false);
    if (l.Help.right > l.Help.left) DrawCaptionButton(dc, l.Help, 4, false, false);
  }
  if (m.MenuBar) DrawMenuBarInto(w, dc, l.MenuBar);
  // The edge surrounds the client area together with the scroll bars, below the caption and menu
  // bar. This is the same space that FrameOf's Edge takes off on all four sides in
  // DefaultClientRect.
  if (m.Edge) {
    RECT e{m.Border, m.Border + m.Caption + m.MenuBar, W - m.Border, H - m.Border};
    DrawEdge(dc, &e, (w->ExStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
  }
  DrawScrollBars(w, dc);
}

// A window's icon changed: the caption shows it, and the window manager gets the big one (else
// the small one) of a top-level window.
static void IconChanged(TWnd* w) {
  RedrawWindow(w->Handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  // Child windows have no icon with the window manager, and without a display backend there is
  // nobody to tell.
  if (w->Parent || !GetDisplayBackend()) return;
  HICON icon = w->Icons[ICON_BIG] ? w->Icons[ICON_BIG] : w->Icons[ICON_SMALL];
  int iw = 0, ih = 0;
  std::vector<uint32_t> px;
  // With no icon left, or one whose pixels cannot be read, the backend is told so with a zero size
  // and no pixels.
  if (!icon || !GetIconPixels(icon, &iw, &ih, &px)) {
    GetDisplayBackend()->WindowIcon(w->Handle, 0, 0, nullptr);
    return;
  }
  for (uint32_t& p : px) {  // straight colours, as window managers take them
    uint32_t a = p >> 24;
    // Divides the alpha back out of a premultiplied channel, rounding to nearest: a stored 64 at
    // alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids the division, and
    // the cap at 255 covers a channel larger than its alpha.
    auto un = [a](uint32_t v) { return a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0u; };
    p = a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
  }
  GetDisplayBackend()->WindowIcon(w->Handle, iw, ih, px.data());
}

// Takes a screen point, turns it into window coordinates and tests the parts in a fixed order:
// outside, window region, client, border, caption, menu bar, scroll bars. The first match wins, so
// the later tests may rely on the earlier ones having failed.
int DefaultHitTest(TWnd* w, POINT screen) {
  RECT wr = WindowRectOnScreen(w);
  POINT p{screen.x - wr.left, screen.y - wr.top};
  int W = wr.right - wr.left, H = wr.bottom - wr.top;
  if (p.x < 0 || p.y < 0 || p.x >= W || p.y >= H) return HTNOWHERE;
  if (w->WindowRgn && !PtInRegion(w->WindowRgn, p.x, p.y)) return HTNOWHERE;
  if (In(w->Client, p)) return HTCLIENT;
  TFrameMetrics m = FrameOf(w);
  if (m.Border && (p.x < m.Border || p.y < m.Border || p.x >= W - m.Border || p.y >= H - m.Border)) {
    // Only a sizable window that is not maximised offers sizing edges; on other windows the border
    // answers HTBORDER, which DefNcButtonDown ignores.
    if (!(w->Style & WS_THICKFRAME) || (w->Style & WS_MAXIMIZE)) return HTBORDER;
    // Corners reach along both sides by the caption's height plus the border, so they are easier
    // to catch than the thin frame alone. With 19 and 4 that is 23 pixels: on a window 300 wide,
    // the point 2,10 on the left edge is the top left corner, while 100,2 is the plain top edge.
    int corner = GetSystemMetrics(SM_CYCAPTION) + m.Border;
    bool left = p.x < m.Border, right = p.x >= W - m.Border, top = p.y < m.Border, bottom = p.y >= H - m.Border;
    if (top || bottom) {
      if (p.x < corner) return top ? HTTOPLEFT : HTBOTTOMLEFT;
      if (p.x >= W - corner) return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
      return top ? HTTOP : HTBOTTOM;
    }
    if (left || right) {
      if (p.y < corner) return left ? HTTOPLEFT : HTTOPRIGHT;
      if (p.y >= H - corner) return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
      return left ? HTLEFT : HTRIGHT;
    }
  }
  TCaptionLayout l = LayoutOf(w);
  // The extra row is the face-coloured line under the caption, which still drags the window.
  if (m.Caption && p.y >= l.Caption.top && p.y < l.Caption.bottom + 1) {
    if (In(l.Close, p)) return HTCLOSE;
    if (In(l.Max, p)) return HTMAXBUTTON;
    if (In(l.Min, p)) return HTMINBUTTON;
    if (In(l.Help, p)) return HTHELP;
    if (In(l.Icon, p)) return HTSYSMENU;
    return HTCAPTION;
  }
  if (m.MenuBar && In(l.MenuBar, p)) return HTMENU;
  // The space inside the edge, which the client area and the scroll bars share.
  RECT inner{m.Border + m.Edge, m.Border + m.Caption + m.MenuBar + m.Edge, W - m.Border - m.Edge,
             H - m.Border - m.Edge};
  // Each bar stops short of the other's thickness, leaving the square where they would meet to the
  // test below.
  if (m.VScroll && p.x >= inner.right - m.VScroll && p.x < inner.right && p.y >= inner.top &&
      p.y < inner.bottom - m.HScroll)
    return HTVSCROLL;
  if (m.HScroll && p.y >= inner.bottom - m.HScroll && p.y < inner.bottom && p.x >= inner.left &&
      p.x < inner.right - m.VScroll)
    return HTHSCROLL;
  // The square between the two scroll bars sizes a top-level window with a thick frame:
  // DefNcButtonDown treats HTGROWBOX as the bottom right corner.
  if (m.VScroll && m.HScroll && p.x >= inner.right - m.VScroll && p.y >= inner.bottom - m.HScroll)
    return (w->Style & WS_THICKFRAME) && !w->Parent ? HTGROWBOX : HTNOWHERE;
  return HTBORDER;
}

namespace {
// DefSysKeyDown sets it, DefSysKeyUp reads and clears it, and DefSysChar and ForgetAltAlone clear
// it in between.
bool g_altAlone = false;  // Alt went down and no other key came since
}  // namespace

// Lets code elsewhere that uses up a key or click during Alt keep the coming release of Alt from
// entering the menu bar.
void ForgetAltAlone() { g_altAlone = false; }

namespace {

// Limits a window size to what the window allows. The system's limits are filled in first and
// WM_GETMINMAXINFO then lets the window change them in place. The upper bound is raised to the
// lower one where needed, because std::clamp requires ordered bounds: with a minimum of 200 and a
// maximum of 100 the result is 200.
void ClampTrack(TWnd* w, int* cx, int* cy) {
  MINMAXINFO mmi;
  RECT work = WorkAreaOf(w);
  mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  mmi.ptMaxPosition = POINT{work.left, work.top};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  Send(w->Handle, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
  *cx = std::clamp<int>(*cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
  *cy = std::clamp<int>(*cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
}

// Covers client and non-client mouse messages alike, since a loop that holds the mouse must not
// let either kind through to the windows.
bool IsMouseMsg(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The property's presence is the whole flag; SetWindowDragOutline puts it on a window and takes it
// off.
const char* const kDragOutlineProp = "OrvalinDragOutline";

// An outline is used when the system setting for full-window dragging is off, or when this window
// asked for one. If the setting cannot be read, full stays TRUE.
bool DragsWithOutline(HWND hwnd) {
  BOOL full = TRUE;
  SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  return !full || GetPropA(hwnd, kDragOutlineProp) != nullptr;
}

// The outline of R (parent client coordinates for a child window) above the whole desktop.
void ShowOutlineOfDrag(HWND hwnd, RECT r) {
  // A child's rectangle is in its parent's client coordinates, while the outline is drawn in
  // screen coordinates. The RECT is mapped as its two corner points.
  if (HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr)
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&r), 2);
  ShowDragOutline(r);
}

// The modal move or size loop: follows the mouse until the left button is released
// (or Escape puts the window back).
void MoveSizeLoop(HWND hwnd, UINT cmd, POINT start) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return;
  int hit = int(cmd & 0x0F);
  bool moving = (cmd & 0xFFF0) == SC_MOVE;
  // GetKeyState is negative while the key is down. Without this test a button released before the
  // loop began would leave the window stuck to the mouse.
  if (GetKeyState(VK_LBUTTON) >= 0) return;  // no button held: nothing to follow
  // Every mouse step starts again from this rectangle plus the whole distance from the press, not
  // from the previous step. Dragging beyond the size limit and back therefore brings the edge
  // under the mouse again.
  RECT orig = w->Rect;
  const bool outline = DragsWithOutline(hwnd);
  RECT last = orig;  // where the outline stands (parent coordinates for a child)
  Send(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  bool done = false;
  // Messages sent or dispatched in the loop can destroy the window, so the handle is looked up
  // again before w is used.
  while (!done && FromHandle(hwnd)) {
    MSG m;
    // WM_QUIT ends this inner loop; it is posted again so that the application's own message loop
    // sees it too.
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (IsMouseMsg(m.message)) {
      POINT pt = m.pt;
      // The release runs through the move code below once more, so the window ends at the release
      // point. With an outline, this is the step that actually moves the window.
      if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) done = true;
      if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE || done) {
        if (!(w = FromHandle(hwnd))) break;
        int dx = pt.x - start.x, dy = pt.y - start.y;
        RECT r = orig;
        if (w->Parent) {
          // child windows move in their parent's client coordinates; deltas are the same
        }
        if (moving) {
          OffsetRect(&r, dx, dy);
          // The window gets the rectangle by address and may change it before it is used.
          Send(hwnd, WM_MOVING, 0, LPARAM(&r));
        } else {
          int code = hit;  // 1 left, 2 right, 3 top, 4 topleft, 5 topright, 6 bottom, 7 bottomleft, 8 bottomright
          if (code == 1 || code == 4 || code == 7) r.left += dx;
          if (code == 2 || code == 5 || code == 8) r.right += dx;
          if (code == 3 || code == 4 || code == 5) r.top += dy;
          if (code == 6 || code == 7 || code == 8) r.bottom += dy;
          int cx = r.right - r.left, cy = r.bottom - r.top;
          if (!w->Parent) ClampTrack(w, &cx, &cy);
          // After limiting the size, the edge opposite the dragged one is the anchor. Dragging the
          // left edge of a window from 100 to 300 by +150 leaves a width of 50; a minimum of 112
          // then sets left to 300 - 112 = 188, and right stays at 300.
          if (code == 1 || code == 4 || code == 7) r.left = r.right - cx; else r.right = r.left + cx;
          if (code == 3 || code == 4 || code == 5) r.top = r.bottom - cy; else r.bottom = r.top + cy;
          Send(hwnd, WM_SIZING, WPARAM(code), LPARAM(&r));
        }
        // While the button is held only the outline moves, and its place is remembered for Enter.
        // On release, or when no outline is used, the window itself is moved.
        if (outline && !done) {
          last = r;
          ShowOutlineOfDrag(hwnd, r);
        } else if (FromHandle(hwnd)) {
          if (outline) HideDragOutline();
          SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
        }
      }
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      if (outline) HideDragOutline();
      SetWindowPos(hwnd, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
      // Enter keeps what the outline shows
      if (outline && FromHandle(hwnd)) {
        HideDragOutline();
        SetWindowPos(hwnd, nullptr, last.left, last.top, last.right - last.left, last.bottom - last.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    // Losing the capture, for example through WM_CANCELMODE, ends the drag with the window where
    // it stands.
    if (GetCapture() != hwnd) break;
  }
  // Every way out of the loop comes through here, so WM_ENTERSIZEMOVE is matched by
  // WM_EXITSIZEMOVE as long as the window still exists.
  if (outline) HideDragOutline();
  if (GetCapture() == hwnd) ReleaseCapture();
  if (FromHandle(hwnd)) Send(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// The move or size loop steered by keys (SC_MOVE/SC_SIZE from the system menu): arrows move the
// window, or the edge the first arrow picked; Enter or a click keeps the place, Escape puts the
// window back.
void KeyboardMoveSizeLoop(HWND hwnd, bool moving) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return;
  // A hook that answers non-zero forbids the operation. For mouse drags DefSysCommand asks the
  // hook before MoveSizeLoop, which does not ask again.
  if (CallCbtHook(HCBT_MOVESIZE, WPARAM(hwnd), 0)) return;
  const int step = 8;
  RECT orig = w->Rect;
  // Keys give steps and not positions, so r is carried from one key to the next, along with any
  // change the window made to it.
  RECT r = orig;
  bool left = false, right = false, top = false, bottom = false;  // the edges sizing moves
  Send(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  bool restore = false;
  while (FromHandle(hwnd)) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      UINT vk = UINT(m.wParam);
      if (vk == VK_RETURN) break;
      if (vk == VK_ESCAPE) {
        restore = true;
        break;
      }
      int dx = vk == VK_LEFT ? -step : vk == VK_RIGHT ? step : 0;
      int dy = vk == VK_UP ? -step : vk == VK_DOWN ? step : 0;
      // Other keys are swallowed, so that typing does not reach the window while the loop runs.
      if (!dx && !dy) continue;
      if (!(w = FromHandle(hwnd))) break;
      if (moving) {
        OffsetRect(&r, dx, dy);
        Send(hwnd, WM_MOVING, 0, LPARAM(&r));
      } else {
        // the first arrow of each direction picks the edge on that side, later ones move it
        if (dx && !left && !right) {
          (dx < 0 ? left : right) = true;
          dx = 0;
        }
        if (dy && !top && !bottom) {
          (dy < 0 ? top : bottom) = true;
          dy = 0;
        }
        // The picking arrow was set to 0 above and moves nothing. After Left has picked the left
        // edge, another Left widens the window by 8 and a Right narrows it by 8.
        if (left) r.left += dx;
        if (right) r.right += dx;
        if (top) r.top += dy;
        if (bottom) r.bottom += dy;
        int cx = r.right - r.left, cy = r.bottom - r.top;
        if (!w->Parent) ClampTrack(w, &cx, &cy);
        if (left) r.left = r.right - cx; else r.right = r.left + cx;
        if (top) r.top = r.bottom - cy; else r.bottom = r.top + cy;
        // Sums the sides into the WM_SIZING codes: left 1, right 2, top 3, bottom 6, so top left
        // is 3 + 1 = 4 and bottom right is 6 + 2 = 8.
        int code = (left ? 1 : right ? 2 : 0) + (top ? 3 : bottom ? 6 : 0);
        Send(hwnd, WM_SIZING, WPARAM(code), LPARAM(&r));
      }
      if (FromHandle(hwnd))
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
      continue;
    }
    // the keys and the mouse belong to the loop; a click ends it where the window stands
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
    if (IsMouseMsg(m.message)) {
      if (m.message == WM_LBUTTONDOWN || m.message == WM_NCLBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
          m.message == WM_NCRBUTTONDOWN)
        break;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    if (GetCapture() != hwnd) break;
  }
  // Escape puts the window back after the loop, before WM_EXITSIZEMOVE, so that message finds it
  // at its final place.
  if (restore && FromHandle(hwnd))
    SetWindowPos(hwnd, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (FromHandle(hwnd)) Send(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Press on a caption button: follow the mouse until release; true when released over it.
bool TrackCaptionButton(TWnd* w, int hit) {
  // The handle is kept because w may go stale while messages are dispatched; the hit test below
  // looks the window up afresh.
  HWND hwnd = w->Handle;
  SetCapture(hwnd);
  bool inside = true;
  for (;;) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      return false;
    }
    if (!FromHandle(hwnd)) return false;
    if (IsMouseMsg(m.message)) {
      // The button counts as released only if the mouse is over it at the end, so sliding off
      // before letting go cancels the press.
      inside = DefaultHitTest(FromHandle(hwnd), m.pt) == hit;
      if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    if (GetCapture() != hwnd) return false;
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  return inside;
}

// Carries out the system commands. The low four bits of wp are not part of the command: for sizing
// they name the edge, and for moving and sizing a zero means that no mouse started it. They are
// masked off before the switch.
LRESULT DefSysCommand(HWND hwnd, WPARAM wp, LPARAM lp) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return 0;
  if (CallCbtHook(HCBT_SYSCOMMAND, wp, lp)) return 0;
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (wp & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: {
      // A maximised or minimised window has no place of its own to move or size.
      if (w->Style & (WS_MAXIMIZE | WS_MINIMIZE)) return 0;
      bool moving = (wp & 0xFFF0) == SC_MOVE;
      if ((wp & 0x0F) == 0) {
        // from the system menu or a key: the keyboard steers
        KeyboardMoveSizeLoop(hwnd, moving);
        return 0;
      }
      POINT cur;
      GetCursorPos(&cur);
      if (GetKeyState(VK_LBUTTON) >= 0) return 0;  // no button held: nothing to follow
      if (CallCbtHook(HCBT_MOVESIZE, WPARAM(hwnd), 0)) return 0;
      // A window manager that offers to move and size windows does it for a top-level window:
      // it snaps to edges and monitors and keeps to its constraints, which a loop of our own
      // cannot see. Without one (a bare X server) our own loop follows the mouse.
      int hit = moving ? HTCAPTION : HTLEFT + int(wp & 0x0F) - 1;
      // The edge number is turned back into a hit code: SC_SIZE + 1 gives HTLEFT and SC_SIZE + 8
      // gives HTBOTTOMRIGHT, the reverse of the sum in DefNcButtonDown.
      if (!w->Parent && GetDisplayBackend() &&
          GetDisplayBackend()->BeginDesktopMoveSize(hwnd, hit, cur)) {
        // the manager has the pointer now: the release never reaches us
        if (GetCapture() == hwnd) ReleaseCapture();
        // With the release going to the manager, the left button would otherwise go on counting as
        // held here.
        SetKeyDown(VK_LBUTTON, false);
        return 0;
      }
      MoveSizeLoop(hwnd, UINT(wp), cur);
      return 0;
    }
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    // Closing is a request: WM_CLOSE goes to the window's own procedure, which may refuse, and
    // DefWindowProcA destroys the window if the message reaches it.
    case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); return 0;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
      if (w->Style & WS_SYSMENU) TrackSystemMenu(w, (wp & 0xFFF0) == SC_KEYMENU);
      return 0;
    case SC_CONTEXTHELP: return 0;
  }
  (void)pt;
  return 0;
}

// Turns a press on a part of the frame into a system command or a tracking loop. Commands go out
// as WM_SYSCOMMAND instead of a direct call, so the window's own procedure can catch them first.
LRESULT DefNcButtonDown(TWnd* w, int hit, LPARAM lp) {
  HWND hwnd = w->Handle;
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (hit) {
    // HTCAPTION is 2, which makes the low four bits non-zero; that is how DefSysCommand tells a
    // mouse drag from the keyboard's SC_MOVE.
    case HTCAPTION: Send(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp); return 0;
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOM: case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // HTLEFT to HTBOTTOMRIGHT are consecutive codes, so the subtraction gives the edge numbers 1
      // to 8 that MoveSizeLoop and WM_SIZING use.
      Send(hwnd, WM_SYSCOMMAND, SC_SIZE + WPARAM(hit - HTLEFT + 1), lp);
      return 0;
    case HTGROWBOX: Send(hwnd, WM_SYSCOMMAND, SC_SIZE + 8, lp); return 0;
    case HTCLOSE:
      // Tracking dispatches messages and the window may be gone by its end, hence the second look
      // at the handle before sending.
      if (TrackCaptionButton(w, hit) && FromHandle(hwnd)) Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
      return 0;
    case HTMAXBUTTON:
      // Without its style the box is drawn disabled, and a press on it is dropped before any
      // tracking starts.
      if ((w->Style & WS_MAXIMIZEBOX) && TrackCaptionButton(w, hit) && FromHandle(hwnd))
        Send(hwnd, WM_SYSCOMMAND, (FromHandle(hwnd)->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
      return 0;
    case HTMINBUTTON:
      if ((w->Style & WS_MINIMIZEBOX) && TrackCaptionButton(w, hit) && FromHandle(hwnd))
        Send(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lp);
      return 0;
    case HTHELP:
      if (TrackCaptionButton(w, hit) && FromHandle(hwnd)) Send(hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, lp);
      return 0;
    case HTSYSMENU: Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lp); return 0;
    case HTMENU: MenuBarHitAndTrack(w, pt); return 0;
    case HTVSCROLL: TrackScrollBar(w, SB_VERT, pt); return 0;
    case HTHSCROLL: TrackScrollBar(w, SB_HORZ, pt); return 0;
  }
  return 0;
}

namespace {
// The visible windows hwnd owns, drawn over it where they stand on the screen (back to front),
// each with the caller's flags (without PRF_NONCLIENT only their client areas, where those stand).
void PrintOwned(HWND hwnd, HDC dc, LPARAM flags) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // The screen point that the DC's origin stands for: the window's corner when the frame is
  // printed, otherwise the client area's corner.
  POINT base{wr.left, wr.top};
  if (!(flags & PRF_NONCLIENT)) {
    base = POINT{0, 0};
    ClientToScreen(hwnd, &base);
  }
  // The handles are collected before anything is printed, because printing runs window code that
  // can destroy windows; IsWindow then skips those that have gone.
  std::vector<HWND> owned;
  std::vector<TWnd*> tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if ((*it)->Owner == w && ((*it)->Style & WS_VISIBLE)) owned.push_back((*it)->Handle);
  for (HWND o : owned) {
    RECT r;
    if (!IsWindow(o) || !GetWindowRect(o, &r)) continue;
    if (!(flags & PRF_NONCLIENT)) {
      RECT c;
      GetClientRect(o, &c);
      POINT at{0, 0};
      ClientToScreen(o, &at);
      r = RECT{at.x, at.y, at.x + c.right, at.y + c.bottom};
    }
    int s = SaveDC(dc);
    // Places the owned window relative to the owner: an owner at 100,100 and an owned window at
    // 150,130 shift the origin by 50,30. Saving and restoring the DC for each window keeps these
    // shifts and clips from adding up.
    OffsetViewportOrgEx(dc, r.left - base.x, r.top - base.y, nullptr);
    IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
    Send(o, WM_PRINT, WPARAM(dc), flags);
    RestoreDC(dc, s);
  }
}
}  // namespace

// Prints a window into any DC, back to front: frame, background, client content, child windows,
// then owned windows. Children and owned windows get WM_PRINT with the same flags, so the whole
// tree is covered by recursion.
LRESULT DefPrint(HWND hwnd, HDC dc, LPARAM flags) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !dc) return 0;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
  int saved = SaveDC(dc);
  if (flags & PRF_NONCLIENT) {
    TWnd* aw = w;
    DrawDefaultFrame(aw, dc, ActiveWindow() == TopLevelOf(w)->Handle);
  }
  POINT org;
  GetViewportOrgEx(dc, &org);
  // With the frame printed, the client area starts inside it; without, the client's corner lands
  // on the DC's origin.
  OffsetViewportOrgEx(dc, (flags & PRF_NONCLIENT) ? w->Client.left : 0, (flags & PRF_NONCLIENT) ? w->Client.top : 0,
                      nullptr);
  RECT cr{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
  IntersectClipRect(dc, cr.left, cr.top, cr.right, cr.bottom);
  if (flags & PRF_ERASEBKGND) Send(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
  if (flags & PRF_CLIENT) Send(hwnd, WM_PRINTCLIENT, WPARAM(dc), flags);
  // The messages sent above may have destroyed the window, and w must not be used after that.
  if ((flags & PRF_CHILDREN) && FromHandle(hwnd)) {
    std::vector<HWND> kids;
    // The list is walked backwards so that its first child is printed last and ends up on top.
    // Handles are taken first because printing can change the list.
    for (auto it = w->Children.rbegin(); it != w->Children.rend(); ++it) kids.push_back((*it)->Handle);
    for (HWND k : kids) {
      TWnd* c = FromHandle(k);
      if (!c || !(c->Style & WS_VISIBLE)) continue;
      int s2 = SaveDC(dc);
      OffsetViewportOrgEx(dc, c->Rect.left, c->Rect.top, nullptr);
      IntersectClipRect(dc, 0, 0, c->Rect.right - c->Rect.left, c->Rect.bottom - c->Rect.top);
      Send(k, WM_PRINT, WPARAM(dc), flags);
      RestoreDC(dc, s2);
    }
  }
  RestoreDC(dc, saved);
  // Comes after RestoreDC: PrintOwned measures its offsets from the original origin, and owned
  // windows may reach beyond the client clip.
  if (flags & PRF_OWNED) PrintOwned(hwnd, dc, flags);
  return 0;
}

// A class background may be a system colour number plus one in place of a brush handle:
// COLOR_WINDOW is 5, so a stored 6 yields the brush of colour 5. Null stays null, which
// DefEraseBkgnd takes as no background.
HBRUSH ClassBrush(TWnd* w) {
  HBRUSH b = w->Class->Background;
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  if (v > 0 && v <= uintptr_t(SYSCOLOR_COUNT)) return GetSysColorBrush(int(v - 1));
  return b;
}
}  // namespace

void ResetDefaultState(TWnd*) {}

}  // namespace user_detail

using namespace user_detail;

BOOL DrawCaptionFrame(HWND hwnd, HDC dc) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !dc) return FALSE;
  DrawDefaultFrame(w, dc, ActiveWindow() == TopLevelOf(w)->Handle);
  return TRUE;
}

namespace {
// The default answers, one handler per message; each takes the window's record, its handle and the
// message's parameters and returns the message's result.

LRESULT DefNcCreate(TWnd* w, LPARAM lp) {
  auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
  if (cs && cs->lpszName) w->Text = cs->lpszName;
  if (w->Style & WS_VSCROLL) w->Scroll[SB_VERT] = TScrollState{};
  if (w->Style & WS_HSCROLL) w->Scroll[SB_HORZ] = TScrollState{};
  // FALSE here would make the window's creation fail.
  return TRUE;
}

LRESULT DefNcCalcSize(TWnd* w, LPARAM lp) {
  RECT* r = reinterpret_cast<RECT*>(lp);  // rgrc[0] or the single rect: the window rectangle
  if (!r) return 0;
  RECT wr = *r;
  // The result is in window coordinates and is moved back to those of the given rectangle: a
  // window at 100,50 with its client from 6,25 to 278,194 gives 106,75 to 378,244.
  RECT c = DefaultClientRect(w, wr);
  *r = RECT{wr.left + c.left, wr.top + c.top, wr.left + c.right, wr.top + c.bottom};
  return 0;
}

LRESULT DefNcPaint(TWnd* w, HWND hwnd) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return 0;
  RECT c = w->Client;
  // Keeps the frame's painting off the client area; w->Client is in window coordinates, as is the
  // window DC.
  ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
  // an MDI child's caption shows whether it is the active one; other children look active
  DrawDefaultFrame(w, dc, ((w->Style & WS_CHILD) && !(w->ExStyle & WS_EX_MDICHILD)) || w->NcActive);
  ReleaseDC(hwnd, dc);
  return 0;
}

LRESULT DefNcActivate(TWnd* w, WPARAM wp) {
  // the new look is painted by WM_NCPAINT, so a window that paints its own frame owns it
  w->NcActive = wp != 0;
  // Ordinary children are always drawn active by DefNcPaint, so a change would not show on them
  // and they are not repainted.
  if (!(w->Style & WS_CHILD) || (w->ExStyle & WS_EX_MDICHILD)) RedrawFrameNow(w);
  return TRUE;
}

LRESULT DefNcLButtonDblClk(TWnd* w, HWND hwnd, WPARAM wp, LPARAM lp) {
  if (wp == HTCAPTION && (w->Style & WS_MAXIMIZEBOX))
    Send(hwnd, WM_SYSCOMMAND, (w->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
  else if (wp == HTSYSMENU)
    Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
  return 0;
}

// The position is already in screen coordinates, as WM_CONTEXTMENU wants it; DefRButtonUp has to
// convert its client coordinates first.
LRESULT DefNcRButtonUp(HWND hwnd, WPARAM wp, LPARAM lp) {
  if (wp == HTCAPTION) Send(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), lp);
  return 0;
}

LRESULT DefRButtonUp(HWND hwnd, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(hwnd, &p);
  // The WORD casts keep the low 16 bits of a negative coordinate, which the receiver's
  // GET_X_LPARAM extends back with its sign.
  Send(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(WORD(p.x), WORD(p.y)));
  return 0;
}

// A child passes the message on to its parent; a top-level window answers 0.
LRESULT DefToParent(TWnd* w, UINT msg, WPARAM wp, LPARAM lp) {
  if ((w->Style & WS_CHILD) && w->Parent) return Send(w->Parent->Handle, msg, wp, lp);
  return 0;
}

LRESULT DefSetCursor(TWnd* w, WPARAM wp, LPARAM lp) {
  // Parents are asked first, up the chain, and a TRUE from one of them settles the cursor. The
  // FALSE returned below lets a child that asked still set its own.
  if ((w->Style & WS_CHILD) && w->Parent && Send(w->Parent->Handle, WM_SETCURSOR, wp, lp)) return TRUE;
  // The cast to SHORT keeps the sign, since HTERROR is negative.
  int hit = SHORT(LOWORD(lp));
  uintptr_t id = IDC_ARROW;
  switch (hit) {
    case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
    case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: case HTGROWBOX: id = IDC_SIZENWSE; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
    case HTCLIENT:
      if (w->Class->Cursor) {
        SetCursor(w->Class->Cursor);
        return FALSE;
      }
      break;
    case HTERROR: MessageBeep(0); break;
  }
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(id)));
  return FALSE;
}

LRESULT DefMouseActivate(TWnd* w, WPARAM wp, LPARAM lp) {
  if ((w->Style & WS_CHILD) && w->Parent) {
    // A non-zero answer from the parent wins, so a parent can keep a click on its child from
    // activating the window.
    LRESULT r = Send(w->Parent->Handle, WM_MOUSEACTIVATE, wp, lp);
    if (r) return r;
  }
  return MA_ACTIVATE;
}

LRESULT DefActivate(HWND hwnd, WPARAM wp) {
  // The high word is non-zero for a minimised window, which does not take the focus.
  if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(hwnd);
  return 0;
}

LRESULT DefSysKeyDown(TWnd* w, HWND hwnd, WPARAM wp, LPARAM lp) {
  // Any other key pressed with Alt clears the flag, so releasing Alt after a shortcut does not
  // open the menu.
  g_altAlone = wp == VK_MENU;
  if (wp == VK_F4 && !(w->Style & WS_CHILD)) Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  else if (wp == VK_F4 && w->Parent) return Send(TopLevelOf(w)->Handle, WM_SYSKEYDOWN, wp, lp);
  return 0;
}

// F10 enters the menu bar whatever the flag says; Alt needs to have been the last system key
// pressed.
LRESULT DefSysKeyUp(TWnd* w, WPARAM wp) {
  // Alt pressed and released on its own, or F10, enters the menu bar
  if ((wp == VK_MENU && g_altAlone) || wp == VK_F10) HandleMenuKey(TopLevelOf(w), UINT(wp));
  g_altAlone = false;
  return 0;
}

LRESULT DefSysChar(TWnd* w, WPARAM wp) {
  // Alt and a letter open the menu-bar title with that mnemonic
  g_altAlone = false;
  // Alt+Space opens the system menu of the window the key was typed in
  if (wp == VK_SPACE) Send(TopLevelOf(w)->Handle, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  else HandleMenuKey(TopLevelOf(w), 0, char32_t(wp));
  return 0;
}

LRESULT DefWindowPosChanging(TWnd* w, LPARAM lp) {
  auto* wpos = reinterpret_cast<WINDOWPOS*>(lp);
  // Limits a new size in place, before it takes effect, for top-level windows with a thick frame
  // or a caption. Maximised and minimised windows are left out, as their size is not one the user
  // tracks.
  if (wpos && !(wpos->flags & SWP_NOSIZE) && !(w->Style & WS_CHILD) &&
      ((w->Style & WS_THICKFRAME) || (w->Style & WS_CAPTION) == WS_CAPTION) && !(w->Style & WS_MAXIMIZE) &&
      !(w->Style & WS_MINIMIZE))
    ClampTrack(w, &wpos->cx, &wpos->cy);
  return 0;
}

// Turns one position change into the older WM_MOVE and WM_SIZE messages. A window that handles
// WM_WINDOWPOSCHANGED without passing it on here does not get them from this path.
LRESULT DefWindowPosChanged(TWnd* w, HWND hwnd, LPARAM lp) {
  auto* wpos = reinterpret_cast<WINDOWPOS*>(lp);
  if (!wpos) return 0;
  if (!(wpos->flags & SWP_NOMOVE)) {
    POINT co{w->Rect.left + w->Client.left, w->Rect.top + w->Client.top};
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(co.x), WORD(co.y)));
  }
  // A frame change can alter the client area while the window keeps its size, so it counts as
  // sizing too.
  if (!(wpos->flags & SWP_NOSIZE) || (wpos->flags & SWP_FRAMECHANGED)) {
    if (!(w = FromHandle(hwnd))) return 0;  // WM_MOVE may have destroyed it
    WPARAM type = (w->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->Style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
    Send(hwnd, WM_SIZE, type,
         MAKELPARAM(WORD(w->Client.right - w->Client.left), WORD(w->Client.bottom - w->Client.top)));
  }
  return 0;
}

LRESULT DefSetText(TWnd* w, HWND hwnd, LPARAM lp) {
  w->Text = lp ? reinterpret_cast<const char*>(lp) : "";
  if (!w->Parent && GetDisplayBackend()) GetDisplayBackend()->WindowTitle(hwnd, w->Text);
  if ((w->Style & WS_CAPTION) == WS_CAPTION && (w->Style & WS_VISIBLE)) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return TRUE;
}

LRESULT DefGetText(TWnd* w, WPARAM wp, LPARAM lp) {
  auto* buf = reinterpret_cast<char*>(lp);
  int size = int(wp);
  if (!buf || size <= 0) return 0;
  // never split a UTF-8 sequence when the buffer is short
  size_t n = std::min(w->Text.size(), size_t(size - 1));
  while (n > 0 && n < w->Text.size() && (static_cast<unsigned char>(w->Text[n]) & 0xC0) == 0x80) --n;
  // In a buffer of 3 the text "é" after an "a" (bytes 61 C3 A9) first gives n = 2, in the middle
  // of the é; stepping back gives 1, and "a" is copied. The count returned leaves out the final
  // zero.
  memcpy(buf, w->Text.data(), n);
  buf[n] = 0;
  return LRESULT(n);
}

LRESULT DefSetIcon(TWnd* w, WPARAM wp, LPARAM lp) {
  int i = wp ? ICON_BIG : ICON_SMALL;
  HICON old = w->Icons[i];
  // The previous handle is returned to the sender and not destroyed here, so whoever set it still
  // has to dispose of it.
  w->Icons[i] = reinterpret_cast<HICON>(lp);
  if (old != w->Icons[i]) IconChanged(w);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT DefPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  // The empty pair marks the area as painted; without it WM_PAINT would keep coming back.
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT DefEraseBkgnd(TWnd* w, HWND hwnd, WPARAM wp) {
  HBRUSH b = ClassBrush(w);
  // Zero says that the background was not erased.
  if (!b) return 0;
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(reinterpret_cast<HDC>(wp), &r, b);
  return 1;
}

LRESULT DefSetRedraw(TWnd* w, WPARAM wp) {
  // Redraw off hides the window from painting without hiding it from the user
  if (wp) w->Style |= WS_VISIBLE;
  else {
    w->Style &= ~DWORD(WS_VISIBLE);
  }
  return 0;
}

// Sets the text and background colours in the control's DC and returns the matching brush. Edits
// and lists get the window colour, the other controls the button face, so both the text's
// background and the control's empty area agree.
LRESULT DefCtlColor(UINT msg, WPARAM wp) {
  HDC dc = reinterpret_cast<HDC>(wp);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // a scroll bar's track keeps its own colour unless the parent says otherwise
  if (msg == WM_CTLCOLORSCROLLBAR) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT DefCancelMode(HWND hwnd) {
  // Releasing the capture is also what makes the tracking loops above stop, as they check for it
  // after dispatching a message.
  if (GetCapture() == hwnd) ReleaseCapture();
  return 0;
}

POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }
}  // namespace

// Routes a message to its default handler. Messages without a case, and handles that no longer
// name a window, get 0. Handlers may destroy the window, so nothing here touches w after one
// returns.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return DefNcCreate(w, lp);
    case WM_NCCALCSIZE: return DefNcCalcSize(w, lp);
    case WM_NCHITTEST: return DefaultHitTest(w, PointOf(lp));
    case WM_NCPAINT: return DefNcPaint(w, hwnd);
    case WM_NCACTIVATE: return DefNcActivate(w, wp);
    case WM_NCMOUSEMOVE: MenuBarHover(w, PointOf(lp), wp == HTMENU); return 0;
    case WM_NCMOUSELEAVE: MenuBarHover(w, POINT{0, 0}, false); return 0;
    case WM_NCLBUTTONDOWN: return DefNcButtonDown(w, int(wp), lp);
    case WM_NCLBUTTONDBLCLK: return DefNcLButtonDblClk(w, hwnd, wp, lp);
    case WM_NCRBUTTONUP: return DefNcRButtonUp(hwnd, wp, lp);
    case WM_RBUTTONUP: return DefRButtonUp(hwnd, lp);
    case WM_CONTEXTMENU: return DefToParent(w, msg, wp, lp);
    case WM_MOUSEWHEEL: return DefToParent(w, msg, wp, lp);
    case WM_SETCURSOR: return DefSetCursor(w, wp, lp);
    case WM_MOUSEACTIVATE: return DefMouseActivate(w, wp, lp);
    case WM_ACTIVATE: return DefActivate(hwnd, wp);
    case WM_SYSCOMMAND: return DefSysCommand(hwnd, wp, lp);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSKEYDOWN: return DefSysKeyDown(w, hwnd, wp, lp);
    case WM_SYSKEYUP: return DefSysKeyUp(w, wp);
    case WM_SYSCHAR: return DefSysChar(w, wp);
    case WM_WINDOWPOSCHANGING: return DefWindowPosChanging(w, lp);
    case WM_WINDOWPOSCHANGED: return DefWindowPosChanged(w, hwnd, lp);
    case WM_SETTEXT: return DefSetText(w, hwnd, lp);
    case WM_GETTEXT: return DefGetText(w, wp, lp);
    // The length is in bytes of the stored text, the same unit WM_GETTEXT counts in.
    case WM_GETTEXTLENGTH: return LRESULT(w->Text.size());
    case WM_SETFONT: w->Font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->Font);
    case WM_SETICON: return DefSetIcon(w, wp, lp);
    case WM_GETICON: return reinterpret_cast<LRESULT>(w->Icons[wp ? ICON_BIG : ICON_SMALL]);
    case WM_PAINT: return DefPaint(hwnd);
    case WM_ERASEBKGND: return DefEraseBkgnd(w, hwnd, wp);
    case WM_PRINT: return DefPrint(hwnd, reinterpret_cast<HDC>(wp), lp);
    case WM_SETREDRAW: return DefSetRedraw(w, wp);
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: return DefCtlColor(msg, wp);
    case WM_QUERYENDSESSION: return TRUE;
    case WM_UPDATEUISTATE: case WM_CHANGEUISTATE: case WM_QUERYUISTATE: return 0;
    case WM_CANCELMODE: return DefCancelMode(hwnd);
    case WM_SHOWWINDOW: return 0;
  }
  return 0;
}

void SetWindowDragOutline(HWND hwnd, BOOL outline) {
  if (!IsWindow(hwnd)) return;
  // The value must be non-null, because DragsWithOutline compares it with null. It is read once as
  // a drag begins, so a change made during a drag applies from the next one.
  if (outline) SetPropA(hwnd, kDragOutlineProp, reinterpret_cast<HANDLE>(uintptr_t(1)));
  else RemovePropA(hwnd, kDragOutlineProp);
}
