// Balloons on a real X display: layered and fading in under a compositing manager, an opaque
// window cut to the picture without one. Either way what lies under the balloon's clear corners
// shows through, and its body is the picture's.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "classlib/forms.h"
#include "platform/display/x11_display.h"
#include "skin/controls/glass_hints.h"
#include "skin/core/animations.h"
#include "tests/skin_controls/glass_hints_x11_screen.h"

namespace {

using namespace skin;

std::string GlassX11File(const std::string& Relative) {
  std::ifstream In(std::string(ORVALIN_SOURCE_DIR) + "/" + Relative, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

class GlassHintsX11 : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string Why;
    if (!Screen.Start(GetParam(), &Why)) FAIL() << Why;
    Display = TX11Display::Open();
    ASSERT_TRUE(Display) << "the private X server cannot be opened";
    SetDisplayBackend(Display.get());
    InitApplication();
    RegisterGlassHints();
    SetHintResourceProvider([](const std::string& Name) { return GlassX11File("assets/hints/" + Name + ".png"); });
    SetAnimationSleep([](int) {});
  }
  void TearDown() override {
    Hints.reset();
    delete Back;
    DoneApplication();
    SetHintResourceProvider(nullptr);
    SetAnimationSleep(nullptr);
    SetDisplayBackend(nullptr);
    Display.reset();
  }
  // Waits (for the X server, at most 5 s) until the screen shows a pixel that Fits.
  template <class F>
  bool ShowsAt(int X, int Y, F Fits, uint32_t* Last) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      Application->ProcessMessages();
      PumpMessagesUntilIdle();
      Display->Flush();
      *Last = Screen.Pixel(X, Y);
      if (Fits(*Last)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < Until);
    return false;
  }

  TGlassX11Screen Screen;
  std::unique_ptr<TX11Display> Display;
  std::unique_ptr<TkGlassHints> Hints;
  TForm* Back = nullptr;
};

TEST_P(GlassHintsX11, ClearCornersShowWhatIsBehind) {
  EXPECT_EQ(::LayeredWindowsAvailable() != FALSE, GetParam());
  Back = new TForm(nullptr);
  Back->SetBorderStyle(TBorderStyle::bsNone);
  Back->SetBounds(0, 0, 320, 240);
  Back->SetColor(clRed);
  Back->Show();
  uint32_t Px = 0;
  auto red = [](uint32_t P) { return (P >> 16) > 0xE0 && ((P >> 8) & 0xFF) < 0x20 && (P & 0xFF) < 0x20; };
  ASSERT_TRUE(ShowsAt(160, 120, red, &Px)) << std::hex << Px;
  Hints = std::make_unique<TkGlassHints>(nullptr);
  Hints->Loaded();
  Hints->ShowHintAt(TPoint(60, 60), "Проверка");
  TkcPngHintWindow* W = Hints->OwnHintWindow;
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->ShownLayered(), GetParam());
  RECT R;
  GetWindowRect(W->Handle(), &R);
  ASSERT_EQ(R.left, 60);
  ASSERT_EQ(R.top, 60);
  const int Wd = R.right - R.left, Ht = R.bottom - R.top;
  // the pale yellow body
  auto pale = [](uint32_t P) { return (P >> 16) > 0xF0 && ((P >> 8) & 0xFF) > 0xE0 && (P & 0xFF) > 0xA0; };
  EXPECT_TRUE(ShowsAt(R.left + Wd / 2, R.top + 3, pale, &Px)) << std::hex << Px;
  // the rounded corner and the end of the shadow: the red form, never black
  EXPECT_TRUE(ShowsAt(R.left, R.top, red, &Px)) << std::hex << Px;
  auto reddish = [](uint32_t P) { return (P >> 16) > 0xB0 && ((P >> 8) & 0xFF) < 0x20 && (P & 0xFF) < 0x20; };
  EXPECT_TRUE(ShowsAt(R.right - 1, R.bottom - 1, reddish, &Px)) << std::hex << Px;
  if (GetParam()) {
    // blended: the shadow darkens the red beneath it
    auto shaded = [](uint32_t P) { return (P >> 16) < 0xF0 && (P >> 16) > 0x40 && ((P >> 8) & 0xFF) < 0x20; };
    EXPECT_TRUE(ShowsAt(R.right - 4, R.top + Ht / 2, shaded, &Px)) << std::hex << Px;
    EXPECT_EQ(W->FadeSteps.size(), 18u);
  }
  Hints->HideHint();
  EXPECT_TRUE(ShowsAt(R.left + Wd / 2, R.top + 3, red, &Px)) << std::hex << Px;
}

INSTANTIATE_TEST_SUITE_P(Compositor, GlassHintsX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Composited" : "Shaped"; });

}  // namespace
