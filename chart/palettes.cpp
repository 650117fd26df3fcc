/*
 * Looks up fixed colour tables by number, hands them to a chart, and manages three program-wide
 * objects: the palette names and the registries of series and tool types. Applying a palette
 * copies a table into the chart, has it reassign automatic colours, and then asks for a repaint.
 * The three objects sit in file-level smart pointers that share one start count. The first start
 * creates them and the finish that brings the count back to zero frees them. The accessors also
 * create what they need on demand, so a caller need not start the unit first.
 */
#include "chart/palettes.h"

#include "chart/axis_panel.h"
#include "chart/chart.h"
#include "chart/chart_messages.h"
#include "classlib/numbers.h"

namespace {

// Colours as the tables list them, 0xBBGGRR.
const std::vector<std::vector<TColor>>& Tables() {
  // The empty entry 0 lets a palette number index the list directly, so palettes 1 to 15 need no
  // offset.
  static const std::vector<std::vector<TColor>> t = {
      {},
      {0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC, 0x800000, 0xFF00FF, 0x00FFFF,
       0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x00FFFF, 0xFFCC99, 0xCC99FF},
      {0xA1A55D, 0x3153C4, 0x0996E7, 0x4AE8F6, 0xA7A2B1, 0x84A7C9, 0x51798C, 0xB7CDD8, 0x536508, 0x7BD8F7, 0x846401},
      {0xFFFFCC, 0xCCFFFF, 0xFFCCCC, 0xCCCC00, 0xCCCCCC, 0x999900, 0x999999, 0xCCCCFF, 0x66CCFF, 0xFFCCCC, 0x9999FF,
       0x99FFFF, 0xFFCC99, 0xCCFFCC},
      {0xFF0000, 0x0000FF, 0x00FF00, 0x00CCFF, 0x404040, 0x00FFFF, 0xC000FF, 0xFFFFFF},
      {0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
       0x008080},
      {0x00A5FF, 0xCE0000, 0x00CE00, 0x40FFFF, 0xFFFF40, 0xFF40FF, 0x0040FF, 0xA58080, 0x408080},
      {0x6699FF, 0x6666FF, 0xFFCC99, 0x669966, 0x99CCCC, 0xCC6699, 0x6666CC, 0x99CCFF, 0xFF6699, 0xCCCCCC, 0xCCFF66,
       0xFF9966, 0x996699, 0xFFCCCC},
      {0x000099, 0x0000C3, 0x0000EE, 0x001AFF, 0x0046FF, 0x0073FF, 0x009FFF, 0x00CBFF, 0x00F7FF, 0x08F4E3, 0x11E7C3,
       0x1BDAA3, 0x25CD83, 0x2EC063, 0x38B342, 0x42A622, 0x4B9A02, 0x6A870C, 0x8A751A, 0xAA6328, 0xCB5036, 0xEB3E44,
       0xFF2A61, 0xFF1596, 0xFF00CC},
      {0xFE9B82, 0x24D1FC, 0x0DBC7C, 0x2F85FD, 0xFCFEFD, 0x214EE2, 0xD63829, 0x0094B7, 0x00865A, 0x0046D2, 0xFAE5D3,
       0xD8D8D8, 0x7B715F},
      {0xFFFFFF, 0x05F3FC, 0x0264FF, 0x0608DD, 0x8408F2, 0xA50046, 0xD40000, 0xEAAB02, 0x14B71F, 0x116400, 0x052C56,
       0x3A7190, 0xC0C0C0, 0x808080, 0x404040, 0x000000},
      {0xD21F00, 0x0102E0, 0x02661E, 0x7ECDE8, 0xACABAF, 0xD9D0A4, 0x3C3B3D, 0x31DD95, 0x01009E, 0x74F7DC, 0xFDFD45,
       0x748ED1, 0x91D8A0, 0x657AD5, 0xD99596},
      {0xF0F0F0, 0xE0E0E0, 0xD0D0D0, 0xC0C0C0, 0xB0B0B0, 0xA0A0A0, 0x909090, 0x808080, 0x707070, 0x606060, 0x505050,
       0x404040, 0x303030, 0x202020, 0x101010},
      {0xA36644, 0x359CF3, 0x144CF1, 0xA8974E, 0x6B402B, 0x637B1D, 0x0E08B3, 0x5DC0F2, 0x9EB75D, 0x707070, 0x8DEAF3,
       0xB4B4B4},
      {0x8DEAF3, 0x5DC0F2, 0x359CF3, 0x1C81F5, 0x156BF3, 0x144CF1, 0x0A18E6, 0x0E08B3},
      {0x6B402B, 0x8C543B, 0xA36644, 0xA8974E, 0x9EB75D, 0x8AA041, 0x7D922B, 0x637B1D},
  };
  return t;
}

}  // namespace

// Returns a copy, so a caller may change its colours without touching the shared table. Index 0,
// 16 or -1 gives an empty list, which the callers take as "no palette".
std::vector<TColor> TColorPalettes::Table(int Index) {
  if (Index < 1 || Index > 15) return {};
  return Tables()[size_t(Index)];
}

// The index is passed on as given, even when it has no table: 16 clears the colours, yet a chart
// control is still told 16.
void TColorPalettes::ApplyPalette(TCustomAxisPanel* Chart, int Index) {
  SetChartPalette(Chart, Table(Index));
  if (auto* c = dynamic_cast<TCustomChart*>(Chart)) c->StoreColorPaletteIndex(Index);
  Chart->Invalidate();
}

void TColorPalettes::SetChartPalette(TCustomAxisPanel* Chart, const std::vector<TColor>& Colours) {
  // The new list must be in place before the reassignment, which would otherwise run against the
  // old colours.
  Chart->ColorPalette = Colours;
  Chart->ReassignAutoColors();
}

namespace {

int UnitStarts = 0;
std::unique_ptr<TColorPalettes> PaletteNames;
std::unique_ptr<TPlotSeriesTypes> SeriesTypes;
std::unique_ptr<TPlotToolTypes> ToolTypes;

}  // namespace

void TPlotSeriesTypes::Clear() {
  // Entries are deleted through their virtual destructor. Emptying the list afterwards keeps a
  // later Clear, such as the one in the destructor, from deleting them again.
  for (TPlotTypeEntry* e : FItems) delete e;
  FItems.clear();
}

void StartChartUnit() {
  // The count rises even when the call returns here, so each start needs its own finish.
  if (UnitStarts++ > 0) return;
  Randomize();
  SeriesTypeRegistry();
  ToolTypeRegistry();
  PaletteNames = std::make_unique<TColorPalettes>();
  for (const std::string& n : chartmsg::PaletteNames) PaletteNames->Add(n);
}

void FinishChartUnit() {
  // A finish without a start leaves the count at 0. With two starts, the first finish takes 2 to 1
  // and returns, and the second reaches 0 and frees.
  if (UnitStarts == 0 || --UnitStarts > 0) return;
  PaletteNames.reset();
  SeriesTypes.reset();
  ToolTypes.reset();
}

TColorPalettes& ColorPaletteNames() {
  // This start counts like any other. The returned reference is valid until the finish that frees
  // the names.
  if (!PaletteNames) StartChartUnit();
  return *PaletteNames;
}

TPlotSeriesTypes& SeriesTypeRegistry() {
  if (!SeriesTypes) SeriesTypes = std::make_unique<TPlotSeriesTypes>();
  return *SeriesTypes;
}

TPlotToolTypes& ToolTypeRegistry() {
  if (!ToolTypes) ToolTypes = std::make_unique<TPlotToolTypes>();
  return *ToolTypes;
}
