#pragma once
// The chart's colour palettes: fifteen built-in colour tables a chart switches to by number,
// the palette names, and the program-wide (empty) registries of series and tool types.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_types.h"
#include "classlib/strings.h"

class TCustomAxisPanel;

// The names of the palettes (a string list, one name per palette index) and the palette
// operations.
class TColorPalettes : public TStringList {
public:
  // Index 1..15 gives the chart that table; any other index removes its palette (the 20 default
  // colours apply). A chart control keeps the index; the chart repaints.
  static void ApplyPalette(TCustomAxisPanel* Chart, int Index);
  // An empty list removes the palette; series with the automatic colour get new free colours.
  static void SetChartPalette(TCustomAxisPanel* Chart, const std::vector<TColor>& Colours);
  // The table of palette Index (1..15), empty for any other index.
  static std::vector<TColor> Table(int Index);
};

// A registered series or tool type. Nothing in this program registers one.
struct TPlotTypeEntry {
  virtual ~TPlotTypeEntry() = default;
  std::string Name;
};

// The registered series types: the list owns its entries (Clear frees them).
class TPlotSeriesTypes {
public:
  ~TPlotSeriesTypes() { Clear(); }
  void Add(TPlotTypeEntry* Entry) { FItems.push_back(Entry); }
  int Count() const { return int(FItems.size()); }
  TPlotTypeEntry* Items(int i) const { return FItems[size_t(i)]; }
  void Clear();

private:
  std::vector<TPlotTypeEntry*> FItems;
};

// The registered tool types: a plain list (Clear only empties it).
class TPlotToolTypes {
public:
  void Add(TPlotTypeEntry* Entry) { FItems.push_back(Entry); }
  int Count() const { return int(FItems.size()); }
  TPlotTypeEntry* Items(int i) const { return FItems[size_t(i)]; }
  void Clear() { FItems.clear(); }

private:
  std::vector<TPlotTypeEntry*> FItems;
};

// Start of the chart unit (once; later calls only count): seeds the random numbers, creates both
// registries and the palette names. The finish (when the count returns to 0) frees the names,
// the series types with their entries and the tool types, in that order.
void StartChartUnit();
void FinishChartUnit();

// The sixteen palette names, index 0 the default colours (the unit is started when needed).
TColorPalettes& ColorPaletteNames();
// Program-wide lists of registered series and tool types, created empty on first use.
TPlotSeriesTypes& SeriesTypeRegistry();
TPlotToolTypes& ToolTypeRegistry();
