#pragma once
// The skinned up-down control: the standard up-down with each half painted from the default
// skin manager's scroll-button sections (or ButtonSkin), hot and pressed halves, and a half whose
// limit is reached looking disabled. It owns no skin data.
#include <string>

#include "classlib/comctrls.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/skinned.h"

namespace skin {

// What HotPart holds: no half hot, the first or the second half hot, or that half pressed.
enum TkUpDownPart : uint8_t { udpNone, udpFirstHot, udpSecondHot, udpFirstPressed, udpSecondPressed };

class TkUpDown : public TkSkinned<TCustomUpDown> {
public:
  explicit TkUpDown(TComponent* AOwner);

  bool ButtonHeld = false;
  // A TkUpDownPart.
  uint8_t HotPart() const { return FHotPart; }
  void SetHotPart(uint8_t Value);
  bool ShowInaccessibility() const { return FShowInaccessibility; }
  void SetShowInaccessibility(bool Value);
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind Value);
  const std::string& ButtonSkin() const { return FButtonSkin; }
  void SetButtonSkin(const std::string& Value);

  // The first half is the top (vertical) or the left (horizontal) one.
  TRect FirstPartRect() const;
  bool FirstPartAtLimit();
  bool SecondPartAtLimit();
  // The section a half is painted from (-1: the standard look).
  int PartSectionIndex(bool First) const;
  // One half into Bmp (sized here for the second half).
  void PaintPart(TkBitmap32& Bmp, bool First);

protected:
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedPath() const override { return true; }
  bool PaintReady() override { return true; }
  void AfterStandard(TMessage& Message) override;
  void SkinUnloadedEvent(const TkSkinNotice& Notice) override;
  void SkinRefreshedEvent(const TkSkinNotice& Notice) override;
  void MouseLeaveEvent() override;
  bool PaintFaceEvent(TkPaintInfo& Info) override;
  bool EraseBackgroundEvent(TkPaintInfo& Info) override;
  bool PaintFrameEvent(TkPaintInfo& Info) override;
  bool PrintEvent(TkPaintInfo& Info) override;
  bool MouseDownEvent(TkMouseInfo& Info) override;
  bool MouseUpEvent(TkMouseInfo& Info) override;

private:
  bool Vertical() const { return Orientation() == TUDOrientation::udVertical; }
  bool SkinnedPaint() const;
  void PaintSkinned(TMessage& Message);
  void TrackHotPart();
  void SkinChanged(const TkSkinNotice& Notice);
  void Press();

  uint8_t FHotPart = udpNone;
  bool FShowInaccessibility = true;
  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  std::string FButtonSkin;
};

void RegisterUpDownControls();

}  // namespace skin
