// The skinned controls laid out right to left: for each reading order, locale and alignment, where
// a control's parts land in its window image. A part is found as the columns that change when
// only that part changes (a caption against none, a checked box against an unchecked one).
#include <algorithm>
#include <functional>

#include "classlib/sysutils.h"
#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/combo_box_ex.h"
#include "skin/controls/edit.h"
#include "skin/controls/group_box.h"
#include "skin/controls/label.h"
#include "skin/controls/list_views.h"
#include "skin/controls/radio_button.h"
#include "skin/controls/speed_button.h"
#include "skin/controls/status_bar.h"
#include "skin/core/bound_label.h"
#include "tests/skin_controls/control_fixture.h"

using namespace skin;

namespace {

constexpr TBiDiMode kLtr = TBiDiMode::bdLeftToRight, kRtl = TBiDiMode::bdRightToLeft,
                    kNoAlign = TBiDiMode::bdRightToLeftNoAlign, kReadingOnly = TBiDiMode::bdRightToLeftReadingOnly;

// The columns [First, Last] that differ; Last < First when nothing does.
struct TColumns {
  int First = 0, Last = -1;
  bool Empty() const { return Last < First; }
  int Middle() const { return (First + Last) / 2; }
};

class ReadingOrderTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    SkinControlTest::SetUp();
    WasMiddleEast = SysLocale.MiddleEast;
  }
  void TearDown() override {
    SysLocale.MiddleEast = WasMiddleEast;
    SkinControlTest::TearDown();
  }
  // Where C's picture changes between Before and After (each run, then the window repainted).
  TColumns Changed(TControl* C, const std::function<void()>& Before, const std::function<void()>& After) {
    Before();
    C->Invalidate();
    Pump();
    const std::vector<uint32_t> a = AreaImage(C);
    After();
    C->Invalidate();
    Pump();
    const std::vector<uint32_t> b = AreaImage(C);
    TColumns r{C->Width(), -1};
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) {
        r.First = std::min(r.First, int(i % size_t(C->Width())));
        r.Last = std::max(r.Last, int(i % size_t(C->Width())));
      }
    return r;
  }
  // Puts the locale and the form's reading order (its controls follow it). The windows take
  // their styles when the mode changes, so the mode is left to right while the locale changes.
  static void Read(TForm* F, bool MiddleEast, TBiDiMode Mode) {
    F->SetBiDiMode(kLtr);
    SysLocale.MiddleEast = MiddleEast;
    F->SetBiDiMode(Mode);
  }
  bool WasMiddleEast = false;
};

#define CASE_TRACE(c)                                                                                                 \
  SCOPED_TRACE(testing::Message() << "middle east " << (c).MiddleEast << ", mode " << int((c).Mode) << ", alignment " \
                                  << int((c).Alignment))

TEST_F(ReadingOrderTest, CheckBoxesMirrorBoxAndCaption) {
  ApplySkin();
  TForm* f = NewForm();
  auto* c = Add<TkCheckBox>(f, 10, 10, 160, 22);
  c->SetAutoSize(false);
  f->Show();
  Pump();
  enum Side { Left, Right };
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    TAlignment Alignment;
    Side Box, Caption;
  } cases[] = {
      {false, kLtr, TAlignment::taRightJustify, Left, Left},
      {false, kRtl, TAlignment::taRightJustify, Left, Left},
      {true, kLtr, TAlignment::taLeftJustify, Right, Left},
      {true, kRtl, TAlignment::taRightJustify, Right, Right},
      {true, kRtl, TAlignment::taLeftJustify, Left, Right},
      // read right to left without mirroring: the box stays, the caption goes to the right
      {true, kReadingOnly, TAlignment::taRightJustify, Left, Right},
  };
  for (const Case& k : cases) {
    CASE_TRACE(k);
    Read(f, k.MiddleEast, k.Mode);
    c->SetAlignment(k.Alignment);
    const TColumns box = Changed(c, [&] { c->SetChecked(false); }, [&] { c->SetChecked(true); });
    const TColumns text = Changed(c, [&] { c->SetCaption(""); }, [&] { c->SetCaption("Флаг"); });
    ASSERT_FALSE(box.Empty());
    ASSERT_FALSE(text.Empty());
    EXPECT_EQ(box.Middle() < c->Width() / 2, k.Box == Left) << box.First << ".." << box.Last;
    EXPECT_EQ(text.Middle() < c->Width() / 2, k.Caption == Left) << text.First << ".." << text.Last;
    EXPECT_TRUE(box.Last < text.First || text.Last < box.First) << "the caption keeps off the box";
  }
}

TEST_F(ReadingOrderTest, EditsComboBoxesAndLabelsPutTheirTextAtTheMirroredSide) {
  ApplySkin();
  TForm* f = NewForm(400, 300);
  auto* e = Add<TkEdit>(f, 10, 10, 160, 22);
  auto* combo = Add<TkComboBox>(f, 10, 50, 160, 24);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->Items()->Add("Тарво");
  auto* l = Add<TkLabel>(f, 10, 90, 160, 18);
  l->SetAutoSize(false);
  auto* ex = Add<TkCustomComboBoxEx>(f, 10, 130, 160, 24);
  ex->SetStyle(TComboBoxExStyle::csExDropDownList);
  ex->ItemsEx()->AddItem("Селка");
  f->Show();
  Pump();
  enum Side { Left, Right };
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    TAlignment Alignment;  // of the label
    Side Text;             // the edit's, the combo boxes' and the label's
    Side Label;
  } cases[] = {
      {false, kLtr, TAlignment::taLeftJustify, Left, Left},
      {false, kRtl, TAlignment::taLeftJustify, Left, Left},
      {true, kRtl, TAlignment::taLeftJustify, Right, Right},
      {true, kRtl, TAlignment::taRightJustify, Right, Left},
      {true, kNoAlign, TAlignment::taLeftJustify, Left, Left},
  };
  std::vector<uint32_t> rightToLeftCombo;
  for (const Case& k : cases) {
    CASE_TRACE(k);
    Read(f, k.MiddleEast, k.Mode);
    l->SetAlignment(k.Alignment);
    const TColumns edit = Changed(e, [&] { e->SetText(""); }, [&] { e->SetText("Текст"); });
    const TColumns item = Changed(combo, [&] { combo->SetItemIndex(-1); }, [&] { combo->SetItemIndex(0); });
    const TColumns label = Changed(l, [&] { l->SetCaption(""); }, [&] { l->SetCaption("Метка"); });
    ASSERT_FALSE(edit.Empty());
    ASSERT_FALSE(item.Empty());
    ASSERT_FALSE(label.Empty());
    EXPECT_EQ(edit.Middle() < e->Width() / 2, k.Text == Left) << edit.First << ".." << edit.Last;
    EXPECT_EQ(label.Middle() < l->Width() / 2, k.Label == Left) << label.First << ".." << label.Last;
    // the combo box's button and item change sides together
    const TRect b = combo->ButtonRect();
    EXPECT_EQ(b.Left < combo->Width() / 2, k.Text == Right) << b.Left;
    EXPECT_TRUE(item.Last < b.Left || item.First >= b.Right) << "the item keeps off the button";
    EXPECT_EQ(item.Middle() < combo->Width() / 2, k.Text == Left) << item.First << ".." << item.Last;
    // and so does the extended combo box's button; its item starts right of the button then
    const TColumns exItem = Changed(
        ex, [&] { ex->SetItemIndex(-1); }, [&] { ex->SetItemIndex(0); });
    const TRect exButton = ex->ButtonRect();
    ASSERT_FALSE(exItem.Empty());
    EXPECT_EQ(exButton.Left < ex->Width() / 2, k.Text == Right) << exButton.Left;
    EXPECT_TRUE(exItem.Last < exButton.Left || exItem.First >= exButton.Right) << "the item keeps off the button";
    EXPECT_EQ(exItem.First >= exButton.Right, k.Text == Right) << "the item follows the button at the left";
    if (k.Text == Right) {
      EXPECT_GT(edit.Last, e->Width() - 12) << "right-aligned";
      EXPECT_GT(item.Last, combo->Width() - 12) << "right-aligned";
      if (k.Mode == kRtl) rightToLeftCombo = AreaImage(combo);
    }
  }
  // a new reading order alone repaints the faces
  Read(f, true, kRtl);
  Pump();
  EXPECT_EQ(AreaImage(combo), rightToLeftCombo);
  Shot(f, "controls_right_to_left");
}

TEST_F(ReadingOrderTest, GroupBoxCaptionsAndStatusPanelsMoveRightWhenReadRightToLeft) {
  ApplySkin();
  TForm* f = NewForm(400, 300);
  auto* g = Add<TkGroupBox>(f, 10, 10, 200, 80);
  // two bars, one with a text: a bar's text shows as the columns where they differ
  TkStatusBar* bars[2];
  TStatusPanel* panels[2];
  for (int i = 0; i < 2; ++i) {
    bars[i] = Add<TkStatusBar>(f, 0, 150 + 30 * i, 300, 22);
    bars[i]->SetAlign(alNone);
    bars[i]->SetBounds(0, 150 + 30 * i, 300, 22);
    bars[i]->SetSizeGrip(false);
    panels[i] = bars[i]->AddPanel();
    panels[i]->SetWidth(300);
  }
  panels[1]->SetText("Готово");
  TkStatusBar* s = bars[0];
  f->Show();
  Pump();
  enum Side { Left, Right };
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    TAlignment Alignment;  // of the panel
    Side Caption, Panel;
  } cases[] = {
      {false, kRtl, TAlignment::taLeftJustify, Left, Left},
      {true, kLtr, TAlignment::taLeftJustify, Left, Left},
      {true, kRtl, TAlignment::taLeftJustify, Right, Right},
      // a panel read right to left stands at the right whatever its alignment
      {true, kRtl, TAlignment::taRightJustify, Right, Right},
      {true, kReadingOnly, TAlignment::taLeftJustify, Left, Right},
  };
  for (const Case& k : cases) {
    CASE_TRACE(k);
    Read(f, k.MiddleEast, k.Mode);
    for (TStatusPanel* p : panels) p->SetAlignment(k.Alignment);
    const TColumns caption = Changed(g, [&] { g->SetCaption(""); }, [&] { g->SetCaption("Группа"); });
    TColumns panel{s->Width(), -1};
    const std::vector<uint32_t> plain = AreaImage(bars[0]), text = AreaImage(bars[1]);
    for (size_t i = 0; i < plain.size(); ++i)
      if (plain[i] != text[i]) {
        panel.First = std::min(panel.First, int(i % size_t(s->Width())));
        panel.Last = std::max(panel.Last, int(i % size_t(s->Width())));
      }
    ASSERT_FALSE(caption.Empty());
    ASSERT_FALSE(panel.Empty());
    EXPECT_EQ(caption.Middle() < g->Width() / 2, k.Caption == Left) << caption.First << ".." << caption.Last;
    EXPECT_EQ(panel.Middle() < s->Width() / 2, k.Panel == Left) << panel.First << ".." << panel.Last;
  }
}

TEST_F(ReadingOrderTest, GlyphButtonsAndRadioGroupsLaidOutRightToLeft) {
  ApplySkin();
  TForm* f = NewForm(400, 300);
  // red, its bottom-left pixel the transparent colour
  TBitmap glyph(16, 16, pf24bit);
  glyph.Canvas()->Brush()->SetColor(TColor(0x0000FF));
  glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
  SetPixel(glyph.Canvas()->Handle(), 0, 15, 0xFF00FF);
  auto* bit = Add<TkBitBtn>(f, 10, 10, 160, 30);
  bit->SetCaption("Пуск");
  bit->SetGlyph(&glyph);
  bit->SetTabStop(false);
  auto* speed = Add<TkSpeedButton>(f, 200, 10, 160, 50);
  speed->SetGlyph(&glyph);
  speed->TextAlignment = TAlignment::taLeftJustify;
  f->Show();
  Pump();
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    bool Mirrored;  // right-to-left alignment: the layout is mirrored
    bool Reading;   // right-to-left reading
  } cases[] = {
      {false, kRtl, false, false},
      {true, kLtr, false, false},
      {true, kRtl, true, true},
      {true, kReadingOnly, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "middle east " << k.MiddleEast << ", mode " << int(k.Mode));
    Read(f, k.MiddleEast, k.Mode);
    // the bit button's glyph and caption change sides
    const TRect g = bit->GlyphRect(), t = bit->CaptionBox();
    EXPECT_EQ(g.Left > t.Left, k.Mirrored) << g.Left << " " << t.Left;
    bit->Invalidate();
    Pump();
    EXPECT_EQ(ControlPixel(bit, (g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2), 0xFF0000u)
        << "the glyph is painted there";
    EXPECT_EQ((g.Left + g.Right) / 2 > bit->Width() / 2, k.Mirrored) << g.Left;

    // the speed button keeps its glyph at the left; its caption's lines are aligned to the other
    // side within the caption's box
    const TRect sg = speed->GlyphRect(), box = speed->CaptionBox();
    const TColumns line = Changed(
        speed, [&] { speed->SetCaption("\nОтмена"); }, [&] { speed->SetCaption("Да\nОтмена"); });
    ASSERT_FALSE(line.Empty());
    EXPECT_LT(sg.Right, box.Left + 1) << "the glyph stays left of the caption";
    EXPECT_EQ(line.Middle() > (box.Left + box.Right) / 2, k.Mirrored)
        << line.First << ".." << line.Last << " in " << box.Left << ".." << box.Right;

    // a radio group made now: its columns stay in place, each button mirrored in its column
    auto* group = Add<TkRadioGroup>(f, 10, 80, 300, 100);
    group->Items()->SetText("Один\nДва\nТри\nЧетыре");
    group->SetColumns(2);
    Pump();
    ASSERT_EQ(group->ButtonCount(), 4);
    for (int i = 0; i < 4; ++i) {
      TkGroupButton* b = group->Buttons(i);
      const int column = i / 2;
      EXPECT_EQ(b->Left(), 8 + column * b->Width()) << "button " << i;
      EXPECT_EQ(b->BiDiMode(), k.Mode);
    }
    TkGroupButton* first = group->Buttons(0);
    const TColumns box0 = Changed(
        first, [&] { group->SetItemIndex(-1); }, [&] { group->SetItemIndex(0); });
    ASSERT_FALSE(box0.Empty());
    EXPECT_EQ(box0.Middle() > first->Width() / 2, k.Mirrored) << box0.First << ".." << box0.Last;
    if (k.Mirrored) Shot(f, "buttons_right_to_left");
    delete group;
    Pump();
  }
}

// A control's bound label reads as the control does, also when the control's order is its own.
TEST_F(ReadingOrderTest, BoundLabelsTakeTheirControlsReadingOrder) {
  ApplySkin();
  TForm* f = NewForm(400, 300);
  auto* e = Add<TkEdit>(f, 120, 10, 160, 22);
  auto* list = Add<TkListView>(f, 120, 50, 160, 60);
  auto* tree = Add<TkTreeView>(f, 120, 130, 160, 60);
  std::pair<TWinControl*, TkBoundLabel*> bound[] = {
      {e, e->BoundLabel()}, {list, list->BoundLabel()}, {tree, tree->BoundLabel()}};
  for (auto& b : bound) {
    ASSERT_NE(b.second, nullptr);
    b.second->SetCaption("Метка");
    b.second->SetActive(true);
  }
  f->Show();
  Pump();
  SysLocale.MiddleEast = true;
  const TBiDiMode modes[] = {kRtl, kReadingOnly, kNoAlign, kLtr};
  for (TBiDiMode mode : modes)
    for (auto& b : bound) {
      SCOPED_TRACE(testing::Message() << b.first->ClassName() << ", mode " << int(mode));
      b.first->SetBiDiMode(mode);
      ASSERT_NE(b.second->LabelControl(), nullptr);
      EXPECT_EQ(b.second->LabelControl()->BiDiMode(), mode);
      EXPECT_EQ(f->BiDiMode(), kLtr) << "the label's parent reads left to right";
    }
  // given back to its parent's order, the control's label follows too
  f->SetBiDiMode(kRtl);
  for (auto& b : bound) {
    b.first->SetParentBiDiMode(true);
    EXPECT_EQ(b.second->LabelControl()->BiDiMode(), kRtl) << b.first->ClassName();
  }
}

}  // namespace
