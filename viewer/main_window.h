#pragma once
// TForm1: the main window of the ground station — its size rules, the layout of the chart,
// the right panel and its toggle button, the summary panels, the three timers, the idle
// warning and the main menu.
#include <atomic>
#include <cstdint>
#include <functional>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "classlib/comctrls.h"
#include "classlib/datetimepicker.h"
#include "classlib/dialogs.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/mask.h"
#include "classlib/menus.h"
#include "classlib/stdctrls.h"
#include "classlib/timers.h"
#include "controller/hid_controller.h"
#include "controller/link.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/edit.h"
#include "skin/controls/glass_hints.h"
#include "skin/controls/label.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"
#include "skin/controls/radio_button.h"
#include "skin/controls/scroll_box.h"
#include "skin/controls/speed_button.h"
#include "skin/controls/updown.h"
#include "viewer/axis_slots.h"
#include "viewer/flight_log.h"
#include "viewer/log_chart.h"
#include "viewer/motor_calc.h"
#include "viewer/settings_file.h"
#include "viewer/viewer_host.h"

class TLayoutBindings;

// The controller model of the loaded log: 0 none, 1 Tarvo, 2 Selka, 3 Morvin. The log loader
// writes it; the "   Графики   " menu reads it.
extern int32_t LogModel;
// Seconds the controller link has been idle; the Tarvo settings and test windows reset it.
extern std::atomic<int32_t> IdleConnectionTicks;

class TForm1 : public TForm, public TViewerHost {
 public:
  explicit TForm1(TComponent* AOwner);

  // what the other windows reach of this one (TViewerHost)
  TProgramSettings& ProgramSettings() override { return Settings; }
  const std::string& SettingsPath() const override { return SettingsFile; }
  const TFlightLog& LoadedLog() const override { return FlightLog; }
  TLogChart& MainChart() override { return *LogChart; }
  void NoteDisplaySettingsChanged() override { DisplaySettingsChanged = true; }
  bool DisplaySettingsChangedSinceLoad() const override { return DisplaySettingsChanged; }
  void ReloadLog() override { LoadLogFile(std::string(FLastLogFile)); }
  void NoteWindowSize() override;
  void ApplySelkaMarkerChoice() override;

  // components from the layout
  TChart* Chart1 = nullptr;
  skin::TkSpeedButton* SpeedButton1 = nullptr;
  skin::TkScrollBox* kScrollBox1 = nullptr;
  skin::TkPanel* PanelCgf = nullptr;
  skin::TkMemo* kMemo1 = nullptr;
  skin::TkPanel* Panel3 = nullptr;
  skin::TkPanel* Panel4 = nullptr;
  skin::TkPanel* Panel5 = nullptr;
  skin::TkPanel* Panel6 = nullptr;
  TTimer* Timer1 = nullptr;
  TTimer* TmrIdleConnection = nullptr;
  TTimer* tmrFindDevice = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* U1 = nullptr;
  TMenuItem* MGraphTarvo = nullptr;
  TMenuItem* MGraphSelka = nullptr;
  TMenuItem* MGraphMorvin = nullptr;
  TMenuItem* MOpen = nullptr;
  // the file dialogs of the menu: the log, the GPS track, the CSV table, the screenshots, printing
  skin::TkOpenDialog* kOpenDialog1 = nullptr;
  skin::TkSaveDialog* kSaveDialog1 = nullptr;
  skin::TkSaveDialog* kSaveDialogExport = nullptr;
  TSavePictureDialog* SavePictureDialog1 = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;
  // the right panel: time markers, level markers, the event-marker list, the motor group
  skin::TkCheckBox* chk1 = nullptr;
  skin::TkCheckBox* chk2 = nullptr;
  skin::TkMaskEdit* kMaskEdit1 = nullptr;
  skin::TkMaskEdit* kMaskEdit2 = nullptr;
  skin::TkUpDown* kUpDown1 = nullptr;
  skin::TkUpDown* kUpDown2 = nullptr;
  skin::TkLabel* Label5 = nullptr;
  skin::TkButton* btn3 = nullptr;
  skin::TkCheckBox* CheckBox1 = nullptr;
  skin::TkCheckBox* CheckBox2 = nullptr;
  skin::TkButton* Button5 = nullptr;
  skin::TkEdit* Edit1 = nullptr;
  TDateTimePicker* DateTimePicker1 = nullptr;
  skin::TkEdit* edt1 = nullptr;
  skin::TkEdit* kEdit1 = nullptr;
  skin::TkRadioButton* kRadioButton1 = nullptr;
  skin::TkRadioButton* kRadioButton2 = nullptr;
  skin::TkButton* kButton5 = nullptr;
  // The ten rows of the event-marker list: in the right panel and in the legend panel Panel4.
  std::array<skin::TkPanel*, 10> MarkerColors{}, PanMarkerColors{};
  std::array<skin::TkLabel*, 10> MarkerTexts{}, PanMarkerTexts{};
  // The names the rows stand for; a label shows its name cut with "…" where its panel has no room.
  std::array<std::string, 10> MarkerRowTexts{};
  // A value label with its unit label, which follows the value.
  struct TResultLabel {
    skin::TkLabel* Value = nullptr;
    skin::TkLabel* Unit = nullptr;
  };
  // The motor results: in the motor group's result box and in the flight summary Panel3.
  enum TMotorRow { mrBurnTime, mrSpecImpulse, mrTotalImpulse, mrMeanThrust, mrPeakThrust, MotorRowCount };
  std::array<TResultLabel, MotorRowCount> MotorResultLabels{}, SummaryResultLabels{};
  skin::TkLabel* SumLaunchNo = nullptr;
  skin::TkLabel* SumLaunchDate = nullptr;
  TResultLabel SumRocketMass, SumFuelMass;

  // handlers bound by the layout
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Leaving the program (its "Выход", the close box, the desktop's close): each settings window
  // holding unsaved edits asks its own question first; one that keeps them keeps the program.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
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
  // The controller link: the HID component, the device classification, the device-search
  // timer (every 1000 ms from the show handler on), the windows' link hooks. Closing the
  // window stops and frees the device and the component.
  std::unique_ptr<controller::THidDeviceController> HID;
  // The program's link to the current controller, which the device search claims devices for
  // and the controller windows' jobs talk over. One for the process: a window's worker may end
  // after the main window.
  static controller::TLink& ProgramLink();
  std::unique_ptr<controller::TDeviceLink> DeviceLink;
  void tmrFindDeviceTimer(TObject* Sender);
  // Gives the link the hooks of the controller windows created so far (run at show).
  void BindLinkWindows();
  void StopDeviceLink();
  ~TForm1() override;
  // "Выход": closes the main window, and with it the program.
  void MExitClick(TObject* Sender);
  // "Сохранить GPS трек", "Експорт" / "Формат *.CSV", "Печать", and the two screenshots
  // "Только график" and "Окно полностью".
  void N18Click(TObject* Sender);
  void N51Click(TObject* Sender);
  void N31Click(TObject* Sender);
  void N17Click(TObject* Sender);
  void N19Click(TObject* Sender);
  // Copies Width x Height pixels of the whole window (frame included) from the chart's corner
  // and saves them as JPEG for filter index 2, else as PNG.
  void SaveScreenshot(const std::string& FileName, int FilterIndex, int Width, int Height);
  // The screenshots' save dialog (RunRememberingDialog); false when cancelled.
  bool RunScreenshotDialog();
  // Runs a file dialog of the menu; false when cancelled. Tests replace it.
  std::function<bool(TOpenDialog& Dialog)> RunFileDialog;
  // Runs the print dialog; false when cancelled. Tests replace it.
  std::function<bool(TPrintDialog& Dialog)> RunPrintDialog;
  // Tells that an export or a screenshot could not be written. Tests replace it.
  std::function<void(const std::string& Text)> ShowFileError;
  // Tells where a document printed to a file went. Tests replace it.
  std::function<void(const std::string& Text)> ShowFileWritten;
  // Printing to the PDF file printer (the chart, the settings printouts) asks for the file
  // through RunFileDialog and tells where it was written through ShowFileWritten.
  void InstallPrintToFilePrompts();
  // The dialogs' folders kept in settings.ini (common/remembered_folders.h).
  void InstallFolderStore();
  // Runs Dialog through RunFileDialog in the folder a dialog of Kind last chose a file in
  // (Otherwise before any), with Name in its name field; the folder of the chosen file is
  // remembered for Kind. False when cancelled. Every file dialog of the window goes through it.
  bool RunRememberingDialog(TOpenDialog& Dialog, const char* Kind, const std::string& Name,
                            const std::string& Otherwise);
  // The loaded log's file name with Extension (".kml"), or Otherwise before any log.
  std::string LogNameWith(const char* Extension, const std::string& Otherwise) const;

  // Opening a log, and the mouse and the wheel on the chart (the chart itself is LogChart's).
  void N30Click(TObject* Sender);
  // Loads a log file into the chart the way "Открыть файл" does after its dialog (FromMenu:
  // the time and level markers are removed too, once the file turned out to be a log): the
  // file is opened and its header read, its model's settings applied (PrepareForModel), the
  // log read (TFlightLog::Load) and shown (ShowLoadedLog).
  void LoadLogFile(const std::string& Path, bool FromMenu = false);
  // Before a log's records are read: its model's settings on the chart and the settings views
  // showing its header; returns what the records are read with.
  TLogReadSettings PrepareForModel(const TLogFile& File);
  // The loaded log on the chart: its curves' values attached to the series, the axes fitted,
  // the markers of the last log removed, the event markers drawn, and what the file got wrong
  // told.
  void ShowLoadedLog(const TLogLoadResult& Result, bool FromMenu);
  // The file of the last load ("" before any): a reload after changed display settings reads it again.
  const std::string& LastLogFile() const override { return FLastLogFile; }
  void Chart1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Chart1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void Chart1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Chart1GetLegendPos(TObject* Sender, int Index, int& X, int& Y, int& XColor);
  void ChartMouseWheel(int WheelDelta, bool Ctrl);
  void Chart1Click(TObject* Sender);

  TFlightLog FlightLog;
  // The chart Chart1 with the log's series, its zoom, slot axes and marker lines.
  std::unique_ptr<TLogChart> LogChart;
  // Set by a display-settings window before it reloads the log: the reload keeps the markers.
  bool DisplaySettingsChanged = false;
  float CursorTime = 0, CursorValue = 0;
  std::string ReadOutText;
  bool ReadOutFound = false;

  // ---- markers (their lines and times are the chart's) ----
  enum TMarkerKind { mkStart, mkEnd, mkLevel1, mkLevel2, mkNone };
  // The marker chosen in the panel that follows the mouse until a click fixes it.
  TMarkerKind PlacingMode = mkNone;
  std::array<bool, 4> MarkerDragFlags{};
  int MarkerListCount = 0;
  void chk1Click(TObject* Sender);
  void chk2Click(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void CheckBox2Click(TObject* Sender);
  void btn3Click(TObject* Sender);
  void Button5Click(TObject* Sender);
  // The time markers ("Начало", "Конец") and the level markers off and removed.
  void ClearTimeMarkers();
  void ClearLevelMarkers();
  void kMaskEdit1KeyPress(TObject* Sender, char32_t& Key);
  void kMaskEdit2KeyPress(TObject* Sender, char32_t& Key);
  void kMaskEdit1KeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void kMaskEdit2KeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void kUpDown1ChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
  void kUpDown2ChangingEx(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction);
  void RefreshMarkerTimes() override;
  void ClearMarkerList() override;
  void AddMarkerRow(const std::string& Text, TColor Colour);
  // Makes the marker list and its legend show Rows (text, colour), writing them anew only when
  // they differ from what they show.
  void ShowMarkerRows(const std::vector<std::pair<std::string, TColor>>& Rows) override;
  // The origin option of the view options: the start marker is time 0 of the time axis.
  bool TimeOriginOn() const { return Settings.View.ZeroMarker; }

  // ---- the motor group ----
  void kButton5Click(TObject* Sender);
  void MotorUnitClick(TObject* Sender);
  void ShowMotorResults();
  // Empties the results in the motor group and the summary (another log was loaded).
  void ClearMotorResults();
  TMotorResult MotorResult;
  // Runs the open dialog; false when cancelled. Tests replace it.
  std::function<bool(std::string& FileName)> OpenLogDialog;
  // Tells that a chosen file could not be read (the chart keeps what it showed). Tests replace it.
  std::function<void(const std::string& Text)> ShowLoadError;
  // Tells that a log was loaded only in part (it is longer than the sample store). Tests replace it.
  std::function<void(const std::string& Text)> ShowLoadWarning;

  // settings.ini beside the executable (tests point it elsewhere before the window shows) and
  // what the window read from it: the display-settings windows' state, view options, widths.
  std::string SettingsFile = SettingsIniPath();
  TProgramSettings Settings;
  // The display settings of a log's model applied to the chart: the model's stored axis
  // slots, each series' check box and colour, the slots derived from the checks (saved back),
  // and returns the display settings and smoothing factors its records are read with.
  TLogReadSettings ApplyModelSettings(TLogModel Model);
  // The marker list is shown only while its view options are on and a log is loaded.
  void RefreshMarkerListVisibility() override;
  // The flight summary is shown while its view option is on and it holds a calculation's results.
  void RefreshSummaryVisibility() override;

  void SuspendBalloonHints();
  // The read-out balloon of the last mouse move over the chart (null while none was shown).
  HWND ReadOutBalloon() const;
  // The program's balloon component, that of its one balloon service (ctlwin::Balloons(), bound
  // to the Selka settings window's kGlassHints1); null while none is bound.
  skin::TkGlassHints* GlassHints() const;
  void PlaceSummaryPanels() override;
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
  void BindChart();
  void BindPanelControls(TLayoutBindings& Bindings);
  // The four marker curves' boxes, in marker order.
  std::array<skin::TkCheckBox*, 4> MarkerBoxes() const { return {chk1, chk2, CheckBox1, CheckBox2}; }
  void MarkerBoxClick(TMarkerKind Kind);
  // The marker list's legend on the chart sized to its names (at most half the chart's width)
  // and every row's label showing its name whole, or cut visibly where its panel has no room.
  void FitMarkerRows();
  // The marker steps of a mouse move: follow or drag the chosen marker to the cursor.
  void MoveMarkerToCursor(TMarkerKind Kind, bool Dragging);
  void TypedMarkerTime(TMaskEdit* Edit, TMarkerKind Kind);
  void RestrictTypedChar(TMaskEdit* Edit, char32_t& Key);
  void ShowReadOutBalloon(int X, int Y);
  // Posted at show: the window activates itself once it is on the screen.
  static constexpr UINT kActivateSelf = WM_APP + 0x31;
  // Posted when a link call was queued on the UI thread: it runs from the message loop.
  static constexpr UINT kRunLinkCalls = WM_APP + 0x32;
  bool FBalloonHintsOn = false;
  std::string FLastLogFile;
  // Where "Сохранить документ в файл" last saved (read from settings.ini at its first run).
  int FLegendHeight = 0;
};
