/*
 * Builds small synthetic logs in memory, writes them to a file and loads them, then checks
 * records, chart points, events, messages and stored samples. Some tests load a second log into
 * the same object to see what the first one leaves behind. The counts follow from the format: a
 * 256-byte header, then 256-byte pages of 5 full or 25 short records, where a 100 Hz record is one
 * chart point and a 10 Hz record is ten. Records are numbered from 1 in the store, points from 0
 * in PointEventCodes.
 */
#include <gtest/gtest.h>

#include "tests/viewer/log_fixture.h"
#include "viewer/log_curve_values.h"

using namespace logwriter;

namespace {

TFullSample Full(int32_t altDm = 0, uint8_t event = 0) {
  TFullSample s;
  s.AltDm = altDm;
  s.Event = event;
  return s;
}

TEST(LogLoader, ReadsEveryWholePageAndIgnoresAPartialOne) {
  // Header and two data pages, then a stray partial page as a download leaves it.
  TLogWriter w(TarvoId);
  for (int i = 0; i < 10; ++i) w.AddFull(Rate100Hz, Full(10 * i));
  auto l = LoadBytes(w.Bytes(0, 44));
  EXPECT_TRUE(l->Result.Loaded);
  EXPECT_EQ(l->Log.RecordCount(), 10);
  EXPECT_EQ(l->Log.LogPointCount(), 10);
  EXPECT_EQ(l->Log.LogModel, lmTarvo);
  EXPECT_EQ(l->Series[4].PointCount(), 10);
  // The partial page is reported but is no failure: Loaded stays true and the ten whole records
  // count.
  ASSERT_EQ(l->Result.Problems.size(), 1u);
  EXPECT_NE(l->Result.Problems[0].find("256"), std::string::npos);
  EXPECT_EQ(l->Log.ConnectionLines.front(), "ID = AA551112");
  EXPECT_EQ(l->Log.ConnectionLines.back(), "=================================");
}

TEST(LogLoader, PageKindsAndRatesAdvanceTime) {
  TLogWriter w(SelkaId);
  TShortSample s;
  for (int i = 0; i < 25; ++i) w.AddShort(Rate100Hz, s);  // +25 points
  for (int i = 0; i < 5; ++i) w.AddFull(Rate10Hz, Full());  // +50 points
  for (int i = 0; i < 25; ++i) w.AddShort(Rate10Hz, s);   // +250 points
  auto l = LoadBytes(w.Bytes());
  EXPECT_EQ(l->Log.LogModel, lmSelka);
  EXPECT_EQ(l->Log.LogPointCount(), 325);
  EXPECT_EQ(l->Log.PointEventCodes.size(), 325u);
  // Points count from 0, so the 25 fast records take points 0 to 24 and the first slow one starts
  // at 25.
  EXPECT_EQ(l->Log.FirstSlowPoint, 25);
  EXPECT_EQ(l->Series[4].PointCount(), 325);
  // The fast page gives altitude points in pairs on every second record: 12 pairs from 25 records,
  // with the last record left without a pair. The slow records give all ten points each.
  EXPECT_EQ(l->Series[10].PointCount(), 24 + 50 + 250);  // half rate on the 100 Hz page
  EXPECT_EQ(l->Log.Store[1][sfMode], rmShortSingle);
  EXPECT_EQ(l->Log.Store[26][sfMode], rmFullTen);
  EXPECT_EQ(l->Log.Store[31][sfMode], rmShortTen);
}

TEST(LogLoader, EventTimesAndCodesPerPoint) {
  TLogWriter w(MorvinId);
  TShortSample s;
  for (int i = 0; i < 5; ++i) w.AddFull(Rate100Hz, Full(0, i == 1 ? 1 : 0));
  for (int i = 0; i < 5; ++i) w.AddFull(Rate10Hz, Full(0, i == 0 ? 8 : 0));
  for (int i = 0; i < 25; ++i) {
    s.Event = i == 2 ? 10 : (i == 3 ? 31 : 0);
    w.AddShort(Rate10Hz, s);
  }
  auto l = LoadBytes(w.Bytes());
  const auto& rows = l->Log.Events.Rows();
  // Row 0 stands before the events, and code 31 adds no row.
  ASSERT_EQ(rows.size(), 4u);
  // Full records are listed at the time after their points, short records before them.
  EXPECT_EQ(rows[1].Time, "0 : 00,02");
  EXPECT_EQ(rows[2].Time, "0 : 00,15");
  // The 5 + 50 points of the earlier pages and two records of ten points come before this one: 75
  // points of 0.01 s.
  EXPECT_EQ(rows[3].Time, "0 : 00,75");
  EXPECT_EQ(rows[3].Description, "  Определено приземление по барометру(10)");
  const auto& codes = l->Log.PointEventCodes;
  EXPECT_EQ(codes[1], 1);
  // An event sits on the first of its record's ten points; the other nine stay 0, so that it
  // counts once.
  EXPECT_EQ(codes[5], 8);
  for (int i = 6; i < 15; ++i) EXPECT_EQ(codes[size_t(i)], 0);
  EXPECT_EQ(codes[75], 10);
  EXPECT_EQ(codes[85], 31);  // not listed, still a point's code
}

TEST(LogLoader, ZeroAccelPointAndParachuteStopDerivedCurves) {
  TLogWriter w(TarvoId);
  for (int i = 0; i < 5; ++i) {
    TFullSample f = Full(0, i == 2 ? 7 : 0);
    f.AccZ = i >= 3 ? -250 : 1000;
    w.AddFull(Rate100Hz, f);
  }
  // This page carries no event, yet the derived curves must not resume: the parachute event holds
  // for the rest of the log.
  for (int i = 0; i < 5; ++i) w.AddFull(Rate100Hz, Full());
  auto l = LoadBytes(w.Bytes());
  // Counted from 1: the fourth record is the first below zero.
  EXPECT_EQ(l->Log.ZeroAccelPoint, 4);
  EXPECT_TRUE(l->Log.Events789Seen);
  // The record with event 7 still adds its point, so i = 0 to 2 give three.
  EXPECT_EQ(l->Series[25].PointCount(), 3);
  EXPECT_EQ(l->Series[26].PointCount(), 3);
  EXPECT_EQ(l->Series[4].PointCount(), 10);
}

TEST(LogLoader, SkippedPagesTakeNoRecordAndLeaveNoStaleData) {
  // A longer log first, then a shorter one with a page of an unknown type in the middle.
  TLogWriter longer(TarvoId);
  // These 15 records leave 500 in store slots 6 to 15. If the skipped page took slots of its own
  // in the second load, the old 500 would show there.
  for (int i = 0; i < 15; ++i) longer.AddFull(Rate100Hz, Full(500));
  TLogWriter w(TarvoId);
  for (int i = 0; i < 5; ++i) w.AddFull(Rate100Hz, Full(10));
  w.AddOtherPage(7);
  for (int i = 0; i < 5; ++i) w.AddFull(Rate100Hz, Full(20));

  TLoadedLog l;
  const std::string path = TestFilePath("skip.log");
  WriteBytes(path, longer.Bytes());
  ReadLog(l, path);
  WriteBytes(path, w.Bytes());
  const TLogLoadResult r = ReadLog(l, path);
  std::remove(path.c_str());
  EXPECT_EQ(l.Log.RecordCount(), 10);
  EXPECT_EQ(l.Log.LogPointCount(), 10);
  for (int i = 6; i <= 10; ++i) EXPECT_EQ(l.Log.Store[i][sfAltBaro], 20) << i;
  ASSERT_EQ(r.Problems.size(), 1u);
  EXPECT_EQ(r.Problems[0], "Пропущено страниц неизвестного типа: 1.");
}

TEST(LogLoader, MalformedFilesEndWithAClearMessage) {
  TLogWriter valid(SelkaId);
  for (int i = 0; i < 5; ++i) valid.AddFull(Rate100Hz, Full());
  std::vector<uint8_t> unknownId = valid.Bytes();
  // Byte 6 is the first of the identifier's four, so AA551111 turns into the 12551111 of the
  // message.
  unknownId[6] = 0x12;
  std::string text;
  while (text.size() < 2000) text += "Это просто текст, а не лог полета.\n";
  // Files without any log data are refused and leave the loaded log as it was; a log whose
  // header names no known model is still read.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
    bool loaded;
    // Records expected after the second load: the 10 of the earlier log when the file is refused,
    // or the file's own 5.
    int32_t records;
  } cases[] = {
      {"empty", {}, "не является логом полета", false, 10},
      {"header only", std::vector<uint8_t>(256, 0), "не является логом полета", false, 10},
      {"short", std::vector<uint8_t>(300, 0), "не является логом полета", false, 10},
      {"text", std::vector<uint8_t>(text.begin(), text.end()), "не является логом полета", false, 10},
      {"unknown id", unknownId, "Неизвестный идентификатор лога 12551111: лог прочитан с текущими настройками отображения.", true, 5},
  };
  for (const auto& c : cases) {
    TLoadedLog l;
    TLogWriter before(TarvoId);
    for (int i = 0; i < 10; ++i) before.AddFull(Rate100Hz, Full());
    const std::string path = TestFilePath("malformed.log");
    WriteBytes(path, before.Bytes());
    ReadLog(l, path, TDisplaySettings());
    WriteBytes(path, c.bytes);
    const TLogLoadResult r = ReadLog(l, path, TDisplaySettings());
    std::remove(path.c_str());
    EXPECT_EQ(r.Loaded, c.loaded) << c.name;
    ASSERT_FALSE(r.Problems.empty()) << c.name;
    EXPECT_NE(r.Problems[0].find(c.message), std::string::npos) << c.name << ": " << r.Problems[0];
    EXPECT_EQ(l.Log.RecordCount(), c.records) << c.name;
    EXPECT_EQ(l.Series[4].PointCount(), c.records) << c.name;
    // The unknown identifier names no model, so the Tarvo of the log before stays in that case
    // too.
    EXPECT_EQ(l.Log.LogModel, lmTarvo) << c.name;
  }
}

TEST(LogLoader, MissingFileChangesNothing) {
  TLoadedLog l;
  TLogWriter w(TarvoId);
  for (int i = 0; i < 5; ++i) w.AddFull(Rate100Hz, Full());
  const std::string path = TestFilePath("present.log");
  WriteBytes(path, w.Bytes());
  ReadLog(l, path, TDisplaySettings());
  std::remove(path.c_str());
  const TLogLoadResult r = ReadLog(l, TestFilePath("absent.log"), TDisplaySettings());
  EXPECT_FALSE(r.Loaded);
  ASSERT_EQ(r.Problems.size(), 1u);
  EXPECT_NE(r.Problems[0].find("Не удалось открыть файл лога"), std::string::npos);
  EXPECT_EQ(l.Log.RecordCount(), 5);
  EXPECT_EQ(l.Series[4].PointCount(), 5);
  // A folder is no log either.
  const TLogLoadResult d = ReadLog(l, ::testing::TempDir(), TDisplaySettings());
  EXPECT_FALSE(d.Loaded);
  ASSERT_EQ(d.Problems.size(), 1u);
  EXPECT_EQ(l.Log.RecordCount(), 5);
}

TEST(LogLoader, MoreRecordsThanTheStoreHoldsStopsAtTheLimit) {
  // 40,001 pages of 25 short records: 1,000,025 records, of 100 Hz and of 10 Hz (ten points each).
  for (const uint8_t rate : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "rate flag " << int(rate));
    std::vector<uint8_t> bytes(256, 0);
    // Bytes 6 to 9 spell the known identifier AA551112; otherwise a message about an unknown log
    // would join the one problem expected below.
    bytes[6] = 0xAA; bytes[7] = 0x55; bytes[8] = 0x11; bytes[9] = 0x12;
    std::vector<uint8_t> page(256, 0);
    // Type 2 is a page of short records; its samples stay all zero, since only their number
    // matters here.
    page[0] = 2;
    page[1] = rate;
    for (int p = 0; p < 40001; ++p) bytes.insert(bytes.end(), page.begin(), page.end());
    TLoadedLog l;
    const std::string path = TestFilePath("huge.log");
    WriteBytes(path, bytes);
    const TLogLoadResult r = ReadLog(l, path, TDisplaySettings());
    std::remove(path.c_str());
    EXPECT_EQ(l.Log.RecordCount(), TSampleStore::Capacity);
    const int32_t points = rate == 1 ? TSampleStore::Capacity : 10 * TSampleStore::Capacity;
    EXPECT_EQ(l.Log.LogPointCount(), points);
    EXPECT_EQ(l.Log.PointEventCodes.size(), size_t(points));
    EXPECT_EQ(l.Series[4].PointCount(), points);
    // the curve keeps one value per record whatever the number of points it shows
    const auto* values = dynamic_cast<const TLogCurveValues*>(l.Series[4].YValues()->Source());
    ASSERT_NE(values, nullptr);
    // Six bytes a record leave no room for a value per point: at 10 Hz that would be ten values
    // for each record.
    EXPECT_LT(values->MemoryBytes(), size_t(TSampleStore::Capacity) * 6);
    ASSERT_EQ(r.Problems.size(), 1u);
    EXPECT_NE(r.Problems[0].find("1000001"), std::string::npos);
  }
}

TEST(LogLoader, TheHeaderIsReadBeforeAnyRecord) {
  // Whoever reads a log learns its model and header from the open file, before a record is
  // decoded, and reads the records with that model's settings: nothing calls back mid-load.
  TLogWriter w(SelkaId);
  WriteSettingsCopy(SelkaId, w.Header());
  for (int i = 0; i < 5; ++i) {
    TFullSample f = Full();
    f.AccZ = 1000;
    w.AddFull(Rate100Hz, f);
  }
  const std::string path = TestFilePath("header.log");
  WriteBytes(path, w.Bytes());
  TLoadedLog l;
  TLogFile file;
  std::string problem;
  ASSERT_TRUE(file.Open(path, problem)) << problem;
  // The path goes before the records are loaded, so Load has to work from the file already opened.
  std::remove(path.c_str());
  EXPECT_EQ(file.Model(), lmSelka);
  EXPECT_EQ(file.HeaderPage()[11], 0x06);
  EXPECT_EQ(l.Log.RecordCount(), 0);
  TLogReadSettings read;
  read.Display.Compensate1g = true;
  ASSERT_TRUE(l.Log.Load(file, read).Loaded);
  EXPECT_EQ(l.Log.LogModel, lmSelka);
  EXPECT_EQ(l.Log.HeaderPage()[11], 0x06);
  // The compensation takes 1 g off the Z axis: 1000 - 1000 = 0.
  EXPECT_EQ(l.Log.Store[1][sfAccZ], 0);
  EXPECT_TRUE(l.Log.DisplaySettings.Compensate1g);  // what the log was read with
}

TEST(LogLoader, WithoutCurvesOnlyTheStoreAndEventsAreFilled) {
  TLogWriter w(TarvoId);
  for (int i = 0; i < 10; ++i) w.AddFull(Rate100Hz, Full(10 * i, i == 3 ? 5 : 0));
  const std::string path = TestFilePath("nocurves.log");
  WriteBytes(path, w.Bytes());
  TFlightLog withCurves, without;
  TLogReadSettings read;
  ASSERT_TRUE(withCurves.LoadFile(path, read).Loaded);
  // The same settings serve both loads and differ in this flag alone, so a difference in the
  // results comes from it.
  read.Curves = false;
  ASSERT_TRUE(without.LoadFile(path, read).Loaded);
  std::remove(path.c_str());
  // Shows that the first load did fill curves; without that the null check below would prove
  // nothing.
  ASSERT_NE(withCurves.CurveValues[lsAltBaro], nullptr);
  EXPECT_EQ(withCurves.CurveValues[lsAccX]->Count(), 10);
  for (const auto& values : without.CurveValues) EXPECT_EQ(values, nullptr);
  EXPECT_EQ(without.RecordCount(), 10);
  EXPECT_EQ(without.Events.Rows().size(), withCurves.Events.Rows().size());
  // The samples must match record by record, so storing them may not depend on a curve being
  // there.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(without.Store[i], withCurves.Store[i]) << i;
}

}  // namespace
