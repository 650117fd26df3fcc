/*
 * Sorts items it never sees, through index callbacks alone, and picks default series colours from
 * a fixed table by wrapped index.
 */
#include "chart/sort_helpers.h"

void PlotQuickSort(int32_t First, int32_t Last, const std::function<int32_t(int32_t, int32_t)>& Compare,
                   const std::function<void(int32_t, int32_t)>& Swap) {
  int32_t i = First, j = Last;
  int32_t m = int32_t((uint32_t(First) + uint32_t(Last)) >> 1);
  if (j > i) {
    do {
      while (Compare(i, m) < 0) ++i;
      while (Compare(m, j) < 0) --j;
      if (i < j) {
        Swap(i, j);
        // m is an index, so it must follow the pivot item when the swap moves it.
        if (m == i)
          m = j;
        else if (m == j)
          m = i;
      }
      if (i <= j) {
        ++i;
        --j;
      }
    } while (j > i);
  }
  if (j > First) PlotQuickSort(First, j, Compare, Swap);
  if (i < Last) PlotQuickSort(i, Last, Compare, Swap);
}

TColor DefaultSeriesColor(int32_t i) {
  static constexpr TColor Colors[20] = {
      0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF,
      0x808000, 0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0,
      0xFFFF00, 0x000000, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0,
  };
  int32_t k = i % 20;
  // The % operator keeps the sign: -1 gives -1, then 19.
  if (k < 0) k += 20;
  return Colors[k];
}
