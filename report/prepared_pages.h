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
#include "report/packed_store.h"
#include "report/picture_cache.h"
#include "report/xml_document.h"

class TrptReportPage;
class TrptXMLSerializer;
class TrptAttributePlan;
class TrptExportFilter;
class TStringList;
enum class TrptBandKind : uint8_t;

class TrptPreviewPages : public TrptCustomPreviewPages {
public:
  explicit TrptPreviewPages(TrptReport* AReport);
  ~TrptPreviewPages() override;

  int Count() override;
  // The page rebuilt from its element; owned by the page cache (valid until the cache drops it).
  TrptComponent* GetPage(int Index) override;
  // Visits the objects of report page Index in the order its AllObjects lists them, building one
  // object of the page with its children at a time and dropping it after, so a page of a million
  // rows costs one row's objects at a time. A band of many objects none of which aligns to its
  // neighbours or refers to another (see BuildsChildrenAlone) is visited first without them, then
  // each of its objects built alone in turn, so a band of a hundred thousand objects costs one.
  // A page that must be laid out whole (a view standing on the page itself, which may align to its
  // neighbours, or a page stored whole) is rebuilt whole through the page cache. False, visiting
  // nothing, when page Index is no report page.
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
  // The copy of the template object an alias names, made again from its elements when it was
  // dropped (valid until the next lookup that makes another).
  TrptComponent* FindSourceObject(const std::string& Alias);
  TrptXMLItem* PageItem(int Index);
  TrptXMLDocument& Document() { return FDocument; }
  int SourcePageCount() const { return int(FSourcePages.size()); }
  // The source page with every copy made (made for good).
  TrptReportPage* SourcePage(int Index) {
    UnpackSourcePage(Index);
    return FSourcePages[size_t(Index)].get();
  }
  // How many copies of template objects kept as elements are made at most at a time (a root of
  // more objects is made one object at a time, its top kept); for tests.
  static constexpr int MadeSourceObjectLimit = 256;
  int MadeSourceObjectCount() const { return int(FMadeRoots.TotalCost()) + FMadeObjects.Count(); }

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
  // Writes Object's element with its children's under Parent. The tree below is walked in a loop
  // (so is BuildObject's), not a call per level: each level's frame held a serializer.
  void WriteObject(TrptComponent* Object, TrptXMLItem* Parent);
  // Object's own element under Parent; null when it is left out with its children.
  TrptXMLItem* WriteObjectAlone(TrptComponent* Object, TrptXMLItem* Parent);
  void BuildObjects(TrptXMLItem* Element, TrptComponent* Parent);
  // Builds one element with its children under Parent (owned by Parent); null when unreadable.
  TrptComponent* BuildObject(TrptXMLSerializer& S, TrptXMLItem* E, TrptComponent* Parent);
  // One element without its children.
  TrptComponent* BuildObjectAlone(TrptXMLSerializer& S, TrptXMLItem* E, TrptComponent* Parent);
  // Whether element E's children come out the same built one at a time under E's object as built
  // all together: E is a kept root apart whose objects do not align (Unaligned), and each child is
  // one of its objects, without children, printed without an alignment of its own.
  bool BuildsChildrenAlone(const TrptXMLItem* E) const;
  void RegisterCopy(TrptComponent* Template, TrptComponent* Copy, int SourceIndex);
  TrptComponent* SourceOfElement(const TrptXMLItem* E);

  // The copies made of a kept root, in its objects' order: the root's copy (a child of its source
  // page) holds the others, and goes with this.
  struct TMadeRoot {
    std::vector<TrptComponent*> Objects;
    ~TMadeRoot();
  };
  // A template object placed on a source page (a band, or a view standing on the page) with its
  // descendants, while its page keeps its copies as elements: the copies are made when one of
  // them is asked for and kept in FMadeRoots, which drops those used longest ago. A template of
  // tens of thousands of bands so holds a few hundred copies instead of a second template.
  struct TSourceRoot {
    struct TObjectInfo {
      std::string Alias;
      TrptRareString Name;                // given to a copy of an object without one, else empty
      TrptComponent* Template = nullptr;  // while the run lasts
      uint64_t Element = 0;               // where FKeptElements holds its element
      uint32_t ElementSize = 0;
    };
    int Page = 0;
    std::vector<TObjectInfo> Objects;  // the tree's objects in VisitTree order, the root first
    std::unique_ptr<TMadeRoot> Pinned;  // the copies once made for good
    // A root of more objects than the made copies are bounded to, each a child of the top without
    // children of its own and none referring to another: the top's copy is kept alone (TopCopy) and
    // each other object's copy is made as its only child when asked for (kept in FMadeObjects).
    bool Apart = false;
    // Of a root apart: none of the top's children aligns to its neighbours in the template, so
    // laying the top out moves none of them.
    bool Unaligned = false;
    std::unique_ptr<TMadeRoot> TopCopy;
    // What the page queries ask of the root's copy, noted when it is first made.
    bool Known = false;
    bool Band = false;
    TrptBandKind Kind{};  // of a band
    long double Left = 0, Top = 0, Height = 0;
  };
  // Whether a template page's copies can be kept as elements: no object of it from an ancestor
  // report, and no reference from one object of the page (or the page) to another of the page
  // outside its own root's tree, as those are resolved across the page when it is copied whole.
  static bool CanKeepAsElements(TrptReportPage* Template);
  void RegisterKeptPage(TrptReportPage* Template, int Index);
  std::unique_ptr<TMadeRoot> MakeRoot(int Index);
  // Reads the records of root R from object First on under Parent: the whole tree from the
  // top, or object First alone (without children).
  TrptComponent* ReadRecords(TSourceRoot& R, size_t First, TrptComponent* Parent, bool Whole);
  // The copy of object I of an apart root, made when not kept.
  TrptComponent* ApartObject(size_t RootIndex, size_t I);
  static void FinishCopy(TrptComponent* C, const TSourceRoot::TObjectInfo& Info);
  static void NoteRoot(TSourceRoot& R, TrptComponent* Top);
  // Drops the copies made of apart roots' objects and their tops (the roots of page Index, or all).
  void DropApartCopies(int Index);
  void ClearSources();
  // Makes every copy of a source page kept as elements, in the template's order, for good.
  void UnpackSourcePage(int Index);
  // The root an element's source belongs to when its page keeps elements and the source is the
  // root itself, made known; null otherwise.
  TSourceRoot* KnownRootOf(const TrptXMLItem* E);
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
  TrptCostCache<int, TrptComponent> FPageCache;  // by page index, PagesInCache of them
  struct TPlanEntry {
    bool UsedOnce = false;
    std::unique_ptr<TrptAttributePlan> Plan;
  };
  std::unordered_map<std::string, TPlanEntry> FPlans;  // by alias
  // The elements of kept roots, one record an object.
  TrptPackedStore FKeptElements;
  std::vector<TSourceRoot> FRoots;
  std::vector<bool> FKeptPages;  // per source page: its copies kept as elements
  // By root index, non-pinned, each costing its objects.
  TrptCostCache<int, TMadeRoot> FMadeRoots{MadeSourceObjectLimit};
  // Copies of apart roots' objects by alias slot, children of their roots' tops.
  TrptCostCache<int64_t, TrptComponent> FMadeObjects{MadeSourceObjectLimit};
  int FPassStartObjectCount = 0, FPassStartPageIndex = -1, FPassStartOutlineCount = 0;
  int FLogicalCounter = 0;
  size_t FPendingXmlSize = 0;
};

// Installs the prepared pages as every new report's store.
void RegisterPreparedPages();
