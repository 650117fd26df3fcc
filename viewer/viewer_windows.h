#pragma once
// What the viewer's small windows share: the centring on the screen's work area that each of
// them does when it is shown, and the main window they work on.
#include "classlib/escape_form.h"
#include "viewer/viewer_host.h"

// Centres Form on the work area: (work area - window) / 2 per axis, halves toward zero.
void CentreOnWorkArea(TCustomForm& Form);

// A window of the viewer that reads or changes the main window's state.
class TViewerWindow : public TEscapeForm {
 public:
  // The main window this one works on, reached only through what it offers the windows (nil
  // in a window made without one: it then shows only).
  TViewerHost* Main = nullptr;

 protected:
  TViewerWindow(TComponent* AOwner, TViewerHost* MainWindow) : TEscapeForm(AOwner), Main(MainWindow) {}
};
