// Tagged chart texts on a recording surface with fixed metrics (6 pixels a character, 10 high).
#include "chart/tagged_text.h"
#include "tests/chart/chart_fixture.h"

namespace {

// Each test gets a fresh canvas and font, but within one test the canvas log and font state carry
// over from draw to draw.
class TaggedTextTest : public ::testing::Test {
protected:
  TRecordingCanvas C;
  TFont F;
  // Only entries that begin with "text " are kept, in drawing order, so font and pen entries do
  // not disturb a comparison.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const std::string& e : C.Log)
      if (e.rfind("text ", 0) == 0) t.push_back(e);
    return t;
  }
};

// Widths follow from 6 pixels a character: three one-character runs end at 18, and "a <b>" is five
// characters, so 30. A break starts again at x 0, 10 lower, and the two lines' widths are not
// added. An unknown tag is drawn as it was written, brackets included: 7 characters, 42.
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
    // Texts() reads the whole log, so entries of the previous case would be counted in this one.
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
  // The tag gives red first, while TColor holds red in its lowest byte, so #FF0000 becomes
  // 0x0000FF. SIZE=+2 is relative to the font passed in: 8 + 2 = 10.
  EXPECT_EQ(C.FontColour, TColor(0x0000FF));
  EXPECT_EQ(C.FontLog, "Arial 10");
  DrawTaggedText(C, F, 0, 0, "<H1>T</>");
  EXPECT_EQ(C.FontLog, "Arial 8");
  DrawTaggedText(C, F, 0, 0, "<B>T</>");
  EXPECT_EQ(C.FontLog, "Arial 8");
  DrawTaggedText(C, F, 0, 0, "<B><I><BIG>T</>");
  // One </> undoes only the innermost tag: the size is back at 8, while bold and italic stay.
  EXPECT_EQ(C.FontLog, "Arial 8 bold italic");
  DrawTaggedText(C, F, 0, 0, "<PRE>t");
  EXPECT_EQ(C.FontLog, "COURIER NEW 8");
  // an unbalanced text leaves nothing behind for the next one
  DrawTaggedText(C, F, 0, 0, "<B>open");
  DrawTaggedText(C, F, 0, 0, "plain</>");
  EXPECT_EQ(C.FontLog, "Arial 8");
  // An unknown attribute and an unknown weight both raise instead of being skipped.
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
    // The message quotes what follows the unmatched bracket.
    EXPECT_EQ(e.Message(), "Missing > at bc");
  }
  C.Log.clear();
  DrawTaggedText(C, F, 5, 7, "<IMG SRC=x.bmp>");
  // The box is 40 x 40 from the drawing position. The rectangle's far corner 45, 47 lies one past
  // the last pixel, so the diagonals end at 44 and 46.
  EXPECT_EQ(C.Log, (std::vector<std::string>{"pen 0000FF 1", "rect 5 7 45 47", "line 5 7 44 46", "line 5 46 44 7"}));
  EXPECT_EQ(ParseTagColor("lime"), TColor(0x00FF00));
  EXPECT_EQ(ParseTagColor("clRed"), clRed);
}

// A picture whose stream holds its width and height as two bytes; a first byte 0 cannot be read.
class TTinyGraphic : public TGraphic {
public:
  void Draw(TCanvas&, const TRect&) override {}
  void LoadFromStream(TStream& Stream) override {
    uint8_t b[2] = {};
    Stream.ReadBuffer(b, 2);
    // Thrown before the size is set, so a failed picture stays 0 x 0 and empty.
    if (b[0] == 0) throw Exception("bad picture");
    FW = b[0];
    FH = b[1];
  }
  void SaveToStream(TStream&) override {}
  int Width() const override { return FW; }
  int Height() const override { return FH; }
  void SetWidth(int V) override { FW = V; }
  void SetHeight(int V) override { FH = V; }
  bool Empty() const override { return FW == 0; }
  std::unique_ptr<TGraphic> NewSame() const override { return std::make_unique<TTinyGraphic>(); }

private:
  int FW = 0, FH = 0;
};

TEST_F(TaggedTextTest, ImagesFromTheHooksMoveTheTextOrFallBackToTheBox) {
  std::vector<std::string> asked;
  // The extension arrives in upper case and without its dot, "a.pic" as "PIC". A null result means
  // there is no picture class for it.
  TaggedGraphicFactory() = [&](const std::string& Ext) -> std::unique_ptr<TGraphic> {
    asked.push_back(Ext);
    if (Ext != "PIC") return nullptr;
    return std::make_unique<TTinyGraphic>();
  };
  // The loader returns 0 for success. Success with nothing written is a case of its own and also
  // ends in the box.
  TaggedImageLoader() = [](const std::string& Source, TStream& Stream) {
    if (Source == "missing.pic") return 1;
    if (Source == "empty.pic") return 0;
    const uint8_t b[2] = {uint8_t(Source == "bad.pic" ? 0 : 20), 30};
    Stream.WriteBuffer(b, 2);
    return 0;
  };
  struct Case {
    std::string Text;
    bool Box;
    std::string After;  // where the following text lands
  } cases[] = {
      {"<IMG SRC=\"a.pic\">t", false, "text 25 37 t"},          // moved by the picture's 20 x 30
      {"<IMG SRC=a.pic WIDTH=8 HEIGHT=9>t", false, "text 13 16 t"},  // by the given size
      {"<IMG SRC=a.bmp>t", true, "text 5 7 t"},                   // no picture for the extension
      {"<IMG SRC=missing.pic>t", true, "text 5 7 t"},             // the loader fails
      {"<IMG SRC=empty.pic>t", true, "text 5 7 t"},               // nothing loaded
      {"<IMG SRC=bad.pic>t", true, "text 5 7 t"},                 // the picture cannot be read
  };
  for (const Case& k : cases) {
    C.Log.clear();
    DrawTaggedText(C, F, 5, 7, k.Text);
    // The red pen is set for the box, so its log entry tells the box from a picture.
    const bool box = std::find(C.Log.begin(), C.Log.end(), "pen 0000FF 1") != C.Log.end();
    EXPECT_EQ(box, k.Box) << k.Text;
    EXPECT_EQ(Texts(), std::vector<std::string>{k.After}) << k.Text;
  }
  EXPECT_EQ(asked.front(), "PIC");
  // The hooks outlive this test and the factory refers to the local vector, so they must be
  // cleared before it goes.
  TaggedGraphicFactory() = nullptr;
  TaggedImageLoader() = nullptr;
}

}  // namespace
