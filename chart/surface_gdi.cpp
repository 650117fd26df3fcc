// The drawing layer behind the surface's further operations: state read back, polylines, round
// rectangles, arcs, pies and ring sectors, pictures, clips of any shape, rotated and zoomed text,
// blends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/blend.h"
#include "chart/plot_canvas.h"

namespace {

// A 32-bit top-down copy of a 24-bit filter bitmap, for the blits.
std::vector<uint32_t> ToPixels32(const TFilterBitmap& B) {
  std::vector<uint32_t> p(size_t(B.Width) * size_t(B.Height));
  for (int y = 0; y < B.Height; ++y)
    for (int x = 0; x < B.Width; ++x) {
      const uint8_t* s = B.At(x, y);
      p[size_t(y) * size_t(B.Width) + size_t(x)] = uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16);
    }
  return p;
}

BITMAPINFO Info32(int W, int H) {
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = W;
  // A negative height declares the rows top-down, so row 0 in memory is the top one.
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}
}  // namespace

// Runs Paint on a white off-screen 32-bit bitmap and copies the pixels into a 24-bit one. A size
// of zero or less, or a bitmap that cannot be made, returns out without calling Paint; an
// exception from Paint is passed on after the GDI objects are released.
TFilterBitmap PaintOnBitmap(int W, int H, bool Monochrome, const std::function<void(TPlotCanvas&)>& Paint) {
  TFilterBitmap out(std::max(0, W), std::max(0, H));
  if (W <= 0 || H <= 0) return out;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi = Info32(W, H);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    if (bmp) DeleteObject(ToObj(bmp));
    DeleteDC(dc);
    return out;
  }
  auto* px = static_cast<uint32_t*>(bits);
  std::fill(px, px + size_t(W) * size_t(H), 0x00FFFFFFu);
  HGDIOBJ old = SelectObject(dc, ToObj(bmp));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldFont = GetCurrentObject(dc, OBJ_FONT);
  // Puts the first pen, brush and font back, so the DC no longer holds objects the surface
  // selected.
  auto finish = [&] {
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
  };
  {
    TPlotCanvas3D surface;
    surface.SetDrawsToBuffer(false);
    surface.IsMonochrome = Monochrome;
    surface.PrepareSurface(dc, TRect(0, 0, W, H));
    try {
      Paint(surface);
    } catch (...) {
      finish();
      SelectObject(dc, old);
      DeleteObject(ToObj(bmp));
      DeleteDC(dc);
      throw;
    }
    surface.ResetDrawingState();
    finish();
  }
  // GDI may still hold batched calls; they must reach the bitmap before its memory is read
  // directly.
  GdiFlush();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t p = px[size_t(y) * size_t(W) + size_t(x)];
      uint8_t* d = out.At(x, y);
      d[0] = uint8_t(p);
      d[1] = uint8_t(p >> 8);
      d[2] = uint8_t(p >> 16);
    }
  SelectObject(dc, old);
  DeleteObject(ToObj(bmp));
  DeleteDC(dc);
  return out;
}

void TPlotCanvas3D::RestorePen(const TPenState& Pen) { SelectPen(Pen); }

// Kind 3 stands for the clear pen, and the width is kept while it is set. Choosing a visible style
// later picks the kind from that width: width 3 gives Kind 1, width 1 gives Kind 0. A pen of Kind
// 2 keeps its Style.
void TPlotCanvas3D::SetPenStyle(TPenStyle Style) {
  TPenKey k = FPenKey;
  if (Style == psClear) {
    k.Kind = 3;
  } else {
    if (k.Kind == 3) k.Kind = k.Width > 1 ? 1 : 0;
    if (k.Kind != 2) k.Style = int(Style);
  }
  SelectPen(k);
}

TColor TPlotCanvas3D::BackgroundColor() { return FDc ? TColor(GetBkColor(FDc)) : clWhite; }
TColor TPlotCanvas3D::PixelColor(int X, int Y) { return FDc ? TColor(GetPixel(FDc, X, Y)) : clWhite; }
UINT TPlotCanvas3D::TextAlignment() { return FDc ? GetTextAlign(FDc) : 0; }
bool TPlotCanvas3D::PointVisible(int X, int Y) { return FDc && PtVisible(FDc, X, Y); }

int TPlotCanvas3D::TextAscent() {
  TEXTMETRICA tm{};
  if (!FDc || !GetTextMetricsA(FDc, &tm)) return 0;
  return tm.tmAscent;
}

void TPlotCanvas3D::DrawPolyline(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  std::vector<POINT> p(Points.begin(), Points.end());
  ::Polyline(FDc, p.data(), int(p.size()));
}

void TPlotCanvas3D::DrawRoundRectangle(const TRect& R, int CornerWidth, int CornerHeight) {
  ::RoundRect(FDc, R.Left, R.Top, R.Right, R.Bottom, CornerWidth, CornerHeight);
}

void TPlotCanvas3D::DrawArcByPoints(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  ::Arc(FDc, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TPlotCanvas3D::DrawPieByPoints(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  ::Pie(FDc, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

// Traces the sector as one path: the outer arc from Start to End, the inner arc back, then a
// closing line. HolePercent scales both radii, so 50 with RX 80 gives an inner radius of 40. The
// sine is subtracted because angles run counterclockwise while screen y grows downwards.
void TPlotCanvas3D::DrawDonutSlice(int CX, int CY, int RX, int RY, double Start, double End, double HolePercent) {
  const double ix = HolePercent * RX * 0.01, iy = HolePercent * RY * 0.01;
  auto at = [&](double a, double rx, double ry) { return POINT{CX + RoundI(std::cos(a) * rx), CY - RoundI(std::sin(a) * ry)}; };
  const POINT os = at(Start, RX, RY), oe = at(End, RX, RY), is = at(Start, ix, iy), ie = at(End, ix, iy);
  MoveToEx(FDc, os.x, os.y, nullptr);
  BeginPath(FDc);
  ArcTo(FDc, CX - RX, CY - RY, CX + RX, CY + RY, os.x, os.y, oe.x, oe.y);
  if (is.x != ie.x || is.y != ie.y) {
    // The inner arc goes from End back to Start, against the outer one; the direction is set back
    // afterwards so that later arcs are not reversed.
    SetArcDirection(FDc, AD_CLOCKWISE);
    const int irx = RoundI(ix), iry = RoundI(iy);
    ArcTo(FDc, CX - irx, CY - iry, CX + irx, CY + iry, ie.x, ie.y, is.x, is.y);
    SetArcDirection(FDc, AD_COUNTERCLOCKWISE);
  } else {
    // No hole: the sector runs through the centre.
    ::LineTo(FDc, is.x, is.y);
  }
  CloseFigure(FDc);
  EndPath(FDc);
  StrokeAndFillPath(FDc);
}

void TPlotCanvas3D::DrawBitmap(int X, int Y, const TFilterBitmap& B) {
  if (B.Width <= 0 || B.Height <= 0) return;
  const auto p = ToPixels32(B);
  BITMAPINFO bi = Info32(B.Width, B.Height);
  StretchDIBits(FDc, X, Y, B.Width, B.Height, 0, 0, B.Width, B.Height, p.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
}

void TPlotCanvas3D::StretchBitmap(const TRect& R, const TFilterBitmap& B) {
  if (B.Width <= 0 || B.Height <= 0) return;
  const auto p = ToPixels32(B);
  BITMAPINFO bi = Info32(B.Width, B.Height);
  StretchDIBits(FDc, R.Left, R.Top, R.Width(), R.Height(), 0, 0, B.Width, B.Height, p.data(), &bi, DIB_RGB_COLORS,
                SRCCOPY);
}

// Takes ownership of Region and deletes it, and pushes the clip in force onto FClips so it can be
// brought back. A null Region returns before the push, so nothing is saved.
void TPlotCanvas3D::SaveAndClip(HRGN Region, int Mode) {
  if (!Region) return;
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when a clip is set. The flag records this, since the empty saved
  // region would otherwise look like a clip that hides everything.
  const bool had = GetClipRgn(FDc, saved) == 1;
  FClips.push_back({saved, had});
  if (had || Mode == RGN_AND || Mode == RGN_COPY) {
    if (!had && Mode == RGN_AND)
      SelectClipRgn(FDc, Region);
    else
      ExtSelectClipRgn(FDc, Region, Mode);
  } else {
    // Without a clip the whole surface is visible: combine with that.
    HRGN all = CreateRectRgn(-0x3FFFFFF, -0x3FFFFFF, 0x3FFFFFF, 0x3FFFFFF);
    // RGN_DIFF, for example, leaves everything outside Region.
    CombineRgn(all, all, Region, Mode);
    SelectClipRgn(FDc, all);
    DeleteObject(ToObj(all));
  }
  // Selecting a clip copies the region, so the handle is no longer needed.
  DeleteObject(ToObj(Region));
}

void TPlotCanvas3D::ClipToPolygon(const std::vector<TPoint>& Points, bool Inverted) {
  if (Points.empty()) return;
  std::vector<POINT> p(Points.begin(), Points.end());
  if (GetMapMode(FDc) != MM_TEXT) LPtoDP(FDc, p.data(), int(p.size()));
  SaveAndClip(CreatePolygonRgn(p.data(), int(p.size()), ALTERNATE), Inverted ? RGN_DIFF : RGN_AND);
}

void TPlotCanvas3D::ClipToEllipse(const TRect& R, bool Inverted) {
  // Both forms in device units; the inverted one is saved like any clip, so that removing it
  // brings back the clip before it.
  POINT p[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
  LPtoDP(FDc, p, 2);
  SaveAndClip(CreateEllipticRgn(p[0].x, p[0].y, p[1].x, p[1].y), Inverted ? RGN_XOR : RGN_AND);
}

void TPlotCanvas3D::ClipToRoundRectangle(const TRect& R, int Size) {
  // The corner size goes through the mapping too (it is a length in logical units).
  POINT p[3] = {{R.Left, R.Top}, {R.Right, R.Bottom}, {R.Left + Size, R.Top + Size}};
  LPtoDP(FDc, p, 3);
  // Subtracting the mapped corner removes the origin's offset and leaves plain lengths.
  SaveAndClip(CreateRoundRectRgn(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x - p[0].x, p[2].y - p[0].y), RGN_AND);
}

namespace {
// Runs Draw with the selected font changed by Change, then selects the font back.
template <class C, class D>
void WithFont(HDC Dc, C Change, D Draw) {
  HGDIOBJ cur = GetCurrentObject(Dc, OBJ_FONT);
  LOGFONTA lf{};
  // If the font cannot be read, Draw still runs, with the font unchanged.
  if (!cur || !GetObjectA(cur, sizeof lf, &lf)) return Draw();
  Change(lf);
  HFONT f = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(Dc, ToObj(f));
  try {
    Draw();
  } catch (...) {
    // The font must be deselected before it is deleted, on this path as on the normal one.
    SelectObject(Dc, old);
    DeleteObject(ToObj(f));
    throw;
  }
  SelectObject(Dc, old);
  DeleteObject(ToObj(f));
}

// Goes through whole points at 96 dpi, never below 1, and returns a negative height, which GDI
// reads as character height. Height -16 with Factor 1.5 is 12 points, then 18, then -24.
int ScaledHeight(int Height, double Factor) {
  const int size = RoundI(std::abs(Height) * 72.0 / 96);
  return -RoundI(std::max(1, RoundI(size * Factor)) * 96.0 / 72);
}
}  // namespace

void TPlotCanvas3D::DrawRotatedText(int X, int Y, const std::string& Text, double Angle) {
  while (Angle > 360) Angle -= 360;
  ApplyBrushColor(TColor(FBrushColour), true);
  const double zoom = Projection.Zoom();
  const bool zoomText = Projection.ZoomText() && zoom != 1;
  WithFont(
      FDc,
      [&](LOGFONTA& lf) {
        // GDI takes angles in tenths of a degree, so 45 becomes 450.
        lf.lfEscapement = lf.lfOrientation = RoundI(Angle * 10);
        // Restricts the font mapper to TrueType fonts, which can be drawn at an angle.
        lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        lf.lfQuality = ANTIALIASED_QUALITY;
        if (zoomText) lf.lfHeight = ScaledHeight(lf.lfHeight, zoom);
      },
      [&] { DrawTextAt(X, Y, Text); });
}

// Only the font size follows Factor; X and Y are used as given.
void TPlotCanvas3D::DrawScaledTextAt(int X, int Y, const std::string& Text, double Factor) {
  WithFont(
      FDc, [&](LOGFONTA& lf) { lf.lfHeight = ScaledHeight(lf.lfHeight, Factor); }, [&] { DrawTextAt(X, Y, Text); });
}

// The caller owns the returned blend and ends it through FinishBlending, as DrawTextShadow does.
std::unique_ptr<TPlotBlend> TPlotCanvas3D::StartBlending(const TRect& R, int Transparency) {
  BlendTransparency = Transparency;
  return std::make_unique<TPlotBlend>(*this, R);
}
