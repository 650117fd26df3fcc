#pragma once
// Title-bar items: a component a form carries to put buttons, menu buttons, tabs, spacers and
// information labels into its skinned title. The bar owns, measures and lays out its items and
// reacts to the presses the form's skin provider routes to it; the provider paints the items
// (it installs each item's PaintProc) and hit-tests them as codes 2000 + index.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/collection.h"
#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "classlib/imglist.h"
#include "classlib/menus.h"
#include "classlib/timers.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_text.h"

namespace skin {

enum class TkcBtnStyle { bsButton, bsMenu, bsTab, bsSpacing, bsInfo };
enum class TkcItemAlign { tbaLeft, tbaRight, tbaCenter, tbaCenterInSpace };

class TkTitleBar;
class TkcTitleBarItem;

// The font of an item: its own Font, or the system caption font's values where a UseSys flag says.
class TkcFontData : public TPersistent {
public:
  explicit TkcFontData(HWND ANotifyWnd);
  ~TkcFontData() override;
  // Indexed flags: 0 UseSysColor, 1 UseSysFontName, 2 UseSysGlowing, 3 UseSysSize, 4 UseSysStyle.
  bool GetUseSys(int Index) const { return Index >= 0 && Index < 5 && FUseSys[Index]; }
  void SetUseSys(int Index, bool Value);
  bool UseSysColor() const { return GetUseSys(0); }
  bool UseSysFontName() const { return GetUseSys(1); }
  bool UseSysGlowing() const { return GetUseSys(2); }
  bool UseSysSize() const { return GetUseSys(3); }
  bool UseSysStyle() const { return GetUseSys(4); }
  void SetUseSysColor(bool V) { SetUseSys(0, V); }
  void SetUseSysFontName(bool V) { SetUseSys(1, V); }
  void SetUseSysGlowing(bool V) { SetUseSys(2, V); }
  void SetUseSysSize(bool V) { SetUseSys(3, V); }
  void SetUseSysStyle(bool V) { SetUseSys(4, V); }
  int GlowSize() const { return FGlowSize; }
  void SetGlowSize(int Value);
  TColor GlowColor() const { return FGlowColor; }
  void SetGlowColor(TColor Value);
  // Assigning copies the font and tells nobody.
  void SetFont(TFont* Value) { Font->Assign(Value); }
  // Makes ActualFont: the system caption font with the item's own name, height and style where
  // the flags ask for them.
  void PrepareActualFont();
  // ActualFont as the skin's text painter takes it.
  TkTextFont TextFont() const;

  std::unique_ptr<TFont> Font = std::make_unique<TFont>();
  std::unique_ptr<TFont> ActualFont = std::make_unique<TFont>();
  HWND NotifyWnd = nullptr;
  TkBitmap8 TextGlowMask;

private:
  void Notify();
  bool FUseSys[5] = {true, true, true, true, true};
  int FGlowSize = 0;
  TColor FGlowColor = TColor(0x808080);
};

// The hover fade of one item: a layered overlay above the host form showing the item's hot look
// in growing or shrinking alpha, 12 ms a step. Made only where layered windows are composed;
// elsewhere the provider paints the new state at once.
class TkcItemAnimation : public TTimer {
public:
  explicit TkcItemAnimation(TComponent* AOwner);
  ~TkcItemAnimation() override;
  void StartFade(int State, bool FadeIn);
  int AlphaStep() const { return TotalSteps > 0 ? std::max(255 / TotalSteps, 0) : 255; }
  void ShowOverlay(int Alpha);
  void FreeOverlays();
  void Tick();
  void CheckMouse();

  HWND HostWnd = nullptr;
  TkcTitleBarItem* Item = nullptr;
  int Step = 0;
  int TargetState = 0;
  bool FadingIn = false;
  int TotalSteps = 0;
  TForm* Overlay = nullptr;
  TForm* FadingOverlay = nullptr;
  std::unique_ptr<TkBitmap32> OverlayImage;
  int LastAlpha = -1;  // the alpha the overlay shows now (read by tests)
};

class TkcTitleBarItem : public TCollectionItem {
public:
  explicit TkcTitleBarItem(TCollection* Collection);
  ~TkcTitleBarItem() override;
  void AssignTo(TPersistent* Dest) override;
  std::string DisplayName() const override { return FName; }

  TkTitleBar* TitleBar() const;

  // ---- published ----
  const std::string& Name() const { return FName; }
  void SetName(const std::string& V) { FName = V; }
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  bool Enabled = true;
  std::string Hint;
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  int TabGroup() const { return FTabGroup; }
  void SetTabGroup(int V);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int V);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);
  int HotImageIndex() const { return FHotImageIndex; }
  void SetHotImageIndex(int V);
  int DisabledImageIndex() const { return FDisabledImageIndex; }
  void SetDisabledImageIndex(int V);
  int PressedImageIndex() const { return FPressedImageIndex; }
  void SetPressedImageIndex(int V);
  TkcBtnStyle Style() const { return FStyle; }
  void SetStyle(TkcBtnStyle V);
  TkcItemAlign Align() const { return FAlign; }
  void SetAlign(TkcItemAlign V);
  int Height() const { return FHeight; }
  void SetHeight(int V);
  int Width() const { return FWidth; }
  void SetWidth(int V);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int V);
  bool Down() const { return FDown; }
  void SetDown(bool V);
  const std::string& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const std::string& V);
  TPopupMenu* DropdownMenu = nullptr;
  void SetDropdownMenu(TPopupMenu* V) { DropdownMenu = V; }
  bool ShowHint = false;
  std::unique_ptr<TkcFontData> FontData;
  TMouseEvent OnMouseUp, OnMouseDown;
  TNotifyEvent OnMouseLeave, OnMouseEnter, OnClick;

  // ---- set by the provider ----
  std::function<void(TkcTitleBarItem* Item, TRect R, int State, TkBitmap32& Bmp)> PaintProc;
  std::function<void(TkcTitleBarItem* Item)> SectionChangeProc;
  // The provider's per-item data (its skin section); freed with the item.
  std::unique_ptr<TObject> PainterData;

  // ---- state ----
  bool MenuShown = false;
  int ItemState = 0;
  bool PressStarted = false;
  TSize ImageSize;  // the content size MeasureContent found
  TRect ItemRect;   // window coordinates, from the layout
  THintWindow* ItemHintWindow = nullptr;
  TkcItemAnimation* HoverAnimation = nullptr;
  TCustomForm* HostForm = nullptr;

  // 2 while the menu is open or the item is down, else the stored state.
  int GetItemState() const { return MenuShown || FDown ? 2 : ItemState; }
  void SetItemState(int S);
  int MenuPad() const { return FStyle == TkcBtnStyle::bsMenu ? 4 : 0; }
  // The image index the painter uses for a state (the disabled one for a disabled item).
  int ImageIndexForState(int State) const;
  void ItemChanged(bool Resize);
  void MeasureContent(bool MeasureOnly);
  void FireClick();
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void FreeHoverAnimation();

private:
  std::string FName;
  std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
  bool FVisible = true;
  std::string FCaption;
  int FTabGroup = 0;
  int FNumGlyphs = 1;
  int FImageIndex = -1, FHotImageIndex = -1, FDisabledImageIndex = -1, FPressedImageIndex = -1;
  TkcBtnStyle FStyle = TkcBtnStyle::bsButton;
  TkcItemAlign FAlign = TkcItemAlign::tbaLeft;
  int FHeight = 18, FWidth = 22;
  bool FAutoSize = true;
  int FSpacing = 4;
  bool FDown = false;
  std::string FSkinSection;
  void ImageIndexWillChange();
};

class TkcTitleItems : public TCollection {
public:
  explicit TkcTitleItems(TkTitleBar* AOwner);
  TPersistent* GetOwner() override;
  TkcTitleBarItem* Items(int Index) const { return static_cast<TkcTitleBarItem*>(TCollection::Items(Index)); }
  TkcTitleBarItem* Add() { return static_cast<TkcTitleBarItem*>(TCollection::Add()); }

private:
  TkTitleBar* FOwner;
};

class TkTitleBar : public TComponent {
public:
  // Raises EAbort unless AOwner is a form.
  explicit TkTitleBar(TComponent* AOwner);
  ~TkTitleBar() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TCustomForm* OwnerForm = nullptr;
  TkcTitleItems* Items() const { return FItems.get(); }
  int ItemsSpacing = 0;  // stored only
  int ItemsMargin = 3;
  int LeftWidth = 0, RightWidth = 0, CenterWidth = 0, CenterInSpaceWidth = 0;
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  int CaptionMiddleY = 0;
  TRect ItemBand;
  int TitleRight = 0;
  // The drop-down button's three state faces side by side (17 x 20 each).
  TkBitmap32 MenuButtonImage;

  void ImagesChanged();
  void NotifyForm();
  // Places the visible items in ItemBand (the provider sets ItemBand, CaptionMiddleY, TitleRight).
  void UpdateLayout();
  // The form whose window the items' messages go to (handle made on demand).
  HWND FormWindow() const;

private:
  std::unique_ptr<TkcTitleItems> FItems;
  TCustomImageList* FImages = nullptr;
  bool FShowCaption = true;
};

// Width of the drop-down mark drawn after an item's caption in Font.
int TitleItemArrowWidthOf(const TkTextFont& Font);

// A hint window with Hint at the cursor (+8, +16), kept inside the work area of MonitorWnd's
// monitor, shown without activation; the caller frees it.
THintWindow* ShowTitleHintWindow(const std::string& Hint, HWND MonitorWnd);
void ShowItemHint(TkcTitleBarItem* Item);
void HideItemHint(TkcTitleBarItem* Item);
// Starts or retargets the item's hover fade toward its current state.
void StartItemAnimation(TkcTitleBarItem* Item, int Steps, TCustomForm* HostForm, bool FadeIn);

// Pixel helpers over 32-bit bitmaps whose key pixel is 0x00FF00FF.
void InvertAlphaPremultiply(TkBitmap32& Bmp);
void CopyNonMagentaPixels(TkBitmap32& Dst, const TkBitmap32& Src, int DstX, TRect SrcRect, int DstRow);
// Corners copied, edges and centre stretched (nearest pixel), Margins as (left, top, right, bottom).
void StretchNineSlice(TkBitmap32& Dst, const TkBitmap32& Src, TRect DstRect, TRect SrcRect, TRect Margins);

}  // namespace skin
