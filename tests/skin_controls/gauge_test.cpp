// The gauge: its values, range errors and text, the classic inverted painting without a skin,
// the skinned face with its sweeping glint, its layout properties, and the glint picture.
#include <cstdlib>
#include <functional>

#include "boxes_fixture.h"
#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "skin/controls/gauge.h"

using namespace skin;

namespace {
TkGauge* NewGauge(TForm* F) {
  auto* g = new TkGauge(F);
  g->SetParent(F);
  g->SetBounds(10, 10, 120, 30);
  return g;
}
}  // namespace

TEST_F(BoxesTest, GaugeTextFollowsRangeAndOptions) {
  TForm* f = NewForm();
  auto* g = NewGauge(f);
  EXPECT_EQ(g->DisplayText(), "47%");
  struct Case {
    int Min, Max, Progress;
    bool Calc;
    const char* Suffix;
    std::string Text;
  } cases[] = {
      {0, 200, 50, false, "%", "50%"},  // the raw value, not 25
      {0, 200, 50, true, "%", "25%"},
      {0, 105, 105, true, " из 100", "100 из 100"},
      {-2000000000, 2000000000, 0, true, "%", "50%"},  // the range is wider than 32 bits times 100
      {7, 7, 7, true, "%", "0%"},
  };
  for (const Case& c : cases) {
    g->SetMinValue(std::min(c.Min, g->MinValue()));
    g->SetMaxValue(c.Max);
    g->SetMinValue(c.Min);
    g->SetProgress(c.Progress);
    g->SetCalcPercents(c.Calc);
    g->SetSuffix(c.Suffix);
    EXPECT_EQ(g->DisplayText(), c.Text) << c.Min << ".." << c.Max << " " << c.Progress;
  }
  g->OnPaintText = [](TObject*, std::string& T) { T = "готово"; };
  EXPECT_EQ(g->DisplayText(), "готово");
}

TEST_F(BoxesTest, GaugeHoldsProgressInItsRangeAndRefusesInvertedRanges) {
  TForm* f = NewForm();
  auto* g = NewGauge(f);
  int changes = 0;
  g->OnChange = [&](TObject*) { ++changes; };
  g->SetProgress(150);
  EXPECT_EQ(g->Progress(), 100);
  EXPECT_EQ(changes, 1);
  g->SetProgress(100);
  EXPECT_EQ(changes, 1) << "the same value again";
  g->SetMaxValue(1000);
  g->SetProgress(101);  // the percentage stays 10, the value changed
  EXPECT_EQ(changes, 2);
  try {
    g->SetMinValue(2000);
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Value must be between -2147483647 and 999");
  }
  g->SetMinValue(0);
  try {
    g->SetMaxValue(-1);
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Value must be between 1 and 2147483647");
  }
  EXPECT_EQ(g->MaxValue(), 1000);
  g->SetMinValue(500);
  EXPECT_EQ(g->Progress(), 500) << "raised with the lower end";
  g->SetMaxValue(600);
  g->SetProgress(600);
  g->SetMaxValue(550);
  EXPECT_EQ(g->Progress(), 550) << "lowered with the upper end";
}

TEST_F(BoxesTest, UnskinnedGaugeDrawsTheTextInverted) {
  TForm* f = NewForm();
  f->SetColor(TColor(0x808080));
  auto* g = NewGauge(f);
  g->SetForeColor(TColor(0xFF0000));  // blue
  g->SetProgress(50);
  f->Show();
  Pump();
  auto px = [&](int X, int Y) {
    const TPoint s = f->ScreenToClient(g->ClientToScreen(TPoint(0, 0)));
    return PixelOf(f, s.X + X, s.Y + Y);
  };
  EXPECT_EQ(px(0, 0), 0x000000u) << "the frame";
  EXPECT_EQ(px(3, 3), 0x0000FFu) << "the bar";
  EXPECT_EQ(px(116, 3), 0xFFFFFFu) << "the rest";
  // the text shows yellow over the blue bar and dark over the white rest (its glyphs are smoothed,
  // so their cores come near, not to, the pure inverse)
  auto r = [](uint32_t c) { return int(c >> 16); };
  auto gr = [](uint32_t c) { return int((c >> 8) & 0xFF); };
  auto b = [](uint32_t c) { return int(c & 0xFF); };
  bool overBar = false, overRest = false;
  const int split = 1 + 59;  // 50 % of 119 pixels
  for (int y = 5; y < 25; ++y)
    for (int x = 30; x < 90; ++x) {
      const uint32_t c = px(x, y);
      if (x < split && r(c) > 180 && gr(c) > 180 && b(c) < 80) overBar = true;
      if (x >= split && r(c) < 90 && gr(c) < 90 && b(c) < 90) overRest = true;
    }
  EXPECT_TRUE(overBar);
  EXPECT_TRUE(overRest);
  Shot(f, "gauge_plain");
}

TEST_F(BoxesTest, SkinnedGaugeSweepsItsGlintAlongTheBar) {
  LoadProgramSkin();
  RegisterGaugeControls();
  TForm* f = NewForm();
  f->SetName("Form1");
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Gauge1 : TkGauge { Left = 10  Top = 10  Width = 200  Height = 24  ForeColor = clBlue  "
                    "Progress = 100  ShowText = False }\n"
                    "}\n",
                    TLayoutBindings());
  auto* g = dynamic_cast<TkGauge*>(f->FindComponent("Gauge1"));
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->AnimationTimer()->Enabled()) << "read from a layout, an animated gauge starts its timer";
  EXPECT_EQ(g->AnimationTimer()->Interval(), 22u);
  f->Show();
  Pump();
  // the timer ticks on the message clock
  const int before = g->GlintPos;
  AdvanceMessageClock(22);
  Pump();
  EXPECT_NE(g->GlintPos, before);
  // the sweep, a step at a time (the timer held so that the steps are counted exactly)
  g->AnimationTimer()->SetEnabled(false);
  g->AnimTime = TkGauge::GlintPeriod + 1;
  g->GlintPos = 9999;
  g->Repaint();
  Pump();
  const uint32_t plain = PixelOf(g, 20, 12);
  g->AnimationTick();
  EXPECT_EQ(g->GlintPos, -300 + 15) << "a new sweep starts at -300 and steps 15 pixels";
  // the glint's brightest column reaches x = 20 after eleven more steps; each step paints at once
  for (int i = 0; i < 11; ++i) g->AnimationTick();
  const uint32_t lit = PixelOf(g, 20, 12);
  auto sum = [](uint32_t c) { return int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF); };
  EXPECT_GT(sum(lit), sum(plain) + 30) << std::hex << plain << " " << lit;
  ASSERT_NE(g->GlintBitmap(), nullptr);
  EXPECT_EQ(g->GlintBitmap()->Width(), 300);
  EXPECT_EQ(g->GlintBitmap()->Height(), 22);
  Shot(f, "gauge_glint");
  // once past the end the glint waits for the next period: a sweep starts every 102 steps
  int steps = 12;
  while (g->GlintPos < 200) {
    g->AnimationTick();
    ++steps;
  }
  const int waiting = g->GlintPos;
  while (g->GlintPos == waiting) {
    g->AnimationTick();
    ++steps;
  }
  EXPECT_EQ(steps - 1, 102);
  EXPECT_EQ(g->GlintPos, -300 + 15);
  // without a skin the timer stops
  g->AnimationTimer()->SetEnabled(true);
  Manager->SetActive(false);
  g->AnimationTick();
  EXPECT_FALSE(g->AnimationTimer()->Enabled());
}

// Nothing of the glint can be seen in a hidden window or on an empty bar: the gauge's timer rests
// there (a program with such gauges in hidden windows would otherwise wake 45 times a second)
// and goes on when the gauge is painted again.
TEST_F(BoxesTest, TheGlintTimerRestsWhileNothingOfItCanBeSeen) {
  LoadProgramSkin();
  RegisterGaugeControls();
  TForm* f = NewForm();
  f->SetName("Form1");
  ReadComponentText(f, "Form1 : TForm {\n  Gauge1 : TkGauge { Left = 10  Top = 10  Width = 200  Height = 24 }\n}\n",
                    TLayoutBindings());
  auto* g = dynamic_cast<TkGauge*>(f->FindComponent("Gauge1"));
  ASSERT_NE(g, nullptr);
  g->SetProgress(40);
  TTimer* t = g->AnimationTimer();
  const struct {
    const char* Step;
    std::function<void()> Do;
    bool Runs;  // the timer after the next tick
  } steps[] = {
      {"the window never shown", [] {}, false},
      {"shown", [&] { f->Show(); }, true},
      {"hidden", [&] { f->Hide(); }, false},
      {"shown again", [&] { f->Show(); }, true},
      {"an empty bar", [&] { g->SetProgress(0); }, false},
      {"filled again", [&] { g->SetProgress(60); }, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Step);
    s.Do();
    Pump();
    AdvanceMessageClock(TkGauge::GlintStep);
    Pump();
    EXPECT_EQ(t->Enabled(), s.Runs);
  }
}

TEST_F(BoxesTest, GaugeReadsAndWritesItsPropertiesInLayouts) {
  RegisterGaugeControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Gauge1 : TkGauge { Kind = gkPie  CalcPercents = False  Animated = False  MaxValue = 105\n"
                    "    Progress = 60  SkinData.SkinSection = \"PANEL\"  ProgressSkin = \"BARTITLE\"  Suffix = \" шт\" }\n"
                    "}\n",
                    TLayoutBindings());
  auto* g = dynamic_cast<TkGauge*>(f->FindComponent("Gauge1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Kind(), TkGaugeKind::gkPie);
  EXPECT_FALSE(g->AnimationTimer()->Enabled());
  EXPECT_EQ(g->DisplayText(), "60 шт");
  const std::string text = WriteComponentText(f);
  size_t at = 0;
  for (const char* s : {"Kind = gkPie", "CalcPercents = False", "Animated = False", "SkinData.SkinSection = \"PANEL\"",
                        "ForeColor = clBlack", "MaxValue = 105", "Progress = 60", "ProgressSkin = \"BARTITLE\"",
                        "Suffix = \" шт\""}) {
    const size_t p = text.find(s, at);
    ASSERT_NE(p, std::string::npos) << s << "\n" << text;
    at = p;
  }
}

TEST_F(BoxesTest, GlintPictureIsTheCommittedGeneratorOutput) {
  const TkBitmap32& pic = GaugeGlintPicture();
  ASSERT_EQ(pic.Width(), 60);
  ASSERT_EQ(pic.Height(), 20);
  EXPECT_EQ(pic.At(0, 10) >> 24, pic.At(59, 10) >> 24) << "fades the same way at both ends";
  EXPECT_LT(pic.At(0, 10) >> 24, 10u);
  EXPECT_GT(pic.At(30, 0) >> 24, pic.At(30, 19) >> 24) << "brighter at the top";
  const std::string tool = std::string(ORVALIN_BINARY_DIR) + "/tools/glintgen/glintgen";
  const std::string dir = ::testing::TempDir() + "glint";
  ASSERT_EQ(std::system(("mkdir -p " + dir + " && " + tool + " " + dir).c_str()), 0) << tool << " is not built";
  for (const char* name : {"gauge_glint.png", "gauge_glint_png.inc"}) {
    std::ifstream a(dir + "/" + name, std::ios::binary), b(std::string(ORVALIN_SOURCE_DIR) + "/skin/controls/" + name,
                                                            std::ios::binary);
    const std::string made((std::istreambuf_iterator<char>(a)), {}), kept((std::istreambuf_iterator<char>(b)), {});
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == kept) << name << " is out of date: run glintgen skin/controls";
  }
}
