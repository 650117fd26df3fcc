#include <gtest/gtest.h>

#include <memory>

#include "platform/core/codepage.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "report/report_bindings.h"
#include "script/script.h"

namespace {

// A report page with a text object and a data band, whose script runs as a preparation runs it.
class BindingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterReportClasses();
    RegisterReportScriptBindings();  // what ReportStartup installs for every report
    Build();
  }
  // A fresh report: a script's own declarations live as long as its report.
  void Build() {
    ReportHolder = std::make_unique<TrptReport>();
    auto* Page = new TrptReportPage(ReportHolder.get());
    Page->SetName("Page1");
    Memo = new TrptMemoView(Page);
    Memo->SetName("Memo1");
    Memo->SetText(u"старое");
    Band = new TrptMasterData(Page);
    Band->SetName("Band1");
    Band->SetBounds(0, 100, 700, 40);
  }
  // Compiles and runs the script; a compile error comes back as the report's error line.
  void Run(const std::string& Language, const std::string& Text) {
    ReportHolder->ScriptLanguage = Language;
    ReportHolder->ScriptText()->SetText(Text);
    ASSERT_TRUE(ReportHolder->PrepareScript()) << ReportHolder->Errors.Text();
    ReportHolder->Script->Execute();
  }
  // A value the script put into a report variable, or kept in a variable of its own.
  Variant Result(const char* Name) {
    Variant V = ReportHolder->Variables.Variables(Name);
    if (V.IsNull()) ReportHolder->ResolveValue(Name, V);
    return V;
  }

  std::unique_ptr<TrptReport> ReportHolder;
  TrptMemoView* Memo = nullptr;
  TrptMasterData* Band = nullptr;
};

// Object properties of a text object and a band, constants, enumeration and set values and the
// date parts, from every script language. The preview-button bits follow the preview options'
// own order: pbOutline is bit 6, pbExportQuick bit 11, pbNoClose bit 12.
TEST_F(BindingsTest, ScriptsReachObjectsConstantsAndDateParts) {
  struct TCase {
    const char* Lang;
    const char* Script;
  } Cases[] = {
      {"PasScript",
       "var D: TDateTime;\r\nbegin\r\n  D := EncodeDate(2007, 3, 5);\r\n  Set('OldText', Memo1.Text);\r\n"
       "  Memo1.Text := 'Новое';\r\n  Band1.Top := Band1.Top + fr1cm;\r\n  Memo1.Align := baBottom;\r\n"
       "  Set('Frames', ftLeft + ftBottom);\r\n  Set('Buttons', pbOutline + pbNoClose);\r\n"
       "  Set('Quick', pbExportQuick);\r\n  Set('Inch', fr1in);\r\n  Set('Kind', skDiamond);\r\n"
       "  Set('Stamp', YearOf(D) * 10000 + MonthOf(D) * 100 + DayOf(D));\r\n  Set('Overflow', Band1.Overflow);\r\nend."},
      {"CppScript",
       "{\r\n  Set(\"OldText\", Memo1.Text);\r\n  Memo1.Text = \"Новое\";\r\n"
       "  Band1.Top = Band1.Top + fr1cm;\r\n  Memo1.Align = baBottom;\r\n  Set(\"Frames\", ftLeft + ftBottom);\r\n"
       "  Set(\"Buttons\", pbOutline + pbNoClose);\r\n  Set(\"Quick\", pbExportQuick);\r\n  Set(\"Inch\", fr1in);\r\n"
       "  Set(\"Kind\", skDiamond);\r\n  Set(\"Stamp\", YearOf(EncodeDate(2007, 3, 5)) * 10000 + MonthOf(EncodeDate(2007, 3, 5)) * 100 +"
       " DayOf(EncodeDate(2007, 3, 5)));\r\n"
       "  Set(\"Overflow\", Band1.Overflow);\r\n}"},
      // "Set" is a word of Basic: the script keeps its results in variables of its own.
      {"BasScript",
       "D = EncodeDate(2007, 3, 5)\r\nOldText = Memo1.Text\r\nMemo1.Text = \"Новое\"\r\n"
       "Band1.Top = Band1.Top + fr1cm\r\nMemo1.Align = baBottom\r\nFrames = ftLeft + ftBottom\r\n"
       "Buttons = pbOutline + pbNoClose\r\nQuick = pbExportQuick\r\nInch = fr1in\r\nKind = skDiamond\r\n"
       "Stamp = YearOf(D) * 10000 + MonthOf(D) * 100 + DayOf(D)\r\nOverflow = Band1.Overflow"},
      {"JsScript",
       "var D = EncodeDate(2007, 3, 5);\r\nSet(\"OldText\", Memo1.Text);\r\nMemo1.Text = \"Новое\";\r\n"
       "Band1.Top = Band1.Top + fr1cm;\r\nMemo1.Align = baBottom;\r\nSet(\"Frames\", ftLeft + ftBottom);\r\n"
       "Set(\"Buttons\", pbOutline + pbNoClose);\r\nSet(\"Quick\", pbExportQuick);\r\nSet(\"Inch\", fr1in);\r\n"
       "Set(\"Kind\", skDiamond);\r\nSet(\"Stamp\", YearOf(D) * 10000 + MonthOf(D) * 100 + DayOf(D));\r\n"
       "Set(\"Overflow\", Band1.Overflow);"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Lang);
    Build();
    Run(C.Lang, C.Script);
    EXPECT_EQ(VarToStr(Result("OldText")), "старое\r\n");
    EXPECT_EQ(Utf16ToUtf8(Memo->Text()), "Новое\r\n");
    EXPECT_NEAR(double(Band->Top()), 137.7953, 1e-4);
    EXPECT_EQ(Memo->Align, baBottom);
    EXPECT_EQ(VarToStr(Result("Frames")), "9");
    EXPECT_EQ(VarToStr(Result("Buttons")), "4160");
    EXPECT_EQ(VarToStr(Result("Quick")), "2048");
    EXPECT_EQ(VarToStr(Result("Inch")), "96");
    EXPECT_EQ(VarToStr(Result("Kind")), "4");
    EXPECT_EQ(VarToStr(Result("Stamp")), "20070305");
    EXPECT_EQ(VarToStr(Result("Overflow")), "False");
  }
}

// The report's own members: its variables as a default property, the engine options, finding
// objects, the text object's lines, the shared variables, the preview buttons.
TEST_F(BindingsTest, ReportMembersFromAScript) {
  Run("PasScript",
      "var L: TWideStrings;\r\nbegin\r\n  Report.Variables['Twice'] := Report.Calc('2 * 21');\r\n"
      "  Report.EngineOptions.DestroyForms := False;\r\n  Memo1.TagStr := 'found';\r\n  Set('Found', Report.FindObject('memo1').Name);\r\n"
      "  L := TWideStrings.Create;\r\n  L.Add('один');\r\n  L.Add('два');\r\n  Memo1.Lines := L;\r\n  L.Free;\r\n"
      "  Memo1.Lines[1] := 'три';\r\n  rptGlobalVariables['Shared'] := Memo1.Lines.Count;\r\n"
      "  Report.PreviewOptions.Buttons := [pbPrint, pbOutline, pbNoClose];\r\nend.");
  EXPECT_EQ(ReportHolder->Variables.Variables("Twice").AsInteger(), 42);
  EXPECT_FALSE(ReportHolder->EngineOptions()->DestroyForms);
  EXPECT_EQ(Memo->TagStr, "found");
  EXPECT_EQ(VarToStr(ReportHolder->Variables.Variables("Found")), "Memo1");
  EXPECT_EQ(Utf16ToUtf8(Memo->Text()), "один\r\nтри\r\n");
  EXPECT_EQ(rptGlobalVariables().Variables("Shared").AsInteger(), 2);
  // The set constants are the preview options' own bits.
  EXPECT_EQ(ReportHolder->PreviewOptions()->Buttons.Bits(), 1u + 64u + 4096u);
  EXPECT_TRUE(ReportHolder->PreviewOptions()->Buttons.Contains(pbOutline));
  rptGlobalVariables().Clear();
}

// A template file that is not there: false, not an error.
TEST_F(BindingsTest, LoadingAMissingTemplateAnswersFalse) {
  Run("PasScript", "begin\r\n  Set('Loaded', Report.LoadFromFile('/nonexistent/report.xml'));\r\nend.");
  Variant Loaded = ReportHolder->Variables.Variables("Loaded");
  ASSERT_FALSE(Loaded.IsNull());
  EXPECT_FALSE(Loaded.AsBoolean());
}

// Bytes that are not UTF-8 set as the text of an object whose font has a character set of its
// own are that character set's text; UTF-8 text is taken as it is.
TEST_F(BindingsTest, TextOfAFontWithACharsetOfItsOwn) {
  Memo->Font()->SetCharset(204);  // Cyrillic: Windows-1251
  ReportHolder->Script->AddVariable("Raw", "String", Variant(std::string("\xCF\xF3\xF1\xEA")));
  Run("PasScript", "begin\r\n  Memo1.Text := Raw;\r\n  Memo1.Text := Memo1.Text + 'и ещё';\r\nend.");
  EXPECT_EQ(Utf16ToUtf8(Memo->Text()), "Пуск\r\nи ещё\r\n");
}

// A bad expression handed to the report's Calc stops the script with the report's message.
TEST_F(BindingsTest, BadCalcEndsWithAClearScriptError) {
  ReportHolder->ScriptText()->SetText("begin\r\n  Report.Calc('1 +');\r\nend.");
  ASSERT_TRUE(ReportHolder->PrepareScript()) << ReportHolder->Errors.Text();
  try {
    ReportHolder->Script->Execute();
    FAIL() << "no error";
  } catch (const std::exception& E) {
    EXPECT_EQ(std::string(E.what()).rfind("Error in Calc expression: ", 0), 0u) << E.what();
  }
}

}  // namespace
