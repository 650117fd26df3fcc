#pragma once
// The preview control: shows the prepared pages of one bound report in a main page area, with an
// outline tree or a thumbnail area on the left, and carries every preview command (paging, zoom,
// scrolling, search, print, export, saving and loading prepared reports, page settings, page
// edits). The preview window hosts one; a form may also place one and bind it to its report.
//
// The preview window and its two dialogs are built apart from this control. What the control
// needs of them is declared here: the window as TrptPreviewHost (the control's owner, found by
// a cast), and the find and page-settings dialogs as PreviewDialogHooks().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/comctrls.h"
#include "classlib/extctrls.h"
#include "classlib/menus.h"
#include "report/interfaces.h"
#include "report/options.h"
#include "report/preview_workspace.h"

class TrptReport;
class TrptReportPage;
class TrptPreview;

using TrptPageChangedEvent = std::function<void(TrptPreview* Sender, int32_t PageNo)>;

// What the preview window does for the control it hosts. The window derives from this class as
// well as from its form class and owns the control; a control whose owner is no such window
// simply skips these calls.
class TrptPreviewHost {
public:
  virtual ~TrptPreviewHost() = default;
  // The tool-bar buttons' enabled states (running, page count, editing allowed).
  virtual void UpdateControls() = 0;
  // The zoom box shows the control's Zoom as a percentage.
  virtual void UpdateZoom() = 0;
  // The close button's caption: "Cancel" while a report is being prepared, "Close" after.
  virtual void SetCloseCaption(const std::string& Caption) = 0;
  // The second status-bar panel is emptied at the end of a preparation.
  virtual void ClearProgressText() = 0;
  // The outline and thumbnail buttons follow the control's panes.
  virtual void SetOutlineDown(bool Down) = 0;
  virtual void SetThumbnailDown(bool Down) = 0;
};

// What the find dialog hands back after OK.
struct TrptSearchRequest {
  std::string Text;
  bool CaseSensitive = false;
  bool FromTop = false;
};

// The two dialogs of the preview commands, installed by the unit that builds them. Each shows
// its dialog modally and returns true for OK.
// RunSearchDialog: the find-text dialog (it remembers the last confirmed text itself).
// RunPageSettings: the page-settings dialog for Page of Report; on OK the page has already been
// changed, and ApplyToAll tells whether every page of the template is to take the settings.
// Without a hook the command behaves as if its dialog was cancelled.
struct TrptPreviewDialogHooks {
  std::function<bool(TrptSearchRequest& Request)> RunSearchDialog;
  std::function<bool(TrptReportPage* Page, TrptReport* Report, bool& ApplyToAll)> RunPageSettings;
};
TrptPreviewDialogHooks& PreviewDialogHooks();

class TrptPreview : public TrptCustomPreview {
public:
  explicit TrptPreview(TComponent* AOwner);
  ~TrptPreview() override;

  // ---- bound by the report
  void InitFromReport() override;
  void Lock() override;
  void Unlock() override;
  void RefreshReport() override;
  void ProgressStarted(TrptReport* Sender, TrptProgressType ProgressType, int Progress) override;
  void ProgressAdvanced(TrptReport* Sender, TrptProgressType ProgressType, int Progress) override;
  void ProgressStopped(TrptReport* Sender, TrptProgressType ProgressType, int Progress) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- navigation
  int32_t PageNo() const { return FPageNo; }
  void SetPageNo(int32_t Value);
  int32_t PageCount();
  void FirstPage() { SetPageNo(1); }
  void NextPage() { SetPageNo(FPageNo + 1); }
  void PriorPage() { SetPageNo(FPageNo - 1); }
  void LastPage() { SetPageNo(PageCount()); }
  // Shows position Top (pixels at zoom 1 below the page's top margin) of page PageNo at the top.
  void SetPosition(int32_t PageNo, int32_t Top);

  // ---- zoom and scrolling
  long double Zoom() const { return FZoom; }
  void SetZoom(long double Value);
  TrptZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TrptZoomMode Value);
  void MouseWheelScroll(int32_t Delta, bool Horz, bool Zoom);

  // ---- commands
  void Clear();
  void Cancel();
  void CancelIfRunning();
  void UpdatePages();
  void BuildOutline();
  void Print();
  void SaveToFile();
  void SaveToFile(const std::string& FileName);
  void LoadFromFile();
  void LoadFromFile(const std::string& FileName);
  void Export(TObject* Filter);
  void PageSetup();
  void Find();
  void FindNext();
  void EditPage();
  void EditTemplate();
  void AddPage();
  void DeletePage();

  void ShowMessagePanel(const std::string& Text);
  void HideMessagePanel();

  // ---- published
  TColor ActiveFrameColor() const;
  void SetActiveFrameColor(TColor Value);
  TColor BackColor() const;
  void SetBackColor(TColor Value);
  TColor FrameColor() const;
  void SetFrameColor(TColor Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TColor OutlineColor() const { return FOutlineColor; }
  void SetOutlineColor(TColor Value);
  bool OutlineVisible() const;
  void SetOutlineVisible(bool Value);
  int32_t OutlineWidth() const;
  void SetOutlineWidth(int32_t Value);
  bool ThumbnailVisible() const;
  void SetThumbnailVisible(bool Value);
  // OnMouseDown (inherited) fires for a button pressed over the main page area, with the area
  // as Sender.
  TrptPageChangedEvent OnPageChanged;

  // ---- state, for the preview window and tests
  bool Running() const { return FRunning; }
  bool Locked() const { return FLocked; }
  bool FindNextAllowed() const { return FFindNextAllowed; }
  TrptPreviewWorkspace* Workspace() const { return FWorkspace; }
  TrptPreviewWorkspace* Thumbnails() const { return FThumbnails; }
  TTreeView* OutlineTree() const { return FOutline; }
  TPanel* MessagePanel() const { return FMessagePanel; }
  TLabel* MessageLabel() const { return FMessageLabel; }
  // The window hosting this control, when its owner is one.
  TrptPreviewHost* Host() const;
  void DoPageChanged();

protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void Resize() override;

private:
  friend class TrptPreviewWorkspace;
  void AddOutlineLevel(TTreeNode* Parent);
  void OutlineClick(TObject* Sender);
  void CollapseOutline(TObject* Sender);
  void ExpandOutline(TObject* Sender);
  int32_t LayoutWidth(TrptPreviewWorkspace* Area) const;
  bool HasButton(TrptPreviewButton Button) const;

  bool FFindNextAllowed = false;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  bool FLocked = false;
  TLabel* FMessageLabel = nullptr;
  TPanel* FMessagePanel = nullptr;
  TTreeView* FOutline = nullptr;
  TPopupMenu* FOutlineMenu = nullptr;
  TColor FOutlineColor = clWindow;
  int32_t FPageNo = 1;
  bool FRefreshing = false;
  bool FRunning = false;
  TSplitter* FSplitter = nullptr;
  TrptPreviewWorkspace* FThumbnails = nullptr;
  uint32_t FRefreshInterval = 0;
  TrptPreviewWorkspace* FWorkspace = nullptr;
  long double FZoom = 1;
  TrptZoomMode FZoomMode = zmDefault;
};

// Makes "TrptPreview" known to form layouts.
void RegisterPreviewControl();
