/*
 * Breaks text into output lines using the metrics of a measuring font, then draws them on a device
 * whose own glyph widths differ, making up the difference pixel by pixel. The Apply methods set
 * the state; LayOutLines turns it into FLines, FFlags and FTags, which run in parallel by line
 * index and which measuring, cutting and painting then read. So the Apply calls come first,
 * LayOutLines next, and MarkParagraphContinuation, TakeFittingPart or PaintLines last. The scratch
 * arrays and the measuring font are shared by the methods of an instance; styles set on that font
 * while measuring are put back before control returns to the caller.
 */
#include "report/draw_text.h"
#include "report/utils.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "classlib/system.h"

namespace {

// Recursive, so a thread that already holds the lock may enter again; each EnterDrawText needs its
// own LeaveDrawText on the same thread.
std::recursive_mutex& DrawTextLock() {
  static std::recursive_mutex M;
  return M;
}

// Measuring pixels per report pixel: multiply to go from report units to measured ones, divide to
// come back.
constexpr long double MeasureScale = static_cast<long double>(TrptDrawText::MeasurePPI) / TrptDrawText::ScreenPPI;  // 6.25


// The no-break space counts here because justification may widen it; WrapLine looks for the plain
// space alone, so it never breaks a line at one.
bool IsBlank(char16_t C) { return C == u' ' || C == 0x00A0; }

// Restores a canvas font's style, colour and height when a measuring or painting step is done.
class TFontStateGuard {
public:
  explicit TFontStateGuard(TFont* F) : FFont(F), FStyle(F->Style()), FColor(F->Color()), FHeight(F->Height()) {}
  ~TFontStateGuard() {
    if (FFont->Style() != FStyle) FFont->SetStyle(FStyle);
    if (FFont->Color() != FColor) FFont->SetColor(FColor);
    if (FFont->Height() != FHeight) FFont->SetHeight(FHeight);
  }

private:
  TFont* FFont;
  TFontStyles FStyle;
  TColor FColor;
  int FHeight;
};

}  // namespace

// Halving puts N / 2 increments in the lower half and the remainder in the upper, so exactly N are
// placed. With five places and N = 2, the halves 0..1 and 2..4 take one each, at indexes 0 and 2.
// With N = 7 every place first gets one and the remaining 2 are spread the same way. An empty
// range or N <= 0 changes nothing.
void SpreadIncrements(std::vector<int32_t>& A, int32_t From, int32_t To, int32_t N, int32_t Inc) {
  if (N <= 0 || From > To) return;
  int32_t Count = To - From + 1;
  if (N >= Count) {
    // More increments than places: every place takes its share, the rest is spread.
    for (int32_t I = From; I <= To; ++I) A[size_t(I)] += Inc * (N / Count);
    N %= Count;
    if (N == 0) return;
  }
  int32_t Half = std::max(Count / 2, 1);
  if (N == 1) {
    A[size_t(From + Half - 1)] += Inc;
    return;
  }
  SpreadIncrements(A, From, From + Half - 1, N / 2, Inc);
  SpreadIncrements(A, From + Half, To, N - N / 2, Inc);
}

// The sum of the advances changes by exactly E, unless E is beyond 32 bits and is clamped, or
// OverBlanks finds no blank and nothing changes. For E = -7 over three blanks, Each is 2 and Extra
// 1, so the blanks change by -3, -2 and -2.
void DistributeExcess(std::vector<int32_t>& Adv, const std::u16string& Line, int64_t E, bool OverBlanks) {
  int32_t N = int32_t(Line.size());
  int32_t Sign = E < 0 ? -1 : 1;
  int32_t AbsE = int32_t(std::min<int64_t>(E < 0 ? -E : E, INT32_MAX));
  if (N == 0 || AbsE == 0) return;
  if (OverBlanks) {
    int32_t Blanks = int32_t(std::count_if(Line.begin(), Line.end(), IsBlank));
    if (Blanks == 0) return;
    int32_t Each = AbsE / Blanks, Extra = AbsE % Blanks;
    for (int32_t J = 0; J < N; ++J)
      if (IsBlank(Line[size_t(J)])) Adv[size_t(J)] += Sign * (Each + (Extra-- > 0 ? 1 : 0));
  } else {
    SpreadIncrements(Adv, 0, N - 1, AbsE, Sign);
  }
}

// One pixel is enough: the bitmap exists for its canvas and font, which are measured with and not
// drawn on.
TrptDrawText::TrptDrawText() : FMeasure(std::make_unique<TBitmap>(1, 1, pf32bit)) {}

TrptDrawText::~TrptDrawText() = default;

TrptDrawText& TrptDrawText::Global() {
  static TrptDrawText Instance;
  return Instance;
}

void TrptDrawText::EnterDrawText() { DrawTextLock().lock(); }

void TrptDrawText::LeaveDrawText() { DrawTextLock().unlock(); }

// Must run before LayOutLines, which takes the starting style, colour and size from here. The
// height is negative because GDI then reads it as character height rather than cell height; size
// 10 gives -83 at 600 pixels per inch.
void TrptDrawText::ApplyFont(TFont* Font) {
  FontSize = Font->Size();
  TFont* F = FMeasure->Canvas()->Font();
  if (F->Name() != Font->Name()) F->SetName(Font->Name());
  int H = -RoundPx(FontSize * static_cast<long double>(MeasurePPI) / 72);
  if (F->Height() != H) F->SetHeight(H);
  if (F->Style() != Font->Style()) F->SetStyle(Font->Style());
  if (F->Charset() != Font->Charset()) F->SetCharset(Font->Charset());
  if (F->Color() != Font->Color()) F->SetColor(Font->Color());
}

void TrptDrawText::ApplyOptions(bool AWordWrap, bool AllowTags, int32_t ARotation, bool AWysiwyg, bool Clipped,
                                bool AWordBreak, bool RightToLeft) {
  FWordWrap = AWordWrap;
  FTags.AllowTags = AllowTags;
  // The remainder keeps the sign, so -450 becomes -90; Turned accepts both signs, while painting
  // adds 360 to negative angles.
  FRotation = ARotation % 360;
  FWysiwyg = AWysiwyg;
  FWordBreak = AWordBreak;
  FRightToLeft = RightToLeft;
  FOutputOptions = (Clipped ? ETO_CLIPPED : 0) | (RightToLeft ? ETO_RTLREADING : 0);
}

// All three are in report pixels; each use scales them, by MeasureScale for layout and by FScaleX
// or FScaleY for the device.
void TrptDrawText::ApplySpacing(long double ALineSpacing, long double ACharSpacing, long double AParagraphGap) {
  FLineSpacing = ALineSpacing;
  FCharSpacing = ACharSpacing;
  FParagraphGap = AParagraphGap;
}

// Layout and fitting use the unscaled rectangle, painting the device rectangle, so a zoom changes
// no line breaks.
void TrptDrawText::ApplyBounds(const TRect& AUnscaledRect, const TRect& ADeviceRect, long double AScaleX,
                               long double AScaleY, long double APrinterScale) {
  FUnscaledRect = AUnscaledRect;
  FDeviceRect = ADeviceRect;
  FScaleX = AScaleX;
  FScaleY = AScaleY;
  FPrinterScale = APrinterScale;
}

// ---- measuring

void TrptDrawText::MeasureExtents(TCanvas* C, const std::u16string& Line, std::vector<int32_t>& Ext) {
  size_t N = Line.size();
  // Ext only grows; entries from N onwards may be left over from a longer line and must not be
  // read.
  if (Ext.size() < N) Ext.resize(N);
  if (N == 0) return;
  HDC Dc = C->Handle();  // selects the canvas font as it stands now
  std::vector<int> Dx(N);
  SIZE Sz{};
  // With no fit count asked for, GDI ignores the maximum extent and fills Dx for the whole string
  // with running totals, not single widths.
  GetTextExtentExPointW(Dc, reinterpret_cast<LPCWSTR>(Line.data()), int(N), -1, nullptr, Dx.data(), &Sz);
  // A platform that caps extents at 0x7FFF is asked again from there on.
  size_t From = 0;
  int32_t Base = 0;
  while (true) {
    size_t Cap = N;
    for (size_t J = 0; J + From < N; ++J) {
      if (Dx[J] >= 0x7FFF) {
        Cap = From + J;
        break;
      }
      Ext[From + J] = Base + Dx[J];
    }
    // Either everything was measured, or the first character of this pass is already capped and
    // another pass would not advance. The second case gives the remaining characters one fixed
    // extent and ends the loop.
    if (Cap >= N || Cap == From) {
      for (size_t J = Cap; J < N; ++J) Ext[J] = Base + 0x7FFF;
      break;
    }
    // The next pass measures from the first capped character with totals starting at zero, so the
    // last good extent is added to them.
    Base = Ext[Cap - 1];
    From = Cap;
    GetTextExtentExPointW(Dc, reinterpret_cast<LPCWSTR>(Line.data() + From), int(N - From), -1, nullptr, Dx.data(),
                          &Sz);
  }
}

// Each advance is the difference of two running extents plus the character spacing: extents 40 and
// 90 with spacing 6 give 46 and 56. The canvas font is left in the style of the last run, so
// callers must restore it; a TagLine outside FTags measures the line in the current style.
int64_t TrptDrawText::CharWidths(const std::u16string& Line, int32_t TagLine, int32_t CharSp, TCanvas* C,
                                 std::vector<int32_t>& Out) {
  size_t N = Line.size();
  if (Out.size() < N) Out.resize(N);
  if (N == 0) return 0;
  const TrptHTMLTags* Tags = TagLine >= 0 && TagLine < FTags.Count() ? &FTags.Line(TagLine) : nullptr;
  auto TagAt = [&](size_t J) -> const TrptHTMLTag* { return Tags && J < Tags->size() ? &(*Tags)[J] : nullptr; };
  // A first character marked SameAsPrevious sets no style, so the font must still carry the one in
  // which the preceding line ended.
  if (const TrptHTMLTag* T0 = TagAt(0); T0 && !T0->SameAsPrevious) C->Font()->SetStyle(T0->FontStyle);
  MeasureExtents(C, Line, FExtents);
  int64_t Sum = 0;
  for (size_t J = 0; J < N; ++J) {
    const TrptHTMLTag* T = TagAt(J);
    if (J > 0 && T && !T->SameAsPrevious) {
      C->Font()->SetStyle(T->FontStyle);
      // The whole line is measured again, so that the extents of J and J - 1 subtracted below come
      // from the same style.
      MeasureExtents(C, Line, FExtents);
    }
    int32_t A = FExtents[J] - (J ? FExtents[J - 1] : 0) + CharSp;
    if (T && T->Reduced) A = RoundPx(A / 1.5L);
    Sum += A;
    Out[J] = A;
  }
  return Sum;
}

// The measuring height is negative, hence the sign; -83 gives 13.28 report pixels.
long double TrptDrawText::CharHeight() const {
  return -FMeasure->Canvas()->Font()->Height() / MeasureScale;
}

long double TrptDrawText::LineStep() const { return CharHeight() + FLineSpacing; }

// A negative line spacing overlaps neighbouring lines, but nothing follows the last one, so its
// share is given back: three lines of 13.28 at spacing -2 make 33.84 + 2 = 35.84.
long double TrptDrawText::TextBlockHeight() const {
  if (FLines.empty()) return 0;
  long double H = FLines.size() * LineStep();
  if (FLineSpacing < 0) H -= FLineSpacing;
  return H;
}

// Zero means that not even one line fits. A height filled exactly therefore returns 0.0001, so
// callers can tell the two apart: with a step of 10, a height of 49 gives 0.0001 and a height of
// 55 gives 6.
long double TrptDrawText::UnusedHeight() const {
  long double H = FUnscaledRect.Height() + 1;
  long double Step = LineStep();
  int64_t N = Step > 0 ? Trunc(H / Step) : 0;
  if (N == 0) return 0;
  long double U = H - N * Step;
  return U == 0 ? 0.0001L : U;
}

// Measures each run of equal style in one call and adds up the runs, then adds the character
// spacing and, on a line that starts a paragraph, the indent. Needs the lines and tags of
// LayOutLines; the result is in report pixels.
long double TrptDrawText::WidestLine() {
  TCanvas* C = FMeasure->Canvas();
  TFontStateGuard Guard(C->Font());
  int64_t Widest = 0;
  for (size_t L = 0; L < FLines.size(); ++L) {
    const std::u16string& Line = FLines[L];
    int64_t W = 0;
    const TrptHTMLTags* Tags = L < size_t(FTags.Count()) ? &FTags.Line(int32_t(L)) : nullptr;
    size_t RunStart = 0;
    for (size_t J = 0; J <= Line.size(); ++J) {
      bool Ends = J == Line.size() || (J > RunStart && Tags && J < Tags->size() && !(*Tags)[J].SameAsPrevious);
      if (!Ends) continue;
      if (Tags && RunStart < Tags->size() && (RunStart > 0 || !(*Tags)[RunStart].SameAsPrevious))
        C->Font()->SetStyle((*Tags)[RunStart].FontStyle);
      SIZE Sz{};
      GetTextExtentPoint32W(C->Handle(), reinterpret_cast<LPCWSTR>(Line.data() + RunStart), int(J - RunStart), &Sz);
      W += Sz.cx;
      RunStart = J;
    }
    W += RoundPx(Line.size() * FCharSpacing * MeasureScale);
    if (L < FFlags.size() && (FFlags[L] & lfParagraphStart)) W += RoundPx(FParagraphGap * MeasureScale);
    Widest = std::max(Widest, W);
  }
  return Widest / MeasureScale;
}

// ---- layout

void TrptDrawText::AppendLine(const std::u16string& S) { FLines.push_back(S); }

// FRotation lies between -359 and 359 here, so both signs are tested. Layout then swaps the
// rectangle's width and height.
bool TrptDrawText::Turned() const {
  return (FRotation >= 90 && FRotation < 180) || (FRotation >= 270 && FRotation < 360) ||
         (FRotation <= -90 && FRotation > -180) || (FRotation <= -270 && FRotation > -360);
}

// The paragraph gap is added by size whatever its sign, since a negative gap makes the first line
// wider than the rectangle. A width of 100 without a gap allows 100 * 6.25 + 2 = 627 characters a
// line.
size_t TrptDrawText::PaintableChars() const {
  const long double Across = Turned() ? FUnscaledRect.Height() : FUnscaledRect.Width();
  const long double PerLine = std::max<long double>((Across + std::fabs(FParagraphGap)) * MeasureScale, 0) + 2;
  const long double Chars = PaintableLines() * PerLine;
  // Compared before the cast, because converting a floating value too large for the integer type
  // is undefined.
  return Chars < 1e15L ? size_t(Chars) : size_t(1e15L);
}

size_t TrptDrawText::PaintableLines() const {
  const long double Depth = Turned() ? FUnscaledRect.Width() : FUnscaledRect.Height();
  const long double Step = LineStep();
  // A step of no height stacks every line at the top: then the depth in pixels bounds them instead.
  const long double Lines = std::max<long double>(Step > 0 ? (Depth + 1) / Step : Depth + 1, 0) + 2;
  return Lines < 1e9L ? size_t(Lines) : size_t(1e9L);
}

void TrptDrawText::LayOutLines(const TWideStrings& Source, bool ForPainting) {
  FSourceText.clear();
  FLines.clear();
  FFlags.clear();
  FTags.Clear();
  if (Source.Count() == 0) return;
  TFont* F = FMeasure->Canvas()->Font();
  FTags.ResetTags(F->Color(), FontSize, F->Style());
  // WrapLine leaves the canvas in the style of the last tag it met, which the next source line
  // continues; the caller's style comes back once all lines are done.
  TFontStyles Saved = F->Style();
  long double W = Turned() ? FUnscaledRect.Height() : FUnscaledRect.Width();
  size_t Budget = ForPainting ? PaintableChars() : SIZE_MAX;
  const size_t LineCap = ForPainting ? PaintableLines() : SIZE_MAX;
  for (int I = 0; I < Source.Count() && Budget > 0 && FLines.size() < LineCap; ++I) {
    std::u16string Line = Source.Strings(I);
    if (Line.size() > Budget) Line.resize(Budget);
    // The extra one is the line break. Taking the minimum keeps the unsigned budget from wrapping
    // round when the line has used it up.
    Budget -= std::min(Budget, Line.size() + 1);
    // An empty source line is laid out as one blank, so it has a character at index 0 for lookups
    // such as FTags.Tag(N, 0).
    if (Line.empty()) Line = u" ";
    FSourceText += Line;
    FSourceText += u"\r\n";
    size_t Before = FLines.size();
    // The first output line of a paragraph is narrower by the paragraph gap, or wider if the gap
    // is negative; later ones get the full width.
    WrapLine(Line, RoundPx(W * MeasureScale), RoundPx(FCharSpacing * MeasureScale), RoundPx((W - FParagraphGap) * MeasureScale));
    size_t Added = FLines.size() - Before;
    FFlags.resize(FLines.size(), 0);
    if (Added == 1)
      FFlags[Before] = lfParagraphStart | lfParagraphEnd;
    else if (Added > 1) {
      FFlags[Before] = lfParagraphStart;
      FFlags.back() = lfParagraphEnd;
    }
  }
  if (F->Style() != Saved) F->SetStyle(Saved);
}

// Full, CharSp and First are measuring pixels. With advances of 10 and a width of 35, "ab cd"
// overflows at position 4; the blank at 3 ends the line "ab", W0 becomes 30, and "cd" is measured
// from there.
void TrptDrawText::WrapLine(std::u16string S, int32_t Full, int32_t CharSp, int32_t First) {
  FTags.StartLineTags();
  FTags.ParseTags(S);
  // Accounts for the two characters of the line break that LayOutLines adds to FSourceText,
  // keeping tag source positions in step with it.
  FTags.AdvanceSourcePos(2);
  TCanvas* C = FMeasure->Canvas();
  int32_t TagLine = FTags.Count() - 1;
  if (S.size() <= 1 || !FWordWrap) {
    AppendLine(S);
    // CharWidths is skipped on this path, so the style is set here for a following line that
    // continues it.
    if (const TrptHTMLTag* T = FTags.Tag(TagLine, 0); T && !T->SameAsPrevious) C->Font()->SetStyle(T->FontStyle);
    return;
  }
  CharWidths(S, TagLine, CharSp, C, FScratch);
  int32_t N = int32_t(S.size());
  std::vector<int64_t>& Cum = FPositions;
  Cum.resize(size_t(N));
  int64_t Position = 0;
  for (size_t J = 0; J < size_t(N); ++J) Cum[J] = Position += FScratch[J];
  // 1-based positions below, as the break rules are stated; Cw(i) is the extent up to character i.
  auto Cw = [&](int32_t I) -> int64_t { return I >= 1 ? Cum[size_t(I - 1)] : 0; };
  if (Cw(N) < First) {
    AppendLine(S);
    return;
  }
  auto Sub = [&](int32_t From, int32_t To) { return To >= From ? S.substr(size_t(From - 1), size_t(To - From + 1)) : u""; };
  // The tags are split once at the end: splitting at every break would copy the rest of a long
  // line again and again.
  std::vector<std::pair<int32_t, bool>> Splits;
  int32_t Start = 1, Blank = 1, I = 1;
  int64_t W0 = 0, Avail = First;
  while (I <= N) {
    // Noted before the width test, so a blank that itself overflows can still be the break. Blank
    // == Start means no usable blank since the line began.
    if (S[size_t(I - 1)] == u' ') {
      const TrptHTMLTag* T = FTags.Tag(TagLine, I - 1);
      if (!(FTags.AllowTags && T && T->NoWrap)) Blank = I;
    }
    if (Cw(I) - W0 <= Avail) {
      ++I;
      continue;
    }
    int32_t Break;
    // The blank at the break is dropped from the line's text but counted in its split, as it uses
    // up a tag. Break is the last position consumed, and the flag in Splits is true where a hyphen
    // was added.
    if (Blank > Start) {
      std::u16string P = FWordBreak ? HyphenateWord(S, size_t(Blank), size_t(I - 1)) : u"";
      if (!P.empty()) {
        AppendLine(Sub(Start, Blank) + P + u"-");
        Splits.emplace_back(Blank - Start + 1 + int32_t(P.size()), true);
        Break = Blank + int32_t(P.size());
      } else {
        AppendLine(Sub(Start, Blank - 1));
        Splits.emplace_back(Blank - Start + 1, false);
        Break = Blank;
      }
    } else if (I == Start) {
      AppendLine(Sub(Start, Start));
      Splits.emplace_back(1, false);
      Break = Start;
    } else {
      std::u16string P = FWordBreak ? HyphenateWord(S, size_t(Start - 1), size_t(I - 1)) : u"";
      if (!P.empty()) {
        AppendLine(P + u"-");
        Splits.emplace_back(int32_t(P.size()), true);
        Break = Start + int32_t(P.size()) - 1;
      } else {
        AppendLine(Sub(Start, I - 1));
        Splits.emplace_back(I - Start, false);
        Break = I - 1;
      }
    }
    W0 = Cw(Break);
    Start = Break + 1;
    // Scanning resumes right after the break, which may lie before the character that overflowed.
    I = Start;
    Blank = Start;
    Avail = Full;
  }
  // Nothing is left when the last break consumed the final character, as with a trailing blank.
  if (Start <= N) AppendLine(Sub(Start, N));
  FTags.SplitLineTagsMany(Splits);
}

// Without the start flag PaintLines does not indent the first line; without the end flag it keeps
// justifying the last. LayOutLines rebuilds the flags, so this must follow it.
void TrptDrawText::MarkParagraphContinuation(bool FirstContinues, bool LastContinues) {
  if (FFlags.empty()) return;
  if (FirstContinues) FFlags.front() &= uint8_t(~lfParagraphStart);
  if (LastContinues) FFlags.back() &= uint8_t(~lfParagraphEnd);
}

// Cuts FLines, FFlags, FTags and FSourceText at the same line. If everything fits, the result is
// empty and all four stay whole; if no line fits, N is 0 and the text from the first character is
// returned.
std::u16string TrptDrawText::TakeFittingPart(bool& ParagraphContinues) {
  ParagraphContinues = false;
  if (FLines.empty()) return u"";
  long double Step = LineStep();
  int64_t Room = Step > 0 ? Trunc((FUnscaledRect.Height() + 1) / Step) : 0;
  int32_t N = int32_t(std::min<int64_t>(int64_t(FLines.size()), Room));
  if (N >= FTags.Count()) return u"";
  ParagraphContinues = N > 0 && !(FFlags[size_t(N - 1)] & lfParagraphEnd);
  bool KeptEndsWithHyphen = N > 0 && !FLines[size_t(N - 1)].empty() && FLines[size_t(N - 1)].back() == u'-';
  const TrptHTMLTag* First = FTags.Tag(N, 0);
  // SourcePos counts from 1 in the text with its tags, so it maps the first character that does
  // not fit back to FSourceText.
  size_t Pos = First ? size_t(std::max(First->SourcePos, 1) - 1) : FSourceText.size();
  Pos = std::min(Pos, FSourceText.size());
  std::u16string Rest = FSourceText.substr(Pos);
  if (ParagraphContinues && !Rest.empty() && Rest[0] == u' ') Rest.erase(0, 1);
  FSourceText.resize(Pos);
  // WrapLine puts its hyphens in the output line only, so the kept source text does not contain
  // them.
  if (FWordBreak && KeptEndsWithHyphen) FSourceText += u"-";
  if (FTags.AllowTags && First) {
    std::u16string Prefix;
    COLORREF Rgb = ColorToRGB(First->FontColor);
    const char16_t* Hex = u"0123456789ABCDEF";
    // A COLORREF holds red in its low byte and the tag wants it first: 0x0000FF, pure red, becomes
    // FF0000.
    uint32_t RRGGBB = ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
    Prefix += u"<font color=\"#";
    for (int Shift = 20; Shift >= 0; Shift -= 4) Prefix += Hex[(RRGGBB >> Shift) & 0xF];
    Prefix += u"\">";
    if (First->FontStyle.Contains(fsUnderline)) Prefix += u"<u>";
    if (First->FontStyle.Contains(fsItalic)) Prefix += u"<i>";
    if (First->FontStyle.Contains(fsBold)) Prefix += u"<b>";
    Rest = Prefix + Rest;
  }
  FLines.resize(size_t(N));
  FFlags.resize(size_t(N));
  FTags.Truncate(N);
  return Rest;
}

// ---- painting

int32_t TrptDrawText::DeviceFontHeight(int32_t PointSize, bool Printer, int32_t Dpi) const {
  // Size 10 gives 83 pixels on a 600 dpi printer at scale 1, and 13 on screen at scale 1. The
  // printer path ignores FScaleY.
  const long double Px = Printer ? static_cast<long double>(Dpi) * PointSize * FPrinterScale / 72 : PointSize * FScaleY * 96 / 72;
  // a size read from a file may be as large as an integer holds
  return -RoundPx(std::clamp<long double>(Px, -INT32_MAX, INT32_MAX));
}

void TrptDrawText::PaintLines(TCanvas* Canvas, TrptHAlign HAlign, TrptVAlign VAlign) {
  if (FLines.empty() || FTags.Count() == 0) return;
  HDC Dc = Canvas->Handle();
  bool Printer = GetDeviceCaps(Dc, TECHNOLOGY) == DT_RASPRINTER;
  int32_t Dpi = GetDeviceCaps(Dc, LOGPIXELSY);
  // Dpi is a divisor further down, so a device that reports none gets the screen value.
  if (Dpi <= 0) Dpi = 96;
  TFont* CF = Canvas->Font();
  TFont SavedFont;
  SavedFont.Assign(CF);
  CF->Assign(FMeasure->Canvas()->Font());
  CF->SetHeight(DeviceFontHeight(FontSize, Printer, Dpi));
  if (const TrptHTMLTag* T = FTags.Tag(0, 0); T && !T->SameAsPrevious) {
    CF->SetStyle(T->FontStyle);
    CF->SetColor(T->FontColor);
    CF->SetHeight(DeviceFontHeight(T->PointSize, Printer, Dpi));
  }
  int32_t Rot = FRotation < 0 ? FRotation + 360 : FRotation;
  // GDI takes the angle in tenths of a degree, counterclockwise.
  CF->SetOrientation(Rot * 10);

  int32_t N = int32_t(FLines.size());
  // Heights and steps in 64 bits: a font read from a file may be as tall as an integer holds.
  const int64_t H = -int64_t(CF->Height());
  long double Mh = -FMeasure->Canvas()->Font()->Height();
  int32_t T;
  // T is the height of the whole block as measured, in device pixels. Ten lines of measured height
  // 83 without spacing make 830 / 6.25, rounded to 133, on screen at scale 1.
  if (Printer) {
    long double G = static_cast<long double>(MeasurePPI) / Dpi / FPrinterScale;
    T = RoundPx((FLineSpacing * FScaleY * G * N + Mh * N) / G);
  } else {
    long double F = static_cast<long double>(MeasurePPI) / 96;
    T = RoundPx((FLineSpacing * F * N + Mh * N) / F * FScaleY);
  }
  const int32_t Step = int32_t(std::clamp<int64_t>(H + RoundPx(FLineSpacing * FScaleY), -INT32_MAX, INT32_MAX));
  // The pixels by which whole device steps miss the measured height: ten steps of 13 are 130
  // against 133, so D is 3 and three of the nine gaps become 14.
  const int32_t D = FWysiwyg ? int32_t(std::clamp<int64_t>(int64_t(T) - int64_t(N) * Step, -INT32_MAX, INT32_MAX)) : 0;

  const TRect& DR = FDeviceRect;
  int32_t X, Y, W, M;
  long double Rad = Rot * 3.14159265358979323846L / 180;
  long double Cos = std::cos(Rad), Sin = std::sin(Rad);
  // X and Y are where the first line starts, W the length a line may take and M the depth
  // available across the lines. The right angles are handled exactly, so the general case below
  // never divides by a cosine of zero.
  if (Rot == 0) {
    X = DR.Left, Y = DR.Top, W = DR.Right - DR.Left, M = DR.Bottom - DR.Top;
  } else if (Rot == 90) {
    X = DR.Left, Y = DR.Bottom, W = DR.Bottom - DR.Top, M = DR.Right - DR.Left;
  } else if (Rot == 180) {
    X = DR.Right, Y = DR.Bottom, W = DR.Right - DR.Left, M = DR.Bottom - DR.Top;
  } else if (Rot == 270) {
    X = DR.Right, Y = DR.Top, W = DR.Bottom - DR.Top, M = DR.Right - DR.Left;
  } else {
    long double S = std::fabs(Sin), C = std::fabs(Cos);
    W = RoundPx((DR.Right - DR.Left - S * T) / C);
    if (Rot < 90) {
      X = DR.Left, Y = DR.Top + RoundPx(S * W), M = T + DR.Bottom - Y - RoundPx(C * T);
    } else if (Rot < 180) {
      X = DR.Left + RoundPx(C * W), Y = DR.Bottom, M = T + DR.Bottom - DR.Top - RoundPx(C * T + S * W);
    } else if (Rot < 270) {
      X = DR.Right, Y = DR.Bottom - RoundPx(S * W), M = T + Y - DR.Top - RoundPx(C * T);
    } else {
      X = DR.Left + RoundPx(S * T), Y = DR.Top, M = T + DR.Bottom - DR.Top - RoundPx(S * W + C * T);
    }
    // Off the right angles the lines advance straight down or up.
    Cos = (Rot < 90 || Rot > 270) ? 1 : -1;
    Sin = 0;
  }
  if (VAlign != TrptVAlign::vaTop) {
    // M - T is the free depth, negative if the block is too tall; the block then starts outside
    // the rectangle.
    long double Shift = VAlign == TrptVAlign::vaBottom ? (M - T) : (M - T) / 2.0L;
    Y += RoundPx(Cos * Shift);
    X += RoundPx(Shift * Sin);
  }
  std::vector<int32_t> Steps(size_t(std::max(N - 1, 0)), Step);
  if (N > 1 && D != 0) SpreadIncrements(Steps, 0, N - 2, std::abs(D), D > 0 ? 1 : -1);

  SetBkMode(Dc, TRANSPARENT);
  for (int32_t L = 0; L < N; ++L) {
    bool ParaStart = FFlags[size_t(L)] & lfParagraphStart;
    bool ParaEnd = FFlags[size_t(L)] & lfParagraphEnd;
    int32_t Indent =
        ParaStart && (HAlign == TrptHAlign::haLeft || HAlign == TrptHAlign::haBlock) ? RoundPx(FParagraphGap * FScaleX) : 0;
    TrptHAlign A = HAlign;
    // The last line of a justified paragraph is not stretched; it goes to the side where reading
    // starts.
    if (A == TrptHAlign::haBlock && ParaEnd) A = FRightToLeft ? TrptHAlign::haRight : TrptHAlign::haLeft;
    PaintLine(Canvas, L, A, W - Indent, X + Indent, Y, Printer, Dpi);
    if (L < N - 1) {
      // lines that would stand beyond any device's reach are not painted
      const int64_t NextY = int64_t(Y) + RoundPx(Steps[size_t(L)] * Cos), NextX = int64_t(X) + RoundPx(Steps[size_t(L)] * Sin);
      if (std::max(std::abs(NextY), std::abs(NextX)) > (int64_t(1) << 30)) break;
      Y = int32_t(NextY);
      X = int32_t(NextX);
    }
  }
  CF->Assign(&SavedFont);
}

// X and Y are copies, so moving along the runs does not disturb the start of the next line.
void TrptDrawText::PaintLine(TCanvas* C, int32_t LineNo, TrptHAlign Align, int32_t Wl, int32_t X, int32_t Y,
                             bool Printer, int32_t Dpi) {
  const std::u16string& Line = FLines[size_t(LineNo)];
  int32_t N = int32_t(Line.size());
  if (N == 0) return;
  int32_t CsK = RoundPx(FCharSpacing * MeasureScale), CsDev = RoundPx(FCharSpacing * FScaleX);
  int64_t F;
  {
    TFontStateGuard G(FMeasure->Canvas()->Font());
    // Only the sum F is kept from this pass; the device pass below overwrites FWidths, and those
    // advances are the ones adjusted and drawn.
    F = CharWidths(Line, LineNo, CsK, FMeasure->Canvas(), FWidths);
  }
  int64_t Md;
  {
    TFontStateGuard G(C->Font());
    Md = CharWidths(Line, LineNo, CsDev, C, FWidths);
  }
  std::vector<int32_t>& Adv = FWidths;
  // The width the line should take on the device, without the spacing after its last character. A
  // measured 1300 becomes 208 on screen at scale 1; if the device's own advances add up to 203, E
  // is 5.
  int32_t V;
  if (!FWysiwyg)
    V = int32_t(Md) - CsDev;
  else if (Printer)
    V = RoundPx((F - CsK) * FPrinterScale / (static_cast<long double>(MeasurePPI) / Dpi));
  else
    V = RoundPx((F - CsK) / (static_cast<long double>(MeasurePPI) / 96) * FScaleX);
  int64_t E = V + CsDev - Md;

  int32_t Rot = FRotation < 0 ? FRotation + 360 : FRotation;
  long double Rad = Rot * 3.14159265358979323846L / 180;
  long double Cos = std::cos(Rad), Sin = std::sin(Rad);
  int32_t G = Wl - V;
  int32_t Blanks = 0;
  if (Align == TrptHAlign::haRight) {
    bool Slanted = C->Font()->Style().Contains(fsBold) || C->Font()->Style().Contains(fsItalic);
    X += RoundPx((G + 1) * Cos) - (Slanted && Rot == 0 ? 2 : 1);
    // Device Y grows downwards while the angle turns counterclockwise, so moving along the line
    // subtracts the sine.
    Y -= RoundPx((G + 1) * Sin);
  } else if (Align == TrptHAlign::haCenter) {
    X += RoundPx(G / 2.0L * Cos);
    Y -= RoundPx(G / 2.0L * Sin);
  } else if (Align == TrptHAlign::haBlock) {
    Blanks = int32_t(std::count_if(Line.begin(), Line.end(), IsBlank));
    // Fills the available length instead of the measured one: 300 wide with advances of 288 leaves
    // 12, or 3 for each of four blanks. A line without blanks keeps the E computed above, spread
    // over its characters.
    if (Blanks > 0) E = std::abs(Wl) + CsDev - Md;
  }
  DistributeExcess(Adv, Line, E, Align == TrptHAlign::haBlock && Blanks > 0);

  HDC Dc = C->Handle();
  const TrptHTMLTags* Tags = LineNo < FTags.Count() ? &FTags.Line(LineNo) : nullptr;
  RECT Clip = FDeviceRect;
  int32_t RunStart = 0;
  for (int32_t J = 1; J <= N; ++J) {
    bool Ends = J == N || (Tags && size_t(J) < Tags->size() && !(*Tags)[size_t(J)].SameAsPrevious);
    if (!Ends) continue;
    int32_t Lowered = Tags && size_t(RunStart) < Tags->size() ? (*Tags)[size_t(RunStart)].Lowered : 0;
    int32_t PointSize = Tags && size_t(RunStart) < Tags->size() ? (*Tags)[size_t(RunStart)].PointSize : FontSize;
    // The offset is perpendicular to the baseline and applies to this run only; X and Y stay on
    // the baseline for the next.
    int32_t O = RoundPx(Lowered * PointSize * FScaleY);
    Dc = C->Handle();  // selects the font of this run
    ExtTextOutW(Dc, X + RoundPx(O * Sin), Y + RoundPx(O * Cos), FOutputOptions, &Clip,
                reinterpret_cast<LPCWSTR>(Line.data() + RunStart), UINT(J - RunStart),
                FWysiwyg ? reinterpret_cast<const INT*>(Adv.data() + RunStart) : nullptr);
    // Uses the adjusted advances, so the next run begins where this one ends even after
    // justification.
    int64_t RunWidth = 0;
    for (int32_t Q = RunStart; Q < J; ++Q) RunWidth += Adv[size_t(Q)];
    Y -= RoundPx(RunWidth * Sin);
    X += RoundPx(RunWidth * Cos);
    if (J < N && Tags && size_t(J) < Tags->size()) {
      const TrptHTMLTag& T = (*Tags)[size_t(J)];
      int32_t Dh = Printer ? -RoundPx(static_cast<long double>(T.PointSize) * Dpi * FPrinterScale / 72) : -RoundPx(T.PointSize * FScaleY * 96 / 72);
      C->Font()->SetHeight(Dh);
      C->Font()->SetStyle(T.FontStyle);
      C->Font()->SetColor(T.FontColor);
    }
    RunStart = J;
  }
}
