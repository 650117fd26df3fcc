#pragma once
// Free helpers shared by the whole report engine, below its report objects: overlap tests on
// report rectangles, stream checksums and hexadecimal text, tolerant number parsing, bracketed
// expressions inside text, page ranges, the report's silent modes and temporary files. None keeps
// state between calls.
#include <cstdint>
#include <functional>
#include <string>

#include "classlib/persistent.h"
#include "classlib/streams.h"
#include "classlib/strings.h"

class TCollectionItem;

// A rectangle in report coordinates (Left, Top, Right, Bottom in that order).
class TrptRectArea : public TObject {
public:
  TrptRectArea(long double ALeft, long double ATop, long double ARight, long double ABottom)
      : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
  // The absolute rectangle of a report object (TrptComponent), made where its class is known.
  template <class TObjectWithBounds>
  explicit TrptRectArea(const TObjectWithBounds* C)
      : Left(C->AbsLeft()), Top(C->AbsTop()), Right(C->AbsLeft() + C->Width()), Bottom(C->AbsTop() + C->Height()) {}

  // Strict overlap with a tolerance of 0.0001: rectangles that only touch do not overlap.
  bool OverlapsHorizontally(const TrptRectArea& Other) const;
  bool OverlapsVertically(const TrptRectArea& Other) const;
  // The common horizontal stretch (Top = Bottom = 0), or null when there is none; the caller owns it.
  TrptRectArea* HorizontalOverlap(const TrptRectArea& Other) const;

  long double Left, Top, Right, Bottom;
};

// The same four values as a plain record (the saved bounds of a report object).
struct TrptExtRect {
  long double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TrptExtRect MakeExtRect(long double Left, long double Top, long double Right, long double Bottom);

// The standard CRC-32 of the whole stream; its position is kept.
uint32_t StreamCrc32(TStream& Stream);
// The whole stream as upper-case hexadecimal, two digits per byte; the position ends at the end.
std::string StreamToHex(TStream& Stream);
// Writes Length(Text) div 2 decoded bytes at position 0 (the stream is not truncated); an odd
// last digit is ignored. Decoding stops at the first pair that is not hexadecimal.
void HexToStream(const std::string& Text, TStream& Stream);

// Items between delimiters, empty ones included; a trailing delimiter adds no empty item.
void SplitByChar(const std::string& Text, TStrings& List, char Delimiter);
// "," and "." both stand for the decimal separator, blanks are ignored; EConvertError otherwise.
long double TextToFloat(const std::string& Text);
// The largest length a report file may give: a position, size, gap, spacing or frame width in
// report units, or a paper size or margin in millimetres. 1,000,000 is the room the engine gives an
// endless page (about 264 m); beyond it a length means nothing on paper, and the layout's and the
// drawing's arithmetic would lose the page's scale (a band split over pages, rounding to pixels).
constexpr long double MaxReportExtent = 1000000;
// A real of a report file for the property Name, read with TextToFloat: a length (Length) lies
// within +-MaxReportExtent, any other real (the dates of the report's options) between 0001-01-01
// and the end of 9999-12-31. Anything else raises EPropertyConvertError
// "Invalid property value <Text> for <Name>".
long double ReportRealFromText(const std::string& Text, const std::string& Name, bool Length);
// A count a report file gives (columns, copies, rows, pages) beyond Max raises EPropertyConvertError
// "Invalid property value <Value> for <Name> (<What> at most <Max>)".
void CheckReportCount(int32_t Value, int32_t Max, const std::string& Name, const std::string& What);
// A whole number as an integer ("12"), anything else with two decimals ("2.50").
std::string FloatToText(long double Value);
// "1,3,5-12" to 1, 3, 5, 6, ... 12 as decimal texts; "5-" runs to PageCount. Ranges are clipped to
// pages 1..PageCount (a range beyond them lists only its first number). A piece that is not a
// number raises EConvertError, and so does a text that lists more than MaxListedPages pages in
// all: no run makes more pages than that, and a short text of repeated ranges would otherwise
// list millions.
constexpr int MaxListedPages = 100000;
void ParsePageRanges(const std::string& Text, TStrings& List, int PageCount);

// The text between OpenMark at StartPos (1-based) and its matching CloseMark, nesting counted and
// marks inside single or double quotes skipped. EndPos ends on the last character of the closing
// mark; beyond the text's length when the text ends before the marks balance.
std::string ExtractBracketed(const std::string& Text, const std::string& OpenMark, const std::string& CloseMark,
                             int& StartPos, int& EndPos);
std::u16string ExtractBracketedW(const std::u16string& Text, const std::u16string& OpenMark,
                                 const std::u16string& CloseMark, int& StartPos, int& EndPos);
// Text with each bracketed expression, marks included, replaced by Eval of the text between the
// marks, left to right; a value put in is not scanned again. An opening mark that is never closed
// ends the replacing: it and all after it stay as they were. Built in one pass, so the work grows
// with the text and the values, not with their product.
std::string ReplaceBracketed(const std::string& Text, const std::string& OpenMark, const std::string& CloseMark,
                             const std::function<std::string(const std::string&)>& Eval);
std::u16string ReplaceBracketedW(const std::u16string& Text, const std::u16string& OpenMark,
                                 const std::u16string& CloseMark,
                                 const std::function<std::u16string(const std::u16string&)>& Eval);

// How reported errors reach the user.
enum class TrptSilentMode { simMessageBoxes, simSilent, simReThrow };
constexpr TrptSilentMode simMessageBoxes = TrptSilentMode::simMessageBoxes;
constexpr TrptSilentMode simSilent = TrptSilentMode::simSilent;
constexpr TrptSilentMode simReThrow = TrptSilentMode::simReThrow;

// In every string property of Item, 0x01 followed by c becomes c + 128 (an older encoding of
// 8-bit texts in collection streams).
void DecodeItemStrings(TCollectionItem* Item);

// A new empty file Prefix + number + ".tmp" (the first three characters of Prefix are taken) with
// a unique name in Folder (the temporary folder when empty); its full path. EFCreateError when
// it cannot be made.
std::string MakeTempFileName(const std::string& Folder, const std::string& Prefix = "fr");
std::string ModuleFileName();
// The program's folder with a trailing separator.
std::string ModuleFolder();

// Links of report objects that the program follows outside itself: only web and mail addresses
// ("http:", "https:", "mailto:", letter case ignored), never files or programs.
bool IsOpenableUrl(const std::string& Url);
// Opens such a link with the desktop's opener (xdg-open, run directly, no shell); tests replace it.
std::function<void(const std::string& Url)>& UrlOpener();

// A length in device pixels, rounded half to even.
inline int32_t RoundPx(long double X) { return int32_t(Round(X)); }

// Lets the application handle its pending messages (repaints, Cancel) during long work.
void ProcessPendingMessages();
