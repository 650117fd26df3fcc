// The legend: which items a style lists and with which texts, check boxes, the layout of a
// pass (rows, columns, sizes, placement, the room taken from the chart rectangle) and the hit
// test. Metrics come from the recording surface: every character CharWidth wide, rows of
// CharHeight.
#include <algorithm>

#include "chart/chart_messages.h"
#include "tests/chart/chart_fixture.h"

namespace {

class LegendTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    Rec = Record();
    Chart->AxisVisible = false;
    Chart->SetMarginUnits(muPixels);
    Chart->SetMarginLeft(0);
    Chart->SetMarginTop(0);
    Chart->SetMarginRight(0);
    Chart->SetMarginBottom(0);
    Chart->SetBevelOuter(TBevelCut::bvNone);
  }
  // n series titled with Len characters each.
  std::vector<TLineSeries*> AddTitled(int N, int Len = 7) {
    std::vector<TLineSeries*> v;
    for (int i = 0; i < N; ++i) {
      v.push_back(AddSeries(clRed));
      v.back()->SetTitle(std::string(size_t(Len - 1), 'S') + char('a' + i % 26));
    }
    return v;
  }
  void Draw() { Chart->DrawTo(nullptr, TRect(0, 0, Chart->Width(), Chart->Height())); }
  TChartLegend& L() { return Chart->Legend; }
  TRecordingCanvas* Rec = nullptr;
};

TEST_F(LegendTest, StyleResolutionItemCountsAndTexts) {
  TLineSeries* a = AddSeries(clRed);
  a->SetTitle("A");
  a->AddPointXY(1, 10, "p");
  a->AddPointXY(2, 20, "q");
  // one active series: its points are the items
  L().ResolveStyle();
  EXPECT_EQ(L().ResolvedStyle, lsValues);
  EXPECT_EQ(L().CountItems(), 2);
  TLineSeries* b = AddSeries(clBlue);
  b->SetTitle("B");
  L().ResolveStyle();
  EXPECT_EQ(L().ResolvedStyle, lsSeries);
  EXPECT_EQ(L().ItemText(1), "B");
  // hidden series are listed only with check boxes
  b->SetActive(false);
  L().SetLegendStyle(lsSeries);
  EXPECT_EQ(L().CountItems(), 1);
  L().CheckBoxes = true;
  EXPECT_EQ(L().CountItems(), 2);
  L().CheckBoxes = false;
  // the last value of a series without points is empty
  b->SetActive(true);
  L().SetLegendStyle(lsLastValues);
  EXPECT_EQ(L().ItemText(1), "");
  EXPECT_NE(L().ItemText(0), "");
  // groups, from FirstValue on
  for (const char* n : {"g0", "g1", "g2"}) AddSeriesGroup(Chart->SeriesGroups).Name = n;
  L().SetLegendStyle(lsSeriesGroups);
  L().SetFirstValue(1);
  EXPECT_EQ(L().CountItems(), 2);
  EXPECT_EQ(L().ItemText(2), "g2");
  // FirstValue: 0 is accepted, a negative value is refused and changes nothing
  L().SetFirstValue(0);
  try {
    L().SetFirstValue(-1);
    FAIL();
  } catch (const LegendException& e) {
    EXPECT_EQ(std::string(e.what()), chartmsg::LegendFirstValue);
  }
  EXPECT_EQ(L().FirstValue(), 0);
}

TEST_F(LegendTest, ColumnSplitAndPointTextsOnOneLine) {
  struct {
    std::string Text, A, B;
  } cases[] = {{"a\x06" "b\x06" "c", "a", "b"}, {"plain", "plain", ""}, {"", "", ""}, {"x\x06", "x", ""}};
  for (const auto& c : cases) {
    std::string a, b;
    TChartLegend::SplitItemText(c.Text, a, b);
    EXPECT_EQ(a, c.A) << c.Text;
    EXPECT_EQ(b, c.B) << c.Text;
  }
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(1, 5, "two\rlines");
  L().TextStyle = ltsPlain;
  EXPECT_EQ(L().ValueText(s, 0), "two lines");
  EXPECT_EQ(L().ValueText(s, -1), "");
}

TEST_F(LegendTest, CheckBoxesToggleSeries) {
  auto s = AddTitled(3);
  L().SetLegendStyle(lsSeries);
  L().CheckBoxes = true;
  L().ResolveStyle();
  EXPECT_TRUE(L().ToggleCheckBox(1));
  EXPECT_FALSE(s[1]->Active());
  EXPECT_TRUE(L().ToggleCheckBox(1));
  EXPECT_TRUE(s[1]->Active());
  EXPECT_FALSE(L().ToggleCheckBox(-1));
  // radio boxes: switching to them leaves the first active series alone, a press picks one
  L().SetCheckBoxesStyle(cbsRadio);
  EXPECT_TRUE(s[0]->Active());
  EXPECT_FALSE(s[1]->Active());
  EXPECT_FALSE(s[2]->Active());
  L().ToggleCheckBox(2);
  EXPECT_FALSE(s[0]->Active());
  EXPECT_TRUE(s[2]->Active());
  // a legend without check boxes does not toggle
  L().CheckBoxes = false;
  EXPECT_FALSE(L().ToggleCheckBox(0));
}

TEST_F(LegendTest, VerticalRowsFromFirstValueAndTheRowHitTest) {
  Rec->CharHeight = 18;
  AddTitled(30);
  L().SetLegendStyle(lsSeries);
  // rows: (250 - 2 x frame 1 - top 25) div 18 = 12
  Draw();
  EXPECT_EQ(L().Bounds.Top, 25);
  EXPECT_EQ(L().RowCount, 12);
  EXPECT_EQ(L().LastItemShown, 11);
  L().SetFirstValue(12);
  Draw();
  EXPECT_EQ(L().RowCount, 12);
  EXPECT_EQ(L().LastItemShown, 23);
  const int left = L().Bounds.Left + 3;
  EXPECT_EQ(L().ItemAtPoint(left, L().ItemsTop()), -1);
  EXPECT_EQ(L().ItemAtPoint(left, L().ItemsTop() + 1), 12);
  EXPECT_EQ(L().ItemAtPoint(left, L().ItemsTop() + 1 + 18 * 3 + 5), 15);
}

TEST_F(LegendTest, HorizontalColumnsRowsAndTheHitTestOnDrawnColumns) {
  Rec->CharWidth = 10;
  L().Alignment = laTop;
  L().Symbol.Width = 20;
  L().Symbol.WidthUnits = lcsPixels;
  auto s = AddTitled(7);  // text width 70 + blank 10 - 1 = 79; column 20 + 79 + 8 = 107
  Chart->SetBounds(0, 0, 340, 250);
  Draw();
  // (340 - 2 - 8) div 107 = 3 columns, 3 rows of 3, 3 and 1 items
  EXPECT_EQ(L().ColumnCount, 3);
  EXPECT_EQ(L().RowCount, 3);
  EXPECT_EQ(L().LastItemShown, 6);
  L().MaxNumRows = 2;
  Draw();
  EXPECT_EQ(L().LastItemShown, 5);
  const int y0 = L().ItemsTop() + 2, y1 = y0 + L().ItemHeight();
  const int left = L().Bounds.Left;
  EXPECT_EQ(L().ItemAtPoint(left + 7, y0), 0);
  EXPECT_EQ(L().ItemAtPoint(left + 107 + 1, y0), 1);
  EXPECT_EQ(L().ItemAtPoint(left + 214 + 1, y1), 5);
  EXPECT_EQ(L().ItemAtPoint(left - 1, y0), -1);
  // inverted, 5 items in 3 columns: rows 4 3 2 and 1 0; the empty bottom-right cell is -1
  for (int i = 5; i < 7; ++i) s[size_t(i)]->SetActive(false);
  L().Inverted = true;
  Draw();
  EXPECT_EQ(L().ItemAtPoint(left + 7, y0), 4);
  EXPECT_EQ(L().ItemAtPoint(left + 107 + 1, y0), 3);
  EXPECT_EQ(L().ItemAtPoint(left + 7, y1), 1);
  EXPECT_EQ(L().ItemAtPoint(left + 214 + 1, y1), -1);
}

TEST_F(LegendTest, WideTitleDoesNotShiftTheHitColumns) {
  Rec->CharWidth = 10;
  L().Alignment = laTop;
  L().Symbol.Width = 20;
  L().Symbol.WidthUnits = lcsPixels;
  AddTitled(2);
  L().Title.Text = {std::string(25, 'T')};  // 260 wide: the box is wider than its two columns
  Draw();
  ASSERT_EQ(L().ColumnCount, 2);
  const int y = L().ItemsTop() + 2;
  // the second column is drawn 107 pixels right of the first, whatever the box's width
  EXPECT_EQ(L().ItemAtPoint(L().Bounds.Left + 107 + 2, y), 1);
  EXPECT_EQ(L().ItemAtPoint(L().Bounds.Left + 100, y), 0);
}

TEST_F(LegendTest, RoomTakenFromTheChartRectangle) {
  AddTitled(3);
  struct {
    TLegendAlignment Align;
    int Margin;
    int Gap;  // pixels between the legend and the plot
  } cases[] = {{laRight, 0, 12}, {laRight, 9, 9}, {laLeft, 0, 12}, {laTop, 0, 10}, {laTop, 2, 2}, {laBottom, 0, 10}};
  for (const auto& c : cases) {
    L().Alignment = c.Align;
    L().HorizMargin = L().VertMargin = c.Margin;
    Draw();
    const TRect& r = Chart->ChartRect;
    const TRect& b = L().Bounds;
    switch (c.Align) {
      case laRight: EXPECT_EQ(b.Left - r.Right, c.Gap); break;
      case laLeft: EXPECT_EQ(r.Left - b.Right, c.Gap); break;
      case laTop: EXPECT_EQ(r.Top - b.Bottom, c.Gap); break;
      case laBottom: EXPECT_EQ(b.Top - r.Bottom, c.Gap); break;
    }
  }
  // ResizeChart off: the chart rectangle stays the whole panel
  L().ResizeChart = false;
  Draw();
  EXPECT_EQ(Chart->ChartRect, TRect(0, 0, 400, 250));
}

TEST_F(LegendTest, PlacementByTopPosAndCustomPosition) {
  L().Alignment = laTop;
  L().TopPos = 0;
  AddTitled(2);
  Draw();
  EXPECT_NEAR((L().Bounds.Left + L().Bounds.Right) / 2, 200, 1);
  L().Alignment = laRight;
  L().TopPos = 10;
  Draw();
  EXPECT_EQ(L().Bounds.Top, 25);
  const int w = L().Bounds.Width();
  L().SetCustomPosition(true);
  L().PositionUnits = muPercent;
  L().LeftPercent = 50;
  L().TopPercent = 0;
  L().Bounds = TRect(0, 0, w, 40);
  Draw();
  EXPECT_EQ(L().Bounds.Left, 200);
  EXPECT_EQ(L().Bounds.Width(), w);
  EXPECT_EQ(Chart->ChartRect, TRect(0, 0, 400, 250));  // a custom-placed legend takes no room
}

TEST_F(LegendTest, SymbolWidths) {
  L().Symbol.Squared = true;
  L().Symbol.ItemHeightSource = [] { return 17; };
  EXPECT_EQ(L().Symbol.PixelWidth(100), 12);
  L().Symbol.Squared = false;
  L().Symbol.Width = 20;
  EXPECT_EQ(L().Symbol.PixelWidth(100), 20);  // a horizontal legend: of the text width
  EXPECT_EQ(L().Symbol.PixelWidth(112), 22);  // a vertical one: of the text width + 12
  L().Symbol.Visible = false;
  EXPECT_EQ(L().Symbol.PixelWidth(100), 0);
  // copying leaves DefaultPen as it was
  TLegendSymbol other(Chart.get());
  other.DefaultPen = false;
  other.Width = 33;
  L().Symbol.Assign(&other);
  EXPECT_EQ(L().Symbol.Width, 33);
  EXPECT_TRUE(L().Symbol.DefaultPen);
}

TEST_F(LegendTest, RowHeightsAndContinuousSymbols) {
  Rec->CharHeight = 10;
  AddTitled(3);
  L().SetLegendStyle(lsSeries);
  L().VertSpacing = 2;
  Draw();
  EXPECT_EQ(L().ItemHeight(), 12);
  L().CheckBoxes = true;
  Draw();
  EXPECT_EQ(L().ItemHeight(), 19);  // max(17, 10) + 2
  L().CheckBoxes = false;
  L().VertSpacing = 0;
  L().Symbol.Continuous = true;
  Draw();
  const TRect r0 = L().Items.Item(0).SymbolRect, r1 = L().Items.Item(1).SymbolRect, r2 = L().Items.Item(2).SymbolRect;
  // the middle row reaches into both neighbours' rows (bottoms are exclusive)
  EXPECT_EQ(r0.Bottom - 1, r1.Top);
  EXPECT_EQ(r1.Bottom - 1, r2.Top);
  EXPECT_EQ(r0.Top - (L().ItemsTop() + 1 + (L().ItemHeight() + 5) / 10), 2);  // the first is inset at the top
  EXPECT_EQ(r2.Bottom - r2.Top, L().ItemHeight() + 1 - 3);                  // the last at the bottom
}

TEST_F(LegendTest, NothingToListDrawsNothingAndTakesNoRoom) {
  TLineSeries* s = AddSeries(clRed);
  s->ShowInLegend = false;
  AddSeries(clBlue)->ShowInLegend = false;
  int positions = 0;
  Chart->OnGetLegendPos = [&](TObject*, int, int&, int&, int&) { ++positions; };
  Draw();
  EXPECT_EQ(positions, 0);
  EXPECT_EQ(Chart->ChartRect, TRect(0, 0, 400, 250));
  // a hidden legend is not drawn at all
  s->ShowInLegend = true;
  L().SetVisible(false);
  Draw();
  EXPECT_EQ(positions, 0);
  L().SetVisible(true);
  Draw();
  EXPECT_EQ(positions, 1);
}

TEST_F(LegendTest, ItemsAreDrawnWithTheirPositionEventAndSeriesColours) {
  auto s = AddTitled(2, 3);
  s[1]->SetSeriesColor(clBlue);
  L().SetLegendStyle(lsSeries);
  L().FontSeriesColor = true;
  std::vector<int> seen;
  Chart->OnGetLegendPos = [&](TObject*, int i, int& X, int& Y, int&) {
    seen.push_back(i);
    X += 1000;  // the handler moves the text
    (void)Y;
  };
  Chart->OnGetLegendText = [](TObject*, TLegendStyle, int i, std::string& t) { t += i == 0 ? "!" : "?"; };
  Draw();
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  int moved = 0;
  for (const std::string& l : Rec->Log)
    if (l.rfind("text ", 0) == 0 && std::stoi(l.substr(5)) > 1000) {
      ++moved;
      EXPECT_TRUE(l.back() == '!' || l.back() == '?') << l;
    }
  EXPECT_EQ(moved, 2);
}

}  // namespace
