// The main chart of a log on its own, with no window: logs of the three models shown through
// TLogChart on the headless display, as the main window shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "classlib/graphics.h"
#include "common/text_helpers.h"
#include "platform/display/headless.h"
#include "tests/viewer/log_fixture.h"
#include "viewer/log_chart.h"

using namespace logwriter;

namespace {

constexpr uint32_t UnknownId = 0xAA551177;

int32_t KeyOf(const char* Suffix) {
  for (int32_t k = 0; k < SettingsSeriesCount; ++k)
    if (std::strcmp(SettingsSeriesKey(k).Suffix, Suffix) == 0) return k;
  ADD_FAILURE() << Suffix;
  return 0;
}

// 300 full 100 Hz records: a climb at 3 g.
std::vector<uint8_t> FullRecordsLog(uint32_t Id) {
  TLogWriter w(Id);
  WriteSettingsCopy(Id, w.Header());
  for (int i = 0; i < 300; ++i) {
    TFullSample s;
    s.AccZ = i < 50 ? 1000 : 3000;
    s.AltDm = i < 50 ? 0 : (i - 50) * 20;
    w.AddFull(Rate100Hz, s);
  }
  return w.Bytes();
}

// FullRecordsLog with events: code 1 at record 80, code 7 at 150 and 220, code 3 at 200.
std::vector<uint8_t> EventsLog(uint32_t Id) {
  TLogWriter w(Id);
  WriteSettingsCopy(Id, w.Header());
  for (int i = 0; i < 300; ++i) {
    TFullSample s;
    s.AccZ = i < 50 ? 1000 : 3000;
    s.AltDm = i < 50 ? 0 : (i - 50) * 20;
    s.Event = i == 80 ? 1 : i == 150 || i == 220 ? 7 : i == 200 ? 3 : 0;
    w.AddFull(Rate100Hz, s);
  }
  return w.Bytes();
}

// 60 short 10 Hz records (ten chart points each): a descent from 600 m.
std::vector<uint8_t> ShortRecordsLog(uint32_t Id) {
  TLogWriter w(Id);
  WriteSettingsCopy(Id, w.Header());
  for (int i = 0; i < 60; ++i) {
    TShortSample s;
    s.AltDm = 6000 - i * 100;
    w.AddShort(Rate10Hz, s);
  }
  return w.Bytes();
}

// A flight whose file ends inside a page.
std::vector<uint8_t> CutLog(uint32_t Id) {
  std::vector<uint8_t> b = MakeFlightLog(Id).Bytes();
  b.resize(b.size() / 2 + 77);
  return b;
}

class LogChartTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseHeadlessDisplay(1280, 1024);
    Chart = std::make_unique<TChart>(nullptr);
    Chart->SetBounds(0, 0, Width, Height);
    View.ViewListListGraphics = true;
    Shown = std::make_unique<TLogChart>(*Chart, Chart.get(), Log, View);
    // the curves a user chose: the defaults (acceleration Z, barometric altitude), the battery,
    // and the GPS altitude that only a Morvin log has
    for (const char* key : {"VoltMK", "AltGPS"}) Settings.Series[size_t(KeyOf(key))].Checked = true;
  }
  void TearDown() override {
    Shown.reset();
    Chart.reset();
  }

  // Opens Bytes and shows them as the main window does: a known model's settings go on the
  // series before its records are read; a log of an unknown model is read as the last one was.
  TLogLoadResult Show(const std::vector<uint8_t>& Bytes) {
    const std::string path = TestFilePath("chart.log");
    WriteBytes(path, Bytes);
    TLogFile file;
    std::string problem;
    EXPECT_TRUE(file.Open(path, problem)) << problem;
    TLogReadSettings read{Log.DisplaySettings, Log.SmoothingFactors};
    if (file.Model() != lmNone) {
      const bool twin = file.Model() != lmMorvin;
      Shown->ApplyModelSeries(Settings, twin);
      read.Display = MakeDisplaySettings(Settings);
      MakeSmoothingFactors(Settings, twin, read.Smoothing);
    }
    const TLogLoadResult r = Log.Load(file, read);
    Shown->ShowLog(Log.CurveValues);
    std::remove(path.c_str());
    return r;
  }

  static constexpr int Width = 900, Height = 500;
  std::unique_ptr<TChart> Chart;
  TFlightLog Log;
  TViewOptions View;
  TModelSettings Settings;
  std::unique_ptr<TLogChart> Shown;
};

enum TLogKind { FullRecords, ShortRecords, Cut, UnknownAfterTarvoLog };

struct TChartCase {
  const char* Name;
  uint32_t Id;
  TLogKind Kind;
  // the GPS altitude is shown (a Morvin log; a log of an unknown model keeps the last log's curves)
  bool GpsShown;
  // a part of the warning the user is told, "" for none
  const char* Warning;
};

TEST_F(LogChartTest, ShowsEachModelsLogFittedWithItsChosenCurves) {
  const TChartCase cases[] = {
      {"Tarvo full", TarvoId, FullRecords, false, ""},
      {"Selka full", SelkaId, FullRecords, false, ""},
      {"Morvin full", MorvinId, FullRecords, true, ""},
      {"Tarvo short", TarvoId, ShortRecords, false, ""},
      {"Selka short", SelkaId, ShortRecords, false, ""},
      {"Morvin short", MorvinId, ShortRecords, true, ""},
      {"Tarvo cut", TarvoId, Cut, false, "обрезан"},
      {"Selka cut", SelkaId, Cut, false, "обрезан"},
      {"Morvin cut", MorvinId, Cut, true, "обрезан"},
      {"unknown after Tarvo", UnknownId, UnknownAfterTarvoLog, false, "Неизвестный идентификатор"},
  };
  for (const TChartCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    TLogLoadResult r;
    switch (c.Kind) {
      case FullRecords:
        r = Show(FullRecordsLog(c.Id));
        break;
      case ShortRecords:
        r = Show(ShortRecordsLog(c.Id));
        break;
      case Cut:
        r = Show(CutLog(c.Id));
        break;
      case UnknownAfterTarvoLog:
        Show(MakeFlightLog(TarvoId).Bytes());
        r = Show(MakeFlightLog(c.Id).Bytes());
        break;
    }
    ASSERT_TRUE(r.Loaded);
    std::string warnings;
    for (const std::string& w : r.Warnings) warnings += w;
    if (*c.Warning) EXPECT_NE(warnings.find(c.Warning), std::string::npos) << warnings;
    else EXPECT_EQ(warnings, "");

    // the chosen curves, and only those, hold the log's points
    EXPECT_GT(Log.LogPointCount(), 100);
    EXPECT_EQ(Shown->Series(lsAccZ)->PointCount(), Log.LogPointCount());
    for (TLogSeriesIndex s : {lsAccZ, lsAltBaro, lsVoltage}) {
      EXPECT_TRUE(Shown->Series(s)->Active()) << s;
      // the half-rate altitude may end a point short
      EXPECT_GE(Shown->Series(s)->PointCount(), Log.LogPointCount() - 1) << s;
    }
    EXPECT_EQ(Shown->Series(lsAltGps)->Active(), c.GpsShown);
    for (TLogSeriesIndex s : {lsAccX, lsRoll, lsServo1, lsPowerVoltage}) EXPECT_FALSE(Shown->Series(s)->Active()) << s;

    // the time axis spans the log with a small margin on each side
    const TChartAxis* time = Chart->BottomAxis();
    const double last = Log.LogPointCount() - 1;
    EXPECT_TRUE(time->Visible());
    EXPECT_LT(time->Minimum(), 0);
    EXPECT_GT(time->Minimum(), -0.05 * last);
    EXPECT_GT(time->Maximum(), last);
    EXPECT_LT(time->Maximum(), 1.05 * last);
    // every shown curve lies within its value axis, which is shown, in the curve's colour
    for (TLogSeriesIndex s : {lsAccZ, lsAltBaro, lsVoltage}) {
      TLineSeries* series = Shown->Series(s);
      TChartAxis* axis = series->GetVertAxis();
      EXPECT_TRUE(axis->Visible()) << s;
      EXPECT_LE(axis->Minimum(), series->SmallestY()) << s;
      EXPECT_GE(axis->Maximum(), series->LargestY()) << s;
    }
    EXPECT_NE(Shown->Series(lsAccZ)->GetVertAxis(), Shown->Series(lsAltBaro)->GetVertAxis());
    EXPECT_TRUE(Chart->Legend.Visible());
    // the zero line runs along the whole time axis
    TLineSeries* zero = Shown->Series(lsZeroLine);
    ASSERT_EQ(zero->PointCount(), 2);
    EXPECT_EQ(zero->PointX(0), 0);
    EXPECT_EQ(zero->PointX(1), time->Maximum());

    // drawn off-screen: the barometric altitude in its colour where its middle point lies
    TBitmap bmp(Width, Height, pf32bit);
    Chart->DrawTo(bmp.Canvas()->Handle(), TRect(0, 0, Width, Height));
    TLineSeries* alt = Shown->Series(lsAltBaro);
    const int mid = Log.LogPointCount() / 2;
    EXPECT_EQ(bmp.Canvas()->Pixels(alt->PointScreenX(mid), alt->PointScreenY(mid)), alt->SeriesColor());
  }
}

// The curves integrated from the acceleration (3 g for 2.5 s: 2 g net, about 49 m/s and 61 m at
// the end) read under the cursor in the unit their value axis names, at the value the axis gives
// that pixel: no axis claims another unit than the curve's values are in.
TEST_F(LogChartTest, IntegratedCurvesReadInTheUnitTheirAxisNames) {
  const struct {
    TLogSeriesIndex Series;
    const char* Key;
    const char* Unit;
    double Low, High;  // the curve's largest value
  } cases[] = {
      {lsAccSpeed, "AccSpeed", "м/с", 45, 50},
      {lsAccAltitude, "AccAlt", "м", 50, 65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    TearDown();
    SetUp();
    Settings.Series[size_t(KeyOf(c.Key))].Checked = true;
    ASSERT_TRUE(Show(FullRecordsLog(SelkaId)).Loaded);
    TLineSeries* curve = Shown->Series(c.Series);
    ASSERT_TRUE(curve->Active());
    EXPECT_GT(curve->LargestY(), c.Low);
    EXPECT_LT(curve->LargestY(), c.High);
    TChartAxis* axis = curve->GetVertAxis();
    const std::string title = axis->Title.Caption;
    EXPECT_EQ(title.substr(title.find(", ") + 2), std::string(c.Unit) + "  ");

    TBitmap bmp(Width, Height, pf32bit);
    Chart->DrawTo(bmp.Canvas()->Handle(), TRect(0, 0, Width, Height));
    const int i = curve->PointCount() - 2;
    const int x = curve->PointScreenX(i), y = curve->PointScreenY(i);
    std::string text;
    ASSERT_TRUE(Shown->ReadCurvesAt(x, y, text));
    EXPECT_EQ(text, FormatFixedComma(2, curve->PointY(i)) + c.Unit);
    const double span = axis->Maximum() - axis->Minimum();
    EXPECT_NEAR(curve->VertPixelToValue(y), curve->PointY(i), span / 100);
  }
}

// Before any log the chart shows no axis, legend or time line; after a view change the marker
// lines span the new view.
TEST_F(LogChartTest, ShowsNoAxesBeforeALogAndKeepsTheMarkerLinesOfAViewChange) {
  Shown->ShowEmpty();
  EXPECT_FALSE(Chart->BottomAxis()->Visible());
  EXPECT_FALSE(Chart->LeftAxis()->Visible());
  EXPECT_FALSE(Chart->Legend.Visible());
  EXPECT_EQ(Shown->MarkerSeries(mlStart)->PointCount(), 0);

  Show(FullRecordsLog(TarvoId));
  int changes = 0;
  Shown->ViewChanged = [&] { ++changes; };
  Shown->MarkerSeries(mlStart)->SetActive(true);
  Shown->StartMarkerTime = 120;
  Shown->MarkerSeries(mlLevel1)->SetActive(true);
  Shown->LevelMarker1 = 2;
  Shown->DrawLevelLine(mlLevel1, 2);
  // a zoom undone follows with the marker lines, across the new view
  Chart->UndoZoom();
  EXPECT_EQ(changes, 1);
  TLineSeries* start = Shown->MarkerSeries(mlStart);
  ASSERT_EQ(start->PointCount(), 2);
  EXPECT_EQ(start->PointX(0), 120);
  EXPECT_EQ(start->PointY(0), Chart->LeftAxis()->Minimum());
  EXPECT_EQ(start->PointY(1), Chart->LeftAxis()->Maximum());
  TLineSeries* level = Shown->MarkerSeries(mlLevel1);
  ASSERT_EQ(level->PointCount(), 2);
  EXPECT_EQ(level->PointX(0), Chart->BottomAxis()->Minimum());
  EXPECT_EQ(level->PointX(1), Chart->BottomAxis()->Maximum());
  EXPECT_TRUE(Shown->MarkerShown(mlStart));
  Shown->ClearTimeLines();
  EXPECT_FALSE(Shown->MarkerShown(mlStart));
  EXPECT_EQ(Shown->StartMarkerTime, 0);
}

// Every view change (a rectangle zoom, a pan step, each kind of wheel step, an undo) is told
// once, before and after, and leaves every marker across the new view: the time line and the
// event markers span the left axis, the level line the time axis. The mouse and the wheel take
// the same road.
TEST_F(LogChartTest, MarkersFollowEveryViewChangeTheSameWay) {
  Show(EventsLog(TarvoId));
  Shown->ShowEventMarkers({{1, clRed}, {7, clBlue}});
  ASSERT_EQ(Shown->EventMarkers().size(), 3u);
  EXPECT_EQ(Shown->EventMarkers()[1].Code, 7);
  EXPECT_EQ(Shown->EventMarkers()[1].Colour, clBlue);
  Shown->MarkerSeries(mlStart)->SetActive(true);
  Shown->StartMarkerTime = 120;
  Shown->MarkerSeries(mlLevel1)->SetActive(true);
  Shown->LevelMarker1 = 2;
  Shown->DrawLevelLine(mlLevel1, 2);
  int changing = 0, changed = 0;
  Shown->ViewChanging = [&] { ++changing; };
  Shown->ViewChanged = [&] { ++changed; };
  auto layOut = [&] { Chart->DrawTo(nullptr, TRect(0, 0, Width, Height)); };
  layOut();
  const TRect r = Chart->ChartRect;
  const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
  Shown->LastMouseX = x;
  Shown->LastMouseY = y;
  auto wheel = [&](int Delta, bool Ctrl, bool RightButton) {
    Shown->RightButtonHeld = RightButton;
    Shown->Wheel(Delta, Ctrl);
    Shown->RightButtonHeld = false;
  };
  const struct {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"rectangle zoom",
       [&] {
         Chart->Zoom.X0 = r.Left + r.Width() / 5;
         Chart->Zoom.X1 = r.Left + r.Width() * 3 / 5;
         Chart->Zoom.Y0 = r.Top + 30;
         Chart->Zoom.Y1 = r.Bottom - 40;
         Chart->ZoomToRectangle();
       }},
      {"pan step",
       [&] {
         Shown->StartPanning();
         Chart->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
         Chart->Perform(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x - 30, y + 20));
         Chart->Perform(WM_RBUTTONUP, 0, MAKELPARAM(x - 30, y + 20));
       }},
      {"wheel: time axis in", [&] { wheel(120, false, false); }},
      {"wheel: both in", [&] { wheel(120, true, false); }},
      {"wheel: value axes in", [&] { wheel(120, false, true); }},
      {"wheel: value axes out", [&] { wheel(-120, false, true); }},
      {"wheel: time axis out", [&] { wheel(-120, false, false); }},
      {"wheel: both out", [&] { wheel(-120, true, false); }},
      {"undo", [&] { Chart->UndoZoom(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    layOut();
    const std::array<double, 4> before = {Chart->BottomAxis()->Minimum(), Chart->BottomAxis()->Maximum(),
                                          Chart->LeftAxis()->Minimum(), Chart->LeftAxis()->Maximum()};
    changing = changed = 0;
    c.Change();
    const double t0 = Chart->BottomAxis()->Minimum(), t1 = Chart->BottomAxis()->Maximum();
    const double v0 = Chart->LeftAxis()->Minimum(), v1 = Chart->LeftAxis()->Maximum();
    EXPECT_NE((std::array<double, 4>{t0, t1, v0, v1}), before);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    auto spansTheValues = [&](TLineSeries* S) {
      ASSERT_EQ(S->PointCount(), 2);
      EXPECT_EQ(S->PointY(0), v0);
      EXPECT_EQ(S->PointY(1), v1);
    };
    spansTheValues(Shown->MarkerSeries(mlStart));
    ASSERT_EQ(Shown->EventMarkers().size(), 3u);
    for (int n = 0; n < 3; ++n) spansTheValues(Shown->EventMarkerLine(n));
    EXPECT_EQ(Shown->EventMarkerLine(3)->PointCount(), 0);
    TLineSeries* level = Shown->MarkerSeries(mlLevel1);
    EXPECT_EQ(level->PointX(0), t0);
    EXPECT_EQ(level->PointX(1), t1);
  }
}

// A rectangle zoom that would bring every slot in use below its zoom limit is refused before a
// range changes: every axis keeps its range, the chart is not zoomed and nothing is told or
// redrawn, also after the view was panned away from the last accepted zoom.
TEST_F(LogChartTest, ARefusedZoomChangesNoRangeAndRedrawsNothing) {
  Show(EventsLog(TarvoId));
  Shown->ShowEventMarkers({{7, clBlue}});
  Shown->MarkerSeries(mlStart)->SetActive(true);
  Shown->StartMarkerTime = 120;
  Shown->DrawTimeLine(mlStart, 120, tlTyped);  // a typed line is drawn taller than a redrawn one
  int told = 0;
  Shown->ViewChanging = Shown->ViewChanged = [&] { ++told; };
  Chart->DrawTo(nullptr, TRect(0, 0, Width, Height));
  const TRect r = Chart->ChartRect;
  std::vector<TChartAxis*> axes = {Chart->BottomAxis(), Chart->TopAxis(), Chart->LeftAxis(), Chart->RightAxis()};
  for (int k = 0; k < Chart->CustomAxes.Count(); ++k) axes.push_back(Chart->CustomAxes.AxisAt(k));
  auto ranges = [&] {
    std::vector<std::pair<double, double>> v;
    for (TChartAxis* a : axes) v.emplace_back(a->Minimum(), a->Maximum());
    return v;
  };
  auto points = [&] {
    std::vector<double> v;
    for (TLineSeries* s : {Shown->MarkerSeries(mlStart), Shown->EventMarkerLine(0)})
      for (int i = 0; i < s->PointCount(); ++i) v.push_back(s->PointY(i));
    return v;
  };
  for (const char* when : {"fitted", "panned"}) {
    SCOPED_TRACE(when);
    if (std::string(when) == "panned") {
      Chart->LeftAxis()->FixRange(Chart->LeftAxis()->Minimum() + 0.5, Chart->LeftAxis()->Maximum() + 0.5);
      Chart->DrawTo(nullptr, TRect(0, 0, Width, Height));
    }
    const auto rangesBefore = ranges();
    const auto pointsBefore = points();
    const bool zoomedBefore = Chart->Zoomed;
    told = 0;
    Chart->Zoom.X0 = r.Left + r.Width() / 4;
    Chart->Zoom.X1 = r.Left + r.Width() / 2;
    Chart->Zoom.Y0 = Chart->Zoom.Y1 = (r.Top + r.Bottom) / 2;
    Chart->ZoomToRectangle();
    EXPECT_EQ(ranges(), rangesBefore);
    EXPECT_EQ(points(), pointsBefore);
    EXPECT_EQ(Chart->Zoomed, zoomedBefore);
    EXPECT_EQ(told, 0);
  }
}

}  // namespace
