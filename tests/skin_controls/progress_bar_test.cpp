// The skinned progress bar: block geometry of the smooth, segmented and marquee looks, when the
// cache is recomposed, its painting from the skin, the marquee timer, and its layout properties.
#include <cmath>

#include "boxes_fixture.h"
#include "classlib/streaming.h"
#include "skin/controls/progress_bar.h"

using namespace skin;

namespace {
TkProgressBar* NewBar(TForm* F, int W, int H) {
  auto* b = new TkProgressBar(F);
  b->SetParent(F);
  b->SetBounds(10, 10, W, H);
  return b;
}
}  // namespace

TEST_F(BoxesTest, ProgressBarBlocksFollowStyleAndPosition) {
  TForm* f = NewForm(600, 400);
  auto* h = NewBar(f, 200, 18);
  EXPECT_EQ(h->BlockSize().cx, 9) << "R(16 x 0.66) - 2";
  EXPECT_EQ(h->BlockSize().cy, 16);
  struct Case {
    int Position;
    size_t Count;
    TRect First, Last;
  } segmented[] = {
      {0, 0, {}, {}},
      {50, 8, TRect(1, 1, 10, 17), TRect(78, 1, 87, 17)},  // R(8.5) is 8
      {99, 17, TRect(1, 1, 10, 17), TRect(177, 1, 186, 17)},
      {100, 18, TRect(1, 1, 10, 17), TRect(188, 1, 199, 17)},  // the shorter block fills what is left
  };
  for (const Case& c : segmented) {
    h->SetPosition(c.Position);
    const auto b = h->BlockRects();
    ASSERT_EQ(b.size(), c.Count) << c.Position;
    if (!b.empty()) {
      EXPECT_EQ(b.front(), c.First) << c.Position;
      EXPECT_EQ(b.back(), c.Last) << c.Position;
    }
  }
  // smooth: one block as long as the filled part, from the left inset
  h->SetSmooth(true);
  h->SetPosition(50);
  ASSERT_EQ(h->BlockRects().size(), 1u);
  EXPECT_EQ(h->BlockRects()[0], TRect(1, 1, 100, 17));
  h->SetPosition(100);
  EXPECT_EQ(h->BlockRects()[0], TRect(1, 1, 199, 17));
  // an empty range draws no bar at all
  h->SetRange(5, 5);
  EXPECT_TRUE(h->BlockRects().empty());

  auto* v = NewBar(f, 18, 200);
  v->SetOrientation(TProgressBarOrientation::pbVertical);
  v->SetPosition(50);
  auto b = v->BlockRects();
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(b.front(), TRect(1, 190, 17, 199)) << "the first block sits at the bottom";
  EXPECT_EQ(b[1], TRect(1, 179, 17, 188));

  auto* m = NewBar(f, 200, 18);
  m->SetStyle(TProgressBarStyle::pbstMarquee);
  m->MarqueePos = 175;
  b = m->BlockRects();
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0], TRect(176, 1, 185, 17));
  EXPECT_EQ(b[2], TRect(196, 1, 205, 17));
  EXPECT_EQ(b[3], TRect(6, 1, 15, 17)) << "blocks past the end start again at the left";
}

TEST_F(BoxesTest, ProgressBarPaintsFaceAndBarFromTheSkin) {
  LoadProgramSkin();
  TForm* f = NewForm();
  auto* b = NewBar(f, 200, 18);
  b->SetSmooth(true);
  b->SetPosition(50);
  f->Show();
  Pump();
  // the bar's section has a gradient: its colour varies from top to bottom, not along the bar
  const uint32_t bar = PixelOf(b, 50, 9);
  EXPECT_EQ(PixelOf(b, 20, 9), bar);
  EXPECT_NE(bar, SectionColor("GAUGE"));
  EXPECT_EQ(PixelOf(b, 150, 9), SectionColor("GAUGE"));
  Shot(f, "progress_bar");
  // a new position shows at once
  b->SetPosition(90);
  Pump();
  EXPECT_EQ(PixelOf(b, 150, 9), bar);
}

TEST_F(BoxesTest, SegmentedProgressBarRecomposesOnlyWhenTheBlockCountChanges) {
  LoadProgramSkin();
  TForm* f = NewForm();
  auto* b = NewBar(f, 200, 18);
  b->SetPosition(50);
  f->Show();
  Pump();
  b->SetPosition(48);  // the cache exists now: from here on the count is kept
  Pump();
  ASSERT_EQ(b->LastBlocks, 8);
  TkBitmap32& cache = *b->SkinData()->CacheBitmap;
  cache.At(150, 9) = 0xFF123456;  // a mark that a recomposition would paint over
  b->SetPosition(49);             // still 8 blocks
  Pump();
  EXPECT_EQ(cache.At(150, 9), 0xFF123456u);
  b->SetPosition(60);  // 10 blocks
  Pump();
  EXPECT_EQ(b->LastBlocks, 10);
  EXPECT_NE(cache.At(150, 9), 0xFF123456u);
}

TEST_F(BoxesTest, ProgressBarMarqueeRunsOnItsTimerOnlyWithASkin) {
  TForm* f = NewForm();
  auto* b = NewBar(f, 200, 18);
  b->SetStyle(TProgressBarStyle::pbstMarquee);
  EXPECT_FALSE(b->MarqueeTimer()->Enabled()) << "no skin, the native marquee runs";
  f->Show();
  Pump();
  LoadProgramSkin();
  Suite(b, scSkinLoaded, LPARAM(Manager.get()));  // what the form's provider passes on
  ASSERT_TRUE(b->MarqueeTimer()->Enabled());
  EXPECT_EQ(b->MarqueeTimer()->Interval(), 30u);
  // the timer ticks on the message clock
  const double before = b->MarqueePos;
  AdvanceMessageClock(30);
  Pump();
  EXPECT_NE(b->MarqueePos, before);
  // the steps themselves, counted exactly with the timer held
  b->MarqueeTimer()->SetEnabled(false);
  const double step = 18.0 / (10 + 27) * 8;
  b->MarqueePos = 0;
  b->MarqueeTick();
  EXPECT_NEAR(b->MarqueePos, step, 1e-9);
  // the blocks start again at 0 once they reach the end
  b->MarqueePos = 200 - 8 - step / 2;
  b->MarqueeTick();
  EXPECT_EQ(b->MarqueePos, 0);
  b->MarqueeTimer()->SetEnabled(true);
  Suite(b, scSkinLoaded, LPARAM(42));
  EXPECT_TRUE(b->MarqueeTimer()->Enabled()) << "another manager's skin changes nothing";
  Manager->SetActive(false);
  Suite(b, scSkinUnloaded, LPARAM(Manager.get()));
  EXPECT_FALSE(b->MarqueeTimer()->Enabled());
  // back to the normal style the position comes back
  b->SetStyle(TProgressBarStyle::pbstNormal);
  b->SetPosition(30);
  b->SetStyle(TProgressBarStyle::pbstMarquee);
  b->SetStyle(TProgressBarStyle::pbstNormal);
  EXPECT_EQ(b->Position(), 30);
}

TEST_F(BoxesTest, ProgressBarReadsAndWritesItsPropertiesInLayouts) {
  RegisterProgressBarControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Bar1 : TkProgressBar { Left = 4  Top = 4  Width = 120  Height = 16  Max = 105  Smooth = True\n"
                    "    SkinData.SkinSection = \"GAUGE\"  ProgressSkin = \"BARTITLE\"  Style = pbstMarquee }\n"
                    "}\n",
                    TLayoutBindings());
  auto* b = dynamic_cast<TkProgressBar*>(f->FindComponent("Bar1"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Max(), 105);
  EXPECT_TRUE(b->Smooth());
  EXPECT_EQ(b->ProgressSkin(), "BARTITLE");
  EXPECT_EQ(b->Style(), TProgressBarStyle::pbstMarquee);
  const std::string text = WriteComponentText(f);
  for (const char* s : {"Style = pbstMarquee", "SkinData.SkinSection = \"GAUGE\"", "ProgressSkin = \"BARTITLE\""})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_LT(text.find("SkinData.SkinSection"), text.find("ProgressSkin"));
}
