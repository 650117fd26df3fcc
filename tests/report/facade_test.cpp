// The report facade: construction, prepare with its snapshot and reload, the timer path,
// template persistence, and expressions with the report script in all four languages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "report/resources.h"
#include "report/utils.h"
#include "report/report.h"
#include "report/xml_serializer.h"
#include "report_fixture.h"
#include "script/script.h"

namespace {

// The decimal separator and the password prompt are shared by the whole process, so the fixture
// sets both before a test and puts them back after it. The point as separator keeps numbers in
// templates and scripts the same whatever the locale. Clearing the prompt matters because a test's
// lambda captures its local variables, which are gone once the test returns.
class FacadeTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterReportFixture();
    FSavedSeparator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = '.';
    PasswordPrompt() = nullptr;
  }
  void TearDown() override {
    FormatSettings.DecimalSeparator = FSavedSeparator;
    PasswordPrompt() = nullptr;
  }
  char FSavedSeparator = '.';

  // The shape of the program's printouts: a data page, a page with two memos.
  void Build(TrptReport& R) {
    // With simSilent a failing load or Prepare returns and leaves its text in Errors. Tests that
    // want an exception switch to simReThrow after this call.
    R.EngineOptions()->NewSilentMode = simSilent;
    // Made first so that it becomes PageAt(0), where the tests put their data sets.
    auto* Data = new TrptFixtureDataPage(&R);
    Data->SetName("Data");
    auto* Page = new TrptFixturePage(&R);
    Page->SetName("Page1");
    auto* Memo = new TrptFixtureMemo(Page);
    Memo->SetName("Memo1");
    Memo->SetText("старое");
    auto* Other = new TrptFixtureMemo(Page);
    Other->SetName("Memo2");
  }

  static std::string Save(TrptReport& R) {
    TStringStream S;
    R.SaveToStream(S);
    return S.DataString();
  }

  // A load replaces the objects of the report, so pointers taken before it must not be used
  // afterwards; look the objects up again with Memo.
  static void Load(TrptReport& R, const std::string& Text) {
    TStringStream S(Text);
    R.LoadFromStream(S);
  }

  // Gives null both for an unknown name and for an object of another class, so tests check the
  // result with ASSERT_NE where either could happen.
  static TrptFixtureMemo* Memo(TrptReport& R, const char* Name) {
    return dynamic_cast<TrptFixtureMemo*>(R.FindObject(Name));
  }
};

TEST_F(FacadeTest, CreateAndClearGiveTheDefaults) {
  TrptReport R;
  EXPECT_EQ(R.Version(), "4.9.31");
  // The setter leaves the version as it is; the value read stays that of the program.
  R.SetVersion("1.0");
  EXPECT_EQ(R.Version(), "4.9.31");
  EXPECT_EQ(R.ScriptLanguage, "PasScript");
  EXPECT_EQ(R.ScriptText()->Text(), "begin\r\n\r\nend.\r\n");
  EXPECT_EQ(R.SystemVariables.CommaText(), "Date,Time,Page,Page#,TotalPages,TotalPages#,Line,Line#,CopyName#");
  EXPECT_TRUE(R.ShowProgress);
  EXPECT_EQ(R.IniFile.rfind("\\Software\\", 0), 0u);
  // Changes one setting of several kinds (a plain field, a variable, a nested option), so that
  // Clear has to reach all of them.
  R.ScriptLanguage = "JsScript";
  R.DotMatrixReport = true;
  R.Variables.SetVariables("x", Variant(int32_t(1)));
  R.PrintOptions()->Copies = 3;
  R.Clear();
  EXPECT_EQ(R.ScriptLanguage, "PasScript");
  EXPECT_FALSE(R.DotMatrixReport);
  EXPECT_EQ(R.Variables.Count(), 0);
  EXPECT_EQ(R.PrintOptions()->Copies, 1);
}

TEST_F(FacadeTest, IniFileKinds) {
  TrptReport R;
  struct TCase {
    const char* Name;
    bool Registry;
  } Cases[] = {{"\\Software\\Orvalin\\Test", true}, {"/tmp/orvalin-report-test.ini", false},
               {"/tmp/x\\Software\\y.ini", false}};
  for (const TCase& C : Cases) {
    R.IniFile = C.Name;
    std::unique_ptr<TCustomIniFile> Ini(R.GetIniFile());
    EXPECT_EQ(dynamic_cast<TRegistryIniFile*>(Ini.get()) != nullptr, C.Registry) << C.Name;
  }
}

TEST_F(FacadeTest, PrepareRunsScriptAndEngineAndRestoresTheTemplate) {
  TrptReport R;
  Build(R);
  R.ScriptText()->SetText("begin\r\n  Set('Greeting', 'Привет');\r\nend.");
  TrptFixtureMemo* Before = Memo(R, "Memo1");
  // Set after Build and just before Prepare: the snapshot is taken inside Prepare, so it includes
  // this text. Before must not be used once Prepare has run, because the reload puts new objects
  // in the tree.
  Before->SetText("filled by the program");
  ASSERT_TRUE(R.Prepare(true)) << R.Errors.Text();
  EXPECT_EQ(FixtureEngine(R)->Runs, 1);
  EXPECT_EQ(FixturePages(R)->Clears, 1);
  // The engine saw the program's text, so the script and the engine work on the live tree, and the
  // read-back comes after them.
  EXPECT_EQ(FixtureEngine(R)->Seen, (std::vector<std::string>{"Memo1=filled by the program", "Memo2="}));
  // The tree was read back from the snapshot: same names and values, new objects.
  TrptFixtureMemo* After = Memo(R, "Memo1");
  ASSERT_NE(After, nullptr);
  EXPECT_EQ(After->Text(), "filled by the program");
  EXPECT_EQ(R.PageCount(), 2);
  EXPECT_EQ(R.PageAt(0)->Name(), "Data");
  // What the script set during the run is undone with the template.
  EXPECT_EQ(R.Variables.Count(), 0);
  EXPECT_TRUE(R.Print());
}

TEST_F(FacadeTest, PrepareFailuresAreReported) {
  TrptReport R;
  Build(R);
  // A data set name that resolves to nothing stops before the script.
  R.DataSets.Add()->SetDataSetName("Missing");
  EXPECT_FALSE(R.Prepare());
  EXPECT_EQ(FixtureEngine(R)->Runs, 0);
  EXPECT_NE(R.Errors.Text().find("Missing"), std::string::npos) << R.Errors.Text();
  // Removes the first fault, so that the next failure can come from the script alone.
  R.DataSets.Clear();

  // A script that does not compile: one error line, nothing runs.
  R.ScriptText()->SetText("begin x := ; end.");
  EXPECT_FALSE(R.Prepare());
  EXPECT_EQ(FixtureEngine(R)->Runs, 0);
  // One line after two failed runs: the message about the data set is gone, so Prepare starts with
  // an empty error list.
  ASSERT_EQ(R.Errors.Count(), 1);
  // The text is kept as lines, and reading it back ends the last one with a line break that
  // SetText wasn't given.
  EXPECT_EQ(R.ScriptText()->Text(), "begin x := ; end.\r\n");  // the template is back

  // simReThrow raises the report with the error heading first.
  R.EngineOptions()->NewSilentMode = simReThrow;
  try {
    R.Prepare();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    // The heading is looked up, not written out here, so the check holds for whatever wording the
    // resources carry. rfind with position 0 tests for a prefix.
    EXPECT_EQ(E.Message().rfind(ReportResources()->Lookup("clErrors"), 0), 0u) << E.Message();
  }
}

TEST_F(FacadeTest, ShowReportPreparesThroughTheTimerWithValuesSetAfterTheCall) {
  TrptReport R;
  Build(R);
  // ShowReport only arranges the run. The test has no message loop, so it calls TimerPrepare
  // itself in place of the timer, and the value set in between must be part of the snapshot.
  R.ShowReport(true);
  EXPECT_EQ(FixtureEngine(R)->Runs, 0);  // prepared later, in the message loop
  Memo(R, "Memo1")->SetText("set after ShowReport");
  R.TimerPrepare();
  EXPECT_EQ(FixtureEngine(R)->Runs, 1);
  EXPECT_EQ(FixtureEngine(R)->Seen.front(), "Memo1=set after ShowReport");
}

TEST_F(FacadeTest, TemplateLoadKeepsMostOptions) {
  TrptReport Source;
  Build(Source);
  // The values differ from what the receiving report has, so each check below shows which side
  // won.
  Source.EngineOptions()->MaxMemSize = 1;
  Source.EngineOptions()->DoublePass = true;
  Source.PreviewOptions()->OutlineVisible = true;
  Source.PreviewOptions()->Zoom = 3;
  Source.ShowProgress = false;
  std::string Text = Save(Source);

  TrptReport R;
  R.EngineOptions()->NewSilentMode = simSilent;
  R.EngineOptions()->MaxMemSize = 20;
  Load(R, Text);
  EXPECT_EQ(R.Errors.Count(), 0) << R.Errors.Text();
  // The template says 1, yet the 20 set by the program stays. Zoom and ShowProgress keep the
  // receiver's values in the same way, while DoublePass and OutlineVisible are taken from the
  // template.
  EXPECT_EQ(R.EngineOptions()->MaxMemSize, 20);
  EXPECT_TRUE(R.EngineOptions()->DoublePass);
  EXPECT_TRUE(R.PreviewOptions()->OutlineVisible);
  EXPECT_EQ(double(R.PreviewOptions()->Zoom), 1.0);
  EXPECT_TRUE(R.ShowProgress);
  EXPECT_EQ(Memo(R, "Memo1")->Text(), "старое");
}

TEST_F(FacadeTest, EveryLoadedReportHasADataPage) {
  TrptReport R;
  R.EngineOptions()->NewSilentMode = simSilent;
  // This template has no data page and carries two data sets on an ordinary page, so the load must
  // add the page, put it first and move both sets there.
  Load(R,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrptReport>"
       "<TrptFixturePage Name=\"Page1\"><TrptUserDataSet Name=\"Points\"/><TrptUserDataSet Name=\"More\"/>"
       "</TrptFixturePage></TrptReport>");
  ASSERT_EQ(R.PageCount(), 2);
  EXPECT_EQ(R.PageAt(0)->Name(), "Data");
  EXPECT_TRUE(R.PageAt(0)->IsDataPage());
  // The dialog components moved onto it, side by side.
  ASSERT_EQ(R.PageAt(0)->Objects().size(), 2u);
  // The first component is placed at 60 and the next one 64 further on, at 124, on the same line.
  EXPECT_EQ(double(R.FindObject("Points")->Left()), 60.0);
  EXPECT_EQ(double(R.FindObject("More")->Left()), 124.0);
  EXPECT_EQ(double(R.FindObject("More")->Top()), 20.0);
}

TEST_F(FacadeTest, BadTemplatesEndWithAClearErrorAndACleanReport) {
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Expected;
  } Cases[] = {
      {"cut off", "<?xml version=\"1.0\"?><TrptReport><TrptFixturePage Name=\"Page1\">", "Invalid file format"},
      {"not XML", "binary\x01garbage", "Invalid file format"},
      {"an attribute without quotes", "<?xml version=\"1.0\"?>\n<TrptReport>\n<TrptFixturePage Name=Page1/>\n</TrptReport>",
       "Invalid file format, line 3: an attribute of <TrptFixturePage> cannot be read: Name=Page1/"},
      {"unknown class", "<?xml version=\"1.0\"?><TrptReport><TrptNoSuchBand Name=\"B\"/></TrptReport>",
       "Cannot find class TrptNoSuchBand"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TrptReport R;
    // Fills the report first, so that the check after the failed load can tell clearing from a
    // report that was empty all along.
    Build(R);
    R.EngineOptions()->NewSilentMode = simReThrow;
    try {
      Load(R, C.Text);
      ADD_FAILURE() << "no error reported";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find(C.Expected), std::string::npos) << E.Message();
    }
    // simReThrow raises the error and still leaves it in Errors, so both places are checked.
    EXPECT_NE(R.Errors.Text().find(C.Expected), std::string::npos) << R.Errors.Text();
    EXPECT_EQ(R.FindObject("Memo1"), nullptr);  // nothing of the old template is left
    // Guards the PageAt(0) call below. Even a failed load must leave a report with its data page.
    ASSERT_GE(R.PageCount(), 1);
    EXPECT_TRUE(R.PageAt(0)->IsDataPage());
  }
}

TEST_F(FacadeTest, PasswordsAreScrambledInTheTemplateAndAskedForOnce) {
  TrptReport R;
  Build(R);
  R.ReportOptions()->Password = "тайна";
  std::string Text = Save(R);
  // Saving writes the password in another form and leaves the one in memory as it was.
  EXPECT_EQ(Text.find("тайна"), std::string::npos);
  EXPECT_EQ(R.ReportOptions()->Password, "тайна");
  int Prompts = 0;
  // The prompt is one function for all reports. It returns true to say that something was entered,
  // and the counter shows how often it was asked.
  PasswordPrompt() = [&](std::string& Entered) {
    ++Prompts;
    Entered = "тайна";
    return true;
  };
  Load(R, Text);  // the same report accepted it when saving
  EXPECT_EQ(Prompts, 0);
  EXPECT_EQ(R.ReportOptions()->Password, "тайна");
  // Prepare saves the template and reads it back, so it would ask again if the accepted password
  // weren't remembered.
  ASSERT_TRUE(R.Prepare());
  EXPECT_EQ(Prompts, 0);

  // Acceptance is remembered by the report and not by the process: this new one is asked once, and
  // its second load isn't.
  TrptReport Fresh;
  Fresh.EngineOptions()->NewSilentMode = simSilent;
  Load(Fresh, Text);
  EXPECT_EQ(Prompts, 1);
  EXPECT_NE(Fresh.FindObject("Memo1"), nullptr);
  Load(Fresh, Text);
  EXPECT_EQ(Prompts, 1);

  TrptReport Refused;
  Refused.EngineOptions()->NewSilentMode = simSilent;
  PasswordPrompt() = [&](std::string& Entered) {
    Entered = "wrong";
    return true;
  };
  // A wrong answer ends the load with an error before any object of the template can be found in
  // the report.
  Load(Refused, Text);
  EXPECT_NE(Refused.Errors.Text().find("Invalid password"), std::string::npos);
  EXPECT_EQ(Refused.FindObject("Memo1"), nullptr);
}

TEST_F(FacadeTest, ReportCollectionsTravelAsPropData) {
  TrptReport R;
  Build(R);
  R.Variables.SetVariables("Total", Variant("2+3"));
  R.Variables.SetVariables("Title", Variant("Тарво"));
  auto* D = new TrptUserDataSet(R.PageAt(0));
  D->SetName("Points");
  // The collection item refers to a data set object, and the template can't carry a pointer, so
  // the link has to be made again after loading.
  R.DataSets.Add()->SetDataSet(D);
  std::string Text = Save(R);
  EXPECT_NE(Text.find(" PropData=\""), std::string::npos);
  EXPECT_EQ(Text.find("Preview="), std::string::npos);

  TrptReport Back;
  Back.EngineOptions()->NewSilentMode = simSilent;
  Load(Back, Text);
  EXPECT_EQ(Back.Errors.Count(), 0) << Back.Errors.Text();
  EXPECT_EQ(Back.Variables.Count(), 2);
  EXPECT_EQ(Back.Variables.Variables("Title").AsString(), "Тарво");
  ASSERT_EQ(Back.DataSets.Count(), 1);
  // The item must point to the object created in Back, not to the one that belongs to R.
  EXPECT_EQ(Back.DataSets.Items(0)->DataSet(), Back.FindObject("Points"));
  // The text of text objects is one UTF-8 attribute with escaped line breaks.
  Memo(Back, "Memo2")->SetText("a\r\nб");
  EXPECT_NE(Save(Back).find("Text=\"a&#13;&#10;б\""), std::string::npos);
  // The short text attribute of prepared pages.
  TrptXMLSerializer S(nullptr);
  S.ReadProperties("u=\"x&#13;&#10;y\" l=\"5\"", Memo(Back, "Memo2"));
  EXPECT_EQ(Memo(Back, "Memo2")->Text(), "x\r\ny");
  EXPECT_EQ(double(Memo(Back, "Memo2")->Left()), 5.0);
}

TEST_F(FacadeTest, AncestorTemplatesStoreOnlyTheirDifferences) {
  // A writable array, because mkdtemp replaces the six X characters in place.
  char Dir[] = "/tmp/rptancestorXXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  std::string Base = std::string(Dir) + "/base.xml", Child = std::string(Dir) + "/child.xml";
  {
    TrptReport Ancestor;
    Build(Ancestor);
    Memo(Ancestor, "Memo1")->SetText("base");
    Ancestor.SaveToFile(Base);
  }
  {
    TrptReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    // Takes in the ancestor's objects at once, marked as inherited, so they can be edited straight
    // away as below.
    R.SetParentReport(Base);
    ASSERT_NE(Memo(R, "Memo1"), nullptr);
    EXPECT_TRUE(Memo(R, "Memo1")->IsAncestor());
    EXPECT_EQ(R.ParentReport(), Base);
    Memo(R, "Memo1")->SetText("child");
    auto* Own = new TrptFixtureMemo(R.FindObject("Page1"));
    Own->SetName("Memo3");
    R.SaveToFile(Child);
    std::string Text = Save(R);
    // Both files stand in the same directory, so the path relative to the template is the bare
    // file name, although ParentReport gives the full path while the report is in memory.
    EXPECT_NE(Text.find("ParentReport=\"base.xml\""), std::string::npos) << Text;  // relative to the template
    EXPECT_NE(Text.find("<inherited Name=\"Memo1\" Text=\"child\"/>"), std::string::npos) << Text;
    // An unchanged inherited object is still listed, by its name alone. Memo1 adds its changed
    // text, and an object of this template's own is written under its class name.
    EXPECT_NE(Text.find("<inherited Name=\"Memo2\"/>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("<TrptFixtureMemo Name=\"Memo3\""), std::string::npos) << Text;
  }
  TrptReport Back;
  Back.EngineOptions()->NewSilentMode = simSilent;
  // The bare ancestor name is found beside the template.
  ASSERT_TRUE(Back.LoadFromFile(Child));
  EXPECT_EQ(Back.Errors.Count(), 0) << Back.Errors.Text();
  ASSERT_NE(Memo(Back, "Memo1"), nullptr);
  EXPECT_EQ(Memo(Back, "Memo1")->Text(), "child");
  EXPECT_NE(Memo(Back, "Memo2"), nullptr);
  EXPECT_NE(Memo(Back, "Memo3"), nullptr);
  // The mark must survive the round trip: objects from base.xml come back inherited, and Memo3
  // doesn't.
  EXPECT_FALSE(Memo(Back, "Memo3")->IsAncestor());
  EXPECT_TRUE(Memo(Back, "Memo2")->IsAncestor());
  // A missing template: false, and the report is left cleared.
  EXPECT_FALSE(Back.LoadFromFile(std::string(Dir) + "/none.xml"));
  EXPECT_EQ(Back.FindObject("Memo1"), nullptr);
  // With true as the second argument the same failure is raised instead of returned.
  EXPECT_THROW(Back.LoadFromFile(std::string(Dir) + "/none.xml", true), Exception);
  // The files go first, since rmdir removes only an empty directory.
  DeleteFile(Base);
  DeleteFile(Child);
  rmdir(Dir);
}

TEST_F(FacadeTest, EveryReportSettingRoundTripsInDeclarationOrder) {
  TrptReport R;
  Build(R);
  R.DotMatrixReport = true;
  R.OldStyleProgress = true;
  R.ShowProgress = false;
  R.ScriptLanguage = "JsScript";
  R.OnStartReport = "Started";
  TrptEngineOptions& E = *R.EngineOptions();
  E.ConvertNulls = false;
  E.DoublePass = true;
  E.MaxMemSize = 3;
  E.TempDir = "/tmp/отчёт";
  TrptPreviewOptions& P = *R.PreviewOptions();
  // The set is stored as one number with a bit for each button in it: 1 + 16 + 16384 gives the
  // 16401 expected below.
  P.Buttons = TrptPreviewButtons{pbPrint, pbZoom, pbNoEmail};
  P.Zoom = 1.5;
  P.ZoomMode = zmPageWidth;
  TrptPrintOptions& O = *R.PrintOptions();
  O.Copies = 2;
  O.PageNumbers = "1,3-5";
  O.PrintMode = pmJoin;
  O.PrintPages = ppEven;
  TrptReportOptions& N = *R.ReportOptions();
  N.Author = "Лаборатория \"Тарво\"";
  N.CreateDate = 45000.25;
  N.LastChange = 45001.75;
  // A line break inside an attribute has to be escaped, or an XML reader would turn it into a
  // space. The count of 2 at the end shows that both lines came back.
  N.Description()->SetText("строка 1\r\nстрока 2");
  N.VersionMajor = "2";
  std::string Text = Save(R);
  const char* Order[] = {"Version=", "DotMatrixReport=\"True\"", "EngineOptions.ConvertNulls=\"False\"",
                         "EngineOptions.DoublePass=\"True\"", "EngineOptions.MaxMemSize=\"3\"", "EngineOptions.TempDir=",
                         "IniFile=", "OldStyleProgress=\"True\"", "PreviewOptions.Buttons=\"16401\"",
                         "PreviewOptions.Zoom=\"1.5\"", "PreviewOptions.ZoomMode=\"zmPageWidth\"", "PrintOptions.Copies=\"2\"",
                         "PrintOptions.PageNumbers=\"1,3-5\"", "PrintOptions.PrintMode=\"pmJoin\"",
                         "PrintOptions.PrintPages=\"ppEven\"", "ReportOptions.Author=\"Лаборатория &#34;Тарво&#34;\"",
                         "ReportOptions.CreateDate=\"45000.25\"",
                         "ReportOptions.Description.Text=\"строка 1&#13;&#10;строка 2\"", "ReportOptions.LastChange=",
                         "ReportOptions.VersionMajor=\"2\"", "ScriptLanguage=\"JsScript\"", "ScriptText.Text=",
                         "ShowProgress=\"False\"", "OnStartReport=\"Started\"", "PropData="};
  size_t At = 0;
  for (const char* A : Order) {
    // The search starts at the previous hit, so an entry that is present but stands too early
    // fails as well. Keep the list in the order of the saved text when a setting is added.
    size_t Next = Text.find(A, At);
    ASSERT_NE(Next, std::string::npos) << A << " in " << Text;
    At = Next;
  }
  // Settings left at their defaults must not be written at all.
  for (const char* Default : {"PrintIfEmpty", "Collate", "StoreInDFM", "AllowEdit", "Compressed"})
    EXPECT_EQ(Text.find(Default), std::string::npos) << Default;
  // Read back by the serializer alone (a report load keeps some of its own options).
  TrptReport Back;
  TStringStream S(Text);
  // The qualified name calls the base class's loader. The report's own would keep Back's Zoom and
  // ShowProgress, as TemplateLoadKeepsMostOptions shows, and the two texts couldn't match.
  Back.TrptComponent::LoadFromStream(S);
  // Comparing whole texts also covers the settings that have no check of their own here.
  EXPECT_EQ(Save(Back), Text);
  EXPECT_EQ(Back.PreviewOptions()->Buttons.Bits(), P.Buttons.Bits());
  EXPECT_EQ(Back.ReportOptions()->Author, N.Author);
  EXPECT_EQ(Back.ReportOptions()->Description()->Count(), 2);
}

// A preview control that records what the report tells it.
class TFixturePreview : public TrptCustomPreview {
public:
  using TrptCustomPreview::TrptCustomPreview;
  void InitFromReport() override { Calls.push_back("init"); }
  void Lock() override {}
  void Unlock() override {}
  void RefreshReport() override {}
  // The three progress hooks keep the number just as the report passes it, which makes the shift
  // between preview and event visible in the test.
  void ProgressStarted(TrptReport*, TrptProgressType, int P) override { Calls.push_back("start " + std::to_string(P)); }
  void ProgressAdvanced(TrptReport*, TrptProgressType, int P) override { Calls.push_back("step " + std::to_string(P)); }
  void ProgressStopped(TrptReport*, TrptProgressType, int P) override { Calls.push_back("stop " + std::to_string(P)); }
  std::vector<std::string> Calls;
};

TEST_F(FacadeTest, ABoundPreviewFollowsTheRunAndIsNotStored) {
  TrptReport R;
  Build(R);
  TFixturePreview Preview(nullptr);
  // Binding works both ways: the preview learns its report and the prepared pages, and is told
  // once to initialise itself.
  R.SetPreview(&Preview);
  EXPECT_EQ(Preview.Report, &R);
  EXPECT_EQ(Preview.PreviewPages, R.PreviewPages.get());
  std::vector<int> Events;
  R.OnProgress = [&](TrptReport*, TrptProgressType, int P) { Events.push_back(P); };
  R.NotifyProgressStart(ptRunning);
  R.NotifyProgress(ptRunning, 3);
  R.NotifyProgress(ptPrinting, 1);  // printing progress is the progress window's, not the preview's
  R.NotifyProgressStop(ptRunning);
  // The report counts pages from 1 and the preview from 0, so page 3 arrives as step 2.
  EXPECT_EQ(Preview.Calls, (std::vector<std::string>{"init", "start 0", "step 2", "stop 0"}));
  // The event gets the unshifted numbers, printing progress included, and isn't fired for start
  // and stop.
  EXPECT_EQ(Events, (std::vector<int>{3, 1}));
  EXPECT_EQ(Save(R).find("Preview="), std::string::npos);
  EXPECT_EQ(R.Preview(), &Preview);
  Load(R, Save(R));
  EXPECT_EQ(R.Preview(), &Preview);  // a load keeps the bound preview
  // Unbinding also clears the preview's pointer to the report. Preview is declared after R and so
  // is destroyed before it, while R still exists.
  R.SetPreview(nullptr);
  EXPECT_EQ(Preview.Report, nullptr);
}

TEST_F(FacadeTest, DesignerRestrictionsEndWithTheScriptSetUp) {
  TrptReport R;
  Build(R);
  auto* Fixed = TrptComponent::CreateDesigning<TrptFixtureMemo>(R.FindObject("Page1"));
  Fixed->Restrictions.Include(rfDontMove);
  // Ignored for now: CreateDesigning made the memo in designer mode, where rfDontMove counts.
  Fixed->SetLeft(10);
  EXPECT_EQ(double(Fixed->Left()), 0.0);
  // Setting up the script takes the objects out of designer mode, so the same call works
  // afterwards although the restriction is still there.
  ASSERT_TRUE(R.PrepareScript());
  Fixed->SetLeft(10);
  EXPECT_EQ(double(Fixed->Left()), 10.0);
}

// ---- expressions

TEST_F(FacadeTest, ValueLookupOrder) {
  TrptReport R;
  Build(R);
  ASSERT_TRUE(R.PrepareScript()) << R.Errors.Text();
  // Text in a report variable is an expression, so this one gives 5. Text with a line break, as in
  // the next one, is returned as it stands, and so is the text of a global variable.
  R.Variables.SetVariables("Sum", Variant("2+3"));
  R.Variables.SetVariables("Lines", Variant("a\r\nb"));
  R.Variables.SetVariables("Number", Variant(int32_t(7)));
  rptGlobalVariables().SetVariables("GlobalOne", Variant("2+3"));
  struct TCase {
    const char* Name;
    const char* Expected;
  } Cases[] = {
      {"Sum", "5"}, {"Lines", "a\r\nb"}, {"Number", "7"}, {"GlobalOne", "2+3"},
      {"page", "3"}, {"TotalPages", "7"}, {"Page#", "1"},
  };
  for (const TCase& C : Cases) {
    Variant V;
    // A name is matched whatever its letter case, as the entry "page" shows for the system
    // variable Page.
    ASSERT_TRUE(R.ResolveValue(C.Name, V)) << C.Name;
    EXPECT_EQ(VarToStr(V), C.Expected) << C.Name;
  }
  Variant V;
  // An unknown name is answered with false here, not with an exception.
  EXPECT_FALSE(R.ResolveValue("Nobody", V));
  // The program's value event comes before the report's variables.
  R.OnGetValue = [](const std::string& Name, Variant& Value) {
    if (Name == "Sum") Value = Variant("from the program");
  };
  ASSERT_TRUE(R.ResolveValue("Sum", V));
  EXPECT_EQ(VarToStr(V), "from the program");
  // The global variables outlive the report, so the test takes its own entry out again.
  rptGlobalVariables().Clear();
}

TEST_F(FacadeTest, DataFieldsAndConvertNulls) {
  TrptReport R;
  Build(R);
  auto* D = new TrptUserDataSet(R.PageAt(0));
  D->SetName("Points");
  // The handler answers for Height and leaves the value of any other field Null.
  D->OnGetValue = [](const std::string& F, Variant& V) {
    if (F == "Height") V = Variant(int32_t(120));
  };
  R.DataSets.Add()->SetDataSet(D);
  Variant V;
  // The data set's name is matched without regard to case; the field name follows the point in
  // quotes.
  ASSERT_TRUE(R.ResolveValue("points.\"Height\"", V));
  EXPECT_EQ(V.AsInteger(), 120);
  // The call succeeds even though no value was supplied: the field counts as found with a Null
  // value, and ConvertNulls decides whether that becomes 0.
  ASSERT_TRUE(R.ResolveValue("Points.\"Missing\"", V));
  EXPECT_EQ(V.AsInteger(), 0);  // a Null numeric field with ConvertNulls
  R.EngineOptions()->ConvertNulls = false;
  ASSERT_TRUE(R.ResolveValue("Points.\"Missing\"", V));
  EXPECT_TRUE(V.IsNull());
}

TEST_F(FacadeTest, ExpressionCacheCompilesEachTextOnce) {
  TrptReport R;
  Build(R);
  ASSERT_TRUE(R.PrepareScript());
  EXPECT_EQ(R.Calc("1+1").AsInteger(), 2);
  EXPECT_EQ(R.Calc("1+1").AsInteger(), 2);
  // The second call found the compiled function of the first, so one entry serves both.
  EXPECT_EQ(R.ExpressionCache->Count(), 1);
  // Texts differing only in letter case are different expressions.
  EXPECT_EQ(R.Calc("'a'").AsString(), "a");
  EXPECT_EQ(R.Calc("'A'").AsString(), "A");

  R.ExpressionCache->Clear();
  R.ExpressionCache->ScriptLanguage = "CppScript";
  std::string Error;
  Variant V;
  R.ExpressionCache->Calc("X", Error, V, R.Script.get());
  // The expression is wrapped in a function followed by an empty main block. Clear restarted the
  // numbering, which is why the name ends in 0 after three earlier expressions. The result isn't
  // checked, since X means nothing here.
  EXPECT_EQ(R.ExpressionCache->LastSource(), "Variant evlf0() { return X; } {}");

  R.ExpressionCache->ScriptLanguage = "PasScript";
  R.ExpressionCache->Calc("1 +", Error, V, R.Script.get());
  EXPECT_TRUE(V.IsNull());
  EXPECT_EQ(Error.rfind(ReportResources()->Lookup("clExprError") + " '1 +': ", 0), 0u) << Error;
  // A long expression is quoted by the part round the place of its error, not whole.
  const std::string Deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  R.ExpressionCache->Calc(Deep, Error, V, R.Script.get());
  EXPECT_NE(Error.find("Program nested too deeply"), std::string::npos) << Error.substr(0, 200);
  EXPECT_NE(Error.find(" '…((("), std::string::npos) << Error.substr(0, 200);
  EXPECT_LT(Error.size(), 200u);
  // The failed function is gone: the next expression of that number compiles and answers.
  R.ExpressionCache->Calc("40 + 2", Error, V, R.Script.get());
  // Error still held the text of the failed call, so Calc must empty it on success.
  EXPECT_EQ(Error, "");
  EXPECT_EQ(V.AsInteger(), 42);
}

TEST_F(FacadeTest, ExpressionsDifferingInCaseAreApartInEveryLanguage) {
  for (const char* Lang : {"PasScript", "CppScript", "BasScript", "JsScript"}) {
    SCOPED_TRACE(Lang);
    TrptReport R;
    Build(R);
    R.ScriptLanguage = Lang;
    // Each language needs a main program it accepts when there is nothing to do: a block for
    // PasScript and CppScript, no text at all for the other two.
    R.ScriptText()->SetText(std::string(Lang) == "PasScript" ? "begin end." : std::string(Lang) == "CppScript" ? "{}" : "");
    ASSERT_TRUE(R.PrepareScript()) << R.Errors.Text();
    std::string Q = std::string(Lang) == "PasScript" ? "'" : "\"";
    EXPECT_EQ(R.Calc(Q + "x" + Q + " + " + Q + "y" + Q).AsString(), "xy");
    // Comes after the lower-case twin, so a cache that ignored case would answer "xy" here.
    EXPECT_EQ(R.Calc(Q + "X" + Q + " + " + Q + "Y" + Q).AsString(), "XY");
    EXPECT_EQ(R.Calc("(1 + 2) * 3").AsInteger(), 9);
  }
}

TEST_F(FacadeTest, ErrorsOfCalcDependOnTheCaller) {
  TrptReport R;
  Build(R);
  ASSERT_TRUE(R.PrepareScript());
  // The name of the object being worked on is put before the message, which tells the user where
  // the bad expression stands.
  R.ActiveObjectName = "Memo1";
  try {
    R.Calc("1 +");
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message().rfind("Memo1: ", 0), 0u) << E.Message();
  }
  EXPECT_EQ(R.Errors.Count(), 1);
  R.Errors.Clear();
  try {
    // With true as the last argument the error belongs to the caller: it is raised with another
    // heading and isn't added to Errors.
    R.Calc("1 +", nullptr, true);
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message().rfind("Error in Calc expression: ", 0), 0u) << E.Message();
  }
  EXPECT_EQ(R.Errors.Count(), 0);
  // Division by zero may be tolerated.
  EXPECT_THROW(R.Calc("1 / 0"), Exception);
  // The expression is the same as before, so the option has to take effect on one that has already
  // been used.
  R.EngineOptions()->IgnoreDevByZero = true;
  EXPECT_NO_THROW(R.Calc("1 / 0"));
}

TEST_F(FacadeTest, AVariableThatNamesItselfIsAnErrorNotARecursion) {
  TrptReport R;
  Build(R);
  ASSERT_TRUE(R.PrepareScript());
  R.Variables.SetVariables("Loop", Variant("Loop"));
  // A cycle of two: Ping asks for Pong, which asks for Ping again while Ping is still being worked
  // out. Loop is the short case that names itself directly.
  R.Variables.SetVariables("Ping", Variant("Get('Pong') + 1"));
  R.Variables.SetVariables("Pong", Variant("Get('Ping') + 1"));
  for (const char* Name : {"Loop", "Ping"}) {
    Variant V;
    EXPECT_THROW(R.ResolveValue(Name, V), Exception) << Name;
  }
  EXPECT_NE(R.Errors.Text().find("Loop refers to itself"), std::string::npos) << R.Errors.Text();
  // The error names the variable at which the cycle closes, here the one first asked for.
  EXPECT_NE(R.Errors.Text().find("Ping refers to itself"), std::string::npos) << R.Errors.Text();
  // The guard is released: a sound variable still resolves afterwards.
  R.Variables.SetVariables("Fine", Variant("1+2"));
  Variant V;
  ASSERT_TRUE(R.ResolveValue("Fine", V));
  EXPECT_EQ(V.AsInteger(), 3);
}

// Get, Set and the macro functions from each script language.
TEST_F(FacadeTest, MacrosAndGetSetInEveryLanguage) {
  struct TCase {
    const char* Lang;
    const char* Script;
  } Cases[] = {
      {"PasScript",
       "begin\r\n  Set('Out', IIF(1 < 2, 'yes', 'no') + ' ' + SUM(2 * 3, Memo2, 1) + ' ' + COUNT(Memo2) + ' ');"
       " Set('Got', Get('Total'));\r\n  Set('Bad', IIF(1 div 0 = 1, 'a', 'b'));\r\nend."},
      {"CppScript",
       "{\r\n  Set(\"Out\", IIF(1 < 2, \"yes\", \"no\") + \" \" + SUM(2 * 3, Memo2, 1) + \" \" + COUNT(Memo2) + \" \");"
       " Set(\"Got\", Get(\"Total\"));\r\n  Set(\"Bad\", IIF(1 / 0 == 1, \"a\", \"b\"));\r\n}"},
      // "Set" is a word of Basic: the script keeps its results in variables of its own.
      {"BasScript",
       "Out = IIF(1 < 2, \"yes\", \"no\") + \" \" + SUM(2 * 3, Memo2, 1) + \" \" + COUNT(Memo2) + \" \"\r\n"
       "Got = Get(\"Total\")\r\nBad = IIF(1 / 0 = 1, \"a\", \"b\")"},
      {"JsScript",
       "Set(\"Out\", IIF(1 < 2, \"yes\", \"no\") + \" \" + SUM(2 * 3, Memo2, 1) + \" \" + COUNT(Memo2) + \" \");\r\n"
       "Set(\"Got\", Get(\"Total\"));\r\nSet(\"Bad\", IIF(1 / 0 == 1, \"a\", \"b\"));"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Lang);
    TrptReport R;
    Build(R);
    R.EngineOptions()->DestroyForms = false;  // keep what the script set
    // Stored as an expression, so Get must hand the script 42 and not the text.
    R.Variables.SetVariables("Total", Variant("40+2"));
    R.ScriptLanguage = C.Lang;
    R.ScriptText()->SetText(C.Script);
    ASSERT_TRUE(R.Prepare()) << R.Errors.Text();
    // Report variables set by Set, else the script's own (found by the value lookup).
    auto Read = [&R](const char* Name) {
      // For BasScript this gives Null, as that script has plain variables instead of calls to Set,
      // and the second lookup finds them in the script. If neither place has a value, V stays Null
      // and reads as empty text.
      Variant V = R.Variables.Variables(Name);
      if (V.IsNull()) R.ResolveValue(Name, V);
      return V;
    };
    // The aggregate macros hand on their arguments as text, so 2 * 3 isn't calculated. COUNT takes
    // no expression, which leaves the first place empty, and flags that aren't given become 0.
    EXPECT_EQ(VarToStr(Read("Out")), "yes SUM(2 * 3,Memo2,1) COUNT(,Memo2,0) ");
    EXPECT_EQ(Read("Got").AsInteger(), 42);
    // A condition that raises leaves the result unassigned, and no error.
    EXPECT_EQ(VarToStr(Read("Bad")), "");
  }
}

TEST_F(FacadeTest, UnknownNamesInGetAreCollected) {
  TrptReport R;
  Build(R);
  R.ScriptText()->SetText("begin Get('Nobody'); Get('Nobody'); end.");
  EXPECT_FALSE(R.Prepare());
  // The name is asked for twice in the script and reported once.
  ASSERT_EQ(R.Errors.Count(), 1);
  EXPECT_NE(R.Errors[0].find("Nobody"), std::string::npos);
}

TEST_F(FacadeTest, ScriptEventsReceiveTheObject) {
  TrptReport R;
  Build(R);
  R.ScriptText()->SetText(
      "procedure Before(Sender: Variant);\r\nbegin\r\n  Set('Seen', 'called');\r\nend;\r\nbegin\r\nend.");
  // The script has to be compiled before a procedure in it can be called by name.
  ASSERT_TRUE(R.PrepareScript()) << R.Errors.Text();
  TrptFixtureMemo* M = Memo(R, "Memo1");
  M->OnBeforePrint = "Before";
  TrptComponent* FromEvent = nullptr;
  R.OnBeforePrint = [&](TrptComponent* C) { FromEvent = C; };
  R.DoBeforePrint(M);  // the engine is not running: the script procedure is not called
  EXPECT_EQ(FromEvent, M);
  EXPECT_TRUE(R.Variables.Variables("Seen").IsNull());
  // Called directly with true, the procedure runs although no report run is going on.
  R.DoNotifyEvent(M, "Before", true);
  EXPECT_EQ(VarToStr(R.Variables.Variables("Seen")), "called");
  // Gives expressions the name Value, here 5, so that Value + 1 is 6.
  R.SetValueVariable(Variant(int32_t(5)));
  EXPECT_EQ(R.Calc("Value + 1").AsInteger(), 6);
}

}  // namespace
