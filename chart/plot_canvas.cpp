/*
 * Draws lines, shapes and text through GDI, either straight onto a given device context or into a
 * 32-bit bitmap that is copied to the screen afterwards. A pass begins with PrepareSurface, which
 * picks the target and drops stale state, and ends with ResetDrawingState; in buffered mode
 * PresentBuffer then copies the result. Pens, brushes and fonts are remembered so that repeated
 * requests skip GDI calls. Those memories hold for one device context, so each change of target
 * has to invalidate them. Clipping is a stack of saved regions, undone in reverse order.
 */
#include "chart/plot_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// System colours are resolved to RGB first, then each channel is lowered separately and stops at
// 0: with an Amount of 40, 200 becomes 160 and 30 becomes 0.
TColor DarkenColor(TColor Colour, int Amount) {
  COLORREF c = ColorToRGB(Colour);
  auto d = [Amount](int v) { return Amount >= v ? 0 : v - Amount; };
  return TColor(d(c & 0xFF) | (d((c >> 8) & 0xFF) << 8) | (d((c >> 16) & 0xFF) << 16));
}

TColor LightenColor(TColor Colour, int Amount) {
  COLORREF c = ColorToRGB(Colour);
  // Stopping at 255 keeps a bright channel from carrying into its neighbour: 200 + 100 gives 255,
  // not 300.
  auto l = [Amount](int v) { return v + Amount >= 256 ? 255 : v + Amount; };
  return TColor(l(c & 0xFF) | (l((c >> 8) & 0xFF) << 8) | (l((c >> 16) & 0xFF) << 16));
}

TRect NormalizeRect(const TRect& R) {
  return TRect(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
               std::max(R.Top, R.Bottom));
}

TPoint RectMidpoint(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// High is the last index, not the number of points, so -1 means an empty array and gives a zero
// rectangle.
TRect PointsBounds(const TPoint* Points, int High) {
  if (High < 0) return TRect(0, 0, 0, 0);
  TRect r(Points[0].X, Points[0].Y, Points[0].X, Points[0].Y);
  for (int i = 1; i <= High; ++i) {
    r.Left = std::min(r.Left, Points[i].X);
    r.Top = std::min(r.Top, Points[i].Y);
    r.Right = std::max(r.Right, Points[i].X);
    r.Bottom = std::max(r.Bottom, Points[i].Y);
  }
  return r;
}

// Right and Bottom end one past the outermost points, as GDI rectangles do: the single point (5,
// 5) gives (5, 5, 6, 6).
TRect PointsBoundsExclusive(const TPoint* Points, int Count) {
  TRect r = PointsBounds(Points, Count - 1);
  ++r.Right;
  ++r.Bottom;
  return r;
}

// Both edges count as inside, unlike a GDI rectangle, whose right and bottom edges lie outside.
bool PointInRect(const TRect& R, int X, int Y) { return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom; }

TPlotCanvas3D::TPlotCanvas3D() = default;

TPlotCanvas3D::~TPlotCanvas3D() {
  // GDI does not delete a pen or brush that is still selected into a device context, so stock ones
  // replace them before the deletes below.
  if (FBufferDc) {
    SelectObject(FBufferDc, GetStockObject(BLACK_PEN));
    SelectObject(FBufferDc, GetStockObject(WHITE_BRUSH));
  }
  for (auto& c : FClips) DeleteObject(ToObj(c.Region));
  if (FPen) DeleteObject(ToObj(FPen));
  if (FBrush) DeleteObject(ToObj(FBrush));
  for (auto& [k, f] : FFonts)
    if (f.Font) DeleteObject(ToObj(f.Font));
  ReleaseBuffer();
}

void TPlotCanvas3D::ReleaseBuffer() {
  if (FBufferDc) {
    // Drawing may be aimed at the buffer, so its handle is dropped before the context is deleted.
    // A foreign destination context stays as it is.
    if (FDc == FBufferDc) FDc = nullptr;
    // The bitmap must be deselected before it can be deleted, hence the return of the one the
    // context was created with.
    SelectObject(FBufferDc, FOldBitmap);
    DeleteObject(ToObj(FBitmap));
    DeleteDC(FBufferDc);
  }
  FBufferDc = nullptr;
  FBitmap = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
}

// On success the canvas owns the bitmap: it becomes the buffer itself or is deleted once copied.
// On the early returns it is left alone, and so is the existing buffer.
void TPlotCanvas3D::AttachBuffer(HBITMAP Bitmap) {
  if (!Bitmap) return;
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a DIB section. For other bitmaps the next line
  // asks for the plain BITMAP part, which is enough to learn the size.
  const bool dib = GetObject(ToObj(Bitmap), sizeof ds, &ds) == int(sizeof ds);
  if (!dib && GetObject(ToObj(Bitmap), sizeof ds.dsBm, &ds.dsBm) == 0) return;
  const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
  HBITMAP own = Bitmap;
  void* bits = ds.dsBm.bmBits;
  if (!dib || ds.dsBm.bmBitsPixel != 32 || ds.dsBmih.biHeight > 0 || !bits) {
    // The buffer's pixels are read as 32-bit top-down rows: copy other bitmaps into such a one.
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = std::max(1, w);
    // A negative height makes the rows run top-down, and the minimum of 1 is needed because a
    // bitmap of zero size cannot be created.
    bi.bmiHeader.biHeight = -std::max(1, h);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    own = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!own) return;
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, ToObj(Bitmap)), oldTo = SelectObject(to, ToObj(own));
    BitBlt(to, 0, 0, w, h, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(ToObj(Bitmap));
  }
  ReleaseBuffer();
  FBufferDc = CreateCompatibleDC(nullptr);
  FBitmap = own;
  FBits = static_cast<uint32_t*>(bits);
  FOldBitmap = SelectObject(FBufferDc, ToObj(own));
  FWidth = w;
  FHeight = h;
  // The new context has default objects selected. Without this, SelectPen and ApplyBrushColor
  // could see a matching request and return without selecting anything into it.
  FPenValid = FBrushValid = false;
  FFont = nullptr;
  if (FDrawsToBuffer) FDc = FBufferDc;
}

void TPlotCanvas3D::CopyBufferTo(int X, int Y, HDC DC) {
  if (FBufferDc && DC) BitBlt(DC, X, Y, FWidth, FHeight, FBufferDc, 0, 0, SRCCOPY);
}

// Switching off frees the buffer unless KeepBuffer is set, and marks it outdated so that
// RepaintFromBuffer refuses until a new picture is presented. Switching on reuses an existing
// buffer; without one, the next PrepareSurface creates it.
void TPlotCanvas3D::SetDrawsToBuffer(bool Value) {
  if (FDrawsToBuffer == Value) return;
  FDrawsToBuffer = Value;
  if (!Value) {
    if (FBufferDc && !KeepBuffer) {
      ReleaseBuffer();
      BufferOutdated = true;
    }
  } else if (FBufferDc) {
    FDc = FBufferDc;
    FPenValid = FBrushValid = false;
    FFont = nullptr;
  }
}

// Returns the rectangle to draw in. Direct drawing keeps the caller's coordinates, while the
// buffer starts at its own origin: bounds (10, 20, 110, 70) give a 100 by 50 buffer and (0, 0,
// 100, 50).
TRect TPlotCanvas3D::PrepareSurface(HDC Destination, const TRect& Bounds) {
  FPenValid = FBrushValid = false;
  FFont = nullptr;
  ChartFont = nullptr;
  // Clips left over from an earlier pass are discarded, not restored, because they may belong to
  // another context.
  for (auto& c : FClips) DeleteObject(ToObj(c.Region));
  FClips.clear();
  if (!FDrawsToBuffer) {
    FDc = Destination;
    ForgetMeasuresOfOtherMapping();
    this->Bounds = Bounds;
    return Bounds;
  }
  const int w = std::max<LONG>(1, Bounds.Width()), h = std::max<LONG>(1, Bounds.Height());
  // The buffer is kept between passes while its size is unchanged, so its old pixels are still
  // there when drawing starts.
  if (!FBufferDc || w != FWidth || h != FHeight) {
    ReleaseBuffer();
    FBufferDc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FBitmap = CreateDIBSection(FBufferDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    FBits = static_cast<uint32_t*>(bits);
    FOldBitmap = SelectObject(FBufferDc, ToObj(FBitmap));
    FWidth = w;
    FHeight = h;
  }
  FDc = FBufferDc;
  ForgetMeasuresOfOtherMapping();
  // A reused buffer context still carries the clip region and raster operation of the last pass.
  SelectClipRgn(FDc, nullptr);
  SetROP2(FDc, R2_COPYPEN);
  this->Bounds = TRect(0, 0, w, h);
  return this->Bounds;
}

// Text extents come back in logical units, so a cached width is right only for the context, map
// mode and extents it was measured under. The font handles survive a change; only their measures
// are cleared.
void TPlotCanvas3D::ForgetMeasuresOfOtherMapping() {
  TMeasureMapping m{};
  m.Dc = FDc;
  if (FDc) {
    m.Mode = GetMapMode(FDc);
    GetWindowExtEx(FDc, &m.Window);
    GetViewportExtEx(FDc, &m.Viewport);
  }
  const bool same = m.Dc == FMeasureMapping.Dc && m.Mode == FMeasureMapping.Mode &&
                    m.Window.cx == FMeasureMapping.Window.cx && m.Window.cy == FMeasureMapping.Window.cy &&
                    m.Viewport.cx == FMeasureMapping.Viewport.cx && m.Viewport.cy == FMeasureMapping.Viewport.cy;
  if (same) return;
  FMeasureMapping = m;
  for (auto& [key, f] : FFonts) {
    f.Widths.clear();
    // -1 marks the height as not yet measured, and FontHeight then asks GDI again.
    f.Height = -1;
  }
}

void TPlotCanvas3D::PresentBuffer(HDC Destination, int Left, int Top) {
  if (FDrawsToBuffer && FBufferDc && Destination) {
    CopyBufferTo(Left, Top, Destination);
    BufferOutdated = false;
  }
}

// False tells the caller that the buffer holds no current picture and the chart has to be drawn
// anew.
bool TPlotCanvas3D::RepaintFromBuffer(HDC Destination, int Left, int Top) {
  if (BufferOutdated || !FBufferDc) return false;
  CopyBufferTo(Left, Top, Destination);
  return true;
}

void TPlotCanvas3D::ResetDrawingState() {
  while (!FClips.empty()) RemoveClipping();
  BlendTransparency = 0;
  if (FDc) {
    // What the chart's after-draw handlers start from: a black one-pixel pen, a white brush,
    // the default chart font in black, transparent text on white, top-left alignment.
    ApplyPlainPen(clBlack, 1, psSolid, pmCopy);
    ApplyBrushColor(clWhite, false);
    if (ChartFontName.empty()) DefaultFontSetup();
    TFont font;
    font.SetName(ChartFontName);
    font.SetSize(ChartFontSize);
    font.SetCharset(1);
    const int zoom = FontZoom;
    // ApplyFont scales by FontZoom, so the zoom is held at 100 for this call to get the default
    // font at its own size, then put back.
    FontZoom = 100;
    ApplyFont(font, 0);
    FontZoom = zoom;
    SetBkColor(FDc, ColorToRGB(clWhite));
    SetBkMode(FDc, TRANSPARENT);
    SetTextAlign(FDc, 0);
  }
  // No chart font outlives the pass (it may be gone before the next one).
  ChartFont = nullptr;
}

// Kind picks the way the pen is made: 3 draws nothing, 2 is dotted, 1 is a wide geometric pen and
// the rest are plain. An equal key returns early, so whatever alters the pen or the raster mode
// has to be part of the key.
void TPlotCanvas3D::SelectPen(const TPenKey& Key) {
  if (FPenValid && Key == FPenKey) return;
  HPEN pen = nullptr;
  LOGBRUSH lb{BS_SOLID, Key.Colour, 0};
  switch (Key.Kind) {
    case 3: pen = CreatePen(PS_NULL, 0, 0); break;
    case 2: {
      if (Key.Space <= 0) {
        pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
      } else {
        // A zero-length dash followed by a gap of Space + 1 draws single dots: a Space of 2 gives
        // a gap of 3.
        DWORD style[2] = {0, DWORD(Key.Space + 1)};
        pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &lb, 2, style);
      }
      break;
    }
    case 1: pen = ExtCreatePen(UINT(Key.Ends) | UINT(Key.Style) | PS_GEOMETRIC, DWORD(Key.Width), &lb, 0, nullptr); break;
    default: pen = CreatePen(Key.Style, Key.Width, Key.Colour); break;
  }
  // The new pen is selected before the old one is deleted, since a selected pen cannot be deleted.
  SelectObject(FDc, ToObj(pen));
  if (FPen) DeleteObject(ToObj(FPen));
  FPen = pen;
  FPenKey = Key;
  FPenValid = true;
  SetROP2(FDc, Key.Mode);
}

void TPlotCanvas3D::ApplyPen(const TChartPen& Pen, TColor Colour) {
  if (IsMonochrome) Colour = clBlack;
  // Fields that a kind does not use stay zero, so two requests for the same pen compare equal.
  TPenKey k{};
  k.Colour = ColorToRGB(Colour);
  k.Mode = PenModeToRop2(Pen.Mode());
  // The order of the tests matters: an invisible pen wins over small dots, and small dots win over
  // the width, which they fix at 1.
  if (!Pen.Visible() || Pen.Style() == psClear) {
    k.Kind = 3;
    k.Mode = R2_COPYPEN;
  } else if (Pen.SmallDots()) {
    k.Kind = 2;
    k.Space = Pen.SmallSpace();
    k.Width = 1;
  } else if (Pen.Width() <= 1) {
    k.Kind = 0;
    k.Width = Pen.Width();
    k.Style = int(Pen.Style());
  } else {
    k.Kind = 1;
    k.Width = Pen.Width();
    k.Style = int(Pen.Style());
    // The end style is recorded for wide pens alone, because the plain pens made by CreatePen take
    // none.
    k.Ends = Pen.EndStyle() == esRound ? 0 : Pen.EndStyle() == esSquare ? 0x1100 : 0x2200;
  }
  SelectPen(k);
}

// Uses the plain kind at any width, unlike ApplyPen. CreatePen honours dashed styles up to a width
// of 1 and draws wider pens solid.
void TPlotCanvas3D::ApplyPlainPen(TColor Colour, int Width, TPenStyle Style, TPenMode Mode) {
  if (IsMonochrome) Colour = clBlack;
  TPenKey k{};
  k.Colour = ColorToRGB(Colour);
  k.Width = Width;
  k.Style = int(Style);
  k.Kind = Style == psClear ? 3 : 0;
  k.Mode = PenModeToRop2(Mode);
  SelectPen(k);
}

// Takes ownership of Brush and deletes the previous one after it has been deselected. A null Brush
// selects the stock empty brush, which is not kept in FBrush and so is not deleted later.
void TPlotCanvas3D::TakeBrush(HBRUSH Brush, COLORREF Colour, bool Clear, bool Cached) {
  SelectObject(FDc, Brush ? ToObj(Brush) : GetStockObject(NULL_BRUSH));
  if (FBrush) DeleteObject(ToObj(FBrush));
  FBrush = Brush;
  FBrushClear = Clear;
  FBrushColour = Colour;
  // Hatches and patterns are made anew each time (a pattern's pixels may have changed).
  FBrushValid = Cached;
  FBrushPattern = !Cached && !Clear;
}

void TPlotCanvas3D::ApplyBrushColor(TColor Colour, bool Clear) {
  if (IsMonochrome) Colour = clWhite;
  COLORREF c = ColorToRGB(Colour);
  // Two clear brushes match whatever their colours, since neither paints anything.
  if (FBrushValid && Clear == FBrushClear && (Clear || c == FBrushColour)) return;
  TakeBrush(Clear ? nullptr : CreateSolidBrush(c), c, Clear, true);
}

void TPlotCanvas3D::SelectBrush(TBrushStyle Style, TColor Colour, TBitmap* Pattern) {
  if (!Pattern && (Style == bsSolid || Style == bsClear)) return ApplyBrushColor(Colour, Style == bsClear);
  if (IsMonochrome) Colour = clWhite;
  const COLORREF c = ColorToRGB(Colour);
  HBRUSH b = Pattern ? CreatePatternBrush(Pattern->Handle())
                     : CreateHatchBrush(int(Style) - int(TBrushStyle::bsHorizontal), c);
  // If GDI cannot make the pattern or hatch, the area is filled with the plain colour instead.
  if (!b) return ApplyBrushColor(Colour, false);
  TakeBrush(b, c, false, false);
}

void TPlotCanvas3D::ApplyFont(const TFont& Font, int Angle) {
  int style = 0;
  if (Font.Style().Contains(fsBold)) style |= 1;
  if (Font.Style().Contains(fsItalic)) style |= 2;
  if (Font.Style().Contains(fsUnderline)) style |= 4;
  if (Font.Style().Contains(fsStrikeOut)) style |= 8;
  // Null for a font that is not a chart font. The pointer is not owned, and the measuring methods
  // read spacing and shadow through it, so the font must live until another is applied or the pass
  // ends.
  ChartFont = dynamic_cast<const TPlotFont*>(&Font);
  int height = Font.Height();
  if (FontZoom != 100) {
    // The size (not the pixel height) is what the zoom scales.
    const int size = int(std::nearbyint(Font.Size() * FontZoom * 0.01));
    height = -int(std::nearbyint(size * Font.PixelsPerInch() / 72.0));
  }
  // Colour and character spacing are left out of the key because they are set on the device
  // context below, so fonts differing in nothing else share one handle.
  auto key = std::make_tuple(Font.Name(), height, style, Angle);
  TFontEntry& e = FFonts[key];
  if (!e.Font) {
    LOGFONTA lf;
    lf.lfHeight = height;
    // GDI counts angles in tenths of a degree, so 90 becomes 900.
    lf.lfEscapement = lf.lfOrientation = Angle * 10;
    lf.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & 2) ? 1 : 0;
    lf.lfUnderline = (style & 4) ? 1 : 0;
    lf.lfStrikeOut = (style & 8) ? 1 : 0;
    // Rotated text insists on TrueType, because bitmap fonts do not rotate in general.
    lf.lfOutPrecision = Angle ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS;
    lf.lfQuality = Angle ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
    std::strncpy(lf.lfFaceName, Font.Name().c_str(), LF_FACESIZE - 1);
    e.Font = CreateFontIndirectA(&lf);
  }
  if (FFont != &e) SelectObject(FDc, ToObj(e.Font));
  FFont = &e;
  SetTextColor(FDc, ColorToRGB(IsMonochrome ? clBlack : Font.Color()));
  const int extra = ChartFont ? ChartFont->InterCharSize() : 0;
  // The spacing belongs to the context, not to the font handle, so it is checked even when the
  // same font stays selected.
  if (GetTextCharacterExtra(FDc) != extra) SetTextCharacterExtra(FDc, extra);
}

void TPlotCanvas3D::SetFontColor(TColor Colour) { SetTextColor(FDc, ColorToRGB(IsMonochrome ? clBlack : Colour)); }

int TPlotCanvas3D::FontHeight() {
  if (!FFont) return 0;
  // One letter is enough, since the extent's height is that of the font and not of the letter. It
  // is measured once and kept until the mapping changes.
  if (FFont->Height < 0) {
    SIZE s{};
    GetTextExtentPoint32A(FDc, "W", 1, &s);
    FFont->Height = s.cy;
  }
  return FFont->Height;
}

int TPlotCanvas3D::MeasureTextWidth(const std::string& Text) {
  if (!FFont) return 0;
  // Spacing and shadow alter the width but are not part of the font's cache key, so such text is
  // measured afresh and its width is not stored.
  if (ChartFont && (ChartFont->InterCharSize() != 0 || ChartFont->ShadowIfAny())) {
    SIZE s{};
    GetTextExtentPoint32A(FDc, Text.c_str(), int(Text.size()), &s);
    return s.cx + ShadowTerm(true);
  }
  auto it = FFont->Widths.find(Text);
  if (it != FFont->Widths.end()) return it->second;
  SIZE s{};
  GetTextExtentPoint32A(FDc, Text.c_str(), int(Text.size()), &s);
  // Emptying the cache past 20000 texts bounds its memory for charts with ever-changing labels;
  // the cost is measuring again.
  if (FFont->Widths.size() > 20000) FFont->Widths.clear();
  FFont->Widths.emplace(Text, s.cx);
  return s.cx;
}

void TPlotCanvas3D::SetTextAlignment(UINT Flags) { SetTextAlign(FDc, Flags); }
void TPlotCanvas3D::SetBackgroundMode(int Mode) { SetBkMode(FDc, Mode); }
void TPlotCanvas3D::SetBackgroundColor(TColor Colour) { SetBkColor(FDc, ColorToRGB(Colour)); }

// Count is the number of points, two for each separate line. An odd last point is ignored: 5
// points draw 2 lines.
void TPlotCanvas3D::DrawLines(const POINT* Pairs, size_t Count) {
  const size_t n = Count / 2;
  if (n == 0) return;
  // PolyPolyline wants a point count for each line, here always 2. The list grows to the largest
  // batch so far and is reused for smaller ones.
  if (FPairCounts.size() < n) FPairCounts.assign(n, 2);
  ::PolyPolyline(FDc, Pairs, FPairCounts.data(), DWORD(n));
  // As after the last DrawLine.
  MoveToEx(FDc, Pairs[2 * n - 1].x, Pairs[2 * n - 1].y, nullptr);
}

void TPlotCanvas3D::DrawRectangle(const TRect& R) { ::Rectangle(FDc, R.Left, R.Top, R.Right, R.Bottom); }

void TPlotCanvas3D::FillRect(const TRect& R) {
  // A clear brush leaves FBrush null, so there is nothing to fill with.
  if (FBrushClear || !FBrush) return;
  RECT r = R;
  ::FillRect(FDc, &r, FBrush);
}

void TPlotCanvas3D::SetPixel(int X, int Y, TColor Colour) { ::SetPixel(FDc, X, Y, ColorToRGB(Colour)); }

void TPlotCanvas3D::DrawEllipse(const TRect& R) { ::Ellipse(FDc, R.Left, R.Top, R.Right, R.Bottom); }

void TPlotCanvas3D::DrawPolygon(const std::vector<TPoint>& Points) {
  std::vector<POINT> p;
  p.reserve(Points.size());
  for (const TPoint& q : Points) p.push_back(POINT{q.X, q.Y});
  if (!p.empty()) ::Polygon(FDc, p.data(), int(p.size()));
}

// Saves the current clip, then narrows it to R. Nested clips intersect, so an inner one cannot
// reach outside the outer. Each call needs a matching RemoveClipping.
void TPlotCanvas3D::ClipToRectangle(const TRect& R) {
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 when a clip was set and 0 when there was none, which has to be restored
  // as "no clip" rather than as an empty region.
  const bool had = GetClipRgn(FDc, saved) == 1;
  FClips.push_back({saved, had});
  POINT p[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
  // Clip regions are in device units while R is in logical ones, so the corners are converted
  // first.
  LPtoDP(FDc, p, 2);
  HRGN r = CreateRectRgn(p[0].x, p[0].y, p[1].x, p[1].y);
  if (had)
    ExtSelectClipRgn(FDc, r, RGN_AND);
  else
    SelectClipRgn(FDc, r);
  // Selecting a clip region makes GDI copy it, so this handle can go at once.
  DeleteObject(ToObj(r));
}

void TPlotCanvas3D::RemoveClipping() {
  // With nothing saved, the call simply lifts whatever clip the context has.
  if (FClips.empty()) {
    SelectClipRgn(FDc, nullptr);
    return;
  }
  TSavedClip c = FClips.back();
  FClips.pop_back();
  SelectClipRgn(FDc, c.HadClip ? c.Region : nullptr);
  DeleteObject(ToObj(c.Region));
}
