#pragma once
// What the viewer's small windows share: the centring on the screen's work area that each of
// them does when it is shown, and the main window they work on.
#include "classlib/forms.h"
#include "viewer/viewer_host.h"

// Centres Form on the work area: (work area - window) / 2 per axis, halves toward zero.
void CentreOnWorkArea(TCustomForm& Form);

// A window of the viewer that reads or changes the main window's state.
class TViewerWindow : public TForm {
 public:
  // The main window this one works on, reached only through what it offers the windows (nil
  // in a window made without one: it then shows only).
  TViewerHost* Main = nullptr;

 protected:
  TViewerWindow(TComponent* AOwner, TViewerHost* MainWindow) : TForm(AOwner), Main(MainWindow) {}
};
