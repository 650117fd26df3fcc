#pragma once
// Which objects of a band hang from which: an object hangs from one above it that it overlaps
// horizontally when nothing stands between the two across their common stretch. A grown object
// shifts the objects that hang from it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct TrptShiftRect {
  long double Left, Top, Right, Bottom;
};

// Rects[0] is a line above every object; Rects[1...] are the band's objects in the order of their
// tops (as the band sorts them). Gives each pair (upper, lower) of indexes where the lower hangs
// from the upper, ordered by upper and then by lower. "Between" means between in that order.
// Steps grows with the objects weighed (for tests of how the work grows).
std::vector<std::pair<size_t, size_t>> ShiftTreePairs(const std::vector<TrptShiftRect>& Rects, uint64_t& Steps);

// The same pairs found by weighing each object against the objects after it, one by one; the
// rule as written, for objects in any order (tops that are no numbers, sizes below zero).
std::vector<std::pair<size_t, size_t>> ShiftTreePairsByScan(const std::vector<TrptShiftRect>& Rects, uint64_t& Steps);
