// The packed skin container: reading, its sizes never trusted, and the packer's round trip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "skin/core/skin_pack.h"
#include "skin_test_util.h"

using namespace skin;

namespace {

// Returns the filled convertor by value and lets any exception from UnpackSkinStream through.
// Tests that inspect the convertor after a failure build their own instead, because a throw here
// would destroy it.
TkcSkinConvertor Unpack(const std::string& Bytes) {
  TkcSkinConvertor c;
  c.PackedStream = Bytes;
  UnpackSkinStream(c);
  return c;
}

// Appends the lowest byte first, so 10 becomes 0A 00 00 00. The cast to unsigned makes the shifts
// well defined for negative values; -1 comes out as four FF bytes.
std::string Le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 0xFF);
  return s;
}

// The payload is the same in each case, so the name alone decides, whatever its letter case:
// Options.dat becomes the description, a .bmp name an image flagged as bitmap, and the .PNG an
// image without that flag.
TEST(SkinPack, EntriesAreSortedIntoDescriptionAndImages) {
  struct Case {
    std::string Name;
    bool Description, IsBitmap;
  } cases[] = {{"Options.dat", true, false}, {"OPTIONS.DAT", true, false}, {"options.dat", true, false},
               {"MASTER.BMP", false, true},  {"button.Bmp", false, true},  {"GLYPH.PNG", false, false}};
  for (const auto& c : cases) {
    const auto conv = Unpack(PackSkinEntries({{c.Name, "payload"}}));
    EXPECT_EQ(conv.HasOptions, c.Description) << c.Name;
    if (c.Description) {
      EXPECT_EQ(conv.Options, "payload");
      // A description is not counted as an image.
      EXPECT_EQ(conv.ImageEntryCount, 0);
    } else {
      ASSERT_EQ(conv.UnpackedImages.size(), 1u) << c.Name;
      EXPECT_EQ(conv.UnpackedImages[0].IsBitmap, c.IsBitmap) << c.Name;
      EXPECT_EQ(conv.UnpackedImages[0].Name, c.Name);
    }
  }
}

// The entries lie back to back, so B.PNG is found only if the reader stops exactly where the 70000
// byte entry ends. The empty last entry must still appear as an image with no data.
TEST(SkinPack, ConsecutiveEntriesAndEmptyContainerRoundTrip) {
  std::string big(70000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
  const auto conv = Unpack(PackSkinEntries({{"Options.dat", "[A]\r\nK=1\r\n"}, {"A.BMP", big}, {"B.PNG", ""}}));
  EXPECT_EQ(conv.Options, "[A]\r\nK=1\r\n");
  ASSERT_EQ(conv.UnpackedImages.size(), 2u);
  EXPECT_EQ(conv.UnpackedImages[0].Data, big);
  EXPECT_EQ(conv.UnpackedImages[1].Data, "");
  const auto empty = Unpack(PackSkinEntries({}));
  EXPECT_FALSE(empty.HasOptions);
  EXPECT_TRUE(empty.UnpackedImages.empty());
}

// Only the stored name is upper-cased, not the argument, so callers must pass an upper-case name;
// a mixed-case one misses even when it equals the packed spelling in part.
TEST(SkinPack, ImageLookUpComparesWithUpperCasedEntryNames) {
  const auto conv = Unpack(PackSkinEntries({{"ButtonHuge.bmp", "b"}}));
  EXPECT_NE(conv.FindImage("BUTTONHUGE.BMP"), nullptr);
  EXPECT_EQ(conv.FindImage("ButtonHuge.BMP"), nullptr);
}

TEST(SkinPack, TwoDescriptionsNeverMakeLookUpsRunPastTheImages) {
  // The last description wins; the single image stays reachable and nothing past it is read.
  const auto conv = Unpack(PackSkinEntries({{"Options.dat", "one"}, {"A.BMP", "a"}, {"OPTIONS.DAT", "two"}}));
  EXPECT_EQ(conv.Options, "two");
  // Taking one description off the three entries would give 2, one more than the images held, so
  // the count has to come from the images themselves.
  EXPECT_EQ(conv.ImageEntryCount, 1);
  EXPECT_NE(conv.FindImage("A.BMP"), nullptr);
  // A miss has to walk the whole list, which makes it the look-up that would step past the end if
  // the count were too high.
  EXPECT_EQ(conv.FindImage("B.BMP"), nullptr);
}

TEST(SkinPack, BadContainersRaiseAndLeaveTheConvertorCleared) {
  const std::string good = PackSkinEntries({{"Options.dat", "[GLOBALINFO]\r\nVERSION=8\r\n"}});
  std::string corrupt = good;
  // XOR with a nonzero value is certain to change the byte, and the length stays the same, so only
  // the content can cause the failure.
  corrupt[corrupt.size() - 6] ^= 0x55;  // inside the deflate data / checksum
  struct Case {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"wrong magic", "KSzg" + good.substr(4)},
      {"short header", "KSz"},
      {"negative count", "KSzf" + Le32(-1)},
      {"huge count", "KSzf" + Le32(0x7FFFFFFF)},
      {"negative name length", "KSzf" + Le32(1) + Le32(-5)},
      {"name past the end", "KSzf" + Le32(1) + Le32(1000) + "abc"},
      {"negative size", "KSzf" + Le32(1) + Le32(1) + "A" + Le32(-1) + good.substr(good.size() - 20)},
      {"size beyond any inflation", "KSzf" + Le32(1) + Le32(1) + "A" + Le32(0x7FFFFFF0) + "x"},
      {"truncated entry", good.substr(0, good.size() - 5)},
      {"corrupt zlib", corrupt},
  };
  // Each container must throw and also leave neither description nor images behind, so a caller
  // that catches the exception never sees a half-read skin.
  for (const auto& c : cases) {
    TkcSkinConvertor conv;
    conv.PackedStream = c.Bytes;
    EXPECT_ANY_THROW(UnpackSkinStream(conv)) << c.What;
    EXPECT_FALSE(conv.HasOptions) << c.What;
    EXPECT_TRUE(conv.UnpackedImages.empty()) << c.What;
  }
  // The loop has already shown that these bytes throw; this second run checks the text of the
  // message.
  TkcSkinConvertor conv;
  conv.PackedStream = "KSzg" + good.substr(4);
  try {
    UnpackSkinStream(conv);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), NotPackedSkinText);
  }
}

TEST(SkinPack, EntryShorterThanItsSizeIsAReadError) {
  // An entry announcing 10 bytes whose zlib stream holds 3.
  std::string z = PackSkinEntries({{"A.BMP", "abc"}});
  // The size field starts at offset 17: 4 bytes of magic, 4 of count, 4 of name length and 5 for
  // "A.BMP". Overwriting exactly 4 bytes keeps the zlib stream behind it intact, so only the
  // announced size is wrong.
  z.replace(4 + 4 + 4 + 5, 4, Le32(10));
  TkcSkinConvertor conv;
  conv.PackedStream = z;
  EXPECT_THROW(UnpackSkinStream(conv), EReadError);
}

TEST(SkinPack, ManySmallEntriesCannotUnpackToMoreThanTheFileCanHold) {
  // One 4 MB entry of zeros packs to about 4 KB; twenty copies of it are a 80 KB file that would
  // unpack to 80 MB, each entry within its own bound.
  const std::string one = PackSkinEntries({{"A.BMP", std::string(4u << 20, '\0')}});
  // Skips the magic and the count, 4 bytes each. What remains is one self-contained entry that can
  // be repeated under a new header with count 20.
  const std::string entry = one.substr(8);
  std::string many = "KSzf" + Le32(20);
  for (int i = 0; i < 20; ++i) many += entry;
  TkcSkinConvertor conv;
  conv.PackedStream = many;
  try {
    UnpackSkinStream(conv);
    // Reached only when nothing was thrown; without it the test would pass on a full unpack.
    ADD_FAILURE() << "unpacked " << conv.UnpackedImages.size() << " entries";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), NotPackedSkinText);
  }
  // Entries unpacked before the total limit was hit must be dropped too.
  EXPECT_TRUE(conv.UnpackedImages.empty());
  // The same entry alone is a sound skin.
  EXPECT_EQ(Unpack(one).UnpackedImages.size(), 1u);
}

// The codes run without a gap from 2 down to -6, so the texts include 0 and 1, which zlib does not
// treat as errors. The exception keeps the raw code beside the text.
TEST(SkinPack, ZlibCodesHaveTheirTexts) {
  const std::pair<int, const char*> table[] = {{2, "need dictionary"}, {1, "stream end"},          {0, "ok"},
                                               {-1, "file error"},     {-2, "stream error"},       {-3, "data error"},
                                               {-4, "insufficient memory"}, {-5, "buffer error"}, {-6, "incompatible version"}};
  for (const auto& [code, text] : table) {
    EZDecompressionError e(code);
    EXPECT_EQ(e.Message(), text);
    EXPECT_EQ(e.ZlibCode, code);
  }
}

// Unlike the container's image look-up, this one folds no case, and a miss gives -1.
TEST(SkinPack, StoredSkinsAreFoundByExactName) {
  TkStoredSkins s;
  s.Add("Orvalin", "x");
  EXPECT_EQ(s.IndexOf("Orvalin"), 0);
  EXPECT_EQ(s.IndexOf("orvalin"), -1);
  TkStoredSkin fresh;
  EXPECT_EQ(fresh.Shadow1Blur, -1);
  EXPECT_EQ(fresh.BorderColor, 0xFF00FF);
}

// Needs the built skinpack program below ToolsDir(). The steps depend on each other: the archive
// packed first is what gets unpacked and then listed, hence ASSERT on the exit codes.
TEST(SkinPackTool, PacksAFolderAndListsIt) {
  skintest::TTempDir d;
  skintest::WriteFile(d.Path() + "/s/Options.dat", "[GLOBALINFO]\r\nVERSION=8\r\n");
  skintest::WriteFile(d.Path() + "/s/MASTER.BMP", skintest::MakeBmp(4, 4, 0xFF00FF));
  const std::string tool = skintest::ToolsDir() + "/skinpack/skinpack";
  ASSERT_EQ(std::system((tool + " " + d.Path() + "/s " + d.Path() + "/s.ksz").c_str()), 0);
  const auto conv = Unpack(skintest::ReadFile(d.Path() + "/s.ksz"));
  EXPECT_EQ(conv.Options, "[GLOBALINFO]\r\nVERSION=8\r\n");
  ASSERT_EQ(conv.UnpackedImages.size(), 1u);
  EXPECT_EQ(conv.UnpackedImages[0].Data, skintest::MakeBmp(4, 4, 0xFF00FF));
  // std::system returns only a status, so the listing is sent to a file and read back.
  ASSERT_EQ(std::system((tool + " --list " + d.Path() + "/s.ksz > " + d.Path() + "/list.txt").c_str()), 0);
  const std::string list = skintest::ReadFile(d.Path() + "/list.txt");
  EXPECT_NE(list.find("Options.dat"), std::string::npos);
  EXPECT_NE(list.find("MASTER.BMP"), std::string::npos);
  // The listing must show the unpacked byte count of the bitmap, not its compressed length.
  EXPECT_NE(list.find(std::to_string(skintest::MakeBmp(4, 4, 0xFF00FF).size())), std::string::npos);
  // A bad container is reported, not listed.
  skintest::WriteFile(d.Path() + "/bad.ksz", "nonsense");
  // The shell discards the expected error output; only the nonzero status matters.
  EXPECT_NE(std::system((tool + " --list " + d.Path() + "/bad.ksz 2>/dev/null").c_str()), 0);
}

}  // namespace
