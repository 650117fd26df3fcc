// Modal windows, boxes and common dialogs: while one runs the program's other windows take no
// input, and each belongs to the window the user was working in.
#include <atomic>
#include <functional>
#include <thread>

#include "classlib/dialogs.h"
#include "classlib/stdctrls.h"
#include "classlib/threads.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/support/ui/keys.h"
#include "tests/test_watchdog.h"

namespace {

class ModalTest : public VisualTest {
protected:
  // The main window and a tool window, each with a button that counts its clicks.
  void SetUp() override {
    VisualTest::SetUp();
    Main = NewForm(500, 400);
    Application->SetMainForm(Main);
    MainButton = AddButton(Main, &MainClicks);
    Main->Show();
    Tool = NewForm(300, 200);
    Tool->SetBounds(700, 100, 300, 200);
    ToolButton = AddButton(Tool, &ToolClicks);
    Tool->Show();
    Pump();
  }
  void TearDown() override {
    Application->SetMainForm(nullptr);
    VisualTest::TearDown();
  }
  static TButton* AddButton(TForm* F, int* Clicks) {
    auto* b = new TButton(F);
    b->SetParent(F);
    b->SetBounds(10, 10, 100, 30);
    b->OnClick = [Clicks](TObject*) { ++*Clicks; };
    return b;
  }
  TForm *Main = nullptr, *Tool = nullptr;
  TButton *MainButton = nullptr, *ToolButton = nullptr;
  int MainClicks = 0, ToolClicks = 0;
};

// Whatever modal window the tool window opens, clicks on the main window and on the tool window
// do nothing until it ends; then both take input again and the tool window is active.
TEST_F(ModalTest, EveryOtherWindowTakesNoInputWhileAModalWindowRuns) {
  TForm* dialog = NewForm(200, 100);
  dialog->SetBounds(300, 600, 200, 100);
  TOpenDialog open(nullptr);
  const struct {
    const char* Kind;
    std::function<void()> Run;
  } cases[] = {
      {"ShowModal", [&] { dialog->ShowModal(); }},
      {"MessageBox", [&] { Application->MessageBox("Сохранить настройки в файл?", "Внимание!", MB_YESNOCANCEL); }},
      {"MessageDlg",
       [&] {
         MessageDlg("Вопрос", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0);
       }},
      {"open dialog", [&] { open.Execute(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    ASSERT_EQ(GetActiveWindow(), Tool->Handle());
    MainClicks = ToolClicks = 0;
    // the clicks and the Escape that ends the modal window wait in the queue; the clicks are
    // taken while it runs
    Click(At(MainButton, 10, 10));
    Click(At(ToolButton, 10, 10));
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    orvalin_test::Watched([&] {
      c.Run();
      return 0;
    });
    EXPECT_EQ(MainClicks, 0);
    EXPECT_EQ(ToolClicks, 0);
    Pump();
    EXPECT_TRUE(IsWindowEnabled(Main->Handle()));
    EXPECT_TRUE(IsWindowEnabled(Tool->Handle()));
    EXPECT_EQ(GetActiveWindow(), Tool->Handle());
    // and afterwards the clicks reach them again
    Click(At(MainButton, 10, 10));
    Pump();
    EXPECT_EQ(MainClicks, 1);
    // and the user goes back to the tool window
    Click(At(ToolButton, 10, 10));
    Pump();
  }
}

// The user works in the tool window; the program opens a window of its own meanwhile (a progress
// window, which becomes active) and then asks something: the question belongs to the tool window
// and stands above it, not under it with the progress window.
TEST_F(ModalTest, ABoxBelongsToTheWindowTheUserActedIn) {
  // a progress window belongs to the window it reports on, as the report engine's does
  TForm* progress = NewForm(271, 101);
  progress->SetBounds(100, 500, 271, 101);
  progress->HandleNeeded();
  SetWindowLongPtrA(progress->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Tool->Handle()));
  TForm* dialog = NewForm(200, 100);
  TSaveDialog save(nullptr);
  const struct {
    const char* Kind;
    std::function<void()> Run;
  } cases[] = {
      {"MessageBox", [&] { Application->MessageBox("Документ сохранен в файл", "Печать в файл", MB_OK); }},
      {"save dialog", [&] { save.Execute(); }},
      {"ShowModal", [&] { dialog->ShowModal(); }},
  };
  static HWND shown = nullptr, shownOwner = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    HWND owner = nullptr;
    ToolButton->OnClick = [&](TObject*) {
      progress->Show();
      ASSERT_EQ(GetActiveWindow(), progress->Handle());
      shown = nullptr;
      HHOOK hook = SetWindowsHookExA(
          WH_CBT,
          [](int Code, WPARAM W, LPARAM) -> LRESULT {
            if (Code == HCBT_ACTIVATE && !shown) {
              shown = HWND(W);
              shownOwner = GetWindow(shown, GW_OWNER);
            }
            return 0;
          },
          nullptr, GetCurrentThreadId());
      InjectKey(VK_ESCAPE, true);
      InjectKey(VK_ESCAPE, false);
      orvalin_test::Watched([&] {
        c.Run();
        return 0;
      });
      UnhookWindowsHookEx(hook);
      ASSERT_NE(shown, nullptr);
      owner = shownOwner;
      progress->Hide();
    };
    Click(At(ToolButton, 10, 10));
    Pump();
    EXPECT_EQ(owner, Tool->Handle());
    EXPECT_EQ(GetActiveWindow(), Tool->Handle());
  }
}

// A worker that hands a call to the main thread while a modal window runs is served by that
// window's own loop: the call runs with the modal window active (here it ends the window), and
// the worker goes on instead of waiting for the user's answer.
TEST_F(ModalTest, AWorkersSynchronizedCallRunsWhileAModalWindowRuns) {
  TForm* dialog = NewForm(200, 100);
  TOpenDialog open(nullptr);
  const struct {
    const char* Kind;
    std::function<void()> Run;
    UINT Ends;  // the key that ends it: a question's default answer, or Escape
  } cases[] = {
      {"MessageBox",
       [&] { Application->MessageBox("Прервать обновление?", "Запрос действия", MB_YESNO | MB_DEFBUTTON2); },
       VK_RETURN},
      {"MessageDlg",
       [&] {
         MessageDlg("Вопрос", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0, mbNo);
       },
       VK_RETURN},
      {"ShowModal", [&] { dialog->ShowModal(); }, VK_ESCAPE},
      {"open dialog", [&] { open.Execute(); }, VK_ESCAPE},
  };
  static std::atomic<HWND> Opened{nullptr};
  static HWND Before[2];
  Before[0] = Main->Handle();
  Before[1] = Tool->Handle();
  HHOOK Hook = SetWindowsHookExA(
      WH_CBT,
      [](int Code, WPARAM W, LPARAM) -> LRESULT {
        if (Code == HCBT_ACTIVATE && HWND(W) != Before[0] && HWND(W) != Before[1]) Opened = HWND(W);
        return 0;
      },
      nullptr, GetCurrentThreadId());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    Opened = nullptr;
    HWND ServedIn = nullptr;
    std::atomic<bool> WorkerDone{false};
    // the worker hands its call over once the modal window is up, so that only its loop can serve it
    std::thread Worker([&] {
      orvalin_test::SpinUntil("the modal window to open", [] { return Opened.load() != nullptr; });
      TThread::Synchronize(nullptr, [&] {
        ServedIn = GetActiveWindow();
        orvalin_test::Key(c.Ends);
      });
      WorkerDone = true;
      SignalMainThread();
    });
    orvalin_test::WatchedSteps(
        [&] {
          c.Run();
          return 0;
        },
        std::chrono::seconds(10));
    CheckSynchronizeUntil([&] { return WorkerDone.load(); });  // a call no loop served
    Worker.join();
    EXPECT_EQ(ServedIn, Opened.load()) << "served only after the modal window ended";
    Pump();
  }
  UnhookWindowsHookEx(Hook);
}

}  // namespace
