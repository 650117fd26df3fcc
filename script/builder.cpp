// The second half of the compiler: the program tree becomes items, statements, expressions
// and designators. Every name is resolved here, once.
#include <algorithm>
#include <unordered_map>

#include "classlib/persistent.h"
#include "classlib/sysutils.h"
#include "platform/core/ascii_case.h"
#include "script/designator.h"
#include "script/il_parser.h"
#include "script/languages.h"
#include "script/script.h"
#include "script/statements.h"
#include "script/type_helpers.h"

namespace {

// How BuildDesignator finishes the designator it reads. Constructor makes DesignatorHead put the
// class's Create after the class name, so the arguments that follow belong to Create. Delete makes
// AppendFree add Free behind the last item. Normal adds nothing.
enum class TMode { Normal, Constructor, Delete };

std::string Lower(const std::string& S) { return ScLowerCase(S); }

// Throws the bare message. The place of the error travels separately, as whatever SetPos or
// SetErrorPos recorded last, so a builder has to set the position before it runs a check that may
// fail.
[[noreturn]] void Fail(const std::string& Msg) { throw Exception(Msg); }

// An element of a program tree as the builder reads it, handled like a pointer to an item: its
// name, its attributes and its children (listed when first asked for).
constexpr size_t kTreeRoot = size_t(-1);  // the tree's program element, implicit in it

// A light handle, a tree and an index, that owns nothing and is valid only as long as the tree is.
// Operator-> gives the node itself, so E->Count() works without an item object behind it. A
// default node stands for "none" and tests false; its children and attributes must not be asked
// for.
class TNode {
public:
  TNode() = default;
  TNode(std::nullptr_t) {}
  // The root has no entry in Elements, so it takes the fixed name "program"; another node points
  // at the lower-case name the tree keeps, which saves a string copy for each node.
  TNode(const TscProgramTree* ATree, size_t AIndex)
      : Tree(ATree), Index(AIndex), FLowerName(AIndex == kTreeRoot ? &kProgram : &ATree->LowerNameOf(AIndex)) {}
  const TNode* operator->() const { return this; }
  explicit operator bool() const { return Tree != nullptr; }
  bool operator==(const TNode& O) const { return Tree == O.Tree && Index == O.Index; }
  bool operator!=(std::nullptr_t) const { return Tree != nullptr; }

  // The root has no attributes and answers with an empty text, which SetPos takes as "no position"
  // and so keeps the one before.
  std::string Prop(const std::string& N) const { return Index == kTreeRoot ? std::string() : Tree->Prop(Index, N); }
  int Count() const { return int(Kids().Count); }
  TNode Items(int I) const { return TNode(Tree, Kids().At(size_t(I))); }
  // The first child named N (ignoring case), or none.
  TNode FindChild(const std::string& N) const {
    const TKids& K = Kids();
    for (size_t I = 0; I < K.Count; ++I)
      if (AsciiSameText(Tree->NameOf(K.At(I)), N)) return TNode(Tree, K.At(I));
    return TNode();
  }

  // The element's name in lower case.
  const std::string& LowerName() const { return *FLowerName; }

  const TscProgramTree* Tree = nullptr;
  size_t Index = 0;

private:
  // The children's indexes: a few in place, more in a list shared by the copies of the node.
  struct TKids {
    // Count and Few mean nothing until this is set, so they are read only through Kids().
    bool Listed = false;
    size_t Count = 0;
    uint32_t Few[6];
    // Set only for more than six children, and then it holds the indexes of all of them, not just
    // those that did not fit into Few; At therefore reads from one place or the other.
    std::shared_ptr<const std::vector<uint32_t>> Many;
    uint32_t At(size_t I) const { return Many ? (*Many)[I] : Few[I]; }
  };
  // Lists the children on first use. An element is followed directly by its descendants, and Span
  // counts the element with them, so adding a child's Span to its index gives the next sibling.
  // With Index 4 and Span 6 the children lie in 5 to 9; if element 5 has Span 3, the next child is
  // 8. A leaf must have Span 1, since a Span of 0 would never advance.
  const TKids& Kids() const {
    if (!FKids.Listed) {
      const size_t First = Index == kTreeRoot ? 0 : Index + 1;
      const size_t End = Index == kTreeRoot ? Tree->Elements.size() : Index + Tree->Elements[Index].Span;
      size_t Count = 0;
      for (size_t C = First; C < End; C += Tree->Elements[C].Span) {
        if (Count < std::size(FKids.Few)) FKids.Few[Count] = uint32_t(C);
        ++Count;
      }
      // Few turned out too small, so the same walk is made again, now that the exact length is
      // known, into a list that copies of this node share.
      if (Count > std::size(FKids.Few)) {
        auto K = std::make_shared<std::vector<uint32_t>>();
        K->reserve(Count);
        for (size_t C = First; C < End; C += Tree->Elements[C].Span) K->push_back(uint32_t(C));
        FKids.Many = std::move(K);
      }
      FKids.Count = Count;
      FKids.Listed = true;
    }
    return FKids;
  }
  // Filled from const methods, hence mutable. Once listed it is not refreshed, so elements may not
  // be added below a node whose children have been asked for.
  mutable TKids FKids;
  inline static const std::string kProgram = "program";
  const std::string* FLowerName = &kProgram;
};

// Builds a tree recursively: BuildProgram declares routines and hands the elements to Dispatch,
// whose statement builders call BuildExpr and BuildDesignator, and these two call each other for
// arguments and operands. Errors leave as exceptions, and the entry points at the end then ask
// ErrorPos where the build stood.
class TscBuilder {
public:
  explicit TscBuilder(TscILParser& AC) : C(AC), Main(AC.Program) {}

  // Works for the main program, a used unit and the body of a routine alike. Routines are declared
  // before any statement is built, so that a call may stand above the routine it names. Because
  // these programs nest, ProgramTypes is saved and put back around the inner one.
  void BuildProgram(TNode P, TscScope* S) {
    TNode SaveTypes = ProgramTypes;
    // Found before any statement is built: the elements of built statements are let go.
    ProgramTypes = P->FindChild("types");
    Predeclare(P, S);
    DispatchChildren(P, S, &S->MainBlock);
    ProgramTypes = SaveTypes;
  }

  // The only place that sets Releasable. Trees made along the way, such as a host unit's or the
  // small one in BuildReturn, are other trees, and TReleaser leaves them whole.
  void BuildTree(TscProgramTree& T, TscScope* S) {
    Releasable = &T;
    BuildProgram(TNode(&T, kTreeRoot), S);
  }

  std::unique_ptr<TscDesignator> BuildDesignator(TNode E, TscScope* S, TMode Mode);

  TscILParser& C;
  TscScript* Main;
  TNode ProgramTypes;
  // The tree whose built statements' elements may be given back while the rest is built.
  TscProgramTree* Releasable = nullptr;
  // The with statements open at this point, innermost last, each under the name of the hidden
  // variable that holds its object. WithResolve searches from the back, so the innermost one wins.
  std::vector<std::pair<std::string, TscWithStmt*>> WithList;

private:
  // The unit C.UnitName as a program tree from the host, when it gives one.
  bool BuildUnitFromHost(TscScope* S) {
    std::string Text;
    if (Main->OnGetILUnit) Main->OnGetILUnit(Main, C.UnitName, Text);
    if (Text.empty()) return false;
    TscXMLDocument Doc;
    Doc.LoadFromString(Text);
    TscProgramTree Unit;
    for (int I = 0; I < Doc.Root()->Count(); ++I) Unit.AppendItem(Doc.Root()->Items(I));
    BuildProgram(TNode(&Unit, kTreeRoot), S);
    return true;
  }

  TscProcVariable* RoutineOf(TNode E, TscScope* S);

  // The position an error raised from here on is reported at: the element's, when it has one.
  // A position the parser gave becomes text only when an error asks for it.
  void SetPos(TNode E) {
    if (E.Index != kTreeRoot && E.Tree->Elements[E.Index].Pos) {
      FPendingLines = E.Tree->Lines.get();
      FPendingPos = E.Tree->Elements[E.Index].Pos;
      return;
    }
    std::string P = E->Prop("pos");
    if (!P.empty()) SetErrorPos(P);
  }
  // The line and column of the place the parser gave element E (which has one), as ScLineColumn
  // finds them. Statements come in the order of their lines: the line found last is tried first.
  void LineColumn(TNode E, int& Line, int& Col) {
    const int P = int(E.Tree->Elements[E.Index].Pos);
    const std::vector<int>* Starts = E.Tree->Lines.get();
    if (!Starts) {
      Line = 1;
      Col = P;
      return;
    }
    const size_t L = FLastLine;
    // The remembered line serves only for the same table and only if P lies after its start and
    // not past the start of the next line; the last line has no upper bound.
    if (Starts == FLastLines && L >= 1 && L <= Starts->size() && (*Starts)[L - 1] < P &&
        (L == Starts->size() || P <= (*Starts)[L])) {
      Line = int(L);
      Col = P - (*Starts)[L - 1];
      return;
    }
    ScLineColumn(*Starts, P, Line, Col);
    FLastLines = Starts;
    FLastLine = size_t(Line);
  }
  const std::vector<int>* FLastLines = nullptr;
  size_t FLastLine = 0;

  // The element's position, made from the place the parser gave without a text between.
  TscSourcePos PosOf(TNode E) {
    if (E.Index == kTreeRoot || !E.Tree->Elements[E.Index].Pos) return TscSourcePos(E->Prop("pos"));
    int Line, Col;
    LineColumn(E, Line, Col);
    return TscSourcePos::At(Line, Col);
  }
  // Clears the pending place as well, or ErrorPos would later overwrite this explicit position
  // with an older one.
  void SetErrorPos(const std::string& P) {
    C.BuildErrorPos = P;
    FPendingPos = 0;
  }
  const std::vector<int>* FPendingLines = nullptr;
  // Zero means that no place is waiting to be turned into text and C.BuildErrorPos is current.
  uint32_t FPendingPos = 0;

public:
  // Turns a waiting place into text and stores it, so asking a second time gives the same answer.
  // Read this rather than C.BuildErrorPos, which may lag behind the last SetPos.
  const std::string& ErrorPos() {
    if (FPendingPos) {
      C.BuildErrorPos = ScPositionText(FPendingLines, int(FPendingPos));
      FPendingPos = 0;
    }
    return C.BuildErrorPos;
  }

private:
  // Looks through compound statements, since a routine may be declared inside one, but not into
  // the routines themselves: their inner routines are declared when BuildRoutine calls
  // BuildProgram on the body with the local program as scope.
  void Predeclare(TNode P, TscScope* S) {
    for (int I = 0; I < P->Count(); ++I) {
      TNode E = P->Items(I);
      std::string N = E->LowerName();
      if (N == "compoundstmt") Predeclare(E, S);
      else if (N == "procedure") DeclareProc(E, S, false);
      else if (N == "function") DeclareProc(E, S, true);
    }
  }

  // Asks only the scope itself, so a local name may hide one of an outer scope.
  void DeclareCheck(const std::string& N, TscScope* S) {
    if (S->FindLocal(N)) Fail(SIdRedeclared + "'" + N + "'");
  }

  // When the language does not demand declarations, an unknown name becomes a Variant variable. It
  // is entered in the main script, not in S, so a name first used inside a routine is seen outside
  // it too.
  TscCustomVariable* LookupVar(const std::string& N, TscScope* S) {
    if (TscCustomVariable* V = S->Find(N)) return V;
    if (C.DeclareVars) Fail(SIdUndeclared + "'" + N + "'");
    auto* V = new TscVariable(N, vkVariant, std::string());
    V->SetValueHook(Main->OnGetVarValue);
    Main->AddEntry(N, V);
    return V;
  }

  TscClassVariable* ClassLookup(const std::string& T, TscScope* S) {
    TscClassVariable* Cls = S->FindClass(T);
    if (!Cls) Fail(SUnknownType + "'" + T + "'");
    return Cls;
  }

  // The program's own types go before the grammar's. Only one step is taken: if the alias leads to
  // another alias, that second name is returned as it stands, and a name without an alias comes
  // back unchanged.
  std::string ResolveAlias(const std::string& T) {
    if (ProgramTypes)
      if (TNode A = ProgramTypes->FindChild(T)) return A->Prop("type");
    if (C.GrammarRoot)
      if (TscXMLItem* Types = C.GrammarRoot->FindChild("types"))
        if (TscXMLItem* A = Types->FindChild(T)) return A->Prop("type");
    return T;
  }

  // T goes in as written and comes out with its alias resolved, so callers keep the resolved name
  // as the declared type. A name the scope knows gives the kind of its entry; otherwise it has to
  // be a class, and ClassLookup fails if it is not.
  TscVarType KindOfType(std::string& T, TscScope* S) {
    T = ResolveAlias(T);
    if (TscCustomVariable* Item = S->Find(T)) return Item->Kind;
    ClassLookup(T, S);
    return vkClass;
  }

  void AssignCheck(const TscCustomVariable* V, const TscCustomVariable* X, TscScope* S) {
    if (!AssignCompatible(V, X, S)) Fail(SIncompatibleTypes + ": '" + V->KindDisplayName() + "', '" + X->KindDisplayName() + "'");
  }

  void DeclareProc(TNode E, TscScope* S, bool IsFunctionElement);
  void BuildParameters(TNode Params, TscProcVariable* Proc);
  TscCustomVariable* CreateVariable(TNode E, const std::string& N, TscScope* S, TscStatement* L, bool IsParam,
                                    bool IsVarParam);
  void BuildVar(TNode E, TscScope* S, TscStatement* L);
  void BuildConst(TNode E, TscScope* S);
  // Builds the statement or declaration element E of scope S into the statement list L.
  using TStatementBuilder = void (TscBuilder::*)(TNode E, TscScope* S, TscStatement* L);
  void Dispatch(TNode E, TscScope* S, TscStatement* L);
  // Nothing reads the elements of a statement or of a set's entry once it is built, so a long list
  // gives the memory of its built children back as it goes (in steps of a few pages).
  class TReleaser {
  public:
    // For a tree other than the one BuildTree was given, Tree stays null and Built does nothing.
    TReleaser(TscBuilder& B, TNode List) : Tree(List.Tree == B.Releasable ? B.Releasable : nullptr) {}
    void Built(TNode Child) {
      if (!Tree) return;
      if (!Started) From = Child.Index;
      Started = true;
      // The end of the child's whole subtree. From starts at the first child, never at the list's
      // own element, because the caller still reads that element after its children, for instance
      // in Recorded.
      const size_t To = Child.Index + Tree->Elements[Child.Index].Span;
      if (To - From >= kStep) {
        Tree->Release(From, To);
        From = To;
      }
    }

  private:
    // Counted in tree elements. A shorter remainder is not released by this list, but an enclosing
    // list may cover it later, and its range can also include elements that an inner list has
    // already given back.
    static constexpr size_t kStep = 16384;
    TscProgramTree* Tree;
    bool Started = false;
    size_t From = 0;
  };
  // A child is reported as built only after Dispatch has returned. The children's indexes were
  // listed by the first Count(), so the loop does not depend on elements already released.
  void DispatchChildren(TNode E, TscScope* S, TscStatement* L) {
    TReleaser Done(*this, E);
    for (int I = 0; I < E->Count(); ++I) {
      TNode Ch = E->Items(I);
      Dispatch(Ch, S, L);
      Done.Built(Ch);
    }
  }
  void BuildCall(TNode E, TscScope* S, TscStatement* L);
  void BuildIf(TNode E, TscScope* S, TscStatement* L);
  void BuildCase(TNode E, TscScope* S, TscStatement* L);
  void BuildPascalFor(TNode E, TscScope* S, TscStatement* L) { BuildFor(E, S, L, false); }
  void BuildBasicFor(TNode E, TscScope* S, TscStatement* L) { BuildFor(E, S, L, true); }
  void BuildCppFor(TNode E, TscScope* S, TscStatement* L);
  void BuildWhile(TNode E, TscScope* S, TscStatement* L);
  void BuildRepeat(TNode E, TscScope* S, TscStatement* L);
  void BuildTry(TNode E, TscScope* S, TscStatement* L);
  // break, continue and exit: the statement alone.
  template <class T>
  void BuildJump(TNode E, TscScope* S, TscStatement* L) {
    Append<T>(E, S, L);
    Recorded(E);
  }
  void BuildReturn(TNode E, TscScope* S, TscStatement* L);
  void BuildDelete(TNode E, TscScope* S, TscStatement* L);
  void BuildUses(TNode E, TscScope* S, TscStatement* L);
  void BuildConstStmt(TNode E, TscScope* S, TscStatement*) { BuildConst(E, S); }
  void BuildRoutine(TNode E, TscScope* S, TscStatement* L);
  template <class T>
  T* Append(TNode E, TscScope* S, TscStatement* L) {
    // The statement belongs to L; the pointer returned is only borrowed, to let the caller fill in
    // the parts. It joins the list before those parts are built, so statements stand in the list
    // in source order.
    auto Stmt = std::make_unique<T>(S, PosOf(E), C.UnitName);
    T* R = Stmt.get();
    L->Add(std::move(Stmt));
    return R;
  }
  // Notes the line of E as one with code in the unit now being built. C.UnitName must therefore
  // still be that of the unit E comes from.
  void Recorded(TNode E) {
    if (E.Index != kTreeRoot && E.Tree->Elements[E.Index].Pos) {
      int Line, Col;
      LineColumn(E, Line, Col);
      Main->CodeLines[C.UnitName].Insert(Line);
    } else {
      Main->RecordCodeLine(C.UnitName, E->Prop("pos"));
    }
  }
  void BuildAssign(TNode E, TscScope* S, TscStatement* L);
  void BuildFor(TNode E, TscScope* S, TscStatement* L, bool Basic);
  void BuildWith(TNode E, TscScope* S, TscStatement* L);
  std::unique_ptr<TscExpression> BuildExpr(TNode E, TscScope* S);
  void AddExprChildren(TscExpression* X, TNode E, TscScope* S);
  std::unique_ptr<TscSetExpression> BuildSet(TNode E, TscScope* S);
  bool WithResolve(const std::string& T, TscScope* S, TscDesignator* D, TNode E, bool& Deferred);
  void Defer(TscDesignator* D, TNode E, TscScope* S, const std::string& HiddenName);
  bool DesignatorHead(TscDesignator* D, TNode Ch, TNode E, TscScope* S, TMode Mode);
  bool DesignatorStep(TscDesignator* D, TNode Ch, TNode E, TscScope* S);
  void ClassMemberItem(TscDesignatorItem* It, TscClassVariable* Cls, const std::string& T, TscCustomVariable* R,
                       TscScope* S);
  void DesignatorAddress(TscDesignator* D, TNode Ch, TNode E, TscScope* S);
  void AppendFree(TscDesignator* D, TscScope* S);
  // Checks the arguments of the designator's first Count items (all by default).
  void CheckDesignatorArgs(TscDesignator* D, TscScope* S, size_t Count = size_t(-1));
  // The last item names a routine whose parameters its arguments already fill.
  static bool HasNoRoomForArgument(const TscDesignator* D) {
    const TscDesignatorItem* It = D->Items.back().get();
    // The argument about to be added is not counted yet, hence >=: a routine of two parameters
    // that has two arguments has no room for a third. Needs at least one item in D.
    return It->Ref && !ScItemAs<TscDesignator>(It->Ref) && int(It->Args.size()) >= It->Ref->ParamCount();
  }
};

// Declares only the head: the entry in S with its parameters. The body is built when Dispatch
// reaches the same element again and RoutineOf finds this entry by name.
void TscBuilder::DeclareProc(TNode E, TscScope* S, bool IsFunctionElement) {
  SetPos(E);
  std::string N, Type;
  TscVarType Kind = vkInteger;
  bool IsFunction = false;
  if (!IsFunctionElement) {
    // A "procedure" element has its name as first child, while a "function" element marks name and
    // type by element names, so their order there does not matter.
    N = E->Count() ? E->Items(0)->Prop("text") : std::string();
  } else {
    TNode TypeLeaf = E->FindChild("type");
    TNode NameLeaf = E->FindChild("name");
    N = NameLeaf ? NameLeaf->Prop("text") : std::string();
    if (TypeLeaf) {
      Type = TypeLeaf->Prop("text");
      Kind = KindOfType(Type, S);
    } else {
      Kind = vkVariant;
    }
    // Both spellings are tested because KindOfType may have replaced Type by what its alias stands
    // for. A function of type void in either spelling becomes a procedure. A function without a
    // type is not void and returns a Variant.
    IsFunction = ScUpperCase(Type) != "VOID" && ScUpperCase(TypeLeaf ? TypeLeaf->Prop("text") : std::string()) != "VOID";
  }
  DeclareCheck(N, S);
  auto* P = new TscProcVariable(N, IsFunction, S, Type, IsFunction ? Kind : vkInteger);
  S->AddEntry(N, P);
  if (TNode Params = E->FindChild("parameters")) BuildParameters(Params, P);
}

// By-reference marks come at two levels. "varparams" covers every name of the "var" group after it
// and is reset at the end of that group; "varparam" inside a group covers only the next name. So
// varparams, var(A, B), var(C) makes A and B by reference, but not C.
void TscBuilder::BuildParameters(TNode Params, TscProcVariable* Proc) {
  bool VarGroup = false;
  for (int I = 0; I < Params->Count(); ++I) {
    TNode E = Params->Items(I);
    std::string N = E->LowerName();
    if (N == "varparams") {
      VarGroup = true;
      continue;
    }
    if (N != "var") continue;
    bool VarNext = false;
    for (int K = 0; K < E->Count(); ++K) {
      TNode Ch = E->Items(K);
      std::string CN = Ch->LowerName();
      if (CN == "varparam") {
        VarNext = true;
      } else if (CN == "ident") {
        std::string Name = Ch->Prop("text");
        SetPos(Ch);
        DeclareCheck(Name, Proc->LocalProgram.get());
        // The cast holds because CreateVariable makes a TscParamItem whenever IsParam is true. The
        // null statement list makes an initialiser be evaluated at once, which the default value
        // on the next line needs.
        auto* Item = static_cast<TscParamItem*>(CreateVariable(E, Name, Proc->LocalProgram.get(), nullptr, true, VarGroup || VarNext));
        // Either the value of the initialiser or the blank value of the type. CheckDesignatorArgs
        // passes it for an argument that a call leaves out.
        Item->DefaultValue = Item->Value;
        Proc->AddParam(std::unique_ptr<TscParamItem>(Item));
        // One item serves both as the parameter that callers are checked against and as the local
        // variable the body finds by name.
        Proc->LocalProgram->AddEntry(Name, Item);
        VarNext = false;
      }
    }
    VarGroup = false;
  }
}

// Makes the variable or parameter N from its declaration group E, but does not enter it under its
// name: that is left to the caller. With a statement list L an initialiser becomes an assignment
// that runs with the program; without one it is evaluated now and stored as the value.
TscCustomVariable* TscBuilder::CreateVariable(TNode E, const std::string& N, TscScope* S, TscStatement* L,
                                              bool IsParam, bool IsVarParam) {
  std::string Type = "Variant";
  bool TypeFirst = false;
  if (TNode T = E->FindChild("type")) {
    Type = T->Prop("text");
    // Tells a group such as "int a = 1, b", where the type comes first, from "a, b: Integer". This
    // decides below how far an array or init element reaches.
    TypeFirst = E->Items(0) == T;
  }
  TscVarType Kind = KindOfType(Type, S);
  TscValue Init = Variant::MakeNull();
  if (Kind == vkBoolean) Init = TscValue(false);
  else if (Kind == vkChar || Kind == vkString) Init = TscValue(std::string());
  else if (Kind == vkInteger || Kind == vkFloat || Kind == vkClass) Init = TscValue(int32_t(0));
  // A float starts from a floating zero in place of the integer one just set. A kind not named
  // here, such as Variant, keeps Null.
  if (Kind == vkFloat) Init = TscValue(0.0);
  int Idx = -1;
  for (int I = 0; I < E->Count(); ++I)
    if (E->Items(I)->LowerName() == "ident" && E->Items(I)->Prop("text") == N) {
      Idx = I;
      break;
    }
  TNode InitE;
  TNode ArrayE;
  for (int I = Idx + 1; I < E->Count() && Idx >= 0; ++I) {
    TNode Ch = E->Items(I);
    std::string CN = Ch->LowerName();
    // With the type first, array and init belong to the name directly before them, so the search
    // ends at the next name: in type, a, init, b only a gets the value. With the type last, the
    // search runs on over the other names, and in a, b, type, init both get it.
    if (TypeFirst && CN == "ident") break;
    if (CN == "array") ArrayE = Ch;
    if (CN == "init") InitE = Ch;
  }
  std::unique_ptr<TscCustomVariable> Item;
  if (IsParam) {
    auto P = std::make_unique<TscParamItem>(N, Kind, Type);
    P->IsVar = IsVarParam;
    // The initialiser itself is what lets a call leave the argument out.
    P->Optional = InitE != nullptr;
    Item = std::move(P);
  } else if (Kind == vkChar || Kind == vkString) {
    Item = std::make_unique<TscStringVariable>(N, Kind, Type);
  } else {
    Item = std::make_unique<TscVariable>(N, Kind, Type);
  }
  Item->Value = Init;
  if (!IsParam) Item->SetValueHook(Main->OnGetVarValue);
  if (ArrayE) {
    std::vector<int32_t> Low, High;
    for (int I = 0; I < ArrayE->Count(); ++I) {
      TNode Dim = ArrayE->Items(I);
      if (Dim->LowerName() != "dim" || Dim->Count() == 0) continue;
      SetPos(Dim);
      // The bounds are evaluated while building, so they must have a value by then. Two
      // expressions are the lowest and highest index; a single one is a number of elements, so 5
      // gives 0 to 4.
      int32_t A = BuildExpr(Dim->Items(0), S)->FetchValue().AsInteger();
      if (Dim->Count() >= 2) {
        Low.push_back(A);
        High.push_back(BuildExpr(Dim->Items(1), S)->FetchValue().AsInteger());
      } else {
        Low.push_back(0);
        High.push_back(A - 1);
      }
    }
    // An array without dimensions gets a single element with index 0.
    if (Low.empty()) {
      Low.push_back(0);
      High.push_back(0);
    }
    // Elements start empty (Variant empty), whatever kind the array is declared of.
    Item->Value = ScArrayCreate(Low, High);
    auto* Helper = new TscArrayHelper(Type, Kind, int(Low.size()), int(Low.size()));
    // Entered under an empty name because scripts do not refer to it by name: DesignatorStep
    // reaches it through LinkedItem when "[" follows the variable. It takes the element kind, so
    // it has to be made before the variable's own kind becomes vkArray.
    S->AddEntry(std::string(), Helper);
    Item->LinkedItem = Helper;
    Item->Kind = vkArray;
  }
  std::unique_ptr<TscExpression> InitExpr;
  if (InitE && InitE->Count() > 0) {
    InitExpr = BuildExpr(InitE->Items(0), S);
    AssignCheck(Item.get(), InitExpr.get(), S);
    if (!L) {
      // The value goes through StoreValue of a variable with the declared kind and type and is not
      // placed in the item as the expression gave it.
      TscVariable Temp(N, Item->Kind, Type);
      Temp.StoreValue(InitExpr->FetchValue());
      Item->Value = Temp.Value;
    }
  }
  TscCustomVariable* R = Item.release();
  if (InitExpr && L) {
    // The assignment is put together by hand, since the caller enters N in the scope only after
    // this method returns and BuildDesignator could not yet find it by name.
    auto* A = new TscAssignmentStmt(S, PosOf(InitE), C.UnitName);
    L->Add(std::unique_ptr<TscStatement>(A));
    A->Designator = std::make_unique<TscDesignator>(S);
    auto It = std::make_unique<TscDesignatorItem>();
    It->Ref = R;
    A->Designator->Items.push_back(std::move(It));
    A->Designator->FinalizeKind();
    // Whatever FinalizeKind decided, the target is made to lead straight to the new variable.
    if (A->Designator->DesignatorKind != 1) {
      A->Designator->DesignatorKind = 1;
      A->Designator->LinkedItem = R;
    }
    A->Optimize(std::move(InitExpr));
  }
  return R;
}

// Each name of the group goes through CreateVariable on its own, so an initialiser shared by
// several names is built, and later run, once for each of them.
void TscBuilder::BuildVar(TNode E, TscScope* S, TscStatement* L) {
  for (int I = 0; I < E->Count(); ++I) {
    TNode Ch = E->Items(I);
    if (Ch->LowerName() != "ident") continue;
    SetPos(Ch);
    std::string N = Ch->Prop("text");
    DeclareCheck(N, S);
    // The variable enters the table first so that its own initialiser assignment resolves.
    TscCustomVariable* V = CreateVariable(E, N, S, L, false, false);
    S->AddEntry(N, V);
  }
}

// The value is computed now and its kind and type are taken from the expression, so a constant can
// use only what is known while building. The name is entered after that, so the expression cannot
// refer to the constant itself.
void TscBuilder::BuildConst(TNode E, TscScope* S) {
  if (E->Count() < 2) return;
  std::string N = E->Items(0)->Prop("text");
  SetPos(E->Items(0));
  DeclareCheck(N, S);
  std::unique_ptr<TscExpression> X = BuildExpr(E->Items(1), S);
  auto* V = new TscVariable(N, X->Kind, X->DeclaredType);
  V->Value = X->FetchValue();
  V->ReadOnly = true;
  S->AddEntry(N, V);
}

// A statement element of the program tree goes to the builder named for it; elements no builder
// names (the tree's own bookkeeping) build nothing.
void TscBuilder::Dispatch(TNode E, TscScope* S, TscStatement* L) {
  // Built once and shared by all builders. The keys are in lower case because they are compared
  // with LowerName.
  static const std::unordered_map<std::string, TStatementBuilder> Builders = {
      {"assignstmt", &TscBuilder::BuildAssign},
      {"callstmt", &TscBuilder::BuildCall},
      {"ifstmt", &TscBuilder::BuildIf},
      {"casestmt", &TscBuilder::BuildCase},
      {"forstmt", &TscBuilder::BuildPascalFor},
      {"vbforstmt", &TscBuilder::BuildBasicFor},
      {"cppforstmt", &TscBuilder::BuildCppFor},
      {"whilestmt", &TscBuilder::BuildWhile},
      {"repeatstmt", &TscBuilder::BuildRepeat},
      {"trystmt", &TscBuilder::BuildTry},
      {"break", &TscBuilder::BuildJump<TscBreakStmt>},
      {"continue", &TscBuilder::BuildJump<TscContinueStmt>},
      {"exit", &TscBuilder::BuildJump<TscExitStmt>},
      {"return", &TscBuilder::BuildReturn},
      {"with", &TscBuilder::BuildWith},
      {"delete", &TscBuilder::BuildDelete},
      {"compoundstmt", &TscBuilder::DispatchChildren},
      {"uses", &TscBuilder::BuildUses},
      {"var", &TscBuilder::BuildVar},
      {"const", &TscBuilder::BuildConstStmt},
      {"procedure", &TscBuilder::BuildRoutine},
      {"function", &TscBuilder::BuildRoutine},
  };
  // Set here for all builders, so one that fails before looking at a child reports the statement
  // itself.
  SetPos(E);
  auto It = Builders.find(E->LowerName());
  if (It != Builders.end()) (this->*It->second)(E, S, L);
}

void TscBuilder::BuildCall(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscCallStmt>(E, S, L);
  if (E->Count() > 0) St->Designator = BuildDesignator(E->Items(0), S, TMode::Normal);
  // A "modificator" after the designator makes the statement change what the designator names, so
  // a read-only one is refused just as in an assignment.
  if (E->Count() > 1 && E->Items(1)->LowerName() == "modificator") {
    St->Modifier = E->Items(1)->Prop("text");
    if (St->Designator->ReadOnly) Fail(SLeftCantAssigned);
  }
  Recorded(E);
}

void TscBuilder::BuildIf(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscIfStmt>(E, S, L);
  St->Condition = BuildExpr(E->Items(0), S);
  for (int I = 1; I < E->Count(); ++I) {
    TNode Ch = E->Items(I);
    std::string CN = Ch->LowerName();
    // The statement is itself the list of its "then" branch; only the "else" branch has a list of
    // its own.
    if (CN == "thenstmt") DispatchChildren(Ch, S, St);
    else if (CN == "elsestmt") DispatchChildren(Ch, S, St->ElseList.get());
  }
  Recorded(E);
}

void TscBuilder::BuildCase(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscCaseStmt>(E, S, L);
  St->Expression = BuildExpr(E->Items(0), S);
  for (int I = 1; I < E->Count(); ++I) {
    TNode Ch = E->Items(I);
    if (Ch->LowerName() == "caseselector") {
      if (Ch->Count() == 0) continue;
      // A selector with an empty statement still claims its values.
      auto Sel = std::make_unique<TscCaseSelector>(S, PosOf(Ch), C.UnitName);
      Sel->Set = BuildSet(Ch->Items(0), S);
      for (int K = 1; K < Ch->Count(); ++K) Dispatch(Ch->Items(K), S, Sel.get());
      St->Add(std::move(Sel));
    } else if (I == E->Count() - 1) {
      Dispatch(Ch, S, St->ElseList.get());
    }
  }
  Recorded(E);
}

// for (first; condition; second) body: the first statements, the condition, the statement run
// after each pass, then the body.
void TscBuilder::BuildCppFor(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscCppForStmt>(E, S, L);
  int CondIdx = -1;
  // The first "expr" child divides the element. With assignstmt, expr, assignstmt, callstmt, child
  // 0 runs first, 1 is the condition, 2 runs after each pass and 3 is the body. Without an "expr"
  // the parts cannot be told apart, and the build fails.
  for (int I = 0; I < E->Count(); ++I)
    if (E->Items(I)->LowerName() == "expr") {
      CondIdx = I;
      break;
    }
  if (CondIdx < 0) Fail(SInvalidLanguage);
  for (int I = 0; I < CondIdx; ++I) Dispatch(E->Items(I), S, St->FirstList.get());
  St->Condition = BuildExpr(E->Items(CondIdx), S);
  if (CondIdx + 1 < E->Count()) Dispatch(E->Items(CondIdx + 1), S, St->SecondList.get());
  for (int I = CondIdx + 2; I < E->Count(); ++I) Dispatch(E->Items(I), S, St);
  Recorded(E);
}

void TscBuilder::BuildWhile(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscWhileStmt>(E, S, L);
  St->Condition = BuildExpr(E->Items(0), S);
  for (int I = 1; I < E->Count(); ++I) Dispatch(E->Items(I), S, St);
  Recorded(E);
}

// The body, then the condition; "inverse" marks a loop that runs while the condition holds.
void TscBuilder::BuildRepeat(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscRepeatStmt>(E, S, L);
  int Last = E->Count() - 1;
  if (Last >= 0 && E->Items(Last)->LowerName() == "inverse") {
    St->Inverse = true;
    --Last;
  }
  if (Last < 0) Fail(SInvalidLanguage);
  for (int I = 0; I < Last; ++I) Dispatch(E->Items(I), S, St);
  St->Condition = BuildExpr(E->Items(Last), S);
  Recorded(E);
}

// Children outside "exceptstmt" and "finallystmt" form the guarded body. Both handlers share one
// list, and IsExcept alone tells which of the two it is.
void TscBuilder::BuildTry(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscTryStmt>(E, S, L);
  for (int I = 0; I < E->Count(); ++I) {
    TNode Ch = E->Items(I);
    std::string CN = Ch->LowerName();
    if (CN == "exceptstmt") {
      St->IsExcept = true;
      DispatchChildren(Ch, S, St->Handler.get());
    } else if (CN == "finallystmt") {
      DispatchChildren(Ch, S, St->Handler.get());
    } else {
      Dispatch(Ch, S, St);
    }
  }
  Recorded(E);
}

// return X: Result := X, then exit.
void TscBuilder::BuildReturn(TNode E, TscScope* S, TscStatement* L) {
  // Builds a small tree "Result := X" and passes it to BuildAssign, so a returned value meets the
  // same type check and reduction as a written assignment. The node for Result carries the
  // position of X. Without a value only the exit statement is made.
  if (E->Count() == 1) {
    TscProgramTree Assign;
    const std::string Pos = "pos=\"" + ScXmlEscape(E->Items(0)->Prop("pos")) + "\"";
    const size_t A = Assign.Open("assignstmt", "pos=\"" + ScXmlEscape(E->Prop("pos")) + "\"");
    const size_t D = Assign.Open("dsgn", Pos);
    Assign.Leaf("node", "text=\"Result\" " + Pos);
    Assign.Close(D);
    Assign.AppendElement(*E->Items(0).Tree, E->Items(0).Index);
    Assign.Close(A);
    // The assignment is fully built before the temporary tree goes out of scope at the end of this
    // block.
    BuildAssign(TNode(&Assign, A), S, L);
  }
  Append<TscExitStmt>(E, S, L);
  Recorded(E);
}

void TscBuilder::BuildDelete(TNode E, TscScope* S, TscStatement* L) {
  auto* St = Append<TscCallStmt>(E, S, L);
  St->Designator = BuildDesignator(E->Items(0), S, TMode::Delete);
  Recorded(E);
}

// A used unit: its program tree from the host when it gives one, else the elements it holds.
void TscBuilder::BuildUses(TNode E, TscScope* S, TscStatement*) {
  std::string SaveUnit = C.UnitName;
  C.UnitName = E->Prop("unit");
  if (!BuildUnitFromHost(S))
    for (int I = 0; I < E->Count(); ++I) BuildProgram(E->Items(I), S);
  C.UnitName = SaveUnit;
}

// The procedure or function declared before that element E defines.
TscProcVariable* TscBuilder::RoutineOf(TNode E, TscScope* S) {
  std::string Name = E->LowerName() == "function"
                         ? (E->FindChild("name") ? E->FindChild("name")->Prop("text") : std::string())
                         : (E->Count() ? E->Items(0)->Prop("text") : std::string());
  auto* P = dynamic_cast<TscProcVariable*>(LookupVar(Name, S));
  if (!P) Fail(SIdRedeclared + "'" + Name + "'");
  return P;
}

// The body of a procedure or function, built into its own local program.
void TscBuilder::BuildRoutine(TNode E, TscScope* S, TscStatement*) {
  BuildProgram(E, RoutineOf(E, S)->LocalProgram.get());
}

void TscBuilder::BuildAssign(TNode E, TscScope* S, TscStatement* L) {
  if (E->Count() < 2) Fail(SInvalidLanguage);
  std::unique_ptr<TscDesignator> D = BuildDesignator(E->Items(0), S, TMode::Normal);
  char Op = ' ';
  TNode XE = E->Items(1);
  if (XE->LowerName() == "modificator") {
    std::string T = XE->Prop("text");
    // Only the first character counts, so "+=" gives '+'. A blank stands for a plain assignment.
    Op = T.empty() ? ' ' : T[0];
    if (E->Count() < 3) Fail(SInvalidLanguage);
    XE = E->Items(2);
  }
  std::unique_ptr<TscExpression> X = BuildExpr(XE, S);
  // Building both sides has moved the error position into them; the checks that follow concern the
  // whole statement.
  SetPos(E);
  if (D->ReadOnly) Fail(SLeftCantAssigned);
  AssignCheck(D.get(), X.get(), S);
  // Only a plain assignment is offered for reduction. The result becomes its operator, and the
  // expression may be changed by it, so this comes after the type check and before Optimize takes
  // the expression over.
  if (Op == ' ') Op = X->ReduceForAssignment(D.get());
  auto St = std::make_unique<TscAssignmentStmt>(S, PosOf(E), C.UnitName);
  // Just these four operators are stored; any other character leaves a plain assignment.
  St->Op = (Op == '+' || Op == '-' || Op == '*' || Op == '/') ? Op : ' ';
  St->Designator = std::move(D);
  St->Optimize(std::move(X));
  L->Add(std::move(St));
  Recorded(E);
}

void TscBuilder::BuildFor(TNode E, TscScope* S, TscStatement* L, bool Basic) {
  if (E->Count() < 3) Fail(SInvalidLanguage);
  TscCustomVariable* V = LookupVar(E->Items(0)->Prop("text"), S);
  auto* Var = dynamic_cast<TscVariable*>(V);
  // The loop variable must be a real variable of integer, float or variant kind. String variables
  // are a class of their own and are ruled out by that class.
  if (!Var || dynamic_cast<TscStringVariable*>(Var) || !(Var->Kind == vkInteger || Var->Kind == vkFloat || Var->Kind == vkVariant))
    Fail(SForError);
  if (!Basic) {
    auto* St = Append<TscForStmt>(E, S, L);
    St->LoopVar = Var;
    St->BeginExpr = BuildExpr(E->Items(1), S);
    AssignCheck(Var, St->BeginExpr.get(), S);
    int Next = 2;
    // A "downto" marker shifts the end value from child 2 to child 3, which is why the count is
    // checked again below.
    if (E->Items(2)->LowerName() == "downto") {
      St->Downward = true;
      Next = 3;
    }
    if (Next >= E->Count()) Fail(SInvalidLanguage);
    St->EndExpr = BuildExpr(E->Items(Next), S);
    AssignCheck(Var, St->EndExpr.get(), S);
    for (int I = Next + 1; I < E->Count(); ++I) Dispatch(E->Items(I), S, St);
  } else {
    auto* St = Append<TscVbForStmt>(E, S, L);
    St->LoopVar = Var;
    St->BeginExpr = BuildExpr(E->Items(1), S);
    AssignCheck(Var, St->BeginExpr.get(), S);
    St->EndExpr = BuildExpr(E->Items(2), S);
    AssignCheck(Var, St->EndExpr.get(), S);
    int Body = 3;
    // The step is optional and known only by its element name: a fourth child that is not an
    // "expr" already belongs to the body.
    if (E->Count() > 3 && E->Items(3)->LowerName() == "expr") {
      St->StepExpr = BuildExpr(E->Items(3), S);
      AssignCheck(Var, St->StepExpr.get(), S);
      Body = 4;
    }
    for (int I = Body; I < E->Count(); ++I) Dispatch(E->Items(I), S, St);
  }
  Recorded(E);
}

// All children but the last are objects and the last is the body. Each object is kept in a hidden
// variable. An object joins WithList before the next one is built, so in "with A, B" the name B
// may be a member of A.
void TscBuilder::BuildWith(TNode E, TscScope* S, TscStatement* L) {
  size_t Mark = WithList.size();
  for (int I = 0; I + 1 < E->Count(); ++I) {
    std::unique_ptr<TscDesignator> D = BuildDesignator(E->Items(I), S, TMode::Normal);
    if (D->Kind != vkClass && D->Kind != vkVariant) Fail(SClassRequired);
    std::string Name;
    // Takes the first number that is free both in the scope and among the open with statements.
    // Hidden variables stay in the scope after their statement, so a second with in the same scope
    // gets the next number.
    for (int K = 0;; ++K) {
      Name = "_WithList_" + std::to_string(K);
      bool Used = S->FindLocal(Name) != nullptr;
      for (auto& W : WithList)
        if (ScUpperCase(W.first) == ScUpperCase(Name)) Used = true;
      if (!Used) break;
    }
    auto* Hidden = new TscVariable(Name, D->Kind, D->DeclaredType);
    S->AddEntry(Name, Hidden);
    auto* St = Append<TscWithStmt>(E, S, L);
    St->Designator = std::move(D);
    St->Hidden = Hidden;
    WithList.emplace_back(Name, St);
  }
  // The body goes into L behind the with statements, not inside them. While it is built the
  // entries in WithList are open; the resize after it closes just those that this element added.
  if (E->Count() > 0) Dispatch(E->Items(E->Count() - 1), S, L);
  WithList.resize(Mark);
  Recorded(E);
}

std::unique_ptr<TscExpression> TscBuilder::BuildExpr(TNode E, TscScope* S) {
  SetPos(E);
  auto X = std::make_unique<TscExpression>(Main);
  AddExprChildren(X.get(), E, S);
  int P1, P2;
  // When the tree shares the lexer's own line table, its places are already offsets in the source
  // text. Otherwise line and column are read from the attributes and converted by the lexer.
  if (E.Index != kTreeRoot && E.Tree->Elements[E.Index].Pos && E.Tree->Lines == C.Lexer.LineStarts() &&
      !E.Tree->Lines->empty()) {
    // Positions in the text being compiled, kept as places in it.
    P1 = int(E.Tree->Elements[E.Index].Pos);
    // An element without a known end gets -1, which fails the range test below and leaves Source
    // unset.
    P2 = E.Tree->EndOf(E.Index) ? int(E.Tree->EndOf(E.Index)) : -1;
  } else {
    int C1, L1, C2, L2;
    ParsePosition(E->Prop("pos"), C1, L1);
    ParsePosition(E->Prop("pos1"), C2, L2);
    P1 = C.Lexer.PositionOf(C1, L1);
    P2 = C.Lexer.PositionOf(C2, L2);
  }
  // Places count from 1 and the end is exclusive: P1 = 5 and P2 = 8 take three characters from
  // offset 4.
  if (P1 >= 1 && P2 >= P1 && P2 - 1 <= int(C.Lexer.Source().size())) X->Source = C.Lexer.Source().substr(size_t(P1 - 1), size_t(P2 - P1));
  // FinishTree answers with the position of a type clash, or with an empty text when the operands
  // fit. That position is more exact than the start of the expression, so it replaces it.
  std::string Err = X->FinishTree();
  if (!Err.empty()) {
    SetErrorPos(Err);
    Fail(SIncompatibleTypes);
  }
  return X;
}

void TscBuilder::AddExprChildren(TscExpression* X, TNode E, TscScope* S) {
  for (int I = 0; I < E->Count(); ++I) {
    TNode Ch = E->Items(I);
    SetPos(Ch);
    std::string N = Ch->LowerName();
    if (N == "op") {
      // Where an operator stands (only an operator's place is kept).
      X->CurrentPos = PosOf(Ch);
      std::string T = Lower(Ch->Prop("text"));
      // An operator in last place has no operand to its right and is skipped, except ")", which
      // closes a group and needs none.
      if (I == E->Count() - 1 && T != ")") continue;
      X->PushOperator(T);
    } else if (N == "number" || N == "string") {
      X->PushConstant(TokenToVariant(Ch->Prop("text")));
    } else if (N == "dsgn") {
      X->PushDesignator(BuildDesignator(Ch, S, TMode::Normal));
    } else if (N == "set") {
      X->PushSet(BuildSet(Ch, S));
    } else if (N == "new") {
      if (Ch->Count() > 0) X->PushDesignator(BuildDesignator(Ch->Items(0), S, TMode::Constructor));
    } else if (N == "expr") {
      // The children of a nested expression go into the same X, so the operators pushed, brackets
      // among them, have to carry the grouping.
      AddExprChildren(X, Ch, S);
    }
  }
}

std::unique_ptr<TscSetExpression> TscBuilder::BuildSet(TNode E, TscScope* S) {
  auto Set = std::make_unique<TscSetExpression>();
  Set->Entries.reserve(size_t(E->Count()));
  TReleaser Done(*this, E);
  for (int I = 0; I < E->Count(); ++I) {
    TNode Ch = E->Items(I);
    std::string N = Ch->LowerName();
    if (N == "expr") Set->Entries.push_back(TscExprTree(BuildExpr(Ch, S)->ReleaseTree()));
    else if (N == "range") Set->Entries.push_back(nullptr);
    Done.Built(Ch);
  }
  return Set;
}

// Keeps what ScBuildDeferredDesignator needs at run time: the whole designator element, from its
// first name on, with the language and scope to build it in. A hidden name is put in front as a
// first node, so "Caption" inside a with is later read as "_WithList_0.Caption".
void TscBuilder::Defer(TscDesignator* D, TNode E, TscScope* S, const std::string& HiddenName) {
  D->DeferredSource = E.Tree->Item(E.Index);
  if (!HiddenName.empty()) {
    auto* Node = new TscXMLItem();
    Node->Name = "node";
    Node->SetProp("text", HiddenName);
    Node->SetProp("pos", E->Prop("pos"));
    D->DeferredSource->InsertItem(0, Node);
  }
  D->DeferredLanguage = C.LanguageName;
  D->DeferredScope = S;
}

bool TscBuilder::WithResolve(const std::string& T, TscScope* S, TscDesignator* D, TNode E, bool& Deferred) {
  Deferred = false;
  for (auto It = WithList.rbegin(); It != WithList.rend(); ++It) {
    // A with opened in another scope has its hidden variable there, not in S, and is passed over.
    auto* Hidden = dynamic_cast<TscVariable*>(S->FindLocal(It->first));
    if (!Hidden) continue;
    if (Hidden->Kind == vkVariant) {
      // The members of a variant are unknown here, so a name the scope already knows is taken as
      // that one, and the search ends without trying the outer with statements. Only an unknown
      // name is deferred as a member.
      if (S->Find(T)) return false;
      D->Items.back()->Ref = Hidden;
      Defer(D, E, S, It->first);
      Deferred = true;
      return true;
    }
    TscClassVariable* Cls = S->FindClass(Hidden->DeclaredType);
    TscCustomVariable* M = Cls ? Cls->FindMember(T) : nullptr;
    if (M) {
      auto First = std::make_unique<TscDesignatorItem>();
      First->Ref = Hidden;
      First->SourcePos = D->Items.back()->SourcePos;
      // The hidden variable goes in front of the item the caller has just added, which becomes its
      // member: the list Caption turns into _WithList_0, Caption.
      D->Items.insert(D->Items.end() - 1, std::move(First));
      D->Items.back()->Ref = M;
      return true;
    }
  }
  return false;
}

// A designator is built item by item from its children: the first name, then for each further
// name or "[" the member, index or helper it reaches, the argument expressions of the item before,
// or the address of a name. Names whose meaning only the running script knows (a variant with
// nothing known in it) defer the rest of the designator to run time.
std::unique_ptr<TscDesignator> TscBuilder::BuildDesignator(TNode E, TscScope* S, TMode Mode) {
  SetPos(E);
  auto D = std::make_unique<TscDesignator>(S);
  for (int I = 0; I < E->Count(); ++I) {
    TNode Ch = E->Items(I);
    SetPos(Ch);
    const std::string N = Ch->LowerName();
    bool More = true;
    if (N == "node") {
      More = D->Items.empty() ? DesignatorHead(D.get(), Ch, E, S, Mode) : DesignatorStep(D.get(), Ch, E, S);
    } else if (N == "expr") {
      if (D->Items.empty()) Fail(SInvalidLanguage);
      // An argument past the callee's parameters is refused here, with the message the check
      // of the whole designator gives, instead of after every argument of a long chain of calls
      // is built.
      if (HasNoRoomForArgument(D.get())) {
        // The items before this one are checked first, so a mistake earlier in the chain is
        // reported in preference to the surplus argument.
        CheckDesignatorArgs(D.get(), S, D->Items.size() - 1);
        if (!D->Items.back()->SourcePos.Empty()) SetErrorPos(D->Items.back()->SourcePos.Text());
        Fail(STooManyParams);
      }
      D->Items.back()->Args.push_back(BuildExpr(Ch, S));
    } else if (N == "addr") {
      DesignatorAddress(D.get(), Ch, E, S);
      More = false;
    }
    if (!More) break;
  }
  // Nothing is known of the target yet, so it counts as a writable variant without a declared
  // type, and its arguments are not checked until it is built again at run time.
  if (D->DeferredSource) {
    D->FinalizeKind();
    D->Kind = vkVariant;
    D->DeclaredType.clear();
    D->ReadOnly = false;
    return D;
  }
  if (Mode == TMode::Delete) AppendFree(D.get(), S);
  D->FinalizeKind();
  // Comes last because it also fills in the default arguments, and in Delete mode Free must
  // already be among the items.
  CheckDesignatorArgs(D.get(), S);
  return D;
}

// The first name: a member of an open with, or a variable; a constructor call adds the class's
// Create. False when a with over a variant defers the designator.
bool TscBuilder::DesignatorHead(TscDesignator* D, TNode Ch, TNode E, TscScope* S, TMode Mode) {
  const std::string T = Ch->Prop("text");
  auto It = std::make_unique<TscDesignatorItem>();
  It->SourcePos = PosOf(Ch);
  // Added before the name is resolved, because WithResolve writes into the last item and inserts
  // in front of it.
  D->Items.push_back(std::move(It));
  bool Deferred = false;
  const bool Resolved = WithResolve(T, S, D, E, Deferred);
  if (Deferred) return false;
  if (!Resolved) D->Items.back()->Ref = LookupVar(T, S);
  if (Mode == TMode::Constructor) {
    auto* Cls = dynamic_cast<TscClassVariable*>(D->Items.back()->Ref);
    if (!Cls) Fail(SClassRequired);
    TscCustomVariable* Create = Cls->FindMember("Create");
    if (!Create) Fail(SIdUndeclared + "'Create'");
    auto It2 = std::make_unique<TscDesignatorItem>();
    It2->Ref = Create;
    It2->SourcePos = PosOf(Ch);
    D->Items.push_back(std::move(It2));
  }
  return true;
}

// A further name or "[" after the item before: what it reaches depends on that item's kind (a
// variant's by what it holds at compile time). False when the rest is deferred to run time.
bool TscBuilder::DesignatorStep(TscDesignator* D, TNode Ch, TNode E, TscScope* S) {
  const std::string T = Ch->Prop("text");
  TscDesignatorItem* Prev = D->Items.back().get();
  TscCustomVariable* R = Prev->Ref;
  auto* M = dynamic_cast<TscMethodHelper*>(R);
  // The "[" after an indexed property only opens that property's argument list and adds no item.
  // Bracketed records this, so a further "[" is applied to the property's result instead.
  if (M && M->IsIndexedProperty && Prev->Args.empty() && !Prev->Bracketed) {
    if (T != "[") Fail(SIndexRequired);
    Prev->Bracketed = true;
    return true;
  }
  TscVarType Kind = R->Kind;
  std::string TypeName = R->DeclaredType;
  auto It = std::make_unique<TscDesignatorItem>();
  It->SourcePos = PosOf(Ch);
  if (Kind == vkVariant) {
    const TscValue& V = R->Value;
    auto* Var = dynamic_cast<TscVariable*>(R);
    // A variant can be followed at compile time only if it is a plain variable that already holds
    // a string, an array or an object. In every other case the designator is built again when the
    // script runs.
    const bool Known = Var && !V.IsNull() && !V.IsEmpty() && (V.IsString() || V.IsArray() || ScObjectClass(V));
    if (!Known) {
      Defer(D, E, S, std::string());
      return false;
    }
    if (V.IsString()) {
      Kind = vkString;
    } else if (V.IsArray()) {
      if (T != "[") Fail(SIndexRequired);
      It->Ref = S->Find("__ArrayHelper");
      It->Bracketed = true;
      D->Items.push_back(std::move(It));
      return true;
    } else {
      // The class of the object held now takes the place of the variant's declared type for the
      // member search.
      TypeName = ScObjectClass(V)->ClassName;
      Kind = vkClass;
    }
  }
  if (Kind == vkString || Kind == vkChar) {
    if (T != "[") Fail(SStringError);
    It->Ref = S->Find("__StringHelper");
    if (!It->Ref) Fail(SIdUndeclared + "'__StringHelper'");
  } else if (Kind == vkClass) {
    ClassMemberItem(It.get(), ClassLookup(TypeName, S), T, R, S);
  } else if (Kind == vkArray) {
    // The helper that CreateVariable linked to the array. The argument expressions that follow are
    // collected by this item as its indexes.
    It->Ref = R->LinkedItem;
    It->Bracketed = true;
    if (!It->Ref) Fail(SArrayRequired);
  } else {
    Fail(SArrayRequired);
  }
  D->Items.push_back(std::move(It));
  return true;
}

// "[" after an object is its class's default property; a name is a member of the class or, failing
// that, a component owned by the object held before it (known at compile time).
void TscBuilder::ClassMemberItem(TscDesignatorItem* It, TscClassVariable* Cls, const std::string& T,
                                 TscCustomVariable* R, TscScope* S) {
  if (T == "[") {
    It->Bracketed = true;
    if (!Cls->DefaultProperty) {
      std::string Msg = SClassError;
      size_t P = Msg.find("%s");
      if (P != std::string::npos) Msg.replace(P, 2, Cls->Name);
      Fail(Msg);
    }
    It->Ref = Cls->DefaultProperty;
    return;
  }
  It->Ref = Cls->FindMember(T);
  if (It->Ref) return;
  // Only an object already held while building can offer its components by name. An empty value
  // has no owner to ask, and the name is then undeclared.
  auto* Owner = dynamic_cast<TComponent*>(R->Value.Type() == varObject ? R->Value.RawObject() : nullptr);
  TComponent* Found = Owner ? Owner->FindComponent(T) : nullptr;
  if (!Found) Fail(SIdUndeclared + "'" + T + "'");
  // Holds the component itself under its actual class, so a further name after it is looked up
  // among that class's members. The empty entry name keeps it from being found by name in the
  // scope.
  auto* Holder = new TscComponentHelper(T, vkClass, Found->ClassName());
  Holder->Value = Variant(static_cast<TObject*>(Found));
  S->AddEntry(std::string(), Holder);
  It->Ref = Holder;
}

// The address of a name: the name as a string constant.
void TscBuilder::DesignatorAddress(TscDesignator* D, TNode Ch, TNode E, TscScope* S) {
  // The element must consist of exactly the address mark and one name. The name is not looked up
  // here, and BuildDesignator reads nothing after it.
  if (E->Count() != 2) Fail(SVarRequired);
  auto* SV = new TscStringVariable(std::string(), vkString, std::string());
  SV->Value = TscValue(E->Items(1)->Prop("text"));
  S->AddEntry(std::string(), SV);
  auto It = std::make_unique<TscDesignatorItem>();
  It->Ref = SV;
  It->SourcePos = PosOf(Ch);
  D->Items.push_back(std::move(It));
}

// A delete statement calls the object's Free.
void TscBuilder::AppendFree(TscDesignator* D, TscScope* S) {
  if (D->Items.empty() || !(D->Items.back()->Ref->Kind == vkClass || D->Items.back()->Ref->Kind == vkVariant))
    Fail(SClassRequired);
  // Free is taken from TObject and not from the variable's own class, so the same item serves for
  // a variant, whose class is not known.
  TscClassVariable* Obj = S->FindClass("TObject");
  TscCustomVariable* Free = Obj ? Obj->FindMember("Free") : nullptr;
  if (!Free) Fail(SIdUndeclared + "'Free'");
  auto It = std::make_unique<TscDesignatorItem>();
  It->Ref = Free;
  D->Items.push_back(std::move(It));
}

// Each item's arguments against its parameters: too few or too many fail, the missing optional
// ones take their defaults, and each given one must be assignable to its parameter.
void TscBuilder::CheckDesignatorArgs(TscDesignator* D, TscScope* S, size_t Count) {
  for (size_t I = 0; I < D->Items.size() && I < Count; ++I) {
    auto& It = D->Items[I];
    if (!It->Ref || ScItemAs<TscDesignator>(It->Ref)) continue;
    if (!It->SourcePos.Empty()) SetErrorPos(It->SourcePos.Text());
    // Counted before the defaults are added, so the type check at the end covers only the
    // arguments that were written. With three parameters and one argument, K runs over 1 and 2 for
    // the defaults and over 0 for the check. Arguments of a macro are not checked for type.
    int NArgs = int(It->Args.size());
    if (NArgs < It->Ref->RequiredParamCount()) Fail(SNotEnoughParams);
    if (NArgs > It->Ref->ParamCount()) Fail(STooManyParams);
    for (int K = NArgs; K < It->Ref->ParamCount(); ++K) {
      auto X = std::make_unique<TscExpression>(Main);
      X->PushConstant(It->Ref->Param(K)->DefaultValue);
      X->FinishTree();
      It->Args.push_back(std::move(X));
    }
    for (int K = 0; K < NArgs; ++K)
      if (!It->Ref->IsMacro) AssignCheck(It->Ref->Param(K), It->Args[size_t(K)].get(), S);
  }
}

}  // namespace

// Builds the parsed tree into Program. A failure does not leave this method as an exception: it is
// left in the program's ErrorText, ErrorPosition and ErrorUnitName, the last being the unit in
// which the build stopped.
void TscILParser::Build() {
  TscBuilder B(*this);
  UnitName.clear();
  if (Program) Program->ErrorUnitName.clear();
  try {
    B.BuildTree(ProgramTree, Program);
    Program->ErrorPosition.clear();
  } catch (const Exception& E) {
    Program->ErrorText = E.Message();
    Program->ErrorPosition = B.ErrorPos();
    Program->ErrorUnitName = UnitName;
  }
}

// Builds a deferred designator again now that the values before its members are known.
std::unique_ptr<TscDesignator> ScBuildDeferredDesignator(TscDesignator* Owner) {
  // the script at the top of the scope's chain (a routine's scope always has a parent)
  TscScope* Top = Owner->DeferredScope;
  while (Top && Top->ParentScript) Top = Top->ParentScript;
  // A fresh parser and builder for that script, with no with statements open; the hidden name that
  // Defer put into the source takes their place.
  TscILParser Compiler(Top ? Top->AsScript() : nullptr);
  Compiler.SelectLanguage(Owner->DeferredLanguage);
  TscBuilder B(Compiler);
  try {
    TscProgramTree Source;
    Source.AppendItem(Owner->DeferredSource.get());
    // The saved element is the first one appended, so it has index 0.
    std::unique_ptr<TscDesignator> D = B.BuildDesignator(TNode(&Source, 0), Owner->DeferredScope, TMode::Normal);
    // If it has to be deferred again even now, the variant still holds nothing with members, and
    // going on would only repeat the same step.
    if (D->DeferredSource) throw Exception("Variant does not reference an object");
    return D;
  } catch (const Exception& E) {
    // The caller gets only an exception here, so the position is added to the message text itself.
    std::string Pos = B.ErrorPos().empty() ? std::string() : " (" + B.ErrorPos() + ")";
    throw Exception(E.Message() + Pos);
  }
}
