#include "skin/controls/radio_button.h"

#include "skin/controls/buttons_registry.h"

#include "classlib/streaming.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

TEST(RadioGroupLayout, ButtonsFillColumnsTopDown) {
  struct Case {
    int Index;
    TRect Want;
  } cases[] = {
      // 5 items, 2 columns, 210 x 100 group, 13-pixel font: 3 rows of (100 - 13 - 5) div 3 = 27,
      // starting (82 mod 3) div 2 + 14 = 14 down.
      {0, TRect(8, 14, 108, 41)},
      {2, TRect(8, 68, 108, 95)},
      {3, TRect(108, 14, 208, 41)},
      {4, TRect(108, 41, 208, 68)},
  };
  for (const Case& c : cases) EXPECT_EQ(RadioGroupButtonRect(c.Index, 5, 2, 210, 100, 13), c.Want) << c.Index;
}

class RadioTest : public VisualTest {
protected:
  TkRadioButton* AddRadio(TWinControl* P, int Y, const char* Caption) {
    auto* r = new TkRadioButton(P);
    r->SetParent(P);
    r->SetBounds(10, Y, 150, 20);
    r->SetCaption(Caption);
    return r;
  }
};

TEST_F(RadioTest, ClickChecksAndTurnsTheSiblingsOff) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm();
  TkRadioButton* a = AddRadio(f, 10, "Первый");
  TkRadioButton* b = AddRadio(f, 40, "Второй");
  a->SetChecked(true);
  f->Show();
  Pump();
  std::vector<std::string> changes;
  a->OnValueChanged = [&](TObject*) { changes.push_back("a"); };
  b->OnValueChanged = [&](TObject*) { changes.push_back("b"); };
  Click(At(b, 5, 10));
  Pump();
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(changes, (std::vector<std::string>{"b", "a"}));
  // A second click never unchecks.
  Click(At(b, 5, 10));
  Pump();
  EXPECT_TRUE(b->Checked());
}

TEST_F(RadioTest, ReadOnlyIgnoresTheClickButStillReportsTheRelease) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm();
  TkRadioButton* a = AddRadio(f, 10, "Первый");
  TkRadioButton* locked = AddRadio(f, 40, "Заблокирован");
  a->SetChecked(true);
  locked->SetReadOnly(true);
  f->Show();
  Pump();
  a->SetFocus();
  Pump();
  int downs = 0, ups = 0, values = 0;
  locked->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  locked->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  locked->OnValueChanged = [&](TObject*) { ++values; };
  Click(At(locked, 5, 10));
  Pump();
  EXPECT_FALSE(locked->Checked());
  EXPECT_FALSE(locked->Focused());
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(ups, 1);
  locked->SetChecked(true);
  EXPECT_TRUE(locked->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(values, 1);
}

TEST_F(RadioTest, GroupKeepsItemIndexAndAsksBeforeAChange) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(300, 200);
  auto* g = new TkRadioGroup(f);
  g->SetParent(f);
  g->SetBounds(10, 10, 210, 100);
  g->SetCaption("Режим");
  g->Items()->SetText("Один\nДва\nТри\nЧетыре\nПять");
  g->SetColumns(2);
  f->Show();
  Pump();
  ASSERT_EQ(g->ButtonCount(), 5);
  EXPECT_EQ(g->Buttons(3)->Left(), 108);
  EXPECT_EQ(g->Buttons(3)->Top(), g->Buttons(0)->Top());
  g->SetItemIndex(1);
  EXPECT_TRUE(g->Buttons(1)->Checked());
  int clicks = 0;
  g->OnClick = [&](TObject*) { ++clicks; };
  Click(At(g->Buttons(2), 5, 5));
  Pump();
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  g->OnChanging = [](TObject*, int NewIndex, bool& Allow) { Allow = NewIndex != 4; };
  Click(At(g->Buttons(4), 5, 5));
  Pump();
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_TRUE(g->Buttons(2)->Checked());
  EXPECT_FALSE(g->Buttons(4)->Checked());
  Shot(f, "radio_group");

  struct Cols {
    int In, Out;
  } cols[] = {{0, 1}, {-3, 1}, {20, 16}, {3, 3}};
  for (const Cols& c : cols) {
    g->SetColumns(c.In);
    EXPECT_EQ(g->Columns(), c.Out);
  }
}

TEST_F(RadioTest, GroupsAndButtonsTravelThroughLayouts) {
  TForm* f = NewForm(300, 200);
  f->SetName("RadioForm");
  auto* g = new TkRadioGroup(f);
  g->SetName("Group1");
  g->SetParent(f);
  g->SetBounds(10, 10, 210, 100);
  g->Items()->SetText("А\nБ\nВ");
  g->SetItemIndex(2);
  g->SetColumns(2);
  TkRadioButton* r = AddRadio(f, 150, "Отдельно");
  r->SetName("Radio1");
  r->SetReadOnly(true);
  r->SetChecked(true);
  const std::string text = WriteComponentText(f);
  TForm* h = NewForm();
  TLayoutBindings none;
  ReadComponentText(h, text, none);
  auto* g2 = dynamic_cast<TkRadioGroup*>(h->FindComponent("Group1"));
  auto* r2 = dynamic_cast<TkRadioButton*>(h->FindComponent("Radio1"));
  ASSERT_TRUE(g2 && r2) << text;
  EXPECT_EQ(g2->Items()->Count(), 3);
  EXPECT_EQ(g2->Columns(), 2);
  EXPECT_EQ(g2->ItemIndex(), 2);
  ASSERT_EQ(g2->ButtonCount(), 3);
  EXPECT_TRUE(g2->Buttons(2)->Checked());
  EXPECT_TRUE(r2->ReadOnly());
  EXPECT_TRUE(r2->Checked());
}

}  // namespace

namespace {

// Every class of the family is known by name before any of them is made.
TEST(ButtonFamilyRegistry, EveryClassIsKnownToLayouts) {
  skin::RegisterButtonFamilyControls();
  for (const char* name : {"TkGlassImageList", "TkButton", "TkBitBtn", "TkSpeedButton", "TkTimerSpeedButton", "TkSpinButton",
                           "TkSpinEdit", "TkDecimalSpinEdit", "TkCheckBox", "TkRadioButton", "TkRadioGroup"})
    EXPECT_NE(GetClass(name), nullptr) << name;
}

}  // namespace
