/*
 * Shows the main chart's axis state as text that a timer rebuilds while the window is visible.
 * Showing the window fills the text and starts the timer, and hiding it stops the timer; nothing
 * here writes to the chart.
 */
#include "viewer/axis_list_window.h"

#include "classlib/streaming.h"
#include "chart/line_series.h"

TForm20::TForm20(TComponent* AOwner, TViewerHost* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  TLayoutBindings b;
  b.Field("Label1", Label1).Field("Label2", Label2).Field("Memo1", Memo1).Field("Timer1", Timer1);
  b.On("FormShow", this, &TForm20::FormShow).On("Timer1Timer", this, &TForm20::Timer1Timer);
  LoadLayout("TForm20", b);
  OnHide = [this](TObject*) { Timer1->SetEnabled(false); };
}

// The view follows the slots while it is shown; hidden, its timer rests.
void TForm20::FormShow(TObject*) {
  CentreOnWorkArea(*this);
  // The direct call fills the view at once instead of after the first timer interval.
  Timer1Timer(nullptr);
  Timer1->SetEnabled(true);
}

void TForm20::Timer1Timer(TObject*) {
  // Without a main window there is no chart to read, so the texts stay as they are.
  if (!Main) return;
  auto flag = [](bool b) { return b ? std::string("True, ") : std::string("False, "); };
  std::string slots = "Axis[i].Active  ";
  for (const TAxisSlot& s : Main->MainChart().AxisSlots.Slots) slots += flag(s.InUse) + std::to_string(s.Kind) + " ,";
  Label1->SetCaption(slots);
  std::string used = "axisActive[i]";
  for (uint8_t f : Main->MainChart().AxisSlots.AxisInUseFlags) used += flag(f != 0);
  Label2->SetCaption(used);
  TStrings* lines = Memo1->Lines();
  for (int s = lsAccX; s <= lsAccSpeed; ++s) {
    const std::string line =
        std::to_string(s) + (Main->MainChart().Series(TLogSeriesIndex(s))->Active() ? " - True" : " - False");
    while (lines->Count() <= s - lsAccX) lines->Add("");
    if (lines->Strings(s - lsAccX) != line) lines->SetStrings(s - lsAccX, line);
  }
}
