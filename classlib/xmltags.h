#pragma once
// The reading core of the program's two small XML trees (the report engine's templates and the
// script engine's grammars and program trees): tags with their raw attribute text (brought to one
// form whatever quotes and blanks the file used), comments skipped, attributes found ignoring
// ASCII case, values escaped as decimal references. Each tree
// keeps its own element type, its own unescaping and its own errors; both read their elements
// with ReadXmlElement.
#include <cstddef>
#include <memory>
#include <string>

enum class TXmlTagRead {
  Tag,           // Name and Attributes hold the next tag
  EndOfData,     // the data ended outside a tag (an unclosed comment included)
  EndInsideTag,  // the data ended inside a tag: the file was cut off
  LessInsideTag,  // a '<' inside a tag: the file is malformed
  BadAttribute    // an attribute that cannot be read: Attributes holds the tag's text from it on
};

// The blanks XML allows between a tag's parts.
inline bool IsXmlBlank(int C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Rewrites a tag's attribute text, read as XML allows it to be written (values in double or
// single quotes, any blanks around "=" and between attributes), into the form the trees keep and
// search: Name="Value" pairs separated by one blank, a double quote inside a value as "&#34;";
// values are left as written otherwise. Closing is the one character that may end the text
// ('/' of an empty element, '?' of a processing instruction); it is kept, without blanks before
// it. Returns npos, or the index of the first attribute that cannot be read (a name without "="
// or without a quoted value, attributes without a blank between them); Text is then unchanged.
size_t NormalizeXmlAttributes(std::string& Text, char Closing);

// Reads the next tag from Next(), which returns a byte (0..255) or -1 at the end of the data.
// Text between tags and <!-- comments --> are skipped; a '>' inside a quoted value does not end
// the tag. Name is the tag up to its first blank ("/name" for an end tag, "?xml" for the header);
// Attributes the rest, as NormalizeXmlAttributes leaves it.
template <class TNext>
TXmlTagRead ReadXmlTag(TNext&& Next, std::string& Name, std::string& Attributes) {
  enum { Outside, InTag, InComment } State = Outside;
  std::string Tag;
  int Dashes = 0;
  char Quote = 0;  // the quote of the value being read
  int C;
  Name.clear();
  Attributes.clear();
  while ((C = Next()) >= 0) {
    if (State == Outside) {
      if (C == '<') State = InTag;
    } else if (State == InTag) {
      // XML has '<' escaped inside values too: a runaway quote stops at the next tag.
      if (C == '<') return TXmlTagRead::LessInsideTag;
      if (Quote) {
        if (C == Quote) Quote = 0;
      } else if (C == '>') {
        break;
      } else if (C == '"' || C == '\'') {
        Quote = char(C);
      }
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
  size_t Blank = 0;
  while (Blank < Tag.size() && !IsXmlBlank(Tag[Blank])) ++Blank;
  Name.assign(Tag, 0, Blank);
  if (Blank < Tag.size()) Attributes.assign(Tag, Blank + 1);
  const size_t Bad = NormalizeXmlAttributes(Attributes, !Name.empty() && Name[0] == '?' ? '?' : '/');
  if (Bad == std::string::npos) return TXmlTagRead::Tag;
  Attributes.erase(0, Bad);
  return TXmlTagRead::BadAttribute;
}

// How deeply elements may nest: deeper than any template, grammar or program tree holds, so a
// deeper file is malformed (and never overflows the stack).
inline constexpr int kXmlMaxDepth = 3000;

// Reads one element into Item (its tag's name into Name, the attribute text into Text) and, unless
// it closes itself, its children up to its end tag, each added with AddItem. Returns true when an
// end tag or the end of the data came instead of an element: Item->Name then holds that end tag
// ("/name"), or nothing at the end of the data. Depth counts the elements around Item. The reader
// supplies what differs between the trees:
//   ReadTag(Name, Attributes)  the next tag, Name empty at the end of the data (throws on a bad tag)
//   TooDeep()                  throws: Depth reached kXmlMaxDepth
//   CheckEnd(Item, EndTag)     the children of Item ended with EndTag (empty: the data ended);
//                              throws when that does not close Item
//   Position(), Closed(Item, Start)  optional: Item is read whole, its tag started at Start
template <class TItem, class TReader>
bool ReadXmlElement(TReader& Reader, TItem* Item, int Depth = 0) {
  if (Depth >= kXmlMaxDepth) Reader.TooDeep();
  constexpr bool WantsClosed = requires(TReader & R, TItem & I) { R.Closed(I, R.Position()); };
  const auto Start = [&] {
    if constexpr (WantsClosed) return Reader.Position();
    else return 0;
  }();
  Reader.ReadTag(Item->Name, Item->Text);
  if (Item->Name.empty() || Item->Name[0] == '/') return true;
  if (Item->Name.back() == '/') {
    Item->Name.pop_back();
    return false;
  }
  if (!Item->Text.empty() && Item->Text.back() == '/') {
    Item->Text.pop_back();
    return false;
  }
  for (;;) {
    auto Child = std::make_unique<TItem>();
    if (ReadXmlElement(Reader, Child.get(), Depth + 1)) {
      Reader.CheckEnd(*Item, Child->Name);
      break;
    }
    Item->AddItem(Child.release());
  }
  if constexpr (WantsClosed) Reader.Closed(*Item, Start);
  return false;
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
