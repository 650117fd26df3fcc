/*
 * Runs a compiled script by walking its statement tree, where compound statements evaluate their
 * expressions and run their child lists. Statements signal each other only through the flags and
 * line counter of the shared program scope: a raised flag ends each list on the way out, a loop
 * clears break and continue, and exit and stop stay set for the code around it. Most statements
 * notify their line before acting, which gives the host's handler its chance to stop the script.
 */
#include "script/statements.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <unordered_set>

#include "classlib/sysutils.h"
#include "script/script.h"

// Equal names share one stored string, found or inserted under the lock; the empty name needs no
// lock. Nothing is ever erased from the set, so the plain pointer in FName stays valid.
TscUnitName::TscUnitName(const std::string& Name) {
  static const std::string None;
  if (Name.empty()) {
    FName = &None;
    return;
  }
  static std::mutex Lock;
  static std::unordered_set<std::string> Names;  // elements stay where they are
  std::lock_guard<std::mutex> G(Lock);
  FName = &*Names.insert(Name).first;
}

// A stop is tested before each statement, the other flags after it. A flag already raised on entry
// therefore still lets the first statement run, so callers clear stale flags first.
void TscStatement::RunList() {
  TscScope* P = Program;
  for (auto& S : Items) {
    if (P->StopRequested) return;
    S->Run();
    if (P->BreakRequested || P->ContinueRequested || P->ExitRequested) return;
  }
}

// The count rises even without a handler, because loops compare it to detect silent passes.
void TscStatement::NotifyLine() {
  ++Program->RunLineCount;
  // the position becomes text only for a handler
  if (TscScript* Handler = Program->RunLineHandler()) Handler->OnRunLine(Program, UnitName, SourcePos.Text());
}

bool TscStatement::Notify() {
  NotifyLine();
  return !Program->StopRequested;
}

// Seen is read again after a possible Notify, so the loop's own notice is not mistaken for one
// from the body. With a count of 10 on entry, the loop's notice makes it 11 and pass one goes
// ahead with Seen 11; after an empty body, 11 equals 11, so pass two notifies and Seen becomes 12.
bool TscStatement::NotifySilentPass(uint64_t& Seen) {
  const bool Go = Program->RunLineCount != Seen || Notify();
  Seen = Program->RunLineCount;
  return Go;
}

TscAssignmentStmt::~TscAssignmentStmt() { ScDeleteExprTree(Source); }

// Has to run before Run, which uses Target and Source unchecked. The value hook is tested only
// here, so one set later is not noticed by the direct store.
void TscAssignmentStmt::Optimize(std::unique_ptr<TscExpression> Expression) {
  if (!Designator || !Expression) return;
  Target = Designator.get();
  PlainTarget = false;
  if (Designator->DesignatorKind == 1) {
    Target = Designator->LinkedItem;
    auto* V = ScItemAs<TscVariable>(Target);
    PlainTarget = V && !ScItemAs<TscStringVariable>(V) && !V->ValueHook;
  }
  // A designator that is itself the target must stay alive; otherwise only the linked item is
  // needed.
  if (Target != Designator.get()) Designator.reset();
  Source = Expression->ReleaseTree();
}

void TscAssignmentStmt::Run() {
  if (!Notify()) return;
  TscVariable* TargetVar = PlainTarget ? static_cast<TscVariable*>(Target) : nullptr;
  if (Op == ' ') {
    TscValue V = Source->Eval();
    if (TargetVar) {
      // A read-only variable silently keeps its value, though the source has already been
      // evaluated with its side effects.
      if (!TargetVar->ReadOnly) TargetVar->Value = TargetVar->Convert(V);
    } else {
      Target->StoreValue(V);
    }
    return;
  }
  // The old value is taken before the source runs: with x = 5, x += f() gives 6 when f sets x to
  // 10 and returns 1.
  TscValue Cur = TargetVar ? TargetVar->Value : Target->FetchValue();
  TscValue E = Source->Eval();
  TscValue R;
  const bool Fast = Cur.Type() == varDouble && E.Type() == varDouble;
  switch (Op) {
    case '+': R = Fast ? TscValue(Cur.RawDouble() + E.RawDouble()) : ScAdd(Cur, E); break;
    case '-': R = Fast ? TscValue(Cur.RawDouble() - E.RawDouble()) : ScSub(Cur, E); break;
    case '*': R = Fast ? TscValue(Cur.RawDouble() * E.RawDouble()) : ScMul(Cur, E); break;
    default: R = ScDivFloat(Cur, E); break;
  }
  if (TargetVar) {
    if (!TargetVar->ReadOnly) TargetVar->Value = TargetVar->Convert(R);
  } else {
    Target->StoreValue(R);
  }
}

void TscCallStmt::Run() {
  if (!Notify()) return;
  if (Modifier.empty()) {
    Designator->ResultWanted = false;
    Designator->FetchValue();
  } else if (Modifier == "+") {
    Designator->StoreValue(ScAdd(Designator->FetchValue(), TscValue(int32_t(1))));
  } else if (Modifier == "-") {
    Designator->StoreValue(ScSub(Designator->FetchValue(), TscValue(int32_t(1))));
  }
}

// The else list gets a default position because only its RunList is called, so it never notifies a
// line of its own.
TscIfStmt::TscIfStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit)
    : TscStatement(P, std::move(Pos), Unit), ElseList(std::make_unique<TscStatement>(P, TscSourcePos(), UnitName)) {}

void TscIfStmt::Run() {
  if (!Notify()) return;
  if (Condition->Root->Eval().AsBoolean()) RunList();
  else ElseList->RunList();
}

TscCaseStmt::TscCaseStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit)
    : TscStatement(P, std::move(Pos), Unit), ElseList(std::make_unique<TscStatement>(P, TscSourcePos(), UnitName)) {}

// The first selector containing the value wins, with no fall-through. Items must hold only
// TscCaseSelector objects, as the cast is unchecked. A break inside a branch stays raised and ends
// the enclosing loop.
void TscCaseStmt::Run() {
  TscValue V = Expression->Root->Eval();
  if (!Notify()) return;
  for (auto& S : Items) {
    auto* Sel = static_cast<TscCaseSelector*>(S.get());
    if (Sel->Set->Contains(V)) {
      Sel->RunList();
      return;
    }
  }
  ElseList->RunList();
}

void TscRepeatStmt::Run() {
  uint64_t Seen = Program->RunLineCount;
  if (!Notify()) return;
  TscScope* P = Program;
  for (;;) {
    if (!NotifySilentPass(Seen)) break;
    RunList();
    if (P->BreakRequested || P->ExitRequested || P->StopRequested) break;
    P->ContinueRequested = false;
    bool C = Condition->Root->Eval().AsBoolean();
    // Normally a true condition ends the loop; with Inverse a false one does.
    if (Inverse ? !C : C) break;
  }
  // Cleared so that the break ends this loop alone and not an enclosing one.
  P->BreakRequested = false;
}

void TscWhileStmt::Run() {
  uint64_t Seen = Program->RunLineCount;
  if (!Notify()) return;
  TscScope* P = Program;
  for (;;) {
    if (!Condition->Root->Eval().AsBoolean()) break;
    if (!NotifySilentPass(Seen)) break;
    RunList();
    if (P->BreakRequested || P->ExitRequested || P->StopRequested) break;
    P->ContinueRequested = false;
  }
  P->BreakRequested = false;
}

// Bounds are evaluated once, before the line is notified. The separate 64-bit counter can step
// past an end of 2147483647 without overflow, and a body that assigns the loop variable does not
// change the number of passes. An empty range such as 5 to 4 leaves the variable untouched.
void TscForStmt::Run() {
  int32_t B = BeginExpr->Root->Eval().AsInteger();
  int32_t E = EndExpr->Root->Eval().AsInteger();
  uint64_t Seen = Program->RunLineCount;
  if (!Notify()) return;
  TscScope* P = Program;
  TscVariable* V = LoopVar;
  if (!Downward) {
    if (E >= B)
      for (int64_t I = B; I <= E; ++I) {
        if (!NotifySilentPass(Seen)) break;
        V->Value = TscValue(int32_t(I));
        RunList();
        if (P->BreakRequested || P->ExitRequested || P->StopRequested) break;
        P->ContinueRequested = false;
      }
  } else {
    if (B >= E)
      for (int64_t I = B; I >= E; --I) {
        if (!NotifySilentPass(Seen)) break;
        V->Value = TscValue(int32_t(I));
        RunList();
        if (P->BreakRequested || P->ExitRequested || P->StopRequested) break;
        P->ContinueRequested = false;
      }
  }
  P->BreakRequested = false;
}

void TscVbForStmt::Run() {
  TscValue B = BeginExpr->Root->Eval();
  TscValue E = EndExpr->Root->Eval();
  TscValue Step = StepExpr ? StepExpr->Root->Eval() : TscValue(int32_t(1));
  // A zero step would repeat the body forever; it is refused before the loop starts.
  if (Step.AsDouble() == 0.0) throw Exception("For loop step must not be zero");
  bool Negative = Step.AsDouble() < 0;
  uint64_t Seen = Program->RunLineCount;
  if (!Notify()) return;
  TscScope* P = Program;
  TscValue Counter = B;
  // The step's sign picks the comparison: 10 to 1 step -4 runs 10, 6 and 2, then stops at -2,
  // leaving 2 in the loop variable.
  while (Negative ? ScCompare(Counter, E) >= 0 : ScCompare(Counter, E) <= 0) {
    if (!NotifySilentPass(Seen)) break;
    LoopVar->Value = Counter;
    RunList();
    if (P->BreakRequested || P->ExitRequested || P->StopRequested) break;
    P->ContinueRequested = false;
    Counter = ScAdd(Counter, Step);
  }
  P->BreakRequested = false;
}

TscCppForStmt::TscCppForStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit)
    : TscStatement(P, std::move(Pos), Unit),
      FirstList(std::make_unique<TscStatement>(P, TscSourcePos(), UnitName)),
      SecondList(std::make_unique<TscStatement>(P, TscSourcePos(), UnitName)) {}

void TscCppForStmt::Run() {
  uint64_t Seen = Program->RunLineCount;
  if (!Notify()) return;
  TscScope* P = Program;
  FirstList->RunList();
  if (P->StopRequested) return;
  for (;;) {
    if (Condition && !Condition->Root->Eval().AsBoolean()) break;
    if (!NotifySilentPass(Seen)) break;
    RunList();
    if (P->BreakRequested || P->ExitRequested || P->StopRequested) break;
    // Must precede SecondList: with the flag still raised, its RunList would quit after the first
    // statement.
    P->ContinueRequested = false;
    SecondList->RunList();
  }
  P->BreakRequested = false;
}

TscTryStmt::TscTryStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit)
    : TscStatement(P, std::move(Pos), Unit), Handler(std::make_unique<TscStatement>(P, TscSourcePos(), UnitName)) {}

void TscTryStmt::Run() {
  if (!Notify()) return;
  TscScope* P = Program;
  if (IsExcept) {
    try {
      RunList();
    } catch (const Exception& E) {
      // The exception's class name without namespaces ("EConvertError").
      int Status = 0;
      char* Demangled = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &Status);
      std::string ClassName = Status == 0 && Demangled ? Demangled : typeid(E).name();
      // The demangler allocates its result with malloc, hence free.
      std::free(Demangled);
      size_t Colon = ClassName.rfind("::");
      if (Colon != std::string::npos) ClassName = ClassName.substr(Colon + 2);
      P->AssignVariable("ExceptionClassName", TscValue(ClassName));
      P->AssignVariable("ExceptionMessage", TscValue(E.Message()));
      Handler->RunList();
    }
    return;
  }
  // try ... finally: the handler list runs with clean flags; pending flags of the protected
  // part come back afterwards unless the handler raised its own.
  auto RunHandler = [&] {
    bool B = P->BreakRequested, C = P->ContinueRequested, X = P->ExitRequested;
    // Without this, an exit in the protected part would end the handler after its first statement.
    // StopRequested is left alone, so after a stop the handler runs nothing.
    P->BreakRequested = P->ContinueRequested = P->ExitRequested = false;
    Handler->RunList();
    P->BreakRequested = P->BreakRequested || B;
    P->ContinueRequested = P->ContinueRequested || C;
    P->ExitRequested = P->ExitRequested || X;
  };
  try {
    RunList();
  } catch (...) {
    RunHandler();
    throw;
  }
  // Kept outside the try so that an exception from the handler does not run it a second time.
  RunHandler();
}

void TscBreakStmt::Run() { Program->BreakRequested = true; }
void TscContinueStmt::Run() { Program->ContinueRequested = true; }

// The flag is set even when the line handler asks for a stop.
void TscExitStmt::Run() {
  NotifyLine();
  Program->ExitRequested = true;
}

void TscWithStmt::Run() {
  RunList();
  Hidden->StoreValue(Designator->FetchValue());
}
