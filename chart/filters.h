#pragma once
// Bitmap filters on 24-bit pixels (blue, green, red): pixel filters, 3x3 convolutions, mosaic,
// bevel, and the geometric filters (flip, reverse, mirror, rotate, crop, zoom, tile). A filter
// works inside a rectangle with inclusive bounds, clamped to the bitmap.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_messages.h"
#include "chart/chart_types.h"
#include "chart/filter_editor.h"

struct TFilterBitmap {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // rows top-down, 3 bytes per pixel: B, G, R
  TFilterBitmap() = default;
  // A new bitmap is white.
  TFilterBitmap(int W, int H) : Width(W), Height(H), Pixels(size_t(W) * size_t(H) * 3, 255) {}
  uint8_t* At(int X, int Y) { return &Pixels[(size_t(Y) * size_t(Width) + size_t(X)) * 3]; }
  const uint8_t* At(int X, int Y) const { return &Pixels[(size_t(Y) * size_t(Width) + size_t(X)) * 3]; }
  bool operator==(const TFilterBitmap&) const = default;
};

// A filter rectangle: Left..Right, Top..Bottom inclusive.
struct TFilterRect {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;
};
TFilterRect WholeBitmap(const TFilterBitmap& B);

// A filter's region: Width 0 reaches the right edge, Height 0 the bottom (see ApplyFilter).
struct TFilterRegion {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TFilterRegion&) const = default;
};

class TPlotFilter {
public:
  virtual ~TPlotFilter() = default;
  // A filter list skips a disabled filter.
  bool Enabled = true;
  // Created empty on the first read; none selects the whole bitmap.
  TFilterRegion& Region() {
    if (!FRegion) FRegion.emplace();
    return *FRegion;
  }
  bool HasRegion() const { return FRegion.has_value(); }
  void ClearRegion() { FRegion.reset(); }
  // Whether an editor may give a region (not for the mirror filter).
  virtual bool RegionAllowed() const { return true; }
  virtual std::string FilterName() const = 0;
  // Works on the rectangle; negative or too large bounds are cut to the bitmap.
  virtual void FilterRect(TFilterBitmap& B, TFilterRect R) = 0;
  void Apply(TFilterBitmap& B) { FilterRect(B, WholeBitmap(B)); }
  // Describes the editable parameters to an editor's builder; the controls call Change after
  // each edit. The base keeps Change and describes nothing.
  virtual void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change);

protected:
  const TFilterChangeEvent& ChangeEvent() const { return FChange.Value; }

private:
  std::optional<TFilterRegion> FRegion;
  TEditorOnly<TFilterChangeEvent> FChange;
};

class TInvertFilter : public TPlotFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterInvert; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};

enum TGrayMethod { gmSimple, gmEye, gmEye2 };
const std::vector<std::string>& GrayMethodNames();  // "gmSimple", "gmEye", "gmEye2"
class TGrayScaleFilter : public TPlotFilter {
public:
  TGrayMethod Method = gmSimple;
  std::string FilterName() const override { return chartmsg::FilterGrayScale; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

class TAmountFilter : public TPlotFilter {
public:
  int Amount = 5;
  bool Percent = true;
  // Amount's scroll bar starts at 0 (the mosaic and the gamma correction take no negative amount).
  bool OnlyPositive = false;
  // The check box "Percent" gives the scroll bar the range of its new state.
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
  int AmountMin() const { return OnlyPositive ? 0 : Percent ? -100 : -255; }
  int AmountMax() const { return Percent ? 100 : 255; }

private:
  TEditorOnly<TFilterScrollBar*> FScrollBar;
};
class TBrightnessFilter : public TAmountFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterBrightness; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};
class TContrastFilter : public TAmountFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterContrast; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};
class TGammaCorrectionFilter : public TAmountFilter {
public:
  TGammaCorrectionFilter() {
    Amount = 70;
    OnlyPositive = true;
  }
  std::string FilterName() const override { return chartmsg::FilterGamma; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};
class TMosaicFilter : public TAmountFilter {
public:
  TMosaicFilter() {
    Amount = 8;
    OnlyPositive = true;
  }
  std::string FilterName() const override { return chartmsg::FilterMosaic; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};

class TColorFilter : public TPlotFilter {
public:
  int Red = 0, Green = 0, Blue = 0;
  std::string FilterName() const override { return chartmsg::FilterColor; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

class THueLumSatFilter : public TPlotFilter {
public:
  int Hue = 0, Luminance = 0, Saturation = 0;
  std::string FilterName() const override { return chartmsg::FilterHueLumSat; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};
void RgbToHls(int R, int G, int B, int& H, int& L, int& S);
void HlsToRgb(int H, int L, int S, int& R, int& G, int& B);

class TConvolveFilter : public TPlotFilter {
public:
  float Weights[9] = {};
  std::string FilterName() const override { return "TConvolveFilter"; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};
class TBlurFilter : public TConvolveFilter {
public:
  int Amount = 1, Steps = 1;
  std::string FilterName() const override { return chartmsg::FilterBlur; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};
class TSharpenFilter : public TConvolveFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterSharpen; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};
class TEmbossFilter : public TConvolveFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterEmboss; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};
class TSoftenFilter : public TConvolveFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterAntialias; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};

class TBevelFilter : public TPlotFilter {
public:
  int Bright = 64, Size = 15;
  std::string FilterName() const override { return chartmsg::FilterBevel; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

class TFlipFilter : public TPlotFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterFlip; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};
class TReverseFilter : public TPlotFilter {
public:
  std::string FilterName() const override { return chartmsg::FilterReverse; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
};

enum TMirrorDirection { mdDown, mdUp, mdRight, mdLeft };
const std::vector<std::string>& MirrorDirectionNames();  // "mdDown", "mdUp", "mdRight", "mdLeft"
class TMirrorFilter : public TPlotFilter {
public:
  bool RegionAllowed() const override { return false; }
  TMirrorDirection Direction = mdDown;
  std::string FilterName() const override { return chartmsg::FilterMirror; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

class TRotateFilter : public TPlotFilter {
public:
  double Angle = 0;
  bool AutoSize = true;
  TColor BackColor = clWhite;
  std::string FilterName() const override { return chartmsg::FilterRotate; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

class TCropFilter : public TPlotFilter {
public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Smooth = false;
  std::string FilterName() const override { return chartmsg::FilterCrop; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

class TZoomFilter : public TPlotFilter {
public:
  double Percent = 10;
  bool Smooth = false;
  std::string FilterName() const override { return chartmsg::FilterZoom; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
  // The crop the zoom runs for the rectangle (exposed for inspection).
  TCropFilter CropFor(const TFilterRect& R, int X0, int Y0) const;
};

class TTileFilter : public TPlotFilter {
public:
  int NumCols = 3, NumRows = 3;
  std::string FilterName() const override { return chartmsg::FilterTile; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

// Scales Source onto a Width x Height bitmap (each target pixel takes the source pixel under its
// centre).
TFilterBitmap StretchBitmap(const TFilterBitmap& Source, int SLeft, int STop, int SWidth, int SHeight, int Width,
                            int Height);
