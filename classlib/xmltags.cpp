#include "classlib/xmltags.h"

#include "platform/core/ascii_case.h"

std::string XmlEscapeAttribute(const std::string& S) {
  std::string Out;
  Out.reserve(S.size() + 8);
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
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

size_t FindXmlAttribute(const std::string& Text, const std::string& Name) {
  // searched in " " + Text, so the blank's index there is the name's index in Text
  return AsciiUpperCase(" " + Text).find(" " + AsciiUpperCase(Name) + "=\"");
}

std::string XmlAttributeRaw(const std::string& Text, const std::string& Name) {
  size_t P = FindXmlAttribute(Text, Name);
  if (P == std::string::npos) return std::string();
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
    Text.erase(At, End - At);
  } else {
    At = Text.size();
  }
  std::string Attr = Name + "=\"" + EscapedValue + "\"";
  if (At > 0 && Text[At - 1] != ' ') Attr = " " + Attr;
  Text.insert(At, Attr);
}
