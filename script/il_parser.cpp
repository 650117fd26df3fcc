#include "script/il_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include <sys/mman.h>
#include <unistd.h>

#include "classlib/sysutils.h"
#include "classlib/xmltags.h"
#include "platform/core/ascii_case.h"
#include "platform/core/whole_files.h"
#include "script/languages.h"
#include "script/script.h"
#include "script/value.h"
namespace {

std::string Trim(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= 32) ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32) --E;
  return S.substr(B, E - B);
}

// The whole pages between Begin and End go back to the system; reading them again gives zeros.
void DropPages(const void* Begin, const void* End) {
  static const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t B = (reinterpret_cast<uintptr_t>(Begin) + Page - 1) & ~(Page - 1);
  const uintptr_t E = reinterpret_cast<uintptr_t>(End) & ~(Page - 1);
  if (E > B) madvise(reinterpret_cast<void*>(B), E - B, MADV_DONTNEED);
}

}  // namespace

void TscProgramTree::Clear() {
  Elements.clear();
  Texts.clear();
  Names.clear();
  FNameIds.clear();
  FLowerNames.clear();
  FReleased.clear();
  FPosTextOf = 0;
}

// The builder asks for the position of an element a few times in a row.
std::string TscProgramTree::PosText(uint32_t P) const {
  if (P != FPosTextOf || Lines.get() != FPosTextLines) {
    FPosText = ScPositionText(Lines.get(), int(P));
    FPosTextOf = P;
    FPosTextLines = Lines.get();
  }
  return FPosText;
}

namespace {

// Length as Texts keeps it before a text: seven bits a byte, low ones first, the last byte below 128.
void AppendLength(std::string& Texts, size_t Length) {
  while (Length >= 0x80) {
    Texts += char(0x80 | (Length & 0x7F));
    Length >>= 7;
  }
  Texts += char(Length);
}

// The text kept at Start (after its length).
std::string_view KeptAt(const std::string& Texts, size_t Start) {
  size_t Length = 0;
  for (int Shift = 0;; Shift += 7) {
    const unsigned char B = static_cast<unsigned char>(Texts[Start++]);
    Length |= size_t(B & 0x7F) << Shift;
    if (B < 0x80) break;
  }
  return std::string_view(Texts.data() + Start, Length);
}

}  // namespace

std::string_view TscProgramTree::Kept(size_t I) const {
  if (Elements[I].Name & (kEndInText | kNoText)) return std::string_view();
  return KeptAt(Texts, Elements[I].TextStart);
}

std::string TscProgramTree::TextOf(size_t I) const {
  const TElement& E = Elements[I];
  std::string R;
  if (E.Name & kTextValue) R.append("text=\"").append(Kept(I)).append("\"");
  else R = Kept(I);
  if (E.Pos) R += (R.empty() ? "pos=\"" : " pos=\"") + PosText(E.Pos) + "\"";
  if (const uint32_t End = EndOf(I)) R += (R.empty() ? "pos1=\"" : " pos1=\"") + PosText(End) + "\"";
  return R;
}

uint32_t TscProgramTree::NameId(const std::string& Name) {
  // The parser names its elements with the grammar's strings, which stay where they are: the id
  // found last for a string at that address is tried first.
  auto& Hint = FNameIdHints[(reinterpret_cast<uintptr_t>(&Name) >> 3) % FNameIdHints.size()];
  if (Hint.first == &Name && Hint.second < Names.size() && Names[Hint.second] == Name) return Hint.second;
  auto It = FNameIds.find(Name);
  if (It == FNameIds.end()) {
    if (Names.size() > kNameMask) throw Exception("Program tree too large");
    It = FNameIds.emplace(Name, uint32_t(Names.size())).first;
    Names.push_back(Name);
    FLowerNames.push_back(ScLowerCase(Name));
  }
  Hint = {&Name, It->second};
  return It->second;
}

// As XmlAttributeRaw and ScXmlUnescape over the element's text, read in place: the builder asks
// for a few attributes of every element it reads.
std::string TscProgramTree::Prop(size_t I, const std::string& Name) const {
  if (Elements[I].Pos && Name.size() >= 3 && Name.size() <= 4 &&
      AsciiSameText(std::string_view(Name).substr(0, 3), "pos")) {
    if (Name.size() == 3) return PosText(Elements[I].Pos);
    if (Name[3] == '1') return EndOf(I) ? PosText(EndOf(I)) : std::string();
  }
  const std::string_view Text = Kept(I);
  if (Elements[I].Name & kTextValue) {
    if (!AsciiSameText(Name, "text")) return std::string();
    std::string Value(Text);
    return Value.find('&') == std::string::npos ? Value : ScXmlUnescape(Value);
  }
  const char* T = Text.data();
  const size_t Length = Text.size(), N = Name.size();
  auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; };
  for (size_t P = 0; P + N + 2 <= Length; ++P) {
    if (P > 0 && T[P - 1] != ' ') continue;
    if (T[P + N] != '=' || T[P + N + 1] != '"') continue;
    bool Same = true;
    for (size_t K = 0; K < N && Same; ++K) Same = Lower(T[P + K]) == Lower(Name[K]);
    if (!Same) continue;
    const char* Start = T + P + N + 2;
    const char* End = static_cast<const char*>(std::memchr(Start, '"', size_t(T + Length - Start)));
    if (!End) End = T + Length;
    std::string Value(Start, End);
    return Value.find('&') == std::string::npos ? Value : ScXmlUnescape(Value);
  }
  return std::string();
}

TscProgramTree::TElement TscProgramTree::Make(uint32_t Id, std::string_view Text, uint32_t Pos) {
  // an empty value is still the attribute text=""
  if (Text.empty() && !(Id & kTextValue)) return {Id | kNoText, 1, 0, Pos};
  const TElement E{Id, 1, uint32_t(Texts.size()), Pos};
  AppendLength(Texts, Text.size());
  Texts += Text;
  return E;
}

size_t TscProgramTree::Open(const std::string& Name, const std::string& Text, uint32_t Pos, uint32_t Pos1) {
  Elements.push_back(Pos1 ? TElement{NameId(Name) | kEndInText, 1, Pos1, Pos} : Make(NameId(Name), Text, Pos));
  return Elements.size() - 1;
}

void TscProgramTree::TextLeaf(const std::string& Name, const std::string& EscapedValue, uint32_t Pos) {
  Elements.push_back(Make(NameId(Name) | kTextValue, EscapedValue, Pos));
}

void TscProgramTree::Wrap(size_t At, const std::string& Name, const std::string& Text, uint32_t Pos, uint32_t Pos1) {
  TElement E = Pos1 ? TElement{NameId(Name) | kEndInText, 1, Pos1, Pos} : Make(NameId(Name), Text, Pos);
  E.Span = uint32_t(Elements.size() - At + 1);
  Elements.insert(Elements.begin() + long(At), E);
}

void TscProgramTree::Truncate(size_t Count, size_t TextSize) {
  Elements.resize(Count);
  Texts.resize(TextSize);
}

void TscProgramTree::AppendItem(const TscXMLItem* Item) {
  const size_t I = Open(Item->Name, Item->Text);
  for (int K = 0; K < Item->Count(); ++K) AppendItem(Item->Items(K));
  Close(I);
}

size_t TscProgramTree::InsertWrapped(size_t At, const std::string& Name, const std::string& Text,
                                     const TscProgramTree& Other) {
  // The other tree's positions name places in its own source: they go in as text.
  std::vector<TElement> Part;
  Part.reserve(Other.Elements.size() + 1);
  Part.push_back(Make(NameId(Name), Text, 0));
  Part.back().Span = uint32_t(Other.Elements.size() + 1);
  for (size_t K = 0; K < Other.Elements.size(); ++K) {
    Part.push_back(Make(NameId(Other.NameOf(K)), Other.TextOf(K), 0));
    Part.back().Span = Other.Elements[K].Span;
  }
  Elements.insert(Elements.begin() + long(At), Part.begin(), Part.end());
  return Part.size();
}

void TscProgramTree::AppendElement(const TscProgramTree& Other, size_t I) {
  for (size_t K = I; K < I + Other.Elements[I].Span; ++K) {
    Elements.push_back(Make(NameId(Other.NameOf(K)), Other.TextOf(K), 0));
    Elements.back().Span = Other.Elements[K].Span;
  }
}

void TscProgramTree::Release(size_t From, size_t To) {
  if (From >= To) return;
  // The texts lie where the elements not given back yet say; the pages of those given back are
  // not read again (reading them would bring them back, if only until this call ends).
  size_t TextFrom = Texts.size(), TextTo = 0;
  auto Next = FReleased.upper_bound(From);
  if (Next != FReleased.begin() && std::prev(Next)->second > From) --Next;
  for (size_t I = From; I < To;) {
    if (Next != FReleased.end() && Next->first <= I) {
      I = std::max(I, Next->second);
      ++Next;
      continue;
    }
    const TElement& E = Elements[I];
    const std::string_view Text = Kept(I++);
    if (Text.empty()) continue;
    TextFrom = std::min<size_t>(TextFrom, E.TextStart);
    TextTo = std::max<size_t>(TextTo, size_t(Text.data() + Text.size() - Texts.data()));
  }
  // The ranges given back, joined where they meet or overlap.
  size_t Begin = From, End = To;
  auto It = FReleased.upper_bound(Begin);
  if (It != FReleased.begin() && std::prev(It)->second >= Begin) --It;
  while (It != FReleased.end() && It->first <= End) {
    Begin = std::min(Begin, It->first);
    End = std::max(End, It->second);
    It = FReleased.erase(It);
  }
  FReleased.emplace(Begin, End);
  DropPages(Elements.data() + From, Elements.data() + To);
  if (TextFrom < TextTo) DropPages(Texts.data() + TextFrom, Texts.data() + TextTo);
}

void TscProgramTree::ReleaseSpare() {
  DropPages(Elements.data() + Elements.size(), Elements.data() + Elements.capacity());
  DropPages(Texts.data() + Texts.size() + 1, Texts.data() + Texts.capacity());
}

std::unique_ptr<TscXMLItem> TscProgramTree::Item(size_t I) const {
  auto R = std::make_unique<TscXMLItem>();
  R->Name = NameOf(I);
  R->Text = TextOf(I);
  for (size_t C = I + 1; C < I + Elements[I].Span; C += Elements[C].Span) R->AddItem(Item(C).release());
  return R;
}

void TscProgramTree::ToDocument(TscXMLDocument& Document) const {
  TscXMLItem* Root = Document.Root();
  Root->Clear();
  Root->Name = "program";
  Root->Text.clear();
  for (size_t C = 0; C < Elements.size(); C += Elements[C].Span) Root->AddItem(Item(C).release());
}

TscILParser::TscILParser(TscScript* AProgram) : Program(AProgram) {}
TscILParser::~TscILParser() = default;

namespace {

// What an element of a rule is, by its name; a name that is none of these refers to a rule.
TscGrammar::TOp GrammarOp(const std::string& Kind) {
  using TOp = TscGrammar::TOp;
  static const std::pair<const char*, TOp> Builtin[] = {
      {"char", TOp::Char},         {"keyword", TOp::Keyword},
      {"ident", TOp::Ident},       {"number", TOp::Number},
      {"string", TOp::String},     {"frstring", TOp::FormatText},
      {"eol", TOp::LineEnd},       {"sequence", TOp::Sequence},
      {"switch", TOp::Switch},     {"optionalswitch", TOp::OptionalSwitch},
      {"loop", TOp::Loop},         {"optionalloop", TOp::OptionalLoop},
      {"optional", TOp::Optional},
  };
  for (const auto& [Name, Op] : Builtin)
    if (Kind == Name) return Op;
  return TOp::Reference;
}

// What each element can begin with (see TscGrammar::TElement::Foreseen), worked out from its
// children: a token by its kind and text; a sequence by its children up to the first that must
// read something (those before it may only be optional parts); a switch by all its children.
// Anything unsure (a character read without skipping blanks, a line end, a bracketed text, a rule
// that may match nothing, a rule that begins with itself) is not foreseen.
struct TBeginning {
  bool Known = false;  // false: may begin with anything
  bool Empty = false;  // an optional part: matches nothing where it cannot begin
  bool Quiet = true;   // no error recorded where it cannot begin
  int Depth = 0;
  bool Word = false, Number = false, String = false;
  std::bitset<256> First;
  void Join(const TBeginning& O) {
    First |= O.First;
    Word |= O.Word;
    Number |= O.Number;
    String |= O.String;
    Quiet &= O.Quiet;
    Depth = std::max(Depth, O.Depth);
  }
};

void ForeseeBeginnings(TscGrammar& Gr) {
  using TOp = TscGrammar::TOp;
  std::vector<TBeginning> Done(Gr.Elements.size());
  std::vector<uint8_t> State(Gr.Elements.size(), 0);  // 1: being worked out, 2: done
  std::function<TBeginning(TscXMLItem*)> Of;
  // Children read one after another: they begin where the first that must read begins.
  auto Sequence = [&](TscXMLItem* E) {
    TBeginning R;
    R.Known = true;
    for (int I = 0; I < E->Count(); ++I) {
      const TBeginning C = Of(E->Items(I));
      if (!C.Known) return TBeginning();
      R.Join(C);
      if (!C.Empty) return R;
    }
    R.Empty = true;
    return R;
  };
  Of = [&](TscXMLItem* E) -> TBeginning {
    const size_t Index = size_t(E->Data);
    if (State[Index] == 2) return Done[Index];
    if (State[Index] == 1) return TBeginning();
    State[Index] = 1;
    const TscGrammar::TElement& G = Gr.Elements[Index];
    TBeginning R;
    R.Known = true;
    R.Depth = 1;
    switch (G.Op) {
      case TOp::Char:
        if (G.NoSkip) R.Known = false;
        else if (G.Text.empty())
          for (int C = 33; C < 127; ++C) R.First.set(size_t(C), !std::isalnum(C));
        else if (G.Text.size() == 1) R.First.set(static_cast<unsigned char>(G.Text[0]));
        break;
      case TOp::Keyword:
        if (G.Text.empty()) {
          R.Word = true;
        } else {
          R.First.set(static_cast<unsigned char>(G.Text[0]));
          R.First.set(static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(G.Text[0]))));
        }
        break;
      case TOp::Ident:
        R.Word = true;
        break;
      case TOp::Number:
        R.Number = true;
        break;
      case TOp::String:
        R.String = true;
        break;
      case TOp::Reference:
        if (!G.Definition) {
          R.Known = false;
        } else {
          R = Of(G.Definition);
          if (R.Empty) R.Known = false;
          ++R.Depth;
        }
        break;
      case TOp::Rule:
      case TOp::Sequence:
        R = Sequence(E);
        if (R.Empty) R.Known = false;  // matching nothing, it may still write its node
        ++R.Depth;
        break;
      case TOp::Optional:
      case TOp::Loop:
      case TOp::OptionalLoop:
        R = Sequence(E);
        if (G.Op != TOp::Optional && R.Empty) R.Known = false;
        R.Empty = G.Op != TOp::Loop;
        ++R.Depth;
        break;
      case TOp::Switch:
      case TOp::OptionalSwitch:
        for (int I = 0; I < E->Count() && R.Known; ++I) {
          const TBeginning C = Of(E->Items(I));
          if (!C.Known || C.Empty) R.Known = false;
          else R.Join(C);
        }
        R.Empty = G.Op == TOp::OptionalSwitch;
        ++R.Depth;
        break;
      default:
        R.Known = false;
    }
    // Elements that end in Conclude (and a switch) record their own error where they fail.
    const bool OwnError =
        G.Op != TOp::Optional && G.Op != TOp::Loop && G.Op != TOp::OptionalLoop && G.Op != TOp::OptionalSwitch;
    if (OwnError && !G.ErrText.empty()) R.Quiet = false;
    State[Index] = 2;
    Done[Index] = R;
    return R;
  };
  std::function<void(TscXMLItem*)> Visit = [&](TscXMLItem* E) {
    const TBeginning B = Of(E);
    TscGrammar::TElement& G = Gr.Elements[size_t(E->Data)];
    G.Foreseen = B.Known && !B.Empty && B.Quiet;
    G.First = B.First;
    G.Word = B.Word;
    G.Number = B.Number;
    G.String = B.String;
    G.FailDepth = B.Depth;
    for (int I = 0; I < E->Count(); ++I) Visit(E->Items(I));
  };
  TscXMLItem* Root = Gr.Document.Root();
  for (int I = 0; I < Root->Count(); ++I) {
    TscXMLItem* R = Root->Items(I);
    if (SameText(R->Name, "parser") || SameText(R->Name, "types")) continue;
    Visit(R);
  }
}

std::shared_ptr<const TscGrammar> LoadGrammar(const std::string& Text) {
  // Grammars are few and never change once registered; a re-registered text is read anew.
  static std::mutex Lock;
  static std::map<std::string, std::shared_ptr<const TscGrammar>> Cache;
  std::lock_guard<std::mutex> G(Lock);
  auto It = Cache.find(Text);
  if (It != Cache.end()) return It->second;
  auto Gr = std::make_shared<TscGrammar>();
  Gr->Document.LoadFromString(Text);
  TscXMLItem* Root = Gr->Document.Root();
  TscXMLItem* Parser = Root->FindChild("parser");
  TscXMLItem* Errors = Parser ? Parser->FindChild("errors") : nullptr;
  std::function<void(TscXMLItem*, bool)> Decode = [&](TscXMLItem* E, bool IsRule) {
    TscGrammar::TElement D;
    D.Kind = LowerCase(E->Name);
    D.TextRaw = E->Prop("text");
    D.Text = LowerCase(D.TextRaw);
    D.Node = LowerCase(E->Prop("node"));
    D.Add = E->Prop("add");
    D.AddText = E->Prop("addtext");
    D.HasAddText = E->Text.find("addtext=") != std::string::npos;
    std::string Err = E->Prop("err");
    if (!Err.empty() && Errors)
      if (TscXMLItem* Entry = Errors->FindChild(Err)) D.ErrText = Entry->Prop("text");
    std::string Skip = E->Prop("skip");
    D.NoSkip = Skip == "0";
    D.SkipErr = Skip == "1";
    D.Term = E->Prop("term") == "1";
    D.IsRule = IsRule;
    D.Op = IsRule ? TscGrammar::TOp::Rule : GrammarOp(D.Kind);
    E->Data = int32_t(Gr->Elements.size());
    Gr->Elements.push_back(std::move(D));
    for (int I = 0; I < E->Count(); ++I) Decode(E->Items(I), false);
  };
  for (int I = 0; I < Root->Count(); ++I) {
    TscXMLItem* R = Root->Items(I);
    if (SameText(R->Name, "parser") || SameText(R->Name, "types")) continue;
    Decode(R, true);
  }
  // Rule references point at their definitions (the first of that name).
  for (int I = 0; I < Root->Count(); ++I) {
    TscXMLItem* R = Root->Items(I);
    if (SameText(R->Name, "parser") || SameText(R->Name, "types")) continue;
    std::function<void(TscXMLItem*)> Link = [&](TscXMLItem* E) {
      for (int K = 0; K < E->Count(); ++K) {
        TscXMLItem* Ch = E->Items(K);
        TscGrammar::TElement& D = Gr->Elements[size_t(Ch->Data)];
        if (D.Op == TscGrammar::TOp::Reference)
          for (int J = 0; J < Root->Count(); ++J)
            if (SameText(Root->Items(J)->Name, Ch->Name)) {
              D.Definition = Root->Items(J);
              break;
            }
        Link(Ch);
      }
    };
    Link(R);
  }
  ForeseeBeginnings(*Gr);
  Cache[Text] = Gr;
  return Gr;
}

}  // namespace

void TscILParser::SelectLanguage(const std::string& Name) {
  Lexer.ApplyDefaults();
  LanguageName = Name;
  Grammar = LoadGrammar(GetLanguageGrammar(Name));
  GrammarRoot = const_cast<TscXMLDocument&>(Grammar->Document).Root();
  TscXMLItem* Parser = GrammarRoot->FindChild("parser");
  FErrors = nullptr;
  if (!Parser) return;
  if (TscXMLItem* Keywords = Parser->FindChild("keywords"))
    for (int I = 0; I < Keywords->Count(); ++I) Lexer.AddKeyword(Keywords->Items(I)->Name);
  FErrors = Parser->FindChild("errors");
  for (int I = 0; I < Parser->Count(); ++I) {
    TscXMLItem* S = Parser->Items(I);
    std::string N = LowerCase(S->Name);
    std::string V = S->Prop("text");
    if (N == "identchars") Lexer.SetIdentChars(V);
    else if (N == "commentline1") Lexer.LineComment1 = V;
    else if (N == "commentline2") Lexer.LineComment2 = V;
    else if (N == "commentblock1") Lexer.SetCommentBlock1(V);
    else if (N == "commentblock2") Lexer.SetCommentBlock2(V);
    else if (N == "stringquotes") Lexer.QuoteChars = V;
    else if (N == "hexsequence") Lexer.HexPrefix = V;
    else if (N == "specstrchar") { if (V == "1") Lexer.SpecialStringChar = true; }
    else if (N == "declarevars") { if (V == "0") DeclareVars = false; }
    else if (N == "skipeol") { if (V == "0") Lexer.SkipLineEnds = false; }
    else if (N == "skipchar") Lexer.SkipChar = V;
    else if (N == "casesensitive") { if (V == "1") Lexer.CaseSensitive = true; }
  }
  if (Program && Program->ExtendedIdentifiers)
    for (int C = 128; C < 256; ++C) Lexer.IdentChars.set(size_t(C));
}

std::string TscILParser::PosTextAfterBlanks(int P) {
  int Keep = Lexer.Position, KeepStart = Lexer.TokenStart;
  Lexer.SetPosition(P);
  Lexer.SkipBlanks();
  std::string R = Lexer.PositionText();
  Lexer.Position = Keep;
  Lexer.TokenStart = KeepStart;
  return R;
}

namespace {
// Limits the parser applies as it reads, so that a text past them is refused at that point
// instead of being read whole first: the nesting of grammar elements (deeply nested source text
// would exhaust the stack) and the operators of one expression.
class ELimitError : public Exception {
public:
  using Exception::Exception;
};
constexpr int kMaxNesting = 1000;
struct TNesting {
  int& Depth;
  explicit TNesting(int& D) : Depth(D) {
    if (++Depth > kMaxNesting) {
      --Depth;
      throw ELimitError("Program nested too deeply");
    }
  }
  ~TNesting() { --Depth; }
};
}  // namespace

void TscILParser::OpenNode(const std::string& N) {
  if (N != "expr") {
    FOpenNodes.push_back({false, false, 0, 0});
  } else if (!FOpenNodes.empty() && FOpenNodes.back().Expr) {
    const size_t C = FOpenNodes.back().Counter;
    FOpenNodes.push_back({true, false, C, FOperators[C]});
  } else {
    FOperators.push_back(0);
    FOpenNodes.push_back({true, true, FOperators.size() - 1, 0});
  }
}

void TscILParser::CloseNode(bool Matched) {
  const TOpenNode Node = FOpenNodes.back();
  FOpenNodes.pop_back();
  if (Node.OwnCounter) FOperators.pop_back();
  // A failed node's lines are deleted, its operators with them.
  else if (Node.Expr && !Matched) FOperators[Node.Counter] = Node.CountBefore;
}

void TscILParser::CountOperator() {
  if (FOpenNodes.empty() || !FOpenNodes.back().Expr) return;
  if (++FOperators[FOpenNodes.back().Counter] > kScMaxExprOperators) throw ELimitError(SExprTooComplex);
}

bool TscILParser::Parse(std::string Source) {
  Lexer.SetSource(std::move(Source));
  std::string_view Text(Lexer.Source().data(), size_t(Lexer.TextLength));
  ProgramTree.Clear();
  FErrorText.clear();
  FErrorPos.clear();
  FErrorAt = 0;
  FTermError = false;
  int Start = 1;
  if (Lexer.ReadChar() == "#") {
    bool SaveSkip = Lexer.AutoSkip;
    std::string Word = Lexer.ReadIdent();
    Lexer.AutoSkip = SaveSkip;
    if (SameText(Word, "language")) {
      size_t From = size_t(Lexer.Position - 1);
      size_t CR = Text.find('\r', From);
      size_t LF = Text.find('\n', From);
      size_t End = std::min(CR, LF);
      std::string Name =
          Trim(std::string(Text.substr(From, End == std::string::npos ? std::string::npos : End - From)));
      SelectLanguage(Name);
      Lexer.SetSource(std::string(Text));
      Text = std::string_view(Lexer.Source().data(), size_t(Lexer.TextLength));
      if (End == std::string::npos) Start = int(Text.size()) + 1;
      else if (CR != std::string::npos && CR == End) Start = int(CR) + 3;  // after CR LF
      else Start = int(End) + 2;
    }
  }
  Lexer.SetPosition(Start);
  ProgramTree.Lines = Lexer.LineStarts();
  // Room for as many elements as the text has characters, and four times its size of attribute
  // texts, taken up front: a long text's tree is then not copied as it grows (the old copy and
  // the new one held at once), and the room no element takes is never touched.
  ProgramTree.Elements.reserve(Text.size() + 64);
  ProgramTree.Texts.reserve(4 * Text.size() + 64);
  TscXMLItem* Top = GrammarRoot ? GrammarRoot->FindChild("program") : nullptr;
  if (!Top) throw Exception(SInvalidLanguage);
  bool Ok = false;
  FDepth = 0;
  FOpenNodes.clear();
  FOperators.clear();
  try {
    Ok = Interpret(Top);
  } catch (const ELimitError& E) {
    ProgramTree.Clear();
    FErrorText = E.Message();
    FErrorPos = Lexer.PositionText();
    FErrorAt = 0;
    if (Program) {
      Program->ErrorText = FErrorText;
      Program->ErrorPosition = FErrorPos;
    }
    return false;
  }
  // A program rule that ends in a full stop (PasScript's "end.") leaves what follows unread.
  TscXMLItem* Last = Top->Count() ? Top->Items(Top->Count() - 1) : nullptr;
  bool TailIgnored = Last && LowerCase(Last->Name) == "char" && Last->Prop("text") == ".";
  if (Ok && FErrorText.empty() && !TailIgnored) {
    // Text the program rule did not take, other than blanks, line ends and comments, is
    // an error where it starts: a stray line must not end the program in silence.
    Lexer.UnclosedCommentAt = 0;
    int Before = -1;
    while (Lexer.Position != Before) {
      Before = Lexer.Position;
      Lexer.SkipBlanks();
      while (Lexer.Position <= Lexer.TextLength &&
             (Text[size_t(Lexer.Position - 1)] == '\r' || Text[size_t(Lexer.Position - 1)] == '\n'))
        Lexer.SetPosition(Lexer.Position + 1);
    }
    if (Lexer.UnclosedCommentAt) Lexer.SetPosition(Lexer.UnclosedCommentAt);
    if (Lexer.Position <= Lexer.TextLength) {
      Ok = false;
      FErrorText = "Statement expected";
      if (TscXMLItem* Errors = GrammarRoot->FindChild("errors"))
        if (TscXMLItem* E3 = Errors->FindChild("err3"); E3 && !E3->Prop("text").empty()) FErrorText = E3->Prop("text");
      FErrorPos = Lexer.PositionText();
      FErrorAt = 0;
    }
  }
  bool Result = false;
  if (Ok && FErrorText.empty()) {
    if (TscXMLItem* Types = GrammarRoot->FindChild("types")) ProgramTree.AppendItem(Types);
    // The tree is held while the program it makes grows: the room it kept to grow itself goes
    // back (without a copy of the tree).
    ProgramTree.ReleaseSpare();
    Result = true;
  } else {
    ProgramTree.Clear();
  }
  if (!Result && FErrorText.empty() && Program) {
    // The top rule failed without a message of its own: report where it stopped.
    FErrorPos = PosTextAfterBlanks(Lexer.Position);
    FErrorAt = 0;
  }
  if (Program) {
    Program->ErrorText = FErrorText;
    Program->ErrorPosition = FErrorText.empty() ? std::string() : ErrorPosText();
  }
  return Result;
}

std::string TscILParser::ErrorPosText() const { return FErrorAt ? Lexer.PositionTextAt(FErrorAt) : FErrorPos; }

void TscILParser::RecordError(TscXMLItem* E, int P0) {
  const TscGrammar::TElement& G = Grammar->Elements[size_t(E->Data)];
  if (G.ErrText.empty() || !FErrorText.empty()) return;
  FErrorText = G.ErrText;
  Lexer.SetPosition(P0);
  Lexer.SkipBlanks();
  // Most errors recorded are dropped again (a loop that read past them): the position becomes
  // text only when asked for.
  FErrorAt = Lexer.Position;
  FErrorPos.clear();
  FTermError = G.Term;
}

void TscILParser::WrapLines(const std::string& N, int P0, size_t L0) {
  const int Keep = Lexer.Position, KeepStart = Lexer.TokenStart;
  Lexer.SetPosition(P0);
  Lexer.SkipBlanks();
  const uint32_t Pos = uint32_t(Lexer.Position);
  Lexer.Position = Keep;
  Lexer.TokenStart = KeepStart;
  ProgramTree.Wrap(L0, N, std::string(), Pos, N == "expr" ? uint32_t(Keep) : 0);
}

void TscILParser::FinishRuleNode(const std::string& N, bool Matched, int P0, size_t L0, size_t T0) {
  if (N.empty()) return;
  if (N == "uses") {
    // Every element since L0 is a file leaf; the units go in from the last listed to the first.
    std::vector<std::string> Files;
    for (size_t I = L0; I < ProgramTree.Elements.size(); ++I) {
      std::string Name = ProgramTree.Prop(I, "text");
      if (Name.size() >= 2 && Name.front() == '\'' && Name.back() == '\'') Name = Name.substr(1, Name.size() - 2);
      Files.push_back(Name);
    }
    ProgramTree.Truncate(L0, T0);
    size_t InsertAt = L0;
    for (auto It = Files.rbegin(); It != Files.rend(); ++It) IncludeUnit(*It, InsertAt);
    return;
  }
  if (Matched) WrapLines(N, P0, L0);
  else ProgramTree.Truncate(L0, T0);
}

void TscILParser::IncludeUnit(const std::string& Name, size_t& InsertAt) {
  for (const std::string& U : UnitList)
    if (SameText(U, Name)) return;
  UnitList.push_back(Name);
  std::string Text;
  if (Program && Program->OnGetUnit) {
    Program->OnGetUnit(Program, Name, Text);
  } else {
    std::vector<std::string> Folders = Program ? Program->UnitFolders : std::vector<std::string>{""};
    if (Folders.empty()) Folders.push_back("");
    std::string Path;
    bool Found = false;
    for (const std::string& F : Folders) {
      Path = F.empty() || F.back() == '/' ? F + Name : F + "/" + Name;
      // A unit is one text of the engine: a regular file no larger than the largest text.
      if (!ReadRegularFile(Path, ScMaxTextBytes, Text)) {
        Found = true;
        break;
      }
    }
    if (!Found) throw EFOpenError("Cannot open file \"" + Path + "\". No such file or directory");
  }
  if (Text.empty()) return;
  TscILParser Nested(Program);
  Nested.UnitName = Name;
  Nested.SelectLanguage(LanguageName);
  Nested.UnitList = UnitList;
  std::string SaveText = Program ? Program->ErrorText : std::string();
  std::string SavePos = Program ? Program->ErrorPosition : std::string();
  if (Nested.Parse(Text)) {
    UnitList = Nested.UnitList;
    // The unit's program element inside a uses element naming it.
    TscProgramTree Unit;
    Unit.InsertWrapped(0, "program", std::string(), Nested.ProgramTree);
    InsertAt += ProgramTree.InsertWrapped(InsertAt, "uses", "unit=\"" + ScXmlEscape(Name) + "\"", Unit);
    if (Program) {
      Program->ErrorText = SaveText;
      Program->ErrorPosition = SavePos;
    }
  } else {
    if (FErrorText.empty()) {
      FErrorText = Nested.FErrorText.empty() ? std::string(SInvalidLanguage) : Nested.FErrorText;
      FErrorPos = Nested.ErrorPosText();
      FErrorAt = 0;
    }
    if (Program && Program->ErrorUnitName.empty()) Program->ErrorUnitName = Name;
  }
}

bool TscILParser::InterpretChildren(TscXMLItem* E) {
  for (int I = 0; I < E->Count(); ++I)
    if (!Interpret(E->Items(I))) return false;
  return true;
}

// An element is read by the handler of its kind; a rule, a token, an end of line, a sequence and
// a reference then end alike (Conclude), the switch, the loop and the optional part on their own.
bool TscILParser::Interpret(TscXMLItem* E) {
  using TOp = TscGrammar::TOp;
  TNesting Nest(FDepth);
  const int P0 = Lexer.Position;
  const size_t L0 = ProgramTree.Elements.size(), T0 = ProgramTree.Texts.size();
  const TscGrammar::TElement& G = Grammar->Elements[size_t(E->Data)];
  switch (G.Op) {
    case TOp::Rule:
      return Conclude(E, G, InterpretRule(E, G.Node), std::string(), true, P0, L0, T0);
    case TOp::Sequence:
      return Conclude(E, G, InterpretChildren(E), std::string(), true, P0, L0, T0);
    case TOp::LineEnd:
      return Conclude(E, G, Lexer.ReadLineEnds(), std::string(), false, P0, L0, T0);
    case TOp::Switch:
    case TOp::OptionalSwitch:
      return InterpretSwitch(E, G, P0);
    case TOp::Loop:
    case TOp::OptionalLoop:
      return InterpretLoop(E, G, P0);
    case TOp::Optional:
      return InterpretOptional(E, P0);
    case TOp::Reference: {
      if (!G.Definition) throw Exception(SInvalidLanguage);
      const bool Matched = Interpret(G.Definition);
      return Conclude(E, G, Matched, std::string(), false, P0, L0, T0);
    }
    default: {
      // A character or keyword of a fixed text whose own text goes nowhere is compared in place.
      if (!G.Text.empty() && (G.Add.empty() || G.HasAddText) && (G.Op == TOp::Char || G.Op == TOp::Keyword))
        return Conclude(E, G, ReadFixedToken(G), std::string(), false, P0, L0, T0);
      std::string Token = ReadToken(G);
      return Conclude(E, G, TokenMatches(G, Token), Token, false, P0, L0, T0);
    }
  }
}

// The rule's children, under its node when it names one.
bool TscILParser::InterpretRule(TscXMLItem* E, const std::string& Node) {
  if (Node.empty()) return InterpretChildren(E);
  OpenNode(Node);
  const bool Matched = InterpretChildren(E);
  CloseNode(Matched);
  return Matched;
}

std::string TscILParser::ReadToken(const TscGrammar::TElement& G) {
  using TOp = TscGrammar::TOp;
  switch (G.Op) {
    case TOp::Char:
      if (!G.NoSkip) Lexer.SkipBlanks();
      return Lexer.ReadChar();
    case TOp::Keyword:
      return Lexer.ReadWord();
    case TOp::Ident:
      return Lexer.ReadIdent();
    case TOp::Number:
      return Lexer.ReadNumber();
    case TOp::String:
      return Lexer.ReadString();
    default:
      return ReadFormatText();
  }
}

bool TscILParser::ReadFixedToken(const TscGrammar::TElement& G) {
  if (G.Op == TscGrammar::TOp::Char) {
    if (!G.NoSkip) Lexer.SkipBlanks();
    // As ReadChar: one punctuation character, whose letter case nothing changes.
    if (Lexer.Position > Lexer.TextLength) return false;
    const unsigned char C = static_cast<unsigned char>(Lexer.Source()[size_t(Lexer.Position - 1)]);
    if (!((C >= 33 && C <= 47) || (C >= 58 && C <= 64) || (C >= 91 && C <= 96) || (C >= 123 && C <= 126))) return false;
    ++Lexer.Position;
    return G.Text.size() == 1 && static_cast<unsigned char>(G.Text[0]) == C;
  }
  const std::string_view Word = Lexer.ReadWordView();
  if (Word.size() != G.Text.size() || Word.empty()) return false;
  for (size_t I = 0; I < Word.size(); ++I) {
    const char A = Lexer.CaseSensitive || Word[I] < 'A' || Word[I] > 'Z' ? Word[I] : char(Word[I] + 32);
    if (A != G.Text[I]) return false;
  }
  return true;
}

// A bracketed text, read as the call Get('<text>').
std::string TscILParser::ReadFormatText() {
  std::string Token = Lexer.ReadBracketText();
  const uint32_t P = uint32_t(Lexer.Position);
  const size_t D = ProgramTree.Open("dsgn", std::string(), P);
  ProgramTree.TextLeaf("node", "Get", P);
  const size_t X = ProgramTree.Open("expr", std::string(), P);
  ProgramTree.TextLeaf("string", ScXmlEscape("'" + Token + "'"), P);
  ProgramTree.Close(X);
  ProgramTree.Close(D);
  return Token;
}

// A token matches when there is one and, for an element with a text, when it is that text.
bool TscILParser::TokenMatches(const TscGrammar::TElement& G, const std::string& Token) const {
  if (Token.empty()) return false;
  if (G.Text.empty()) return true;
  return Lexer.CaseSensitive ? Token == G.Text : LowerCase(Token) == G.Text;
}

// The first child that matches; an optional switch without one matches nothing, in place.
bool TscILParser::InterpretSwitch(TscXMLItem* E, const TscGrammar::TElement& G, int P0) {
  bool Matched = false;
  int PeekedAt = 0, Next = -1;
  for (int I = 0; I < E->Count() && !Matched; ++I) {
    TscXMLItem* Child = E->Items(I);
    const TscGrammar::TElement& CG = Grammar->Elements[size_t(Child->Data)];
    // A child that cannot begin with what follows would fail without a trace: it is passed by
    // (unless trying it would reach the nesting limit).
    if (CG.Foreseen && FDepth + CG.FailDepth <= kMaxNesting) {
      if (PeekedAt != Lexer.Position) {
        PeekedAt = Lexer.Position;
        const int KeepStart = Lexer.TokenStart;
        Lexer.SkipBlanks();
        Next = Lexer.Position <= Lexer.TextLength
                   ? static_cast<unsigned char>(Lexer.Source()[size_t(Lexer.Position - 1)])
                   : -1;
        Lexer.Position = PeekedAt;
        Lexer.TokenStart = KeepStart;
      }
      if (!MayBeginAt(CG, Next)) {
        Lexer.SetPosition(Lexer.Position);
        continue;
      }
    }
    Matched = Interpret(Child);
  }
  if (!Matched && G.Op == TscGrammar::TOp::OptionalSwitch) {
    Lexer.SetPosition(P0);
    return true;
  }
  if (!Matched) Refuse(E, P0);
  return Matched;
}

bool TscILParser::MayBeginAt(const TscGrammar::TElement& G, int C) const {
  if (C < 0) return false;
  const bool Digit = C >= '0' && C <= '9';
  const char Quote = Lexer.QuoteChars.empty() ? '\'' : Lexer.QuoteChars[0];
  return G.First.test(size_t(C)) || (G.Word && !Digit && Lexer.IdentChars.test(size_t(C))) ||
         (G.Number && (Digit || (!Lexer.HexPrefix.empty() && C == static_cast<unsigned char>(Lexer.HexPrefix[0])))) ||
         (G.String && (C == static_cast<unsigned char>(Quote) || C == '#'));
}

// The children again and again, each pass after the separator (the element's text) when it has
// one, until a pass fails or reads nothing. Two passes or more match up to the end of the last
// whole pass; a single failing pass fails a loop where it stopped and matches nothing of an
// optional loop.
bool TscILParser::InterpretLoop(TscXMLItem* E, const TscGrammar::TElement& G, int P0) {
  int Passes = 0;
  int Q = P0;
  bool AllOk = true;
  for (;;) {
    ++Passes;
    int R = Lexer.Position;
    AllOk = InterpretChildren(E);
    Q = Lexer.Position;
    bool SepStop = false;
    if (AllOk && !G.Text.empty()) {
      Lexer.SkipBlanks();
      if (Lexer.ReadChar() != G.Text) {
        Lexer.SetPosition(Q);
        SepStop = true;
      }
    }
    if (!AllOk || Lexer.Position == R || SepStop) break;
  }
  if (Passes > 1) {
    if (G.SkipErr || FTermError) {
      FErrorText.clear();
      FErrorPos.clear();
      FErrorAt = 0;
      FTermError = false;
    }
    Lexer.SetPosition(Q);
    return true;
  }
  if (G.Op == TscGrammar::TOp::Loop) return AllOk;  // a failed pass stays where it stopped
  if (!AllOk) Lexer.SetPosition(P0);
  return true;
}

// The children as far as they match; the part that failed is not read.
bool TscILParser::InterpretOptional(TscXMLItem* E, int P0) {
  for (int I = 0; I < E->Count(); ++I)
    if (!Interpret(E->Items(I))) {
      Lexer.SetPosition(P0);
      break;
    }
  return true;
}

// A matched element wraps what it read in its node, adds its text, and its children must match
// too (unless its handler read them); an element that does not match records its error and
// gives back what it read.
bool TscILParser::Conclude(TscXMLItem* E, const TscGrammar::TElement& G, bool Matched, const std::string& Token,
                           bool ChildrenDone, int P0, size_t L0, size_t T0) {
  if (Matched) {
    if (!G.IsRule && !G.Node.empty()) WrapLines(G.Node, P0, L0);
    if (!G.Add.empty()) {
      if (G.Add == "op") CountOperator();
      const std::string& Text = G.HasAddText ? G.AddText : Token;
      ProgramTree.TextLeaf(G.Add, ScXmlEscape(Text), uint32_t(Lexer.Position));
    }
    if (!ChildrenDone && !InterpretChildren(E)) Matched = false;
  }
  if (!Matched) Refuse(E, P0);
  if (G.IsRule) FinishRuleNode(G.Node, Matched, P0, L0, T0);
  return Matched;
}

void TscILParser::Refuse(TscXMLItem* E, int P0) {
  RecordError(E, P0);
  Lexer.SetPosition(P0);
}
