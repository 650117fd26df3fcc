// Image lists over bitmaps: each image is its own bitmap; see-through pixels are kept as a key
// colour (a mask bitmap is turned into one when the image is added).
#include "classlib/imglist.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "platform/user/icon.h"
#include "platform/user/user.h"

namespace {

// The view a list gives out as its handle (Handle), or one a control made over a list: it
// belongs to whoever made it, never to a list that was handed it.
class TImageListView : public TImageListSource {
 public:
  // Holds a plain pointer and copies nothing, so size, count and pixels are read from the list at
  // each call and the list must outlive the view.
  explicit TImageListView(TCustomImageList* L) : FList(L) {}
  int ImageWidth() const override { return FList->Width(); }
  int ImageHeight() const override { return FList->Height(); }
  int ImageCount() const override { return FList->Count(); }
  // The canvas only borrows dc, so it is detached again before it goes out of scope. Draw may pass
  // the call on to the list's own FHandle, so a view of a list that itself shows another view
  // still reaches the real images.
  void DrawImage(HDC dc, int index, int x, int y, bool enabled) const override {
    TCanvas c;
    c.SetHandle(dc);
    FList->Draw(&c, x, y, index, enabled);
    c.SetHandle(nullptr);
  }
  TCustomImageList* List() const { return FList; }

 private:
  TCustomImageList* FList;
};

// The list a handle is a view of; nil for one made outside every list.
TCustomImageList* ListViewed(HIMAGELIST H) {
  // dynamic_cast gives null for a null handle as well as for a source of another kind.
  auto* view = dynamic_cast<TImageListView*>(H);
  return view ? view->List() : nullptr;
}

}  // namespace

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) { RegisterImageList(); }
// The removal is announced first, while FView and the images still exist, so that a list showing
// this one's view can forget the handle in its Notification.
TCustomImageList::~TCustomImageList() {
  AnnounceRemoval();
  DropHandle();
}

// Images live in one of two places: behind FHandle when one is set, otherwise in FImages. Every
// index check goes through here and so fits either case.
int TCustomImageList::Count() const { return FHandle ? ImageList_GetImageCount(FHandle) : int(FImages.size()); }

// An assigned handle wins over the list's own view. The view is made on first use and kept in
// FView, so repeated calls give the same pointer and the caller must not free it.
HIMAGELIST TCustomImageList::Handle() {
  if (FHandle) return FHandle;
  if (!FView) FView = NewImageListSource(this);
  return FView.get();
}

// Switches the list to images held elsewhere: its own images and any earlier handle are dropped
// before the new one is stored.
void TCustomImageList::SetHandle(HIMAGELIST Value) {
  if (Value == FHandle) return;
  if (Value && Value == FView.get()) return;  // its own images already
  DropHandle();
  FImages.clear();
  FHandle = Value;
  // the list behind a view may go first: this one then lets the view go
  if (TCustomImageList* viewed = ListViewed(Value); viewed && viewed != this) viewed->FreeNotification(this);
  int w = 0, h = 0;
  // The size is written to the fields directly, because SetWidth and SetHeight call Clear, which
  // would drop the handle just stored.
  if (ImageList_GetIconSize(Value, &w, &h) && w > 0 && h > 0) {
    FWidth = w;
    FHeight = h;
  }
  Changed();
}

// Lets go of the handle without calling Changed, which is left to the callers. FImages is not
// touched either.
void TCustomImageList::DropHandle() {
  if (!FHandle) return;
  HIMAGELIST h = FHandle;
  FHandle = nullptr;
  // a view of a list is its maker's: letting it go leaves that list whole
  if (TCustomImageList* viewed = ListViewed(h)) {
    if (viewed != this) viewed->RemoveFreeNotification(this);
    return;
  }
  // With ShareImages set the handle belongs to someone else and is left alive; otherwise this list
  // owns it and destroys it.
  if (!ShareImages) ImageList_Destroy(h);
}

void TCustomImageList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && FHandle && ListViewed(FHandle) == AComponent) {
    // the list whose images these are goes, and they with it
    FHandle = nullptr;
    // FHandle is already null here, so a handler run by Changed sees Count as 0 and cannot reach
    // the departing list.
    FImages.clear();
    Changed();
  }
}

// Turns images behind a handle into images of this list's own, so that an edit never alters the
// list they came from. Editing methods call it before they check an index or touch FImages.
void TCustomImageList::TakeOverImages() {
  if (!FHandle) return;
  std::vector<std::unique_ptr<TIcon>> icons;
  // All icons are fetched while FHandle is still set, since GetIcon draws through it; only then
  // can the handle be dropped.
  for (int i = 0; i < Count(); ++i) {
    icons.push_back(std::make_unique<TIcon>());
    GetIcon(i, icons.back().get());
  }
  DropHandle();
  FImages.clear();
  // ReplaceIcon calls TakeOverImages again, which returns at once now that FHandle is null. Each
  // image appended fires OnChange, so three images give three calls.
  for (auto& icon : icons) ReplaceIcon(-1, icon->Handle());
}

void TCustomImageList::Changed() {
  if (OnChange) OnChange(this);
}

// Every stored bitmap has the list's size, so a new width empties the list. Zero, negative and
// unchanged values are ignored and keep the images.
void TCustomImageList::SetWidth(int V) {
  if (V <= 0 || V == FWidth) return;
  FWidth = V;
  Clear();
}
void TCustomImageList::SetHeight(int V) {
  if (V <= 0 || V == FHeight) return;
  FHeight = V;
  Clear();
}

// Cuts Image into cells of the list's width, appends them and returns the index of the first, or
// -1 for a null or empty bitmap. A Mask that isn't empty overrides Keyed and Key.
int TCustomImageList::AddStrip(TBitmap* Image, bool Keyed, COLORREF Key, TBitmap* Mask) {
  if (!Image || Image->Empty()) return -1;
  TakeOverImages();
  int first = Count();
  // Columns that don't fill a cell are dropped: 50 pixels at width 16 give 3 images and lose 2
  // columns. A bitmap narrower than one cell still gives one image.
  int n = std::max(1, Image->Width() / FWidth);
  HDC src = Image->Canvas()->Handle();
  for (int i = 0; i < n; ++i) {
    TImage img;
    img.Bits = std::make_unique<TBitmap>();
    img.Bits->SetSize(FWidth, FHeight);
    HDC dst = img.Bits->Canvas()->Handle();
    BitBlt(dst, 0, 0, FWidth, FHeight, src, i * FWidth, 0, SRCCOPY);
    img.Keyed = Keyed;
    img.Key = Key;
    if (Mask && !Mask->Empty()) {
      // masked pixels take a key colour no visible pixel uses
      COLORREF key = RGB(255, 0, 255);
      HDC m = Mask->Canvas()->Handle();
      // The mask is laid out as a strip like Image, hence the same i * FWidth offset. White mask
      // pixels become see-through; any other colour leaves the image pixel visible.
      for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
          if ((GetPixel(m, i * FWidth + x, y) & 0xFFFFFF) == 0xFFFFFF) SetPixel(dst, x, y, key);
      img.Keyed = true;
      img.Key = key;
    }
    FImages.push_back(std::move(img));
  }
  Changed();
  return first;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) { return AddStrip(Image, false, 0, Mask); }

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->Empty()) return -1;
  // clDefault takes the key from the bottom left pixel of the whole strip, and that one key serves
  // every image cut from it.
  COLORREF key = MaskColor == clDefault ? GetPixel(Image->Canvas()->Handle(), 0, Image->Height() - 1) : ColorToRGB(MaskColor);
  return AddStrip(Image, true, key & 0xFFFFFF, nullptr);
}

void TCustomImageList::Delete(int Index) {
  TakeOverImages();
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  FImages.erase(FImages.begin() + Index);
  Changed();
}

void TCustomImageList::Clear() {
  DropHandle();
  FImages.clear();
  Changed();
}

// Borrows AddStrip to build the new image: FImages is set aside so the strip lands in an empty
// vector, then the old images return and one entry is overwritten. Only the first image of a wide
// strip is used.
void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  TakeOverImages();
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  std::vector<TImage> keep;
  keep.swap(FImages);
  AddStrip(Image, false, 0, Mask);
  // AddStrip added nothing, as for a null or empty Image, so the old images go back unchanged.
  if (FImages.empty()) {
    FImages.swap(keep);
    return;
  }
  TImage fresh = std::move(FImages.front());
  FImages.swap(keep);
  FImages[size_t(Index)] = std::move(fresh);
  Changed();
}

// Index -1 appends, any other valid index overwrites. Returns the index used, or -1 when the
// icon's pixels can't be read. The image is stored with alpha instead of a key colour.
int TCustomImageList::ReplaceIcon(int Index, HICON Icon) {
  TakeOverImages();
  if (Index < -1 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  int w = 0, h = 0;
  if (!GetIconPixels(Icon, &w, &h, nullptr)) return -1;
  HICON sized = w == FWidth && h == FHeight ? Icon : static_cast<HICON>(CopyImage(Icon, IMAGE_ICON, FWidth, FHeight, 0));
  std::vector<uint32_t> px;
  GetIconPixels(sized, nullptr, nullptr, &px);
  // Only a resized copy is destroyed; the icon passed in stays the caller's.
  if (sized != Icon) DestroyIcon(sized);
  TImage img;
  img.Bits = std::make_unique<TBitmap>(FWidth, FHeight, pf32bit);
  // Copied row by row through ScanLine, 4 bytes a pixel: at width 16, row 2 starts at px[32] and
  // takes 64 bytes.
  for (int y = 0; y < FHeight; ++y)
    std::memcpy(img.Bits->ScanLine(y), &px[size_t(y) * size_t(FWidth)], size_t(FWidth) * 4);
  img.Alpha = true;
  if (Index < 0) {
    FImages.push_back(std::move(img));
    Index = Count() - 1;
  } else {
    FImages[size_t(Index)] = std::move(img);
  }
  Changed();
  return Index;
}

void TCustomImageList::GetIcon(int Index, TIcon* Icon) {
  if (!Icon || Index < 0 || Index >= Count()) return;
  if (FHandle) {
    // drawn by the list it came from onto see-through pixels; a list that draws without alpha
    // gives an opaque image
    TBitmap bits(FWidth, FHeight, pf32bit);
    // Cleared to zero so that any alpha found after drawing must have come from the source.
    for (int y = 0; y < FHeight; ++y) std::memset(bits.ScanLine(y), 0, size_t(FWidth) * 4);
    FHandle->DrawImage(bits.Canvas()->Handle(), Index, 0, 0, true);
    std::vector<uint32_t> px(size_t(FWidth) * size_t(FHeight));
    bool alpha = false;
    for (int y = 0; y < FHeight; ++y) {
      std::memcpy(&px[size_t(y) * size_t(FWidth)], bits.ScanLine(y), size_t(FWidth) * 4);
      for (int x = 0; x < FWidth; ++x) alpha = alpha || (px[size_t(y) * size_t(FWidth) + size_t(x)] >> 24) != 0;
    }
    // No pixel has alpha, so all are made opaque; otherwise the icon would be entirely
    // see-through.
    if (!alpha)
      for (uint32_t& p : px) p |= 0xFF000000u;
    Icon->SetHandle(CreateIconFromPixels(FWidth, FHeight, px.data(), true, POINT{FWidth / 2, FHeight / 2}));
    return;
  }
  TImage& img = FImages[size_t(Index)];
  std::vector<uint32_t> px(size_t(FWidth) * size_t(FHeight));
  HDC src = img.Bits->Canvas()->Handle();
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) {
      uint32_t& p = px[size_t(y) * size_t(FWidth) + size_t(x)];
      if (img.Alpha) {
        p = static_cast<const uint32_t*>(img.Bits->ScanLine(y))[x];
      } else {
        COLORREF c = GetPixel(src, x, y) & 0xFFFFFF;
        // COLORREF keeps red in the low byte while icon pixels keep it above green and blue, so
        // the channels are swapped: RGB(255, 128, 0) becomes 0xFFFF8000. A pixel of the key colour
        // becomes 0, fully see-through.
        p = img.Keyed && c == img.Key ? 0 : 0xFF000000u | GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
      }
    }
  Icon->SetHandle(CreateIconFromPixels(FWidth, FHeight, px.data(), true, POINT{FWidth / 2, FHeight / 2}));
}

// Out of range indexes draw nothing. Images behind a handle are drawn by their source; own images
// take the alpha or the key colour path.
void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  if (FHandle) {
    FHandle->DrawImage(Canvas->Handle(), Index, X, Y, Enabled);
    return;
  }
  TImage& img = FImages[size_t(Index)];
  HDC dst = Canvas->Handle();
  HDC src = img.Bits->Canvas()->Handle();
  if (img.Alpha) {
    if (Enabled) {
      // The background is filled first so that partly see-through pixels blend with BkColor; with
      // clNone they blend with what the canvas already shows.
      if (BkColor != clNone) {
        HBRUSH b = CreateSolidBrush(ColorToRGB(BkColor));
        RECT r{X, Y, X + FWidth, Y + FHeight};
        FillRect(dst, &r, b);
        DeleteObject(b);
      }
      BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      AlphaBlend(dst, X, Y, FWidth, FHeight, src, 0, 0, FWidth, FHeight, bf);
      return;
    }
    COLORREF shade = GetSysColor(COLOR_BTNSHADOW);
    // Disabled alpha images become a flat silhouette: a pixel with alpha 128 or more is painted in
    // the shadow colour, one with 127 is left alone.
    for (int y = 0; y < FHeight; ++y) {
      const auto* row = static_cast<const uint32_t*>(img.Bits->ScanLine(y));
      for (int x = 0; x < FWidth; ++x)
        if ((row[x] >> 24) >= 128) SetPixel(dst, X + x, Y + y, shade);
    }
    return;
  }
  if (Enabled) {
    if (img.Keyed) TransparentBlt(dst, X, Y, FWidth, FHeight, src, 0, 0, FWidth, FHeight, img.Key);
    else BitBlt(dst, X, Y, FWidth, FHeight, src, 0, 0, SRCCOPY);
    return;
  }
  // disabled: the visible pixels in the shadow colour
  COLORREF shade = GetSysColor(COLOR_BTNSHADOW);
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) {
      COLORREF c = GetPixel(src, x, y) & 0xFFFFFF;
      // Without a key colour every pixel counts as visible, so a disabled image becomes a solid
      // block.
      if (!img.Keyed || c != img.Key) SetPixel(dst, X + x, Y + y, shade);
    }
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Bitmap) {
  if (!Bitmap || Index < 0 || Index >= Count()) return;
  Bitmap->SetSize(FWidth, FHeight);
  TRect r(0, 0, FWidth, FHeight);
  // The fill must precede Draw, which leaves see-through pixels untouched. They end up in BkColor,
  // or in fuchsia when it is clNone.
  Bitmap->Canvas()->Brush()->SetColor(BkColor == clNone ? clFuchsia : BkColor);
  Bitmap->Canvas()->FillRect(r);
  Draw(Bitmap->Canvas(), 0, 0, Index, true);
}

void RegisterImageList() {
  // Each list's constructor calls this, so the flag keeps the classes from being defined twice,
  // also when lists are made on several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    DefineClass<TCustomImageList, TComponent>("TCustomImageList")
        .NoFactory()
        .Property("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16)
        .Property("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16)
        .Field("BkColor", &TCustomImageList::BkColor).Default(clNone)
        .Field("ShareImages", &TCustomImageList::ShareImages).Default(false);
    DefineClass<TImageList, TCustomImageList>("TImageList");
  });
}

// The caller owns the view, not the list, and must stop using it before List is destroyed.
std::unique_ptr<TImageListSource> NewImageListSource(TCustomImageList* List) {
  return std::make_unique<TImageListView>(List);
}
