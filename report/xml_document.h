#pragma once
// The small XML tree in which the report engine keeps templates, prepared reports, the picture
// cache index and string tables. An element holds its name, its raw attribute text and its
// children; text between tags is not read. Elements marked with ld="0" can drop their children
// from memory and read them back later, from the source stream or from a temporary file.
//
// All text is 8-bit: callers holding Unicode text encode it to UTF-8 before it enters an attribute.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "classlib/sysutils.h"
#include "classlib/variant.h"

// Raised by the reader for malformed or cut-off input.
ORVALIN_EXCEPTION(TrptInvalidXMLException, Exception);

// Attribute form of S: LF, CR, '"', '&', '<' and '>' become decimal references ("&#10;" ...);
// an "&quot;" already in S is written as "&#34;".
std::string XmlEscape(const std::string& S);
// The inverse: decimal references, &quot; &amp; &lt; &gt; &apos; in one pass. A reference whose number is
// not an integer raises EConvertError; one without its ';' is kept as it stands.
std::string XmlUnescape(const std::string& S);
// Integers as decimals, reals and dates in the locale's form, texts escaped, Booleans "1"/"0",
// everything else empty.
std::string VariantToXml(const Variant& V);
// Attribute text of the objects' XML writers: ` Name="Value"`, numbers, Booleans as 1 and 0.
inline std::string XmlAttr(const std::string& Name, const std::string& Value) {
  return " " + Name + "=\"" + Value + "\"";
}
std::string XmlNum(long double V);
inline std::string XmlBool(bool V) { return V ? "1" : "0"; }

class TrptXMLDocument;

class TrptXMLItem {
public:
  TrptXMLItem() = default;
  // Destroys the children and leaves the parent's list, so destroying a child directly is safe.
  ~TrptXMLItem();
  TrptXMLItem(const TrptXMLItem&) = delete;
  TrptXMLItem& operator=(const TrptXMLItem&) = delete;
  // Elements come from a pool of their own (a prepared report holds one for every printed object).
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size);

  // Destroys every child; an unloadable item becomes unloaded.
  void Clear();
  int Count() const { return int(FItems.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TrptXMLItem* Items(int Index) const;
  TrptXMLItem* Add();
  // Moves Item here (last place) from its former parent, if any.
  void AddItem(TrptXMLItem* Item);
  void InsertItem(int Index, TrptXMLItem* Item);
  // Index of the first child named Name (ignoring case), or -1.
  int Find(const std::string& Name) const;
  // That child, or a new one of that name appended.
  TrptXMLItem* FindItem(const std::string& Name);
  int IndexOf(const TrptXMLItem* Item) const;

  // Unescaped value of attribute Name (matched ignoring case, only at the start or after a blank).
  std::string Prop(const std::string& Name) const;
  // Replaces an existing attribute in its place, or appends a new one.
  void SetProp(const std::string& Name, const std::string& Value);

  TrptXMLItem* Parent() const { return FParent; }
  // Stream offset from which the item's subtree is read back; 40 bits are kept.
  int64_t FilePosition() const { return (int64_t(FPositionHigh) << 32) | int64_t(FPositionLow); }
  void SetFilePosition(int64_t Value) {
    FPositionHigh = uint8_t(uint64_t(Value) >> 32);
    FPositionLow = uint32_t(uint64_t(Value));
  }

  // Optional content between the tags; written, never read. Kept outside the element, since a
  // prepared report holds an element for every printed object and almost none has content.
  const std::string& Value() const;
  void SetValue(const std::string& AValue);

  std::string Name;
  std::string Text;  // attribute text as written: attributes separated by blanks, values escaped
  bool Loaded = true;
  bool Unloadable = false;

private:
  friend class TrptXMLDocument;
  uint8_t FPositionHigh = 0;
  // The unloaded subtree lies in the document's temporary file rather than in its source stream.
  bool FInTempFile = false;
  uint32_t FPositionLow = 0;
  // The children. Nearly every element of a prepared report has none or one (a printed band and
  // its object), which is held in place rather than in a block of its own.
  class TChildren {
  public:
    TChildren() = default;
    ~TChildren() {
      if (Many()) delete[] FMany;
    }
    TChildren(const TChildren&) = delete;
    TChildren& operator=(const TChildren&) = delete;

    size_t size() const { return FSize; }
    TrptXMLItem* const* begin() const { return Many() ? FMany : &FOne; }
    TrptXMLItem* const* end() const { return begin() + FSize; }
    TrptXMLItem* operator[](size_t Index) const { return begin()[Index]; }
    void insert(size_t Index, TrptXMLItem* Item);
    void push_back(TrptXMLItem* Item) { insert(FSize, Item); }
    // Takes out the last place holding Item (an element is listed once).
    void remove(const TrptXMLItem* Item);
    void swap(TChildren& Other) noexcept;

  private:
    union {
      TrptXMLItem* FOne = nullptr;
      TrptXMLItem** FMany;
    };
    uint32_t FSize = 0;
    uint8_t FCapacityLog = 0;  // room for 1 << FCapacityLog children
    bool Many() const { return FCapacityLog > 0; }
  };
  // The flag below sits in the children's spare bytes.
  [[no_unique_address]] TChildren FItems;
  bool FHasValue = false;
  TrptXMLItem* FParent = nullptr;
};

class TrptXMLDocument {
public:
  TrptXMLDocument();
  ~TrptXMLDocument();
  TrptXMLDocument(const TrptXMLDocument&) = delete;
  TrptXMLDocument& operator=(const TrptXMLDocument&) = delete;

  void Clear();
  // Reads the whole document from the stream's current position. Malformed or cut-off input
  // raises TrptInvalidXMLException; the elements read so far stay in Root.
  void LoadFromStream(TStream& Stream);
  // Reads the document keeping marked subtrees on the stream, which the document now owns.
  void LoadOnDemand(std::unique_ptr<TStream> Stream);
  void SaveToStream(TStream& Stream);
  // Reads back the subtree of an unloaded item.
  void LoadItem(TrptXMLItem* Item);
  // Moves the subtree of a loaded unloadable item out to the temporary file.
  void UnloadItem(TrptXMLItem* Item);
  void CreateTempFile();
  void DeleteTempFile();

  TrptXMLItem* Root() const { return FRoot.get(); }
  const std::string& TempFileName() const { return FTempFileName; }
  bool OwnsTempFile() const { return FTempFile != nullptr; }
  bool LegacyHeader() const { return FLegacyHeader; }

  bool IndentOutput = false;
  std::string TempFolder;

private:
  friend class TrptXMLWriter;
  void Load(TStream& Stream, bool OnDemand);
  // Where an unloaded item's subtree can be read from; null when nowhere.
  TStream* StreamOf(const TrptXMLItem* Item) const;

  std::unique_ptr<TrptXMLItem> FRoot;
  std::unique_ptr<TStream> FSourceStream;  // adopted by an on-demand load
  std::unique_ptr<TStream> FTempFile;
  std::string FTempFileName;
  bool FLegacyHeader = true;
};

// A stream written once and then read once from its start, such as the copy of a template a
// report keeps while it prepares. The data is kept deflated, in blocks of 64 KB, and each block
// goes back to the heap once reading has passed it, so a document read from the stream grows
// while the stream shrinks. Writing appends; once reading began, the stream reads on from where
// it stands only (a seek elsewhere is taken, and the next read there raises EStreamError).
class TrptSpoolStream : public TStream {
public:
  TrptSpoolStream();
  ~TrptSpoolStream() override;
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }

private:
  struct TZlib;
  void StartReading();
  std::unique_ptr<TZlib> FZ;
  std::vector<std::unique_ptr<char[]>> FBlocks;  // deflated data; null once read past
  int64_t FPacked = 0;                           // bytes of deflated data
  int64_t FSize = 0, FPosition = 0;
  int64_t FUnpacked = 0;  // bytes read out so far
  bool FReading = false;
};
