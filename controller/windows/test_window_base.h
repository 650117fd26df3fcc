#pragma once
// What the two controller test windows share (TForm21 for the Selka on USB, TForm23 for a Tarvo
// through the radio modem): the pages, the buttons that switch the recording, the igniters and
// the flash test, the 100-ms timer that starts a worker for a pending command or, every sixth
// tick, a poll of the page shown, and the worker itself. Each window's unit says how it differs.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "classlib/escape_form.h"
#include "classlib/menus.h"
#include "classlib/threads.h"
#include "classlib/timers.h"
#include "controller/test_jobs.h"
#include "controller/windows/link_window.h"
#include "controller/windows/window_worker.h"
#include "skin/controls/button.h"
#include "skin/controls/group_box.h"
#include "skin/controls/label.h"
#include "skin/controls/memo.h"
#include "skin/controls/page_control.h"
#include "skin/controls/panel.h"
#include "skin/controls/progress_bar.h"
#include "skin/controls/spin_edit.h"

class TTestWindowBase;

// A test window's worker: one command or poll, then it ends.
class TTestWorker : public ctlwin::TWindowWorker {
public:
  TTestWorker(TTestWindowBase* Window, int Page, bool LogWindowShowing)
      : FWindow(Window), FPage(Page), FLogWindowShowing(LogWindowShowing) {}
  ~TTestWorker() override;

protected:
  void Execute() override;

private:
  TTestWindowBase* FWindow;
  int FPage;
  bool FLogWindowShowing;
};

class TTestWindowBase : public TEscapeForm, public controller::TLinkWindow {
public:
  ~TTestWindowBase() override;

  skin::TkPageControl* kPageControl1 = nullptr;
  skin::TkPanel* panDevState = nullptr;
  skin::TkDecimalSpinEdit* kDecimalSpinEdit12 = nullptr;  // maximum recording time
  skin::TkDecimalSpinEdit* kDecimalSpinEdit1 = nullptr;   // igniter 1 burn time
  skin::TkButton* kButton1 = nullptr;  // recording
  skin::TkButton* kButton4 = nullptr;  // igniter 1
  skin::TkButton* kButton5 = nullptr;  // calibration
  skin::TkButton* kButton2 = nullptr;  // flash test
  skin::TkButton* kButton3 = nullptr;  // "Закрыть"
  skin::TkProgressBar* kProgressBar1 = nullptr;
  skin::TkProgressBar* kProgressBar2 = nullptr;
  skin::TkProgressBar* kProgressBar4 = nullptr;
  skin::TkMemo* kMemo1 = nullptr;  // flash-test messages
  TTimer* Timer1 = nullptr;        // 100 ms

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Timer1Timer(TObject* Sender);
  void kButton1Click(TObject* Sender);
  void kButton4Click(TObject* Sender);
  void kButton6Click(TObject* Sender);
  void kButton2Click(TObject* Sender);
  void kButton5Click(TObject* Sender);
  void kButton3Click(TObject* Sender);
  void IgniterButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void LoadLogsItemClick(TObject* Sender);

  // The message box of a battery warning (4 low, 8 empty). Tests replace it.
  std::function<void(int Code)> ShowBatteryWarning;
  // A notice that refuses to close or leave a page. Tests replace it.
  std::function<void(const std::string&)> ShowNotice;
  // "Запустить тестирование" answered "Да": the test erases the controller's flash, and its
  // flight logs with it. Tests replace it.
  std::function<bool()> ConfirmFlashTest;
  // Whether a worker of the window runs; a test waits for it.
  bool WorkerRunning() const { return FWorkerRunning.load(); }
  controller::TTestJobs& Jobs() { return FJobs; }
  int TestTickCount = 0;

protected:
  TTestWindowBase(TComponent* AOwner, controller::TLink& ALink, controller::TTestWindow Window, const char* Product);
  // Binds the shared components and handlers; the window adds its own and loads its layout.
  void BindShared(TLayoutBindings& B);
  // The controls the link enables (the Selka window has igniter 2 besides).
  virtual void SetLinkButtons(bool Enabled);
  // A button of a state bit and its progress bar (null where the window has none).
  virtual skin::TkButton* BitButton(int Bit);
  virtual TProgressBar* BarOf(int Bar);
  // The values the commands send, read from the window's fields when a button is pressed.
  virtual void ReadCommandValues();
  // Called on the UI thread when a reply carried a battery code (the Tarvo's replies only).
  virtual void BatteryCode(int Code) {}
  // A command is left for the timer's next worker, also while a poll runs (it goes when the poll
  // ends); while another command still waits to go, the window says the controller is busy and
  // changes nothing.
  bool MayLeaveCommand();
  void ToggleBit(int Bit, int Command);
  void SetPanel(uint32_t Colour, const std::string& Text);
  void BindRefusalNotices(controller::TLinkHooks& Hooks);
  controller::TTestCallbacks WorkerCallbacks();
  static std::string BitCaption(int Bit, bool On);
  bool IsTarvo() const { return FWindowKind == controller::TTestWindow::Tarvo; }
  // The window's controller runs its bootloader: nothing to test, the panel says so.
  bool ControllerInBootloader() const;

private:
  friend class TTestWorker;
  void StartWorker();
  controller::TTestJobs FJobs;
  controller::TTestWindow FWindowKind;
  const char* FProduct;
  std::unique_ptr<TTestWorker> FWorker;
  std::atomic<bool> FWorkerRunning{false};
};
