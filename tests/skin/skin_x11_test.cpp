// The skin's animations on a real X display with a compositing manager: the overlay is a layered
// X window whose picture the screen blends, and a skin change ends with the form's new look and
// nothing left over it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "platform/display/x11_display.h"
#include "skin/core/animations.h"
#include "skin/core/broadcasts.h"
#include "skin/core/suite_message.h"
#include "x11_probe.h"

using namespace skin;

namespace {

// A form that registers itself as skinned for its whole lifetime and names the manager it was
// given. It keeps only a raw pointer, so the manager must outlive the form; the test below
// declares M first for that reason.
class TProviderForm : public TForm, public TkFormProviderLink {
public:
  TProviderForm(TkSkinManager* M) : TForm(nullptr), FManager(M) { RegisterSkinnedForm(this); }
  ~TProviderForm() override { UnregisterSkinnedForm(this); }
  TCustomForm* Form() override { return this; }
  TkSkinManager* SkinManager() override { return FManager; }

protected:
  void WndProc(TMessage& M) override {
    // Only the provider query is answered here, and it returns before TForm sees it; other suite
    // messages take the normal route.
    if (M.Msg == SuiteMessage && SuiteSubCommand(uint32_t(M.WParam)) == scFindProvider) {
      M.Result = ProviderAnswer(this);
      return;
    }
    TForm::WndProc(M);
  }

private:
  TkSkinManager* FManager;
};

class SkinX11 : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    if (!Probe.Start(&why)) FAIL() << why;
    Display = TX11Display::Open();
    ASSERT_TRUE(Display) << "the private X server cannot be opened";
    SetDisplayBackend(Display.get());
    InitApplication();
    SetAnimationSleep(nullptr);
  }
  void TearDown() override {
    // The application is shut down while the backend is still set, and the backend is unset before
    // the display it points to is destroyed.
    DoneApplication();
    SetDisplayBackend(nullptr);
    Display.reset();
    SetAnimationSleep([](int) {});
  }
  // Twenty rounds with a 10 ms pause give the X server and the compositing manager, which work
  // asynchronously, at least 200 ms to catch up.
  void Settle() {
    for (int i = 0; i < 20; ++i) {
      Application->ProcessMessages();
      PumpMessagesUntilIdle();
      Display->Flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  uint32_t RootPixel(int X, int Y) { return Probe.RootPixel(X, Y); }
  // Waits until the screen shows Want (RGB) at (X, Y), each channel within Tolerance.
  bool Shows(int X, int Y, uint32_t Want, int Tolerance) {
    // The screen is sampled at least once and then for up to five seconds. Messages are not pumped
    // here, so call Settle first if the forms still have to paint.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      Display->Flush();
      const uint32_t got = RootPixel(X, Y);
      bool near = true;
      // Blue, green and red are compared separately: for Want 0x7F8000 and Tolerance 12, red may
      // be 0x73 to 0x8B.
      for (int s : {0, 8, 16})
        if (std::abs(int((got >> s) & 0xFF) - int((Want >> s) & 0xFF)) > Tolerance) near = false;
      if (near) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  TX11Probe Probe;
  std::unique_ptr<TX11Display> Display;
};

TEST_F(SkinX11, OverlayBlendsItsFrameOverTheScreen) {
  ASSERT_TRUE(skin::LayeredWindowsAvailable());  // the compositing manager runs
  TForm form(nullptr);
  form.SetBorderStyle(TBorderStyle::bsNone);
  // Form colours hold red in the low byte, while Shows takes it in the high byte, hence 0xFF0000
  // below.
  form.SetColor(0x0000FF);  // red
  form.SetBounds(20, 20, 100, 80);
  form.Show();
  Settle();
  ASSERT_TRUE(Shows(60, 60, 0xFF0000, 8));
  TkLayeredOverlay overlay;
  overlay.Place(TRect(20, 20, 120, 100), nullptr);
  overlay.Update(TkBitmap32(100, 80, 0xFF00FF00u), 128);  // opaque green at half strength
  Settle();
  // At alpha 128 green gives 128 (0x80), and the red beneath keeps 255 - 128 = 127 (0x7F).
  EXPECT_TRUE(Shows(60, 60, 0x7F8000, 12)) << std::hex << RootPixel(60, 60);
}

TEST_F(SkinX11, SkinChangeEndsWithTheNewLookAndNoOverlay) {
  TkSkinManager M;
  M.AnimEffects.SkinChanging.Active = true;
  M.AnimEffects.SkinChanging.Time = 36;
  TProviderForm form(&M);
  form.SetBorderStyle(TBorderStyle::bsNone);
  form.SetColor(0x0000FF);
  form.SetBounds(30, 30, 90, 70);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 40, 30);
  panel->SetColor(0xFF0000);  // blue
  form.Show();
  Settle();
  // The freeze must come before the colour change, so that the animation starts from the old look.
  FreezeFormsForSkinChange(&M);
  EXPECT_TRUE(AnimationRunning);
  form.SetColor(0x00FF00);  // the new look: green
  FinishSkinChangeAnimation(&M, true);
  EXPECT_FALSE(AnimationRunning);
  Settle();
  // The form covers x 30 to 120 and y 30 to 100, its panel x 40 to 80 and y 40 to 70: this point
  // is bare form, the next one panel.
  EXPECT_TRUE(Shows(100, 80, 0x00FF00, 8)) << std::hex << RootPixel(100, 80);
  EXPECT_TRUE(Shows(50, 50, 0x0000FF, 8)) << std::hex << RootPixel(50, 50);
}

}  // namespace
