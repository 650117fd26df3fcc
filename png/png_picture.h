#pragma once
// TPngPicture: the PNG picture as a graphic of the class library. It loads and saves PNG streams and
// files, takes its pixels from bitmaps, gives them to bitmaps, and draws itself plainly, with a key
// colour or blended with its alpha. The codec itself is TPngImage (png_image.h).
#include <memory>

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
  void WritePixel(int X, int Y, TColor Colour) { FImage.WritePixel(X, Y, ColorToRGB(Colour)); }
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

private:
  void CopyFromBitmap(TBitmap& Bitmap);
  TPngImage FImage;
};

// Registers the "png" file format ("Portable Network Graphics") with TPicture. Runs when the program
// starts (any program that uses TPngPicture); calling it again does nothing.
void RegisterPngPicture();
