// The PNG test suite: every valid file decodes to libpng's pixels, every corrupt one is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "png/libpng_ref.h"
#include "png/png_test_util.h"

using namespace pngtest;

namespace {

std::vector<std::string> SuiteFiles(bool Corrupt) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(DataDir() + "/pngsuite")) {
    std::string n = e.path().filename().string();
    if (e.path().extension() != ".png" || n == "PngSuite.png") continue;
    if ((n[0] == 'x') == Corrupt) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class PngSuiteValid : public ::testing::TestWithParam<std::string> {};
class PngSuiteCorrupt : public ::testing::TestWithParam<std::string> {};

// Colour and grey channels go through the picture's gamma table, as drawing shows them (grey, with
// or without alpha, through the grey palette); alpha is never corrected.
TEST_P(PngSuiteValid, DecodesLikeLibpng) {
  const std::string name = GetParam();
  TBytes file = pngref::ReadFile(DataDir() + "/pngsuite/" + name);
  pngref::TDecoded ref;
  std::string error;
  ASSERT_TRUE(pngref::Decode(file, ref, error)) << error;

  TPngImage img;
  ASSERT_NO_THROW(LoadBytes(img, file));
  ASSERT_EQ(img.Width(), ref.Width);
  ASSERT_EQ(img.Height(), ref.Height);
  std::vector<uint8_t> got = img.ToRGBA();
  ASSERT_EQ(got.size(), ref.Rgba.size());
  size_t bad = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    uint8_t want = ref.Rgba[i];
    if (i % 4 != 3) want = img.GammaLookup[want];
    if (got[i] != want && bad++ == 0) first = i;
  }
  EXPECT_EQ(bad, 0u) << name << ": first difference at byte " << first << " (pixel " << first / 4 << ", channel "
                     << first % 4 << "): got " << int(got[first]) << ", libpng " << int(ref.Rgba[first]);
}

TEST_P(PngSuiteCorrupt, IsRefusedWithTheCodecsError) {
  TBytes file = pngref::ReadFile(DataDir() + "/pngsuite/" + GetParam());
  TPngImage img;
  try {
    LoadBytes(img, file);
    ADD_FAILURE() << GetParam() << " was accepted";
  } catch (const Exception& e) {
    std::string kind = typeid(e).name();
    EXPECT_TRUE(kind.find("EPNG") != std::string::npos || kind.find("EPng") != std::string::npos)
        << GetParam() << " raised " << kind << ": " << e.Message();
    RecordProperty("error", e.Message());
    // The picture is left in a state that can be reset and reused.
    img.ResetImage();
    EXPECT_TRUE(img.Empty());
  }
}

std::string NameOf(const ::testing::TestParamInfo<std::string>& I) { return I.param.substr(0, I.param.size() - 4); }

INSTANTIATE_TEST_SUITE_P(Files, PngSuiteValid, ::testing::ValuesIn(SuiteFiles(false)), NameOf);
INSTANTIATE_TEST_SUITE_P(Files, PngSuiteCorrupt, ::testing::ValuesIn(SuiteFiles(true)), NameOf);

// The gamma rule: 45455 is the identity, 100000 the table of the worked example, 0 changes nothing.
TEST(PngGamma, TableFollowsTheGammaChunk) {
  struct {
    uint32_t Gamma;
    std::vector<std::pair<int, int>> Map;
  } cases[] = {
      {45455, {{0, 0}, {1, 1}, {64, 64}, {128, 128}, {254, 254}, {255, 255}}},
      {45454, {{1, 1}, {100, 100}, {200, 200}}},
      {100000, {{1, 21}, {64, 136}, {128, 186}, {192, 224}, {254, 255}}},
      {0, {{1, 1}, {64, 64}, {254, 254}}},  // says nothing: the tables stay as they were
  };
  for (auto& c : cases) {
    TBytes g;
    PutBE32(g, c.Gamma);
    TBytes file = SimpleRgbFile(2, 2);
    TBytes withGamma(file.begin(), file.begin() + 8 + 25);
    TBytes ga = Chunk("gAMA", g);
    withGamma.insert(withGamma.end(), ga.begin(), ga.end());
    withGamma.insert(withGamma.end(), file.begin() + 8 + 25, file.end());
    TPngImage img;
    LoadBytes(img, withGamma);
    for (auto [from, to] : c.Map) EXPECT_EQ(img.GammaLookup[from], to) << c.Gamma << " at " << from;
  }
}

}  // namespace
