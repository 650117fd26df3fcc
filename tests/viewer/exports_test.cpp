/*
 * Checks the CSV and KML exports of a flight log, from exact text down to number formatting. Logs
 * come from two sources: SmallLog writes a synthetic file image that goes through the real loader,
 * while the narrower tests set fields of the record store directly. Kml and Csv capture an export
 * as a string, which is compared with EmptyKml or with lines built here. The end-to-end test also
 * checks the event rows and GPS outages derived from the same loaded log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/viewer/log_fixture.h"
#include "viewer/gps_outages.h"
#include "viewer/log_exports.h"

using namespace logwriter;

namespace {

std::string Kml(const TFlightLog& log) {
  std::ostringstream out;
  WriteKmlExport(log, out);
  return out.str();
}

std::string Csv(const TFlightLog& log) {
  std::ostringstream out;
  WriteCsvExport(log, out);
  return out.str();
}

// Full export of a log without positions, CRLF line ends included. The coordinates test inserts
// its lines before the closing coordinates tag, so that tag's indentation must stay as its search
// text has it.
const char* const EmptyKml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "  <Document>\r\n"
    "    <name>Paths</name>\r\n"
    "    <description>Examples of paths. Note that the tessellate tag is by default\r\n"
    "      set to 0. If you want to create tessellated lines, they must be authored\r\n"
    "      (or edited) directly in KML.</description>\r\n"
    "    <Style id=\"yellowLineGreenPoly\">\r\n"
    "      <LineStyle>\r\n"
    "        <color>7FFF901E</color>\r\n"
    "        <width>2</width>\r\n"
    "      </LineStyle>\r\n"
    "      <PolyStyle>\r\n"
    "        <color>7f00ff00</color>\r\n"
    "      </PolyStyle>\r\n"
    "    </Style>\r\n"
    "    <Placemark>\r\n"
    "      <name>Absolute Extruded</name>\r\n"
    "      <description>Transparent green wall with yellow outlines</description>\r\n"
    "      <styleUrl>#yellowLineGreenPoly</styleUrl>\r\n"
    "      <LineString>\r\n"
    "        <extrude>1</extrude>\r\n"
    "        <tessellate>1</tessellate>\r\n"
    "        <altitudeMode>relativeToGround</altitudeMode>\r\n"
    "        <coordinates>\r\n"
    "        </coordinates>\r\n"
    "      </LineString>\r\n"
    "    </Placemark>\r\n"
    "  </Document>\r\n"
    "</kml>\r\n";

// Five 100 Hz full records, then 25 ten-point short records.
TLogWriter SmallLog(uint32_t id) {
  TLogWriter w(id);
  // The first altitude is 40 on purpose: record 0 is exported with altitude 0 whatever it holds.
  const int32_t alt[] = {40, 15, 30, 45, 60};
  const uint8_t events[] = {0, 1, 0, 0, 3};
  for (int i = 0; i < 5; ++i) {
    TFullSample f;
    f.AccX = 125;
    f.AccY = -250;
    f.AccZ = 1000;
    f.RateX = 50;
    f.RateZ = -20;
    f.Roll = 123;
    f.Pitch = -45;
    f.Yaw = 3599;
    f.AccHighG = 3000;
    f.AltDm = alt[i];
    f.VoltMv = 7400;
    f.Event = events[i];
    // The flag is up in records 2 to 4 and not set in the short records, which gives one outage
    // from 0.02 s to 0.05 s.
    f.Gps = i >= 2 ? 1 : 0;
    w.AddFull(Rate100Hz, f);
  }
  for (int i = 0; i < 25; ++i) {
    TShortSample s;
    s.AltDm = 100 + i;
    s.VoltMv = 7300;
    // Code 9 has an event row, code 40 has none, yet the CSV prints both.
    s.Event = i == 3 ? 9 : (i == 5 ? 40 : 0);
    w.AddShort(Rate10Hz, s);
  }
  return w;
}

std::string ExpectedSmallCsv() {
  std::string out;
  // The high-g column shows 2969 for the 3000 written, since the sensor stores whole counts of
  // 102.4 mg and 29 of them make 2969.
  const char* const full[] = {
      " 0.00 125 -250 1000 50 0 -20 123 -45 3599 0 7400 2969 0\r\n",
      " 0.01 125 -250 1000 50 0 -20 123 -45 3599 15 7400 2969 1\r\n",
      " 0.02 125 -250 1000 50 0 -20 123 -45 3599 30 7400 2969 0\r\n",
      " 0.03 125 -250 1000 50 0 -20 123 -45 3599 45 7400 2969 0\r\n",
      " 0.04 125 -250 1000 50 0 -20 123 -45 3599 60 7400 2969 3\r\n",
  };
  for (const char* line : full) out += line;
  for (int i = 0; i < 25; ++i) {
    char line[96];
    // In hundredths of a second: the five full records fill 0.00 to 0.04, then each short record
    // takes ten points, so i = 3 falls at 0.35.
    const int t = 5 + 10 * i;
    std::snprintf(line, sizeof line, " %d.%02d 0 0 0 0 0 0 0 0 0 %d 7300 0 %d\r\n", t / 100, t % 100, 100 + i,
                  i == 3 ? 9 : (i == 5 ? 40 : 0));
    out += line;
  }
  return out;
}

TEST(LogExports, EachModelEndToEnd) {
  const struct { uint32_t id; TLogModel model; } models[] = {
      {TarvoId, lmTarvo}, {SelkaId, lmSelka}, {MorvinId, lmMorvin}};
  for (const auto& m : models) {
    TLogWriter w = SmallLog(m.id);
    // Goes into the header before the bytes are taken, so that the loaded image carries it.
    WriteSettingsCopy(m.id, w.Header());
    auto l = LoadBytes(w.Bytes());
    EXPECT_TRUE(l->Result.Problems.empty());
    EXPECT_EQ(l->Log.LogModel, m.model);
    EXPECT_EQ(Csv(l->Log), ExpectedSmallCsv());
    EXPECT_EQ(Kml(l->Log), EmptyKml);
    const auto& rows = l->Log.Events.Rows();
    ASSERT_EQ(rows.size(), 4u);
    // Event times of single-point records run one hundredth ahead of the CSV, which has this event
    // at 0.01. For the ten-point record below both say 0.35.
    EXPECT_EQ(rows[1].Number + "|" + rows[1].Time + "|" + rows[1].Description,
              "2|0 : 00,02|  Определен старт по ускорению(1)");
    EXPECT_EQ(rows[2].Number + "|" + rows[2].Time + "|" + rows[2].Description,
              "3|0 : 00,05|  Определено окончание работы двигателя по ускорению(3)");
    EXPECT_EQ(rows[3].Number + "|" + rows[3].Time + "|" + rows[3].Description,
              "4|0 : 00,35|  Выброс основного парашюта по таймеру(9)");
    EXPECT_EQ(ListGpsOutages(l->Log),
              (std::vector<std::string>{"0 : 02  -  Отсутствие данных от GPS!",
                                        "0 : 05  -  Востановлена связь с GPS !"}));
  }
}

TEST(LogExports, CsvTimesFollowRecordModes) {
  TLoadedLog l;
  l.Log.TakeStoredRecords(5);
  // A record's time is the sum of the steps before it, 0.01 for a single-point mode and 0.10 for a
  // ten-point one. The fourth record starts at 0.03 and the fifth therefore at 0.13; the fifth's
  // own mode does not show.
  const int32_t modes[] = {rmFullSingle, rmFullSingle, rmShortSingle, rmFullTen, rmShortTen};
  for (int i = 0; i < 5; ++i) l.Log.Store[i + 1][sfMode] = modes[i];
  std::istringstream lines(Csv(l.Log));
  // Each CSV line begins with a space, so the search for the end of the time starts at position 1.
  std::string line, times;
  while (std::getline(lines, line)) times += line.substr(0, line.find(' ', 1)) + ";";
  EXPECT_EQ(times, " 0.00; 0.01; 0.02; 0.03; 0.13;");
}

TEST(LogExports, KmlCoordinatesOnlyForRecordsWithAPosition) {
  TLoadedLog l;
  l.Log.TakeStoredRecords(3);
  l.Log.Store[1][sfLatitude] = 5512345;
  l.Log.Store[1][sfLongitude] = 3761234;
  // A latitude of 0 means no position, and the record is left out.
  l.Log.Store[2][sfLatitude] = 0;
  // Two digits go before the point and at most five after it, so the last two digits here are
  // dropped, while the shorter longitude 37612 gives 37.612. Longitude is written first.
  l.Log.Store[3][sfLatitude] = 551234567;
  l.Log.Store[3][sfLongitude] = 37612;
  // Beyond the log: never exported.
  l.Log.Store[4][sfLatitude] = 1111111;
  l.Log.Store[4][sfLongitude] = 2222222;
  const std::string kml = Kml(l.Log);
  const std::string expected = std::string(EmptyKml).insert(
      std::string(EmptyKml).find("        </coordinates>"),
      "         37.61234,55.12345,2\r\n         37.612,55.12345,2\r\n");
  EXPECT_EQ(kml, expected);
}

TEST(LogExports, SavedFileReplacesTargetOnlyWhenComplete) {
  TLoadedLog l;
  l.Log.TakeStoredRecords(0);
  const std::string path = TestFilePath("track.kml");
  SaveKmlExport(l.Log, path);
  // Binary mode keeps the CRLF line ends that the comparison needs.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), EmptyKml);
  std::remove(path.c_str());
  EXPECT_THROW(SaveCsvExport(l.Log, TestFilePath("no/such/dir/out.csv")), EInOutError);
}

TEST(LogExports, FormatFixedPoint) {
  EXPECT_EQ(FormatFixedPoint(2, 0), "0.00");
  EXPECT_EQ(FormatFixedPoint(2, 0.13), "0.13");
  EXPECT_EQ(FormatFixedPoint(2, 12345.67), "12345.67");
  // The first argument is the number of decimals; a negative fraction keeps its leading zero.
  EXPECT_EQ(FormatFixedPoint(3, -0.5), "-0.500");
}

}  // namespace
