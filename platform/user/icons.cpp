/*
 * Turns bitmaps, masks or raw pixels into icon objects with premultiplied alpha, and draws,
 * scales, copies and unpacks them. A handle is the object's address, and a mutex-guarded set of
 * live objects decides whether it may be read through. Readers copy the whole object under that
 * lock and work on the copy, so no GDI call runs while the lock is held. CreateIconIndirect and
 * the icon branch of CopyImage end in CreateIconFromPixels, which checks the size and registers
 * the object; DestroyIcon frees it later, apart from the shared application icon.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/core/errors.h"
#include "platform/user/icon.h"

namespace {

struct TIconObject {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // premultiplied BGRA, top-down
  bool IsIcon = true;
  POINT HotSpot{0, 0};
  bool Shared = false;  // stock icons are never destroyed
};

struct TIconTable {
  std::mutex Lock;
  std::unordered_set<TIconObject*> Live;
};
// The table is allocated once and not deleted, so handles still resolve while static objects are
// torn down at exit.
TIconTable& Table() {
  static auto* t = new TIconTable;
  return *t;
}

// Hands the object over to the table: from here on DestroyIcon is what deletes it.
HICON Register(TIconObject* Obj) {
  std::lock_guard<std::mutex> l(Table().Lock);
  Table().Live.insert(Obj);
  return reinterpret_cast<HICON>(Obj);
}

// The object behind a handle, copied out under the lock (icons may be destroyed elsewhere).
bool Lookup(HICON Icon, TIconObject& Out) {
  // The pointer is looked up in the set before it is dereferenced, so null or a stock cursor's
  // small number just gives false.
  std::lock_guard<std::mutex> l(Table().Lock);
  auto* obj = reinterpret_cast<TIconObject*>(Icon);
  if (!Table().Live.count(obj)) return false;
  Out = *obj;
  return true;
}

// The pixels of any bitmap as 32-bit top-down rows; false for a handle that is no bitmap.
bool ReadBitmap(HBITMAP Bitmap, int& W, int& H, std::vector<uint32_t>& Px, int* Bpp = nullptr) {
  BITMAP bm;
  // A negative height marks a top-down bitmap and is legal; its magnitude is used below. Zero in
  // either direction is refused.
  if (!Bitmap || !GetObjectA(ToObj(Bitmap), sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return false;
  W = bm.bmWidth;
  H = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  if (Bpp) *Bpp = bm.bmBitsPixel;
  Px.assign(size_t(W) * size_t(H), 0);
  BITMAPINFO bi = TopDownInfo32(W, H);
  HDC dc = CreateCompatibleDC(nullptr);
  int got = GetDIBits(dc, Bitmap, 0, UINT(H), Px.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // GetDIBits returns the number of rows it copied, 0 on failure.
  return got > 0;
}

// The pixels belong to the bitmap: Bits may be used until the caller deletes the bitmap or passes
// it on.
HBITMAP NewDib(int W, int H, uint32_t** Bits) {
  BITMAPINFO bi = TopDownInfo32(W, H);
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  *Bits = static_cast<uint32_t*>(p);
  return b;
}

// Nearest-neighbour scaling of premultiplied pixels.
std::vector<uint32_t> Scale(const TIconObject& I, int W, int H) {
  // Each target pixel takes the source pixel at its position times the size ratio, rounded down.
  // From 32 to 48 wide, x = 47 reads 47 * 32 / 48 = 31, the last column, so the index stays inside
  // the source. W and H must be above 0.
  std::vector<uint32_t> out(size_t(W) * size_t(H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      out[size_t(y) * size_t(W) + size_t(x)] =
          I.Pixels[size_t(y * I.Height / H) * size_t(I.Width) + size_t(x * I.Width / W)];
  return out;
}

// Built but not registered; ApplicationIconHandle does that once. Shared makes DestroyIcon report
// success and leave the object alone.
TIconObject* MakeApplicationIcon() {
  auto* o = new TIconObject;
  o->Width = o->Height = 32;
  o->Shared = true;
  o->Pixels = ApplicationIconPixels(32);
  return o;
}

}  // namespace

// The program's icon: a blue window with a white title bar and a small rocket-red mark, drawn
// here so that IDI_APPLICATION is a picture like any other icon (pixels 0xAARRGGBB). It is laid
// out on a 32-unit grid; the frame stays one pixel in 32 wide, and never thinner than a pixel.
std::vector<uint32_t> ApplicationIconPixels(int Size) {
  if (Size <= 0) return {};
  std::vector<uint32_t> px(size_t(Size) * size_t(Size), 0);
  auto at = [Size](int Units) { return Units * Size / 32; };
  // At size 16 the division gives 0 and the maximum keeps the frame at 1 pixel; at 64 it is 2.
  const int edge = std::max(1, Size / 32);
  // At size 32 the window covers columns 2 to 29 and rows 3 to 28, since right and bottom are
  // exclusive. Rows 4 to 8 inside the frame are blue, rows 9 to 27 white. The pixels outside stay
  // 0, which is see-through.
  const int l = at(2), t = at(3), r = at(30), b = at(29);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      bool frame = x < l + edge || x >= r - edge || y < t + edge || y >= b - edge;
      px[size_t(y) * size_t(Size) + size_t(x)] = 0xFF000000u | (frame ? 0x202020 : y < at(9) ? 0x1E5AB0 : 0xFFFFFF);
    }
  for (int y = at(14); y < at(24); ++y)
    for (int x = at(13); x < at(19); ++x) px[size_t(y) * size_t(Size) + size_t(x)] = 0xFFD02020u;
  return px;
}

HICON CreateIconFromPixels(int Width, int Height, const uint32_t* Pixels, bool IsIcon, POINT HotSpot) {
  // The product is taken in 64 bits so it cannot overflow before the comparison. The limit is
  // 16,777,216 pixels: 4096 by 4096 still passes.
  if (Width <= 0 || Height <= 0 || !Pixels || int64_t(Width) * Height > (int64_t(1) << 24)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new TIconObject;
  o->Width = Width;
  o->Height = Height;
  // The pixels are copied, so the caller keeps its buffer. They must be premultiplied already;
  // nothing here converts them.
  o->Pixels.assign(Pixels, Pixels + size_t(Width) * size_t(Height));
  o->IsIcon = IsIcon;
  o->HotSpot = HotSpot;
  return Register(o);
}

bool GetIconPixels(HICON Icon, int* Width, int* Height, std::vector<uint32_t>* Pixels, POINT* HotSpot, bool* IsIcon) {
  TIconObject o;
  if (!Lookup(Icon, o)) return false;
  if (Width) *Width = o.Width;
  if (Height) *Height = o.Height;
  // Moving is fine because o is a private copy; the registered icon keeps its pixels.
  if (Pixels) *Pixels = std::move(o.Pixels);
  if (HotSpot) *HotSpot = o.HotSpot;
  if (IsIcon) *IsIcon = o.IsIcon;
  return true;
}

HICON CreateIconIndirect(ICONINFO* Info) {
  int mw = 0, mh = 0;
  std::vector<uint32_t> mask;
  if (!Info || !ReadBitmap(Info->hbmMask, mw, mh, mask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int w = mw, h = mh;
  std::vector<uint32_t> color;
  int bpp = 0;
  if (Info->hbmColor) {
    // The colour bitmap must be as wide as the mask and no higher, because mask[i] is read below
    // with the colour bitmap's index.
    if (!ReadBitmap(Info->hbmColor, w, h, color, &bpp) || w != mw || h > mh) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  } else {
    // monochrome: the AND mask above the XOR image; black shows black, white shows white
    h = mh / 2;
    if (h <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // A mask 64 rows high gives an icon of 32: rows 0 to 31 are the mask and rows 32 to 63 become
    // the colours.
    color.assign(mask.begin() + ptrdiff_t(size_t(w) * size_t(h)), mask.begin() + ptrdiff_t(size_t(w) * size_t(2 * h)));
    bpp = 1;
  }
  // A 32-bit bitmap whose alpha bytes are all 0 would be invisible if taken literally, so it falls
  // back to the mask.
  bool hasAlpha = bpp == 32 && std::any_of(color.begin(), color.end(), [](uint32_t p) { return (p >> 24) != 0; });
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (size_t i = 0; i < px.size(); ++i) {
    uint32_t c = color[i];
    if (hasAlpha) {
      uint32_t a = c >> 24;
      // The 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };  // premultiply
      px[i] = a << 24 | pm((c >> 16) & 0xFF) << 16 | pm((c >> 8) & 0xFF) << 8 | pm(c & 0xFF);
    } else {
      bool seeThrough = (mask[i] & 0xFFFFFF) != 0;  // white mask bit
      // A set mask bit wins over the colour, so a monochrome pixel with both bits set is
      // see-through and does not invert the screen.
      px[i] = seeThrough ? 0 : (0xFF000000u | (c & 0xFFFFFF));
    }
  }
  // An icon's hot spot is its centre whatever Info says, 16,16 for 32 by 32; a cursor keeps the
  // one given.
  return CreateIconFromPixels(w, h, px.data(), Info->fIcon != FALSE,
                              POINT{LONG(Info->fIcon ? w / 2 : Info->xHotspot), LONG(Info->fIcon ? h / 2 : Info->yHotspot)});
}

BOOL GetIconInfo(HICON Icon, ICONINFO* Info) {
  TIconObject o;
  if (!Info || !Lookup(Icon, o)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint32_t* bits = nullptr;
  HBITMAP color = NewDib(o.Width, o.Height, &bits);
  if (!color) return FALSE;
  // straight (not premultiplied) colours with the alpha, as a 32-bit icon file keeps them
  for (size_t i = 0; i < o.Pixels.size(); ++i) {
    uint32_t p = o.Pixels[i], a = p >> 24;
    // Undoes the premultiplication with rounding; alpha 0 has no colour left to recover and gives
    // 0. The round trip can lose a step: 200 at alpha 128 was stored as 100 and comes back as
    // (25500 + 64) / 128 = 199.
    auto un = [a](uint32_t v) { return a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0; };
    bits[i] = a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
  }
  // the mask: rows padded to 16 bits, 1 where nothing shows
  int stride = ((o.Width + 15) / 16) * 2;
  std::vector<uint8_t> m(size_t(stride) * size_t(o.Height), 0);
  for (int y = 0; y < o.Height; ++y)
    for (int x = 0; x < o.Width; ++x)
      if ((o.Pixels[size_t(y) * size_t(o.Width) + size_t(x)] >> 24) == 0)
        m[size_t(y) * size_t(stride) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  HBITMAP mask = CreateBitmap(o.Width, o.Height, 1, 1, m.data());
  if (!mask) {
    // Info has not been written yet, so the caller would have no handle to delete the colour
    // bitmap with.
    DeleteObject(color);
    return FALSE;
  }
  Info->fIcon = o.IsIcon ? TRUE : FALSE;
  Info->xHotspot = DWORD(o.HotSpot.x);
  Info->yHotspot = DWORD(o.HotSpot.y);
  Info->hbmColor = color;
  Info->hbmMask = mask;
  return TRUE;
}

BOOL DestroyIcon(HICON Icon) {
  // The lock is held from the check to the delete, so a Lookup on another thread either copies the
  // object before that or no longer finds it.
  std::lock_guard<std::mutex> l(Table().Lock);
  auto* obj = reinterpret_cast<TIconObject*>(Icon);
  if (!Table().Live.count(obj)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (obj->Shared) return TRUE;
  Table().Live.erase(obj);
  delete obj;
  return TRUE;
}

BOOL DrawIconEx(HDC Dc, int X, int Y, HICON Icon, int Width, int Height, UINT, HBRUSH FlickerFreeBrush, UINT Flags) {
  TIconObject o;
  if (!Dc || !Lookup(Icon, o)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Width <= 0) Width = o.Width;
  if (Height <= 0) Height = o.Height;
  // Flags with neither DI_MASK nor DI_IMAGE draw as DI_NORMAL.
  if ((Flags & DI_NORMAL) == 0) Flags |= DI_NORMAL;
  std::vector<uint32_t> px = Width == o.Width && Height == o.Height ? o.Pixels : Scale(o, Width, Height);
  if ((Flags & DI_NORMAL) == DI_MASK) {
    // Both results are fully opaque, so the blend below writes black and white unchanged.
    for (uint32_t& p : px) p = (p >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
  } else if ((Flags & DI_NORMAL) == DI_IMAGE) {
    // Forces full alpha, so pixels that were see-through come out in their stored colour, black
    // for 0.
    for (uint32_t& p : px) p |= 0xFF000000u;
  }
  uint32_t* bits = nullptr;
  HBITMAP dib = NewDib(Width, Height, &bits);
  if (!dib) return FALSE;
  std::memcpy(bits, px.data(), px.size() * sizeof(uint32_t));
  HDC src = CreateCompatibleDC(Dc);
  HBITMAP old = SelectObject(src, dib);
  BLENDFUNCTION bf;
  // AlphaBlend then uses each pixel's own alpha and expects premultiplied colours, the form in
  // which icons are kept.
  bf.AlphaFormat = AC_SRC_ALPHA;
  BOOL ok;
  if (FlickerFreeBrush) {
    // compose over the brush off-screen, then copy the result in one go
    uint32_t* backBits = nullptr;
    HBITMAP back = NewDib(Width, Height, &backBits);
    HDC bdc = CreateCompatibleDC(Dc);
    HBITMAP oldBack = SelectObject(bdc, back);
    RECT r{0, 0, Width, Height};
    FillRect(bdc, &r, FlickerFreeBrush);
    AlphaBlend(bdc, 0, 0, Width, Height, src, 0, 0, Width, Height, bf);
    ok = BitBlt(Dc, X, Y, Width, Height, bdc, 0, 0, SRCCOPY);
    SelectObject(bdc, oldBack);
    DeleteDC(bdc);
    DeleteObject(back);
  } else {
    ok = AlphaBlend(Dc, X, Y, Width, Height, src, 0, 0, Width, Height, bf);
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in first.
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(dib);
  return ok;
}

BOOL DrawIcon(HDC Dc, int X, int Y, HICON Icon) { return DrawIconEx(Dc, X, Y, Icon, 0, 0, 0, nullptr, DI_NORMAL); }

HANDLE CopyImage(HANDLE Image, UINT Type, int Width, int Height, UINT Flags) {
  if (Type == IMAGE_BITMAP) {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ReadBitmap(static_cast<HBITMAP>(Image), w, h, px)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (Width <= 0) Width = w;
    if (Height <= 0) Height = h;
    // Borrowed only to pass the pixels to Scale; it is not registered. The copy is a 32-bit bitmap
    // whatever depth the original had.
    TIconObject tmp;
    tmp.Width = w;
    tmp.Height = h;
    tmp.Pixels = std::move(px);
    std::vector<uint32_t> scaled = Width == w && Height == h ? tmp.Pixels : Scale(tmp, Width, Height);
    uint32_t* bits = nullptr;
    HBITMAP b = NewDib(Width, Height, &bits);
    if (!b) return nullptr;
    std::memcpy(bits, scaled.data(), scaled.size() * sizeof(uint32_t));
    // The original goes only once the copy exists, so a failed call leaves it intact.
    if (Flags & LR_COPYDELETEORG) DeleteObject(static_cast<HBITMAP>(Image));
    return b;
  }
  TIconObject o;
  if ((Type != IMAGE_ICON && Type != IMAGE_CURSOR) || !Lookup(static_cast<HICON>(Image), o)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (Width <= 0) Width = o.Width;
  if (Height <= 0) Height = o.Height;
  std::vector<uint32_t> px = Width == o.Width && Height == o.Height ? o.Pixels : Scale(o, Width, Height);
  // The hot spot moves with the picture: x = 5 scaled from 32 to 48 wide becomes 5 * 48 / 32 = 7.
  POINT hot{LONG(int64_t(o.HotSpot.x) * Width / o.Width), LONG(int64_t(o.HotSpot.y) * Height / o.Height)};
  HICON copy = CreateIconFromPixels(Width, Height, px.data(), o.IsIcon, hot);
  // Deleting a shared original leaves it in place, while the copy is an ordinary icon that its
  // owner must destroy.
  if (copy && (Flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(Image));
  return copy;
}

// The shared picture behind LoadIconA(IDI_APPLICATION).
HICON ApplicationIconHandle() {
  // Made on the first call; later calls return the same handle.
  static HICON icon = Register(MakeApplicationIcon());
  return icon;
}
