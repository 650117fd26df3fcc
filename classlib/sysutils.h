#pragma once
// Exceptions and the SysUtils-style helpers of the class library.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace classlib {}

// Base of every exception the class library and the program raise.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

#define ORVALIN_EXCEPTION(Name, Base) \
  class Name : public Base {          \
  public:                             \
    using Base::Base;                 \
  }

ORVALIN_EXCEPTION(EAbort, Exception);
ORVALIN_EXCEPTION(EConvertError, Exception);
ORVALIN_EXCEPTION(EInOutError, Exception);
ORVALIN_EXCEPTION(EOutOfMemory, Exception);
ORVALIN_EXCEPTION(EIntError, Exception);
ORVALIN_EXCEPTION(EDivByZero, EIntError);
ORVALIN_EXCEPTION(ERangeError, EIntError);
ORVALIN_EXCEPTION(EMathError, Exception);
ORVALIN_EXCEPTION(EZeroDivide, EMathError);
ORVALIN_EXCEPTION(EInvalidOp, EMathError);
ORVALIN_EXCEPTION(EOverflow, EMathError);
ORVALIN_EXCEPTION(EInvalidCast, Exception);
ORVALIN_EXCEPTION(EInvalidPointer, Exception);
ORVALIN_EXCEPTION(EAccessViolation, Exception);
ORVALIN_EXCEPTION(EVariantError, Exception);
ORVALIN_EXCEPTION(EStreamError, Exception);
ORVALIN_EXCEPTION(EFileStreamError, EStreamError);
ORVALIN_EXCEPTION(EFCreateError, EFileStreamError);
ORVALIN_EXCEPTION(EFOpenError, EFileStreamError);
ORVALIN_EXCEPTION(EReadError, EStreamError);
ORVALIN_EXCEPTION(EWriteError, EStreamError);
ORVALIN_EXCEPTION(EListError, Exception);
ORVALIN_EXCEPTION(EStringListError, Exception);
ORVALIN_EXCEPTION(EComponentError, Exception);
ORVALIN_EXCEPTION(EIniFileException, Exception);
ORVALIN_EXCEPTION(EInvalidGraphic, Exception);
ORVALIN_EXCEPTION(EInvalidGraphicOperation, Exception);
// An operating-system failure with its error code.
class EOSError : public Exception {
public:
  using Exception::Exception;
  EOSError(std::string Message, uint32_t Code) : Exception(std::move(Message)), ErrorCode(Code) {}
  uint32_t ErrorCode = 0;
};
ORVALIN_EXCEPTION(EThread, Exception);
ORVALIN_EXCEPTION(EInvalidOperation, Exception);
ORVALIN_EXCEPTION(EPrinter, Exception);

// ---------------------------------------------------------------------------------------------
// Formatting settings, numbers, dates, strings and file names.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "classlib/sets.h"

using TDateTime = double;  // days since 1899-12-30; the fraction is the time of day

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  char ListSeparator = ';';
  std::string ShortDateFormat = "dd.mm.yyyy";
  std::string LongDateFormat = "d mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "р.";
  uint8_t CurrencyFormat = 3;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  uint8_t NegCurrFormat = 8;    // 8 "-1 $" (the others as in the class library's table)
  uint8_t CurrencyDecimals = 2;
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January", "February", "March", "April", "May", "June", "July",
                                    "August", "September", "October", "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// The program-wide settings. The decimal separator comes from the user's locale at start-up
// (see GetLocaleDecimalSeparator); the thousand separator is "," when that is ".", otherwise a
// space.
extern TFormatSettings FormatSettings;
// Settings from the system locale (what FormatSettings starts with).
TFormatSettings LocaleFormatSettings();

// What the system locale says about the program's texts. MiddleEast: the user's language is
// written right to left, so windows and menus that ask for right-to-left reading get it.
struct TSysLocale {
  bool MiddleEast = false;
};
extern TSysLocale SysLocale;

// One argument of Format: integers, reals, strings, characters and pointers.
class TFormatArg {
public:
  enum class TKind { Int, Int64, Extended, String, Pointer };
  TFormatArg(int V) : FKind(TKind::Int), FInt(V) {}
  TFormatArg(unsigned V) : FKind(TKind::Int64), FInt(V) {}
  TFormatArg(long V) : FKind(TKind::Int64), FInt(V) {}
  TFormatArg(long long V) : FKind(TKind::Int64), FInt(V) {}
  TFormatArg(unsigned long V) : FKind(TKind::Int64), FInt(int64_t(V)) {}
  TFormatArg(unsigned long long V) : FKind(TKind::Int64), FInt(int64_t(V)) {}
  TFormatArg(short V) : FKind(TKind::Int), FInt(V) {}
  TFormatArg(unsigned short V) : FKind(TKind::Int), FInt(V) {}
  TFormatArg(signed char V) : FKind(TKind::Int), FInt(V) {}
  TFormatArg(unsigned char V) : FKind(TKind::Int), FInt(V) {}
  TFormatArg(char V) : FKind(TKind::String), FStr(1, V) {}
  TFormatArg(bool V) : FKind(TKind::Int), FInt(V) {}
  TFormatArg(float V) : FKind(TKind::Extended), FExt(V) {}
  TFormatArg(double V) : FKind(TKind::Extended), FExt(V) {}
  TFormatArg(long double V) : FKind(TKind::Extended), FExt(V) {}
  TFormatArg(const char* V) : FKind(TKind::String), FStr(V ? V : "") {}
  TFormatArg(std::string V) : FKind(TKind::String), FStr(std::move(V)) {}
  TFormatArg(std::string_view V) : FKind(TKind::String), FStr(V) {}
  TFormatArg(const void* V) : FKind(TKind::Pointer), FInt(int64_t(reinterpret_cast<uintptr_t>(V))) {}

  TKind Kind() const { return FKind; }
  int64_t AsInt64() const { return FInt; }
  long double AsExtended() const { return FExt; }
  const std::string& AsString() const { return FStr; }

private:
  TKind FKind;
  int64_t FInt = 0;
  long double FExt = 0;
  std::string FStr;
};

// The class library's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with types
// d u x X e f g n m p s, "*" for width/precision/index from the arguments, "%%" for "%".
// Raises EConvertError "Format '%s' invalid or incompatible with argument".
//
// Widths and precisions, written or taken from the arguments, count up to FormatMaxWidth; larger
// ones are taken as that. A call's text may be at most FormatMaxGrowth bytes longer than its
// format and its text arguments together (widths and indexes repeated do not multiply it beyond
// that): a longer one raises EConvertError "Format '%s' makes a text more than 16 MB longer than
// its format and arguments".
inline constexpr int FormatMaxWidth = 1 << 20;
inline constexpr size_t FormatMaxGrowth = size_t(16) << 20;
std::string Format(std::string_view Fmt, const std::vector<TFormatArg>& Args);
std::string Format(std::string_view Fmt, const std::vector<TFormatArg>& Args, const TFormatSettings& Settings);

// Integers.
std::string IntToStr(int64_t Value);
// At least Digits upper-case hex digits; a negative Integer shows its 32-bit pattern, a negative
// Int64 its 64-bit one.
std::string IntToHex(int64_t Value, int Digits);
std::string IntToHex(uint64_t Value, int Digits);
inline std::string IntToHex(int32_t Value, int Digits) { return IntToHex(int64_t(uint32_t(Value)), Digits); }
inline std::string IntToHex(uint32_t Value, int Digits) { return IntToHex(int64_t(Value), Digits); }
// Decimal with optional sign, or hexadecimal after "$", "0x" or "0X"; surrounding blanks are not allowed.
// StrToInt raises EConvertError "'%s' is not a valid integer value".
bool TryStrToInt(std::string_view S, int32_t& Value);
bool TryStrToInt64(std::string_view S, int64_t& Value);
int32_t StrToInt(std::string_view S);
int64_t StrToInt64(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t Default);
int64_t StrToInt64Def(std::string_view S, int64_t Default);

// Booleans: "-1"/"0", or "True"/"False" with UseBoolStrs. StrToBool takes either form (any
// non-zero number is true) and raises EConvertError "'%s' is not a valid boolean value".
std::string BoolToStr(bool B, bool UseBoolStrs = false);
bool TryStrToBool(std::string_view S, bool& Value);
bool StrToBool(std::string_view S);
bool StrToBoolDef(std::string_view S, bool Default);

// Reals.
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
constexpr TFloatFormat ffGeneral = TFloatFormat::ffGeneral;
constexpr TFloatFormat ffExponent = TFloatFormat::ffExponent;
constexpr TFloatFormat ffFixed = TFloatFormat::ffFixed;
constexpr TFloatFormat ffNumber = TFloatFormat::ffNumber;
constexpr TFloatFormat ffCurrency = TFloatFormat::ffCurrency;
// 15 significant digits in the general format ("0.1", "1E20", "1.5E-5").
std::string FloatToStr(long double Value);
std::string FloatToStr(long double Value, const TFormatSettings& Settings);
std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits);
std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings);
// Patterns of "0", "#", ".", ",", "E+00", quoted literals and up to three ";" sections
// (positive;negative;zero).
std::string FormatFloat(std::string_view Pattern, long double Value);
std::string FormatFloat(std::string_view Pattern, long double Value, const TFormatSettings& Settings);
// Accepts blanks around the number, a sign, digits with Settings.DecimalSeparator and an exponent.
// StrToFloat raises EConvertError "'%s' is not a valid floating point value".
bool TryStrToFloat(std::string_view S, double& Value);
bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings);
bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& Settings);
double StrToFloat(std::string_view S);
double StrToFloat(std::string_view S, const TFormatSettings& Settings);
double StrToFloatDef(std::string_view S, double Default);
double StrToFloatDef(std::string_view S, double Default, const TFormatSettings& Settings);

// Dates and times. Encode* raise EConvertError for values out of range. Decode*, DayOfWeek,
// FormatDateTime and the *ToStr conversions take the dates of years 1 to 9999 (what EncodeDate
// makes); any other value raises EConvertError "'<value>' is not a valid date and time".
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec);
int DayOfWeek(TDateTime Date);  // 1 = Sunday
bool IsLeapYear(int Year);
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Specifiers (case-insensitive): c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz t tt am/pm a/p ampm / : and quoted literals; "m" right after "h" means minutes.
std::string FormatDateTime(std::string_view Fmt, TDateTime DateTime);
std::string FormatDateTime(std::string_view Fmt, TDateTime DateTime, const TFormatSettings& Settings);
std::string DateToStr(TDateTime Date);
std::string TimeToStr(TDateTime Time);
std::string DateTimeToStr(TDateTime DateTime);
// Dates in ShortDateFormat's order (day, month, year for "dd.mm.yyyy") and times h:n[:s[.z]].
bool TryStrToDate(std::string_view S, TDateTime& Value);
bool TryStrToTime(std::string_view S, TDateTime& Value);
TDateTime StrToDate(std::string_view S);
TDateTime StrToTime(std::string_view S);

// Strings (UTF-8). Trim removes characters with codes up to 32 at the ends.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
std::string UpperCase(std::string_view S);  // ASCII letters only
std::string LowerCase(std::string_view S);
std::string AnsiUpperCase(std::string_view S);  // Latin, Greek and Cyrillic letters
std::string AnsiLowerCase(std::string_view S);
int CompareStr(std::string_view A, std::string_view B);
int CompareText(std::string_view A, std::string_view B);  // ASCII case-insensitive
bool SameText(std::string_view A, std::string_view B);
// Alphabetical (Ё right after Е); AnsiCompareStr then puts lower case before upper case.
int AnsiCompareStr(std::string_view A, std::string_view B);
int AnsiCompareText(std::string_view A, std::string_view B);
bool AnsiSameText(std::string_view A, std::string_view B);
bool AnsiSameStr(std::string_view A, std::string_view B);
std::string QuotedStr(std::string_view S);
std::string AnsiQuotedStr(std::string_view S, char Quote);
// Removes the surrounding quotes and undoubles inner ones; text not starting with Quote is returned unchanged.
std::string AnsiDequotedStr(std::string_view S, char Quote);
enum class TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
constexpr TReplaceFlag rfReplaceAll = TReplaceFlag::rfReplaceAll;
constexpr TReplaceFlag rfIgnoreCase = TReplaceFlag::rfIgnoreCase;
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern, TReplaceFlags Flags);
std::string StringOfChar(char C, int Count);
// True for an identifier: a letter or "_" followed by letters, digits and "_" (ASCII).
bool IsValidIdent(std::string_view Ident);

// Code-point helpers: 1-based indices and counts in code points, not bytes.
int Length(std::string_view S);
int Pos(std::string_view SubStr, std::string_view S, int Offset = 1);
std::string Copy(std::string_view S, int Index, int Count);
void Delete(std::string& S, int Index, int Count);
void Insert(std::string_view Source, std::string& S, int Index);
// Byte offset of the code point with the given 0-based number (S.size() when past the end).
size_t CodePointOffset(std::string_view S, int CodePoint);
// Decodes the code point at byte offset I and advances I; a malformed byte reads as itself (Latin-1).
char32_t NextCodePoint(std::string_view S, size_t& I);
void AppendCodePoint(std::string& S, char32_t C);
char32_t UnicodeUpper(char32_t C);
char32_t UnicodeLower(char32_t C);

// File names ("/" separated) and files.
constexpr char PathDelim = '/';
std::string ExtractFilePath(std::string_view FileName);  // with the trailing "/"
std::string ExtractFileDir(std::string_view FileName);   // without it (but "/" stays "/")
std::string ExtractFileName(std::string_view FileName);
std::string ExtractFileExt(std::string_view FileName);   // ".txt", or "" when none
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
std::string IncludeTrailingPathDelimiter(std::string_view S);
std::string ExcludeTrailingPathDelimiter(std::string_view S);
std::string ExpandFileName(std::string_view FileName);  // absolute, "." and ".." resolved
bool FileExists(std::string_view FileName);  // regular files (and links to them)
bool DirectoryExists(std::string_view Directory);
bool ForceDirectories(std::string_view Directory);
bool DeleteFile(std::string_view FileName);
bool RenameFile(std::string_view OldName, std::string_view NewName);
std::string GetCurrentDir();
// Modification time in the DOS packed form, or -1 when the file does not exist.
int32_t FileAge(std::string_view FileName);
bool FileAge(std::string_view FileName, TDateTime& FileDateTime);
int32_t FileGetDate(int Handle);
TDateTime FileDateToDateTime(int32_t FileDate);
int32_t DateTimeToFileDate(TDateTime DateTime);

// Writes Bytes to a temporary file beside FileName (AtomicTempName), then renames
// it over FileName, keeping the old file's permissions (platform/core/whole_files.h). A FileName
// that is a symbolic link is written through to the file it leads to, and stays a link; a folder,
// FIFO or device is refused. On failure the temporary file is removed, the old file is untouched,
// and EFCreateError (cannot create) or EWriteError (cannot write or rename) is raised, naming
// FileName and the reason.
void WriteFileAtomically(const std::string& FileName, std::string_view Bytes);
// The temporary name WriteFileAtomically uses: a short name of fixed length in FileName's folder.
std::string AtomicTempName(const std::string& FileName);

// The program's command line: ParamStr(0) is the program, 1 .. ParamCount its arguments, "" past
// them. Read from the process at the first call; SetCommandLineParams replaces them (index 0 on).
int ParamCount();
std::string ParamStr(int Index);
void SetCommandLineParams(std::vector<std::string> Params);

// Raises EAbort (the silent exception).
[[noreturn]] void Abort();
// Raises EOSError "System Error.  Code: %d.\n%s" for the thread's last error (or the given code).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(uint32_t LastError);
std::string SysErrorMessage(uint32_t ErrorCode);
