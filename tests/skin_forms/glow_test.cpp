// Glow windows: their place and cut from the visible part, and their presence only where a
// compositor gives layered windows.
#include "platform/user/display_backend.h"
#include "skin/core/skin_effects.h"
#include "skin/forms/glow.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// A glow reaches margin minus inset, 6 - 2 = 4 pixels, past each visible edge of the control:
// fully visible it starts at 46, 56 and measures 108 x 28. At a hidden edge it stops at the cut
// instead.
TEST(GlowGeometry, PlaceAndCut) {
  // A 100 x 20 control at (50, 60); mask margins 6 each side, inset 2.
  const TRect control(50, 60, 150, 80);
  // Visible is relative to the control. With 30 pixels hidden at the left the glow runs from 50 +
  // 30 = 80 to 154, so it is 74 wide, and CutLeft is 80 - 46 = 34. Cuts at the right or bottom
  // shorten W or H and leave both offsets at 0.
  const struct {
    const char* Name;
    TRect Visible;
    TkcGlowPlacement Want;
  } cases[] = {
      {"fully visible", TRect(0, 0, 100, 20), {46, 56, 108, 28, 0, 0}},
      {"left part hidden", TRect(30, 0, 100, 20), {80, 56, 74, 28, 34, 0}},
      {"right part hidden", TRect(0, 0, 70, 20), {46, 56, 74, 28, 0, 0}},
      {"bottom part hidden", TRect(0, 0, 100, 12), {46, 56, 108, 16, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TkcGlowPlacement p = GlowPlacement(control, c.Visible, 6, 6, 6, 6, 2);
    EXPECT_EQ(p.X, c.Want.X);
    EXPECT_EQ(p.Y, c.Want.Y);
    EXPECT_EQ(p.W, c.Want.W);
    EXPECT_EQ(p.H, c.Want.H);
    EXPECT_EQ(p.CutLeft, c.Want.CutLeft);
    EXPECT_EQ(p.CutTop, c.Want.CutTop);
  }
}

class GlowWindows : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    std::string opts = formstest::TestSkinOptions();
    opts += "[BUTTON2]\nGLOW0=@0000@0000@0019@0019@1@0\n";
    ASSERT_EQ(skintest::LoadStoredSkin(*M, opts, {{"M.BMP", skintest::MakeBmp(40, 20, 0x30C030)}}), "");
    FollowDisplayLayeredWindows();
  }
  // The glows are freed before the base fixture is torn down, while the display is still there to
  // reset.
  void TearDown() override {
    FreeAllGlowEffects();
    Display->Compositor = false;
    FormsTest::TearDown();
  }
};

TEST_F(GlowWindows, PresentOnlyWithACompositor) {
  HWND host = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 200, 100);
  // The round without a compositor has to come first: the other one leaves a freed slot behind, so
  // the list would no longer be empty.
  for (bool compositor : {false, true}) {
    SCOPED_TRACE(compositor ? "compositor" : "no compositor");
    Display->Compositor = compositor;
    const int i = CreateGlowEffect(TRect(40, 40, 100, 70), TRect(0, 0, 60, 30), "BUTTON2", "GLOW", 0, 255, host, M);
    if (!compositor) {
      EXPECT_EQ(i, -1);
      EXPECT_TRUE(GlowEffects().empty());
      continue;
    }
    ASSERT_GE(i, 0);
    HWND glow = GlowEffects()[size_t(i)]->GlowWindow;
    ASSERT_TRUE(IsWindowVisible(glow));
    EXPECT_EQ(SendMessageA(glow, WM_NCHITTEST, 0, MAKELPARAM(50, 50)), HTTRANSPARENT) << "never takes the mouse";
    EXPECT_EQ(GetWindow(host, GW_HWNDPREV), glow) << "directly above its form";
    EXPECT_EQ(CreateGlowEffect(TRect(0, 0, 10, 10), TRect(0, 0, 10, 10), "BUTTON2", "NOGLOW", 0, 255, host, M), -1)
        << "no mask, no glow";
    // FreeGlowEffect writes -1 into the variable it is given, so it gets a copy of the constant
    // index.
    int index = i;
    FreeGlowEffect(index);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(IsWindow(glow));
    EXPECT_EQ(GlowEffects().size(), 1u) << "freed slots stay so other indexes keep their glow";
  }
  DestroyWindow(host);
}

}  // namespace
