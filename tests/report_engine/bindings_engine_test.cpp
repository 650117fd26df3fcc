#include "report_engine/engine_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "report/outline.h"
#include "script/script.h"

namespace {

// The engine and the outline as a running report's script sees them: an anchor and an outline
// item made from a band's event, the free space and a new page asked for by the script.
TEST_F(EngineTest, ScriptsDriveTheEngineAndTheOutline) {
  auto* Title = Band<TrptReportTitle>("Title", 0, 40);
  Title->OnBeforePrint = "TitleBefore";
  Memo(Title, "Caption", "Заголовок", 0, 18);
  auto* Summary = Band<TrptReportSummary>("Summary", 100, 40);
  Summary->OnBeforePrint = "SummaryBefore";
  Memo(Summary, "Total", "Итог", 0, 18);
  Report->ScriptText()->SetText(
      "procedure TitleBefore(Sender: TObject);\r\nbegin\r\n  Engine.AddAnchor('Начало');\r\n"
      "  Outline.AddItem('Раздел');\r\n  Set('Space', Engine.FreeSpace);\r\nend;\r\n\r\n"
      "procedure SummaryBefore(Sender: TObject);\r\nbegin\r\n  Engine.NewPage;\r\n"
      "  Set('AnchorPage', Engine.GetAnchorPage('Начало'));\r\nend;\r\n\r\nbegin\r\nend.");
  ASSERT_TRUE(Prepare());
  EXPECT_GT(Report->Variables.Variables("Space").AsDouble(), 900);  // most of an A4 page is free
  EXPECT_EQ(Report->Variables.Variables("AnchorPage").AsInteger(), 1);
  EXPECT_EQ(Pages()->GetAnchorPage("Начало"), 1);
  EXPECT_EQ(Pages()->Count(), 2);  // the summary went to a page of its own
  TrptCustomOutline* O = Pages()->Outline.get();
  O->LevelRoot();
  ASSERT_EQ(O->Count(), 1);
  std::string Text;
  int PageNo = -1, Top = -1;
  O->GetItem(0, Text, PageNo, Top);
  EXPECT_EQ(Text, "Раздел");
  EXPECT_EQ(PageNo, 0);
}

// One report prepared again and again, its template objects kept (DestroyForms off) or read back
// (on): each preparation compiles the template's script anew, so its procedures are not taken
// for redeclared, its variables start from their initial values, and the pages come out the same.
TEST_F(EngineTest, APreparedReportPreparesAgainWithTheSameResult) {
  for (bool DestroyForms : {false, true}) {
    SCOPED_TRACE(DestroyForms ? "template read back" : "template kept");
    SetUp();
    Report->EngineOptions()->DestroyForms = DestroyForms;
    auto* M = Band<TrptMasterData>("Master1", 40, 20);
    M->SetDataSet(Records("Points", 3));
    M->OnBeforePrint = "MasterBefore";
    Memo(M, "Row", "[Seen] [Line]");
    Report->ScriptText()->SetText(
        "const Step = 10;\r\nvar Seen: Integer;\r\n\r\n"
        "procedure MasterBefore(Sender: TObject);\r\nbegin\r\n  Seen := Seen + Step;\r\nend;\r\n\r\n"
        "begin\r\nend.");
    int Entries = -1;
    for (int Run = 1; Run <= 3; ++Run) {
      SCOPED_TRACE("preparation " + std::to_string(Run));
      ASSERT_TRUE(Prepare());
      EXPECT_EQ(TextsOf("Row"), (std::vector<std::string>{"10 1", "20 2", "30 3"}));
      // Nothing of an earlier preparation is left behind in the script.
      if (Entries >= 0) {
        EXPECT_EQ(Report->Script->EntryCount(), Entries);
      }
      Entries = Report->Script->EntryCount();
    }
  }
}

// The template's objects enter the report's script as a script names them: in its text, in a
// band's event or in an expression first met while printing, letter case ignored. Objects no
// script names add no entries to the script's table.
TEST_F(EngineTest, ObjectsEnterTheScriptAsAScriptNamesThem) {
  auto* M = Band<TrptMasterData>("Master1", 40, 20);
  M->SetDataSet(Records("Points", 2));
  M->OnBeforePrint = "MasterBefore";
  Memo(M, "Mark", "", 0, 18, 0, 50);
  Memo(M, "Row", "[mark.Tag] [Line]", 0, 18, 60, 100);
  Memo(M, "Twice", "", 0, 18, 200, 100);
  Report->ScriptText()->SetText(
      "procedure MasterBefore(Sender: TObject);\r\nbegin\r\n  twice.Text := IntToStr(Mark.Tag * 2);\r\nend;\r\n\r\n"
      "begin\r\n  MARK.Tag := 7;\r\nend.");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(TextsOf("Row"), (std::vector<std::string>{"7 1", "7 2"}));
  EXPECT_EQ(TextsOf("Twice"), (std::vector<std::string>{"14", "14"}));
  const int Entries = Report->Script->EntryCount();
  auto* Summary = Band<TrptReportSummary>("Summary", 100, 20);
  for (int I = 0; I < 40; ++I) Memo(Summary, "Unused" + std::to_string(I), "x", 0, 18, I * 10, 10);
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Report->Script->EntryCount(), Entries);
}

// A script that does declare a name twice is refused every time, with the name, and the message
// of the second preparation is that of the first.
TEST_F(EngineTest, AScriptThatRedeclaresANameIsRefusedAtEveryPreparation) {
  struct TCase {
    const char* What;
    const char* Script;
    const char* Name;
  } Cases[] = {
      {"two procedures of one name",
       "procedure Twice;\r\nbegin\r\nend;\r\n\r\nprocedure twice;\r\nbegin\r\nend;\r\n\r\nbegin\r\nend.",
       "twice"},
      {"a variable named like a report object", "var Row: Integer;\r\n\r\nbegin\r\nend.", "Row"},
  };
  for (bool DestroyForms : {false, true})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.What) + (DestroyForms ? ", template read back" : ", template kept"));
      SetUp();
      Report->EngineOptions()->DestroyForms = DestroyForms;
      Memo(Page, "Row", "text");
      Report->ScriptText()->SetText(C.Script);
      std::string First;
      for (int Run = 1; Run <= 2; ++Run) {
        EXPECT_FALSE(Report->Prepare());
        ASSERT_EQ(Report->Errors.Count(), 1) << Report->Errors.Text();
        const std::string Error = Report->Errors.Strings(0);
        EXPECT_NE(Error.find(std::string("Identifier redeclared: '") + C.Name + "'"), std::string::npos) << Error;
        if (Run == 1) {
          First = Error;
        } else {
          EXPECT_EQ(Error, First);
        }
      }
    }
}

// A script that runs while the report prints (a band's OnBeforePrint, or an object's) cannot
// free or replace what the engine walks: each call that would ends the script with an error
// naming it, the run stops there, and the template is whole afterwards. Before the engine runs,
// the main script may clear or load the template; preparing or showing the report again is
// refused there too (it would replace the running script and pages).
TEST_F(EngineTest, AScriptCannotFreeWhatTheRunningReportPrints) {
  char Dir[] = "/tmp/rptrunningXXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  const std::string Other = std::string(Dir) + "/other.xml";
  {
    TrptReport Saved;
    auto* P = new TrptReportPage(&Saved);
    P->SetName("OtherPage");
    Saved.SaveToFile(Other);
  }
  struct TCase {
    std::string Call, Refused;
    bool MainScriptMay;  // the call from the main script, before the run, is carried out
  } Cases[] = {
      {"Report.Clear", "Report.Clear", true},
      {"Master1.Clear", "Master1.Clear", true},
      {"Page1.Clear", "Page1.Clear", true},
      {"Data.Clear", "Data.Clear", true},  // the page of the band's data set
      {"Report.LoadFromFile('" + Other + "')", "Report.LoadFromFile", true},
      {"Report.ParentReport := '" + Other + "'", "Report.ParentReport", true},
      {"Master1.Assign(Master1)", "Master1.LoadFromStream", true},
      {"Report.ShowReport", "Report.ShowReport", false},
  };
  for (bool DestroyForms : {false, true})
    for (const char* Where : {"band", "object", "main"})
      for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Call + " from the " + Where + " script" + (DestroyForms ? ", template read back" : ""));
        SetUp();
        Report->EngineOptions()->DestroyForms = DestroyForms;
        auto* M = Band<TrptMasterData>("Master1", 40, 20);
        M->SetDataSet(Records("Points", 3));
        TrptMemoView* Row = Memo(M, "Row", "[Line]");
        Memo(Band<TrptReportSummary>("Summary", 100, 60), "Tall", "1\r\n2\r\n3\r\n4")->StretchMode = smActualHeight;
        const bool Main = std::string(Where) == "main";
        if (std::string(Where) == "band") M->OnBeforePrint = "Go";
        if (std::string(Where) == "object") Row->OnBeforePrint = "Go";
        Report->ScriptText()->SetText("var Made: TObject;\r\n\r\nprocedure Go(Sender: TObject);\r\nbegin\r\n  " +
                                      C.Call + ";\r\nend;\r\n\r\nbegin\r\n" + (Main ? "  Go(nil);\r\n" : "") + "end.");
        const bool Prepared = Report->Prepare();
        const std::string Errors = Report->Errors.Text();
        if (Main && C.MainScriptMay) {
          EXPECT_EQ(Report->Errors.Count(), 0) << Errors;
          continue;
        }
        EXPECT_FALSE(Prepared);
        EXPECT_NE(Errors.find(C.Refused + " is not allowed while the report is being prepared"), std::string::npos)
            << Errors;
        // nothing of the template went, and it prepares again once the script leaves it alone
        auto* Master = dynamic_cast<TrptBand*>(Report->FindObject("Master1"));
        ASSERT_NE(Master, nullptr);
        ASSERT_NE(Report->FindObject("Row"), nullptr);
        EXPECT_EQ(Report->FindObject("Row")->Parent(), Master);
        Report->ScriptText()->SetText("begin\r\nend.");
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(TextsOf("Row"), (std::vector<std::string>{"1", "2", "3"}));
      }
  std::filesystem::remove_all(Dir);
}

// A script in each of the four languages, from statements written once: ":=" assigns and each
// statement ends its line. Go runs Action; the main script runs Setup, then Go when asked.
std::string ScriptIn(const std::string& Lang, const std::vector<std::string>& Setup,
                     const std::vector<std::string>& Action, bool GoFromMain) {
  const bool Pas = Lang == "PasScript", Bas = Lang == "BasScript";
  auto Lines = [&](const std::vector<std::string>& L, const char* Indent) {
    std::string Out;
    for (std::string S : L) {
      if (!Pas)
        if (size_t At = S.find(" := "); At != std::string::npos) S.replace(At, 4, " = ");
      Out += Indent + S + (Bas ? "\n" : ";\n");
    }
    return Out;
  };
  std::vector<std::string> Main = Setup;
  if (GoFromMain) Main.push_back("Go(nil)");
  const char* Names[] = {"R2", "M", "B", "B2", "D", "Made", "O", "O2", "P"};
  std::string Vars;
  const char* Types[] = {"TrptReport",      "TrptMemoView", "TrptMasterData", "TrptMasterData", "TrptUserDataSet",
                         "TrptMemoView",    "TComponent",   "TComponent",     "TrptReportPage"};
  for (size_t I = 0; I < std::size(Names); ++I)
    Vars += Pas                   ? std::string("var ") + Names[I] + ": " + Types[I] + ";\n"
            : Bas                 ? std::string("Dim ") + Names[I] + "\n"
            : Lang == "CppScript" ? std::string(Types[I]) + " " + Names[I] + ";\n"
                                  : std::string("var ") + Names[I] + ";\n";
  if (Pas)
    return Vars + "procedure Go(Sender: TObject);\nbegin\n" + Lines(Action, "  ") + "end;\n\nbegin\n" +
           Lines(Main, "  ") + "end.";
  if (Bas) return Vars + "Sub Go(Sender)\n" + Lines(Action, "  ") + "End Sub\n" + Lines(Main, "");
  if (Lang == "CppScript")
    return Vars + "void Go(TObject Sender) {\n" + Lines(Action, "  ") + "}\n{\n" + Lines(Main, "  ") + "}\n";
  return Vars + "function Go(Sender) {\n" + Lines(Action, "  ") + "}\n" + Lines(Main, "");
}

// What the engine holds while it prints is pinned, wherever a script puts it first: the band it
// shows and the objects of that band, the report, its pages and bands, the data set it walks.
// Freeing one, or an object that owns one (a report the script made frees what it owns wherever
// that stands), or moving one elsewhere ends the script with an error naming the call, in every
// script language and from a band's or an object's event; the template is whole afterwards. The
// main script runs before the engine and may do all of it; the engine shows only its own
// report's bands. What the engine does not hold, a script may free while it prints, also an
// object below a growing one of a band that prints later (the summary).
TEST_F(EngineTest, AScriptCannotFreeOrMoveWhatTheEngineHolds) {
  struct TCase {
    const char* What;
    std::vector<std::string> Setup, Action;
    const char* Refused;  // null: carried out from the events too
    bool MainScriptMay;
  } Cases[] = {
      {"a memo of the band moved into another report, that report freed",
       {"R2 := TrptReport.Create(Keeper)"},
       {"Row.Parent := R2", "R2.Free"},
       "Row.Parent",
       true},
      {"the band moved into another report, that report freed",
       {"R2 := TrptReport.Create(Keeper)"},
       {"Master1.Parent := R2", "R2.Free"},
       "Master1.Parent",
       true},
      {"the page moved into another report, that report freed",
       {"R2 := TrptReport.Create(Keeper)"},
       {"Page1.Parent := R2", "R2.Free"},
       "Page1.Parent",
       true},
      {"a memo the main script made, taken out and freed",
       {"M := TrptMemoView.Create(Master1)"},
       {"M.Parent := nil", "M.Free"},
       "TrptMemoView.Parent",
       true},
      {"a memo the main script made, freed",
       {"M := TrptMemoView.Create(Master1)"},
       {"M.Free"},
       "TrptMemoView.Free",
       true},
      {"a band the main script made, taken out and freed",
       {"B := TrptMasterData.Create(Page1)", "B.Top := 300", "B.DataSet := Points"},
       {"B.Parent := nil", "B.Free"},
       "TrptMasterData.Parent",
       true},
      {"a memo another report owns, moved into the band, that report freed",
       {"R2 := TrptReport.Create(Keeper)", "M := TrptMemoView.Create(R2)", "M.Parent := Master1"},
       {"R2.Free"},
       "Report.Free",
       true},
      {"the report itself moved into a band of another report, that report freed",
       {"R2 := TrptReport.Create(Keeper)", "P := TrptReportPage.Create(R2)", "B := TrptMasterData.Create(P)"},
       {"Report.Parent := B", "R2.Free"},
       "Report.Parent",
       false},
      {"a band in no report shown",
       {"B2 := TrptMasterData.Create(Keeper)"},
       {"Engine.ShowBand(B2)", "B2.Free"},
       "Engine.ShowBand(TrptMasterData)",
       false},
      {"the data set the band walks, made by the script, freed",
       {"D := TrptUserDataSet.Create(Keeper)", "D.RangeEnd := reCount", "D.RangeEndCount := 3", "Master1.DataSet := D"},
       {"D.Free"},
       "TrptUserDataSet.Free",
       true},
      // the engine never held these while the event ran: made in the event and freed there, or
      // below a growing memo of the summary, which prints later
      {"a memo made in the event, freed", {}, {"Made := TrptMemoView.Create(Master1)", "Made.Free"}, nullptr, true},
      {"a memo of a band printed later, freed",
       {"M := TrptMemoView.Create(Summary)", "M.Top := 30", "M.Width := 100", "M.Height := 18"},
       {"M.Free", "M := nil"},
       nullptr,
       true},
  };
  for (bool DestroyForms : {false, true})
    for (const char* Lang : {"PasScript", "CppScript", "BasScript", "JsScript"})
      for (const char* Where : {"band", "object", "main"})
        for (const TCase& C : Cases) {
          SCOPED_TRACE(std::string(C.What) + ", " + Lang + ", from the " + Where + " script" +
                       (DestroyForms ? ", template read back" : ""));
          SetUp();
          Report->EngineOptions()->DestroyForms = DestroyForms;
          auto* M = Band<TrptMasterData>("Master1", 40, 20);
          M->SetDataSet(Records("Points", 3));
          TrptMemoView* Row = Memo(M, "Row", "[Line]");
          Memo(Band<TrptReportSummary>("Summary", 100, 60), "Tall", "1\r\n2\r\n3\r\n4")->StretchMode = smActualHeight;
          const bool Main = std::string(Where) == "main";
          if (std::string(Where) == "band") M->OnBeforePrint = "Go";
          if (std::string(Where) == "object") Row->OnBeforePrint = "Go";
          // Keeper owns what the scripts make, so what a refused call left behind is freed at the end.
          auto Keeper = std::make_unique<TComponent>(nullptr);
          Report->Script->AddObject("Keeper", Variant(static_cast<TObject*>(Keeper.get())), "TComponent");
          Report->ScriptLanguage = Lang;
          Report->ScriptText()->SetText(ScriptIn(Lang, C.Setup, C.Action, Main));
          const bool Prepared = Report->Prepare();
          const std::string Errors = Report->Errors.Text();
          if (!C.Refused || (Main && C.MainScriptMay)) {
            EXPECT_EQ(Errors, "");
            EXPECT_TRUE(Prepared);
            continue;
          }
          EXPECT_FALSE(Prepared);
          EXPECT_NE(Errors.find(std::string(C.Refused) + " is not allowed while the report is being prepared"),
                    std::string::npos)
              << Errors;
          // read back, the template's objects are new ones: they are looked up again
          auto* Master = dynamic_cast<TrptBand*>(Report->FindObject("Master1"));
          ASSERT_NE(Master, nullptr);
          ASSERT_NE(Report->FindObject("Row"), nullptr);
          EXPECT_EQ(Report->FindObject("Row")->Parent(), Master);
          EXPECT_EQ(Master->Parent(), Report->FindObject("Page1"));
          Report->ScriptText()->SetText(ScriptIn(Lang, {}, {}, false));
          ASSERT_TRUE(Prepare());
          EXPECT_EQ(TextsOf("Row"), (std::vector<std::string>{"1", "2", "3"}));
        }
}

// Freeing a plain component frees what it owns, and what those own, wherever a script has put
// them: a component that owns, directly or below, what the engine holds is refused as the object
// itself would be, whatever its class. The owner is made by the script with no owner of its own
// (Keeper here, so that what a refused call left behind is freed at the end).
TEST_F(EngineTest, AScriptCannotFreeAComponentThatOwnsWhatTheEngineHolds) {
  struct TCase {
    const char* What;
    std::vector<std::string> Setup;
    const char* Refused;
  } Cases[] = {
      {"a memo it owns, in the band",
       {"O := TComponent.Create(Keeper)", "M := TrptMemoView.Create(O)", "M.Parent := Master1"},
       "TComponent.Free"},
      {"a band it owns, on the page",
       {"O := TComponent.Create(Keeper)", "B := TrptMasterData.Create(O)", "B.Parent := Page1", "B.Top := 300",
        "B.DataSet := Points"},
       "TComponent.Free"},
      {"the data set it owns, walked by the band",
       {"O := TComponent.Create(Keeper)", "D := TrptUserDataSet.Create(O)", "D.RangeEnd := reCount",
        "D.RangeEndCount := 3", "Master1.DataSet := D"},
       "TComponent.Free"},
      {"a page it owns, in the report",
       {"O := TComponent.Create(Keeper)", "P := TrptReportPage.Create(O)", "P.Parent := Report"},
       "TComponent.Free"},
      {"a report it owns, whose memo is in the band",
       {"O := TComponent.Create(Keeper)", "R2 := TrptReport.Create(O)", "M := TrptMemoView.Create(R2)",
        "M.Parent := Master1"},
       "TComponent.Free"},
      {"a component it owns, that owns a memo in the band",
       {"O := TComponent.Create(Keeper)", "O2 := TComponent.Create(O)", "M := TrptMemoView.Create(O2)",
        "M.Parent := Master1"},
       "TComponent.Free"},
      {"a report it owns, whose band is on the page",
       {"O := TComponent.Create(Keeper)", "R2 := TrptReport.Create(O)", "B := TrptMasterData.Create(R2)",
        "B.Parent := Page1", "B.Top := 300", "B.DataSet := Points"},
       "TComponent.Free"},
  };
  for (const char* Lang : {"PasScript", "CppScript", "BasScript", "JsScript"})
    for (bool Main : {false, true})
      for (const TCase& C : Cases) {
        if (Main && std::string(Lang) != "PasScript") continue;
        SCOPED_TRACE(std::string(C.What) + ", " + Lang + (Main ? ", from the main script" : ", from the band"));
        SetUp();
        auto* M = Band<TrptMasterData>("Master1", 40, 20);
        M->SetDataSet(Records("Points", 3));
        Memo(M, "Row", "[Line]");
        if (!Main) M->OnBeforePrint = "Go";
        auto Keeper = std::make_unique<TComponent>(nullptr);
        Report->Script->AddObject("Keeper", Variant(static_cast<TObject*>(Keeper.get())), "TComponent");
        Report->ScriptLanguage = Lang;
        Report->ScriptText()->SetText(ScriptIn(Lang, C.Setup, {"O.Free"}, Main));
        const bool Prepared = Report->Prepare();
        const std::string Errors = Report->Errors.Text();
        if (Main) {
          // before the engine runs the script may free what it made
          EXPECT_EQ(Errors, "");
          EXPECT_TRUE(Prepared);
          continue;
        }
        EXPECT_FALSE(Prepared);
        EXPECT_NE(Errors.find(std::string(C.Refused) + " is not allowed while the report is being prepared"),
                  std::string::npos)
            << Errors;
        ASSERT_NE(Report->FindObject("Row"), nullptr);
        EXPECT_EQ(Report->FindObject("Row")->Parent(), Report->FindObject("Master1"));
      }
}

// The report's objects stay a tree: a script that makes an object its own parent, or puts it
// below itself (a page into its own band, two objects into each other, a report into a band of
// its own page) or into what it owns through others, is refused with the call named, from the
// main script and from a band's event, and the template is whole afterwards.
TEST_F(EngineTest, AScriptCannotPutAnObjectInsideItself) {
  struct TCase {
    const char* What;
    std::vector<std::string> Setup, Action;
    const char* Refused;
  } Cases[] = {
      {"a memo its own parent", {}, {"Row.Parent := Row"}, "Row.Parent"},
      {"the page into its band", {}, {"Page1.Parent := Master1"}, "Page1.Parent"},
      {"two bands each other's parent",
       {"B := TrptMasterData.Create(Keeper)", "B2 := TrptMasterData.Create(Keeper)"},
       {"B.Parent := B2", "B2.Parent := B"},
       "TrptMasterData.Parent"},
      {"a report into a band of its own page, then freed",
       {"R2 := TrptReport.Create(Keeper)", "P := TrptReportPage.Create(R2)", "B := TrptMasterData.Create(P)"},
       {"R2.Parent := B", "R2.Free"},
       "Report.Parent"},
      // the memo would free its own parent: owners and parents would make a cycle
      {"a memo into a band a component of its own made, that component freed",
       {"O := TComponent.Create(Row)", "B := TrptMasterData.Create(O)"},
       {"Row.Parent := B", "O.Free"},
       "Row.Parent"},
      {"a memo into a band of a report a component of its own made, that component freed",
       {"O := TComponent.Create(Row)", "R2 := TrptReport.Create(O)", "P := TrptReportPage.Create(R2)",
        "B := TrptMasterData.Create(P)"},
       {"Row.Parent := B", "O.Free"},
       "Row.Parent"},
  };
  for (const char* Lang : {"PasScript", "CppScript", "BasScript", "JsScript"})
    for (bool Main : {false, true})
      for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.What) + ", " + Lang + (Main ? ", from the main script" : ", from the band"));
        SetUp();
        auto* M = Band<TrptMasterData>("Master1", 40, 20);
        M->SetDataSet(Records("Points", 3));
        Memo(M, "Row", "[Line]");
        if (!Main) Band<TrptReportSummary>("Summary", 100, 20)->OnBeforePrint = "Go";
        auto Keeper = std::make_unique<TComponent>(nullptr);
        Report->Script->AddObject("Keeper", Variant(static_cast<TObject*>(Keeper.get())), "TComponent");
        Report->ScriptLanguage = Lang;
        Report->ScriptText()->SetText(ScriptIn(Lang, C.Setup, C.Action, Main));
        EXPECT_FALSE(Report->Prepare());
        const std::string Errors = Report->Errors.Text();
        EXPECT_NE(Errors.find(std::string(C.Refused) + " is not allowed: it would put the object inside itself"),
                  std::string::npos)
            << Errors;
        ASSERT_NE(Report->FindObject("Master1"), nullptr);
        EXPECT_EQ(Report->FindObject("Row")->Parent(), Report->FindObject("Master1"));
        EXPECT_EQ(Report->FindObject("Master1")->Parent(), Report->FindObject("Page1"));
        EXPECT_EQ(Report->FindObject("Page1")->Parent(), Report.get());
      }
}

}  // namespace
