#pragma once
// The glyph settings of a combo edit's button (TkGlyphMode): which image list and images the
// button shows for its normal, hot and pressed looks, its transparency and grey look (kept in the
// button itself), and the button's size that follows from them. Without a usable image of its
// own the button shows one of the five built-in strips of DefaultEditGlyphs.
#include <string>

#include "classlib/controls.h"
#include "classlib/imglist.h"
#include "skin/controls/glass_image_list.h"

namespace skin {

class TkSpeedButton;

// The built-in strips, in list order (DefaultGlyphIndex of a combo edit picks one).
enum TkDefaultEditGlyph : int {
  degFile = 0,        // "SF": a document page; a magnifying glass over it when hot
  degFolder = 1,      // "SR": an open folder; a green arrow over it when hot
  degDate = 2,        // "SD": a calendar leaf
  degEllipsis = 3,    // "SE": a rounded frame with three dots
  degCalculator = 4,  // "SC": a pocket calculator
};

// The list of the five built-in 48 x 16 strips (three 16 x 16 frames: normal, hot, pressed),
// made on first use and kept until the program ends.
TkGlassImageList* DefaultEditGlyphs();
// The PNG file of built-in strip Name ("SF", "SR", "SD", "SE", "SC"), or "" for another name.
std::string DefaultEditGlyphPng(const std::string& Name);

class TkGlyphMode : public TPersistent {
public:
  explicit TkGlyphMode(TWinControl* OwnerEdit);
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override { return FOwnerEdit; }

  TWinControl* OwnerEdit() const { return FOwnerEdit; }
  // The owner edit's button; set by the edit once the button exists.
  TkSpeedButton* Button = nullptr;
  // The button is set and neither loading nor being destroyed.
  bool ButtonReady() const;

  // Kept in the button: 0 and False while it is not ready, and writes are dropped then.
  int Blend() const;
  void SetBlend(int V);
  bool Grayed() const;
  void SetGrayed(bool V);
  // The button's hint for a combo edit with a button, else the edit's own (read only then).
  std::string Hint() const;
  void SetHint(const std::string& V);

  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);
  int ImageIndexHot() const { return FImageIndexHot; }
  void SetImageIndexHot(int V);
  int ImageIndexPressed() const { return FImageIndexPressed; }
  void SetImageIndexPressed(int V);

  // Images is set and ImageIndex names one of its images.
  bool OwnImagesUsable() const;
  // Images when usable, else DefaultEditGlyphs.
  TCustomImageList* MeasuredList() const;
  // Frames in one image of the measured list: Width div Height when it divides, else 1.
  int FrameCount() const;
  // 0 for a currency edit (it shows no button), else one frame's width.
  int GlyphWidth() const;
  int GlyphHeight() const;
  // The image for a look (0 normal, 1 hot, 2 pressed): its own index when valid, else ImageIndex.
  int ImageIndexForLook(int Look) const;
  // The owner combo edit's button takes the glyph's size (width + 2) and frame count.
  void UpdateButton();

private:
  TWinControl* FOwnerEdit;
  TCustomImageList* FImages = nullptr;
  int FImageIndex = -1, FImageIndexHot = -1, FImageIndexPressed = -1;
};

// Makes TkGlyphMode and its published properties known to layouts.
void RegisterGlyphModeClass();

}  // namespace skin
