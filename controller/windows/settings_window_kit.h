#pragma once
// What the settings windows share: their value controls, check boxes and radio buttons bound
// by name to the settings block tables (ranges, decimals and increments come from those
// tables), the copy between controls and settings records, what a window shows for its
// printout, the file dialogs and questions (replaceable, so that tests can answer them), one
// Open, Save and Save As for the windows that keep a current file, the workers' exchange with
// the controls, and the block panels shown one after the other.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "classlib/dialogs.h"
#include "classlib/forms.h"
#include "classlib/threads.h"
#include "controller/printouts/printout_windows.h"
#include "controller/printouts/settings_printout.h"
#include "controller/range_check.h"
#include "controller/settings_coding.h"
#include "controller/settings_exchange.h"
#include "controller/settings_files.h"
#include "controller/windows/window_worker.h"
#include "skin/controls/check_box.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/radio_button.h"
#include "skin/controls/spin_edit.h"

namespace ctlwin {

// The hint that holds a field's permitted range ("0,5/20"); the deceleration fields, which
// the user enters as a positive number below a minus sign, carry "-0,01/-0,99".
std::string FieldRangeHint(const controller::TSettingsField& Field);

struct TWindowPrompts;

class TSettingsControls {
public:
  // Finds every control of the blocks' fields on Form and gives the value controls their
  // hint, decimals and increment. BeaconButtons names the radio buttons of the choices 0..3
  // when a block holds the beacon condition. Raises Exception naming a missing control.
  void Bind(TComponent* Form, std::vector<const controller::TSettingsBlock*> Blocks,
            std::vector<std::string> BeaconButtons = {});

  skin::TkDecimalSpinEdit* Value(const std::string& Name) const;
  skin::TkCheckBox* Check(const std::string& Name) const;
  skin::TkComboBox* Combo(const std::string& Name) const;
  const std::vector<skin::TkDecimalSpinEdit*>& ValueControls() const { return FValues; }
  const std::vector<const controller::TSettingsBlock*>& Blocks() const { return FBlocks; }

  // The record of one block (or all of them) as the controls hold it. A value control gives
  // its stored value, not its rounded text, so that a value read from a controller goes back
  // unchanged. The beacon condition with no button ticked reads as 2.
  controller::TSettingsValues Read(const controller::TSettingsBlock& Block) const;
  controller::TSettingsValues ReadAll() const;
  // Puts a decoded block into the controls in the block's order: check boxes through their
  // checked state (their handlers run as for a click), value controls through their value,
  // white or, when named in OutOfRange, light red. A beacon choice outside 0..3 is left. The
  // changed mark stays as it was (so does ApplyFileValues'): these are no edits of the user.
  void Apply(const controller::TSettingsBlock& Block, const controller::TSettingsValues& Values,
             const std::vector<std::string>& OutOfRange = {});
  // The value controls with no rule across fields: every change marks the window changed, a key
  // release checks the value's range and the arrows step it (each with its balloon).
  void BindRangeRules();
  // One control by name (value, check box or the beacon condition) as a file key sets it.
  void ApplyOne(const std::string& Control, double V);
  int BeaconChoice() const;
  // What the window shows, for its printout.
  controller::TSettingsDisplay Display() const;
  // Every value control white when its value lies in its range, light red otherwise (after a
  // file is read, whose values nobody has checked yet).
  void ColourByRange();
  // The permitted range of a value control of the blocks (its field's bounds, by their
  // absolute values); not Valid for other controls.
  controller::TMinMax RangeOf(const skin::TkDecimalSpinEdit* E) const;
  // The control's value lies outside its permitted range (beyond the 0.01 tolerance).
  bool OutOfRange(skin::TkDecimalSpinEdit* E) const;
  // The first value control, in the window's order (rows from the top, each from the left), whose
  // value the window marks invalid: out
  // of its permitted range, or coloured light red by one of the window's rules. Controls named
  // in Unchecked (values the window never shows) are passed over. nullptr when all are valid.
  skin::TkDecimalSpinEdit* FirstInvalid() const;
  // All of them, in the window's order.
  std::vector<skin::TkDecimalSpinEdit*> AllInvalid() const;
  std::vector<std::string> Unchecked;
  // The protection-key selectors that show none of their keys, in the blocks' order.
  std::vector<skin::TkComboBox*> SelectorsWithoutKey() const;
  // Before a write to the controller (a file takes the values as they stand): with a field the window marks
  // invalid (or a selector showing no key), names every such field in one box, in the window's
  // order (Refusal is the first line, e.g. "Настройки не
  // записаны в контроллер!"), gives the keyboard to the first with its text selected (so typing
  // replaces it; the caller moves the focus no further) and gives false; nothing may be sent
  // or written then. A field greyed with its switched-off section travels all the same: the
  // refusal says so (marking each such field when it lists several) and opens such fields alone
  // for mending, each until it is left holding a valid value while its section is still off.
  bool AllValid(TWindowPrompts& Prompts, const std::string& Refusal);
  // The values read from a settings file put into the controls key by key in the file's order:
  // a switch runs its handler, and the keys after it win over what that handler set. Keys that
  // are never read back and controls the window does not have are passed over; the beacon
  // condition is set once, by its first switch.
  void ApplyFileValues(std::span<const controller::TCfgKey> Keys, const controller::TSettingsValues& Values);
  // After a file was put in: the values of it the window refused (LoadSettingsFile's Refused), each
  // field named in one box with the file's value and what the field takes; a switch or a selector
  // says what it kept, a number out of range is shown refused (light red) until it is mended.
  // Nothing when none was refused.
  void TellFileRefusals(TWindowPrompts& Prompts, const std::vector<controller::TCfgRefusal>& Refused);
  // The name a user knows a field by, as the refusals name it: a value control or a selector by
  // its caption label ("lbl" + its name) without the closing colon and footnote stars, a switch or
  // a beacon choice by its own text; then the caption of the group it stands in, with what sets
  // the field apart from another of the same caption there (Apart).
  std::string Title(TControl* Field) const;
  // By control name, what sets a field apart from another of its group that shares its caption
  // (the mode a row belongs to), added to the group's caption; for a field without a caption of
  // its own (the switch in front of a row), its name. No two fields a refusal names read the same.
  std::map<std::string, std::string> Apart;

  // The window's changed mark (UI thread only): set by the user's edits, the value controls'
  // changes and the switches' clicks. Settings the program puts in (a block read from the
  // controller, an opened file) are no edits: a read or write that went through, an opened or
  // saved file, leave the window without changes.
  bool Modified = false;

private:
  // Values the program puts in (Apply, ApplyFileValues) run the controls' handlers, which mark
  // edits; the mark is given back as it was when they are in.
  struct TProgramValues {
    explicit TProgramValues(bool& Mark) : Mark(Mark), Was(Mark) {}
    ~TProgramValues() { Mark = Was; }
    bool& Mark;
    const bool Was;
  };

  // The value control shows a value the window does not take.
  bool Invalid(skin::TkDecimalSpinEdit* E) const;
  // Enables a greyed field until it is left holding a valid value while its caption is still
  // greyed (its section off); a rule that enables or disables its row meanwhile takes over.
  void OpenForMending(skin::TkDecimalSpinEdit* E);

  TComponent* FForm = nullptr;
  std::vector<const controller::TSettingsBlock*> FBlocks;
  std::vector<skin::TkDecimalSpinEdit*> FMending;   // opened for mending, not yet left mended
  std::vector<skin::TkDecimalSpinEdit*> FMendable;  // their leaving is watched
  std::map<const skin::TkDecimalSpinEdit*, controller::TMinMax> FRanges;
  std::vector<skin::TkDecimalSpinEdit*> FValues;
  std::vector<std::string> FBeacon;
};

// The names of the switches in front of the two timer rows of the start detection, which have no
// caption of their own.
inline constexpr const char* kEngineTimerSwitch = "Таймер имитации оконч. работы двигателя включен";
inline constexpr const char* kApogeeTimerSwitch = "Таймер имитации апогея включен";
// The first line of the box that names a file's values the window refused.
inline constexpr const char* FileValuesRefusedText = "Файл настроек содержит недопустимые значения:";
// The text of a write refused because of an invalid field.
inline constexpr const char* WriteRefusedText = "Настройки не записаны в контроллер!";
// The refusal's last line when the field named is greyed with its section.
inline constexpr const char* DisabledFieldMendText =
    "Поле выключено, но его значение тоже записывается. Поле открыто для исправления.";
// Its last line when several fields are named, those greyed marked "(выключено)".
inline constexpr const char* DisabledFieldsMendText =
    "Выключенные поля тоже записываются в контроллер; они открыты для исправления.";

// Enables or disables the control of that name on Form, when Form has one.
void EnableControl(TComponent* Form, const std::string& Name, bool On);
// A setting's row: its caption label ("lbl" + its name), the control and its unit ("unit" + its name).
void EnableRow(TComponent* Form, const std::string& Control, bool On);

// Marks a control's text (a rule the setting breaks) in red, bold unless Bold is false, or gives
// it back its usual text. While marked the control keeps its own font colour, which the skin
// would paint over otherwise.
void MarkText(TControl* C, bool Wrong, bool Bold = true);

// A "Настройки по умолчанию" box of a settings group: when it becomes ticked it puts the
// group's defaults in (values and switches) and turns those fields white (except NotWhite);
// while it is ticked the group's controls (those, and Locked) are read-only.
struct TDefaultBox {
  const char* Box;
  std::vector<std::pair<const char*, double>> Values;
  std::vector<std::pair<const char*, bool>> Switches;
  std::vector<const char*> NotWhite;
  std::vector<const char*> Locked;
};
void ApplyDefaultBox(TSettingsControls& Fields, TComponent* Form, const TDefaultBox& Box, bool Ticked);

// File dialogs and questions of a settings window. The defaults run the real dialogs; tests
// put answers in their place.
struct TWindowPrompts {
  std::function<bool(TOpenDialog& Dialog)> RunDialog = [](TOpenDialog& D) { return D.Execute(); };
  std::function<int(const std::string& Text, const std::string& Caption, UINT Flags)> Ask =
      [](const std::string& T, const std::string& C, UINT F) { return Application->MessageBox(T, C, F); };
  std::function<void(TForm* Notice)> ShowNotice = [](TForm* N) { N->ShowModal(); };
  std::function<void(TPrintoutWindow* Printout, const controller::TSettingsDisplay& Shown)> ShowPrintout =
      [](TPrintoutWindow* P, const controller::TSettingsDisplay& D) { P->ShowPrintout(D); };
  // Closing with changed settings: asks whether to save them (yes, no, cancel). False keeps the
  // window open: cancelled, or the changes did not reach a file. "No" forgets the changes.
  bool MayCloseChangedSettings(bool& Modified, const std::function<bool()>& Save);
  // The save dialog for a settings file ("Settings.cfg" in the current folder); an existing file
  // is replaced only when the user says so. False: no file chosen.
  bool ChooseFileToSave(std::string& Name);
  // Before a new settings file: over shown settings the user confirms (false: cancelled);
  // otherwise the warning notice is shown first.
  bool ConfirmNewFile(bool SettingsShown);
  // Changes not saved yet are given up only when the user says so (false: keep them).
  bool MayDropUnsavedFile(bool Modified);
  // The open dialog for a settings file (*.cfg in the current folder). False: no file chosen.
  bool ChooseFileToOpen(std::string& Name);
  // Reads a settings file of the window's model (RecordType) into Values, checked against the
  // fields of Blocks (Refused: what they cannot take, see LoadSettingsFile). A file of another
  // model, or one without a type, is refused with "Не верный файл настроек!" and gives false;
  // Values are then left as they were.
  bool ReadModelFile(const std::string& Name, int32_t RecordType, std::span<const controller::TCfgKey> Keys,
                     std::span<const controller::TSettingsBlock* const> Blocks, controller::TSettingsValues& Values,
                     std::vector<controller::TCfgRefusal>& Refused);
  // Runs a file write; a failure is shown in an error box and gives false.
  bool Attempt(const std::function<void()>& Write);
};

// Open, Save and Save As of a settings window that keeps a current file (FileName). Open takes
// a file of the window's model only, puts its values in key by key and colours them by their
// ranges. Save writes the current file, or asks for a name when there is none; Save As always
// asks. Either refuses while a field shows an invalid value, and a write that fails leaves the
// current file and the changed mark as they were. A file opened or written becomes the current
// one and leaves the window without changes. What differs between the windows (the model, its
// keys, the caption and message lines) is given by each window.
class TSettingsFileCommands {
public:
  TSettingsFileCommands(TSettingsControls& Fields, TWindowPrompts& Prompts, std::string& FileName, int32_t RecordType,
                        std::span<const controller::TCfgKey> Keys)
      : FFields(Fields), FPrompts(Prompts), FFileName(FileName), FRecordType(RecordType), FKeys(Keys) {}
  // Keep holds what a file without a key leaves as the window shows it (the beacon choice).
  bool Open(controller::TSettingsValues Keep = {});
  bool Save();    // true when the file was written
  bool SaveAs();  // true when the file was written

  // A file chosen to open, before its model is checked (the Selka window notes it at once).
  std::function<void(const std::string& Name)> Chosen;
  // After a file was opened: what the window shows of it (caption, the blocks).
  std::function<void(const std::string& Name)> Opened;
  // Puts the window's settings into the file; raises Exception when it cannot be written.
  std::function<void(const std::string& Name)> Write;
  // After a write that went through: what the window shows of its file (caption, message line).
  std::function<void(const std::string& Name)> Written;

private:
  // The write of Save and Save As; a file that went through becomes the current one.
  bool WriteFile(const std::string& Name);
  TSettingsControls& FFields;
  TWindowPrompts& FPrompts;
  std::string& FFileName;
  const int32_t FRecordType;
  const std::span<const controller::TCfgKey> FKeys;
};

// What a settings worker's transfer mode tells ApplyTransfer to do on the UI thread: show the job's
// status, copy a block read into the controls, or nothing. The modes of the blocks written are
// the worker's own business (it takes their values from its checked copy) but keep their numbers.
enum TTransferMode : int32_t {
  tmStatus = 0,
  tmReadBlock1 = 1,
  tmReadBlock2 = 2,
  tmWriteBlock1 = 3,
  tmWriteBlock2 = 4,
  tmReadBlock3 = 5,
  tmWriteBlock3 = 6,
  tmNone = 100,
};

// The worker of a settings window: it runs one exchange job and carries the blocks read from the
// job to the window's controls on the UI thread, by transfer mode (TTransferMode).
struct TTransferModes {
  const controller::TSettingsBlock& (*Block)(int Number);
  std::vector<int32_t> ReadModes;   // by block number, from block 1
  std::vector<int32_t> WriteModes;
  bool ShowStatus = true;       // the job's status reaches the status balloon
  bool FlagOutOfRange = true;   // a value read outside its range turns its control light red
};

class TSettingsWorker : public TWindowWorker {
public:
  int32_t TransferMode = tmNone;
  // What a write sends: every field as the controls held it when the write was checked
  // (TSettingsControls::ReadAll at the click, after AllValid), set before the worker starts. A
  // value typed later is not sent unchecked.
  controller::TSettingsValues Checked;
  // On the UI thread: what TransferMode says; leaves the mode at tmNone.
  void ApplyTransfer();

protected:
  TSettingsWorker(TForm* Form, controller::TLink& Link, TSettingsControls& Fields, TTransferModes Modes);
  // The job's callbacks: message lines through AddMessage, blocks and the status through
  // ApplyTransfer, each on the UI thread.
  controller::TSettingsCallbacks TransferCallbacks(std::function<void(const std::string&)> AddMessage);
  // Runs the job; one that fails in an unforeseen way ends like one that got no reply.
  static void RunJob(const std::function<void()>& Job);
  using TExchangeJob = bool (*)(controller::TLink&, const controller::TSettingsCallbacks&);
  // The job of a window whose buttons start a read (operation 1) or a write (2); any other
  // operation does nothing. The job's lines go to AddMessage. True when every block went through.
  bool RunReadOrWrite(int32_t Operation, TExchangeJob Read, TExchangeJob Write,
                      std::function<void(const std::string&)> AddMessage);
  TForm* FForm;
  controller::TLink& FLink;  // the window's link, which its jobs are handed

private:
  TSettingsControls& FFields;
  TTransferModes FModes;
  controller::TSettingsValues FValues;
  std::vector<std::string> FOutOfRange;
};

// Sets Busy when no worker of the window runs; false when one does (then nothing may start).
bool ClaimWorker(std::atomic<bool>& Busy);
// The worker's last step: another may start, and a window waiting for it to end goes on.
void ReleaseWorker(std::atomic<bool>& Busy);
// A window going away lets its running worker end first (it still reaches the window): the
// worker's synchronised calls are served meanwhile, and the wait sleeps between them.
void WaitForWorker(const std::atomic<bool>& Busy);

// How a settings window keeps its size: a fixed width (0: free), a least and a largest height
// (0: none), the settings box and the message list (when given) following the height.
struct TSettingsWindowSize {
  int Width = 0;
  int MinHeight = 0;
  int MaxHeight = 0;
  int BoxMargin = 0;   // the settings box is this much lower than the window
  int MemoMargin = 0;  // the message list is this much lower than the window
};
void ResizeSettingsWindow(TForm* Form, TControl* Box, TControl* Memo, const TSettingsWindowSize& Size);

// While a settings window is shown: every left-button press anywhere in the program on
// anything but a value control, a check box or a button moves the keyboard focus to Box (so
// that a pending entry ends and the wheel scrolls the settings). One window at a time; the
// application's earlier message handler keeps running.
void InstallFocusScrollOnClick(TWinControl* Box);
// A wheel step over a settings window scrolls its settings box by 15 pixels, whichever control has
// the focus: every control hands the step to the window, so a focused value control never
// changes with it. The settings windows keep their own 15 pixels a notch rather than the scroll
// box's line step (its bar's Increment, 8 pixels), which would take twice the notches.
void WheelScrollsSettings(TForm* Form, TScrollingWinControl* Box);
// Only the window whose box holds the hook gives it up, so a window closed after another one was
// shown leaves that one's hook in place.
void RemoveFocusScrollOnClick(TWinControl* Box);

// Shows (or hides) the panels in the given order; animated, each but the last is followed by
// 50 ms, in five steps each followed by a pass of the message loop (the loop is never kept
// waiting more than a step and a panel's paint).
void ShowPanelsInTurn(const std::vector<TControl*>& Panels, bool Visible, bool Animated);
// The block panels of a settings window in turn: shown over the settings box in the button-face
// colour with its scroll bar, or hidden, leaving the box in the button-shadow colour without one.
void ShowBlocksInTurn(TScrollingWinControl* Box, const std::vector<TControl*>& Panels, bool Visible, bool Animated);
// "C:\dir\x.cfg" or "/dir/x.cfg" -> "x.cfg".
std::string FileNameOnly(const std::string& Path);
// "hh:mm:ss: " + Text, the file and defaults operations' message lines.
std::string TimedLine(const std::string& Text);

// A settings window whose edits may reach no file or controller yet. Leaving the program asks
// each one holding such edits the question its own close asks (MayLeaveProgram).
class TUnsavedSettings {
public:
  virtual ~TUnsavedSettings() = default;
  // The window holds edits the user has not saved, and would lose them when the program ends.
  virtual bool HoldsUnsavedSettings() const = 0;
  // The window's question about them, answered: false keeps them (cancelled, or the save the
  // user chose did not go through).
  virtual bool MayDropUnsavedSettings() = 0;
};

// Before the program ends: every settings window holding unsaved edits is brought forward (shown
// when it was hidden) and asks its question, one after the other. False as soon as one keeps its
// edits: the program must run on, and the windows not asked yet keep theirs untouched.
bool MayLeaveProgram();

// The window of class T among the program's forms, or nullptr.
template <class T>
T* FindWindowOfClass() {
  if (!Screen) return nullptr;
  for (int I = 0; I < Screen->FormCount(); ++I)
    if (auto* W = dynamic_cast<T*>(Screen->Forms(I))) return W;
  return nullptr;
}

// The settings printout (the program's window of class T) filled with what the settings window
// shows at this moment, valid or not; nothing when the program has no such window.
template <class T>
void PrintSettings(TWindowPrompts& Prompts, const TSettingsControls& Fields) {
  if (auto* Printout = FindWindowOfClass<T>()) Prompts.ShowPrintout(Printout, Fields.Display());
}

}  // namespace ctlwin
