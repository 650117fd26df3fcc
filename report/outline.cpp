/*
 * Builds the nested entries of a report's outline and hands out the short names used in prepared
 * pages. The outline works through one cursor, CurrentItem: AddItem moves it down into the new
 * entry, so a caller that wants a sibling next calls LevelUp first. The dictionary keeps sources
 * in a vector and maps each alias, ignoring case, to an index there. NewAlias only proposes a
 * name; it is taken once AddEntry stores it.
 */
#include "report/outline.h"

#include "classlib/sysutils.h"

void TrptOutline::AddItem(const std::string& Text, int Top) {
  if (!CurrentItem) LevelRoot();
  TrptXMLItem* Item = CurrentItem->Add();
  Item->Name = "item";
  Item->SetProp("text", Text);
  Item->SetProp("page", std::to_string(FOpenPageIndex ? FOpenPageIndex() : 0));
  Item->SetProp("top", std::to_string(Top));
  CurrentItem = Item;
}

void TrptOutline::EnterItem(int Index) {
  if (!CurrentItem) LevelRoot();
  CurrentItem = CurrentItem->Items(Index);
}

void TrptOutline::LevelUp() {
  // The cursor stops at the outline element, and a null cursor stays null.
  TrptXMLItem* Root = FRoot->FindItem("outline");
  if (CurrentItem && CurrentItem != Root && CurrentItem->Parent()) CurrentItem = CurrentItem->Parent();
}

void TrptOutline::GetItem(int Index, std::string& Text, int& Page, int& Top) const {
  if (!CurrentItem) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  TrptXMLItem* Item = CurrentItem->Items(Index);
  Text = Item->Prop("text");
  std::string P = Item->Prop("page"), T = Item->Prop("top");
  if (!P.empty()) Page = StrToInt(P);
  if (!T.empty()) Top = StrToInt(T);
}

void TrptOutline::MoveItemsAfter(TrptXMLItem* Item, int NewTop) {
  if (!Item || !Item->Parent()) return;
  TrptXMLItem* Parent = Item->Parent();
  int Next = Parent->IndexOf(Item) + 1;
  if (Next >= Parent->Count()) return;
  TrptXMLItem* Sibling = Parent->Items(Next);
  // With the sibling at 700 and NewTop 40 the shift is -660, so a child at 720 lands at 60.
  int Shift = NewTop - StrToIntDef(Sibling->Prop("top"), 0);
  std::function<void(TrptXMLItem*)> Move = [&](TrptXMLItem* I) {
    I->SetProp("page", std::to_string(StrToIntDef(I->Prop("page"), 0) + 1));
    I->SetProp("top", std::to_string(StrToIntDef(I->Prop("top"), 0) + Shift));
    for (int k = 0; k < I->Count(); ++k) Move(I->Items(k));
  };
  Move(Sibling);
}

TrptXMLItem* TrptOutline::LastItem() const {
  return CurrentItem && CurrentItem->Count() > 0 ? CurrentItem->Items(CurrentItem->Count() - 1) : nullptr;
}

// ---- dictionary

void TrptDictionary::Clear() {
  // All three go together: the aliases hold indexes into the entries, and a search mark left
  // behind would make NewAlias skip numbers that are free again.
  FAliases.clear();
  FSearchedUpTo.clear();
  FSourceEntries.clear();
}

void TrptDictionary::AddEntry(const std::string& Alias, const std::string& SourceName, TObject* Object, int64_t Slot) {
  FSourceEntries.push_back({SourceName, Object, Slot});
  // Duplicates are ignored: the first entry of an alias stays.
  FAliases.emplace(Alias, int(FSourceEntries.size()) - 1);
}

void TrptDictionary::AddWithNewAlias(const std::string& Prefix, const std::string& SourceName, std::string& Alias,
                                     TObject* Object, int64_t Slot) {
  Alias = NewAlias(Prefix);
  AddEntry(Alias, SourceName, Object, Slot);
}

std::string TrptDictionary::NewAlias(const std::string& Prefix) const {
  // With m1 to m5 in use the halving ends at 4, and the count from there finds m6; with none in
  // use it ends at 1.
  int N = 10000;
  while (N > 1) {
    if (FAliases.count(Prefix + std::to_string(N))) break;
    N /= 2;
  }
  // The line break keeps prefix and step apart: without it "m1" at step 9 and "m" at step 19 would
  // share a key. A new key starts at 0, which leaves N as it is.
  int& Searched = FSearchedUpTo[Prefix + '\n' + std::to_string(N)];
  N = std::max(N, Searched);
  while (FAliases.count(Prefix + std::to_string(N))) ++N;
  Searched = N;
  return Prefix + std::to_string(N);
}

TObject* TrptDictionary::ObjectOf(const std::string& Alias) const {
  auto It = FAliases.find(Alias);
  return It == FAliases.end() ? nullptr : FSourceEntries[size_t(It->second)].Object;
}

bool TrptDictionary::Lookup(const std::string& Alias, TObject*& Object, int64_t& Slot) const {
  auto It = FAliases.find(Alias);
  // Object and Slot keep the caller's values here.
  if (It == FAliases.end()) return false;
  Object = FSourceEntries[size_t(It->second)].Object;
  Slot = FSourceEntries[size_t(It->second)].Slot;
  return true;
}

std::string TrptDictionary::SourceNameOf(const std::string& Alias) const {
  auto It = FAliases.find(Alias);
  return It == FAliases.end() ? std::string() : FSourceEntries[size_t(It->second)].Name;
}
