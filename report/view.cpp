/*
 * Draws the background and frame common to report objects and carries their texts through one
 * print cycle. RenderTo first has CalcDrawRect turn report units into pixel fields; the two
 * painting methods read those fields, so they depend on that call. While printing, SaveBeforePrint
 * keeps the tag and URL, FetchData replaces their bracketed expressions by values, and
 * RestoreAfterPrint brings the expressions back. For prepared pages, the diff writes out just what
 * differs from the original view.
 */
#include "report/view.h"

#include <cmath>
#include <cstdlib>

#include "classlib/system.h"
#include "report/dataset.h"
#include "report/report.h"
#include "report/utils.h"
#include "report/xml_document.h"

namespace {

int32_t R(long double X) { return int32_t(Round(X)); }

std::string IntText(int64_t V) { return IntToStr(V); }

// Selects a pen made elsewhere for the lifetime of the guard, then puts the canvas's pen back.
class TSelectedPen {
public:
  // A null pen is not selected, so the canvas keeps its current pen and the destructor has nothing
  // to undo.
  TSelectedPen(HDC Dc, HPEN Pen) : FDc(Dc), FPen(Pen), FOld(Pen ? SelectObject(Dc, Pen) : nullptr) {}
  ~TSelectedPen() {
    if (!FPen) return;
    // The old pen goes back first, since GDI does not delete a pen that is still selected. The
    // guard owns the pen it was given.
    SelectObject(FDc, FOld);
    DeleteObject(FPen);
  }
  bool Valid() const { return FPen != nullptr; }

private:
  HDC FDc;
  HPEN FPen;
  HPEN FOld;
};

void Line(HDC Dc, int32_t XA, int32_t YA, int32_t XB, int32_t YB) {
  MoveToEx(Dc, XA, YA, nullptr);
  LineTo(Dc, XB, YB);
}

// Styles without a plain pen equivalent fall to solid. SetPen in PaintFrame asks only for the four
// dash and dot styles.
TPenStyle PenStyleOf(TrptFrameStyle S) {
  switch (S) {
    case fsDash: return psDash;
    case fsDot: return psDot;
    case fsDashDot: return psDashDot;
    case fsDashDotDot: return psDashDotDot;
    default: return psSolid;
  }
}

}  // namespace

// ---- frame

void TrptFrameLine::Assign(TPersistent* Source) {
  // The owning frame is not copied, so a line stays with its own frame. A source of another class
  // changes nothing.
  if (auto* L = dynamic_cast<TrptFrameLine*>(Source)) {
    Color = L->Color;
    Style = L->Style;
    Width = L->Width;
  }
}

TrptFrame::TrptFrame() = default;

void TrptFrame::Assign(TPersistent* Source) {
  auto* F = dynamic_cast<TrptFrame*>(Source);
  if (!F) return;
  FColor = F->FColor;
  FStyle = F->FStyle;
  FWidth = F->FWidth;
  DropShadow = F->DropShadow;
  ShadowColor = F->ShadowColor;
  ShadowWidth = F->ShadowWidth;
  Typ = F->Typ;
  // Copied line by line, so a side that differs from its frame's general settings keeps that
  // difference.
  for (int I = 0; I < 4; ++I) FLines[I].Assign(&F->FLines[I]);
}

void TrptFrame::SetColor(TColor Value) {
  FColor = Value;
  for (auto& L : FLines) L.Color = Value;
}

void TrptFrame::SetStyle(TrptFrameStyle Value) {
  FStyle = Value;
  for (auto& L : FLines) L.Style = Value;
}

void TrptFrame::SetWidth(long double Value) {
  FWidth = Value;
  for (auto& L : FLines) L.Width = Value;
}

// ---- helpers

void DrawThickLine(TCanvas* Canvas, int32_t XA, int32_t YA, int32_t XB, int32_t YB, int32_t W) {
  if (W <= 0) W = 1;
  HDC Dc = Canvas->Handle();
  bool Horizontal = std::abs(YB - YA) < std::abs(XB - XA);
  // W = 3 gives offsets -1, 0, 1; W = 4 gives -2 to 1, with the extra line on the left or upper
  // side.
  for (int32_t K = -(W / 2); K <= W - 1 - W / 2; ++K) {
    if (Horizontal)
      Line(Dc, XA, YA + K, XB, YB + K);
    else
      Line(Dc, XA + K, YA, XB + K, YB);
  }
}

std::string ExpandBrackets(const std::string& Source, const std::function<std::string(const std::string&)>& Eval) {
  return ReplaceBracketed(Source, "[", "]", Eval);
}

// ---- view

TrptView::TrptView(TComponent* AOwner) : TrptReportComponent(AOwner) { ObjectStyle |= osWriteAllAttributes; }

TrptView::~TrptView() { SetDataSet(nullptr); }

void TrptView::Notification(TComponent* AComponent, TOperation Operation) {
  TrptReportComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) FDataSetLink.Removed(AComponent);
}

void TrptView::CalcDrawRect(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                            long double AOffsetY) {
  Canvas = ACanvas;
  ScaleX = AScaleX;
  ScaleY = AScaleY;
  OffsetX = AOffsetX;
  OffsetY = AOffsetY;
  long double L = AbsLeft(), T = AbsTop();
  X = R(AOffsetX + L * AScaleX);
  Y = R(AOffsetY + T * AScaleY);
  // The far edge is rounded from its absolute position rather than from a rounded width, so
  // touching views share a pixel edge. At scale 1.2 and offset 0, left 2 and width 2 give X = 2
  // and X1 = 5, where adding the rounded width would give 4.
  X1 = R(AOffsetX + (L + Width()) * AScaleX);
  Y1 = R(AOffsetY + (T + Height()) * AScaleY);
  // The shadow takes its room from inside the view's size: 100 pixels wide with a 4 pixel shadow
  // leaves a box 96 wide.
  if (FFrame.DropShadow) {
    X1 -= R(FFrame.ShadowWidth * AScaleX);
    Y1 -= R(FFrame.ShadowWidth * AScaleY);
  }
  DX = X1 - X;
  DY = Y1 - Y;
  FW = R(FFrame.Width() * AScaleX);
}

void TrptView::FillBackground() {
  if (!Canvas) return;
  Canvas->Brush()->SetStyle(BrushStyle);
  if (Color != clTransparent) {
    Canvas->Brush()->SetColor(Color);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(TRect(X, Y, X1, Y1));
  }
  // The hatch goes over the fill in the frame's colour. GDI counts hatch styles from 0 for
  // horizontal, hence the subtraction.
  if (BrushStyle >= TBrushStyle::bsHorizontal) {
    HDC Dc = Canvas->Handle();
    HBRUSH Hatch = CreateHatchBrush(int(BrushStyle) - 2, ColorToRGB(FFrame.Color()));
    HBRUSH Old = SelectObject(Dc, Hatch);
    // Rectangle leaves out its right and bottom edges, so one pixel is added to reach X1 and Y1.
    Rectangle(Dc, X, Y, X1 + 1, Y1 + 1);
    SelectObject(Dc, Old);
    DeleteObject(Hatch);
  }
}

void TrptView::PaintFrame() {
  if (!Canvas) return;
  TrptFrame* F = &FFrame;
  TPen* Pen = Canvas->Pen();
  if (F->DropShadow) {
    Pen->SetStyle(psSolid);
    Pen->SetWidth(1);
    Pen->SetColor(F->ShadowColor);
    int32_t Sx = R(F->ShadowWidth * ScaleX);
    // Shifting by half the width makes the strip begin right at the box edge: X1 = 96 and Sx = 4
    // centre it on 98, and DrawThickLine covers 96 to 99.
    DrawThickLine(Canvas, X1 + Sx / 2, Y + Sx, X1 + Sx / 2, Y1, Sx);
    int32_t Sy = R(F->ShadowWidth * ScaleY);
    DrawThickLine(Canvas, X + Sy, Y1 + Sy / 2, X1 + Sy, Y1 + Sy / 2, Sy);
  }
  // The shadow is already drawn at this point, so a view without visible sides still has one.
  if (F->Typ.Empty() || F->Color() == clTransparent || F->Width() == 0) return;
  Canvas->Brush()->SetStyle(bsSolid);
  if (F->Style() != fsSolid) {
    if (Color == clTransparent)
      Canvas->Brush()->SetStyle(bsClear);
    else
      Canvas->Brush()->SetColor(Color);
  }
  bool HasL = F->Typ.Contains(ftLeft), HasR = F->Typ.Contains(ftRight), HasT = F->Typ.Contains(ftTop),
       HasB = F->Typ.Contains(ftBottom);
  // Prepares the canvas pen for one side and returns its width, which the left and bottom sides
  // use for a one-pixel correction.
  auto SetPen = [&](TrptFrameLine* L) {
    Pen->SetColor(L->Color);
    if (L->Style == fsSolid || L->Style == fsDouble) {
      Pen->SetStyle(psSolid);
      Pen->SetWidth(R(L->Width * ScaleX));
    } else {
      if (L->Style != fsAltDot && L->Style != fsSquare) Pen->SetStyle(PenStyleOf(L->Style));
      // GDI's simple dashed pens work at width one, so PaintFrameSide builds thicker dashes from
      // parallel one-pixel lines.
      Pen->SetWidth(1);
    }
    return Pen->Width();
  };
  if (HasL) {
    // SetPen must run whatever E becomes, as the drawing below uses its pen. A two-pixel left line
    // in a non-solid frame starts one pixel higher.
    int32_t E = SetPen(F->LeftLine()) == 2 && F->Style() != fsSolid ? 1 : 0;
    PaintFrameSide(F->LeftLine(), X, Y - E, X, Y1, true, true, HasT, HasB);
  }
  if (HasR) {
    SetPen(F->RightLine());
    PaintFrameSide(F->RightLine(), X1, Y, X1, Y1, true, false, HasT, HasB);
  }
  if (HasT) {
    SetPen(F->TopLine());
    PaintFrameSide(F->TopLine(), X, Y, X1, Y, false, true, HasL, HasR);
  }
  if (HasB) {
    int32_t E = SetPen(F->BottomLine()) == 1 && F->Style() != fsSolid ? 1 : 0;
    PaintFrameSide(F->BottomLine(), X, Y1, X1 + E, Y1, false, false, HasL, HasR);
  }
}

void TrptView::PaintFrameSide(TrptFrameLine* L, int32_t XA, int32_t YA, int32_t XB, int32_t YB, bool Vertical,
                              bool LeftOrTop, bool HasStart, bool HasEnd) {
  int32_t W = R(L->Width * ScaleX);
  // Positions along the side and across it.
  int32_t A0 = Vertical ? YA : XA, A1 = Vertical ? YB : XB, Across = Vertical ? XA : YA;
  auto Stroke = [&](int32_t Off, int32_t From, int32_t To) {
    HDC Dc = Canvas->Handle();
    if (Vertical)
      Line(Dc, Across + Off, From, Across + Off, To);
    else
      Line(Dc, From, Across + Off, To, Across + Off);
  };
  TrptFrameStyle S = L->Style;
  if (S == fsSolid || S == fsDouble) {
    // An end that meets no neighbour is pulled in by half the width, because the square cap of a
    // solid line adds that much again. With W = 6 and A0 = 100 the line starts at 103 and its cap
    // reaches back to 100.
    if (!HasStart) A0 += W / 2;
    if (!HasEnd) A1 -= W / 2;
  }
  if (S == fsSolid) {
    LOGBRUSH B{BS_SOLID, ColorToRGB(L->Color), 0};
    HDC Dc = Canvas->Handle();
    // Square caps fill the corners where sides meet. If the pen cannot be made, the stroke falls
    // back on the one SetPen prepared.
    TSelectedPen P(Dc, ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, DWORD(std::max(W, 1)), &B, 0, nullptr));
    Stroke(0, A0, A1);
  } else if (S == fsDouble) {
    int32_t D = HasStart ? W : 0, F = HasEnd ? W : 0;
    TPen* Pen = Canvas->Pen();
    Pen->SetColor(L->Color);
    // The line at -W is the outer one for left and top, the inner one for right and bottom. Outer
    // lines grow by W at a corner and inner ones shrink, forming two nested rectangles: with W =
    // 2, a left side from 10 to 50 with both neighbours runs 8 to 52 outside and 12 to 48 inside.
    if (LeftOrTop) {
      Stroke(-W, A0 - D, A1 + F);
    } else {
      Stroke(-W, A0 + D, A1 - F);
    }
    // The gap between the two lines takes the fill colour; a transparent view leaves it unpainted.
    if (Color != clTransparent) {
      Pen->SetColor(Color);
      Stroke(0, A0, A1);
      Pen->SetColor(L->Color);
    }
    if (LeftOrTop)
      Stroke(W, A0 + D, A1 - F);
    else
      Stroke(W, A0 - D, A1 + F);
  } else if (S == fsDash || S == fsDot || S == fsDashDot || S == fsDashDotDot) {
    if (Vertical)
      DrawThickLine(Canvas, Across, A0, Across, A1, W);
    else
      DrawThickLine(Canvas, A0, Across, A1, Across, W);
  } else {
    TPen* Pen = Canvas->Pen();
    // A solid strip in the fill colour goes underneath, so that it shows between the dots. The
    // pen's colour and style are put back afterwards.
    if (Color != clTransparent) {
      TColor Saved = Pen->Color();
      TPenStyle SavedStyle = Pen->Style();
      Pen->SetStyle(psSolid);
      Pen->SetColor(Color);
      if (Vertical)
        DrawThickLine(Canvas, Across, A0, Across, A1, W);
      else
        DrawThickLine(Canvas, A0, Across, A1, Across, W);
      Pen->SetColor(Saved);
      Pen->SetStyle(SavedStyle);
    }
    DWORD Pattern[2];
    DWORD Caps;
    if (W <= 1) {
      Pattern[0] = 1, Pattern[1] = 1, Caps = PS_ENDCAP_FLAT;
    } else if (S == fsSquare) {
      Pattern[0] = DWORD(W), Pattern[1] = DWORD(W), Caps = PS_ENDCAP_FLAT;
    } else {
      // Zero-length dashes with round caps come out as round dots of diameter W. With W = 3 the
      // step is 6, leaving 3 clear pixels between dots.
      Pattern[0] = 0, Pattern[1] = DWORD(2 * W), Caps = PS_ENDCAP_ROUND;
    }
    LOGBRUSH B{BS_SOLID, ColorToRGB(L->Color), 0};
    HDC Dc = Canvas->Handle();
    TSelectedPen P(Dc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | Caps, DWORD(std::max(W, 1)), &B, 2, Pattern));
    // No fallback here: the canvas pen would draw a different pattern, so without the custom pen
    // the dots are left out.
    if (P.Valid()) Stroke(0, A0, A1);
  }
}

void TrptView::RenderTo(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                        long double AOffsetY) {
  CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  FillBackground();
  PaintFrame();
}

// ---- per-print cycle

void TrptView::SaveBeforePrint() {
  TrptReportComponent::SaveBeforePrint();
  FSavedTagStr = TagStr;
  FSavedURL = URL;
  // Done before the events and FetchData, whose expressions may refer to the object being printed.
  if (TrptReport* Rep = Report()) Rep->SetSelfVariable(this);
}

std::string TrptView::CalcText(const std::string& Expr) {
  TrptReport* Rep = Report();
  // Outside a report nothing can be evaluated, and a bracketed expression becomes empty text.
  return Rep ? VarToStr(Rep->Calc(Expr)) : std::string();
}

void TrptView::FetchData() {
  auto Eval = [this](const std::string& E) { return CalcText(E); };
  // The expression itself is overwritten, so the restore must come before the next record: "[Id]"
  // turned into "7" has no bracket left and would stay "7".
  if (TagStr.str().find('[') != std::string::npos) TagStr = ExpandBrackets(TagStr, Eval);
  if (URL.str().find('[') != std::string::npos) URL = ExpandBrackets(URL, Eval);
}

void TrptView::RestoreAfterPrint() {
  TrptReportComponent::RestoreAfterPrint();
  TagStr = FSavedTagStr;
  URL = FSavedURL;
}

// ---- prepared-page diff

std::string TrptView::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out = TrptReportComponent::DiffAgainstOriginal(T);
  auto* S = dynamic_cast<TrptView*>(T);
  // Against an original of another class, just the base class's differences can be given.
  if (!S) return Out;
  if (BrushStyle != S->BrushStyle) Out += XmlAttr("BrushStyle", IntText(int(BrushStyle)));
  if (Align != S->Align) Out += XmlAttr("Align", IntText(Align));
  if (Color != S->Color) Out += XmlAttr("Color", IntText(Color));
  TrptFrame *F = &FFrame, *SF = &S->FFrame;
  bool ColorW = F->Color() != SF->Color(), StyleW = F->Style() != SF->Style(),
       WidthW = FloatDiffers(F->Width(), SF->Width());
  if (ColorW) Out += XmlAttr("Frame.Color", IntText(F->Color()));
  if (F->DropShadow != SF->DropShadow) Out += XmlAttr("Frame.DropShadow", XmlBool(F->DropShadow));
  if (F->ShadowColor != SF->ShadowColor) Out += XmlAttr("Frame.ShadowColor", IntText(F->ShadowColor));
  if (FloatDiffers(F->ShadowWidth, SF->ShadowWidth)) Out += XmlAttr("Frame.ShadowWidth", XmlNum(F->ShadowWidth));
  if (StyleW) Out += XmlAttr("Frame.Style", IntText(F->Style()));
  if (F->Typ != SF->Typ) Out += XmlAttr("Frame.Typ", IntText(FrameTypBits(F->Typ)));
  if (WidthW) Out += XmlAttr("Frame.Width", XmlNum(F->Width()));
  // The names and both line arrays must keep the same order, as one index serves all three.
  const char* Names[4] = {"LeftLine", "TopLine", "RightLine", "BottomLine"};
  TrptFrameLine* Lines[4] = {F->LeftLine(), F->TopLine(), F->RightLine(), F->BottomLine()};
  TrptFrameLine* SLines[4] = {SF->LeftLine(), SF->TopLine(), SF->RightLine(), SF->BottomLine()};
  for (int I = 0; I < 4; ++I) {
    TrptFrameLine *L = Lines[I], *SL = SLines[I];
    std::string P = std::string("Frame.") + Names[I] + ".";
    // Setting the frame's colour sets its four lines too, so once Frame.Color is written a line is
    // compared with that new colour instead of its original. If the frame turns from black to red
    // but the top line stays black, the top line must be written although it never changed. Style
    // and width follow the same rule.
    if (ColorW ? L->Color != F->Color() : L->Color != SL->Color) Out += XmlAttr(P + "Color", IntText(L->Color));
    if (StyleW ? L->Style != F->Style() : L->Style != SL->Style) Out += XmlAttr(P + "Style", IntText(L->Style));
    if (WidthW ? FloatDiffers(L->Width, F->Width()) : FloatDiffers(L->Width, SL->Width))
      Out += XmlAttr(P + "Width", XmlNum(L->Width));
  }
  if (Cursor != S->Cursor) Out += XmlAttr("Cursor", IntText(Cursor));
  if (Printable != S->Printable) Out += XmlAttr("Printable", XmlBool(Printable));
  if (TagStr != S->TagStr) Out += XmlAttr("TagStr", XmlEscape(TagStr));
  if (URL != S->URL) Out += XmlAttr("URL", XmlEscape(URL));
  return Out;
}
