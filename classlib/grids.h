#pragma once
// Grids: TCustomGrid lays out columns and rows (fixed ones first, the rest scrolled vertically
// from TopRow), selects a cell and paints each visible cell through DrawCell/OnDrawCell;
// TDrawGrid publishes it as is, TStringGrid keeps a text per cell and draws it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "classlib/controls.h"

enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;
constexpr TGridDrawStateItem gdSelected = TGridDrawStateItem::gdSelected,
                             gdFocused = TGridDrawStateItem::gdFocused, gdFixed = TGridDrawStateItem::gdFixed;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;

class TCustomGrid : public TCustomControl {
 public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  int ColCount() const { return int(FColWidths.size()); }
  void SetColCount(int V);
  int RowCount() const { return int(FRowHeights.size()); }
  void SetRowCount(int V);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int V);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int V);
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int V);  // resets every column to the new width
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int V);  // resets every row to the new height
  int ColWidths(int ACol) const;
  void SetColWidths(int ACol, int V);
  int RowHeights(int ARow) const;
  void SetRowHeights(int ARow, int V);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int V);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor V);
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool V);

  // the first scrolled row shown under the fixed rows
  int TopRow() const { return FTopRow; }
  void SetTopRow(int V);
  int LeftCol() const { return FFixedCols; }
  // rows that fit completely below the fixed rows (at least one when any are scrolled)
  int VisibleRowCount();
  // the selected cell
  int Row() const { return FRow; }
  void SetRow(int V) { MoveCurrent(FCol, V); }
  int Col() const { return FCol; }
  void SetCol(int V) { MoveCurrent(V, FRow); }

  // A cell's rectangle in client coordinates (grid lines excluded); empty when not shown.
  TRect CellRect(int ACol, int ARow);
  // The cell under a client point; false (and -1, -1) outside every cell.
  bool MouseToCell(int X, int Y, int& ACol, int& ARow);

  TDrawCellEvent OnDrawCell;

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
  virtual void SizeChanged(int OldColCount, int OldRowCount) {}
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  bool WantsKey(WORD Key) override;
  void Resize() override;
  void InvalidateCell(int ACol, int ARow);
  void InvalidateGrid();

 private:
  int MaxTopRow();
  void UpdateScrollBar();
  void MoveCurrent(int ACol, int ARow);
  void ScrollToShow(int ARow);
  void ClampPositions();
  // x of every column's left edge for the columns shown (fixed first), same for rows
  std::vector<std::pair<int, int>> VisibleCols();
  std::vector<std::pair<int, int>> VisibleRows();

  std::vector<int> FColWidths, FRowHeights;
  int FFixedCols = 1, FFixedRows = 1;
  int FDefaultColWidth = 64, FDefaultRowHeight = 24;
  int FGridLineWidth = 1;
  TColor FFixedColor = clBtnFace;
  bool FDefaultDrawing = true;
  int FTopRow = 1, FRow = 1, FCol = 1;
};

class TDrawGrid : public TCustomGrid {
 public:
  explicit TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}
};

class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;
  // Text of a cell; empty for cells never written (or out of range).
  std::string Cells(int ACol, int ARow) const;
  // Out-of-range cells raise EGridError; cells keep their text while the grid shrinks and grows.
  void SetCells(int ACol, int ARow, const std::string& V);
  // The texts of one row (by column) or one column (by row).
  std::vector<std::string> Rows(int ARow) const;
  std::vector<std::string> Cols(int ACol) const;

 protected:
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  std::map<std::pair<int, int>, std::string> FCells;  // (row, col) -> text
};

ORVALIN_EXCEPTION(EGridError, Exception);

// Registers the grid classes for layouts and scripting.
void RegisterGridControls();
