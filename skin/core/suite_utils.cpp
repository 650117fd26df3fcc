/*
 * Text, rectangle and folder helpers that keep no state, so calls may come in any order. INI text
 * is first split into sections by SplitIniSections, and the two readers then search that result,
 * the integer reader going through the string reader. Word lookup is layered the same way, with
 * ExtractWord building on FindWordStart. Bad or missing input is answered with a default, zero,
 * false or an empty string.
 */
#include "skin/core/suite_utils.h"
#include "platform/core/ascii_case.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/sysutils.h"

namespace skin {

TkIniSections SplitIniSections(const std::vector<std::string>& Lines) {
  TkIniSections S;
  TkIniSection* cur = nullptr;
  for (const auto& L : Lines) {
    if (L.empty() || L[0] == ';') continue;
    if (L.size() >= 2 && L.front() == '[' && L.back() == ']') {
      S.push_back({L.substr(1, L.size() - 2), {}});
      // Taken again after every push_back, because growing the vector may move the sections and
      // leave an older pointer dangling.
      cur = &S.back();
      continue;
    }
    if (cur) cur->Lines.push_back(L);
  }
  return S;
}

// The first section with the name decides: if it lacks the key, Default is returned and a later
// section of the same name is not searched. Keys are not trimmed, so "Size =3" does not answer to
// "Size". The value starts after the first "=", so "a=b=c" gives "b=c", and "a=" gives an empty
// string rather than Default.
std::string ReadSectionString(const TkIniSections& Sections, const std::string& Section, const std::string& Default,
                              const std::string& Key) {
  for (const auto& s : Sections) {
    if (s.Name != Section) continue;
    const std::string k = AsciiUpperCase(Key);
    for (const auto& L : s.Lines) {
      const auto eq = L.find('=');
      if (eq != std::string::npos && AsciiUpperCase(std::string_view(L).substr(0, eq)) == k) return L.substr(eq + 1);
    }
    return Default;
  }
  return Default;
}

int32_t ReadSectionInteger(const TkIniSections& Sections, const std::string& Section, int32_t Default,
                           const std::string& Key) {
  std::string t = ReadSectionString(Sections, Section, "", Key);
  // "0x1F" is rewritten as "$1F", the hexadecimal form StrToIntDef reads; a bare "0x" is left as
  // it is.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = "$" + t.substr(2);
  return StrToIntDef(t, Default);
}

int64_t HexTextToInt64(std::string_view Text) {
  if (Text.empty()) return 0;
  std::string t = AsciiUpperCase(Text);
  if (!t.empty() && t.back() == 'H') t.pop_back();
  uint64_t v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    // Unsigned arithmetic makes overflow wrap, so sixteen F digits come back as -1.
    v = v * 16 + uint64_t(d);
  }
  return int64_t(v);
}

// The bounds may come in either order and both count as inside.
bool IsBetween(int Value, int B1, int B2) { return Value >= std::min(B1, B2) && Value <= std::max(B1, B2); }
int ClampInt(int Value, int MinValue, int MaxValue) {
  if (Value < MinValue) return MinValue;
  if (Value > MaxValue) return MaxValue;
  return Value;
}
int RectWidth(const TRect& R, bool NoNegative) { return NoNegative ? std::max<int>(0, R.Width()) : R.Width(); }
int RectHeight(const TRect& R, bool NoNegative) { return NoNegative ? std::max<int>(0, R.Height()) : R.Height(); }
bool RectOverlapsArea(const TRect& A, const TRect& R) {
  if (R.IsEmpty()) return false;
  // Edges that only touch do not overlap: a right edge of 10 against a left edge of 10 gives
  // false.
  return !(A.Top >= R.Bottom || A.Left >= R.Right || R.Left >= A.Right || R.Top >= A.Bottom);
}
bool RectInsideRect(const TRect& O, const TRect& I) {
  // Unlike the overlap test, the right and bottom edges count as inside here, so a rectangle lies
  // inside itself.
  auto in = [&](LONG x, LONG y) { return O.Left <= x && x <= O.Right && O.Top <= y && y <= O.Bottom; };
  return in(I.Left, I.Top) && in(I.Right, I.Bottom);
}
// Disjoint inputs are not normalised: spans 0..10 and 20..30 give Left 20 and Right 10.
TRect RectIntersection(const TRect& A, const TRect& B) {
  return TRect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom));
}

namespace {
bool IsDelim(char c, std::string_view D) { return D.find(c) != std::string_view::npos; }
}  // namespace

int FindWordStart(int N, std::string_view S, std::string_view D) {
  if (N < 1) return 0;
  size_t i = 0;
  int count = 0;
  while (i < S.size()) {
    while (i < S.size() && IsDelim(S[i], D)) ++i;
    if (i >= S.size()) break;
    // The result is 1-based so that 0 can mean "no such word": in "a,,b" word 2 starts at 4.
    if (++count == N) return int(i) + 1;
    while (i < S.size() && !IsDelim(S[i], D)) ++i;
  }
  return 0;
}

std::string ExtractWord(int N, std::string_view S, std::string_view D) {
  const int p = FindWordStart(N, S, D);
  if (p == 0) return {};
  size_t e = size_t(p - 1);
  while (e < S.size() && !IsDelim(S[e], D)) ++e;
  return std::string(S.substr(size_t(p - 1), e - size_t(p - 1)));
}

int WordCount(std::string_view S, std::string_view D) {
  int n = 0;
  bool in = false;
  for (char c : S) {
    const bool d = IsDelim(c, D);
    if (!d && !in) ++n;
    in = !d;
  }
  return n;
}

std::string ReplaceAllText(std::string_view S, std::string_view Old, std::string_view New) {
  if (Old.empty()) return std::string(S);
  std::string r;
  for (;;) {
    const auto p = S.find(Old);
    if (p == std::string_view::npos) {
      r += S;
      return r;
    }
    r += S.substr(0, p);
    r += New;
    // The search resumes behind the match, so inserted text is never matched again: "a" to "aa"
    // turns "aa" into "aaaa".
    S.remove_prefix(p + Old.size());
  }
}

std::string RemoveCharFromText(std::string_view S, char Ch) {
  std::string r;
  for (char c : S)
    if (c != Ch) r += c;
  return r;
}

bool TryParseFloatText(std::string_view Text, long double& Value) {
  if (Text.empty()) return false;
  // This filter keeps out forms strtold would accept, such as "inf", "nan", hexadecimal and
  // leading blanks.
  for (char c : Text)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'E' || c == 'e' || c == '.')) return false;
  std::string t(Text.substr(0, 63));
  char* end = nullptr;
  Value = std::strtold(t.c_str(), &end);
  return end && *end == 0;
}

// Builds the result from right to left, starting with the untouched fraction or exponent, and puts
// the sign back last. "-1234567.89" becomes "-1 234 567.89".
std::string GroupThousands(std::string_view Text, bool Group, char Sep, char Dec) {
  const size_t first = (!Text.empty() && (Text[0] == '+' || Text[0] == '-')) ? 1 : 0;
  size_t intEnd = Text.size();
  if (auto p = Text.find(Dec); p != std::string_view::npos) intEnd = p;
  if (auto p = AsciiUpperCase(Text).find('E'); p != std::string::npos) intEnd = std::min(intEnd, p);
  std::string r(Text.substr(intEnd));
  int counter = 0;
  for (size_t i = intEnd; i > first; --i) {
    r.insert(r.begin(), Text[i - 1]);
    // The position test stops a separator before the leading digit: "-123456" gives "-123 456".
    if (++counter == 3 && Group && i - 1 > first) {
      r.insert(r.begin(), Sep);
      counter = 0;
    }
  }
  if (first) r.insert(r.begin(), Text[0]);
  return r;
}

std::string AddTrailingBackslash(std::string Path) {
  if (Path.empty()) return Path;
  if (Path.back() == '\\') Path.back() = '/';
  if (Path.back() != '/') Path += '/';
  return Path;
}

}  // namespace skin
