// INI files: private-profile reading rules, in-place updates that keep everything else, the
// Windows-1251 code page on disk, and failed writes that leave the old file whole.
#include <gtest/gtest.h>

#include <array>

#include <fstream>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "classlib/inifiles.h"
#include "platform/core/codepage.h"
#include "test_files.h"

namespace {


// Gives each test its own file and a decimal comma. FormatSettings is global, so it is saved
// before the change and put back afterwards; otherwise the comma, or a date format set by a test,
// would leak into the tests that run later.
class IniFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture don't share a file.
    Path = std::string(::testing::TempDir()) + "f2_ini_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // A file left by an interrupted run would break the tests that expect to start without one.
    std::remove(Path.c_str());
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
  }
  void TearDown() override {
    FormatSettings = Saved;
    std::remove(Path.c_str());
  }
  // A file as another program left it: comments, blank lines, odd spacing, a line without "=",
  // a key before any section and keys this program never writes.
  void WriteFixture() {
    // The literals are UTF-8 and are converted here, so the file on disk holds Windows-1251 bytes.
    WriteAll(Path, Utf8ToCp1251("; настройки\r\n"
                                "orphan=1\r\n"
                                "[Main]\r\n"
                                "  Port = COM3  \r\n"
                                "Speed=9600\r\n"
                                "garbage line\r\n"
                                "; comment in section\r\n"
                                "Foreign=keep me\r\n"
                                "\r\n"
                                "[Graph]\r\n"
                                "Color=255\r\n"
                                "Hex=$FF\r\n"
                                "CHex=0x1f\r\n"
                                "Bad=12abc\r\n"
                                "Ratio=2,5\r\n"
                                "DotRatio=2.5\r\n"
                                "Flag=7\r\n"
                                "Quoted=\"  padded  \"\r\n"
                                "Name=Ракета\r\n"));
  }
  std::string Path;
  TFormatSettings Saved;
};

TEST_F(IniFile, ReadsWithPrivateProfileRules) {
  WriteFixture();
  TIniFile Ini(Path);
  struct Case { const char* Section; const char* Key; const char* Value; };
  const Case Cases[] = {
      {"main", "PORT", "COM3"},          // case-insensitive, trimmed
      {"Main", "Foreign", "keep me"},
      {"Main", "garbage line", "(default)"},
      {"Main", "orphan", "(default)"},   // keys before the first section belong to none
      {"Graph", "Name", "Ракета"},       // Windows-1251 on disk, UTF-8 inside
      {"Graph", "Quoted", "  padded  "},
      {"Missing", "Port", "(default)"},
  };
  // The "(default)" text tells a key that was not found from one whose value is empty.
  for (const Case& C : Cases) EXPECT_EQ(Ini.ReadString(C.Section, C.Key, "(default)"), C.Value) << C.Key;
  struct IntCase { const char* Key; int32_t Value; };
  // The whole value must be an integer. $FF and 0x1f are taken as hexadecimal, giving 255 and 31,
  // while 12abc is not cut to 12 and 2,5 is not rounded: both return the default.
  for (const IntCase& C : {IntCase{"Color", 255}, IntCase{"Hex", 255}, IntCase{"CHex", 31}, IntCase{"Bad", -1},
                           IntCase{"Ratio", -1}, IntCase{"Missing", -1}})
    EXPECT_EQ(Ini.ReadInteger("Graph", C.Key, -1), C.Value) << C.Key;
  EXPECT_DOUBLE_EQ(Ini.ReadFloat("Graph", "Ratio", -1), 2.5);
  EXPECT_DOUBLE_EQ(Ini.ReadFloat("Graph", "DotRatio", -1), -1);  // another separator reads the default
  EXPECT_DOUBLE_EQ(Ini.ReadFloat("Graph", "Bad", -1), -1);
  // A number other than 1 counts as true as well: Flag is 7. Text that is no number gives the
  // default, as Bad does below.
  EXPECT_TRUE(Ini.ReadBool("Graph", "Flag", false));
  EXPECT_FALSE(Ini.ReadBool("Graph", "Missing", false));
  EXPECT_TRUE(Ini.ReadBool("Graph", "Bad", true));
  EXPECT_TRUE(Ini.SectionExists("GRAPH"));
  EXPECT_FALSE(Ini.SectionExists("Nope"));
  EXPECT_TRUE(Ini.ValueExists("Main", "speed"));
  EXPECT_FALSE(Ini.ValueExists("Main", "garbage line"));
  TStringList L;
  Ini.ReadSection("Main", L);
  EXPECT_EQ(L.CommaText(), "Port,Speed,Foreign");
  // The same list is used again without clearing it, so each of these calls has to replace the old
  // contents.
  Ini.ReadSections(L);
  EXPECT_EQ(L.CommaText(), "Main,Graph");
  Ini.ReadSectionValues("Main", L);
  EXPECT_EQ(L.Text(), "Port=COM3\r\nSpeed=9600\r\nForeign=keep me\r\n");
}

TEST_F(IniFile, WritesUpdateInPlaceAndKeepEverythingElse) {
  WriteFixture();
  // The expected text is built by editing the old contents, so a change to any other line would
  // make the comparison fail.
  std::string Before = Cp1251ToUtf8(ReadAll(Path));
  TIniFile Ini(Path);
  Ini.WriteInteger("MAIN", "speed", 115200);  // existing key: its line changes, its spelling stays
  Ini.WriteString("Main", "NewKey", "Значение");  // new key: after the section's last line
  Ini.WriteBool("Extra", "On", true);   // new section: at the end, after a blank line
  Ini.WriteFloat("Extra", "Ratio", 0.25);
  std::string Expected = Before;
  // 10 is the length of "Speed=9600". The key was written as "speed" but keeps its spelling in the
  // file.
  Expected.replace(Expected.find("Speed=9600"), 10, "Speed=115200");
  // Adding 2 steps over the line break that ends "Foreign=keep me". The new key thus lands before
  // the blank line that separates Main from Graph.
  Expected.insert(Expected.find("\r\n\r\n[Graph]") + 2, "NewKey=Значение\r\n");
  // True is stored as 1, and 0.25 gets the decimal comma set in SetUp.
  Expected += "\r\n[Extra]\r\nOn=1\r\nRatio=0,25\r\n";
  EXPECT_EQ(Cp1251ToUtf8(ReadAll(Path)), Expected);
  // 7 is the length of "NewKey=", so the encoded value must start right after the equals sign.
  EXPECT_EQ(ReadAll(Path).find("\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5"), ReadAll(Path).find("NewKey=") + 7);  // "Значение" in 1251
  EXPECT_EQ(Ini.ReadString("main", "newkey", ""), "Значение");
  EXPECT_DOUBLE_EQ(Ini.ReadFloat("Extra", "Ratio", 0), 0.25);
}

// Keys added to early sections and sections added at the end, one after another on one
// document: every section is still found where it now starts.
TEST(IniDocument, SectionsAreFoundWhileKeysAndSectionsAreAdded) {
  TIniDocument D;
  D.SetText("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
  std::string V;
  ASSERT_TRUE(D.ReadValue("C", "c", V));  // where the sections start is known from here on
  // Each round lengthens A and B, which moves the sections below them, and then adds a section at
  // the end. Section positions kept from before a write would now point at the wrong lines.
  for (int I = 0; I < 2; ++I) {
    const std::string N = std::to_string(I);
    EXPECT_TRUE(D.WriteValue("A", "a" + N, "x" + N));
    EXPECT_TRUE(D.WriteValue("B", "b" + N, "y" + N));
    EXPECT_TRUE(D.WriteValue("New" + N, "k", N));
  }
  // The stored line begins with a bracket, like a section header. The write to New1 that follows
  // checks that sections further down are still found.
  EXPECT_TRUE(D.WriteValue("C", "[d]", "a key that reads as a section"));
  EXPECT_TRUE(D.WriteValue("New1", "k2", "z"));
  for (auto [Section, Key, Value] : std::vector<std::array<std::string, 3>>{
           {"A", "a", "1"}, {"A", "a1", "x1"}, {"B", "b", "1"}, {"B", "b0", "y0"}, {"C", "c", "1"},
           {"New0", "k", "0"}, {"New1", "k", "1"}, {"New1", "k2", "z"}}) {
    SCOPED_TRACE(Section + "/" + Key);
    ASSERT_TRUE(D.ReadValue(Section, Key, V));
    EXPECT_EQ(V, Value);
  }
  // In A the new keys go above the blank line that closes the section. B has no such line, so its
  // keys come directly before [C]. Each new section gets a blank line in front.
  EXPECT_EQ(D.Text(), "[A]\r\na=1\r\na0=x0\r\na1=x1\r\n\r\n[B]\r\nb=1\r\nb0=y0\r\nb1=y1\r\n[C]\r\nc=1\r\n"
                      "[d]=a key that reads as a section\r\n\r\n[New0]\r\nk=0\r\n\r\n[New1]\r\nk=1\r\nk2=z\r\n");
}

TEST_F(IniFile, DatesAndTimes) {
  // These settings are global too; TearDown puts them back.
  FormatSettings.DateSeparator = '.';
  FormatSettings.ShortDateFormat = "dd.mm.yyyy";
  TIniFile Ini(Path);
  // A date is a whole number of days and a time is a fraction of a day, so D + T holds both.
  TDateTime D = EncodeDate(2024, 3, 5), T = EncodeTime(7, 8, 9, 0);
  Ini.WriteDate("Motor", "Date", D);
  Ini.WriteTime("Motor", "Time", T);
  Ini.WriteDateTime("Motor", "Both", D + T);
  // Neither day 32 nor month 13 exists. ReadDate below returns the caller's default of 1 for this
  // text and raises nothing.
  Ini.WriteString("Motor", "Bad", "32.13.2024");
  EXPECT_EQ(ReadAll(Path), "[Motor]\r\nDate=05.03.2024\r\nTime=07:08:09\r\nBoth=05.03.2024 07:08:09\r\nBad=32.13.2024\r\n");
  EXPECT_DOUBLE_EQ(Ini.ReadDate("Motor", "Date", 0), D);
  EXPECT_DOUBLE_EQ(Ini.ReadTime("Motor", "Time", 0), T);
  EXPECT_DOUBLE_EQ(Ini.ReadDateTime("Motor", "Both", 0), D + T);
  EXPECT_DOUBLE_EQ(Ini.ReadDate("Motor", "Bad", 1), 1);
  EXPECT_DOUBLE_EQ(Ini.ReadDate("Motor", "Missing", 2), 2);
}

TEST_F(IniFile, EraseAndDelete) {
  WriteFixture();
  TIniFile Ini(Path);
  Ini.DeleteKey("Main", "Speed");
  Ini.EraseSection("graph");
  // Erasing Graph takes its header and keys, but the blank line above it belongs to Main and
  // stays. The uneven spacing around Port is kept because that line was not written to.
  EXPECT_EQ(Cp1251ToUtf8(ReadAll(Path)),
            "; настройки\r\norphan=1\r\n[Main]\r\n  Port = COM3  \r\ngarbage line\r\n; comment in section\r\n"
            "Foreign=keep me\r\n\r\n");
  // Deleting a key or section that does not exist does nothing and raises no error.
  Ini.DeleteKey("Main", "Nope");
  Ini.EraseSection("Nope");
  EXPECT_EQ(Ini.ReadString("Main", "Port", ""), "COM3");
}

TEST_F(IniFile, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
  TIniFile Ini(Path);
  EXPECT_EQ(Ini.ReadString("A", "B", "def"), "def");
  EXPECT_EQ(Ini.ReadInteger("A", "B", 7), 7);
  EXPECT_FALSE(Ini.SectionExists("A"));
  // The reads above must not create the file; the first write does.
  EXPECT_FALSE(FileExists(Path));
  Ini.WriteString("A", "B", "c");
  EXPECT_EQ(ReadAll(Path), "[A]\r\nB=c\r\n");
}

TEST_F(IniFile, Cp1251RoundTripOfEveryLetter) {
  std::string Letters = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№«»—";
  TIniFile Ini(Path);
  Ini.WriteString("Русский", "Ключ", Letters);
  // Section and key are looked up in the other case, so case folding has to work for Cyrillic and
  // not just for ASCII letters.
  EXPECT_EQ(Ini.ReadString("русский", "КЛЮЧ", ""), Letters);
  // Position 1 is right after the opening bracket, which shows that section names are converted as
  // well as values.
  EXPECT_EQ(ReadAll(Path).find("\xD0\xF3\xF1\xF1\xEA\xE8\xE9"), 1u);  // "[Русский" in 1251
}

TEST_F(IniFile, Utf8FileWithByteOrderMarkStaysUtf8) {
  // The byte order mark decides the encoding: the text is read as UTF-8, and the key added below
  // is written as UTF-8 with the mark still in place.
  WriteAll(Path, "\xEF\xBB\xBF[S]\r\nK=Ракета\r\n");
  TIniFile Ini(Path);
  EXPECT_EQ(Ini.ReadString("S", "K", ""), "Ракета");
  Ini.WriteString("S", "L", "Ещё");
  EXPECT_EQ(ReadAll(Path), "\xEF\xBB\xBF[S]\r\nK=Ракета\r\nL=Ещё\r\n");
}

TEST_F(IniFile, LineBreaksInValuesCannotAddLines) {
  TIniFile Ini(Path);
  Ini.WriteString("S", "K", "a\r\n[Evil]\r\nx=1");
  EXPECT_FALSE(Ini.SectionExists("Evil"));
  // Each CR and each LF turns into a space, hence the two spaces on either side of [Evil]. The
  // text stays one line and cannot open a section.
  EXPECT_EQ(Ini.ReadString("S", "K", ""), "a  [Evil]  x=1");
}

TEST_F(IniFile, LongAndMalformedLinesAreKeptAndIgnored) {
  std::string Long(100000, 'x');
  // The header without a closing bracket still opens the section Unclosed, and the last line
  // counts although no line break ends it.
  WriteAll(Path, "[S]\r\n" + Long + "\r\n]=]\r\n=nokey\r\nK=" + Long + "\r\n[\r\n[Unclosed\r\nU=1");
  TIniFile Ini(Path);
  EXPECT_EQ(Ini.ReadString("S", "K", "").size(), Long.size());
  EXPECT_EQ(Ini.ReadString("Unclosed", "U", ""), "1");
  // This write makes the document go back to disk, so the checks below show that lines which could
  // not be understood survive a save.
  Ini.WriteString("S", "New", "1");
  std::string After = ReadAll(Path);
  EXPECT_NE(After.find("\r\n" + Long + "\r\n"), std::string::npos);
  EXPECT_NE(After.find("=nokey\r\n"), std::string::npos);
}

TEST_F(IniFile, FailedWriteRaisesAndLeavesTheOldFile) {
  WriteFixture();
  std::string Before = ReadAll(Path);
  // A folder is placed under the name the temporary file would take, so creating that file fails
  // before the real one is touched.
  std::string Blocker = AtomicTempName(Path);
  // Without this, a folder left by an earlier run would make the mkdir below fail.
  rmdir(Blocker.c_str());  // left over from an interrupted run
  ASSERT_EQ(mkdir(Blocker.c_str(), 0755), 0);
  TIniFile Ini(Path);
  try {
    Ini.WriteString("Main", "Speed", "1");
    ADD_FAILURE();
  } catch (const EIniFileException& E) {
    EXPECT_EQ(E.Message(), "Unable to write to " + Path);
  }
  rmdir(Blocker.c_str());
  EXPECT_EQ(ReadAll(Path), Before);
  // The folder in this path does not exist. The write raises an error and does not create it.
  TIniFile NoFolder(Path + ".missing/settings.ini");
  EXPECT_THROW(NoFolder.WriteInteger("A", "B", 1), EIniFileException);
}

TEST_F(IniFile, MemIniFileWritesOnUpdateOnly) {
  WriteFixture();
  std::string Before = ReadAll(Path);
  // Changes stay in memory until UpdateFile: Port reads back as COM4 while the file still holds
  // the old bytes.
  TMemIniFile Ini(Path);
  Ini.WriteString("Main", "Port", "COM4");
  EXPECT_EQ(Ini.ReadString("main", "port", ""), "COM4");
  EXPECT_EQ(ReadAll(Path), Before);
  Ini.UpdateFile();
  // A separate TIniFile reads the value from disk, so the copy held by Ini cannot answer for it.
  EXPECT_EQ(TIniFile(Path).ReadString("Main", "Port", ""), "COM4");
}

TEST_F(IniFile, MemIniFileCanCompareNamesExactly) {
  // a skin description: sections that differ only in case, out of alphabetical order
  TStringList Text;
  Text.SetText("[Form]\r\nColor=1\r\ncolor=2\r\n[BUTTON]\r\nColor=3\r\n[Button]\r\nColor=4\r\n[Alpha]\r\nX=5\r\n");
  // No file name is given; the contents come from SetStrings alone.
  TMemIniFile Ini("");
  Ini.SetCaseSensitive(true);
  Ini.SetStrings(Text);
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Expected;
  };
  // The "-" entries differ from an existing name only in case and must not be found.
  const TCase Cases[] = {
      {"Form", "Color", "1"}, {"Form", "color", "2"},   {"Form", "COLOR", "-"},  {"BUTTON", "Color", "3"},
      {"Button", "Color", "4"}, {"button", "Color", "-"}, {"Alpha", "X", "5"},   {"alpha", "X", "-"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Ini.ReadString(C.Section, C.Key, "-"), C.Expected) << C.Section << "." << C.Key;
  TStringList Sections;
  Ini.ReadSections(Sections);
  EXPECT_EQ(Sections.CommaText(), "Form,BUTTON,Button,Alpha");
  // writing a key of another case adds it; a new section of another case goes to the end
  Ini.WriteString("Button", "COLOR", "6");
  Ini.WriteString("alpha", "X", "7");
  EXPECT_EQ(Ini.ReadString("Button", "Color", ""), "4");
  EXPECT_EQ(Ini.ReadString("Button", "COLOR", ""), "6");
  EXPECT_EQ(Ini.ReadString("Alpha", "X", ""), "5");
  EXPECT_EQ(Ini.ReadString("alpha", "X", ""), "7");
  // Exactly this spelling goes. Button, with its Color of 4, stays.
  Ini.EraseSection("BUTTON");
  EXPECT_EQ(Ini.ReadString("Button", "Color", ""), "4");
  EXPECT_EQ(Ini.ReadString("BUTTON", "Color", "-"), "-");
  // switched off again, the first section of any case answers
  Ini.SetCaseSensitive(false);
  // BUTTON is gone by now, so Button is the first match, and its Color of 4 stands before COLOR
  // with 6. In the same way Alpha with 5 comes before the alpha added later with 7.
  EXPECT_EQ(Ini.ReadString("button", "color", ""), "4");
  EXPECT_EQ(Ini.ReadString("ALPHA", "x", ""), "5");
}

TEST_F(IniFile, BinaryStreamsTravelAsHexadecimal) {
  TMemIniFile Ini(Path);
  TMemoryStream Out;
  Out.WriteBuffer("\x00\x7F\xFF\x10", 4);
  // The leading zero byte is skipped, so three of the four bytes are stored, as 7FFF10.
  Out.SetPosition(1);  // from the position on
  Ini.WriteBinaryStream("Data", "Blob", Out);
  EXPECT_EQ(Ini.ReadString("Data", "Blob", ""), "7FFF10");
  TMemoryStream In;
  // The result is the number of bytes read; a missing key gives 0 and no error.
  EXPECT_EQ(Ini.ReadBinaryStream("Data", "Blob", In), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(In.Memory()), 3), "\x7F\xFF\x10");
  EXPECT_EQ(Ini.ReadBinaryStream("Data", "Missing", In), 0);
  // One value has a character that is no hexadecimal digit, the other an odd number of digits.
  // Both raise an error, and the stream passed in stays empty.
  for (const char* Bad : {"7G", "ABC"}) {
    Ini.WriteString("Data", "Bad", Bad);
    TMemoryStream Untouched;
    EXPECT_THROW(Ini.ReadBinaryStream("Data", "Bad", Untouched), EIniFileException) << Bad;
    EXPECT_EQ(Untouched.Size(), 0);
  }
}

TEST_F(IniFile, RegistryKeysAreIniFilesInTheConfigurationFolder) {
  // This local variable hides the fixture's Saved, which still holds the format settings for
  // TearDown. An unset variable is kept here as empty text.
  std::string Saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  std::string Root = std::string(::testing::TempDir()) + "h5_registry_cfg";
  // The check below that reading creates nothing needs this folder to be absent at the start.
  std::filesystem::remove_all(Root);
  setenv("XDG_CONFIG_HOME", Root.c_str(), 1);
  // Slashes and backslashes both separate folders. Doubled and trailing ones add no empty part,
  // ".." parts are dropped, and an empty key gets a default file name.
  const std::pair<const char*, const char*> Keys[] = {
      {"\\Software\\Firm\\Report", "/orvalin/Software/Firm/Report.ini"},
      {"Software/Firm//Report\\", "/orvalin/Software/Firm/Report.ini"},
      {"\\..\\..\\etc\\passwd", "/orvalin/etc/passwd.ini"},  // never outside the folder
      {"", "/orvalin/default.ini"},
  };
  for (const auto& [Key, File] : Keys) EXPECT_EQ(TRegistryIniFile::FileNameOfKey(Key), Root + File) << Key;
  {
    TRegistryIniFile Reg("\\Software\\Firm\\Report");
    EXPECT_EQ(Reg.ReadString("Form.TDesigner", "Units", "mm"), "mm");
    EXPECT_FALSE(std::filesystem::exists(Root));  // reading makes nothing
    Reg.WriteInteger("Form.TDesigner", "Units", 2);
  }
  // Read as a plain INI file, the value shows where the registry class stored it and in what form.
  EXPECT_EQ(TIniFile(Root + "/orvalin/Software/Firm/Report.ini").ReadInteger("Form.TDesigner", "Units", 0), 2);
  EXPECT_EQ(TRegistryIniFile("\\Software\\Firm\\Report").ReadInteger("Form.TDesigner", "Units", 0), 2);
  std::filesystem::remove_all(Root);
  // The environment belongs to the whole process, so later tests must find it as it was. Empty
  // text stands for a variable that was not set.
  if (Saved.empty()) unsetenv("XDG_CONFIG_HOME");
  else setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
}

}  // namespace
