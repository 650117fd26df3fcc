/*
 * Checks the skinned check box on two levels: the layout functions as plain arithmetic, and the
 * control itself on a real form driven by injected mouse and keyboard input. The screen tests load
 * the program skin first, then build a form, show it and pump messages, because input and painting
 * take effect only when the queue is worked off. Event handlers and counters are attached after
 * that first pump, so the events of setting up stay out of the results. The last test drives check
 * boxes and radio buttons through the same table, since both must change state and paint the same
 * number of times.
 */
#include "skin/controls/check_box.h"

#include "skin/controls/radio_button.h"

#include "classlib/streaming.h"
#include "skin/core/skin_data.h"
#include "skin/core/skin_text.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

TEST(CheckBoxLayout, FramesBoxPlacesAndAutoSize) {
  struct FrameCase {
    // A frame is a square as high as the image, and only whole frames count: 48 / 16 is 3, while
    // 20 / 16 is 1.25 and gives 1. The empty image still gives 1, so a caller may divide a width
    // by the count.
    int W, H, Frames;
  } frames[] = {{48, 16, 3}, {32, 16, 2}, {20, 16, 1}, {16, 16, 1}, {0, 0, 1}};
  for (const FrameCase& c : frames) EXPECT_EQ(BoxFrameCount(c.W, c.H), c.Frames) << c.W << "x" << c.H;

  struct BoxCase {
    const char* Name;
    bool BoxLeft;
    TvaAlign Align;
    TRect Want;
  } boxes[] = {
      {"left middle", true, TvaAlign::vaMiddle, TRect(2, 3, 15, 16)},
      {"left top", true, TvaAlign::vaTop, TRect(2, 0, 15, 13)},
      {"left bottom", true, TvaAlign::vaBottom, TRect(2, 7, 15, 20)},
      {"right", false, TvaAlign::vaMiddle, TRect(85, 3, 98, 16)},
  };
  for (const BoxCase& c : boxes) {
    // Margin is left at its default, which is why the left box starts at 2. It acts sideways only,
    // as the top box sits at 0. For a 13 pixel box in a height of 20 the middle is (20 - 13) / 2 =
    // 3, the bottom is 20 - 13 = 7, and the right box starts at 100 - 2 - 13 = 85.
    TkBoxLayout L;
    L.Width = 100;
    L.Height = 20;
    L.BoxLeft = c.BoxLeft;
    L.VerticalAlign = c.Align;
    EXPECT_EQ(BoxRectFor(L, TSize{13, 13}), c.Want) << c.Name;
  }
  // The caption: right of the box from Margin + box + indent + 4; left aligned from Margin.
  TkBoxLayout L;
  L.Width = 100;
  L.Height = 20;
  UINT flags = 0;
  // The left edge is 2 + 13 + 4 = 19 with no indent, and the right edge is 19 + 40 = 59. The 14
  // pixel text starts at 2, one pixel above the exact middle (20 - 14) / 2 = 3.
  EXPECT_EQ(BoxCaptionRect(L, TRect(2, 3, 15, 16), TSize{40, 14}, flags), TRect(19, 2, 59, 16));
  EXPECT_EQ(flags, UINT(DT_SINGLELINE));
  L.BoxLeft = false;
  // With the box on the right only the left edge of the caption is checked: it falls back to the
  // margin and ignores where the box is.
  EXPECT_EQ(BoxCaptionRect(L, TRect(85, 3, 98, 16), TSize{40, 14}, flags).Left, 2);

  struct SizeCase {
    // With a skin the width is box + 4 + text + 8 and the height is the larger of box and text +
    // 4, plus 2. Text of 10 x 6 gives max(13, 10) + 2 = 15. Without text the 8 is dropped as well,
    // leaving 13 + 4 = 17. Without a skin the width is text + 20 and the height is text + 4 but at
    // least 20, so 14 gives 20 and 24 gives 28.
    bool Skinned;
    TSize Text, Want;
  } sizes[] = {
      {true, {50, 14}, {13 + 4 + 50 + 8, 14 + 4 + 2}},
      {true, {0, 0}, {17, 15}},
      {true, {10, 6}, {13 + 4 + 10 + 8, 13 + 2}},
      {false, {50, 14}, {70, 20}},
      {false, {50, 24}, {70, 28}},
  };
  for (const SizeCase& c : sizes) {
    const TSize got = BoxAutoSize(c.Skinned, TSize{13, 13}, c.Text, 2, 0);
    EXPECT_EQ(got.cx, c.Want.cx) << c.Text.cx << " " << c.Skinned;
    EXPECT_EQ(got.cy, c.Want.cy) << c.Text.cx << " " << c.Skinned;
  }
}

class CheckBoxTest : public VisualTest {
protected:
  // The form passed to the constructor owns the box, so deleting the form frees it and the tests
  // never do so themselves. All boxes share one size and left edge, which lets the picture test
  // reuse one box rectangle for all of them.
  TkCheckBox* AddBox(TForm* F, int Y, const char* Caption) {
    auto* c = new TkCheckBox(F);
    c->SetParent(F);
    c->SetBounds(10, Y, 150, 20);
    c->SetCaption(Caption);
    return c;
  }
};

TEST_F(CheckBoxTest, AssigningCheckedFiresClickThenValueChangedAndClicksDoNot) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm();
  TkCheckBox* c = AddBox(f, 10, "Флаг");
  f->Show();
  Pump();
  std::vector<std::string> events;
  c->OnClick = [&](TObject*) { events.push_back("click"); };
  c->OnValueChanged = [&](TObject*) { events.push_back("value"); };
  c->SetChecked(true);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "value"}));
  // Assigning the value the box already has fires neither event, so the count stays at the two
  // from the first assignment.
  c->SetChecked(true);
  EXPECT_EQ(events.size(), 2u);
  events.clear();
  Click(At(c, 5, 10));
  Pump();
  EXPECT_FALSE(c->Checked());
  // A click by the user fires OnClick alone. The value event belongs to assignments made by the
  // program.
  EXPECT_EQ(events, std::vector<std::string>{"click"});
  // The space key toggles too.
  InjectKey(VK_SPACE, true);
  // A toggle needs both the press and the release. The key reaches the box without a SetFocus call
  // because it is the only control on the form and has just been clicked.
  InjectKey(VK_SPACE, false);
  Pump();
  EXPECT_TRUE(c->Checked());
}

TEST_F(CheckBoxTest, ReadOnlyLocksMouseAndKeysButNotTheProgram) {
  for (bool skinned : {true, false}) {
    // Declared before the form and destroyed at the end of each round, so the form deleted below
    // goes first and the skin outlives the controls that use it.
    std::unique_ptr<TkSkinManager> m;
    if (skinned) {
      m = std::make_unique<TkSkinManager>();
      ASSERT_EQ(buttonstest::LoadProgramSkin(*m), "");
    }
    TForm* f = NewForm();
    TkCheckBox* c = AddBox(f, 10, "Только чтение");
    c->SetReadOnly(true);
    TkCheckBox* other = AddBox(f, 40, "Другой");
    f->Show();
    Pump();
    // The focus is parked on the second box. Otherwise the first one could hold it from the start,
    // and the later check that a click does not take it would prove nothing.
    other->SetFocus();
    Pump();
    // One counter serves both handlers, so zero means that neither OnMouseDown nor OnClick got
    // through.
    int events = 0;
    c->OnClick = [&](TObject*) { ++events; };
    c->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++events; };
    Click(At(c, 5, 10));
    Pump();
    InjectMouseButton(At(c, 5, 10), TInputButton::Left, true);
    InjectMouseButton(At(c, 5, 10), TInputButton::Left, false);
    Pump();
    EXPECT_FALSE(c->Checked()) << skinned;
    // The unskinned round checks only that the state stays put. Silence of the events, the focus
    // and the pressed look are required of the skinned box alone.
    if (skinned) {
      EXPECT_EQ(events, 0);
      EXPECT_FALSE(c->Focused());  // a click does not even take the focus
      EXPECT_FALSE(c->Pressed());
    }
    // ReadOnly blocks the user's input only. An assignment from code still changes the state, with
    // a skin and without.
    c->SetChecked(true);
    EXPECT_TRUE(c->Checked()) << skinned;
    delete f;
    // Forms still holds the pointer just deleted, so it has to be dropped before the fixture
    // touches the list again.
    Forms.pop_back();
  }
}

TEST_F(CheckBoxTest, AllowGrayedCyclesThroughTheThirdState) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm();
  TkCheckBox* c = AddBox(f, 10, "Три состояния");
  c->SetAllowGrayed(true);
  f->Show();
  Pump();
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    Click(At(c, 5, 10));
    Pump();
    seen.push_back(c->State());
  }
  // From unchecked the first click goes to grayed, the second to checked, and the third returns to
  // unchecked.
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
}

TEST_F(CheckBoxTest, SizesItselfToTheSkinsBoxAndItsCaption) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  const int mask = m.FindMaskInherited(m.ConstData.GlobalInfoIndex, "GLOBALINFO", "BOXCHECKED");
  // The index is cast to size_t and used on the mask list right below, so a skin without this mask
  // must stop the test here.
  ASSERT_TRUE(m.IsMaskIndexValid(mask));
  const int bw = MaskImageWidth(m.ma()[size_t(mask)]), bh = MaskImageHeight(m.ma()[size_t(mask)]);
  TForm* f = NewForm();
  TkCheckBox* c = AddBox(f, 10, "Подпись");
  TkCheckBox* empty = AddBox(f, 40, "");
  f->Show();
  Pump();
  c->AdjustSize();
  empty->AdjustSize();
  // The text is measured with the control's own font, so the expected sizes hold whatever font the
  // machine provides.
  const TSize t = FontTextSize(TextFontOf(c->Font()), "Подпись");
  EXPECT_EQ(c->Width(), bw + 4 + t.cx + 8);
  // The taller of box and text decides. With a 13 pixel box and 14 pixel text this would be
  // max(13, 18) + 2 = 20.
  EXPECT_EQ(c->Height(), std::max(bh, t.cy + 4) + 2);
  // An empty caption also loses the 8 pixels that otherwise follow the text, as in the layout
  // table above.
  EXPECT_EQ(empty->Width(), bw + 4);
  EXPECT_EQ(empty->Height(), std::max(bh, 4) + 2);
}

TEST_F(CheckBoxTest, LooksOnScreen) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(220, 200);
  TkCheckBox* normal = AddBox(f, 10, "Обычный");
  TkCheckBox* checked = AddBox(f, 35, "Отмечен");
  checked->SetChecked(true);
  TkCheckBox* grayed = AddBox(f, 60, "Серый");
  grayed->SetAllowGrayed(true);
  grayed->SetState(cbGrayed);
  TkCheckBox* off = AddBox(f, 85, "Выключен");
  off->SetChecked(true);
  off->SetEnabled(false);
  TkCheckBox* focus = AddBox(f, 110, "В фокусе");
  TkCheckBox* hot = AddBox(f, 135, "Под мышью");
  f->Show();
  Pump();
  focus->SetFocus();
  // Focus and hover can only be set once the form is on screen. The mouse is not moved again, so
  // the box stays hot while the pictures are compared.
  InjectMouseMove(At(hot, 30, 8));
  Pump();
  Shot(f, "check_boxes");
  // These two stop the test if focus or hover did not arrive, since the comparisons below would
  // then fail for the wrong reason.
  ASSERT_TRUE(hot->SkinData()->IsMouseOver);
  ASSERT_TRUE(focus->Focused());
  // Each state has a box of its own: the pixels inside the box differ from those of the box it
  // is told apart from.
  const TRect box = normal->BoxRect();
  // Counts the pixels that differ between two boxes at the same offsets. The rectangle of the
  // normal box fits them all because size, margin and alignment are equal. ImagePoint turns form
  // coordinates into those of the picture.
  auto differing = [&](TkCheckBox* A, TkCheckBox* B) {
    int n = 0;
    for (int y = box.Top; y < box.Bottom; ++y)
      for (int x = box.Left; x < box.Right; ++x) {
        POINT a = ImagePoint(f, A->Left() + x, A->Top() + y), b = ImagePoint(f, B->Left() + x, B->Top() + y);
        n += Pixel(f, a.x, a.y) != Pixel(f, b.x, b.y);
      }
    return n;
  };
  struct Case {
    // A is the state under test and B the one it could be mistaken for. The disabled box is itself
    // checked, so it is compared with the enabled checked one; otherwise the check mark alone
    // would make the difference.
    const char* Name;
    TkCheckBox *A, *B;
  } cases[] = {
      {"checked", checked, normal},     {"grayed", grayed, normal},       {"grayed, not checked", grayed, checked},
      {"disabled", off, checked},       {"focused", focus, normal},       {"under the mouse", hot, normal},
  };
  for (const Case& c : cases) EXPECT_GT(differing(c.A, c.B), 5) << c.Name;
}

TEST_F(CheckBoxTest, PropertiesTravelThroughLayouts) {
  TForm* f = NewForm();
  f->SetName("CheckForm");
  TkCheckBox* c = AddBox(f, 10, "Флаг");
  c->SetName("Check1");
  c->SetReadOnly(true);
  c->SetMargin(3);
  c->SetVerticalAlign(TvaAlign::vaTop);
  c->SetState(cbChecked);
  c->SkinData()->SetSkinSection("checkbox");
  const std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("ImgChecked = 0"), std::string::npos) << text;  // always stored
  TForm* g = NewForm();
  int values = 0;
  TLayoutBindings b;
  b.Handler("Changed", TNotifyEvent([&](TObject*) { ++values; }));
  std::string withHandler = text;
  // The handler line goes in front of the first "Margin", which places it among the properties of
  // the box. If the written text had no such word, insert would throw.
  withHandler.insert(withHandler.find("Margin"), "OnValueChanged = @Changed\n");
  ReadComponentText(g, withHandler, b);
  auto* back = dynamic_cast<TkCheckBox*>(g->FindComponent("Check1"));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->ReadOnly());
  EXPECT_EQ(back->Margin(), 3);
  EXPECT_EQ(back->VerticalAlign(), TvaAlign::vaTop);
  EXPECT_TRUE(back->Checked());
  // The section was set in lower case and comes back in capitals.
  EXPECT_EQ(back->SkinData()->SkinSection(), "CHECKBOX");
  EXPECT_EQ(values, 0);  // loading is no assignment
}

// A box that counts the faces it composes: one per paint.
template <class TBox>
class TCountingBox : public TBox {
public:
  using TBox::TBox;
  // Public, so that the test can read it and set it back to zero between setting up and acting.
  int Paints = 0;

protected:
  void PaintContent(TkBitmap32& Cache) override {
    // The base class still has to compose the face; without that call the box would be counted but
    // not drawn.
    ++Paints;
    TBox::PaintContent(Cache);
  }
};

// A click on a box, by the mouse or by Space, and an assignment by the program each change the
// state once, without the window being told (BM_SETCHECK) and painting back, and paint the box
// once more than its press did; the click fires OnClick once. The assignment fires OnClick and
// the value event, as the windows expect; so does the radio button's click. A radio button turned
// off by its sibling paints once.
TEST_F(CheckBoxTest, EveryPathChangesTheStateOnceAndPaintsOnce) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  enum class TWay { Mouse, Space, Program };
  struct Case {
    const char* Name;
    bool Radio;
    TWay Way;
    // Mouse and Space give 2 paints, one for the press and one for the change on release. An
    // assignment has no press and gives 1. The sibling paints only in the radio rows, where it is
    // turned off.
    int Paints, Clicks, Values, SiblingPaints;
  } cases[] = {
      {"check box, mouse", false, TWay::Mouse, 2, 1, 0, 0},
      {"check box, Space", false, TWay::Space, 2, 1, 0, 0},
      {"check box, program", false, TWay::Program, 1, 1, 1, 0},
      {"radio button, mouse", true, TWay::Mouse, 2, 1, 1, 1},
      {"radio button, Space", true, TWay::Space, 2, 1, 1, 1},
      {"radio button, program", true, TWay::Program, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    TForm* f = NewForm();
    auto add = [&](int Y, const char* Caption) -> TWinControl* {
      TWinControl* b = nullptr;
      if (c.Radio) {
        auto* r = new TCountingBox<TkRadioButton>(f);
        // No animation events are left on, so no animation can add paints to the count.
        r->AnimatEvents = TkcAnimatEvents{};
        b = r;
      } else {
        auto* x = new TCountingBox<TkCheckBox>(f);
        x->AnimatEvents = TkcAnimatEvents{};
        b = x;
      }
      b->SetParent(f);
      b->SetBounds(10, Y, 150, 20);
      b->SetCaption(Caption);
      return b;
    };
    TWinControl* box = add(10, "Флаг");
    TWinControl* sibling = add(40, "Другой");
    int clicks = 0, values = 0, windowSets = 0;
    auto paints = [&](TWinControl* B) {
      // TWinControl has no Paints, so the cast must name the very type that add created, which
      // c.Radio decides.
      return c.Radio ? static_cast<TCountingBox<TkRadioButton>*>(B)->Paints
                     : static_cast<TCountingBox<TkCheckBox>*>(B)->Paints;
    };
    auto resetPaints = [&] {
      for (TWinControl* b : {box, sibling}) {
        if (c.Radio) static_cast<TCountingBox<TkRadioButton>*>(b)->Paints = 0;
        else static_cast<TCountingBox<TkCheckBox>*>(b)->Paints = 0;
      }
    };
    auto checked = [&](TWinControl* B) {
      return c.Radio ? static_cast<TkRadioButton*>(B)->Checked() : static_cast<TkCheckBox*>(B)->Checked();
    };
    // The sibling radio button starts turned on, so that turning on the other one has something to
    // turn off.
    if (c.Radio) static_cast<TkRadioButton*>(sibling)->SetChecked(true);
    f->Show();
    Pump();
    // Focus and hover repaint the box. Both are settled and pumped before counting, with the mouse
    // already at the point that will be clicked.
    box->SetFocus();
    InjectMouseMove(At(box, 5, 10));
    Pump();
    if (c.Radio) {
      auto* r = static_cast<TkRadioButton*>(box);
      r->OnClick = [&](TObject*) { ++clicks; };
      r->OnValueChanged = [&](TObject*) { ++values; };
    } else {
      auto* x = static_cast<TkCheckBox*>(box);
      x->OnClick = [&](TObject*) { ++clicks; };
      x->OnValueChanged = [&](TObject*) { ++values; };
    }
    const TWndMethod standard = box->WindowProc;
    // Wraps the window procedure to count BM_SETCHECK and then passes each message on, so the
    // control behaves as before. The original is captured by value, as WindowProc itself is being
    // replaced.
    box->WindowProc = [&windowSets, standard](TMessage& M) {
      if (M.Msg == BM_SETCHECK) ++windowSets;
      standard(M);
    };
    // The last step before the action: whatever was painted while setting up is forgotten here.
    resetPaints();
    switch (c.Way) {
      case TWay::Mouse:
        InjectMouseButton(At(box, 5, 10), TInputButton::Left, true);
        InjectMouseButton(At(box, 5, 10), TInputButton::Left, false);
        break;
      case TWay::Space:
        InjectKey(VK_SPACE, true);
        InjectKey(VK_SPACE, false);
        break;
      case TWay::Program:
        if (c.Radio) static_cast<TkRadioButton*>(box)->SetChecked(true);
        else static_cast<TkCheckBox*>(box)->SetChecked(true);
        break;
    }
    // The paints happen while the queue is worked off, so the counters may be read only after
    // this.
    Pump();
    EXPECT_TRUE(checked(box)) << c.Name;
    EXPECT_EQ(paints(box), c.Paints) << c.Name;
    EXPECT_EQ(clicks, c.Clicks) << c.Name;
    EXPECT_EQ(values, c.Values) << c.Name;
    EXPECT_EQ(windowSets, 0) << c.Name;
    EXPECT_FALSE(checked(sibling)) << c.Name;
    EXPECT_EQ(paints(sibling), c.SiblingPaints) << c.Name;
    // The counting wrapper refers to a local of this round, so the original procedure is put back
    // before the form is destroyed.
    box->WindowProc = standard;
    delete f;
    Forms.pop_back();
  }
}

}  // namespace
