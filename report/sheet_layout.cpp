/*
 * Counts sheets or pages in both directions for the upright and the turned sheet, then compares
 * the two products; upright wins a tie.
 */
#include "report/sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// With A 420 and B 297, N is 1 and the rest 123, which gives 2; with A 300 the rest is only 3,
// which gives 1.
int SplitCount(double A, double B) {
  if (B <= 0) return 1;
  int N = int(A / B);
  if (std::fabs(N * B - A) >= 11) return N + 1;
  return std::max(1, int(std::lround(A / B)));
}

// The 1e-9 keeps a quotient that rounding left just under a whole number from losing a page.
int FitCount(double A, double B) { return B <= 0 ? 1 : std::max(1, int(std::floor(A / B + 1e-9))); }

}  // namespace

TrptSheetLayout SplitLayout(double PaperWidth, double PaperHeight, double SheetWidth, double SheetHeight) {
  TrptSheetLayout Upright{SplitCount(PaperWidth, SheetWidth), SplitCount(PaperHeight, SheetHeight), false};
  TrptSheetLayout Turned{SplitCount(PaperWidth, SheetHeight), SplitCount(PaperHeight, SheetWidth), true};
  return Turned.Across * Turned.Down < Upright.Across * Upright.Down ? Turned : Upright;
}

TrptSheetLayout JoinLayout(double PaperWidth, double PaperHeight, double SheetWidth, double SheetHeight) {
  TrptSheetLayout Upright{FitCount(SheetWidth, PaperWidth), FitCount(SheetHeight, PaperHeight), false};
  // On the turned sheet the long side runs across.
  TrptSheetLayout Turned{FitCount(SheetHeight, PaperWidth), FitCount(SheetWidth, PaperHeight), true};
  return Turned.Across * Turned.Down > Upright.Across * Upright.Down ? Turned : Upright;
}

TrptSheetLayout SplitLayoutWithMargins(double PaperWidth, double PaperHeight, double SheetWidth, double SheetHeight,
                                       double Left, double Top, double Right, double Bottom, double Overlap) {
  TrptSheetLayout First = SplitLayout(PaperWidth, PaperHeight, SheetWidth, SheetHeight);
  double Ox = First.Across > 1 ? Overlap + Left + Right : 0, Oy = First.Down > 1 ? Overlap + Top + Bottom : 0;
  // SplitLayout takes the sides of the upright sheet. On a turned sheet the height runs across, so
  // the loss across must come off the height.
  if (First.Turned) std::swap(Ox, Oy);
  return SplitLayout(PaperWidth, PaperHeight, SheetWidth - Ox, SheetHeight - Oy);
}
