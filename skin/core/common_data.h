#pragma once
// The skin state of one skinned control, window adapter or form provider: its section resolved
// to indexes, the flags that decide when its cached image is rebuilt, the update bracket, and
// its answers to the suite message. The control itself is reached through a small host seam
// that the control layers implement.
#include <cstdint>
#include <string>

#include "skin/core/skin_manager.h"
#include "skin/core/skin_regions.h"

namespace skin {

// What the skin data asks of the control that owns it.
class TkSkinHost {
public:
  virtual ~TkSkinHost() = default;
  virtual std::string ClassName() const = 0;
  virtual bool Loading() const { return false; }
  virtual bool BeingDestroyed() const { return false; }
  virtual bool Enabled() const { return true; }
  virtual bool HasParent() const { return false; }
  virtual bool ParentHandleAllocated() const { return false; }
  // The suite message to the parent (0 when there is none or it has no handle).
  virtual intptr_t AskParent(uint16_t /*Sub*/, intptr_t /*LParam*/) { return 0; }
  // The suite message to the control itself (Perform).
  virtual void Perform(uint16_t /*Sub*/, uint16_t /*Arg*/, intptr_t /*LParam*/) {}
  // Frames, panels, scrolling controls and page controls compute a plain-background state.
  virtual bool ComputesPlainState() const { return false; }
  virtual TColor Color() const { return 0xFFFFFF; }
  virtual TColor ParentColor() const { return 0xFFFFFF; }
  // The parent's own background answer (sub-command 34); false when there is no parent.
  virtual bool QueryParentBackground(TkcBackgroundInfo& /*Info*/) { return false; }
  virtual int Left() const { return 0; }
  virtual int Top() const { return 0; }
};

// Control kinds (codes each skinned control class sets).
bool KindWithoutHotState(int Kind);
bool KindWithoutGlow(int Kind);
bool EditLikeKind(int Kind);
// The section a control of this kind takes when none was given ("" for a kind without one).
std::string DefaultSectionForKind(int Kind);

class TkCommonData {
public:
  explicit TkCommonData(TkSkinHost* Host = nullptr) : HostControl(Host) {}

  TkSkinManager* SkinManager() const { return OwnManager ? OwnManager : TkSkinManager::DefaultManager(); }
  void SetSkinManager(TkSkinManager* M);
  const std::string& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const std::string& Value);

  bool HasActiveSkin(bool CheckActive) const;
  void RefreshSkinIndexes();
  void ApplyDefaultSection();
  void ComputeBackgroundKind();
  // 1 plain, 0 not plain, 2 undecided (or a parent's state word for transparent sections).
  int ComputePlainBackground();
  void UpdatePlainBackgroundState(bool Children);
  bool NeedsCachedPaint() const { return !(StateBits & 0x1) || IsHotOrFocused(); }
  bool IsHotOrFocused() const;
  bool DependsOnParentBackground() const;
  void BeginSkinUpdate();
  void EndSkinUpdate(bool Repaint);
  int SkinBorderWidth() const;
  // The colour that stands for the control's background in a state.
  TColor EffectiveBackColor(int State) const;
  // Answers a background query: a plain colour (1), the cache bitmap (2), not ready (3), or the
  // parent's answer for a fully transparent section.
  void FillBackgroundInfo(TkcBackgroundInfo& Info, int State);
  // Answers the suite message; true when it answered (Result then holds the answer).
  bool HandleSuiteCommand(uint32_t WParam, intptr_t LParam, intptr_t& Result);

  TkSkinHost* HostControl = nullptr;
  TkSkinManager* OwnManager = nullptr;
  bool CustomFont = false, CustomColor = false;
  int32_t UpdateDepth = 0, HUEOffset = 0, Saturation = 0, GlowIndex = -1;
  bool PaintLocked = false, UrgentRepaint = false, BackgroundDirty = true, PartlyHidden = true;
  int32_t BorderMaskIndex = -1, SectionIndex = -1, TextureIndex = -1, HotTextureIndex = -1;
  int32_t ControlKind = 0;
  bool HasFocus = false, IsMouseOver = false;
  uint16_t StateBits = 0x0002;
  uint16_t BackgroundKind = 0;
  TkBitmap32 CacheBitmap;  // the control's finished image
  bool HasCache = false;

private:
  const TkGeneralData* Section() const;
  std::string FSkinSection;
};

// The colour a control shows for sub-command 21: its section's colour, the parent's for a fully
// transparent section, T percent of the parent's between.
TColor BlendSectionColorOverParent(TColor Section, TColor Parent, int Transparency);

}  // namespace skin
