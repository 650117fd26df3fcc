/*
 * Keeps ordered lists of strings, each with an object pointer beside it, and converts them to and
 * from line text, delimited text and files. The base class builds its operations on a few
 * primitives such as Count, Strings, Insert and Delete, and TStringList supplies these over a
 * vector, replacing several slower defaults. Operations of several steps run between BeginUpdate
 * and EndUpdate, which nest by a counter, so a TStringList reports OnChange once when the
 * outermost one closes. A sorted list finds items by binary search, so it refuses edits that
 * choose their own place or replace a string.
 */
#include "classlib/strings.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "classlib/lists.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::Error(const std::string& Message, int Data) const {
  // The number goes in parentheses after the message, as in "List index out of bounds (7)".
  throw EStringListError(Message + " (" + std::to_string(Data) + ")");
}

void TStrings::SetStrings(int Index, const std::string& S) {
  // Fetched before Delete, which removes the object together with its string.
  TObject* Obj = Objects(Index);
  Delete(Index);
  InsertObject(Index, S, Obj);
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* Obj) {
  Insert(Index, S);
  SetObjects(Index, Obj);
}

int TStrings::Add(const std::string& S) {
  int I = Count();
  Insert(I, S);
  return I;
}

int TStrings::AddObject(const std::string& S, TObject* Obj) {
  int I = Add(S);
  // The object is attached at the index Add returned, not at the end, because a descendant's Add
  // may place the string elsewhere.
  SetObjects(I, Obj);
  return I;
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  try {
    // Both strings and both objects are read before the first write, which would otherwise
    // overwrite a value still needed.
    std::string S1 = Strings(Index1), S2 = Strings(Index2);
    TObject* O1 = Objects(Index1);
    TObject* O2 = Objects(Index2);
    SetStrings(Index1, S2);
    SetObjects(Index1, O2);
    SetStrings(Index2, S1);
    SetObjects(Index2, O1);
  } catch (...) {
    // An update left open by an exception would silence change events for good, so it is closed
    // before the exception goes on. The other batch operations here do the same.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  try {
    std::string S = Strings(CurIndex);
    TObject* Obj = Objects(CurIndex);
    Delete(CurIndex);
    // NewIndex counts positions after the removal: moving 0 to 2 in A, B, C gives B, C, A.
    InsertObject(NewIndex, S, Obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const { return AnsiCompareText(S1, S2); }

int TStrings::IndexOf(const std::string& S) const {
  for (int I = 0, N = Count(); I < N; ++I)
    if (CompareStrings(Strings(I), S) == 0) return I;
  return -1;
}

// The name is what stands before the first separator, compared by CompareStrings. Lines without a
// separator never match, and the first match wins.
int TStrings::IndexOfName(const std::string& Name) const {
  for (int I = 0, N = Count(); I < N; ++I) {
    std::string S = Strings(I);
    size_t P = S.find(NameValueSeparator);
    if (P != std::string::npos && CompareStrings(S.substr(0, P), Name) == 0) return I;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* Obj) const {
  for (int I = 0, N = Count(); I < N; ++I)
    if (Objects(I) == Obj) return I;
  return -1;
}

std::string TStrings::Names(int Index) const {
  std::string S = Strings(Index);
  size_t P = S.find(NameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

// A missing name and a name with an empty value both give an empty string; IndexOfName tells them
// apart.
std::string TStrings::Values(const std::string& Name) const {
  int I = IndexOfName(Name);
  return I < 0 ? std::string() : ValueFromIndex(I);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  int I = IndexOfName(Name);
  // Setting an empty value removes the line, and does nothing when the name is not there.
  if (Value.empty()) {
    if (I >= 0) Delete(I);
    return;
  }
  std::string Line = Name + NameValueSeparator + Value;
  if (I < 0) Add(Line);
  else SetStrings(I, Line);
}

std::string TStrings::ValueFromIndex(int Index) const {
  std::string S = Strings(Index);
  size_t P = S.find(NameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(P + 1);
}

void TStrings::SetValueFromIndex(int Index, const std::string& Value) {
  // As in SetValues, an empty value deletes the line, so the indexes of later lines shift down by
  // one.
  if (Value.empty()) {
    Delete(Index);
    return;
  }
  std::string S = Strings(Index);
  size_t P = S.find(NameValueSeparator);
  std::string Name = P == std::string::npos ? std::string() : S.substr(0, P);
  SetStrings(Index, Name + NameValueSeparator + Value);
}

std::string TStrings::Text() const {
  std::string R;
  for (int I = 0, N = Count(); I < N; ++I) {
    R += Strings(I);
    // The last line gets a break too. This lets SetText restore a list that ends in an empty
    // string.
    R += LineBreak;
  }
  return R;
}

// Replaces the list with the lines of Value. A break ends a line rather than starting one, so
// "a\nb\n" gives two lines, while "a\n\nb" gives three with an empty one in the middle.
void TStrings::SetText(std::string_view Value) {
  BeginUpdate();
  try {
    Clear();
    size_t I = 0;
    while (I < Value.size()) {
      size_t Start = I;
      while (I < Value.size() && Value[I] != '\r' && Value[I] != '\n') ++I;
      Add(std::string(Value.substr(Start, I - Start)));
      // One line break: CR LF, CR or LF.
      if (I < Value.size() && Value[I] == '\r') ++I;
      if (I < Value.size() && Value[I] == '\n') ++I;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::GetDelimited(char Delim, char Quote, bool Strict) const {
  int N = Count();
  // A lone empty string is written as a pair of quotes, since empty text reads back as a list with
  // no items.
  if (N == 1 && Strings(0).empty()) return std::string(2, Quote);
  std::string R;
  for (int I = 0; I < N; ++I) {
    std::string S = Strings(I);
    bool NeedQuote = false;
    // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up do not count as below a
    // space. Outside strict mode a space or control character also forces quotes, because
    // SetDelimited would split the item there.
    for (unsigned char C : S)
      if (C == (unsigned char)Quote || C == (unsigned char)Delim || (!Strict && C <= ' ')) { NeedQuote = true; break; }
    if (NeedQuote) S = AnsiQuotedStr(S, Quote);
    if (I > 0) R += Delim;
    R += S;
  }
  return R;
}

void TStrings::SetDelimited(std::string_view Value, char Delim, char Quote, bool Strict) {
  // Outside strict mode blanks around items are skipped, and a blank alone separates items just as
  // the delimiter does. In strict mode nothing is blank, so spaces stay part of the item.
  auto Blank = [&](size_t P) { return !Strict && P < Value.size() && Value[P] >= 1 && (unsigned char)Value[P] <= ' '; };
  BeginUpdate();
  try {
    Clear();
    size_t P = 0;
    while (Blank(P)) ++P;
    // Each pass takes one item and then steps over the blanks and the delimiter behind it. With a
    // comma and double quotes, the text a, "b c", gives the items a, b c and an empty one.
    while (P < Value.size()) {
      std::string S;
      if (Value[P] == Quote) {
        // A quoted item: doubled quotes stand for one; an unclosed quote runs to the end.
        ++P;
        while (P < Value.size()) {
          if (Value[P] == Quote) {
            if (P + 1 < Value.size() && Value[P + 1] == Quote) { S += Quote; P += 2; continue; }
            ++P;
            break;
          }
          S += Value[P++];
        }
      } else {
        size_t Start = P;
        while (P < Value.size() && (Strict || (unsigned char)Value[P] > ' ') && Value[P] != Delim) ++P;
        S.assign(Value.substr(Start, P - Start));
      }
      Add(S);
      while (Blank(P)) ++P;
      if (P < Value.size() && Value[P] == Delim) {
        // A delimiter at the very end stands for one more, empty item, which the loop would not
        // reach because the text is used up.
        if (P + 1 == Value.size()) Add("");
        do ++P;
        while (Blank(P));
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The comma and double quote are fixed here, whatever Delimiter, QuoteChar and StrictDelimiter are
// set to.
std::string TStrings::CommaText() const { return GetDelimited(',', '"', false); }
void TStrings::SetCommaText(std::string_view Value) { SetDelimited(Value, ',', '"', false); }
std::string TStrings::DelimitedText() const { return GetDelimited(Delimiter, QuoteChar, StrictDelimiter); }
void TStrings::SetDelimitedText(std::string_view Value) { SetDelimited(Value, Delimiter, QuoteChar, StrictDelimiter); }

void TStrings::AddStrings(const TStrings& Strings) {
  BeginUpdate();
  try {
    // The count is read once beforehand, so adding a list to itself still ends.
    for (int I = 0, N = Strings.Count(); I < N; ++I) AddObject(Strings.Strings(I), Strings.Objects(I));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TStrings*>(Source)) {
    // Clear would empty the source when a list is assigned to itself.
    if (S == this) return;
    BeginUpdate();
    try {
      Clear();
      Delimiter = S->Delimiter;
      QuoteChar = S->QuoteChar;
      NameValueSeparator = S->NameValueSeparator;
      StrictDelimiter = S->StrictDelimiter;
      LineBreak = S->LineBreak;
      AddStrings(*S);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  // A source that is not a string list, or is null, is left to the base class.
  TPersistent::Assign(Source);
}

// Compares the strings exactly, case included, unlike IndexOf with its CompareStrings. Objects are
// not compared.
bool TStrings::Equals(const TStrings& Other) const {
  int N = Count();
  if (N != Other.Count()) return false;
  for (int I = 0; I < N; ++I)
    if (Strings(I) != Other.Strings(I)) return false;
  return true;
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the counter never goes below 0.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream& Stream, TStringsEncoding Encoding) {
  std::string Bytes;
  char Buf[65536];
  int32_t N;
  while ((N = Stream.Read(Buf, sizeof Buf)) > 0) Bytes.append(Buf, size_t(N));
  std::string Text;
  // A UTF-8 byte order mark decides over Encoding and is dropped. Without one, seAnsi converts
  // from code page 1251 and other encodings take the bytes as they are.
  if (Bytes.size() >= 3 && (unsigned char)Bytes[0] == 0xEF && (unsigned char)Bytes[1] == 0xBB && (unsigned char)Bytes[2] == 0xBF)
    Text = Bytes.substr(3);
  else if (Encoding == TStringsEncoding::seAnsi)
    Text = Cp1251ToUtf8(Bytes);
  else
    Text = std::move(Bytes);
  SetText(Text);
}

void TStrings::LoadFromFile(const std::string& FileName, TStringsEncoding Encoding) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(Stream, Encoding);
}

void TStrings::SaveToStream(TStream& Stream, TStringsEncoding Encoding) const {
  std::string T = Text();
  if (Encoding == TStringsEncoding::seAnsi) {
    T = Utf8ToCp1251(T);
  } else if (Encoding == TStringsEncoding::seUTF8) {
    // Only seUTF8 writes the byte order mark, which LoadFromStream then recognises whatever
    // encoding it is given.
    T.insert(0, "\xEF\xBB\xBF");
  }
  Stream.WriteBuffer(T.data(), int32_t(T.size()));
}

void TStrings::SaveToFile(const std::string& FileName, TStringsEncoding Encoding) const {
  TStringStream Stream;
  // The whole text is encoded in memory first, so a failure there comes before the file is
  // touched.
  SaveToStream(Stream, Encoding);
  WriteFileAtomically(FileName, Stream.DataString());
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  // Handlers are dropped first so that nothing can call back into a list that is being destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= int(FList.size())) Error("List index out of bounds", Index);
}

std::string TStringList::Strings(int Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)].S;
}

// The reference points into the list's own storage, so it must not be used after the list changes.
const std::string& TStringList::StringRef(int Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)].S;
}

void TStringList::SetStrings(int Index, const std::string& S) {
  // Replacing a string in place could break the order that the binary search in Find relies on.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(Index);
  Changing();
  FList[size_t(Index)].S = S;
  Changed();
}

TObject* TStringList::Objects(int Index) const {
  CheckIndex(Index);
  return FList[size_t(Index)].Obj;
}

void TStringList::SetObjects(int Index, TObject* Obj) {
  CheckIndex(Index);
  Changing();
  FList[size_t(Index)].Obj = Obj;
  Changed();
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* Obj) {
  int Index;
  if (!FSorted) {
    Index = int(FList.size());
  } else if (Find(S, Index)) {
    // Find sets Index in either case: to the first equal item, or to the place where S belongs.
    // With dupIgnore the existing item stays as it is and Obj is not stored; with dupAccept the
    // new item goes before its equals.
    switch (Duplicates) {
      case dupIgnore: return Index;
      case dupError: throw EStringListError("String list does not allow duplicates");
      case dupAccept: break;
    }
  }
  InsertItem(Index, S, Obj);
  return Index;
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* Obj) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  // Unlike CheckIndex, an Index equal to the count is allowed and appends.
  if (Index < 0 || Index > int(FList.size())) Error("List index out of bounds", Index);
  InsertItem(Index, S, Obj);
}

// Does not check FSorted itself: AddObject comes with the place Find gave, and InsertObject has
// already refused a sorted list.
void TStringList::InsertItem(int Index, const std::string& S, TObject* Obj) {
  Changing();
  FList.insert(FList.begin() + Index, TItem{S, Obj});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list raises no change events.
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Both indexes are checked before Changing, so a bad one leaves the list untouched and no
  // handler is called.
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Changing();
  TItem Item = std::move(FList[size_t(CurIndex)]);
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, std::move(Item));
  Changed();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int TStringList::IndexOf(const std::string& S) const {
  // Without sorting there is no order to search by, so the base class compares item by item.
  if (!FSorted) return TStrings::IndexOf(S);
  int Index;
  return Find(S, Index) ? Index : -1;
}

// Needs a list ordered by CompareStrings. Items left of L are smaller than S and items right of H
// are not, so L ends where S belongs. In a, b, b, c a search for "b" gives 1 and true; "bb" gives
// 3 and false.
bool TStringList::Find(const std::string& S, int& Index) const {
  int L = 0, H = int(FList.size()) - 1;
  bool Found = false;
  while (L <= H) {
    int I = L + (H - L) / 2;
    int C = CompareStrings(FList[size_t(I)].S, S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) Found = true;  // keep looking left: Index ends on the first equal item
    }
  }
  Index = L;
  return Found;
}

void TStringList::Sort() {
  CustomSort([](TStringList* List, int A, int B) { return List->CompareStrings(List->FList[size_t(A)].S, List->FList[size_t(B)].S); });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // Fewer than two items are already in order, so no events are raised.
  if (FList.size() < 2) return;
  Changing();
  // Sort positions, so that Compare sees the list as it was.
  std::vector<int> Order(FList.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = int(I);
  // Order holds old positions in their new sequence: c, a, b gives 1, 2, 0. Being stable, the sort
  // keeps equal items in their former order.
  SafeStableSort(Order, [&](int A, int B) { return Compare(this, A, B) < 0; });
  std::vector<TItem> Sorted;
  Sorted.reserve(FList.size());
  // Items are moved only after the last comparison, so an exception thrown by Compare leaves FList
  // as it was.
  for (int I : Order) Sorted.push_back(std::move(FList[size_t(I)]));
  FList.swap(Sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Sorted before the flag is set, so Find never works on an unordered list. Turning the flag off
  // leaves the items where they are.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // The order depends on how case is compared, so a sorted list is sorted again under the new
  // rule, which must already be set.
  if (FSorted) Sort();
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) Changing();
  else Changed();
}

void TStringList::Changed() {
  // Silent while an update is open. EndUpdate brings the counter to 0 before it calls
  // SetUpdateState, so the whole batch ends in one OnChange, even when nothing was altered.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}
