#pragma once
// Small types shared by the chart engine's classes.
#include <cstdint>

#include "classlib/sysutils.h"

// A colour as 0x00BBGGRR. The chart engine reserves two values below.
using TColor = int32_t;

// No colour of its own: the series or chart picks one (the automatic colour).
inline constexpr TColor AutoColor = 0x20000000;
// As a point's colour: the point is a null point and is not drawn.
inline constexpr TColor clNone = 0x1FFFFFFF;

// Raised when a chart operation breaks one of its rules; the object keeps its old state.
ORVALIN_EXCEPTION(ChartException, Exception);
