#include "skin/core/gradients.h"

#include <algorithm>

#include "classlib/sysutils.h"
#include "platform/gdi/gdi.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/suite_utils.h"

namespace skin {

void ParseGradientData(const std::string& Data, TkGradArray& Arr) {
  Arr.clear();
  if (Data.empty()) return;
  const int n = WordCount(Data, ";") / 5;
  Arr.resize(size_t(n));
  for (int g = 0; g < n; ++g) {
    auto word = [&](int i) { return StrToInt(ExtractWord(5 * g + i, Data, ";")); };
    Arr[g].Color1 = std::max(0, word(1));
    Arr[g].Color2 = std::max(0, word(2));
    Arr[g].Percent = uint8_t(std::clamp(word(3), 0, 100));
    Arr[g].Mode = word(4);
  }
}

namespace {
// Steps from C1 to C2 over n+1 pixels with single-precision running sums, as the bands are painted.
struct TStepper {
  float r, g, b;
  double dr, dg, db;
  TStepper(TColor C1, TColor C2, int n) {
    const uint32_t a = uint32_t(C1), c = uint32_t(C2);
    r = float(a & 0xFF);
    g = float((a >> 8) & 0xFF);
    b = float((a >> 16) & 0xFF);
    dr = (double(c & 0xFF) - double(a & 0xFF)) / n;
    dg = (double((c >> 8) & 0xFF) - double((a >> 8) & 0xFF)) / n;
    db = (double((c >> 16) & 0xFF) - double((a >> 16) & 0xFF)) / n;
  }
  uint32_t Next() {
    auto cl = [](float v) { return uint32_t(std::clamp(RoundEven(v), 0, 255)); };
    const uint32_t p = 0xFF000000u | (cl(r) << 16) | (cl(g) << 8) | cl(b);
    r = float(r + dr);
    g = float(g + dg);
    b = float(b + db);
    return p;
  }
};

bool CutToBitmap(const TkBitmap32& Bmp, TRect& R) {
  if (R.IsEmpty()) return false;
  R.Right = std::min<LONG>(R.Right, Bmp.Width());
  R.Bottom = std::min<LONG>(R.Bottom, Bmp.Height());
  R.Left = std::max<LONG>(R.Left, 0);
  R.Top = std::max<LONG>(R.Top, 0);
  return !R.IsEmpty();
}

// Mode 0: calls Row(y, pixel) for every painted row.
template <class F>
void VerticalBands(TRect R, const TkGradArray& Arr, bool OneColourShortcut, F Row) {
  const int H = R.Height();
  int q = R.Top;
  for (size_t i = 0; i < Arr.size(); ++i) {
    const bool last = i + 1 == Arr.size();
    const int e = last ? R.Bottom - 1 : std::min<int>(q + H * Arr[i].Percent / 100, R.Bottom - 1);
    if (e - q > 0) {
      if (OneColourShortcut && Arr[i].Color1 == Arr[i].Color2) {
        const uint32_t p = ColorToPixel(Arr[i].Color1, 255);
        for (int y = q; y <= e; ++y) Row(y, p);
      } else {
        TStepper s(Arr[i].Color1, Arr[i].Color2, e - q);
        for (int y = q; y <= e; ++y) Row(y, s.Next());
      }
    }
    q = e;
  }
}

// Mode 1: the first row, pixel by pixel.
void HorizontalRow(TkBitmap32& Bmp, TRect R, const TkGradArray& Arr) {
  const int W = R.Width(), right = std::min<LONG>(R.Right, Bmp.Width()) - 1;
  uint32_t* row = Bmp.ScanLine(R.Top);
  int x = R.Left;
  for (size_t i = 0; i < Arr.size(); ++i) {
    const bool last = i + 1 == Arr.size();
    const int x2 = last ? right : std::min(RoundEven(Arr[i].Percent * (W / 100.0) + x), right);
    if (x2 - x > 0) {
      TStepper s(Arr[i].Color1, Arr[i].Color2, x2 - x);
      for (int k = x; k <= x2; ++k) row[k] = s.Next();
    }
    x = x2;
  }
}

// Mode 2: the area shaded as four triangles meeting in its centre, through the platform's
// triangle fill. The corners take the first colours of groups 0, 2, 3 and 4 (clockwise from the
// top left), the centre group 1's; a corner whose group is missing takes the colour before it.
void TriangleShading(TkBitmap32& Bmp, TRect R, const TkGradArray& Arr) {
  const int W = R.Width(), H = R.Height();
  const POINT At[5] = {{R.Left, R.Top}, {R.Left + W / 2, R.Top + H / 2}, {R.Right, R.Top}, {R.Right, R.Bottom},
                       {R.Left, R.Bottom}};
  TRIVERTEX V[5];
  TColor C = Arr[0].Color1;
  for (size_t i = 0; i < 5; ++i) {
    if (i < Arr.size()) C = Arr[i].Color1;
    const uint32_t c = uint32_t(C);
    V[i] = TRIVERTEX{At[i].x, At[i].y, USHORT((c & 0xFF) << 8), USHORT(((c >> 8) & 0xFF) << 8),
                     USHORT(((c >> 16) & 0xFF) << 8), 0xFF00};
  }
  const GRADIENT_TRIANGLE Mesh[4] = {{0, 1, 2}, {1, 2, 3}, {0, 1, 4}, {4, 1, 3}};
  TkBitmapDc Dc(Bmp);
  if (!Dc.Dc() || !GradientFill(Dc.Dc(), V, 5, Mesh, 4, GRADIENT_FILL_TRIANGLE)) return;
  Dc.StoreInto(Bmp);
  // the fill writes colours only: the shaded area is opaque, as the band fills leave it
  for (int y = R.Top; y < R.Bottom; ++y)
    for (uint32_t* p = Bmp.ScanLine(y) + R.Left; p != Bmp.ScanLine(y) + R.Right; ++p) *p |= 0xFF000000u;
}
}  // namespace

void GradientFillBitmap(TkBitmap32& Bmp, TRect R, const TkGradArray& Arr) {
  if (!CutToBitmap(Bmp, R) || Arr.empty()) return;
  const int W = R.Width();
  if (Arr[0].Mode == 0) {
    VerticalBands(R, Arr, true, [&](int y, uint32_t p) { FillDwords(Bmp.ScanLine(y) + R.Left, W, p); });
  } else if (Arr[0].Mode == 1) {
    HorizontalRow(Bmp, R, Arr);
    for (int y = R.Top + 1; y < R.Bottom; ++y)
      std::copy_n(Bmp.ScanLine(R.Top) + R.Left, W, Bmp.ScanLine(y) + R.Left);
  } else if (Arr[0].Mode == 2) {
    TriangleShading(Bmp, R, Arr);
  }
}

void GradientWithTexture(TkBitmap32& Bmp, TRect R, const TkGradArray& Arr, const TkBitmap32& Tex, TRect TexRect,
                         uint8_t Weight) {
  if (!CutToBitmap(Bmp, R) || Arr.empty()) return;
  if (TexRect.IsEmpty()) TexRect = TRect(0, 0, Tex.Width(), Tex.Height());
  TexRect.Left = std::max<LONG>(0, TexRect.Left);
  TexRect.Top = std::max<LONG>(0, TexRect.Top);
  TexRect.Right = std::min<LONG>(Tex.Width(), TexRect.Right);
  TexRect.Bottom = std::min<LONG>(Tex.Height(), TexRect.Bottom);
  const int TW = TexRect.Width(), TH = TexRect.Height();
  if (TW <= 0 || TH <= 0) return;
  // MixChannel(g, t, Weight) = (t * Weight + g * (256 - Weight)) >> 8: the texture part comes
  // from a table, the gradient part is fixed along a row (mode 0) or a column (mode 1).
  uint32_t texPart[256];
  for (uint32_t v = 0; v < 256; ++v) texPart[v] = v * Weight;
  const uint32_t gw = 256 - Weight;
  // With the gradient fixed along the row the result repeats with the texture: one period is
  // mixed and copied on.
  auto mixRow = [&](uint32_t* Out, int y, auto GradAt, bool Periodic) {
    const uint32_t* t = Tex.ScanLine(TexRect.Top + y % TH) + TexRect.Left;
    int tx = R.Left % TW;
    const int end = Periodic ? std::min<int>(R.Right, R.Left + TW) : int(R.Right);
    for (int x = R.Left; x < end; ++x) {
      const uint32_t g = GradAt(x), tp = t[tx];
      Out[x] = 0xFF000000u | ((((texPart[(tp >> 16) & 0xFF] + ((g >> 16) & 0xFF) * gw) >> 8) & 0xFF) << 16) |
               ((((texPart[(tp >> 8) & 0xFF] + ((g >> 8) & 0xFF) * gw) >> 8) & 0xFF) << 8) |
               (((texPart[tp & 0xFF] + (g & 0xFF) * gw) >> 8) & 0xFF);
      if (++tx == TW) tx = 0;
    }
    for (int x = end; x < R.Right; x += TW) std::copy_n(Out + x - TW, std::min<int>(TW, R.Right - x), Out + x);
  };
  const int W = R.Width();
  if (Arr[0].Mode == 0) {
    VerticalBands(R, Arr, false, [&](int y, uint32_t p) { mixRow(Bmp.ScanLine(y), y, [p](int) { return p; }, true); });
  } else if (Arr[0].Mode == 1) {
    HorizontalRow(Bmp, R, Arr);
    const int B = std::min(TH, int(R.Height()));
    std::vector<uint32_t> grad(Bmp.ScanLine(R.Top) + R.Left, Bmp.ScanLine(R.Top) + R.Right);
    for (int y = R.Top; y < R.Top + B; ++y)
      mixRow(Bmp.ScanLine(y), y, [&](int x) { return grad[size_t(x - R.Left)]; }, false);
    for (int y = R.Top + B; y < R.Bottom; ++y)
      std::copy_n(Bmp.ScanLine(y - B) + R.Left, W, Bmp.ScanLine(y) + R.Left);
  }
}

}  // namespace skin
