#pragma once
// Image lists: equally sized images kept in order and drawn by index, with a transparent key
// colour per image (from a mask colour or a mask bitmap), or with per-pixel alpha (images
// added from icons: 32-bit pictures).
#include <memory>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/persistent.h"

class TImageListSource;
using HIMAGELIST = TImageListSource*;

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Changing the size empties the list.
  void SetWidth(int V);
  void SetHeight(int V);
  int Count() const;
  // A bitmap wider than Width adds one image per Width-wide strip; Mask: white = see-through.
  int Add(TBitmap* Image, TBitmap* Mask);
  // Pixels of MaskColor are see-through (clDefault: the bottom-left pixel's colour).
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(int Index);
  void Clear();
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  // An icon with its alpha, scaled to the list's size; Index -1 appends. Answers the image's
  // index, or -1 for a handle that is no icon.
  int ReplaceIcon(int Index, HICON Icon);
  int AddIcon(TIcon* Icon) { return Icon ? ReplaceIcon(-1, Icon->Handle()) : -1; }
  // Image Index as an icon (see-through where the image is); the icon is left alone for a bad index.
  void GetIcon(int Index, TIcon* Icon);
  // Images with alpha blend over what is there when BkColor is clNone, else over BkColor.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  // Copies image Index into Bitmap (resized to the image), see-through pixels in BkColor.
  void GetBitmap(int Index, TBitmap* Bitmap);
  TColor BkColor = clNone;
  TNotifyEvent OnChange;

  // The list as native controls and other lists take it: the image list put in with SetHandle,
  // else a view of the list's own images (which lives as long as the list).
  HIMAGELIST Handle();
  // Takes an image list from elsewhere (another list's handle, or one made outside) in place of
  // the list's images and size; the list destroys one made outside when it lets it go (a new
  // handle, Clear, its own end) unless ShareImages is set. Another list's handle is never
  // destroyed: that list keeps it, and when that list goes first this one is left empty.
  // Changing the images of such a list first copies them into the list's own and lets the
  // handle go.
  void SetHandle(HIMAGELIST Value);
  bool HandleFromElsewhere() const { return FHandle != nullptr; }
  // The handle belongs to someone else as well: letting it go does not destroy it.
  bool ShareImages = false;

 protected:
  struct TImage {
    std::unique_ptr<TBitmap> Bits;  // 32-bit premultiplied when Alpha
    bool Alpha = false;
    bool Keyed = false;
    COLORREF Key = 0;
  };
  void Changed();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  int AddStrip(TBitmap* Image, bool Keyed, COLORREF Key, TBitmap* Mask);
  // Lets the handle from elsewhere go (destroying it unless ShareImages).
  void DropHandle();
  // The handle's images become the list's own, and the handle goes.
  void TakeOverImages();
  int FWidth = 16, FHeight = 16;
  std::vector<TImage> FImages;

 private:
  HIMAGELIST FHandle = nullptr;
  std::unique_ptr<TImageListSource> FView;
};

class TImageList : public TCustomImageList {
 public:
  explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};

void RegisterImageList();

// The list as the native controls draw it (their HIMAGELIST); it must not outlive the list.
std::unique_ptr<TImageListSource> NewImageListSource(TCustomImageList* List);
