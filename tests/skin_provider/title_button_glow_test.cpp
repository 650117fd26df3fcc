// The glow round a form's hot title button: the same halo the skinned dialog frame shows, where
// layered windows are composed.
#include "skin/core/skin_effects.h"
#include "skin/forms/glow.h"
#include "tests/skin_forms/forms_fixture.h"
#include "tests/skin_provider/provider_fixture.h"

using providertest::ProviderTest;

namespace {

// Gives null for an index out of range, including the -1 of a button without a glow, and for an
// empty slot in the list, so callers need only test the handle.
HWND GlowWindowOfIndex(int Index) {
  const auto& l = skin::GlowEffects();
  return Index >= 0 && Index < int(l.size()) && l[size_t(Index)] ? l[size_t(Index)]->GlowWindow : nullptr;
}

// A tool window takes the skin's small close button (SICONCLOSE), whose glow is BICONCLOSEGLOW.
TEST_F(ProviderTest, HotCloseButtonOfAFormGlowsWhereLayeredWindowsAreComposed) {
  ASSERT_EQ(formstest::LoadGlowSkin(M), "");
  for (const bool composed : {true, false}) {
    SCOPED_TRACE(composed ? "composed" : "not composed");
    // The simulated display and the skin's own setting are switched together, so both agree on
    // whether layered windows are composed.
    Display->Compositor = composed;
    skin::SetLayeredWindowsAvailable(composed);
    TForm* f = NewForm(300, 200);
    f->SetBorderStyle(TBorderStyle::bsToolWindow);
    f->SetCaption("Проба");
    f->Show();
    Pump();
    skin::TkSkinProvider* p = ProviderOf(f);
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->CloseBtn.Rect.Width(), 0);
    const RECT wr = WindowRect(f);
    const TRect c = p->CloseBtn.Rect;
    // The button's rectangle is relative to the window, while the mouse and the glow window use
    // screen positions, so the window's corner is added.
    const RECT button{wr.left + c.Left, wr.top + c.Top, wr.left + c.Right, wr.top + c.Bottom};
    InjectMouseMove(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    Pump();
    ASSERT_EQ(p->CloseBtn.State, 1);
    for (int i = 0; i < 12; ++i) {
      AdvanceMessageClock(12);
      Pump();
    }
    const HWND glowWnd = GlowWindowOfIndex(p->CloseBtn.GlowIndex);
    ASSERT_EQ(glowWnd != nullptr, composed) << "a glow window only where layered windows are composed";
    if (composed) {
      RECT glow{};
      GetWindowRect(glowWnd, &glow);
      // the mask's margins (6) round the button, pulled in by BICONCLOSEGLOWMARGIN (2)
      EXPECT_EQ(glow.left, button.left - 4);
      EXPECT_EQ(glow.top, button.top - 4);
      EXPECT_EQ(glow.right, button.right + 4);
      EXPECT_EQ(glow.bottom, button.bottom + 4);
      // The point lies one pixel inside the glow's corner and outside the button. HTTRANSPARENT
      // passes the mouse on to the window beneath.
      EXPECT_EQ(SendMessageA(glowWnd, WM_NCHITTEST, 0, MAKELPARAM(glow.left + 1, glow.top + 1)), HTTRANSPARENT)
          << "the glow never takes the mouse";
      EXPECT_TRUE(IsWindowVisible(glowWnd));
      formstest::ShotWindow(glowWnd, "form_close_glow");
    }
    InjectMouseMove(POINT{wr.left + 60, (button.top + button.bottom) / 2});  // on the caption
    Pump();
    for (int i = 0; i < 14; ++i) {
      AdvanceMessageClock(12);
      Pump();
    }
    EXPECT_EQ(p->CloseBtn.State, 0);
    EXPECT_EQ(p->CloseBtn.GlowIndex, -1) << "the glow goes with the hot state";
    if (composed) {
      // The window may have been destroyed or only hidden; IsWindow comes first because the handle
      // may no longer be valid.
      EXPECT_FALSE(IsWindow(glowWnd) && IsWindowVisible(glowWnd));
    }
    // The deleted form must leave the fixture's list as well, before the next pass makes its own.
    delete f;
    Forms.clear();
  }
  Display->Compositor = false;
  skin::FollowDisplayLayeredWindows();
}

}  // namespace
