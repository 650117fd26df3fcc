#pragma once
// The chart's pens, brushes and fonts (settings objects that tell their owner when they change)
// and the 3D view options of a chart panel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "chart/chart_types.h"
#include "classlib/graphics.h"

class TCustomPlotPanel;

enum TPenEndStyle { esRound, esSquare, esFlat };

class TChartPen : public TPen {
public:
  explicit TChartPen(TNotifyEvent OnChangeHandler = nullptr);
  void Assign(TPersistent* Source) override;

  TPenEndStyle EndStyle() const { return FEndStyle; }
  void SetEndStyle(TPenEndStyle Value);
  bool SmallDots() const { return FSmallDots; }
  void SetSmallDots(bool Value);
  int SmallSpace() const { return FSmallSpace; }
  void SetSmallSpace(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // Whether the stored form carries Visible and EndStyle (they differ from the pen's defaults).
  bool IsVisibleStored() const { return FVisible != FDefaultVisible; }
  bool IsEndStyleStored() const { return FEndStyle != FDefaultEndStyle; }

protected:
  void Notify() { Changed(); }
  bool FVisible = true;
  bool FDefaultVisible = true;
  TPenEndStyle FEndStyle = esRound;
  TPenEndStyle FDefaultEndStyle = esRound;
  bool FSmallDots = false;
  int FSmallSpace = 0;
};

class TChartHiddenPen : public TChartPen {
public:
  explicit TChartHiddenPen(TNotifyEvent OnChangeHandler = nullptr);
};

class TDottedGrayPen : public TChartPen {
public:
  explicit TDottedGrayPen(TNotifyEvent OnChangeHandler = nullptr);
};

class TDarkGrayPen : public TChartPen {
public:
  explicit TDarkGrayPen(TNotifyEvent OnChangeHandler = nullptr);
};

class TWhitePen : public TChartPen {
public:
  explicit TWhitePen(TNotifyEvent OnChangeHandler = nullptr);
};

class TChartBrush : public TBrush {
public:
  explicit TChartBrush(TNotifyEvent OnChangeHandler = nullptr);
  ~TChartBrush() override;
  void Assign(TPersistent* Source) override;
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor Value);
  // The picture the brush fills with (made empty on first read); its changes are the brush's.
  TPicture* Image();
  // The brush's picture becomes a copy of Value (none: the picture is freed); always signals.
  void SetImage(TPicture* Value);
  // The picture without making it (none when never read or written).
  TPicture* ImageIfAny() const { return FImage.get(); }
  // A picture holding a graphic (the surface then fills with it).
  bool HasImage() const;

private:
  TColor FBackColor = clNone;
  std::unique_ptr<TPicture> FImage;
};

class TPlotShadow;
class TPlotFontGradient;
class TPlotPicture;

// The default chart font of the drawing module (DefaultFontSetup sets them once).
extern std::string ChartFontName;
extern int ChartFontSize;
void DefaultFontSetup();

// A chart font: the class library's font plus the extra spacing between characters and four
// optional effects (outline pen, shadow, gradient fill, picture fill), each made on its first
// read; the surface draws only the effects that exist.
class TPlotFont : public TFont {
public:
  explicit TPlotFont(TNotifyEvent OnChangeHandler = nullptr);
  ~TPlotFont() override;
  void Assign(TPersistent* Source) override;
  int InterCharSize() const { return FInterCharSize; }
  void SetInterCharSize(int Value);

  TChartHiddenPen* OutLine();
  void SetOutLine(TChartPen* Value);
  TPlotShadow* Shadow();
  void SetShadow(TPlotShadow* Value);
  TPlotFontGradient* Gradient();
  void SetGradient(TPlotFontGradient* Value);
  TPlotPicture* Picture();
  void SetPicture(TPlotPicture* Value);
  // The effects without making them (none when never read).
  TChartHiddenPen* OutLineIfAny() const { return FOutLine.get(); }
  TPlotShadow* ShadowIfAny() const { return FShadow.get(); }
  TPlotFontGradient* GradientIfAny() const { return FGradient.get(); }
  TPlotPicture* PictureIfAny() const { return FPicture.get(); }

  // Owners change the defaults together with the values, so that their own defaults are not
  // stored.
  TColor DefaultColor = clBlack;
  TFontStyles DefaultStyle;
  bool IsColorStored() const { return Color() != DefaultColor; }
  bool IsStyleStored() const { return !(Style() == DefaultStyle); }
  bool IsNameStored() const { return Name() != ChartFontName; }
  bool IsHeightStored() const { return Size() != ChartFontSize; }
  bool IsCharsetStored() const { return Charset() != 1; }

private:
  void Signal(TObject* Sender) {
    if (OnChange) OnChange(Sender);
  }
  int FInterCharSize = 0;
  std::unique_ptr<TChartHiddenPen> FOutLine;
  std::unique_ptr<TPlotShadow> FShadow;
  std::unique_ptr<TPlotFontGradient> FGradient;
  std::unique_ptr<TPlotPicture> FPicture;
};

class TView3DOptions : public TPersistent {
public:
  explicit TView3DOptions(TCustomPlotPanel* Panel) : FPanel(Panel) {}
  void Assign(TPersistent* Source) override;

  int Elevation() const { return int(std::nearbyint(FElevation)); }
  int Rotation() const { return int(std::nearbyint(FRotation)); }
  int Zoom() const { return int(std::nearbyint(FZoom)); }
  // The angles and the zoom as held (the projection works with them unrounded).
  double ElevationValue() const { return FElevation; }
  double RotationValue() const { return FRotation; }
  double ZoomValue() const { return FZoom; }
  void SetElevation(int Value) { Store(FElevation, Value); }
  void SetRotation(int Value) { Store(FRotation, Value); }
  void SetZoom(int Value) { Store(FZoom, Value); }
  // Each write that changes a value repaints the panel.
  int Tilt() const { return FTilt; }
  void SetTilt(int Value) { Store(FTilt, Value); }
  int Perspective() const { return FPerspective; }
  void SetPerspective(int Value) { Store(FPerspective, Value); }
  bool Orthogonal() const { return FOrthogonal; }
  void SetOrthogonal(bool Value) { Store(FOrthogonal, Value); }
  int OrthoAngle() const { return FOrthoAngle; }
  void SetOrthoAngle(int Value) { Store(FOrthoAngle, Value); }
  int HorizOffset() const { return FHorizOffset; }
  void SetHorizOffset(int Value) { Store(FHorizOffset, Value); }
  int VertOffset() const { return FVertOffset; }
  void SetVertOffset(int Value) { Store(FVertOffset, Value); }
  int FontZoom() const { return FFontZoom; }
  void SetFontZoom(int Value) { Store(FFontZoom, Value); }
  bool ZoomText() const { return FZoomText; }
  void SetZoomText(bool Value) { Store(FZoomText, Value); }

  // 1 without an oblique projection, else tan(OrthoAngle) with angles above 90 folded back.
  double OrthoRatio() const;
  // The panel the options belong to (none for free-standing options).
  TCustomPlotPanel* Panel() const { return FPanel; }

private:
  void Store(double& Field, int Value);
  template <class T>
  void Store(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Repaint();
  }
  void Repaint();
  TCustomPlotPanel* FPanel;
  double FElevation = 345, FRotation = 345, FZoom = 100;
  int FTilt = 0;
  int FPerspective = 100;
  bool FOrthogonal = true;
  int FOrthoAngle = 45;
  int FHorizOffset = 0;
  int FVertOffset = 0;
  int FFontZoom = 100;
  bool FZoomText = true;
};
