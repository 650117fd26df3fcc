#pragma once
// Small shared routines of the skinning suite: INI sections held in memory, hexadecimal and number
// text, rectangles, words of a string and folder names (POSIX paths: "/" separators, no drives).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/graphics.h"
#include "platform/core/ascii_case.h"  // AsciiUpperCase for section, key and file names

namespace skin {

// A text split into sections: names in text order with the raw key=value lines of each.
struct TkIniSection {
  std::string Name;
  std::vector<std::string> Lines;
};
using TkIniSections = std::vector<TkIniSection>;

// Empty lines and ";" comments are skipped, "[name]" opens a section, lines before the first
// section are dropped; a line starting with "[" but not ending with "]" is an ordinary line.
TkIniSections SplitIniSections(const std::vector<std::string>& Lines);
// Section names are compared exactly; key names without regard to case (as the plain lists do).
std::string ReadSectionString(const TkIniSections& Sections, const std::string& Section, const std::string& Default,
                              const std::string& Key);
int32_t ReadSectionInteger(const TkIniSections& Sections, const std::string& Section, int32_t Default,
                           const std::string& Key);
// Hexadecimal text ("1fh" = 31); any other character makes the result 0. The whole text is read.
int64_t HexTextToInt64(std::string_view Text);

bool IsBetween(int Value, int Bound1, int Bound2);
int ClampInt(int Value, int MinValue, int MaxValue);
int RectWidth(const TRect& R, bool NoNegative = false);
int RectHeight(const TRect& R, bool NoNegative = false);
bool RectOverlapsArea(const TRect& Area, const TRect& R);
bool RectInsideRect(const TRect& Outer, const TRect& Inner);
TRect RectIntersection(const TRect& A, const TRect& B);

// Words are maximal runs of characters not in Delims; positions are 1-based.
int FindWordStart(int N, std::string_view S, std::string_view Delims);
std::string ExtractWord(int N, std::string_view S, std::string_view Delims);
int WordCount(std::string_view S, std::string_view Delims);
std::string ReplaceAllText(std::string_view S, std::string_view OldText, std::string_view NewText);
std::string RemoveCharFromText(std::string_view S, char Ch);
bool TryParseFloatText(std::string_view Text, long double& Value);
std::string GroupThousands(std::string_view Text, bool Group, char ThousandSeparator = ' ', char DecimalSeparator = '.');

// Folders: empty stays empty, a final "\" becomes "/", otherwise "/" is appended when missing.
std::string AddTrailingBackslash(std::string Path);

}  // namespace skin
