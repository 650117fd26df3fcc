/*
 * Turns the template text of a text object into what prints, measures and paints it through one
 * shared text engine, and writes how it differs from a template object. In a print cycle
 * SaveBeforePrint keeps the text, FetchData overwrites it with data or evaluated expressions,
 * CalcHeight or BeginSplit and SplitToFit lay it out, and RestoreAfterPrint puts an unbound text
 * back. FMemo carries the text between these steps and Value the last result. As the engine is
 * shared, its set-up, layout and reading of results belong within one TDrawTextSection.
 */
#include "report/memo_view.h"

#include <cmath>

#include "classlib/system.h"
#include "platform/core/codepage.h"
#include "report/dataset.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/utils.h"
#include "report/variables.h"
#include "report/xml_document.h"

namespace {


// Enters the shared lock of the text engine for a whole set-up and use.
struct TDrawTextSection {
  TDrawTextSection() { TrptDrawText::EnterDrawText(); }
  ~TDrawTextSection() { TrptDrawText::LeaveDrawText(); }
};

// Puts a colour back when the scope ends, also on error.
struct TColorRestore {
  TColor& Target;
  TColor Saved;
  explicit TColorRestore(TColor& C) : Target(C), Saved(C) {}
  ~TColorRestore() { Target = Saved; }
};

std::u16string U16(const std::string& S) { return Utf8ToUtf16(S); }
std::string U8(const std::u16string& S) { return Utf16ToUtf8(S); }

// Replaces the first occurrence of What (ASCII letters in any case) in S.
bool ReplaceFirstNoCase(std::u16string& S, const std::u16string& What, const std::u16string& By) {
  auto Up = [](char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C; };
  for (size_t I = 0; I + What.size() <= S.size(); ++I) {
    size_t K = 0;
    while (K < What.size() && Up(S[I + K]) == Up(What[K])) ++K;
    if (K == What.size()) {
      S.replace(I, What.size(), By);
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- highlight and format

TFont* TrptHighlight::Font() const {
  if (!FFont) {
    FFont = std::make_unique<TFont>();
    FFont->SetPixelsPerInch(96);
    FFont->SetName("Arial");
    FFont->SetSize(10);
    FFont->SetColor(clRed);
    FFont->SetCharset(DEFAULT_CHARSET);
  }
  return FFont.get();
}

// Active is not copied: the target keeps the outcome of its own last FetchData. A source of
// another type changes nothing.
void TrptHighlight::Assign(TPersistent* Source) {
  if (auto* H = dynamic_cast<TrptHighlight*>(Source)) {
    // A source that never made its font has the default one, as a font not yet made here is.
    if (H->FFont) Font()->Assign(H->FFont.get());
    else FFont.reset();
    Color = H->Color;
    Condition = H->Condition;
  }
}

void TrptFormat::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TrptFormat*>(Source)) {
    DecimalSeparator = F->DecimalSeparator;
    ThousandSeparator = F->ThousandSeparator;
    FormatStr = F->FormatStr;
    Kind = F->Kind;
  }
}

// ---- text object

TrptCustomMemoView::TrptCustomMemoView(TComponent* AOwner) : TrptStretcheable(AOwner) {
  ObjectStyle &= uint8_t(~osWriteAllAttributes);
  NameStem = "Memo";
  SetParentFont(true);
}

// Going through the setter withdraws the free notification, so the target does not keep a pointer
// to an object that is gone.
TrptCustomMemoView::~TrptCustomMemoView() { SetFlowTo(nullptr); }

std::string TrptCustomMemoView::GetTypeDescription() const { return ReportResources()->Lookup("obText"); }

std::string TrptSysMemoView::GetTypeDescription() const { return ReportResources()->Lookup("obSysText"); }

void TrptCustomMemoView::Notification(TComponent* AComponent, TOperation Operation) {
  TrptStretcheable::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFlowTo) FFlowTo = nullptr;
}

void TrptCustomMemoView::SetFlowTo(TrptCustomMemoView* Value) {
  if (FFlowTo == Value) return;
  if (FFlowTo) FFlowTo->RemoveFreeNotification(this);
  FFlowTo = Value;
  if (FFlowTo) FFlowTo->FreeNotification(this);
}

// The name is kept even when no report or no such style is found; the look then stays as it was.
// An empty name likewise clears only the name.
void TrptCustomMemoView::SetStyle(const std::string& Value) {
  FStyle = Value;
  TrptReport* Rep = Report();
  TrptStyleItem* Item = Rep && !Value.empty() ? Rep->Styles.Find(Value) : nullptr;
  if (!Item) return;
  Color = Item->Color;
  SetFont(Item->Font());
  if (auto* F = dynamic_cast<TrptFrame*>(Item->Frame())) Frame()->Assign(F);
}

TrptDrawText& TrptCustomMemoView::Engine() const { return TrptDrawText::Global(); }

// Gives the width that text cannot use: both gaps, about half of each side line and the shadow.
// With GapX 2, a frame 3 wide on both sides and no shadow this is 4 + 1 + 1.5 = 6.5.
long double TrptCustomMemoView::HorizontalInset() const {
  TrptFrame* F = Frame();
  return 2 * GapX + (F->Typ.Contains(ftLeft) ? (F->Width() - 1) / 2 : 0) + (F->Typ.Contains(ftRight) ? F->Width() / 2 : 0) +
         (F->DropShadow ? F->ShadowWidth : 0);
}

long double TrptCustomMemoView::VerticalInset() const {
  TrptFrame* F = Frame();
  return 2 * GapY + (F->Typ.Contains(ftTop) ? (F->Width() - 1) / 2 : 0) + (F->Typ.Contains(ftBottom) ? F->Width() / 2 : 0) +
         (F->DropShadow ? F->ShadowWidth : 0);
}

void TrptCustomMemoView::CalcDrawRect(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                                      long double AOffsetY) {
  TrptStretcheable::CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  TrptFrame* F = Frame();
  long double W = F->Width();
  int32_t Gx = RoundPx(AScaleX * GapX), Gy = RoundPx(AScaleY * GapY);
  TextArea = TRect(X + (F->Typ.Contains(ftLeft) ? RoundPx((AScaleX * W - 1) / 2) : 0) + Gx,
                   Y + (F->Typ.Contains(ftTop) ? RoundPx((AScaleY * W - 1) / 2) : 0) + Gy,
                   X1 - (F->Typ.Contains(ftRight) ? RoundPx(AScaleX * W / 2) : 0) - Gx + 1,
                   Y1 - (F->Typ.Contains(ftBottom) ? RoundPx(AScaleY * W / 2) : 0) - Gy + 1);
}

// Callers hold a TColorRestore, because an active highlight overwrites Color here and would
// otherwise stay in the object after drawing or measuring.
void TrptCustomMemoView::ApplyFontOptionsSpacing(TrptDrawText& D) {
  D.UseDefaultCharset = UseDefaultCharset;
  if (FHighlight.Active) {
    D.ApplyFont(FHighlight.Font());
    Color = FHighlight.Color;
  } else {
    D.ApplyFont(Font());
  }
  D.ApplyOptions(WordWrap, AllowHTMLTags, FRotation, Wysiwyg, Clipped, WordBreak, RTLReading);
  D.ApplySpacing(LineSpacing, CharSpacing, ParagraphGap);
}

void TrptCustomMemoView::PrepareDrawText(TCanvas* ACanvas, long double AScaleX, long double AScaleY,
                                         long double AOffsetX, long double AOffsetY, bool ForPainting) {
  TrptDrawText& D = Engine();
  ApplyFontOptionsSpacing(D);
  // An object that sizes itself is laid out first in a box of 10000 by 10000, so that its present
  // width does not wrap the lines; the widest line then gives the new width.
  if (AutoWidth && !DesignerMode) {
    TRect Big(0, 0, 10000, 10000);
    D.ApplyBounds(Big, Big, 1, 1, 1);
    D.LayOutLines(FMemo);
    // Both are read before any setter runs. With left 100, width 80 and a new width of 50, right
    // alignment moves the left edge to 130 and keeps the right edge at 180; centring moves it to
    // 115.
    long double OldLeft = Left(), OldWidth = Width();
    long double NewWidth = D.WidestLine() + HorizontalInset();
    if (HAlign == TrptHAlign::haRight)
      SetLeft(OldLeft + OldWidth - NewWidth);
    else if (HAlign == TrptHAlign::haCenter)
      SetLeft(OldLeft + (OldWidth - NewWidth) / 2);
    SetWidth(NewWidth);
    if (Parent()) Parent()->LayoutAlignedChildren();
  }
  CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  TRect Device = TextArea;
  CalcDrawRect(ACanvas, 1, 1, 0, 0);
  // Outside printing the factor goes back to 1, so one left from a print run does not affect the
  // layout.
  if (!PrintingNow) PrinterScale = 1;
  D.ApplyBounds(TextArea, Device, AScaleX, AScaleY, PrinterScale);
  D.LayOutLines(FMemo, ForPainting);
  D.MarkParagraphContinuation(FirstParaBreak, LastParaBreak);
}

void TrptCustomMemoView::RenderTo(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                                  long double AOffsetY) {
  // This must come before the layout, as it changes the text that is measured. In the designer a
  // bound object shows its source, for example [Orders."Total"].
  if (!DesignerMode)
    ResolvePageMacros();
  else if (IsDataBound()) FMemo.SetText(U16("[" + DataSetName() + ".\"" + DataField + "\"]"));
  TColorRestore KeepColor(Color);
  TDrawTextSection Lock;
  // Prepared before the base class draws, because this step can move and resize the object and set
  // the highlight colour.
  PrepareDrawText(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY, true);
  TrptStretcheable::RenderTo(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  TrptDrawText& D = Engine();
  if (Underlines && FRotation == 0) {
    TPen* Pen = ACanvas->Pen();
    Pen->SetColor(Frame()->Color());
    Pen->SetWidth(std::max(FW, 1));
    Pen->SetStyle(psSolid);
    Pen->SetMode(pmCopy);
    // A step of zero must not enter the loop, as Yl would never reach Y1. With GapY 1, LineSpacing
    // 2, scale 1, Y 100 and a step of 15, the lines fall at 115, 130 and so on down the object,
    // however short the text is.
    long double S = D.LineStep() * AScaleY;
    if (S > 0)
      for (long double Yl = (GapY - LineSpacing + 1) * AScaleY + S + Y; Yl < Y1; Yl += S) {
        ACanvas->MoveTo(X, RoundPx(Yl));
        ACanvas->LineTo(X1, RoundPx(Yl));
      }
  }
  D.PaintLines(ACanvas, HAlign, VAlign);
}

// Unlike PrepareDrawText this leaves Left and Width alone. With AutoWidth it measures in the wide
// box, so the present width adds no lines.
long double TrptCustomMemoView::CalcHeight() {
  TColorRestore KeepColor(Color);
  TDrawTextSection Lock;
  TrptDrawText& D = Engine();
  ApplyFontOptionsSpacing(D);
  if (AutoWidth) {
    TRect Big(0, 0, 10000, 10000);
    D.ApplyBounds(Big, Big, 1, 1, 1);
  } else {
    CalcDrawRect(nullptr, 1, 1, 0, 0);
    D.ApplyBounds(TextArea, TextArea, 1, 1, 1);
  }
  D.LayOutLines(FMemo);
  return Round(D.TextBlockHeight() + VerticalInset());
}

long double TrptCustomMemoView::CalcWidth() {
  TColorRestore KeepColor(Color);
  TDrawTextSection Lock;
  TrptDrawText& D = Engine();
  ApplyFontOptionsSpacing(D);
  TRect Big(0, 0, 10000, 10000);
  D.ApplyBounds(Big, Big, 1, 1, 1);
  D.LayOutLines(FMemo);
  return Round(D.WidestLine() + HorizontalInset());
}

void TrptCustomMemoView::BeginSplit() {
  RemainingText = FMemo.Text();
  FirstParaBreak = false;
  LastParaBreak = false;
}

// Cuts the part that fits from RemainingText, which BeginSplit must have filled. If four of ten
// lines fit, FMemo ends with those four and RemainingText with the other six, ready for the next
// call.
long double TrptCustomMemoView::SplitToFit() {
  TColorRestore KeepColor(Color);
  TDrawTextSection Lock;
  FMemo.SetText(RemainingText);
  PrepareDrawText(nullptr, 1, 1, 0, 0);
  TrptDrawText& D = Engine();
  bool Continues = false;
  RemainingText = D.TakeFittingPart(Continues);
  FMemo.SetText(D.FittedText());
  LastParaBreak = Continues;
  long double Unused = D.UnusedHeight();
  return Unused == 0 ? Height() : Unused;
}

// ---- per-print cycle

void TrptCustomMemoView::SaveBeforePrint() {
  TrptStretcheable::SaveBeforePrint();
  if (!IsDataBound()) SavedText = FMemo.Text();
}

// Brings the expressions back; without this the next record would print the text of the last one.
// A bound text is fetched anew and needs no copy.
void TrptCustomMemoView::RestoreAfterPrint() {
  if (!IsDataBound()) FMemo.SetText(SavedText);
  TrptStretcheable::RestoreAfterPrint();
}

// The steps build on each other: text and Value come first, the highlight condition is calculated
// after Value is published, repeats are judged on the finished text, and what remains flows on.
void TrptCustomMemoView::FetchData() {
  TrptStretcheable::FetchData();
  TrptReport* Rep = Report();
  if (IsDataBound()) {
    TrptDataSet* DS = DataSet();
    if (DS->IsBlobField(DataField)) {
      DS->AssignBlobTo(DataField, &FMemo);
    } else {
      Value = DS->Value(DataField);
      if (FDisplayFormat.Kind != fkText) FMemo.SetText(U16(FormatValue(Value, FDisplayFormat)));
      else FMemo.SetText(U16(DS->DisplayText(DataField)));
      if (HideZeros && !Value.IsString() && !Value.IsNull() && Value.IsNumeric() && Value.AsDouble() == 0)
        FMemo.SetText(u"");
    }
  } else if (AllowExpressions) {
    ExpandExpressions();
  }
  if (Rep) Rep->SetValueVariable(Value);
  FHighlight.Active = false;
  if (!FHighlight.Condition.empty() && Rep) FHighlight.Active = Rep->Calc(FHighlight.Condition).AsBoolean();
  // Repeats are compared as printed, so two values that format alike count as one: A, A, B prints
  // A, a blank and B.
  if (SuppressRepeated) {
    Variant Now(U8(FMemo.Text()));
    if (!LastPrintedText.IsNull() && LastPrintedText.AsString() == Now.AsString()) FMemo.SetText(u"");
    else
      LastPrintedText = Now;
  }
  // The part that fits stays here and the rest goes to the linked object. Its expressions are
  // switched off, because the text is already expanded and brackets in the data would be evaluated
  // again.
  if (FFlowTo) {
    BeginSplit();
    SplitToFit();
    FFlowTo->SetText(RemainingText);
    FFlowTo->AllowExpressions = false;
  }
}

void TrptCustomMemoView::ExpandExpressions() {
  size_t Comma = ExpressionDelimiters.find(',');
  std::u16string Open = U16(ExpressionDelimiters.substr(0, Comma));
  std::u16string Close = Comma == std::string::npos ? u"" : U16(ExpressionDelimiters.substr(Comma + 1));
  std::u16string S = FMemo.Text();
  if (Open.empty() || S.find(Open) == std::u16string::npos) return;
  FMemo.SetText(ReplaceBracketedW(S, Open, Close, [this](const std::u16string& E) { return EvaluateEmbedded(E); }));
}

// Evaluates one expression into Value and formats it. For Total #n%2,2f the n selects a number,
// the comma becomes the decimal separator and the format becomes %2.2f; with 3.5 and a system
// point the result is 3,50.
std::u16string TrptCustomMemoView::EvaluateEmbedded(const std::u16string& Expr16) {
  std::string Expr = U8(Expr16);
  TrptFormat Temp;
  FTempFormat = nullptr;
  size_t Hash = Expr.find(" #");
  if (Hash != std::string::npos) {
    std::string F = Expr.substr(Hash + 2);
    // A closing parenthesis after the mark is taken as a sign that the mark sits inside a call, so
    // the expression is left whole.
    if (F.find(')') == std::string::npos) {
      Expr = Expr.substr(0, Hash);
      char K = F.empty() ? ' ' : F[0];
      Temp.Kind = (K == 'B' || K == 'b')                                 ? fkBoolean
                  : (K == 'D' || K == 'd' || K == 'T' || K == 't')       ? fkDateTime
                  : (K == 'N' || K == 'n')                               ? fkNumeric
                                                                         : fkText;
      if (Temp.Kind == fkNumeric)
        for (char& C : F)
          if (C == ',' || C == '-' || C == '.') {
            Temp.DecimalSeparator = std::string(1, C);
            C = '.';
          }
      Temp.FormatStr = F.empty() ? "" : F.substr(1, 255);
      FTempFormat = &Temp;
    }
  }
  // These two go back into the text as bracketed placeholders, which ResolvePageMacros fills
  // later.
  std::string Trimmed = Trim(Expr);
  if (SameText(Trimmed, "TOTALPAGES#"))
    Value = Variant(std::string("[TotalPages#]"));
  else if (SameText(Trimmed, "COPYNAME#"))
    Value = Variant(std::string("[CopyName#]"));
  else if (TrptReport* Rep = Report())
    Value = Rep->Calc(Expr);
  else
    Value = Variant::MakeNull();
  std::string Result;
  if (HideZeros && !Value.IsString() && Value.IsNumeric() && Value.AsDouble() == 0)
    Result.clear();
  else Result = FormatValue(Value, FTempFormat ? *FTempFormat : FDisplayFormat);
  // Temp ends with this call, so the member must not keep its address.
  FTempFormat = nullptr;
  return U16(Result);
}

std::string TrptCustomMemoView::FormatValue(const Variant& V, const TrptFormat& F) const {
  if (V.IsNull() || V.IsEmpty()) return "";
  try {
    switch (F.Kind) {
      case fkText: return VarToStr(V);
      case fkNumeric: {
        std::string S;
        // The format string picks the route: a # means a mask for FormatFloat, a d or u an integer
        // format, anything else a floating-point one.
        if (F.FormatStr.str().find('#') != std::string::npos)
          S = FormatFloat(F.FormatStr.str(), static_cast<long double>(V.AsDouble()));
        else if (F.FormatStr.str().find('d') != std::string::npos || F.FormatStr.str().find('u') != std::string::npos)
          S = Format(F.FormatStr.str(), {V.AsInt64()});
        else S = Format(F.FormatStr.str(), {static_cast<long double>(V.AsDouble())});
        // The number is made with the system separators and then converted. Dec is found first and
        // skipped in the loop, so 1,234.50 with a comma as decimal and a point as thousand
        // separator passes through 1,234,50 and ends as 1.234,50.
        char SysDec = FormatSettings.DecimalSeparator, SysThou = FormatSettings.ThousandSeparator;
        size_t Dec = S.rfind(SysDec);
        if (F.DecimalSeparator.str().size() == 1 && F.DecimalSeparator.str()[0] != SysDec && Dec != std::string::npos)
          S[Dec] = F.DecimalSeparator.str()[0];
        if (F.ThousandSeparator.str().size() == 1 && F.ThousandSeparator.str()[0] != SysThou)
          for (size_t I = 0; I < S.size(); ++I)
            if (S[I] == SysThou && I != Dec) S[I] = F.ThousandSeparator.str()[0];
        return S;
      }
      case fkDateTime:
        return FormatDateTime(F.FormatStr.str(), V.AsDateTime());
      case fkBoolean: {
        // The false text stands before the comma and the true text after it: No,Yes prints Yes for
        // true. Without a comma the string is the false text and true prints nothing.
        size_t Comma = F.FormatStr.str().find(',');
        bool True = V == Variant(true);
        if (Comma == std::string::npos) return True ? "" : F.FormatStr.str();
        return True ? F.FormatStr.str().substr(Comma + 1, 255) : F.FormatStr.str().substr(0, Comma);
      }
    }
  } catch (const Exception&) {
  }
  // Reached when formatting threw, so a value that does not suit its format prints plainly.
  return VarToStr(V);
}

void TrptCustomMemoView::ResolvePageMacros() {
  if (!AllowExpressions) return;
  std::u16string S = FMemo.Text();
  bool Changed = ReplaceFirstNoCase(S, u"[TOTALPAGES#]", U16(IntToStr(PageTotal)));
  std::u16string Copy;
  Variant V = rptGlobalVariables().Variables("CopyName" + IntToStr(CopyNumber));
  if (!V.IsNull()) Copy = U16(VarToStr(V));
  // The call stands left of the || so that it runs even when the page count was already replaced.
  Changed = ReplaceFirstNoCase(S, u"[COPYNAME#]", Copy) || Changed;
  if (Changed) FMemo.SetText(S);
}

std::string TrptCustomMemoView::GetResolvedText() const {
  std::u16string S = FMemo.Text();
  if (AllowExpressions) ReplaceFirstNoCase(S, u"[TOTALPAGES]", U16(IntToStr(PageTotal)));
  return U8(S);
}

// ---- prepared-page diff

std::string TrptCustomMemoView::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out = TrptStretcheable::DiffAgainstOriginal(T);
  auto* S = dynamic_cast<TrptCustomMemoView*>(T);
  if (!S) return Out;
  if (AutoWidth != S->AutoWidth) Out += XmlAttr("AutoWidth", XmlBool(AutoWidth));
  if (FloatDiffers(CharSpacing, S->CharSpacing)) Out += XmlAttr("CharSpacing", XmlNum(CharSpacing));
  if (FloatDiffers(GapX, S->GapX)) Out += XmlAttr("GapX", XmlNum(GapX));
  if (FloatDiffers(GapY, S->GapY)) Out += XmlAttr("GapY", XmlNum(GapY));
  if (HAlign != S->HAlign) Out += XmlAttr("HAlign", IntToStr(int(HAlign)));
  if (FHighlight.Active != S->FHighlight.Active) Out += XmlAttr("Highlight.Active", XmlBool(FHighlight.Active));
  if (FloatDiffers(LineSpacing, S->LineSpacing)) Out += XmlAttr("LineSpacing", XmlNum(LineSpacing));
  if (UseDefaultCharset != S->UseDefaultCharset) Out += XmlAttr("UseDefaultCharset", XmlBool(UseDefaultCharset));
  std::string Text;
  if (FMemo.Count() == 1) {
    Text = U8(FMemo.Strings(0));
  } else if (FMemo.Count() > 1) {
    std::u16string All = FMemo.Text();
    // Drops the two-character break after the last line: A and B give six characters, cut to four.
    All.resize(All.size() - 2);
    Text = U8(All);
  }
  Out += XmlAttr("u", XmlEscape(Text));
  if (FloatDiffers(ParagraphGap, S->ParagraphGap)) Out += XmlAttr("ParagraphGap", XmlNum(ParagraphGap));
  if (FRotation != S->FRotation) Out += XmlAttr("Rotation", IntToStr(FRotation));
  if (RTLReading != S->RTLReading) Out += XmlAttr("RTLReading", XmlBool(RTLReading));
  if (Underlines != S->Underlines) Out += XmlAttr("Underlines", XmlBool(Underlines));
  if (VAlign != S->VAlign) Out += XmlAttr("VAlign", IntToStr(int(VAlign)));
  if (WordWrap != S->WordWrap) Out += XmlAttr("WordWrap", XmlBool(WordWrap));
  const TrptFormat &F = FDisplayFormat, &SF = S->FDisplayFormat;
  if (F.Kind != SF.Kind) Out += XmlAttr("DisplayFormat.Kind", IntToStr(int(F.Kind)));
  if (F.DecimalSeparator != SF.DecimalSeparator)
    Out += XmlAttr("DisplayFormat.DecimalSeparator", XmlEscape(F.DecimalSeparator));
  if (F.ThousandSeparator != SF.ThousandSeparator)
    Out += XmlAttr("DisplayFormat.ThousandSeparator", XmlEscape(F.ThousandSeparator));
  if (F.FormatStr != SF.FormatStr) Out += XmlAttr("DisplayFormat.FormatStr", XmlEscape(F.FormatStr));
  if (FirstParaBreak) Out += XmlAttr("FirstParaBreak", "1");
  if (LastParaBreak) Out += XmlAttr("LastParaBreak", "1");
  // Hands the flag on to the next part: a paragraph cut between two pages is written with
  // LastParaBreak on the first and FirstParaBreak on the second. This changes the object, so call
  // it once for each part, after SplitToFit.
  FirstParaBreak = LastParaBreak;
  LastParaBreak = false;
  return Out;
}
