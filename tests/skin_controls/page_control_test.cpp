// The skinned page control: which page may become active (button tabs, OnPageChanging) for
// clicks, arrow keys and Ctrl+Tab; close buttons; hot tabs; the composed face against the skin
// tool's tab; the cover of a page switch; the standard look without a skin; layouts.
#include "boxes_fixture.h"
#include "buttons_fixture.h"
#include "classlib/extctrls.h"
#include "classlib/streaming.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/controls/page_control.h"
#include "skin/core/animations.h"

using namespace skin;

namespace {

// Drives a live page control on a shown form with injected mouse and keyboard input, then checks
// its state, its events and pixels read back from its windows. NewPages builds the form and
// control and leaves the form in the shared Form field; the other helpers turn a page index into a
// tab rectangle, a click or a region of drawn pixels. Tests of the skinned look load the skin
// before NewPages, so the control is created under it. Input and most property changes are
// followed by Pump, because checks on painting and events need the queued messages handled first.
// Tests that build several forms hide each one before the next.
class PageControlTest : public BoxesTest {
protected:
  // A page control with one page per caption on a shown form.
  TkPageControl* NewPages(std::initializer_list<const char*> Captions, int W = 360, int H = 200) {
    // The form is 40 pixels larger than the control each way. With the control at (10, 10), a
    // strip of bare form stays visible around it.
    Form = NewForm(W + 40, H + 40);
    auto* pc = new TkPageControl(Form);
    pc->SetParent(Form);
    pc->SetBounds(10, 10, W, H);
    for (const char* c : Captions) {
      auto* s = new TkTabSheet(Form);
      // Attaching the sheet to the control is what gives it a page index, so the pages stand in
      // the order of Captions and tests can address them by number.
      s->SetPageControl(pc);
      s->SetCaption(c);
    }
    // Captions must hold at least one entry, since page 0 is taken unconditionally. It is made
    // active before Show, so the form comes up with a known page in front.
    pc->SetActivePage(pc->Pages(0));
    Form->Show();
    Pump();
    return pc;
  }
  // The centre of page I's tab, in the control's client coordinates.
  static TPoint TabCentre(TkPageControl* pc, int I) {
    // SkinTabRect takes a tab index, not a page index, and the two part company once a page's tab
    // is hidden: with page 1 hidden, page 2 is tab 1. The false asks for the tab's plain rectangle
    // rather than the raised one of an active tab. The page needs a visible tab.
    const TRect r = pc->SkinTabRect(pc->Pages(I)->TabIndex(), false);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // A click well apart in time from the one before, so that it never counts as a double click.
  static void ClickAt(TkPageControl* pc, TPoint P) {
    AdvanceMessageClock(1000);
    Click(At(pc, P.X, P.Y));
    Pump();
  }
  // Ctrl goes down before the key and comes up after it, so the key is seen as a combination and
  // the modifier does not leak into later input. The keys go wherever the focus is, so tests focus
  // the control or click it first.
  static void Key(UINT Vk, bool Ctrl = false) {
    if (Ctrl) InjectKey(VK_CONTROL, true);
    InjectKey(Vk, true);
    InjectKey(Vk, false);
    if (Ctrl) InjectKey(VK_CONTROL, false);
    Pump();
  }
  // The bounds (in the tab's coordinates) of the pixels of page I's tab that Differs picks out.
  template <class Pred>
  static TRect InkBounds(TkPageControl* pc, int I, Pred Differs) {
    const TRect r = pc->SkinTabRect(pc->Pages(I)->TabIndex(), false);
    // The rectangle starts inside out, so the first matching pixel sets all four sides. If nothing
    // matches it stays that way and its width is negative, which is why callers assert a size
    // above zero before using it.
    TRect ink(r.Width(), r.Height(), -1, -1);
    // Two pixels are left out along each edge, so that the tab's border is not taken for ink.
    for (int y = 2; y < r.Height() - 2; ++y)
      for (int x = 2; x < r.Width() - 2; ++x)
        if (Differs(x, y, PixelOf(pc, r.Left + x, r.Top + y))) {
          ink.Left = std::min<LONG>(ink.Left, x);
          ink.Top = std::min<LONG>(ink.Top, y);
          // Right and Bottom are exclusive: a single match at x = 5 gives Left 5 and Right 6, a
          // width of 1.
          ink.Right = std::max<LONG>(ink.Right, x + 1);
          ink.Bottom = std::max<LONG>(ink.Bottom, y + 1);
        }
    return ink;
  }
  TForm* Form = nullptr;
};

TEST_F(PageControlTest, ControlsDockedHereGetAPageOfTheirOwn) {
  LoadProgramSkin();
  TkPageControl* pc = NewPages({"Общие"});
  auto* log = new TPanel(Form);
  log->SetParent(Form);
  log->SetBounds(0, 0, 80, 40);
  EXPECT_FALSE(log->ManualDock(pc)) << "not a dock site yet";
  EXPECT_EQ(log->Parent(), Form);
  // The same ManualDock call that was refused above now succeeds, so the dock site flag alone
  // makes the difference.
  pc->SetDockSite(true);
  ASSERT_TRUE(log->ManualDock(pc));
  Pump();
  ASSERT_EQ(pc->PageCount(), 2);
  TTabSheet* page = pc->Pages(1);
  EXPECT_EQ(log->Parent(), page);
  EXPECT_EQ(log->HostDockSite(), pc);
  EXPECT_EQ(log->Align(), TAlign::alClient);
  EXPECT_EQ(log->Width(), page->ClientWidth()) << "it fills its page";
  EXPECT_EQ(pc->ActivePage(), page) << "a visible client's page becomes the active one";
  // a form keeps its caption on the tab; a hidden one's page has no tab and stays in the back
  auto* chart = new TForm(Form);
  chart->SetCaption("График");
  // Hidden before docking, because the client's visibility at that moment decides whether its page
  // gets a tab and comes to the front.
  chart->SetVisible(false);
  ASSERT_TRUE(chart->ManualDock(pc));
  Pump();
  ASSERT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->Pages(2)->Caption(), "График");
  EXPECT_FALSE(pc->Pages(2)->TabVisible());
  EXPECT_EQ(pc->ActivePage(), page);
  Shot(Form, "page_control_docked");
  // docked again from its page, the control's page moves to the end
  ASSERT_TRUE(log->ManualDock(pc));
  Pump();
  // Still three pages: the panel's page is moved rather than replaced. The same sheet is found at
  // index 2, behind the page of the hidden form.
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->Pages(2), page);
  EXPECT_EQ(log->Parent(), page);
}

TEST_F(PageControlTest, NearestTabPageAndTabIndexSkipButtonTabs) {
  TkPageControl* pc = NewPages({"A", "B", "C", "D"});
  // Pages 1 and 2 become a button and a menu, leaving 0 and 3 as the pages that may be active.
  pc->Sheet(1)->SetTabType(TkcTabType::ttButton);
  pc->Sheet(2)->SetTabType(TkcTabType::ttMenu);
  EXPECT_EQ(pc->Sheet(1)->TabSkin(), "SPEEDBUTTON");
  EXPECT_EQ(pc->Sheet(2)->TabSkin(), "MENUBTN");
  struct Case {
    int Index;
    int Nearest;
  } cases[] = {{0, 0}, {1, 3}, {2, 3}, {3, 3}};
  // The search runs forward first. From 1 it passes the button and the menu and stops at 3, while
  // 0 and 3 are normal tabs and answer with themselves.
  for (const Case& c : cases) EXPECT_EQ(pc->NearestTabPage(c.Index), pc->Pages(c.Nearest)) << c.Index;
  pc->Sheet(3)->SetTabType(TkcTabType::ttButton);
  // Pages 1 to 3 are now all special, so going forward from 2 finds nothing and the search turns
  // back past 1 to 0.
  EXPECT_EQ(pc->NearestTabPage(2), pc->Pages(0)) << "none after it: the last normal one before";
  // Asking for a menu tab is not ignored but redirected: page 0 is what NearestTabPage(2) has just
  // returned.
  pc->SetActivePage(pc->Pages(2));
  EXPECT_EQ(pc->ActivePageIndex(), 0) << "a button tab never becomes the active page";
  pc->Sheet(3)->SetTabType(TkcTabType::ttTab);
  EXPECT_EQ(pc->Sheet(3)->TabSkin(), "") << "back to a normal tab clears the section it was given";
  // With page 1 hidden, the tabs left are pages 0, 2 and 3 in that order. Tab 1 is therefore page
  // 2, and tab 7, past the end, is answered with the last page, 3.
  pc->Pages(1)->SetTabVisible(false);
  struct TabCase {
    int Tab, Page;
  } tabs[] = {{0, 0}, {1, 2}, {2, 3}, {7, 3}};
  for (const TabCase& c : tabs) EXPECT_EQ(pc->PageIndexOfTab(c.Tab), c.Page) << c.Tab;
}

TEST_F(PageControlTest, ClicksKeysAndCtrlTabAskOnPageChanging) {
  TkPageControl* pc = NewPages({"Первая", "Вторая", "Третья"});
  std::vector<std::string> asked;
  bool allow = true;
  int changes = 0;
  pc->OnPageChanging = [&](TObject*, TkTabSheet* P, bool& A) {
    // The caption is noted before the answer is given, so refused changes show up in the list as
    // well.
    asked.push_back(P->Caption());
    A = allow;
  };
  pc->OnChange = [&](TObject*) { ++changes; };
  ClickAt(pc, TabCentre(pc, 1));
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  EXPECT_EQ(changes, 1);
  // Arrow keys reach the control through the focus, so it is set explicitly before the first key.
  pc->SetFocus();
  Pump();
  Key(VK_RIGHT);
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  Key(VK_RIGHT);
  EXPECT_EQ(pc->ActivePageIndex(), 2) << "no wrap-around with the arrows";
  Key(VK_TAB, true);
  EXPECT_EQ(pc->ActivePageIndex(), 0) << "Ctrl+Tab wraps to the first page";
  EXPECT_EQ(pc->GetActivePageIndex(), 0);

  allow = false;
  // The allowed changes above were recorded too; they are dropped so that the list holds just the
  // refused ones.
  asked.clear();
  ClickAt(pc, TabCentre(pc, 2));
  Key(VK_RIGHT);
  Key(VK_TAB, true);
  EXPECT_EQ(pc->ActivePageIndex(), 0) << "a refused page stays inactive for clicks, arrows and Ctrl+Tab";
  // Every attempt starts from page 0 because none of them succeeds. The click asks for the third
  // page, and both Right and Ctrl+Tab ask for the second.
  EXPECT_EQ(asked, (std::vector<std::string>{"Третья", "Вторая", "Вторая"}));

  // the class library's own OnChanging refuses as well
  allow = true;
  // OnPageChanging agrees again at this point, so a page that stays put shows that OnChanging
  // refuses on its own.
  pc->OnChanging = [](TObject*, bool& A) { A = false; };
  ClickAt(pc, TabCentre(pc, 1));
  EXPECT_EQ(pc->ActivePageIndex(), 0);
}

TEST_F(PageControlTest, ButtonTabsFireWithoutBecomingActive) {
  TkPageControl* pc = NewPages({"A", "Кнопка", "C"});
  pc->Sheet(1)->SetTabType(TkcTabType::ttButton);
  int clicks = 0;
  // The comparison adds 1 only when the sender is the sheet itself, so a count of 1 proves both
  // that the event fired once and that it came from the right object.
  pc->Sheet(1)->OnClickBtn = [&](TObject* S) { clicks += S == pc->Sheet(1); };
  ClickAt(pc, TabCentre(pc, 1));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  pc->SetFocus();
  Pump();
  // Page 2 is a normal tab, yet the arrow does not jump over the button to reach it. This differs
  // from NearestTabPage, which would skip ahead.
  Key(VK_RIGHT);
  EXPECT_EQ(pc->ActivePageIndex(), 0) << "the arrow would land on the button tab: swallowed";
}

TEST_F(PageControlTest, CloseButtonsCloseHideOrKeepThePage) {
  LoadProgramSkin();
  TkPageControl* pc = NewPages({"Один", "Два", "Три"});
  pc->SetShowCloseBtns(true);
  Pump();
  // Padding is applied on both sides of a tab's content, so half the button's width on each side
  // makes room for the whole button, and 7 more is added per side.
  EXPECT_EQ(pc->SentTabPadding(), pc->CloseButtonWidth() / 2 + 7);
  // Finds the middle of page I's close button by asking for the same layout the control uses. The
  // layout works in the tab's own coordinates, so the tab's corner is added back at the end. The
  // rectangle and the state depend on whether the page is active, so the point has to be worked
  // out afresh after each change of page.
  auto closeCentre = [&](int I) {
    const bool active = pc->ActivePageIndex() == I;
    const TRect tr = pc->SkinTabRect(pc->Pages(I)->TabIndex(), active);
    TabContentLayout L;
    pc->LayoutTabContent(pc->Sheet(I), L, false, active ? 2 : 1, TRect(0, 0, tr.Width(), tr.Height()));
    return TPoint(tr.Left + (L.CloseRect.Left + L.CloseRect.Right) / 2, tr.Top + (L.CloseRect.Top + L.CloseRect.Bottom) / 2);
  };
  TkcCloseAction action = TkcCloseAction::acaFree;
  bool canClose = true;
  std::vector<int> asked;
  // The handler answers through its reference parameters, so the tests below steer it by changing
  // canClose and action between clicks.
  pc->OnCloseBtnClick = [&](TComponent*, int I, bool& C, TkcCloseAction& A) {
    asked.push_back(I);
    C = canClose;
    A = action;
  };
  // pressed, moved off, released elsewhere on the tab: nothing closes
  const TPoint c0 = closeCentre(0);
  InjectMouseMove(At(pc, c0.X, c0.Y));
  // Press and release are injected separately instead of through ClickAt, so that the mouse can
  // leave the button while it is held down.
  InjectMouseButton(At(pc, c0.X, c0.Y), TInputButton::Left, true);
  Pump();
  EXPECT_EQ(pc->PressedCloseButton(), 0);
  const TRect t0 = pc->SkinTabRect(0, true);
  // Six pixels in from the left edge is still on tab 0 but away from its close button.
  InjectMouseMove(At(pc, t0.Left + 6, c0.Y));
  InjectMouseButton(At(pc, t0.Left + 6, c0.Y), TInputButton::Left, false);
  Pump();
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_TRUE(asked.empty());

  canClose = false;
  ClickAt(pc, closeCentre(0));
  EXPECT_EQ(pc->PageCount(), 3) << "a handler that clears CanClose keeps the page";

  canClose = true;
  action = TkcCloseAction::acaHide;
  // Hiding takes away the tab and leaves the page in the list. Page 2 keeps its index but becomes
  // the second tab, which closeCentre allows for by going through TabIndex.
  ClickAt(pc, closeCentre(1));
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_FALSE(pc->Pages(1)->TabVisible());

  action = TkcCloseAction::acaFree;
  // The page is made active before it is closed, so that the control has to choose a successor.
  // Index 2 no longer exists afterwards, which makes the last page, index 1, the active one.
  pc->SetActivePage(pc->Pages(2));
  Pump();
  ClickAt(pc, closeCentre(2));
  ASSERT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePageIndex(), 1) << "the page at the same index, or the new last page";
  // The press that was moved off the button left no entry, whereas the refused close of page 0
  // did: the handler was asked and said no.
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
}

TEST_F(PageControlTest, HotTabEventsFollowTheMouse) {
  TkPageControl* pc = NewPages({"A", "B", "C"});
  std::vector<std::string> events;
  pc->OnTabMouseEnter = [&](TComponent*, int I) { events.push_back("enter " + std::to_string(I)); };
  pc->OnTabMouseLeave = [&](TComponent*, int I) { events.push_back("leave " + std::to_string(I)); };
  TPoint p = TabCentre(pc, 1);
  InjectMouseMove(At(pc, p.X, p.Y));
  Pump();
  EXPECT_EQ(pc->HotTab(), 1);
  p = TabCentre(pc, 2);
  InjectMouseMove(At(pc, p.X, p.Y));
  Pump();
  InjectMouseMove(At(pc, 100, 150));  // on the page, off every tab
  Pump();
  EXPECT_EQ(pc->HotTab(), -1);
  // Moving straight from one tab to the next reports the old tab's leave before the new one's
  // enter. Moving onto the page gives a leave with no enter after it.
  EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "leave 1", "enter 2", "leave 2"}));
}

TEST_F(PageControlTest, SkinnedFaceShowsTheSkinsTabsAndPageFrame) {
  LoadProgramSkin();
  TkPageControl* pc = NewPages({"Настройки", "Журнал"});
  auto* label = new TLabel(Form);
  label->SetParent(pc->Pages(0));
  label->SetCaption("На странице");
  label->SetBounds(10, 10, 120, 16);
  Pump();
  Shot(Form, "page_control_skinned");
  // the inactive tab's inside is the skin tool's TABTOP face for state 0
  const TRect r1 = pc->SkinTabRect(1, false);
  const int mid = r1.Height() / 2;
  // The reference is made at the tab's exact size and with the form's colour, so that its pixels
  // can be compared with the tab's at the same offsets.
  TkBitmap32 ref = buttonstest::SkinShot("TABTOP", 0, r1.Width(), r1.Height(), Rgb(ColorToRGB(Form->Color())));
  ASSERT_FALSE(ref.Empty());
  // Four pixels in at mid height is inside the tab's face and left of its caption. The mask drops
  // the top byte, leaving the plain colour that PixelOf is compared with.
  EXPECT_EQ(PixelOf(pc, r1.Left + 4, r1.Top + mid), ref.At(4, mid) & 0xFFFFFF);
  // the page shows the frame section's colour, and it shows it through the page sheet too
  const uint32_t page = SectionColor("PAGECONTROL");
  // The point (200, 120) is well clear of the label, which ends at x = 130 and y = 26.
  EXPECT_EQ(PixelOf(pc->Pages(0), 200, 120), page);
  // hovering the inactive tab repaints it hot
  const uint32_t before = PixelOf(pc, r1.Left + 4, r1.Top + mid);
  InjectMouseMove(At(pc, r1.Left + 6, r1.Top + mid));
  Pump();
  TkBitmap32 hot = buttonstest::SkinShot("TABTOP", 1, r1.Width(), r1.Height(), Rgb(ColorToRGB(Form->Color())));
  ASSERT_FALSE(hot.Empty());
  EXPECT_EQ(PixelOf(pc, r1.Left + 4, r1.Top + mid), hot.At(4, mid) & 0xFFFFFF);
  // Guards the check above, which would also pass without any repaint if the skin drew both states
  // alike at this point.
  EXPECT_NE(before, hot.At(4, mid) & 0xFFFFFF) << "the skin's hot tab differs from its normal one";
}

TEST_F(PageControlTest, ActivePageSetInCodeRepaintsTheTabs) {
  LoadProgramSkin();
  TkPageControl* pc = NewPages({"Первая", "Вторая"});
  const TRect r1 = pc->SkinTabRect(1, false);
  // A spot near the top left corner of the second tab. It is read again at the same place after
  // the switch, so the rectangle is deliberately not asked for anew.
  const uint32_t inactive = PixelOf(pc, r1.Left + 4, r1.Top + 3);
  pc->SetActivePage(pc->Pages(1));
  Pump();
  EXPECT_NE(PixelOf(pc, r1.Left + 4, r1.Top + 3), inactive) << "the second tab is raised now";
  const TRect r0 = pc->SkinTabRect(0, false);
  // The first tab is compared with the earlier look of the second: at this offset, both inactive
  // tabs are expected to show the same face.
  EXPECT_EQ(PixelOf(pc, r0.Left + 4, r0.Top + 3), inactive) << "and the first one lies down";
}

TEST_F(PageControlTest, PageSwitchIsCoveredAndTheCoverGoes) {
  LoadProgramSkin();
  Manager->AnimEffects.PageChange.Active = true;
  // The animation is on but takes no time, so the cover can be seen from inside the change and is
  // gone again by the time the checks after the click run.
  Manager->AnimEffects.PageChange.Time = 0;
  TkPageControl* pc = NewPages({"A", "B"});
  bool coveredWhileAsked = false;
  pc->OnChanging = [&](TObject*, bool& A) {
    // Sampled from inside the event, which shows that the cover is put up before the control asks
    // whether the page may change.
    coveredWhileAsked = ControlCoverShown();
    A = false;
  };
  ClickAt(pc, TabCentre(pc, 1));
  EXPECT_TRUE(coveredWhileAsked);
  EXPECT_FALSE(ControlCoverShown()) << "a refused change removes the cover at once";
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  pc->OnChanging = nullptr;
  ClickAt(pc, TabCentre(pc, 1));
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  EXPECT_FALSE(ControlCoverShown());
  // the new page is on the screen, not the old look
  const uint32_t page = SectionColor("PAGECONTROL");
  EXPECT_EQ(PixelOf(pc->Pages(1), 100, 100), page);
}

TEST_F(PageControlTest, WithoutSkinTheStandardControlPaints) {
  TkPageControl* pc = NewPages({"A", "B"});
  Shot(Form, "page_control_standard");
  EXPECT_FALSE(pc->SkinData()->HasActiveSkin(false));
  // the standard page face in the button-face colour, and the tab band over the form
  EXPECT_EQ(PixelOf(pc->Pages(0), 50, 50), Rgb(ColorToRGB(clBtnFace)));
  ClickAt(pc, TabCentre(pc, 1));
  EXPECT_EQ(pc->ActivePageIndex(), 1);
}

TEST_F(PageControlTest, ReadsAndWritesItsPropertiesInLayouts) {
  // The classes are registered before the text is read, since the layout refers to them by name.
  RegisterPageControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Pages : TkPageControl {\n"
                    "    Left = 8  Top = 8  Width = 300  Height = 200\n"
                    "    ShowCloseBtns = True  ActiveIsBold = True  TabPadding = 4\n"
                    "    Style = tsFlatButtons  RotateCaptions = True  TabWidth = 30  TabHeight = 140\n"
                    "    SkinData.SkinSection = \"PAGECONTROL\"\n"
                    "    Sheet1 : TkTabSheet { Caption = \"Один\" }\n"
                    "    Sheet2 : TkTabSheet { Caption = \"Два\"  TabType = ttButton  UseCloseBtn = False\n"
                    "                          SkinData.SkinSection = \"PANEL\" }\n"
                    "  }\n"
                    "}\n",
                    TLayoutBindings());
  auto* pc = dynamic_cast<TkPageControl*>(f->FindComponent("Pages"));
  ASSERT_NE(pc, nullptr);
  ASSERT_EQ(pc->PageCount(), 2);
  EXPECT_TRUE(pc->ShowCloseBtns());
  EXPECT_TRUE(pc->ActiveIsBold());
  EXPECT_EQ(pc->TabPadding(), 4);
  EXPECT_EQ(pc->Style(), TTabStyle::tsFlatButtons);
  EXPECT_TRUE(pc->RotateCaptions());
  EXPECT_EQ(pc->TabWidth(), 30);
  EXPECT_EQ(pc->TabHeight(), 140);
  EXPECT_EQ(pc->Sheet(1)->TabType(), TkcTabType::ttButton);
  // The layout gives just the tab type. The section name follows from it, as it does when the type
  // is set in code.
  EXPECT_EQ(pc->Sheet(1)->TabSkin(), "SPEEDBUTTON");
  EXPECT_FALSE(pc->Sheet(1)->UseCloseBtn());
  EXPECT_EQ(pc->Sheet(1)->SkinData()->SkinSection(), "PANEL");
  const std::string text = WriteComponentText(f);
  // Looks for single properties instead of comparing the whole text, so the order and any further
  // properties are free to differ. A miss prints the complete text.
  for (const char* s : {"ShowCloseBtns = True", "TabType = ttButton", "UseCloseBtn = False", "TabPadding = 4",
                        "Style = tsFlatButtons", "RotateCaptions = True", "TabWidth = 30", "TabHeight = 140",
                        "SkinData.SkinSection = \"PANEL\""})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

TEST_F(PageControlTest, TabsShowTheirPagesHints) {
  TkPageControl* pc = NewPages({"A", "B"});
  pc->SetHint("Страницы");
  pc->Pages(1)->SetHint("Вторая страница");
  struct Case {
    TPoint At;
    const char* Hint;
  } cases[] = {{TabCentre(pc, 1), "Вторая страница"}, {TPoint(100, 150), "Страницы"}};
  for (const Case& c : cases) {
    THintInfo info;
    info.HintControl = pc;
    // The record starts out with the control's own hint. Over a tab the control is expected to
    // replace it with the page's hint, and over the page, at (100, 150), to leave it alone.
    info.HintStr = pc->Hint();
    info.CursorPos = c.At;
    // The message is sent directly, so no hover time is involved. A result of 0 lets the hint be
    // shown.
    EXPECT_EQ(pc->Perform(CM_HINTSHOW, 0, LPARAM(&info)), 0);
    EXPECT_EQ(info.HintStr, c.Hint);
  }
}

TEST_F(PageControlTest, WithoutSkinCloseButtonsShowTheStandardLookAndClose) {
  TkPageControl* pc = NewPages({"Один", "Два"});
  pc->SetShowCloseBtns(true);
  Pump();
  Shot(Form, "page_control_standard_close");
  const TRect tr = pc->SkinTabRect(1, false);
  TabContentLayout L;
  pc->LayoutTabContent(pc->Sheet(1), L, false, 0, TRect(0, 0, tr.Width(), tr.Height()));
  ASSERT_GT(L.CloseRect.Width(), 0);
  // the face between the cross's arms, on the left
  const TPoint c(tr.Left + L.CloseRect.Left + 1, tr.Top + (L.CloseRect.Top + L.CloseRect.Bottom) / 2);
  EXPECT_EQ(PixelOf(pc, c.X, c.Y), 0xAB5858u) << "the normal close face";
  EXPECT_EQ(PixelOf(pc, tr.Left + L.CloseRect.Left, tr.Top + L.CloseRect.Top), 0xFFFFFFu) << "its white rim";
  AdvanceMessageClock(1000);
  // Five pixels further right is offset 6 in the button, close to its middle. No OnCloseBtnClick
  // handler is set, so this also shows that a close button removes its page by default.
  Click(At(pc, c.X + 5, c.Y));
  Pump();
  EXPECT_EQ(pc->PageCount(), 1);
}

TEST_F(PageControlTest, TabPaddingFollowsCloseButtonsAndTabPadding) {
  TkPageControl* pc = NewPages({"A"});
  struct Case {
    bool Close;
    int Extra, Padding;
  } cases[] = {{false, 0, 6}, {true, 0, 15 / 2 + 7}, {false, 4, 10}, {true, 4, 15 / 2 + 7 + 4}};
  for (const Case& c : cases) {
    // One control goes through all the cases, so the padding is also seen to shrink again when the
    // buttons are switched off.
    pc->SetShowCloseBtns(c.Close);
    pc->SetTabPadding(c.Extra);
    EXPECT_EQ(pc->CloseButtonWidth(), 15) << "no skin: the standard close button";
    EXPECT_EQ(pc->SentTabPadding(), c.Padding) << c.Close << " " << c.Extra;
  }
}

TEST_F(PageControlTest, TabsOnEverySideComeFromTheirSidesSections) {
  LoadProgramSkin();
  struct Case {
    TTabPosition Position;
    const char *Tab, *Frame;
  } cases[] = {{TTabPosition::tpTop, "TABTOP", "PAGECONTROL"},
               {TTabPosition::tpBottom, "TABBOTTOM", "PAGECONTROLBOTTOM"},
               {TTabPosition::tpLeft, "TABLEFT", "PAGECONTROLLEFT"},
               {TTabPosition::tpRight, "TABRIGHT", "PAGECONTROLRIGHT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tab);
    TkPageControl* pc = NewPages({"Настройки", "Журнал"});
    pc->SetTabPosition(c.Position);
    Pump();
    Shot(Form, (std::string("page_control_") + c.Tab).c_str());
    EXPECT_EQ(pc->PositionSection(), c.Frame);
    // the band of tabs and the page frame share the control, the band on the tabs' side
    const TRect band = pc->TabBandRect(), frame = pc->PageFrameRect(), r1 = pc->SkinTabRect(1, false);
    const int W = pc->Width(), H = pc->Height();
    // The band is whatever the frame leaves free on the tabs' side. The entries are picked by the
    // position's numeric value, so they have to stay in the order top, bottom, left, right.
    const TRect expectBand[] = {{0, 0, W, frame.Top}, {0, frame.Bottom, W, H}, {0, 0, frame.Left, H}, {frame.Right, 0, W, H}};
    EXPECT_EQ(band, expectBand[int(c.Position)]);
    EXPECT_TRUE(band.Width() > 0 && band.Height() > 0 && frame.Width() > 0 && frame.Height() > 0);
    EXPECT_TRUE(r1.Left >= band.Left && r1.Right <= band.Right && r1.Top >= band.Top && r1.Bottom <= band.Bottom);
    // the inactive tab is the skin tool's face of its side's section wherever its caption is not
    TabContentLayout L;
    pc->LayoutTabContent(pc->Sheet(1), L, false, 0, TRect(0, 0, r1.Width(), r1.Height()));
    TRect text = L.TextRect;
    // Two pixels of margin keep the edges of the letters out of the comparison.
    text = TRect(text.Left - 2, text.Top - 2, text.Right + 2, text.Bottom + 2);
    TkBitmap32 ref = buttonstest::SkinShot(c.Tab, 0, r1.Width(), r1.Height(), Rgb(ColorToRGB(Form->Color())));
    ASSERT_FALSE(ref.Empty());
    // (the raised active tab overlaps its neighbour by 2 pixels)
    const TRect raised = pc->SkinTabRect(0, true);
    int differ = 0, compared = 0, sideOnly = 0;
    // The top face at the same size serves as a contrast. Without it, a control that drew TABTOP
    // on every side could pass if the sections happened to look the same.
    TkBitmap32 top = buttonstest::SkinShot("TABTOP", 0, r1.Width(), r1.Height(), Rgb(ColorToRGB(Form->Color())));
    for (int y = 0; y < r1.Height(); ++y)
      for (int x = 0; x < r1.Width(); ++x) {
        if (x >= text.Left && x < text.Right && y >= text.Top && y < text.Bottom) continue;
        const int px = r1.Left + x, py = r1.Top + y;
        if (px >= raised.Left && px < raised.Right && py >= raised.Top && py < raised.Bottom) continue;
        ++compared;
        // differ counts pixels where the control departs from its side's section, sideOnly those
        // where that section departs from the top one.
        differ += PixelOf(pc, px, py) != (ref.At(x, y) & 0xFFFFFF);
        sideOnly += (ref.At(x, y) & 0xFFFFFF) != (top.At(x, y) & 0xFFFFFF);
      }
    // Makes sure that at least an eighth of the tab was compared; if the caption and the raised
    // tab covered nearly everything, zero differences would prove little.
    EXPECT_GT(compared, r1.Width() * r1.Height() / 8);
    EXPECT_EQ(differ, 0);
    if (c.Position != TTabPosition::tpTop) {
      EXPECT_GT(sideOnly, 0) << "the side's face is not the top one";
    }
    // the caption is there: rotated on a side column, across the tab otherwise
    const bool column = c.Position == TTabPosition::tpLeft || c.Position == TTabPosition::tpRight;
    EXPECT_EQ(L.TextRect.Height() > L.TextRect.Width(), column);
    Form->Hide();
  }
}

TEST_F(PageControlTest, TabImagesShowBesideTheCaptionsAndNarrowThePadding) {
  LoadProgramSkin();
  TkPageControl* pc = NewPages({"Настройки", "Журнал"});
  auto* images = new TImageList(Form);
  // Both colours read the same with red and blue swapped, so they can be compared with pixel
  // values without conversion.
  const TColor colours[] = {TColor(0x00A000), TColor(0xC000C0)};
  for (TColor col : colours) {
    TBitmap b;
    b.SetSize(16, 16);
    b.Canvas()->Brush()->SetColor(col);
    b.Canvas()->FillRect(TRect(0, 0, 16, 16));
    images->Add(&b, nullptr);
  }
  // Measured before the images are set, as the base for the width check below.
  const int plainWidth = pc->SkinTabRect(0, false).Width();
  pc->SetImages(images);
  // Page 0 takes the second image, so a control that used the page index instead of the image
  // index would show the wrong colour.
  pc->Pages(0)->SetImageIndex(1);
  pc->Pages(1)->SetImageIndex(-1);
  Pump();
  Shot(Form, "page_control_images");
  EXPECT_EQ(pc->SentTabPadding(), 4);
  // The padding falls from 6 to 4 on both sides, which takes off 4, while the image and its gap
  // add 16 + 6 = 22. The tab ends up 18 pixels wider.
  EXPECT_EQ(pc->SkinTabRect(0, false).Width(), plainWidth - 2 * (6 - 4) + 16 + 6) << "the image and its gap widen the tab";
  for (TTabPosition p : {TTabPosition::tpTop, TTabPosition::tpLeft}) {
    pc->SetTabPosition(p);
    Pump();
    SCOPED_TRACE(int(p));
    // the active tab shows image 1 where its layout puts it; the other tab has none
    TabContentLayout L;
    const TRect r0 = pc->SkinTabRect(0, true);
    pc->LayoutTabContent(pc->Sheet(0), L, false, 2, TRect(0, 0, r0.Width(), r0.Height()));
    ASSERT_EQ(L.ImageRect.Width(), 16);
    const TPoint mid((L.ImageRect.Left + L.ImageRect.Right) / 2, (L.ImageRect.Top + L.ImageRect.Bottom) / 2);
    EXPECT_EQ(PixelOf(pc, r0.Left + mid.X, r0.Top + mid.Y), 0xC000C0u);
    if (p == TTabPosition::tpTop) EXPECT_GE(L.TextRect.Left, L.ImageRect.Right + 6) << "the caption after the image";
    else EXPECT_LE(L.TextRect.Bottom, L.ImageRect.Top) << "the caption above the image, reading upwards";
    // The size of the rectangle does not matter here: with image index -1 the layout reserves no
    // room for an image.
    pc->LayoutTabContent(pc->Sheet(1), L, false, 0, TRect(0, 0, 60, 60));
    EXPECT_EQ(L.ImageRect.Width(), 0);
  }
  EXPECT_EQ(pc->PositionSection(), "PAGECONTROLLEFT");
  pc->SetTabPosition(TTabPosition::tpTop);
  Pump();
  EXPECT_EQ(pc->PositionSection(), "PAGECONTROL") << "back on top, the control's own frame section";
  // The resolved section index is checked along with the name, because it too has to return from
  // the left side's frame section.
  EXPECT_EQ(pc->SkinData()->SectionIndex, Manager->FindSectionIndex("PAGECONTROL"));
  pc->SetImages(nullptr);
  EXPECT_EQ(pc->SentTabPadding(), 6);
}

TEST_F(PageControlTest, RotateCaptionsStandsTabsAcrossTheirRowAndTurnsTheCaptions) {
  LoadProgramSkin();
  for (TTabPosition p : {TTabPosition::tpTop, TTabPosition::tpBottom, TTabPosition::tpLeft}) {
    SCOPED_TRACE(int(p));
    TkPageControl* pc = NewPages({"Настройки", "Журнал"}, 420, 300);
    pc->SetTabPosition(p);
    Pump();
    const bool side = p == TTabPosition::tpLeft;
    // The tab's size with its caption unturned is the base for the sizes expected below and for
    // the return to it at the end.
    const TRect before = pc->SkinTabRect(1, false);
    pc->SetRotateCaptions(true);
    Pump();
    Shot(Form, ("page_control_rotated_" + std::to_string(int(p))).c_str());
    const TRect r = pc->SkinTabRect(1, false);
    // as thick as the tab was, and 140 across the row
    EXPECT_EQ(side ? r.Height() : r.Width(), side ? before.Width() : before.Height());
    // The new extent across the row is the old height, but at least 140. A top tab of 70 by 20
    // would become 20 wide and 140 high; a left tab 20 wide and 70 high would become 140 wide and
    // 20 high.
    EXPECT_EQ(side ? r.Width() : r.Height(), std::max<int>(side ? before.Height() : before.Height(), 140));
    // TabWidth is the tab's size along its row, so on the left side it shows up as the height of
    // the rectangle.
    EXPECT_EQ(pc->TabWidth(), side ? before.Width() : before.Height());
    // Captions on a side column already read upwards, so turning them there lays them flat. That
    // is why the left side reports unrotated captions while the option is on.
    EXPECT_EQ(pc->CaptionsRotated(), !side);
    // the caption over the skin's face of the tab runs along the tab's long side
    TkBitmap32 ref = buttonstest::SkinShot(side ? "TABLEFT" : p == TTabPosition::tpTop ? "TABTOP" : "TABBOTTOM", 0,
                                           r.Width(), r.Height(), Rgb(ColorToRGB(Form->Color())));
    ASSERT_FALSE(ref.Empty());
    // Whatever differs from the bare face of the same section and size is taken to be the caption.
    const TRect ink = InkBounds(pc, 1, [&](int X, int Y, uint32_t Px) { return Px != (ref.At(X, Y) & 0xFFFFFF); });
    ASSERT_GT(ink.Width(), 0) << "the caption is drawn";
    if (side) EXPECT_GT(ink.Width(), 2 * ink.Height());
    else EXPECT_GT(ink.Height(), 2 * ink.Width());
    // turned off, the tabs size themselves from their captions again
    pc->SetRotateCaptions(false);
    Pump();
    EXPECT_EQ(pc->SkinTabRect(1, false), before);
    // A width and height of 0 stand for tabs sized by their content, so the measured values must
    // not stay behind.
    EXPECT_EQ(pc->TabWidth(), 0);
    EXPECT_EQ(pc->TabHeight(), 0);
    // on a hidden form the tabs are measured before the window makes way for a new one
    Form->Hide();
    pc->SetRotateCaptions(true);
    // Read without a Pump and before the form is shown again, so the size must already be known
    // when the setter returns.
    EXPECT_EQ(pc->TabWidth(), side ? before.Width() : before.Height());
    Form->Show();
    Pump();
    EXPECT_EQ(side ? pc->SkinTabRect(1, false).Height() : pc->SkinTabRect(1, false).Width(), pc->TabWidth());
    Form->Hide();
  }
}

TEST_F(PageControlTest, RotatedCaptionsWithoutSkinAreDrawnTurned) {
  for (TTabPosition p : {TTabPosition::tpTop, TTabPosition::tpLeft}) {
    SCOPED_TRACE(int(p));
    const bool side = p == TTabPosition::tpLeft;
    TkPageControl* pc = NewPages({"Настройки", "Журнал"}, 420, 300);
    pc->SetTabPosition(p);
    pc->SetRotateCaptions(true);
    Pump();
    Shot(Form, ("page_control_rotated_standard_" + std::to_string(int(p))).c_str());
    // turned text is drawn unhinted, so its strokes are grey rather than black: ink is any dark pixel
    const TRect ink = InkBounds(pc, 1, [](int, int, uint32_t Px) {
      // Each channel has to be below 0x70: 0x606060 counts as ink, 0x808080 does not. Without a
      // skin there is no reference face to compare with.
      return ((Px >> 16) & 0xFF) < 0x70 && ((Px >> 8) & 0xFF) < 0x70 && (Px & 0xFF) < 0x70;
    });
    ASSERT_GT(ink.Height(), 0);
    if (side) EXPECT_GT(ink.Width(), 2 * ink.Height()) << "the caption lies flat in its wide tab";
    else EXPECT_GT(ink.Height(), 2 * ink.Width()) << "the caption reads upwards in its tall tab";
    // no caption spills out of its tab over the band beside the tabs, nor over the tab's edges
    const TRect band = pc->TabBandRect(), r0 = pc->SkinTabRect(0, true), r1 = pc->SkinTabRect(1, false);
    int overEdges = 0;
    for (int y = r1.Top; y < r1.Bottom; ++y)
      for (int x = r1.Left; x < r1.Right; ++x)
        if (y < r1.Top + 2 || y >= r1.Bottom - 2 || x < r1.Left + 2 || x >= r1.Right - 2) overEdges += PixelOf(pc, x, y) == 0;
    EXPECT_EQ(overEdges, 0);
    int spilled = 0;
    for (int y = band.Top; y < band.Bottom; ++y)
      for (int x = band.Left; x < band.Right; ++x)
        if (!r0.Contains(TPoint(x, y)) && !r1.Contains(TPoint(x, y))) spilled += PixelOf(pc, x, y) == 0;
    EXPECT_EQ(spilled, 0);
    // The centre comes from the turned tab's rectangle, so this shows that hit testing follows the
    // new shape.
    ClickAt(pc, TabCentre(pc, 1));
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    Form->Hide();
  }
}

TEST_F(PageControlTest, ButtonStylesPaintTabsFromTheButtonSections) {
  LoadProgramSkin();
  struct Case {
    TTabStyle Style;
    const char* Section;
  } cases[] = {{TTabStyle::tsButtons, "BUTTON"}, {TTabStyle::tsFlatButtons, "TOOLBUTTON"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Section);
    TkPageControl* pc = NewPages({"Настройки", "Журнал", "Связь"});
    pc->SetStyle(c.Style);
    Pump();
    Shot(Form, (std::string("page_control_") + c.Section).c_str());
    // the active button is not raised out of its row
    EXPECT_EQ(pc->SkinTabRect(0, true), pc->SkinTabRect(0, false));
    const TRect r1 = pc->SkinTabRect(1, false), r2 = pc->SkinTabRect(2, false);
    EXPECT_GT(r2.Left, r1.Right) << "buttons stand apart";
    // the inactive button is the skin tool's face of the section wherever its caption is not
    TabContentLayout L;
    pc->LayoutTabContent(pc->Sheet(1), L, false, 0, TRect(0, 0, r1.Width(), r1.Height()));
    const TRect text(L.TextRect.Left - 2, L.TextRect.Top - 2, L.TextRect.Right + 2, L.TextRect.Bottom + 2);
    TkBitmap32 ref = buttonstest::SkinShot(c.Section, 0, r1.Width(), r1.Height(), Rgb(ColorToRGB(Form->Color())));
    ASSERT_FALSE(ref.Empty());
    // No strip has to be left out for a raised neighbour here, because the buttons do not overlap;
    // the caption is the one area skipped.
    int differ = 0;
    for (int y = 0; y < r1.Height(); ++y)
      for (int x = 0; x < r1.Width(); ++x)
        if (!(x >= text.Left && x < text.Right && y >= text.Top && y < text.Bottom))
          differ += PixelOf(pc, r1.Left + x, r1.Top + y) != (ref.At(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
    // and a click on a button still changes the page
    ClickAt(pc, TabCentre(pc, 2));
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    Form->Hide();
  }
}

}  // namespace
