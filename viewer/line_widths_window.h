#pragma once
// TForm9, "Настройка толщины линий графиков и маркеров": the pen widths (1..3) of the marker
// lines, the event markers and the curves; "ОК" stores and applies them, the close box neither.
#include "skin/controls/button.h"
#include "skin/controls/spin_edit.h"
#include "viewer/viewer_windows.h"

class TForm9 : public TViewerWindow {
 public:
  explicit TForm9(TComponent* AOwner, TViewerHost* MainWindow = nullptr);

  skin::TkSpinEdit* kSpinEdit1 = nullptr;  // time and level markers
  skin::TkSpinEdit* kSpinEdit2 = nullptr;  // event markers
  skin::TkSpinEdit* kSpinEdit3 = nullptr;  // the curves
  skin::TkButton* Button1 = nullptr;       // "ОК"

  // Puts the main window's widths into the spin edits and centres the window.
  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
};
