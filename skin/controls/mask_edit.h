#pragma once
// The skinned mask edit: like the skinned edit, with its own paint path. Its cached face shows
// the mask's literals and blanks; unskinned, an idle mask edit with window-less children (the
// button of a combo edit) shows its text and the children from one composed image.
#include <memory>

#include "classlib/mask.h"
#include "skin/controls/control_frame.h"

namespace skin {

class TkMaskEdit : public TMaskEdit {
public:
  explicit TkMaskEdit(TComponent* AOwner);
  ~TkMaskEdit() override;

  TkCtrlSkinData* SkinData() const { return FSkinData.get(); }
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind Value);
  TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }

  void Loaded() override;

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
  void WndProc(TMessage& Message) override;
  void Change() override;

private:
  bool MaskSuiteCommand(TMessage& Message);
  void SkinnedWndProc(TMessage& Message);
  bool PaintComposed(TMessage& Message);

  std::unique_ptr<TkCtrlSkinData> FSkinData;
  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  std::unique_ptr<TkBoundLabel> FBoundLabel;
};

void RegisterMaskEditControls();

}  // namespace skin
