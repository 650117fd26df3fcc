#pragma once
// Filer objects: the binary value format in which objects stream what their published
// properties cannot say (DefineProperties), and the reader and writer that speak it.
//
// A value is a type byte followed by its data, multi-byte numbers little-endian:
//   integers    vaInt8/vaInt16/vaInt32/vaInt64 (the smallest that holds the value)
//   reals       vaDouble (8 bytes); vaSingle, vaExtended (10-byte x87), vaCurrency and vaDate read too
//   texts       vaString (length byte, bytes), vaLString and vaUTF8String (32-bit length, bytes),
//               vaWString (32-bit count, UTF-16 code units)
//   vaIdent (short text), vaFalse, vaTrue, vaNil
//   vaBinary    32-bit length, bytes
//   vaSet       short texts (the member names), an empty one ends it
//   vaList      values up to vaNull
//   vaCollection  items up to vaNull; each item is vaList, property name/value pairs, vaNull
// Property names are short texts (a length byte and the bytes); a property is its name followed
// by its value. The layout format of the program's windows shows these values as text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/collection.h"
#include "classlib/persistent.h"
#include "classlib/streams.h"

enum class TValueType : uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary,
  vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64,
  vaUTF8String, vaDouble
};

class TReader;
class TWriter;

class TFiler {
public:
  using TReaderProc = std::function<void(TReader* Reader)>;
  using TWriterProc = std::function<void(TWriter* Writer)>;
  using TStreamProc = std::function<void(TStream& Stream)>;

  explicit TFiler(TStream& Stream) : FStream(Stream) {}
  virtual ~TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;

  // A property read and written with the reader's and writer's value calls. HasData tells the
  // writer whether there is anything to store; a reader ignores it.
  virtual void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) = 0;
  // A property that is a block of bytes: WriteData fills the stream it is given, ReadData gets a
  // stream holding exactly the stored bytes, positioned at their start.
  virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;

  // The component whose owned components references are resolved against (the form).
  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* Value) { FRoot = Value; }
  TStream& Stream() { return FStream; }

protected:
  TStream& FStream;
  TComponent* FRoot = nullptr;
};

class TReader : public TFiler {
public:
  using TFiler::TFiler;

  // Reads the property being read when Name is its name (case-insensitive).
  void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

  // Every read raises EReadError when the stream ends early or the value has another type.
  TValueType ReadValue();
  // The type of the next value, not consumed; vaNull at the end of the stream.
  TValueType NextValue();
  bool EndOfList() { return NextValue() == TValueType::vaNull; }
  bool AtEnd();
  void ReadListBegin();
  void ReadListEnd();
  int32_t ReadInteger();  // any integer value that fits 32 bits
  int64_t ReadInt64();
  double ReadFloat();     // reals and integers
  bool ReadBoolean();
  // Texts of every kind, as UTF-8. 8-bit texts are the system's ANSI text, which is UTF-8 here.
  std::string ReadString();
  std::string ReadIdent();  // an identifier, False, True or nil
  std::string ReadStr();    // a short text without a type byte (a property name)
  // The bytes of a vaBinary value.
  std::string ReadBinary();
  // Member names of a vaSet value.
  std::vector<std::string> ReadSet();
  // Replaces the items of Collection with those stored (a vaCollection, or a vaList of items).
  void ReadCollection(TCollection* Collection);
  void SkipValue();
  void Read(void* Buffer, int32_t Count) { FStream.ReadBuffer(Buffer, Count); }

  // Reads the value at the current position as Instance's defined property Name. False (the
  // value left unread) when Instance defines no such property.
  bool ReadDefinedProperty(TPersistent* Instance, const std::string& Name);
  // Reads one property: its name, then its value into the published or defined property of
  // that (dotted) name. EReadError for a name Instance does not know.
  void ReadProperty(TPersistent* Instance);
  // Reads properties until the end of a list (the vaNull is left) or of the stream.
  void ReadProperties(TPersistent* Instance);

private:
  void ReadPublished(TObject* Instance, const struct TPropInfo* Prop);
  std::string ReadText(int32_t Length);
  int32_t ReadLength();

  std::string FPropName;
  bool FFound = false;
};

class TWriter : public TFiler {
public:
  using TFiler::TFiler;

  // Write Name and the value when HasData.
  void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(TValueType::vaList); }
  void WriteListEnd() { WriteValue(TValueType::vaNull); }
  void WriteInteger(int64_t Value);  // the smallest integer type that holds it
  void WriteFloat(double Value);
  void WriteBoolean(bool Value);
  // ASCII text as vaString/vaLString, other text as vaUTF8String.
  void WriteString(const std::string& Value);
  void WriteIdent(const std::string& Ident);  // False, True and nil get their own types
  void WriteStr(const std::string& Value);    // a short text without a type byte; at most 255 bytes
  void WritePropName(const std::string& Name) { WriteStr(Name); }
  void WriteBinary(const void* Data, int32_t Count);
  void WriteSet(const std::vector<std::string>& Members);
  void WriteCollection(TCollection* Collection);
  void Write(const void* Buffer, int32_t Count) { FStream.WriteBuffer(Buffer, Count); }

  // Stored published properties (not equal to their defaults), then the defined ones.
  void WriteProperties(TPersistent* Instance);
  // Only the properties Instance defines in DefineProperties.
  void WriteDefinedProperties(TPersistent* Instance);

private:
  void WritePublished(TObject* Instance, const std::string& Prefix);
  void WriteLength(int32_t Value);
};
