/*
 * Keeps named values in collections and finds them by walking the items in order, ignoring case. A
 * read that finds nothing gives null, while a write that finds nothing appends an item. Arrays
 * follow the same path after turning the index into text.
 */
#include "report/variables.h"

#include <mutex>

#include "classlib/sysutils.h"
#include "classlib/typinfo.h"

void TrptVariable::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptVariable*>(Source);
  // A source of another class is left to the base class to handle.
  if (!S) return TCollectionItem::Assign(Source);
  Name = S->Name;
  Value = S->Value;
}

int TrptVariables::IndexOf(const std::string& Name) const {
  for (int I = 0; I < Count(); ++I)
    if (AnsiSameText(Items(I)->Name, Name)) return I;
  return -1;
}

Variant TrptVariables::Variables(const std::string& Name) const {
  int I = IndexOf(Name);
  return I < 0 ? Variant::MakeNull() : Items(I)->Value;
}

void TrptVariables::SetVariables(const std::string& Name, const Variant& Value) {
  int I = IndexOf(Name);
  TrptVariable* V = I < 0 ? Add() : Items(I);
  // An existing variable keeps its first spelling: setting "total" after "Total" changes just the
  // value.
  if (I < 0) V->Name = Name;
  V->Value = Value;
}

int TrptArray::IndexOf(const Variant& Index) const {
  std::string Key = VarToStr(Index);
  for (int I = 0; I < Count(); ++I)
    if (AnsiSameText(Items(I)->Name, Key)) return I;
  return -1;
}

Variant TrptArray::Variables(const Variant& Index) const {
  int I = IndexOf(Index);
  return I < 0 ? Variant::MakeNull() : Items(I)->Value;
}

void TrptArray::SetVariables(const Variant& Index, const Variant& Value) {
  int I = IndexOf(Index);
  TrptVariable* V = I < 0 ? static_cast<TrptVariable*>(TCollection::Add()) : Items(I);
  if (I < 0) V->Name = VarToStr(Index);
  V->Value = Value;
}

TrptVariables& rptGlobalVariables() {
  static TrptVariables* Globals = new TrptVariables();  // lives to the end of the process
  return *Globals;
}

void RegisterVariableClasses() {
  static std::once_flag Once;
  // Repeated or concurrent calls run the registration once, and late callers wait for it to
  // finish.
  std::call_once(Once, [] {
    DefineClass<TrptVariable, TCollectionItem>("TrptVariable")
        .Field("Name", &TrptVariable::Name)
        .Field("Value", &TrptVariable::Value);
    DefineClass<TrptVariables, TCollection>("TrptVariables");
    DefineClass<TrptArray, TCollection>("TrptArray");
  });
}
