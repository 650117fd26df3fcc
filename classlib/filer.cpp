/*
 * Streams object properties as tagged binary: a length-prefixed name, a one-byte type tag, then
 * the value, with numbers stored low byte first. Reading looks each name up among the published
 * properties, following dotted paths into sub-objects, and falls back on the object's
 * DefineProperties. Writing emits published properties first and then calls the same
 * DefineProperties with the writer as its argument. The stream position is the only cursor, so a
 * read method must consume exactly one value or the next name is read from the wrong place.
 */
#include "classlib/filer.h"

#include <cmath>
#include <cstring>

#include "classlib/typinfo.h"
#include "platform/core/codepage.h"

namespace {
// Block lengths are stored as signed 32-bit numbers, so this is the largest one that can be
// written.
constexpr int32_t kMaxBlock = 0x7FFFFFFF;

// Being noreturn lets value-returning readers end in this call without a return statement.
[[noreturn]] void BadValue(const char* Wanted) {
  throw EReadError(std::string("Invalid property value: ") + Wanted + " expected");
}

bool IsAscii(const std::string& S) {
  for (char c : S)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// An 80-bit x87 extended real (64-bit mantissa with explicit integer bit) as a double.
double ExtendedToDouble(const uint8_t* B) {
  // The first eight bytes hold the mantissa, lowest byte first, so the loop starts at the highest.
  uint64_t mant = 0;
  for (int i = 7; i >= 0; --i) mant = (mant << 8) | B[i];
  int exp = ((B[9] & 0x7F) << 8) | B[8];
  bool neg = B[9] & 0x80;
  // The mantissa counts units of 2^-63, hence the extra 63 below: 1.0 has mantissa 2^63 and
  // exponent 16383, giving 2^63 * 2^-63.
  double v;
  // With the top exponent, the shift drops the explicit integer bit; a remaining fraction means
  // NaN, none means infinity.
  if (exp == 0 && mant == 0) v = 0;
  else if (exp == 0x7FFF) v = (mant << 1) ? NAN : INFINITY;
  else v = std::ldexp(double(mant), exp - 16383 - 63);
  return neg ? -v : v;
}
}  // namespace

// ---- reader ----
void TReader::DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc, bool) {
  // Once a name has matched, later definitions are ignored; a second match would read the next
  // property's bytes as this value.
  if (FFound || !ReadData || !SameText(Name, FPropName)) return;
  FFound = true;
  ReadData(this);
}

void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) {
  if (FFound || !ReadData || !SameText(Name, FPropName)) return;
  FFound = true;
  // The block is taken off the main stream first, so however much ReadData uses, the reader ends
  // up right behind the value.
  std::string bytes = ReadBinary();
  TMemoryStream m;
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), int32_t(bytes.size()));
  m.SetPosition(0);
  ReadData(m);
}

bool TReader::AtEnd() { return FStream.Position() >= FStream.Size(); }

TValueType TReader::ReadValue() {
  uint8_t b = 0;
  Read(&b, 1);
  // Rejects unknown tags before the byte is used as an enum value.
  if (b > uint8_t(TValueType::vaDouble)) throw EReadError("Invalid property value type " + std::to_string(b));
  return TValueType(b);
}

TValueType TReader::NextValue() {
  // The end of the stream looks like an end marker, so peeking there reads nothing.
  if (AtEnd()) return TValueType::vaNull;
  TValueType t = ReadValue();
  // Steps back over the tag so that the reader called next finds it again.
  FStream.Seek(-1, TSeekOrigin::soCurrent);
  return t;
}

void TReader::ReadListBegin() {
  if (ReadValue() != TValueType::vaList) BadValue("list");
}

void TReader::ReadListEnd() {
  if (ReadValue() != TValueType::vaNull) BadValue("end of list");
}

int32_t TReader::ReadLength() {
  uint8_t b[4];
  Read(b, 4);
  int32_t n = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  // Checked before anything is allocated: a length with its top bit set comes out negative, and
  // one beyond the remaining bytes is refused too.
  if (n < 0 || n > FStream.Size() - FStream.Position()) throw EReadError("Stream read error");
  return n;
}

std::string TReader::ReadText(int32_t Length) {
  std::string s(size_t(Length), '\0');
  if (Length) Read(s.data(), Length);
  return s;
}

int64_t TReader::ReadInt64() {
  TValueType t = ReadValue();
  // The tag decides the width in bytes; 0 marks a tag that is not an integer.
  int size = t == TValueType::vaInt8 ? 1 : t == TValueType::vaInt16 ? 2 : t == TValueType::vaInt32 ? 4
           : t == TValueType::vaInt64 ? 8 : 0;
  if (!size) BadValue("integer");
  uint8_t b[8];
  Read(b, size);
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[i];
  // The byte FE gives v = 0xFE; setting the bits from 8 upwards turns it into -2. Eight-byte
  // values are excluded because shifting by 64 is undefined.
  if (size < 8 && (b[size - 1] & 0x80)) v |= ~uint64_t(0) << (8 * size);  // sign extension
  return int64_t(v);
}

// A value that does not fit throws instead of wrapping round.
int32_t TReader::ReadInteger() {
  int64_t v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX) throw EReadError("Integer value out of range");
  return int32_t(v);
}

double TReader::ReadFloat() {
  // Whole numbers are accepted where a real is wanted. The peek leaves the tag in place, since
  // ReadInt64 reads it itself.
  switch (NextValue()) {
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64: return double(ReadInt64());
    default: break;
  }
  TValueType t = ReadValue();
  uint8_t b[10];
  switch (t) {
    case TValueType::vaSingle: {
      Read(b, 4);
      uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      float f;
      std::memcpy(&f, &u, 4);
      return f;
    }
    case TValueType::vaDouble:
    case TValueType::vaDate:
    case TValueType::vaCurrency: {
      Read(b, 8);
      uint64_t u = 0;
      for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
      // Currency is a whole number of ten-thousandths, so 12345 reads as 1.2345; the other two
      // tags hold the bits of a double.
      if (t == TValueType::vaCurrency) return double(int64_t(u)) / 10000.0;
      double d;
      std::memcpy(&d, &u, 8);
      return d;
    }
    case TValueType::vaExtended: Read(b, 10); return ExtendedToDouble(b);
    default: BadValue("real number");
  }
}

bool TReader::ReadBoolean() {
  TValueType t = ReadValue();
  if (t == TValueType::vaTrue) return true;
  if (t == TValueType::vaFalse) return false;
  BadValue("Boolean");
}

// Untagged short text with a one-byte length, at most 255 bytes. Property names, identifiers and
// set members use this form.
std::string TReader::ReadStr() {
  uint8_t n = 0;
  Read(&n, 1);
  return ReadText(n);
}

std::string TReader::ReadString() {
  switch (ReadValue()) {
    case TValueType::vaString: return ReadStr();
    case TValueType::vaLString:
    case TValueType::vaUTF8String: return ReadText(ReadLength());
    case TValueType::vaWString: {
      uint8_t b[4];
      Read(b, 4);
      uint32_t n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      // The count is in 16-bit units. Halving the bytes left, rather than doubling n, keeps the
      // comparison from overflowing: with 10 bytes left, n may be at most 5.
      if (n > uint64_t(FStream.Size() - FStream.Position()) / 2) throw EReadError("Stream read error");
      std::string raw = ReadText(int32_t(n * 2));
      std::u16string w(n, u'\0');
      for (uint32_t i = 0; i < n; ++i)
        w[i] = char16_t(static_cast<unsigned char>(raw[2 * i]) | static_cast<unsigned char>(raw[2 * i + 1]) << 8);
      return Utf16ToUtf8(w);
    }
    default: BadValue("text");
  }
}

std::string TReader::ReadIdent() {
  // False, True and nil have tags of their own and no text; returning their names lets callers
  // treat every identifier as a string.
  switch (ReadValue()) {
    case TValueType::vaIdent: return ReadStr();
    case TValueType::vaFalse: return "False";
    case TValueType::vaTrue: return "True";
    case TValueType::vaNil: return "nil";
    default: BadValue("identifier");
  }
}

std::string TReader::ReadBinary() {
  if (ReadValue() != TValueType::vaBinary) BadValue("binary data");
  return ReadText(ReadLength());
}

std::vector<std::string> TReader::ReadSet() {
  if (ReadValue() != TValueType::vaSet) BadValue("set");
  std::vector<std::string> out;
  // An empty name ends the set, so an empty set is just the tag and one zero byte.
  for (std::string s = ReadStr(); !s.empty(); s = ReadStr()) out.push_back(s);
  return out;
}

// Advances past one value of any supported type by parsing it and dropping the result; lists and
// collections recurse.
void TReader::SkipValue() {
  switch (ReadValue()) {
    case TValueType::vaNull:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil: return;
    case TValueType::vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      return;
    case TValueType::vaCollection:
      while (!EndOfList()) {
        // An item may be preceded by an order number, as in ReadCollection.
        if (NextValue() != TValueType::vaList) ReadInt64();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      return;
    default: break;
  }
  // The simple types have readers that expect the tag, so it is put back before one of them is
  // chosen.
  FStream.Seek(-1, TSeekOrigin::soCurrent);
  switch (NextValue()) {
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64: ReadInt64(); return;
    case TValueType::vaSingle:
    case TValueType::vaDouble:
    case TValueType::vaDate:
    case TValueType::vaCurrency:
    case TValueType::vaExtended: ReadFloat(); return;
    case TValueType::vaIdent: ReadIdent(); return;
    case TValueType::vaBinary: ReadBinary(); return;
    case TValueType::vaSet: ReadSet(); return;
    // Only text is left here; ReadString throws for any other tag.
    default: ReadString(); return;
  }
}

void TReader::ReadCollection(TCollection* Collection) {
  TValueType t = ReadValue();
  if (t != TValueType::vaCollection && t != TValueType::vaList) BadValue("collection");
  // EndUpdate must follow on both the normal and the throwing path, or the collection would stay
  // in its updating state.
  Collection->BeginUpdate();
  try {
    // The streamed items replace the existing ones rather than joining them.
    Collection->Clear();
    while (!EndOfList()) {
      if (NextValue() != TValueType::vaList) ReadInt64();  // an item's order number: items keep their place
      ReadListBegin();
      ReadProperties(Collection->Add());
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}

bool TReader::ReadDefinedProperty(TPersistent* Instance, const std::string& Name) {
  // Reading a defined property can lead back here for a nested object, so the outer name and flag
  // are restored afterwards, even on an exception.
  std::string savedName = FPropName;
  bool savedFound = FFound;
  FPropName = Name;
  FFound = false;
  try {
    Instance->DefineProperties(this);
  } catch (...) {
    FPropName = savedName;
    FFound = savedFound;
    throw;
  }
  // If still false, neither Define method has consumed the value, and the caller reports the name
  // as unknown.
  bool found = FFound;
  FPropName = savedName;
  FFound = savedFound;
  return found;
}

void TReader::ReadPublished(TObject* Instance, const TPropInfo* P) {
  switch (P->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
      SetPropValue(Instance, P, Variant(ReadInteger()));
      return;
    case TTypeKind::tkInt64: SetPropValue(Instance, P, Variant(ReadInt64())); return;
    case TTypeKind::tkFloat: SetPropValue(Instance, P, Variant(ReadFloat())); return;
    case TTypeKind::tkString: SetPropValue(Instance, P, Variant(ReadString())); return;
    case TTypeKind::tkEnumeration:
      if (P->IsBoolean) {
        SetPropValue(Instance, P, Variant(ReadBoolean()));
      } else {
        const TEnumInfo* e = P->EnumInfo();
        std::string ident = ReadIdent();
        // A negative ValueOf means that the enumeration has no such name.
        if (!e || e->ValueOf(ident) < 0) throw EReadError("Invalid property value " + ident + " for " + P->Name);
        SetPropValue(Instance, P, Variant(int32_t(e->ValueOf(ident))));
      }
      return;
    case TTypeKind::tkSet: {
      // Builds the set as text: members a and b become "[a,b]", and no members give "[]". The size
      // test omits the comma before the first.
      std::string text = "[";
      for (const std::string& m : ReadSet()) text += (text.size() > 1 ? "," : "") + m;
      SetPropValue(Instance, P, Variant(text + "]"));
      return;
    }
    case TTypeKind::tkVariant:
      // A variant has no fixed type, so the tag in the stream picks the reader.
      switch (NextValue()) {
        case TValueType::vaInt8:
        case TValueType::vaInt16:
        case TValueType::vaInt32:
        case TValueType::vaInt64: SetPropValue(Instance, P, Variant(ReadInt64())); return;
        case TValueType::vaSingle:
        case TValueType::vaDouble:
        case TValueType::vaExtended: SetPropValue(Instance, P, Variant(ReadFloat())); return;
        case TValueType::vaFalse:
        case TValueType::vaTrue: SetPropValue(Instance, P, Variant(ReadBoolean())); return;
        default: SetPropValue(Instance, P, Variant(ReadString())); return;
      }
    case TTypeKind::tkClass: {
      TObject* sub = P->GetObject ? P->GetObject(Instance) : nullptr;
      // A collection is filled in place and needs no setter; other class properties are references
      // stored as a component name.
      if (auto* coll = dynamic_cast<TCollection*>(sub)) {
        ReadCollection(coll);
        return;
      }
      std::string name = ReadIdent();
      if (!P->SetObject) throw EReadError("Property " + P->Name + " is read-only");
      if (name == "nil") {
        P->SetObject(Instance, nullptr);
        return;
      }
      // The root can be named as well as the components it finds. The lookup happens at once, so
      // the target must already exist.
      TComponent* c = FRoot && SameText(FRoot->Name(), name) ? FRoot : FRoot ? FRoot->FindComponent(name) : nullptr;
      if (!c) throw EReadError("Component " + name + " not found");
      P->SetObject(Instance, c);
      return;
    }
    default: throw EReadError("Property " + P->Name + " cannot be read");
  }
}

void TReader::ReadProperty(TPersistent* Instance) {
  std::string name = ReadStr();
  TObject* target = Instance;
  size_t start = 0;
  // Each part before a dot moves target one object deeper: for "Font.Size", target becomes the
  // Font object and "Size" remains for the lookup below.
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
    std::string part = name.substr(start, dot - start);
    TObject* sub = GetPropInfo(target, part) ? GetObjectProp(target, part) : nullptr;
    if (!sub) throw EReadError("Property " + name + " does not exist");
    target = sub;
    start = dot + 1;
  }
  std::string last = name.substr(start);
  // A published property takes precedence over a defined one of the same name.
  if (PPropInfo p = GetPropInfo(target, last)) {
    ReadPublished(target, p);
    return;
  }
  auto* pers = dynamic_cast<TPersistent*>(target);
  if (!pers || !ReadDefinedProperty(pers, last)) throw EReadError("Property " + name + " does not exist");
}

// Stops at the end marker without consuming it; ReadCollection reads it afterwards.
void TReader::ReadProperties(TPersistent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
}

// ---- writer ----
void TWriter::DefineProperty(const std::string& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
  // Without data not even the name is written, so reading leaves the property as it was.
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  // The length precedes the bytes, so the data is collected first. The size check also comes
  // before the name, so a refusal leaves no half-written property.
  TMemoryStream m;
  WriteData(m);
  if (m.Size() > kMaxBlock) throw EWriteError("Binary property " + Name + " is too large");
  WritePropName(Name);
  WriteBinary(m.Memory(), int32_t(m.Size()));
}

void TWriter::WriteValue(TValueType Value) {
  uint8_t b = uint8_t(Value);
  Write(&b, 1);
}

void TWriter::WriteLength(int32_t Value) {
  uint8_t b[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
  Write(b, 4);
}

// Picks the narrowest width that holds the value: 127 takes one byte, 128 two and 40000 four.
// ReadInt64 accepts them all.
void TWriter::WriteInteger(int64_t Value) {
  int size;
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    WriteValue(TValueType::vaInt8);
    size = 1;
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    WriteValue(TValueType::vaInt16);
    size = 2;
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(TValueType::vaInt32);
    size = 4;
  } else {
    WriteValue(TValueType::vaInt64);
    size = 8;
  }
  uint8_t b[8];
  // Going through unsigned yields the two's complement bytes, lowest first; -2 in one byte is FE.
  for (int i = 0; i < size; ++i) b[i] = uint8_t(uint64_t(Value) >> (8 * i));
  Write(b, size);
}

void TWriter::WriteFloat(double Value) {
  WriteValue(TValueType::vaDouble);
  uint64_t u;
  std::memcpy(&u, &Value, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
  Write(b, 8);
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteString(const std::string& Value) {
  if (Value.size() > size_t(kMaxBlock)) throw EWriteError("Text too long to stream");
  // Short ASCII text gets a one-byte length. Longer ASCII and any non-ASCII text get a four-byte
  // length, with a tag telling the two apart.
  if (IsAscii(Value) && Value.size() <= 255) {
    WriteValue(TValueType::vaString);
    WriteStr(Value);
    return;
  }
  WriteValue(IsAscii(Value) ? TValueType::vaLString : TValueType::vaUTF8String);
  WriteLength(int32_t(Value.size()));
  Write(Value.data(), int32_t(Value.size()));
}

// Counterpart of ReadIdent. The comparison ignores case, so "TRUE" is read back as "True".
void TWriter::WriteIdent(const std::string& Ident) {
  if (SameText(Ident, "False")) WriteValue(TValueType::vaFalse);
  else if (SameText(Ident, "True")) WriteValue(TValueType::vaTrue);
  else if (SameText(Ident, "nil")) WriteValue(TValueType::vaNil);
  else {
    WriteValue(TValueType::vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteStr(const std::string& Value) {
  // The length has to fit in the single byte that ReadStr expects.
  if (Value.size() > 255) throw EWriteError("Name too long to stream: " + Value.substr(0, 40));
  uint8_t n = uint8_t(Value.size());
  Write(&n, 1);
  if (n) Write(Value.data(), n);
}

void TWriter::WriteBinary(const void* Data, int32_t Count) {
  WriteValue(TValueType::vaBinary);
  WriteLength(Count);
  if (Count) Write(Data, Count);
}

void TWriter::WriteSet(const std::vector<std::string>& Members) {
  WriteValue(TValueType::vaSet);
  // Empty names are skipped because one would end the set early when read.
  for (const std::string& m : Members)
    if (!m.empty()) WriteStr(m);
  WriteStr("");
}

void TWriter::WriteCollection(TCollection* Collection) {
  WriteValue(TValueType::vaCollection);
  // Each item is a list of its properties, written without an order number, which the reader
  // treats as optional.
  for (int i = 0; i < Collection->Count(); ++i) {
    WriteListBegin();
    WriteProperties(Collection->Items(i));
    WriteListEnd();
  }
  WriteListEnd();
}

// Prefix is the dotted path to Instance, empty at the top level; the recursion below extends it,
// giving names such as "Font.Size".
void TWriter::WritePublished(TObject* Instance, const std::string& Prefix) {
  for (PPropInfo p : GetPropList(Instance)) {
    if (!p->StoredFlag || (p->StoredFn && !p->StoredFn(Instance))) continue;
    if (p->Kind == TTypeKind::tkMethod) continue;
    if (p->Kind == TTypeKind::tkClass) {
      TObject* sub = p->GetObject ? p->GetObject(Instance) : nullptr;
      if (!sub) continue;
      if (auto* coll = dynamic_cast<TCollection*>(sub)) {
        // An empty collection is left out, so reading does not clear items the target already
        // holds.
        if (coll->Count() == 0) continue;
        WritePropName(Prefix + p->Name);
        WriteCollection(coll);
      } else if (auto* comp = dynamic_cast<TComponent*>(sub)) {
        // A component is stored only as a reference by name, so it needs a name to write and a
        // setter to restore it.
        if (!p->SetObject || comp->Name().empty()) continue;
        WritePropName(Prefix + p->Name);
        WriteIdent(comp->Name());
      } else {
        // Any other sub-object has no value of its own; its properties are written flat under a
        // longer prefix.
        WritePublished(sub, Prefix + p->Name + ".");
        if (auto* pers = dynamic_cast<TPersistent*>(sub)) {
          // a sub-object's own defined properties carry its dotted path
          TMemoryStream m;
          // DefineProperties supplies bare names, so its output goes to a side stream first and is
          // then copied with the path added.
          TWriter inner(m);
          inner.SetRoot(FRoot);
          inner.WriteDefinedProperties(pers);
          m.SetPosition(0);
          TReader r(m);
          while (!r.AtEnd()) {
            std::string name = r.ReadStr();
            // The value starts right after the name, and SkipValue finds where it ends. Its bytes
            // are copied unchanged, so "Data" inside "Glyph" becomes "Glyph.Data" with the same
            // value.
            int64_t from = m.Position();
            r.SkipValue();
            WritePropName(Prefix + p->Name + "." + name);
            Write(m.Memory() + from, int32_t(m.Position() - from));
          }
        }
      }
      continue;
    }
    if (!p->Get || !p->Writable() || !p->IsStored(Instance)) continue;
    Variant v = GetPropValue(Instance, p, true);
    WritePropName(Prefix + p->Name);
    switch (p->Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkChar:
      case TTypeKind::tkInt64: WriteInteger(v.AsInt64()); break;
      case TTypeKind::tkFloat: WriteFloat(v.AsDouble()); break;
      case TTypeKind::tkEnumeration:
        if (p->IsBoolean) WriteBoolean(v.AsBoolean());
        else WriteIdent(v.AsString());
        break;
      case TTypeKind::tkSet: {
        std::string s = v.AsString();
        std::vector<std::string> members;
        std::string cur;
        // Splits the set text at commas and drops brackets and spaces: "[a, b]" gives a and b,
        // while "[]" leaves cur empty and adds nothing.
        for (char c : s) {
          if (c == '[' || c == ']' || c == ' ') continue;
          if (c == ',') {
            members.push_back(cur);
            cur.clear();
          } else {
            cur += c;
          }
        }
        if (!cur.empty()) members.push_back(cur);
        WriteSet(members);
        break;
      }
      case TTypeKind::tkVariant:
        // Tested from narrow to broad, so a Boolean keeps its own tag and a whole number is not
        // written as a real.
        if (v.Type() == varBoolean) WriteBoolean(v.AsBoolean());
        else if (v.IsOrdinal()) WriteInteger(v.AsInt64());
        else if (v.IsNumeric()) WriteFloat(v.AsDouble());
        else WriteString(v.AsString());
        break;
      default: WriteString(v.AsString()); break;
    }
  }
}

// Writes no list markers; a caller that needs them adds them, as WriteCollection does for each
// item.
void TWriter::WriteProperties(TPersistent* Instance) {
  WritePublished(Instance, "");
  WriteDefinedProperties(Instance);
}

void TWriter::WriteDefinedProperties(TPersistent* Instance) { Instance->DefineProperties(this); }
