/*
 * Steps a report through its records with a counter plus event handlers, and finds data sets by
 * user name. A data set enters the process-wide list when constructed and leaves it when
 * destroyed; name lookups walk that list under its lock. The items of a report's list point at
 * data sets, which are bound to the report and initialized at the start of a run. A pass over the
 * records is First, then Eof and Next in turn, with RecNo and FEndReached carrying the position
 * between calls.
 */
#include "report/dataset.h"

#include <algorithm>
#include <mutex>

#include "classlib/typinfo.h"
#include "report/report.h"
#include "report/utils.h"

// ---- the global list

TrptGlobalDataSetList& GlobalDataSets() {
  static TrptGlobalDataSetList* List = new TrptGlobalDataSetList();  // outlives every data set
  return *List;
}

// A second add of the same data set changes nothing. The index keeps the iterator that insert
// returned, which a std::list leaves valid while other elements come and go.
void TrptGlobalDataSetList::Add(TrptDataSet* D) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (FPlaces.count(D)) return;
  FPlaces.emplace(D, FItems.insert(FItems.end(), D));
}

void TrptGlobalDataSetList::Remove(TrptDataSet* D) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  auto Place = FPlaces.find(D);
  if (Place == FPlaces.end()) return;
  FItems.erase(Place->second);
  FPlaces.erase(Place);
}

int TrptGlobalDataSetList::Count() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  return int(FItems.size());
}

TrptDataSet* FindGlobalDataSet(TrptDataSet* Current, const std::string& UserName, TrptReport* Report) {
  if (UserName.empty()) return nullptr;
  if (!Report) return Current;
  // The walk follows creation order, so of two visible data sets with the same user name the one
  // created first is found.
  TrptDataSet* Found = GlobalDataSets().FindIf([&](TrptDataSet* D) {
    if (!AnsiSameText(D->UserName(), UserName)) return false;
    // A data set without an owner, or owned by something other than a report, gives null here and
    // is visible to every report.
    auto* OwnerReport = dynamic_cast<TrptReport*>(D->Owner());
    return !OwnerReport || OwnerReport == Report;
  });
  return Found ? Found : Current;
}

TrptDataSet* TrptComponent::FindDataSet(TrptDataSet* Current, const std::string& UserName) const {
  return FindGlobalDataSet(Current, UserName, Report());
}

// ---- data set

TrptDataSet::TrptDataSet(TComponent* AOwner) : TrptDialogComponent(AOwner) { GlobalDataSets().Add(this); }

TrptDataSet::~TrptDataSet() {
  // The report drops its list item and main data set while this is still a data set.
  AnnounceRemoval();
  // Done in this destructor's body, while FUserName still exists: a search on another thread reads
  // the user name of listed data sets under the same lock.
  GlobalDataSets().Remove(this);
}

void TrptDataSet::SetUserName(const std::string& Value) {
  if (Trim(Value).empty()) throw Exception("prInvProp");
  FUserName = Value;
}

void TrptDataSet::Open() {
  if (OnOpen) OnOpen(this);
}

void TrptDataSet::Close() {
  if (OnClose) OnClose(this);
}

void TrptDataSet::First() {
  RecNo = 0;
  FEndReached = false;
  if (OnFirst) OnFirst(this);
}

// With RangeEnd reCount and RangeEndCount 3, the first two calls after First move RecNo to 1 and 2
// and fire OnNext. The third raises it to 3, sets it back to 2, marks the end and returns without
// OnNext, so RecNo stays on the last record. As 2 is below the count, Eof needs FEndReached to see
// the end.
void TrptDataSet::Next() {
  FEndReached = false;
  ++RecNo;
  if (RangeEnd == reCount && RecNo >= RangeEndCount) {
    RecNo = RangeEndCount - 1;
    FEndReached = true;
    return;
  }
  if (OnNext) OnNext(this);
}

void TrptDataSet::Prior() {
  --RecNo;
  if (OnPrior) OnPrior(this);
}

bool TrptDataSet::Eof() {
  bool Result = RangeEnd == reCount && (RecNo >= RangeEndCount || FEndReached);
  // The handler gets the result by reference and has the last word. For reLast and reCurrent the
  // value handed to it is false, so there the end comes from the handler alone.
  if (OnCheckEOF) OnCheckEOF(this, Result);
  return Result;
}

void TrptDataSet::SetRangeEndCount(int32_t Value) {
  CheckReportCount(Value, MaxRecordCount, "RangeEndCount", "a data set declares");
  RangeEndCount = Value;
}

// The number is known in advance only when the range starts at the first record and ends by count;
// otherwise the answer is 0, as it is for a declared count of 0.
int TrptDataSet::RecordCount() { return RangeBegin == rbFirst && RangeEnd == reCount ? RangeEndCount : 0; }

bool TrptDataSet::HasField(const std::string& Field) {
  TStringList List;
  GetFieldList(&List);
  for (int I = 0; I < List.Count(); ++I)
    if (AnsiSameText(List[I], Field)) return true;
  return false;
}

void TrptDataSet::SetName(const std::string& NewName) {
  TrptDialogComponent::SetName(NewName);
  // Set directly, past SetUserName, and only while no user name is there: naming a new data set A
  // and then B leaves its user name at A.
  if (!NewName.empty() && FUserName.empty()) FUserName = NewName;
}

// ---- user data set

TrptUserDataSet::TrptUserDataSet(TComponent* AOwner) : TrptDataSet(AOwner), FFields(std::make_unique<TStringList>()) {}

// Both handlers work on one variant: OnNewGetValue receives what OnGetValue left and may keep or
// replace it. Without handlers the result is null.
Variant TrptUserDataSet::Value(const std::string& Field) {
  Variant V = Variant::MakeNull();
  if (OnGetValue) OnGetValue(Field, V);
  if (OnNewGetValue) OnNewGetValue(this, Field, V);
  return V;
}

std::string TrptUserDataSet::DisplayText(const std::string& Field) {
  std::string Text;
  if (OnGetValue) {
    Variant V = Variant::MakeNull();
    OnGetValue(Field, V);
    Text = VarToStr(V);
  }
  if (OnNewGetValue) {
    // A fresh null variant, not the one OnGetValue filled: when both handlers are set, the text
    // comes from this one alone.
    Variant V = Variant::MakeNull();
    OnNewGetValue(this, Field, V);
    Text = VarToStr(V);
  }
  return Text;
}

// ---- database bases

TrptCustomDBDataSet::TrptCustomDBDataSet(TComponent* AOwner)
    : TrptDataSet(AOwner), FFieldNames(std::make_unique<TStringList>()), FFieldAliases(std::make_unique<TStringList>()) {
  FFieldNames->SetSorted(true);
  FFieldNames->Duplicates = dupIgnore;
}

int TrptCustomDBDataSet::FieldsCount() {
  TStringList List;
  GetFieldList(&List);
  return List.Count();
}

// ---- the report's list

void TrptDataSetItem::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptDataSetItem*>(Source);
  if (!S) return TCollectionItem::Assign(Source);
  FDataSet = S->FDataSet;
  FDataSetName = S->FDataSetName;
}

void TrptDataSetItem::SetDataSet(TrptDataSet* Value) {
  FDataSet = Value;
  // A copy of the name for the time without a data set; while one is attached, DataSetName reads
  // its current user name.
  FDataSetName = Value ? Value->UserName() : std::string();
}

void TrptDataSetItem::SetDataSetName(const std::string& Value) {
  // Stored before the lookup, so a name that finds nothing is still returned by DataSetName while
  // the item has no data set.
  FDataSetName = Value;
  if (Value.empty()) {
    FDataSet = nullptr;
    return;
  }
  auto* Sets = dynamic_cast<TrptReportDataSets*>(Collection());
  if (Sets && Sets->Report) FDataSet = Sets->Report->FindDataSet(FDataSet, Value);
}

TrptReportDataSets::TrptReportDataSets(TrptReport* AReport) : TCollection(ItemsOf<TrptDataSetItem>()), Report(AReport) {}

void TrptReportDataSets::Initialize() {
  for (int I = 0; I < Count(); ++I)
    if (TrptDataSet* D = Items(I)->DataSet()) {
      // Set before Initialize, so that an override can already reach the report of the run. Finish
      // does not clear it.
      D->ReportOfRun = Report;
      D->Initialize();
    }
}

void TrptReportDataSets::Finish() {
  for (int I = 0; I < Count(); ++I)
    if (TrptDataSet* D = Items(I)->DataSet()) D->Finish();
}

// A null argument matches the first item that has no data set.
TrptDataSetItem* TrptReportDataSets::FindByDataSet(TrptDataSet* DataSet) const {
  for (int I = 0; I < Count(); ++I)
    if (Items(I)->DataSet() == DataSet) return Items(I);
  return nullptr;
}

TrptDataSetItem* TrptReportDataSets::FindByName(const std::string& UserName) const {
  for (int I = 0; I < Count(); ++I)
    if (TrptDataSet* D = Items(I)->DataSet(); D && SameText(D->UserName(), UserName)) return Items(I);
  return nullptr;
}

// ---- registration

void RegisterDataSetClasses() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterEnum<TrptRangeBegin>("TrptRangeBegin", {"rbFirst", "rbCurrent"});
    RegisterEnum<TrptRangeEnd>("TrptRangeEnd", {"reLast", "reCurrent", "reCount"});
    RegisterEnum<TrptFieldType>("TrptFieldType", {"fftNumeric", "fftString", "fftBoolean"});
    DefineClass<TrptDialogComponent, TrptReportComponent>("TrptDialogComponent").NoFactory();
    DefineClass<TrptDialogControl, TrptReportComponent>("TrptDialogControl")
        .NoFactory()
        .Property("Left", &TrptDialogControl::Left, &TrptDialogControl::SetLeft)
        .Property("Top", &TrptDialogControl::Top, &TrptDialogControl::SetTop)
        .Property("Width", &TrptDialogControl::Width, &TrptDialogControl::SetWidth)
        .Property("Height", &TrptDialogControl::Height, &TrptDialogControl::SetHeight)
        .ObjectProperty("Font", &TrptDialogControl::Font, &TrptDialogControl::SetFont)
        .Stored([](TrptDialogControl* C) { return !C->ParentFont(); })
        .Field("GroupIndex", &TrptDialogControl::GroupIndex).Default(0)
        .Property("ParentFont", &TrptDialogControl::ParentFont, &TrptDialogControl::SetParentFont).Default(true)
        .Property("Visible", &TrptDialogControl::Visible, &TrptDialogControl::SetVisible).Default(true)
        .Property("Enabled", &TrptDialogControl::Enabled, &TrptDialogControl::SetEnabled).Default(true)
        .Property("Hint", &TrptDialogControl::Hint, &TrptDialogControl::SetHint)
        .Property("ShowHint", &TrptDialogControl::ShowHint, &TrptDialogControl::SetShowHint).Default(false);
    using D = TrptDataSet;
    // RangeEndCount is published through its setter rather than as a field, so a count set as a
    // property passes the MaxRecordCount check.
    DefineClass<D, TrptDialogComponent>("TrptDataSet")
        .NoFactory()
        .Field("Enabled", &D::Enabled).Default(true)
        .Field("RangeBegin", &D::RangeBegin).Default(rbFirst)
        .Field("RangeEnd", &D::RangeEnd).Default(reLast)
        .Property("RangeEndCount", &D::DeclaredCount, &D::SetRangeEndCount).Default(0)
        .Property("UserName", &D::UserName, &D::SetUserName)
        .Event("OnCheckEOF", &D::OnCheckEOF, "TrptCheckEOFEvent")
        .Event("OnFirst", &D::OnFirst)
        .Event("OnNext", &D::OnNext)
        .Event("OnPrior", &D::OnPrior);
    using U = TrptUserDataSet;
    DefineClass<U, D>("TrptUserDataSet")
        .ObjectProperty("Fields", &U::Fields, &U::SetFields)
        .Event("OnGetValue", &U::OnGetValue, "TrptGetValueEvent")
        .Event("OnNewGetValue", &U::OnNewGetValue, "TrptNewGetValueEvent");
    using B = TrptCustomDBDataSet;
    DefineClass<B, D>("TrptCustomDBDataSet")
        .NoFactory()
        .Field("CloseDataSource", &B::CloseDataSource).Default(false)
        .ObjectProperty("FieldAliases", &B::FieldAliases, &B::SetFieldAliases)
        .Field("OpenDataSource", &B::OpenDataSource).Default(true)
        .Event("OnClose", &B::OnClose)
        .Event("OnOpen", &B::OnOpen);
    DefineClass<TrptCustomDatabase, TrptDialogComponent>("TrptCustomDatabase").NoFactory();
    using I = TrptDataSetItem;
    DefineClass<I, TCollectionItem>("TrptDataSetItem")
        .ObjectProperty("DataSet", &I::DataSet, &I::SetDataSet)
        .Property("DataSetName", &I::DataSetName, &I::SetDataSetName);
  });
}
