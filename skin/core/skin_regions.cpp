/*
 * Finds pixels of a key colour and gathers them as one-pixel-high rectangles, either cut out of a
 * GDI region or left in a list for the caller. RowRuns scans single rows for both collectors. A
 * last helper turns a background answer into the record that painting uses.
 */
#include "skin/core/skin_regions.h"

namespace skin {

namespace {
// Appends the runs of Key in row y of Bmp between columns x0 and x1 (exclusive), placed at dx, dy.
void RowRuns(TAOR& Runs, const TkBitmap32& Bmp, int y, int x0, int x1, uint32_t Key, int dx, int dy) {
  int start = -1;
  // x goes one step past the range, where key is false, so a run reaching the edge is closed too:
  // keys at 2 and 3 with x1 = 4 give 2..4.
  for (int x = x0; x <= x1; ++x) {
    const bool key = x < x1 && x >= 0 && x < Bmp.Width() && Bmp.At(x, y) == Key;
    if (key && start < 0) start = x;
    if (!key && start >= 0) {
      Runs.push_back(TRect(start + dx, dy, x + dx, dy + 1));
      start = -1;
    }
  }
}
}  // namespace

void CollectKeyRuns(TAOR& Runs, const TkBitmap32& Bmp, uint32_t Key) {
  for (int y = 0; y < Bmp.Height(); ++y) RowRuns(Runs, Bmp, y, 0, Bmp.Width(), Key & 0xFFFFFF, 0, y);
}

HRGN MakeBitmapRegion(const TkBitmap32& Bmp, uint32_t Key) {
  TAOR runs;
  CollectKeyRuns(runs, Bmp, Key);
  HRGN rgn = CreateRectRgn(0, 0, Bmp.Width(), Bmp.Height());
  for (const auto& r : runs) {
    HRGN run = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(rgn, rgn, run, RGN_DIFF);
    DeleteObject(run);
  }
  return rgn;
}

void AddMaskCornerRects(TAOR& Runs, int Width, const TkMaskData& Mask, int Y, bool Bottom) {
  if (!Mask.OwnerManager || Mask.FrameCount <= 0) return;
  const TkBitmap32& img = Mask.OwnerManager->MaskBitmap(Mask);
  if (img.Empty()) return;
  const TRect S = Mask.SourceRect;
  const int rows = Bottom ? Mask.MB : Mask.MT;
  // The bottom corners are the last MB rows of the first image row: height 30, MaskRows 1 and MB 4
  // give S.Top + 11.
  const int top = S.Top + (Bottom ? S.Height() / (Mask.MaskRows + 1) - Mask.MB : 0);
  if (rows <= 0 || top < 0 || top + rows > img.Height()) return;
  const int frameW = S.Width() / Mask.FrameCount;
  for (int k = 0; k < rows; ++k) {
    RowRuns(Runs, img, top + k, S.Left, S.Left + Mask.ML, KeyPixel, -S.Left, Y + k);
    // The shift lands the frame's right edge on Width.
    RowRuns(Runs, img, top + k, S.Left + frameW - Mask.MR, S.Left + frameW, KeyPixel, Width - frameW - S.Left, Y + k);
  }
}

TkcCacheInfo BackgroundToPaintInfo(const TkcBackgroundInfo& Info) {
  if (Info.Kind == 2) return BuildCacheInfo(Info.Bmp, Info.X, Info.Y);
  TkcCacheInfo c;
  c.Bmp = nullptr;
  c.X = Info.X;
  c.Y = Info.Y;
  c.FillColor = ColorToRGB(Info.Color);
  c.Ready = false;
  return c;
}

}  // namespace skin
