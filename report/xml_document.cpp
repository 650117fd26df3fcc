#include "report/xml_document.h"
#include "platform/core/ascii_case.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define XML_POOL_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define XML_POOL_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define XML_POOL_POISON(P, N) ((void)(P), (void)(N))
#define XML_POOL_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

#include <zlib.h>

#include "classlib/xmltags.h"
#include "platform/core/codepage.h"
#include "platform/core/files.h"
#include "report/utils.h"

namespace {

constexpr int kBlock = 4096;
const char* const kInvalidFormat = "Invalid file format";
const char* const kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const char* const kUnloadMarker = "ld=\"0\"";

// Elements come from blocks of their own. A prepared report holds one for every printed object,
// and they outlive the row objects made and dropped around them: from the general heap, scattered
// by those, finding room for each cost more than building it, and each paid a heap header. A
// block is found from an element's address and goes back to the heap once its last element goes
// (one empty block is kept, so a document built and dropped over and over does not churn).
class TXmlItemPool {
public:
  static TXmlItemPool& Instance() {
    static TXmlItemPool* Pool = new TXmlItemPool;  // never destroyed: elements may outlive statics
    return *Pool;
  }

  void* Allocate() {
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FWithRoom) {
      if (FSpare) {
        LinkFront(FSpare);
        FSpare = nullptr;
      } else {
        void* Memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!Memory) throw std::bad_alloc();
        auto* B = new (Memory) TBlock;
        XML_POOL_POISON(SlotAt(B, 0), kSlots * kSlotBytes);
        LinkFront(B);
      }
    }
    TBlock* B = FWithRoom;
    void* P;
    if (B->Free) {
      P = B->Free;
      XML_POOL_UNPOISON(P, kSlotBytes);
      B->Free = B->Free->Next;
    } else {
      P = SlotAt(B, B->Used++);
      XML_POOL_UNPOISON(P, kSlotBytes);
    }
    if (++B->Live == kSlots) Unlink(B);
    return P;
  }

  void Release(void* P) {
    std::lock_guard<std::mutex> Lock(FLock);
    auto* B = reinterpret_cast<TBlock*>(reinterpret_cast<uintptr_t>(P) & ~uintptr_t(kBlockBytes - 1));
    if (B->Live-- == kSlots) LinkFront(B);
    auto* S = static_cast<TSlot*>(P);
    S->Next = B->Free;
    B->Free = S;
    XML_POOL_POISON(P, kSlotBytes);
    if (B->Live > 0) return;
    Unlink(B);
    if (FSpare) std::free(FSpare);
    // Kept empty: fresh slots from its start again.
    B->Free = nullptr;
    B->Used = 0;
    FSpare = B;
  }

private:
  struct TSlot {
    TSlot* Next;
  };
  struct TBlock {
    TBlock* Prev = nullptr;
    TBlock* Next = nullptr;
    TSlot* Free = nullptr;  // slots given back
    size_t Used = 0;        // slots handed out at least once, from the block's start
    size_t Live = 0;
  };
  static constexpr size_t kBlockBytes = 64 * 1024;
  static constexpr size_t kSlotBytes =
      (sizeof(TrptXMLItem) + alignof(TrptXMLItem) - 1) / alignof(TrptXMLItem) * alignof(TrptXMLItem);
  static constexpr size_t kHeaderBytes = (sizeof(TBlock) + 15) / 16 * 16;
  static constexpr size_t kSlots = (kBlockBytes - kHeaderBytes) / kSlotBytes;
  static_assert(kSlotBytes >= sizeof(TSlot) && alignof(TrptXMLItem) <= 16);

  static void* SlotAt(TBlock* B, size_t Index) {
    return reinterpret_cast<char*>(B) + kHeaderBytes + Index * kSlotBytes;
  }
  // The blocks with a free slot form one list; a full block leaves it until a slot comes back.
  void LinkFront(TBlock* B) {
    B->Prev = nullptr;
    B->Next = FWithRoom;
    if (FWithRoom) FWithRoom->Prev = B;
    FWithRoom = B;
  }
  void Unlink(TBlock* B) {
    if (B->Prev) B->Prev->Next = B->Next;
    else FWithRoom = B->Next;
    if (B->Next) B->Next->Prev = B->Prev;
    B->Prev = B->Next = nullptr;
  }

  std::mutex FLock;
  TBlock* FWithRoom = nullptr;
  TBlock* FSpare = nullptr;
};

// The content of the few elements that have any, by element.
struct TXmlItemValues {
  static TXmlItemValues& Instance() {
    static TXmlItemValues* Values = new TXmlItemValues;  // never destroyed: elements may outlive statics
    return *Values;
  }
  std::mutex Lock;
  std::unordered_map<const TrptXMLItem*, std::string> Map;
};

}  // namespace

// A prepared report holds one element for every printed object: beyond its name and attribute
// text, an element keeps to its children, its parent and its file position with the flags.
static_assert(sizeof(void*) != 8 || sizeof(TrptXMLItem) <= 2 * sizeof(std::string) + 32);

void* TrptXMLItem::operator new(size_t Size) {
  return Size == sizeof(TrptXMLItem) ? TXmlItemPool::Instance().Allocate() : ::operator new(Size);
}

void TrptXMLItem::operator delete(void* P, size_t Size) {
  if (!P) return;
  if (Size == sizeof(TrptXMLItem)) TXmlItemPool::Instance().Release(P);
  else ::operator delete(P);
}

std::string XmlEscape(const std::string& S) { return XmlEscapeAttribute(S); }

namespace {
// The character a reference ("&#1071;", "&#x42F;") stands for, in UTF-8: digits only, and a
// character XML allows (a template's text is UTF-8, where one byte of the number would be
// another character or none).
std::string CharacterOf(const std::string& Ref) {
  const bool Hex = Ref.size() > 3 && Ref[2] == 'x';
  const std::string Digits = Ref.substr(Hex ? 3 : 2, Ref.size() - (Hex ? 4 : 3));
  uint32_t Code = 0;
  bool Read = !Digits.empty() && Digits.size() <= 8;
  for (char C : Digits) {
    const int D = C >= '0' && C <= '9' ? C - '0' : Hex && C >= 'a' && C <= 'f' ? C - 'a' + 10
                : Hex && C >= 'A' && C <= 'F'                                 ? C - 'A' + 10
                                                                              : -1;
    Read = Read && D >= 0;
    Code = Code * (Hex ? 16 : 10) + uint32_t(D < 0 ? 0 : D);
  }
  const bool Allowed = Code == 0x9 || Code == 0xA || Code == 0xD || (Code >= 0x20 && Code <= 0xD7FF) ||
                       (Code >= 0xE000 && Code <= 0xFFFD) || (Code >= 0x10000 && Code <= 0x10FFFF);
  if (!Read || !Allowed) throw EConvertError("'" + Ref + "' is no character reference");
  std::string Out;
  AppendUtf8(Out, char32_t(Code));
  return Out;
}
}  // namespace

std::string XmlUnescape(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  size_t I = 0;
  // The first ';' at or after where the last search began: a reference runs to the next ';', and
  // the places searched from only grow, so the text is searched once however many "&#" lack theirs.
  size_t NextSemicolon = 0;
  bool Searched = false;
  while (I < S.size()) {
    // The last character never starts a reference.
    if (S[I] != '&' || I + 1 >= S.size()) {
      Out += S[I++];
      continue;
    }
    if (S[I + 1] == '#' && I + 3 < S.size()) {
      if (!Searched || (NextSemicolon != std::string::npos && NextSemicolon < I + 3)) {
        NextSemicolon = S.find(';', I + 3);
        Searched = true;
      }
      const size_t End = NextSemicolon;
      if (End != std::string::npos) {
        Out += CharacterOf(S.substr(I, End + 1 - I));
        I = End + 1;
        continue;
      }
      // Without its ';' the reference is kept as it stands.
    }
    static const struct { const char* Entity; char C; } kNamed[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
    bool Done = false;
    for (const auto& N : kNamed) {
      size_t L = std::char_traits<char>::length(N.Entity);
      if (S.compare(I, L, N.Entity) == 0) {
        Out += N.C;
        I += L;
        Done = true;
        break;
      }
    }
    if (!Done) Out += S[I++];
  }
  return Out;
}

std::string VariantToXml(const Variant& V) {
  switch (V.Type() & varTypeMask) {
    case varSmallint: case varInteger: case varByte: case varShortInt: case varWord:
    case varLongWord: case varInt64: case varUInt64:
      return IntToStr(V.AsInt64());
    case varSingle: case varDouble: case varCurrency:
      return FloatToStr(V.AsDouble());
    case varDate:
      return DateToStr(V.AsDouble());
    case varOleStr: case varString: case varUString: case varVariant:
      return XmlEscape(V.AsString());
    case varBoolean:
      return V.AsBoolean() ? "1" : "0";
    default:
      return "";
  }
}

// ---- items

TrptXMLItem::~TrptXMLItem() {
  if (FHasValue) SetValue(std::string());
  Clear();
  if (FParent) FParent->FItems.remove(this);
}

void TrptXMLItem::TChildren::insert(size_t Index, TrptXMLItem* Item) {
  if (FSize == uint32_t(1) << FCapacityLog) {
    auto** Places = new TrptXMLItem*[size_t(2) << FCapacityLog];
    std::copy(begin(), end(), Places);
    if (Many()) delete[] FMany;
    FMany = Places;
    ++FCapacityLog;
  }
  TrptXMLItem** Places = Many() ? FMany : &FOne;
  std::copy_backward(Places + Index, Places + FSize, Places + FSize + 1);
  Places[Index] = Item;
  ++FSize;
}

void TrptXMLItem::TChildren::remove(const TrptXMLItem* Item) {
  TrptXMLItem** Places = Many() ? FMany : &FOne;
  for (size_t I = FSize; I-- > 0;)
    if (Places[I] == Item) {
      std::copy(Places + I + 1, Places + FSize, Places + I);
      --FSize;
      return;
    }
}

void TrptXMLItem::TChildren::swap(TChildren& Other) noexcept {
  std::swap(FMany, Other.FMany);
  std::swap(FSize, Other.FSize);
  std::swap(FCapacityLog, Other.FCapacityLog);
}

void TrptXMLItem::Clear() {
  // Detach first, so that a page list of thousands of items is freed in linear time.
  TChildren Children;
  Children.swap(FItems);
  for (TrptXMLItem* C : Children) {
    C->FParent = nullptr;
    delete C;
  }
  if (Unloadable) Loaded = false;
}

TrptXMLItem* TrptXMLItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[size_t(Index)];
}

const std::string& TrptXMLItem::Value() const {
  static const std::string None;
  if (!FHasValue) return None;
  TXmlItemValues& V = TXmlItemValues::Instance();
  std::lock_guard<std::mutex> Lock(V.Lock);
  return V.Map[this];
}

void TrptXMLItem::SetValue(const std::string& AValue) {
  TXmlItemValues& V = TXmlItemValues::Instance();
  std::lock_guard<std::mutex> Lock(V.Lock);
  if (AValue.empty()) V.Map.erase(this);
  else V.Map[this] = AValue;
  FHasValue = !AValue.empty();
}

TrptXMLItem* TrptXMLItem::Add() {
  auto* Item = new TrptXMLItem;
  AddItem(Item);
  return Item;
}

void TrptXMLItem::AddItem(TrptXMLItem* Item) {
  if (Item->FParent) Item->FParent->FItems.remove(Item);
  FItems.push_back(Item);
  Item->FParent = this;
}

void TrptXMLItem::InsertItem(int Index, TrptXMLItem* Item) {
  if (Item->FParent) Item->FParent->FItems.remove(Item);
  Item->FParent = this;
  FItems.insert(size_t(std::clamp(Index, 0, Count())), Item);
}

int TrptXMLItem::Find(const std::string& AName) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (AnsiSameText(FItems[I]->Name, AName)) return int(I);
  return -1;
}

TrptXMLItem* TrptXMLItem::FindItem(const std::string& AName) {
  int I = Find(AName);
  if (I >= 0) return FItems[size_t(I)];
  TrptXMLItem* Item = Add();
  Item->Name = AName;
  return Item;
}

int TrptXMLItem::IndexOf(const TrptXMLItem* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : int(It - FItems.begin());
}

std::string TrptXMLItem::Prop(const std::string& AName) const {
  return XmlUnescape(XmlAttributeRaw(Text, AName));
}

void TrptXMLItem::SetProp(const std::string& AName, const std::string& AValue) {
  SetXmlAttributeRaw(Text, AName, XmlEscape(AValue));
}

// ---- reader

class TrptXMLReader {
public:
  explicit TrptXMLReader(TStream& Stream)
      : FStream(Stream), FSize(Stream.Size()), FPosition(Stream.Position()), FBufferStart(FPosition) {}
  // Leaves the stream just after the last character handed out, not after the read-ahead.
  ~TrptXMLReader() { FStream.SetPosition(FPosition); }

  int64_t Position() const { return FPosition; }
  void Seek(int64_t Position) {
    FPosition = Position;
    FStream.SetPosition(Position);
    FBufferStart = Position;
    FBuffer.clear();
    FLinesKnown = false;
  }

  // Reads the header tag; returns whether it is the old-style header (version 1.0 without
  // standalone).
  bool ReadHeader() {
    std::string Name, Attributes;
    ReadTag(Name, Attributes);
    if (Name.compare(0, 4, "?xml") != 0) Invalid("the data does not begin with an XML header");
    std::string Version;
    size_t V = Attributes.find("version=");
    if (V != std::string::npos) Version = Attributes.substr(V + 9, 3);
    return Version == "1.0" && Attributes.find("standalone=") == std::string::npos;
  }

  // The next tag's name and attribute text; both empty at the end of the data.
  void ReadTag(std::string& Name, std::string& Attributes) {
    switch (ReadXmlTag([this] { return Next(); }, Name, Attributes)) {
      case TXmlTagRead::Tag:
      case TXmlTagRead::EndOfData: return;
      case TXmlTagRead::EndInsideTag: Invalid("the data ends inside a tag");
      case TXmlTagRead::LessInsideTag: Invalid("a \"<\" inside a tag");
      case TXmlTagRead::BadAttribute: {
        // The attribute's own line: the tag's text after it runs to the '>' just read.
        const int64_t Line = FLine - std::count(Attributes.begin(), Attributes.end(), '\n');
        // Its start, up to the line's end, cut between characters.
        size_t Cut = std::min(Attributes.find_first_of("\r\n"), size_t(40));
        while (Cut > 0 && Cut < Attributes.size() && (uint8_t(Attributes[Cut]) & 0xC0) == 0x80) --Cut;
        std::string Shown = Attributes.substr(0, Cut);
        if (Cut < Attributes.size()) Shown += "...";
        Invalid("an attribute of <" + Name + "> cannot be read: " + Shown, Line);
      }
    }
  }

  // Reads one element into Item; true when an end tag or the end of the data came instead. An
  // element marked unloadable is skipped unless ReadAll (it is read again when first used).
  bool ReadTree(TrptXMLItem* Item, bool ReadAll) {
    FReadAll = ReadAll;
    return ReadXmlElement(*this, Item);
  }

  // Raises the reader's error: what is wrong and on which line of the data (the current one
  // unless given; none after a seek, which leaves the count of lines behind).
  [[noreturn]] void Invalid(const std::string& Why, int64_t Line = 0) {
    std::string Where = FLinesKnown ? ", line " + std::to_string(Line ? Line : FLine) : "";
    throw TrptInvalidXMLException(kInvalidFormat + Where + ": " + Why);
  }

  // ---- what ReadXmlElement asks of the reader
  [[noreturn]] void TooDeep() { Invalid("elements nested too deeply"); }
  void CheckEnd(const TrptXMLItem& Item, const std::string& EndTag) {
    // A document that ends while elements are open was cut off: its lost content must not pass
    // for a complete document.
    if (EndTag.empty()) Invalid("the data ends before element <" + Item.Name + "> is closed");
    if (!AnsiSameText(EndTag, "/" + Item.Name)) Invalid("<" + EndTag + "> closes <" + Item.Name + ">");
  }
  void Closed(TrptXMLItem& Item, int64_t Start) {
    std::string Marker = std::string(" ") + kUnloadMarker;
    size_t M = AsciiLowerCase(Item.Text).find(Marker);
    if (M == std::string::npos) return;
    Item.Text.erase(M, Marker.size());
    if (!FReadAll) {
      Item.Clear();
      Item.SetFilePosition(Start);
      Item.Unloadable = true;
      Item.Loaded = false;
    }
  }

private:
  int Next() {
    int64_t Offset = FPosition - FBufferStart;
    if (Offset >= int64_t(FBuffer.size())) {
      if (FPosition >= FSize) return -1;
      FBufferStart = FPosition;
      FBuffer.resize(size_t(std::min<int64_t>(kBlock, FSize - FPosition)));
      int32_t Got = FStream.Read(FBuffer.data(), int32_t(FBuffer.size()));
      FBuffer.resize(size_t(std::max(Got, 0)));
      if (FBuffer.empty()) return -1;
      Offset = 0;
    }
    ++FPosition;
    const uint8_t C = uint8_t(FBuffer[size_t(Offset)]);
    FLine += C == '\n';
    return C;
  }

  TStream& FStream;
  int64_t FSize;
  int64_t FPosition;
  int64_t FBufferStart;
  std::string FBuffer;
  bool FReadAll = false;
  int64_t FLine = 1;         // of the character handed out last
  bool FLinesKnown = true;  // read from the reader's start, not from a seek
};

// ---- writer

class TrptXMLWriter {
public:
  TrptXMLWriter(TStream& Stream, bool Indent, const TrptXMLDocument* Document)
      : FStream(Stream), FIndent(Indent), FDocument(Document) {}

  void WriteHeader() { WriteLine(kHeader); }

  void WriteTree(TrptXMLItem* Item) {
    WriteStep(Item, 0);
    Flush();
  }

  void Flush() {
    if (!FPending.empty()) FStream.WriteBuffer(FPending.data(), int32_t(FPending.size()));
    FPending.clear();
  }

private:
  void WriteLine(const std::string& S) {
    FPending += S;
    if (FIndent) FPending += "\r\n";
    if (FPending.size() > size_t(kBlock)) Flush();
  }

  // Indentation stops growing past this many blanks: a chain of objects nested a thousand deep
  // would otherwise write the square of its depth in blanks.
  static constexpr int kMaxIndent = 64;

  void WriteStep(TrptXMLItem* Item, int Depth) {
    Depth = FIndent ? std::min(Depth, kMaxIndent) : 0;
    bool ReadBack = false;
    if (FDocument && Item->Unloadable && !Item->Loaded) {
      if (TStream* Backing = FDocument->StreamOf(Item)) {
        TrptXMLReader Reader(*Backing);
        Reader.Seek(Item->FilePosition());
        std::string KeptText = Item->Text;
        Reader.ReadTree(Item, true);
        Item->Text = KeptText;
        ReadBack = true;
      }
    }
    WriteTag(Item, Depth);
    for (int I = 0; I < Item->Count(); ++I) WriteStep(Item->Items(I), Depth + 2);
    if (Item->Count() > 0) WriteLine(std::string(size_t(Depth), ' ') + "</" + Item->Name + ">");
    if (ReadBack) Item->Clear();
  }

  void WriteTag(TrptXMLItem* Item, int Depth) {
    std::string Attributes;
    if (!Item->Text.empty() || Item->Unloadable) {
      Attributes = Item->Text;
      if (Attributes.empty() || Attributes[0] != ' ') Attributes = " " + Attributes;
      if (Item->Unloadable) {
        if (Attributes.back() != ' ') Attributes += ' ';
        Attributes += kUnloadMarker;
      }
    }
    std::string Line = std::string(size_t(Depth), ' ') + "<" + Item->Name + Attributes;
    if (Item->Count() > 0) Line += ">";
    else if (!Item->Value().empty()) Line += ">" + Item->Value() + "</" + Item->Name + ">";
    else Line += "/>";
    WriteLine(Line);
  }

  TStream& FStream;
  bool FIndent;
  const TrptXMLDocument* FDocument;
  std::string FPending;
};

// ---- document

TrptXMLDocument::TrptXMLDocument() : FRoot(std::make_unique<TrptXMLItem>()) {}

TrptXMLDocument::~TrptXMLDocument() { DeleteTempFile(); }

void TrptXMLDocument::Clear() {
  FRoot->Clear();
  DeleteTempFile();
}

void TrptXMLDocument::LoadFromStream(TStream& Stream) {
  DeleteTempFile();
  Load(Stream, false);
}

void TrptXMLDocument::LoadOnDemand(std::unique_ptr<TStream> Stream) {
  DeleteTempFile();
  Load(*Stream, true);
  FSourceStream = std::move(Stream);
}

void TrptXMLDocument::Load(TStream& Stream, bool OnDemand) {
  TrptXMLReader Reader(Stream);
  FRoot->Clear();
  FRoot->SetFilePosition(0);
  FLegacyHeader = Reader.ReadHeader();
  if (Reader.ReadTree(FRoot.get(), !OnDemand))
    throw TrptInvalidXMLException(std::string(kInvalidFormat) + ": the document has no root element");
}

void TrptXMLDocument::SaveToStream(TStream& Stream) {
  TrptXMLWriter Writer(Stream, IndentOutput, this);
  Writer.WriteHeader();
  Writer.WriteTree(FRoot.get());
}

TStream* TrptXMLDocument::StreamOf(const TrptXMLItem* Item) const {
  return Item->FInTempFile ? FTempFile.get() : FSourceStream.get();
}

void TrptXMLDocument::LoadItem(TrptXMLItem* Item) {
  if (Item->Loaded || !Item->Unloadable) return;
  TStream* Backing = StreamOf(Item);
  if (!Backing) return;
  TrptXMLReader Reader(*Backing);
  Reader.Seek(Item->FilePosition());
  std::string KeptText = Item->Text;
  Reader.ReadTree(Item, true);
  Item->Text = KeptText;
  Item->Loaded = true;
}

void TrptXMLDocument::UnloadItem(TrptXMLItem* Item) {
  if (!Item->Loaded || !Item->Unloadable) return;
  CreateTempFile();
  int64_t End = FTempFile->Seek(0, TSeekOrigin::soEnd);
  Item->SetFilePosition(End);
  TrptXMLWriter Writer(*FTempFile, false, nullptr);
  Writer.WriteTree(Item);
  Item->FInTempFile = true;
  Item->Clear();
}

void TrptXMLDocument::CreateTempFile() {
  if (FTempFile) return;
  FTempFileName = MakeTempFileName(!TempFolder.empty() && DirectoryExists(TempFolder) ? TempFolder : std::string());
  FTempFile = std::make_unique<TFileStream>(FTempFileName, fmOpenReadWrite);
}

void TrptXMLDocument::DeleteTempFile() {
  if (FTempFile) {
    FTempFile.reset();
    DeleteFileA(FTempFileName.c_str());
    // Items unloaded there can no longer be read back.
  }
  FSourceStream.reset();
}

// ---- spool stream

namespace {
constexpr int64_t kSpoolBlock = 65536;
}

struct TrptSpoolStream::TZlib {
  z_stream Z{};
  bool Open = false;
  bool Deflating = true;
  ~TZlib() {
    if (Open) Deflating ? deflateEnd(&Z) : inflateEnd(&Z);
  }
};

TrptSpoolStream::TrptSpoolStream() : FZ(std::make_unique<TZlib>()) {
  if (deflateInit(&FZ->Z, Z_BEST_SPEED) != Z_OK) throw EStreamError("The stream cannot pack its data");
  FZ->Open = true;
}

TrptSpoolStream::~TrptSpoolStream() = default;

int32_t TrptSpoolStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (FReading || FPosition != FSize) throw EStreamError("The stream only takes data at its end before it is read");
  z_stream& Z = FZ->Z;
  Z.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
  Z.avail_in = uInt(Count);
  while (Z.avail_in > 0) {
    if (FPacked == int64_t(FBlocks.size()) * kSpoolBlock) FBlocks.emplace_back(new char[size_t(kSpoolBlock)]);
    int64_t Offset = FPacked % kSpoolBlock;
    Z.next_out = reinterpret_cast<Bytef*>(FBlocks.back().get() + Offset);
    Z.avail_out = uInt(kSpoolBlock - Offset);
    uInt Room = Z.avail_out;
    deflate(&Z, Z_NO_FLUSH);
    FPacked += Room - Z.avail_out;
  }
  FSize += Count;
  FPosition = FSize;
  return Count;
}

void TrptSpoolStream::StartReading() {
  z_stream& Z = FZ->Z;
  Z.next_in = nullptr;
  Z.avail_in = 0;
  for (int Result = Z_OK; Result != Z_STREAM_END;) {
    if (FPacked == int64_t(FBlocks.size()) * kSpoolBlock) FBlocks.emplace_back(new char[size_t(kSpoolBlock)]);
    int64_t Offset = FPacked % kSpoolBlock;
    Z.next_out = reinterpret_cast<Bytef*>(FBlocks.back().get() + Offset);
    Z.avail_out = uInt(kSpoolBlock - Offset);
    uInt Room = Z.avail_out;
    Result = deflate(&Z, Z_FINISH);
    if (Result != Z_OK && Result != Z_STREAM_END && Result != Z_BUF_ERROR)
      throw EStreamError("The stream cannot pack its data");
    FPacked += Room - Z.avail_out;
  }
  deflateEnd(&Z);
  FZ->Open = false;
  Z = z_stream{};
  if (inflateInit(&Z) != Z_OK) throw EStreamError("The stream cannot unpack its data");
  FZ->Open = true;
  FZ->Deflating = false;
  FReading = true;
}

int32_t TrptSpoolStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  if (!FReading) {
    if (FPosition != 0) throw EStreamError("The stream is read from its start");
    StartReading();
  }
  if (FPosition != FUnpacked)
    throw EStreamError("The stream has given back its data before position " + std::to_string(FUnpacked + 1));
  z_stream& Z = FZ->Z;
  int64_t Want = std::min<int64_t>(Count, FSize - FPosition);
  Z.next_out = static_cast<Bytef*>(Buffer);
  Z.avail_out = uInt(Want);
  while (Z.avail_out > 0) {
    int64_t Used = int64_t(Z.total_in);
    size_t Block = size_t(Used / kSpoolBlock);
    // Every block wholly behind the data unpacked so far is done with.
    for (size_t B = std::min(Block, FBlocks.size()); B-- > 0 && FBlocks[B];) FBlocks[B].reset();
    if (Z.avail_in == 0) {
      if (Used >= FPacked) break;
      Z.next_in = reinterpret_cast<Bytef*>(FBlocks[Block].get() + Used % kSpoolBlock);
      Z.avail_in = uInt(std::min(kSpoolBlock - Used % kSpoolBlock, FPacked - Used));
    }
    int Result = inflate(&Z, Z_NO_FLUSH);
    if (Result == Z_STREAM_END) break;
    if (Result != Z_OK) throw EStreamError("The stream cannot unpack its data");
  }
  int64_t Got = Want - int64_t(Z.avail_out);
  FPosition += Got;
  FUnpacked += Got;
  return int32_t(Got);
}

int64_t TrptSpoolStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPosition : FSize;
  int64_t Pos = Offset > INT64_MAX - Base ? INT64_MAX : Base + Offset;
  FPosition = std::min(std::max<int64_t>(Pos, 0), FSize);
  return FPosition;
}

std::string XmlNum(long double V) { return VariantToXml(Variant(double(V))); }
