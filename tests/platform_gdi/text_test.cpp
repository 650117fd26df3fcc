// Fonts, text extents, placement of rotated text and DrawText layout.
#include <gtest/gtest.h>

#include <cstring>

#include "platform_gdi/gdi_test_support.h"

namespace {


// Draws text through a device context, reduces the canvas to the box around the pixels that differ
// from the background, and compares that box with the extents and metrics reported for the same
// font. The box starts inverted, so the first pixel found sets all four bounds, and a canvas
// without ink leaves maxX at -1. A font must be selected before it is measured or drawn with, and
// another one selected in its place before it is deleted. Most position checks allow a pixel or so
// for antialiased edges.
struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  bool Any() const { return maxX >= 0; }
};

// Compares each pixel exactly, so even a faint antialiased edge counts as ink. The bounds are
// inclusive: a width is maxX - minX + 1.
Ink InkOf(const TestCanvas& cv, COLORREF bg = White) {
  Ink k;
  for (int y = 0; y < cv.Height(); ++y)
    for (int x = 0; x < cv.Width(); ++x)
      if (cv.At(x, y) != bg) {
        k.minX = std::min(k.minX, x);
        k.maxX = std::max(k.maxX, x);
        k.minY = std::min(k.minY, y);
        k.maxY = std::max(k.maxY, y);
      }
  return k;
}

// A negative height asks for the character height without internal leading, a positive one for the
// whole cell. Escapement is in tenths of a degree, so 900 is a quarter turn counter-clockwise. The
// caller owns the font and deletes it.
HFONT MakeFont(const char* face, int height, int escapement = 0) {
  LOGFONTA lf;
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

TEST(GdiText, ExtentsGrowWithLengthAndHeightIsTheCell) {
  TestCanvas cv(10, 10);
  for (const char* face : {"Arial", "Tahoma", "MS Sans Serif", "Courier New", "Times New Roman"}) {
    HFONT f = MakeFont(face, -13);
    HGDIOBJ old = SelectObject(cv.Dc(), ToObj(f));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(cv.Dc(), &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << face;
    // The cell without its internal leading is the character height that -13 asked for.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13) << face;
    int last = 0;
    // Each string extends the one before it, so its width must grow strictly. The empty string is
    // left out of that check, as it has nothing shorter to beat, but its height must still be the
    // full cell.
    for (const char* s : {"", "W", "WW", "WWi", "WWi Настройки"}) {
      SIZE sz;
      ASSERT_TRUE(GetTextExtentPoint32A(cv.Dc(), s, -1, &sz));
      EXPECT_EQ(sz.cy, tm.tmHeight) << face;
      if (*s) {
        EXPECT_GT(sz.cx, last) << face << " " << s;
      }
      last = sz.cx;
    }
    SIZE one, extra;
    GetTextExtentPoint32A(cv.Dc(), "abc", 3, &one);
    SetTextCharacterExtra(cv.Dc(), 2);
    GetTextExtentPoint32A(cv.Dc(), "abc", 3, &extra);
    // The extra space follows every character, the last one included: 3 characters times 2 pixels
    // is 6.
    EXPECT_EQ(extra.cx, one.cx + 6) << face;
    // The next face is measured on the same device context, so leftover spacing would widen its
    // extents.
    SetTextCharacterExtra(cv.Dc(), 0);
    SelectObject(cv.Dc(), old);
    DeleteObject(f);
  }
}

TEST(GdiText, PositiveHeightIsTheCellHeight) {
  TestCanvas cv(4, 4);
  HFONT f = MakeFont("Arial", 20);
  SelectObject(cv.Dc(), ToObj(f));
  TEXTMETRICA tm;
  GetTextMetricsA(cv.Dc(), &tm);
  EXPECT_EQ(tm.tmHeight, 20);
  SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, HorizontalTextLandsInsideItsCellForEachAlignment) {
  struct Case { UINT align; int cellX0, cellY0; };  // cell origin relative to the reference point, in units of the extent
  // With TA_RIGHT the cell starts one extent to the left, at 100 - sz.cx, and ends at the
  // reference point; with TA_BOTTOM it starts at 40 - sz.cy and ends at 40.
  const Case cases[] = {{TA_LEFT | TA_TOP, 0, 0}, {TA_RIGHT | TA_TOP, -1, 0}, {TA_LEFT | TA_BOTTOM, 0, -1}};
  for (const auto& c : cases) {
    // A fresh canvas for each case keeps the ink of one alignment out of the box of the next.
    TestCanvas cv(200, 80);
    HFONT f = MakeFont("Arial", -16);
    SelectObject(cv.Dc(), ToObj(f));
    SetBkMode(cv.Dc(), TRANSPARENT);
    SetTextAlign(cv.Dc(), c.align);
    SIZE sz;
    GetTextExtentPoint32A(cv.Dc(), "Hello", 5, &sz);
    ASSERT_TRUE(TextOutA(cv.Dc(), 100, 40, "Hello", 5));
    Ink k = InkOf(cv);
    ASSERT_TRUE(k.Any());
    int x0 = 100 + c.cellX0 * sz.cx, y0 = 40 + c.cellY0 * sz.cy;
    // Sideways a glyph may overhang its cell by one pixel; vertically it has to stay within the
    // cell's rows.
    EXPECT_GE(k.minX, x0 - 1) << c.align;
    EXPECT_LE(k.maxX, x0 + sz.cx) << c.align;
    EXPECT_GE(k.minY, y0) << c.align;
    EXPECT_LT(k.maxY, y0 + sz.cy) << c.align;
    SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST(GdiText, RotatedTextAt90And270DegreesLandsBesideTheReferencePoint) {
  struct Case {
    int escapement;
    bool right, up;  // where the ink lies relative to the reference point
  };
  // The reference point is the top left corner of the unrotated cell. Turned by 90 degrees the
  // line runs up and its cell lies to the right; turned by 270 degrees it runs down with the cell
  // to the left.
  const Case cases[] = {{900, true, true}, {2700, false, false}};
  for (const auto& c : cases) {
    TestCanvas cv(120, 200);
    HFONT f = MakeFont("Arial", -14, c.escapement);
    SelectObject(cv.Dc(), ToObj(f));
    SetBkMode(cv.Dc(), TRANSPARENT);
    SIZE sz;
    // The extent is that of the unrotated line, so below sz.cx bounds the ink along y and sz.cy
    // bounds it along x.
    GetTextExtentPoint32A(cv.Dc(), "Altitude", 8, &sz);
    TextOutA(cv.Dc(), 60, 100, "Altitude", 8);
    Ink k = InkOf(cv);
    ASSERT_TRUE(k.Any()) << c.escapement;
    // Reads along y: the ink is as long as the extent and as wide as at most the cell height.
    EXPECT_GT(k.maxY - k.minY + 1, sz.cx * 3 / 4) << c.escapement;
    EXPECT_LE(k.maxX - k.minX + 1, sz.cy) << c.escapement;
    if (c.right) {
      EXPECT_GE(k.minX, 60);
      EXPECT_LE(k.maxX, 60 + sz.cy);
    } else {
      EXPECT_LE(k.maxX, 60);
      EXPECT_GE(k.minX, 60 - sz.cy);
    }
    if (c.up) {
      EXPECT_LE(k.maxY, 100);
      EXPECT_GE(k.minY, 100 - sz.cx - 1);
    } else {
      EXPECT_GE(k.minY, 100);
      EXPECT_LE(k.maxY, 100 + sz.cx + 1);
    }
    SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST(GdiText, OpaqueModeFillsTheCellWithTheBackground) {
  TestCanvas cv(100, 40);
  HFONT f = MakeFont("Tahoma", -12);
  SelectObject(cv.Dc(), ToObj(f));
  SetBkColor(cv.Dc(), RGB(0, 0, 255));
  SetBkMode(cv.Dc(), OPAQUE);
  SIZE sz;
  GetTextExtentPoint32A(cv.Dc(), "ab", 2, &sz);
  TextOutA(cv.Dc(), 5, 5, "ab", 2);
  // The corners show pure background: "a" stays below the top row and "b" has no descender.
  EXPECT_EQ(cv.At(5, 5), RGB(0, 0, 255));
  EXPECT_EQ(cv.At(5 + sz.cx - 1, 5 + sz.cy - 1), RGB(0, 0, 255));
  // The fill is half-open: column 5 + sz.cx and row 5 + sz.cy are the first ones outside it.
  EXPECT_EQ(cv.At(5 + sz.cx, 5), White);
  EXPECT_EQ(cv.At(5, 5 + sz.cy), White);
  SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiDrawText, CalcRectWithWordBreakWrapsToTheWidth) {
  TestCanvas cv(10, 10);
  HFONT f = MakeFont("Arial", -12);
  SelectObject(cv.Dc(), ToObj(f));
  TEXTMETRICA tm;
  GetTextMetricsA(cv.Dc(), &tm);
  const char* text = "Settings were read successfully from the device";
  RECT one{0, 0, 1000, 0};
  int h1 = DrawTextA(cv.Dc(), text, -1, &one, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h1, tm.tmHeight);
  SIZE sz;
  GetTextExtentPoint32A(cv.Dc(), text, -1, &sz);
  // The calculation shrinks the rectangle from 1000 to the width of the text.
  EXPECT_EQ(one.right, sz.cx);
  RECT narrow{0, 0, 120, 0};
  int h2 = DrawTextA(cv.Dc(), text, -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GT(h2, 2 * tm.tmHeight);
  // The height is a whole number of cells, with no extra leading between lines.
  EXPECT_EQ(h2 % tm.tmHeight, 0);
  EXPECT_LE(narrow.right, 120);
  EXPECT_EQ(narrow.bottom, h2);
  // Explicit line breaks count as lines too.
  RECT lines{0, 0, 1000, 0};
  // "\r\n" is one break, not two, so this text has three lines.
  EXPECT_EQ(DrawTextA(cv.Dc(), "a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  // Prefix characters do not take room; "&&" shows one ampersand.
  RECT p1{0, 0, 1000, 0}, p2{0, 0, 1000, 0};
  DrawTextA(cv.Dc(), "&File", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawTextA(cv.Dc(), "File", -1, &p2, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(p1.right, p2.right);
  SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiDrawText, EllipsisKeepsTheTextInsideTheRectangle) {
  TestCanvas cv(200, 30);
  HFONT f = MakeFont("Arial", -12);
  SelectObject(cv.Dc(), ToObj(f));
  SetBkMode(cv.Dc(), TRANSPARENT);
  RECT r{10, 5, 70, 25};
  // DT_NOCLIP matters: with clipping on, text that was never shortened would pass the bounds below
  // as well.
  DrawTextA(cv.Dc(), "A rather long caption that cannot fit", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  Ink k = InkOf(cv);
  ASSERT_TRUE(k.Any());
  EXPECT_GE(k.minX, 10);
  EXPECT_LT(k.maxX, 70);
  EXPECT_GT(k.maxX, 55);  // the dots reach the right end
  // Centred single line: ink centred around the middle.
  cv.Clear(White);
  RECT c{0, 0, 200, 30};
  DrawTextA(cv.Dc(), "Mid", -1, &c, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  Ink m = InkOf(cv);
  EXPECT_NEAR((m.minX + m.maxX) / 2.0, 100, 3);
  // The line's cell is what gets centred, and "Mid" has no descender, so its ink may sit a little
  // off the middle.
  EXPECT_NEAR((m.minY + m.maxY) / 2.0, 15, 4);
  SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, SymbolFacesDrawVectorStandIns) {
  TestCanvas cv(40, 40);
  HFONT f = MakeFont("Marlett", -16);
  SelectObject(cv.Dc(), ToObj(f));
  SetBkMode(cv.Dc(), TRANSPARENT);
  TextOutA(cv.Dc(), 10, 10, "r", 1);
  Ink k = InkOf(cv);
  ASSERT_TRUE(k.Any());
  EXPECT_GE(k.minX, 10);
  // One character height to the right of the start: 10 + 16.
  EXPECT_LE(k.maxX, 26);
  SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace

namespace {

TEST(GdiText, TextInAPathAddsTheGlyphOutlinesAndPaintsNothing) {
  // The path of the text fills where the text itself draws its ink.
  TestCanvas plain(200, 80), filled(200, 80);
  HFONT f = MakeFont("Arial", -40);
  for (TestCanvas* cv : {&plain, &filled}) {
    SelectObject(cv->Dc(), ToObj(f));
    SetBkMode(cv->Dc(), TRANSPARENT);
  }
  TextOutA(plain.Dc(), 20, 10, "O", 1);
  // Until EndPath, drawing calls add to the path and leave the canvas alone; FillPath then paints
  // the result with the selected brush.
  BeginPath(filled.Dc());
  TextOutA(filled.Dc(), 20, 10, "O", 1);
  EndPath(filled.Dc());
  EXPECT_FALSE(InkOf(filled).Any());
  SelectObject(filled.Dc(), GetStockObject(BLACK_BRUSH));
  SelectObject(filled.Dc(), GetStockObject(NULL_PEN));
  ASSERT_TRUE(FillPath(filled.Dc()));
  const Ink a = InkOf(plain), b = InkOf(filled);
  ASSERT_TRUE(b.Any());
  EXPECT_NEAR(a.minX, b.minX, 1);
  EXPECT_NEAR(a.maxX, b.maxX, 1);
  EXPECT_NEAR(a.minY, b.minY, 1);
  EXPECT_NEAR(a.maxY, b.maxY, 1);
  // the counter of the O stays empty (the outlines keep their holes)
  const int cx = (a.minX + a.maxX) / 2, cy = (a.minY + a.maxY) / 2;
  // The middle of the ink box falls in the hole of the O. A fill that ignored the inner outline
  // would blacken it.
  EXPECT_EQ(plain.At(cx, cy), White);
  EXPECT_EQ(filled.At(cx, cy), White);
  // Both contexts hold the same font, so both must let go of it before it is deleted.
  for (TestCanvas* cv : {&plain, &filled}) SelectObject(cv->Dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace
