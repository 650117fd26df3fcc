#pragma once
// The layout engine: turns a report template (pages of bands and objects) into prepared pages.
// engine.cpp holds the run, pages, columns and free space; band_output.cpp the output of one
// band (stretching, shifting, splitting, keep-together, subreports); band_tree.cpp the linking
// of bands into trees and the record loops with groups and multi-column rows;
// vertical_bands.cpp the cross-table cells of vertical bands and their continuation pages.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classlib/strings.h"
#include "report/aggregates.h"
#include "report/bands.h"
#include "report/interfaces.h"

class TrptReportPage;
class TrptDataSet;

struct TrptHeaderListItem {
  TrptBand* Band = nullptr;
  long double Left = 0;
  bool InKeep = false;
};

// The most pages or columns one band is split over (the most pages of a run, MaxPreparedPages, is
// in interfaces.h). A split band needs a page per page height: on A4 the tallest band a template
// may give (MaxReportExtent, 1,000,000 units) takes about 900, so only a band taller than the page
// can show, or a page with almost no room, goes past 1,000. Past it the run stops with an error
// naming the band.
constexpr int MaxBandParts = 1000;
// The deepest subreports nest: a subreport's page whose band shows another subreport, and so on.
// Each level takes a few kilobytes of stack (a dozen more in the sanitizer build), so a chain of
// pages a template spells out in a few bytes a page cannot exhaust it; past the bound the run
// stops with an error naming the subreport.
constexpr int MaxSubreportDepth = 100;

// Headers to print again at the top of every new page or column, in the order they came.
class TrptHeaderList {
public:
  void Add(TrptBand* Band, bool InKeep, long double Left) { FItems.push_back({Band, Left, InKeep}); }
  void RemoveBand(TrptBand* Band);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  TrptHeaderListItem& Items(int I) { return FItems[size_t(I)]; }

private:
  std::vector<TrptHeaderListItem> FItems;
};

class TrptEngine : public TrptCustomEngine {
public:
  explicit TrptEngine(TrptReport* Report);
  ~TrptEngine() override;

  long double GetPageHeight() override;
  void FinishPage() override;
  void CancelKeeping() override;
  void NewColumn() override;
  void NewPage() override;
  // Raises when Free, the room left on a page for bands, is none (and the page is not endless).
  void CheckPageRoom(long double Free);
  // The bounds of a run: MaxPreparedPages and MaxBandParts unless a test sets smaller ones.
  int PageLimit = MaxPreparedPages, BandPartLimit = MaxBandParts;
  // The pairs of objects the shift trees of all runs weighed, and the objects between them they
  // looked at: the work of laying bands out, counted for tests.
  uint64_t ShiftTreeSteps = 0;
  // Raises, naming the current page, when the run has made PageLimit pages already.
  void CheckPageLimit();
  // Raises the same before the run when the template alone makes more than PageLimit pages: the
  // rows bands print of their own, times the runs of their page (a subreport's page runs for each
  // row of the bands showing it), stacked at their heights, fill more pages than that.
  void CheckPagesAhead();

  // Where the output stands. A record loop whose pass leaves it unchanged (a band without
  // height, a record that prints nothing) has made no progress on the page. A position that is no
  // number (after a band of such a height) stays where it is too: it never moves on.
  struct TrptOutputMark {
    int Pages = 0, OpenPage = 0, Column = 0;
    long double Y = 0;
    bool operator==(const TrptOutputMark& O) const;
  };
  TrptOutputMark OutputMark();
  // The passes in a row of one record loop that made no progress, and how many its data allow.
  struct TrptStallCount {
    int64_t Passes = 0, Limit = 0;
  };
  // A data set that declares its records may print them all in place; one ended by its events
  // tells no count and gets a fixed allowance.
  static TrptStallCount StallCountFor(TrptDataSet* DS);
  // Counts a pass of a record loop that ended where Before stood; a pass that moved on clears
  // the count. Raises once more passes in a row made no progress than the loop's data allow: a
  // data set that never ends over such bands would otherwise print for ever on one page. What
  // names the loop ("band Master1") in the message.
  void CheckProgress(const TrptOutputMark& Before, TrptStallCount& Stalls, const std::string& What);
  void ShowBand(TrptComponent* Band) override;
  void ShowBandOfClass(const std::string& BandClass) override;
  long double HeaderHeight() override;
  long double FooterHeight() override;
  long double FreeSpace() override;
  Variant CalcAggregate(const std::string& Name, const std::string& Expression, TrptComponent* Band,
                        int32_t Flags) override;
  bool Run() override;

  // ---- the run (engine.cpp)
  bool BeginRun();
  void EndRun();
  bool ShowDialogPages();
  void LoopReportDataSet();
  void RunPage(TrptReportPage* Page);
  void StartPage();
  void AddPage();
  void MoveToNextColumn();
  void ShowColumnFooter();
  void AddPageOutlineItem();
  void AddBandOutline(TrptBand* Band);
  void OutlineToRoot();
  void OutlineLevelUp(TrptBand* Band);

  // ---- one band (band_output.cpp)
  void OutputBand(TrptBand* Band);
  void PrepareBand(TrptBand* Band);
  void FinishBand(TrptBand* Band);
  void BuildShiftTree(TrptBand* Band);
  void SplitBand(TrptBand* Band);
  void RepeatSuppressedValues(TrptBand* Band);
  void BeginKeep(TrptBand* Band, int ObjectIndex);
  void FinishKeep(TrptBand* Band);
  void ShowInlineSubreports(TrptBand* Band);
  // Runs the page of subreport S. Raises, naming S, when that page is being printed already (it
  // would print itself for ever) or when subreports nest deeper than MaxSubreportDepth.
  void RunSubreport(TrptSubreport* S);

  // ---- band trees and record loops (band_tree.cpp)
  void BuildBandTree(TStrings& Errors, bool Vertical);
  void PrintBandList(TrptReportPage* Page);
  void PrintBandList(TrptBand* Band);
  void PrintBands(const std::vector<TrptBand*>& Bands);
  bool HasRecordsToPrint(TrptReportPage* Page, bool PrintIfEmpty);
  bool HasRecordsToPrint(TrptBand* Band, bool PrintIfEmpty);
  // Steps the data set of Band from its first record to the first one whose details print
  // (true), or to its end (false). Raises when more records in a row print nothing than the data
  // set allows (StallCountFor): a data set that never ends would otherwise be searched for ever.
  bool FindRecordToPrint(TrptDataBand* Band);
  void ClearRepeatMemory(TrptBand* Band);
  void NotifyRecordShown(TrptBand* Band);
  void OpenGroups(TrptDataBand* Data, TrptBand* First, bool FirstRecord, int From);
  void CloseGroups(TrptBand* First, int From, TrptDataBand* Data);
  bool DetectGroupChange(TrptDataBand* Data, TrptBand* First, long double RowTop, int RowStart);
  void ApplyDrillState(TrptDataBand* Data, TrptBand* First);
  void NextDataColumn(TrptDataBand* Band, int RowStart, long double RowTop);
  void RememberHeader(TrptBand* Band);
  void ForgetHeader(TrptBand* Band) { ReprintList.RemoveBand(Band); }
  void RememberVHeader(TrptBand* Band);
  void ForgetVHeader(TrptBand* Band);

  // ---- vertical bands (vertical_bands.cpp)
  void CollectVBands(TrptBand* Band);
  void PrintVBandList(const std::vector<TrptBand*>& List);
  void PlaceVBand(TrptBand* Band);
  void EmitVBandPages();

  // The objects a band prints: its children, or the page-level objects listed in the null band.
  const std::vector<TrptComponent*>& BandObjects(TrptBand* Band);

  TrptAggregateList AggregateList;
  bool InAddPage = false, InFinishPage = false;
  TrptBand* CurrentBand = nullptr;
  TrptBand* BandBeforeBreak = nullptr;
  bool SuppressHeaders = false;
  TrptHeaderList ReprintList;
  bool FirstPageOfPass = false;
  long double ColumnTopY = 0;
  bool AtFirstBand = false, AtFirstPage = false, AtLastPage = false;
  TStringList GroupPath;
  TrptBand* KeepOwner = nullptr;
  bool KeepingFooter = false, KeepActive = false, KeepingHeader = false;
  long double KeepStartY = 0;
  long double ReservedFooterHeight = 0;
  TrptXMLItem* KeepOutlineItem = nullptr;
  int KeepObjectIndex = 0, KeepAnchorIndex = 0;
  bool InPageHeader = false;
  TrptNullBand* OutputTarget = nullptr;
  TrptReportPage* CurrentPage = nullptr;
  long double PageOriginX = 0;
  TrptBand* BreakBand = nullptr;
  std::vector<TrptBand*> VReprintList;
  TrptBand* VMaster = nullptr;
  std::vector<int> VPageStarts;

private:
  // Pins what the run holds from its start to its end: the report, its pages and their bands
  // (the band trees, reprinted headers and totals keep them).
  void PinRunObjects();
  // A page a script added while the run goes on (or a subreport's page of another report) joins
  // it when the engine first runs it, as the report's pages did at its start: its band trees
  // built, itself and its bands pinned, a source page of the prepared pages, its totals collected.
  void JoinPage(TrptReportPage* Page);
  void PrintPageOnce(TrptReportPage* Page);
  void ShowPageObjects(TrptReportPage* Page);
  void RunAllPagesOnce();
  void PrintReprinted();
  void OutputFixedBand(TrptBand* Band, bool AtPageFooter);
  void ShiftObjects(TrptComponent* Parent, long double Offset);
  void ShowSubreportsOnParent(TrptBand* Band);
  void KeepCut(bool FitTest);
  void KeepPaste(long double X);
  void FireBeforePrint(TrptComponent* C);
  void FireAfterPrint(TrptComponent* C);

  // How much each object grew in the band being output; only those that grew stand in it (a
  // band of a hundred thousand objects that keep their height keeps no entry for each).
  std::map<TrptComponent*, long double> FGrowth;
  void SetGrowth(TrptComponent* C, long double Growth) {
    if (Growth != 0) FGrowth[C] = Growth;
    else FGrowth.erase(C);
  }
  long double GrowthOf(TrptComponent* C) const {
    auto It = FGrowth.find(C);
    return It == FGrowth.end() ? 0 : It->second;
  }
  // Page-level objects listed in a null band (not re-parented).
  std::map<TrptBand*, std::vector<TrptComponent*>> FListed;
  // Group conditions remembered per group header.
  std::map<TrptBand*, Variant> FGroupValues;
  // Cells of vertical bands and their copies made for the band being filled.
  long double FVSetupX = 0;
  TrptPinned FRunPins;
  // The pages the run knows (source pages of the prepared pages), and those being run now,
  // outermost first: a page and the pages of the subreports it shows.
  std::set<TrptReportPage*> FRunPages;
  std::vector<TrptReportPage*> FPagesRunning;
};

// Installs the engine as every new report's layout engine.
void RegisterLayoutEngine();
