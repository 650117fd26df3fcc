// The scroll-box adapter over a class-library scroll box: the section's background inside a
// 2-pixel frame from the cache, the skinned bars, and what a skin removal changes.
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "platform/user/display_backend.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/scroll_box_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// Fixture holding one form, one data object and one adapter at a time. It loads the skin in SetUp
// but attaches nothing, so a test can first give the box its children and control style and then
// call Attach.
class ScrollBoxAdapter : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    // COLOR values keep red in the low byte, so they read reversed against the pixels checked
    // below: 16744448 is 0xFF8000, which shows as 0x0080FF. The black arrow sections differ from
    // the tracks and the slider, so a sample tells them apart.
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       formstest::TestSkinOptions() +
                                           "[PANEL_LOW]\nCOLOR=16744448\n"
                                           "[SCROLLBAR1V]\nCOLOR=255\n[SCROLLBAR2V]\nCOLOR=65280\n"
                                           "[SCROLLSLIDERV]\nCOLOR=16711680\n"
                                           "[SCROLLBTNTOP]\nCOLOR=0\n[SCROLLBTNBOTTOM]\nCOLOR=0\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
    Form = NewForm(300, 260);
  }
  void TearDown() override {
    // The adapter was built on the raw pointer from Data, so it has to go before Data does.
    // Deleting a null Adapter is harmless, which lets a test clean up for itself first.
    delete Adapter;
    Data.reset();
    FormsTest::TearDown();
  }
  void Attach(TWinControl* C) {
    Data = std::make_unique<TkCommonData>(C);
    Data->HostControl = C;
    Data->HostObject = C;
    Data->OwnManager = M;
    Data->SetSkinSection("PANEL_LOW");
    Adapter = NewAdapter<TkcScrollBoxWnd>(C->Handle(), Data.get(), M, "PANEL_LOW", true);
  }
  uint32_t At(TWinControl* C, int X, int Y) { return orvalin_test::WindowPartPixel(C->Handle(), X, Y); }
  TForm* Form = nullptr;
  std::unique_ptr<TkCommonData> Data;
  TkcScrollBoxWnd* Adapter = nullptr;
};

TEST_F(ScrollBoxAdapter, PaintsItsSectionFrameAndBars) {
  auto* box = new TScrollBox(Form);
  box->SetParent(Form);
  box->SetBounds(10, 10, 200, 150);
  auto* far = new TButton(Form);
  far->SetParent(box);
  far->SetBounds(10, 300, 80, 24);  // below the visible area: a vertical bar
  Form->Show();
  Pump();
  Attach(box);
  // RDW_FRAME is needed because the frame and the bars lie outside the client area; without it
  // only the inside would be repainted.
  RedrawWindow(box->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Pump();
  RECT c{};
  GetClientRect(box->Handle(), &c);
  // Without a bar the client would be 200 less the two 2-pixel edges, 196 wide, so a value under
  // 190 means a bar has taken its share.
  ASSERT_LT(c.right, 190) << "the box shows a vertical bar";
  EXPECT_EQ(At(box, 60, 60), 0x0080FFu) << "the section inside";
  EXPECT_EQ(At(box, 1, 60), 0x0080FFu) << "the frame from the cache";
  EXPECT_EQ(At(box, 200 - 10, 5), 0x000000u) << "the skinned top arrow";
  formstest::ShotWindow(box->Handle(), "scroll_box_adapter");
}

// A skin removal forgets the section and makes the box non-opaque before the bars go; a control
// that takes no children is left to the bars alone.
TEST_F(ScrollBoxAdapter, SkinRemovalAndControlsWithoutChildren) {
  // SectionAfter is -1 where the section must be forgotten; -2 is no index but a marker for "same
  // as before the message".
  struct {
    bool AcceptsControls;
    int SectionAfter;
  } cases[] = {{true, -1}, {false, -2}};
  for (const auto& c : cases) {
    auto* box = new TScrollBox(Form);
    box->SetParent(Form);
    box->SetBounds(10, 10, 200, 150);
    TControlStyle s = box->ControlStyle();
    if (!c.AcceptsControls) s.Exclude(csAcceptsControls);
    s.Include(csOpaque);
    box->SetControlStyle(s);
    Form->Show();
    Pump();
    Attach(box);
    const int before = Data->SectionIndex;
    ASSERT_GE(before, 0);
    SendSuiteCommand(box->Handle(), scSkinUnloaded, reinterpret_cast<LPARAM>(M));
    EXPECT_EQ(Data->SectionIndex, c.SectionAfter == -2 ? before : -1) << c.AcceptsControls;
    EXPECT_EQ(box->ControlStyle().Contains(csOpaque), !c.AcceptsControls);
    // Adapter is cleared because TearDown deletes it again, and the box goes last so that its
    // window still exists while the adapter is being removed.
    delete Adapter;
    Adapter = nullptr;
    Data.reset();
    delete box;
  }
}

}  // namespace
