#include "script/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "classlib/sysutils.h"
#include "script/format.h"

namespace {

std::string Upper(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = char(C - 32);
  return S;
}

std::string TrimText(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= 32) ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32) --E;
  return S.substr(B, E - B);
}

}  // namespace

size_t TscArrayData::Offset(const int32_t* Index, size_t Count) const {
  if (Count != Low.size()) throw EVariantError("Variant array index out of bounds");
  size_t Off = 0;
  for (size_t D = 0; D < Count; ++D) {
    if (Index[D] < Low[D] || Index[D] > High[D]) throw EVariantError("Variant array index out of bounds");
    Off = Off * size_t(High[D] - Low[D] + 1) + size_t(Index[D] - Low[D]);
  }
  return Off;
}

TscValue::TscValue(const std::string& S) : FType(TscValueType::String), FInt64(0) { FStr = new TStringData{1, S}; }
TscValue::TscValue(std::string&& S) : FType(TscValueType::String), FInt64(0) {
  FStr = new TStringData{1, std::move(S)};
}

TscValue TscValue::Object(void* Ptr, const TscClassRef* Class) {
  if (!Ptr) return TscValue(int32_t(0));
  TscValue V;
  V.FType = TscValueType::Object;
  V.FObj = Ptr;
  V.FObjCls = Class;
  return V;
}

TscValue TscValue::Array(const std::vector<int32_t>& Low, const std::vector<int32_t>& High) {
  TscValue V;
  auto* A = new TscArrayData();
  A->Low = Low;
  A->High = High;
  size_t N = 1;
  for (size_t D = 0; D < Low.size(); ++D) N *= size_t(std::max(0, High[D] - Low[D] + 1));
  A->Items.resize(N);
  V.FType = TscValueType::Array;
  V.FArr = A;
  return V;
}

void TscValue::AddRef() const {
  if (FType == TscValueType::String) ++FStr->Refs;
  else if (FType == TscValueType::Array) ++FArr->Refs;
}

void TscValue::Release() {
  if (FType == TscValueType::String) {
    if (--FStr->Refs == 0) delete FStr;
  } else if (FType == TscValueType::Array) {
    if (--FArr->Refs == 0) delete FArr;
  }
  FType = TscValueType::Empty;
}

const std::string& TscValue::RawString() const { return FStr->S; }

int TscValue::VarType() const {
  switch (FType) {
    case TscValueType::Empty: return 0;
    case TscValueType::Null: return 1;
    case TscValueType::Integer: return 3;
    case TscValueType::Double: return 5;
    case TscValueType::Date: return 7;
    case TscValueType::Boolean: return 11;
    case TscValueType::Int64: return 20;
    case TscValueType::String: return 256;
    case TscValueType::Array: return 0x2000 | 12;
    case TscValueType::Object: return 9;
  }
  return 0;
}

const char* TscValue::TypeName() const {
  switch (FType) {
    case TscValueType::Empty: return "Empty";
    case TscValueType::Null: return "Null";
    case TscValueType::Integer: return "Integer";
    case TscValueType::Double: return "Double";
    case TscValueType::Date: return "Date";
    case TscValueType::Boolean: return "Boolean";
    case TscValueType::Int64: return "Int64";
    case TscValueType::String: return "String";
    case TscValueType::Array: return "Array Variant";
    case TscValueType::Object: return "Dispatch";
  }
  return "Unknown";
}

void TscValue::ConvertError(const char* Target) const {
  throw EVariantError(std::string("Could not convert variant of type (") + TypeName() + ") into type (" + Target + ")");
}

std::string FloatToText(double D) {
  if (std::isnan(D)) return "NAN";
  if (std::isinf(D)) return D > 0 ? "INF" : "-INF";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.15G", D);
  std::string S = Buf;
  size_t E = S.find('E');
  if (E != std::string::npos) {
    // 1E+20 -> 1E20, 1E-05 -> 1E-5
    std::string Mant = S.substr(0, E), Exp = S.substr(E + 1);
    bool Neg = !Exp.empty() && Exp[0] == '-';
    if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) Exp.erase(0, 1);
    while (Exp.size() > 1 && Exp[0] == '0') Exp.erase(0, 1);
    S = Mant + "E" + (Neg ? "-" : "") + Exp;
  }
  return S;
}

bool TextToNumber(const std::string& Text, TscValue& Out) {
  std::string S = TrimText(Text);
  if (S.empty()) return false;
  const char* P = S.c_str();
  bool Neg = false;
  size_t I = 0;
  if (S[0] == '-' || S[0] == '+') {
    Neg = S[0] == '-';
    I = 1;
  }
  if (I < S.size() && (S[I] == '$' || (S[I] == '0' && I + 1 < S.size() && (S[I + 1] == 'x' || S[I + 1] == 'X')))) {
    size_t Start = S[I] == '$' ? I + 1 : I + 2;
    if (Start >= S.size()) return false;
    uint64_t V = 0;
    for (size_t K = Start; K < S.size(); ++K) {
      char C = S[K];
      int D = (C >= '0' && C <= '9') ? C - '0' : (C >= 'a' && C <= 'f') ? C - 'a' + 10 : (C >= 'A' && C <= 'F') ? C - 'A' + 10 : -1;
      if (D < 0) return false;
      V = V * 16 + uint64_t(D);
    }
    int64_t SV = Neg ? -int64_t(V) : int64_t(V);
    if (SV >= INT32_MIN && SV <= INT32_MAX) Out = TscValue(int32_t(SV));
    else Out = TscValue(SV);
    return true;
  }
  bool AllDigits = I < S.size();
  for (size_t K = I; K < S.size(); ++K)
    if (S[K] < '0' || S[K] > '9') AllDigits = false;
  if (AllDigits) {
    errno = 0;
    char* End = nullptr;
    long long V = std::strtoll(P, &End, 10);
    if (errno == 0 && *End == '\0') {
      if (V >= INT32_MIN && V <= INT32_MAX) Out = TscValue(int32_t(V));
      else Out = TscValue(int64_t(V));
      return true;
    }
  }
  // Floats accept either decimal separator.
  std::string F = S;
  for (char& C : F)
    if (C == ',') C = '.';
  for (char C : F)
    if (!((C >= '0' && C <= '9') || C == '.' || C == 'e' || C == 'E' || C == '+' || C == '-')) return false;
  char* End = nullptr;
  double D = std::strtod(F.c_str(), &End);
  if (End == F.c_str() || *End != '\0') return false;
  Out = TscValue(D);
  return true;
}

int32_t TscValue::AsInteger() const {
  switch (FType) {
    case TscValueType::Integer: return FInt;
    case TscValueType::Boolean: return FBool ? -1 : 0;
    case TscValueType::Int64: return int32_t(FInt64);
    case TscValueType::Double:
    case TscValueType::Date: {
      double R = std::nearbyint(FDouble);
      if (!(R >= -2147483648.0 && R <= 2147483647.0)) throw EVariantError("Invalid variant operation");
      return int32_t(R);
    }
    case TscValueType::Empty: return 0;
    case TscValueType::String: {
      TscValue N;
      if (!TextToNumber(FStr->S, N)) ConvertError("Integer");
      return N.AsInteger();
    }
    case TscValueType::Object: return int32_t(reinterpret_cast<intptr_t>(FObj));
    default: ConvertError("Integer");
  }
}

int64_t TscValue::AsInt64() const {
  switch (FType) {
    case TscValueType::Int64: return FInt64;
    case TscValueType::Double:
    case TscValueType::Date: return int64_t(std::nearbyint(FDouble));
    case TscValueType::String: {
      TscValue N;
      if (!TextToNumber(FStr->S, N)) ConvertError("Int64");
      return N.AsInt64();
    }
    case TscValueType::Object: return int64_t(reinterpret_cast<intptr_t>(FObj));
    default: return AsInteger();
  }
}

double TscValue::AsDouble() const {
  switch (FType) {
    case TscValueType::Double:
    case TscValueType::Date: return FDouble;
    case TscValueType::Integer: return FInt;
    case TscValueType::Int64: return double(FInt64);
    case TscValueType::Boolean: return FBool ? -1.0 : 0.0;
    case TscValueType::Empty: return 0.0;
    case TscValueType::String: {
      TscValue N;
      if (!TextToNumber(FStr->S, N)) ConvertError("Double");
      return N.AsDouble();
    }
    default: ConvertError("Double");
  }
}

bool TscValue::AsBoolean() const {
  switch (FType) {
    case TscValueType::Boolean: return FBool;
    case TscValueType::Integer: return FInt != 0;
    case TscValueType::Int64: return FInt64 != 0;
    case TscValueType::Double:
    case TscValueType::Date: return FDouble != 0.0;
    case TscValueType::Empty: return false;
    case TscValueType::Object: return FObj != nullptr;
    case TscValueType::String: {
      std::string U = Upper(TrimText(FStr->S));
      if (U == "TRUE") return true;
      if (U == "FALSE") return false;
      TscValue N;
      if (!TextToNumber(FStr->S, N)) ConvertError("Boolean");
      return N.AsDouble() != 0.0;
    }
    default: ConvertError("Boolean");
  }
}

std::string TscValue::AsString() const {
  switch (FType) {
    case TscValueType::String: return FStr->S;
    case TscValueType::Integer: return std::to_string(FInt);
    case TscValueType::Int64: return std::to_string(FInt64);
    case TscValueType::Double: return FloatToText(FDouble);
    case TscValueType::Date: {
      double Frac = FDouble - std::floor(FDouble);
      bool HasDate = std::floor(FDouble) != 0.0;
      return ScDateTimeText(FDouble, HasDate || Frac == 0.0, Frac != 0.0);
    }
    case TscValueType::Boolean: return FBool ? "True" : "False";
    case TscValueType::Empty:
    case TscValueType::Null: return std::string();
    case TscValueType::Object: return std::to_string(reinterpret_cast<intptr_t>(FObj));
    default: ConvertError("String");
  }
}

void* TscValue::AsObject() const {
  switch (FType) {
    case TscValueType::Object: return FObj;
    case TscValueType::Null:
    case TscValueType::Empty: return nullptr;
    default:
      if (AsInt64() == 0) return nullptr;
      throw EVariantError("Invalid object reference");
  }
}

int TscValue::ArrayDimCount() const { return FType == TscValueType::Array ? int(FArr->Low.size()) : 0; }
int32_t TscValue::ArrayLowBound(int Dim) const {
  if (FType != TscValueType::Array || Dim < 1 || Dim > ArrayDimCount()) throw EVariantError("Invalid variant array bounds");
  return FArr->Low[size_t(Dim - 1)];
}
int32_t TscValue::ArrayHighBound(int Dim) const {
  if (FType != TscValueType::Array || Dim < 1 || Dim > ArrayDimCount()) throw EVariantError("Invalid variant array bounds");
  return FArr->High[size_t(Dim - 1)];
}

const TscValue& TscValue::ArrayGet(const int32_t* Index, size_t Count) const {
  if (FType != TscValueType::Array) ConvertError("Array");
  return FArr->Items[FArr->Offset(Index, Count)];
}

TscValue& TscValue::ArrayRef(const int32_t* Index, size_t Count) {
  if (FType != TscValueType::Array) ConvertError("Array");
  if (FArr->Refs > 1) {
    auto* Copy = new TscArrayData(*FArr);
    Copy->Refs = 1;
    --FArr->Refs;
    FArr = Copy;
  }
  return FArr->Items[FArr->Offset(Index, Count)];
}

void TscValue::ArrayRedim(int32_t NewHigh) {
  if (FType != TscValueType::Array || FArr->Low.size() != 1) throw EVariantError("Invalid variant array bounds");
  if (FArr->Refs > 1) {
    auto* Copy = new TscArrayData(*FArr);
    Copy->Refs = 1;
    --FArr->Refs;
    FArr = Copy;
  }
  FArr->High[0] = NewHigh;
  FArr->Items.resize(size_t(std::max(0, NewHigh - FArr->Low[0] + 1)));
}

namespace {

enum class TNum { None, Int, Int64, Float };

TNum NumKind(const TscValue& V, TscValue& Conv) {
  switch (V.Type()) {
    case TscValueType::Integer: Conv = V; return TNum::Int;
    case TscValueType::Boolean: Conv = TscValue(int32_t(V.RawBool() ? -1 : 0)); return TNum::Int;
    case TscValueType::Int64: Conv = V; return TNum::Int64;
    case TscValueType::Double:
    case TscValueType::Date: Conv = TscValue(V.RawDouble()); return TNum::Float;
    case TscValueType::Empty: Conv = TscValue(int32_t(0)); return TNum::Int;
    case TscValueType::String:
      if (!TextToNumber(V.RawString(), Conv)) V.ConvertError("Double");
      if (Conv.Type() == TscValueType::Integer) return TNum::Int;
      if (Conv.Type() == TscValueType::Int64) return TNum::Int64;
      Conv = TscValue(Conv.AsDouble());
      return TNum::Float;
    case TscValueType::Object: Conv = TscValue(int64_t(reinterpret_cast<intptr_t>(V.AsObject()))); return TNum::Int64;
    default: return TNum::None;
  }
}

TscValue IntResult(int64_t V) {
  if (V >= INT32_MIN && V <= INT32_MAX) return TscValue(int32_t(V));
  return TscValue(V);
}

template <class FInt, class FFloat>
TscValue Arith(const TscValue& L, const TscValue& R, FInt IntOp, FFloat FloatOp, const char* Target) {
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  TscValue A, B;
  TNum KA = NumKind(L, A), KB = NumKind(R, B);
  if (KA == TNum::None) L.ConvertError(Target);
  if (KB == TNum::None) R.ConvertError(Target);
  TscValue Res;
  if (KA == TNum::Float || KB == TNum::Float) Res = TscValue(FloatOp(A.AsDouble(), B.AsDouble()));
  else Res = IntOp(A.AsInt64(), B.AsInt64());
  // A date stays a date under + and -.
  if ((L.Type() == TscValueType::Date || R.Type() == TscValueType::Date) && Res.Type() == TscValueType::Double)
    Res = TscValue::Date(Res.RawDouble());
  return Res;
}

}  // namespace

TscValue ScAdd(const TscValue& L, const TscValue& R) {
  if (L.Type() == TscValueType::String && R.Type() == TscValueType::String) return TscValue(L.RawString() + R.RawString());
  return Arith(L, R, [](int64_t A, int64_t B) { return IntResult(A + B); }, [](double A, double B) { return A + B; }, "Double");
}
TscValue ScSub(const TscValue& L, const TscValue& R) {
  return Arith(L, R, [](int64_t A, int64_t B) { return IntResult(A - B); }, [](double A, double B) { return A - B; }, "Double");
}
TscValue ScMul(const TscValue& L, const TscValue& R) {
  return Arith(
      L, R,
      [](int64_t A, int64_t B) {
        __int128 P = __int128(A) * B;
        if (P >= INT64_MIN && P <= INT64_MAX) return IntResult(int64_t(P));
        return TscValue(double(A) * double(B));
      },
      [](double A, double B) { return A * B; }, "Double");
}
TscValue ScDivFloat(const TscValue& L, const TscValue& R) {
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  double B = R.AsDouble();
  double A = L.AsDouble();
  if (B == 0.0) {
    if (A == 0.0) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return TscValue(A / B);
}
TscValue ScIntDiv(const TscValue& L, const TscValue& R) {
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  int64_t B = R.AsInt64();
  if (B == 0) throw EDivByZero("Division by zero");
  return IntResult(L.AsInt64() / B);
}
TscValue ScMod(const TscValue& L, const TscValue& R) {
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  int64_t B = R.AsInt64();
  if (B == 0) throw EDivByZero("Division by zero");
  return IntResult(L.AsInt64() % B);
}
TscValue ScAnd(const TscValue& L, const TscValue& R) {
  if (L.Type() == TscValueType::Boolean && R.Type() == TscValueType::Boolean) return TscValue(L.RawBool() && R.RawBool());
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  return IntResult(L.AsInt64() & R.AsInt64());
}
TscValue ScOr(const TscValue& L, const TscValue& R) {
  if (L.Type() == TscValueType::Boolean && R.Type() == TscValueType::Boolean) return TscValue(L.RawBool() || R.RawBool());
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  return IntResult(L.AsInt64() | R.AsInt64());
}
TscValue ScXor(const TscValue& L, const TscValue& R) {
  if (L.Type() == TscValueType::Boolean && R.Type() == TscValueType::Boolean) return TscValue(L.RawBool() != R.RawBool());
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  return IntResult(L.AsInt64() ^ R.AsInt64());
}
TscValue ScShl(const TscValue& L, const TscValue& R) {
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  int64_t S = R.AsInt64() & 63;
  if (L.Type() == TscValueType::Int64) return TscValue(int64_t(uint64_t(L.AsInt64()) << S));
  return TscValue(int32_t(uint32_t(L.AsInteger()) << (S & 31)));
}
TscValue ScShr(const TscValue& L, const TscValue& R) {
  if (L.IsNull() || R.IsNull()) return TscValue::Null();
  int64_t S = R.AsInt64() & 63;
  if (L.Type() == TscValueType::Int64) return TscValue(int64_t(uint64_t(L.AsInt64()) >> S));
  return TscValue(int32_t(uint32_t(L.AsInteger()) >> (S & 31)));
}
TscValue ScNeg(const TscValue& V) {
  switch (V.Type()) {
    case TscValueType::Null: return V;
    case TscValueType::Double: return TscValue(-V.RawDouble());
    case TscValueType::Date: return TscValue::Date(-V.RawDouble());
    default: {
      TscValue C;
      TNum K = NumKind(V, C);
      if (K == TNum::None) V.ConvertError("Double");
      if (K == TNum::Float) return TscValue(-C.AsDouble());
      return IntResult(-C.AsInt64());
    }
  }
}
TscValue ScNot(const TscValue& V) {
  if (V.Type() == TscValueType::Boolean) return TscValue(!V.RawBool());
  if (V.IsNull()) return V;
  if (V.Type() == TscValueType::String) {
    std::string U = Upper(TrimText(V.RawString()));
    if (U == "TRUE" || U == "FALSE") return TscValue(U == "FALSE");
  }
  return IntResult(~V.AsInt64());
}

int ScCompare(const TscValue& L, const TscValue& R) {
  if (L.IsNull() || R.IsNull()) {
    if (L.IsNull() && R.IsNull()) return 0;
    return L.IsNull() ? -1 : 1;
  }
  if (L.Type() == TscValueType::String && R.Type() == TscValueType::String) {
    int C = L.RawString().compare(R.RawString());
    return C < 0 ? -1 : C > 0 ? 1 : 0;
  }
  if (L.Type() == TscValueType::Boolean && R.Type() == TscValueType::Boolean)
    return L.RawBool() == R.RawBool() ? 0 : (L.RawBool() ? -1 : 1);  // True is -1
  if (L.Type() == TscValueType::Object || R.Type() == TscValueType::Object) {
    uintptr_t A = reinterpret_cast<uintptr_t>(L.Type() == TscValueType::Object ? L.AsObject() : reinterpret_cast<void*>(L.AsInt64()));
    uintptr_t B = reinterpret_cast<uintptr_t>(R.Type() == TscValueType::Object ? R.AsObject() : reinterpret_cast<void*>(R.AsInt64()));
    return A < B ? -1 : A > B ? 1 : 0;
  }
  if (L.Type() == TscValueType::Array || R.Type() == TscValueType::Array) throw EVariantError("Invalid variant operation");
  // A string against a number compares as numbers when the text is one, else as text.
  TscValue A, B;
  TNum KA = NumKind(L, A), KB = NumKind(R, B);
  if (KA == TNum::Float || KB == TNum::Float) {
    double X = A.AsDouble(), Y = B.AsDouble();
    return X < Y ? -1 : X > Y ? 1 : 0;
  }
  int64_t X = A.AsInt64(), Y = B.AsInt64();
  return X < Y ? -1 : X > Y ? 1 : 0;
}

bool ScEquals(const TscValue& L, const TscValue& R) { return ScCompare(L, R) == 0; }

size_t Utf8Length(const std::string& S) {
  size_t N = 0;
  for (unsigned char C : S)
    if ((C & 0xC0) != 0x80) ++N;
  return N;
}

size_t Utf8Offset(const std::string& S, size_t Index) {
  size_t N = 0;
  for (size_t I = 0; I < S.size(); ++I) {
    if ((static_cast<unsigned char>(S[I]) & 0xC0) != 0x80) {
      if (N == Index) return I;
      ++N;
    }
  }
  return S.size();
}
