#include "report_engine/engine_fixture.h"

#include "report/outline.h"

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

}  // namespace
