#pragma once
// The small tag language of text objects (<b> <i> <u> <strike> <sub> <sup> <nowrap> <font color>)
// turned into one formatting record per character, and Russian syllable hyphenation. Both work on
// one source line at a time while the text drawing engine lays a text out.
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/graphics.h"

// The formatting of one character of a laid-out line.
struct TrptHTMLTag {
  int32_t SourcePos = 0;  // 1-based position in the laid-out source text (tags included)
  int32_t PointSize = 0;
  int32_t Lowered = 0;  // 1 for a subscript character
  TFontStyles FontStyle;
  TColor FontColor = 0;
  bool SameAsPrevious = false;
  bool Reduced = false;  // PointSize differs from the default size
  bool NoWrap = false;
  // Copies every field except NoWrap.
  void CopyFrom(const TrptHTMLTag& Source);
};

using TrptHTMLTags = std::vector<TrptHTMLTag>;

// One list of tags per output line, and the parsing state that runs across lines.
class TrptHTMLTagsList {
public:
  bool AllowTags = true;

  void ResetTags(TColor Color, int32_t Size, TFontStyles Style);
  // Strips the recognised tags from S and appends one record per remaining character to the last
  // line list. A line empty after parsing becomes a single blank.
  void ParseTags(std::u16string& S);
  // A new empty line list, when at least one exists (the first is made by the first record).
  void StartLineTags();
  // The last list keeps M records and a new list takes the rest; HyphenAdded appends a record for
  // the "-" copied from record M - 1.
  void SplitLineTags(int32_t M, bool HyphenAdded);
  // The same for a series of splits of the last list, each M counted from the start of the list
  // the previous split made; linear in the length of the line.
  void SplitLineTagsMany(const std::vector<std::pair<int32_t, bool>>& Splits);
  // Advances the running source position (the engine adds 2 for each line's CR LF).
  void AdvanceSourcePos(int32_t By) { FSourcePos += By; }

  int32_t Count() const { return int32_t(FLines.size()); }
  TrptHTMLTags& Line(int32_t N) { return FLines[size_t(N)]; }
  const TrptHTMLTags& Line(int32_t N) const { return FLines[size_t(N)]; }
  // Record K of line N, or null when there is none.
  const TrptHTMLTag* Tag(int32_t N, int32_t K) const;
  // Drops the lists from N on.
  void Truncate(int32_t N);
  void Clear() { FLines.clear(); }

  TColor DefaultColor() const { return FDefColor; }
  int32_t DefaultSize() const { return FDefSize; }
  TFontStyles DefaultStyle() const { return FDefStyle; }

private:
  void AddTag();
  // The record before the one just added: the second-to-last of the last list, or the last of the
  // previous list; null when there is none.
  const TrptHTMLTag* PreviousTag() const;
  // Recognises a tag at S[I] ('<'); returns its length, 0 when it is not one.
  int32_t MatchTag(const std::u16string& S, size_t I);

  std::vector<TrptHTMLTags> FLines;
  TColor FDefColor = 0, FColor = 0;
  int32_t FDefSize = 10, FSize = 10;
  TFontStyles FDefStyle, FStyle;
  int32_t FLowered = 0;
  bool FNoWrap = false;
  int32_t FSourcePos = 1;
};

// The first letters of the word of S starting at WordStart (0-based) that may stand before a
// hyphen, breaking before Overflow (0-based index of the first character that does not fit);
// empty when the word has no such syllable boundary.
std::u16string HyphenateWord(const std::u16string& S, size_t WordStart, size_t Overflow);
