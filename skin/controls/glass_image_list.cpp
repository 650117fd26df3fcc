/*
 * Keeps picture files undecoded in collection items and derives two things from them: icons for
 * the class library's own list, and straight-alpha bitmaps that are decoded on demand and cached
 * per item at one size. A change to an item travels through the collection's Update to
 * ItemsChanged, which rebuilds the icon list. The shared RebuildingList flag stops the list's own
 * edits of its items from starting another rebuild. Where items are not retained, drawing falls
 * back on icons read back from the list. The glyph helpers paint into an off-screen copy of the
 * target area and blit it back.
 */
#include "skin/controls/glass_image_list.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "classlib/filer.h"
#include "classlib/streams.h"
#include "classlib/sysutils.h"
#include "classlib/typinfo.h"
#include "platform/user/icon.h"
#include "skin/core/common_data.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/resample.h"
#include "skin/core/skin_icons.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_png.h"

namespace skin {

namespace {

// Reads from the current position to the end. The clamp to zero matters because a negative
// difference cast to size_t would ask for a huge string.
std::string GlassStreamText(TStream& Stream) {
  std::string s(size_t(std::max<int64_t>(0, Stream.Size() - Stream.Position())), '\0');
  if (!s.empty()) Stream.ReadBuffer(s.data(), int32_t(s.size()));
  return s;
}

// The bit count of a BMP file's header; 0 when the data is too short to say.
int GlassBmpBitCount(const std::string& Data) {
  if (Data.size() < 30) return 0;
  // The count is little-endian at offsets 28 and 29, hence the 30-byte minimum: bytes 0x20 0x00
  // give 32.
  return uint8_t(Data[28]) | (uint8_t(Data[29]) << 8);
}

// Decodes a PNG or BMP item into straight-alpha pixels; pictures without alpha get it by the
// bottom-left key rule. Raises the decoder's error for data it rejects.
TkBitmap32 GlassDecodeItem(const TkImgListItem& Item) {
  TkBitmap32 bmp;
  if (Item.ImageFormat() == ifPNG) {
    TPNGGraphic png;
    png.LoadFromString(Item.ImgData());
    bmp = std::move(png.Bitmap);
    if (!png.HasAlpha) {
      // The alpha bytes must be zero here, because the key rule leaves a picture alone as soon as
      // it finds one pixel with alpha.
      for (uint32_t& p : bmp.Pixels()) p &= 0xFFFFFF;
      ApplyBottomLeftKeyRule(bmp);
    }
    return bmp;
  }
  if (!DecodeBmp(Item.ImgData(), bmp)) throw EInvalidGraphic("Bitmap image is not valid");
  // A 32-bit file keeps its alpha bytes. If they all turn out to be zero, the key rule below still
  // gives the picture a transparent colour.
  if (GlassBmpBitCount(Item.ImgData()) < 32)
    for (uint32_t& p : bmp.Pixels()) p &= 0xFFFFFF;
  ApplyBottomLeftKeyRule(bmp);
  return bmp;
}

}  // namespace

// ---- items ----

TkImgListItem::TkImgListItem(TCollection* Collection) : TCollectionItem(Collection) {}
TkImgListItem::~TkImgListItem() = default;

void TkImgListItem::SetImageFormat(TkImageFormat Value) {
  if (FImageFormat == Value) return;
  FImageFormat = Value;
  ScaledCache.reset();
  Changed(false);
}

// The data is decoded under the format set at that moment once the change reaches the list, so
// ImageFormat has to be right before new data arrives.
void TkImgListItem::SetImgData(const std::string& Data) {
  FImgData = Data;
  ScaledCache.reset();
  Changed(false);
}

// Format and data are both copied before the single Changed, so a rebuild does not decode the new
// data under the old format.
void TkImgListItem::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkImgListItem*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  FImageFormat = src->FImageFormat;
  PixelFormat = src->PixelFormat;
  SourceWidth = src->SourceWidth;
  SourceHeight = src->SourceHeight;
  FImgData = src->FImgData;
  ScaledCache.reset();
  Changed(false);
}

void TkImgListItem::AssignTo(TPersistent* Dest) {
  if (auto* dst = dynamic_cast<TkImgListItem*>(Dest)) {
    dst->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TkImgListItem::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "ImgData", [this](TStream& S) { SetImgData(GlassStreamText(S)); },
      [this](TStream& S) {
        if (!FImgData.empty()) S.WriteBuffer(FImgData.data(), int32_t(FImgData.size()));
      },
      true);
}

TkImgListItems::TkImgListItems(TkGlassImageList* Owner)
    : TOwnedCollection(Owner, TCollection::ItemsOf<TkImgListItem>()), FList(Owner) {
  PropName = "Items";
}

// The item is announced before it has any data. Remembering it makes the next Update a no-op,
// which spares a rebuild for an empty picture; later changes to the item go through.
void TkImgListItems::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  if (Action == TCollectionNotification::cnAdded) FJoining = Item;
}

void TkImgListItems::Update(TCollectionItem*) {
  if (FJoining) {
    FJoining = nullptr;
    return;
  }
  if (FList) FList->ItemsChanged();
}

// ---- the list ----

TkGlassImageList::TkGlassImageList(TComponent* AOwner) : TCustomImageList(AOwner) {
  RegisterGlassImageList();
  FItems = std::make_unique<TkImgListItems>(this);
}

// The flag goes up before the items die. While reset() runs, FItems is already null, so a rebuild
// started by a dying item would dereference a null pointer.
TkGlassImageList::~TkGlassImageList() {
  AnnounceRemoval();
  RebuildingList = true;
  FItems.reset();
}

// ItemsChanged ignores changes while the component is loading, so the list is built here once,
// from the complete set of items.
void TkGlassImageList::Loaded() {
  TCustomImageList::Loaded();
  GenerateStdList();
}

// Copies the items, so the caller keeps its own collection. Passing the list's own collection is
// ignored.
void TkGlassImageList::SetItems(TkImgListItems* Value) {
  if (Value && Value != FItems.get()) FItems->Assign(Value);
}

void TkGlassImageList::SetUseCache(bool Value) {
  FUseCache = Value;
  for (int i = 0; i < FItems->Count(); ++i) FItems->Item(i)->ScaledCache.reset();
}

// At design time the items stay whatever KeepItems says. Otherwise a false KeepItems lets
// GenerateStdList discard them after building, and GetBitmap32 then returns nil.
bool TkGlassImageList::ItemsRetained() const {
  return KeepItems || ComponentState().Contains(csDesigning);
}

void TkGlassImageList::GenerateStdList() {
  if (RebuildingList) return;
  RebuildingList = true;
  // Lowers the flag on every way out, including a decoder error; a flag left up would block later
  // rebuilds.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{RebuildingList};
  // the list builds images of its own: a handle from elsewhere goes (it is not emptied)
  DropHandle();
  FImages.clear();
  const TColor back = BkColor == clNone ? clNone : ColorToRGB(BkColor);
  for (int i = 0; i < FItems->Count(); ++i) {
    TkImgListItem* item = FItems->Item(i);
    HICON icon = nullptr;
    bool own = true;
    TIcon ico;
    // Each item appends exactly one image, so image index and item index stay equal. DoDraw and
    // GetBitmap32 rely on that.
    if (item->ImgData().empty()) {
      // Keeps the indexes of the items behind it; draws nothing.
      TkBitmap32 blank(Width(), Height(), KeyPixel);
      icon = IconFromArgbBitmap(blank, back);
    } else if (item->ImageFormat() == ifICO) {
      TMemoryStream m;
      m.WriteBuffer(item->ImgData().data(), int32_t(item->ImgData().size()));
      m.SetPosition(0);
      ico.LoadFromStream(m);
      item->SourceWidth = ico.Width();
      item->SourceHeight = ico.Height();
      icon = ico.Handle();
      // The handle belongs to ico, which frees it at the end of this pass, so it must not be
      // destroyed below.
      own = false;
    } else {
      TkBitmap32 bmp = GlassDecodeItem(*item);
      item->SourceWidth = bmp.Width();
      item->SourceHeight = bmp.Height();
      icon = IconFromArgbBitmap(bmp, back);
    }
    if (!icon) throw EInvalidGraphic("Cannot make an image of item " + std::to_string(i));
    // Index -1 appends. The icon is gone right after this pass, so the list cannot depend on the
    // handle itself.
    ReplaceIcon(-1, icon);
    if (own) DestroyIcon(icon);
  }
  if (FItems->Count() > 0) {
    StdListGenerated = true;
    // Runs while RebuildingList is still set. Otherwise clearing the items would trigger a rebuild
    // from nothing and wipe the images just made.
    if (!ItemsRetained()) FItems->Clear();
  }
}

void TkGlassImageList::ItemsChanged() {
  if (RebuildingList || ComponentState().Contains(csLoading)) return;
  GenerateStdList();
  Changed();
}

void TkGlassImageList::Assign(TPersistent* Source) {
  if (!Source) {
    RebuildingList = true;
    DropHandle();
    FImages.clear();
    FItems->Clear();
    StdListGenerated = false;
    RebuildingList = false;
    Changed();
    return;
  }
  auto* src = dynamic_cast<TkGlassImageList*>(Source);
  if (!src) {
    TCustomImageList::Assign(Source);
    return;
  }
  RebuildingList = true;
  // emptied first, under its own flag; then the source's flag is taken
  DropHandle();
  FImages.clear();
  ShareImages = src->ShareImages;
  FWidth = src->Width();
  FHeight = src->Height();
  BkColor = src->BkColor;
  // With retained items on both sides the source files are copied and the list is rebuilt from
  // them. Otherwise only the finished images can be taken over, one icon at a time.
  if (ItemsRetained() && src->Items()->Count() > 0) {
    FItems->Assign(src->Items());
    // Must be lowered before the call, since GenerateStdList returns at once while the flag is
    // set.
    RebuildingList = false;
    GenerateStdList();
  } else {
    FItems->Clear();
    for (int i = 0; i < src->Count(); ++i) {
      TIcon icon;
      src->GetIcon(i, &icon);
      ReplaceIcon(-1, icon.Handle());
    }
    RebuildingList = false;
  }
}

std::unique_ptr<TkBitmap32> TkGlassImageList::ImageFromList(int Index) const {
  // (images of a handle from elsewhere are taken as icons by the callers)
  if (Index < 0 || size_t(Index) >= FImages.size()) return nullptr;
  const TImage& img = FImages[size_t(Index)];
  auto out = std::make_unique<TkBitmap32>(BitmapToArgb(img.Bits.get()));
  if (img.Alpha) {
    // The list keeps premultiplied pixels; the painters expect straight ones.
    for (uint32_t& p : out->Pixels()) {
      const uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      uint32_t v = p & 0xFF000000u;
      // Divides by alpha with rounding: a premultiplied 64 at alpha 128 becomes (64 * 255 + 64) /
      // 128 = 128. The cap at 255 covers channels larger than their alpha.
      for (int k = 0; k < 24; k += 8) v |= uint32_t(std::min<uint32_t>(255, (((p >> k) & 0xFF) * 255 + a / 2) / a)) << k;
      p = v;
    }
  } else {
    ApplyBottomLeftKeyRule(*out);
  }
  return out;
}

// Returns nil for a bad index or size, for items not retained and for an item without data;
// callers then choose their own fallback. Decoder errors pass through to the caller.
std::unique_ptr<TkBitmap32> TkGlassImageList::GetBitmap32(int Index, int W, int H) {
  if (Index < 0 || Index >= Count() || !ItemsRetained() || Index >= FItems->Count() || W <= 0 || H <= 0)
    return nullptr;
  TkImgListItem* item = FItems->Item(Index);
  if (item->ImgData().empty()) return nullptr;
  if (item->ImageFormat() == ifICO) return ImageFromList(Index);
  // Only one size is cached per item, so a request for another size drops it and decodes the file
  // again. The caller gets a copy and may change it freely.
  if (FUseCache && item->ScaledCache) {
    if (item->ScaledCache->Width() == W && item->ScaledCache->Height() == H)
      return std::make_unique<TkBitmap32>(*item->ScaledCache);
    item->ScaledCache.reset();
  }
  TkBitmap32 pic = GlassDecodeItem(*item);
  std::unique_ptr<TkBitmap32> result;
  if (W == pic.Width() && H == pic.Height()) {
    result = std::make_unique<TkBitmap32>(std::move(pic));
  } else {
    result = std::make_unique<TkBitmap32>(W, H);
    // Pictures only one pixel wide or high bypass the filter and are stretched plainly.
    if (pic.Width() >= 2 && pic.Height() >= 2)
      ResampleBitmap(pic, *result, W, H, ResampleFilter::Mitchell);
    else
      StretchRect(*result, TRect(0, 0, W, H), pic, TRect(0, 0, pic.Width(), pic.Height()));
  }
  if (FUseCache) item->ScaledCache = std::make_unique<TkBitmap32>(*result);
  return result;
}

void TkGlassImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, bool Enabled) {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  // Icon items, and images with no item behind them, are drawn by the system as icons. The rest
  // are blended here over the captured background.
  if (Index >= FItems->Count() || FItems->Item(Index)->ImageFormat() == ifICO) {
    TIcon icon;
    GetIcon(Index, &icon);
    DrawIconEx(Canvas->Handle(), X, Y, icon.Handle(), Width(), Height(), 0, nullptr, DI_NORMAL);
    return;
  }
  std::unique_ptr<TkBitmap32> img = GetBitmap32(Index, Width(), Height());
  if (!img) return;
  HDC dc = Canvas->Handle();
  TkBitmap32 work = CaptureDcArea(dc, X, Y, Width(), Height());
  DrawAlphaImage(TRect(0, 0, Width(), Height()), TRect(0, 0, img->Width(), img->Height()), work, img.get(),
                 EmptyCacheInfo, false, clNoTint, 0, false);
  BlitToDc(dc, X, Y, work.Width(), work.Height(), work, 0, 0);
  (void)Enabled;
}

// Bitmap's size on entry is the size requested, so an empty one is refused. On failure Bitmap is
// left untouched.
bool GetImageAsBitmap(TkGlassImageList* List, int Index, TkBitmap32& Bitmap) {
  if (!List || Bitmap.Empty() || Index < 0 || Index >= List->Count()) return false;
  std::unique_ptr<TkBitmap32> img = List->GetBitmap32(Index, Bitmap.Width(), Bitmap.Height());
  if (!img) {
    // Images without a retained item come from the list itself.
    TIcon icon;
    List->GetIcon(Index, &icon);
    if (icon.Empty()) return false;
    TkBitmap32 tmp(Bitmap.Width(), Bitmap.Height(), 0);
    TkBitmapDc dc(tmp);
    DrawIconEx(dc.Dc(), 0, 0, icon.Handle(), Bitmap.Width(), Bitmap.Height(), 0, nullptr, DI_NORMAL);
    dc.StoreInto(tmp);
    Bitmap = std::move(tmp);
    return true;
  }
  Bitmap = std::move(*img);
  return true;
}

// Acts only when every alpha byte is zero. With a bottom-left pixel of 0x00FF00FF, equal pixels
// stay transparent and 0x00102030 becomes 0xFF102030. A picture of a single colour therefore ends
// up wholly transparent.
void ApplyBottomLeftKeyRule(TkBitmap32& Bmp) {
  if (Bmp.Empty()) return;
  for (uint32_t p : Bmp.Pixels())
    if (p > 0x00FFFFFFu) return;  // already has alpha
  const uint32_t key = Bmp.At(0, Bmp.Height() - 1);
  for (uint32_t& p : Bmp.Pixels())
    if (p != key) p |= 0xFF000000u;
}

void DrawImageListGlyph(TCustomImageList* List, TkBitmap32& Bitmap, int X, int Y, int Index, int Transparency,
                        TColor Tint, int State, int StateCount, bool Reflected, TSize& Size) {
  if (Bitmap.Width() <= 0 || !List || Index < 0 || Index >= List->Count()) return;
  StateCount = std::max(1, StateCount);
  // A list 64 wide with 4 states has frames 16 wide, and state 2 reads columns 32 to 47. A State
  // out of range is clamped to the nearest frame.
  const int fw = List->Width() / StateCount;
  State = std::clamp(State, 0, StateCount - 1);
  const TRect dst(X, Y, X + fw, Y + List->Height());
  const TRect src(State * fw, 0, State * fw + fw, List->Height());
  Size = TSize{fw, List->Height()};
  if (auto* glass = dynamic_cast<TkGlassImageList*>(List)) {
    std::unique_ptr<TkBitmap32> img = glass->GetBitmap32(Index, List->Width(), List->Height());
    // No retained picture is available, so the image is drawn from the list as an icon at the same
    // size.
    if (!img) {
      TkBitmap32 tmp(List->Width(), List->Height());
      if (!GetImageAsBitmap(glass, Index, tmp)) return;
      img = std::make_unique<TkBitmap32>(std::move(tmp));
    }
    DrawAlphaImage(dst, src, Bitmap, img.get(), EmptyCacheInfo, false, Tint, Transparency, false);
    if (Reflected) {
      // A fading mirror image under the glyph, at most half its height.
      const int h = std::min(List->Height() / 2, Bitmap.Height() - dst.Bottom);
      for (int k = 0; k < h; ++k) {
        const int sy = List->Height() - 1 - k, dy = dst.Bottom + k;
        // Fades from about half strength downwards: with h = 8 the first row gets 255 * 8 / 16 =
        // 127 and the last 255 / 16 = 15.
        const int level = 255 * (h - k) / (2 * std::max(1, h));
        for (int x = 0; x < fw; ++x) {
          const int dx = dst.Left + x;
          if (!Bitmap.Contains(dx, dy)) continue;
          const uint32_t s = img->At(src.Left + x, sy);
          const uint32_t a = ((s >> 24) * uint32_t(level)) / 255;
          uint32_t& d = Bitmap.At(dx, dy);
          // Only the colours are mixed; the target keeps its own alpha.
          uint32_t v = d & 0xFF000000u;
          for (int c = 0; c < 24; c += 8) v |= MixChannel((d >> c) & 0xFF, (s >> c) & 0xFF, a) << c;
          d = v;
        }
      }
    }
    return;
  }
  // Any other list draws itself over what lies there.
  TkBitmap32 work(fw, List->Height());
  CopyRect(work, 0, 0, Bitmap, dst);
  TkBitmap32 strip(List->Width(), List->Height());
  // The list draws its whole strip, so the background is placed under the wanted frame and only
  // that frame is copied back. If no device context can be had, the copy back changes nothing.
  CopyRect(strip, src.Left, 0, work, TRect(0, 0, fw, List->Height()));
  {
    TkBitmapDc dc(strip);
    if (dc.Dc()) {
      TCanvas canvas;
      canvas.SetHandle(dc.Dc());
      List->Draw(&canvas, 0, 0, Index, true);
      // Detaches the canvas first, because the device context belongs to dc.
      canvas.SetHandle(nullptr);
      dc.StoreInto(strip);
    }
  }
  CopyRect(Bitmap, dst.Left, dst.Top, strip, src);
}

void DrawImageListGlyphToDC(TCustomImageList* List, HDC DC, int X, int Y, int Index, int State, int StateCount,
                            int Transparency, TColor Tint, bool Reflected) {
  if (!List || !DC) return;
  // Half a height extra holds the mirror image: a list 32 high needs 48 rows.
  const int h = Reflected ? List->Height() * 3 / 2 : List->Height();
  TkBitmap32 work = CaptureDcArea(DC, X, Y, List->Width(), h);
  TSize size{};
  DrawImageListGlyph(List, work, 0, 0, Index, Transparency, Tint, State, StateCount, Reflected, size);
  BlitToDc(DC, X, Y, work.Width(), work.Height(), work, 0, 0);
}

int GetScreenBitsPerPixel() {
  HDC dc = GetDC(nullptr);
  const int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
  return bits;
}

// Negative sizes count as zero. If the area cannot be read, the result stays opaque black.
TkBitmap32 CaptureDcArea(HDC DC, int X, int Y, int W, int H) {
  TkBitmap32 out(std::max(0, W), std::max(0, H), 0xFF000000u);
  if (out.Empty() || !DC) return out;
  TkBitmapDc dc(out);
  if (!dc.Dc()) return out;
  BitBlt(dc.Dc(), 0, 0, W, H, DC, X, Y, SRCCOPY);
  dc.StoreInto(out);
  // GDI copies do not deliver a meaningful alpha byte, so it is set here; the blending code needs
  // an opaque background.
  for (uint32_t& p : out.Pixels()) p |= 0xFF000000u;
  return out;
}

TkBitmap32 BitmapToArgb(TBitmap* Bmp) {
  if (!Bmp || Bmp->Empty()) return {};
  TkBitmap32 out(Bmp->Width(), Bmp->Height());
  // Rows are copied byte for byte to preserve alpha. Other formats go through BitBlt, which
  // converts the colours, and are then made opaque.
  if (Bmp->PixelFormat() == TPixelFormat::pf32bit) {
    for (int y = 0; y < Bmp->Height(); ++y)
      std::memcpy(out.ScanLine(y), Bmp->ScanLine(y), size_t(Bmp->Width()) * 4);
    return out;
  }
  TkBitmapDc dc(out);
  if (!dc.Dc()) return out;
  BitBlt(dc.Dc(), 0, 0, Bmp->Width(), Bmp->Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
  dc.StoreInto(out);
  for (uint32_t& p : out.Pixels()) p |= 0xFF000000u;
  return out;
}

// May be called repeatedly, as each list's constructor does; the work is done once. The base list
// is registered before the class derived from it.
void RegisterGlassImageList() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterImageList();
    // The names must stay in the order of the enum's declaration.
    RegisterEnum<TkImageFormat>("TkImageFormat", {"ifPNG", "ifICO", "ifBMP32"});
    if (!EnumInfoOf<TPixelFormat>())
      RegisterEnum<TPixelFormat>("TPixelFormat", {"pfDevice", "pf1bit", "pf4bit", "pf8bit", "pf15bit", "pf16bit",
                                                  "pf24bit", "pf32bit", "pfCustom"});
    DefineClass<TkImgListItem, TCollectionItem>("TkImgListItem")
        .Property("ImageFormat", &TkImgListItem::ImageFormat, &TkImgListItem::SetImageFormat).NoDefault()
        .Field("PixelFormat", &TkImgListItem::PixelFormat).Default(TPixelFormat::pf32bit);
    DefineClass<TkImgListItems, TOwnedCollection>("TkImgListItems").NoFactory();
    DefineClass<TkGlassImageList, TCustomImageList>("TkGlassImageList")
        .ObjectProperty("Items", &TkGlassImageList::Items, &TkGlassImageList::SetItems)
        .Property("UseCache", &TkGlassImageList::UseCache, &TkGlassImageList::SetUseCache).Default(true);
  });
}

}  // namespace skin
