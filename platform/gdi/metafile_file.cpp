// Metafile files: enhanced metafiles (EMF) and placeable Windows metafiles (WMF) read, checked,
// played through this layer and written.
//
// Reading walks every record once before anything is drawn: record sizes against the file and
// against what each record's fields need, counts and offsets inside their record, object indices
// inside the declared table. Playing walks the same code with a DC; records of no interest here
// are skipped. Each format is a table of its named records (metafile_records.h), each with its
// size rule and its decoder; what both formats mean alike has one decoder. Coordinates are
// mapped by the metafile's own mapping (map mode, window and viewport, world transform) and then
// from the picture's frame to the destination rectangle.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_records.h"

namespace gdi {

namespace {

// Read failures carry the message the caller shows.
struct MfBad {
  // Text reaches the caller through GdiReadMetafile's Error argument. While a file is being drawn
  // the same exception merely ends the walk in MfPlay, and the text is dropped.
  std::string Why;
};

[[noreturn]] void MfFail(const std::string& Why) { throw MfBad{Why}; }

// A bounded little-endian view of a byte range.
struct MfBytes {
  const uint8_t* P = nullptr;
  size_t N = 0;
  // Two comparisons instead of Off + Len > N, so a huge length cannot wrap round and pass. With N
  // = 100, Off = 96 and Len = 8 the second test sees 8 > 4 and throws; Off = 100 with Len = 0 is
  // accepted.
  void Need(size_t Off, size_t Len, const char* What) const {
    if (Off > N || Len > N - Off) MfFail(std::string(What));
  }
  // A byte past the end reads as 0 and does not throw. The wider readers are all built on this
  // one, so a decoder that runs over its record gets zeros, never a neighbour's bytes. Code that
  // takes P directly has to check the range itself.
  uint8_t U8(size_t O) const { return O < N ? P[O] : 0; }
  uint16_t U16(size_t O) const { return uint16_t(U8(O) | U8(O + 1) << 8); }
  int16_t I16(size_t O) const { return int16_t(U16(O)); }
  uint32_t U32(size_t O) const { return uint32_t(U16(O)) | uint32_t(U16(O + 2)) << 16; }
  int32_t I32(size_t O) const { return int32_t(U32(O)); }
  // An infinity or NaN becomes 0, so that it cannot spread through the matrix products into each
  // later coordinate.
  float F32(size_t O) const {
    uint32_t v = U32(O);
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
  }
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kMaxObjects = 65535;
constexpr int kMaxSavedStates = 256;

// An affine map in the layout of a GDI XFORM, the identity by default. Composition is not
// commutative: doubling and then shifting by 10 takes x = 3 to 16, while shifting first and then
// doubling takes it to 26.
struct MfXform {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;  // x' = A x + C y + E, y' = B x + D y + F
  MfXform Then(const MfXform& o) const {            // this first, then o
    return MfXform{o.A * A + o.C * B, o.B * A + o.D * B,       o.A * C + o.C * D,
                   o.B * C + o.D * D, o.A * E + o.C * F + o.E, o.B * E + o.D * F + o.F};
  }
};

// The part of the drawing state that maps coordinates. It is copied whole by SaveState and put
// back by RestoreState, so a new mapping field added here is saved without further code. The
// extents start at 1 because Update divides by the window's.
struct MfPage {
  int MapMode = MM_TEXT;
  double WOx = 0, WOy = 0, WEx = 1, WEy = 1, VOx = 0, VOy = 0, VEx = 1, VEy = 1;
  MfXform World;
};

// A decoded DIB of a record: header and colours copied into a whole BITMAPINFO, bits in place.
struct MfDib {
  BITMAPINFO Info;
  // Points into the record's own bytes, so an MfDib must not outlive the data being walked. It
  // stays null when just the header was read.
  const uint8_t* Bits = nullptr;
  // H is the absolute height. The sign, which tells a top-down bitmap from a bottom-up one, stays
  // in Info's biHeight.
  int W = 0, H = 0;
};

// Reads a BITMAPINFO at [Off, Off + Len) of R; false for a kind of bitmap that is skipped.
bool MfReadDibHeader(const MfBytes& R, size_t Off, size_t Len, MfDib& Out) {
  R.Need(Off, Len, "a bitmap header lies outside its record");
  if (Len < 40) MfFail("a bitmap header is too short");
  BITMAPINFOHEADER& h = Out.Info.bmiHeader;
  h.biSize = R.U32(Off);
  h.biWidth = R.I32(Off + 4);
  h.biHeight = R.I32(Off + 8);
  h.biPlanes = R.U16(Off + 12);
  h.biBitCount = R.U16(Off + 14);
  h.biCompression = R.U32(Off + 16);
  h.biSizeImage = R.U32(Off + 20);
  h.biClrUsed = R.U32(Off + 32);
  // The upper bound is what lets Len - h.biSize below be computed without wrapping; biSize may
  // exceed 40 for the longer header versions, and the colour table then starts later.
  if (h.biSize < 40 || h.biSize > Len) MfFail("a bitmap header is malformed");
  int bpp = h.biBitCount;
  // Two outcomes are kept apart from here on: an unsupported but well-formed bitmap returns false
  // and its record draws nothing, while an impossible one throws and fails the whole file.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;  // RLE, JPEG, PNG: skipped
  // The limits allow the height to be negated below without overflow and keep the byte count
  // computed in MfReadDib small enough for 64 bits.
  if (h.biWidth <= 0 || h.biWidth > 0x8000 || h.biHeight == 0 || h.biHeight > 0x8000 || h.biHeight < -0x8000)
    MfFail("a bitmap has an impossible size");
  // A zero biClrUsed means the full table: 16 entries at 4 bits a pixel, 256 at 8. Deeper bitmaps
  // get no table here, and with BI_BITFIELDS the three colour masks take its place.
  size_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : size_t(1) << bpp) : 0;
  if (h.biCompression == BI_BITFIELDS) colours = 3;
  if (colours > 256) MfFail("a bitmap's colour table is too long");
  // A table cut short by the end of the range is accepted. With Len = 140, a 40-byte header and
  // 256 colours wanted, 100 bytes remain, so 25 entries are read and the others keep the zeros
  // filled in below.
  size_t tableBytes = std::min(Len - h.biSize, colours * 4);
  std::fill(std::begin(Out.Info.bmiColors), std::end(Out.Info.bmiColors), RGBQUAD{});
  for (size_t i = 0; i < tableBytes / 4; ++i) {
    size_t o = Off + h.biSize + i * 4;
    Out.Info.bmiColors[i] = RGBQUAD{R.U8(o), R.U8(o + 1), R.U8(o + 2), R.U8(o + 3)};
  }
  Out.W = h.biWidth;
  Out.H = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  return true;
}

// Reads a BITMAPINFO at [Off, Off + Len) and the bits at [BitsOff, BitsOff + BitsLen) of R: a
// bitmap read carries every bit its size promises.
bool MfReadDib(const MfBytes& R, size_t Off, size_t Len, size_t BitsOff, size_t BitsLen, MfDib& Out) {
  if (!MfReadDibHeader(R, Off, Len, Out)) return false;
  R.Need(BitsOff, BitsLen, "bitmap bits lie outside their record");
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which (120 + 31) / 32
  // turns into 4 words or 16 bytes. The arithmetic is 64-bit because 32768 by 32768 pixels at 32
  // bits comes to exactly 2^32 bytes.
  uint64_t stride = (uint64_t(Out.W) * uint64_t(Out.Info.bmiHeader.biBitCount) + 31) / 32 * 4;
  if (stride * uint64_t(Out.H) > BitsLen) MfFail("a bitmap has fewer bits than its size needs");
  Out.Bits = R.P + BitsOff;
  return true;
}

// Plays (or, without a DC, only checks) a metafile's records.
class MfPlayer {
public:
  MfPlayer(HDC Dc, const MfXform& Frame, double PxPerMmX, double PxPerMmY, bool Wmf)
      : Dc(Dc), Frame(Frame), PxPerMmX(PxPerMmX), PxPerMmY(PxPerMmY), Wmf(Wmf) {
    // T has to be valid before the first record, since a file may draw without setting a mapping.
    // Whoever changes S or Frame afterwards must call Update again.
    Update();
  }
  // The objects made are handed to Made, to be deleted once the DC no longer selects them.
  void Release(std::vector<HGDIOBJ>& Made) {
    // A handle sits either in a table slot or in Retired, not in both, so it is handed over once.
    // Clearing the lists passes ownership to the caller, and a second call adds nothing.
    for (HGDIOBJ o : Objects)
      if (o) Made.push_back(o);
    Made.insert(Made.end(), Retired.begin(), Retired.end());
    Objects.clear();
    Retired.clear();
  }

  HDC Dc;
  // Maps the metafile's page coordinates to the logical units of the destination DC. It is the
  // last factor of T, and EmfClipRegion applies it alone.
  MfXform Frame;
  RECT Bounds{};  // the destination rectangle, in the DC's logical units, left and top first
  // Resolution of the reference device; it matters just for the map modes whose units are physical
  // lengths.
  double PxPerMmX, PxPerMmY;
  bool Wmf;
  MfPage S;
  std::vector<MfPage> Stack;
  int Depth = 0;  // SaveDC calls beyond the kept states are counted only
  // A null slot is an empty one, a placeholder, an object that could not be made, or, when
  // checking without a DC, any slot at all. Select passes over null slots.
  std::vector<HGDIOBJ> Objects;
  // WMF: which slots hold an object (placeholders included). Slots from Fresh on were never
  // taken; Freed holds the ones below it given back, so the lowest free slot is found at once.
  std::vector<bool> Used;
  size_t Fresh = 0;
  std::set<size_t> Freed;
  // Handles that left the table while the DC or a saved state might still select them. They wait
  // here for Release.
  std::vector<HGDIOBJ> Retired;
  // The product of World, the page mapping and Frame, cached so that Pt costs a few
  // multiplications per point.
  MfXform T;
  UINT CharSet = 0;  // of the selected font, for WMF text in a code page

  // Rebuilds T. The page step is x' = (x - WOx) * sx + VOx, folded into a scale and an offset:
  // with WOx = 100, window extent 1000, viewport origin 0 and viewport extent 500, sx is 0.5 and E
  // is -50, so x = 300 lands on 100.
  void Update() {
    MfXform page;
    double sx = 1, sy = 1;
    switch (S.MapMode) {
      // In the physical modes a unit is a fixed length and y points up, hence the negative sy. At
      // 96 pixels per inch a twip is 96 / 1440 of a pixel, so 1440 twips give 96 pixels.
      case MM_LOMETRIC:
        sx = PxPerMmX * 0.1, sy = -PxPerMmY * 0.1;
        break;
      case MM_HIMETRIC:
        sx = PxPerMmX * 0.01, sy = -PxPerMmY * 0.01;
        break;
      case MM_LOENGLISH:
        sx = PxPerMmX * 0.254, sy = -PxPerMmY * 0.254;
        break;
      case MM_HIENGLISH:
        sx = PxPerMmX * 0.0254, sy = -PxPerMmY * 0.0254;
        break;
      case MM_TWIPS:
        sx = PxPerMmX * 25.4 / 1440, sy = -PxPerMmY * 25.4 / 1440;
        break;
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC:
        // The divisions rely on window extents that are not zero: DecExtent drops records with a
        // zero extent, and WmfHead rejects an empty box before MfPlay uses its size as the extent.
        sx = S.VEx / S.WEx;
        sy = S.VEy / S.WEy;
        if (S.MapMode == MM_ISOTROPIC) {
          // Isotropic mode uses the smaller of the two scales for both axes, and each axis keeps
          // its own direction: 2 and -0.5 become 0.5 and -0.5.
          double m = std::min(std::fabs(sx), std::fabs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      default:
        break;
    }
    page.A = sx;
    page.D = sy;
    page.E = S.VOx - S.WOx * sx;
    page.F = S.VOy - S.WOy * sy;
    // The order matters: the world transform acts on the record's coordinates first, then the
    // window and viewport mapping, then the placement in the destination.
    T = S.World.Then(page).Then(Frame);
  }

  // Clamping comes before the conversion, because turning a double outside the range of int into
  // an int is undefined in C++. Values are rounded to the nearest unit and held within 2^30 on
  // either side.
  static int Clamp(double v) { return int(std::clamp(std::nearbyint(v), -1073741824.0, 1073741824.0)); }
  POINT Pt(double x, double y) const { return POINT{Clamp(T.A * x + T.C * y + T.E), Clamp(T.B * x + T.D * y + T.F)}; }
  // True when the axes are neither turned nor sheared. A quarter turn counts as turned, though its
  // boxes would still be upright. Flips and unequal scales pass.
  bool Axis() const { return std::fabs(T.B) < 1e-12 && std::fabs(T.C) < 1e-12; }
  // The length that a unit step along x has after mapping, whatever its direction: A = 3 and B = 4
  // give 5. The result carries no sign, so flips must be handled separately.
  double ScaleX() const { return std::hypot(T.A, T.B); }
  double ScaleY() const { return std::hypot(T.C, T.D); }
  // One factor for lengths without a direction, such as pen widths: the square root of the area
  // scale. Scales of 2 and 8 give 4.
  double Scale() const { return std::sqrt(std::fabs(T.A * T.D - T.B * T.C)); }
  // Maps two opposite corners and leaves them unsorted, so a flipped mapping gives left > right or
  // top > bottom. Clip and Text sort the result; Dib and Pat pass on the signed width and height.
  RECT Box(double l, double t, double r, double b) const {
    POINT p = Pt(l, t), q = Pt(r, b);
    return RECT{p.x, p.y, q.x, q.y};
  }

  // ---- state ----
  void SaveState() {
    // Depth counts past the limit while Stack stops growing, so Stack holds min(Depth,
    // kMaxSavedStates) entries. With a DC, each entry is paired with one SaveDC, a pairing that
    // RestoreState depends on.
    if (Depth++ >= kMaxSavedStates) return;
    Stack.push_back(S);
    if (Dc) SaveDC(Dc);
  }
  void RestoreState(int32_t Which) {
    // Negative: that many states back; positive: the state of that absolute number. Anything
    // not on the stack is ignored.
    const int64_t back = Which < 0 ? -int64_t(Which) : int64_t(Depth) - Which + 1;
    // With three states saved, -1 gives back = 1, 3 also gives 1, and 1 gives 3. Zero gives Depth
    // + 1 and is ignored here. The 64-bit type lets the most negative argument be negated.
    if (back <= 0 || back > Depth) return;
    for (int64_t i = 0; i < back; ++i) {
      // Levels above the limit were counted but not stored, so they are taken off without a pop.
      // From Depth 258, going back 3 skips two levels and pops one, leaving Depth and the stack
      // both at 255.
      if (Depth-- > kMaxSavedStates) continue;
      if (Stack.empty()) break;
      S = Stack.back();
      Stack.pop_back();
      if (Dc) RestoreDC(Dc, -1);
    }
    Update();
  }

  // ---- objects ----
  void CheckIndex(uint32_t Index) const {
    // Runs in the checking walk too, so a creation record with a bad index rejects the file when
    // it is read. Select and Delete simply ignore such an index.
    if (Index >= Objects.size()) MfFail("an object index lies outside the object table");
  }
  // An object the table no longer holds: deleted at once unless the DC or a saved state may
  // still select it, so that a file making and dropping objects by the million keeps few.
  void Retire(HGDIOBJ Obj) {
    if (!Obj) return;
    const UINT type = GetObjectType(Obj);
    // Depth 0 means no state saved by the records is left that could hold the handle, so the DC's
    // current object of that type is the one remaining place to look. Other object types go to the
    // waiting list.
    if (Dc && Depth == 0 && (type == OBJ_PEN || type == OBJ_BRUSH || type == OBJ_FONT) &&
        GetCurrentObject(Dc, type) != Obj)
      DeleteObject(Obj);
    else Retired.push_back(Obj);
  }
  void Put(uint32_t Index, HGDIOBJ Obj) {
    CheckIndex(Index);
    // A file may create an object in an occupied slot. The previous one leaves through Retire,
    // since it may still be selected.
    Retire(Objects[Index]);
    Objects[Index] = Obj;
  }
  // WMF objects take the lowest free slot; npos when the table is full.
  size_t LowestFree() const {
    // Entries of Freed lie below Fresh, so the first of the set is the lowest free slot. After
    // slots 0 to 2 are filled and 1 is deleted, the next object takes 1 and the one after it takes
    // 3.
    if (!Freed.empty()) return *Freed.begin();
    return Fresh < Used.size() ? Fresh : std::string::npos;
  }
  void PutNext(HGDIOBJ Obj) {
    const size_t i = LowestFree();
    // A full table drops the object and the walk goes on; nothing is thrown.
    if (i == std::string::npos) {
      Retire(Obj);
      return;
    }
    if (i == Fresh) ++Fresh;
    else Freed.erase(Freed.begin());
    // The slot is marked even for a null object. That keeps the numbering the same for
    // placeholders, for failed creations and for a walk without a DC.
    Used[i] = true;
    Objects[i] = Obj;
  }
  void Select(uint32_t Index) {
    if (!Dc) return;
    // In an EMF the top bit marks a stock object number and not a table index. WMF indices are 16
    // bits wide and cannot carry it. Number 9 is left out because GDI assigns no stock object to
    // it.
    if (!Wmf && (Index & 0x80000000u)) {
      uint32_t stock = Index & 0x7FFFFFFF;
      if (stock <= DC_PEN && stock != 9) {
        HGDIOBJ o = GetStockObject(int(stock));
        if (o) SelectObject(Dc, o);
      }
      return;
    }
    if (Index < Objects.size() && Objects[Index]) {
      SelectObject(Dc, Objects[Index]);
      // Remembered because text records of single bytes do not name their code page; WmfText picks
      // the conversion by it.
      if (GetObjectType(Objects[Index]) == OBJ_FONT) CharSet = FontCharSet(Index);
    }
  }
  // Parallel to Objects and sized together with it by the walks. An entry outlives its font, which
  // does no harm because Select looks at it just when the slot holds a font.
  std::vector<uint8_t> FontCharSets;
  UINT FontCharSet(uint32_t Index) const { return Index < FontCharSets.size() ? FontCharSets[Index] : 0; }
  void Delete(uint32_t Index) {
    if (Index >= Objects.size()) return;
    Retire(Objects[Index]);
    Objects[Index] = nullptr;
    // The Used test keeps a slot that was not taken out of Freed. Without it, deleting an index at
    // or above Fresh would break the rule that Freed lies wholly below Fresh.
    if (Wmf && Used[Index]) {
      Used[Index] = false;
      Freed.insert(Index);
    }
  }
  HGDIOBJ MakePen(UINT Style, double Width, COLORREF Color, const std::vector<DWORD>& Dashes) {
    if (!Dc) return nullptr;
    // A width of zero or less stays 0, the thinnest line GDI draws, while a positive width does
    // not shrink below 1: a width of 20 at scale 0.02 would round to 0 and becomes 1. The width is
    // mapped by the transform in force when the creation record is played.
    int w = Width <= 0 ? 0 : std::max(1, Clamp(Width * Scale()));
    // Plain CreatePen knows neither geometric attributes nor custom dashes, so those pens go
    // through ExtCreatePen with their dash lengths scaled like the width. If that call fails,
    // control falls through to a simple pen below.
    if ((Style & PS_TYPE_MASK) == PS_GEOMETRIC || !Dashes.empty()) {
      LOGBRUSH lb{BS_SOLID, Color, 0};
      std::vector<DWORD> d;
      for (DWORD e : Dashes) d.push_back(DWORD(std::max(1, Clamp(e * Scale()))));
      HPEN p = ExtCreatePen(Style | PS_GEOMETRIC, DWORD(std::max(w, 1)), &lb, DWORD(d.size()),
                            d.empty() ? nullptr : d.data());
      if (p) return ToObj(p);
    }
    UINT kind = Style & PS_STYLE_MASK;
    // CreatePen cannot express these two styles, so the fallback draws a solid line.
    if (kind == PS_USERSTYLE || kind == PS_ALTERNATE) kind = PS_SOLID;
    return ToObj(CreatePen(int(kind > PS_INSIDEFRAME ? PS_SOLID : kind), w, Color));
  }
  HGDIOBJ MakeBrush(UINT Style, COLORREF Color, uint32_t Hatch) {
    if (!Dc) return nullptr;
    if (Style == BS_NULL) {
      LOGBRUSH lb{BS_NULL, 0, 0};
      return ToObj(CreateBrushIndirect(&lb));
    }
    // Hatch numbers 0 to 5 are the ones GDI defines. A larger number, or a brush style not treated
    // here, ends as a solid brush of the record's colour.
    if (Style == BS_HATCHED && Hatch <= 5) return ToObj(CreateHatchBrush(int(Hatch), Color));
    return ToObj(CreateSolidBrush(Color));
  }
  HGDIOBJ MakeFont(LOGFONTW f) {
    if (!Dc) return nullptr;
    // ScaleY is positive, so the sign of lfHeight survives; it tells character height from cell
    // height. A height of -12 at scale 2 becomes -24, and 0 stays 0, which asks for the default
    // size. The argument is a copy, so the caller's LOGFONTW keeps the file's values.
    f.lfHeight = Clamp(f.lfHeight * ScaleY());
    f.lfWidth = Clamp(f.lfWidth * ScaleX());
    if (T.D < 0) {  // a y axis that points up turns angles the other way
      f.lfEscapement = -f.lfEscapement;
      f.lfOrientation = -f.lfOrientation;
    }
    return ToObj(CreateFontIndirectW(&f));
  }

  // ---- drawing ----
  std::vector<POINT> Pts(const std::vector<std::pair<double, double>>& In) const {
    std::vector<POINT> out;
    out.reserve(In.size());
    for (auto& [x, y] : In) out.push_back(Pt(x, y));
    return out;
  }
  // An axis-aligned box shape turned by the world transform becomes a polygon.
  void TurnedBox(double l, double t, double r, double b, bool Ellipse) {
    // GDI's box calls draw upright shapes only, so the corners are mapped one by one and joined.
    // An ellipse is approximated by 64 points, one per 5.625 degrees, computed in the record's
    // coordinates and then mapped. A rounded rectangle comes out with square corners.
    std::vector<POINT> p;
    if (Ellipse) {
      double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
      for (int i = 0; i < 64; ++i) {
        double a = i * 2 * M_PI / 64;
        p.push_back(Pt(cx + rx * std::cos(a), cy + ry * std::sin(a)));
      }
    } else {
      p = {Pt(l, t), Pt(r, t), Pt(r, b), Pt(l, b)};
    }
    Polygon(Dc, p.data(), int(p.size()));
  }
  // A box more than a million pixels across is no part of a picture: such shapes are left out
  // (the layer walks the outline of a styled ellipse row by row).
  bool Absurd(double l, double t, double r, double b) const {
    // The limit is 1048576 pixels, measured after scaling, so the same record may be drawn in a
    // small destination and left out in a huge one.
    const double lim = 1 << 20;
    return std::fabs(r - l) * ScaleX() > lim || std::fabs(b - t) * ScaleY() > lim;
  }
  void Shape(int Kind, double l, double t, double r, double b, double cw = 0, double ch = 0) {
    // Without a DC nothing is drawn, so the checking walk passes through the same decoders and
    // merely reads the arguments. Kind takes the values of MfShapeKind.
    if (!Dc || Absurd(l, t, r, b)) return;
    if (!Axis() && Kind != 3) return TurnedBox(l, t, r, b, Kind == 2);
    RECT q = Box(l, t, r, b);
    if (Kind == 0) Rectangle(Dc, q.left, q.top, q.right, q.bottom);
    else if (Kind == 2) Ellipse(Dc, q.left, q.top, q.right, q.bottom);
    else if (Kind == 1)
      RoundRect(Dc, q.left, q.top, q.right, q.bottom, Clamp(std::fabs(cw * ScaleX())), Clamp(std::fabs(ch * ScaleY())));
  }
  void ArcShape(int Kind, double l, double t, double r, double b, double x1, double y1, double x2, double y2) {
    if (!Dc || Absurd(l, t, r, b)) return;
    RECT q = Box(l, t, r, b);
    // The two extra points give the directions in which the arc starts and ends as seen from the
    // centre of the box. They are mapped like any other point and need not lie on the curve. Kind
    // follows MfArcKind.
    POINT a = Pt(x1, y1), z = Pt(x2, y2);
    switch (Kind) {
      case 0:
        Arc(Dc, q.left, q.top, q.right, q.bottom, a.x, a.y, z.x, z.y);
        break;
      case 1:
        Pie(Dc, q.left, q.top, q.right, q.bottom, a.x, a.y, z.x, z.y);
        break;
      case 2:
        Chord(Dc, q.left, q.top, q.right, q.bottom, a.x, a.y, z.x, z.y);
        break;
      default:
        ArcTo(Dc, q.left, q.top, q.right, q.bottom, a.x, a.y, z.x, z.y);
        break;
    }
  }
  void Clip(double l, double t, double r, double b, bool Exclude) {
    if (!Dc) return;
    RECT q = Box(l, t, r, b);
    // An axis that points up, as in the metric map modes, gives top > bottom after mapping; the
    // corners are put in order before the clip calls.
    if (q.left > q.right) std::swap(q.left, q.right);
    if (q.top > q.bottom) std::swap(q.top, q.bottom);
    if (Exclude) ExcludeClipRect(Dc, q.left, q.top, q.right, q.bottom);
    else IntersectClipRect(Dc, q.left, q.top, q.right, q.bottom);
  }
  void Text(double x, double y, UINT Options, const RECT* Rect, const std::u16string& Str,
            const std::vector<double>& Dx) {
    if (!Dc) return;
    POINT p = Pt(x, y);
    RECT r{};
    if (Rect) {
      r = Box(Rect->left, Rect->top, Rect->right, Rect->bottom);
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.top > r.bottom) std::swap(r.top, r.bottom);
    }
    std::vector<INT> dx;
    // ExtTextOutW reads one advance per character, so Dx must be either empty or at least as long
    // as Str. Empty becomes a null pointer, which leaves the spacing to the font.
    for (double d : Dx) dx.push_back(Clamp(d * ScaleX()));
    // The mask passes on the three options handled here and drops other flags, such as the one
    // that would make the string glyph indices.
    ExtTextOutW(Dc, p.x, p.y, Options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING), Rect ? &r : nullptr,
                reinterpret_cast<LPCWSTR>(Str.data()), UINT(Str.size()), dx.empty() ? nullptr : dx.data());
  }
  void Dib(double x, double y, double w, double h, int sx, int sy, int sw, int sh, const MfDib& D, UINT Usage,
           DWORD Rop) {
    if (!Dc) return;
    // The far corner is mapped as a point of its own, so a flipped axis yields a negative extent,
    // which StretchDIBits takes as mirroring: with T.D = -1, y = 10 and h = 20 the top is -10 and
    // the height is -20.
    RECT q = Box(x, y, x + w, y + h);
    StretchDIBits(Dc, q.left, q.top, q.right - q.left, q.bottom - q.top, sx, sy, sw, sh, D.Bits, &D.Info,
                  Usage == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS, Rop);
  }
  void Pat(double x, double y, double w, double h, DWORD Rop) {
    if (!Dc) return;
    RECT q = Box(x, y, x + w, y + h);
    PatBlt(Dc, q.left, q.top, q.right - q.left, q.bottom - q.top, Rop);
  }
};

// ---- file headers ----
struct EmfInfo {
  // The size the header declares, not the size of the data handed in. Bytes after it belong to
  // whoever stored the metafile.
  size_t Bytes = 0;
  RECTL Frame;
  SIZEL Device, Mm;
  // Stays at 96 dots per inch when the header gives no usable device size.
  double PxPerMmX = 96 / 25.4, PxPerMmY = 96 / 25.4;
  uint32_t Handles = 1;
};

EmfInfo EmfHead(const MfBytes& D) {
  if (D.N < 88) MfFail("the enhanced metafile header is truncated");
  if (D.U32(0) != uint32_t(Emr::Header) || D.U32(40) != ENHMETA_SIGNATURE) MfFail("not an enhanced metafile");
  uint32_t headSize = D.U32(4), bytes = D.U32(48);
  if (headSize < 88 || headSize % 4 || headSize > D.N) MfFail("the enhanced metafile header has a wrong size");
  if (bytes < headSize || bytes % 4) MfFail("the enhanced metafile declares an impossible size");
  // More data than declared is fine; less is refused here, so the walk can use the declared size
  // as its limit.
  if (bytes > D.N)
    MfFail("the enhanced metafile is truncated: it declares " + std::to_string(bytes) + " bytes, " +
           std::to_string(D.N) + " are there");
  uint32_t records = D.U32(52);
  // A metafile has at least its header and its end record, and no record is shorter than 8 bytes;
  // that bounds the count from both sides.
  if (records < 2 || records > bytes / 8) MfFail("the enhanced metafile declares an impossible number of records");
  EmfInfo h;
  h.Bytes = bytes;
  h.Frame = RECTL{D.I32(24), D.I32(28), D.I32(32), D.I32(36)};
  h.Handles = D.U16(56);
  if (h.Handles == 0) MfFail("the enhanced metafile declares no object table");
  h.Device = SIZEL{D.I32(72), D.I32(76)};
  h.Mm = SIZEL{D.I32(80), D.I32(84)};
  if (h.Frame.right <= h.Frame.left || h.Frame.bottom <= h.Frame.top)
    MfFail("the enhanced metafile's picture frame is empty");
  double umx = h.Mm.cx * 1000.0, umy = h.Mm.cy * 1000.0;
  // The longer header also gives the device size in micrometres, which is finer than whole
  // millimetres and is preferred when both values are positive. A device of 1920 pixels on 508 mm
  // gives 1920 * 1000 / 508000, about 3.78 pixels per millimetre.
  if (headSize >= 108 && D.I32(100) > 0 && D.I32(104) > 0) umx = D.I32(100), umy = D.I32(104);
  if (h.Device.cx > 0 && h.Device.cy > 0 && umx > 0 && umy > 0) {
    h.PxPerMmX = h.Device.cx * 1000.0 / umx;
    h.PxPerMmY = h.Device.cy * 1000.0 / umy;
  }
  // Written as a negation so that a NaN would fail as well. Together with the frame test above,
  // the lower limit keeps the frame's pixel size above zero, and MfPlay divides by that size.
  if (!(h.PxPerMmX > 0.01 && h.PxPerMmX < 1e4 && h.PxPerMmY > 0.01 && h.PxPerMmY < 1e4))
    MfFail("the enhanced metafile's reference device is implausible");
  return h;
}

struct WmfInfo {
  size_t Start = 0;  // of the metafile header, after the placeable header
  size_t Bytes = 0;  // the whole file
  // The box may be given right to left or bottom to top. MfPlay keeps the direction, while MfFrame
  // sorts the edges.
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint16_t Inch = 1440;
  uint16_t Objects = 0;
};

WmfInfo WmfHead(const MfBytes& D) {
  // 22 bytes of placeable header and 18 bytes of metafile header; the fixed offsets read below lie
  // inside these 40.
  if (D.N < 22 + 18) MfFail("the Windows metafile is truncated before its header");
  if (D.U32(0) != kPlaceableKey) MfFail("not a placeable Windows metafile");
  WmfInfo h;
  h.Left = D.I16(6), h.Top = D.I16(8), h.Right = D.I16(10), h.Bottom = D.I16(12);
  h.Inch = D.U16(14);
  h.Start = 22;
  uint16_t type = D.U16(22), headWords = D.U16(24);
  if ((type != 1 && type != 2) || headWords != 9) MfFail("the Windows metafile header is malformed");
  // Sizes in a WMF count 16-bit words. The value is widened before it is doubled, so the largest
  // 32-bit count cannot wrap. A count of 100 means 22 + 200 = 222 bytes in all.
  uint64_t words = D.U32(22 + 6);
  if (words < 9 + 3) MfFail("the Windows metafile declares an impossible size");
  if (22 + words * 2 > D.N)
    MfFail("the Windows metafile is truncated: it declares " + std::to_string(22 + words * 2) + " bytes, " +
           std::to_string(D.N) + " are there");
  h.Bytes = size_t(22 + words * 2);
  h.Objects = D.U16(22 + 10);
  // A box of zero width or height would be a divisor in MfPlay, and the unit size below is one in
  // MfFrame.
  if (h.Right == h.Left || h.Bottom == h.Top) MfFail("the Windows metafile's bounding box is empty");
  if (h.Inch == 0) MfFail("the Windows metafile has no unit size");
  return h;
}

// The text of a WMF record in the code page the selected font names.
std::u16string WmfText(const MfBytes& R, size_t At, size_t Len, UINT CharSet) {
  // Reads through the raw pointer, so the caller must already have checked that At and Len lie
  // inside the record.
  std::string raw(reinterpret_cast<const char*>(R.P + At), Len);
  std::string utf8;
  // Character set 204 is the Russian one. Bytes of any other set are taken as Latin-1: 0xE9
  // becomes C3 A9 in UTF-8 and then U+00E9.
  if (CharSet == 204) utf8 = Cp1251ToUtf8(raw);
  else
    for (unsigned char c : raw) {
      if (c < 0x80) utf8 += char(c);
      else utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3F));
    }
  return Utf8ToUtf16(utf8);
}

// ---- records ----
// A record's place in messages: "record 3 (type 43)", "record 3 (function 0x041B)".
std::string MfWhere(bool Wmf, size_t Index, uint32_t Type) {
  if (!Wmf) return "record " + std::to_string(Index) + " (type " + std::to_string(Type) + ")";
  char b[8];
  std::snprintf(b, sizeof b, "%04X", Type);
  return "record " + std::to_string(Index) + " (function 0x" + b + ")";
}

struct MfRecord;
using MfDecode = void (*)(MfRecord&);

// A kind of record: its type (EMF) or function (WMF), its size rule (EMF: the bytes the record
// needs at least; WMF: the 16-bit words of its fixed arguments) and its decoder. Variant tells
// apart the records one decoder serves.
struct MfRecordKind {
  uint32_t Type;
  uint32_t Min;
  MfDecode Decode;
  int Variant;
};

// One record being decoded. Its arguments are read as the format lays them out, so that a
// decoder of what both formats mean serves both: EMF holds 32-bit values in the order of the
// drawing call after the type and size; WMF holds 16-bit words after the size and function in
// the reverse order (a colour is two words, low word first).
struct MfRecord {
  // Covers this one record, so offsets count from the record's first byte and a read past its end
  // gives 0. Kind and P are references: an MfRecord lives no longer than the decoder call it is
  // made for.
  MfBytes R;
  size_t Index;
  uint32_t Type;
  bool Wmf;
  const MfRecordKind& Kind;
  MfPlayer& P;

  size_t Size() const { return R.N; }
  HDC Dc() const { return P.Dc; }
  int V() const { return Kind.Variant; }
  [[noreturn]] void Fail(const char* What) const { MfFail(MfWhere(Wmf, Index, Type) + What); }
  size_t At(int I) const { return Wmf ? 6 + 2 * (size_t(Kind.Min) - 1 - size_t(I)) : 8 + 4 * size_t(I); }
  int32_t Int(int I) const { return Wmf ? R.I16(At(I)) : R.I32(At(I)); }
  uint32_t UInt(int I) const { return Wmf ? R.U16(At(I)) : R.U32(At(I)); }
  // At gives the second word of a WMF colour, so the read starts two bytes earlier: for SetPixel,
  // argument 2 is at 8 and the colour is read from 6. The mask clears the top byte, which is not
  // part of the RGB value.
  COLORREF Colour(int I) const { return (Wmf ? R.U32(At(I) - 2) : R.U32(At(I))) & 0xFFFFFF; }
};

// ---- decoders of what both formats mean alike ----
enum MfDcMode { kBkMode, kRop2, kPolyFillMode, kStretchBltMode, kTextAlign, kArcDirection };
void DecMode(MfRecord& X) {
  HDC dc = X.Dc();
  if (!dc) return;
  const uint32_t v = X.UInt(0);
  switch (X.V()) {
    case kBkMode:
      SetBkMode(dc, int(v));
      break;
    case kRop2:
      SetROP2(dc, int(v));
      break;
    case kPolyFillMode:
      SetPolyFillMode(dc, int(v));
      break;
    case kStretchBltMode:
      SetStretchBltMode(dc, int(v));
      break;
    case kTextAlign:
      SetTextAlign(dc, v);
      break;
    default:
      SetArcDirection(dc, int(v));
      break;
  }
}
void DecBkColor(MfRecord& X) {
  if (X.Dc()) SetBkColor(X.Dc(), X.Colour(0));
}
void DecTextColor(MfRecord& X) {
  if (X.Dc()) SetTextColor(X.Dc(), X.Colour(0));
}
// Variant 0: the window's, 1: the viewport's.
void DecOrigin(MfRecord& X) {
  MfPage& s = X.P.S;
  (X.V() ? s.VOx : s.WOx) = X.Int(0);
  (X.V() ? s.VOy : s.WOy) = X.Int(1);
  X.P.Update();
}
void DecExtent(MfRecord& X) {
  double x = X.Int(0), y = X.Int(1);
  // A zero window extent would make Update divide by zero, and a zero viewport extent would
  // flatten the picture to nothing. Such a record leaves the previous extents in force.
  if (x == 0 || y == 0) return;
  MfPage& s = X.P.S;
  (X.V() ? s.VEx : s.WEx) = x;
  (X.V() ? s.VEy : s.WEy) = y;
  X.P.Update();
}
void DecIgnored(MfRecord&) {}
// Variant 0: move, 1: line.
void DecMoveLine(MfRecord& X) {
  POINT p = X.P.Pt(X.Int(0), X.Int(1));
  if (!X.Dc()) return;
  if (X.V()) LineTo(X.Dc(), p.x, p.y);
  else MoveToEx(X.Dc(), p.x, p.y, nullptr);
}
void DecSetPixel(MfRecord& X) {
  POINT p = X.P.Pt(X.Int(0), X.Int(1));
  if (X.Dc()) SetPixelV(X.Dc(), p.x, p.y, X.Colour(2));
}
// Variant 1: the clip less the box, 0: the clip inside it.
void DecClipBox(MfRecord& X) { X.P.Clip(X.Int(0), X.Int(1), X.Int(2), X.Int(3), X.V() == 1); }
enum MfShapeKind { kRectangle, kRoundRect, kEllipse };
void DecShape(MfRecord& X) {
  // Arguments 4 and 5 exist in the rounded rectangle's record alone. For a WMF shape of four words
  // At would step back into the record's size and function.
  if (X.V() == kRoundRect) X.P.Shape(kRoundRect, X.Int(0), X.Int(1), X.Int(2), X.Int(3), X.Int(4), X.Int(5));
  else X.P.Shape(X.V(), X.Int(0), X.Int(1), X.Int(2), X.Int(3));
}
enum MfArcKind { kArc, kPie, kChord, kArcTo };
void DecArc(MfRecord& X) {
  X.P.ArcShape(X.V(), X.Int(0), X.Int(1), X.Int(2), X.Int(3), X.Int(4), X.Int(5), X.Int(6), X.Int(7));
}
void DecSaveDC(MfRecord& X) { X.P.SaveState(); }
void DecRestoreDC(MfRecord& X) { X.P.RestoreState(X.Int(0)); }
void DecSelectObject(MfRecord& X) { X.P.Select(X.UInt(0)); }
void DecDeleteObject(MfRecord& X) { X.P.Delete(X.UInt(0)); }

// Draws a list of points. Variant bits: the drawing below, and 16 for 16-bit EMF points.
enum MfPolyKind { kPolyBezier, kPolygon, kPolyline, kPolyBezierTo, kPolylineTo, kPoints16 = 16 };
void DrawPoints(HDC dc, int Kind, std::vector<POINT>& pts) {
  // Kind must come without the kPoints16 bit, which concerns the reading of the points and not the
  // drawing.
  if (!dc || pts.empty()) return;
  const int n = int(pts.size());
  switch (Kind) {
    case kPolyBezier:
      // A Bezier chain is a start point plus three points per curve, so 4, 7 or 10 points are
      // valid and other counts draw nothing. PolyBezierTo starts at the current position and so
      // needs a multiple of three.
      if (n % 3 == 1) PolyBezier(dc, pts.data(), DWORD(n));
      break;
    case kPolygon:
      Polygon(dc, pts.data(), n);
      break;
    case kPolyline:
      Polyline(dc, pts.data(), n);
      break;
    case kPolyBezierTo:
      if (n % 3 == 0) PolyBezierTo(dc, pts.data(), DWORD(n));
      break;
    default:
      PolylineTo(dc, pts.data(), DWORD(n));
      break;
  }
}

// ---- EMF decoders ----
// Count points at At of an EMF record, 32-bit pairs or 16-bit ones.
std::vector<std::pair<double, double>> EmfPoints(const MfRecord& X, size_t At, uint32_t Count, bool Small) {
  const MfBytes& R = X.R;
  size_t each = Small ? 4 : 8;
  // The count is compared with the room left before the vector is sized, so a false count cannot
  // cause a huge allocation. A 48-byte record with points from 28 has 20 bytes left: five small
  // points or two large ones. The min keeps the subtraction from wrapping.
  if (Count > (X.Size() - std::min<size_t>(X.Size(), At)) / each) X.Fail(" holds fewer points than it counts");
  std::vector<std::pair<double, double>> pts(Count);
  for (uint32_t i = 0; i < Count; ++i)
    pts[i] = Small ? std::pair<double, double>(R.I16(At + i * 4), R.I16(At + i * 4 + 2))
                   : std::pair<double, double>(R.I32(At + i * 8), R.I32(At + i * 8 + 4));
  return pts;
}
void EmfPoly(MfRecord& X) {
  // Bytes 8 to 23 hold the record's bounding rectangle, which is not needed for drawing; the count
  // follows at 24 and the points at 28.
  std::vector<POINT> pts = X.P.Pts(EmfPoints(X, 28, X.R.U32(24), X.V() & kPoints16));
  DrawPoints(X.Dc(), X.V() & ~kPoints16, pts);
}
// Variant: kPolygon or kPolyline, with kPoints16.
void EmfPolyPoly(MfRecord& X) {
  const MfBytes& R = X.R;
  uint32_t polys = R.U32(24), total = R.U32(28);
  if (polys > (X.Size() - 32) / 4) X.Fail(" holds fewer figures than it counts");
  std::vector<INT> counts(polys);
  uint64_t sum = 0;
  // Counts are capped to fit INT, and the sum is kept in 64 bits so that several large counts
  // cannot wrap round to the declared total.
  for (uint32_t i = 0; i < polys; ++i) sum += counts[i] = INT(std::min<uint32_t>(R.U32(32 + i * 4), 0x7FFFFFFF));
  // GDI walks the point array by the separate counts, so their sum has to equal the number of
  // points actually read.
  if (sum != total) X.Fail(" counts its points two ways that differ");
  std::vector<POINT> pts = X.P.Pts(EmfPoints(X, 32 + size_t(polys) * 4, total, X.V() & kPoints16));
  HDC dc = X.Dc();
  if (!dc || pts.empty()) return;
  if ((X.V() & ~kPoints16) == kPolygon) {
    PolyPolygon(dc, pts.data(), counts.data(), int(counts.size()));
  } else {
    std::vector<DWORD> c(counts.begin(), counts.end());
    PolyPolyline(dc, pts.data(), c.data(), DWORD(c.size()));
  }
}
void EmfMapMode(MfRecord& X) {
  // An unknown map mode leaves the current one in place.
  if (X.R.U32(8) >= UINT(MM_TEXT) && X.R.U32(8) <= MM_ANISOTROPIC) X.P.S.MapMode = int(X.R.U32(8));
  X.P.Update();
}
// Variant 0: set, 1: modify.
void EmfWorldTransform(MfRecord& X) {
  const MfBytes& R = X.R;
  // Mode 2 applies the new matrix before the existing world transform and mode 3 after it; mode 1
  // resets to the identity and mode 4 replaces. Any other mode changes nothing.
  MfXform x{R.F32(8), R.F32(12), R.F32(16), R.F32(20), R.F32(24), R.F32(28)};
  MfXform& world = X.P.S.World;
  if (X.V() == 0) world = x;
  else if (R.U32(32) == 1) world = MfXform{};
  else if (R.U32(32) == 2) world = x.Then(world);
  else if (R.U32(32) == 3) world = world.Then(x);
  else if (R.U32(32) == 4) world = x;
  X.P.Update();
}
void EmfCreatePen(MfRecord& X) {
  // Checked before the pen is made: if Put were the first to find a bad index, it would throw
  // while the new handle belonged to no list, and nobody would delete it. The other EMF creation
  // records follow the same order.
  X.P.CheckIndex(X.R.U32(8));
  X.P.Put(X.R.U32(8), X.P.MakePen(X.R.U32(12), X.R.I32(16), X.R.U32(24) & 0xFFFFFF, {}));
}
void EmfExtCreatePen(MfRecord& X) {
  const MfBytes& R = X.R;
  X.P.CheckIndex(R.U32(8));
  uint32_t n = R.U32(48);
  if (n > (X.Size() - 52) / 4) X.Fail(" holds fewer dashes than it counts");
  std::vector<DWORD> dashes;
  // Dash lengths count just for the custom style and at most 16 are taken, though the test above
  // holds the full declared number against the record's size.
  if ((R.U32(28) & PS_STYLE_MASK) == PS_USERSTYLE)
    for (uint32_t i = 0; i < std::min<uint32_t>(n, 16); ++i) dashes.push_back(R.U32(52 + i * 4));
  UINT style = R.U32(28);
  // A pen whose brush is null draws nothing, which a simple pen expresses as the style PS_NULL.
  if (R.U32(36) == BS_NULL) style = (style & ~PS_STYLE_MASK) | PS_NULL;
  X.P.Put(R.U32(8), X.P.MakePen(style, R.U32(32), R.U32(40) & 0xFFFFFF, dashes));
}
void EmfCreateBrush(MfRecord& X) {
  X.P.CheckIndex(X.R.U32(8));
  X.P.Put(X.R.U32(8), X.P.MakeBrush(X.R.U32(12), X.R.U32(16) & 0xFFFFFF, X.R.U32(20)));
}
void EmfCreateFont(MfRecord& X) {
  const MfBytes& R = X.R;
  X.P.CheckIndex(R.U32(8));
  LOGFONTW f;
  f.lfHeight = R.I32(12), f.lfWidth = R.I32(16), f.lfEscapement = R.I32(20), f.lfOrientation = R.I32(24);
  f.lfWeight = R.I32(28), f.lfItalic = R.U8(32), f.lfUnderline = R.U8(33), f.lfStrikeOut = R.U8(34);
  f.lfCharSet = R.U8(35), f.lfOutPrecision = R.U8(36), f.lfClipPrecision = R.U8(37), f.lfQuality = R.U8(38);
  f.lfPitchAndFamily = R.U8(39);
  // 32 UTF-16 units from offset 40 end at 104, the least size this record has in the table. The
  // last unit is not copied.
  for (int i = 0; i < LF_FACESIZE - 1; ++i) f.lfFaceName[i] = char16_t(R.U16(40 + i * 2));
  X.P.Put(R.U32(8), X.P.MakeFont(f));
  X.P.FontCharSets[R.U32(8)] = f.lfCharSet;
}
void EmfPatternBrush(MfRecord& X) {
  const MfBytes& R = X.R;
  X.P.CheckIndex(R.U32(8));
  MfDib dib;
  HGDIOBJ made = nullptr;
  // The bitmap is read before the DC is tested, so a malformed pattern fails the file in the
  // checking walk. A skipped kind leaves made null, and selecting that slot later keeps the brush
  // in force.
  if (MfReadDib(R, R.U32(16), R.U32(20), R.U32(24), R.U32(28), dib) && X.Dc()) {
    // The brush keeps its own copy of the pattern's pixels.
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &dib.Info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp) {
      // Has to be the same row size as in MfReadDib, which has compared stride times height with
      // the bytes present; the copy below has no check of its own.
      size_t stride = (size_t(dib.W) * dib.Info.bmiHeader.biBitCount + 31) / 32 * 4;
      std::memcpy(bits, dib.Bits, stride * size_t(dib.H));
      made = ToObj(CreatePatternBrush(bmp));
      DeleteObject(ToObj(bmp));
    }
  }
  X.P.Put(R.U32(8), made);
}
enum MfPathStep { kBeginPath, kEndPath, kCloseFigure, kFillPath, kStrokeAndFillPath, kStrokePath, kAbortPath };
void EmfPath(MfRecord& X) {
  HDC dc = X.Dc();
  if (!dc) return;
  switch (X.V()) {
    case kBeginPath:
      BeginPath(dc);
      break;
    case kEndPath:
      EndPath(dc);
      break;
    case kCloseFigure:
      CloseFigure(dc);
      break;
    case kFillPath:
      FillPath(dc);
      break;
    case kStrokeAndFillPath:
      StrokeAndFillPath(dc);
      break;
    case kStrokePath:
      StrokePath(dc);
      break;
    default:
      AbortPath(dc);
      break;
  }
}
void EmfSelectClipPath(MfRecord& X) {
  if (X.Dc()) SelectClipPath(X.Dc(), int(X.R.U32(8)));
}
void EmfClipRegion(MfRecord& X) {
  const MfBytes& R = X.R;
  HDC dc = X.Dc();
  MfPlayer& P = X.P;
  uint32_t cb = R.U32(8), mode = R.U32(12);
  // Min for this record is 16, so the subtraction cannot wrap.
  if (cb > X.Size() - 16) X.Fail(" holds less region data than it counts");
  // Copy mode with no room for a region header stands for removing the clip. The picture still
  // stays inside its rectangle, because PlayMetafileData has put that limit into the meta region,
  // which this call does not touch.
  if (mode == RGN_COPY && cb < 32) {
    if (dc) SelectClipRgn(dc, nullptr);
    return;
  }
  if (cb < 32) X.Fail(" has a truncated region");
  uint32_t n = R.U32(16 + 8);
  // The region data is a 32-byte header and 16 bytes per rectangle: a cb of 64 has room for two.
  if (n > (cb - 32) / 16) X.Fail(" holds fewer rectangles than it counts");
  if (!dc || mode < RGN_AND || mode > RGN_COPY) return;
  // The region is in device units of the reference device: only the frame mapping applies.
  // Only what lies inside the picture's rectangle can show, and the region is made of all
  // its rectangles at once.
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER));
  DWORD kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    size_t o = 48 + i * 16;
    auto fx = [&](double x, double y) {
      const MfXform& F = P.Frame;
      return POINT{MfPlayer::Clamp(F.A * x + F.C * y + F.E), MfPlayer::Clamp(F.B * x + F.D * y + F.F)};
    };
    POINT a = fx(R.I32(o), R.I32(o + 4)), b = fx(R.I32(o + 8), R.I32(o + 12));
    // Bounds is in the DC's logical units and sorted, as is each rectangle at this point, so the
    // overlap is found before the conversion to device units. Rectangles with no overlap are
    // skipped.
    RECT q{std::max(std::min(a.x, b.x), P.Bounds.left), std::max(std::min(a.y, b.y), P.Bounds.top),
           std::min(std::max(a.x, b.x), P.Bounds.right), std::min(std::max(a.y, b.y), P.Bounds.bottom)};
    if (q.left >= q.right || q.top >= q.bottom) continue;
    // Regions are in the destination's device units: map the logical corners first.
    LPtoDP(dc, reinterpret_cast<POINT*>(&q), 2);
    // The DC's own mapping may flip an axis, so the corners are sorted a second time.
    if (q.left > q.right) std::swap(q.left, q.right);
    if (q.top > q.bottom) std::swap(q.top, q.bottom);
    data.insert(data.end(), reinterpret_cast<const uint8_t*>(&q), reinterpret_cast<const uint8_t*>(&q + 1));
    ++kept;
  }
  RGNDATAHEADER head{};
  head.dwSize = sizeof(RGNDATAHEADER);
  head.iType = 1;  // RDH_RECTANGLES
  head.nCount = kept;
  head.nRgnSize = DWORD(kept * sizeof(RECT));
  std::memcpy(data.data(), &head, sizeof head);
  // Runs with a count of 0 as well, since an empty region has a meaning: in copy or intersect mode
  // it hides whatever follows.
  HRGN all = ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
  if (all) {
    ExtSelectClipRgn(dc, all, int(mode));
    DeleteObject(all);
  }
}
// Variant 0: BitBlt, 1: StretchBlt.
void EmfBitBlt(MfRecord& X) {
  const MfBytes& R = X.R;
  const bool stretch = X.V() == 1;
  double x = R.I32(24), y = R.I32(28), w = R.I32(32), h = R.I32(36);
  DWORD rop = R.U32(40);
  int sx = R.I32(44), sy = R.I32(48);
  uint32_t usage = R.U32(80), offBmi = R.U32(84), cbBmi = R.U32(88), offBits = R.U32(92), cbBits = R.U32(96);
  // BitBlt's record has no source size, and its picture is not scaled, so the destination's size
  // in logical units is used. The fields at 100 and 104 exist in the stretching record alone,
  // whose least size is 108.
  int sw = stretch ? R.I32(100) : int(w), sh = stretch ? R.I32(104) : int(h);
  // Without a source bitmap the operation works on the brush and the destination, so it becomes a
  // pattern fill.
  if (cbBmi == 0) {
    X.P.Pat(x, y, w, h, rop);
    return;
  }
  MfDib dib;
  if (MfReadDib(R, offBmi, cbBmi, offBits, cbBits, dib)) X.P.Dib(x, y, w, h, sx, sy, sw, sh, dib, usage, rop);
}
void EmfStretchDIBits(MfRecord& X) {
  const MfBytes& R = X.R;
  MfDib dib;
  if (MfReadDib(R, R.U32(48), R.U32(52), R.U32(56), R.U32(60), dib))
    X.P.Dib(R.I32(24), R.I32(28), R.I32(72), R.I32(76), R.I32(32), R.I32(36), R.I32(40), R.I32(44), dib, R.U32(64),
            R.U32(68));
}
// Variant: the bytes of a character (1: ANSI, 2: UTF-16).
void EmfTextOut(MfRecord& X) {
  const MfBytes& R = X.R;
  const size_t unit = size_t(X.V()), size = X.Size();
  uint32_t n = R.U32(44), offStr = R.U32(48), opts = R.U32(52), offDx = R.U32(72);
  // The text offset counts from the start of the record. The comparisons run in this order so that
  // size - offStr cannot wrap and n is known to be small before it is multiplied.
  if (n > size || offStr > size || size_t(n) * unit > size - offStr) X.Fail(" has its text outside the record");
  // An offset of 0 means there are no advances; otherwise there are four bytes per character. Both
  // tests precede the DC test below, so reading a file checks them too.
  if (offDx && (offDx > size || size_t(n) * 4 > size - offDx)) X.Fail(" has its character advances outside the record");
  if (!X.Dc()) return;
  std::u16string s(n, u'\0');
  if (unit == 1) s = WmfText(R, offStr, n, X.P.CharSet);
  else
    for (uint32_t i = 0; i < n; ++i) s[i] = char16_t(R.U16(offStr + i * 2));
  std::vector<double> dx;
  if (offDx)
    for (uint32_t i = 0; i < n; ++i) dx.push_back(R.I32(offDx + i * 4));
  RECT rc{R.I32(56), R.I32(60), R.I32(64), R.I32(68)};
  X.P.Text(R.I32(36), R.I32(40), opts, (opts & (ETO_OPAQUE | ETO_CLIPPED)) ? &rc : nullptr, s, dx);
}

// ---- WMF decoders ----
// Variant: kPolygon or kPolyline.
void WmfPoly(MfRecord& X) {
  const MfBytes& R = X.R;
  size_t n = R.U16(6);
  // Unlike the arguments of other WMF records, points are stored x first and in drawing order,
  // four bytes each from offset 8.
  if (n > (X.Size() - 8) / 4) X.Fail(" holds fewer points than it counts");
  std::vector<std::pair<double, double>> in(n);
  for (size_t i = 0; i < n; ++i) in[i] = {R.I16(8 + i * 4), R.I16(10 + i * 4)};
  std::vector<POINT> pts = X.P.Pts(in);
  DrawPoints(X.Dc(), X.V(), pts);
}
void WmfPolyPolygon(MfRecord& X) {
  const MfBytes& R = X.R;
  size_t polys = R.U16(6);
  if (polys > (X.Size() - 8) / 2) X.Fail(" holds fewer figures than it counts");
  std::vector<INT> counts(polys);
  size_t total = 0;
  for (size_t i = 0; i < polys; ++i) total += counts[i] = R.U16(8 + i * 2);
  size_t at = 8 + polys * 2;
  // The counts are added up from the record itself, so here they are compared with the bytes left
  // after the count array, and GDI cannot be led past the points read.
  if (total > (X.Size() - at) / 4) X.Fail(" holds fewer points than it counts");
  std::vector<std::pair<double, double>> in(total);
  for (size_t i = 0; i < total; ++i) in[i] = {R.I16(at + i * 4), R.I16(at + i * 4 + 2)};
  std::vector<POINT> pts = X.P.Pts(in);
  if (X.Dc() && total) PolyPolygon(X.Dc(), pts.data(), counts.data(), int(polys));
}
void WmfOffsetWindowOrg(MfRecord& X) {
  // Shifts the origin relative to its present place; DecOrigin replaces it.
  X.P.S.WOx += X.Int(0), X.P.S.WOy += X.Int(1);
  X.P.Update();
}
// The fields of a created object are a structure stored in its own order, not reversed arguments,
// so they are read at fixed offsets: style at 6, width at 8, an unused height at 10 and the colour
// at 12.
void WmfCreatePen(MfRecord& X) { X.P.PutNext(X.P.MakePen(X.R.U16(6), X.R.I16(8), X.R.U32(12) & 0xFFFFFF, {})); }
void WmfCreateBrush(MfRecord& X) { X.P.PutNext(X.P.MakeBrush(X.R.U16(6), X.R.U32(8) & 0xFFFFFF, X.R.U16(12))); }
void WmfCreateFont(MfRecord& X) {
  const MfBytes& R = X.R;
  LOGFONTW f;
  f.lfHeight = R.I16(6), f.lfWidth = R.I16(8), f.lfEscapement = R.I16(10), f.lfOrientation = R.I16(12);
  f.lfWeight = R.I16(14), f.lfItalic = R.U8(16), f.lfUnderline = R.U8(17), f.lfStrikeOut = R.U8(18);
  f.lfCharSet = R.U8(19), f.lfOutPrecision = R.U8(20), f.lfClipPrecision = R.U8(21), f.lfQuality = R.U8(22);
  f.lfPitchAndFamily = R.U8(23);
  // The face name is a byte string running to a zero byte or to the end of the record, and at most
  // 31 characters are taken. It is converted with the font's own character set.
  size_t len = 0;
  while (len < LF_FACESIZE - 1 && 24 + len < X.Size() && R.U8(24 + len)) ++len;
  std::u16string face = WmfText(R, 24, len, f.lfCharSet);
  for (size_t i = 0; i < face.size() && i < LF_FACESIZE - 1; ++i) f.lfFaceName[i] = face[i];
  // Must come before PutNext: the slot asked for here is the one PutNext is about to take, and
  // asked afterwards LowestFree would name the next one.
  if (size_t slot = X.P.LowestFree(); slot != std::string::npos) X.P.FontCharSets[slot] = f.lfCharSet;
  X.P.PutNext(X.P.MakeFont(f));
}
// Objects this reader does not make still take their slot, so later indices stay right.
void WmfPlaceholder(MfRecord& X) { X.P.PutNext(nullptr); }
void WmfTextOut(MfRecord& X) {
  const MfBytes& R = X.R;
  // The text is padded to an even length, and y and x follow it. Five characters take six bytes
  // from offset 8, so y is at 14 and x at 16.
  size_t n = R.U16(6), padded = (n + 1) & ~size_t(1);
  if (8 + padded + 4 > X.Size()) X.Fail(" has its text outside the record");
  std::u16string s = WmfText(R, 8, n, X.P.CharSet);
  X.P.Text(R.I16(8 + padded + 2), R.I16(8 + padded), 0, nullptr, s, {});
}
void WmfExtTextOut(MfRecord& X) {
  const MfBytes& R = X.R;
  const size_t size = X.Size();
  double y = R.I16(6), x = R.I16(8);
  size_t n = R.U16(10);
  UINT opts = R.U16(12);
  size_t at = 14;
  RECT rc{};
  // The rectangle is present in the record just when one of these options is set, and it moves the
  // text from offset 14 to 22.
  bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
  if (hasRect) {
    if (size < at + 8) X.Fail(" is shorter than its fields");
    rc = RECT{R.I16(at), R.I16(at + 2), R.I16(at + 4), R.I16(at + 6)};
    at += 8;
  }
  size_t padded = (n + 1) & ~size_t(1);
  if (n > size || at + n > size) X.Fail(" has its text outside the record");
  std::u16string s = WmfText(R, at, n, X.P.CharSet);
  std::vector<double> dx;
  // Advances are optional: they are used when the record has room for all n of them and otherwise
  // left to the font. Three characters without a rectangle put them at 14 + 4 = 18, so the record
  // needs 24 bytes.
  if (at + padded + n * 2 <= size)
    for (size_t i = 0; i < n; ++i) dx.push_back(R.I16(at + padded + i * 2));
  X.P.Text(x, y, opts, hasRect ? &rc : nullptr, s, dx);
}
// The DIB at At of a WMF record, its bits after its colours (entries of Entry bytes); false for
// a kind of bitmap that is skipped.
bool WmfDib(const MfRecord& X, size_t At, size_t Entry, MfDib& Dib) {
  const MfBytes& R = X.R;
  const size_t size = X.Size();
  // The header is needed first to learn where the bits begin, as a WMF record gives no offset for
  // them. The table's least sizes make sure that At does not pass the end of the record.
  if (!MfReadDibHeader(R, At, size - At, Dib)) return false;
  size_t head = Dib.Info.bmiHeader.biSize, bpp = Dib.Info.bmiHeader.biBitCount;
  size_t colours = bpp <= 8 ? (Dib.Info.bmiHeader.biClrUsed ? Dib.Info.bmiHeader.biClrUsed : size_t(1) << bpp) : 0;
  if (Dib.Info.bmiHeader.biCompression == BI_BITFIELDS) colours = 3;
  // For an 8-bit bitmap at 28 with a 40-byte header and 256 entries of four bytes the bits start
  // at 28 + 40 + 1024 = 1092. With palette indices an entry has two bytes and the bits start at
  // 580.
  size_t bits = At + head + colours * Entry;
  if (bits > size) X.Fail(" has a bitmap outside the record");
  // Its result is not needed, since the same header was accepted above; the call fills in Bits and
  // throws when the bits are too few.
  MfReadDib(R, At, size - At, bits, size - bits, Dib);
  return true;
}
void WmfStretchDib(MfRecord& X) {
  const MfBytes& R = X.R;
  auto w = [&](int i) { return double(R.I16(6 + i * 2)); };
  MfDib dib;
  // The colour usage in the record decides the width of a table entry: two bytes for an index into
  // the palette, four for a colour.
  if (WmfDib(X, 28, R.U16(10) == DIB_PAL_COLORS ? 2 : 4, dib))
    X.P.Dib(w(10), w(9), w(8), w(7), int(w(6)), int(w(5)), int(w(4)), int(w(3)), dib, R.U16(10), R.U32(6));
}
// Variant 0: DIBBITBLT, 1: DIBSTRETCHBLT.
void WmfDibBlt(MfRecord& X) {
  const MfBytes& R = X.R;
  auto w = [&](int i) { return double(R.I16(6 + i * 2)); };
  const bool stretch = X.V() == 1;
  const size_t fixed = X.Kind.Min;  // parameters before the bitmap
  // Without a bitmap the record has a reserved word before the destination and fills with the
  // brush.
  if (X.Size() == 6 + (fixed + 1) * 2) {
    int d = stretch ? 7 : 5;
    X.P.Pat(w(d + 3), w(d + 2), w(d + 1), w(d), R.U32(6));
    return;
  }
  MfDib dib;
  if (!WmfDib(X, 6 + fixed * 2, 4, dib)) return;
  if (stretch)
    X.P.Dib(w(9), w(8), w(7), w(6), int(w(5)), int(w(4)), int(w(3)), int(w(2)), dib, DIB_RGB_COLORS, R.U32(6));
  else X.P.Dib(w(7), w(6), w(5), w(4), int(w(3)), int(w(2)), int(w(5)), int(w(4)), dib, DIB_RGB_COLORS, R.U32(6));
}

// ---- the tables ----
constexpr MfRecordKind EmfRec(Emr Type, uint32_t MinBytes, MfDecode Decode, int Variant = 0) {
  return MfRecordKind{uint32_t(Type), MinBytes, Decode, Variant};
}
constexpr MfRecordKind WmfRec(Wmr Fn, uint32_t ArgWords, MfDecode Decode, int Variant = 0) {
  return MfRecordKind{uint32_t(Fn), ArgWords, Decode, Variant};
}

// Minimum sizes cover the fields a decoder reads at fixed offsets; variable parts are checked by
// the decoder itself. The order of rows is free, but a type must appear once and be below 128, the
// size of the lookup array in EmfKind.
const MfRecordKind kEmfRecords[] = {
    EmfRec(Emr::PolyBezier, 28, EmfPoly, kPolyBezier),
    EmfRec(Emr::Polygon, 28, EmfPoly, kPolygon),
    EmfRec(Emr::Polyline, 28, EmfPoly, kPolyline),
    EmfRec(Emr::PolyBezierTo, 28, EmfPoly, kPolyBezierTo),
    EmfRec(Emr::PolylineTo, 28, EmfPoly, kPolylineTo),
    EmfRec(Emr::PolyBezier16, 28, EmfPoly, kPolyBezier | kPoints16),
    EmfRec(Emr::Polygon16, 28, EmfPoly, kPolygon | kPoints16),
    EmfRec(Emr::Polyline16, 28, EmfPoly, kPolyline | kPoints16),
    EmfRec(Emr::PolyBezierTo16, 28, EmfPoly, kPolyBezierTo | kPoints16),
    EmfRec(Emr::PolylineTo16, 28, EmfPoly, kPolylineTo | kPoints16),
    EmfRec(Emr::PolyPolyline, 32, EmfPolyPoly, kPolyline),
    EmfRec(Emr::PolyPolygon, 32, EmfPolyPoly, kPolygon),
    EmfRec(Emr::PolyPolyline16, 32, EmfPolyPoly, kPolyline | kPoints16),
    EmfRec(Emr::PolyPolygon16, 32, EmfPolyPoly, kPolygon | kPoints16),
    EmfRec(Emr::SetWindowExtEx, 16, DecExtent, 0),
    EmfRec(Emr::SetViewportExtEx, 16, DecExtent, 1),
    EmfRec(Emr::SetWindowOrgEx, 16, DecOrigin, 0),
    EmfRec(Emr::SetViewportOrgEx, 16, DecOrigin, 1),
    EmfRec(Emr::SetPixelV, 20, DecSetPixel),
    EmfRec(Emr::SetMapMode, 12, EmfMapMode),
    EmfRec(Emr::SetBkMode, 12, DecMode, kBkMode),
    EmfRec(Emr::SetPolyFillMode, 12, DecMode, kPolyFillMode),
    EmfRec(Emr::SetRop2, 12, DecMode, kRop2),
    EmfRec(Emr::SetStretchBltMode, 12, DecMode, kStretchBltMode),
    EmfRec(Emr::SetTextAlign, 12, DecMode, kTextAlign),
    EmfRec(Emr::SetArcDirection, 12, DecMode, kArcDirection),
    EmfRec(Emr::SetTextColor, 12, DecTextColor),
    EmfRec(Emr::SetBkColor, 12, DecBkColor),
    EmfRec(Emr::MoveToEx, 16, DecMoveLine, 0),
    EmfRec(Emr::LineTo, 16, DecMoveLine, 1),
    EmfRec(Emr::ExcludeClipRect, 24, DecClipBox, 1),
    EmfRec(Emr::IntersectClipRect, 24, DecClipBox, 0),
    EmfRec(Emr::SaveDC, 8, DecSaveDC),
    EmfRec(Emr::RestoreDC, 12, DecRestoreDC),
    EmfRec(Emr::SetWorldTransform, 32, EmfWorldTransform, 0),
    EmfRec(Emr::ModifyWorldTransform, 36, EmfWorldTransform, 1),
    EmfRec(Emr::SelectObject, 12, DecSelectObject),
    EmfRec(Emr::DeleteObject, 12, DecDeleteObject),
    EmfRec(Emr::CreatePen, 28, EmfCreatePen),
    EmfRec(Emr::ExtCreatePen, 52, EmfExtCreatePen),
    EmfRec(Emr::CreateBrushIndirect, 24, EmfCreateBrush),
    EmfRec(Emr::ExtCreateFontIndirectW, 104, EmfCreateFont),
    EmfRec(Emr::CreateDibPatternBrushPt, 32, EmfPatternBrush),
    EmfRec(Emr::Ellipse, 24, DecShape, kEllipse),
    EmfRec(Emr::Rectangle, 24, DecShape, kRectangle),
    EmfRec(Emr::RoundRect, 32, DecShape, kRoundRect),
    EmfRec(Emr::Arc, 40, DecArc, kArc),
    EmfRec(Emr::Chord, 40, DecArc, kChord),
    EmfRec(Emr::Pie, 40, DecArc, kPie),
    EmfRec(Emr::ArcTo, 40, DecArc, kArcTo),
    EmfRec(Emr::BeginPath, 8, EmfPath, kBeginPath),
    EmfRec(Emr::EndPath, 8, EmfPath, kEndPath),
    EmfRec(Emr::CloseFigure, 8, EmfPath, kCloseFigure),
    EmfRec(Emr::FillPath, 8, EmfPath, kFillPath),
    EmfRec(Emr::StrokeAndFillPath, 8, EmfPath, kStrokeAndFillPath),
    EmfRec(Emr::StrokePath, 8, EmfPath, kStrokePath),
    EmfRec(Emr::AbortPath, 8, EmfPath, kAbortPath),
    EmfRec(Emr::SelectClipPath, 12, EmfSelectClipPath),
    EmfRec(Emr::ExtSelectClipRgn, 16, EmfClipRegion),
    EmfRec(Emr::BitBlt, 100, EmfBitBlt, 0),
    EmfRec(Emr::StretchBlt, 108, EmfBitBlt, 1),
    EmfRec(Emr::StretchDIBits, 80, EmfStretchDIBits),
    EmfRec(Emr::ExtTextOutA, 76, EmfTextOut, 1),
    EmfRec(Emr::ExtTextOutW, 76, EmfTextOut, 2),
};

// Here the second number is also the argument count from which MfRecord::At works out positions,
// so for decoders shared with EMF it has to be exact. Records with a layout of their own state
// just the words their decoder needs.
const MfRecordKind kWmfRecords[] = {
    WmfRec(Wmr::SetBkColor, 2, DecBkColor),
    WmfRec(Wmr::SetTextColor, 2, DecTextColor),
    WmfRec(Wmr::SetBkMode, 1, DecMode, kBkMode),
    WmfRec(Wmr::SetRop2, 1, DecMode, kRop2),
    WmfRec(Wmr::SetPolyFillMode, 1, DecMode, kPolyFillMode),
    WmfRec(Wmr::SetStretchBltMode, 1, DecMode, kStretchBltMode),
    WmfRec(Wmr::SetTextAlign, 1, DecMode, kTextAlign),
    WmfRec(Wmr::SetMapMode, 1, DecIgnored),  // the placeable header's box decides
    WmfRec(Wmr::SetWindowOrg, 2, DecOrigin, 0),
    WmfRec(Wmr::SetWindowExt, 2, DecExtent, 0),
    WmfRec(Wmr::OffsetWindowOrg, 2, WmfOffsetWindowOrg),
    WmfRec(Wmr::SetViewportOrg, 2, DecIgnored),  // the destination decides
    WmfRec(Wmr::SetViewportExt, 2, DecIgnored),
    WmfRec(Wmr::LineTo, 2, DecMoveLine, 1),
    WmfRec(Wmr::MoveTo, 2, DecMoveLine, 0),
    WmfRec(Wmr::ExcludeClipRect, 4, DecClipBox, 1),
    WmfRec(Wmr::IntersectClipRect, 4, DecClipBox, 0),
    WmfRec(Wmr::Ellipse, 4, DecShape, kEllipse),
    WmfRec(Wmr::Rectangle, 4, DecShape, kRectangle),
    WmfRec(Wmr::RoundRect, 6, DecShape, kRoundRect),
    WmfRec(Wmr::Arc, 8, DecArc, kArc),
    WmfRec(Wmr::Pie, 8, DecArc, kPie),
    WmfRec(Wmr::Chord, 8, DecArc, kChord),
    WmfRec(Wmr::SetPixel, 4, DecSetPixel),
    WmfRec(Wmr::SaveDC, 0, DecSaveDC),
    WmfRec(Wmr::RestoreDC, 1, DecRestoreDC),
    WmfRec(Wmr::Polygon, 1, WmfPoly, kPolygon),
    WmfRec(Wmr::Polyline, 1, WmfPoly, kPolyline),
    WmfRec(Wmr::PolyPolygon, 1, WmfPolyPolygon),
    WmfRec(Wmr::SelectObject, 1, DecSelectObject),
    WmfRec(Wmr::DeleteObject, 1, DecDeleteObject),
    WmfRec(Wmr::CreatePenIndirect, 5, WmfCreatePen),
    WmfRec(Wmr::CreateBrushIndirect, 4, WmfCreateBrush),
    WmfRec(Wmr::CreateFontIndirect, 9, WmfCreateFont),
    WmfRec(Wmr::CreatePalette, 0, WmfPlaceholder),
    WmfRec(Wmr::CreatePatternBrush, 0, WmfPlaceholder),
    WmfRec(Wmr::DibCreatePatternBrush, 0, WmfPlaceholder),
    WmfRec(Wmr::CreateRegion, 0, WmfPlaceholder),
    WmfRec(Wmr::TextOut, 1, WmfTextOut),
    WmfRec(Wmr::ExtTextOut, 4, WmfExtTextOut),
    WmfRec(Wmr::StretchDib, 11, WmfStretchDib),
    WmfRec(Wmr::DibStretchBlt, 10, WmfDibBlt, 1),
    WmfRec(Wmr::DibBitBlt, 8, WmfDibBlt, 0),
};

// The kind of an EMF record type or a WMF function; null for records of no interest here.
const MfRecordKind* EmfKind(uint32_t Type) {
  // Built on the first call and shared afterwards; the language makes the initialisation of a
  // local static run once even with several threads.
  static const std::array<const MfRecordKind*, 128> index = [] {
    std::array<const MfRecordKind*, 128> a{};
    for (const MfRecordKind& k : kEmfRecords) a[k.Type] = &k;
    return a;
  }();
  return Type < index.size() ? index[Type] : nullptr;
}
const MfRecordKind* WmfKind(uint32_t Fn) {
  // The low byte tells every function of the table apart.
  static const std::array<const MfRecordKind*, 256> index = [] {
    std::array<const MfRecordKind*, 256> a{};
    for (const MfRecordKind& k : kWmfRecords) a[k.Type & 0xFF] = &k;
    return a;
  }();
  const MfRecordKind* k = index[Fn & 0xFF];
  // A function outside the table may share its low byte with one inside it, so the full value is
  // compared before the row is used.
  return k && k->Type == Fn ? k : nullptr;
}

// ---- the walks ----
// Walks the records of an enhanced metafile whose header was read; P plays or checks.
void EmfWalk(const MfBytes& D, const EmfInfo& H, MfPlayer& P) {
  // The table gets the size the header declares and does not grow; this is what CheckIndex
  // measures against.
  P.Objects.assign(H.Handles, nullptr);
  P.FontCharSets.assign(H.Handles, 0);
  size_t off = 0, index = 0;
  bool eof = false;
  while (off < H.Bytes && !eof) {
    if (H.Bytes - off < 8) MfFail("the enhanced metafile ends inside a record");
    uint32_t type = D.U32(off), size = D.U32(off + 4);
    // A size of at least 8 also guarantees that the loop moves forward; a zero would repeat the
    // same record for ever.
    if (size < 8 || size % 4) MfFail(MfWhere(false, index, type) + " has an impossible size " + std::to_string(size));
    if (size > H.Bytes - off) MfFail(MfWhere(false, index, type) + " runs past the end of the metafile");
    if (index == 0 && type != uint32_t(Emr::Header)) MfFail("the enhanced metafile does not start with its header");
    const MfRecordKind* kind = EmfKind(type);
    // Done before the decoder runs, which is why decoders read their fixed fields and subtract
    // fixed offsets from the size without a test of their own.
    if (kind && size < kind->Min) MfFail(MfWhere(false, index, type) + " is shorter than its fields");
    // The end record stops the walk even if declared bytes remain, and reaching the declared size
    // without one is accepted as well. The header record has no row in the table and is stepped
    // over like other records without a decoder.
    if (type == uint32_t(Emr::Eof)) eof = true;
    else if (kind) {
      MfRecord rec{MfBytes{D.P + off, size}, index, type, false, *kind, P};
      kind->Decode(rec);
    }
    off += size;
    ++index;
  }
}

void WmfWalk(const MfBytes& D, const WmfInfo& H, MfPlayer& P) {
  P.Objects.assign(H.Objects, nullptr);
  P.Used.assign(H.Objects, false);
  P.Fresh = 0;
  P.Freed.clear();
  P.FontCharSets.assign(H.Objects, 0);
  // Records start after the 18-byte metafile header. The object table above is sized from that
  // header, and the slot bookkeeping starts empty to match.
  size_t off = H.Start + 18, index = 0;
  while (off < H.Bytes) {
    if (H.Bytes - off < 6) MfFail("the Windows metafile ends inside a record");
    uint64_t words = D.U32(off);
    uint16_t fn = D.U16(off + 4);
    // Three words are the record's own size and function; a smaller value could not move the walk
    // forward properly.
    if (words < 3) MfFail(MfWhere(true, index, fn) + " has an impossible size");
    if (words * 2 > H.Bytes - off) MfFail(MfWhere(true, index, fn) + " runs past the end of the metafile");
    size_t size = size_t(words * 2);
    if (fn == uint16_t(Wmr::Eof)) break;
    if (const MfRecordKind* kind = WmfKind(fn)) {
      if (size < 6 + size_t(kind->Min) * 2) MfFail(MfWhere(true, index, fn) + " is shorter than its fields");
      MfRecord rec{MfBytes{D.P + off, size}, index, fn, true, *kind, P};
      kind->Decode(rec);
    }
    off += size;
    ++index;
  }
}

// ---- the metafile object ----
struct MfFile {
  bool Wmf = false;
  EmfInfo Emf;
  WmfInfo Win;
};

MfFile MfParse(const std::vector<uint8_t>& Data) {
  MfBytes D{Data.data(), Data.size()};
  MfFile f;
  // Wmf tells which of the two infos is filled; the other keeps its defaults and must not be used.
  f.Wmf = D.N >= 4 && D.U32(0) == kPlaceableKey;
  if (f.Wmf) f.Win = WmfHead(D);
  else f.Emf = EmfHead(D);
  return f;
}

// Frame of a loaded metafile in 0.01 mm.
RECT MfFrame(const MfFile& F) {
  if (!F.Wmf) return RECT{F.Emf.Frame.left, F.Emf.Frame.top, F.Emf.Frame.right, F.Emf.Frame.bottom};
  // Converts units of Inch per inch to hundredths of a millimetre: 720 units at 1440 per inch are
  // 1270, or 12.7 mm.
  auto mm = [&](int v) { return LONG(std::lround(v * 2540.0 / F.Win.Inch)); };
  return RECT{mm(std::min(F.Win.Left, F.Win.Right)), mm(std::min(F.Win.Top, F.Win.Bottom)),
              mm(std::max(F.Win.Left, F.Win.Right)), mm(std::max(F.Win.Top, F.Win.Bottom))};
}

void MfPlay(HDC Dc, const std::vector<uint8_t>& Data, const RECT& R, std::vector<HGDIOBJ>& Made) {
  MfFile f = MfParse(Data);
  // The mapping below uses R as given, so a destination with swapped edges mirrors the picture.
  // The sorted copy serves for clipping.
  const RECT Box{std::min(R.left, R.right), std::min(R.top, R.bottom), std::max(R.left, R.right),
                 std::max(R.top, R.bottom)};
  MfBytes D{Data.data(), Data.size()};
  MfXform frame;
  if (f.Wmf) {
    // Logical units of the box map onto the rectangle.
    double bw = double(f.Win.Right) - f.Win.Left, bh = double(f.Win.Bottom) - f.Win.Top;
    // With a box from 0 to 1440 and a destination from 100 to 196 the scale is 96 / 1440 and the
    // offset 100. The divisors are not zero because WmfHead rejects an empty box.
    frame.A = (double(R.right) - R.left) / bw;
    frame.D = (double(R.bottom) - R.top) / bh;
    frame.E = R.left - f.Win.Left * frame.A;
    frame.F = R.top - f.Win.Top * frame.D;
    MfPlayer p(Dc, frame, 96 / 25.4, 96 / 25.4, true);
    p.Bounds = Box;
    p.S.MapMode = MM_ANISOTROPIC;
    // Window and viewport both start as the bounding box, so the page step is the identity until
    // the file sets its own window. A file that then sets an extent of 2880 over a box of 1440
    // gets a scale of 0.5 and still fills the same box.
    p.S.WOx = p.S.VOx = f.Win.Left, p.S.WOy = p.S.VOy = f.Win.Top;
    p.S.WEx = p.S.VEx = bw, p.S.WEy = p.S.VEy = bh;
    p.Update();
    // A record that fails ends the drawing, and what was drawn before stays. The exception must
    // not pass this point, or Release would be skipped and the handles lost.
    try {
      WmfWalk(D, f.Win, p);
    } catch (const MfBad&) {}
    p.Release(Made);
    return;
  }
  // The frame (0.01 mm) in reference-device pixels maps onto the rectangle.
  double fl = f.Emf.Frame.left * f.Emf.PxPerMmX / 100, ft = f.Emf.Frame.top * f.Emf.PxPerMmY / 100;
  double fr = f.Emf.Frame.right * f.Emf.PxPerMmX / 100, fb = f.Emf.Frame.bottom * f.Emf.PxPerMmY / 100;
  frame.A = (double(R.right) - R.left) / (fr - fl);
  frame.D = (double(R.bottom) - R.top) / (fb - ft);
  frame.E = R.left - fl * frame.A;
  frame.F = R.top - ft * frame.D;
  MfPlayer p(Dc, frame, f.Emf.PxPerMmX, f.Emf.PxPerMmY, false);
  p.Bounds = Box;
  try {
    EmfWalk(D, f.Emf, p);
  } catch (const MfBad&) {}
  p.Release(Made);
}

// ---- writing a picture as a metafile file ----
void Put16(std::vector<uint8_t>& O, uint32_t V) {
  // Low byte first, matching MfBytes::U16.
  O.push_back(uint8_t(V));
  O.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& O, uint32_t V) {
  Put16(O, V & 0xFFFF);
  Put16(O, V >> 16);
}
// Overwrites four bytes that must already exist. It serves for fields whose value is known only
// after later records have been written.
void Set32(std::vector<uint8_t>& O, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) O[At + i] = uint8_t(V >> (8 * i));
}

// A 24-bit bottom-up DIB (header and bits) of the picture's pixels: the drawn colours with the
// untouched pixels black (Mask false), or black where drawn and white elsewhere (Mask true).
std::vector<uint8_t> MfDibOf(const GdiPixels& Px, bool Mask) {
  std::vector<uint8_t> o;
  Put32(o, 40), Put32(o, uint32_t(Px.Width)), Put32(o, uint32_t(Px.Height)), Put16(o, 1), Put16(o, 24);
  for (int i = 0; i < 6; ++i) Put32(o, 0);
  // Rows are padded to a multiple of four: 5 pixels give (15 + 3) & ~3 = 16 bytes. The zeros from
  // the resize serve as the padding.
  size_t stride = (size_t(Px.Width) * 3 + 3) & ~size_t(3);
  size_t start = o.size();
  o.resize(start + stride * size_t(Px.Height), 0);
  for (int y = 0; y < Px.Height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(Px.Bits + ptrdiff_t(y) * Px.Stride);
    // The source is read from the top while the file stores the bottom row first, so row 0 goes to
    // the end.
    uint8_t* out = o.data() + start + size_t(Px.Height - 1 - y) * stride;
    for (int x = 0; x < Px.Width; ++x) {
      // A top byte of 0xFF marks a pixel that nothing has drawn on. GdiWriteMetafile fills its
      // bitmap with that value before playing a file into it.
      bool drawn = (row[x] >> 24) != 0xFF;
      uint32_t v = Mask ? (drawn ? 0 : 0xFFFFFF) : (drawn ? row[x] & 0xFFFFFF : 0);
      out[x * 3] = uint8_t(v), out[x * 3 + 1] = uint8_t(v >> 8), out[x * 3 + 2] = uint8_t(v >> 16);
    }
  }
  return o;
}

std::vector<uint8_t> MfWriteEmf(const GdiPixels& Px, const RECT& Frame) {
  std::vector<uint8_t> o(108, 0);
  Set32(o, 0, uint32_t(Emr::Header)), Set32(o, 4, 108);
  // The bounds include their last pixel, hence the minus one.
  Set32(o, 16, uint32_t(Px.Width - 1)), Set32(o, 20, uint32_t(Px.Height - 1));
  Set32(o, 24, uint32_t(Frame.left)), Set32(o, 28, uint32_t(Frame.top));
  Set32(o, 32, uint32_t(Frame.right)), Set32(o, 36, uint32_t(Frame.bottom));
  Set32(o, 40, ENHMETA_SIGNATURE), Set32(o, 44, 0x10000);
  o[56] = 1;  // one handle: the table's reserved slot
  // The device is declared to have exactly the picture's pixels and the frame's physical size, so
  // one bitmap pixel is one device pixel when the file is played.
  Set32(o, 72, uint32_t(Px.Width)), Set32(o, 76, uint32_t(Px.Height));
  // Whole millimetres lose precision: a frame of 254 units gives 2 mm here and the exact 2540
  // micrometres in the fields below, which EmfHead prefers.
  Set32(o, 80, uint32_t((Frame.right - Frame.left) / 100)), Set32(o, 84, uint32_t((Frame.bottom - Frame.top) / 100));
  Set32(o, 100, uint32_t((Frame.right - Frame.left) * 10)), Set32(o, 104, uint32_t((Frame.bottom - Frame.top) * 10));
  // The header and the end record; blit adds one for each bitmap.
  uint32_t records = 2;
  bool any = false, all = true;
  for (int y = 0; y < Px.Height; ++y)
    for (int x = 0; x < Px.Width; ++x) {
      bool drawn = (reinterpret_cast<const uint32_t*>(Px.Bits + ptrdiff_t(y) * Px.Stride)[x] >> 24) != 0xFF;
      any = any || drawn;
      all = all && drawn;
    }
  auto blit = [&](bool Mask, DWORD Rop) {
    std::vector<uint8_t> dib = MfDibOf(Px, Mask);
    size_t at = o.size();
    // The fixed part takes 80 bytes, the bitmap header is at 80 and the bits at 120. dib already
    // has header and bits in one piece, so it is appended as it is.
    o.resize(at + 80, 0);
    Set32(o, at, uint32_t(Emr::StretchDIBits)), Set32(o, at + 4, uint32_t(80 + dib.size()));
    Set32(o, at + 16, uint32_t(Px.Width - 1)), Set32(o, at + 20, uint32_t(Px.Height - 1));
    Set32(o, at + 40, uint32_t(Px.Width)), Set32(o, at + 44, uint32_t(Px.Height));
    Set32(o, at + 48, 80), Set32(o, at + 52, 40), Set32(o, at + 56, 120), Set32(o, at + 60, uint32_t(dib.size() - 40));
    Set32(o, at + 68, Rop);
    Set32(o, at + 72, uint32_t(Px.Width)), Set32(o, at + 76, uint32_t(Px.Height));
    o.insert(o.end(), dib.begin(), dib.end());
    ++records;
  };
  // A fully drawn picture is copied. A partly drawn one takes two steps: the mask turns the drawn
  // places black and keeps the rest of the background, then the colours are ORed in, where black
  // changes nothing. An untouched picture gets no bitmap at all.
  if (any && all) blit(false, SRCCOPY);
  else if (any) blit(true, SRCAND), blit(false, SRCPAINT);
  Put32(o, uint32_t(Emr::Eof)), Put32(o, 20), Put32(o, 0), Put32(o, 16), Put32(o, 20);
  // The total size and record count are known only now and go into the header fields left zero
  // above.
  Set32(o, 48, uint32_t(o.size())), Set32(o, 52, records);
  return o;
}

std::vector<uint8_t> MfWriteWmf(const GdiPixels& Px) {
  // Coordinates in a WMF are signed 16-bit values, which limits the size written.
  int w = std::min(Px.Width, 0x7FFF), h = std::min(Px.Height, 0x7FFF);
  std::vector<uint8_t> o;
  Put32(o, kPlaceableKey), Put16(o, 0), Put16(o, 0), Put16(o, 0), Put16(o, uint32_t(w)), Put16(o, uint32_t(h));
  Put16(o, 96), Put32(o, 0);
  uint16_t sum = 0;
  // The placeable header ends with the exclusive-or of its first ten words, so it has to be
  // computed after they are in place.
  for (int i = 0; i < 10; ++i) sum ^= uint16_t(o[i * 2] | o[i * 2 + 1] << 8);
  Put16(o, sum);
  size_t head = o.size();
  // The zero at head + 6 is the file's length and the one at head + 12 the largest record, both in
  // words and both filled in at the end. The object count stays 0, as no record written here
  // creates an object.
  Put16(o, 1), Put16(o, 9), Put16(o, 0x300), Put32(o, 0), Put16(o, 0), Put32(o, 0), Put16(o, 0);
  uint32_t largest = 5;
  auto record = [&](Wmr Fn, const std::vector<uint16_t>& Params, const std::vector<uint8_t>& Tail) {
    // Three words for the size and function, then the parameters and the tail. Tail must have an
    // even length, since a record is counted in whole words.
    uint32_t words = uint32_t(3 + Params.size() + Tail.size() / 2);
    largest = std::max(largest, words);
    Put32(o, words), Put16(o, uint16_t(Fn));
    for (uint16_t v : Params) Put16(o, v);
    o.insert(o.end(), Tail.begin(), Tail.end());
  };
  record(Wmr::SetWindowOrg, {0, 0}, {});
  // Height comes before width because WMF arguments are stored in reverse.
  record(Wmr::SetWindowExt, {uint16_t(h), uint16_t(w)}, {});
  bool any = false, all = true;
  for (int y = 0; y < Px.Height; ++y)
    for (int x = 0; x < Px.Width; ++x) {
      bool drawn = (reinterpret_cast<const uint32_t*>(Px.Bits + ptrdiff_t(y) * Px.Stride)[x] >> 24) != 0xFF;
      any = any || drawn;
      all = all && drawn;
    }
  auto blit = [&](bool Mask, DWORD Rop) {
    std::vector<uint8_t> dib = MfDibOf(Px, Mask);
    if (dib.size() % 2) dib.push_back(0);
    record(Wmr::StretchDib,
           {uint16_t(Rop), uint16_t(Rop >> 16), DIB_RGB_COLORS, uint16_t(Px.Height), uint16_t(Px.Width), 0, 0,
            uint16_t(h), uint16_t(w), 0, 0},
           dib);
  };
  if (any && all) blit(false, SRCCOPY);
  else if (any) blit(true, SRCAND), blit(false, SRCPAINT);
  record(Wmr::Eof, {}, {});
  // The length leaves out the 22 bytes of the placeable header, as WmfHead expects.
  Set32(o, head + 6, uint32_t((o.size() - head) / 2));
  Set32(o, head + 12, largest);
  return o;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

HENHMETAFILE GdiReadMetafile(const uint8_t* Data, size_t Size, size_t* Used, std::string* Error) {
  try {
    MfBytes D{Data, Size};
    size_t bytes = 0;
    // The key is tested first, and the length tests come before the reads they guard. This gives
    // plain other data the simple message, not a complaint about a damaged header.
    if (Size >= 4 && D.U32(0) == kPlaceableKey) bytes = WmfHead(D).Bytes;
    else if (Size >= 44 && D.U32(0) == uint32_t(Emr::Header) && D.U32(40) == ENHMETA_SIGNATURE)
      bytes = EmfHead(D).Bytes;
    else MfFail("not a metafile");
    // Copies the declared length alone; both head functions have made sure that it does not exceed
    // Size.
    std::vector<uint8_t> data(Data, Data + bytes);
    // Check every record once, without drawing.
    MfFile f = MfParse(data);
    // Without a DC no GDI object is made, so a failure half-way leaves nothing to free. The
    // transform and scales are placeholders, as no coordinate is used for drawing.
    MfPlayer check(nullptr, MfXform{}, 1, 1, f.Wmf);
    if (f.Wmf) WmfWalk(MfBytes{data.data(), data.size()}, f.Win, check);
    else EmfWalk(MfBytes{data.data(), data.size()}, f.Emf, check);
    RECT frame = MfFrame(f);
    // A picture larger than ten metres is no picture.
    const int64_t fw = int64_t(frame.right) - frame.left, fh = int64_t(frame.bottom) - frame.top;
    if (fw > 1000000 || fh > 1000000) MfFail("the metafile's picture is implausibly large");
    // Created after the last check that can call MfFail, so a rejected file leaves no object
    // behind.
    auto* m = new Metafile;
    m->Frame = frame;
    // Size in pixels at 96 per inch: a frame 2540 wide gives 96. A very thin picture still gets
    // one pixel.
    m->Width = std::max(1, int(std::lround(double(fw) * 96 / 2540.0)));
    m->Height = std::max(1, int(std::lround(double(fh) * 96 / 2540.0)));
    m->Wmf = f.Wmf;
    m->Data = std::move(data);
    // Lets the caller go on behind the metafile when it is embedded in a larger stream. It is
    // written on success alone, as Error is on failure.
    if (Used) *Used = bytes;
    return reinterpret_cast<HENHMETAFILE>(Register(m));
  } catch (const MfBad& E) {
    if (Error) *Error = E.Why;
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
}

bool GdiIsWindowsMetafile(HENHMETAFILE Mf) {
  auto* m = As<Metafile>(Mf, Kind::Metafile);
  // A handle that is not a metafile answers false, the same as an enhanced one.
  return m && m->Wmf;
}

std::vector<uint8_t> GdiWriteMetafile(HENHMETAFILE Mf, bool Enhanced) {
  auto* m = As<Metafile>(Mf, Kind::Metafile);
  if (!m) {
    Fail(kInvalidHandle);
    return {};
  }
  // The test is true when the stored format is the one asked for, and the original bytes are then
  // returned unchanged, without a loss from redrawing.
  if (!m->Data.empty() && m->Wmf != Enhanced) return m->Data;
  // Anything else is written as its picture: a recording's own, or a loaded file played at its size.
  HBITMAP pic = m->Picture;
  HBITMAP made = nullptr;
  // At the upper limit the 32-bit bitmap takes 4096 * 4096 * 4 bytes, or 64 MiB.
  int w = std::clamp(m->Width, 1, 4096), h = std::clamp(m->Height, 1, 4096);
  if (!pic) {
    BITMAPINFO bi = TopDownInfo32(w, h);
    void* bits = nullptr;
    made = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made) return {};
    // Sets the top byte to 0xFF, the mark by which the writers recognise untouched pixels and
    // leave them transparent.
    std::fill(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * size_t(h), 0xFFFFFFFFu);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ToObj(made));
    RECT r{0, 0, w, h};
    PlayEnhMetaFile(dc, Mf, &r);
    // The bitmap is taken out of the DC before either is deleted, because GDI does not delete a
    // bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    pic = made;
  }
  GdiPixels px;
  std::vector<uint8_t> out;
  if (GdiGetBitmapPixels(pic, &px)) {
    RECT frame = m->Frame;
    // A played file's size may have been clamped, so its frame is derived anew from the bitmap at
    // 96 pixels per inch: 96 pixels give 2540. A recording keeps its own frame, moved to start at
    // 0.
    if (made) frame = RECT{0, 0, LONG(std::lround(w * 2540.0 / 96)), LONG(std::lround(h * 2540.0 / 96))};
    out = Enhanced ? MfWriteEmf(px, RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top}) : MfWriteWmf(px);
  }
  // Comes after writing because px refers to the bitmap's pixels. A recording's own picture
  // belongs to the metafile and is left alone.
  if (made) DeleteObject(ToObj(made));
  return out;
}

namespace gdi {
void PlayMetafileData(HDC Dc, const std::vector<uint8_t>& Data, const RECT& R) {
  int saved = SaveDC(Dc);
  // Without a saved state the changes below could not be undone, so nothing is drawn.
  if (saved == 0) return;
  // The picture stays inside its rectangle, whatever its records say, and starts from the
  // default state of a new DC.
  RECT box{std::min(R.left, R.right), std::min(R.top, R.bottom), std::max(R.left, R.right), std::max(R.top, R.bottom)};
  IntersectClipRect(Dc, box.left, box.top, box.right, box.bottom);
  // Moves the clip just set into the meta region. Clip records in the file replace or widen the
  // ordinary clip alone, so they cannot reach beyond the box.
  SetMetaRgn(Dc);
  SelectObject(Dc, GetStockObject(BLACK_PEN));
  SelectObject(Dc, GetStockObject(WHITE_BRUSH));
  SelectObject(Dc, GetStockObject(SYSTEM_FONT));
  SetTextColor(Dc, 0);
  SetBkColor(Dc, 0xFFFFFF);
  SetBkMode(Dc, OPAQUE);
  SetTextAlign(Dc, TA_LEFT | TA_TOP);
  SetPolyFillMode(Dc, ALTERNATE);
  SetROP2(Dc, R2_COPYPEN);
  SetArcDirection(Dc, AD_COUNTERCLOCKWISE);
  std::vector<HGDIOBJ> made;
  try {
    MfPlay(Dc, Data, R, made);
  } catch (const MfBad&) {
    // Checked when it was read: nothing to report here.
  }
  // Goes back to the level saved at the start, which also drops states the file saved and did not
  // restore. Only then are the file's pens, brushes and fonts no longer selected, so the deletion
  // has to follow and not precede it.
  RestoreDC(Dc, saved);
  for (HGDIOBJ o : made) DeleteObject(o);
}
}  // namespace gdi
