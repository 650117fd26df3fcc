/*
 * Implements the parts of Variant that do not fit its inline fast paths: shared string and array
 * blocks, conversions, arithmetic, comparison and arrays. Binary operators that miss a fast path
 * arrive in VarBinaryOp, which settles arrays, objects, Null, text and Booleans first and then
 * turns both operands into numbers through AsNumber. Comparison follows the same pattern and ends
 * in CompareNumbers. Strings and arrays live in reference-counted blocks, so copying a Variant
 * only raises a count, and an array must be made unshared before it is written. Failures are
 * reported by exceptions.
 */
#include "classlib/variant.h"

#include <cmath>
#include <cstring>

#include "classlib/sysutils.h"

namespace variant_detail {
// Items is one flat list for all dimensions, addressed through FlatIndex, and its length must
// equal the product of the lengths in Bounds. Refs starts at 1, which stands for the reference of
// whoever creates the block.
struct TArrBlock {
  std::atomic<int32_t> Refs{1};
  TVarType ElementType = varVariant;
  std::vector<std::pair<int, int>> Bounds;  // (low, high) per dimension
  std::vector<Variant> Items;
};

// The type tag alone tells which struct Block points to, so it must be the tag the block was
// stored under. An array of strings is tagged 0x2100, not varString, and so takes the array
// branch. Deleting an array block destroys its Items, which in turn release their own strings and
// nested arrays.
void Release(TVarType Type, void* Block) noexcept {
  if (Type == varString) {
    auto* S = static_cast<TStrBlock*>(Block);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier use of the block visible before it is
    // deleted.
    if (S->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete S;
  } else if (Type & varArray) {
    auto* A = static_cast<TArrBlock*>(Block);
    if (A->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete A;
  }
}

// Relaxed order is enough here because the caller already holds a reference, so the count cannot
// reach zero meanwhile.
void AddRef(TVarType Type, void* Block) noexcept {
  if (Type == varString) static_cast<TStrBlock*>(Block)->Refs.fetch_add(1, std::memory_order_relaxed);
  else if (Type & varArray) static_cast<TArrBlock*>(Block)->Refs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace variant_detail

using variant_detail::TArrBlock;
using variant_detail::TStrBlock;

// Gives the implementation access to the representation.
class VariantAccess {
public:
  // The cast is unchecked: V must already be known to hold an array, which NeedArray or IsArray
  // establishes.
  static TArrBlock* Arr(const Variant& V) { return static_cast<TArrBlock*>(V.FV.P); }
  // Takes over the block's initial reference without raising the count, so the caller must not
  // release A afterwards.
  static Variant MakeArray(TArrBlock* A) {
    Variant V;
    V.FType = TVarType(varArray | A->ElementType);
    V.FV.P = A;
    return V;
  }
  // Makes V's array block unshared before a write.
  static TArrBlock* UniqueArr(Variant& V) {
    TArrBlock* A = Arr(V);
    // A count of 1 means V is the sole holder, so its block can be changed in place.
    if (A->Refs.load(std::memory_order_acquire) == 1) return A;
    auto* Copy = new TArrBlock();
    Copy->ElementType = A->ElementType;
    Copy->Bounds = A->Bounds;
    // Copies the elements as Variants, so strings and nested arrays inside are shared with the old
    // block, not duplicated.
    Copy->Items = A->Items;
    // V's reference to the old block is dropped only after the copy is complete, because this may
    // delete A if the other holders have let go in the meantime.
    variant_detail::Release(V.FType, A);
    V.FV.P = Copy;
    return Copy;
  }
};

// A null pointer becomes an empty String, not Null or Unassigned.
Variant::Variant(const char* S) : Variant(std::string_view(S ? S : "")) {}

Variant::Variant(std::string_view S) : FType(varString) {
  auto* B = new TStrBlock();
  B->S.assign(S.data(), S.size());
  FV.P = B;
}

// Moves the text into the block, so a long result such as a concatenation is not copied again.
Variant::Variant(std::string&& S) : FType(varString) {
  auto* B = new TStrBlock();
  B->S = std::move(S);
  FV.P = B;
}

// The array flag is masked off to find the element name and then put back as a prefix: 0x200C
// gives "Array Variant".
std::string VarTypeAsText(TVarType Type) {
  std::string S;
  switch (Type & varTypeMask) {
    case varEmpty: S = "Empty"; break;
    case varNull: S = "Null"; break;
    case varSmallint: S = "Smallint"; break;
    case varInteger: S = "Integer"; break;
    case varSingle: S = "Single"; break;
    case varDouble: S = "Double"; break;
    case varCurrency: S = "Currency"; break;
    case varDate: S = "Date"; break;
    case varOleStr: S = "OleStr"; break;
    case varBoolean: S = "Boolean"; break;
    case varVariant: S = "Variant"; break;
    case varShortInt: S = "ShortInt"; break;
    case varByte: S = "Byte"; break;
    case varWord: S = "Word"; break;
    case varLongWord: S = "LongWord"; break;
    case varInt64: S = "Int64"; break;
    case varUInt64: S = "UInt64"; break;
    case varObject: S = "Object"; break;
    case varString: S = "String"; break;
    case varUString: S = "UnicodeString"; break;
    default: S = "Unknown"; break;
  }
  if (Type & varArray) S = "Array " + S;
  return S;
}

namespace {
// Being noreturn, it can end a switch branch in functions that must return a value.
[[noreturn]] void CastError(TVarType From, TVarType To) {
  throw EVariantError("Could not convert variant of type (" + VarTypeAsText(From) + ") into type (" + VarTypeAsText(To) + ")");
}
[[noreturn]] void InvalidOp() { throw EVariantError("Invalid variant operation"); }

// A string as a number: an integer when it reads as one, otherwise a real.
bool StrToNumber(const std::string& S, Variant& Out) {
  int64_t L;
  std::string T = Trim(S);
  if (TryStrToInt64(T, L)) {
    Out = (L >= INT32_MIN && L <= INT32_MAX) ? Variant(int32_t(L)) : Variant(L);
    return true;
  }
  double D;
  if (TryStrToFloat(T, D)) {
    Out = Variant(D);
    return true;
  }
  return false;
}
}  // namespace

// The Integer and Int64 cases are needed although the inline callers handle some of them, because
// the string case calls this method directly on the parsed number. With Int32 set, a value outside
// 32 bits raises instead of being cut off.
int64_t Variant::AsInt64Slow(bool Int32) const {
  TVarType Target = Int32 ? varInteger : varInt64;
  switch (FType) {
    case varEmpty: return 0;
    case varInteger: return FV.I;
    case varInt64:
      if (Int32 && (FV.L < INT32_MIN || FV.L > INT32_MAX)) throw EVariantError("Invalid variant type conversion");
      return FV.L;
    case varBoolean: return FV.B ? -1 : 0;
    case varDouble:
    case varDate: {
      double D = FV.D;
      // Converting an out-of-range double to an integer is undefined in C++, so the range is
      // tested first. The upper limit is 2^63, which does not fit and is excluded; -2^63 fits and
      // is allowed.
      if (!std::isfinite(D) || D >= 9.2233720368547758e18 || D < -9.2233720368547758e18) throw EVariantError("Invalid variant type conversion");
      int64_t R = Round(D);
      // Checked after rounding, since the rounded value is what has to fit.
      if (Int32 && (R < INT32_MIN || R > INT32_MAX)) throw EVariantError("Invalid variant type conversion");
      return R;
    }
    case varString: {
      Variant N;
      if (!StrToNumber(RawString(), N)) CastError(FType, Target);
      return N.AsInt64Slow(Int32);
    }
    default: CastError(FType, Target);
  }
}

double Variant::AsDoubleSlow() const {
  switch (FType) {
    case varEmpty: return 0;
    case varInteger: return FV.I;
    case varInt64: return double(FV.L);
    case varBoolean: return FV.B ? -1 : 0;
    case varDouble:
    case varDate: return FV.D;
    case varString: {
      double D;
      // The real reading comes first here, the reverse of StrToNumber, because the result is a
      // double either way; the integer reading catches text that only it accepts.
      if (!TryStrToFloat(Trim(RawString()), D)) {
        int64_t L;
        if (!TryStrToInt64(Trim(RawString()), L)) CastError(FType, varDouble);
        D = double(L);
      }
      return D;
    }
    default: CastError(FType, varDouble);
  }
}

// Text is matched against the words True and False before being read as a number, so "0" gives
// false and "5" gives true. Null has no case here and raises.
bool Variant::AsBoolean() const {
  switch (FType) {
    case varEmpty: return false;
    case varBoolean: return FV.B;
    case varInteger: return FV.I != 0;
    case varInt64: return FV.L != 0;
    case varDouble:
    case varDate: return FV.D != 0;
    case varString: {
      const std::string& S = RawString();
      std::string T = Trim(S);
      if (SameText(T, "True")) return true;
      if (SameText(T, "False")) return false;
      Variant N;
      if (!StrToNumber(S, N)) CastError(FType, varBoolean);
      return N.AsBoolean();
    }
    default: CastError(FType, varBoolean);
  }
}

// Null, objects and arrays raise here. VarToStrDef filters out Null and Unassigned before calling
// it.
std::string Variant::AsString() const {
  switch (FType) {
    case varEmpty: return {};
    case varBoolean: return FV.B ? "True" : "False";
    case varInteger: return IntToStr(FV.I);
    case varInt64: return IntToStr(FV.L);
    case varDouble: return FloatToStr(FV.D);
    case varDate: return DateTimeToStr(FV.D);
    case varString: return RawString();
    default: CastError(FType, varString);
  }
}

// Unassigned and Null both read as a null pointer; every other non-object type raises. No
// ownership passes to the caller.
TObject* Variant::AsObject() const {
  if (FType == varObject) return FV.O;
  if (FType == varEmpty || FType == varNull) return nullptr;
  CastError(FType, varObject);
}

// Text is cut at the first space into a date and a time, and both parts must parse; their values
// are added, the time being the fraction of a day, so 10:00 adds about 0.4167. Without a space the
// text may be a date or a time alone. Text that fails raises and is not retried as a plain number,
// whereas non-string values go through AsDouble.
double Variant::AsDateTime() const {
  if (FType == varString) {
    TDateTime D, T;
    std::string S = Trim(RawString());
    size_t Sp = S.find(' ');
    if (Sp == std::string::npos) {
      if (TryStrToDate(S, D)) return D;
      if (TryStrToTime(S, T)) return T;
    } else if (TryStrToDate(S.substr(0, Sp), D) && TryStrToTime(Trim(S.substr(Sp + 1)), T)) {
      return D + T;
    }
    CastError(FType, varDate);
  }
  return AsDouble();
}

std::string VarToStr(const Variant& V) { return VarToStrDef(V, ""); }

std::string VarToStrDef(const Variant& V, const std::string& Default) {
  if (V.IsNull() || V.IsEmpty()) return Default;
  return V.AsString();
}

Variant VarFromDateTime(double DateTime) { return Variant::FromDate(DateTime); }

// The result's type can differ from the one asked for, because Variant stores few kinds: the small
// integer types come back as Integer, the larger ones as Int64, the real types as Double and the
// text types as String.
Variant VarAsType(const Variant& V, TVarType Type) {
  if (V.Type() == Type) return V;
  switch (Type) {
    case varEmpty: return Variant();
    case varNull: return Null;
    case varSmallint:
    case varShortInt:
    case varByte:
    case varWord:
    case varInteger:
      // AsInteger would also reject Null, but its message would name Integer; checking here
      // reports the type that was requested, such as Smallint.
      if (V.IsNull()) CastError(V.Type(), Type);
      return Variant(V.AsInteger());
    case varLongWord:
    case varInt64:
    case varUInt64:
      if (V.IsNull()) CastError(V.Type(), Type);
      return Variant(V.AsInt64());
    case varSingle:
    case varDouble:
    case varCurrency:
      if (V.IsNull()) CastError(V.Type(), Type);
      return Variant(V.AsDouble());
    case varDate:
      if (V.IsNull()) CastError(V.Type(), Type);
      return Variant::FromDate(V.AsDateTime());
    case varBoolean:
      if (V.IsNull()) CastError(V.Type(), Type);
      return Variant(V.AsBoolean());
    case varString:
    case varUString:
    case varOleStr:
      if (V.IsNull()) CastError(V.Type(), Type);
      return Variant(V.AsString());
    // Null needs no check here, since AsObject turns it into a null pointer.
    case varObject: return Variant(V.AsObject());
    default: CastError(V.Type(), Type);
  }
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

namespace {
enum class TNumKind { Int, Int64, Double, Date };

// Brings an operand to a number: Unassigned is 0, a Boolean -1/0, a string its numeric value.
Variant AsNumber(const Variant& V) {
  switch (V.Type()) {
    case varEmpty: return Variant(int32_t(0));
    case varInteger:
    case varInt64:
    case varDouble:
    case varDate: return V;
    case varBoolean: return Variant(int32_t(V.RawBool() ? -1 : 0));
    case varString: {
      Variant N;
      if (!StrToNumber(V.RawString(), N)) CastError(varString, varDouble);
      return N;
    }
    default: InvalidOp();
  }
}

// Picks the smallest kind that holds the value: 2147483647 + 1 becomes the Int64 2147483648.
Variant IntResult(int64_t R) {
  if (R >= INT32_MIN && R <= INT32_MAX) return Variant(int32_t(R));
  return Variant(R);
}

int64_t Wrap(uint64_t U) { return int64_t(U); }

// The inline division operator also ends up here when its divisor is zero. 1/0 raises EZeroDivide,
// while 0/0 and NaN/0 raise EInvalidOp.
Variant FloatDivide(double X, double Y) {
  if (Y == 0) {
    if (X == 0 || std::isnan(X)) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return Variant(X / Y);
}

bool IsIntType(TVarType T) { return T == varInteger || T == varInt64; }
}  // namespace

Variant VarBinaryOp(TVarOp Op, const Variant& A, const Variant& B) {
  TVarType TA = A.Type(), TB = B.Type();
  // This test precedes the Null test, so an array or object combined with Null raises instead of
  // giving Null.
  if ((TA & varArray) || (TB & varArray) || TA == varObject || TB == varObject) InvalidOp();
  if (TA == varNull || TB == varNull) return Null;

  // Concatenation.
  if (Op == TVarOp::opAdd && TA == varString && TB == varString) {
    std::string R;
    R.reserve(A.RawString().size() + B.RawString().size());
    R += A.RawString();
    R += B.RawString();
    return Variant(std::move(R));
  }
  // Unassigned acts as empty text beside a string, so the string comes back unchanged; otherwise
  // it would have to parse as a number.
  if (Op == TVarOp::opAdd && ((TA == varString && TB == varEmpty) || (TA == varEmpty && TB == varString)))
    return TA == varString ? A : B;

  // Logical operations on two Booleans stay Boolean.
  if ((Op == TVarOp::opAnd || Op == TVarOp::opOr || Op == TVarOp::opXor) && TA == varBoolean && TB == varBoolean) {
    bool X = A.RawBool(), Y = B.RawBool();
    return Variant(Op == TVarOp::opAnd ? (X && Y) : Op == TVarOp::opOr ? (X || Y) : (X != Y));
  }

  // From here on both operands are numeric, and text that does not read as a number has raised.
  Variant X = AsNumber(A), Y = AsNumber(B);
  TVarType TX = X.Type(), TY = Y.Type();

  switch (Op) {
    case TVarOp::opAdd:
    case TVarOp::opSubtract:
    case TVarOp::opMultiply: {
      if (IsIntType(TX) && IsIntType(TY)) {
        int64_t P = X.AsInt64(), Q = Y.AsInt64();
        // Two 32-bit operands cannot overflow 64 bits, as even the largest product is 2^62, so the
        // exact result is computed first and then narrowed if it fits.
        if (TX == varInteger && TY == varInteger) {
          int64_t R = Op == TVarOp::opAdd ? P + Q : Op == TVarOp::opSubtract ? P - Q : P * Q;
          return IntResult(R);
        }
        // Signed overflow is undefined in C++, so Int64 arithmetic is done unsigned and wraps
        // modulo 2^64. The result stays Int64 even when it is small.
        uint64_t U = Op == TVarOp::opAdd ? uint64_t(P) + uint64_t(Q)
                   : Op == TVarOp::opSubtract ? uint64_t(P) - uint64_t(Q) : uint64_t(P) * uint64_t(Q);
        return Variant(Wrap(U));
      }
      double P = X.AsDouble(), Q = Y.AsDouble();
      double R = Op == TVarOp::opAdd ? P + Q : Op == TVarOp::opSubtract ? P - Q : P * Q;
      // A date plus or minus a number stays a date; the difference of two dates is a number.
      bool DateResult = (Op != TVarOp::opMultiply) &&
                        ((TX == varDate) != (TY == varDate)) && (TX == varDate || Op == TVarOp::opAdd);
      // A number minus a date, the sum of two dates and any product involving a date all come out
      // as plain Double.
      return DateResult ? Variant::FromDate(R) : Variant(R);
    }
    case TVarOp::opDivide:
      return FloatDivide(X.AsDouble(), Y.AsDouble());
    case TVarOp::opIntDivide:
    case TVarOp::opModulus: {
      int64_t P = X.AsInt64(), Q = Y.AsInt64();
      if (Q == 0) throw EDivByZero("Division by zero");
      // Dividing the lowest Int64 by -1 overflows, so the quotient is formed by unsigned negation,
      // which leaves that value unchanged, and the remainder is 0. For Integer -2147483648 the
      // quotient 2147483648 is returned as Int64.
      if (Q == -1) return IntResult(Op == TVarOp::opIntDivide ? Wrap(0 - uint64_t(P)) : 0);
      // C++ division truncates toward zero: -7 gives quotient -3 and remainder -1 for divisor 2.
      return IntResult(Op == TVarOp::opIntDivide ? P / Q : P % Q);
    }
    case TVarOp::opShiftLeft:
    case TVarOp::opShiftRight: {
      int64_t P = X.AsInt64();
      // Masking keeps the count within 0 to 63, as shifting by the full width or more is
      // undefined.
      int64_t Q = Y.AsInt64() & 63;
      // An Integer is shifted in 32 bits unless the count is an Int64. The count is then reduced
      // to 0 to 31, so 1 shifted left by 33 gives 2. Right shifts fill with zeros: -1 shifted
      // right by 28 gives 15.
      if (TX == varInteger && TY != varInt64) {
        uint32_t U = uint32_t(int32_t(P));
        int S = int(Q & 31);
        return Variant(int32_t(Op == TVarOp::opShiftLeft ? U << S : U >> S));
      }
      uint64_t U = uint64_t(P);
      return Variant(Wrap(Op == TVarOp::opShiftLeft ? U << Q : U >> Q));
    }
    // Reached unless both operands are Boolean. A single Boolean has become -1 or 0 by now, so
    // True and 6 gives 6.
    case TVarOp::opAnd:
    case TVarOp::opOr:
    case TVarOp::opXor: {
      int64_t P = X.AsInt64(), Q = Y.AsInt64();
      int64_t R = Op == TVarOp::opAnd ? (P & Q) : Op == TVarOp::opOr ? (P | Q) : (P ^ Q);
      return IntResult(R);
    }
  }
  InvalidOp();
}

Variant operator-(const Variant& A) {
  switch (A.Type()) {
    case varNull: return Null;
    // The lowest Integer has no positive 32-bit counterpart, so its negation is returned as Int64.
    case varInteger: return A.RawInt() == INT32_MIN ? Variant(-int64_t(INT32_MIN)) : Variant(int32_t(-A.RawInt()));
    case varInt64: return Variant(Wrap(0 - uint64_t(A.RawInt64())));
    case varDouble: return Variant(-A.RawDouble());
    case varDate: return Variant::FromDate(-A.RawDouble());
    default:
      if (A.IsArray() || A.Type() == varObject) InvalidOp();
      // Recursion ends after one step, because AsNumber returns a kind handled by a case above.
      // True becomes -1 and so negates to 1.
      return -AsNumber(A);
  }
}

Variant VarNot(const Variant& A) {
  switch (A.Type()) {
    case varNull: return Null;
    case varBoolean: return Variant(!A.RawBool());
    // Unassigned counts as 0, and inverting all bits of 0 gives -1.
    case varEmpty: return Variant(int32_t(-1));
    case varString: {
      std::string T = Trim(A.RawString());
      if (SameText(T, "True")) return Variant(false);
      if (SameText(T, "False")) return Variant(true);
      break;
    }
    default: break;
  }
  if (A.IsArray() || A.Type() == varObject) InvalidOp();
  Variant N = AsNumber(A);
  // Int64 and Double operands are inverted as 64-bit integers, the rest in 32 bits.
  if (N.Type() == varInt64 || N.Type() == varDouble) return Variant(~N.AsInt64());
  return Variant(int32_t(~N.AsInteger()));
}

// ---------------------------------------------------------------------------------------------
// Comparison

namespace {
TVariantRelationship Rel(int C) {
  return C < 0 ? TVariantRelationship::vrLessThan : C > 0 ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual;
}
// Two integers are compared as integers to keep full precision. A NaN on either side yields
// vrNotEqual, which makes the less, greater and both or-equal operators false.
TVariantRelationship CompareNumbers(const Variant& X, const Variant& Y) {
  if (IsIntType(X.Type()) && IsIntType(Y.Type())) {
    int64_t P = X.AsInt64(), Q = Y.AsInt64();
    return Rel(P < Q ? -1 : P > Q ? 1 : 0);
  }
  double P = X.AsDouble(), Q = Y.AsDouble();
  if (std::isnan(P) || std::isnan(Q)) return TVariantRelationship::vrNotEqual;
  return Rel(P < Q ? -1 : P > Q ? 1 : 0);
}
}  // namespace

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  TVarType TA = A.Type(), TB = B.Type();
  if ((TA & varArray) || (TB & varArray)) InvalidOp();
  if (TA == varNull || TB == varNull) {
    if (TA == TB) return TVariantRelationship::vrEqual;
    return TA == varNull ? TVariantRelationship::vrLessThan : TVariantRelationship::vrGreaterThan;
  }
  // Objects compare by identity, with no ordering. Unassigned reads as a null pointer here, so it
  // equals a null object; a number or string beside an object raises in AsObject.
  if (TA == varObject || TB == varObject) {
    TObject* P = A.AsObject();
    TObject* Q = B.AsObject();
    return P == Q ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
  }
  if (TA == varEmpty && TB == varEmpty) return TVariantRelationship::vrEqual;
  if (TA == varString && TB == varString) return Rel(CompareStr(A.RawString(), B.RawString()));
  if ((TA == varString && TB == varEmpty) || (TA == varEmpty && TB == varString))
    return Rel(CompareStr(VarToStr(A), VarToStr(B)));
  // Two Booleans compare as 1 and 0, so True is greater than False, whereas against a number True
  // counts as -1.
  if (TA == varBoolean && TB == varBoolean) return Rel(int(A.RawBool()) - int(B.RawBool()));
  // A string against a Boolean compares the Boolean's text form.
  if ((TA == varString && TB == varBoolean) || (TA == varBoolean && TB == varString)) {
    const Variant& S = TA == varString ? A : B;
    const Variant& Bo = TA == varString ? B : A;
    std::string T = Trim(S.RawString());
    if (SameText(T, "True") || SameText(T, "False")) {
      int C = int(SameText(T, "True")) - int(Bo.RawBool());
      // C is worked out with the string on the left, so its sign is flipped when the Boolean is
      // the left operand. True against "False" gives C = -1, reported as greater. Text other than
      // the two words falls through to the numeric comparison, where "-1" equals True.
      return Rel(TA == varString ? C : -C);
    }
  }
  // A date against a text reads the text as a date ("05.03.2024", "05.03.2024 10:00").
  if ((TA == varDate && TB == varString) || (TA == varString && TB == varDate)) {
    // Text that is not a date or time raises from AsDateTime, even for an equality test.
    double P = A.AsDateTime(), Q = B.AsDateTime();
    return Rel(P < Q ? -1 : P > Q ? 1 : 0);
  }
  return CompareNumbers(AsNumber(A), AsNumber(B));
}

bool operator==(const Variant& A, const Variant& B) {
  // These shortcuts must agree with VarCompareValue; for doubles, NaN is unequal to itself on both
  // routes.
  if (A.Type() == varInteger && B.Type() == varInteger) return A.RawInt() == B.RawInt();
  if (A.Type() == varDouble && B.Type() == varDouble) return A.RawDouble() == B.RawDouble();
  return VarCompareValue(A, B) == TVariantRelationship::vrEqual;
}

// ---------------------------------------------------------------------------------------------
// Arrays

namespace {
[[noreturn]] void IndexError() { throw EVariantError("Variant or safe array index out of bounds"); }

// Gives a start value in the kind Variant really stores, matching what VarAsType produces for the
// same element type on a later write.
Variant DefaultElement(TVarType T) {
  switch (T) {
    case varVariant: return Variant();
    case varString:
    case varUString:
    case varOleStr: return Variant("");
    case varBoolean: return Variant(false);
    case varSingle:
    case varDouble:
    case varCurrency: return Variant(0.0);
    case varDate: return Variant::FromDate(0);
    case varInt64:
    case varLongWord:
    case varUInt64: return Variant(int64_t(0));
    default: return Variant(int32_t(0));
  }
}

TArrBlock* NeedArray(const Variant& A) {
  if (!A.IsArray()) throw EVariantError("Variant is not an array");
  return VariantAccess::Arr(A);
}

// Row-major order: the last index varies fastest. With bounds (0,1) and (1,3), indices {1, 2} give
// 0*2+1 = 1, then 1*3+1 = 4. The differences are taken in 64 bits because bounds may span the
// whole int range.
size_t FlatIndex(const TArrBlock* A, std::initializer_list<int> Indices) {
  if (Indices.size() != A->Bounds.size()) IndexError();
  size_t Flat = 0;
  size_t K = 0;
  for (int I : Indices) {
    auto [Lo, Hi] = A->Bounds[K++];
    if (I < Lo || I > Hi) IndexError();
    Flat = Flat * size_t(int64_t(Hi) - Lo + 1) + size_t(int64_t(I) - Lo);
  }
  return Flat;
}
}  // namespace

uint64_t VarArrayBoundsCount(const std::vector<int>& Bounds) {
  if (Bounds.empty() || Bounds.size() % 2) throw EVariantError("Invalid variant array bounds");
  // Lengths are counted in 64 bits (one dimension may span every integer) and the product stops
  // growing once it passes the largest array, so no number of dimensions can wrap it round.
  uint64_t Count = 1;
  for (size_t I = 0; I < Bounds.size(); I += 2) {
    const int64_t Low = Bounds[I], High = Bounds[I + 1];
    // A high bound exactly one below the low bound is accepted and means an empty dimension, which
    // makes the total count 0.
    if (High < Low - 1) throw EVariantError("Invalid variant array bounds");
    const uint64_t Length = uint64_t(High - Low + 1);
    Count = Length != 0 && Count > VarArrayMaxCount / Length ? VarArrayMaxCount + 1 : Count * Length;
  }
  return Count;
}

Variant VarArrayCreate(const std::vector<int>& Bounds, TVarType ElementType) {
  const uint64_t Count = VarArrayBoundsCount(Bounds);
  // The limit is enforced before any element is allocated.
  if (Count > VarArrayMaxCount) throw EVariantError("Error creating variant or safe array");
  // The unique_ptr frees the block if filling it throws; MakeArray then takes it over.
  auto A = std::make_unique<TArrBlock>();
  // Variant holds text only as varString, so the other text types are folded into it. VarArrayPut
  // can then store strings without converting them.
  A->ElementType = ElementType == varUString || ElementType == varOleStr ? varString : ElementType;
  for (size_t I = 0; I < Bounds.size(); I += 2) A->Bounds.emplace_back(Bounds[I], Bounds[I + 1]);
  A->Items.assign(Count, DefaultElement(A->ElementType));
  return VariantAccess::MakeArray(A.release());
}

Variant VarArrayCreate(std::initializer_list<int> Bounds, TVarType ElementType) {
  return VarArrayCreate(std::vector<int>(Bounds), ElementType);
}

Variant VarArrayOf(const std::vector<Variant>& Values) {
  // An empty list gives bounds (0, -1), an array with one dimension and no elements.
  Variant A = VarArrayCreate({0, int(Values.size()) - 1}, varVariant);
  VariantAccess::Arr(A)->Items = Values;
  return A;
}

Variant VarArrayOf(std::initializer_list<Variant> Values) { return VarArrayOf(std::vector<Variant>(Values)); }

// A value that is not an array gives 0, while the two bound functions raise for it.
int VarArrayDimCount(const Variant& A) { return A.IsArray() ? int(VariantAccess::Arr(A)->Bounds.size()) : 0; }

int VarArrayLowBound(const Variant& A, int Dim) {
  TArrBlock* B = NeedArray(A);
  // Dimensions are numbered from 1, unlike the Bounds vector.
  if (Dim < 1 || Dim > int(B->Bounds.size())) IndexError();
  return B->Bounds[size_t(Dim - 1)].first;
}

int VarArrayHighBound(const Variant& A, int Dim) {
  TArrBlock* B = NeedArray(A);
  if (Dim < 1 || Dim > int(B->Bounds.size())) IndexError();
  return B->Bounds[size_t(Dim - 1)].second;
}

// Returns a copy of the element, so changing the result does not write into the array; use
// VarArrayPut for that.
Variant VarArrayGet(const Variant& A, std::initializer_list<int> Indices) {
  TArrBlock* B = NeedArray(A);
  return B->Items[FlatIndex(B, Indices)];
}

void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<int> Indices) {
  // Must come first, since UniqueArr casts without checking that A is an array.
  NeedArray(A);
  Variant Keep = Value;  // Value may be an element of A itself
  // Other Variants sharing the block keep the old contents. When Value is A itself, Keep has
  // raised the count to 2, so A gets a fresh block and never ends up containing itself.
  TArrBlock* B = VariantAccess::UniqueArr(A);
  size_t I = FlatIndex(B, Indices);
  // varVariant elements are stored as they are, because VarAsType has no conversion to that type
  // and would raise. Other element types are converted first, so a value that does not convert
  // leaves the element unchanged.
  B->Items[I] = B->ElementType == varVariant ? Keep : VarAsType(Keep, B->ElementType);
}

Variant Variant::GetElement(std::initializer_list<int> Indices) const { return VarArrayGet(*this, Indices); }
void Variant::PutElement(std::initializer_list<int> Indices, const Variant& Value) { VarArrayPut(*this, Value, Indices); }
