#pragma once
// A series' points in the stored "Data" form: a flag byte (bit 0 X values, bit 1 colours, bit 2
// labels, bit 3 mark positions), a signed 32-bit count, then one record per point (X when
// flagged, Y, colour when flagged, label as length byte and text when flagged, the further
// value lists, the 34-byte mark position when flagged). Integers are
// little-endian, values 8-byte doubles. The reader and writer work on any stream, so the
// binary-property streaming of a form can hand them its own.
#include <cstdint>

#include "chart/series.h"
#include "classlib/streams.h"

enum : uint8_t { sdfXValues = 1, sdfColors = 2, sdfLabels = 4, sdfMarkPositions = 8 };

// The flags for the series' points. Every point is looked at (not only the first ones), so
// nothing beyond them is lost on storing.
uint8_t SeriesDataFlags(const TChartSeries& Series);
void WriteSeriesData(const TChartSeries& Series, TStream& Stream);
// Replaces the series' points with the stored ones. A truncated or malformed stream raises the
// stream read error; the points read before it stay.
void ReadSeriesData(TChartSeries& Series, TStream& Stream);
