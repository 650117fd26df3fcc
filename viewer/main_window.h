#pragma once
// TForm1: the main window of the ground station — its size rules, the layout of the chart,
// the right panel and its toggle button, the summary panels, the three timers, the idle
// warning and the main menu.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/timers.h"

// The controller model of the loaded log: 0 none, 1 Tarvo, 2 Selka, 3 Morvin. The log loader
// writes it; the "   Графики   " menu reads it.
extern int32_t LogModel;
// Seconds the controller link has been idle; the Tarvo settings and test windows reset it.
extern std::atomic<int32_t> IdleConnectionTicks;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* AOwner);

  // components from the layout
  TPanel* Chart1 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
  TScrollBox* kScrollBox1 = nullptr;
  TPanel* PanelCgf = nullptr;
  TPanel* kMemo1 = nullptr;
  TPanel* Panel3 = nullptr;
  TPanel* Panel4 = nullptr;
  TPanel* Panel5 = nullptr;
  TPanel* Panel6 = nullptr;
  TTimer* Timer1 = nullptr;
  TTimer* TmrIdleConnection = nullptr;
  TTimer* tmrFindDevice = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* U1 = nullptr;
  TMenuItem* MGraphTarvo = nullptr;
  TMenuItem* MGraphSelka = nullptr;
  TMenuItem* MGraphMorvin = nullptr;

  // handlers bound by the layout
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormResize(TObject* Sender);
  void Chart1Resize(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void TmrIdleConnectionTimer(TObject* Sender);
  void U1Click(TObject* Sender);
  void Panel5Click(TObject* Sender);
  void Panel6Click(TObject* Sender);
  void SummaryPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void RightPanelMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
  void ShowWindowItemClick(TObject* Sender);

  void SuspendBalloonHints();
  void PlaceSummaryPanels();
  bool BalloonHintsOn() const { return FBalloonHintsOn; }

  // Windows the menu opens, by class name ("TForm6"); the program fills it as it creates them.
  std::map<std::string, TCustomForm*> Windows;
  // Asks the idle warning; the answer is the dialog's button. Tests replace it.
  std::function<int(const std::string& Text)> WarningDialog;
  // The three windows during which an idle link is warned about (download, Tarvo settings, Tarvo test).
  std::function<bool()> LinkWindowVisible;

 protected:
  void WndProc(TMessage& Message) override;

 private:
  TCustomForm* WindowNamed(const std::string& Name);
  bool FBalloonHintsOn = false;
  int FLegendHeight = 0;
};
