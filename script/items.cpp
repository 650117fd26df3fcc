/*
 * Runs the values a script names: source positions, type names, variables, procedures, and class
 * members with their array, string and event helpers. Reading an item goes through FetchValue and
 * writing through StoreValue, and for procedures and methods the fetch is the call itself.
 * Arguments therefore have to be in Params, and the object in OwnerValue or the holding item in
 * ParentItem, before either is called. Class variables own their members and find them by
 * upper-case name, walking up the ancestors. Events close the circle: an adapter copies the host's
 * arguments into a script procedure's parameters and fetches it.
 */
#include "script/items.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "classlib/sysutils.h"
#include "script/languages.h"
#include "script/script.h"
#include "script/statements.h"
#include "script/type_helpers.h"

namespace {

// The number a canonical decimal text (no sign, no leading zero) spells, below Limit; -1 otherwise.
int64_t CanonicalNumber(std::string_view T, uint64_t Limit) {
  // Only text that prints back identically may become a number: "0" passes, but "07" is refused
  // because it would return as "7". Ten digits cover both limits and cannot overflow N.
  if (T.empty() || T.size() > 10 || (T[0] == '0' && T.size() > 1)) return -1;
  uint64_t N = 0;
  for (char C : T) {
    if (C < '0' || C > '9') return -1;
    N = N * 10 + uint64_t(C - '0');
  }
  return N < Limit ? int64_t(N) : -1;
}

// A line gets the upper 32 bits of the packed form; a column gets only 31, since the lowest bit
// marks the value as packed.
constexpr uint64_t kLineLimit = uint64_t(1) << 32, kColLimit = uint64_t(1) << 31;
}  // namespace

// Holds the position in one 64-bit word. "12:5" becomes 12 in the upper half and 5 * 2 + 1 = 11 in
// the lower; the odd value tells it from a string pointer, which is even by alignment. Text that
// isn't two canonical numbers is kept verbatim on the heap, and empty text allocates nothing.
TscSourcePos::TscSourcePos(std::string_view Text) {
  if (Text.empty()) return;
  const size_t Colon = Text.find(':');
  if (Colon != std::string_view::npos) {
    const int64_t Line = CanonicalNumber(Text.substr(0, Colon), kLineLimit);
    const int64_t Col = CanonicalNumber(Text.substr(Colon + 1), kColLimit);
    if (Line >= 0 && Col >= 0) {
      F = uint64_t(Line) << 32 | uint64_t(Col) << 1 | 1;
      return;
    }
  }
  F = reinterpret_cast<uintptr_t>(new std::string(Text));
}

// Numbers outside the packed range still keep their text: At(-1, 3) holds the string "-1:3".
TscSourcePos TscSourcePos::At(int64_t Line, int64_t Col) {
  TscSourcePos R;
  if (Line >= 0 && uint64_t(Line) < kLineLimit && Col >= 0 && uint64_t(Col) < kColLimit)
    R.F = uint64_t(Line) << 32 | uint64_t(Col) << 1 | 1;
  else R.F = reinterpret_cast<uintptr_t>(new std::string(std::to_string(Line) + ":" + std::to_string(Col)));
  return R;
}

// A position kept as text owns its string, so a copy needs a string of its own; sharing the
// pointer would have both destructors delete it.
TscSourcePos::TscSourcePos(const TscSourcePos& Other) : F(Other.F) {
  if (F && !Packed())
    F = reinterpret_cast<uintptr_t>(new std::string(*reinterpret_cast<const std::string*>(uintptr_t(F))));
}

TscSourcePos::~TscSourcePos() {
  if (F && !Packed()) delete reinterpret_cast<std::string*>(uintptr_t(F));
}

// Yields the text the position was made from, since only canonical numbers are packed.
std::string TscSourcePos::Text() const {
  if (!F) return std::string();
  if (!Packed()) return *reinterpret_cast<const std::string*>(uintptr_t(F));
  // The longest result is ten digits, a colon and ten digits, 21 characters, so neither conversion
  // can run out of room.
  char Buffer[24];
  char* End = std::to_chars(Buffer, Buffer + 11, uint32_t(F >> 32)).ptr;
  *End++ = ':';
  // The shift drops the packed mark: a lower half of 11 gives column 5 again.
  End = std::to_chars(End, Buffer + sizeof Buffer, uint32_t(F) >> 1).ptr;
  return std::string(Buffer, End);
}

namespace {
// The shared type names; past kSharedTypeNames names, each holder keeps its own.
constexpr size_t kSharedTypeNames = 4096;
std::mutex GTypeNamesLock;
// The transparent hash, together with std::equal_to<>, lets find take a string_view without
// building a string first.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view S) const { return std::hash<std::string_view>()(S); }
};
using TTypeNames = std::unordered_set<std::string, TNameHash, std::equal_to<>>;
// Never freed: items freed as the process ends may still point into it.
TTypeNames& TypeNames() {
  static auto* Names = new TTypeNames;
  return *Names;
}
}  // namespace

// Answers a pointer with its lowest bit as the ownership mark: 0 for an empty name, an even
// pointer for a shared name, an odd one for a string the holder must free.
uintptr_t TscTypeName::Make(std::string_view S) {
  if (S.empty()) return 0;
  // Covers both the lookup and the insertion, so two threads can't change the set at once. Reading
  // a name later needs no lock, as the strings in the set don't change.
  std::lock_guard<std::mutex> Guard(GTypeNamesLock);
  auto& Names = TypeNames();
  auto It = Names.find(S);
  if (It == Names.end()) {
    // A name already in the set is still shared when the set is full; only new names get a private
    // copy.
    if (Names.size() >= kSharedTypeNames) return uintptr_t(new std::string(S)) | 1;
    It = Names.emplace(S).first;
  }
  // The address stays valid as the set grows, because rehashing an unordered_set doesn't move its
  // elements.
  return uintptr_t(&*It);
}

void TscTypeName::Free() {
  // Shared names belong to the set and stay; the mark has to be masked off to get back the pointer
  // that new returned.
  if (Owned()) delete reinterpret_cast<std::string*>(F & ~uintptr_t(1));
}

// The mask serves shared and owned names alike, and an empty name refers to one static string, so
// a reference can be returned in each case.
const std::string& TscTypeName::Str() const {
  static const std::string None;
  if (!F) return None;
  return *reinterpret_cast<const std::string*>(F & ~uintptr_t(1));
}

TscCustomVariable::TscCustomVariable(std::string AName, TscVarType AKind, std::string ADeclaredType)
    : Kind(AKind), Name(std::move(AName)), DeclaredType(std::move(ADeclaredType)) {}

// UpperName is made from the member Name, which the base has already set; AName has been moved
// from by then.
TscCustomHelper::TscCustomHelper(std::string AName, TscVarType AKind, std::string ADeclaredType)
    : TscCustomVariable(std::move(AName), AKind, std::move(ADeclaredType)), UpperName(ScUpperCase(Name)) {}

TscCustomVariable::~TscCustomVariable() = default;

TscValue TscCustomVariable::FetchValue() { return Value; }

// Writing to a read-only item is ignored without an error.
void TscCustomVariable::StoreValue(const TscValue& V) {
  if (!ReadOnly) Value = V;
}

void TscCustomVariable::AddParam(std::unique_ptr<TscParamItem> P) { Params.push_back(std::move(P)); }

int TscCustomVariable::RequiredParamCount() const {
  int N = 0;
  for (const auto& P : Params)
    if (!P->Optional) ++N;
  return N;
}

// Classes and enumerations show their declared type name, as the kind alone wouldn't tell one from
// another.
std::string TscCustomVariable::KindDisplayName() const {
  if (Kind == vkClass || Kind == vkEnum) return DeclaredType;
  return KindName(Kind);
}

// ---- variables ----

TscValue TscVariable::Convert(const TscValue& V) const {
  if (V.IsArray() && Value.IsArray()) return V;  // an array variable (SetLength) stays one
  switch (Kind) {
    case vkInteger:
      if (V.Type() == varInteger) return V;
      // An unassigned value becomes 0 here instead of going through AsInteger.
      if (V.Type() == varEmpty) return TscValue(int32_t(0));
      return TscValue(V.AsInteger());
    case vkBoolean:
      if (V.Type() == varBoolean) return V;
      return TscValue(V.AsBoolean());
    case vkFloat:
      if (V.Type() == varDouble) return V;
      // A date stays a date in a float variable, so it keeps its type when it is read back.
      if (V.Type() == varDate) return V;
      return TscValue(V.AsDouble());
    case vkString:
      if (V.Type() == varString) return V;
      return TscValue(V.AsString());
    default: return V;
  }
}

// The hook sees the stored value and may replace it for this read only; a null answer means that
// the stored value stands.
TscValue TscVariable::FetchValue() {
  if (ValueHook) {
    TscValue R = (*ValueHook)(Name, Kind, Value);
    if (!R.IsNull()) return R;
  }
  return Value;
}

void TscVariable::StoreValue(const TscValue& V) {
  if (ReadOnly) return;
  Value = Convert(V);
}

// An array of strings is held whole: Length and SetLength see the array, its elements
// are strings by the array's own rules.
TscValue TscStringVariable::FetchValue() {
  // The conversion is written back to Value, so from the first read on the variable really holds a
  // string.
  if (!Value.IsString() && !Value.IsArray()) Value = TscValue(Value.AsString());
  return TscVariable::FetchValue();
}

void TscStringVariable::StoreValue(const TscValue& V) {
  // An array is taken whole only if the variable holds one already; otherwise it is converted to a
  // string like other values.
  if (V.IsString() || (V.IsArray() && Value.IsArray())) Value = V;
  else Value = TscValue(V.AsString());
}

// ---- procedures ----

TscProcVariable::TscProcVariable(const std::string& AName, bool AIsFunction, TscScope* AParent, const std::string& ADeclaredType,
                                 TscVarType AKind)
    : TscCustomVariable(AName, AKind, ADeclaredType), IsFunction(AIsFunction), LocalProgram(std::make_unique<TscScope>()) {
  // The procedure's name can't be assigned to; a function's value goes through its Result variable
  // instead.
  ReadOnly = true;
  LocalProgram->ParentScript = AParent;
  if (IsFunction) {
    ResultVar = new TscVariable("Result", AKind, ADeclaredType);
    LinkedItem = ResultVar;
    LocalProgram->AddEntry("Result", ResultVar);
  }
}

TscProcVariable::~TscProcVariable() {
  // The parameters belong to Params in the base class, which is destroyed after this body. The
  // scope has to let go of them first, so that it doesn't deal with them when it is reset.
  for (auto& P : Params) LocalProgram->Remove(P.get());
  LocalProgram.reset();
}

namespace {
// Restores the state of the surrounding call however the body ends, by return or by exception.
// Saved matters in recursion: when the inner call ends, Executing goes back to true for the outer
// one.
struct TExecutingGuard {
  TscProcVariable* Proc;
  bool Saved;
  TscScope* Main = nullptr;
  TscScope* SavedCurrent = nullptr;
  ~TExecutingGuard() {
    // Main stays null when no main program was found, and then there is nothing to put back.
    if (Main) Main->CurrentProgram = SavedCurrent;
    Proc->Executing = Saved;
  }
};
}  // namespace

namespace {
// Script calls nest inside the interpreter's own calls; a runaway recursion is stopped with an
// error long before it could exhaust the thread's stack.
thread_local int GCallDepth = 0;
constexpr int kMaxCallDepth = 600;
struct TDepthGuard {
  TDepthGuard() {
    // The check comes before the increment because a constructor that throws has no destructor
    // run; counting first would leave the depth one too high after each refused call.
    if (GCallDepth >= kMaxCallDepth) throw Exception("Stack overflow: procedure calls nested too deeply");
    ++GCallDepth;
  }
  ~TDepthGuard() { --GCallDepth; }
};
}  // namespace

// Calls the procedure: the body runs in LocalProgram, and a function answers its Result while a
// plain procedure answers null. Arguments must have been stored in Params beforehand.
TscValue TscProcVariable::FetchValue() {
  TDepthGuard Depth;
  TExecutingGuard Guard{this, Executing};
  Executing = true;
  // Result starts afresh on each call, so a body that never assigns it doesn't return the value of
  // the call before. Value is set directly, without StoreValue.
  if (ResultVar) ResultVar->Value = ResultVar->Convert(TscValue());
  // Climbs from the local scope to the main program, which is told which scope is running; the
  // guard notes the former one first, so nested calls unwind in order.
  for (TscScope* S = LocalProgram.get(); S; S = S->ParentScript)
    if (S->IsMainProgram) {
      Guard.Main = S;
      Guard.SavedCurrent = S->CurrentProgram;
      S->CurrentProgram = LocalProgram.get();
      break;
    }
  TscScope* P = LocalProgram.get();
  // A body starts with clean run flags, so a stray break of an earlier call cannot stop it.
  P->BreakRequested = P->ContinueRequested = P->ExitRequested = P->StopRequested = false;
  P->Running = true;
  try {
    P->MainBlock.Run();
  } catch (...) {
    // The flags are cleared on failure too, or the scope would still count as running after the
    // exception has left.
    P->BreakRequested = P->ContinueRequested = P->ExitRequested = P->StopRequested = P->Running = false;
    throw;
  }
  P->BreakRequested = P->ContinueRequested = P->ExitRequested = P->StopRequested = P->Running = false;
  if (ResultVar) return ResultVar->FetchValue();
  return Variant::MakeNull();
}

// ---- classes and members ----

TscClassVariable::TscClassVariable(const TscClassRef* AClass, const std::string& AAncestor, TscScript* AScript)
    : TscCustomVariable(AClass ? AClass->ClassName : std::string(), vkClass, AClass ? AClass->ClassName : std::string()),
      UpperName(ScUpperCase(Name)),
      Ancestor(AAncestor),
      ClassRef(AClass),
      Script(AScript) {
  // Published properties become members first (sorted by name), so they win over
  // registered members of the same name.
  if (AClass) {
    // Sorting is done on a copy of the pointers, so the class's own property list keeps its order.
    std::vector<const TPropInfo*> Props(AClass->Properties().begin(), AClass->Properties().end());
    std::stable_sort(Props.begin(), Props.end(),
                     [](const TPropInfo* A, const TPropInfo* B) { return ScUpperCase(A->Name) < ScUpperCase(B->Name); });
    for (const TPropInfo* Prop : Props) {
      TscVarType K = vkInteger;
      std::string T;
      switch (Prop->Kind) {
        case TTypeKind::tkMethod:
        // This continue belongs to the for loop, so methods and unknown kinds get no member at
        // all.
        case TTypeKind::tkUnknown: continue;
        case TTypeKind::tkChar: K = vkChar; break;
        case TTypeKind::tkEnumeration:
          K = Prop->IsBoolean ? vkBoolean : vkEnum;
          T = Prop->TypeName;
          break;
        case TTypeKind::tkFloat: K = vkFloat; break;
        case TTypeKind::tkString: K = vkString; break;
        // Sets share the kind of enumerations; the declared type name, which NameSetMembers may
        // replace below, tells them apart.
        case TTypeKind::tkSet: K = vkEnum; T = Prop->TypeName; break;
        case TTypeKind::tkClass: K = vkClass; T = Prop->TypeName; break;
        case TTypeKind::tkVariant: K = vkVariant; break;
        default: K = vkInteger; break;
      }
      auto M = std::make_unique<TscPropertyHelper>(Prop->Name, K, T);
      M->FromRtti = true;
      M->RegisteringClass = AClass;
      M->ReadOnly = !Prop->Writable();
      Members.push_back(std::move(M));
    }
    NameSetMembers();
  }
  // The optional parameter lets the class name be written alone or as a cast with one argument,
  // and FetchValue reads it from there.
  auto P = std::make_unique<TscParamItem>(std::string(), vkVariant, std::string());
  P->Optional = true;
  AddParam(std::move(P));
}

void TscClassVariable::NameSetMembers() {
  // The class library calls a set type "set of <element>", scripts by the name they registered
  // with its constants; assignments are checked against the latter.
  if (!ClassRef) return;
  for (const auto& M : Members) {
    auto* P = dynamic_cast<TscPropertyHelper*>(M.get());
    if (!P || !P->FromRtti || P->Kind != vkEnum) continue;
    // Thanks to this test the method can be called again, for instance after more types are
    // registered: members already renamed are skipped, and those still without a script name are
    // tried once more.
    if (P->DeclaredType != "set" && P->DeclaredType.rfind("set of ", 0) != 0) continue;  // named already
    PPropInfo Prop = ClassRef->FindProperty(P->Name);
    if (!Prop || Prop->Kind != TTypeKind::tkSet) continue;
    if (const TEnumInfo* E = Prop->EnumInfo()) {
      std::string T = ScSetTypeName(*E, Script);
      if (!T.empty()) P->DeclaredType = T;
    }
  }
}

TscValue TscClassVariable::FetchValue() {
  TscParamItem* P = Param(0);
  TscValue V = P->Value;
  // The argument is taken out as it is read; otherwise a later bare use of the class name would
  // pass for a cast of the old value.
  P->Value = Variant::MakeNull();
  if (!V.IsNull()) return V;  // a type cast
  // The bare class name: a token for the constructor member, which makes the instance.
  return Variant::MakeNull();
}

// Looks through the class's own members before its ancestor's, so the nearest and then the
// earliest added match wins. Ancestors are found by name in the script at each search, and an
// unknown one ends it with null.
TscCustomVariable* TscClassVariable::FindMember(const std::string& AName) const {
  std::string U = ScUpperCase(AName);
  for (const TscClassVariable* C = this; C;) {
    for (const auto& M : C->Members)
      if (M->UpperName == U) return M.get();
    if (C->Ancestor.empty() || !C->Script) break;
    const TscClassVariable* Next = C->Script->FindClass(C->Ancestor);
    // A class whose ancestor name leads back to itself would otherwise be searched forever.
    if (Next == C) break;
    C = Next;
  }
  return nullptr;
}

namespace {
// Parses the header into a temporary declaration and moves its parameters into the new helper. The
// caller still has to set a handler.
std::unique_ptr<TscMethodHelper> MakeMethod(const std::string& Syntax, TscScript* Script) {
  std::unique_ptr<TscCustomVariable> Decl = ParseDeclaration(Syntax, Script);
  auto M = std::make_unique<TscMethodHelper>(Decl->Name, Decl->Kind, Decl->DeclaredType);
  M->IsMacro = Decl->IsMacro;
  M->Params = std::move(Decl->Params);
  M->ReadOnly = true;
  M->Syntax = Syntax;
  // One slot per parameter, counted from 0: three parameters give bounds 0..2. Without parameters
  // no array is created, as its upper bound would be -1.
  if (!M->Params.empty()) M->ArgumentArray = ScArrayCreate({0}, {int32_t(M->Params.size()) - 1});
  return M;
}
}  // namespace

std::unique_ptr<TscMethodHelper> ScMakeMethodHelper(const std::string& Syntax, TscScript* Script) { return MakeMethod(Syntax, Script); }

// The pointer returned is for further setup only; Members owns the method.
TscMethodHelper* TscClassVariable::AddMethod(const std::string& Syntax, TscMethodHandler Handler) {
  auto M = MakeMethod(Syntax, Script);
  M->Handler = std::move(Handler);
  M->RegisteringClass = ClassRef;
  TscMethodHelper* R = M.get();
  Members.push_back(std::move(M));
  return R;
}

// Differs from AddMethod in how the arguments travel: the handler receives them in one array
// instead of reading them from the helper.
TscMethodHelper* TscClassVariable::AddMethodParams(const std::string& Syntax, TscMethodArrayHandler Handler) {
  auto M = MakeMethod(Syntax, Script);
  M->ArrayHandler = std::move(Handler);
  M->RegisteringClass = ClassRef;
  TscMethodHelper* R = M.get();
  Members.push_back(std::move(M));
  return R;
}

// Rewrites the header as a function, since that is what the declaration parser is given:
// "constructor Create(A: Integer);" becomes "function Create(A: Integer): Constructor". The first
// word is dropped unread, and the semicolons must go before the result type is appended.
TscMethodHelper* TscClassVariable::AddConstructor(const std::string& Syntax, TscMethodHandler Handler) {
  size_t Blank = Syntax.find(' ');
  std::string Rest = Blank == std::string::npos ? std::string() : Syntax.substr(Blank + 1);
  while (!Rest.empty() && Rest.back() == ';') Rest.pop_back();
  return AddMethod("function " + Rest + ": Constructor", std::move(Handler));
}

void TscClassVariable::AddProperty(const std::string& AName, const std::string& ADeclaredType, TscPropertyGetHandler Getter,
                                   TscPropertySetHandler Setter) {
  auto P = std::make_unique<TscPropertyHelper>(AName, KindOfTypeName(ADeclaredType, Script), ADeclaredType);
  P->RegisteringClass = ClassRef;
  P->Getter = std::move(Getter);
  P->Setter = std::move(Setter);
  // Has to ask P->Setter, as the argument Setter has been moved from. A property without a setter
  // is read-only.
  P->ReadOnly = !P->Setter;
  Members.push_back(std::move(P));
}

// Builds a function header from the list of index types and registers it as a method: Cells with
// "Integer, String" and result type String becomes "function Cells(p0: Integer; p1: String):
// String". Empty entries are skipped and don't use up a number.
TscMethodHelper* TscClassVariable::AddIndexProperty(const std::string& AName, const std::string& IndexTypes,
                                                    const std::string& ADeclaredType, TscMethodHandler Handler, bool AReadOnly) {
  std::string Header = "function " + AName + "(";
  size_t Start = 0;
  int N = 0;
  while (Start <= IndexTypes.size()) {
    size_t Comma = IndexTypes.find(',', Start);
    std::string T = IndexTypes.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start);
    while (!T.empty() && T.front() == ' ') T.erase(0, 1);
    while (!T.empty() && T.back() == ' ') T.pop_back();
    if (!T.empty()) {
      if (N > 0) Header += "; ";
      Header += "p" + std::to_string(N++) + ": " + T;
    }
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  Header += "): " + ADeclaredType;
  TscMethodHelper* M = AddMethod(Header, std::move(Handler));
  // Overrides the read-only mark that MakeMethod sets on methods.
  M->ReadOnly = AReadOnly;
  M->IsIndexedProperty = true;
  return M;
}

TscMethodHelper* TscClassVariable::AddDefaultProperty(const std::string& AName, const std::string& IndexTypes,
                                                      const std::string& ADeclaredType, TscMethodHandler Handler, bool AReadOnly) {
  TscMethodHelper* M = AddIndexProperty(AName, IndexTypes, ADeclaredType, std::move(Handler), AReadOnly);
  // Points at an item owned by Members; a later call replaces the default, while the earlier
  // property remains an ordinary member.
  DefaultProperty = M;
  return M;
}

void TscClassVariable::AddComponent(const std::string& AName, const TscValue& Object, const std::string& ClassName) {
  auto C = std::make_unique<TscComponentHelper>(AName, vkClass, ClassName);
  C->Value = Object;
  Members.push_back(std::move(C));
}

// Published properties are read through the class's run-time type information and others through
// Getter. With no object a published property reads as null, whereas a getter is called all the
// same and must cope with a null Obj.
TscValue TscPropertyHelper::FetchValue() {
  TscValue R = Variant::MakeNull();
  TObject* Obj = ScObject(OwnerValue);
  if (FromRtti) {
    if (Obj)
      if (PPropInfo Prop = Obj->ClassType()->FindProperty(Name)) R = GetPropValue(Obj, Prop, false);
  } else if (Getter) {
    R = Getter(Obj, RegisteringClass, UpperName);
  }
  if (Kind == vkBoolean) {
    // Booleans always come out as true or false: null and empty count as false, other types as
    // true when not zero.
    bool B = R.IsNull() || R.IsEmpty() ? false : (R.Type() == varBoolean ? R.RawBool() : R.AsDouble() != 0.0);
    R = TscValue(B);
  }
  return R;
}

void TscPropertyHelper::StoreValue(const TscValue& V) {
  if (ReadOnly) return;
  TObject* Obj = ScObject(OwnerValue);
  // Writing a property of nil would reach freed or foreign memory in a host; it is refused.
  if (!Obj) throw Exception("Object required to set property " + Name);
  ScObject(V.Type() == varObject ? V : Variant());  // a freed object is not stored anywhere
  if (FromRtti) {
    PPropInfo Prop = Obj->ClassType()->FindProperty(Name);
    if (!Prop || !Prop->Writable()) return;
    // Three kinds need their value reshaped before it is set: booleans are converted, an empty
    // string becomes the character 0, and an array of set constants is folded into bits. The rest
    // goes in as it is.
    if (Prop->Kind == TTypeKind::tkEnumeration && Prop->IsBoolean) SetPropValue(Obj, Prop, Variant(V.AsBoolean()));
    else if (Prop->Kind == TTypeKind::tkChar && V.AsString().empty()) SetPropValue(Obj, Prop, Variant(std::string(1, '\0')));
    // A set constructor is the list of its members' constants, each one bit of the set.
    else if (Prop->Kind == TTypeKind::tkSet && V.IsArray()) SetPropValue(Obj, Prop, Variant(ScSetBits(V)));
    else SetPropValue(Obj, Prop, V);
    return;
  }
  if (Setter) Setter(Obj, RegisteringClass, UpperName, V);
}

// The index one past the last parameter answers the value being assigned. In the write handler of
// a property with one index, 0 is the index and 1 the new value.
TscValue TscMethodHelper::GetParamValue(int Index) const {
  if (Index >= 0 && Index < ParamCount()) return Params[size_t(Index)]->Value;
  if (Index == ParamCount()) return AssignedValue;
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TscMethodHelper::SetParamValue(int Index, const TscValue& V) {
  if (Index < 0 || Index >= ParamCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  Params[size_t(Index)]->StoreValue(V);
}

TscValue TscMethodHelper::FetchValue() {
  TObject* Obj = OwnerValue.IsNull() ? nullptr : ScObject(OwnerValue);
  // An indexed property has one handler for both directions and tells them apart by the name:
  // CELLS.GET here, CELLS.SET in StoreValue.
  std::string N = IsIndexedProperty ? UpperName + ".GET" : UpperName;
  if (ArrayHandler) {
    int32_t I = 0;
    // ArgumentArray is reused from call to call, so every slot is filled again before the handler
    // sees it.
    for (const auto& P : Params) ScArrayPut(ArgumentArray, &I, 1, P->Value), ++I;
    TscValue Res = ArrayHandler(Obj, RegisteringClass, N, ArgumentArray);
    I = 0;
    for (const auto& P : Params) {
      // Only var parameters take back what the handler left in the array; changes to the others
      // are lost.
      if (P->IsVar) P->Value = ScArrayGet(ArgumentArray, &I, 1);
      ++I;
    }
    return Res;
  }
  if (Handler) return Handler(Obj, RegisteringClass, N, this);
  return TscValue(int32_t(0));
}

void TscMethodHelper::StoreValue(const TscValue& V) {
  if (!IsIndexedProperty) return;
  TObject* Obj = ScObject(OwnerValue);
  if (ArrayHandler) {
    // A separate array with one more slot, because the assigned value follows the indices: two
    // parameters give bounds 0..2, with the value at 2.
    TscValue A = ScArrayCreate({0}, {int32_t(Params.size())});
    int32_t I = 0;
    for (const auto& P : Params) ScArrayPut(A, &I, 1, P->Value), ++I;
    ScArrayPut(A, &I, 1, V);
    ArrayHandler(Obj, RegisteringClass, UpperName + ".SET", A);
  } else if (Handler) {
    // The value is lent to the handler, which reads it through GetParamValue(ParamCount()). It is
    // cleared on both ways out, so the helper doesn't hold on to an object or a large array.
    AssignedValue = V;
    try {
      Handler(Obj, RegisteringClass, UpperName + ".SET", this);
    } catch (...) {
      AssignedValue = Variant::MakeNull();
      throw;
    }
    AssignedValue = Variant::MakeNull();
  }
}

// ---- array and string helpers ----

TscArrayHelper::TscArrayHelper(const std::string& ADeclaredType, TscVarType AKind, int Dims, int Required)
    : TscCustomHelper(std::string(), AKind, ADeclaredType) {
  for (int I = 0; I < Dims; ++I) {
    auto P = std::make_unique<TscParamItem>(std::string(), vkInteger, std::string());
    // The first Required indices must be given and the rest may be left out: Dims 3 and Required 1
    // make the last two optional.
    P->Optional = I >= Required;
    AddParam(std::move(P));
  }
}

namespace {
size_t ArrayIndices(const TscCustomVariable* Helper, const TscValue& Arr, int32_t* Index) {
  size_t Dims = size_t(VarArrayDimCount(Arr));
  // Callers pass room for three indices, so more dimensions must not reach the loop. The answer 0
  // makes a read give null and a write do nothing.
  if (Dims < 1 || Dims > 3) return 0;
  for (size_t I = 0; I < Dims; ++I) {
    if (I >= Helper->Params.size()) throw EVariantError("Variant array index out of bounds");
    Index[I] = Helper->Params[I]->Value.AsInteger();
  }
  return Dims;
}
}  // namespace

TscValue TscArrayHelper::FetchValue() {
  // The array may lie in the parent item or, when that holds none, in OwnerValue, such as an array
  // returned by a property.
  const TscValue& Arr = ParentItem && !ParentItem->Value.IsArray() ? OwnerValue : (ParentItem ? ParentItem->Value : OwnerValue);
  if (!Arr.IsArray()) throw EVariantError("Variant is not an array");
  int32_t Index[3];
  size_t Dims = ArrayIndices(this, Arr, Index);
  if (!Dims) return Variant::MakeNull();
  return ScArrayGet(Arr, Index, Dims);
}

void TscArrayHelper::StoreValue(const TscValue& V) {
  if (!ParentItem) return;
  // A reference, so the element is changed inside the parent's own array; a copy would lose the
  // write.
  TscValue& Arr = ParentItem->Value;
  if (!Arr.IsArray()) throw EVariantError("Variant is not an array");
  int32_t Index[3];
  size_t Dims = ArrayIndices(this, Arr, Index);
  if (!Dims) return;
  ScArrayPut(Arr, Index, Dims, V);
}

TscStringHelper::TscStringHelper() : TscCustomHelper("__StringHelper", vkChar, std::string()) {
  AddParam(std::make_unique<TscParamItem>(std::string(), vkInteger, std::string()));
}

// Counts characters from 1, not bytes. In "aéb" character 2 spans byte offsets 1 to 3, so both
// bytes of the é are returned.
std::string ScCharAt(const std::string& S, int64_t I) {
  size_t Len = Utf8Length(S);
  if (I < 1 || size_t(I) > Len) throw ERangeError("Range check error: index " + std::to_string(I) + " outside 1.." + std::to_string(Len));
  size_t B = Utf8Offset(S, size_t(I - 1)), E = Utf8Offset(S, size_t(I));
  return S.substr(B, E - B);
}

void ScSetCharAt(std::string& S, int64_t I, const std::string& Ch) {
  size_t Len = Utf8Length(S);
  if (I < 1 || size_t(I) > Len) throw ERangeError("Range check error: index " + std::to_string(I) + " outside 1.." + std::to_string(Len));
  size_t B = Utf8Offset(S, size_t(I - 1)), E = Utf8Offset(S, size_t(I));
  // Only the first character of Ch is used, and an empty Ch writes the character 0. The string may
  // change its length in bytes, but it keeps its number of characters.
  std::string First = Ch.empty() ? std::string(1, '\0') : Ch.substr(0, Utf8Offset(Ch, 1));
  S.replace(B, E - B, First);
}

TscValue TscStringHelper::FetchValue() { return TscValue(ScCharAt(OwnerValue.AsString(), Params[0]->Value.AsInt64())); }

void TscStringHelper::StoreValue(const TscValue& V) {
  std::string S = OwnerValue.AsString();
  ScSetCharAt(S, Params[0]->Value.AsInt64(), V.AsString());
  // The edited copy goes back through the parent's StoreValue, so its read-only mark and
  // conversions still apply. Without a parent the change is dropped.
  if (ParentItem) ParentItem->StoreValue(TscValue(S));
}

void TscClassVariable::AddEvent(const std::string& AName, TscEventAdapterClass AdapterClass) {
  Members.push_back(std::make_unique<TscEventHelper>(AName, ClassRef, std::move(AdapterClass)));
}

// The value is the name of a script procedure, looked up from the calling scope, or "0" to detach
// the event, which sets an empty handler.
void TscEventHelper::StoreValue(const TscValue& V) {
  TObject* Obj = ScObject(OwnerValue);
  if (!Obj) throw Exception("Object required to set event " + Name);
  std::string Text = V.AsString();
  std::any Handler;
  if (Text != "0") {
    auto* Proc = CallerProgram ? dynamic_cast<TscProcVariable*>(CallerProgram->Find(Text)) : nullptr;
    if (!Proc) throw Exception(SEventError);
    std::unique_ptr<TscCustomEvent> Adapter = AdapterClass(Obj, Proc);
    // An event passes a fixed number of arguments; a procedure wanting more would read garbage.
    if (Proc->ParamCount() > Adapter->ArgumentCount()) throw Exception(SEventError);
    Handler = Adapter->Handler();
    // The adapter has to outlive this call, since the object's event now leads to it; it is
    // therefore handed to the caller's scope, under an empty name.
    TscCustomEvent* Raw = Adapter.release();
    CallerProgram->AddEntry(std::string(), Raw);
    Raw->RegisteredBy = RegisteredAsAdapter;
  }
  SetMethodProp(Obj, Name, Handler);
}

// Arguments and parameters are paired up to the shorter list: three arguments for a procedure with
// one parameter pass just the first. After the run, var parameters are copied back into Args for
// the host to read.
Variant TscCustomEvent::Call(std::vector<Variant>& Args) {
  for (int I = 0; I < Proc->ParamCount() && size_t(I) < Args.size(); ++I) Proc->Param(I)->StoreValue(Args[size_t(I)]);
  Variant R = Proc->FetchValue();
  for (int I = 0; I < Proc->ParamCount() && size_t(I) < Args.size(); ++I)
    if (Proc->Param(I)->IsVar) Args[size_t(I)] = Proc->Param(I)->Value;
  return R;
}
