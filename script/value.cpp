/*
 * Gives scripts bounded, checked operations on variants: arrays and texts are measured against
 * fixed limits, and objects are tracked so that using one after its death raises. ScNoteObject
 * enters a handed-out object in the calling thread's ledger, the life observer moves it to the
 * freed set when it dies, and ScObject looks there before giving the pointer back. The free checks
 * stand apart from this: one list for the process, guarded by a mutex.
 */
#include "script/value.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "classlib/sysutils.h"
#include "script/languages.h"

namespace {

[[noreturn]] void ScOutOfMemory(const char* What, uint64_t Limit, const char* Unit) {
  throw EOutOfMemory("Out of memory: a script may make no " + std::string(What) + " of more than " +
                     std::to_string(Limit) + " " + Unit);
}

// The objects this thread's scripts were handed, and those of them that are gone since. The class
// library tells of every object's birth and death; an address that a new object takes is no
// longer a freed one. Scripts run on one thread each, so each thread keeps its own ledger.
struct TObjectLedger;
// Stays null until this thread first notes an object, and is null again once its ledger is
// destroyed, so the observer and the queries can run on a thread without creating a ledger there
// or touching a dead one.
thread_local TObjectLedger* GLedger = nullptr;

struct TObjectLedger {
  std::unordered_set<TObject*> Handed;   // alive and known to a script
  std::unordered_set<TObject*> Created;  // of those, made by a script's constructor
  std::unordered_set<TObject*> Freed;    // handed to a script, then destroyed
  TObjectLedger() { GLedger = this; }
  ~TObjectLedger() { GLedger = nullptr; }
};

// Works on the address alone and never dereferences Obj. A death is recorded only when the object
// was in Handed; a birth at a freed address clears the mark, or the new object would be refused as
// a dead one.
void ObserveObjectLife(TObject* Obj, bool Born) {
  TObjectLedger* L = GLedger;
  if (!L) return;
  if (Born) {
    if (!L->Freed.empty()) L->Freed.erase(Obj);
  } else if (L->Handed.erase(Obj)) {
    L->Created.erase(Obj);
    L->Freed.insert(Obj);
  }
}

TObjectLedger& Ledger() {
  // The static's initialiser installs the observer once per process, on the first call from
  // whichever thread comes first; the ledger below is made once per thread.
  static const bool Observing = (SetObjectLifeObserver(&ObserveObjectLife), true);
  (void)Observing;
  thread_local TObjectLedger L;
  return L;
}

bool WasFreed(TObject* Obj) { return GLedger && !GLedger->Freed.empty() && GLedger->Freed.count(Obj); }

}  // namespace

void ScNoteObject(const Variant& V, bool Created) {
  if (V.Type() != varObject || !V.RawObject()) return;
  TObject* Obj = V.RawObject();
  TObjectLedger& L = Ledger();
  // A member that hands out an object freed meanwhile (a list's entry) does not bring it back.
  if (L.Freed.count(Obj)) return;
  L.Handed.insert(Obj);
  if (Created) L.Created.insert(Obj);
}

bool ScCreatedByScript(TObject* Obj) { return GLedger && GLedger->Created.count(Obj); }

namespace {
std::mutex GFreeCheckLock;
std::vector<TScFreeCheck>& FreeChecks() {
  static std::vector<TScFreeCheck> Checks;
  return Checks;
}
}  // namespace

void ScAddFreeCheck(TScFreeCheck Check) {
  std::lock_guard<std::mutex> Lock(GFreeCheckLock);
  std::vector<TScFreeCheck>& Checks = FreeChecks();
  if (Check && std::find(Checks.begin(), Checks.end(), Check) == Checks.end()) Checks.push_back(Check);
}

// Calls the checks from a copy, with the lock released: a check may raise, and one that adds a
// check would otherwise lock the same mutex twice.
void ScCheckFree(TObject* Obj) {
  std::vector<TScFreeCheck> Checks;
  {
    std::lock_guard<std::mutex> Lock(GFreeCheckLock);
    Checks = FreeChecks();
  }
  for (TScFreeCheck Check : Checks) Check(Obj);
}

Variant ScArrayOfBounds(const std::vector<int>& Bounds, TVarType ElementType) {
  if (VarArrayBoundsCount(Bounds) > ScMaxArrayCount) ScOutOfMemory("array", ScMaxArrayCount, "elements");
  return VarArrayCreate(Bounds, ElementType);
}

void ScCheckTextSize(size_t Bytes) {
  if (Bytes > ScMaxTextBytes) ScOutOfMemory("text", ScMaxTextBytes, "bytes");
}

Variant ScArrayCreate(const std::vector<int32_t>& Low, const std::vector<int32_t>& High) {
  std::vector<int> Bounds;
  for (size_t D = 0; D < Low.size(); ++D) {
    Bounds.push_back(Low[D]);
    Bounds.push_back(High[D]);
  }
  return ScArrayOfBounds(Bounds);
}

Variant ScArrayGet(const Variant& A, const int32_t* I, size_t Count) {
  switch (Count) {
    case 1: return A.GetElement({I[0]});
    case 2: return A.GetElement({I[0], I[1]});
    case 3: return A.GetElement({I[0], I[1], I[2]});
    default: throw EVariantError("Variant or safe array index out of bounds");
  }
}

void ScArrayPut(Variant& A, const int32_t* I, size_t Count, const Variant& V) {
  switch (Count) {
    case 1: A.PutElement({I[0]}, V); break;
    case 2: A.PutElement({I[0], I[1]}, V); break;
    case 3: A.PutElement({I[0], I[1], I[2]}, V); break;
    default: throw EVariantError("Variant or safe array index out of bounds");
  }
}

// Copies the shared part into a new array. From 0..4, a NewHigh of 2 keeps elements 0 to 2 and a
// NewHigh of 6 keeps 0 to 4; with a NewHigh below Lo the loop copies nothing.
void ScArrayRedim(Variant& A, int32_t NewHigh) {
  if (!A.IsArray() || VarArrayDimCount(A) != 1) throw EVariantError("Invalid variant array bounds");
  int32_t Lo = VarArrayLowBound(A, 1), Hi = VarArrayHighBound(A, 1);
  if (NewHigh < Lo) NewHigh = Lo - 1;  // empty (Lo cannot be the lowest integer here)
  Variant R = ScArrayOfBounds({Lo, NewHigh});
  for (int32_t I = Lo; I <= std::min(Hi, NewHigh); ++I) R.PutElement({I}, A.GetElement({I}));
  A = R;
}

TClass ScObjectClass(const Variant& V) {
  if (V.Type() != varObject || !V.RawObject()) return nullptr;
  return ScObject(V)->ClassType();
}

TObject* ScObject(const Variant& V) {
  if (V.Type() == varObject) {
    if (WasFreed(V.RawObject())) throw EInvalidPointer(SObjectFreed);
    return V.RawObject();
  }
  if (V.IsNull() || V.IsEmpty()) return nullptr;
  if (V.IsOrdinal() && V.AsInt64() == 0) return nullptr;
  return V.AsObject();
}

Variant ScAdd(const Variant& L, const Variant& R) {
  // Two strings are measured before joining, so an oversized result is refused before it is built;
  // the second test covers sums that became text by conversion.
  if (L.IsString() && R.IsString()) ScCheckTextSize(L.RawString().size() + R.RawString().size());
  Variant Sum = L + R;
  if (Sum.IsString()) ScCheckTextSize(Sum.RawString().size());
  return Sum;
}
Variant ScSub(const Variant& L, const Variant& R) { return L - R; }
Variant ScMul(const Variant& L, const Variant& R) { return L * R; }
Variant ScDivFloat(const Variant& L, const Variant& R) { return L / R; }
Variant ScNeg(const Variant& V) { return -V; }
Variant ScNot(const Variant& V) { return VarNot(V); }

// Objects compare by address, so equality means the same object. The default case, values with no
// order between them, gives 1, which makes ScEquals false.
int ScCompare(const Variant& L, const Variant& R) {
  if (L.Type() == varObject || R.Type() == varObject) {
    auto P = [](const Variant& V) { return V.Type() == varObject ? uintptr_t(V.RawObject()) : uintptr_t(V.AsInt64()); };
    uintptr_t A = P(L), B = P(R);
    return A < B ? -1 : A > B ? 1 : 0;
  }
  switch (VarCompareValue(L, R)) {
    case TVariantRelationship::vrLessThan: return -1;
    case TVariantRelationship::vrGreaterThan: return 1;
    case TVariantRelationship::vrEqual: return 0;
    default: return 1;
  }
}

bool ScEquals(const Variant& L, const Variant& R) { return ScCompare(L, R) == 0; }

size_t Utf8Length(const std::string& S) {
  size_t N = 0;
  for (unsigned char C : S)
    if ((C & 0xC0) != 0x80) ++N;
  return N;
}

// Counts the bytes that start a code point, those not of the form 10xxxxxx. In the bytes 61 C3 A9
// 62, Index 2 gives offset 3.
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

// Tries integers first, so "42" stays an integer; 2147483648 is past the 32-bit range and is
// stored as Int64. Out is left unchanged when the result is false.
bool TextToNumber(const std::string& Text, Variant& Out) {
  std::string S = Trim(Text);
  if (S.empty()) return false;
  int64_t I;
  if (TryStrToInt64(S, I)) {
    Out = (I >= INT32_MIN && I <= INT32_MAX) ? Variant(int32_t(I)) : Variant(I);
    return true;
  }
  double D;
  if (TryStrToFloat(S, D)) {
    Out = Variant(D);
    return true;
  }
  // A '.' is accepted whatever the locale's decimal separator.
  TFormatSettings Dot = FormatSettings;
  Dot.DecimalSeparator = '.';
  if (TryStrToFloat(S, D, Dot)) {
    Out = Variant(D);
    return true;
  }
  return false;
}
