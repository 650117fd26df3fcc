// Tagged chart texts on a recording surface with fixed metrics (6 pixels a character, 10 high).
#include "chart/tagged_text.h"
#include "tests/chart/chart_fixture.h"

namespace {

class TaggedTextTest : public ::testing::Test {
protected:
  TRecordingCanvas C;
  TFont F;
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const std::string& e : C.Log)
      if (e.rfind("text ", 0) == 0) t.push_back(e);
    return t;
  }
};

TEST_F(TaggedTextTest, RunsBreaksEntitiesAndUnknownTags) {
  struct Case {
    std::string Text;
    std::vector<std::string> Drawn;
    int Width;
  } cases[] = {
      {"A<B>b</B>c", {"text 0 0 A", "text 6 0 b", "text 12 0 c"}, 18},
      {"x<BR>y", {"text 0 0 x", "text 0 10 y"}, 6},
      {"a &lt;b&gt;", {"text 0 0 a <b>"}, 30},
      {"<TABLE>", {"text 0 0 <TABLE>"}, 42},
  };
  for (auto& c : cases) {
    C.Log.clear();
    const TSize e = DrawTaggedText(C, F, 0, 0, c.Text);
    EXPECT_EQ(Texts(), c.Drawn) << c.Text;
    EXPECT_EQ(e.cx, c.Width) << c.Text;
    EXPECT_EQ(MeasureTaggedText(C, F, c.Text).cx, c.Width) << c.Text;
  }
}

TEST_F(TaggedTextTest, FontsAndTheirRestores) {
  F.SetName("Arial");
  F.SetSize(8);
  DrawTaggedText(C, F, 0, 0, "<FONT COLOR=#FF0000 SIZE=+2>r");
  EXPECT_EQ(C.FontColour, TColor(0x0000FF));
  EXPECT_EQ(C.FontLog, "Arial 10");
  DrawTaggedText(C, F, 0, 0, "<H1>T</>");
  EXPECT_EQ(C.FontLog, "Arial 8");
  DrawTaggedText(C, F, 0, 0, "<B>T</>");
  EXPECT_EQ(C.FontLog, "Arial 8");
  DrawTaggedText(C, F, 0, 0, "<B><I><BIG>T</>");
  EXPECT_EQ(C.FontLog, "Arial 8 bold italic");
  DrawTaggedText(C, F, 0, 0, "<PRE>t");
  EXPECT_EQ(C.FontLog, "COURIER NEW 8");
  // an unbalanced text leaves nothing behind for the next one
  DrawTaggedText(C, F, 0, 0, "<B>open");
  DrawTaggedText(C, F, 0, 0, "plain</>");
  EXPECT_EQ(C.FontLog, "Arial 8");
  EXPECT_THROW(DrawTaggedText(C, F, 0, 0, "<FONT NOPE=1>"), Exception);
  EXPECT_THROW(DrawTaggedText(C, F, 0, 0, "<FONT WEIGHT=HEAVY>"), Exception);
  // attributes without blanks between them do not reach before the text
  EXPECT_NO_THROW(DrawTaggedText(C, F, 0, 0, "<FONT SIZE=9>x"));
}

TEST_F(TaggedTextTest, UnclosedTagRaisesAndImagesWithoutPicturesAreBoxes) {
  EXPECT_THROW(DrawTaggedText(C, F, 0, 0, "a<b"), HtmlParserException);
  try {
    DrawTaggedText(C, F, 0, 0, "a<bc");
  } catch (const HtmlParserException& e) {
    EXPECT_EQ(e.Message(), "Missing > at bc");
  }
  C.Log.clear();
  DrawTaggedText(C, F, 5, 7, "<IMG SRC=x.bmp>");
  EXPECT_EQ(C.Log, (std::vector<std::string>{"pen 0000FF 1", "rect 5 7 45 47", "line 5 7 44 46", "line 5 46 44 7"}));
  EXPECT_EQ(ParseTagColor("lime"), TColor(0x00FF00));
  EXPECT_EQ(ParseTagColor("clRed"), clRed);
}

}  // namespace
