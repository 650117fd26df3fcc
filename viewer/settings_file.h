#pragma once
// The viewer's own settings file, settings.ini beside the executable: the display settings
// of the three controller models, view options, line widths, event-marker choices and the
// main window's size, with every key's default. Windows bind their controls to these records.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "chart/chart_types.h"
#include "classlib/inifiles.h"
#include "viewer/display_settings.h"
#include "viewer/log_series.h"

class TCustomIniFile;

// The 23 series keys in file order; the Tarvo and Selka sections use the 16 with Twin set.
struct TSettingsSeriesKey {
  const char* Suffix;  // "Kren" ... "AccSpeed"
  TLogSeriesIndex Series;  // the chart series
  bool Twin;           // also in the Tarvo and Selka sections
  TColor DefaultColor;
  bool DefaultChecked;
};
inline constexpr int32_t SettingsSeriesCount = 23;
const TSettingsSeriesKey& SettingsSeriesKey(int32_t i);

struct TSeriesDisplay {
  TColor Color = 0;
  bool Checked = false;
  int32_t SmoothingIndex = 0;  // item index of the smoothing choice, 0 = "-"
};

// What one display-settings window holds.
struct TModelSettings {
  std::array<TSeriesDisplay, SettingsSeriesCount> Series{};  // in key order
  bool FilterOn = true;
  bool Compensate1g = false;
  int32_t AllIndex = 0;
  int32_t AltLimit = 20;
  double Acc100Limit = 5;  // integer in the Morvin section, real in the twins'
  double Acc10Limit = 5;
  int32_t Acc100gLimit = 5;
  bool Acc100On = true;
  bool Acc10On = true;
  bool AltOn = true;
  // The window's own sensor and axis-mode controls; the three windows share the keys
  // ("Other" setSensorAcc, "CustomAxisAlt" caTypeView), the last writer wins.
  int32_t SensorAcc = 0;     // 0 the +-16 g sensor, 1 the high-g sensor
  int32_t AxisViewMode = 0;  // 0 common zero, 1 whole height
  TModelSettings();  // every key's default
};

struct TViewOptions {
  bool ViewMarker = true;
  bool ViewWndResult = false;
  bool ViewListMarker = false;
  bool ViewListListGraphics = true;
  bool ZeroMarker = false;
};

struct TMarkerChoice {
  TColor Color = 0;
  bool Selected = false;
};

// Marker numbers of the Tarvo marker section, in file order.
inline constexpr std::array<int32_t, 16> TarvoMarkerNumbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 20, 21};
TColor DefaultMarkerColor(int32_t Number);  // 1..21

// The smoothing choices of the windows by item index: per series "-", "2", ..., "128";
// the "for all" list also has "1" ("-", "1", "2", ..., "128").
const char* SmoothingChoiceText(int32_t Index);
const char* AllSmoothingChoiceText(int32_t Index);

struct TProgramSettings {
  TModelSettings Morvin, Tarvo, Selka;
  bool ActiveSkin = false;  // "AvtiveSkin": read and written back, no other effect
  bool WndSize = false;
  TViewOptions View;
  std::array<int32_t, 3> LineWidths{2, 2, 2};
  std::array<TMarkerChoice, 21> SelkaMarkers{};  // index n - 1 for marker n = 1..20
  std::array<TMarkerChoice, 22> TarvoMarkers{};  // index n for the numbers above
  int32_t FormWidth = 0, FormHeight = 0;
  TProgramSettings();
};

// The path of settings.ini the program uses (see ChooseSettingsPath).
std::string SettingsIniPath();
// settings.ini beside the program when the program's folder takes files; otherwise (an
// installed program) ConfigHome/orvalin/settings.ini, which starts as a copy of the program's
// own file when there is one. ProgramFolder ends with a separator.
std::string ChooseSettingsPath(const std::string& ProgramFolder, const std::string& ConfigHome);
// The same with the answer to whether the program's folder takes files already known.
std::string ChooseSettingsPath(const std::string& ProgramFolder, const std::string& ConfigHome,
                               bool ProgramFolderTakesFiles);
// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
std::string UserConfigHome();

// settings.ini as the program reads it: the private-profile semantics of TIniFile (a write
// outside a batch goes to disk at once, a change made on disk by someone else is seen), but the
// file is parsed once and read again only when its size, modification time or inode has changed,
// so a pass of many reads costs one read of the file whatever it holds. The instances of one file
// share its document: what one has written in a batch, the others read.
class TSettingsIni : public TCustomIniFile {
public:
  explicit TSettingsIni(std::string FileName);
  ~TSettingsIni() override;
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void ReadSection(const std::string& Section, TStrings& Strings) override;
  void ReadSections(TStrings& Strings) override;
  void ReadSectionValues(const std::string& Section, TStrings& Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void UpdateFile() override {}
  // How often the file has been read (parsed) so far.
  int Loads() const;

  struct TState;

private:
  std::shared_ptr<TState> FState;
};

// One user action's changes to settings files (a log opened, a window's OK, the program
// leaving): while a batch is open, writes through TSettingsIni are gathered in memory and each
// changed file is written once, whole and atomically, when the outermost batch ends. A file
// someone else changed meanwhile is read again and the gathered changes go onto it. Batches
// nest; the program's exit writes what an open batch still holds.
class TSettingsBatch {
public:
  TSettingsBatch();
  ~TSettingsBatch();  // Finish, quietly
  TSettingsBatch(const TSettingsBatch&) = delete;
  TSettingsBatch& operator=(const TSettingsBatch&) = delete;
  // Ends the batch now. The outermost writes the gathered changes and tells whether every file
  // was written (false: those changes stay unsaved); an inner one leaves them to it (true).
  bool Finish();

private:
  bool FOpen = true;
};

// Writes what the open batches have gathered so far, before something the user may wait on
// (a long load, a message): what is on disk then is what a crash could not take. False when a
// file could not be written.
bool WriteGatheredSettings();

// The first time after settings file Path was found unreadable (a folder, a FIFO, no permission,
// a binary or oversized file): the warning that tells the user so, and that the program works
// with the defaults and does not write over the file while it cannot read it. "" otherwise and
// every later time in this run.
std::string TakeSettingsFileWarning(const std::string& Path);

// A real value written with the system's decimal separator. A value written under the other
// separator ("2.5" read where "," is in force, or the reverse) is still understood instead of
// silently falling back to the default.
double ReadSettingsFloat(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, double Default);

// Reads done by the main window's show handler: the Morvin sections ("Color", "Checked",
// "Filter", "Other", "CustomAxisAlt"), the view options, line widths and both marker sections.
void ReadMainSettings(TCustomIniFile& Ini, TProgramSettings& S);
// The main window's save-all, in its order: "Form", "Color", "Checked" series and the two
// flags, "Filter", "Other", "CustomAxisAlt".
void SaveAllSettings(TCustomIniFile& Ini, const TProgramSettings& S);
// The Tarvo (Model 1) or Selka (Model 2) window's load and save.
void LoadDisplaySettingsTwin(TCustomIniFile& Ini, int32_t Model, TProgramSettings& S);
void SaveDisplaySettingsTwin(TCustomIniFile& Ini, int32_t Model, const TProgramSettings& S);
void ReadViewOptions(TCustomIniFile& Ini, TViewOptions& V);
void WriteViewOptions(TCustomIniFile& Ini, const TViewOptions& V);
void ReadLineWidths(TCustomIniFile& Ini, std::array<int32_t, 3>& W);
void WriteLineWidths(TCustomIniFile& Ini, const std::array<int32_t, 3>& W);
void ReadMarkerChoices(TCustomIniFile& Ini, TProgramSettings& S);
void WriteSelkaMarkers(TCustomIniFile& Ini, const TProgramSettings& S);
void WriteTarvoMarkers(TCustomIniFile& Ini, const TProgramSettings& S);
void WriteFormSize(TCustomIniFile& Ini, int32_t Width, int32_t Height);
// The folder a kind of file dialog last worked in (common/remembered_folders.h; section Kind,
// key "Folder"; empty when none is known yet).
std::string ReadDialogFolder(TCustomIniFile& Ini, const std::string& Kind);
void WriteDialogFolder(TCustomIniFile& Ini, const std::string& Kind, const std::string& Folder);

// Settings are saved without complaint: runs Write in a batch of its own and reports false,
// without raising, when the file could not be written (the settings then simply stay unsaved).
// Inside an open batch the writing is left to that batch.
bool WriteSettingsQuietly(const std::function<void()>& Write);

// The display settings and smoothing factors a model's window gives a log of that model.
TDisplaySettings MakeDisplaySettings(const TModelSettings& M);
void MakeSmoothingFactors(const TModelSettings& M, bool Twin, TSmoothingFactors& Factors);
