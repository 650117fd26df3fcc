/*
 * Runs the display settings dialog for three log models, two of which, the twins, share most
 * rules. Showing the window copies the model's settings into the controls, and edits are copied
 * back into the same settings object at once. What follows differs by model: the handlers save to
 * the file, mark the settings as changed for the loaded log, or leave both to the closing button.
 * That button reloads the current log if the settings changed since it was loaded. FFilling is
 * raised while code sets the controls, so that their events are not taken for user edits.
 */
#include "viewer/display_settings_window.h"

#include <cmath>

#include "chart/line_series.h"
#include "classlib/dialogs.h"
#include "classlib/streaming.h"
#include "png/png_picture.h"
#include "viewer/log_series.h"

namespace {

// The series controls of the windows, in settings key order (SettingsSeriesKey).
struct TDisplaySeriesControls {
  const char* Box;
  const char* Panel;
  const char* Choice;
};
// The row number is the settings key index and also the index into SeriesBoxes, ColorPanels and
// SmoothingChoices, so a row must not move without its key. The control numbers do not follow it:
// row 6 is kCheckBox15 with ComboBox7.
constexpr TDisplaySeriesControls DisplaySeriesControls[SettingsSeriesCount] = {
    {"kCheckBox1", "kPanel1", "ComboBox16"},   {"kCheckBox2", "kPanel2", "ComboBox17"},
    {"kCheckBox3", "kPanel3", "ComboBox18"},   {"kCheckBox4", "kPanel4", "ComboBox3"},
    {"kCheckBox5", "kPanel5", "ComboBox9"},    {"kCheckBox6", "kPanel6", "ComboBox4"},
    {"kCheckBox15", "kPanel15", "ComboBox7"},  {"kCheckBox16", "kPanel16", "ComboBox8"},
    {"kCheckBox7", "kPanel10", "ComboBox13"},  {"kCheckBox8", "kPanel11", "ComboBox14"},
    {"kCheckBox9", "kPanel12", "ComboBox15"},  {"kCheckBox10", "kPanel7", "ComboBox10"},
    {"kCheckBox11", "kPanel8", "ComboBox11"},  {"kCheckBox12", "kPanel9", "ComboBox12"},
    {"kCheckBox13", "kPanel13", "ComboBox1"},  {"kCheckBox14", "kPanel14", "ComboBox2"},
    {"kCheckBox17", "kPanel17", "ComboBox19"}, {"kCheckBox18", "kPanel18", "ComboBox20"},
    {"kCheckBox19", "kPanel19", "ComboBox21"}, {"kCheckBox20", "kPanel20", "ComboBox22"},
    {"kCheckBox24", "kPanel25", "kComboBox2"}, {"kCheckBox21", "kPanel22", "ComboBox5"},
    {"kCheckBox22", "kPanel24", "ComboBox6"},
};

// The axis kind a chart series is drawn against, -1 for none.
int32_t DisplayKindOfSeries(int32_t Series) {
  // Searches the axis table, so the two mappings cannot drift apart: series 19 is found in the
  // voltage row and gives kind 1.
  for (int32_t kind = 0; kind < AxisKindCount; ++kind)
    for (int32_t s : AxisKindInfo(kind).Series)
      if (s == Series) return kind;
  return -1;
}

// A stored index that the list does not have falls back to the first entry: 7 in a list of five
// gives 0.
int DisplayItemIndex(int Index, int Count) { return Index >= 0 && Index < Count ? Index : 0; }

}  // namespace

TDisplaySettingsWindow::TDisplaySettingsWindow(TComponent* AOwner, const std::string& LayoutName, TLogModel Model)
    : TEscapeForm(AOwner), FModel(Model) {
  // Main stays null when the application's main form is not a TViewerHost; the handlers then work
  // on a detached settings object and neither save nor touch a chart.
  Main = dynamic_cast<TViewerHost*>(Application ? Application->MainForm() : nullptr);
  // Colour changes only when the dialog is accepted. The dialog pointer is read when the function
  // is called, so it may be set here before the layout has created the component.
  ExecuteColorDialog = [this](TColor& Colour) {
    if (!kColorDialog1) return false;
    kColorDialog1->Color = Colour;
    if (!kColorDialog1->Execute()) return false;
    Colour = kColorDialog1->Color;
    return true;
  };
  ShowWarning = [](const std::string& Text) { Application->MessageBox(Text, "Внимание", MB_OK | MB_ICONWARNING); };
  RegisterPngPicture();  // the picture strip at the bottom is a PNG picture
  RegisterCommonControls();
  TLayoutBindings b;
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    // Skipped rows stay unbound in a twin window, which is why later loops test the box, panel and
    // choice pointers before using them.
    if (Twin() && !SettingsSeriesKey(i).Twin) continue;  // the Morvin window's own curves
    b.Field(DisplaySeriesControls[i].Box, SeriesBoxes[size_t(i)]);
    b.Field(DisplaySeriesControls[i].Panel, ColorPanels[size_t(i)]);
    b.Field(DisplaySeriesControls[i].Choice, SmoothingChoices[size_t(i)]);
  }
  b.Field("CheckBox1", CheckBox1)
      .Field("CheckBox2", CheckBox2)
      .Field("CheckBox3", CheckBox3)
      .Field("CheckBox4", CheckBox4)
      .Field("kCheckBox23", kCheckBox23)
      .Field("ComboBox23", ComboBox23)
      .Field("ComboBox32", ComboBox32)
      .Field("ComboBox34", ComboBox34)
      .Field("SpinEdit1", SpinEdit1)
      .Field("SpinEdit2", SpinEdit2)
      .Field("SpinEdit3", SpinEdit3)
      .Field("kSpinEdit1", kSpinEdit1)
      .Field("kButton1", kButton1)
      .Field("Image1", Image1)
      .Field("kColorDialog1", kColorDialog1);
  if (!Twin()) b.Field("kComboBox1", kComboBox1);
  // The handler names come from the layout. FilterSwitchClick and OtherSettingClick both lead to
  // the same method, so that method must suit the filter switch as well as the other check boxes.
  b.On("FormShow", this, &TDisplaySettingsWindow::FormShow)
      .On("kButton1Click", this, &TDisplaySettingsWindow::kButton1Click)
      .On("ColorPanelClick", this, &TDisplaySettingsWindow::ColorPanelClick)
      .On("SeriesBoxClick", this, &TDisplaySettingsWindow::SeriesBoxClick)
      .On("SmoothingChange", this, &TDisplaySettingsWindow::SmoothingChange)
      .On("AllSmoothingChange", this, &TDisplaySettingsWindow::AllSmoothingChange)
      .On("FilterSwitchClick", this, &TDisplaySettingsWindow::OtherSettingClick)
      .On("LimitSwitchClick", this, &TDisplaySettingsWindow::LimitSwitchClick)
      .On("SpinEditChange", this, &TDisplaySettingsWindow::SpinEditChange)
      .On("SpinEditExit", this, &TDisplaySettingsWindow::SpinEditExit)
      .On("OtherSettingClick", this, &TDisplaySettingsWindow::OtherSettingClick)
      .On("OtherSettingChange", this, &TDisplaySettingsWindow::OtherSettingChange);
  // Values set during loading can fire change events. With the counter raised, those handlers
  // return before they copy half-loaded controls into the settings.
  ++FFilling;
  LoadLayout(LayoutName, b);
  --FFilling;
}

void TDisplaySettingsWindow::CreateParams(TCreateParams& Params) {
  TEscapeForm::CreateParams(Params);
  // the Morvin window has a taskbar button of its own
  if (FModel == lmMorvin) Params.ExStyle |= WS_EX_APPWINDOW;
}

// Returns a reference into the main window's settings, so whatever ControlsToSettings writes is
// visible to the rest of the program at once, before any file is written.
TModelSettings& TDisplaySettingsWindow::ModelSettings() {
  static TModelSettings detached;  // only while no main window is bound
  if (!Main) return detached;
  TProgramSettings& s = Main->ProgramSettings();
  return FModel == lmTarvo ? s.Tarvo : (FModel == lmSelka ? s.Selka : s.Morvin);
}

// True only for changes in a visible window that is not being filled by code.
bool TDisplaySettingsWindow::TakesChanges() const { return FFilling == 0 && Visible(); }

// A series' box, panel and choice all give the same key index. The test for a null Sender matters
// because unbound controls are null too and would otherwise match it.
int TDisplaySettingsWindow::KeyOfControl(TObject* Sender) const {
  for (int32_t i = 0; i < SettingsSeriesCount; ++i)
    if (Sender && (Sender == SeriesBoxes[size_t(i)] || Sender == ColorPanels[size_t(i)] ||
                   Sender == SmoothingChoices[size_t(i)]))
      return i;
  return -1;
}

// The limit edits may be decimal or whole-number controls, depending on the layout; both are read
// as a double, and any other control or null gives 0.
double TDisplaySettingsWindow::LimitValue(skin::TkBaseSpinEdit* Edit) const {
  if (auto* d = dynamic_cast<skin::TkDecimalSpinEdit*>(Edit)) return double(d->Value());
  if (auto* s = dynamic_cast<skin::TkSpinEdit*>(Edit)) return s->Value();
  return 0;
}

// A whole-number edit rounds halves away from zero, so a stored 2.5 is shown as 3, and the next
// ControlsToSettings stores that 3.
void TDisplaySettingsWindow::SetLimitValue(skin::TkBaseSpinEdit* Edit, double Value) {
  if (auto* d = dynamic_cast<skin::TkDecimalSpinEdit*>(Edit)) d->SetValue(Value);
  else if (auto* s = dynamic_cast<skin::TkSpinEdit*>(Edit)) s->SetValue(int32_t(std::lround(Value)));
}

// The counter must stay raised to the end. A handler fired by the first control would otherwise
// call ControlsToSettings and overwrite the settings not yet shown with old control values.
void TDisplaySettingsWindow::SettingsToControls() {
  const TModelSettings& m = ModelSettings();
  ++FFilling;
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    if (skin::TkCheckBox* box = SeriesBoxes[size_t(i)]) box->SetChecked(m.Series[size_t(i)].Checked);
    if (skin::TkPanel* panel = ColorPanels[size_t(i)]) panel->SetColor(m.Series[size_t(i)].Color);
    if (skin::TkComboBox* choice = SmoothingChoices[size_t(i)])
      choice->SetItemIndex(DisplayItemIndex(m.Series[size_t(i)].SmoothingIndex, choice->Items()->Count()));
  }
  CheckBox1->SetChecked(m.FilterOn);
  kCheckBox23->SetChecked(m.Compensate1g);
  ComboBox23->SetItemIndex(DisplayItemIndex(m.AllIndex, ComboBox23->Items()->Count()));
  CheckBox4->SetChecked(m.AltOn);
  SpinEdit1->SetValue(m.AltLimit);
  CheckBox2->SetChecked(m.Acc100On);
  SetLimitValue(SpinEdit3, m.Acc100Limit);
  CheckBox3->SetChecked(m.Acc10On);
  SetLimitValue(kSpinEdit1, m.Acc10Limit);
  SpinEdit2->SetValue(m.Acc100gLimit);
  ComboBox34->SetItemIndex(DisplayItemIndex(m.SensorAcc, ComboBox34->Items()->Count()));
  ComboBox32->SetItemIndex(DisplayItemIndex(m.AxisViewMode, ComboBox32->Items()->Count()));
  --FFilling;
}

// An empty selection (-1) leaves a series' stored smoothing index alone, while for the for-all,
// sensor and axis view lists it is stored as 0. Controls a twin window lacks leave their settings
// as they were.
void TDisplaySettingsWindow::ControlsToSettings() {
  TModelSettings& m = ModelSettings();
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    if (skin::TkCheckBox* box = SeriesBoxes[size_t(i)]) m.Series[size_t(i)].Checked = box->Checked();
    if (skin::TkPanel* panel = ColorPanels[size_t(i)]) m.Series[size_t(i)].Color = panel->Color();
    if (skin::TkComboBox* choice = SmoothingChoices[size_t(i)]; choice && choice->ItemIndex() >= 0)
      m.Series[size_t(i)].SmoothingIndex = choice->ItemIndex();
  }
  m.FilterOn = CheckBox1->Checked();
  m.Compensate1g = kCheckBox23->Checked();
  m.AllIndex = std::max(0, ComboBox23->ItemIndex());
  m.AltOn = CheckBox4->Checked();
  m.AltLimit = SpinEdit1->Value();
  m.Acc100On = CheckBox2->Checked();
  m.Acc100Limit = LimitValue(SpinEdit3);
  m.Acc10On = CheckBox3->Checked();
  m.Acc10Limit = LimitValue(kSpinEdit1);
  m.Acc100gLimit = SpinEdit2->Value();
  m.SensorAcc = std::max(0, ComboBox34->ItemIndex());
  m.AxisViewMode = std::max(0, ComboBox32->ItemIndex());
}

// Takes the controls over first, so the file gets what the window shows. The Morvin window writes
// the whole program settings, including the window size noted just before; a twin writes only its
// own display settings.
void TDisplaySettingsWindow::SaveOwnSettings() {
  if (!Main) return;
  ControlsToSettings();
  TSettingsIni ini(Main->SettingsPath());
  WriteSettingsQuietly([&] {
    if (FModel == lmMorvin) {
      Main->NoteWindowSize();
      SaveAllSettings(ini, Main->ProgramSettings());
    } else {
      SaveDisplaySettingsTwin(ini, int32_t(FModel), Main->ProgramSettings());
    }
  });
}

void TDisplaySettingsWindow::SetGreyed(TWinControl* Control, bool Greyed) {
  if (!Control) return;
  Control->SetEnabled(!Greyed);
  Control->Font()->SetColor(Greyed ? TColor(0xC0C0C0) : clBlack);
}

// With the filter off, the for-all list, the series choices and the altitude limit are all greyed.
// With a for-all entry above index 0, only the for-all list stays usable, since it overrides the
// single choices.
void TDisplaySettingsWindow::UpdateFilterControls() {
  const bool filter = CheckBox1->Checked();
  const bool forAll = filter && ComboBox23->ItemIndex() > 0;
  for (skin::TkComboBox* choice : SmoothingChoices) SetGreyed(choice, !filter || forAll);
  SetGreyed(SpinEdit1, !filter || forAll);
  SetGreyed(ComboBox23, !filter);
}

// Used by the twin windows. Here the altitude limit follows its own switch, CheckBox4, whereas in
// the Morvin window UpdateFilterControls decides on it.
void TDisplaySettingsWindow::EnableLimitEdits() {
  SpinEdit3->SetEnabled(CheckBox2->Checked());
  kSpinEdit1->SetEnabled(CheckBox3->Checked());
  SpinEdit1->SetEnabled(CheckBox4->Checked());
}

void TDisplaySettingsWindow::FormShow(TObject*) {
  // The controls must be filled first, because the enabling below is worked out from their checked
  // states and selections.
  SettingsToControls();
  SetBounds((Screen->WorkAreaWidth() - Width()) / 2, (Screen->WorkAreaHeight() - Height()) / 2, Width(), Height());
  if (FModel == lmMorvin) {
    UpdateFilterControls();
    if (SeriesBoxes[3] && SeriesBoxes[3]->CanFocus()) SeriesBoxes[3]->SetFocus();  // kCheckBox4
  } else {
    EnableLimitEdits();
  }
}

// Pushes visibility and colour to every listed chart series, after taking the controls over so
// that the chart and the settings agree.
void TDisplaySettingsWindow::ApplySeriesFromWindow() {
  if (!Main) return;
  ControlsToSettings();
  const TModelSettings& m = ModelSettings();
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    const TSettingsSeriesKey& key = SettingsSeriesKey(i);
    TLineSeries* series = Main->MainChart().Series(key.Series);
    if (Twin() && !key.Twin) {
      // no such curve in a twin's log; the power voltage is left as it is
      if (key.Series != lsPowerVoltage) {
        series->SetActive(false);
        series->SetSeriesColor(255);
      }
      continue;
    }
    series->SetActive(m.Series[size_t(i)].Checked);
    series->SetSeriesColor(m.Series[size_t(i)].Color);
  }
}

// A kind counts as shown when at least one of its series is ticked: power voltage alone keeps the
// voltage axis. The slots are derived from that before they are saved, so the file holds the new
// arrangement. For a twin only the axes are written here; its display settings are saved by
// kButton1Click.
void TDisplaySettingsWindow::ApplyChartSettings() {
  if (!Main) return;
  ApplySeriesFromWindow();
  Main->MainChart().FitToData();
  Close();
  std::array<bool, AxisKindCount> shown{};
  const TModelSettings& m = ModelSettings();
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    if (!SeriesBoxes[size_t(i)] || (Twin() && !SettingsSeriesKey(i).Twin)) continue;
    const int32_t kind = DisplayKindOfSeries(SettingsSeriesKey(i).Series);
    if (kind >= 0 && m.Series[size_t(i)].Checked) shown[size_t(kind)] = true;
  }
  Main->MainChart().AxisSlots.DeriveAxisSlots(shown, Twin());
  TSettingsIni ini(Main->SettingsPath());
  WriteSettingsQuietly([&] {
    if (FModel == lmMorvin) {
      Main->NoteWindowSize();
      SaveAllSettings(ini, Main->ProgramSettings());
    }
    Main->MainChart().AxisSlots.SaveAxisSlots(ini, AxisSectionOfModel(int32_t(FModel)));
  });
}

// Reloads only when a log is loaded, its file name is known and the settings changed since
// loading; otherwise the window just closes, after a twin has saved its settings.
void TDisplaySettingsWindow::kButton1Click(TObject*) {
  if (!Main) {
    Close();
    return;
  }
  ControlsToSettings();
  // The window's settings, the axes and the log opened again with them: one write of settings.ini.
  TSettingsBatch batch;
  const bool reload = Main->LoadedLog().LogLoaded && Main->DisplaySettingsChangedSinceLoad() && !Main->LastLogFile().empty();
  if (!reload) {
    if (Twin()) SaveOwnSettings();
    Close();
    return;
  }
  ApplyChartSettings();
  if (Twin()) {
    SaveOwnSettings();
    TSettingsIni ini(Main->SettingsPath());
    // Reads back the axis section that ApplyChartSettings has written. Before that call it would
    // bring the previous slots back over the derived ones, and FitSlotAxes must follow because it
    // works on the final slots.
    Main->MainChart().AxisSlots.LoadAxisSlots(ini, AxisSectionOfModel(int32_t(FModel)));
  }
  Main->MainChart().FitSlotAxes();
  // the loader sees the changed flag: the current file comes again, the markers stay
  Main->ReloadLog();
}

// The panel itself holds the chosen colour and ControlsToSettings picks it up from there. The
// chart series gets it later, from SeriesBoxClick or ApplySeriesFromWindow.
void TDisplaySettingsWindow::ColorPanelClick(TObject* Sender) {
  auto* panel = dynamic_cast<skin::TkPanel*>(Sender);
  if (!panel) return;
  TColor colour = panel->Color();
  if (ExecuteColorDialog && ExecuteColorDialog(colour)) panel->SetColor(colour);
  if (Main) Main->NoteDisplaySettingsChanged();
  ControlsToSettings();
}

// Works on the whole axis group of the clicked box, since an axis is needed as long as one series
// of the group is shown. If a sixth kind is asked for while five hold slots, CheckAxis refuses,
// and the box is cleared and the group pushed to the chart again. A further series of a kind that
// already has its axis is not refused.
void TDisplaySettingsWindow::SeriesBoxClick(TObject* Sender) {
  if (FFilling || !Main) return;
  const int key = KeyOfControl(Sender);
  if (key < 0) return;
  Main->NoteDisplaySettingsChanged();
  const int32_t kind = DisplayKindOfSeries(SettingsSeriesKey(key).Series);
  bool shown = false;
  // Sends every box of the group to the chart and recomputes shown from scratch, so the second run
  // after a refusal also hides the series that the first run made visible.
  auto pushGroup = [&] {
    shown = false;
    for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
      skin::TkCheckBox* box = SeriesBoxes[size_t(i)];
      if (!box || DisplayKindOfSeries(SettingsSeriesKey(i).Series) != kind) continue;
      TLineSeries* series = Main->MainChart().Series(SettingsSeriesKey(i).Series);
      series->SetActive(box->Checked());
      series->SetSeriesColor(ColorPanels[size_t(i)]->Color());
      shown = shown || box->Checked();
    }
  };
  pushGroup();
  if (!Main->MainChart().AxisSlots.CheckAxis(kind, shown)) {
    if (ShowWarning) ShowWarning(AllAxesTakenText);
    // Clearing the box can fire this handler again; the raised counter makes that inner call
    // return at once.
    ++FFilling;
    SeriesBoxes[size_t(key)]->SetChecked(false);
    --FFilling;
    pushGroup();
  }
  // Copied only now, so that a refused series is stored as unticked.
  ControlsToSettings();
  Main->MainChart().LayoutSlotAxes();
  Main->MainChart().Repaint();
}

// The choice is stored, marked as a change for the loaded log and written to the file straight
// away, in all three models.
void TDisplaySettingsWindow::SmoothingChange(TObject*) {
  if (!TakesChanges()) return;
  ControlsToSettings();
  if (Main) Main->NoteDisplaySettingsChanged();
  SaveOwnSettings();
}

// Twin windows only keep the choice in memory until a later save; the Morvin window also updates
// the greying, because the for-all entry decides which single choices are usable, and writes the
// file.
void TDisplaySettingsWindow::AllSmoothingChange(TObject*) {
  if (FFilling) return;
  ControlsToSettings();
  if (FModel != lmMorvin) return;
  UpdateFilterControls();
  SaveOwnSettings();
}

// Handles the limit switches of the twin windows: the change is marked and the matching edits are
// enabled or disabled. In the Morvin window only the stored values are updated.
void TDisplaySettingsWindow::LimitSwitchClick(TObject*) {
  if (FFilling) return;
  ControlsToSettings();
  if (FModel == lmMorvin) return;
  if (Main) Main->NoteDisplaySettingsChanged();
  EnableLimitEdits();
}

// The value is always copied to the settings first; the tests below decide only whether it counts
// as a change that calls for reloading the log. For Selka every edit counts, for Morvin only one
// made while the window is visible.
void TDisplaySettingsWindow::SpinEditChange(TObject* Sender) {
  if (FFilling) return;
  ControlsToSettings();
  // the Tarvo window counts only the altitude and high-g limits as a change
  if (FModel == lmTarvo && Sender != SpinEdit1 && Sender != SpinEdit2) return;
  if (FModel == lmMorvin && !TakesChanges()) return;
  if (Main) Main->NoteDisplaySettingsChanged();
}

// An altitude limit left blank in the Morvin window becomes 3 when the edit is left, and the
// settings are updated with it.
void TDisplaySettingsWindow::SpinEditExit(TObject*) {
  if (FModel == lmMorvin && SpinEdit1->Text().empty()) {
    SpinEdit1->SetValue(3);
    ControlsToSettings();
  }
}

// Copies the controls in every model, even when the result is false; true means that a visible
// Morvin window should go on to save and mark the change.
bool TDisplaySettingsWindow::TakeMorvinSetting() {
  if (FFilling) return false;
  ControlsToSettings();
  return FModel == lmMorvin && TakesChanges();
}

void TDisplaySettingsWindow::OtherSettingClick(TObject*) {
  if (!TakeMorvinSetting()) return;
  // The filter switch arrives here too, so the dependent controls are greyed or released before
  // saving.
  UpdateFilterControls();
  SaveOwnSettings();
  if (Main) Main->NoteDisplaySettingsChanged();
}

// Same steps as OtherSettingClick, except that the greying is left as it is.
void TDisplaySettingsWindow::OtherSettingChange(TObject*) {
  if (!TakeMorvinSetting()) return;
  if (Main) Main->NoteDisplaySettingsChanged();
  SaveOwnSettings();
}

// The three windows differ only in the layout they load and the model they pass on; every
// difference in behaviour follows from FModel in the base class.
TForm2::TForm2(TComponent* AOwner) : TDisplaySettingsWindow(AOwner, "TForm2", lmMorvin) {}
TFormGrpTarvo::TFormGrpTarvo(TComponent* AOwner) : TDisplaySettingsWindow(AOwner, "TFormGrpTarvo", lmTarvo) {}
TFormGrpSelka::TFormGrpSelka(TComponent* AOwner) : TDisplaySettingsWindow(AOwner, "TFormGrpSelka", lmSelka) {}
