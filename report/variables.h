#pragma once
// Named values that expressions use: the report's variables (whose texts are expressions), the
// process-wide global variables, and script arrays keyed by any value.
#include <string>

#include "classlib/collection.h"
#include "classlib/variant.h"

class TrptVariable : public TCollectionItem {
public:
  explicit TrptVariable(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;

  std::string Name;
  Variant Value = Variant::MakeNull();
};

// Lookups are linear in insertion order; the first match wins.
class TrptVariables : public TCollection {
public:
  TrptVariables() : TCollection(ItemsOf<TrptVariable>()) {}
  TrptVariable* Add() { return static_cast<TrptVariable*>(TCollection::Add()); }
  TrptVariable* Items(int Index) const { return static_cast<TrptVariable*>(TCollection::Items(Index)); }
  // Index of the first variable of that name (ignoring case), or -1.
  int IndexOf(const std::string& Name) const;
  // Null when there is no such variable.
  Variant Variables(const std::string& Name) const;
  // Sets the value, appending the variable when there is none.
  void SetVariables(const std::string& Name, const Variant& Value);
};

// Items named by the text form of the index: 1 and "1" address the same item.
class TrptArray : public TCollection {
public:
  TrptArray() : TCollection(ItemsOf<TrptVariable>()) {}
  TrptVariable* Items(int Index) const { return static_cast<TrptVariable*>(TCollection::Items(Index)); }
  int IndexOf(const Variant& Index) const;
  Variant Variables(const Variant& Index) const;
  void SetVariables(const Variant& Index, const Variant& Value);
};

// The variables shared by all reports of the process (visible to scripts under this name).
TrptVariables& rptGlobalVariables();

void RegisterVariableClasses();
