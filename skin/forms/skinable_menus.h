#pragma once
// Skinned menus: the popup items of the application's menus are owner-drawn from the skin
// (MENUITEM over the popup's background with the ICOLINE column and the MAINMENU border), and
// the popup windows ("#32768") get an adapter that paints their frame and background.
#include <functional>
#include <memory>
#include <vector>

#include "classlib/extctrls.h"
#include "classlib/menus.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/forms/scroll_wnd.h"

namespace skin {

enum class TkMenuItemType { smCaption, smDivider, smNormal, smTopLine };

// The background and frame of one shown popup, built once and reused by all its items.
struct MenuBorderInfo {
  TMenuItem* FirstItem = nullptr;
  // Shared with the menus' picture cache: a popup of the same size opened again in the same skin
  // reuses it.
  std::shared_ptr<const TkBitmap32> BorderBitmap;
  HWND Window = nullptr;
  bool ExtraLineVisible = false;
};

class TkSkinableMenus : public TPersistent {
public:
  explicit TkSkinableMenus(TkSkinManager* Owner);
  ~TkSkinableMenus() override;

  int32_t Margin = 2;
  TAlignment Alignment = TAlignment::taLeftJustify;
  int32_t BevelWidth = 0;
  int32_t BorderWidth = 3;
  int32_t Spacing = 8;
  bool Active = false;
  TkSkinManager* Owner = nullptr;
  TAOR CornerRects;
  std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State, TkMenuItemType ItemType)>
      OnDrawItem;

  int SkinBorderWidth();
  // A new skin: the border width is measured again and the kept pictures are dropped.
  void ResetSkinBorderWidth() {
    FSkinBorderWidth = -1;
    ClearMenuBorderCache();
  }
  void ClearMenuBorderCache() { FPictures.clear(); }

  // What a popup picture depends on besides the skin: its kind, its size and two more numbers
  // (the border's icon-column width, and its right alignment and mirroring; the background's
  // texture origin).
  struct TkcPictureKey {
    int Kind = 0, Width = 0, Height = 0, A = 0, B = 0;
    bool operator==(const TkcPictureKey&) const = default;
  };
  enum : int { pkBorder = 0, pkBackground = 1 };
  // The kept picture for Key, or a new one that Paint fills (Paint sets Corners for a border).
  std::shared_ptr<const TkBitmap32> PopupPicture(const TkcPictureKey& Key, TAOR* Corners,
                                                 const std::function<void(TkBitmap32&, TAOR&)>& Paint);
  void UpdateActive();
  void ApplyActive(bool Value);
  void HookAllMenus(bool Value);
  void HookMenu(TMenu* Menu, bool Value);
  // A main menu handed to the painter (Value) or taken back: its items are owner-drawn while it is
  // handed over. The menu line itself is the form provider's: its items get no handlers here.
  void HookMenuBar(TMenu* Menu, bool Value);
  void HookItemTree(TMenuItem* Item, bool Value);
  // Item and its sub-items, as the form provider hands them over.
  void HookSubItems(TMenuItem* Item, bool Value) { HookItemTree(Item, Value); }
  void HookItem(TMenuItem* Item, bool Value);
  // The popup menus and the main menu's popups among Root's components, at any depth.
  void HookComponentMenus(TComponent* Root, bool Value);

  void MeasurePopupItem(TMenuItem* Item, TCanvas* ACanvas, int& Width, int& Height);
  void PaintPopupItem(TMenuItem* Item, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State);
  MenuBorderInfo* GetMenuBorderInfo(TMenuItem* Item, int Width, HWND Wnd, int Height);
  void ApplyMenuBorder(HWND Wnd, const TkBitmap32& Bitmap);
  int ItemHeight(TMenuItem* Item, TCanvas* ACanvas);
  // The client size the popup window of Parent's items gets, measured without that window: each
  // column as wide as its widest visible item and 12 more, the columns 4 pixels apart, as tall as
  // its tallest column.
  TSize PopupContentSize(TMenuItem* Parent);
  static bool IsCaptionItem(TMenuItem* Item);
  // The extra line's width for a popup's record: MenuSupport's ExtraLineWidth while the menus use
  // an extra line and the popup shows it, else 0.
  int ExtraLineWidthOf(const MenuBorderInfo& Info) const;

private:
  // Asks OnGetMenuExtraLineData about the popup of FirstItem (section, caption, glyph); answers
  // whether its extra line shows. With UseBusyFlag a question asked from inside the handler is
  // not passed on (the line then counts as hidden).
  bool AskExtraLine(TMenuItem* FirstItem, bool UseBusyFlag);
  // The strip left of the first column, painted into the border bitmap B.
  void PaintExtraLine(TkBitmap32& B, TMenuItem* FirstItem);
  // Items painted away from their popup window: the skin manager is asked (once per queue) to
  // find the window and put the popup's border on it.
  void AskForPopupBorder(TMenuItem* Item);
  // The item's own picture (its Bitmap, or an image of its list) in the glyph column of its
  // picture Bmp, on a pressed button face when it is checked; at the right end when mirrored.
  void DrawItemGlyph(TMenuItem* Item, TkBitmap32& Bmp, bool Checked, bool Rtl);
  // In the skinned system menu (a menu named "kcSysMenu..."), the picture of an item's command
  // (its Tag: minimise, maximise, restore, close) in the MENUITEM text colour.
  void DrawSystemMenuSymbol(TMenuItem* Item, TkBitmap32& Bmp, int Section, bool Hot, bool Rtl);
  MenuBorderInfo* BuildMenuBorder(TMenuItem* FirstItem, int Width, HWND Wnd, int Height);
  void DrawDivider(TMenuItem* Item, TCanvas* ACanvas, TRect ARect, const MenuBorderInfo& Info);
  void DrawCaptionItem(TMenuItem* Item, TCanvas* ACanvas, TRect ARect, const MenuBorderInfo& Info);
  // The steps of painting one popup item: the popup's record (its window's size, or the size
  // measured for items painted away from it), the frame pieces beside the item, the gaps below a
  // column's last item and between columns, and a normal item with its check mark and texts.
  MenuBorderInfo* PopupRecord(TMenuItem* Item, HWND Wnd);
  void PaintFrameBands(TMenuItem* Item, HWND Wnd, TRect ARect, const MenuBorderInfo& Info);
  void PaintColumnGaps(TMenuItem* Item, HDC Dc, TRect ARect, const TkBitmap32& B);
  void PaintNormalItem(TMenuItem* Item, HDC Dc, TRect ARect, TOwnerDrawState State, const MenuBorderInfo& Info);
  void DrawCheckMark(TMenuItem* Item, TkBitmap32& Bmp, bool Hot, bool Rtl);
  void DrawItemTexts(TMenuItem* Item, TkBitmap32& Bmp, TOwnerDrawState State, int Section, bool Hot, bool Rtl);
  int FSkinBorderWidth = -1;
  bool ApplyingBorder = false;
  struct TkcKeptPicture {
    TkcPictureKey Key;
    std::shared_ptr<const TkBitmap32> Bitmap;
    TAOR Corners;
  };
  std::vector<TkcKeptPicture> FPictures;  // newest last, a few at most
};

// The font menu items are written in, the menu line's and the popups' alike: the system's menu
// font, the one the window's menu tracking measures the items with; bold for a default item.
TkTextFont MenuTextFont(bool Bold);

// The skinned menus of a manager, made on first use and freed with the manager.
TkSkinableMenus* SkinableMenusOf(TkSkinManager* M);
// Drops every popup record (a popup window closed, or the skin changed).
void FreeMenuBorderInfos();
// Set by the popup measurer, cleared when a popup window is destroyed.
extern bool SkinnedMenuMeasured;
// Whether the skinned menus measured a popup item (the provider clears it for other popups).
extern bool PopupMeasured;

// The adapter of a popup-menu window.
class TkcMnuWnd : public TkcScrollWnd {
public:
  TkcMnuWnd(HWND Handle, TkCommonData* SkinData, TkSkinManager* SkinManager, const std::string& SkinSection,
            bool Repaint);
  void SkinWndProc(TMessage& Message) override;
  // The MAINMENU background of the window's size (kept by the skin's menus for the next popup of
  // that size; the skin data's own cache bitmap is not used).
  void PrepareCache();

  std::shared_ptr<const TkBitmap32> Background;
  bool IsDisplayed = false;
  int32_t RegionApplied = 0;

private:
  // SkinWndProc's handlers (true: the message ended there).
  bool PopupMessage(TMessage& Message);
  void SuiteCommand(TMessage& Message);
  bool SkinnedMessage(TMessage& Message);
  void WMDestroy(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMWindowPosChanging(TMessage& Message);
  void WMNcPaint(TMessage& Message);
  void ApplyMenuAlpha();
};

// The popup-menu adapters for the dialog hook, and the menu functions of the skin core.
void RegisterMenuServices();

// A skinned speed button whose drop-down menu is shown; the skinned controls set it. The popup
// painter gives the button its hint setting back and tells it the menu is painted.
struct TkOpenDropDownButton {
  TControl* Button = nullptr;
  bool ShowHintSaved = false;
  bool SavedShowHint = false;
};
TkOpenDropDownButton& OpenDropDownButton();

}  // namespace skin
