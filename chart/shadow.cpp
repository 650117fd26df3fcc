/*
 * Draws the shadow of a rectangle, ellipse or polygon, displaced by the horizontal and vertical
 * sizes. Each drawing method calls PrepareShadow, which tells whether there is anything to draw,
 * sets up pen and brush and may start blending; after a true result FinishShadow must follow,
 * because FBlend carries the blending state between the two. Smooth shadows on a canvas with a
 * pixel buffer are blurred in a work bitmap and multiplied into that buffer. Other canvases get
 * plain shapes, fading lines or a gradient.
 */
#include "chart/shadow.h"

#include <algorithm>
#include <cmath>

#include "chart/blend.h"
#include "chart/gradient.h"


// Copies the current settings, but not the default colour and size.
void TPlotShadow::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TPlotShadow*>(Source);
  if (!s) return TPersistent::Assign(Source);
  FColor = s->FColor;
  FHorizSize = s->FHorizSize;
  FSmooth = s->FSmooth;
  FSmoothBlur = s->FSmoothBlur;
  FTransparency = s->FTransparency;
  FVertSize = s->FVertSize;
  FVisible = s->FVisible;
}

// The larger displacement regardless of sign: sizes -7 and 3 give 7.
int TPlotShadow::OffsetSize() const { return std::max(std::abs(FHorizSize), std::abs(FVertSize)); }

void TPlotShadow::SetOffsetSize(int V) {
  SetHorizSize(V);
  SetVertSize(V);
}

void TPlotShadow::SetShadowDefaults(TColor Colour, int Size) {
  FColor = FDefaultColor = Colour;
  FHorizSize = FVertSize = FDefaultSize = Size;
}

bool TPlotShadow::SupportsSmoothShadow(TPlotCanvas& S) {
  return dynamic_cast<TPlotCanvas3D*>(&S) && !S.IsMetafile && S.BufferPixels();
}

// The weight of a pixel D away from the centre for radius R, falling off as a bell curve from
// 100000 at D = 0. With SmoothBlur 0 the base is 1.818, so D = 4 and R = 4 give 1.818 to the power
// -4, or 9154. R = 0 is answered first because the exponent divides by it.
int TPlotShadow::BlurWeight(int SmoothBlur, int D, int R) {
  if (R == 0) return 100000;
  const double beta = ((SmoothBlur + 180) * 0.01 + 180) * 0.01;
  return RoundI(std::pow(beta, -double(D) * D / R) * 100000);
}

bool TPlotShadow::PrepareShadow(TPlotCanvas& S, const TRect& R, int Z) {
  if (FColor == clNone || (FHorizSize == 0 && FVertSize == 0)) return false;
  // The buffer-based smooth shadow makes its own brush, so the canvas is set up for the other ways
  // alone.
  if (!(FSmooth && SupportsSmoothShadow(S))) {
    S.ApplyBrushColor(FColor, false);
    S.SetPenStyle(psClear);
  }
  if (FTransparency > 0) FBlend = S.StartBlending(S.ProjectedBounds(Moved(R, FHorizSize, FVertSize), Z), FTransparency);
  return true;
}

void TPlotShadow::FinishShadow(TPlotCanvas& S) {
  if (FTransparency > 0) S.FinishBlending(std::move(FBlend));
  FBlend.reset();
}

void TPlotShadow::DrawShadow(TPlotCanvas& S, const TRect& R, int CornerSize, int Z) {
  // PrepareShadow and the fading lines change the pen, so it is saved here and put back on both
  // paths.
  const TPlotCanvas::TPenState pen = S.CurrentPen();
  if (PrepareShadow(S, R, Z)) {
    if (!FSmooth)
      FlatShadow(S, R, CornerSize, Z);
    else if (SupportsSmoothShadow(S))
      DrawSmoothShadow(S, R, TShape::Rectangle, CornerSize, {});
    else if (S.SupportsFull3D)
      FlatShadow(S, R, CornerSize, Z);
    else
      FadingShadow(S, R, CornerSize, Z);
    FinishShadow(S);
  }
  S.RestorePen(pen);
}

void TPlotShadow::FlatShadow(TPlotCanvas& S, const TRect& R, int CornerSize, int Z) {
  const int H = FHorizSize, V = FVertSize;
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  if (CornerSize >= 1) {
    // A rounded shadow is drawn as a whole shape; the strips below would miss its corners.
    S.DrawRoundRectangle(Moved(R, H, V), CornerSize, CornerSize);
  } else if (S.Projection.FlatCount() == 0) {
    S.DrawRectangleAtZ(TRect(L + H, B, Rt + H, B + V), Z);
    S.DrawRectangleAtZ(TRect(Rt, T + V, Rt + H, B + V), Z);
  } else {
    // Just the strips that stick out are drawn, on the side the sign points to. For a box from
    // (10, 10) to (50, 40) and sizes of 3, these are (13, 40) to (53, 44) below and (50, 13) to
    // (54, 44) at the right.
    if (V > 0) S.DrawRectangle(TRect(L + H, B, Rt + H, B + 1 + V));
    if (V < 0) S.DrawRectangle(TRect(L + H, T + 1, Rt + H, T + V));
    if (H > 0) S.DrawRectangle(TRect(Rt, T + V, Rt + 1 + H, B + V + 1));
    if (H < 0) S.DrawRectangle(TRect(L + 1, T + V, L + H, B + V + 1));
  }
}

void TPlotShadow::FadingShadow(TPlotCanvas& S, const TRect& R, int CornerSize, int Z) {
  if (CornerSize >= 1) return FlatShadow(S, R, CornerSize, Z);
  const int H = FHorizSize, V = FVertSize;
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  const COLORREF rgb = ColorToRGB(FColor);
  const double grey = (double(rgb & 0xFF) + double((rgb >> 8) & 0xFF) + double((rgb >> 16) & 0xFF)) / 3;
  const bool in3D = S.Projection.FlatCount() == 0;
  if (V != 0) {
    TColor pen = FColor;
    // Spreads the distance from the colour's average brightness to white over the lines: an
    // average of 60 and a size of 3 give a step of 65.
    const int step = RoundI((255 - grey) / V);
    // Each line ends one pixel further right than the one above, which leaves a diagonal corner
    // for the vertical lines: with both sizes 3 and Rt = 50 the ends are 50, 51 and 52.
    for (int i = 1; i <= V; ++i) {
      S.ApplyPlainPen(pen, 1, psSolid);
      if (in3D)
        S.DrawHorizontalLine3D(L + H, Rt + H - V + i - 1, B + i - 1, Z);
      else
        S.DrawHorizontalLine(L + H, Rt + H - V + i - 1, B + i - 1);
      pen = LightenColor(pen, step);
    }
  }
  if (H != 0) {
    TColor pen = FColor;
    const int step = RoundI((255 - grey) / H);
    for (int i = 1; i <= H; ++i) {
      S.ApplyPlainPen(pen, 1, psSolid);
      if (in3D) {
        S.DrawVerticalLine3D(Rt + i - 1, T + V, B + V - H + i - 1, Z);
        S.WritePixel3D(Rt + i - 2, B + V - H + i - 2, Z, pen);
      } else {
        S.DrawVerticalLine(Rt + i - 1, T + V, B + V - H + i - 1);
        S.SetPixel(Rt + i - 2, B + V - H + i - 2, pen);
      }
      pen = LightenColor(pen, step);
    }
  }
}

void TPlotShadow::DrawSmoothShadow(TPlotCanvas& S, const TRect& R, TShape Shape, int CornerSize,
                                   const std::vector<TPoint>& Points) {
  int H = FHorizSize, V = FVertSize;
  const int a = std::abs(H), b = std::abs(V);
  // Leaves a margin of the shadow size around the shape for the blur to run out in: a box from 0
  // to 40 with size 3 needs 41 + 6 = 47 pixels.
  const int w = std::max<int>(1, R.Right + 1 - R.Left + 2 * a), h = std::max<int>(1, R.Bottom + 1 - R.Top + 2 * b);
  // The shape in the shadow colour on a white work bitmap.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = w;
  // A negative height stores the top row first, so that row * w + c addresses the bitmap from its
  // upper left.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    if (bmp) DeleteObject(ToObj(bmp));
    DeleteDC(dc);
    return;
  }
  auto* src = static_cast<uint32_t*>(bits);
  // White is the neutral value, as the blurred result is later multiplied into the buffer.
  std::fill(src, src + size_t(w) * size_t(h), 0x00FFFFFFu);
  HGDIOBJ oldBmp = SelectObject(dc, ToObj(bmp));
  HBRUSH brush = CreateSolidBrush(ColorToRGB(FColor));
  HGDIOBJ oldBrush = SelectObject(dc, ToObj(brush));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  if (Shape == TShape::Polygon) {
    std::vector<POINT> p;
    // Negative sizes move the blur's origin left or up by twice the size: the points move the
    // other way so that the shadow lands at the points as passed.
    for (const TPoint& q : Points) p.push_back(POINT{q.X + (H < 0 ? 2 * a : 0), q.Y + (V < 0 ? 2 * b : 0)});
    if (!p.empty()) Polygon(dc, p.data(), int(p.size()));
  } else if (Shape == TShape::Ellipse) {
    Ellipse(dc, a, b, w - a, h - b);
  } else if (CornerSize != 0) {
    RoundRect(dc, a, b, w - a, h - b, CornerSize, CornerSize);
  } else {
    Rectangle(dc, a, b, w - a, h - b);
  }
  // GDI may still hold drawing calls back; they must be finished before the pixels are read
  // directly.
  GdiFlush();
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(ToObj(brush));
  // A plain rectangle hides most of its shadow, so the right and bottom strips are enough for it.
  // Other shapes can show more and are processed in full.
  bool full = Shape != TShape::Rectangle || CornerSize != 0 || FullBlur;

  // The blur from the work bitmap into the buffer at (X, Y).
  int X = R.Left, Y = R.Top;
  // The shape sits one shadow size inside the bitmap, so a shadow to the left needs the origin
  // moved by twice the size: with H = -3 and Left = 10 the bitmap starts at 4 and the shape at 7.
  // H then turns positive to serve as the blur radius.
  if (H < 0) {
    X += 2 * H;
    H = -H;
    full = true;
  }
  if (V < 0) {
    Y += 2 * V;
    V = -V;
    full = true;
  }
  const int kh = 2 * H + 1, kv = 2 * V + 1;
  std::vector<int> wh(static_cast<size_t>(kh)), wv(static_cast<size_t>(kv));
  for (int d = -H; d <= H; ++d) wh[size_t(d + H)] = BlurWeight(FSmoothBlur, d, H);
  for (int d = -V; d <= V; ++d) wv[size_t(d + V)] = BlurWeight(FSmoothBlur, d, V);
  uint32_t* buf = S.BufferPixels();
  const int bw = S.BufferPixelsWidth(), bh = S.BufferPixelsHeight();
  // Limits the columns and rows to those that fall inside the buffer: X = -5 starts at column 5.
  const int c0 = std::max(0, -X), c1 = std::min(w, bw - X), r0 = std::max(0, -Y), r1 = std::min(h, bh - Y);
  auto takesPart = [&](int c, int row) { return full || c >= w - kh || row >= h - kv; };
  // The horizontal pass. Besides the pixels that take part it covers the rows the vertical pass
  // reads above the bottom strip, so that no unset (black) row darkens the shadow.
  std::vector<uint32_t> M(size_t(w) * size_t(h), 0);
  for (int row = 0; row < h; ++row) {
    for (int c = c0; c < c1; ++c) {
      if (!full && c < w - kh && row < h - kv - V) continue;
      int64_t sum[3] = {0, 0, 0}, total = 0;
      for (int d = -H; d <= H; ++d) {
        // Samples beyond the bitmap are left out of total as well, so dividing by it does not
        // darken the edges.
        if (c + d < 0 || c + d >= w) continue;
        const uint32_t p = src[size_t(row) * size_t(w) + size_t(c + d)];
        const int wt = wh[size_t(d + H)];
        total += wt;
        for (int k = 0; k < 3; ++k) sum[k] += int64_t(wt) * ((p >> (8 * k)) & 0xFF);
      }
      uint32_t out = 0;
      for (int k = 0; k < 3; ++k) out |= uint32_t(total ? sum[k] / total : 0) << (8 * k);
      M[size_t(row) * size_t(w) + size_t(c)] = out;
    }
  }
  if (buf) {
    for (int row = r0; row < r1; ++row)
      for (int c = c0; c < c1; ++c) {
        if (!takesPart(c, row)) continue;
        if (FClip && !S.PointVisible(X + c, Y + row)) continue;
        int64_t sum[3] = {0, 0, 0}, total = 0;
        for (int d = -V; d <= V; ++d) {
          if (row + d < 0 || row + d >= h) continue;
          const uint32_t p = M[size_t(row + d) * size_t(w) + size_t(c)];
          const int wt = wv[size_t(d + V)];
          total += wt;
          for (int k = 0; k < 3; ++k) sum[k] += int64_t(wt) * ((p >> (8 * k)) & 0xFF);
        }
        if (!total) continue;
        uint32_t& t = buf[size_t(Y + row) * size_t(bw) + size_t(X + c)];
        // The top byte of the pixel is kept; just the three colour channels change.
        uint32_t out = t & 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
          const double tk = double((t >> (8 * k)) & 0xFF);
          // Multiplies the pixel by the blurred value: 200 under a blurred 128 becomes 100, and
          // under white it stays 200.
          out |= uint32_t(std::clamp(RoundI(tk * double(sum[k]) / (255.0 * double(total))), 0, 255)) << (8 * k);
        }
        t = out;
      }
  }
  SelectObject(dc, oldBmp);
  DeleteObject(ToObj(bmp));
  DeleteDC(dc);
}

void TPlotShadow::DrawEllipseShadow(TPlotCanvas& S, const TRect& R, int Z) {
  if (!PrepareShadow(S, R, Z)) return;
  const int H = FHorizSize, V = FVertSize;
  if (FSmooth) {
    const TRect E = S.ProjectRect(Moved(R, H, V), Z);
    if (SupportsSmoothShadow(S)) {
      // DrawSmoothShadow adds the displacement itself, so the projected rectangle is moved back
      // first.
      DrawSmoothShadow(S, Moved(E, -H, -V), TShape::Ellipse, 0, {});
    } else {
      S.ClipToEllipse(E, false);
      TPlotGradient g;
      g.SetStartColor(DarkenColor(FColor, 128));
      g.SetEndColor(LightenColor(FColor, 32));
      g.DrawRadialGradient(S, E);
      // The gradient is confined to the ellipse by clipping, which has to be lifted or later
      // drawing would be cut off too.
      S.RemoveClipping();
    }
  } else {
    const TRect m = Moved(R, H, V);
    S.DrawEllipseAtZ(m.Left, m.Top, m.Right, m.Bottom, Z);
  }
  FinishShadow(S);
}

void TPlotShadow::DrawPolygonShadow(TPlotCanvas& S, const std::vector<TPoint>& Points) {
  std::vector<TPoint> moved;
  for (const TPoint& p : Points) moved.emplace_back(p.X + FHorizSize, p.Y + FVertSize);
  const TRect bounds = PointsBounds(moved.data(), int(moved.size()) - 1);
  if (!PrepareShadow(S, bounds, 0)) return;
  if (FSmooth && SupportsSmoothShadow(S)) {
    std::vector<TPoint> rel;
    // The work bitmap begins at the corner of bounds, so the points are made relative to it.
    for (const TPoint& p : moved) rel.emplace_back(p.X - bounds.Left, p.Y - bounds.Top);
    DrawSmoothShadow(S, bounds, TShape::Polygon, 0, rel);
  } else {
    S.DrawPolygon(moved);
  }
  FinishShadow(S);
}
