#pragma once
// The skin manager: owns the current skin, finds and loads it from a packed file, a skin folder
// or a skin stored in the program, keeps the tables and the constant index block, and tells the
// skinned windows about changes through a small broadcaster seam that form skinning fills in.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skin/core/skin_data.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_ini.h"
#include "skin/core/menu_support.h"
#include "skin/core/skin_pack.h"
#include "classlib/controls.h"
#include "classlib/menus.h"

namespace skin {

// The section of a skin's global values.
inline constexpr const char* GlobalInfo = "GLOBALINFO";

// The last system command the application window saw (TkSkinManager::LastWindowCommand).
enum : uint8_t { WindowCommandOther = 0, WindowCommandRestore = 1, WindowCommandMinimize = 2 };

// The manager's block of constant indexes, refreshed at every skin change (-1 = none).
struct TkcCommonIndexes {
  int16_t GlobalInfoIndex = -1, ExtBorderMask = -1;
  std::array<int16_t, 4> TabIndexes{-1, -1, -1, -1}, TabMasks{-1, -1, -1, -1};
  std::array<int16_t, 4> ScrollButtonIndexes{-1, -1, -1, -1}, ScrollButtonMasks{-1, -1, -1, -1};
  std::array<int16_t, 4> ScrollButtonTextures{-1, -1, -1, -1}, ScrollButtonHotTextures{-1, -1, -1, -1};
  std::array<int16_t, 11> TitleButtonMasks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<int16_t, 4> ScrollArrowMasks{-1, -1, -1, -1};
  std::array<int16_t, 2> SliderIndexes{-1, -1}, SliderMasks{-1, -1}, SliderGlyphs{-1, -1};
  std::array<int16_t, 4> SliderTextures{-1, -1, -1, -1};
  std::array<int16_t, 4> ScrollBarIndexes{-1, -1, -1, -1}, ScrollBarMasks{-1, -1, -1, -1};
  std::array<int16_t, 4> ScrollBarTextures{-1, -1, -1, -1}, ScrollBarHotTextures{-1, -1, -1, -1};
  std::array<int16_t, 9> CheckMasks{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t ComboButtonIndex = -1, ComboButtonMask = -1, ComboButtonTexture = -1, ComboButtonHotTexture = -1;
  int32_t ComboGlyphMask = -1, GripMask = -1, GripHorzMask = -1, GripVertMask = -1, WebButtonIndex = -1;
};

// Everything one load produces; swapped in whole only when the load succeeded.
struct TkSkinTables {
  TkSkinData SkinData;
  std::vector<TkGeneralData> gd;
  std::vector<TkMaskData> ma;
  std::vector<TkPatternData> pa;
  TkBitmap32 MasterBitmap;
};

// Decodes a JPEG texture; none is registered by default, and JPEG values then name nothing.
using TkJpegDecoder = std::function<bool(const std::string& Data, TkBitmap32& Out)>;
void SetJpegDecoder(TkJpegDecoder Decoder);

// What a popup item's text is drawn or measured with; OnGetPopupItemData may change it.
struct TkcMenuItemData {
  TFont* Font = nullptr;
};

// What OnSysDlgInit is told of the dialog.
struct TkcSysDlgData {
  HWND DlgHandle = nullptr;
};

class TkSkinManager {
public:
  TkSkinManager();
  ~TkSkinManager();
  TkSkinManager(const TkSkinManager&) = delete;
  TkSkinManager& operator=(const TkSkinManager&) = delete;

  // The first manager created; nil when none exists.
  static TkSkinManager* DefaultManager();
  bool IsDefault() const { return DefaultManager() == this; }

  // Settings (published properties).
  bool ExtendedBorders() const;  // true only when stored true and layered windows exist
  void SetExtendedBorders(bool Value);
  bool SkinnedPopups() const { return FSkinnedPopups; }
  void SetSkinnedPopups(bool Value);
  void SetIsDefault(bool Value);
  enum TkcSkinningRule : unsigned { srStdForms = 1, srStdDialogs = 2, srThirdParty = 4 };
  unsigned SkinningRules = srStdForms | srStdDialogs | srThirdParty;
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  const std::string& SkinName() const { return FSkinName; }
  void SetSkinName(std::string Name);
  const std::string& SkinDirectory() const { return FSkinDirectory; }
  void SetSkinDirectory(std::string Dir);
  int HueOffset() const { return FHueOffset; }
  void SetHueOffset(int Value);
  int Saturation() const { return FSaturation; }
  void SetSaturation(int Value);
  const std::vector<std::string>& CommonSections() const { return FCommonSections; }
  void SetCommonSections(const std::vector<std::string>& Lines);
  std::string SkinInfo() const;
  static std::string Version() { return "8.17"; }

  TkStoredSkins InternalSkins;
  TkcSkinEffects Effects{this};
  TkcAnimEffects AnimEffects;
  // Options of the skinned popup menus; IcoLineSkin becomes "ICOLINE" at Loaded when empty.
  TkcMenuSupport MenuSupport;
  ThirdPartyList ThirdParty;
  std::array<std::vector<std::string>, ThirdPartyCount> ThirdPartyClassLists;

  // Streaming: properties set between BeginLoading and Loaded load without broadcasting; Loaded
  // applies the skin.
  void BeginLoading() { FLoading = true; }
  void Loaded();
  bool Loading() const { return FLoading; }

  // Broadcasts skip while held; ReleaseBroadcasts applies the skin once.
  void HoldBroadcasts() { FBroadcastsHeld = true; }
  bool BroadcastsHeld() const { return FBroadcastsHeld; }
  // True while the destructor runs (its removal broadcast tells the skin data to let go).
  bool BeingDestroyed() const { return FDestroying; }
  bool UnloadingSkin() const { return FUnloadingSkin; }
  void ReleaseBroadcasts(bool Repaint, bool AllowAnimation);
  void UpdateSkin(bool Animate);
  void BroadcastSkinApplied(bool Animate);
  void BroadcastSkinRemoved();
  void BroadcastSkinRefresh(bool Animate);

  // The control under the mouse: a window or a window-less control (each clears the other).
  HWND HotWindow() const { return FHotWindow; }
  void SetHotWindow(HWND Wnd);
  TControl* HotGraphicControl() const { return FHotGraphic; }
  void SetHotGraphicControl(TControl* Control);

  // Form shadows of extended borders: the four widths and the templates of an active and an
  // inactive form (from the skin's EXBORDER mask, else the built-in 33 x 33 shadows).
  TRect ShadowSize;
  TkBitmap32 ActiveShadow, InactiveShadow;
  void PrepareShadowTemplates();

  // The thread's dialog hook (default manager only); its procedure comes from dialog skinning.
  bool DialogHookSet() const { return FDialogHook != nullptr; }
  void InstallDialogHook();
  void RemoveDialogHook();
  // The last system command the application window saw: one of the WindowCommand* values.
  uint8_t LastWindowCommand = WindowCommandOther;
  // The hook on the application window (installed by the default manager at run time).
  bool ManagerMainWindowHook(TMessage& Message);
  bool MainWindowHooked() const { return FMainHooked; }

  // Messages go out through these; the defaults write to stderr.
  // The extra line of a popup (section, caption, glyph and whether it shows), asked per popup.
  std::function<void(TMenuItem* FirstItem, std::string& SkinSection, std::string& Caption, TBitmap*& Glyph,
                     bool& LineVisible)>
      OnGetMenuExtraLineData;
  std::function<void(TMenuItem* Item, TOwnerDrawState State, TkcMenuItemData& ItemData)> OnGetPopupItemData;
  // A system dialog is about to be skinned; clearing AllowSkinning leaves it alone.
  std::function<void(TkcSysDlgData& Data, bool& AllowSkinning)> OnSysDlgInit;
  std::function<void(const std::string&)> OnShowError;
  std::function<void(const std::string&)> OnShowWarning;
  std::function<void(TkSkinManager*)> OnActivate, OnDeactivate, OnBeforeChange, OnAfterChange, OnSkinListChanged;

  // The program's folder that relative skin directories start from (the executable's by default).
  static void SetAppFolder(std::string Folder);
  static std::string AppFolder();
  // The skin directory made absolute by the program folder rule, without a trailing separator.
  std::string NormalizeSkinDirectory() const;
  // Stored skins, folder skins (mode 0, 2) and packed files (mode 1, 2), sorted.
  std::vector<std::string> ListAvailableSkins(int Mode, std::string& FirstName) const;

  // Live preview: a description text whose images come from the skin folder.
  bool PreviewMode = false;
  std::string PreviewText;

  // The tables of the applied skin.
  TkSkinData& SkinData() { return FTables.SkinData; }
  const TkSkinData& SkinData() const { return FTables.SkinData; }
  std::vector<TkGeneralData>& gd() { return FTables.gd; }
  const std::vector<TkGeneralData>& gd() const { return FTables.gd; }
  std::vector<TkMaskData>& ma() { return FTables.ma; }
  const std::vector<TkMaskData>& ma() const { return FTables.ma; }
  const std::vector<TkPatternData>& pa() const { return FTables.pa; }
  TkBitmap32& MasterBitmap() { return FTables.MasterBitmap; }
  const TkBitmap32& MasterBitmap() const { return FTables.MasterBitmap; }
  TkcCommonIndexes ConstData;
  bool LoadedFromPacked = false;
  // The message of the last failed load; empty after a good one.
  std::string LastLoadError;

  // Look-ups.
  int FindSectionIndex(const std::string& Name) const;
  int FindMaskInherited(int SectionIndex, const std::string& SectionName, const std::string& Prop) const;
  int FindTextureInherited(int SectionIndex, const std::string& SectionName, const std::string& Prop) const;
  int FindPatternInherited(int SectionIndex, const std::string& SectionName, const std::string& Prop) const;
  int FindMaskExact(const std::string& SectionName, const std::string& Prop) const;
  bool IsMaskIndexValid(int Index) const { return Index >= 0 && Index < int(FTables.ma.size()); }
  bool IsSectionIndexValid(int Index) const { return Index >= 0 && Index < int(FTables.gd.size()); }
  void CacheCommonIndexes();
  void CacheSectionPartIndexes();
  int MaskMarginLeft(int Index);
  int MaskMarginTop(int Index);
  int MaskMarginRight(int Index);
  int MaskMarginBottom(int Index);
  // The bitmap a mask is cut from (its own, else the master bitmap).
  const TkBitmap32& MaskBitmap(const TkMaskData& M) const;

  // Colour queries.
  TColor GlobalSectionColor() const;
  TColor GlobalSectionFontColor() const;
  TColor GlobalSectionHotColor() const;
  TColor EditFontColor() const;
  TColor SelectionColor(bool Hot) const;
  TColor SelectionFontColor(bool Hot) const;

  // Loading straight from bytes or a description (used by the loaders and by tools).
  static void LoadTablesFromText(TkSkinManager& M, TkSkinTables& T, const std::string& OptionsText,
                                 const TkcSkinConvertor* Packed, const std::string& Folder);

private:
  void ApplyLoad();  // the loaders of the precedence rule
  bool PackedFileExists(std::string& Path) const;
  void SwapIn(TkSkinTables&& T, bool FromPacked);
  // Loads the current name from its source; a failure keeps the previous tables and name.
  void LoadFromSource(const std::string& OldName);
  void ReloadAndRefresh();
  void HookMainWindow(bool On);
  void ShowError(const std::string& Text);
  void ShowWarning(const std::string& Text);

  TkSkinTables FTables;
  struct TLookupIndex;
  const TLookupIndex& Lookup() const;
  mutable std::unique_ptr<TLookupIndex> FLookup;
  mutable bool FLookupStale = true;
  bool FActive = true;
  bool FLoading = false;
  bool FDestroying = false;
  bool FExtendedBorders = false;
  bool FSkinnedPopups = true;
  bool FMainHooked = false;
  HHOOK FDialogHook = nullptr;
  HWND FHotWindow = nullptr;
  TControl* FHotGraphic = nullptr;
  bool FBroadcastsHeld = false;
  bool FUnloadingSkin = false;
  std::string FSkinName;
  std::string FSkinDirectory = "Skins";
  int FHueOffset = 0, FSaturation = 0;
  std::vector<std::string> FCommonSections;
};

// Process-wide flags shared by the painters.
extern bool SkinChanging;
extern bool BroadcastingSkin;

class TkCommonData;

// A window adapter of form skinning as a skinned control holds it (the memo's edit adapter, the
// combo box's list adapter): it subclasses the control's window and paints its frame and scroll
// bars from the skin; the control owns it, and freeing it gives the window its own procedure back.
class TkControlAdapter {
public:
  virtual ~TkControlAdapter() = default;
  // Re-reads the window's scroll-bar state, repainting the bars when asked.
  virtual void UpdateScrolls(bool Repaint) { (void)Repaint; }
  // A suite message the owner passes on to it (a new skin).
  virtual void HandleSuiteMessage(TMessage& Message) { (void)Message; }
  // Its window has been destroyed.
  virtual bool WindowDestroyed() const { return false; }
};

// Posted to the application window when popup items were painted away from their window
// (lParam: the item) or a popup window needs its border (lParam: the window); the manager's
// main-window hook finds the popup and has the skinned menus put the border on it.
constexpr UINT MenuItemShowing = 0xBCB3, MenuWindowShowing = 0xBCB4;

// What the skin engine calls in form and dialog skinning and in the skinned menus; each is empty
// until that layer fills it in.
struct TkSkinServices {
  HOOKPROC DialogHookProc = nullptr;        // the CBT procedure that skins dialogs and forms
  std::function<void()> FreeMenuAdapters;   // before the dialog hook goes
  std::function<void()> FreeDialogProviders;  // after the dialog hook went
  std::function<void(TkSkinManager*)> ManagerDestroyed;  // what the layers keep per manager goes
  std::function<void()> FreeAllGlowEffects;
  std::function<void()> ResetMenuBorderWidth;
  std::function<void(bool Active)> UpdateSkinnedMenus;
  // A popup window of class "#32768" gets its skinned border (Item: the menu item whose popup it
  // is, or nil when only the window is known).
  std::function<void(HWND Popup, void* Item)> ApplyPopupBorder;
  // The popup window of the item's menu; nil when it cannot be found.
  std::function<HWND(void* Item)> FindPopupWindow;
  // Glow windows: made for a rectangle on a host window (the index, -1 for none) and freed.
  std::function<int(const TRect& R, const TRect& Clip, const std::string& Section, TkSkinManager* M, HWND Host,
                    uint8_t Alpha, int Margin, const std::string& MaskName)>
      CreateGlowEffect;
  std::function<void(int Index)> FreeGlowEffect;
  // The suite's error box (OK button).
  std::function<void(const std::string& Text)> ShowErrorBox;
  // The skinned popup menus of a control (WM_CONTEXTMENU).
  std::function<void(void* PopupMenu, TkSkinManager* M, bool Active)> HookMenu;
  // The edit adapter of a memo's window (RefreshEditWndAdapter): with an active skin a dead
  // adapter is freed and one is made on the control's handle when there is none; without a skin
  // the adapter is freed. SkinData's host is the control.
  std::function<void(TkCommonData* SkinData, std::unique_ptr<TkControlAdapter>& Adapter)> RefreshEditWndAdapter;
  // The adapter of a combo box's drop-down list window (TkcComboListWnd.CreateEx): no skin data
  // of its own when SkinData is nil, the control's manager, the section, repaint, and whether
  // the combo box is of the simple style.
  std::function<std::unique_ptr<TkControlAdapter>(HWND List, TkCommonData* SkinData, TkSkinManager* Manager,
                                                  const std::string& Section, bool Repaint, bool SimpleStyle)>
      CreateComboListAdapter;
  // The scroll-bar adapter of a control's own window (RefreshScrollWndAdapter): with an active
  // skin a dead adapter is freed and one is made on the control's handle when there is none;
  // without a skin the adapter is freed. Scroll boxes and list views use it.
  std::function<void(TkCommonData* SkinData, std::unique_ptr<TkControlAdapter>& Adapter)> RefreshScrollWndAdapter;
  // The same for a tree view's window (RefreshTreeViewWndAdapter).
  std::function<void(TkCommonData* SkinData, std::unique_ptr<TkControlAdapter>& Adapter)> RefreshTreeViewWndAdapter;
  // The adapter of an up-down window (TkcSpinWnd.Create): no skin data of its own, the control's
  // manager, the section, repaint on; its window geometry filled in.
  std::function<std::unique_ptr<TkControlAdapter>(HWND UpDown, TkSkinManager* Manager, const std::string& Section)>
      CreateSpinAdapter;
};
TkSkinServices& SkinServices();

// Iconic taskbar thumbnails are off in this program: asking for them changes nothing.
inline void SetWindowIconicMode(HWND /*Wnd*/, bool /*On*/) {}

// The version switch: true when an argument equals "/kcver" in any letter case.
bool VersionSwitchGiven(const std::vector<std::string>& Args);
std::string VersionNotice();

}  // namespace skin
