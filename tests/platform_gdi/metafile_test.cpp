// Metafile files: what a file draws, at its own size and scaled into a frame, and what a
// malformed file is refused with.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform_gdi/gdi_test_support.h"
#include "support/metafile/metafile_writer.h"

using orvalin_test::Emr;
using orvalin_test::MfDib24;
using orvalin_test::MfSet32;
using orvalin_test::TEmfWriter;
using orvalin_test::TWmfWriter;
using orvalin_test::Wmr;

namespace {

// A COLORREF holds blue in its high colour byte and red in its low one, so 0x0000FF is red.
constexpr COLORREF Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00A000;

// Returns null for a refused file, with the reason in Error if the caller wants it. For an
// accepted one it also checks that the reader consumed every byte, and the caller must delete the
// handle.
HENHMETAFILE Read(const std::string& Bytes, std::string* Error = nullptr) {
  size_t Used = 0;
  std::string Why;
  HENHMETAFILE Mf = GdiReadMetafile(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), &Used, &Why);
  if (Error) *Error = Why;
  if (Mf) {
    EXPECT_EQ(Used, Bytes.size());
  }
  return Mf;
}

// A file that is refused fails the expectation but still returns a snapshot, of the blank canvas,
// so the caller's comparison runs on.
std::vector<uint32_t> Played(const std::string& Bytes, int W, int H, RECT Frame) {
  TestCanvas C(W, H);
  HENHMETAFILE Mf = Read(Bytes);
  EXPECT_NE(Mf, nullptr);
  if (Mf) {
    EXPECT_TRUE(PlayEnhMetaFile(C.Dc(), Mf, &Frame));
    DeleteEnhMetaFile(Mf);
  }
  return C.Snapshot();
}

// Twelve values for a 4 x 3 bitmap, given to all three versions of the picture through the same
// helper.
const std::vector<uint32_t> kTile = {Red, Blue, Green, 0x00FFFF, Blue, Red, 0x808080, 0, Green, 0xFFFFFF, Red, Blue};

// The same picture as EMF and WMF records, and as direct calls, all in pixels of a 120 x 80 frame.
std::string EmfPicture(bool WithUnknown) {
  TEmfWriter W(120, 80);
  // EMF records name their object slots themselves, here 1 for the pen and 2 for the brush.
  W.Pen(1, PS_SOLID, 1, Blue).Brush(2, BS_SOLID, Red).Select(1).Select(2);
  W.Rec(Emr::Rectangle, {10, 10, 50, 40});
  // An unassigned record type with a payload of 12 bytes, which keeps the record a multiple of
  // four long. A player has to step over it by its size.
  if (WithUnknown) W.Raw(Emr(0x7123), std::string(12, 'x'));
  W.Brush(3, BS_HATCHED, Green, HS_DIAGCROSS).Select(3);
  W.Rec(Emr::Ellipse, {60, 8, 110, 44});
  W.Rec(Emr::RoundRect, {5, 50, 45, 75, 12, 12});
  W.Points(Emr::Polyline, {{60, 50}, {100, 78}, {115, 52}});
  W.Points(Emr::Polygon, {{70, 60}, {90, 60}, {80, 75}});
  W.StretchDib(100, 2, 16, 12, 4, 3, MfDib24(4, 3, kTile), SRCCOPY);
  // The background mode is changed only after the hatched shapes, since it also decides whether
  // the gaps of a hatch are filled. The other two versions keep the same order.
  W.Font(4, -12, u"Arial").Select(4).Rec(Emr::SetBkMode, {TRANSPARENT}).Rec(Emr::SetTextColor, {int32_t(Blue)});
  W.Text(12, 20, u"Ap");
  return W.Bytes();
}

std::string WmfPicture(bool WithUnknown) {
  TWmfWriter W(120, 80);
  // WMF objects are numbered in the order they are created: the pen is 0, the red brush 1, the
  // hatch 2 and the font 3.
  W.Pen(PS_SOLID, 1, Blue).Brush(BS_SOLID, Red).Select(0).Select(1);
  W.Rec(Wmr::Rectangle, {40, 50, 10, 10});  // rectangle: bottom, right, top, left
  if (WithUnknown) W.Rec(Wmr(0x0777), {1, 2, 3});
  W.Brush(BS_HATCHED, Green, HS_DIAGCROSS).Select(2);
  // The parameters are the EMF ones in reverse, so {60, 8, 110, 44} becomes 44, 110, 8, 60. The
  // rounded rectangle below likewise begins with its corner size.
  W.Rec(Wmr::Ellipse, {44, 110, 8, 60});
  W.Rec(Wmr::RoundRect, {12, 12, 75, 45, 50, 5});
  W.Points(Wmr::Polyline, {{60, 50}, {100, 78}, {115, 52}});
  W.Points(Wmr::Polygon, {{70, 60}, {90, 60}, {80, 75}});
  W.StretchDib(100, 2, 16, 12, 4, 3, MfDib24(4, 3, kTile), SRCCOPY);
  // The text colour is split into two 16-bit words, low word first: Blue, 0xFF0000, becomes 0x0000
  // and 0x00FF.
  W.Font(-12, "Arial")
      .Select(3)
      .Rec(Wmr::SetBkMode, {TRANSPARENT})
      .Rec(Wmr::SetTextColor, {int(Blue & 0xFFFF), int(Blue >> 16)});
  W.TextOut(12, 20, "Ap");
  return W.Bytes();
}

// This is the reference for both formats, so its shapes, their order and the state changes between
// them must stay in step with EmfPicture and WmfPicture.
std::vector<uint32_t> DrawnDirectly() {
  TestCanvas C(120, 80);
  HDC Dc = C.Dc();
  HPEN Pen = CreatePen(PS_SOLID, 1, Blue);
  HBRUSH Solid = CreateSolidBrush(Red), Hatch = CreateHatchBrush(HS_DIAGCROSS, Green);
  SelectObject(Dc, Pen);
  SelectObject(Dc, Solid);
  Rectangle(Dc, 10, 10, 50, 40);
  SelectObject(Dc, Hatch);
  Ellipse(Dc, 60, 8, 110, 44);
  RoundRect(Dc, 5, 50, 45, 75, 12, 12);
  POINT Line[] = {{60, 50}, {100, 78}, {115, 52}};
  Polyline(Dc, Line, 3);
  POINT Tri[] = {{70, 60}, {90, 60}, {80, 75}};
  Polygon(Dc, Tri, 3);
  std::vector<uint8_t> Dib;
  std::string D = MfDib24(4, 3, kTile);
  BITMAPINFO Bi{};
  Bi.bmiHeader.biWidth = 4, Bi.bmiHeader.biHeight = 3, Bi.bmiHeader.biBitCount = 24;
  // The data from MfDib24 starts with a 40-byte header. It is skipped here, because the header is
  // passed separately in Bi.
  StretchDIBits(Dc, 100, 2, 16, 12, 0, 0, 4, 3, D.data() + 40, &Bi, DIB_RGB_COLORS, SRCCOPY);
  LOGFONTW F;
  F.lfHeight = -12, F.lfWeight = 400;
  std::u16string Face = u"Arial";
  std::copy(Face.begin(), Face.end(), F.lfFaceName);
  HFONT Font = CreateFontIndirectW(&F);
  SelectObject(Dc, Font);
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, Blue);
  ExtTextOutW(Dc, 12, 20, 0, nullptr, reinterpret_cast<LPCWSTR>(u"Ap"), 2, nullptr);
  // Stock objects replace the test's own so that these are no longer selected when they are
  // deleted.
  SelectObject(Dc, GetStockObject(BLACK_PEN));
  SelectObject(Dc, GetStockObject(WHITE_BRUSH));
  SelectObject(Dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(Pen), DeleteObject(Solid), DeleteObject(Hatch), DeleteObject(Font);
  return C.Snapshot();
}

TEST(MetafileFile, PlaysAtItsOwnSizeAsTheSameCallsDrawDirectlyAndSkipsUnknownRecords) {
  const std::vector<uint32_t> Direct = DrawnDirectly();
  struct Case {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"EMF", EmfPicture(false)},
      {"EMF with an unknown record", EmfPicture(true)},
      {"WMF", WmfPicture(false)},
      {"WMF with an unknown record", WmfPicture(true)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The frame has the size of the picture, so the scale is 1 and the pixels can be compared
    // exactly.
    EXPECT_EQ(Played(C.Bytes, 120, 80, RECT{0, 0, 120, 80}), Direct);
  }
}

TEST(MetafileFile, PlaysScaledFromItsFrameIntoTheRectangleAndStaysInside) {
  // A red block in a 40 x 40 picture and a blue one that reaches far beyond the picture, played
  // twice as large at (100, 50).
  TEmfWriter E(40, 40);
  // The null pen removes the outline, so only the brush contributes to the pixel counts.
  E.Pen(1, PS_NULL, 0, 0).Select(1).Brush(2, BS_SOLID, Red).Select(2).Rec(Emr::Rectangle, {10, 10, 30, 20});
  E.Brush(3, BS_SOLID, Blue).Select(3).Rec(Emr::Rectangle, {-100, 35, 500, 500});
  TWmfWriter W(40, 40);
  W.Pen(PS_NULL, 0, 0).Select(0).Brush(BS_SOLID, Red).Select(1).Rec(Wmr::Rectangle, {20, 30, 10, 10});
  W.Brush(BS_SOLID, Blue).Select(2).Rec(Wmr::Rectangle, {500, 500, 35, -100});
  for (const std::string& Bytes : {E.Bytes(), W.Bytes()}) {
    TestCanvas C(200, 200);
    HENHMETAFILE Mf = Read(Bytes);
    ASSERT_NE(Mf, nullptr);
    // The 80 x 80 frame doubles the 40 x 40 picture. The red block (10, 10)-(30, 20) becomes (120,
    // 70)-(160, 90).
    RECT Frame{100, 50, 180, 130};
    PlayEnhMetaFile(C.Dc(), Mf, &Frame);
    DeleteEnhMetaFile(Mf);
    // Without an outline a rectangle fills one pixel less at the right and bottom.
    EXPECT_EQ(C.CountOf(Red), 39 * 19);
    EXPECT_EQ(C.At(120, 70), Red);
    // This is the last red pixel: the missing right column and bottom row leave columns 120 to 158
    // and rows 70 to 88.
    EXPECT_EQ(C.At(158, 88), Red);
    EXPECT_EQ(C.At(119, 75), White);
    EXPECT_EQ(C.At(160, 75), White);
    EXPECT_EQ(C.At(130, 90), White);
    // The blue block is cut at the frame: rows 120 to 129, columns 100 to 179.
    EXPECT_EQ(C.CountOf(Blue), 80 * 10);
    EXPECT_EQ(C.At(100, 129), Blue);
  }
}

TEST(MetafileFile, RefusesTruncatedAndLyingFilesWithTheReason) {
  std::string Emf =
      TEmfWriter(40, 40).Rec(Emr::Rectangle, {1, 1, 5, 5}).Points(Emr::Polyline, {{1, 1}, {9, 9}}).Bytes();
  // The EMF header takes 108 bytes, and the rectangle record 24: type, size and four 32-bit
  // coordinates. The patches below count from these offsets: a record's size is at + 4, and the
  // polyline's point count at + 24, behind its bounds.
  const size_t First = 108, Second = 108 + 24;
  auto Patched = [](std::string B, size_t At, uint32_t V) {
    MfSet32(B, At, V);
    return B;
  };
  std::string Wmf =
      TWmfWriter(40, 40).Rec(Wmr::Rectangle, {5, 5, 1, 1}).Points(Wmr::Polyline, {{1, 1}, {9, 9}}).Bytes();
  // The placeable header of 22 bytes and the metafile header of 18 come first. The rectangle
  // record takes 14: a 32-bit size in words, a 16-bit function and four 16-bit parameters.
  const size_t WFirst = 40, WSecond = 40 + 14;
  auto Patched16 = [](std::string B, size_t At, uint16_t V) {
    B[At] = char(V & 0xFF), B[At + 1] = char(V >> 8);
    return B;
  };
  std::string TextOutside = TEmfWriter(40, 40).Text(1, 1, u"ab").Bytes();
  // Offset 48 of a text record holds the position of its string, which now points far beyond the
  // record.
  MfSet32(TextOutside, First + 48, 4000);
  // Each entry spoils one thing in a file that is otherwise well formed. In the PolyPolygon, for
  // instance, the total says 5 points while its only figure counts 3, and byte 52 of the EMF
  // header is the record count.
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Reason;
  } Cases[] = {
      {"EMF cut short", Emf.substr(0, Emf.size() - 12), "is truncated: it declares"},
      {"EMF header only", Emf.substr(0, 60), "header is truncated"},
      {"EMF record size not a multiple of four", Patched(Emf, First + 4, 26),
       "record 1 (type 43) has an impossible size"},
      {"EMF record past the end", Patched(Emf, First + 4, 0x10000), "record 1 (type 43) runs past the end"},
      {"EMF record too short for its fields", Patched(Patched(Emf, First + 4, 16), First + 16, 43),
       "shorter than its fields"},
      {"EMF point count that lies", Patched(Emf, Second + 24, 1000), "fewer points than it counts"},
      {"EMF text outside its record", TextOutside, "text outside the record"},
      {"EMF object beyond the table", TEmfWriter(40, 40, 4).Pen(9, PS_SOLID, 1, 0).Bytes(), "outside the object table"},
      {"EMF figure counts that disagree",
       TEmfWriter(40, 40).Rec(Emr::PolyPolygon, {0, 0, 0, 0, 1, 5, 3, 0, 0, 1, 1, 2, 2}).Bytes(),
       "two ways that differ"},
      {"EMF with a billion records", Patched(Emf, 52, 1000000000), "impossible number of records"},
      {"WMF cut short", Wmf.substr(0, Wmf.size() - 6), "is truncated: it declares"},
      {"WMF record past the end", Patched16(Wmf, WFirst, 0x4000), "record 0 (function 0x041B) runs past the end"},
      {"WMF record of no size", Patched16(Wmf, WFirst, 1), "impossible size"},
      {"WMF point count that lies", Patched16(Wmf, WSecond + 6, 900), "fewer points than it counts"},
      {"WMF without a box", Patched16(Wmf, 10, 0), "bounding box is empty"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Why;
    HENHMETAFILE Mf = Read(C.Bytes, &Why);
    EXPECT_EQ(Mf, nullptr);
    if (Mf) DeleteEnhMetaFile(Mf);
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(Why.find(C.Reason), std::string::npos) << Why;
  }
}

// Red where the picture's last record, a red block over (10, 10)-(30, 30) of a 40 x 40 picture,
// drew after what came before it.
int RedAfter(const std::string& Bytes) {
  TestCanvas C(40, 40);
  HENHMETAFILE Mf = Read(Bytes);
  EXPECT_NE(Mf, nullptr);
  // A refused file gives -1, which no pixel count can be, so callers can tell it from a picture
  // without red.
  if (!Mf) return -1;
  RECT Frame{0, 0, 40, 40};
  PlayEnhMetaFile(C.Dc(), Mf, &Frame);
  DeleteEnhMetaFile(Mf);
  return C.CountOf(Red);
}

TEST(MetafileFile, HostileRecordsArePlayedWithinBoundsOrRefusedWithTheReason) {
  // Each file ends with a red block over (10, 10)-(30, 30): 20 x 20 pixels without an outline.
  auto Emf = [](const std::function<void(TEmfWriter&)>& Before) {
    TEmfWriter E(40, 40);
    Before(E);
    // Slots 6 and 7 keep clear of slot 1, which the pattern brush case uses. The corner at 31
    // allows for the pixel lost without an outline, so columns and rows 10 to 29 are filled: 400
    // pixels.
    E.Pen(6, PS_NULL, 0, 0).Select(6).Brush(7, BS_SOLID, Red).Select(7).Rec(Emr::Rectangle, {10, 10, 31, 31});
    return E.Bytes();
  };
  auto Wmf = [](const std::function<void(TWmfWriter&)>& Before, uint16_t Objects = 8) {
    TWmfWriter W(40, 40, Objects);
    Before(W);
    // New WMF objects take the lowest free slot, so freeing 0 and 1 makes the selections below hit
    // the right objects whatever came before. If nothing was created there, the deletions must be
    // tolerated.
    W.Rec(Wmr::DeleteObject, {0}).Rec(Wmr::DeleteObject, {1});  // slots 0 and 1 given back for the pen and the brush
    W.Pen(PS_NULL, 0, 0).Select(0).Brush(BS_SOLID, Red).Select(1).Rec(Wmr::Rectangle, {31, 31, 10, 10});
    return W.Bytes();
  };
  // A path of one figure taken as the clip.
  auto ClipPath = [](std::vector<std::pair<int, int>> Pts, Emr Type) {
    return [Pts, Type](TEmfWriter& E) {
      E.Rec(Emr::BeginPath, {}).Points(Type, Pts).Rec(Emr::EndPath, {}).Rec(Emr::SelectClipPath, {RGN_COPY});
    };
  };
  // A clip region of Count one-unit rectangles of the left half, most of them many times over.
  auto Region = [](uint32_t Count) {
    return [Count](TEmfWriter& E) {
      std::string B;
      // The first word is the size of the region data. It is written as 0 and filled in once the
      // length is known, less the 8 bytes of these two words.
      orvalin_test::MfPut32(B, 0), orvalin_test::MfPut32(B, RGN_COPY);
      for (uint32_t V : {32u, 1u, Count, Count * 16, 0u, 0u, 20u, 40u}) orvalin_test::MfPut32(B, V);
      // The cells repeat after 20 x 40 = 800 rectangles, so 100,000 of them cover each cell 125
      // times; number 45, for example, is the cell at (5, 2). Their union cuts the red block to
      // columns 10 to 19, hence 20 * 10 pixels.
      for (uint32_t I = 0; I < Count; ++I)
        for (uint32_t V : {I % 20, I / 20 % 40, I % 20 + 1, I / 20 % 40 + 1}) orvalin_test::MfPut32(B, V);
      MfSet32(B, 0, uint32_t(B.size() - 8));
      E.Raw(Emr::ExtSelectClipRgn, B);
    };
  };
  // Only the header of a 4 x 4 bitmap with 24-bit pixels is kept. Its rows take 12 bytes, so 48
  // bytes of bits are complete and 40 are too few.
  const std::string Header40 = MfDib24(4, 4, std::vector<uint32_t>(16, Blue)).substr(0, 40);
  auto PatternBrush = [&](uint32_t BitsBytes) {
    return [&Header40, BitsBytes](TEmfWriter& E) {
      std::string B;
      // The header is said to lie at 32, behind the record's type, size and these six words. The
      // bits follow its 40 bytes, at 72.
      for (uint32_t V : {1u, 0u, 32u, 40u, BitsBytes ? 72u : 0u, BitsBytes}) orvalin_test::MfPut32(B, V);
      E.Raw(Emr::CreateDibPatternBrushPt, B + Header40 + std::string(BitsBytes, '\0'))
          .Select(1)
          .Rec(Emr::Rectangle, {0, 0, 5, 5});
    };
  };
  // Besides a count and -1, Red may be -2: the file must be accepted and played, but the number of
  // red pixels is left open.
  struct Case {
    const char* Name;
    std::string Bytes;
    int Red;             // pixels the red block shows, or -1 for a file refused
    const char* Reason;  // of the refusal
  } Cases[] = {
      {"EMF RestoreDC of INT_MIN", Emf([](TEmfWriter& E) { E.Rec(Emr::SaveDC, {}).Rec(Emr::RestoreDC, {INT_MIN}); }),
       400, ""},
      {"EMF RestoreDC past every saved state",
       Emf([](TEmfWriter& E) { E.Rec(Emr::SaveDC, {}).Rec(Emr::RestoreDC, {-2}).Rec(Emr::RestoreDC, {5}); }), 400, ""},
      {"WMF RestoreDC of -32768", Wmf([](TWmfWriter& W) { W.Rec(Wmr::SaveDC, {}).Rec(Wmr::RestoreDC, {-32768}); }), 400,
       ""},
      {"EMF pattern brush with a header and no bits", Emf(PatternBrush(0)), -1, "fewer bits than its size needs"},
      {"EMF pattern brush with too few bits", Emf(PatternBrush(40)), -1, "fewer bits than its size needs"},
      {"EMF pattern brush with its bits", Emf(PatternBrush(48)), 400, ""},
      {"EMF clip path a billion units tall",
       Emf(ClipPath({{0, -(1 << 30)}, {40, -(1 << 30)}, {40, 1 << 30}, {0, 1 << 30}}, Emr::Polygon)), 400, ""},
      {"EMF clip path of a far Bezier curve",
       Emf(ClipPath({{0, 0}, {20, 1 << 30}, {40, -(1 << 30)}, {40, 0}, {20, INT_MIN}, {0, INT_MAX}, {0, 0}},
                    Emr::PolyBezier)),
       -2, ""},
      {"EMF clip region of 100,000 rectangles", Emf(Region(100000)), 20 * 10, ""},
      // Every object but the last two dropped at once; the table of 65,535 slots full long before.
      {"WMF making 100,000 objects",
       Wmf(
           [](TWmfWriter& W) {
             for (int I = 0; I < 100000; ++I) W.Rec(Wmr::CreatePalette, {});
           },
           65535),
       400, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Red == -1) {
      std::string Why;
      EXPECT_EQ(Read(C.Bytes, &Why), nullptr);
      EXPECT_NE(Why.find(C.Reason), std::string::npos) << Why;
    } else if (C.Red == -2) {
      EXPECT_GE(RedAfter(C.Bytes), 0);  // whatever the curve encloses
    } else {
      EXPECT_EQ(RedAfter(C.Bytes), C.Red);
    }
  }
}

TEST(MetafileFile, WmfObjectsTakeTheLowestFreeSlot) {
  // Three brushes in slots 0 to 2; 1 and 0 given back; the next two take 0 and 1.
  TWmfWriter W(40, 40, 4);
  // The pen takes slot 0 and the two green brushes slots 1 and 2.
  W.Pen(PS_NULL, 0, 0).Brush(BS_SOLID, Green).Brush(BS_SOLID, Green).Select(0);
  W.Rec(Wmr::DeleteObject, {2}).Rec(Wmr::DeleteObject, {1});
  // Slots 2 and 1 were freed in that order, yet red must go to 1, the lowest. Blue then takes 2
  // and the last green 3, which fills the table of four.
  W.Brush(BS_SOLID, Red).Brush(BS_SOLID, Blue).Brush(BS_SOLID, Green);  // slots 1, 2, 3
  // The corners are given as bottom, right, top, left: red paints the top left quarter, blue the
  // bottom right and green the top right, so each quarter tells which brush its slot held.
  W.Select(1).Rec(Wmr::Rectangle, {20, 20, 0, 0}).Select(2).Rec(Wmr::Rectangle, {40, 40, 20, 20}).Select(3);
  W.Rec(Wmr::Rectangle, {20, 40, 0, 20});
  TestCanvas C(40, 40);
  HENHMETAFILE Mf = Read(W.Bytes());
  ASSERT_NE(Mf, nullptr);
  RECT Frame{0, 0, 40, 40};
  PlayEnhMetaFile(C.Dc(), Mf, &Frame);
  DeleteEnhMetaFile(Mf);
  EXPECT_EQ(C.At(5, 5), Red);
  EXPECT_EQ(C.At(30, 30), Blue);
  EXPECT_EQ(C.At(30, 5), Green);
}

TEST(MetafileFile, ClipPathsAndRegionsCostTheRowsOfTheSurfaceNotTheirOwn) {
  // A path a billion pixels tall and a far Bezier curve taken as the clip of a 60 x 30 surface
  // hold no more boxes than the surface has rows; a region of 100,000 overlapping rectangles is
  // the union of them.
  TestCanvas C(60, 30);
  // Counts the boxes of the current clip. The count is read from the copied data, so the region
  // can be deleted before the return.
  auto Boxes = [&]() -> DWORD {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(C.Dc(), R), 1);
    std::vector<uint8_t> Data(GetRegionData(R, 0, nullptr));
    RGNDATA* D = reinterpret_cast<RGNDATA*>(Data.data());
    GetRegionData(R, DWORD(Data.size()), D);
    DeleteObject(R);
    return D->rdh.nCount;
  };
  BeginPath(C.Dc());
  POINT Tall[] = {{10, -(1 << 30)}, {50, -(1 << 30)}, {50, 1 << 30}, {10, 1 << 30}};
  Polygon(C.Dc(), Tall, 4);
  EndPath(C.Dc());
  ASSERT_TRUE(SelectClipPath(C.Dc(), RGN_COPY));
  // The shape has straight sides, so one box per row is the most it should need.
  EXPECT_LE(Boxes(), 30u);
  RECT Box;
  GetClipBox(C.Dc(), &Box);
  EXPECT_EQ(Box.left, 10);
  EXPECT_EQ(Box.right, 50);
  // The path runs a billion units both ways, but the clip ends at the surface's own 30 rows.
  EXPECT_EQ(Box.top, 0);
  EXPECT_EQ(Box.bottom, 30);
  BeginPath(C.Dc());
  POINT Far[] = {{0, 0}, {20, 1 << 30}, {40, -(1 << 30)}, {60, 0}};
  PolyBezier(C.Dc(), Far, 4);
  EndPath(C.Dc());
  ASSERT_TRUE(SelectClipPath(C.Dc(), RGN_COPY));
  // The curve swings to both sides, so a row may hold two separate stretches.
  EXPECT_LE(Boxes(), 30u * 2);

  std::vector<uint8_t> Data(sizeof(RGNDATAHEADER) + 100000 * sizeof(RECT));
  auto* D = reinterpret_cast<RGNDATA*>(Data.data());
  D->rdh = RGNDATAHEADER{};
  D->rdh.nCount = 100000;
  for (int I = 0; I < 100000; ++I) {
    // Neighbours overlap by one column, and the right edge is held at 20. The 30 rows repeat after
    // 600 rectangles, and the union is the plain rectangle (0, 0)-(20, 30), hence SIMPLEREGION.
    RECT Q{I % 20, I / 20 % 30, std::min(I % 20 + 2, 20), I / 20 % 30 + 1};
    // Buffer is a byte array, so each rectangle is copied in rather than assigned.
    std::memcpy(D->Buffer + size_t(I) * sizeof(RECT), &Q, sizeof Q);
  }
  HRGN R = ExtCreateRegion(nullptr, DWORD(Data.size()), D);
  ASSERT_NE(R, nullptr);
  RECT Whole;
  EXPECT_EQ(GetRgnBox(R, &Whole), SIMPLEREGION);
  EXPECT_EQ(Whole.right, 20);
  EXPECT_EQ(Whole.bottom, 30);
  DeleteObject(R);
}

TEST(MetafileFile, WritesAFileBackUnchangedAndTheOtherFormatAsItsPicture) {
  std::string Emf = EmfPicture(false);
  HENHMETAFILE Mf = Read(Emf);
  ASSERT_NE(Mf, nullptr);
  std::vector<uint8_t> Same = GdiWriteMetafile(Mf, true);
  // Written in its own format, the file must come back byte for byte, not merely draw the same.
  EXPECT_EQ(std::string(Same.begin(), Same.end()), Emf);
  // As WMF it is its picture: the same pixels where it drew, the background left alone.
  std::vector<uint8_t> Other = GdiWriteMetafile(Mf, false);
  std::string Wmf(Other.begin(), Other.end());
  DeleteEnhMetaFile(Mf);
  EXPECT_EQ(Played(Wmf, 120, 80, RECT{0, 0, 120, 80}), DrawnDirectly());
  // On a white canvas a painted white background would go unnoticed. On green, the untouched
  // corner at (2, 2) has to stay green while the red rectangle still shows at (40, 35).
  TestCanvas C(120, 80, Green);
  HENHMETAFILE Back = Read(Wmf);
  ASSERT_NE(Back, nullptr);
  EXPECT_TRUE(GdiIsWindowsMetafile(Back));
  RECT R{0, 0, 120, 80};
  PlayEnhMetaFile(C.Dc(), Back, &R);
  DeleteEnhMetaFile(Back);
  EXPECT_EQ(C.At(2, 2), Green);
  EXPECT_EQ(C.At(40, 35), Red);
}

}  // namespace
