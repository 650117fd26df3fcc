// The program's windows on a real X display: the main window (with the skin manager of its
// layout), a printout window and a message box, framed by the skin. With ORVALIN_SHOT_DIR set
// the screen pictures go there for looking at.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "assets/embedded.h"
#include "classlib/streaming.h"
#include "classlib/timers.h"
#include "controller/printouts/printout_windows.h"
#include "platform/display/x11_display.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/animations.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_manager_component.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"
#include "skin/provider/skin_provider.h"
#include "tests/skin/x11_probe.h"
#include "tests/test_watchdog.h"
#include "viewer/main_window.h"

using namespace skin;

namespace {

// Drives real windows through the X backend on a private server and compares screen pixels with
// the skin's colours. SetUp starts the server, opens the display on it and only then installs the
// backend and the application; TearDown takes the application down first. The tests show a form,
// let Settle run the message loops, then poll with Shows, since drawing reaches the screen with a
// delay. A derived fixture repeats the set-up with a compositor, where the shadow outside a form
// can be checked.
class ProviderX11 : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    if (!Screen.Start(&why, false, "1280x1024x24")) FAIL() << why;
    Display = TX11Display::Open();
    ASSERT_TRUE(Display) << "the private X server cannot be opened";
    SetDisplayBackend(Display.get());
    // Layouts come from the embedded assets: the name TForm1 is looked up as forms/TForm1.layout,
    // and an empty result is reported as no layout.
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (d.empty()) return std::nullopt;
      return std::string(d);
    });
    InitApplication();
    InstallFormSkinningServices();
    InstallSkinProvider();
    RegisterSkinControls();
  }
  void TearDown() override {
    // The application ends while the backend is still installed, and the backend pointer is
    // cleared before the display it points to is destroyed.
    DoneApplication();
    SetRuntimeProviderFactory(nullptr);
    SetLayoutProvider(nullptr);
    SetDisplayBackend(nullptr);
    Display.reset();
  }
  void Settle() {
    // Thirty rounds with 10 ms pauses last at least 300 ms, so work queued by earlier messages or
    // due a little later also gets its turn.
    for (int i = 0; i < 30; ++i) {
      Application->ProcessMessages();
      PumpMessagesUntilIdle();
      Display->Flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Waits until the screen shows Want (RGB) at (X, Y).
  bool Shows(int X, int Y, uint32_t Want) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      // Requests still buffered on this side have to leave before the screen is read, or the old
      // picture would be compared.
      Display->Flush();
      if (Screen.RootPixel(X, Y) == Want) return true;
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  void Save(const char* Name, HWND W) {
    RECT r;
    GetWindowRect(W, &r);
    Screen.Save(Name, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // The title colour of an active skinned form (the program skin's FORMTITLE hot colour) as RGB.
  static uint32_t ActiveTitleRgb() {
    // TColor keeps red in the low byte: 5191204 is 0x4F3624, and swapping the outer bytes gives
    // 0x24364F.
    const TColor c = TColor(5191204);
    return ((uint32_t(c) & 0xFF) << 16) | (uint32_t(c) & 0xFF00) | ((uint32_t(c) >> 16) & 0xFF);
  }
  TX11Probe Screen;
  std::unique_ptr<TX11Display> Display;
};

TEST_F(ProviderX11, TheMainWindowAPrintoutWindowAndAMessageBoxAreFramedByTheSkin) {
  TForm1* main = nullptr;
  Application->CreateForm(main);
  ASSERT_NE(main, nullptr);
  // Set before Show, so that the shown form already has a settings path in the test's temporary
  // directory.
  main->SettingsFile = ::testing::TempDir() + "/provider_x11_settings.ini";
  main->Show();
  Settle();
  ASSERT_TRUE(TkSkinManager::DefaultManager() && TkSkinManager::DefaultManager()->Active())
      << "the main window's layout brings the skin manager";
  RECT r;
  GetWindowRect(main->Handle(), &r);
  // With a frame of 4 and a caption of 20, say, the probed row is r.top + 14.
  const int B = GetSystemMetrics(SM_CXFRAME), C = GetSystemMetrics(SM_CYCAPTION);
  // the middle of the title band between the caption and the buttons
  EXPECT_TRUE(Shows((r.left + r.right) / 2, r.top + B + C / 2, ActiveTitleRgb())) << "the skinned title";
  Save("x11_main_window", main->Handle());

  auto* printout = new TForm24(Application);
  printout->Show();
  Settle();
  GetWindowRect(printout->Handle(), &r);
  EXPECT_TRUE(Shows((r.left + r.right) / 2, r.top + B + C / 2, ActiveTitleRgb())) << "the printout window's title";
  Save("x11_printout_window", printout->Handle());

  // the message box is looked at from inside its own loop, then closed
  TTimer look(nullptr);
  look.SetInterval(300);
  bool seen = false;
  look.SetOnTimer([&](TObject*) {
    // Stopped first, so that no later tick can post IDOK to whatever window is active by then.
    look.SetEnabled(false);
    HWND box = GetActiveWindow();
    Display->Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Save("x11_message_box", box);
    // The active window must be a third one; if it were either form, the message box would not
    // have come up.
    seen = box && box != main->Handle() && box != printout->Handle();
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  // Armed before the call below, which returns only when the box is closed; the handler therefore
  // runs from the box's own loop.
  look.SetEnabled(true);
  orvalin_test::WatchedSteps(
      [&] { return MessageBoxA(main->Handle(), "Настройки успешно прочитаны!", "Орвалин", MB_OK | MB_ICONINFORMATION); });
  EXPECT_TRUE(seen);
}

// The same screen with a compositing manager running, where the extended border window can be.
class ProviderX11Composited : public ProviderX11 {
protected:
  void SetUp() override {
    std::string why;
    if (!Screen.Start(&why, true, "640x480x24")) FAIL() << why;
    Display = TX11Display::Open();
    ASSERT_TRUE(Display) << "the private X server cannot be opened";
    SetDisplayBackend(Display.get());
    InitApplication();
    InstallFormSkinningServices();
    InstallSkinProvider();
    FollowDisplayLayeredWindows();  // the running compositor decides, whatever ran before
  }
};

TEST_F(ProviderX11Composited, TheBorderWindowCastsTheShadowAroundTheForm) {
  if (!Display->LayeredAvailable()) GTEST_SKIP() << "no compositing manager came up";
  auto* m = new TkSkinManager();
  // The skin is added before it is selected by name, and the directory set next does not exist, so
  // the name has to be found among the internal skins.
  m->InternalSkins.Add("Orvalin", std::string(FindEmbeddedAsset("skins/orvalin.ksz")));
  m->SetSkinDirectory("/nonexistent-skin-dir");
  m->SetSkinName("Orvalin");
  ASSERT_TRUE(m->Active());
  m->SetExtendedBorders(true);
  ASSERT_TRUE(m->ExtendedBorders());
  auto* f = new TForm(nullptr);
  f->SetBounds(160, 120, 320, 220);
  f->SetCaption("Тень");
  f->Show();
  Settle();
  // The form answers with a pointer carried in the message result. The inner cast restores the
  // link type, and dynamic_cast gives null for a null answer or another kind of link, which the
  // assertion catches.
  auto* p = dynamic_cast<TkSkinProvider*>(reinterpret_cast<TkFormProviderLink*>(
      SendMessageA(f->Handle(), SuiteMessage, SuiteWParam(scFindProvider), 0)));
  ASSERT_TRUE(p && p->BorderWindow());
  RECT r;
  GetWindowRect(f->Handle(), &r);
  // Both samples lie on the form's middle row, 40 pixels out for the plain background and 1 pixel
  // out for the shadow. With the bounds above they are x 520 and 481, inside the 640 pixel screen.
  const uint32_t far = Screen.RootPixel(r.right + 40, (r.top + r.bottom) / 2);
  const uint32_t near = Screen.RootPixel(r.right + 1, (r.top + r.bottom) / 2);
  EXPECT_NE(near, far) << "no shadow beside the form";
  EXPECT_TRUE(Shows((r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2,
                    ActiveTitleRgb()))
      << "the form's own skinned title over its border window";
  // The 20 pixel margin takes in the shadow: from (140, 100) to (500, 360), still within the
  // screen.
  Screen.Save("x11_border_window", r.left - 20, r.top - 20, r.right - r.left + 40, r.bottom - r.top + 40);
  // The form goes before the manager, and Settle handles what its closing left queued while the
  // manager still exists.
  delete f;
  Settle();
  delete m;
}

}  // namespace
