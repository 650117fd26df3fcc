#pragma once
// TForm13, "О программе": the version and an "OK" that closes the window.
#include "skin/controls/button.h"
#include "skin/controls/label.h"
#include "viewer/viewer_windows.h"

class TForm13 : public TViewerWindow {
 public:
  explicit TForm13(TComponent* AOwner, TViewerHost* MainWindow = nullptr);

  skin::TkLabel* Label1 = nullptr;    // "Версия: 1.1"
  skin::TkButton* Button1 = nullptr;  // "OK"
  skin::TkButton* Button2 = nullptr;  // hidden, no function

  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);

 protected:
  // a pop-up window with caption, system menu and sizing frame
  void CreateParams(TCreateParams& Params) override;
};
