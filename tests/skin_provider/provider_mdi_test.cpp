// A skinned multiple-document form: the client adapter shows the form image's MDIAREA under the
// client, the maximised child's buttons sit in the main form's menu line and act on the child,
// cascading refreshes the frame, the client scrolls only when the thumb is let go, and a child's
// system command never leaves the main form's painting suspended.
#include "platform/user/mdi.h"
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

}  // namespace
}  // namespace providertest
