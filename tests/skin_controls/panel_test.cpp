// The skinned panel family: section by outer bevel, painting with and without a skin section,
// the colour grid with its hit test and selection, the drag bar, and their layout properties.
#include "skin/controls/panel.h"
#include "boxes_fixture.h"
#include "classlib/streaming.h"
#include "skin/controls/label.h"

using namespace skin;

// Builds skinned panels, a colour grid and a drag bar on a form, then checks them through their
// properties, the events they raise and pixels read back from the window. Tests that need a skin
// call LoadProgramSkin before the form is made. Tests that read pixels first call Show and then
// Pump, so that painting has been done when PixelOf looks. Colours given to the controls have blue
// in the high byte, while PixelOf answers with red in the high byte, so the same swatch is
// 0xFF0000 in one and 0x0000FF in the other.
TEST_F(BoxesTest, PanelSectionFollowsTheOuterBevelUnlessChosenOtherwise) {
  TForm* f = NewForm();
  auto* p = new TkPanel(f);
  p->SetParent(f);
  ASSERT_EQ(p->SkinData()->SkinSection(), "PANEL");
  struct Step {
    TBevelCut Bevel;
    const char* Section;
  } steps[] = {{TBevelCut::bvNone, "CHECKBOX"},  {TBevelCut::bvLowered, "PANEL_LOW"}, {TBevelCut::bvRaised, "PANEL"},
               {TBevelCut::bvLowered, "PANEL_LOW"}, {TBevelCut::bvNone, "CHECKBOX"},  {TBevelCut::bvRaised, "PANEL"},
               {TBevelCut::bvSpace, "PANEL"},    {TBevelCut::bvNone, "PANEL"}};
  // All steps act on one panel, so their order is part of the test: bvNone gives CHECKBOX after a
  // raised or lowered bevel, but leaves PANEL when it follows bvSpace.
  for (const Step& s : steps) {
    p->SetBevelOuter(s.Bevel);
    EXPECT_EQ(p->SkinData()->SkinSection(), s.Section) << int(s.Bevel);
  }
  // a section of the panel's own choosing stays whatever the bevel does
  p->SkinData()->SetSkinSection("GROUPBOX");
  p->SetBevelOuter(TBevelCut::bvLowered);
  p->SetBevelOuter(TBevelCut::bvRaised);
  EXPECT_EQ(p->SkinData()->SkinSection(), "GROUPBOX");
}

TEST_F(BoxesTest, PanelWithASectionTheSkinLacksPaintsLikeThePlainPanel) {
  LoadProgramSkin();
  TForm* f = NewForm();
  auto* swatch = new TkPanel(f);
  swatch->SetParent(f);
  swatch->SetBounds(10, 10, 60, 40);
  swatch->SkinData()->SetSkinSection("UNKNOWN");
  // Pure green is the same number in either byte order, so it can be compared with PixelOf as it
  // stands.
  swatch->SetColor(TColor(0x00FF00));
  int painted = 0;
  swatch->OnPaint = [&](TObject* S, TCanvas* C) {
    EXPECT_EQ(S, swatch);
    EXPECT_NE(C, nullptr);
    ++painted;
  };
  auto* skinned = new TkPanel(f);
  skinned->SetParent(f);
  skinned->SetBounds(100, 10, 120, 40);
  // The same green as the swatch, so the two panels differ in section, and a green pixel here
  // would mean the section was ignored.
  skinned->SetColor(TColor(0x00FF00));
  skinned->SetCaption("Текст");
  f->Show();
  Pump();
  EXPECT_EQ(PixelOf(swatch, 30, 20), 0x00FF00u) << "its own colour";
  // Only a lower bound, because the window may be painted more than once.
  EXPECT_GE(painted, 1);
  EXPECT_EQ(PixelOf(skinned, 5, 5), SectionColor("PANEL")) << "the section's colour, not its own";
  bool text = false;
  // Walks the middle row across the centre of the panel and stops at the first pixel that differs
  // from the background, whichever letter it belongs to.
  for (int x = 30; x < 90 && !text; ++x) text = PixelOf(skinned, x, 20) != SectionColor("PANEL");
  EXPECT_TRUE(text) << "the caption";
  Shot(f, "panels");
}

TEST_F(BoxesTest, ColorsPanelBuildsItsGrid) {
  TForm* f = NewForm();
  auto* c = new TkColorsPanel(f);
  c->SetParent(f);
  c->SetColCount(8);
  c->SetRowCount(2);
  ASSERT_EQ(c->Items().size(), 16u);
  ASSERT_EQ(c->Colors()->Count(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(c->Items()[size_t(i)].Color, 0xFFFFFF);
    EXPECT_EQ(c->Colors()->Strings(i), "FFFFFF");
  }
  // With a margin of 6 and a swatch of 21, the first runs from 6 to 27 and the next starts at 27 +
  // 6 = 33. Item 8 opens the second row because there are eight columns.
  EXPECT_EQ(c->Items()[0].Rect, TRect(6, 6, 27, 27));
  EXPECT_EQ(c->Items()[1].Rect, TRect(33, 6, 54, 27));
  EXPECT_EQ(c->Items()[8].Rect, TRect(6, 33, 27, 54));
  // colours are red-green-blue text; a trailing H goes, anything else not hexadecimal gives black
  TStringList l;
  // The first entry also checks lower case and text after a space, and the last one that reading
  // stops at a line break.
  for (const char* s : {"ff0000 comment", "00FF00", "0000ffH", "zz", "112233\r\nrest"}) l.Add(s);
  c->SetColors(&l);
  EXPECT_EQ(c->Items()[0].Color, 0x0000FF);
  EXPECT_EQ(c->Items()[1].Color, 0x00FF00);
  EXPECT_EQ(c->Items()[2].Color, 0xFF0000);
  EXPECT_EQ(c->Items()[3].Color, 0);
  EXPECT_EQ(c->Items()[4].Color, 0x332211);
  // Five lines were assigned to a grid of 16, and the list still has one line for each swatch.
  EXPECT_EQ(c->Colors()->Count(), 16);
  EXPECT_EQ(c->SelectedColor(), 0xFFFFFF) << "nothing selected";
  // without a skin the class library's panel shows the swatches and the selection mark
  c->SetBounds(10, 10, 240, 70);
  c->SetItemIndex(1);
  f->Show();
  Pump();
  // Item 1 covers x 33 to 54 and starts at y 6. So y 10 is inside the swatch, y 5 is the white
  // frame just above it and y 4 the black frame outside that.
  EXPECT_EQ(PixelOf(c, 40, 10), 0x00FF00u);
  EXPECT_EQ(PixelOf(c, 40, 5), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(c, 40, 4), 0x000000u);
  c->SetItemIndex(-1);
  // The gap to the right of a swatch or below it counts as that swatch: x 30 lies between 27 and
  // 33 and gives item 0, and y 30 does the same. The negative x must give -1; a division that
  // rounds toward zero could take it for column 0.
  struct Hit {
    int X, Y, Item;
  } hits[] = {{10, 10, 0}, {30, 10, 0}, {35, 10, 1}, {10, 30, 0}, {10, 35, 8}, {200, 200, -1}, {-20, 10, -1}};
  for (const Hit& h : hits) EXPECT_EQ(c->ItemAtPos(TPoint(h.X, h.Y)), h.Item) << h.X << "," << h.Y;
}

TEST_F(BoxesTest, ColorsPanelSelectsByClickAndTellsOnce) {
  LoadProgramSkin();
  TForm* f = NewForm();
  auto* c = new TkColorsPanel(f);
  c->SetParent(f);
  c->SetBounds(20, 20, 240, 70);
  c->SetColCount(8);
  TStringList l;
  l.Add("FF0000");
  l.Add("0000FF");
  c->SetColors(&l);
  int changes = 0;
  c->OnChange = [&](TObject*) { ++changes; };
  f->Show();
  Pump();
  // x 35 is past the left edge of the second swatch at 33, so the click lands on item 1.
  Click(At(c, 35, 10));
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(c->SelectedColor(), 0xFF0000);
  c->SetItemIndex(1);
  EXPECT_EQ(changes, 1) << "the same item again says nothing";
  // the swatch, then a white and a black frame round it
  const TRect r = c->Items()[1].Rect;
  EXPECT_EQ(PixelOf(c, r.Left + 5, r.Top + 5), 0x0000FFu);
  EXPECT_EQ(PixelOf(c, r.Left + 5, r.Top - 1), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(c, r.Left + 5, r.Top - 2), 0x000000u);
  Shot(f, "colors_panel");
  // an index that names no swatch selects nothing
  c->SetItemIndex(40);
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(changes, 2);
}

namespace {
// Logs each WM_SYSCOMMAND and returns without handing it to TPanel, so no real move starts and the
// test is not held up in a move loop. Other messages take their usual way.
class TMoveRecorder : public TPanel {
 public:
  using TPanel::TPanel;
  std::vector<WPARAM> SysCommands;

 protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_SYSCOMMAND) {
      SysCommands.push_back(M.WParam);
      // the move loop eats the button release
      ReleaseCapture();
      return;
    }
    TPanel::WndProc(M);
  }
};
}  // namespace

TEST_F(BoxesTest, DragBarMovesItsControlAndStillTellsOfTheClick) {
  TForm* f = NewForm();
  auto* target = new TMoveRecorder(f);
  target->SetParent(f);
  target->SetBounds(0, 100, 50, 50);
  auto* bar = new TkDragBar(f);
  bar->SetParent(f);
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(bar->SkinData()->SkinSection(), "DRAGBAR");
  EXPECT_EQ(bar->Height(), 20);
  int clicks = 0, ups = 0;
  bar->OnClick = [&](TObject*) { ++clicks; };
  bar->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  f->Show();
  Pump();
  // without a dragged control it is a panel
  Click(At(bar, 30, 10));
  Pump();
  EXPECT_TRUE(target->SysCommands.empty());
  // The plain click above may have been counted, so both counters start again before the drag.
  clicks = ups = 0;
  bar->SetDraggedControl(target);
  InjectMouseMove(At(bar, 30, 10));
  // Only the press is injected. The click and the mouse-up expected below therefore have to come
  // from the bar itself, as no release ever arrives.
  InjectMouseButton(At(bar, 30, 10), TInputButton::Left, true);
  Pump();
  ASSERT_EQ(target->SysCommands.size(), 1u);
  EXPECT_EQ(target->SysCommands[0], WPARAM(0xF012));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ups, 1);
  delete target;
  EXPECT_EQ(bar->DraggedControl(), nullptr) << "a freed control is forgotten";
}

TEST_F(BoxesTest, PanelsReadAndWriteTheirPropertiesInLayouts) {
  RegisterPanelControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Panel1 : TkPanel { Left = 0  Top = 0  Width = 50  Height = 20  SkinData.SkinSection = \"UNKNOWN\" "
                    "SkinData.CustomColor = True }\n"
                    "  Colors1 : TkColorsPanel {\n"
                    "    Left = 0  Top = 40  ColCount = 3  RowCount = 1  ItemIndex = 2  ItemMargin = 4\n"
                    "    Colors.Strings = ( \"FF0000\" \"00FF00 green\" \"0000FF\" )\n"
                    "  }\n"
                    "  Bar1 : TkDragBar { DraggedControl = Panel1 }\n"
                    "}\n",
                    TLayoutBindings());
  auto* p = dynamic_cast<TkPanel*>(f->FindComponent("Panel1"));
  auto* c = dynamic_cast<TkColorsPanel*>(f->FindComponent("Colors1"));
  auto* b = dynamic_cast<TkDragBar*>(f->FindComponent("Bar1"));
  ASSERT_TRUE(p && c && b);
  EXPECT_EQ(p->SkinData()->SkinSection(), "UNKNOWN");
  EXPECT_TRUE(p->SkinData()->CustomColor);
  ASSERT_EQ(c->Items().size(), 3u);
  EXPECT_EQ(c->Colors()->Count(), 3);
  // ItemIndex stands before Colors in the text, yet the third swatch must end up selected and
  // carry its own colour.
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_TRUE(c->Items()[2].Selected);
  EXPECT_EQ(c->SelectedColor(), 0xFF0000);
  // Here the margin is 4: 4 + 21 + 4 = 29 on the left and 29 + 21 = 50 on the right.
  EXPECT_EQ(c->Items()[1].Rect, TRect(29, 4, 50, 25));
  EXPECT_EQ(b->DraggedControl(), p);
  EXPECT_EQ(b->Align(), alTop);
  const std::string text = WriteComponentText(f);
  // the drag bar's own defaults stay out of the layout
  const std::string bar = text.substr(text.find("Bar1 : TkDragBar"));
  for (const char* s : {"\n    Align =", "\n    Color =", "\n    Alignment ="}) EXPECT_EQ(bar.find(s), std::string::npos) << s << "\n" << bar;
  size_t at = 0;
  for (const char* s : {"Colors1 : TkColorsPanel", "\"00FF00 green\"", "ItemIndex = 2", "ItemMargin = 4", "ColCount = 3",
                        "RowCount = 1", "Bar1 : TkDragBar", "DraggedControl = Panel1"}) {
    // Each search starts where the last one matched, so the order of the properties is checked as
    // well as their presence.
    const size_t pos = text.find(s, at);
    ASSERT_NE(pos, std::string::npos) << s << "\n" << text;
    at = pos;
  }
}

// A panel that grows under a label shown in its new part paints the label's text: the repaint
// for the new size comes once the window has that size (a row added to the chart's marker list).
TEST_F(BoxesTest, PanelGrownUnderANewlyShownLabelPaintsItsText) {
  LoadProgramSkin();
  TForm* f = NewForm();
  auto* p = new TkPanel(f);
  p->SetParent(f);
  p->SetBounds(10, 10, 200, 20);
  // With no caption of its own, the panel adds no ink to the pixels counted below.
  p->SetCaption("");
  p->SetColor(clInfoBk);
  auto* l = new TkLabel(p);
  l->SetParent(p);
  l->SetLeft(24);
  // The panel is 20 high, so a label at 20 lies wholly outside it until the height becomes 35.
  l->SetTop(20);
  l->SetCaption("Определен старт");
  l->SetVisible(false);
  f->Show();
  Pump();
  // The label is shown while still out of view and the panel grows afterwards, with no Pump
  // between. Swapping the two calls would test another case.
  l->SetVisible(true);
  p->SetHeight(35);
  Pump();
  // Background taken from the new strip, left of the label, which starts at x 24.
  const uint32_t back = PixelOf(p, 2, 30);
  int inked = 0;
  for (int y = 0; y < l->Height(); ++y)
    for (int x = 0; x < l->Width(); ++x) inked += PixelOf(p, l->Left() + x, l->Top() + y) != back;
  EXPECT_GT(inked, 20);
}
