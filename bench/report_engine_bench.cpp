// Preparing a report of 200 pages: one data band of two text objects per record over a user data
// set, a page header and a page footer with the page number (goal: 1 s). Filling one text of many
// embedded expressions: the time grows with the text (goal: a complexity of N, not N squared).
// Loading and preparing a template of thousands of text objects: the time grows with the objects
// (goal: a complexity of N).
#include <benchmark/benchmark.h>

#include <string>

#include "classlib/streams.h"
#include "platform/core/codepage.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/startup.h"

namespace {

void BM_Prepare200Pages(benchmark::State& State) {
  ReportStartup();
  TrptReport Report;
  Report.EngineOptions()->NewSilentMode = simSilent;
  auto* DataPage = new TrptDataPage(&Report);
  DataPage->SetName("Data");
  auto* Page = new TrptReportPage(&Report);
  Page->SetName("Page1");
  Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
  auto* D = new TrptUserDataSet(DataPage);
  D->SetName("Points");
  D->RangeEnd = reCount;
  D->RangeEndCount = 200 * 49;
  D->OnGetValue = [D](const std::string& F, Variant& V) {
    V = F == "N" ? Variant(int32_t(D->RecNo + 1)) : Variant(std::string("значение"));
  };
  Report.DataSets.Add()->SetDataSet(D);
  auto Memo = [](TrptComponent* Parent, const char* Name, const char* Text, long double Left) {
    auto* M = new TrptMemoView(Parent);
    M->SetName(Name);
    M->SetBounds(Left, 0, 200, 18);
    M->SetText(Utf8ToUtf16(Text));
  };
  auto* PH = new TrptPageHeader(Page);
  PH->SetName("PageHeader1");
  PH->SetHeight(30);
  Memo(PH, "Head", "Page [Page#]", 0);
  auto* Band = new TrptMasterData(Page);
  Band->SetName("Master1");
  Band->SetTop(50);
  Band->SetHeight(20);
  Band->SetDataSet(D);
  Memo(Band, "Number", "[Points.\"N\"]", 0);
  Memo(Band, "Value", "[Points.\"V\"]", 220);
  auto* PF = new TrptPageFooter(Page);
  PF->SetName("PageFooter1");
  PF->SetTop(100);
  PF->SetHeight(30);
  Memo(PF, "Foot", "[Page#]", 0);
  int Pages = 0;
  for (auto _ : State) {
    Report.Prepare();
    Pages = Report.PreviewPages->Count();
  }
  State.counters["pages"] = Pages;
}
BENCHMARK(BM_Prepare200Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

// One title text of State.range(0) times "[Line#] из [TotalPages#] ", prepared.
void BM_FillExpressions(benchmark::State& State) {
  ReportStartup();
  TrptReport Report;
  Report.EngineOptions()->NewSilentMode = simSilent;
  auto* Page = new TrptReportPage(&Report);
  Page->SetName("Page1");
  auto* Title = new TrptReportTitle(Page);
  Title->SetName("Title1");
  Title->SetHeight(40);
  auto* M = new TrptMemoView(Title);
  M->SetName("Memo1");
  M->SetBounds(0, 0, 700, 20);
  std::u16string Text;
  for (int64_t I = 0; I < State.range(0); ++I) Text += u"[Line#] из [TotalPages#] ";
  M->SetText(Text);
  for (auto _ : State) Report.Prepare();
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_FillExpressions)->RangeMultiplier(4)->Range(1000, 64000)->Complexity()->Unit(benchmark::kMillisecond);

// A template of State.range(0) named text objects on a grid of 20 columns in four data bands,
// loaded from its text and prepared.
void BM_LoadAndPrepareObjects(benchmark::State& State) {
  ReportStartup();
  const int Count = int(State.range(0)), PerBand = Count / 4, Rows = (PerBand + 19) / 20;
  std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n";
  for (int B = 0, N = 0; B < 4; ++B) {
    X += "<TrptMasterData Name=\"Band" + std::to_string(B) + "\" Top=\"" + std::to_string(B * 2000) + "\" Height=\"" +
         std::to_string(Rows * 10) + "\" RowCount=\"1\">\n";
    for (int I = 0; I < PerBand; ++I, ++N)
      X += "<TrptMemoView Name=\"M" + std::to_string(N) + "\" Left=\"" + std::to_string(I % 20 * 35) + "\" Top=\"" +
           std::to_string(I / 20 * 10) + "\" Width=\"34\" Height=\"10\" Text=\"[Line#] " + std::to_string(N) + "\"/>\n";
    X += "</TrptMasterData>\n";
  }
  X += "</TrptReportPage>\n</TrptReport>\n";
  for (auto _ : State) {
    TrptReport Report;
    Report.EngineOptions()->NewSilentMode = simSilent;
    TStringStream In(X);
    Report.LoadFromStream(In);
    Report.Prepare();
  }
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_LoadAndPrepareObjects)->RangeMultiplier(2)->Range(1000, 8000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
