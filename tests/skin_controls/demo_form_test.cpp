// A small form made of the skinned controls, shown idle, with the mouse over a control, with the
// focus in a control and disabled. With ORVALIN_SHOT_DIR set each state is written as a picture.
#include "control_fixture.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/edit.h"
#include "skin/controls/label.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/memo.h"
#include "skin/controls/updown.h"

using namespace skin;

namespace {

class DemoFormTest : public ctltest::SkinControlTest {};

// One form goes through all the states in turn, and later images are compared with idle ones taken
// near the start. Mouse and focus therefore have to be moved away again between steps.
TEST_F(DemoFormTest, EveryControlInEveryState) {
  ApplySkin();
  TForm* f = NewForm(420, 300);
  f->SetCaption("Настройки");
  auto* title = new TkLabel(f);
  title->SetParent(f);
  title->SetBounds(10, 8, 200, 16);
  title->SetCaption("Параметры полёта");
  auto* name = Add<TkEdit>(f, 110, 30, 150, 24);
  name->SetName("NameEdit");
  name->SetTextValue("Ракета-1");
  name->BoundLabel()->SetCaption("Название:");
  name->BoundLabel()->SetActive(true);
  auto* time = Add<TkMaskEdit>(f, 110, 64, 90, 24);
  // The mask is in place before the text, whose digits and separators line up with it.
  time->SetEditMask("##:##,##");
  time->SetTextValue("12:34,56");
  auto* step = Add<TkUpDown>(f, 204, 64, 16, 24);
  step->SetPosition(50);
  auto* model = Add<TkComboBox>(f, 110, 98, 150, 24);
  model->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* s : {"Тарво", "Селка", "Морвин"}) model->Items()->Add(s);
  model->SetItemIndex(0);
  auto* typed = Add<TkComboBox>(f, 110, 132, 150, 24);
  typed->SetStyle(TComboBoxStyle::csDropDown);
  for (const char* s : {"100", "200"}) typed->Items()->Add(s);
  typed->SetItemIndex(1);
  auto* notes = Add<TkMemo>(f, 10, 166, 250, 80);
  notes->Lines()->Add("Заметки о полёте");
  // An edit that is never compared. It holds the focus whenever the other controls have to look
  // idle.
  auto* focusSink = Add<TkEdit>(f, 280, 30, 120, 24);
  f->Show();
  Pump();
  focusSink->SetFocus();
  Pump();
  Shot(f, "demo_normal");
  // Taken only after the focus has settled in focusSink, so no focused look gets into the
  // reference images.
  const auto idleName = ControlImage(name), idleTyped = ControlImage(typed), idleModel = ControlImage(model);
  EXPECT_GT(CountPixels(typed, Rgb(typed->Font()->Color())), 0);  // the idle face shows the text

  InjectMouseMove(At(name, 40, 12));
  Pump();
  Shot(f, "demo_hot");
  EXPECT_NE(ControlImage(name), idleName);
  // This point is on the bare form, clear of all the controls. The exact match that follows shows
  // that the hot look leaves nothing behind.
  InjectMouseMove(At(f, 380, 200));
  Pump();
  EXPECT_EQ(ControlImage(name), idleName);

  typed->SetFocus();
  Pump();
  Shot(f, "demo_focused_dropdown");
  EXPECT_NE(ControlImage(typed), idleTyped);
  model->SetFocus();
  Pump();
  Shot(f, "demo_focused");
  EXPECT_NE(ControlImage(model), idleModel);
  // The focus leaves the combo before the controls are disabled, so none of them is disabled while
  // holding it.
  focusSink->SetFocus();
  Pump();

  for (TWinControl* c : std::vector<TWinControl*>{name, time, step, model, typed, notes}) c->SetEnabled(false);
  title->SetEnabled(false);
  Pump();
  Shot(f, "demo_disabled");
  EXPECT_NE(ControlImage(name), idleName);
  // Only the edit was disabled. Its bound label has to follow without a call of its own, unlike
  // title, which is a separate control.
  EXPECT_FALSE(name->BoundLabel()->LabelControl()->Enabled());
}

}  // namespace
