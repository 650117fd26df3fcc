#pragma once
// The compiler of one script text: grammar-driven parsing into a program tree (this file's
// first half) and building that tree into runnable items and statements (builder.cpp).
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/lexer.h"
#include "script/sc_xml.h"

class TscScript;

// A grammar read once and shared by every compiler that selects it; each rule element's
// attributes are decoded ahead (the element's Data is its index into Elements).
struct TscGrammar {
  // How an element is read: a rule (its children), a token (a character, keyword, name, number,
  // string or a memo's bracketed text), an end of line, a sequence, one of several children
  // (switch), a repetition (loop), an optional part, or a reference to a rule.
  enum class TOp : uint8_t {
    Rule,
    Char,
    Keyword,
    Ident,
    Number,
    String,
    FormatText,
    LineEnd,
    Sequence,
    Switch,
    OptionalSwitch,
    Loop,
    OptionalLoop,
    Optional,
    Reference
  };
  struct TElement {
    std::string Kind;  // lower-case element name
    std::string Text;  // `text`, lower case
    std::string TextRaw;
    std::string Node;  // `node`, lower case
    std::string Add;
    std::string AddText;
    bool HasAddText = false;
    std::string ErrText;  // the message of `err`, empty when none
    bool NoSkip = false;  // skip="0"
    bool SkipErr = false; // skip="1"
    bool Term = false;
    bool IsRule = false;
    TOp Op = TOp::Reference;
    TscXMLItem* Definition = nullptr;  // for rule references
    // What the element can begin with, when known: a character (after blanks) in First, a word
    // (Word), a number (Number) or a string (String), in the lexer's terms. An element that
    // begins with anything else fails there without a trace (no error, nothing written, at most
    // FailDepth levels deep), so that a switch need not try it.
    bool Foreseen = false;
    bool Word = false, Number = false, String = false;
    int FailDepth = 0;
    std::bitset<256> First;
  };
  TscXMLDocument Document;
  std::vector<TElement> Elements;
};

// The program tree as the parser writes it: its elements in document order, each with its name,
// its attribute text (as the XML form of the tree would hold it in TscXMLItem::Text) and the
// number of elements its subtree spans, itself included. The root (the program) is implicit. A
// few words an element instead of an XML item each; the builder reads it where it lies. The
// positions the parser gives an element are kept as places in the source and read as its last
// attributes, pos and (an expression's end) pos1. An element's text is kept in Texts after its
// length (seven bits a byte, the last byte below 128); a token's is only the value of its one
// attribute, text.
class TscProgramTree {
public:
  struct TElement {
    uint32_t Name;  // index into Names, with kEndInText, kTextValue or kNoText
    uint32_t Span;
    uint32_t TextStart;  // into Texts; with kEndInText, the end instead
    uint32_t Pos;  // a place in the source whose lines begin at Lines (from 1), 0: none
  };
  static constexpr uint32_t kEndInText = 0x80000000u;  // the element has an end and no text
  static constexpr uint32_t kTextValue = 0x40000000u;  // the text is the escaped value of attribute text
  static constexpr uint32_t kNoText = 0x20000000u;
  static constexpr uint32_t kNameMask = 0x1FFFFFFFu;
  std::vector<TElement> Elements;
  std::string Texts;
  std::vector<std::string> Names;
  std::shared_ptr<const std::vector<int>> Lines;

  void Clear();
  uint32_t NameId(const std::string& Name);
  const std::string& NameOf(size_t I) const { return Names[Elements[I].Name & kNameMask]; }
  // The same in lower case (ScLowerCase).
  const std::string& LowerNameOf(size_t I) const { return FLowerNames[Elements[I].Name & kNameMask]; }
  // An expression's end (pos1), 0: none.
  uint32_t EndOf(size_t I) const { return Elements[I].Name & kEndInText ? Elements[I].TextStart : 0; }
  std::string TextOf(size_t I) const;
  // The unescaped value of attribute Name of element I ("" when absent).
  std::string Prop(size_t I, const std::string& Name) const;
  // One element with nothing in it yet, at the end; Close gives it what was added since. An
  // element given an end (Pos1) has no text of its own.
  size_t Open(const std::string& Name, const std::string& Text, uint32_t Pos = 0, uint32_t Pos1 = 0);
  void Close(size_t I) { Elements[I].Span = uint32_t(Elements.size() - I); }
  void Leaf(const std::string& Name, const std::string& Text, uint32_t Pos = 0) { Close(Open(Name, Text, Pos)); }
  // A leaf whose text is text="EscapedValue".
  void TextLeaf(const std::string& Name, const std::string& EscapedValue, uint32_t Pos);
  // Makes the elements from At to the end the children of a new element there.
  void Wrap(size_t At, const std::string& Name, const std::string& Text, uint32_t Pos = 0, uint32_t Pos1 = 0);
  // Drops the elements from Count on and the texts from TextSize on (all written after them).
  void Truncate(size_t Count, size_t TextSize);
  // Item and its subtree, at the end.
  void AppendItem(const TscXMLItem* Item);
  // The elements of Other, inside a new element Name, at At; answers how many went in.
  size_t InsertWrapped(size_t At, const std::string& Name, const std::string& Text, const TscProgramTree& Other);
  // Element I of Other with its subtree, at the end.
  void AppendElement(const TscProgramTree& Other, size_t I);
  // Gives the memory pages that hold only elements From..To-1 (whole subtrees) and their texts
  // back to the system; those elements read as empty from then on. A subtree's texts lie between
  // those of the subtrees before and after it.
  void Release(size_t From, size_t To);
  // The same for the room the element list and the texts keep to grow.
  void ReleaseSpare();
  // Element I as an XML item with its subtree.
  std::unique_ptr<TscXMLItem> Item(size_t I) const;
  // The whole tree under a root named "program".
  void ToDocument(TscXMLDocument& Document) const;

private:
  std::string PosText(uint32_t P) const;
  // An element of name Id (with kTextValue, if so) and Text (kept in Texts), without children.
  TElement Make(uint32_t Id, std::string_view Text, uint32_t Pos);
  // The element's own text as kept: its attribute text, or the value alone (kTextValue).
  std::string_view Kept(size_t I) const;
  mutable uint32_t FPosTextOf = 0;  // the position FPosText holds (0: none), in these lines
  mutable const std::vector<int>* FPosTextLines = nullptr;
  mutable std::string FPosText;
  std::unordered_map<std::string, uint32_t> FNameIds;
  std::array<std::pair<const std::string*, uint32_t>, 64> FNameIdHints{};
  std::vector<std::string> FLowerNames;  // Names in lower case
  std::map<size_t, size_t> FReleased;  // the element ranges given back, by where they begin
};

class TscILParser {
public:
  explicit TscILParser(TscScript* AProgram);
  ~TscILParser();

  std::string BuildErrorPos;
  std::shared_ptr<const TscGrammar> Grammar;
  TscProgramTree ProgramTree;
  std::string LanguageName;
  bool DeclareVars = true;
  TscParser Lexer;
  TscScript* Program;
  TscXMLItem* GrammarRoot = nullptr;
  std::string UnitName;
  std::vector<std::string> UnitList;

  void SelectLanguage(const std::string& Name);
  // Parses Text (which the lexer keeps: a long text is best handed over).
  bool Parse(std::string Text);
  // Builds ProgramTree into Program; never raises, stores the error in the script.
  void Build();

private:
  bool Interpret(TscXMLItem* E);
  bool InterpretChildren(TscXMLItem* E);
  bool InterpretRule(TscXMLItem* E, const std::string& Node);
  bool InterpretSwitch(TscXMLItem* E, const TscGrammar::TElement& G, int P0);
  bool MayBeginAt(const TscGrammar::TElement& G, int C) const;
  bool InterpretLoop(TscXMLItem* E, const TscGrammar::TElement& G, int P0);
  bool InterpretOptional(TscXMLItem* E, int P0);
  std::string ReadToken(const TscGrammar::TElement& G);
  bool ReadFixedToken(const TscGrammar::TElement& G);
  std::string ReadFormatText();
  bool TokenMatches(const TscGrammar::TElement& G, const std::string& Token) const;
  bool Conclude(TscXMLItem* E, const TscGrammar::TElement& G, bool Matched, const std::string& Token, bool ChildrenDone,
                int P0, size_t L0, size_t T0);
  void Refuse(TscXMLItem* E, int P0);
  void RecordError(TscXMLItem* E, int P0);
  void FinishRuleNode(const std::string& N, bool Matched, int P0, size_t L0, size_t T0);
  void WrapLines(const std::string& N, int P0, size_t L0);
  void IncludeUnit(const std::string& Name, size_t& InsertAt);
  std::string PosTextAfterBlanks(int P);

  std::string FErrorText;
  std::string FErrorPos;
  int FErrorAt = 0;  // where the error recorded last is, when FErrorPos does not say
  std::string ErrorPosText() const;
  bool FTermError = false;
  int FDepth = 0;
  // The node elements being read, innermost last, and the operators of each expression: an
  // expression nested directly in another (in parentheses) is built as part of it and counts
  // its operators together with it; one inside a designator, set or constructor is built alone.
  struct TOpenNode {
    bool Expr;
    bool OwnCounter;  // an expression that is not part of another
    size_t Counter;   // index into FOperators (expressions only)
    int CountBefore;  // the counter's value when the node began
  };
  std::vector<TOpenNode> FOpenNodes;
  std::vector<int> FOperators;
  void OpenNode(const std::string& N);
  void CloseNode(bool Matched);
  void CountOperator();
  TscXMLItem* FErrors = nullptr;
};
