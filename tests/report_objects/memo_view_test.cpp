/*
 * Exercises the text memo through layout, printing, splitting, saving of differences and painting,
 * on a page set up afresh for each test. A memo's template text is swapped for its evaluated text
 * while printing and then put back, so the helper that prints reads the text in between. Automatic
 * sizing shows only after a memo has been painted, for which another helper paints into a
 * throwaway bitmap.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/codepage.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"

namespace {

// A report with the printouts' page: A4, all margins 10 mm, Arial 10.
class MemoTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterReportClasses();
    Page = new TrptReportPage(&Report);
    Page->SetName("Page1");
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 10;
    Page->Font()->SetName("Arial");
    Page->Font()->SetSize(10);
  }
  TrptMemoView* Memo(const std::u16string& Text) {
    auto* M = new TrptMemoView(Page);
    M->SetBounds(50, 50, 300, 100);
    M->SetText(Text);
    return M;
  }
  // The evaluated text has to be read after FetchData and before RestoreAfterPrint, which brings
  // the template text back.
  std::u16string Printed(TrptMemoView* M) {
    M->SaveBeforePrint();
    M->FetchData();
    std::u16string Text = M->Text();
    M->RestoreAfterPrint();
    return Text;
  }
  void Render(TrptMemoView* M) {
    TBitmap B(900, 300, pf32bit);
    M->RenderTo(B.Canvas(), 1, 1, 0, 0);
  }

  TrptReport Report;
  TrptReportPage* Page = nullptr;
};

TEST_F(MemoTest, PageCentresAnAlignedTextInThePrintableWidth) {
  TrptMemoView* M = Memo(u"x");
  M->Align = baCenter;
  M->SetWidth(200);
  // The printable width is 210 - 2 x 10 = 190 mm, or 718.11 units, so a memo 200 wide starts at
  // 259.05.
  Page->LayoutAlignedChildren();
  EXPECT_NEAR(M->Left(), 259.05, 0.01);  // (190 mm x 3.77953 - 200) / 2
  EXPECT_EQ(Page->Width(), 794);  // back to the whole paper
}

TEST_F(MemoTest, AutoWidthFollowsTheTextAndKeepsItsAnchor) {
  TrptMemoView* M = Memo(u"Настройки");
  M->AutoWidth = true;
  M->Align = baCenter;
  // The new width and position are applied by painting; setting the properties alone is not what
  // is checked here.
  Render(M);
  long double W = M->Width();
  EXPECT_NEAR(W, M->CalcWidth(), 1);
  EXPECT_NEAR(M->Left(), (190 * 3.77953L - W) / 2, 0.001);
  // Right-aligned: a text that becomes narrower keeps its right edge.
  TrptMemoView* R = Memo(u"12345");
  R->AutoWidth = true;
  R->HAlign = TrptHAlign::haRight;
  Render(R);
  long double Right = R->Left() + R->Width();
  R->SetText(u"1");
  Render(R);
  EXPECT_NEAR(R->Left() + R->Width(), Right, 0.001);
  EXPECT_LT(R->Width(), Right - 50);
}

TEST_F(MemoTest, EmbeddedExpressionsAndTheirFormats) {
  // A format follows the expression after a #; for a boolean, the name for false comes first, so
  // 1=1 with "No,Yes" prints Yes. HideZeros blanks the number 0 but not the string '0', and a
  // bracket that is never closed prints as it stands.
  struct Case {
    std::u16string Text, Printed;
    const char* Delimiters;
    bool HideZeros;
  } Cases[] = {
      {u"word [1+2]", u"word 3\r\n", "[,]", false},
      {u"word <%1+2%>", u"word 3\r\n", "<%,%>", false},
      {u"no brackets", u"no brackets\r\n", "[,]", false},
      {u"[1/3 #n%2.2f]", u"0.33\r\n", "[,]", false},
      {u"[1/4 #n%2,2f]", u"0,25\r\n", "[,]", false},  // the format's separator becomes the decimal one
      {u"[1=1 #bNo,Yes]/[1=2 #bNo,Yes]", u"Yes/No\r\n", "[,]", false},
      {u"[0]", u"\r\n", "[,]", true},  // one empty line
      {u"['0']", u"0\r\n", "[,]", true},
      {u"[1+1] [unclosed", u"2 [unclosed\r\n", "[,]", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Text));
    TrptMemoView* M = Memo(C.Text);
    M->ExpressionDelimiters = C.Delimiters;
    M->HideZeros = C.HideZeros;
    EXPECT_EQ(Printed(M), C.Printed);
    // Text() ends each line with a break, even the last, hence the added one.
    EXPECT_EQ(M->Text(), C.Text + u"\r\n");  // the template text comes back
    delete M;
  }
}

TEST_F(MemoTest, SuppressedRepeatsPrintOnceUntilTheMemoryIsReset) {
  TrptMemoView* M = Memo(u"same");
  M->SuppressRepeated = true;
  EXPECT_EQ(Printed(M), u"same\r\n");
  // A suppressed repeat gives no text at all, unlike an empty line, which would give a line break.
  EXPECT_EQ(Printed(M), u"");
  M->ResetRepeatMemory();
  EXPECT_EQ(Printed(M), u"same\r\n");
}

TEST_F(MemoTest, CalcWidthAndHeightAddTheInsets) {
  TrptMemoView* M = Memo(u"one\r\ntwo");
  long double H = 83 / 6.25L;  // Arial 10 at 600 dpi, in report units
  // Each line takes 13.28 plus the spacing of 2, and the gaps add 2: 2 x 15.28 + 2 = 32.56,
  // rounded to 33.
  EXPECT_EQ(M->CalcHeight(), std::nearbyint(2 * (H + 2) + 2));
  long double Widest;
  {
    // The expected width is measured with the shared drawer, set up with the memo's font and a
    // spacing of 2. The bounds of 10000 keep either line from wrapping, and LeaveDrawText closes
    // what EnterDrawText opened before CalcWidth is called.
    TrptDrawText::EnterDrawText();
    TrptDrawText& D = TrptDrawText::Global();
    D.ApplyFont(M->Font());
    D.ApplyOptions(true, false, 0, true, true, false, false);
    D.ApplySpacing(2, 0, 0);
    D.ApplyBounds(TRect(0, 0, 10000, 10000), TRect(0, 0, 10000, 10000), 1, 1, 1);
    D.LayOutLines(*M->Memo());
    Widest = D.WidestLine();
    TrptDrawText::LeaveDrawText();
  }
  EXPECT_EQ(M->CalcWidth(), std::nearbyint(Widest + 4));
  // A framed text adds half the frame on each side.
  M->Frame()->Typ = TrptFrameTypes{ftLeft, ftRight};
  M->Frame()->SetWidth(3);
  // Half of the frame width 3 is counted as 1 for one side and 1.5 for the other, so the total
  // grows by 2.5.
  EXPECT_EQ(M->CalcWidth(), std::nearbyint(Widest + 4 + 1 + 1.5L));
}

TEST_F(MemoTest, SplittingKeepsWhatFitsAndCarriesTheRest) {
  TrptMemoView* M = Memo(u"one\r\ntwo\r\nthree");
  long double Step = 83 / 6.25L + 2;
  // ceil(30.56) + 2 is 33, while a third line would need 45.84 before the gaps.
  M->SetHeight(std::ceil(2 * Step) + 2);  // two lines and the gaps
  // BeginSplit comes before SplitToFit, which then cuts the memo's own text down to the fitting
  // lines and leaves the others in RemainingText.
  M->BeginSplit();
  long double Unused = M->SplitToFit();
  EXPECT_GT(Unused, 0);
  EXPECT_EQ(M->Text(), u"one\r\ntwo\r\n");
  EXPECT_EQ(M->RemainingText, u"three\r\n");
  // Nothing fits: the whole height is unused.
  M->SetText(u"a");
  M->BeginSplit();
  M->SetHeight(1);
  EXPECT_EQ(M->SplitToFit(), 1);
}

TEST_F(MemoTest, DiffAlwaysCarriesTheText) {
  TrptMemoView T(nullptr), C(nullptr);
  C.SetText(u"a");
  EXPECT_NE(C.DiffAgainstOriginal(&T).find(" u=\"a\""), std::string::npos);
  // An empty text is written as well, although the template object's text is also empty.
  C.SetText(u"");
  EXPECT_NE(C.DiffAgainstOriginal(&T).find(" u=\"\""), std::string::npos);
  C.SetText(u"a\r\nб");
  C.HAlign = TrptHAlign::haRight;
  C.LastParaBreak = true;
  // The call changes the object besides returning the string: LastParaBreak is written, then
  // handed on to FirstParaBreak and cleared. A second call would therefore not give the same
  // result.
  std::string D = C.DiffAgainstOriginal(&T);
  EXPECT_NE(D.find(" HAlign=\"1\""), std::string::npos);
  // The break inside the text becomes character references, while the one ending the last line is
  // left out.
  EXPECT_NE(D.find(" u=\"a&#13;&#10;б\""), std::string::npos);
  EXPECT_NE(D.find(" LastParaBreak=\"1\""), std::string::npos);
  EXPECT_TRUE(C.FirstParaBreak);  // the next part continues the paragraph
  EXPECT_FALSE(C.LastParaBreak);
}

TEST_F(MemoTest, RotatedTextRunsUpTheObject) {
  TrptMemoView* M = Memo(u"ABCDEFGHIJKL");
  M->SetBounds(10, 10, 40, 200);
  // Angles are reduced to one turn: 450 - 360 = 90.
  M->SetRotation(450);  // stored as 90
  EXPECT_EQ(M->Rotation(), 90);
  TBitmap B(300, 300, pf32bit);
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 300, 300));
  M->RenderTo(B.Canvas(), 1, 1, 0, 0);
  // The box of inked pixels starts inside out, so the first one found sets all four sides; R stays
  // -1 if nothing was painted, which the assertion below catches.
  int L = 300, T = 300, R = -1, Bt = -1;
  for (int Y = 0; Y < 300; ++Y)
    for (int X = 0; X < 300; ++X)
      if ((B.Canvas()->Pixels(X, Y) & 0xFFFFFF) != 0xFFFFFF) {
        L = std::min(L, X), R = std::max(R, X), T = std::min(T, Y), Bt = std::max(Bt, Y);
      }
  ASSERT_GE(R, 0);
  EXPECT_GT(Bt - T, 3 * (R - L));  // the line runs vertically
  EXPECT_GE(L, 10);
  EXPECT_LE(R, 50);
  EXPECT_GE(T, 10);
  EXPECT_LE(Bt, 210);
}

TEST_F(MemoTest, PageMacrosAreResolvedBeforePainting) {
  TrptMemoView* M = Memo(u"Page of [totalpages#] [CopyName#]");
  // The variable's name is CopyName followed by the copy number, so CopyNumber 2 finds CopyName2.
  // The variable list is global, and the test does not remove its entry.
  rptGlobalVariables().SetVariables("CopyName2", Variant(std::string("copy")));
  M->PageTotal = 7;
  M->CopyNumber = 2;
  M->ResolvePageMacros();
  EXPECT_EQ(M->Text(), u"Page of 7 copy\r\n");
}

}  // namespace
