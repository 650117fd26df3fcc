// The threaded timer, the animations' passes and flag, the broadcasts and the live preview.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "skin/core/animations.h"
#include "skin/core/broadcasts.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/suite_message.h"
#include "skin/core/threaded_timer.h"
#include "skin_test_util.h"

using namespace skin;

namespace {

// A message timer that the test fires by hand; it counts restarts.
struct TFakeTimer : TkInnerTimer {
  static inline TFakeTimer* Last = nullptr;
  bool On = false;
  uint32_t Ms = 0;
  int Starts = 0;
  TFakeTimer() { Last = this; }
  void SetInterval(uint32_t V) override { Ms = V; }
  void SetEnabled(bool V) override {
    if (V && !On) ++Starts;
    On = V;
  }
  bool Enabled() const override { return On; }
  void Fire() {
    if (On && OnTick) OnTick();
  }
};

struct SkinTimer : ::testing::Test {
  void SetUp() override { SetInnerTimerFactory([] { return std::make_unique<TFakeTimer>(); }); }
  void TearDown() override {
    SetInnerTimerFactory(nullptr);
    SetInnerTimerFactory([] { return std::make_unique<TFakeTimer>(); });
    SetApplicationTerminatingQuery([] { return false; });
  }
};

TEST_F(SkinTimer, RearmRules) {
  TkcThreadedTimer t;
  TFakeTimer* inner = TFakeTimer::Last;
  int ticks = 0;
  t.SetInterval(0);
  t.SetOnTimer([&](TkcThreadedTimer*) { ++ticks; });
  inner->Fire();
  EXPECT_EQ(ticks, 0);  // interval 0: no ticks
  t.SetInterval(10);
  inner->Fire();
  EXPECT_EQ(ticks, 1);
  const int starts = inner->Starts;
  t.SetEnabled(true);  // unchanged: no restart
  EXPECT_EQ(inner->Starts, starts);
  t.SetOnTimer(t.OnTimer());  // always re-arms
  EXPECT_EQ(inner->Starts, starts + 1);
  // Created with an owner: disabled until the caller enables it; ticks go to HandleTick.
  struct TCounting : TkcThreadedTimer {
    int Handled = 0;
    void HandleTick() override { ++Handled; }
  } c;
  TFakeTimer* ci = TFakeTimer::Last;
  TkcThreadedTimer::InitWithOwner(c, &c, true);
  ci->Fire();
  EXPECT_EQ(c.Handled, 0);
  c.SetEnabled(true);
  ci->Fire();
  EXPECT_EQ(c.Handled, 1);
}

TEST_F(SkinTimer, NestedTicksAreDroppedAndAThrowingHandlerLeavesTheTimerAlive) {
  TkcThreadedTimer t;
  TFakeTimer* inner = TFakeTimer::Last;
  int ticks = 0;
  bool doThrow = true;
  t.SetInterval(12);
  t.SetOnTimer([&](TkcThreadedTimer*) {
    ++ticks;
    inner->Fire();  // a handler that pumps messages: the nested tick is dropped
    if (doThrow) throw std::runtime_error("handler failed");
  });
  EXPECT_THROW(inner->Fire(), std::runtime_error);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(t.InTick());
  doThrow = false;
  inner->Fire();
  EXPECT_EQ(ticks, 2);
}

TEST_F(SkinTimer, CreatedWhileTerminatingNeverTicks) {
  SetApplicationTerminatingQuery([] { return true; });
  TkcThreadedTimer t;
  EXPECT_FALSE(t.HasInnerTimer());
  t.SetInterval(12);
  t.SetEnabled(true);
  t.SetOnTimer([](TkcThreadedTimer*) { FAIL(); });
  EXPECT_FALSE(t.Enabled() && t.HasInnerTimer());
}

TEST(SkinAnimations, StepCounts) {
  const auto show = ShowAnimationPasses(100, 200, TkcAnimType::atFading, 80, 40, false);
  ASSERT_EQ(show.size(), 9u);
  EXPECT_EQ(show[0].Alpha, 25);
  EXPECT_EQ(show[6].Alpha, 175);
  EXPECT_EQ(show[7].Alpha, 200);
  EXPECT_EQ(show[8].Alpha, 200);
  const auto dialog = ShowAnimationPasses(100, 180, TkcAnimType::atFading, 80, 40, true);
  ASSERT_EQ(dialog.size(), 9u);
  EXPECT_EQ(dialog[7].Alpha, 160);
  EXPECT_EQ(dialog[8].Alpha, 180);
  EXPECT_TRUE(ShowAnimationPasses(11, 255, TkcAnimType::atFading, 8, 8, false).empty());
  EXPECT_TRUE(HideAnimationPasses(11, 255, TkcAnimType::atFading, 8, 8).empty());
  const auto aero = ShowAnimationPasses(96, 255, TkcAnimType::atAero, 80, 40, false);
  EXPECT_EQ(aero.front().Rect, TRect(10, 5, 70, 35));
  EXPECT_TRUE(aero.front().Zoomed);
  const auto hide = HideAnimationPasses(96, 255, TkcAnimType::atAero, 80, 40);
  EXPECT_EQ(hide.front().Rect, TRect(0, 0, 80, 40));
  EXPECT_EQ(hide.back().Alpha, 0);
  EXPECT_EQ(hide.back().Rect, TRect(10, 5, 70, 35));
  EXPECT_EQ(CrossFadeWeights(48), (std::vector<int>{255, 192, 129, 66, 3}));
}

struct TRecordingOverlay : TkAnimOverlay {
  std::vector<uint8_t> Alphas;
  void Update(const TkBitmap32&, uint8_t A) override { Alphas.push_back(A); }
};

TEST(SkinAnimations, FlagIsClearedOnEveryExit) {
  TRecordingOverlay o;
  PlayShowAnimation(o, TkBitmap32(), 100, 255, TkcAnimType::atFading, false, nullptr);  // no snapshot
  EXPECT_FALSE(AnimationRunning);
  EXPECT_TRUE(o.Alphas.empty());
  int sleeps = 0;
  PlayShowAnimation(o, TkBitmap32(4, 4), 100, 255, TkcAnimType::atFading, false, [&](int) {
    EXPECT_TRUE(AnimationRunning);
    ++sleeps;
  });
  EXPECT_FALSE(AnimationRunning);
  EXPECT_EQ(sleeps, 9);
  EXPECT_EQ(o.Alphas.front(), 0);
  EXPECT_EQ(o.Alphas.back(), 255);
}

TEST(SkinAnimations, CoverCrossFadeEndsOnTheNewLook) {
  TRecordingOverlay o;
  TkBitmap32 oldImg(2, 2, 0xFF000000u), newImg(2, 2, 0xFFFFFFFFu);
  PlayCoverCrossFade(o, oldImg, newImg, 36, nullptr);
  EXPECT_EQ(o.Alphas.size(), 5u);
}

// The change animations keep their time whatever painting costs: a frame is due every 12 ms from
// the first, the pause after it is only what is left until the next, and a frame whose successor
// is already due is skipped. Time runs on the animation clock: a pause moves it by what was asked,
// painting a frame by its cost.
TEST(SkinAnimations, FramesAreDueEveryPeriodSoPaintingOverlapsThePauses) {
  double now = 1000;
  std::vector<int> sleeps;
  SetAnimationSleep([&](int Ms) { sleeps.push_back(Ms); now += Ms; }, [&] { return now; });
  struct TCostlyOverlay : TkAnimOverlay {
    double* Now = nullptr;
    double Cost = 0;
    std::vector<double> PaintedAt;
    void Update(const TkBitmap32&, uint8_t) override {
      PaintedAt.push_back(*Now);
      *Now += Cost;
    }
  };
  const struct {
    const char* Name;
    bool Show;  // the show animation (9 passes + the full look), else the cross-fade (11 frames)
    double Cost;
    size_t Painted;     // frames painted by the pacing (not counting the show's first and the fade's last look)
    int SleptMs;        // the pauses asked for, summed
    double LastDueAt;   // when the last paced frame is painted, from the first
    double StartedAgo = -1;  // the cross-fade began this long ago (the new look was painted meanwhile)
  } cases[] = {
      {"cross-fade, painting free", false, 0, 11, 120, 120},
      {"cross-fade, 5 ms a frame", false, 5, 11, 120 - 10 * 5, 120},
      {"cross-fade, 12 ms a frame: no pause left", false, 12, 11, 0, 120},
      {"cross-fade, 30 ms a frame: late frames skipped", false, 30, 5, 0, 120},
      {"show, 4 ms a frame", true, 4, 10, 108 - 9 * 4, 108},
      {"cross-fade begun 20 ms ago: its first frame was the old look", false, 0, 10, 100, 100, 20},
  };
  TkBitmap32 oldImg(2, 2, 0xFF000000u), newImg(2, 2, 0xFFFFFFFFu);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    sleeps.clear();
    TCostlyOverlay o;
    o.Now = &now;
    o.Cost = c.Cost;
    const TkSleep pause = [](int Ms) { AnimationSleep(Ms); };
    if (c.Show) PlayShowAnimation(o, newImg, 100, 255, TkcAnimType::atFading, false, pause);
    else PlayCoverCrossFade(o, oldImg, newImg, 120, pause, c.StartedAgo < 0 ? -1 : now - c.StartedAgo);
    // the show's snapshot at alpha 0 comes before the paced frames, the fade's new look after them
    ASSERT_GE(o.PaintedAt.size(), 2u);
    std::vector<double> paced(o.PaintedAt.begin() + (c.Show ? 1 : 0), o.PaintedAt.end() - (c.Show ? 0 : 1));
    EXPECT_EQ(paced.size(), c.Painted);
    int slept = 0;
    for (int ms : sleeps) slept += ms;
    EXPECT_EQ(slept, c.SleptMs);
    EXPECT_EQ(paced.back() - paced.front(), c.LastDueAt) << "the animation lasts its configured time";
  }
  SetAnimationSleep(nullptr);
}

// A cross-fade frame mixes with one weight for every pixel; the result must be what a weight map
// of that weight gives, channel by channel, with the result's own alpha kept.
TEST(SkinAnimations, CrossFadeMixEqualsTheWeightMapMix) {
  const int w = 37, h = 5;  // not a multiple of any vector width
  TkBitmap32 a(w, h), b(w, h);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (uint32_t& p : a.Pixels()) p = next();
  for (uint32_t& p : b.Pixels()) p = next();
  a.At(0, 0) = 0x00FF00FFu;  // extremes in each channel, both ways
  b.At(0, 0) = 0xFF00FF00u;
  for (uint16_t weight : {0, 1, 12, 128, 223, 255}) {
    SCOPED_TRACE(weight);
    TkBitmap32 map(w, h, 0xFF000000u | uint32_t(weight) * 0x010101u);
    TkBitmap32 plain(w, h, 0x7F123456u), mapped(w, h, 0x7F123456u);
    MixBitmapsByWeight(plain, a, b, nullptr, weight);
    MixBitmapsByWeight(mapped, a, b, &map, 0);
    EXPECT_EQ(plain.Pixels(), mapped.Pixels());
    EXPECT_EQ(plain.At(3, 3) >> 24, 0x7Fu);
  }
  // weight 0 gives the second picture
  TkBitmap32 r(w, h);
  MixBitmapsByWeight(r, a, b, nullptr, 0);
  EXPECT_EQ(r.At(0, 0) & 0xFFFFFFu, b.At(0, 0) & 0xFFFFFFu);
  // the result may be one of the pictures
  TkBitmap32 inPlace = a, expect(w, h);
  MixBitmapsByWeight(expect, a, b, nullptr, 100);
  MixBitmapsByWeight(inPlace, inPlace, b, nullptr, 100);
  for (size_t i = 0; i < expect.Pixels().size(); ++i)
    EXPECT_EQ(inPlace.Pixels()[i] & 0xFFFFFFu, expect.Pixels()[i] & 0xFFFFFFu);
}

TEST_F(SkinTimer, HideTimerRaisesItsEventOnceEvenWhenDestroyedEarly) {
  int after = 0;
  {
    TkcHideTimer t;
    TFakeTimer* inner = TFakeTimer::Last;
    auto overlay = std::make_unique<TRecordingOverlay>();
    TRecordingOverlay* o = overlay.get();
    t.Start(std::move(overlay), TkBitmap32(8, 8, 0xFFFFFFFFu), 48, TkcAnimType::atFading, 255, [&] { ++after; }, false,
            nullptr);
    EXPECT_TRUE(t.Running());
    inner->Fire();
    EXPECT_GE(o->Alphas.size(), 3u);
  }
  EXPECT_EQ(after, 1);
  TkcHideTimer t;
  TFakeTimer* inner = TFakeTimer::Last;
  t.Start(std::make_unique<TRecordingOverlay>(), TkBitmap32(8, 8), 24, TkcAnimType::atFading, 255, [&] { ++after; },
          false, nullptr);
  for (int i = 0; i < 10; ++i) inner->Fire();
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(after, 2);
}

TEST(SkinPreview, RecordIsCheckedBeforeItIsRead) {
  skintest::TTempDir d;
  skintest::WriteFile(d.Path() + "/Live/Options.dat", "[FROM]\nCOLOR=1\n");
  TkSkinManager M;
  M.OnShowError = [](const std::string&) {};
  std::vector<uint8_t> rec(PreviewRecordSize, 0);
  rec[0] = 0x00;
  rec[1] = 0xA4;
  std::memcpy(rec.data() + 4, "Live", 4);
  std::memcpy(rec.data() + 132, d.Path().c_str(), d.Path().size());
  const char* text = "[FROM]\nCOLOR=5\n";
  std::memcpy(rec.data() + 645, text, std::strlen(text));
  EXPECT_EQ(ApplyEditorPreview(M, 6, rec.data(), rec.size()), 0);
  EXPECT_EQ(ApplyEditorPreview(M, 7, rec.data(), 100), 0);  // too short: never read
  EXPECT_EQ(ApplyEditorPreview(M, 7, nullptr, 0), 0);
  std::vector<uint8_t> bad = rec;
  bad[1] = 0xA5;
  EXPECT_EQ(ApplyEditorPreview(M, 7, bad.data(), bad.size()), 0);
  EXPECT_FALSE(M.PreviewMode);
  EXPECT_EQ(ApplyEditorPreview(M, 7, rec.data(), rec.size()), 1);
  EXPECT_TRUE(M.PreviewMode);
  EXPECT_EQ(M.SkinName(), "Live");
  EXPECT_EQ(M.gd().at(size_t(M.FindSectionIndex("FROM"))).Color, 5);  // the preview text, not the file
  EXPECT_TRUE(M.PreviewText.empty());
}

}  // namespace
