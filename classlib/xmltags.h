#pragma once
// The reading core of the program's two small XML trees (the report engine's templates and the
// script engine's grammars and program trees): tags with their raw attribute text, comments
// skipped, attributes found ignoring ASCII case, values escaped as decimal references. Each tree
// keeps its own element type, its own unescaping and its own errors.
#include <cstddef>
#include <string>

enum class TXmlTagRead {
  Tag,           // Name and Attributes hold the next tag
  EndOfData,     // the data ended outside a tag (an unclosed comment included)
  EndInsideTag,  // the data ended inside a tag: the file was cut off
  LessInsideTag  // a '<' inside a tag: the file is malformed
};

// Reads the next tag from Next(), which returns a byte (0..255) or -1 at the end of the data.
// Text between tags and <!-- comments --> are skipped. Name is the tag up to its first blank
// ("/name" for an end tag, "?xml" for the header); Attributes the rest without a final blank.
template <class TNext>
TXmlTagRead ReadXmlTag(TNext&& Next, std::string& Name, std::string& Attributes) {
  enum { Outside, InTag, InComment } State = Outside;
  std::string Tag;
  int Dashes = 0;
  int C;
  Name.clear();
  Attributes.clear();
  while ((C = Next()) >= 0) {
    if (State == Outside) {
      if (C == '<') State = InTag;
    } else if (State == InTag) {
      if (C == '>') break;
      if (C == '<') return TXmlTagRead::LessInsideTag;
      Tag += char(C);
      if (Tag.size() == 3 && Tag == "!--") {
        Tag.clear();
        State = InComment;
        Dashes = 0;
      }
    } else {
      if (C == '-' && Dashes < 2) ++Dashes;
      else if (C == '>' && Dashes == 2) State = Outside;
      else Dashes = 0;
    }
  }
  if (C < 0) return State == InTag ? TXmlTagRead::EndInsideTag : TXmlTagRead::EndOfData;
  if (!Tag.empty() && Tag.back() == ' ') Tag.pop_back();
  size_t Blank = Tag.find(' ');
  Name = Tag.substr(0, Blank);
  if (Blank != std::string::npos) Attributes = Tag.substr(Blank + 1);
  return TXmlTagRead::Tag;
}

// Attribute form of S: LF, CR, '"', '&', '<' and '>' become decimal references ("&#10;" ...);
// an "&quot;" already in S is written as "&#34;".
std::string XmlEscapeAttribute(const std::string& S);

// Where attribute Name (ignoring ASCII case, at the start or after a blank) stands in the
// attribute text: the index of its name, or npos.
size_t FindXmlAttribute(const std::string& Text, const std::string& Name);
// Its raw (still escaped) value; empty when absent.
std::string XmlAttributeRaw(const std::string& Text, const std::string& Name);
// Replaces the attribute in its place, or appends it after a blank; EscapedValue goes in as is.
void SetXmlAttributeRaw(std::string& Text, const std::string& Name, const std::string& EscapedValue);
