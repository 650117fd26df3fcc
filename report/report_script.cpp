// How a report answers expressions: the value lookup names pass through first, the expression
// cache for everything else, the report script's registrations before each run, the script's
// Get/Set and macro functions, and the runners of script event procedures.
#include <algorithm>

#include "report/resources.h"
#include "report/utils.h"
#include "report/report.h"
#include "script/script.h"

namespace {

// Only the pair of carriage return and line feed counts. ResolveValue uses this to tell multi-line
// text from an expression.
bool HasLineBreak(const std::string& S) { return S.find("\r\n") != std::string::npos; }

bool IsStringValue(const Variant& V) { return V.Type() == varString || V.Type() == varUString || V.Type() == varOleStr; }

}  // namespace

TrptDataSet* TrptReport::GetDataset(const std::string& Alias) const {
  TrptDataSetItem* Item = DataSets.FindByName(Alias);
  return Item ? Item->DataSet() : nullptr;
}

// Customers."Name" gives the data set with alias Customers and the field Name; the last character
// is dropped as the closing quote. Text without a dot and quote leaves both results empty, and an
// unknown alias leaves the data set null with the field filled, so callers must check both.
void TrptReport::SplitDataField(const std::string& Text, TrptDataSet*& DataSet, std::string& Field) const {
  DataSet = nullptr;
  Field.clear();
  size_t At = Text.find(".\"");
  if (At == std::string::npos) return;
  DataSet = GetDataset(Text.substr(0, At));
  Field = Text.substr(At + 2);
  if (!Field.empty()) Field.pop_back();
}

// Plain names are answered by ResolveValue and never reach the expression cache. A failure is
// thrown either way, but only a call from outside the script adds an error line, with the active
// object's name in front. Without a given context the expression sees the report's main script.
Variant TrptReport::Calc(const std::string& Expr, TscScope* ScriptContext, bool FromScript) {
  TscScope* Context = ScriptContext ? ScriptContext : Script.get();
  Variant Value;
  if (ResolveValue(Expr, Value)) return Value;
  std::string ErrorText;
  ExpressionCache->Calc(Expr, ErrorText, Value, Context);
  if (ErrorText.empty()) return Value;
  // The match is on the exact message text, so rewording that message in the script engine would
  // switch this option off.
  if (FEngineOptions->IgnoreDevByZero && ErrorText == "Floating point division by zero") return Value;
  std::string Message;
  if (FromScript) {
    Message = "Error in Calc expression: " + ErrorText;
  } else {
    Message = ActiveObjectName.empty() ? ErrorText : ActiveObjectName + ": " + ErrorText;
    Errors.Add(Message);
  }
  throw Exception(Message);
}

// Sources are asked in a fixed order, and the first that knows the name wins: data field, system
// variable, event handlers, report variable, global variable, script variable. A false result
// leaves Value null and tells the caller to treat the text as something else, which Calc does by
// evaluating it.
bool TrptReport::ResolveValue(const std::string& Name, Variant& Value) {
  Value = Variant::MakeNull();
  TrptDataSet* DataSet = nullptr;
  std::string Field;
  SplitDataField(Name, DataSet, Field);
  if (DataSet && !Field.empty()) {
    Value = DataSet->Value(Field);
    // With ConvertNulls a null field becomes 0, an empty string or false by its type; a field of
    // another type stays null.
    if (FEngineOptions->ConvertNulls && Value.IsNull()) {
      switch (DataSet->FieldType(Field)) {
        case fftNumeric: Value = Variant(int32_t(0)); break;
        case fftString: Value = Variant(std::string()); break;
        case fftBoolean: Value = Variant(false); break;
      }
    }
    return true;
  }

  // The case numbers are positions in SystemVariables, so the order of that list and these cases
  // must change together.
  switch (SystemVariables.IndexOf(Name)) {
    case 0: Value = Engine ? Variant::FromDate(Engine->StartDate) : Variant::MakeNull(); return true;
    case 1: Value = Engine ? Variant::FromDate(Engine->StartTime) : Variant::MakeNull(); return true;
    case 2: Value = Variant(int32_t(PreviewPages ? PreviewPages->LogicalPageNumber() : 0)); return true;
    // The open page index counts from zero, so index 4 reads as page 5; without preview pages the
    // answer is 1.
    case 3: Value = Variant(int32_t(PreviewPages ? PreviewPages->OpenPageIndex + 1 : 1)); return true;
    case 4: Value = Variant(int32_t(PreviewPages ? PreviewPages->LogicalPageTotal() : 0)); return true;
    case 5: Value = Variant(int32_t(Engine ? Engine->TotalPages : 0)); return true;
    case 6: Value = Variant(int32_t(Engine ? Engine->LineNo : 0)); return true;
    case 7: Value = Variant(int32_t(Engine ? Engine->LineNoThrough : 0)); return true;
    case 8: Value = rptGlobalVariables().Variables("CopyName0"); return true;
    default: break;
  }

  // Value is made unassigned, not null, so that a handler which sets null still counts as having
  // answered. The second handler receives whatever the first one set and may replace it.
  Value = Variant();
  if (OnGetValue) OnGetValue(Name, Value);
  if (OnNewGetValue) OnNewGetValue(this, Name, Value);
  if (!Value.IsEmpty()) return true;
  Value = Variant::MakeNull();

  if (int I = Variables.IndexOf(Name); I >= 0) {
    Variant V = Variables.Items(I)->Value;
    // A variable holding the text Price * 2 is calculated at each lookup, while one holding the
    // number 5, or text with line breaks, is returned as it is.
    if (IsStringValue(V) && !HasLineBreak(V.AsString())) {
      // A report variable holds an expression, which may name other variables; one that leads
      // back to itself would never end.
      for (const std::string& Open : FResolving)
        if (AnsiSameText(Open, Name)) {
          std::string Message = "The report variable " + Name + " refers to itself";
          Errors.Add(Message);
          throw Exception(Message);
        }
      FResolving.push_back(Name);
      try {
        Value = Calc(V.AsString());
      } catch (...) {
        // The name must leave the list on failure too, or the next lookup of it would be taken for
        // a loop.
        FResolving.pop_back();
        throw;
      }
      FResolving.pop_back();
    } else {
      Value = V;
    }
    return true;
  }
  if (int I = rptGlobalVariables().IndexOf(Name); I >= 0) {
    // Unlike a report variable, a global one is handed back as stored, even when it holds a
    // string.
    Value = rptGlobalVariables().Items(I)->Value;
    return true;
  }
  // Procedures and methods are passed over, so Calc gives such a name to the expression cache
  // instead of reading it as a variable.
  if (TscCustomVariable* Item = Script->FindLocal(Name);
      Item && !dynamic_cast<TscProcVariable*>(Item) && !dynamic_cast<TscMethodHelper*>(Item)) {
    Value = Item->FetchValue();
    return true;
  }
  return false;
}

// Clears what the previous run registered, enters the report's objects and functions, and compiles
// the template's script last, because its code may name any of them. A compile error adds an error
// line and returns false; an exception passes on to the caller.
bool TrptReport::PrepareScript() {
  ExpressionCache->Clear();
  ExpressionCache->ScriptLanguage = ScriptLanguage;
  if (Engine) Engine->RecordListeners.clear();
  // Everything a preparation enters into the script is known by the report's address: its
  // objects and functions, and what the template's script declares (procedures, variables,
  // constants) when it compiles. So clearing the report's items at the start of the next
  // preparation leaves none of them behind, and the template compiles into a table that does
  // not hold its own procedures yet, whether or not the template objects were reloaded.
  const uintptr_t Owner = reinterpret_cast<uintptr_t>(this);
  Script->ClearItems(Owner);
  Script->RegistrationOwner = Owner;
  Script->IsMainProgram = true;
  bool Compiled = false;
  try {
    // The objects enter the script as it names them (EnterScriptObject); the first of a name
    // is the one it finds.
    FScriptNames.clear();
    for (TrptComponent* C : AllObjects()) {
      C->DesignerMode = false;
      C->PrepareHook();
      // Keys are upper case, so EnterScriptObject must be given an upper-case key.
      if (!C->Name().empty()) FScriptNames.try_emplace(ScUpperCase(C->Name()), C);
    }
    Script->AddObject("Report", Variant(static_cast<TObject*>(this)));
    // The class name is given explicitly because the object may be null here and could not supply
    // its type.
    Script->AddObject("Engine", Variant(static_cast<TObject*>(Engine.get())), "TrptEngine");
    Script->AddObject("Outline",
                      Variant(static_cast<TObject*>(PreviewPages ? PreviewPages->Outline.get() : nullptr)),
                      "TrptOutline");
    Script->AddVariable("Value", "Variant", Variant::MakeNull());
    Script->AddVariable("Self", "TrptView", Variant::MakeNull());
    auto Get = [this](TObject*, const TscClassRef*, const std::string&, Variant& Params) { return ScriptGet(Params); };
    auto Set = [this](TObject*, const TscClassRef*, const std::string&, Variant& Params) {
      ScriptSet(Params);
      return Variant();
    };
    // One handler serves all the macro functions and tells them apart by name. Their arguments
    // arrive as expression text, which CallMacroFunction evaluates itself.
    auto Macro = [this](TObject*, const TscClassRef*, const std::string& Name, Variant& Params) {
      return CallMacroFunction(Name, Params);
    };
    Script->AddMethodParams("function Get(Name: String): Variant", Get);
    Script->AddMethodParams("procedure Set(Name: String; Value: Variant)", Set);
    Script->AddMethodParams("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", Macro);
    for (const char* Name : {"SUM", "AVG", "MIN", "MAX"})
      Script->AddMethodParams(std::string("macrofunction ") + Name +
                                  "(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                              Macro);
    Script->AddMethodParams("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", Macro);
    // ClearItems removed the variables of the previous preparation, so both pointers have to be
    // fetched again each time.
    ValueVariable = Script->Find("Value");
    SelfVariable = Script->Find("Self");
    Script->Lines.Assign(FScriptText.get());
    Script->SyntaxType = ScriptLanguage;
    Compiled = Script->Compile();
  } catch (...) {
    Script->RegistrationOwner = 0;
    throw;
  }
  // Ownership ends with the compile; otherwise later registrations by others would be counted as
  // the report's and cleared by the next preparation.
  Script->RegistrationOwner = 0;
  if (!Compiled) {
    Errors.Add(Format(ReportResources()->Lookup("clScrError"), {Script->ErrorPosition, Script->ErrorText}));
    return false;
  }
  return true;
}

// Registers a report object the first time its name is needed. False means that the name is
// unknown or was already entered.
bool TrptReport::EnterScriptObject(const std::string& Key) {
  auto It = FScriptNames.find(Key);
  if (It == FScriptNames.end()) return false;
  TrptComponent* C = It->second;
  // Dropped first: entering the name looks it up again.
  FScriptNames.erase(It);
  // Outside a preparation the owner is 0, yet this entry must still belong to the report so that
  // the next preparation clears it. The previous owner is restored on both paths.
  const uintptr_t Kept = Script->RegistrationOwner;
  Script->RegistrationOwner = reinterpret_cast<uintptr_t>(this);
  try {
    Script->AddObject(C->Name(), Variant(static_cast<TObject*>(C)));
  } catch (...) {
    Script->RegistrationOwner = Kept;
    throw;
  }
  Script->RegistrationOwner = Kept;
  return true;
}

// Tries the text as a name first, then as an aggregate call: " sum (x)" has the head SUM and goes
// to Calc. Anything else adds an error line and returns an unassigned value without stopping the
// script.
Variant TrptReport::ScriptGet(Variant& Params) {
  std::string Name = VarToStr(Params.GetElement({0}));
  Variant Value;
  if (ResolveValue(Name, Value)) return Value;
  if (size_t Paren = Name.find('('); Paren != std::string::npos) {
    std::string Head = UpperCase(Trim(Name.substr(0, Paren)));
    if (Head == "SUM" || Head == "MIN" || Head == "MAX" || Head == "AVG" || Head == "COUNT") return Calc(Name);
  }
  Errors.Add(ReportResources()->Lookup("clUnknownVar") + " " + Name);
  return Variant();
}

void TrptReport::ScriptSet(Variant& Params) {
  // ResolveValue later evaluates a string variable without line breaks as an expression, so
  // literal text must be written as an expression that yields it.
  Variables.SetVariables(VarToStr(Params.GetElement({0})), Params.GetElement({1}));
}

Variant TrptReport::CallMacroFunction(const std::string& MethodName, Variant& Params) {
  // The running program is preferred, so arguments can use the names visible at the point of the
  // call.
  TscScope* Context = Script->CurrentProgram ? Script->CurrentProgram : Script.get();
  auto Arg = [&](int I) { return VarToStr(Params.GetElement({I})); };
  auto Number = [&](int I) -> int32_t {
    std::string Text = Trim(Arg(I));
    return Text.empty() ? 0 : Calc(Text, Context).AsInteger();
  };
  std::string Name = UpperCase(MethodName);
  if (Name == "IIF") {
    try {
      // A failing branch leaves the result unassigned without an error line.
      Variant Condition = Calc(Arg(0), Context, true);
      // Only the chosen branch is calculated, so IIF(N = 0, 0, 10 / N) does not divide when N is
      // 0.
      return Calc(ScEquals(Condition, Variant(true)) ? Arg(1) : Arg(2), Context, true);
    } catch (...) {
      return Variant();
    }
  }
  if (Name == "SUM" || Name == "AVG" || Name == "MIN" || Name == "MAX" || Name == "COUNT") {
    bool IsCount = Name == "COUNT";
    std::string Expression = IsCount ? std::string() : Arg(0);
    // COUNT takes no expression, so its band and flags are arguments 0 and 1 instead of 1 and 2.
    // For the others, argument 0 goes to the engine as text, not as a value.
    int32_t Flags = Number(IsCount ? 1 : 2);
    // The band argument names a band object, which arrives as an object value.
    TrptComponent* Band = nullptr;
    std::string BandText = Trim(Arg(IsCount ? 0 : 1));
    if (!BandText.empty()) Band = dynamic_cast<TrptComponent*>(ScObject(Calc(BandText, Context)));
    if (!Engine) return Variant();
    return Engine->CalcAggregate(Name, Expression, Band, Flags);
  }
  return Variant();
}

// ---- event runners

void TrptReport::DoNotifyEvent(TObject* Obj, const std::string& ProcName, bool Force) {
  // Outside an engine run nothing is called unless Force is set, and an object without a procedure
  // name is skipped.
  if (ProcName.empty() || !(Force || (Engine && Engine->RunActive))) return;
  Script->CallFunction(ProcName, VarArrayOf({Variant(Obj)}));
}

void TrptReport::DoParamEvent(const std::string& ProcName, Variant& Params, bool Force) {
  if (ProcName.empty() || !(Force || (Engine && Engine->RunActive))) return;
  // Params is passed by reference, so values the script assigns to its parameters come back to the
  // caller.
  Script->CallFunctionVarParams(ProcName, Params);
}

namespace {

// The event property of an object holds the name of a script procedure. A class without that
// property, or with one that is not a readable string, gives an empty name, which the runners
// above ignore.
std::string ScriptEventName(TObject* O, const char* Property) {
  TClass C = O->ClassType();
  PPropInfo P = C ? C->FindProperty(Property) : nullptr;
  return P && P->Kind == TTypeKind::tkString && P->Get ? P->Get(O).AsString() : std::string();
}

}  // namespace

void TrptReport::DoBeforePrint(TrptComponent* Component) {
  // The application's handler runs before the script procedure, so the script sees and can
  // override what it changed.
  if (OnBeforePrint) OnBeforePrint(Component);
  DoNotifyEvent(Component, ScriptEventName(Component, "OnBeforePrint"));
}

void TrptReport::DoAfterPrint(TrptComponent* Component) {
  if (OnAfterPrint) OnAfterPrint(Component);
  DoNotifyEvent(Component, ScriptEventName(Component, "OnAfterPrint"));
}

void TrptReport::DoPreviewClick(TrptComponent* View, int Button, int Shift, bool& Modified, bool DoubleClick) {
  Variant Params = VarArrayOf({Variant(static_cast<TObject*>(View)), Variant(int32_t(Button)),
                               Variant(int32_t(Shift)), Variant(Modified)});
  // Forced, because a click in the preview can come when the engine is no longer running.
  DoParamEvent(ScriptEventName(View, DoubleClick ? "OnPreviewDblClick" : "OnPreviewClick"), Params, true);
  // Read back before the application's handler is called, so that handler starts from the script's
  // answer and has the last word.
  Modified = Params.GetElement({3}).AsBoolean();
  if (DoubleClick) {
    if (OnDblClickObject) OnDblClickObject(View, Button, Shift, Modified);
  } else if (OnClickObject) {
    OnClickObject(View, Button, Shift, Modified);
  }
}

void TrptReport::SetValueVariable(const Variant& Value) {
  // PrepareScript supplies this variable; while there is none, the value is dropped.
  if (ValueVariable) ValueVariable->StoreValue(Value);
}

void TrptReport::SetSelfVariable(TrptComponent* View) {
  if (SelfVariable) SelfVariable->StoreValue(Variant(static_cast<TObject*>(View)));
}
