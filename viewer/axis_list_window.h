#pragma once
// TForm20: a diagnostic view of the axis slots, the axes in use and the curves' visibility,
// refreshed by its timer. The program never shows it.
#include "classlib/timers.h"
#include "skin/controls/label.h"
#include "skin/controls/memo.h"
#include "viewer/viewer_windows.h"

class TForm20 : public TViewerWindow {
 public:
  explicit TForm20(TComponent* AOwner, TViewerHost* MainWindow = nullptr);

  skin::TkLabel* Label1 = nullptr;
  skin::TkLabel* Label2 = nullptr;
  skin::TkMemo* Memo1 = nullptr;
  TTimer* Timer1 = nullptr;

  void FormShow(TObject* Sender);
  void Timer1Timer(TObject* Sender);
};
