#pragma once
// What the two firmware update windows share (TForm11 for the Selka, TFormUpdFwTarvo for a
// Tarvo through the radio modem): the firmware file, the menu of connection, update, restore
// and leaving the bootloader, the 500-ms timer that starts a worker for the pending job, and
// the 1000-ms timer that offers to leave the bootloader after a successful update.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "classlib/escape_form.h"
#include "classlib/menus.h"
#include "classlib/threads.h"
#include "classlib/timers.h"
#include "controller/firmware_update.h"
#include "controller/windows/link_window.h"
#include "controller/windows/window_worker.h"
#include "skin/controls/button.h"
#include "skin/controls/edit.h"
#include "skin/controls/gauge.h"
#include "skin/controls/label.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"

class TFirmwareWindowBase;

// A firmware window's worker: one job (the one pending when it was made), then it ends.
class TFirmwareWorker : public ctlwin::TWindowWorker {
public:
  TFirmwareWorker(TFirmwareWindowBase* Window, int Job, int Kind) : FWindow(Window), FJob(Job), FKind(Kind) {}
  ~TFirmwareWorker() override;

protected:
  void Execute() override;

private:
  TFirmwareWindowBase* FWindow;
  const int FJob;
  const int FKind;  // the device kind the job is for (taken when the command was given)
};

class TFirmwareWindowBase : public TEscapeForm, public controller::TLinkWindow, public controller::TUnfinishedJob {
public:
  enum TFirmwareJob { fjStatusPoll = 0, fjUpdate = 1, fjConnect = 2, fjRestore = 3, fjLeave = 4, fjVerify = 5 };
  ~TFirmwareWindowBase() override;

  skin::TkEdit* Edit1 = nullptr;  // the file name
  skin::TkMemo* Memo1 = nullptr;
  skin::TkLabel* LbStatus = nullptr;
  skin::TkLabel* kLabel13 = nullptr;  // the controller's firmware version
  skin::TkPanel* panDevState3 = nullptr;
  skin::TkGauge* kGauge1 = nullptr;
  skin::TkButton* Button3 = nullptr;  // "Закрыть"
  TMenuItem* N7 = nullptr;            // "Подключиться к контроллеру", checked while an attempt runs
  TTimer* TimerThread = nullptr;      // 500 ms
  TTimer* Timer1 = nullptr;           // 1000 ms

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // While an update writes the window asks whether to stop it, and stays open until the update's
  // end unless told to stop it; with the controller left in its bootloader it then asks whether to
  // send it back to its main program, as the end of an update does.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void N5Click(TObject* Sender);  // "Открыть файл"
  void N7Click(TObject* Sender);
  void N8Click(TObject* Sender);  // "Обновить прошивку"
  void N9Click(TObject* Sender);  // "Восстановить прошивку"
  void D1Click(TObject* Sender);  // "Перейти на основную программу"
  void Button3Click(TObject* Sender);
  void TimerThreadTimer(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // The firmware file dialog (filter "Hex Files|*.hex"); FileName comes in as the folder to
  // start in and goes out as the file chosen. Tests replace it.
  std::function<bool(std::string& FileName)> OpenFirmwareDialog;
  // "Выйти из загрузчика в основную программу?" answered "Да" (after an update cut short it says
  // that the controller's program is incomplete, "Нет" its default). Tests replace it.
  std::function<bool()> AskLeaveBootloader;
  // A message box with a refusal or an error. Tests replace it.
  std::function<void(const std::string&)> ShowNotice;
  // Whether to stop the update that writes the controller's memory, answered "Да". Tests replace it.
  std::function<bool()> AskStopUpdate;

  bool RunsUnfinishedJob() const override { return FUpdater.Writing.load(); }
  // An update or a restore runs, writing or installing: its result comes over the link.
  bool RunsFirmwareJob() const {
    return FirmwareWorkerBusy && (FirmwareJobRunning == fjUpdate || FirmwareJobRunning == fjRestore);
  }
  bool MayStopUnfinishedJob() override;
  void LeaveControllerAtProgramEnd() override;
  // The controller this window updates runs its bootloader: the Selka's on USB, or the controller
  // behind the modem as the link counts it (see TLink::ModemControllerInBootloader).
  bool ControllerInBootloader() const;
  // An update this window ran was cut short between the erase and a matching checksum on the
  // controller a leave would now go to: its program is incomplete.
  bool ProgramCut() const;

  std::atomic<int> FirmwareJobPending{fjStatusPoll};
  std::atomic<bool> FirmwareWorkerBusy{false};
  // The job the worker runs (the status poll while none runs). Set on the UI thread as the
  // worker is made, so that a click knows what it lands in.
  std::atomic<int> FirmwareJobRunning{fjStatusPoll};
  const controller::TFirmwareImage& Image() const { return FImage; }
  controller::TFirmwareUpdater& Updater() { return FUpdater; }

protected:
  TFirmwareWindowBase(TComponent* AOwner, controller::TLink& ALink, controller::TFirmwareWindow Window);
  void BindShared(TLayoutBindings& B);
  void SetPanel(uint32_t Colour, const std::string& Text);
  // Stops the running job and waits for it. Each window calls it first thing in its own
  // destructor: the job uses the whole window (its callbacks are virtual), so it must end
  // before any part of the window is gone.
  void StopWorker();
  // "Перейти на основную программу", also the "Да" to the question after an update: a job of
  // the window's worker as the other commands are.
  void LeaveBootloader();
  // The hidden "Crc" button: the verify request of the file opened, a job as the commands are.
  void SendVerifyRequest();
  virtual controller::TFirmwareCallbacks WorkerCallbacks(int Job);
  // The controller sent back from its bootloader answers from its main program: the window says
  // so (the Selka when its main program comes back on USB, through the modem when it answers a
  // ping). Called on the UI thread; the Selka's answers only after the window sent it back.
  void ShowBackInMainProgram(bool AddLine = true);
  std::atomic<bool> LeavingBootloader{false};
  // A menu command's job, for the device kind current now (see TFirmwareUpdater::KindFor): left
  // pending for the next worker when none runs or the running one only polls the status (so a
  // click during a poll is taken when the poll ends); while another command's job runs, the
  // window says the controller is busy and nothing is left pending.
  bool LeavePending(TFirmwareJob Job);
  // The line the device search gave of the bootloader it found ("Connect: " and its name): every
  // showing keeps it while that bootloader is current.
  std::string DeviceLine;
  // The question whether to send the controller back to its main program (nullopt: another of the
  // window's questions is on screen).
  std::optional<bool> AskToLeave();

private:
  friend class TFirmwareWorker;
  void RunJob(int Job, int Kind);
  // Whether Image may go to the controller the window reaches now (the Selka window with no
  // controller of its own current takes a file of either of its two ways).
  bool FileSuits(const controller::TFirmwareImage& Image) const;
  // After the leave command through the modem: whether the main program answers a ping.
  void ConfirmMainProgram(const controller::TFirmwareCallbacks& C);
  // Asks, as the window closes, whether to send a controller left in its bootloader back.
  void AskLeaveAtClose();
  // The controller is in its bootloader and not on its way out: a close asks to send it back.
  bool OffersLeave() const;
  // The user stopped the update that wrote: the controller has no main program to go back to.
  bool FUpdateStopped = false;
  // What the window shows as it is shown again (no job of it running).
  void ShowWhereControllerIs();
  // The leave was asked as the window closed: refused while another window's job holds the link,
  // it is tried again rather than said busy to a window no one sees.
  std::atomic<bool> FLeaveAtClose{false};
  // Starts a worker for the pending job now when none runs (the timer may not run yet).
  void StartPendingJob();
  std::atomic<int> FPendingKind{0};  // the device kind the pending command is for
  controller::TFirmwareUpdater FUpdater;
  controller::TFirmwareImage FImage;     // the file opened last
  controller::TFirmwareImage FJobImage;  // what the update job sends (taken when it was asked for)
  std::unique_ptr<TFirmwareWorker> FWorker;
};
