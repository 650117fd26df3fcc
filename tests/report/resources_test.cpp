/*
 * Checks the report library's string tables, language list, help message and pictures. Most cases
 * fill a TrptResources of their own, which starts empty, so their strings stay out of the shared
 * table that ReportResources() returns and BuiltInTableLookups reads. Script messages such as
 * SStringError are globals that a load overwrites, so a case that changes them has to put them
 * back. Cases that write files use a temporary folder named after the process id.
 */
#include "report/resources.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "classlib/forms.h"
#include "classlib/imglist.h"
#include "report/message_boxes.h"
#include "report/utils.h"
#include "script/languages.h"
#include "test_files.h"
#include "test_watchdog.h"

namespace {

TEST(ResourcesTest, BuiltInTableLookups) {
  TrptResources* R = ReportResources();
  // The count is exact: a string added to or removed from the built-in table has to change it, and
  // no case may store new names in the shared object.
  EXPECT_EQ(R->Count(), 178);
  EXPECT_EQ(R->CodePage, 1252);
  struct Case {
    const char* Key;
    const char* Text;
  } Cases[] = {
      {"mbError", "Error"},
      {"MBERROR", "Error"},
      {"obText", "obText"},                                  // missing: the key itself
      {"!missing", "missing"},                                // the "!" goes either way
      {"clDSNotExist", "Dataset \"%s\" does not exist"},      // escaped twice in the table
      {"clFirstPass", "First pass: page "},                   // trailing blank kept
      {"poReverse", "Reverse (9-1)"},
      {"9", "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"},
      {"pmJoin", "Join small pages"},
      {"clStrNotFound", "Text not found"},
  };
  for (const Case& C : Cases) EXPECT_EQ(R->Lookup(C.Key), C.Text) << C.Key;
  EXPECT_EQ(LookupById(207), "Other");
  EXPECT_EQ(LookupById(400), "Page Settings");
  // An unknown number comes back as its own digits, just as a missing key comes back as itself.
  EXPECT_EQ(LookupById(9999), "9999");
  // The table's script messages reached the script engine.
  EXPECT_EQ(SStringError, "Strings do not have properties or methods");
  EXPECT_EQ(SIdRedeclared, "Identifier redeclared: ");
}

TEST(ResourcesTest, StoreReplacesByNameIgnoringCase) {
  TrptResources R;
  R.Store("Key", u"one");
  // The name differs only in case, so this overwrites the text: the count stays 1 and a third
  // spelling finds the later value.
  R.Store("KEY", u"two");
  EXPECT_EQ(R.Count(), 1);
  EXPECT_EQ(R.Lookup("key"), "two");
}

// Puts the XML declaration in front, so that each case spells out only its root element.
std::string Table(const std::string& Body) { return "<?xml version=\"1.1\" encoding=\"utf-8\"?>" + Body; }

TEST(ResourcesTest, LoadingTables) {
  TrptResources R;
  R.Store("kept", u"old");
  // Loading adds to what is stored, so "kept" survives. Only StrRes elements count, hence "b"
  // comes back as its own key. The text is unescaped twice: the XML reader turns &#38;#38; into
  // &#38;, and a second pass turns that into a plain ampersand.
  R.LoadXmlText(Table(
      "<Resources CodePage=\"1251\">"
      "<StrRes Name=\"a\" Text=\"Привет &#38;#38; пока\"/><Other Name=\"b\" Text=\"x\"/></Resources>"));
  EXPECT_EQ(R.CodePage, 1251);
  EXPECT_EQ(R.Lookup("a"), "Привет & пока");
  EXPECT_EQ(R.Lookup("b"), "b");
  EXPECT_EQ(R.Lookup("kept"), "old");

  // The built-in table's code page lacks Cyrillic: such characters show as "?".
  R.LoadXmlText(Table("<Resources CodePage=\"1252\"><StrRes Name=\"c\" Text=\"Да yes\"/></Resources>"));
  // One mark stands for each character, not for each byte: the two letters take four bytes in
  // UTF-8.
  EXPECT_EQ(R.Lookup("c"), "?? yes");

  // A table without a code page stores nothing of it.
  int Before = R.Count();
  EXPECT_THROW(R.LoadXmlText(Table("<Resources><StrRes Name=\"d\" Text=\"x\"/></Resources>")), EConvertError);
  EXPECT_EQ(R.Count(), Before);

  // Another root stores nothing but refreshes the script messages.
  R.Store("SStringError", u"No members on strings");
  // A wrong value first, so that the check can tell a refresh from a message that was right all
  // along.
  SStringError = "changed";
  R.LoadXmlText(Table("<Strings CodePage=\"1252\"><StrRes Name=\"e\" Text=\"x\"/></Strings>"));
  EXPECT_EQ(R.Lookup("e"), "e");
  EXPECT_EQ(SStringError, "No members on strings");
  // The global now holds R's text. The shared table writes its own message back, which
  // BuiltInTableLookups expects whatever the order of the cases.
  ReportResources()->ApplyScriptMessages();

  // A cut-off table is refused.
  EXPECT_THROW(R.LoadXmlText(Table("<Resources CodePage=\"1252\"><StrRes Name=\"f\"")), Exception);
}

TEST(ResourcesTest, LanguageFilesAreListedByName) {
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("r1_frc_scan_" + std::to_string(getpid()));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  // The extension counts in either case, but it has to be one: "frc" without a dot is left out,
  // like the text file.
  for (const char* Name : {"GERMAN.FRC", "fRench.frc", "notes.txt", "frc"}) std::ofstream(Dir / Name) << "x";
  TrptResources R;
  R.ScanLanguages(Dir.string());
  ASSERT_EQ(R.LanguageList.Count(), 2);
  // Listed names lose the extension and are recased, so fRench.frc becomes French.
  EXPECT_EQ(R.LanguageList.Strings(0), "French");
  EXPECT_EQ(R.LanguageList.Strings(1), "German");
  std::filesystem::remove_all(Dir);
}

TEST(ResourcesTest, HelpOpensNothingAndNamesTheTopic) {
  TrptResources R;
  EXPECT_FALSE(OpenHelpTopic(nullptr, "x"));
  // A message box is shown only where the program has an application, so the case sets one up.
  TCaseApplication App;
  TExpectedMessageBoxes Boxes;
  const std::string Path = ModuleFolder() + R.HelpFile;
  EXPECT_EQ(orvalin_test::Watched([&] { return R.ShowHelp(nullptr); }), Path);
  ASSERT_EQ(Boxes.Seen().size(), 1u);
  EXPECT_EQ(Boxes.Seen()[0].Text, "Help is not available: " + Path);
}

TEST(ResourcesTest, PreviewToolbarStripGivesTwentyFiveImagesOnce) {
  TrptResources R;
  TCustomImageList* List = R.PreviewToolbarImages();
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->Count(), 25);
  EXPECT_EQ(List->Width(), 16);
  // A second call has to return the same list without adding the strip again, which would make 50
  // images.
  EXPECT_EQ(R.PreviewToolbarImages(), List);
  EXPECT_EQ(List->Count(), 25);
  // The object strip is not among the program's resources.
  EXPECT_THROW(R.ObjectToolbarImages(), EResNotFound);
}

}  // namespace

namespace {


// Runs the generator into an empty folder and compares its three files with the committed ones, so
// a change to the drawing code without new pictures fails here.
TEST(ResourcesTest, CommittedPicturesAreTheGeneratorsOutput) {
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("r1_reportart_" + std::to_string(getpid()));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  std::string Tool = std::string(ORVALIN_BINARY_DIR) + "/tools/reportart/reportart";
  ASSERT_EQ(std::system((Tool + " " + Dir.string()).c_str()), 0);
  for (const char* Name : {"PreviewButtons.gz", "PortraitImg.bmp", "LandscapeImg.bmp"})
    EXPECT_EQ(ReadAll(Dir / Name), ReadAll(std::filesystem::path(ORVALIN_SOURCE_DIR) / "assets/reports" / Name))
        << "assets/reports/" << Name << " is out of date: run reportart";
  std::filesystem::remove_all(Dir);
}

}  // namespace
