// The legend: which items a style lists and with which texts, check boxes, the layout of a
// pass (rows, columns, sizes, placement, the room taken from the chart rectangle) and the hit
// test. Metrics come from the recording surface: every character CharWidth wide, rows of
// CharHeight.
#include <algorithm>
#include <functional>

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

TEST_F(LegendTest, SeriesItemsNameTheirSeriesOnOneColumn) {
  auto s = AddTitled(3);
  s[0]->SetTitle("a\x06" "b");  // a separator in a title does not split the item
  s[1]->SetTitle("");
  s[1]->SetName("Curve");
  s[2]->SetTitle("");
  L().SetLegendStyle(lsSeries);
  const char* expected[] = {"a b", "Curve", "Series3"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(L().ItemText(i), expected[i]) << i;
}

TEST_F(LegendTest, SettingsRepaintOnlyWhenTheyChange) {
  struct {
    const char* Name;
    std::function<void()> Same, Other;
  } cases[] = {
      {"Alignment", [&] { L().Alignment = laRight; }, [&] { L().Alignment = laTop; }},
      {"VertSpacing", [&] { L().VertSpacing = 0; }, [&] { L().VertSpacing = -1; }},
      {"Inverted", [&] { L().Inverted = false; }, [&] { L().Inverted = true; }},
      {"Symbol.Width", [&] { L().Symbol.Width = 20; }, [&] { L().Symbol.Width = 25; }},
      {"Symbol.Squared", [&] { L().Symbol.Squared = false; }, [&] { L().Symbol.Squared = true; }},
      {"FirstValue", [&] { L().SetFirstValue(0); }, [&] { L().SetFirstValue(2); }},
  };
  for (const auto& c : cases) {
    Rec->BufferOutdated = false;
    c.Same();
    EXPECT_FALSE(Rec->BufferOutdated) << c.Name;
    c.Other();
    EXPECT_TRUE(Rec->BufferOutdated) << c.Name;
  }
  // a title line added repaints
  Rec->BufferOutdated = false;
  L().Title.Text.Add("Heading");
  EXPECT_TRUE(Rec->BufferOutdated);
  // copying a legend copies the values, not the chart they repaint
  TChart other(nullptr);
  other.Legend.Assign(&L());
  EXPECT_EQ(other.Legend.Alignment, laTop);
  EXPECT_EQ(other.Legend.Symbol.Width, 25);
  EXPECT_EQ(other.Legend.Title.Text.Count(), 1);
  Rec->BufferOutdated = false;
  other.Legend.VertSpacing = 7;
  EXPECT_FALSE(Rec->BufferOutdated);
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
  L().Title.Text.Add(std::string(25, 'T'));  // 260 wide: the box is wider than its two columns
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

// A recording surface that keeps the brush and whether the pen in force is hidden, and marks
// rectangles drawn with a clear brush.
class TSymbolCanvas : public TStateRecordingCanvas {
public:
  void ApplyPen(const TChartPen& P, TColor C) override {
    TRecordingCanvas::ApplyPen(P, C);
    Pen.Kind = P.Visible() && P.Style() != psClear ? 0 : 3;
  }
  void DrawRectangle(const TRect& R) override {
    TRecordingCanvas::DrawRectangle(R);
    if (Clear) Log.back() += " clear";
  }
};

TEST_F(LegendTest, EveryDrawnItemIsHitWhereItsTextIs) {
  Rec->CharWidth = 10;
  struct {
    const char* Name;
    TLegendAlignment Align;
    int Items, Shown;
    bool Checks, Inverted;
    std::string Title;
  } cases[] = {
      {"top", laTop, 7, 7, false, false, ""},
      {"bottom", laBottom, 7, 7, false, false, ""},
      {"check boxes", laTop, 5, 5, true, false, ""},
      {"inverted", laTop, 7, 5, false, true, ""},
      {"wide title", laTop, 2, 2, false, false, std::string(30, 'T')},
      {"right", laRight, 6, 6, true, true, ""},
  };
  for (const auto& c : cases) {
    Chart = std::make_unique<TChart>(nullptr);
    SetUp();
    Rec->CharWidth = 10;
    auto s = AddTitled(c.Items);
    for (int i = c.Shown; i < c.Items; ++i) s[size_t(i)]->SetActive(false);
    L().Alignment = c.Align;
    L().SetLegendStyle(lsSeries);
    L().CheckBoxes = c.Checks;
    L().Inverted = c.Inverted;
    L().Symbol.Width = 20;
    L().Symbol.WidthUnits = lcsPixels;
    if (!c.Title.empty()) L().Title.Text.Add(c.Title);
    Chart->SetBounds(0, 0, 340, 250);
    Draw();
    int texts = 0;
    for (const std::string& e : Rec->Log) {
      if (e.rfind("text ", 0) != 0 || e.back() == 'T') continue;
      int x = 0, y = 0;
      char title[32] = {};
      ASSERT_EQ(std::sscanf(e.c_str(), "text %d %d %31s", &x, &y, title), 3) << e;
      const int item = title[6] - 'a';  // the series' index, also its item
      EXPECT_EQ(L().ItemAtPoint(x + 1, y + 1), item) << c.Name << ": " << e;
      ++texts;
    }
    EXPECT_EQ(texts, c.Shown) << c.Name;
  }
}

TEST_F(LegendTest, SymbolWidthInPercentOfTheTexts) {
  Rec->CharWidth = 1;
  AddTitled(2, 100);  // text width 100 + blank 1 - 1
  L().SetLegendStyle(lsSeries);
  L().Symbol.Width = 20;
  struct {
    TLegendAlignment Align;
    int Pixels;
  } cases[] = {{laTop, 20}, {laRight, 22}};  // of 100, and of 100 + 12
  for (const auto& c : cases) {
    L().Alignment = c.Align;
    Draw();
    EXPECT_EQ(L().SymbolPixels, c.Pixels) << c.Align;
  }
}

TEST_F(LegendTest, PagedChartListsThePointsOfItsPage) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i < 10; ++i) s->AddPointXY(i, i, "p" + std::to_string(i));
  L().SetLegendStyle(lsValues);
  L().TextStyle = ltsPlain;
  TChartPage& pages = Chart->Pages;
  pages.SetMaxPointsPerPage(4);  // 3 pages
  auto drawn = [&] {
    std::vector<std::string> t;
    for (const std::string& e : Rec->Log)
      if (e.rfind("text ", 0) == 0) t.push_back(e.substr(e.rfind(' ') + 1));
    return t;
  };
  struct {
    int Current, First, Last;
    std::vector<std::string> Texts;
  } cases[] = {{3, 8, 9, {"p8", "p9"}}, {2, 4, 7, {"p4", "p5", "p6", "p7"}}, {1, 0, 3, {"p0", "p1", "p2", "p3"}}};
  for (const auto& c : cases) {
    pages.SetCurrent(c.Current);
    Rec->Log.clear();
    Draw();
    EXPECT_EQ(L().FirstValue(), c.First) << c.Current;
    EXPECT_EQ(L().LastItemShown, c.Last) << c.Current;
    EXPECT_EQ(drawn(), c.Texts) << c.Current;
  }
  // without CurrentPage the legend keeps its own first item
  L().CurrentPage = false;
  L().SetFirstValue(1);
  Draw();
  EXPECT_EQ(L().FirstValue(), 1);
  EXPECT_EQ(L().LastItemShown, 9);
  // a legend of series on a paged chart starts at its first item
  AddSeries(clBlue);
  L().SetLegendStyle(lsSeries);
  Draw();
  EXPECT_EQ(L().FirstValue(), 0);
  // the page number is cut to the pages there are; a negative page size is refused
  pages.SetCurrent(0);
  EXPECT_EQ(pages.Current(), 1);
  pages.SetCurrent(99);
  EXPECT_EQ(pages.Current(), 3);
  try {
    pages.SetMaxPointsPerPage(-1);
    FAIL();
  } catch (const ChartException& e) {
    EXPECT_EQ(std::string(e.what()), chartmsg::MaxPointsPerPage);
  }
  EXPECT_EQ(pages.MaxPointsPerPage(), 4);
  // larger pages: the current page comes down to the last one there is
  pages.SetMaxPointsPerPage(5);
  EXPECT_EQ(pages.Current(), 2);
}

TEST_F(LegendTest, TaggedItemTextsAreMeasuredAndDrawnAsRuns) {
  Rec->CharWidth = 6;
  auto s = AddTitled(2);
  s[0]->SetTitle("<B>ab</B>c");
  s[1]->SetTitle("d&lt;e");
  L().SetLegendStyle(lsSeries);
  L().TextFormat = ttfHtml;
  L().Title.Text.Add("<I>Ti</I>tle");
  L().Title.TextFormat = ttfHtml;
  Draw();
  // the widest item is the three characters of the first, not its nine with the tags
  EXPECT_EQ(L().TextColumnWidths[0], 18);
  std::vector<std::string> texts;
  for (const std::string& e : Rec->Log)
    if (e.rfind("text ", 0) == 0) texts.push_back(e.substr(e.find(' ', e.find(' ', 5) + 1) + 1));
  EXPECT_EQ(texts, (std::vector<std::string>{"Ti", "tle", "ab", "c", "d<e"}));
  // the plain format draws the tags as they stand
  L().TextFormat = ttfNormal;
  Draw();
  EXPECT_EQ(L().TextColumnWidths[0], 60);
}

TEST_F(LegendTest, GradientOfTheLegendBoxAndItsDefaults) {
  AddTitled(2);
  L().SetLegendStyle(lsSeries);
  TPlotGradient* g = L().Gradient();
  ASSERT_NE(dynamic_cast<TChartLegendGradient*>(g), nullptr);
  EXPECT_FALSE(g->Visible());
  EXPECT_EQ(g->Direction(), gdRightLeft);
  EXPECT_EQ(g->StartColor(), TColor(0xC0C0C0));
  EXPECT_EQ(g->EndColor(), clWhite);
  Draw();
  for (const std::string& e : Rec->Log) EXPECT_NE(e.rfind("gradient", 0), 0u) << e;
  g->SetVisible(true);
  Rec->Log.clear();
  Draw();
  const TRect& b = L().Bounds;
  const std::string box = std::to_string(b.Left) + " " + std::to_string(b.Top) + " " + std::to_string(b.Right) +
                          " " + std::to_string(b.Bottom);
  EXPECT_NE(std::find(Rec->Log.begin(), Rec->Log.end(), "gradient " + box + " C0C0C0 FFFFFF 3 50"), Rec->Log.end());
}

TEST_F(LegendTest, SymbolRectangleWithShadowGradientAndClearPen) {
  auto owned = std::make_unique<TSymbolCanvas>();
  TSymbolCanvas* c = owned.get();
  Chart->SetCanvas3D(std::move(owned));
  TLegendSymbol& sym = L().Symbol;
  sym.Shadow.SetVisible(false);
  sym.DefaultPen = false;
  struct {
    bool Pen, Gradient;
    std::vector<std::string> Log;
  } cases[] = {
      {true, false, {"pen 000000 1", "rect 10 10 30 20"}},
      {false, false, {"pen none 1", "rect 10 10 31 21"}},  // no outline: the fill reaches the edges
      {true, true, {"pen 000000 1", "gradient 10 10 30 20 FFFFFF 0000FF 0 50", "rect 10 10 30 20 clear"}},
      {false, true, {"pen none 1", "gradient 10 10 30 20 FFFFFF 0000FF 0 50"}},  // nothing over it
  };
  for (const auto& k : cases) {
    sym.Pen.SetVisible(k.Pen);
    sym.Gradient.SetVisible(k.Gradient);
    c->Log.clear();
    sym.DrawSymbolRect(clRed, TRect(10, 10, 30, 20));
    EXPECT_EQ(c->Log, k.Log);
    if (k.Gradient) {
      EXPECT_EQ(sym.Gradient.EndColor(), clRed);  // the item's colour ends the gradient
    }
  }
  // the shadow goes first: its first fading line lies along the bottom, moved right by 3
  sym.Gradient.SetVisible(false);
  sym.Pen.SetVisible(true);
  sym.Shadow.SetVisible(true);
  c->Log.clear();
  sym.DrawSymbolRect(clRed, TRect(10, 10, 30, 20));
  ASSERT_FALSE(c->Log.empty());
  EXPECT_NE(std::find(c->Log.begin(), c->Log.end(), "line 13 20 30 20"), c->Log.end());
  EXPECT_EQ(c->Log.back(), "rect 10 10 30 20");
  // a series without a symbol of its own draws its box through the legend symbol
  auto* plain = new TChartSeries(Chart.get());
  plain->SetSeriesColor(clLime);
  plain->SetParentChart(Chart.get());
  c->Log.clear();
  plain->DrawLegendSymbol(-1, TRect(10, 10, 30, 20));
  EXPECT_NE(std::find(c->Log.begin(), c->Log.end(), "line 13 20 30 20"), c->Log.end());
  EXPECT_EQ(c->Brush, clLime);
}

TEST_F(LegendTest, UserItemTextsStayFromPassToPass) {
  AddTitled(2);
  L().SetLegendStyle(lsSeries);
  Draw();
  ASSERT_TRUE(L().Items.Has(1));
  L().Items.Item(1).SetText(L().Items.Item(1).Text);  // the same text changes nothing
  EXPECT_FALSE(L().Items.Customised);
  L().Items.Item(1).SetText("mine");
  EXPECT_TRUE(L().Items.Customised);
  Rec->Log.clear();
  Draw();
  std::vector<std::string> texts;
  for (const std::string& e : Rec->Log)
    if (e.rfind("text ", 0) == 0) texts.push_back(e.substr(e.rfind(' ') + 1));
  EXPECT_EQ(texts, (std::vector<std::string>{"SSSSSSa", "mine"}));
}

}  // namespace
