// The chart control: titles and the room they take, the order of titles and legend, walls,
// the click test and what a press does, free series colours.
#include <algorithm>

#include "tests/chart/chart_fixture.h"

namespace {

class ChartControlTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    Rec = Record();
    Chart->SetMarginUnits(muPixels);
    Chart->SetMarginLeft(0);
    Chart->SetMarginTop(0);
    Chart->SetMarginRight(0);
    Chart->SetMarginBottom(0);
    Chart->SetBevelOuter(TBevelCut::bvNone);
    Chart->SetView3D(false);
  }
  void Draw() {
    Rec->Log.clear();
    Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  }
  // The y of the first text written with this string, or -1.
  int TextY(const std::string& Text) const {
    for (const std::string& l : Rec->Log) {
      if (l.rfind("text ", 0) != 0 || l.size() < Text.size() || l.compare(l.size() - Text.size(), Text.size(), Text) != 0)
        continue;
      const size_t a = l.find(' ', 5);
      return std::stoi(l.substr(a + 1));
    }
    return -1;
  }
  size_t TextOrder(const std::string& Text) const {
    for (size_t i = 0; i < Rec->Log.size(); ++i)
      if (Rec->Log[i].rfind("text ", 0) == 0 && Rec->Log[i].find(Text) != std::string::npos) return i;
    return std::string::npos;
  }
  // Presses zoom with the right button here (the left one needs a window to capture the mouse).
  void Press(int X, int Y) {
    Chart->Zoom.MouseButton = mbRight;
    Chart->AllowPanning = pmNone;
    Chart->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(X, Y));
  }
  TRecordingCanvas* Rec = nullptr;
};

TEST_F(ChartControlTest, TitlesTakeTheirRowsFromTheChartRectangle) {
  Chart->AxisVisible = false;
  Chart->Legend.SetVisible(false);
  Chart->Title.Text = {"Top"};
  Chart->SubTitle.Text = {"Sub"};
  Chart->Foot.Text = {"F0", "F1"};
  AddSeries(clRed)->AddPointXY(0, 0);
  Draw();
  // rows of 10: Title at 0, SubTitle below it after the 5-pixel margin
  EXPECT_EQ(TextY("Top"), 0);
  EXPECT_EQ(TextY("Sub"), 15);
  EXPECT_EQ(Chart->ChartRect.Top, 30);
  // the foot's line 0 is the lowest
  EXPECT_EQ(TextY("F0"), 240);
  EXPECT_EQ(TextY("F1"), 230);
  EXPECT_EQ(Chart->ChartRect.Bottom, 250 - 5 - 20);
  // a hidden title takes nothing
  Chart->SubTitle.SetVisible(false);
  Draw();
  EXPECT_EQ(TextY("Sub"), -1);
  EXPECT_EQ(Chart->ChartRect.Top, 15);
}

TEST_F(ChartControlTest, LegendBesideIsLaidOutBeforeTheTitlesAndAboveAfterThem) {
  Chart->AxisVisible = false;
  Chart->Title.Text = {"Heading"};
  for (const char* t : {"one", "two"}) {
    TLineSeries* s = AddSeries(clRed);
    s->SetTitle(t);
  }
  Chart->Legend.Alignment = laLeft;
  Draw();
  EXPECT_LT(TextOrder("one"), TextOrder("Heading"));
  // a left legend starts at the top of the drawing area, beside the title row
  Chart->Legend.Alignment = laTop;
  Draw();
  EXPECT_GT(TextOrder("one"), TextOrder("Heading"));
  EXPECT_GE(Chart->Legend.Bounds.Top, 10 + 5);  // below the title
}

TEST_F(ChartControlTest, BackWallOnlyWithWalls) {
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(0, 0);
  s->AddPointXY(1, 1);
  Chart->AxisVisible = false;
  Chart->Legend.SetVisible(false);
  Chart->View3DWalls = true;
  Draw();
  const std::string wall = "rect 0 0 401 251";
  EXPECT_NE(std::find(Rec->Log.begin(), Rec->Log.end(), wall), Rec->Log.end());
  Chart->SetWalls3D(false);
  Draw();
  EXPECT_EQ(std::find(Rec->Log.begin(), Rec->Log.end(), wall), Rec->Log.end());
  // EndPosition shortens it from below, StartPosition from above
  Chart->SetWalls3D(true);
  Chart->BackWall.StartPosition = 10;
  Chart->BackWall.EndPosition = 50;
  Draw();
  EXPECT_NE(std::find(Rec->Log.begin(), Rec->Log.end(), "rect 0 25 401 125"), Rec->Log.end());
}

TEST_F(ChartControlTest, EmptyChartShowsItsAxesAndWall) {
  Chart->Legend.SetVisible(false);
  Chart->View3DWalls = true;
  Draw();
  // no series: the axes count as used, so both standard axes and the back wall are drawn
  EXPECT_TRUE(Chart->LeftAxis()->AxisVisibleNow);
  EXPECT_TRUE(Chart->BottomAxis()->AxisVisibleNow);
  int lines = 0;
  for (const std::string& l : Rec->Log) lines += l.rfind("line ", 0) == 0;
  EXPECT_GE(lines, 2);
  bool wall = false;
  for (const std::string& l : Rec->Log) wall |= l.rfind("rect ", 0) == 0;
  EXPECT_TRUE(wall);
}

TEST_F(ChartControlTest, ClickTestAndPressDispatch) {
  Chart->Legend.SetVisible(false);
  Chart->Title.Text = {"Heading"};
  Draw();
  // no series: the plot is no part; a press there reaches OnClickBackground but starts no zoom
  int background = 0;
  Chart->OnClickBackground = [&](TCustomChart*, TMouseButton, TShiftState, int, int) { ++background; };
  EXPECT_EQ(Chart->PartAt(200, 150).Part, cpNone);
  Press(200, 150);
  EXPECT_EQ(background, 1);
  EXPECT_FALSE(Chart->Zoom.Active);
  EXPECT_EQ(Chart->PartAt((Chart->Title.Bounds.Left + Chart->Title.Bounds.Right) / 2, Chart->Title.Bounds.Top + 2).Part,
            cpTitle);

  // a series with points: a press on a point is the series'; a handler that keeps the cancel
  // flag set stops the zoom, one that clears it lets the zoom start
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i <= 10; ++i) s->AddPointXY(i, i);
  Draw();
  const int x = s->PointScreenX(5), y = s->PointScreenY(5);
  const TChartClickedPartInfo hit = Chart->PartAt(x, y);
  EXPECT_EQ(hit.Part, cpSeries);
  EXPECT_EQ(hit.Series, s);
  EXPECT_EQ(hit.PointIndex, 5);
  bool clearFlag = false;
  int clicks = 0;
  Chart->OnClickSeries = [&](TCustomChart* c, TChartSeries*, int i, TMouseButton, TShiftState, int, int) {
    EXPECT_EQ(i, 5);
    ++clicks;
    if (clearFlag) c->CancelMouse = false;
  };
  Press(x, y);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Chart->Zoom.Active);
  clearFlag = true;
  Press(x, y);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(Chart->Zoom.Active);
  Chart->Perform(WM_RBUTTONUP, 0, MAKELPARAM(x, y));
  // the background needs an active series
  EXPECT_EQ(Chart->PartAt(Chart->ChartRect.Left + 20, Chart->ChartRect.Top + 5).Part, cpChartRect);
}

TEST_F(ChartControlTest, FreeColoursAvoidThePanelAndTheBackWall) {
  Chart->SetColor(clYellow);
  Chart->BackWall.Color = clAqua;
  EXPECT_FALSE(Chart->IsFreeSeriesColor(clYellow, true, nullptr));
  EXPECT_FALSE(Chart->IsFreeSeriesColor(clAqua, true, nullptr));
  EXPECT_TRUE(Chart->IsFreeSeriesColor(clAqua, false, nullptr));
  AddSeries(clRed);
  EXPECT_FALSE(Chart->IsFreeSeriesColor(clRed, false, nullptr));
}

}  // namespace

namespace {

TEST(BackImage, PlacesOfEachMode) {
  const TRect r(10, 20, 110, 70);  // 100 x 50
  bool clip = true;
  EXPECT_EQ(BackImagePlaces(pbmStretch, 30, 20, r, 0, 0, &clip), std::vector<TRect>{r});
  EXPECT_FALSE(clip);
  const std::vector<TRect> tiles = BackImagePlaces(pbmTile, 30, 20, r, 0, 0, &clip);
  EXPECT_TRUE(clip);
  ASSERT_EQ(tiles.size(), 4u * 3u);  // 4 columns (the last cut by the clip), 3 rows
  EXPECT_EQ(tiles[0], TRect(10, 20, 40, 40));
  EXPECT_EQ(tiles[4], TRect(10, 40, 40, 60));
  EXPECT_EQ(BackImagePlaces(pbmCenter, 30, 20, r, 0, 0, nullptr), std::vector<TRect>{TRect(45, 35, 75, 55)});
  EXPECT_EQ(BackImagePlaces(pbmCustom, 30, 20, r, 5, -3, nullptr), std::vector<TRect>{TRect(15, 17, 45, 37)});
  EXPECT_TRUE(BackImagePlaces(pbmTile, 0, 20, r, 0, 0, nullptr).empty());
}

struct TListener : IPlotEventListener {
  std::vector<int> Seen;
  bool Cancel = false;
  void PlotEvent(TPlotEvent& E) override {
    if (auto* m = dynamic_cast<TPlotMouseEvent*>(&E)) {
      Seen.push_back(m->Event);
      if (Cancel) E.Sender->CancelMouse = true;
    } else if (dynamic_cast<TPlotView3DEvent*>(&E)) {
      Seen.push_back(100);
    }
  }
};

TEST_F(ChartTest, ListenersHearMouseAndThreeDAndCanStopARound) {
  TListener a, b;
  Chart->Listeners = {&a, &b};
  Chart->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
  Chart->Perform(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(11, 10));
  Chart->Perform(WM_RBUTTONUP, 0, MAKELPARAM(11, 10));
  EXPECT_EQ(a.Seen, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(b.Seen, a.Seen);
  Chart->SetView3D(!Chart->View3D());
  EXPECT_EQ(b.Seen.back(), 100);
  // the first listener takes the press: the second does not hear it, nor does the chart zoom
  a.Cancel = true;
  Chart->Zoom.MouseButton = mbRight;
  Chart->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(a.Seen.back(), 0);
  EXPECT_EQ(b.Seen.back(), 100);
  EXPECT_FALSE(Chart->Zoom.Active);
}

TEST_F(ChartTest, PictureOfTheChartKeepsTheBufferSetting) {
  Chart->SetColor(clNone);  // the panel leaves the picture's own fill
  Chart->Legend.SetVisible(false);
  Chart->AxisVisible = false;
  HBITMAP bmp = Chart->ChartPicture(TRect(0, 0, 40, 30), clRed);
  ASSERT_NE(bmp, nullptr);
  EXPECT_TRUE(Chart->Canvas3D()->DrawsToBuffer());
  BITMAP info{};
  GetObject(ToObj(bmp), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 40);
  const auto* px = static_cast<const uint32_t*>(info.bmBits);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[15 * 40 + 20] & 0xFFFFFF, 0xFF0000u);  // red as stored: 0x00RRGGBB
  DeleteObject(ToObj(bmp));
}

}  // namespace

namespace {

TEST_F(ChartTest, MarkItemsGiveTextsAndHideMarks) {
  TRecordingCanvas* rec = Record();
  Chart->Legend.SetVisible(false);
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i < 3; ++i) s->AddPointXY(i, 10 + i);
  Chart->AxisVisible = false;  // no axis labels among the texts
  s->Marks->Visible = true;
  s->Marks->Style = smsValue;
  s->Marks->MarkItem(1).Text = {"first", "second"};
  s->Marks->MarkItem(2).Visible = false;
  EXPECT_EQ(s->MarkText(0), "10");
  EXPECT_EQ(s->MarkText(1), "first\r\nsecond");
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  auto has = [&](const std::string& t) {
    for (const std::string& l : rec->Log)
      if (l.rfind("text ", 0) == 0 && l.size() >= t.size() && l.compare(l.size() - t.size(), t.size(), t) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(" first"));
  EXPECT_TRUE(has(" second"));
  EXPECT_FALSE(has(" 12"));  // point 2's mark is hidden by its item
  // reset keeps stored items only
  s->Marks->ResetPositions();
  EXPECT_TRUE(s->Marks->Items.empty());
}

}  // namespace
