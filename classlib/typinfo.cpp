/*
 * Keeps one process-wide registry of class and enum descriptions, and reads, writes and lists
 * properties by name through it. An object's dynamic type leads to its class record, the record to
 * a property list merged with the ancestors' lists, and an entry there to the functions that touch
 * the object. The typed getters and setters near the end look the property up first and then
 * mostly share GetPropValue and SetPropValue, which convert between names and ordinals. One
 * recursive lock guards the registry's maps, and enum descriptions are found by type when needed.
 * A class must be described before it can be found by name or created.
 */
#include "classlib/typinfo.h"

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

// Class names are looked up without regard to case, so "TButton" and "TBUTTON" give the same key.
std::string Key(std::string_view Name) { return UpperCase(Name); }

struct TRegistry {
  // Recursive because the lookups nest: Properties holds the lock while building a list, and
  // ClassParent takes it again through ClassInfoOf.
  std::recursive_mutex Lock;
  // Owns the records. They sit on the heap, so a TClass pointer stays valid when the map grows.
  std::unordered_map<std::type_index, std::unique_ptr<TClassInfo>> ByType;
  // Points into the records of ByType without owning them. A class can lose its name here and
  // still be found by type.
  std::map<std::string, TClass> ByName;
  std::unordered_map<std::type_index, TClass> Nearest;  // cache for ClassType of unregistered types
  std::unordered_map<std::type_index, std::unique_ptr<TEnumInfo>> Enums;
  std::atomic<uint64_t> Generation{1};  // counts the classes described, for ClassType's kept answers

  // Describes the three root classes by calling Add directly. NewClass would ask Registry() for
  // the very object that is still being constructed.
  TRegistry() {
    auto& Obj = Add(typeid(TObject), typeid(void), "TObject");
    Obj.IsInstance = [](const TObject*) { return true; };
    Obj.Factory = [](TComponent*) -> TObject* { return new TObject(); };
    auto& Per = Add(typeid(TPersistent), typeid(TObject), "TPersistent");
    Per.IsInstance = [](const TObject* O) { return dynamic_cast<const TPersistent*>(O) != nullptr; };
    Per.Factory = [](TComponent*) -> TObject* { return new TPersistent(); };
    auto& Comp = Add(typeid(TComponent), typeid(TPersistent), "TComponent");
    Comp.IsInstance = [](const TObject* O) { return dynamic_cast<const TComponent*>(O) != nullptr; };
    Comp.Factory = [](TComponent* Owner) -> TObject* { return new TComponent(Owner); };
    Comp.OwnProps.emplace_back();
    TPropInfo& NameProp = Comp.OwnProps.back();
    NameProp.Name = "Name";
    NameProp.Kind = TTypeKind::tkString;
    NameProp.TypeName = "String";
    // The cast needs a TComponent. That holds when the property was found through the object's own
    // class.
    NameProp.Get = [](TObject* O) { return Variant(static_cast<TComponent*>(O)->Name()); };
    NameProp.Set = [](TObject* O, const Variant& V) { static_cast<TComponent*>(O)->SetName(V.AsString()); };
    NameProp.StoredFlag = false;  // written as the object's header, not as a property
    Comp.OwnProps.emplace_back();
    TPropInfo& TagProp = Comp.OwnProps.back();
    TagProp.Name = "Tag";
    TagProp.Kind = TTypeKind::tkInteger;
    TagProp.TypeName = "Integer";
    TagProp.Get = [](TObject* O) { return Variant(int64_t(static_cast<TComponent*>(O)->Tag)); };
    TagProp.Set = [](TObject* O, const Variant& V) { static_cast<TComponent*>(O)->Tag = intptr_t(V.AsInt64()); };
    // With 0 declared as the default, IsStored answers false for a component whose Tag is still 0.
    TagProp.HasDefault = true;
    TagProp.Default = Variant(0);
  }

  // Gives the record for Type with its names and types set; the caller fills in the rest. The
  // caller must hold Lock, except in the constructor, where nobody else can reach the registry
  // yet.
  TClassInfo& Add(const std::type_index& Type, const std::type_index& Parent, const std::string& Name) {
    auto& Slot = ByType[Type];
    if (Slot) {
      // A class described twice: the new description replaces the old one in the same record,
      // so that class references others hold stay valid.
      auto It = ByName.find(Key(Slot->ClassName));
      // The old name goes only while it still leads to this record; another class may have taken
      // it since.
      if (It != ByName.end() && It->second == Slot.get()) ByName.erase(It);
      *Slot = TClassInfo();
    } else {
      Slot = std::make_unique<TClassInfo>();
    }
    Slot->ClassName = Name;
    Slot->Type = Type;
    Slot->ParentType = Parent;
    // The last class described under a name gets that name.
    ByName[Key(Name)] = Slot.get();
    // The new class may be a closer ancestor of a type whose nearest class was already worked out,
    // so those answers are dropped.
    Nearest.clear();
    // Makes the answers that threads keep in ClassType out of date.
    ++Generation;
    return *Slot;
  }
};

// Built on the first call, so descriptions made while other static objects are being initialised
// find it ready.
TRegistry& Registry() {
  static TRegistry R;
  return R;
}

// Any Boolean value other than 0 reads "True". An enum that was not registered gives its number as
// text.
std::string EnumName(const TPropInfo& P, int Value) {
  if (P.IsBoolean) return Value ? "True" : "False";
  const TEnumInfo* E = P.EnumInfo();
  return E ? E->NameOf(Value) : std::to_string(Value);
}

}  // namespace

struct TClassRegistryAccess {
  // Merges the parent's list with the class's own properties. An own property takes the place of
  // an inherited one with the same name: parent Name, Tag and own Tag, Caption give Name, own Tag,
  // Caption. The entries point into OwnProps, so the descriptions must stay where they are while
  // the list is in use. The caller holds the registry lock, as this fills the cache of a const
  // object.
  static void Build(const TClassInfo& C) {
    if (C.FPropsBuilt) return;
    std::vector<const TPropInfo*> All;
    // Builds the parent's list first if needed, and so on up to the root, then copies it.
    if (TClass P = C.ClassParent()) All = P->Properties();
    for (const TPropInfo& Own : C.OwnProps) {
      bool Replaced = false;
      for (auto& Existing : All)
        if (SameText(Existing->Name, Own.Name)) { Existing = &Own; Replaced = true; break; }
      if (!Replaced) All.push_back(&Own);
    }
    C.FAllProps = std::move(All);
    C.FPropsBuilt = true;
  }
};

namespace typinfo_detail {
TClassInfo& NewClass(const std::type_index& Type, const std::type_index& Parent, const std::string& Name) {
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  // Subclasses built their property lists from the old description.
  for (auto& [T, C] : R.ByType) C->ResetPropertyCache();
  return R.Add(Type, Parent, Name);
}
}  // namespace typinfo_detail

// The ordinal is the position in Names, found without regard to case; -1 means there is no such
// name.
int TEnumInfo::ValueOf(const std::string& Name) const {
  for (size_t I = 0; I < Names.size(); ++I)
    if (SameText(Names[I], Name)) return int(I);
  return -1;
}

// A value without a name comes out as its number: with three names, 1 gives the second name and 5
// gives "5".
std::string TEnumInfo::NameOf(int Value) const {
  if (Value >= 0 && size_t(Value) < Names.size()) return Names[size_t(Value)];
  return std::to_string(Value);
}

// Looked up on each call, so the enum may be registered after the property that uses it.
const TEnumInfo* TPropInfo::EnumInfo() const { return EnumInfoOf(EnumType); }

// Compares the current value with the declared default, or with nil, empty text or 0.0 where none
// is declared. The kinds handled by the last branch, such as integers, enums and sets, have no
// implied default: without a declared one the answer is false.
bool TPropInfo::IsDefaultValue(TObject* Instance) const {
  switch (Kind) {
    case TTypeKind::tkClass:
      return GetObject && GetObject(Instance) == nullptr && !HasDefault;
    case TTypeKind::tkMethod:
      return !HasMethod || !HasMethod(Instance);
    case TTypeKind::tkString:
    case TTypeKind::tkChar:
      // Without a declared default an empty string is the default.
      return Get && Get(Instance).AsString() == (HasDefault ? Default.AsString() : std::string());
    case TTypeKind::tkFloat:
      if (!HasDefault) return Get && Get(Instance).AsDouble() == 0.0;
      return Get && Get(Instance).AsDouble() == Default.AsDouble();
    case TTypeKind::tkVariant:
      return Get && Get(Instance).IsEmpty();
    default:
      if (!HasDefault || !Get) return false;
      return Get(Instance).AsInt64() == Default.AsInt64();
  }
}

// The fixed flag is checked first, then the object's own StoredFn, and the value last.
bool TPropInfo::IsStored(TObject* Instance) const {
  if (!StoredFlag) return false;
  if (StoredFn && !StoredFn(Instance)) return false;
  // Object properties count as stored whatever they hold; IsDefaultValue is not asked.
  if (Kind == TTypeKind::tkClass) return true;
  return !IsDefaultValue(Instance);
}

TClass TClassInfo::ClassParent() const {
  // The type void marks the root, as for TObject. A parent type that was not registered also gives
  // null and ends the walk upwards.
  if (ParentType == std::type_index(typeid(void))) return nullptr;
  return ClassInfoOf(ParentType);
}

// A class inherits from itself too. Comparing pointers is enough because a type keeps one record,
// even when it is described again.
bool TClassInfo::InheritsFrom(TClass AClass) const {
  for (TClass C = this; C; C = C->ClassParent())
    if (C == AClass) return true;
  return false;
}

// Owner is handed to the factory, which may ignore it, as those of TObject and TPersistent do.
TObject* TClassInfo::CreateInstance(TComponent* Owner) const {
  if (!Factory) throw EClassNotFound("Class " + ClassName + " cannot be created");
  return Factory(Owner);
}

// Returns a reference to the cached list. Describing another class resets the caches, so don't
// hold the reference across that.
const std::vector<const TPropInfo*>& TClassInfo::Properties() const {
  std::lock_guard G(Registry().Lock);
  TClassRegistryAccess::Build(*this);
  return FAllProps;
}

const TPropInfo* TClassInfo::FindProperty(const std::string& Name) const {
  for (const TPropInfo* P : Properties())
    if (SameText(P->Name, Name)) return P;
  return nullptr;
}

// Starts at the class itself, so its own method hides an inherited one of the same name.
const TMethodInfo* TClassInfo::FindMethod(const std::string& Name) const {
  for (TClass C = this; C; C = C->ClassParent())
    for (const TMethodInfo& M : C->OwnMethods)
      if (SameText(M.Name, Name)) return &M;
  return nullptr;
}

// Finds exact types only; an unregistered descendant gives null here, while ClassOf looks for its
// nearest registered class.
TClass ClassInfoOf(const std::type_index& Type) {
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  auto It = R.ByType.find(Type);
  return It == R.ByType.end() ? nullptr : It->second.get();
}

namespace {

// Tries the object's exact type, then the cached answer, then asks the registered classes whether
// the object is an instance. For an unregistered descendant of TComponent with nothing closer
// registered, TObject (depth 0), TPersistent (1) and TComponent (2) match, and TComponent wins.
TClass ClassOf(const TObject* Object) {
  std::type_index Type(typeid(*Object));
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  if (auto It = R.ByType.find(Type); It != R.ByType.end()) return It->second.get();
  if (auto It = R.Nearest.find(Type); It != R.Nearest.end()) return It->second;
  // The deepest registered class this object is an instance of.
  TClass Best = nullptr;
  // Starts below 0 so that a root class, at depth 0, can still be chosen.
  int BestDepth = -1;
  for (auto& [T, C] : R.ByType) {
    if (!C->IsInstance || !C->IsInstance(Object)) continue;
    int Depth = 0;
    for (TClass P = C->ClassParent(); P; P = P->ClassParent()) ++Depth;
    if (Depth > BestDepth) { Best = C.get(); BestDepth = Depth; }
  }
  // A null result is kept as well, which saves repeating the search.
  R.Nearest[Type] = Best;
  return Best;
}

}  // namespace

TClass TObject::ClassType() const {
  // Asked for again and again (for every property read or written): each thread keeps answers by
  // the address of the object's type, as long as no class is described anew. Plain values, so
  // they outlast the thread's end for objects freed after it.
  struct TKnown {
    const std::type_info* Type;
    TClass Class;
    uint64_t Generation;
  };
  // Starts zeroed for each thread. Generation counts from 1, so an unused entry can't pass for a
  // kept answer.
  thread_local TKnown Known[64];
  const std::type_info* Type = &typeid(*this);
  // The lowest four address bits are dropped as they vary little. Types 1024 bytes apart share a
  // slot (0x1000 and 0x1400 both give 0); the later one then overwrites the earlier, which costs
  // another search but no wrong answer, since Type is compared.
  TKnown& K = Known[(reinterpret_cast<uintptr_t>(Type) >> 4) % 64];
  // Read before the search: if a class is described meanwhile, the answer is kept under the old
  // number and asked for again next time.
  const uint64_t Now = Registry().Generation.load(std::memory_order_acquire);
  if (K.Type == Type && K.Generation == Now) return K.Class;
  TClass Result = ClassOf(this);
  K = {Type, Result, Now};
  return Result;
}

// Points the name at AClass, replacing any other holder. Add has already done this for a described
// class, so it matters after UnRegisterClass or when another class took the name.
void RegisterClass(TClass AClass) {
  if (!AClass) return;
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  R.ByName[Key(AClass->ClassName)] = AClass;
}

// Takes away the name only, and only if AClass still holds it. The record stays, so ClassType and
// existing TClass pointers keep working.
void UnRegisterClass(TClass AClass) {
  if (!AClass) return;
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  auto It = R.ByName.find(Key(AClass->ClassName));
  if (It != R.ByName.end() && It->second == AClass) R.ByName.erase(It);
}

TClass GetClass(const std::string& ClassName) {
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  auto It = R.ByName.find(Key(ClassName));
  return It == R.ByName.end() ? nullptr : It->second;
}

// Like GetClass, but an unknown name throws instead of giving null.
TClass FindClass(const std::string& ClassName) {
  TClass C = GetClass(ClassName);
  if (!C) throw EClassNotFound("Class " + ClassName + " not found");
  return C;
}

TObject* CreateObjectByName(const std::string& ClassName, TComponent* Owner) {
  return FindClass(ClassName)->CreateInstance(Owner);
}

const TEnumInfo* EnumInfoOf(const std::type_index& Type) {
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  auto It = R.Enums.find(Type);
  return It == R.Enums.end() ? nullptr : It->second.get();
}

const TEnumInfo* RegisterEnumType(const std::type_index& Type, const std::string& TypeName, std::vector<std::string> Names) {
  auto& R = Registry();
  std::lock_guard G(R.Lock);
  auto& Slot = R.Enums[Type];
  // Registering a type again refills the same record, so pointers handed out earlier stay valid.
  if (!Slot) Slot = std::make_unique<TEnumInfo>();
  Slot->TypeName = TypeName;
  Slot->Names = std::move(Names);
  return Slot.get();
}

PPropInfo GetPropInfo(TClass AClass, const std::string& PropName) {
  return AClass ? AClass->FindProperty(PropName) : nullptr;
}

PPropInfo GetPropInfo(const TObject* Instance, const std::string& PropName) {
  return Instance ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

// Returns a copy, which later class descriptions don't change; it is empty for a null object.
std::vector<PPropInfo> GetPropList(const TObject* Instance) {
  if (!Instance) return {};
  TClass C = Instance->ClassType();
  return C ? C->Properties() : std::vector<PPropInfo>{};
}

std::vector<PPropInfo> GetPropList(TClass AClass, TTypeKinds Kinds) {
  std::vector<PPropInfo> R;
  if (!AClass) return R;
  for (PPropInfo P : AClass->Properties())
    if (Kinds.Contains(P->Kind)) R.push_back(P);
  return R;
}

std::vector<PPropInfo> GetPropList(const TObject* Instance, TTypeKinds Kinds) {
  return Instance ? GetPropList(Instance->ClassType(), Kinds) : std::vector<PPropInfo>{};
}

bool IsPublishedProp(const TObject* Instance, const std::string& PropName) {
  return GetPropInfo(Instance, PropName) != nullptr;
}

namespace {
// The lookup for callers that can't go on without the property. A null Instance ends in the same
// exception, so they don't reach the accessors with it.
PPropInfo NeedProp(const TObject* Instance, const std::string& PropName) {
  PPropInfo P = GetPropInfo(Instance, PropName);
  if (!P) throw EPropertyError("Property " + PropName + " does not exist");
  return P;
}
}  // namespace

std::string SetToString(const TEnumInfo& Info, uint64_t Bits, bool Brackets) {
  std::string S;
  for (size_t I = 0; I < 64; ++I) {
    if (!(Bits & (uint64_t(1) << I))) continue;
    if (!S.empty()) S += ',';
    S += Info.NameOf(int(I));
  }
  return Brackets ? "[" + S + "]" : S;
}

// The reverse of SetToString for named elements: "[A, C]" gives 1 + 4 = 5. Brackets and blanks are
// optional, empty items are skipped, and "[]" gives 0. An unknown name throws.
uint64_t StringToSet(const TEnumInfo& Info, const std::string& Value) {
  std::string S = Trim(Value);
  if (!S.empty() && S.front() == '[') S.erase(0, 1);
  if (!S.empty() && S.back() == ']') S.pop_back();
  uint64_t Bits = 0;
  size_t Start = 0;
  // Start may equal the size after a trailing comma; substr then gives an empty item, which is
  // skipped.
  while (Start <= S.size()) {
    size_t Comma = S.find(',', Start);
    std::string Item = Trim(S.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start));
    if (!Item.empty()) {
      int V = Info.ValueOf(Item);
      // A shift by 64 or more is undefined for a 64-bit value, so such ordinals are refused along
      // with unknown names.
      if (V < 0 || V >= 64) throw EPropertyConvertError("Invalid property element: " + Item);
      Bits |= uint64_t(1) << V;
    }
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  return Bits;
}

// P must not be null. Object and method properties are dealt with first, as they don't go through
// Get. PreferStrings turns enums and sets into names; a set whose enum is not registered stays a
// number.
Variant GetPropValue(TObject* Instance, PPropInfo P, bool PreferStrings) {
  if (P->Kind == TTypeKind::tkClass) return Variant(P->GetObject ? P->GetObject(Instance) : nullptr);
  if (P->Kind == TTypeKind::tkMethod) throw EPropertyConvertError("Invalid property type: " + P->Name);
  if (!P->Get) throw EPropertyError("Property " + P->Name + " is write-only");
  Variant V = P->Get(Instance);
  if (P->Kind == TTypeKind::tkEnumeration) {
    // Booleans stay Boolean even with PreferStrings.
    if (P->IsBoolean) return Variant(V.AsBoolean());
    if (PreferStrings) return Variant(EnumName(*P, V.AsInteger()));
  } else if (P->Kind == TTypeKind::tkSet && PreferStrings) {
    if (const TEnumInfo* E = P->EnumInfo()) return Variant(SetToString(*E, uint64_t(V.AsInt64())));
  }
  return V;
}

// Names are turned into numbers before Set is called, so a bad name or ordinal throws while the
// object is still unchanged. Booleans and the remaining kinds reach Set as given.
void SetPropValue(TObject* Instance, PPropInfo P, const Variant& Value) {
  if (P->Kind == TTypeKind::tkClass) {
    if (!P->SetObject) throw EPropertyError("Property " + P->Name + " is read-only");
    // A Null or empty Variant clears the reference.
    if (Value.IsNull() || Value.IsEmpty()) P->SetObject(Instance, nullptr);
    else P->SetObject(Instance, Value.AsObject());
    return;
  }
  if (P->Kind == TTypeKind::tkMethod) throw EPropertyConvertError("Invalid property type: " + P->Name);
  if (!P->Set) throw EPropertyError("Property " + P->Name + " is read-only");
  Variant V = Value;
  if (P->Kind == TTypeKind::tkEnumeration && !P->IsBoolean && Value.IsString()) {
    const TEnumInfo* E = P->EnumInfo();
    int Ord = E ? E->ValueOf(Value.RawString()) : -1;
    // Reached for an unknown name and also when the enum was not registered, as names can't be
    // resolved then.
    if (Ord < 0) throw EPropertyConvertError("Invalid property value");
    V = Variant(Ord);
  } else if (P->Kind == TTypeKind::tkEnumeration && !P->IsBoolean) {
    const TEnumInfo* E = P->EnumInfo();
    int64_t Ord = Value.AsInt64();
    // With three names 0 to 2 pass. Without a registered enum there is no range to check and the
    // number goes through.
    if (E && (Ord < 0 || Ord >= int64_t(E->Names.size()))) throw EPropertyConvertError("Invalid property value");
  } else if (P->Kind == TTypeKind::tkSet && Value.IsString()) {
    const TEnumInfo* E = P->EnumInfo();
    if (!E) throw EPropertyConvertError("Invalid property value");
    // The bits travel as a signed number; GetPropValue casts them back, so element 63 survives
    // too.
    V = Variant(int64_t(StringToSet(*E, Value.RawString())));
  }
  P->Set(Instance, V);
}

Variant GetPropValue(TObject* Instance, const std::string& PropName, bool PreferStrings) {
  return GetPropValue(Instance, NeedProp(Instance, PropName), PreferStrings);
}

void SetPropValue(TObject* Instance, const std::string& PropName, const Variant& Value) {
  SetPropValue(Instance, NeedProp(Instance, PropName), Value);
}

TObject* GetObjectProp(TObject* Instance, const std::string& PropName) {
  PPropInfo P = NeedProp(Instance, PropName);
  // A property of the wrong kind throws, so a null result means that the property holds no object.
  if (P->Kind != TTypeKind::tkClass || !P->GetObject) throw EPropertyConvertError("Invalid property type: " + PropName);
  return P->GetObject(Instance);
}

void SetObjectProp(TObject* Instance, const std::string& PropName, TObject* Value) {
  PPropInfo P = NeedProp(Instance, PropName);
  if (P->Kind != TTypeKind::tkClass) throw EPropertyConvertError("Invalid property type: " + PropName);
  if (!P->SetObject) throw EPropertyError("Property " + PropName + " is read-only");
  P->SetObject(Instance, Value);
}

void SetMethodProp(TObject* Instance, const std::string& PropName, const std::any& Handler) {
  PPropInfo P = NeedProp(Instance, PropName);
  // Handler is passed on as it is; its contained type is not checked here.
  if (P->Kind != TTypeKind::tkMethod || !P->SetMethod) throw EPropertyConvertError("Invalid property type: " + PropName);
  P->SetMethod(Instance, Handler);
}

Variant CallMethod(TObject* Instance, const std::string& MethodName, const std::vector<Variant>& Args) {
  TClass C = Instance ? Instance->ClassType() : nullptr;
  const TMethodInfo* M = C ? C->FindMethod(MethodName) : nullptr;
  if (!M) throw EPropertyError("Method " + MethodName + " does not exist");
  // A negative ParamCount means that the number of arguments is not checked here.
  if (M->ParamCount >= 0 && size_t(M->ParamCount) != Args.size())
    throw EPropertyError("Wrong number of parameters for " + MethodName);
  return M->Invoke(Instance, Args);
}

int64_t GetOrdProp(TObject* Instance, const std::string& PropName) {
  // Without PreferStrings enums and sets arrive as numbers, which AsInt64 needs.
  return GetPropValue(Instance, PropName, false).AsInt64();
}
void SetOrdProp(TObject* Instance, const std::string& PropName, int64_t Value) {
  PPropInfo P = NeedProp(Instance, PropName);
  // Int64 and set properties keep all 64 bits, since a set with element 40 needs bit 40. The other
  // kinds get a 32-bit value.
  SetPropValue(Instance, P, P->Kind == TTypeKind::tkInt64 || P->Kind == TTypeKind::tkSet ? Variant(Value) : Variant(int32_t(Value)));
}
double GetFloatProp(TObject* Instance, const std::string& PropName) { return GetPropValue(Instance, PropName, false).AsDouble(); }
void SetFloatProp(TObject* Instance, const std::string& PropName, double Value) { SetPropValue(Instance, PropName, Variant(Value)); }
// Asks for strings, so an enum gives its name and a set its bracketed list.
std::string GetStrProp(TObject* Instance, const std::string& PropName) { return GetPropValue(Instance, PropName, true).AsString(); }
void SetStrProp(TObject* Instance, const std::string& PropName, const std::string& Value) { SetPropValue(Instance, PropName, Variant(Value)); }
std::string GetEnumProp(TObject* Instance, const std::string& PropName) {
  PPropInfo P = NeedProp(Instance, PropName);
  if (P->Kind != TTypeKind::tkEnumeration) throw EPropertyConvertError("Invalid property type: " + PropName);
  return EnumName(*P, GetPropValue(Instance, P, false).AsInteger());
}
void SetEnumProp(TObject* Instance, const std::string& PropName, const std::string& Value) {
  PPropInfo P = NeedProp(Instance, PropName);
  if (P->Kind != TTypeKind::tkEnumeration) throw EPropertyConvertError("Invalid property type: " + PropName);
  // SetPropValue doesn't parse text for Booleans, so it is done here and bad text is refused
  // before Set is called.
  if (P->IsBoolean) {
    bool B;
    if (!TryStrToBool(Value, B)) throw EPropertyConvertError("Invalid property value");
    SetPropValue(Instance, P, Variant(B));
    return;
  }
  SetPropValue(Instance, P, Variant(Value));
}
std::string GetSetProp(TObject* Instance, const std::string& PropName, bool Brackets) {
  PPropInfo P = NeedProp(Instance, PropName);
  const TEnumInfo* E = P->EnumInfo();
  // Names are needed to write the set out, so an unregistered enum throws here as well.
  if (P->Kind != TTypeKind::tkSet || !E) throw EPropertyConvertError("Invalid property type: " + PropName);
  return SetToString(*E, uint64_t(GetPropValue(Instance, P, false).AsInt64()), Brackets);
}
void SetSetProp(TObject* Instance, const std::string& PropName, const std::string& Value) {
  PPropInfo P = NeedProp(Instance, PropName);
  if (P->Kind != TTypeKind::tkSet) throw EPropertyConvertError("Invalid property type: " + PropName);
  // The text is parsed in SetPropValue, which also throws if the enum is not registered.
  SetPropValue(Instance, P, Variant(Value));
}
Variant GetVariantProp(TObject* Instance, const std::string& PropName) { return GetPropValue(Instance, PropName, false); }
void SetVariantProp(TObject* Instance, const std::string& PropName, const Variant& Value) { SetPropValue(Instance, PropName, Value); }
