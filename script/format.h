#pragma once
// Formatting and date helpers of the system library (Format, FormatFloat, FormatDateTime,
// dates as days since 1899-12-30 with the time of day as the fraction).
#include <string>

#include "script/value.h"

// Format with the elements of the array Args (%d %u %x %s %f %e %g %n %m, width, precision, '-').
// Texts are passed whole, however long.
std::string ScFormat(const std::string& Fmt, const TscValue& Args);
std::string ScFormatFloat(const std::string& Fmt, double Value);
std::string ScFormatDateTime(const std::string& Fmt, double DateTime);
std::string ScFormatMaskText(const std::string& EditMask, const std::string& Value);
// dd.mm.yyyy and h:nn:ss
std::string ScDateTimeText(double D, bool WithDate, bool WithTime);
bool ScTextToDateTime(const std::string& S, double& D);
double ScEncodeDate(int Y, int M, int D);
void ScDecodeDate(double DateTime, int& Y, int& M, int& D);
double ScNow();
