#pragma once
// TForm5, "Загрузка записей полета": the flight logs in the controller's memory, their download
// into a folder the user picks, erasing them. Every exchange runs in a one-shot worker
// (TnewThread) whose calls to the window are synchronised with the UI thread. With the radio
// modem the window pings the Tarvo from its 300-ms timer until four answers connect it.
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classlib/comctrls.h"
#include "classlib/escape_form.h"
#include "classlib/threads.h"
#include "classlib/timers.h"
#include "controller/log_download.h"
#include "controller/windows/link_window.h"
#include "controller/windows/window_worker.h"
#include "skin/controls/button.h"
#include "skin/controls/gauge.h"
#include "skin/controls/label.h"
#include "skin/controls/list_views.h"
#include "skin/controls/memo.h"
#include "skin/controls/panel.h"
#include "skin/controls/path_dialog.h"

class TForm5;

// The log window's worker: one job (the one pending when it was made), then the gauge is
// refreshed and the window's busy flag cleared.
class TnewThread : public ctlwin::TWindowWorker {
public:
  TnewThread(TForm5* Window, int Job) : FWindow(Window), FJob(Job) {}
  ~TnewThread() override;

protected:
  void Execute() override;

private:
  TForm5* FWindow;
  const int FJob;
};

class TForm5 : public TEscapeForm, public controller::TLinkWindow, public controller::TUnfinishedJob {
public:
  enum TLogJob { ljPing = 0, ljList = 1, ljDownload = 2, ljErase = 3 };

  TForm5(TComponent* AOwner, controller::TLink& ALink);
  ~TForm5() override;

  skin::TkPanel* panDevState = nullptr;
  skin::TkGauge* Gauge1 = nullptr;
  skin::TkListView* ListView1 = nullptr;  // list style, multiple selection
  skin::TkButton* Button9 = nullptr;  // "Обновить список файлов"
  skin::TkButton* Button6 = nullptr;  // "Загрузить файлы"
  skin::TkButton* Button1 = nullptr;  // "Стереть файлы"
  TProgressBar* ProgressBar1 = nullptr;
  skin::TkMemo* Memo1 = nullptr;
  skin::TkPanel* Panel1 = nullptr;  // the status panel
  skin::TkLabel* Label1 = nullptr;
  skin::TkButton* Button2 = nullptr;  // "OK"
  TTimer* tmrFindDevice = nullptr;    // 300 ms: the modem's pings and the pending jobs
  TTimer* Timer1 = nullptr;           // 50 ms: shows the status panel
  skin::TkPathDialog* kPathDialog1 = nullptr;  // the folder the logs are saved in

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The window's close (its title bar's, Escape) during a download asks whether to stop it.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void Button9Click(TObject* Sender);
  void Button6Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Panel1Click(TObject* Sender);
  void ListView1SelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void tmrFindDeviceTimer(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  void ShowLogStatus(bool WithOk, const std::string& Text);
  void HideLogStatus();
  // The link's notices (connect, disconnect, the panel).
  void LogWindowLinkUp();
  void LogWindowLinkDown();
  void BindLinkHooks(controller::TLinkHooks& Hooks) override;

  // The folder dialog kPathDialog1 (caption "Выберите каталог для сохранения"); Folder holds
  // the start and the choice. Tests replace it.
  std::function<bool(std::string& Folder)> ChooseFolder;
  // The erase's question (EraseQuestion) answered Yes. Tests replace it.
  std::function<bool(const std::string& Question)> ConfirmErase;
  // What the erase asks: it takes every log on the controller, not the ones selected, so the
  // question says so, with how many of the listed logs were never downloaded in this window.
  std::string EraseQuestion() const;
  // Whether to stop the download that runs, answered "Да". Tests replace it.
  std::function<bool()> AskStopDownload;
  // A download cut short by the window's close or the program's end keeps what arrived as an
  // incomplete file.
  bool RunsUnfinishedJob() const override { return LogWorkerBusy.load() && LogJobRunning.load() == ljDownload; }
  bool MayStopUnfinishedJob() override;

  std::atomic<int> LogJobPending{ljPing};
  std::atomic<bool> LogWorkerBusy{false};
  // The job the worker runs; set on the UI thread as the worker is made, so that a button knows
  // what its click lands in.
  std::atomic<int> LogJobRunning{ljPing};
  // Whether a worker of the window is running; a test waits for it.
  bool WorkerRunning() const { return LogWorkerBusy.load(); }

private:
  friend class TnewThread;
  // Whether a button may ask for Job: not while another job runs (a ping the job waits for) or
  // waits to run; the window then says the controller is busy.
  bool MayAskLogJob(int Job);
  // Leaves Job pending: on a controller on USB a worker starts it at once when none runs; with
  // the radio modem, or behind the window's ping, the timer's next tick starts it.
  void AskLogJob(int Job);
  // A worker for the pending job (the ping when none is).
  void StartWorker();
  void ListFiles();
  // A listing of the current controller runs (not of one that went meanwhile).
  bool ListingRuns() const {
    return LogWorkerBusy.load() && LogJobRunning.load() == ljList && !FWorkerOutlivedDevice;
  }
  void RunJob(int Job);
  void SetButtons(bool Enabled);
  // The panel and buttons with no controller reached (InBootloader: the Selka's bootloader there).
  void ShowNoController(bool InBootloader);
  // The panel (and, with the Tarvo in its bootloader, the buttons) with the modem current and its
  // controller not connected.
  void ShowTarvoNotConnected();
  controller::TLogCallbacks WorkerCallbacks(int Job);

  controller::TLogDownloader FDownloader;
  std::unique_ptr<TnewThread> FWorker;
  bool FWorkerOutlivedDevice = false;  // the running worker's device went (UI thread)
  std::string FStatusText;
  bool FStatusWithOk = false;
  // What the download job takes: the folder and which list items were selected.
  std::string FFolder;
  std::vector<bool> FSelection;
  // The list captions (number and size) of the logs of this controller downloaded whole, until
  // an erase is asked or the controller goes.
  std::set<std::string> FDownloaded;
};
