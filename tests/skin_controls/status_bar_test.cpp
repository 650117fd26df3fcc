// The skinned status bar: panel geometry, the composed face with panel mask, texts and grip,
// owner-drawn panels, when the face is recomposed, and its layout properties.
#include "boxes_fixture.h"
#include "classlib/streaming.h"
#include "skin/controls/status_bar.h"

using namespace skin;

namespace {
// A new bar aligns itself to the bottom of its parent, so the alignment is switched off before the
// bounds are set; otherwise the bar would not keep the place the test gives it. The form is passed
// as the owner, and no test deletes the bar itself.
TkStatusBar* NewStatusBar(TForm* F, int X, int Y, int W, int H) {
  auto* b = new TkStatusBar(F);
  b->SetParent(F);
  b->SetAlign(alNone);
  b->SetBounds(X, Y, W, H);
  return b;
}
}  // namespace

TEST_F(BoxesTest, StatusBarPanelsEndAtTheGripSpace) {
  TForm* f = NewForm(600, 300);
  auto* b = NewStatusBar(f, 0, 0, 500, 20);
  for (int i = 0; i < 3; ++i) b->AddPanel()->SetWidth(100);
  EXPECT_EQ(b->PanelRect(0), TRect(0, 0, 100, 20));
  EXPECT_EQ(b->PanelRect(1), TRect(100, 0, 200, 20));
  // The last panel ignores its own width of 100 and runs on to 482: the grip takes the last 18 of
  // the 500 pixels. Without the grip it ends at 500.
  EXPECT_EQ(b->PanelRect(2), TRect(200, 0, 482, 20));
  b->SetSizeGrip(false);
  EXPECT_EQ(b->PanelRect(2), TRect(200, 0, 500, 20));
  b->Panels(2)->SetWidth(900);
  EXPECT_EQ(b->PanelRect(2), TRect(200, 0, 500, 20)) << "the last panel reaches the end whatever its width";
  // The offset is the sum of the widths before the panel, 100 + 100, so the 900 just given to the
  // panel itself does not change it.
  EXPECT_EQ(b->PanelOffset(2), 200);
}

TEST_F(BoxesTest, StatusBarComposesTextsMaskAndGrip) {
  LoadProgramSkin();
  TForm* f = NewForm(500, 200);
  // The three bars have the same size and differ in one thing each, so comparing them at equal
  // coordinates isolates the text or the grip.
  auto* plain = NewStatusBar(f, 10, 10, 300, 22);
  auto* text = NewStatusBar(f, 10, 50, 300, 22);
  text->SetSimpleText("Готово");
  auto* noGrip = NewStatusBar(f, 10, 90, 300, 22);
  noGrip->SetSizeGrip(false);
  f->Show();
  Pump();
  Shot(f, "status_bar");
  int textPixels = 0, gripPixels = 0;
  // Rows 2 to 19 keep clear of the top and bottom edges. Columns 282 to 297 lie in the 18 pixels
  // at the right end of a 300 pixel bar, where the grip is.
  for (int y = 2; y < 20; ++y) {
    for (int x = 2; x < 100; ++x) textPixels += PixelOf(text, x, y) != PixelOf(plain, x, y);
    for (int x = 282; x < 298; ++x) gripPixels += PixelOf(plain, x, y) != PixelOf(noGrip, x, y);
  }
  EXPECT_GT(textPixels, 20) << "the simple text";
  EXPECT_GT(gripPixels, 5) << "the size grip";
  // a new text recomposes the face
  plain->SetSimpleText("Готово");
  // The repaint has to run before the pixels are read. Both bars then hold the same text, so a
  // face kept from before the change would show up as a difference in row 11.
  Pump();
  for (int x = 2; x < 100; ++x) ASSERT_EQ(PixelOf(plain, x, 11), PixelOf(text, x, 11)) << x;
  // the panel mask lies over the whole bar: its edge, where the section alone has none
  EXPECT_NE(PixelOf(plain, 299, 11), PixelOf(plain, 150, 11));
}

TEST_F(BoxesTest, StatusBarTextStaysInItsPanel) {
  LoadProgramSkin();
  TForm* f = NewForm(500, 200);
  auto* ref = NewStatusBar(f, 10, 10, 300, 22);
  auto* full = NewStatusBar(f, 10, 50, 300, 22);
  // Both bars get the same panels, so the panel borders cancel out in the comparison and only the
  // text can differ.
  for (TkStatusBar* b : {ref, full}) {
    b->AddPanel()->SetWidth(60);
    b->AddPanel()->SetWidth(100);
  }
  full->Panels(0)->SetText("Очень длинный текст первой панели");
  f->Show();
  Pump();
  // The first panel covers columns 0 to 59. A single changed pixel from column 60 on means the
  // text ran out of its panel.
  int inFirst = 0, beyond = 0;
  for (int y = 0; y < 22; ++y) {
    for (int x = 0; x < 60; ++x) inFirst += PixelOf(full, x, y) != PixelOf(ref, x, y);
    for (int x = 60; x < 300; ++x) beyond += PixelOf(full, x, y) != PixelOf(ref, x, y);
  }
  EXPECT_GT(inFirst, 20);
  EXPECT_EQ(beyond, 0) << "the text is cut with an ellipsis inside its panel";
}

TEST_F(BoxesTest, StatusBarOwnerDrawnPanelsDrawThemselves) {
  LoadProgramSkin();
  TForm* f = NewForm(500, 200);
  // One bar has an owner-drawn panel with a handler, one has such a panel without a handler, and
  // the reference has an ordinary panel with no text.
  auto* drawn = NewStatusBar(f, 10, 10, 300, 22);
  auto* shown = NewStatusBar(f, 10, 50, 300, 22);
  auto* ref = NewStatusBar(f, 10, 90, 300, 22);
  for (TkStatusBar* b : {drawn, shown, ref}) {
    TStatusPanel* p = b->AddPanel();
    p->SetWidth(120);
    if (b != ref) {
      p->SetStyle(TStatusPanelStyle::psOwnerDraw);
      p->SetText("Текст");
    }
    // The second panel keeps the first from being the last one, which would stretch to the grip
    // and lose its width of 120.
    b->AddPanel();
  }
  std::vector<TRect> asked;
  drawn->OnDrawPanel = [&](TStatusBar* B, TStatusPanel* P, const TRect& R) {
    EXPECT_EQ(B, drawn);
    EXPECT_EQ(P, drawn->Panels(0));
    asked.push_back(R);
    B->Canvas()->Brush()->SetColor(TColor(0x00FF00));
    // With R starting at 1, 1 the square covers pixels 3 to 12 both ways, so the pixel at 5, 5
    // checked below lies inside it.
    B->Canvas()->FillRect(TRect(R.Left + 2, R.Top + 2, R.Left + 12, R.Top + 12));
  };
  f->Show();
  Pump();
  ASSERT_FALSE(asked.empty());
  // The handler gets the panel's rectangle less one pixel on each side: 0, 0, 120, 22 becomes 1,
  // 1, 119, 21.
  EXPECT_EQ(asked[0], TRect(1, 1, 119, 21));
  EXPECT_EQ(PixelOf(drawn, 5, 5), 0x00FF00u);
  int drawnText = 0, shownText = 0;
  // The columns start at 20, to the right of the green square, so only text could make the drawn
  // bar differ from the reference.
  for (int y = 2; y < 20; ++y)
    for (int x = 20; x < 110; ++x) {
      drawnText += PixelOf(drawn, x, y) != PixelOf(ref, x, y);
      shownText += PixelOf(shown, x, y) != PixelOf(ref, x, y);
    }
  EXPECT_EQ(drawnText, 0) << "an owner-drawn panel with a handler gets no text";
  EXPECT_GT(shownText, 20) << "without a handler it shows its text";
}

TEST_F(BoxesTest, StatusBarRecomposesWhenPartlyVisibleOrRefreshedByItsManager) {
  LoadProgramSkin();
  TForm* f = NewForm(400, 200);
  auto* inside = NewStatusBar(f, 10, 10, 200, 22);
  auto* bottom = new TkStatusBar(f);
  bottom->SetParent(f);  // aligned to the bottom, as wide as the form: it touches both edges
  f->Show();
  Pump();
  EXPECT_FALSE(inside->SkinData()->PartlyHidden);
  EXPECT_TRUE(bottom->SkinData()->PartlyHidden);
  // A marker colour is written straight into the cached face. It survives as long as the cache is
  // reused and vanishes once the face is composed again, which tells the two cases apart below.
  for (TkStatusBar* b : {inside, bottom}) b->SkinData()->CacheBitmap->At(50, 10) = 0xFF123456;
  inside->Repaint();
  bottom->Repaint();
  Pump();
  EXPECT_EQ(inside->SkinData()->CacheBitmap->At(50, 10), 0xFF123456u);
  EXPECT_NE(bottom->SkinData()->CacheBitmap->At(50, 10), 0xFF123456u);
  // The message carries the address of the manager that sends it. 42 matches no manager, so the
  // bar keeps its face; the real address further down makes it compose a new one.
  Suite(inside, scRepaintSkin, LPARAM(42));
  Pump();
  EXPECT_EQ(inside->SkinData()->CacheBitmap->At(50, 10), 0xFF123456u) << "another manager's refresh";
  Suite(inside, scRepaintSkin, LPARAM(Manager.get()));
  Pump();
  EXPECT_NE(inside->SkinData()->CacheBitmap->At(50, 10), 0xFF123456u);
}

TEST_F(BoxesTest, StatusBarReadsAndWritesItsSkinDataInLayouts) {
  RegisterStatusBarControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  StatusBar1 : TkStatusBar { SimpleText = \"Готово\"  SizeGrip = False  "
                    "SkinData.SkinSection = \"PANEL_LOW\" }\n"
                    "}\n",
                    TLayoutBindings());
  auto* b = dynamic_cast<TkStatusBar*>(f->FindComponent("StatusBar1"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->SkinData()->SkinSection(), "PANEL_LOW");
  EXPECT_FALSE(b->SizeGrip());
  const std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("SkinData.SkinSection = \"PANEL_LOW\""), std::string::npos) << text;
  // This also fails when SizeGrip is not written at all, because find then returns npos, the
  // largest value.
  EXPECT_LT(text.find("SizeGrip = False"), text.find("SkinData.SkinSection"));
}
