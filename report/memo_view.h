#pragma once
// Text objects: a rectangle of UTF-16 lines that may hold bracketed expressions, a data binding,
// display formats, tags, conditional highlighting and rotation, and that can size itself to its
// text or split across pages. Layout and painting go through TrptDrawText.
#include <memory>
#include <string>

#include "classlib/graphics.h"
#include "classlib/variant.h"
#include "classlib/widestrings.h"
#include "report/draw_text.h"
#include "report/view.h"

class TrptDrawText;

// Font, colour and condition of conditional highlighting.
class TrptHighlight : public TPersistent {
public:
  void Assign(TPersistent* Source) override;
  // Made when first asked for: most text objects never highlight, and a template of many
  // thousands of them should not carry a font each for it.
  TFont* Font() const;
  void SetFont(TFont* Value) { Font()->Assign(Value); }

  bool Active = false;
  TColor Color = clTransparent;
  TrptRareString Condition;

private:
  mutable std::unique_ptr<TFont> FFont;
};

enum TrptFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };

class TrptFormat : public TPersistent {
public:
  void Assign(TPersistent* Source) override;
  TrptRareString DecimalSeparator, ThousandSeparator, FormatStr;
  TrptFormatKind Kind = fkText;
};

class TrptCustomMemoView : public TrptStretcheable {
public:
  explicit TrptCustomMemoView(TComponent* AOwner);
  ~TrptCustomMemoView() override;

  std::string GetTypeDescription() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  std::string DiffAgainstOriginal(TrptComponent* T) override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;
  void SaveBeforePrint() override;
  void FetchData() override;
  void RestoreAfterPrint() override;
  std::string GetResolvedText() const override;
  void CalcDrawRect(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                    long double OffsetY) override;
  long double CalcHeight() override;
  long double SplitToFit() override;
  void BeginSplit() override;
  virtual long double CalcWidth();
  TWideStrings* TextLines() override { return &FMemo; }

  // Forgets the text printed last, so a suppressed repeat prints again. A memory still Null (the
  // object has not printed a suppressed text) stays so: Null and an empty text suppress alike,
  // and a band of many objects that never suppress keeps no text for each.
  void ResetRepeatMemory() {
    if (!LastPrintedText.IsNull()) LastPrintedText = Variant(std::string());
  }
  // Replaces the page-count and copy-name placeholders; the prepared pages call it before painting.
  void ResolvePageMacros();
  long double HorizontalInset() const;
  long double VerticalInset() const;
  // The text of an embedded expression (with an optional " #" format suffix) as it prints.
  std::u16string EvaluateEmbedded(const std::u16string& Expr);
  // A value as text by a format; Null gives an empty text.
  std::string FormatValue(const Variant& V, const TrptFormat& Format) const;

  TWideStrings* Memo() const { return &FMemo; }
  void SetMemo(TWideStrings* Value) { FMemo.Assign(Value); }
  std::u16string Text() const { return FMemo.Text(); }
  void SetText(const std::u16string& Value) { FMemo.SetText(Value); }
  TrptHighlight* Highlight() const { return &FHighlight; }
  void SetHighlight(TrptHighlight* Value) { FHighlight.Assign(Value); }
  TrptFormat* DisplayFormat() const { return &FDisplayFormat; }
  void SetDisplayFormat(TrptFormat* Value) { FDisplayFormat.Assign(Value); }
  TrptCustomMemoView* FlowTo() const { return FFlowTo; }
  void SetFlowTo(TrptCustomMemoView* Value);
  int32_t Rotation() const { return FRotation; }
  void SetRotation(int32_t Value) { FRotation = Value % 360; }
  const std::string& Style() const { return FStyle; }
  void SetStyle(const std::string& Value);

  // Widest first (as TrptComponent's).
  long double CharSpacing = 0;
  long double GapX = 2, GapY = 1;
  long double LineSpacing = 2;
  long double ParagraphGap = 0;
  long double PrinterScale = 1;
  std::string ExpressionDelimiters = "[,]";
  Variant Value = Variant::MakeNull();
  Variant LastPrintedText = Variant::MakeNull();
  std::u16string SavedText, RemainingText;
  TRect TextArea;
  int32_t PageTotal = 0, CopyNumber = 0;
  TrptHAlign HAlign = TrptHAlign::haLeft;
  TrptVAlign VAlign = TrptVAlign::vaTop;
  bool AutoWidth = false;
  bool AllowExpressions = true;
  bool AllowHTMLTags = false;
  bool Clipped = true;
  bool HideZeros = false;
  bool RTLReading = false;
  bool SuppressRepeated = false;
  bool Underlines = false;
  bool UseDefaultCharset = false;
  bool WordBreak = false;
  bool WordWrap = true;
  bool Wysiwyg = true;
  bool FirstParaBreak = false, LastParaBreak = false;

protected:
  bool WidthFollowsText() const override { return AutoWidth; }
  TrptDrawText& Engine() const;
  // ForPainting lays out only what the text area shows (TrptDrawText::LayOutLines).
  void PrepareDrawText(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                       long double OffsetY, bool ForPainting = false);
  void ApplyFontOptionsSpacing(TrptDrawText& D);
  void ExpandExpressions();

private:
  mutable TWideStrings FMemo;
  mutable TrptHighlight FHighlight;
  mutable TrptFormat FDisplayFormat;
  TrptCustomMemoView* FFlowTo = nullptr;
  TrptRareString FStyle;
  // The format of the embedded expression being evaluated, when it brought one.
  const TrptFormat* FTempFormat = nullptr;
  int32_t FRotation = 0;
};

class TrptMemoView : public TrptCustomMemoView {
public:
  using TrptCustomMemoView::TrptCustomMemoView;
};

class TrptSysMemoView : public TrptCustomMemoView {
public:
  using TrptCustomMemoView::TrptCustomMemoView;
  std::string GetTypeDescription() const override;
};
