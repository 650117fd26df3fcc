/*
 * Checks colour mixing, the flat combo box, toolbar slots and component paths. BlendColors is
 * tested on plain values; the other cases build forms through the visual fixture. The combo case
 * goes furthest: it shows its form, lets messages run with Pump and then reads pixels and window
 * sizes. It also takes the expected colour of the highlighted button from BlendColors, so those
 * checks rest on the first case.
 */
#include "report/ui_controls.h"

#include <gtest/gtest.h>

#include "platform/controls/controls.h"
#include "report/report.h"
#include "report/utils.h"
#include "report/xml_serializer.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// Alpha is the share of the first colour in percent: white over black at 30 gives 76.5 per
// channel, rounded to 77 or 0x4D, and 0 leaves the second colour alone.
TEST(BlendColorsTest, PercentAndPermilleMixes) {
  struct Case {
    TColor A, B;
    int Alpha;
    TColor Expected;
  } Cases[] = {
      {clWhite, clBlack, 30, TColor(0x4D4D4D)},
      {clWhite, clBlack, 100, TColor(0x1A1A1A)},  // divisor 1000: (255 * 100 + 500) / 1000 = 26
      {clRed, clBlue, 50, TColor(0x800080)},
      {clBlack, clWhite, 0, clWhite},
  };
  for (const Case& C : Cases) EXPECT_EQ(BlendColors(C.A, C.B, C.Alpha), C.Expected) << C.Alpha;
  // System colours are resolved first.
  EXPECT_EQ(BlendColors(clBtnFace, clBtnFace, 30), TColor(ColorToRGB(clBtnFace)));
}

class ReportControlsTest : public VisualTest {};

TEST_F(ReportControlsTest, ComboDropsAListOfItsOwnSize) {
  TForm* Form = NewForm(300, 200);
  auto* Other = new TEdit(Form);  // takes the focus first
  Other->SetParent(Form);
  Other->SetBounds(10, 100, 80, 21);
  auto* Combo = new TrptComboBox(Form);
  Combo->SetParent(Form);
  EXPECT_EQ(Combo->Width(), 100);
  EXPECT_EQ(Combo->ItemHeight(), FontTextHeight(Combo->Font()));
  // A fixed row height makes the heights below independent of the font: rows times 13, plus 2. An
  // empty list counts as one row, three items give 41, and thirteen are cut to 8 rows.
  Combo->SetItemHeight(13);
  EXPECT_EQ(Combo->DropDownHeight(), 15);  // nothing to show
  for (const char* S : {"50%", "100%", "200%"}) Combo->Items()->Add(S);
  EXPECT_EQ(Combo->DropDownHeight(), 41);
  for (int i = 0; i < 10; ++i) Combo->Items()->Add("x");
  EXPECT_EQ(Combo->DropDownHeight(), 13 * 8 + 2);
  // Even a limit of 0 leaves one row.
  Combo->SetDropDownCount(0);
  EXPECT_EQ(Combo->DropDownHeight(), 15);
  Combo->SetDropDownCount(8);
  Combo->SetBounds(10, 10, 49, 21);
  // Wider than the box's 49 pixels, so the width measured below can only come from this setting.
  Combo->SetListWidth(100);
  Combo->SetReadOnly(true);
  Form->Show();
  // Painting and focus changes arrive as messages, which have to run before a pixel is read.
  Pump();

  // The flat look: a plain button face while the box is idle, highlighted with the focus.
  POINT Button = ImagePoint(Form, Combo->Left() + Combo->Width() - 4, Combo->Top() + 3);
  EXPECT_EQ(Pixel(Form, Button.x, Button.y), Rgb(ColorToRGB(clBtnFace)));
  Combo->SetFocus();
  Pump();
  EXPECT_EQ(Pixel(Form, Button.x, Button.y), Rgb(ColorToRGB(BlendColors(clHighlight, clWindow, 30))));

  COMBOBOXINFO Info;
  ASSERT_TRUE(GetComboBoxInfo(Combo->Handle(), &Info));
  // Read-only is a style of the edit window inside the combo, not of the combo itself.
  EXPECT_TRUE(GetWindowLongPtrA(Info.hwndItem, GWL_STYLE) & ES_READONLY);
  Combo->SetDroppedDown(true);
  Pump();
  RECT R;
  GetWindowRect(Info.hwndList, &R);
  EXPECT_EQ(R.right - R.left, 100);
  // Thirteen items with the limit back at 8 make this 106 pixels.
  EXPECT_EQ(R.bottom - R.top, Combo->DropDownHeight());
  Combo->SetDroppedDown(false);
  Pump();
  // Closed up again with the focus inside: the highlighted button.
  EXPECT_EQ(Pixel(Form, Button.x, Button.y), Rgb(ColorToRGB(BlendColors(clHighlight, clWindow, 30))));
}

TEST_F(ReportControlsTest, ToolbarSlotsStackByTheirDock) {
  TForm* Form = NewForm(300, 200);
  auto* Side = new TPanel(Form);
  Side->SetParent(Form);
  Side->SetAlign(alLeft);
  auto* Top = new TPanel(Form);
  Top->SetParent(Form);
  Top->SetAlign(alTop);
  auto* A = new TrptTBPanel(Form);
  EXPECT_EQ(A->Align(), alLeft);
  EXPECT_EQ(A->Width(), 8);
  EXPECT_TRUE(A->ControlStyle().Contains(csOpaque));
  // A slot takes its alignment from the dock it is put in: slots stack downwards in a panel at the
  // side and line up from the left in one at the top.
  A->SetParent(Side);
  EXPECT_EQ(A->Align(), alTop);
  A->SetParent(Top);
  EXPECT_EQ(A->Align(), alLeft);
  A->SetParent(Form);  // not a panel: left as it is
  EXPECT_EQ(A->Align(), alLeft);
}

// Dotted paths name components of the application's forms and of frames in them.
TEST_F(ReportControlsTest, ComponentPathsThroughFormsAndFrames) {
  TForm* Form = NewForm(300, 200);
  Form->SetName("Form24");
  auto* Memo = new TComponent(Form);
  Memo->SetName("Memo1");
  auto* Frame = new TFrame(Form);
  Frame->SetName("Frame1");
  // Paths follow owners: the frame owns this component and the form owns the frame, which gives
  // Form24.Frame1.Edit1.
  auto* Edit = new TComponent(Frame);
  Edit->SetName("Edit1");
  // The report has no owner here, so the form has to be found by its own name.
  TrptReport Report;
  struct Case {
    TComponent* Ref;
    const char* Path;
  } Cases[] = {{Memo, "Form24.Memo1"}, {Edit, "Form24.Frame1.Edit1"}};
  for (const Case& C : Cases) {
    EXPECT_EQ(ComponentPath(&Report, C.Ref), C.Path);
    EXPECT_EQ(FindComponentByPath(&Report, C.Path), C.Ref) << C.Path;
  }
  EXPECT_EQ(FindComponentByPath(&Report, "form24.memo1"), Memo);
  // Edit1 does exist under Frame1, but a step that is not found ends the search with null.
  EXPECT_EQ(FindComponentByPath(&Report, "Form24.NoFrame.Edit1"), nullptr);
  EXPECT_EQ(FindComponentByPath(&Report, "Form99.Memo1"), nullptr);
}

}  // namespace
