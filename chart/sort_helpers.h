#pragma once
// Shared routines of the chart engine: the generic quicksort and the default series colours.
#include <cstdint>
#include <functional>

#include "chart/chart_types.h"

// Sorts items first..last through callbacks: Compare(i, j) < 0 when item i goes before item j,
// Swap(i, j) exchanges two items.
void PlotQuickSort(int32_t First, int32_t Last, const std::function<int32_t(int32_t, int32_t)>& Compare,
                   const std::function<void(int32_t, int32_t)>& Swap);

// Colour i of the 20 default series colours (i taken modulo 20).
TColor DefaultSeriesColor(int32_t i);
