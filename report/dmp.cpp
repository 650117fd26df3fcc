/*
 * Puts report objects on a grid of character cells for dot matrix printing. Position and size
 * setters round their argument to cells and pass the result on to the base class, so the base
 * class receives values already on the grid; the page does the same with its paper size. A font
 * style set on the page is pulled by the objects whose ParentFont is on, while setting an object's
 * own style switches its ParentFont off.
 */
#include "report/dmp.h"

#include <mutex>

#include "classlib/system.h"
#include "classlib/typinfo.h"
#include "report/dataset.h"
#include "report/registries.h"
#include "report/resources.h"
#include "report/xml_document.h"

namespace {

// The grid is in pixels, paper sizes are in millimetres: a size is multiplied by PxPerMm before
// rounding and divided by it afterwards.
constexpr long double CX = fr1CharX, CY = fr1CharY, PxPerMm = 3.77953L;

// Goes to the nearest cell edge: with a cell of 10, 26 becomes 30 and 4 becomes 0.
long double Cells(long double V, long double Cell) { return Round(V / Cell) * Cell; }
// Cuts toward zero: with a cell of 10, 26 becomes 20 and -26 becomes -20, so a negative value
// moves right.
long double WholeCells(long double V, long double Cell) { return Trunc(V / Cell) * Cell; }

// Courier New 12 with the printer attributes that a screen font can show.
void ApplyDMPFont(TFont* F, TrptDMPFontStyles S) {
  // The font's handler is taken off during the changes and put back at the end, so it hears of
  // none of them.
  TNotifyEvent Keep = F->OnChange;
  F->OnChange = nullptr;
  F->SetName("Courier New");
  F->SetSize(12);
  TFontStyles Styles;
  if (S.Contains(TrptDMPFontStyle::fsxBold)) Styles.Include(fsBold);
  if (S.Contains(TrptDMPFontStyle::fsxItalic)) Styles.Include(fsItalic);
  if (S.Contains(TrptDMPFontStyle::fsxUnderline)) Styles.Include(fsUnderline);
  F->SetStyle(Styles);
  F->OnChange = Keep;
}

// Empty when the styles agree. The text begins with a blank because callers append it directly to
// the attributes before it. The mask keeps nine bits, as many as TrptDMPFontStyle has registered
// names.
std::string FontStyleDiff(TrptDMPFontStyles Mine, TrptDMPFontStyles Theirs) {
  if (Mine == Theirs) return "";
  return " FontStyle=\"" + IntToStr(int64_t(Mine.Bits() & 0x1FF)) + "\"";
}

// Null for an object without a page or on an ordinary report page; such an object keeps the font
// style it has.
TrptDMPPage* DMPPageOf(TrptComponent* C) { return dynamic_cast<TrptDMPPage*>(C->Page()); }


}  // namespace

// ---- page

TrptDMPPage::TrptDMPPage(TComponent* AOwner) : TrptReportPage(AOwner) { ResetFont(); }

void TrptDMPPage::ResetFont() { ApplyDMPFont(Font(), FFontStyle); }

void TrptDMPPage::SetFontStyle(TrptDMPFontStyles Value) {
  // Stored before the loop, because SetParentFont(true) makes an object read the style back from
  // this page. Calling it on objects whose ParentFont is already on is what refreshes them; the
  // others keep their own style.
  FFontStyle = Value;
  ResetFont();
  for (TrptComponent* C : AllObjects())
    if (C->ParentFont()) C->SetParentFont(true);
}

void TrptDMPPage::ApplyPrinterDefaults() {
  TrptReportPage::ApplyPrinterDefaults();
  LeftMargin = RightMargin = CX / PxPerMm;
  TopMargin = BottomMargin = CY / PxPerMm;
  // Cut down to whole cells, so the grid stays within the printer's paper, where the paper setters
  // round to the nearest cell. With a cell of 10 pixels, 798 becomes 790 here and 800 there.
  SetPaperDimensions(WholeCells(PaperWidth() * PxPerMm, CX) / PxPerMm, WholeCells(PaperHeight() * PxPerMm, CY) / PxPerMm);
}

void TrptDMPPage::SetPaperWidth(long double Value) {
  TrptReportPage::SetPaperWidth(Value);
  SetPaperDimensions(Cells(PaperWidth() * PxPerMm, CX) / PxPerMm, PaperHeight());
}

void TrptDMPPage::SetPaperHeight(long double Value) {
  TrptReportPage::SetPaperHeight(Value);
  SetPaperDimensions(PaperWidth(), Cells(PaperHeight() * PxPerMm, CY) / PxPerMm);
}

void TrptDMPPage::SetPaperSize(int32_t Value) {
  TrptReportPage::SetPaperSize(Value);
  SetPaperDimensions(Cells(PaperWidth() * PxPerMm, CX) / PxPerMm, Cells(PaperHeight() * PxPerMm, CY) / PxPerMm);
}

// ---- text

TrptDMPMemoView::TrptDMPMemoView(TComponent* AOwner) : TrptCustomMemoView(AOwner) {
  ResetFont();
  CharSpacing = 0;
  LineSpacing = 1;
  GapX = 0;
  GapY = 0;
  // The bounds the base constructor stored go onto the grid as well.
  SetBounds(Left(), Top(), Width(), Height());
}

std::string TrptDMPMemoView::GetTypeDescription() const { return ResourceText("obDMPText"); }

void TrptDMPMemoView::ResetFont() { ApplyDMPFont(Font(), FFontStyle); }

void TrptDMPMemoView::SetFontStyle(TrptDMPFontStyles Value) {
  FFontStyle = Value;
  // Setting a style, even one equal to the page's, detaches the memo from later style changes of
  // the page.
  TrptCustomMemoView::SetParentFont(false);
  ResetFont();
}

void TrptDMPMemoView::SetParentFont(bool Value) {
  TrptCustomMemoView::SetParentFont(Value);
  if (Value)
    if (TrptDMPPage* P = DMPPageOf(this)) {
      FFontStyle = P->FontStyle();
      ResetFont();
    }
}

void TrptDMPMemoView::SetLeft(long double V) {
  // For a V of zero or more, a right-aligned memo is cut to the cell edge at or left of V, so
  // rounding does not push it rightwards: with a cell of 10, 26 gives 20 instead of 30.
  TrptCustomMemoView::SetLeft(Align == baRight ? WholeCells(V, CX) : Cells(V, CX));
}
void TrptDMPMemoView::SetTop(long double V) { TrptCustomMemoView::SetTop(Cells(V, CY)); }
void TrptDMPMemoView::SetWidth(long double V) { TrptCustomMemoView::SetWidth(Cells(V, CX)); }
void TrptDMPMemoView::SetHeight(long double V) { TrptCustomMemoView::SetHeight(Cells(V, CY)); }

long double TrptDMPMemoView::CalcHeight() { return Cells(TrptCustomMemoView::CalcHeight(), CY); }
long double TrptDMPMemoView::CalcWidth() { return Cells(TrptCustomMemoView::CalcWidth(), CX); }

void TrptDMPMemoView::PaintFrame() {
  // Frame lines run through the middle of the cells around the text, where a character printer
  // draws its box characters.
  int32_t Saved[4] = {this->X, this->Y, X1, Y1};
  long double L = AbsLeft(), T = AbsTop();
  // The frame reaches half a cell beyond the text on each side. With a cell of 10, scale 1 and
  // offset 0, a memo at 100 of width 50 gets a frame from 95 to 155. PaintFrame takes no
  // rectangle, so the fields carry it and are put back afterwards.
  this->X = int32_t(Round((L - CX / 2) * ScaleX + OffsetX));
  this->Y = int32_t(Round((T - CY / 2) * ScaleY + OffsetY));
  X1 = int32_t(Round((L + Width() + CX / 2) * ScaleX + OffsetX));
  Y1 = int32_t(Round((T + Height() + CY / 2) * ScaleY + OffsetY));
  TrptCustomMemoView::PaintFrame();
  this->X = Saved[0], this->Y = Saved[1], X1 = Saved[2], Y1 = Saved[3];
}

std::string TrptDMPMemoView::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out = TrptCustomMemoView::DiffAgainstOriginal(T);
  if (auto* S = dynamic_cast<TrptDMPMemoView*>(T)) Out += FontStyleDiff(FFontStyle, S->FFontStyle);
  return Out;
}

// ---- line

TrptDMPLineView::TrptDMPLineView(TComponent* AOwner) : TrptCustomLineView(AOwner) {}

std::string TrptDMPLineView::GetTypeDescription() const { return ResourceText("obDMPLine"); }

void TrptDMPLineView::SetLeft(long double V) {
  // Each case ends in the middle of a cell. With a cell of 10, 26 gives 25. For -26 the cut yields
  // -20, so half a cell must come off to reach -25, the middle of the cell holding it. With right
  // alignment V goes to the nearest edge and the line into the cell left of it: 23 gives 20, then
  // 15.
  long double L;
  if (V < 0)
    L = WholeCells(V, CX) - CX / 2;
  else if (Align == baRight)
    L = Cells(V, CX) - CX / 2;
  else
    L = WholeCells(V, CX) + CX / 2;
  TrptCustomLineView::SetLeft(L);
}

void TrptDMPLineView::SetTop(long double V) { TrptCustomLineView::SetTop(WholeCells(V, CY) + CY / 2); }

void TrptDMPLineView::SetWidth(long double V) {
  // Under baWidth the width is cut, so the line does not outgrow the width it was given: with a
  // cell of 10, 38 gives 30 instead of 40.
  TrptCustomLineView::SetWidth(Align == baWidth ? WholeCells(V, CX) : Cells(V, CX));
}

void TrptDMPLineView::SetFontStyle(TrptDMPFontStyles Value) {
  FFontStyle = Value;
  TrptCustomLineView::SetParentFont(false);
}

void TrptDMPLineView::SetParentFont(bool Value) {
  TrptCustomLineView::SetParentFont(Value);
  if (Value)
    if (TrptDMPPage* P = DMPPageOf(this)) FFontStyle = P->FontStyle();
}

std::string TrptDMPLineView::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out = TrptCustomLineView::DiffAgainstOriginal(T);
  if (auto* S = dynamic_cast<TrptDMPLineView*>(T)) Out += FontStyleDiff(FFontStyle, S->FFontStyle);
  return Out;
}

// ---- command

TrptDMPCommand::TrptDMPCommand(TComponent* AOwner) : TrptView(AOwner) { NameStem = "Command"; }

std::string TrptDMPCommand::GetTypeDescription() const { return ResourceText("obDMPCmd"); }

void TrptDMPCommand::SetLeft(long double V) { TrptView::SetLeft(Cells(V, CX)); }
void TrptDMPCommand::SetTop(long double V) { TrptView::SetTop(Cells(V, CY)); }

std::string TrptDMPCommand::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out = TrptView::DiffAgainstOriginal(T);
  if (auto* S = dynamic_cast<TrptDMPCommand*>(T); S && S->Command != Command)
    Out += " Command=\"" + XmlEscape(Command) + "\"";
  return Out;
}

// ---- registration

void RegisterDotMatrixClasses() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterEnum<TrptDMPFontStyle>("TrptDMPFontStyle", {"fsxBold", "fsxItalic", "fsxUnderline", "fsxSuperScript",
                                                        "fsxSubScript", "fsxCondensed", "fsxWide", "fsx12cpi",
                                                        "fsx15cpi"});
    DefineClass<TrptDMPPage, TrptReportPage>("TrptDMPPage")
        .Property("FontStyle", &TrptDMPPage::FontStyle, &TrptDMPPage::SetFontStyle)
        .Default(TrptDMPFontStyles{});
    using M = TrptDMPMemoView;
    // FontStyle is stored only while ParentFont is off. Its setter turns ParentFont off, so a
    // stored style would detach a memo that follows its page when it is read back.
    DefineClass<TrptDMPMemoView, TrptCustomMemoView>("TrptDMPMemoView")
        .Field("AutoWidth", &M::AutoWidth).Default(false)
        .Field("AllowExpressions", &M::AllowExpressions).Default(true)
        .Field("DataField", &M::DataField)
        .ObjectProperty("DataSet", &M::DataSet, &M::SetDataSet)
        .Property("DataSetName", &M::DataSetName, &M::SetDataSetName)
        .ObjectProperty("DisplayFormat", &M::DisplayFormat, &M::SetDisplayFormat)
        .Field("ExpressionDelimiters", &M::ExpressionDelimiters).Default(std::string("[,]"))
        .ObjectProperty("FlowTo", &M::FlowTo, &M::SetFlowTo)
        .Property("FontStyle", &M::FontStyle, &M::SetFontStyle)
        .Stored([](M* O) { return !O->ParentFont(); })
        .ObjectProperty("Frame", &M::Frame, &M::SetFrame)
        .Field("HAlign", &M::HAlign).Default(TrptHAlign::haLeft)
        .Field("HideZeros", &M::HideZeros).Default(false)
        .Property("ParentFont", &M::ParentFont, &M::SetParentFont).Default(true)
        .Field("RTLReading", &M::RTLReading).Default(false)
        .Field("SuppressRepeated", &M::SuppressRepeated).Default(false)
        .Field("WordWrap", &M::WordWrap).Default(true)
        .Field("TruncOutboundText", &M::TruncOutboundText).Default(false)
        .Field("VAlign", &M::VAlign).Default(TrptVAlign::vaTop);
    using L = TrptDMPLineView;
    DefineClass<TrptDMPLineView, TrptCustomLineView>("TrptDMPLineView")
        .Property("FontStyle", &L::FontStyle, &L::SetFontStyle)
        .Stored([](L* O) { return !O->ParentFont(); })
        .Property("ParentFont", &L::ParentFont, &L::SetParentFont).Default(true);
    DefineClass<TrptDMPCommand, TrptView>("TrptDMPCommand").Field("Command", &TrptDMPCommand::Command);
    // Inside the once block as well, so that a repeated call does not enter the objects twice.
    TrptObjectCollection* Objects = ObjectRegistry();
    Objects->AddObjectClass(ClassInfoOf<TrptDMPMemoView>(), nullptr, "", "", 0, 2, ocDotMatrixObject);
    Objects->AddObjectClass(ClassInfoOf<TrptDMPLineView>(), nullptr, "", "", 0, 5, ocDotMatrixObject);
    Objects->AddObjectClass(ClassInfoOf<TrptDMPCommand>(), nullptr, "", "", 0, 21, ocDotMatrixObject);
  });
}
