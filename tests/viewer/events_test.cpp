/*
 * Checks the rows of the event list and the lines reporting lost and restored GPS, both of which
 * turn a position in the log into a printed time.
 */
#include <gtest/gtest.h>

#include "viewer/event_list.h"
#include "viewer/gps_outages.h"
#include "tests/viewer/log_fixture.h"

namespace {

TEST(EventList, RowsNumbersTimesAndTexts) {
  TEventList list;
  list.Reset();
  // Code 0 adds no row: the first of the four rows comes from Reset. Times are in hundredths of a
  // second, so 6123 prints as 1 min 01,23 s.
  list.AddEventRow(10, 0);
  list.AddEventRow(6123, 23);
  list.AddEventRow(7000, 23);
  list.AddEventRow(600000, 19);
  const auto& rows = list.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].Number, "1");
  EXPECT_EQ(rows[0].Time, "0 : 00,00");
  EXPECT_EQ(rows[0].Description, " Начало записи лога");
  EXPECT_EQ(rows[1].Number, "2");
  EXPECT_EQ(rows[1].Time, "1 : 01,23");
  EXPECT_EQ(rows[1].Description, "  Старт алгоритма (23)");
  EXPECT_EQ(rows[2].Time, "1 : 10,00");
  EXPECT_EQ(rows[3].Time, "100 : 00,00");
  EXPECT_EQ(rows[3].Description, "  Барометр разблокирован по таймеру(19)");
  EXPECT_EQ(EventText(18), EventText(19));
  EXPECT_EQ(EventText(58), "  Резерв");
  list.Reset();
  EXPECT_EQ(list.Rows().size(), 1u);
}

TEST(GpsOutageList, OutageAndRestoreLines) {
  const struct {
    int from, to, total;
    std::vector<std::string> lines;
  } cases[] = {
      {150, 421, 600, {"1 : 50  -  Отсутствие данных от GPS!", "4 : 21  -  Востановлена связь с GPS !"}},
      {0, 0, 300, {}},
      {0, 300, 300, {"0 : 00  -  Отсутствие данных от GPS!"}},
  };
  for (const auto& c : cases) {
    TLoadedLog l;
    l.Log.TakeStoredRecords(c.total);
    // Store counts from 1, so time t lies in record t + 1. An outage that lasts to the end of the
    // log gets no restore line.
    for (int t = c.from; t < c.to; ++t) l.Log.Store[t + 1][sfGpsFlag] = 1;
    EXPECT_EQ(ListGpsOutages(l.Log), c.lines);
  }
  TLoadedLog none;
  EXPECT_TRUE(ListGpsOutages(none.Log).empty());
}

}  // namespace
