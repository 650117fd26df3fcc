#pragma once
// The chart's pens, brushes and fonts (settings objects that tell their owner when they change)
// and the 3D view options of a chart panel.
#include <cstdint>
#include <functional>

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
  void Assign(TPersistent* Source) override;
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor Value);

private:
  TColor FBackColor = clNone;
};

// A chart font: the class library's font plus the extra spacing between characters.
class TPlotFont : public TFont {
public:
  explicit TPlotFont(TNotifyEvent OnChangeHandler = nullptr);
  void Assign(TPersistent* Source) override;
  int InterCharSize() const { return FInterCharSize; }
  void SetInterCharSize(int Value);

private:
  int FInterCharSize = 0;
};

class TView3DOptions : public TPersistent {
public:
  explicit TView3DOptions(TCustomPlotPanel* Panel) : FPanel(Panel) {}
  void Assign(TPersistent* Source) override;

  int Elevation() const { return int(std::nearbyint(FElevation)); }
  int Rotation() const { return int(std::nearbyint(FRotation)); }
  int Zoom() const { return int(std::nearbyint(FZoom)); }
  void SetElevation(int Value) { Store(FElevation, Value); }
  void SetRotation(int Value) { Store(FRotation, Value); }
  void SetZoom(int Value) { Store(FZoom, Value); }
  int Tilt = 0;
  int Perspective = 100;
  bool Orthogonal = true;
  int OrthoAngle = 45;
  int HorizOffset = 0;
  int VertOffset = 0;
  int FontZoom = 100;
  bool ZoomText = true;

  // 1 without an oblique projection, else tan(OrthoAngle) with angles above 90 folded back.
  double OrthoRatio() const;

private:
  void Store(double& Field, int Value);
  TCustomPlotPanel* FPanel;
  double FElevation = 345, FRotation = 345, FZoom = 100;
};
