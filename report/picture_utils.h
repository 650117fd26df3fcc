#pragma once
// Picture helpers of the report engine: cutting a bitmap strip into image lists, drawing a
// bitmap with its see-through colour, and drawing a graphic into a rectangle for the screen or
// a printer (through a work bitmap when the device needs one).
#include "classlib/graphics.h"

class TCustomImageList;

// Cells of CellWidth x CellHeight, row by row, each added masked by its bottom-left colour. With
// SecondList every other cell goes there (normal and disabled images side by side).
void AddBitmapStrip(TBitmap* Source, int CellWidth, int CellHeight, TCustomImageList* List,
                    TCustomImageList* SecondList);
// Draws Bitmap at (X, Y) with its automatic see-through colour; nothing for null.
void DrawBitmapMasked(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap);
// Stretches Graphic into Rect: directly on the screen, through a 32-bit (printer) or 24-bit
// work bitmap otherwise; with Transparent, pixels of TransparentColor leave the canvas as it was.
void DrawGraphic(TCanvas* Canvas, const TRect& Rect, TGraphic* Graphic, bool ToPrinter, bool HighQuality,
                 bool Transparent, TColor TransparentColor);
// The building blocks of DrawGraphic.
void StretchBitmapDib(HDC Dc, const TRect& Rect, TBitmap* Bitmap);
void StretchBitmapDdb(HDC Dc, const TRect& Rect, TBitmap* Bitmap);
// Blackens every pixel of Rect whose source pixel is not MaskColor.
void PaintMaskedArea(HDC Dc, const TRect& Rect, HDC SourceDc, int SourceWidth, int SourceHeight, TColor MaskColor);
void DrawTransparentBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, TColor MaskColor, bool UseDib);
