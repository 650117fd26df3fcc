/*
 * Draws and runs a scrollable grid of cells with fixed header rows and columns, a movable current
 * cell, a selected block and an edit box laid over one cell. Keys and mouse clicks end up in
 * MoveCurrent, which asks SelectCell, closes the editor, moves the cell and scrolls it into view.
 * Every change of counts, sizes or window goes through ClampPositions, which keeps the current
 * cell, anchor and scroll position inside the grid. Text passes through GetEditText and
 * SetEditText, which the string grid backs with a sparse map of cells. FEditing tells whether an
 * edit is running, and several steps depend on when it is set or cleared.
 */
#include "classlib/grids.h"

#include <algorithm>
#include <mutex>

#include "platform/core/codepage.h"

// ---- TInplaceEdit ----

TInplaceEdit::TInplaceEdit(TCustomGrid* AGrid) : TCustomEdit(AGrid), FGrid(AGrid) {
  // The editor is entered through the grid, so it is no tab stop of its own, and it stays hidden
  // until ShowEditor has filled and placed it.
  FTabStop = false;
  FBorderStyle = TBorderStyle::bsNone;
  SetVisible(false);
}

// Clears the grid's pointer so that a later ShowEditor creates a new box. When the grid itself is
// going, it has already set FGrid to null and this does nothing.
TInplaceEdit::~TInplaceEdit() {
  if (FGrid && FGrid->FInplaceEdit == this) FGrid->FInplaceEdit = nullptr;
}

void TInplaceEdit::CreateParams(TCreateParams& P) {
  TCustomEdit::CreateParams(P);
  // An edge would take room from the text, since the box is sized to exactly the cell's rectangle.
  // It has to be taken off after the base has filled in the styles.
  P.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

// Tab belongs to the grid only with goTabs. EditorKey and KeyPress test the same option, and the
// three have to agree.
bool TInplaceEdit::WantsKey(WORD Key) {
  return Key == VK_TAB && FGrid && FGrid->Options().Contains(goTabs);
}

void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomEdit::KeyDown(Key, Shift);
  // The base runs first and may set Key to 0, in which case the grid does not see the key.
  // EditorKey in turn zeroes the keys it uses up.
  if (Key && FGrid) FGrid->EditorKey(Key, Shift);
}

void TInplaceEdit::KeyPress(char32_t& Key) {
  TCustomEdit::KeyPress(Key);
  // the grid took these keys on their way down; the edit box must not beep or insert them
  if (Key == U'\r' || Key == U'\x1b' || (Key == U'\t' && FGrid && FGrid->Options().Contains(goTabs))) Key = 0;
}

void TInplaceEdit::WndProc(TMessage& M) {
  // HideEditor clears FEditing before it hides the box, so the focus message caused by the hiding
  // itself does not start a second round here. Refocus is false because pulling the focus back
  // would take it from the control that has just received it.
  TCustomEdit::WndProc(M);
  // focus gone elsewhere (another window, another control): the text is kept
  if (M.Msg == WM_KILLFOCUS && FGrid && FGrid->FEditing) FGrid->HideEditor(true, false);
}

// ---- TCustomGrid ----

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // a grid made from code is described to reflection (and the scripts) like one read from a layout
  RegisterGridControls();
  // Five columns and five rows are also the defaults given in RegisterGridControls; the two places
  // have to be changed together.
  FColWidths.assign(5, FDefaultColWidth);
  FRowHeights.assign(5, FDefaultRowHeight);
  FColor = clWindow;
  FParentColor = false;
  FTabStop = true;
  FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() {
  // the editor goes first, while the grid it sits in is still whole
  if (FInplaceEdit) {
    // With FEditing off, a focus message sent while the box is destroyed cannot reach HideEditor
    // and fire the edit events of a half-destroyed grid. Text still being typed is dropped, not
    // stored.
    FEditing = false;
    // Keeps the editor's destructor from writing back into this grid.
    FInplaceEdit->FGrid = nullptr;
    delete FInplaceEdit;
    FInplaceEdit = nullptr;
  }
}

void TCustomGrid::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  // WS_CLIPCHILDREN keeps Paint from drawing over the editor, which is a child window of the grid.
  P.Style |= WS_BORDER | WS_CLIPCHILDREN;
  if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) P.Style |= WS_VSCROLL;
  if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) P.Style |= WS_HSCROLL;
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // Without a window UpdateScrollBar returns at once, so ranges and positions set earlier reach
  // the bars here.
  UpdateScrollBar();
}

void TCustomGrid::SetColCount(int V) {
  V = std::max(V, 1);
  if (V == ColCount()) return;
  // The running edit is stored while its cell still exists; after the resize that cell may be
  // gone.
  HideEditor(true);
  int oldCols = ColCount();
  FColWidths.resize(size_t(V), FDefaultColWidth);
  // At least one column stays outside the fixed part: with one fixed column, shrinking to V = 1
  // sets FFixedCols to 0.
  if (FFixedCols >= V) FFixedCols = V - 1;
  ClampPositions();
  // Comes after the resize because TStringGrid compares its cells with the new counts.
  SizeChanged(oldCols, RowCount());
  InvalidateGrid();
}

void TCustomGrid::SetRowCount(int V) {
  V = std::max(V, 1);
  if (V == RowCount()) return;
  // Rows need the same order as columns: store the edit, resize, cut back the fixed part, clamp,
  // then tell SizeChanged.
  HideEditor(true);
  int oldRows = RowCount();
  FRowHeights.resize(size_t(V), FDefaultRowHeight);
  if (FFixedRows >= V) FFixedRows = V - 1;
  ClampPositions();
  SizeChanged(ColCount(), oldRows);
  InvalidateGrid();
}

void TCustomGrid::SetFixedCols(int V) {
  // A bad count is refused here, while SetColCount quietly lowers the fixed count to fit.
  if (V < 0 || V >= ColCount()) throw EGridError("Fixed column count must be less than column count");
  HideEditor(true);
  FFixedCols = V;
  // A current cell that now lies in the fixed part is moved out of it, without asking SelectCell
  // and without a Click.
  ClampPositions();
  InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int V) {
  if (V < 0 || V >= RowCount()) throw EGridError("Fixed row count must be less than row count");
  HideEditor(true);
  FFixedRows = V;
  ClampPositions();
  InvalidateGrid();
}

void TCustomGrid::SetDefaultColWidth(int V) {
  FDefaultColWidth = std::max(V, 0);
  // Widths set one by one with SetColWidths are overwritten as well.
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  ClampPositions();
  PlaceEditor();
  InvalidateGrid();
}

void TCustomGrid::SetDefaultRowHeight(int V) {
  FDefaultRowHeight = std::max(V, 0);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  ClampPositions();
  PlaceEditor();
  InvalidateGrid();
}

// Reading outside the grid gives the default width, while SetColWidths throws for the same index.
int TCustomGrid::ColWidths(int ACol) const {
  return ACol >= 0 && ACol < ColCount() ? FColWidths[size_t(ACol)] : FDefaultColWidth;
}

void TCustomGrid::SetColWidths(int ACol, int V) {
  if (ACol < 0 || ACol >= ColCount()) throw EGridError("Grid index out of range");
  // A width of 0 is allowed and hides the column: the mouse cannot hit it, and PlaceEditor closes
  // an editor standing in it.
  FColWidths[size_t(ACol)] = std::max(V, 0);
  // The furthest scroll position depends on the widths, so it is worked out again before the
  // editor is placed.
  ClampPositions();
  PlaceEditor();
  InvalidateGrid();
}

int TCustomGrid::RowHeights(int ARow) const {
  return ARow >= 0 && ARow < RowCount() ? FRowHeights[size_t(ARow)] : FDefaultRowHeight;
}

void TCustomGrid::SetRowHeights(int ARow, int V) {
  if (ARow < 0 || ARow >= RowCount()) throw EGridError("Grid index out of range");
  FRowHeights[size_t(ARow)] = std::max(V, 0);
  ClampPositions();
  PlaceEditor();
  InvalidateGrid();
}

void TCustomGrid::SetGridLineWidth(int V) {
  FGridLineWidth = std::max(V, 0);
  ClampPositions();
  PlaceEditor();
  InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor V) {
  FFixedColor = V;
  InvalidateGrid();
}

void TCustomGrid::SetDefaultDrawing(bool V) {
  FDefaultDrawing = V;
  InvalidateGrid();
}

void TCustomGrid::SetOptions(TGridOptions V) {
  if (V == FOptions) return;
  FOptions = V;
  // CanEdit already looks at the new options. Text typed so far is still stored, as HideEditor
  // does not ask CanEdit.
  if (!CanEdit()) HideEditor(true);
  // The block shrinks to the current cell, or to its row with goRowSelect, so no old anchor is
  // left behind to stretch the selection.
  if (!FOptions.Contains(goRangeSelect) || FOptions.Contains(goRowSelect)) {
    FAnchorCol = FCol;
    FAnchorRow = FRow;
  }
  InvalidateGrid();
}

void TCustomGrid::SetScrollBars(TScrollStyle V) {
  if (V == FScrollBars) return;
  FScrollBars = V;
  // The bars are window styles read in CreateParams, so the change needs a new window.
  if (HandleAllocated()) RecreateWnd();
}

// Counts the rows below the fixed ones that fit completely, starting at FTopRow. The line under
// the last row need not fit. With height 100, one fixed row and all rows 24 high with 1-pixel
// lines, y starts at 25 and rows end at 49, 74 and 99, which gives 3; the next would end at 124.
int TCustomGrid::VisibleRowCount() {
  int y = 0;
  for (int r = 0; r < FFixedRows; ++r) y += RowHeights(r) + FGridLineWidth;
  int h = ClientHeight(), n = 0;
  for (int r = FTopRow; r < RowCount(); ++r) {
    y += RowHeights(r);
    if (y > h) break;
    y += FGridLineWidth;
    ++n;
  }
  // Reports at least 1 while there is a row to scroll, even if it is taller than the window, so
  // that paging still moves and ScrollToShow accepts a cut-off row.
  return std::max(n, RowCount() > FFixedRows ? 1 : 0);
}

int TCustomGrid::VisibleColCount() {
  int x = 0;
  for (int c = 0; c < FFixedCols; ++c) x += ColWidths(c) + FGridLineWidth;
  int w = ClientWidth(), n = 0;
  for (int c = FLeftCol; c < ColCount(); ++c) {
    x += ColWidths(c);
    if (x > w) break;
    x += FGridLineWidth;
    ++n;
  }
  return std::max(n, ColCount() > FFixedCols ? 1 : 0);
}

// The last top row that still fills the space below the fixed rows.
int TCustomGrid::MaxTopRow() {
  // Adds up rows from the bottom until they no longer fit. With 10 rows of 24, 1-pixel lines, one
  // fixed row and height 100, avail is 75; rows 9, 8 and 7 need 74 without the last line, row 6
  // would make it 99, so the result is 7.
  int avail = ClientHeight();
  for (int r = 0; r < FFixedRows; ++r) avail -= RowHeights(r) + FGridLineWidth;
  // Starting at the last row means it can be scrolled to even when it is higher than the space.
  int top = RowCount() - 1, used = 0;
  for (int r = RowCount() - 1; r >= FFixedRows; --r) {
    used += RowHeights(r) + FGridLineWidth;
    if (used - FGridLineWidth > avail) break;
    top = r;
  }
  return std::max(top, FFixedRows);
}

// The last left column that still fills the space right of the fixed columns.
int TCustomGrid::MaxLeftCol() {
  int avail = ClientWidth();
  for (int c = 0; c < FFixedCols; ++c) avail -= ColWidths(c) + FGridLineWidth;
  int left = ColCount() - 1, used = 0;
  for (int c = ColCount() - 1; c >= FFixedCols; --c) {
    used += ColWidths(c) + FGridLineWidth;
    if (used - FGridLineWidth > avail) break;
    left = c;
  }
  return std::max(left, FFixedCols);
}

void TCustomGrid::SetTopRow(int V) {
  // Callers may pass any number, such as FTopRow - 1 at the top; it is brought into range here.
  V = std::clamp(V, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  if (V == FTopRow) return;
  FTopRow = V;
  UpdateScrollBar();
  // The editor follows its cell, or is closed and its text stored if the cell has left the view.
  PlaceEditor();
  InvalidateGrid();
}

void TCustomGrid::SetLeftCol(int V) {
  V = std::clamp(V, FFixedCols, std::max(MaxLeftCol(), FFixedCols));
  if (V == FLeftCol) return;
  FLeftCol = V;
  UpdateScrollBar();
  PlaceEditor();
  InvalidateGrid();
}

// Has to run after any change of counts, sizes or client area. It moves the current cell and
// anchor silently: no SelectCell, no Click.
void TCustomGrid::ClampPositions() {
  int lastRow = RowCount() - 1, lastCol = ColCount() - 1;
  // std::clamp requires that the lower bound does not exceed the upper one, which the std::min
  // ensures.
  FRow = std::clamp(FRow, std::min(FFixedRows, lastRow), lastRow);
  FCol = std::clamp(FCol, std::min(FFixedCols, lastCol), lastCol);
  FAnchorRow = std::clamp(FAnchorRow, std::min(FFixedRows, lastRow), lastRow);
  FAnchorCol = std::clamp(FAnchorCol, std::min(FFixedCols, lastCol), lastCol);
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(MaxLeftCol(), FFixedCols));
  UpdateScrollBar();
}

void TCustomGrid::UpdateScrollBar() {
  // SetScrollInfo can show or hide a bar, which resizes the client area and can lead back here
  // through Resize. The flag stops that nesting.
  if (!HandleAllocated() || FUpdatingBars) return;
  FUpdatingBars = true;
  // a bar that appears or goes changes the client size, and with it the other bar's page
  for (int pass = 0; pass < 3; ++pass) {
    int w = ClientWidth(), h = ClientHeight();
    FTopRow = std::clamp(FTopRow, FFixedRows, std::max(MaxTopRow(), FFixedRows));
    FLeftCol = std::clamp(FLeftCol, FFixedCols, std::max(MaxLeftCol(), FFixedCols));
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) {
      // Bar positions count from the first scrolling row, and nMax is inclusive. With 10 rows, one
      // fixed and 3 visible, nMax is 8 and Windows lets the thumb go to 8 - 3 + 1 = 6, which is
      // top row 7, the same as MaxTopRow gives.
      si.nMax = std::max(RowCount() - FFixedRows - 1, 0);
      si.nPage = UINT(VisibleRowCount());
      si.nPos = FTopRow - FFixedRows;
      SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
    }
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) {
      si.nMax = std::max(ColCount() - FFixedCols - 1, 0);
      si.nPage = UINT(VisibleColCount());
      si.nPos = FLeftCol - FFixedCols;
      SetScrollInfo(FHandle, SB_HORZ, &si, TRUE);
    }
    if (w == ClientWidth() && h == ClientHeight()) break;
  }
  FUpdatingBars = false;
}

TGridRect TCustomGrid::Selection() const {
  // The anchor and the current cell are opposite corners in any order: anchor column 4 with
  // current column 2 gives Left 2 and Right 4.
  TGridRect r{std::min(FCol, FAnchorCol), std::min(FRow, FAnchorRow), std::max(FCol, FAnchorCol),
              std::max(FRow, FAnchorRow)};
  if (FOptions.Contains(goRowSelect)) {
    r.Left = FFixedCols;
    r.Right = ColCount() - 1;
  }
  return r;
}

// The answer is yes unless the handler sets it to false.
bool TCustomGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

bool TCustomGrid::MoveCurrent(int ACol, int ARow, bool Extend) {
  // Out of range is the caller's error and throws, so KeyDown clamps its target first. A false
  // result means that SelectCell refused the move.
  if (ACol < FFixedCols || ACol >= ColCount() || ARow < FFixedRows || ARow >= RowCount())
    throw EGridError("Grid index out of range");
  // While an edit is running a move does not widen the block; it carries the anchor along.
  Extend = Extend && FOptions.Contains(goRangeSelect) && !FEditing;
  TGridRect oldSel = Selection();
  if (ACol == FCol && ARow == FRow) {
    // A plain move onto the current cell still collapses a block around it, but asks no handler
    // and raises no Click.
    if (!Extend && (FAnchorCol != FCol || FAnchorRow != FRow)) {
      FAnchorCol = FCol;
      FAnchorRow = FRow;
      InvalidateGrid();
    }
    return true;
  }
  // Asked before the editor is closed, so a refused move leaves the edit running.
  if (!SelectCell(ACol, ARow)) return false;
  // HideEditor clears FEditing, so it is remembered for the decision at the end.
  bool wasEditing = FEditing;
  HideEditor(true);
  int oldCol = FCol, oldRow = FRow;
  FCol = ACol;
  FRow = ARow;
  if (!Extend) {
    FAnchorCol = FCol;
    FAnchorRow = FRow;
  }
  TGridRect newSel = Selection();
  // If one cell was selected before and one after, repainting those two is enough. If the view
  // scrolled as well, SetTopRow or SetLeftCol has already invalidated the whole grid.
  bool single = oldSel.Left == oldSel.Right && oldSel.Top == oldSel.Bottom && newSel.Left == newSel.Right &&
                newSel.Top == newSel.Bottom;
  ScrollToShow(FRow);
  ScrollToShowCol(FCol);
  if (single) {
    InvalidateCell(oldCol, oldRow);
    InvalidateCell(FCol, FRow);
  } else {
    InvalidateGrid();
  }
  Click();
  // Reopens the editor on the new cell when it was open before or the grid has the focus, so a
  // move made from code does not pull the focus in from another control.
  if (FOptions.Contains(goAlwaysShowEditor) && (wasEditing || Focused())) ShowEditor();
  return true;
}

void TCustomGrid::ScrollToShow(int ARow) {
  if (ARow < FFixedRows) return;
  if (ARow < FTopRow) {
    SetTopRow(ARow);
  } else if (ARow >= FTopRow + VisibleRowCount()) {
    // the smallest top row that shows ARow completely
    int top = ARow;
    // Walks the top row upwards while ARow still fits. With room for 3 rows and ARow 5, tops 4 and
    // 3 pass (5 < 3 + 3) and 2 fails (5 < 2 + 3 is false), so rows 3 to 5 are shown.
    while (top > FFixedRows) {
      int save = FTopRow;
      // VisibleRowCount counts from FTopRow, so the field is changed for the trial. It must be put
      // back before SetTopRow, which does nothing when the value looks unchanged.
      FTopRow = top - 1;
      bool fits = ARow < FTopRow + VisibleRowCount();
      FTopRow = save;
      if (!fits) break;
      --top;
    }
    SetTopRow(top);
  }
}

void TCustomGrid::ScrollToShowCol(int ACol) {
  // With goRowSelect the whole row is current, so the view does not jump sideways to follow FCol.
  if (ACol < FFixedCols || FOptions.Contains(goRowSelect)) return;
  if (ACol < FLeftCol) {
    SetLeftCol(ACol);
  } else if (ACol >= FLeftCol + VisibleColCount()) {
    // the smallest left column that shows ACol completely
    int left = ACol;
    while (left > FFixedCols) {
      int save = FLeftCol;
      FLeftCol = left - 1;
      bool fits = ACol < FLeftCol + VisibleColCount();
      FLeftCol = save;
      if (!fits) break;
      --left;
    }
    SetLeftCol(left);
  }
}

// Fixed columns first, always at the left; then the scrolled ones from LeftCol.
std::vector<std::pair<int, int>> TCustomGrid::VisibleCols() {
  // Each pair is a column index and its left edge in pixels. The last column may be cut off by the
  // window's edge, so this list can be longer than VisibleColCount suggests.
  std::vector<std::pair<int, int>> out;
  int w = ClientWidth(), x = 0;
  for (int c = 0; c < FFixedCols && x < w; ++c) {
    out.emplace_back(c, x);
    x += ColWidths(c) + FGridLineWidth;
  }
  for (int c = FLeftCol; c < ColCount() && x < w; ++c) {
    out.emplace_back(c, x);
    x += ColWidths(c) + FGridLineWidth;
  }
  return out;
}

std::vector<std::pair<int, int>> TCustomGrid::VisibleRows() {
  std::vector<std::pair<int, int>> out;
  int h = ClientHeight(), y = 0;
  for (int r = 0; r < FFixedRows && y < h; ++r) {
    out.emplace_back(r, y);
    y += RowHeights(r) + FGridLineWidth;
  }
  for (int r = FTopRow; r < RowCount() && y < h; ++r) {
    out.emplace_back(r, y);
    y += RowHeights(r) + FGridLineWidth;
  }
  return out;
}

// The rectangle leaves out the grid lines and may reach past the client area. A cell that is not
// shown gives an empty rectangle, which callers test by width and height.
TRect TCustomGrid::CellRect(int ACol, int ARow) {
  int x = -1, y = -1;
  for (auto [c, cx] : VisibleCols())
    if (c == ACol) x = cx;
  for (auto [r, ry] : VisibleRows())
    if (r == ARow) y = ry;
  if (x < 0 || y < 0) return TRect(0, 0, 0, 0);
  return TRect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}

// A point on a grid line or beyond the last cell belongs to no cell. Fixed cells do count as hits,
// so callers that want body cells have to check for that.
bool TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  ACol = ARow = -1;
  for (auto [c, cx] : VisibleCols())
    if (X >= cx && X < cx + ColWidths(c)) ACol = c;
  for (auto [r, ry] : VisibleRows())
    if (Y >= ry && Y < ry + RowHeights(r)) ARow = r;
  // A hit in one direction only is turned into no hit, so callers do not see half a position.
  if (ACol < 0 || ARow < 0) ACol = ARow = -1;
  return ACol >= 0;
}

void TCustomGrid::InvalidateGrid() {
  // No background erase is asked for, which avoids flicker; Paint fills the lines and the space
  // beyond the cells itself.
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, FALSE);
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(ACol, ARow);
  // A cell scrolled out of view has an empty rectangle and needs no repaint.
  if (r.Width() <= 0 || r.Height() <= 0) return;
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  InvalidateRect(FHandle, &rc, FALSE);
}

void TCustomGrid::Paint() {
  TCanvas* cv = Canvas();
  cv->Font()->Assign(Font());
  TRect client = ClientRect();
  auto cols = VisibleCols();
  auto rows = VisibleRows();
  bool focused = Focused();
  TGridRect sel = Selection();
  // Cells come first, then the lines between them, then the space left over. The brush and font
  // colours are set anew for each cell, because the previous cell or its handler may have changed
  // them.
  for (auto [r, y] : rows) {
    for (auto [c, x] : cols) {
      TRect rect(x, y, x + ColWidths(c), y + RowHeights(r));
      TGridDrawState state;
      bool fixed = c < FFixedCols || r < FFixedRows;
      if (fixed) state.Include(gdFixed);
      if (!fixed && c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom) {
        state.Include(gdSelected);
        // The current cell counts as focused only while the grid itself has the focus, not the
        // editor.
        if (focused && c == FCol && r == FRow) state.Include(gdFocused);
      }
      cv->Brush()->SetStyle(bsSolid);
      if (fixed) {
        cv->Brush()->SetColor(FFixedColor);
        cv->Font()->SetColor(Font()->Color());
      } else if (state.Contains(gdSelected)) {
        cv->Brush()->SetColor(clHighlight);
        cv->Font()->SetColor(clHighlightText);
      } else {
        cv->Brush()->SetColor(Color());
        cv->Font()->SetColor(Font()->Color());
      }
      // With default drawing off the background is left to DrawCell, which still finds the brush
      // and font colours set.
      if (FDefaultDrawing) cv->FillRect(rect);
      DrawCell(c, r, rect, state);
    }
  }
  // grid lines: right of every column and below every row shown; a line switched off by the
  // options takes the colour of what lies around it
  if (FGridLineWidth > 0) {
    int right = cols.empty() ? 0 : cols.back().second + ColWidths(cols.back().first) + FGridLineWidth;
    int bottom = rows.empty() ? 0 : rows.back().second + RowHeights(rows.back().first) + FGridLineWidth;
    right = std::min(right, client.Right);
    bottom = std::min(bottom, client.Bottom);
    cv->Brush()->SetStyle(bsSolid);
    // The gap between cells stays in the layout when a line is switched off, so it has to be
    // filled with something.
    auto lineColor = [&](bool fixed, bool on) { return on ? (fixed ? clBtnShadow : clSilver) : (fixed ? FFixedColor : Color()); };
    for (auto [c, x] : cols) {
      bool fixedCol = c < FFixedCols;
      int lx = x + ColWidths(c);
      // the part beside the fixed rows belongs to the fixed lines, the rest to the body's
      int fixedBottom = 0;
      for (auto [r, y] : rows)
        if (r < FFixedRows) fixedBottom = y + RowHeights(r) + FGridLineWidth;
      fixedBottom = std::min(fixedBottom, bottom);
      // A body column's line is drawn in two pieces. With one fixed row of 24 and a 1-pixel line,
      // fixedBottom is 25: the fixed colour covers 0 to 25, the body's colour the rest.
      cv->Brush()->SetColor(lineColor(true, FOptions.Contains(goFixedVertLine)));
      cv->FillRect(TRect(lx, 0, lx + FGridLineWidth, fixedCol ? bottom : fixedBottom));
      if (!fixedCol) {
        cv->Brush()->SetColor(lineColor(false, FOptions.Contains(goVertLine)));
        cv->FillRect(TRect(lx, fixedBottom, lx + FGridLineWidth, bottom));
      }
    }
    int fixedRight = 0;
    for (auto [c, x] : cols)
      if (c < FFixedCols) fixedRight = x + ColWidths(c) + FGridLineWidth;
    fixedRight = std::min(fixedRight, right);
    // Drawn after the vertical lines, so the horizontal colour wins where they cross.
    for (auto [r, y] : rows) {
      bool fixedRow = r < FFixedRows;
      int ly = y + RowHeights(r);
      cv->Brush()->SetColor(lineColor(true, FOptions.Contains(goFixedHorzLine)));
      cv->FillRect(TRect(0, ly, fixedRow ? right : fixedRight, ly + FGridLineWidth));
      if (!fixedRow) {
        cv->Brush()->SetColor(lineColor(false, FOptions.Contains(goHorzLine)));
        cv->FillRect(TRect(fixedRight, ly, right, ly + FGridLineWidth));
      }
    }
  }
  // what lies beyond the last column and row
  int usedW = 0, usedH = 0;
  if (!cols.empty()) usedW = cols.back().second + ColWidths(cols.back().first) + FGridLineWidth;
  if (!rows.empty()) usedH = rows.back().second + RowHeights(rows.back().first) + FGridLineWidth;
  cv->Brush()->SetColor(Color());
  if (usedW < client.Right) cv->FillRect(TRect(usedW, 0, client.Right, client.Bottom));
  // Stops at usedW because the strip to the right has already been filled over the full height.
  if (usedH < client.Bottom) cv->FillRect(TRect(0, usedH, std::min(usedW, client.Right), client.Bottom));
}

void TCustomGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// ---- editing ----

bool TCustomGrid::CanEdit() const {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FCol >= FFixedCols &&
         FRow >= FFixedRows;
}

bool TCustomGrid::EditorMode() const { return FEditing; }

void TCustomGrid::SetEditorMode(bool V) {
  if (V) ShowEditor();
  else HideEditor(true);
}

std::string TCustomGrid::GetEditText(int ACol, int ARow) {
  std::string s;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  // Without a handler the text is empty; this class stores no texts itself.
  return s;
}

void TCustomGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TCustomGrid::ShowEditor(const std::string* Replace) {
  if (!CanEdit()) return;
  // An open editor stays as it is, unless a replacement text is given; the caret then goes behind
  // it.
  if (FEditing) {
    if (Replace) {
      FInplaceEdit->SetText(*Replace);
      FInplaceEdit->SetSelStart(Length(FInplaceEdit->Text()));
    }
    return;
  }
  ScrollToShow(FRow);
  ScrollToShowCol(FCol);
  if (!FInplaceEdit) {
    FInplaceEdit = new TInplaceEdit(this);
    FInplaceEdit->SetParent(this);
  }
  // The edited cell is remembered apart from the current one, so the text returns to the cell it
  // came from.
  FEditCol = FCol;
  FEditRow = FRow;
  // Kept for Escape and for telling whether anything changed. It is the cell's own text even when
  // Replace is given, so a typed character counts as a change.
  FEditOriginal = GetEditText(FCol, FRow);
  FInplaceEdit->Font()->Assign(Font());
  FInplaceEdit->SetText(Replace ? *Replace : FEditOriginal);
  // Must be set before PlaceEditor, which ignores an editor that is not active. PlaceEditor may
  // close the edit again when the cell has no visible area, hence the test after it.
  FEditing = true;
  PlaceEditor();
  if (!FEditing) return;
  FInplaceEdit->SetVisible(true);
  if (HandleAllocated() && IsWindowVisible(FHandle)) FInplaceEdit->SetFocus();
  if (FInplaceEdit->HandleAllocated()) {
    // After a typed character the caret stands behind it, so the next one is appended; otherwise
    // all is selected and typing replaces it.
    if (Replace) FInplaceEdit->SetSelStart(Length(FInplaceEdit->Text()));
    else FInplaceEdit->SelectAll();
  }
}

void TCustomGrid::HideEditor(bool Keep, bool Refocus) {
  if (!FEditing) return;
  // Cleared first, because hiding the box makes it lose the focus, and its WndProc would otherwise
  // call back in here.
  FEditing = false;
  std::string text = FInplaceEdit->Text();
  // Has to be read before hiding, which takes the focus away.
  bool hadFocus = FInplaceEdit->Focused();
  FInplaceEdit->SetVisible(false);
  if (hadFocus && Refocus && CanFocus()) {
    // Stops the WM_SETFOCUS handling from reopening the editor that is just being closed with
    // goAlwaysShowEditor.
    FNoAutoEdit = true;
    SetFocus();
    FNoAutoEdit = false;
  }
  InvalidateCell(FEditCol, FEditRow);
  // Comes last, so a handler finds the editor already closed. Unchanged text raises no event.
  if (Keep && text != FEditOriginal) SetEditText(FEditCol, FEditRow, text);
}

void TCustomGrid::PlaceEditor() {
  if (!FEditing || !FInplaceEdit) return;
  TRect r = CellRect(FEditCol, FEditRow);
  if (r.Width() <= 0 || r.Height() <= 0) {
    // the cell scrolled out of view: what was typed is kept
    HideEditor(true);
    return;
  }
  FInplaceEdit->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TCustomGrid::EditorKey(WORD& Key, TShiftState Shift) {
  // A return that leaves Key set gives the key to the edit box. A break hands it to the grid as a
  // movement key.
  bool always = FOptions.Contains(goAlwaysShowEditor);
  switch (Key) {
    case VK_RETURN:
      if (always) {
        std::string text = FInplaceEdit->Text();
        if (text != FEditOriginal) {
          // The accepted text becomes the new starting point: a later Escape returns to it, and
          // closing the editor does not store it a second time.
          FEditOriginal = text;
          SetEditText(FEditCol, FEditRow, text);
        }
        FInplaceEdit->SelectAll();
      } else {
        HideEditor(true);
      }
      Key = 0;
      return;
    case VK_ESCAPE:
      if (always) {
        FInplaceEdit->SetText(FEditOriginal);
        FInplaceEdit->SelectAll();
      } else {
        HideEditor(false);
      }
      Key = 0;
      return;
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
      break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs)) return;
      break;
    case VK_HOME: case VK_END:
      // Plain Home and End move the caret within the text; with Ctrl they move through the grid.
      if (!Shift.Contains(ssCtrl)) return;
      break;
    case VK_LEFT: case VK_RIGHT: {
      // the caret moves inside the text until it stands at the text's edge
      if (Shift.Contains(ssShift) || FInplaceEdit->SelLength() != 0) return;
      int pos = FInplaceEdit->SelStart();
      int len = Length(FInplaceEdit->Text());
      // With the text "abc", Right at position 1 moves the caret, while at position 3 it goes on
      // to the next cell; Left leaves the cell at position 0.
      if (Key == VK_LEFT ? pos > 0 : pos < len) return;
      break;
    }
    default:
      return;
  }
  // The grid's KeyDown moves through MoveCurrent, which stores the edit and closes the box. Key is
  // cleared afterwards even if no move was possible, as with Tab in the last cell.
  KeyDown(Key, Shift);
  Key = 0;
}

// ---- keys and mouse ----

bool TCustomGrid::WantsKey(WORD Key) {
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    case VK_TAB:
      return FOptions.Contains(goTabs);
    default:
      return false;
  }
}

void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift) {
  // If the base or its handler sets Key to 0, the switch below ends in its default branch and
  // nothing moves.
  TCustomControl::KeyDown(Key, Shift);
  if (RowCount() <= FFixedRows || ColCount() <= FFixedCols) return;
  if (Key == VK_F2 || (Key == VK_RETURN && FOptions.Contains(goEditing))) {
    if (CanEdit() && !FEditing) {
      ShowEditor();
      Key = 0;
    }
    return;
  }
  // The cases only work out a target; it is clamped and handed to MoveCurrent at the end.
  int row = FRow, col = FCol, page = std::max(VisibleRowCount(), 1);
  bool ctrl = Shift.Contains(ssCtrl), rowSelect = FOptions.Contains(goRowSelect);
  bool extend = Shift.Contains(ssShift);
  switch (Key) {
    case VK_UP: row -= 1; break;
    case VK_DOWN: row += 1; break;
    case VK_LEFT:
    case VK_RIGHT:
      // a whole row is selected: the arrows scroll the columns instead
      if (rowSelect) {
        SetLeftCol(FLeftCol + (Key == VK_LEFT ? -1 : 1));
        Key = 0;
        return;
      }
      col += Key == VK_LEFT ? -1 : 1;
      break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_HOME:
      // Home goes to the first column, Ctrl+Home to the first column and row. With row selection
      // only the row changes, with or without Ctrl. End mirrors this.
      if (ctrl || rowSelect) row = FFixedRows;
      if (!rowSelect) col = FFixedCols;
      break;
    case VK_END:
      if (ctrl || rowSelect) row = RowCount() - 1;
      if (!rowSelect) col = ColCount() - 1;
      break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs)) return;
      // Shift means backwards here, not extending the block.
      extend = false;
      if (!Shift.Contains(ssShift)) {
        // With 5 columns, one of them fixed, Tab in column 4 of row 2 goes to column 1 of row 3.
        // In the last cell it returns with Key still set, so the grid does not use up the key.
        if (++col >= ColCount()) {
          if (row + 1 >= RowCount()) return;
          col = FFixedCols;
          ++row;
        }
      } else if (--col < FFixedCols) {
        if (row - 1 < FFixedRows) return;
        col = ColCount() - 1;
        --row;
      }
      break;
    default: return;
  }
  // MoveCurrent throws outside the grid, so an overshoot is cut: Page Down from row 8 with a page
  // of 3 gives 11, which becomes 9 in a grid of 10 rows.
  row = std::clamp(row, FFixedRows, RowCount() - 1);
  col = std::clamp(col, FFixedCols, ColCount() - 1);
  if (MoveCurrent(col, row, extend)) {
    // MoveCurrent does not scroll when the cell stays the same, so this brings back a current cell
    // that the wheel has moved out of view.
    ScrollToShow(FRow);
    ScrollToShowCol(FCol);
  }
  Key = 0;
}

void TCustomGrid::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  // a typed character opens the editor with that character in place of the cell's text
  if (Key >= 32 && Key != 127 && !FEditing && CanEdit()) {
    // Control codes below 32 and code 127 are not text and open nothing. Key is cleared because
    // the character is already the editor's starting text.
    std::string ch;
    AppendUtf8(ch, Key);
    Key = 0;
    ShowEditor(&ch);
  }
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && CanFocus() && !Focused() && !FEditing) SetFocus();
  int c, r;
  if (Button == mbLeft && MouseToCell(X, Y, c, r) && c >= FFixedCols && r >= FFixedRows) {
    // Compared before MoveCurrent changes the cell. A double click opens the editor only on a cell
    // that was current already, normally through its first click.
    bool same = c == FCol && r == FRow;
    // The edit is stored before the move is asked for, so here it is closed even if SelectCell
    // then refuses. MoveCurrent no longer sees an open editor, which is why the grid takes the
    // focus next.
    if (!(FEditing && same)) HideEditor(true);
    if (!Focused() && CanFocus()) SetFocus();
    if (MoveCurrent(c, r, Shift.Contains(ssShift)) && Shift.Contains(ssDouble) && same) ShowEditor();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  // dragging with the button held widens the selected block
  int c, r;
  // The anchor stays where the button went down and the current cell follows the mouse. Moves
  // within the same cell are skipped, so SelectCell is not asked for each pixel.
  if (Shift.Contains(ssLeft) && MouseCapture() && FOptions.Contains(goRangeSelect) && !FEditing &&
      MouseToCell(X, Y, c, r) && c >= FFixedCols && r >= FFixedRows && (c != FCol || r != FRow))
    MoveCurrent(c, r, true);
  TCustomControl::MouseMove(Shift, X, Y);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // The base and its handlers get the wheel first. Otherwise the step counts as handled even at
  // the end of the grid, where the setter leaves the position alone.
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (Shift.Contains(ssShift)) SetLeftCol(FLeftCol + 1);
  else SetTopRow(FTopRow + 1);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (Shift.Contains(ssShift)) SetLeftCol(FLeftCol - 1);
  else SetTopRow(FTopRow - 1);
  return true;
}

void TCustomGrid::Resize() {
  // A larger window lowers the greatest top row, so the view may move back. The editor is placed
  // after that, at the final position.
  ClampPositions();
  PlaceEditor();
  TCustomControl::Resize();
}

void TCustomGrid::WndProc(TMessage& M) {
  // LParam is 0 for the window's own bars; messages from a separate scroll bar control go to the
  // base.
  if ((M.Msg == WM_VSCROLL || M.Msg == WM_HSCROLL) && M.LParam == 0) {
    bool vert = M.Msg == WM_VSCROLL;
    int first = vert ? FFixedRows : FFixedCols, pos = vert ? FTopRow : FLeftCol;
    int page = std::max(vert ? VisibleRowCount() : VisibleColCount(), 1);
    int last = vert ? RowCount() - 1 : ColCount() - 1;
    int to = pos;
    switch (LOWORD(M.WParam)) {
      case SB_LINEUP: to = pos - 1; break;
      case SB_LINEDOWN: to = pos + 1; break;
      case SB_PAGEUP: to = pos - page; break;
      case SB_PAGEDOWN: to = pos + page; break;
      case SB_TOP: to = first; break;
      // The last row is further than the view may scroll; SetTopRow and SetLeftCol cut it back, as
      // they do for every target here.
      case SB_BOTTOM: to = last; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: {
        SCROLLINFO si;
        // The message itself carries only 16 bits of position, so the full one is fetched. It
        // counts from the first scrolling row: track position 6 with one fixed row means row 7.
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(FHandle, vert ? SB_VERT : SB_HORZ, &si);
        to = first + si.nTrackPos;
        break;
      }
      default: break;
    }
    if (vert) SetTopRow(to);
    else SetLeftCol(to);
    M.Result = 0;
    return;
  }
  TCustomControl::WndProc(M);
  // The current cell is drawn differently with the focus, so it is repainted on both gain and
  // loss.
  if (M.Msg == WM_SETFOCUS || M.Msg == WM_KILLFOCUS) InvalidateCell(FCol, FRow);
  if (M.Msg == WM_SETFOCUS && !FNoAutoEdit && !FEditing && FOptions.Contains(goAlwaysShowEditor)) ShowEditor();
}

// ---- TStringGrid ----

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}
TStringGrid::~TStringGrid() = default;

// The map is keyed by row first, then column, and holds only cells with text. A missing cell, or
// one outside the grid, reads as empty.
std::string TStringGrid::Cells(int ACol, int ARow) const {
  auto it = FCells.find({ARow, ACol});
  return it == FCells.end() ? std::string() : it->second;
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& V) {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) throw EGridError("Grid index out of range");
  // Storing an empty text removes the entry, so the map does not fill up with blank cells.
  if (V.empty())
    FCells.erase({ARow, ACol});
  else
    FCells[{ARow, ACol}] = V;
  InvalidateCell(ACol, ARow);
}

std::string TStringGrid::GetEditText(int ACol, int ARow) {
  std::string s = Cells(ACol, ARow);
  // The handler gets the stored text and may change what the editor starts with; the cell itself
  // is untouched.
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  return s;
}

// The cell holds the new text before OnSetEditText hears of it.
void TStringGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  SetCells(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

std::vector<std::string> TStringGrid::Rows(int ARow) const {
  std::vector<std::string> out;
  // Builds a new list of copies, one entry per column, with empty strings for blank cells.
  for (int c = 0; c < ColCount(); ++c) out.push_back(Cells(c, ARow));
  return out;
}

std::vector<std::string> TStringGrid::Cols(int ACol) const {
  std::vector<std::string> out;
  for (int r = 0; r < RowCount(); ++r) out.push_back(Cells(ACol, r));
  return out;
}

void TStringGrid::SizeChanged(int, int) {
  // texts outside the new size go; a grid grown again starts with empty cells
  for (auto it = FCells.begin(); it != FCells.end();) {
    // The counts are the new ones already, so the old sizes passed in are not needed. erase
    // returns the next entry, which keeps the loop valid while it removes.
    if (it->first.first >= RowCount() || it->first.second >= ColCount())
      it = FCells.erase(it);
    else
      ++it;
  }
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    std::string text = Cells(ACol, ARow);
    if (!text.empty()) {
      // A clear brush lets the text sit on the background Paint has filled, with selection colours
      // intact. It goes back to solid for whatever is drawn next.
      Canvas()->Brush()->SetStyle(bsClear);
      Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, text);
      Canvas()->Brush()->SetStyle(bsSolid);
    }
  }
  // The handler comes last, so it can draw over the text.
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

void RegisterGridControls() {
  static std::once_flag once;
  // Every grid constructor calls this, so the work is done a single time, also when threads create
  // grids at once.
  std::call_once(once, [] {
    RegisterStandardControls();
    RegisterEnum<TGridOption>("TGridOption", {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                              "goRangeSelect", "goDrawFocusSelected", "goRowSizing", "goColSizing",
                                              "goRowMoving", "goColMoving", "goEditing", "goTabs", "goRowSelect",
                                              "goAlwaysShowEditor", "goThumbTracking"});
    DefineClass<TCustomGrid, TCustomControl>("TCustomGrid")
        .NoFactory()
        .Property("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount).Default(5)
        .Property("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount).Default(5)
        .Property("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols).Default(1)
        .Property("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows).Default(1)
        .Property("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth).Default(64)
        .Property("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight).Default(24)
        .Property("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth).Default(1)
        .Property("FixedColor", &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor).Default(clBtnFace)
        .Property("DefaultDrawing", &TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing).Default(true)
        .Property("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions)
          .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect})
        .Property("ScrollBars", &TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars).Default(TScrollStyle::ssBoth)
        .Event("OnDrawCell", &TCustomGrid::OnDrawCell, "TDrawCellEvent")
        .Event("OnSelectCell", &TCustomGrid::OnSelectCell, "TSelectCellEvent")
        .Event("OnGetEditText", &TCustomGrid::OnGetEditText, "TGetEditEvent")
        .Event("OnSetEditText", &TCustomGrid::OnSetEditText, "TSetEditEvent");
    // Each class is defined after the one it names as its base.
    DefineClass<TDrawGrid, TCustomGrid>("TDrawGrid");
    DefineClass<TStringGrid, TDrawGrid>("TStringGrid");
  });
}
