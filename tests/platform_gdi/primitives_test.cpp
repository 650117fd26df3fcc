// Pixel rules of lines, shapes, fills, styled pens and mix modes.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/errors.h"
#include "platform_gdi/gdi_test_support.h"

namespace {


using Pixels = std::vector<std::string>;

// The expected pixels are listed row by row from the left, not in drawing order: the line from 5,1
// to 1,1 lists 2,1 first although it is drawn from the right. The direct comparison with PixelsNot
// depends on that order.
struct LineCase {
  int x0, y0, x1, y1;
  Pixels expected;
};

// Direction matters because the end point is left out: 1 to 5 covers columns 1 to 4, while 5 to 1
// covers columns 2 to 5. The last case has no pixel besides its end point, so it expects an empty
// list.
TEST(GdiCosmeticLine, LeavesOutTheLastPixelAndKeepsTheFirst) {
  const LineCase cases[] = {
      {1, 1, 5, 1, {"1,1", "2,1", "3,1", "4,1"}},
      {5, 1, 1, 1, {"2,1", "3,1", "4,1", "5,1"}},
      {2, 0, 2, 3, {"2,0", "2,1", "2,2"}},
      {0, 0, 3, 3, {"0,0", "1,1", "2,2"}},
      {3, 3, 0, 0, {"1,1", "2,2", "3,3"}},
      {0, 0, 4, 2, {"0,0", "1,0", "2,1", "3,1"}},
      {4, 4, 4, 4, {}},  // zero length draws nothing
  };
  for (const auto& c : cases) {
    TestCanvas cv(8, 8);
    MoveToEx(cv.Dc(), c.x0, c.y0, nullptr);
    ASSERT_TRUE(LineTo(cv.Dc(), c.x1, c.y1));
    EXPECT_EQ(cv.PixelsNot(White), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    // The current position must reach the end point even though its pixel stays clear. A following
    // LineTo then starts there and draws it, so chained lines have neither a hole nor a doubled
    // pixel.
    POINT pos;
    GetCurrentPositionEx(cv.Dc(), &pos);
    EXPECT_EQ(pos.x, c.x1);
    EXPECT_EQ(pos.y, c.y1);
  }
}

TEST(GdiCosmeticLine, FarAwayEndPointsAreClippedWithoutMovingPixels) {
  // The same long line drawn on a small surface and on one that holds it whole must agree
  // wherever the small one can show it.
  struct Far { int x0, y0, x1, y1; };
  // Both ends of each line lie outside the 40 by 30 surface, while the middle crosses it. The
  // third line reaches x = 21.5 at y = 0, halfway between two columns, so a rounding slip in the
  // clipping would show there.
  const Far cases[] = {{-67108863, 7, 67108863, 9}, {-1000, -499, 1000, 503}, {20, -67108863, 23, 67108863},
                       {-3000, 40, 3000, -20}};
  for (const auto& c : cases) {
    TestCanvas small(40, 30);
    MoveToEx(small.Dc(), c.x0, c.y0, nullptr);
    LineTo(small.Dc(), c.x1, c.y1);
    // Reference: a big surface holding the middle of the line, offset by a window origin.
    TestCanvas big(400, 300);
    // Device position is logical position minus the window origin, so logical 0,0 lands on
    // 180,135. That centres the small surface's area in the big one, (400 - 40) / 2 and (300 - 30)
    // / 2, and gives the offsets used in the comparison below.
    SetWindowOrgEx(big.Dc(), -180, -135, nullptr);
    MoveToEx(big.Dc(), c.x0, c.y0, nullptr);
    LineTo(big.Dc(), c.x1, c.y1);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(small.At(x, y), big.At(x + 180, y + 135)) << "at " << x << "," << y << " case " << c.x0;
  }
}

// The right and bottom arguments are exclusive: 2, 2, 7, 6 puts the outline on columns 2 and 6 and
// rows 2 and 5, and the brush fills what lies between.
TEST(GdiRectangle, OutlineOnLeftAndRightMinusOneAndInteriorByBrush) {
  TestCanvas cv(10, 10);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(cv.Dc(), red);
  Rectangle(cv.Dc(), 2, 2, 7, 6);
  struct P { int x, y; COLORREF c; };
  const P probes[] = {{2, 2, Black}, {6, 2, Black}, {7, 2, White}, {2, 5, Black}, {2, 6, White},
                      {3, 3, RGB(255, 0, 0)}, {5, 4, RGB(255, 0, 0)}, {1, 1, White}, {6, 5, Black}};
  for (const auto& p : probes) EXPECT_EQ(cv.At(p.x, p.y), p.c) << p.x << "," << p.y;
  // The shape is 5 by 4 = 20 pixels. Two rows of 5 plus two side pieces of 2 make 14 outline
  // pixels, which leaves 3 by 2 = 6 for the brush. The exact counts also catch stray pixels that
  // the probes miss.
  EXPECT_EQ(cv.CountOf(Black), 14);
  EXPECT_EQ(cv.CountOf(RGB(255, 0, 0)), 6);
  DeleteObject(red);
}

// Without an outline the fill doesn't grow into the space the right and bottom edges would have
// taken. The same arguments as in the test above now cover columns 2 to 5 and rows 2 to 4.
TEST(GdiRectangle, NullPenFillsOnePixelLessAtRightAndBottom) {
  TestCanvas cv(10, 10);
  SelectObject(cv.Dc(), GetStockObject(NULL_PEN));
  SelectObject(cv.Dc(), GetStockObject(BLACK_BRUSH));
  Rectangle(cv.Dc(), 2, 2, 7, 6);
  EXPECT_EQ(cv.CountOf(Black), 4 * 3);
  EXPECT_EQ(cv.At(2, 2), Black);
  EXPECT_EQ(cv.At(5, 4), Black);
  EXPECT_EQ(cv.At(6, 4), White);
  EXPECT_EQ(cv.At(5, 5), White);
}

// Unlike Rectangle with a null pen, FillRect reaches right - 1 and bottom - 1: columns 1 to 3 and
// rows 2 to 4, nine pixels. Swapping one call for the other therefore changes the size by a pixel.
TEST(GdiFillRect, CoversLeftTopInclusiveRightBottomExclusive) {
  TestCanvas cv(10, 10);
  RECT r{1, 2, 4, 5};
  FillRect(cv.Dc(), &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.CountOf(Black), 9);
  EXPECT_EQ(cv.At(1, 2), Black);
  EXPECT_EQ(cv.At(3, 4), Black);
  EXPECT_EQ(cv.At(4, 4), White);
  EXPECT_EQ(cv.At(3, 5), White);
}

TEST(GdiEllipse, StaysInsideItsBoxAndTouchesEveryEdge) {
  TestCanvas cv(20, 20);
  Ellipse(cv.Dc(), 3, 4, 15, 12);
  // The starting values lie outside the 20 by 20 surface on the wrong side, so the first drawn
  // pixel replaces all four. If nothing is drawn they stay as they are and the edge checks fail.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (cv.At(x, y) != White) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  // For the box 3, 4, 15, 12 the extreme columns are 3 and 14 and the extreme rows 4 and 11, again
  // with right and bottom exclusive. Column x mirrors to 17 - x in the symmetry check, so 3 pairs
  // with 14.
  EXPECT_EQ(minX, 3);
  EXPECT_EQ(maxX, 14);
  EXPECT_EQ(minY, 4);
  EXPECT_EQ(maxY, 11);
  // Symmetric about the box centre.
  for (int y = 4; y < 12; ++y)
    for (int x = 3; x < 15; ++x) EXPECT_EQ(cv.At(x, y), cv.At(3 + 14 - x, y)) << x << "," << y;
}

// The check mark of a check box: the pixels a checked box adds to an unchecked one all lie
// on the box's face, one pixel clear of its edge, with the mark centred on the face.
TEST(GdiFrameControl, CheckMarkStaysCentredOnTheBoxFace) {
  // Look is added to the check box state in both drawings, and Edge has to match the border that
  // look produces, since the face is worked out from it.
  struct Case {
    RECT Area;
    UINT Look;
    int Edge;  // width of the box's edge
  } cases[] = {
      {{0, 0, 13, 13}, 0, 2},
      {{5, 3, 25, 23}, 0, 2},
      {{2, 2, 15, 15}, DFCS_FLAT, 1},
      {{1, 4, 18, 21}, DFCS_MONO, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Area.left) + "," + std::to_string(c.Area.top) + " look " + std::to_string(c.Look));
    TestCanvas plain(30, 30), checked(30, 30);
    RECT r = c.Area;
    ASSERT_TRUE(DrawFrameControl(plain.Dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | c.Look));
    // The call takes a pointer to a rectangle that isn't const, so the area is set again to give
    // both drawings the same input.
    r = c.Area;
    ASSERT_TRUE(DrawFrameControl(checked.Dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | c.Look));
    // The box is taken to be 13 pixels square and centred in the area. For {5, 3, 25, 23} the
    // spare 7 pixels halve to 3, so the box starts at 8,6 and, with an edge of 2, the face is {10,
    // 8, 19, 17}.
    int boxLeft = c.Area.left + (c.Area.right - c.Area.left - 13) / 2;
    int boxTop = c.Area.top + (c.Area.bottom - c.Area.top - 13) / 2;
    RECT face{boxLeft + c.Edge, boxTop + c.Edge, boxLeft + 13 - c.Edge, boxTop + 13 - c.Edge};
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        // Pixels equal in both drawings belong to the box itself. What differs is the mark,
        // whatever colours the box uses.
        if (plain.At(x, y) == checked.At(x, y)) continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    // maxX keeps its -1 when the two drawings are identical. Stopping here keeps the leftover
    // starting values out of the margin checks.
    ASSERT_GE(maxX, 0) << "no mark";
    EXPECT_GE(minX, face.left + 1);
    // The face's right side is exclusive, so its last column is right - 1 and one clear pixel
    // leaves right - 2. For a face from 10 to 19 the mark may use columns 11 to 17.
    EXPECT_LE(maxX, face.right - 2);
    EXPECT_GE(minY, face.top + 1);
    EXPECT_LE(maxY, face.bottom - 2);
    // The two margins may differ by one because a mark of even width can't sit exactly in the
    // middle of a face 9 or 11 pixels wide.
    EXPECT_LE(std::abs((minX - face.left) - (face.right - 1 - maxX)), 1) << "centred across";
    EXPECT_LE(std::abs((minY - face.top) - (face.bottom - 1 - maxY)), 1) << "centred down";
  }
}

// Restoring works because (d ^ p) ^ p = d. It holds only if the second pass touches the same
// pixels with the same colours as the first, so a pixel written without the mix mode, or a pattern
// that shifts between passes, shows up as a difference.
TEST(GdiMixMode, XorShapesDrawnTwiceRestoreThePicture) {
  // The callback runs twice on the same DC, so one that selects its own pen or brush has to put
  // the old one back. Otherwise the second pass would start from different objects than the first.
  struct Shape {
    const char* name;
    std::function<void(HDC)> draw;
  };
  // The points visit every second tip of a five-pointed star, so the outline crosses itself and
  // runs twice around the centre. WINDING fills that centre, where the alternate mode would leave
  // it open.
  const POINT star[] = {{10, 2}, {14, 18}, {2, 7}, {18, 7}, {6, 18}};
  const POINT zig[] = {{1, 1}, {18, 18}, {18, 1}, {1, 18}, {10, 0}};
  const Shape shapes[] = {
      {"line", [](HDC d) { MoveToEx(d, 1, 2, nullptr); LineTo(d, 17, 13); }},
      {"self-crossing polyline", [&](HDC d) { Polyline(d, zig, 5); }},
      {"rectangle", [](HDC d) { Rectangle(d, 2, 3, 15, 17); }},
      {"ellipse", [](HDC d) { Ellipse(d, 1, 1, 19, 15); }},
      {"round rect", [](HDC d) { RoundRect(d, 1, 1, 19, 19, 8, 6); }},
      {"winding star", [&](HDC d) { SetPolyFillMode(d, WINDING); Polygon(d, star, 5); }},
      {"pie", [](HDC d) { Pie(d, 1, 1, 19, 19, 19, 10, 10, 1); }},
      {"wide round line", [](HDC d) {
         HPEN p = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
         // The caller's pen is kept here and selected again before the delete, so the pen is no
         // longer in use when it goes and the next pass finds the DC as this one did.
         HGDIOBJ o = SelectObject(d, ToObj(p));
         MoveToEx(d, 2, 2, nullptr);
         LineTo(d, 16, 9);
         SelectObject(d, o);
         DeleteObject(p);
       }},
      {"focus rect", [](HDC d) { RECT r{2, 2, 17, 11}; DrawFocusRect(d, &r); }},
      {"wide hatched rectangle", [](HDC d) {
         HPEN p = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
         HBRUSH b = CreateHatchBrush(HS_DIAGCROSS, RGB(0x80, 0, 0x40));
         HGDIOBJ op = SelectObject(d, ToObj(p)), ob = SelectObject(d, ToObj(b));
         Rectangle(d, 3, 2, 18, 16);
         SelectObject(d, op);
         SelectObject(d, ob);
         DeleteObject(p);
         DeleteObject(b);
       }},
      {"dashed wide rectangle", [](HDC d) {
         LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
         HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &lb, 0, nullptr);
         HGDIOBJ o = SelectObject(d, ToObj(p));
         // With a null brush the pen's dashes are all that is drawn, so the test rests on their
         // pattern falling in the same place on both passes.
         HGDIOBJ b = SelectObject(d, GetStockObject(NULL_BRUSH));
         Rectangle(d, 1, 1, 19, 19);
         SelectObject(d, o);
         SelectObject(d, b);
         DeleteObject(p);
       }},
  };
  for (const auto& s : shapes) {
    TestCanvas cv(20, 20);
    // A picture to restore: a gradient of distinct colours.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) SetPixel(cv.Dc(), x, y, RGB(x * 12, y * 12, (x + y) * 6));
    // The copy is taken after the gradient and before any shape. The gradient's channels reach at
    // most 19 * 12 = 228, so none wraps past 255.
    auto before = cv.Snapshot();
    HBRUSH br = CreateSolidBrush(RGB(0x55, 0xAA, 0x0F));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xF0, 0x0F, 0x33));
    SelectObject(cv.Dc(), br);
    SelectObject(cv.Dc(), pen);
    SetROP2(cv.Dc(), R2_XORPEN);
    s.draw(cv.Dc());
    // A shape that draws nothing would pass the restore check below without testing anything, so
    // one pass has to change the picture first.
    EXPECT_NE(cv.Snapshot(), before) << s.name << " drew nothing";
    s.draw(cv.Dc());
    EXPECT_EQ(cv.Snapshot(), before) << s.name;
    // Stock objects take the place of the brush and pen so that neither is still selected when it
    // is deleted.
    SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
    SelectObject(cv.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(br);
    DeleteObject(pen);
  }
}

TEST(GdiMixMode, NotXorShowsThePreXoredPenOverTheBackground) {
  TestCanvas cv(4, 1, RGB(0x10, 0x20, 0x30));
  COLORREF want = RGB(0xC0, 0x00, 0x40);
  // dst = ~(pen ^ dst): pre-XOR the pen with ~background so the line shows in the wanted colour.
  COLORREF pen = (want ^ ~RGB(0x10, 0x20, 0x30)) & 0xFFFFFF;
  // The pen works out as RGB(0x2F, 0xDF, 0x8F). In the red channel 0x2F ^ 0x10 = 0x3F, whose
  // inverse is the wanted 0xC0. The mask clears the top byte, which the inversion had set and
  // which is no part of an RGB value.
  HPEN p = CreatePen(PS_SOLID, 1, pen);
  SelectObject(cv.Dc(), p);
  SetROP2(cv.Dc(), R2_NOTXORPEN);
  MoveToEx(cv.Dc(), 0, 0, nullptr);
  LineTo(cv.Dc(), 3, 0);
  EXPECT_EQ(cv.At(0, 0), want);
  EXPECT_EQ(cv.At(2, 0), want);
  // Column 3 is the line's end point and is left out, so it still holds the background.
  EXPECT_EQ(cv.At(3, 0), RGB(0x10, 0x20, 0x30));
  SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
  DeleteObject(p);
}

// The green background colour is set in both cases. In TRANSPARENT mode it must have no effect,
// and the gaps keep the canvas's white.
TEST(GdiStyledPen, GapsTakeTheBackgroundOnlyWhenOpaque) {
  struct Case { int mode; COLORREF gap; };
  const Case cases[] = {{OPAQUE, RGB(0, 255, 0)}, {TRANSPARENT, White}};
  for (const auto& c : cases) {
    TestCanvas cv(40, 1);
    HPEN p = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    SelectObject(cv.Dc(), p);
    SetBkColor(cv.Dc(), RGB(0, 255, 0));
    SetBkMode(cv.Dc(), c.mode);
    MoveToEx(cv.Dc(), 0, 0, nullptr);
    // The end lies one past the last column, so column 39 is still drawn. Columns 0 to 2 are red,
    // 3 to 5 are gap, 6 to 8 are red again.
    LineTo(cv.Dc(), 40, 0);
    // Dots: three on, three off.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(cv.At(x, 0), (x / 3) % 2 == 0 ? RGB(255, 0, 0) : c.gap) << x;
    SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(p);
  }
}

// The pattern begins with a set pixel at the start of the line, so the even columns are black.
// Transparent mode leaves the odd ones white.
TEST(GdiStyledPen, AlternateSetsEveryOtherPixel) {
  TestCanvas cv(10, 1);
  LOGBRUSH lb{BS_SOLID, 0, 0};
  HPEN p = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
  ASSERT_NE(p, nullptr);
  SelectObject(cv.Dc(), p);
  SetBkMode(cv.Dc(), TRANSPARENT);
  MoveToEx(cv.Dc(), 0, 0, nullptr);
  LineTo(cv.Dc(), 10, 0);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(cv.At(x, 0), x % 2 == 0 ? Black : White) << x;
  SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
  DeleteObject(p);
}

TEST(GdiStyledPen, ClippingKeepsThePatternInPlace) {
  // A dotted line cut by a clip of two rectangles keeps the dots where the whole line has them.
  struct Line {
    POINT from, to;
  };
  // The lines run along both axes and at a slant, forwards and backwards, because the pattern
  // counts from the start point and not from the left or the top.
  const Line lines[] = {{{1, 1}, {38, 1}}, {{1, 1}, {1, 28}},  {{1, 1}, {36, 23}},
                        {{38, 5}, {0, 5}}, {{22, 29}, {22, 2}}, {{37, 26}, {3, 4}}};
  for (const Line& e : lines) {
    TestCanvas whole(40, 30), cut(40, 30);
    LOGBRUSH lb{BS_SOLID, 0, 0};
    HPEN p = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
    HRGN r1 = CreateRectRgn(0, 0, 13, 30), r2 = CreateRectRgn(21, 0, 40, 30);
    // The union is written back into r1 and leaves columns 13 to 20 closed. A line that crosses
    // them has to go on counting its pattern through the hidden pixels, or its dots beyond the gap
    // would shift.
    CombineRgn(r1, r1, r2, RGN_OR);
    SelectClipRgn(cut.Dc(), r1);
    for (TestCanvas* cv : {&whole, &cut}) {
      SelectObject(cv->Dc(), p);
      MoveToEx(cv->Dc(), e.from.x, e.from.y, nullptr);
      LineTo(cv->Dc(), e.to.x, e.to.y);
      SelectObject(cv->Dc(), GetStockObject(BLACK_PEN));
    }
    // On an axis, step i is simply pixel i, so the dots can be predicted without help. Slanted
    // lines are checked just by comparing the cut drawing with the whole one.
    if (e.from.x == e.to.x || e.from.y == e.to.y) {
      // Every other pixel from the first, the last left out.
      const int n = std::max(std::abs(e.to.x - e.from.x), std::abs(e.to.y - e.from.y));
      // Each comparison pair gives -1, 0 or 1. From 38,5 to 0,5 this makes sx = -1, sy = 0 and n =
      // 38. Step 38 is even but is the end point, so it is expected to be white.
      const int sx = (e.to.x > e.from.x) - (e.to.x < e.from.x), sy = (e.to.y > e.from.y) - (e.to.y < e.from.y);
      for (int i = 0; i <= n; ++i)
        EXPECT_EQ(whole.At(e.from.x + i * sx, e.from.y + i * sy), i % 2 == 0 && i < n ? Black : White) << i;
    }
    int black = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inClip = x < 13 || x >= 21;
        ASSERT_EQ(cut.At(x, y), inClip ? whole.At(x, y) : White) << e.to.x << "," << e.to.y << " at " << x << "," << y;
        black += cut.At(x, y) == Black;
      }
    // Two blank canvases would agree everywhere, so some dots must have come through the clip.
    EXPECT_GT(black, 4);
    DeleteObject(p);
    DeleteObject(r1);
    DeleteObject(r2);
  }
}

TEST(GdiStyledPen, UserStyleZeroDashesAreDots) {
  // {0, n}: one-pixel dots with period n, as the chart's dotted grid pens ask.
  TestCanvas cv(30, 1);
  LOGBRUSH lb{BS_SOLID, 0, 0};
  // A dash of length zero still marks one pixel, and the 3 is the full distance from dot to dot:
  // columns 0, 3, 6 and so on up to 27.
  const DWORD style[2] = {0, 3};
  HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, &lb, 2, style);
  ASSERT_NE(p, nullptr);
  SelectObject(cv.Dc(), p);
  SetBkMode(cv.Dc(), TRANSPARENT);
  MoveToEx(cv.Dc(), 0, 0, nullptr);
  LineTo(cv.Dc(), 30, 0);
  for (int x = 0; x < 30; ++x) EXPECT_EQ(cv.At(x, 0), x % 3 == 0 ? Black : White) << x;
  // Wide round-ended dots.
  TestCanvas wide(40, 9);
  // From x = 2 with period 10 the dots are centred on columns 2, 12, 22 and 32. The next would be
  // 42, past the end at 38, so there are four. The round ends give each the pen's full width of 3.
  const DWORD dots[2] = {0, 10};
  HPEN q = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_ROUND, 3, &lb, 2, dots);
  SelectObject(wide.Dc(), q);
  MoveToEx(wide.Dc(), 2, 4, nullptr);
  LineTo(wide.Dc(), 38, 4);
  EXPECT_EQ(wide.At(2, 4), Black);
  EXPECT_EQ(wide.At(12, 4), Black);
  EXPECT_EQ(wide.At(7, 4), White);
  EXPECT_EQ(wide.CountOf(Black), 4 * 9);  // four 3x3 dots
  SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
  SelectObject(wide.Dc(), GetStockObject(BLACK_PEN));
  DeleteObject(p);
  DeleteObject(q);
}

// The ends decide how far a wide line reaches. Flat ends stop at the segment, columns 5 to 14,
// while square and round ends add half the width, 2, on both sides: columns 3 to 16.
TEST(GdiGeometricPen, WidthAndCaps) {
  struct Case {
    DWORD ends;
    int firstX, lastX;  // columns covered on the centre row
  };
  // Horizontal segment from x=5 to x=15, width 4.
  const Case cases[] = {{PS_ENDCAP_FLAT, 5, 14}, {PS_ENDCAP_SQUARE, 3, 16}, {PS_ENDCAP_ROUND, 3, 16}};
  for (const auto& c : cases) {
    TestCanvas cv(24, 12);
    LOGBRUSH lb{BS_SOLID, 0, 0};
    HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.ends, 4, &lb, 0, nullptr);
    SelectObject(cv.Dc(), p);
    MoveToEx(cv.Dc(), 5, 6, nullptr);
    LineTo(cv.Dc(), 15, 6);
    int rows = 0;
    // Column 10 is the middle of the segment, clear of both ends, so the rows counted there give
    // the width alone.
    for (int y = 0; y < 12; ++y) rows += cv.At(10, y) == Black;
    EXPECT_EQ(rows, 4) << c.ends;
    // The first black pixel sets first once, and each later one moves last. Both stay at -1 if the
    // row is empty, which fails the checks.
    int first = -1, last = -1;
    for (int x = 0; x < 24; ++x)
      if (cv.At(x, 5) == Black) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, c.firstX) << c.ends;
    EXPECT_EQ(last, c.lastX) << c.ends;
    SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(p);
  }
}

TEST(GdiGeometricPen, DashedWideRectangleLeavesGaps) {
  TestCanvas cv(40, 40);
  LOGBRUSH lb{BS_SOLID, 0, 0};
  HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &lb, 0, nullptr);
  SelectObject(cv.Dc(), p);
  SelectObject(cv.Dc(), GetStockObject(NULL_BRUSH));
  Rectangle(cv.Dc(), 5, 5, 35, 35);
  // The top edge spans 30 columns. The count is held between bounds rather than to one number, so
  // the test proves that there are both dashes and gaps without fixing where they fall.
  int onTop = 0;
  for (int x = 5; x < 35; ++x) onTop += cv.At(x, 5) == Black;
  EXPECT_GT(onTop, 10);
  EXPECT_LT(onTop, 28);  // dashes: some of the edge stays clear
  EXPECT_EQ(cv.At(20, 20), White);
  SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
  SelectObject(cv.Dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(p);
}

// A cosmetic line of no length draws nothing, but here the pen's round ends remain and make a dot
// as wide as the pen: 3 by 3 pixels around 5,5.
TEST(GdiGeometricPen, ZeroLengthRoundSegmentIsADot) {
  TestCanvas cv(10, 10);
  HPEN p = CreatePen(PS_SOLID, 3, Black);
  SelectObject(cv.Dc(), p);
  MoveToEx(cv.Dc(), 5, 5, nullptr);
  LineTo(cv.Dc(), 5, 5);
  EXPECT_EQ(cv.CountOf(Black), 9);
  EXPECT_EQ(cv.At(4, 4), Black);
  EXPECT_EQ(cv.At(6, 6), Black);
  SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
  DeleteObject(p);
}

TEST(GdiGeometricPen, VerticalAndHorizontalStrokesAreTransposesOfEachOther) {
  // Vertical strokes take a faster path than the others; both must give the same shape.
  for (int width : {2, 3, 4, 5}) {
    for (DWORD ends : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT}) {
      // The two strokes are the same segment with x and y swapped, 4 to 15 along the line at 9, so
      // pixel x,y on one canvas must equal y,x on the other.
      TestCanvas v(24, 24), h(24, 24);
      LOGBRUSH lb{BS_SOLID, 0, 0};
      HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | ends, DWORD(width), &lb, 0, nullptr);
      SelectObject(v.Dc(), p);
      SelectObject(h.Dc(), p);
      MoveToEx(v.Dc(), 9, 4, nullptr);
      LineTo(v.Dc(), 9, 15);
      MoveToEx(h.Dc(), 4, 9, nullptr);
      LineTo(h.Dc(), 15, 9);
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(v.At(x, y), h.At(y, x)) << width << " " << ends << " at " << x << "," << y;
      SelectObject(v.Dc(), GetStockObject(BLACK_PEN));
      SelectObject(h.Dc(), GetStockObject(BLACK_PEN));
      DeleteObject(p);
    }
  }
}

// Segments inside one clip rectangle take an integer path; split clipping takes the general
// one. Both must give the same pixels at every slope, width and end.
TEST(GdiGeometricPen, ExactAndGeneralRasterisersAgree) {
  // Short steps (one column across, up to some rows up or down) keep their rows once made.
  const POINT ends[] = {{0, 0},  {9, 0},  {0, 9},  {9, 9},  {1, 12}, {-1, 12}, {12, 1}, {3, -8},  {-7, -2},
                        {2, 15}, {1, 0},  {-1, 0}, {0, 1},  {0, -1}, {1, 1},   {1, -1}, {-1, -1}, {1, 2},
                        {-1, 3}, {0, -7}, {1, -5}, {-1, -9}, {0, 20}, {1, 19},  {-1, -20}};
  for (int width : {2, 3, 4, 5})
    for (DWORD cap : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT})
      for (const POINT& e : ends) {
        // Both strokes start at 20,20, on the seam between the two clip boxes, so the general path
        // has to join its parts there without a gap or a doubled row.
        TestCanvas fast(48, 48), general(48, 48);
        LOGBRUSH lb{BS_SOLID, 0, 0};
        HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap, DWORD(width), &lb, 0, nullptr);
        // Two clip boxes covering the stroke force the general path (boxes of the same width
        // would merge into one).
        HRGN a = CreateRectRgn(0, 0, 48, 20), b = CreateRectRgn(0, 20, 47, 48);
        // The second box ends at column 47, so that column is closed from row 20 down. No stroke
        // comes near it, as the furthest end is at x = 32, and the clip itself therefore hides
        // nothing.
        CombineRgn(a, a, b, RGN_OR);
        SelectClipRgn(general.Dc(), a);
        for (TestCanvas* cv : {&fast, &general}) {
          SelectObject(cv->Dc(), p);
          MoveToEx(cv->Dc(), 20, 20, nullptr);
          LineTo(cv->Dc(), 20 + e.x, 20 + e.y);
          SelectObject(cv->Dc(), GetStockObject(BLACK_PEN));
        }
        EXPECT_EQ(fast.Snapshot(), general.Snapshot()) << width << " " << cap << " to " << e.x << "," << e.y;
        // With no length, a flat-ended stroke has no area and must leave the canvas empty. Each
        // other combination must leave some black, which also stops two empty pictures from
        // passing as equal.
        EXPECT_EQ(fast.CountOf(Black) > 0, cap != PS_ENDCAP_FLAT || e.x != 0 || e.y != 0);  // flat dots vanish
        DeleteObject(p);
        DeleteObject(a);
        DeleteObject(b);
      }
}

// A chart draws its dense curves as many separate lines in one PolyPolyline call: the pixels
// must be those of drawing each line with MoveToEx and LineTo, for every pen it uses, clipped
// by one or by several rectangles.
TEST(GdiPolyPolyline, PairsEqualTheirLinesDrawnOneByOne) {
  // Points are stored in pairs, start then end, and everything added below must keep the number
  // even, since the counts and the comparison loop step through them by twos.
  std::vector<POINT> pts;
  unsigned seed = 3;
  for (int i = 0; i < 240; ++i) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every run and a
    // failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    // Four lines share each start column, from 1 to 60, which packs them as densely as a chart's
    // curve. The heights run from -3 to 36, so some ends lie above the surface.
    const int col = 1 + i / 4;
    pts.push_back(POINT{LONG(col), LONG(-3 + (seed >> 16) % 40)});
    seed = seed * 1103515245u + 12345u;
    // The step across is -1, 0 or 1, and when i is a multiple of 7 it is 0, 1 or 2. The mix covers
    // upright, backward and slightly wider lines.
    const int dx = int(seed >> 16) % 3 - (i % 7 == 0 ? 0 : 1);
    pts.push_back(POINT{LONG(col + dx), LONG(-3 + (seed >> 20) % 40)});
  }
  pts.push_back(POINT{30, 20});  // zero length
  pts.push_back(POINT{30, 20});
  pts.push_back(POINT{-5, 100});  // far outside
  pts.push_back(POINT{90, -60});
  struct Pen {
    const char* name;
    DWORD style;
    int width;
  };
  const Pen pens[] = {{"2 round", PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 2},
                      {"3 square", PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 3},
                      {"2 flat", PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 2},
                      {"1 solid", PS_COSMETIC | PS_SOLID, 1},
                      {"1 alternate", PS_COSMETIC | PS_ALTERNATE, 1},
                      {"2 dashed", PS_GEOMETRIC | PS_DASH | PS_ENDCAP_ROUND, 2}};
  for (const Pen& pen : pens)
    for (bool split : {false, true}) {
      TestCanvas a(70, 40), b(70, 40);
      LOGBRUSH lb{BS_SOLID, RGB(0x20, 0x40, 0x80), 0};
      HPEN p = ExtCreatePen(pen.style, DWORD(pen.width), &lb, 0, nullptr);
      // The two boxes leave rows 17 to 20 closed and differ at both sides, so lines are cut
      // between the boxes as well as at uneven left and right borders.
      HRGN r1 = CreateRectRgn(2, 0, 70, 17), r2 = CreateRectRgn(0, 21, 66, 38);
      CombineRgn(r1, r1, r2, RGN_OR);
      for (TestCanvas* cv : {&a, &b}) {
        SelectObject(cv->Dc(), p);
        if (split) SelectClipRgn(cv->Dc(), r1);
      }
      // There is one count of 2 for each pair: 240 random lines plus the two special ones make
      // 242.
      std::vector<DWORD> counts(pts.size() / 2, 2);
      // With the alternate and dashed pens this also demands that the pattern start afresh for
      // each pair, as it does after MoveToEx. Carrying it over from one line to the next would
      // shift the dots.
      ASSERT_TRUE(PolyPolyline(a.Dc(), pts.data(), counts.data(), DWORD(counts.size())));
      for (size_t i = 0; i < pts.size(); i += 2) {
        MoveToEx(b.Dc(), pts[i].x, pts[i].y, nullptr);
        LineTo(b.Dc(), pts[i + 1].x, pts[i + 1].y);
      }
      EXPECT_EQ(a.Snapshot(), b.Snapshot()) << pen.name << (split ? " split clip" : "");
      for (TestCanvas* cv : {&a, &b}) SelectObject(cv->Dc(), GetStockObject(BLACK_PEN));
      DeleteObject(p);
      DeleteObject(r1);
      DeleteObject(r2);
    }
}

// Where two segments of one polyline meet, the pen's join shapes the outer corner: a mitre
// fills it to the point, a bevel cuts it straight, a round join rounds it.
TEST(GdiGeometricPen, PolylineJoinsFollowThePen) {
  struct Case {
    DWORD join;
    bool tip, cut;  // the mitre's tip pixel, and the pixel a bevel keeps
  };
  // The pen is 7 wide and reaches 3 pixels either side of the path, so the outermost corner pixel
  // is 33,7. Only the mitre covers it. Bevel and round agree on both probes and are told apart by
  // the counts at the end.
  const Case cases[] = {{PS_JOIN_MITER, true, true}, {PS_JOIN_BEVEL, false, true}, {PS_JOIN_ROUND, false, true}};
  int counts[3];
  for (int i = 0; i < 3; ++i) {
    TestCanvas cv(40, 40);
    LOGBRUSH lb{BS_SOLID, 0, 0};
    HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | cases[i].join, 7, &lb, 0, nullptr);
    SelectObject(cv.Dc(), p);
    // Right along y = 10, then down along x = 30: the outer corner is at the top right.
    const POINT pts[] = {{5, 10}, {30, 10}, {30, 35}};
    Polyline(cv.Dc(), pts, 3);
    EXPECT_EQ(cv.At(33, 7) == Black, cases[i].tip) << i;  // the mitre's corner
    EXPECT_EQ(cv.At(31, 8) == Black, cases[i].cut) << i;  // inside every corner shape
    EXPECT_EQ(cv.At(4, 10), White) << i;  // flat ends
    counts[i] = cv.CountOf(Black);
    SelectObject(cv.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(p);
  }
  // The indexes follow the order of the cases: 0 is the mitre, 1 the bevel, 2 the round join.
  // Reordering the table would break these two checks.
  EXPECT_LT(counts[1], counts[2]);  // bevel < round < mitre
  EXPECT_LT(counts[2], counts[0]);
}

TEST(GdiCosmeticLine, PolylineEqualsItsSegmentsDrawnOneByOne) {
  // Dense polylines merge runs within a column; the picture must not change.
  std::vector<POINT> pts;
  unsigned seed = 7;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Nine points in a row share a column, from 2 to 46, with heights from 4 to 33. This makes
    // many overlapping upright runs for the merging to handle.
    pts.push_back(POINT{LONG(2 + i / 9), LONG(4 + (seed >> 16) % 30)});
  }
  // The long jump to column 60 is followed by a repeated point, a segment of no length, and a
  // plain upright one, so the merging also meets an empty step between two real ones.
  pts.push_back(POINT{60, 10});
  pts.push_back(POINT{60, 10});
  pts.push_back(POINT{60, 2});
  TestCanvas a(70, 40), b(70, 40);
  Polyline(a.Dc(), pts.data(), int(pts.size()));
  // Each segment leaves out its end, which the next one draws as its start. Only the end of the
  // whole polyline, 60,2, is left to neither, and Polyline has to leave it out as well.
  for (size_t i = 1; i < pts.size(); ++i) {
    MoveToEx(b.Dc(), pts[i - 1].x, pts[i - 1].y, nullptr);
    LineTo(b.Dc(), pts[i].x, pts[i].y);
  }
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
}

// The hatch repeats every 8 pixels from the origin, not from the filled rectangle. The fill starts
// at column 3, yet its line is at column 8; counted from the rectangle it would be at 3 and 11.
TEST(GdiHatch, AlignedToTheOriginWithBackgroundWhenOpaque) {
  TestCanvas cv(16, 16);
  HBRUSH h = CreateHatchBrush(HS_VERTICAL, Black);
  SetBkColor(cv.Dc(), RGB(0, 0, 255));
  RECT r{3, 3, 16, 16};
  FillRect(cv.Dc(), &r, h);
  EXPECT_EQ(cv.At(8, 5), Black);
  EXPECT_EQ(cv.At(9, 5), RGB(0, 0, 255));
  // In transparent mode the gaps leave the surface alone, so after clearing to white, column 1
  // stays white where the earlier fill gave blue. PatBlt takes the brush from the DC, which is why
  // it is selected first.
  SetBkMode(cv.Dc(), TRANSPARENT);
  cv.Clear(White);
  SelectObject(cv.Dc(), h);
  PatBlt(cv.Dc(), 0, 0, 16, 16, PATCOPY);
  EXPECT_EQ(cv.At(0, 3), Black);
  EXPECT_EQ(cv.At(1, 3), White);
  SelectObject(cv.Dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(h);
}

TEST(GdiHandles, InvalidOrDeletedHandlesFailWithTheLastError) {
  HPEN p = CreatePen(PS_SOLID, 1, 0);
  ASSERT_TRUE(DeleteObject(p));
  // The error is cleared first, so the code read afterwards can only come from the second delete.
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(p));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HDC bogus = reinterpret_cast<HDC>(uintptr_t(0x12345));
  EXPECT_FALSE(LineTo(bogus, 1, 1));
  EXPECT_FALSE(Rectangle(bogus, 0, 0, 1, 1));
  EXPECT_EQ(GetPixel(bogus, 0, 0), CLR_INVALID);
  EXPECT_EQ(SelectObject(bogus, GetStockObject(BLACK_PEN)), nullptr);
  // The canvas is valid, so the failures from here on come from the other arguments: a deleted
  // pen, a null point array, an unknown pen style, and a pixel outside the 2 by 2 surface.
  TestCanvas cv(2, 2);
  EXPECT_EQ(SelectObject(cv.Dc(), ToObj(p)), nullptr);  // deleted pen
  EXPECT_FALSE(Polyline(cv.Dc(), nullptr, 3));
  EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
  EXPECT_EQ(GetPixel(cv.Dc(), 5, 5), CLR_INVALID);
}

TEST(GdiMapping, AnisotropicScalesShapesButCosmeticPensStayOnePixel) {
  TestCanvas cv(40, 40);
  // The mapping mode has to be set before the extents, because the default mode ignores them.
  // Together they scale by 40 / 100 = 0.4, so the 50 by 25 rectangle becomes 20 by 10 pixels.
  SetMapMode(cv.Dc(), MM_ANISOTROPIC);
  SetWindowExtEx(cv.Dc(), 100, 100, nullptr);
  SetViewportExtEx(cv.Dc(), 40, 40, nullptr);
  RECT r{0, 0, 50, 25};
  FillRect(cv.Dc(), &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.CountOf(Black), 20 * 10);
  cv.Clear(White);
  MoveToEx(cv.Dc(), 0, 50, nullptr);
  LineTo(cv.Dc(), 100, 50);
  // The line is 100 units long and covers 40 columns, in a single row. A pen that scaled or
  // thickened with the mapping would change this count.
  EXPECT_EQ(cv.CountOf(Black), 40);
  POINT pt{50, 75};
  LPtoDP(cv.Dc(), &pt, 1);
  EXPECT_EQ(pt.x, 20);
  EXPECT_EQ(pt.y, 30);
}

// Text colour, pen and clip are changed after the save, and one restore has to bring back all
// three.
TEST(GdiSaveRestore, RestoresObjectsColoursAndClip) {
  TestCanvas cv(10, 10);
  int level = SaveDC(cv.Dc());
  SetTextColor(cv.Dc(), RGB(1, 2, 3));
  SelectObject(cv.Dc(), GetStockObject(NULL_PEN));
  IntersectClipRect(cv.Dc(), 0, 0, 2, 2);
  ASSERT_TRUE(RestoreDC(cv.Dc(), level));
  EXPECT_EQ(GetTextColor(cv.Dc()), Black);
  EXPECT_EQ(GetCurrentObject(cv.Dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
  RECT box;
  EXPECT_EQ(GetClipBox(cv.Dc(), &box), SIMPLEREGION);
  // The clip had been cut to 2 by 2, so a right side of 10 shows that the whole surface is open
  // again.
  EXPECT_EQ(box.right, 10);
  // The one saved state has already been used up, so there is no level 5 and the call must fail.
  EXPECT_FALSE(RestoreDC(cv.Dc(), 5));
}

}  // namespace
