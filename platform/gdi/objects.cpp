// The handle table, stock objects, pens, brushes, palettes and the system colours.
#include <algorithm>
#include <array>
#include <mutex>

#include "platform/gdi/gdi_internal.h"
#if __has_include("platform/core/errors.h")
#include "platform/core/errors.h"
#define ORVALIN_GDI_HAS_ERRORS 1
#endif

namespace gdi {

// Without the errors header the code is dropped, so callers must signal failure through their
// return value as well; the functions below return 0, null, FALSE or CLR_INVALID.
void Fail(DWORD Code) {
#ifdef ORVALIN_GDI_HAS_ERRORS
  SetLastError(Code);
#else
  (void)Code;
#endif
}

namespace {

// Slots live in fixed chunks that never move, so lookups need no lock; a handle carries the
// slot index and a generation, so a deleted handle never reaches a new object.
constexpr int kChunkBits = 12;
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kMaxChunks = 256;  // 1M live objects
// A handle is the generation shifted left by 20 bits, plus the slot index plus one. The first
// object in slot 0 has generation 1 and so gets 0x100001.
constexpr int kIndexBits = 20;

struct Slot {
  // Null while the slot is free.
  std::atomic<Object*> Obj{nullptr};
  // Must match the generation bits of a handle for Lookup to accept it; Unregister moves it on.
  std::atomic<uint32_t> Gen{1};
};

// Zero-initialised before any code runs, so lookups need no initialisation check.
std::atomic<Slot*> gChunks[kMaxChunks];

struct Table {
  // The same array that Lookup reads directly through gChunks, so a chunk stored here is what
  // lookups find.
  std::atomic<Slot*>* Chunks = gChunks;
  std::mutex Lock;
  // Indexes of released slots. Register takes the last one released before it touches a fresh
  // index.
  std::vector<uint32_t> FreeList;
  // The lowest index never handed out. It only grows, and a new chunk is allocated when it enters
  // one.
  uint32_t Next = 0;
  ~Table() = default;  // objects live for the process
};

Table& T() {
  static Table* t = new Table;  // never destroyed: handles may be released during exit
  return *t;
}

}  // namespace

// Takes ownership of Obj: when the table is full the object is deleted and 0 is returned, so the
// caller must not touch the pointer after a failure. Otherwise the handle is returned and also
// kept in the object, and DeleteObject later passes it to Unregister.
uintptr_t Register(Object* Obj) {
  Table& t = T();
  std::lock_guard<std::mutex> g(t.Lock);
  uint32_t idx;
  if (!t.FreeList.empty()) {
    idx = t.FreeList.back();
    t.FreeList.pop_back();
  } else {
    // Released indexes are used first, so this limit is met only when every slot is taken.
    if (t.Next >= uint32_t(kMaxChunks * kChunkSize)) {
      delete Obj;
      Fail(kNotEnoughMemory);
      return 0;
    }
    idx = t.Next++;
    int c = int(idx >> kChunkBits);
    // Index 4096 is the first of chunk 1, so it allocates that chunk. The store publishes fully
    // built slots to the acquire load in Lookup.
    if (!t.Chunks[c].load()) t.Chunks[c].store(new Slot[kChunkSize]);
  }
  Slot& s = t.Chunks[idx >> kChunkBits].load()[idx & (kChunkSize - 1)];
  uint32_t gen = s.Gen.load() & 0x3FF;
  // Generation 0 would make handles as small as 1, which ResolveBrush in raster.cpp reads as a
  // system colour index plus one.
  if (gen == 0) gen = 1;
  s.Gen.store(gen);
  s.Obj.store(Obj);
  Obj->handle = (uintptr_t(gen) << kIndexBits) | (idx + 1);
  return Obj->handle;
}

// Returns null for a null, malformed or outdated handle and sets no error; callers do that. The
// pointer is borrowed and lasts only until the handle is unregistered.
Object* Lookup(const void* Handle) {
  uintptr_t h = reinterpret_cast<uintptr_t>(Handle);
  // Ten generation bits above twenty index bits stay below bit 31, so larger values cannot have
  // come from Register.
  if (h == 0 || h >> 31) return nullptr;
  uint32_t idx = uint32_t(h & ((1u << kIndexBits) - 1));
  // The index is stored plus one, so a zero field names no slot.
  if (idx == 0) return nullptr;
  --idx;
  uint32_t gen = uint32_t(h >> kIndexBits);
  Slot* chunk = gChunks[idx >> kChunkBits].load(std::memory_order_acquire);
  if (!chunk) return nullptr;
  Slot& s = chunk[idx & (kChunkSize - 1)];
  // After slot 0 is released its generation goes from 1 to 2, so the old 0x100001 fails here while
  // the next object there answers to 0x200001.
  if (s.Gen.load(std::memory_order_acquire) != gen) return nullptr;
  return s.Obj.load(std::memory_order_acquire);
}

// The handle must be a live one, since nothing is checked here; DeleteObject looks it up first.
// The generation is advanced before the index returns to the free list, and both happen under the
// lock that Register takes.
void Unregister(uintptr_t Handle) {
  Table& t = T();
  Object* o;
  {
    std::lock_guard<std::mutex> g(t.Lock);
    uint32_t idx = uint32_t(Handle & ((1u << kIndexBits) - 1)) - 1;
    Slot& s = t.Chunks[idx >> kChunkBits].load()[idx & (kChunkSize - 1)];
    o = s.Obj.exchange(nullptr);
    // Runs from 1 to 1023 and then back to 1, skipping 0 as Register does.
    uint32_t gen = (s.Gen.load() + 1) & 0x3FF;
    s.Gen.store(gen == 0 ? 1 : gen);
    t.FreeList.push_back(idx);
  }
  delete o;  // outside the lock: a destructor may release handles of its own
}

namespace {

// Indexed by system colour number. A COLORREF holds red in its lowest byte, so 0xD1B499 is red
// 0x99, green 0xB4, blue 0xD1.
std::array<COLORREF, SYSCOLOR_COUNT> SysColors = {
    0xC8C8C8,  // scroll bar
    0x000000,  // background
    0xD1B499,  // active caption
    0xDBCDBF,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // app workspace
    0xFF9933,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x544E43,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0xB5B5B5,  // (unused 25)
    0xCC6600,  // hot light
    0xEAD1B9,  // gradient active caption
    0xF2E4D7,  // gradient inactive caption
    0xFF9933,  // menu highlight
    0xF0F0F0,  // menu bar
};

template <class T>
HGDIOBJ MakeHandle(T* o) {
  // Becomes a null handle when the table is full; Register has then already deleted the object.
  return reinterpret_cast<HGDIOBJ>(Register(o));
}

struct Stock {
  // Indexed by the stock object number. Entry 9 is never filled and stays null.
  std::array<HGDIOBJ, 20> Objects{};
  // One shared brush per system colour, recoloured in place by GdiSetSysColor.
  std::array<HBRUSH, SYSCOLOR_COUNT> SysBrushes{};
};

Stock& Stocks();

HGDIOBJ StockBrush(COLORREF c, UINT style, bool dc = false, int sys = -1) {
  auto* b = new Brush;
  b->Style = style;
  b->Color = c;
  // Makes DeleteObject report success without freeing the brush, so shared handles survive callers
  // that delete them.
  b->stock = true;
  b->DcBrush = dc;
  // The system colour number the brush stands for, or -1 for an ordinary stock brush.
  b->SysColorIndex = sys;
  return MakeHandle(b);
}
HGDIOBJ StockPen(COLORREF c, UINT style, bool dc = false) {
  auto* p = new Pen;
  p->Style = style;
  p->Color = c;
  p->stock = true;
  p->DcPen = dc;
  return MakeHandle(p);
}
HGDIOBJ StockFont(const char* face, int height, int weight) {
  auto* f = new Font;
  // Copies at most LF_FACESIZE - 1 characters and leaves the last byte of the field as the new
  // Font had it.
  std::strncpy(f->Log.lfFaceName, face, LF_FACESIZE - 1);
  // A negative height asks for a character height rather than a cell height.
  f->Log.lfHeight = height;
  f->Log.lfWeight = weight;
  f->Log.lfCharSet = DEFAULT_CHARSET;
  f->stock = true;
  return MakeHandle(f);
}

// Built on first use and kept for the life of the process. The static's initialiser runs once, and
// other threads arriving meanwhile wait for it.
Stock& Stocks() {
  static Stock* s = [] {
    auto* st = new Stock;
    st->Objects[WHITE_BRUSH] = StockBrush(0xFFFFFF, BS_SOLID);
    st->Objects[LTGRAY_BRUSH] = StockBrush(0xC0C0C0, BS_SOLID);
    st->Objects[GRAY_BRUSH] = StockBrush(0x808080, BS_SOLID);
    st->Objects[DKGRAY_BRUSH] = StockBrush(0x404040, BS_SOLID);
    st->Objects[BLACK_BRUSH] = StockBrush(0x000000, BS_SOLID);
    st->Objects[NULL_BRUSH] = StockBrush(0, BS_NULL);
    st->Objects[WHITE_PEN] = StockPen(0xFFFFFF, PS_SOLID);
    st->Objects[BLACK_PEN] = StockPen(0x000000, PS_SOLID);
    st->Objects[NULL_PEN] = StockPen(0, PS_NULL);
    st->Objects[OEM_FIXED_FONT] = StockFont("Courier New", -13, FW_NORMAL);
    st->Objects[ANSI_FIXED_FONT] = StockFont("Courier New", -13, FW_NORMAL);
    st->Objects[ANSI_VAR_FONT] = StockFont("MS Sans Serif", -11, FW_NORMAL);
    st->Objects[SYSTEM_FONT] = StockFont("MS Sans Serif", -13, FW_BOLD);
    st->Objects[DEVICE_DEFAULT_FONT] = StockFont("MS Sans Serif", -13, FW_NORMAL);
    auto* pal = new Palette;
    pal->stock = true;
    const BYTE v[4] = {0, 0x80, 0xC0, 0xFF};
    for (int i = 0; i < 20; ++i) {
      PALETTEENTRY e;
      e.peRed = v[(i * 7) % 4];
      e.peGreen = v[(i * 3) % 4];
      e.peBlue = v[(i * 5) % 4];
      pal->Entries.push_back(e);
    }
    st->Objects[DEFAULT_PALETTE] = MakeHandle(pal);
    st->Objects[SYSTEM_FIXED_FONT] = StockFont("Courier New", -13, FW_NORMAL);
    st->Objects[DEFAULT_GUI_FONT] = StockFont("Tahoma", -11, FW_NORMAL);
    st->Objects[DC_BRUSH] = StockBrush(0xFFFFFF, BS_SOLID, true);
    st->Objects[DC_PEN] = StockPen(0, PS_SOLID, true);
    // The brushes take the colours as they stand at this moment; later changes reach them through
    // GdiSetSysColor.
    for (int i = 0; i < SYSCOLOR_COUNT; ++i)
      st->SysBrushes[i] = reinterpret_cast<HBRUSH>(StockBrush(SysColors[i], BS_SOLID, false, i));
    return st;
  }();
  return *s;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

COLORREF GdiGetSysColor(int Index) {
  // Returns 0 without setting an error, which a caller cannot tell from black.
  if (Index < 0 || Index >= SYSCOLOR_COUNT) return 0;
  return SysColors[Index];
}

// Changes both the table and the shared brush, so handles already given out by GdiGetSysColorBrush
// stay the same and take the new colour. Brushes made earlier with CreateSolidBrush from the old
// value keep it. The top byte of Color is dropped.
void GdiSetSysColor(int Index, COLORREF Color) {
  if (Index < 0 || Index >= SYSCOLOR_COUNT) return;
  SysColors[Index] = Color & 0xFFFFFF;
  if (auto* b = As<Brush>(Stocks().SysBrushes[Index], Kind::Brush)) b->Color = Color & 0xFFFFFF;
}

// The brush is shared and marked as stock, so callers need not delete it and DeleteObject leaves
// it alone.
HBRUSH GdiGetSysColorBrush(int Index) {
  if (Index < 0 || Index >= SYSCOLOR_COUNT) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  return Stocks().SysBrushes[Index];
}

HGDIOBJ GetStockObject(int Which) {
  // Number 9 lies inside the range but has no object.
  if (Which < 0 || Which >= 20 || Which == 9) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  return Stocks().Objects[Which];
}

// DCs are refused as invalid handles. A bitmap still selected also gives FALSE, but without
// setting an error code.
BOOL DeleteObject(HGDIOBJ Obj) {
  Object* o = Lookup(Obj);
  if (!o || o->kind == Kind::DC) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  if (o->stock) return TRUE;  // stock objects ignore deletion
  // A bitmap selected into a DC cannot be deleted while it is selected.
  if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->SelectedIn) return FALSE;
  Unregister(o->handle);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ Obj) {
  Object* o = Lookup(Obj);
  if (!o) {
    Fail(kInvalidHandle);
    return 0;
  }
  switch (o->kind) {
    // Pens made by ExtCreatePen report their own type, matching the different structure that
    // GetObjectA returns for them.
    case Kind::Pen: return static_cast<Pen*>(o)->Ext ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::DC: {
      DCKind k = static_cast<DC*>(o)->Type;
      // Kinds other than memory and metafile DCs are reported as plain OBJ_DC.
      return k == DCKind::Memory ? OBJ_MEMDC : k == DCKind::Meta ? OBJ_ENHMETADC : OBJ_DC;
    }
    case Kind::Metafile: return OBJ_ENHMETAFILE;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    default: return 0;
  }
}

namespace {
template <class T>
int CopyOut(const T& v, int Size, void* Buffer) {
  // A null buffer asks for the size needed, whatever Size says. For a palette, whose value is one
  // WORD, the answer is 2.
  if (!Buffer) return int(sizeof(T));
  if (Size < int(sizeof(T))) {
    // Smaller buffers get the leading part, as the BITMAP/DIBSECTION split relies on.
    if (Size <= 0) return 0;
    std::memcpy(Buffer, &v, size_t(Size));
    return Size;
  }
  std::memcpy(Buffer, &v, sizeof(T));
  return int(sizeof(T));
}
}  // namespace

// Fills the structure that belongs to the object's kind and returns the bytes written, or the
// bytes needed when Buffer is null. Kinds with no case here, such as regions and DCs, fail as
// invalid handles.
int GetObjectA(HGDIOBJ Obj, int Size, void* Buffer) {
  Object* o = Lookup(Obj);
  if (!o) {
    Fail(kInvalidHandle);
    return 0;
  }
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o);
      if (p->Ext) {
        EXTLOGPEN e;
        e.elpPenStyle = p->Style;
        e.elpWidth = DWORD(p->Width);
        e.elpColor = p->Color;
        // Sixteen is also the most entries ExtCreatePen accepts.
        e.elpNumEntries = DWORD(std::min<size_t>(p->UserStyle.size(), 16));
        for (DWORD i = 0; i < e.elpNumEntries; ++i) e.elpStyleEntry[i] = p->UserStyle[i];
        return CopyOut(e, Size, Buffer);
      }
      LOGPEN l;
      l.lopnStyle = p->Style;
      l.lopnWidth.x = p->Width;
      l.lopnColor = p->Color;
      return CopyOut(l, Size, Buffer);
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o);
      LOGBRUSH l;
      l.lbStyle = b->Style;
      l.lbColor = b->Color;
      l.lbHatch = uintptr_t(b->Hatch);
      return CopyOut(l, Size, Buffer);
    }
    case Kind::Font: return CopyOut(static_cast<Font*>(o)->Log, Size, Buffer);
    case Kind::Palette: {
      // Only the number of entries is reported; the colours come from GetPaletteEntries.
      // ResizePalette allows at most 1024, so the count fits a WORD.
      WORD n = WORD(static_cast<Palette*>(o)->Entries.size());
      return CopyOut(n, Size, Buffer);
    }
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      DIBSECTION ds;
      ds.dsBm.bmWidth = b->Width;
      ds.dsBm.bmHeight = b->Height;
      ds.dsBm.bmWidthBytes = b->Stride;
      ds.dsBm.bmBitsPixel = WORD(b->Bpp);
      // Only DIB sections expose their pixels. The pointer leads into the bitmap's own storage, so
      // it must not outlive the bitmap.
      ds.dsBm.bmBits = b->IsDib ? b->Storage.data() : nullptr;
      // The caller's size picks the layout: a DIB with room for a DIBSECTION gets all of it,
      // anything less gets the BITMAP that forms its first member. A null buffer with Size 0
      // therefore returns the size of a BITMAP.
      if (b->IsDib && Size >= int(sizeof(DIBSECTION))) {
        ds.dsBmih.biWidth = b->Width;
        // The sign carries the row order: positive for bottom-up, negative for top-down.
        ds.dsBmih.biHeight = b->BottomUp ? b->Height : -b->Height;
        ds.dsBmih.biBitCount = WORD(b->Bpp);
        ds.dsBmih.biSizeImage = DWORD(b->Stride) * DWORD(b->Height);
        ds.dsBmih.biClrUsed = DWORD(b->Palette.size());
        return CopyOut(ds, Size, Buffer);
      }
      return CopyOut(ds.dsBm, Size, Buffer);
    }
    default: break;
  }
  Fail(kInvalidHandle);
  return 0;
}

// Only fonts carry text, so every other kind, and a bad handle, goes to GetObjectA. Each face name
// byte is widened through uint8_t, so 0xE9 becomes 0x00E9 instead of being sign-extended.
int GetObjectW(HGDIOBJ Obj, int Size, void* Buffer) {
  Object* o = Lookup(Obj);
  if (o && o->kind == Kind::Font) {
    const LOGFONTA& a = static_cast<Font*>(o)->Log;
    LOGFONTW w;
    // LOGFONTA and LOGFONTW have the same layout up to the face name, so that part is copied as
    // one block.
    std::memcpy(static_cast<void*>(&w), &a, offsetof(LOGFONTA, lfFaceName));
    // Face names are ASCII in practice; widen byte by byte.
    for (int i = 0; i < LF_FACESIZE; ++i) w.lfFaceName[i] = char16_t(uint8_t(a.lfFaceName[i]));
    return CopyOut(w, Size, Buffer);
  }
  return GetObjectA(Obj, Size, Buffer);
}

HPEN CreatePen(int Style, int Width, COLORREF Color) {
  // User-defined and alternate styles are out of range here; they need ExtCreatePen.
  if (Style < 0 || Style > int(PS_INSIDEFRAME)) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  auto* p = new Pen;
  p->Style = UINT(Style);
  p->Width = Width < 0 ? 0 : Width;
  p->Color = Color & 0x00FFFFFF;
  // Wide pens are geometric with round ends; styles other than solid and inside-frame fall back
  // to solid at widths above one, as the original system did.
  if (p->Width > 1) {
    p->Geometric = true;
    UINT k = p->Kind();
    // A PS_DASH pen of width 3 becomes solid, while at width 1 it never gets here and keeps its
    // dashes.
    if (k != PS_NULL && k != PS_INSIDEFRAME) p->Style = PS_SOLID;
  }
  return reinterpret_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* Pen) {
  if (!Pen) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  // Only the x part of the width counts.
  return CreatePen(int(Pen->lopnStyle), Pen->lopnWidth.x, Pen->lopnColor);
}

HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount, const DWORD* StyleEntries) {
  if (!Brush) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  UINT kind = Style & PS_STYLE_MASK;
  bool geometric = (Style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // A user style needs 1 to 16 entries, alternate dots exist only for cosmetic pens, and a
  // cosmetic pen must have width 1.
  if (kind > PS_ALTERNATE || (kind == PS_USERSTYLE && (StyleCount == 0 || StyleCount > 16 || !StyleEntries)) ||
      (kind == PS_ALTERNATE && geometric) || (!geometric && Width != 1) || Width > 0x7FFFFF) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  auto* p = new gdi::Pen;
  p->Ext = true;
  // The whole style word is kept, because the stroking code later reads the end cap and join bits
  // from it.
  p->Style = Style;
  p->Width = int(Width);
  p->Geometric = geometric;
  // Of the brush only the colour and the null style matter; a hatch or pattern is ignored.
  p->Color = Brush->lbColor & 0xFFFFFF;
  // A null brush gives a pen that draws nothing: the line style is replaced, the type, cap and
  // join bits stay.
  if (Brush->lbStyle == BS_NULL) p->Style = (Style & ~PS_STYLE_MASK) | PS_NULL;
  if (kind == PS_USERSTYLE) p->UserStyle.assign(StyleEntries, StyleEntries + StyleCount);
  return reinterpret_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF Color) {
  auto* b = new Brush;
  b->Color = Color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(Register(b));
}

HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
  // BrushSpan in raster.cpp uses the hatch number unchecked as a row of its six-row pattern table,
  // so this test keeps that index in range.
  if (Hatch < HS_HORIZONTAL || Hatch > HS_DIAGCROSS) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  auto* b = new Brush;
  b->Style = BS_HATCHED;
  b->Hatch = Hatch;
  b->Color = Color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(Register(b));
}

// Copies the bitmap's pixels into the brush, so the bitmap may be changed or deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP Bmp) {
  auto* bm = As<Bitmap>(Bmp, Kind::Bitmap);
  // An empty bitmap must be refused, because BrushSpan divides by the pattern's width and height.
  if (!bm || bm->Width <= 0 || bm->Height <= 0) {
    Fail(kInvalidHandle);
    return nullptr;
  }
  auto* b = new Brush;
  b->Style = BS_PATTERN;
  b->PatW = bm->Width;
  b->PatH = bm->Height;
  b->PatMono = bm->Bpp == 1;
  Surface s = bm->MakeSurface();
  b->Pattern.resize(size_t(bm->Width) * size_t(bm->Height));
  for (int y = 0; y < bm->Height; ++y)
    for (int x = 0; x < bm->Width; ++x) {
      uint32_t v;
      if (b->PatMono) {
        // The leftmost pixel is the top bit. For x = 10 this reads byte 1 and shifts right by 5.
        // The bit is stored uncoloured, and BrushSpan picks text or background colour when it
        // paints.
        v = (s.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        v = s.Get(x, y);
      }
      b->Pattern[size_t(y) * bm->Width + x] = v;
    }
  return reinterpret_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* Lb) {
  if (!Lb) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  switch (Lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(Lb->lbColor);
    // Hands out the shared stock brush instead of a new one; deleting it does nothing.
    case BS_NULL: return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(Lb->lbHatch), Lb->lbColor);
    // The lbHatch field holds a bitmap handle for this style, not a hatch number.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(Lb->lbHatch));
    default: break;
  }
  Fail(kInvalidParameter);
  return nullptr;
}

HPALETTE CreatePalette(const LOGPALETTE* Lp) {
  // Accepts 1 to 256 entries; the entry count is trusted for the copy below, so the caller's array
  // must really hold that many.
  if (!Lp || Lp->palVersion != 0x300 || Lp->palNumEntries == 0 || Lp->palNumEntries > 256) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  auto* p = new Palette;
  p->Entries.assign(Lp->palPalEntry, Lp->palPalEntry + Lp->palNumEntries);
  return reinterpret_cast<HPALETTE>(Register(p));
}

UINT SetPaletteEntries(HPALETTE Pal, UINT Start, UINT Count, const PALETTEENTRY* Entries) {
  auto* p = As<Palette>(Pal, Kind::Palette);
  if (!p || !Entries) {
    Fail(p ? kInvalidParameter : kInvalidHandle);
    return 0;
  }
  UINT n = 0;
  // Stops at the end of the palette without growing it. With 16 entries, Start 14 and Count 4 it
  // writes two and returns 2; a Start past the end returns 0 with no error set.
  for (UINT i = Start; i < p->Entries.size() && n < Count; ++i, ++n) p->Entries[i] = Entries[n];
  return n;
}

BOOL ResizePalette(HPALETTE Pal, UINT Count) {
  auto* p = As<Palette>(Pal, Kind::Palette);
  if (!p || p->stock || Count == 0 || Count > 1024) {
    // A stock palette or a bad count is a parameter error; only a handle that is no palette counts
    // as invalid.
    Fail(p ? kInvalidParameter : kInvalidHandle);
    return FALSE;
  }
  p->Entries.resize(Count);  // new entries are black
  return TRUE;
}

// Compares squared RGB distances. For 0x808080 against black and white they are 49152 and 48387,
// so white wins.
UINT GetNearestPaletteIndex(HPALETTE Pal, COLORREF Color) {
  auto* p = As<Palette>(Pal, Kind::Palette);
  if (!p || p->Entries.empty()) {
    Fail(kInvalidHandle);
    return CLR_INVALID;
  }
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < p->Entries.size(); ++i) {
    const PALETTEENTRY& e = p->Entries[i];
    long dr = long(e.peRed) - GetRValue(Color), dg = long(e.peGreen) - GetGValue(Color),
         db = long(e.peBlue) - GetBValue(Color);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie; -1 marks that nothing has been
    // compared yet.
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// The DC is not used. Entries 0 to 9 and 246 to 255 hold the static colours, 10 to 225 a 6 x 6 x 6
// colour cube, and 226 to 245 the greys.
HPALETTE CreateHalftonePalette(HDC) {
  LOGPALETTE lp;
  lp.palNumEntries = 256;
  // The 20 static colours: the first ten and the last ten entries.
  static const BYTE statics[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  auto set = [&](int i, int r, int g, int b) { lp.palPalEntry[i] = PALETTEENTRY{BYTE(r), BYTE(g), BYTE(b), 0}; };
  for (int i = 0; i < 10; ++i) set(i, statics[i][0], statics[i][1], statics[i][2]);
  for (int i = 0; i < 10; ++i) set(246 + i, statics[10 + i][0], statics[10 + i][1], statics[10 + i][2]);
  int k = 10;
  // Levels are 51 apart, from 0 to 255. Colour (r, g, b) lands at 10 + 36r + 6g + b, so pure red
  // is entry 190.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) set(k++, r * 51, g * 51, b * 51);
  // 20 greys between the cube's steps.
  for (int i = 0; k < 246; ++i) {
    // Runs from 8 to 236 in steps of 12 and never meets a multiple of 51, so no cube grey is
    // repeated.
    int v = 8 + i * 12;
    set(k++, v, v, v);
  }
  return CreatePalette(&lp);
}

UINT GetPaletteEntries(HPALETTE Pal, UINT Start, UINT Count, PALETTEENTRY* Entries) {
  auto* p = As<Palette>(Pal, Kind::Palette);
  if (!p) {
    Fail(kInvalidHandle);
    return 0;
  }
  // A null buffer returns the full entry count and ignores Start and Count.
  if (!Entries) return UINT(p->Entries.size());
  UINT n = 0;
  for (UINT i = Start; i < p->Entries.size() && n < Count; ++i, ++n) Entries[n] = p->Entries[i];
  return n;
}
