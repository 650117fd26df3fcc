#include "viewer/view_options_window.h"

#include "classlib/streaming.h"
#include "viewer/main_window.h"

TForm19::TForm19(TComponent* AOwner, TForm1* MainWindow) : TViewerWindow(AOwner, MainWindow) {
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
}

void TForm19::ShowOptions(const TViewOptions& View) {
  FShowing = true;
  kCheckBox1->SetChecked(View.ViewMarker);
  kCheckBox2->SetChecked(View.ViewWndResult);
  kCheckBox3->SetChecked(View.ViewListMarker);
  kCheckBox4->SetChecked(View.ViewListListGraphics);
  CheckBox1->SetChecked(View.ZeroMarker);
  kCheckBox3->SetEnabled(View.ViewMarker);
  FShowing = false;
  // the event markers' series follow their option from the start
  if (Main)
    for (int i = 0; i < LogSeriesCount; ++i)
      if (LogSeriesInfo(i).Role == srEventMarker) Main->Series[size_t(i)]->SetActive(View.ViewMarker);
}

void TForm19::FormShow(TObject*) { CentreOnWorkArea(*this); }

void TForm19::RefreshMarkerListVisibility() {
  kCheckBox3->SetEnabled(kCheckBox1->Checked());
  if (!Main) return;
  Main->Settings.View.ViewMarker = kCheckBox1->Checked();
  Main->Settings.View.ViewListMarker = kCheckBox3->Checked();
  Main->RefreshMarkerListVisibility();
}

void TForm19::kCheckBox1Click(TObject*) {
  if (FShowing || !Main) return;
  for (int i = 0; i < LogSeriesCount; ++i)
    if (LogSeriesInfo(i).Role == srEventMarker) Main->Series[size_t(i)]->SetActive(kCheckBox1->Checked());
  RefreshMarkerListVisibility();
  Main->PlaceSummaryPanels();
  // the Selka marker window's "Применить" saves its markers and draws them again with the list
  if (auto it = Main->Windows.find("TForm4"); it != Main->Windows.end())
    if (auto* apply = dynamic_cast<TButton*>(it->second->FindComponent("Button2"))) apply->Click();
}

void TForm19::kCheckBox2Click(TObject*) {
  if (FShowing || !Main) return;
  Main->Settings.View.ViewWndResult = kCheckBox2->Checked();
  Main->RefreshSummaryVisibility();
}

void TForm19::kCheckBox3Click(TObject*) {
  if (FShowing || !Main) return;
  RefreshMarkerListVisibility();
  Main->PlaceSummaryPanels();
}

void TForm19::kCheckBox4Click(TObject*) {
  if (FShowing || !Main) return;
  Main->Settings.View.ViewListListGraphics = kCheckBox4->Checked();
  Main->Chart1->Legend.SetVisible(kCheckBox4->Checked());
}

void TForm19::CheckBox1Click(TObject*) {
  if (FShowing || !Main) return;
  Main->Settings.View.ZeroMarker = CheckBox1->Checked();
  Main->TimeOrigin = CheckBox1->Checked() ? Main->StartMarkerTime : 0;
  Main->Chart1->Invalidate();
}

void TForm19::kButton1Click(TObject*) {
  if (Main) {
    TSettingsIni ini(Main->SettingsFile);
    WriteSettingsQuietly([&] { WriteViewOptions(ini, Main->Settings.View); });
    Main->RefreshMarkerTimes();
  }
  Close();
}
