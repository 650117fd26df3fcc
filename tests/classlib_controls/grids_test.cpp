// The string grid: cells and sizes, the cells it paints and where, scrolling, and what shows on screen.
#include "classlib/grids.h"

#include <map>
#include <tuple>

#include "platform/user/display_backend.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

class GridTest : public VisualTest {
 protected:
  TForm* Form = nullptr;
  TStringGrid* Grid = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Grid = new TStringGrid(Form);
    Grid->SetParent(Form);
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
    std::map<std::pair<int, int>, TRect> seen;
    Grid->OnDrawCell = [&](TObject*, int c, int r, TRect R, TGridDrawState) {
      EXPECT_FALSE(seen.count(std::make_pair(c, r))) << "cell " << c << "," << r << " drawn twice";
      seen[{c, r}] = R;
    };
    Grid->Repaint();
    Pump();
    Grid->OnDrawCell = nullptr;
    return seen;
  }
  uint32_t GridPixel(int X, int Y) {
    TPoint f = Form->ScreenToClient(Grid->ClientToScreen(TPoint(X, Y)));
    POINT p = ImagePoint(Form, f.X, f.Y);
    return Pixel(Form, p.x, p.y);
  }
  static void Key(UINT Vk) {
    InjectKey(Vk, true);
    InjectKey(Vk, false);
    Pump();
  }
};

TEST_F(GridTest, CellsFollowTheGridSize) {
  Grid->SetCells(2, 99, "last");
  Grid->SetCells(0, 0, "Time");
  Grid->SetCells(1, 5, "x");
  Grid->SetCells(1, 5, "");
  EXPECT_EQ(Grid->Cells(2, 99), "last");
  EXPECT_EQ(Grid->Cells(1, 5), "");
  EXPECT_EQ(Grid->Rows(0), (std::vector<std::string>{"Time", "", ""}));
  // shrinking drops the texts outside; growing back does not bring them back
  Grid->SetRowCount(50);
  Grid->SetRowCount(100);
  EXPECT_EQ(Grid->Cells(2, 99), "");
  EXPECT_EQ(Grid->Cells(0, 0), "Time");
  // the selection and the top row stay inside a shrunken grid
  Grid->SetRow(90);
  Grid->SetRowCount(10);
  EXPECT_EQ(Grid->Row(), 9);
  EXPECT_LE(Grid->TopRow(), 9);
  EXPECT_GE(Grid->TopRow(), 1);
  // writes outside the grid are refused and change nothing
  for (auto [c, r] : std::vector<std::pair<int, int>>{{3, 0}, {0, 10}, {-1, 0}, {0, -1}}) {
    EXPECT_THROW(Grid->SetCells(c, r, "bad"), EGridError) << c << "," << r;
    EXPECT_EQ(Grid->Cells(c, r), "");
  }
  EXPECT_THROW(Grid->SetFixedRows(10), EGridError);
  EXPECT_EQ(Grid->FixedRows(), 1);
}

TEST_F(GridTest, DrawCellSeesEachVisibleCellAtItsPlace) {
  const int colX[] = {0, 51, 112};  // widths 50, 60, 70 with one-pixel lines
  int clientH = Grid->ClientHeight();
  struct Case { int top; };
  for (Case k : {Case{1}, Case{40}}) {
    Grid->SetTopRow(k.top);
    auto seen = PaintedCells();
    std::map<std::pair<int, int>, TRect> want;
    std::vector<int> rows{0};
    for (int r = k.top; 21 * int(rows.size()) < clientH; ++r) rows.push_back(r);
    for (size_t i = 0; i < rows.size(); ++i)
      for (int c = 0; c < 3; ++c)
        want[{c, rows[i]}] = TRect(colX[c], 21 * int(i), colX[c] + Grid->ColWidths(c), 21 * int(i) + 20);
    EXPECT_EQ(seen.size(), want.size()) << "top " << k.top;
    for (auto& [cell, rect] : want) {
      ASSERT_TRUE(seen.count(cell)) << cell.first << "," << cell.second << " top " << k.top;
      EXPECT_EQ(seen[cell], rect) << cell.first << "," << cell.second;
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
  EXPECT_FALSE((states[std::make_pair(2, 2)]).Contains(gdSelected));
}

TEST_F(GridTest, WheelKeysAndScrollBarMoveTheTopRow) {
  int page = Grid->VisibleRowCount();
  ASSERT_GT(page, 2);
  int maxTop = 100 - page;
  struct Step { const char* what; std::function<void()> act; int top; };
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
  Grid->SetFocus();
  Pump();
  for (auto& s : steps) {
    s.act();
    EXPECT_EQ(Grid->TopRow(), s.top) << s.what;
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Grid->Handle(), SB_VERT, &si);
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
    if (c == 2 && r == 3) {
      TCanvas* cv = static_cast<TStringGrid*>(S)->Canvas();
      cv->Brush()->SetColor(clRed);
      cv->FillRect(R);
    }
  };
  Grid->Repaint();
  Pump();
  struct Probe { const char* what; int x, y; TColor color; };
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
  for (int x = 115; x < 150 && !ink; ++x)
    for (int y = 44; y < 60 && !ink; ++y) ink = GridPixel(x, y) != Rgb(ColorToRGB(clWindow));
  EXPECT_TRUE(ink);
}

TEST(GridClasses, LayoutsCreateStringGridsByName) {
  RegisterGridControls();
  TClass cls = FindClass("TStringGrid");
  ASSERT_TRUE(cls && cls->Factory);
  std::unique_ptr<TObject> obj(cls->Factory(nullptr));
  auto* g = dynamic_cast<TStringGrid*>(obj.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->RowCount(), 5);
  EXPECT_EQ(g->FixedRows(), 1);
}

}  // namespace
