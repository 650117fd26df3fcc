#pragma once
// What the skin engine core asks of a form's skin provider. The form-skinning layer's provider
// implements it and answers the suite's provider question (sub-command 4) with a pointer to it
// (ProviderAnswer); the skin-change stages, the manager's main-window hook and the form
// animations reach the provider only through this interface.
#include <cstdint>
#include <memory>

#include "classlib/forms.h"
#include "skin/core/skin_bitmap.h"

namespace skin {

class TkSkinManager;

// Bits of the provider's form-state word that the core reads and writes.
enum : uint32_t {
  fsMovingWithBlend = 0x80,
  fsMinimizeAnim = 0x100,
  fsImageReady = 0x200,  // the cache already holds the current image (the hook hid the form)
  fsRestoreAnim = 0x400,
  fsTaskbarImage = 0x800,
  fsCoverCaptured = 0x1000,
  fsFrozenForChange = 0x10000,
};

class TkFormProviderLink {
public:
  virtual ~TkFormProviderLink() = default;
  virtual TCustomForm* Form() = 0;
  virtual TkSkinManager* SkinManager() = 0;
  virtual bool DrawNonClientArea() const { return true; }
  virtual bool AllowAnimation() const { return true; }
  virtual bool AllowExtBorders() const { return false; }
  // The extended-border window, nil without one.
  virtual HWND BorderWindow() { return nullptr; }
  // The provider's cache: the form's whole window image (frame and client); may be empty.
  virtual TkBitmap32* CacheBitmap() { return nullptr; }
  // Repaints the non-client image into the cache.
  virtual void PrepareCache() {}
  // Paints the whole form, frame and client, into Bmp.
  virtual void PaintFormImage(TkBitmap32& /*Bmp*/) {}
  // Shows Image in the border window with constant alpha, and sets the border window's region.
  virtual void ShowInBorderWindow(const TkBitmap32& /*Image*/, uint8_t /*Alpha*/) {}
  virtual void SetBorderRegion() {}
  virtual void UpdateExBorders(bool /*Repaint*/, uint8_t /*Alpha*/) {}
  virtual int MaximizedTitleHeight() { return 0; }
  virtual void MarkBackgroundChanged() {}
  // The position of the client area inside the cache image.
  virtual int ClientOffsetX() { return 0; }
  virtual int ClientOffsetY() { return 0; }
  // Called after a show or hide animation of the form ended.
  virtual void AfterAnimation(bool /*Showing*/) {}
  // Gives the border window to a show or hide animation: Snapshot becomes FormImage inside the
  // form's shadow, and the window, placed around the form (above it with AboveForm), shows it and
  // is left to the animation until ReleaseBorderWindow. Nil without a border window.
  virtual HWND TakeBorderWindow(const TkBitmap32& /*FormImage*/, TkBitmap32& /*Snapshot*/, bool /*AboveForm*/) {
    return nullptr;
  }
  // The animation is over: a shown form gets its border window back behind it, a hidden one
  // loses it.
  virtual void ReleaseBorderWindow(bool /*Showing*/) {}

  uint32_t ProviderState = 0;
  bool InAnimation = false;
  bool SkipAnimation = false;
  bool HiddenByHook = false;
  // The form's look before a skin change (taken by the change animation).
  std::unique_ptr<TkBitmap32> CoverImage;
};

inline LRESULT ProviderAnswer(TkFormProviderLink* P) { return reinterpret_cast<LRESULT>(P); }
// The provider of a form (its answer to sub-command 4), nil without one.
TkFormProviderLink* FindProvider(TCustomForm* Form);

}  // namespace skin
