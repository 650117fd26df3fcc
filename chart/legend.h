#pragma once
// The chart legend: which items it lists (series, the points of one series, the last points
// of the series, or series groups) and with which texts, how one drawing pass lays them out in
// rows (aligned left or right) or in rows of columns (at the top or bottom), draws the box,
// title, texts, symbols, check boxes and dividing lines, takes the legend's room from the
// chart rectangle, finds the item under a point and toggles series by their check boxes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/axis.h"
#include "chart/chart_pen.h"
#include "chart/marks.h"
#include "chart/shape.h"
#include "classlib/graphics.h"
#include "classlib/strings.h"

class TCustomChart;
class TChartSeries;
class TPlotCanvas;

enum TLegendAlignment { laLeft, laRight, laTop, laBottom };
enum TLegendStyle { lsAuto, lsSeries, lsValues, lsLastValues, lsSeriesGroups };
enum TLegendSymbolSize { lcsPercent, lcsPixels };
enum TLegendSymbolPosition { spLeft, spRight };
enum TCheckBoxesStyle { cbsCheck, cbsRadio };

// Repaints the chart (none: nothing).
void InvalidateLegendChart(TCustomChart* Chart);

// A legend setting read and written like a field: writing a value that differs stores it and
// repaints the chart.
template <class T>
class TLegendSetting {
public:
  TLegendSetting(TCustomChart* Chart, T Value) : FChart(Chart), FValue(Value) {}
  TLegendSetting(const TLegendSetting&) = delete;
  operator T() const { return FValue; }
  T Value() const { return FValue; }
  TLegendSetting& operator=(T Value) {
    if (!(FValue == Value)) {
      FValue = Value;
      InvalidateLegendChart(FChart);
    }
    return *this;
  }
  // Copies the value only.
  TLegendSetting& operator=(const TLegendSetting& Other) { return *this = Other.FValue; }

private:
  TCustomChart* FChart;
  T FValue;
};

// The legend's fill gradient: silver to white from the right, hidden until made visible.
class TChartLegendGradient : public TPlotGradient {
public:
  explicit TChartLegendGradient(TNotifyEvent OnChange = nullptr);
};

class TLegendSymbol : public TPersistent {
  TCustomChart* FChart;

public:
  explicit TLegendSymbol(TCustomChart* Chart);
  // Copies everything but DefaultPen and OnDraw.
  void Assign(TPersistent* Source) override;

  TLegendSetting<bool> Continuous{FChart, false};
  TLegendSetting<bool> DefaultPen{FChart, true};
  // Fills the symbol; its end colour becomes the item's colour.
  TPlotGradient Gradient;
  TChartPen Pen;
  TLegendSetting<TLegendSymbolPosition> Position{FChart, spLeft};
  TPlotShadow Shadow;
  TLegendSetting<bool> Squared{FChart, false};
  TLegendSetting<bool> Visible{FChart, true};
  TLegendSetting<int> Width{FChart, 20};
  TLegendSetting<TLegendSymbolSize> WidthUnits{FChart, lcsPercent};
  std::function<void(TLegendSymbol* Sender, TChartSeries* Series, int ValueIndex, const TRect& R)> OnDraw;
  // The row height of the owning legend (the width of a squared symbol follows it).
  std::function<int()> ItemHeightSource;

  // The width in pixels; a percentage is of Reference.
  int PixelWidth(int Reference) const;
  // Shadow, then the rectangle in Colour (or the gradient ending in Colour).
  void DrawSymbolRect(TColor Colour, TRect R);
  // Pen, gradient and shadow changes repaint the chart at once.
  void Changed();
};

class TLegendItems;

// One drawn row: its two texts, where the first was written, and the symbol's rectangle.
struct TLegendItem {
  std::string Text, Text2;
  int Left = 0, Top = 0;
  UINT Align = 0;
  TRect SymbolRect;
  // A user's text: stored when it differs, the list becomes customised, the chart repaints.
  void SetText(const std::string& Value);
  void SetText2(const std::string& Value);
  TLegendItems* Owner = nullptr;
};

class TLegendItems {
public:
  explicit TLegendItems(TCustomChart* Chart = nullptr) : FChart(Chart) {}
  // Item i, created (with any missing ones before it) on first use.
  TLegendItem& Item(int i);
  bool Has(int i) const { return i >= 0 && i < int(FItems.size()) && FItems[size_t(i)]; }
  int Count() const { return int(FItems.size()); }
  void FreeAll() { FItems.clear(); }
  // FreeAll, and the chart repaints.
  void Clear();
  // Texts changed by the user: the records then stay from pass to pass.
  bool Customised = false;
  void ItemChanged();

private:
  TCustomChart* FChart;
  std::vector<std::unique_ptr<TLegendItem>> FItems;
};

// The heading inside the legend.
class TLegendTitle : public TPlotShape {
public:
  explicit TLegendTitle(TCustomPlotPanel* Chart);
  void Assign(TPersistent* Source) override;
  // The lines; every change repaints the chart.
  TStringList Text;
  TAlignment TextAlignment = TAlignment::taLeftJustify;
  bool Shown() const;
  int MeasureHeight(TPlotCanvas* C);
  int BlockWidth(TPlotCanvas* C);
  void PlaceInLegend(const TRect& R);
  void DrawLines(TPlotCanvas* C);
};

class TChartLegend : public TPlotCustomShapePosition {
  TCustomChart* FChart;

public:
  explicit TChartLegend(TCustomChart* Chart);
  void Assign(TPersistent* Source) override;

  TLegendSetting<TLegendAlignment> Alignment{FChart, laRight};
  TLegendSetting<bool> CheckBoxes{FChart, false};
  TCheckBoxesStyle CheckBoxesStyle() const { return FCheckBoxesStyle; }
  // Switching to radio boxes leaves only the first active legend series active.
  void SetCheckBoxesStyle(TCheckBoxesStyle Value);
  TLegendSetting<bool> CurrentPage{FChart, true};
  TChartHiddenPen DividingLines;
  int FirstValue() const { return FFirstValue; }
  // Raises LegendException for a negative value.
  void SetFirstValue(int Value);
  TLegendSetting<bool> FontSeriesColor{FChart, false};
  TLegendSetting<int> HorizMargin{FChart, 0};
  TLegendSetting<bool> Inverted{FChart, false};
  TLegendSetting<int> LeftPercent{FChart, 0}, TopPercent{FChart, 0};
  TLegendStyle LegendStyle() const { return FLegendStyle; }
  void SetLegendStyle(TLegendStyle Value);
  TLegendSetting<int> MaxNumRows{FChart, 10};
  TLegendSetting<TPlotUnits> PositionUnits{FChart, muPixels};
  TLegendSetting<bool> ResizeChart{FChart, true};
  TLegendSymbol Symbol;
  int ColorWidth() const { return Symbol.Width; }
  void SetColorWidth(int Value) { Symbol.Width = Value; }
  TLegendSetting<TLegendTextStyle> TextStyle{FChart, ltsLeftValue};
  TLegendTitle Title;
  TLegendSetting<int> TopPos{FChart, 10};
  TLegendSetting<int> VertMargin{FChart, 0};
  TLegendSetting<int> VertSpacing{FChart, 0};
  TChartPen& Frame() { return Pen; }
  TLegendItems Items{FChart};

  // Results of the last pass.
  TLegendStyle ResolvedStyle = lsAuto;
  int SymbolPixels = 0, ItemCount = 0, LastItemShown = -1, ColumnCount = 0, RowCount = 0;
  bool TitleShown = false;
  int TextColumnWidths[2] = {0, 0};

  bool IsVertical() const { return Alignment == laLeft || Alignment == laRight; }
  bool ShouldDraw() const;
  void ResolveStyle();
  bool ShowsCheckBoxes() const { return CheckBoxes && ResolvedStyle != lsValues; }
  int CountItems() const;
  TChartSeries* ValuesSeries() const;
  // The raw text of item Index (the chart's OnGetLegendText comes after it).
  std::string ItemText(int Index) const;
  std::string ValueText(TChartSeries* Series, int Index) const;
  // Column 0 and column 1 of an item text (cut at character 6).
  static void SplitItemText(const std::string& Text, std::string& Column0, std::string& Column1);
  bool ToggleCheckBox(int Index);

  int ItemHeight();
  int ItemsTop() const;
  int RowAt(int Y);
  void DrawLegend();
  // The item under the point, or -1.
  int ItemAtPoint(int X, int Y);

protected:
  std::unique_ptr<TPlotGradient> CreateGradient() override;

private:
  struct TPass;
  void LayoutVertical(TPass& P);
  void LayoutHorizontal(TPass& P);
  void CollectTexts(TPass& P);
  void SetXPositions(TPass& P, int X);
  void DrawItem(TPass& P, int Index, int Place);
  void DrawItemSymbol(TChartSeries* S, int ValueIndex, const TRect& R);
  void TakeChartRoom();
  int TextWidth(TPlotCanvas* C, const std::string& Text);
  TCheckBoxesStyle FCheckBoxesStyle = cbsCheck;
  int FFirstValue = 0;
  int FColumnStride = 0;  // the width of one drawn column of a horizontal legend
  TLegendStyle FLegendStyle = lsAuto;
};
