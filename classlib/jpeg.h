#pragma once
// TJPEGImage: JPEG pictures over libjpeg-turbo, decoded into a bitmap for drawing.
#include <memory>
#include <vector>

#include "classlib/graphics.h"

enum class TJPEGPixelFormat { jf24Bit, jf8Bit };
enum class TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };

class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;
  void Assign(TPersistent* Source) override;

  void Draw(TCanvas& ACanvas, const TRect& R) override;
  // Raises EInvalidGraphic with the decoder's reason for data that is not a readable JPEG.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override;
  void SetHeight(int) override;
  bool Empty() const override;
  std::unique_ptr<TGraphic> NewSame() const override { return std::make_unique<TJPEGImage>(); }

  // 1..100; used when the picture is compressed again.
  int CompressionQuality = 90;
  bool Grayscale = false;
  bool ProgressiveEncoding = false;
  bool Smoothing = true;
  TJPEGPerformance Performance = TJPEGPerformance::jpBestQuality;
  TJPEGScale Scale = TJPEGScale::jsFullSize;
  TJPEGPixelFormat PixelFormat = TJPEGPixelFormat::jf24Bit;

  void Compress();      // encodes the bitmap into JPEG data
  void DIBNeeded();     // decodes the JPEG data into the bitmap
  void JPEGNeeded();    // makes sure JPEG data exists
  TBitmap* Bitmap();    // the decoded picture

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  std::vector<uint8_t> FData;          // JPEG stream
  std::unique_ptr<TBitmap> FBitmap;    // decoded pixels, 24-bit
  int FWidth = 0, FHeight = 0;
};
