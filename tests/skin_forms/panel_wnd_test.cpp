// The panel adapter over a class-library panel: the section chosen by its bevels, its background
// and caption from the skin with the child controls left to paint themselves, and csOpaque taken
// off when the skin goes so the panel paints its own background again.
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "platform/user/display_backend.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/panel_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

constexpr uint32_t PanelFace = 0x0080FF;  // PANEL's COLOR 16744448 as a pixel

class PanelAdapter : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       formstest::TestSkinOptions() + "[PANEL]\nCOLOR=16744448\nFONTCOLOR=0\n"
                                                                      "[PANEL_LOW]\nCOLOR=255\n[GROUPBOX]\nCOLOR=65280\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x224466)}}),
              "");
    Form = NewForm(320, 240);
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(10, 10, 200, 120);
    Panel->SetCaption("Панель");
    Child = new TButton(Form);
    Child->SetParent(Panel);
    Child->SetBounds(10, 10, 60, 24);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Adapter;
    Data.reset();
    FormsTest::TearDown();
  }
  void Attach() {
    Data = std::make_unique<TkCommonData>(Panel);
    Data->HostControl = Panel;
    Data->HostObject = Panel;
    Data->OwnManager = M;
    Adapter = NewAdapter<TkcPanelWnd>(Panel->Handle(), Data.get(), M, "", true);
    RedrawWindow(Panel->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
  }
  uint32_t At(TWinControl* C, int X, int Y) { return orvalin_test::WindowPartPixel(C->Handle(), X, Y); }
  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
  TButton* Child = nullptr;
  std::unique_ptr<TkCommonData> Data;
  TkcPanelWnd* Adapter = nullptr;
};

TEST_F(PanelAdapter, SectionByBevels) {
  struct {
    TBevelCut Outer, Inner;
    const char* Section;
  } cases[] = {{TBevelCut::bvRaised, TBevelCut::bvNone, "PANEL"},
               {TBevelCut::bvLowered, TBevelCut::bvRaised, "GROUPBOX"},
               {TBevelCut::bvNone, TBevelCut::bvNone, "CHECKBOX"}};
  for (const auto& c : cases) {
    Panel->SetBevelOuter(c.Outer);
    Panel->SetBevelInner(c.Inner);
    Attach();
    EXPECT_EQ(Data->SkinSection(), c.Section);
    EXPECT_FALSE(Data->PaintLocked) << "the lock held while the section is set is let go";
    delete Adapter;
    Adapter = nullptr;
    Data.reset();
  }
}

TEST_F(PanelAdapter, BackgroundAndCaptionFromTheSkinChildrenLeftAlone) {
  Attach();
  ASSERT_EQ(Data->SkinSection(), "PANEL");
  EXPECT_EQ(At(Panel, 150, 100), PanelFace) << "the section's colour";
  EXPECT_NE(At(Panel, 20, 20), PanelFace) << "the child button keeps its own look";
  EXPECT_NE(SendMessageA(Panel->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0), 0);
  // The caption, centred: dark pixels about the middle, none near the edges.
  int dark = 0, darkEdge = 0;
  for (int y = 40; y < 80; ++y)
    for (int x = 0; x < 200; ++x)
      if (const uint32_t p = At(Panel, x, y); (p >> 16) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40)
        (x > 60 && x < 140 ? dark : darkEdge)++;
  EXPECT_GT(dark, 10);
  EXPECT_EQ(darkEdge, 0);
  formstest::ShotWindow(Panel->Handle(), "panel_adapter");

  // A new caption repaints from the skin.
  Panel->SetCaption("");
  Pump();
  EXPECT_EQ(At(Panel, 100, 60), PanelFace);

  // The skin goes: the panel is no longer opaque to the class library and paints itself.
  TControlStyle st = Panel->ControlStyle();
  st.Include(csOpaque);
  Panel->SetControlStyle(st);
  SendMessageA(Panel->Handle(), SuiteMessage, SuiteWParam(scSkinUnloaded), reinterpret_cast<LPARAM>(M));
  EXPECT_FALSE(Panel->ControlStyle().Contains(csOpaque));
  EXPECT_EQ(Data->SectionIndex, -1);
}

// A panel that takes no child controls is left to the base procedure entirely.
TEST_F(PanelAdapter, PanelWithoutChildrenIsNotPainted) {
  TControlStyle st = Panel->ControlStyle();
  st.Exclude(csAcceptsControls);
  Panel->SetControlStyle(st);
  Attach();
  EXPECT_NE(At(Panel, 150, 100), PanelFace);
}

}  // namespace
