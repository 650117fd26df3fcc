#pragma once
// The skin state of one skinned control, window adapter or form provider: its section resolved
// to indexes, the cache bitmap and the flags that decide when it is rebuilt, the update bracket,
// the hover glow, its answers to the suite message, and the window messages every skinned
// control hands on (CommonControlMessage). It also answers what lies under a control (the
// background query) and copies the cache to a device context around children that paint
// themselves.
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/controls.h"
#include "skin/core/provider_link.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_regions.h"

namespace skin {

// The kinds of the skinned controls, as ControlKind holds them: what the skin data tells the
// shared handler and the skin (the default section, whether the control takes the hot state, a
// glow, an edit's frame). Some kinds share a number: the skin treats them alike.
enum class TkControlKind : int32_t {
  ComboBoxEx = 1,
  Edit = 3,  // also the combo box and the mask edit
  Memo = 7,
  ListView = 10,
  CheckBox = 32,
  RadioButton = 33,
  CurrencyEdit = 41,
  Panel = 51,
  DragBar = 56,
  ScrollBox = 58,
  GroupBox = 74,
  SpeedButton = 92,
  Button = 93,
  BitButton = 94,
  TreeView = 96,
  ComboEdit = 138,
  PageControl = 141,
  StatusBar = 151,
  Gauge = 161,  // also the progress bar
};

// Control kinds (the codes above, and those of the window adapters and form providers); membership
// is tested for 0..255 only.
bool KindWithoutHotState(int Kind);
bool KindWithoutGlow(int Kind);
bool EditLikeKind(int Kind);
// The section a control of this kind takes when none was given ("" for a kind without one).
std::string DefaultSectionForKind(int Kind);

// State bits.
enum : uint16_t {
  sbPlainBackground = 0x0001,
  sbNotComputed = 0x0002,
  sbPrinting = 0x0200,
  sbProviderOwn = 0x0400,
  sbInUpdate = 0x0800,
  sbFocusChanging = 0x1000,
};

class TkCommonData : public TPersistent {
public:
  // Owner: the control the data belongs to (HostControl when it is a control). Provider: the form
  // provider whose data this is (then Owner is usually nil).
  explicit TkCommonData(TObject* Owner, TkFormProviderLink* Provider = nullptr, bool CreateCache = false);
  ~TkCommonData() override;
  TkCommonData(const TkCommonData&) = delete;
  TkCommonData& operator=(const TkCommonData&) = delete;

  // Published properties.
  TkSkinManager* SkinManager() const { return OwnManager ? OwnManager : TkSkinManager::DefaultManager(); }
  void SetSkinManager(TkSkinManager* M);
  const std::string& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const std::string& Value);
  void SetCustomColor(bool Value);
  void SetCustomFont(bool Value);
  bool GetCustomColor() const { return CustomColor; }
  bool GetCustomFont() const { return CustomFont; }

  bool HasActiveSkin(bool CheckActive) const;
  void RefreshSkinIndexes();
  void ApplyDefaultSection();
  // From the controls' AfterConstruction and Loaded.
  void SetupSkinState();
  // The section's colours into the control's Color and Font.Color (edit-like kinds).
  void ApplySkinColors(bool Repaint);
  void ComputeBackgroundKind();
  // 1 plain, 0 not plain, 2 undecided (or a parent's state word for transparent sections).
  int ComputePlainBackground();
  void UpdatePlainBackgroundState(bool Children);
  bool NeedsCachedPaint() const { return !(StateBits & sbPlainBackground) || IsHotOrFocused(); }
  bool IsHotOrFocused() const;
  bool IsUpdating() const;
  bool RecheckUpdating(bool Clear);
  void SetUpdatingFlag(bool Value) { PaintLocked = Value; }
  bool DependsOnParentBackground() const;
  bool ParentBackgroundNotPlain() const;
  void RedrawOwner(bool UpdateNow);
  void BeginSkinUpdate();
  void EndSkinUpdate(bool Repaint);
  void UpdateGlow(bool Remove, HWND Wnd);
  void RemoveGlow();
  int SkinBorderWidth() const;

  // The cache bitmap: made when missing, sized to the control.
  void PrepareCacheBitmap();
  // The colour that stands for the control's background in a state.
  TColor EffectiveBackColor(int State, HWND Wnd = nullptr) const;
  // Answers a background query: a plain colour (1), the cache bitmap (2), not ready (3), or the
  // parent's answer for a fully transparent section.
  void FillBackgroundInfo(TkcBackgroundInfo& Info, int State, HWND Wnd = nullptr);
  // The parent's background at the control as a cache-info record.
  void GetParentCacheInfo(TkcCacheInfo& Info);

  // Answers the suite message; true when it answered (Result then holds the answer).
  bool HandleSuiteCommand(uint32_t WParam, intptr_t LParam, intptr_t& Result);

  TControl* HostControl = nullptr;
  TObject* HostObject = nullptr;
  TkFormProviderLink* HostProvider = nullptr;
  TkSkinManager* OwnManager = nullptr;
  bool CustomFont = false, CustomColor = false;
  int32_t UpdateDepth = 0, HUEOffset = 0, Saturation = 0, GlowIndex = -1;
  bool PaintLocked = false, UrgentRepaint = false, BackgroundDirty = true, PartlyHidden = true;
  int32_t BorderMaskIndex = -1, SectionIndex = -1, TextureIndex = -1, HotTextureIndex = -1;
  int32_t ControlKind = 0;
  bool HasFocus = false, IsMouseOver = false;
  uint16_t StateBits = sbNotComputed;
  uint16_t BackgroundKind = 0;
  HDC PrintDevice = nullptr;
  std::unique_ptr<TkBitmap32> CacheBitmap;  // the control's finished image; nil until made

private:
  const TkGeneralData* Section() const;
  TWinControl* HostWinControl() const;
  // the suite's sub-commands
  void OnSkinLoaded();
  void OnSkinUnloaded(TkSkinManager* M);
  void OnRepaintSkin();
  bool OnAskBgNotPlain(intptr_t& Result);
  void OnParentShifted(bool Repaint);
  bool OnAskBgColor(intptr_t& Result);
  void OnDropCaches();
  intptr_t OnPlainBgState(bool Recompute);
  void OnSetPrintDC(HDC DC);
  // Sends the sub-command to the host control (Perform) or the provider's form (SendMessage).
  void TellHost(uint16_t Sub);
  std::string FSkinSection;
};

// The skin data of the skinned window controls (their SkinData property): with its own hue and
// saturation changes for the colours it takes from the skin.
class TkCtrlSkinData : public TkCommonData {
public:
  using TkCommonData::TkCommonData;
  int GetHUEOffset() const { return HUEOffset; }
  void SetHUEOffset(int Value);
  int GetSaturation() const { return Saturation; }
  void SetSaturation(int Value);
};

// Makes the skin data's published properties known to reflection and layouts (SkinSection,
// CustomColor, CustomFont; HUEOffset and Saturation of TkCtrlSkinData).
void RegisterSkinDataClasses();

// The colour a control shows for sub-command 21: T percent of the parent's over the section's.
TColor BlendSectionColorOverParent(TColor Section, TColor Parent, int Transparency);

// The section whose font colours a caption drawn over Control's parent uses.
int ResolveFontSectionIndex(TControl* Control, int DefaultIndex, TkSkinManager* Manager, int State);
// The suite message for SkinData; true when it answered (Message.Result holds the answer).
bool HandleControlSuiteCommand(TMessage& Message, TkCommonData* SkinData);
// The window messages that change the skin state of any skinned control.
bool CommonControlMessage(TMessage& Message, TkCommonData* SkinData);

// The parent window's background at Wnd as a cache-info record.
void GetWindowParentCacheInfo(HWND Wnd, TkcCacheInfo& Info);
// Copies the cache (from Src's top-left) into DC within Clip, leaving out children that paint
// themselves; the DC's state is restored whatever happens.
void CopyCacheExceptChildren(TWinControl* Control, TkCommonData* SkinData, const TRect& Src, const TRect& Clip, HDC DC,
                             bool FillCorners, int OffsetX, int OffsetY);
// The same for a window and its child windows (a group box keeps its inside).
void CopyCacheExceptChildWindows(HWND Wnd, TkCommonData* SkinData, const TRect& Src, const TRect& Clip, HDC DC,
                                 bool FillCorners, int OffsetX, int OffsetY);
// Paints the window-less children of Control into DC at Offset, each over its background.
void PaintGraphicChildren(HDC DC, TWinControl* Control, bool OnlyWhenShown, TPoint Offset);
// Copies a part of a skin bitmap onto a device context (the DC's clipping applies).
void BlitToDc(HDC DC, int X, int Y, int W, int H, const TkBitmap32& Bmp, int SrcX, int SrcY);
// Copies the frame BorderWidth wide of the Width x Height part of Bmp at (SrcX, SrcY) onto DC at
// (X, Y), straight from the bitmap (no device context of the whole image is made for it).
void BlitFrameToDc(HDC DC, int X, int Y, int Width, int Height, const TkBitmap32& Bmp, int SrcX, int SrcY,
                   int BorderWidth);

}  // namespace skin
