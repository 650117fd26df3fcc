#pragma once
// A caption label that sits beside a skinned input control and moves with it. While active the
// bound label owns a label in the control's parent, placed by one of eight layouts with a gap
// (Indent) and an optional maximum width past which the label wraps its text.
#include <memory>
#include <string>

#include "classlib/controls.h"
#include "classlib/extctrls.h"

namespace skin {

class TkCommonData;
class TkBoundLabel;

enum class TkCaptionLayout {
  sclLeft, sclTopLeft, sclTopCenter, sclTopRight, sclLeftTop, sclBottomLeft, sclBottomCenter, sclBottomRight
};

// Makes the label a bound label owns. The skinned controls install theirs (a skinned label that
// tells its bound label when it goes); without one a plain label that does the same is made.
using TkBoundLabelFactory = TCustomLabel* (*)(TWinControl* Owner, TkBoundLabel* Bound);
void SetBoundLabelFactory(TkBoundLabelFactory Factory);

class TkBoundLabel : public TPersistent {
public:
  // The control is the skin data's host; it is given too for hosts without skin data.
  TkBoundLabel(TWinControl* Control, TkCommonData* SkinData);
  ~TkBoundLabel() override;
  TkBoundLabel(const TkBoundLabel&) = delete;
  TkBoundLabel& operator=(const TkBoundLabel&) = delete;

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  int Indent() const { return FIndent; }
  void SetIndent(int Value);
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int Value);
  TkCaptionLayout Layout() const { return FLayout; }
  void SetLayout(TkCaptionLayout Value);
  // The label's font, or a placeholder while there is no label; setting it acts on a label only.
  TFont* Font() const;
  void SetFont(TFont* Value);
  // The label's own UseSkinColor (True while there is no label); setting it acts on a label only.
  bool UseSkinColor() const;
  void SetUseSkinColor(bool Value);

  TCustomLabel* LabelControl() const { return FLabel; }
  TkCommonData* SkinData() const { return FSkinData; }
  // The host calls this when it is resized or moved and after it passes its visibility, enabled
  // state or reading order on to the label. A hidden label stays where it is.
  void PlaceLabel();
  void UpdateLabelAlignment();

  // The label tells its bound label that it is being destroyed (by anyone): the bound label
  // lets go of it and becomes inactive.
  void LabelGone();

private:

  TWinControl* FControl;
  TkCommonData* FSkinData;
  int FMaxWidth = 0;
  std::string FCaption;
  TkCaptionLayout FLayout = TkCaptionLayout::sclLeft;
  std::unique_ptr<TFont> FPlaceholderFont;
  int FIndent = 0;
  bool FActive = false;
  TCustomLabel* FLabel = nullptr;
};

}  // namespace skin
