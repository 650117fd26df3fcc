/*
 * Binds the controls and handlers by name and then loads the layout that refers to them; the
 * window centres itself at every show and closes from its button. The style replaces what the base
 * class set.
 */
#include "viewer/about_window.h"

#include "classlib/streaming.h"

TForm13::TForm13(TComponent* AOwner, TViewerHost* MainWindow) : TViewerWindow(AOwner, MainWindow) {
  TLayoutBindings b;
  b.Field("Label1", Label1).Field("Button1", Button1).Field("Button2", Button2);
  b.On("FormShow", this, &TForm13::FormShow).On("Button1Click", this, &TForm13::Button1Click);
  LoadLayout("TForm13", b);
}

void TForm13::CreateParams(TCreateParams& Params) {
  TViewerWindow::CreateParams(Params);
  Params.Style = 0x80CC0000;
}

void TForm13::FormShow(TObject*) { CentreOnWorkArea(*this); }

void TForm13::Button1Click(TObject*) { Close(); }
