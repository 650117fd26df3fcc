#pragma once
// TForm3, "Просмотр ошибок": lists the stretches of the loaded flight without GPS data.
#include "skin/controls/button.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/memo.h"
#include "viewer/viewer_windows.h"

class TForm3 : public TViewerWindow {
 public:
  explicit TForm3(TComponent* AOwner, TViewerHost* MainWindow = nullptr);

  skin::TkMemo* kMemo1 = nullptr;
  skin::TkButton* Button1 = nullptr;  // "Закрыть"
  skin::TkButton* Button2 = nullptr;  // "Показать"
  // The error kinds; the choice does not change what is listed.
  skin::TkComboBox* kComboBox1 = nullptr;

  void FormShow(TObject* Sender);
  // Appends the outage lines of the loaded log (the memo is not cleared first).
  void Button2Click(TObject* Sender);
  void Button1Click(TObject* Sender);

 protected:
  void CreateParams(TCreateParams& Params) override;
};
