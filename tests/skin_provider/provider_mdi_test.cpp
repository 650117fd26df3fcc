// A skinned multiple-document form: the client adapter shows the form image's MDIAREA under the
// client, the maximised child's buttons sit in the main form's menu line and act on the child,
// cascading refreshes the frame, the client scrolls only when the thumb is let go, a child's
// system command never leaves the main form's painting suspended; the title names the maximised
// child, the menu line shows a merged child menu, the window menu lists the children, the icons
// window covers the menu line's end during a child's menu, and a print shows the children.
#include <set>
#include <string>
#include <vector>

#include "classlib/sysutils.h"
#include "platform/user/mdi.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/mdi_wnd.h"
#include "skin/forms/scroll_wnd.h"
#include "tests/skin_provider/provider_fixture.h"

namespace providertest {
namespace {

class ProviderMdiTest : public ProviderTest {
protected:
  void SetUp() override {
    ProviderTest::SetUp();
    Main = new TForm(Application);
    Application->SetMainForm(Main);
    Main->SetBounds(40, 40, 640, 480);
    Main->SetCaption("Документы");
    Main->SetFormStyle(TFormStyle::fsMDIForm);
    auto* menu = new TMainMenu(Main);
    for (const char* caption : {"&Файл", "&Окно"}) {
      auto* item = new TMenuItem(menu);
      item->SetCaption(caption);
      menu->Items()->Add(item);
    }
    Main->SetMenu(menu);
    Main->Show();
    Pump();
  }
  TForm* Child(const char* Caption, int X, int Y) {
    auto* c = new TForm(Application);
    c->SetFormStyle(TFormStyle::fsMDIChild);
    c->SetCaption(Caption);
    c->SetBounds(X, Y, 260, 180);
    c->Show();
    Pump();
    return c;
  }
  // The main window's pixel at a window point, and the provider image's pixel there.
  uint32_t WindowPixel(int X, int Y) {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    GetWindowSurface(Main->Handle(), &px, &w, &h);
    return px[size_t(Y) * size_t(w) + size_t(X)] & 0xFFFFFF;
  }
  uint32_t ImagePixel(int X, int Y) { return ProviderOf(Main)->CacheBitmap()->At(X, Y) & 0xFFFFFF; }
  RECT ClientPlace() {
    RECT c, f;
    GetWindowRect(Main->ClientHandle(), &c);
    GetWindowRect(Main->Handle(), &f);
    return RECT{c.left - f.left, c.top - f.top, c.right - f.left, c.bottom - f.top};
  }
  TForm* Main = nullptr;
};

TEST_F(ProviderMdiTest, TheClientShowsTheFormImageUnderItWithItsEdge) {
  skin::TkSkinProvider* p = ProviderOf(Main);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->MdiSupport);
  EXPECT_EQ(skin::MainMdiProvider(), p);
  auto* adapter = dynamic_cast<skin::TkcMDIWnd*>(skin::GetWindowAdapter(Main->ClientHandle()));
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter, p->MdiSupport->ClientAdapter);
  EXPECT_EQ(adapter->MDIParentForm, Main);
  InvalidateRect(Main->ClientHandle(), nullptr, TRUE);
  Pump();
  // inside the client and on its 2-pixel edge the window shows the form image's pixels
  const RECT c = ClientPlace();
  ASSERT_GT(c.right - c.left, 100);
  const POINT points[] = {{c.left + 40, c.top + 40},      {c.right - 30, c.bottom - 30}, {c.left, c.top + 50},
                          {c.left + 1, c.bottom - 10},    {c.right - 1, c.top + 10},     {c.left + 60, c.bottom - 2}};
  for (const POINT& q : points) EXPECT_EQ(WindowPixel(q.x, q.y), ImagePixel(q.x, q.y)) << q.x << "," << q.y;
  // the picture is the skin's MDI area, not the form's background
  const int mdi = M->FindSectionIndex("MDIAREA");
  ASSERT_GE(mdi, 0);
  EXPECT_NE(WindowPixel(c.left + 40, c.top + 40), WindowPixel(4, c.top - 4));
  // the skin going takes the adapter away; it comes back with the skin
  M->SetActive(false);
  Pump();
  EXPECT_FALSE(p->MdiSupport);
  EXPECT_EQ(skin::GetWindowAdapter(Main->ClientHandle()), nullptr);
  M->SetActive(true);
  Pump();
  Main->Hide();
  Main->Show();
  Pump();
  ASSERT_TRUE(p->MdiSupport);
  EXPECT_NE(p->MdiSupport->ClientAdapter, nullptr);
}

TEST_F(ProviderMdiTest, TheMaximisedChildsButtonsInTheMenuLineActOnTheChild) {
  TForm* a = Child("Первый", 10, 10);
  TForm* b = Child("Второй", 60, 50);
  skin::TkSkinProvider* p = ProviderOf(Main);
  EXPECT_FALSE(p->ShowsMdiChildButtons());
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  ASSERT_TRUE(p->ShowsMdiChildButtons());
  // the three buttons stand at the right end of the menu line, in the order minimise, restore, close
  const TRect close = p->MdiButtonClose.Rect, restore = p->MdiButtonRestore.Rect, min = p->MdiButtonMin.Rect;
  EXPECT_LT(min.Right, restore.Left + 1);
  EXPECT_LT(restore.Right, close.Left + 1);
  const skin::TkcFrameGeometry g = p->Geometry();
  EXPECT_GE(close.Top, g.Border + g.Caption);
  EXPECT_LE(close.Bottom, g.ClientTop);
  struct {
    TRect R;
    int Code;
  } hits[] = {{close, 101}, {restore, 102}, {min, 103}};
  for (auto& h : hits) EXPECT_EQ(HitAt(Main, Center(h.R).x, Center(h.R).y), h.Code);
  // they are painted: the close glyph differs from the menu line just left of the minimise button
  EXPECT_NE(WindowPixel(Center(close).x, Center(close).y), WindowPixel(min.Left - 6, Center(min).y));
  Shot(Main, "mdi_maximized_child");
  // a press that leaves the button runs nothing
  const POINT cs = ScreenOf(Main, Center(close).x, Center(close).y);
  InjectMouseMove(cs);
  InjectMouseButton(cs, TInputButton::Left, true);
  InjectMouseMove(POINT{cs.x - 200, cs.y + 100});
  InjectMouseButton(POINT{cs.x - 200, cs.y + 100}, TInputButton::Left, false);
  Pump();
  EXPECT_TRUE(IsZoomed(b->Handle()));
  // restore brings the child back to its place; the buttons go
  ClickWindowPoint(Main, Center(restore));
  EXPECT_FALSE(IsZoomed(b->Handle()));
  EXPECT_FALSE(p->ShowsMdiChildButtons());
  // close acts on the maximised child: freed by its handler, the other one is active
  b->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  ClickWindowPoint(Main, Center(p->MdiButtonClose.Rect));
  Pump();
  EXPECT_EQ(Main->MDIChildCount(), 1);
  EXPECT_EQ(Main->ActiveMDIChild(), a);
}

// A right-to-left main form has the maximised child's buttons at the left end of its menu line, in
// the mirror image (close leftmost), clear of its titles, which start at the line's right end.
TEST_F(ProviderMdiTest, ARightToLeftMenuLineHasTheChildsButtonsAtItsLeftEnd) {
  struct TLocaleBack {
    bool Was = SysLocale.MiddleEast;
    ~TLocaleBack() { SysLocale.MiddleEast = Was; }
  } back;
  SysLocale.MiddleEast = true;
  Main->SetBiDiMode(TBiDiMode::bdRightToLeft);
  Child("Первый", 10, 10);
  TForm* b = Child("Второй", 60, 50);
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  skin::TkSkinProvider* p = ProviderOf(Main);
  ASSERT_TRUE(p->ShowsMdiChildButtons());
  const TRect close = p->MdiButtonClose.Rect, restore = p->MdiButtonRestore.Rect, min = p->MdiButtonMin.Rect;
  const skin::TkcFrameGeometry g = p->Geometry();
  EXPECT_LT(close.Left - g.Border, 8) << "at the line's left end";
  EXPECT_LT(close.Right, restore.Left + 1);
  EXPECT_LT(restore.Right, min.Left + 1);
  struct {
    TRect R;
    int Code;
  } hits[] = {{close, 101}, {restore, 102}, {min, 103}};
  for (auto& h : hits) EXPECT_EQ(HitAt(Main, Center(h.R).x, Center(h.R).y), h.Code);
  EXPECT_NE(WindowPixel(Center(close).x, Center(close).y), WindowPixel(min.Right + 6, Center(min).y)) << "painted";
  // the titles lie right of the buttons, the first at the right end
  const RECT wr = WindowRect(Main);
  HMENU bar = GetMenu(Main->Handle());
  TMenuItem* file = Main->Menu()->Items()->Items(0);
  RECT first{};
  bool found = false;
  for (int i = 0; i < GetMenuItemCount(bar) && !found; ++i) {
    MENUITEMINFOA mii;
    mii.fMask = MIIM_DATA;
    found = GetMenuItemInfoA(bar, UINT(i), TRUE, &mii) && mii.dwItemData == reinterpret_cast<ULONG_PTR>(file) &&
            GetMenuItemRect(Main->Handle(), bar, UINT(i), &first);
  }
  ASSERT_TRUE(found);
  EXPECT_GT(first.left - wr.left, min.Right);
  EXPECT_LT(g.Width - g.Border - (first.right - wr.left), 8) << "the first title at the line's right end";
  Shot(Main, "mdi_right_to_left_maximized_child");
  Main->SetBiDiMode(TBiDiMode::bdLeftToRight);
}

TEST_F(ProviderMdiTest, TheMaximisedChildsButtonsLightUpUnderTheMouseAndShowThePress) {
  Child("Первый", 10, 10);
  TForm* b = Child("Второй", 60, 50);
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  skin::TkSkinProvider* p = ProviderOf(Main);
  ASSERT_TRUE(p->ShowsMdiChildButtons());
  // each button reads on the light menu line: its plate differs from the line beside it
  const TRect min = p->MdiButtonMin.Rect;
  const uint32_t line = WindowPixel(min.Left - 6, Center(min).y);
  auto look = [&](const TRect& R) {
    std::vector<uint32_t> px;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) px.push_back(WindowPixel(x, y));
    return px;
  };
  auto differing = [&](const TRect& R) {
    int n = 0;
    for (uint32_t c : look(R)) n += c != line;
    return n;
  };
  for (const TRect& r : {p->MdiButtonMin.Rect, p->MdiButtonRestore.Rect, p->MdiButtonClose.Rect})
    EXPECT_GT(differing(r), r.Width() * r.Height() / 2);
  Shot(Main, "mdi_menu_line_buttons_normal");
  const TRect close = p->MdiButtonClose.Rect, restore = p->MdiButtonRestore.Rect;
  const std::vector<uint32_t> normal = look(close), restoreNormal = look(restore);
  const POINT over = ScreenOf(Main, Center(close).x, Center(close).y);
  InjectMouseMove(over);
  Pump();
  EXPECT_EQ(p->MdiButtonClose.State, 1);
  const std::vector<uint32_t> hot = look(close);
  EXPECT_NE(hot, normal) << "the hot button shows on the screen";
  EXPECT_EQ(look(restore), restoreNormal) << "only the button under the mouse lights up";
  Shot(Main, "mdi_menu_line_buttons_hot");
  // the mouse gone into the document, the button is plain again; back over it, hot again
  const RECT c = ClientPlace();
  InjectMouseMove(ScreenOf(Main, (c.left + c.right) / 2, (c.top + c.bottom) / 2));
  Pump();
  EXPECT_EQ(p->MdiButtonClose.State, 0);
  EXPECT_EQ(look(close), normal);
  InjectMouseMove(over);
  Pump();
  EXPECT_EQ(look(close), hot);
  InjectMouseButton(over, TInputButton::Left, true);
  Pump();
  EXPECT_EQ(p->MdiButtonClose.State, 2);
  const std::vector<uint32_t> pressed = look(close);
  EXPECT_NE(pressed, hot);
  EXPECT_NE(pressed, normal);
  Shot(Main, "mdi_menu_line_buttons_pressed");
  // held and moved off the button, it comes up; back over it, it is pressed again
  const POINT away{over.x - 200, over.y + 100};
  InjectMouseMove(away);
  Pump();
  EXPECT_EQ(look(close), normal);
  InjectMouseMove(over);
  Pump();
  EXPECT_EQ(look(close), pressed);
  // released away from it: no command, and every button is back to normal
  InjectMouseMove(away);
  InjectMouseButton(away, TInputButton::Left, false);
  Pump();
  EXPECT_TRUE(IsZoomed(b->Handle()));
  EXPECT_EQ(look(close), normal);
  EXPECT_EQ(p->MdiButtonClose.State, 0);
  // a press cut short by another window taking the mouse leaves nothing pressed (a quick second
  // press, as this one is, presses the button as the first did)
  InjectMouseMove(over);
  InjectMouseButton(over, TInputButton::Left, true);
  Pump();
  ASSERT_EQ(p->MdiButtonClose.State, 2);
  SetCapture(b->Handle());
  ReleaseCapture();
  Pump();
  EXPECT_EQ(p->MdiButtonClose.State, 0);
  InjectMouseButton(over, TInputButton::Left, false);
  Pump();
  EXPECT_TRUE(IsZoomed(b->Handle())) << "a release after the press was cut short runs nothing";
}

TEST_F(ProviderMdiTest, TheNextChildTakesTheClosedMaximisedChildsPlaceInTitleAndMenuLine) {
  TForm* children[] = {Child("Первый", 10, 10), Child("Второй", 60, 50), Child("Третий", 110, 90)};
  for (TForm* c : children) c->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  skin::TkSkinProvider* p = ProviderOf(Main);
  const skin::TkcFrameGeometry g = p->Geometry();
  auto caption = [&] {
    std::vector<uint32_t> px;
    for (int y = g.Border; y < g.Border + g.Caption; ++y)
      for (int x = g.Border; x < p->MinimizeBtn.Rect.Left - 2; ++x) px.push_back(WindowPixel(x, y));
    return px;
  };
  auto title = [&] {
    char t[256] = {0};
    GetWindowTextA(Main->Handle(), t, sizeof t);
    return std::string(t);
  };
  const std::vector<uint32_t> plain = caption();
  children[2]->SetWindowState(TWindowState::wsMaximized);
  Pump();
  const std::vector<uint32_t> third = caption();
  // closed from its button in the menu line, the maximised child hands its state to the next one
  ClickWindowPoint(Main, Center(p->MdiButtonClose.Rect));
  Pump();
  ASSERT_EQ(Main->MDIChildCount(), 2);
  ASSERT_EQ(Main->ActiveMDIChild(), children[1]);
  EXPECT_TRUE(IsZoomed(children[1]->Handle()));
  EXPECT_EQ(title(), "Документы – [Второй]");
  const std::vector<uint32_t> second = caption();
  EXPECT_NE(second, plain);
  EXPECT_NE(second, third) << "the painted title names the new maximised child";
  ASSERT_TRUE(p->ShowsMdiChildButtons());
  const TRect close = p->MdiButtonClose.Rect, min = p->MdiButtonMin.Rect;
  EXPECT_NE(WindowPixel(Center(close).x, Center(close).y), WindowPixel(min.Left - 6, Center(min).y));
  EXPECT_EQ(HitAt(Main, Center(close).x, Center(close).y), 101);
  // closed through its system command too; the last one leaves the plain title and no buttons
  children[1]->Close();
  Pump();
  ASSERT_EQ(Main->ActiveMDIChild(), children[0]);
  EXPECT_TRUE(IsZoomed(children[0]->Handle()));
  EXPECT_EQ(title(), "Документы – [Первый]");
  children[0]->Close();
  Pump();
  EXPECT_EQ(Main->MDIChildCount(), 0);
  EXPECT_EQ(title(), "Документы");
  EXPECT_FALSE(p->ShowsMdiChildButtons());
  EXPECT_EQ(caption(), plain);
}

TEST_F(ProviderMdiTest, AChildPrintsTheClientBackgroundTheScreenShowsActiveOrNot) {
  TForm* a = Child("Первый", 10, 10);
  TForm* b = Child("Второй", 300, 120);
  auto compare = [&](TForm* F, const char* What) {
    const RECT fr = WindowRect(F), wr = WindowRect(Main);
    skin::TkBitmap32 shot(fr.right - fr.left, fr.bottom - fr.top, 0);
    skin::TkBitmapDc dc(shot);
    SendMessageA(F->Handle(), WM_PRINT, WPARAM(dc.Dc()), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    dc.StoreInto(shot);
    skin::TkBitmap32 image;
    ProviderOf(F)->PaintFormImage(image);
    // down the client, where a background that changes with the row would show
    for (int y = 4; y < F->ClientHeight(); y += 16) {
      const TPoint s = F->ClientToScreen(TPoint(40, y));
      const uint32_t screen = WindowPixel(s.X - wr.left, s.Y - wr.top);
      EXPECT_EQ(shot.At(s.X - fr.left, s.Y - fr.top) & 0xFFFFFFu, screen) << What << " printed, row " << y;
      EXPECT_EQ(image.At(s.X - fr.left, s.Y - fr.top) & 0xFFFFFFu, screen) << What << " form image, row " << y;
    }
  };
  // the first child was painted active and is inactive now; activation changes it back
  compare(a, "inactive");
  compare(b, "active");
  a->BringToFront();
  Pump();
  compare(a, "active again");
  compare(b, "inactive");
}

TEST_F(ProviderMdiTest, AChildsSystemCommandsLeaveTheMainFormsPaintingOn) {
  Child("Первый", 10, 10);
  TForm* b = Child("Второй", 60, 50);
  skin::TkSkinProvider* p = ProviderOf(Main);
  b->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  struct {
    const char* What;
    WPARAM Command;
  } cases[] = {{"minimise", SC_MINIMIZE}, {"restore", SC_RESTORE}, {"next window", SC_NEXTWINDOW},
               {"key menu", SC_KEYMENU},  {"close", SC_CLOSE}};
  for (auto& c : cases) {
    if (!Main->ActiveMDIChild()) break;
    TCustomForm* child = Main->ActiveMDIChild();
    child->SetWindowState(TWindowState::wsMaximized);
    Pump();
    ASSERT_TRUE(IsZoomed(child->Handle())) << c.What;
    SendMessageA(child->Handle(), WM_SYSCOMMAND, c.Command, 0);
    Pump();
    EXPECT_FALSE(p->SkinData->PaintLocked) << c.What;
    EXPECT_EQ(p->SkinData->UpdateDepth, 0) << c.What;
  }
}

TEST_F(ProviderMdiTest, CascadingRefreshesTheFrameAndTheThumbScrollsOnlyWhenLetGo) {
  TForm* a = Child("Первый", 10, 10);
  TForm* b = Child("Второй", 60, 50);
  Main->Cascade();
  Pump();
  EXPECT_FALSE(GetWindowLongA(b->Handle(), GWL_STYLE) & WS_SYSMENU);  // the active child's
  EXPECT_TRUE(GetWindowLongA(a->Handle(), GWL_STYLE) & WS_SYSMENU);
  // thumb tracking moves nothing; the release scrolls 8 pixels a position past the last tracked one
  HWND client = Main->ClientHandle();
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  si.nMin = 0;
  si.nMax = 20;
  si.nPage = 5;
  si.nPos = 6;
  SetScrollInfo(client, SB_VERT, &si, FALSE);
  const int topBefore = a->Top();
  SendMessageA(client, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 6), 0);
  Pump();
  EXPECT_EQ(a->Top(), topBefore);
  skin::ScrollTrackState().LastTrackPos = 3;
  SendMessageA(client, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 6), 0);
  Pump();
  skin::ScrollTrackState().LastTrackPos = -1;
  EXPECT_EQ(a->Top(), topBefore + (6 - 0 - 3 + 1) * 8);
  Shot(Main, "mdi_two_children");
}

TEST_F(ProviderMdiTest, TheSkinnedFrameNamesTheMaximisedChildAndShowsItsMergedMenu) {
  Main->Menu()->Items()->Items(1)->SetGroupIndex(9);  // "&Окно"
  TForm* a = Child("Первый", 10, 10);
  TForm* b = Child("Второй", 60, 50);
  auto* menu = new TMainMenu(b);
  auto* edit = new TMenuItem(b);
  edit->SetCaption("&Правка");
  edit->SetGroupIndex(1);
  menu->Items()->Add(edit);
  b->SetMenu(menu);
  Pump();
  skin::TkSkinProvider* p = ProviderOf(Main);
  const skin::TkcFrameGeometry g = p->Geometry();
  // the caption band, left of the title buttons, and the menu line as the window shows them
  auto band = [&](int Top, int Bottom, int Right) {
    std::vector<uint32_t> px;
    for (int y = Top; y < Bottom; ++y)
      for (int x = g.Border; x < Right; ++x) px.push_back(WindowPixel(x, y));
    return px;
  };
  const int captionRight = p->MinimizeBtn.Rect.Left - 2;
  auto caption = [&] { return band(g.Border, g.Border + g.Caption, captionRight); };
  HMENU bar = Main->Menu()->Handle();
  // the pixels where the menu tracking has the line's item 1: the child's "Правка" while merged
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  RECT item, f = WindowRect(Main);
  GetMenuItemRect(Main->Handle(), bar, 1, &item);
  auto itemPixels = [&] {
    std::vector<uint32_t> px;
    for (int y = item.top - f.top; y < item.bottom - f.top; ++y)
      for (int x = item.left - f.left; x < item.right - f.left; ++x) px.push_back(WindowPixel(x, y));
    return px;
  };
  const std::vector<uint32_t> merged = itemPixels();
  EXPECT_GT(std::set<uint32_t>(merged.begin(), merged.end()).size(), 1u) << "the merged item is painted";
  const std::vector<uint32_t> restored = caption();
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  char title[256] = {0};
  GetWindowTextA(Main->Handle(), title, sizeof title);
  EXPECT_STREQ(title, "Документы – [Второй]");
  EXPECT_EQ(Main->Caption(), "Документы");
  EXPECT_NE(caption(), restored) << "the frame's caption names the child";
  Shot(Main, "mdi_maximized_child_title");
  // the name follows the maximised child's caption, and goes with the restore
  const std::vector<uint32_t> named = caption();
  b->SetCaption("Переименован");
  Pump();
  EXPECT_NE(caption(), named);
  EXPECT_NE(caption(), restored);
  b->SetWindowState(TWindowState::wsNormal);
  Pump();
  EXPECT_EQ(caption(), restored);
  // a maximised child that is freed takes its name out of the painted title: the next child
  // comes up maximised in its place, and its restore brings the plain title back
  TForm* c = Child("Третий", 20, 20);
  c->SetWindowState(TWindowState::wsMaximized);
  Pump();
  const std::vector<uint32_t> third = caption();
  EXPECT_NE(third, restored);
  delete c;
  Pump();
  EXPECT_NE(caption(), third);
  ASSERT_TRUE(IsZoomed(b->Handle()));
  b->SetWindowState(TWindowState::wsNormal);
  Pump();
  EXPECT_EQ(caption(), restored);
  // another child without a menu takes the merged item out of the painted line; it comes back
  a->BringToFront();
  Pump();
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_NE(itemPixels(), merged);
  b->BringToFront();
  Pump();
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(itemPixels(), merged);
}

TEST_F(ProviderMdiTest, TheWindowMenuListsTheVisibleChildrenOnceAndChoosingOneActivatesIt) {
  TMenuItem* file = Main->Menu()->Items()->Items(0);
  TMenuItem* window = Main->Menu()->Items()->Items(1);
  auto* arrange = new TMenuItem(Main);
  arrange->SetCaption("&Упорядочить");
  window->Add(arrange);
  auto* open = new TMenuItem(Main);
  open->SetCaption("&Открыть");
  file->Add(open);
  Main->SetWindowMenu(window);
  TForm* a = Child("Первый", 10, 10);
  TForm* hidden = Child("Скрытый", 30, 30);
  TForm* b = Child("Второй", 60, 50);
  hidden->Hide();
  b->BringToFront();
  Pump();
  auto openPopup = [&](TMenuItem* Item) {
    SendMessageA(Main->Handle(), WM_INITMENUPOPUP, WPARAM(Item->Handle()), MAKELPARAM(Item->MenuIndex(), 0));
  };
  auto listed = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < window->Count(); ++i)
      out.push_back((window->Items(i)->Checked() ? "*" : "") + window->Items(i)->Caption());
    return out;
  };
  for (int round = 0; round < 2; ++round) {
    openPopup(window);
    EXPECT_EQ(listed(), (std::vector<std::string>{"&Упорядочить", "-", "*Второй", "Первый"})) << round;
    // only the class library's items are left in the native popup: the system's list is gone
    EXPECT_EQ(GetMenuItemCount(window->Handle()), window->Count()) << round;
  }
  // choosing an entry brings its child to the front; the next opening checks it
  SendMessageA(Main->Handle(), WM_COMMAND, window->Items(3)->Command(), 0);
  Pump();
  EXPECT_EQ(Main->ActiveMDIChild(), a);
  openPopup(window);
  EXPECT_EQ(listed(), (std::vector<std::string>{"&Упорядочить", "-", "*Первый", "Второй"}));
  // another popup still reaches its items: its OnClick prepares it as ever
  int prepared = 0;
  file->OnClick = [&](TObject*) { ++prepared; };
  openPopup(file);
  EXPECT_EQ(prepared, 1);
  // with no children left the list goes and the menu is the form's own again
  for (TForm* f : {a, b, hidden}) {
    f->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
    f->Close();
  }
  Pump();
  openPopup(window);
  EXPECT_EQ(listed(), (std::vector<std::string>{"&Упорядочить"}));
}

TEST_F(ProviderMdiTest, TheIconsWindowCoversTheMenuLinesEndWhileAMaximisedChildsMenuIsOpen) {
  Child("Первый", 10, 10);
  TForm* b = Child("Второй", 60, 50);
  skin::TkSkinProvider* p = ProviderOf(Main);
  // without a maximised child a menu loop makes no window
  SendMessageA(Main->Handle(), WM_ENTERMENULOOP, FALSE, 0);
  EXPECT_EQ(skin::MdiIconsWindow(), nullptr);
  SendMessageA(Main->Handle(), WM_EXITMENULOOP, FALSE, 0);
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  SendMessageA(Main->Handle(), WM_ENTERMENULOOP, FALSE, 0);
  Pump();
  TForm* icons = skin::MdiIconsWindow();
  ASSERT_NE(icons, nullptr);
  EXPECT_TRUE(p->InMenuLoop);
  EXPECT_EQ(icons->Name(), "kcMDIIcons");
  EXPECT_TRUE(IsWindowVisible(icons->Handle()));
  EXPECT_NE(GetActiveWindow(), icons->Handle());
  EXPECT_FALSE(skin::QueryWindowFlag(icons->Handle(), skin::scIsSkinned)) << "never skinned itself";
  // a second loop message makes no second window
  SendMessageA(Main->Handle(), WM_ENTERMENULOOP, FALSE, 0);
  EXPECT_EQ(skin::MdiIconsWindow(), icons);
  // it stands over the menu line's right end, where the child's buttons are, and shows the same pixels
  RECT ir = WindowRect(icons), mr = WindowRect(Main);
  const TRect close = p->MdiButtonClose.Rect;
  EXPECT_LE(ir.left - mr.left, close.Left);
  EXPECT_GE(ir.right - mr.left, close.Right);
  EXPECT_LE(ir.top - mr.top, close.Top);
  EXPECT_GE(ir.bottom - mr.top, close.Bottom);
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(GetWindowSurface(icons->Handle(), &px, &w, &h));
  ASSERT_EQ(w, ir.right - ir.left);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != WindowPixel(ir.left - mr.left + x, ir.top - mr.top + y))
        ++differing;
  EXPECT_EQ(differing, 0);
  SendMessageA(Main->Handle(), WM_EXITMENULOOP, FALSE, 0);
  Pump();
  EXPECT_EQ(skin::MdiIconsWindow(), nullptr);
  EXPECT_FALSE(p->InMenuLoop);
}

TEST_F(ProviderMdiTest, APrintedMdiFormShowsItsChildrenAsTheScreenDoes) {
  TForm* a = Child("Первый", 10, 10);
  TForm* b = Child("Второй", 300, 120);
  auto print = [&](TCustomForm* F) {
    const RECT r = WindowRect(F);
    skin::TkBitmap32 shot(r.right - r.left, r.bottom - r.top, 0);
    skin::TkBitmapDc dc(shot);
    SendMessageA(F->Handle(), WM_PRINT, WPARAM(dc.Dc()), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    dc.StoreInto(shot);
    return shot;
  };
  const RECT wr = WindowRect(Main);
  auto at = [&](TForm* Child, int X, int Y) {
    const TPoint s = Child->ClientToScreen(TPoint(X, Y));
    return POINT{s.X - wr.left, s.Y - wr.top};
  };
  const RECT c = ClientPlace();
  struct {
    const char* What;
    POINT P;
  } normal[] = {{"the back child's caption", at(a, 60, -8)},
                {"the front child's caption", at(b, 60, -8)},
                {"the MDI area", POINT{c.right - 20, c.bottom - 20}}};
  // the children's pixels are not the area's: a print without them shows
  ASSERT_NE(WindowPixel(normal[1].P.x, normal[1].P.y), WindowPixel(normal[2].P.x, normal[2].P.y));
  skin::TkBitmap32 shot = print(Main);
  for (auto& q : normal) EXPECT_EQ(shot.At(q.P.x, q.P.y) & 0xFFFFFFu, WindowPixel(q.P.x, q.P.y)) << q.What;
  // a maximised child fills the client and is printed there; the one behind it is not printed
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  shot = print(Main);
  const skin::TkBitmap32 alone = print(b);
  const RECT br = WindowRect(b);
  int differing = 0;
  for (int y = c.top + 4; y < c.bottom - 4; y += 5)
    for (int x = c.left + 4; x < c.right - 4; x += 5)
      if ((shot.At(x, y) & 0xFFFFFFu) != (alone.At(x + wr.left - br.left, y + wr.top - br.top) & 0xFFFFFFu)) ++differing;
  EXPECT_EQ(differing, 0);
  Shot(Main, "mdi_two_children_maximized");
}

TEST_F(ProviderMdiTest, AChildsCutCornersShowTheAreaBehindIt) {
  TForm* a = Child("Первый", 10, 10);
  Child("Второй", 300, 120);
  InvalidateRect(Main->ClientHandle(), nullptr, TRUE);
  Pump();
  const RECT ar = WindowRect(a), wr = WindowRect(Main);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(a->Handle(), rgn), 0);
  const POINT corners[] = {{0, 0}, {ar.right - ar.left - 1, 0}, {0, ar.bottom - ar.top - 1},
                           {ar.right - ar.left - 1, ar.bottom - ar.top - 1}};
  int cut = 0;
  for (const POINT& q : corners) {
    if (PtInRegion(rgn, q.x, q.y)) continue;
    ++cut;
    // the client paints there: the screen shows the MDI area of the form image
    const int x = ar.left - wr.left + q.x, y = ar.top - wr.top + q.y;
    EXPECT_EQ(WindowPixel(x, y), ImagePixel(x, y)) << q.x << "," << q.y;
  }
  DeleteObject(rgn);
  EXPECT_GT(cut, 0) << "the skin cuts the child's corners";
}

}  // namespace
}  // namespace providertest

