// The string grid: cells and sizes, the cells it paints and where, scrolling both ways, editing in
// place, and what shows on screen.
#include "classlib/grids.h"

#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/user/display_backend.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// The shared grid has one fixed row and one fixed column, and 3 by 100 cells. Lines are one pixel
// thick, so rows start every 21 pixels and the columns start at 0, 51 and 112. The pixel positions
// used in the tests follow from these numbers.
class GridTest : public VisualTest {
 protected:
  TForm* Form = nullptr;
  TStringGrid* Grid = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Grid = new TStringGrid(Form);
    Grid->SetParent(Form);
    // The columns with their lines take 51 + 61 + 71 = 183 pixels, so the area to their right
    // stays empty, while 100 rows are far more than fit in the height.
    Grid->SetBounds(10, 10, 300, 160);
    Grid->SetColCount(3);
    Grid->SetRowCount(100);
    Grid->SetDefaultRowHeight(20);
    Grid->SetColWidths(0, 50);
    Grid->SetColWidths(1, 60);
    Grid->SetColWidths(2, 70);
    Form->Show();
    Pump();
  }
  // Every cell painted on the next repaint, with its rectangle.
  std::map<std::pair<int, int>, TRect> PaintedCells() {
    // The handler fills this local map by reference. It is keyed by column, then row, and a second
    // paint of the same cell fails the test.
    std::map<std::pair<int, int>, TRect> seen;
    Grid->OnDrawCell = [&](TObject*, int c, int r, TRect R, TGridDrawState) {
      EXPECT_FALSE(seen.count(std::make_pair(c, r))) << "cell " << c << "," << r << " drawn twice";
      seen[{c, r}] = R;
    };
    Grid->Repaint();
    Pump();
    // The handler refers to the local map, so it must be detached before the function returns, or
    // the next paint would write to a dead object.
    Grid->OnDrawCell = nullptr;
    return seen;
  }
  // Takes grid client coordinates. The picture belongs to the form, so the point goes through the
  // screen to the form's client area and then to the image before the pixel is read.
  uint32_t GridPixel(int X, int Y) {
    TPoint f = Form->ScreenToClient(Grid->ClientToScreen(TPoint(X, Y)));
    POINT p = ImagePoint(Form, f.X, f.Y);
    return Pixel(Form, p.x, p.y);
  }
  // Pumps after the release, so the effect of the key can be checked as soon as this returns.
  static void Key(UINT Vk) {
    InjectKey(Vk, true);
    InjectKey(Vk, false);
    Pump();
  }
  // A key with a modifier held (VK_CONTROL, VK_SHIFT).
  static void Chord(UINT Mod, UINT Vk) {
    // The modifier is released only after Key has pumped, so the main key is handled while the
    // modifier is still down.
    InjectKey(Mod, true);
    Key(Vk);
    InjectKey(Mod, false);
    Pump();
  }
  // Sends the whole text with a single press. Vk is just the key code that goes with it.
  static void Type(const std::string& Text, UINT Vk = 'A') {
    InjectKey(Vk, true, Text);
    InjectKey(Vk, false);
    Pump();
  }
  // Ten columns: a fixed one 40 wide, then nine of 60 (61 with the line), wider than the view.
  void MakeWide() {
    Grid->SetColCount(10);
    // The default width replaces the widths set one by one in SetUp: column 2 goes from 70 to 60.
    // The fixed column's own width therefore has to be set after it.
    Grid->SetDefaultColWidth(60);
    Grid->SetColWidths(0, 40);
    Pump();
  }
  // Columns from First that fit completely beside the fixed column.
  int FitFrom(int First) {
    int n = 0;
    // The body starts at 41, after the 40 pixel fixed column and its line. The line after the last
    // column need not fit, hence the - 1: two columns need 41 + 2 * 61 - 1 = 162 pixels.
    for (int c = First; c < 10 && 41 + (n + 1) * 61 - 1 <= Grid->ClientWidth(); ++c) ++n;
    return n;
  }
  // The largest left column that still shows the last column completely.
  int MaxLeft() {
    // Starts with the last column alone and moves left while everything from left - 1 to column 9
    // still fits. Left column 8, for example, needs 162 pixels. It stops at 1 because column 0 is
    // fixed.
    int left = 9;
    while (left > 1 && 41 + (10 - (left - 1)) * 61 - 1 <= Grid->ClientWidth()) --left;
    return left;
  }
  bool CellFullyShown(int C, int R) {
    TRect r = Grid->CellRect(C, R);
    // A cell that is scrolled out has an empty rectangle, so the width is tested first; its right
    // and bottom edges alone would pass.
    return r.Width() > 0 && r.Right <= Grid->ClientWidth() && r.Bottom <= Grid->ClientHeight();
  }
};

// This and the operator below work on a copy of the set. The grid changes only when the result is
// given to SetOptions.
TGridOptions operator+(TGridOptions S, TGridOption O) {
  S.Include(O);
  return S;
}
TGridOptions operator-(TGridOptions S, TGridOption O) {
  S.Exclude(O);
  return S;
}

// Gives each column a colour of its own, so that one pixel tells which column was painted there:
// column 4 is RGB(80, 120, 170). The components stay within 0 to 255 for the ten columns used.
COLORREF ColumnColor(int C) { return RGB(20 * C, 120, 250 - 20 * C); }

TEST_F(GridTest, CellsFollowTheGridSize) {
  Grid->SetCells(2, 99, "last");
  Grid->SetCells(0, 0, "Time");
  Grid->SetCells(1, 5, "x");
  Grid->SetCells(1, 5, "");
  EXPECT_EQ(Grid->Cells(2, 99), "last");
  EXPECT_EQ(Grid->Cells(1, 5), "");
  // A row has one entry per column, with empty strings for cells that were never set.
  EXPECT_EQ(Grid->Rows(0), (std::vector<std::string>{"Time", "", ""}));
  // shrinking drops the texts outside; growing back does not bring them back
  Grid->SetRowCount(50);
  Grid->SetRowCount(100);
  EXPECT_EQ(Grid->Cells(2, 99), "");
  EXPECT_EQ(Grid->Cells(0, 0), "Time");
  // the selection and the top row stay inside a shrunken grid
  Grid->SetRow(90);
  // Row 90 no longer exists, so the selection moves to the last row left, index 9.
  Grid->SetRowCount(10);
  EXPECT_EQ(Grid->Row(), 9);
  EXPECT_LE(Grid->TopRow(), 9);
  EXPECT_GE(Grid->TopRow(), 1);
  // writes outside the grid are refused and change nothing
  for (auto [c, r] : std::vector<std::pair<int, int>>{{3, 0}, {0, 10}, {-1, 0}, {0, -1}}) {
    // The grid is now 3 by 10, so the pairs lie just past the last column and row and just before
    // the first. Writing there throws, while reading gives an empty string.
    EXPECT_THROW(Grid->SetCells(c, r, "bad"), EGridError) << c << "," << r;
    EXPECT_EQ(Grid->Cells(c, r), "");
  }
  // Ten fixed rows would leave no row to scroll or select in a ten-row grid. The refused call
  // keeps the old count.
  EXPECT_THROW(Grid->SetFixedRows(10), EGridError);
  EXPECT_EQ(Grid->FixedRows(), 1);
}

TEST_F(GridTest, DrawCellSeesEachVisibleCellAtItsPlace) {
  const int colX[] = {0, 51, 112};  // widths 50, 60, 70 with one-pixel lines
  int clientH = Grid->ClientHeight();
  struct Case { int top; };
  // Top row 1 is the unscrolled grid. With 40 the fixed row must stay at the top and row 40 must
  // come directly under it, at y 21.
  for (Case k : {Case{1}, Case{40}}) {
    Grid->SetTopRow(k.top);
    auto seen = PaintedCells();
    std::map<std::pair<int, int>, TRect> want;
    std::vector<int> rows{0};
    // Adds rows until their heights reach the client height, so a last row that is cut off at the
    // bottom is expected to be painted too.
    for (int r = k.top; 21 * int(rows.size()) < clientH; ++r) rows.push_back(r);
    for (size_t i = 0; i < rows.size(); ++i)
      for (int c = 0; c < 3; ++c)
        want[{c, rows[i]}] = TRect(colX[c], 21 * int(i), colX[c] + Grid->ColWidths(c), 21 * int(i) + 20);
    // The equal count rules out extra cells; the loop below finds missing or misplaced ones.
    EXPECT_EQ(seen.size(), want.size()) << "top " << k.top;
    for (auto& [cell, rect] : want) {
      ASSERT_TRUE(seen.count(cell)) << cell.first << "," << cell.second << " top " << k.top;
      EXPECT_EQ(seen[cell], rect) << cell.first << "," << cell.second;
      // CellRect must give the same rectangle as the paint handler received, since the editor and
      // the hit points in other tests rely on it.
      EXPECT_EQ(Grid->CellRect(cell.first, cell.second), rect);
    }
  }
  // the states: fixed cells, the selected one
  Grid->SetTopRow(1);
  Grid->SetRow(2);
  Grid->SetCol(1);
  std::map<std::pair<int, int>, TGridDrawState> states;
  Grid->OnDrawCell = [&](TObject*, int c, int r, TRect, TGridDrawState S) { states[{c, r}] = S; };
  Grid->Repaint();
  Pump();
  Grid->OnDrawCell = nullptr;
  EXPECT_TRUE((states[std::make_pair(0, 3)]).Contains(gdFixed));
  EXPECT_TRUE((states[std::make_pair(2, 0)]).Contains(gdFixed));
  EXPECT_TRUE((states[std::make_pair(1, 2)]).Contains(gdSelected));
  EXPECT_FALSE((states[std::make_pair(1, 2)]).Contains(gdFixed));
  // The cell is in the selected row but not the selected column: without goRowSelect the state
  // belongs to a single cell.
  EXPECT_FALSE((states[std::make_pair(2, 2)]).Contains(gdSelected));
}

TEST_F(GridTest, WheelKeysAndScrollBarMoveTheTopRow) {
  int page = Grid->VisibleRowCount();
  ASSERT_GT(page, 2);
  // With this top row, row 99 is the last one that fits completely.
  int maxTop = 100 - page;
  struct Step { const char* what; std::function<void()> act; int top; };
  // The steps build on each other, so their order matters. Two page downs take the selection from
  // row 1 to 1 + 2 * page, and it becomes the bottom row of the view. With a page of 6 that is row
  // 13 with top row 8, and the line down that follows gives 9.
  std::vector<Step> steps{
      {"wheel down", [&] { InjectMouseWheel(At(Grid, 30, 40), -120); Pump(); }, 2},
      {"wheel up twice stops at the first row", [&] {
         InjectMouseWheel(At(Grid, 30, 40), 120); Pump();
         InjectMouseWheel(At(Grid, 30, 40), 120); Pump(); }, 1},
      {"page down moves the selection a page and keeps it in view", [&] { Key(VK_NEXT); Key(VK_NEXT); }, 1 + 2 * page - (page - 1)},
      {"scroll bar line down", [&] { SendMessageA(Grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0); Pump(); }, 2 + page + 1},
      {"scroll bar bottom stops where the last row fills the view", [&] {
         SendMessageA(Grid->Handle(), WM_VSCROLL, SB_BOTTOM, 0); Pump(); }, maxTop},
      {"wheel down at the bottom stays", [&] { InjectMouseWheel(At(Grid, 30, 40), -120); Pump(); }, maxTop},
      {"scroll bar top", [&] { SendMessageA(Grid->Handle(), WM_VSCROLL, SB_TOP, 0); Pump(); }, 1},
  };
  // The page keys go to the focused control, so the grid needs the focus before the steps run.
  Grid->SetFocus();
  Pump();
  for (auto& s : steps) {
    s.act();
    EXPECT_EQ(Grid->TopRow(), s.top) << s.what;
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Grid->Handle(), SB_VERT, &si);
    // Scroll positions count from 0 and the first body row is 1, hence the difference of one. The
    // 99 body rows give positions 0 to 98.
    EXPECT_EQ(si.nPos, Grid->TopRow() - 1) << s.what;
    EXPECT_EQ(si.nMax, 98) << s.what;
  }
  // selecting the last row from code scrolls it into view
  Grid->SetRow(99);
  EXPECT_EQ(Grid->TopRow(), maxTop);
  EXPECT_EQ(Grid->Row(), 99);
}

TEST_F(GridTest, PaintingShowsFixedCellsSelectionLinesAndOwnerDrawing) {
  Grid->SetRow(1);
  Grid->SetCol(1);
  Grid->OnDrawCell = [&](TObject* S, int c, int r, TRect R, TGridDrawState) {
    // Paints over one cell only. The other cells keep what the grid draws itself, which is what
    // most of the probes check.
    if (c == 2 && r == 3) {
      TCanvas* cv = static_cast<TStringGrid*>(S)->Canvas();
      cv->Brush()->SetColor(clRed);
      cv->FillRect(R);
    }
  };
  Grid->Repaint();
  Pump();
  struct Probe { const char* what; int x, y; TColor color; };
  // Columns 1 and 2 start at x 51 and 112 and rows 1 to 3 at y 21, 42 and 63. So 111 and 41 are
  // exactly on lines, (140, 72) is inside the owner-drawn cell, and 250 is past the last column's
  // end at 183.
  for (Probe p : std::vector<Probe>{
           {"fixed column", 25, 50, clBtnFace},
           {"fixed row", 80, 10, clBtnFace},
           {"selected cell", 80, 30, clHighlight},
           {"plain cell", 140, 30, clWindow},
           {"owner-drawn cell", 140, 72, clRed},
           {"line between body columns", 111, 50, clSilver},
           {"line under a body row", 80, 41, clSilver},
           {"beyond the last column", 250, 50, clWindow},
       })
    EXPECT_EQ(GridPixel(p.x, p.y), Rgb(ColorToRGB(p.color))) << p.what;
  // cell text is drawn on top of the cell's colour
  Grid->SetCells(2, 2, "WWWW");
  Grid->Repaint();
  Pump();
  bool ink = false;
  // Cell (2, 2) starts at (112, 42). The search stays inside it, clear of the lines, and any pixel
  // that differs from the background counts as text, so it does not depend on the font's exact
  // shapes.
  for (int x = 115; x < 150 && !ink; ++x)
    for (int y = 44; y < 60 && !ink; ++y) ink = GridPixel(x, y) != Rgb(ColorToRGB(clWindow));
  EXPECT_TRUE(ink);
}

// Each line option switches off its own lines only; a line that is off takes the colour around it.
TEST_F(GridTest, LineOptionsHideTheirLines) {
  struct Probe { int x, y; };
  // Each point is on one line and away from crossings: x 50 follows the fixed column, y 20 the
  // header row, x 111 column 1 and y 41 row 1.
  const Probe fixedVert{50, 50}, fixedHorz{140, 20}, bodyVert{111, 50}, bodyHorz{140, 41};
  struct Case { TGridOption off; TColor fixedVertC, fixedHorzC, bodyVertC, bodyHorzC; };
  for (Case c : std::vector<Case>{
           {goFixedVertLine, clBtnFace, clBtnShadow, clSilver, clSilver},
           {goFixedHorzLine, clBtnShadow, clBtnFace, clSilver, clSilver},
           {goVertLine, clBtnShadow, clBtnShadow, clWindow, clSilver},
           {goHorzLine, clBtnShadow, clBtnShadow, clSilver, clWindow},
       }) {
    // Sets the whole option set anew from the four line options, so nothing is left over from the
    // previous case.
    Grid->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine} - c.off);
    Grid->Repaint();
    Pump();
    int which = int(c.off);
    EXPECT_EQ(GridPixel(fixedVert.x, fixedVert.y), Rgb(ColorToRGB(c.fixedVertC))) << which;
    EXPECT_EQ(GridPixel(fixedHorz.x, fixedHorz.y), Rgb(ColorToRGB(c.fixedHorzC))) << which;
    EXPECT_EQ(GridPixel(bodyVert.x, bodyVert.y), Rgb(ColorToRGB(c.bodyVertC))) << which;
    EXPECT_EQ(GridPixel(bodyHorz.x, bodyHorz.y), Rgb(ColorToRGB(c.bodyHorzC))) << which;
  }
}

TEST_F(GridTest, HorizontalScrollMovesTheBodyAndKeepsFixedColumns) {
  MakeWide();
  Grid->OnDrawCell = [&](TObject*, int c, int r, TRect R, TGridDrawState S) {
    // Leaves the fixed cells in the grid's own colour, so the probes can tell them from the body.
    if (S.Contains(gdFixed)) return;
    Grid->Canvas()->Brush()->SetColor(TColor(ColumnColor(c)));
    Grid->Canvas()->FillRect(R);
  };
  // Both are worked out from the real client width, because the border and the scroll bar take
  // part of the grid's 300 pixels.
  int fit = FitFrom(1), maxLeft = MaxLeft();
  // The probes below read the first two body columns, and the steps go as far as left column 5. A
  // narrower or wider view would make those expectations meaningless, so the test stops here.
  ASSERT_GE(fit, 2);
  ASSERT_GT(maxLeft, 4);
  struct Step { const char* what; std::function<void()> act; int left; };
  // Each step starts where the previous one ended. The vertical codes work in WM_HSCROLL because
  // SB_LINEUP, SB_LINEDOWN and SB_BOTTOM have the same values as SB_LINELEFT, SB_LINERIGHT and
  // SB_RIGHT.
  std::vector<Step> steps{
      {"from code", [&] { Grid->SetLeftCol(4); }, 4},
      {"scroll bar line right", [&] { SendMessageA(Grid->Handle(), WM_HSCROLL, SB_LINEDOWN, 0); }, 5},
      {"scroll bar line left", [&] { SendMessageA(Grid->Handle(), WM_HSCROLL, SB_LINEUP, 0); }, 4},
      {"shift and wheel down", [&] { InjectKey(VK_SHIFT, true); InjectMouseWheel(At(Grid, 100, 60), -120); Pump();
                                      // Shift is released after the pump, so that the wheel
                                      // message is handled while it is down.
                                      InjectKey(VK_SHIFT, false); }, 5},
      {"shift and wheel up", [&] { InjectKey(VK_SHIFT, true); InjectMouseWheel(At(Grid, 100, 60), 120); Pump();
                                    InjectKey(VK_SHIFT, false); }, 4},
      {"scroll bar far right stops where the last column fills the view",
       [&] { SendMessageA(Grid->Handle(), WM_HSCROLL, SB_BOTTOM, 0); }, maxLeft},
      {"beyond the end from code", [&] { Grid->SetLeftCol(100); }, maxLeft},
      {"into the fixed columns from code", [&] { Grid->SetLeftCol(0); }, 1},
      {"scroll bar thumb", [&] { SendMessageA(Grid->Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
                                 // Two line steps from the first body column give 3.
                                 SendMessageA(Grid->Handle(), WM_HSCROLL, SB_LINEDOWN, 0); }, 3},
  };
  for (auto& s : steps) {
    s.act();
    Grid->Repaint();
    Pump();
    ASSERT_EQ(Grid->LeftCol(), s.left) << s.what;
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Grid->Handle(), SB_HORZ, &si);
    // Position 0 stands for column 1, the first that scrolls. Nine such columns give a maximum of
    // 8, and the page is the number of columns completely in view.
    EXPECT_EQ(si.nPos, s.left - 1) << s.what;
    EXPECT_EQ(si.nMax, 8) << s.what;
    EXPECT_EQ(int(si.nPage), Grid->VisibleColCount()) << s.what;
    // the fixed column stays at the left edge, the body starts with LeftCol beside it
    EXPECT_EQ(GridPixel(20, 30), Rgb(ColorToRGB(clBtnFace))) << s.what;
    // Probes the middle of the first two body columns. With left column 4 they must show the
    // colours of columns 4 and 5.
    EXPECT_EQ(GridPixel(41 + 30, 30), Rgb(ColumnColor(s.left))) << s.what;
    EXPECT_EQ(GridPixel(41 + 61 + 30, 30), Rgb(ColumnColor(s.left + 1))) << s.what;
    EXPECT_EQ(GridPixel(41 + 30, 10), Rgb(ColorToRGB(clBtnFace))) << s.what << ": the header moves with its column";
    EXPECT_EQ(Grid->CellRect(s.left, 1), TRect(41, 21, 101, 41)) << s.what;
    EXPECT_EQ(Grid->CellRect(0, 1), TRect(0, 21, 40, 41)) << s.what;
    // With left column 1 the column before it is the fixed one, which is never scrolled out.
    if (s.left > 1) {
      EXPECT_EQ(Grid->CellRect(s.left - 1, 1).Width(), 0) << s.what << ": scrolled-out columns have no place";
    }
    int c, r;
    // The point is 5 pixels into the second body column, in row 1. The hit test has to add the
    // scroll offset to find the right column.
    ASSERT_TRUE(Grid->MouseToCell(41 + 61 + 5, 25, c, r));
    EXPECT_EQ(c, s.left + 1) << s.what;
  }
  // the last column is completely in view at the far right
  Grid->SetLeftCol(100);
  EXPECT_TRUE(CellFullyShown(9, 1));
  EXPECT_EQ(Grid->VisibleColCount(), FitFrom(maxLeft));
}

TEST_F(GridTest, SelectionKeysScrollTheColumnsToKeepTheCellInView) {
  MakeWide();
  Grid->SetFocus();
  Pump();
  int fit = FitFrom(1), maxLeft = MaxLeft(), maxTop = 100 - Grid->VisibleRowCount();
  struct Step { const char* what; std::function<void()> act; int col, row, left, top; };
  // The steps run in order from cell (1, 1). The presses up to the edge end on column fit, the
  // last one fully shown, so one more has to scroll. Going back from column 9 takes 9 - maxLeft +
  // 1 presses to pass the left edge: with maxLeft 7 that is three, ending on column 6, which
  // becomes the left column.
  std::vector<Step> steps{
      {"left at the first column stays", [&] { Key(VK_LEFT); }, 1, 1, 1, 1},
      {"right up to the view's edge does not scroll", [&] { for (int i = 1; i < fit; ++i) Key(VK_RIGHT); }, fit, 1, 1, 1},
      {"right across the edge scrolls one column", [&] { Key(VK_RIGHT); }, fit + 1, 1, 2, 1},
      {"end goes to the last column", [&] { Key(VK_END); }, 9, 1, maxLeft, 1},
      {"left inside the view does not scroll", [&] { Key(VK_LEFT); }, 8, 1, maxLeft, 1},
      {"home goes to the first scrolled column", [&] { Key(VK_HOME); }, 1, 1, 1, 1},
      {"ctrl+end goes to the last cell", [&] { Chord(VK_CONTROL, VK_END); }, 9, 99, maxLeft, maxTop},
      {"left across the view's left edge", [&] { for (int i = 0; i < 9 - maxLeft + 1; ++i) Key(VK_LEFT); },
       maxLeft - 1, 99, maxLeft - 1, maxTop},
      {"ctrl+home goes to the first cell", [&] { Chord(VK_CONTROL, VK_HOME); }, 1, 1, 1, 1},
  };
  for (auto& s : steps) {
    s.act();
    EXPECT_EQ(Grid->Col(), s.col) << s.what;
    EXPECT_EQ(Grid->Row(), s.row) << s.what;
    EXPECT_EQ(Grid->LeftCol(), s.left) << s.what;
    EXPECT_EQ(Grid->TopRow(), s.top) << s.what;
    EXPECT_TRUE(CellFullyShown(Grid->Col(), Grid->Row())) << s.what;
  }
  // a whole-row selection: the arrows scroll the columns and leave the row as it is
  Grid->SetOptions(Grid->Options() + goRowSelect);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(Grid->LeftCol(), 3);
  EXPECT_EQ(Grid->Col(), 1);
  // The rectangle reads left, top, right, bottom: row 1 across all nine body columns, including
  // those out of view.
  EXPECT_EQ(Grid->Selection(), (TGridRect{1, 1, 9, 1}));
  // shift extends a block of cells when range selection is on
  Grid->SetOptions(Grid->Options() - goRowSelect);
  Chord(VK_SHIFT, VK_DOWN);
  Chord(VK_SHIFT, VK_RIGHT);
  EXPECT_EQ(Grid->Selection(), (TGridRect{1, 1, 2, 2}));
  // Without Shift the move starts from the corner that was last extended, (2, 2), and the block
  // shrinks to the single cell below it.
  Key(VK_DOWN);
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 3, 2, 3}));
}

// Each way of opening the editor, on a cell whose text is "старый"; End then "1" then Enter.
TEST_F(GridTest, EditorOpensByEachTriggerAndEnterKeepsTheText) {
  // A second control that can take the focus, used at the end to leave the grid while its editor
  // is open.
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(10, 200, 100, 22);
  struct Trigger { const char* what; std::function<void()> open; const char* result; };
  // F2, Enter and the double click open the editor with the cell's text, so the later "1" is added
  // to it. A typed letter is itself the new text, which gives "ж1".
  std::vector<Trigger> triggers{
      {"F2", [&] { Key(VK_F2); }, "старый1"},
      {"Enter", [&] { Key(VK_RETURN); }, "старый1"},
      {"a typed letter replaces the text", [&] { Type("ж"); }, "ж1"},
      {"double click", [&] {
         // The point is taken from CellRect when the step runs, 10 pixels right and 5 down from
         // the cell's corner. Two clicks there make the double click.
         POINT p = At(Grid, Grid->CellRect(2, 3).Left + 10, Grid->CellRect(2, 3).Top + 5);
         Click(p);
         Click(p);
         Pump(); }, "старый1"},
  };
  for (bool editing : {false, true}) {
    for (bool rowSelect : {false, true}) {
      for (auto& t : triggers) {
        std::string what = std::string(t.what) + (editing ? "" : " without goEditing") + (rowSelect ? " with goRowSelect" : "");
        // Clears both options first, as the previous round may have left either of them on.
        TGridOptions o = Grid->Options() - goEditing - goRowSelect;
        if (editing) o.Include(goEditing);
        if (rowSelect) o.Include(goRowSelect);
        Grid->SetOptions(o);
        Grid->SetCells(2, 3, "старый");
        Grid->SetCol(2);
        Grid->SetRow(3);
        Grid->SetFocus();
        Pump();
        t.open();
        // goRowSelect wins over goEditing: of the four combinations only editing without row
        // selection opens the editor.
        bool opens = editing && !rowSelect;
        ASSERT_EQ(Grid->EditorMode(), opens) << what;
        if (!opens) {
          EXPECT_EQ(Grid->Cells(2, 3), "старый") << what;
          continue;
        }
        // The pointer is used again after Enter: closing hides the edit control, and the object
        // can still be asked whether it is visible.
        TInplaceEdit* ed = Grid->InplaceEditor();
        ASSERT_NE(ed, nullptr);
        EXPECT_TRUE(ed->Focused()) << what;
        EXPECT_TRUE(ed->Visible()) << what;
        EXPECT_EQ(ed->BoundsRect(), Grid->CellRect(2, 3)) << what;
        Key(VK_END);
        Type("1", '1');
        EXPECT_EQ(Grid->Cells(2, 3), "старый") << what << ": nothing is written while typing";
        // Closing with Enter writes the text to the cell, gives the focus back to the grid and
        // leaves the selection where it was.
        Key(VK_RETURN);
        EXPECT_FALSE(Grid->EditorMode()) << what;
        EXPECT_FALSE(ed->Visible()) << what;
        EXPECT_TRUE(Grid->Focused()) << what;
        EXPECT_EQ(Grid->Cells(2, 3), t.result) << what;
        EXPECT_EQ(Grid->Col(), 2) << what;
        EXPECT_EQ(Grid->Row(), 3) << what;
      }
    }
  }
  // focus leaving the grid keeps the text and closes the editor
  Grid->SetOptions(Grid->Options() - goRowSelect + goEditing);
  Grid->SetCells(2, 3, "a");
  Key(VK_F2);
  Key(VK_END);
  Type("b", 'B');
  // Taking the focus away acts like Enter, not like Escape: "a" with the typed "b" is stored as
  // "ab".
  other->SetFocus();
  Pump();
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Cells(2, 3), "ab");
}

// Left and Right move the caret inside the text and leave the cell only from the text's edge.
TEST_F(GridTest, ArrowsLeaveTheEditorOnlyAtTheTextEdge) {
  Grid->SetOptions(Grid->Options() + goEditing);
  struct Case { const char* what; std::vector<UINT> keys; int col; bool editing; };
  // The editor opens with its whole text selected. An arrow that still has a caret or a selection
  // to move is used up by that: after End and Left, one Right only brings the caret back to the
  // end. Column 2 as the result means that the arrow left the cell and closed the editor.
  std::vector<Case> cases{
      {"right at the end", {VK_END, VK_RIGHT}, 2, false},
      {"right inside the text", {VK_HOME, VK_RIGHT}, 1, true},
      {"right one short of the end", {VK_END, VK_LEFT, VK_RIGHT}, 1, true},
      {"left at the start", {VK_HOME, VK_LEFT}, 1, true},  // the first column has nothing to its left
      {"left inside the text", {VK_END, VK_LEFT}, 1, true},
      {"right with the text selected", {VK_RIGHT}, 1, true},
  };
  for (auto& c : cases) {
    // The first case ends on column 2, so each case selects its cell again.
    Grid->SetCol(1);
    Grid->SetCells(1, 1, "абв");
    Grid->SetFocus();
    Pump();
    Key(VK_F2);
    ASSERT_TRUE(Grid->EditorMode()) << c.what;
    for (UINT k : c.keys) Key(k);
    EXPECT_EQ(Grid->Col(), c.col) << c.what;
    EXPECT_EQ(Grid->EditorMode(), c.editing) << c.what;
    // Closes the editor where a case left it open, so that the next F2 starts with freshly
    // selected text.
    Grid->SetEditorMode(false);
    EXPECT_EQ(Grid->Cells(1, 1), "абв") << c.what;
  }
}

TEST_F(GridTest, EscapeBringsBackTheCellText) {
  // Collects the OnSetEditText calls of the whole test. The check near the end relies on no
  // abandoned edit having added an entry.
  std::vector<std::string> sets;
  Grid->OnSetEditText = [&](TObject*, int c, int r, const std::string& v) {
    sets.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
  };
  Grid->SetOptions(Grid->Options() + goEditing);
  Grid->SetCells(1, 2, "42");
  Grid->SetRow(2);
  Grid->SetFocus();
  Pump();
  // No F2 here: the digit opens the editor and replaces "42", so Escape has a real change to undo.
  Type("7", '7');
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "7");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_TRUE(Grid->Focused());
  EXPECT_EQ(Grid->Cells(1, 2), "42");
  EXPECT_TRUE(sets.empty());
  // an editor that is always shown stays, with the old text back
  Grid->SetOptions(Grid->Options() + goAlwaysShowEditor);
  Grid->SetEditorMode(true);
  Pump();
  ASSERT_TRUE(Grid->EditorMode());
  Type("9", '9');
  Key(VK_ESCAPE);
  EXPECT_TRUE(Grid->EditorMode());
  // The text is put back in the editor itself, since with goAlwaysShowEditor Escape does not close
  // it.
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "42");
  EXPECT_EQ(Grid->Cells(1, 2), "42");
  // ... and Enter keeps the text without closing it; the next row opens its own text
  Type("5", '5');
  Key(VK_RETURN);
  EXPECT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->Cells(1, 2), "5");
  Grid->SetCells(1, 3, "next");
  Key(VK_DOWN);
  EXPECT_EQ(Grid->Row(), 3);
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "next");
  // A single entry: the two Escapes write nothing, and neither does moving down with the text
  // unchanged since Enter.
  EXPECT_EQ(sets, (std::vector<std::string>{"1,2=5"}));
  // leaving the grid closes the editor; coming back opens it again
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(10, 200, 100, 22);
  other->SetFocus();
  Pump();
  // goAlwaysShowEditor holds only while the grid has the focus.
  EXPECT_FALSE(Grid->EditorMode());
  Grid->SetFocus();
  Pump();
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_TRUE(Grid->InplaceEditor()->Focused());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "next");
}

TEST_F(GridTest, EditEventsComeInOrderAndSeeTheCell) {
  std::vector<std::string> log;
  Grid->OnGetEditText = [&](TObject*, int c, int r, std::string& v) {
    log.push_back("get " + std::to_string(c) + "," + std::to_string(r) + " " + v);
    // Changes column 2 only, so column 1 shows the plain case. The text is changed for the editor;
    // the cell itself keeps its own.
    if (c == 2) v = "<" + v + ">";  // the editor may start with another text than the cell
  };
  Grid->OnSetEditText = [&](TObject*, int c, int r, const std::string& v) {
    // Reads the cell inside the handler to show that it already holds the new text when the event
    // arrives.
    log.push_back("set " + std::to_string(c) + "," + std::to_string(r) + " " + v + " cell " + Grid->Cells(c, r));
  };
  // Leaves the last argument alone, so each move is allowed and only recorded.
  Grid->OnSelectCell = [&](TObject*, int c, int r, bool&) {
    log.push_back("select " + std::to_string(c) + "," + std::to_string(r));
  };
  Grid->SetOptions(Grid->Options() + goEditing);
  Grid->SetCells(1, 1, "x");
  Grid->SetCells(2, 1, "y");
  Grid->SetFocus();
  Pump();
  Key(VK_F2);
  Key(VK_END);
  Type("z", 'Z');
  Key(VK_DOWN);       // moving keeps the text, after the move was allowed
  Key(VK_F2);
  Key(VK_ESCAPE);     // nothing changed: no set
  Key(VK_UP);
  Chord(VK_CONTROL, VK_END);
  Key(VK_HOME);
  Key(VK_RIGHT);
  Key(VK_F2);         // column 2 starts with the text the handler made
  Key(VK_RETURN);     // unchanged from what the editor started with: no set
  // Moving down logs the select before the set: the grid asks whether it may move, then stores
  // "xz". The later moves have no editor open and log just their target cell.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "get 1,1 x", "select 1,2", "set 1,1 xz cell xz", "get 1,2 ", "select 1,1", "select 2,99",
                     "select 1,99", "select 2,99", "get 2,99 "}));
  // The editor started with "<>", made by the handler from an empty cell. Enter compares with that
  // starting text, so the brackets do not get into the cell.
  EXPECT_EQ(Grid->Cells(2, 99), "");
}

TEST_F(GridTest, RefusedCellsAreNotSelected) {
  MakeWide();
  Grid->SetOptions(Grid->Options() + goEditing + goTabs);
  // Refuses all of column 2 and row 5. A move to any other cell is allowed.
  Grid->OnSelectCell = [](TObject*, int c, int r, bool& can) { can = !(c == 2 || r == 5); };
  Grid->SetFocus();
  Pump();
  struct Step { const char* what; std::function<void()> act; int col, row; };
  // Starting from (1, 1), the first click is at x 112, inside refused column 2, and the last at x
  // 173, in column 3. A refused Tab stays where it is; it does not skip to the next allowed cell.
  std::vector<Step> steps{
      {"arrow into a refused column", [&] { Key(VK_RIGHT); }, 1, 1},
      {"click on a refused cell", [&] { Click(At(Grid, 41 + 61 + 10, 21 + 5)); Pump(); }, 1, 1},
      {"code", [&] { Grid->SetCol(2); }, 1, 1},
      {"tab", [&] { Key(VK_TAB); }, 1, 1},
      {"an allowed cell", [&] { Grid->SetRow(4); }, 1, 4},
      {"arrow into a refused row", [&] { Key(VK_DOWN); }, 1, 4},
      {"a click elsewhere", [&] { Click(At(Grid, 41 + 2 * 61 + 10, 21 * 2 + 5)); Pump(); }, 3, 2},
  };
  for (auto& s : steps) {
    s.act();
    EXPECT_EQ(Grid->Col(), s.col) << s.what;
    EXPECT_EQ(Grid->Row(), s.row) << s.what;
  }
  // the editor stays open with its text when the move is refused
  Grid->SetCol(1);
  Grid->SetRow(4);
  Type("q", 'Q');
  ASSERT_TRUE(Grid->EditorMode());
  // Row 5 is refused, so the editor must not be closed and its text not stored for a move that
  // does not happen.
  Key(VK_DOWN);
  EXPECT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "q");
  EXPECT_EQ(Grid->Row(), 4);
}

TEST_F(GridTest, TabMovesThroughTheCellsOnlyWithGoTabs) {
  MakeWide();
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(10, 200, 100, 22);
  // Puts the edit right after the grid in the tab order, so the last Tab has a known target.
  Grid->SetTabOrder(0);
  other->SetTabOrder(1);
  Grid->SetOptions(Grid->Options() + goTabs + goEditing);
  Grid->SetCol(8);
  Grid->SetFocus();
  Pump();
  Key(VK_TAB);
  EXPECT_EQ(Grid->Col(), 9);
  Key(VK_TAB);  // the end of a row goes on at the start of the next
  EXPECT_EQ(Grid->Col(), 1);
  EXPECT_EQ(Grid->Row(), 2);
  // The wrap from column 9 back to column 1 also has to scroll the view back.
  EXPECT_EQ(Grid->LeftCol(), 1);
  // Shift+Tab at the first body column wraps the other way, to the end of the row above.
  Chord(VK_SHIFT, VK_TAB);
  EXPECT_EQ(Grid->Col(), 9);
  EXPECT_EQ(Grid->Row(), 1);
  // while editing, Tab keeps the text and moves on
  Type("t", 'T');
  // Stores the text in (9, 1) and wraps to row 2. The focus is then on the grid itself, not on an
  // editor.
  Key(VK_TAB);
  EXPECT_EQ(Grid->Cells(9, 1), "t");
  EXPECT_EQ(Grid->Col(), 1);
  EXPECT_TRUE(Grid->Focused());
  // without goTabs, Tab leaves the grid
  Grid->SetOptions(Grid->Options() - goTabs);
  Key(VK_TAB);
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(Grid->Col(), 1);
}

TEST_F(GridTest, EditorFollowsScrollingAndClosesWhenItsCellLeavesTheView) {
  MakeWide();
  Grid->SetOptions(Grid->Options() + goEditing);
  Grid->SetCol(2);
  Grid->SetFocus();
  Pump();
  Key(VK_F2);
  ASSERT_TRUE(Grid->EditorMode());
  Type("v", 'V');
  // One line down makes row 2 the top row, so the edited cell in row 1 has no place left. The
  // editor closes and keeps its text, as when the focus leaves.
  SendMessageA(Grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  EXPECT_FALSE(Grid->EditorMode());
  EXPECT_EQ(Grid->Cells(2, 1), "v");
  SendMessageA(Grid->Handle(), WM_VSCROLL, SB_TOP, 0);
  // Scrolling did not move the selection, so once row 1 is back in view F2 opens the same cell.
  // Key pumps, which covers the scroll message as well.
  Key(VK_F2);
  ASSERT_TRUE(Grid->EditorMode());
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), TRect(41 + 61, 21, 41 + 61 + 60, 41));
  // Column 1 shrinks from 60 to 30, so column 2 starts at 41 + 31 = 72 instead of 102, and the
  // open editor has to move with it at the same width.
  Grid->SetColWidths(1, 30);
  EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), TRect(41 + 31, 21, 41 + 31 + 60, 41));
}

// Reading a layout registers the grids: runs in a fresh process, where nothing else did.
TEST(GridClasses, LayoutWithAGridReadsWithoutRegisteringGridsFirst) {
  // In this style the child process starts the test program again and runs just this test, so no
  // class registered by an earlier test is present.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto readLayout = [] {
        UseHeadlessDisplay(1280, 1024);
        InitApplication();
        // Has to be asked before the layout is read, because the reading itself registers the
        // class.
        bool known = GetClass("TStringGrid") != nullptr;
        auto* f = new TForm(nullptr);
        ReadComponentText(f, R"(Form1 : TForm {
  Grid1 : TStringGrid {
    ColCount = 7
    RowCount = 3
    FixedCols = 0
    Options = [goFixedHorzLine, goEditing, goTabs]
    ScrollBars = ssVertical
  }
})",
                          TLayoutBindings());
        auto* g = dynamic_cast<TStringGrid*>(f->FindComponent("Grid1"));
        // The checks of g come first in the chain, so a layout that gave no grid makes ok false
        // instead of using a null pointer.
        bool ok = !known && g && g->ColCount() == 7 && g->RowCount() == 3 && g->FixedCols() == 0 &&
                  g->Options() == TGridOptions{goFixedHorzLine, goEditing, goTabs} &&
                  g->ScrollBars() == TScrollStyle::ssVertical;
        // Writes the form back to text. The options come out without spaces after the commas,
        // unlike in the layout that was read.
        std::string text = WriteComponentText(f);
        ok = ok && text.find("Options = [goFixedHorzLine,goEditing,goTabs]") != std::string::npos &&
             text.find("ScrollBars = ssVertical") != std::string::npos;
        // The outcome leaves the child process through its exit code: 0 only if all the checks
        // held, which EXPECT_EXIT compares below.
        std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(readLayout(), ::testing::ExitedWithCode(0), "");
}

// A grid made from code describes itself to reflection (which the scripts read) on its own.
TEST(GridClasses, GridMadeFromCodeIsKnownToReflection) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto makeGrid = [] {
    UseHeadlessDisplay(1280, 1024);
    InitApplication();
    // Asked before the grid is constructed, to show that the constructor is what makes the class
    // known.
    bool known = GetClass("TStringGrid") != nullptr;
    TStringGrid g(nullptr);
    // Sets the property by name, and the check then reads it through the normal getter, so
    // reflection must reach the same value.
    SetPropValue(&g, "RowCount", Variant(12));
    bool ok = !known && g.ClassType() == GetClass("TStringGrid") && g.RowCount() == 12 &&
              GetPropValue(&g, "ScrollBars").AsString() == "ssBoth";
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(makeGrid(), ::testing::ExitedWithCode(0), "");
}

TEST(GridClasses, LayoutsCreateStringGridsByName) {
  // Registers the classes explicitly, so this test does not depend on which tests ran before it in
  // the process.
  RegisterGridControls();
  TClass cls = FindClass("TStringGrid");
  ASSERT_TRUE(cls && cls->Factory);
  // The grid is created without an owner, so the unique_ptr has to free it.
  std::unique_ptr<TObject> obj(cls->Factory(nullptr));
  auto* g = dynamic_cast<TStringGrid*>(obj.get());
  ASSERT_NE(g, nullptr);
  // No size was set, so these are the defaults of a new grid.
  EXPECT_EQ(g->RowCount(), 5);
  EXPECT_EQ(g->FixedRows(), 1);
}

}  // namespace
