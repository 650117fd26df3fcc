// Draws the five built-in glyphs of the combo edits' button: 48 x 16 RGBA strips of three
// 16 x 16 frames (normal, hot, pressed; the pressed frame is the hot one a shade darker).
//   SF  a document page; a magnifying glass over it when hot or pressed
//   SR  an open yellow folder; a green arrow pointing right over it when hot or pressed
//   SD  a calendar leaf with two rings showing a 7; its top strip turns orange when hot or pressed
//   SE  a rounded grey frame with three dots along its bottom
//   SC  a pocket calculator with a blue display and a yellow keypad
// Writes each as <NAME>.png into DIR/edit_glyphs and all five as the C arrays the glyph list
// compiles in, DIR/edit_glyphs_png.inc:
//   editglyphgen skin/controls
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_image.h"
#include "tools/common/c_array.h"
#include "tools/common/write_output.h"

namespace {

constexpr int FrameSize = 16, FrameCount = 3;
constexpr int StripWidth = FrameSize * FrameCount;

struct TGlyphColour {
  double R, G, B, A = 1.0;
};

TGlyphColour Rgb(unsigned V, double A = 1.0) {
  return TGlyphColour{double((V >> 16) & 0xFF), double((V >> 8) & 0xFF), double(V & 0xFF), A};
}

// A point of the frame (pixel centres at +0.5) inside a shape.
using TInside = std::function<bool(double X, double Y)>;

// One frame of straight-alpha pixels; shapes are painted source-over with their coverage found
// from 4 x 4 samples per pixel, which gives the edges their smoothness.
class TGlyphFrame {
public:
  TGlyphFrame() : FPixels(size_t(FrameSize * FrameSize), TGlyphColour{0, 0, 0, 0}) {}

  void Fill(const TInside& Shape, TGlyphColour C) {
    for (int y = 0; y < FrameSize; ++y)
      for (int x = 0; x < FrameSize; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (Shape(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
        if (hits) Over(FPixels[size_t(y * FrameSize + x)], C, C.A * hits / 16.0);
      }
  }

  // The pressed look: every colour a shade darker, alpha kept.
  void Darken(double Factor) {
    for (TGlyphColour& p : FPixels) {
      p.R *= Factor;
      p.G *= Factor;
      p.B *= Factor;
    }
  }

  const TGlyphColour& At(int X, int Y) const { return FPixels[size_t(Y * FrameSize + X)]; }

private:
  static void Over(TGlyphColour& D, const TGlyphColour& S, double A) {
    const double outA = A + D.A * (1 - A);
    if (outA <= 0) return;
    D.R = (S.R * A + D.R * D.A * (1 - A)) / outA;
    D.G = (S.G * A + D.G * D.A * (1 - A)) / outA;
    D.B = (S.B * A + D.B * D.A * (1 - A)) / outA;
    D.A = outA;
  }

  std::vector<TGlyphColour> FPixels;
};

// ---- shapes ----

TInside RoundRect(double L, double T, double R, double B, double Radius) {
  return [=](double x, double y) {
    if (x < L || x > R || y < T || y > B) return false;
    const double cx = std::clamp(x, L + Radius, R - Radius), cy = std::clamp(y, T + Radius, B - Radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= Radius * Radius;
  };
}

TInside Box(double L, double T, double R, double B) { return RoundRect(L, T, R, B, 0); }

TInside Disc(double Cx, double Cy, double Radius) {
  return [=](double x, double y) { return (x - Cx) * (x - Cx) + (y - Cy) * (y - Cy) <= Radius * Radius; };
}

TInside Ring(double Cx, double Cy, double Inner, double Outer) {
  return [=](double x, double y) {
    const double d = (x - Cx) * (x - Cx) + (y - Cy) * (y - Cy);
    return d <= Outer * Outer && d >= Inner * Inner;
  };
}

// A stroke of Width along the segment (X0, Y0) - (X1, Y1), round at its ends.
TInside Stroke(double X0, double Y0, double X1, double Y1, double Width) {
  return [=](double x, double y) {
    const double dx = X1 - X0, dy = Y1 - Y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - X0) * dx + (y - Y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = X0 + t * dx - x, py = Y0 + t * dy - y;
    return px * px + py * py <= Width * Width / 4;
  };
}

// Even-odd fill of a polygon given as x, y pairs.
TInside Polygon(std::vector<double> Xy) {
  return [Xy = std::move(Xy)](double x, double y) {
    bool in = false;
    const size_t n = Xy.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = Xy[2 * i], yi = Xy[2 * i + 1], xj = Xy[2 * j], yj = Xy[2 * j + 1];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}

// ---- the five pictures; Frame 0 normal, 1 hot, 2 pressed ----

void DrawPage(TGlyphFrame& F, int Frame) {
  F.Fill(Polygon({3, 1, 10, 1, 13, 4, 13, 15, 3, 15}), Rgb(0x6E6E6E));
  F.Fill(Polygon({4, 2, 9.6, 2, 12, 4.4, 12, 14, 4, 14}), Rgb(0xFFFFFF));
  F.Fill(Polygon({9.5, 1, 13, 4.5, 9.5, 4.5}), Rgb(0x6E6E6E));
  F.Fill(Polygon({10.3, 2.4, 11.7, 3.8, 10.3, 3.8}), Rgb(0xD8D8D8));
  for (double y : {6.5, 8.5, 10.5, 12.5}) F.Fill(Stroke(5.5, y, y < 7 ? 8.5 : 10.5, y, 1.0), Rgb(0x98A8C4));
  if (Frame == 0) return;
  F.Fill(Stroke(10.8, 10.8, 14.6, 14.6, 2.4), Rgb(0x5A3E22));
  F.Fill(Disc(8.5, 8.5, 3.1), Rgb(0xB4DCFF, 0.75));
  F.Fill(Ring(8.5, 8.5, 3.0, 4.2), Rgb(0x2E3E5C));
  F.Fill(Disc(7.5, 7.4, 0.9), Rgb(0xFFFFFF, 0.9));
}

void DrawFolder(TGlyphFrame& F, int Frame) {
  F.Fill(Polygon({1, 3.5, 6, 3.5, 7.2, 5, 14, 5, 14, 13.5, 1, 13.5}), Rgb(0x9A7010));
  F.Fill(Polygon({2, 4.5, 5.6, 4.5, 6.8, 6, 13, 6, 13, 12.5, 2, 12.5}), Rgb(0xD8A832));
  F.Fill(Polygon({3.2, 7, 15.8, 7, 13.2, 14, 0.4, 14}), Rgb(0x9A7010));
  F.Fill(Polygon({3.9, 8, 14.4, 8, 12.5, 13, 1.8, 13}), Rgb(0xFFD852));
  if (Frame == 0) return;
  F.Fill(Polygon({4.5, 8.5, 9.5, 8.5, 9.5, 5.8, 14.8, 10.5, 9.5, 15.2, 9.5, 12.5, 4.5, 12.5}), Rgb(0x1C601C));
  F.Fill(Polygon({5.5, 9.5, 10.5, 9.5, 10.5, 8.1, 13.3, 10.5, 10.5, 12.9, 10.5, 11.5, 5.5, 11.5}), Rgb(0x3CB43C));
}

void DrawCalendar(TGlyphFrame& F, int Frame) {
  F.Fill(RoundRect(1.5, 2.5, 14.5, 15, 1.5), Rgb(0x666666));
  F.Fill(Box(2.5, 3.5, 13.5, 14), Rgb(0xFFFFFF));
  F.Fill(Box(2.5, 3.5, 13.5, 6.5), Frame == 0 ? Rgb(0x5878B0) : Rgb(0xF09020));
  for (double x : {5.0, 11.0}) {
    F.Fill(RoundRect(x - 0.9, 0.6, x + 0.9, 5.2, 0.9), Rgb(0x444444));
    F.Fill(Box(x - 0.3, 1.4, x + 0.3, 4.6), Rgb(0xC8C8C8));
  }
  F.Fill(Stroke(6.0, 8.6, 10.4, 8.6, 1.5), Rgb(0x303030));
  F.Fill(Stroke(10.4, 8.6, 7.6, 13.4, 1.5), Rgb(0x303030));
}

void DrawEllipsis(TGlyphFrame& F, int Frame) {
  F.Fill(RoundRect(1, 3, 15, 13, 2.5), Rgb(0x7C7C7C));
  F.Fill(RoundRect(2, 4, 14, 12, 1.8), Frame == 0 ? Rgb(0xE6E6E6) : Rgb(0xF8F8F8));
  for (double x : {5.0, 8.0, 11.0}) F.Fill(Disc(x, 10.0, 1.15), Rgb(0x3C3C3C));
}

void DrawCalculator(TGlyphFrame& F, int Frame) {
  F.Fill(RoundRect(2.5, 0.5, 13.5, 15.5, 1.6), Rgb(0x404040));
  F.Fill(RoundRect(3.5, 1.5, 12.5, 14.5, 1.0), Rgb(0x9C9C9C));
  F.Fill(Box(4.5, 2.5, 11.5, 5.5), Rgb(0x203C70));
  F.Fill(Box(5.0, 3.0, 11.0, 5.0), Frame == 0 ? Rgb(0x4484E0) : Rgb(0x64AAFF));
  for (double y : {7.0, 9.5, 12.0})
    for (double x : {4.5, 7.0, 9.5}) F.Fill(Box(x, y, x + 2, y + 1.8), Rgb(0xF8D040));
}

struct TGlyphPicture {
  const char* Name;
  void (*Draw)(TGlyphFrame&, int);
};

constexpr std::array<TGlyphPicture, 5> GlyphPictures{{{"SF", DrawPage},
                                                       {"SR", DrawFolder},
                                                       {"SD", DrawCalendar},
                                                       {"SE", DrawEllipsis},
                                                       {"SC", DrawCalculator}}};

uint8_t GlyphByte(double V) { return uint8_t(std::lround(std::clamp(V, 0.0, 255.0))); }

std::string StripPng(const TGlyphPicture& P) {
  std::vector<uint8_t> rgba(size_t(StripWidth * FrameSize * 4));
  for (int frame = 0; frame < FrameCount; ++frame) {
    TGlyphFrame f;
    P.Draw(f, frame == 0 ? 0 : 1);
    if (frame == 2) f.Darken(0.8);
    for (int y = 0; y < FrameSize; ++y)
      for (int x = 0; x < FrameSize; ++x) {
        const TGlyphColour& c = f.At(x, y);
        uint8_t* d = &rgba[size_t((y * StripWidth + frame * FrameSize + x) * 4)];
        const uint8_t a = GlyphByte(c.A * 255);
        d[0] = a ? GlyphByte(c.R) : 0;
        d[1] = a ? GlyphByte(c.G) : 0;
        d[2] = a ? GlyphByte(c.B) : 0;
        d[3] = a;
      }
  }
  TPngImage png;
  png.CopyFromRGBA(StripWidth, FrameSize, rgba.data());
  TStringStream out;
  png.SaveToStream(out);
  return out.DataString();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: editglyphgen OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string inc =
      "// The combo edits' built-in button glyphs (48 x 16 RGBA PNG strips), drawn by\n"
      "// tools/editglyphgen/editglyphgen.cpp.\n";
  for (const TGlyphPicture& p : GlyphPictures) {
    const std::string png = StripPng(p);
    if (!tools::WriteOutputFile("editglyphgen", dir + "/edit_glyphs/" + p.Name + ".png", png)) return 1;
    inc += tools::CArray(std::string("constexpr unsigned char EditGlyphPng") + p.Name + "[]", png);
  }
  if (!tools::WriteOutputFile("editglyphgen", dir + "/edit_glyphs_png.inc", inc)) return 1;
  return 0;
}
