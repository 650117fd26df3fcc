// Forms and the application: show/close events, modal loops, menus, timers, threads, errors.
#include <atomic>
#include <thread>

#include "classlib/threads.h"
#include "platform/user/icon.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/test_watchdog.h"

namespace {

TEST_F(VisualTest, ShowAndCloseRunTheirEventsInOrder) {
  TForm* f = NewForm();
  std::vector<std::string> ev;
  f->OnShow = [&](TObject*) { ev.push_back(IsWindowVisible(f->Handle()) ? "show-visible" : "show"); };
  f->OnActivate = [&](TObject*) { ev.push_back("activate"); };
  int queries = 0;
  f->OnCloseQuery = [&](TObject*, bool& Can) {
    ev.push_back("query");
    Can = ++queries > 1;  // refuse the first time
  };
  f->OnClose = [&](TObject*, TCloseAction& A) {
    ev.push_back("close");
    A = TCloseAction::caHide;
  };
  f->OnHide = [&](TObject*) { ev.push_back("hide"); };
  f->Show();
  Pump();
  EXPECT_TRUE(IsWindowVisible(f->Handle()));
  f->Close();
  EXPECT_TRUE(f->Visible());
  f->Close();
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(ev, (std::vector<std::string>{"show", "activate", "query", "query", "close", "hide"}));
  // the close box of the frame goes the same way
  ev.clear();
  f->Show();
  Pump();
  PostMessageA(f->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  EXPECT_FALSE(f->Visible());
}

TEST_F(VisualTest, ClosingTheMainFormEndsTheApplication) {
  TForm* f = NewForm();
  Application->SetMainForm(f);
  f->Show();
  Pump();
  f->Close();
  EXPECT_TRUE(Application->Terminated());
  MSG m;
  bool quit = false;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) quit |= m.message == WM_QUIT;
  EXPECT_TRUE(quit);
  Application->SetMainForm(nullptr);
}

// A hook object of the kind a skin manager installs on the application window.
struct THookSpy {
  std::string Name;
  std::vector<std::string>* Log;
  UINT Eat = 0;  // a message this hook handles itself
  TForm* Main = nullptr;
  bool Hook(TMessage& M) {
    if (M.Msg == WM_USER + 7) Log->push_back(Name);
    if (M.Msg == WM_SYSCOMMAND) Log->push_back(Name + (M.WParam == SC_MINIMIZE ? ":minimize" : ":restore"));
    if (M.Msg == CM_ACTIVATE) Log->push_back(Name + ":activate");
    if (M.Msg == WM_WINDOWPOSCHANGED) {
      auto* wp = reinterpret_cast<WINDOWPOS*>(M.LParam);
      bool mainShown = Main && Main->HandleAllocated() && IsWindowVisible(Main->Handle());
      if (wp->flags & SWP_SHOWWINDOW) Log->push_back(Name + ":shown");
      if (wp->flags & SWP_HIDEWINDOW) Log->push_back(Name + (mainShown ? ":hidden, main form visible" : ":hidden"));
    }
    return Eat && M.Msg == Eat;
  }
  TWindowHook AsHook() { return TWindowHook(this, &THookSpy::Hook); }
};

TEST_F(VisualTest, MainWindowHooksRunInOrderAndComeOffOneByOne) {
  std::vector<std::string> log;
  THookSpy a{"A", &log}, b{"B", &log}, c{"C", &log};
  Application->HookMainWindow(a.AsHook());
  Application->HookMainWindow(b.AsHook());
  Application->HookMainWindow(c.AsHook());
  SendMessageA(Application->Handle(), WM_USER + 7, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
  // a hook that handles the message hides it from the later ones
  log.clear();
  b.Eat = WM_USER + 7;
  SendMessageA(Application->Handle(), WM_USER + 7, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
  // the hook given comes off, whatever its place; a hook never added changes nothing
  log.clear();
  THookSpy stranger{"X", &log};
  Application->UnhookMainWindow(b.AsHook());
  Application->UnhookMainWindow(stranger.AsHook());
  SendMessageA(Application->Handle(), WM_USER + 7, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
  Application->UnhookMainWindow(a.AsHook());
  Application->UnhookMainWindow(c.AsHook());
  log.clear();
  SendMessageA(Application->Handle(), WM_USER + 7, 0, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(VisualTest, ApplicationWindowSeesTheMainFormsMinimizeRestoreActivationAndShowing) {
  std::vector<std::string> log;
  TForm* main = NewForm();
  Application->SetMainForm(main);
  THookSpy hook{"H", &log, 0, main};
  Application->HookMainWindow(hook.AsHook());
  struct {
    const char* What;
    std::function<void()> Act;
    std::vector<std::string> Seen;
    bool IconicAfter;
  } cases[] = {
      {"shown", [&] { main->Show(); }, {"H:shown", "H:activate"}, false},
      {"minimized", [&] { SendMessageA(main->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }, {"H:minimize"}, true},
      {"restored", [&] { SendMessageA(main->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0); }, {"H:restore"}, false},
      {"a hook keeps it from minimizing", [&] {
         hook.Eat = WM_SYSCOMMAND;
         SendMessageA(main->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
         hook.Eat = 0;
       }, {"H:minimize"}, false},
      {"hidden", [&] { main->Hide(); }, {"H:hidden, main form visible"}, false},
      {"shown again", [&] { main->Show(); }, {"H:shown"}, false},
  };
  for (auto& c : cases) {
    log.clear();
    c.Act();
    Pump();
    std::vector<std::string> seen;
    for (auto& e : log)
      if (e != "H:activate" || c.Seen.size() > 1) seen.push_back(e);
    EXPECT_EQ(seen, c.Seen) << c.What;
    EXPECT_EQ(IsIconic(main->Handle()) != 0, c.IconicAfter) << c.What;
  }
  // the program ends while its main form is on the screen
  log.clear();
  DoneApplication();
  EXPECT_EQ(log, std::vector<std::string>{"H:hidden, main form visible"});
}

TEST_F(VisualTest, ShowModalDisablesTheOthersAndReturnsTheResult) {
  TForm* owner = NewForm();
  owner->Show();
  TForm* dlg = NewForm(200, 100);
  dlg->KeyPreview = true;
  bool ownerEnabledDuring = true;
  dlg->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) {
    ownerEnabledDuring = IsWindowEnabled(owner->Handle());
    if (Key == VK_RETURN) dlg->SetModalResult(mrOk);
  };
  Pump();
  InjectKey(VK_RETURN, true);  // arrives once the dialog has the focus
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrOk);
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  EXPECT_FALSE(dlg->Visible());
  // Escape cancels; a refusing OnCloseQuery keeps the dialog until it agrees
  int asked = 0;
  dlg->OnKeyDown = nullptr;
  dlg->OnCloseQuery = [&](TObject*, bool& Can) { Can = ++asked > 1; };
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, true);
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrCancel);
  EXPECT_EQ(asked, 2);
  EXPECT_THROW(
      {
        dlg->Show();
        orvalin_test::Watched([&] { return dlg->ShowModal(); });
      },
      EInvalidOperation);
}

// A modal window opened from a stay-on-top window stays above it while it runs, for the mouse as
// on the screen: the click on it reaches it instead of the disabled window beneath.
TEST_F(VisualTest, AModalWindowOpenedFromAStayOnTopWindowTakesTheMouse) {
  TForm* main = NewForm(600, 500);
  main->Show();
  TForm* onTop = NewForm(400, 300);
  onTop->SetFormStyle(TFormStyle::fsStayOnTop);
  onTop->Show();
  Pump();
  ASSERT_EQ(GetActiveWindow(), onTop->Handle());
  TForm* dlg = NewForm(200, 100);
  dlg->SetBounds(150, 150, 200, 100);
  dlg->HandleNeeded();
  const POINT inDialog = At(dlg, 20, 20);
  HWND under = nullptr;
  dlg->OnClick = [&](TObject*) {
    under = WindowFromPoint(inDialog);
    dlg->SetModalResult(mrOk);
  };
  ASSERT_EQ(WindowFromPoint(inDialog), onTop->Handle());  // the dialog will stand over it
  Click(inDialog);
  InjectKey(VK_ESCAPE, true);  // ends the dialog when the click went astray
  InjectKey(VK_ESCAPE, false);
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrOk);
  EXPECT_EQ(under, dlg->Handle());
  // once closed it belongs where it belonged before
  EXPECT_NE(GetWindow(dlg->Handle(), GW_OWNER), onTop->Handle());
  EXPECT_EQ(GetActiveWindow(), onTop->Handle());
}

// A modal window opened from a stay-on-top form lies above it: a click on the modal window
// reaches it, not the disabled form beneath; closed, it no longer belongs to that form.
TEST_F(VisualTest, AModalWindowOpensAboveTheStayOnTopFormItCameFrom) {
  TForm* onTop = NewForm(600, 500);
  onTop->SetFormStyle(TFormStyle::fsStayOnTop);
  onTop->Show();
  Pump();
  TForm* main = NewForm(100, 100);
  TForm* dlg = NewForm(300, 200);  // lies inside the other's rectangle
  // owned, as the program's windows are, by another window
  SetWindowLongPtrA(dlg->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main->Handle()));
  auto* button = new TButton(dlg);
  button->SetParent(dlg);
  button->SetBounds(20, 20, 100, 30);
  // and a modal window opened from that one lies above it in turn
  TForm* inner = NewForm(200, 150);
  auto* innerButton = new TButton(inner);
  innerButton->SetParent(inner);
  innerButton->SetBounds(20, 20, 100, 30);
  innerButton->OnClick = [&](TObject*) { inner->SetModalResult(mrOk); };
  inner->OnShow = [&](TObject*) { Click(At(innerButton, 10, 10)); };
  int innerResult = 0;
  button->OnClick = [&](TObject*) {
    innerResult = inner->ShowModal();
    dlg->SetModalResult(mrOk);
  };
  dlg->OnShow = [&](TObject*) { Click(At(button, 10, 10)); };
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrOk);
  EXPECT_EQ(innerResult, mrOk);
  EXPECT_EQ(GetWindow(dlg->Handle(), GW_OWNER), main->Handle());
}

TEST_F(VisualTest, MainMenuCommandsAndOpeningHandlersReachTheItems) {
  TForm* f = NewForm(500, 300);
  auto* menu = new TMainMenu(f);
  auto* graphs = new TMenuItem(f);
  graphs->SetCaption("   Графики   ");
  auto* tarvo = new TMenuItem(f);
  tarvo->SetCaption("Тарво");
  auto* selka = new TMenuItem(f);
  selka->SetCaption("Селка");
  menu->Items()->Add(graphs);
  graphs->Add(tarvo);
  graphs->Add(selka);
  int model = 2;
  graphs->OnClick = [&](TObject*) {
    tarvo->SetEnabled(model == 0 || model == 1);
    selka->SetEnabled(model == 0 || model == 2);
  };
  std::vector<std::string> clicked;
  tarvo->OnClick = [&](TObject*) { clicked.push_back("tarvo"); };
  selka->OnClick = [&](TObject*) { clicked.push_back("selka"); };
  selka->SetShortCut(ShortCut('S', false, true, false));
  f->SetMenu(menu);
  f->Show();
  Pump();
  RECT item;
  ASSERT_TRUE(GetMenuItemRect(f->Handle(), menu->Handle(), 0, &item));
  POINT title{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  Click(title);
  // first row of the popup: Tarvo (disabled for a Selka log), second: Selka
  POINT row1{item.left + 30, item.bottom + 3 + 9}, row2{item.left + 30, item.bottom + 3 + 19 + 9};
  Click(row1);
  Click(row2);
  Pump();
  EXPECT_FALSE(tarvo->Enabled());
  EXPECT_EQ(clicked, std::vector<std::string>{"selka"});
  // the shortcut runs the opening handler and the item
  model = 0;
  InjectKey(VK_CONTROL, true);
  InjectKey('S', true);
  InjectKey('S', false);
  InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_TRUE(tarvo->Enabled());
  EXPECT_EQ(clicked, (std::vector<std::string>{"selka", "selka"}));
}

// Asks item to draw itself as the window system would, into a fresh bitmap.
void DrawNative(TMenuItem* Item, TBitmap& Into, UINT States) {
  Into.SetSize(120, 24);
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_MENU;
  dis.itemID = Item->Command();
  dis.itemData = reinterpret_cast<ULONG_PTR>(Item);
  dis.itemState = States;
  dis.hDC = Into.Canvas()->Handle();
  dis.rcItem = RECT{0, 0, 120, 24};
  ASSERT_TRUE(MenuDrawItem(&dis));
}

TEST_F(VisualTest, OwnerDrawStatesReachTheMenuItems) {
  TForm* f = NewForm();
  auto* menu = new TPopupMenu(f);
  menu->SetOwnerDraw(true);
  auto* item = new TMenuItem(f);
  item->SetCaption("&Сохранить");
  menu->Items()->Add(item);
  TOwnerDrawState got;
  item->OnAdvancedDrawItem = [&](TObject*, TCanvas*, TRect, TOwnerDrawState State) { got = State; };
  struct {
    UINT Native;
    TOwnerDrawStateItem Expect;
  } cases[] = {
      {ODS_SELECTED, TOwnerDrawStateItem::odSelected}, {ODS_GRAYED, TOwnerDrawStateItem::odGrayed},
      {ODS_CHECKED, TOwnerDrawStateItem::odChecked},   {ODS_DEFAULT, TOwnerDrawStateItem::odDefault},
      {ODS_HOTLIGHT, TOwnerDrawStateItem::odHotLight}, {ODS_NOACCEL, TOwnerDrawStateItem::odNoAccel},
      {ODS_INACTIVE, TOwnerDrawStateItem::odInactive}, {ODS_FOCUS, TOwnerDrawStateItem::odFocused},
  };
  for (auto& c : cases) {
    got = TOwnerDrawState();
    TBitmap b;
    DrawNative(item, b, c.Native);
    EXPECT_TRUE(got.Contains(c.Expect)) << c.Native;
    TOwnerDrawState only;
    only.Include(c.Expect);
    EXPECT_TRUE(got == only) << c.Native;
  }
}

TEST_F(VisualTest, MenuPicturesComeFromBitmapSubMenuImagesOrTheMenusImages) {
  TForm* f = NewForm();
  auto solid = [](TColor c, int size) {
    auto* b = new TBitmap;
    b->SetSize(size, size);
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(TRect(0, 0, size, size));
    return b;
  };
  auto list = [&](TColor c) {
    auto* il = new TImageList(f);
    std::unique_ptr<TBitmap> b(solid(c, 16));
    il->Add(b.get(), nullptr);
    return il;
  };
  auto* menu = new TPopupMenu(f);
  auto* fromMenu = new TMenuItem(f);
  auto* plain = new TMenuItem(f);
  auto* withBitmap = new TMenuItem(f);
  auto* parent = new TMenuItem(f);
  auto* fromParent = new TMenuItem(f);
  for (TMenuItem* i : {fromMenu, plain, withBitmap, parent}) menu->Items()->Add(i);
  parent->Add(fromParent);
  for (TMenuItem* i : {fromMenu, plain, withBitmap, parent, fromParent}) i->SetCaption("Пункт");
  HMENU native = menu->Handle();
  auto ownerDrawn = [&](HMENU h, int pos) {
    MENUITEMINFOA mii;
    mii.fMask = MIIM_FTYPE;
    GetMenuItemInfoA(h, UINT(pos), TRUE, &mii);
    return (mii.fType & MF_OWNERDRAW) != 0;
  };
  EXPECT_FALSE(ownerDrawn(native, 0));  // nothing to show yet: the window system draws it
  menu->SetImages(list(clRed));
  parent->SetSubMenuImages(list(clLime));
  fromMenu->ImageIndex = 0;
  fromParent->ImageIndex = 0;
  std::unique_ptr<TBitmap> blue(solid(clBlue, 12));
  withBitmap->SetBitmap(blue.get());
  EXPECT_TRUE(ownerDrawn(native, 0));
  EXPECT_TRUE(ownerDrawn(native, 1));  // captions line up with the pictures
  struct {
    const char* What;
    TMenuItem* Item;
    TColor Picture;  // clNone: no picture
  } cases[] = {
      {"the menu's Images", fromMenu, clRed},
      {"no image", plain, clNone},
      {"Bitmap", withBitmap, clBlue},
      {"the parent's SubMenuImages", fromParent, clLime},
  };
  for (auto& c : cases) {
    TBitmap b;
    DrawNative(c.Item, b, 0);
    // the picture column is at the left, centred in the row
    TColor middle = b.Canvas()->Pixels(11, 12);
    if (c.Picture == clNone) EXPECT_EQ(ColorToRGB(middle), ColorToRGB(clMenu)) << c.What;
    else EXPECT_EQ(ColorToRGB(middle), ColorToRGB(c.Picture)) << c.What;
  }
  // a picture list going away leaves the items drawn without it
  delete menu->Images();
  EXPECT_EQ(menu->Images(), nullptr);
  TBitmap b;
  DrawNative(fromMenu, b, 0);
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(11, 12)), ColorToRGB(clMenu));
}

TEST_F(VisualTest, TimerFiresUntilDisabled) {
  TForm* f = NewForm();
  auto* t = new TTimer(f);
  t->SetInterval(10);
  int n = 0;
  t->SetOnTimer([&](TObject*) {
    if (++n == 3) t->SetEnabled(false);
  });
  for (int i = 0; i < 200 && n < 3; ++i) Application->HandleMessage();
  EXPECT_EQ(n, 3);
  AdvanceMessageClock(1000);  // many intervals later
  Application->ProcessMessages();
  EXPECT_EQ(n, 3);
}

TEST_F(VisualTest, TimerRunsOnlyWithAHandlerAnIntervalAndEnabled) {
  TForm* f = NewForm();
  auto* t = new TTimer(f);
  EXPECT_FALSE(t->Armed());  // enabled, 1000 ms, but nobody to call
  int n = 0;
  TNotifyEvent tick = [&](TObject*) { ++n; };
  struct TStep {
    const char* Name;
    std::function<void()> Do;
    bool Armed;
  };
  const TStep steps[] = {
      {"handler assigned", [&] { t->SetOnTimer(tick); }, true},
      {"interval 0", [&] { t->SetInterval(0); }, false},
      {"interval back", [&] { t->SetInterval(5); }, true},
      {"disabled", [&] { t->SetEnabled(false); }, false},
      {"handler while disabled", [&] { t->SetOnTimer(tick); }, false},
      {"enabled", [&] { t->SetEnabled(true); }, true},
      {"handler removed", [&] { t->SetOnTimer(nullptr); }, false},
      {"handler through reflection", [&] { SetMethodProp(t, "OnTimer", std::any(tick)); }, true},
      {"removed through reflection", [&] { SetMethodProp(t, "OnTimer", std::any()); }, false},
  };
  for (const TStep& s : steps) {
    s.Do();
    EXPECT_EQ(t->Armed(), s.Armed) << s.Name;
  }
  // a handler may take itself away while it runs
  t->SetOnTimer([&](TObject*) {
    ++n;
    t->SetOnTimer(nullptr);
  });
  for (int i = 0; i < 200 && t->Armed(); ++i) Application->HandleMessage();
  EXPECT_FALSE(t->Armed());
  EXPECT_EQ(n, 1);
}

TEST_F(VisualTest, WorkerSynchronizeIsServedByTheMessageLoop) {
  TForm* f = NewForm();
  (void)f;
  std::atomic<bool> done{false};
  std::atomic<bool> ranOnMain{false};
  std::thread worker([&] {
    TThread::Synchronize(nullptr, [&] { ranOnMain = GetCurrentThreadId() == MainThreadID; });
    done = true;
    WakeMainThread();  // the loop may be waiting for messages again
  });
  for (int i = 0; i < 1000 && !done; ++i) Application->HandleMessage();
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_TRUE(ranOnMain);
}

TEST_F(VisualTest, ExceptionsInHandlersGoToTheApplication) {
  TForm* f = NewForm();
  auto* l = new TLabel(f);
  l->SetParent(f);
  l->SetBounds(10, 10, 50, 20);
  l->SetAutoSize(false);
  l->OnClick = [](TObject*) { throw EConvertError("Неверное число"); };
  std::string caught;
  Application->OnException = [&](TObject*, const std::exception& E) { caught = E.what(); };
  f->Show();
  Pump();
  Click(At(l, 5, 5));
  Pump();
  EXPECT_EQ(caught, "Неверное число");
}

TEST_F(VisualTest, SizeRulesAnsweredByTheFormHoldForUserResizes) {
  TForm* f = NewForm(1100, 700);
  f->Constraints()->SetMinWidth(800);
  f->Constraints()->SetMinHeight(500);
  f->Show();
  Pump();
  f->SetBounds(f->Left(), f->Top(), 300, 200);
  EXPECT_EQ(f->Width(), 800);
  EXPECT_EQ(f->Height(), 500);
}

}  // namespace

namespace {

// Only the test's steps move the message clock while one of these lives.
struct TClockHold {
  TClockHold() { HoldMessageClock(true); }
  ~TClockHold() { HoldMessageClock(false); }
};

// The pause is stepped on the message clock, held so that the hint's timing does not depend on
// how fast the machine runs the test (a second short of the pause it must not show yet).
TEST_F(VisualTest, HintAppearsAfterThePauseAndGoesOnAClick) {
  TClockHold Hold;
  TForm* f = NewForm();
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->SetBounds(10, 10, 100, 50);
  p->SetHint("Подсказка|Длинное пояснение для строки состояния");
  p->SetShowHint(true);
  Application->HintPause = 60000;
  Application->HintHidePause = 0;
  f->Show();
  Pump();
  auto shown = [] { return Application->CurrentHintWindow() && IsWindowVisible(Application->CurrentHintWindow()->Handle()); };
  InjectMouseMove(At(p, 20, 20));
  Pump();
  EXPECT_FALSE(shown());
  AdvanceMessageClock(59000);  // not yet
  Pump();
  EXPECT_FALSE(shown());
  AdvanceMessageClock(1000);
  Pump();
  THintWindow* hint = Application->CurrentHintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(IsWindowVisible(hint->Handle()));
  EXPECT_EQ(hint->Caption(), "Подсказка");  // the short part before "|"
  InjectMouseButton(At(p, 20, 20), TInputButton::Left, true);
  InjectMouseButton(At(p, 20, 20), TInputButton::Left, false);
  Pump();
  EXPECT_FALSE(IsWindowVisible(hint->Handle()));
  // hints switched off application-wide never appear
  Application->SetShowHint(false);
  InjectMouseMove(At(f, 300, 200));
  InjectMouseMove(At(p, 30, 30));
  Pump();
  AdvanceMessageClock(120000);
  Pump();
  EXPECT_FALSE(IsWindowVisible(hint->Handle()));
}

// A control freed while the mouse is over it, with its hint pending: moving on must neither
// send it CM_MOUSELEAVE nor show its hint.
TEST_F(VisualTest, AControlFreedUnderTheMouseIsForgotten) {
  TForm* f = NewForm();
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->SetBounds(10, 10, 100, 50);
  p->SetHint("Подсказка");
  p->SetShowHint(true);
  Application->HintPause = 60000;
  f->Show();
  Pump();
  InjectMouseMove(At(p, 20, 20));
  Pump();
  delete p;
  AdvanceMessageClock(120000);
  Pump();
  EXPECT_FALSE(Application->CurrentHintWindow() && IsWindowVisible(Application->CurrentHintWindow()->Handle()));
  InjectMouseMove(At(f, 300, 200));
  Pump();
}

TEST_F(VisualTest, ScreenCursorsTakeCustomCursorsAndGiveThemBack) {
  EXPECT_EQ(Screen->Cursors(crHandPoint), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_HAND))));
  EXPECT_EQ(Screen->Cursors(150), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW))));
  const uint32_t px[4] = {0xFF000000u, 0, 0, 0xFFFFFFFFu};
  HCURSOR zoom = CreateIconFromPixels(2, 2, px, false, POINT{1, 1});
  HCURSOR hand = CreateIconFromPixels(2, 2, px, false, POINT{0, 0});
  Screen->SetCursors(150, zoom);
  EXPECT_EQ(Screen->Cursors(150), zoom);
  EXPECT_EQ(CursorHandle(150), zoom);
  Screen->SetCursor(150);
  EXPECT_EQ(GetCursor(), zoom);
  Screen->SetCursors(150, hand);  // the replaced one is destroyed, the shown one follows
  EXPECT_FALSE(GetIconPixels(zoom, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetCursor(), hand);
  Screen->SetCursors(150, nullptr);
  EXPECT_FALSE(GetIconPixels(hand, nullptr, nullptr, nullptr));
  EXPECT_EQ(Screen->Cursors(150), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW))));
  Screen->SetCursor(crDefault);
}

TEST_F(VisualTest, IconsHaveAWindowSystemHandle) {
  HICON app = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDI_APPLICATION)));
  auto icon = std::make_unique<TIcon>();
  EXPECT_EQ(icon->Handle(), nullptr);  // empty
  HICON copy = static_cast<HICON>(CopyImage(app, IMAGE_ICON, 0, 0, 0));
  icon->SetHandle(copy);
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_EQ(icon->Handle(), copy);
  TBitmap bmp(32, 32, pf24bit);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, 32, 32));
  bmp.Canvas()->Draw(0, 0, icon.get());
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->Pixels(0, 0)), ColorToRGB(clWhite));  // see-through corner
  EXPECT_NE(ColorToRGB(bmp.Canvas()->Pixels(16, 16)), ColorToRGB(clWhite));
  // a copy of the icon makes its own handle; a released handle outlives the icon
  TIcon other;
  other.Assign(icon.get());
  HICON made = other.Handle();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, copy);
  HICON kept = icon->ReleaseHandle();
  EXPECT_EQ(kept, copy);
  icon.reset();
  EXPECT_TRUE(GetIconPixels(kept, nullptr, nullptr, nullptr));
  DestroyIcon(kept);
  EXPECT_THROW(other.SetHandle(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW)))), EInvalidGraphic);
}

TEST_F(VisualTest, FormIconGoesToTheCaptionTheWindowManagerAndTheLayout) {
  TForm* f = NewForm();
  f->SetName("IconForm");
  f->Show();
  Pump();
  EXPECT_EQ(Display->IconWidth, 32);  // the application's icon while the form has none
  // a red 16x16 icon
  std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
  f->Icon()->SetHandle(CreateIconFromPixels(16, 16, red.data(), true, POINT{8, 8}));
  Pump();
  EXPECT_EQ(Display->IconWidth, 16);
  EXPECT_EQ(Display->IconHeight, 16);
  ASSERT_FALSE(Display->IconPixels.empty());
  EXPECT_EQ(Display->IconPixels[0], 0xFFFF0000u);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(f->Handle(), WM_GETICON, ICON_BIG, 0)), f->Icon()->Handle());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ReadWindowImage(f->Handle(), &px, &w, &h);
  int redInCaption = 0;
  for (int y = 0; y < 30 && y < h; ++y)
    for (int x = 0; x < 40 && x < w; ++x)
      if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == 0xFF0000) ++redInCaption;
  EXPECT_GT(redInCaption, 50);
  // the icon travels with the layout
  std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("  Icon.Data = #"), std::string::npos);
  TForm* g = NewForm();
  ReadComponentText(g, text, TLayoutBindings());
  EXPECT_EQ(g->Icon()->Width(), 16);
}

}  // namespace

namespace {
TEST_F(VisualTest, ScreenListsTheMonitorsOfTheDisplay) {
  Display->FakeMonitors({RECT{0, 0, 1280, 1024}, RECT{1280, 0, 3200, 1080}});
  ASSERT_EQ(Screen->MonitorCount(), 2);
  TMonitor* first = Screen->Monitors(0);
  TMonitor* second = Screen->Monitors(1);
  EXPECT_TRUE(first->Primary());
  EXPECT_FALSE(second->Primary());
  EXPECT_EQ(Screen->PrimaryMonitor(), first);
  EXPECT_EQ(second->MonitorNum(), 1);
  EXPECT_EQ(second->BoundsRect(), TRect(1280, 0, 3200, 1080));
  EXPECT_EQ(second->WorkareaRect(), TRect(1280, 0, 3200, 1080 - Display->TaskbarHeight));
  EXPECT_EQ(Screen->DesktopRect(), TRect(0, 0, 3200, 1080));
  EXPECT_EQ(Screen->Width(), 1280);  // the primary monitor
  EXPECT_EQ(Screen->MonitorFromPoint(TPoint(2000, 10)), second);
  EXPECT_EQ(Screen->MonitorFromPoint(TPoint(5000, 10), TMonitorDefaultTo::mdNull), nullptr);
  EXPECT_EQ(Screen->MonitorFromRect(TRect(1200, 0, 1400, 10)), second);
  TForm* f = NewForm();
  f->SetBounds(1500, 100, 300, 200);
  EXPECT_EQ(Screen->MonitorFromWindow(f->Handle()), second);
  // the same objects while the monitors stay
  EXPECT_EQ(Screen->Monitors(1), second);
  Display->FakeMonitors({});
  EXPECT_EQ(Screen->MonitorCount(), 1);
}
}  // namespace
