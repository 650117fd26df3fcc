/*
 * Turns tagged text into one formatting record per visible character and finds where a Russian
 * word may be hyphenated. ParseTags walks a line: MatchTag changes the running size, style and
 * colour, and AddTag stamps that state on each character kept. The state outlives the line, so a
 * tag opened in one line still holds in the next, until a closing tag or ResetTags. The split
 * methods cut the last list where a line is broken, so text and records must be cut at the same
 * places.
 */
#include "report/html_tags.h"

#include <algorithm>
#include <cmath>

#include "classlib/system.h"

void TrptHTMLTag::CopyFrom(const TrptHTMLTag& Source) {
  // Assigning the whole record covers fields added later too; just NoWrap is put back.
  bool Keep = NoWrap;
  *this = Source;
  NoWrap = Keep;
}

void TrptHTMLTagsList::ResetTags(TColor Color, int32_t Size, TFontStyles Style) {
  FDefColor = FColor = Color;
  FDefSize = FSize = Size;
  FDefStyle = FStyle = Style;
  FLowered = 0;
  FNoWrap = false;
  FSourcePos = 1;
  FLines.clear();
}

void TrptHTMLTagsList::StartLineTags() {
  if (!FLines.empty()) FLines.emplace_back();
}

const TrptHTMLTag* TrptHTMLTagsList::Tag(int32_t N, int32_t K) const {
  if (N < 0 || N >= Count() || K < 0 || K >= int32_t(FLines[size_t(N)].size())) return nullptr;
  return &FLines[size_t(N)][size_t(K)];
}

void TrptHTMLTagsList::Truncate(int32_t N) {
  if (N < Count()) FLines.resize(size_t(std::max(N, 0)));
}

const TrptHTMLTag* TrptHTMLTagsList::PreviousTag() const {
  if (FLines.empty()) return nullptr;
  const TrptHTMLTags& Last = FLines.back();
  if (Last.size() >= 2) return &Last[Last.size() - 2];
  // The search goes back one list at most: if that list is empty the result is null, even when
  // older lists hold records.
  if (FLines.size() < 2) return nullptr;
  const TrptHTMLTags& Prev = FLines[FLines.size() - 2];
  return Prev.empty() ? nullptr : &Prev.back();
}

void TrptHTMLTagsList::AddTag() {
  if (FLines.empty()) FLines.emplace_back();
  TrptHTMLTag T;
  T.SourcePos = FSourcePos;
  T.PointSize = FSize;
  T.Lowered = FLowered;
  T.FontStyle = FStyle;
  T.FontColor = FColor;
  T.NoWrap = FNoWrap;
  T.Reduced = FSize != FDefSize;
  FLines.back().push_back(T);
  if (!AllowTags) {
    FLines.back().back().SameAsPrevious = true;
    return;
  }
  // The new record is already in its list here, because PreviousTag steps over the last one.
  // Without a predecessor the record is compared with the defaults.
  const TrptHTMLTag* P = PreviousTag();
  bool Same;
  if (P)
    Same = P->PointSize == T.PointSize && P->Lowered == T.Lowered && P->FontStyle == T.FontStyle &&
           P->FontColor == T.FontColor && P->NoWrap == T.NoWrap;
  else
    Same = T.FontStyle == FDefStyle && T.FontColor == FDefColor && T.PointSize == FDefSize;
  FLines.back().back().SameAsPrevious = Same;
}

namespace {

char16_t UpperLetter(char16_t C) {
  if (C >= u'a' && C <= u'z') return char16_t(C - 32);
  // The letters from а to я lie 32 above their capitals, as Latin ones do; ё stands outside that
  // run and needs its own line.
  if (C >= u'а' && C <= u'я') return char16_t(C - 32);
  if (C == u'ё') return u'Ё';
  return C;
}

std::u16string Upper(const std::u16string& S) {
  std::u16string R = S;
  for (char16_t& C : R) C = UpperLetter(C);
  return R;
}

int HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// The colour of a <font color=...> value: "#RRGGBB" in quotes, or a colour name without the "cl".
bool ParseColorValue(const std::u16string& V, TColor& Color) {
  if (V.size() > 3 && (V[0] == u'"' || V[0] == u'\'') && V[1] == u'#' && V.back() == V[0]) {
    std::u16string Hex = V.substr(2, V.size() - 3);
    if (Hex.size() != 6) return false;
    uint32_t RGB = 0;
    for (char16_t C : Hex) {
      int D = HexDigit(C);
      if (D < 0) return false;
      // A quoted #FF8000 is gathered as 0xFF8000 and leaves as 0x0080FF, red and blue having
      // changed places.
      RGB = RGB << 4 | uint32_t(D);
    }
    // RRGGBB to the platform's 0x00BBGGRR.
    Color = TColor(((RGB & 0xFF) << 16) | (RGB & 0xFF00) | ((RGB >> 16) & 0xFF));
    return true;
  }
  std::string Name = "cl";
  for (char16_t C : V) {
    if (C >= 0x80) return false;
    Name += char(C);
  }
  return IdentToColor(Name, Color);
}

bool StartsAt(const std::u16string& Upper, size_t I, const std::u16string& Word) {
  return Upper.compare(I, Word.size(), Word) == 0;
}

// The longer keywords count only where their first occurrence in the line starts at I.
bool FirstOccurrenceAt(const std::u16string& Upper, size_t I, const std::u16string& Word) {
  // Recognised tags are erased from the line as parsing goes on, so a repeated tag is again the
  // first occurrence. The same letters standing earlier as plain text do hide it.
  return Upper.find(Word) == I;
}

}  // namespace

int32_t TrptHTMLTagsList::MatchTag(const std::u16string& S, size_t I) {
  // Upper maps one character to one, so an index into U is valid in S as well.
  std::u16string U = Upper(S);
  size_t N = S.size();
  auto Has = [&](const std::u16string& W) { return StartsAt(U, I + 1, W); };
  if (Has(u"B>")) return FStyle.Include(fsBold), 3;
  if (Has(u"I>")) return FStyle.Include(fsItalic), 3;
  if (Has(u"U>")) return FStyle.Include(fsUnderline), 3;
  if (Has(u"/B>")) return FStyle.Exclude(fsBold), 4;
  if (Has(u"/I>")) return FStyle.Exclude(fsItalic), 4;
  if (Has(u"/U>")) return FStyle.Exclude(fsUnderline), 4;
  if (FirstOccurrenceAt(U, I + 1, u"STRIKE>")) return FStyle.Include(fsStrikeOut), 8;
  if (FirstOccurrenceAt(U, I + 2, u"STRIKE>") && S[I + 1] == u'/') return FStyle.Exclude(fsStrikeOut), 9;
  if (FirstOccurrenceAt(U, I + 1, u"SUB>") || FirstOccurrenceAt(U, I + 1, u"SUP>")) {
    // Taken from the default size, not the running one, so nested tags do not shrink the text
    // twice: 10 becomes 7.
    FSize = int32_t(Round(FDefSize / 1.5L));
    FLowered = U[I + 3] == u'B' ? 1 : 0;
    return 5;
  }
  // This goes by the '>' alone, so it must follow the <sub> and <sup> test, which would otherwise
  // never be reached. A <sub> which that test passed over ends here.
  if (I + 4 < N && S[I + 4] == u'>') return 5;  // another five-character tag: dropped without effect
  if (S[I + 1 < N ? I + 1 : I] == u'/' &&
      (FirstOccurrenceAt(U, I + 2, u"SUB>") || FirstOccurrenceAt(U, I + 2, u"SUP>"))) {
    FSize = FDefSize;
    FLowered = 0;
    return 6;
  }
  if (FirstOccurrenceAt(U, I + 1, u"NOWRAP>")) return FNoWrap = true, 8;
  if (S[I + 1 < N ? I + 1 : I] == u'/' && FirstOccurrenceAt(U, I + 2, u"NOWRAP>")) return FNoWrap = false, 9;
  // No stack of colours is kept: closing an inner font tag returns to the default colour, not to
  // the outer tag's.
  if (S[I + 1 < N ? I + 1 : I] == u'/' && FirstOccurrenceAt(U, I + 2, u"FONT>")) return FColor = FDefColor, 7;
  if (FirstOccurrenceAt(U, I + 1, u"FONT COLOR")) {
    size_t Eq = S.find(u'=', I);
    size_t Close = S.find(u'>', I);
    // Returning 0 leaves the whole tag in the text as ordinary characters. An '=' beyond the '>'
    // belongs to later text, not to this tag.
    if (Eq == std::u16string::npos || Close == std::u16string::npos || Eq > Close) return 0;
    size_t V = Eq + 1;
    while (V < Close && S[V] == u' ') ++V;
    TColor C;
    if (!ParseColorValue(S.substr(V, Close - V), C)) return 0;
    FColor = C;
    return int32_t(Close - I + 1);
  }
  return 0;
}

void TrptHTMLTagsList::ParseTags(std::u16string& S) {
  size_t I = 0;
  while (I < S.size()) {
    if (AllowTags && S[I] == u'<' && I + 1 < S.size()) {
      if (int32_t Len = MatchTag(S, I)) {
        S.erase(I, size_t(Len));
        FSourcePos += Len;
        continue;
      }
    }
    AddTag();
    ++I;
    ++FSourcePos;
  }
  if (S.empty()) {
    S = u" ";
    AddTag();
    ++FSourcePos;
  }
}

void TrptHTMLTagsList::SplitLineTags(int32_t M, bool HyphenAdded) {
  // A line of M records or fewer has nothing to hand on, so no new list is made.
  if (FLines.empty() || int32_t(FLines.back().size()) <= M) return;
  TrptHTMLTags Rest(FLines.back().begin() + M, FLines.back().end());
  FLines.back().resize(size_t(M));
  if (HyphenAdded && M >= 1) {
    // CopyFrom leaves NoWrap alone, so the hyphen's record has it false even inside a nowrap run.
    TrptHTMLTag H;
    H.CopyFrom(FLines.back()[size_t(M - 1)]);
    FLines.back().push_back(H);
  } else if (!HyphenAdded && !Rest.empty() && Rest.front().SameAsPrevious && M >= 1) {
    // A continuation line starts where the previous one ended (the blank it broke at), so that
    // cutting the text there keeps the source position of the break.
    Rest.front().CopyFrom(FLines.back().back());
  }
  FLines.push_back(std::move(Rest));
}

void TrptHTMLTagsList::SplitLineTagsMany(const std::vector<std::pair<int32_t, bool>>& Splits) {
  if (FLines.empty() || Splits.empty()) return;
  // The line is taken out once and dealt into parts, instead of copying the tail again at every
  // split. Ten records with the splits (4, no hyphen) and (3, hyphen) give lists of 4, 4 and 3.
  TrptHTMLTags All = std::move(FLines.back());
  FLines.pop_back();
  size_t Pos = 0;
  TrptHTMLTags Current;
  for (auto [M, HyphenAdded] : Splits) {
    size_t Left = All.size() - Pos;
    // This ends the series: the remainder becomes the last list and later splits are not looked
    // at. It also guarantees that All[Pos] exists below.
    if (Left <= size_t(M)) break;
    TrptHTMLTags Part(All.begin() + Pos, All.begin() + Pos + M);
    if (!Current.empty()) {
      // The first record of this part was already adjusted as the head of the previous rest.
      Part[0] = Current[0];
    }
    Pos += size_t(M);
    if (HyphenAdded && M >= 1) {
      TrptHTMLTag H;
      H.CopyFrom(Part.back());
      Part.push_back(H);
    }
    TrptHTMLTag Head = All[Pos];
    if (!HyphenAdded && Head.SameAsPrevious && M >= 1) Head.CopyFrom(Part[size_t(M - 1)]);
    FLines.push_back(std::move(Part));
    Current.assign(1, Head);
  }
  TrptHTMLTags Rest(All.begin() + Pos, All.end());
  if (!Current.empty() && !Rest.empty()) Rest[0] = Current[0];
  FLines.push_back(std::move(Rest));
}

// ---- hyphenation

namespace {

bool IsVowel(char16_t C) { return std::u16string_view(u"АЕЁИОУЫЭЮЯ").find(C) != std::u16string_view::npos; }
// Ь and Ъ are listed as consonants so that a break may follow them, as in ПАЛЬ-ТО.
bool IsConsonant(char16_t C) {
  return std::u16string_view(u"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ").find(C) != std::u16string_view::npos;
}
bool HasVowel(std::u16string_view W) { return std::any_of(W.begin(), W.end(), IsVowel); }

}  // namespace

std::u16string HyphenateWord(const std::u16string& S, size_t WordStart, size_t Overflow) {
  if (WordStart >= S.size()) return u"";
  // The end is sought from Overflow on, so everything between WordStart and Overflow is taken as
  // part of the word.
  size_t End = S.find_first_of(u" .,-;", std::max(Overflow, WordStart));
  if (End == std::u16string::npos) End = S.size();
  std::u16string W = Upper(S.substr(WordStart, End - WordStart));
  size_t N = W.size();
  if (N <= 3 || Overflow <= WordStart) return u"";
  size_t Limit = Overflow - WordStart;  // the break must come before this many letters
  // Positions are byte values in the original, so a word breaks at most after its 255th letter.
  size_t Best = 0;
  // P stays below Limit to leave room for the hyphen, and the last match wins. For МОЛОКО with
  // Overflow 5 the breaks after 2 and 4 letters both pass and the result is МОЛО; with Overflow 4
  // it is МО.
  for (size_t P = 1; P < N && P < Limit && P <= 255; ++P) {
    char16_t C = W[P - 1], Next = W[P];
    bool Candidate = false;
    // A consonant may end a part unless a vowel, Ь or Ъ follows. A vowel may, unless Й or a
    // doubled consonant with a vowel behind it follows, so ВАННА breaks as ВАН-НА and not after
    // ВА. Characters in neither set, such as Latin letters, give no break.
    if (IsConsonant(C))
      Candidate = !IsVowel(Next) && Next != u'Ь' && Next != u'Ъ';
    else if (IsVowel(C))
      Candidate = Next != u'Й' && !(P + 2 <= N - 1 && W[P] == W[P + 1] && IsConsonant(W[P]) && IsVowel(W[P + 2]));
    if (!Candidate) continue;
    std::u16string_view Before(W.data(), P);
    std::u16string_view After(W.data() + P, std::min<size_t>(N - P, 255));
    // Neither side may be a single letter or lack a vowel.
    if (Before.size() > 1 && After.size() > 1 && HasVowel(Before) && HasVowel(After)) Best = P;
  }
  // Cut from S rather than W, to keep the letter case of the text.
  return Best ? S.substr(WordStart, Best) : u"";
}
