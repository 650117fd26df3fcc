#pragma once
// Separable resampling of skin bitmaps: rows to the new width, then columns to the new height,
// each pass through a table of contributors (source pixel and 16.16 weight) built once.
#include <vector>

#include "classlib/sysutils.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

enum class ResampleFilter { Box = 0, Triangle = 1, Hermite = 2, Bell = 3, BSpline = 4, Lanczos = 5, Mitchell = 6 };

struct TkContributor {
  int32_t Index;   // source pixel (mirrored into range)
  int32_t Weight;  // 16.16
};
using TkContributorList = std::vector<std::vector<TkContributor>>;

TkContributorList BuildContributors(int DstSize, int SrcSize, ResampleFilter Filter);
// Raises Exception "Source bitmap is too small" for a source under 2 x 2.
void ResampleBitmap(const TkBitmap32& Src, TkBitmap32& Dst, int NewWidth, int NewHeight, ResampleFilter Filter);

}  // namespace skin
