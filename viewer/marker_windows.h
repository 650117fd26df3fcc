#pragma once
// The event-marker windows: TForm4 (Selka logs) and TForm22 (Tarvo logs). Each shows the
// flight settings copied into the loaded log's header and, beside the events those settings
// can produce, a marker check box and colour panel. The choice goes to the main chart as data,
// which draws up to ten chosen events as vertical lines (DrawEventMarkers).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "classlib/extctrls.h"
#include "classlib/escape_form.h"
#include "classlib/timers.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/label.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"
#include "skin/controls/scroll_box.h"
#include "viewer/log_settings_view.h"
#include "viewer/sample_store.h"
#include "viewer/viewer_host.h"

inline constexpr int32_t EventMarkerCodes = 21;
inline constexpr const char* TooManyMarkersText = "Можно выбрать не больше 10 маркеров";
inline constexpr const char* MarkersNeedLogText = "Для изминения настроек нужно открыть файл записи полета!";
inline constexpr const char* OpenLogFirstText = "Для корректного отображения настроек нужно открыть файл записи полета";

// The marker (1..21) that shows event code Code (1..21) in a window; 0 where the window has none.
int32_t MarkerOfEventCode(TLogModel Model, int32_t Code);

// One entry per event code (entry c - 1 for code c): the marker controls of the window bound last.
struct TEventMarkerEntry {
  skin::TkPanel* Panel = nullptr;
  skin::TkCheckBox* Box = nullptr;
};
extern std::array<TEventMarkerEntry, EventMarkerCodes> EventMarkerTable;
// The check states the Selka window recorded when it was bound last.
extern std::array<uint8_t, EventMarkerCodes> MarkerLockStates;
struct TMarkerBackupEntry {
  uint8_t Checked = 0;
  TColor Color = 0;
};
// The selection last applied.
extern std::array<TMarkerBackupEntry, EventMarkerCodes> MarkerSelectionBackup;

void SnapshotMarkerSelection();
void RestoreMarkerSelection();
void UncheckAllMarkers();

// The event markers a log of Model is drawn with: those checked in the marker window of that
// model, with their colours, whichever window was shown or bound last; a model without a marker
// window takes the window bound last (EventMarkerTable).
TEventMarkerChoice ChosenEventMarkers(TLogModel Model);
// The main chart given the loaded log's ChosenEventMarkers, which it draws (and draws again
// after every view change), then named (NameEventMarkers).
void DrawEventMarkers(TViewerHost& Main, bool Legend);
// The main window's marker list and legend (while the view option is on) name the event markers
// the chart draws, a row each: Legend writes them anew, otherwise they are written only when the
// markers changed.
void NameEventMarkers(TViewerHost& Main, bool Legend);

class TMarkerWindow : public TEscapeForm {
 public:
  TMarkerWindow(TComponent* AOwner, const std::string& LayoutName, TLogModel Model);
  ~TMarkerWindow() override;
  TLogModel Model() const { return FModel; }
  // The main window, reached only through what it offers the windows.
  TViewerHost* Main = nullptr;

  // Marker n (1..21) at index n; null where the window has none.
  std::array<skin::TkCheckBox*, 22> MarkerTexts{};
  std::array<skin::TkPanel*, 22> ColorPanels{};
  skin::TkButton* Button1 = nullptr;  // "Выйти"
  skin::TkButton* Button2 = nullptr;  // "Применить"
  skin::TkButton* Button3 = nullptr;  // reset
  skin::TkScrollBox* ScrollBox1 = nullptr;
  skin::TkMemo* Memo1 = nullptr;
  TTimer* Timer1 = nullptr;
  skin::TkColorDialog* ColorDialog1 = nullptr;
  bool MarkerSelectionChanged = false;
  bool MarkerWindowReady = false;

  // The settings view: labels by name ("Label6", "Label6Title", "Label6Unit", "DrogueKey" ...).
  skin::TkLabel* ViewLabel(const std::string& Name) const;

  void BindMarkerControls();
  // The box and colour panel that stand for event code Code (1..21) in this window.
  TEventMarkerEntry EntryOfCode(int32_t Code) const;
  // "Применить": the choice saved, snapshot as the selection last applied, and drawn on the
  // chart with the marker list; the button disabled until the next change.
  void ApplyMarkerChoice();
  // The window's marker section from / into the main window's settings record and settings.ini.
  void LoadMarkerSettings();
  void SaveMarkerSettings();
  // The settings view reset at the start of a load, and filled from a log header of its model.
  void ClearLogSettingsView();
  void ShowLogSettings(const uint8_t* Header);
  void ApplyLogSettingsView(const TLogSettingsView& View);

  // handlers bound by the layout
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormResize(TObject* Sender);
  void FormMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
  void MarkerClick(TObject* Sender);
  void ColorPanelClick(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // Dialogs; tests replace them. (Balloons come from the program's service, ctlwin::Balloons().)
  std::function<bool(TColor& Colour)> ExecuteColorDialog;
  std::function<int(const std::string& Text, const std::string& Caption, UINT Flags)> AskUser;

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  void PlaceUnit(const std::string& ValueLabel);
  void ApplyAndRedraw();
  TLogModel FModel;
  std::map<std::string, skin::TkLabel*> FLabels;
  // Set while code, not the user, changes a marker box.
  int FSetting = 0;
};

class TForm4 : public TMarkerWindow {
 public:
  explicit TForm4(TComponent* AOwner);
};

class TForm22 : public TMarkerWindow {
 public:
  explicit TForm22(TComponent* AOwner);
};

// The load's steps for the settings views of both windows (whichever exist).
void ClearLogSettingsViews();
void ShowLogSettingsViews(TLogModel Model, const uint8_t* Header);
// The main window's show: both windows' marker choices read from its settings, then bound
// (the Selka window first).
void PrepareMarkerWindows();
