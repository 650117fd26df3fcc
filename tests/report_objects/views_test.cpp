/*
 * Draws report views at known places on a small in-memory bitmap and probes single pixels to learn
 * which parts were inked. The other tests compare plain values: device rectangles, texts with
 * bracketed expressions and the attribute string of a changed object. Most views stand alone with
 * a null parent, while the expression test puts its view on a page of a report.
 */
#include <gtest/gtest.h>

#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "report/shapes.h"
#include "report/view.h"

namespace {

// A white bitmap to draw on, with helpers to look at what was drawn.
struct TViewPaper {
  explicit TViewPaper(int W = 200, int H = 200) : B(W, H, pf32bit) {
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, W, H));
  }
  // The mask drops the top byte, so just the three colour bytes decide; anything but pure white is
  // ink.
  bool Ink(int X, int Y) { return (B.Canvas()->Pixels(X, Y) & 0xFFFFFF) != 0xFFFFFF; }
  TColor At(int X, int Y) { return B.Canvas()->Pixels(X, Y) & 0xFFFFFF; }
  TCanvas* C() { return B.Canvas(); }
  TBitmap B;
};

class ViewTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterReportClasses(); }
};

// Edges are offset plus scaled position: X = 5 + 10 * 2 = 25, X1 = 25 + 100 * 2 = 225. A shadow of
// 4 scales to 8 and comes off the far edges: X1 = 217, Y1 = 147 - 8 = 139, DX = 217 - 25 = 192.
TEST_F(ViewTest, DeviceRectangleRoundsEachStepAndKeepsTheShadowInside) {
  TrptView V(nullptr);
  V.SetBounds(10, 20, 100, 50);
  V.CalcDrawRect(nullptr, 2, 2, 5, 7);
  EXPECT_EQ(V.X, 25);
  EXPECT_EQ(V.Y, 47);
  EXPECT_EQ(V.X1, 225);
  EXPECT_EQ(V.Y1, 147);
  V.Frame()->DropShadow = true;
  V.Frame()->ShadowWidth = 4;
  V.CalcDrawRect(nullptr, 2, 2, 5, 7);
  EXPECT_EQ(V.X1, 217);
  EXPECT_EQ(V.Y1, 139);
  EXPECT_EQ(V.DX, 192);
}

TEST_F(ViewTest, ThickLinesLieAcrossTheirDirection) {
  TViewPaper P;
  P.C()->Pen()->SetColor(clBlack);
  // An even width cannot be centred: 4 puts two rows before 20 and one after it, while the odd 3
  // below leaves one column on each side of 100.
  DrawThickLine(P.C(), 10, 20, 60, 20, 4);  // rows 18..21
  for (int Y = 16; Y <= 23; ++Y) EXPECT_EQ(P.Ink(30, Y), Y >= 18 && Y <= 21) << Y;
  DrawThickLine(P.C(), 100, 40, 100, 90, 3);  // columns 99..101
  for (int X = 97; X <= 103; ++X) EXPECT_EQ(P.Ink(X, 60), X >= 99 && X <= 101) << X;
}

TEST_F(ViewTest, FrameSidesBackgroundAndShadow) {
  struct Case {
    const char* Name;
    TrptFrameTypes Typ;
    TColor FrameColor;
    long double Width;
    bool Shadow;
    TColor Fill;
    bool LeftInk, RightInk, TopInk, ShadowInk, FillInk;
  } Cases[] = {
      {"left only", {ftLeft}, clBlack, 2, false, clTransparent, true, false, false, false, false},
      {"all sides", {ftLeft, ftRight, ftTop, ftBottom}, clBlack, 1, false, clTransparent, true, true, true, false, false},
      {"no width", {ftLeft, ftTop}, clBlack, 0, true, clTransparent, false, false, false, true, false},
      {"no colour", {ftLeft, ftTop}, clTransparent, 1, true, clTransparent, false, false, false, true, false},
      {"filled", {}, clBlack, 1, false, clRed, true, false, true, false, true},  // the fill inks the inside
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    TViewPaper P;
    TrptView V(nullptr);
    V.SetBounds(20, 20, 100, 60);
    V.Frame()->Typ = K.Typ;
    V.Frame()->SetColor(K.FrameColor);
    V.Frame()->SetWidth(K.Width);
    V.Frame()->DropShadow = K.Shadow;
    V.Color = K.Fill;
    V.RenderTo(P.C(), 1, 1, 0, 0);
    int X1 = V.X1;
    EXPECT_EQ(P.Ink(20, 50), K.LeftInk);
    if (!K.Shadow) {
      // The filled case expects ink at the left edge but none here: the fill covers column 20 and
      // stops short of X1.
      EXPECT_EQ(P.Ink(X1, 50), K.RightInk);  // the shadow covers the right edge
    }
    EXPECT_EQ(P.Ink(60, 20), K.TopInk);
    EXPECT_EQ(P.Ink(X1 + 2, 50), K.ShadowInk);
    EXPECT_EQ(P.At(60, 50) == clRed, K.FillInk);
  }
  // A left side of width 2 without neighbours is pulled in at both ends.
  TViewPaper P;
  TrptView V(nullptr);
  V.SetBounds(20, 20, 100, 60);
  V.Frame()->Typ = TrptFrameTypes{ftLeft};
  V.Frame()->SetWidth(2);
  V.RenderTo(P.C(), 1, 1, 0, 0);
  EXPECT_FALSE(P.Ink(20, 18));
  EXPECT_FALSE(P.Ink(20, 82));
}

TEST_F(ViewTest, FrameStylesDrawTheirPatterns) {
  for (TrptFrameStyle S : {fsDash, fsDot, fsDashDot, fsDashDotDot, fsAltDot, fsSquare, fsDouble}) {
    SCOPED_TRACE(int(S));
    TViewPaper P;
    TrptView V(nullptr);
    V.SetBounds(20, 20, 150, 60);
    V.Frame()->Typ = TrptFrameTypes{ftTop};
    V.Frame()->SetStyle(S);
    V.Frame()->SetWidth(2);
    V.RenderTo(P.C(), 1, 1, 0, 0);
    int Inked = 0, Gaps = 0;
    // Stays 10 pixels inside the line, which runs from 20 to 170, so blank paper past its ends is
    // not counted as a gap.
    for (int X = 30; X < 160; ++X) {
      bool Any = P.Ink(X, 19) || P.Ink(X, 20) || P.Ink(X, 21);
      (Any ? Inked : Gaps)++;
    }
    EXPECT_GT(Inked, 0);
    if (S == fsDouble) {
      // Two strokes two pixels apart with the transparent middle stroke left out.
      EXPECT_TRUE(P.Ink(80, 18));
      EXPECT_TRUE(P.Ink(80, 22));
    } else {
      EXPECT_GT(Gaps, 0);
    }
  }
}

TEST_F(ViewTest, TagAndUrlExpandBracketsOnlyWhilePrinting) {
  TrptReport Report;
  auto* Page = new TrptReportPage(&Report);
  auto* V = new TrptShapeView(Page);
  V->TagStr = "id=[1+1]";
  V->URL = "http://x/[2*3]/[4]";
  // FetchData overwrites the texts with their results, so the originals must be stored first for
  // RestoreAfterPrint to put back.
  V->SaveBeforePrint();
  V->FetchData();
  EXPECT_EQ(V->TagStr, "id=2");
  EXPECT_EQ(V->URL, "http://x/6/4");
  V->RestoreAfterPrint();
  EXPECT_EQ(V->TagStr, "id=[1+1]");
  // A bracket without its partner is copied through as it stands.
  EXPECT_EQ(ExpandBrackets("a[b]c[d", [](const std::string& E) { return "<" + E + ">"; }), "a<b>c[d");
  // A result is not scanned again, so brackets inside it stay in the text.
  EXPECT_EQ(ExpandBrackets("[x]", [](const std::string&) { return std::string("[y]"); }), "[y]");
}

// Equal objects give an empty string. Colours are written as decimal BGR numbers, so clBlue is
// 0xFF0000 = 16711680, and the "<" in a text is escaped.
TEST_F(ViewTest, DiffListsWhatChangedFromTheTemplateObject) {
  TrptShapeView T(nullptr), C(nullptr);
  EXPECT_EQ(C.DiffAgainstOriginal(&T), "");
  C.Color = clRed;
  C.Frame()->SetWidth(2);
  C.Frame()->LeftLine()->Width = 3;
  C.Frame()->TopLine()->Color = clBlue;
  C.TagStr = "a<b";
  C.Shape = skEllipse;
  EXPECT_EQ(C.DiffAgainstOriginal(&T),
            " Color=\"255\" Frame.Width=\"2\" Frame.LeftLine.Width=\"3\" Frame.TopLine.Color=\"16711680\""
            " TagStr=\"a&#60;b\" Shape=\"2\"");
}

}  // namespace
