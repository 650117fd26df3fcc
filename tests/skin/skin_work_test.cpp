// How the work of loading a skin grows with its description: counted (allocations), never timed.
// A program of its own, since it counts every operator new it makes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "skin/core/skin_manager.h"
#include "support/heapcount/heap_count.h"
#include "tests/skin/skin_test_util.h"
#include "tools/skinshot/skin_sheet.h"

using namespace skin;

namespace {

// A description whose sections S1 .. SN each inherit the one before; S0 holds a colour and a mask.
// Closed, SN's parent is S1 instead of S0: a circle of N sections that has neither.
std::string Chain(int N, bool Closed) {
  std::string T =
      "[GLOBALINFO]\nVERSION=8\nMASTERBITMAP=MASTER.BMP\n"
      "[S0]\nCOLOR=255\nBORDERSMASK=^0000^0000^0030^0030^0004^0004^0004^0004^3^0^0^0\n";
  for (int I = 1; I <= N; ++I)
    T += "[S" + std::to_string(I) + "]\nPARENTCLASS=S" + std::to_string(I == 1 && Closed ? N : I - 1) + "\n";
  return T;
}

}  // namespace

// Sections that inherit one another down a long chain, or round a long circle, load with work in
// proportion to their number (the square of it made a skin of 20,000 freeze the program), and
// each gets what its ancestors give.
TEST(SkinWork, ChainsAndCirclesOfParentsLoadInProportionToTheirLength) {
  const std::string Master = skintest::MakeBmp(90, 30, 0x808080);
  for (const bool Closed : {false, true}) {
    SCOPED_TRACE(Closed ? "circle" : "chain");
    // Allocations and bytes: both grow with the work done.
    auto Allocations = [&](int N) {
      TkSkinManager M;
      THeapCount Count;
      EXPECT_EQ(skintest::LoadStoredSkin(M, Chain(N, Closed), {{"MASTER.BMP", Master}}), "");
      const std::pair<uint64_t, uint64_t> Made{Count.Allocations(), Count.Bytes()};
      const auto& Last = M.gd().at(size_t(M.FindSectionIndex("S" + std::to_string(N))));
      EXPECT_EQ(Last.Color, Closed ? 0xFFFFFF : 255);
      EXPECT_EQ(Last.FrameMaskIndex, Closed ? -1 : M.FindMaskExact("S0", "BORDERSMASK"));
      EXPECT_GE(M.FindMaskExact("S0", "BORDERSMASK"), 0);
      return Made;
    };
    const auto First = Allocations(500), Second = Allocations(1000);
    // Twice the sections: about twice the allocations (the square would make it four times).
    EXPECT_LT(double(Second.first), 2.5 * double(First.first)) << First.first << " allocations, then " << Second.first;
    EXPECT_LT(double(Second.second), 2.5 * double(First.second)) << First.second << " bytes, then " << Second.second;
  }
}

// The sheet of skinshot paints each tile over its own part of the sheet: what it allocates grows
// with the sheet, not with the sheet times the number of tiles (a copy of the whole sheet for
// every tile made a skin of many sections take minutes).
TEST(SkinWork, TheSkinSheetCopiesNoWholeSheetPerTile) {
  std::string Options = "[GLOBALINFO]\nVERSION=8\nMASTERBITMAP=MASTER.BMP\n";
  for (int I = 0; I < 40; ++I)
    Options += "[B" + std::to_string(I) + "]\nSTATES=3\nCOLOR=" + std::to_string(1000 * I) +
               "\nBORDERSMASK=^0000^0000^0030^0030^0004^0004^0004^0004^3^0^0^0\n";
  TkSkinManager M;
  ASSERT_EQ(skintest::LoadStoredSkin(M, Options, {{"MASTER.BMP", skintest::MakeBmp(90, 30, 0x808080)}}), "");
  THeapCount Count;
  const TkBitmap32 Sheet = PaintSkinSheet(M);
  const uint64_t SheetBytes = uint64_t(Sheet.Width()) * uint64_t(Sheet.Height()) * 4;
  ASSERT_GT(SheetBytes, 1000000u);
  EXPECT_LT(Count.Bytes(), 3 * SheetBytes) << "a sheet of " << SheetBytes << " bytes";
}
