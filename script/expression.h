#pragma once
// Expressions: operands and operators arrive in source order and are arranged into a tree
// by priority as they come; evaluation walks that tree.
#include <memory>
#include <string>
#include <vector>

#include "script/items.h"

class TscDesignator;
class TscSetExpression;
class TscVariable;

enum TscOpCode : int8_t {
  opNone = 0, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor, opMul, opDivFloat,
  opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket, opNot, opUnMinus, opIn, opIs
};

class TscExprNode {
public:
  virtual ~TscExprNode();
  virtual TscValue Eval() = 0;
  virtual int Priority() const { return 0; }
  // The type name of the node's value where its kind needs one (a class): only designators and
  // operators have one; a constant, of which an array literal holds millions, keeps none.
  virtual const std::string& TypeName() const;
  bool IsOperator() const { return Code >= 0; }

  TscExprNode* Left = nullptr;   // owned
  TscExprNode* Right = nullptr;  // owned
  TscExprNode* Parent = nullptr;
  int Code = -1;                 // operator code, -1 for operands
  TscVarType Kind = vkVariant;
};

class TscOperandNode : public TscExprNode {
public:
  explicit TscOperandNode(TscValue V) : Constant(std::move(V)) {}
  TscValue Eval() override { return Constant; }
  TscValue Constant;
};

class TscDesignatorNode : public TscExprNode {
public:
  explicit TscDesignatorNode(std::unique_ptr<TscDesignator> D);
  ~TscDesignatorNode() override;
  TscValue Eval() override;
  const std::string& TypeName() const override { return DeclaredType; }
  TscValue Fetch();
  void Store(const TscValue& V);
  // The designator of one name alone (a plain variable, a parameter) is let go once its item is
  // known, as a long program holds a node for every name it reads: Plain is then the item, and
  // Designator nullptr. A plain variable's is read as it is; any other item's as a designator's
  // step reads it (its value's object noted).
  std::unique_ptr<TscDesignator> Designator;
  TscCustomVariable* Plain = nullptr;
  TscVariable* Var = nullptr;  // a plain variable other than a text's, read straight
  bool PlainIsStep = false;
  bool DesignatorReadOnly = false;
  TscTypeName DeclaredType;
};

class TscSetNode : public TscExprNode {
public:
  explicit TscSetNode(std::unique_ptr<TscSetExpression> S);
  ~TscSetNode() override;
  TscValue Eval() override;
  std::unique_ptr<TscSetExpression> Set;
};

class TscOperatorNode : public TscExprNode {
public:
  explicit TscOperatorNode(int ACode) { Code = ACode; }
  int Priority() const override;
  TscValue Eval() override;
  const std::string& TypeName() const override { return DeclaredType; }
  TscTypeName DeclaredType;
  bool ShortCircuit = false;
  bool StrCat = false;  // '&' of the Basic-like language: text concatenation when Left is text
  // Where the operator stands, for the error of operands it cannot take (an operand's own place
  // is never asked for: a constant array holds millions of operands).
  TscSourcePos SourcePos;

private:
  TscValue EvalNegation();
  TscValue EvalShortCircuit();
  TscValue EvalIs();
  TscValue EvalIn();
  // A binary operator applied to its evaluated operands.
  TscValue Apply(const TscValue& L, const TscValue& R) const;
};

// Frees a tree taken from an expression (nullptr: nothing).
void ScDeleteExprTree(TscExprNode* Node);
struct TscExprTreeDeleter {
  void operator()(TscExprNode* Node) const { ScDeleteExprTree(Node); }
};
using TscExprTree = std::unique_ptr<TscExprNode, TscExprTreeDeleter>;

class TscExpression : public TscCustomVariable {
public:
  explicit TscExpression(TscScope* AScript);
  ~TscExpression() override;
  TscValue FetchValue() override { return Root->Eval(); }
  void StoreValue(const TscValue& V) override;

  void PushOperand(TscExprNode* Node);
  void PushConstant(const TscValue& V);
  void PushDesignator(std::unique_ptr<TscDesignator> D);
  void PushSet(std::unique_ptr<TscSetExpression> S);
  // Returns false for an operator text that is not known.
  bool PushOperator(const std::string& Text);
  // Returns the position of the first incompatible operator, empty when well typed.
  std::string FinishTree();
  // The only operand (for designator operands, the designator), nullptr for an operator root.
  TscExprNode* LoneOperand() const { return Root && !Root->IsOperator() ? Root : nullptr; }
  // x := x op e -> x op= e for a plain-variable target; returns the operator character or ' '.
  char ReduceForAssignment(TscDesignator* Target);
  // Whether the expression is one plain-variable designator of V.
  bool IsVariable(const TscVariable* V) const;
  // Hands the tree over to the caller, who frees it with ScDeleteExprTree; the expression is
  // empty after.
  TscExprNode* ReleaseTree();

  TscExprNode* Root;
  TscExprNode* Current;
  TscScope* Script;
  std::string Source;
  TscSourcePos CurrentPos;

private:
  int FOperators = 0;
  std::string TypeOf(TscExprNode* Node);
};

// A set constructor [a, b..c]; a range is stored as a, nullptr, c. Each entry is the tree of its
// expression alone (a long array literal would hold an expression object an element).
class TscSetExpression : public TscCustomVariable {
public:
  TscSetExpression() : TscCustomVariable(std::string(), vkVariant, std::string()) {}
  TscValue FetchValue() override;
  bool Contains(const TscValue& V);
  std::vector<TscExprTree> Entries;
};
