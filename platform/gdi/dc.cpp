// Device contexts: creation, state, coordinate mapping, object selection and clipping.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/surface_dc.h"

namespace gdi {

// Holds the state of each device context and turns it into what drawing needs: a surface to write
// to, a clip as a list of boxes, and a mapping from logical to surface coordinates. Entry points
// resolve the handle first, then change or read the state. Changes that affect the surface or the
// clip call Invalidate, and readers call Refresh when ClipDirty is set, so Surf, ClipBoxes,
// ClipBound and ClipSerial are rebuilt together. The clip and meta regions are kept in device
// coordinates without Origin, while the rebuilt boxes include it, so code crossing between the two
// must add or subtract Origin.
DC* GetDC(HDC h) { return As<DC>(h, Kind::DC); }

namespace {
// One 1x1 bitmap, made on first use, serves every memory context that has nothing else selected.
// Its stock flag exempts it from the SelectedIn bookkeeping, so many contexts can hold it at once.
HBITMAP StockBitmap() {
  static HBITMAP b = [] {
    HBITMAP h = CreateBitmap(1, 1, 1, 1, nullptr);
    if (auto* o = As<Bitmap>(h, Kind::Bitmap)) o->stock = true;
    return h;
  }();
  return b;
}

// The bitmap is not chosen here, because only memory contexts have one; CreateCompatibleDC adds it
// afterwards.
void InitState(DCState& s) {
  s = DCState();
  s.Pen = GetStockObject(BLACK_PEN);
  s.Brush = GetStockObject(WHITE_BRUSH);
  s.Font = GetStockObject(SYSTEM_FONT);
  s.Palette = GetStockObject(DEFAULT_PALETTE);
}

// The divisor must not be zero. For example 5/2 gives (10+2)/4 = 3, and -5/2 gives -((10+2)/4) =
// -3.
int64_t RoundDiv(int64_t n, int64_t d) {
  // Rounds half away from zero.
  if (d < 0) {
    // The sign moves to the numerator so that the rounding below can assume a positive divisor.
    // DPtoLP divides by a negative viewport extent in the metric modes.
    n = -n;
    d = -d;
  }
  // Integer division truncates toward zero, so the negative case is rounded as a magnitude and
  // negated afterwards.
  return n >= 0 ? (2 * n + d) / (2 * d) : -((2 * -n + d) / (2 * d));
}
}  // namespace

// Rebuilds the surface first and the clip second, since the clip starts from the surface's size.
// The sources are tried in order: lent pixels, external bits, a vector page, then the selected
// bitmap.
void DC::Refresh() {
  Surf = Surface();
  if (LentBits) {
    // The surface's rows are reached from a first row outside the lent part, which no access
    // reaches: the clip below keeps every one inside the part.
    const RECT& a = LentArea;
    // With a lent area from (100, 50) to right edge 300, a row is 200 pixels or 800 bytes. Row0 is
    // then LentBits - 800*50 - 400, so pixel (100, 50) lands exactly on LentBits and callers keep
    // using page coordinates.
    Surf.Pitch = ptrdiff_t(a.right - a.left) * 4;
    Surf.Row0 = reinterpret_cast<uint8_t*>(LentBits) - Surf.Pitch * a.top - ptrdiff_t(a.left) * 4;
    Surf.Width = a.right;
    Surf.Height = a.bottom;
    Surf.Bpp = 32;
  } else if (Type == DCKind::Surface) {
    Surf.Row0 = reinterpret_cast<uint8_t*>(ExtBits);
    Surf.Pitch = ExtStride;
    // Without bits the extent becomes zero, which empties the clip, so the null row pointer is
    // never reached through a clip box.
    Surf.Width = ExtBits ? ExtWidth : 0;
    Surf.Height = ExtBits ? ExtHeight : 0;
    Surf.Bpp = 32;
  } else if (Vector) {
    // A page kept as vectors: the page's extent, no pixels.
    Surf.Width = PrinterWidth;
    Surf.Height = PrinterHeight;
  } else if (auto* b = As<Bitmap>(S.Bitmap, Kind::Bitmap)) {
    Surf = b->MakeSurface();
  }
  // Each further layer can only shrink this starting area. Vis is already in surface coordinates
  // and is used as it stands; the application clip and the meta region are translated by Origin on
  // local copies, so the stored regions stay unshifted.
  Rgn clip(LentBits ? LentArea : RECT{0, 0, Surf.Width, Surf.Height});
  if (HasVis) clip.Intersect(Vis);
  if (S.HasClip) {
    Rgn app(S.Clip);
    app.Translate(Origin.x, Origin.y);
    clip.Intersect(app);
  }
  if (S.HasMeta) {
    Rgn meta(S.Meta);
    meta.Translate(Origin.x, Origin.y);
    clip.Intersect(meta);
  }
  int n = 0;
  // The returned array belongs to the local region, so the boxes are copied out before it goes out
  // of scope.
  const pixman_box32_t* boxes = pixman_region32_rectangles(&clip.R, &n);
  ClipBoxes.assign(boxes, boxes + n);
  if (n == 0) ClipBound = {0, 0, 0, 0};
  else ClipBound = *pixman_region32_extents(&clip.R);
  static std::atomic<uint64_t> serial{0};
  // The counter is shared by all contexts and is atomic, so two rebuilds do not get the same
  // number, even in different contexts or threads.
  ClipSerial = ++serial;
  ClipDirty = false;
}

// Lets an operation that needs real pixels run on a vector page. The constructor paints the
// affected part of the page into Px and swaps that buffer in for Vector; the destructor swaps back
// and records the result as an image. The rectangle is in surface coordinates, and contexts
// without a vector page are left alone.
PagePixels::PagePixels(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b) {
  // ClipBound is read below and must be current.
  if (dc->ClipDirty) dc->Refresh();
  if (!dc->Vector) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const pixman_box32_t& cb = dc->ClipBound;
  // Clamping to the page and the clip bounds keeps the buffer small, and brings 64-bit input into
  // a range that fits the LONG fields of the area.
  int64_t x0 = std::max<int64_t>({l, 0, cb.x1}), y0 = std::max<int64_t>({t, 0, cb.y1});
  int64_t x1 = std::min<int64_t>({r, dc->PrinterWidth, cb.x2});
  int64_t y1 = std::min<int64_t>({b, dc->PrinterHeight, cb.y2});
  RECT area{0, 0, 0, 0};  // nothing of the page to touch: the operation draws nothing
  if (x0 < x1 && y0 < y1) {
    // The grain depends on how many pixels are touched. A grain of 0 hands the context to
    // NeedPixels and leaves before any swap, so the destructor has nothing to undo.
    const int64_t g = dc->Vector->PartGrain((x1 - x0) * (y1 - y0));
    if (g == 0) {
      NeedPixels(dc);
      return;
    }
    // Whole pixels of the page's own, where it keeps them coarser than the device's.
    x0 -= x0 % g, y0 -= y0 % g;
    // With a grain of 4, a span from 10 to 21 widens to 8 to 24. The upper edge is capped at the
    // page, so the last block may be narrower than the grain.
    x1 = std::min<int64_t>(dc->PrinterWidth, (x1 + g - 1) / g * g);
    y1 = std::min<int64_t>(dc->PrinterHeight, (y1 + g - 1) / g * g);
    area = RECT{LONG(x0), LONG(y0), LONG(x1), LONG(y1)};
    // The buffer starts as white paper, on which PaintPart then draws what the page already holds.
    Px.assign(size_t(x1 - x0) * size_t(y1 - y0), 0xFFFFFF);
    dc->Vector->PaintPart(x0, y0, int(x1 - x0), int(y1 - y0), Px.data());
  }
  Page = dc->Vector;
  Dc = dc;
  // With Vector cleared, Refresh no longer takes the vector route. For an empty area LentBits
  // stays null too and the clip comes out empty.
  dc->Vector = nullptr;
  dc->LentBits = Px.empty() ? nullptr : Px.data();
  dc->LentArea = area;
  dc->Invalidate();
  // Surf and the clip boxes still describe the vector page at this point, so they are rebuilt for
  // the buffer before the operation starts.
  dc->Refresh();
}

// Must run before the context is used as a vector page again, so the object's lifetime should
// enclose just the one pixel operation.
PagePixels::~PagePixels() {
  if (!Dc) return;
  const RECT a = Dc->LentArea;
  // The context is put back into its vector state before the image is recorded, so Image does not
  // see the lent buffer as the context's surface. Px itself lives until the destructor ends.
  Dc->LentBits = nullptr;
  Dc->Vector = Page;
  Dc->Invalidate();
  if (!Px.empty())
    Page->Image(Dc, a.left, a.top, a.right, a.bottom, Px.data(), a.right - a.left, a.bottom - a.top, false);
}

// The signed factor from logical units to pixels. The division relies on a window extent that is
// not zero, which SetWindowExtEx enforces.
double DC::ScaleX() const {
  if (S.MapMode == MM_TEXT) return 1.0;
  return double(S.ViewportExt.cx) / double(S.WindowExt.cx);
}
double DC::ScaleY() const {
  if (S.MapMode == MM_TEXT) return 1.0;
  return double(S.ViewportExt.cy) / double(S.WindowExt.cy);
}

// Maps a logical x to a surface x, Origin included. With window origin 10, window extent 254,
// viewport extent 96 and viewport origin 5, x = 264 gives 254*96/254 + 5 = 101, plus Origin.x. The
// arithmetic is 64-bit so that the product does not overflow for ordinary int input.
int64_t DC::Lx(int64_t x) const {
  if (S.MapMode == MM_TEXT) return x - S.WindowOrg.x + S.ViewportOrg.x + Origin.x;
  return RoundDiv((x - S.WindowOrg.x) * S.ViewportExt.cx, S.WindowExt.cx) + S.ViewportOrg.x + Origin.x;
}
int64_t DC::Ly(int64_t y) const {
  if (S.MapMode == MM_TEXT) return y - S.WindowOrg.y + S.ViewportOrg.y + Origin.y;
  // In the metric modes the viewport extent is negative, so a growing logical y moves up the
  // surface: 254 units at 96 dpi become -96.
  return RoundDiv((y - S.WindowOrg.y) * S.ViewportExt.cy, S.WindowExt.cy) + S.ViewportOrg.y + Origin.y;
}
// Lengths take the scale but no origins. The result keeps its sign, so it can be negative when the
// extents differ in sign.
int64_t DC::Lw(int64_t w) const {
  if (S.MapMode == MM_TEXT) return w;
  return RoundDiv(w * S.ViewportExt.cx, S.WindowExt.cx);
}
int64_t DC::Lh(int64_t h) const {
  if (S.MapMode == MM_TEXT) return h;
  return RoundDiv(h * S.ViewportExt.cy, S.WindowExt.cy);
}

// If the selected handle no longer resolves to a pen, the stock pen is used and also stored in the
// state, so later queries and draws agree. The brush and font versions work the same way.
Pen* CurrentPen(DC* dc) {
  auto* p = As<Pen>(dc->S.Pen, Kind::Pen);
  if (!p) {
    dc->S.Pen = GetStockObject(BLACK_PEN);
    p = As<Pen>(dc->S.Pen, Kind::Pen);
  }
  return p;
}
Brush* CurrentBrush(DC* dc) {
  auto* b = As<Brush>(dc->S.Brush, Kind::Brush);
  if (!b) {
    dc->S.Brush = GetStockObject(WHITE_BRUSH);
    b = As<Brush>(dc->S.Brush, Kind::Brush);
  }
  return b;
}
Font* CurrentFont(DC* dc) {
  auto* f = As<Font>(dc->S.Font, Kind::Font);
  if (!f) {
    dc->S.Font = GetStockObject(SYSTEM_FONT);
    f = As<Font>(dc->S.Font, Kind::Font);
  }
  return f;
}
uint32_t PenRgb(DC* dc, const Pen* p) { return ToPixel(p->DcPen ? dc->S.DcPenColor : p->Color); }
// The colour is resolved at each call: a DC brush follows the context's current brush colour and a
// system colour brush follows the current table. A negative index means the brush carries its own
// colour.
uint32_t BrushRgb(DC* dc, const Brush* b) {
  if (b->DcBrush) return ToPixel(dc->S.DcBrushColor);
  if (b->SysColorIndex >= 0) return ToPixel(GdiGetSysColor(b->SysColorIndex));
  return ToPixel(b->Color);
}

// Device coordinates (before the surface origin) of a logical point.
POINT ToDevice(DC* dc, int x, int y) {
  // Lx and Ly add Origin, so it is taken off again here.
  return POINT{LONG(dc->Lx(x) - dc->Origin.x), LONG(dc->Ly(y) - dc->Origin.y)};
}

}  // namespace gdi

using namespace gdi;

namespace {

// The new context has no handle yet; each caller fills in what its kind needs and then registers
// it.
DC* NewDC(DCKind k) {
  auto* dc = new DC;
  dc->Type = k;
  InitState(dc->S);
  return dc;
}

// Runs f on the context, or reports an invalid handle and returns bad. The f(nullptr) in the
// signature only names the return type and is never executed, so f can rely on a non-null context.
template <class F>
auto WithDC(HDC h, F f, decltype(f(nullptr)) bad) -> decltype(f(nullptr)) {
  DC* dc = gdi::GetDC(h);
  if (!dc) {
    Fail(kInvalidHandle);
    return bad;
  }
  return f(dc);
}

// The clip that applies when the application has set none: the surface cut to the visible region.
// Origin is subtracted so the result can be combined with S.Clip, which is kept without it.
Rgn DeviceBounds(DC* dc) {
  if (dc->ClipDirty) dc->Refresh();
  RECT r{0, 0, dc->Surf.Width, dc->Surf.Height};
  Rgn g(r);
  if (dc->HasVis) g.Intersect(dc->Vis);
  g.Translate(-dc->Origin.x, -dc->Origin.y);
  return g;
}

// Describes the effective clip, after the surface, visible and meta regions have cut it, and not
// just the application's region. The box count decides the kind.
int ClipResult(DC* dc) {
  dc->Refresh();
  return dc->ClipBoxes.empty() ? NULLREGION : dc->ClipBoxes.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The region r is in device coordinates. Only RGN_COPY accepts a null region, and there it removes
// the application clip.
int CombineClip(DC* dc, const Rgn* r, int mode) {
  if (mode == RGN_COPY) {
    if (r) {
      dc->S.Clip = *r;
      dc->S.HasClip = true;
    } else {
      dc->S.HasClip = false;
    }
    dc->Invalidate();
    return ClipResult(dc);
  }
  if (!r) {
    Fail(kInvalidParameter);
    return ERROR;
  }
  // Works on a copy, so an unknown mode leaves the stored clip unchanged. With no clip set on a
  // 100x100 surface, subtracting the left 50 columns leaves columns 50 to 99.
  Rgn cur = dc->S.HasClip ? dc->S.Clip : DeviceBounds(dc);
  switch (mode) {
    case RGN_AND: cur.Intersect(*r); break;
    case RGN_OR: cur.Union(*r); break;
    case RGN_XOR: cur.Xor(*r); break;
    case RGN_DIFF: cur.Subtract(*r); break;
    default: Fail(kInvalidParameter); return ERROR;
  }
  dc->S.Clip = cur;
  dc->S.HasClip = true;
  dc->Invalidate();
  return ClipResult(dc);
}

// The corners are sorted after mapping because a negative extent swaps them: in a metric mode at
// 96 dpi, logical y from 0 to 254 maps to 0 and -96, giving top -96 and bottom 0.
RECT DeviceRect(DC* dc, int l, int t, int r, int b) {
  POINT a = ToDevice(dc, l, t), c = ToDevice(dc, r, b);
  RECT d{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return d;
}

}  // namespace

// The given context is only checked for validity; nothing is taken over from it. Until a bitmap is
// selected, the new context draws on the 1x1 stock bitmap.
HDC CreateCompatibleDC(HDC Dc) {
  if (Dc && !gdi::GetDC(Dc)) {
    Fail(kInvalidHandle);
    return nullptr;
  }
  DC* dc = NewDC(DCKind::Memory);
  dc->S.Bitmap = ToObj(StockBitmap());
  return reinterpret_cast<HDC>(Register(dc));
}

namespace gdi {
// Out receives the context itself so the caller can fill in the fields of its device kind.
HDC NewDeviceDC(DCKind Kind, DC** Out) {
  DC* dc = NewDC(Kind);
  if (Out) *Out = dc;
  return reinterpret_cast<HDC>(Register(dc));
}
}  // namespace gdi

// The pixels stay the caller's: only the pointer is kept, so the memory must outlive the context
// or be replaced through RetargetSurfaceDC. Rows are 32 bits per pixel, and negative sizes count
// as zero.
HDC CreateSurfaceDC(uint32_t* Bits, int Width, int Height, int StrideBytes) {
  DC* dc = NewDC(DCKind::Surface);
  dc->ExtBits = Bits;
  dc->ExtWidth = std::max(0, Width);
  dc->ExtHeight = std::max(0, Height);
  dc->ExtStride = StrideBytes;
  return reinterpret_cast<HDC>(Register(dc));
}

// Swaps the memory while keeping the selected objects, clip and mapping. Any other kind of context
// is ignored without an error.
void RetargetSurfaceDC(HDC Dc, uint32_t* Bits, int Width, int Height, int StrideBytes) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || dc->Type != DCKind::Surface) return;
  dc->ExtBits = Bits;
  dc->ExtWidth = std::max(0, Width);
  dc->ExtHeight = std::max(0, Height);
  dc->ExtStride = StrideBytes;
  // Surf still holds the old pointer, so it has to be rebuilt before the next access.
  dc->Invalidate();
}

void SetSurfaceDCOrigin(HDC Dc, POINT Origin) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) return;
  // Moves the mapping and the application's clip together, since both have Origin added on use.
  // The visible region does not move, being in surface coordinates.
  dc->Origin = Origin;
  dc->Invalidate();
}

void SetSurfaceDCVisRgn(HDC Dc, HRGN R) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) return;
  auto* g = As<Region>(R, Kind::Region);
  // A null handle, or one that is not a region, removes the visible region limit.
  dc->HasVis = g != nullptr;
  if (g) dc->Vis = g->R;
  dc->Invalidate();
}

namespace gdi {
// While this is null, DeleteDC skips the call for printer contexts.
void (*PrinterDCDeleted)(DC*) = nullptr;
}

BOOL DeleteDC(HDC Dc) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  // The clean-up for printers and recordings runs while the context is still registered and
  // complete.
  if (dc->Type == DCKind::Printer && gdi::PrinterDCDeleted) gdi::PrinterDCDeleted(dc);
  if (dc->Type == DCKind::Meta) gdi::DiscardRecording(dc);
  if (auto* b = As<Bitmap>(dc->S.Bitmap, Kind::Bitmap))
    if (b->SelectedIn == Dc) b->SelectedIn = nullptr;
  // Saved levels can name bitmaps other than the current one. A mark left behind would make
  // SelectObject refuse the bitmap for every other context.
  for (auto& s : dc->Saved)
    if (auto* b = As<Bitmap>(s.Bitmap, Kind::Bitmap))
      if (b->SelectedIn == Dc) b->SelectedIn = nullptr;
  Unregister(dc->handle);
  return TRUE;
}

// Returns the object that was selected before, except for a region, where the handle value is
// really the resulting clip kind.
HGDIOBJ SelectObject(HDC Dc, HGDIOBJ Obj) {
  DC* dc = gdi::GetDC(Dc);
  Object* o = Lookup(Obj);
  if (!dc || !o) {
    Fail(kInvalidHandle);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case Kind::Pen: old = dc->S.Pen; dc->S.Pen = Obj; return old;
    case Kind::Brush: old = dc->S.Brush; dc->S.Brush = Obj; return old;
    case Kind::Font: old = dc->S.Font; dc->S.Font = Obj; return old;
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      if (dc->Type != DCKind::Memory) {
        Fail(kInvalidParameter);
        return nullptr;
      }
      // A bitmap can be selected in one context at a time; only the stock bitmap is exempt.
      if (b->SelectedIn && b->SelectedIn != Dc && !b->stock) {
        Fail(kInvalidParameter);
        return nullptr;
      }
      old = dc->S.Bitmap;
      // The old bitmap is released before the new one is claimed. Selecting the same bitmap again
      // therefore ends with it still marked as selected here.
      if (auto* ob = As<Bitmap>(old, Kind::Bitmap))
        if (ob->SelectedIn == Dc) ob->SelectedIn = nullptr;
      if (!b->stock) b->SelectedIn = Dc;
      dc->S.Bitmap = Obj;
      // The surface comes from the bitmap, so it must be rebuilt; pens, brushes and fonts do not
      // affect it.
      dc->Invalidate();
      return old;
    }
    case Kind::Region: {
      int r = CombineClip(dc, &static_cast<Region*>(o)->R, RGN_COPY);
      return reinterpret_cast<HGDIOBJ>(intptr_t(r));
    }
    default: break;
  }
  Fail(kInvalidParameter);
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC Dc, UINT Type) {
  return WithDC(Dc, [&](DC* dc) -> HGDIOBJ {
    switch (Type) {
      case OBJ_PEN: case OBJ_EXTPEN: return dc->S.Pen;
      case OBJ_BRUSH: return dc->S.Brush;
      case OBJ_FONT: return dc->S.Font;
      case OBJ_BITMAP: return dc->S.Bitmap;
      case OBJ_PAL: return dc->S.Palette;
      default: return nullptr;
    }
  }, nullptr);
}

// The palette is only recorded in the state, and the last argument has no effect.
HPALETTE SelectPalette(HDC Dc, HPALETTE Pal, BOOL) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !As<Palette>(Pal, Kind::Palette)) {
    Fail(kInvalidHandle);
    return nullptr;
  }
  HGDIOBJ old = dc->S.Palette;
  dc->S.Palette = ToObj(Pal);
  return reinterpret_cast<HPALETTE>(old);
}

// No palette entries are remapped, so a valid context reports 0.
UINT RealizePalette(HDC Dc) { return gdi::GetDC(Dc) ? 0 : UINT(GDI_ERROR); }

// Returns the new depth, counted from 1, which RestoreDC accepts as a level. The whole DCState is
// saved, including clip and mapping, but not Origin or the visible region, which live outside it.
int SaveDC(HDC Dc) {
  return WithDC(Dc, [](DC* dc) {
    dc->Saved.push_back(dc->S);
    return int(dc->Saved.size());
  }, 0);
}

BOOL RestoreDC(HDC Dc, int Saved) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  int n = int(dc->Saved.size());
  // Negative levels count back from the newest. With three saved, -1 means level 3 and -3 means
  // level 1, while -4 gives 0 and is refused.
  int level = Saved < 0 ? n + 1 + Saved : Saved;
  if (level < 1 || level > n) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  HGDIOBJ before = dc->S.Bitmap;
  // The state is copied out before the resize destroys its entry. The restored level and all above
  // it are dropped: restoring level 2 of 3 leaves one.
  dc->S = dc->Saved[size_t(level - 1)];
  dc->Saved.resize(size_t(level - 1));
  // The bitmap can change with the state, so the selection mark moves from the old bitmap to the
  // restored one.
  if (before != dc->S.Bitmap) {
    if (auto* b = As<Bitmap>(before, Kind::Bitmap))
      if (b->SelectedIn == Dc) b->SelectedIn = nullptr;
    if (auto* b = As<Bitmap>(dc->S.Bitmap, Kind::Bitmap)) {
      if (!b->stock) b->SelectedIn = Dc;
    } else {
      // The saved handle no longer names a bitmap, so the context falls back to the stock one.
      dc->S.Bitmap = ToObj(StockBitmap());
    }
  }
  dc->Invalidate();
  return TRUE;
}

int GetDeviceCaps(HDC Dc, int Index) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return 0;
  }
  if (dc->ClipDirty) dc->Refresh();
  int w = dc->Surf.Width, h = dc->Surf.Height;
  int pw = w, ph = h, ox = 0, oy = 0;
  // Printer contexts answer from their stored page measures. The paper can be larger than the
  // printable page, which is why its size and offset are separate; other kinds report their
  // surface for both, with no offset.
  if (dc->Type == DCKind::Printer || dc->Type == DCKind::Info) {
    w = dc->PrinterWidth;
    h = dc->PrinterHeight;
    pw = dc->PrinterPaperWidth;
    ph = dc->PrinterPaperHeight;
    ox = dc->PrinterOffsetX;
    oy = dc->PrinterOffsetY;
  }
  switch (Index) {
    case HORZRES: return w;
    case VERTRES: return h;
    case TECHNOLOGY:
      return dc->Type == DCKind::Printer || dc->Type == DCKind::Info ? DT_RASPRINTER
             : dc->Type == DCKind::Meta                             ? DT_METAFILE
                                                                    : DT_RASDISPLAY;
    case PHYSICALWIDTH: return pw;
    case PHYSICALHEIGHT: return ph;
    case PHYSICALOFFSETX: return ox;
    case PHYSICALOFFSETY: return oy;
    // There are 25.4 mm to the inch, so 960 pixels at 96 dpi give 254 mm.
    case HORZSIZE: return int(std::lround(w * 25.4 / dc->LogPixels));
    case VERTSIZE: return int(std::lround(h * 25.4 / dc->LogPixels));
    case BITSPIXEL: return dc->Type == DCKind::Memory && dc->Surf.Bpp == 1 ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX: case LOGPIXELSY: return dc->LogPixels;
    case RASTERCAPS: return 0x7E99;
    case SHADEBLENDCAPS: return 0x7F;
    default: return 0;
  }
}

// Defines a setter that returns the previous value and the matching getter; Bad is what both
// return for an invalid handle. Values are stored unchecked, and no Invalidate is needed because
// these fields do not affect the surface or clip.
#define DC_GETSET(Type, Name, Field, Bad)                              \
  Type Set##Name(HDC Dc, Type V) {                                     \
    DC* dc = gdi::GetDC(Dc);                                           \
    if (!dc) {                                                         \
      Fail(kInvalidHandle);                                            \
      return Bad;                                                      \
    }                                                                  \
    Type old = dc->S.Field;                                            \
    dc->S.Field = V;                                                   \
    return old;                                                        \
  }                                                                    \
  Type Get##Name(HDC Dc) {                                             \
    DC* dc = gdi::GetDC(Dc);                                           \
    if (!dc) {                                                         \
      Fail(kInvalidHandle);                                            \
      return Bad;                                                      \
    }                                                                  \
    return dc->S.Field;                                                \
  }

DC_GETSET(COLORREF, BkColor, BkColor, CLR_INVALID)
DC_GETSET(COLORREF, TextColor, TextColor, CLR_INVALID)
DC_GETSET(UINT, TextAlign, TextAlign, UINT(GDI_ERROR))
DC_GETSET(int, TextCharacterExtra, CharExtra, int(0x80000000))
DC_GETSET(COLORREF, DCBrushColor, DcBrushColor, CLR_INVALID)
DC_GETSET(COLORREF, DCPenColor, DcPenColor, CLR_INVALID)

#define DC_GETSET_CHECKED(Name, Field, Lo, Hi)                          \
  int Set##Name(HDC Dc, int V) {                                      \
    DC* dc = gdi::GetDC(Dc);                                          \
    if (!dc) {                                                        \
      Fail(kInvalidHandle);                                           \
      return 0;                                                       \
    }                                                                 \
    if (V < (Lo) || V > (Hi)) {                                       \
      Fail(kInvalidParameter);                                        \
      return 0;                                                       \
    }                                                                 \
    int old = dc->S.Field;                                            \
    dc->S.Field = V;                                                  \
    return old;                                                       \
  }                                                                   \
  int Get##Name(HDC Dc) {                                             \
    DC* dc = gdi::GetDC(Dc);                                          \
    if (!dc) {                                                        \
      Fail(kInvalidHandle);                                           \
      return 0;                                                       \
    }                                                                 \
    return dc->S.Field;                                               \
  }

DC_GETSET_CHECKED(BkMode, BkMode, TRANSPARENT, OPAQUE)
DC_GETSET_CHECKED(ROP2, Rop2, R2_BLACK, R2_WHITE)
DC_GETSET_CHECKED(StretchBltMode, StretchMode, BLACKONWHITE, HALFTONE)
DC_GETSET_CHECKED(PolyFillMode, PolyFillMode, ALTERNATE, WINDING)
DC_GETSET_CHECKED(ArcDirection, ArcDirection, AD_COUNTERCLOCKWISE, AD_CLOCKWISE)

BOOL SetBrushOrgEx(HDC Dc, int X, int Y, POINT* Old) {
  return WithDC(Dc, [&](DC* dc) {
    if (Old) *Old = dc->S.BrushOrg;
    dc->S.BrushOrg = POINT{X, Y};
    return TRUE;
  }, FALSE);
}
BOOL GetBrushOrgEx(HDC Dc, POINT* Org) {
  return WithDC(Dc, [&](DC* dc) {
    if (!Org) return FALSE;
    *Org = dc->S.BrushOrg;
    return TRUE;
  }, FALSE);
}
BOOL GetCurrentPositionEx(HDC Dc, POINT* Pos) {
  return WithDC(Dc, [&](DC* dc) {
    if (!Pos) return FALSE;
    *Pos = dc->S.Pos;
    return TRUE;
  }, FALSE);
}
// Gives the colour the surface would really hold for the requested one.
COLORREF GetNearestColor(HDC Dc, COLORREF Color) {
  return WithDC(Dc, [&](DC* dc) {
    if (dc->ClipDirty) dc->Refresh();
    // With 24 bits or more, or without any pixels, each colour stands for itself and only the top
    // byte is dropped.
    if (dc->Surf.Bpp >= 24 || !dc->Surf.Row0) return Color & 0xFFFFFF;
    Surface& s = dc->Surf;
    if (s.Bpp == 16) {
      // Keeps five bits per channel and repeats the top three in the low bits, so full intensity
      // stays full. A channel of 0x9A becomes 0x98, then 0x98 | 0x04 = 0x9C. The second mask
      // removes bits shifted in from the neighbouring channel.
      uint32_t p = ToPixel(Color) & 0xF8F8F8;
      return ToColorRef(p | ((p >> 5) & 0x070707));
    }
    int i = s.NearestIndex(ToPixel(Color));
    if (s.Palette && i < s.PaletteCount)
      return RGB(s.Palette[i].rgbRed, s.Palette[i].rgbGreen, s.Palette[i].rgbBlue);
    // An index without a palette entry is read as black for 0 and white for the rest.
    return COLORREF(i ? 0xFFFFFF : 0);
  }, CLR_INVALID);
}

// ---- mapping ----
int SetMapMode(HDC Dc, int Mode) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return 0;
  }
  if (Mode < MM_TEXT || Mode > MM_ANISOTROPIC) {
    Fail(kInvalidParameter);
    return 0;
  }
  int old = dc->S.MapMode;
  dc->S.MapMode = Mode;
  int dpi = dc->LogPixels;
  // One inch is unitsPerInch logical units and dpi pixels, so at 96 dpi MM_LOMETRIC maps 254 units
  // to 96 pixels. The negative height makes y grow upward.
  auto metric = [&](int unitsPerInch) {
    dc->S.WindowExt = SIZE{unitsPerInch, unitsPerInch};
    dc->S.ViewportExt = SIZE{dpi, -dpi};
  };
  switch (Mode) {
    case MM_TEXT: dc->S.WindowExt = SIZE{1, 1}; dc->S.ViewportExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: metric(254); break;
    case MM_HIMETRIC: metric(2540); break;
    case MM_LOENGLISH: metric(100); break;
    case MM_HIENGLISH: metric(1000); break;
    case MM_TWIPS: metric(1440); break;
    default: break;  // isotropic and anisotropic keep their extents
  }
  // The origins are left alone. No Invalidate is needed because clip regions are stored in device
  // coordinates, so a new mapping does not move an existing clip.
  return old;
}
int GetMapMode(HDC Dc) { return WithDC(Dc, [](DC* dc) { return dc->S.MapMode; }, 0); }

BOOL SetWindowOrgEx(HDC Dc, int X, int Y, POINT* Old) {
  return WithDC(Dc, [&](DC* dc) {
    if (Old) *Old = dc->S.WindowOrg;
    dc->S.WindowOrg = POINT{X, Y};
    return TRUE;
  }, FALSE);
}
BOOL GetWindowOrgEx(HDC Dc, POINT* Org) {
  return WithDC(Dc, [&](DC* dc) {
    if (Org) *Org = dc->S.WindowOrg;
    return Org ? TRUE : FALSE;
  }, FALSE);
}
BOOL OffsetWindowOrgEx(HDC Dc, int X, int Y, POINT* Old) {
  return WithDC(Dc, [&](DC* dc) {
    if (Old) *Old = dc->S.WindowOrg;
    dc->S.WindowOrg.x += X;
    dc->S.WindowOrg.y += Y;
    return TRUE;
  }, FALSE);
}
BOOL SetViewportOrgEx(HDC Dc, int X, int Y, POINT* Old) {
  return WithDC(Dc, [&](DC* dc) {
    if (Old) *Old = dc->S.ViewportOrg;
    // This shifts later drawing and later clip calls, but a clip already set stays where it is.
    dc->S.ViewportOrg = POINT{X, Y};
    return TRUE;
  }, FALSE);
}
BOOL GetViewportOrgEx(HDC Dc, POINT* Org) {
  return WithDC(Dc, [&](DC* dc) {
    if (Org) *Org = dc->S.ViewportOrg;
    return Org ? TRUE : FALSE;
  }, FALSE);
}
BOOL OffsetViewportOrgEx(HDC Dc, int X, int Y, POINT* Old) {
  return WithDC(Dc, [&](DC* dc) {
    if (Old) *Old = dc->S.ViewportOrg;
    dc->S.ViewportOrg.x += X;
    dc->S.ViewportOrg.y += Y;
    return TRUE;
  }, FALSE);
}

namespace {
// With a 100x100 window and a 200x50 viewport the scales are 2 and 0.5, so the viewport width
// shrinks to 0.5*100 = 50.
void Isotropic(DC* dc) {
  // Isotropic mapping keeps one unit equally long on both axes: shrink the larger viewport extent.
  if (dc->S.MapMode != MM_ISOTROPIC) return;
  SIZE& w = dc->S.WindowExt;
  SIZE& v = dc->S.ViewportExt;
  double sx = std::fabs(double(v.cx) / w.cx), sy = std::fabs(double(v.cy) / w.cy);
  if (sx > sy) v.cx = LONG((v.cx < 0 ? -1 : 1) * std::lround(sy * std::abs(w.cx)) * (w.cx < 0 ? -1 : 1));
  else if (sy > sx) v.cy = LONG((v.cy < 0 ? -1 : 1) * std::lround(sx * std::abs(w.cy)) * (w.cy < 0 ? -1 : 1));
}
}  // namespace

BOOL SetWindowExtEx(HDC Dc, int X, int Y, SIZE* Old) {
  return WithDC(Dc, [&](DC* dc) {
    if (Old) *Old = dc->S.WindowExt;
    // In the fixed modes the extents belong to the mode, so the request is ignored but still
    // counts as success.
    if (dc->S.MapMode != MM_ISOTROPIC && dc->S.MapMode != MM_ANISOTROPIC) return TRUE;
    // Both extents serve as divisors, in Lx and Ly or in DPtoLP, so zero is refused.
    if (X == 0 || Y == 0) {
      Fail(kInvalidParameter);
      return FALSE;
    }
    dc->S.WindowExt = SIZE{X, Y};
    // Only the viewport is adjusted, and its earlier size is not remembered. In isotropic mode the
    // order of the two extent calls can therefore change the result.
    Isotropic(dc);
    return TRUE;
  }, FALSE);
}
BOOL GetWindowExtEx(HDC Dc, SIZE* Ext) {
  return WithDC(Dc, [&](DC* dc) {
    if (Ext) *Ext = dc->S.WindowExt;
    return Ext ? TRUE : FALSE;
  }, FALSE);
}
BOOL SetViewportExtEx(HDC Dc, int X, int Y, SIZE* Old) {
  return WithDC(Dc, [&](DC* dc) {
    if (Old) *Old = dc->S.ViewportExt;
    if (dc->S.MapMode != MM_ISOTROPIC && dc->S.MapMode != MM_ANISOTROPIC) return TRUE;
    if (X == 0 || Y == 0) {
      Fail(kInvalidParameter);
      return FALSE;
    }
    dc->S.ViewportExt = SIZE{X, Y};
    Isotropic(dc);
    return TRUE;
  }, FALSE);
}
BOOL GetViewportExtEx(HDC Dc, SIZE* Ext) {
  return WithDC(Dc, [&](DC* dc) {
    if (Ext) *Ext = dc->S.ViewportExt;
    return Ext ? TRUE : FALSE;
  }, FALSE);
}

BOOL LPtoDP(HDC Dc, POINT* Points, int Count) {
  return WithDC(Dc, [&](DC* dc) {
    if (!Points || Count < 0) return FALSE;
    // Converts in place, and the results leave out Origin.
    for (int i = 0; i < Count; ++i) Points[i] = ToDevice(dc, Points[i].x, Points[i].y);
    return TRUE;
  }, FALSE);
}

BOOL DPtoLP(HDC Dc, POINT* Points, int Count) {
  return WithDC(Dc, [&](DC* dc) {
    if (!Points || Count < 0) return FALSE;
    const DCState& s = dc->S;
    // The reverse of LPtoDP with the extents swapped: at 96 dpi in MM_LOMETRIC, y = -96 gives
    // -96*254/-96 = 254. Both directions round, so a round trip need not return the exact starting
    // point.
    for (int i = 0; i < Count; ++i) {
      int64_t x = Points[i].x - s.ViewportOrg.x, y = Points[i].y - s.ViewportOrg.y;
      if (s.MapMode != MM_TEXT) {
        x = RoundDiv(x * s.WindowExt.cx, s.ViewportExt.cx);
        y = RoundDiv(y * s.WindowExt.cy, s.ViewportExt.cy);
      }
      Points[i].x = LONG(x + s.WindowOrg.x);
      Points[i].y = LONG(y + s.WindowOrg.y);
    }
    return TRUE;
  }, FALSE);
}

// ---- clipping ----
int SelectClipRgn(HDC Dc, HRGN R) { return ExtSelectClipRgn(Dc, R, RGN_COPY); }

int ExtSelectClipRgn(HDC Dc, HRGN R, int Mode) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return ERROR;
  }
  Region* g = R ? As<Region>(R, Kind::Region) : nullptr;
  // A null handle is a valid request and passes through as a null region; a handle that is not a
  // region is an error.
  if (R && !g) {
    Fail(kInvalidHandle);
    return ERROR;
  }
  return CombineClip(dc, g ? &g->R : nullptr, Mode);
}

int IntersectClipRect(HDC Dc, int Left, int Top, int Right, int Bottom) {
  return WithDC(Dc, [&](DC* dc) {
    // The rectangle is mapped now, so a later change of mapping leaves the clip in place.
    Rgn r(DeviceRect(dc, Left, Top, Right, Bottom));
    return CombineClip(dc, &r, RGN_AND);
  }, ERROR);
}

int ExcludeClipRect(HDC Dc, int Left, int Top, int Right, int Bottom) {
  return WithDC(Dc, [&](DC* dc) {
    Rgn r(DeviceRect(dc, Left, Top, Right, Bottom));
    return CombineClip(dc, &r, RGN_DIFF);
  }, ERROR);
}

int OffsetClipRgn(HDC Dc, int X, int Y) {
  return WithDC(Dc, [&](DC* dc) {
    if (dc->S.HasClip) {
      // The offsets are logical distances, so they are scaled without adding any origin.
      dc->S.Clip.Translate(int(dc->Lw(X)), int(dc->Lh(Y)));
      dc->Invalidate();
    }
    return ClipResult(dc);
  }, ERROR);
}

// Returns the bounds of the effective clip in logical coordinates, with Origin removed before the
// conversion.
int GetClipBox(HDC Dc, RECT* Rect) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidHandle);
    return ERROR;
  }
  int kind = ClipResult(dc);
  const pixman_box32_t& b = dc->ClipBound;
  POINT p[2] = {{b.x1 - dc->Origin.x, b.y1 - dc->Origin.y}, {b.x2 - dc->Origin.x, b.y2 - dc->Origin.y}};
  // An empty clip yields a rectangle of no size, but it still passes through DPtoLP, so with moved
  // origins it need not sit at (0, 0).
  if (kind == NULLREGION) p[0] = p[1] = POINT{0, 0};
  DPtoLP(Dc, p, 2);
  // Negative extents can swap the corners, so they are sorted again.
  Rect->left = std::min(p[0].x, p[1].x);
  Rect->right = std::max(p[0].x, p[1].x);
  Rect->top = std::min(p[0].y, p[1].y);
  Rect->bottom = std::max(p[0].y, p[1].y);
  return kind;
}

// Folds the application clip into the meta region and then clears it. Each call can only narrow an
// existing meta region, and clips set later stay inside it because Refresh intersects both.
int SetMetaRgn(HDC Dc) {
  return WithDC(Dc, [](DC* dc) {
    if (dc->S.HasClip) {
      if (dc->S.HasMeta) dc->S.Meta.Intersect(dc->S.Clip);
      else dc->S.Meta = dc->S.Clip;
      dc->S.HasMeta = true;
    }
    dc->S.HasClip = false;
    dc->Invalidate();
    // The result describes the meta region alone, unlike the other clip calls, which report the
    // effective clip.
    return dc->S.HasMeta ? dc->S.Meta.Complexity() : SIMPLEREGION;
  }, ERROR);
}

int GetMetaRgn(HDC Dc, HRGN R) {
  DC* dc = gdi::GetDC(Dc);
  Region* g = As<Region>(R, Kind::Region);
  if (!dc || !g) {
    Fail(kInvalidHandle);
    return 0;
  }
  // Here 0 means either an error or no meta region, and R is left unchanged. GetClipRgn tells the
  // two apart by returning -1 for an error.
  if (!dc->S.HasMeta) return 0;
  g->R = dc->S.Meta;
  return 1;
}

int GetClipRgn(HDC Dc, HRGN R) {
  DC* dc = gdi::GetDC(Dc);
  Region* g = As<Region>(R, Kind::Region);
  if (!dc || !g) {
    Fail(kInvalidHandle);
    return -1;
  }
  if (!dc->S.HasClip) return 0;
  g->R = dc->S.Clip;
  return 1;
}

namespace gdi {
// Takes surface coordinates; right and bottom edges are exclusive. The bounds reject distant
// points cheaply, and a single box equals its own bounds, so the list is searched only for complex
// clips.
bool Painter::Visible(int x, int y) const {
  if (x < Bound.x1 || x >= Bound.x2 || y < Bound.y1 || y >= Bound.y2) return false;
  if (Boxes.size() == 1) return true;
  for (const auto& b : Boxes)
    if (x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2) return true;
  return false;
}
}  // namespace gdi

BOOL PtVisible(HDC Dc, int X, int Y) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    // An invalid handle gives -1, which is also non-zero, so callers must compare with TRUE to
    // tell it from a visible point.
    return -1;
  }
  if (dc->ClipDirty) dc->Refresh();
  Painter p(dc);
  return p.Visible(int(dc->Lx(X)), int(dc->Ly(Y))) ? TRUE : FALSE;
}

BOOL RectVisible(HDC Dc, const RECT* Rect) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Rect) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  if (dc->ClipDirty) dc->Refresh();
  // Lx and Ly include Origin, so the edges compare directly with the clip boxes. They may come out
  // swapped under a negative extent and are sorted next.
  int64_t l = dc->Lx(Rect->left), r = dc->Lx(Rect->right), t = dc->Ly(Rect->top), b = dc->Ly(Rect->bottom);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  for (const auto& x : dc->ClipBoxes)
    if (l < x.x2 && r > x.x1 && t < x.y2 && b > x.y1) return TRUE;
  return FALSE;
}

// Hands out the live rows, not a copy. The pointer is outdated once the surface is retargeted or
// another bitmap is selected, and the clip is not applied to anything written through it. A
// context without pixels, such as a vector page, returns false.
bool GdiGetDCPixels(HDC Dc, GdiPixels* Out) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Out) return false;
  if (dc->ClipDirty) dc->Refresh();
  if (!dc->Surf.Row0) return false;
  Out->Bits = dc->Surf.Row0;
  Out->Width = dc->Surf.Width;
  Out->Height = dc->Surf.Height;
  Out->Stride = int(dc->Surf.Pitch);
  Out->BitsPerPixel = dc->Surf.Bpp;
  return true;
}

namespace {
std::atomic<void (*)()> g_flushHook{nullptr};
}

void SetGdiFlushHook(void (*Hook)()) { g_flushHook = Hook; }

BOOL GdiFlush() {
  // The hook is loaded once, so the null test and the call use the same pointer even if another
  // thread replaces it in between.
  if (auto hook = g_flushHook.load()) hook();
  return TRUE;
}
