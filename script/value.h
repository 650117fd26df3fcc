#pragma once
// TscValue: the value every script item holds, with the variant semantics scripts expect
// (Null and Unassigned, mixed integer/float arithmetic, text <-> number conversion,
// variant arrays, object references). Scalars copy without touching the heap.
#include <cstdint>
#include <string>
#include <vector>

// Identity of a host class as scripts see it: a name and the ancestor.
struct TscClassRef {
  std::string Name;
  const TscClassRef* Parent = nullptr;
  bool InheritsFrom(const TscClassRef* Other) const {
    for (const TscClassRef* C = this; C; C = C->Parent)
      if (C == Other) return true;
    return false;
  }
};

enum class TscValueType : uint8_t { Empty, Null, Boolean, Integer, Int64, Double, Date, String, Array, Object };

class TscValue;

struct TscArrayData {
  int Refs = 1;
  std::vector<int32_t> Low, High;  // per dimension
  std::vector<TscValue> Items;     // row-major, last dimension fastest
  size_t Offset(const int32_t* Index, size_t Count) const;
};

class TscValue {
public:
  TscValue() noexcept : FType(TscValueType::Empty), FInt64(0) {}
  TscValue(bool B) noexcept : FType(TscValueType::Boolean), FInt64(0) { FBool = B; }
  TscValue(int32_t I) noexcept : FType(TscValueType::Integer), FInt64(0) { FInt = I; }
  TscValue(int64_t I) noexcept : FType(TscValueType::Int64), FInt64(I) {}
  TscValue(double D) noexcept : FType(TscValueType::Double), FDouble(D) {}
  TscValue(const std::string& S);
  TscValue(std::string&& S);
  TscValue(const char* S) : TscValue(std::string(S)) {}
  TscValue(const TscValue& O) noexcept : FType(O.FType), FObjCls(O.FObjCls) {
    FInt64 = O.FInt64;
    if (FType >= TscValueType::String) AddRef();
  }
  TscValue(TscValue&& O) noexcept : FType(O.FType), FObjCls(O.FObjCls) {
    FInt64 = O.FInt64;
    O.FType = TscValueType::Empty;
  }
  ~TscValue() {
    if (FType >= TscValueType::String) Release();
  }
  TscValue& operator=(const TscValue& O) noexcept {
    if (this != &O) {
      if (O.FType >= TscValueType::String) O.AddRef();
      if (FType >= TscValueType::String) Release();
      FType = O.FType;
      FInt64 = O.FInt64;
      FObjCls = O.FObjCls;
    }
    return *this;
  }
  TscValue& operator=(TscValue&& O) noexcept {
    if (this != &O) {
      if (FType >= TscValueType::String) Release();
      FType = O.FType;
      FInt64 = O.FInt64;
      FObjCls = O.FObjCls;
      O.FType = TscValueType::Empty;
    }
    return *this;
  }

  static TscValue Null() {
    TscValue V;
    V.FType = TscValueType::Null;
    return V;
  }
  static TscValue Date(double D) {
    TscValue V(D);
    V.FType = TscValueType::Date;
    return V;
  }
  static TscValue Object(void* Ptr, const TscClassRef* Class);
  // A variant array with the given (low, high) bounds per dimension; elements Empty.
  static TscValue Array(const std::vector<int32_t>& Low, const std::vector<int32_t>& High);

  TscValueType Type() const { return FType; }
  bool IsNull() const { return FType == TscValueType::Null; }
  bool IsEmpty() const { return FType == TscValueType::Empty; }
  bool IsString() const { return FType == TscValueType::String; }
  bool IsArray() const { return FType == TscValueType::Array; }
  bool IsObject() const { return FType == TscValueType::Object; }
  bool IsNumeric() const {
    return FType == TscValueType::Integer || FType == TscValueType::Int64 || FType == TscValueType::Double ||
           FType == TscValueType::Date;
  }
  // The platform's variant type code (varInteger 3, varDouble 5, varString 256 ...).
  int VarType() const;
  const char* TypeName() const;

  // Raw access for fast paths; valid only for the matching type.
  int32_t RawInt() const { return FInt; }
  int64_t RawInt64() const { return FInt64; }
  double RawDouble() const { return FDouble; }
  bool RawBool() const { return FBool; }
  const std::string& RawString() const;

  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  std::string AsString() const;
  void* AsObject() const;  // nil for 0 and Null
  const TscClassRef* ObjectClass() const { return FType == TscValueType::Object ? FObjCls : nullptr; }

  // Arrays. Writes copy the array first when it is shared (values behave as copies).
  int ArrayDimCount() const;
  int32_t ArrayLowBound(int Dim) const;   // Dim from 1
  int32_t ArrayHighBound(int Dim) const;  // Dim from 1
  const TscValue& ArrayGet(const int32_t* Index, size_t Count) const;
  TscValue& ArrayRef(const int32_t* Index, size_t Count);  // unshares first
  void ArrayRedim(int32_t NewHigh);                        // last... first dimension only
  const TscArrayData* ArrayData() const { return FType == TscValueType::Array ? FArr : nullptr; }

  [[noreturn]] void ConvertError(const char* Target) const;

private:
  void AddRef() const;
  void Release();

  struct TStringData {
    int Refs;
    std::string S;
  };

  TscValueType FType;
  union {
    bool FBool;
    int32_t FInt;
    int64_t FInt64;
    double FDouble;
    TStringData* FStr;
    TscArrayData* FArr;
    void* FObj;
  };
  const TscClassRef* FObjCls = nullptr;
};

// Variant operators. Each raises EVariantError for values that do not convert.
TscValue ScAdd(const TscValue& L, const TscValue& R);
TscValue ScSub(const TscValue& L, const TscValue& R);
TscValue ScMul(const TscValue& L, const TscValue& R);
TscValue ScDivFloat(const TscValue& L, const TscValue& R);
TscValue ScIntDiv(const TscValue& L, const TscValue& R);
TscValue ScMod(const TscValue& L, const TscValue& R);
TscValue ScAnd(const TscValue& L, const TscValue& R);
TscValue ScOr(const TscValue& L, const TscValue& R);
TscValue ScXor(const TscValue& L, const TscValue& R);
TscValue ScShl(const TscValue& L, const TscValue& R);
TscValue ScShr(const TscValue& L, const TscValue& R);
TscValue ScNeg(const TscValue& V);
TscValue ScNot(const TscValue& V);
// -1, 0, 1; Null sorts before everything and equals only Null.
int ScCompare(const TscValue& L, const TscValue& R);
bool ScEquals(const TscValue& L, const TscValue& R);

// Text helpers counting UTF-8 code points.
size_t Utf8Length(const std::string& S);
// Byte offset of code point Index (0-based); S.size() when past the end.
size_t Utf8Offset(const std::string& S, size_t Index);
std::string FloatToText(double D);
// Text -> number as the conversions expect: integer (decimal or $hex) or float.
bool TextToNumber(const std::string& S, TscValue& Out);
