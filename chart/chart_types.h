#pragma once
// Small types shared by the chart engine's classes. Colours are the class library's TColor
// (0x00BBGGRR); clNone, as a point's colour, marks a null point.
#include <cmath>
#include <cstdint>

#include "classlib/graphics.h"
#include "classlib/sysutils.h"

// Pixel coordinates round half to even, as the whole engine does.
inline int RoundI(double V) { return int(std::nearbyint(V)); }

// The rectangle shifted by H to the right and V down.
inline TRect Moved(const TRect& R, int H, int V) { return TRect(R.Left + H, R.Top + V, R.Right + H, R.Bottom + V); }

// No colour of its own: the series or chart picks one (the automatic colour).
inline constexpr TColor AutoColor = 0x20000000;

// Raised when a chart operation breaks one of its rules; the object keeps its old state.
ORVALIN_EXCEPTION(ChartException, Exception);
// The same for the rules of an axis' range, step and labels.
ORVALIN_EXCEPTION(AxisException, ChartException);
// The same for the legend's settings.
ORVALIN_EXCEPTION(LegendException, ChartException);
