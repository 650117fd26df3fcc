/*
 * Builds an operator tree from operands and operators pushed in source order, checks its types and
 * evaluates it. The pushes share one cursor, Current: an operand fills a free slot below it, and a
 * binary operator climbs from it to find the subtree it takes over. FinishTree must follow the
 * last push; it removes the barrier root, types the tree bottom-up and settles whether the
 * expression can be stored to. Reading the expression then runs Eval recursively from Root, with
 * short paths for plain numbers and the general variant helpers for the rest.
 */
#include "script/expression.h"

#include "classlib/sysutils.h"
#include "script/designator.h"
#include "script/languages.h"
#include "script/script.h"
#include "script/type_helpers.h"

namespace {

// A root barrier node: priority 7, value of its left child.
class TNoneNode : public TscOperatorNode {
public:
  TNoneNode() : TscOperatorNode(opNone) {}
  TscValue Eval() override { return Left ? Left->Eval() : Variant::MakeNull(); }
};

// Node destructors do not free children, so a whole tree has to go through here. A caller that
// wants to keep a subtree must clear the link to it first, as ReduceForAssignment does.
void DeleteTree(TscExprNode* N) {
  if (!N) return;
  DeleteTree(N->Left);
  DeleteTree(N->Right);
  N->Left = N->Right = nullptr;
  delete N;
}

// Sets the link in both directions but leaves Old->Parent as it was; a caller that keeps Old must
// set that itself. New may be nullptr, which empties the slot.
void ReplaceChild(TscExprNode* Parent, TscExprNode* Old, TscExprNode* New) {
  if (Parent) {
    if (Parent->Left == Old) Parent->Left = New;
    else if (Parent->Right == Old) Parent->Right = New;
  }
  if (New) New->Parent = Parent;
}

// Expects upper-case text. STRCAT shares the code of + and so its priority; only the StrCat flag
// tells the two apart later.
int CodeOf(const std::string& U, bool& StrCat) {
  StrCat = false;
  static const struct {
    const char* Text;
    int Code;
  } Table[] = {{" ", opNone},       {">", opGreat},     {"<", opLess},        {"<=", opLessEq},         {">=", opGreatEq},
               {"<>", opNonEq},     {"=", opEq},        {"+", opPlus},        {"-", opMinus},           {"OR", opOr},
               {"XOR", opXor},      {"*", opMul},       {"/", opDivFloat},    {"DIV", opDivInt},        {"MOD", opMod},
               {"AND", opAnd},      {"SHL", opShl},     {"SHR", opShr},       {"(", opLeftBracket},     {")", opRightBracket},
               {"NOT", opNot},      {"UNMINUS", opUnMinus}, {"IN", opIn},     {"IS", opIs}};
  if (U == "STRCAT") {
    StrCat = true;
    return opPlus;
  }
  for (const auto& E : Table)
    if (U == E.Text) return E.Code;
  return -1;
}

inline int CompareFast(const TscValue& L, const TscValue& R) {
  if (L.Type() == varDouble && R.Type() == varDouble)
    return L.RawDouble() < R.RawDouble() ? -1 : L.RawDouble() > R.RawDouble() ? 1 : 0;
  if (L.Type() == varInteger && R.Type() == varInteger)
    return L.RawInt() < R.RawInt() ? -1 : L.RawInt() > R.RawInt() ? 1 : 0;
  return ScCompare(L, R);
}

// Reads any non-double as a 32-bit integer, so callers must have checked FastNum first.
inline double NumD(const TscValue& V) { return V.Type() == varDouble ? V.RawDouble() : double(V.RawInt()); }
inline bool FastNum(const TscValue& V) { return V.Type() == varDouble || V.Type() == varInteger; }

// Two 32-bit integers give a 32-bit result while it fits and a 64-bit one beyond.
TscValue IntegerResult(int64_t S) {
  // 2147483647 + 1 arrives as 2147483648, which is above INT32_MAX, and so is returned as a 64-bit
  // value.
  if (S >= INT32_MIN && S <= INT32_MAX) return TscValue(int32_t(S));
  return TscValue(S);
}

TscValue AddValues(const TscValue& L, const TscValue& R) {
  if (L.Type() == varDouble && R.Type() == varDouble) return TscValue(L.RawDouble() + R.RawDouble());
  if (FastNum(L) && FastNum(R)) {
    // The left operand is widened before the addition, so the sum of two 32-bit values cannot
    // overflow.
    if (L.Type() == varInteger && R.Type() == varInteger) return IntegerResult(int64_t(L.RawInt()) + R.RawInt());
    return TscValue(NumD(L) + NumD(R));
  }
  return ScAdd(L, R);
}

TscValue SubtractValues(const TscValue& L, const TscValue& R) {
  if (FastNum(L) && FastNum(R)) {
    if (L.Type() == varInteger && R.Type() == varInteger) return IntegerResult(int64_t(L.RawInt()) - R.RawInt());
    return TscValue(NumD(L) - NumD(R));
  }
  return ScSub(L, R);
}

// Basic's &: the right operand as text after the left one.
TscValue Concatenate(const TscValue& L, const TscValue& R) {
  std::string Tail = R.AsString();
  // The size is checked before the joined text is built, so an oversized result is not allocated
  // first.
  ScCheckTextSize(L.RawString().size() + Tail.size());
  return TscValue(L.RawString() + Tail);
}

}  // namespace

TscExprNode::~TscExprNode() = default;

const std::string& TscExprNode::TypeName() const {
  static const std::string None;
  return None;
}

// Keeps one of three forms: a plain variable's item, the item of a one-step designator, or the
// whole designator. In the first two D is destroyed when the constructor ends, so its kind, type
// and read-only flag are copied out first. Plain is not owned and its item must outlive the node.
TscDesignatorNode::TscDesignatorNode(std::unique_ptr<TscDesignator> D) {
  Kind = D->Kind;
  DeclaredType = D->DeclaredType;
  DesignatorReadOnly = D->ReadOnly;
  if (D->DesignatorKind == 1) {
    // what a plain variable's designator does is read and store its item
    Plain = D->LinkedItem;
    if (!ScItemAs<TscStringVariable>(Plain)) Var = ScItemAs<TscVariable>(Plain);
  } else if (D->IsOneStep()) {
    Plain = D->Items[0]->Ref;
    PlainIsStep = true;
  } else {
    Designator = std::move(D);
  }
}
TscDesignatorNode::~TscDesignatorNode() = default;

TscValue TscDesignatorNode::Fetch() {
  if (!Plain) return Designator->FetchValue();
  if (!PlainIsStep) return Plain->FetchValue();
  // the walk of a designator of this one step
  Plain->ResultWanted = true;
  // ResultWanted has to be set before this call, because the fetch is what may run the item.
  TscValue V = Plain->FetchValue();
  ScNoteObject(V, Plain->Kind == vkConstructor);
  return V;
}

void TscDesignatorNode::Store(const TscValue& V) {
  if (Plain) Plain->StoreValue(V);
  else Designator->StoreValue(V);
}

TscValue TscDesignatorNode::Eval() {
  // The direct read is valid only while the variable has no ValueHook; with one, the read must go
  // through Fetch so that the item's own FetchValue runs. The hook is tested at each read, so it
  // may be set after the tree is built.
  if (Var && !Var->ValueHook) return Var->Value;
  return Fetch();
}

TscSetNode::TscSetNode(std::unique_ptr<TscSetExpression> S) : Set(std::move(S)) { Kind = vkVariant; }
TscSetNode::~TscSetNode() = default;
TscValue TscSetNode::Eval() { return Set->FetchValue(); }

// A lower number binds tighter. The brackets rank above all binary operators, which makes an open
// bracket stop a climb; the barrier's 7 stops every climb at the root.
int TscOperatorNode::Priority() const {
  switch (Code) {
    case opNone: return 7;
    case opGreat: case opLess: case opLessEq: case opGreatEq: case opNonEq: case opEq: case opIn: case opIs: return 4;
    case opPlus: case opMinus: case opOr: case opXor: return 3;
    case opMul: case opDivFloat: case opDivInt: case opMod: case opAnd: case opShl: case opShr: return 2;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opNot: case opUnMinus: return 1;
  }
  return 0;
}

// The operators that decide how their operands are read (not, negation, short-circuit and/or,
// is, in) have handlers of their own; the rest evaluate both operands and apply the operator.
TscValue TscOperatorNode::Eval() {
  switch (Code) {
    case opNone: return Left ? Left->Eval() : Variant::MakeNull();
    case opNot: return ScNot(Left->Eval());
    case opUnMinus:
      return EvalNegation();
    case opAnd:
    case opOr:
      if (ShortCircuit) return EvalShortCircuit();
      break;
    case opIs:
      return EvalIs();
    case opIn:
      return EvalIn();
    default: break;
  }
  // The left operand is evaluated before the right one, which matters when operands have side
  // effects. A missing right operand reads as Null.
  TscValue L = Left->Eval();
  TscValue R = Right ? Right->Eval() : Variant::MakeNull();
  return Apply(L, R);
}

TscValue TscOperatorNode::EvalNegation() {
  TscValue V = Left->Eval();
  if (V.Type() == varDouble) return TscValue(-V.RawDouble());
  return ScNeg(V);
}

// and stops at a false left operand, or at a true one, and gives that operand.
TscValue TscOperatorNode::EvalShortCircuit() {
  TscValue L = Left->Eval();
  // For "and" the comparison is with false, for "or" with true. So "False and X" compares false
  // with false and returns the left value without evaluating X, while "True and X" goes on to X.
  if (L.AsBoolean() == (Code == opOr)) return L;
  return Right->Eval();
}

// X is TClass: the right operand names a class, it is not evaluated.
TscValue TscOperatorNode::EvalIs() {
  TscValue L = Left->Eval();
  TClass Target = nullptr;
  if (auto* D = dynamic_cast<TscDesignatorNode*>(Right)) {
    // the first step's item: the name alone, when the node kept no designator
    TscCustomVariable* First = D->Plain;
    if (D->Designator && !D->Designator->Items.empty()) First = D->Designator->Items[0]->Ref;
    if (auto* C = dynamic_cast<TscClassVariable*>(First)) Target = C->ClassRef;
  }
  TClass Cls = ScObjectClass(L);
  // A left value without a class, or a right side that names no class, gives False instead of an
  // error.
  return TscValue(Cls && Target && Cls->InheritsFrom(Target));
}

// X in a set, an array or a value; in an array a Null between two elements makes them a range.
TscValue TscOperatorNode::EvalIn() {
  TscValue L = Left->Eval();
  // A set literal is tested entry by entry, without first building an array from it.
  if (auto* S = dynamic_cast<TscSetNode*>(Right)) return TscValue(S->Set->Contains(L));
  TscValue R = Right->Eval();
  if (!R.IsArray()) return TscValue(ScEquals(L, R));
  int32_t Lo = VarArrayLowBound(R, 1), Hi = VarArrayHighBound(R, 1);
  for (int32_t I = Lo; I <= Hi; ++I) {
    Variant E = R.GetElement({I});
    // With [1, Null, 5] and L = 3, the element 1 is followed by Null, so 3 is tested against 1 and
    // 5 and matches. On a miss, I += 2 and the loop's own step move past all three elements. A
    // Null with no element after it is no range mark and is compared as a value.
    if (I + 2 <= Hi && R.GetElement({I + 1}).IsNull()) {
      if (ScCompare(L, E) >= 0 && ScCompare(L, R.GetElement({I + 2})) <= 0) return TscValue(true);
      I += 2;
      continue;
    }
    if (ScEquals(L, E)) return TscValue(true);
  }
  return TscValue(false);
}

TscValue TscOperatorNode::Apply(const TscValue& L, const TscValue& R) const {
  switch (Code) {
    case opPlus:
      // With a left operand that is not text, the concatenation operator adds as + does.
      return StrCat && L.IsString() ? Concatenate(L, R) : AddValues(L, R);
    case opMinus:
      return SubtractValues(L, R);
    case opMul:
      // Two integers are left to ScMul, since a product computed in double could lose digits of a
      // large result.
      if (FastNum(L) && FastNum(R) && !(L.Type() == varInteger && R.Type() == varInteger))
        return TscValue(NumD(L) * NumD(R));
      return ScMul(L, R);
    case opDivFloat:
      // A zero divisor is left to ScDivFloat. Two integers divide as doubles here: 7 / 2 gives
      // 3.5.
      if (FastNum(L) && FastNum(R) && NumD(R) != 0.0) return TscValue(NumD(L) / NumD(R));
      return ScDivFloat(L, R);
    case opDivInt: return VarIntDiv(L, R);
    case opMod: return VarMod(L, R);
    case opAnd: return L & R;
    case opOr: return L | R;
    case opXor: return L ^ R;
    case opShl: return L << R;
    case opShr: return L >> R;
    // An ordering comparison with Null is false; <= and >= hold for two Nulls.
    case opGreat: return TscValue(CompareFast(L, R) > 0 && !(L.IsNull() || R.IsNull()));
    case opLess: return TscValue(CompareFast(L, R) < 0 && !(L.IsNull() || R.IsNull()));
    // The Null part rejects exactly one Null operand: with both Null the inner test fails and the
    // comparison result stands.
    case opLessEq: return TscValue(CompareFast(L, R) <= 0 && !((L.IsNull() || R.IsNull()) && !(L.IsNull() && R.IsNull())));
    case opGreatEq: return TscValue(CompareFast(L, R) >= 0 && !((L.IsNull() || R.IsNull()) && !(L.IsNull() && R.IsNull())));
    case opNonEq: return TscValue(CompareFast(L, R) != 0);
    case opEq: return TscValue(CompareFast(L, R) == 0);
    default: return Variant::MakeNull();
  }
}

TscExpression::TscExpression(TscScope* AScript)
    : TscCustomVariable(std::string(), vkVariant, std::string()), Root(new TNoneNode()), Current(Root), Script(AScript) {}

TscExpression::~TscExpression() { DeleteTree(Root); }

void ScDeleteExprTree(TscExprNode* Node) { DeleteTree(Node); }

// Leaves Root null, so the expression must not be read afterwards: FetchValue calls Root->Eval()
// without a test. The destructor accepts the null root.
TscExprNode* TscExpression::ReleaseTree() {
  TscExprNode* R = Root;
  Root = Current = nullptr;
  return R;
}

// Does nothing unless the root is a designator, so storing to something like a + b is silently
// ignored.
void TscExpression::StoreValue(const TscValue& V) {
  if (ReadOnly) return;
  if (auto* D = dynamic_cast<TscDesignatorNode*>(Root)) D->Store(V);
}

// Fills Left before Right and makes the new node Current, so the next operator starts its climb
// there. Only operators record their source position.
void TscExpression::PushOperand(TscExprNode* Node) {
  if (Node->IsOperator()) static_cast<TscOperatorNode*>(Node)->SourcePos = CurrentPos;
  if (!Current->Left) Current->Left = Node;
  else Current->Right = Node;
  Node->Parent = Current;
  Current = Node;
}

void TscExpression::PushConstant(const TscValue& V) {
  auto* N = new TscOperandNode(V);
  // The kind set here is what TypeOf later checks the surrounding operators against.
  switch (V.Type()) {
    case varBoolean: N->Kind = vkBoolean; break;
    case varDouble: N->Kind = vkFloat; break;
    case varString: N->Kind = vkString; break;
    default: N->Kind = vkInteger;
  }
  PushOperand(N);
}

void TscExpression::PushDesignator(std::unique_ptr<TscDesignator> D) { PushOperand(new TscDesignatorNode(std::move(D))); }

void TscExpression::PushSet(std::unique_ptr<TscSetExpression> S) { PushOperand(new TscSetNode(std::move(S))); }

bool TscExpression::PushOperator(const std::string& Text) {
  bool StrCat = false;
  int Code = CodeOf(ScUpperCase(Text), StrCat);
  if (Code < 0) return false;
  // The parser refuses longer expressions already; trees built otherwise meet the same limit.
  if (++FOperators > kScMaxExprOperators) throw Exception(SExprTooComplex);
  // A prefix operator has no left operand to take over, so it goes into the free slot without
  // climbing. In a * -b the negation becomes the right child of * and b then becomes its Left.
  if (Code == opLeftBracket || Code == opUnMinus || Code == opNot) {
    auto* N = new TscOperatorNode(Code);
    PushOperand(N);
    return true;
  }
  if (Code == opRightBracket) {
    TscExprNode* N = Current;
    while (N && N->Priority() <= 5) N = N->Parent;
    if (!N || N->Code != opLeftBracket) return true;  // unmatched: nothing to close
    // The bracket node is replaced by its content, which becomes Current. A following operator
    // climbs from that node without looking at its own priority, so in (a + b) * c the * takes the
    // whole sum although + binds more loosely.
    TscExprNode* Inner = N->Left;
    ReplaceChild(N->Parent, N, Inner);
    N->Left = nullptr;
    delete N;
    Current = Inner ? Inner : Root;
    return true;
  }
  auto* B = new TscOperatorNode(Code);
  B->StrCat = StrCat;
  B->SourcePos = CurrentPos;
  // No operand stands before the operator here, so there is no subtree to take over and it fills
  // the slot itself.
  if (Current == Root || Current->Code == opLeftBracket) {
    PushOperand(B);
    return true;
  }
  TscExprNode* X = Current;
  while (X->Parent && X->Parent->Priority() <= B->Priority()) X = X->Parent;
  TscExprNode* P = X->Parent;
  ReplaceChild(P, X, B);
  B->Left = X;
  X->Parent = B;
  Current = B;
  return true;
}

// Works from the leaves up, because an operator's kind is derived from the kinds of its children.
// Both subtrees are typed even after an error; the left one's error wins. An empty result means no
// error.
std::string TscExpression::TypeOf(TscExprNode* N) {
  if (!N) return std::string();
  if (!N->IsOperator()) return std::string();
  std::string Err = TypeOf(N->Left);
  std::string ErrR = TypeOf(N->Right);
  if (Err.empty()) Err = ErrR;
  TscVarType L = N->Left ? N->Left->Kind : vkVariant;
  TscVarType R = N->Right ? N->Right->Kind : vkVariant;
  std::string LT = N->Left ? N->Left->TypeName() : std::string();
  std::string RT = N->Right ? N->Right->TypeName() : std::string();
  int C = N->Code;
  auto* Op = static_cast<TscOperatorNode*>(N);
  // Eval uses this flag: and/or on two Booleans may skip the right side, while on other kinds both
  // sides are evaluated and combined by the variant operators.
  if (L == vkBoolean && R == vkBoolean) Op->ShortCircuit = true;
  bool Ok;
  if (C == opIs && L == vkClass && R == vkClass) {
    Ok = true;
  } else if (C == opNot || C == opUnMinus) {
    // Unary operators: the operand's own kind decides.
    R = L;
    RT = LT;
    Ok = KindsCompatible(L, LT, R, RT, Script);
  } else {
    Ok = KindsCompatible(L, LT.substr(0, 32), R, RT.substr(0, 32), Script);
  }
  if (Ok) {
    // Operands that suit each other may still not suit the operator. The text range opGreat to
    // opPlus relies on the enum's order: it takes the six comparisons and +, but not minus.
    switch (L) {
      case vkBoolean: Ok = C == opNonEq || C == opEq || C == opOr || C == opXor || C == opAnd || C == opNot; break;
      case vkChar:
      case vkString: Ok = (C >= opGreat && C <= opPlus) || C == opIn; break;
      case vkClass:
      case vkArray: Ok = C == opNonEq || C == opEq || C == opIs; break;
      default: break;
    }
  }
  if (Ok) {
    TscVarType K = L;
    std::string T = LT;
    if ((L == vkInteger && R == vkFloat) || (L == vkFloat && R == vkInteger)) K = vkFloat;
    // Matches Apply, where dividing two integers gives a double. Comparisons, in and is become
    // Boolean below, whatever the operands were.
    if (L == vkInteger && R == vkInteger && C == opDivFloat) K = vkFloat;
    if ((C >= opGreat && C <= opEq) || C == opIn || C == opIs) {
      K = vkBoolean;
      T.clear();
    }
    N->Kind = K;
    Op->DeclaredType = T;
  } else if (Err.empty()) {
    // An operator without a recorded position still needs a non-empty text, as callers read an
    // empty one as success. An error from a subtree is kept in preference to this one.
    Err = Op->SourcePos.Empty() ? std::string("0:0") : Op->SourcePos.Text();
  }
  return Err;
}

std::string TscExpression::FinishTree() {
  if (Root->Code == opNone) {
    TscExprNode* Old = Root;
    Root = Old->Left;
    Old->Left = nullptr;
    delete Old;
    // An expression with no operands becomes a Null constant, so Root can be evaluated without a
    // test.
    if (!Root) Root = new TscOperandNode(Variant::MakeNull());
    Root->Parent = nullptr;
  }
  Current = Root;
  std::string Err = TypeOf(Root);
  Kind = Root->Kind;
  DeclaredType = Root->TypeName();
  auto* D = dynamic_cast<TscDesignatorNode*>(Root);
  ReadOnly = !(D && !D->DesignatorReadOnly);
  return Err;
}

bool TscExpression::IsVariable(const TscVariable* V) const {
  auto* D = dynamic_cast<TscDesignatorNode*>(Root);
  // Plain is tested first so that a node which kept its full designator does not match a null V.
  return D && D->Plain && D->Plain == V;
}

// For x := x + 1 the + node and the x node are freed, the constant 1 becomes Root, and '+' is
// returned; the caller then has to apply that operator to the target. On ' ' the tree is
// unchanged.
char TscExpression::ReduceForAssignment(TscDesignator* Target) {
  if (!Target || Target->DesignatorKind != 1 || !Root->IsOperator()) return ' ';
  int C = Root->Code;
  if (C != opPlus && C != opMinus && C != opMul && C != opDivFloat) return ' ';
  auto IsTarget = [&](TscExprNode* N) {
    auto* D = dynamic_cast<TscDesignatorNode*>(N);
    return D && D->Plain && D->Plain == Target->LinkedItem;
  };
  char Op = C == opPlus ? '+' : C == opMinus ? '-' : C == opMul ? '*' : '/';
  if (static_cast<TscOperatorNode*>(Root)->StrCat) return ' ';
  TscExprNode* Keep = nullptr;
  if (IsTarget(Root->Left)) {
    Keep = Root->Right;
    // Unlinked so that DeleteTree(Root) below spares the part that stays.
    Root->Right = nullptr;
  } else if (IsTarget(Root->Right) && (C == opPlus || C == opMul) && Target->LinkedItem->Kind != vkString &&
             Target->LinkedItem->Kind != vkVariant) {
    Keep = Root->Left;
    Root->Left = nullptr;
  } else {
    return ' ';
  }
  if (!Keep) return ' ';
  DeleteTree(Root);
  Root = Keep;
  Root->Parent = nullptr;
  Current = Root;
  return Op;
}

// The literal [1, 3..5] yields the elements 1, 3, Null, 5, the form in which EvalIn recognises a
// range in an array.
TscValue TscSetExpression::FetchValue() {
  TscValue A = ScArrayCreate({0}, {int32_t(Entries.size()) - 1});
  for (int32_t I = 0; I < int32_t(Entries.size()); ++I)
    ScArrayPut(A, &I, 1, Entries[size_t(I)] ? Entries[size_t(I)]->Eval() : Variant::MakeNull());
  return A;
}

bool TscSetExpression::Contains(const TscValue& V) {
  for (size_t I = 0; I < Entries.size(); ++I) {
    if (!Entries[I]) continue;
    // Same range rule as EvalIn, on the trees themselves: for [1, 3..5] and V = 4, the entry 3 is
    // followed by a gap and 5, and 3 <= 4 <= 5 holds. Entries after a match are not evaluated, nor
    // is an upper bound when the lower one already fails.
    if (I + 2 < Entries.size() && !Entries[I + 1] && Entries[I + 2]) {
      if (ScCompare(V, Entries[I]->Eval()) >= 0 && ScCompare(V, Entries[I + 2]->Eval()) <= 0) return true;
      I += 2;
      continue;
    }
    if (ScEquals(V, Entries[I]->Eval())) return true;
  }
  return false;
}
