/*
 * Shows a prepared report in a workspace of pages, with an outline tree or a strip of thumbnails
 * beside it. The report's progress calls add the first pages while it is being prepared, and the
 * end of the run lays out everything. UpdatePages is the centre of the control: size, zoom, pane
 * and lock changes lead to it, and it works out the zoom and fills both page lists from the
 * store's page sizes. It does nothing while FLocked is set or the store is empty, so whoever locks
 * the control must have it laid out again afterwards. FRunning and FRefreshing tell the progress
 * calls and Clear whether a fresh preparation or a refresh in place is under way.
 */
#include "report/preview.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/core/synch.h"
#include "report/report.h"
#include "report/resources.h"

// The hooks are created on the first call, so code that runs during static initialisation can
// already use them. Callers share the one object by reference.
TrptPreviewDialogHooks& PreviewDialogHooks() {
  static TrptPreviewDialogHooks Hooks;
  return Hooks;
}

// ---- construction

TrptPreview::TrptPreview(TComponent* AOwner) : TrptCustomPreview(AOwner) {
  // The order of the children decides how they align on the left.
  FOutlineMenu = new TPopupMenu(this);
  FOutlineMenu->SetImages(ReportResources()->PreviewToolbarImages());
  auto* Collapse = new TMenuItem(this);
  Collapse->SetCaption(LookupById(601));
  Collapse->ImageIndex = 13;
  Collapse->OnClick = [this](TObject* S) { CollapseOutline(S); };
  FOutlineMenu->Items()->Add(Collapse);
  auto* Expand = new TMenuItem(this);
  Expand->SetCaption(LookupById(600));
  Expand->ImageIndex = 14;
  Expand->OnClick = [this](TObject* S) { ExpandOutline(S); };
  FOutlineMenu->Items()->Add(Expand);

  FOutline = new TTreeView(this);
  FOutline->SetVisible(false);
  FOutline->SetParent(this);
  FOutline->SetAlign(alLeft);
  FOutline->SetHideSelection(false);
  FOutline->OnClick = [this](TObject* S) { OutlineClick(S); };
  FOutline->SetPopupMenu(FOutlineMenu);

  FThumbnails = new TrptPreviewWorkspace(this);
  FThumbnails->SetVisible(false);
  FThumbnails->SetParent(this);
  FThumbnails->SetAlign(alLeft);
  FThumbnails->Zoom = 0.1L;
  FThumbnails->ThumbnailMode = true;
  FThumbnails->Preview = this;

  // Both side panes and the splitter align to the left. Placing the splitter one pixel past the
  // pane's width makes it line up to the right of the pane rather than before it.
  FSplitter = new TSplitter(this);
  FSplitter->SetVisible(false);
  FSplitter->SetParent(this);
  FSplitter->SetAlign(alLeft);
  FSplitter->SetWidth(4);
  FSplitter->SetLeft(FOutline->Width() + 1);
  FSplitter->OnMoved = [this](TObject*) { UpdatePages(); };

  FWorkspace = new TrptPreviewWorkspace(this);
  FWorkspace->SetParent(this);
  FWorkspace->SetAlign(alClient);
  FWorkspace->Preview = this;
  // The handler is looked up at each click, so an OnMouseDown assigned after construction still
  // gets the workspace's clicks.
  FWorkspace->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(Sender, Button, Shift, X, Y);
  };

  FMessagePanel = new TPanel(this);
  FMessagePanel->SetVisible(false);
  FMessagePanel->SetParent(this);
  FMessagePanel->SetBounds(0, 0, 0, 0);
  FMessageLabel = new TLabel(this);
  FMessageLabel->SetParent(FMessagePanel);
  FMessageLabel->SetAutoSize(false);
  FMessageLabel->SetAlignment(TAlignment::taCenter);
  FMessageLabel->SetBounds(4, 20, 255, 20);

  SetBounds(Left(), Top(), 100, 100);
}

TrptPreview::~TrptPreview() {
  // The report must not keep a pointer to a control that is gone.
  if (Report) Report->SetPreview(nullptr);
}

void TrptPreview::Notification(TComponent* AComponent, TOperation Operation) {
  TrptCustomPreview::Notification(AComponent, Operation);
  // The pages are cleared first, while PreviewPages can still be reached. With both pointers null,
  // PageCount then gives 0 and UpdatePages returns at once.
  if (Operation == opRemove && AComponent && AComponent == static_cast<TComponent*>(Report)) {
    Clear();
    Report = nullptr;
    PreviewPages = nullptr;
  }
}

void TrptPreview::CreateParams(TCreateParams& Params) {
  TrptCustomPreview::CreateParams(Params);
  if (FBorderStyle == TBorderStyle::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TrptPreview::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // A result of 1 tells Windows the background is already erased, which avoids a flash of
    // background before each paint.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_GETDLGCODE: Message.Result = 1; return;  // the arrow keys
    default: TrptCustomPreview::WndProc(Message);
  }
}

// Null when the owner is not a preview host, for example when the control stands on an ordinary
// form, so callers test the result before use.
TrptPreviewHost* TrptPreview::Host() const { return dynamic_cast<TrptPreviewHost*>(Owner()); }

bool TrptPreview::HasButton(TrptPreviewButton Button) const {
  return Report && Report->PreviewOptions()->Buttons.Contains(Button);
}

int32_t TrptPreview::PageCount() { return PreviewPages ? PreviewPages->Count() : 0; }

// ---- published properties

TColor TrptPreview::ActiveFrameColor() const { return FWorkspace->ActiveFrameColor; }
void TrptPreview::SetActiveFrameColor(TColor Value) {
  FWorkspace->ActiveFrameColor = Value;
  FWorkspace->Invalidate();
}
TColor TrptPreview::BackColor() const { return FWorkspace->BackColor; }
void TrptPreview::SetBackColor(TColor Value) {
  FWorkspace->BackColor = Value;
  FWorkspace->Invalidate();
}
TColor TrptPreview::FrameColor() const { return FWorkspace->FrameColor; }
void TrptPreview::SetFrameColor(TColor Value) {
  FWorkspace->FrameColor = Value;
  FWorkspace->Invalidate();
}
void TrptPreview::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is an extended window style that CreateParams reads, so an existing window has to
  // be created again to show it. Without a handle the new value is simply picked up at creation.
  if (HandleAllocated()) RecreateWnd();
}
void TrptPreview::SetOutlineColor(TColor Value) {
  FOutlineColor = Value;
  FOutline->SetColor(Value);
}
bool TrptPreview::OutlineVisible() const { return FOutline->Visible(); }
int32_t TrptPreview::OutlineWidth() const { return FOutline->Width(); }
void TrptPreview::SetOutlineWidth(int32_t Value) {
  FOutline->SetWidth(Value);
  if (!ComponentState().Contains(csDesigning)) FThumbnails->SetWidth(Value);
}
bool TrptPreview::ThumbnailVisible() const { return FThumbnails->Visible(); }

void TrptPreview::SetOutlineVisible(bool Value) {
  // Read before the visibility is set, as the pages need a new layout only when the pane really
  // appears or disappears.
  const bool Changed = Value != FOutline->Visible();
  FOutline->SetVisible(Value);
  // laid out right to left, the tree stands at the right edge
  if (UseRightToLeftAlignment()) FOutline->SetLeft(Width());
  // The outline and the thumbnails share one place, so showing either hides the other. The
  // splitter stays as long as one of them is visible.
  if (Value) FThumbnails->SetVisible(false);
  FSplitter->SetVisible(FOutline->Visible() || FThumbnails->Visible());
  if (FSplitter->Visible()) FSplitter->SetLeft(FOutline->Width() + 1);
  if (TrptPreviewHost* H = Host()) H->SetOutlineDown(Value);
  if (Changed) UpdatePages();
}

void TrptPreview::SetThumbnailVisible(bool Value) {
  const bool Changed = Value != FThumbnails->Visible();
  FThumbnails->SetVisible(Value);
  if (UseRightToLeftAlignment()) FThumbnails->SetLeft(Width());
  if (Value) {
    FOutline->SetVisible(false);
    FThumbnails->SetHPos(FThumbnails->HPos());
    FThumbnails->SetVPos(FThumbnails->VPos());
  }
  FSplitter->SetVisible(FOutline->Visible() || FThumbnails->Visible());
  if (FSplitter->Visible()) FSplitter->SetLeft(FThumbnails->Width() + 1);
  if (TrptPreviewHost* H = Host()) H->SetThumbnailDown(Value);
  if (Changed) UpdatePages();
}

// ---- binding and layout

void TrptPreview::InitFromReport() {
  FWorkspace->PreviewPages = PreviewPages;
  FThumbnails->PreviewPages = PreviewPages;
  PreviewSearch().Found = false;
  PreviewSearch().LastFoundRecord = -1;
  FWorkspace->LastFoundPage = 0;
  FFindNextAllowed = false;
  FWorkspace->DoubleBuffered = true;
  if (Report) {
    TrptPreviewOptions* O = Report->PreviewOptions();
    SetOutlineWidth(O->OutlineWidth);
    SetOutlineVisible(O->OutlineVisible);
    // Set after the outline on purpose or not, this order decides: when the options ask for both
    // panes, the thumbnails win, because showing them hides the outline.
    SetThumbnailVisible(O->ThumbnailVisible);
    // The fields are written directly because SetZoom would raise a small factor to 0.25 and
    // replace the mode with zmDefault. UpdatePages below applies them.
    FZoomMode = O->ZoomMode;
    FZoom = O->Zoom;
  }
  // the preview window flips its whole content itself
  if (!Host() && UseRightToLeftAlignment()) FlipChildren(true);
  UpdatePages();
  BuildOutline();
  FirstPage();
}

int32_t TrptPreview::LayoutWidth(TrptPreviewWorkspace* Area) const {
  // The scroll bar's width is taken off whether or not the bar is showing. With a bar of 17
  // pixels, an area 843 wide leaves 800 for the pages.
  return Area->Width() - GetSystemMetrics(SM_CXVSCROLL) - 26;
}

void TrptPreview::UpdatePages() {
  if (FLocked || PageCount() == 0) return;
  FFindNextAllowed = false;
  FWorkspace->InvalidateSearchCache();
  FWorkspace->PreviewPages = FThumbnails->PreviewPages = PreviewPages;
  // The page that decides the zoom; a page number of 0 (nothing was prepared when it was set)
  // still lays the pages out.
  const int32_t Current = std::clamp(FPageNo - 1, 0, PageCount() - 1);
  const TSize Size = PreviewPages->GetPageSize(Current);
  // The height is a divisor below, so a page without one ends the layout before the page lists are
  // touched.
  if (Size.cy == 0) return;
  const long double W = Size.cx, H = Size.cy;
  const long double ScrollBar = GetSystemMetrics(SM_CXVSCROLL);
  switch (FZoomMode) {
    case zmWholePage: {
      const int32_t Cw = ClientWidth(), Ch = ClientHeight();
      if (Cw > 0 && Ch > 0 && W > 0) {
        // The tighter direction decides. For a page of 800 by 1100 in a control of 1000 by 800,
        // 1100/800 is more than 800/1000, so the height limits it. With a workspace 800 high the
        // zoom is 774/1100, about 0.70.
        if (H / Ch >= W / Cw) FZoom = (FWorkspace->Height() - 26) / H;
        else FZoom = (FWorkspace->Width() - ScrollBar - 26) / W;
      }
      break;
    }
    case zmPageWidth:
      if (W > 0) FZoom = (FWorkspace->Width() - ScrollBar - 26) / W;
      break;
    default: break;
  }
  // A control too small for any page still lays them out at a size of their own.
  if (FZoom <= 0) FZoom = 0.01L;
  FThumbnails->DoubleBuffered = true;
  FWorkspace->Zoom = FZoom;
  FThumbnails->Zoom = 0.1L;
  FWorkspace->ClearPages();
  FThumbnails->ClearPages();
  for (int32_t I = 0; I < PageCount(); ++I) {
    const TSize S = PreviewPages->GetPageSize(I);
    FWorkspace->AddPage(S.cx, S.cy);
    // The thumbnails stay empty during a preparation. ProgressStopped clears FRunning before its
    // layout, and that layout fills them.
    if (!FRunning) FThumbnails->AddPage(S.cx, S.cy);
  }
  FWorkspace->CalcPageBounds(LayoutWidth(FWorkspace));
  if (!FRunning) FThumbnails->CalcPageBounds(FThumbnails->Width());
  FWorkspace->UpdateScrollRanges();
  FThumbnails->UpdateScrollRanges();
  FWorkspace->SetHPos(FWorkspace->HPos());
  FWorkspace->SetVPos(FWorkspace->VPos());
  // A new whole-page zoom moves every page, so the current one is brought back to its top. The
  // other modes keep the scroll position.
  if (FZoomMode == zmWholePage) SetPosition(FPageNo, 0);
  // During a refresh the repaint is left to RefreshReport, which asks for it once the old scroll
  // position is back.
  if (!FRefreshing) {
    FWorkspace->Invalidate();
    FThumbnails->Invalidate();
  }
  if (TrptPreviewHost* Ho = Host()) Ho->UpdateZoom();
  FThumbnails->DoubleBuffered = false;
}

void TrptPreview::Resize() {
  TrptCustomPreview::Resize();
  if (PreviewPages) UpdatePages();
}

// ---- navigation

void TrptPreview::SetPageNo(int32_t Value) {
  // The order of the two limits matters for an empty store: the value is first raised to 1, then
  // lowered to the page count, and so ends as 0. With three pages, 5 becomes 3.
  if (Value <= 0) Value = 1;
  if (Value > PageCount()) Value = PageCount();
  const int32_t Old = FPageNo;
  FPageNo = Value;
  FWorkspace->PageNo = Value;
  FThumbnails->PageNo = Value;
  if (Value != Old) {
    // Only the current-page frame moves.
    FWorkspace->DrawPages(true);
    FThumbnails->DrawPages(true);
  }
  // Scrolling and the event also happen when the number is unchanged, so setting the current page
  // again brings it back into view.
  FWorkspace->ScrollToPage(Value);
  FThumbnails->ScrollToPage(Value);
  DoPageChanged();
}

void TrptPreview::DoPageChanged() {
  if (OnPageChanged) OnPageChanged(this, FPageNo);
}

void TrptPreview::SetPosition(int32_t PageNo, int32_t Top) {
  // Here the lower limit is applied last, so the workspace is given page 1 even when there are no
  // pages, unlike in SetPageNo. FPageNo is left as it is.
  PageNo = std::max(std::min(PageNo, PageCount()), 1);
  FWorkspace->ScrollToPagePosition(PageNo, Top);
}

// ---- zoom and scrolling

void TrptPreview::SetZoom(long double Value) {
  // An explicit factor ends the fitting modes, otherwise UpdatePages would replace it with a
  // computed one. A value of 0.1 becomes 0.25.
  FZoom = Value < 0.25L ? 0.25L : Value;
  FZoomMode = zmDefault;
  UpdatePages();
}

void TrptPreview::SetZoomMode(TrptZoomMode Value) {
  FZoomMode = Value;
  UpdatePages();
}

void TrptPreview::MouseWheelScroll(int32_t Delta, bool Horz, bool Zoom) {
  if (Delta == 0) return;
  // Only the sign of Delta counts, so a fast turn reported as one large delta still moves one
  // step: 0.1 of zoom or 20 pixels. Zooming out from 0.35 stops at 0.3, and it starts from the
  // factor in effect, even a fitted one.
  const int32_t S = Delta > 0 ? 1 : -1;
  if (Zoom) {
    long double Z = FZoom + S / 10.0L;
    if (Z < 0.3L) Z = 0.3L;
    SetZoom(Z);
    return;
  }
  if (Horz) FWorkspace->SetHPos(FWorkspace->HPos() - S * 20);
  else FWorkspace->SetVPos(FWorkspace->VPos() - S * 20);
}

void TrptPreview::KeyDown(WORD& Key, TShiftState Shift) {
  // The inherited call comes first and takes Key by reference, so a key it sets to 0 matches no
  // case below.
  TrptCustomPreview::KeyDown(Key, Shift);
  const bool Ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP: FWorkspace->SetVPos(FWorkspace->VPos() - 8); break;
    case VK_DOWN: FWorkspace->SetVPos(FWorkspace->VPos() + 8); break;
    case VK_LEFT: FWorkspace->SetHPos(FWorkspace->HPos() - 8); break;
    case VK_RIGHT: FWorkspace->SetHPos(FWorkspace->HPos() + 8); break;
    case VK_PRIOR:
      if (Ctrl) PriorPage();
      else FWorkspace->SetVPos(FWorkspace->VPos() - 300);
      break;
    case VK_NEXT:
      if (Ctrl) NextPage();
      else FWorkspace->SetVPos(FWorkspace->VPos() + 300);
      break;
    case VK_HOME: FirstPage(); break;
    case VK_END: LastPage(); break;
    case VK_F3:
      // Shortcuts obey the report's set of buttons: a command whose button is left out cannot be
      // reached by its key either.
      if (HasButton(pbFind)) FindNext();
      break;
    case 'P':
      if (Ctrl && HasButton(pbPrint)) Print();
      break;
    case 'S':
      if (Ctrl && HasButton(pbSave)) SaveToFile();
      break;
    case 'F':
      if (Ctrl && HasButton(pbFind)) Find();
      break;
    case 'O':
      if (Ctrl && HasButton(pbLoad)) LoadFromFile();
      break;
    default: break;
  }
}

// ---- preparation

void TrptPreview::ProgressStarted(TrptReport*, TrptProgressType, int) {
  if (FRefreshing) return;
  // This has to come before FRunning is set, since Clear does nothing during a run and the old
  // pages would stay.
  Clear();
  // A fresh preparation starts with every drill-down group in its default state.
  if (Report) Report->ToggledGroups.Clear();
  FRunning = true;
  if (TrptPreviewHost* H = Host()) H->UpdateControls();
}

void TrptPreview::ProgressAdvanced(TrptReport*, TrptProgressType, int Progress) {
  // A refresh keeps the old layout until it ends, so only the page event is raised here.
  if (FRefreshing) {
    DoPageChanged();
    return;
  }
  const int32_t N = Progress;
  const bool FinalPass = Report && Report->Engine && Report->Engine->FinalPass;
  if (FinalPass && N >= 0 && N < 50 && PreviewPages) {
    // Only the first pages show while the report is being prepared; the layout at the end adds
    // the rest. The area holds pages 0 .. N afterwards, however often a page was reported.
    bool Added = false;
    // Starting at the number of pages already held makes repeated reports harmless and fills gaps:
    // with 2 pages held and N at 4, pages 2, 3 and 4 are added if the store has them.
    for (int32_t I = FWorkspace->PageList().Count(); I <= N && I < PreviewPages->Count(); ++I) {
      const TSize S = PreviewPages->GetPageSize(I);
      FWorkspace->AddPage(S.cx, S.cy);
      Added = true;
    }
    if (Added) FWorkspace->CalcPageBounds(LayoutWidth(FWorkspace));
  }
  if (N == 0) {
    SetPageNo(1);
    if (FinalPass) UpdatePages();
    if (TrptPreviewHost* H = Host()) H->SetCloseCaption(ReportResources()->Lookup("clCancel"));
    // The field serves two purposes: it holds the start tick until page 1 arrives, and from then
    // on the number of pages between updates.
    FRefreshInterval = GetTickCount();
  } else if (N == 1) {
    const uint32_t Elapsed = GetTickCount() - FRefreshInterval;
    // The time from page 0 to page 1 sets the pace, so that fast reports are not slowed by
    // updates. At 7 ms the interval is 20, and pages 20, 40, 60 and so on raise the event.
    FRefreshInterval = Elapsed < 5 ? 50 : Elapsed < 10 ? 20 : 5;
    SetPageNo(1);
    if (FinalPass) UpdatePages();
  } else if (N >= 2 && FRefreshInterval > 0 && uint32_t(N) % FRefreshInterval == 0) {
    DoPageChanged();
    if (FinalPass) FWorkspace->UpdateScrollRanges();
  }
  // Handling messages here lets the window repaint and a cancel click arrive during the run. Other
  // handlers can therefore run in the middle of a preparation, which is why Clear refuses to work
  // while FRunning is set.
  if (Application) Application->ProcessMessages();
}

void TrptPreview::ProgressStopped(TrptReport*, TrptProgressType, int) {
  if (FRefreshing) return;
  // Cleared before UpdatePages, which skips the thumbnails during a run.
  FRunning = false;
  DoPageChanged();
  FWorkspace->UpdateScrollRanges();
  FThumbnails->UpdateScrollRanges();
  UpdatePages();
  BuildOutline();
  if (TrptPreviewHost* H = Host()) {
    H->SetCloseCaption(ReportResources()->Lookup("clClose"));
    H->ClearProgressText();
    H->UpdateControls();
  }
}

void TrptPreview::RefreshReport() {
  if (!Report) return;
  // The view is remembered so that the refreshed report appears at the same place.
  const int32_t OldH = FWorkspace->HPos(), OldV = FWorkspace->VPos(), OldPage = FPageNo;
  Lock();
  FRefreshing = true;
  // The control is unlocked again whatever the preparation does.
  auto Restore = [&] {
    // FLocked is released first because UpdatePages returns at once while it is set. The
    // workspace's own lock stays on, so nothing jumps on screen before the scroll position is
    // restored.
    FLocked = false;
    FThumbnails->Locked = false;
    // Assigned directly, as SetPageNo would scroll and raise the event. If page 7 was current and
    // only 4 pages remain, page 1 is taken, and the SetPageNo at the end then shows it.
    FPageNo = OldPage <= PageCount() ? OldPage : 1;
    FWorkspace->PageNo = FThumbnails->PageNo = FPageNo;
    UpdatePages();
    BuildOutline();
    FRefreshing = false;
  };
  try {
    Report->Prepare(true);
  } catch (...) {
    Restore();
    FWorkspace->Locked = false;
    throw;
  }
  Restore();
  FWorkspace->SetHPos(OldH);
  FWorkspace->SetVPos(OldV);
  FWorkspace->Locked = false;
  FWorkspace->Invalidate();
  FThumbnails->Invalidate();
  if (PageCount() < OldPage) SetPageNo(1);
}

void TrptPreview::Lock() {
  // Locks are flags, not counts: one Unlock releases the control however often it was locked.
  FLocked = true;
  FWorkspace->Locked = true;
  FThumbnails->Locked = true;
}

void TrptPreview::Unlock() {
  HideMessagePanel();
  FLocked = false;
  FWorkspace->Locked = false;
  FThumbnails->Locked = false;
  // The layout comes after the flags are released, as it would be skipped before, and ahead of the
  // repaint that shows it.
  UpdatePages();
  FWorkspace->Invalidate();
  FThumbnails->Invalidate();
}

void TrptPreview::ShowMessagePanel(const std::string& Text) {
  // Centred across, with a third of the free height above: in a control of 1000 by 675 the panel
  // stands at 370, 200.
  FMessagePanel->SetBounds((Width() - 260) / 2, (Height() - 75) / 3, 260, 75);
  FMessageLabel->SetCaption(Text);
  FMessagePanel->Show();
  FMessagePanel->BringToFront();
  // Painted at once, since a caller busy with long work may not handle messages for a while.
  FMessagePanel->Update();
}

void TrptPreview::HideMessagePanel() { FMessagePanel->Hide(); }

void TrptPreview::Clear() {
  if (FRunning) return;
  Lock();
  try {
    if (PreviewPages) PreviewPages->Clear();
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  // With no pages in the store, the UpdatePages inside Unlock returned early and left both page
  // lists filled, so they are emptied here.
  FWorkspace->ClearPages();
  FThumbnails->ClearPages();
  BuildOutline();
  FirstPage();
  FWorkspace->SetHRange(0);
  FWorkspace->SetVRange(0);
  if (FThumbnails->Visible()) {
    FThumbnails->SetHRange(0);
    FThumbnails->SetVRange(0);
  }
}

void TrptPreview::Cancel() {
  // This only raises the report's flag and returns without waiting for the run to end.
  if (Report) Report->SetTerminated(true);
}

void TrptPreview::CancelIfRunning() {
  if (FRunning) Cancel();
}

// ---- outline

void TrptPreview::AddOutlineLevel(TTreeNode* Parent) {
  // The outline has a current level, and GetItem and Count refer to it. The caller places it at
  // the root first.
  TrptCustomOutline* O = PreviewPages->Outline.get();
  for (int I = 0; I < O->Count(); ++I) {
    std::string Text;
    int Page = 0, Top = 0;
    O->GetItem(I, Text, Page, Top);
    TTreeNode* Node = Parent ? FOutline->Items()->AddChild(Parent, Text) : FOutline->Items()->Add(nullptr, Text);
    // The node keeps the 1-based page as its image index and the position on it in Data.
    Node->SetImageIndex(Page + 1);
    Node->Data = reinterpret_cast<void*>(intptr_t(Top));
    O->EnterItem(I);
    AddOutlineLevel(Node);
    // Going back up is what lets the loop read item I + 1 on its own level after the children were
    // added.
    O->LevelUp();
  }
}

void TrptPreview::BuildOutline() {
  TTreeNodes* Items = FOutline->Items();
  Items->BeginUpdate();
  try {
    // Emptied even without a store, so a closed report leaves no old entries. EndUpdate must
    // follow BeginUpdate on every path, or the tree would stay frozen.
    Items->Clear();
    if (PreviewPages && PreviewPages->Outline) {
      PreviewPages->Outline->LevelRoot();
      AddOutlineLevel(nullptr);
    }
  } catch (...) {
    Items->EndUpdate();
    throw;
  }
  Items->EndUpdate();
  if (Report && Report->PreviewOptions()->OutlineExpand) FOutline->FullExpand();
}

void TrptPreview::OutlineClick(TObject*) {
  TTreeNode* Node = FOutline->Selected();
  if (!Node) return;
  // The image index is already the 1-based page SetPosition expects, and Data is a plain number
  // that is never used as a pointer. Focus then moves to the preview, so the arrow keys scroll
  // pages instead of the tree.
  SetPosition(Node->ImageIndex(), int32_t(reinterpret_cast<intptr_t>(Node->Data)));
  if (CanFocus()) SetFocus();
}

void TrptPreview::CollapseOutline(TObject*) {
  FOutline->FullCollapse();
  if (FWorkspace->CanFocus()) FWorkspace->SetFocus();
}

void TrptPreview::ExpandOutline(TObject*) {
  FOutline->FullExpand();
  if (FWorkspace->CanFocus()) FWorkspace->SetFocus();
}

// ---- registration

void RegisterPreviewControl() {
  static std::once_flag Once;
  // Repeated or simultaneous calls register the classes once. The base class comes first because
  // TrptPreview's definition names it as its parent.
  std::call_once(Once, [] {
    DefineClass<TrptCustomPreview, TCustomControl>("TrptCustomPreview")
        .NoFactory()
        .Field("UseReportHints", &TrptCustomPreview::UseReportHints)
        .Default(true);
    DefineClass<TrptPreview, TrptCustomPreview>("TrptPreview")
        .Property("ActiveFrameColor", &TrptPreview::ActiveFrameColor, &TrptPreview::SetActiveFrameColor)
        .Default(TColor(0x804020))
        .Property("BackColor", &TrptPreview::BackColor, &TrptPreview::SetBackColor)
        .Default(clGray)
        .Property("FrameColor", &TrptPreview::FrameColor, &TrptPreview::SetFrameColor)
        .Default(clBlack)
        .Property("BorderStyle", &TrptPreview::BorderStyle, &TrptPreview::SetBorderStyle)
        .Default(TBorderStyle::bsSingle)
        .Property("OutlineColor", &TrptPreview::OutlineColor, &TrptPreview::SetOutlineColor)
        .Default(clWindow)
        .Property("OutlineVisible", &TrptPreview::OutlineVisible, &TrptPreview::SetOutlineVisible)
        .Property("OutlineWidth", &TrptPreview::OutlineWidth, &TrptPreview::SetOutlineWidth)
        .Property("ThumbnailVisible", &TrptPreview::ThumbnailVisible, &TrptPreview::SetThumbnailVisible)
        .Default(false);
  });
}
