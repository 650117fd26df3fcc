#pragma once
// Script items: every name a script can use (variables, constants, types, parameters,
// procedures, host classes and their member helpers).
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/value.h"

class TscScript;
class TscScope;
class TscParamItem;
class TscMethodHelper;
class TscStatement;

enum TscVarType : uint8_t { vkInteger, vkBoolean, vkFloat, vkChar, vkString, vkClass, vkArray, vkVariant, vkEnum, vkConstructor };

// Marker stamped into items registered by the binding modules.
constexpr uintptr_t RegisteredByModules = 1;

using TscGetVariableValueEvent = std::function<TscValue(const std::string& VarName, TscVarType VarTyp, const TscValue& OldValue)>;
// Host handlers. Instance is the object the member applies to (nullptr for global functions,
// for a Null owner and for constructors, which receive the class to build in Caller).
using TscMethodHandler = std::function<TscValue(TObject* Instance, const TscClassRef* ClassRef, const std::string& Name, TscMethodHelper* Caller)>;
using TscMethodArrayHandler = std::function<TscValue(TObject* Instance, const TscClassRef* ClassRef, const std::string& Name, TscValue& Params)>;
using TscPropertyGetHandler = std::function<TscValue(TObject* Instance, const TscClassRef* ClassRef, const std::string& Name)>;
using TscPropertySetHandler = std::function<void(TObject* Instance, const TscClassRef* ClassRef, const std::string& Name, const TscValue& Value)>;

// Where a statement, an operator or a designator's step stands, "line:column" as the program tree
// gave it, in one word: the numbers themselves, or (a host's tree may say anything) a text of its own.
class TscSourcePos {
public:
  TscSourcePos() = default;
  explicit TscSourcePos(std::string_view Text);
  // The same as the text "Line:Col".
  static TscSourcePos At(int64_t Line, int64_t Col);
  ~TscSourcePos();
  TscSourcePos(const TscSourcePos& Other);
  TscSourcePos(TscSourcePos&& Other) noexcept : F(Other.F) { Other.F = 0; }
  TscSourcePos& operator=(TscSourcePos Other) noexcept {
    std::swap(F, Other.F);
    return *this;
  }
  bool Empty() const { return F == 0; }
  std::string Text() const;

private:
  bool Packed() const { return F & 1; }
  uint64_t F = 0;  // 0: none; odd: line (high half) and column (low half, shifted by one); else a std::string*
};

// A type name as items and the nodes of expressions hold it: one word pointing at the one copy of
// each name, since a program holds hundreds of thousands of items and names a few types. The
// shared copies stay for the process, as the names of a program's units do; past a few thousand
// names each holder keeps its own, so that a text of endless type names costs what it holds.
class TscTypeName {
public:
  TscTypeName() = default;
  TscTypeName(const std::string& S) : F(Make(S)) {}
  TscTypeName(const char* S) : F(Make(S)) {}
  TscTypeName(const TscTypeName& Other) : F(Other.Owned() ? Make(Other.Str()) : Other.F) {}
  TscTypeName& operator=(const TscTypeName& Other) { return Assign(Other.Str()); }
  TscTypeName& operator=(const std::string& S) { return Assign(S); }
  ~TscTypeName() { Free(); }
  const std::string& Str() const;
  operator const std::string&() const { return Str(); }
  bool empty() const { return F == 0; }
  void clear() {
    Free();
    F = 0;
  }
  std::string substr(size_t Pos, size_t Count = std::string::npos) const { return Str().substr(Pos, Count); }
  size_t rfind(const char* S, size_t Pos) const { return Str().rfind(S, Pos); }
  friend bool operator==(const TscTypeName& A, const std::string& B) { return A.Str() == B; }
  friend bool operator==(const TscTypeName& A, const char* B) { return A.Str() == B; }

private:
  // 0: empty; a shared copy; or, with the low bit set, a copy of the holder's own.
  static uintptr_t Make(std::string_view S);
  bool Owned() const { return F & 1; }
  void Free();
  TscTypeName& Assign(std::string_view S) {
    const uintptr_t N = Make(S);  // before the old name goes: S may be it
    Free();
    F = N;
    return *this;
  }
  uintptr_t F = 0;
};

// A list of owned objects in one block (its length and room, then the pointers), a pointer until
// it has any: a long program holds one for every routine with parameters and every statement
// with statements in it.
template <class T>
class TscOwnedList {
public:
  using TItem = std::unique_ptr<T>;
  TscOwnedList() = default;
  TscOwnedList(TscOwnedList&& Other) noexcept : F(Other.F) { Other.F = nullptr; }
  TscOwnedList& operator=(TscOwnedList&& Other) noexcept {
    std::swap(F, Other.F);
    Other.clear();
    return *this;
  }
  ~TscOwnedList() { clear(); }
  void push_back(TItem P) {
    if (size() == Room()) Grow();
    new (Items() + F->Size) TItem(std::move(P));
    ++F->Size;
  }
  size_t size() const { return F ? F->Size : 0; }
  bool empty() const { return size() == 0; }
  TItem& operator[](size_t I) const { return Items()[I]; }
  TItem& back() const { return Items()[size() - 1]; }
  TItem* begin() const { return F ? Items() : nullptr; }
  TItem* end() const { return F ? Items() + F->Size : nullptr; }
  void clear() {
    if (!F) return;
    for (size_t I = 0; I < F->Size; ++I) Items()[I].~TItem();
    ::operator delete(F);
    F = nullptr;
  }

private:
  struct THead {
    uint32_t Size, Room;
  };
  static_assert(sizeof(THead) % alignof(TItem) == 0);
  TItem* Items() const { return reinterpret_cast<TItem*>(F + 1); }
  size_t Room() const { return F ? F->Room : 0; }
  void Grow() {
    const size_t NewRoom = Room() ? 2 * Room() : 1;
    if (NewRoom > UINT32_MAX) throw std::bad_alloc();
    auto* N = static_cast<THead*>(::operator new(sizeof(THead) + NewRoom * sizeof(TItem)));
    N->Size = uint32_t(size());
    N->Room = uint32_t(NewRoom);
    auto* To = reinterpret_cast<TItem*>(N + 1);
    for (size_t I = 0; I < size(); ++I) {
      new (To + I) TItem(std::move(Items()[I]));
      Items()[I].~TItem();
    }
    ::operator delete(F);
    F = N;
  }
  THead* F = nullptr;
};

// An item's parameters (variables, routines without parameters and the steps of designators
// have none).
using TscParamList = TscOwnedList<TscParamItem>;

class TscCustomVariable {
public:
  TscCustomVariable(std::string AName, TscVarType AKind, std::string ADeclaredType);
  virtual ~TscCustomVariable();
  TscCustomVariable(const TscCustomVariable&) = delete;
  TscCustomVariable& operator=(const TscCustomVariable&) = delete;

  virtual TscValue FetchValue();
  virtual void StoreValue(const TscValue& V);

  // Every variable, parameter, routine and step of a designator is one of these: a script of
  // many small routines holds hundreds of thousands, so the fields are packed and what few
  // items use (a host's value hook) is held apart.
  uintptr_t RegisteredBy = 0;
  bool IsMacro = false;
  bool ReadOnly = false;
  bool ResultWanted = true;
  TscVarType Kind;
  // The kinds of item (ScItemAs) this one was asked whether it is, and those it is.
  mutable uint8_t KindsAsked = 0, KindsHeld = 0;
  std::string Name;
  TscCustomVariable* LinkedItem = nullptr;  // not owned
  TscTypeName DeclaredType;
  TscValue Value = Variant::MakeNull();
  // The host's say on this variable's value (nullptr: none).
  std::unique_ptr<TscGetVariableValueEvent> ValueHook;
  // Gives the item Hook (an empty one: none).
  void SetValueHook(const TscGetVariableValueEvent& Hook) {
    ValueHook = Hook ? std::make_unique<TscGetVariableValueEvent>(Hook) : nullptr;
  }

  int ParamCount() const { return int(Params.size()); }
  TscParamItem* Param(int I) const { return Params[size_t(I)].get(); }
  void AddParam(std::unique_ptr<TscParamItem> P);
  int RequiredParamCount() const;
  std::string KindDisplayName() const;

  TscParamList Params;
};

// The kinds of item ScItemAs tells, a bit each.
class TscVariable;
class TscStringVariable;
class TscProcVariable;
class TscCustomHelper;
class TscClassVariable;
class TscArrayHelper;
class TscDesignator;
template <class T>
struct TscItemKindBit;
template <>
struct TscItemKindBit<TscVariable> : std::integral_constant<int, 0> {};
template <>
struct TscItemKindBit<TscStringVariable> : std::integral_constant<int, 1> {};
template <>
struct TscItemKindBit<TscProcVariable> : std::integral_constant<int, 2> {};
template <>
struct TscItemKindBit<TscCustomHelper> : std::integral_constant<int, 3> {};
template <>
struct TscItemKindBit<TscClassVariable> : std::integral_constant<int, 4> {};
template <>
struct TscItemKindBit<TscArrayHelper> : std::integral_constant<int, 5> {};
template <>
struct TscItemKindBit<TscDesignator> : std::integral_constant<int, 6> {};

// dynamic_cast<T*>(V), worked out once an item (its class never changes): the builder asks it of
// the item of every name of every statement.
template <class T>
T* ScItemAs(TscCustomVariable* V) {
  if (!V) return nullptr;
  constexpr uint8_t Bit = uint8_t(1u << TscItemKindBit<T>::value);
  if (!(V->KindsAsked & Bit)) {
    if (dynamic_cast<T*>(V)) V->KindsHeld |= Bit;
    V->KindsAsked |= Bit;
  }
  return V->KindsHeld & Bit ? static_cast<T*>(V) : nullptr;
}

// Variables and constants; stores convert by kind.
class TscVariable : public TscCustomVariable {
public:
  using TscCustomVariable::TscCustomVariable;
  TscValue FetchValue() override;
  void StoreValue(const TscValue& V) override;
  // Converts V to this variable's kind (no read-only test).
  TscValue Convert(const TscValue& V) const;
};

class TscStringVariable : public TscVariable {
public:
  using TscVariable::TscVariable;
  TscValue FetchValue() override;
  void StoreValue(const TscValue& V) override;
};

class TscTypeVariable : public TscCustomVariable {
public:
  using TscCustomVariable::TscCustomVariable;
};

class TscParamItem : public TscCustomVariable {
public:
  using TscCustomVariable::TscCustomVariable;
  TscValue DefaultValue = Variant::MakeNull();
  bool Optional = false;
  bool IsVar = false;
};

class TscProcVariable : public TscCustomVariable {
public:
  TscProcVariable(const std::string& AName, bool AIsFunction, TscScope* AParent, const std::string& ADeclaredType, TscVarType AKind);
  ~TscProcVariable() override;
  TscValue FetchValue() override;
  void StoreValue(const TscValue&) override {}

  bool Executing = false;
  bool IsFunction;
  std::unique_ptr<TscScope> LocalProgram;
  TscVariable* ResultVar = nullptr;  // owned by LocalProgram
};

class TscCustomHelper : public TscCustomVariable {
public:
  TscCustomHelper(std::string AName, TscVarType AKind, std::string ADeclaredType);
  // The name as the host's handlers are given it.
  std::string UpperName;
  TscCustomVariable* ParentItem = nullptr;
  TscValue OwnerValue;
  TscScope* CallerProgram = nullptr;
};

class TscProcVariable;

// Binds a script procedure to a host event: an adapter is made per binding and its handler is
// stored into the event property; when the host fires the event the adapter runs the procedure.
class TscCustomEvent : public TscCustomVariable {
public:
  TscCustomEvent(TObject* AInstance, TscProcVariable* AProc)
      : TscCustomVariable(std::string(), vkVariant, std::string()), Instance(AInstance), Proc(AProc) {}
  // The value stored into the event property (a std::any holding the event's std::function).
  virtual std::any Handler() = 0;
  // How many arguments the event passes; a procedure with more parameters cannot be bound.
  virtual int ArgumentCount() const = 0;
  // Runs the procedure with Args; var parameters are copied back into Args.
  Variant Call(std::vector<Variant>& Args);
  TObject* Instance;
  TscProcVariable* Proc;
};
using TscEventAdapterClass = std::function<std::unique_ptr<TscCustomEvent>(TObject* Instance, TscProcVariable* Proc)>;
// Marks adapters in a name table: never the owner of a registration.
constexpr uintptr_t RegisteredAsAdapter = 2;

// A published event of a host class: reads as empty text; assigning a procedure's name binds it,
// assigning "0" unbinds.
class TscEventHelper : public TscCustomHelper {
public:
  TscEventHelper(const std::string& AName, const TscClassRef* AClass, TscEventAdapterClass AAdapter)
      : TscCustomHelper(AName, vkString, std::string()), RegisteringClass(AClass), AdapterClass(std::move(AAdapter)) {}
  TscValue FetchValue() override { return TscValue(std::string()); }
  void StoreValue(const TscValue& V) override;
  const TscClassRef* RegisteringClass;
  TscEventAdapterClass AdapterClass;
};

class TscClassVariable : public TscCustomVariable {
public:
  TscClassVariable(const TscClassRef* AClass, const std::string& AAncestor, TscScript* AScript);
  TscValue FetchValue() override;

  std::string UpperName;
  std::string Ancestor;
  const TscClassRef* ClassRef;
  TscCustomVariable* DefaultProperty = nullptr;
  std::vector<std::unique_ptr<TscCustomHelper>> Members;
  TscScript* Script;

  TscCustomVariable* FindMember(const std::string& AName) const;
  TscMethodHelper* AddConstructor(const std::string& Syntax, TscMethodHandler Handler);
  TscMethodHelper* AddMethod(const std::string& Syntax, TscMethodHandler Handler);
  TscMethodHelper* AddMethodParams(const std::string& Syntax, TscMethodArrayHandler Handler);
  void AddProperty(const std::string& AName, const std::string& ADeclaredType, TscPropertyGetHandler Getter, TscPropertySetHandler Setter);
  TscMethodHelper* AddIndexProperty(const std::string& AName, const std::string& IndexTypes, const std::string& ADeclaredType,
                                    TscMethodHandler Handler, bool AReadOnly = false);
  TscMethodHelper* AddDefaultProperty(const std::string& AName, const std::string& IndexTypes, const std::string& ADeclaredType,
                                      TscMethodHandler Handler, bool AReadOnly = false);
  void AddEvent(const std::string& AName, TscEventAdapterClass AdapterClass);
  // A member naming an object owned by instances of this class (value fixed at registration).
  void AddComponent(const std::string& AName, const TscValue& Object, const std::string& ClassName);
  // Gives each published set property the name the script knows its set type by (see
  // ScSetTypeName); run again when the script registers a set after the class.
  void NameSetMembers();
};

class TscPropertyHelper : public TscCustomHelper {
public:
  using TscCustomHelper::TscCustomHelper;
  TscValue FetchValue() override;
  void StoreValue(const TscValue& V) override;
  const TscClassRef* RegisteringClass = nullptr;
  bool FromRtti = false;  // a published property, served by the class's reflection
  TscPropertyGetHandler Getter;
  TscPropertySetHandler Setter;
};

class TscMethodHelper : public TscCustomHelper {
public:
  using TscCustomHelper::TscCustomHelper;
  TscValue FetchValue() override;
  void StoreValue(const TscValue& V) override;
  TscValue GetParamValue(int Index) const;
  void SetParamValue(int Index, const TscValue& V);

  std::string Category;
  const TscClassRef* RegisteringClass = nullptr;
  std::string Description;
  bool IsIndexedProperty = false;
  TscMethodArrayHandler ArrayHandler;
  TscMethodHandler Handler;
  TscValue AssignedValue = Variant::MakeNull();
  std::string Syntax;
  TscValue ArgumentArray;
  // For a constructor call: the class whose instance is to be made.
  const TscClassRef* ConstructClass = nullptr;
};

class TscComponentHelper : public TscCustomHelper {
public:
  using TscCustomHelper::TscCustomHelper;
  TscValue FetchValue() override { return Value; }
  void StoreValue(const TscValue&) override {}
};

// Indexes the array held by ParentItem (in place).
class TscArrayHelper : public TscCustomHelper {
public:
  TscArrayHelper(const std::string& ADeclaredType, TscVarType AKind, int Dims, int Required);
  TscValue FetchValue() override;
  void StoreValue(const TscValue& V) override;
};

// Indexes the characters of OwnerValue's text (1-based, counting code points).
class TscStringHelper : public TscCustomHelper {
public:
  TscStringHelper();
  TscValue FetchValue() override;
  void StoreValue(const TscValue& V) override;
};

// Character I (1-based code point index) of S; raises ERangeError outside the text.
std::string ScCharAt(const std::string& S, int64_t I);
void ScSetCharAt(std::string& S, int64_t I, const std::string& Ch);
