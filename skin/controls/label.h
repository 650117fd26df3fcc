#pragma once
// Window-less text labels that take their text colour from the skin: the colour of the nearest
// parent section that gives its own font colour, else the skin's global font colour; disabled
// under a skin they blend their colour with the parent's. TkEditLabel is the label a bound label
// places beside an input control.
#include <memory>
#include <string>

#include "classlib/extctrls.h"
#include "skin/core/bound_label.h"
#include "skin/core/skin_regions.h"

namespace skin {

// Re-entry guards: a label is adjusting its font inside Paint; a label is handling a font change.
extern bool LabelPainting;
extern bool LabelFontChanging;

class TkCustomLabel : public TCustomLabel {
public:
  explicit TkCustomLabel(TComponent* AOwner);

  TNotifyEvent OnMouseLeave, OnMouseEnter;
  const std::string& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const std::string& Value);
  // The section painted under the text while Paint runs (-1 outside painting).
  int PaintSectionIndex = -1;

  // The font to paint with (its colour brought to the skin's first).
  virtual TFont* GetDrawFont();
  // What the parent shows under the label, for painting a section over it.
  TkcCacheInfo ParentBackground();

protected:
  void Paint() override;
  void DoDrawText(TRect& Rect, UINT Flags) override;
  void WndProc(TMessage& Message) override;
  // The skin's font colour into Font (the rule of GetDrawFont).
  void ApplySkinFontColor();

private:
  std::string FSkinSection;
};

class TkLabel : public TkCustomLabel {
public:
  explicit TkLabel(TComponent* AOwner);
  bool UseSkinColor = true;
  TFont* GetDrawFont() override;

protected:
  void WndProc(TMessage& Message) override;
};

// The label of a bound label; destroyed by anyone, it leaves its bound label inactive.
class TkEditLabel : public TkLabel {
public:
  TkEditLabel(TComponent* AOwner, TkBoundLabel* Bound);
  ~TkEditLabel() override;
  TkBoundLabel* BoundOwner = nullptr;
};

// A bound label for a skinned input control, whose label will be a TkEditLabel.
std::unique_ptr<TkBoundLabel> NewBoundLabel(TWinControl* Control, TkCommonData* SkinData);

// Makes the label classes and the bound label known to layouts.
void RegisterLabelControls();

}  // namespace skin
