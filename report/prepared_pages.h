#pragma once
// The store of a prepared report: every prepared page is an element of one XML document whose
// children name the objects printed on it by a short alias of the template object they came
// from and hold only what differs from it. One copy of every template page (a source page) is
// kept for that; pages are rebuilt as object trees on request and kept in a small cache.
// Also the anchors, the logical page numbers, the outline and the picture cache.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/interfaces.h"
#include "report/outline.h"
#include "report/picture_cache.h"
#include "report/xml_document.h"

class TrptReportPage;
class TrptXMLSerializer;
class TrptAttributePlan;
class TrptExportFilter;
class TStringList;

class TrptPreviewPages : public TrptCustomPreviewPages {
public:
  explicit TrptPreviewPages(TrptReport* AReport);
  ~TrptPreviewPages() override;

  int Count() override;
  // The page rebuilt from its element; owned by the page cache (valid until the cache drops it).
  TrptComponent* GetPage(int Index) override;
  // Visits the objects of report page Index in the order its AllObjects lists them, building one
  // object of the page with its children at a time and dropping it after, so a page of a million
  // rows costs one row's objects at a time. A page that must be laid out whole (a view standing
  // on the page itself, which may align to its neighbours, or a page stored whole) is rebuilt
  // whole through the page cache. False, visiting nothing, when page Index is no report page.
  bool ForEachObject(int Index, const std::function<void(TrptComponent*)>& Visit);
  TSize GetPageSize(int Index) override;
  void Clear() override;
  void PrepareStore() override;
  void AddPreparedObject(TrptComponent* Object) override;
  void AddPreparedPage(TrptComponent* Page) override;
  void RegisterSourcePage(TrptComponent* Page) override;
  void RegisterSourceObject(TrptComponent* Object) override;
  void StartPass() override;
  void DropFirstPassPages() override;
  void CutObjectsFrom(int Index) override;
  void FinishBuild() override;
  void NextLogicalPage() override;
  void CloseLogicalPageRun() override;
  void PasteCutObjects(long double X, long double Y) override;
  void MoveAnchorsAfter(int Index, long double NewTop) override;
  void CachePicture(TrptComponent* PictureView) override;
  bool PageHasBand(TrptComponent* Band) override;
  int ObjectCountOnPage() override;
  int LastAnchorIndex() override;
  long double BottomOfBands(long double X) override;
  int LogicalPageNumber() override;
  int LogicalPageTotal() override;
  void InsertBlankPage(int Index) override;
  void RemovePage(int Index) override;
  void ReplacePage(int Index, TrptComponent* Page) override;
  void RenderPage(int Index, TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                  long double OffsetY) override;
  // Cursor, hints and status text of the object under the pointer; a click follows its URL
  // (a page "@N", an anchor "#Text", or a web or mail address) or toggles a drill-down group.
  void HandlePointer(int Index, TrptPointerInfo& Info) override;
  void AppendReport(TrptReport* Other) override;
  void LoadFromStream(TStream& Stream, bool OnDemand) override;
  void SaveToStream(TStream& Stream) override;
  bool LoadFromFile(const std::string& FileName, bool ExceptionIfMissing) override;
  void SaveToFile(const std::string& FileName) override;
  // A print job over the report's printer: page by page, one page over several sheets, several
  // pages on one sheet, or each page scaled to the sheet; copies, collation, duplex, page lists,
  // odd or even pages, reverse order. False when nothing was printed.
  bool Print() override;
  // Every page and object to an export filter (a TrptExportFilter); false without one.
  bool Export(TObject* Filter) override;

  void AddAnchor(const std::string& Text);
  TrptXMLItem* FindAnchor(const std::string& Text);
  int GetAnchorPage(const std::string& Text);
  void ClearPageCache();
  // Gives the source copy of a template page another size in pixels (endless pages).
  void ResizeSourcePage(TrptComponent* Page, long double Height, long double Width);
  TrptComponent* FindSourceObject(const std::string& Alias) const;
  TrptXMLItem* PageItem(int Index);
  TrptXMLDocument& Document() { return FDocument; }
  int SourcePageCount() const { return int(FSourcePages.size()); }
  TrptReportPage* SourcePage(int Index) const { return FSourcePages[size_t(Index)].get(); }

  bool LoadOnDemand = false;
  int CurrentCopy = 0;
  long double PrintZoom = 1;
  TrptDictionary AliasMap;
  TrptPictureCache PictureCache;

private:
  struct TPrintJob;
  bool PrintPage(TPrintJob& Job, int Position);
  bool PrintSplitPage(TPrintJob& Job, int Position);
  void PrintJoinedPages(TPrintJob& Job);
  void PrintAllPages(TPrintJob& Job);
  void PrintCopies(TPrintJob& Job);
  int SelectedPage(const TPrintJob& Job, int Position);
  // What one print step prints: the page, its index, the copies left to the printer and the bin.
  struct TPrintStep {
    int Index = -1;
    TrptReportPage* Page = nullptr;
    int PrinterCopies = 1;
    int32_t Bin = 0;
  };
  // Picks the step's page, counts its copy and raises OnPrintPage; false when the step prints
  // nothing, Cancelled then telling whether the job was stopped.
  bool BeginPrintStep(TPrintJob& Job, int Position, TPrintStep& Step, bool& Cancelled);
  void ExportPage(TrptExportFilter* Filter, const TStringList& PageList, TCanvas* Measure, int Index);

  // LoadFromStream without the check of every page.
  void ReadDocument(TStream& Stream, bool OnDemand);
  TrptXMLItem* Section(const std::string& Name) { return FDocument.Root()->FindItem(Name); }
  TrptXMLItem* OpenPage();
  void WriteObject(TrptComponent* Object, TrptXMLItem* Parent);
  void BuildObjects(TrptXMLItem* Element, TrptComponent* Parent);
  // Builds one element with its children under Parent (owned by Parent); null when unreadable.
  TrptComponent* BuildObject(TrptXMLSerializer& S, TrptXMLItem* E, TrptComponent* Parent);
  void RegisterCopy(TrptComponent* Template, TrptComponent* Copy, int SourceIndex);
  TrptComponent* SourceOfElement(const TrptXMLItem* E) const;
  // The attributes of a source object's body taken apart once, for the objects built from it
  // from the second on (most template objects of a large template print once); null when the
  // body is read as text.
  const TrptAttributePlan* PlanOf(TrptComponent* Source);
  void ReadSections();

  // The first value a serializer refused while the document was read or a page built (a number
  // beyond a page's scale, say); opening a file checks it, so such a file is refused whole.
  void NoteReadErrors(const TrptXMLSerializer& S);
  std::string FFirstReadError;

  TrptXMLDocument FDocument;
  std::vector<std::unique_ptr<TrptReportPage>> FSourcePages;
  std::vector<std::pair<int, std::unique_ptr<TrptComponent>>> FPageCache;
  struct TPlanEntry {
    bool UsedOnce = false;
    std::unique_ptr<TrptAttributePlan> Plan;
  };
  std::unordered_map<const TrptComponent*, TPlanEntry> FPlans;
  int FPassStartObjectCount = 0, FPassStartPageIndex = -1, FPassStartOutlineCount = 0;
  int FLogicalCounter = 0;
  size_t FPendingXmlSize = 0;
};

// Installs the prepared pages as every new report's store.
void RegisterPreparedPages();
