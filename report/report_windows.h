#pragma once
// The report's small windows: the progress window shown while a report prepares, prints or
// exports, the password prompt, and the host window of a report's dialog page. Each is laid out
// from its layout under assets/reports. InstallReportWindows (startup.h) plugs the first two into
// the report's window hooks and password prompt.
#include <string>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"

class TProgressBar;

// Registers the report windows' layouts (once) so that the forms below can read them.
void RegisterReportLayouts();

// A borderless, draggable window with a message, an optional bar and an optional Cancel button.
// While it exists the form that was active when it was made is disabled.
class TrptProgress : public TForm {
public:
  explicit TrptProgress(TComponent* AOwner);
  ~TrptProgress() override;

  // Resets Terminated, shows or hides the button and the bar (range 0..MaxValue), shows
  // Message and the window (on the monitor of the remembered form), and lets it paint.
  void Execute(int MaxValue, const std::string& Message, bool ShowCancel, bool ShowBar);
  const std::string& Message() const { return FMessage; }
  void SetMessage(const std::string& Value);
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  bool Terminated() const { return FTerminated; }
  // True also closes the window.
  void SetTerminated(bool Value);
  bool ShowBar() const { return FShowBar; }
  void SetShowBar(bool Value);
  TCustomForm* DisabledForm() const { return FActiveForm; }

  TPanel* Panel1 = nullptr;
  TLabel* LMessage = nullptr;
  TProgressBar* Bar = nullptr;
  TButton* CancelB = nullptr;

protected:
  void WndProc(TMessage& Message) override;
  void DoHide() override;

private:
  void CancelBClick(TObject* Sender);
  void EnableRemembered();
  TCustomForm* FActiveForm = nullptr;
  std::string FMessage;
  bool FShowBar = false;
  int FPosition = 0;
  bool FTerminated = false;
};

// The prompt for a report's password; the caller reads PasswordE's text after mrOk.
class TrptPasswordForm : public TForm {
public:
  explicit TrptPasswordForm(TComponent* AOwner);
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;
  TEdit* PasswordE = nullptr;
  TLabel* PasswordL = nullptr;
  TImage* Image1 = nullptr;
};

// The empty window of a report dialog page. Made with an owner whose Tag is ThreadSafeTag, it
// keeps the class library's defaults instead of reading its layout. Its stored OnCloseQuery
// refuses to close: the dialog page puts its own handlers in place before showing it.
class TrptDialogForm : public TForm {
public:
  static constexpr intptr_t ThreadSafeTag = 318;
  // The window itself has no owner; Owner only tells the mode.
  explicit TrptDialogForm(TComponent* Owner);
  bool ThreadSafe() const { return FThreadSafe; }
  // After the window was moved or sized by the user, with the form as Sender.
  TNotifyEvent OnEdited;

protected:
  void WndProc(TMessage& Message) override;

private:
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  bool FThreadSafe = false;
};
