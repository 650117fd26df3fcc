#pragma once
// TPngPicture: the PNG picture as a graphic of the class library. It loads and saves PNG streams and
// files, takes its pixels from bitmaps, gives them to bitmaps, and draws itself plainly, with a key
// colour or blended with its alpha. The codec itself is TPngImage (png_image.h).
#include <memory>
#include <vector>

#include "classlib/graphics.h"
#include "png/png_image.h"

class TPngPicture : public TGraphic {
public:
  TPngPicture();
  ~TPngPicture() override;

  // Null empties the picture; a TPngPicture is copied; a TBitmap gives its pixels (palette bitmaps
  // become palette images, others RGB) and, when it is transparent, its transparent colour.
  void Assign(TPersistent* Source) override;
  void Draw(TCanvas& ACanvas, const TRect& R) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  int Width() const override { return int(FImage.Width()); }
  int Height() const override { return int(FImage.Height()); }
  void SetWidth(int Value) override { FImage.SetWidth(Value); Changed(); }
  void SetHeight(int Value) override { FImage.SetHeight(Value); Changed(); }
  bool Empty() const override { return FImage.Empty(); }
  // Raises EPNGHeaderNotPresent on a picture without a header.
  bool Transparent() const override { return FImage.Transparent(); }
  std::unique_ptr<TGraphic> NewSame() const override { return std::make_unique<TPngPicture>(); }

  TColor ReadPixel(int X, int Y) const { return TColor(FImage.ReadPixel(X, Y)); }
  void WritePixel(int X, int Y, TColor Colour);

  // The palette of a palette picture, made from its colour table when first asked for after a
  // change and owned by the picture; null for pictures without one. Raises EPNGHeaderNotPresent
  // on a picture without a header.
  HPALETTE Palette() override;
  // Takes the colours of Value into the colour table of a palette picture (the caller keeps
  // Value); other pictures keep theirs. Raises EPNGHeaderNotPresent without a header.
  void SetPalette(HPALETTE Value) override;

  // The picture for the clipboard: drawn on a new bitmap, handed out as CF_BITMAP with that
  // bitmap's palette (null for pictures of more than 256 colours); both objects are new and go to
  // the clipboard (SetClipboardData) or back to DeleteObject. An empty picture raises
  // EPNGHeaderNotPresent.
  void SaveToClipboardFormat(UINT& Format, HANDLE& Data, HPALETTE& APalette);
  // Replaces the picture with a clipboard bitmap (CF_BITMAP; the handle stays the clipboard's).
  // Other formats and a null bitmap raise EInvalidGraphic and leave the picture as it was.
  void LoadFromClipboardFormat(UINT Format, HANDLE Data, HPALETTE APalette);

  // A canvas over the picture: what is drawn on it lands in the picture's pixels (palette and grey
  // pictures take the nearest colour they have); it follows the picture through loads, copies and
  // resizing. Without a header it has no pixels. The canvas stays the picture's.
  TCanvas& ImageCanvas();
  TPNGTransparencyKind TransparencyKind() const { return FImage.TransparencyKind(); }
  TColor KeyColour() const { return TColor(FImage.KeyColour()); }
  // The bitmap format AssignTo gives a bitmap for this picture.
  TPixelFormat BitmapPixelFormatFor() const;

  // The codec's picture: chunks, settings (RowFilterSet, DeflateLevel, IdatDataLimit, InterlaceMode),
  // gamma tables and pixels.
  TPngImage& Image() { return FImage; }
  const TPngImage& Image() const { return FImage; }

protected:
  void AssignTo(TPersistent* Dest) override;
  void Changed() override;

private:
  void CopyFromBitmap(TBitmap& Bitmap);
  // The canvas' bitmap refilled from the picture, and the canvas' changed pixels written back.
  void RefillImageCanvas();
  void TakeImageCanvasPixels();
  void FreePalette();
  TPngImage FImage;
  HPALETTE FPalette = nullptr;
  std::unique_ptr<TBitmap> FCanvasBitmap;
  // The canvas' pixels (0x00BBGGRR) as last filled or taken, to find what a drawing changed.
  std::vector<uint32_t> FCanvasPixels;
  bool FRefilling = false;
};

// Registers the "png" file format ("Portable Network Graphics") with TPicture. Runs when the program
// starts (any program that uses TPngPicture); calling it again does nothing.
void RegisterPngPicture();
