/*
 * Stores three bitmaps in a picture cache and compares what comes back, byte for byte, with what
 * each bitmap saves by itself. The same steps run once in memory and once with a temporary file.
 * The pictures then pass through an XML item into a second cache, and at the end the temporary
 * directory must be empty.
 */
#include "report/picture_cache.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string FileOf(TGraphic& G) {
  TStringStream S;
  G.SaveToStream(S);
  return S.DataString();
}

// Reads what a loader that goes "to the end" would get.
std::string ReadToEnd(TStream& S) {
  std::string Out;
  // Seven bytes are far fewer than a bitmap file, so a picture takes many reads and must still
  // stop at its own end.
  char Buffer[7];
  for (int32_t N; (N = S.Read(Buffer, sizeof Buffer)) > 0;) Out.append(Buffer, size_t(N));
  return Out;
}

class PictureCacheTest : public ::testing::TestWithParam<bool> {};

TEST_P(PictureCacheTest, PicturesComeBackByIndexOneByOne) {
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("r1_picture_cache_" + std::to_string(getpid()));
  // A process id can come round again, and left-overs of an earlier run would fail the emptiness
  // check at the end.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  TBitmap A(3, 2, pf24bit), B(5, 4, pf24bit), C(1, 1, pf24bit);
  B.Canvas()->SetPixels(1, 1, clRed);
  std::vector<std::string> Files;
  {
    TrptPictureCache Cache;
    Cache.SetTempDir(Dir.string());
    Cache.SetUseFileCache(GetParam());
    // Indexes start at 1, so 0 is free to mean that nothing was stored.
    EXPECT_EQ(Cache.StorePicture(nullptr), 0);
    for (TBitmap* G : {&A, &B, &C}) {
      Files.push_back(FileOf(*G));
      EXPECT_EQ(Cache.StorePicture(G), int(Files.size()));
    }
    Cache.SetUseFileCache(!GetParam());  // too late: streams exist
    EXPECT_EQ(Cache.UseFileCache(), GetParam());
    // Three pictures share one temporary file.
    EXPECT_EQ(Cache.TempFiles().size(), GetParam() ? 1u : 0u);

    for (int i = 1; i <= 3; ++i) {
      std::string Got, BySize;
      EXPECT_TRUE(Cache.LoadPicture(i, [&](TStream& S) {
        // A loader may trust Size instead of reading to the end; both must give this picture's
        // length alone.
        BySize.resize(size_t(S.Size() - S.Position()));
        Got = ReadToEnd(S);
      }));
      EXPECT_EQ(Got, Files[size_t(i - 1)]) << i;
      EXPECT_EQ(BySize.size(), Files[size_t(i - 1)].size()) << i;
    }
    TPicture P;
    Cache.LoadPicture(2, &P);
    ASSERT_NE(P.Graphic(), nullptr);
    EXPECT_EQ(P.Width(), 5);
    EXPECT_EQ(P.Bitmap()->Canvas()->Pixels(1, 1), clRed);
    // P still holds picture 2 here, so a null graphic proves that the failed load cleared it.
    Cache.LoadPicture(4, &P);  // no such picture: emptied
    EXPECT_EQ(P.Graphic(), nullptr);
    EXPECT_FALSE(Cache.LoadPicture(0, [](TStream&) {}));

    // Saved as hexadecimal items and read back into another cache.
    TrptXMLItem Item;
    Cache.WriteToItem(&Item);
    ASSERT_EQ(Item.Count(), 3);
    EXPECT_EQ(Item.Items(0)->Name, "item");
    TrptPictureCache Copy;
    Copy.ReadFromItem(&Item);
    ASSERT_EQ(Copy.Count(), 3);
    for (int i = 1; i <= 3; ++i) {
      std::string Got;
      Copy.LoadPicture(i, [&](TStream& S) { Got = ReadToEnd(S); });
      EXPECT_EQ(Got, Files[size_t(i - 1)]) << i;
    }
    if (GetParam()) {
      std::string Name = std::filesystem::path(Cache.TempFiles()[0]).filename().string();
      EXPECT_EQ(Name.substr(0, 3), "frP");
      EXPECT_TRUE(std::filesystem::exists(Cache.TempFiles()[0]));
    }
    Cache.Clear();
    EXPECT_EQ(Cache.Count(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Dir));  // every temporary file deleted
  std::filesystem::remove_all(Dir);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFiles, PictureCacheTest, ::testing::Values(false, true));

}  // namespace
