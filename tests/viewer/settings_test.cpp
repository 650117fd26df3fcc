/*
 * Checks how the viewer keeps its settings: defaults, saving and loading per model, cached and
 * batched access to the ini file, the five axis slots, and the choice of the settings file's
 * folder. Morvin settings go through the main read and save functions, while Tarvo (1) and Selka
 * (2) go through the twin functions, and some keys are shared between them. Tests that write use
 * files under the temporary folder, then read them back through another instance or as raw text.
 * The axis tests mostly work on slots in memory.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "classlib/inifiles.h"
#include "tests/viewer/log_fixture.h"
#include "viewer/axis_slots.h"
#include "viewer/settings_file.h"

namespace {

// Reads in binary mode so comparisons see the exact bytes. A file that cannot be opened gives an
// empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SettingsFile, MissingFileGivesTheDefaults) {
  TIniFile ini(TestFilePath("absent_settings.ini"));
  TProgramSettings s;
  ReadMainSettings(ini, s);
  LoadDisplaySettingsTwin(ini, 1, s);
  for (const TModelSettings* m : {&s.Morvin, &s.Tarvo}) {
    for (int i = 0; i < SettingsSeriesCount; ++i) {
      const TSettingsSeriesKey& k = SettingsSeriesKey(i);
      EXPECT_EQ(m->Series[size_t(i)].Checked, k.Series == 10 || k.Series == 6) << k.Suffix;
      EXPECT_EQ(m->Series[size_t(i)].Color, k.DefaultColor) << k.Suffix;
      EXPECT_EQ(m->Series[size_t(i)].SmoothingIndex, 0);
    }
    EXPECT_TRUE(m->FilterOn);
    EXPECT_EQ(m->AltLimit, 20);
    EXPECT_EQ(m->Acc100Limit, 5);
    EXPECT_EQ(m->Acc10Limit, 5);
  }
  EXPECT_EQ(SettingsSeriesKey(15).Suffix, std::string("VoltPov"));
  EXPECT_EQ(s.Morvin.Series[15].Color, 0);
  EXPECT_TRUE(s.View.ViewMarker);
  EXPECT_TRUE(s.View.ViewListListGraphics);
  EXPECT_FALSE(s.View.ZeroMarker);
  EXPECT_EQ(s.LineWidths, (std::array<int32_t, 3>{2, 2, 2}));
  EXPECT_EQ(s.SelkaMarkers[0].Color, 128);
  EXPECT_EQ(s.SelkaMarkers[19].Color, 255);
  EXPECT_EQ(s.TarvoMarkers[21].Color, 255);
  EXPECT_EQ(s.TarvoMarkers[16].Color, 32768);
  // Smoothing on with every choice "-": no factor smooths.
  TSmoothingFactors f;
  // The 9 is a value no choice should leave behind: an entry from 4 to 26 that
  // MakeSmoothingFactors skipped would still hold it and fail the loop below.
  f.fill(9);
  MakeSmoothingFactors(s.Morvin, false, f);
  for (int series = 4; series <= 26; ++series) EXPECT_EQ(f[size_t(series)], 0);
  TAxisSlots slots;
  slots.LoadAxisSlots(ini, "CustomAxisTarvo");
  EXPECT_EQ(slots.Slots[0].Kind, akAccel16g);
  EXPECT_EQ(slots.Slots[1].Kind, akAltitude);
  EXPECT_TRUE(slots.Slots[0].InUse && slots.Slots[1].InUse && !slots.Slots[2].InUse);
  EXPECT_FLOAT_EQ(slots.Slots[1].ZoomLimit, 0.1f);
}

// Colours start at 1000 for Morvin and 2000 for Selka and grow with the index, so a value landing
// in the wrong series or model shows up. The index modulo 9 runs through smoothing choices 0 to 8.
TEST(SettingsFile, SavedSettingsComeBackIntoTheSameFields) {
  const std::string path = TestFilePath("round_settings.ini");
  std::remove(path.c_str());
  TProgramSettings s;
  for (int i = 0; i < SettingsSeriesCount; ++i) {
    s.Morvin.Series[size_t(i)].Color = 1000 + i;
    s.Morvin.Series[size_t(i)].Checked = i % 2;
    s.Morvin.Series[size_t(i)].SmoothingIndex = i % 9;
    s.Selka.Series[size_t(i)].Color = 2000 + i;
  }
  s.Morvin.AltLimit = 33;
  s.Morvin.Acc100On = false;
  s.Selka.Acc10Limit = 2.5;
  s.Morvin.SensorAcc = 1;
  s.Morvin.AxisViewMode = 1;
  s.Selka.SensorAcc = 1;
  s.FormWidth = 1234;
  {
    TIniFile ini(path);
    SaveAllSettings(ini, s);
    // Saved after the Morvin settings, so where both windows write the same key, Selka's value is
    // the one that remains.
    SaveDisplaySettingsTwin(ini, 2, s);
  }
  TIniFile ini(path);
  TProgramSettings r;
  ReadMainSettings(ini, r);
  LoadDisplaySettingsTwin(ini, 2, r);
  for (int i = 0; i < SettingsSeriesCount; ++i) {
    EXPECT_EQ(r.Morvin.Series[size_t(i)].Color, 1000 + i) << i;
    EXPECT_EQ(r.Morvin.Series[size_t(i)].Checked, bool(i % 2)) << i;
    EXPECT_EQ(r.Morvin.Series[size_t(i)].SmoothingIndex, i % 9) << i;
    // Colours are compared just for the series the twins store; the others were set in s but never
    // written to the file.
    if (SettingsSeriesKey(i).Twin) {
      EXPECT_EQ(r.Selka.Series[size_t(i)].Color, 2000 + i) << i;
    }
  }
  EXPECT_EQ(r.Morvin.AltLimit, 33);
  EXPECT_FALSE(r.Morvin.Acc100On);
  EXPECT_EQ(r.Selka.Acc10Limit, 2.5);
  EXPECT_EQ(r.Morvin.SensorAcc, 1);
  EXPECT_EQ(r.Morvin.AxisViewMode, 0);  // the Selka window wrote the shared key last
  EXPECT_EQ(r.Selka.SensorAcc, 1);
  EXPECT_EQ(ini.ReadInteger("Form", "frmWidth", 0), 1234);
  // The twins write only their 16 series.
  EXPECT_FALSE(ini.ValueExists("ColorSelka", "clServo1"));
  EXPECT_TRUE(ini.ValueExists("ColorSelka", "clAcc100g"));
  std::remove(path.c_str());
}

TEST(SettingsFile, RealValuesWrittenUnderTheOtherSeparatorStillRead) {
  const std::string path = TestFilePath("sep_settings.ini");
  {
    std::ofstream out(path);
    out << "[FilterTarvo]\nmaxPrirAcc100=2,5\nmaxPrirAcc10=3.25\nmaxPrir=abc\n";
  }
  TIniFile ini(path);
  TProgramSettings s;
  LoadDisplaySettingsTwin(ini, 1, s);
  EXPECT_EQ(s.Tarvo.Acc100Limit, 2.5);
  EXPECT_EQ(s.Tarvo.Acc10Limit, 3.25);
  // The text "abc" is no number, so the limit keeps its default of 20 instead of becoming 0.
  EXPECT_EQ(s.Tarvo.AltLimit, 20);
  // Written back with the program's separator.
  s.Tarvo.Acc100Limit = 1.5;
  SaveDisplaySettingsTwin(ini, 1, s);
  // Built from the current separator, so the check holds whether the program writes "1,5" or
  // "1.5".
  const std::string expected = std::string("maxPrirAcc100=1") + FormatSettings.DecimalSeparator + "5";
  EXPECT_NE(FileText(path).find(expected), std::string::npos);
  std::remove(path.c_str());
}

// The folder in the path does not exist, so saving throws. The quiet wrapper turns that exception
// into false, and returns true for an action that completes.
TEST(SettingsFile, UnwritableFileIsSkippedSilently) {
  TIniFile ini(TestFilePath("no_such_dir/settings.ini"));
  TProgramSettings s;
  EXPECT_THROW(SaveAllSettings(ini, s), EIniFileException);
  EXPECT_FALSE(WriteSettingsQuietly([&] { SaveAllSettings(ini, s); }));
  EXPECT_TRUE(WriteSettingsQuietly([] {}));
}

// ----- axis slots -----

std::vector<int32_t> Kinds(const TAxisSlots& s) {
  // A slot not in use gives -1 whatever kind it still holds, so one comparison checks both which
  // slots are taken and their order.
  std::vector<int32_t> out;
  for (const TAxisSlot& slot : s.Slots) out.push_back(slot.InUse ? slot.Kind : -1);
  return out;
}

TEST(SettingsFile, SettingsIniIsReadOncePerPassAndSeesChangesOnDisk) {
  const std::string path = TestFilePath("cached_settings.ini");
  {
    // Many sections and a very long line: a pass of reads must not parse it per key.
    std::ofstream out(path);
    for (int i = 0; i < 20000; ++i) out << "[S" << i << "]\nk=" << i << "\n";
    out << "[Long]\nv=" << std::string(1 << 20, 'x') << "\n[Other]\nsetSensorAcc=1\n";
  }
  TSettingsIni ini(path);
  TProgramSettings s;
  ReadMainSettings(ini, s);
  LoadDisplaySettingsTwin(ini, 1, s);
  LoadDisplaySettingsTwin(ini, 2, s);
  // The three settings passes above share a single parse of the file; reading section S19999 below
  // is served from it too.
  EXPECT_EQ(ini.Loads(), 1);
  EXPECT_EQ(s.Morvin.SensorAcc, 1);
  EXPECT_EQ(ini.ReadInteger("S19999", "k", 0), 19999);
  // Its own writes go to disk at once and need no new read.
  ini.WriteInteger("Other", "setSensorAcc", 0);
  EXPECT_EQ(ini.ReadInteger("Other", "setSensorAcc", 9), 0);
  EXPECT_EQ(ini.Loads(), 1);
  EXPECT_EQ(TIniFile(path).ReadInteger("Other", "setSensorAcc", 9), 0);
  // Someone else changes the file: the next read sees it.
  TIniFile(path).WriteString("Other", "setSensorAcc", "1");
  // The outside write went through a separate instance, so the cached copy is stale. Loads rises
  // from 1 to 2 because this read noticed the change.
  EXPECT_EQ(ini.ReadInteger("Other", "setSensorAcc", 9), 1);
  EXPECT_EQ(ini.Loads(), 2);
  std::remove(path.c_str());
}

// What one action writes in a batch reaches the file once, at the batch's end: every instance's
// changes and whatever someone else wrote to the file meanwhile. A batch left by the program's
// exit is written on the way out.
TEST(SettingsFile, ABatchWritesItsChangesOnceAtItsEnd) {
  const std::string path = TestFilePath("batched_settings.ini");
  const std::string before = "[User]\nnote=1\n";
  std::ofstream(path) << before;
  {
    TSettingsBatch batch;
    TSettingsIni first(path);
    first.WriteInteger("Form", "frmWidth", 900);
    {
      // This instance is gone before the batch ends, yet its frmHeight of 600 must still reach the
      // file. It also sees the 900 that the first instance has not yet put on disk.
      TSettingsIni second(path);
      EXPECT_EQ(second.ReadInteger("Form", "frmWidth", 0), 900);  // read before it is on disk
      EXPECT_TRUE(WriteSettingsQuietly([&] { second.WriteInteger("Form", "frmHeight", 600); }));
    }
    // Erasing a section that does not exist must not cause a write either; the file still holds
    // its starting text.
    first.EraseSection("NoSuchSection");
    EXPECT_EQ(FileText(path), before);
    // A plain TIniFile is not held back by the batch. The next reads must combine its note=2 from
    // disk with the pending frmWidth of 900, losing neither.
    TIniFile(path).WriteString("User", "note", "2");
    EXPECT_EQ(first.ReadInteger("User", "note", 0), 2);
    EXPECT_EQ(first.ReadInteger("Form", "frmWidth", 0), 900);
  }
  TIniFile after(path);
  EXPECT_EQ(after.ReadInteger("Form", "frmWidth", 0), 900);
  EXPECT_EQ(after.ReadInteger("Form", "frmHeight", 0), 600);
  EXPECT_EQ(after.ReadInteger("User", "note", 0), 2);

  const pid_t child = ::fork();
  if (child == 0) {
    TSettingsBatch batch;
    TSettingsIni(path).WriteInteger("Form", "frmWidth", 700);
    // std::exit does not run destructors of local objects, so the batch cannot write at the end of
    // its scope here; the pending 700 has to be written during exit. The parent waits for the
    // child before it reads the file.
    std::exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TIniFile(path).ReadInteger("Form", "frmWidth", 0), 700);
  std::remove(path.c_str());
}

TEST(SettingsFile, ForAllSmoothingChoiceSmoothsAsTheWindowShows) {
  // The "for all" list has "1", the per-series list has not.
  struct TCase {
    int32_t AllIndex;
    int32_t Factor;
  };
  // Up to index 4 the factor equals the index; from there it doubles, so index 5 gives 8 and index
  // 9 gives 128.
  const TCase Cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {6, 16}, {7, 32}, {8, 64}, {9, 128}};
  for (const TCase& c : Cases) {
    TModelSettings m;
    m.AllIndex = c.AllIndex;
    m.Series[0].SmoothingIndex = 2;  // per series "3": used only when "for all" is "-"
    TSmoothingFactors f;
    f.fill(-1);
    MakeSmoothingFactors(m, false, f);
    // With "for all" at 0 the series' own choice counts, and its index 2 means factor 3. With any
    // other index the "for all" factor replaces it, also for a series left at its default, as the
    // next check shows.
    EXPECT_EQ(f[size_t(SettingsSeriesKey(0).Series)], c.AllIndex ? c.Factor : 3) << c.AllIndex;
    if (c.AllIndex) {
      EXPECT_EQ(f[size_t(SettingsSeriesKey(5).Series)], c.Factor) << c.AllIndex;
    }
  }
  EXPECT_STREQ(SmoothingChoiceText(1), "2");
  EXPECT_STREQ(AllSmoothingChoiceText(1), "1");
}

TEST(SettingsFile, EachDisplayWindowKeepsItsOwnSensorAndAxisMode) {
  // The three windows share the keys; each writes its own controls' values, the last
  // writer wins, and no window takes another's values into its display settings.
  struct TCase {
    int32_t Writer;  // 3 the Morvin window, 1 Tarvo, 2 Selka
    int32_t Sensor, Mode;
  };
  const TCase Cases[] = {{3, 1, 1}, {1, 0, 0}, {2, 1, 0}};
  const std::string path = TestFilePath("per_window_settings.ini");
  std::remove(path.c_str());
  TProgramSettings s;
  s.Morvin.SensorAcc = 1;
  s.Morvin.AxisViewMode = 1;
  s.Tarvo.SensorAcc = 0;
  s.Tarvo.AxisViewMode = 0;
  s.Selka.SensorAcc = 1;
  s.Selka.AxisViewMode = 0;
  // The cases run in order on one file, so each write meets the previous window's values: sensor
  // and mode go from 1,1 to 0,0 to 1,0.
  for (const TCase& c : Cases) {
    TIniFile ini(path);
    if (c.Writer == 3)
      SaveAllSettings(ini, s);
    else
      SaveDisplaySettingsTwin(ini, c.Writer, s);
    EXPECT_EQ(ini.ReadInteger("Other", "setSensorAcc", -1), c.Sensor) << c.Writer;
    EXPECT_EQ(ini.ReadInteger("CustomAxisAlt", "caTypeView", -1), c.Mode) << c.Writer;
  }
  EXPECT_EQ(MakeDisplaySettings(s.Morvin).AxisViewMode, 1);
  EXPECT_EQ(MakeDisplaySettings(s.Tarvo).AxisViewMode, 0);
  EXPECT_EQ(MakeDisplaySettings(s.Tarvo).AccelSensor, 0);
  EXPECT_EQ(MakeDisplaySettings(s.Selka).AccelSensor, 1);
  std::remove(path.c_str());
}

TEST(AxisSlots, KindOutsideTheTableStandsForNothing) {
  // One below the table, the first index past its end, and one far outside.
  for (int32_t kind : {-1, AxisKindCount, 42}) {
    EXPECT_STREQ(AxisKindInfo(kind).Title, "") << kind;
    EXPECT_TRUE(AxisKindInfo(kind).Series.empty()) << kind;
  }
  EXPECT_FALSE(AxisKindInfo(akAltitude).Series.empty());
}

TEST(AxisSlots, ReleaseClosesUpAndReattaches) {
  TAxisSlots s;
  std::vector<std::pair<int32_t, int32_t>> assigned;
  s.OnAssignAxisKind = [&](int32_t slot, int32_t kind) { assigned.emplace_back(slot, kind); };
  for (int32_t k : {akAltitude, akVoltage, akSpeed}) EXPECT_TRUE(s.AllocateAxisSlot(k, 1));
  // Drops the calls recorded while allocating, so the list afterwards holds just what the release
  // re-applied: voltage moved to slot 0 and speed to slot 1.
  assigned.clear();
  s.ReleaseAxisSlot(akAltitude);
  EXPECT_EQ(Kinds(s), (std::vector<int32_t>{akVoltage, akSpeed, -1, -1, -1}));
  EXPECT_EQ(assigned, (std::vector<std::pair<int32_t, int32_t>>{{0, akVoltage}, {1, akSpeed}}));
  // A kind already holding a slot allocates nothing and re-applies nothing.
  assigned.clear();
  EXPECT_TRUE(s.AllocateAxisSlot(akVoltage, 5));
  EXPECT_TRUE(assigned.empty());
  // The second request asked for a zoom limit of 5, but the slot keeps the 1 it was first given.
  EXPECT_FLOAT_EQ(s.Slots[0].ZoomLimit, 1);
}

TEST(AxisSlots, FreeSlotsBeforeAUsedOneAreClosedUp) {
  TAxisSlots s;
  s.Slots[2] = {1, akAttitude, 1.0f};
  EXPECT_TRUE(s.AllocateAxisSlot(akSpeed, 0.1f));
  // The stored kind moves to the left axis, the new one follows it.
  EXPECT_EQ(Kinds(s), (std::vector<int32_t>{akAttitude, akSpeed, -1, -1, -1}));
}

TEST(AxisSlots, SixthKindIsRefused) {
  TAxisSlots s;
  // Five different kinds fill the five slots, so the next one finds no room and must leave the
  // slots as they were.
  for (int32_t k : {0, 1, 3, 4, 5}) s.CheckAxis(k, true);
  const auto before = Kinds(s);
  EXPECT_FALSE(s.CheckAxis(akAttitude, true));
  EXPECT_EQ(Kinds(s), before);
  EXPECT_EQ(std::string(AllAxesTakenText), "Внимание. Все 5 осей заняты!");
}

TEST(AxisSlots, DerivationZoomLimitsAndDuplicates) {
  TAxisSlots s;
  s.Slots[0] = {1, akAltitude, 7.0f};
  // The same kind sits in two slots. Derivation keeps the first with its limit of 7 and drops the
  // second, and the newly shown kinds take the slots after it.
  s.Slots[1] = {1, akAltitude, 1.0f};
  s.AxisInUseFlags = {1, 1, 0, 0, 0};
  std::array<bool, AxisKindCount> shown{};
  shown[akAltitude] = shown[akServo] = shown[akAccel16g] = true;
  s.DeriveAxisSlots(shown, false);
  EXPECT_EQ(Kinds(s), (std::vector<int32_t>{akAltitude, akServo, akAccel16g, -1, -1}));
  EXPECT_FLOAT_EQ(s.Slots[0].ZoomLimit, 7.0f);  // kept
  EXPECT_FLOAT_EQ(s.Slots[1].ZoomLimit, 0.1f);  // servo from derivation
  TAxisSlots c;
  c.CheckAxis(akServo, true);
  EXPECT_FLOAT_EQ(c.Slots[0].ZoomLimit, 0.01f);  // servo from a check box
  // The twins never keep the servo kind.
  s.DeriveAxisSlots(shown, true);
  // The servo kind is still marked as shown; the true argument alone removes it, and the 16g axis
  // moves up into its slot.
  EXPECT_EQ(Kinds(s), (std::vector<int32_t>{akAltitude, akAccel16g, -1, -1, -1}));
}

TEST(AxisSlots, LayoutPlacesUsedCustomAxes) {
  TAxisSlots s;
  s.Slots[0] = {1, 0, 1};
  s.Slots[2] = {1, 1, 1};
  s.Slots[4] = {1, 3, 1};
  TSlotAxesLayout l = s.LayoutSlotAxes();
  // The four positions belong to slots 1 to 4, as slot 0 is the left axis. Slot 2 is the first
  // extra axis in use and gets -60, slot 4 the second and gets -110; unused ones stay at 0.
  EXPECT_EQ(l.PositionPercent, (std::array<double, 4>{0, -60, 0, -110}));
  EXPECT_EQ(l.MarginLeft, 121);
  EXPECT_EQ(s.AxisInUseFlags, (std::array<uint8_t, 5>{1, 0, 1, 0, 1}));
  TAxisSlots none;
  l = none.LayoutSlotAxes();
  EXPECT_FALSE(l.AnyInUse);
  EXPECT_EQ(l.MarginLeft, 10);
  TAxisSlots all;
  for (int i = 0; i < 5; ++i) all.Slots[size_t(i)] = {1, i, 1};
  // Four extra axes instead of two widen the left margin from 121 to 231, that is 55 for each one
  // added.
  EXPECT_EQ(all.LayoutSlotAxes().MarginLeft, 231);
}

TEST(AxisSlots, SavedAndLoadedPerModelSection) {
  const std::string path = TestFilePath("axis_settings.ini");
  std::remove(path.c_str());
  TIniFile ini(path);
  TAxisSlots s;
  s.Slots[0] = {1, akAttitude, 0.25f};
  s.Slots[1] = {1, 42, 1.0f};  // a kind outside 0..8 is kept as it is
  s.SaveAxisSlots(ini, AxisSectionOfModel(2));
  TAxisSlots r;
  // Loading by the literal section name also checks that model 2 maps to "CustomAxisSelka".
  r.LoadAxisSlots(ini, "CustomAxisSelka");
  EXPECT_EQ(Kinds(r), (std::vector<int32_t>{akAttitude, 42, -1, -1, -1}));
  EXPECT_FLOAT_EQ(r.Slots[0].ZoomLimit, 0.25f);
  EXPECT_EQ(r.AxisInUseFlags, (std::array<uint8_t, 5>{1, 1, 0, 0, 0}));
  std::remove(path.c_str());
}

}  // namespace

namespace {

std::string ReadWholeSettingsFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SettingsPath, BesideTheProgramWhenItsFolderTakesFilesElseInTheUsersConfiguration) {
  const std::string base = TestFilePath("settings_path/");
  // Clears leftovers first, since an old settings.ini in these folders could change which path is
  // chosen or what it holds.
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base + "program");
  // a folder no one can write to, root included: it lies below a plain file
  { std::ofstream(base + "plain") << "x"; }
  const std::string fixed = base + "plain/program/";
  const std::string config = base + "config";
  struct Case {
    const char* Name;
    std::string Program;
    std::string Shipped;   // settings.ini the program folder holds ("" none)
    std::string Existing;  // the user's settings.ini before ("" none)
    std::string Expected;
    std::string Holds;     // what the chosen file holds afterwards
  } cases[] = {
      {"writable program folder", base + "program/", "", "", base + "program/settings.ini", ""},
      {"installed, first run", fixed, "", "", config + "/orvalin/settings.ini", ""},
      {"installed, user settings kept", fixed, "", "[Form]\nfrmWidth=900\n", config + "/orvalin/settings.ini",
       "[Form]\nfrmWidth=900\n"},
      {"no configuration folder known", fixed, "", "", fixed + "settings.ini", ""},
  };
  for (const Case& k : cases) {
    // Each case starts without a configuration folder, so files left by the previous case cannot
    // pass for the user's own settings.
    std::filesystem::remove_all(config);
    if (!k.Existing.empty()) {
      std::filesystem::create_directories(config + "/orvalin");
      std::ofstream(config + "/orvalin/settings.ini") << k.Existing;
    }
    // An empty string stands for an unknown configuration folder; the path then stays beside the
    // program although nothing can be written there.
    const std::string home = std::string(k.Name) == "no configuration folder known" ? "" : config;
    EXPECT_EQ(ChooseSettingsPath(k.Program, home), k.Expected) << k.Name;
    if (!k.Holds.empty()) {
      EXPECT_EQ(ReadWholeSettingsFile(k.Expected), k.Holds) << k.Name;
    }
  }
  // the settings an installation ships carry over the first time, and are then the user's own
  const std::string shipped = base + "shipped/";
  std::filesystem::create_directories(shipped);
  std::ofstream(shipped + "settings.ini") << "[GraphSize]\nGraph1=4\n";
  std::filesystem::remove_all(config);
  // This folder does take files, but passing false makes the choice go to the configuration
  // folder, where the shipped settings are copied.
  const std::string chosen = ChooseSettingsPath(shipped, config, false);
  EXPECT_EQ(chosen, config + "/orvalin/settings.ini");
  EXPECT_EQ(ReadWholeSettingsFile(chosen), "[GraphSize]\nGraph1=4\n");
  // The user's file now differs from the shipped one. Choosing the path again must leave Graph1=3
  // in place and not copy Graph1=4 over it.
  std::ofstream(chosen) << "[GraphSize]\nGraph1=3\n";
  EXPECT_EQ(ReadWholeSettingsFile(ChooseSettingsPath(shipped, config, false)), "[GraphSize]\nGraph1=3\n");
  std::filesystem::remove_all(base);
}

}  // namespace
