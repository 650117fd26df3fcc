// Preparing a report of 200 pages: one data band of two text objects per record over a user data
// set, a page header and a page footer with the page number (goal: 1 s). Filling one text of many
// embedded expressions: the time grows with the text (goal: a complexity of N, not N squared).
// Loading and preparing a template of thousands of text objects: the time grows with the objects
// (goal: a complexity of N). Which objects of a band hang from which, for a band of one row, of
// two rows listed out of order and of a grid: the objects times a logarithm, not their square.
// Reading back the text objects of one page of many rows of a zero-height band, the way the text
// output does: each printed object costs its stored entry, not a built object (goal: 1 M rows
// within 10 s and 1 GB). A template of many data bands of one text object each, loaded, prepared
// and read back the same way (goal: a peak at most 30 times the template's size). One band of
// many text objects split over pages, stacked at the places of a page or side by side in one row:
// the template read at about 1 MB a second. A memo's text of many character references without
// their ';' (goal: in proportion to the text); a PNG report picture printed (goal: a few times
// the memory it is drawn in, and nothing for one beyond the bound). A parent chain built upwards
// by moves, and subreports doubling their rows at every level until the page bound: each in
// proportion (see the goals below).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/print_pages.h"
#include "classlib/streams.h"
#include "platform/core/codepage.h"
#include "platform/print/print.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/shapes.h"
#include "report/shift_tree.h"
#include "report/xml_document.h"
#include "report/startup.h"

namespace {

// A template's text loaded and prepared as the program does, without a progress window.
void LoadAndPrepare(TrptReport& Report, const std::string& Template) {
  Report.EngineOptions()->NewSilentMode = simSilent;
  TStringStream In(Template);
  Report.LoadFromStream(In);
  Report.Prepare();
}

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

// A template of Count named text objects on a grid of Columns columns in four data bands,
// loaded from its text and prepared.
void LoadAndPrepareObjects(benchmark::State& State, int Count, int Columns) {
  ReportStartup();
  const int PerBand = Count / 4, Rows = (PerBand + Columns - 1) / Columns;
  std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n";
  for (int B = 0, N = 0; B < 4; ++B) {
    X += "<TrptMasterData Name=\"Band" + std::to_string(B) + "\" Top=\"" + std::to_string(B * 2000) + "\" Height=\"" +
         std::to_string(Rows * 10) + "\" RowCount=\"1\">\n";
    for (int I = 0; I < PerBand; ++I, ++N)
      X += "<TrptMemoView Name=\"M" + std::to_string(N) + "\" Left=\"" + std::to_string(I % Columns * 35) +
           "\" Top=\"" + std::to_string(I / Columns * 10) + "\" Width=\"34\" Height=\"10\" Text=\"[Line#] " +
           std::to_string(N) + "\"/>\n";
    X += "</TrptMasterData>\n";
  }
  X += "</TrptReportPage>\n</TrptReport>\n";
  for (auto _ : State) {
    TrptReport Report;
    LoadAndPrepare(Report, X);
  }
  State.SetComplexityN(Count);
}

// State.range(0) objects on a grid of 20 columns.
void BM_LoadAndPrepareObjects(benchmark::State& State) { LoadAndPrepareObjects(State, int(State.range(0)), 20); }
BENCHMARK(BM_LoadAndPrepareObjects)->RangeMultiplier(2)->Range(1000, 8000)->Complexity()->Unit(benchmark::kMillisecond);

// State.range(0) objects, each band's in one row: every object of a band stands beside every
// other, and none hangs from another.
void BM_LoadAndPrepareObjectsInOneRow(benchmark::State& State) {
  LoadAndPrepareObjects(State, int(State.range(0)), int(State.range(0)) / 4);
}
BENCHMARK(BM_LoadAndPrepareObjectsInOneRow)
    ->RangeMultiplier(2)
    ->Range(1000, 8000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// The shift tree of one band of State.range(0) objects 34 wide and 10 high, 35 apart: layout 0
// one row, 1 two rows listed out of order, 2 a grid of 20 columns, 3 one row of objects 1 apart
// across a band 700 wide, starting again at its left (each overlapping a twentieth of the others);
// method 0 the index, 1 the scan.
void BM_ShiftTreePairs(benchmark::State& State) {
  const int Count = int(State.range(0)), Layout = int(State.range(1));
  const int Columns = Layout == 0 ? Count : Layout == 1 ? Count / 2 : Layout == 2 ? 20 : 666;
  const long double Apart = Layout == 3 ? 1 : 35;
  std::vector<TrptShiftRect> Rects = {{0, -2, Columns * Apart + 34, -1}};
  for (int K = 0; K < Count; ++K) {
    const int I = Layout == 1 ? int(int64_t(K) * 7919 % Count) : K;
    const long double Top = Layout == 3 ? 0 : I / Columns * 10.0L;
    Rects.push_back({I % Columns * Apart, Top, I % Columns * Apart + 34, Top + 10});
  }
  std::stable_sort(Rects.begin() + 1, Rects.end(), [](const auto& A, const auto& B) { return A.Top < B.Top; });
  uint64_t Steps = 0;
  size_t Pairs = 0;
  for (auto _ : State)
    Pairs = (State.range(2) ? ShiftTreePairsByScan(Rects, Steps) : ShiftTreePairs(Rects, Steps)).size();
  State.counters["pairs"] = double(Pairs);
  State.counters["steps"] = double(Steps) / double(State.iterations());
}
BENCHMARK(BM_ShiftTreePairs)
    ->ArgsProduct({{2000, 4000, 8000, 16000}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"objects", "layout", "scan"})
    ->Unit(benchmark::kMillisecond);

// Loads and prepares a template's text, then visits every prepared object as the text output
// visits them; the characters of the memos' texts.
int64_t PreparedMemoText(const std::string& X) {
  TrptReport Report;
  LoadAndPrepare(Report, X);
  auto& Pages = static_cast<TrptPreviewPages&>(*Report.PreviewPages);
  int64_t Memos = 0;
  for (int I = 0; I < Pages.Count(); ++I)
    Pages.ForEachObject(I, [&](TrptComponent* O) {
      if (auto* M = dynamic_cast<TrptCustomMemoView*>(O)) Memos += int64_t(M->Text().size());
    });
  return Memos;
}

}  // namespace

// State.range(0) rows of a zero-height data band of one text object, all on one page, prepared
// and then every object visited as the text output visits them.
void BM_ManyRowsOnOnePage(benchmark::State& State) {
  ReportStartup();
  const int64_t Rows = State.range(0);
  const std::string X =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n"
      "<TrptMasterData Name=\"Band1\" Top=\"20\" Height=\"0\" RowCount=\"" +
      std::to_string(Rows) +
      "\">\n<TrptMemoView Name=\"M1\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"0\" "
      "Text=\"[Line#]\"/>\n</TrptMasterData>\n</TrptReportPage>\n</TrptReport>\n";
  bench::ResetPeakResident();
  int64_t Memos = 0;
  for (auto _ : State) Memos = PreparedMemoText(X);
  State.counters["peak_MB"] = bench::PeakResidentMb();
  State.counters["text_chars"] = double(Memos);
  State.SetComplexityN(Rows);
}
BENCHMARK(BM_ManyRowsOnOnePage)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Loads, prepares and reads back template X as the text output does, once an iteration, and
// weighs the peak resident growth against the template's size.
void MeasurePrepared(benchmark::State& State, const std::string& X) {
  bench::ResetPeakResident();
  const double Start = bench::PeakResidentMb();
  int64_t Memos = 0;
  for (auto _ : State) Memos = PreparedMemoText(X);
  const double Peak = bench::PeakResidentMb();
  State.counters["peak_MB"] = Peak;
  State.counters["template_MB"] = double(X.size()) / 1048576.0;
  State.counters["peak_per_template"] = (Peak - Start) * 1048576.0 / double(X.size());
  State.counters["text_chars"] = double(Memos);
}

// State.range(0) data bands of one text object each, printed once over many pages: the template's
// text loaded, prepared, and every object visited as the text output visits them. The peak is
// weighed against the template's size (counter peak_per_template: the peak resident growth over
// the template's bytes).
void BM_ManyBands(benchmark::State& State) {
  ReportStartup();
  const int Bands = int(State.range(0));
  std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n";
  for (int I = 0; I < Bands; ++I)
    X += "<TrptMasterData Name=\"Band" + std::to_string(I) + "\" Top=\"" + std::to_string(40 + I * 24) +
         "\" Width=\"718\" Height=\"20\" RowCount=\"1\">\n<TrptMemoView Name=\"Memo" + std::to_string(I) +
         "\" Left=\"" + std::to_string(I % 7 * 40) + "\" Width=\"300\" Height=\"18\" Text=\"[Line#] band " +
         std::to_string(I) + "\"/>\n</TrptMasterData>\n";
  X += "</TrptReportPage>\n</TrptReport>\n";
  MeasurePrepared(State, X);
}
BENCHMARK(BM_ManyBands)->Arg(4000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One data band of State.range(0) text objects, 20 to a row and rows 20 apart, so the band is
// split over many pages; with State.range(1) = 1 every object stretches to its text; with
// State.range(1) = 2 the rows start again at the band's top every 50 rows, so the band fits its
// page and each place holds a stack of objects (the shift tree's pairs); with State.range(1) = 3
// all stand side by side in one row, 7 units apart across the band (each overlapping the next
// four on either side, and the objects at its place in every round of the band's width). Loaded, prepared and
// read back as the text output does (goals: about 1 MB of template a second, a peak at most 30
// times the template; counters as BM_ManyBands's, and MB_per_s).
void BM_ObjectsInOneBand(benchmark::State& State) {
  ReportStartup();
  const int Count = int(State.range(0));
  const std::string Stretch = State.range(1) == 1 ? " StretchMode=\"smActualHeight\"" : "";
  const bool SideBySide = State.range(1) == 3;
  const int Rows = State.range(1) == 2 ? 50 : SideBySide ? 1 : (Count + 19) / 20;
  std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n"
                  "<TrptMasterData Name=\"Band1\" Top=\"20\" Width=\"718\" Height=\"" +
                  std::to_string(Rows * 20) + "\" RowCount=\"1\">\n";
  for (int I = 0; I < Count; ++I)
    X += "<TrptMemoView Name=\"Memo" + std::to_string(I) + "\" Left=\"" +
         std::to_string(SideBySide ? I * 7 % 684 : I % 20 * 35) + "\" Top=\"" +
         std::to_string(SideBySide ? 0 : I / 20 % Rows * 20) + "\" Width=\"34\" Height=\"18\"" + Stretch + " Text=\"m" +
         std::to_string(I) + "\"/>\n";
  X += "</TrptMasterData>\n</TrptReportPage>\n</TrptReport>\n";
  MeasurePrepared(State, X);
  State.counters["MB_per_s"] =
      benchmark::Counter(double(X.size()) / 1048576.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ObjectsInOneBand)
    ->ArgsProduct({{10000, 20000, 100000}, {0, 1}})
    ->Args({33000, 2})
    ->Args({20000, 3})
    ->Args({100000, 3})
    ->ArgNames({"objects", "layout"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A memo's text of State.range(0) character references without their ';' ("&#" and "&#x" in
// turn; 1,400,000 of them are 4.2 MB) read back as text. Goal: in proportion to the text.
void BM_UnescapeUnterminatedReferences(benchmark::State& State) {
  std::string Text;
  for (int64_t I = 0; I < State.range(0); ++I) Text += I % 2 ? "&#x" : "&#";
  size_t Size = 0;
  for (auto _ : State) Size = XmlUnescape(Text).size();
  if (Size != Text.size()) State.SkipWithError("the text changed");
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(BM_UnescapeUnterminatedReferences)->Arg(140000)->Arg(1400000)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// A PNG file of W x H pixels, all zero, of the given bit depth and colour type, its image data
// deflated a row at a time (a picture of gigabytes in a few hundred kilobytes).
std::string ZeroPng(uint32_t W, uint32_t H, int Depth, int ColourType) {
  auto Be32 = [](std::string& S, uint32_t V) {
    for (int Shift = 24; Shift >= 0; Shift -= 8) S += char(V >> Shift);
  };
  std::string F("\x89PNG\r\n\x1a\n", 8);
  auto Chunk = [&](const char* Type, const std::string& Data) {
    Be32(F, uint32_t(Data.size()));
    std::string Body = Type + Data;
    F += Body;
    Be32(F, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()))));
  };
  std::string Header;
  Be32(Header, W);
  Be32(Header, H);
  Header += char(Depth);
  Header += char(ColourType);
  Header += std::string(3, '\0');
  Chunk("IHDR", Header);
  const int Channels = ColourType == 6 ? 4 : ColourType == 2 ? 3 : ColourType == 4 ? 2 : 1;
  const std::vector<uint8_t> Row(1 + (size_t(W) * Channels * Depth + 7) / 8, 0);
  z_stream Z{};
  deflateInit(&Z, 9);
  std::string Idat;
  std::vector<uint8_t> Out(1 << 16);
  for (uint32_t Y = 0; Y <= H; ++Y) {
    Z.next_in = const_cast<Bytef*>(Row.data());
    Z.avail_in = Y < H ? uInt(Row.size()) : 0;
    do {
      Z.next_out = Out.data();
      Z.avail_out = uInt(Out.size());
      deflate(&Z, Y < H ? Z_NO_FLUSH : Z_FINISH);
      Idat.append(reinterpret_cast<const char*>(Out.data()), Out.size() - Z.avail_out);
    } while (Z.avail_out == 0);
  }
  deflateEnd(&Z);
  Chunk("IDAT", Idat);
  Chunk("IEND", "");
  return F;
}

}  // namespace

// A report picture of a PNG loaded and printed on a 600 dpi page into a PDF: 0 the largest read
// (8192 x 8192 RGBA), 1 16384 x 16384 of 1-bit grey (a 33 KB file), 2 16384 x 8192 RGBA; the
// last two are refused since pictures are bounded by the memory they are drawn in. Run each
// argument in a process of its own for a peak of its own. Goal: a picture costs a few times the
// 4 bytes a pixel it is drawn in, and one beyond the bound costs nothing.
void BM_PngPicturePrinted(benchmark::State& State) {
  static const int Sizes[][4] = {{8192, 8192, 8, 6}, {16384, 16384, 1, 0}, {16384, 8192, 8, 6}};
  const int* Size = Sizes[State.range(0)];
  const std::string Bytes = ZeroPng(uint32_t(Size[0]), uint32_t(Size[1]), Size[2], Size[3]);
  const std::string Pdf = "/tmp/orvalin_picture_bench_" + std::to_string(::getpid()) + ".pdf";
  bench::ResetPeakResident();
  const double Start = bench::PeakResidentMb();
  bool Loaded = false;
  for (auto _ : State) {
    TrptPictureView View(nullptr);
    TStringStream In(Bytes);
    Loaded = View.LoadPictureFromStream(In, true) == 0;
    View.SetBounds(0, 0, 700, 700);
    View.Stretched = true;
    bench::PrintPages600Dpi(Pdf, 1, [&](HDC Dc, int) {
      TCanvas Canvas;
      Canvas.SetHandle(Dc);
      View.RenderTo(&Canvas, 6.25L, 6.25L, 0, 0);
      Canvas.SetHandle(nullptr);
    });
  }
  std::remove(Pdf.c_str());
  State.counters["file_KB"] = double(Bytes.size()) / 1024.0;
  State.counters["loaded"] = Loaded;
  State.counters["peak_MB"] = bench::PeakResidentMb() - Start;
}
BENCHMARK(BM_PngPicturePrinted)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// A chain built upwards as a script builds it: a new text object owned by a plain component,
// the chain so far moved into it, State.range(0) times. Each move asks whether the new parent is
// freed with what moves (goal: a move costs about what stands above its new parent, so the
// chain costs about its length; the walk of everything the moving object frees, and of each
// object's parents up, at every move was cubic).
void BM_ParentChainOwnedElsewhere(benchmark::State& State) {
  ReportStartup();
  for (auto _ : State) {
    TComponent Owner(nullptr);
    TrptComponent* Top = new TrptMemoView(&Owner);
    for (int64_t I = 1; I < State.range(0); ++I) {
      auto* M = new TrptMemoView(&Owner);
      Top->SetParent(M);
      Top = M;
    }
  }
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_ParentChainOwnedElsewhere)->Arg(250)->Arg(500)->Arg(1000)->Complexity()->Unit(benchmark::kMillisecond);

// State.range(0) pages, each a data band of two rows of its own showing the next page as a
// subreport: the rows double at each level, so 30 pages would make millions of pages, and the run
// stops at the page bound (goal: before the pages are made, as a plain band of too many rows does,
// not after 100,000 pages of ever more rows).
void BM_SubreportsDoublingRows(benchmark::State& State) {
  ReportStartup();
  const int Levels = int(State.range(0));
  std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n";
  for (int L = 1; L <= Levels; ++L) {
    const std::string N = std::to_string(L);
    X += "<TrptReportPage Name=\"Page" + N + "\">\n<TrptMasterData Name=\"Data" + N +
         "\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"20\" RowCount=\"2\">\n<TrptMemoView Name=\"M" + N +
         "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"18\" Text=\"[Line]\"/>\n";
    if (L < Levels)
      X += "<TrptSubreport Name=\"Sub" + N + "\" Left=\"200\" Top=\"0\" Width=\"200\" Height=\"20\" Page=\"Page" +
           std::to_string(L + 1) + "\"/>\n";
    X += "</TrptMasterData>\n</TrptReportPage>\n";
  }
  X += "</TrptReport>\n";
  bench::ResetPeakResident();
  int Pages = 0;
  for (auto _ : State) {
    TrptReport Report;
    LoadAndPrepare(Report, X);
    Pages = Report.PreviewPages->Count();
  }
  State.counters["peak_MB"] = bench::PeakResidentMb();
  State.counters["pages"] = Pages;
}
BENCHMARK(BM_SubreportsDoublingRows)->Arg(16)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
