// Settings around the marks and the series that a layout keeps: the marks' symbol, gradient and
// callout, the per-point items' box settings, the data-source field names of a series, and the
// message-table names of the bitmap filters.
#include <algorithm>
#include <functional>

#include "chart/filter_framework.h"
#include "chart/filters.h"
#include "classlib/streaming.h"
#include "tests/chart/chart_fixture.h"

namespace {

// A form without a window: it writes the components it owns, as a form writes its series.
class TMarksForm : public TComponent {
 public:
  using TComponent::TComponent;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) override {
    for (TComponent* c : ComponentList()) Proc(c);
  }
};

TEST(MarksSettings, SymbolAndGradientStartAsTheirDefaults) {
  TChartSeries s;
  EXPECT_FALSE(s.Marks->HasSymbol());
  EXPECT_FALSE(s.Marks->HasGradient());
  TSeriesMarksSymbol* sym = s.Marks->Symbol();
  EXPECT_FALSE(sym->Visible());
  EXPECT_FALSE(sym->Transparent);
  EXPECT_FALSE(sym->ShowsSymbol());
  EXPECT_EQ(sym->Shadow.HorizSize(), 1);
  sym->SetVisible(true);
  EXPECT_TRUE(sym->ShowsSymbol());
  sym->Transparent = true;
  EXPECT_FALSE(sym->ShowsSymbol());

  TSeriesMarksGradient* g = s.Marks->Gradient();
  EXPECT_FALSE(g->Visible());
  EXPECT_EQ(g->Direction(), gdRightLeft);
  EXPECT_EQ(g->StartColor(), TColor(0xC0C0C0));
  EXPECT_EQ(g->EndColor(), clWhite);

  // copying marks takes the symbol and the gradient, and none frees them
  TChartSeries other;
  g->SetVisible(true);
  other.Marks->Assign(s.Marks.get());
  ASSERT_TRUE(other.Marks->HasSymbol() && other.Marks->HasGradient());
  EXPECT_TRUE(other.Marks->Gradient()->Visible());
  EXPECT_TRUE(other.Marks->Symbol()->Transparent);
  // the arrow of the marks is the callout's, made on first use
  TChartSeries arrows;
  arrows.Marks->Arrow().SetColor(clRed);
  ASSERT_TRUE(arrows.Marks->HasCallout());
  EXPECT_EQ(arrows.Marks->Callout()->Arrow.Color(), clRed);
  other.Marks->SetSymbol(nullptr);
  other.Marks->SetGradient(nullptr);
  EXPECT_FALSE(other.Marks->HasSymbol() || other.Marks->HasGradient());

  // a new item has the marks' default shadow; copying an item takes its box settings
  TMarksItem& a = s.Marks->MarkItem(0);
  EXPECT_EQ(a.Shadow.Color, TColor(0x808080));
  EXPECT_EQ(a.Shadow.HorizSize, 3);
  a.ShapeStyle = fosEllipse;
  a.Bevel = TBevelCut::bvRaised;
  a.Gradient()->SetVisible(true);
  TMarksItem b;
  b.Assign(&a);
  EXPECT_EQ(b.ShapeStyle, fosEllipse);
  EXPECT_EQ(b.Bevel, TBevelCut::bvRaised);
  ASSERT_TRUE(b.HasGradient());
  EXPECT_TRUE(b.Gradient()->Visible());
}

// A box with the symbol is wider by the font height less 4; the symbol sits at the box's left in
// the point's colour and the text starts after it.
TEST_F(ChartTest, MarkSymbolWidensTheBoxAndPushesTheText) {
  struct Case {
    bool Symbol;
    int Width;  // "abc": 30 wide, font height 13, margins 5 + 5, pen 1
    int TextX;  // left-justified: box left + 2 (+ symbol width + 4) + left margin
  };
  TLineSeries* s = AddSeries(clRed);
  TRecordingCanvas* rec = Record();
  rec->CharWidth = 10;
  rec->CharHeight = 13;
  s->AddPointXY(0, 5, "abc", clBlue);
  s->AddPointXY(1, 6, "abc");
  s->Marks->Visible = true;
  s->Marks->TextAlign = TAlignment::taLeftJustify;
  for (const Case c : {Case{false, 40, 2 + 5}, Case{true, 49, 2 + 9 + 4 + 5}}) {
    s->Marks->Symbol()->SetVisible(c.Symbol);
    rec->Log.clear();
    Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
    ASSERT_GE(s->Marks->Positions.size(), 2u);
    const TSeriesMarkPosition& p = *s->Marks->Positions[0];
    EXPECT_EQ(p.BoxWidth, c.Width) << c.Symbol;
    const std::string text = "text " + std::to_string(p.BoxTopLeft.X + c.TextX) + " " +
                             std::to_string(p.BoxTopLeft.Y + 1) + " abc";
    EXPECT_NE(std::find(rec->Log.begin(), rec->Log.end(), text), rec->Log.end()) << c.Symbol;
    if (c.Symbol) {
      // the symbol was last drawn for point 1, in the series colour
      const TSeriesMarkPosition& q = *s->Marks->Positions[1];
      EXPECT_EQ(s->Marks->Symbol()->Bounds,
                TRect(q.BoxTopLeft.X + 4, q.BoxTopLeft.Y + 3, q.BoxTopLeft.X + 12, q.BoxTopLeft.Y + 11));
      EXPECT_EQ(s->Marks->Symbol()->Color, clRed);
    }
  }
}

// A box is drawn in the outline of its item, or of the marks beyond the items. Point 0 lies
// below the item count: reading its text gave its empty entry an item of default settings.
TEST_F(ChartTest, MarkBoxesTakeTheShapeOfTheirItem) {
  TLineSeries* s = AddSeries(clRed);
  TRecordingCanvas* rec = Record();
  for (int i = 0; i < 3; ++i) s->AddPointXY(i, i, "m");
  s->Marks->Visible = true;
  s->Marks->ShapeStyle = fosEllipse;
  s->Marks->MarkItem(1).ShapeStyle = fosRectangle;
  s->Marks->Gradient()->SetVisible(true);  // fills the plain boxes inside their frame
  Chart->DrawTo(nullptr, TRect(0, 0, 400, 250));
  ASSERT_EQ(s->Marks->Positions.size(), 3u);
  const char* expected[] = {"rect", "rect", "ellipse"};
  for (int i = 0; i < 3; ++i) {
    const TSeriesMarkPosition& p = *s->Marks->Positions[size_t(i)];
    auto text = [&](const std::string& What, int Inset) {
      return What + " " + std::to_string(p.BoxTopLeft.X + Inset) + " " + std::to_string(p.BoxTopLeft.Y + Inset) +
             " " + std::to_string(p.BoxTopLeft.X + p.BoxWidth - Inset) + " " +
             std::to_string(p.BoxTopLeft.Y + p.BoxHeight - Inset);
    };
    EXPECT_NE(std::find(rec->Log.begin(), rec->Log.end(), text(expected[i], 0)), rec->Log.end()) << i;
    const std::string fill = text("gradient", 1);
    const bool filled = std::any_of(rec->Log.begin(), rec->Log.end(),
                                    [&](const std::string& l) { return l.rfind(fill, 0) == 0; });
    EXPECT_EQ(filled, i < 2) << i;
  }
}

TEST_F(ChartTest, MarkTextWidthIsTheWidestLine) {
  TLineSeries* s = AddSeries(clRed);
  TRecordingCanvas* rec = Record();
  rec->CharWidth = 7;
  s->AddPointXY(0, 1234, "ab");
  s->AddPointXY(1, 2, "x");
  s->Marks->MarkItem(1).Text = {"one", "longest", "ab"};
  EXPECT_EQ(s->Marks->MarkTextWidth(0), 2 * 7);
  EXPECT_EQ(s->Marks->MarkTextWidth(1), 7 * 7);
  s->Marks->Style = smsLabelValue;
  s->Marks->MultiLine = true;  // "ab", then "1,234" on its own line
  EXPECT_EQ(s->Marks->MarkTextWidth(0), 5 * 7);
  TChartSeries alone;  // without a chart nothing is measured
  alone.AddPointXY(0, 1);
  EXPECT_EQ(alone.Marks->MarkTextWidth(0), 0);
}

// The callout, the items' box settings and the source field names survive a layout.
TEST(MarksSettings, CalloutItemsAndSourceFieldsRoundTripThroughTheLayout) {
  RegisterChartClasses();
  TMarksForm form;
  form.SetName("Form1");
  auto* s = new TLineSeries(&form);
  s->SetName("Series1");
  s->SetColorSource("Colours");
  s->SetXLabelsSource("Names");
  TMarksCallout* c = s->Marks->Callout();
  c->SetLength(12);
  c->SetDistance(3);
  c->SetArrowHead(ahSolid);
  c->SetArrowHeadSize(5);
  c->SetVisible(true);
  c->SetStyle(psCircle);
  TMarksItem& item = s->Marks->MarkItem(1);
  item.Text = {"апогей"};
  item.ShapeStyle = fosRoundRectangle;
  item.Bevel = TBevelCut::bvLowered;
  item.BevelWidth = 4;
  item.Transparency = 30;

  const std::string text = WriteComponentText(&form);
  TMarksForm back;
  ReadComponentText(&back, text, TLayoutBindings());
  auto* r = dynamic_cast<TLineSeries*>(back.FindComponent("Series1"));
  ASSERT_TRUE(r) << text;
  EXPECT_EQ(r->ColorSource(), "Colours") << text;
  EXPECT_EQ(r->XLabelsSource(), "Names");
  ASSERT_TRUE(r->Marks->HasCallout()) << text;
  TMarksCallout* rc = r->Marks->Callout();
  EXPECT_EQ(rc->Length(), 12);
  EXPECT_EQ(rc->Distance(), 3);
  EXPECT_EQ(rc->ArrowHead(), ahSolid);
  EXPECT_EQ(rc->ArrowHeadSize(), 5);
  EXPECT_TRUE(rc->Visible());
  EXPECT_EQ(rc->Style(), psCircle);
  ASSERT_EQ(r->Marks->Items.size(), 2u);
  const TMarksItem& ri = r->Marks->MarkItem(1);
  EXPECT_EQ(ri.Text, std::vector<std::string>{"апогей"});
  EXPECT_EQ(ri.ShapeStyle, fosRoundRectangle);
  EXPECT_EQ(ri.Bevel, TBevelCut::bvLowered);
  EXPECT_EQ(ri.BevelWidth, 4);
  EXPECT_EQ(ri.Transparency, 30);
  EXPECT_EQ(WriteComponentText(&back), text);

  // a marks callout left at its defaults is written hidden and read back hidden
  TMarksForm plain;
  plain.SetName("Form2");
  auto* p = new TLineSeries(&plain);
  p->SetName("Series2");
  p->Marks->Callout();
  TMarksForm plainBack;
  ReadComponentText(&plainBack, WriteComponentText(&plain), TLayoutBindings());
  auto* pr = dynamic_cast<TLineSeries*>(plainBack.FindComponent("Series2"));
  ASSERT_TRUE(pr);
  EXPECT_FALSE(pr->Marks->Callout()->Visible());
  EXPECT_EQ(pr->Marks->Callout()->Length(), 8);
}

// A new colour or label field makes a series take its points from its source again; the same
// text changes nothing. Copying a series takes both names.
TEST(SeriesSourceFields, NewFieldNamesRefillTheSeries) {
  TChartSeries source, series;
  for (int i = 0; i < 3; ++i) source.AddPointXY(i, i * 10);
  series.SetDataSource(&source);
  ASSERT_EQ(series.PointCount(), 3);
  struct Case {
    std::function<void(TChartSeries&, const std::string&)> Set;
  };
  for (const Case& c : {Case{[](TChartSeries& S, const std::string& V) { S.SetColorSource(V); }},
                        Case{[](TChartSeries& S, const std::string& V) { S.SetXLabelsSource(V); }}}) {
    series.AddPointXY(7, 7);  // a point of its own, not from the source
    c.Set(series, "Field");
    EXPECT_EQ(series.PointCount(), 3);
    series.AddPointXY(7, 7);
    c.Set(series, "Field");  // unchanged
    EXPECT_EQ(series.PointCount(), 4);
    c.Set(series, "");
  }
  series.SetColorSource("C");
  series.SetXLabelsSource("L");
  TChartSeries copy;
  copy.Assign(&series);
  EXPECT_EQ(copy.ColorSource(), "C");
  EXPECT_EQ(copy.XLabelsSource(), "L");
  EXPECT_EQ(series.ListSubStyles(), std::vector<std::string>{"Normal"});
}

// Each filter is named by its entry of the message table, so a translation renames it.
TEST(FilterNames, ComeFromTheMessageTable) {
  struct Case {
    std::unique_ptr<TPlotFilter> Filter;
    std::string Name;
    std::string* Message;
  };
  Case cases[] = {
      {std::make_unique<TInvertFilter>(), "Invert", &chartmsg::FilterInvert},
      {std::make_unique<TGrayScaleFilter>(), "Gray scale", &chartmsg::FilterGrayScale},
      {std::make_unique<TBrightnessFilter>(), "Brightness", &chartmsg::FilterBrightness},
      {std::make_unique<TContrastFilter>(), "Contrast", &chartmsg::FilterContrast},
      {std::make_unique<TGammaCorrectionFilter>(), "Gamma correction", &chartmsg::FilterGamma},
      {std::make_unique<TMosaicFilter>(), "Mosaic", &chartmsg::FilterMosaic},
      {std::make_unique<TColorFilter>(), "Color", &chartmsg::FilterColor},
      {std::make_unique<THueLumSatFilter>(), "Hue,Lum,Sat", &chartmsg::FilterHueLumSat},
      {std::make_unique<TBlurFilter>(), "Blur", &chartmsg::FilterBlur},
      {std::make_unique<TSharpenFilter>(), "Sharpen", &chartmsg::FilterSharpen},
      {std::make_unique<TEmbossFilter>(), "Emboss", &chartmsg::FilterEmboss},
      {std::make_unique<TSoftenFilter>(), "Antialias", &chartmsg::FilterAntialias},
      {std::make_unique<TBevelFilter>(), "Bevel", &chartmsg::FilterBevel},
      {std::make_unique<TFlipFilter>(), "Flip", &chartmsg::FilterFlip},
      {std::make_unique<TReverseFilter>(), "Reverse", &chartmsg::FilterReverse},
      {std::make_unique<TMirrorFilter>(), "Mirror", &chartmsg::FilterMirror},
      {std::make_unique<TRotateFilter>(), "Rotate", &chartmsg::FilterRotate},
      {std::make_unique<TResizeFilter>(), "Resize", &chartmsg::FilterResize},
      {std::make_unique<TCropFilter>(), "Crop", &chartmsg::FilterCrop},
      {std::make_unique<TZoomFilter>(), "Zoom", &chartmsg::FilterZoom},
      {std::make_unique<TTileFilter>(), "Tile", &chartmsg::FilterTile},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.Filter->FilterName(), c.Name);
    const std::string saved = *c.Message;
    *c.Message = "Фильтр";
    EXPECT_EQ(c.Filter->FilterName(), "Фильтр") << c.Name;
    *c.Message = saved;
  }
}

}  // namespace
