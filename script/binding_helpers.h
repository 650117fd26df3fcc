#pragma once
// Small helpers shared by the binding modules: handler lambdas, argument and object access.
#include <typeindex>

#include "classlib/typinfo.h"
#include "script/script.h"

#define SC_METHOD [](TObject * Obj, const TscClassRef*, const std::string& Name, TscMethodHelper* M) -> Variant
#define SC_GET [](TObject * Obj, const TscClassRef*, const std::string&) -> Variant
#define SC_SET [](TObject * Obj, const TscClassRef*, const std::string&, const Variant& V)
#define ARG(I) M->GetParamValue(I)

namespace scbind {

template <class T>
inline T* Self(TObject* Obj) {
  auto* P = dynamic_cast<T*>(Obj);
  if (!P) throw EInvalidCast(Obj ? "Invalid class typecast" : "Object required");
  return P;
}

template <class T>
inline T* Arg(TscMethodHelper* M, int I) {
  TObject* O = ScObject(M->GetParamValue(I));
  auto* P = dynamic_cast<T*>(O);
  if (O && !P) throw EInvalidCast("Invalid class typecast");
  return P;
}

// Classes the class library does not describe get a description of their own here, once.
template <class T, class Parent>
TClass EnsureClass(const char* Name) {
  if (TClass C = ClassInfoOf<T>(); C && C->Type == std::type_index(typeid(T))) return C;
  DefineClass<T, Parent>(Name);
  return ClassInfoOf<T>();
}

inline Variant ObjValue(TObject* O) { return O ? Variant(O) : Variant(int32_t(0)); }

}  // namespace scbind
