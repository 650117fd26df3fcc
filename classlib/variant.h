#pragma once
// Variant: a 16-byte tagged value with the class library's conversion, arithmetic and comparison
// rules. Numbers and Booleans are stored inline and never allocate; strings and arrays are shared
// immutable (copy-on-write) blocks held by one pointer. The int/double fast paths of the
// arithmetic operators are inline; everything else goes to VarBinaryOp.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/system.h"

using TVarType = uint16_t;
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
// Our own kind: a reference to a TObject (not owned).
constexpr TVarType varObject = 0x0049;
constexpr TVarType varString = 0x0100;
constexpr TVarType varUString = 0x0102;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

enum class TVarOp { opAdd, opSubtract, opMultiply, opDivide, opIntDivide, opModulus, opShiftLeft,
                    opShiftRight, opAnd, opOr, opXor };
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant;
namespace variant_detail {
struct TStrBlock {
  std::atomic<int32_t> Refs{1};
  std::string S;
};
struct TArrBlock;
void Release(TVarType Type, void* Block) noexcept;
void AddRef(TVarType Type, void* Block) noexcept;
}  // namespace variant_detail

class Variant {
public:
  constexpr Variant() noexcept : FType(varEmpty), FV{.L = 0} {}
  Variant(bool B) noexcept : FType(varBoolean) { FV.L = 0; FV.B = B; }
  Variant(int32_t I) noexcept : FType(varInteger) { FV.L = 0; FV.I = I; }
  Variant(int64_t L) noexcept : FType(varInt64) { FV.L = L; }
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, int32_t> && !std::same_as<T, int64_t>)
  Variant(T V) noexcept {
    if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
      FType = varInteger; FV.L = 0; FV.I = int32_t(V);
    } else {
      FType = varInt64; FV.L = int64_t(V);
    }
  }
  Variant(double D) noexcept : FType(varDouble) { FV.D = D; }
  Variant(float D) noexcept : FType(varDouble) { FV.D = D; }
  Variant(long double D) noexcept : FType(varDouble) { FV.D = double(D); }
  Variant(const char* S);
  Variant(std::string_view S);
  Variant(const std::string& S) : Variant(std::string_view(S)) {}
  Variant(std::string&& S);
  Variant(TObject* O) noexcept : FType(varObject) { FV.O = O; }

  Variant(const Variant& O) noexcept : FType(O.FType), FV(O.FV) {
    if (FType >= varString) variant_detail::AddRef(FType, FV.P);
  }
  Variant(Variant&& O) noexcept : FType(O.FType), FV(O.FV) { O.FType = varEmpty; }
  ~Variant() {
    if (FType >= varString) variant_detail::Release(FType, FV.P);
  }
  Variant& operator=(const Variant& O) noexcept {
    if (O.FType >= varString) variant_detail::AddRef(O.FType, O.FV.P);
    if (FType >= varString) variant_detail::Release(FType, FV.P);
    FType = O.FType;
    FV = O.FV;
    return *this;
  }
  Variant& operator=(Variant&& O) noexcept {
    if (this != &O) {
      if (FType >= varString) variant_detail::Release(FType, FV.P);
      FType = O.FType;
      FV = O.FV;
      O.FType = varEmpty;
    }
    return *this;
  }

  struct TNullTag {};
  constexpr explicit Variant(TNullTag) noexcept : FType(varNull), FV{.L = 0} {}
  static Variant MakeNull() noexcept { return Variant(TNullTag{}); }
  static Variant FromDate(double D) noexcept { Variant V(D); V.FType = varDate; return V; }

  TVarType Type() const noexcept { return FType; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsString() const noexcept { return FType == varString; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }
  // Ordinals (Booleans included, as the class library counts them) and reals; dates are not numeric.
  bool IsNumeric() const noexcept {
    return FType == varInteger || FType == varInt64 || FType == varDouble || FType == varBoolean;
  }
  bool IsOrdinal() const noexcept { return FType == varInteger || FType == varInt64 || FType == varBoolean; }

  // Direct access for callers that checked Type() first.
  int32_t RawInt() const noexcept { return FV.I; }
  int64_t RawInt64() const noexcept { return FV.L; }
  double RawDouble() const noexcept { return FV.D; }
  bool RawBool() const noexcept { return FV.B; }
  TObject* RawObject() const noexcept { return FV.O; }
  const std::string& RawString() const noexcept { return static_cast<variant_detail::TStrBlock*>(FV.P)->S; }

  // Conversions with the class library's rules; they raise EVariantError
  // "Could not convert variant of type (X) into type (Y)" when the value does not convert.
  int32_t AsInteger() const { return FType == varInteger ? FV.I : int32_t(AsInt64Slow(true)); }
  int64_t AsInt64() const { return FType == varInteger ? FV.I : FType == varInt64 ? FV.L : AsInt64Slow(false); }
  double AsDouble() const { return FType == varDouble ? FV.D : FType == varInteger ? FV.I : AsDoubleSlow(); }
  bool AsBoolean() const;
  std::string AsString() const;
  TObject* AsObject() const;
  double AsDateTime() const;

  explicit operator int32_t() const { return AsInteger(); }
  explicit operator int64_t() const { return AsInt64(); }
  explicit operator double() const { return AsDouble(); }
  explicit operator bool() const { return AsBoolean(); }
  explicit operator std::string() const { return AsString(); }

  // Variant arrays (see VarArrayCreate): element access with one index per dimension.
  Variant GetElement(std::initializer_list<int> Indices) const;
  void PutElement(std::initializer_list<int> Indices, const Variant& Value);
  Variant operator[](int Index) const { return GetElement({Index}); }

  friend Variant operator+(const Variant& A, const Variant& B);
  friend Variant operator-(const Variant& A, const Variant& B);
  friend Variant operator*(const Variant& A, const Variant& B);
  friend Variant operator/(const Variant& A, const Variant& B);
  friend Variant VarBinaryOp(TVarOp Op, const Variant& A, const Variant& B);
  friend class VariantAccess;

private:
  int64_t AsInt64Slow(bool Int32) const;
  double AsDoubleSlow() const;
  static Variant FromInt64Narrow(int64_t R) noexcept {
    if (R >= INT32_MIN && R <= INT32_MAX) return Variant(int32_t(R));
    return Variant(R);
  }

  TVarType FType;
  union {
    int32_t I;
    int64_t L;
    double D;
    bool B;
    TObject* O;
    void* P;
  } FV;
};

static_assert(sizeof(Variant) == 16, "Variant must stay a small tagged value");

// Constant-initialised, so that they are ready for code that runs during static initialisation.
inline constinit const Variant Unassigned{};
inline constinit const Variant Null{Variant::TNullTag{}};

// The general binary operation (every type pair, Null propagation, string/number conversion).
Variant VarBinaryOp(TVarOp Op, const Variant& A, const Variant& B);

inline Variant operator+(const Variant& A, const Variant& B) {
  if (A.FType == varInteger) {
    if (B.FType == varInteger) return Variant::FromInt64Narrow(int64_t(A.FV.I) + B.FV.I);
    if (B.FType == varDouble) return Variant(A.FV.I + B.FV.D);
  } else if (A.FType == varDouble) {
    if (B.FType == varDouble) return Variant(A.FV.D + B.FV.D);
    if (B.FType == varInteger) return Variant(A.FV.D + B.FV.I);
  }
  return VarBinaryOp(TVarOp::opAdd, A, B);
}
inline Variant operator-(const Variant& A, const Variant& B) {
  if (A.FType == varInteger) {
    if (B.FType == varInteger) return Variant::FromInt64Narrow(int64_t(A.FV.I) - B.FV.I);
    if (B.FType == varDouble) return Variant(A.FV.I - B.FV.D);
  } else if (A.FType == varDouble) {
    if (B.FType == varDouble) return Variant(A.FV.D - B.FV.D);
    if (B.FType == varInteger) return Variant(A.FV.D - B.FV.I);
  }
  return VarBinaryOp(TVarOp::opSubtract, A, B);
}
inline Variant operator*(const Variant& A, const Variant& B) {
  if (A.FType == varInteger) {
    if (B.FType == varInteger) return Variant::FromInt64Narrow(int64_t(A.FV.I) * B.FV.I);
    if (B.FType == varDouble) return Variant(A.FV.I * B.FV.D);
  } else if (A.FType == varDouble) {
    if (B.FType == varDouble) return Variant(A.FV.D * B.FV.D);
    if (B.FType == varInteger) return Variant(A.FV.D * B.FV.I);
  }
  return VarBinaryOp(TVarOp::opMultiply, A, B);
}
// "/" always gives a real; a zero divisor raises EZeroDivide (or EInvalidOp for 0/0).
inline Variant operator/(const Variant& A, const Variant& B) {
  if ((A.FType == varDouble || A.FType == varInteger) && (B.FType == varDouble || B.FType == varInteger)) {
    double Y = B.FType == varDouble ? B.FV.D : B.FV.I;
    if (Y != 0) return Variant((A.FType == varDouble ? A.FV.D : A.FV.I) / Y);
  }
  return VarBinaryOp(TVarOp::opDivide, A, B);
}
// Integer division and remainder ("div" and "mod"): operands are converted to integers.
inline Variant VarIntDiv(const Variant& A, const Variant& B) { return VarBinaryOp(TVarOp::opIntDivide, A, B); }
inline Variant VarMod(const Variant& A, const Variant& B) { return VarBinaryOp(TVarOp::opModulus, A, B); }
inline Variant operator%(const Variant& A, const Variant& B) { return VarMod(A, B); }
inline Variant operator&(const Variant& A, const Variant& B) { return VarBinaryOp(TVarOp::opAnd, A, B); }
inline Variant operator|(const Variant& A, const Variant& B) { return VarBinaryOp(TVarOp::opOr, A, B); }
inline Variant operator^(const Variant& A, const Variant& B) { return VarBinaryOp(TVarOp::opXor, A, B); }
inline Variant operator<<(const Variant& A, const Variant& B) { return VarBinaryOp(TVarOp::opShiftLeft, A, B); }
inline Variant operator>>(const Variant& A, const Variant& B) { return VarBinaryOp(TVarOp::opShiftRight, A, B); }
Variant operator-(const Variant& A);
// "not": logical for Booleans, bitwise for integers; Null stays Null.
Variant VarNot(const Variant& A);

// Comparison. Numbers compare by value; strings case-sensitively; a string against a number is
// converted to a number; Null equals only Null and is less than any other value; Unassigned
// acts as 0 against numbers and "" against strings.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
bool operator==(const Variant& A, const Variant& B);
inline bool operator!=(const Variant& A, const Variant& B) { return !(A == B); }
inline bool operator<(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == TVariantRelationship::vrLessThan; }
inline bool operator>(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == TVariantRelationship::vrGreaterThan; }
inline bool operator<=(const Variant& A, const Variant& B) { auto R = VarCompareValue(A, B); return R == TVariantRelationship::vrLessThan || R == TVariantRelationship::vrEqual; }
inline bool operator>=(const Variant& A, const Variant& B) { auto R = VarCompareValue(A, B); return R == TVariantRelationship::vrGreaterThan || R == TVariantRelationship::vrEqual; }

inline TVarType VarType(const Variant& V) { return V.Type(); }
inline bool VarIsNull(const Variant& V) { return V.IsNull(); }
inline bool VarIsEmpty(const Variant& V) { return V.IsEmpty(); }
inline bool VarIsStr(const Variant& V) { return V.IsString(); }
inline bool VarIsNumeric(const Variant& V) { return V.IsNumeric(); }
inline bool VarIsArray(const Variant& V) { return V.IsArray(); }
// Null and Unassigned give "" (or Default); other values as AsString.
std::string VarToStr(const Variant& V);
std::string VarToStrDef(const Variant& V, const std::string& Default);
Variant VarAsType(const Variant& V, TVarType Type);
// The class library's name of a variant type ("Integer", "String", "Null" ...).
std::string VarTypeAsText(TVarType Type);
Variant VarFromDateTime(double DateTime);

// Variant arrays. Bounds are (low, high) pairs, one per dimension; elements start Unassigned
// (or zero of ElementType). Indices out of bounds raise EVariantError "Variant or safe array index out of bounds";
// an array of more than VarArrayMaxCount elements is not created (EVariantError "Error creating variant or safe array").
inline constexpr uint64_t VarArrayMaxCount = uint64_t(1) << 28;
// The number of elements the bounds give (above VarArrayMaxCount: VarArrayMaxCount + 1); bounds that are not
// pairs or pairs whose high bound is below the low bound less one raise EVariantError.
uint64_t VarArrayBoundsCount(const std::vector<int>& Bounds);
Variant VarArrayCreate(std::initializer_list<int> Bounds, TVarType ElementType = varVariant);
Variant VarArrayCreate(const std::vector<int>& Bounds, TVarType ElementType = varVariant);
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const std::vector<Variant>& Values);
int VarArrayDimCount(const Variant& A);
int VarArrayLowBound(const Variant& A, int Dim);
int VarArrayHighBound(const Variant& A, int Dim);
Variant VarArrayGet(const Variant& A, std::initializer_list<int> Indices);
void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<int> Indices);
