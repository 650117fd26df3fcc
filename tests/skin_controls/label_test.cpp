// The skinned labels: the skin's font colours, the own-colour rule, the disabled blend, the
// bound edit label, and both read from and written to a layout.
#include "classlib/streaming.h"
#include "control_fixture.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/edit.h"
#include "skin/controls/label.h"
#include "skin/core/common_data.h"
#include "skin/core/suite_helpers.h"

using namespace skin;

namespace {

// Shows labels on real forms and compares both their font colour and their painted pixels with the
// loaded skin's colours. The first tests cover who decides a label's colour: the skin, a parent
// panel whose section has its own font, the label itself, or a blend when it is disabled. The
// panel below answers its child label's questions through its own skin data. The later tests cover
// the label attached to an edit: how it is made, lost and made again, and a layout read, written
// and read once more. Pump runs after a change that has to reach the screen before pixels are
// counted.
class LabelTest : public ctltest::SkinControlTest {};

// A skinned panel: what a label asks its parent for is answered from the panel's skin data.
class TTestSkinnedPanel : public TCustomPanel {
public:
  explicit TTestSkinnedPanel(TComponent* Owner) : TCustomPanel(Owner), Data(this) { Data.SetSkinSection("PANEL"); }
  TkCommonData Data;

protected:
  // The skin data sees each message first. When CommonControlMessage returns true the message is
  // finished and the base class never gets it; only the rest goes on to TCustomPanel.
  void WndProc(TMessage& M) override {
    if (CommonControlMessage(M, &Data)) return;
    TCustomPanel::WndProc(M);
  }
};

TEST_F(LabelTest, FontColourFollowsTheSkinUnlessTheLabelKeepsItsOwn) {
  TForm* f = NewForm();
  auto* follows = new TkLabel(f);
  follows->SetParent(f);
  follows->SetCaption("Высота");
  auto* own = new TkLabel(f);
  own->SetParent(f);
  own->SetTop(30);
  own->SetCaption("Высота");
  own->UseSkinColor = false;
  own->Font()->SetColor(clRed);
  f->Show();
  ApplySkin();
  f->Repaint();
  Pump();
  EXPECT_EQ(follows->Font()->Color(), Manager->GlobalSectionFontColor());
  // The font property alone would not prove that the text was painted in this colour, so the
  // pixels are counted too. Rgb turns the colour into the byte order that pixels are read in.
  EXPECT_GT(CountPixels(follows, Rgb(Manager->GlobalSectionFontColor())), 0);
  EXPECT_EQ(own->Font()->Color(), clRed);
  RemoveSkin();
  EXPECT_EQ(follows->Font()->Color(), clWindowText);
  EXPECT_EQ(own->Font()->Color(), clRed);
}

TEST_F(LabelTest, OnASectionWithItsOwnFontTheLabelTakesThatColour) {
  ApplySkin();
  // A reference, not a copy: the next two lines change the section inside the manager. This
  // happens before the panel and its label exist, so they meet the changed section from the start.
  auto& panelSection = Manager->gd()[size_t(Manager->FindSectionIndex("PANEL"))];
  panelSection.GiveOwnFont = true;
  panelSection.Props[0].FontColor[0] = 0x0000C0;
  TForm* f = NewForm();
  auto* panel = Add<TTestSkinnedPanel>(f, 10, 10, 200, 80);
  auto* l = new TkLabel(f);
  l->SetParent(panel);
  l->SetBounds(10, 10, 100, 20);
  l->SetCaption("Давление");
  auto* outside = new TkLabel(f);
  outside->SetParent(f);
  outside->SetBounds(10, 120, 100, 20);
  outside->SetCaption("Давление");
  f->Show();
  Pump();
  EXPECT_EQ(l->Font()->Color(), TColor(0x0000C0));
  // The same red as above in pixel order: a TColor keeps red in its low byte, so 0x0000C0 is read
  // from the screen as 0xC00000.
  EXPECT_GT(CountPixels(l, 0xC00000), 0);
  EXPECT_EQ(outside->Font()->Color(), Manager->GlobalSectionFontColor());
  Shot(f, "label_on_panel");
}

TEST_F(LabelTest, DisabledUnderASkinBlendsItsColourWithTheParents) {
  ApplySkin();
  TForm* f = NewForm();
  auto* l = new TkLabel(f);
  l->SetParent(f);
  l->SetBounds(10, 10, 100, 20);
  l->SetCaption("ЖЖЖЖ");
  l->UseSkinColor = false;
  l->Font()->SetColor(clBlack);
  l->SetEnabled(false);
  f->Show();
  Pump();
  const TColor blended = BlendColors(clBlack, QueryControlColor(f), 0.4);
  // If the blend came out black, the two counts below would ask for the same pixels to be both
  // present and absent.
  EXPECT_NE(blended, clBlack);
  EXPECT_GT(CountPixels(l, Rgb(blended)), 0);
  EXPECT_EQ(CountPixels(l, 0x000000), 0);
  // Without a skin it is the standard engraved look again.
  RemoveSkin();
  f->Repaint();
  Pump();
  EXPECT_EQ(CountPixels(l, Rgb(blended)), 0);
}

TEST_F(LabelTest, DestroyingTheEditLabelLeavesTheBoundLabelInactive) {
  TForm* f = NewForm();
  auto* e = Add<TkEdit>(f, 100, 10, 100, 24);
  e->SetName("Edit1");
  e->BoundLabel()->SetActive(true);
  auto* l = dynamic_cast<TkEditLabel*>(e->BoundLabel()->LabelControl());
  ASSERT_NE(l, nullptr);
  // No caption was set, so the label shows the edit's name, which is why SetName comes before
  // SetActive.
  EXPECT_EQ(l->Caption(), "Edit1");
  EXPECT_EQ(l->Owner(), e);
  // The colour rule reaches the label through the bound label.
  e->BoundLabel()->SetUseSkinColor(false);
  EXPECT_FALSE(l->UseSkinColor);
  EXPECT_FALSE(e->BoundLabel()->UseSkinColor());
  // The edit owns this label, yet it is deleted directly. The bound label has to forget its
  // pointer at that moment, or later calls would reach a destroyed object.
  delete l;
  EXPECT_FALSE(e->BoundLabel()->Active());
  EXPECT_EQ(e->BoundLabel()->LabelControl(), nullptr);
  // Activated again, it makes a new label; the edit frees it with itself.
  e->BoundLabel()->SetActive(true);
  EXPECT_NE(e->BoundLabel()->LabelControl(), nullptr);
}

const char* kEditLayout = R"(Form1 : TForm {
  Width = 300
  Height = 200
  Edit1 : TkEdit {
    Left = 100
    Top = 20
    Width = 120
    Height = 24
    DisabledKind = [dkBlended, dkGrayed]
    SkinData.SkinSection = "EDIT"
    SkinData.CustomColor = True
    BoundLabel.Active = True
    BoundLabel.Caption = "Имя"
    BoundLabel.Indent = 6
    BoundLabel.Font.Name = "DejaVu Sans"
    BoundLabel.Font.Height = -15
    BoundLabel.Layout = sclTopLeft
    BoundLabel.MaxWidth = 0
    BoundLabel.UseSkinColor = False
  }
  Label1 : TkLabel {
    Left = 10
    Top = 80
    Caption = "Подпись"
    UseSkinColor = False
    SkinSection = "PANEL"
  }
})";

TEST_F(LabelTest, EditLabelAndBoundLabelReadFromAndWrittenToALayout) {
  // The layout names its classes as text, so they are registered before it is read.
  RegisterSkinControls();
  TForm* f = NewForm();
  TkEdit* edit = nullptr;
  TkLabel* label = nullptr;
  TLayoutBindings b;
  b.Field("Edit1", edit).Field("Label1", label);
  ReadComponentText(f, kEditLayout, b);
  ASSERT_TRUE(edit && label);
  EXPECT_EQ(edit->DisabledKind(), (TkDisabledKind{TkDisabledKindItem::dkBlended, TkDisabledKindItem::dkGrayed}));
  EXPECT_TRUE(edit->SkinData()->CustomColor);
  TkBoundLabel* bound = edit->BoundLabel();
  ASSERT_TRUE(bound->Active());
  ASSERT_NE(bound->LabelControl(), nullptr);
  // Active came first, so the font and the colour rule reached the label itself.
  EXPECT_EQ(bound->LabelControl()->Font()->Height(), -15);
  EXPECT_FALSE(static_cast<TkLabel*>(bound->LabelControl())->UseSkinColor);
  EXPECT_EQ(bound->Caption(), "Имя");
  EXPECT_EQ(bound->Indent(), 6);
  EXPECT_EQ(bound->Layout(), TkCaptionLayout::sclTopLeft);
  // Equal to the edit's own Left of 100: sclTopLeft lines the label up with the edit's left edge.
  EXPECT_EQ(bound->LabelControl()->Left(), 100);
  EXPECT_FALSE(label->UseSkinColor);
  EXPECT_EQ(label->SkinSection(), "PANEL");

  const std::string once = WriteComponentText(f);
  for (const char* line : {"DisabledKind = [dkBlended,dkGrayed]", "SkinData.CustomColor = True",
                           "BoundLabel.Active = True", "BoundLabel.Layout = sclTopLeft", "UseSkinColor = False",
                           "SkinSection = \"PANEL\""})
    EXPECT_NE(once.find(line), std::string::npos) << line << "\n" << once;
  // The written order matters when the text is read again: the label must already exist when its
  // font arrives.
  EXPECT_LT(once.find("BoundLabel.Active"), once.find("BoundLabel.Font"));
  TForm* g = VisualTest::NewForm();  // not owned by the application, so it may take the same name
  TkEdit* edit2 = nullptr;
  TLayoutBindings b2;
  b2.Field("Edit1", edit2);
  ReadComponentText(g, once, b2);
  // Reading the written text and writing it again must give the same text, character for
  // character, so nothing is lost or reordered on the way.
  EXPECT_EQ(WriteComponentText(g), once);
}

}  // namespace
