#pragma once
// Gradient fills: the settings object of a chart element's gradient, linear fills with an
// optional middle colour, radial fills with a movable centre, and a second gradient blended over
// the first.
#include <cstdint>
#include <memory>

#include "chart/chart_types.h"
#include "chart/plot_canvas.h"

enum TGradientDirection {
  gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft, gdFromCenter, gdFromTopLeft, gdFromBottomLeft, gdRadial,
  gdDiagonalUp, gdDiagonalDown
};

class TSubGradient;

class TCustomPlotGradient : public TPersistent {
public:
  explicit TCustomPlotGradient(TNotifyEvent OnChange = nullptr) : FOnChange(std::move(OnChange)) {}
  ~TCustomPlotGradient() override;
  void Assign(TPersistent* Source) override;

  bool Visible() const { return FVisible; }
  void SetVisible(bool V) { Store(FVisible, V); }
  TGradientDirection Direction() const { return FDirection; }
  void SetDirection(TGradientDirection V) { Store(FDirection, V); }
  TColor StartColor() const { return FStartColor; }
  void SetStartColor(TColor V) { Store(FStartColor, V); }
  TColor EndColor() const { return FEndColor; }
  void SetEndColor(TColor V) { Store(FEndColor, V); }
  TColor MidColor() const { return FHasMid ? FMidColor : clNone; }
  void SetMidColor(TColor V);
  int Balance() const { return FBalance; }
  void SetBalance(int V) { Store(FBalance, V); }
  int Angle() const { return FAngle; }
  void SetAngle(int V) { Store(FAngle, V); }
  int RadialX() const { return FRadialX; }
  void SetRadialX(int V) { Store(FRadialX, V); }
  int RadialY() const { return FRadialY; }
  void SetRadialY(int V) { Store(FRadialY, V); }
  // Created on the first read, invisible, transparency 50.
  TSubGradient* SubGradient();
  // Copies the gradient (and its transparency); nil is refused with the assignment error.
  void SetSubGradient(TCustomPlotGradient* Value);
  bool HasSubGradient() const { return FSub != nullptr; }

  // Fills R (a corner size above 0 limits the fill to a rounded rectangle).
  void DrawGradient(TPlotCanvas& Surface, const TRect& R, int CornerSize = 0);
  void DrawRadialGradient(TPlotCanvas& Surface, const TRect& R);
  // A gradient-filled quadrilateral; the pen is hidden (and stays so). The form with a depth
  // projects the points first.
  void DrawGradientQuad(TPlotCanvas& Surface, const TPoint (&P)[4]);
  void DrawGradientQuad(TPlotCanvas& Surface, const TPoint (&P)[4], int Z);

protected:
  void DrawRotatedGradient(TPlotCanvas& Surface, const TRect& R);
  void DrawSubGradient(TPlotCanvas& Surface, const TRect& R, int CornerSize);
  template <class T>
  void Store(T& Field, const T& Value) {
    if (Field == Value) return;
    Field = Value;
    if (FOnChange) FOnChange(this);
  }
  TNotifyEvent FOnChange;
  bool FVisible = false;
  TGradientDirection FDirection = gdTopBottom;
  TColor FStartColor = clWhite, FEndColor = TColor(65535), FMidColor = clNone;
  bool FHasMid = false;
  int FBalance = 50, FAngle = 0, FRadialX = 0, FRadialY = 0;
  std::unique_ptr<TSubGradient> FSub;
};

class TSubGradient : public TCustomPlotGradient {
public:
  using TCustomPlotGradient::TCustomPlotGradient;
  int Transparency = 50;
};

class TPlotGradient : public TCustomPlotGradient {
public:
  using TCustomPlotGradient::TCustomPlotGradient;
};

// A chart font's gradient: with Outline the widened outline of the characters is filled.
class TPlotFontGradient : public TPlotGradient {
public:
  using TPlotGradient::TPlotGradient;
  void Assign(TPersistent* Source) override;
  bool Outline() const { return FOutline; }
  void SetOutline(bool V) { Store(FOutline, V); }

private:
  bool FOutline = false;
};

// Turns a bitmap by the gradient's Angle (it may change the bitmap's size). The filter module
// sets it; without it a gradient at an angle is drawn unturned.
using TGradientRotationHook = void (*)(const TCustomPlotGradient& Gradient, TFilterBitmap& Bitmap);
inline TGradientRotationHook GradientRotationHook = nullptr;
