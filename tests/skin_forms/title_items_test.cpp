// Title-bar items: layout in the band the provider hands over, measuring, and the press rules of
// buttons, tabs and menu buttons.
#include <gtest/gtest.h>

#include <vector>

#include "classlib/sysutils.h"
#include "skin/core/suite_message.h"
#include "skin/forms/title_items.h"
#include "tests/skin_forms/forms_fixture.h"

namespace {

using skin::TkcBtnStyle;
using skin::TkcItemAlign;
using skin::TkcTitleBarItem;
using skin::TkTitleBar;

// Runs title-bar items on a 500 x 200 form. Bar() makes the bar on first use and AddItem() adds
// items of fixed size to it, so all items of one test share a bar. Layout is driven by writing the
// band and title measures into the bar and calling UpdateLayout, the press rules by calling
// MouseDown and MouseUp on an item directly. The repaint test makes its own form and bar, and the
// pixel test needs no window.
class TitleItems : public formstest::FormsTest {
protected:
  TkTitleBar* Bar() {
    if (!FBar) FBar = new TkTitleBar(NewForm(500, 200));
    return FBar;
  }
  TkcTitleBarItem* AddItem(TkcBtnStyle Style, TkcItemAlign Align, int W, int H) {
    TkcTitleBarItem* it = Bar()->Items()->Add();
    // Auto-size goes off first, so the width and height given here are what the layout places, not
    // a measured size.
    it->SetAutoSize(false);
    it->SetStyle(Style);
    it->SetAlign(Align);
    it->SetWidth(W);
    it->SetHeight(H);
    return it;
  }
  TkTitleBar* FBar = nullptr;
};

struct LayoutItem {
  TkcBtnStyle Style;
  TkcItemAlign Align;
  int W, H;
  bool Visible;
  TRect Expected;
};
struct LayoutCase {
  const char* Name;
  TRect Band;
  // The title runs from the band's left to TitleRight, past the band's own right end; MiddleY is
  // the line on which buttons, infos and spacers are centred.
  int TitleRight, MiddleY;
  std::vector<LayoutItem> Items;
};

TEST_F(TitleItems, LayoutPlacesEachGroupInItsPartOfTheBand) {
  using S = TkcBtnStyle;
  using A = TkcItemAlign;
  // Right items end at the band's right: widths 22 and 30 start at 300 - 52 = 248. An 18 high
  // button on middle 12 starts at 12 - 9 = 3. The tab's top is 26 - 19 = 7. tbaCenter takes the
  // middle of 20..420, so width 50 starts at 220 - 25 = 195; tbaCenterInSpace takes the middle of
  // the gap 60..240, so width 30 starts at 150 - 15 = 135.
  const std::vector<LayoutCase> cases = {
      {"two right items in collection order", TRect(30, 0, 300, 24), 380, 12,
       {{S::bsButton, A::tbaRight, 22, 18, true, TRect(248, 3, 270, 21)},
        {S::bsButton, A::tbaRight, 30, 18, true, TRect(270, 3, 300, 21)}}},
      {"left items abut, the hidden one takes no room", TRect(30, 0, 300, 24), 380, 12,
       {{S::bsButton, A::tbaLeft, 20, 16, true, TRect(30, 4, 50, 20)},
        {S::bsButton, A::tbaLeft, 99, 16, false, TRect()},
        {S::bsInfo, A::tbaLeft, 40, 10, true, TRect(50, 7, 90, 17)}}},
      {"menu hangs from the band's top, tab stands on its bottom", TRect(10, 2, 200, 26), 300, 14,
       {{S::bsMenu, A::tbaLeft, 30, 20, true, TRect(10, 2, 40, 22)},
        {S::bsTab, A::tbaLeft, 40, 19, true, TRect(40, 7, 80, 26)},
        {S::bsSpacing, A::tbaLeft, 8, 9, true, TRect(80, 10, 88, 19)}}},
      {"centre on the whole title, centre-in-space between the groups", TRect(20, 0, 300, 24), 420, 12,
       {{S::bsButton, A::tbaLeft, 40, 16, true, TRect(20, 4, 60, 20)},
        {S::bsButton, A::tbaRight, 60, 16, true, TRect(240, 4, 300, 20)},
        {S::bsButton, A::tbaCenter, 50, 16, true, TRect(195, 4, 245, 20)},
        {S::bsButton, A::tbaCenterInSpace, 30, 16, true, TRect(135, 4, 165, 20)}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The bar outlives the case, and items left from the one before would take room in this one.
    Bar()->Items()->Clear();
    std::vector<TkcTitleBarItem*> items;
    for (const LayoutItem& li : c.Items) {
      TkcTitleBarItem* it = AddItem(li.Style, li.Align, li.W, li.H);
      it->SetVisible(li.Visible);
      items.push_back(it);
    }
    Bar()->ItemBand = c.Band;
    Bar()->TitleRight = c.TitleRight;
    Bar()->CaptionMiddleY = c.MiddleY;
    Bar()->UpdateLayout();
    for (size_t i = 0; i < items.size(); ++i) {
      if (!c.Items[i].Visible) continue;
      EXPECT_EQ(items[i]->ItemRect, c.Items[i].Expected) << "item " << i;
    }
  }
}

TEST_F(TitleItems, MeasuringFollowsContentStyleAndMenu) {
  TPopupMenu menu(nullptr);
  // empty auto-sized button: the 16 x 16 minimum
  TkcTitleBarItem* empty = Bar()->Items()->Add();
  empty->MeasureContent(false);
  EXPECT_EQ(empty->Width(), 16);
  EXPECT_EQ(empty->Height(), 16);
  // a spacer keeps the size it was given
  TkcTitleBarItem* spacer = AddItem(TkcBtnStyle::bsSpacing, TkcItemAlign::tbaLeft, 7, 5);
  // AddItem turned auto-size off; it is on again here so that the kept size is due to the style
  // alone.
  spacer->SetAutoSize(true);
  spacer->MeasureContent(false);
  EXPECT_EQ(spacer->Width(), 7);
  EXPECT_EQ(spacer->Height(), 5);
  // a menu button is 4 wider on each side and 3 more for the arrow gap, and 1 higher, than a
  // plain button with the same caption and menu
  TkcTitleBarItem* button = Bar()->Items()->Add();
  TkcTitleBarItem* menuButton = Bar()->Items()->Add();
  for (TkcTitleBarItem* it : {button, menuButton}) {
    it->DropdownMenu = &menu;
    it->SetCaption("Вид");
  }
  menuButton->SetStyle(TkcBtnStyle::bsMenu);
  button->MeasureContent(false);
  menuButton->MeasureContent(false);
  // The caption must exceed the minimum width, or both buttons could stop at 16 and the difference
  // checked next would prove nothing.
  EXPECT_GT(button->Width(), 16);
  EXPECT_EQ(menuButton->Width(), button->Width() + 2 * 4 + 3);
  EXPECT_EQ(menuButton->ImageSize.cy, button->ImageSize.cy + 1);
  // the picture and the spacing come before the caption
  TBitmap glyph(24, 12, TPixelFormat::pf24bit);
  TkcTitleBarItem* pictured = Bar()->Items()->Add();
  pictured->SetCaption("Вид");
  pictured->SetNumGlyphs(2);
  pictured->SetGlyph(&glyph);
  // This item has no menu, so the arrow's width and its 1 pixel are taken off the button's content
  // width. The glyph adds 12, one of two pictures in a 24 wide bitmap.
  EXPECT_EQ(pictured->ImageSize.cx, button->ImageSize.cx - 1 - skin::TitleItemArrowWidthOf(button->FontData->TextFont()) +
                                        12 + pictured->Spacing());
}

TEST_F(TitleItems, OnlyAFormMayCarryATitleBar) {
  TComponent notAForm(nullptr);
  try {
    // The constructor itself refuses the owner. An exception of another type would pass the
    // handler below and fail the test.
    TkTitleBar bar(&notAForm);
    FAIL() << "no exception";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), "TkTitleBar component may be used with forms only!");
  }
}

TEST_F(TitleItems, ButtonsClickOnReleaseTabsOnPress) {
  std::vector<std::string> log;
  auto track = [&](TkcTitleBarItem* it, const std::string& name) {
    // The name is captured by value because the handler outlives this call, while the log is
    // shared by reference and keeps the order across items.
    it->OnClick = [&log, name](TObject*) { log.push_back(name + ":click"); };
    it->OnMouseDown = [&log, name](TObject*, TMouseButton, TShiftState, int, int) { log.push_back(name + ":down"); };
  };
  TkcTitleBarItem* button = AddItem(TkcBtnStyle::bsButton, TkcItemAlign::tbaLeft, 20, 16);
  TkcTitleBarItem* tabA = AddItem(TkcBtnStyle::bsTab, TkcItemAlign::tbaLeft, 30, 16);
  TkcTitleBarItem* tabB = AddItem(TkcBtnStyle::bsTab, TkcItemAlign::tbaLeft, 30, 16);
  TkcTitleBarItem* other = AddItem(TkcBtnStyle::bsTab, TkcItemAlign::tbaLeft, 30, 16);
  other->SetTabGroup(1);
  other->SetDown(true);
  tabA->SetDown(true);
  // Handlers are set after the SetDown calls, so the preparation leaves nothing in the log.
  track(button, "button");
  track(tabA, "A");
  track(tabB, "B");

  button->MouseDown(TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"button:down"}));
  button->MouseUp(TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_EQ(log.back(), "button:click");

  log.clear();
  tabA->MouseDown(TMouseButton::mbLeft, {}, 0, 0);  // already down: only the press event
  tabA->MouseUp(TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"A:down"}));

  log.clear();
  tabB->MouseDown(TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"B:down", "B:click"}));
  EXPECT_TRUE(tabB->Down());
  EXPECT_FALSE(tabA->Down());
  EXPECT_TRUE(other->Down()) << "another tab group is left alone";
  EXPECT_EQ(tabB->GetItemState(), 2);

  log.clear();
  button->Enabled = false;
  button->MouseDown(TMouseButton::mbLeft, {}, 0, 0);
  button->MouseUp(TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_TRUE(log.empty()) << "a disabled item hears nothing";
}

TEST_F(TitleItems, AMenuButtonClicksAfterItsMenuCloses) {
  TPopupMenu menu(Bar()->OwnerForm);
  auto* entry = new TMenuItem(&menu);
  entry->SetCaption("Пункт");
  menu.Items()->Add(entry);
  TkcTitleBarItem* it = AddItem(TkcBtnStyle::bsMenu, TkcItemAlign::tbaLeft, 30, 20);
  it->DropdownMenu = &menu;
  bool shownDuringMenu = false, clickedDuringMenu = false;
  int clicks = 0;
  it->OnClick = [&](TObject*) { ++clicks; };
  // looked at from inside the menu's loop, which the escape key then ends
  Bar()->OwnerForm->Show();
  Pump();
  HWND helper = formstest::NewRecordingWindow(nullptr, WS_POPUP, 10, 10);
  // MouseDown does not return until the menu closes, so the state in between can only be seen from
  // a message that the menu's own loop dispatches. The results go into flags and are checked after
  // the loop.
  formstest::Heard().OnLook = [&] {
    shownDuringMenu = it->MenuShown && it->GetItemState() == 2;
    clickedDuringMenu = clicks > 0;
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  };
  // Posted before the press and not sent: a sent message would run OnLook at once, with no menu
  // open yet.
  PostMessageA(helper, WM_USER + 50, 0, 0);
  it->MouseDown(TMouseButton::mbLeft, {}, 0, 0);
  // The callback refers to locals of this test and must not stay behind in the shared recorder.
  formstest::Heard().OnLook = nullptr;
  DestroyWindow(helper);
  EXPECT_TRUE(shownDuringMenu);
  EXPECT_FALSE(clickedDuringMenu);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(it->MenuShown);
  EXPECT_EQ(it->GetItemState(), 0);
  it->MouseUp(TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_EQ(clicks, 1) << "the release after the menu clicks no more";
}

TEST_F(TitleItems, ChangesAskTheFormToRepaintItsTitle) {
  TForm* f = NewForm(300, 100);
  int asked = 0;
  TWndMethod old = f->WindowProc;
  f->WindowProc = [&](TMessage& M) {
    if (M.Msg == skin::SuiteMessage && (M.WParam >> 16) == skin::scTitleItemsChanged && M.LParam == 1) ++asked;
    old(M);
  };
  auto* bar = new TkTitleBar(f);
  TkcTitleBarItem* it = bar->Items()->Add();
  // Whatever adding the item asked for is not counted.
  asked = 0;
  it->SetCaption("Новое");
  it->SetCaption("Новое");  // same value: nothing to tell
  it->FontData->SetGlowSize(3);
  it->FontData->SetUseSys(0, true);  // flags tell always
  bar->SetShowCaption(false);
  // One each for the caption, the glow size, the flag and ShowCaption; the repeated caption adds
  // none.
  EXPECT_EQ(asked, 4);
  // The replacement refers to locals, so the form gets its own procedure back before they go.
  f->WindowProc = old;
}

TEST(TitleItemPixels, InvertAlphaPremultiplyLeavesTheKeyAlone) {
  skin::TkBitmap32 b(3, 1);
  // Plain inversion would turn this alpha 0 into 0xFF and make the key colour opaque.
  b.At(0, 0) = 0x00FF00FF;
  b.At(1, 0) = 0x40FF8000;  // stored alpha 0x40 -> 0xBF, channels scaled by 0xBF >> 8
  b.At(2, 0) = 0xFF102030;  // fully transparent after inversion
  skin::InvertAlphaPremultiply(b);
  EXPECT_EQ(b.At(0, 0), 0x00FF00FFu);
  // 0xFF * 0xBF >> 8 is 0xBE and 0x80 * 0xBF >> 8 is 0x5F, so the pixel becomes 0xBFBE5F00.
  EXPECT_EQ(b.At(1, 0), (0xBFu << 24) | ((0xFFu * 0xBF >> 8) << 16) | ((0x80u * 0xBF >> 8) << 8));
  EXPECT_EQ(b.At(2, 0), 0u);
}

}  // namespace
