#pragma once
// An image list whose pictures keep their 8-bit alpha. The source files (PNG, ICO, 32-bit BMP)
// stay undecoded in the items; the class library's list is built from them so that menus, trees
// and tool bars can still draw it, while the skinned controls ask for a true 32-bit image and
// blend it themselves. Also the glyph helpers the skinned buttons use for any image list.
#include <memory>
#include <string>

#include "classlib/collection.h"
#include "classlib/imglist.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

enum TkImageFormat { ifPNG, ifICO, ifBMP32 };

class TkImgListItem : public TCollectionItem {
public:
  explicit TkImgListItem(TCollection* Collection);
  ~TkImgListItem() override;
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  TkImageFormat ImageFormat() const { return FImageFormat; }
  void SetImageFormat(TkImageFormat Value);
  TPixelFormat PixelFormat = TPixelFormat::pf32bit;
  int SourceWidth = 0, SourceHeight = 0;
  // The picture file exactly as it was loaded.
  const std::string& ImgData() const { return FImgData; }
  void SetImgData(const std::string& Data);
  // The last 32-bit rendering, at the size last asked for.
  std::unique_ptr<TkBitmap32> ScaledCache;

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  TkImageFormat FImageFormat = ifPNG;
  std::string FImgData;
};

class TkGlassImageList;

class TkImgListItems : public TOwnedCollection {
public:
  explicit TkImgListItems(TkGlassImageList* Owner);
  TkImgListItem* Item(int Index) const { return static_cast<TkImgListItem*>(Items(Index)); }
  TkImgListItem* AddItem() { return static_cast<TkImgListItem*>(Add()); }

protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  TkGlassImageList* FList;
  // An item still inside its constructor: the list follows it once it has data.
  TCollectionItem* FJoining = nullptr;
};

class TkGlassImageList : public TCustomImageList {
public:
  explicit TkGlassImageList(TComponent* AOwner);
  ~TkGlassImageList() override;
  void Loaded() override;
  // Another alpha list: copies its settings and pictures; nil: empties this list.
  void Assign(TPersistent* Source) override;

  TkImgListItems* Items() const { return FItems.get(); }
  void SetItems(TkImgListItems* Value);
  bool UseCache() const { return FUseCache; }
  // Either value drops every item's cached rendering.
  void SetUseCache(bool Value);

  // Builds the class library's list from the items (decoder errors are raised).
  void GenerateStdList();
  // A new 32-bit image (straight alpha) of image Index at Width x Height, or nil.
  std::unique_ptr<TkBitmap32> GetBitmap32(int Index, int Width, int Height);
  // Draws image Index with its alpha onto Canvas at (X, Y).
  void DoDraw(int Index, TCanvas* Canvas, int X, int Y, bool Enabled = true);
  // Called by the items when they change: the list follows them.
  void ItemsChanged();

  bool StdListGenerated = false;
  bool RebuildingList = false;
  bool KeepItems = true;

private:
  bool ItemsRetained() const;
  std::unique_ptr<TkBitmap32> ImageFromList(int Index) const;
  std::unique_ptr<TkImgListItems> FItems;
  bool FUseCache = true;
};

// Image Index of an alpha list into Bitmap (whose size is the size asked); true on success.
bool GetImageAsBitmap(TkGlassImageList* List, int Index, TkBitmap32& Bitmap);
// A picture without alpha: opaque except where it has the bottom-left pixel's colour.
void ApplyBottomLeftKeyRule(TkBitmap32& Bmp);
// Frame State of a strip of StateCount images of List, blended into Bitmap at (X, Y) with the
// transparency (percent) and tint; Reflected adds a fading mirror image below. Size: the frame's.
void DrawImageListGlyph(TCustomImageList* List, TkBitmap32& Bitmap, int X, int Y, int Index, int Transparency,
                        TColor Tint, int State, int StateCount, bool Reflected, TSize& Size);
void DrawImageListGlyphToDC(TCustomImageList* List, HDC DC, int X, int Y, int Index, int State, int StateCount,
                            int Transparency, TColor Tint, bool Reflected);
int GetScreenBitsPerPixel();

// Bitmap helpers shared by the glyph painters.
// The area (X, Y, W, H) of a device context as a skin bitmap (alpha 255).
TkBitmap32 CaptureDcArea(HDC DC, int X, int Y, int W, int H);
// A class-library bitmap as a skin bitmap: 32-bit pictures keep their alpha bytes, others get 255.
TkBitmap32 BitmapToArgb(TBitmap* Bmp);

void RegisterGlassImageList();

}  // namespace skin
