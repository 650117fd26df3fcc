#pragma once
// Drop shadows of chart elements: flat strips, fading lines that lighten outward, or a blur
// computed on the drawing surface's buffer; a shadow with a transparency is blended.
#include <memory>
#include <vector>

#include "chart/blend.h"
#include "chart/chart_types.h"
#include "chart/plot_canvas.h"

class TPlotShadow : public TPersistent {
public:
  explicit TPlotShadow(TNotifyEvent OnChange = nullptr) : FOnChange(std::move(OnChange)) {}
  // Copies everything but Clip and the defaults, without a signal.
  void Assign(TPersistent* Source) override;

  bool Clip() const { return FClip; }
  void SetClip(bool V) { Store(FClip, V); }
  TColor Color() const { return FColor; }
  void SetColor(TColor V) { Store(FColor, V); }
  int HorizSize() const { return FHorizSize; }
  void SetHorizSize(int V) { Store(FHorizSize, V); }
  int VertSize() const { return FVertSize; }
  void SetVertSize(int V) { Store(FVertSize, V); }
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool V) { Store(FSmooth, V); }
  int SmoothBlur() const { return FSmoothBlur; }
  void SetSmoothBlur(int V) { Store(FSmoothBlur, V); }
  int Transparency() const { return FTransparency; }
  void SetTransparency(int V) { Store(FTransparency, V); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool V) { Store(FVisible, V); }
  // The larger of the two sizes; writing sets both.
  int OffsetSize() const;
  void SetOffsetSize(int V);
  // The colour and the size become the values and the defaults (nothing is signalled).
  void SetShadowDefaults(TColor Colour, int Size);
  // What the stored form carries.
  bool IsColorStored() const { return FColor != FDefaultColor; }
  bool IsHorizSizeStored() const { return FHorizSize != FDefaultSize; }
  bool IsVertSizeStored() const { return FVertSize != FDefaultSize; }
  bool IsVisibleStored() const { return FVisible != FDefaultVisible; }
  void SetDefaultVisible(bool V) { FDefaultVisible = V; }
  // Raised by owners whose shape is not a plain rectangle although drawn as one.
  bool FullBlur = false;

  void DrawShadow(TPlotCanvas& Surface, const TRect& R, int CornerSize = 0, int Z = 0);
  void DrawEllipseShadow(TPlotCanvas& Surface, const TRect& R, int Z = 0);
  void DrawPolygonShadow(TPlotCanvas& Surface, const std::vector<TPoint>& Points);
  static bool SupportsSmoothShadow(TPlotCanvas& Surface);

  // The blur weight of offset D in a pass of radius R (scaled by 100000).
  static int BlurWeight(int SmoothBlur, int D, int R);

private:
  enum class TShape { Rectangle, Ellipse, Polygon };
  bool PrepareShadow(TPlotCanvas& S, const TRect& R, int Z);
  void FinishShadow(TPlotCanvas& S);
  void FlatShadow(TPlotCanvas& S, const TRect& R, int CornerSize, int Z);
  void FadingShadow(TPlotCanvas& S, const TRect& R, int CornerSize, int Z);
  void DrawSmoothShadow(TPlotCanvas& S, const TRect& R, TShape Shape, int CornerSize,
                        const std::vector<TPoint>& Points);
  template <class T>
  void Store(T& Field, const T& Value) {
    if (Field == Value) return;
    Field = Value;
    if (FOnChange) FOnChange(this);
  }
  TNotifyEvent FOnChange;
  bool FClip = false;
  TColor FColor = clSilver, FDefaultColor = clSilver;
  int FHorizSize = 0, FVertSize = 0, FDefaultSize = 0;
  bool FSmooth = true;
  int FSmoothBlur = 0;
  int FTransparency = 0;
  bool FVisible = true, FDefaultVisible = true;
  std::unique_ptr<TPlotBlend> FBlend;
};
