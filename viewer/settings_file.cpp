/*
 * Loads and stores the viewer's settings as sections and keys of an INI file, and decides which
 * file that is. The Read and Write functions translate between the settings records and the keys;
 * when they are given a TSettingsIni, their calls end in a TState, one per file name, which holds
 * the parsed document. An edit changes that document and is saved at once or, while a
 * TSettingsBatch is open, kept in Gathered until the outermost batch ends. The tables at the top
 * supply the key names, order and defaults that the readers, writers and constructors share.
 */
#include "viewer/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <vector>

#include "classlib/inifiles.h"
#include "classlib/sysutils.h"
#include "common/file_helpers.h"

namespace {

// The row number is also the slot in TModelSettings::Series, for each of the models, so rows and
// saved records must keep the same order. A suffix becomes a key by a prefix: "Kren" gives
// "clKren" for the colour and "chKren" for the check mark or the smoothing index, depending on the
// section.
const TSettingsSeriesKey Keys[SettingsSeriesCount] = {
    {"Kren", lsRoll, true, 255, false},
    {"Tangaz", lsPitch, true, 32768, false},
    {"Kyrs", lsYaw, true, 16711935, false},
    {"AltBaro", lsAltBaro, true, 33023, true},
    {"TemperBaro", lsBaroTemperature, true, 1791492, false},
    {"AltGPS", lsAltGps, false, 4227200, false},
    {"SpeedGPS", lsSpeedGps, false, 255, false},
    {"TemperSens", lsGyroTemperature, true, 16711935, false},
    {"AccX", lsAccX, true, 0, false},
    {"AccY", lsAccY, true, 16744448, false},
    {"AccZ", lsAccZ, true, 255, true},
    {"GyroX", lsRateX, true, 15807779, false},
    {"GyroY", lsRateY, true, 16776960, false},
    {"GyroZ", lsRateZ, true, 184834, false},
    {"VoltMK", lsVoltage, true, 16711680, false},
    {"VoltPov", lsPowerVoltage, false, 0, false},
    {"Servo1", lsServo1, false, 16744448, false},
    {"Servo2", lsServo2, false, 255, false},
    {"Servo3", lsServo3, false, 16711935, false},
    {"Servo4", lsServo4, false, 33023, false},
    {"Acc100g", lsAccHighG, true, 8421376, false},
    {"AccAlt", lsAccAltitude, true, 16711808, false},
    {"AccSpeed", lsAccSpeed, true, 4194368, false},
};

// Indexed by the marker number itself; slot 0 only fills the gap, so that marker 1 finds its
// colour at index 1.
const TColor MarkerColors[22] = {0,       128,     32768,    8388608, 8421376,  65535,    0,       8388736,
                                 8421376, 8421504, 255,      65280,   65535,    16711680, 16711935, 12639424,
                                 32768,   8388736, 16711680, 16776960, 255,     255};

// The settings keep the index, not the text, so inserting an entry would change the meaning of
// files already saved. The two lists are also offset from each other: index 3 is "4" here but "3"
// in AllSmoothingChoices.
const char* const SmoothingChoices[] = {"-", "2", "3", "4", "8", "16", "32", "64", "128"};
const char* const AllSmoothingChoices[] = {"-", "1", "2", "3", "4", "8", "16", "32", "64", "128"};

struct TSections {
  const char* Color;
  const char* Checked;
  const char* Filter;
};

// Models 1 and 2 have sections of their own; any other number falls through to the plain names,
// which the Morvin settings use.
TSections SectionsOf(int32_t Model) {
  if (Model == 1) return {"ColorTarvo", "CheckedTarvo", "FilterTarvo"};
  if (Model == 2) return {"ColorSelka", "CheckedSelka", "FilterSelka"};
  return {"Color", "Checked", "Filter"};
}

// Chooses in step with SectionsOf: 1 and 2 name their own records, any other number means Morvin,
// so a model's record and its sections always belong together.
TModelSettings& ModelOf(TProgramSettings& S, int32_t Model) {
  return Model == 1 ? S.Tarvo : (Model == 2 ? S.Selka : S.Morvin);
}
const TModelSettings& ModelOf(const TProgramSettings& S, int32_t Model) {
  return Model == 1 ? S.Tarvo : (Model == 2 ? S.Selka : S.Morvin);
}

// Models 0 and 3 have every series; the others have just the rows with Twin set. The readers and
// writers skip a row that fails this test, so no key is made for it and its slot in Series keeps
// what it held.
bool InModel(int32_t Key, int32_t Model) { return Model == 3 || Model == 0 || Keys[Key].Twin; }

}  // namespace

const TSettingsSeriesKey& SettingsSeriesKey(int32_t i) { return Keys[i]; }

// Numbers outside 1..21 give colour 0 instead of reading past the table.
TColor DefaultMarkerColor(int32_t Number) { return Number >= 1 && Number <= 21 ? MarkerColors[Number] : 0; }

// An index outside the list, as a file edited by hand may hold, counts as "-".
const char* SmoothingChoiceText(int32_t Index) {
  return Index >= 0 && Index < int32_t(std::size(SmoothingChoices)) ? SmoothingChoices[Index] : "-";
}

const char* AllSmoothingChoiceText(int32_t Index) {
  return Index >= 0 && Index < int32_t(std::size(AllSmoothingChoices)) ? AllSmoothingChoices[Index] : "-";
}

// Only the per-series defaults come from the table. The other defaults stand in the class and are
// repeated in ReadFilter as fallbacks for absent keys, so a change to one needs the same change in
// the other.
TModelSettings::TModelSettings() {
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    Series[size_t(i)].Color = Keys[i].DefaultColor;
    Series[size_t(i)].Checked = Keys[i].DefaultChecked;
  }
}

TProgramSettings::TProgramSettings() {
  // Selka markers sit one slot below their number (marker 1 in slot 0), Tarvo markers in the slot
  // of their number. Slots without a marker, such as Tarvo's 12 to 15, keep colour 0.
  for (int32_t n = 1; n <= 20; ++n) SelkaMarkers[size_t(n - 1)].Color = MarkerColors[n];
  for (int32_t n : TarvoMarkerNumbers) TarvoMarkers[size_t(n)].Color = MarkerColors[n];
}

namespace {
// Size and modification time of a file (size -1 when it does not exist). The file's
// inode goes into the time: a file replaced by a rename within one clock tick differs too.
std::pair<int64_t, int64_t> FileStamp(const std::string& Name) {
  struct stat St {};
  if (::stat(Name.c_str(), &St) != 0) return {-1, 0};
  int64_t Time = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  // The inode is mixed in twice, shifted and plain, so that its low bits also affect the high part
  // of the value. The result is good only for comparing for equality; it can't be ordered or shown
  // as a time.
  return {int64_t(St.st_size), Time ^ (int64_t(St.st_ino) << 40) ^ int64_t(St.st_ino)};
}
}  // namespace

namespace {
// The settings files this run could not read, and whether the user was told. While a file cannot
// be read the program works with the defaults and never writes over it (TIniDocument::Save
// refuses the file its document failed to read), whatever it holds.
struct TRefusal {
  std::string Reason;
  bool Told = false;
};
std::mutex RefusalsLock;
// Keyed by path. Callers hold RefusalsLock for as long as they use the map or an iterator into it.
std::map<std::string, TRefusal>& Refusals() {
  static std::map<std::string, TRefusal> refusals;
  return refusals;
}

void Refuse(const std::string& Path, const std::string& Reason) {
  std::lock_guard<std::mutex> g(RefusalsLock);
  // emplace leaves an existing entry alone, so a file that fails again on a later reading keeps
  // its first reason and its Told mark, and the user isn't warned twice.
  Refusals().emplace(Path, TRefusal{Reason, false});
}
}  // namespace

std::string TakeSettingsFileWarning(const std::string& Path) {
  std::lock_guard<std::mutex> g(RefusalsLock);
  auto it = Refusals().find(Path);
  if (it == Refusals().end() || it->second.Told) return "";
  // Marked before the text is returned, so the caller that receives the warning has to show it:
  // the next call for this path returns "".
  it->second.Told = true;
  return "Не удалось прочитать файл настроек \"" + Path + "\": " + it->second.Reason +
         "\nПрограмма работает с настройками по умолчанию и не сохраняет их в этот файл, пока он не станет читаемым.";
}

// One settings file as this run knows it: its document as last read, with the changes of the
// open batches on it, shared by every TSettingsIni of the file while one lives or a batch holds
// changes to it.
struct TSettingsIni::TState {
  // A change in a form that can be replayed on a freshly read document. Ident and Value stay empty
  // where the kind has no use for them.
  struct TEdit {
    enum { Write, EraseSection, DeleteKey } Kind;
    std::string Section, Ident, Value;
  };
  std::string Name;
  TIniDocument Doc;
  // False until the first load and after a failed save. It can't be left to the stamp: a file that
  // doesn't exist has size -1 and time 0, just what a new state starts with, and would never count
  // as loaded.
  bool Have = false;
  int64_t Size = -1;
  int64_t Time = 0;  // modification time and inode
  int Loads = 0;
  // The order matters in a replay: erasing a section and then writing a key leaves that key, the
  // reverse leaves nothing.
  std::vector<TEdit> Gathered;  // changes not on disk yet, in their order

  // The document as the file holds it now, with the gathered changes on it.
  TIniDocument& Current() {
    // The stamp is taken before the file is read. If someone changes the file in between, the
    // stored stamp is the older one and the next call reads the file again.
    auto [size, time] = FileStamp(Name);
    if (!Have || size != Size || time != Time) {
      // Starts from an empty document, so nothing of the former contents, nor an earlier load
      // problem, is carried into the new reading.
      Doc = TIniDocument();
      Doc.Load(Name);
      if (!Doc.LoadProblem().empty()) Refuse(Name, Doc.LoadProblem());
      ++Loads;
      Have = true;
      Size = size;
      Time = time;
      // The fresh document lacks the edits of the open batch; replaying them keeps the batch's own
      // writes visible to readers and puts them on top of the other program's changes.
      for (const TEdit& e : Gathered) Apply(e);
    }
    return Doc;
  }
  // The result tells whether the document changed; Edit uses it to skip needless saves, while the
  // replay in Current ignores it.
  bool Apply(const TEdit& e) {
    switch (e.Kind) {
      case TEdit::Write:
        return Doc.WriteValue(e.Section, e.Ident, e.Value);
      case TEdit::EraseSection:
        return Doc.EraseSection(e.Section);
      case TEdit::DeleteKey:
        return Doc.DeleteKey(e.Section, e.Ident);
    }
    return false;
  }
  // Writes the document whole; on failure the memory copy, which now differs from the file, is
  // dropped with the changes it held.
  void Save() {
    // Cleared before the attempt, so a failed save gives these changes up instead of retrying them
    // with the next one. Clearing Have then makes the next access read what the file really holds.
    Gathered.clear();
    try {
      Doc.Save(Name);
    } catch (...) {
      Have = false;
      throw;
    }
    // Takes the stamp of the file just written; without it the next access would take the
    // program's own save for a foreign change and parse the file again.
    std::tie(Size, Time) = FileStamp(Name);
  }
  // Applies an edit: at once outside a batch, gathered inside one.
  void Edit(const std::shared_ptr<TState>& Self, TEdit e, bool SaveUnchanged);
};

namespace {

// The files open in this run and the batches open now. The program's windows use them from the
// message loop's thread; the lock keeps the bookkeeping whole for any other.
struct TSettingsFiles {
  std::mutex Lock;
  // Weak pointers, so the registry by itself keeps no document in memory. An entry may be expired;
  // the TSettingsIni constructor then puts a new state in its place.
  std::map<std::string, std::weak_ptr<TSettingsIni::TState>> Files;
  // Number of batches open at the moment, nested ones included; edits are gathered while it is
  // above zero.
  int Depth = 0;
  // Owning pointers: a state with unsaved edits outlives the last TSettingsIni of its file until
  // the batch has written it.
  std::vector<std::shared_ptr<TSettingsIni::TState>> Changed;  // by the open batches
};
TSettingsFiles& SettingsFiles() {
  static TSettingsFiles files;
  return files;
}

// Writes the changed files; false when one could not be written.
bool WriteChanged() {
  std::vector<std::shared_ptr<TSettingsIni::TState>> changed;
  {
    std::lock_guard<std::mutex> g(SettingsFiles().Lock);
    // The list is taken out under the lock and written without it, so file access doesn't hold up
    // other users of the registry. An edit made later in the same batch puts its file on the new
    // list.
    changed.swap(SettingsFiles().Changed);
  }
  bool ok = true;
  for (const auto& state : changed) {
    if (state->Gathered.empty()) continue;
    try {
      state->Current();  // a change made on disk meanwhile is read, the gathered ones go onto it
      state->Save();
    } catch (const EIniFileException&) {
      // One file's failure is only noted; the remaining files still get their turn.
      ok = false;
    }
  }
  return ok;
}

}  // namespace

void TSettingsIni::TState::Edit(const std::shared_ptr<TState>& Self, TEdit e, bool SaveUnchanged) {
  // Brings the document up to date first, so the edit lands on what the file holds now and not on
  // an older copy.
  Current();
  // A write goes to the file even when it changes nothing, so that a failure shows (at the
  // batch's end, inside one).
  if (!Apply(e) && !SaveUnchanged) return;
  bool gather = false;
  {
    TSettingsFiles& files = SettingsFiles();
    std::lock_guard<std::mutex> g(files.Lock);
    gather = files.Depth > 0;
    // A state is listed with its first gathered edit only. Two writes to one file in a batch give
    // one entry and one save, because the second finds Gathered no longer empty.
    if (gather && Gathered.empty()) files.Changed.push_back(Self);
  }
  Gathered.push_back(std::move(e));
  // Outside a batch the edit just added is written here and Save empties the list again; a failure
  // reaches the caller as an exception.
  if (!gather) Save();
}

TSettingsIni::TSettingsIni(std::string FileName) : TCustomIniFile(std::move(FileName)) {
  TSettingsFiles& files = SettingsFiles();
  std::lock_guard<std::mutex> g(files.Lock);
  // Files are matched by the text of FFileName, so two spellings of one path would get separate
  // documents. The reference points into the map, and assigning to it below registers the new
  // state.
  std::weak_ptr<TState>& known = files.Files[FFileName];
  FState = known.lock();
  if (!FState) {
    FState = std::make_shared<TState>();
    FState->Name = FFileName;
    known = FState;
  }
}

TSettingsIni::~TSettingsIni() {
  TSettingsFiles& files = SettingsFiles();
  std::lock_guard<std::mutex> g(files.Lock);
  // Counted under the lock, so no constructor can pick the state up between the count and the
  // reset. If an open batch still holds it, the count is higher and the entry stays, so a
  // TSettingsIni opened later finds the unsaved edits.
  const bool last = FState.use_count() == 1;
  FState.reset();
  if (last) files.Files.erase(FFileName);
}

int TSettingsIni::Loads() const { return FState->Loads; }

std::string TSettingsIni::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  std::string V;
  // Current checks the file's stamp at every read but parses only after a change. Default is
  // returned only when the key isn't found.
  return FState->Current().ReadValue(Section, Ident, V) ? V : Default;
}

void TSettingsIni::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  // Passes true for SaveUnchanged, unlike the two erasing calls, which do nothing when there was
  // nothing to erase.
  FState->Edit(FState, {TState::TEdit::Write, Section, Ident, Value}, true);
}

void TSettingsIni::ReadSection(const std::string& Section, TStrings& Strings) {
  std::vector<std::string> Names;
  FState->Current().Keys(Section, Names, nullptr);
  Strings.Clear();
  for (const std::string& N : Names) Strings.Add(N);
}

void TSettingsIni::ReadSections(TStrings& Strings) {
  Strings.Clear();
  for (const std::string& N : FState->Current().Sections()) Strings.Add(N);
}

void TSettingsIni::ReadSectionValues(const std::string& Section, TStrings& Strings) {
  std::vector<std::string> Names, Values;
  FState->Current().Keys(Section, Names, &Values);
  Strings.Clear();
  // Names and Values run in parallel, one value for each name.
  for (size_t I = 0; I < Names.size(); ++I) Strings.Add(Names[I] + "=" + Values[I]);
}

void TSettingsIni::EraseSection(const std::string& Section) {
  FState->Edit(FState, {TState::TEdit::EraseSection, Section, "", ""}, false);
}

void TSettingsIni::DeleteKey(const std::string& Section, const std::string& Ident) {
  FState->Edit(FState, {TState::TEdit::DeleteKey, Section, Ident, ""}, false);
}

TSettingsBatch::TSettingsBatch() {
  static const bool atExit = [] {
    // what a batch still holds when the program leaves from inside it is written on the way out
    SettingsFiles();
    // SettingsFiles() has to be called before this registration: exit runs handlers and static
    // destructors in reverse order, so the registry is still alive when WriteChanged needs it.
    std::atexit([] { WriteChanged(); });
    return true;
  }();
  (void)atExit;
  std::lock_guard<std::mutex> g(SettingsFiles().Lock);
  ++SettingsFiles().Depth;
}

TSettingsBatch::~TSettingsBatch() { Finish(); }

bool TSettingsBatch::Finish() {
  // Makes an explicit Finish followed by the destructor count down only once. Later calls return
  // true whatever the first one reported, so only the first result tells of a failure.
  if (!FOpen) return true;
  FOpen = false;
  {
    std::lock_guard<std::mutex> g(SettingsFiles().Lock);
    // With two batches open the inner one takes Depth from 2 to 1 and leaves the writing to the
    // outer. The lock ends with this block because WriteChanged locks the same mutex, which can't
    // be taken twice by one thread.
    if (--SettingsFiles().Depth > 0) return true;
  }
  return WriteChanged();
}

bool WriteGatheredSettings() { return WriteChanged(); }

namespace {

// Whether a file can be created in Folder, and so settings.ini replaced there (the file is
// written beside itself and then renamed over the old one).
bool SettingsFolderTakesFiles(const std::string& Folder) {
  // Folder must end with a separator, as the name is simply appended. mkstemp replaces the X's
  // with a unique ending, so the probe never touches an existing file.
  std::string probe = Folder + ".settings-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  // Really creating a file also gives the right answer where permission bits alone would not, as
  // on a read-only mount.
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool SettingsFileExists(const std::string& Path) {
  struct stat st {};
  // A folder or other special file of that name doesn't count as a settings file.
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates Folder and the folders above it that are missing.
bool MakeSettingsFolder(const std::string& Folder) {
  // Starts at 1 so that the leading slash doesn't produce an empty first part. "/a/b/" gives "/a",
  // "/a/b" and finally "/a/b/", where the last only meets EEXIST.
  for (size_t at = 1; at <= Folder.size(); ++at) {
    if (at < Folder.size() && Folder[at] != '/') continue;
    const std::string part = Folder.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // EEXIST is also what mkdir reports for a plain file of that name, so the end result is checked
  // to be a folder.
  return ::stat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string UserConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts; a relative one is passed over in favour of HOME, since it would
  // depend on the current directory.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  return "";
}

std::string ChooseSettingsPath(const std::string& ProgramFolder, const std::string& ConfigHome) {
  return ChooseSettingsPath(ProgramFolder, ConfigHome, SettingsFolderTakesFiles(ProgramFolder));
}

std::string ChooseSettingsPath(const std::string& ProgramFolder, const std::string& ConfigHome,
                               bool ProgramFolderTakesFiles) {
  const std::string own = ProgramFolder + "settings.ini";
  // Without a configuration folder there is nowhere else to go, so the program's own file is used
  // even if its folder takes no files.
  if (ProgramFolderTakesFiles || ConfigHome.empty()) return own;
  std::string folder = ConfigHome;
  if (folder.back() != '/') folder += '/';
  folder += "orvalin/";
  // If the user's folder can't be made or written to, the program's file remains the choice, so
  // the settings in it are at least read.
  if (!MakeSettingsFolder(folder) || !SettingsFolderTakesFiles(folder)) return own;
  const std::string user = folder + "settings.ini";
  // The first time, the settings an installation brought with it carry over.
  if (!SettingsFileExists(user) && SettingsFileExists(own)) {
    std::ifstream in(own, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Tested after the copy, so a file that couldn't be opened leaves no empty settings file
    // behind. Once the user's file exists this branch is not entered again, and later starts don't
    // overwrite it.
    if (in) {
      try {
        WriteFileAtomically(user, bytes.str());
      } catch (const Exception&) {
        // nothing carried over: the user's file starts from the defaults
      }
    }
  }
  return user;
}

std::string SettingsIniPath() { return ChooseSettingsPath(ExtractPathPart(GetCommandLineParam(0)), UserConfigHome()); }

std::string ReadDialogFolder(TCustomIniFile& Ini, const std::string& Kind) {
  return Ini.ReadString(Kind, "Folder", "");
}

void WriteDialogFolder(TCustomIniFile& Ini, const std::string& Kind, const std::string& Folder) {
  Ini.WriteString(Kind, "Folder", Folder);
}

double ReadSettingsFloat(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, double Default) {
  const std::string text = Ini.ReadString(Section, Key, "");
  if (text.empty()) return Default;
  double v = 0;
  // The system's format goes first. With "," in force, "2.5" fails here and is read as 2.5 in the
  // second try, where "." is the decimal separator.
  if (TryStrToFloat(text, v, FormatSettings)) return v;
  TFormatSettings other = FormatSettings;
  other.DecimalSeparator = FormatSettings.DecimalSeparator == ',' ? '.' : ',';
  // Where the system groups thousands with the very character now used as decimal separator, the
  // two would clash, so grouping is switched off for this try.
  other.ThousandSeparator = '\0';
  if (TryStrToFloat(text, v, other)) return v;
  return Default;
}

namespace {

void ReadColorsAndChecks(TCustomIniFile& Ini, int32_t Model, TModelSettings& M) {
  const TSections s = SectionsOf(Model);
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    if (!InModel(i, Model)) continue;
    M.Series[size_t(i)].Color = Ini.ReadInteger(s.Color, std::string("cl") + Keys[i].Suffix, Keys[i].DefaultColor);
    M.Series[size_t(i)].Checked =
        Ini.ReadBool(s.Checked, std::string("ch") + Keys[i].Suffix, Keys[i].DefaultChecked);
  }
}

void ReadFilter(TCustomIniFile& Ini, int32_t Model, TModelSettings& M) {
  // In this section "ch" plus a suffix holds a smoothing index, while in the "Checked" section the
  // same key holds a flag; only the section tells them apart.
  const std::string f = SectionsOf(Model).Filter;
  const bool twin = Model == 1 || Model == 2;
  // The spelling "chAvtive" is the key in the file, shared with both save functions; changing it
  // would lose the value users have saved.
  M.FilterOn = Ini.ReadBool(f, "chAvtive", true);
  M.Compensate1g = Ini.ReadBool(f, "chComp1G", false);
  M.AllIndex = Ini.ReadInteger(f, "chAll", 0);
  for (int32_t i = 0; i < SettingsSeriesCount; ++i)
    if (InModel(i, Model)) M.Series[size_t(i)].SmoothingIndex = Ini.ReadInteger(f, std::string("ch") + Keys[i].Suffix, 0);
  M.AltLimit = Ini.ReadInteger(f, "maxPrir", 20);
  if (twin) {
    M.Acc100Limit = ReadSettingsFloat(Ini, f, "maxPrirAcc100", 5.0);
    M.Acc10Limit = ReadSettingsFloat(Ini, f, "maxPrirAcc10", 5.0);
  } else {
    M.Acc100Limit = Ini.ReadInteger(f, "maxPrirAcc100", 5);
    M.Acc10Limit = Ini.ReadInteger(f, "maxPrirAcc10", 5);
  }
  M.Acc100gLimit = Ini.ReadInteger(f, "maxPrirAcc100g", 5);
  M.Acc100On = Ini.ReadBool(f, "maxPrirAcc100_On", true);
  M.Acc10On = Ini.ReadBool(f, "maxPrirAcc10_On", true);
  M.AltOn = Ini.ReadBool(f, "maxPrirAlt_On", true);
}

void WriteColors(TCustomIniFile& Ini, int32_t Model, const TModelSettings& M) {
  const TSections s = SectionsOf(Model);
  for (int32_t i = 0; i < SettingsSeriesCount; ++i)
    if (InModel(i, Model)) Ini.WriteInteger(s.Color, std::string("cl") + Keys[i].Suffix, M.Series[size_t(i)].Color);
}

void WriteChecks(TCustomIniFile& Ini, int32_t Model, const TModelSettings& M) {
  const TSections s = SectionsOf(Model);
  for (int32_t i = 0; i < SettingsSeriesCount; ++i)
    if (InModel(i, Model)) Ini.WriteBool(s.Checked, std::string("ch") + Keys[i].Suffix, M.Series[size_t(i)].Checked);
}

void WriteSmoothingIndices(TCustomIniFile& Ini, int32_t Model, const TModelSettings& M) {
  const std::string f = SectionsOf(Model).Filter;
  for (int32_t i = 0; i < SettingsSeriesCount; ++i)
    if (InModel(i, Model))
      Ini.WriteInteger(f, std::string("ch") + Keys[i].Suffix, M.Series[size_t(i)].SmoothingIndex);
}

void WriteLimits(TCustomIniFile& Ini, int32_t Model, const TModelSettings& M) {
  const std::string f = SectionsOf(Model).Filter;
  Ini.WriteInteger(f, "maxPrir", M.AltLimit);
  if (Model == 1 || Model == 2) {
    Ini.WriteFloat(f, "maxPrirAcc100", M.Acc100Limit);
    Ini.WriteFloat(f, "maxPrirAcc10", M.Acc10Limit);
  } else {
    // The cast drops the fraction, 5.9 becoming 5, because ReadFilter reads these two keys as
    // integers for this model.
    Ini.WriteInteger(f, "maxPrirAcc100", int32_t(M.Acc100Limit));
    Ini.WriteInteger(f, "maxPrirAcc10", int32_t(M.Acc10Limit));
  }
  Ini.WriteInteger(f, "maxPrirAcc100g", M.Acc100gLimit);
  Ini.WriteBool(f, "maxPrirAcc100_On", M.Acc100On);
  Ini.WriteBool(f, "maxPrirAcc10_On", M.Acc10On);
  Ini.WriteBool(f, "maxPrirAlt_On", M.AltOn);
}

}  // namespace

void ReadViewOptions(TCustomIniFile& Ini, TViewOptions& V) {
  V.ViewMarker = Ini.ReadBool("Checked", "chViewMarker", true);
  V.ViewWndResult = Ini.ReadBool("Checked", "chViewWndResult", false);
  V.ViewListMarker = Ini.ReadBool("Checked", "chViewListMarker", false);
  V.ViewListListGraphics = Ini.ReadBool("Checked", "chViewListListGraphics", true);
  V.ZeroMarker = Ini.ReadBool("Checked", "chZeroMarker", false);
}

void WriteViewOptions(TCustomIniFile& Ini, const TViewOptions& V) {
  Ini.WriteBool("Checked", "chViewMarker", V.ViewMarker);
  Ini.WriteBool("Checked", "chViewWndResult", V.ViewWndResult);
  Ini.WriteBool("Checked", "chViewListMarker", V.ViewListMarker);
  Ini.WriteBool("Checked", "chViewListListGraphics", V.ViewListListGraphics);
  Ini.WriteBool("Checked", "chZeroMarker", V.ZeroMarker);
}

void ReadLineWidths(TCustomIniFile& Ini, std::array<int32_t, 3>& W) {
  // Slots 0 to 2 correspond to the keys "Graph1" to "Graph3".
  for (int32_t i = 0; i < 3; ++i) W[size_t(i)] = Ini.ReadInteger("GraphSize", "Graph" + std::to_string(i + 1), 2);
}

void WriteLineWidths(TCustomIniFile& Ini, const std::array<int32_t, 3>& W) {
  for (int32_t i = 0; i < 3; ++i) Ini.WriteInteger("GraphSize", "Graph" + std::to_string(i + 1), W[size_t(i)]);
}

void ReadMarkerChoices(TCustomIniFile& Ini, TProgramSettings& S) {
  for (int32_t n = 1; n <= 20; ++n) {
    // Slot n - 1 here but slot n for Tarvo below, while the key always carries the marker number:
    // "ColorMarker1" fills Selka's slot 0 and Tarvo's slot 1.
    S.SelkaMarkers[size_t(n - 1)].Color = Ini.ReadInteger("LumoMarker", "ColorMarker" + std::to_string(n), MarkerColors[n]);
    S.SelkaMarkers[size_t(n - 1)].Selected = Ini.ReadBool("LumoMarker", "SelectMarker" + std::to_string(n), false);
  }
  for (int32_t n : TarvoMarkerNumbers) {
    S.TarvoMarkers[size_t(n)].Color = Ini.ReadInteger("LumoMarkerRfm", "ColorMarker" + std::to_string(n), MarkerColors[n]);
    S.TarvoMarkers[size_t(n)].Selected = Ini.ReadBool("LumoMarkerRfm", "SelectMarker" + std::to_string(n), false);
  }
}

void WriteSelkaMarkers(TCustomIniFile& Ini, const TProgramSettings& S) {
  for (int32_t n = 1; n <= 20; ++n) {
    Ini.WriteInteger("LumoMarker", "ColorMarker" + std::to_string(n), S.SelkaMarkers[size_t(n - 1)].Color);
    Ini.WriteBool("LumoMarker", "SelectMarker" + std::to_string(n), S.SelkaMarkers[size_t(n - 1)].Selected);
  }
}

void WriteTarvoMarkers(TCustomIniFile& Ini, const TProgramSettings& S) {
  for (int32_t n : TarvoMarkerNumbers) {
    Ini.WriteInteger("LumoMarkerRfm", "ColorMarker" + std::to_string(n), S.TarvoMarkers[size_t(n)].Color);
    Ini.WriteBool("LumoMarkerRfm", "SelectMarker" + std::to_string(n), S.TarvoMarkers[size_t(n)].Selected);
  }
}

void WriteFormSize(TCustomIniFile& Ini, int32_t Width, int32_t Height) {
  Ini.WriteInteger("Form", "frmWidth", Width);
  Ini.WriteInteger("Form", "frmHeight", Height);
}

void ReadMainSettings(TCustomIniFile& Ini, TProgramSettings& S) {
  // Only the Morvin model is read here; the Tarvo and Selka records keep their values until
  // LoadDisplaySettingsTwin is called for them.
  ReadColorsAndChecks(Ini, 3, S.Morvin);
  S.ActiveSkin = Ini.ReadBool("Checked", "AvtiveSkin", false);
  S.WndSize = Ini.ReadBool("Checked", "WndSize", false);
  ReadViewOptions(Ini, S.View);
  ReadFilter(Ini, 3, S.Morvin);
  S.Morvin.SensorAcc = Ini.ReadInteger("Other", "setSensorAcc", 0);
  S.Morvin.AxisViewMode = Ini.ReadInteger("CustomAxisAlt", "caTypeView", 0);
  ReadLineWidths(Ini, S.LineWidths);
  ReadMarkerChoices(Ini, S);
}

void SaveAllSettings(TCustomIniFile& Ini, const TProgramSettings& S) {
  // The caller sets FormWidth and FormHeight beforehand: ReadMainSettings doesn't fill them, and
  // their initial 0 would be saved as it is. View options, line widths and markers have writers of
  // their own and aren't saved here.
  WriteFormSize(Ini, S.FormWidth, S.FormHeight);
  WriteColors(Ini, 3, S.Morvin);
  WriteChecks(Ini, 3, S.Morvin);
  Ini.WriteBool("Checked", "AvtiveSkin", S.ActiveSkin);
  Ini.WriteBool("Checked", "WndSize", S.WndSize);
  Ini.WriteBool("Filter", "chAvtive", S.Morvin.FilterOn);
  Ini.WriteBool("Filter", "chComp1G", S.Morvin.Compensate1g);
  Ini.WriteInteger("Filter", "chAll", S.Morvin.AllIndex);
  WriteSmoothingIndices(Ini, 3, S.Morvin);
  WriteLimits(Ini, 3, S.Morvin);
  Ini.WriteInteger("Other", "setSensorAcc", S.Morvin.SensorAcc);
  Ini.WriteInteger("CustomAxisAlt", "caTypeView", S.Morvin.AxisViewMode);
}

void LoadDisplaySettingsTwin(TCustomIniFile& Ini, int32_t Model, TProgramSettings& S) {
  TModelSettings& m = ModelOf(S, Model);
  ReadColorsAndChecks(Ini, Model, m);
  ReadFilter(Ini, Model, m);
  m.SensorAcc = Ini.ReadInteger("Other", "setSensorAcc", 0);
}

void SaveDisplaySettingsTwin(TCustomIniFile& Ini, int32_t Model, const TProgramSettings& S) {
  const TModelSettings& m = ModelOf(S, Model);
  const std::string f = SectionsOf(Model).Filter;
  WriteColors(Ini, Model, m);
  WriteChecks(Ini, Model, m);
  Ini.WriteBool(f, "chAvtive", m.FilterOn);
  Ini.WriteBool(f, "chComp1G", m.Compensate1g);
  Ini.WriteInteger(f, "chAll", m.AllIndex);
  WriteSmoothingIndices(Ini, Model, m);
  WriteLimits(Ini, Model, m);
  Ini.WriteInteger("Other", "setSensorAcc", m.SensorAcc);
  Ini.WriteInteger("CustomAxisAlt", "caTypeView", m.AxisViewMode);
}

bool WriteSettingsQuietly(const std::function<void()>& Write) {
  TSettingsBatch batch;
  bool ok = true;
  try {
    Write();
  } catch (const EIniFileException&) {
    ok = false;
  }
  // Finish stands first so that it runs even when ok is false and what Write gathered before its
  // exception is still saved. Inside an outer batch it returns true, which then says nothing yet
  // about the disk.
  return batch.Finish() && ok;
}

TDisplaySettings MakeDisplaySettings(const TModelSettings& M) {
  TDisplaySettings d;
  d.FilterOn = M.FilterOn;
  d.FilterAllIndex = M.AllIndex;
  d.AxisViewMode = M.AxisViewMode;
  d.Compensate1g = M.Compensate1g;
  d.AccelSensor = M.SensorAcc;
  d.AltLimitOn = M.AltOn;
  d.AltLimit = M.AltLimit;
  d.Acc100HzLimitOn = M.Acc100On;
  d.Acc100HzLimit = float(M.Acc100Limit);
  d.Acc10HzLimitOn = M.Acc10On;
  d.Acc10HzLimit = float(M.Acc10Limit);
  d.Acc100gLimit = M.Acc100gLimit;
  return d;
}

void MakeSmoothingFactors(const TModelSettings& M, bool Twin, TSmoothingFactors& Factors) {
  std::vector<TSeriesSmoothingChoice> perSeries;
  for (int32_t i = 0; i < SettingsSeriesCount; ++i) {
    // Leaves out the series the twin models lack, so no smoothing choice is passed on for them.
    if (Twin && !Keys[i].Twin) continue;
    perSeries.push_back({Keys[i].Series, SmoothingChoiceText(M.Series[size_t(i)].SmoothingIndex)});
  }
  // The texts come from two different lists: a stored index of 4 means "8" for a single series but
  // "4" for the choice that covers all.
  ComputeSmoothingFactors(M.FilterOn, M.AllIndex, AllSmoothingChoiceText(M.AllIndex), perSeries, Factors);
}
