#include "classlib/grids.h"

#include <algorithm>
#include <mutex>

#include "classlib/stdctrls.h"

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  FColWidths.assign(5, FDefaultColWidth);
  FRowHeights.assign(5, FDefaultRowHeight);
  FColor = clWindow;
  FParentColor = false;
  FTabStop = true;
  FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= WS_VSCROLL | WS_BORDER;
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBar();
}

void TCustomGrid::SetColCount(int V) {
  V = std::max(V, 1);
  if (V == ColCount()) return;
  int oldCols = ColCount();
  FColWidths.resize(size_t(V), FDefaultColWidth);
  if (FFixedCols >= V) FFixedCols = V - 1;
  ClampPositions();
  SizeChanged(oldCols, RowCount());
  InvalidateGrid();
}

void TCustomGrid::SetRowCount(int V) {
  V = std::max(V, 1);
  if (V == RowCount()) return;
  int oldRows = RowCount();
  FRowHeights.resize(size_t(V), FDefaultRowHeight);
  if (FFixedRows >= V) FFixedRows = V - 1;
  ClampPositions();
  SizeChanged(ColCount(), oldRows);
  InvalidateGrid();
}

void TCustomGrid::SetFixedCols(int V) {
  if (V < 0 || V >= ColCount()) throw EGridError("Fixed column count must be less than column count");
  FFixedCols = V;
  ClampPositions();
  InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int V) {
  if (V < 0 || V >= RowCount()) throw EGridError("Fixed row count must be less than row count");
  FFixedRows = V;
  ClampPositions();
  InvalidateGrid();
}

void TCustomGrid::SetDefaultColWidth(int V) {
  FDefaultColWidth = std::max(V, 0);
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  InvalidateGrid();
}

void TCustomGrid::SetDefaultRowHeight(int V) {
  FDefaultRowHeight = std::max(V, 0);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  ClampPositions();
  InvalidateGrid();
}

int TCustomGrid::ColWidths(int ACol) const {
  return ACol >= 0 && ACol < ColCount() ? FColWidths[size_t(ACol)] : FDefaultColWidth;
}

void TCustomGrid::SetColWidths(int ACol, int V) {
  if (ACol < 0 || ACol >= ColCount()) throw EGridError("Grid index out of range");
  FColWidths[size_t(ACol)] = std::max(V, 0);
  InvalidateGrid();
}

int TCustomGrid::RowHeights(int ARow) const {
  return ARow >= 0 && ARow < RowCount() ? FRowHeights[size_t(ARow)] : FDefaultRowHeight;
}

void TCustomGrid::SetRowHeights(int ARow, int V) {
  if (ARow < 0 || ARow >= RowCount()) throw EGridError("Grid index out of range");
  FRowHeights[size_t(ARow)] = std::max(V, 0);
  ClampPositions();
  InvalidateGrid();
}

void TCustomGrid::SetGridLineWidth(int V) {
  FGridLineWidth = std::max(V, 0);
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
  return std::max(n, RowCount() > FFixedRows ? 1 : 0);
}

// The last top row that still fills the space below the fixed rows.
int TCustomGrid::MaxTopRow() {
  int avail = ClientHeight();
  for (int r = 0; r < FFixedRows; ++r) avail -= RowHeights(r) + FGridLineWidth;
  int top = RowCount() - 1, used = 0;
  for (int r = RowCount() - 1; r >= FFixedRows; --r) {
    used += RowHeights(r) + FGridLineWidth;
    if (used - FGridLineWidth > avail) break;
    top = r;
  }
  return std::max(top, FFixedRows);
}

void TCustomGrid::SetTopRow(int V) {
  V = std::clamp(V, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  if (V == FTopRow) return;
  FTopRow = V;
  UpdateScrollBar();
  InvalidateGrid();
}

void TCustomGrid::ClampPositions() {
  int lastRow = RowCount() - 1, lastCol = ColCount() - 1;
  FRow = std::clamp(FRow, std::min(FFixedRows, lastRow), lastRow);
  FCol = std::clamp(FCol, std::min(FFixedCols, lastCol), lastCol);
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(MaxTopRow(), FFixedRows));
  UpdateScrollBar();
}

void TCustomGrid::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  int scrolled = RowCount() - FFixedRows;
  si.nMin = 0;
  si.nMax = std::max(scrolled - 1, 0);
  si.nPage = UINT(VisibleRowCount());
  si.nPos = FTopRow - FFixedRows;
  SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
}

void TCustomGrid::MoveCurrent(int ACol, int ARow) {
  if (ACol < FFixedCols || ACol >= ColCount() || ARow < FFixedRows || ARow >= RowCount())
    throw EGridError("Grid index out of range");
  if (ACol == FCol && ARow == FRow) return;
  InvalidateCell(FCol, FRow);
  FCol = ACol;
  FRow = ARow;
  InvalidateCell(FCol, FRow);
  ScrollToShow(FRow);
  Click();
}

void TCustomGrid::ScrollToShow(int ARow) {
  if (ARow < FTopRow) {
    SetTopRow(ARow);
  } else if (ARow >= FTopRow + VisibleRowCount()) {
    // the smallest top row that shows ARow completely
    int top = ARow;
    while (top > FFixedRows) {
      int save = FTopRow;
      FTopRow = top - 1;
      bool fits = ARow < FTopRow + VisibleRowCount();
      FTopRow = save;
      if (!fits) break;
      --top;
    }
    SetTopRow(top);
  }
}

// No horizontal scrolling: the scrolled columns follow the fixed ones from the left.
std::vector<std::pair<int, int>> TCustomGrid::VisibleCols() {
  std::vector<std::pair<int, int>> out;
  int w = ClientWidth(), x = 0;
  for (int c = 0; c < ColCount() && x < w; ++c) {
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

TRect TCustomGrid::CellRect(int ACol, int ARow) {
  int x = -1, y = -1;
  for (auto [c, cx] : VisibleCols())
    if (c == ACol) x = cx;
  for (auto [r, ry] : VisibleRows())
    if (r == ARow) y = ry;
  if (x < 0 || y < 0) return TRect(0, 0, 0, 0);
  return TRect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}

bool TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  ACol = ARow = -1;
  for (auto [c, cx] : VisibleCols())
    if (X >= cx && X < cx + ColWidths(c)) ACol = c;
  for (auto [r, ry] : VisibleRows())
    if (Y >= ry && Y < ry + RowHeights(r)) ARow = r;
  if (ACol < 0 || ARow < 0) ACol = ARow = -1;
  return ACol >= 0;
}

void TCustomGrid::InvalidateGrid() {
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, FALSE);
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(ACol, ARow);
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
  for (auto [r, y] : rows) {
    for (auto [c, x] : cols) {
      TRect rect(x, y, x + ColWidths(c), y + RowHeights(r));
      TGridDrawState state;
      bool fixed = c < FFixedCols || r < FFixedRows;
      if (fixed) state.Include(gdFixed);
      if (!fixed && c == FCol && r == FRow) {
        state.Include(gdSelected);
        if (focused) state.Include(gdFocused);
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
      if (FDefaultDrawing) cv->FillRect(rect);
      DrawCell(c, r, rect, state);
    }
  }
  // grid lines: right of every column and below every row shown
  if (FGridLineWidth > 0) {
    int right = cols.empty() ? 0 : cols.back().second + ColWidths(cols.back().first) + FGridLineWidth;
    int bottom = rows.empty() ? 0 : rows.back().second + RowHeights(rows.back().first) + FGridLineWidth;
    right = std::min(right, client.Right);
    bottom = std::min(bottom, client.Bottom);
    cv->Brush()->SetStyle(bsSolid);
    for (auto [c, x] : cols) {
      cv->Brush()->SetColor(c < FFixedCols ? clBtnShadow : clSilver);
      int lx = x + ColWidths(c);
      cv->FillRect(TRect(lx, 0, lx + FGridLineWidth, bottom));
    }
    for (auto [r, y] : rows) {
      cv->Brush()->SetColor(r < FFixedRows ? clBtnShadow : clSilver);
      int ly = y + RowHeights(r);
      cv->FillRect(TRect(0, ly, right, ly + FGridLineWidth));
    }
  }
  // what lies beyond the last column and row
  int usedW = 0, usedH = 0;
  if (!cols.empty()) usedW = cols.back().second + ColWidths(cols.back().first) + FGridLineWidth;
  if (!rows.empty()) usedH = rows.back().second + RowHeights(rows.back().first) + FGridLineWidth;
  cv->Brush()->SetColor(Color());
  if (usedW < client.Right) cv->FillRect(TRect(usedW, 0, client.Right, client.Bottom));
  if (usedH < client.Bottom) cv->FillRect(TRect(0, usedH, std::min(usedW, client.Right), client.Bottom));
}

void TCustomGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TCustomGrid::WantsKey(WORD Key) {
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    default:
      return false;
  }
}

void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (RowCount() <= FFixedRows || ColCount() <= FFixedCols) return;
  int row = FRow, col = FCol, page = std::max(VisibleRowCount(), 1);
  bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP: row -= 1; break;
    case VK_DOWN: row += 1; break;
    case VK_LEFT: col -= 1; break;
    case VK_RIGHT: col += 1; break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_HOME: if (ctrl) row = FFixedRows; else col = FFixedCols; break;
    case VK_END: if (ctrl) row = RowCount() - 1; else col = ColCount() - 1; break;
    default: return;
  }
  row = std::clamp(row, FFixedRows, RowCount() - 1);
  col = std::clamp(col, FFixedCols, ColCount() - 1);
  MoveCurrent(col, row);
  ScrollToShow(FRow);
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  int c, r;
  if (Button == mbLeft && MouseToCell(X, Y, c, r) && c >= FFixedCols && r >= FFixedRows) MoveCurrent(c, r);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  SetTopRow(FTopRow + 1);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  SetTopRow(FTopRow - 1);
  return true;
}

void TCustomGrid::Resize() {
  ClampPositions();
  TCustomControl::Resize();
}

void TCustomGrid::WndProc(TMessage& M) {
  if (M.Msg == WM_VSCROLL && M.LParam == 0) {
    int page = std::max(VisibleRowCount(), 1);
    switch (LOWORD(M.WParam)) {
      case SB_LINEUP: SetTopRow(FTopRow - 1); break;
      case SB_LINEDOWN: SetTopRow(FTopRow + 1); break;
      case SB_PAGEUP: SetTopRow(FTopRow - page); break;
      case SB_PAGEDOWN: SetTopRow(FTopRow + page); break;
      case SB_TOP: SetTopRow(FFixedRows); break;
      case SB_BOTTOM: SetTopRow(RowCount() - 1); break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: {
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(FHandle, SB_VERT, &si);
        SetTopRow(FFixedRows + si.nTrackPos);
        break;
      }
      default: break;
    }
    M.Result = 0;
    return;
  }
  TCustomControl::WndProc(M);
  if (M.Msg == WM_SETFOCUS || M.Msg == WM_KILLFOCUS) InvalidateCell(FCol, FRow);
}

// ---- TStringGrid ----

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}
TStringGrid::~TStringGrid() = default;

std::string TStringGrid::Cells(int ACol, int ARow) const {
  auto it = FCells.find({ARow, ACol});
  return it == FCells.end() ? std::string() : it->second;
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& V) {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) throw EGridError("Grid index out of range");
  if (V.empty())
    FCells.erase({ARow, ACol});
  else
    FCells[{ARow, ACol}] = V;
  InvalidateCell(ACol, ARow);
}

std::vector<std::string> TStringGrid::Rows(int ARow) const {
  std::vector<std::string> out;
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
      Canvas()->Brush()->SetStyle(bsClear);
      Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, text);
      Canvas()->Brush()->SetStyle(bsSolid);
    }
  }
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

void RegisterGridControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardControls();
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
        .Event("OnDrawCell", &TCustomGrid::OnDrawCell, "TDrawCellEvent");
    DefineClass<TDrawGrid, TCustomGrid>("TDrawGrid");
    DefineClass<TStringGrid, TDrawGrid>("TStringGrid");
  });
}
