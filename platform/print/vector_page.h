#pragma once
// A printer page kept as vectors: the drawing layer hands it lines, shapes, fills, images and
// text in device coordinates, and it records them as cairo drawing steps, to be played into
// the PDF surface at the end of the page. An operation that reads the page's own pixels gets
// the part of the page it touches in pixels (everything so far played into them), which goes
// back onto the page as an image. Once such parts would cost more than a few pages of pixels,
// the page keeps its own pixels, at most kOwnPixels of them (a coarser grain than the device's
// on a large page): everything so far played into them, each later step drawn there at once
// and each part lent from them. An operation that reads the page anywhere (a blend, the page
// as a source) makes it a bitmap whole at the device's resolution, and the layer draws there.
#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"

class TVectorPage : public gdi::VectorSink {
public:
  TVectorPage(int Width, int Height) : FWidth(Width), FHeight(Height) {}
  ~TVectorPage() override;

  bool Stroke(gdi::DC* dc, const std::vector<POINT>& pts, bool closed) override;
  bool Shape(gdi::DC* dc, const std::vector<std::vector<POINT>>& polys, int fillMode) override;
  bool RoundBox(gdi::DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch) override;
  bool FillBox(gdi::DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const gdi::Brush* br, int rop) override;
  bool Image(gdi::DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const uint32_t* px, int w, int h,
             bool alpha) override;
  bool Text(gdi::DC* dc, const gdi::TextRunOut& run) override;
  bool Pixel(gdi::DC* dc, int64_t x, int64_t y, COLORREF color) override;
  void Rasterize(gdi::DC* dc) override;
  int PartGrain(int64_t pixels) override;
  void PaintPart(int64_t x0, int64_t y0, int w, int h, uint32_t* px) override;
  // The most pixels a page keeps of its own (64 MB); an A4 sheet at 600 dots per inch keeps
  // them at 300.
  static constexpr int64_t kOwnPixels = int64_t(16) << 20;

  // Plays the page into cr, whose user space is the page in device pixels.
  void Render(cairo_t* cr) const;
  // The bitmap the page became, if it did (the DC selects it).
  HBITMAP Bitmap() const { return FBitmap; }
  // Detaches the bitmap from the DC before the page goes.
  void Release(gdi::DC* dc);

private:
  using Step = std::function<void(cairo_t*)>;
  using ClipBoxes = std::vector<pixman_box32_t>;
  // A drawing step and the page's clip it is drawn through, shared by the steps drawn while the
  // clip stays the same: a clip of many boxes is kept once, not once per step.
  struct TStep {
    std::shared_ptr<const ClipBoxes> Clip;
    Step Draw;
  };
  // A pixel set on the page: place and 0x00RRGGBB.
  struct TPixel {
    int32_t X, Y;
    uint32_t Rgb;
  };
  // The page's clip for a step drawn now, kept once while it stays the same.
  void TakeClip(gdi::DC* dc);
  static void DrawPixels(cairo_t* cr, std::vector<TPixel> v);
  void Add(gdi::DC* dc, Step s);
  // Plays the page's own pixels, if it keeps them, and the steps, setting each clip once for
  // the steps that share it.
  void Play(cairo_t* cr) const;
  // From now on the page keeps its own pixels (FOwn), everything so far played into them.
  void KeepPixels();
  int FWidth, FHeight;
  std::vector<TStep> FSteps;
  uint64_t FClipSerial = 0;
  std::shared_ptr<const ClipBoxes> FClip;
  // The pixels of the last step while it is one of pixels: pixels set one after another under
  // one clip are one step (a metafile of many pixels would be as many steps, or parts).
  std::shared_ptr<std::vector<TPixel>> FPixels;
  HBITMAP FBitmap = nullptr;
  uint32_t* FBits = nullptr;
  std::map<std::string, cairo_font_face_t*> FFaces;  // by font file, index and emboldening
  int64_t FPartPixels = 0;                           // pixels painted for operations that needed them
  int FParts = 0;
  cairo_surface_t* FOwn = nullptr;  // the page's own pixels, each FGrain device pixels on a side
  int FGrain = 1;
};
