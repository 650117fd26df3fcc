/*
 * Checks the radio button and the radio group through their public behaviour: where the buttons
 * stand, who is checked, which events fire, what is painted and what a layout text keeps. The
 * first test calls the layout function directly with plain numbers. The window tests build a form,
 * show it, inject mouse or key input and call Pump before they read state, event counts or pixels,
 * because input and repainting take effect there. Tests that compare or save pictures load the
 * program's skin first, while the layout and item tests run without one.
 */
#include "skin/controls/radio_button.h"

#include "skin/controls/buttons_registry.h"

#include "classlib/streaming.h"
#include "skin/controls/group_box.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

TEST(RadioGroupLayout, ButtonsFillColumnsTopDown) {
  // Index div rows gives the column and index mod rows the row. With 3 rows, item 3 is column 1,
  // row 0, so it starts at 8 + 100 = 108 across and 14 down, while item 2 is the last of column 0
  // and ends at 14 + 3 x 27 = 95.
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
  // Left and size are fixed, so callers must pass Y values at least 20 apart to keep the buttons
  // from overlapping. A click at (5, 10) then lands at the left edge, halfway down.
  TkRadioButton* AddRadio(TWinControl* P, int Y, const char* Caption) {
    auto* r = new TkRadioButton(P);
    r->SetParent(P);
    r->SetBounds(10, Y, 150, 20);
    r->SetCaption(Caption);
    return r;
  }
  // One pixel of a control's image as its form shows it (0x00RRGGBB).
  static uint32_t GroupPixel(TControl* C, int X, int Y) {
    // The pixel is read from the form's picture, so a group's image includes the buttons lying on
    // it. The form's picture starts at its window corner, not its client corner, hence the way
    // through screen coordinates and the subtraction of the window's origin.
    TCustomForm* f = C->GetParentForm();
    RECT wr;
    GetWindowRect(f->Handle(), &wr);
    const TPoint s = C->ClientToScreen(TPoint(X, Y));
    return Pixel(f, s.X - wr.left, s.Y - wr.top);
  }
  // Pixels are stored row by row, so two images can be compared directly only when the controls
  // have the same width and height.
  static std::vector<uint32_t> GroupImage(TControl* C) {
    std::vector<uint32_t> px;
    for (int y = 0; y < C->Height(); ++y)
      for (int x = 0; x < C->Width(); ++x) px.push_back(GroupPixel(C, x, y));
    return px;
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
  // The handlers are attached after the first SetChecked, so the list holds only what the clicks
  // cause.
  std::vector<std::string> changes;
  a->OnValueChanged = [&](TObject*) { changes.push_back("a"); };
  b->OnValueChanged = [&](TObject*) { changes.push_back("b"); };
  Click(At(b, 5, 10));
  Pump();
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  // The clicked button reports its change before the sibling it turns off reports its own.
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
  // Focus is put on the other button first, so that a click which wrongly took it would show on
  // the locked one.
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
  // Read-only stops the user, not the program: SetChecked still checks the button and turns its
  // sibling off. The count of 1 is this call's alone, as the click reported no change.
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
  // Five items in two columns make three rows, so button 3 is the top of the second column, level
  // with button 0.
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
  // Only index 4 is refused. The click on button 4 must then leave the index at 2 and also the
  // check mark on button 2, so the two never disagree.
  g->OnChanging = [](TObject*, int NewIndex, bool& Allow) { Allow = NewIndex != 4; };
  Click(At(g->Buttons(4), 5, 5));
  Pump();
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_TRUE(g->Buttons(2)->Checked());
  EXPECT_FALSE(g->Buttons(4)->Checked());
  Shot(f, "radio_group");

  // The column count is limited to 1..16, so 0 and -3 become 1 and 20 becomes 16.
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
  g->SetCaptionLayout(TkGroupCaptionLayout::clTopCenter);
  g->ShowFocus = false;
  TkRadioButton* r = AddRadio(f, 150, "Отдельно");
  r->SetName("Radio1");
  r->SetReadOnly(true);
  r->SetChecked(true);
  const std::string text = WriteComponentText(f);
  // the group's properties in their published order; its buttons are not written
  const size_t group = text.find("Group1 : TkRadioGroup");
  ASSERT_NE(group, std::string::npos) << text;
  // Each search starts where the previous property was found, so the loop proves the order of the
  // properties as well as their presence.
  size_t at = group;
  for (const char* s : {"CaptionLayout = clTopCenter", "Columns = 2", "ItemIndex = 2", "ShowFocus = False", "Items.Strings = "}) {
    const size_t p = text.find(s, at);
    ASSERT_NE(p, std::string::npos) << s << "\n" << text;
    at = p;
  }
  EXPECT_EQ(text.find("TkGroupButton"), std::string::npos) << text;
  TForm* h = NewForm();
  TLayoutBindings none;
  ReadComponentText(h, text, none);
  auto* g2 = dynamic_cast<TkRadioGroup*>(h->FindComponent("Group1"));
  auto* r2 = dynamic_cast<TkRadioButton*>(h->FindComponent("Radio1"));
  ASSERT_TRUE(g2 && r2) << text;
  EXPECT_EQ(g2->Items()->Count(), 3);
  EXPECT_EQ(g2->Columns(), 2);
  // ItemIndex stands before Items.Strings in the text, so the index has to survive until the
  // items, and with them the buttons, exist.
  EXPECT_EQ(g2->ItemIndex(), 2);
  EXPECT_EQ(g2->CaptionLayout(), TkGroupCaptionLayout::clTopCenter);
  EXPECT_FALSE(g2->ShowFocus);
  ASSERT_EQ(g2->ButtonCount(), 3);
  EXPECT_TRUE(g2->Buttons(2)->Checked());
  EXPECT_FALSE(g2->Buttons(0)->Checked());
  // The group's ShowFocus reaches its buttons too, although they are not written to the text
  // themselves.
  EXPECT_FALSE(g2->Buttons(2)->ShowFocus());
  // a stored index past the items names no choice: none is checked and ItemIndex says so
  TForm* k = NewForm();
  std::string bad = text;
  // The 13 characters of "ItemIndex = 2" are replaced in place; the loop above has already proved
  // they are there. Unlike SetItemIndex on a finished group, which limits 7 to the last button,
  // reading it gives -1.
  bad.replace(bad.find("ItemIndex = 2"), 13, "ItemIndex = 7");
  ReadComponentText(k, bad, none);
  auto* g3 = dynamic_cast<TkRadioGroup*>(k->FindComponent("Group1"));
  ASSERT_NE(g3, nullptr);
  EXPECT_EQ(g3->ItemIndex(), -1);
  for (int i = 0; i < g3->ButtonCount(); ++i) EXPECT_FALSE(g3->Buttons(i)->Checked()) << i;
  // written again, the components read say the same
  const std::string again = WriteComponentText(h);
  const size_t again1 = again.find("Group1 : TkRadioGroup");
  // Only the group's own section is compared, from its name up to Radio1, which is written after
  // it.
  EXPECT_EQ(again.substr(again1, again.find("Radio1") - again1), text.substr(group, text.find("Radio1") - group));
  EXPECT_TRUE(r2->ReadOnly());
  EXPECT_TRUE(r2->Checked());
}

// Size and caption match the plain group box of the painting test, which is compared with this
// group pixel by pixel.
TkRadioGroup* AddGroup(TWinControl* P, int X, int Y, const char* Items) {
  auto* g = new TkRadioGroup(P);
  g->SetParent(P);
  g->SetBounds(X, Y, 210, 100);
  g->SetCaption("Режим");
  g->Items()->SetText(Items);
  return g;
}

// The group is a skinned group box: its frame and caption band are the group box's, the buttons
// sit on that face, and they follow the mouse, the focus and the group's Enabled.
TEST_F(RadioTest, GroupPaintsAsAGroupBoxWithButtonsInEveryState) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(460, 200);
  TkRadioGroup* g = AddGroup(f, 10, 10, "Один\nДва\nТри");
  g->SetItemIndex(0);
  auto* box = new TkGroupBox(f);
  box->SetParent(f);
  box->SetBounds(240, 10, 210, 100);
  box->SetCaption("Режим");
  // Holds the focus, so that no group button shows it in the idle pictures.
  auto* sink = new TkRadioButton(f);
  sink->SetParent(f);
  sink->SetBounds(10, 150, 100, 20);
  f->Show();
  sink->SetFocus();
  Pump();
  Shot(f, "radio_group_normal");
  // left of the buttons (x < 8) and below them the group looks exactly like the plain group box
  int differ = 0;
  for (int y = 0; y < g->Height(); ++y)
    for (int x = 0; x < g->Width(); ++x)
      if ((x < 8 || y >= g->Buttons(2)->Top() + g->Buttons(2)->Height()) && GroupPixel(g, x, y) != GroupPixel(box, x, y))
        ++differ;
  EXPECT_EQ(differ, 0);
  // The baseline for the later comparisons: no button is hot, pressed or focused yet.
  const auto idle = GroupImage(g);
  const auto idleButton = GroupImage(g->Buttons(1));

  // a look change may fade: the clock runs it to its end
  auto settle = [] {
    // Twenty steps of 20 move the clock on by 400, with a Pump after each so that every step's
    // timer messages are handled before the next.
    for (int i = 0; i < 20; ++i) {
      AdvanceMessageClock(20);
      Pump();
    }
  };
  InjectMouseMove(At(g->Buttons(1), 8, 8));
  settle();
  Shot(f, "radio_group_hot");
  EXPECT_NE(GroupImage(g->Buttons(1)), idleButton) << "hot";
  // An empty spot of the form, clear of both boxes and the sink. With the mouse gone the group
  // must match its idle picture exactly.
  InjectMouseMove(At(f, 440, 150));
  settle();
  EXPECT_EQ(GroupImage(g), idle);

  InjectMouseMove(At(g->Buttons(1), 8, 8));
  // Press and release are injected separately so that the pressed look can be captured in between.
  InjectMouseButton(At(g->Buttons(1), 8, 8), TInputButton::Left, true);
  Pump();
  Shot(f, "radio_group_pressed");
  InjectMouseButton(At(g->Buttons(1), 8, 8), TInputButton::Left, false);
  InjectMouseMove(At(f, 440, 150));
  Pump();
  Shot(f, "radio_group_focused");
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_TRUE(g->Buttons(1)->Focused());

  g->SetEnabled(false);
  Pump();
  Shot(f, "radio_group_disabled");
  for (int i = 0; i < g->ButtonCount(); ++i) EXPECT_FALSE(g->Buttons(i)->Enabled()) << i;
  g->SetEnabled(true);
  EXPECT_TRUE(g->Buttons(2)->Enabled());
}

// Keys on a group button reach the group's own key events; with a skin, releasing the space key
// checks the focused button without asking OnChanging, while the standard button asks first.
TEST_F(RadioTest, SpaceOnAGroupButtonAndTheGroupsKeyEvents) {
  struct Case {
    bool Skinned;
    bool Checked;
  } cases[] = {{true, true}, {false, false}};
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  for (const Case& c : cases) {
    // Set before the form is made, so the group lives its whole round either with the skin or
    // without it.
    m.SetActive(c.Skinned);
    TForm* f = NewForm(300, 160);
    TkRadioGroup* g = AddGroup(f, 10, 10, "Один\nДва\nТри");
    g->SetItemIndex(0);
    f->Show();
    Pump();
    // Focus alone does not check: button 2 has the focus while ItemIndex stays 0.
    g->Buttons(2)->SetFocus();
    Pump();
    ASSERT_TRUE(g->Buttons(2)->Focused()) << c.Skinned;
    int asked = 0;
    std::vector<WORD> downs;
    std::string typed;
    // Every change is refused, so a button that ends up checked can only have got there without
    // this answer being heeded.
    g->OnChanging = [&](TObject*, int, bool& Allow) {
      ++asked;
      Allow = false;
    };
    g->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) { downs.push_back(Key); };
    g->OnKeyPress = [&](TObject*, char32_t& Key) { typed += char(Key); };
    InjectKey('A', true, "a");
    InjectKey('A', false);
    Pump();
    EXPECT_EQ(downs, std::vector<WORD>{'A'}) << c.Skinned;
    EXPECT_EQ(typed, "a") << c.Skinned;
    // The key carries its blank as text, so a key press follows the key down. With the skin that
    // blank asks and is refused, and the release then checks button 2 all the same; without it the
    // index stays at 0.
    InjectKey(VK_SPACE, true, " ");
    InjectKey(VK_SPACE, false);
    Pump();
    EXPECT_EQ(g->Buttons(2)->Checked(), c.Checked) << c.Skinned;
    EXPECT_EQ(g->ItemIndex(), c.Checked ? 2 : 0) << c.Skinned;
    EXPECT_GT(asked, 0) << "the typed blank asks: " << c.Skinned;
    EXPECT_EQ(typed, "a ") << c.Skinned;
    f->Hide();
  }
}

TEST_F(RadioTest, ItemsRebuildTheButtonsAndKeepItemIndexInRange) {
  TForm* f = NewForm(300, 160);
  TkRadioGroup* g = AddGroup(f, 10, 10, "А\nБ\nВ\nГ\nД");
  g->SetItemIndex(4);
  // Each step starts from the one before. Index 4 of five items is limited to 1 when two remain,
  // stays 1 when a third is added, and becomes -1 when no item is left.
  struct Step {
    const char* Items;
    int Buttons, ItemIndex;
    const char* LastCaption;
  } steps[] = {
      {"Один\nДва", 2, 1, "Два"},
      {"Один\nДва\nТри", 3, 1, "Три"},
      {"", 0, -1, nullptr},
  };
  for (const Step& s : steps) {
    g->Items()->SetText(s.Items);
    // Must stop the test on a mismatch, because the last button is fetched by this count below.
    ASSERT_EQ(g->ButtonCount(), s.Buttons) << s.Items;
    EXPECT_EQ(g->ItemIndex(), s.ItemIndex) << s.Items;
    if (s.LastCaption) {
      EXPECT_EQ(g->Buttons(s.Buttons - 1)->Caption(), s.LastCaption);
    }
  }
  // an index past the buttons is limited; -1 checks none
  g->Items()->SetText("Один\nДва");
  g->SetItemIndex(7);
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_TRUE(g->Buttons(1)->Checked());
  g->SetItemIndex(-1);
  EXPECT_FALSE(g->Buttons(0)->Checked());
  EXPECT_FALSE(g->Buttons(1)->Checked());
}

}  // namespace

namespace {

// Every class of the family is known by name before any of them is made.
TEST(ButtonFamilyRegistry, EveryClassIsKnownToLayouts) {
  // Classes are looked up by their name as a string, so a class added to the family is covered
  // here only once its name joins the list.
  skin::RegisterButtonFamilyControls();
  for (const char* name : {"TkGlassImageList", "TkButton", "TkBitBtn", "TkSpeedButton", "TkTimerSpeedButton", "TkSpinButton",
                           "TkSpinEdit", "TkDecimalSpinEdit", "TkCheckBox", "TkRadioButton", "TkRadioGroup"})
    EXPECT_NE(GetClass(name), nullptr) << name;
}

}  // namespace
