/*
 * Gives a test its own skin manager and turns windows and skin sections into pixel arrays that can
 * be compared. ApplySkin has to run before a skinned face is expected. ControlPixel and
 * ControlImage read through the control's own handle, while AreaImage and CountPixels cut the
 * control's rectangle out of its top-level window, which also works without a handle.
 * ReferenceFace paints off screen with the same Manager, giving the expected side of a comparison.
 */
#include "control_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "skin/core/skin_paint.h"
#include "tests/support/ui/pixels.h"

namespace ctltest {

std::string ProgramSkinPath() { return std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz"; }

void SkinControlTest::SetUp() {
  VisualTest::SetUp();
  Manager = new skin::TkSkinManager();
}

void SkinControlTest::TearDown() {
  VisualTest::TearDown();
  delete Manager;
  Manager = nullptr;
}

TForm* SkinControlTest::NewForm(int W, int H) {
  auto* f = new TForm(Application);
  f->SetBounds(100, 100, W, H);
  Forms.push_back(f);
  return f;
}

void SkinControlTest::ApplySkin() {
  std::ifstream in(ProgramSkinPath(), std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  ASSERT_FALSE(data.str().empty()) << ProgramSkinPath();
  std::string error;
  Manager->OnShowError = [&](const std::string& T) { error = T; };
  // Emptying the list first leaves a single entry, however often a test applies the skin.
  Manager->InternalSkins.Items.clear();
  Manager->InternalSkins.Add("Orvalin", data.str());
  // The directory does not exist, so the name set next can only be found among the internal skins.
  Manager->SetSkinDirectory("/nonexistent-skin-dir");
  Manager->SetSkinName("Orvalin");
  ASSERT_EQ(error, "");
  ASSERT_TRUE(Manager->Active());
  Pump();
}

void SkinControlTest::RemoveSkin() {
  Manager->SetActive(false);
  Pump();
}

uint32_t SkinControlTest::ControlPixel(TWinControl* C, int X, int Y) {
  return orvalin_test::WindowPartPixel(C->Handle(), X, Y);
}

std::vector<uint32_t> SkinControlTest::AreaImage(TControl* C) {
  TWinControl* p = C->Parent();
  HWND root = GetAncestor(p->Handle(), GA_ROOT);
  RECT fr;
  GetWindowRect(root, &fr);
  // Screen position minus the window's corner gives an offset that includes caption and borders. A
  // control at screen 118,140 in a window at 100,100 starts at 18,40.
  const TPoint o = p->ClientToScreen(TPoint(C->Left(), C->Top()));
  return orvalin_test::WindowArea(root, o.X - fr.left, o.Y - fr.top, C->Width(), C->Height());
}

int SkinControlTest::CountPixels(TControl* C, uint32_t Rgb) {
  if (!C->Parent()) return 0;
  const std::vector<uint32_t> area = AreaImage(C);
  // The kNoPixel marker is checked on the stored value, before the mask drops the top byte and
  // could make it look like a real colour.
  return int(std::count_if(area.begin(), area.end(),
                           [Rgb](uint32_t P) { return P != orvalin_test::kNoPixel && (P & 0xFFFFFFu) == Rgb; }));
}

uint32_t SkinControlTest::Rgb(TColor C) {
  const uint32_t c = uint32_t(ColorToRGB(C));
  // TColor keeps red in the low byte, so red and blue swap places: 0x0000FF becomes 0xFF0000.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

std::vector<uint32_t> SkinControlTest::ControlImage(TWinControl* C) {
  std::vector<uint32_t> out;
  for (int y = 0; y < C->Height(); ++y)
    for (int x = 0; x < C->Width(); ++x) out.push_back(ControlPixel(C, x, y));
  return out;
}

std::vector<uint32_t> SkinControlTest::ReferenceFace(const std::string& Section, int State, int W, int H,
                                                     TColor Back) const {
  using namespace skin;
  const int index = Manager->FindSectionIndex(Section);
  TkBitmap32 parent(W, H);
  FillArgbRect(parent, TRect(0, 0, W, H), Back, 255);
  TkBitmap32 tile = parent;
  // An unknown section leaves the tile as the plain Back colour.
  if (index >= 0)
    PaintSectionItem(index, Section, BuildCacheInfo(&parent, 0, 0), State, TRect(0, 0, W, H), TPoint(0, 0), tile,
                     Manager);
  std::vector<uint32_t> out(size_t(W) * size_t(H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) out[size_t(y) * size_t(W) + size_t(x)] = tile.At(x, y) & 0x00FFFFFFu;
  return out;
}

int SkinControlTest::DifferingPixels(TWinControl* C, const std::vector<uint32_t>& Ref, int W, int H, int Skip) {
  int n = 0;
  // Skip trims all four sides: 140 x 24 with Skip 2 compares 136 x 20 pixels. W is also the row
  // length of Ref, so it must be the width Ref was made with.
  for (int y = Skip; y < H - Skip; ++y)
    for (int x = Skip; x < W - Skip; ++x)
      if (ControlPixel(C, x, y) != Ref[size_t(y) * size_t(W) + size_t(x)]) ++n;
  return n;
}

}  // namespace ctltest
