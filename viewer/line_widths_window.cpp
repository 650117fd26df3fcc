#include "viewer/line_widths_window.h"

#include <algorithm>

#include "classlib/streaming.h"
#include "viewer/main_window.h"

TForm9::TForm9(TComponent* AOwner, TForm1* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  TLayoutBindings b;
  b.Field("kSpinEdit1", kSpinEdit1).Field("kSpinEdit2", kSpinEdit2).Field("kSpinEdit3", kSpinEdit3).Field("Button1", Button1);
  b.On("FormShow", this, &TForm9::FormShow).On("Button1Click", this, &TForm9::Button1Click);
  LoadLayout("TForm9", b);
}

void TForm9::FormShow(TObject*) {
  if (Main) {
    kSpinEdit1->SetValue(Main->Settings.LineWidths[0]);
    kSpinEdit2->SetValue(Main->Settings.LineWidths[1]);
    kSpinEdit3->SetValue(Main->Settings.LineWidths[2]);
  }
  CentreOnWorkArea(*this);
}

void TForm9::Button1Click(TObject*) {
  if (Main) {
    // what the edits read, kept to the widths the window offers
    auto width = [](skin::TkSpinEdit* e) { return std::clamp<int32_t>(e->Value(), 1, 3); };
    Main->Settings.LineWidths = {width(kSpinEdit1), width(kSpinEdit2), width(kSpinEdit3)};
    TSettingsIni ini(Main->SettingsFile);
    WriteSettingsQuietly([&] { WriteLineWidths(ini, Main->Settings.LineWidths); });
    Main->ApplyLineWidths();
  }
  Close();
}
