#pragma once
// TrptView: the base of everything drawn on a report page (text, shapes, lines, pictures,
// subreports). Fill colour and brush, the four-sided frame with its eight line styles and drop
// shadow, placement inside the parent, tag and link texts with bracketed expressions, a data
// binding, the device rectangle every drawing starts from, the per-print cycle the layout engine
// runs, and the attribute diff the prepared pages store. TrptStretcheable adds growing and
// splitting across pages.
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/graphics.h"
#include "classlib/sets.h"
#include "report/component.h"

class TrptDataSet;
class TrptFrame;

enum TrptFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare };
enum class TrptFrameType { ftLeft, ftRight, ftTop, ftBottom };
using TrptFrameTypes = TSet<TrptFrameType>;
constexpr TrptFrameType ftLeft = TrptFrameType::ftLeft, ftRight = TrptFrameType::ftRight,
                        ftTop = TrptFrameType::ftTop, ftBottom = TrptFrameType::ftBottom;
enum TrptShiftMode { smDontShift, smAlways, smWhenOverlapped };
enum TrptStretchMode { smDontStretch, smActualHeight, smMaxHeight };

// One side of a frame; streamed only where it differs from its frame.
class TrptFrameLine : public TPersistent {
public:
  explicit TrptFrameLine(TrptFrame* AFrame = nullptr) : FFrame(AFrame) {}
  void Assign(TPersistent* Source) override;

  TColor Color = clBlack;
  TrptFrameStyle Style = fsSolid;
  long double Width = 1;
  TrptFrame* Frame() const { return FFrame; }

private:
  TrptFrame* FFrame;
};

class TrptFrame : public TPersistent {
public:
  TrptFrame();
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  TrptFrameStyle Style() const { return FStyle; }
  long double Width() const { return FWidth; }
  // These three set the same value on all four lines.
  void SetColor(TColor Value);
  void SetStyle(TrptFrameStyle Value);
  void SetWidth(long double Value);
  TrptFrameLine* LeftLine() const { return &FLines[0]; }
  TrptFrameLine* TopLine() const { return &FLines[1]; }
  TrptFrameLine* RightLine() const { return &FLines[2]; }
  TrptFrameLine* BottomLine() const { return &FLines[3]; }
  void SetLeftLine(TrptFrameLine* Value) { FLines[0].Assign(Value); }
  void SetTopLine(TrptFrameLine* Value) { FLines[1].Assign(Value); }
  void SetRightLine(TrptFrameLine* Value) { FLines[2].Assign(Value); }
  void SetBottomLine(TrptFrameLine* Value) { FLines[3].Assign(Value); }

  bool DropShadow = false;
  TColor ShadowColor = clBlack;
  long double ShadowWidth = 4;
  TrptFrameTypes Typ;

private:
  TColor FColor = clBlack;
  TrptFrameStyle FStyle = fsSolid;
  long double FWidth = 1;
  // Left, top, right, bottom: held in place, as every view has a frame.
  mutable TrptFrameLine FLines[4]{TrptFrameLine(this), TrptFrameLine(this), TrptFrameLine(this), TrptFrameLine(this)};
};

// The bit mask of a frame's sides (left 1, right 2, top 4, bottom 8).
inline int FrameTypBits(TrptFrameTypes T) { return int(T.Bits()); }

class TrptView : public TrptReportComponent {
public:
  explicit TrptView(TComponent* AOwner);
  ~TrptView() override;

  void Notification(TComponent* AComponent, TOperation Operation) override;
  std::string DiffAgainstOriginal(TrptComponent* T) override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;
  void SaveBeforePrint() override;
  void FetchData() override;
  void RestoreAfterPrint() override;
  bool IsAlignedView() const override { return true; }
  TrptBandAlign ViewAlign() const override { return Align; }

  // The device rectangle X, Y, X1, Y1 (and DX, DY, FW) of a drawing at these scales and offsets.
  virtual void CalcDrawRect(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                            long double OffsetY);
  virtual void FillBackground();
  virtual void PaintFrame();

  TrptFrame* Frame() const { return &FFrame; }
  void SetFrame(TrptFrame* Value) { FFrame.Assign(Value); }
  TrptDataSet* DataSet() const { return FDataSetLink.Get(); }
  void SetDataSet(TrptDataSet* Value) { FDataSetLink.Set(Value); }
  std::string DataSetName() const { return FDataSetLink.Name(); }
  void SetDataSetName(const std::string& Value) { FDataSetLink.SetName(Value); }
  bool IsDataBound() const { return FDataSetLink.Get() && !DataField.empty(); }

  // Widest first (as TrptComponent's), the drawing state among them.
  long double ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
  TrptRareString DataField;
  TrptRareString TagStr;
  TrptRareString URL;
  TrptRareString Hint;
  TrptRareString OnAfterData, OnAfterPrint, OnBeforePrint, OnPreviewClick, OnPreviewDblClick;
  TrptBandAlign Align = baNone;
  TrptShiftMode ShiftMode = smAlways;
  TBrushStyle BrushStyle = bsSolid;
  TColor Color = clTransparent;
  int32_t Cursor = 0;
  bool Printable = true;
  bool ShowHint = false;

  // Drawing state of the last CalcDrawRect.
  TCanvas* Canvas = nullptr;
  int32_t X = 0, Y = 0, X1 = 0, Y1 = 0, DX = 0, DY = 0, FW = 0;

protected:
  // Draws one frame side from (X1s, Y1s) to (X2s, Y2s) with its line, knowing which neighbours
  // meet it at its start and end.
  void PaintFrameSide(TrptFrameLine* Line, int32_t XA, int32_t YA, int32_t XB, int32_t YB, bool Vertical,
                      bool Left, bool HasStart, bool HasEnd);
  // The value of a bracketed expression as text (through the report's Calc).
  std::string CalcText(const std::string& Expr);

private:
  TrptDataSetLink FDataSetLink{this};
  TrptRareString FSavedTagStr, FSavedURL;
  mutable TrptFrame FFrame;
};

class TrptStretcheable : public TrptView {
public:
  using TrptView::TrptView;
  virtual long double CalcHeight() { return Height(); }
  virtual long double SplitToFit() { return 0; }
  virtual void BeginSplit() {}
  virtual bool HasMoreParts() { return false; }

  long double RemainingHeight = 0;
  long double SavedTop = 0;
  TrptStretchMode StretchMode = smDontStretch;
};

// w one-pixel lines from (XA, YA) to (XB, YB) with the canvas pen, side by side at offsets
// -(w div 2) .. w - 1 - (w div 2) across the line (0 counts as 1).
void DrawThickLine(TCanvas* Canvas, int32_t XA, int32_t YA, int32_t XB, int32_t YB, int32_t W);
// Replaces every bracketed expression of S by its value as text; inserted text is not rescanned.
std::string ExpandBrackets(const std::string& S, const std::function<std::string(const std::string&)>& Eval);

// Makes the view, text, shape, line, picture, band and page classes known by name (part of
// RegisterReportClasses).
void RegisterReportObjectClasses();
