// Containers whose parent's background is not ready yet paint nothing, and paint as soon as the
// parent tells its children that its update is over.
#include "boxes_fixture.h"
#include "skin/controls/group_box.h"
#include "skin/controls/panel.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"

using namespace skin;

namespace {

// A parent that answers background queries with "not ready" until it is.
class TSlowParent : public TPanel {
 public:
  using TPanel::TPanel;
  bool Ready = false;

 protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == SuiteMessage && uint16_t(uint32_t(M.WParam) >> 16) == scAskBgInfo) {
      auto* info = reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
      info->Kind = Ready ? 1 : 3;
      info->Color = TColor(0x0000FF);
      return;
    }
    TPanel::WndProc(M);
  }
};

}  // namespace

TEST_F(BoxesTest, ContainersPaintWhenTheParentsUpdateEnds) {
  LoadProgramSkin();
  TForm* f = NewForm(400, 300);
  auto* parent = new TSlowParent(f);
  parent->SetParent(f);
  parent->SetBounds(0, 0, 400, 300);
  auto* box = new TkGroupBox(f);
  box->SetParent(parent);
  box->SetBounds(10, 10, 150, 100);
  auto* panel = new TkPanel(f);
  panel->SetParent(parent);
  panel->SetBounds(200, 10, 150, 100);
  f->Show();
  Pump();
  struct Case {
    TWinControl* Control;
    const char* Section;
  } cases[] = {{box, "GROUPBOX"}, {panel, "PANEL"}};
  for (const Case& c : cases) EXPECT_NE(PixelOf(c.Control, 75, 60), SectionColor(c.Section)) << c.Section;
  parent->Ready = true;
  BroadcastEndUpdate(parent);
  Pump();
  for (const Case& c : cases) EXPECT_EQ(PixelOf(c.Control, 75, 60), SectionColor(c.Section)) << c.Section;
}
