// The track-bar adapter in a system dialog: tick positions (a single tick divides by nothing),
// the background and the thumb from the TRACKBAR section, the pressed state while the button is
// held, the native look back without the skin.
#include <tuple>

#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/track_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// Checks the track-bar adapter twice over: its tick arithmetic without a window, and its painting
// on a real track bar in a system dialog. For the second, the fixture loads a skin, installs the
// skinning services and only then creates the dialog, so the services attach the adapter and the
// test merely looks it up. Those services are shared state, reset before and after the test.
TEST(TrackBarTicks, PositionsAlongTheChannel) {
  // The ends lie half a thumb inside the channel: 8 + 5 = 13 and 108 - 5 = 103. Three ticks are
  // (100 - 10) / 2 = 45 apart, which puts the middle one at 58.
  struct {
    int Start, Length, Thumb, Count;
    std::vector<int> Expected;
  } cases[] = {
      {8, 100, 10, 3, {13, 58, 103}},
      {8, 100, 10, 1, {13}},  // one tick: no step between ticks
      {8, 100, 10, 0, {}},
      {0, 30, 10, 5, {5, 10, 15, 20, 25}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TkcTrackWnd::TickPositions(c.Start, c.Length, c.Thumb, c.Count), c.Expected) << c.Count << " ticks";
}

// The thumb: two 10 x 20 frames, normal in green, pressed in blue.
std::string TrackTestMaster() {
  std::vector<std::tuple<int, int, uint32_t>> px;
  for (int y = 10; y < 30; ++y)
    for (int x = 0; x < 20; ++x) px.emplace_back(x, y, x < 10 ? 0x00CC00 : 0x0000CC);
  return skintest::MakeBmp(40, 40, 0x808080, px);
}

class TrackAdapter : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
                                       "[DIALOG]\nCOLOR=12632256\n"
                                       "[TRACKBAR]\nSTATES=1\nCOLOR=16776960\nSLIDERMASK=@0000@0010@0020@0030@2@0\n",
                                       {{"M.BMP", TrackTestMaster()}}),
              "");
    InstallFormSkinningServices();
    TDialogTemplate t;
    t.Caption = "Ползунок";
    t.Style |= WS_VISIBLE;
    t.Add("msctls_trackbar32", "", 10, TBS_HORZ | TBS_NOTICKS, 10, 10, 200, 32);
    Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    Track = GetDlgItem(Dialog, 10);
    // Position 5 of 0..10 keeps the thumb mid-channel, clear of the background pixel probed at (2,
    // 2).
    SendMessageA(Track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageA(Track, TBM_SETPOS, TRUE, 5);
    Pump();
  }
  void TearDown() override {
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    // Without this, dialogs made by later tests could still be given track adapters.
    SetDialogAdapterFactory(TkcDialogAdapterKind::Track, nullptr);
    SkinServices() = TkSkinServices();
  }
  uint32_t At(int X, int Y) { return orvalin_test::WindowPartPixel(Track, X, Y); }
  HWND Dialog = nullptr, Track = nullptr;
};

TEST_F(TrackAdapter, BackgroundAndThumbFromTheSkin) {
  auto* a = dynamic_cast<TkcTrackWnd*>(GetWindowAdapter(Track));
  ASSERT_NE(a, nullptr);
  RECT t{};
  // The control is asked for its thumb, so the probe and the press follow its real layout.
  SendMessageA(Track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&t));
  const int cx = (t.left + t.right) / 2, cy = (t.top + t.bottom) / 2;
  // COLOR=16776960 is 0xFFFF00 with red in the low byte; pixels are read with red in the high
  // byte, hence 0x00FFFF.
  EXPECT_EQ(At(2, 2), 0x00FFFFu) << "the section behind";
  EXPECT_EQ(At(cx, cy), 0x00CC00u) << "the thumb";
  formstest::ShotWindow(Dialog, "dialog_track_bar");

  SendMessageA(Track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
  EXPECT_TRUE(a->MousePressed);
  InvalidateRect(Track, nullptr, FALSE);
  Pump();
  EXPECT_EQ(At(cx, cy), 0x0000CCu) << "pressed: the second frame";
  SendMessageA(Track, WM_LBUTTONUP, 0, MAKELPARAM(cx, cy));
  EXPECT_FALSE(a->MousePressed);

  // Switching the skin off detaches the adapter, so the pointer a must not be used from here on.
  M->SetActive(false);
  Pump();
  EXPECT_EQ(GetWindowAdapter(Track), nullptr);
  InvalidateRect(Track, nullptr, TRUE);
  Pump();
  EXPECT_NE(At(2, 2), 0x00FFFFu) << "the native look again";
}

}  // namespace
