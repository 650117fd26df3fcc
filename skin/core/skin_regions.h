#pragma once
// Window regions from key-colour pixels, the transparent corner runs of border masks, and the
// background answers a control gets from the window under it.
#include <vector>

#include "platform/gdi/gdi.h"
#include "skin/core/skin_manager.h"

namespace skin {

using TAOR = std::vector<TRect>;  // one-pixel-high runs of transparent pixels

void CollectKeyRuns(TAOR& Runs, const TkBitmap32& Bmp, uint32_t Key);
// A region of Bmp's size minus its key pixels; the caller deletes it.
HRGN MakeBitmapRegion(const TkBitmap32& Bmp, uint32_t Key);
// The magenta runs of a border mask's top (or bottom) corners, placed for a window Width wide
// whose edge row starts at Y.
void AddMaskCornerRects(TAOR& Runs, int Width, const TkMaskData& Mask, int Y, bool Bottom);

// What a background answer holds.
enum TkcBackgroundKind : uint8_t { bgkNone = 0, bgkColor = 1, bgkBitmap = 2, bgkNotReady = 3 };

// The answer to a background query (sub-command 34).
struct TkcBackgroundInfo {
  TkBitmap32* Bmp = nullptr;
  TColor Color = 0;
  int X = 0, Y = 0;
  TRect R;
  uint8_t Kind = bgkNone;  // a TkcBackgroundKind
  bool PaintIntoDc = false;
  HDC Dc = nullptr;
};
TkcCacheInfo BackgroundToPaintInfo(const TkcBackgroundInfo& Info);

}  // namespace skin
