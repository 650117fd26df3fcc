/*
 * Runs the check boxes and colour panels that choose which flight events appear as lines on the
 * chart, for two windows built from one class. Each window loads its controls from a layout, fills
 * them from the settings and binds them into a global table indexed by event code. Snapshot,
 * restore, uncheck and the ten-marker limit work through that table, so they act on the window
 * bound last, while drawing looks up the window of the log's model. Settings must be loaded before
 * binding, and binding must precede a snapshot.
 */
#include "viewer/marker_windows.h"

#include <algorithm>
#include <vector>

#include "classlib/dialogs.h"
#include "classlib/streaming.h"
#include "controller/windows/balloons.h"
#include "viewer/event_list.h"

std::array<TEventMarkerEntry, EventMarkerCodes> EventMarkerTable{};
std::array<uint8_t, EventMarkerCodes> MarkerLockStates{};
std::array<TMarkerBackupEntry, EventMarkerCodes> MarkerSelectionBackup{};

namespace {

// The marker of each event code (index code - 1) in the Selka window; the Tarvo window has
// no markers for the main parachute's events.
constexpr std::array<int32_t, EventMarkerCodes> SelkaMarkerOfCode = {1,  4,  6,  5,  8,  2,  9,  12, 13, 16, 3,
                                                                     10, 11, 14, 15, 17, 18, 7,  19, 20, 21};
// Set while code, not the user, changes marker boxes: their click handler then does nothing.
int MarkerBoxesBeingSet = 0;

// Scope guard around code that sets boxes. It counts instead of setting a flag, so guarded scopes
// can nest and clicks count again only when the outermost one ends.
struct TMarkerBoxesSetting {
  TMarkerBoxesSetting() { ++MarkerBoxesBeingSet; }
  ~TMarkerBoxesSetting() { --MarkerBoxesBeingSet; }
};

// The marker windows that exist, for the loader's steps.
std::vector<TMarkerWindow*>& LiveMarkerWindows() {
  // Bare pointers, not owned: the constructor adds a window and the destructor takes it out, so a
  // stored pointer does not outlive its window.
  static std::vector<TMarkerWindow*> windows;
  return windows;
}

int32_t MarkerWindowModelNumber(TLogModel Model) { return int32_t(Model); }

}  // namespace

// Marker numbers follow the window layout, not the event codes: code 3 is marker 6 in both
// windows, while code 8 is marker 12 in the Selka window and 0 in the Tarvo one. A code out of
// range also gives 0.
int32_t MarkerOfEventCode(TLogModel Model, int32_t Code) {
  if (Code < 1 || Code > EventMarkerCodes) return 0;
  const int32_t n = SelkaMarkerOfCode[size_t(Code - 1)];
  if (Model == lmTarvo && ((n >= 12 && n <= 15) || n == 19)) return 0;
  return n;
}

// Reads the controls in EventMarkerTable, so it records the window bound last. A missing box
// counts as unchecked and a missing panel as colour 0.
void SnapshotMarkerSelection() {
  for (size_t i = 0; i < EventMarkerTable.size(); ++i) {
    const TEventMarkerEntry& e = EventMarkerTable[i];
    MarkerSelectionBackup[i].Checked = e.Box && e.Box->Checked();
    MarkerSelectionBackup[i].Color = e.Panel ? e.Panel->Color() : 0;
  }
}

// Writes the backup into the controls bound now, so the same window has to be bound as when the
// snapshot was taken. The guard keeps these changes from counting as user clicks.
void RestoreMarkerSelection() {
  TMarkerBoxesSetting setting;
  for (size_t i = 0; i < EventMarkerTable.size(); ++i) {
    const TEventMarkerEntry& e = EventMarkerTable[i];
    if (e.Box) e.Box->SetChecked(MarkerSelectionBackup[i].Checked != 0);
    if (e.Panel) e.Panel->SetColor(MarkerSelectionBackup[i].Color);
  }
}

void UncheckAllMarkers() {
  TMarkerBoxesSetting setting;
  for (const TEventMarkerEntry& e : EventMarkerTable)
    if (e.Box) e.Box->SetChecked(false);
}

TEventMarkerChoice ChosenEventMarkers(TLogModel Model) {
  // The table follows the window shown last, which need not be the one of the log on the
  // chart (and at the start it is the Tarvo window's): a log is drawn with its own model's
  // choice, as saved and as that window's boxes show it.
  const std::vector<TMarkerWindow*>& live = LiveMarkerWindows();
  const auto own = std::find_if(live.begin(), live.end(), [&](TMarkerWindow* w) { return w->Model() == Model; });
  TEventMarkerChoice choice;
  for (int32_t code = 1; code <= EventMarkerCodes; ++code) {
    // Without a live window of this model the shared table is used. The entry is copied, since
    // EntryOfCode returns a temporary.
    const TEventMarkerEntry e = own != live.end() ? (*own)->EntryOfCode(code) : EventMarkerTable[size_t(code - 1)];
    // A checked box without a panel is still drawn, in black. Unchecked codes get no entry in the
    // result.
    if (e.Box && e.Box->Checked()) choice[code] = e.Panel ? e.Panel->Color() : clBlack;
  }
  return choice;
}

void DrawEventMarkers(TViewerHost& Main, bool Legend) {
  Main.MainChart().ShowEventMarkers(ChosenEventMarkers(Main.LoadedLog().LogModel));
  NameEventMarkers(Main, Legend);
}

void NameEventMarkers(TViewerHost& Main, bool Legend) {
  // The list in the right panel and the legend on the chart name exactly the lines drawn: a
  // redraw that draws other lines (another log, another marker window's choice) writes them
  // anew, with or without Legend.
  std::vector<std::pair<std::string, TColor>> rows;
  // With no log loaded the empty rows are still passed on, so names from an earlier log do not
  // stay in the list. The same happens below when the marker view option is off.
  if (!Main.LoadedLog().LogLoaded) {
    Main.ShowMarkerRows(rows);
    return;
  }
  if (Main.ProgramSettings().View.ViewMarker)
    for (const TEventMarker& m : Main.MainChart().EventMarkers()) rows.emplace_back(" " + EventText(m.Code), m.Colour);
  if (Legend) Main.ClearMarkerList();
  Main.ShowMarkerRows(rows);
}

TMarkerWindow::TMarkerWindow(TComponent* AOwner, const std::string& LayoutName, TLogModel Model)
    : TEscapeForm(AOwner), FModel(Model) {
  // Stays null when there is no application object or its main form is not a TViewerHost; the
  // methods test Main before they use it.
  Main = dynamic_cast<TViewerHost*>(Application ? Application->MainForm() : nullptr);
  // Returns false on a missing or cancelled dialog and leaves Colour as it was; only an accepted
  // dialog changes it.
  ExecuteColorDialog = [this](TColor& Colour) {
    if (!ColorDialog1) return false;
    ColorDialog1->Color = Colour;
    if (!ColorDialog1->Execute()) return false;
    Colour = ColorDialog1->Color;
    return true;
  };
  AskUser = [](const std::string& Text, const std::string& Caption, UINT Flags) {
    return Application->MessageBox(Text, Caption, Flags);
  };
  RegisterCommonControls();
  TLayoutBindings b;
  for (int32_t code = 1; code <= EventMarkerCodes; ++code) {
    // Only markers this window has are bound. The others keep null slots, which is why later loops
    // over the marker numbers test each pointer.
    const int32_t n = MarkerOfEventCode(Model, code);
    if (n == 0) continue;
    b.Field("MarkerText" + std::to_string(n), MarkerTexts[size_t(n)]);
    b.Field("ColorPanel" + std::to_string(n), ColorPanels[size_t(n)]);
  }
  skin::TkCheckBox* nullBox = nullptr;
  skin::TkPanel* nullPanel = nullptr;
  if (Model == lmTarvo) b.Field("MarkerTextNull", nullBox).Field("ColorPanelNull", nullPanel);
  b.Field("Button1", Button1).Field("Button2", Button2).Field("Button3", Button3);
  b.Field("ScrollBox1", ScrollBox1).Field("Memo1", Memo1).Field("Timer1", Timer1).Field("ColorDialog1", ColorDialog1);
  b.On("FormShow", this, &TMarkerWindow::FormShow)
      .On("FormClose", this, &TMarkerWindow::FormClose)
      .On("FormResize", this, &TMarkerWindow::FormResize)
      .On("FormMouseWheel", this, &TMarkerWindow::FormMouseWheel)
      .On("MarkerClick", this, &TMarkerWindow::MarkerClick)
      .On("ColorPanelClick", this, &TMarkerWindow::ColorPanelClick)
      .On("Button1Click", this, &TMarkerWindow::Button1Click)
      .On("Button2Click", this, &TMarkerWindow::Button2Click)
      .On("Button3Click", this, &TMarkerWindow::Button3Click)
      .On("Timer1Timer", this, &TMarkerWindow::Timer1Timer);
  {
    // Setting up the boxes from the layout must not pass for a user's choice, so the guard covers
    // the load.
    TMarkerBoxesSetting setting;
    LoadLayout(LayoutName, b);
  }
  // the Tarvo window's stand-in for the events it has no marker for
  if (nullBox) MarkerTexts[0] = nullBox;
  if (nullPanel) ColorPanels[0] = nullPanel;
  // Escape leaves as "Выйти" does, asking about changed markers first
  if (Button1) Button1->SetCancel(true);
  // Collects the labels once by name, so the settings view can address them by strings such as
  // "Label6Unit". It has to follow LoadLayout, which creates them.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* label = dynamic_cast<skin::TkLabel*>(Components(i))) FLabels[label->Name()] = label;
  LiveMarkerWindows().push_back(this);
}

TMarkerWindow::~TMarkerWindow() {
  auto& live = LiveMarkerWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  for (TEventMarkerEntry& e : EventMarkerTable)
    for (int n = 0; n <= EventMarkerCodes; ++n)
      if (e.Box == MarkerTexts[size_t(n)] || e.Panel == ColorPanels[size_t(n)]) e = TEventMarkerEntry();
}

void TMarkerWindow::CreateParams(TCreateParams& Params) {
  TEscapeForm::CreateParams(Params);
  // the Selka window has a taskbar button of its own
  if (FModel == lmSelka) Params.ExStyle |= WS_EX_APPWINDOW;
}

skin::TkLabel* TMarkerWindow::ViewLabel(const std::string& Name) const {
  auto it = FLabels.find(Name);
  return it == FLabels.end() ? nullptr : it->second;
}

TEventMarkerEntry TMarkerWindow::EntryOfCode(int32_t Code) const {
  const int32_t n = MarkerOfEventCode(FModel, Code);
  return {ColorPanels[size_t(n)], MarkerTexts[size_t(n)]};
}

// Replaces the whole shared table, so snapshot, restore and the marker count switch to this
// window. The Selka window also records its checks here, which MarkerClick later uses to undo
// clicks, so the boxes must already hold the loaded choice.
void TMarkerWindow::BindMarkerControls() {
  for (int32_t code = 1; code <= EventMarkerCodes; ++code) {
    TEventMarkerEntry& e = EventMarkerTable[size_t(code - 1)];
    e = EntryOfCode(code);
    if (FModel == lmSelka) MarkerLockStates[size_t(code - 1)] = e.Box && e.Box->Checked();
  }
}

void TMarkerWindow::LoadMarkerSettings() {
  if (!Main) return;
  TMarkerBoxesSetting setting;
  for (int n = 1; n <= EventMarkerCodes; ++n) {
    // a marker the section does not keep shows its standard colour
    if (ColorPanels[size_t(n)]) ColorPanels[size_t(n)]->SetColor(DefaultMarkerColor(n));
    const TMarkerChoice* choice = nullptr;
    // The two settings arrays are indexed differently: Selka marker n is at n - 1, Tarvo marker n
    // at n. Selka marker 21 has no saved choice, so it keeps its standard colour and its box is
    // left alone.
    if (FModel == lmSelka && n <= 20) choice = &Main->ProgramSettings().SelkaMarkers[size_t(n - 1)];
    if (FModel == lmTarvo &&
        std::find(TarvoMarkerNumbers.begin(), TarvoMarkerNumbers.end(), n) != TarvoMarkerNumbers.end())
      choice = &Main->ProgramSettings().TarvoMarkers[size_t(n)];
    if (!choice) continue;
    if (MarkerTexts[size_t(n)]) MarkerTexts[size_t(n)]->SetChecked(choice->Selected);
    if (ColorPanels[size_t(n)]) ColorPanels[size_t(n)]->SetColor(choice->Color);
  }
}

// Copies the controls into the settings record first, because the ini writers take their values
// from that record. The indexing must match LoadMarkerSettings.
void TMarkerWindow::SaveMarkerSettings() {
  if (!Main) return;
  for (int n = 1; n <= EventMarkerCodes; ++n) {
    TMarkerChoice* choice = nullptr;
    if (FModel == lmSelka && n <= 20) choice = &Main->ProgramSettings().SelkaMarkers[size_t(n - 1)];
    if (FModel == lmTarvo &&
        std::find(TarvoMarkerNumbers.begin(), TarvoMarkerNumbers.end(), n) != TarvoMarkerNumbers.end())
      choice = &Main->ProgramSettings().TarvoMarkers[size_t(n)];
    if (!choice) continue;
    if (MarkerTexts[size_t(n)]) choice->Selected = MarkerTexts[size_t(n)]->Checked();
    if (ColorPanels[size_t(n)]) choice->Color = ColorPanels[size_t(n)]->Color();
  }
  TSettingsIni ini(Main->SettingsPath());
  WriteSettingsQuietly([&] {
    if (FModel == lmSelka)
      WriteSelkaMarkers(ini, Main->ProgramSettings());
    else
      WriteTarvoMarkers(ini, Main->ProgramSettings());
  });
}

// Puts the unit 3 pixels after the value: a value at 100 that is 40 wide puts it at 143. Call it
// after the caption is set, since the width may depend on the text.
void TMarkerWindow::PlaceUnit(const std::string& ValueLabel) {
  skin::TkLabel* value = ViewLabel(ValueLabel);
  skin::TkLabel* unit = ViewLabel(ValueLabel + "Unit");
  if (value && unit) unit->SetLeft(value->Left() + value->Width() + 3);
}

// Names without a label in this window are skipped. The marker fields are optional: an empty one
// leaves that state of the box unchanged, so a view can alter one property without resetting the
// others.
void TMarkerWindow::ApplyLogSettingsView(const TLogSettingsView& View) {
  for (const auto& [name, text] : View.Values) {
    if (skin::TkLabel* label = ViewLabel(name)) label->SetCaption(text);
    PlaceUnit(name);
  }
  for (const auto& [name, enabled] : View.Enabled)
    for (const char* suffix : {"", "Title", "Unit"})
      if (skin::TkLabel* label = ViewLabel(name + suffix)) label->SetEnabled(enabled);
  for (const auto& [name, text] : View.StateLabels)
    if (skin::TkLabel* label = ViewLabel(name)) label->SetCaption(text);
  TMarkerBoxesSetting setting;
  for (int n = 1; n <= EventMarkerCodes; ++n) {
    skin::TkCheckBox* box = MarkerTexts[size_t(n)];
    if (!box) continue;
    if (const auto& e = View.MarkerEnabled[size_t(n)]) {
      box->SetEnabled(*e);
      if (ColorPanels[size_t(n)]) ColorPanels[size_t(n)]->SetEnabled(*e);
    }
    if (const auto& c = View.MarkerChecked[size_t(n)]) box->SetChecked(*c);
    if (const auto& r = View.MarkerReadOnly[size_t(n)]) box->SetReadOnly(*r);
  }
}

void TMarkerWindow::ClearLogSettingsView() {
  ApplyLogSettingsView(FModel == lmSelka ? ClearLogSettingsViewSelka() : ClearLogSettingsViewTarvo());
}

// The header is decoded by the window's own model, so the caller must pass one from a log of that
// model; ShowLogSettingsViews filters for this.
void TMarkerWindow::ShowLogSettings(const uint8_t* Header) {
  ApplyLogSettingsView(FModel == lmSelka ? ShowLogSettingsSelka(Header) : ShowLogSettingsTarvo(Header));
}

void TMarkerWindow::FormShow(TObject*) {
  SetBounds((Screen->WorkAreaWidth() - Width()) / 2, (Screen->WorkAreaHeight() - Height()) / 2, Width(), Height());
  if (ScrollBox1) ScrollBox1->VertScrollBar()->SetPosition(0);
  // Another window may have been bound since, so this one is bound again on each show, before the
  // snapshot reads the table.
  BindMarkerControls();
  MarkerWindowReady = true;
  // both windows leave through "Выйти" with its restore: each takes the snapshot of its own markers
  SnapshotMarkerSelection();
  // the Selka settings window leaves its balloons 5 s; the refusals here stand for 2 s
  if (FModel == lmSelka)
    if (TTimer* t = ctlwin::Balloons().Timer()) t->SetInterval(2000);
  // Without a loaded log the timer brings up the request to open one, after this handler has
  // returned.
  if (!Main || !Main->LoadedLog().LogLoaded) Timer1->SetEnabled(true);
}

void TMarkerWindow::FormClose(TObject*, TCloseAction&) {
  if (FModel == lmTarvo) MarkerWindowReady = false;
}

void TMarkerWindow::FormResize(TObject*) {
  // The width is fixed and only the height can vary. The test keeps a resize raised by SetWidth
  // from setting it again.
  if (Width() != 860) SetWidth(860);
  const int h = Height();
  // The buttons keep their distance from the bottom edge: at height 600 their top is 533 in the
  // Tarvo window and 530 in the Selka one.
  const int buttonsTop = h - (FModel == lmTarvo ? 67 : 70);
  for (skin::TkButton* b : {Button1, Button2, Button3})
    if (b) b->SetTop(buttonsTop);
  if (ScrollBox1) ScrollBox1->SetHeight(h - 80);
  if (Memo1) Memo1->SetHeight(h - (FModel == lmTarvo ? 82 : 80));
  MarkerSelectionChanged = false;
}

void TMarkerWindow::FormMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
  if (!ScrollBox1) return;
  // One wheel notch is 120 units and scrolls 15 pixels. A delta of -240 gives -2 notches and moves
  // the position down by 30; a delta smaller than one notch gives 0.
  const int notches = WheelDelta / 120;
  ScrollBox1->VertScrollBar()->SetPosition(ScrollBox1->VertScrollBar()->Position() - 15 * notches);
  Handled = true;
}

// Without a loaded log of this window's model a click is undone and a balloon explains why. With
// one, the click stands unless it would make an eleventh checked marker, and the apply button is
// enabled.
void TMarkerWindow::MarkerClick(TObject* Sender) {
  if (MarkerBoxesBeingSet) return;
  auto* box = dynamic_cast<skin::TkCheckBox*>(Sender);
  if (!box) return;
  MarkerSelectionChanged = true;
  if (!MarkerWindowReady) return;
  const TPoint corner = box->ClientToScreen(TPoint(0, 0));
  const bool ownLog = Main && Main->LoadedLog().LogLoaded && Main->LoadedLog().LogModel == FModel;
  if (!ownLog) {
    int32_t code = 0;
    for (int32_t c = 1; c <= EventMarkerCodes && !code; ++c)
      if (MarkerOfEventCode(FModel, c) != 0 && MarkerTexts[size_t(MarkerOfEventCode(FModel, c))] == box) code = c;
    const bool locked = code ? MarkerLockStates[size_t(code - 1)] != 0 : false;
    if (box->Checked() != locked) {
      {
        TMarkerBoxesSetting setting;
        box->SetChecked(locked);
      }
      ctlwin::ShowInfoBalloonAt(corner.X - 120, corner.Y + 20, MarkersNeedLogText);
    }
    return;
  }
  if (box->Checked()) {
    int checked = 0;
    // The clicked box is already checked and so counts itself: ten pass, and the eleventh makes
    // the count 11 and is unchecked again.
    for (const TEventMarkerEntry& e : EventMarkerTable)
      if (e.Box && e.Box->Checked()) ++checked;
    if (checked > 10) {
      ctlwin::ShowFieldHint(box, corner.X - 120, corner.Y + 22, TooManyMarkersText);
      TMarkerBoxesSetting setting;
      box->SetChecked(false);
    }
  }
  Button2->SetEnabled(true);
}

void TMarkerWindow::ColorPanelClick(TObject* Sender) {
  auto* panel = dynamic_cast<skin::TkPanel*>(Sender);
  if (!panel) return;
  TColor colour = panel->Color();
  if (!ExecuteColorDialog || !ExecuteColorDialog(colour)) return;
  panel->SetColor(colour);
  // a new colour is applied like a new choice
  MarkerSelectionChanged = true;
  Button2->SetEnabled(true);
}

// The leaving path's version of apply: the caller takes the snapshot and disables the button
// itself.
void TMarkerWindow::ApplyAndRedraw() {
  SaveMarkerSettings();
  if (!Main) return;
  Main->ClearMarkerList();
  DrawEventMarkers(*Main, true);
  Main->MainChart().Repaint();
}

void TMarkerWindow::Button2Click(TObject*) { ApplyMarkerChoice(); }

void TMarkerWindow::ApplyMarkerChoice() {
  MarkerSelectionChanged = false;
  SaveMarkerSettings();
  if (Main) Main->ClearMarkerList();
  // From here on the new choice is what a later restore returns to.
  SnapshotMarkerSelection();
  if (Main) {
    DrawEventMarkers(*Main, true);
    Main->MainChart().Repaint();
  }
  Button2->SetEnabled(false);
}

void TMarkerWindow::Button3Click(TObject*) {
  // Any answer but yes, or no dialog function at all, leaves the markers as they are.
  if (!AskUser || AskUser("Вы уверены что хотите удалить маркеры?", "Подтвердите действие",
                          MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return;
  MarkerSelectionChanged = false;
  UncheckAllMarkers();
  if (!Main) return;
  // the lines of a log of this window's model go; a log of the other model keeps its own
  DrawEventMarkers(*Main, false);
  Main->MainChart().Repaint();
}

void TMarkerWindow::Button1Click(TObject*) {
  // Yes applies the pending changes and makes them the new snapshot; any other answer puts back
  // the last one. The flag is cleared before asking, and the window closes either way.
  if (MarkerSelectionChanged) {
    MarkerSelectionChanged = false;
    if (AskUser && AskUser("Применить изминения?", "Вопрос", MB_YESNO | MB_ICONINFORMATION) == IDYES) {
      ApplyAndRedraw();
      SnapshotMarkerSelection();
      Button2->SetEnabled(false);
    } else {
      RestoreMarkerSelection();
    }
  }
  Close();
}

void TMarkerWindow::Timer1Timer(TObject*) {
  // Stopped before the message opens, because timer ticks still arrive while a modal box is up and
  // would open more of them.
  Timer1->SetEnabled(false);
  if (AskUser) AskUser(OpenLogFirstText, "Информация", MB_OK | MB_ICONINFORMATION);
}

TForm4::TForm4(TComponent* AOwner) : TMarkerWindow(AOwner, "TForm4", lmSelka) {}
TForm22::TForm22(TComponent* AOwner) : TMarkerWindow(AOwner, "TForm22", lmTarvo) {}

void ClearLogSettingsViews() {
  for (TMarkerWindow* w : LiveMarkerWindows()) w->ClearLogSettingsView();
}

void ShowLogSettingsViews(TLogModel Model, const uint8_t* Header) {
  for (TMarkerWindow* w : LiveMarkerWindows())
    if (w->Model() == Model) w->ShowLogSettings(Header);
}

// The main window's show: both windows' choices read, then bound, the Selka window first and
// the Tarvo window last (its controls then feed the chart's markers).
void PrepareMarkerWindows() {
  // Sorting a copy leaves the live list in creation order. The order is by descending model
  // number, and windows of equal model keep their relative order.
  std::vector<TMarkerWindow*> windows = LiveMarkerWindows();
  std::stable_sort(windows.begin(), windows.end(),
                   [](TMarkerWindow* a, TMarkerWindow* b) { return MarkerWindowModelNumber(a->Model()) > MarkerWindowModelNumber(b->Model()); });
  // Loading comes first so that binding records the saved checks as lock states, not the layout's.
  for (TMarkerWindow* w : windows) w->LoadMarkerSettings();
  for (TMarkerWindow* w : windows) w->BindMarkerControls();
}
