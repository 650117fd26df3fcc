/*
 * Lists the GPS outages of the loaded log in a memo, one batch per click of Button2. The work is
 * done by ListGpsOutages; the form only appends its lines.
 */
#include "viewer/gps_outage_window.h"

#include "classlib/streaming.h"
#include "viewer/gps_outages.h"

TForm3::TForm3(TComponent* AOwner, TViewerHost* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  TLayoutBindings b;
  b.Field("kMemo1", kMemo1).Field("Button1", Button1).Field("Button2", Button2).Field("kComboBox1", kComboBox1);
  b.On("FormShow", this, &TForm3::FormShow)
      .On("Button1Click", this, &TForm3::Button1Click)
      .On("Button2Click", this, &TForm3::Button2Click);
  LoadLayout("TForm3", b);
}

void TForm3::CreateParams(TCreateParams& Params) {
  TViewerWindow::CreateParams(Params);
  // Set after the base class has filled Params; the style gives the window its own taskbar button.
  Params.ExStyle |= WS_EX_APPWINDOW;
}

void TForm3::FormShow(TObject*) { CentreOnWorkArea(*this); }

void TForm3::Button2Click(TObject*) {
  if (!Main) return;
  for (const std::string& line : ListGpsOutages(Main->LoadedLog())) kMemo1->Lines()->Add(line);
}

void TForm3::Button1Click(TObject*) { Close(); }
