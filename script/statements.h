#pragma once
// Statements: a compiled script is a tree of statement objects; running it walks the tree.
// Loops and procedure bodies talk only through their program's run flags.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/designator.h"
#include "script/expression.h"

class TscScript;
class TscScope;
class TscVariable;

// The unit a statement comes from, read as its name. Every statement names one, and a long
// program holds as many statements: the few names in use are kept once, for as long as the
// process runs ("" for the main program's own statements).
class TscUnitName {
public:
  explicit TscUnitName(const std::string& Name);
  operator const std::string&() const { return *FName; }
  const std::string& Text() const { return *FName; }

private:
  const std::string* FName;
};

class TscStatement;

// A statement's own statements (a plain statement never has any).
using TscStatementList = TscOwnedList<TscStatement>;

class TscStatement {
public:
  TscStatement(TscScope* AProgram, TscSourcePos ASourcePos, const std::string& AUnitName)
      : Program(AProgram), SourcePos(std::move(ASourcePos)), UnitName(AUnitName) {}
  TscStatement(TscScope* AProgram, std::string_view ASourcePos, const std::string& AUnitName)
      : TscStatement(AProgram, TscSourcePos(ASourcePos), AUnitName) {}
  virtual ~TscStatement() = default;
  // Runs the statement; the base class runs its list.
  virtual void Run() { RunList(); }
  void RunList();
  // Notifies the line and answers whether the statement may go on.
  bool Notify();
  // Before each pass of a loop: when the previous pass notified nothing (an empty body, or only
  // break, continue or with statements), the loop notifies its own line again, so that OnRunLine
  // can still stop a loop such as "while true do ;". Seen is the program's RunLineCount when the
  // previous pass began (before the loop's own notification for the first pass); it is moved on.
  // Answers whether the loop may go on.
  bool NotifySilentPass(uint64_t& Seen);
  void Add(std::unique_ptr<TscStatement> S) { Items.push_back(std::move(S)); }
  int Count() const { return int(Items.size()); }

  TscScope* Program;
  TscSourcePos SourcePos;
  TscUnitName UnitName;
  TscStatementList Items;

protected:
  void NotifyLine();
};

class TscAssignmentStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  ~TscAssignmentStmt() override;
  void Run() override;
  // Prepares the fast target and source once the designator is set, from the expression. What
  // runs is the target item and the expression's tree alone: the designator of a plain variable
  // and the expression around the tree are let go, as a long program of assignments would hold
  // them all.
  void Optimize(std::unique_ptr<TscExpression> Expression);
  std::unique_ptr<TscDesignator> Designator;
  char Op = ' ';  // ' ', '+', '-', '*', '/'

protected:
  bool PlainTarget = false;  // Target is a plain variable without a value hook
  TscCustomVariable* Target = nullptr;
  TscExprNode* Source = nullptr;  // owned once taken from the expression
};

class TscCallStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
  std::unique_ptr<TscDesignator> Designator;
  std::string Modifier;
};

class TscIfStmt : public TscStatement {
public:
  TscIfStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit);
  void Run() override;
  std::unique_ptr<TscExpression> Condition;
  std::unique_ptr<TscStatement> ElseList;
};

class TscCaseSelector : public TscStatement {
public:
  using TscStatement::TscStatement;
  std::unique_ptr<TscSetExpression> Set;
};

class TscCaseStmt : public TscStatement {
public:
  TscCaseStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit);
  void Run() override;
  std::unique_ptr<TscExpression> Expression;
  std::unique_ptr<TscStatement> ElseList;
};

class TscRepeatStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
  std::unique_ptr<TscExpression> Condition;
  bool Inverse = false;
};

class TscWhileStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
  std::unique_ptr<TscExpression> Condition;
};

class TscForStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
  std::unique_ptr<TscExpression> BeginExpr, EndExpr;
  bool Downward = false;
  TscVariable* LoopVar = nullptr;
};

class TscVbForStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
  std::unique_ptr<TscExpression> BeginExpr, EndExpr, StepExpr;
  TscVariable* LoopVar = nullptr;
};

class TscCppForStmt : public TscStatement {
public:
  TscCppForStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit);
  void Run() override;
  std::unique_ptr<TscStatement> FirstList;
  std::unique_ptr<TscExpression> Condition;
  std::unique_ptr<TscStatement> SecondList;
};

class TscTryStmt : public TscStatement {
public:
  TscTryStmt(TscScope* P, TscSourcePos Pos, const std::string& Unit);
  void Run() override;
  bool IsExcept = false;
  std::unique_ptr<TscStatement> Handler;
};

class TscBreakStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
};

class TscContinueStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
};

class TscExitStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
};

class TscWithStmt : public TscStatement {
public:
  using TscStatement::TscStatement;
  void Run() override;
  std::unique_ptr<TscDesignator> Designator;
  TscVariable* Hidden = nullptr;
};
