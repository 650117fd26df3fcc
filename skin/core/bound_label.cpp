/*
 * Makes, places and destroys the caption label of an input control. SetActive(true) builds the
 * label through the installed factory; from then on the caption, indent, width and layout setters
 * store their value and have PlaceLabel work out the position from the control's bounds. While
 * inactive they just store, and the next activation applies what was stored. FLabel and FActive
 * are the shared state; LabelGone clears both when the label dies first, so that FLabel does not
 * outlive it.
 */
#include "skin/core/bound_label.h"

#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

// The label made while no skinned label class is installed.
class TkPlainBoundLabel : public TLabel {
public:
  TkPlainBoundLabel(TComponent* AOwner, TkBoundLabel* Bound) : TLabel(AOwner), FBound(Bound) {}
  ~TkPlainBoundLabel() override {
    if (FBound) FBound->LabelGone();
  }

private:
  TkBoundLabel* FBound;
};

TCustomLabel* MakePlainBoundLabel(TWinControl* Owner, TkBoundLabel* Bound) { return new TkPlainBoundLabel(Owner, Bound); }

// A static inside the function, so a factory can be installed even while other source files are
// still initialising their globals.
TkBoundLabelFactory& BoundLabelFactory() {
  static TkBoundLabelFactory f = MakePlainBoundLabel;
  return f;
}

}  // namespace

// Null brings the plain label back. A label that already exists is kept; the new factory counts
// from the next activation.
void SetBoundLabelFactory(TkBoundLabelFactory Factory) {
  BoundLabelFactory() = Factory ? Factory : MakePlainBoundLabel;
}

TkBoundLabel::TkBoundLabel(TWinControl* Control, TkCommonData* SkinData)
    : FControl(Control), FSkinData(SkinData), FPlaceholderFont(std::make_unique<TFont>()) {}

TkBoundLabel::~TkBoundLabel() {
  FPlaceholderFont.reset();
  SetActive(false);
}

void TkBoundLabel::LabelGone() {
  FLabel = nullptr;
  FActive = false;
}

void TkBoundLabel::SetActive(bool Value) {
  if (Value == FActive) return;
  if (!Value) {
    if (TCustomLabel* l = FLabel) {
      FLabel = nullptr;
      FActive = false;
      delete l;  // its LabelGone finds nothing left to let go
    }
    FActive = false;
    return;
  }
  FActive = true;
  // Without a control the state still turns active but no label exists, so code that touches the
  // label must test FLabel and not FActive alone.
  if (FLabel || !FControl) return;
  FLabel = BoundLabelFactory()(FControl, this);
  FLabel->SetVisible(false);
  FLabel->SetParent(FControl->Parent());
  FLabel->FocusControl = FControl;
  UpdateLabelAlignment();
  FLabel->SetName(FControl->Name() + "Label");
  // The control's name becomes the stored caption, so a later rename of the control does not
  // change it.
  if (FCaption.empty()) FCaption = FControl->Name();
  FLabel->SetCaption(FCaption);
  // Visibility has to be settled before PlaceLabel below, which leaves a hidden label where it is.
  FLabel->SetVisible(FControl->Visible() || FControl->ComponentState().Contains(csDesigning));
  FLabel->SetEnabled(FControl->Enabled());
  FLabel->SetAutoSize(true);
  PlaceLabel();
}

void TkBoundLabel::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  if (FActive && FLabel) {
    FLabel->SetCaption(Value);
    PlaceLabel();
  }
}

void TkBoundLabel::SetIndent(int Value) {
  if (Value == FIndent) return;
  FIndent = Value;
  if (FActive) PlaceLabel();
}

void TkBoundLabel::SetMaxWidth(int Value) {
  if (Value == FMaxWidth) return;
  FMaxWidth = Value;
  if (FActive) PlaceLabel();
}

void TkBoundLabel::SetLayout(TkCaptionLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  UpdateLabelAlignment();
  if (FActive) PlaceLabel();
}

TFont* TkBoundLabel::Font() const { return FLabel && FLabel->Font() ? FLabel->Font() : FPlaceholderFont.get(); }

void TkBoundLabel::SetFont(TFont* Value) {
  if (!FLabel) return;
  FLabel->Font()->Assign(Value);
  // The control may have moved to another parent since the label was made, so the label follows it
  // here and in PlaceLabel.
  if (FControl) FLabel->SetParent(FControl->Parent());
  PlaceLabel();
}

bool TkBoundLabel::UseSkinColor() const {
  return FLabel && SafeHasProp(FLabel, "UseSkinColor") ? SafeGetOrdProp(FLabel, "UseSkinColor") != 0 : true;
}

void TkBoundLabel::SetUseSkinColor(bool Value) {
  if (FLabel) SafeSetOrdProp(FLabel, "UseSkinColor", Value ? 1 : 0);
}

void TkBoundLabel::UpdateLabelAlignment() {
  if (!FLabel) return;
  using L = TkCaptionLayout;
  switch (FLayout) {
    case L::sclLeft:
    case L::sclTopRight:
    case L::sclBottomRight: FLabel->SetAlignment(TAlignment::taRightJustify); break;
    case L::sclTopCenter:
    case L::sclBottomCenter: FLabel->SetAlignment(TAlignment::taCenter); break;
    default: FLabel->SetAlignment(TAlignment::taLeftJustify); break;
  }
}

void TkBoundLabel::PlaceLabel() {
  TCustomLabel* l = FLabel;
  if (!l || !l->Visible() || !l->FocusControl) return;
  const TWinControl* c = l->FocusControl;
  // The width limit and the alignment can both change the label's size, so they are set before the
  // size is read.
  l->Constraints()->SetMaxWidth(FMaxWidth);
  l->SetAlign(alNone);
  const int lw = l->Width(), lh = l->Height();
  // For a control at (100, 50) sized 200 x 21, a 60 x 13 label and Indent 0, sclLeft gives x = 100
  // - 60 - 4 = 36 and y = 50 + 4 - 1 = 53, while sclTopCenter gives x = 170 and y = 37.
  const int beside = c->Left() - lw - 4 - FIndent, above = c->Top() - lh - FIndent,
            below = c->Top() + c->Height() + FIndent, centred = c->Left() + (c->Width() - lw) / 2,
            right = c->Left() + c->Width() - lw;
  using L = TkCaptionLayout;
  int x = c->Left(), y = above;
  switch (FLayout) {
    case L::sclLeft:
      x = beside;
      y = c->Top() + (c->Height() - lh) / 2 - 1;
      if (c->Align() == alLeft) l->SetAlign(alLeft);
      break;
    case L::sclTopLeft: break;
    case L::sclTopCenter: x = centred; break;
    case L::sclTopRight: x = right; break;
    case L::sclLeftTop:
      x = beside;
      y = c->Top() + 3;
      break;
    case L::sclBottomLeft: y = below; break;
    case L::sclBottomCenter:
      x = centred;
      y = below;
      break;
    case L::sclBottomRight:
      x = right;
      y = below;
      break;
  }
  l->SetBounds(x, y, lw, lh);
  if (FControl) l->SetParent(FControl->Parent());
  // Wrapping starts 4 pixels short of the limit: with a maximum of 100, a label 96 wide wraps. A
  // maximum of 0 leaves the wrap setting as it was.
  if (FMaxWidth != 0) l->SetWordWrap(l->Width() >= l->Constraints()->MaxWidth() - 4);
}

}  // namespace skin
