// The caption label bound to a skinned input control: activation and the eight layouts.
#include <gtest/gtest.h>

#include "skin/core/bound_label.h"

using namespace skin;
using L = TkCaptionLayout;

namespace {

// A parent panel with one control at (100, 50), 80 x 21, named Edit1; no window handles needed.
struct THost {
  // Members are built in declaration order before this body runs: Parent, then Control owned by
  // it, then Bound on Control. Name and bounds are set while Bound is still inactive, so the label
  // made later finds them ready.
  THost() {
    Parent.SetBounds(0, 0, 400, 300);
    Control->SetName("Edit1");
    Control->SetParent(&Parent);
    Control->SetBounds(100, 50, 80, 21);
  }
  // The label at a fixed size, placed again.
  TCustomLabel* Sized(int W, int H) {
    // The label must exist, so SetActive(true) comes first. Auto size goes off before the bounds
    // are set, or the label could go back to its caption's size; placing comes last because Left
    // and Top depend on the width and height.
    TCustomLabel* l = Bound.LabelControl();
    l->SetAutoSize(false);
    l->SetBounds(l->Left(), l->Top(), W, H);
    Bound.PlaceLabel();
    return l;
  }
  // Keep this order: Control is given Parent and Bound is given Control. Destruction runs
  // backwards, so Bound goes while both panels still exist.
  TPanel Parent{nullptr};
  TPanel* Control = new TPanel(&Parent);
  TkBoundLabel Bound{Control, nullptr};
};

}  // namespace

TEST(SkinBoundLabel, ActivationMakesANamedLabelBesideTheControl) {
  THost h;
  h.Bound.SetUseSkinColor(false);  // no label yet: nothing to change
  // Without a label the setter has nothing to store into, so the property goes on reading true.
  EXPECT_TRUE(h.Bound.UseSkinColor());
  h.Bound.SetActive(true);
  TCustomLabel* l = h.Bound.LabelControl();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Name(), "Edit1Label");
  EXPECT_EQ(l->Caption(), "Edit1");
  EXPECT_EQ(h.Bound.Caption(), "Edit1");
  EXPECT_EQ(l->Parent(), &h.Parent);
  EXPECT_EQ(l->FocusControl, h.Control);
  EXPECT_TRUE(l->Visible());
  EXPECT_EQ(l->Alignment(), TAlignment::taRightJustify);
  h.Sized(40, 13);
  EXPECT_EQ(l->Left(), 56);  // 100 - 40 - 4
  EXPECT_EQ(l->Top(), 53);   // the control's Top + 3 for 21 and 13
  h.Bound.SetCaption("Имя");
  EXPECT_EQ(l->Caption(), "Имя");
  h.Bound.SetActive(false);
  EXPECT_EQ(h.Bound.LabelControl(), nullptr);
  // The false-or-true choice lives with the label: once it is gone, the property reads true again.
  EXPECT_TRUE(h.Bound.UseSkinColor());
}

TEST(SkinBoundLabel, LayoutsPlaceAndAlignTheLabel) {
  const struct {
    L Layout;
    int Indent, ControlHeight;
    // Expected place of a 40 x 13 label. At the left, Left is 100 - 40 - 4 - Indent, so indent 5
    // gives 51; Top is 50 + (height - 13) div 2 - 1, so height 21 gives 53. Above it is 50 - 13 -
    // 4 = 33, below 50 + 21 + 4 = 75; centred is 100 + (80 - 40) / 2 = 120.
    int Left, Top;
    TAlignment Alignment;
  } cases[] = {
      {L::sclLeft, 0, 21, 56, 53, TAlignment::taRightJustify},
      {L::sclLeft, 5, 10, 51, 48, TAlignment::taRightJustify},  // (10 - 13) div 2 is -1, toward zero
      {L::sclTopLeft, 4, 21, 100, 33, TAlignment::taLeftJustify},
      {L::sclTopCenter, 4, 21, 120, 33, TAlignment::taCenter},
      {L::sclTopRight, 4, 21, 140, 33, TAlignment::taRightJustify},
      {L::sclLeftTop, 4, 21, 52, 53, TAlignment::taLeftJustify},
      {L::sclBottomLeft, 4, 21, 100, 75, TAlignment::taLeftJustify},
      {L::sclBottomCenter, 4, 21, 120, 75, TAlignment::taCenter},
      {L::sclBottomRight, 4, 21, 140, 75, TAlignment::taRightJustify},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.Layout));
    THost h;
    h.Control->SetHeight(k.ControlHeight);
    h.Bound.SetLayout(k.Layout);  // kept while inactive
    h.Bound.SetIndent(k.Indent);
    h.Bound.SetActive(true);
    TCustomLabel* l = h.Sized(40, 13);
    EXPECT_EQ(l->Left(), k.Left);
    EXPECT_EQ(l->Top(), k.Top);
    EXPECT_EQ(l->Alignment(), k.Alignment);
    EXPECT_EQ(l->Align(), alNone);
  }
}

TEST(SkinBoundLabel, LeftLabelOfALeftDockedControlDocksToo) {
  THost h;
  h.Control->SetAlign(alLeft);
  h.Bound.SetActive(true);
  TCustomLabel* l = h.Sized(40, 13);
  EXPECT_EQ(l->Align(), alLeft);
  // A layout change on an active label places it again at once, and only a label at the left may
  // stay docked.
  h.Bound.SetLayout(L::sclTopLeft);
  EXPECT_EQ(l->Align(), alNone);
}

TEST(SkinBoundLabel, HiddenHostLeavesTheLabelUnplacedUntilShown) {
  THost h;
  h.Control->SetVisible(false);
  h.Bound.SetActive(true);
  TCustomLabel* l = h.Bound.LabelControl();
  l->SetAutoSize(false);
  l->SetBounds(0, 0, 40, 13);
  // With the control hidden this call must move nothing, so Left keeps the 0 set above.
  h.Bound.PlaceLabel();
  EXPECT_FALSE(l->Visible());
  EXPECT_EQ(l->Left(), 0);
  // what the host does when it is shown
  h.Control->SetVisible(true);
  // The host shows the label itself before asking for the placement, which then gives the usual
  // 100 - 40 - 4.
  l->SetVisible(true);
  h.Bound.PlaceLabel();
  EXPECT_EQ(l->Left(), 56);
}

TEST(SkinBoundLabel, MaxWidthWrapsALabelThatReachesIt) {
  // Wrapping starts 4 short of the limit of 100: a width of 95 stays on one line, 96 wraps.
  for (int w : {95, 96}) {
    THost h;
    h.Bound.SetMaxWidth(100);
    h.Bound.SetActive(true);
    TCustomLabel* l = h.Sized(w, 13);
    EXPECT_EQ(l->Constraints()->MaxWidth(), 100);
    EXPECT_EQ(l->WordWrap(), w == 96) << w;
  }
}

TEST(SkinBoundLabel, ALabelDestroyedElsewhereLeavesTheBoundLabelInactive) {
  THost h;
  h.Bound.SetActive(true);
  // The bound label has to notice this deletion by itself; a kept pointer would dangle and Active
  // would still read true.
  delete h.Bound.LabelControl();
  EXPECT_FALSE(h.Bound.Active());
  EXPECT_EQ(h.Bound.LabelControl(), nullptr);
  h.Bound.SetActive(true);  // a new label, once
  EXPECT_NE(h.Bound.LabelControl(), nullptr);
}
