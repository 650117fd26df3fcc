/*
 * Keeps the constant table of the chart's series and builds a set of series that needs no window.
 * TLogSeriesSet owns its series and lends them out as plain pointers through Curves;
 * AttachCurveValues then moves the values of a load into the series such an array names. The set
 * must outlive the pointers taken from it.
 */
#include "viewer/log_series.h"

#include "chart/series.h"

namespace {

// A row's position must equal its Index, because lookups go by position. Source fields do not
// follow the row order: row 12 reads field 9, while row 10 reads field 10. With divisor 1000, a
// field value of 1500 stands for 1.5 on the chart.
const TLogSeriesInfo Infos[LogSeriesCount] = {
    {0, srTimeMarker, "", -1, 1, 0},
    {1, srTimeMarker, "", -1, 1, 0},
    {2, srLevelMarker, "", -1, 1, 0},
    {3, srLevelMarker, "", -1, 1, 0},
    {4, srCurve, "Ускорение по оси Х", 3, 1000, 0},
    {5, srCurve, "Ускорение по оси Y", 4, 1000, 0},
    {6, srCurve, "Ускорение по оси Z", 5, 1000, 0},
    {7, srCurve, "Угл. скорость Х", 6, 1, 0},
    {8, srCurve, "Угл. скорость Y", 7, 1, 0},
    {9, srCurve, "Угл. скорость Z", 8, 1, 0},
    {10, srCurve, "Высота по барометру", 10, 10, 0},
    {11, srCurve, "Температура барометра", 11, 10, 0},
    {12, srCurve, "Температура датчика гироскопа", 9, 10, 0},
    {13, srCurve, "Высота по GPS", -1, 1, 0},
    {14, srCurve, "Скорость по GPS", -1, 1, 0},
    {15, srCurve, "Крен", 0, 10, 0},
    {16, srCurve, "Тангаж", 1, 10, 0},
    {17, srCurve, "Курс", 2, 10, 0},
    {18, srCurve, "Напряжение АКБ", 12, 1000, 0},
    {19, srCurve, "Напряжение силовой АКБ (милливольты)", 13, 1000, 0},
    {20, srCurve, "Управ. воздействие серво 1", 14, 10, 0},
    {21, srCurve, "Управ. воздействие серво 2", 15, 10, 0},
    {22, srCurve, "Управ. воздействие серво 3", 16, 10, 0},
    {23, srCurve, "Управ. воздействие серво 4", 17, 10, 0},
    {24, srCurve, "Ускорение по оси Z (датчик 50g)", 20, 1000, 0},
    {25, srCurve, "Высота по акселерометру", 18, 1000, 0},
    {26, srCurve, "Скорость по акселерометру", 19, 1000, 0},
    {27, srEventMarker, "", -1, 1, 1},
    {28, srEventMarker, "", -1, 1, 2},
    {29, srEventMarker, "", -1, 1, 3},
    {30, srEventMarker, "", -1, 1, 4},
    {31, srZeroLine, "Горизонтальный маркер", -1, 1, 0},
    {32, srEventMarker, "", -1, 1, 5},
    {33, srEventMarker, "", -1, 1, 6},
    {34, srEventMarker, "", -1, 1, 7},
    {35, srEventMarker, "", -1, 1, 8},
    {36, srEventMarker, "", -1, 1, 9},
    {37, srEventMarker, "", -1, 1, 10},
    {38, srUnused, "", -1, 1, 0},
};

}  // namespace

// Index is used as it comes, so it must be from 0 to 38.
const TLogSeriesInfo& LogSeriesInfo(int32_t Index) { return Infos[Index]; }

TLogSeriesSet::TLogSeriesSet() {
  for (int32_t i = 0; i < LogSeriesCount; ++i) {
    FSeries[size_t(i)] = std::make_unique<TChartSeries>();
    FSeries[size_t(i)]->SetTitle(Infos[i].Title);
  }
}

// Defined here, where TChartSeries is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TLogSeriesSet::~TLogSeriesSet() = default;

TChartSeries& TLogSeriesSet::operator[](int32_t i) { return *FSeries[size_t(i)]; }

TLogCurves TLogSeriesSet::Curves() {
  TLogCurves c{};
  for (int32_t i = 0; i < LogSeriesCount; ++i) c[size_t(i)] = FSeries[size_t(i)].get();
  return c;
}

void AttachCurveValues(TLogCurveSet& Values, const TLogCurves& Curves) {
  // A slot is handed over only when both sides are present. Values without a series to take them
  // are not moved and stay in Values.
  for (int32_t i = 0; i < LogCurveSlots; ++i)
    if (Values[size_t(i)] && Curves[size_t(i)]) Curves[size_t(i)]->SetYSource(std::move(Values[size_t(i)]));
}
