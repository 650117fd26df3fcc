// A skinned message box on a real X display with a compositing manager: the hot close button's
// glow is a layered X window whose half-transparent ring the screen blends over the dialog's
// title round the button, and with extended borders the border window's shadow darkens what lies
// round the box. With ORVALIN_SHOT_DIR set the screen pictures go there for looking at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/display/x11_display.h"
#include "skin/core/animations.h"
#include "skin/core/skin_effects.h"
#include "skin/forms/dialog_frame.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/glow.h"
#include "tests/skin/x11_probe.h"
#include "tests/skin_forms/forms_fixture.h"
#include "tests/test_watchdog.h"

using namespace skin;

namespace {

class GlowX11 : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    if (!Screen.Start(&why, true, "1280x1024x24")) FAIL() << why;
    Display = TX11Display::Open();
    ASSERT_TRUE(Display) << "the private X server cannot be opened";
    SetDisplayBackend(Display.get());
    InitApplication();
    SetAnimationSleep([](int) {});
    SkinServices() = TkSkinServices();
    M = new TkSkinManager();
    ASSERT_EQ(formstest::LoadGlowSkin(M), "");
    InstallFormSkinningServices();
    FollowDisplayLayeredWindows();
  }
  void TearDown() override {
    formstest::Heard().OnLook = nullptr;
    FreeAllGlowEffects();
    delete M;
    DoneApplication();
    SkinServices() = TkSkinServices();
    SetDialogFrameFactory(nullptr);
    SetDisplayBackend(nullptr);
    Display.reset();
  }
  // The X server shows what it was sent a moment later: waits until (X, Y) shows Want (RGB), each
  // channel within Tolerance.
  bool Shows(int X, int Y, uint32_t Want, int Tolerance) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      PumpMessagesUntilIdle();
      Display->Flush();
      const uint32_t got = Screen.RootPixel(X, Y);
      bool near = true;
      for (int s : {0, 8, 16})
        if (std::abs(int((got >> s) & 0xFF) - int((Want >> s) & 0xFF)) > Tolerance) near = false;
      if (near) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  // The frame of the open dialog, painted; without one the dialog is ended.
  static TkcDialogWnd* PaintedFrameOrEnd() {
    TkcDialogWnd* frame = nullptr;
    for (TkcProvider* p : DialogProviders())
      if (p && p->DialogAdapter && IsWindowVisible(p->DialogHandle))
        frame = dynamic_cast<TkcDialogWnd*>(p->DialogAdapter);
    if (!frame) {
      PostMessageA(FindWindowA("#32770", nullptr), WM_COMMAND, IDOK, 0);
      return nullptr;
    }
    UpdateWindow(frame->AdaptedWnd);
    return frame;
  }
  TX11Probe Screen;
  std::unique_ptr<TX11Display> Display;
  TkSkinManager* M = nullptr;
};

TEST_F(GlowX11, HotCloseButtonGlowsOverTheDialog) {
  ASSERT_TRUE(skin::LayeredWindowsAvailable()) << "xcompmgr composes layered windows";
  HWND helper = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 200, 120);
  SetWindowPos(helper, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // the box comes up over it
  bool glowShown = false, titleBack = false;
  RECT glow{};
  POINT ring{0, 0};
  formstest::Heard().OnLook = [&] {
    TkcDialogWnd* frame = PaintedFrameOrEnd();
    if (!frame) return;
    HWND box = frame->AdaptedWnd;
    RECT wr{};
    GetWindowRect(box, &wr);
    const TRect c = frame->CloseButtonState.Rect;
    const POINT mid{wr.left + (c.Left + c.Right) / 2, wr.top + (c.Top + c.Bottom) / 2};
    InjectMouseMove(mid);
    PumpMessagesUntilIdle();
    for (int i = 0; i < 12; ++i) {
      AdvanceMessageClock(12);
      PumpMessagesUntilIdle();
    }
    const int index = frame->CloseButtonState.GlowIndex;
    HWND glowWnd = index >= 0 && GlowEffects()[size_t(index)] ? GlowEffects()[size_t(index)]->GlowWindow : nullptr;
    if (glowWnd) {
      GetWindowRect(glowWnd, &glow);
      // the ring, green at alpha 128, over the DIALOGTITLE colour (RGB 0x004080) left of the button
      ring = POINT{glow.left + 2, mid.y};
      glowShown = Shows(ring.x, ring.y, 0x10905F, 3);
      Screen.Save("dialog_close_glow_x11", wr.left - 10, wr.top - 10, wr.right - wr.left + 20, 60);
    }
    InjectMouseMove(POINT{wr.left + 30, wr.bottom - 10});
    PumpMessagesUntilIdle();
    for (int i = 0; i < 12; ++i) {
      AdvanceMessageClock(12);
      PumpMessagesUntilIdle();
    }
    titleBack = Shows(ring.x, ring.y, 0x004080, 0);  // the glow gone: the title's own colour
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  PostMessageA(helper, WM_USER + 50, 0, 0);
  EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(helper, "Проба", "Орвалин", MB_OK); }), IDOK);
  EXPECT_GT(glow.right - glow.left, 0) << "the hot close button got a glow window";
  EXPECT_TRUE(glowShown) << "the screen blends the halo round the button";
  EXPECT_TRUE(titleBack) << "and shows the title again once the button is no longer hot";
  DestroyWindow(helper);
}

TEST_F(GlowX11, WithExtendedBordersTheMessageBoxCastsItsShadow) {
  ASSERT_TRUE(skin::LayeredWindowsAvailable()) << "xcompmgr composes layered windows";
  M->SetExtendedBorders(true);
  ASSERT_TRUE(M->ExtendedBorders());
  const TRect S = M->ShadowSize;
  // a light window under the box, for the shadow to fall on
  HWND helper = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 900, 700);
  SetWindowPos(helper, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  bool hadBorder = false, darkened = false;
  uint32_t nearPx = 0, farPx = 0;
  formstest::Heard().OnLook = [&] {
    TkcDialogWnd* frame = PaintedFrameOrEnd();
    if (!frame) return;
    HWND box = frame->AdaptedWnd;
    hadBorder = frame->BorderFrame && IsWindowVisible(frame->BorderFrame->Handle());
    RECT wr{};
    GetWindowRect(box, &wr);
    const int midY = (wr.top + wr.bottom) / 2;
    // right next to the box the shadow is darkest; beyond it the window under the box shows
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      PumpMessagesUntilIdle();
      Display->Flush();
      nearPx = Screen.RootPixel(wr.left - 1, midY);
      farPx = Screen.RootPixel(wr.left - S.Left - 4, midY);
      darkened = (nearPx & 0xFF) + 16 < (farPx & 0xFF);
      if (!darkened) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!darkened && std::chrono::steady_clock::now() < until);
    Screen.Save("dialog_extended_border_x11", wr.left - S.Left - 10, wr.top - S.Top - 10,
                wr.right - wr.left + S.Left + S.Right + 20, wr.bottom - wr.top + S.Top + S.Bottom + 20);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  };
  PostMessageA(helper, WM_USER + 50, 0, 0);
  EXPECT_EQ(orvalin_test::WatchedSteps([&] { return MessageBoxA(helper, "Проба", "Орвалин", MB_OK); }), IDOK);
  EXPECT_TRUE(hadBorder) << "the box got its border window";
  EXPECT_TRUE(darkened) << std::hex << "the shadow next to the box: " << nearPx << ", beyond it: " << farPx;
  DestroyWindow(helper);
  M->SetExtendedBorders(false);
}

}  // namespace
