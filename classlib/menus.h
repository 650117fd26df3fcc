#pragma once
// Menus: TMenuItem trees shown through the window system's native menus (menu bars and popup
// menus), owner drawing, shortcuts, and the command dispatch from WM_COMMAND.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/controls.h"
#include "classlib/graphics.h"
#include "classlib/imglist.h"
#include "classlib/persistent.h"
#include "platform/user/user.h"

ORVALIN_EXCEPTION(EMenuError, Exception);

using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
enum class TMenuBreak { mbNone, mbBreak, mbBarBreak };
enum class TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
                                 odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit };
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
enum class TPopupAlignment { paLeft, paRight, paCenter };

class TMenu;
class TMainMenu;
class TMenuItem;
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;

TShortCut ShortCut(WORD Key, bool Shift, bool Ctrl, bool Alt);
std::string ShortCutToText(TShortCut ShortCut);
TShortCut TextToShortCut(const std::string& Text);

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  bool Checked() const { return FChecked; }
  void SetChecked(bool V);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool V);
  uint8_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t V) { FGroupIndex = V; }
  bool AutoCheck = false;
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut V);
  TMenuBreak Break() const { return FBreak; }
  void SetBreak(TMenuBreak V);
  bool Default() const { return FDefault; }
  void SetDefault(bool V);
  std::string Hint;
  int ImageIndex = -1;
  // The picture beside the caption (created when first asked for; assigning copies it).
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value);
  // The images of this item's sub-items; without them they take the menu's Images.
  TCustomImageList* SubMenuImages() const { return FSubMenuImages; }
  void SetSubMenuImages(TCustomImageList* Value);
  // The list ImageIndex picks from: the nearest parent's SubMenuImages, else the menu's Images.
  TCustomImageList* GetImageList() const;

  int Count() const { return int(FItems.size()); }
  TMenuItem* Items(int Index) const;
  TMenuItem* operator[](int Index) const { return Items(Index); }
  TMenuItem* Parent() const { return FParent; }
  int MenuIndex() const;
  void SetMenuIndex(int V);
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Delete(int Index);
  void Remove(TMenuItem* Item);
  void Clear();
  int IndexOf(TMenuItem* Item) const;
  TMenuItem* Find(const std::string& ACaption) const;
  bool IsLine() const { return FCaption == "-"; }
  UINT Command() const { return FCommand; }
  HMENU Handle();
  TMenu* GetParentMenu() const;

  virtual void Click();
  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

  // streaming: sub-items are children of the item
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

  // native menu plumbing
  void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  void DrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State);
  static TMenuItem* FromCommand(UINT Command);
  static TMenuItem* FromHandle(HMENU Menu);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMenu;
  friend class TMainMenu;
  // The menu line this root item belongs to when it takes part in a merge; nil otherwise.
  TMainMenu* MergedLine() const;
  bool IsMenuBarTitle() const;
  // Drawn by the class library: the menu asks for it, or there is a picture to show.
  bool IsOwnerDraw() const;
  TSize GlyphSize() const;
  void DrawGlyph(TCanvas* ACanvas, const TRect& Column, TOwnerDrawState State);
  void RefreshNative();
  void Changed(bool Rebuild);
  void FillInfo(MENUITEMINFOA& mii, std::string& text);
  int NativeIndex(TMenuItem* Child) const;
  void NativeInsert(TMenuItem* Child);
  void NativeRemove(TMenuItem* Child, int NativePos);
  void NativeUpdate(TMenuItem* Child);
  void TurnSiblingsOff();

  std::string FCaption;
  bool FEnabled = true, FVisible = true, FChecked = false, FRadioItem = false, FDefault = false;
  uint8_t FGroupIndex = 0;
  TShortCut FShortCut = 0;
  TMenuBreak FBreak = TMenuBreak::mbNone;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  UINT FCommand = 0;
  HMENU FHandle = nullptr;
  std::unique_ptr<TBitmap> FBitmap;
  TCustomImageList* FSubMenuImages = nullptr;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return FItems.get(); }
  HMENU Handle() { return FItems->Handle(); }
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool V);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  // The reading order asked of the menu; it is shown mirrored (items right-aligned, sub-menus
  // cascading to the left) only where the system locale reads right to left.
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V);
  bool IsRightToLeft() const;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  HWND WindowHandle = nullptr;  // the window showing this menu (menu bar), if any
  bool DispatchCommand(UINT Command);
  bool DispatchPopup(HMENU Menu);
  bool IsShortCut(WORD Key, TShiftState Shift);
  TMenuItem* FindItem(UINT Value) const;
  virtual bool IsMenuBar() const { return false; }
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  void MenuChanged();

 private:
  std::unique_ptr<TMenuItem> FItems;
  bool FOwnerDraw = false;
  TCustomImageList* FImages = nullptr;
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
};

// A menu line. Another menu line can be merged into it (an MDI child's into its frame's): the
// merged menu's top-level items take the place of this menu's items of the same GroupIndex, and
// the others stand among this menu's items in ascending GroupIndex order.
class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
  ~TMainMenu() override;
  bool IsMenuBar() const override { return true; }
  bool AutoMerge = false;
  // Merge(nullptr) shows this menu's own items again, as Unmerge of the merged one does.
  void Merge(TMainMenu* Menu);
  void Unmerge(TMainMenu* Menu);
  TMainMenu* Merged() const { return FMerged; }
  // The visible top-level items the menu line shows, in their order there.
  std::vector<TMenuItem*> LineItems() const;

 private:
  friend class TMenuItem;
  // The menu line that shows these items: this one, or the one it is merged into.
  TMainMenu* LineHost() { return FMergedInto ? FMergedInto : this; }
  bool TakesPartInMerge() const { return FMerged || FMergedInto; }
  void RebuildLine();
  TMainMenu* FMerged = nullptr;
  TMainMenu* FMergedInto = nullptr;
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  virtual void Popup(int X, int Y);
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* V) { FPopupComponent = V; }
  bool AutoPopup = true;
  TPopupAlignment Alignment = TPopupAlignment::paLeft;
  TNotifyEvent OnPopup;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FPopupComponent = nullptr;
};

// The popup menus alive, and the hidden window that receives their messages.
class TPopupList {
 public:
  void Add(TPopupMenu* Menu);
  void Remove(TPopupMenu* Menu);
  HWND Window();
  bool DispatchCommand(UINT Command);

 private:
  std::vector<TPopupMenu*> FMenus;
  HWND FWindow = nullptr;
};
TPopupList& PopupList();

// Menu messages arriving at a form or the popup window.
bool MenuDrawItem(DRAWITEMSTRUCT* Dis);
bool MenuMeasureItem(MEASUREITEMSTRUCT* Mis);
bool MenuInitPopup(HMENU Menu);
// WM_MENUCHAR: owner-drawn items have no text of their own, so their captions' mnemonics are
// looked up here; true with *Result set when an item answers.
bool MenuChar(WPARAM WParam, HMENU Menu, LRESULT* Result);
