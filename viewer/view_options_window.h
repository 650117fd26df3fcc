#pragma once
// TForm19, "Настройка  параметров отображения": switches parts of the main chart's display on
// and off (event markers, the motor summary, the marker list, the series names, the time
// origin at the start marker) and writes the five options back to settings.ini on "Закрыть".
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "viewer/settings_file.h"
#include "viewer/viewer_windows.h"

class TForm19 : public TViewerWindow {
 public:
  explicit TForm19(TComponent* AOwner, TViewerHost* MainWindow = nullptr);

  skin::TkCheckBox* kCheckBox1 = nullptr;  // event markers on the chart
  skin::TkCheckBox* kCheckBox2 = nullptr;  // the motor summary panel
  skin::TkCheckBox* kCheckBox3 = nullptr;  // the marker list panel
  skin::TkCheckBox* kCheckBox4 = nullptr;  // the series names (legend)
  skin::TkCheckBox* CheckBox1 = nullptr;   // time counted from the start marker
  skin::TkButton* kButton1 = nullptr;      // "Закрыть"

  // Shows the options as read at start without running the handlers (the main window has
  // applied its panels and legend itself) and switches the event markers' series to match.
  void ShowOptions(const TViewOptions& View);

  void FormShow(TObject* Sender);
  void kCheckBox1Click(TObject* Sender);
  void kCheckBox2Click(TObject* Sender);
  void kCheckBox3Click(TObject* Sender);
  void kCheckBox4Click(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void kButton1Click(TObject* Sender);

 private:
  // The marker list shows with both marker boxes on and a log loaded; its box is usable only
  // while the event markers are shown.
  void RefreshMarkerListVisibility();
  bool FShowing = false;
};
