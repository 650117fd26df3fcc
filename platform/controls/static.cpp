// "STATIC": text, icons, bitmaps, rectangles and etched frames.
#include "platform/controls/internal.h"

namespace ctl {
namespace {

// Draws a static control in the form its style selects and answers the messages sent to it.
// StaticProc looks up the window's entry in g_staticState before handling a message, and both
// WM_PAINT and WM_PRINTCLIENT end in Paint. Paint reads style, text and font afresh on each call,
// so a handler that changes something only has to invalidate the window. The image handle is
// borrowed: it is drawn from here but not deleted.
struct TStaticState {
  HANDLE Image = nullptr;
  UINT ImageType = IMAGE_BITMAP;
};
TStateMap<TStaticState> g_staticState;

void Paint(HWND h, HDC dc, TStaticState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  DWORD style = StyleOf(h);
  DWORD type = style & SS_TYPEMASK;
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  switch (type) {
    case SS_BLACKRECT: case SS_GRAYRECT: case SS_WHITERECT:
      FillRect(dc, &rc, GetSysColorBrush(type == SS_BLACKRECT ? COLOR_3DDKSHADOW : type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
      break;
    case SS_BLACKFRAME: case SS_GRAYFRAME: case SS_WHITEFRAME:
      FrameRect(dc, &rc, GetSysColorBrush(type == SS_BLACKFRAME ? COLOR_3DDKSHADOW : type == SS_GRAYFRAME ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
      break;
    case SS_ETCHEDHORZ: {
      RECT r{rc.left, rc.top, rc.right, rc.top + 2};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      break;
    }
    case SS_ETCHEDVERT: {
      RECT r{rc.left, rc.top, rc.left + 2, rc.bottom};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      break;
    }
    case SS_ETCHEDFRAME:
      DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
      break;
    case SS_OWNERDRAW: {
      SendDrawItem(h, ODT_STATIC, 0, 0, dc, rc);
      break;
    }
    case SS_ICON: {
      HBRUSH br = CtlColor(h, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &rc, br);
      // The handle is compared as a plain number: only values from IDI_HAND_ to IDI_ASTERISK_ are
      // drawn, and others leave just the background.
      uintptr_t id = reinterpret_cast<uintptr_t>(s->Image);
      if (id >= IDI_HAND_ && id <= IDI_ASTERISK_) DrawStockIcon(dc, 0, 0, id);
      break;
    }
    case SS_BITMAP: {
      HBRUSH br = CtlColor(h, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &rc, br);
      if (s->Image) {
        // Zeroed first, so if GetObjectA fails the size stays 0 by 0 and BitBlt copies nothing.
        BITMAP bm{};
        GetObjectA(static_cast<HGDIOBJ>(s->Image), sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, static_cast<HGDIOBJ>(s->Image));
        int x = 0, y = 0;
        if (style & SS_CENTERIMAGE) {
          // A 40 pixel bitmap in a 100 pixel client starts at 30; a 120 pixel one starts at -10
          // and loses 10 pixels on each side.
          x = (rc.right - bm.bmWidth) / 2;
          y = (rc.bottom - bm.bmHeight) / 2;
        }
        BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC before that is deleted, since a bitmap can be
        // selected into only one DC at a time.
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      break;
    }
    default: {
      HBRUSH br = CtlColor(h, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &rc, br);
      std::string text = WindowText(h);
      UINT fmt = DT_EXPANDTABS;
      if (type == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
      else if (type == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
      else if (type == SS_LEFT) fmt |= DT_WORDBREAK;
      else fmt |= DT_SINGLELINE;
      if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
      // DrawTextA honours DT_VCENTER only together with DT_SINGLELINE, so centring gives up word
      // wrapping.
      if (style & SS_CENTERIMAGE) fmt = (fmt & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
      if (style & SS_ENDELLIPSIS) fmt |= DT_END_ELLIPSIS;
      if (style & SS_EDITCONTROL) fmt |= DT_EDITCONTROL;  // words too long for a line are broken
      SetBkMode(dc, TRANSPARENT);
      // Set after CtlColor, so grey replaces a text colour chosen there.
      if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextA(dc, text.c_str(), -1, &rc, fmt);
    }
  }
  if (style & SS_SUNKEN) {
    RECT r = rc;
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  }
  SelectObject(dc, oldFont);
}

}  // namespace

LRESULT StaticProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TStaticState* s = g_staticState.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  switch (msg) {
    case WM_NCHITTEST:
      // HTTRANSPARENT passes the mouse on to the window underneath in the same thread.
      return (StyleOf(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); });
      return 0;
    case WM_PRINTCLIENT:
      Paint(h, reinterpret_cast<HDC>(w), s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if (StyleOf(h) & SS_NOTIFY) Notify(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(h) & SS_NOTIFY) Notify(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      // The default handler stores the text first, so the repaint finds the new one.
      LRESULT r = DefWindowProcA(h, msg, w, l);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE old = s->Image;
      // STM_SETICON carries the handle in w; STM_SETIMAGE carries the type in w and the handle in
      // l.
      s->Image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? w : WPARAM(l));
      s->ImageType = msg == STM_SETICON ? IMAGE_ICON : UINT(w);
      InvalidateRect(h, nullptr, TRUE);
      // The caller gets the previous handle back and can release it.
      return LRESULT(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
      return LRESULT(s->Image);
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl
