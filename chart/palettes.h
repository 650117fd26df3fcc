#pragma once
// The chart's colour palettes: fifteen built-in colour tables a chart switches to by number,
// the palette names, and the program-wide (empty) registries of series and tool types.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_types.h"

class TCustomAxisPanel;

class TColorPalettes {
public:
  // Index 1..15 gives the chart that table; any other index removes its palette (the 20 default
  // colours apply). A chart control keeps the index; the chart repaints.
  static void ApplyPalette(TCustomAxisPanel* Chart, int Index);
  // An empty list removes the palette; series with the automatic colour get new free colours.
  static void SetChartPalette(TCustomAxisPanel* Chart, const std::vector<TColor>& Colours);
  // The table of palette Index (1..15), empty for any other index.
  static std::vector<TColor> Table(int Index);
};

// The sixteen palette names, index 0 the default colours.
const std::vector<std::string>& ColorPaletteNames();

// Program-wide lists of registered series and tool types; nothing registers any here.
struct TPlotTypeEntry {
  std::string Name;
};
std::vector<std::unique_ptr<TPlotTypeEntry>>& SeriesTypeRegistry();
std::vector<TPlotTypeEntry*>& ToolTypeRegistry();
