#pragma once
// What the report knows of its layout engine, its prepared pages (their outline is in
// outline.h), and a bound preview control: abstract bases that the engine, the prepared pages and the preview fill in.
// Also the expression cache, which compiles every expression once into a function of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/controls.h"
#include "classlib/graphics.h"
#include "classlib/persistent.h"
#include "classlib/streams.h"
#include "classlib/sysutils.h"
#include "classlib/variant.h"
#include "report/outline.h"

class TrptReport;
class TrptComponent;
class TrptDialogPage;
class TrptCustomPreviewPages;
class TrptXMLItem;
class TscScript;
class TscScope;
class TscCustomVariable;

enum TrptProgressType { ptRunning, ptExporting, ptPrinting };

class TrptCustomEngine : public TPersistent {
public:
  explicit TrptCustomEngine(TrptReport* Report) : OwnerReport(Report) {}
  ~TrptCustomEngine() override = default;

  virtual long double GetPageHeight() { return PageHeight; }
  virtual void FinishPage() = 0;
  virtual void CancelKeeping() {}
  virtual void NewColumn() = 0;
  virtual void NewPage() = 0;
  virtual void ShowBand(TrptComponent* Band) = 0;
  virtual void ShowBandOfClass(const std::string& BandClass) = 0;
  virtual long double HeaderHeight() = 0;
  virtual long double FooterHeight() = 0;
  virtual long double FreeSpace() = 0;
  virtual Variant CalcAggregate(const std::string& Name, const std::string& Expression, TrptComponent* Band,
                                int32_t Flags) = 0;
  // Builds the prepared report; false when it was stopped or failed.
  virtual bool Run() = 0;

  // Sets the report's Terminated flag. These two ask the report, so they are defined with it
  // (report.cpp).
  void StopReport();
  bool DoublePass() const;

  int32_t CurColumn = 0;
  int32_t CurVColumn = 0;
  int32_t LineNo = 0;
  int32_t LineNoThrough = 0;
  long double CurX = 0;
  long double CurY = 0;
  bool FinalPass = false;
  // Objects whose EngineNotify the engine calls (not owned).
  std::vector<TrptComponent*> RecordListeners;
  long double PageHeight = 0;
  long double PageWidth = 0;
  TrptCustomPreviewPages* PreparedPages = nullptr;
  TrptReport* OwnerReport;
  bool RunActive = false;
  TDateTime StartDate = 0;
  TDateTime StartTime = 0;
  int32_t TotalPages = 0;
  // Shows a dialog page instead of its own modal window, when assigned.
  std::function<void(TrptDialogPage* Page)> RunDialogHook;
  bool SecondScriptCall = false;
};

// Screen cursors of the report windows (ReportStartup makes their pictures): the hand over links
// and drill-down groups, the zoom glass of the preview and the format painter.
constexpr TCursor crHand = 150;
constexpr TCursor crZoom = 151;
constexpr TCursor crFormat = 152;

// The mouse data the prepared pages answer in HandlePointer.
// In: the point, the button and shift state, the page's scale and the device position of its
// paper corner, whether it is a click (button released) or a move. Out: the cursor, the status
// texts and hint, and what the preview is to do: go to a page and top, or prepare again.
struct TrptPointerInfo {
  int X = 0, Y = 0;
  int Button = 0;
  int Shift = 0;
  long double Scale = 1, OffsetX = 0, OffsetY = 0;
  bool Click = false;
  bool DoubleClick = false;
  bool Moved = false;
  std::string Hint;     // the short part, for the preview's hint window
  std::string Status;   // the URL under the pointer
  std::string LongHint; // the long part of the hint
  bool HintVisible = false;
  int Cursor = 0;
  int GoToPage = 0;     // 1-based; 0 = stay
  long double GoToTop = 0;
  bool RefreshReport = false;
  bool PageModified = false;
};

class TrptCustomPreviewPages : public TObject {
public:
  explicit TrptCustomPreviewPages(TrptReport* AReport) : Report(AReport) {}
  ~TrptCustomPreviewPages() override = default;

  virtual int Count() = 0;
  virtual TrptComponent* GetPage(int Index) = 0;
  virtual TSize GetPageSize(int Index) = 0;
  virtual void Clear() = 0;
  virtual void PrepareStore() = 0;
  virtual void AddPreparedObject(TrptComponent* Object) = 0;
  virtual void AddPreparedPage(TrptComponent* Page) = 0;
  virtual void RegisterSourcePage(TrptComponent* Page) = 0;
  virtual void RegisterSourceObject(TrptComponent* Object) = 0;
  virtual void StartPass() = 0;
  virtual void DropFirstPassPages() = 0;
  virtual void CutObjectsFrom(int Index) = 0;
  virtual void FinishBuild() = 0;
  virtual void NextLogicalPage() = 0;
  virtual void CloseLogicalPageRun() = 0;
  virtual void PasteCutObjects(long double X, long double Y) = 0;
  virtual void MoveAnchorsAfter(int Index, long double NewTop) = 0;
  virtual void CachePicture(TrptComponent* PictureView) = 0;
  virtual bool PageHasBand(TrptComponent* Band) = 0;
  virtual int ObjectCountOnPage() = 0;
  virtual int LastAnchorIndex() = 0;
  virtual long double BottomOfBands(long double X) = 0;
  virtual int LogicalPageNumber() = 0;
  virtual int LogicalPageTotal() = 0;
  virtual void InsertBlankPage(int Index) = 0;
  virtual void RemovePage(int Index) = 0;
  virtual void ReplacePage(int Index, TrptComponent* Page) = 0;
  virtual void RenderPage(int Index, TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                          long double OffsetY) = 0;
  virtual void HandlePointer(int PageIndex, TrptPointerInfo& Info) = 0;
  virtual void AppendReport(TrptReport* Other) = 0;
  virtual void LoadFromStream(TStream& Stream, bool OnDemand) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual bool LoadFromFile(const std::string& FileName, bool ExceptionIfMissing) = 0;
  virtual void SaveToFile(const std::string& FileName) = 0;
  virtual bool Print() = 0;
  virtual bool Export(TObject* Filter) = 0;

  bool ReuseNextPage = false;
  int32_t OpenPageIndex = 0;
  int32_t CurrentPreviewPage = 0;
  TrptCustomEngine* Engine = nullptr;
  int32_t LogicalBasePage = 0;
  std::unique_ptr<TrptCustomOutline> Outline;  // made by the concrete pages
  TrptReport* Report;
};

// The preview control as the report binds it.
class TrptCustomPreview : public TCustomControl {
public:
  explicit TrptCustomPreview(TComponent* AOwner) : TCustomControl(AOwner) {}
  virtual void InitFromReport() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void RefreshReport() = 0;
  virtual void ProgressStarted(TrptReport* Sender, TrptProgressType ProgressType, int Progress) = 0;
  virtual void ProgressAdvanced(TrptReport* Sender, TrptProgressType ProgressType, int Progress) = 0;
  virtual void ProgressStopped(TrptReport* Sender, TrptProgressType ProgressType, int Progress) = 0;

  TrptCustomPreviewPages* PreviewPages = nullptr;
  TrptReport* Report = nullptr;
  bool UseReportHints = true;
};

// The most pages one run makes (each pass of a double pass counts on its own), so also the page
// indexes a prepared report may name. 100,000 pages are 50 reams of paper, ten times a listing
// of the longest flight log. Past it the run stops with an error naming the page.
constexpr int MaxPreparedPages = 100000;

// Makers of the concrete engine and prepared pages of every new report, installed by the units
// that build them; the report has neither while none is installed.
using TrptEngineFactory = std::function<std::unique_ptr<TrptCustomEngine>(TrptReport*)>;
using TrptPreviewPagesFactory = std::function<std::unique_ptr<TrptCustomPreviewPages>(TrptReport*)>;
TrptEngineFactory& EngineFactory();
TrptPreviewPagesFactory& PreviewPagesFactory();
// What every new report calls before its script takes the binding modules: the script bindings of
// the engine's classes, installed (as the two makers) by ReportStartup; nothing while none is.
std::function<void()>& ReportScriptBindings();

// Compiles each expression text once into a function "evlf<N>" of a script of its own, whose
// parent is the report script, and evaluates it.
class TrptExpressionCache {
public:
  explicit TrptExpressionCache(TscScript* AHostScript);
  ~TrptExpressionCache();
  TrptExpressionCache(const TrptExpressionCache&) = delete;
  TrptExpressionCache& operator=(const TrptExpressionCache&) = delete;

  void Clear();
  // Value of Expr in the context of Script (the report script or the program running now).
  // A compile error leaves Value Null and ErrorText "clExprError '<Expr>': <error>"; a run
  // error leaves its message in ErrorText.
  void Calc(const std::string& Expr, std::string& ErrorText, Variant& Value, TscScope* Script);
  int Count() const { return int(FExpressions.size()); }
  // The text the next compile would see; for tests.
  const std::string& LastSource() const { return FLastSource; }

  std::string ScriptLanguage = "PasScript";
  TscScript* HostScript;

private:
  // Keyed by the exact text: expressions that differ in letter case (a string literal, or a
  // name in a case-sensitive language) must not share a function.
  std::map<std::string, TscCustomVariable*> FExpressions;
  std::unique_ptr<TscScript> FExprScript;
  std::string FLastSource;
};

// The text of an expression error: "Expression error" by the string table.
extern std::string SExprErrorText;
