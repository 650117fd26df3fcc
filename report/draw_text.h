#pragma once
// TrptDrawText: lays out and paints the text of text objects. Layout is measured once at 600
// pixels per inch with the drawing layer's font metrics, so a text breaks into the same lines on
// screen and paper; painting spreads the device's rounding errors so each line keeps its measured
// length. Wrapping, Russian hyphenation, the tag language, justification, rotation, character and
// line spacing, and cutting a text where a page ends.
//
// Callers bracket every use (from ApplyFont to the last result) with EnterDrawText/LeaveDrawText,
// one lock shared by every instance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/widestrings.h"
#include "report/html_tags.h"

enum class TrptHAlign { haLeft, haRight, haCenter, haBlock };
enum class TrptVAlign { vaTop, vaBottom, vaCenter };

// Paragraph flags of an output line.
constexpr uint8_t lfParagraphStart = 1, lfParagraphEnd = 2;

class TrptDrawText {
public:
  TrptDrawText();
  ~TrptDrawText();

  static constexpr int MeasurePPI = 600;
  static constexpr int ScreenPPI = 96;

  // The instance used by objects outside a report.
  static TrptDrawText& Global();
  static void EnterDrawText();
  static void LeaveDrawText();

  void ApplyFont(TFont* Font);
  void ApplyOptions(bool AWordWrap, bool AllowTags, int32_t ARotation, bool AWysiwyg, bool Clipped, bool AWordBreak,
                    bool RightToLeft);
  void ApplySpacing(long double ALineSpacing, long double ACharSpacing, long double AParagraphGap);
  void ApplyBounds(const TRect& AUnscaledRect, const TRect& ADeviceRect, long double AScaleX, long double AScaleY,
                   long double APrinterScale);
  // Breaks Source into output lines for the rectangle of ApplyBounds. For painting, only the part
  // of the text the rectangle can show is laid out (PaintableChars), so a text costs what its
  // rectangle shows, however long it is.
  void LayOutLines(const TWideStrings& Source, bool ForPainting = false);
  // The output lines the rectangle can show: its depth over the line step, and two more for the
  // line it cuts and the one that decides the last break.
  size_t PaintableLines() const;
  // The characters (a line break counting one) that can reach those lines: every character
  // advances at least one measuring pixel, so an output line holds at most its width in those
  // pixels. The lines laid out from that much of a text are the lines laid out from all of it, as
  // far as the rectangle shows them (top-aligned).
  size_t PaintableChars() const;
  void MarkParagraphContinuation(bool FirstContinues, bool LastContinues);

  long double LineStep() const;
  long double TextBlockHeight() const;
  long double WidestLine();
  long double UnusedHeight() const;
  // Keeps the lines that fit the rectangle's height; returns the source text of the rest (with
  // tags restoring its formatting when tags are allowed) and whether a paragraph continues.
  std::u16string TakeFittingPart(bool& ParagraphContinues);
  const std::u16string& FittedText() const { return FSourceText; }
  void PaintLines(TCanvas* Canvas, TrptHAlign HAlign, TrptVAlign VAlign);

  // Results of the layout, for callers and tests.
  const std::vector<std::u16string>& OutputLines() const { return FLines; }
  const std::vector<uint8_t>& LineFlags() const { return FFlags; }
  const TrptHTMLTagsList& TagLists() const { return FTags; }
  TCanvas* MeasureCanvas() { return FMeasure->Canvas(); }

  bool UseDefaultCharset = false;
  int32_t FontSize = 10;

private:
  // Whether the rotation turns lines to run up or down the rectangle.
  bool Turned() const;
  void WrapLine(std::u16string S, int32_t Full, int32_t CharSp, int32_t First);
  void AppendLine(const std::u16string& S);
  // Advances of Line (tags of line TagLine) on Canvas into Out. Returns their sum.
  int64_t CharWidths(const std::u16string& Line, int32_t TagLine, int32_t CharSp, TCanvas* C,
                     std::vector<int32_t>& Out);
  void MeasureExtents(TCanvas* C, const std::u16string& Line, std::vector<int32_t>& Ext);
  void PaintLine(TCanvas* C, int32_t LineNo, TrptHAlign Align, int32_t Wl, int32_t X, int32_t Y, bool Printer,
                 int32_t Dpi);
  int32_t DeviceFontHeight(int32_t PointSize, bool Printer, int32_t Dpi) const;
  long double CharHeight() const;

  std::unique_ptr<TBitmap> FMeasure;
  TrptHTMLTagsList FTags;
  long double FCharSpacing = 0, FLineSpacing = 0, FParagraphGap = 0;
  uint32_t FOutputOptions = 0;
  TRect FUnscaledRect, FDeviceRect;
  std::u16string FSourceText;
  long double FPrinterScale = 1;
  int32_t FRotation = 0;
  bool FRightToLeft = false;
  long double FScaleX = 1, FScaleY = 1;
  std::vector<std::u16string> FLines;
  std::vector<uint8_t> FFlags;
  bool FWordBreak = false, FWordWrap = true, FWysiwyg = true;
  // Scratch arrays sized to the longest line met, never to a fixed count.
  std::vector<int32_t> FWidths, FExtents, FScratch;
  // The positions of a line's characters while it is wrapped: a character spacing as wide as a
  // page's scale takes a long line past the 32-bit integers.
  std::vector<int64_t> FPositions;
};

// Widens (E > 0) or narrows a line's advances by |E| pixels: over its blanks when OverBlanks
// (each blank |E| div count, the first |E| mod count one more), else spread over all characters.
void DistributeExcess(std::vector<int32_t>& Adv, const std::u16string& Line, int64_t E, bool OverBlanks);

// Adds N increments of Inc (±1) over A[From..To], halving the range recursively so the
// increments lie evenly.
void SpreadIncrements(std::vector<int32_t>& A, int32_t From, int32_t To, int32_t N, int32_t Inc);
