#pragma once
// Grids: TCustomGrid lays out columns and rows (fixed ones first and always in view, the rest
// scrolled from LeftCol and TopRow), selects a cell (or a range of cells), edits it in place and
// paints each visible cell through DrawCell/OnDrawCell; TDrawGrid publishes it as is, TStringGrid
// keeps a text per cell and draws it.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/controls.h"
#include "classlib/stdctrls.h"

enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;
constexpr TGridDrawStateItem gdSelected = TGridDrawStateItem::gdSelected,
                             gdFocused = TGridDrawStateItem::gdFocused, gdFixed = TGridDrawStateItem::gdFixed;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;

enum class TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
  goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
  goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSet<TGridOption>;
constexpr TGridOption goFixedVertLine = TGridOption::goFixedVertLine, goFixedHorzLine = TGridOption::goFixedHorzLine,
                      goVertLine = TGridOption::goVertLine, goHorzLine = TGridOption::goHorzLine,
                      goRangeSelect = TGridOption::goRangeSelect, goDrawFocusSelected = TGridOption::goDrawFocusSelected,
                      goRowSizing = TGridOption::goRowSizing, goColSizing = TGridOption::goColSizing,
                      goRowMoving = TGridOption::goRowMoving, goColMoving = TGridOption::goColMoving,
                      goEditing = TGridOption::goEditing, goTabs = TGridOption::goTabs,
                      goRowSelect = TGridOption::goRowSelect, goAlwaysShowEditor = TGridOption::goAlwaysShowEditor,
                      goThumbTracking = TGridOption::goThumbTracking;

// A block of cells, corners included.
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

class TCustomGrid;

// The editor a grid shows over the cell being edited: a borderless edit box, child of the grid.
// Enter keeps the text, Escape brings back the text the cell had; the keys that move the
// selection go to the grid.
class TInplaceEdit : public TCustomEdit {
 public:
  explicit TInplaceEdit(TCustomGrid* AGrid);
  ~TInplaceEdit() override;
  TCustomGrid* Grid() const { return FGrid; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void WndProc(TMessage& Message) override;
  bool WantsKey(WORD Key) override;

 private:
  friend class TCustomGrid;
  TCustomGrid* FGrid;
};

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
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions V);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle V);

  // the first scrolled row shown under the fixed rows
  int TopRow() const { return FTopRow; }
  void SetTopRow(int V);
  // the first scrolled column shown right of the fixed columns
  int LeftCol() const { return FLeftCol; }
  void SetLeftCol(int V);
  // rows that fit completely below the fixed rows (at least one when any are scrolled)
  int VisibleRowCount();
  // columns that fit completely right of the fixed columns (at least one when any are scrolled)
  int VisibleColCount();
  // the selected cell; moving it asks OnSelectCell, which may refuse
  int Row() const { return FRow; }
  void SetRow(int V) { MoveCurrent(FCol, V); }
  int Col() const { return FCol; }
  void SetCol(int V) { MoveCurrent(V, FRow); }
  // the selected block: the current cell alone unless goRangeSelect extended it (whole rows with
  // goRowSelect)
  TGridRect Selection() const;

  // The in-place editor is shown (goEditing only, never with goRowSelect).
  bool EditorMode() const;
  // True shows the editor over the current cell; false keeps its text and hides it.
  void SetEditorMode(bool V);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

  // A cell's rectangle in client coordinates (grid lines excluded); empty when not shown.
  TRect CellRect(int ACol, int ARow);
  // The cell under a client point; false (and -1, -1) outside every cell.
  bool MouseToCell(int X, int Y, int& ACol, int& ARow);

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
  virtual void SizeChanged(int OldColCount, int OldRowCount) {}
  virtual bool SelectCell(int ACol, int ARow);
  // The text the editor starts with, and where the edited text goes when it is kept.
  virtual std::string GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const std::string& Value);
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  bool WantsKey(WORD Key) override;
  void Resize() override;
  void InvalidateCell(int ACol, int ARow);
  void InvalidateGrid();

 private:
  friend class TInplaceEdit;
  int MaxTopRow();
  int MaxLeftCol();
  void UpdateScrollBar();
  // Moves the current cell (EGridError outside the scrolled cells); false when OnSelectCell
  // refused. Extend keeps the range anchor (goRangeSelect).
  bool MoveCurrent(int ACol, int ARow, bool Extend = false);
  void ScrollToShow(int ARow);
  void ScrollToShowCol(int ACol);
  void ClampPositions();
  bool CanEdit() const;
  void ShowEditor(const std::string* Replace = nullptr);
  // Keep: the edited text goes to SetEditText when it changed. Refocus: the grid takes the focus
  // back from the editor.
  void HideEditor(bool Keep, bool Refocus = true);
  void PlaceEditor();
  void EditorKey(WORD& Key, TShiftState Shift);
  // x of every column's left edge for the columns shown (fixed first), same for rows
  std::vector<std::pair<int, int>> VisibleCols();
  std::vector<std::pair<int, int>> VisibleRows();

  std::vector<int> FColWidths, FRowHeights;
  int FFixedCols = 1, FFixedRows = 1;
  int FDefaultColWidth = 64, FDefaultRowHeight = 24;
  int FGridLineWidth = 1;
  TColor FFixedColor = clBtnFace;
  bool FDefaultDrawing = true;
  int FTopRow = 1, FLeftCol = 1, FRow = 1, FCol = 1;
  int FAnchorCol = 1, FAnchorRow = 1;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TScrollStyle FScrollBars = TScrollStyle::ssBoth;
  TInplaceEdit* FInplaceEdit = nullptr;
  bool FEditing = false, FUpdatingBars = false, FNoAutoEdit = false;
  int FEditCol = -1, FEditRow = -1;
  std::string FEditOriginal;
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
  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;

 private:
  std::map<std::pair<int, int>, std::string> FCells;  // (row, col) -> text
};

ORVALIN_EXCEPTION(EGridError, Exception);

// Registers the grid classes for layouts and scripting. RegisterCommonControls calls it; it stays
// for callers that want the grids alone.
void RegisterGridControls();
