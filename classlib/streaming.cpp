/*
 * Turns component trees into layout text and back. Reading runs a lexer over the text, creates the
 * named classes, sets their properties through the registered property records, and puts off
 * references to other components and field bindings until the whole tree exists. Writing walks the
 * same records and prints what the reader's grammar accepts, leaving out values that need no
 * storing. Properties without a record pass through the binary filer in both directions. Shared
 * tables hold the layouts, the string-list accessors and the handler names noted while reading,
 * which the writer needs to print events. The class registrations at the end supply the records.
 */
#include "classlib/streaming.h"

#include <cstring>
#include <mutex>
#include <set>

#include "classlib/comctrls.h"
#include "classlib/controls.h"
#include "classlib/extctrls.h"
#include "classlib/filer.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/timers.h"

// ---- bindings and layout store ----
const std::vector<std::any>* TLayoutBindings::FindHandler(const std::string& Name) const {
  // Keys are held in upper case, so the lookup ignores the case used in the layout. The result
  // points into the map and is null for an unknown name. One name can carry several callables,
  // which ReadValue tries in turn.
  auto it = FHandlers.find(UpperCase(Name));
  return it == FHandlers.end() ? nullptr : &it->second;
}

namespace {
std::mutex g_stringsLock;
// Several classes may register the same property name, so a name maps to a list of accessors, kept
// in the order of registration.
std::map<std::string, std::vector<TStringsAccessor>> g_stringsProps;  // by upper-case name
}  // namespace

void RegisterStringsProperty(const std::string& PropName, TStringsAccessor Get) {
  std::lock_guard<std::mutex> g(g_stringsLock);
  // Appends without looking for duplicates: a second registration of the same accessor gives a
  // second entry. Callers that may run repeatedly guard themselves, as RegisterLayoutClasses does
  // with its once flag.
  g_stringsProps[UpperCase(PropName)].push_back(std::move(Get));
}

// Finds the string list behind a property whose plain value is a string. An accessor answers null
// when the object is not one it handles, and the first one that answers with a list wins. Null as
// the final result tells the reader and the writer to treat the property as an ordinary string.
TStrings* StringsPropertyList(TObject* Instance, const std::string& PropName) {
  if (!Instance) return nullptr;
  std::vector<TStringsAccessor> candidates;
  {
    std::lock_guard<std::mutex> g(g_stringsLock);
    auto it = g_stringsProps.find(UpperCase(PropName));
    if (it == g_stringsProps.end()) return nullptr;
    // The accessors are copied so that they run after the lock is released. The mutex is not
    // recursive, so an accessor that registered or looked up another property while it was held
    // would block on itself.
    candidates = it->second;
  }
  for (auto& get : candidates)
    if (TStrings* l = get(Instance)) return l;
  return nullptr;
}

namespace {
// A layout may name any standard or common control (grids included) without its caller
// registering them first.
void RegisterLayoutClasses() {
  RegisterCommonControls();
  static std::once_flag once;
  // Registers the tab list once per process, since RegisterStringsProperty would otherwise add
  // another entry on each read or write of a layout.
  std::call_once(once, [] { RegisterStringsProperty<TTabControl>("Tabs", &TTabControl::Tabs); });
}

std::mutex g_layoutLock;
std::map<std::string, std::string> g_layouts;
// Asked for layouts that were not registered; an empty function means there is no provider.
std::function<std::optional<std::string>(const std::string&)> g_provider;
// For each root, the handler name bound to an object's event, keyed by the object and the
// upper-case event name. A std::function cannot tell which name it was bound under, so the name is
// kept here for the writer.
std::map<TComponent*, std::map<std::pair<TObject*, std::string>, std::string>> g_handlerNames;
}  // namespace

void RegisterLayout(const std::string& Name, const std::string& Text) {
  std::lock_guard<std::mutex> g(g_layoutLock);
  // A later registration under the same name, in whatever case, replaces the earlier text.
  g_layouts[UpperCase(Name)] = Text;
}
void SetLayoutProvider(std::function<std::optional<std::string>(const std::string&)> Provider) {
  std::lock_guard<std::mutex> g(g_layoutLock);
  g_provider = std::move(Provider);
}
// A registered layout takes precedence over the provider. The provider gets the name as the caller
// spelled it, not in upper case, and its own nullopt is passed on as "not found".
std::optional<std::string> FindLayout(const std::string& Name) {
  std::function<std::optional<std::string>(const std::string&)> provider;
  {
    std::lock_guard<std::mutex> g(g_layoutLock);
    auto it = g_layouts.find(UpperCase(Name));
    if (it != g_layouts.end()) return it->second;
    // Copied under the lock and called after it is released, so a provider may itself call
    // RegisterLayout or FindLayout.
    provider = g_provider;
  }
  if (provider) return provider(Name);
  return std::nullopt;
}

// Gives an empty string when the root or the event has no recorded name; WriteProperties then
// leaves the event out. It uses find rather than operator[], so asking does not create entries.
std::string BoundHandlerName(TComponent* Root, TObject* Instance, const std::string& EventName) {
  auto r = g_handlerNames.find(Root);
  if (r == g_handlerNames.end()) return "";
  auto it = r->second.find({Instance, UpperCase(EventName)});
  return it == r->second.end() ? "" : it->second;
}
void SetBoundHandlerName(TComponent* Root, TObject* Instance, const std::string& EventName, const std::string& Handler) {
  g_handlerNames[Root][{Instance, UpperCase(EventName)}] = Handler;
}

// ---- reader ----
namespace {
enum class TTok { End, Ident, String, Number, Binary, Punct };
struct TToken {
  TTok Kind = TTok::End;
  std::string Text;
  // The line on which the token starts, which can differ from the lexer's own line once a binary
  // block spanning several lines has been read.
  int Line = 1;
};

// Holds one current token in Cur, and the constructor already reads the first, so a malformed
// start throws while the lexer is being built. Code that consumes a token calls Next and so leaves
// Cur on the one after it; at the end of the text Cur stays End however often Next is called.
class TLexer {
 public:
  explicit TLexer(const std::string& s) : S(s) { Next(); }
  TToken Cur;
  void Next() {
    SkipSpace();
    // Resetting first makes End the result when nothing is left, because the return below sets no
    // kind.
    Cur = TToken{};
    Cur.Line = Line;
    if (P >= S.size()) return;
    char c = S[P];
    if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = P;
      while (P < S.size() && (isalnum(static_cast<unsigned char>(S[P])) || S[P] == '_')) ++P;
      Cur.Kind = TTok::Ident;
      Cur.Text = S.substr(b, P - b);
      return;
    }
    if (isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '$') {
      size_t b = P;
      ++P;
      if (c == '$') {
        while (P < S.size() && isxdigit(static_cast<unsigned char>(S[P]))) ++P;
      } else {
        // Takes letters and digits greedily, so "12ab" becomes one token that the number
        // conversion later refuses as a whole, instead of 12 followed by an identifier. A sign
        // inside the number is taken just after an e or E: "1e+20" is one token, while "1+2"
        // splits into "1" and "+2".
        while (P < S.size() && (isalnum(static_cast<unsigned char>(S[P])) || S[P] == '.' ||
                                ((S[P] == '-' || S[P] == '+') && (S[P - 1] == 'e' || S[P - 1] == 'E'))))
          ++P;
      }
      Cur.Kind = TTok::Number;
      Cur.Text = S.substr(b, P - b);
      return;
    }
    if (c == '"') {
      ++P;
      std::string out;
      for (;;) {
        // A string must close on the line where it opened; a line break inside it is written as
        // \n. A missing quote is therefore reported near its place and does not swallow the rest
        // of the layout.
        if (P >= S.size() || S[P] == '\n') Fail("unterminated string");
        char d = S[P++];
        if (d == '"') break;
        if (d == '\\') {
          if (P >= S.size()) Fail("unterminated string");
          char e = S[P++];
          switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'x': {
              // Exactly two hex digits are needed, so "\x414" gives the character 41 hex followed
              // by a plain 4.
              if (P + 2 > S.size() || !isxdigit(static_cast<unsigned char>(S[P])) ||
                  !isxdigit(static_cast<unsigned char>(S[P + 1])))
                Fail("bad \\x escape");
              out += char(std::stoi(S.substr(P, 2), nullptr, 16));
              P += 2;
              break;
            }
            default: Fail(std::string("unknown escape \\") + e);
          }
        } else {
          out += d;
        }
      }
      Cur.Kind = TTok::String;
      Cur.Text = out;
      return;
    }
    if (c == '#') {
      ++P;
      std::string out;
      // The high half of the byte being read, or -1 between bytes. "#4A 4b#" stores 4, combines it
      // with 10 into 74, then does the same for 4 and 11. A value still held at the closing #
      // means an odd number of digits.
      int nib = -1;
      for (;;) {
        if (P >= S.size()) Fail("unterminated binary data");
        char d = S[P++];
        if (d == '#') break;
        // Line breaks are allowed here, since HexBlock wraps long data, and have to be counted to
        // keep later line numbers right.
        if (d == '\n') ++Line;
        if (isspace(static_cast<unsigned char>(d))) continue;
        if (!isxdigit(static_cast<unsigned char>(d))) Fail("bad character in binary data");
        int v = isdigit(static_cast<unsigned char>(d)) ? d - '0' : (tolower(d) - 'a' + 10);
        if (nib < 0) nib = v;
        else {
          out += char(nib * 16 + v);
          nib = -1;
        }
      }
      if (nib >= 0) Fail("odd number of hex digits in binary data");
      Cur.Kind = TTok::Binary;
      Cur.Text = out;
      return;
    }
    if (strchr(":{}=[](),@.", c)) {
      ++P;
      Cur.Kind = TTok::Punct;
      Cur.Text = std::string(1, c);
      return;
    }
    Fail(std::string("unexpected character '") + c + "'");
  }
  bool Is(const char* punct) const { return Cur.Kind == TTok::Punct && Cur.Text == punct; }
  void Expect(const char* punct) {
    if (!Is(punct)) Fail(std::string("'") + punct + "' expected");
    Next();
  }
  std::string Ident() {
    if (Cur.Kind != TTok::Ident) Fail("identifier expected");
    std::string t = Cur.Text;
    Next();
    return t;
  }
  // Reports the line the scan has reached. The message begins with "Layout line", and ReadProperty
  // looks for that beginning so as not to add a second line number.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EReadError("Layout line " + std::to_string(Line) + ": " + what);
  }
  // Components, collections and value lists open inside one another at most MaxLayoutNesting
  // deep; the reader descends once per level, so a deeper text is refused before the stack runs out.
  int Depth = 0;
  // Looks one token ahead without consuming.
  TToken Peek() {
    // Position, line and current token are put back after the extra Next, so the caller sees no
    // change. ReadBody relies on this to tell "Name : Class" from "Name = value" before it
    // consumes the name.
    size_t p = P;
    int line = Line;
    TToken cur = Cur;
    Next();
    TToken next = Cur;
    P = p;
    Line = line;
    Cur = cur;
    return next;
  }

 private:
  void SkipSpace() {
    for (;;) {
      while (P < S.size() && isspace(static_cast<unsigned char>(S[P]))) {
        if (S[P] == '\n') ++Line;
        ++P;
      }
      if (P + 1 < S.size() && S[P] == '/' && S[P + 1] == '/') {
        while (P < S.size() && S[P] != '\n') ++P;
        // Goes round again because more space or another comment may follow. The comment's line
        // break has been left in place, so the space loop counts it.
        continue;
      }
      break;
    }
  }
  // A reference to the caller's text, which has to outlive the lexer.
  const std::string& S;
  size_t P = 0;
  int Line = 1;
};

// One level of nesting while it is open; refused past MaxLayoutNesting.
class TNesting {
public:
  explicit TNesting(TLexer& L) : Lex(L) {
    if (++Lex.Depth > MaxLayoutNesting) {
      // Undone by hand because a destructor does not run for an object whose constructor throws.
      // Without it the depth would stay one too high.
      --Lex.Depth;
      Lex.Fail("nested more than " + std::to_string(MaxLayoutNesting) + " levels deep");
    }
  }
  ~TNesting() { --Lex.Depth; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

private:
  TLexer& Lex;
};

// ---- defined properties: filer values as layout text ----
// One value of the layout text, converted into the filer's binary value form.
void TextToValue(TLexer& Lex, TWriter& W) {
  // A copy, since Next overwrites Cur before the text is used.
  TToken t = Lex.Cur;
  switch (t.Kind) {
    case TTok::String: Lex.Next(); W.WriteString(t.Text); return;
    case TTok::Binary: Lex.Next(); W.WriteBinary(t.Text.data(), int32_t(t.Text.size())); return;
    case TTok::Ident: Lex.Next(); W.WriteIdent(t.Text); return;
    case TTok::Number: {
      Lex.Next();
      // The $ is tested first because E is also a hex digit: "$1E" is the integer 30, while "1E2"
      // is the real number 100.
      bool real = t.Text[0] != '$' && t.Text.find_first_of(".eE") != std::string::npos;
      try {
        size_t used = 0;
        if (real) {
          double d = std::stod(t.Text, &used);
          if (used != t.Text.size()) throw std::invalid_argument("");
          W.WriteFloat(d);
        } else {
          bool hex = t.Text[0] == '$';
          // Hex goes through the unsigned conversion so that all 64 bits can be given:
          // $FFFFFFFFFFFFFFFF becomes -1. A decimal number has to fit the signed range, and one
          // that does not ends as a bad number.
          int64_t v = hex ? int64_t(std::stoull(t.Text.substr(1), &used, 16)) : std::stoll(t.Text, &used, 10);
          // The whole token must have been converted. For "$1F" two digits are used and one is
          // added for the $, which makes the token's 3 characters; for "12ab" the 2 used fall
          // short of 4.
          if (used + (hex ? 1 : 0) != t.Text.size()) throw std::invalid_argument("");
          W.WriteInteger(v);
        }
      } catch (const std::exception&) {
        Lex.Fail("bad number " + t.Text);
      }
      return;
    }
    default: break;
  }
  if (Lex.Is("[")) {
    Lex.Next();
    std::vector<std::string> members;
    while (!Lex.Is("]")) {
      if (!members.empty()) Lex.Expect(",");
      members.push_back(Lex.Ident());
    }
    Lex.Next();
    W.WriteSet(members);
    return;
  }
  if (!Lex.Is("(")) Lex.Fail("value expected");
  // Covers lists and collections alike, as both can come back to TextToValue for their elements.
  // The level closes when the function returns or throws.
  TNesting Level(Lex);
  Lex.Next();
  // The first token inside the parenthesis decides the form, so "( )" with nothing in it is
  // written as a list.
  if (Lex.Is("{")) {  // a collection: ( { Name = value ... } ... )
    W.WriteValue(TValueType::vaCollection);
    while (!Lex.Is(")")) {
      Lex.Expect("{");
      W.WriteListBegin();
      while (!Lex.Is("}")) {
        std::string name = Lex.Ident();
        while (Lex.Is(".")) {
          Lex.Next();
          // A dotted name stays one property name in the filer, joined again from its separate
          // tokens.
          name += "." + Lex.Ident();
        }
        Lex.Expect("=");
        W.WritePropName(name);
        TextToValue(Lex, W);
      }
      Lex.Next();
      W.WriteListEnd();
    }
  } else {
    W.WriteListBegin();
    while (!Lex.Is(")")) {
      // At the end of the text, names the missing parenthesis instead of letting the nested call
      // complain about a missing value.
      if (Lex.Cur.Kind == TTok::End) Lex.Fail("')' expected");
      TextToValue(Lex, W);
    }
  }
  Lex.Next();
  // Closes the list or the collection opened above; the two forms share the same end mark.
  W.WriteListEnd();
}

const char* kHexDigits = "0123456789ABCDEF";

// #hex#, 32 bytes a line
std::string HexBlock(const std::string& Bytes) {
  std::string out = "#";
  for (size_t i = 0; i < Bytes.size(); ++i) {
    // A break before bytes 32, 64 and so on, never before the first. The lexer skips white space
    // inside the block, so the breaks do not change the data.
    if (i && i % 32 == 0) out += "\n";
    out += kHexDigits[static_cast<unsigned char>(Bytes[i]) >> 4];
    out += kHexDigits[static_cast<unsigned char>(Bytes[i]) & 15];
  }
  return out + "#";
}

std::string Quote(const std::string& s);

std::string RealText(double D) {
  char buf[64];
  // Seventeen significant digits are enough for a double to read back as the same value, at the
  // price of texts such as 0.10000000000000001 for 0.1.
  snprintf(buf, sizeof buf, "%.17g", D);
  std::string text = buf;
  // A whole number would read back as an integer, so 5 is written as 5.0. Texts with an exponent
  // already count as real, and the n in the set leaves "nan" and "inf" without a suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// One filer value as layout text; lists and collections take several lines at Indent.
std::string ValueToText(TReader& R, int Indent) {
  // Looks at the type of the next value without consuming it, then reads it with the matching
  // call. Exactly one value is taken, so WriteDefined finds the next property name straight after
  // it.
  switch (R.NextValue()) {
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64: return std::to_string(R.ReadInt64());
    case TValueType::vaSingle:
    case TValueType::vaDouble:
    case TValueType::vaExtended:
    case TValueType::vaCurrency:
    case TValueType::vaDate: return RealText(R.ReadFloat());
    case TValueType::vaIdent:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil: return R.ReadIdent();
    case TValueType::vaBinary: return HexBlock(R.ReadBinary());
    case TValueType::vaSet: {
      std::string out = "[";
      // The size test tells whether a member has been written: the text holds just the opening
      // bracket until then.
      for (const std::string& m : R.ReadSet()) out += (out.size() > 1 ? ", " : "") + m;
      return out + "]";
    }
    case TValueType::vaList: {
      R.ReadListBegin();
      std::vector<std::string> items;
      size_t width = 0;
      bool multiLine = false;
      while (!R.EndOfList()) {
        items.push_back(ValueToText(R, Indent + 2));
        width += items.back().size() + 1;
        if (items.back().find('\n') != std::string::npos) multiLine = true;
      }
      R.ReadListEnd();
      // Counts one space per item plus the indent, but not the property's name. The numbers 10 and
      // 20 at indent 2 give 3 + 3 + 2 = 8, so the result is "( 10 20 )". An item that itself spans
      // lines forces the long form.
      if (!multiLine && width + size_t(Indent) <= 80) {
        std::string out = "(";
        for (const std::string& i : items) out += " " + i;
        return out + " )";
      }
      std::string out = "(\n";
      for (const std::string& i : items) out += std::string(size_t(Indent + 2), ' ') + i + "\n";
      return out + std::string(size_t(Indent), ' ') + ")";
    }
    case TValueType::vaCollection: {
      // Consumes the collection mark, which NextValue has only looked at.
      R.ReadValue();
      std::string out = "(\n";
      while (!R.EndOfList()) {
        // An item may have a number in front of its property list. It has no place in the text
        // form and is read past; without this the list would not begin where ReadListBegin expects
        // it.
        if (R.NextValue() != TValueType::vaList) R.ReadInt64();
        R.ReadListBegin();
        out += std::string(size_t(Indent + 2), ' ') + "{\n";
        while (!R.EndOfList()) {
          std::string name = R.ReadStr();
          out += std::string(size_t(Indent + 4), ' ') + name + " = " + ValueToText(R, Indent + 4) + "\n";
        }
        R.ReadListEnd();
        out += std::string(size_t(Indent + 2), ' ') + "}\n";
      }
      R.ReadListEnd();
      return out + std::string(size_t(Indent), ' ') + ")";
    }
    // This type marks the end of a list, not a value, so meeting it here means a property wrote
    // its name without a value.
    case TValueType::vaNull: throw EWriteError("Unexpected end of a defined property's value");
    default: return Quote(R.ReadString());
  }
}

// A reference to another component, kept until the reading is over because the text may name a
// component that comes further down. Line is the one where the property began, for the error
// message.
struct TFixup {
  TObject* Instance;
  PPropInfo Prop;
  std::string Name;
  int Line;
  TComponent* Owner;  // whose components the name is looked up among first (a frame's)
};

class TLayoutReader {
 public:
   TLayoutReader(TComponent* Root, const std::string& AText, const TLayoutBindings& B)
       : Root(Root), Text(AText), Lex(AText), Bindings(B) {}

   // The size check comes before anything is changed. The root is marked as loading before its
   // name and properties are set, and it goes first into Created, so it is also the first to get
   // Loaded. Finish runs once the closing brace proved to be the last token.
   void Read() {
     CountComponents();
     RegisterLayoutClasses();
     // Names from an earlier reading of the same root would otherwise let the writer print
     // handlers that this layout does not bind.
     g_handlerNames.erase(Root);
     std::string name = Lex.Ident();
     Lex.Expect(":");
     Lex.Ident();  // the root's class: the form object already exists
     Root->IncludeState(csLoading);
     Root->IncludeState(csReading);
     if (!name.empty() && Root->Name() != name) Root->SetName(name);
     Created.push_back(Root);
     ReadState(Root);
     if (Lex.Cur.Kind != TTok::End) Lex.Fail("text after the end of the layout");
     Finish();
  }

 private:
   // A layout of more components than it may hold is refused before any is made: every new one
   // is announced to all those its owner already has.
   void CountComponents() {
     // A second lexer over the same text, so the position of the real one is not disturbed.
     // Working on tokens keeps a colon inside a string or a comment from being counted.
     TLexer Scan(Text);
     int Count = 0;  // "Name : Class" headers, the root's first
     try {
       while (Scan.Cur.Kind != TTok::End) {
         const bool Header = Scan.Cur.Kind == TTok::Ident && Scan.Peek().Kind == TTok::Punct && Scan.Peek().Text == ":";
         Scan.Next();
         if (Header && ++Count > MaxLayoutComponents + 1)
           Scan.Fail("more than " + std::to_string(MaxLayoutComponents) + " components");
       }
     } catch (const EReadError&) {
       // True when the limit itself raised the error: the root takes one header, so a limit of N
       // allows N + 1. For other lexer errors the count is still within the limit, and they are
       // dropped here to come up again in the real pass.
       if (Count > MaxLayoutComponents + 1) throw;
       // A malformed text is told by the reading itself, with what it read before.
     }
   }

  // Reads "{ ... }" in text order, so properties and children may be mixed. Both begin with an
  // identifier, and the token after it decides: a colon opens a child, anything else goes to
  // ReadProperty, which demands the equals sign.
  void ReadBody(TComponent* Instance) {
    Lex.Expect("{");
    while (!Lex.Is("}")) {
      if (Lex.Cur.Kind == TTok::End) Lex.Fail("'}' expected");
      if (Lex.Cur.Kind != TTok::Ident) Lex.Fail("property or component expected");
      TToken next = Lex.Peek();
      if (next.Kind == TTok::Punct && next.Text == ":") ReadChild(Instance);
      else ReadProperty(Instance);
    }
    Lex.Next();
  }

  void ReadChild(TComponent* Parent) {
    TNesting Level(Lex);
    // Taken before the header is consumed, so errors about the class or the name point at the line
    // where the component begins.
    int line = Lex.Cur.Line;
    std::string name = Lex.Ident();
    Lex.Expect(":");
    std::string cls = Lex.Ident();
    TClass info = GetClass(cls);
    if (!info) throw EReadError("Layout line " + std::to_string(line) + ": class " + cls + " not found");
    TObject* obj = nullptr;
    try {
      // The new object is owned by the root or the enclosing frame, not by the component whose
      // braces it stands in; that one becomes its parent further down.
      obj = info->CreateInstance(Owner);
    } catch (const Exception& e) {
      throw EReadError("Layout line " + std::to_string(line) + ": " + e.Message());
    }
    auto* c = dynamic_cast<TComponent*>(obj);
    if (!c) {
      // What is not a component has no owner to free it, so it is deleted before the error leaves.
      delete obj;
      throw EReadError("Layout line " + std::to_string(line) + ": " + cls + " is not a component");
    }
    // Set before the name, the parent and the properties, so the code these run can tell that the
    // component is still being loaded. Finish clears both flags.
    c->IncludeState(csLoading);
    c->IncludeState(csReading);
    try {
      c->SetName(name);
    } catch (const Exception& e) {
      throw EReadError("Layout line " + std::to_string(line) + ": " + e.Message());
    }
    Created.push_back(c);
    // Controls, menu items and other components with a parent are attached to the component whose
    // body holds them. The rest are just owned, wherever in the text they stand. This comes before
    // the body is read, so properties are set on a control that already has its parent.
    if (c->HasParent() || dynamic_cast<TControl*>(c) || dynamic_cast<TMenuItem*>(c)) c->SetParentComponent(Parent);
    // what a frame's body holds belongs to the frame
    TComponent* outer = Owner;
    if (dynamic_cast<TCustomFrame*>(c)) {
      c->IncludeState(csInline);
      // Components read from here on belong to the frame, and fixups remember it as the first
      // place to look up a name. The previous owner is put back on both ways out, because frames
      // can be nested.
      Owner = c;
    }
    try {
      ReadState(c);
    } catch (...) {
      Owner = outer;
      throw;
    }
    Owner = outer;
  }

  // A control's properties and children are read with csReadingState in its ControlState.
  void ReadState(TComponent* Instance) {
    auto* control = dynamic_cast<TControl*>(Instance);
    // Reads the current state and changes one flag in it each time, instead of restoring a saved
    // copy, so other flags that change while the body is read are kept. An Instance that is not a
    // control is passed over.
    auto mark = [control](bool On) {
      if (!control) return;
      TControlState s = control->ControlState();
      if (On) s.Include(csReadingState);
      else s.Exclude(csReadingState);
      control->SetControlState(s);
    };
    mark(true);
    try {
      ReadBody(Instance);
    } catch (...) {
      mark(false);
      throw;
    }
    mark(false);
  }

  void ReadProperty(TObject* Instance) {
    int line = Lex.Cur.Line;
    // The lexer gives "Font.Color" as three tokens, so the path is put together here.
    std::vector<std::string> path{Lex.Ident()};
    while (Lex.Is(".")) {
      Lex.Next();
      path.push_back(Lex.Ident());
    }
    Lex.Expect("=");
    TObject* target = Instance;
    try {
      // "Items.Strings = ( ... )" fills a list in place when Items is a string property with a
      // registered accessor. If not, the path is followed like any other, part by part.
      if (path.size() == 2 && SameText(path[1], "Strings")) {
        PPropInfo p = GetPropInfo(Instance, path[0]);
        if (TStrings* list = p && p->Kind == TTypeKind::tkString ? StringsPropertyList(Instance, p->Name) : nullptr) {
          ReadStrings(list);
          return;
        }
      }
      // Every part but the last has to lead to an existing object. For Font.Color the loop runs
      // once and moves from the control to its font; Color is then looked up on the font.
      for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (!GetPropInfo(target, path[i])) throw EReadError("Property " + path[i] + " does not exist");
        TObject* sub = GetObjectProp(target, path[i]);
        if (!sub) throw EReadError("property " + path[i] + " has no object");
        target = sub;
      }
      // A name without a property record may still be one the object declares for the filer, so it
      // is tried there before it counts as unknown.
      PPropInfo p = GetPropInfo(target, path.back());
      if (p) ReadValue(target, p, line);
      else ReadDefined(target, path.back());
    } catch (const EReadError& e) {
      std::string m = e.Message();
      // An error from the lexer or from a nested property already has its line, which is closer to
      // the fault than this one. Other messages get the line where the property started.
      if (m.rfind("Layout line", 0) == 0) throw;
      throw EReadError("Layout line " + std::to_string(line) + ": " + m);
    } catch (const Exception& e) {
      throw EReadError("Layout line " + std::to_string(line) + ": " + e.Message());
    }
  }

  // A property the object declares in DefineProperties: the text value becomes a filer value
  // that the object's own reading code takes.
  void ReadDefined(TObject* Target, const std::string& Name) {
    auto* pers = dynamic_cast<TPersistent*>(Target);
    TMemoryStream value;
    TWriter w(value);
    // The value is converted before it is known whether the object takes the name. The stream then
    // has to go back to its start, as the writer left it at the end.
    TextToValue(Lex, w);
    value.SetPosition(0);
    TReader r(value);
    r.SetRoot(Root);
    if (!pers || !r.ReadDefinedProperty(pers, Name)) throw EReadError("Property " + Name + " does not exist");
  }

  // ( "a" "b" ... ): the list's items in order, replacing what it held
  void ReadStrings(TStrings* List) {
    if (!Lex.Is("(")) Lex.Fail("'(' expected");
    Lex.Next();
    // The items are gathered before the list is touched, so a syntax error among them leaves the
    // old contents in place.
    std::vector<std::string> items;
    while (!Lex.Is(")")) {
      if (Lex.Cur.Kind == TTok::End) Lex.Fail("')' expected");
      if (Lex.Cur.Kind != TTok::String && Lex.Cur.Kind != TTok::Binary) Lex.Fail("string expected in a list");
      items.push_back(Lex.Cur.Text);
      Lex.Next();
    }
    Lex.Next();
    List->BeginUpdate();
    try {
      // Clearing and adding stand in one update, so the list can report a single change; EndUpdate
      // is reached when an Add throws too, since an update left open would leave the count
      // unbalanced.
      List->Clear();
      for (const std::string& item : items) List->Add(item);
    } catch (...) {
      List->EndUpdate();
      throw;
    }
    List->EndUpdate();
  }

  // Kinds with a form of their own (handlers, objects, sets) consume their tokens and return
  // inside the first switch. The others have a value of a single token, which the second switch
  // converts according to both the token and the kind of the property.
  void ReadValue(TObject* Target, PPropInfo P, int Line) {
    TToken t = Lex.Cur;
    switch (P->Kind) {
      case TTypeKind::tkMethod: {
        Lex.Expect("@");
        std::string h = Lex.Ident();
        const std::vector<std::any>* list = Bindings.FindHandler(h);
        if (!list) throw EReadError("handler " + h + " not found");
        bool bound = false;
        // The callables under one name may have different signatures. A conversion error means
        // this one does not fit the event, and the next is tried; the first that fits is taken,
        // and other exceptions go on to the caller.
        for (const std::any& a : *list) {
          try {
            P->SetMethod(Target, a);
            bound = true;
            break;
          } catch (const EPropertyConvertError&) {
          }
        }
        if (!bound) throw EReadError("handler " + h + " does not fit " + P->Name);
        // Recorded after the binding has succeeded, under the property's registered name, so that
        // WriteProperties can find it again.
        SetBoundHandlerName(Root, Target, P->Name, h);
        return;
      }
      case TTypeKind::tkClass: {
        if (Lex.Is("(")) {
          auto* coll = dynamic_cast<TCollection*>(P->GetObject ? P->GetObject(Target) : nullptr);
          if (!coll) throw EReadError(P->Name + " is not a collection");
          TNesting Level(Lex);
          Lex.Next();
          coll->BeginUpdate();
          // The collection in the text replaces the items the constructor or an earlier reading
          // put there.
          coll->Clear();
          while (!Lex.Is(")")) {
            if (!Lex.Is("{")) Lex.Fail("'{' expected");
            // The item exists before its properties are read, and ReadProperty treats it like a
            // component, so items can hold nested objects, lists and collections of their own.
            TCollectionItem* item = coll->Add();
            Lex.Next();
            while (!Lex.Is("}")) ReadProperty(item);
            Lex.Next();
          }
          Lex.Next();
          coll->EndUpdate();
          return;
        }
        std::string name = Lex.Ident();
        // nil can be set at once, since there is nothing to look up; another name may belong to a
        // component not yet created and becomes a fixup.
        if (SameText(name, "nil")) {
          if (!P->SetObject) throw EReadError("property " + P->Name + " is read-only");
          P->SetObject(Target, nullptr);
        } else {
          Fixups.push_back({Target, P, name, Line, Owner});
        }
        return;
      }
      case TTypeKind::tkSet: {
        Lex.Expect("[");
        // Rebuilds the set as one text without spaces, so "[akLeft, akTop]" goes to the property
        // as "[akLeft,akTop]". A size above 1 means a member is already there and a comma is due.
        std::string text = "[";
        while (!Lex.Is("]")) {
          if (text.size() > 1) {
            Lex.Expect(",");
            text += ",";
          }
          text += Lex.Ident();
        }
        Lex.Next();
        text += "]";
        SetPropValue(Target, P, Variant(text));
        return;
      }
      default: break;
    }
    // Moves past the value; t still holds it.
    Lex.Next();
    switch (t.Kind) {
      case TTok::String:
      case TTok::Binary:
        // Binary data counts as text, because Quote writes strings as hex when they cannot stand
        // between quotes.
        if (P->Kind != TTypeKind::tkString && P->Kind != TTypeKind::tkChar && P->Kind != TTypeKind::tkVariant)
          throw EReadError("a text does not fit property " + P->Name);
        SetPropValue(Target, P, Variant(t.Text));
        return;
      case TTok::Number: {
        // A float property takes whole numbers as well. A variant has no type to go by, so a
        // decimal point in the text makes it a real number.
        if (P->Kind == TTypeKind::tkFloat || (P->Kind == TTypeKind::tkVariant && t.Text.find('.') != std::string::npos)) {
          double d = 0;
          try {
            size_t used = 0;
            d = std::stod(t.Text, &used);
            if (used != t.Text.size()) throw std::invalid_argument("");
          } catch (const std::exception&) {
            throw EReadError("bad number " + t.Text);
          }
          SetPropValue(Target, P, Variant(d));
          return;
        }
        if (P->Kind != TTypeKind::tkInteger && P->Kind != TTypeKind::tkInt64 && P->Kind != TTypeKind::tkVariant &&
            P->Kind != TTypeKind::tkEnumeration)
          throw EReadError("a number does not fit property " + P->Name);
        int64_t v = 0;
        try {
          size_t used = 0;
          if (t.Text[0] == '$') {
            v = int64_t(std::stoull(t.Text.substr(1), &used, 16));
            // The count covers the digits after the $, so the $ is added: for "$FF" that gives 2 +
            // 1 = 3, the token's length.
            ++used;
          } else {
            v = std::stoll(t.Text, &used, 10);
          }
          if (used != t.Text.size()) throw std::invalid_argument("");
        } catch (const std::exception&) {
          throw EReadError("bad number " + t.Text);
        }
        // An integer property takes the signed and the unsigned 32-bit range, so that colours and
        // masks can be given in hex. $FF000000 is 4278190080 and passes; the casts below turn it
        // into -16777216, the same 32 bits. -2147483649 is refused.
        if (P->Kind == TTypeKind::tkInteger && (v > INT64_C(0xFFFFFFFF) || v < INT32_MIN))
          throw EReadError("number " + t.Text + " out of range");
        SetPropValue(Target, P, P->Kind == TTypeKind::tkInteger ? Variant(int32_t(uint32_t(v))) : Variant(v));
        return;
      }
      case TTok::Ident: {
        if (P->Kind == TTypeKind::tkInteger || P->Kind == TTypeKind::tkInt64) {
          TColor c;
          // An identifier for an integer property has to be a colour name; this reads back what
          // WriteProperties prints for properties ending in Color.
          if (IdentToColor(t.Text, c)) {
            SetPropValue(Target, P, Variant(int32_t(c)));
            return;
          }
          throw EReadError("unknown value " + t.Text + " for " + P->Name);
        }
        if (P->Kind == TTypeKind::tkEnumeration) {
          if (P->IsBoolean) {
            if (SameText(t.Text, "True")) SetPropValue(Target, P, Variant(true));
            else if (SameText(t.Text, "False")) SetPropValue(Target, P, Variant(false));
            else throw EReadError("True or False expected for " + P->Name);
            return;
          }
          const TEnumInfo* e = P->EnumInfo();
          // A negative result stands for a name the enumeration does not have.
          if (!e || e->ValueOf(t.Text) < 0) throw EReadError("unknown value " + t.Text + " for " + P->Name);
          SetPropValue(Target, P, Variant(int32_t(e->ValueOf(t.Text))));
          return;
        }
        if (P->Kind == TTypeKind::tkVariant) {
          SetPropValue(Target, P, Variant(t.Text));
          return;
        }
        throw EReadError("unknown value " + t.Text + " for " + P->Name);
      }
      default: Lex.Fail("value expected");
    }
  }

  // Runs when every component exists. References come first, then the caller's fields, then the
  // end of the loading state, and Loaded last, so that a Loaded method finds its references set.
  // An error on the way leaves before Loaded is called for any component.
  void Finish() {
    for (auto& f : Fixups) {
      // Inside a frame its own components are searched first, so a name used in the frame refers
      // to the frame's component even when the root has one called the same. After that come the
      // root itself and its components.
      TComponent* c = f.Owner != Root ? f.Owner->FindComponent(f.Name) : nullptr;
      if (!c) c = SameText(f.Name, Root->Name()) ? Root : Root->FindComponent(f.Name);
      if (!c) throw EReadError("Layout line " + std::to_string(f.Line) + ": component " + f.Name + " not found");
      if (!f.Prop->SetObject) throw EReadError("Layout line " + std::to_string(f.Line) + ": property " + f.Prop->Name + " is read-only");
      try {
        f.Prop->SetObject(f.Instance, c);
      } catch (const Exception& e) {
        throw EReadError("Layout line " + std::to_string(f.Line) + ": " + e.Message());
      }
    }
    for (auto& [name, bind] : Bindings.Fields()) {
      TComponent* c = nullptr;
      // Looks through what this reading created, in text order and including the contents of
      // frames; if a name occurs more than once, the last one is taken. The field names are
      // compared as they are, so they must already be in upper case.
      for (TComponent* x : Created)
        if (UpperCase(x->Name()) == name) c = x;
      if (!c) throw EReadError("Component " + name + " not found in the layout of " + Root->Name());
      if (!bind(c)) throw EReadError("Component " + name + " has the wrong class for its field");
    }
    // A loop of its own, so that no component still counts as loading when the first Loaded runs
    // and looks at its neighbours.
    for (TComponent* c : Created) {
      c->ExcludeState(csReading);
      c->ExcludeState(csLoading);
    }
    for (TComponent* c : Created) c->Loaded();
    // Layout is done again after Loaded, which may still have changed sizes or alignment.
    for (TComponent* c : Created)
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->Realign();
  }

  TComponent* Root;
  // Refers to the caller's string, as the lexer does; it must stay alive until Read returns.
  const std::string& Text;
  // Takes its value from the member Root, which therefore has to be declared before it: members
  // are initialised in the order of declaration.
  TComponent* Owner = Root;  // the owner of the components being read: the root, or a frame
  TLexer Lex;
  const TLayoutBindings& Bindings;
  // In creation order, the root first. The pointers are not owned here; the components belong to
  // the root or to a frame.
  std::vector<TComponent*> Created;
  std::vector<TFixup> Fixups;
};

// ---- writer ----
bool IsUtf8Text(const std::string& s) {
  // Checks the form of each sequence: the lead byte gives its length (E2 hex means 3) and the
  // following bytes must begin with the bits 10. Control characters other than line feed, tab and
  // carriage return also fail, which sends such strings to hex.
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (!len || i + size_t(len) > s.size()) return false;
    if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
    i += size_t(len);
  }
  return true;
}

std::string Quote(const std::string& s) {
  // Text that cannot be shown goes out as a hex block, which the reader accepts for the same
  // properties. Picture data takes this way because of its zero byte. The escapes below are ones
  // the lexer decodes.
  if (!IsUtf8Text(s)) return HexBlock(s);
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

class TLayoutWriter {
 public:
  explicit TLayoutWriter(TComponent* Root) : Root(Root) {}
  std::string Out;

  // Writes the header, the component's own properties and then its children, each in the form
  // ReadBody expects. The root is passed to GetChildren, which uses it to decide what belongs to
  // this layout.
  void WriteComponent(TComponent* C, int Indent) {
    Pad(Indent);
    Out += C->Name() + " : " + C->ClassName() + " {\n";
    WriteProperties(C, C, "", Indent + 2);
    C->GetChildren([&](TComponent* Child) { WriteComponent(Child, Indent + 2); }, Root);
    Pad(Indent);
    Out += "}\n";
  }

 private:
  void Pad(int n) { Out.append(size_t(n), ' '); }

  // Name.Strings = ( "a" "b" ): on one line when short, else one item a line; nothing when empty
  void WriteStrings(const std::string& Name, TStrings* List, int Indent) {
    if (List->Count() == 0) return;
    std::vector<std::string> items;
    // The 14 are the 12 characters of ".Strings = (" and the 2 of " )"; each item adds one for its
    // space. Items with "a" and "b" at indent 2 makes 2 + 5 + 14 + 4 + 4 = 29, well within the 100
    // for one line.
    size_t width = size_t(Indent) + Name.size() + 14;
    bool multiLine = false;
    for (int i = 0; i < List->Count(); ++i) {
      items.push_back(Quote(List->Strings(i)));
      width += items.back().size() + 1;
      if (items.back().find('\n') != std::string::npos) multiLine = true;
    }
    Pad(Indent);
    Out += Name + ".Strings = (";
    if (!multiLine && width <= 100) {
      for (const std::string& q : items) Out += " " + q;
      Out += " )\n";
      return;
    }
    Out += "\n";
    for (const std::string& q : items) {
      Pad(Indent + 2);
      Out += q + "\n";
    }
    Pad(Indent);
    Out += ")\n";
  }

  // Prints one object's properties, calling itself for collection items and sub-objects. Prefix
  // carries the path so far, such as "Font.", and stays empty inside braces. All overrides the
  // check against the default value but not the Stored conditions, which are tested before it.
  void WriteProperties(TComponent* Owner, TObject* Obj, const std::string& Prefix, int Indent, bool All = false) {
    for (PPropInfo p : GetPropList(Obj)) {
      if (!p->StoredFlag || (p->StoredFn && !p->StoredFn(Obj))) continue;
      switch (p->Kind) {
        case TTypeKind::tkMethod: {
          if (!p->HasMethod || !p->HasMethod(Obj)) continue;
          std::string h = BoundHandlerName(Root, Obj, p->Name);
          // A handler assigned in code has no recorded name and cannot be expressed in the text,
          // so the event is left out.
          if (h.empty()) continue;
          Pad(Indent);
          Out += Prefix + p->Name + " = @" + h + "\n";
          continue;
        }
        case TTypeKind::tkClass: {
          TObject* sub = p->GetObject ? p->GetObject(Obj) : nullptr;
          if (!sub) continue;
          if (auto* coll = dynamic_cast<TCollection*>(sub)) {
            if (coll->Count() == 0) continue;
            Pad(Indent);
            Out += Prefix + p->Name + " = (\n";
            for (int i = 0; i < coll->Count(); ++i) {
              Pad(Indent + 2);
              Out += "{\n";
              // An item stands in its own braces, so its property names start afresh without a
              // prefix.
              WriteProperties(Owner, coll->Items(i), "", Indent + 4);
              Pad(Indent + 2);
              Out += "}\n";
            }
            Pad(Indent);
            Out += ")\n";
            continue;
          }
          if (auto* comp = dynamic_cast<TComponent*>(sub)) {
            // Another component is written by name and becomes a fixup when read, which needs a
            // setter. A sub-object that is no component is written property by property instead,
            // so it needs no setter: the scroll bars of a scrolling control are registered without
            // one.
            if (!p->SetObject) continue;
            Pad(Indent);
            Out += Prefix + p->Name + " = " + comp->Name() + "\n";
            continue;
          }
          // a font is written whole: its owner decides what a fresh font looks like
          WriteProperties(Owner, sub, Prefix + p->Name + ".", Indent, dynamic_cast<TFont*>(sub) != nullptr);
          continue;
        }
        default: break;
      }
      if (!p->Get || !p->Writable()) continue;
      if (p->Kind == TTypeKind::tkString) {
        // Tested before the default check, since WriteStrings itself leaves out an empty list.
        if (TStrings* list = StringsPropertyList(Obj, p->Name)) {
          WriteStrings(Prefix + p->Name, list, Indent);
          continue;
        }
      }
      if (!All && !p->IsStored(Obj)) continue;
      Variant v = GetPropValue(Obj, p, true);
      std::string text;
      switch (p->Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkInt64: {
          int64_t n = v.AsInt64();
          std::string ident;
          // A number is printed as a colour name just for properties whose name ends in Color,
          // because elsewhere a value that happens to equal a colour would be misleading. A colour
          // without a name falls back to the number.
          if (p->Name.size() >= 5 && p->Name.compare(p->Name.size() - 5, 5, "Color") == 0 &&
              ColorToIdent(TColor(n), ident))
            text = ident;
          else
            text = std::to_string(n);
          break;
        }
        case TTypeKind::tkFloat: text = RealText(v.AsDouble()); break;
        case TTypeKind::tkEnumeration:
          text = p->IsBoolean ? (v.AsBoolean() ? "True" : "False") : v.AsString();
          break;
        case TTypeKind::tkSet: {
          std::string s = v.AsString();
          // The reader wants brackets, so they are added when the value comes without them:
          // "fsBold" becomes "[fsBold]", and an empty text becomes "[]".
          text = s.empty() || s[0] != '[' ? "[" + s + "]" : s;
          break;
        }
        default: text = Quote(v.AsString()); break;
      }
      Pad(Indent);
      Out += Prefix + p->Name + " = " + text + "\n";
    }
    // Reached for sub-objects and collection items too, so their defined properties are written
    // with the same prefix as the others.
    if (auto* pers = dynamic_cast<TPersistent*>(Obj)) WriteDefined(pers, Prefix, Indent);
  }

  // What the object declares in DefineProperties, after its published properties.
  void WriteDefined(TPersistent* Obj, const std::string& Prefix, int Indent) {
    TMemoryStream data;
    TWriter w(data);
    w.SetRoot(Root);
    // The object writes its properties in binary form, and the loop below turns them into text
    // pair by pair, a name and then one value. There is no closing mark, so the end of the stream
    // ends the loop.
    w.WriteDefinedProperties(Obj);
    data.SetPosition(0);
    TReader r(data);
    r.SetRoot(Root);
    while (!r.AtEnd()) {
      std::string name = r.ReadStr();
      std::string text = ValueToText(r, Indent);
      Pad(Indent);
      Out += Prefix + name + " = " + text + "\n";
    }
  }

  TComponent* Root;
};
}  // namespace

void ReadComponentText(TComponent* Root, const std::string& Text, const TLayoutBindings& Bindings) {
  // The reader keeps references to Text and Bindings, which is enough as it does not outlive this
  // call.
  TLayoutReader r(Root, Text, Bindings);
  r.Read();
}

void ReadFormLayout(TComponent* Root, const std::string& LayoutName, const TLayoutBindings& Bindings) {
  std::optional<std::string> text = FindLayout(LayoutName);
  if (!text) throw EReadError("Layout " + LayoutName + " not found");
  ReadComponentText(Root, *text, Bindings);
}

std::string WriteComponentText(TComponent* Root) {
  // The writer needs the string-list accessors as much as the reader does: without the one for
  // Tabs, a tab control's list would be printed as one plain string.
  RegisterLayoutClasses();
  TLayoutWriter w(Root);
  w.WriteComponent(Root, 0);
  return w.Out;
}

// ---- registration of the visual classes ----
namespace {
struct TPictureData {
  // A picture's data: the graphic's file extension, a zero byte, then the file's bytes.
  static std::string Get(TPicture* P) {
    TGraphic* g = P->Graphic();
    if (!g || g->Empty()) return "";
    TMemoryStream s;
    g->SaveToStream(s);
    std::string ext = TPicture::FileFormatOf(*g);
    if (ext.empty()) throw EWriteError("picture of an unregistered format " + g->ClassName());
    std::string out = ext + std::string(1, '\0');
    out.append(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
    return out;
  }
  static void Set(TPicture* P, const std::string& Data) {
    if (Data.empty()) {
      P->SetGraphic(nullptr);
      return;
    }
    // The first zero byte ends the extension. Later zero bytes belong to the graphic and are left
    // alone, since the rest is taken by length.
    size_t z = Data.find('\0');
    if (z == std::string::npos) throw EReadError("picture data without a format");
    std::string ext = Data.substr(0, z);
    std::unique_ptr<TGraphic> g = TPicture::CreateGraphicFor(ext);
    if (!g) throw EReadError("unknown picture format " + ext);
    TMemoryStream s;
    s.WriteBuffer(Data.data() + z + 1, Data.size() - z - 1);
    s.SetPosition(0);
    g->LoadFromStream(s);
    // g still owns the graphic and deletes it when Set returns. Loading comes first, so data that
    // cannot be read leaves the picture as it was.
    P->SetGraphic(g.get());
  }
};
}  // namespace

// Runs its body once, whoever calls first. The enumerations come first, then the classes, with a
// base placed before the classes derived from it. A Default must equal what a newly created object
// has: the writer leaves such values out, and the reader then relies on the constructor to supply
// them.
void RegisterVisualClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Just the names are passed, without their values, so their order has to follow the
    // declaration of the enumeration. A value inserted there needs its name at the same place
    // here.
    RegisterEnum<TAlign>("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
    RegisterEnum<TAnchorKind>("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
    RegisterEnum<TFontStyle>("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    RegisterEnum<TFontPitch>("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
    RegisterEnum<TPenStyle>("TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
    RegisterEnum<TBrushStyle>("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                              "bsBDiagonal", "bsCross", "bsDiagCross"});
    RegisterEnum<TBorderStyle>("TBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    RegisterEnum<TFormStyle>("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
    RegisterEnum<TBorderIcon>("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
    RegisterEnum<TWindowState>("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
    RegisterEnum<TPosition>("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                          "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
    RegisterEnum<TAlignment>("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    RegisterEnum<TBiDiMode>("TBiDiMode",
                            {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"});
    RegisterEnum<TTextLayout>("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    RegisterEnum<TBevelCut>("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    RegisterEnum<TBevelShape>("TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine",
                                              "bsRightLine", "bsSpacer"});
    RegisterEnum<TBevelStyle>("TBevelStyle", {"bsLowered", "bsRaised"});
    RegisterEnum<TShapeType>("TShapeType", {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"});
    RegisterEnum<TButtonLayout>("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    RegisterEnum<TMenuBreak>("TMenuBreak", {"mbNone", "mbBreak", "mbBarBreak"});
    RegisterEnum<TPopupAlignment>("TPopupAlignment", {"paLeft", "paRight", "paCenter"});

    // A freshly made font supplies the defaults, so they follow the class instead of being
    // repeated as constants. Inside a layout a font is still written in full, because the writer
    // passes All for it.
    TFont defaultFont;
    DefineClass<TFont, TPersistent>("TFont")
        .Property("Charset", &TFont::Charset, &TFont::SetCharset).Default(int(defaultFont.Charset()))
        .Property("Color", &TFont::Color, &TFont::SetColor).Default(defaultFont.Color())
        .Property("Height", &TFont::Height, &TFont::SetHeight).Default(defaultFont.Height())
        .Property("Name", &TFont::Name, &TFont::SetName).Default(defaultFont.Name())
        .Property("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(defaultFont.Pitch())
        .Property("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
    DefineClass<TPen, TPersistent>("TPen")
        .Property("Color", &TPen::Color, &TPen::SetColor).Default(clBlack)
        .Property("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid)
        .Property("Width", &TPen::Width, &TPen::SetWidth).Default(1);
    DefineClass<TBrush, TPersistent>("TBrush")
        .Property("Color", &TBrush::Color, &TBrush::SetColor).Default(clWhite)
        .Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
    DefineClass<TGraphic, TPersistent>("TGraphic").NoFactory();
    DefineClass<TIcon, TGraphic>("TIcon");
    // The picture is a sub-object with a single text property, so an image's graphic appears in a
    // layout as Picture.Data followed by a hex block.
    DefineClass<TPicture, TPersistent>("TPicture")
        .Custom("Data", TTypeKind::tkString,
                [](TPicture* P) { return Variant(TPictureData::Get(P)); },
                [](TPicture* P, const Variant& V) { TPictureData::Set(P, V.AsString()); });
    DefineClass<TSizeConstraints, TPersistent>("TSizeConstraints")
        .NoFactory()
        .Property("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0)
        .Property("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0)
        .Property("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0)
        .Property("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
    DefineClass<TControlScrollBar, TPersistent>("TControlScrollBar")
        .NoFactory()
        .Field("Increment", &TControlScrollBar::Increment).Default(8)
        .Field("Margin", &TControlScrollBar::Margin).Default(0)
        .Property("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).Default(0)
        .Property("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0)
        .Field("Tracking", &TControlScrollBar::Tracking).Default(false)
        .Property("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);

    // Colour, font, hint display and reading direction are stored just when the control does not
    // take them from its parent. Written regardless, they would fix in the layout a value that is
    // meant to follow the parent.
    DefineClass<TControl, TComponent>("TControl")
        .NoFactory()
        .Property("Left", &TControl::Left, &TControl::SetLeft)
        .Property("Top", &TControl::Top, &TControl::SetTop)
        .Property("Width", &TControl::Width, &TControl::SetWidth)
        .Property("Height", &TControl::Height, &TControl::SetHeight)
        .Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone)
        .Property("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop})
        .ObjectProperty("Constraints", &TControl::Constraints, &TControl::SetConstraints)
        .Property("Caption", &TControl::Caption, &TControl::SetCaption)
          .Stored([](TControl* C) { return !C->Caption().empty(); })
        .Property("Color", &TControl::Color, &TControl::SetColor)
          .Stored([](TControl* C) { return !C->ParentColor(); })
        .Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true)
        .ObjectProperty("Font", &TControl::Font, &TControl::SetFont)
          .Stored([](TControl* C) { return !C->ParentFont(); })
        .Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true)
        .Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true)
        .Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true)
        .Property("Hint", &TControl::Hint, &TControl::SetHint).Default(std::string())
        .Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
          .Stored([](TControl* C) { return !C->ParentShowHint(); })
        .Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true)
        .Property("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode)
          .Stored([](TControl* C) { return !C->ParentBiDiMode(); })
        .Property("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode).Default(true)
        .ObjectProperty("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
        .Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault)
        .Event("OnClick", &TControl::OnClick)
        .Event("OnDblClick", &TControl::OnDblClick)
        .Event("OnResize", &TControl::OnResize)
        .Event("OnMouseDown", &TControl::OnMouseDown, "TMouseEvent")
        .Event("OnMouseUp", &TControl::OnMouseUp, "TMouseEvent")
        .Event("OnMouseMove", &TControl::OnMouseMove, "TMouseMoveEvent")
        .Event("OnMouseEnter", &TControl::OnMouseEnter)
        .Event("OnMouseLeave", &TControl::OnMouseLeave)
        .Event("OnMouseWheel", &TControl::OnMouseWheel, "TMouseWheelEvent")
        .Event("OnMouseWheelDown", &TControl::OnMouseWheelDown, "TMouseWheelUpDownEvent")
        .Event("OnMouseWheelUp", &TControl::OnMouseWheelUp, "TMouseWheelUpDownEvent")
        .Event("OnCanResize", &TControl::OnCanResize, "TCanResizeEvent")
        .Event("OnContextPopup", &TControl::OnContextPopup, "TContextPopupEvent");
    // A negative tab order means that no place has been given, so it is not written.
    DefineClass<TWinControl, TControl>("TWinControl")
        .NoFactory()
        .Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
          .Stored([](TWinControl* C) { return C->TabOrder() >= 0; })
        .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false)
        .Property("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0)
        .Event("OnEnter", &TWinControl::OnEnter)
        .Event("OnExit", &TWinControl::OnExit)
        .Event("OnKeyDown", &TWinControl::OnKeyDown, "TKeyEvent")
        .Event("OnKeyUp", &TWinControl::OnKeyUp, "TKeyEvent")
        .Event("OnKeyPress", &TWinControl::OnKeyPress, "TKeyPressEvent");
    DefineClass<TGraphicControl, TControl>("TGraphicControl").NoFactory();
    DefineClass<TCustomControl, TWinControl>("TCustomControl").NoFactory();
    // The scroll bars have no setter because the control keeps its own objects. Their properties
    // are reached by path, as in "HorzScrollBar.Range = 200", and ReadProperty then sets the value
    // on the existing bar.
    DefineClass<TScrollingWinControl, TWinControl>("TScrollingWinControl")
        .NoFactory()
        .Property("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll).Default(true)
        .ObjectProperty("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, nullptr)
        .ObjectProperty("VertScrollBar", &TScrollingWinControl::VertScrollBar, nullptr);
    DefineClass<TScrollBox, TScrollingWinControl>("TScrollBox")
        .Property("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(TBorderStyle::bsSingle);
    // Menu and ActiveControl refer to other components, which often stand later in the text than
    // the form's own properties; they are written by name and resolved in Finish.
    DefineClass<TCustomForm, TScrollingWinControl>("TCustomForm")
        .NoFactory()
        .Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(TBorderStyle::bsSizeable)
        .Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
          .Default(TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize})
        .Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(TFormStyle::fsNormal)
        .Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(TPosition::poDesigned)
        .Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(TWindowState::wsNormal)
        .Field("KeyPreview", &TCustomForm::KeyPreview).Default(false)
        .ObjectProperty("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu)
        .ObjectProperty("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon)
        .ObjectProperty("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
        .Property("AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend).Default(false)
        .Property("AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue).Default(255)
        .Field("PixelsPerInch", &TCustomForm::PixelsPerInch).Default(96)
        .Event("OnCreate", &TCustomForm::OnCreate)
        .Event("OnDestroy", &TCustomForm::OnDestroy)
        .Event("OnShow", &TCustomForm::OnShow)
        .Event("OnHide", &TCustomForm::OnHide)
        .Event("OnActivate", &TCustomForm::OnActivate)
        .Event("OnDeactivate", &TCustomForm::OnDeactivate)
        .Event("OnPaint", &TCustomForm::OnPaint)
        .Event("OnClose", &TCustomForm::OnClose, "TCloseEvent")
        .Event("OnCloseQuery", &TCustomForm::OnCloseQuery, "TCloseQueryEvent")
        .Event("OnShortCut", &TCustomForm::OnShortCut, "TShortCutEvent");
    DefineClass<TForm, TCustomForm>("TForm");
    DefineClass<TCustomFrame, TScrollingWinControl>("TCustomFrame").NoFactory();
    DefineClass<TFrame, TCustomFrame>("TFrame");
    DefineClass<TCustomLabel, TGraphicControl>("TCustomLabel")
        .NoFactory()
        .Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(TAlignment::taLeftJustify)
        .Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true)
        .Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(TTextLayout::tlTop)
        .Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false)
        .Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false)
        .Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
    // Adds no properties of its own: the custom class holds the records, and this one is the name
    // that a layout can create. TForm, TFrame and TPanel follow the same pattern.
    DefineClass<TLabel, TCustomLabel>("TLabel");
    DefineClass<TCustomPanel, TCustomControl>("TCustomPanel")
        .NoFactory()
        .Property("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment).Default(TAlignment::taCenter)
        .Property("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner).Default(TBevelCut::bvNone)
        .Property("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter).Default(TBevelCut::bvRaised)
        .Property("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1)
        .Property("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle).Default(TBorderStyle::bsNone)
        .Field("FullRepaint", &TCustomPanel::FullRepaint).Default(true);
    DefineClass<TPanel, TCustomPanel>("TPanel");
    DefineClass<TBevel, TGraphicControl>("TBevel")
        .Property("Shape", &TBevel::Shape, &TBevel::SetShape).Default(TBevelShape::bsBox)
        .Property("Style", &TBevel::Style, &TBevel::SetStyle).Default(TBevelStyle::bsLowered);
    DefineClass<TShape, TGraphicControl>("TShape")
        .Property("Shape", &TShape::Shape, &TShape::SetShape).Default(TShapeType::stRectangle)
        .ObjectProperty("Pen", &TShape::Pen, &TShape::SetPen)
        .ObjectProperty("Brush", &TShape::Brush, &TShape::SetBrush);
    DefineClass<TImage, TGraphicControl>("TImage")
        .ObjectProperty("Picture", &TImage::Picture, &TImage::SetPicture)
        .Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false)
        .Property("Center", &TImage::Center, &TImage::SetCenter).Default(false)
        .Property("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false)
        .Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false)
        .Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
    DefineClass<TPaintBox, TGraphicControl>("TPaintBox").Event("OnPaint", &TPaintBox::OnPaint);
    DefineClass<TSplitter, TGraphicControl>("TSplitter")
        .Property("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30)
        .Event("OnMoved", &TSplitter::OnMoved);
    DefineClass<TSpeedButton, TGraphicControl>("TSpeedButton")
        .Property("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false)
        .Property("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0)
        .Property("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false)
        .Property("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false)
        .ObjectProperty("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph)
        .Property("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(TButtonLayout::blGlyphLeft)
        .Property("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1)
        .Property("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1)
        .Property("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4)
        .Field("Transparent", &TSpeedButton::Transparent).Default(true);
    // OnTimer is registered with a setter, unlike the other events here, so a handler bound by a
    // layout goes through SetOnTimer and not straight into the field.
    DefineClass<TTimer, TComponent>("TTimer")
        .Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true)
        .Property("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000)
        .Event("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
    // Submenus need no property: an item written inside another item's braces is attached to it
    // through SetParentComponent while the layout is read.
    DefineClass<TMenuItem, TComponent>("TMenuItem")
        .Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption).Default(std::string())
        .Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false)
        .Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true)
        .Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true)
        .Property("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false)
        .Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0)
        .Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0)
        .Property("Break", &TMenuItem::Break, &TMenuItem::SetBreak).Default(TMenuBreak::mbNone)
        .Property("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false)
        .Field("AutoCheck", &TMenuItem::AutoCheck).Default(false)
        .Field("Hint", &TMenuItem::Hint).Default(std::string())
        .Field("ImageIndex", &TMenuItem::ImageIndex).Default(-1)
        .Event("OnClick", &TMenuItem::OnClick)
        .Event("OnMeasureItem", &TMenuItem::OnMeasureItem, "TMenuMeasureItemEvent")
        .Event("OnDrawItem", &TMenuItem::OnDrawItem, "TMenuDrawItemEvent")
        .Event("OnAdvancedDrawItem", &TMenuItem::OnAdvancedDrawItem, "TAdvancedMenuDrawItemEvent");
    DefineClass<TMenu, TComponent>("TMenu")
        .NoFactory()
        .Property("OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw).Default(false);
    DefineClass<TMainMenu, TMenu>("TMainMenu").Field("AutoMerge", &TMainMenu::AutoMerge).Default(false);
    DefineClass<TPopupMenu, TMenu>("TPopupMenu")
        .Field("AutoPopup", &TPopupMenu::AutoPopup).Default(true)
        .Field("Alignment", &TPopupMenu::Alignment).Default(TPopupAlignment::paLeft)
        .Event("OnPopup", &TPopupMenu::OnPopup);
  });
}
