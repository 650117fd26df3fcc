#pragma once
// Published-property reflection and the class registry, used by form streaming, the template
// serializer and the script engine.
//
// A class is described once with a fluent builder, usually in the .cpp that defines the class:
//
//   static const TClassRegistration RegFoo([] {
//     DefineClass<TFoo, TComponent>("TFoo")
//         .Property("Width", &TFoo::Width, &TFoo::SetWidth).Default(64)
//         .Field("Caption", &TFoo::Caption)
//         .Property("Align", &TFoo::Align, &TFoo::SetAlign).Default(alNone)
//         .ObjectProperty("Font", &TFoo::Font, &TFoo::SetFont)
//         .Event("OnClick", &TFoo::OnClick)
//         .Method("Show", 0, [](TFoo* F, const std::vector<Variant>&) { F->Show(); return Variant(); });
//   });
//
// Properties keep declaration order, inherited ones first. Enumerations and sets need their value
// names registered once with RegisterEnum<E>("TAlign", {"alNone", ...}).
// Because unreferenced object files of a static library are not linked, a library whose classes
// are only ever created by name should also offer a registration function its users call.
#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "classlib/persistent.h"
#include "classlib/variant.h"

enum class TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
  tkVariant, tkInt64
};

ORVALIN_EXCEPTION(EPropertyError, Exception);
ORVALIN_EXCEPTION(EPropertyConvertError, Exception);
ORVALIN_EXCEPTION(EClassNotFound, Exception);

// Value names of an enumeration, in ordinal order.
struct TEnumInfo {
  std::string TypeName;
  std::vector<std::string> Names;
  // Case-insensitive; -1 when unknown.
  int ValueOf(const std::string& Name) const;
  std::string NameOf(int Value) const;
};

// A published property. Ordinals (integers, chars, enumerations, Booleans, sets as bit masks),
// floats, strings and variants go through Variant; class-typed properties through TObject*.
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::tkUnknown;
  std::string TypeName;                    // "Integer", "TAlign", "TFont", "TNotifyEvent" ...
  std::type_index EnumType = typeid(void);  // tkEnumeration and the element type of tkSet
  bool IsBoolean = false;                  // tkEnumeration over False/True
  std::type_index ClassType = typeid(void);  // tkClass: the C++ type of the property's object
  std::function<Variant(TObject*)> Get;
  std::function<void(TObject*, const Variant&)> Set;  // null for a read-only property
  std::function<TObject*(TObject*)> GetObject;
  std::function<void(TObject*, TObject*)> SetObject;
  // tkMethod: binds a handler (a std::any holding the event's exact std::function type, or an empty
  // std::any to clear it); raises EPropertyConvertError for a handler of another type.
  std::function<void(TObject*, const std::any&)> SetMethod;
  std::function<bool(TObject*)> HasMethod;
  bool HasDefault = false;
  Variant Default;
  std::function<bool(TObject*)> StoredFn;  // null: stored
  bool StoredFlag = true;

  // The value names of EnumType (looked up when asked, so registration order does not matter).
  const TEnumInfo* EnumInfo() const;
  bool Writable() const { return Set || SetObject || SetMethod; }
  // Whether a writer should write the property for Instance: stored, and not equal to its default.
  bool IsStored(TObject* Instance) const;
  bool IsDefaultValue(TObject* Instance) const;
};
using PPropInfo = const TPropInfo*;

// A published method callable by name.
struct TMethodInfo {
  std::string Name;
  int ParamCount = 0;  // -1: any number
  std::function<Variant(TObject*, const std::vector<Variant>&)> Invoke;
};

struct TClassInfo {
  std::string ClassName;
  std::type_index Type = typeid(void);
  std::type_index ParentType = typeid(void);  // typeid(void) for TObject
  std::function<TObject*(TComponent* Owner)> Factory;  // null for abstract classes
  bool (*IsInstance)(const TObject*) = nullptr;
  std::vector<TPropInfo> OwnProps;
  std::vector<TMethodInfo> OwnMethods;

  TClass ClassParent() const;
  bool InheritsFrom(TClass AClass) const;
  // Creates an instance (owned by Owner when the class is a component); raises EClassNotFound
  // for a class without a factory.
  TObject* CreateInstance(TComponent* Owner = nullptr) const;
  // Inherited properties first, in declaration order; a redeclared name replaces the inherited one.
  const std::vector<const TPropInfo*>& Properties() const;
  const TPropInfo* FindProperty(const std::string& Name) const;  // case-insensitive
  const TMethodInfo* FindMethod(const std::string& Name) const;  // case-insensitive, inherited too

  void ResetPropertyCache() const { FPropsBuilt = false; FAllProps.clear(); }

private:
  friend struct TClassRegistryAccess;
  mutable std::vector<const TPropInfo*> FAllProps;
  mutable bool FPropsBuilt = false;
};

// Class registry.
// The reflection record of a C++ type, or null when it was never defined.
TClass ClassInfoOf(const std::type_index& Type);
template <class T>
TClass ClassInfoOf() { return ClassInfoOf(std::type_index(typeid(T))); }
// Registers an already defined class for FindClass/GetClass (DefineClass does this itself).
void RegisterClass(TClass AClass);
void UnRegisterClass(TClass AClass);
// Case-insensitive; FindClass raises EClassNotFound "Class %s not found", GetClass returns null.
TClass FindClass(const std::string& ClassName);
TClass GetClass(const std::string& ClassName);
// Creates an instance of a registered class by name.
TObject* CreateObjectByName(const std::string& ClassName, TComponent* Owner = nullptr);

// Enumerations.
const TEnumInfo* EnumInfoOf(const std::type_index& Type);
template <class E>
const TEnumInfo* EnumInfoOf() { return EnumInfoOf(std::type_index(typeid(E))); }
const TEnumInfo* RegisterEnumType(const std::type_index& Type, const std::string& TypeName, std::vector<std::string> Names);
template <class E>
const TEnumInfo* RegisterEnum(const std::string& TypeName, std::vector<std::string> Names) {
  return RegisterEnumType(std::type_index(typeid(E)), TypeName, std::move(Names));
}

// Property access by name. Missing properties raise EPropertyError "Property %s does not exist";
// read-only ones "Property %s is read-only".
PPropInfo GetPropInfo(const TObject* Instance, const std::string& PropName);
PPropInfo GetPropInfo(TClass AClass, const std::string& PropName);
std::vector<PPropInfo> GetPropList(const TObject* Instance);
using TTypeKinds = TSet<TTypeKind>;
// Only the properties of the given kinds, in declaration order.
std::vector<PPropInfo> GetPropList(const TObject* Instance, TTypeKinds Kinds);
std::vector<PPropInfo> GetPropList(TClass AClass, TTypeKinds Kinds = TTypeKinds::FromBits(~uint64_t(0)));
bool IsPublishedProp(const TObject* Instance, const std::string& PropName);
// Enumerations read as their value name and sets as "[a,b]" when PreferStrings is true.
Variant GetPropValue(TObject* Instance, const std::string& PropName, bool PreferStrings = true);
// Enumerations and sets accept names ("alTop", "[fsBold,fsItalic]") as well as ordinals.
void SetPropValue(TObject* Instance, const std::string& PropName, const Variant& Value);
Variant GetPropValue(TObject* Instance, PPropInfo Prop, bool PreferStrings = true);
void SetPropValue(TObject* Instance, PPropInfo Prop, const Variant& Value);
TObject* GetObjectProp(TObject* Instance, const std::string& PropName);
void SetObjectProp(TObject* Instance, const std::string& PropName, TObject* Value);
void SetMethodProp(TObject* Instance, const std::string& PropName, const std::any& Handler);
// Typed shortcuts of GetPropValue/SetPropValue: ordinals (integers, characters, enumerations,
// Booleans and sets as numbers), reals, strings, enumeration and set names, variants.
int64_t GetOrdProp(TObject* Instance, const std::string& PropName);
void SetOrdProp(TObject* Instance, const std::string& PropName, int64_t Value);
double GetFloatProp(TObject* Instance, const std::string& PropName);
void SetFloatProp(TObject* Instance, const std::string& PropName, double Value);
std::string GetStrProp(TObject* Instance, const std::string& PropName);
void SetStrProp(TObject* Instance, const std::string& PropName, const std::string& Value);
std::string GetEnumProp(TObject* Instance, const std::string& PropName);
void SetEnumProp(TObject* Instance, const std::string& PropName, const std::string& Value);
std::string GetSetProp(TObject* Instance, const std::string& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, const std::string& PropName, const std::string& Value);
Variant GetVariantProp(TObject* Instance, const std::string& PropName);
void SetVariantProp(TObject* Instance, const std::string& PropName, const Variant& Value);
// The set <-> text forms ("[fsBold,fsItalic]").
std::string SetToString(const TEnumInfo& Info, uint64_t Bits, bool Brackets = true);
uint64_t StringToSet(const TEnumInfo& Info, const std::string& Value);
// Calls a published method; raises EPropertyError "Method %s does not exist" or for a wrong
// argument count "Wrong number of parameters for %s".
Variant CallMethod(TObject* Instance, const std::string& MethodName, const std::vector<Variant>& Args);

namespace typinfo_detail {
TClassInfo& NewClass(const std::type_index& Type, const std::type_index& Parent, const std::string& Name);

template <class V>
struct TValueTraits;

template <class T>
Variant ToVariant(const T& V) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, Variant>) return V;
  else if constexpr (std::is_same_v<D, bool>) return Variant(V);
  else if constexpr (std::is_enum_v<D>) return Variant(int32_t(V));
  else if constexpr (requires { V.Bits(); }) return Variant(int64_t(V.Bits()));
  else if constexpr (std::is_same_v<D, char>) return Variant(std::string(1, V));
  else if constexpr (std::is_integral_v<D> || std::is_floating_point_v<D>) return Variant(V);
  else return Variant(std::string(V));
}
template <class D>
D FromVariant(const Variant& V) {
  if constexpr (std::is_same_v<D, Variant>) return V;
  else if constexpr (std::is_same_v<D, bool>) return V.AsBoolean();
  else if constexpr (std::is_enum_v<D>) return D(V.AsInteger());
  else if constexpr (requires { D::FromBits(0); }) return D::FromBits(uint64_t(V.AsInt64()));
  else if constexpr (std::is_same_v<D, char>) { std::string S = V.AsString(); return S.empty() ? '\0' : S[0]; }
  else if constexpr (std::is_integral_v<D> && sizeof(D) <= 4 && std::is_signed_v<D>) return D(V.AsInteger());
  else if constexpr (std::is_integral_v<D>) return D(V.AsInt64());  // unsigned: the bit pattern
  else if constexpr (std::is_floating_point_v<D>) return D(V.AsDouble());
  else return V.AsString();
}
template <class D>
void DescribeKind(TPropInfo& P) {
  if constexpr (std::is_same_v<D, Variant>) { P.Kind = TTypeKind::tkVariant; P.TypeName = "Variant"; }
  else if constexpr (std::is_same_v<D, bool>) { P.Kind = TTypeKind::tkEnumeration; P.IsBoolean = true; P.TypeName = "Boolean"; }
  else if constexpr (std::is_enum_v<D>) {
    P.Kind = TTypeKind::tkEnumeration;
    P.EnumType = typeid(D);
    const TEnumInfo* E = EnumInfoOf<D>();
    P.TypeName = E ? E->TypeName : "";
  } else if constexpr (requires { D::FromBits(0); }) {
    P.Kind = TTypeKind::tkSet;
    P.TypeName = "set";
  } else if constexpr (std::is_same_v<D, char>) { P.Kind = TTypeKind::tkChar; P.TypeName = "Char"; }
  else if constexpr (std::is_integral_v<D> && sizeof(D) <= 4) { P.Kind = TTypeKind::tkInteger; P.TypeName = "Integer"; }
  else if constexpr (std::is_integral_v<D>) { P.Kind = TTypeKind::tkInt64; P.TypeName = "Int64"; }
  else if constexpr (std::is_floating_point_v<D>) { P.Kind = TTypeKind::tkFloat; P.TypeName = sizeof(D) == 4 ? "Single" : sizeof(D) == 8 ? "Double" : "Extended"; }
  else { P.Kind = TTypeKind::tkString; P.TypeName = "String"; }
}
template <class S>
struct TSetterArg;
template <class C, class A>
struct TSetterArg<void (C::*)(A)> { using Type = std::decay_t<A>; };
template <class E>
struct TSetElement;
template <class E>
struct TSetElement<TSet<E>> { using Type = E; };
}  // namespace typinfo_detail

// Fluent description of one class; see the example at the top of this file.
template <class T, class Parent>
class TClassBuilder {
public:
  explicit TClassBuilder(const std::string& Name)
      : FInfo(typinfo_detail::NewClass(typeid(T), typeid(Parent), Name)) {
    FInfo.IsInstance = [](const TObject* O) { return dynamic_cast<const T*>(O) != nullptr; };
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>)
      FInfo.Factory = [](TComponent* Owner) -> TObject* { return new T(Owner); };
    else if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      FInfo.Factory = [](TComponent*) -> TObject* { return new T(); };
  }

  // A property with a getter (a member function, const or not, of T or a base) and a setter
  // (a member function taking one argument, or nullptr for a read-only property).
  template <class G, class S>
  TClassBuilder& Property(const std::string& Name, G Getter, S Setter) {
    using D = std::decay_t<std::invoke_result_t<G, T*>>;
    TPropInfo& P = NewProp<D>(Name);
    P.Get = [Getter](TObject* O) { return typinfo_detail::ToVariant(std::invoke(Getter, static_cast<T*>(O))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      using A = typename typinfo_detail::TSetterArg<S>::Type;
      P.Set = [Setter](TObject* O, const Variant& V) { std::invoke(Setter, static_cast<T*>(O), typinfo_detail::FromVariant<A>(V)); };
    }
    return *this;
  }
  // A property stored in a plain data member.
  template <class M, class C>
  TClassBuilder& Field(const std::string& Name, M C::*Member) {
    TPropInfo& P = NewProp<M>(Name);
    P.Get = [Member](TObject* O) { return typinfo_detail::ToVariant(static_cast<T*>(O)->*Member); };
    P.Set = [Member](TObject* O, const Variant& V) { static_cast<T*>(O)->*Member = typinfo_detail::FromVariant<M>(V); };
    return *this;
  }
  // A property through arbitrary functions.
  TClassBuilder& Custom(const std::string& Name, TTypeKind Kind, std::function<Variant(T*)> Get,
                        std::function<void(T*, const Variant&)> Set = {}) {
    TPropInfo& P = FInfo.OwnProps.emplace_back();
    P.Name = Name;
    P.Kind = Kind;
    P.Get = [Get](TObject* O) { return Get(static_cast<T*>(O)); };
    if (Set) P.Set = [Set](TObject* O, const Variant& V) { Set(static_cast<T*>(O), V); };
    return *this;
  }
  // A class-typed property (a sub-object such as Font, or a reference to another component);
  // Setter is a member function taking a pointer, or nullptr.
  template <class G, class S>
  TClassBuilder& ObjectProperty(const std::string& Name, G Getter, S Setter) {
    using R = std::remove_pointer_t<std::invoke_result_t<G, T*>>;
    TPropInfo& P = NewObjectProp<R>(Name);
    P.GetObject = [Getter](TObject* O) -> TObject* { return std::invoke(Getter, static_cast<T*>(O)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      using A = std::remove_pointer_t<typename typinfo_detail::TSetterArg<S>::Type>;
      P.SetObject = [Setter](TObject* O, TObject* V) {
        A* Typed = V ? dynamic_cast<A*>(V) : nullptr;
        if (V && !Typed) throw EPropertyConvertError("Invalid property value");
        std::invoke(Setter, static_cast<T*>(O), Typed);
      };
    }
    return *this;
  }
  // An event: a std::function data member.
  template <class F, class C>
  TClassBuilder& Event(const std::string& Name, F C::*Member, const std::string& TypeName = "TNotifyEvent") {
    TPropInfo& P = FInfo.OwnProps.emplace_back();
    P.Name = Name;
    P.Kind = TTypeKind::tkMethod;
    P.TypeName = TypeName;
    P.SetMethod = [Member, Name](TObject* O, const std::any& H) {
      if (!H.has_value()) { static_cast<T*>(O)->*Member = nullptr; return; }
      const F* Fn = std::any_cast<F>(&H);
      if (!Fn) throw EPropertyConvertError("Invalid handler type for event " + Name);
      static_cast<T*>(O)->*Member = *Fn;
    };
    P.HasMethod = [Member](TObject* O) { return bool(static_cast<T*>(O)->*Member); };
    return *this;
  }
  // An event behind a getter and a setter (a setter that does more than store, such as a timer
  // re-arming itself).
  template <class F, class C>
  TClassBuilder& Event(const std::string& Name, const F& (C::*Getter)() const, void (C::*Setter)(F),
                       const std::string& TypeName = "TNotifyEvent") {
    TPropInfo& P = FInfo.OwnProps.emplace_back();
    P.Name = Name;
    P.Kind = TTypeKind::tkMethod;
    P.TypeName = TypeName;
    P.SetMethod = [Setter, Name](TObject* O, const std::any& H) {
      if (!H.has_value()) { (static_cast<T*>(O)->*Setter)(nullptr); return; }
      const F* Fn = std::any_cast<F>(&H);
      if (!Fn) throw EPropertyConvertError("Invalid handler type for event " + Name);
      (static_cast<T*>(O)->*Setter)(*Fn);
    };
    P.HasMethod = [Getter](TObject* O) { return bool((static_cast<T*>(O)->*Getter)()); };
    return *this;
  }
  // A method callable by name; ParamCount -1 accepts any number of arguments.
  TClassBuilder& Method(const std::string& Name, int ParamCount,
                        std::function<Variant(T*, const std::vector<Variant>&)> Invoke) {
    FInfo.OwnMethods.push_back({Name, ParamCount, [Invoke](TObject* O, const std::vector<Variant>& A) {
                                  return Invoke(static_cast<T*>(O), A);
                                }});
    return *this;
  }

  // Modifiers of the property declared last.
  template <class V>
  TClassBuilder& Default(const V& Value) {
    TPropInfo& P = Last();
    P.HasDefault = true;
    P.Default = typinfo_detail::ToVariant(Value);
    return *this;
  }
  TClassBuilder& NoDefault() { Last().HasDefault = false; return *this; }
  template <std::same_as<bool> B>
  TClassBuilder& Stored(B Flag) { Last().StoredFlag = Flag; return *this; }
  TClassBuilder& Stored(std::function<bool(T*)> Fn) {
    Last().StoredFn = [Fn](TObject* O) { return Fn(static_cast<T*>(O)); };
    return *this;
  }
  // Class without a public factory (abstract or needing extra arguments).
  TClassBuilder& NoFactory() { FInfo.Factory = nullptr; return *this; }
  TClassBuilder& Factory(std::function<TObject*(TComponent*)> F) { FInfo.Factory = std::move(F); return *this; }

  TClass Info() const { return &FInfo; }

private:
  TPropInfo& Last() {
    if (FInfo.OwnProps.empty()) throw EPropertyError("Class " + FInfo.ClassName + ": a modifier before any property");
    return FInfo.OwnProps.back();
  }
  template <class D>
  TPropInfo& NewProp(const std::string& Name) {
    TPropInfo& P = FInfo.OwnProps.emplace_back();
    P.Name = Name;
    typinfo_detail::DescribeKind<D>(P);
    if constexpr (requires { D::FromBits(0); }) {
      using E = typename typinfo_detail::TSetElement<D>::Type;
      P.EnumType = typeid(E);
      const TEnumInfo* EI = EnumInfoOf<E>();
      P.TypeName = EI ? "set of " + EI->TypeName : "set";
    }
    return P;
  }
  template <class R>
  TPropInfo& NewObjectProp(const std::string& Name) {
    TPropInfo& P = FInfo.OwnProps.emplace_back();
    P.Name = Name;
    P.Kind = TTypeKind::tkClass;
    P.ClassType = typeid(R);
    if (TClass C = ClassInfoOf<R>()) P.TypeName = C->ClassName;
    return P;
  }
  TClassInfo& FInfo;
};

template <class T, class Parent>
TClassBuilder<T, Parent> DefineClass(const std::string& Name) {
  static_assert(std::is_base_of_v<Parent, T>, "Parent must be a base of T");
  return TClassBuilder<T, Parent>(Name);
}

// Runs a registration function during static initialisation.
struct TClassRegistration {
  explicit TClassRegistration(void (*Fn)()) { Fn(); }
};
