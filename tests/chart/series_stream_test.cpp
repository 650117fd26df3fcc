// The stored "Data" form of a series' points: byte layout, flags, labels, and bad streams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "chart/chart.h"
#include "chart/line_series.h"
#include "chart/series_stream.h"
#include "classlib/streaming.h"
#include "classlib/streams.h"

namespace {

std::vector<uint8_t> Bytes(TMemoryStream& S) {
  std::vector<uint8_t> b(size_t(S.Size()));
  S.Seek(0, TSeekOrigin::soBeginning);
  if (!b.empty()) S.ReadBuffer(b.data(), int32_t(b.size()));
  S.Seek(0, TSeekOrigin::soBeginning);
  return b;
}

TEST(SeriesData, ThreePointsWithoutExtrasAre29Bytes) {
  TChartSeries s;
  s.AddPointXY(0, 5);
  s.AddPointXY(1, 7);
  s.AddPointXY(2, 9);
  TMemoryStream m;
  WriteSeriesData(s, m);
  const std::vector<uint8_t> b = Bytes(m);
  ASSERT_EQ(b.size(), 29u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 3);
  EXPECT_EQ(b[2] | b[3] | b[4], 0);
  double y;
  std::memcpy(&y, &b[5 + 8], 8);
  EXPECT_EQ(y, 7);
  TChartSeries r;
  ReadSeriesData(r, m);
  ASSERT_EQ(r.PointCount(), 3);
  EXPECT_EQ(r.PointX(2), 2);
  EXPECT_EQ(r.PointY(2), 9);
}

TEST(SeriesData, FlagsLookAtEveryPoint) {
  struct Case {
    const char* Name;
    std::function<void(TChartSeries&)> Fill;
    uint8_t Flags;
  } cases[] = {
      {"empty", [](TChartSeries&) {}, 0},
      {"X 0 1 3", [](TChartSeries& s) { s.AddPointXY(0, 1); s.AddPointXY(1, 1); s.AddPointXY(3, 1); }, sdfXValues},
      {"X off far after the first 10001",
       [](TChartSeries& s) {
         for (int i = 0; i < 20000; ++i) s.AddPointXY(i, 0);
         s.AddPointXY(20001, 0);
       },
       sdfXValues},
      {"the series colour only",
       [](TChartSeries& s) {
         s.SetSeriesColor(clRed);
         s.AddPointXY(0, 1, "", clRed);
       },
       0},
      {"another colour far after the first 10001",
       [](TChartSeries& s) {
         for (int i = 0; i < 20000; ++i) s.AddPointXY(i, 0);
         s.AddPointXY(20000, 0, "", clGreen);
       },
       sdfColors},
      {"a label far after the first 101",
       [](TChartSeries& s) {
         for (int i = 0; i < 500; ++i) s.AddPointXY(i, 0);
         s.AddPointXY(500, 0, "late");
       },
       sdfLabels},
  };
  for (auto& c : cases) {
    TChartSeries s;
    c.Fill(s);
    EXPECT_EQ(SeriesDataFlags(s), c.Flags) << c.Name;
    // and everything comes back
    TMemoryStream m;
    WriteSeriesData(s, m);
    m.Seek(0, TSeekOrigin::soBeginning);
    TChartSeries r;
    r.SetSeriesColor(s.SeriesColor());
    ReadSeriesData(r, m);
    ASSERT_EQ(r.PointCount(), s.PointCount()) << c.Name;
    if (s.PointCount() > 0) {
      const int32_t last = s.PointCount() - 1;
      EXPECT_EQ(r.PointX(last), s.PointX(last)) << c.Name;
      EXPECT_EQ(r.PointColor(last), s.PointColor(last)) << c.Name;
      EXPECT_EQ(r.PointLabel(last), s.PointLabel(last)) << c.Name;
    }
  }
}

TEST(SeriesData, LongLabelsKeep255BytesOnACharacterBoundary) {
  TChartSeries s;
  s.AddPointXY(0, 0, std::string(300, 'a'));
  s.AddPointXY(1, 0, std::string(254, 'a') + "ж" + std::string(40, 'b'));  // ж takes bytes 254 and 255
  TMemoryStream m;
  WriteSeriesData(s, m);
  const std::vector<uint8_t> b = Bytes(m);
  EXPECT_EQ(b[0], sdfLabels);
  EXPECT_EQ(b[5 + 8], 255);  // not 300 mod 256
  TChartSeries r;
  ReadSeriesData(r, m);
  EXPECT_EQ(r.PointLabel(0), std::string(255, 'a'));
  EXPECT_EQ(r.PointLabel(1), std::string(254, 'a'));
}

TEST(SeriesData, BadStreamsRaiseAndKeepThePointsReadSoFar) {
  TChartSeries s;
  for (int i = 0; i < 5; ++i) s.AddPointXY(i, i * 2);
  TMemoryStream m;
  WriteSeriesData(s, m);
  std::vector<uint8_t> b = Bytes(m);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Data;
    int Kept;
  } cases[] = {
      {"empty stream", {}, 0},
      {"count cut short", {0, 5, 0}, 0},
      {"truncated in the third point", std::vector<uint8_t>(b.begin(), b.begin() + 5 + 8 * 2 + 3), 2},
      {"count beyond the data", {0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"negative count", {0, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"unknown flag bits", {0x40, 0, 0, 0, 0}, 0},
  };
  for (auto& c : cases) {
    TMemoryStream in;
    if (!c.Data.empty()) in.WriteBuffer(c.Data.data(), int32_t(c.Data.size()));
    in.Seek(0, TSeekOrigin::soBeginning);
    TChartSeries r;
    r.AddPointXY(0, 42);
    EXPECT_THROW(ReadSeriesData(r, in), EReadError) << c.Name;
    EXPECT_EQ(r.UpdateDepth, 0) << c.Name;
    EXPECT_EQ(r.PointCount(), c.Kept) << c.Name;
  }
  // a stream cut inside a record keeps the records before it
  std::vector<uint8_t> cut(b.begin(), b.end() - 4);
  cut[1] = 5;
  TMemoryStream in;
  in.WriteBuffer(cut.data(), int32_t(cut.size()));
  in.Seek(0, TSeekOrigin::soBeginning);
  TChartSeries r;
  EXPECT_THROW(ReadSeriesData(r, in), EReadError);
  EXPECT_EQ(r.PointCount(), 4);
  EXPECT_EQ(r.PointY(3), 6);
}

// A form without a window: it writes the components it owns, as a form writes its series.
class TStoredForm : public TComponent {
 public:
  using TComponent::TComponent;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) override {
    for (TComponent* c : ComponentList()) Proc(c);
  }
};

// A form keeps a series' points in "Data" (shown as hexadecimal in its layout) when they are to
// be stored, and reading the layout gives the same points, colours and labels back.
TEST(SeriesData, PointsRoundTripThroughTheFormLayout) {
  RegisterChartClasses();
  TStoredForm form;
  form.SetName("Form1");
  auto* stored = new TLineSeries(&form);
  stored->SetName("Series1");
  stored->SetTitle("Высота");
  stored->AlwaysStoreData = true;
  stored->AddPointXY(0.5, -3.25, "старт", clRed);
  stored->AddPointXY(1.5, 1e300);
  stored->AddNullPointXY(2, 0, "пусто");
  stored->AddPointXY(4, 7.125, "", clGreen);
  auto moved = std::make_unique<TSeriesMarkPosition>();  // a mark the user dragged
  *moved = {{10, -20}, {30, 40}, {-5, 6}, true, true, 77, 18, {}, false};
  stored->Marks->Positions.resize(2);
  stored->Marks->Positions[1] = std::move(moved);
  auto* filled = new TLineSeries(&form);  // points added by code stay out of the form
  filled->SetName("Series2");
  filled->AddPointXY(0, 1);

  const std::string text = WriteComponentText(&form);
  EXPECT_NE(text.find("    Data = #0F04000000"), std::string::npos) << "X, colours, labels, marks; 4 points\n" << text;
  const size_t second = text.find("Series2 : TLineSeries {");
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.find("Data", second), std::string::npos) << text;

  TStoredForm back;
  ReadComponentText(&back, text, TLayoutBindings());
  auto* s = dynamic_cast<TLineSeries*>(back.FindComponent("Series1"));
  auto* f = dynamic_cast<TLineSeries*>(back.FindComponent("Series2"));
  ASSERT_TRUE(s && f);
  EXPECT_EQ(s->Title(), "Высота");
  EXPECT_TRUE(s->DataFromStream);
  EXPECT_FALSE(f->DataFromStream);
  EXPECT_EQ(f->PointCount(), 0);
  ASSERT_EQ(s->PointCount(), stored->PointCount());
  for (int32_t i = 0; i < s->PointCount(); ++i) {
    EXPECT_EQ(s->PointX(i), stored->PointX(i)) << i;
    EXPECT_EQ(s->PointY(i), stored->PointY(i)) << i;
    EXPECT_EQ(s->RawPointColor(i), stored->RawPointColor(i)) << i;
    EXPECT_EQ(s->PointLabel(i), stored->PointLabel(i)) << i;
  }
  EXPECT_TRUE(s->IsNullPoint(2));
  ASSERT_EQ(s->Marks->Positions.size(), 4u);
  const TSeriesMarkPosition& m = *s->Marks->Positions[1];
  EXPECT_TRUE(m.IsCustom && m.KeepAnchor);
  EXPECT_EQ(m.AnchorPoint, (TPoint{10, -20}));
  EXPECT_EQ(m.ArrowEnd, (TPoint{30, 40}));
  EXPECT_EQ(m.BoxTopLeft, (TPoint{-5, 6}));
  EXPECT_EQ(m.BoxWidth, 77);
  EXPECT_EQ(m.BoxHeight, 18);
  EXPECT_FALSE(s->Marks->Positions[3]->IsCustom);
  // points that came from the form are stored again, unless the series says never
  EXPECT_EQ(WriteComponentText(&back), text);
  s->NeverStoreData = true;
  EXPECT_EQ(WriteComponentText(&back).find("Data ="), std::string::npos);
}

// A damaged "Data" block in a layout ends the reading with the stream read error and the line;
// the series keeps the points before the damage and is not left inside an update.
TEST(SeriesData, DamagedDataInTheLayoutFailsWithTheLine) {
  RegisterChartClasses();
  const std::string y1 = "000000000000F03F", y2 = "0000000000000040";  // 1.0 and 2.0
  struct Case {
    const char* Name;
    std::string Hex;
    int Kept;
  } cases[] = {
      {"cut inside the third point", "0003000000" + y1 + y2 + "0000", 2},
      {"count beyond the data", "00FFFFFF7F" + y1, 1},
      {"negative count", "00FFFFFFFF", 0},
      {"cut inside the count", "0003", 0},
      {"nothing at all", "", 0},
  };
  for (const Case& c : cases) {
    TComponent form;
    const std::string layout =
        "Form1 : TForm1 {\n  Series1 : TLineSeries {\n    Data = #" + c.Hex + "#\n  }\n}\n";
    try {
      ReadComponentText(&form, layout, TLayoutBindings());
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Layout line 3: Stream read error") << c.Name;
    }
    auto* s = dynamic_cast<TLineSeries*>(form.FindComponent("Series1"));
    ASSERT_NE(s, nullptr) << c.Name;
    EXPECT_EQ(s->PointCount(), c.Kept) << c.Name;
    EXPECT_EQ(s->UpdateDepth, 0) << c.Name;
    EXPECT_FALSE(s->DataFromStream) << c.Name;
  }
}

}  // namespace

// The links a layout keeps beside the points: the legacy identifier and style, several data
// sources by name (resolved when the form is loaded; a name that finds nothing is left out).
TEST(SeriesLinks, IdentifierStyleAndDataSourcesThroughTheLayout) {
  RegisterChartClasses();
  TStoredForm form;
  form.SetName("Form1");
  auto* a = new TLineSeries(&form);
  a->SetName("Source1");
  a->AlwaysStoreData = true;
  a->AddPointXY(0, 4);
  a->AddPointXY(1, 6);
  auto* b = new TLineSeries(&form);
  b->SetName("Source2");
  auto* d = new TLineSeries(&form);
  d->SetName("Derived");
  d->Identifier = "old";
  d->StyleFlags = 0x25;
  d->AddDataSource(a);
  d->AddDataSource(b);
  std::string text = WriteComponentText(&form);
  EXPECT_NE(text.find("Identifier = \"old\""), std::string::npos) << text;
  EXPECT_NE(text.find("Style = 37"), std::string::npos) << text;
  EXPECT_NE(text.find("DataSources = ("), std::string::npos) << text;
  // one of the names finds nothing in the form that reads it
  const size_t at = text.find("\"Source2\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, "\"Missing\"");
  TStoredForm back;
  ReadComponentText(&back, text, TLayoutBindings());
  auto* r = dynamic_cast<TLineSeries*>(back.FindComponent("Derived"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Identifier, "old");
  EXPECT_EQ(r->StyleFlags, 0x25);
  ASSERT_EQ(r->DataSources().size(), 1u);
  EXPECT_EQ(r->DataSource(), back.FindComponent("Source1"));
  // the derived series took its source's points
  ASSERT_EQ(r->PointCount(), 2);
  EXPECT_EQ(r->PointY(1), 6);
}

TEST(SeriesLinks, SourcesRefillDependantsAndForgetTheDestroyed) {
  auto source = std::make_unique<TChartSeries>();
  TChartSeries copy;
  source->AddPointXY(0, 1);
  EXPECT_EQ(copy.SetDataSourceChecked(source.get(), true), 0);
  EXPECT_EQ(copy.PointCount(), 1);
  source->AddPointXY(1, 2);  // a change reaches the dependant
  ASSERT_EQ(copy.PointCount(), 2);
  EXPECT_EQ(copy.PointY(1), 2);
  EXPECT_EQ(copy.SetDataSourceChecked(source.get(), true), -1);  // linked already
  // no circular links, and no series as its own source
  EXPECT_THROW(source->SetDataSourceChecked(&copy, false), ChartException);
  EXPECT_THROW(copy.SetDataSourceChecked(&copy, false), ChartException);
  // a destroyed source is forgotten
  source.reset();
  EXPECT_EQ(copy.DataSource(), nullptr);
  EXPECT_EQ(copy.PointCount(), 2);
  // removing the first source clears the points filled from it
  TChartSeries other;
  other.AddPointXY(5, 5);
  copy.SetDataSource(&other);
  EXPECT_EQ(copy.PointCount(), 1);
  copy.SetDataSource(nullptr);
  EXPECT_EQ(copy.PointCount(), 0);
  EXPECT_TRUE(other.DependentSeries().empty());
}

TEST(SeriesLinks, AssignCopiesSettingsAndPoints) {
  TChartSeries s;
  s.SetTitle("T");
  s.ShowInLegend = false;
  s.Identifier = "id";
  s.SetSeriesColor(clBlue);
  s.AddPointXY(1, 2, "a", clRed);
  s.AddPointXY(3, 4);
  TChartSeries t;
  t.AddPointXY(9, 9);
  t.Assign(&s);
  EXPECT_EQ(t.Title(), "T");
  EXPECT_FALSE(t.ShowInLegend);
  EXPECT_EQ(t.Identifier, "id");
  EXPECT_EQ(t.SeriesColor(), clBlue);
  ASSERT_EQ(t.PointCount(), 2);
  EXPECT_EQ(t.PointLabel(0), "a");
  EXPECT_EQ(t.RawPointColor(0), clRed);
  EXPECT_EQ(t.PointX(1), 3);
}

// A line series' settings travel in the layout by name; defaults stay out of it.
TEST(SeriesData, LineSettingsRoundTripThroughTheFormLayout) {
  RegisterChartClasses();
  TStoredForm form;
  form.SetName("Form1");
  auto* s = new TLineSeries(&form);
  s->SetName("Series1");
  const std::string plain = WriteComponentText(&form);
  EXPECT_EQ(plain.find("Stairs"), std::string::npos) << plain;
  s->SetStairs(true);
  s->SetTreatNulls(tnSkip);
  s->SetStacked(cssStack100);
  s->SetLineHeight(5);
  s->SetLineBrush(bsClear);
  s->SetClickableLine(false);
  const std::string text = WriteComponentText(&form);
  TStoredForm back;
  ReadComponentText(&back, text, TLayoutBindings());
  auto* r = dynamic_cast<TLineSeries*>(back.FindComponent("Series1"));
  ASSERT_TRUE(r) << text;
  EXPECT_TRUE(r->Stairs());
  EXPECT_EQ(r->TreatNulls(), tnSkip);
  EXPECT_EQ(r->Stacked(), cssStack100);
  EXPECT_EQ(r->LineHeight(), 5);
  EXPECT_EQ(r->LineBrush(), bsClear);
  EXPECT_FALSE(r->ClickableLine());
  EXPECT_TRUE(r->Dark3D());
}
