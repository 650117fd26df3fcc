/*
 * Drives a report run from template to prepared pages. Run checks the template, shows dialogs,
 * then makes one pass, or two when the total page count must be known first. A pass nests loops:
 * report records, pages, page records, then the bands, which other files print through ShowBand.
 * CurrentPage, CurX, CurY and CurColumn are the shared output position; ReprintList holds the
 * headers that a new page or column repeats. Page breaks go through NewPage or NewColumn, which
 * cut a kept block, close the old area, open the next one and paste the block there.
 */
#include "report/engine.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "classlib/sysutils.h"
#include "report/dataset.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/utils.h"

// Drops the first match and keeps the order of the rest, which is their print order. A band that
// is not listed changes nothing. StartPage may list null for a band the page lacks, so a null
// argument can match such an entry.
void TrptHeaderList::RemoveBand(TrptBand* Band) {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Band == Band) {
      FItems.erase(FItems.begin() + long(I));
      return;
    }
}

TrptEngine::TrptEngine(TrptReport* Report) : TrptCustomEngine(Report), AggregateList(Report) {}

TrptEngine::~TrptEngine() = default;

void TrptEngine::FireBeforePrint(TrptComponent* C) { OwnerReport->DoBeforePrint(C); }
void TrptEngine::FireAfterPrint(TrptComponent* C) { OwnerReport->DoAfterPrint(C); }

// ---- sizes

long double TrptEngine::GetPageHeight() {
  // An endless page is as tall as what it holds so far, so its height changes with CurY.
  if (!CurrentPage || !CurrentPage->EndlessHeight) return PageHeight;
  return FooterHeight() + CurY;
}

// Children of the column header and page header count too, through the Child chain. CurrentPage
// must be set here, while FooterHeight accepts none and counts no children.
long double TrptEngine::HeaderHeight() {
  long double H = 0;
  for (TrptBand* B : {static_cast<TrptBand*>(CurrentPage->FindBand<TrptColumnHeader>()),
                      static_cast<TrptBand*>(CurrentPage->FindBand<TrptPageHeader>())})
    for (TrptBand* C = B; C; C = C->Child()) H += C->Height();
  return H;
}

long double TrptEngine::FooterHeight() {
  if (!CurrentPage) return 0;
  long double H = 0;
  if (auto* F = CurrentPage->FindBand<TrptColumnFooter>()) H += F->Height();
  if (auto* F = CurrentPage->FindBand<TrptPageFooter>()) H += F->Height();
  return H;
}

long double TrptEngine::FreeSpace() {
  // On an endless page the subtraction below would give 0, because GetPageHeight is itself
  // FooterHeight plus CurY. A large fixed figure stands in for unlimited room.
  if (CurrentPage && CurrentPage->EndlessHeight) return 1000000;
  // A height reserved by FinishPage replaces the column and page footer sum; it is not added to
  // it.
  if (ReservedFooterHeight != 0) return GetPageHeight() - ReservedFooterHeight - CurY;
  return GetPageHeight() - FooterHeight() - CurY;
}

Variant TrptEngine::CalcAggregate(const std::string& Name, const std::string& Expression, TrptComponent* Band,
                                  int32_t Flags) {
  return AggregateList.ValueOf(CurrentBand, CurVColumn, Flags, dynamic_cast<TrptBand*>(Band), Expression, Name);
}

void TrptEngine::ShowBandOfClass(const std::string& BandClass) {
  if (!CurrentPage) return;
  for (TrptComponent* C : CurrentPage->Objects())
    if (auto* B = dynamic_cast<TrptBand*>(C)) {
      // Climbs from the band's own class to its ancestors, so the name of a base class matches as
      // well. The first band that matches is shown and the search ends.
      for (TClass K = B->ClassType(); K; K = K->ClassParent())
        if (SameText(K->ClassName, BandClass)) {
          ShowBand(B);
          return;
        }
    }
}

// ---- the run

bool TrptEngine::Run() {
  bool Result = false;
  // The outer try guarantees EndRun on every way out, including a refused BeginRun. The inner one
  // pairs OnStartReport with OnStopReport, also when the dialogs are cancelled or a pass raises.
  try {
    if (BeginRun()) {
      OwnerReport->DataSets.Initialize();
      OwnerReport->DoNotifyEvent(OwnerReport, OwnerReport->OnStartReport);
      try {
        if (ShowDialogPages()) {
          for (TrptComponent* P : OwnerReport->Objects())
            if (auto* Page = dynamic_cast<TrptReportPage*>(P)) {
              CurrentPage = Page;
              PreparedPages->RegisterSourcePage(Page);
              AggregateList.CollectFromPage(Page);
              FRunPages.insert(Page);
            }
          // Comes after the source pages are registered but before any output, so a template that
          // is certain to be too long fails at once.
          CheckPagesAhead();
          // With a single pass, that pass is already the final one. With two, the first exists to
          // learn TotalPages; its pages are dropped and its aggregates reset before the second, or
          // they would be counted twice.
          FinalPass = !DoublePass();
          TotalPages = 0;
          PreparedPages->StartPass();
          LoopReportDataSet();
          if (DoublePass()) {
            TotalPages = PreparedPages->Count();
            PreparedPages->DropFirstPassPages();
            AggregateList.ResetAll();
            FinalPass = true;
            LoopReportDataSet();
          }
          Result = true;
        }
      } catch (...) {
        OwnerReport->DoNotifyEvent(OwnerReport, OwnerReport->OnStopReport);
        throw;
      }
      OwnerReport->DoNotifyEvent(OwnerReport, OwnerReport->OnStopReport);
    }
  } catch (...) {
    EndRun();
    throw;
  }
  EndRun();
  return Result;
}

namespace {
// Passes without progress allowed in a row whatever the data sets declare (a data set ended by
// its events tells no count), and never more than the ceiling: each pass leaves objects on the
// one page, so the ceiling keeps a run that cannot end from taking all memory first.
constexpr int64_t kEngineStallFloor = 10000;
constexpr int64_t kEngineStallCeiling = 1000000;
}  // namespace

// Resets the state of an earlier run, links the bands of each page and refuses templates that
// share a data set between nested loops. The result is false whenever the report's error list is
// not empty, whoever added the entry.
bool TrptEngine::BeginRun() {
  ReservedFooterHeight = 0;
  PreparedPages->PrepareStore();
  PreparedPages->ReuseNextPage = false;
  TDateTime Now = ::Now();
  // A TDateTime counts days, with the time as a fraction: 45000.75 splits into the date 45000 and
  // the time 0.75, which is 18:00.
  StartDate = std::floor(double(Now));
  StartTime = double(Now) - std::floor(double(Now));
  RunActive = true;
  KeepActive = false;
  CurVColumn = 0;
  OutputTarget = nullptr;
  AggregateList.Clear();
  FRunPages.clear();
  FPagesRunning.clear();
  for (TrptComponent* P : OwnerReport->Objects())
    if (auto* Page = dynamic_cast<TrptReportPage*>(P)) {
      // BuildBandTree is not told which page to work on, so CurrentPage has to be set before the
      // calls.
      CurrentPage = Page;
      BuildBandTree(OwnerReport->Errors, false);
      BuildBandTree(OwnerReport->Errors, true);
    }
  PinRunObjects();
  TrptDataSet* ReportDS = OwnerReport->DataSet();
  for (TrptComponent* P : OwnerReport->Objects()) {
    auto* Page = dynamic_cast<TrptReportPage*>(P);
    if (!Page) continue;
    // The report, page and band loops each rewind and step their data set. If two nested loops
    // shared one, the inner would move the record position of the outer, so the run is refused.
    if (ReportDS && ReportDS == Page->DataSet()) {
      OwnerReport->Errors.Add("Cannot use the same dataset for Report.DataSet and Page.DataSet");
      break;
    }
    for (TrptBand* B : Page->SubBands) {
      auto* D = dynamic_cast<TrptDataBand*>(B);
      if (!D) continue;
      if (ReportDS && D->DataSet() == ReportDS) {
        OwnerReport->Errors.Add("Cannot use the same dataset for Report.DataSet and Band.DataSet");
        break;
      }
      if (Page->DataSet() && D->DataSet() == Page->DataSet()) {
        OwnerReport->Errors.Add("Cannot use the same dataset for Page.DataSet and Band.DataSet");
        break;
      }
    }
  }
  return OwnerReport->Errors.Count() == 0;
}

void TrptEngine::PinRunObjects() {
  // Lets go of pins from an earlier run before taking new ones.
  FRunPins.Release();
  FRunPins.Add(OwnerReport);
  for (TrptComponent* P : OwnerReport->Objects()) {
    FRunPins.Add(P);
    if (dynamic_cast<TrptReportPage*>(P))
      for (TrptComponent* C : P->Objects())
        if (dynamic_cast<TrptBand*>(C)) FRunPins.Add(C);
  }
}

void TrptEngine::JoinPage(TrptReportPage* Page) {
  // JoinPage can be called while another page is printing, as with a subreport. CurrentPage is
  // lent to the tree building and then handed back, so output goes on for the page that was
  // running.
  TrptReportPage* Running = CurrentPage;
  CurrentPage = Page;
  BuildBandTree(OwnerReport->Errors, false);
  BuildBandTree(OwnerReport->Errors, true);
  FRunPins.Add(Page);
  for (TrptComponent* C : Page->Objects())
    if (dynamic_cast<TrptBand*>(C)) FRunPins.Add(C);
  PreparedPages->RegisterSourcePage(Page);
  AggregateList.CollectFromPage(Page);
  FRunPages.insert(Page);
  CurrentPage = Running;
}

// Also runs when BeginRun refused the report, so it must not depend on any page having been made.
void TrptEngine::EndRun() {
  FRunPins.Release();
  OwnerReport->DataSets.Finish();
  PreparedPages->FinishBuild();
  RunActive = false;
}

bool TrptEngine::ShowDialogPages() {
  if (!Trim(OwnerReport->OnRunDialogs).empty()) {
    // A script in OnRunDialogs replaces the built-in dialogs. It gets one parameter preset to
    // true; the value it leaves there decides whether the run goes on.
    Variant Params = VarArrayOf({Variant(true)});
    OwnerReport->DoParamEvent(OwnerReport->OnRunDialogs, Params);
    return Params.GetElement({0}).AsBoolean();
  }
  // Each visible dialog page with controls on its form is shown in turn; Cancel on any of them
  // ends the run.
  for (TrptComponent* P : std::vector<TrptComponent*>(OwnerReport->Objects())) {
    // The loop walks a copy of the object list, because code run by a dialog may add or remove
    // objects, which would invalidate iterators into the original.
    auto* D = dynamic_cast<TrptDialogPage*>(P);
    if (!D || !D->Visible()) continue;
    D->Form()->SetBorderStyle(D->BorderStyle);
    if (D->Form()->ControlCount() > 0) {
      if (RunDialogHook) RunDialogHook(D);
      else D->ShowModal();
    }
    if (D->ModalResult() == mrCancel) return false;
  }
  return true;
}

void TrptEngine::RunAllPagesOnce() {
  // By place: a page a script adds meanwhile comes last and runs in this pass too. The pages that
  // run stay where they are (pinned).
  for (size_t I = 0; I < OwnerReport->Objects().size(); ++I) {
    auto* Page = dynamic_cast<TrptReportPage*>(OwnerReport->Objects()[I]);
    if (!Page) continue;
    CurrentPage = Page;
    // Subreport pages are skipped here; they print when a band shows them, through RunSubreport.
    if (!Page->IsSubReportPage() && Page->Visible()) RunPage(Page);
    if (OwnerReport->Terminated()) break;
    FirstPageOfPass = false;
  }
}

void TrptEngine::LoopReportDataSet() {
  FirstPageOfPass = true;
  if (TrptDataSet* DS = OwnerReport->DataSet()) {
    // Pins the data set for the whole loop, since the pages and events run inside it could
    // otherwise release it.
    TrptPinned Walked(DS);
    TrptStallCount Stalls = StallCountFor(DS);
    DS->First();
    while (!DS->Eof() && !OwnerReport->Terminated()) {
      // The mark is taken before the pass and compared before Next, so each record is judged by
      // its own output.
      TrptOutputMark Before = OutputMark();
      RunAllPagesOnce();
      CheckProgress(Before, Stalls, "report");
      DS->Next();
    }
  } else {
    RunAllPagesOnce();
  }
}

// FPagesRunning holds the outermost page plus the subreport pages open inside it. With a depth of
// 100, a list of 100 entries still admits one more page, the hundredth subreport; a list of 101
// raises.
void TrptEngine::RunSubreport(TrptSubreport* S) {
  TrptReportPage* Page = S->Page();
  if (std::find(FPagesRunning.begin(), FPagesRunning.end(), Page) != FPagesRunning.end())
    throw Exception("The subreport " + S->Name() + " shows the page " + Page->Name() + ", which is printing already");
  // The outermost page is no subreport's.
  if (int(FPagesRunning.size()) > MaxSubreportDepth)
    throw Exception("The subreport " + S->Name() + " nests subreports deeper than " + IntToStr(MaxSubreportDepth));
  RunPage(Page);
}

void TrptEngine::RunPage(TrptReportPage* Page) {
  if (!FRunPages.count(Page)) JoinPage(Page);
  FPagesRunning.push_back(Page);
  // Removes the page on every exit, exceptions included. A page left in the list would count as
  // still printing, and RunSubreport would refuse it from then on.
  struct TPop {
    std::vector<TrptReportPage*>& Running;
    ~TPop() { Running.pop_back(); }
  } Pop{FPagesRunning};
  // A subreport's page prints its bands into the page already open. It starts no page of its own,
  // fires no page events here and leaves CurrentPage alone.
  if (Page->IsSubReportPage()) {
    PrintBandList(Page);
    return;
  }
  AtFirstBand = true;
  OwnerReport->DoNotifyEvent(Page, Page->OnBeforePrint);
  if (TrptDataSet* DS = Page->DataSet()) {
    TrptPinned Walked(DS);
    TrptStallCount Stalls = StallCountFor(DS);
    DS->First();
    while (!DS->Eof() && !OwnerReport->Terminated()) {
      TrptOutputMark Before = OutputMark();
      PrintPageOnce(Page);
      CheckProgress(Before, Stalls, "page " + Page->Name());
      DS->Next();
    }
  } else {
    for (int I = 0; I < Page->PageCount() && !OwnerReport->Terminated(); ++I) PrintPageOnce(Page);
  }
  OwnerReport->DoNotifyEvent(Page, Page->OnAfterPrint);
}

// Prints one run of a page: start, page-level objects, bands, finish. The test for records comes
// before StartPage, so a page with nothing to print leaves no blank sheet.
void TrptEngine::PrintPageOnce(TrptReportPage* Page) {
  CurrentPage = Page;
  if (!HasRecordsToPrint(Page, OwnerReport->EngineOptions()->PrintIfEmpty)) return;
  StartPage();
  ShowPageObjects(Page);
  // A manual build replaces the band list entirely, and the report's handler wins over the page's
  // script. The page is still started and finished around it.
  if (OwnerReport->OnManualBuild)
    OwnerReport->OnManualBuild(OwnerReport);
  else if (!Trim(Page->OnManualBuild).empty())
    OwnerReport->DoNotifyEvent(Page, Page->OnManualBuild);
  else
    PrintBandList(Page);
  // Must be set before FinishPage, which prints the report summary only on the last page.
  AtLastPage = true;
  // An endless side is sized from what was printed plus margins, the other side keeps the paper
  // size. Margins and paper sizes are multiplied by fr01cm to bring them to the units of CurY.
  if (Page->EndlessHeight || Page->EndlessWidth) {
    long double W = Page->EndlessWidth ? Page->LeftMargin * fr01cm + PageWidth + Page->RightMargin * fr01cm
                                       : Page->PaperWidth() * fr01cm;
    long double H = Page->EndlessHeight
                        ? FooterHeight() + CurY + Page->TopMargin * fr01cm + Page->BottomMargin * fr01cm
                        : Page->PaperHeight() * fr01cm;
    if (auto* P = dynamic_cast<TrptPreviewPages*>(PreparedPages)) P->ResizeSourcePage(Page, H, W);
  }
  FinishPage();
  AtLastPage = false;
}

const std::vector<TrptComponent*>& TrptEngine::BandObjects(TrptBand* Band) {
  if (auto F = FListed.find(Band); F != FListed.end()) return F->second;
  return Band->Objects();
}

// Prints objects that sit directly on the page by listing them under a temporary null band and
// showing that band. They stay children of the page, and BandObjects finds them through FListed.
void TrptEngine::ShowPageObjects(TrptReportPage* Page) {
  TrptNullBand Null(nullptr);
  Null.SetWidth(PageWidth);
  Null.SetHeight(GetPageHeight());
  long double SavedY = CurY;
  std::vector<TrptComponent*>& Listed = FListed[&Null];
  for (TrptComponent* C : Page->Objects())
    if (!dynamic_cast<TrptBand*>(C)) Listed.push_back(C);
  // Puts CurY back so the bands start where the page-level objects did. The FListed entry must go
  // too: its key is the address of a local, which a later band could reuse.
  struct TCleanUp {
    TrptEngine* E;
    TrptNullBand* B;
    long double Y;
    ~TCleanUp() {
      E->CurY = Y;
      E->FListed.erase(B);
    }
  } CleanUp{this, &Null, SavedY};
  if (Listed.empty()) return;
  ShowBand(&Null);
}

// Sets up lists, sizes and position, then either opens a new page or continues on the last one.
// ReprintList comes first because AddPage prints from it, in list order.
void TrptEngine::StartPage() {
  ReprintList.Clear();
  auto* Title = CurrentPage->FindBand<TrptReportTitle>();
  auto* Header = CurrentPage->FindBand<TrptPageHeader>();
  if (CurrentPage->TitleBeforeHeader) {
    ReprintList.Add(Title, false, 0);
    ReprintList.Add(Header, false, 0);
  } else {
    ReprintList.Add(Header, false, 0);
    ReprintList.Add(Title, false, 0);
  }
  PageHeight = CurrentPage->PrintableHeight();
  PageWidth = CurrentPage->PrintableWidth();
  CurX = 0, CurY = 0, CurColumn = 1, PageOriginX = 0;
  VMaster = nullptr;
  AtFirstPage = true, AtLastPage = false;
  OutlineToRoot();
  if (CurrentPage->ResetPageNumbers) PreparedPages->CloseLogicalPageRun();
  // Continuing on the last page goes below its lowest band. AddPage is not called here, so the
  // title is shown directly and the page header is not printed at this point.
  if (PreparedPages->Count() > 0 && CurrentPage->PrintOnPreviousPage) {
    PreparedPages->OpenPageIndex = PreparedPages->Count() - 1;
    CurY = PreparedPages->BottomOfBands(0);
    ReprintList.RemoveBand(Title);
    if (Title) ShowBand(Title);
  } else {
    AddPage();
  }
  if (FirstPageOfPass) PreparedPages->LogicalBasePage = PreparedPages->OpenPageIndex;
  // Taken above the column header, because MoveToNextColumn starts at this height and prints that
  // header again itself.
  ColumnTopY = CurY;
  auto* ColumnHeader = CurrentPage->FindBand<TrptColumnHeader>();
  if (ColumnHeader) ShowBand(ColumnHeader);
  // Listed only after it was shown: added sooner, AddPage would have printed it as well. The title
  // leaves the list so that later pages do not repeat it.
  ReprintList.Add(ColumnHeader, false, 0);
  ReprintList.RemoveBand(Title);
  AddPageOutlineItem();
}

// Called before a page is added. With a limit of 3, the third page is made while the count is 2,
// and a fourth is refused.
void TrptEngine::CheckPageLimit() {
  if (PreparedPages->Count() >= PageLimit)
    throw Exception("The page " + CurrentPage->Name() + " would make the report longer than " +
                    IntToStr(PageLimit) + " pages: the preparation stops");
}

namespace {

// The rows a top-level data band of Page (one of its SubBands) prints each time the page runs,
// counting only what no data or script decides: its own rows, when its details cannot keep it from
// printing and no event of its own or of its page may hide it.
long double RowsCertain(TrptBand* B, TrptReportPage* Page) {
  // Zero means that nothing is certain, not that the band prints nothing. More than one column
  // counts as uncertain, since rows side by side do not add up in height.
  auto* D = dynamic_cast<TrptDataBand*>(B);
  if (!D || !D->Visible() || D->DataSet() || D->Columns > 1 || !D->OnBeforePrint.empty()) return 0;
  if (!Page->OnBeforePrint.empty() || (!D->LinkedBands.empty() && !D->PrintIfDetailEmpty)) return 0;
  return D->RowCount();
}

// How many times each report page runs at least in one pass, each run below the one before: a page
// of its own once for each of its PageCount, a subreport's page once for each row of a band that
// shows it inline, times the runs of that band's page (the most any one such band gives: two
// bands side by side may show the page at the same height).
class TrptPageRuns {
public:
  explicit TrptPageRuns(TrptReport* Report) {
    for (TrptComponent* P : Report->Objects())
      if (auto* Page = dynamic_cast<TrptReportPage*>(P))
        for (TrptBand* B : Page->SubBands)
          for (TrptComponent* O : B->Objects())
            if (auto* S = dynamic_cast<TrptSubreport*>(O); S && S->Visible() && !S->PrintOnParent && S->Page())
              FHosts[S->Page()].push_back({Page, B});
  }
  // A chain of subreports deeper than the engine lets nest counts nothing past that depth, and a
  // page showing itself nothing through itself: at least as many runs as the run makes.
  long double Of(TrptReportPage* Page, int Depth = 0) {
    // Results are remembered per page. FOpen holds the pages on the current chain, so a page
    // reached again through itself gives 0 and the recursion ends.
    if (auto It = FRuns.find(Page); It != FRuns.end()) return It->second;
    if (Depth > MaxSubreportDepth || !FOpen.insert(Page).second) return 0;
    long double Runs = Page->IsSubReportPage() || !Page->Visible() ? 0 : Page->PageCount();
    // A host page that runs 2 times with a band of 50 certain rows gives 100 runs. The recursive
    // call may add keys to FHosts, but unordered_map keeps its elements in place on a rehash, so
    // the vector being walked stays valid.
    for (auto [Host, Band] : FHosts[Page]) Runs = std::max(Runs, Of(Host, Depth + 1) * RowsCertain(Band, Host));
    FOpen.erase(Page);
    // The cap stops products along a chain of nested subreports from growing to infinity.
    return FRuns[Page] = std::min(Runs, 1e30L);
  }

private:
  std::unordered_map<TrptReportPage*, std::vector<std::pair<TrptReportPage*, TrptBand*>>> FHosts;
  std::unordered_map<TrptReportPage*, long double> FRuns;
  std::unordered_set<TrptReportPage*> FOpen;
};

}  // namespace

void TrptEngine::CheckPagesAhead() {
  // Rows of one band never stand beside each other (one column), nor do two runs of one page (a
  // subreport's run starts below what the one before it printed), so each band's rows alone take
  // their height times their number, on pages no taller than the tallest page's printable room.
  if (OwnerReport->DataSet() || OwnerReport->OnBeforePrint) return;
  long double Room = 0;
  std::vector<TrptReportPage*> Pages;
  for (TrptComponent* P : OwnerReport->Objects())
    if (auto* Page = dynamic_cast<TrptReportPage*>(P)) {
      // One such page abandons the whole check, because stacking rows by height no longer gives a
      // lower bound.
      if (Page->EndlessHeight || Page->DataSet() || Page->Columns() > 1) return;
      if (!Page->IsSubReportPage()) Room = std::max(Room, Page->PrintableHeight());
      Pages.push_back(Page);
    }
  if (Room <= 0) return;
  TrptPageRuns Runs(OwnerReport);
  // For example, 100 runs of 10 rows, each 50 high, in a room of 1000 need 50 pages. Each band is
  // weighed alone, as bands of one page may share a height.
  for (TrptReportPage* Page : Pages)
    for (TrptBand* B : Page->SubBands)
      if (long double Rows = RowsCertain(B, Page); Rows > 0 && B->Height() > 0)
        if (Runs.Of(Page) * Rows * B->Height() / Room > PageLimit)
          throw Exception("The page " + Page->Name() + " would make the report longer than " +
                          IntToStr(PageLimit) + " pages: the preparation stops");
}

void TrptEngine::AddPage() {
  CheckPageLimit();
  ReservedFooterHeight = 0;
  PreparedPages->AddPreparedPage(CurrentPage);
  CurY = 0;
  // An overlay that is not on top is placed before anything else, so it lies beneath the rest.
  // CurY returns to 0 because it takes no room from the bands.
  if (auto* O = CurrentPage->FindBand<TrptOverlay>(); O && !O->PrintOnTop) {
    ShowBand(O);
    CurY = 0;
  }
  PrintReprinted();
}

// Prints the remembered headers at the top of a new page and leaves ColumnTopY at the lower of the
// page header's height and the final CurY.
void TrptEngine::PrintReprinted() {
  long double SavedX = CurX;
  ColumnTopY = 0;
  for (int I = 0; I < ReprintList.Count(); ++I) {
    TrptHeaderListItem& It = ReprintList.Items(I);
    TrptBand* B = It.Band;
    CurX = It.Left;
    if (!B || B == BreakBand) continue;
    // A page header barred from the first page is skipped, unless its child may print without it;
    // the child then takes its place.
    if (AtFirstPage && dynamic_cast<TrptPageHeader*>(B) && !B->PrintOnFirstPage) {
      if (!B->PrintChildIfInvisible) continue;
      B = B->Child();
      if (!B) continue;
    }
    bool IsHeader = dynamic_cast<TrptHeader*>(B) != nullptr;
    // Headers belonging to a block being kept are held back, except when the keep is for a footer.
    // The header whose own output caused the break is passed over next, as it is still to be
    // printed.
    if (((IsHeader && KeepingHeader) || It.InKeep) && !KeepingFooter) continue;
    if (IsHeader && (SuppressHeaders || B == BandBeforeBreak)) continue;
    if (dynamic_cast<TrptGroupHeader*>(B) && SuppressHeaders) continue;
    B->SetOverflow(true);
    // A repeated header shows the line numbers of the record it belongs to, not those of the row
    // being printed, so the current numbers are put aside and restored.
    int SavedLine = LineNo, SavedThrough = LineNoThrough;
    LineNo = B->RecordNo, LineNoThrough = B->RecordNoThrough;
    InAddPage = true;
    InPageHeader = dynamic_cast<TrptPageHeader*>(B) != nullptr;
    // Cleared before ShowBand so that a page break inside the title cannot print it again. The
    // entry itself stays, which keeps the loop's index right.
    if (dynamic_cast<TrptReportTitle*>(B)) It.Band = nullptr;
    try {
      ShowBand(B);
    } catch (...) {
      InPageHeader = InAddPage = false;
      B->SetOverflow(false);
      throw;
    }
    if (dynamic_cast<TrptPageHeader*>(B)) ColumnTopY = B->OutputHeight;
    if (AtFirstBand && dynamic_cast<TrptReportTitle*>(B)) AtFirstBand = false;
    InPageHeader = InAddPage = false;
    B->SetOverflow(false);
    LineNo = SavedLine, LineNoThrough = SavedThrough;
  }
  // A page header's stretched height counts from the top of the page, where it printed.
  if (ColumnTopY < CurY) ColumnTopY = CurY;
  CurX = SavedX;
}

// A page footer, column footer or overlay: prepared and placed without the fit check.
void TrptEngine::OutputFixedBand(TrptBand* Band, bool AtPageFooter) {
  // From here on every path has to reach FinishBand, which is why the dropped footer and the
  // exception call it themselves.
  PrepareBand(Band);
  try {
    if (Band->Visible()) {
      Band->SetLeft(AtPageFooter ? 0 : CurX - PageOriginX);
      Band->SetTop(CurY);
      bool Drop = false;
      if (AtPageFooter && dynamic_cast<TrptPageFooter*>(Band)) {
        if (AtFirstPage && !Band->PrintOnFirstPage) Drop = true;
        if (AtLastPage && !Band->PrintOnLastPage && !InFinishPage) Drop = true;
      }
      if (Drop) {
        FinishBand(Band);
        return;
      }
      // A page footer already on the page is not placed twice.
      if (!(AtPageFooter && PreparedPages->PageHasBand(Band))) {
        PreparedPages->AddPreparedObject(Band);
        CurY += Band->Height();
      }
    }
  } catch (...) {
    FinishBand(Band);
    throw;
  }
  FinishBand(Band);
  AggregateList.ResetBand(Band);
}

// Closes the page: column footer, summary on the last page, page footer, then an overlay on top.
// Showing the summary can itself break the page and come back here; InFinishPage makes that inner
// call skip the column footer and the summary.
void TrptEngine::FinishPage() {
  if (!InFinishPage) ShowColumnFooter();
  if (!AtLastPage) {
    CurX = PageOriginX;
    CurColumn = 1;
  }
  if (AtLastPage && !InFinishPage) {
    InFinishPage = true;
    try {
      if (auto* S = CurrentPage->FindBand<TrptReportSummary>()) {
        ShowBand(S);
        if (CurrentPage->EndlessHeight)
          if (auto* P = dynamic_cast<TrptPreviewPages*>(PreparedPages))
            P->ResizeSourcePage(CurrentPage,
                                GetPageHeight() + (CurrentPage->TopMargin + CurrentPage->BottomMargin) * fr01cm,
                                CurrentPage->LeftMargin * fr01cm + PageWidth + CurrentPage->RightMargin * fr01cm);
      }
    } catch (...) {
      InFinishPage = false;
      throw;
    }
    InFinishPage = false;
  }
  if (auto* F = CurrentPage->FindBand<TrptPageFooter>()) {
    // A page 1000 high with a footer of 60 places it at 940. On an endless page this equals CurY
    // plus any column footer's height, so the footer follows the content.
    CurY = GetPageHeight() - F->Height();
    ReservedFooterHeight = (AtLastPage && F->PrintOnLastPage && !InFinishPage) ? F->Height() : 0;
    OutputFixedBand(F, true);
  }
  if (auto* O = CurrentPage->FindBand<TrptOverlay>(); O && O->PrintOnTop) {
    CurY = 0;
    OutputFixedBand(O, true);
  }
  AtFirstPage = false;
}

void TrptEngine::KeepCut(bool FitTest) {
  // Gives up a keep that no page could hold. With 940 usable, CurY 900, a start at 200 and an
  // owner of 100, the block needs 800 and moves; an owner of 300 needs 1000, so it stays and
  // splits from its owner.
  if (FitTest && KeepOwner && CurY - KeepStartY + KeepOwner->Height() > GetPageHeight() - FooterHeight()) {
    KeepActive = false;
    AggregateList.EndKeepAll();
  }
  if (!KeepActive) return;
  // Takes back what the owner added to the aggregates; KeepPaste adds it again after the move.
  if (KeepingFooter && KeepOwner) AggregateList.RestoreBand(KeepOwner);
  PreparedPages->CutObjectsFrom(KeepObjectIndex);
}

void TrptEngine::KeepPaste(long double X) {
  if (!KeepActive) return;
  AggregateList.EndKeepAll();
  PreparedPages->PasteCutObjects(X, CurY);
  // Outline entries and anchors move to the height where the block was pasted, so both steps must
  // run before CurY advances below it.
  if (PreparedPages->Outline && KeepOutlineItem)
    PreparedPages->Outline->MoveItemsAfter(KeepOutlineItem, int(std::nearbyint(double(CurY))));
  PreparedPages->MoveAnchorsAfter(KeepAnchorIndex, CurY);
  CurY = PreparedPages->BottomOfBands(X);
  if (KeepingFooter && KeepOwner) AggregateList.AccumulateBand(KeepOwner, 0);
}

// A page that can hold nothing below its headers and above its footers would make pages for ever
// (every band sent on to the next page finds no room there either): the report is refused.
void TrptEngine::CheckPageRoom(long double Free) {
  if (!CurrentPage || CurrentPage->EndlessHeight || Free > 0) return;
  throw Exception("The page " + CurrentPage->Name() +
                  " has no room for its bands: its margins, headers and footers take its whole height");
}

// NaN is unequal even to itself, so without the isnan test such a position would look like
// progress on each pass.
bool TrptEngine::TrptOutputMark::operator==(const TrptOutputMark& O) const {
  return Pages == O.Pages && OpenPage == O.OpenPage && Column == O.Column &&
         (Y == O.Y || (std::isnan(Y) && std::isnan(O.Y)));
}

TrptEngine::TrptOutputMark TrptEngine::OutputMark() {
  return {PreparedPages->Count(), PreparedPages->OpenPageIndex, CurColumn, CurY};
}

TrptEngine::TrptStallCount TrptEngine::StallCountFor(TrptDataSet* DS) {
  // A data set of 500 records allows 10,500 idle passes, one of five million is held to 1,000,000,
  // and a missing or negative count gets the floor of 10,000.
  return {0, std::min(kEngineStallFloor + std::max<int64_t>(DS ? DS->RecordCount() : 0, 0), kEngineStallCeiling)};
}

void TrptEngine::CheckProgress(const TrptOutputMark& Before, TrptStallCount& Stalls, const std::string& What) {
  if (!(OutputMark() == Before)) {
    Stalls.Passes = 0;
    return;
  }
  if (++Stalls.Passes <= Stalls.Limit) return;
  throw Exception("The " + What + " printed " + IntToStr(int32_t(Stalls.Passes)) +
                  " records in a row at one place, taking no room on the page and starting no new "
                  "one: its output would never end");
}

void TrptEngine::NewPage() {
  // Before anything moves: a page whose footers alone fill it has no room on any page.
  CheckPageRoom(GetPageHeight() - FooterHeight());
  // The kept block is cut before FinishPage adds footers; cutting goes by object index, so footers
  // placed earlier would be carried off with it.
  KeepCut(true);
  BandBeforeBreak = CurrentBand;
  FinishPage();
  if (CurrentPage->EndlessHeight || CurrentPage->EndlessWidth) {
    // The prepared copy of an endless page gets its real size now that its content is complete.
    // Dividing by fr01cm turns the engine's units back into those of the margins.
    if (TrptComponent* Last = PreparedPages->GetPage(PreparedPages->Count() - 1)) {
      if (auto* P = dynamic_cast<TrptReportPage*>(Last)) {
        P->SetPaperWidth(PageWidth / fr01cm + CurrentPage->LeftMargin + CurrentPage->RightMargin);
        P->SetPaperHeight((FooterHeight() + CurY) / fr01cm + CurrentPage->TopMargin + CurrentPage->BottomMargin);
        PreparedPages->ReplacePage(PreparedPages->Count() - 1, P);
      }
    }
  }
  AddPage();
  // Checks again once the repeated headers are printed, as they may have used up what the footers
  // left.
  CheckPageRoom(FreeSpace());
  BandBeforeBreak = nullptr;
  // Pasted after the headers, so the block lands below them.
  KeepPaste(0);
  KeepActive = false, KeepingHeader = false, KeepStartY = 0;
  AddPageOutlineItem();
}

void TrptEngine::NewColumn() {
  if (CurColumn >= CurrentPage->Columns()) {
    NewPage();
    return;
  }
  // No fit test here, so a block too tall for the column is still cut and moved.
  KeepCut(false);
  BandBeforeBreak = CurrentBand;
  ShowColumnFooter();
  MoveToNextColumn();
  BandBeforeBreak = nullptr;
  KeepPaste(CurX);
  KeepActive = false, KeepingHeader = false;
}

void TrptEngine::MoveToNextColumn() {
  ++CurColumn;
  long double X = 0;
  TStrings* Pos = CurrentPage->ColumnPositions();
  // CurColumn counts from 1 and the positions from 0, so column 2 reads entry 1. A missing entry
  // leaves the offset at 0.
  if (CurColumn - 1 < Pos->Count()) X = TextToFloat(Pos->Strings(CurColumn - 1)) * fr01cm;
  CurY = ColumnTopY;
  for (int I = 0; I < ReprintList.Count(); ++I) {
    TrptHeaderListItem It = ReprintList.Items(I);
    CurX = It.Left + X;
    TrptBand* B = It.Band;
    // The page header is not repeated, since it already stands above the columns.
    if (!B || dynamic_cast<TrptPageHeader*>(B) || B == BandBeforeBreak || It.InKeep || KeepingHeader) continue;
    for (TrptBand* C = B; C;) {
      C->SetOverflow(true);
      PrepareBand(C);
      bool Visible = C->Visible();
      try {
        if (Visible) {
          C->SetLeft(CurX);
          C->SetTop(CurY);
          PreparedPages->AddPreparedObject(C);
          CurY += C->Height();
        }
      } catch (...) {
        FinishBand(C);
        C->SetOverflow(false);
        throw;
      }
      FinishBand(C);
      C->SetOverflow(false);
      // An invisible band ends the chain unless its children may print without it.
      C = (Visible || C->PrintChildIfInvisible) ? C->Child() : nullptr;
    }
  }
  CurX = PageOriginX + X;
}

void TrptEngine::ShowColumnFooter() {
  if (auto* F = CurrentPage->FindBand<TrptColumnFooter>()) OutputFixedBand(F, false);
}

// ---- outline

void TrptEngine::OutlineToRoot() {
  if (PreparedPages->Outline) PreparedPages->Outline->LevelRoot();
}

void TrptEngine::AddPageOutlineItem() {
  if (CurrentPage->OutlineText.empty() || !PreparedPages->Outline) return;
  OutlineToRoot();
  OwnerReport->ActiveObjectName = CurrentPage->Name();
  PreparedPages->Outline->AddItem(VarToStr(OwnerReport->Calc(CurrentPage->OutlineText)), 0);
}

namespace {
const std::string& BandOutlineText(TrptBand* Band) {
  // The function returns a reference, so the empty text needs static storage; a local would be
  // gone on return.
  static const std::string Empty;
  if (auto* D = dynamic_cast<TrptDataBand*>(Band)) return D->OutlineText;
  if (auto* G = dynamic_cast<TrptGroupHeader*>(Band)) return G->OutlineText;
  return Empty;
}
}  // namespace

void TrptEngine::AddBandOutline(TrptBand* Band) {
  const std::string& Text = BandOutlineText(Band);
  if (Text.empty() || !Band->Visible() || !PreparedPages->Outline) return;
  OwnerReport->ActiveObjectName = Band->Name();
  std::string Value = VarToStr(OwnerReport->Calc(Text));
  // CurY is already below the band, so its height is subtracted to find the top: 300 with a band
  // of 80 gives 220. A stretched band counts with the height it was printed at.
  int Top = int(std::nearbyint(double(CurY - (Band->Stretched ? Band->OutputHeight : Band->Height()))));
  PreparedPages->Outline->AddItem(Value, Top);
}

void TrptEngine::OutlineLevelUp(TrptBand* Band) {
  if (!BandOutlineText(Band).empty() && PreparedPages->Outline) PreparedPages->Outline->LevelUp();
}

void RegisterLayoutEngine() {
  RegisterPreparedPages();
  EngineFactory() = [](TrptReport* R) { return std::make_unique<TrptEngine>(R); };
}
