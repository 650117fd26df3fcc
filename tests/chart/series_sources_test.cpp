// Series that take their points from elsewhere: functions recalculated through the data-source
// links, source components, the refusals of bad links; copying a series; mark callouts; the
// marks' per-point items in the binary "Items" form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "chart/series_function.h"
#include "chart/series_stream.h"
#include "chart_fixture.h"
#include "classlib/filer.h"
#include "classlib/streaming.h"
#include "classlib/streams.h"

namespace {

using TPoints = std::vector<std::pair<double, double>>;

TPoints Points(const TChartSeries& S) {
  TPoints p;
  for (int i = 0; i < S.PointCount(); ++i) p.push_back({S.PointX(i), S.PointY(i)});
  return p;
}

// The sum of the Y values of a group (all points for -1, -1), and across several sources the
// sum of their point i.
class TSumFunction : public TPlotFunction {
public:
  using TPlotFunction::TPlotFunction;
  int Calls = 0;
  double FunctionValue(TChartSeries* S, int32_t First, int32_t Last) override {
    ++Calls;
    if (First < 0) First = 0, Last = S->PointCount() - 1;
    double sum = 0;
    for (int32_t i = First; i <= Last; ++i) sum += S->PointY(i);
    return sum;
  }
  double FunctionValueAcross(const std::vector<TComponent*>& Sources, int32_t i) override {
    double sum = 0;
    for (TComponent* c : Sources)
      if (auto* s = dynamic_cast<TChartSeries*>(c); s && i < s->PointCount()) sum += s->PointY(i);
    return sum;
  }
};

TEST(SeriesFunction, RecalculatesWhenItsSourceOrItsSettingsChange) {
  TChartSeries source;
  for (int i = 0; i < 4; ++i) source.AddPointXY(i, i + 1);  // Y 1 2 3 4
  TLineSeries result;  // a level line over the whole range
  result.SetDataSource(&source);
  auto* f = new TSumFunction(nullptr);
  result.AttachFunction(f);  // the series owns and frees it, and computes at once
  ASSERT_EQ(result.PointFunction(), f);
  EXPECT_EQ(Points(result), (TPoints{{0, 10}, {3, 10}}));
  f->SetPeriod(2);
  EXPECT_EQ(Points(result), (TPoints{{0.5, 3}, {2.5, 7}}));
  f->SetPeriodAlign(paLast);
  EXPECT_EQ(Points(result), (TPoints{{1, 3}, {3, 7}}));
  // points added in an update block: computed once at its end
  source.BeginUpdate();
  source.AddPointXY(4, 10);
  source.AddPointXY(5, 20);
  f->Calls = 0;
  source.EndUpdate();
  EXPECT_EQ(Points(result), (TPoints{{1, 3}, {3, 7}, {5, 30}}));
  EXPECT_EQ(f->Calls, 3);
  // a modification of the source's values (exchanged points) computes again
  // (X and Y alike: X 5 1 2 3 4 0, Y 20 2 3 4 10 1; groups by index, placed at their last X)
  source.ExchangePoints(0, 5);
  EXPECT_EQ(Points(result), (TPoints{{0, 11}, {1, 22}, {3, 7}}));
  // clearing the source clears the function's points
  source.ClearPoints();
  EXPECT_EQ(result.PointCount(), 0);
  // a suspended function keeps its points while its settings change
  for (int i = 0; i < 3; ++i) source.AddPointXY(i, 1);
  source.BeginUpdate();
  source.EndUpdate();
  ASSERT_EQ(result.PointCount(), 1);
  f->FunctionSuspended = true;
  f->SetPeriod(1);
  EXPECT_EQ(result.PointCount(), 1);
  f->FunctionSuspended = false;
  f->FunctionChanged();
  EXPECT_EQ(result.PointCount(), 3);
}

// A period that rounds to no points counts one point per group: recalculation through the link
// ends with one point per source point.
TEST(SeriesFunction, APeriodRoundingToNothingEndsThroughTheLink) {
  TChartSeries source;
  for (int i = 0; i < 5; ++i) source.AddPointXY(i, 1);
  TChartSeries result;
  auto* f = new TSumFunction(&result);
  f->SetPeriod(0.3);
  result.SetDataSource(&source);
  EXPECT_EQ(result.PointCount(), 5);
  f->SetPeriod(0.5);  // halves round to even: 0
  EXPECT_EQ(result.PointCount(), 5);
}

TEST(SeriesFunction, SeveralSourcesArePairedPointByPoint) {
  TChartSeries a, b, result;
  for (int i = 0; i < 3; ++i) a.AddPointXY(i, 1);
  for (int i = 0; i < 4; ++i) b.AddPointXY(i * 10, 100, "p" + std::to_string(i));
  new TSumFunction(&result);
  result.AddDataSource(&a);
  result.AddDataSource(&b);
  result.DataSourceChanged();
  // over the longer source: its X values and labels, the sums across both
  EXPECT_EQ(Points(result), (TPoints{{0, 101}, {10, 101}, {20, 101}, {30, 100}}));
  EXPECT_EQ(result.PointLabel(3), "p3");
}

TEST(SeriesFunction, AttachingReplacesAndDestroyingForgets) {
  TChartSeries source;
  source.AddPointXY(0, 2);
  TChartSeries result;
  result.SetDataSource(&source);
  EXPECT_EQ(result.PointCount(), 1);  // a plain copy
  auto* f = new TSumFunction(nullptr);
  result.AttachFunction(f);
  EXPECT_EQ(f->Owner(), &result);
  EXPECT_EQ(f->FunctionSeries(), &result);
  EXPECT_EQ(Points(result), (TPoints{{0, 2}}));  // one point in the middle of one point
  // the function moves to another series
  TChartSeries other;
  other.SetDataSource(&source);
  f->SetFunctionSeries(&other);
  EXPECT_EQ(result.PointFunction(), nullptr);
  EXPECT_EQ(other.PointFunction(), f);
  // a destroyed function is forgotten
  delete f;
  EXPECT_EQ(other.PointFunction(), nullptr);
  source.AddPointXY(1, 3);
  EXPECT_EQ(other.PointCount(), 2);  // copies again
}

// What a series does with the changes of its source, by its refresh triggers.
TEST(SeriesLinks, DependantsFollowAddsDeletesAndClearsByTheirTriggers) {
  struct Case {
    const char* Name;
    uint8_t Triggers;
    int AfterAdd, AfterDelete, AfterClear;
  } cases[] = {
      {"all", TChartSeries::rtInsert | TChartSeries::rtDelete | TChartSeries::rtClear, 3, 2, 0},
      // the copies no longer match the source one to one: taken again
      {"no insert", TChartSeries::rtDelete | TChartSeries::rtClear, 2, 2, 0},
      {"no delete", TChartSeries::rtInsert | TChartSeries::rtClear, 3, 3, 0},
      {"no clear", TChartSeries::rtInsert | TChartSeries::rtDelete, 3, 2, 2},
  };
  for (const Case& c : cases) {
    TChartSeries source, copy;
    source.AddPointXY(0, 1);
    source.AddPointXY(2, 3);
    copy.RefreshTriggers = c.Triggers;
    copy.SetDataSource(&source);
    source.AddPointXY(1, 2, "mid", clRed);  // inserted between the two
    EXPECT_EQ(copy.PointCount(), c.AfterAdd) << c.Name;
    if (c.AfterAdd == 3) {
      EXPECT_EQ(copy.PointLabel(1), "mid") << c.Name;
      EXPECT_EQ(copy.RawPointColor(1), clRed) << c.Name;
      EXPECT_EQ(copy.RawPointColor(0), AutoColor) << c.Name;
    }
    source.DeletePoint(0);
    EXPECT_EQ(copy.PointCount(), c.AfterDelete) << c.Name;
    if (c.AfterDelete == 2 && c.AfterAdd == 3) {
      EXPECT_EQ(copy.PointX(0), 1) << c.Name;
    }
    source.ClearPoints();
    EXPECT_EQ(copy.PointCount(), c.AfterClear) << c.Name;
  }
}

TEST(SeriesLinks, RefusedLinksSayWhyAndLeaveTheLinksAsTheyWere) {
  UseHeadlessDisplay(1280, 1024);
  InitApplication();
  {
    TChart chart(nullptr);
    auto* a = new TLineSeries(&chart);
    a->SetName("Series1");
    a->SetParentChart(&chart);
    auto* b = new TLineSeries(&chart);
    b->SetName("Series2");
    b->SetParentChart(&chart);
    TChartSeries loose, looseSource;
    b->SetDataSource(a);
    struct Case {
      const char* Name;
      std::function<void()> Link;
      const char* Message;
    } cases[] = {
        {"itself on a chart", [&] { a->SetDataSource(a); }, "No valid DataSource: Series1"},
        {"itself without a chart", [&] { loose.SetDataSource(&loose); }, "No ParentChart to validate DataSource"},
        {"a component that is no series, without a chart",
         [&] { loose.SetDataSource(&chart); }, "No ParentChart to validate DataSource"},
        {"a component that is no series, on a chart", [&] { a->SetDataSource(&chart); }, "No valid DataSource: TChart"},
        {"a circle", [&] { a->SetDataSource(b); }, "Circular Series dependences are not allowed"},
    };
    for (const Case& c : cases) {
      try {
        c.Link();
        ADD_FAILURE() << c.Name << ": accepted";
      } catch (const ChartException& e) {
        EXPECT_EQ(e.Message(), c.Message) << c.Name;
      }
      EXPECT_EQ(a->DataSource(), nullptr) << c.Name;
      EXPECT_EQ(b->DataSource(), a) << c.Name;
      EXPECT_EQ(loose.DataSource(), nullptr) << c.Name;
    }
    // a series far up the chain is a circle too
    looseSource.SetDataSource(b);
    EXPECT_THROW(a->SetDataSource(&looseSource), ChartException);
  }
  DoneApplication();
}

// A component that fills its series with three points while active.
class TThreePoints : public TPlotSeriesSource {
public:
  using TPlotSeriesSource::TPlotSeriesSource;
  void LoadSource() override {
    SourceSeries()->ClearPoints();
    for (int i = 0; i < 3; ++i) SourceSeries()->AddPointXY(i, 7);
  }
};

class TOtherSource : public TPlotSeriesSource {
public:
  using TPlotSeriesSource::TPlotSeriesSource;
};

// A source component is checked by the chart of its series.
TEST_F(ChartTest, SeriesSourceFillsItsSeriesWhileActiveAndMovesBetweenSeries) {
  TLineSeries* a = AddSeries(clRed);
  TLineSeries* b = AddSeries(clBlue);
  auto* src = new TThreePoints(a);  // owned by the series it fills first
  src->SetSourceSeries(a);
  EXPECT_EQ(a->DataSource(), src);
  EXPECT_EQ(a->PointCount(), 0);  // not active yet
  src->SetSourceActive(true);
  EXPECT_EQ(a->PointCount(), 3);
  src->SetSourceActive(false);
  EXPECT_EQ(a->PointCount(), 0);
  src->OpenSource();
  EXPECT_EQ(a->PointCount(), 3);
  EXPECT_TRUE(src->FeedsSeries(a));
  EXPECT_FALSE(TOtherSource().FeedsSeries(a));
  EXPECT_FALSE(src->FeedsSeries(b));  // no data source at all
  // another series takes the source: it closes, moves with its ownership and opens there
  b->SetDataSource(src);
  EXPECT_EQ(src->SourceSeries(), b);
  EXPECT_EQ(src->Owner(), b);
  EXPECT_TRUE(src->SourceActive());
  EXPECT_EQ(b->PointCount(), 3);
  EXPECT_EQ(a->PointCount(), 0);
  EXPECT_EQ(a->DataSource(), nullptr);
  delete a;  // the series the source left goes without harm
  // the series lets the source go: the source forgets the series
  b->SetDataSource(nullptr);
  EXPECT_EQ(src->SourceSeries(), nullptr);
  EXPECT_EQ(b->PointCount(), 0);
  // a destroyed source is forgotten by its series, a destroyed series by its source
  src->SetSourceSeries(b);
  delete src;
  EXPECT_EQ(b->DataSource(), nullptr);
  TThreePoints kept;
  TLineSeries* gone = AddSeries(clGreen);
  kept.SetSourceSeries(gone);
  kept.OpenSource();
  EXPECT_EQ(gone->PointCount(), 3);
  delete gone;
  EXPECT_EQ(kept.SourceSeries(), nullptr);
  kept.SetSourceActive(false);  // nothing to empty any more
  // a series without a chart cannot check a source component: no link on either side
  TChartSeries loose;
  EXPECT_THROW(kept.SetSourceSeries(&loose), ChartException);
  EXPECT_EQ(kept.SourceSeries(), nullptr);
  EXPECT_EQ(loose.DataSource(), nullptr);
}

TEST(SeriesAssign, CopiesLineSettingsMarksFunctionAndLinks) {
  TLineSeries from;
  from.SetTitle("Высота");
  from.LinePen.SetWidth(3);
  from.LinePen.SetColor(clBlue);
  from.LinePen.SetEndStyle(esSquare);
  from.Pointer.SetVisible(true);
  from.Pointer.SetStyle(psDiamond);
  from.SetStairs(true);
  from.SetTreatNulls(tnSkip);
  from.Cursor = crHandPoint;
  from.RefreshTriggers = TChartSeries::rtInsert;
  from.Marks->Style = smsValue;
  from.Marks->SetDrawEvery(3);
  from.Marks->Callout()->SetDistance(4);
  from.AddPointXY(0, 1, "a", clRed);
  from.AddPointXY(1, 5);
  TLineSeries to;
  to.AddPointXY(7, 7);
  to.Assign(&from);
  EXPECT_EQ(to.Title(), "Высота");
  EXPECT_EQ(to.LinePen.Width(), 3);
  EXPECT_EQ(to.LinePen.Color(), clBlue);
  EXPECT_EQ(to.LinePen.EndStyle(), esSquare);
  EXPECT_TRUE(to.Pointer.Visible());
  EXPECT_EQ(to.Pointer.Style(), psDiamond);
  EXPECT_TRUE(to.Stairs());
  EXPECT_EQ(to.TreatNulls(), tnSkip);
  EXPECT_EQ(to.Cursor, crHandPoint);
  EXPECT_EQ(to.RefreshTriggers, TChartSeries::rtInsert);
  EXPECT_EQ(to.Marks->Style, smsValue);
  EXPECT_EQ(to.Marks->DrawEvery(), 3);
  EXPECT_EQ(to.Marks->Callout()->Distance(), 4);
  EXPECT_EQ(Points(to), Points(from));
  EXPECT_EQ(to.PointLabel(0), "a");
  EXPECT_EQ(to.RawPointColor(0), clRed);
  // a source fed by a data source passes on its links; its function moves along
  TChartSeries data;
  for (int i = 0; i < 4; ++i) data.AddPointXY(i, 1);
  TLineSeries computed;
  computed.SetDataSource(&data);
  auto* f = new TSumFunction(&computed);
  TLineSeries copy;
  copy.Assign(&computed);
  EXPECT_EQ(copy.PointFunction(), f);
  EXPECT_EQ(computed.PointFunction(), nullptr);
  EXPECT_EQ(copy.DataSource(), &data);
  EXPECT_EQ(Points(copy), (TPoints{{0, 4}, {3, 4}}));
  // from a series of another kind the pointer stays hidden
  TChartSeries plain;
  copy.Pointer.SetVisible(true);
  copy.Assign(&plain);
  EXPECT_FALSE(copy.Pointer.Visible());
}

TEST_F(ChartTest, CalloutsLiftTheMarksAndDrawTheirArrowInTheirOwnColour) {
  TLineSeries* s = AddSeries(clRed);
  TRecordingCanvas* rec = Record();
  rec->CharWidth = 10;
  rec->CharHeight = 13;
  Chart->Legend.SetVisible(false);
  Chart->AxisVisible = false;
  s->AddPointXY(0, 0);
  s->AddPointXY(1, 10);
  s->Marks->Visible = true;
  s->Marks->Frame.SetColor(clGreen);
  TMarksCallout* c = s->Marks->Callout();
  c->SetLength(8);
  c->SetDistance(3);
  c->SetVisible(true);
  c->SetStyle(psRectangle);
  c->SetHorizSize(2);
  c->SetVertSize(2);
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  ASSERT_GE(s->Marks->Positions.size(), 2u);
  const TSeriesMarkPosition& p = *s->Marks->Positions[1];
  const int x = s->PointScreenX(1), y = s->PointScreenY(1);
  EXPECT_EQ(p.AnchorPoint, TPoint(x, y - 3));
  EXPECT_EQ(p.ArrowEnd, TPoint(x, y - 11));
  EXPECT_EQ(p.BoxTopLeft.Y + p.BoxHeight - 1, y - 11);
  // the pointer's rectangle: 2 pixels each side of the anchor, exclusive at right and bottom
  const std::string pointerRect = "rect " + std::to_string(x - 2) + " " + std::to_string(y - 5) + " " +
                                  std::to_string(x + 3) + " " + std::to_string(y);
  auto at = [&](const std::string& entry) {
    for (size_t i = 0; i < rec->Log.size(); ++i)
      if (rec->Log[i] == entry) return int(i);
    return -1;
  };
  const std::string arrow = "line " + std::to_string(x) + " " + std::to_string(y - 3) + " " + std::to_string(x) +
                            " " + std::to_string(y - 11);
  const int line = at(arrow);
  ASSERT_GE(line, 1) << "the arrow from the anchor to the box";
  EXPECT_EQ(rec->Log[size_t(line) - 1], "pen FFFFFF 1");  // white, not the point's red
  const int pointer = at(pointerRect);
  EXPECT_GT(pointer, line) << "the pointer at the anchor, after the arrow";
  // with an arrow head there is no pointer
  c->SetArrowHead(ahLine);
  rec->Log.clear();
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  EXPECT_EQ(at(pointerRect), -1);
}

TEST(SeriesMarks, DeletingAPointTakesItsMarkItemAndPosition) {
  TChartSeries s;
  for (int i = 0; i < 3; ++i) s.AddPointXY(i, i);
  s.Marks->MarkItem(0).Text = {"zero"};
  s.Marks->MarkItem(2).Text = {"two"};
  s.Marks->Positions.resize(3);
  s.Marks->Positions[2] = std::make_unique<TSeriesMarkPosition>();
  s.Marks->Positions[2]->BoxWidth = 9;
  s.DeletePoint(1);
  EXPECT_EQ(s.MarkText(1), "two");
  ASSERT_EQ(s.Marks->Positions.size(), 2u);
  EXPECT_EQ(s.Marks->Positions[1]->BoxWidth, 9);
  s.DeletePoints(0, 1);
  ASSERT_EQ(s.Marks->Positions.size(), 1u);
  EXPECT_EQ(s.Marks->Positions[0]->BoxWidth, 9);
}

std::vector<uint8_t> Bytes(TMemoryStream& S) {
  std::vector<uint8_t> b(size_t(S.Size()));
  S.Seek(0, TSeekOrigin::soBeginning);
  if (!b.empty()) S.ReadBuffer(b.data(), int32_t(b.size()));
  S.Seek(0, TSeekOrigin::soBeginning);
  return b;
}

TEST(SeriesMarks, ItemsStreamAsCountedPropertyLists) {
  RegisterChartClasses();
  TChartSeries s;
  TMarksItem& two = s.Marks->MarkItem(2);  // items 0 and 1 stay empty until written
  two.Text = {"первая", "second"};
  two.Color = clRed;
  two.Transparent = true;
  two.Font.SetStyle(TFontStyles{fsBold});
  TMemoryStream m;
  s.Marks->WriteItems(m);
  const std::vector<uint8_t> b = Bytes(m);
  ASSERT_GE(b.size(), 10u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 5), (std::vector<uint8_t>{3, 0, 0, 0, uint8_t(TValueType::vaList)}));
  EXPECT_EQ(b.back(), uint8_t(TValueType::vaNull));
  ASSERT_TRUE(s.Marks->Items[0]);  // written through MarkItem: created first
  TChartSeries r;
  r.Marks->ReadItems(m);
  ASSERT_EQ(r.Marks->Items.size(), 3u);
  EXPECT_TRUE(r.Marks->ItemsFromStream);
  const TMarksItem& back = r.Marks->MarkItem(2);
  EXPECT_EQ(back.Text, two.Text);
  EXPECT_EQ(back.Color, clRed);
  EXPECT_TRUE(back.Transparent);
  EXPECT_TRUE(back.Font.Style().Contains(fsBold));
  EXPECT_TRUE(r.Marks->MarkItem(0).Text.empty());
  // items read from a form survive the clearing of the points
  r.AddPointXY(0, 1);
  r.ClearPoints();
  EXPECT_EQ(r.Marks->Items.size(), 3u);
}

// A form without a window: it writes the components it owns, as a form writes its series.
class TStoredForm : public TComponent {
public:
  using TComponent::TComponent;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) override {
    for (TComponent* c : ComponentList())
      if (!c->HasParent()) Proc(c);
  }
};

TEST(SeriesMarks, ItemsTravelWithTheSeriesInAFormLayout) {
  RegisterChartClasses();
  TStoredForm form;
  form.SetName("Form1");
  auto* s = new TLineSeries(&form);
  s->SetName("Series1");
  s->Marks->Visible = true;
  s->Marks->Style = smsValue;
  s->Marks->MarkItem(1).Text = {"апогей"};
  const std::string text = WriteComponentText(&form);
  EXPECT_NE(text.find("Marks.Items = #02000000"), std::string::npos) << text;  // item 0 made empty
  TStoredForm back;
  ReadComponentText(&back, text, TLayoutBindings());
  auto* r = dynamic_cast<TLineSeries*>(back.FindComponent("Series1"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Marks->Visible);
  EXPECT_EQ(r->Marks->Style, smsValue);
  ASSERT_EQ(r->Marks->Items.size(), 2u);
  EXPECT_EQ(r->Marks->MarkItem(1).Text, std::vector<std::string>{"апогей"});
}

TEST(SeriesMarks, DamagedItemsFailWithTheReadersMessage) {
  RegisterChartClasses();
  const uint8_t list = uint8_t(TValueType::vaList), end = uint8_t(TValueType::vaNull);
  const uint8_t int8 = uint8_t(TValueType::vaInt8);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Data;
    const char* Message;
  } cases[] = {
      {"nothing", {}, "Stream read error"},
      {"count cut short", {1, 0}, "Stream read error"},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, list, end}, "Stream read error"},
      {"count beyond the data", {0xFF, 0xFF, 0xFF, 0x7F, list, end}, "Stream read error"},
      {"no list end", {1, 0, 0, 0, list}, "Stream read error"},
      {"an unknown property", {1, 0, 0, 0, list, 5, 'B', 'o', 'g', 'u', 's', int8, 1, end}, "Property Bogus does not exist"},
      {"a colour that is text", {1, 0, 0, 0, list, 5, 'C', 'o', 'l', 'o', 'r', uint8_t(TValueType::vaString), 1, 'x', end},
       nullptr},
  };
  for (const Case& c : cases) {
    TMemoryStream in;
    if (!c.Data.empty()) in.WriteBuffer(c.Data.data(), int32_t(c.Data.size()));
    in.Seek(0, TSeekOrigin::soBeginning);
    TChartSeries s;
    try {
      s.Marks->ReadItems(in);
      ADD_FAILURE() << c.Name << ": read";
    } catch (const Exception& e) {
      if (c.Message) {
        EXPECT_EQ(e.Message(), c.Message) << c.Name;
      }
    }
  }
}

}  // namespace

namespace {

// A function and its source link kept in a form layout: the function is written inside its
// series, the single data source as a reference, and reading the layout computes the points.
TEST(SeriesFunction, FunctionsAndSourcesTravelInAFormLayout) {
  RegisterChartClasses();
  static const TClassRegistration reg([] { DefineClass<TSumFunction, TPlotFunction>("TSumFunction"); });
  TStoredForm form;
  form.SetName("Form1");
  auto* source = new TLineSeries(&form);
  source->SetName("Source1");
  source->AlwaysStoreData = true;
  for (int i = 0; i < 4; ++i) source->AddPointXY(i, i + 1);
  auto* sums = new TLineSeries(&form);
  sums->SetName("Sums");
  sums->SetDataSource(source);
  auto* f = new TSumFunction(&form);
  f->SetName("Function1");
  sums->AttachFunction(f);
  f->SetPeriod(2);
  f->SetPeriodAlign(paFirst);
  ASSERT_EQ(Points(*sums), (TPoints{{0, 3}, {2, 7}}));
  const std::string text = WriteComponentText(&form);
  EXPECT_NE(text.find("DataSource = Source1"), std::string::npos) << text;
  EXPECT_NE(text.find("Function1 : TSumFunction"), std::string::npos) << text;
  EXPECT_NE(text.find("PeriodAlign = paFirst"), std::string::npos) << text;
  TStoredForm back;
  ReadComponentText(&back, text, TLayoutBindings());
  auto* r = dynamic_cast<TLineSeries*>(back.FindComponent("Sums"));
  ASSERT_TRUE(r);
  ASSERT_NE(r->PointFunction(), nullptr);
  EXPECT_EQ(r->PointFunction()->Period(), 2);
  EXPECT_EQ(r->DataSource(), back.FindComponent("Source1"));
  EXPECT_EQ(Points(*r), (TPoints{{0, 3}, {2, 7}}));
  EXPECT_EQ(WriteComponentText(&back), text);
}

TEST(SeriesNames, TitlesFallBackToTheNameOrThePlaceInTheChart) {
  UseHeadlessDisplay(1280, 1024);
  InitApplication();
  {
    TChart chart(nullptr);
    auto* named = new TLineSeries(&chart);
    named->SetName("Speed");
    named->SetParentChart(&chart);
    auto* anonymous = new TLineSeries(&chart);
    anonymous->SetParentChart(&chart);
    struct Case {
      TChartSeries* Series;
      std::string Title, Text;
    } cases[] = {
        {named, "", "Speed"},
        {anonymous, "", "Series2"},
        {anonymous, std::string("a") + char(6) + "b", "a b"},
    };
    for (const Case& c : cases) {
      c.Series->SetTitle(c.Title);
      EXPECT_EQ(c.Series->SeriesTitleText(), c.Text) << c.Title;
    }
    anonymous->AddPointXY(0, 1);
    anonymous->Marks->Style = smsSeriesTitle;
    EXPECT_EQ(anonymous->MarkText(0), "a b");
    TChartSeries loose;
    EXPECT_EQ(loose.SeriesTitleText(), "");
  }
  DoneApplication();
}

TEST(SeriesSamples, SamplePointsByCountAndTheRefusedCount) {
  TChartSeries s;
  s.AddPointXY(100, 100, "old");
  try {
    s.FillSamplePoints(-1);
    ADD_FAILURE() << "accepted";
  } catch (const ChartException& e) {
    EXPECT_EQ(e.Message(), "FillSampleValues NumValues must be > 0");
  }
  EXPECT_EQ(s.PointCount(), 1);
  s.FillSamplePoints(0);
  ASSERT_EQ(s.PointCount(), 25);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(s.PointX(i), i);
    EXPECT_GE(s.PointY(i), 0);
  }
  s.SampleCountSetting = 7;
  s.FillSamplePoints(0);
  EXPECT_EQ(s.PointCount(), 7);
  s.FillSamplePoints(3);
  EXPECT_EQ(s.PointCount(), 3);
  EXPECT_EQ(s.PointLabel(0), "");
}

}  // namespace

namespace {

// A turned mark is hit inside its turned box: at 90 degrees a wide box stands upright.
TEST_F(ChartTest, TurnedMarksAreHitInTheirTurnedBox) {
  TLineSeries* s = AddSeries(clRed);
  TRecordingCanvas* rec = Record();
  rec->CharWidth = 10;
  rec->CharHeight = 13;
  s->AddPointXY(0, 0);
  s->AddPointXY(1, 10);
  s->Marks->Visible = true;
  s->Marks->Style = smsValue;  // "10": a box 30 wide, 15 high
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  ASSERT_GE(s->Marks->Positions.size(), 2u);
  TSeriesMarkPosition p = *s->Marks->Positions[1];
  ASSERT_EQ(p.BoxWidth, 30);
  ASSERT_EQ(p.BoxHeight, 15);
  const int cx = p.BoxTopLeft.X + 15, cy = p.BoxTopLeft.Y + 7;
  struct Case {
    int Angle, X, Y, Hit;
  } cases[] = {
      {0, cx - 12, cy, 1},  {0, cx, cy - 12, -1},  // flat: wide
      {90, cx - 12, cy, -1}, {90, cx, cy - 12, 1},  // turned: tall
  };
  for (const Case& c : cases) {
    s->Marks->Angle = c.Angle;
    EXPECT_EQ(s->Marks->MarkAtPoint(c.X, c.Y), c.Hit) << c.Angle << " " << c.X - cx << " " << c.Y - cy;
  }
  // the turned box is drawn as the polygon of its corners
  rec->Log.clear();
  s->Marks->Angle = 90;
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  bool polygon = false;
  for (const std::string& l : rec->Log) polygon = polygon || l.rfind("polygon", 0) == 0;
  EXPECT_TRUE(polygon);
}

}  // namespace

namespace {

// A series with one point on screen, at (5, 5).
class TOnePointSeries : public TLineSeries {
public:
  using TLineSeries::TLineSeries;
  int32_t PointAtScreen(int X, int Y) override { return X == 5 && Y == 5 ? 0 : -1; }
};

TEST_F(ChartTest, SeriesTellTheMouseEnteringAndLeavingTheirPoints) {
  auto* s = new TOnePointSeries(Chart.get());
  s->SetParentChart(Chart.get());
  std::vector<std::string> events;
  EXPECT_FALSE(s->TrackMouse(5, 5));  // a series that watches nothing
  s->Cursor = crHandPoint;
  s->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
  s->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
  EXPECT_FALSE(s->TrackMouse(1, 1));
  EXPECT_TRUE(s->TrackMouse(5, 5));
  EXPECT_TRUE(Chart->TrackSeriesMouse(5, 5));  // the chart asks each active series
  EXPECT_EQ(Chart->Cursor(), crHandPoint);
  EXPECT_FALSE(s->TrackMouse(6, 5));
  EXPECT_FALSE(Chart->TrackSeriesMouse(7, 5));
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
  s->SetActive(false);
  EXPECT_FALSE(Chart->TrackSeriesMouse(5, 5));
  EXPECT_EQ(events.size(), 2u);
}

// A series' before- and after-drawing events enclose what the pass draws of it.
TEST_F(ChartTest, DrawingEventsEncloseTheSeriesPoints) {
  TLineSeries* s = AddSeries(clRed);
  for (int i = 0; i < 5; ++i) s->AddPointXY(i, i * i);
  TRecordingCanvas* r = Record();
  size_t before = 0, after = 0;
  s->BeforeDrawValues = [&](TObject*) { before = r->Log.size() + 1; };
  s->AfterDrawValues = [&](TObject*) { after = r->Log.size() + 1; };
  DrawChartImage(*Chart, 400, 250);
  ASSERT_GT(before, 0u);
  ASSERT_GT(after, before);
  bool between = false;
  for (size_t i = before - 1; i < after - 1; ++i) between |= r->Log[i] == "pen 0000FF 1";  // clRed
  EXPECT_TRUE(between) << "the red curve is drawn between the two events";
}

// Sorting a source tells its dependants once, with the sorted points.
TEST(SeriesLinks, SortingASourceRefillsItsDependantsOnce) {
  TChartSeries source, copy;
  source.YValues()->Order = loAscending;
  for (double y : {30.0, 10.0, 20.0, 5.0}) source.AddPointXY(source.PointCount(), y);
  copy.SetDataSource(&source);
  int refills = 0;
  copy.OnClearValues = [&](TChartSeries*) { ++refills; };
  source.SortPoints();
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(Points(copy), (TPoints{{0, 5}, {1, 10}, {2, 20}, {3, 30}}));
}

}  // namespace
