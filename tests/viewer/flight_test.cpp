#include <gtest/gtest.h>

#include <algorithm>

#include "tests/viewer/log_fixture.h"
#include "viewer/gps_outages.h"
#include "viewer/motor_calc.h"

using namespace logwriter;

namespace {

// A whole generated flight through the loader with the default display settings.
TEST(GeneratedFlight, EventsCurvesAndMotorFigures) {
  TLogWriter w = MakeFlightLog(TarvoId);
  auto l = LoadBytes(w.Bytes(), TDisplaySettings());
  const TFlightLog& log = l->Log;
  ASSERT_EQ(l->Result.Problems, (std::vector<std::string>{"Пропущено страниц неизвестного типа: 1."}));
  EXPECT_EQ(log.LogModel, lmTarvo);

  std::vector<std::string> rows;
  for (const TEventRow& r : log.Events.Rows()) rows.push_back(r.Time + r.Description);
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[1], "0 : 01,01  Определен старт по ускорению(1)");
  EXPECT_EQ(rows[2], "0 : 02,51  Определено окончание работы двигателя по ускорению(3)");

  // The launch is integrated; the derived curves end with the drogue parachute (event 7).
  const auto& events = log.PointEventCodes.Entries();
  const auto seven = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.Code == 7; });
  ASSERT_NE(seven, events.end());
  const int32_t sevenPoint = seven->Point;
  EXPECT_EQ(l->Series[25].PointCount(), sevenPoint + 1);
  EXPECT_EQ(l->Series[26].PointCount(), sevenPoint + 1);
  EXPECT_EQ(l->Series[4].PointCount(), log.LogPointCount());
  EXPECT_GT(l->Series[26].LargestY(), 50);   // m/s at burn-out
  EXPECT_GT(l->Series[25].LargestY(), 100);  // m at apogee
  EXPECT_GT(log.FirstSlowPoint, sevenPoint);
  EXPECT_EQ(log.ZeroAccelPoint, 251);  // the first coasting record reads below zero

  EXPECT_EQ(ListGpsOutages(log), (std::vector<std::string>{"1 : 50  -  Отсутствие данных от GPS!",
                                                           "2 : 20  -  Востановлена связь с GPS !"}));

  const TMotorResult m = ComputeMotorParameters(log, 1.5, 0.3);
  ASSERT_TRUE(m.Ok) << m.Message;
  EXPECT_EQ(m.BurnStart, 95);
  // The 5 g jump limit stores the fall from 5000 to -250 mg as 0 first: the end is the next sample.
  EXPECT_EQ(log.Store[251][sfAccZ], 0);
  EXPECT_EQ(m.BurnEnd, 251);
  EXPECT_FLOAT_EQ(m.BurnTime, 156);
}

}  // namespace
