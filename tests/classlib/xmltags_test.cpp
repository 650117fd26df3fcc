#include "classlib/xmltags.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TTagRun {
  std::vector<std::string> Tags;  // "name|attributes" for each tag read
  TXmlTagRead Last;
};

TTagRun ReadAllTags(const std::string& Data) {
  size_t Pos = 0;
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

TEST(XmlTags, AttributesAreFoundIgnoringCaseOnlyAsWholeNames) {
  std::string Text = "Name=\"a&#34;b\" xname=\"no\" Пусто=\"\"";
  EXPECT_EQ(XmlAttributeRaw(Text, "NAME"), "a&#34;b");
  EXPECT_EQ(XmlAttributeRaw(Text, "ame"), "");  // only at the start or after a blank
  SetXmlAttributeRaw(Text, "name", XmlEscapeAttribute("<1>"));
  SetXmlAttributeRaw(Text, "Width", "7");
  EXPECT_EQ(Text, "name=\"&#60;1&#62;\" xname=\"no\" Пусто=\"\" Width=\"7\"");
  EXPECT_EQ(XmlEscapeAttribute("a&quot;\r\n&"), "a&#34;&#13;&#10;&#38;");
}

}  // namespace
