/*
 * Checks the speed button from its layout arithmetic up to its behaviour on screen. The geometry
 * tests call the layout functions with plain numbers and need no window, while the others put real
 * buttons on a form, pump messages and then read state or pixels. The drop-down test follows a
 * click into a menu that runs its own message loop, so the menu has to be closed from within. The
 * last part writes several button and edit classes to layout text and reads them back into a
 * second form.
 */
#include "skin/controls/speed_button.h"

#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

TEST(SpeedButtonGeometry, GlyphAndCaptionPlaces) {
  using BL = TButtonLayout;
  // The button is 23 by 22 with a 16 by 16 glyph, so a lone glyph starts at (23 - 16) / 2 = 3 and
  // (22 - 16) / 2 = 3. Pressing moves it by one pixel both ways, and left alignment puts it at the
  // edge, x = 0.
  struct Case {
    const char* Name;
    BL Layout;
    TAlignment Align;
    TSize Caption;
    bool Pressed;
    TRect Glyph;
  } cases[] = {
      {"glyph alone", BL::blGlyphLeft, TAlignment::taCenter, {0, 0}, false, TRect(3, 3, 19, 19)},
      {"pressed", BL::blGlyphLeft, TAlignment::taCenter, {0, 0}, true, TRect(4, 4, 20, 20)},
      {"top", BL::blGlyphTop, TAlignment::taCenter, {0, 0}, false, TRect(4, 3, 20, 19)},
      {"left aligned", BL::blGlyphLeft, TAlignment::taLeftJustify, {0, 0}, false, TRect(0, 3, 16, 19)},
  };
  for (const Case& c : cases) {
    TkSpeedLayout L;
    L.Width = 23;
    L.Height = 22;
    L.Glyph = TSize{16, 16};
    L.Layout = c.Layout;
    L.Alignment = c.Align;
    L.Caption = c.Caption;
    L.Pressed = c.Pressed;
    EXPECT_EQ(SpeedGlyphRect(L), c.Glyph) << c.Name;
  }
  // A caption beside a glyph on a wider button: glyph, spacing, caption centred as a block.
  TkSpeedLayout L;
  L.Width = 100;
  L.Height = 22;
  L.Glyph = TSize{16, 16};
  L.Caption = TSize{40, 14};
  L.HasCaption = true;
  // hx = (100 - 16 - 4 - 40) / 2 = 20: glyph at 20, caption from 20 + 16 + 4 = 40, less 1 and plus 2.
  EXPECT_EQ(SpeedGlyphRect(L), TRect(20, 3, 36, 19));
  // The box runs from 40 - 1 = 39 to 40 + 40 + 2 = 82 across. Down, it is centred: (22 - 14) / 2 =
  // 4, and 4 + 14 = 18.
  EXPECT_EQ(SpeedCaptionBox(L), TRect(39, 4, 82, 18));
}

class SpeedButtonTest : public VisualTest {};

TEST_F(SpeedButtonTest, BlendIsLimitedAndGroupsKeepOneDown) {
  TForm* f = NewForm();
  auto* a = new TkSpeedButton(f);
  a->SetParent(f);
  struct Case {
    int In, Out;
  } blends[] = {{150, 100}, {-5, 0}, {40, 40}};
  // Values outside 0 to 100 are brought to the nearer end, not refused.
  for (const Case& c : blends) {
    a->SetBlend(c.In);
    EXPECT_EQ(a->Blend(), c.Out);
  }
  auto* b = new TkSpeedButton(f);
  b->SetParent(f);
  b->SetLeft(30);
  // Both buttons share a parent and a group number, so pressing b releases a.
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  a->SetDown(true);
  b->SetDown(true);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  b->SetDown(false);  // the last one down stays down without AllowAllUp
  EXPECT_TRUE(b->Down());
  b->AllowAllUp = true;
  b->SetDown(false);
  EXPECT_FALSE(b->Down());
  auto* solo = new TkSpeedButton(f);
  solo->SetDown(true);  // no group: never down
  EXPECT_FALSE(solo->Down());
}

TEST_F(SpeedButtonTest, LooksOnScreen) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(300, 80);
  const char* names[] = {"Обычная", "Нажата", "Выкл."};
  TkSpeedButton* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = new TkSpeedButton(f);
    b[i]->SetParent(f);
    b[i]->SetBounds(10 + i * 90, 10, 80, 24);
    b[i]->SetCaption(names[i]);
    // A non-zero group lets a button stay down, and a different number for each keeps them from
    // releasing one another.
    b[i]->SetGroupIndex(i + 1);
    b[i]->AllowAllUp = true;
  }
  b[1]->SetDown(true);
  b[2]->SetEnabled(false);
  f->Show();
  Pump();
  Shot(f, "speed_buttons");
  // The same offset is taken inside both buttons, so the two pixels differ by the look and not by
  // the place.
  POINT p0 = ImagePoint(f, b[0]->Left() + 5, b[0]->Top() + 4), p1 = ImagePoint(f, b[1]->Left() + 5, b[1]->Top() + 4);
  EXPECT_NE(Pixel(f, p0.x, p0.y), Pixel(f, p1.x, p1.y));  // the down look differs from the normal one
}

}  // namespace

namespace {

class SpeedDropDownTest : public VisualTest {};

TEST_F(SpeedDropDownTest, DropDownStyleWidensAndOpensItsMenuFromTheArrowPart) {
  TForm* f = NewForm(300, 120);
  auto* b = new TkSpeedButton(f);
  b->SetParent(f);
  b->SetBounds(10, 10, 60, 24);
  b->SetButtonStyle(tbsDropDown);
  // The drop-down style adds 16 pixels for the arrow, 60 + 16 = 76, and going back takes the same
  // 16 away.
  EXPECT_EQ(b->Width(), 76);
  b->SetButtonStyle(tbsButton);
  EXPECT_EQ(b->Width(), 60);
  b->SetButtonStyle(tbsDropDown);
  auto* menu = new TPopupMenu(f);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Пункт");
  menu->Items()->Add(item);
  bool seenOpen = false;
  // OpenDropDownButton is shared by all buttons and holds this one while its menu is open, so it
  // is sampled inside OnPopup and not after the click.
  menu->OnPopup = [&](TObject*) { seenOpen = OpenDropDownButton == b && b->DroppedDown(); };
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->SetDropdownMenu(menu);
  f->Show();
  Pump();
  // With OnClick only the arrow part opens the menu; the rest clicks.
  Click(At(b, 10, 10));
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(seenOpen);
  // The menu runs modally: close it from inside once it shows.
  menu->OnPopup = [&](TObject*) {
    seenOpen = OpenDropDownButton == b && b->DroppedDown();
    // The key is posted, not sent: it must wait in the queue until OnPopup has returned and the
    // menu's own loop reads messages.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  };
  // The button is 76 wide and the arrow takes the last 16 pixels, from 60 on, so 70 hits the arrow
  // and 10 above did not.
  Click(At(b, 70, 10));
  Pump();
  EXPECT_TRUE(seenOpen);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(OpenDropDownButton, nullptr);
  EXPECT_FALSE(b->DroppedDown());
  // The class library keeps one helper window for popup menus; it goes with the screen.
  if (HWND helper = FindWindowA("TPUtilWindow", nullptr)) DestroyWindow(helper);
}

}  // namespace

#include "classlib/streaming.h"
#include "classlib/typinfo.h"
#include "skin/controls/button.h"
#include "skin/controls/buttons_registry.h"
#include "skin/controls/spin_edit.h"

namespace {

class FamilyLayoutTest : public VisualTest {};

// Each skinned class of the family keeps its skin section and a property of its own through a
// layout written and read back.
TEST_F(FamilyLayoutTest, SkinDataAndOwnPropertiesTravelThroughLayouts) {
  // CreateObjectByName and the layout reader look classes up by name, so the family must be
  // registered first.
  skin::RegisterButtonFamilyControls();
  struct Case {
    const char* Class;
    const char* Prop;
    const char* Value;
  } cases[] = {
      {"TkSpeedButton", "Spacing", "7"},
      {"TkTimerSpeedButton", "Margin", "2"},
      {"TkBitBtn", "NumGlyphs", "2"},
      {"TkSpinEdit", "Increment", "5"},
      {"TkButton", "ContentMargin", "3"},
  };
  for (const Case& c : cases) {
    TForm* f = NewForm();
    f->SetName("LayoutForm");
    auto* ctl = dynamic_cast<TControl*>(CreateObjectByName(c.Class, f));
    ASSERT_TRUE(ctl) << c.Class;
    ctl->SetName("Item1");
    ctl->SetParent(f);
    auto* data = dynamic_cast<skin::TkCommonData*>(GetObjectProp(ctl, "SkinData"));
    ASSERT_TRUE(data) << c.Class;
    data->SetSkinSection("panel_low");
    // The value is passed as text for each class, and the property system converts it to the
    // property's own type. It is compared as text again at the end.
    SetPropValue(ctl, c.Prop, Variant(std::string(c.Value)));
    const std::string text = WriteComponentText(f);
    TForm* g = NewForm();
    TLayoutBindings none;
    ReadComponentText(g, text, none);
    TComponent* back = g->FindComponent("Item1");
    ASSERT_TRUE(back) << c.Class << "\n" << text;
    EXPECT_EQ(back->ClassName(), c.Class);
    auto* backData = dynamic_cast<skin::TkCommonData*>(GetObjectProp(back, "SkinData"));
    ASSERT_TRUE(backData) << c.Class;
    // Section names are kept in capitals, so "panel_low" comes back as "PANEL_LOW".
    EXPECT_EQ(backData->SkinSection(), "PANEL_LOW") << c.Class;
    EXPECT_EQ(VarToStr(GetPropValue(back, c.Prop)), c.Value) << c.Class;
  }
}

}  // namespace
