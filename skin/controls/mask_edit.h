#pragma once
// The skinned mask edit: like the skinned edit, with its own paint path. Its cached face shows
// the mask's literals and blanks; unskinned, an idle mask edit with window-less children (the
// button of a combo edit) shows its text and the children from one composed image.
#include <memory>

#include "classlib/mask.h"
#include "skin/controls/bound_input.h"
#include "skin/controls/control_frame.h"

namespace skin {

class TkMaskEdit : public TkBoundInput<TMaskEdit> {
public:
  explicit TkMaskEdit(TComponent* AOwner);
  ~TkMaskEdit() override;

  // The paint steps descendants change (a combo edit moves its text beside its button).
  virtual void AdjustEditRect() {}
  virtual void PaintBorder(HDC DC);
  virtual bool PrepareCache();
  virtual void PaintText();
  virtual void PaintToDC(HDC DC);
  virtual void ExcludeChildControls(HDC DC);
  virtual bool IsHot();

  // (BorderStyle not bsNone) x (Ctl3D + 2).
  int Inset() const;

protected:
  void Change() override;
  bool OpeningMessage(TMessage& Message) override;
  void UnskinnedMessage(TMessage& Message) override;
  bool SkinnedMessage(TMessage& Message) override;
  // The suite's answers given by the shared handler stand; the rest goes on to the standard edit.
  bool SharedMessage(TMessage& Message) override;
  void AfterStandard(TMessage& Message) override;
  // With a skin, after the standard window: the face shows the new text.
  void ChangeEvent() override;
  // With a skin, after the standard window: the face shows the focus.
  void FocusInEvent(HWND Previous) override;
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;

private:
  bool StandardBackground(TMessage& Message);
  bool MaskSuiteCommand(TMessage& Message);
  bool PaintComposed(TMessage& Message);
};

void RegisterMaskEditControls();

}  // namespace skin
