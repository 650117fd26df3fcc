// Filer objects: the binary value format byte for byte, defined and binary properties through
// the reader and writer, collections, and what malformed data does.
#include <gtest/gtest.h>

#include <cmath>

#include "classlib/filer.h"
#include "classlib/typinfo.h"

namespace {

// Takes the whole stream from its memory, so the current position doesn't matter.
std::string Bytes(TMemoryStream& S) { return std::string(reinterpret_cast<const char*>(S.Memory()), size_t(S.Size())); }

std::string Hex(const std::string& S) {
  std::string out;
  // The unsigned type matters: a negative char would be widened to an int, and 0x80 would print as
  // FFFFFF80 instead of 80.
  for (unsigned char c : S) {
    // Room for two digits, the blank and the terminating zero.
    char b[4];
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(FilerTest, ValuesHaveTheirTypeByteAndLittleEndianData) {
  struct TCase {
    const char* Name;
    std::function<void(TWriter&)> Write;
    const char* Expected;
  };
  // The first byte is the type, and integers take the narrowest form that holds them: -128 fits
  // one byte, 128 needs two, -32769 needs four. ASCII text has a one-byte length here, while other
  // text has a four-byte length that counts bytes, so the single letter Я is stored with length 2.
  const TCase cases[] = {
      {"int8", [](TWriter& W) { W.WriteInteger(-128); }, "02 80"},
      {"int16", [](TWriter& W) { W.WriteInteger(128); }, "03 80 00"},
      {"int32", [](TWriter& W) { W.WriteInteger(-32769); }, "04 FF 7F FF FF"},
      {"int64", [](TWriter& W) { W.WriteInteger(int64_t(1) << 32); }, "13 00 00 00 00 01 00 00 00"},
      {"double", [](TWriter& W) { W.WriteFloat(1.5); }, "15 00 00 00 00 00 00 F8 3F"},
      {"short ASCII", [](TWriter& W) { W.WriteString("ab"); }, "06 02 61 62"},
      {"UTF-8", [](TWriter& W) { W.WriteString("Я"); }, "14 02 00 00 00 D0 AF"},
      {"Booleans and nil", [](TWriter& W) { W.WriteBoolean(true); W.WriteBoolean(false); W.WriteIdent("nil"); }, "09 08 0D"},
      {"ident", [](TWriter& W) { W.WriteIdent("clRed"); }, "07 05 63 6C 52 65 64"},
      {"binary", [](TWriter& W) { W.WriteBinary("\x00\xFF", 2); }, "0A 02 00 00 00 00 FF"},
      {"set", [](TWriter& W) { W.WriteSet({"a", "bc"}); }, "0B 01 61 02 62 63 00"},
      {"list", [](TWriter& W) { W.WriteListBegin(); W.WriteInteger(1); W.WriteListEnd(); }, "01 02 01 00"},
  };
  for (const TCase& c : cases) {
    TMemoryStream s;
    TWriter w(s);
    c.Write(w);
    EXPECT_EQ(Hex(Bytes(s)), c.Expected) << c.Name;
  }
}

TEST(FilerTest, ReaderTakesWhatTheWriterWrote) {
  TMemoryStream s;
  {
    // The writer's scope ends before the stream is rewound, so its destructor has run by the time
    // the reader starts.
    TWriter w(s);
    w.WriteInteger(INT32_MIN);
    w.WriteInteger(INT64_C(-5000000000));
    w.WriteFloat(-0.1);
    // 300 characters don't fit a one-byte length, so this text takes the long string type that
    // NextValue checks for below.
    w.WriteString(std::string(300, 'x'));  // a long ASCII text
    w.WriteString("Орвалин");
    w.WriteBoolean(true);
    w.WriteSet({"fsBold"});
    w.WriteBinary("\x01\x02\x03", 3);
    w.WriteListBegin();
    w.WriteString("a");
    w.WriteListEnd();
  }
  s.SetPosition(0);
  TReader r(s);
  EXPECT_EQ(r.ReadInteger(), INT32_MIN);
  EXPECT_EQ(r.ReadInt64(), INT64_C(-5000000000));
  // Exact comparison is right here: the double is stored bit for bit and not through decimal text.
  EXPECT_EQ(r.ReadFloat(), -0.1);
  // NextValue only looks at the type byte. The ReadString after it still gets the complete value.
  EXPECT_EQ(r.NextValue(), TValueType::vaLString);
  EXPECT_EQ(r.ReadString(), std::string(300, 'x'));
  EXPECT_EQ(r.ReadString(), "Орвалин");
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadSet(), std::vector<std::string>{"fsBold"});
  EXPECT_EQ(r.ReadBinary(), "\x01\x02\x03");
  r.ReadListBegin();
  // EndOfList looks ahead without consuming the end mark, so ReadListEnd must still be called to
  // step over it.
  EXPECT_FALSE(r.EndOfList());
  EXPECT_EQ(r.ReadString(), "a");
  EXPECT_TRUE(r.EndOfList());
  r.ReadListEnd();
  EXPECT_TRUE(r.AtEnd());
}

TEST(FilerTest, ForeignRealsAndWideTextsRead) {
  // 1.5 as a 10-byte extended real, -2.25 as a single, 12.3456 as currency, "Яa" as UTF-16
  const std::string data = std::string("\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 11) +
                           std::string("\x0F\x00\x00\x10\xC0", 5) +
                           std::string("\x10\x40\xE2\x01\x00\x00\x00\x00\x00", 9) +
                           std::string("\x12\x02\x00\x00\x00\x2F\x04\x61\x00", 9);
  // The lengths given above are needed because the literals contain zero bytes. Currency is an
  // integer scaled by 10000: 40 E2 01 00 is 123456, which reads as 12.3456. The wide text's length
  // counts UTF-16 units, so 2 stands for four bytes of data.
  TMemoryStream s;
  s.WriteBuffer(data.data(), int32_t(data.size()));
  s.SetPosition(0);
  TReader r(s);
  EXPECT_EQ(r.ReadFloat(), 1.5);
  EXPECT_EQ(r.ReadFloat(), -2.25);
  EXPECT_DOUBLE_EQ(r.ReadFloat(), 12.3456);
  EXPECT_EQ(r.ReadString(), "Яa");
}

TEST(FilerTest, MalformedDataRaisesAReadError) {
  struct TCase {
    const char* Name;
    std::string Data;
    std::function<void(TReader&)> Read;
  };
  // Each entry breaks one rule. The binary block claims 65535 bytes where one follows, the
  // negative length is -1, and the int64 holds 2 to the power 32, which ReadInteger must refuse
  // and not cut down to 0.
  const TCase cases[] = {
      {"truncated integer", std::string("\x04\x01\x02", 3), [](TReader& R) { R.ReadInteger(); }},
      {"length beyond the end", std::string("\x0A\xFF\xFF\x00\x00\x01", 6), [](TReader& R) { R.ReadBinary(); }},
      {"negative length", std::string("\x0C\xFF\xFF\xFF\xFF", 5), [](TReader& R) { R.ReadString(); }},
      {"wrong type", std::string("\x06\x01\x61", 3), [](TReader& R) { R.ReadInteger(); }},
      {"unknown type byte", std::string("\x63", 1), [](TReader& R) { R.SkipValue(); }},
      {"int64 into 32 bits", std::string("\x13\x00\x00\x00\x00\x01\x00\x00\x00", 9), [](TReader& R) { R.ReadInteger(); }},
      {"empty stream", std::string(), [](TReader& R) { R.ReadBoolean(); }},
  };
  for (const TCase& c : cases) {
    TMemoryStream s;
    // The empty case writes nothing, so the reader meets the end of the stream at its first byte.
    if (!c.Data.empty()) s.WriteBuffer(c.Data.data(), int32_t(c.Data.size()));
    s.SetPosition(0);
    TReader r(s);
    EXPECT_THROW(c.Read(r), EReadError) << c.Name;
  }
}

// A series-like object: a text, a list of names and a binary block, each stored only when it
// has something to store.
class TSeriesLike : public TPersistent {
 public:
  std::string Identifier;
  std::vector<std::string> Sources;
  std::string Data;
  int Width = 0;
  // One method serves both directions: a reader calls the first function of a property, a writer
  // the second. The last argument tells whether there is anything to write. It does not hold back
  // reading, since an empty object, for which it is false, is still filled from a stream.
  void DefineProperties(TFiler* Filer) override {
    TPersistent::DefineProperties(Filer);
    Filer->DefineProperty("Identifier", [this](TReader* R) { Identifier = R->ReadString(); },
                          [this](TWriter* W) { W->WriteString(Identifier); }, !Identifier.empty());
    Filer->DefineProperty(
        "DataSources",
        [this](TReader* R) {
          // Reading replaces the list; without this the names would be added to those already
          // held.
          Sources.clear();
          R->ReadListBegin();
          while (!R->EndOfList()) Sources.push_back(R->ReadString());
          R->ReadListEnd();
        },
        [this](TWriter* W) {
          // The begin and end marks must match the reading function above, which relies on the end
          // mark to stop its loop.
          W->WriteListBegin();
          for (const std::string& s : Sources) W->WriteString(s);
          W->WriteListEnd();
        },
        Sources.size() > 1);
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream& S) {
          // The stream handed in holds just this block, so its size is the length of the data. The
          // string must be sized first because ReadBuffer copies into existing storage.
          Data.assign(size_t(S.Size()), '\0');
          if (!Data.empty()) S.ReadBuffer(Data.data(), int32_t(Data.size()));
        },
        [this](TStream& S) { S.WriteBuffer(Data.data(), int32_t(Data.size())); }, !Data.empty());
  }
};

class TItemLike : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  int Width = 0;
  std::string ImgData;
  // The last argument is true, so ImgData is written even when empty. The reading side must
  // therefore accept a block of size zero, which it does by skipping ReadBuffer.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineBinaryProperty(
        "ImgData",
        [this](TStream& S) {
          ImgData.assign(size_t(S.Size()), '\0');
          if (!ImgData.empty()) S.ReadBuffer(ImgData.data(), int32_t(ImgData.size()));
        },
        [this](TStream& S) { S.WriteBuffer(ImgData.data(), int32_t(ImgData.size())); }, true);
  }
};

void RegisterFilerClasses() {
  // Several tests need these classes and may run in any order or alone, so each calls this
  // function and the flag keeps the registration to one per process.
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TSeriesLike, TPersistent>("TSeriesLike").Field("Width", &TSeriesLike::Width).Default(0);
  DefineClass<TItemLike, TCollectionItem>("TItemLike").Field("Width", &TItemLike::Width).Default(0);
}

TEST(FilerTest, DefinedPropertiesRoundTripAndSkipWhatHasNoData) {
  RegisterFilerClasses();
  TSeriesLike a;
  a.Identifier = "Высота";
  a.Sources = {"Src1", "Src2"};
  // Data gets every byte value from 0 to 255, so a zero byte taken as an end or any text
  // conversion would show up in the comparison.
  for (int i = 0; i < 256; ++i) a.Data += char(i);
  a.Width = 7;
  TMemoryStream s;
  TWriter(s).WriteProperties(&a);
  s.SetPosition(0);
  TSeriesLike b;
  TReader(s).ReadProperties(&b);
  EXPECT_EQ(b.Width, 7);
  EXPECT_EQ(b.Identifier, a.Identifier);
  EXPECT_EQ(b.Sources, a.Sources);
  EXPECT_EQ(b.Data, a.Data);

  // nothing to store: only the one source is not written, nor the empty text and data
  TSeriesLike c;
  // One name does not pass the size() > 1 condition, so DataSources is left out just like the
  // empty text and data.
  c.Sources = {"Only"};
  TMemoryStream e;
  // Writes only what DefineProperties declares. A size of zero also shows that no end mark is
  // added.
  TWriter(e).WriteDefinedProperties(&c);
  EXPECT_EQ(e.Size(), 0);

  // an unknown name is an error, not a silent skip
  TMemoryStream u;
  {
    TWriter w(u);
    // A well-formed value follows the name, so it is the name itself that the reader refuses.
    w.WritePropName("Nonsense");
    w.WriteInteger(1);
  }
  u.SetPosition(0);
  EXPECT_THROW(TReader(u).ReadProperties(&b), EReadError);
}

TEST(FilerTest, CollectionsCarryPublishedAndBinaryItemProperties) {
  RegisterFilerClasses();
  TCollection a(TCollection::ItemsOf<TItemLike>());
  auto* i1 = static_cast<TItemLike*>(a.Add());
  i1->Width = 3;
  // The explicit length of 6 keeps the zero byte and the byte after it; a plain literal would stop
  // after "PNG".
  i1->ImgData = std::string("\x89PNG\0\1", 6);
  static_cast<TItemLike*>(a.Add())->Width = 4;
  TMemoryStream s;
  TWriter(s).WriteCollection(&a);
  s.SetPosition(0);
  TCollection b(TCollection::ItemsOf<TItemLike>());
  // Three items stand in b beforehand while the stream holds two. The count of 2 afterwards shows
  // that reading replaces the items and does not add to them.
  b.Add();
  b.Add();
  b.Add();
  TReader(s).ReadCollection(&b);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(static_cast<TItemLike*>(b.Items(0))->Width, 3);
  EXPECT_EQ(static_cast<TItemLike*>(b.Items(0))->ImgData, i1->ImgData);
  EXPECT_EQ(static_cast<TItemLike*>(b.Items(1))->Width, 4);
  EXPECT_EQ(static_cast<TItemLike*>(b.Items(1))->ImgData, "");
  // A second reader on the same stream finds nothing left, so ReadCollection has consumed the
  // collection's end mark too.
  EXPECT_TRUE(TReader(s).AtEnd());
}

}  // namespace
