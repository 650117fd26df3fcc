// Layered windows and the screen as the program's windows compose it.
//
// A layered top-level window is shown in one of two ways. SetLayeredWindowAttributes keeps the
// window painting as usual and shows its surface through a constant alpha and a colour key.
// UpdateLayeredWindow hands over a finished picture with per-pixel alpha; from then on the
// window takes no painting at all until the layered style goes away, so nothing is painted over
// the picture. Either way the display gets premultiplied BGRA while a compositing manager runs;
// without one the display answers "not available" and the window is shown opaque.
#include <algorithm>
#include <cstring>

#include "platform/user/user_internal.h"

namespace user_detail {

namespace {
// COLORREF 0x00BBGGRR -> the RGB bits of a surface pixel 0xAARRGGBB
uint32_t KeyPixel(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

inline uint32_t Scale(uint32_t c, uint32_t a) { return (c * a + 127) / 255; }

// Premultiplied p with every channel scaled by a (0..255).
inline uint32_t ScalePremultiplied(uint32_t p, uint32_t a) {
  if (a == 255) return p;
  return (Scale(p >> 24, a) << 24) | (Scale((p >> 16) & 0xFF, a) << 16) | (Scale((p >> 8) & 0xFF, a) << 8) |
         Scale(p & 0xFF, a);
}

// An opaque surface pixel seen through alpha a: premultiplied.
inline uint32_t Premultiply(uint32_t p, uint32_t a) {
  return (a << 24) | (Scale((p >> 16) & 0xFF, a) << 16) | (Scale((p >> 8) & 0xFF, a) << 8) | Scale(p & 0xFF, a);
}

// The pixels of Src from (X, Y), W x H, as 32-bit BGRA rows (alpha kept).
bool ReadSource(HDC src, int x, int y, int w, int h, std::vector<uint32_t>* out) {
  BITMAPINFO bi = TopDownInfo32(w, h);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) return false;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, ToObj(bmp));
  BOOL ok = BitBlt(mem, 0, 0, w, h, src, x, y, SRCCOPY);
  if (ok) out->assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * size_t(h));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  return ok != FALSE;
}

void DropPaint(TWnd* w) {
  ForgetPaint(w);
  w->InPaint = false;
  for (TWnd* c : w->Children) DropPaint(c);
}

void ShowWholeWindow(TWnd* top) {
  EnsureSurface(top);
  AddDirty(top, RECT{0, 0, top->SurfW, top->SurfH});
  ScreenChanged(&top->Rect);
}
}  // namespace

bool FedByPicture(TWnd* w) {
  TWnd* top = TopLevelOf(w);
  return top && (top->ExStyle & WS_EX_LAYERED) && top->Layer == TWnd::TLayer::Picture;
}

void LayeringChanged(TWnd* top) {
  if (!(top->ExStyle & WS_EX_LAYERED)) {
    // an ordinary window again: the attributes and the picture are forgotten and it paints
    bool wasPicture = top->Layer == TWnd::TLayer::Picture;
    top->Layer = TWnd::TLayer::Unset;
    top->Alpha = 255;
    top->UseAlpha = top->UseKey = false;
    top->Picture.clear();
    top->Picture.shrink_to_fit();
    top->Shown.clear();
    top->Shown.shrink_to_fit();
    top->PictureW = top->PictureH = 0;
    if (wasPicture) InvalidateWhole(top, true);
  }
  if (GetDisplayBackend()) GetDisplayBackend()->WindowLayering(top->Handle);
  ShowWholeWindow(top);
}

const uint32_t* ShownPixels(TWnd* top, const RECT& area, bool* layered) {
  *layered = false;
  if (!(top->ExStyle & WS_EX_LAYERED)) return top->Pixels.data();
  bool composited = LayeredWindowsAvailable() != FALSE;
  bool picture = top->Layer == TWnd::TLayer::Picture;
  if (!picture && !composited) return top->Pixels.data();
  size_t n = size_t(top->SurfW) * size_t(top->SurfH);
  if (top->Shown.size() != n) top->Shown.assign(n, 0);
  RECT a{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, top->SurfW),
         std::min<LONG>(area.bottom, top->SurfH)};
  uint32_t alpha = top->UseAlpha ? top->Alpha : 255;
  uint32_t key = KeyPixel(top->Key);
  for (int y = a.top; y < a.bottom; ++y) {
    uint32_t* out = &top->Shown[size_t(y) * size_t(top->SurfW)];
    if (picture) {
      for (int x = a.left; x < a.right; ++x)
        out[x] = (x < top->PictureW && y < top->PictureH)
                     ? ScalePremultiplied(top->Picture[size_t(y) * size_t(top->PictureW) + size_t(x)], alpha)
                     : 0;
    } else if (top->Layer == TWnd::TLayer::Unset) {
      // layered, but neither attributes nor a picture yet: not shown at all
      std::fill(out + a.left, out + a.right, 0u);
    } else {
      const uint32_t* in = &top->Pixels[size_t(y) * size_t(top->SurfW)];
      for (int x = a.left; x < a.right; ++x) {
        uint32_t p = in[x] & 0x00FFFFFFu;
        out[x] = top->UseKey && p == key ? 0u : Premultiply(p, alpha);
      }
    }
  }
  *layered = composited;
  return top->Shown.data();
}

// The screen as the program's windows compose it: the desktop colour, then every visible
// top-level window from the back to the front, inside its window region, layered windows blended
// by their alpha when the display composes them.
void ComposeScreen(uint32_t* px, const RECT& screen, const RECT& area) {
  int sw = screen.right - screen.left;
  RECT a = area;  // picture coordinates from here on
  OffsetRect(&a, -screen.left, -screen.top);
  uint32_t desk = 0xFF000000u | KeyPixel(GetSysColor(COLOR_BACKGROUND));
  for (int y = a.top; y < a.bottom; ++y) std::fill(px + size_t(y) * size_t(sw) + a.left, px + size_t(y) * size_t(sw) + a.right, desk);
  std::vector<TWnd*> tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    TWnd* t = *it;
    if (t->Dead || !(t->Style & WS_VISIBLE) || (t->Style & WS_MINIMIZE)) continue;
    RECT part;
    if (!IntersectRect(&part, &t->Rect, &area)) continue;
    EnsureSurface(t);
    OffsetRect(&part, -t->Rect.left, -t->Rect.top);
    bool layered = false;
    const uint32_t* src = ShownPixels(t, part, &layered);
    HRGN vis = CreateRectRgn(0, 0, t->SurfW, t->SurfH);
    if (t->WindowRgn) CombineRgn(vis, vis, t->WindowRgn, RGN_AND);
    OffsetRgn(vis, t->Rect.left - screen.left, t->Rect.top - screen.top);
    HRGN clip = CreateRectRgnIndirect(&a);
    CombineRgn(vis, vis, clip, RGN_AND);
    DeleteObject(clip);
    DWORD size = GetRegionData(vis, 0, nullptr);
    std::vector<char> buf(size + sizeof(RGNDATA));
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    if (size && GetRegionData(vis, size, data)) {
      auto* rects = reinterpret_cast<RECT*>(data->Buffer);
      for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        const RECT& r = rects[i];
        for (int y = r.top; y < r.bottom; ++y) {
          uint32_t* out = px + size_t(y) * size_t(sw);
          const uint32_t* in = src + size_t(y - (t->Rect.top - screen.top)) * size_t(t->SurfW) -
                               (t->Rect.left - screen.left);
          for (int x = r.left; x < r.right; ++x) {
            uint32_t s = in[x];
            if (!layered) {
              out[x] = 0xFF000000u | s;
              continue;
            }
            uint32_t ia = 255 - (s >> 24), d = out[x];
            out[x] = 0xFF000000u | ((((s >> 16) & 0xFF) + Scale((d >> 16) & 0xFF, ia)) << 16) |
                     ((((s >> 8) & 0xFF) + Scale((d >> 8) & 0xFF, ia)) << 8) | ((s & 0xFF) + Scale(d & 0xFF, ia));
          }
        }
      }
    }
    DeleteObject(vis);
  }
}

}  // namespace user_detail

using namespace user_detail;

BOOL LayeredWindowsAvailable() { return GetDisplayBackend() && GetDisplayBackend()->LayeredAvailable(); }

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !(w->ExStyle & WS_EX_LAYERED) || w->Parent) return FALSE;
  bool wasPicture = w->Layer == TWnd::TLayer::Picture;
  w->Layer = TWnd::TLayer::Attributes;
  w->UseAlpha = (flags & LWA_ALPHA) != 0;
  w->UseKey = (flags & LWA_COLORKEY) != 0;
  w->Alpha = alpha;
  w->Key = key;
  if (wasPicture) {
    // painting takes over from the picture again
    w->Picture.clear();
    w->PictureW = w->PictureH = 0;
    InvalidateWhole(w, true);
  }
  ShowWholeWindow(w);
  return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* pos, SIZE* size, HDC src, POINT* srcPos, COLORREF key,
                         const BLENDFUNCTION* blend, DWORD flags) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !(w->ExStyle & WS_EX_LAYERED) || w->Parent) return FALSE;
  if (size && (size->cx <= 0 || size->cy <= 0)) return FALSE;
  if ((flags & ULW_ALPHA) && !blend) return FALSE;
  if (pos || size) {
    int x = pos ? pos->x : w->Rect.left, y = pos ? pos->y : w->Rect.top;
    int cx = size ? size->cx : w->Rect.right - w->Rect.left, cy = size ? size->cy : w->Rect.bottom - w->Rect.top;
    SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (!(w = FromHandle(hwnd))) return FALSE;
  }
  if (src) {
    int pw = std::max<LONG>(w->Rect.right - w->Rect.left, 1), ph = std::max<LONG>(w->Rect.bottom - w->Rect.top, 1);
    POINT sp = srcPos ? *srcPos : POINT{0, 0};
    std::vector<uint32_t> px;
    if (!ReadSource(src, sp.x, sp.y, pw, ph, &px)) return FALSE;
    bool perPixel = (flags & ULW_ALPHA) && (blend->AlphaFormat & AC_SRC_ALPHA) && !(flags & ULW_OPAQUE);
    bool keyed = (flags & ULW_COLORKEY) != 0;
    uint32_t k = KeyPixel(key);
    for (uint32_t& p : px) {
      if (keyed && (p & 0x00FFFFFFu) == k) p = 0;
      else if (!perPixel) p |= 0xFF000000u;
    }
    w->Picture.swap(px);
    w->PictureW = pw;
    w->PictureH = ph;
  } else if (w->Layer != TWnd::TLayer::Picture) {
    return FALSE;  // nothing to show yet
  }
  w->UseAlpha = (flags & ULW_ALPHA) && !(flags & ULW_OPAQUE);
  w->Alpha = w->UseAlpha ? blend->SourceConstantAlpha : 255;
  w->UseKey = false;
  w->Layer = TWnd::TLayer::Picture;
  // what was waiting to be painted never will be: the picture is the window's whole look
  DropPaint(w);
  ShowWholeWindow(w);
  ShowPixelsNow();
  return TRUE;
}
