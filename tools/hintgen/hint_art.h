#pragma once
// The balloon pictures of the program, drawn from shapes: rounded glass boxes with a soft shadow to
// the right and below, most with a pointer in one corner. hintgen.cpp writes them out (KCHINT.png
// and the templates of kGlassHints1 in TForm14's layout); the tests draw them again and compare.
// Pictures have straight (not premultiplied) alpha, 0xAARRGGBB per pixel.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "skin/core/skin_bitmap.h"

namespace hintart {

struct TArtColours {
  uint32_t Top, Bottom, Outline;  // 0xRRGGBB
};

// Where a balloon's pointer is: none, or the corner whose point the balloon stands on.
enum class TArtPointer { None, TopLeft, TopRight, BottomLeft, BottomRight };

inline double ArtMix(double A, double B, double T) { return A + (B - A) * T; }

// A rounded box (optionally with a pointer) over a blurred shadow, Size x Size pixels.
inline skin::TkBitmap32 DrawBalloon(int Size, double BoxSize, double Radius, double PointerHeight,
                                    TArtPointer Pointer, const TArtColours& C) {
  const bool Bottom = Pointer == TArtPointer::BottomLeft || Pointer == TArtPointer::BottomRight;
  const bool Right = Pointer == TArtPointer::TopRight || Pointer == TArtPointer::BottomRight;
  const double X0 = 0.5, X1 = 0.5 + BoxSize;
  const double Y0 = Pointer == TArtPointer::None || Bottom ? 0.5 : 0.5 + PointerHeight;
  const double Y1 = Pointer == TArtPointer::None ? 0.5 + BoxSize
                    : Bottom                     ? 0.5 + BoxSize - PointerHeight
                                                 : 0.5 + BoxSize;
  // the pointer: a right-angled triangle whose tip is the balloon's point
  const double TipX = Right ? X1 - 3 : X0 + 2.5, TipY = Bottom ? Y1 + PointerHeight : Y0 - PointerHeight;
  const double BaseFar = Right ? TipX - 11 : TipX + 11;
  auto inPointer = [&](double X, double Y) {
    if (Pointer == TArtPointer::None) return false;
    const double T = Bottom ? (TipY - Y) / PointerHeight : (Y - TipY) / PointerHeight;  // 0 at the tip
    if (T < 0 || T > 1.05) return false;
    const double Lo = std::min(TipX, ArtMix(TipX, BaseFar, T)), Hi = std::max(TipX, ArtMix(TipX, BaseFar, T));
    return X >= Lo && X <= Hi;
  };
  auto inBox = [&](double X, double Y) {
    if (X < X0 || X > X1 || Y < Y0 || Y > Y1) return false;
    const double Cx = std::clamp(X, X0 + Radius, X1 - Radius), Cy = std::clamp(Y, Y0 + Radius, Y1 - Radius);
    return (X - Cx) * (X - Cx) + (Y - Cy) * (Y - Cy) <= Radius * Radius;
  };
  auto inside = [&](double X, double Y) { return inBox(X, Y) || inPointer(X, Y); };
  constexpr int Sub = 4;
  auto coverage = [&](int Px, int Py, double Inset) {
    int N = 0;
    for (int j = 0; j < Sub; ++j)
      for (int i = 0; i < Sub; ++i) {
        const double X = Px + (i + 0.5) / Sub, Y = Py + (j + 0.5) / Sub;
        const bool In = inside(X, Y) && (Inset == 0 || (inside(X - Inset, Y) && inside(X + Inset, Y) &&
                                                        inside(X, Y - Inset) && inside(X, Y + Inset)));
        N += In;
      }
    return double(N) / (Sub * Sub);
  };
  std::vector<double> Body(size_t(Size) * size_t(Size)), Inner(Body.size());
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      Body[size_t(y) * size_t(Size) + size_t(x)] = coverage(x, y, 0);
      Inner[size_t(y) * size_t(Size) + size_t(x)] = coverage(x, y, 1.2);
    }
  // the shadow: the shape moved down and right, blurred over a 5 x 5 box
  auto bodyAt = [&](int X, int Y) {
    return X < 0 || Y < 0 || X >= Size || Y >= Size ? 0.0 : Body[size_t(Y) * size_t(Size) + size_t(X)];
  };
  const int Sx = 3, Sy = 3;
  skin::TkBitmap32 Out(Size, Size, 0);
  auto channel = [](uint32_t Rgb, int Shift) { return double((Rgb >> Shift) & 0xFF); };
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      double Sh = 0;
      for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) Sh += bodyAt(x - Sx + i, y - Sy + j);
      Sh = Sh / 25.0 * 0.38;
      const double A = Body[size_t(y) * size_t(Size) + size_t(x)];
      const double In = Inner[size_t(y) * size_t(Size) + size_t(x)];
      const double T = std::clamp((y + 0.5 - Y0) / std::max(1.0, Y1 - Y0), 0.0, 1.0);
      double Rgb[3];
      for (int k = 0; k < 3; ++k) {
        const int Shift = 16 - 8 * k;
        double Fill = ArtMix(channel(C.Top, Shift), channel(C.Bottom, Shift), T);
        // the glass: the upper part of the box is lighter, with a soft edge
        const double Gloss = std::clamp((0.48 - T) * 6.0, 0.0, 1.0) * 0.45;
        Fill = ArtMix(Fill, 255.0, Gloss);
        const double Edge = A > 0 ? std::clamp((A - In) / A, 0.0, 1.0) : 0;
        Rgb[k] = ArtMix(Fill, channel(C.Outline, Shift), Edge);
      }
      const double OutA = A + Sh * (1 - A);
      if (OutA <= 0) continue;
      uint32_t Px = uint32_t(std::lround(OutA * 255)) << 24;
      for (int k = 0; k < 3; ++k) {
        const double V = Rgb[k] * A / OutA;  // the shadow is black
        Px |= uint32_t(std::clamp<long>(std::lround(V), 0, 255)) << (16 - 8 * k);
      }
      Out.At(x, y) = Px;
    }
  return Out;
}

// The default balloon "KCHINT": 32 x 32, pale yellow, its shadow inside the right and bottom
// 15 pixels that the default template's borders keep unscaled.
inline skin::TkBitmap32 DrawDefaultHint() {
  return DrawBalloon(32, 25, 4, 0, TArtPointer::None, TArtColours{0xFFFFEE, 0xFFF5C4, 0xB5A76A});
}

struct TArtImage {
  skin::TkBitmap32 Picture;  // empty: not used
  std::array<int, 4> Borders{};  // Top, Left, Bottom, Right
  std::array<int, 4> Margins{};
};

struct TArtTemplate {
  std::string Name;
  std::string FontName = "Tahoma";
  int FontHeight = -15;
  bool Bold = true;
  uint32_t FontColor = 0;  // a class-library colour (blue in the high byte)
  std::array<TArtImage, 4> Images;  // ImageDefault, Img_LeftBottom, Img_RightBottom, Img_RightTop
};

constexpr int kArtSize = 42;

inline TArtImage ArtPointerImage(TArtPointer P, const TArtColours& C) {
  TArtImage I;
  I.Picture = DrawBalloon(kArtSize, 36, 6, 9, P, C);
  const bool Bottom = P == TArtPointer::BottomLeft || P == TArtPointer::BottomRight;
  const bool Right = P == TArtPointer::TopRight || P == TArtPointer::BottomRight;
  I.Borders = {Bottom ? 10 : 17, Right ? 10 : 16, Bottom ? 17 : 10, Right ? 20 : 10};
  I.Margins = {Bottom ? 5 : 14, 10, Bottom ? 18 : 9, 12};
  return I;
}

inline TArtImage ArtBoxImage(const TArtColours& C) {
  TArtImage I;
  I.Picture = DrawBalloon(kArtSize, 36, 6, 0, TArtPointer::None, C);
  I.Borders = {10, 10, 10, 10};
  I.Margins = {7, 10, 10, 13};
  return I;
}

// The templates of kGlassHints1, in their order. The pointer balloons open from the point in all
// four ways; the boxes ("3" and "Value") stand at a point without pointing.
inline std::vector<TArtTemplate> ArtTemplates() {
  const TArtColours Blue{0xEEF6FF, 0xC4DEFA, 0x4F81BD}, Red{0xFFF2F2, 0xF9C8C8, 0xC0504D};
  const TArtColours Blue2{0xDDEEFF, 0x9FC6F2, 0x2F5F9F}, Red2{0xFFE2E2, 0xF2A3A3, 0x9F2F2F};
  const TArtColours Value{0xF8F8EF, 0xE2E2D0, 0x8C8C70};
  auto pointed = [](const std::string& Name, const TArtColours& C, uint32_t FontColor) {
    TArtTemplate T;
    T.Name = Name;
    T.FontColor = FontColor;
    T.Images = {ArtPointerImage(TArtPointer::TopLeft, C), ArtPointerImage(TArtPointer::BottomLeft, C),
                ArtPointerImage(TArtPointer::BottomRight, C), ArtPointerImage(TArtPointer::TopRight, C)};
    return T;
  };
  auto boxed = [](const std::string& Name, const TArtColours& C, uint32_t FontColor, int Height, bool Bold) {
    TArtTemplate T;
    T.Name = Name;
    T.FontColor = FontColor;
    T.FontHeight = Height;
    T.Bold = Bold;
    T.Images[0] = ArtBoxImage(C);
    return T;
  };
  return {pointed("Blue", Blue, 0x000000),      pointed("Red", Red, 0x000070),
          pointed("Red2", Red2, 0x000050),      pointed("Blue2", Blue2, 0x400000),
          boxed("Blue3", Blue, 0x000000, -15, true), boxed("Red3", Red, 0x000070, -15, true),
          boxed("Value", Value, 0x000000, -13, false)};
}

}  // namespace hintart
