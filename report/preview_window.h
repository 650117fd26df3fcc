#pragma once
// The stand-alone preview window: a tool bar whose commands go to the preview control it holds,
// a status bar with the page number and the messages of the report, full screen, a right-button
// menu made of the tool bar's buttons. The report's show step opens it for a report that has no
// preview control of its own (InstallPreviewWindow puts it behind the report's window hooks,
// together with the find and page settings dialogs of the preview's commands).
#include <map>
#include <string>

#include "classlib/buttons.h"
#include "classlib/comctrls.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/stdctrls.h"
#include "classlib/toolbar.h"
#include "report/preview.h"
#include "report/ui_controls.h"

class TrptReport;

class TrptPreviewForm : public TForm, public TrptPreviewHost {
public:
  explicit TrptPreviewForm(TComponent* AOwner);
  ~TrptPreviewForm() override;

  // Binds the window to the report its control was given: options, buttons, export menu,
  // caption, the right-button menu.
  void InitFromReport();
  // Text in the status bar: the message panel, or (IsHint) the hint panel when there is
  // something to write or to wipe.
  void SetMessageText(const std::string& Text, bool IsHint);
  void ToggleFullScreen();
  bool FullScreen() const { return FFullScreen; }

  // ---- TrptPreviewHost
  void UpdateControls() override;
  void UpdateZoom() override;
  void SetCloseCaption(const std::string& Caption) override;
  void ClearProgressText() override;
  void SetOutlineDown(bool Down) override;
  void SetThumbnailDown(bool Down) override;

  TrptPreview* Preview() const { return FPreview; }
  TrptReport* Report() const;
  // Set by the report when it shows the window without ShowModal: closing frees it.
  bool FreeOnClose = false;

  TToolBar* ToolBar = nullptr;
  TToolButton *OpenB = nullptr, *SaveB = nullptr, *PrintB = nullptr, *ExportB = nullptr, *FindB = nullptr,
              *PageSettingsB = nullptr, *Sep1 = nullptr, *Sep2 = nullptr, *FirstB = nullptr, *PriorB = nullptr,
              *NextB = nullptr, *LastB = nullptr, *ZoomMinusB = nullptr, *Sep5 = nullptr, *ZoomPlusB = nullptr,
              *DesignerB = nullptr, *FullScreenBtn = nullptr, *EmailB = nullptr, *PdfB = nullptr,
              *OutlineB = nullptr, *ThumbB = nullptr;
  TrptTBPanel *Sep3 = nullptr, *Sep4 = nullptr, *frTBPanel1 = nullptr;
  TrptComboBox* ZoomCB = nullptr;
  TEdit* PageE = nullptr;
  TStatusBar* StatusBar = nullptr;
  TSpeedButton* CancelB = nullptr;
  TPopupMenu *ExportPopup = nullptr, *HiddenMenu = nullptr, *RightMenu = nullptr;
  TMenuItem *Showtemplate1 = nullptr, *N1 = nullptr, *ExpandMI = nullptr, *CollapseMI = nullptr;

  // Whether the tool-bar item is shown (the tool-bar panels and the close button included).
  bool ItemVisible(TControl* Item) const;
  // The right-button menu's item made for a tool button, or nullptr.
  TMenuItem* MenuItemOf(TToolButton* Button) const;

  // The handlers, also run by tests as the user would.
  void ZoomCBClick(TObject* Sender);
  // Enter in the zoom box: the typed text.
  void ZoomCBKeyPress(TObject* Sender, char32_t& Key);
  void PageEKeyPress(TObject* Sender, char32_t& Key);
  void CancelBClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  // Runs the page-number box: the typed page, or nothing for a text that is no page number.
  void GoToTypedPage();

protected:
  void WndProc(TMessage& Message) override;

private:
  void FormCreate(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
  void PrintBClick(TObject* Sender);
  void OpenBClick(TObject* Sender);
  void SaveBClick(TObject* Sender);
  void PdfBClick(TObject* Sender);
  void EmailBClick(TObject* Sender);
  void FindBClick(TObject* Sender);
  void ZoomPlusBClick(TObject* Sender);
  void ZoomMinusBClick(TObject* Sender);
  void ApplyZoom(const std::string& Chosen, int Item);
  void FullScreenBtnClick(TObject* Sender);
  void OutlineBClick(TObject* Sender);
  void ThumbBClick(TObject* Sender);
  void PageSettingsBClick(TObject* Sender);
  void DesignerBClick(TObject* Sender);
  void DesignerBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FirstBClick(TObject* Sender);
  void PriorBClick(TObject* Sender);
  void NextBClick(TObject* Sender);
  void LastBClick(TObject* Sender);
  void Showtemplate1Click(TObject* Sender);
  void CollapseMIClick(TObject* Sender);
  void ExpandMIClick(TObject* Sender);
  void PageChanged(TrptPreview* Sender, int32_t PageNo);
  void ExportThrough(TObject* Filter);
  void SetDrillDown(bool Expanded);
  void SetItemVisible(TControl* Item, bool Visible);
  void SetButtonState(TToolButton* Button, bool Enabled);
  void PlaceToolBarGuests();
  // The window styles the form gives its page box and tool bar, again whenever they are made.
  void SetWindowStyles();
  void BuildRightMenu();

  TrptPreview* FPreview = nullptr;
  bool FFullScreen = false;
  TBorderStyle FSavedBorderStyle = TBorderStyle::bsSizeable;
  TWindowState FSavedWindowState = TWindowState::wsNormal;
  TObject* FPdfFilter = nullptr;
  TObject* FEmailFilter = nullptr;
  // The tool-bar gaps that hold the panels and the close button.
  std::map<TControl*, TToolButton*> FSlots;
  std::map<TToolButton*, TMenuItem*> FMenuItems;
};

// Puts the preview window behind the report's window hooks (CreatePreviewWindow,
// SetPreviewMessage) and the find and page settings dialogs behind the preview's dialog hooks.
void InstallPreviewWindow();
