// The skinned group box: its caption band geometry, its client area, its painting over the
// parent, its redraw rules and its layout properties.
#include "boxes_fixture.h"
#include "classlib/streaming.h"
#include "skin/controls/group_box.h"
#include "skin/controls/control_frame.h"

using namespace skin;

namespace {

// Lets a test ask for the client area directly. Adjusted starts from the whole box at origin 0, 0,
// and AdjustClientRect changes that rectangle in place, so the result is in the box's own
// coordinates.
class TOpenGroupBox : public TkGroupBox {
 public:
  using TkGroupBox::TkGroupBox;
  TRect Adjusted() {
    TRect r(0, 0, Width(), Height());
    AdjustClientRect(r);
    return r;
  }
};



}  // namespace

TEST_F(BoxesTest, GroupBoxCaptionBandFollowsLayoutWidthAndMargins) {
  TForm* f = NewForm();
  auto* g = new TkGroupBox(f);
  g->SetParent(f);
  g->SetBounds(10, 10, 200, 100);
  g->SetCaption("Параметры");
  // The text is measured in the box's own font, so the expected edges follow whatever font the
  // machine supplies instead of fixed pixel numbers.
  const int T = FontTextSize(TextFontOf(g->Font()), "Параметры").cx;
  const int Long = FontTextSize(TextFontOf(g->Font()), std::string(60, 'W')).cx;
  ASSERT_GT(T, 10);
  struct Case {
    TkGroupCaptionLayout Layout;
    int CaptionWidth;
    std::string Text;
    // With CaptionWidth 0 the band is the text plus 8, which is twice the sum of the default side
    // margins, 2 * (2 + 2). A fixed width of 50 gives a band of 52. Centred, that one starts at
    // (200 - 50 - 6) / 2 = 72 and ends at 124; on the right it runs from 142 to 194. Centring uses
    // integer division, so an odd remainder rounds the left edge down.
    int Left, Right;
  } cases[] = {
      {TkGroupCaptionLayout::clTopLeft, 0, "Параметры", 6, 6 + T + 8},
      {TkGroupCaptionLayout::clTopRight, 0, "Параметры", 200 - T - 14, 200 - 6},
      {TkGroupCaptionLayout::clTopCenter, 0, "Параметры", (200 - T - 10) / 2, (200 - T - 10) / 2 + T + 8},
      // a band wider than the box starts at 0 and is cut at the right edge
      {TkGroupCaptionLayout::clTopCenter, 0, std::string(60, 'W'), 0, 200},
      {TkGroupCaptionLayout::clTopLeft, 50, "Параметры", 2 + 6, 8 + 50 + 2},
      {TkGroupCaptionLayout::clTopRight, 50, "Параметры", 200 - 50 - 6 - 2, 200 - 50 - 6 - 2 + 52},
      {TkGroupCaptionLayout::clTopCenter, 50, "Параметры", (200 - 50 - 6) / 2, (200 - 50 - 6) / 2 + 52},
  };
  // Guards the cut-off case: if sixty letters fitted into the 200 pixel box, the band would never
  // reach the limits that case is about.
  ASSERT_GT(Long, 200);
  for (const Case& c : cases) {
    // One box serves every case, so caption, layout and width are all set each time; otherwise a
    // value from the previous case would leak into the next.
    g->SetCaption(c.Text);
    g->SetCaptionLayout(c.Layout);
    g->SetCaptionWidth(c.CaptionWidth);
    const TRect r = g->CaptionBox();
    EXPECT_EQ(r.Left, c.Left) << int(c.Layout) << " " << c.CaptionWidth << " " << c.Text;
    EXPECT_EQ(r.Right, c.Right) << int(c.Layout) << " " << c.CaptionWidth << " " << c.Text;
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Bottom, g->CaptionBandHeight());
  }
  // margins widen an automatic band on both sides by twice their sum
  g->SetCaption("Параметры");
  // The last case left a fixed width of 50. Zero returns to the automatic width, the one that
  // grows with the margins here.
  g->SetCaptionWidth(0);
  g->SetCaptionLayout(TkGroupCaptionLayout::clTopLeft);
  g->CaptionMargin()->SetLeft(5);
  // The top margin is not part of CaptionBandHeight, so a margin of 3 puts the bottom of the
  // caption box 3 pixels below that height.
  g->CaptionMargin()->SetTop(3);
  const TRect r = g->CaptionBox();
  EXPECT_EQ(r.Right - r.Left, T + 2 * (5 + 2));
  EXPECT_EQ(r.Bottom, g->CaptionBandHeight() + 3);
}

TEST_F(BoxesTest, GroupBoxClientAreaMovesByTheYOffsetWithAndWithoutSkin) {
  TForm* f = NewForm();
  auto* g = new TOpenGroupBox(f);
  g->SetParent(f);
  g->SetBounds(10, 10, 200, 100);
  // Taken before any offset is set and before the skin is loaded. The later checks compare with
  // this one rectangle, so they also require the skinned box to have the same top as the plain
  // one.
  const TRect plain = g->Adjusted();
  g->SetCaptionYOffset(7);
  EXPECT_EQ(g->Adjusted().Top, plain.Top + 7);
  LoadProgramSkin();
  EXPECT_EQ(g->Adjusted().Top, plain.Top + 7);
  // The offset replaces the earlier 7 instead of adding to it, and a negative value moves the
  // client area up: the top ends at plain - 3, not plain + 4.
  g->SetCaptionYOffset(-3);
  EXPECT_EQ(g->Adjusted().Top, plain.Top - 3);
}

TEST_F(BoxesTest, GroupBoxPaintsFrameBelowHalfTheBandOverTheParent) {
  LoadProgramSkin();
  TForm* f = NewForm();
  // TColor keeps red in the low byte, whereas the pixels read below are 0xRRGGBB; hence 0x0000FF
  // here and 0xFF0000 for the same red.
  f->SetColor(TColor(0x0000FF));  // red: the parent shows through wherever the box is not painted
  auto* g = new TkGroupBox(f);
  g->SetParent(f);
  g->SetBounds(20, 20, 200, 100);
  g->SetCaption("Группа");
  f->Show();
  Pump();
  const uint32_t red = 0xFF0000;
  // Kept from the first caption on purpose: after the caption is emptied, the loop further down
  // still scans the place where the text used to be.
  const TRect band = g->CaptionBox();
  const int F = band.Height() / 2;
  // Takes coordinates relative to the box. The 20s repeat the position given to SetBounds and must
  // change together with it.
  auto px = [&](int X, int Y) {
    const POINT p = ImagePoint(f, 20 + X, 20 + Y);
    return Pixel(f, p.x, p.y);
  };
  // Column 190 is near the right end of the box, clear of the short caption at the left, so only
  // the parent or the frame can show there.
  EXPECT_EQ(px(190, F - 1), red) << "above the frame the parent shows";
  EXPECT_NE(px(190, F + 1), red) << "the frame's top edge";
  EXPECT_EQ(px(100, 60), SectionColor("GROUPBOX"));
  // the band holds the caption's text
  bool text = false;
  for (int x = band.Left; x < band.Right && !text; ++x)
    for (int y = band.Top; y < band.Bottom; ++y) text = text || px(x, y) != red;
  EXPECT_TRUE(text);
  Shot(f, "group_box");

  // an empty caption leaves the band to the parent; the frame still starts at half its height
  g->SetCaption("");
  Pump();
  for (int x = band.Left; x < band.Right; ++x) ASSERT_EQ(px(x, 1), red) << x;
  EXPECT_NE(px(190, F + 1), red);

  // a negative offset starts the frame at the top edge
  g->SetCaption("Группа");
  g->SetCaptionYOffset(-4);
  Pump();
  EXPECT_NE(px(190, 1), red);
}

TEST_F(BoxesTest, GroupBoxRedrawsForLayoutOnlyWithACaption) {
  LoadProgramSkin();
  TForm* f = NewForm();
  auto* g = new TkGroupBox(f);
  g->SetParent(f);
  g->SetBounds(20, 20, 200, 100);
  f->Show();
  Pump();
  // Showing the form and pumping messages must leave the flag clear, or the checks that follow
  // could not tell which setter raised it.
  ASSERT_FALSE(g->SkinData()->BackgroundDirty);
  g->SetCaptionLayout(TkGroupCaptionLayout::clTopRight);
  EXPECT_FALSE(g->SkinData()->BackgroundDirty);
  g->SetCaption("Подпись");
  // Lets the repaint for the new caption finish first, so that a raised flag after the next line
  // belongs to the layout change.
  Pump();
  g->SetCaptionLayout(TkGroupCaptionLayout::clTopCenter);
  EXPECT_TRUE(g->SkinData()->BackgroundDirty);
  Pump();
  // a margin write redraws even when the value stays
  g->CaptionMargin()->SetLeft(2);
  EXPECT_TRUE(g->SkinData()->BackgroundDirty);
}

TEST_F(BoxesTest, GroupBoxReadsAndWritesItsPropertiesInLayouts) {
  // The layout text below names TkGroupBox, so the class is registered before the text is read.
  RegisterGroupBoxControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  GroupBox1 : TkGroupBox {\n"
                    "    Left = 8  Top = 8  Width = 160  Height = 90  Caption = \"Связь\"\n"
                    "    CaptionLayout = clTopRight\n"
                    "    CaptionMargin.Left = 4\n"
                    "    CaptionMargin.Bottom = 1\n"
                    "    CaptionYOffset = 3\n"
                    "    SkinData.SkinSection = \"panel\"\n"
                    "    CaptionSkin = \"BARTITLE\"\n"
                    "    CaptionWidth = 70\n"
                    "  }\n"
                    "}\n",
                    TLayoutBindings());
  auto* g = dynamic_cast<TkGroupBox*>(f->FindComponent("GroupBox1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CaptionLayout(), TkGroupCaptionLayout::clTopRight);
  EXPECT_EQ(g->CaptionMargin()->Left(), 4);
  // The text does not mention the right margin, so it keeps its default of 2; the same default is
  // why it must be missing from the written text at the end.
  EXPECT_EQ(g->CaptionMargin()->Right(), 2);
  EXPECT_EQ(g->CaptionMargin()->Bottom(), 1);
  EXPECT_EQ(g->CaptionYOffset(), 3);
  // The section name was given in lower case and is held in upper case, which is also how it is
  // written out again.
  EXPECT_EQ(g->SkinData()->SkinSection(), "PANEL");
  EXPECT_EQ(g->CaptionSkin(), "BARTITLE");
  EXPECT_EQ(g->CaptionWidth(), 70);
  const std::string text = WriteComponentText(f);
  const char* order[] = {"CaptionLayout = clTopRight", "CaptionMargin.Left = 4", "CaptionMargin.Bottom = 1",
                         "CaptionYOffset = 3", "SkinData.SkinSection = \"PANEL\"", "CaptionSkin = \"BARTITLE\"",
                         "CaptionWidth = 70"};
  size_t at = 0;
  for (const char* s : order) {
    // Each search starts where the previous string was found, so the properties must appear in
    // this order and not merely be present.
    const size_t p = text.find(s, at);
    ASSERT_NE(p, std::string::npos) << s << "\n" << text;
    at = p;
  }
  EXPECT_EQ(text.find("CaptionMargin.Right"), std::string::npos) << "defaults are not written";
}
