// Host classes, objects and functions registered with a script, and the registration rules.
#include <gtest/gtest.h>

#include <functional>

#include "script/statements.h"
#include "script_host.h"

namespace {

// Runs small scripts in several syntaxes against host objects and compares what Print collected,
// the error text and the state left in the C++ objects. Static registrations describe the test
// classes to the class registry before main starts; each test then adds the classes, objects or
// functions it needs to its own TScriptHost before compiling. RegisterGauge is the shared setup
// for the gauge tests, and its handlers log into a vector owned by the test. Later tests cover the
// name table, sets, calls from the host, events and modules registered on first use.
class TTestGauge : public TObject {
public:
  int32_t Level = 0;
  std::string Caption;
  bool Active = false;
  double Ratio = 0;
  TTestGauge* Next = nullptr;
  // Not published by the class registration below, so scripts reach it through the handler of the
  // default property.
  std::vector<std::string> Lines{"zero", "one", "two"};
  TTestGauge* GetNext() { return Next; }
  void SetNext(TTestGauge* N) { Next = N; }
};

// Adds nothing of its own, so whatever a script finds on it comes from the ancestor.
class TTestDial : public TTestGauge {};

// Described to the class registry but not added to a script with AddClass, which makes it the
// unregistered case for AddComponent.
class TTestWidget : public TComponent {
public:
  using TComponent::TComponent;
};

const TClassRegistration RegGauge([] {
  DefineClass<TTestGauge, TObject>("TTestGauge")
      .Field("Level", &TTestGauge::Level)
      .Field("Caption", &TTestGauge::Caption)
      .Field("Active", &TTestGauge::Active)
      .Field("Ratio", &TTestGauge::Ratio)
      .ObjectProperty("Next", &TTestGauge::GetNext, &TTestGauge::SetNext);
  DefineClass<TTestDial, TTestGauge>("TTestDial");
  DefineClass<TTestWidget, TComponent>("TTestWidget");
});

// Registers the classes with script members served by handlers.
void RegisterGauge(TscScript& S, std::vector<std::string>& Calls) {
  // A failed ASSERT_NE leaves this helper and not the calling test, which would go on without the
  // members.
  TscClassVariable* C = S.AddClass(ClassInfoOf<TTestGauge>(), "TObject");
  ASSERT_NE(C, nullptr);
  // The handlers keep a reference to Calls, so the vector must be alive while scripts run.
  // ConstructClass is the class the script named: TTestDial.Create arrives here too, creates a
  // dial and logs "CREATE TTestDial". Name arrives in upper case however the script spelled it.
  C->AddConstructor("constructor Create", [&Calls](TObject* Obj, const TscClassRef*, const std::string& Name, TscMethodHelper* M) {
    Calls.push_back(Name + " " + M->ConstructClass->ClassName);
    return Variant(M->ConstructClass->CreateInstance());
  });
  // An omitted b arrives as 10, so the handler reads two parameters without checking how many were
  // written. With Level 7, Sum(1) gives 7 + 1 + 10 = 18 and Sum(1, 2) gives 10.
  C->AddMethod("function Sum(a: Integer; b: Integer = 10): Integer",
               [&Calls](TObject* Obj, const TscClassRef* Cls, const std::string& Name, TscMethodHelper* M) {
                 Calls.push_back(Name + " " + Cls->ClassName);
                 return Variant(static_cast<TTestGauge*>(Obj)->Level + M->GetParamValue(0).AsInteger() + M->GetParamValue(1).AsInteger());
               });
  // Deletes the instance, so scripts may call it on objects they made with Create but not on the
  // gauges that tests keep on the stack.
  C->AddMethod("procedure Free", [](TObject* Obj, const TscClassRef*, const std::string&, TscMethodHelper*) {
    delete Obj;
    return Variant();
  });
  // The null setter makes the property read-only, and assigning to it is a compile error.
  C->AddProperty("Doubled", "Integer",
                 [](TObject* Obj, const TscClassRef*, const std::string&) { return Variant(static_cast<TTestGauge*>(Obj)->Level * 2); },
                 nullptr);
  // One handler serves reads and writes. A write arrives under the name "LINES.SET" with the index
  // in parameter 0 and the new value in parameter 1; a read has the index alone.
  C->AddDefaultProperty("Lines", "Integer", "String", [](TObject* Obj, const TscClassRef*, const std::string& Name, TscMethodHelper* M) {
    auto* G = static_cast<TTestGauge*>(Obj);
    // The cast turns a negative index into a huge one, so the single comparison below rejects both
    // ends of the range.
    size_t I = size_t(M->GetParamValue(0).AsInteger());
    if (I >= G->Lines.size()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
    if (Name == "LINES.SET") G->Lines[I] = M->GetParamValue(1).AsString();
    return Variant(G->Lines[I]);
  });
  // Added after its ancestor, which is given by name.
  S.AddClass(ClassInfoOf<TTestDial>(), "TTestGauge");
}

}  // namespace

TEST(ScriptHost, PublishedPropertiesMethodsAndDefaultProperty) {
  TScriptHost H;
  std::vector<std::string> Calls;
  RegisterGauge(H.S, Calls);
  // The script works on these very objects through pointers, so its writes can be checked in C++
  // after the run.
  TTestGauge G, Other;
  G.Level = 4;
  Other.Caption = "other";
  H.S.AddObject("Gauge", Variant(&G));
  H.S.AddObject("gauge2", Variant(&Other));
  // Level goes from 4 to 7 before the sums, which gives 18, 10 and 14 for the two Sum calls and
  // Doubled. GAUGE2 finds the object added as gauge2 because case is ignored. Inside the with
  // statement the bare names Level and Caption mean members of Gauge.
  EXPECT_EQ(H.Run("PasScript",
                  "begin\n"
                  "  Print(Gauge.Level);\n"
                  "  Gauge.Level := Gauge.Level + 3;\n"
                  "  Gauge.Caption := 'Шкала';\n"
                  "  Gauge.Active := True;\n"
                  "  Print(Gauge.Active);\n"
                  "  Gauge.Ratio := 0.25;\n"
                  "  Print(Gauge.Sum(1));\n"
                  "  Print(Gauge.Sum(1, 2));\n"
                  "  Print(Gauge.Doubled);\n"
                  "  Print(Gauge[1]);\n"
                  "  Gauge.Lines[2] := 'два';\n"
                  "  Print(Gauge.Lines[2]);\n"
                  "  Gauge.Next := GAUGE2;\n"
                  "  Print(Gauge.Next.Caption);\n"
                  "  with Gauge do begin Level := 100; Print(Caption); end;\n"
                  "end."),
            "4\nTrue\n18\n10\n14\none\nдва\nother\nШкала\n");
  EXPECT_EQ(G.Level, 100);
  EXPECT_EQ(G.Caption, "Шкала");
  EXPECT_TRUE(G.Active);
  EXPECT_DOUBLE_EQ(G.Ratio, 0.25);
  EXPECT_EQ(G.Next, &Other);
  // Two entries for the two Sum calls; the property handlers do not log.
  EXPECT_EQ(Calls, (std::vector<std::string>{"SUM TTestGauge", "SUM TTestGauge"}));
}

TEST(ScriptHost, ConstructorsTypeCastsAndIs) {
  TScriptHost H;
  std::vector<std::string> Calls;
  RegisterGauge(H.S, Calls);
  // The dial is reached as its own type, through an ancestor variable, through a cast and through
  // a Variant. Level is 5, so Sum(0, 0) gives 5 + 0 + 0.
  EXPECT_EQ(H.Run("PasScript",
                  "var g: TTestGauge; d: TTestDial; v: Variant;\n"
                  "begin\n"
                  "  d := TTestDial.Create;\n"
                  "  d.Level := 5;\n"
                  "  g := d;\n"
                  "  Print(g is TTestDial);\n"
                  "  Print(TTestGauge(d).Sum(0, 0));\n"
                  "  v := d;\n"
                  "  Print(v.Level);\n"
                  "  d.Free;\n"
                  "end."),
            "True\n5\n5\n");
  // The member registered on the ancestor is found through the descendant and gets the ancestor.
  EXPECT_EQ(Calls, (std::vector<std::string>{"CREATE TTestDial", "SUM TTestGauge"}));
}

TEST(ScriptHost, MemberErrorsAtCompileTime) {
  struct TCase {
    const char* Body;
    const char* Message;
  } Cases[] = {
      {"Gauge.Nothing := 1", "Undeclared identifier: 'Nothing'"},
      {"Print(Gauge.Lines.Count)", "Index required"},
      {"Gauge.Doubled := 1", "Left side cannot be assigned to"},
      {"g := TTestGauge.Create; g := 5", "Incompatible types: 'TTestGauge', 'Integer'"},
      {"d := g", "Incompatible types: 'TTestDial', 'TTestGauge'"},
  };
  // A new host for each case keeps one failed compilation from affecting the next. The bodies are
  // compiled and not executed, so the Create in one of them makes no object.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    TScriptHost H;
    std::vector<std::string> Calls;
    RegisterGauge(H.S, Calls);
    TTestGauge G;
    H.S.AddObject("Gauge", Variant(&G));
    EXPECT_FALSE(H.Compile("PasScript", std::string("var g: TTestGauge; d: TTestDial;\nbegin\n  ") + C.Body + ";\nend."));
    EXPECT_EQ(H.S.ErrorText, C.Message);
  }
}

TEST(ScriptHost, HostErrorsReachTheScript) {
  TScriptHost H;
  std::vector<std::string> Calls;
  RegisterGauge(H.S, Calls);
  TTestGauge G;
  H.S.AddObject("Gauge", Variant(&G));
  // Lines has three elements, so index 9 makes the handler throw a C++ exception. The script's
  // except block catches it and can read its class name and message.
  EXPECT_EQ(H.Run("PasScript", "begin\n  try\n    Print(Gauge[9]);\n  except\n    Print(ExceptionClassName + ': ' + ExceptionMessage);\n  end;\nend."),
            "EListError: List index out of bounds (9)\n");
  TScriptHost H2;
  RegisterGauge(H2.S, Calls);
  // Compilation succeeds because the declared type of g is enough to resolve Level. The missing
  // object shows up when the assignment runs.
  ASSERT_TRUE(H2.Compile("PasScript", "var g: TTestGauge;\nbegin\n  g.Level := 1;\nend."));
  EXPECT_THROW(H2.S.Execute(), Exception);  // nil object
}

TEST(ScriptHost, VariantTargetsResolveWhenTheyHoldAnObject) {
  TScriptHost H;
  std::vector<std::string> Calls;
  RegisterGauge(H.S, Calls);
  TTestGauge G;
  G.Caption = "late";
  H.S.AddObject("Gauge", Variant(&G));
  // x has no declared class, so Caption, and Level inside the with statement, can be resolved only
  // from the object it holds at run time. The last line reads Level through Gauge to show that the
  // write reached the same object.
  EXPECT_EQ(H.Run("JsScript", "x = Gauge;\nPrint(x.Caption);\nwith (x) { Level = 9; }\nPrint(Gauge.Level);\n"), "late\n9\n");
}

TEST(ScriptHost, NameTableShadowingAndClearing) {
  TScriptHost H;
  // Builds a handler that returns a fixed number, so the printed value tells which of two equally
  // named functions was called.
  auto Returns = [](int V) {
    return [V](TObject*, const TscClassRef*, const std::string&, TscMethodHelper*) { return Variant(int32_t(V)); };
  };
  H.S.AddMethod("function Answer: Integer", Returns(1));
  // Differs from the first name only in case, so it hides that entry without replacing it; the
  // first answers again once this one is gone.
  TscMethodHelper* Later = H.S.AddMethod("function answer: Integer", Returns(2));
  EXPECT_EQ(H.Run("PasScript", "begin Print(ANSWER); end."), "2\n");
  // Remove takes the item out of the table but leaves it to the caller to delete. It has to come
  // first, or the table would hold a pointer to a freed item.
  H.S.Remove(Later);
  delete Later;
  H.S.ClearItems(12345);  // empties the compiled program and keeps every item
  H.Out.clear();
  EXPECT_EQ(H.Run("PasScript", "begin Print(Answer); end."), "1\n");

  // AddVariable keeps an existing value; the items of an owner go with ClearItems.
  H.S.RegistrationOwner = 77;
  // Both calls run under owner 77, and the second leaves the value at 5.
  H.S.AddVariable("Value", "Integer", Variant(int32_t(5)));
  H.S.AddVariable("Value", "Integer", Variant(int32_t(6)));
  // Back to 0, so that what is registered from here on is not tagged 77 and swept away with Value.
  H.S.RegistrationOwner = 0;
  H.S.ClearItems(12345);
  H.Out.clear();
  EXPECT_EQ(H.Run("PasScript", "begin Print(value); end."), "5\n");
  // Unlike 12345, this owner has an item, so Value goes together with the compiled program, while
  // Print, registered under another owner, stays.
  H.S.ClearItems(77);
  EXPECT_EQ(H.S.MainBlock.Count(), 0);
  EXPECT_EQ(H.S.Find("Value"), nullptr);
  EXPECT_NE(H.S.Find("Print"), nullptr);
  // Clear keeps what the binding modules registered, and they are not registered twice.
  H.S.Clear();
  EXPECT_EQ(H.S.Find("Print"), nullptr);
  EXPECT_NE(H.S.Find("IntToStr"), nullptr);
  // Counted after Clear, when the module entries are still there, so a repeated registration would
  // show up as a larger number.
  int Entries = H.S.EntryCount();
  H.S.AddRTTI();
  EXPECT_EQ(H.S.EntryCount(), Entries);
}

TEST(ScriptHost, EnumerationsAndConstants) {
  TScriptHost H;
  // Plain enumeration names are numbered by position from 0.
  H.S.AddEnum("TFileEditStyle", "fsEdit, fsComboBox");
  // Set names get one bit each: opA is 1, opB is 2 and opC is 4, so opA + opC prints 5. The list
  // may be written with or without a space after the comma.
  H.S.AddEnumSet("TOptions", "opA, opB,opC");
  // The text is converted to the declared type, so Limit + 1 is the sum 13 and not joined text.
  H.S.AddConst("Limit", "Integer", Variant("12"));
  EXPECT_EQ(H.Run("PasScript", "begin Print(fsEdit); Print(fsComboBox); Print(opA + opC); Print(Limit + 1); end."), "0\n1\n5\n13\n");
  TScriptHost H2;
  H2.S.AddConst("Limit", "Integer", Variant(int32_t(12)));
  EXPECT_FALSE(H2.Compile("PasScript", "begin Limit := 1; end."));
  EXPECT_EQ(H2.S.ErrorText, "Left side cannot be assigned to");
}

// The positions 0, 1 and 2 correspond to the script bits 1, 2 and 4 when the script lists the
// names in this order.
enum class TTestValve { tvFill, tvVent, tvDump };
using TTestValves = TSet<TTestValve>;

class TTestTank : public TObject {
public:
  TTestValves Valves;
};

const TClassRegistration RegTank([] {
  RegisterEnum<TTestValve>("TTestValve", {"tvFill", "tvVent", "tvDump"});
  DefineClass<TTestTank, TObject>("TTestTank").Field("Valves", &TTestTank::Valves);
});

// A published set property takes the script's own set constants whether the script learns the set
// before or after the class; a script set whose constants are other bits is not taken for it.
TEST(ScriptHost, SetPropertiesTakeTheScriptsSetConstants) {
  struct Case {
    bool SetFirst;
    const char* Names;
    const char* Out;
    // What the tank holds after the run: the second assignment's set, or nothing where compilation
    // fails before any assignment.
    TTestValves Valves;
  } Cases[] = {
      {true, "tvFill, tvVent, tvDump", "5\n3\n", {TTestValve::tvFill, TTestValve::tvVent}},
      {false, "tvFill, tvVent, tvDump", "5\n3\n", {TTestValve::tvFill, TTestValve::tvVent}},
      {false, "tvVent, tvFill, tvDump", "error 1:7: Incompatible types: 'set of TTestValve', 'TTestValves'", {}},
  };
  for (const Case& C : Cases) {
    TScriptHost H;
    TTestTank Tank;
    // Exactly one of the two conditional calls runs, which puts the set either before or after the
    // class that uses it.
    if (C.SetFirst) H.S.AddEnumSet("TTestValves", C.Names);
    H.S.AddClass(ClassInfoOf<TTestTank>(), "TObject");
    if (!C.SetFirst) H.S.AddEnumSet("TTestValves", C.Names);
    H.S.AddObject("Tank", Variant(static_cast<TObject*>(&Tank)));
    // The set is written once as a sum of constants, 1 + 4 = 5, and once in brackets, 1 + 2 = 3.
    // In the third case tvVent would be bit 1 and tvFill bit 2, the reverse of the C++ order, so
    // the types are refused.
    EXPECT_EQ(H.Run("PasScript", "begin Tank.Valves := tvFill + tvDump; Print(Tank.Valves);"
                                 " Tank.Valves := [tvFill, tvVent]; Print(Tank.Valves); end."),
              C.Out)
        << C.Names << " registered " << (C.SetFirst ? "first" : "last");
    EXPECT_EQ(Tank.Valves, C.Valves) << C.Names;
  }
}

TEST(ScriptHost, CallFunctionAndVarParams) {
  TScriptHost H;
  // The main block is empty and is not executed; compiling is enough to make the functions
  // callable from the host.
  ASSERT_TRUE(H.Compile("PasScript",
                        "function Add(a, b: Integer): Integer; begin Result := a + b; end;\n"
                        "procedure Bump(var x: Integer; d: Integer); begin x := x + d; end;\n"
                        "begin end."));
  // Leaves 3 in b, which the one-argument call below picks up: 10 + 3 = 13.
  EXPECT_EQ(H.S.CallFunction("add", VarArrayOf({2, 3})).AsInteger(), 5);
  // A shorter argument list keeps the earlier value of the parameter it leaves out.
  EXPECT_EQ(H.S.CallFunction("Add", VarArrayOf({10})).AsInteger(), 13);
  // An unknown name gives Null and does not throw, so a caller cannot tell it from a procedure,
  // which gives Null as well.
  EXPECT_TRUE(H.S.CallFunction("Missing", Variant()).IsNull());
  EXPECT_TRUE(H.S.CallFunction("IntToStr", VarArrayOf({1})).IsNull());  // host functions are not called this way
  // Must be a named variable because the result is written back into it: element 0 goes in as 1
  // and comes out as 1 + 41 = 42.
  Variant P = VarArrayOf({1, 41});
  EXPECT_TRUE(H.S.CallFunctionVarParams("Bump", P).IsNull());
  EXPECT_EQ(P.GetElement({0}).AsInteger(), 42);
  // Too few arguments are accepted, too many are an error.
  EXPECT_THROW(H.S.CallFunction("Add", VarArrayOf({1, 2, 3})), Exception);
}

TEST(ScriptHost, MacroFunctionsReceiveTheSourceText) {
  TScriptHost H;
  // The parameter arrives as the text written between the parentheses, spaces included. The
  // expression is not evaluated: x stays a name in the output.
  H.S.AddMethodParams("macrofunction Quote(Expr: Variant): Variant",
                      [](TObject*, const TscClassRef*, const std::string&, Variant& Params) { return Variant("<" + Params.GetElement({0}).AsString() + ">"); });
  EXPECT_EQ(H.Run("PasScript", "var x: Integer; begin Print(Quote(1 + 2 * x)); end."), "<1 + 2 * x>\n");
}

TEST(ScriptHost, ValueHookAndRunLineNotifications) {
  TScriptHost H;
  // A Null result means the hook has no value to offer, and the variable's own value is used. That
  // is why Plain prints 1 while Hooked prints 5 in place of its stored 1.
  H.S.OnGetVarValue = [](const std::string& Name, TscVarType, const Variant&) {
    return Name == "Hooked" ? Variant(int32_t(5)) : Variant::MakeNull();
  };
  H.S.AddVariable("Hooked", "Integer", Variant(int32_t(1)));
  H.S.AddVariable("Plain", "Integer", Variant(int32_t(1)));
  std::vector<std::string> Lines;
  // Positions are line:column of the statement's start. The two indented Print calls are reported,
  // begin and end are not.
  H.S.OnRunLine = [&](TscScope*, const std::string&, const std::string& Pos) { Lines.push_back(Pos); };
  EXPECT_EQ(H.Run("PasScript", "begin\n  Print(Hooked);\n  Print(Plain);\nend."), "5\n1\n");
  EXPECT_EQ(Lines, (std::vector<std::string>{"2:3", "3:3"}));
}

TEST(ScriptHost, ScopesHideOuterNames) {
  TScriptHost H;
  // The inner x even has another type. After P returns, the outer x still holds 1, so the two are
  // separate variables.
  EXPECT_EQ(H.Run("PasScript",
                  "var x: Integer;\nprocedure P;\nvar x: String;\nbegin x := 'inner'; Print(x); end;\n"
                  "begin x := 1; P; Print(x); end."),
            "inner\n1\n");
}

TEST(ScriptHost, OwnedComponentsResolveAsMembers) {
  TScriptHost H;
  TComponent Owner;
  Owner.SetName("Panel");
  auto* Child = new TComponent(&Owner);
  Child->SetName("Knob");
  // Only Panel is added; Knob is found by its component name among the components Panel owns.
  H.S.AddObject("Panel", Variant(static_cast<TObject*>(&Owner)));
  EXPECT_EQ(H.Run("PasScript", "begin Print(Panel.Knob.Owner = Panel); Print(Panel.Knob.ClassName); end."), "True\nTComponent\n");
  TScriptHost H2;
  // This host was never given Panel, so the name is unknown to it although the component still
  // exists.
  EXPECT_FALSE(H2.Compile("PasScript", "begin Panel.Knob; end."));
  // A component of a registered class comes in with its owned components as members; one of an
  // unregistered class that is no form, data module or frame registers nothing.
  TScriptHost H3;
  H3.S.AddComponent(&Owner);
  ASSERT_NE(H3.S.Find("Panel"), nullptr);
  // The owned component becomes a member of the script class TComponent itself, not of the one
  // Panel entry.
  EXPECT_NE(H3.S.FindClass("TComponent")->FindMember("Knob"), nullptr);
  TTestWidget W;
  W.SetName("Widget");
  H3.S.AddComponent(&W);
  EXPECT_EQ(H3.S.Find("Widget"), nullptr);
}

TEST(ScriptHost, ExpressionFunctionsCompiledInAChildScript) {
  // The way a report evaluates bracketed expressions: one function per expression, compiled into
  // a script whose parent is the report's script, evaluated by reading the function item.
  TScriptHost Host;
  Host.S.AddVariable("Total", "Integer", Variant(int32_t(40)));
  TscScript Expr;
  // Total is not in the child's own table, so compiling the expressions depends on this link to
  // the host script.
  Expr.ParentScript = &Host.S;
  struct TCase {
    const char* Lang;
    const char* Text;
    const char* Name;
  } Cases[] = {
      {"PasScript", "function evlf0: Variant; begin Result := Total + 2 end; begin end.", "evlf0"},
      {"CppScript", "Variant evlf1() { return Total + 2; } {}", "evlf1"},
      {"BasScript", "function evlf2\r\nreturn Total + 2\r\nend function", "evlf2"},
      {"JsScript", "function evlf3() { return Total + 2; }", "evlf3"},
  };
  // The same child script is compiled again for each language without being cleared, so the
  // functions accumulate and need distinct names.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Lang);
    Expr.SyntaxType = C.Lang;
    Expr.SetText(C.Text);
    ASSERT_TRUE(Expr.Compile()) << Expr.ErrorPosition << " " << Expr.ErrorText;
    TscCustomVariable* F = Expr.Find(C.Name);
    ASSERT_NE(F, nullptr);
    // Reading the value runs the function, which takes Total from the parent: 40 + 2 = 42.
    EXPECT_EQ(F->FetchValue().AsInteger(), 42);
  }
  // Functions compiled earlier stay valid.
  EXPECT_EQ(Expr.Find("EVLF0")->FetchValue().AsInteger(), 42);
}

namespace {

class TTestButton : public TObject {
public:
  std::function<void(TObject*)> OnClick;
  std::function<void(TObject*, int&)> OnKey;
};

const TClassRegistration RegButton([] {
  DefineClass<TTestButton, TObject>("TTestButton").Event("OnClick", &TTestButton::OnClick);
});

// The shape of a notify-event adapter: Sender as the one argument.
class TNotifyAdapter : public TscCustomEvent {
public:
  using TscCustomEvent::TscCustomEvent;
  int ArgumentCount() const override { return 1; }
  // The function type inside the any has to be exactly that of OnClick, since std::any does not
  // convert on extraction. The lambda keeps a pointer to the adapter, so the adapter must live as
  // long as the handler can be called.
  std::any Handler() override {
    return std::function<void(TObject*)>([this](TObject* Sender) {
      std::vector<Variant> Args{Variant(Sender)};
      Call(Args);
    });
  }
};

}  // namespace

TEST(ScriptHost, EventsBindScriptProcedures) {
  TScriptHost H;
  TscClassVariable* C = H.S.AddClass(ClassInfoOf<TTestButton>(), "TObject");
  ASSERT_NE(C, nullptr);
  // Supplies the adapter when a script assigns a procedure to the event; publishing OnClick in the
  // class registration gives the script no way to call back by itself.
  C->AddEvent("OnClick", [](TObject* I, TscProcVariable* P) { return std::make_unique<TNotifyAdapter>(I, P); });
  TTestButton B;
  H.S.AddObject("Button", Variant(static_cast<TObject*>(&B)));
  // Procedures are bound by name, given as a string. Clicked takes one parameter and is accepted;
  // n is a variable and TooMany takes two parameters, so both raise an error the script can catch.
  EXPECT_EQ(H.Run("PasScript",
                  "procedure Clicked(Sender: Variant);\nbegin Print(Sender = Button); end;\n"
                  "procedure TooMany(a, b: Variant);\nbegin end;\n"
                  "var n: Integer;\n"
                  "begin\n"
                  "  Button.OnClick := 'Clicked';\n"
                  "  Print(Button.OnClick = '');\n"
                  "  try Button.OnClick := 'n'; except Print(ExceptionMessage); end;\n"
                  "  try Button.OnClick := 'TooMany'; except Print(ExceptionMessage); end;\n"
                  "end."),
            "True\nEvent handler must be a procedure\nEvent handler must be a procedure\n");
  // The two refused assignments came after the good one and have not disturbed it.
  ASSERT_TRUE(bool(B.OnClick));
  // Called from C++ after the script has ended, so the compiled procedure has to be still in
  // place. The cut below skips the 10 characters of the last "procedure" and its newline, leaving
  // what this call printed.
  B.OnClick(&B);
  EXPECT_EQ(H.Out.substr(H.Out.rfind("procedure\n") + 10), "True\n");
  H.S.ClearItems(12345);
  H.Out.clear();
  // Assigning '0' detaches the handler and leaves the C++ function empty.
  EXPECT_EQ(H.Run("PasScript", "begin Button.OnClick := '0'; end."), "");
  EXPECT_FALSE(bool(B.OnClick));
}

namespace {
// The name table as a list of (name, registered-by-modules) pairs, in table order.
std::vector<std::pair<std::string, bool>> NameTable(const TscScript& S) {
  std::vector<std::pair<std::string, bool>> out;
  // Empty slots are skipped, but duplicates and order are kept, because shadowing depends on both.
  for (int I = 0; I < S.EntryCount(); ++I)
    if (TscCustomVariable* E = S.Entry(I)) out.emplace_back(E->Name, E->RegisteredBy == RegisteredByModules);
  return out;
}
}  // namespace

// Modules entered on first use give the table eager registration gives, whatever touches it first:
// a host's own entry of a module's name must still shadow the module's, and a program must see both.
TEST(ScriptHost, ModulesOnFirstUseMatchEagerRegistration) {
  struct TCase {
    const char* What;
    std::function<void(TscScript&)> FirstUse;
  };
  const std::vector<TCase> cases = {
      {"a host entry shadowing a module name",
       [](TscScript& S) { S.AddVariable("IntToStr", "Variant", Variant(int32_t(7))); }},
      {"a lookup", [](TscScript& S) { EXPECT_NE(S.Find("IntToStr"), nullptr); }},
      {"clearing one owner's items", [](TscScript& S) { S.ClearItems(5); }},
      {"a lookup through a child script",
       [](TscScript& S) {
         // The child has no modules of its own, so the lookup has to climb to S and make its
         // modules register there.
         TscScript child;
         child.ParentScript = &S;
         EXPECT_NE(child.Find("IntToStr"), nullptr);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TscScript eager, lazy;
    eager.AddRTTI();
    lazy.AddRTTIOnFirstUse();
    // The same action runs on both scripts, so entries it adds itself appear in both tables and
    // any difference comes from the time of registration.
    c.FirstUse(eager);
    c.FirstUse(lazy);
    EXPECT_EQ(NameTable(lazy), NameTable(eager));
    // Two empty tables would also compare equal, so this proves that the modules really
    // registered.
    EXPECT_FALSE(NameTable(lazy).empty());
  }
  // a script whose modules never ran is freed and cleared without them
  TscScript unused;
  // The modules are only pending here. The zero count at the end shows that neither Clear nor
  // ReleaseModules made them register.
  unused.AddRTTIOnFirstUse();
  unused.Clear();
  unused.ReleaseModules();
  EXPECT_EQ(unused.EntryCount(), 0);
}
