// The hint mark-up: what each spelling draws, where lines break, and the size it reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/sysutils.h"
#include "skin/controls/hint_markup.h"

namespace {

using skin::TkHtml;

constexpr int kMarkupW = 400, kMarkupH = 120;

std::unique_ptr<TBitmap> MarkupCanvas() {
  auto B = std::make_unique<TBitmap>(kMarkupW, kMarkupH, TPixelFormat::pf32bit);
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(TRect(0, 0, kMarkupW, kMarkupH));
  B->Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
  B->Canvas()->Font()->SetName("DejaVu Sans");
  B->Canvas()->Font()->SetHeight(-14);
  B->Canvas()->Font()->SetColor(clBlack);
  return B;
}

std::vector<uint32_t> MarkupPixels(TBitmap* B) {
  std::vector<uint32_t> Px;
  for (int y = 0; y < B->Height(); ++y) {
    auto* Row = static_cast<uint32_t*>(B->ScanLine(y));
    for (int x = 0; x < B->Width(); ++x) Px.push_back(Row[x] & 0xFFFFFF);
  }
  return Px;
}

struct TMarkupResult {
  std::unique_ptr<TBitmap> Bitmap;
  TRect R;
};

TMarkupResult RenderMarkup(const std::string& Text, TRect Area = TRect(4, 3, 0, 0)) {
  TMarkupResult Out{MarkupCanvas(), TRect()};
  TkHtml H;
  H.Init(Out.Bitmap.get(), Text, Area);
  H.Render(Out.R);
  return Out;
}

// The same canvas with Plain drawn at the area's top-left in one piece.
std::vector<uint32_t> PlainPixels(const std::string& Plain) {
  auto B = MarkupCanvas();
  B->Canvas()->TextOut(4, 3, Plain);
  return MarkupPixels(B.get());
}

struct TMarkupSpelling {
  const char* Markup;
  const char* Shown;
};

// Each mark-up draws exactly the text beside it: nothing lost before or after an entity, tags
// that are not ours shown as written, entities as Unicode characters.
TEST(HintMarkup, DrawsEachSpellingAsItsText) {
  const TMarkupSpelling Cases[] = {
      {"text &amp; text", "text & text"},
      {"<<B>", "<B>"},
      {"a < b", "a  b"},
      {"<X>", "<X>"},
      {"</P>", "</P>"},
      {"<P ALIGN=left>x", "<P ALIGN=left>x"},
      {"<b ", "b "},
      {"&#39;", "&#39;"},
      {"&39;", "'"},
      {"&AMP;", "&"},
      {"&EACUTE;", "&EACUTE;"},
      {"&Eacute;", "\xC3\x89"},
      {"&aacute;", "\xC3\xA1"},
      {"&#225;", "\xC3\xA1"},
      {"&#153;", "\xE2\x84\xA2"},
      {"&Trade; &euro;", "\xE2\x84\xA2 \xE2\x82\xAC"},
      {"&nb sp;", "&nb sp;"},
      {"5 &lt 6", "5 &lt 6"},
      {"Допустимый &laquo;диапазон&raquo;", "Допустимый \xC2\xAB" "диапазон\xC2\xBB"},
  };
  for (const TMarkupSpelling& C : Cases) {
    SCOPED_TRACE(C.Markup);
    TMarkupResult M = RenderMarkup(C.Markup);
    EXPECT_EQ(MarkupPixels(M.Bitmap.get()), PlainPixels(C.Shown));
    auto B = MarkupCanvas();
    EXPECT_EQ(M.R, TRect(0, 0, 4 + B->Canvas()->TextWidth(C.Shown), 3 + B->Canvas()->TextHeight("X")));
  }
}

TEST(HintMarkup, EntityNamesAndNumbers) {
  const std::pair<const char*, char32_t> Cases[] = {
      {"amp", U'&'},     {"AmP", U'&'},         {"#38", U'&'},    {"ndash", 0x2013}, {"#8211", 0x2013},
      {"#153", 0x2122},  {"TRADE", 0x2122},     {"Eacute", 0xC9}, {"eacute", 0xE9}, {"EACUTE", 0},
      {"AElig", 0xC6},   {"aelig", 0xE6},       {"Aelig", 0},     {"#180", 0xB4},   {"#96", U'`'},
      {"39", U'\''},     {"#39", 0},            {"", 0},          {"x", 0},         {"nbsp", 0xA0},
  };
  for (const auto& [Name, Char] : Cases) EXPECT_EQ(TkHtml::EntityChar(Name), Char) << Name;
}

TEST(HintMarkup, ColourWords) {
  const std::pair<const char*, TColor> Cases[] = {
      {"RED", 0x0000FF},   {"navy", 0x800000},   {"#FF8000", 0x0080FF}, {"FF8000", 0x0080FF},
      {"FF8000H", 0x0080FF}, {"#12345G", 0},      {"PINK", 0},           {"", 0},
  };
  for (const auto& [Word, Color] : Cases) EXPECT_EQ(TkHtml::ParseColorWord(Word), Color) << Word;
}

TEST(HintMarkup, LineBreaksAndHeights) {
  auto B = MarkupCanvas();
  const int Th = B->Canvas()->TextHeight("X");
  // an empty text takes no width and ends at the area's top
  EXPECT_EQ(RenderMarkup("", TRect(0, 7, 0, 0)).R, TRect(0, 0, 0, 7));
  // the three line breaks draw the same; two lines are two heights and the gap
  std::vector<uint32_t> First;
  for (const char* Text : {"ab<BR>c", "ab<br/>c", "ab<P>c"}) {
    SCOPED_TRACE(Text);
    TMarkupResult M = RenderMarkup(Text, TRect(0, 0, 0, 0));
    EXPECT_EQ(M.R, TRect(0, 0, B->Canvas()->TextWidth("ab"), 2 * Th + 2));
    if (First.empty()) First = MarkupPixels(M.Bitmap.get());
    EXPECT_EQ(MarkupPixels(M.Bitmap.get()), First);
  }
  // a break on an empty line still moves down by a text height; line feeds in the text do not
  EXPECT_EQ(RenderMarkup("<BR>x", TRect(0, 0, 0, 0)).R.Bottom, 2 * Th + 2);
  EXPECT_EQ(RenderMarkup("a\r\nb", TRect(0, 0, 0, 0)).R, TRect(0, 0, B->Canvas()->TextWidth("ab"), Th));
}

TEST(HintMarkup, StylesSwitchOnAndOff) {
  auto Bold = MarkupCanvas();
  Bold->Canvas()->Font()->SetStyle(TFontStyles{fsBold});
  Bold->Canvas()->TextOut(4, 3, "ab");
  int X = 4 + Bold->Canvas()->TextWidth("ab");
  Bold->Canvas()->Font()->SetStyle(TFontStyles{});
  Bold->Canvas()->TextOut(X, 3, "cd");
  std::vector<uint32_t> Expected = MarkupPixels(Bold.get());
  // a closing tag whose name starts with B (so also </BR>) ends bold without breaking the line
  for (const char* Text : {"<B>ab</B>cd", "<b>ab</br>cd", "<B>ab</BIG>cd"}) {
    SCOPED_TRACE(Text);
    TMarkupResult M = RenderMarkup(Text);
    EXPECT_EQ(MarkupPixels(M.Bitmap.get()), Expected);
    EXPECT_EQ(M.R.Bottom, 3 + Bold->Canvas()->TextHeight("X"));
  }
  // styles are not stacked, and they stay on the canvas when left open
  TMarkupResult Open = RenderMarkup("<I><U>x</I>");
  EXPECT_EQ(Open.Bitmap->Canvas()->Font()->Style(), TFontStyles{fsUnderline});
}

TEST(HintMarkup, FontTagsPushAndPop) {
  TMarkupResult M = RenderMarkup("<FONT COLOR=\"#FF0000\" SIZE=+6 FACE=\"DejaVu Serif\">W</FONT>W");
  auto Ref = MarkupCanvas();
  const int Base = Ref->Canvas()->Font()->Size();
  // the canvas font is back to what it was once the FONT tag is closed
  EXPECT_EQ(M.Bitmap->Canvas()->Font()->Color(), clBlack);
  EXPECT_EQ(M.Bitmap->Canvas()->Font()->Size(), Base);
  EXPECT_EQ(M.Bitmap->Canvas()->Font()->Name(), "DejaVu Sans");
  // the first W is red and taller: the line is as high as the larger font
  Ref->Canvas()->Font()->SetSize(Base + 6);
  Ref->Canvas()->Font()->SetName("DEJAVU SERIF");
  EXPECT_EQ(M.R.Bottom, 3 + Ref->Canvas()->TextHeight("X"));
  bool Red = false;
  for (uint32_t P : MarkupPixels(M.Bitmap.get())) Red |= (P == 0xFF0000);
  EXPECT_TRUE(Red);
  // SIZE steps down with "-" and sets a plain number; a closing FONT with nothing pushed is ignored
  TMarkupResult Down = RenderMarkup("<FONT SIZE=-2>a</FONT></FONT><FONT SIZE=20>");
  EXPECT_EQ(Down.Bitmap->Canvas()->Font()->Size(), 20);
}

TEST(HintMarkup, MalformedSizeRaisesButReportsTheSize) {
  auto B = MarkupCanvas();
  TkHtml H;
  H.Init(B.get(), "ab<FONT SIZE=big>c", TRect(0, 0, 0, 0));
  TRect R(-1, -1, -1, -1);
  EXPECT_THROW(H.Render(R), EConvertError);
  EXPECT_EQ(R, TRect(0, 0, 0, 0));  // the line of "ab" was not finished
  EXPECT_EQ(H.LineWidth, B->Canvas()->TextWidth("ab"));
}

// Lines wrap at the area's right edge: between words, and inside a word wider than a line
// (with a hyphen); no line runs past the edge and the whole text is drawn.
TEST(HintMarkup, WrapsAtTheAreaEdge) {
  auto B = MarkupCanvas();
  const int Th = B->Canvas()->TextHeight("X");
  const int Limit = B->Canvas()->TextWidth("word word") + 2;
  TMarkupResult Words = RenderMarkup("word word word word", TRect(0, 0, Limit, 0));
  EXPECT_EQ(Words.R.Bottom, 2 * Th + 2);
  EXPECT_LE(Words.R.Right, Limit + B->Canvas()->TextWidth(" "));
  // a word too long for any line is cut into hyphenated pieces that each fit
  const std::string Long(40, 'm');
  const int Narrow = B->Canvas()->TextWidth("mmmmm");
  TkHtml H;
  auto C = MarkupCanvas();
  H.Init(C.get(), Long, TRect(0, 0, Narrow, 0));
  TRect R;
  H.Render(R);
  EXPECT_LE(R.Right, Narrow);
  EXPECT_GT(R.Bottom, 4 * (Th + 2));  // at least five lines, all characters placed
  // an area without width never wraps
  EXPECT_EQ(RenderMarkup(Long, TRect(0, 0, 0, 0)).R.Bottom, Th);
}

}  // namespace
