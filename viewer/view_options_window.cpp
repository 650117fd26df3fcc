/*
 * Turns check box clicks into immediate changes of the host's settings record, chart and panels,
 * while settings reach the ini file only through the closing button. ShowOptions goes the other
 * way, filling the boxes from a record with FShowing raised so that the click handlers return
 * early. Without a host the box handlers do nothing and the button just closes the window.
 */
#include "viewer/view_options_window.h"

#include "chart/line_series.h"
#include "classlib/streaming.h"
#include "viewer/log_series.h"

TForm19::TForm19(TComponent* AOwner, TViewerHost* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  TLayoutBindings b;
  b.Field("kCheckBox1", kCheckBox1)
      .Field("kCheckBox2", kCheckBox2)
      .Field("kCheckBox3", kCheckBox3)
      .Field("kCheckBox4", kCheckBox4)
      .Field("CheckBox1", CheckBox1)
      .Field("kButton1", kButton1);
  b.On("FormShow", this, &TForm19::FormShow)
      .On("kCheckBox1Click", this, &TForm19::kCheckBox1Click)
      .On("kCheckBox2Click", this, &TForm19::kCheckBox2Click)
      .On("kCheckBox3Click", this, &TForm19::kCheckBox3Click)
      .On("kCheckBox4Click", this, &TForm19::kCheckBox4Click)
      .On("CheckBox1Click", this, &TForm19::CheckBox1Click)
      .On("kButton1Click", this, &TForm19::kButton1Click);
  LoadLayout("TForm19", b);
  // Escape leaves as "Закрыть" does, keeping the options the boxes already show on the chart
  kButton1->SetCancel(true);
}

void TForm19::ShowOptions(const TViewOptions& View) {
  // Should SetChecked raise a click, the flag stops its handler; otherwise kCheckBox1Click would
  // copy kCheckBox3's old state into the record before that box is set.
  FShowing = true;
  kCheckBox1->SetChecked(View.ViewMarker);
  kCheckBox2->SetChecked(View.ViewWndResult);
  kCheckBox3->SetChecked(View.ViewListMarker);
  kCheckBox4->SetChecked(View.ViewListListGraphics);
  CheckBox1->SetChecked(View.ZeroMarker);
  kCheckBox3->SetEnabled(View.ViewMarker);
  FShowing = false;
  // the event markers' series follow their option from the start
  if (Main) Main->MainChart().ShowEventMarkerLines(View.ViewMarker);
}

void TForm19::FormShow(TObject*) { CentreOnWorkArea(*this); }

void TForm19::RefreshMarkerListVisibility() {
  kCheckBox3->SetEnabled(kCheckBox1->Checked());
  if (!Main) return;
  // Both values are stored before the host is told to refresh, since it works from the record.
  // They stay separate: clearing kCheckBox1 while kCheckBox3 is ticked stores false and true, so
  // the list choice is not lost.
  Main->ProgramSettings().View.ViewMarker = kCheckBox1->Checked();
  Main->ProgramSettings().View.ViewListMarker = kCheckBox3->Checked();
  Main->RefreshMarkerListVisibility();
}

void TForm19::kCheckBox1Click(TObject*) {
  if (FShowing || !Main) return;
  Main->MainChart().ShowEventMarkerLines(kCheckBox1->Checked());
  // Stores ViewMarker as well, which is why this handler does not write the record itself.
  RefreshMarkerListVisibility();
  Main->PlaceSummaryPanels();
  // the Selka marker window's choice is saved and drawn again with the list
  Main->ApplySelkaMarkerChoice();
}

void TForm19::kCheckBox2Click(TObject*) {
  if (FShowing || !Main) return;
  Main->ProgramSettings().View.ViewWndResult = kCheckBox2->Checked();
  Main->RefreshSummaryVisibility();
}

void TForm19::kCheckBox3Click(TObject*) {
  if (FShowing || !Main) return;
  RefreshMarkerListVisibility();
  Main->PlaceSummaryPanels();
}

void TForm19::kCheckBox4Click(TObject*) {
  if (FShowing || !Main) return;
  Main->ProgramSettings().View.ViewListListGraphics = kCheckBox4->Checked();
  Main->MainChart().ShowSeriesNames(kCheckBox4->Checked());
}

void TForm19::CheckBox1Click(TObject*) {
  if (FShowing || !Main) return;
  Main->ProgramSettings().View.ZeroMarker = CheckBox1->Checked();
  Main->MainChart().ApplyTimeOrigin();
}

void TForm19::kButton1Click(TObject*) {
  if (Main) {
    TSettingsIni ini(Main->SettingsPath());
    // The click handlers have already put each box's state in the record, so it is written as it
    // stands, without reading the boxes again.
    WriteSettingsQuietly([&] { WriteViewOptions(ini, Main->ProgramSettings().View); });
    Main->RefreshMarkerTimes();
  }
  Close();
}
