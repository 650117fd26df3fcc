#pragma once
// The skinned single-line edit: a standard edit whose face (frame, background, text) comes from
// its skin section through a cache bitmap. While it is focused or hot the standard edit draws
// its own text, caret and selection inside the skinned frame; otherwise the cached face shows.
// Without a skin it is the standard edit.
#include <memory>

#include "classlib/stdctrls.h"
#include "skin/controls/bound_input.h"
#include "skin/controls/control_frame.h"

namespace skin {

class TkEdit : public TkBoundInput<TEdit> {
public:
  explicit TkEdit(TComponent* AOwner);
  ~TkEdit() override;

  // The paint steps descendants change: the face into the cache (false while the parent's
  // background is not ready), the text on it, and the children left out of a copy.
  virtual bool PrepareCache();
  virtual void PaintText();
  virtual void ExcludeChildControls(HDC DC);
  // The cached face into DC (0: the window DC, frame included) and the frame alone.
  void PaintToDC(HDC DC);
  void PaintBorder();

  // Pixels of the frame: Ctl3D + 1 with a border, else 0.
  int FrameWidth() const;
  // Where the cached text starts from each edge (bevels included).
  int TextInset() const;

protected:
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedMessage(TMessage& Message) override;
  void AfterStandard(TMessage& Message) override;
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;

private:
  bool StandardBackground(TMessage& Message);
  void PrintSkinned(HDC DC);
};

// Makes TkEdit known to layouts (called by RegisterSkinControls).
void RegisterEditControls();

}  // namespace skin
