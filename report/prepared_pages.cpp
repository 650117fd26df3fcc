#include "report/prepared_pages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "classlib/streams.h"
#include "classlib/sysutils.h"
#include "classlib/xmltags.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "report/shapes.h"
#include "report/utils.h"

#include "report/xml_serializer.h"

namespace {

// The bookkeeping size one element adds to the document, as counted for unloading old pages.
constexpr size_t kItemOverhead = sizeof(TrptXMLItem) + 16;

// The text a printed copy of the source object Source is read from, followed by its element's
// differences: the class and stored attributes, or only the class for objects whose copies store
// all their attributes. Made when a copy is built rather than kept for every source object (the
// source objects do not change once copied).
std::string SourceBody(TrptComponent* Source) {
  if (Source->ObjectStyle & osWriteAllAttributes) return Source->ClassName();
  TrptXMLSerializer S(nullptr);
  return S.ObjectText(Source);
}

long double AttrNumber(const TrptXMLItem* E, const char* Name, long double Default) {
  std::string V = E->Prop(Name);
  if (V.empty()) return Default;
  try {
    return TextToFloat(V);
  } catch (const Exception&) {
    return Default;
  }
}

// The page and top of an anchor or an outline entry read from a file: a page index a run can make
// (the last page open before the first, -1, included) and a top within a page's scale. Following an
// entry (page + 1) or moving it to the next page then stays within the integers, as it does for
// entries the engine writes.
void CheckEntryPosition(const TrptXMLItem* E) {
  if (const std::string P = E->Prop("page"); !P.empty()) {
    const int32_t Page = StrToInt(P);
    if (Page < -1) throw EPropertyConvertError("Invalid property value " + P + " for page");
    CheckReportCount(Page, MaxPreparedPages - 1, "page", "a page index of a prepared report is");
  }
  if (const std::string T = E->Prop("top"); !T.empty()) {
    const int32_t Top = StrToInt(T);
    if (Top < -MaxReportExtent || Top > MaxReportExtent)
      throw EPropertyConvertError("Invalid property value " + T + " for top");
  }
  for (int I = 0; I < E->Count(); ++I) CheckEntryPosition(E->Items(I));
}

// A prepared object placed or sized beyond a page's scale could stay in memory but not in a saved
// file, whose lengths are read within that scale: a data band's columns of a wide ColumnWidth and
// ColumnGap, or a page of the widest paper and margins, stop the run with an error naming it.
void CheckPreparedPlace(TrptComponent* Object) {
  auto* Data = dynamic_cast<TrptDataBand*>(Object);
  const std::string Column =
      Data && Data->Columns > 1 ? " in its column " + IntToStr(Data->CurrentColumn()) : std::string();
  const std::pair<long double, std::string> Places[] = {
      {Object->Left(), " placed %s across the page" + Column},
      {Object->Top(), " placed %s down the page"},
      {Object->Width(), " %s wide"},
      {Object->Height(), " %s high"}};
  for (const auto& [Value, What] : Places)
    if (!(std::fabs(Value) <= MaxReportExtent)) {
      std::string Where = What;
      Where.replace(Where.find("%s"), 2, FloatToText(Value));
      throw Exception(std::string(dynamic_cast<TrptBand*>(Object) ? "The band " : "The object ") + Object->Name() +
                      " would be" + Where + ", beyond a page's scale (at most " + FloatToText(MaxReportExtent) + ")");
    }
}

// An anchor or outline entry copied with its subtree under Parent, on its page + Base.
void CopyEntry(const TrptXMLItem* From, TrptXMLItem* Parent, int Base) {
  TrptXMLItem* E = Parent->Add();
  E->Name = From->Name;
  E->Text = From->Text;
  if (const std::string P = From->Prop("page"); !P.empty()) E->SetProp("page", IntToStr(StrToIntDef(P, 0) + Base));
  for (int I = 0; I < From->Count(); ++I) CopyEntry(From->Items(I), E, Base);
}

void VisitTree(TrptComponent* C, const std::function<void(TrptComponent*)>& F) {
  for (TrptComponent* O : C->Objects()) {
    F(O);
    VisitTree(O, F);
  }
}

}  // namespace

TrptPreviewPages::TrptPreviewPages(TrptReport* AReport) : TrptCustomPreviewPages(AReport) {
  FDocument.Root()->Name = "preparedreport";
  Outline = std::make_unique<TrptOutline>(this, FDocument.Root(), [this] { return OpenPageIndex; });
  ReuseNextPage = true;
  OpenPageIndex = -1;
  // A page let go of with the temporary file in use leaves memory for the file.
  FPageCache.OnTrim = [this](const int& Index, TrptComponent&) {
    if (Report->EngineOptions()->UseFileCache)
      if (TrptXMLItem* D = PageItem(Index); D && D->Unloadable && D->Loaded) FDocument.UnloadItem(D);
  };
}

TrptPreviewPages::~TrptPreviewPages() { ClearSources(); }

void TrptPreviewPages::ClearSources() {
  ClearPageCache();
  FPlans.clear();
  // The copies made of kept roots go before their pages.
  DropApartCopies(-1);
  FMadeRoots.Clear();
  FRoots.clear();
  FSourcePages.clear();
  FKeptElements.Clear();
  FKeptPages.clear();
}

int TrptPreviewPages::Count() {
  int I = FDocument.Root()->Find("previewpages");
  return I < 0 ? 0 : FDocument.Root()->Items(I)->Count();
}

TrptXMLItem* TrptPreviewPages::PageItem(int Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  TrptXMLItem* P = Section("previewpages")->Items(Index);
  if (!P->Loaded) FDocument.LoadItem(P);
  return P;
}

TrptXMLItem* TrptPreviewPages::OpenPage() {
  TrptXMLItem* P = PageItem(OpenPageIndex);
  if (!P) throw Exception("There is no open prepared page");
  return P;
}

void TrptPreviewPages::ClearPageCache() { FPageCache.Clear(); }

void TrptPreviewPages::Clear() {
  ClearSources();
  FFirstReadError.clear();
  FDocument.Clear();
  FDocument.Root()->Name = "preparedreport";
  Outline = std::make_unique<TrptOutline>(this, FDocument.Root(), [this] { return OpenPageIndex; });
  AliasMap.Clear();
  PictureCache.Clear();
  OpenPageIndex = -1;
  FPendingXmlSize = 0;
  FLogicalCounter = 0;
  FPassStartPageIndex = -1;
}

void TrptPreviewPages::PrepareStore() {
  PictureCache.SetUseFileCache(Report->PreviewOptions()->PictureCacheInFile);
  PictureCache.SetTempDir(Report->EngineOptions()->TempDir);
  FDocument.TempFolder = Report->EngineOptions()->TempDir;
  Report->NotifyProgressStart(ptRunning);
}

// ---- source pages

namespace {

// The letter the aliases of an object's copies start with.
std::string AliasPrefix(TrptComponent* O) {
  std::string Prefix = dynamic_cast<TrptBand*>(O) ? "b" : LowerCase(O->DefaultNameStem().substr(0, 1));
  if (!O->NameStem.empty()) Prefix = LowerCase(std::string(O->NameStem.substr(0, 1)));
  if (Prefix.empty()) Prefix = "o";
  return Prefix;
}

// What a copy takes apart from its template's values: no data of its own.
void DetachCopy(TrptComponent* Copy) {
  if (auto* M = dynamic_cast<TrptCustomMemoView*>(Copy)) {
    M->SetDataSet(nullptr);
    M->DataField.clear();
  }
}

// The names copies of template objects without one get: the stem and the first free number, the
// names of the page's objects taken. Names are only added, so the first free number of a stem is
// never below the one it gave last: each stem's count goes on from there instead of from 1.
class TCopyNamer {
public:
  explicit TCopyNamer(const std::vector<TrptComponent*>& Objects) {
    for (TrptComponent* O : Objects) FNames.insert(UpperCase(O->Name()));
  }
  std::string NameFor(TrptComponent* O) {
    std::string Stem = O->NameStem.empty() ? O->DefaultNameStem() : std::string(O->NameStem);
    if (Stem.empty()) Stem = "Object";
    int& N = FNextOfStem.try_emplace(UpperCase(Stem), 1).first->second;
    while (FNames.count(UpperCase(Stem + std::to_string(N)))) ++N;
    std::string Name = Stem + std::to_string(N);
    FNames.insert(UpperCase(Name));
    return Name;
  }

private:
  std::set<std::string> FNames;
  std::map<std::string, int> FNextOfStem;
};

// Tells whether Obj (an object of a page or one of its parts) refers to a report object for
// which Inside is true. Fonts refer to nothing and are not asked for (a text object's highlight
// makes its font only then).
bool RefersTo(TObject* Obj, const std::function<bool(TrptComponent*)>& Inside, int Depth = 0) {
  if (!Obj || Depth > 8) return false;
  for (PPropInfo P : GetPropList(Obj)) {
    if (P->Kind != TTypeKind::tkClass || !P->GetObject || P->ClassType == typeid(TFont)) continue;
    TObject* Sub = P->GetObject(Obj);
    if (!Sub) continue;
    if (auto* C = dynamic_cast<TComponent*>(Sub)) {
      if (auto* R = dynamic_cast<TrptComponent*>(C); R && Inside(R)) return true;
    } else if (!dynamic_cast<TStrings*>(Sub) && !dynamic_cast<TWideStrings*>(Sub) && RefersTo(Sub, Inside, Depth + 1)) {
      return true;
    }
  }
  return false;
}

// Whether an object of Top's tree (Top and its children) refers to one of the tree.
bool RefersWithin(TrptComponent* Top) {
  auto Inside = [Top](TrptComponent* C) {
    for (; C; C = C->Parent())
      if (C == Top) return true;
    return false;
  };
  if (RefersTo(Top, Inside)) return true;
  for (TrptComponent* O : Top->Objects())
    if (RefersTo(O, Inside)) return true;
  return false;
}

}  // namespace

void TrptPreviewPages::RegisterCopy(TrptComponent* Template, TrptComponent* Copy, int SourceIndex) {
  Template->SourceLink = Copy;
  Copy->SourceLink = Template;
  std::string Alias;
  AliasMap.AddWithNewAlias(AliasPrefix(Copy), "Page" + IntToStr(SourceIndex) + "." + Copy->Name(), Alias, Copy);
  DetachCopy(Copy);
  Template->StoreAlias = Alias;
  Copy->StoreAlias = Alias;
  FPlans.erase(Alias);
}

bool TrptPreviewPages::CanKeepAsElements(TrptReportPage* Template) {
  // The root each object of the page belongs to (the page itself for the page).
  std::unordered_map<const TrptComponent*, const TrptComponent*> RootOf;
  RootOf[Template] = Template;
  bool FromAncestor = Template->IsAncestor();
  for (TrptComponent* Top : Template->Objects()) {
    RootOf[Top] = Top;
    VisitTree(Top, [&](TrptComponent* O) {
      RootOf[O] = Top;
      FromAncestor = FromAncestor || O->IsAncestor();
    });
    FromAncestor = FromAncestor || Top->IsAncestor();
  }
  if (FromAncestor) return false;
  for (const auto& [Object, Root] : RootOf) {
    auto Across = [&, Root = Root](TrptComponent* Target) {
      auto It = RootOf.find(Target);
      return It != RootOf.end() && (It->second != Root || Root == Template);
    };
    if (RefersTo(const_cast<TrptComponent*>(Object), Across)) return false;
  }
  return true;
}

void TrptPreviewPages::RegisterSourcePage(TrptComponent* Page) {
  auto* Template = dynamic_cast<TrptReportPage*>(Page);
  if (!Template) return;
  std::unique_ptr<TrptReportPage> Copy(
      dynamic_cast<TrptReportPage*>(Template->ClassType()->CreateInstance(nullptr)));
  if (!Copy) return;
  const bool Keep = CanKeepAsElements(Template);
  Copy->CopyTreeFrom(Template, !Keep);
  Copy->SourceLink = Template;
  int Index = int(FSourcePages.size());
  if (Keep) {
    FSourcePages.push_back(std::move(Copy));
    FKeptPages.resize(FSourcePages.size());
    FKeptPages.back() = true;
    RegisterKeptPage(Template, Index);
    return;
  }
  // The copy has the template's tree shape, so both walks meet the same objects in turn.
  std::vector<TrptComponent*> T, C;
  VisitTree(Template, [&](TrptComponent* O) { T.push_back(O); });
  VisitTree(Copy.get(), [&](TrptComponent* O) { C.push_back(O); });
  // The dictionary finds a source object again by its name on the page ("Page0.Memo3") when a
  // saved file is opened, so copies of objects without a name (a template may hold several) get
  // one of their own.
  TCopyNamer Namer(C);
  for (TrptComponent* O : C)
    if (O->Name().empty()) O->SetName(Namer.NameFor(O));
  for (size_t I = 0; I < T.size() && I < C.size(); ++I) RegisterCopy(T[I], C[I], Index);
  FSourcePages.push_back(std::move(Copy));
  FKeptPages.resize(FSourcePages.size());
}

namespace {

void PutCount(std::string& Out, size_t N) {
  for (; N >= 0x80; N >>= 7) Out += char(0x80 | (N & 0x7F));
  Out += char(N);
}

size_t TakeCount(const std::string& In, size_t& At) {
  size_t N = 0;
  for (int Shift = 0; At < In.size(); Shift += 7) {
    const unsigned char C = static_cast<unsigned char>(In[At++]);
    N |= size_t(C & 0x7F) << Shift;
    if (!(C & 0x80)) break;
  }
  return N;
}

std::string TakeText(const std::string& In, size_t& At) {
  const size_t N = std::min(TakeCount(In, At), In.size() - std::min(At, In.size()));
  std::string Out = In.substr(At, N);
  At += N;
  return Out;
}

}  // namespace

void TrptPreviewPages::RegisterKeptPage(TrptReportPage* Template, int Index) {
  std::vector<TrptComponent*> T;
  VisitTree(Template, [&](TrptComponent* O) { T.push_back(O); });
  TrptXMLSerializer Writer(nullptr);
  Writer.Owner = Template->Report() ? static_cast<TrptComponent*>(Template->Report()) : Template;
  // A record holds what differs from a new object of its class, which its copy is read into.
  std::unordered_map<TClass, std::unique_ptr<TObject>> Fresh;
  auto FreshOf = [&](TrptComponent* O) {
    std::unique_ptr<TObject>& F = Fresh[O->ClassType()];
    if (!F) F.reset(O->ClassType()->CreateInstance(nullptr));
    return F.get();
  };
  // Names and aliases in the order a copy of the whole page gets them.
  TCopyNamer Namer(T);
  for (TrptComponent* Top : Template->Objects()) {
    const int RootIndex = int(FRoots.size());
    TSourceRoot R;
    R.Page = Index;
    // One record an object (its element's name, attribute text and number of children), so a
    // root of many objects is never one text.
    std::string Record;
    std::function<void(TrptComponent*)> Add = [&](TrptComponent* O) {
      TrptXMLItem E;
      Writer.WriteCopyElement(O, &E, FreshOf(O));
      Record.clear();
      PutCount(Record, E.Name.size());
      Record += E.Name;
      PutCount(Record, E.Text.size());
      Record += E.Text;
      PutCount(Record, O->Objects().size());
      TSourceRoot::TObjectInfo Info;
      Info.Element = FKeptElements.Add(Record);
      Info.ElementSize = uint32_t(Record.size());
      Info.Template = O;
      if (O->Name().empty()) Info.Name = Namer.NameFor(O);
      AliasMap.AddWithNewAlias(AliasPrefix(O),
                               "Page" + IntToStr(Index) + "." + (Info.Name.empty() ? O->Name() : Info.Name.str()),
                               Info.Alias, nullptr, (int64_t(RootIndex) << 32) | int64_t(R.Objects.size()));
      O->SourceLink = nullptr;
      O->StoreAlias = Info.Alias;
      FPlans.erase(Info.Alias);
      R.Objects.push_back(std::move(Info));
      for (TrptComponent* C : O->Objects()) Add(C);
    };
    // Sized once: a root of a hundred thousand objects grown by doubling held a third more.
    size_t Count = 1;
    VisitTree(Top, [&Count](TrptComponent*) { ++Count; });
    R.Objects.reserve(Count);
    Add(Top);
    R.Apart = R.Objects.size() > size_t(MadeSourceObjectLimit) && Top->Objects().size() + 1 == R.Objects.size() &&
              !RefersWithin(Top);
    R.Unaligned = R.Apart && std::none_of(Top->Objects().begin(), Top->Objects().end(),
                                          [](TrptComponent* C) { return C->ViewAlign() != baNone; });
    FRoots.push_back(std::move(R));
  }
}

TrptPreviewPages::TMadeRoot::~TMadeRoot() {
  if (!Objects.empty()) delete Objects[0];
}

TrptComponent* TrptPreviewPages::ReadRecords(TSourceRoot& R, size_t First, TrptComponent* Parent, bool Whole) {
  // Read as a copy of the whole page reads it: the page is the owner its references are
  // looked up in; its messages are nobody's, as for the page's copy.
  TrptXMLSerializer Reader(nullptr);
  Reader.Owner = FSourcePages[size_t(R.Page)].get();
  size_t Next = First;
  return Reader.ReadSubtree(
      [&](TrptXMLItem& E) {
        if (Next >= R.Objects.size() || (!Whole && Next > First)) return size_t(0);
        const TSourceRoot::TObjectInfo& Info = R.Objects[Next++];
        const std::string Record = FKeptElements.Get(Info.Element, Info.ElementSize);
        size_t At = 0;
        E.Name = TakeText(Record, At);
        E.Text = TakeText(Record, At);
        const size_t Children = TakeCount(Record, At);
        return Whole ? Children : size_t(0);
      },
      Parent);
}

void TrptPreviewPages::FinishCopy(TrptComponent* C, const TSourceRoot::TObjectInfo& Info) {
  if (!Info.Name.empty()) C->SetName(Info.Name);
  C->SourceLink = Info.Template;
  DetachCopy(C);
  C->StoreAlias = Info.Alias;
}

void TrptPreviewPages::NoteRoot(TSourceRoot& R, TrptComponent* Top) {
  if (!Top || R.Known) return;
  R.Known = true;
  if (auto* Band = dynamic_cast<TrptBand*>(Top)) {
    R.Band = true;
    R.Kind = Band->Kind();
  }
  R.Left = Top->Left();
  R.Top = Top->Top();
  R.Height = Top->Height();
}

std::unique_ptr<TrptPreviewPages::TMadeRoot> TrptPreviewPages::MakeRoot(int Index) {
  TSourceRoot& R = FRoots[size_t(Index)];
  TrptComponent* Top = ReadRecords(R, 0, FSourcePages[size_t(R.Page)].get(), true);
  auto Result = std::make_unique<TMadeRoot>();
  std::vector<TrptComponent*>& Made = Result->Objects;
  if (Top) {
    Made.push_back(Top);
    VisitTree(Top, [&](TrptComponent* O) { Made.push_back(O); });
  }
  for (size_t I = 0; I < Made.size() && I < R.Objects.size(); ++I) FinishCopy(Made[I], R.Objects[I]);
  NoteRoot(R, Top);
  return Result;
}

TrptComponent* TrptPreviewPages::ApartObject(size_t RootIndex, size_t I) {
  TSourceRoot& R = FRoots[RootIndex];
  if (!R.TopCopy) {
    R.TopCopy = std::make_unique<TMadeRoot>();
    if (TrptComponent* Top = ReadRecords(R, 0, FSourcePages[size_t(R.Page)].get(), false)) {
      FinishCopy(Top, R.Objects[0]);
      NoteRoot(R, Top);
      R.TopCopy->Objects.push_back(Top);
    }
  }
  if (R.TopCopy->Objects.empty() || I >= R.Objects.size()) return nullptr;
  TrptComponent* Top = R.TopCopy->Objects[0];
  if (I == 0) return Top;
  const int64_t Key = (int64_t(RootIndex) << 32) | int64_t(I);
  if (TrptComponent* Kept = FMadeObjects.Object(Key)) return Kept;
  TrptComponent* C = ReadRecords(R, I, Top, false);
  if (!C) return nullptr;
  FinishCopy(C, R.Objects[I]);
  FMadeObjects.Insert(Key, std::unique_ptr<TrptComponent>(C), 1);
  return C;
}

void TrptPreviewPages::DropApartCopies(int Index) {
  // The objects' copies are children of the tops: they go first.
  FMadeObjects.Clear();
  for (TSourceRoot& R : FRoots)
    if (Index < 0 || R.Page == Index) R.TopCopy.reset();
}

void TrptPreviewPages::UnpackSourcePage(int Index) {
  if (Index < 0 || size_t(Index) >= FKeptPages.size() || !FKeptPages[size_t(Index)]) return;
  FKeptPages[size_t(Index)] = false;
  DropApartCopies(Index);
  for (size_t I = 0; I < FRoots.size(); ++I)
    if (FRoots[I].Page == Index) FMadeRoots.Remove(int(I));
  for (size_t I = 0; I < FRoots.size(); ++I)
    if (FRoots[I].Page == Index) {
      FRoots[I].Apart = false;
      FRoots[I].Pinned = MakeRoot(int(I));
    }
}

void TrptPreviewPages::RegisterSourceObject(TrptComponent* Object) {
  if (FSourcePages.empty()) return;
  // Its name is made free among all copies of the page.
  UnpackSourcePage(int(FSourcePages.size()) - 1);
  TrptReportPage* Last = FSourcePages.back().get();
  TrptXMLSerializer S(nullptr);
  auto* Copy = dynamic_cast<TrptComponent*>(S.ReadObject(Last, S.ObjectText(Object)));
  if (!Copy) return;
  Copy->SetName("");
  Copy->CreateUniqueName();
  RegisterCopy(Object, Copy, int(FSourcePages.size()) - 1);
}

TrptComponent* TrptPreviewPages::FindSourceObject(const std::string& Alias) {
  TObject* Object = nullptr;
  int64_t Slot = -1;
  if (!AliasMap.Lookup(Alias, Object, Slot)) return nullptr;
  if (Object) return dynamic_cast<TrptComponent*>(Object);
  const size_t RootIndex = size_t(Slot >> 32), I = size_t(Slot & 0xffffffff);
  if (Slot < 0 || RootIndex >= FRoots.size()) return nullptr;
  TSourceRoot& R = FRoots[RootIndex];
  if (R.Apart && !R.Pinned) return ApartObject(RootIndex, I);
  TMadeRoot* Made = R.Pinned ? R.Pinned.get() : FMadeRoots.Object(int(RootIndex));
  if (!Made) {
    std::unique_ptr<TMadeRoot> New = MakeRoot(int(RootIndex));
    Made = New.get();
    // A root of more objects than the cache holds (one whose objects refer to one another, or
    // nest) stays made.
    const int64_t Cost = int64_t(New->Objects.size());
    if (Cost > MadeSourceObjectLimit) R.Pinned = std::move(New);
    else FMadeRoots.Insert(int(RootIndex), std::move(New), Cost);
  }
  return I < Made->Objects.size() ? Made->Objects[I] : nullptr;
}

TrptComponent* TrptPreviewPages::SourceOfElement(const TrptXMLItem* E) { return FindSourceObject(E->Name); }

TrptPreviewPages::TSourceRoot* TrptPreviewPages::KnownRootOf(const TrptXMLItem* E) {
  TObject* Object = nullptr;
  int64_t Slot = -1;
  if (!AliasMap.Lookup(E->Name, Object, Slot) || Object || Slot < 0 || (Slot & 0xffffffff) != 0 ||
      size_t(Slot >> 32) >= FRoots.size())
    return nullptr;
  TSourceRoot& R = FRoots[size_t(Slot >> 32)];
  if (!R.Known) FindSourceObject(E->Name);
  return R.Known ? &R : nullptr;
}

void TrptPreviewPages::ResizeSourcePage(TrptComponent* Page, long double Height, long double Width) {
  for (auto& P : FSourcePages)
    if (P->SourceLink == Page) {
      P->SetPaperWidth(Width / fr01cm);
      P->SetPaperHeight(Height / fr01cm);
    }
}

// ---- passes and pages

void TrptPreviewPages::StartPass() {
  FPassStartPageIndex = Count() - 1;
  if (FPassStartPageIndex >= 0) {
    FPassStartObjectCount = PageItem(FPassStartPageIndex)->Count();
    FPassStartOutlineCount = Section("outline")->Count();
  }
  CloseLogicalPageRun();
}

void TrptPreviewPages::DropFirstPassPages() {
  ClearPageCache();
  TrptXMLItem* Root = FDocument.Root();
  if (FPassStartPageIndex == -1) {
    for (int I = Root->Count() - 1; I >= 0; --I) {
      TrptXMLItem* E = Root->Items(I);
      if (!SameText(E->Name, "anchors") && !SameText(E->Name, "logicalpagenumbers")) delete E;
    }
  } else {
    TrptXMLItem* P = PageItem(FPassStartPageIndex);
    while (P->Count() > FPassStartObjectCount) delete P->Items(P->Count() - 1);
    TrptXMLItem* Pages = Section("previewpages");
    while (Pages->Count() > FPassStartPageIndex + 1) delete Pages->Items(Pages->Count() - 1);
    TrptXMLItem* O = Section("outline");
    while (O->Count() > FPassStartOutlineCount) delete O->Items(O->Count() - 1);
  }
  CloseLogicalPageRun();
  OpenPageIndex = FPassStartPageIndex;
  FPendingXmlSize = 0;
}

void TrptPreviewPages::FinishBuild() {
  ClearPageCache();
  // The template objects may be rebuilt after the run (the report reloads its template).
  for (auto& P : FSourcePages) {
    P->SourceLink = nullptr;
    VisitTree(P.get(), [](TrptComponent* O) { O->SourceLink = nullptr; });
  }
  for (TSourceRoot& R : FRoots)
    for (TSourceRoot::TObjectInfo& Info : R.Objects) Info.Template = nullptr;
  Report->NotifyProgressStop(ptRunning);
}

void TrptPreviewPages::AddPreparedPage(TrptComponent* Page) {
  const TrptEngineOptions* O = Report->EngineOptions();
  TrptXMLItem* Pages = Section("previewpages");
  if (O->UseFileCache && size_t(O->MaxMemSize) * 1048576u < FPendingXmlSize) {
    for (int I = Pages->Count() - 2; I >= 0; --I) {
      TrptXMLItem* P = Pages->Items(I);
      if (!P->Loaded) break;
      if (P->Unloadable) FDocument.UnloadItem(P);
    }
    FPendingXmlSize = 0;
  }
  ++OpenPageIndex;
  if (OpenPageIndex < Pages->Count() && ReuseNextPage) return;
  int Source = -1;
  for (size_t I = 0; I < FSourcePages.size(); ++I)
    if (FSourcePages[I]->SourceLink == Page) Source = int(I);
  TrptXMLItem* E = Pages->Add();
  E->Name = "page" + IntToStr(Source);
  if (Pages->Count() > 2) E->Unloadable = true;
  Report->NotifyProgress(ptRunning, OpenPageIndex + 1);
  ReuseNextPage = true;
  OpenPageIndex = Pages->Count() - 1;
  NextLogicalPage();
}

void TrptPreviewPages::WriteObject(TrptComponent* Object, TrptXMLItem* Parent) {
  // Depth first, each object's children after it in their order.
  std::vector<std::pair<TrptComponent*, TrptXMLItem*>> Pending{{Object, Parent}};
  while (!Pending.empty()) {
    auto [O, Under] = Pending.back();
    Pending.pop_back();
    if (TrptXMLItem* E = WriteObjectAlone(O, Under))
      for (auto It = O->Objects().rbegin(); It != O->Objects().rend(); ++It) Pending.emplace_back(*It, E);
  }
}

TrptXMLItem* TrptPreviewPages::WriteObjectAlone(TrptComponent* Object, TrptXMLItem* Parent) {
  // A hidden object, or one that is not copied into prepared pages, is left out with its children.
  if (!Object->Visible() || !(Object->ObjectStyle & osCopiedToPrepared)) return nullptr;
  CheckPreparedPlace(Object);
  TrptXMLItem* E = Parent->Add();
  TrptComponent* Source = Object->StoreAlias.empty() ? nullptr : FindSourceObject(Object->StoreAlias);
  if (auto* P = dynamic_cast<TrptPictureView*>(Object); P && Engine && Engine->FinalPass) CachePicture(P);
  if (Source) {
    E->Name = Object->StoreAlias;
    E->Text = Trim((Object->ObjectStyle & osWriteAllAttributes) ? Object->AllDiff(Source)
                                                                 : Object->DiffAgainstOriginal(Source));
  } else {
    TrptXMLSerializer S(nullptr);
    std::string Body = S.ObjectText(Object);
    size_t Blank = Body.find(' ');
    E->Name = Body.substr(0, Blank);
    E->Text = Blank == std::string::npos ? std::string() : Trim(Body.substr(Blank + 1));
  }
  FPendingXmlSize += E->Name.size() + E->Text.size() + kItemOverhead;
  return E;
}

void TrptPreviewPages::AddPreparedObject(TrptComponent* Object) { WriteObject(Object, OpenPage()); }

void TrptPreviewPages::CachePicture(TrptComponent* PictureView) {
  auto* P = dynamic_cast<TrptPictureView*>(PictureView);
  if (!P) return;
  P->ImageIndex = PictureCache.StorePicture(P->Picture() ? P->Picture()->Graphic() : nullptr);
}

// ---- rebuilding pages

void TrptPreviewPages::BuildObjects(TrptXMLItem* Element, TrptComponent* Parent) {
  TrptXMLSerializer S(nullptr);
  for (int I = 0; I < Element->Count(); ++I) BuildObject(S, Element->Items(I), Parent);
  NoteReadErrors(S);
}

const TrptAttributePlan* TrptPreviewPages::PlanOf(TrptComponent* Source) {
  TPlanEntry& Entry = FPlans[Source->StoreAlias];
  if (!Entry.UsedOnce) {
    Entry.UsedOnce = true;
    return nullptr;
  }
  if (!Entry.Plan) Entry.Plan = std::make_unique<TrptAttributePlan>(Source, SourceBody(Source));
  return Entry.Plan->Class() == Source->ClassType() ? Entry.Plan.get() : nullptr;
}

TrptComponent* TrptPreviewPages::BuildObject(TrptXMLSerializer& S, TrptXMLItem* E, TrptComponent* Parent) {
  TrptComponent* Built = BuildObjectAlone(S, E, Parent);
  if (!Built || E->Count() == 0) return Built;
  // The objects below, depth first in their order, read by a serializer of their own.
  TrptXMLSerializer Below(nullptr);
  std::vector<std::pair<TrptXMLItem*, TrptComponent*>> Pending;
  auto Push = [&Pending](TrptXMLItem* Element, TrptComponent* Under) {
    for (int I = Element->Count(); I-- > 0;) Pending.emplace_back(Element->Items(I), Under);
  };
  Push(E, Built);
  while (!Pending.empty()) {
    auto [Element, Under] = Pending.back();
    Pending.pop_back();
    if (TrptComponent* Child = BuildObjectAlone(Below, Element, Under)) Push(Element, Child);
  }
  NoteReadErrors(Below);
  return Built;
}

TrptComponent* TrptPreviewPages::BuildObjectAlone(TrptXMLSerializer& S, TrptXMLItem* E, TrptComponent* Parent) {
  TrptComponent* Source = SourceOfElement(E);
  TrptComponent* Built = nullptr;
  if (Source) {
    // Each printed copy of a template object starts from the object's body taken apart once.
    const TrptAttributePlan* Plan = PlanOf(Source);
    Built = dynamic_cast<TrptComponent*>(Plan ? S.ReadObject(Parent, *Plan, E->Text)
                                              : S.ReadObject(Parent, SourceBody(Source) + " " + E->Text));
    if (Built) {
      Built->SetName(Source->Name());
      Built->StoreAlias = Source->StoreAlias;
      Built->SourceLink = Source;
      if (auto* P = dynamic_cast<TrptPictureView*>(Built); P && P->ImageIndex > 0)
        PictureCache.LoadPicture(P->ImageIndex, P->Picture());
    }
  } else {
    Built = dynamic_cast<TrptComponent*>(S.ReadObject(Parent, E->Name + " " + E->Text));
  }
  return Built;
}

void TrptPreviewPages::NoteReadErrors(const TrptXMLSerializer& S) {
  if (FFirstReadError.empty() && S.Errors.Count() > 0) FFirstReadError = S.Errors.Strings(0);
}

TrptComponent* TrptPreviewPages::GetPage(int Index) {
  if (Count() == 0 || Index < 0 || Index >= Count()) return nullptr;
  bool Running = Engine && Engine->RunActive;
  if (!Running)
    if (TrptComponent* Cached = FPageCache.Object(Index)) return Cached;
  TrptXMLItem* E = PageItem(Index);
  std::unique_ptr<TrptComponent> Page;
  if (SameText(E->Name, "TrptReportPage") || SameText(E->Name, "TrptDMPPage")) {
    TrptXMLSerializer S(nullptr);
    Page.reset(dynamic_cast<TrptComponent*>(FindClass(E->Name)->CreateInstance(nullptr)));
    S.ReadRootComponent(Page.get(), E);
    NoteReadErrors(S);
  } else {
    int Source = StrToIntDef(E->Name.substr(4, 5), -1);
    if (Source < 0 || Source >= int(FSourcePages.size()))
      throw Exception("The prepared page " + IntToStr(Index + 1) + " names no source page");
    std::unique_ptr<TrptReportPage> P(dynamic_cast<TrptReportPage*>(
        FSourcePages[size_t(Source)]->ClassType()->CreateInstance(nullptr)));
    P->Assign(FSourcePages[size_t(Source)].get());
    P->SetName(FSourcePages[size_t(Source)]->Name());
    BuildObjects(E, P.get());
    Page = std::move(P);
  }
  Page->LayoutAlignedChildren();
  for (TrptComponent* O : Page->AllObjects())
    if (auto* M = dynamic_cast<TrptCustomMemoView*>(O)) M->PageTotal = Count();
  TrptComponent* Result = Page.get();
  FPageCache.SetMaxCost(std::max(1, int(Report->PreviewOptions()->PagesInCache)));
  FPageCache.Insert(Index, std::move(Page), 1);
  return Result;
}

bool TrptPreviewPages::ForEachObject(int Index, const std::function<void(TrptComponent*)>& Visit) {
  if (Count() == 0 || Index < 0 || Index >= Count()) return false;
  TrptXMLItem* E = PageItem(Index);
  int Source = -1;
  if (E->Name.size() > 4 && SameText(E->Name.substr(0, 4), "page")) Source = StrToIntDef(E->Name.substr(4, 5), -1);
  bool Whole = Source < 0 || Source >= int(FSourcePages.size()) ||
               !dynamic_cast<TrptReportPage*>(FSourcePages[size_t(Source)].get());
  for (int I = 0; !Whole && I < E->Count(); ++I) {
    TrptComponent* S = SourceOfElement(E->Items(I));
    Whole = !S || S->IsAlignedView();
  }
  if (Whole) {
    auto* Page = dynamic_cast<TrptReportPage*>(GetPage(Index));
    if (!Page) return false;
    for (TrptComponent* O : Page->AllObjects()) Visit(O);
    return true;
  }
  std::unique_ptr<TrptReportPage> P(
      dynamic_cast<TrptReportPage*>(FSourcePages[size_t(Source)]->ClassType()->CreateInstance(nullptr)));
  P->Assign(FSourcePages[size_t(Source)].get());
  P->SetName(FSourcePages[size_t(Source)]->Name());
  auto VisitOne = [&](TrptComponent* O) {
    if (auto* M = dynamic_cast<TrptCustomMemoView*>(O)) M->PageTotal = Count();
    Visit(O);
  };
  TrptXMLSerializer S(nullptr);
  for (int I = 0; I < E->Count(); ++I) {
    TrptXMLItem* Item = E->Items(I);
    const bool Alone = BuildsChildrenAlone(Item);
    std::unique_ptr<TrptComponent> Built(Alone ? BuildObjectAlone(S, Item, P.get()) : BuildObject(S, Item, P.get()));
    if (!Built) continue;
    P->LayoutChild(Built.get());
    VisitOne(Built.get());
    if (Alone) {
      // Laying the top out moved none of its objects, and none refers to another.
      TrptXMLSerializer Below(nullptr);
      for (int J = 0; J < Item->Count(); ++J)
        if (std::unique_ptr<TrptComponent> Child{BuildObjectAlone(Below, Item->Items(J), Built.get())})
          VisitOne(Child.get());
      NoteReadErrors(Below);
      continue;
    }
    for (TrptComponent* O : Built->AllObjects()) VisitOne(O);
  }
  NoteReadErrors(S);
  return true;
}

bool TrptPreviewPages::BuildsChildrenAlone(const TrptXMLItem* E) const {
  TObject* Object = nullptr;
  int64_t Slot = -1;
  if (E->Count() == 0 || !AliasMap.Lookup(E->Name, Object, Slot) || Object || Slot < 0 || (Slot & 0xffffffff) != 0 ||
      size_t(Slot >> 32) >= FRoots.size())
    return false;
  const int64_t Root = Slot >> 32;
  if (!FRoots[size_t(Root)].Unaligned) return false;
  for (int I = 0; I < E->Count(); ++I) {
    const TrptXMLItem* C = E->Items(I);
    if (C->Count() > 0 || FindXmlAttribute(C->Text, "Align") != std::string::npos) return false;
    if (!AliasMap.Lookup(C->Name, Object, Slot) || Object || Slot < 0 || (Slot >> 32) != Root) return false;
  }
  return true;
}

TSize TrptPreviewPages::GetPageSize(int Index) {
  if (Index < 0 || Index >= Count()) return TSize{0, 0};
  TrptXMLItem* E = PageItem(Index);
  TrptComponent* P = nullptr;
  if (E->Name.size() > 4 && SameText(E->Name.substr(0, 4), "page")) {
    int Source = StrToIntDef(E->Name.substr(4, 5), -1);
    if (Source >= 0 && Source < int(FSourcePages.size())) P = FSourcePages[size_t(Source)].get();
  }
  if (!P) P = GetPage(Index);
  if (!P) return TSize{0, 0};
  return TSize{int(std::lround(double(P->Width()))), int(std::lround(double(P->Height())))};
}

// ---- keep-together and page queries

void TrptPreviewPages::CutObjectsFrom(int Index) {
  TrptXMLItem* P = OpenPage();
  TrptXMLItem* Cut = Section("cutted");
  while (Index < P->Count()) Cut->AddItem(P->Items(Index));
}

void TrptPreviewPages::PasteCutObjects(long double X, long double Y) {
  int I = FDocument.Root()->Find("cutted");
  if (I < 0) return;
  TrptXMLItem* Cut = FDocument.Root()->Items(I);
  if (Cut->Count() > 0) {
    TrptXMLItem* First = Cut->Items(0);
    long double Dx = X - AttrNumber(First, "l", 0), Dy = Y - AttrNumber(First, "t", 0);
    TrptXMLItem* P = OpenPage();
    while (Cut->Count() > 0) {
      TrptXMLItem* E = Cut->Items(0);
      E->SetProp("l", FloatToText(AttrNumber(E, "l", 0) + Dx));
      E->SetProp("t", FloatToText(AttrNumber(E, "t", 0) + Dy));
      P->AddItem(E);
    }
  }
  delete Cut;
}

int TrptPreviewPages::ObjectCountOnPage() {
  TrptXMLItem* P = PageItem(OpenPageIndex);
  return P ? P->Count() : 0;
}

long double TrptPreviewPages::BottomOfBands(long double X) {
  TrptXMLItem* P = PageItem(OpenPageIndex);
  if (!P) return 0;
  long double Result = 0;
  for (int I = 0; I < P->Count(); ++I) {
    TrptXMLItem* E = P->Items(I);
    TrptBandKind Kind;
    long double Left, Top, Height;
    if (const TSourceRoot* R = KnownRootOf(E)) {
      // A kept root answers from what was noted of its copy, without making it again.
      if (!R->Band) continue;
      Kind = R->Kind, Left = R->Left, Top = R->Top, Height = R->Height;
    } else if (auto* Band = dynamic_cast<TrptBand*>(SourceOfElement(E))) {
      Kind = Band->Kind(), Left = Band->Left(), Top = Band->Top(), Height = Band->Height();
    } else {
      continue;
    }
    if (Kind == TrptBandKind::PageFooter || Kind == TrptBandKind::Overlay) continue;
    const bool Anywhere = X == 0 || Kind == TrptBandKind::PageHeader || Kind == TrptBandKind::ReportTitle;
    if (!Anywhere && std::fabs(AttrNumber(E, "l", Left) - X) >= 0.001) continue;
    Result = std::max(Result, AttrNumber(E, "t", Top) + AttrNumber(E, "h", Height));
  }
  return Result;
}

bool TrptPreviewPages::PageHasBand(TrptComponent* Band) {
  TrptXMLItem* P = PageItem(OpenPageIndex);
  if (!P) return false;
  // A page has one page footer and one column footer: any band of those kinds is the one asked for.
  auto* Asked = dynamic_cast<TrptBand*>(Band);
  const TrptBandKind Kind = Asked ? Asked->Kind() : TrptBandKind::None;
  const bool AnyOfKind = Kind == TrptBandKind::PageFooter || Kind == TrptBandKind::ColumnFooter;
  for (int I = 0; I < P->Count(); ++I) {
    if (const TSourceRoot* R = KnownRootOf(P->Items(I))) {
      if (R->Objects[0].Template == Band || (AnyOfKind && R->Band && R->Kind == Kind)) return true;
      continue;
    }
    TrptComponent* S = SourceOfElement(P->Items(I));
    if (!S) continue;
    if (S->SourceLink == Band) return true;
    if (auto* Placed = dynamic_cast<TrptBand*>(S); AnyOfKind && Placed && Placed->Kind() == Kind) return true;
  }
  return false;
}

// ---- anchors

void TrptPreviewPages::AddAnchor(const std::string& Text) {
  TrptXMLItem* E = Section("anchors")->Add();
  E->Name = "item";
  E->SetProp("text", XmlEscape(Text));
  E->SetProp("page", IntToStr(OpenPageIndex));
  E->SetProp("top", IntToStr(Engine ? int(std::nearbyint(double(Engine->CurY))) : 0));
}

TrptXMLItem* TrptPreviewPages::FindAnchor(const std::string& Text) {
  TrptXMLItem* A = Section("anchors");
  for (int I = A->Count() - 1; I >= 0; --I)
    if (AnsiSameText(A->Items(I)->Prop("text"), Text)) return A->Items(I);
  return nullptr;
}

int TrptPreviewPages::GetAnchorPage(const std::string& Text) {
  TrptXMLItem* A = FindAnchor(Text);
  return A ? StrToIntDef(A->Prop("page"), 0) + 1 : 1;
}

int TrptPreviewPages::LastAnchorIndex() { return Section("anchors")->Count() - 1; }

void TrptPreviewPages::MoveAnchorsAfter(int Index, long double NewTop) {
  TrptXMLItem* A = Section("anchors");
  if (Index + 1 >= A->Count()) return;
  long double Corr = NewTop - StrToIntDef(A->Items(Index + 1)->Prop("top"), 0);
  for (int I = Index + 1; I < A->Count(); ++I) {
    TrptXMLItem* E = A->Items(I);
    E->SetProp("page", IntToStr(StrToIntDef(E->Prop("page"), 0) + 1));
    E->SetProp("top", IntToStr(int(std::nearbyint(double(StrToIntDef(E->Prop("top"), 0) + Corr)))));
  }
}

// ---- logical page numbers

void TrptPreviewPages::NextLogicalPage() {
  if (Engine && Engine->DoublePass() && Engine->FinalPass) return;
  ++FLogicalCounter;
  TrptXMLItem* E = Section("logicalpagenumbers")->Add();
  E->Name = "page";
  E->SetProp("n", IntToStr(FLogicalCounter));
}

void TrptPreviewPages::CloseLogicalPageRun() {
  if (Engine && Engine->DoublePass() && Engine->FinalPass) return;
  TrptXMLItem* L = Section("logicalpagenumbers");
  for (int I = OpenPageIndex; I > FPassStartPageIndex && I >= 0; --I) {
    if (I >= L->Count()) continue;
    TrptXMLItem* E = L->Items(I);
    E->SetProp("t", IntToStr(FLogicalCounter));
    if (E->Prop("n") == "1") break;
  }
  FLogicalCounter = 0;
}

int TrptPreviewPages::LogicalPageNumber() {
  TrptXMLItem* L = Section("logicalpagenumbers");
  if (OpenPageIndex >= 0 && OpenPageIndex < L->Count())
    return StrToIntDef(L->Items(OpenPageIndex)->Prop("n"), 0);
  return OpenPageIndex - LogicalBasePage + 1;
}

int TrptPreviewPages::LogicalPageTotal() {
  TrptXMLItem* L = Section("logicalpagenumbers");
  if (OpenPageIndex >= 0 && OpenPageIndex < L->Count())
    return StrToIntDef(L->Items(OpenPageIndex)->Prop("t"), 0);
  return (Engine ? Engine->TotalPages : 0) - LogicalBasePage;
}

// ---- page edits

void TrptPreviewPages::InsertBlankPage(int Index) {
  if (FSourcePages.empty()) return;
  TrptXMLItem* E = new TrptXMLItem;
  E->Name = "page0";
  Section("previewpages")->InsertItem(std::clamp(Index, 0, Count()), E);
  ClearPageCache();
}

void TrptPreviewPages::RemovePage(int Index) {
  if (Index < 0 || Index >= Count() || Count() == 1) return;  // a report keeps at least one page
  delete PageItem(Index);
  ClearPageCache();
}

void TrptPreviewPages::ReplacePage(int Index, TrptComponent* Page) {
  TrptXMLItem* Old = PageItem(Index);
  if (!Old || !Page) return;
  Old->Clear();
  Old->Name = Page->ClassName();
  Old->Text.clear();
  TrptXMLSerializer S(nullptr);
  S.WriteRootComponent(Page, true, Old, true);
  ClearPageCache();
}

void TrptPreviewPages::AppendReport(TrptReport* Other) {
  if (!Other || !Other->PreviewPages) return;
  const int Base = Count();
  for (int I = 0; I < Other->PreviewPages->Count(); ++I) {
    TrptComponent* P = Other->PreviewPages->GetPage(I);
    if (!P) continue;
    TrptXMLItem* E = Section("previewpages")->Add();
    E->Name = P->ClassName();
    TrptXMLSerializer S(nullptr);
    S.WriteRootComponent(P, true, E, true);
  }
  // The other report's anchors and outline come along, on the pages their own pages now have
  // (their page indices are a run's or a file's, so the sum stays far within the integers).
  if (auto* From = dynamic_cast<TrptPreviewPages*>(Other->PreviewPages.get()))
    for (const char* Entries : {"anchors", "outline"})
      if (const int I = From->FDocument.Root()->Find(Entries); I >= 0) {
        const TrptXMLItem* Source = From->FDocument.Root()->Items(I);
        for (int K = 0; K < Source->Count(); ++K) CopyEntry(Source->Items(K), Section(Entries), Base);
      }
  ClearPageCache();
}

// ---- the prepared-report document

void TrptPreviewPages::SaveToStream(TStream& Stream) {
  TrptXMLItem* Root = FDocument.Root();
  TrptXMLItem* Rep = Section("report");
  Rep->Clear();
  TrptXMLItem* R = Rep->Add();
  R->Name = Report->ClassName();
  R->Text = "DotMatrixReport=\"" + std::string(Report->DotMatrixReport ? "1" : "0") +
            "\" PreviewOptions.OutlineVisible=\"" + (Report->PreviewOptions()->OutlineVisible ? "1" : "0") +
            "\" PreviewOptions.OutlineWidth=\"" + IntToStr(Report->PreviewOptions()->OutlineWidth) +
            "\" ReportOptions.Name=\"" + XmlEscape(Report->ReportOptions()->Name) + "\"";
  TrptXMLItem* SP = Section("sourcepages");
  SP->Clear();
  for (int I = 0; I < int(FSourcePages.size()); ++I) UnpackSourcePage(I);
  for (auto& P : FSourcePages) {
    TrptXMLItem* E = SP->Add();
    TrptXMLSerializer S(nullptr);
    S.WriteRootComponent(P.get(), true, E, true);
  }
  TrptXMLItem* Dict = Section("dictionary");
  Dict->Clear();
  for (auto& P : FSourcePages)
    VisitTree(P.get(), [&](TrptComponent* O) {
      if (O->StoreAlias.empty()) return;
      TrptXMLItem* E = Dict->Add();
      E->Name = O->StoreAlias;
      E->Text = "name=\"" + XmlEscape(AliasMap.SourceNameOf(O->StoreAlias)) + "\"";
    });
  PictureCache.WriteToItem(Section("picturecache"));
  for (int I = 0; I < Count(); ++I) PageItem(I);  // everything in memory before writing
  (void)Root;
  FDocument.SaveToStream(Stream);
}

void TrptPreviewPages::ReadSections() {
  ClearSources();
  AliasMap.Clear();
  std::map<std::string, std::string> Names;  // source name -> alias
  if (int I = FDocument.Root()->Find("dictionary"); I >= 0) {
    TrptXMLItem* D = FDocument.Root()->Items(I);
    for (int K = 0; K < D->Count(); ++K) Names[UpperCase(D->Items(K)->Prop("name"))] = D->Items(K)->Name;
  }
  if (int I = FDocument.Root()->Find("sourcepages"); I >= 0) {
    TrptXMLItem* SP = FDocument.Root()->Items(I);
    for (int K = 0; K < SP->Count(); ++K) {
      TClass Class = GetClass(SP->Items(K)->Name);
      std::unique_ptr<TrptReportPage> Page(
          dynamic_cast<TrptReportPage*>(Class ? Class->CreateInstance(nullptr) : nullptr));
      if (!Page) throw Exception("Not a report page: " + SP->Items(K)->Name);
      TrptXMLSerializer S(nullptr);
      S.ReadRootComponent(Page.get(), SP->Items(K));
      NoteReadErrors(S);
      VisitTree(Page.get(), [&](TrptComponent* O) {
        std::string Source = "Page" + IntToStr(K) + "." + O->Name();
        auto F = Names.find(UpperCase(Source));
        if (F == Names.end()) return;
        AliasMap.AddEntry(F->second, Source, O);
        O->StoreAlias = F->second;
      });
      FSourcePages.push_back(std::move(Page));
    }
  }
  if (int I = FDocument.Root()->Find("picturecache"); I >= 0) PictureCache.ReadFromItem(FDocument.Root()->Items(I));
  for (const char* Entries : {"anchors", "outline"})
    if (int I = FDocument.Root()->Find(Entries); I >= 0) CheckEntryPosition(FDocument.Root()->Items(I));
  Outline = std::make_unique<TrptOutline>(this, FDocument.Root(), [this] { return OpenPageIndex; });
  OpenPageIndex = Count() - 1;
}

void TrptPreviewPages::LoadFromStream(TStream& Stream, bool OnDemand) {
  if (!OnDemand) {
    // Pages are rebuilt from their elements only when shown, so a damaged file would open without
    // a word and then fail on every repaint. It is read and every page built on a copy first; a
    // file that fails is refused with one message and the pages shown before stay.
    TMemoryStream Copy;
    Copy.CopyFrom(Stream, Stream.Size() - Stream.Position());
    {
      TrptPreviewPages Probe(Report);
      try {
        Copy.SetPosition(0);
        Probe.ReadDocument(Copy, false);
        for (int I = 0; I < Probe.Count(); ++I) {
          Probe.GetPage(I);
          Probe.ClearPageCache();
        }
        if (!Probe.FFirstReadError.empty()) throw Exception(Probe.FFirstReadError);
      } catch (const std::exception& E) {
        throw Exception(std::string("The prepared report is damaged: ") + E.what());
      }
    }
    Copy.SetPosition(0);
    ReadDocument(Copy, false);
    return;
  }
  ReadDocument(Stream, true);
}

void TrptPreviewPages::ReadDocument(TStream& Stream, bool OnDemand) {
  Clear();
  if (OnDemand) {
    auto Copy = std::make_unique<TMemoryStream>();
    Copy->CopyFrom(Stream, Stream.Size() - Stream.Position());
    Copy->SetPosition(0);
    FDocument.LoadOnDemand(std::move(Copy));
  } else {
    try {
      FDocument.LoadFromStream(Stream);
    } catch (...) {
      Clear();
      throw;
    }
  }
  if (!SameText(FDocument.Root()->Name, "preparedreport")) {
    Clear();
    throw Exception("Not a prepared report");
  }
  LoadOnDemand = OnDemand;
  try {
    ReadSections();
  } catch (...) {
    Clear();
    throw;
  }
}

bool TrptPreviewPages::LoadFromFile(const std::string& FileName, bool ExceptionIfMissing) {
  if (!FileExists(FileName)) {
    if (ExceptionIfMissing) throw Exception("File not found: " + FileName);
    return false;
  }
  TFileStream F(FileName, fmOpenRead);
  LoadFromStream(F, false);
  return true;
}

void TrptPreviewPages::SaveToFile(const std::string& FileName) {
  // Written beside the target first, so a failure leaves the old file whole.
  TMemoryStream M;
  SaveToStream(M);
  M.SaveToFile(FileName);
}

void RegisterPreparedPages() {
  PreviewPagesFactory() = [](TrptReport* R) { return std::make_unique<TrptPreviewPages>(R); };
}
