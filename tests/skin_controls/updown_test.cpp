// The skinned up-down: halves from the scroll-button sections, hot and pressed halves following
// the mouse, the limit look, the standard look without a skin, and the layout properties.
#include "classlib/streaming.h"
#include "control_fixture.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/updown.h"

using namespace skin;

namespace {

class UpDownTest : public ctltest::SkinControlTest {
protected:
  // The control is 24 pixels high, so its halves meet at row 12; the tests use row 4 for the top
  // half and row 20 for the bottom one.
  TkUpDown* NewUpDown(TForm* F, int X, int Position) {
    auto* u = Add<TkUpDown>(F, X, 20, 16, 24);
    u->SetMin(0);
    u->SetMax(10);
    u->SetPosition(Position);
    return u;
  }
  // The pixels of one half (true: the top one).
  static std::vector<uint32_t> Half(TWinControl* C, bool Top) {
    std::vector<uint32_t> out;
    // An odd height would give the bottom half one row more than the top one.
    const int h = C->Height() / 2;
    for (int y = Top ? 0 : h; y < (Top ? h : C->Height()); ++y)
      for (int x = 0; x < C->Width(); ++x) out.push_back(ControlPixel(C, x, y));
    return out;
  }
};

TEST_F(UpDownTest, HotAndPressedHalvesFollowTheMouseExceptAtTheLimit) {
  ApplySkin();
  TForm* f = NewForm();
  auto* middle = NewUpDown(f, 20, 5);
  auto* top = NewUpDown(f, 60, 10);  // at Max: the top half is out of reach
  f->Show();
  Pump();
  // Both halves are recorded before the mouse moves, as the reference for the idle look in the
  // checks below.
  const auto idleTop = Half(middle, true), idleBottom = Half(middle, false);
  EXPECT_NE(Half(top, true), idleTop);  // the limit look
  EXPECT_EQ(Half(top, false), idleBottom);
  // Hot is the expected HotPart: 1 for the top half, 2 for the bottom half and 0 for neither.
  struct Case {
    TkUpDown* U;
    int Y;
    uint8_t Hot;
  };
  // The third case expects 0 because the position 10 equals Max, so the top half cannot step
  // further; the bottom half of the same control still turns hot.
  for (const Case& c : {Case{middle, 4, 1}, Case{middle, 20, 2}, Case{top, 4, 0}, Case{top, 20, 2}}) {
    InjectMouseMove(At(c.U, 8, c.Y));
    Pump();
    EXPECT_EQ(c.U->HotPart(), c.Hot) << c.Y;
  }
  // Hovering shows the hot look of the half; leaving clears it.
  InjectMouseMove(At(middle, 8, 4));
  Pump();
  EXPECT_NE(Half(middle, true), idleTop);
  EXPECT_EQ(Half(middle, false), idleBottom);
  // This point is on the form, outside both controls.
  InjectMouseMove(At(f, 300, 200));
  Pump();
  EXPECT_EQ(middle->HotPart(), 0);
  EXPECT_EQ(Half(middle, true), idleTop);
  // Pressing the top half of the one at its limit never presses it.
  InjectMouseMove(At(top, 8, 4));
  InjectMouseButton(At(top, 8, 4), TInputButton::Left, true);
  Pump();
  // A pressed top half would give 3 here, as the click test below shows.
  EXPECT_EQ(top->HotPart(), 0);
  InjectMouseButton(At(top, 8, 4), TInputButton::Left, false);
  Pump();
  EXPECT_EQ(top->Position(), 10);
}

TEST_F(UpDownTest, ClickingAHalfStepsAndTellsTheDirection) {
  ApplySkin();
  TForm* f = NewForm();
  auto* u = NewUpDown(f, 20, 5);
  std::vector<TUpDownDirection> seen;
  // The handler notes the direction of each step asked for and lets it through.
  u->OnChangingEx = [&](TObject*, bool& Allow, int, TUpDownDirection D) {
    seen.push_back(D);
    Allow = true;
  };
  f->Show();
  Pump();
  for (int y : {4, 20}) {
    InjectMouseMove(At(u, 8, y));
    InjectMouseButton(At(u, 8, y), TInputButton::Left, true);
    Pump();
    // While the button is down HotPart is 3 for the top half and 4 for the bottom one. After the
    // release it falls back to 1 or 2, as the mouse is still over that half.
    EXPECT_EQ(u->HotPart(), y == 4 ? 3 : 4);
    Shot(f, y == 4 ? "updown_pressed_top" : "updown_pressed_bottom");
    InjectMouseButton(At(u, 8, y), TInputButton::Left, false);
    Pump();
    EXPECT_EQ(u->HotPart(), y == 4 ? 1 : 2);
  }
  // Exactly two entries also prove that each click asks for one step, not several.
  EXPECT_EQ(seen, (std::vector<TUpDownDirection>{TUpDownDirection::updUp, TUpDownDirection::updDown}));
  // One step up and one down lead from 5 back to 5, so this value alone would not show that any
  // step happened; the recorded directions do.
  EXPECT_EQ(u->Position(), 5);
}

TEST_F(UpDownTest, StandardLookWithoutSkinAndFallbackForAMissingButtonSkin) {
  TForm* f = NewForm();
  auto* skinned = NewUpDown(f, 20, 5);
  auto* named = NewUpDown(f, 60, 5);
  auto* missing = NewUpDown(f, 100, 5);
  // The standard control has the same size, range and position as the skinned ones, so whole
  // images can be compared.
  auto* plain = Add<TUpDown>(f, 140, 20, 16, 24);
  plain->SetMin(0);
  plain->SetMax(10);
  plain->SetPosition(5);
  named->SetButtonSkin("BUTTON");
  missing->SetButtonSkin("NO_SUCH_SECTION");
  f->Show();
  Pump();
  EXPECT_EQ(ControlImage(skinned), ControlImage(plain));
  ApplySkin();
  f->Repaint();
  Pump();
  EXPECT_NE(ControlImage(skinned), ControlImage(plain));
  // A section the skin does not have falls back to the look of a control with no button skin set,
  // while an existing one changes it.
  EXPECT_EQ(ControlImage(missing), ControlImage(skinned));
  EXPECT_NE(ControlImage(named), ControlImage(skinned));
  Shot(f, "updown");
  RemoveSkin();
  f->Repaint();
  Pump();
  // Once the skin is removed the picture must equal the standard one again, with nothing left of
  // the skinned look.
  EXPECT_EQ(ControlImage(skinned), ControlImage(plain));
}

TEST_F(UpDownTest, PropertiesReadFromAndWrittenToALayout) {
  RegisterSkinControls();
  TForm* f = NewForm();
  TkUpDown* u = nullptr;
  TLayoutBindings b;
  // The binding lets the reader fill u when it creates UpDown1; u stays null if that fails, which
  // the assertion below catches before u is used.
  b.Field("UpDown1", u);
  ReadComponentText(f, R"(Form1 : TForm {
  UpDown1 : TkUpDown {
    Left = 10
    Top = 10
    Width = 16
    Height = 24
    ButtonSkin = "BUTTON"
    DisabledKind = [dkGrayed]
    ShowInaccessibility = False
  }
})",
                    b);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->ButtonSkin(), "BUTTON");
  EXPECT_EQ(u->DisabledKind(), TkDisabledKind{TkDisabledKindItem::dkGrayed});
  EXPECT_FALSE(u->ShowInaccessibility());
  const std::string text = WriteComponentText(f);
  // Each line is looked up by itself, so the order in which the properties are written does not
  // matter here.
  for (const char* line : {"ButtonSkin = \"BUTTON\"", "DisabledKind = [dkGrayed]", "ShowInaccessibility = False"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
