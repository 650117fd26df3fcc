// Helpers of form and dialog skinning: taskbar picture sizes, frame and caption sizes, and the
// show animation of the skinned dialog frame with and without a compositor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "skin/core/animations.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/forms/dialog_frame.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/form_animation.h"
#include "tests/skin_forms/forms_fixture.h"
#include "tests/support/ui/ppm.h"
#include "tests/test_watchdog.h"

namespace {

using namespace skin;

TEST(FormAnimationHelpers, ThumbnailKeepsTheSourcesAspect) {
  // MaxW and MaxH are the box, W and H the source. OutW and OutH are compared only where Ok is
  // true.
  struct Case {
    int MaxW, MaxH, W, H;
    bool Ok;
    // The side that limits is kept and the other scaled: 120 * 800 / 600 = 160 fits a width of
    // 200, but not 100, where 100 * 600 / 800 = 75 is used instead. In the last row 1 * 1 / 1000
    // rounds to a height of 0, and the call reports failure.
    int OutW, OutH;
  } cases[] = {
      {200, 120, 800, 600, true, 160, 120},  // the box is wider than the form: height decides
      {100, 120, 800, 600, true, 100, 75},   // narrower: width decides
      {100, 3, 3, 2, true, 4, 3},            // 4.5 rounds to the even 4
      {100, 3, 5, 2, true, 8, 3},            // 7.5 rounds to the even 8
      {0, 120, 800, 600, false, 0, 0},
      {200, 120, 0, 600, false, 0, 0},
      {1, 1000, 1000, 1, false, 1, 0},  // rounds to nothing
  };
  for (const Case& c : cases) {
    // No expected size is negative, so a call that reports success without writing its results
    // fails here.
    int w = -1, h = -1;
    EXPECT_EQ(ThumbnailSize(c.MaxW, c.MaxH, c.W, c.H, w, h), c.Ok) << c.MaxW << "x" << c.MaxH << " of " << c.W << "x" << c.H;
    if (c.Ok) {
      EXPECT_EQ(w, c.OutW);
      EXPECT_EQ(h, c.OutH);
    }
  }
  TkBitmap32 cache(800, 600);
  EXPECT_FALSE(SetIconicThumbnail(nullptr, &cache, 200, 120)) << "no taskbar takes the picture here";
  EXPECT_FALSE(SetIconicLivePreview(nullptr, &cache));
  EXPECT_EQ(SetDwmWindowAttribute(nullptr, 3, nullptr, 4), DwmNotImplemented);
}

class FormAnimationWindows : public formstest::FormsTest {};

TEST_F(FormAnimationWindows, FrameAndCaptionSizes) {
  // Frame is what GetFormBorderWidth must return, WindowFrame what GetWindowFrameWidth must. They
  // part only in the last row, where a separate border window leaves the window itself a frame of
  // 0. Ex counts only together with UseEx: 7 is ignored in the row that does not ask for it.
  struct Case {
    const char* Name;
    DWORD Style;
    int Ex;
    bool UseEx, BorderWindow;
    int Frame, WindowFrame;
  } cases[] = {
      {"sizing frame", WS_OVERLAPPEDWINDOW, 0, false, false, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CXFRAME)},
      {"border only", WS_POPUP | WS_BORDER, 0, false, false, GetSystemMetrics(SM_CXDLGFRAME),
       GetSystemMetrics(SM_CXDLGFRAME)},
      {"no frame", WS_POPUP, 0, false, false, 0, 0},
      {"extended border asked for", WS_OVERLAPPEDWINDOW, 7, true, false, 7, 7},
      {"extended border not asked for", WS_OVERLAPPEDWINDOW, 7, false, false, GetSystemMetrics(SM_CXFRAME),
       GetSystemMetrics(SM_CXFRAME)},
      {"a border window draws the frame", WS_OVERLAPPEDWINDOW, 7, true, true, 7, 0},
  };
  for (const Case& c : cases) {
    // The style is fixed at creation, so each case gets a window of its own and destroys it.
    HWND w = formstest::NewRecordingWindow(nullptr, c.Style, 100, 80);
    EXPECT_EQ(GetFormBorderWidth(w, c.Ex, c.UseEx), c.Frame) << c.Name;
    EXPECT_EQ(GetWindowFrameWidth(w, c.BorderWindow, c.Ex, c.UseEx), c.WindowFrame) << c.Name;
    DestroyWindow(w);
  }
  TForm* tool = NewForm(200, 100);
  tool->SetBorderStyle(TBorderStyle::bsToolWindow);
  EXPECT_EQ(GetSysCaptionHeight(tool), GetSystemMetrics(SM_CYSMCAPTION));
  TForm* plain = NewForm(200, 100);
  EXPECT_EQ(GetSysCaptionHeight(plain), GetSystemMetrics(SM_CYCAPTION));
  // -1 and an index past the end are not treated alike: the first gives true, the second false.
  EXPECT_TRUE(IsSingleImageMask(-1, M));
  EXPECT_FALSE(IsSingleImageMask(9999, M)) << "an index the skin does not have";
}

TEST_F(FormAnimationWindows, ACoverShowsTheWindowItCovers) {
  for (bool composed : {true, false}) {
    // Runs the cover both ways, as its place, width and topmost style must not depend on whether
    // layered windows are available.
    SetLayeredWindowsAvailable(composed);
    TForm* f = NewForm(160, 90);
    f->SetColor(TColor(0x3060C0));
    f->Show();
    Pump();
    TForm* cover = CreateCoverForm(f->Handle());
    ASSERT_NE(cover, nullptr);
    Pump();
    RECT a{}, b{};
    GetWindowRect(f->Handle(), &a);
    // Both rectangles are in screen coordinates and can be compared directly.
    GetWindowRect(cover->Handle(), &b);
    EXPECT_EQ(b.left, a.left);
    EXPECT_EQ(b.right - b.left, a.right - a.left);
    EXPECT_EQ(cover->Tag, -98);
    EXPECT_TRUE(GetWindowLongA(cover->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The cover belongs to the caller and is deleted before the form it lies over is replaced in
    // the next pass.
    delete cover;
  }
  EXPECT_EQ(CreateCoverForm(nullptr), nullptr);
  // Ends the setting forced in the loop, so later tests go by the display again.
  FollowDisplayLayeredWindows();
}

// The message box of the program fades in over its place through a layered window (frames
// written to ORVALIN_SHOT_DIR for looking at); without a compositor it appears at once.
class DialogShowAnimation : public formstest::FormsTest {
protected:
  void SetUp() override {
    // The services are reset before the base fixture runs and installed again only after the skin
    // is loaded, so each test starts from the same state whatever ran before it.
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    SetDialogFrameFactory(nullptr);
    std::string opts = formstest::TestSkinOptions();
    opts += "[DIALOGTITLE]\nCOLOR=8404992\nHOTCOLOR=8404992\n";
    // Loads over the skin the base fixture has put into M, now with a DIALOGTITLE section. An
    // empty string means that loading succeeded.
    ASSERT_EQ(skintest::LoadStoredSkin(*M, opts, {{"M.BMP", skintest::MakeBmp(60, 20, 0x2040E0)}}), "");
    InstallFormSkinningServices();
    // A recording window, because its procedure runs Heard().OnLook on WM_USER + 50. That lets the
    // test look around while MessageBoxA blocks.
    Helper = formstest::NewRecordingWindow();
    ShowWindow(Helper, SW_SHOW);
  }
  void TearDown() override {
    // The test's sleep function and OnLook capture locals of the test body by reference. Both are
    // replaced here, since those locals are gone by now.
    SetAnimationSleep([](int) {});
    FollowDisplayLayeredWindows();
    formstest::Heard().OnLook = nullptr;
    if (IsWindow(Helper)) DestroyWindow(Helper);
    FormsTest::TearDown();
    SetDialogFrameFactory(nullptr);
    SkinServices() = TkSkinServices();
  }
  HWND Helper = nullptr;
};

struct LayeredFind {
  std::vector<HWND> Found;
};
// EnumWindows passes top-level windows one by one; L carries the LayeredFind to fill. Returning
// TRUE keeps the enumeration going after a hit.
BOOL CollectLayered(HWND W, LPARAM L) {
  if (IsWindowVisible(W) && (GetWindowLongA(W, GWL_EXSTYLE) & WS_EX_LAYERED))
    reinterpret_cast<LayeredFind*>(L)->Found.push_back(W);
  return TRUE;
}

TEST_F(DialogShowAnimation, TheMessageBoxFadesInOnlyWithACompositor) {
  for (bool composed : {true, false}) {
    SCOPED_TRACE(composed ? "compositor" : "no compositor");
    SetLayeredWindowsAvailable(composed);
    M->AnimEffects.DialogShow.Active = true;
    M->AnimEffects.DialogShow.Time = 60;
    M->AnimEffects.DialogShow.Mode = TkcAnimType::atFading;
    int frames = 0;
    RECT overlay{};
    bool dialogHiddenMeanwhile = true;
    // Called by the animation where it would pause between frames, which makes each pause a moment
    // to inspect the screen.
    SetAnimationSleep([&](int) {
      LayeredFind f;
      EnumWindows(CollectLayered, LPARAM(&f));
      // A pause with no layered window visible is not a frame of the fade, so frames can stay 0 in
      // the pass without a compositor.
      if (f.Found.empty()) return;
      ++frames;
      GetWindowRect(f.Found.back(), &overlay);
      // "#32770" is the window class of system dialogs. Seeing it visible during a frame means the
      // dialog showed before its overlay was done.
      if (HWND box = FindWindowA("#32770", nullptr); box && IsWindowVisible(box)) dialogHiddenMeanwhile = false;
      // An empty path means that no pictures were asked for, and the capture is skipped.
      if (const std::string path = orvalin_test::ShotPath("message_box_show_" + std::to_string(frames)); !path.empty()) {
        // what the screen shows there: the desktop under the fading picture
        TkBitmap32 shot(overlay.right - overlay.left, overlay.bottom - overlay.top);
        {
          TkBitmapDc dc(shot);
          HDC screen = GetDC(nullptr);
          // The overlay's rectangle is in screen coordinates, so its corner is also the source
          // position in the screen DC.
          BitBlt(dc.Dc(), 0, 0, shot.Width(), shot.Height(), screen, overlay.left, overlay.top, SRCCOPY);
          ReleaseDC(nullptr, screen);
          dc.StoreInto(shot);
        }
        orvalin_test::WritePpm(path, shot.Pixels().data(), shot.Width(), shot.Height());
      }
    });
    RECT box{};
    // Starts true so that the test fails if OnLook never runs or finds no dialog.
    bool leftOver = true;
    formstest::Heard().OnLook = [&] {
      HWND d = FindWindowA("#32770", nullptr);
      if (!d) return;
      GetWindowRect(d, &box);
      LayeredFind f;
      EnumWindows(CollectLayered, LPARAM(&f));
      leftOver = !f.Found.empty();
      // Posted, not sent, so this function returns before the dialog handles OK and MessageBoxA
      // ends.
      PostMessageA(d, WM_COMMAND, IDOK, 0);
    };
    // Has to be queued before MessageBoxA, which returns only once the box is closed; the box's
    // own message loop delivers it.
    PostMessageA(Helper, WM_USER + 50, 0, 0);
    orvalin_test::WatchedSteps([&] { return MessageBoxA(Helper, "Файл не является журналом полёта", "Орвалин", MB_OK); });
    if (composed) {
      EXPECT_GE(frames, 2) << "several frames of the fade";
      EXPECT_TRUE(dialogHiddenMeanwhile) << "the overlay stands in for the dialog while it fades in";
      // overlay holds the rectangle of the last frame, which must match the dialog exactly or the
      // picture would jump when the dialog takes over.
      EXPECT_EQ(overlay.left, box.left);
      EXPECT_EQ(overlay.top, box.top);
      EXPECT_EQ(overlay.right, box.right);
      EXPECT_EQ(overlay.bottom, box.bottom);
    } else {
      EXPECT_EQ(frames, 0);
    }
    EXPECT_FALSE(leftOver) << "no overlay is left once the dialog shows";
  }
}

}  // namespace
