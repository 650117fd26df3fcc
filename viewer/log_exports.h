#pragma once
// Exports of the loaded log: the GPS track as KML 2.2 and the main quantities of every
// record as a blank-separated CSV table. Lines end in CR LF.
#include <ostream>
#include <string>

class TFlightLog;

inline constexpr const char* GraphNotLoadedText = "Внимание. График не загружен!";

// x rounded to four decimals (ties to even), written with N decimals and a decimal point.
std::string FormatFixedPoint(int N, double X);

// The KML track: template lines around one coordinate line per record with a position.
void WriteKmlExport(const TFlightLog& Log, std::ostream& Out);
// The CSV table; the log must have been loaded (SampleIndex above 0).
void WriteCsvExport(const TFlightLog& Log, std::ostream& Out);

// Write the export to a file through a temporary file that replaces Path only when
// complete. A file that cannot be written raises EInOutError and leaves Path untouched.
void SaveKmlExport(const TFlightLog& Log, const std::string& Path);
void SaveCsvExport(const TFlightLog& Log, const std::string& Path);
