// The window effects: the fade step while a form is moved, and the minimize and restore flight
// of the form's image toward its taskbar button or the bottom of the work area, stepped with the
// message clock.
#include <algorithm>
#include <cmath>
#include <vector>

#include "skin/core/skin_effects.h"
#include "skin/provider/form_animations.h"
#include "tests/skin_provider/provider_fixture.h"

using namespace skin;
using providertest::ProviderTest;

TEST(FormAnimations, MoveFadeStepsAndRounding) {
  const struct {
    int Target, Time, Step;
  } cases[] = {{170, 12, 85}, {170, 0, 85}, {170, 1000, 1}, {255, 1000, 0}, {0, 120, 26}, {128, 24, 64}, {129, 24, 63}};
  for (const auto& c : cases) EXPECT_EQ(MoveAlphaStep(uint8_t(c.Target), c.Time), c.Step) << c.Target << "/" << c.Time;
  EXPECT_EQ(RoundEven(2.5), 2);
  EXPECT_EQ(RoundEven(3.5), 4);
  EXPECT_EQ(RoundEven(-0.5), 0);
}

namespace {

// Timer ticks the test gives one at a time, so that every frame of a run is seen.
class TStepTimer : public TkInnerTimer {
public:
  TStepTimer() { Live().push_back(this); }
  ~TStepTimer() override { Live().erase(std::find(Live().begin(), Live().end(), this)); }
  void SetInterval(uint32_t) override {}
  void SetEnabled(bool On) override { FOn = On; }
  bool Enabled() const override { return FOn; }
  static std::vector<TStepTimer*>& Live() {
    static std::vector<TStepTimer*> l;
    return l;
  }
  static void TickAll() {
    for (TStepTimer* t : std::vector<TStepTimer*>(Live()))
      if (std::find(Live().begin(), Live().end(), t) != Live().end() && t->FOn && t->OnTick) t->OnTick();
  }

private:
  bool FOn = false;
};

// The usual timers again afterwards (class-library timers of the message loop).
class TClassTimer : public TkInnerTimer {
public:
  TClassTimer() : FTimer(nullptr) {
    FTimer.SetOnTimer([this](TObject*) {
      if (OnTick) OnTick();
    });
  }
  void SetInterval(uint32_t Ms) override { FTimer.SetInterval(Ms); }
  void SetEnabled(bool On) override { FTimer.SetEnabled(On); }
  bool Enabled() const override { return FTimer.Enabled(); }

private:
  TTimer FTimer;
};

class MinimizeAnimation : public ProviderTest {
protected:
  void SetUp() override {
    SetInnerTimerFactory([] { return std::make_unique<TStepTimer>(); });
    ProviderTest::SetUp();
    SetLayeredWindowsAvailable(true);
    M->AnimEffects.Minimizing.Active = true;
    M->AnimEffects.Minimizing.Time = 150;  // ten steps of 15 ms
  }
  void TearDown() override {
    ProviderTest::TearDown();
    SetLayeredWindowsAvailable(false);
    SetInnerTimerFactory([] { return std::make_unique<TClassTimer>(); });
  }
  // Steps the clock until the timer stops; the carrier's alphas, in order.
  std::vector<int> Run(TkcMinTimer* T, int MaxTicks = 40) {
    std::vector<int> alphas;
    for (int i = 0; i < MaxTicks && T->Enabled(); ++i) {
      TStepTimer::TickAll();
      Pump();
      if (T->Carrier && T->Enabled()) alphas.push_back(T->Carrier->LastAlpha());
    }
    return alphas;
  }
};

TEST_F(MinimizeAnimation, TheImageFliesDownFadingAndComesBack) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  const RECT before = WindowRect(f);
  SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Pump();
  EXPECT_TRUE(IsIconic(f->Handle()));
  auto* t = dynamic_cast<TkcMinTimer*>(p->AnimTimer.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RunSteps, 10);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(t->TargetRect.Top, work.bottom) << "toward the bottom edge of the work area";
  EXPECT_EQ(t->TargetRect.Left, (before.left + before.right) / 2);
  ASSERT_FALSE(t->Snapshot.Empty());

  const std::vector<int> down = Run(t);
  ASSERT_GE(down.size(), 5u);
  for (size_t i = 1; i < down.size(); ++i) EXPECT_LT(down[i], down[i - 1]);
  EXPECT_FALSE(t->Enabled());
  EXPECT_TRUE(t->AtTaskbar);
  EXPECT_EQ(p->ProviderState & fsMinimizeAnim, 0u);
  EXPECT_FALSE(GetWindowLongA(f->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);

  SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  ASSERT_EQ(p->AnimTimer.get(), t) << "the restore reuses the timer";
  const std::vector<int> up = Run(t);
  ASSERT_GE(up.size(), 5u);
  for (size_t i = 1; i < up.size(); ++i) EXPECT_GT(up[i], up[i - 1]);
  EXPECT_FALSE(t->AtTaskbar);
  EXPECT_EQ(t->Carrier, nullptr);
  EXPECT_EQ(p->ProviderState & fsRestoreAnim, 0u);
  EXPECT_FALSE(IsIconic(f->Handle()));
  const RECT after = WindowRect(f);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
}

// Where the taskbar tells the place of the window's button, the image flies into the button
// (its centre and size); the work area's bottom edge is only the fallback.
TEST_F(MinimizeAnimation, TheImageFliesIntoTheTaskbarButtonWhereTheTaskbarTellsIt) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  const RECT button{900, 990, 1020, 1018};
  Display->TaskbarButtons[f->Handle()] = button;
  SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Pump();
  auto* t = dynamic_cast<TkcMinTimer*>(p->AnimTimer.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TargetRect, TRect(button.left, button.top, button.right, button.bottom));
  // each frame's image is nearer the button's centre and smaller, and the flight ends close to it
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  std::vector<int> distances;
  std::vector<double> widths;
  for (int i = 0; i < 40 && t->Enabled(); ++i) {
    TStepTimer::TickAll();
    Pump();
    if (!t->Enabled()) break;
    const double x = (t->FrameLeft + t->FrameRight) / 2, y = (t->FrameTop + t->FrameBottom) / 2;
    distances.push_back(int(std::hypot(x - centre.x, y - centre.y)));
    widths.push_back(t->FrameRight - t->FrameLeft);
  }
  ASSERT_GE(distances.size(), 5u);
  for (size_t i = 1; i < distances.size(); ++i) {
    EXPECT_LT(distances[i], distances[i - 1]);
    EXPECT_LT(widths[i], widths[i - 1]);
  }
  EXPECT_TRUE(t->AtTaskbar);
  EXPECT_LT(distances.back(), distances.front() / 3);
}

TEST_F(MinimizeAnimation, ATimeShorterThanOneStepEndsAtTheFirstTick) {
  M->AnimEffects.Minimizing.Time = 10;
  TForm* f = ShownForm(300, 200);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  auto* t = dynamic_cast<TkcMinTimer*>(p->AnimTimer.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RunSteps, 1);
  TStepTimer::TickAll();
  Pump();
  EXPECT_FALSE(t->Enabled());
  EXPECT_TRUE(t->AtTaskbar);
}

TEST_F(MinimizeAnimation, TheMainFormAndAnInactiveEffectMinimizeWithoutIt) {
  M->AnimEffects.Minimizing.Active = false;
  TForm* f = ShownForm(300, 200);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(f->Handle()));
  EXPECT_EQ(p->AnimTimer, nullptr);
}

}  // namespace
