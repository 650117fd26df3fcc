#pragma once
// Semi-transparent drawing: a blend copies a rectangle of the surface (its buffer, or what it
// draws on without one) before drawing and mixes the copy back over the new drawing afterwards.
#include <cstdint>
#include <vector>

#include "chart/plot_canvas.h"

// The system's constant-alpha blending is always there on this platform.
inline bool AlphaBlendAvailable = true;

// 32-bit pixels (0x00RRGGBB in memory order B, G, R, unused) of a rectangle.
struct TBlendPixels {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

// Mixes Source over the target rows at (X, Y): percent 100 keeps the target, 0 gives the source.
// Without the system blend a pure white target pixel first gets red 254.
void BlendBitmapOver(const TBlendPixels& Source, uint32_t* Target, int TargetWidth, int TargetHeight, int X, int Y,
                     int Percent);

class TPlotBlend {
public:
  TPlotBlend(TPlotCanvas3D& Surface, TRect R);
  // Mixes the copy back: transparency 0 keeps the new drawing, 100 restores the copy.
  void BlendBack(int Transparency);
  const TRect& Rect() const { return FRect; }
  bool Valid() const { return FValid; }

private:
  TPlotCanvas3D& FSurface;
  TRect FRect;
  bool FValid = false;
  TBlendPixels FCopy;
};
