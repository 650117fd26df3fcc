#pragma once
// The two settings printout windows: TForm24 (Tarvo) and TForm15 (Selka). Each holds a report
// loaded from its embedded template when the window is created, an embedded preview of it, a
// "Печать" button and a hidden label that measures value texts. The settings windows call
// ShowPrintout from their print menu item: the report is asked to be shown (prepared when the
// window's modal loop runs), filled from what the settings window shows, and the window is shown
// modally.
#include <memory>

#include "classlib/comctrls.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "controller/printouts/settings_printout.h"
#include "skin/controls/button.h"
#include "skin/controls/label.h"
#include "skin/controls/status_bar.h"

class TrptReport;
class TrptPreview;

// What the two windows share: the report, its preview, the button, the measuring label.
class TPrintoutWindow : public TForm {
public:
  ~TPrintoutWindow() override;

  TrptReport* rptReport1 = nullptr;  // FReport's
  TrptPreview* rptPreview1 = nullptr;   // owned by the window
  skin::TkButton* Button1 = nullptr;  // "Печать"
  skin::TkLabel* Label1 = nullptr;    // hidden, sized to the text it is given

  // The print menu item of the settings window: show the report (cleared; it is prepared when
  // this window's loop runs), fill it from Window, show this window modally.
  void ShowPrintout(const controller::TSettingsDisplay& Window);
  // Fills the template from what the settings window shows.
  virtual void FillSettingsReport(const controller::TSettingsDisplay& Window) = 0;
  // "Печать": prepares the report anew and prints it on the current printer.
  void Button1Click(TObject* Sender);
  // Width of Text in Label1's font.
  int MeasureText(const std::string& Text);

protected:
  // Title names what the printout holds: the print job's (and so the PDF's) title.
  TPrintoutWindow(TComponent* AOwner, const std::string& ClassName, const std::string& Title);
  void PlacePreview(int Left, int Top, int Width, int Height);

private:
  std::unique_ptr<TrptReport> FReport;
};

class TForm24 : public TPrintoutWindow {
public:
  explicit TForm24(TComponent* AOwner);
  void FillSettingsReport(const controller::TSettingsDisplay& Window) override { FillTarvoSettingsReport(Window); }
  void FillTarvoSettingsReport(const controller::TSettingsDisplay& Window);
  skin::TkStatusBar* StatusBar1 = nullptr;  // the skinned bar at the bottom, no panels

  void FormResize(TObject* Sender);
  void FormShow(TObject* Sender);
};

class TForm15 : public TPrintoutWindow {
public:
  explicit TForm15(TComponent* AOwner);
  void FillSettingsReport(const controller::TSettingsDisplay& Window) override { FillSelkaSettingsReport(Window); }
  void FillSelkaSettingsReport(const controller::TSettingsDisplay& Window);

  void FormResize(TObject* Sender);
  // The preview takes the client width the window has once it is shown (before its window exists
  // the client is taken as the whole window, frame included).
  void FormShow(TObject* Sender);
  void FormMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
};
