// Fills and frames: FillRect, FrameRect, InvertRect, DrawFocusRect, PatBlt, the region fills,
// DrawEdge, and the vector stand-ins for symbol glyphs and frame controls.
#include <algorithm>
#include <cmath>

#include "platform/gdi/raster_internal.h"

using namespace gdi;

namespace {

// A brush given as a system colour index plus one, as window classes pass it.
Brush* ResolveBrush(HBRUSH h) {
  // Class brushes arrive as small integers, so a value from 1 to SYSCOLOR_COUNT is looked up as
  // index v - 1: a handle value of 6 means system colour 5. Zero fails the range test and goes
  // through the ordinary handle lookup, and the callers check the result for null.
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v >= 1 && v <= uintptr_t(SYSCOLOR_COUNT)) return As<Brush>(GdiGetSysColorBrush(int(v - 1)), Kind::Brush);
  return As<Brush>(h, Kind::Brush);
}

// Fills [l, r) x [t, b) (surface coordinates) with a brush, copying (no mix mode).
void FillBox(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const Brush* br, int rop = R2_COPYPEN) {
  // A vector page that accepts the box ends the work here. Otherwise PagePixels comes before
  // CanDraw and stays in scope to the end, because the painting below uses the pixels it lends.
  if (dc->Vector && dc->Vector->FillBox(dc, l, t, r, b, br, rop)) return;
  PagePixels pixels(dc, l, t, r, b);
  if (!CanDraw(dc)) return;
  // A mirrored mapping or a reversed rectangle may give the corners in either order. Left 10 and
  // right 4 become 4 to 10, which paints columns 4 to 9.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Painter p(dc);
  p.Rop = rop;
  // Clamping to the painter's bounds happens in 64 bits, so the casts to int below cannot cut off
  // far-away coordinates. An empty height makes no passes through the loop.
  int64_t y0 = std::max<int64_t>(t, p.Bound.y1), y1 = std::min<int64_t>(b, p.Bound.y2);
  int64_t x0 = std::max<int64_t>(l, p.Bound.x1), x1 = std::min<int64_t>(r, p.Bound.x2);
  for (int64_t y = y0; y < y1; ++y) p.BrushSpan(int(y), int(x0), int(x1), br);
}

}  // namespace

int FillRect(HDC Dc, const RECT* Rect, HBRUSH Br) {
  DC* dc = Begin(Dc);
  Brush* b = ResolveBrush(Br);
  if (!dc || !Rect || !b) {
    Fail(kInvalidParameter);
    return 0;
  }
  // FillBox reports nothing back, so a valid call returns 1 even when the clip hides the whole
  // rectangle.
  FillBox(dc, dc->Lx(Rect->left), dc->Ly(Rect->top), dc->Lx(Rect->right), dc->Ly(Rect->bottom), b);
  return 1;
}

int FrameRect(HDC Dc, const RECT* Rect, HBRUSH Br) {
  DC* dc = Begin(Dc);
  Brush* b = ResolveBrush(Br);
  if (!dc || !Rect || !b) {
    Fail(kInvalidParameter);
    return 0;
  }
  int64_t l = dc->Lx(Rect->left), t = dc->Ly(Rect->top), r = dc->Lx(Rect->right), bt = dc->Ly(Rect->bottom);
  // An empty or reversed rectangle counts as success with nothing drawn. FillRect differs here,
  // since FillBox swaps reversed corners and paints them.
  if (l >= r || t >= bt) return 1;
  // The frame is one logical unit thick, without sign and never below one pixel, so it stays
  // visible when the mapping scales down.
  int64_t wx = std::max<int64_t>(1, std::llabs(dc->Lw(1))), wy = std::max<int64_t>(1, std::llabs(dc->Lh(1)));
  // The top strip takes the full width, the sides run only between top and bottom, and the bottom
  // closes the frame. With a thickness of 1 and rows 0 to 10, these are rows 0 to 1, 1 to 9 and 9
  // to 10. A frame one row high is finished by the top strip alone.
  FillBox(dc, l, t, r, std::min(t + wy, bt), b);
  if (bt - wy > t + wy) {
    FillBox(dc, l, t + wy, std::min(l + wx, r), bt - wy, b);
    if (r - wx > l + wx) FillBox(dc, r - wx, t + wy, r, bt - wy, b);
  }
  if (bt - wy >= t + wy) FillBox(dc, l, bt - wy, r, bt, b);
  return 1;
}

BOOL InvertRect(HDC Dc, const RECT* Rect) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  // R2_NOT flips the destination and ignores the pen colour, so this brush only satisfies FillBox.
  // Inverting the same rectangle a second time restores it.
  Brush black;
  black.Color = 0;
  FillBox(dc, dc->Lx(Rect->left), dc->Ly(Rect->top), dc->Lx(Rect->right), dc->Ly(Rect->bottom), &black, R2_NOT);
  return TRUE;
}

BOOL DrawFocusRect(HDC Dc, const RECT* Rect) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  if (!CanDraw(dc)) return TRUE;
  int64_t l = dc->Lx(Rect->left), t = dc->Ly(Rect->top), r = dc->Lx(Rect->right), b = dc->Ly(Rect->bottom);
  if (l >= r || t >= b) return TRUE;
  // A dotted frame combined by XOR: every other pixel, so drawing it twice removes it.
  Painter p(dc);
  p.Rop = R2_XORPEN;
  // The dots are collected in a mask first because the corner pixels belong to two edges. Combined
  // directly, a corner would be XORed twice and vanish.
  Coverage cov;
  cov.Init(dc->ClipBound, l, t, r, b);
  if (cov.Empty()) return TRUE;
  for (int64_t x = l; x < r; ++x) {
    // All four edges follow one checkerboard: a pixel is set when its offsets from the left and
    // top add up to an even number, so edges agree at their shared corners. In a 4 x 3 frame the
    // top and bottom rows get columns 0 and 2, and the right column gets only row 1.
    if (((x - l) & 1) == 0) cov.Set(x, t, 2);
    if (((x - l + b - 1 - t) & 1) == 0) cov.Set(x, b - 1, 2);
  }
  for (int64_t y = t; y < b; ++y) {
    if (((y - t) & 1) == 0) cov.Set(l, y, 2);
    if (((r - 1 - l + y - t) & 1) == 0) cov.Set(r - 1, y, 2);
  }
  cov.Compose(p, 0xFFFFFF, 0, nullptr);
  return TRUE;
}

BOOL PatBlt(HDC Dc, int X, int Y, int Width, int Height, DWORD Rop) {
  DC* dc = Begin(Dc);
  if (!dc) return FALSE;
  // The third byte is the truth table of the operation. It ignores the source when entries two
  // bits apart are equal, which the test below compares. 0xF0 gives 0x30 on both sides and passes;
  // 0xCC, a plain source copy, gives 0x33 against 0 and is refused.
  uint8_t code = uint8_t(Rop >> 16);
  // Raster operations that read a source are not valid here.
  if (((code >> 2) & 0x33) != (code & 0x33)) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  // A printer page kept as vectors takes the fill as one, or lends its pixels (FillBox).
  if (!dc->Vector && !CanDraw(dc)) return TRUE;
  // The far corner is added in 64 bits, so X + Width cannot overflow, and it is mapped as a point
  // of its own. Negative sizes give reversed corners.
  int64_t l = dc->Lx(X), t = dc->Ly(Y), r = dc->Lx(int64_t(X) + Width), b = dc->Ly(int64_t(Y) + Height);
  // FillBox offers the box to a vector page before its own swap, so the corners are put in order
  // here.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Brush* br = CurrentBrush(dc);
  // Operations that ignore the pattern work whatever brush is selected, a null or hatched one
  // included: they go through a plain solid brush whose colour nobody reads.
  Brush anyBrush;
  // Equal halves of the code mean the pattern has no effect, as in 0x55 or 0xFF. In 0x5A the
  // halves are 5 and A, so the selected brush is kept.
  if (((code >> 4) & 0x0F) == (code & 0x0F)) br = &anyBrush;
  // Sixteen codes can pass the source test, and each has a case with its two-operand equivalent.
  // Reading the pattern as 0xF0 and the destination as 0xAA gives the pairing: 0xA0 is their AND,
  // hence R2_MASKPEN, and 0x5A is their XOR.
  switch (code) {
    case 0xF0: FillBox(dc, l, t, r, b, br); return TRUE;
    case 0x5A: FillBox(dc, l, t, r, b, br, R2_XORPEN); return TRUE;
    case 0x55: FillBox(dc, l, t, r, b, br, R2_NOT); return TRUE;
    case 0x00: FillBox(dc, l, t, r, b, br, R2_BLACK); return TRUE;
    case 0xFF: FillBox(dc, l, t, r, b, br, R2_WHITE); return TRUE;
    // This code leaves the destination as it is, so success needs no painting.
    case 0xAA: return TRUE;
    case 0x0F: FillBox(dc, l, t, r, b, br, R2_NOTCOPYPEN); return TRUE;
    case 0xA0: FillBox(dc, l, t, r, b, br, R2_MASKPEN); return TRUE;
    case 0xFA: FillBox(dc, l, t, r, b, br, R2_MERGEPEN); return TRUE;
    case 0x05: FillBox(dc, l, t, r, b, br, R2_NOTMERGEPEN); return TRUE;
    case 0x50: FillBox(dc, l, t, r, b, br, R2_MASKPENNOT); return TRUE;
    case 0x0A: FillBox(dc, l, t, r, b, br, R2_MASKNOTPEN); return TRUE;
    case 0xA5: FillBox(dc, l, t, r, b, br, R2_NOTXORPEN); return TRUE;
    case 0x5F: FillBox(dc, l, t, r, b, br, R2_NOTMASKPEN); return TRUE;
    case 0xAF: FillBox(dc, l, t, r, b, br, R2_MERGENOTPEN); return TRUE;
    case 0xF5: FillBox(dc, l, t, r, b, br, R2_MERGEPENNOT); return TRUE;
    default: break;
  }
  Fail(kInvalidParameter);
  return FALSE;
}

BOOL FillRgn(HDC Dc, HRGN R, HBRUSH Br) {
  DC* dc = Begin(Dc);
  auto* g = As<Region>(R, Kind::Region);
  Brush* b = ResolveBrush(Br);
  if (!dc || !g || !b) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  int n = 0;
  // The boxes point into the region's own storage, so the region must not change during the loop.
  // Boxes that touch share an edge coordinate, which maps to one device value and leaves no gap
  // between them. An empty region has no boxes and succeeds.
  const pixman_box32_t* boxes = pixman_region32_rectangles(&g->R.R, &n);
  for (int i = 0; i < n; ++i)
    FillBox(dc, dc->Lx(boxes[i].x1), dc->Ly(boxes[i].y1), dc->Lx(boxes[i].x2), dc->Ly(boxes[i].y2), b);
  return TRUE;
}

BOOL PaintRgn(HDC Dc, HRGN R) {
  // A plain lookup is enough here, because FillRgn calls Begin and so brings the clip up to date.
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  return FillRgn(Dc, R, reinterpret_cast<HBRUSH>(dc->S.Brush));
}

BOOL InvertRgn(HDC Dc, HRGN R) {
  DC* dc = Begin(Dc);
  auto* g = As<Region>(R, Kind::Region);
  if (!dc || !g) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  Brush black;
  int n = 0;
  // A region's rectangles do not overlap, which matters for R2_NOT: a pixel covered twice would
  // return to its old colour.
  const pixman_box32_t* boxes = pixman_region32_rectangles(&g->R.R, &n);
  for (int i = 0; i < n; ++i)
    FillBox(dc, dc->Lx(boxes[i].x1), dc->Ly(boxes[i].y1), dc->Lx(boxes[i].x2), dc->Ly(boxes[i].y2), &black, R2_NOT);
  return TRUE;
}

BOOL FrameRgn(HDC Dc, HRGN R, HBRUSH Br, int Width, int Height) {
  auto* g = As<Region>(R, Kind::Region);
  // Besides being meaningless as a frame, a zero Width or Height would stop dx or dy from
  // advancing and the loops below would never end. The DC and the brush are checked later by
  // FillRgn.
  if (!g || Width <= 0 || Height <= 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  // The frame is the region minus the region shrunk by the frame size.
  Rgn inner(g->R);
  // A point stays in the inner region only if the region also holds the points one frame size away
  // in the eight directions around it. A rectangle 0 to 10 both ways with Width 2 and Height 1
  // keeps 2 to 8 across and 1 to 9 down.
  for (int dx = -Width; dx <= Width; dx += Width) {
    for (int dy = -Height; dy <= Height; dy += Height) {
      Rgn s(g->R);
      s.Translate(dx, dy);
      inner.Intersect(s);
    }
  }
  Rgn frame(g->R);
  frame.Subtract(inner);
  auto* f = new Region;
  f->R = frame;
  // FillRgn takes a handle, so the frame is registered for the length of the call. It is deleted
  // on failure too, which is why the result is saved first.
  HRGN h = reinterpret_cast<HRGN>(Register(f));
  BOOL ok = FillRgn(Dc, h, Br);
  DeleteObject(h);
  return ok;
}

namespace {
// Here sys is the plain colour index, without the plus one that ResolveBrush expects. The brush
// lives on the stack and needs no handle.
void FillSys(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, int sys) {
  Brush br;
  br.Color = GdiGetSysColor(sys);
  FillBox(dc, l, t, r, b, &br);
}
}  // namespace

BOOL DrawEdge(HDC Dc, RECT* Rect, UINT Edge, UINT Flags) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  // The rings shrink this copy; the caller's rectangle changes only under BF_ADJUST.
  RECT rc = *Rect;
  // Outer ring first, then inner: (top-left colour, bottom-right colour).
  struct Ring {
    UINT raised, sunken;
    int tlR, brR, tlS, brS;
  } rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT},
                {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  for (const Ring& ring : rings) {
    int tl = -1, br = -1;
    // Raised wins if both bits of a ring are set. A ring with neither bit is skipped without
    // shrinking the rectangle, so an inner ring alone sits at the outer edge.
    if (Edge & ring.raised) {
      tl = ring.tlR;
      br = ring.brR;
    } else if (Edge & ring.sunken) {
      tl = ring.tlS;
      br = ring.brS;
    } else {
      continue;
    }
    // One colour for all sides removes the relief, and BF_MONO takes precedence over BF_FLAT.
    if (Flags & (BF_FLAT | BF_MONO)) tl = br = (Flags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_3DSHADOW;
    int64_t l = dc->Lx(rc.left), t = dc->Ly(rc.top), r = dc->Lx(rc.right), b = dc->Ly(rc.bottom);
    // No room is left for another ring, but the middle fill and the adjustment below still run.
    if (l >= r || t >= b) break;
    // The top strip gives up its last pixel to the right side and the left strip its last to the
    // bottom, so those two corners take the bottom-right colour. With columns 0 to 10, the top
    // covers 0 to 9 and the right side covers 9 to 10.
    if (Flags & BF_TOP) FillSys(dc, l, t, r - ((Flags & BF_RIGHT) ? 1 : 0), t + 1, tl);
    if (Flags & BF_LEFT) FillSys(dc, l, t, l + 1, b - ((Flags & BF_BOTTOM) ? 1 : 0), tl);
    if (Flags & BF_BOTTOM) FillSys(dc, l, b - 1, r, b, br);
    if (Flags & BF_RIGHT) FillSys(dc, r - 1, t, r, b, br);
    // Only the sides that were drawn move inwards, so the next ring and the middle stay flush with
    // a side left out.
    if (Flags & BF_LEFT) ++rc.left;
    if (Flags & BF_TOP) ++rc.top;
    if (Flags & BF_RIGHT) --rc.right;
    if (Flags & BF_BOTTOM) --rc.bottom;
  }
  if (Flags & BF_MIDDLE)
    FillSys(dc, dc->Lx(rc.left), dc->Ly(rc.top), dc->Lx(rc.right), dc->Ly(rc.bottom),
            (Flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
  if (Flags & BF_ADJUST) *Rect = rc;
  return TRUE;
}

namespace {

// Vector stand-ins for the symbol glyphs of caption buttons and arrows, drawn in a square box.
void SymbolGlyph(DC* dc, const RECT& rc, int kind, COLORREF color) {
  int64_t l = dc->Lx(rc.left), t = dc->Ly(rc.top), r = dc->Lx(rc.right), b = dc->Ly(rc.bottom);
  int64_t w = r - l, h = b - t;
  int64_t s = std::min(w, h);
  if (s < 4) return;
  // The glyph takes five ninths of the shorter side but at least 5 pixels. A box of 18 gives a
  // glyph of 10, a margin of 4 and strokes 1 pixel thick; strokes reach 2 pixels at a glyph size
  // of 14.
  int64_t g = std::max<int64_t>(s * 5 / 9, 5);  // glyph box
  int64_t gx = l + (w - g) / 2, gy = t + (h - g) / 2;
  Brush br;
  br.Color = color;
  int64_t th = std::max<int64_t>(1, g / 7);  // stroke thickness
  Painter p(dc);
  auto line = [&](double x0, double y0, double x1, double y1) {
    WideSegment(p, x0, y0, x1, y1, double(th) + 0.5, PS_ENDCAP_SQUARE, ToPixel(color), nullptr);
  };
  switch (kind) {
    case 0:  // close: a cross
      line(double(gx), double(gy), double(gx + g - 1), double(gy + g - 1));
      line(double(gx + g - 1), double(gy), double(gx), double(gy + g - 1));
      break;
    case 1:  // minimise: a bar at the bottom
      FillBox(dc, gx, gy + g - 2 * th, gx + g, gy + g - th, &br);
      break;
    case 2:  // maximise: a window outline with a thick top
      FillBox(dc, gx, gy, gx + g, gy + 2 * th, &br);
      FillBox(dc, gx, gy, gx + th, gy + g, &br);
      FillBox(dc, gx + g - th, gy, gx + g, gy + g, &br);
      FillBox(dc, gx, gy + g - th, gx + g, gy + g, &br);
      break;
    case 3: {  // restore: two overlapping windows
      // Each window is two thirds of the glyph box, so a box of 10 gives 6 and an offset of 4. The
      // back window, at the upper right, gets only its top and right edges, since the front one
      // hides the rest.
      int64_t q = g * 2 / 3;
      int64_t ax = gx + g - q, ay = gy;
      FillBox(dc, ax, ay, ax + q, ay + 2 * th, &br);
      FillBox(dc, ax + q - th, ay, ax + q, ay + q, &br);
      int64_t bx = gx, by = gy + g - q;
      FillBox(dc, bx, by, bx + q, by + 2 * th, &br);
      FillBox(dc, bx, by, bx + th, by + q, &br);
      FillBox(dc, bx + q - th, by, bx + q, by + q, &br);
      FillBox(dc, bx, by + q - th, bx + q, by + q, &br);
      break;
    }
    default: {  // arrows: 4 up, 5 down, 6 left, 7 right
      // The arrow is built from n slices, slice i being 2i + 1 pixels long, starting at the tip.
      // With n = 5 the lengths are 1, 3, 5, 7 and 9, centred on the middle of the rectangle.
      int64_t n = std::max<int64_t>(2, g / 2);
      for (int64_t i = 0; i < n; ++i) {
        int64_t half = i;
        int64_t cx = l + w / 2, cy = t + h / 2;
        switch (kind) {
          case 4: FillBox(dc, cx - half, cy - n / 2 + i, cx + half + 1, cy - n / 2 + i + 1, &br); break;
          case 5: FillBox(dc, cx - half, cy + n / 2 - i, cx + half + 1, cy + n / 2 - i + 1, &br); break;
          case 6: FillBox(dc, cx - n / 2 + i, cy - half, cx - n / 2 + i + 1, cy + half + 1, &br); break;
          default: FillBox(dc, cx + n / 2 - i, cy - half, cx + n / 2 - i + 1, cy + half + 1, &br); break;
        }
      }
    }
  }
}

}  // namespace

void GdiDrawSymbol(HDC Dc, const RECT* Rect, int Kind, COLORREF Color) {
  DC* dc = Begin(Dc);
  // CanDraw has to come first because SymbolGlyph sets up a Painter at once. With nothing to draw
  // on, the call returns silently.
  if (!dc || !Rect || !CanDraw(dc)) return;
  SymbolGlyph(dc, *Rect, Kind, Color);
}

BOOL DrawFrameControl(HDC Dc, RECT* Rect, UINT Type, UINT State) {
  DC* dc = Begin(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  RECT rc = *Rect;
  bool inactive = State & DFCS_INACTIVE;
  COLORREF glyph = GdiGetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  if (Type == DFC_BUTTON) {
    UINT kind = State & 0x1F;
    if (kind == DFCS_BUTTONPUSH) {
      // A checked push button looks the same as a pressed one.
      bool pushed = State & (DFCS_PUSHED | DFCS_CHECKED);
      if (State & DFCS_FLAT) DrawEdge(Dc, &rc, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_ADJUST);
      else DrawEdge(Dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      // DrawEdge has already reduced rc to the area inside the edges; the caller receives it only
      // on request.
      if (State & DFCS_ADJUSTRECT) *Rect = rc;
      return TRUE;
    }
    // Check boxes and radio buttons: a 13 x 13 box centred in the rectangle.
    int64_t s = std::min<int64_t>(13, std::min(rc.right - rc.left, rc.bottom - rc.top));
    // A rectangle of 20 x 16 puts the 13-pixel box 3 from the left and 1 from the top. A smaller
    // rectangle shrinks the box to its shorter side.
    RECT box{LONG(rc.left + (rc.right - rc.left - s) / 2), LONG(rc.top + (rc.bottom - rc.top - s) / 2), 0, 0};
    box.right = LONG(box.left + s);
    box.bottom = LONG(box.top + s);
    bool radio = (kind & DFCS_BUTTONRADIO) != 0;
    bool checked = State & DFCS_CHECKED;
    // The third state shows only together with DFCS_CHECKED, as a grey face with a tick in the
    // shadow colour.
    bool third = (kind & DFCS_BUTTON3STATE) && checked;
    COLORREF face = GdiGetSysColor((inactive || (State & DFCS_PUSHED) || third) ? COLOR_3DFACE : COLOR_WINDOW);
    if (radio) {
      HBRUSH fb = CreateSolidBrush(face);
      HPEN pen = CreatePen(PS_SOLID, 1, GdiGetSysColor(COLOR_3DSHADOW));
      // The previous brush and pen are kept so that they can go back into the DC before the
      // temporary ones are deleted.
      HGDIOBJ ob = SelectObject(Dc, ToObj(fb)), op = SelectObject(Dc, ToObj(pen));
      Ellipse(Dc, box.left, box.top, box.right, box.bottom);
      if (checked) {
        HBRUSH dot = CreateSolidBrush(glyph);
        SelectObject(Dc, ToObj(dot));
        // The dot is filled without an outline. The grey pen leaves the DC here, and the final
        // restore replaces the null pen with the caller's.
        SelectObject(Dc, GetStockObject(NULL_PEN));
        Ellipse(Dc, box.left + 4, box.top + 4, box.right - 3, box.bottom - 3);
        SelectObject(Dc, ob);
        DeleteObject(dot);
      }
      SelectObject(Dc, ob);
      SelectObject(Dc, op);
      DeleteObject(fb);
      DeleteObject(pen);
      return TRUE;
    }
    RECT e = box;
    // The flat style draws one ring and leaves an 11 x 11 face from a full-size box; the sunken
    // style draws two and leaves 9 x 9.
    if (State & (DFCS_FLAT | DFCS_MONO)) DrawEdge(Dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
    else DrawEdge(Dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Brush fb;
    fb.Color = face;
    FillBox(dc, dc->Lx(e.left), dc->Ly(e.top), dc->Lx(e.right), dc->Ly(e.bottom), &fb);
    if (checked) {
      // The tick: a short down-stroke and a long up-stroke, three pixels thick, 7 x 7 pixels
      // centred on the face and kept one pixel clear of the edge when the box is smaller.
      COLORREF c = third ? GdiGetSysColor(COLOR_3DSHADOW) : glyph;
      Brush tb;
      tb.Color = c;
      int64_t fl = dc->Lx(e.left), ft = dc->Ly(e.top), fr = dc->Lx(e.right), fbm = dc->Ly(e.bottom);
      int64_t x = fl + (fr - fl - 7) / 2, y = ft + (fbm - ft - 7) / 2;
      // Each entry is the top row of one tick column, counted from the top of the 7 x 7 area. The
      // lowest column starts at row 4 and, being three pixels tall, ends at row 6.
      static constexpr int kTickTop[7] = {2, 3, 4, 3, 2, 1, 0};
      for (int i = 0; i < 7; ++i) {
        // On a face 5 pixels wide the tick starts one pixel left of it, and the clamp keeps only
        // columns 2 to 4. Columns left empty are skipped, as FillBox would swap reversed edges and
        // paint them.
        int64_t cl = std::max(x + i, fl + 1), cr = std::min(x + i + 1, fr - 1);
        int64_t ct = std::max(y + kTickTop[i], ft + 1), cb = std::min(y + kTickTop[i] + 3, fbm - 1);
        if (cl < cr && ct < cb) FillBox(dc, cl, ct, cr, cb, &tb);
      }
    }
    return TRUE;
  }
  if (Type == DFC_CAPTION || Type == DFC_SCROLL || Type == DFC_MENU) {
    bool pushed = State & DFCS_PUSHED;
    if (!(State & DFCS_FLAT) && Type != DFC_MENU)
      DrawEdge(Dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    int kind = 0;
    UINT k = State & 0xFF;
    // The low byte names the symbol, and codes not listed fall to the last choice: restore for
    // captions, the right arrow for scroll bars.
    if (Type == DFC_CAPTION) kind = k == DFCS_CAPTIONCLOSE ? 0 : k == DFCS_CAPTIONMIN ? 1 : k == DFCS_CAPTIONMAX ? 2 : 3;
    else if (Type == DFC_SCROLL)
      kind = k == DFCS_SCROLLUP ? 4 : k == DFCS_SCROLLDOWN || k == DFCS_SCROLLCOMBOBOX ? 5 : k == DFCS_SCROLLLEFT ? 6 : 7;
    else kind = 7;
    // The whole rectangle shifts by one, so a pressed symbol moves right and down without changing
    // size.
    if (pushed) {
      rc.left += 1;
      rc.right += 1;
      rc.top += 1;
      rc.bottom += 1;
    }
    SymbolGlyph(dc, rc, kind, glyph);
    return TRUE;
  }
  Fail(kInvalidParameter);
  return FALSE;
}
