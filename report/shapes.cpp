/*
 * Draws the shape, line and picture objects of a report and writes their changed attributes as XML
 * text. Each RenderTo first calls CalcDrawRect, which turns the object's bounds, scale and offset
 * into the pixel fields (X, Y, X1, Y1, DX, DY, FW) that the drawing steps then read, so a change
 * of bounds needs a new call. Shapes and lines may change their own bounds or frame while drawing.
 * Pictures get their content from a linked file or a blob field in FetchData, and a change of the
 * picture runs a handler that refits the size and marks the picture for storing.
 */
#include "report/shapes.h"

#include <cmath>

#include "classlib/jpeg.h"
#include "classlib/system.h"
#include "png/png_picture.h"
#include "report/dataset.h"
#include "report/picture_utils.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/utils.h"
#include "report/xml_document.h"

namespace {


// Maps a frame style to the pen style that shapes and diagonal lines draw with.
TPenStyle OutlineStyle(TrptFrameStyle S) {
  switch (S) {
    case fsDash: return psDash;
    case fsDot: return psDot;
    case fsDashDot: return psDashDot;
    case fsDashDotDot: return psDashDotDot;
    case fsAltDot: return psInsideFrame;
    default: return psSolid;  // solid, double, and square (which has no pen style of its own)
  }
}

}  // namespace

// ---- shapes

TrptShapeView::TrptShapeView(TComponent* AOwner) : TrptView(AOwner) {
  // Clears one flag and keeps the rest that TrptView has set. The cast is needed because ~ works
  // on an int, and the result has to go back to eight bits.
  ObjectStyle &= uint8_t(~osWriteAllAttributes);
  NameStem = "Shape";
}

std::string TrptShapeView::GetTypeDescription() const { return ReportResources()->Lookup("obShape"); }

// Draws the shape once into the current pixel rectangle. RenderTo must have called CalcDrawRect
// before, and for a double outline it runs this pass twice with different bounds.
void TrptShapeView::ShapePass() {
  TrptFrame* F = Frame();
  TPen* Pen = Canvas->Pen();
  TBrush* Brush = Canvas->Brush();
  Pen->SetColor(F->Color());
  Pen->SetWidth(FW);
  // A transparent frame colour means no outline at all, whatever the frame style is.
  Pen->SetStyle(F->Color() == clTransparent ? psClear : OutlineStyle(F->Style()));
  Brush->SetStyle(bsSolid);
  SetBkMode(Canvas->Handle(), OPAQUE);
  auto Draw = [&] {
    switch (Shape) {
      // GDI leaves out the right and bottom edge of a rectangle, so 1 is added to make the outline
      // reach X1 and Y1.
      case skRectangle: Canvas->Rectangle(X, Y, X1 + 1, Y1 + 1); break;
      case skRoundRectangle: {
        // Curve counts in tens of pixels at scale 1, so 2 gives 20. Curve 0 takes a quarter of the
        // shorter side: a 100 by 60 box gets 15.
        int32_t C = Curve != 0 ? RoundPx(Curve * ScaleX * 10) : std::min(DX, DY) / 4;
        Canvas->RoundRect(X, Y, X1 + 1, Y1 + 1, C, C);
        break;
      }
      case skEllipse: Canvas->Ellipse(X, Y, X1 + 1, Y1 + 1); break;
      // The base lies on the bottom edge and the apex is at the middle of the top edge.
      case skTriangle: Canvas->Polygon({{X1, Y1}, {X, Y1}, {X + DX / 2, Y}, {X1, Y1}}); break;
      case skDiamond: Canvas->Polygon({{X + DX / 2, Y}, {X1, Y + DY / 2}, {X + DX / 2, Y1}, {X, Y + DY / 2}}); break;
      // Runs from the bottom left to the top right corner; skDiagonal2 runs from the top left to
      // the bottom right.
      case skDiagonal1: DrawThickLine(Canvas, X, Y1, X1, Y, FW); break;
      case skDiagonal2: DrawThickLine(Canvas, X, Y, X1, Y1, FW); break;
    }
  };
  if (BrushStyle == bsSolid) {
    if (Color == clTransparent)
      Brush->SetStyle(bsClear);
    else
      Brush->SetColor(Color);
    Draw();
  } else {
    // A pattern takes two draws: the shape filled with Color, then the pattern in the frame colour
    // over it. In the other order the solid fill would cover the pattern. A transparent Color
    // skips the first draw.
    if (Color != clTransparent) {
      Brush->SetColor(Color);
      Draw();
    }
    Brush->SetStyle(BrushStyle);
    Brush->SetColor(F->Color());
    Draw();
  }
}

// Any frame style but fsDouble takes a single pass. The double outline changes the object's style
// and bounds for a while and puts them back at the end.
void TrptShapeView::RenderTo(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                             long double AOffsetY) {
  TrptFrame* F = Frame();
  if (F->Style() != fsDouble) {
    CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
    ShapePass();
    return;
  }
  // A double outline: the shape, then the shape shrunk inside it.
  F->SetStyle(fsSolid);
  // The unshrunk bounds are kept for the restore below and as the base of the inner shape.
  long double L = Left(), T = Top(), W = Width(), H = Height(), Fw = F->Width();
  CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  ShapePass();
  // The usual inset is twice the frame width, which leaves a gap of one frame width: with width 1,
  // a 100 by 50 box at 0,0 gets an inner box at 2,2 of 96 by 46. Slanted sides need more to keep a
  // visible gap, so the triangle moves in by 4 widths at the top and sides but by 2 at its base.
  switch (Shape) {
    case skTriangle: SetBounds(L + 4 * Fw, T + 4 * Fw, W - 8 * Fw, H - 6 * Fw); break;
    case skDiamond: SetBounds(L + 3 * Fw, T + 3 * Fw, W - 6 * Fw, H - 6 * Fw); break;
    case skDiagonal1:
    // Shrinking the box would change the slope, so only the left position moves, by two frame
    // widths.
    case skDiagonal2: SetLeft(L + 2 * Fw); break;
    default: SetBounds(L + 2 * Fw, T + 2 * Fw, W - 4 * Fw, H - 4 * Fw); break;
  }
  // The pixel fields still describe the outer shape, so they are worked out again from the new
  // bounds.
  CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  ShapePass();
  // Both restores are needed: without them the object would stay shrunk and solid, and a second
  // drawing would come out different.
  F->SetStyle(fsDouble);
  SetBounds(L, T, W, H);
}

std::string TrptShapeView::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out = TrptView::DiffAgainstOriginal(T);
  // Shape is written only where it differs from T's. The cast gives null when T is not a shape,
  // and then nothing is added here.
  if (auto* S = dynamic_cast<TrptShapeView*>(T); S && S->Shape != Shape) Out += XmlAttr("Shape", IntToStr(Shape));
  return Out;
}

// ---- lines

TrptCustomLineView::TrptCustomLineView(TComponent* AOwner) : TrptStretcheable(AOwner) {
  ObjectStyle &= uint8_t(~osWriteAllAttributes);
  NameStem = "Line";
}

std::string TrptCustomLineView::GetTypeDescription() const { return ReportResources()->Lookup("obLine"); }

// 0 is a straight line, 1 a diagonal without arrows, 2 has an arrow at the end, 3 at the start and
// 4 at both. Any other value gives a plain diagonal. Only the low 16 bits count.
void TrptCustomLineView::DesigningFlags(int Flags) {
  uint16_t K = uint16_t(Flags);
  Diagonal = K != 0;
  ArrowEnd = K == 2 || K == 4;
  ArrowStart = K == 3 || K == 4;
}

// Fills Out with one barb, the tip and the other barb, in that order. Xt, Yt is the tip and Xo, Yo
// the other end of the line. The barbs stand at right angles to the line, B to each side of the
// point that lies L back from the tip.
void TrptCustomLineView::ArrowPoints(long double Xt, long double Yt, long double Xo, long double Yo,
                                     TPoint Out[3]) const {
  // Both sizes use the horizontal scale, so the arrow head keeps its proportions when the two
  // scales differ.
  long double B = ArrowWidth * ScaleX, L = ArrowLength * ScaleX;
  long double X0, Y0;
  TPoint Tip(RoundPx(Xt), RoundPx(Yt));
  // The slope formula divides by the horizontal distance, so lines within 8 pixels of vertical
  // take the simpler branch below.
  if (std::fabs(Xt - Xo) > 8) {
    long double K = (Yt - Yo) / (Xt - Xo);
    long double U = (Xt * Yo - Yt * Xo) / (Xt - Xo);
    // Puts the line y = K * x + U into the circle of radius L around the tip, giving A * x² + Bq *
    // x + C = 0. For a tip at 100,0, the other end at 0,0 and L = 10, this gives A = 1, Bq = -200,
    // C = 9900 and D = 20.
    long double A = K * K + 1, Bq = 2 * (K * (U - Yt) - Xt), C = Xt * Xt + Yt * Yt - L * L + U * U - 2 * U * Yt;
    // Rounding can push the discriminant slightly below zero, where the square root would give
    // NaN.
    long double D = std::sqrt(std::max<long double>(Bq * Bq - 4 * A * C, 0));
    X0 = (D - Bq) / (2 * A);
    // The circle cuts the line on both sides of the tip, and a root beyond both ends is the wrong
    // one. In the example 110 is dropped for 90, and with B = 5 the barbs become 90,-5 and 90,5.
    if ((Xt < X0 && Xo < X0) || (Xt > X0 && Xo > X0)) X0 = (-D - Bq) / (2 * A);
    Y0 = K * X0 + U;
    long double Theta = std::atan(K);
    Out[0] = TPoint(RoundPx(X0 + std::sin(Theta) * B), RoundPx(Y0 - std::cos(Theta) * B));
    Out[2] = TPoint(RoundPx(X0 - std::sin(Theta) * B), RoundPx(Y0 + std::cos(Theta) * B));
  } else {
    X0 = Xt;
    Y0 = Yt - L;
    // The base starts above the tip and moves below it when the line runs downwards: tip at 0,
    // other end at 50 and L = 10 turn -10 into 10.
    if ((Yt < Y0 && Yo < Y0) || (Yt > Y0 && Yo > Y0)) Y0 = Yt + L;
    Out[0] = TPoint(RoundPx(X0 - B), RoundPx(Y0));
    Out[2] = TPoint(RoundPx(X0 + B), RoundPx(Y0));
  }
  Out[1] = Tip;
}

// The first point is the tip and the second the far end. The pen's colour and solid style must
// already be set, as RenderTo does before its calls.
void TrptCustomLineView::DrawArrow(int32_t Xt, int32_t Yt, int32_t Xo, int32_t Yo) {
  TPoint P[3];
  ArrowPoints(Xt, Yt, Xo, Yo, P);
  if (ArrowSolid) {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Frame()->Color());
    // The tip is repeated as the last point to close the triangle.
    Canvas->Polygon({P[1], P[0], P[2], P[1]});
  } else {
    // An open arrow consists only of strokes, so it takes the scaled frame width.
    Canvas->Pen()->SetWidth(RoundPx(Frame()->Width() * ScaleX));
    Canvas->Polyline({P[0], P[1], P[2]});
  }
}

// A straight line is drawn as a single frame side, a diagonal as a thick line between two corners.
// Arrows are added last in either case.
void TrptCustomLineView::RenderTo(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                                  long double AOffsetY) {
  TrptFrame* F = Frame();
  if (!Diagonal) {
    // The smaller side is set to zero on the object itself, not just for the drawing: 100 by 3
    // becomes 100 by 0 with the top side as the line. Equal sides count as vertical.
    if (Width() <= Height()) {
      SetWidth(0);
      F->Typ = TrptFrameTypes{ftLeft};
    } else {
      SetHeight(0);
      F->Typ = TrptFrameTypes{ftTop};
    }
  }
  CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  if (!Diagonal) {
    PaintFrame();
  } else {
    // An invisible diagonal leaves here, so its arrows are not drawn either.
    if (F->Color() == clTransparent || F->Width() == 0) return;
    TBrush* Brush = ACanvas->Brush();
    Brush->SetStyle(bsSolid);
    if (Color == clTransparent)
      Brush->SetStyle(bsClear);
    else
      Brush->SetColor(Color);
    TPen* Pen = ACanvas->Pen();
    Pen->SetColor(F->Color());
    // GDI draws dashed and dotted styles of simple pens only at width 1, so the real width goes to
    // DrawThickLine as FW.
    Pen->SetWidth(1);
    Pen->SetStyle(OutlineStyle(F->Style()));
    DrawThickLine(ACanvas, X, Y, X1, Y1, FW);
  }
  ACanvas->Pen()->SetColor(F->Color());
  // Arrow heads get a solid outline even when the line itself is dashed.
  ACanvas->Pen()->SetStyle(psSolid);
  if (ArrowStart) DrawArrow(X, Y, X1, Y1);
  if (ArrowEnd) DrawArrow(X1, Y1, X, Y);
}

// ---- pictures

TrptPictureView::TrptPictureView(TComponent* AOwner) : TrptView(AOwner), FPicture(std::make_unique<TPicture>()) {
  ObjectStyle &= uint8_t(~osWriteAllAttributes);
  NameStem = "Picture";
  // From here on a change reported by the picture refits the object and marks it for storing.
  FPicture->OnChange = [this](TObject*) { PictureChangedHandler(); };
}

// The handler uses this object, so it is taken off before the picture is destroyed and could call
// it.
TrptPictureView::~TrptPictureView() { FPicture->OnChange = nullptr; }

std::string TrptPictureView::GetTypeDescription() const { return ReportResources()->Lookup("obPicture"); }

void TrptPictureView::PictureChangedHandler() {
  // Setting the flag to its own value looks idle, but it fits the size to the new graphic when
  // automatic size is on.
  SetAutoSize(FAutoSize);
  PictureChanged = true;
}

// Takes over the graphic's size, one unit for each pixel. Without a graphic, or with an empty one,
// the object keeps its size. The setters are named with their class, so an override of them does
// not run.
void TrptPictureView::SetAutoSize(bool Value) {
  FAutoSize = Value;
  TGraphic* G = FPicture->Graphic();
  if (Value && G && !G->Empty()) {
    TrptComponent::SetWidth(G->Width());
    TrptComponent::SetHeight(G->Height());
  }
}

// Paints the background, the picture and then the frame, so that the frame lies on top of the
// picture's edges.
void TrptPictureView::RenderTo(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                               long double AOffsetY) {
  CalcDrawRect(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  FillBackground();
  TGraphic* G = FPicture->Graphic();
  if (G && !G->Empty() && G->Width() > 0 && G->Height() > 0) {
    TRect Rc(X, Y, X1, Y1);
    bool ToPrinter = GetDeviceCaps(ACanvas->Handle(), TECHNOLOGY) == DT_RASPRINTER;
    if (Stretched) {
      if (KeepAspectRatio) {
        // The smaller factor makes the whole picture fit. A 100 by 100 picture in a 200 by 100 box
        // has Kx = 2 and Ky = 1, so it is drawn 100 wide, and Center then moves it right by 50.
        long double Kx = static_cast<long double>(DX) / G->Width(), Ky = static_cast<long double>(DY) / G->Height();
        if (Ky > Kx)
          Rc.Bottom = Rc.Top + RoundPx(G->Height() * Kx);
        else
          Rc.Right = Rc.Left + RoundPx(G->Width() * Ky);
        if (Center) {
          int32_t Mx = (DX + Rc.Left - Rc.Right) / 2, My = (DY + Rc.Top - Rc.Bottom) / 2;
          Rc = TRect(Rc.Left + Mx, Rc.Top + My, Rc.Right + Mx, Rc.Bottom + My);
        }
      }
      DrawGraphic(ACanvas, Rc, G, ToPrinter, HightQuality, Transparent, TransparentColor);
    } else {
      HDC Dc = ACanvas->Handle();
      // An unstretched picture may be larger than its box, so drawing is clipped to the box.
      // GetClipRgn needs an existing region to copy into, hence the empty one made here.
      HRGN Saved = CreateRectRgn(0, 0, 0, 0);
      bool HadClip = GetClipRgn(Dc, Saved) == 1;
      IntersectClipRect(Dc, X, Y, X1, Y1);
      if (Center) {
        // A picture larger than the box gives negative offsets, so the clipping cuts it equally on
        // opposite sides.
        int32_t Mx = (DX - RoundPx(AScaleX * G->Width())) / 2, My = (DY - RoundPx(AScaleY * G->Height())) / 2;
        Rc.Left += Mx;
        Rc.Top += My;
      }
      Rc.Right = Rc.Left + RoundPx(AScaleX * G->Width());
      Rc.Bottom = Rc.Top + RoundPx(AScaleY * G->Height());
      DrawGraphic(ACanvas, Rc, G, ToPrinter, HightQuality, Transparent, TransparentColor);
      // Puts back the earlier clipping, or removes it if there was none; otherwise the frame and
      // later objects would be cut to this box. GDI copies the region, so Saved can be deleted
      // afterwards.
      SelectClipRgn(ACanvas->Handle(), HadClip ? Saved : nullptr);
      DeleteObject(Saved);
    }
  }
  PaintFrame();
}

// A file link takes precedence over the data field. With neither a link nor a blob field the
// present picture stays.
void TrptPictureView::FetchData() {
  TrptView::FetchData();
  if (!FileLink.empty()) {
    std::string Name = ExpandBrackets(FileLink, [this](const std::string& E) { return CalcText(E); });
    // The brackets are expanded for each call, so the name can change with the data. A missing
    // file clears the picture instead of leaving the previous one.
    if (FileExists(Name))
      FPicture->LoadFromFile(Name);
    else
      FPicture->SetGraphic(nullptr);
  } else if (IsDataBound() && DataSet()->IsBlobField(DataField)) {
    // A blob field hands its bytes over as text (the data sets copy blobs into string lists).
    TStringList Bytes;
    DataSet()->AssignBlobTo(DataField, &Bytes);
    // An empty blob still goes to the loader as an empty stream, which clears the picture, so a
    // record without one does not show the picture of the record before.
    std::string Data = Bytes.Count() ? Bytes.Strings(0) : std::string();
    TMemoryStream M;
    if (!Data.empty()) M.WriteBuffer(Data.data(), int32_t(Data.size()));
    LoadPictureFromStream(M, true);
  }
}

// Recognises the format from the first bytes and loads the matching graphic class. It returns 0 on
// success; a refusal clears the picture, leaves the reason in FLoadError and returns an error
// code.
int32_t TrptPictureView::LoadPictureFromStream(TStream& Stream, bool FromStart) {
  FLoadError.clear();
  int64_t S = FromStart ? 0 : Stream.Position();
  Stream.SetPosition(S);
  int64_t Size = Stream.Size();
  auto Refuse = [&](const std::string& Why) {
    FPicture->SetGraphic(nullptr);
    FLoadError = Why;
    return E_INVALIDARG_RESULT;
  };
  if (Size - S <= 0) return Refuse("The picture data is empty");
  // A database graphic header (1, 0x0100, length of the rest) is skipped.
  if (Size - S >= 8) {
    uint8_t H[8];
    Stream.ReadBuffer(H, 8);
    uint32_t N = uint32_t(H[4]) | uint32_t(H[5]) << 8 | uint32_t(H[6]) << 16 | uint32_t(H[7]) << 24;
    // The length must fit the whole stream: 1008 bytes need N = 1000. Other data that merely
    // starts with the same four bytes is rewound and read as a picture.
    bool Header = H[0] == 1 && H[1] == 0 && H[2] == 0 && H[3] == 1 && int64_t(N) + 8 == Size;
    if (!Header) Stream.SetPosition(S);
  }
  int64_t P = Stream.Position();
  int64_t Left = Size - P;
  // The zeros let the tests below read any offset even when fewer than 100 bytes are left.
  uint8_t B[100] = {};
  Stream.ReadBuffer(B, int32_t(std::min<int64_t>(Left, 100)));
  // The graphic classes read their own signature, so the stream goes back to the start of the
  // picture.
  Stream.SetPosition(P);
  // Both helpers read the low byte first: D7 CD C6 9A gives 0x9AC6CDD7.
  auto U16 = [&](int O) { return uint32_t(B[O]) | uint32_t(B[O + 1]) << 8; };
  auto U32 = [&](int O) { return U16(O) | U16(O + 2) << 16; };
  std::unique_ptr<TGraphic> G;
  static const uint8_t PngSig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // The order matters: the icon test looks at only two bytes and would accept data of other
  // formats, so it comes last.
  if (Left >= 14 && B[0] == 'B' && B[1] == 'M')
    G = std::make_unique<TBitmap>();
  else if (Left >= 2 && B[0] == 0xFF && B[1] == 0xD8)
    G = std::make_unique<TJPEGImage>();
  else if (Left >= 8 && std::equal(PngSig, PngSig + 8, B))
    G = std::make_unique<TPngPicture>();
  else if ((Left >= 22 && U32(0) == 0x9AC6CDD7) || (Left >= 100 && U32(40) == 0x464D4520))
    G = std::make_unique<TMetafile>();
  else if (Left >= 6 && (U16(2) == 0 || U16(2) == 1))
    G = std::make_unique<TIcon>();
  if (!G) return Refuse("Unknown picture format");
  // Errors of the class library turn into a refusal here; other exception types pass on to the
  // caller.
  try {
    G->LoadFromStream(Stream);
  } catch (const Exception& E) {
    return Refuse(E.Message());
  }
  FPicture->SetGraphic(G.get());
  // For a PNG the handler is called directly as well. Running it twice gives the same size and the
  // same flag.
  if (dynamic_cast<TPngPicture*>(FPicture->Graphic())) PictureChangedHandler();
  return 0;
}

// The store handler runs before the text is built, so an ImageIndex it sets is the one written
// below. Clearing the flag keeps an unchanged picture from being stored again at the next call.
std::string TrptPictureView::DiffAgainstOriginal(TrptComponent* T) {
  if (PictureChanged) {
    if (OnStorePicture) OnStorePicture(this);
    PictureChanged = false;
  }
  std::string Out = " " + TrptView::DiffAgainstOriginal(T);
  // Written without a comparison with T; the two attributes after it appear only when they differ
  // from false and white.
  Out += XmlAttr("ImageIndex", IntToStr(ImageIndex));
  if (Transparent) Out += XmlAttr("Transparent", "1");
  if (TransparentColor != clWhite) Out += XmlAttr("TransparentColor", IntToStr(TransparentColor));
  return Out;
}
