/*
 * Reads and writes a tree of named items as XML text, each item keeping its attributes as one raw
 * string. Loading passes the whole text through a tag reader that fills the document's root item
 * and, below it, the children. Saving walks the same tree recursively and appends tags to a
 * string. A parent owns its children, so the lists and the parent pointers have to change
 * together, which adding, removing and deleting items all rely on. Attribute values stay escaped
 * inside the raw string and are decoded or encoded only when a property is read or set.
 */
#include "script/sc_xml.h"
#include "platform/core/ascii_case.h"

#include <algorithm>
#include <cstring>

#include "classlib/streams.h"
#include "classlib/sysutils.h"
#include "classlib/xmltags.h"

namespace {

[[noreturn]] void InvalidFormat() { throw Exception("Invalid file format"); }

// Tag reader over the whole text (the data is read at once; positions are the same).
class TTagReader {
public:
  // Keeps only a reference, so the text must outlive the reader.
  explicit TTagReader(const std::string& Data) : FData(Data) {}

  // Returns false at end of data outside a tag.
  bool ReadTag(std::string& TagName, std::string& Attributes) {
    // Gives each byte as 0 to 255 and -1 at the end. Without the unsigned cast a byte 0xFF could
    // look like the end of the data.
    auto Next = [this]() -> int { return FPos < FData.size() ? uint8_t(FData[FPos++]) : -1; };
    switch (ReadXmlTag(Next, TagName, Attributes)) {
      case TXmlTagRead::Tag: return true;
      case TXmlTagRead::EndOfData: return false;
      case TXmlTagRead::EndInsideTag:
      case TXmlTagRead::LessInsideTag:
      case TXmlTagRead::BadAttribute: break;
    }
    InvalidFormat();
  }

  void ReadHeader() {
    std::string Name, Attrs;
    // Only the first four characters of the tag are checked; version and encoding are not looked
    // at.
    if (!ReadTag(Name, Attrs) || Name.compare(0, 4, "?xml") != 0) InvalidFormat();
  }

  // True when the end of the parent's element list was met instead of an element.
  bool ReadTree(TscXMLItem* Item) { return ReadXmlElement(*this, Item); }

  // ---- what ReadXmlElement asks of the reader
  [[noreturn]] void TooDeep() { InvalidFormat(); }
  // A tree whose data ends while elements are open keeps what it read.
  void CheckEnd(const TscXMLItem& Item, const std::string& EndTag) {
    // The end tag comes with its slash, so an item "Block" accepts "/block". An empty one stands
    // for data that ran out and passes.
    if (!EndTag.empty() && !AsciiSameText(EndTag, "/" + Item.Name)) InvalidFormat();
  }

private:
  const std::string& FData;
  size_t FPos = 0;
};

void WriteItem(std::string& Out, const TscXMLItem* Item, bool Indent, int Level) {
  if (Indent) Out.append(size_t(Level), ' ');
  Out += '<';
  Out += Item->Name;
  if (!Item->Text.empty()) {
    // Text set by hand may lack the blank that parts it from the name; one is added only then.
    if (Item->Text[0] != ' ') Out += ' ';
    Out += Item->Text;
  }
  // Childless items close themselves: with indent at level 1, an item "a" becomes one blank,
  // "<a/>" and a line break.
  if (Item->Count() == 0) {
    Out += "/>";
    if (Indent) Out += "\r\n";
    return;
  }
  Out += '>';
  if (Indent) Out += "\r\n";
  for (int I = 0; I < Item->Count(); ++I) WriteItem(Out, Item->Items(I), Indent, Level + 1);
  if (Indent) Out.append(size_t(Level), ' ');
  Out += "</";
  Out += Item->Name;
  Out += '>';
  if (Indent) Out += "\r\n";
}

}  // namespace

std::string ScXmlEscape(const std::string& S) { return XmlEscapeAttribute(S); }

std::string ScXmlUnescape(const std::string& S) {
  // Most of the work is avoided when there is nothing to decode.
  if (S.find('&') == std::string::npos) return S;
  std::string R;
  R.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    if (S[I] == '&' && I + 1 < S.size() && S[I + 1] == '#') {
      size_t Semi = I + 3 <= S.size() ? S.find(';', I + 3) : std::string::npos;
      if (Semi == std::string::npos) {
        // No terminator: keep the rest as it stands.
        R.append(S, I, std::string::npos);
        break;
      }
      // For "&#34;" at 0 the semicolon is at 4, so the digits are the two characters from 2, and
      // reading goes on at 5.
      std::string Num = S.substr(I + 2, Semi - I - 2);
      char* End = nullptr;
      long Code = Num.empty() ? 0 : std::strtol(Num.c_str(), &End, 10);
      if (Num.empty() || *End != '\0') throw EConvertError("'" + Num + "' is not a valid integer value");
      // One code yields one byte.
      R += char(Code & 0xFF);
      I = Semi + 1;
    } else if (S[I] == '&' && S.compare(I, 6, "&quot;") == 0) {
      R += '"';
      I += 6;
    } else {
      R += S[I++];
    }
  }
  return R;
}

// Children go first, then the item leaves its parent's list, so deleting an item directly leaves
// no dangling pointer there.
TscXMLItem::~TscXMLItem() {
  Clear();
  if (FParent) FParent->RemoveItem(this);
}

void TscXMLItem::Clear() {
  std::vector<TscXMLItem*> Items;
  // The list is emptied and each child cut loose before it is deleted; otherwise every child's
  // destructor would search and change the list being walked.
  Items.swap(FItems);
  for (TscXMLItem* I : Items) {
    I->FParent = nullptr;
    delete I;
  }
}

TscXMLItem* TscXMLItem::Add() {
  auto* Item = new TscXMLItem();
  AddItem(Item);
  return Item;
}

void TscXMLItem::AddItem(TscXMLItem* Item) { InsertItem(Count(), Item); }

void TscXMLItem::InsertItem(int Index, TscXMLItem* Item) {
  // An item has one parent at a time. Leaving the old one comes before the clamp, so when an item
  // moves within the same parent the index counts the list without it.
  if (Item->FParent) Item->FParent->RemoveItem(Item);
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TscXMLItem::RemoveItem(TscXMLItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) {
    FItems.erase(It);
    Item->FParent = nullptr;
  }
}

// The destructor of the child takes it out of the list.
void TscXMLItem::Delete(int Index) { delete Items(Index); }

int TscXMLItem::Find(const std::string& AName) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (AsciiSameText(FItems[I]->Name, AName)) return int(I);
  return -1;
}

TscXMLItem* TscXMLItem::FindChild(const std::string& AName) const {
  int I = Find(AName);
  return I < 0 ? nullptr : FItems[size_t(I)];
}

TscXMLItem* TscXMLItem::FindItem(const std::string& AName) {
  int I = Find(AName);
  if (I >= 0) return FItems[size_t(I)];
  TscXMLItem* Item = Add();
  Item->Name = AName;
  return Item;
}

std::string TscXMLItem::Prop(const std::string& AName) const {
  return ScXmlUnescape(XmlAttributeRaw(Text, AName));
}

void TscXMLItem::SetProp(const std::string& AName, const std::string& Value) {
  // Escaping keeps quotes and angle brackets out of the raw text, which is saved as it stands.
  SetXmlAttributeRaw(Text, AName, ScXmlEscape(Value));
}

TscXMLItem* TscXMLItem::Root() {
  TscXMLItem* R = this;
  while (R->FParent) R = R->FParent;
  return R;
}

// Makes a deep copy in place of the present content; the parent link stays. The source must not
// lie inside this item, whose children are freed first.
void TscXMLItem::Assign(const TscXMLItem* Source) {
  Clear();
  if (!Source) return;
  Name = Source->Name;
  Text = Source->Text;
  Data = Source->Data;
  for (const TscXMLItem* Child : Source->FItems) Add()->Assign(Child);
}

TscXMLDocument::TscXMLDocument() : FRoot(std::make_unique<TscXMLItem>()) {}
TscXMLDocument::~TscXMLDocument() = default;

void TscXMLDocument::LoadFromString(const std::string& Text) {
  // The root object itself is kept and refilled, so pointers to it stay valid while pointers to
  // its former children do not. The old tree is gone even if reading then throws.
  FRoot->Clear();
  FRoot->Name.clear();
  FRoot->Text.clear();
  TTagReader Reader(Text);
  Reader.ReadHeader();
  Reader.ReadTree(FRoot.get());
}

std::string TscXMLDocument::SaveToString() const {
  std::string Out = "<?xml version=\"1.0\"?>";
  if (IndentOutput) Out += "\r\n";
  WriteItem(Out, FRoot.get(), IndentOutput, 0);
  return Out;
}

void TscXMLDocument::LoadFromStream(TStream& Stream) {
  std::string Data;
  char Buf[4096];
  for (;;) {
    int32_t N = Stream.Read(Buf, sizeof Buf);
    if (N <= 0) break;
    Data.append(Buf, size_t(N));
  }
  LoadFromString(Data);
}

void TscXMLDocument::SaveToStream(TStream& Stream) const {
  std::string Out = SaveToString();
  Stream.WriteBuffer(Out.data(), int32_t(Out.size()));
}

void TscXMLDocument::LoadFromFile(const std::string& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(F);
}

void TscXMLDocument::SaveToFile(const std::string& FileName) const {
  // The text is built in memory first, so the file is not touched until the whole tree has been
  // written out.
  TMemoryStream M;
  SaveToStream(M);
  M.SaveToFile(FileName);
}
