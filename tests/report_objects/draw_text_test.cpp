#include "report/draw_text.h"

#include "classlib/graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Lays out text with the drawing layer's real font metrics (Arial 10 at 600 dpi).
class DrawTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrptDrawText::EnterDrawText();
    Font.SetPixelsPerInch(96);
    Font.SetName("Arial");
    Font.SetSize(10);
    Font.SetColor(clBlack);
    D.ApplyFont(&Font);
    D.ApplyOptions(true, false, 0, true, true, false, false);
    D.ApplySpacing(2, 0, 0);
  }
  void TearDown() override { TrptDrawText::LeaveDrawText(); }

  // Width of a text in report units at the measuring resolution.
  long double Measure(const std::u16string& S) {
    SIZE Sz{};
    GetTextExtentPoint32W(D.MeasureCanvas()->Handle(), reinterpret_cast<LPCWSTR>(S.data()), int(S.size()), &Sz);
    return Sz.cx / 6.25L;
  }

  void Layout(const std::u16string& Text, int Width, int Height = 1000) {
    Lines.SetText(Text);
    D.ApplyBounds(TRect(0, 0, Width, Height), TRect(0, 0, Width, Height), 1, 1, 1);
    D.LayOutLines(Lines);
  }

  TFont Font;
  TrptDrawText D;
  TWideStrings Lines;
};

TEST_F(DrawTextTest, TwoWordsBreakAtTheBlank) {
  int W = int(std::ceil(Measure(u"Hello World") - 5));
  Layout(u"Hello World", W);
  ASSERT_EQ(D.OutputLines().size(), 2u);
  EXPECT_EQ(D.OutputLines()[0], u"Hello");
  EXPECT_EQ(D.OutputLines()[1], u"World");
  EXPECT_EQ(D.LineFlags()[0], lfParagraphStart);
  EXPECT_EQ(D.LineFlags()[1], lfParagraphEnd);
  // Wide enough: one line carrying both flags.
  Layout(u"Hello World", int(Measure(u"Hello World")) + 2);
  ASSERT_EQ(D.OutputLines().size(), 1u);
  EXPECT_EQ(D.LineFlags()[0], lfParagraphStart | lfParagraphEnd);
}

TEST_F(DrawTextTest, LongWordIsCutAtTheOverflowOrHyphenatedWithWordBreak) {
  std::u16string Word = u"МОЛОКОМОЛОКО";
  int W = int(Measure(u"МОЛОК"));  // the sixth letter is the first that does not fit
  Layout(Word, W + 1);
  ASSERT_GE(D.OutputLines().size(), 2u);
  EXPECT_EQ(D.OutputLines()[0].size(), 5u);
  D.ApplyOptions(true, false, 0, true, true, true, false);
  Layout(Word, W + 1);
  ASSERT_GE(D.OutputLines().size(), 2u);
  EXPECT_EQ(D.OutputLines()[0], u"МОЛО-");
  EXPECT_EQ(D.OutputLines()[1].substr(0, 2), u"КО");
}

TEST_F(DrawTextTest, EmptyLineIsOneBlankAndHeightsFollowTheLineStep) {
  Layout(u"\r\n", 200);
  ASSERT_EQ(D.OutputLines().size(), 1u);
  EXPECT_EQ(D.OutputLines()[0], u" ");
  // Char height of 10 pt at 600 dpi is 83 / 6.25 report units.
  long double H = 83 / 6.25L;
  EXPECT_NEAR(D.LineStep(), H + 2, 1e-9);
  D.ApplySpacing(-2, 0, 0);
  Layout(u"a\r\nb\r\nc", 200);
  EXPECT_NEAR(D.TextBlockHeight(), 3 * (H - 2) + 2, 1e-9);
}

TEST_F(DrawTextTest, TakeFittingPartKeepsWhatFitsAndReturnsTheRest) {
  long double Step = D.LineStep();
  int Room = int(std::ceil(2 * Step)) - 1;  // two whole lines, not three
  Layout(u"one\r\ntwo\r\nthree", 200, Room);
  bool Continues = true;
  EXPECT_EQ(D.TakeFittingPart(Continues), u"three\r\n");
  EXPECT_FALSE(Continues);
  EXPECT_EQ(D.OutputLines().size(), 2u);
  EXPECT_EQ(D.FittedText(), u"one\r\ntwo\r\n");
  // With tags the rest starts with tags restoring its colour and styles.
  D.ApplyOptions(true, true, 0, true, true, false, false);
  Layout(u"one\r\ntwo\r\n<b><font color=\"#00FF00\">three</font></b>", 200, Room);
  EXPECT_EQ(D.TakeFittingPart(Continues), u"<font color=\"#00FF00\"><b>three</font></b>\r\n");
}

TEST_F(DrawTextTest, ASplitParagraphContinuesWithoutItsLeadingBlank) {
  int W = int(std::ceil(Measure(u"aaa bbb") - 3));
  Layout(u"aaa bbb ccc", W, int(std::floor(D.LineStep())));
  ASSERT_GE(D.OutputLines().size(), 2u);
  bool Continues = false;
  std::u16string Rest = D.TakeFittingPart(Continues);
  EXPECT_TRUE(Continues);
  EXPECT_EQ(Rest, u"bbb ccc\r\n");
}

TEST_F(DrawTextTest, WidestLineAddsCharacterSpacingAndTheParagraphIndent) {
  Layout(u"abc", 1000);
  long double Plain = D.WidestLine();
  EXPECT_NEAR(Plain, Measure(u"abc"), 0.2);
  D.ApplySpacing(2, 1, 8);
  Layout(u"abc", 1000);
  EXPECT_NEAR(D.WidestLine(), Plain + 3 + 8, 0.2);
}

TEST_F(DrawTextTest, LinesLongerThanAnyFixedArrayAreMeasured) {
  std::u16string Long(40000, u'x');
  D.ApplyOptions(false, false, 0, true, true, false, false);
  Layout(Long, 100);
  ASSERT_EQ(D.OutputLines().size(), 1u);
  EXPECT_NEAR(D.WidestLine(), Measure(Long), 1);
  // Wrapped, every output line holds the same number of letters but the last.
  Long = std::u16string(40000, u'x');
  D.ApplyOptions(true, false, 0, true, true, false, false);
  Layout(Long, 100);
  ASSERT_GT(D.OutputLines().size(), 100u);
  EXPECT_EQ(D.OutputLines()[0].size(), D.OutputLines()[1].size());
}

// The widest character spacing a file may give, over a long line, took the positions of its
// characters past the integers (a prepared report's long memo with a spacing of 99999).
TEST_F(DrawTextTest, TheWidestCharacterSpacingOverALongLineIsLaidOut) {
  const std::u16string Long(4000, u'x');
  struct TCase {
    long double Spacing;
    size_t Lines;
  } Cases[] = {{1000000, 4000}, {-1000000, 1}};
  for (const TCase& C : Cases) {
    D.ApplySpacing(2, C.Spacing, 0);
    Layout(Long, 100);
    EXPECT_EQ(D.OutputLines().size(), C.Lines) << double(C.Spacing);
  }
}

// A font read from a file can be as tall as an integer holds: its many lines are laid out and
// painted without the line steps overflowing, those past any device's reach left unpainted.
TEST_F(DrawTextTest, AFontAsTallAsAnIntegerPaintsItsLines) {
  std::u16string Text;
  for (int I = 0; I < 2055; ++I) Text += u"x\r\n";
  Font.SetHeight(INT32_MIN);
  D.ApplyFont(&Font);
  Layout(Text, 100);
  ASSERT_EQ(D.OutputLines().size(), 2055u);
  TBitmap Bmp(64, 64, pf32bit);
  for (TrptVAlign V : {TrptVAlign::vaTop, TrptVAlign::vaCenter, TrptVAlign::vaBottom})
    D.PaintLines(Bmp.Canvas(), TrptHAlign::haLeft, V);
}

TEST(SpreadIncrementsTest, IncrementsLieEvenly) {
  struct Case {
    int Count, N;
    std::vector<int32_t> Expected;
  } Cases[] = {
      {4, 1, {0, 1, 0, 0}},
      {4, 2, {1, 0, 1, 0}},
      {5, 3, {1, 0, 1, 1, 0}},
      {3, 7, {3, 2, 2}},
  };
  for (const Case& C : Cases) {
    std::vector<int32_t> A(size_t(C.Count), 0);
    SpreadIncrements(A, 0, C.Count - 1, C.N, 1);
    int Sum = 0;
    for (int32_t V : A) Sum += V;
    EXPECT_EQ(Sum, C.N);
    EXPECT_EQ(A, C.Expected);
  }
}

TEST(SpreadIncrementsTest, JustifiedBlanksTakeTheSpareSpaceFirstOnesFirst) {
  std::vector<int32_t> Adv(9, 5);
  DistributeExcess(Adv, u"a b c d e", 10, true);
  EXPECT_EQ(Adv, (std::vector<int32_t>{5, 8, 5, 8, 5, 7, 5, 7, 5}));
  std::vector<int32_t> Narrow(4, 5);
  DistributeExcess(Narrow, u"abcd", -2, false);
  EXPECT_EQ(Narrow, (std::vector<int32_t>{4, 5, 4, 5}));
}

// Paints into a white bitmap and returns the rightmost column with ink.
int RightmostInk(TBitmap& B) {
  int Right = -1;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if ((B.Canvas()->Pixels(X, Y) & 0xFFFFFF) != 0xFFFFFF) Right = std::max(Right, X);
  return Right;
}

TEST_F(DrawTextTest, JustifiedLinesReachTheRightEdgeAndRightAlignedTextEndsThere) {
  auto Paint = [&](TrptHAlign Align, const std::u16string& Text) {
    TBitmap B(300, 60, pf32bit);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 300, 60));
    Lines.SetText(Text);
    D.ApplyBounds(TRect(0, 0, 280, 60), TRect(0, 0, 280, 60), 1, 1, 1);
    D.LayOutLines(Lines);
    D.PaintLines(B.Canvas(), Align, TrptVAlign::vaTop);
    return RightmostInk(B);
  };
  const std::u16string Two = u"a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p";
  const struct {
    TrptHAlign Align;
    const char16_t* Text;
    bool RightToLeft;
    int Low, High;  // where the rightmost ink lies
  } Cases[] = {
      {TrptHAlign::haLeft, u"a b c", false, 5, 59},
      {TrptHAlign::haRight, u"a b c", false, 275, 281},
      // the first line of a wrapped paragraph is justified to the edge
      {TrptHAlign::haBlock, Two.c_str(), false, 276, 282},
      // a paragraph's last line is not: it stands at the left, or at the right when read right to left
      {TrptHAlign::haBlock, u"a b c", false, 5, 59},
      {TrptHAlign::haBlock, u"a b c", true, 275, 281},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << int(C.Align) << ", right to left " << C.RightToLeft);
    D.ApplyOptions(true, false, 0, true, true, false, C.RightToLeft);
    const int Right = Paint(C.Align, C.Text);
    EXPECT_GE(Right, C.Low);
    EXPECT_LE(Right, C.High);
  }
}

// Painting lays out only what the rectangle shows: a memo of two million characters took 20 s
// to draw. The lines it shows are the lines of the whole text, by wrapping and by hard breaks.
TEST_F(DrawTextTest, PaintingLaysOutOnlyWhatTheRectangleShows) {
  std::u16string Words, Breaks, Unbroken(20000, u'ж');
  for (int I = 0; Words.size() < 20000; ++I) Words += u"слово" + std::u16string(size_t(I % 7), u'x') + u" ";
  for (int I = 0; Breaks.size() < 20000; ++I) Breaks += u"строка\r\n";
  for (const std::u16string* Text : {&Words, &Breaks, &Unbroken}) {
    Layout(*Text, 150, 40);
    const std::vector<std::u16string> Whole = D.OutputLines();
    D.LayOutLines(Lines, true);
    const std::vector<std::u16string>& Painted = D.OutputLines();
    size_t Chars = 0;
    for (const std::u16string& L : Painted) Chars += L.size();
    EXPECT_LE(Chars, D.PaintableChars());
    EXPECT_LT(D.PaintableChars(), Text->size() / 4);
    // Lines of 18 units in 40: the rectangle shows three of them, the third cut.
    ASSERT_GE(Painted.size(), 3u);
    for (size_t I = 0; I < 3; ++I) EXPECT_EQ(Painted[I], Whole[I]) << I;
  }
}

}  // namespace
