/*
 * Holds UTF-16 lines with their object pointers in one vector, FItems, and converts them to and
 * from plain text, streams, files, TStrings and streamed properties. Loading from a file or stream
 * ends in SetText, which empties the list before splitting the text; saving starts from Text,
 * which joins the lines again. Only Assign and AssignTo carry the objects along, since the text
 * and property forms hold lines alone. UTF-8 appears only at the edges, so lines are compared and
 * split as UTF-16 code units.
 */
#include "classlib/widestrings.h"

#include "classlib/filer.h"
#include "classlib/strings.h"
#include "platform/core/codepage.h"

std::u16string TWideStrings::Strings(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].Line : std::u16string();
}

TObject* TWideStrings::Objects(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].Object : nullptr;
}

void TWideStrings::SetObjects(int Index, TObject* Obj) {
  if (Index >= 0 && Index < Count()) FItems[size_t(Index)].Object = Obj;
}

int TWideStrings::Add(const std::u16string& S) {
  FItems.push_back({S, nullptr});
  return Count() - 1;
}

int TWideStrings::AddObject(const std::u16string& S, TObject* Obj) {
  int i = Add(S);
  FItems[size_t(i)].Object = Obj;
  return i;
}

// Later lines move down by one, so indexes held by callers become stale. The object of the removed
// line is not freed.
void TWideStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  FItems.erase(FItems.begin() + Index);
}

int TWideStrings::IndexOf(const std::u16string& S) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].Line == S) return i;
  return -1;
}

// With two lines, index 0 overwrites the first, index 2 appends a third and index 3 raises.
void TWideStrings::Insert(int Index, const std::u16string& S) {
  if (Index >= 0 && Index < Count()) FItems[size_t(Index)].Line = S;
  else if (Index == Count()) Add(S);
  else throw Exception("Wide String Out of Bounds");
}

std::u16string TWideStrings::Text() const {
  std::u16string out;
  for (const TItem& i : FItems) out += i.Line + u"\r\n";
  return out;
}

void TWideStrings::SetText(const std::u16string& Value) {
  Clear();
  size_t p = 0, n = Value.size();
  // Reading past the end yields NUL, so the end of Value and an embedded NUL stop both loops below
  // in the same way.
  auto at = [&](size_t i) { return i < n ? Value[i] : u'\0'; };
  while (at(p) != u'\0') {
    size_t start = p;
    while (at(p) != u'\0' && at(p) != u'\n' && at(p) != u'\r' && at(p) != u'\u2028') ++p;
    Add(Value.substr(start, p - start));
    // The order makes CR LF one break: "a\r\nb" gives two lines, while "a\n\rb" gives "a", an
    // empty line and "b". At least one unit is consumed on each pass, so the loop ends.
    if (at(p) == u'\r') ++p;
    if (at(p) == u'\n') ++p;
    if (at(p) == u'\u2028') ++p;
  }
}

void TWideStrings::LoadFromStream(TStream& Stream) {
  int64_t left = Stream.Size() - Stream.Position();
  if (left < 0) left = 0;
  // The limit also keeps the size within the int32_t that ReadBuffer is given.
  if (left > (int64_t(1) << 30)) throw EReadError("Text too large");
  std::string bytes(size_t(left), '\0');
  if (left) Stream.ReadBuffer(bytes.data(), int32_t(left));
  if (left > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The two mark bytes are left out and an odd last byte is dropped: 7 bytes give (7 - 2) / 2 =
    // 2 units.
    std::u16string w((bytes.size() - 2) / 2, u'\0');
    // The casts to unsigned char stop bytes of 0x80 and above from being sign-extended into the
    // other half. Bytes 3D 04 give 0x043D.
    for (size_t i = 0; i < w.size(); ++i)
      w[i] = char16_t(static_cast<unsigned char>(bytes[2 + 2 * i]) | static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    SetText(w);
    return;
  }
  SetText(Utf8ToUtf16(bytes));
}

// With the FF FE mark, so that LoadFromStream reads back what was written (without it the text
// would be taken as ANSI). An empty list writes nothing: two bytes alone are read as text.
void TWideStrings::SaveToStream(TStream& Stream) const {
  std::u16string t = Text();
  std::string bytes;
  if (t.empty()) return;
  bytes.reserve(t.size() * 2 + 2);
  bytes += "\xFF\xFE";
  for (char16_t c : t) {
    // The low byte goes first whatever the machine's byte order, matching the loop in
    // LoadFromStream.
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  if (!bytes.empty()) Stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
}

void TWideStrings::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TWideStrings::SaveToFile(const std::string& FileName) const {
  // The whole text is built in memory first, so an exception while building it leaves an existing
  // file untouched.
  TMemoryStream m;
  SaveToStream(m);
  m.SaveToFile(FileName);
}

void TWideStrings::Assign(TPersistent* Source) {
  if (auto* w = dynamic_cast<TWideStrings*>(Source)) {
    if (w != this) FItems = w->FItems;
    return;
  }
  if (auto* s = dynamic_cast<TStrings*>(Source)) {
    Clear();
    for (int i = 0; i < s->Count(); ++i) AddObject(Utf8ToUtf16(s->Strings(i)), s->Objects(i));
    return;
  }
  TPersistent::Assign(Source);
}

void TWideStrings::AssignTo(TPersistent* Dest) {
  if (auto* w = dynamic_cast<TWideStrings*>(Dest)) {
    // Assign recognises a TWideStrings source and copies directly, so the two methods do not call
    // each other in a circle.
    w->Assign(this);
    return;
  }
  if (auto* s = dynamic_cast<TStrings*>(Dest)) {
    s->BeginUpdate();
    // EndUpdate has to match BeginUpdate even when a conversion or an add throws, or the target
    // would stay in its updating state.
    try {
      s->Clear();
      for (const TItem& i : FItems) s->AddObject(Utf16ToUtf8(i.Line), i.Object);
    } catch (...) {
      s->EndUpdate();
      throw;
    }
    s->EndUpdate();
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TWideStrings::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // 8-bit values are the system's ANSI text, which is UTF-8 here: ReadString serves every kind
  auto readList = [this](TReader* R) {
    // Reading replaces the lines, so if a stream holds both properties the one read last wins.
    Clear();
    R->ReadListBegin();
    while (!R->EndOfList()) Add(Utf8ToUtf16(R->ReadString()));
    R->ReadListEnd();
  };
  Filer->DefineProperty("Strings", readList, nullptr, Count() > 0);
  Filer->DefineProperty(
      "UTF8", readList,
      [this](TWriter* W) {
        W->WriteListBegin();
        for (const TItem& i : FItems) W->WriteString(Utf16ToUtf8(i.Line));
        W->WriteListEnd();
      },
      Count() > 0);
}
