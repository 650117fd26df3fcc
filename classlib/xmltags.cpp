/*
 * Works on a tag's attributes as one raw string instead of a parsed list. NormalizeXmlAttributes
 * has to run first, because FindXmlAttribute accepts only a space before a name and =" directly
 * after it. Reading and replacing a value both go through that search. Values stay escaped
 * throughout, so a caller passes new ones through XmlEscapeAttribute before SetXmlAttributeRaw and
 * unescapes what XmlAttributeRaw returns.
 */
#include "classlib/xmltags.h"

#include "platform/core/ascii_case.h"

std::string XmlEscapeAttribute(const std::string& S) {
  std::string Out;
  Out.reserve(S.size() + 8);
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    // Tested before the switch, which would turn the '&' into "&#38;" and leave "&#38;quot;". The
    // loop's own step completes the skip of six characters. Other references are escaped again:
    // "&lt;" becomes "&#38;lt;".
    if (C == '&' && S.compare(I, 6, "&quot;") == 0) {
      Out += "&#34;";
      I += 5;
      continue;
    }
    switch (C) {
      case '\n': Out += "&#10;"; break;
      case '\r': Out += "&#13;"; break;
      case '"': Out += "&#34;"; break;
      case '&': Out += "&#38;"; break;
      case '<': Out += "&#60;"; break;
      case '>': Out += "&#62;"; break;
      default: Out += C;
    }
  }
  return Out;
}

// A first pass only checks, and a second writes the new text if the form differs. For example, a =
// 'x"y' / becomes a="x&#34;y"/ with Closing '/'.
size_t NormalizeXmlAttributes(std::string& Text, char Closing) {
  constexpr size_t npos = std::string::npos;
  // Reads the attributes; Kept tells whether they stand in the kept form already (as nearly
  // every file writes them), Out (when given) receives them in it.
  auto Pass = [&Text, Closing](std::string* Out, bool& Kept) -> size_t {
    const size_t N = Text.size();
    Kept = true;
    for (size_t I = 0;;) {
      // From is the index just after the previous value's closing quote, or 0 before the first
      // attribute.
      const size_t From = I;
      while (I < N && IsXmlBlank(Text[I])) ++I;
      const bool First = From == 0;
      if (I == N || (Text[I] == Closing && I + 1 == N)) {
        Kept = Kept && I == From;
        if (Out && I < N) *Out += Closing;
        return npos;
      }
      // In a="1"b="2" this returns 5, the index of b.
      if (!First && I == From) return I;  // no blank after the previous value
      Kept = Kept && (First ? I == From : I == From + 1 && Text[From] == ' ');
      const size_t Start = I;
      while (I < N && !IsXmlBlank(Text[I]) && Text[I] != '=' && Text[I] != '"' && Text[I] != '\'') ++I;
      const size_t NameEnd = I;
      while (I < N && IsXmlBlank(Text[I])) ++I;
      // Start, not the character that failed, is returned so that the caller can show the
      // attribute from its name on.
      if (NameEnd == Start || I == N || Text[I] != '=') return Start;
      const size_t Equals = I++;
      while (I < N && IsXmlBlank(Text[I])) ++I;
      if (I == N || (Text[I] != '"' && Text[I] != '\'')) return Start;
      const char Quote = Text[I];
      const size_t Close = Text.find(Quote, I + 1);
      if (Close == npos) return Start;
      // The value itself needs no check: one in double quotes cannot contain a double quote.
      Kept = Kept && Equals == NameEnd && I == Equals + 1 && Quote == '"';
      if (Out) {
        if (!Out->empty()) *Out += ' ';
        Out->append(Text, Start, NameEnd - Start);
        *Out += "=\"";
        for (size_t J = I + 1; J < Close; ++J)
          if (Text[J] == '"') *Out += "&#34;";
          else *Out += Text[J];
        *Out += '"';
      }
      I = Close + 1;
    }
  };
  bool Kept;
  // Nothing is copied when the text is bad or already in the kept form. The second pass walks the
  // same unchanged text, so its result needs no check.
  if (size_t Bad = Pass(nullptr, Kept); Bad != npos || Kept) return Bad;
  std::string Out;
  Out.reserve(Text.size());
  Pass(&Out, Kept);
  Text.swap(Out);
  return npos;
}

size_t FindXmlAttribute(const std::string& Text, const std::string& Name) {
  // Name=" at the start of Text or after a blank, ASCII letters in either case, looked at where it
  // stands (an element's text is searched for each attribute read, and may be long).
  const size_t N = Name.size();
  // The bound leaves room for the name and the two characters =" so the indexing below stays
  // inside Text.
  for (size_t K = 0; K + N + 2 <= Text.size(); ++K) {
    if ((K > 0 && Text[K - 1] != ' ') || Text[K + N] != '=' || Text[K + N + 1] != '"') continue;
    size_t I = 0;
    while (I < N && AsciiUpper(Text[K + I]) == AsciiUpper(Name[I])) ++I;
    if (I == N) return K;
  }
  return std::string::npos;
}

std::string XmlAttributeRaw(const std::string& Text, const std::string& Name) {
  size_t P = FindXmlAttribute(Text, Name);
  if (P == std::string::npos) return std::string();
  // Skips the name and =". In id="7" n="x", n stands at 7, so its value starts at 10.
  size_t Start = P + Name.size() + 2;
  size_t End = Text.find('"', Start);
  if (End == std::string::npos) End = Text.size();
  return Text.substr(Start, End - Start);
}

void SetXmlAttributeRaw(std::string& Text, const std::string& Name, const std::string& EscapedValue) {
  size_t At = FindXmlAttribute(Text, Name);
  if (At != std::string::npos) {
    size_t Close = Text.find('"', At + Name.size() + 2);
    size_t End = Close == std::string::npos ? Text.size() : Close + 1;
    // The blanks on both sides stay, so the new attribute fits into the same gap and the order is
    // kept.
    Text.erase(At, End - At);
  } else {
    // Appending expects the '/' of an empty element to be gone already, as ReadXmlElement leaves
    // the text.
    At = Text.size();
  }
  std::string Attr = Name + "=\"" + EscapedValue + "\"";
  if (At > 0 && Text[At - 1] != ' ') Attr = " " + Attr;
  Text.insert(At, Attr);
}
