// The skinned edit and the frame every skinned control follows: skin applied, removed and
// refreshed, the cached face against the skin tool's picture, focus and hot looks, password
// text, the disabled look and the bound label's follow-up.
#include "classlib/streaming.h"
#include "control_fixture.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/edit.h"
#include "skin/core/colors.h"
#include "skin/core/suite_helpers.h"

using namespace skin;

namespace {

class EditTest : public ctltest::SkinControlTest {};

TEST_F(EditTest, SkinnedFaceIsTheSkinToolsPictureAndTheStandardLookWithoutSkin) {
  ApplySkin();
  TForm* f = NewForm();
  auto* focused = Add<TkEdit>(f, 20, 20, 120, 24);
  auto* e = Add<TkEdit>(f, 20, 60, 120, 24);
  f->Show();
  Pump();
  ASSERT_TRUE(focused->Focused());
  EXPECT_EQ(e->SkinData()->SkinSection(), "EDIT");
  ASSERT_GE(e->SkinData()->SectionIndex, 0);
  // The section's colours became the control's.
  const auto& g = Manager->gd()[size_t(e->SkinData()->SectionIndex)];
  EXPECT_EQ(e->Color(), g.Color);
  EXPECT_EQ(e->Font()->Color(), g.Props[0].FontColor[0]);
  const TColor back = TColor(ColorToRGB(f->Color()));
  // Empty text: the idle face is exactly the section item over the form's colour; the focused
  // edit keeps the hot frame around what the standard edit paints inside.
  EXPECT_EQ(DifferingPixels(e, ReferenceFace("EDIT", 0, 120, 24, back), 120, 24), 0);
  const auto hot = ReferenceFace("EDIT", 1, 120, 24, back);
  for (auto [x, y] : {std::pair{0, 0}, {60, 0}, {0, 12}, {119, 12}, {60, 23}, {119, 23}})
    EXPECT_EQ(ControlPixel(focused, x, y), hot[size_t(y * 120 + x)]) << x << "," << y;

  // Removed: the standard colours come back and the standard edit paints.
  RemoveSkin();
  EXPECT_EQ(e->Color(), clWindow);
  EXPECT_EQ(e->Font()->Color(), clWindowText);
  EXPECT_EQ(e->SkinData()->SectionIndex, -1);
  EXPECT_GT(DifferingPixels(e, ReferenceFace("EDIT", 0, 120, 24, back), 120, 24), 0);
}

// Paints a section colour of the loaded skin in another colour (the skin's tables are the
// manager's, so every control that composes its face again shows it).
void RecolourText(TkSkinManager& M, const std::string& Section, TColor C) {
  auto& g = M.gd()[size_t(M.FindSectionIndex(Section))];
  g.FontColor[0] = C;
  g.Props[0].FontColor[0] = C;
}


TEST_F(EditTest, RefreshFromAnotherManagerLeavesTheFaceAndARefreshFromItsOwnRepaints) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 20, 20, 120, 24);
  auto* e = Add<TkEdit>(f, 20, 60, 120, 24);
  e->SetTextValue("Высота");
  f->Show();
  Pump();
  const auto before = ControlImage(e);
  RecolourText(*Manager, "EDIT", 0x0000FF);
  TkSkinManager other;
  SendSuiteCommand(e->Handle(), scRepaintSkin, reinterpret_cast<LPARAM>(&other));
  Pump();
  EXPECT_EQ(ControlImage(e), before);
  EXPECT_NE(e->Font()->Color(), TColor(0x0000FF));
  SendSuiteCommand(e->Handle(), scRepaintSkin, reinterpret_cast<LPARAM>(Manager));
  Pump();
  EXPECT_NE(ControlImage(e), before);
  EXPECT_EQ(e->Font()->Color(), TColor(0x0000FF));
}

TEST_F(EditTest, AnEditPartlyOutsideItsParentComposesItsFaceOnEveryPaint) {
  ApplySkin();
  TForm* f = NewForm(300, 200);
  Add<TkEdit>(f, 10, 10, 100, 24);  // takes the focus
  auto* inside = Add<TkEdit>(f, 10, 50, 100, 24);
  auto* outside = Add<TkEdit>(f, f->ClientWidth() - 60, 90, 100, 24);
  inside->SetTextValue("Высота");
  outside->SetTextValue("Высота");
  f->Show();
  Pump();
  EXPECT_FALSE(inside->SkinData()->PartlyHidden);
  EXPECT_TRUE(outside->SkinData()->PartlyHidden);
  const auto insideBefore = ControlImage(inside), outsideBefore = ControlImage(outside);
  RecolourText(*Manager, "EDIT", 0x0000FF);
  inside->Invalidate();
  outside->Invalidate();
  Pump();
  EXPECT_EQ(ControlImage(inside), insideBefore);  // one copy of the face it had
  EXPECT_NE(ControlImage(outside), outsideBefore);
}

TEST_F(EditTest, IdleFaceShowsTheTextAndPasswordCharacters) {
  ApplySkin();
  TForm* f = NewForm(400, 300);
  auto* typed = Add<TkEdit>(f, 10, 10, 120, 24);  // takes the focus
  auto* password = Add<TkEdit>(f, 10, 50, 120, 24);
  auto* stars = Add<TkEdit>(f, 10, 90, 120, 24);
  auto* plain = Add<TkEdit>(f, 10, 130, 120, 24);
  auto* same = Add<TkEdit>(f, 10, 170, 120, 24);
  password->SetPasswordChar(U'*');
  password->SetTextValue("abc");
  stars->SetTextValue("***");
  plain->SetTextValue("abc");
  same->SetTextValue("Привет");
  f->Show();
  Pump();
  ASSERT_TRUE(typed->Focused());
  for (const char* letter : {"П", "р", "и", "в", "е", "т"}) {
    InjectKey('A', true, letter);
    InjectKey('A', false);
  }
  Pump();
  EXPECT_EQ(typed->Text(), "Привет");
  same->SetFocus();  // the typed edit loses the focus: its cached face takes over
  Pump();
  Shot(f, "edit_texts");
  EXPECT_EQ(ControlImage(password), ControlImage(stars));
  EXPECT_NE(ControlImage(password), ControlImage(plain));
  // The typed text, once the edit is idle, looks like the same text set from code.
  auto* reference = Add<TkEdit>(f, 10, 210, 120, 24);
  reference->SetTextValue("Привет");
  Pump();
  EXPECT_EQ(ControlImage(typed), ControlImage(reference));
}

TEST_F(EditTest, HoverHandsTheInsideToTheStandardEditWithoutMovingTheText) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 120, 24);  // takes the focus
  auto* e = Add<TkEdit>(f, 10, 50, 120, 24);
  e->SetTextValue("Высота 120");
  f->Show();
  Pump();
  const auto idle = ControlImage(e);
  InjectMouseMove(At(e, 60, 10));
  Pump();
  EXPECT_TRUE(e->SkinData()->IsMouseOver);
  const auto hot = ControlImage(e);
  Shot(f, "edit_hot");
  const auto hotFace = ReferenceFace("EDIT", 1, 120, 24, TColor(ColorToRGB(f->Color())));
  // The frame shows the hot look, the inside the same text in the same place.
  EXPECT_EQ(hot[0], hotFace[0]);
  EXPECT_EQ(hot[size_t(23 * 120 + 60)], hotFace[size_t(23 * 120 + 60)]);
  int inner = 0;
  for (int y = 2; y < 22; ++y)
    for (int x = 2; x < 118; ++x) inner += hot[size_t(y * 120 + x)] != idle[size_t(y * 120 + x)];
  EXPECT_EQ(inner, 0);
  InjectMouseMove(At(f, 300, 250));
  Pump();
  EXPECT_FALSE(e->SkinData()->IsMouseOver);
  EXPECT_EQ(ControlImage(e), idle);
}

TEST_F(EditTest, WithoutBorderOnlyTheSectionBackgroundIsPainted) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 100, 24);
  auto* e = Add<TkEdit>(f, 10, 50, 100, 24);
  e->SetBorderStyle(TBorderStyle::bsNone);
  f->Show();
  Pump();
  EXPECT_EQ(e->FrameWidth(), 0);
  EXPECT_EQ(e->TextInset(), 0);
  // No border mask: the corner is the section colour, not the border's.
  EXPECT_EQ(ControlPixel(e, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(ControlPixel(e, 99, 23), 0xFFFFFFu);
}

TEST_F(EditTest, DisabledLookAndTheBoundLabelFollowTheDisabledKind) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 150, 10, 100, 24);  // takes the focus
  auto* e = Add<TkEdit>(f, 150, 60, 100, 24);
  e->BoundLabel()->SetCaption("Имя");
  e->BoundLabel()->SetActive(true);
  f->Show();
  Pump();
  ASSERT_NE(e->BoundLabel()->LabelControl(), nullptr);
  TControl* label = e->BoundLabel()->LabelControl();
  EXPECT_LT(label->Left() + label->Width(), e->Left());
  const TColor back = TColor(ColorToRGB(f->Color()));
  struct Case {
    TkDisabledKind Kind;
    bool LabelEnabled;
  };
  for (const Case& c : {Case{TkDisabledKind{}, true}, Case{DefaultDisabledKind, false},
                        Case{TkDisabledKind{TkDisabledKindItem::dkGrayed}, true}}) {
    e->SetEnabled(true);
    e->SetDisabledKind(c.Kind);
    e->SetEnabled(false);
    Pump();
    EXPECT_EQ(label->Enabled(), c.LabelEnabled) << c.Kind.Bits();
    // The face is the section item with the disabled look over the form's colour.
    TkBitmap32 face(100, 24);
    const auto ref = ReferenceFace("EDIT", 0, 100, 24, back);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 100; ++x) face.At(x, y) = 0xFF000000u | ref[size_t(y * 100 + x)];
    TkcCacheInfo bg;
    bg.FillColor = back;
    ApplyDisabledKind(face, DisabledKindBits(c.Kind), e->Color(), bg, TPoint(e->Left(), e->Top()));
    EXPECT_EQ(ControlPixel(e, 50, 12), face.At(50, 12) & 0xFFFFFFu) << c.Kind.Bits();
    EXPECT_EQ(ControlPixel(e, 0, 12), face.At(0, 12) & 0xFFFFFFu) << c.Kind.Bits();
  }
  // Moving the edit carries the label along.
  const int gap = e->Left() - label->Left();
  e->SetLeft(e->Left() + 40);
  Pump();
  EXPECT_EQ(e->Left() - label->Left(), gap);
  // Hiding it hides the label.
  e->SetVisible(false);
  EXPECT_FALSE(label->Visible());
}

}  // namespace
