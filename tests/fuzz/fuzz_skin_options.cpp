// Fuzz target: a skin description loaded by the manager (with a small master bitmap to cut from).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/repeat_mutator.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_paint.h"

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateTextNumbers, FuzzIniPieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A description costs in proportion to its text: at least 1 MB of it a second (5 ms a KB
  // under the sanitizers), and at most 30 times its size in memory beyond a base, whatever its
  // bulk lies in (a section of many keys, a long chain of parents).
  FuzzBudget Budget(Size, FuzzLimits{2, 0.005, 32, 0.03});
  static const std::string master = skin::EncodeBmp24(skin::TkBitmap32(64, 64, 0xFFFF00FFu));
  skin::TkSkinManager M;
  M.OnShowError = [](const std::string&) {};
  M.OnShowWarning = [](const std::string&) {};
  M.InternalSkins.Add("f", skin::PackSkinEntries({{"Options.dat", std::string(reinterpret_cast<const char*>(Data), Size)},
                                                  {"MASTER.BMP", master}}));
  M.SetSkinDirectory("/nonexistent-skin-dir");
  M.SetSkinName("f");
  // Every section painted in every state must stay inside its bitmaps.
  skin::TkBitmap32 parent(40, 20, 0xFF808080u), b(40, 20);
  for (size_t i = 0; i < M.gd().size() && i < 64; ++i)
    for (int s = 0; s < 3; ++s)
      skin::PaintSectionItem(int(i), M.gd()[i].SectionName, skin::BuildCacheInfo(&parent, 0, 0), s, TRect(0, 0, 40, 20),
                             TPoint(0, 0), b, &M);
  return 0;
}
