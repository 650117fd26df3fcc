// The provider's extra title elements on a skinned form: title-bar items and user title buttons
// placed in the caption, painted from the skin, hit as codes 2000 + n and 1000 + n, and driven by
// the mouse through the display backend; the caption's glow; the program's captions whole in
// their title bars.
#include <gtest/gtest.h>

#include <cstdlib>

#include "assets/embedded.h"
#include "classlib/sysutils.h"
#include "skin/core/skin_png.h"
#include "skin/core/skin_text.h"
#include "skin/provider/title_bar.h"
#include "tests/skin_provider/provider_fixture.h"

namespace {

using skin::TkcBtnStyle;
using skin::TkcItemAlign;
using skin::TkcTitleBarItem;
using skin::TkTitleBar;

// Helpers shared by the title-bar tests. Rectangles, points and pixels here are relative to the
// window's top-left corner, and only the injected mouse takes screen positions, through ScreenOf.
// A test builds its items, shows the form and pumps before it reads an ItemRect, since the layout
// gives the items their places.
class TitleBarTest : public providertest::ProviderTest {
protected:
  TkcTitleBarItem* AddItem(TkTitleBar* Bar, TkcBtnStyle Style, TkcItemAlign Align, const std::string& Caption) {
    TkcTitleBarItem* it = Bar->Items()->Add();
    it->SetStyle(Style);
    it->SetAlign(Align);
    it->SetCaption(Caption);
    return it;
  }
  // Reads one pixel of the window's surface, stored row after row, w pixels to a row, and keeps
  // the low 24 bits as 0xRRGGBB. Without a surface, or outside it, the result is 0xDEADBEEF, which
  // no masked pixel can equal.
  static uint32_t WindowPixel(TCustomForm* F, int X, int Y) {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!GetWindowSurface(F->Handle(), &px, &w, &h) || X < 0 || Y < 0 || X >= w || Y >= h) return 0xDEADBEEF;
    return px[size_t(Y) * size_t(w) + size_t(X)] & 0xFFFFFF;
  }
  static POINT Mid(const TRect& R) { return POINT{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  // Pumps after the move, so the enter and leave handling has run by the time the caller looks at
  // the states.
  void Hover(TCustomForm* F, POINT P) {
    InjectMouseMove(ScreenOf(F, P.x, P.y));
    Pump();
  }
};

TEST_F(TitleBarTest, ItemsSitInTheCaptionAndAnswerTheirCodes) {
  // Without layered windows the hot look is painted into the form at once. With them a fade window
  // would hold it for a while and the pixel comparisons below would still read the normal face.
  skin::SetLayeredWindowsAvailable(false);
  TForm* f = NewForm(520, 240);
  f->SetCaption("Журнал полёта");
  auto* bar = new TkTitleBar(f);
  TkcTitleBarItem* button = AddItem(bar, TkcBtnStyle::bsButton, TkcItemAlign::tbaLeft, "");
  TkcTitleBarItem* info = AddItem(bar, TkcBtnStyle::bsInfo, TkcItemAlign::tbaLeft, "Инфо");
  TkcTitleBarItem* tabDown = AddItem(bar, TkcBtnStyle::bsTab, TkcItemAlign::tbaRight, "Один");
  TkcTitleBarItem* tabUp = AddItem(bar, TkcBtnStyle::bsTab, TkcItemAlign::tbaRight, "Два");
  TkcTitleBarItem* off = AddItem(bar, TkcBtnStyle::bsButton, TkcItemAlign::tbaLeft, "Нет");
  tabDown->SetDown(true);
  off->Enabled = false;
  f->Show();
  Pump();
  skin::TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->TitleBar, bar);
  Shot(f, "title_items");

  // between the icon and the system buttons, inside the title band
  const int buttonsLeft = std::min(p->MinimizeBtn.Rect.Left, p->CloseBtn.Rect.Left);
  // Disabled and pressed-down items take room in the band like the others; only their hit codes
  // differ.
  for (TkcTitleBarItem* it : {button, info, tabDown, tabUp, off}) {
    SCOPED_TRACE(it->Caption());
    EXPECT_GT(it->ItemRect.Left, p->IconRect.Right);
    EXPECT_LT(it->ItemRect.Right, buttonsLeft);
    EXPECT_GE(it->ItemRect.Top, 0);
    EXPECT_LE(it->ItemRect.Bottom, p->TitleBottom);
  }
  // Of the right-aligned items the one added last ends at the band's right edge, so the tabs stand
  // in the order they were added.
  EXPECT_EQ(tabUp->ItemRect.Right, bar->ItemBand.Right);

  // The code is 2000 plus the item's position in the collection, whatever its side: the button is
  // item 0 and gives 2000, the raised tab is item 3 and gives 2003. An info item counts as
  // caption, while a tab that is down and a disabled item answer as client area, so neither can be
  // pressed.
  struct HitCase {
    TkcTitleBarItem* Item;
    int Code;
  } hits[] = {{button, 2000}, {info, HTCAPTION}, {tabDown, HTCLIENT}, {tabUp, 2003}, {off, HTCLIENT}};
  for (const HitCase& h : hits) {
    const POINT m = Mid(h.Item->ItemRect);
    EXPECT_EQ(HitAt(f, m.x, m.y), h.Code) << h.Item->Caption();
  }

  // the hot button is the skin's TOOLBUTTON in its hot state, as skinshot paints it over the
  // title's colour
  const POINT m = Mid(button->ItemRect);
  // Three pixels right of the icon is bare title, outside the first item. The colour found there
  // is the backdrop for the reference picture, and the same spot later serves to move the mouse
  // off the button.
  const uint32_t titleColor = WindowPixel(f, p->IconRect.Right + 3, m.y);
  const uint32_t before = WindowPixel(f, m.x, m.y);
  Hover(f, m);
  EXPECT_EQ(button->GetItemState(), 1);
  Shot(f, "title_items_hot");
  skintest::TTempDir d;
  const std::string out = d.Path() + "/tb.png";
  char back[16];
  std::snprintf(back, sizeof back, "#%06X", titleColor);
  // The colour stands in single quotes because the shell would take an unquoted word beginning
  // with # as a comment and drop the rest of the command.
  const std::string cmd = skintest::ToolsDir() + "/skinshot/skinshot " + skintest::SourceDir() +
                          "/assets/skins/orvalin.ksz TOOLBUTTON 1 " + std::to_string(button->ItemRect.Width()) + " " +
                          std::to_string(button->ItemRect.Height()) + " " + out + " --back '" + back + "'";
  // The picture is read back only after the tool has reported success, so a failed run stops here
  // and not in the PNG reader.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  skin::TPNGGraphic png;
  png.LoadFromString(skintest::ReadFile(out));
  const int w = button->ItemRect.Width(), h = button->ItemRect.Height();
  // The middle, the top edge and the left edge are compared, so both the fill and the border of
  // the face are covered.
  for (POINT at : {POINT{w / 2, h / 2}, POINT{w / 2, 0}, POINT{0, h / 2}}) {
    const uint32_t want = png.Bitmap.At(at.x, at.y) & 0xFFFFFF;
    const uint32_t got = WindowPixel(f, button->ItemRect.Left + at.x, button->ItemRect.Top + at.y);
    // Each colour channel is compared by itself with a tolerance of 12: 0x80 against 0x8C passes,
    // 0x80 against 0x8D fails. Comparing whole pixel values would let a small difference in a high
    // channel outweigh everything else.
    for (int s = 0; s < 24; s += 8)
      EXPECT_NEAR(int((got >> s) & 0xFF), int((want >> s) & 0xFF), 12) << "at " << at.x << "," << at.y;
  }
  // leaving the item gives the title back
  Hover(f, POINT{p->IconRect.Right + 3, m.y});
  EXPECT_EQ(button->GetItemState(), 0);
  EXPECT_EQ(WindowPixel(f, m.x, m.y), before);
  // Ends the setting forced at the top of the test, so it does not carry over into the tests that
  // run after this one.
  skin::FollowDisplayLayeredWindows();
}

TEST_F(TitleBarTest, MouseDrivesItemsThroughTheFrame) {
  skin::SetLayeredWindowsAvailable(false);
  TForm* f = NewForm(520, 240);
  auto* bar = new TkTitleBar(f);
  TkcTitleBarItem* button = AddItem(bar, TkcBtnStyle::bsButton, TkcItemAlign::tbaLeft, "Файл");
  TkcTitleBarItem* tabA = AddItem(bar, TkcBtnStyle::bsTab, TkcItemAlign::tbaLeft, "А");
  TkcTitleBarItem* tabB = AddItem(bar, TkcBtnStyle::bsTab, TkcItemAlign::tbaLeft, "Б");
  tabA->SetDown(true);
  // The handlers count into these locals, so each step below can tell a click from a mere enter or
  // leave.
  int clicks = 0, enters = 0, leaves = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  button->OnMouseEnter = [&](TObject*) { ++enters; };
  button->OnMouseLeave = [&](TObject*) { ++leaves; };
  f->Show();
  Pump();
  skin::TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);

  // The click brings the pointer onto the item as well, which is why one enter is expected along
  // with the click.
  ClickWindowPoint(f, Mid(button->ItemRect));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(enters, 1);
  // This flag is shared by the whole skin namespace and not kept per item, so it has to be down
  // again once the button is released.
  EXPECT_FALSE(skin::TitleButtonPressed);

  // pressed on the item, released on the caption: no click, and the next click still counts
  const POINT a = ScreenOf(f, Mid(button->ItemRect).x, Mid(button->ItemRect).y);
  // Half the form's width, at the item's height, lies on the caption to the right of the three
  // left-aligned items.
  const POINT away = ScreenOf(f, f->Width() / 2, Mid(button->ItemRect).y);
  InjectMouseMove(a);
  // The press is pumped before the pointer moves on, otherwise the pressed state 2 could not be
  // seen in between.
  InjectMouseButton(a, TInputButton::Left, true);
  Pump();
  EXPECT_EQ(button->GetItemState(), 2);
  InjectMouseMove(away);
  InjectMouseButton(away, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_GE(leaves, 1);
  ClickWindowPoint(f, Mid(button->ItemRect));
  EXPECT_EQ(clicks, 2) << "a press released elsewhere must not block the item";

  // a tab changes on the press
  ClickWindowPoint(f, Mid(tabB->ItemRect));
  // The tabs exclude each other: pressing one puts it down and raises the one that was down.
  EXPECT_TRUE(tabB->Down());
  EXPECT_FALSE(tabA->Down());
  const POINT mb = Mid(tabB->ItemRect);
  EXPECT_EQ(HitAt(f, mb.x, mb.y), HTCLIENT) << "a tab that is down is not pressed again";
  skin::FollowDisplayLayeredWindows();
}

TEST_F(TitleBarTest, UserButtonsStandLeftOfTheSystemButtons) {
  skin::SetLayeredWindowsAvailable(false);
  TForm* f = ShownForm(480, 220);
  skin::TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  skin::TkTitleButton* first = p->TitleButtons()->Add();
  skin::TkTitleButton* hidden = p->TitleButtons()->Add();
  skin::TkTitleButton* off = p->TitleButtons()->Add();
  // The hidden button is added between the two visible ones, so any room it took would show as a
  // gap between them in the positions checked below.
  hidden->SetVisible(false);
  off->Enabled = false;
  // a glyph whose bottom-left colour is see-through: a dark square with a pale frame
  TBitmap glyph(12, 12, TPixelFormat::pf24bit);
  glyph.Canvas()->Brush()->SetColor(clWhite);
  glyph.Canvas()->FillRect(TRect(0, 0, 12, 12));
  // A TColor keeps red in its lowest byte, so 0x2040C0 is red C0, green 40, blue 20. The window's
  // pixels keep blue lowest, and the same colour reads back as 0xC04020.
  glyph.Canvas()->Brush()->SetColor(TColor(0x2040C0));
  glyph.Canvas()->FillRect(TRect(2, 2, 10, 10));
  first->SetGlyph(&glyph);
  std::vector<std::string> log;
  first->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
  first->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
  // The buttons were added to a form already on screen; their rectangles are read only after the
  // frame has been laid out and painted again.
  p->RepaintNonClient();
  Pump();
  Shot(f, "user_title_buttons");

  // The skin's spacing counts only with large title buttons; otherwise L is 0 and the buttons
  // stand edge to edge.
  const int L = p->LargeTitleButtons ? 1 : 0;
  const int space = M->SkinData().BISpace * L;
  // The first user button keeps 6 pixels more from the system buttons, later ones only the
  // spacing. With the minimize button at 400 and a spacing of 2, the first ends at 392, and the
  // next ends 2 pixels left of where the first begins.
  EXPECT_EQ(first->Rec.Rect.Right, p->MinimizeBtn.Rect.Left - space - 6);
  EXPECT_EQ(hidden->Rec.Rect.Width(), 0);
  EXPECT_EQ(off->Rec.Rect.Right, first->Rec.Rect.Left - space);
  EXPECT_GT(first->Rec.Rect.Width(), 0);
  const POINT m1 = Mid(first->Rec.Rect), m3 = Mid(off->Rec.Rect);
  // The code is 1000 plus the button's position in the collection, so the first one gives 1000.
  // The disabled one, at position 2, does not give 1002 but counts as client area.
  EXPECT_EQ(HitAt(f, m1.x, m1.y), 1000);
  EXPECT_EQ(HitAt(f, m3.x, m3.y), HTCLIENT) << "a disabled user button";

  // hot, then pressed: the painted face changes with the state
  const uint32_t normal = WindowPixel(f, m1.x - 8, m1.y - 8);
  InjectMouseMove(ScreenOf(f, m1.x, m1.y));
  Pump();
  EXPECT_EQ(first->Rec.State, 1);
  // Eight pixels up and left of the middle is clear of the glyph, since a 12 by 12 picture centred
  // there reaches only six. The sample therefore shows the button's face and not its picture.
  EXPECT_NE(WindowPixel(f, m1.x - 8, m1.y - 8), normal) << "the hot face";
  EXPECT_EQ(WindowPixel(f, m1.x, m1.y), 0xC04020u) << "the glyph in the middle";
  Shot(f, "user_title_buttons_hot");

  ClickWindowPoint(f, m1);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  // pressed, released over the caption: the press event only
  log.clear();
  const POINT a = ScreenOf(f, m1.x, m1.y), away = ScreenOf(f, f->Width() / 3, m1.y);
  // No move is needed before this press, because the click above left the pointer on the button.
  InjectMouseButton(a, TInputButton::Left, true);
  Pump();
  EXPECT_EQ(first->Rec.State, 2);
  InjectMouseMove(away);
  InjectMouseButton(away, TInputButton::Left, false);
  Pump();
  // The release over the caption does not reach the button's OnMouseUp, yet the button still falls
  // back to its normal state.
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
  EXPECT_EQ(first->Rec.State, 0);

  // with a compositor the hot face fades in through a window of its own first
  skin::SetLayeredWindowsAvailable(true);
  // Moves off the button and lets 14 ticks of 12 ms pass, so a fade started by the switch or the
  // move has ended and the next one begins from the normal face.
  InjectMouseMove(ScreenOf(f, f->Width() / 3, m1.y));
  Pump();
  for (int i = 0; i < 14; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  InjectMouseMove(ScreenOf(f, m1.x, m1.y));
  Pump();
  // Fade windows are looked up by hit code, 1000 for the first user button, just as HTCLOSE stands
  // for the close button.
  EXPECT_NE(p->ButtonFadeWindow(1000), nullptr);
  EXPECT_EQ(WindowPixel(f, m1.x - 8, m1.y - 8), normal) << "the form keeps the normal face meanwhile";
  for (int i = 0; i < 12; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  EXPECT_EQ(p->ButtonFadeWindow(1000), nullptr);
  EXPECT_NE(WindowPixel(f, m1.x - 8, m1.y - 8), normal) << "the hot face is in the form at the end";
  skin::FollowDisplayLayeredWindows();
}

// Where the caption stands for each reading order, locale and alignment: the columns of the
// title band that the caption's text changes, against the same form without a caption.
TEST_F(TitleBarTest, ARightToLeftFormMirrorsItsCaptionAlignment) {
  // Restores the program-wide locale flag when the test is left, also when a failed ASSERT returns
  // early. The old value is taken here, before the loop changes it.
  struct TLocaleBack {
    bool Was = SysLocale.MiddleEast;
    ~TLocaleBack() { SysLocale.MiddleEast = Was; }
  } back;
  enum Where { Left, Centre, Right };
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    TAlignment Alignment;
    Where Expected;
  };
  // The alignment is mirrored only when the locale flag is set and the mode is exactly
  // bdRightToLeft: left becomes right, right becomes left and the centre stays. The NoAlign and
  // ReadingOnly modes keep the alignment as given, and so does a right-to-left form without the
  // flag.
  const Case cases[] = {
      {false, TBiDiMode::bdLeftToRight, TAlignment::taLeftJustify, Left},
      {false, TBiDiMode::bdRightToLeft, TAlignment::taLeftJustify, Left},
      {true, TBiDiMode::bdLeftToRight, TAlignment::taLeftJustify, Left},
      {true, TBiDiMode::bdRightToLeft, TAlignment::taLeftJustify, Right},
      {true, TBiDiMode::bdRightToLeft, TAlignment::taRightJustify, Left},
      {true, TBiDiMode::bdRightToLeft, TAlignment::taCenter, Centre},
      {true, TBiDiMode::bdRightToLeftNoAlign, TAlignment::taLeftJustify, Left},
      {true, TBiDiMode::bdRightToLeftReadingOnly, TAlignment::taRightJustify, Right},
  };
  TForm* f = ShownForm(420, 200);
  skin::TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  // Thirteen rows round the title's centre line, both ends included: enough to catch the letters.
  const int y0 = p->TitleCenterY - 6, y1 = p->TitleCenterY + 6;
  const auto band = [&] {
    std::vector<uint32_t> v;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < f->Width(); ++x) v.push_back(WindowPixel(f, x, y));
    return v;
  };
  // The caption may lie between the icon's right edge and the leftmost system button. Both bounds
  // are taken once, before the loop, so all cases are measured against the same span.
  int room = f->Width();
  for (const auto* b : {&p->MinimizeBtn, &p->MaximizeBtn, &p->CloseBtn}) room = std::min(room, int(b->Rect.Left));
  const int from = p->IconRect.Right;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "middle east " << c.MiddleEast << ", mode " << int(c.Mode) << ", alignment "
                                    << int(c.Alignment));
    SysLocale.MiddleEast = c.MiddleEast;
    f->SetBiDiMode(c.Mode);
    p->SetCaptionAlignment(c.Alignment);
    // The picture without a caption is taken under the same locale, mode and alignment as the one
    // with it, so any pixel that differs comes from the text.
    f->SetCaption("");
    p->RepaintNonClient();
    Pump();
    const std::vector<uint32_t> empty = band();
    f->SetCaption("Проба");
    p->RepaintNonClient();
    Pump();
    if (c.MiddleEast && c.Mode == TBiDiMode::bdRightToLeft && c.Alignment == TAlignment::taLeftJustify)
      Shot(f, "caption_right_to_left");
    const std::vector<uint32_t> text = band();
    // The bounds start crossed, lo at the width and hi at -1. If no pixel changes they stay
    // crossed and the assertion after the loop fails.
    int lo = f->Width(), hi = -1;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != empty[i]) {
        // The band is stored row after row, so the remainder gives the column: at a width of 420,
        // index 850 is column 10 of the third row.
        const int x = int(i % size_t(f->Width()));
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    ASSERT_GE(hi, lo) << "the caption is drawn";
    // The short word changes fewer than 80 columns; a wider span would mean that something besides
    // the caption had changed, such as a button.
    EXPECT_LT(hi - lo, 80);
    // With the icon ending at 24 and the buttons starting at 320 the centre is 172, and a caption
    // whose middle lies from 164 to 180 passes as centred.
    const int middle = (lo + hi) / 2, centre = (from + room) / 2;
    switch (c.Expected) {
      case Left: EXPECT_LT(lo - from, 12) << lo; break;
      case Right: EXPECT_LT(room - hi, 20) << hi; break;
      case Centre: EXPECT_NEAR(middle, centre, 8); break;
    }
  }
  f->SetBiDiMode(TBiDiMode::bdLeftToRight);
}

TEST_F(TitleBarTest, TheCaptionGlowsWithItsSectionsGlowSize) {
  TForm* f = ShownForm(420, 200);
  skin::TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  // A negative index means the skin has no section for the caption, and the title's section is
  // used in its place.
  const int sec = p->CaptionSectionIndex >= 0 ? p->CaptionSectionIndex : p->TitleSectionIndex;
  ASSERT_GE(sec, 0);
  // A reference into the loaded skin's own data: a change takes effect at the next repaint and
  // stays until it is set back.
  auto& g = M->gd()[size_t(sec)];
  g.HotTextGlowSize = 0;
  p->RepaintNonClient();
  Pump();
  // The sampled row is nine pixels above the title's centre line, over the letters, where only a
  // halo should alter the plain title.
  const int y = p->TitleCenterY;
  std::vector<uint32_t> plain;
  for (int x = 0; x < 200; ++x) plain.push_back(WindowPixel(f, x, y - 9));
  g.HotTextGlowSize = 5;
  g.HotTextGlowColor = TColor(0x0000FF);
  p->RepaintNonClient();
  Pump();
  Shot(f, "caption_glow");
  int changed = 0;
  // Each comparison adds 0 or 1, so this counts the columns that changed among the first 200.
  for (int x = 0; x < 200; ++x) changed += WindowPixel(f, x, y - 9) != plain[size_t(x)];
  EXPECT_GT(changed, 10) << "the glow reaches above the text";
  g.HotTextGlowSize = 0;
}

}  // namespace

namespace {

// With a compositor a title button's fade runs in a layered window of its own over the button,
// the form keeping the normal face until the fade ends; without one the new look is painted at
// once.
TEST_F(TitleBarTest, TitleButtonFadesRunInALayeredWindowOnlyWithACompositor) {
  for (bool composed : {true, false}) {
    SCOPED_TRACE(composed ? "compositor" : "no compositor");
    skin::SetLayeredWindowsAvailable(composed);
    TForm* f = ShownForm(400, 240);
    skin::TkSkinProvider* p = ProviderOf(f);
    ASSERT_NE(p, nullptr);
    const TRect br = p->CloseBtn.Rect;
    // Folds the button's pixels into one number. Multiplying by 31 at each step makes the order
    // count: pixels 1, 2 give 33 while 2, 1 give 63. The unsigned sum may wrap without harm, since
    // it is only compared for equality.
    auto look = [&] {
      uint64_t sum = 0;
      for (int y = br.Top; y < br.Bottom; ++y)
        for (int x = br.Left; x < br.Right; ++x) sum = sum * 31 + WindowPixel(f, x, y);
      return sum;
    };
    const uint64_t normal = look();
    const POINT c = Mid(br);
    Hover(f, c);
    ASSERT_EQ(p->CloseBtn.State, 1);
    int alpha = -1;
    if (composed) {
      // One tick puts the fade under way without ending it, so the alpha must lie strictly between
      // 0 and 255.
      AdvanceMessageClock(12);
      Pump();
      const HWND w = p->ButtonFadeWindow(HTCLOSE, &alpha);
      ASSERT_NE(w, nullptr);
      EXPECT_GT(alpha, 0);
      EXPECT_LT(alpha, 255);
      RECT wr, fr;
      GetWindowRect(w, &wr);
      GetWindowRect(f->Handle(), &fr);
      // Both window rectangles are in screen coordinates; taking off the form's corner makes them
      // comparable with the button's rectangle, which is relative to the window.
      EXPECT_EQ(wr.left - fr.left, br.Left);
      EXPECT_EQ(wr.top - fr.top, br.Top);
      EXPECT_EQ(wr.right - wr.left, br.Width());
      EXPECT_EQ(look(), normal) << "the form keeps the normal face under the fade";
      for (int i = 0; i < 12; ++i) {
        AdvanceMessageClock(12);
        Pump();
      }
    }
    EXPECT_EQ(p->ButtonFadeWindow(HTCLOSE), nullptr) << "no window once the look is reached";
    EXPECT_NE(look(), normal) << "the hot face is in the form";
    // leaving: the hot face fades out over the normal one
    Hover(f, POINT{150, c.y});
    if (composed) {
      AdvanceMessageClock(12);
      Pump();
      EXPECT_NE(p->ButtonFadeWindow(HTCLOSE, &alpha), nullptr);
      // On leaving, the form gets its normal face back at once and the hot face fades out above
      // it, so the form's own pixels are already normal while the window still exists.
      EXPECT_EQ(look(), normal);
      for (int i = 0; i < 14; ++i) {
        AdvanceMessageClock(12);
        Pump();
      }
    }
    EXPECT_EQ(p->ButtonFadeWindow(HTCLOSE), nullptr);
    EXPECT_EQ(look(), normal);
    // The form is deleted within the pass, so the fixture's list must be emptied too, or it would
    // keep a pointer to a form that is gone. The next pass then starts with a fresh form.
    delete f;
    Forms.clear();
  }
  skin::FollowDisplayLayeredWindows();
}

}  // namespace

namespace {

// A hot title-bar item fades its hot look in over the title in an overlay window of its own, 12 ms
// a step, and out again when the mouse leaves; its hint shows while it is hot.
TEST_F(TitleBarTest, AHotItemFadesInAnOverlayAndShowsItsHint) {
  skin::SetLayeredWindowsAvailable(true);
  TForm* f = NewForm(480, 220);
  auto* bar = new TkTitleBar(f);
  TkcTitleBarItem* it = AddItem(bar, TkcBtnStyle::bsButton, TkcItemAlign::tbaLeft, "Вид");
  it->ShowHint = true;
  it->Hint = "Другой вид";
  f->Show();
  Pump();
  ASSERT_NE(ProviderOf(f), nullptr);
  Hover(f, Mid(it->ItemRect));
  ASSERT_EQ(it->GetItemState(), 1);
  ASSERT_NE(it->HoverAnimation, nullptr);
  ASSERT_NE(it->HoverAnimation->Overlay, nullptr);
  // The first step is taken as soon as the item turns hot, before the clock moves: 255 / 10 gives
  // 25 in whole numbers.
  EXPECT_EQ(it->HoverAnimation->LastAlpha, 25) << "the first of ten steps";
  EXPECT_NE(it->ItemHintWindow, nullptr);
  RECT o{}, w{};
  GetWindowRect(it->HoverAnimation->Overlay->Handle(), &o);
  GetWindowRect(f->Handle(), &w);
  EXPECT_EQ(o.left - w.left, it->ItemRect.Left);
  EXPECT_EQ(o.top - w.top, it->ItemRect.Top);
  // Nine steps remain after the first, so twelve ticks carry the fade to its end with some to
  // spare.
  for (int i = 0; i < 12; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  EXPECT_EQ(it->HoverAnimation->LastAlpha, 255);
  EXPECT_EQ(it->HoverAnimation->TotalSteps, -1) << "the fade-in is complete";
  Hover(f, POINT{f->Width() / 2, Mid(it->ItemRect).y});
  EXPECT_EQ(it->GetItemState(), 0);
  EXPECT_EQ(it->ItemHintWindow, nullptr);
  for (int i = 0; i < 14; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  // The animation object outlives the fade-out; only its overlay goes, and TargetState -1 marks it
  // as idle.
  ASSERT_NE(it->HoverAnimation, nullptr);
  EXPECT_EQ(it->HoverAnimation->TargetState, -1) << "the fade-out ended";
  EXPECT_EQ(it->HoverAnimation->Overlay, nullptr);
  skin::FollowDisplayLayeredWindows();
}

// Every window of the program shows its whole caption in the skinned title bar: the layouts'
// widths leave the caption room between the icon and the title buttons.
using ProgramTitles = providertest::ProviderTest;

// The window's own properties from its layout (the lines of the top object before its first
// component): caption, width, border style and icons.
struct TTitleOfLayout {
  std::string Caption;
  // Stays 0 when the layout gives no width, which the test below rejects before it makes a form.
  int Width = 0;
  TBorderStyle Style = TBorderStyle::bsSizeable;
  bool OnlyClose = false;
};

// Reads the text line by line, looks only at lines indented by exactly two spaces and stops at the
// first component. Properties a layout leaves out keep the defaults above.
TTitleOfLayout TitleOfLayout(std::string_view Text) {
  TTitleOfLayout t;
  size_t s = 0;
  while (s < Text.size()) {
    size_t e = Text.find('\n', s);
    // A last line without a newline ends at the end of the text; s then moves past the size and
    // the loop stops.
    if (e == std::string_view::npos) e = Text.size();
    const std::string line(Text.substr(s, e - s));
    s = e + 1;
    if (line.rfind("  ", 0) != 0 || line.rfind("   ", 0) == 0) continue;  // the top object's own lines
    if (line.find(" : ") != std::string::npos) break;                        // its first component
    if (size_t c = line.find("Caption = \""); c != std::string::npos) {
      // The value begins 11 characters on, after the name, the equals sign and the opening quote,
      // and runs to the next bare quote. A backslash is dropped and the character after it taken
      // as it is, so \" adds a quote without ending the caption.
      for (size_t i = c + 11; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        t.Caption += line[i];
      }
    }
    if (size_t w = line.find("Width = "); w != std::string::npos) t.Width = std::stoi(line.substr(w + 8));
    if (line.find("bsDialog") != std::string::npos) t.Style = TBorderStyle::bsDialog;
    if (line.find("bsSingle") != std::string::npos) t.Style = TBorderStyle::bsSingle;
    if (line.find("BorderIcons = [biSystemMenu]") != std::string::npos) t.OnlyClose = true;
  }
  return t;
}

TEST_F(ProgramTitles, EveryCaptionFitsItsTitleBar) {
  int checked = 0;
  for (const TEmbeddedAsset& A : EmbeddedAssets()) {
    const std::string path(A.Path);
    // The shortest length let through is 13, the 6 characters of forms/ and the 7 of .layout. The
    // length test must come before substr: for a path of 6 characters, size() - 7 would wrap round
    // and substr would throw.
    if (path.rfind("forms/", 0) != 0 || path.size() < 13 || path.substr(path.size() - 7) != ".layout") continue;
    SCOPED_TRACE(path);
    const TTitleOfLayout t = TitleOfLayout(A.Data);
    ASSERT_GT(t.Width, 0);
    TForm* f = NewForm(t.Width, 200);
    f->SetBorderStyle(t.Style);
    if (t.OnlyClose) f->SetBorderIcons(TBorderIcons{TBorderIcon::biSystemMenu});
    f->SetCaption(t.Caption);
    f->Show();
    Pump();
    skin::TkSkinProvider* p = ProviderOf(f);
    ASSERT_NE(p, nullptr);
    // Buttons the border style or icons leave out have an empty rectangle and are skipped, as its
    // Left says nothing about where the caption must end.
    int right = f->Width();
    for (const auto* b : {&p->MinimizeBtn, &p->MaximizeBtn, &p->CloseBtn, &p->HelpBtn})
      if (!b->Rect.IsEmpty()) right = std::min(right, int(b->Rect.Left));
    skin::TkTextFont title;
    title.Bold = true;
    // The caption gets what is left after 4 pixels beyond the icon and 6 before the buttons: with
    // the buttons at 300 and the icon ending at 24, that is 294 - 28 = 266.
    const int room = right - 6 - (p->IconRect.Right + 4);
    EXPECT_LE(skin::FontTextSize(title, t.Caption).cx, room) << "\"" << t.Caption << "\" is cut in a window " << t.Width
                                                             << " wide";
    f->Hide();
    ++checked;
  }
  // Pins the number of layouts, so the test cannot pass by matching none. Adding or removing a
  // form's layout means changing this number.
  EXPECT_EQ(checked, 28);
}

}  // namespace
