#pragma once
// Class-library speed buttons on skinned forms. A speed button has no window of its own, so no
// window adapter can subclass it: the handler takes over the control's WindowProc instead, paints
// the button from the skin into the parent's device context and hands every other message on.
// The button keeps its own behaviour (clicks, groups, Down, pressed while held).
#include <memory>
#include <string>

#include "classlib/controls.h"
#include "skin/core/common_data.h"
#include "skin/core/skin_manager.h"

namespace skin {

struct TkcSpeedButtonLink;
class TkcSpeedButtonWatch;

class TkcSpeedButtonHandler : public TObject {
public:
  // SkinData is the caller's (it outlives the handler); SkinManager nil takes the skin data's;
  // SkinSection is used when the skin data has none yet. Repaint is not used. A button freed
  // before its handler is let go (Ctrl becomes nil).
  TkcSpeedButtonHandler(TControl* Control, TkCommonData* SkinData, TkSkinManager* SkinManager,
                        const std::string& SkinSection, bool Repaint);
  ~TkcSpeedButtonHandler() override;
  TkcSpeedButtonHandler(const TkcSpeedButtonHandler&) = delete;
  TkcSpeedButtonHandler& operator=(const TkcSpeedButtonHandler&) = delete;

  virtual void HookedWindowProc(TMessage& Message);
  // The message through the procedure the handler replaced (0 when there is none).
  LRESULT CallOldWndProc(UINT Msg, WPARAM WParam, LPARAM& LParam);

  // 0 normal, 1 hot, 2 pressed (down or exclusive).
  int ButtonState() const;
  void PaintControl(HDC DC);
  void PrepareCache();
  void DrawCaption();
  void DrawCaptionText(TRect R, unsigned Flags);
  void DrawGlyph();
  TRect CaptionBounds() const;
  TRect GlyphRect() const;
  // The caption's size wrapped at 255 pixels ((0, 0) without a caption).
  TSize CaptionSize() const;
  int GlyphWidth() const;
  int GlyphHeight() const;

  TControl* Ctrl = nullptr;
  TWndMethod SavedControlProc;
  TkSkinManager* SkinManager = nullptr;
  // Set once the handler gave the control back after its skin was unloaded.
  bool Released = false;
  TkCommonData* SkinData = nullptr;

private:
  // The message through the replaced procedure, its result kept.
  void PassOn(TMessage& Message);
  // The suite's commands; true when the command ends here.
  bool SuiteCommand(TMessage& Message);
  void SkinUnloaded(TMessage& Message);
  void HoverChange(TMessage& Message);
  // Gives the control its WindowProc back when the handler's is still the one installed;
  // otherwise the link stays as a pass-through for the later hook above it.
  void GiveBack();
  std::shared_ptr<TkcSpeedButtonLink> FLink;
  // Learns when the button is freed first, so the handler never touches it afterwards.
  std::unique_ptr<TkcSpeedButtonWatch> FWatch;
  friend class TkcSpeedButtonWatch;
};

}  // namespace skin
