#pragma once
// What the controller windows need of the program around them, and how the link's worker
// threads reach the windows.
//
// The windows never include the main window: what they must have from it (the connection
// list, another window by its class name, the idle warning's counter) the main
// window gives through TControllerWindowHost. Each link window is made with the link its jobs
// talk over and fills its part of the link's hooks through TLinkWindow, and the main window
// installs the window system as the link's UI dispatcher, so that every call of a worker
// reaches a window on the UI thread.
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "classlib/forms.h"
#include "controller/link.h"
#include "controller/ui_dispatch.h"

namespace controller {

struct TControllerWindowHost {
  std::function<void(const std::string&)> ConnectionLine;          // the main window's kMemo1
  std::function<TCustomForm*(const std::string& ClassName)> Window;  // another window of the program
  std::function<void()> LinkUsed;  // the user worked the link: the idle warning starts counting anew
};
// The one host of the program's controller windows (empty functions until the main window fills it).
TControllerWindowHost& WindowHost();
// Another window by class name, or null.
TCustomForm* HostWindow(const std::string& ClassName);

// Puts the window in the middle of the screen's work area, as every controller window shows.
void CentreOnWorkArea(TCustomForm& Form);

// What a controller window says when a command finds the window's own job running (one that is
// not a ping or poll the command can wait for): nothing is sent and nothing is left pending.
inline constexpr const char* ControllerBusyText = "Контроллер занят, повторите команду";

// A command given to a controller window, against the jobs of the window's worker as the window
// keeps them: it waits for the ping or poll (Idle) that runs or is left for the next worker, but
// not behind another command that runs or waits to go (nor the same command waiting to go, unless
// the window takes it as given once more).
struct TWindowCommand {
  int Idle = 0;
  // The job the window's worker runs (none: no worker runs, or the window does not keep it).
  std::optional<int> Running;
  // The job left for the next worker (none: the window does not keep it).
  std::optional<int> Pending;
  // The command given, where the same command still waiting to go is taken as given once more.
  std::optional<int> Same;
};
// Whether the command may be left for the window's worker; when not, SayBusy gets
// ControllerBusyText and nothing changes.
bool MayLeaveCommand(const TWindowCommand& C, const std::function<void(const std::string&)>& SayBusy);

// The controller's connection as the link windows count it (Link's ControllerConnected and
// PingCounter) starts over: called by every window that counts pings when its device or the
// modem goes or comes, so that the controller behind a device plugged back in, however quickly,
// is connected only by answers that come after it. A ping that ended on the claim before may
// still report on the UI thread after this; the windows paint a connection only while the flag
// says so.
void StartConnectionOver(TLink& Link);

// The device search's refusals (a device found that the user may not open, TLink::Refusals) in a
// controller window's messages, where the user who opened it looks for the controller: those
// that stand when the window shows (ShowRefusals, from its FormShow) and each new one while it is
// visible (BindRefusals, from its BindLinkHooks). A message list does not wrap its lines, so each
// refusal comes in lines of at most RefusalLineLength characters; Whole: in one piece (a notice).
inline constexpr size_t RefusalLineLength = 64;
void ShowRefusals(const TLink& Link, const std::function<void(const std::string&)>& AddLine, bool Whole = false);
void BindRefusals(TLinkHooks& Hooks, TCustomForm& Window, std::function<void(const std::string&)> AddLine,
                  bool Whole = false);

// The Selka's bootloader is the current device: the controller is there, but its main program is
// not. The windows of the main program (settings, logs, tests) say so instead of a bare "not
// connected", and their commands stay off as they are with no controller; Show gets true when the
// bootloader comes and false when it leaves (the windows' own notices follow for a device that
// comes after it).
inline constexpr const char* InBootloaderText = "Контроллер в режиме загрузчика";
bool InBootloader(const TLink& Link);
void BindBootloaderState(TLinkHooks& Hooks, std::function<void(bool)> Show);
// The same for the Tarvo behind the radio modem, which no device of its own shows in its
// bootloader: the modem is current and the link counts the controller behind it there (see
// TLink::ModemControllerInBootloader). Show gets true when it goes there and false when it is
// back in its main program.
bool InBootloaderBehindModem(const TLink& Link);
void BindModemBootloaderState(TLinkHooks& Hooks, std::function<void(bool)> Show);

// A window running a job that ending the program would cut short at a cost to the user (a
// firmware update leaves the controller without its program, a download leaves a file
// incomplete). Before the program ends each such window asks whether to stop its job; the answer
// that lets it finish keeps the program running.
class TUnfinishedJob {
public:
  virtual ~TUnfinishedJob() = default;
  virtual bool RunsUnfinishedJob() const = 0;
  // The window's question, answered: true stops the job.
  virtual bool MayStopUnfinishedJob() = 0;
  // The program ends (nothing keeps it running any more): the window does for its controller
  // what its own close would, before the link goes (the firmware window asks whether to send a
  // controller left in its bootloader back to its main program, and sends it).
  virtual void LeaveControllerAtProgramEnd() {}
};
// The program's close: asks each window running such a job, brought forward, one after the other;
// false as soon as one is let finish. A question of a controller window on screen holds the close
// too (false, nothing asked): its answer acts first (once the desktop is gone, its default). Closing,
// the program's main window: held back, its close is carried out once the jobs have ended and the
// questions are answered (CloseAfterJob).
bool MayStopUnfinishedJobs(TCustomForm* Closing = nullptr);
// The close of Window, whose job would be cut short: whether to stop it is asked
// (MayStopUnfinishedJob); let run on, the close waits for the job's end (CloseAfterJob). True: the
// close goes on now.
bool MayCloseOverJob(TCustomForm& Window, TUnfinishedJob& Job);
// A close held back by a job is carried out once that job has ended: Window's Close is called
// again (on the UI thread, looked at every tenth of a second) once Window's job (Program: every
// window's) no longer runs and no question of a controller window is on screen, so that the job's
// own questions on the way (the leave after an update) come first and only once. A window closed
// or hidden meanwhile needs it no more; a second close of a window replaces the first.
void CloseAfterJob(TCustomForm& Window, bool Program = false);
// A close held back by a job waits that will ask Window's questions itself: Window's own, or the
// program's.
bool CloseWaits(const TCustomForm& Window);
// Once the program's end is certain, before its link stops: LeaveControllerAtProgramEnd of
// each such window, one after the other.
void LeaveControllersAtProgramEnd();
// A question about a window stands over it: the window is brought forward (shown when it was
// hidden), and the box is owned by it, so that a window kept on top does not hide it.
void BringForwardToAsk(TForm& Form);
// The question that stops a job, its default answer "Нет" (Enter lets the job run on).
bool AskToStopJob(const std::string& Text);
// The lines of one job (Job names it), shown by Show in its window. Once the desktop is gone
// nobody reads the window: the job's lines so far and each one after go to standard error too,
// so that the outcome of a job that ran on to its end is known. A job the program's close cuts
// short (Job null) loses nothing: its lines stay in its window.
std::function<void(const std::string&)> JobLines(const char* Job, std::function<void(const std::string&)> Show);

// Every question a controller window asks of the user about its jobs goes through here (Ask
// shows it, true for "Да"; tests replace it). A window has one question on screen at a time:
// asked while another of the same window is there, it is not shown (nullopt), and the caller
// asks again later or gives up. A question stays until the user answers it, even one that a job's
// end has made moot meanwhile (the caller weighs the answer against what it finds then): a box
// taken away under the user's hand would pass the click or key meant for it to the next one, which
// the user never read. For the same reason the keys and clicks still on their way when the
// answer is given go with the box.
std::optional<bool> AskWindowQuestion(const TCustomForm& Window, const std::function<bool()>& Ask);
bool QuestionOnScreen(const TCustomForm& Window);

// A window that talks to a controller: made with the link its jobs talk over (the program's, or
// a test's simulated one), which it keeps, and taking part in the link's connect and disconnect
// notices.
class TLinkWindow {
public:
  virtual ~TLinkWindow() = default;
  virtual void BindLinkHooks(TLinkHooks& Hooks) = 0;
  TLink& Link() const { return FLink; }

protected:
  explicit TLinkWindow(TLink& ALink) : FLink(ALink) {}

private:
  TLink& FLink;
};

// Makes the window system the link's UI dispatcher: calls queued from a worker go through
// TThread::Queue, calls queued on the UI thread itself wait for the message loop (Wake is asked
// to post a message whose handler runs RunDeferredUiCalls), synchronised calls through
// TThread::Synchronize.
void InstallUiDispatcher(std::function<void()> Wake);
void RemoveUiDispatcher();
// Runs the calls queued on the UI thread so far; returns how many ran.
int RunDeferredUiCalls();

// A callback of a link job that runs on the UI thread: the worker waits until it has run.
// The argument types are given explicitly: OnUiThread<int>([](int P) { ... }).
template <class... A>
std::function<void(A...)> OnUiThread(std::type_identity_t<std::function<void(A...)>> F) {
  if (!F) return nullptr;
  return [F = std::move(F)](A... Args) { SynchronizeWithUi([&] { F(Args...); }); };
}

}  // namespace controller
