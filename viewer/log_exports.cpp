/*
 * Turns a flight log into two text forms, a KML path and a table of space-separated rows, one row
 * per record. The writers only need a stream, so they work without a file; the save functions pass
 * them as callbacks to a shared routine that opens the file, streams through a block buffer and
 * commits at the end. A failure to open, write or commit surfaces as EInOutError with the path and
 * the file problem.
 */
#include "viewer/log_exports.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <streambuf>

#include "classlib/sysutils.h"
#include "platform/core/whole_files.h"
#include "viewer/flight_log.h"

namespace {

// Ends inside the open coordinates element, which KmlTail closes, so the two lists must change
// together. The styleUrl must keep matching the Style id.
const char* const KmlHead[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">",
    "  <Document>",
    "    <name>Paths</name>",
    "    <description>Examples of paths. Note that the tessellate tag is by default",
    "      set to 0. If you want to create tessellated lines, they must be authored",
    "      (or edited) directly in KML.</description>",
    "    <Style id=\"yellowLineGreenPoly\">",
    "      <LineStyle>",
    "        <color>7FFF901E</color>",
    "        <width>2</width>",
    "      </LineStyle>",
    "      <PolyStyle>",
    "        <color>7f00ff00</color>",
    "      </PolyStyle>",
    "    </Style>",
    "    <Placemark>",
    "      <name>Absolute Extruded</name>",
    "      <description>Transparent green wall with yellow outlines</description>",
    "      <styleUrl>#yellowLineGreenPoly</styleUrl>",
    "      <LineString>",
    "        <extrude>1</extrude>",
    "        <tessellate>1</tessellate>",
    "        <altitudeMode>relativeToGround</altitudeMode>",
    "        <coordinates>",
};

const char* const KmlTail[] = {
    "        </coordinates>", "      </LineString>", "    </Placemark>", "  </Document>", "</kml>",
};

constexpr const char* Eol = "\r\n";

// Whole degrees from the first two digits, then up to five fraction digits.
std::string AngleText(int32_t Field) {
  // Digits past the seventh are cut, not rounded: 55123456 gives "55.12345".
  const std::string d = std::to_string(Field);
  return d.substr(0, 2) + "." + (d.size() > 2 ? d.substr(2, 5) : std::string());
}

// An export can run to hundreds of megabytes: it goes to the file as it is made, in blocks.
class TWholeFileBuffer : public std::streambuf {
public:
  explicit TWholeFileBuffer(TWholeFileWriter& Out) : FOut(Out) { setp(FBlock, FBlock + sizeof FBlock); }
  // Empties the block and makes its whole length free again, even when the write failed; callers
  // learn of that from the result.
  bool Flush() {
    const bool ok = FOut.Write(pbase(), size_t(pptr() - pbase()));
    setp(FBlock, FBlock + sizeof FBlock);
    return ok;
  }

protected:
  // Runs when the block is full: C has no room until the flush, then becomes the first character
  // of the empty block. An eof argument only flushes.
  int_type overflow(int_type C) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(C, traits_type::eof())) sputc(traits_type::to_char_type(C));
    return traits_type::not_eof(C);
  }
  int sync() override { return Flush() ? 0 : -1; }

private:
  TWholeFileWriter& FOut;
  char FBlock[1 << 16];
};

// Commit comes last, so an exception from Write leaves before it. The buffer refers to file and
// out to the buffer, hence the order of declaration.
void SaveThroughTemp(const std::string& Path, const std::function<void(std::ostream&)>& Write) {
  TWholeFileWriter file;
  if (!file.Open(Path))
    throw EInOutError("Не удалось создать файл \"" + Path + "\": " + FileProblemText(file.Problem()));
  auto buffer = std::make_unique<TWholeFileBuffer>(file);
  std::ostream out(buffer.get());
  Write(out);
  out.flush();
  // A block that failed midway has already set the stream's error state, so testing out covers the
  // whole export.
  if (!out || !buffer->Flush() || !file.Commit())
    throw EInOutError("Не удалось записать файл \"" + Path + "\": " + FileProblemText(file.Problem()));
}

}  // namespace

std::string FormatFixedPoint(int N, double X) {
  // Rounds to four decimals before printing N of them; the padding of the 20-wide field is then
  // stripped. With N = 2, 0.1 becomes 1000, then "0.10".
  const long long r = std::llrint(std::nearbyint(X * 10000));
  char text[64];
  std::snprintf(text, sizeof text, "%20.*f", N, double(r) / 10000);
  std::string s(text);
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

void WriteKmlExport(const TFlightLog& Log, std::ostream& Out) {
  for (const char* line : KmlHead) Out << line << Eol;
  for (int32_t i = 1; i <= Log.RecordCount(); ++i) {
    const TSampleRecord& r = Log.Store[i];
    // A record with either field zero or negative gives no point. KML wants longitude before
    // latitude.
    if (r[sfLatitude] > 0 && r[sfLongitude] > 0)
      Out << "         " << AngleText(r[sfLongitude]) << "," << AngleText(r[sfLatitude]) << ",2" << Eol;
  }
  for (const char* line : KmlTail) Out << line << Eol;
}

void WriteCsvExport(const TFlightLog& Log, std::ostream& Out) {
  static constexpr int Fields[] = {sfAccX,  sfAccY,  sfAccZ, sfRateX,   sfRateY,        sfRateZ,    sfRoll,
                                   sfPitch, sfYaw,   sfAltBaro, sfPowerVoltage, sfAccHighG, sfEventCode};
  // Time in hundredths, kept whole so that no rounding error builds up over a long log.
  int64_t t = 0;
  std::string line;
  for (int32_t i = 1; i <= Log.RecordCount(); ++i) {
    const TSampleRecord& r = Log.Store[i];
    line = " " + FormatFixedPoint(2, double(t) / 100);
    for (int f : Fields) {
      line += ' ';
      line += std::to_string(r[size_t(f)]);
    }
    line += Eol;
    Out << line;
    // Time advances after the row is written, so a row carries its record's start: a ten-point
    // record followed by two single ones reads 0.00, 0.10, 0.11. A record of another mode adds
    // nothing, and the next row repeats its time.
    const int32_t mode = r[sfMode];
    if (mode == rmFullSingle || mode == rmShortSingle)
      t += 1;
    else if (mode == rmFullTen || mode == rmShortTen)
      t += 10;
  }
}

void SaveKmlExport(const TFlightLog& Log, const std::string& Path) {
  SaveThroughTemp(Path, [&](std::ostream& out) { WriteKmlExport(Log, out); });
}

void SaveCsvExport(const TFlightLog& Log, const std::string& Path) {
  SaveThroughTemp(Path, [&](std::ostream& out) { WriteCsvExport(Log, out); });
}
