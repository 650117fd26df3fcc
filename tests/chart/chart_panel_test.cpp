// The chart panel's window: rounded corners, a double click that cancels the press, and the
// older "BackColor" of stored layouts; the axis panel's pages, bounds per axis and end offsets.
#include "classlib/streaming.h"
#include "tests/chart/chart_fixture.h"

namespace {

class ChartWindowTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 600, 400);
    Chart->SetParent(Form.get());
    Chart->SetBounds(0, 0, 500, 300);
    Form->Show();
  }
  void TearDown() override {
    Chart->SetParent(nullptr);
    Form.reset();
    ChartTest::TearDown();
  }
  // Whether the window's region holds the point (true without a region).
  bool InRegion(int X, int Y) {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(Chart->Handle(), r);
    const bool in = kind == ERROR || PtInRegion(r, X, Y);
    DeleteObject(ToObj(r));
    return in;
  }
  std::unique_ptr<TForm> Form;
};

TEST_F(ChartWindowTest, BorderRoundGivesTheWindowRoundedCorners) {
  ASSERT_TRUE(Chart->HandleAllocated());
  EXPECT_TRUE(InRegion(0, 0));
  Chart->SetBorderRound(20);
  EXPECT_FALSE(InRegion(1, 1));      // the corner is cut away
  EXPECT_TRUE(InRegion(250, 150));   // the middle stays
  EXPECT_TRUE(InRegion(250, 0));     // so does the middle of an edge
  // a resize keeps the corners at the new size
  Chart->SetBounds(0, 0, 300, 200);
  EXPECT_FALSE(InRegion(298, 198));
  EXPECT_TRUE(InRegion(290, 100));
  Chart->SetBorderRound(0);
  EXPECT_TRUE(InRegion(1, 1));
}

TEST_F(ChartWindowTest, DoubleClickHandlerThatCancelsStopsThePressQuietly) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i <= 100; ++i) s->AddPointXY(i, i);
  Chart->BottomAxis()->FixRange(0, 100);
  Chart->LeftAxis()->FixRange(0, 100);
  Record();
  Chart->DrawTo(nullptr, TRect(0, 0, 500, 300));
  const TRect r = Chart->ChartRect;
  const LPARAM at = MAKELPARAM(r.Left + 50, r.Top + 50);
  bool cancel = true;
  int clicks = 0;
  Chart->OnDblClick = [&](TObject*) {
    ++clicks;
    Chart->CancelMouse = cancel;
  };
  // through the window's own dispatch: the silent abort is no error
  SendMessageA(Chart->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Chart->Zoom.Active);  // the press never reached the zoom
  SendMessageA(Chart->Handle(), WM_LBUTTONUP, 0, at);
  // a handler that lets it go on: the press starts a zoom as any press does
  cancel = false;
  SendMessageA(Chart->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(Chart->Zoom.Active);
  SendMessageA(Chart->Handle(), WM_LBUTTONUP, 0, at);
  EXPECT_FALSE(Chart->Zoom.Active);
}

class TLayoutRoot : public TComponent {
 public:
  using TComponent::TComponent;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) override {
    for (TComponent* c : ComponentList()) Proc(c);
  }
};

TEST_F(ChartTest, BackColorOfOlderLayoutsSetsTheBackWall) {
  RegisterChartClasses();
  TLayoutRoot root;
  root.SetName("Form1");
  auto* chart = new TChart(&root);
  chart->SetName("Chart1");
  const std::string text = WriteComponentText(&root);
  EXPECT_EQ(text.find("BackColor"), std::string::npos);  // never written
  const size_t at = text.find("Chart1 : TChart {");
  ASSERT_NE(at, std::string::npos) << text;
  struct Case {
    std::string Value;
    TColor Colour;
  } cases[] = {{"clRed", clRed}, {"255", TColor(255)}, {"$00FF00", TColor(0x00FF00)}};
  for (const Case& c : cases) {
    std::string t = text;
    t.insert(at + 17, "\n    BackColor = " + c.Value);
    TLayoutRoot back;
    ReadComponentText(&back, t, TLayoutBindings());
    auto* read = dynamic_cast<TChart*>(back.FindComponent("Chart1"));
    ASSERT_TRUE(read) << c.Value;
    EXPECT_EQ(read->BackWall.Color, c.Colour) << c.Value;
  }
  // a name that is no colour is refused with the property named
  std::string t = text;
  t.insert(at + 17, "\n    BackColor = clNoSuchColour");
  TLayoutRoot bad;
  try {
    ReadComponentText(&bad, t, TLayoutBindings());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("BackColor"), std::string::npos) << e.Message();
  }
}

TEST_F(ChartTest, OlderLayoutPropertiesGoToTheirNewPlaces) {
  RegisterChartClasses();
  TLayoutRoot root;
  root.SetName("Form1");
  auto* chart = new TChart(&root);
  chart->SetName("Chart1");
  const int margins[4] = {5, 10, 5, 10};
  std::copy(margins, margins + 4, chart->PrintMargins);
  std::string text = WriteComponentText(&root);
  EXPECT_NE(text.find("PrintMargins"), std::string::npos) << text;  // not all 15: stored
  const size_t at = text.find("Chart1 : TChart {");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 17,
              "\n    AllowZoom = False\n    AnimatedZoom = True"
              "\n    AnimatedZoomSteps = 4\n    MaxPointsPerPage = 3\n    ScaleLastPage = False");
  TLayoutRoot back;
  ReadComponentText(&back, text, TLayoutBindings());
  auto* r = dynamic_cast<TChart*>(back.FindComponent("Chart1"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(std::equal(margins, margins + 4, r->PrintMargins));
  EXPECT_FALSE(r->Zoom.Allow);
  EXPECT_TRUE(r->Zoom.Animated);
  EXPECT_EQ(r->Zoom.AnimatedSteps, 4);
  EXPECT_EQ(r->Pages.MaxPointsPerPage(), 3);
  EXPECT_FALSE(r->Pages.ScaleLastPage());
  // written again, only PrintMargins of them is there
  const std::string again = WriteComponentText(&back);
  EXPECT_NE(again.find("PrintMargins"), std::string::npos);
  for (const char* old : {"AllowZoom", "AnimatedZoom", "MaxPointsPerPage", "ScaleLastPage"})
    EXPECT_EQ(again.find(old), std::string::npos) << old;
  // all 15: not stored
  std::fill(chart->PrintMargins, chart->PrintMargins + 4, 15);
  EXPECT_EQ(WriteComponentText(&root).find("PrintMargins"), std::string::npos);
}

TEST_F(ChartTest, PagesShowPartsOfTheFullestSeries) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i < 10; ++i) s->AddPointXY(i * 10, i);
  TChartAxis* b = Chart->BottomAxis();
  EXPECT_EQ(Chart->PageCount(), 1);  // no paging
  Chart->Pages.SetMaxPointsPerPage(4);
  EXPECT_EQ(Chart->PageCount(), 3);
  int changes = 0;
  Chart->OnPageChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Chart->Pages);
    ++changes;
  };
  struct Case {
    int Write, Current;
    int32_t First, Last;
    double Min, Max;
  } cases[] = {
      {2, 2, 4, 7, 40, 70},
      {3, 3, 8, 9, 80, 90},  // the short last page
      {0, 1, 0, 3, 0, 30},   // cut to the pages there are
      {99, 3, 8, 9, 80, 90},
  };
  for (const Case& c : cases) {
    Chart->Pages.SetCurrent(c.Write);
    EXPECT_EQ(Chart->Pages.Current(), c.Current) << c.Write;
    int32_t first = 0, last = 0;
    Chart->SeriesPageRange(s, first, last);
    EXPECT_EQ(first, c.First) << c.Write;
    EXPECT_EQ(last, c.Last) << c.Write;
    EXPECT_EQ(Chart->SeriesBound(b, true), c.Min) << c.Write;
    EXPECT_EQ(Chart->SeriesBound(b, false), c.Max) << c.Write;
  }
  EXPECT_EQ(changes, 4);  // 1 to 2, to 3, to 1, to 3
  // without ScaleLastPage the last page keeps the width of four points: 80 + 4 * 10 / 2
  Chart->Pages.SetScaleLastPage(false);
  EXPECT_EQ(Chart->SeriesBound(b, false), 100);
  // the value axis: all values, or with AutoScale those of the page
  TChartAxis* l = Chart->LeftAxis();
  EXPECT_EQ(Chart->SeriesBound(l, true), 0);
  Chart->Pages.SetAutoScale(true);
  EXPECT_EQ(Chart->SeriesBound(l, true), 8);
  EXPECT_EQ(Chart->SeriesBound(l, false), 9);
  // fewer pages pull the current one back
  Chart->Pages.SetMaxPointsPerPage(5);
  EXPECT_EQ(Chart->Pages.Current(), 2);
  try {
    Chart->Pages.SetMaxPointsPerPage(-1);
    ADD_FAILURE() << "no exception";
  } catch (const ChartException& e) {
    EXPECT_EQ(e.Message(), "MaxPointsPerPage must be >= 0");
  }
  EXPECT_EQ(Chart->Pages.MaxPointsPerPage(), 5);
}

TEST_F(ChartTest, BoundsPerAxisCountActiveSeriesAndThreeDPercentIsChecked) {
  TLineSeries* a = AddSeries(clRed);
  a->AddPointXY(0, 0);
  a->AddPointXY(1, 10);
  TLineSeries* b = AddSeries(clBlue);
  b->AddPointXY(0, -5);
  b->AddPointXY(1, 3);
  TLineSeries* off = AddSeries(clGreen);
  off->AddPointXY(0, 100);
  off->SetActive(false);
  TChartAxis* l = Chart->LeftAxis();
  EXPECT_EQ(Chart->SmallestYOn(l), -5);
  EXPECT_EQ(Chart->LargestYOn(l), 10);
  EXPECT_EQ(Chart->FullestSeriesOnAxis(l), a);
  // an axis without active series scales from the inactive ones shown on it
  a->SetActive(false);
  b->SetActive(false);
  EXPECT_EQ(Chart->LargestYOn(l), 100);
  for (int bad : {0, 101}) {
    try {
      Chart->SetChart3DPercent(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "3D effect percent must be between 1 and 100");
    }
  }
  EXPECT_EQ(Chart->Chart3DPercent(), 15);
}

// MinimumOffset and MaximumOffset keep pixels free at the ends of an automatic axis.
TEST_F(ChartTest, AxisOffsetsKeepTheSeriesEndsInside) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i <= 10; ++i) s->AddPointXY(i, i);
  Chart->Legend.SetVisible(false);
  Record();
  TChartAxis* b = Chart->BottomAxis();
  TChartAxis* l = Chart->LeftAxis();
  b->MinimumOffset = 20;
  b->MaximumOffset = 10;
  l->MinimumOffset = 15;
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  EXPECT_NEAR(s->PointScreenX(0), b->IStartPos + 20, 1);
  EXPECT_NEAR(s->PointScreenX(10), b->IEndPos - 10, 1);
  EXPECT_NEAR(s->PointScreenY(0), l->IEndPos - 15, 1);
  EXPECT_NEAR(s->PointScreenY(10), l->IStartPos, 1);
  // on an inverted axis the offsets change ends with the values
  b->Inverted = true;
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  EXPECT_NEAR(s->PointScreenX(0), b->IEndPos - 20, 1);
  EXPECT_NEAR(s->PointScreenX(10), b->IStartPos + 10, 1);
}

TEST_F(ChartTest, AutomaticEndsAndUndoZoomBringsThemBack) {
  TChartAxis& a = *Chart->LeftAxis();
  a.SetAutomaticMinimum(false);
  EXPECT_FALSE(a.Automatic());
  EXPECT_TRUE(a.AutomaticMaximum);
  a.SetAutomaticMinimum(true);  // the other end follows too: automatic again
  EXPECT_TRUE(a.Automatic());
  a.SetAutomaticMaximum(false);
  a.SetAutomatic(true);  // both ends with it
  EXPECT_TRUE(a.AutomaticMinimum && a.AutomaticMaximum);
  a.SetZPosition(0);
  EXPECT_EQ(a.ZPosition(), 0.01);
  EXPECT_EQ(Chart->TopAxis()->ZPosition(), 100);

  // a zoom fixes automatic axes; undoing it makes them automatic again with their old ends
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i <= 10; ++i) s->AddPointXY(i, i * i);
  Record();
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  EXPECT_EQ(a.Maximum(), 100);
  Chart->ZoomToValues(0, 1, 2, 3, 60, 40, 0, 1);  // ends given the wrong way round
  EXPECT_FALSE(a.Automatic());
  EXPECT_EQ(a.Minimum(), 40);
  EXPECT_EQ(a.Maximum(), 60);
  Chart->UndoZoom();
  EXPECT_TRUE(a.Automatic() && a.AutomaticMinimum && a.AutomaticMaximum);
  EXPECT_EQ(a.Minimum(), 0);
  EXPECT_EQ(a.Maximum(), 100);
}

TEST_F(ChartTest, ChartCopiesAnotherChartsSettings) {
  TChart other(nullptr);
  other.SetMarginUnits(muPixels);
  other.SetMarginLeft(66);
  other.SetBorderRound(7);
  other.Zoom.Allow = false;
  other.AllowPanning = pmVertical;
  other.Title.Text = {"Полёт"};
  other.PrintMargins[1] = 10;
  other.Pages.SetMaxPointsPerPage(50);
  other.LeftAxis()->FixRange(-3, 30);
  other.LeftAxis()->Title.Caption = "Высота";
  for (int i = 0; i < 3; ++i) other.CustomAxes.Add()->PositionPercent = -60.0 * (i + 1);
  Chart->CustomAxes.Add();
  for (int i = 0; i < 5; ++i) Chart->CustomAxes.Add();  // more than the other has: trimmed
  Chart->Assign(&other);
  EXPECT_EQ(Chart->MarginUnits(), muPixels);
  EXPECT_EQ(Chart->MarginLeft(), 66);
  EXPECT_EQ(Chart->BorderRound(), 7);
  EXPECT_FALSE(Chart->Zoom.Allow);
  EXPECT_EQ(Chart->AllowPanning, pmVertical);
  EXPECT_EQ(Chart->Title.Text, std::vector<std::string>{"Полёт"});
  EXPECT_EQ(Chart->PrintMargins[1], 10);
  EXPECT_EQ(Chart->Pages.MaxPointsPerPage(), 50);
  EXPECT_EQ(Chart->LeftAxis()->Minimum(), -3);
  EXPECT_EQ(Chart->LeftAxis()->Maximum(), 30);
  EXPECT_EQ(Chart->LeftAxis()->Title.Caption, "Высота");
  ASSERT_EQ(Chart->CustomAxes.Count(), 3);
  EXPECT_EQ(Chart->AllAxes().size(), 9u);
  EXPECT_EQ(Chart->CustomAxes.AxisAt(2)->PositionPercent, -180);
  // the copies are the chart's own
  other.LeftAxis()->FixRange(0, 1);
  EXPECT_EQ(Chart->LeftAxis()->Maximum(), 30);
}

// An axis title is hit within the block it was written in, turned with it.
TEST_F(ChartTest, AxisTitlesAreHitWhereTheirTextWasWritten) {
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(0, 0);
  s->AddPointXY(10, 10);
  Chart->Legend.SetVisible(false);
  TRecordingCanvas* rec = Record();  // 6 pixels a character, 10 high
  TChartAxis* l = Chart->LeftAxis();
  TChartAxis* b = Chart->BottomAxis();
  l->Title.Caption = "abcd";  // upright along the left axis (angle 90): 24 + 6 long, 10 across
  b->Title.Caption = "abcdefgh";  // 48 + 6 wide
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  (void)rec;
  struct Case {
    TChartAxis* Axis;
    int X, Y;
    bool Hit;
  } cases[] = {
      {l, l->PosTitle - 5, l->ICenterPos, true},
      {l, l->PosTitle - 5, l->ICenterPos + 13, true},
      {l, l->PosTitle - 5, l->ICenterPos + 20, false},  // beyond the end of the text
      {l, l->PosTitle - 14, l->ICenterPos, false},      // beside it
      {b, b->ICenterPos + 25, b->PosTitle + 5, true},
      {b, b->ICenterPos + 35, b->PosTitle + 5, false},
  };
  for (const Case& c : cases) {
    const TChartClickedPartInfo p = Chart->PartAt(c.X, c.Y);
    EXPECT_EQ(p.Part == cpAxisTitle && p.Axis == c.Axis, c.Hit) << c.X << "," << c.Y << " part " << int(p.Part);
  }
  // a title without a caption is never hit
  l->Title.Caption.clear();
  EXPECT_FALSE(l->Title.HitTest(l->PosTitle - 5, l->ICenterPos));
}

}  // namespace

namespace {

// The axis line as a body: no line along the axis, a box around it in the pen's colour.
TEST_F(ChartTest, AxisLineDrawnAsABox) {
  TLineSeries* s = AddSeries(clRed);
  s->AddPointXY(0, 0);
  s->AddPointXY(10, 10);
  Chart->Legend.SetVisible(false);
  Chart->SetView3D(false);
  TRecordingCanvas* rec = Record();
  TChartAxis* l = Chart->LeftAxis();
  auto axisLine = [&] {
    const std::string line = "line " + std::to_string(l->PosAxis) + " " + std::to_string(l->IStartPos) + " " +
                             std::to_string(l->PosAxis) + " " + std::to_string(l->IEndPos);
    return std::find(rec->Log.begin(), rec->Log.end(), line) != rec->Log.end();
  };
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  EXPECT_TRUE(axisLine());
  l->Axis.SetLineMode(lmRectangle);
  rec->Log.clear();
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  EXPECT_FALSE(axisLine());
  bool box = false;
  for (const std::string& e : rec->Log)
    if (e == "polygon " + std::to_string(l->PosAxis - 2) + "," + std::to_string(l->IStartPos) + " " +
                 std::to_string(l->PosAxis + 2) + "," + std::to_string(l->IStartPos) + " " +
                 std::to_string(l->PosAxis + 2) + "," + std::to_string(l->IEndPos) + " " +
                 std::to_string(l->PosAxis - 2) + "," + std::to_string(l->IEndPos))
      box = true;
  EXPECT_TRUE(box);
}

}  // namespace
