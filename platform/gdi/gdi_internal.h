#pragma once
// Internal representation of the drawing layer: the handle table, the objects behind handles,
// the device-context state and the pixel surface. Not for use outside platform/gdi and
// platform/print.
#include <pixman.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/zeroed_pixels.h"

namespace gdi {

// Hatch patterns of HS_HORIZONTAL .. HS_DIAGCROSS, 8 x 8, one byte per row, bit 7 = leftmost
// pixel; the rasteriser, blits and the PDF page all draw hatched brushes from this one table.
extern const uint8_t kHatchBits[6][8];

void Fail(DWORD Code);  // sets the last error
constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kNotEnoughMemory = 8;

enum class Kind : uint8_t { Free, DC, Bitmap, Pen, Brush, Font, Region, Palette, Metafile };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  uintptr_t handle = 0;
};

// Registers an object; the table owns it until Unregister.
uintptr_t Register(Object* Obj);
Object* Lookup(const void* Handle);
void Unregister(uintptr_t Handle);

template <class T>
T* As(const void* Handle, Kind K) {
  Object* o = Lookup(Handle);
  if (!o || o->kind != K) return nullptr;
  return static_cast<T*>(o);
}

// Pixel value in memory order of a 32-bit DIB: 0xAARRGGBB as a little-endian word.
inline uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorRef(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }

// A rectangle of pixels: rows top-down from Row0 with a signed pitch.
struct Surface {
  uint8_t* Row0 = nullptr;
  ptrdiff_t Pitch = 0;
  int Width = 0;
  int Height = 0;
  int Bpp = 32;
  const RGBQUAD* Palette = nullptr;
  int PaletteCount = 0;
  uint8_t* Row(int y) const { return Row0 + Pitch * y; }
  uint32_t Get(int x, int y) const;          // 0x00RRGGBB
  void Put(int x, int y, uint32_t rgb) const;  // writes the nearest representable colour
  int NearestIndex(uint32_t rgb) const;
  // The last colour NearestIndex searched the palette for and what it found: a fill writes one
  // colour into every pixel. A surface is made again whenever its palette changes.
  mutable uint32_t NearestRgb = 0xFFFFFFFFu;  // none yet (colours are 0x00RRGGBB)
  mutable int NearestFound = 0;
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int Width = 0, Height = 0, Bpp = 32, Stride = 0;
  bool BottomUp = false;  // memory order of a DIB section
  bool IsDib = false;
  ZeroedPixels Storage;
  std::vector<RGBQUAD> Palette;
  SIZE Dimension;
  HDC SelectedIn = nullptr;
  Surface MakeSurface() const;
  uint8_t* Bits() { return Storage.data(); }
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  UINT Style = PS_SOLID;  // the whole style word
  int Width = 0;
  COLORREF Color = 0;
  bool Geometric = false;
  bool Ext = false;
  std::vector<DWORD> UserStyle;
  bool DcPen = false;  // the stock DC pen: colour comes from the DC
  UINT Kind() const { return Style & PS_STYLE_MASK; }
  UINT Cap() const { return Style & PS_ENDCAP_MASK; }
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT Style = BS_SOLID;
  COLORREF Color = 0;
  int Hatch = 0;
  // Pattern brushes keep their own copy of the pixels (0x00RRGGBB); a monochrome pattern keeps
  // 0/1 per pixel and takes its colours from the DC at drawing time.
  int PatW = 0, PatH = 0;
  bool PatMono = false;
  std::vector<uint32_t> Pattern;
  bool DcBrush = false;
  int SysColorIndex = -1;
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> Entries;
};

struct FontFace;  // text.cpp
struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTA Log;
};

// A region; pixman keeps it as y-x banded rectangles.
struct Rgn {
  pixman_region32_t R;
  Rgn() { pixman_region32_init(&R); }
  explicit Rgn(const RECT& r);
  Rgn(const Rgn& o) { pixman_region32_init(&R); pixman_region32_copy(&R, const_cast<pixman_region32_t*>(&o.R)); }
  Rgn& operator=(const Rgn& o) {
    if (this != &o) pixman_region32_copy(&R, const_cast<pixman_region32_t*>(&o.R));
    return *this;
  }
  ~Rgn() { pixman_region32_fini(&R); }
  void SetRect(const RECT& r);
  void Translate(int dx, int dy) { pixman_region32_translate(&R, dx, dy); }
  void Intersect(const Rgn& o) { pixman_region32_intersect(&R, &R, const_cast<pixman_region32_t*>(&o.R)); }
  void Union(const Rgn& o) { pixman_region32_union(&R, &R, const_cast<pixman_region32_t*>(&o.R)); }
  void Subtract(const Rgn& o) { pixman_region32_subtract(&R, &R, const_cast<pixman_region32_t*>(&o.R)); }
  void Xor(const Rgn& o);
  bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&R)); }
  RECT Box() const;
  int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  // Builds from row spans (y, x0, x1) in any order.
  void FromBoxes(const std::vector<pixman_box32_t>& boxes);
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  Rgn R;
};

// A metafile: either recorded here (its picture and its text records, each a complete record)
// or read from a file (the file's bytes, checked, played record by record).
struct Metafile : Object {
  Metafile() : Object(Kind::Metafile) {}
  HBITMAP Picture = nullptr;  // 32-bit; alpha 0xFF marks pixels nothing was drawn on
  int Width = 0, Height = 0;  // pixels of the picture (at 96 per inch for a file)
  RECT Frame;  // 0.01 mm
  std::vector<std::vector<uint8_t>> Records;  // text-output records
  std::vector<uint8_t> Data;                  // a file's bytes
  bool Wmf = false;                           // the file is a placeable Windows metafile
  ~Metafile() override;
};

struct PathData {
  std::vector<POINT> Points;  // device coordinates
  std::vector<BYTE> Types;    // 1 move, 2 line, 4 bezier, |1 close
  bool Open = false;
  bool Closed = false;
};

struct DCState {
  int MapMode = MM_TEXT;
  POINT WindowOrg, ViewportOrg;
  SIZE WindowExt{1, 1}, ViewportExt{1, 1};
  POINT Pos;
  COLORREF TextColor = 0, BkColor = 0xFFFFFF;
  int BkMode = OPAQUE;
  UINT TextAlign = 0;
  int Rop2 = R2_COPYPEN;
  int StretchMode = BLACKONWHITE;
  int PolyFillMode = ALTERNATE;
  int ArcDirection = AD_COUNTERCLOCKWISE;
  int CharExtra = 0;
  POINT BrushOrg;
  COLORREF DcBrushColor = 0xFFFFFF, DcPenColor = 0;
  HGDIOBJ Pen = nullptr, Brush = nullptr, Font = nullptr, Bitmap = nullptr, Palette = nullptr;
  bool HasClip = false;
  Rgn Clip;  // application clip, device coordinates of the DC (before the surface origin)
  bool HasMeta = false;
  Rgn Meta;  // meta region (SetMetaRgn), same coordinates
  int StyleStep = 0;  // position inside a styled cosmetic pen's pattern
};

enum class DCKind : uint8_t { Memory, Surface, Printer, Info, Meta };

struct DC;
struct Brush;
struct FontFace;

// A text run laid out by the layer, for a vector sink: glyph origins on the baseline in
// device coordinates, the face and its size, the angle and the colour.
struct TextRunOut {
  void* FtFace = nullptr;  // FT_Face; null for the symbol stand-ins. Read-only outside the layer:
                           // the layer resizes it for every glyph it rasterises.
  std::string FontFile;    // the face's font file and index in it, for a renderer that needs a
  int FaceIndex = 0;       // face of its own
  bool Embolden = false, Oblique = false;
  int Em = 0;              // pixels per em
  double Angle = 0;        // radians, counter-clockwise on the page
  std::u32string Text;
  std::vector<double> X, Y;  // origin of each character
  COLORREF Color = 0;
  const RECT* Clip = nullptr;  // ETO_CLIPPED rectangle, device coordinates
  // Filled quadrilaterals drawn with the run: the opaque background before the glyphs,
  // underline and strike-out bars after them.
  struct Quad {
    double X[4], Y[4];
    COLORREF Color;
    bool Clipped;  // by Clip
    bool After;
  };
  std::vector<Quad> Quads;
};

// Where a printer page's drawing goes while it is kept as vectors. Each call gets device
// coordinates and the DC (for its pen, brush, colours and clip) and answers false when it has
// no vector form for the operation; the layer then asks for pixels (Rasterize) and draws there.
struct VectorSink {
  virtual ~VectorSink() = default;
  virtual bool Stroke(DC* dc, const std::vector<POINT>& pts, bool closed) = 0;
  // Polygons filled with the brush by the fill mode, outlined with the pen.
  virtual bool Shape(DC* dc, const std::vector<std::vector<POINT>>& polys, int fillMode) = 0;
  // Rectangle, rounded rectangle (corner ellipse cw x ch) or ellipse (cw, ch the whole box).
  virtual bool RoundBox(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch) = 0;
  virtual bool FillBox(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const Brush* br, int rop) = 0;
  // 32-bit pixels (0x00RRGGBB, or premultiplied ARGB with Alpha) into [l, r) x [t, b).
  virtual bool Image(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const uint32_t* px, int w, int h,
                     bool alpha) = 0;
  virtual bool Text(DC* dc, const TextRunOut& run) = 0;
  // Sets one device pixel to a colour (SetPixel: no mix mode, nothing of the page read).
  virtual bool Pixel(DC*, int64_t, int64_t, COLORREF) { return false; }
  // Gives the DC a page bitmap holding everything drawn so far; the DC draws pixels from
  // then on.
  virtual void Rasterize(DC* dc) = 0;
  // Takes a part of the page of the given pixels for an operation that needs them: the grain
  // its sides keep to (the page's own pixels, once it keeps them, are that many device pixels
  // on a side), or 0 when the page would rather become a bitmap whole.
  virtual int PartGrain(int64_t) { return 0; }
  // Paints what the page shows in [x0, x0 + w) x [y0, y0 + h) into px (0x00RRGGBB, w a row).
  virtual void PaintPart(int64_t, int64_t, int, int, uint32_t*) {}
};

struct DC : Object {
  DC() : Object(Kind::DC) {}
  DCKind Type = DCKind::Memory;
  DCState S;
  std::vector<DCState> Saved;
  // Surface DCs draw into caller memory; memory DCs into their selected bitmap.
  uint32_t* ExtBits = nullptr;
  int ExtWidth = 0, ExtHeight = 0, ExtStride = 0;
  POINT Origin;  // device origin inside the surface
  bool HasVis = false;
  Rgn Vis;
  int LogPixels = 96;
  int PrinterWidth = 0, PrinterHeight = 0;  // printable area of a printer page in device pixels
  int PrinterPaperWidth = 0, PrinterPaperHeight = 0;  // the whole sheet
  int PrinterOffsetX = 0, PrinterOffsetY = 0;         // the printable area's corner on the sheet
  void* PrintJob = nullptr;                 // platform/print's job, if any
  PathData Path;
  bool InPath = false;
  Metafile* Recording = nullptr;  // metafile DCs: what is being recorded
  VectorSink* Vector = nullptr;   // printer pages kept as vectors
  // Pixels a printer page kept as vectors lends one operation (PagePixels): the part LentArea
  // of the page, row after row, reached in the page's own coordinates.
  uint32_t* LentBits = nullptr;
  RECT LentArea{0, 0, 0, 0};
  // Effective clip in surface coordinates, rebuilt lazily.
  bool ClipDirty = true;
  std::vector<pixman_box32_t> ClipBoxes;
  uint64_t ClipSerial = 0;  // new, unique among all DCs, each time the clip boxes are rebuilt
  pixman_box32_t ClipBound{0, 0, 0, 0};
  Surface Surf;  // refreshed with the clip

  void Invalidate() { ClipDirty = true; }
  void Refresh();  // rebuilds Surf and the clip boxes when dirty
  bool Identity() const {
    return S.MapMode == MM_TEXT;
  }
  // Logical to surface coordinates (64-bit: callers pass far-away points).
  int64_t Lx(int64_t x) const;
  int64_t Ly(int64_t y) const;
  // Logical extent to device extent (sign kept).
  int64_t Lw(int64_t w) const;
  int64_t Lh(int64_t h) const;
  double ScaleX() const;
  double ScaleY() const;
};

DC* GetDC(HDC h);
// A printer page kept as vectors gets its pixels before an operation that needs them.
inline void NeedPixels(DC* dc) {
  if (dc->Vector) {
    dc->Vector->Rasterize(dc);
    dc->Vector = nullptr;
    dc->Invalidate();
  }
  if (dc->ClipDirty) dc->Refresh();
}

// While an operation that needs pixels runs on a printer page kept as vectors, the DC draws on
// pixels of just the part of the page the operation can touch ([l, r) x [t, b) in surface
// coordinates, within the clip, widened to the page's grain), holding what the page shows
// there; when the operation ends they go onto the page as an image and the page stays vectors. Elsewhere (a DC of pixels, a
// page that would rather become a bitmap whole) it is NeedPixels.
class PagePixels {
public:
  PagePixels(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b);
  ~PagePixels();
  PagePixels(const PagePixels&) = delete;
  PagePixels& operator=(const PagePixels&) = delete;

private:
  DC* Dc = nullptr;  // while lent
  VectorSink* Page = nullptr;
  std::vector<uint32_t> Px;
};
// A new DC of the given kind with default state, registered; for device DCs made elsewhere
// (printers). Returns its handle.
HDC NewDeviceDC(DCKind Kind, DC** Out);
// Called when a printer DC is deleted, so that the print layer frees its job.
extern void (*PrinterDCDeleted)(DC*);
Pen* CurrentPen(DC* dc);
Brush* CurrentBrush(DC* dc);
Font* CurrentFont(DC* dc);
uint32_t PenRgb(DC* dc, const Pen* p);
uint32_t BrushRgb(DC* dc, const Brush* b);

// Applies a binary raster operation to RGB values.
inline uint32_t Rop2Apply(int rop, uint32_t pen, uint32_t dst) {
  switch (rop) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(pen | dst) & 0xFFFFFF;
    case R2_MASKNOTPEN: return ~pen & dst & 0xFFFFFF;
    case R2_NOTCOPYPEN: return ~pen & 0xFFFFFF;
    case R2_MASKPENNOT: return pen & ~dst & 0xFFFFFF;
    case R2_NOT: return ~dst & 0xFFFFFF;
    case R2_XORPEN: return (pen ^ dst) & 0xFFFFFF;
    case R2_NOTMASKPEN: return ~(pen & dst) & 0xFFFFFF;
    case R2_MASKPEN: return pen & dst & 0xFFFFFF;
    case R2_NOTXORPEN: return ~(pen ^ dst) & 0xFFFFFF;
    case R2_NOP: return dst & 0xFFFFFF;
    case R2_MERGENOTPEN: return (~pen | dst) & 0xFFFFFF;
    case R2_COPYPEN: return pen & 0xFFFFFF;
    case R2_MERGEPENNOT: return (pen | ~dst) & 0xFFFFFF;
    case R2_MERGEPEN: return (pen | dst) & 0xFFFFFF;
    case R2_WHITE: return 0xFFFFFF;
  }
  return pen & 0xFFFFFF;
}
inline bool Rop2Idempotent(int rop) {
  return rop == R2_BLACK || rop == R2_WHITE || rop == R2_COPYPEN || rop == R2_NOTCOPYPEN || rop == R2_NOP ||
         rop == R2_MASKPEN || rop == R2_MERGEPEN || rop == R2_MASKNOTPEN || rop == R2_MERGENOTPEN;
}
// Ternary raster operation on RGB values: bit index (P<<2)|(S<<1)|D of the ROP byte.
inline uint32_t Rop3Apply(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  if (rop & 0x01) r |= ~p & ~s & ~d;
  if (rop & 0x02) r |= ~p & ~s & d;
  if (rop & 0x04) r |= ~p & s & ~d;
  if (rop & 0x08) r |= ~p & s & d;
  if (rop & 0x10) r |= p & ~s & ~d;
  if (rop & 0x20) r |= p & ~s & d;
  if (rop & 0x40) r |= p & s & ~d;
  if (rop & 0x80) r |= p & s & d;
  return r & 0xFFFFFF;
}

// Writes one colour into [x0, x1) of a 32- or 24-bit row.
inline void StoreRun(uint8_t* row, int x0, int x1, int bpp, uint32_t rgb) {
  if (bpp == 32) {
    uint32_t* p = reinterpret_cast<uint32_t*>(row);
    for (int x = x0; x < x1; ++x) p[x] = rgb & 0xFFFFFF;
  } else {
    uint8_t b = uint8_t(rgb), g = uint8_t(rgb >> 8), r = uint8_t(rgb >> 16);
    for (uint8_t* q = row + x0 * 3, *e = row + x1 * 3; q < e; q += 3) {
      q[0] = b;
      q[1] = g;
      q[2] = r;
    }
  }
}

// Where a primitive's pixels go: surface, clip, and the colours of the DC.
struct Painter {
  DC* Dc;
  const Surface& S;
  const std::vector<pixman_box32_t>& Boxes;
  const pixman_box32_t& Bound;
  int Rop;
  explicit Painter(DC* dc) : Dc(dc), S(dc->Surf), Boxes(dc->ClipBoxes), Bound(dc->ClipBound), Rop(dc->S.Rop2) {}
  bool Visible(int x, int y) const;
  // Combines one solid colour into [x0, x1) of row y, clipped.
  void SolidSpan(int y, int x0, int x1, uint32_t rgb) const;
  // Combines the DC's brush (solid, hatch or pattern) into [x0, x1) of row y, clipped.
  void BrushSpan(int y, int x0, int x1, const Brush* b) const;
  void Pixel(int x, int y, uint32_t rgb) const;  // clipped, with the ROP
};

// Coverage of one primitive, so that every pixel is combined exactly once.
struct Coverage {
  int X0 = 0, Y0 = 0, W = 0, H = 0;
  std::vector<uint8_t> M;  // 0 none, 1 brush, 2 pen, 3 pen background (styled gaps)
  void Init(const pixman_box32_t& bound, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  bool Empty() const { return W <= 0 || H <= 0; }
  void Span(int y, int64_t x0, int64_t x1, uint8_t v) {
    if (y < Y0 || y >= Y0 + H) return;
    if (x0 < X0) x0 = X0;
    if (x1 > X0 + W) x1 = X0 + W;
    if (x0 >= x1) return;
    uint8_t* row = &M[size_t(y - Y0) * W];
    for (int64_t x = x0; x < x1; ++x)
      if (Rank(v) > Rank(row[x - X0])) row[x - X0] = v;
  }
  void Set(int64_t x, int64_t y, uint8_t v) {
    if (x < X0 || y < Y0 || x >= X0 + W || y >= Y0 + H) return;
    uint8_t& c = M[size_t(y - Y0) * W + size_t(x - X0)];
    if (Rank(v) > Rank(c)) c = v;
  }
  // The pen beats a styled gap, which beats the brush.
  static int Rank(uint8_t v) { return v == 2 ? 3 : v == 3 ? 2 : v; }
  void Compose(const Painter& p, uint32_t penRgb, uint32_t penBkRgb, const Brush* brush) const;
};

// Lines in surface coordinates.
struct LineStyle {
  const std::vector<uint8_t>* Pattern = nullptr;  // 1 = on, 0 = off, per pixel
  int* Step = nullptr;
  bool Opaque = false;
};
void CosmeticLine(const Painter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb, uint32_t bk,
                  const LineStyle& st, Coverage* cov);
// A wide segment: the pixels whose centres lie within w/2 of it, its ends shaped by their caps.
void WideSegment(const Painter& p, double x0, double y0, double x1, double y1, double w, UINT cap0, UINT cap1,
                 uint32_t rgb, Coverage* cov);
void WideSegment(const Painter& p, double x0, double y0, double x1, double y1, double w, UINT cap, uint32_t rgb,
                 Coverage* cov);
// The same between integer points with an integer width, when the stroke lies inside a single
// clip rectangle and goes straight into a 32-bit surface in copy mode; false otherwise (nothing
// drawn). Pixel for pixel the same as WideSegment.
bool FastWideSegment(const Painter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int w, UINT cap0, UINT cap1,
                     uint32_t rgb);
// The corner where segment a-v meets v-b, shaped by the join (round, bevel or mitre).
void WideJoin(const Painter& p, double ax, double ay, double vx, double vy, double bx, double by, double w,
              UINT join, uint32_t rgb, Coverage* cov);
const std::vector<uint8_t>* CosmeticPattern(const Pen* pen);

// Scanline polygon fill in surface coordinates; calls Span(y, x0, x1) for each covered run.
void ScanPolygon(const std::vector<std::vector<POINT>>& polys, int fillMode, int64_t yMin, int64_t yMax,
                 const std::function<void(int, int64_t, int64_t)>& span);

// Paths (raster_paths.cpp): figures recorded in surface coordinates while a path is open.
void PathMove(DC* dc, POINT p);
void PathLine(DC* dc, POINT p);
void PathClose(DC* dc);
void PathRect(DC* dc, POINT a, POINT b);

// Metafiles (metafile.cpp, metafile_file.cpp)
void DiscardRecording(DC* dc);
// Plays a metafile file's checked bytes into R (logical units of Dc), clipped to R.
void PlayMetafileData(HDC Dc, const std::vector<uint8_t>& Data, const RECT& R);
void RecordText(DC* dc, const std::u16string& text, POINT ref, RECT bounds, UINT options);

// Text (text.cpp)
void ReleaseFontCache();

}  // namespace gdi
