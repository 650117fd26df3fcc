/*
 * Feeds the tag reader text held in memory and checks what it takes apart and why it stops. The
 * reader pulls its input through a callback that gives one byte per call and -1 at the end, so it
 * needs neither a file nor a length. Each table row pairs a piece of text with the tags or
 * attributes expected and with the result code that ends the reading. One table reads on until
 * something other than a whole tag comes back, the other reads a single tag from each row. The
 * last test works on attribute text alone: finding, replacing, appending and escaping values.
 */
#include "classlib/xmltags.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TTagRun {
  std::vector<std::string> Tags;  // "name|attributes" for each tag read
  TXmlTagRead Last;
};

// Reads until the first result other than Tag and keeps that result in Last. The name and
// attributes of that final call are not recorded, so "<a><b x=\"1" gives just "a|" with
// EndInsideTag.
TTagRun ReadAllTags(const std::string& Data) {
  size_t Pos = 0;
  // The cast to uint8_t keeps bytes from 0x80 up positive. As a signed char, byte 0xFF would turn
  // into -1 and look like the end of the data.
  auto Next = [&]() -> int { return Pos < Data.size() ? uint8_t(Data[Pos++]) : -1; };
  TTagRun Run;
  std::string Name, Attributes;
  while ((Run.Last = ReadXmlTag(Next, Name, Attributes)) == TXmlTagRead::Tag) Run.Tags.push_back(Name + "|" + Attributes);
  return Run;
}

TEST(XmlTags, ReadsTagsAndTellsCutOffFromMalformed) {
  using V = std::vector<std::string>;
  struct Case {
    const char* Data;
    V Tags;
    TXmlTagRead Last;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\r\n<a x=\"1\" ><b/></a>", V{"?xml|version=\"1.0\"?", "a|x=\"1\"", "b/|", "/a|"},
       TXmlTagRead::EndOfData},
      {"<a><!-- <b> -- - --><c/>", V{"a|", "c/|"}, TXmlTagRead::EndOfData},
      {"<a><!-- never closed <b>", V{"a|"}, TXmlTagRead::EndOfData},
      {"<a><b x=\"1", V{"a|"}, TXmlTagRead::EndInsideTag},
      {"<a <b>", V{}, TXmlTagRead::LessInsideTag},
      {"text only", V{}, TXmlTagRead::EndOfData},
  };
  for (const auto& c : cases) {
    TTagRun Run = ReadAllTags(c.Data);
    EXPECT_EQ(Run.Tags, c.Tags) << c.Data;
    EXPECT_EQ(Run.Last, c.Last) << c.Data;
  }
}

// Attributes are read as XML writes them, whatever quotes and blanks a file used, and kept in one
// form (Name="Value", one blank between); what cannot be read is told with the text from the
// first attribute that cannot be read.
TEST(XmlTags, AttributesAreReadAsXmlWritesThem) {
  struct Case {
    const char* Data;
    const char* Tag;  // "name|attributes" read
    TXmlTagRead Result = TXmlTagRead::Tag;
  } cases[] = {
      {"<a x=\"1\" y=\"2\">", "a|x=\"1\" y=\"2\""},
      {"<a x='1' y='2'/>", "a|x=\"1\" y=\"2\"/"},
      {"<a x = \"1\"\ty\t=\t'2'>", "a|x=\"1\" y=\"2\""},
      {"<a\r\n  x=\"1\"\r\n  y=\"2\"\r\n/>", "a|x=\"1\" y=\"2\"/"},
      {"<a\tx='1'  />", "a|x=\"1\"/"},
      {"<a x='say \"hi\"' y=\"it's\">", "a|x=\"say &#34;hi&#34;\" y=\"it's\""},
      {"<a x=\"1 > 0\" y='<'>", "", TXmlTagRead::LessInsideTag},
      {"<a x=\"1 > 0\" y='/>'/>", "a|x=\"1 > 0\" y=\"/>\"/"},
      {"<?xml version='1.0' encoding = 'utf-8' ?>", "?xml|version=\"1.0\" encoding=\"utf-8\"?"},
      {"</a\r\n>", "/a|"},
      {"<a x=\"\" y=''>", "a|x=\"\" y=\"\""},
      {"<a x>", "a|x", TXmlTagRead::BadAttribute},
      {"<a x=1 y=\"2\">", "a|x=1 y=\"2\"", TXmlTagRead::BadAttribute},
      {"<a x=\"1\"y=\"2\">", "a|y=\"2\"", TXmlTagRead::BadAttribute},
      {"<a x='1' = '2'>", "a|= '2'", TXmlTagRead::BadAttribute},
      {"<a x='1' ?>", "a|?", TXmlTagRead::BadAttribute},
      {"</a b>", "/a|b", TXmlTagRead::BadAttribute},
      {"<a x='1>", "", TXmlTagRead::EndInsideTag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Data);
    const std::string Data = c.Data;
    size_t Pos = 0;
    auto Next = [&]() -> int { return Pos < Data.size() ? uint8_t(Data[Pos++]) : -1; };
    std::string Name, Attributes;
    EXPECT_EQ(ReadXmlTag(Next, Name, Attributes), c.Result);
    // For the other results the Tag column is just an empty placeholder and Name and Attributes
    // are not looked at. For BadAttribute they are: <a x="1"y="2"> must leave y="2", without the x
    // that was read.
    if (c.Result == TXmlTagRead::Tag || c.Result == TXmlTagRead::BadAttribute) {
      EXPECT_EQ(Name + "|" + Attributes, c.Tag);
    }
  }
}

TEST(XmlTags, AttributesAreFoundIgnoringCaseOnlyAsWholeNames) {
  std::string Text = "Name=\"a&#34;b\" xname=\"no\" Пусто=\"\"";
  EXPECT_EQ(XmlAttributeRaw(Text, "NAME"), "a&#34;b");
  EXPECT_EQ(XmlAttributeRaw(Text, "ame"), "");  // only at the start or after a blank
  // The value is replaced in place and the name takes the caller's spelling, so Name becomes name.
  // Width is not there yet and is appended after one blank.
  SetXmlAttributeRaw(Text, "name", XmlEscapeAttribute("<1>"));
  SetXmlAttributeRaw(Text, "Width", "7");
  EXPECT_EQ(Text, "name=\"&#60;1&#62;\" xname=\"no\" Пусто=\"\" Width=\"7\"");
  // A reference already in the text is decoded before escaping. Otherwise &quot; would come out as
  // &#38;quot; instead of &#34;, while a lone & still becomes &#38;.
  EXPECT_EQ(XmlEscapeAttribute("a&quot;\r\n&"), "a&#34;&#13;&#10;&#38;");
}

}  // namespace
