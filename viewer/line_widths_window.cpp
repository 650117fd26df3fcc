/*
 * Edits the three pen widths kept in the program settings. FormShow copies them into the spin
 * edits, and Button1 takes them back, writes them to the settings file and hands them to the
 * chart.
 */
#include "viewer/line_widths_window.h"

#include <algorithm>

#include "classlib/streaming.h"

TForm9::TForm9(TComponent* AOwner, TViewerHost* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  TLayoutBindings b;
  b.Field("kSpinEdit1", kSpinEdit1).Field("kSpinEdit2", kSpinEdit2).Field("kSpinEdit3", kSpinEdit3).Field("Button1", Button1);
  b.On("FormShow", this, &TForm9::FormShow).On("Button1Click", this, &TForm9::Button1Click);
  LoadLayout("TForm9", b);
}

void TForm9::FormShow(TObject*) {
  if (Main) {
    kSpinEdit1->SetValue(Main->ProgramSettings().LineWidths[0]);
    kSpinEdit2->SetValue(Main->ProgramSettings().LineWidths[1]);
    kSpinEdit3->SetValue(Main->ProgramSettings().LineWidths[2]);
  }
  CentreOnWorkArea(*this);
}

void TForm9::Button1Click(TObject*) {
  if (Main) {
    // what the edits read, kept to the widths the window offers
    auto width = [](skin::TkSpinEdit* e) { return std::clamp<int32_t>(e->Value(), 1, 3); };
    // The clamp turns a typed 0 into 1 and a 7 into 3. The file and the chart below both take
    // their widths from this stored array, so the three cannot differ.
    Main->ProgramSettings().LineWidths = {width(kSpinEdit1), width(kSpinEdit2), width(kSpinEdit3)};
    TSettingsIni ini(Main->SettingsPath());
    WriteSettingsQuietly([&] { WriteLineWidths(ini, Main->ProgramSettings().LineWidths); });
    Main->MainChart().ApplyLineWidths(Main->ProgramSettings().LineWidths);
  }
  Close();
}
