#pragma once
// Designators: the run-time form of member-access chains such as a, f(x), obj.Items[i].Name.
#include <memory>
#include <string>
#include <vector>

#include "script/expression.h"
#include "script/items.h"
#include "script/sc_xml.h"

class TscProcVariable;
class TscCustomHelper;
class TscClassVariable;

class TscDesignatorItem {
public:
  bool Bracketed = false;
  TscCustomVariable* Ref = nullptr;  // not owned
  TscSourcePos SourcePos;
  std::vector<std::unique_ptr<TscExpression>> Args;
  // Filled by FinalizeKind so that walking the chain needs no type tests.
  TscProcVariable* Proc = nullptr;
  TscCustomHelper* Helper = nullptr;
  TscDesignator* Nested = nullptr;
  TscClassVariable* Class = nullptr;
  bool HasVarParams = false;
};

class TscDesignator : public TscCustomVariable {
public:
  explicit TscDesignator(TscScope* AProgram);
  ~TscDesignator() override;
  TscValue FetchValue() override;
  void StoreValue(const TscValue& V) override;

  void FinalizeKind();
  // Whether the chain is one name alone, read and stored as the item itself: no arguments, no
  // parameters, no member, routine or nested designator, nothing left to resolve when it runs.
  bool IsOneStep() const;
  TscValue WalkChain(const TscValue* NewValue, bool IsWrite);

  // 0 general chain, 1 plain variable, 2 character of a string variable, 3 element of an array variable.
  int DesignatorKind = 0;
  TscScope* Program;
  std::vector<std::unique_ptr<TscDesignatorItem>> Items;
  TscExpression* IndexExpr = nullptr;       // kind 2
  TscArrayHelper* ArrayHelper = nullptr;    // kind 3
  TscDesignatorItem* IndexItem = nullptr;   // kind 3
  // A chain that can only be resolved once the program runs (a Null variant before a member).
  std::unique_ptr<TscXMLItem> DeferredSource;
  std::string DeferredLanguage;
  TscScope* DeferredScope = nullptr;

private:
  void ResolveDeferred();
  TscValue CallItem(TscDesignatorItem* Item, TscCustomVariable* Previous, const TscValue& Current, bool Last,
                    const TscValue* NewValue, bool IsWrite);
};
