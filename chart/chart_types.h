#pragma once
// Small types shared by the chart engine's classes. Colours are the class library's TColor
// (0x00BBGGRR); clNone, as a point's colour, marks a null point.
#include <cstdint>

#include "classlib/graphics.h"
#include "classlib/sysutils.h"

// No colour of its own: the series or chart picks one (the automatic colour).
inline constexpr TColor AutoColor = 0x20000000;

// Raised when a chart operation breaks one of its rules; the object keeps its old state.
ORVALIN_EXCEPTION(ChartException, Exception);
// The same for the rules of an axis' range, step and labels.
ORVALIN_EXCEPTION(AxisException, ChartException);
// The same for the legend's settings.
ORVALIN_EXCEPTION(LegendException, ChartException);
