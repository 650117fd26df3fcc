// The group-box adapter in a system dialog: the frame from the section below a caption band that
// shows the parent's background, the caption drawn in that band, the band height answered.
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/group_box_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

class GroupBoxAdapter : public formstest::FormsTest {
protected:
  void SetUp() override {
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    // GROUPBOX is pure green, 65280 = 0x00FF00, which reads the same as a COLORREF and as an RGB
    // pixel; the dialog round it is grey. One pixel therefore tells the section from the
    // background.
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
                                       "[DIALOG]\nCOLOR=12632256\n[GROUPBOX]\nCOLOR=65280\nFONTCOLOR=0\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
    InstallFormSkinningServices();
  }
  // The dialog goes before the base fixture is torn down, so its adapters do not outlive what they
  // paint with. The factory and the services are global and are cleared for the next test.
  void TearDown() override {
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    SetDialogAdapterFactory(TkcDialogAdapterKind::GroupBox, nullptr);
    SkinServices() = TkSkinServices();
  }
  uint32_t At(HWND Child, int X, int Y) { return orvalin_test::WindowPartPixel(Child, X, Y); }
  HWND Dialog = nullptr;
};

TEST_F(GroupBoxAdapter, FrameBelowTheCaptionBand) {
  TDialogTemplate t;
  t.Caption = "Группы";
  t.Style |= WS_VISIBLE;
  t.Add("BUTTON", "Параметры", 10, BS_GROUPBOX, 10, 10, 200, 100);
  // The dialog procedure answers 0 to everything, which leaves each message to the default dialog
  // handling.
  Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
  Pump();
  HWND g = GetDlgItem(Dialog, 10);
  ASSERT_NE(dynamic_cast<TkcGroupBoxWnd*>(GetWindowAdapter(g)), nullptr);
  const int band = int(SendSuiteCommand(g, scAskBandHeight, 0));
  EXPECT_GT(band, 6) << "a caption makes the band as tall as its text";
  EXPECT_EQ(At(g, 100, 60), 0x00FF00u) << "the section below the band";
  // The frame's top edge lies in the middle of the band, so at x 2 the band's last row is already
  // green while row 1 is still background. With a band of 13, for example, the edge would be near
  // row 6.
  EXPECT_EQ(At(g, 2, band - 1), 0x00FF00u) << "the frame starts at half the band";
  EXPECT_NE(At(g, 2, 1), 0x00FF00u) << "the parent's background above it";
  int dark = 0;
  for (int x = 6; x < 100; ++x)
    for (int y = 0; y < band; ++y) dark += At(g, x, y) < 0x404040u;
  EXPECT_GT(dark, 10) << "the caption in the band";
  formstest::ShotWindow(Dialog, "dialog_group_box");
}

}  // namespace

namespace {

// A class-library group box (the manager's group-box list): the same frame below the band, its
// own caption in the band, and the children left to paint themselves.
TEST_F(GroupBoxAdapter, ClassLibraryGroupBox) {
  TForm* form = NewForm(300, 200);
  auto* box = new TGroupBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 200, 120);
  box->SetCaption("Связь");
  auto* child = new TButton(form);
  child->SetParent(box);
  child->SetBounds(20, 40, 60, 24);
  form->Show();
  Pump();
  // No dialog hook makes the adapter here: the test builds the data and the adapter by hand, and
  // sets no section itself before reading GROUPBOX back.
  TkCommonData data(box);
  data.HostControl = box;
  data.HostObject = box;
  data.OwnManager = M;
  auto* a = NewAdapter<TkcGroupBoxWnd>(box->Handle(), &data, M, "", true);
  EXPECT_EQ(data.SkinSection(), "GROUPBOX");
  // The form was already painted before the adapter existed, so everything, children included, is
  // painted again before the surface is read.
  RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(GetWindowSurface(form->Handle(), &px, &w, &h));
  // The surface covers the whole form window, so a control's pixel is found from the difference of
  // the two window rectangles. The mask drops the top byte and leaves plain RGB.
  auto at = [&](TControl* C, int X, int Y) {
    RECT r{}, f{};
    GetWindowRect(static_cast<TWinControl*>(C)->Handle(), &r);
    GetWindowRect(form->Handle(), &f);
    return px[size_t(r.top - f.top + Y) * size_t(w) + size_t(r.left - f.left + X)] & 0xFFFFFF;
  };
  const int band = int(SendSuiteCommand(box->Handle(), scAskBandHeight, 0));
  // The button covers x 20 to 79 and y 40 to 63 of the box, so this point is clear of it.
  EXPECT_EQ(at(box, 150, 100), 0x00FF00u) << "the section below the band";
  EXPECT_NE(at(box, 150, 1), 0x00FF00u) << "the form's background in the band";
  EXPECT_NE(at(child, 5, 5), 0x00FF00u) << "the child paints itself";
  EXPECT_GT(band, 6);
  formstest::ShotWindow(form->Handle(), "group_box_classlib");
  // The adapter was given a pointer to data, a local of this test, so it has to go before the test
  // returns.
  delete a;
}

}  // namespace
