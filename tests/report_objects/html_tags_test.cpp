#include "report/html_tags.h"

#include <gtest/gtest.h>

namespace {

struct ParsedLine {
  std::u16string Text;
  TrptHTMLTags Tags;
};

ParsedLine Parse(std::u16string S, bool Allow = true) {
  TrptHTMLTagsList L;
  L.AllowTags = Allow;
  L.ResetTags(clBlack, 10, {});
  L.ParseTags(S);
  return {S, L.Count() ? L.Line(0) : TrptHTMLTags{}};
}

TEST(HtmlTagsTest, TagsBecomePerCharacterRecordsWithSourcePositions) {
  ParsedLine P = Parse(u"<b>a</b>b");
  ASSERT_EQ(P.Text, u"ab");
  ASSERT_EQ(P.Tags.size(), 2u);
  EXPECT_TRUE(P.Tags[0].FontStyle.Contains(fsBold));
  EXPECT_FALSE(P.Tags[0].SameAsPrevious);  // differs from the default style
  EXPECT_FALSE(P.Tags[1].FontStyle.Contains(fsBold));
  EXPECT_FALSE(P.Tags[1].SameAsPrevious);
  EXPECT_EQ(P.Tags[0].SourcePos, 4);
  EXPECT_EQ(P.Tags[1].SourcePos, 9);
}

TEST(HtmlTagsTest, RecognisedAndUnrecognisedTags) {
  struct Case {
    std::u16string Source, Text;
    TColor Color;
    bool Lowered, Reduced, Strike;
  } Cases[] = {
      {u"<xyz>a", u"a", clBlack, false, false, false},  // an unknown five-character tag vanishes
      {u"<abcdef>a", u"<abcdef>a", clBlack, false, false, false},  // a longer one stays text
      {u"<font color=\"#FF0000\">a", u"a", clRed, false, false, false},
      {u"<FONT COLOR=Red>a", u"a", clRed, false, false, false},
      {u"<font color=\"red\">a", u"<font color=\"red\">a", clBlack, false, false, false},
      {u"<sub>a", u"a", clBlack, true, true, false},
      {u"<sup>a", u"a", clBlack, false, true, false},
      {u"<sub></sub>a", u"a", clBlack, false, false, false},
      {u"<strike>a", u"a", clBlack, false, false, true},
  };
  for (const Case& C : Cases) {
    ParsedLine P = Parse(C.Source);
    SCOPED_TRACE(std::string(C.Source.begin(), C.Source.end()));
    ASSERT_EQ(P.Text, C.Text);
    const TrptHTMLTag& Last = P.Tags.back();
    EXPECT_EQ(Last.FontColor, C.Color);
    EXPECT_EQ(Last.Lowered == 1, C.Lowered);
    EXPECT_EQ(Last.Reduced, C.Reduced);
    if (C.Reduced) {
      EXPECT_EQ(Last.PointSize, 7);  // round(10 / 1.5)
    }
    EXPECT_EQ(Last.FontStyle.Contains(fsStrikeOut), C.Strike);
  }
}

TEST(HtmlTagsTest, WithoutTagsEverythingIsTextAndAnEmptyLineIsABlank) {
  ParsedLine P = Parse(u"<b>a", false);
  EXPECT_EQ(P.Text, u"<b>a");
  for (const TrptHTMLTag& T : P.Tags) EXPECT_TRUE(T.SameAsPrevious);
  P = Parse(u"<b></b>");
  EXPECT_EQ(P.Text, u" ");
  EXPECT_EQ(P.Tags.size(), 1u);
}

TEST(HtmlTagsTest, NoWrapSpansAreMarked) {
  ParsedLine P = Parse(u"a<nowrap>b c</nowrap>d");
  ASSERT_EQ(P.Text, u"ab cd");
  EXPECT_FALSE(P.Tags[0].NoWrap);
  EXPECT_TRUE(P.Tags[2].NoWrap);
  EXPECT_FALSE(P.Tags[4].NoWrap);
}

TEST(HtmlTagsTest, SplittingALineKeepsTheBreakPositionOrAddsAHyphenRecord) {
  TrptHTMLTagsList L;
  L.ResetTags(clBlack, 10, {});
  std::u16string S = u"aaa bbb";
  L.ParseTags(S);
  L.SplitLineTags(4, false);  // the blank stays with the first line
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Line(0).size(), 4u);
  EXPECT_EQ(L.Line(1).size(), 3u);
  EXPECT_EQ(L.Line(1)[0].SourcePos, 4);  // takes over the blank's position
  L.SplitLineTags(1, true);
  EXPECT_EQ(L.Line(1).size(), 2u);  // one letter and the hyphen
  EXPECT_EQ(L.Line(2).size(), 2u);
}

TEST(HtmlTagsTest, RussianHyphenation) {
  struct Case {
    std::u16string Word;
    size_t Overflow;
    std::u16string Part;
  } Cases[] = {
      {u"МОЛОКО", 4, u"МО"},  // candidates 2 and 4; the fifth letter does not fit
      {u"молоко", 6, u"моло"},
      {u"КОТ", 2, u""},  // three letters or fewer: never
      {u"ВАННА", 4, u"ВАН"},  // a double consonant before a vowel splits between the two
      {u"ВОЙНА", 4, u"ВОЙ"},  // never between a vowel and Й
      {u"ПЬЕСА", 4, u"ПЬЕ"},  // never before Ь
      {u"МОЛОКО", 1, u""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Overflow);
    EXPECT_EQ(HyphenateWord(C.Word, 0, C.Overflow), C.Part);
  }
  // The word runs from its start to the next separator after the overflow point.
  EXPECT_EQ(HyphenateWord(u"ах молоко, да", 3, 7), u"мо");
}

}  // namespace
