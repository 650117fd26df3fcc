#include "report/picture_utils.h"

#include <memory>
#include <vector>

#include "classlib/imglist.h"
#include "platform/gdi/gdi.h"

namespace {
// The bitmap's pixels as a 32-bit DIB: a 32-bit bitmap's own rows (bottom-up, no copy: a page-sized
// picture is not held twice while it prints), a copy made top-down otherwise.
const void* DibBits(TBitmap* Bitmap, BITMAPINFO& Info, std::vector<uint32_t>& Copy) {
  Info = TopDownInfo32(Bitmap->Width(), Bitmap->Height());
  if (Bitmap->PixelFormat() == pf32bit) {
    Info.bmiHeader.biHeight = Bitmap->Height();
    return Bitmap->ScanLine(Bitmap->Height() - 1);
  }
  Copy.assign(size_t(Bitmap->Width()) * size_t(Bitmap->Height()), 0);
  GetDIBits(Bitmap->Canvas()->Handle(), Bitmap->Handle(), 0, UINT(Bitmap->Height()), Copy.data(), &Info,
            DIB_RGB_COLORS);
  return Copy.data();
}

// Restores a DC's stretch mode when it goes out of scope.
struct TStretchMode {
  HDC Dc;
  int Saved;
  TStretchMode(HDC D, int Mode) : Dc(D), Saved(SetStretchBltMode(D, Mode)) {}
  ~TStretchMode() { SetStretchBltMode(Dc, Saved); }
};
}  // namespace

void AddBitmapStrip(TBitmap* Source, int CellWidth, int CellHeight, TCustomImageList* List,
                    TCustomImageList* SecondList) {
  if (!Source || CellWidth <= 0 || CellHeight <= 0) return;
  TBitmap Work(CellWidth, CellHeight, pf24bit);
  const TRect Cell(0, 0, CellWidth, CellHeight);
  auto AddCell = [&](int X, int Y, TCustomImageList* To) {
    Work.Canvas()->CopyRect(Cell, Source->Canvas(), TRect(X, Y, X + CellWidth, Y + CellHeight));
    To->AddMasked(&Work, clDefault);
  };
  int X = 0, Y = 0;
  while (Y < Source->Height()) {
    AddCell(X, Y, List);
    if (SecondList) {
      X += CellWidth;
      AddCell(X, Y, SecondList);
    }
    X += CellWidth;
    if (X >= Source->Width()) {
      X = 0;
      Y += CellHeight;
    }
  }
}

void DrawBitmapMasked(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap) {
  if (!Bitmap) return;
  TImageList List(nullptr);
  List.SetWidth(Bitmap->Width());
  List.SetHeight(Bitmap->Height());
  List.AddMasked(Bitmap, clDefault);
  List.Draw(Canvas, X, Y, 0, true);
}

void StretchBitmapDib(HDC Dc, const TRect& Rect, TBitmap* Bitmap) {
  BITMAPINFO Info;
  std::vector<uint32_t> Copy;
  const void* Bits = DibBits(Bitmap, Info, Copy);
  TStretchMode Mode(Dc, HALFTONE);
  StretchDIBits(Dc, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), 0, 0, Bitmap->Width(), Bitmap->Height(),
                Bits, &Info, DIB_RGB_COLORS, SRCCOPY);
}

// The bitmap's own canvas is the memory context it is selected into: a bitmap can be selected
// into one context at a time.
void StretchBitmapDdb(HDC Dc, const TRect& Rect, TBitmap* Bitmap) {
  TStretchMode Mode(Dc, HALFTONE);
  StretchBlt(Dc, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Bitmap->Canvas()->Handle(), 0, 0, Bitmap->Width(),
             Bitmap->Height(), SRCCOPY);
}

void PaintMaskedArea(HDC Dc, const TRect& Rect, HDC SourceDc, int SourceWidth, int SourceHeight, TColor MaskColor) {
  int W = Rect.Width(), H = Rect.Height();
  if (W <= 0 || H <= 0) return;
  HDC MaskDc = CreateCompatibleDC(Dc);
  HBITMAP Mask = CreateBitmap(W, H, 1, 1, nullptr);
  HBITMAP OldMask = SelectObject(MaskDc, Mask);
  // Colour to monochrome: pixels of the source's background colour become white, others black.
  COLORREF OldSourceBk = SetBkColor(SourceDc, ColorToRGB(MaskColor));
  StretchBlt(MaskDc, 0, 0, W, H, SourceDc, 0, 0, SourceWidth, SourceHeight, SRCCOPY);
  SetBkColor(SourceDc, OldSourceBk);
  // Monochrome to colour: black takes the text colour, white the background colour.
  COLORREF OldText = SetTextColor(Dc, RGB(0, 0, 0));
  COLORREF OldBk = SetBkColor(Dc, RGB(255, 255, 255));
  BitBlt(Dc, Rect.Left, Rect.Top, W, H, MaskDc, 0, 0, SRCAND);
  SetTextColor(Dc, OldText);
  SetBkColor(Dc, OldBk);
  SelectObject(MaskDc, OldMask);
  DeleteObject(ToObj(Mask));
  DeleteDC(MaskDc);
}

void DrawTransparentBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor MaskColor, bool UseDib) {
  HDC Dc = Canvas->Handle();
  int Mode = Bitmap->PixelFormat() == pf1bit ? BLACKONWHITE : HALFTONE;
  BITMAPINFO Info;
  std::vector<uint32_t> Copy;
  const void* Bits = UseDib ? DibBits(Bitmap, Info, Copy) : nullptr;
  TStretchMode Stretch(Dc, Mode);
  HDC Memory = Bitmap->Canvas()->Handle();
  auto XorPass = [&] {
    if (UseDib)
      StretchDIBits(Dc, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), 0, 0, Bitmap->Width(), Bitmap->Height(),
                    Bits, &Info, DIB_RGB_COLORS, SRCINVERT);
    else
      StretchBlt(Dc, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Memory, 0, 0, Bitmap->Width(),
                 Bitmap->Height(), SRCINVERT);
  };
  // canvas ^ bitmap, then black where the bitmap is not see-through, then ^ bitmap again: the
  // bitmap where it shows, the canvas unchanged elsewhere.
  XorPass();
  PaintMaskedArea(Dc, Rect, Memory, Bitmap->Width(), Bitmap->Height(), MaskColor);
  XorPass();
}

void DrawGraphic(TCanvas* Canvas, const TRect& Rect, TGraphic* Graphic, bool ToPrinter, bool HighQuality,
                 bool Transparent, TColor TransparentColor) {
  if (!Graphic || Graphic->Empty()) return;
  Canvas->Brush()->SetColor(clWhite);
  auto* AsBitmap = dynamic_cast<TBitmap*>(Graphic);
  bool IsMetafile = dynamic_cast<TMetafile*>(Graphic) != nullptr;
  if (IsMetafile || (!ToPrinter && !HighQuality && (!Transparent || AsBitmap))) {
    Graphic->SetTransparent(Transparent);
    if (AsBitmap && Transparent) DrawTransparentBitmap(Canvas, Rect, AsBitmap, TransparentColor, false);
    else Canvas->StretchDraw(Rect, Graphic);
    return;
  }
  TBitmap Work(Graphic->Width(), Graphic->Height(), ToPrinter ? pf32bit : pf24bit);
  Work.Canvas()->Draw(0, 0, Graphic);
  if (Transparent) DrawTransparentBitmap(Canvas, Rect, &Work, TransparentColor, ToPrinter);
  else if (ToPrinter) StretchBitmapDib(Canvas->Handle(), Rect, &Work);
  else StretchBitmapDdb(Canvas->Handle(), Rect, &Work);
}
