#pragma once
// The three display-settings windows, one per controller model: TForm2 (Morvin),
// TFormGrpTarvo and TFormGrpSelka (the twins). Their controls show the model's record in the
// main window's settings (TModelSettings); every change goes into that record at once, so the
// next load of a log of the model finds it. Switching a curve acts on the chart at once.
#include <array>
#include <functional>
#include <string>

#include "classlib/extctrls.h"
#include "classlib/escape_form.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/panel.h"
#include "skin/controls/spin_edit.h"
#include "viewer/sample_store.h"
#include "viewer/settings_file.h"
#include "viewer/viewer_host.h"

class TLayoutBindings;

class TDisplaySettingsWindow : public TEscapeForm {
 public:
  // Binds the window to the main window of the program (Application's main form).
  TDisplaySettingsWindow(TComponent* AOwner, const std::string& LayoutName, TLogModel Model);

  TLogModel Model() const { return FModel; }
  // The Tarvo and Selka windows: no GPS, second voltage or servo curves.
  bool Twin() const { return FModel != lmMorvin; }
  // The main window whose chart and settings the window changes, reached only through what it
  // offers the windows; tests may set it.
  TViewerHost* Main = nullptr;
  TModelSettings& ModelSettings();

  // The series controls by settings key (SettingsSeriesKey order); null where the window has none.
  std::array<skin::TkCheckBox*, SettingsSeriesCount> SeriesBoxes{};
  std::array<skin::TkPanel*, SettingsSeriesCount> ColorPanels{};
  std::array<skin::TkComboBox*, SettingsSeriesCount> SmoothingChoices{};
  skin::TkCheckBox* CheckBox1 = nullptr;  // filtering on
  skin::TkCheckBox* CheckBox2 = nullptr;  // 100 Hz acceleration limit on
  skin::TkCheckBox* CheckBox3 = nullptr;  // acceleration limit after the parachutes on
  skin::TkCheckBox* CheckBox4 = nullptr;  // altitude limit on
  skin::TkCheckBox* kCheckBox23 = nullptr;  // 1 g compensation
  skin::TkComboBox* ComboBox23 = nullptr;   // one smoothing for all
  skin::TkComboBox* ComboBox32 = nullptr;   // axis display mode
  skin::TkComboBox* ComboBox34 = nullptr;   // integration sensor
  skin::TkComboBox* kComboBox1 = nullptr;   // Morvin, hidden
  skin::TkSpinEdit* SpinEdit1 = nullptr;    // altitude limit
  skin::TkSpinEdit* SpinEdit2 = nullptr;    // high-g limit
  // Integer spin edits in the Morvin window, decimal ones in the twins.
  skin::TkBaseSpinEdit* SpinEdit3 = nullptr;
  skin::TkBaseSpinEdit* kSpinEdit1 = nullptr;
  skin::TkButton* kButton1 = nullptr;
  TImage* Image1 = nullptr;
  skin::TkColorDialog* kColorDialog1 = nullptr;

  // Whether the window takes changes as the user's: it is shown and not being filled.
  bool TakesChanges() const;
  // The controls from the model's record (no change handler acts while they are filled).
  void SettingsToControls();
  // The record from the controls.
  void ControlsToSettings();

  // The model's apply: each series' visibility and colour from the window, the data range
  // fitted again, the window closed, the slots derived and saved (Morvin: all settings saved).
  void ApplyChartSettings();
  // The twins: visibility and colour only, the Morvin-only curves hidden.
  void ApplySeriesFromWindow();
  // Morvin: greys the smoothing choices that the filter switch and the for-all choice overrule.
  void UpdateFilterControls();

  // handlers bound by the layout
  void FormShow(TObject* Sender);
  void kButton1Click(TObject* Sender);
  void ColorPanelClick(TObject* Sender);
  void SeriesBoxClick(TObject* Sender);  // the chart's CheckAxis
  void SmoothingChange(TObject* Sender);
  void AllSmoothingChange(TObject* Sender);
  void LimitSwitchClick(TObject* Sender);
  void SpinEditChange(TObject* Sender);
  void SpinEditExit(TObject* Sender);
  // A switch or choice beyond the curves (the filter switch too): kept in the record; the Morvin
  // window also greys the overruled choices (a click only), saves and marks the chart changed.
  void OtherSettingClick(TObject* Sender);
  void OtherSettingChange(TObject* Sender);

  // The colour dialog: true with the chosen colour in Colour. Tests replace it.
  std::function<bool(TColor& Colour)> ExecuteColorDialog;
  // The warning when all five axes are taken. Tests replace it.
  std::function<void(const std::string& Text)> ShowWarning;

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  int KeyOfControl(TObject* Sender) const;
  // The record from the controls unless they are being filled; true when the Morvin window takes
  // the change as the user's.
  bool TakeMorvinSetting();
  // Writes the window's own sections (twins) or the main window's save-all (Morvin).
  void SaveOwnSettings();
  void SetGreyed(TWinControl* Control, bool Greyed);
  void EnableLimitEdits();
  double LimitValue(skin::TkBaseSpinEdit* Edit) const;
  void SetLimitValue(skin::TkBaseSpinEdit* Edit, double Value);
  TLogModel FModel;
  int FFilling = 0;
};

// Morvin logs' window.
class TForm2 : public TDisplaySettingsWindow {
 public:
  explicit TForm2(TComponent* AOwner);
};

class TFormGrpTarvo : public TDisplaySettingsWindow {
 public:
  explicit TFormGrpTarvo(TComponent* AOwner);
};

class TFormGrpSelka : public TDisplaySettingsWindow {
 public:
  explicit TFormGrpSelka(TComponent* AOwner);
};
