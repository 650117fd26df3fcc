// Forms and the application: show/close events, modal loops, menus, timers, threads, errors.
#include <atomic>
#include <thread>

#include "classlib/threads.h"
#include "tests/classlib_visual/visual_fixture.h"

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
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  EXPECT_FALSE(dlg->Visible());
  // Escape cancels; a refusing OnCloseQuery keeps the dialog until it agrees
  int asked = 0;
  dlg->OnKeyDown = nullptr;
  dlg->OnCloseQuery = [&](TObject*, bool& Can) { Can = ++asked > 1; };
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, true);
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2);
  EXPECT_THROW(
      {
        dlg->Show();
        dlg->ShowModal();
      },
      EInvalidOperation);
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

TEST_F(VisualTest, TimerFiresUntilDisabled) {
  TForm* f = NewForm();
  auto* t = new TTimer(f);
  t->SetInterval(10);
  int n = 0;
  t->OnTimer = [&](TObject*) {
    if (++n == 3) t->SetEnabled(false);
  };
  for (int i = 0; i < 200 && n < 3; ++i) Application->HandleMessage();
  EXPECT_EQ(n, 3);
  AdvanceMessageClock(1000);  // many intervals later
  Application->ProcessMessages();
  EXPECT_EQ(n, 3);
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

// The pause is stepped on the message clock, so the hint's timing does not depend on how fast
// the machine runs the test.
TEST_F(VisualTest, HintAppearsAfterThePauseAndGoesOnAClick) {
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

}  // namespace
