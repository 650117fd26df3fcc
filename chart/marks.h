#pragma once
// Series marks: framed text boxes above the points, the text a point shows in a mark (13
// styles) and in a legend line (10 styles), their layout, drawing and hit test.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"
#include "chart/gradient.h"
#include "chart/series_pointer.h"
#include "chart/shape.h"
#include "classlib/extctrls.h"

class TChartSeries;
class TPlotCanvas;
class TStream;

enum TSeriesMarksStyle {
  smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, smsPercentTotal,
  smsLabelPercentTotal, smsXValue, smsXY, smsSeriesTitle, smsPointIndex, smsPercentRelative
};
enum TLegendTextStyle {
  ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue, ltsValue, ltsPercent,
  ltsXAndValue, ltsXAndPercent
};
enum TMarginUnits { maPercentFont, maPercentSize, maPixels };

class TMargins {
public:
  int Left = 20, Top = 5, Right = 20, Bottom = 5;
  TMarginUnits Units = maPercentFont;
  // Pixel margins of the last ComputeMargins.
  int PxLeft = 0, PxTop = 0, PxRight = 0, PxBottom = 0;
  void ComputeMargins(int TextWidth, int TextHeight, int FontHeight);
  int HorizMarginTotal() const { return PxLeft + PxRight; }
  int VertMarginTotal() const { return PxTop + PxBottom; }
};

struct TSeriesMarkPosition {
  TPoint AnchorPoint, ArrowEnd, BoxTopLeft;
  bool KeepAnchor = false, IsCustom = false;
  int BoxWidth = 0, BoxHeight = 0;
  // A bent arrow passes through BendPoint (not stored with the points).
  TPoint BendPoint;
  bool HasBend = false;
};

enum TArrowHeadStyle { ahNone, ahLine, ahSolid };

// The pointer drawn at the start of a mark's arrow, and the arrow. A layout keeps its settings
// (it is published through the marks' "Callout").
class TCallout : public TSeriesPointer, public TPersistent {
public:
  explicit TCallout(TChartSeries* Series);
  bool GetVisible() const { return Visible(); }
  TSeriesPointerStyle GetStyle() const { return Style(); }
  bool GetDraw3D() const { return Draw3D(); }
  bool GetInflateMargins() const { return InflateMargins(); }
  TWhitePen* GetArrow() { return &Arrow; }
  void SetArrow(TChartPen* Value) { if (Value) Arrow.Assign(Value); }
  // The arrow's pen (white).
  TWhitePen Arrow;
  TArrowHeadStyle ArrowHead() const { return FArrowHead; }
  void SetArrowHead(TArrowHeadStyle Value);
  int ArrowHeadSize() const { return FArrowHeadSize; }
  void SetArrowHeadSize(int Value);
  // Gap in pixels between the point and the arrow's start.
  int Distance() const { return FDistance; }
  void SetDistance(int Value);
  // Distance, Arrow, ArrowHead, ArrowHeadSize, then the pointer's settings.
  void Assign(const TCallout& Source);
  // The arrow from A (through B when bent) to E, with an open or filled head pointing at A, or
  // a plain line and the pointer at A. The callout's own colour draws both: Colour (the point's)
  // changes nothing.
  void DrawCallout(TPlotCanvas& Surface, TColor Colour, TPoint A, TPoint B, TPoint E, int Z, bool HasBend,
                   bool In3D);

protected:
  void Changed();
  TChartSeries* FOwnerSeries;
  TArrowHeadStyle FArrowHead = ahNone;
  int FArrowHeadSize = 8;
  int FDistance = 0;
};

// The callout of a series' marks: the box sits Length + Distance pixels above its point.
class TMarksCallout : public TCallout {
public:
  explicit TMarksCallout(TChartSeries* Series);
  int Length() const { return FLength; }
  void SetLength(int Value);
  void Assign(const TMarksCallout& Source);
  // Lifts a laid-out mark: box and arrow end by Length + Distance, the anchor by Distance.
  void ApplyArrowLength(TSeriesMarkPosition& Position) const;

private:
  int FLength = 8;
};

// The small square in the point's colour before a mark's text: hidden and opaque until set,
// with a one-pixel shadow.
class TSeriesMarksSymbol : public TPlotCustomShape {
public:
  explicit TSeriesMarksSymbol(TCustomPlotPanel* Chart);
  bool ShowsSymbol() const { return Visible() && !Transparent; }
};

// The fill gradient of the mark boxes: right to left, from silver to white.
class TSeriesMarksGradient : public TPlotGradient {
public:
  explicit TSeriesMarksGradient(TNotifyEvent OnChange = nullptr);
};

// The settings of one point's mark that override the marks' own: its text lines, colour,
// font, frame, box shape and visibility. A form keeps them in the marks' "Items".
class TMarksItem : public TPersistent {
public:
  TMarksItem();
  ~TMarksItem() override;
  std::vector<std::string> Text;
  bool Visible = true;
  TColor Color = TColor(0xFF000018);  // clInfoBk
  bool Transparent = false;
  TPlotFont Font;
  TBevelCut Bevel = TBevelCut::bvNone;
  int BevelWidth = 2;
  TChartObjectShapeStyle ShapeStyle = fosRectangle;
  int Transparency = 0;
  // The box's drop shadow (grey, 3 pixels, as the marks').
  TShapeShadow Shadow;
  // The item's own fill gradient, made on the first read; writing none frees it.
  TSeriesMarksGradient* Gradient();
  void SetGradient(TCustomPlotGradient* Value);
  bool HasGradient() const { return FGradient != nullptr; }
  TColor GetColor() const { return Color; }
  void SetColor(TColor Value) { Color = Value; }
  TPlotFont* GetFont() { return &Font; }
  void SetFont(TFont* Value) { if (Value) Font.Assign(Value); }
  // The text lines, stored as a list of strings ("Text").
  void DefineProperties(TFiler* Filer) override;
  void Assign(TPersistent* Source) override;

private:
  std::unique_ptr<TSeriesMarksGradient> FGradient;
};

class TSeriesMarks : public TPersistent {
public:
  explicit TSeriesMarks(TChartSeries* Series);
  ~TSeriesMarks() override;

  bool Visible = false;
  TSeriesMarksStyle Style = smsLabel;
  bool MultiLine = false;
  int Angle = 0;
  bool Clip = false;
  TAlignment TextAlign = TAlignment::taCenter;
  TColor Color = TColor(0xFF000018);  // clInfoBk
  bool Transparent = false;
  TChartPen Frame;
  TPlotFont Font;
  // The outline of the boxes (an item may have its own).
  TChartObjectShapeStyle ShapeStyle = fosRectangle;
  TMargins Margins;
  // The boxes' drop shadow (grey, 3 pixels).
  TShapeShadow Shadow;
  // The callout (arrow and anchor pointer), created on first use; none frees it, another is
  // copied.
  TMarksCallout* Callout();
  bool HasCallout() const { return FCallout != nullptr; }
  void SetCallout(const TMarksCallout* Value);
  TMarksCallout* GetCallout() { return Callout(); }
  void SetCalloutObject(TMarksCallout* Value) { SetCallout(Value); }
  // The callout's arrow pen (the callout is made on first use).
  TWhitePen& Arrow() { return Callout()->Arrow; }
  void SetArrow(const TChartPen& Value) { Callout()->Arrow.Assign(const_cast<TChartPen*>(&Value)); }
  int ArrowLength() { return Callout()->Length(); }
  void SetArrowLength(int Value) { Callout()->SetLength(Value); }
  // Lifts a laid-out mark by the callout's length and distance, when there is a callout.
  void ApplyArrowLength(TSeriesMarkPosition& Position) const;
  // The symbol before the text, made (hidden) on first use; none frees it, another is copied.
  TSeriesMarksSymbol* Symbol();
  bool HasSymbol() const { return FSymbol != nullptr; }
  void SetSymbol(const TSeriesMarksSymbol* Value);
  // The boxes' fill gradient, made (hidden) on first use; none frees it, another is copied.
  TSeriesMarksGradient* Gradient();
  bool HasGradient() const { return FGradient != nullptr; }
  void SetGradient(TCustomPlotGradient* Value);
  int DrawEvery() const { return FDrawEvery; }
  // Values below 1 count as 1 (every point).
  void SetDrawEvery(int Value) { FDrawEvery = Value < 1 ? 1 : Value; }
  std::vector<std::unique_ptr<TSeriesMarkPosition>> Positions;
  // Per-point items: entry i belongs to point i and may be empty.
  std::vector<std::unique_ptr<TMarksItem>> Items;
  // Item i, created (with empty entries before it) on first use.
  TMarksItem& MarkItem(int i);
  void ClearItems();
  bool ItemsFromStream = false;
  // The depth the marks are drawn at, set by the series before drawing.
  int ZPosition = 0;
  // Where a laid-out box goes on the screen: in 3D it keeps its offset from the projected
  // arrow end.
  TPoint MarkToScreen(const TSeriesMarkPosition& Position) const;
  // Forgets the laid-out positions, and the items unless they came from a stored form.
  void ResetPositions();
  // Point i was deleted: its position and its item go.
  void PointDeleted(int i);
  // The per-point items as the binary property "Items": a signed 32-bit count, then each item
  // (created when empty) as a property list of the class library's binary streaming. A bad
  // block raises the stream read error.
  void DefineProperties(TFiler* Filer) override;
  void WriteItems(TStream& Stream);
  void ReadItems(TStream& Stream);
  // Angle, the callout, Clip, DrawEvery, Style, Margins, MultiLine, TextAlign, the items (the
  // source's empty items are created), then the box settings.
  void Assign(TPersistent* Source) override;
  TChartSeries* Series() const { return FSeries; }

  // Sizes the box of a text and places it centred on X with its bottom row at Y.
  void LayoutMark(const std::string& Text, int X, int Y, TSeriesMarkPosition& Position);
  void DrawAllMarks();
  // The index of the point whose mark box contains (X, Y), or -1.
  int MarkAtPoint(int X, int Y) const;
  // The widest line of point i's mark text in the marks' font (0 without a chart).
  int MarkTextWidth(int i);

private:
  void DrawMark(int Index, const TSeriesMarkPosition& Position, const std::string& Text);
  // Applies a font to the chart's surface, scaled by the 3D zoom when the zoom scales texts.
  void ApplyMarkFont(const TFont& F);
  TChartSeries* FSeries;
  int FDrawEvery = 1;
  std::unique_ptr<TMarksCallout> FCallout;
  std::unique_ptr<TSeriesMarksSymbol> FSymbol;
  std::unique_ptr<TSeriesMarksGradient> FGradient;
};

// Makes the marks and their items known to form streaming (the series publish their marks).
void RegisterMarksClasses();
