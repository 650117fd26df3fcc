// The skinned combo box: its face from the skin, the chosen item's look, the read-only lock,
// the item height and scaling, the list adapter's life, and the layout properties.
#include "skin/controls/combo_box.h"
#include "classlib/streaming.h"
#include "control_fixture.h"
#include "platform/controls/controls.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/edit.h"
#include "tests/support/ui/keys.h"

using namespace skin;

namespace {

// Counts its own live instances in an int owned by the fixture, so a test can see the control
// destroy its adapter without keeping a pointer to it. The counter has to outlive the adapter.
struct TTestListAdapter : TkControlAdapter {
  explicit TTestListAdapter(int& Alive) : Alive(Alive) { ++Alive; }
  ~TTestListAdapter() override { --Alive; }
  int& Alive;
};

class ComboTest : public ctltest::SkinControlTest {
protected:
  // The hook goes in after the base set-up has made Manager, and the lambda reads Manager, Made
  // and Alive through this at the moment a list adapter is asked for.
  void SetUp() override {
    SkinControlTest::SetUp();
    SkinServices().CreateComboListAdapter = [this](HWND, TkCommonData* D, TkSkinManager* M, const std::string& Section,
                                                   bool, bool) -> std::unique_ptr<TkControlAdapter> {
      EXPECT_EQ(D, nullptr);
      EXPECT_EQ(M, Manager);
      EXPECT_EQ(Section, "EDIT");
      ++Made;
      return std::make_unique<TTestListAdapter>(Alive);
    };
  }
  // The hook holds a pointer to this fixture object, so it is cleared before the next test builds
  // another one. The base tear-down runs first, with the hook still in place.
  void TearDown() override {
    SkinControlTest::TearDown();
    SkinServices().CreateComboListAdapter = nullptr;
  }
  TkComboBox* NewCombo(TForm* F, int X, int Y, TComboBoxStyle Style = TComboBoxStyle::csDropDownList) {
    auto* c = Add<TkComboBox>(F, X, Y, 140, 24);
    c->SetStyle(Style);
    for (const char* s : {"Тарво", "Селка", "Морвин"}) c->Items()->Add(s);
    return c;
  }
  // Made only grows, while Alive also falls when an adapter dies. Together they tell a reused
  // adapter (1 and 1) from one that was destroyed and built again (2 and 1).
  int Made = 0, Alive = 0;
};

TEST_F(ComboTest, FaceIsTheSectionWithButtonAndTheChosenItemLooksSelectedOnlyWhileFocused) {
  ApplySkin();
  TForm* f = NewForm();
  auto* first = NewCombo(f, 10, 10);
  auto* c = NewCombo(f, 10, 50);
  f->Show();
  Pump();
  // The combo created first gets the focus when the form shows, which leaves c idle. The
  // comparisons below rest on that, so the test stops here if it is not so.
  ASSERT_TRUE(first->Focused());
  EXPECT_EQ(c->SkinData()->SkinSection(), "COMBOBOX");
  EXPECT_EQ(c->DropDownCount(), 16);
  const TColor back = TColor(ColorToRGB(f->Color()));
  // ItemIndex -1: no text; the frame and the inside left of the button are the section's.
  const auto ref = ReferenceFace("COMBOBOX", 0, 140, 24, back);
  const TRect b = c->ButtonRect();
  int differ = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < b.Left - 1; ++x) differ += ControlPixel(c, x, y) != ref[size_t(y * 140 + x)];
  EXPECT_EQ(differ, 0);
  EXPECT_NE(ControlImage(c), ref);  // the button is there
  // The chosen item: the control's colour while idle, the selection look on the focused one.
  c->SetItemIndex(1);
  first->SetItemIndex(1);
  Pump();
  Shot(f, "combo");
  // The selection look: the SELECTION section's hot item over the item's rectangle.
  const int itemW = b.Left - 4, itemH = 24 - 6;
  // Samples one pixel in the middle row, four columns in from the right end. With b.Left at 120,
  // itemW is 116 and itemH 18, so the sample is x 112, y 9.
  const uint32_t selection = ReferenceFace("SELECTION", 1, itemW, itemH, clWhite)[size_t(itemH / 2 * itemW + itemW - 4)];
  EXPECT_EQ(CountPixels(c, selection), 0);
  // More than 20 matches are wanted, so that a few stray pixels of the same colour can't pass for
  // a painted selection.
  EXPECT_GT(CountPixels(first, selection), 20);
  EXPECT_GT(CountPixels(c, Rgb(c->Font()->Color())), 0);
  c->SetFocus();
  Pump();
  EXPECT_GT(CountPixels(c, selection), 20);
  EXPECT_EQ(CountPixels(first, selection), 0);
}

TEST_F(ComboTest, ReadOnlyComboOnlyTakesTheFocus) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 100, 24);  // takes the focus
  auto* c = NewCombo(f, 10, 50);
  c->SetItemIndex(0);
  c->SetReadOnly(true);
  int dbl = 0;
  c->OnDblClick = [&](TObject*) { ++dbl; };
  f->Show();
  Pump();
  const TRect b = c->ButtonRect();
  // The point lies 4 pixels inside the button, where a click on an unlocked combo would open the
  // list.
  Click(At(c, b.Left + 4, 12));
  Pump();
  EXPECT_TRUE(c->Focused());
  EXPECT_FALSE(c->DroppedDown());
  // Starting from item 0 of three, a Down that got through would give 1 and an End would give 2,
  // while F4 would open the list.
  orvalin_test::Keys({VK_DOWN, 'S', VK_END, VK_F4});
  // Alt is held around Down because Alt+Down is the standard way to open a combo. It is released
  // again so that the later plain Down is not read as that shortcut.
  InjectKey(VK_MENU, true);
  orvalin_test::Key(VK_DOWN);
  InjectKey(VK_MENU, false);
  Pump();
  EXPECT_EQ(c->ItemIndex(), 0);
  EXPECT_FALSE(c->DroppedDown());
  c->Perform(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(dbl, 1);
  // Unlocked, the same keys move the choice.
  c->SetReadOnly(false);
  // Shows that the keys do reach the combo, so the unchanged index above came from the lock and
  // not from lost input.
  orvalin_test::Key(VK_DOWN);
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);
}

TEST_F(ComboTest, TheWheelStepsTheChoiceAndTheFaceFollows) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 100, 24);
  auto* c = NewCombo(f, 10, 50);
  c->SetItemIndex(0);
  f->Show();
  Pump();
  // Taken while the edit has the focus, so this is the idle face of item 0.
  const auto first = ControlImage(c);
  c->SetFocus();
  InjectMouseMove(At(c, 40, 12));
  // A delta of -120 is one wheel notch towards the user, which moves the choice one item down,
  // from 0 to 1.
  InjectMouseWheel(At(c, 40, 12), -120);
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);
  // Mouse and focus both leave the combo before the images are compared. Otherwise a hot or
  // focused look alone could make them differ, whatever the item.
  InjectMouseMove(At(f, 300, 200));
  static_cast<TWinControl*>(f->Controls(0))->SetFocus();
  Pump();
  EXPECT_NE(ControlImage(c), first);
  c->SetItemIndex(0);
  Pump();
  EXPECT_EQ(ControlImage(c), first);
}

TEST_F(ComboTest, ItemHeightComesFromTheFontAndScalesWithTheForm) {
  TForm* f = NewForm();
  auto* c = NewCombo(f, 10, 10);
  f->Show();
  Pump();
  const int one = c->TextItemHeight();
  EXPECT_GT(one, 2);
  EXPECT_EQ(int(SendMessageA(c->Handle(), CB_GETITEMHEIGHT, 0, 0)), one);
  // The old handle is kept to show that scaling gives the control a new window, which must then
  // report the scaled height and still have its three items.
  HWND before = c->Handle();
  c->ChangeScale(2, 1);
  EXPECT_EQ(c->ScaleNumerator, 2);
  // Two pixels of the height are fixed and only the rest scales. With one at 18, doubling gives
  // (18 - 2) * 2 + 2 = 34, not 36.
  EXPECT_EQ(c->TextItemHeight(), (one - 2) * 2 + 2);
  EXPECT_NE(c->Handle(), before);
  EXPECT_EQ(int(SendMessageA(c->Handle(), CB_GETITEMHEIGHT, 0, 0)), (one - 2) * 2 + 2);
  EXPECT_EQ(c->Items()->Count(), 3);
}

TEST_F(ComboTest, AlignmentRepaintsWithoutMovingTheText) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 100, 24);
  auto* c = NewCombo(f, 10, 50);
  // An item is chosen so that there is text on the face which a changed alignment could move.
  c->SetItemIndex(2);
  f->Show();
  Pump();
  const auto before = ControlImage(c);
  c->SetAlignment(TAlignment::taRightJustify);
  Pump();
  EXPECT_EQ(c->Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(ControlImage(c), before);
}

TEST_F(ComboTest, TheListAdapterLivesFromTheFirstDropDownUntilTheSkinGoes) {
  ApplySkin();
  TForm* f = NewForm();
  auto* c = NewCombo(f, 10, 50);
  f->Show();
  Pump();
  EXPECT_EQ(Made, 0);
  // The second round shows that closing the list keeps the adapter and opening it again reuses it,
  // so Made stays at 1.
  for (int i = 0; i < 2; ++i) {
    c->SetDroppedDown(true);
    Pump();
    EXPECT_TRUE(c->ListOpen);
    c->SetDroppedDown(false);
    Pump();
    EXPECT_FALSE(c->ListOpen);
  }
  EXPECT_EQ(Made, 1);
  EXPECT_NE(c->ListBoxWindow, nullptr);
  EXPECT_EQ(Alive, 1);
  // Switching the skin off destroys the adapter and clears the list window while the combo itself
  // lives on, with its colour back at the system window colour.
  RemoveSkin();
  EXPECT_EQ(Alive, 0);
  EXPECT_EQ(c->ListBoxWindow, nullptr);
  EXPECT_EQ(c->Color(), clWindow);
}

TEST_F(ComboTest, UnskinnedComboDrawsItsChosenItemTheStandardWay) {
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 100, 24);
  auto* c = NewCombo(f, 10, 50);
  c->SetItemIndex(0);
  f->Show();
  Pump();
  EXPECT_GT(CountPixels(c, Rgb(clWindowText)), 0);
  // The edit has the focus here, so the chosen item is drawn in plain text colours. The highlight
  // appears only after SetFocus below.
  EXPECT_EQ(CountPixels(c, Rgb(clHighlight)), 0);
  c->SetFocus();
  Pump();
  EXPECT_GT(CountPixels(c, Rgb(clHighlight)), 20);
  Shot(f, "combo_plain");
}

TEST_F(ComboTest, PropertiesReadFromAndWrittenToALayout) {
  RegisterSkinControls();
  TForm* f = NewForm();
  TkComboBox* c = nullptr;
  TLayoutBindings b;
  // Ties the name in the layout text to the local pointer, which stays null if reading creates no
  // such control. Hence the ASSERT before c is used.
  b.Field("ComboBox1", c);
  ReadComponentText(f, R"(Form1 : TForm {
  ComboBox1 : TkComboBox {
    Left = 10
    Top = 10
    Width = 140
    Height = 24
    Style = csDropDownList
    Items.Strings = ( "Тарво" "Селка" )
    ItemIndex = 1
    Alignment = taCenter
    ReadOnly = True
    DisabledKind = [dkGrayed]
    SkinData.SkinSection = "COMBOBOX"
    BoundLabel.Active = True
    BoundLabel.Caption = "Модель"
  }
})",
                    b);
  ASSERT_NE(c, nullptr);
  f->Show();
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Alignment(), TAlignment::taCenter);
  EXPECT_TRUE(c->ReadOnly());
  EXPECT_EQ(c->DisabledKind(), TkDisabledKind{TkDisabledKindItem::dkGrayed});
  EXPECT_TRUE(c->BoundLabel()->Active());
  const std::string text = WriteComponentText(f);
  // Each line is looked for on its own, so the order and indentation of the written text don't
  // matter.
  for (const char* line : {"ComboBox1 : TkComboBox", "Alignment = taCenter", "ReadOnly = True",
                           "DisabledKind = [dkGrayed]", "BoundLabel.Caption = \"Модель\"", "ItemIndex = 1"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
