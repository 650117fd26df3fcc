#include "controller/windows/link_window.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "classlib/threads.h"
#include "platform/user/display_backend.h"  // DesktopGone

namespace controller {
namespace {
std::mutex gDeferredLock;
std::deque<TUiCall> gDeferredCalls;
std::function<void()> gDeferredWake;
}  // namespace

TControllerWindowHost& WindowHost() {
  static TControllerWindowHost host;
  return host;
}

namespace {
// The text in lines of at most RefusalLineLength characters, broken at spaces (a word longer
// than a line stands alone).
void AddInLines(const std::string& Text, const std::function<void(const std::string&)>& AddLine) {
  auto Chars = [](const std::string& S) {
    return size_t(std::count_if(S.begin(), S.end(), [](char C) { return (uint8_t(C) & 0xC0) != 0x80; }));
  };
  std::string Line, Word;
  std::istringstream Words(Text);
  while (Words >> Word) {
    if (!Line.empty() && Chars(Line) + 1 + Chars(Word) > RefusalLineLength) {
      AddLine(Line);
      Line.clear();
    }
    Line += (Line.empty() ? "" : " ") + Word;
  }
  if (!Line.empty()) AddLine(Line);
}
}  // namespace

void ShowRefusals(const TLink& Link, const std::function<void(const std::string&)>& AddLine, bool Whole) {
  for (const std::string& Text : Link.Refusals()) Whole ? AddLine(Text) : AddInLines(Text, AddLine);
}

void BindRefusals(TLinkHooks& Hooks, TCustomForm& Window, std::function<void(const std::string&)> AddLine, bool Whole) {
  Hooks.DeviceRefused.push_back([&Window, AddLine = std::move(AddLine), Whole](const std::string& Text) {
    if (!Window.Visible()) return;
    Whole ? AddLine(Text) : AddInLines(Text, AddLine);
  });
}

TCustomForm* HostWindow(const std::string& ClassName) {
  return WindowHost().Window ? WindowHost().Window(ClassName) : nullptr;
}

void CentreOnWorkArea(TCustomForm& Form) {
  TRect Work = Screen->WorkAreaRect();
  Form.SetBounds(Work.Left + (Work.Width() - Form.Width()) / 2, Work.Top + (Work.Height() - Form.Height()) / 2,
                 Form.Width(), Form.Height());
}

bool MayLeaveCommand(const TWindowCommand& C, const std::function<void(const std::string&)>& SayBusy) {
  const bool OtherRuns = C.Running && *C.Running != C.Idle;
  const bool OtherWaits = C.Pending && *C.Pending != C.Idle && !(C.Same && *C.Pending == *C.Same);
  if (!OtherRuns && !OtherWaits) return true;
  if (SayBusy) SayBusy(ControllerBusyText);
  return false;
}

bool InBootloader(const TLink& Link) {
  return Link.CurrentDevice.load() != nullptr && Link.DeviceKind.load() == dkBootloader;
}

void BindBootloaderState(TLinkHooks& Hooks, std::function<void(bool)> Show) {
  Hooks.BootloaderCurrent.push_back(std::move(Show));
}

bool InBootloaderBehindModem(const TLink& Link) {
  return Link.CurrentDevice.load() != nullptr && Link.DeviceKind.load() == dkModem &&
         Link.ModemControllerInBootloader();
}

void BindModemBootloaderState(TLinkHooks& Hooks, std::function<void(bool)> Show) {
  Hooks.ModemControllerBootloader.push_back(std::move(Show));
}

void LeaveControllersAtProgramEnd() {
  if (!Screen) return;
  for (int I = 0; I < Screen->FormCount(); ++I)
    if (auto* Job = dynamic_cast<TUnfinishedJob*>(Screen->Forms(I))) Job->LeaveControllerAtProgramEnd();
}

void BringForwardToAsk(TForm& Form) {
  Form.Show();
  if (Application && Form.HandleAllocated()) Application->SetUserWindow(Form.Handle());
}

bool AskToStopJob(const std::string& Text) {
  return Application->MessageBox(Text, "Запрос действия", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

namespace {
// The windows whose questions are on screen, the innermost last (UI thread only).
std::vector<const TCustomForm*> gQuestions;

// The keys and clicks the user gave before a question closed, read or still on their way: they
// were meant for that box, and whatever the screen shows next must not take them.
void DropInputOnItsWay() {
  MSG M;
  while (PeekMessageA(&M, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
         PeekMessageA(&M, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}
}  // namespace

std::optional<bool> AskWindowQuestion(const TCustomForm& Window, const std::function<bool()>& Ask) {
  if (!Ask || QuestionOnScreen(Window)) return std::nullopt;
  struct TOnScreen {
    explicit TOnScreen(const TCustomForm& W) : Window(&W) { gQuestions.push_back(Window); }
    ~TOnScreen() {
      gQuestions.erase(std::find(gQuestions.begin(), gQuestions.end(), Window));
      DropInputOnItsWay();
    }
    const TCustomForm* Window;
  } Shown(Window);
  return Ask();
}

bool QuestionOnScreen(const TCustomForm& Window) {
  return std::find(gQuestions.begin(), gQuestions.end(), &Window) != gQuestions.end();
}

std::function<void(const std::string&)> JobLines(const char* Job, std::function<void(const std::string&)> Show) {
  if (!Job) return Show;
  struct TSaid {
    std::vector<std::string> Kept;  // while the desktop is there
    bool Told = false;
  };
  auto said = std::make_shared<TSaid>();
  return [Job = std::string(Job), Show = std::move(Show), said](const std::string& Line) {
    Show(Line);
    if (!DesktopGone()) {
      said->Kept.push_back(Line);
      return;
    }
    if (!said->Told)
      for (const std::string& Before : said->Kept) std::fprintf(stderr, "orvalin: %s: %s\n", Job.c_str(), Before.c_str());
    said->Told = true;
    said->Kept.clear();
    std::fprintf(stderr, "orvalin: %s: %s\n", Job.c_str(), Line.c_str());
  };
}

namespace {
// The windows whose job standard error has said runs on, until their held-back close is carried out.
std::vector<const TCustomForm*> gToldRunningOn;

// Once the desktop is gone, a job a close lets run on is what keeps the program running, unseen:
// standard error says so as the close is held back, once a window (the desktop asks again and
// again), for the job's own lines may come only at its end, an hour later on a slow wire.
void SayJobRunsOn(const TCustomForm& Window) {
  if (!DesktopGone()) return;
  if (std::find(gToldRunningOn.begin(), gToldRunningOn.end(), &Window) != gToldRunningOn.end()) return;
  gToldRunningOn.push_back(&Window);
  std::fprintf(stderr, "orvalin: %s: работа продолжается до конца, программа завершится после неё\n",
               Window.Caption().c_str());
}
}  // namespace

bool MayStopUnfinishedJobs(TCustomForm* Closing) {
  if (!Screen) return true;
  bool May = gQuestions.empty();
  for (int I = 0; May && I < Screen->FormCount(); ++I) {
    auto* Form = dynamic_cast<TForm*>(Screen->Forms(I));
    auto* Job = dynamic_cast<TUnfinishedJob*>(Form);
    if (!Job || !Job->RunsUnfinishedJob()) continue;
    BringForwardToAsk(*Form);
    May = Job->MayStopUnfinishedJob();
    if (!May) SayJobRunsOn(*Form);
  }
  if (!May && Closing) CloseAfterJob(*Closing, true);
  return May;
}

bool MayCloseOverJob(TCustomForm& Window, TUnfinishedJob& Job) {
  if (!Job.RunsUnfinishedJob() || Job.MayStopUnfinishedJob()) return true;
  SayJobRunsOn(Window);
  CloseAfterJob(Window);
  return false;
}

namespace {
// The closes held back by jobs (UI thread only), and the timer that looks at them while any waits.
struct TWaitingClose {
  TCustomForm* Window;
  bool Program;
};
std::vector<TWaitingClose> gWaitingCloses;
UINT_PTR gCloseLook = 0;

bool FormAlive(const TCustomForm* Form) {
  for (int I = 0; Screen && I < Screen->FormCount(); ++I)
    if (Screen->Forms(I) == Form) return true;
  return false;
}

bool JobRuns(const TCustomForm* Of) {
  for (int I = 0; Screen && I < Screen->FormCount(); ++I) {
    auto* Job = dynamic_cast<TUnfinishedJob*>(Screen->Forms(I));
    if (Job && (!Of || Screen->Forms(I) == Of) && Job->RunsUnfinishedJob()) return true;
  }
  return false;
}

// One close a look: the close may ask, and a question's loop looks again meanwhile.
void CarryOutWaitingCloses(HWND, UINT, UINT_PTR, DWORD) {
  std::erase_if(gWaitingCloses, [](const TWaitingClose& W) { return !FormAlive(W.Window) || !W.Window->Visible(); });
  if (!gQuestions.empty()) return;
  for (auto W = gWaitingCloses.begin(); W != gWaitingCloses.end(); ++W) {
    if (JobRuns(W->Program ? nullptr : W->Window)) continue;
    TCustomForm* Window = W->Window;
    gWaitingCloses.erase(W);
    Window->Close();
    break;
  }
  // a window whose job has ended is said again should a job of its own be let run on later
  std::erase_if(gToldRunningOn, [](const TCustomForm* Told) { return !FormAlive(Told) || !JobRuns(Told); });
  if (gWaitingCloses.empty() && gCloseLook) {
    KillTimer(nullptr, gCloseLook);
    gCloseLook = 0;
  }
}
}  // namespace

void CloseAfterJob(TCustomForm& Window, bool Program) {
  std::erase_if(gWaitingCloses, [&](const TWaitingClose& W) { return W.Window == &Window; });
  gWaitingCloses.push_back({&Window, Program});
  if (!gCloseLook) gCloseLook = SetTimer(nullptr, 0, 100, &CarryOutWaitingCloses);
}

bool CloseWaits(const TCustomForm& Window) {
  return std::any_of(gWaitingCloses.begin(), gWaitingCloses.end(),
                     [&](const TWaitingClose& W) { return W.Program || W.Window == &Window; });
}

void StartConnectionOver(TLink& Link) {
  Link.ControllerConnected = false;
  Link.PingCounter = 0;
  Link.PingUnansweredSince = -1;
}

void InstallUiDispatcher(std::function<void()> Wake) {
  {
    std::lock_guard<std::mutex> g(gDeferredLock);
    gDeferredWake = std::move(Wake);
  }
  SetUiDispatcher(
      [](TUiCall Call) {
        if (GetCurrentThreadId() != MainThreadID) {
          TThread::Queue(Call);
          return;
        }
        // On the UI thread a queued call must not run inside its caller (a device change
        // queued from the controller's constructor, say): it waits for the message loop.
        std::function<void()> wake;
        {
          std::lock_guard<std::mutex> g(gDeferredLock);
          gDeferredCalls.push_back(std::move(Call));
          wake = gDeferredWake;
        }
        if (wake) wake();
      },
      [](TUiCall Call) { TThread::Synchronize(nullptr, Call); });
}

void RemoveUiDispatcher() {
  SetUiDispatcher(nullptr, nullptr);
  std::lock_guard<std::mutex> g(gDeferredLock);
  gDeferredWake = nullptr;
  gDeferredCalls.clear();
}

int RunDeferredUiCalls() {
  int n = 0;
  for (;;) {
    TUiCall call;
    {
      std::lock_guard<std::mutex> g(gDeferredLock);
      if (gDeferredCalls.empty()) return n;
      call = std::move(gDeferredCalls.front());
      gDeferredCalls.pop_front();
    }
    call();
    ++n;
  }
}

}  // namespace controller
