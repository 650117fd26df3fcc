/*
 * Implements scrolling containers, top-level forms, hint popups, and the two global objects that
 * tie them together, Application and Screen. Application takes messages off the thread's queue,
 * offers each to OnMessage, then to hint tracking and form shortcuts, and dispatches the rest to
 * window procedures, where forms turn them into events. A form registers with Screen when it is
 * constructed and leaves it when destroyed, so Screen has to outlive the forms. A modal form runs
 * Application's HandleMessage in a loop of its own until FModalResult is set. Calls queued by
 * worker threads are served on the main thread, in the message loop or in the application window's
 * procedure.
 */
#include "classlib/forms.h"

#include <algorithm>
#include <atomic>

#include "classlib/streaming.h"
#include "classlib/threads.h"
#include "platform/controls/controls.h"  // MessageBoxA
#include "platform/user/display_backend.h"  // DesktopGone
#include "platform/user/icon.h"
#include "platform/user/mdi.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
// One timer id serves both hint delays, the wait before a hint shows and the wait before it hides.
// FHintTimer tells which of them is running, and setting the timer again replaces the one before.
constexpr UINT_PTR kHintTimer = 0xFFF1;
// The application window while it exists, read by the threads that wake the main thread.
std::atomic<HWND> gWakeWindow{nullptr};
}

// Makes only what is still null, so it may be called again at no cost. The form constructor calls
// it, and a form made before any explicit start therefore still finds both objects.
void InitApplication() {
  if (!Screen) Screen = new TScreen(nullptr);
  if (!Application) Application = new TApplication(nullptr);
}

// The order matters: deleting Application destroys the forms it owns, and each form's destructor
// takes itself out of Screen, which must still exist then. The pointers are cleared because the
// form destructor tests them.
void DoneApplication() {
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}

// ---- scroll bars ----
TPersistent* TControlScrollBar::GetOwner() { return FControl; }
void TControlScrollBar::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TControlScrollBar*>(Source)) {
    Increment = s->Increment;
    Margin = s->Margin;
    Tracking = s->Tracking;
    FVisible = s->FVisible;
    // The range goes before the position. SetRange refreshes FCalcRange when the control has a
    // window, and SetPosition clamps against FCalcRange. It also makes the directly copied
    // FVisible take effect.
    SetRange(s->FRange);
    SetPosition(s->FPosition);
    return;
  }
  TPersistent::Assign(Source);
}
int TControlScrollBar::ControlSize() const {
  TRect r = FControl->ClientRect();
  return FKind == TScrollBarKind::sbVertical ? r.Height() : r.Width();
}
// Reads the style of the real window, so the answer is whether the bar is there now. FVisible only
// says that it may be shown when the content needs it.
bool TControlScrollBar::IsScrollBarVisible() const {
  if (!FControl->HandleAllocated()) return false;
  DWORD style = DWORD(GetWindowLongA(FControl->Handle(), GWL_STYLE));
  return (style & (FKind == TScrollBarKind::sbVertical ? WS_VSCROLL : WS_HSCROLL)) != 0;
}
// Negative ranges count as 0. With automatic scrolling on, this value is a lower limit:
// CalcAutoRange takes the larger of it and the measured content.
void TControlScrollBar::SetRange(int V) {
  FRange = std::max(V, 0);
  FControl->UpdateScrollBars();
}
void TControlScrollBar::SetVisible(bool V) {
  FVisible = V;
  FControl->UpdateScrollBars();
}
// Valid positions run from 0 to the range less the view size: with a range of 500 and a view of
// 200, asking for 350 gives 300. The children move against the position, so going from 100 to 130
// scrolls them by -30. An unchanged position returns before anything moves.
void TControlScrollBar::SetPosition(int V) {
  int maxPos = std::max(0, FCalcRange - ControlSize());
  V = std::clamp(V, 0, maxPos);
  if (V == FPosition) return;
  int old = FPosition;
  FPosition = V;
  if (FKind == TScrollBarKind::sbVertical) FControl->ScrollBy(0, old - V);
  else FControl->ScrollBy(old - V, 0);
  if (FControl->HandleAllocated())
    SetScrollPos(FControl->Handle(), FKind == TScrollBarKind::sbVertical ? SB_VERT : SB_HORZ, FPosition, TRUE);
}
void TControlScrollBar::Update(bool) {
  if (!FControl->HandleAllocated()) return;
  int bar = FKind == TScrollBarKind::sbVertical ? SB_VERT : SB_HORZ;
  int size = ControlSize();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = 0;
  if (FVisible && FCalcRange > size) {
    si.nMax = FCalcRange - 1;
    si.nPage = UINT(size + 1);
  } else {
    // An empty range makes the window system take the bar away, either because the content fits or
    // because the bar is not wanted.
    si.nMax = 0;
    si.nPage = 0;
  }
  int maxPos = std::max(0, FCalcRange - size);
  // A view that has grown, or content that has shrunk, can leave the position past the end. With a
  // range of 500 and a view growing from 200 to 260, position 300 becomes 240 and the children
  // move back by 60, so that no blank strip stays at the end.
  if (FPosition > maxPos) {
    int old = FPosition;
    FPosition = maxPos;
    if (FKind == TScrollBarKind::sbVertical) FControl->ScrollBy(0, old - FPosition);
    else FControl->ScrollBy(old - FPosition, 0);
  }
  si.nPos = FPosition;
  SetScrollInfo(FControl->Handle(), bar, &si, TRUE);
}
// Turns a scroll request into a wanted position without checking its limits, because SetPosition
// clamps it. SB_BOTTOM can thus ask for the whole range and end at the last valid position.
void TControlScrollBar::ScrollMessage(UINT Code, int Pos) {
  int size = ControlSize();
  int np = FPosition;
  switch (Code) {
    case SB_LINEUP: np -= Increment; break;
    case SB_LINEDOWN: np += Increment; break;
    case SB_PAGEUP: np -= size; break;
    case SB_PAGEDOWN: np += size; break;
    case SB_THUMBPOSITION: np = Pos; break;
    case SB_THUMBTRACK:
      // Without Tracking the content stays still during the drag and moves once, on the
      // SB_THUMBPOSITION that comes when the thumb is let go.
      if (!Tracking) return;
      np = Pos;
      break;
    case SB_TOP: np = 0; break;
    case SB_BOTTOM: np = FCalcRange; break;
    default: return;
  }
  SetPosition(np);
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {
  FHorzScrollBar = std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbHorizontal);
  FVertScrollBar = std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbVertical);
  FControlStyle.Include(csAcceptsControls);
}
TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool V) {
  FAutoScroll = V;
  UpdateScrollBars();
}

// Works out how far the content reaches. Children carry scrolled coordinates, so the position is
// added back: a child 100 wide, laid out at 20 and scrolled by 50, sits at -30, and -30 + 100 + 50
// gives 120. With a margin of 10 the range is 130, unless FRange is larger.
void TScrollingWinControl::CalcAutoRange() {
  if (!FAutoScroll) {
    FHorzScrollBar->FCalcRange = FHorzScrollBar->FRange;
    FVertScrollBar->FCalcRange = FVertScrollBar->FRange;
    return;
  }
  int w = 0, h = 0;
  for (TControl* c : FControls) {
    if (!c->Visible()) continue;
    // A control whose width follows the view must not count towards the width, or the range would
    // depend on the view it is compared with. Left-aligned controls still count here, and
    // top-aligned ones count for the height below.
    if (c->Align() != alClient && c->Align() != alRight && c->Align() != alTop && c->Align() != alBottom)
      w = std::max(w, c->Left() + c->Width() + FHorzScrollBar->FPosition);
    if (c->Align() != alClient && c->Align() != alBottom && c->Align() != alLeft && c->Align() != alRight)
      h = std::max(h, c->Top() + c->Height() + FVertScrollBar->FPosition);
  }
  FHorzScrollBar->FCalcRange = std::max(w + FHorzScrollBar->Margin, FHorzScrollBar->FRange);
  FVertScrollBar->FCalcRange = std::max(h + FVertScrollBar->Margin, FVertScrollBar->FRange);
}

void TScrollingWinControl::UpdateScrollBars() {
  // Showing or hiding a bar resizes the client area, and the WM_SIZE that follows calls this
  // method again; the flag stops that recursion. Nothing is computed while loading or before there
  // is a window, and CreateWnd calls here once the window exists.
  if (FUpdatingScrollBars || !HandleAllocated() || ComponentState().Contains(csLoading)) return;
  FUpdatingScrollBars = true;
  CalcAutoRange();
  // showing one bar shrinks the client area and may bring the other
  for (int pass = 0; pass < 2; ++pass) {
    FVertScrollBar->Update(true);
    FHorzScrollBar->Update(true);
  }
  FUpdatingScrollBars = false;
}

// Moves the content, not the view: positive deltas send the children right and down. Children
// without a window of their own get new coordinates here, and the others are carried along by
// ScrollWindow.
void TScrollingWinControl::ScrollBy(int DeltaX, int DeltaY) {
  if (!DeltaX && !DeltaY) return;
  DisableAlign();
  for (TControl* c : FControls) {
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated()) continue;  // moved by the window system
    c->FLeft += DeltaX;
    c->FTop += DeltaY;
  }
  // windowed children move with the window and learn their places from its messages
  if (HandleAllocated()) ScrollWindow(Handle(), DeltaX, DeltaY, nullptr, nullptr);
  // Takes the alignment lock off directly, not below zero, and so starts no alignment while the
  // children are being moved.
  FAlignLevel = std::max(0, FAlignLevel - 1);
}

// The control's rectangle is taken in this control's client area, through the containers
// between them, and each visible bar moves just far enough to show it (its top or left edge
// first when it is larger than the view).
void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl || AControl == this || !ContainsControl(AControl)) return;
  TPoint At(AControl->Left(), AControl->Top());
  for (TWinControl* P = AControl->Parent(); P && P != this; P = P->Parent()) {
    At.X += P->Left();
    At.Y += P->Top();
  }
  // Once the windows exist, screen coordinates replace the sum made above, since they also take in
  // the frames of the containers in between.
  if (HandleAllocated() && AControl->Parent() && AControl->Parent()->HandleAllocated())
    At = ScreenToClient(AControl->Parent()->ClientToScreen(TPoint(AControl->Left(), AControl->Top())));
  const TRect View = ClientRect();
  auto Bring = [](TControlScrollBar* Bar, int Start, int Size, int ViewSize) {
    if (!Bar->Visible()) return;
    // Start is relative to the view, so it is added to the current position. In a view of 200 with
    // no margin, a control at -15 moves the bar back by 15. One at 230 with a height of 40 moves
    // it on by 230 + 40 - 200 = 70, which puts its lower edge at the edge of the view.
    if (Start < 0 || Size > ViewSize) Bar->SetPosition(Bar->Position() + Start - Bar->Margin);
    else if (Start + Size > ViewSize) Bar->SetPosition(Bar->Position() + Start + Size - ViewSize + Bar->Margin);
  };
  Bring(FVertScrollBar.get(), At.Y, AControl->Height(), View.Height());
  Bring(FHorzScrollBar.get(), At.X, AControl->Width(), View.Width());
}

// Shifts the origin of the alignment area by the scroll positions, so that aligned children are
// laid out in the scrolled content and not stuck to the view.
void TScrollingWinControl::AdjustClientRect(TRect& R) {
  R.Left -= FHorzScrollBar->ScrollPos();
  R.Top -= FVertScrollBar->ScrollPos();
  TWinControl::AdjustClientRect(R);
}

// Alignment can change how far the children reach, so the bars are worked out after it.
void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  TWinControl::AlignControls(AControl, Rect);
  UpdateScrollBars();
}

void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBars();
}

void TScrollingWinControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_VSCROLL:
      // A zero LParam means the window's own bar. Otherwise the message comes from a separate
      // scroll bar control and goes on to the inherited handling.
      if (!M.LParam) {
        FVertScrollBar->ScrollMessage(LOWORD(M.WParam), SHORT(HIWORD(M.WParam)));
        return;
      }
      break;
    case WM_HSCROLL:
      if (!M.LParam) {
        FHorzScrollBar->ScrollMessage(LOWORD(M.WParam), SHORT(HIWORD(M.WParam)));
        return;
      }
      break;
    case WM_SIZE:
      // The inherited handling runs first, so that the range is measured after it has reacted to
      // the new size.
      TWinControl::WndProc(M);
      UpdateScrollBars();
      return;
  }
  TWinControl::WndProc(M);
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FWidth = 185;
  FHeight = 41;
  FTabStop = false;
}
void TScrollBox::SetBorderStyle(TBorderStyle V) {
  // The border is an extended window style set in CreateParams, so the window has to be made again
  // for it to change.
  FBorderStyle = V;
  RecreateWnd();
}
void TScrollBox::CreateParams(TCreateParams& P) {
  TScrollingWinControl::CreateParams(P);
  P.Style |= WS_CLIPCHILDREN;
  if (FBorderStyle == TBorderStyle::bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// ---- forms ----
TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  // Comes first because the lines below use Application and Screen without testing them.
  InitApplication();
  FBiDiMode = Application->BiDiMode();
  FIcon = std::make_unique<TIcon>();
  FIcon->OnChange = [this](TObject*) { UpdateIcon(); };
  FVisible = false;
  FParentColor = false;
  FParentFont = false;
  FColor = clBtnFace;
  FWidth = 320;
  FHeight = 240;
  FFormState.Include(TFormStateItem::fsCreating);
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
  FFont->SetName("Tahoma");
  FFont->SetHeight(-11);
  Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // Sets the destroying state before OnDestroy runs, so that code reached from the handler, such
  // as UpdateShowing, sees that the form is going and does nothing.
  if (!ComponentState().Contains(csDestroying)) Destroying();
  if (OnDestroy) {
    // An exception leaving a destructor would end the program, so whatever OnDestroy throws stops
    // here and the rest of the teardown still runs.
    try {
      OnDestroy(this);
    } catch (...) {
    }
  }
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
  FCanvas->FreeHandle();
  // components owned by the form go before the form's window
  DestroyComponents();
}

// Loads the layout, ends the creating state, runs OnCreate, and only then shows the form if the
// layout asked for it. OnCreate can therefore set things up before this Show.
void TCustomForm::LoadLayout(const std::string& LayoutName, const TLayoutBindings& Bindings) {
  ReadFormLayout(this, LayoutName, Bindings);
  FFormState.Exclude(TFormStateItem::fsCreating);
  DoCreate();
  if (FVisible) {
    // The layout set the flag without showing anything. It is cleared so that Show makes a real
    // change from hidden to visible.
    FVisible = false;
    Show();
  }
}

void TCustomForm::Loaded() {
  TScrollingWinControl::Loaded();
  if (FActiveControl) {
    TWinControl* c = FActiveControl;
    // SetActiveControl ignores a control that is already the active one, so the field is emptied
    // first. The second pass also checks the control now that the form is complete: one that does
    // not stand on this form is refused, and the field stays null.
    FActiveControl = nullptr;
    SetActiveControl(c);
  }
}

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FWidth = 320;
  FHeight = 240;
}

void TCustomFrame::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) {
  for (TComponent* c : ComponentList())
    if (!dynamic_cast<TControl*>(c) && !dynamic_cast<TMenuItem*>(c)) Proc(c);
  // The frame passes itself on as the root, where a form passes on the root it was given.
  TScrollingWinControl::GetChildren(Proc, this);
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // components that are not controls (menus, timers ...) come first, then the controls
  for (TComponent* c : ComponentList())
    if (!dynamic_cast<TControl*>(c) && !dynamic_cast<TMenuItem*>(c)) Proc(c);
  TScrollingWinControl::GetChildren(Proc, Root);
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::CreateParams(TCreateParams& P) {
  TScrollingWinControl::CreateParams(P);
  // Assigned, not added: the styles the inherited method chose are dropped, and a form starts from
  // a bare window to which its border style adds the rest.
  P.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  P.ExStyle = 0;
  bool sysmenu = FBorderIcons.Contains(TBorderIcon::biSystemMenu);
  switch (FBorderStyle) {
    case TBorderStyle::bsNone: P.Style |= WS_POPUP; break;
    case TBorderStyle::bsSingle: P.Style |= WS_CAPTION | WS_BORDER; break;
    case TBorderStyle::bsSizeable: P.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case TBorderStyle::bsDialog:
      P.Style |= WS_POPUP | WS_CAPTION;
      P.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case TBorderStyle::bsToolWindow:
      P.Style |= WS_CAPTION;
      P.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case TBorderStyle::bsSizeToolWin:
      P.Style |= WS_CAPTION | WS_THICKFRAME;
      P.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  // All the caption buttons depend on the system menu icon. A bsSizeable form with every icon gets
  // the minimise and maximise boxes, while a bsDialog with the same icons gets just the system
  // menu and the help button.
  if (FBorderStyle != TBorderStyle::bsNone && sysmenu) {
    P.Style |= WS_SYSMENU;
    if (FBorderStyle != TBorderStyle::bsDialog && FBorderStyle != TBorderStyle::bsToolWindow &&
        FBorderStyle != TBorderStyle::bsSizeToolWin) {
      if (FBorderIcons.Contains(TBorderIcon::biMinimize)) P.Style |= WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(TBorderIcon::biMaximize)) P.Style |= WS_MAXIMIZEBOX;
    }
    if (FBorderIcons.Contains(TBorderIcon::biHelp)) P.ExStyle |= WS_EX_CONTEXTHELP;
  }
  if (FFormStyle == TFormStyle::fsStayOnTop) P.ExStyle |= WS_EX_TOPMOST;
  if (FAlphaBlend) P.ExStyle |= WS_EX_LAYERED;
  if (FPosition == TPosition::poDefault || FPosition == TPosition::poDefaultPosOnly) P.X = P.Y = CW_USEDEFAULT;
  // other windows of the program belong to the main window, so they stay above it
  P.WndParent = nullptr;
  if (Application && Application->MainForm() && Application->MainForm() != this &&
      Application->MainForm()->HandleAllocated())
    P.WndParent = Application->MainForm()->Handle();
  P.WinClassName = ClassName();
  if (FFormStyle == TFormStyle::fsMDIChild) MDIParams(P);
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  if (FFormStyle == TFormStyle::fsMDIForm) CreateMDIClient();
  if (FMenu) {
    FMenu->WindowHandle = FHandle;
    ::SetMenu(FHandle, FMenu->Handle());
  }
  if (FAlphaBlend) SetLayeredWindowAttributes(FHandle, 0, FAlphaBlendValue, LWA_ALPHA);
  UpdateIcon();
  // the requested size is the window's size, whatever the frame took
  RECT r;
  GetWindowRect(FHandle, &r);
  if (r.right - r.left != FWidth || r.bottom - r.top != FHeight)
    SetWindowPos(FHandle, nullptr, 0, 0, FWidth, FHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::UpdateIcon() {
  if (!HandleAllocated()) return;
  // A form without an icon of its own shows the system's standard application icon.
  HICON h = FIcon->Empty() ? LoadIconA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDI_APPLICATION))) : FIcon->Handle();
  SendMessageA(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(h));
  SendMessageA(FHandle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(h));
}

// Halves the space left over on each axis. A form of 320 by 240 in an area of 1920 by 1080 goes to
// 800, 420. One larger than the area sticks out equally on both sides.
void TCustomForm::CenterOn(const TRect& Area) {
  SetBounds(Area.Left + (Area.Width() - FWidth) / 2, Area.Top + (Area.Height() - FHeight) / 2, FWidth, FHeight);
}

// Brings the window in line with FVisible and compares it with FShowing, the state last put into
// effect. The steps for showing run in a fixed order: place the window, update the child controls,
// call OnShow, show the application window, show the form, then set the focus.
void TCustomForm::UpdateShowing() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  bool should = FVisible;
  if (should) HandleNeeded();
  if (should == FShowing) {
    // Works on a copy of the list, because a child's update may add or remove controls.
    for (TControl* c : std::vector<TControl*>(FControls))
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
    return;
  }
  // Recorded before any handler runs. A Hide called from OnShow then finds a form that counts as
  // showing and goes through the hiding branch properly.
  FShowing = should;
  if (should) {
    // Placement happens once, at the first showing, so a form hidden and shown again comes back
    // where it was left.
    if (!FPlaced) {
      FPlaced = true;
      // a multiple-document child is centred in the client it lives in, not on the screen
      RECT client;
      const bool inClient =
          FFormStyle == TFormStyle::fsMDIChild && FHandle && GetClientRect(GetParent(FHandle), &client);
      const TRect screen =
          inClient ? TRect(0, 0, client.right, client.bottom) : TRect(0, 0, Screen->Width(), Screen->Height());
      switch (FPosition) {
        case TPosition::poScreenCenter:
        case TPosition::poDesktopCenter:
          CenterOn(screen);
          break;
        case TPosition::poMainFormCenter:
        case TPosition::poOwnerFormCenter:
          if (!inClient && Application->MainForm() && Application->MainForm() != this)
            CenterOn(Application->MainForm()->BoundsRect());
          else CenterOn(screen);
          break;
        default: break;
      }
    }
    for (TControl* c : std::vector<TControl*>(FControls))
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
    DoShow();
    // OnShow may have hidden the form again or lost its window, and then there is nothing left to
    // show.
    if (!FVisible || !FHandle) return;
    int cmd = SW_SHOWNORMAL;
    if (FWindowState == TWindowState::wsMaximized) cmd = SW_SHOWMAXIMIZED;
    if (FWindowState == TWindowState::wsMinimized) cmd = SW_SHOWMINIMIZED;
    // the application window comes first, so that it is there when the program becomes active
    if (Application && Application->MainForm() == this) Application->ShowApplicationWindow(true);
    ShowWindow(FHandle, cmd);
    if (!FActiveControl) {
      // the first control in tab order takes the focus
      if (TWinControl* first = FindNextControl(nullptr, true, true, false)) SetActiveControl(first);
    } else if (FActive) {
      FocusControl(FActiveControl);
    }
  } else {
    DoHide();
    if (Application && Application->MainForm() == this) Application->ShowApplicationWindow(false);
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
    for (TControl* c : std::vector<TControl*>(FControls))
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}
void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::BringToFront() {
  if (FHandle && FVisible && FFormStyle == TFormStyle::fsMDIChild) {
    // A multiple-document child is activated by its client window, which is its parent;
    // SetActiveWindow works on top-level windows.
    SendMessageA(GetParent(FHandle), WM_MDIACTIVATE, WPARAM(FHandle), 0);
    return;
  }
  if (FHandle && FVisible) {
    // Activating a minimised window leaves it minimised, so it is restored first.
    if (IsIconic(FHandle)) ShowWindow(FHandle, SW_RESTORE);
    SetActiveWindow(FHandle);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}
void TCustomForm::PaintWindow(HDC DC) {
  TCanvasPaint Lent(*FCanvas, DC);
  Paint();
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  // A modal form is not closed here. Setting the result lets the loop in ShowModal ask CloseQuery
  // and DoClose, so the handlers are asked once and in one place.
  if (Modal()) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // a multiple-document child closes to an icon unless its handler frees it
  TCloseAction action = TCloseAction::caHide;
  if (FFormStyle == TFormStyle::fsMDIChild)
    action = FBorderIcons.Contains(TBorderIcon::biMinimize) ? TCloseAction::caMinimize : TCloseAction::caNone;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  // For the main form, every answer but caNone ends the program, whichever action the handler
  // chose.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  if (action == TCloseAction::caHide) Hide();
  else if (action == TCloseAction::caMinimize) SetWindowState(TWindowState::wsMinimized);
  else if (action == TCloseAction::caFree) Release();
}

// The deletion is posted so that handlers of this form still running can return first; the form is
// deleted when the message arrives. Without a window there is no queue to post to, and the form
// goes at once.
void TCustomForm::Release() {
  if (FHandle) PostMessageA(FHandle, CM_RELEASE, 0, 0);
  else delete this;
}

namespace {
BOOL DisableOneTaskWindow(HWND h, LPARAM l) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(l);
  // Only windows that were visible and enabled go on the list. Windows an outer modal loop had
  // already disabled are left off, so ending the inner one does not enable them too early.
  if (IsWindowVisible(h) && IsWindowEnabled(h)) {
    list->push_back(h);
    EnableWindow(h, FALSE);
  }
  return TRUE;
}
}  // namespace

std::vector<HWND> DisableTaskWindows() {
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentUiThreadId(), DisableOneTaskWindow, LPARAM(&disabled));
  return disabled;
}

void EnableTaskWindows(const std::vector<HWND>& Windows) {
  for (HWND h : Windows)
    if (IsWindow(h)) EnableWindow(h, TRUE);
}

// Disables the thread's windows for the lifetime of the object. The destructor undoes it, so they
// also come back when an exception ends the scope.
TTaskModal::TTaskModal() : FActive(GetActiveWindow()), FDisabled(DisableTaskWindows()) {}

TTaskModal::~TTaskModal() {
  // Enabling comes first, because a disabled window cannot take the keyboard focus that is handed
  // back below.
  EnableTaskWindows(FDisabled);
  // The box gave the activation back to its owner; with none shown, the window active before
  // takes it. Disabling took the focus out of that window: it goes back where it was there.
  HWND active = GetActiveWindow();
  if ((!active || !IsWindowVisible(active)) && FActive && IsWindow(FActive) && IsWindowVisible(FActive))
    SetActiveWindow(FActive);
  active = GetActiveWindow();
  HWND focus = GetFocus();
  if (active && IsWindowEnabled(active) && (!focus || (focus != active && !IsChild(active, focus)))) SetFocus(active);
}

int TCustomForm::ShowModal() {
  // a multiple-document child lives inside its frame, which a modal loop would disable with it
  if (FVisible || Modal() || FFormStyle == TFormStyle::fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  // Whoever holds the mouse, for example during a drag, is told to give up before the modal loop
  // disables its window.
  if (GetCapture()) SendMessageA(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  FFormState.Include(TFormStateItem::fsModal);
  HWND activeBefore = GetActiveWindow();
  // While it runs, the modal window belongs to the window it was opened from, so that it stays
  // above that one on the screen and under the mouse, a stay-on-top window included.
  HandleNeeded();
  HWND userBefore = Application ? Application->DialogOwner() : activeBefore;
  if (userBefore == FHandle) userBefore = activeBefore;
  HWND ownerBefore = FHandle ? GetWindow(FHandle, GW_OWNER) : nullptr;
  bool reowned = false;
  if (FHandle && userBefore && userBefore != ownerBefore && IsWindowVisible(userBefore)) {
    bool ownedByUs = false;
    // Follows the owners of the user's window upwards. If this form is among them, making that
    // window the form's owner would close a circle of ownership, so the owner is left as it was.
    for (HWND o = userBefore; o && !ownedByUs; o = GetWindow(o, GW_OWNER)) ownedByUs = o == FHandle;
    if (!ownedByUs) {
      SetWindowLongPtrA(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(userBefore));
      reowned = true;
    }
  }
  // closed, the user is back in the window it came from
  auto userBack = [&] {
    if (Application && FHandle && Application->FUserWindow == FHandle) Application->FUserWindow = userBefore;
  };
  auto ownerBack = [&] {
    if (reowned && FHandle && IsWindow(FHandle))
      SetWindowLongPtrA(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(IsWindow(ownerBefore) ? ownerBefore : nullptr));
  };
  // Taken before Show, while this form is still hidden, so its own window is not caught. Windows
  // opened later from the modal form are not on the list and stay usable.
  const std::vector<HWND> disabled = DisableTaskWindows();
  FModalResult = mrNone;
  try {
    Show();
    if (FHandle) EnableWindow(FHandle, TRUE);
    do {
      // with the desktop gone nobody answers: the window ends as cancelled
      if (!DesktopGone()) Application->HandleMessage();
      // When the program is ending, the result is cancel and the close handlers are not asked, so
      // they cannot hold the loop open.
      if (Application->Terminated() || DesktopGone()) FModalResult = mrCancel;
      else if (FModalResult != mrNone) {
        // the handlers may refuse, or keep the dialog by answering caNone
        TCloseAction action = TCloseAction::caHide;
        if (CloseQuery()) DoClose(action);
        else action = TCloseAction::caNone;
        if (action == TCloseAction::caNone) FModalResult = mrNone;
      }
    } while (FModalResult == mrNone);
  } catch (...) {
    EnableTaskWindows(disabled);
    ownerBack();
    userBack();
    FFormState.Exclude(TFormStateItem::fsModal);
    throw;
  }
  // The other windows are enabled before this one hides. In the reverse order the system would
  // find no enabled window of the program to activate and would bring another program to the
  // front.
  EnableTaskWindows(disabled);
  Hide();
  ownerBack();
  userBack();
  if (activeBefore && IsWindow(activeBefore)) SetActiveWindow(activeBefore);
  // The modal state is dropped last, so handlers run by Hide, such as OnHide, still find the form
  // modal.
  FFormState.Exclude(TFormStateItem::fsModal);
  return FModalResult;
}

void TCustomForm::SetFocus() {
  if (!FVisible || !FEnabled) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (FHandle) {
    SetActiveWindow(FHandle);
    // The keyboard goes straight to the control that was active; the form's own window takes it
    // when there is none.
    if (FActiveControl) ::SetFocus(FActiveControl->Handle());
    else ::SetFocus(FHandle);
  }
}

void TCustomForm::FocusControl(TWinControl* Control) {
  bool wasActive = FActive;
  SetActiveControl(Control);
  if (!wasActive && FHandle && FVisible) SetActiveWindow(FHandle);
  if (Control && Control->HandleAllocated() && FVisible) ::SetFocus(Control->Handle());
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // The form itself, and controls of other forms, are silently ignored and the active control
  // stays as it was.
  if (Control && (Control == this || ::GetParentForm(Control) != this)) return;
  FActiveControl = Control;
  // While loading, the control is only remembered, and Loaded goes over it again when the form is
  // complete.
  if (ComponentState().Contains(csLoading) || !Control) return;
  if (FActive && FHandle && Control->CanFocus() && Control->HandleAllocated()) ::SetFocus(Control->Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (FFocusedControl == Control) return true;
  TWinControl* old = FFocusedControl;
  // Stored before any message is sent, so that a handler of CM_EXIT or CM_ENTER that moves the
  // focus again starts from the new state.
  FFocusedControl = Control;
  if (Control != this) FActiveControl = Control;
  // exit the controls being left, from the inside out, then enter the new ones from the outside in
  std::vector<TWinControl*> oldChain, newChain;
  for (TWinControl* c = old; c && c != this; c = c->Parent()) oldChain.push_back(c);
  for (TWinControl* c = Control; c && c != this; c = c->Parent()) newChain.insert(newChain.begin(), c);
  // Going from an edit in panel A to a button in panel B sends CM_EXIT to the edit and then to A,
  // and CM_ENTER to B and then to the button. A container that holds both stands in both chains
  // and hears nothing.
  for (TWinControl* c : oldChain)
    if (std::find(newChain.begin(), newChain.end(), c) == newChain.end()) c->Perform(CM_EXIT);
  for (TWinControl* c : newChain)
    if (std::find(oldChain.begin(), oldChain.end(), c) == oldChain.end()) c->Perform(CM_ENTER);
  // The focused control is brought into view by every scrolling container it stands in, the
  // innermost first, so that the keyboard never works in a control out of sight.
  for (TWinControl* p = Control ? Control->Parent() : nullptr; p && p != this; p = p->Parent())
    if (auto* s = dynamic_cast<TScrollingWinControl*>(p)) s->ScrollInView(Control);
  Perform(CM_FOCUSCHANGED, 0, LPARAM(Control));
  return true;
}

// Removing a container also takes away a focus held somewhere inside it, so both fields are tested
// by containment. Otherwise they would go on pointing at a control that has left the form.
void TCustomForm::ControlRemoving(TWinControl* Control) {
  if (FActiveControl && Control->ContainsControl(FActiveControl)) FActiveControl = nullptr;
  if (FFocusedControl && Control->ContainsControl(FFocusedControl)) FFocusedControl = nullptr;
}

void TCustomForm::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  RecreateWnd();
}
void TCustomForm::SetBorderIcons(TBorderIcons V) {
  if (FBorderIcons == V) return;
  FBorderIcons = V;
  RecreateWnd();
}
void TCustomForm::SetFormStyle(TFormStyle V) {
  if (FFormStyle == V) return;
  bool mdi = V == TFormStyle::fsMDIForm || V == TFormStyle::fsMDIChild || FFormStyle == TFormStyle::fsMDIForm ||
             FFormStyle == TFormStyle::fsMDIChild;
  FFormStyle = V;
  // the window of a multiple-document form or child is of another kind: it is made anew
  if (FHandle && mdi) RecreateWnd();
  else if (FHandle)
    SetWindowPos(FHandle, V == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
TWindowState TCustomForm::WindowState() const {
  // The window itself is asked while it exists, because the user can minimise or maximise it
  // without going through SetWindowState.
  if (FHandle) {
    if (IsIconic(FHandle)) return TWindowState::wsMinimized;
    if (IsZoomed(FHandle)) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
  }
  return FWindowState;
}
void TCustomForm::SetWindowState(TWindowState V) {
  FWindowState = V;
  // Before the form is showing, the state is only kept, and UpdateShowing turns it into the first
  // show command.
  if (!FHandle || !FShowing) return;
  ShowWindow(FHandle, V == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                      : V == TWindowState::wsMinimized ? SW_MINIMIZE
                                                       : SW_RESTORE);
}
void TCustomForm::SetMenu(TMainMenu* V) {
  if (FMenu == V) return;
  if (FMenu) FMenu->WindowHandle = nullptr;
  // The old menu is taken out of the frame's menu while FMenu still points to it; after the
  // assignment MergeMenu would work on the new one.
  if (FMenu && FFormStyle == TFormStyle::fsMDIChild) MergeMenu(false);
  FMenu = V;
  // Asks to be told when the menu is destroyed, as the form does not necessarily own it.
  if (V) V->FreeNotification(this);
  // A child's menu appears merged into its frame and is not set on the child's own window. An
  // inactive child merges it later, when it is activated.
  if (FHandle && FFormStyle == TFormStyle::fsMDIChild) {
    if (FActive) MergeMenu(true);
  } else if (FHandle && FFormStyle == TFormStyle::fsMDIForm && FClientHandle && V) {
    // through the client, which moves a maximised child's buttons and keeps the window list
    V->WindowHandle = FHandle;
    SendMessageA(FClientHandle, WM_MDISETMENU, reinterpret_cast<WPARAM>(V->Handle()),
                 reinterpret_cast<LPARAM>(FWindowMenu ? FWindowMenu->Handle() : nullptr));
    DrawMenuBar(FHandle);
    if (TCustomForm* child = ActiveMDIChild()) child->MergeMenu(true);
  } else if (FHandle) {
    if (V) V->WindowHandle = FHandle;
    ::SetMenu(FHandle, V ? V->Handle() : nullptr);
  }
}
void TCustomForm::SetAlphaBlend(bool V) {
  if (FAlphaBlend == V) return;
  FAlphaBlend = V;
  if (FHandle) {
    LONG ex = GetWindowLongA(FHandle, GWL_EXSTYLE);
    // The layered style has to be on before the opacity is set, since SetLayeredWindowAttributes
    // fails on a window without it.
    SetWindowLongA(FHandle, GWL_EXSTYLE, V ? (ex | LONG(WS_EX_LAYERED)) : (ex & ~LONG(WS_EX_LAYERED)));
    if (V) SetLayeredWindowAttributes(FHandle, 0, FAlphaBlendValue, LWA_ALPHA);
  }
}
void TCustomForm::SetAlphaBlendValue(uint8_t V) {
  FAlphaBlendValue = V;
  // The value is kept even while blending is off; SetAlphaBlend or CreateWnd applies it later.
  if (FHandle && FAlphaBlend) SetLayeredWindowAttributes(FHandle, 0, V, LWA_ALPHA);
}

bool TCustomForm::DispatchMenuCommand(UINT Command) { return FMenu && FMenu->DispatchCommand(Command); }

bool TCustomForm::IsShortCut(WORD Key, TShiftState Shift) {
  if (OnShortCut) {
    WORD k = Key;
    OnShortCut(this, k, Shift);
    // A handler claims the key by setting it to 0, and then the menu is not asked.
    if (k == 0) return true;
  }
  return FMenu && FMenu->IsShortCut(Key, Shift);
}

TBiDiMode TCustomForm::InheritedBiDiMode() const {
  return FParent ? FParent->BiDiMode() : Application ? Application->BiDiMode() : FBiDiMode;
}

void TCustomForm::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_CLOSE: Close(); return;
    // Return at once: the object is gone and no member may be touched after the delete.
    case CM_RELEASE: delete this; return;
    case WM_MDIACTIVATE: WMMDIActivate(M); break;  // and on to the default handling
    case WM_NCDESTROY: WMNcDestroy(); break;
    // WMActivate calls the inherited handling itself, and leaves it out when it has already put
    // the focus on a control.
    case WM_ACTIVATE: WMActivate(M); return;
    case WM_SETFOCUS: if (FocusActiveControl()) return; break;
    case WM_NCCREATE: break;
    case CM_SHOWINGCHANGED: return;  // UpdateShowing shows and hides the window itself
    case WM_SHOWWINDOW: break;  // the window manager or a minimise can hide us without the class library asking
    case CM_DIALOGKEY: CMDialogKey(M); return;  // its own broadcast went to every control
    case CM_FOCUSSTRANDED: CMFocusStranded(); return;
    case WM_SYSCOMMAND: if (WMSysCommandToApplication(M)) return; break;
  }
  TScrollingWinControl::WndProc(M);
}

// An MDI child is active inside its frame, not on the desktop.
void TCustomForm::WMMDIActivate(TMessage& M) {
  if (FFormStyle != TFormStyle::fsMDIChild) return;
  // The message reaches both the child losing and the child gaining activation, and LParam names
  // the one gaining it. The same test thus takes the old child's menu out and puts the new child's
  // in.
  bool active = reinterpret_cast<HWND>(M.LParam) == FHandle;
  MergeMenu(active);
  if (active != FActive) {
    FActive = active;
    if (active) Activate();
    else Deactivate();
  }
}

void TCustomForm::WMNcDestroy() {
  FClientHandle = nullptr;
  if (FFormStyle == TFormStyle::fsMDIChild) MergeMenu(false);
}

void TCustomForm::WMActivate(TMessage& M) {
  bool active = LOWORD(M.WParam) != WA_INACTIVE;
  FActive = active;
  if (active) {
    // OnActivate runs before the focus is set, so a different active control chosen by the handler
    // is the one that gets it.
    Activate();
    // focus goes back where it was
    if (FActiveControl && FActiveControl->HandleAllocated() && FActiveControl->CanFocus()) {
      ::SetFocus(FActiveControl->Handle());
      // The default handling of WM_ACTIVATE would give the focus to the form's window and take it
      // from the control again.
      return;
    }
  } else {
    Deactivate();
  }
  TScrollingWinControl::WndProc(M);
}

// The form's focus goes on to its active control; false when it has none that can take it.
bool TCustomForm::FocusActiveControl() {
  // An active control that is the form itself is refused, because focusing it would come back here
  // through WM_SETFOCUS.
  if (!FActiveControl || FActiveControl == this || !FActiveControl->HandleAllocated() || !FActiveControl->CanFocus())
    return false;
  ::SetFocus(FActiveControl->Handle());
  return true;
}

// A control that had the keyboard greyed, hid or went (a button that disables itself, a page
// switched away): as in a dialog, the keyboard goes on to the next control that takes it (back
// to the same control when it came back meanwhile), so that Tab, Enter and Escape still reach
// the window. Nothing moves when the window is not the active one or something took the
// keyboard since.
void TCustomForm::CMFocusStranded() {
  if (!FHandle || !FActive || !FVisible || ComponentState().Contains(csDestroying)) return;
  const HWND f = GetFocus();
  if (f && f != FHandle) return;
  if (FocusActiveControl()) return;
  if (TWinControl* Next = FindNextControl(FActiveControl, true, true, false)) Next->SetFocus();
  else if (!f) ::SetFocus(FHandle);
}

// Enter and Escape go to the Default and Cancel buttons first; Escape then closes a modal form.
bool TCustomForm::CMDialogKey(TMessage& M) {
  if (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) {
    Broadcast(M);
    if (M.Result) return true;
  }
  if (M.WParam == VK_ESCAPE && Modal()) {
    FModalResult = mrCancel;
    M.Result = 1;
    return true;
  }
  return false;
}

// Minimising the main form, and restoring it from there, is the whole program's business.
bool TCustomForm::WMSysCommandToApplication(TMessage& M) {
  if (Application && Application->MainForm() == this &&
      ((M.WParam & 0xFFF0) == SC_MINIMIZE || ((M.WParam & 0xFFF0) == SC_RESTORE && IsIconic(FHandle)))) {
    M.Result = SendMessageA(Application->Handle(), WM_SYSCOMMAND, M.WParam, M.LParam);
    return true;
  }
  return false;
}

// ---- hint window ----
THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clInfoBk;
  FParentColor = false;
  FParentFont = false;
  FFont->SetName("Tahoma");
  FFont->SetHeight(-11);
  FFont->SetColor(clInfoText);
  FVisible = false;
}
void THintWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style = WS_POPUP | WS_BORDER;
  // A hint must not take the activation from the window the user works in, so its window cannot be
  // activated.
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  P.WndParent = nullptr;
  P.WindowClass.style |= CS_SAVEBITS;
}
TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void*) {
  TRect r(0, 0, MaxWidth, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ToObj(FFont->Handle()));
  RECT rr{0, 0, MaxWidth, 0};
  DrawTextA(dc, AHint.c_str(), int(AHint.size()), &rr, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Adds room for the border and for the inset used in Paint. Text measuring 100 by 13 gives 106
  // by 15, and ActivateHint adds two more each way for a window of 108 by 17.
  r = TRect(0, 0, rr.right + 6, rr.bottom + 2);
  return r;
}
void THintWindow::ActivateHint(TRect Rect, const std::string& AHint) {
  SetCaption(AHint);
  int sw = Screen ? Screen->Width() : 1280, sh = Screen ? Screen->Height() : 1024;
  // A hint past the right edge is pushed left until it ends there: 1850 to 1950 on a screen 1920
  // wide becomes 1820 to 1920.
  if (Rect.Right > sw) Rect = TRect(sw - Rect.Width(), Rect.Top, sw, Rect.Bottom);
  // A hint past the bottom flips above the mouse. With the cursor at 1050 the top is 1070, and a
  // hint 20 high on a screen of 1080 moves to 1026 and ends at 1046, just above the cursor.
  if (Rect.Bottom > sh) Rect = TRect(Rect.Left, Rect.Top - Rect.Height() - 24, Rect.Right, Rect.Top - 24);
  Rect.Right += 2;
  Rect.Bottom += 2;
  HandleNeeded();
  SetWindowPos(FHandle, HWND_TOPMOST, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FLeft = Rect.Left;
  FTop = Rect.Top;
  FWidth = Rect.Width();
  FHeight = Rect.Height();
  FVisible = true;
  Invalidate();
}
// Hides the window but keeps it, so that the next hint can use it again.
void THintWindow::ReleaseHandle() {
  if (FHandle) ShowWindow(FHandle, SW_HIDE);
  FVisible = false;
}
void THintWindow::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(FColor);
  Canvas()->FillRect(r);
  Canvas()->Font()->Assign(FFont.get());
  Canvas()->Brush()->SetStyle(bsClear);
  r.Left += 2;
  r.Top += 1;
  Canvas()->TextRectEx(r, FText, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}
void THintWindow::WndProc(TMessage& M) {
  if (M.Msg == WM_NCHITTEST) {
    // Lets the mouse through to the window underneath, so the hint does not itself become the
    // thing pointed at.
    M.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(M);
}

// ---- application ----
void TApplication::SetBiDiMode(TBiDiMode V) {
  if (FBiDiMode == V) return;
  FBiDiMode = V;
  if (Screen)
    for (int i = 0; i < Screen->FormCount(); ++i) Screen->Forms(i)->Perform(CM_PARENTBIDIMODECHANGED);
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // A replaceable factory: assigning another function makes ActivateHint create a different kind
  // of hint window.
  HintWindowClass = [](TComponent* Owner) { return new THintWindow(Owner); };
  ControlsHandleException = [this](TObject* Sender, const std::exception& E) { HandleException(Sender, E); };
  // A call handed to the main thread wakes it with a message to the application window, whose
  // procedure serves the calls: whichever loop runs then dispatches it, a message box's or a
  // dialog's as well as the application's own, so a worker never waits for a modal window to end.
  // Before the window is made (Initialize, or the application's loop first running) the thread's
  // queue is woken, which the application's loop looks at.
  WakeMainThread = [] {
    HWND Wake = gWakeWindow.load();
    if (!Wake || !PostMessageA(Wake, WM_NULL, 0, 0)) PostThreadMessageA(MainThreadID, WM_NULL, 0, 0);
  };
}

TApplication::~TApplication() {
  // The hooks into other units and the wake handle are cleared before the window goes, so later
  // calls do not reach an object half destroyed. The hint window pointer is dropped because
  // DestroyComponents deletes that window with everything else owned.
  WakeMainThread = nullptr;
  gWakeWindow = nullptr;
  ControlsHandleException = nullptr;
  FHintWindow = nullptr;
  // the program ends while its main form is still visible: the hooks see the application window go
  ShowApplicationWindow(false);
  // forms go first (they are owned), then our window
  DestroyComponents();
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
}

LRESULT TApplication::AppWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Messages sent while CreateWindowExA is still running arrive before FHandle is set, and they
  // get the default handling, as do those for any other window of this class.
  if (!Application || Application->FHandle != h) return DefWindowProcA(h, m, w, l);
  TMessage msg{m, w, l, 0};
  if (Application->RunHooks(msg)) return msg.Result;
  Application->WndProc(msg);
  return msg.Result;
}

bool TApplication::RunHooks(TMessage& M) {
  // a hook may take itself or another one off while it runs: only hooks still on are asked
  std::vector<TWindowHook> hooks = FHooks;
  for (const TWindowHook& hook : hooks)
    if (std::find(FHooks.begin(), FHooks.end(), hook) != FHooks.end() && hook(M)) return true;
  return false;
}

void TApplication::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_NULL:
      // The queued calls belong to the main thread, so on another thread the message is left to
      // the default handling.
      if (GetCurrentThreadId() != MainThreadID) break;
      try {
        CheckSynchronize();
      } catch (const std::exception& e) {
        HandleException(this, e);  // a queued call's failure, as the application's loop reports it
      }
      return;
    case WM_TIMER:
      if (M.WParam == kHintTimer) {
        HintTimerExpired();
        return;
      }
      break;
    // The notice is posted and not acted on at once, so DoActivate runs later, when CM_ACTIVATE or
    // CM_DEACTIVATE is dispatched.
    case WM_ACTIVATEAPP:
      // the program's activation is announced to the application window itself, where the hooks see it
      PostMessageA(FHandle, M.WParam ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
      break;
    case CM_ACTIVATE: DoActivate(true); return;
    case CM_DEACTIVATE: DoActivate(false); return;
    case WM_SYSCOMMAND:
      // the main form hands minimising and restoring the program to the application window
      switch (M.WParam & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return;
        case SC_RESTORE: Restore(); return;
      }
      break;
  }
  M.Result = DefWindowProcA(FHandle, M.Msg, M.WParam, M.LParam);
}

// The application window stands for the program: it is shown with the main form and hidden before
// the main form goes or the program ends, so that the hooks see both while the main form is visible.
// It has no area, so the desktop never shows it.
void TApplication::ShowApplicationWindow(bool Show) {
  if (Show) {
    if (!IsWindowVisible(Handle())) ShowWindow(FHandle, SW_SHOWNA);
  } else if (FHandle && IsWindowVisible(FHandle)) {
    ShowWindow(FHandle, SW_HIDE);
  }
}

HWND TApplication::Handle() {
  // A window that has been destroyed is made again on demand. The messages of a window go to the
  // thread that created it, so the first call must come from the main thread or the wake-ups of
  // workers would end in the wrong queue.
  if (FHandle && IsWindow(FHandle)) return FHandle;
  WNDCLASSA wc;
  if (!GetClassInfoA(nullptr, "TApplication", &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = &TApplication::AppWndProc;
    wc.lpszClassName = "TApplication";
    RegisterClassA(&wc);
  }
  FHandle = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "TApplication", FTitle.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            nullptr, nullptr);
  gWakeWindow = FHandle;
  return FHandle;
}

void TApplication::Initialize() {
  Handle();
}

void TApplication::SetTitle(const std::string& V) {
  FTitle = V;
  if (FHandle) SetWindowTextA(FHandle, V.c_str());
}

void TApplication::HookMainWindow(const TWindowHook& Hook) {
  if (Hook) FHooks.push_back(Hook);
}
void TApplication::UnhookMainWindow(const TWindowHook& Hook) {
  auto it = std::find(FHooks.begin(), FHooks.end(), Hook);
  if (it != FHooks.end()) FHooks.erase(it);
}

void TApplication::DoActivate(bool A) {
  // Repeated notices of the same state are dropped, so the events fire only on a change.
  if (FActive == A) return;
  FActive = A;
  if (A) {
    if (OnActivate) OnActivate(this);
  } else {
    CancelHint();
    if (OnDeactivate) OnDeactivate(this);
  }
}

void TApplication::Run() {
  if (FMainForm) FMainForm->Show();
  do {
    try {
      HandleMessage();
    } catch (const std::exception& e) {
      HandleException(this, e);
    }
  } while (!FTerminated);
}

void TApplication::Terminate() {
  if (FTerminated) return;
  // The flag stops the application's own loop, and the posted quit message wakes a waiting loop
  // and ends nested ones such as a message box's.
  FTerminated = true;
  PostQuitMessage(0);
}

void TApplication::MouseTracking(const MSG& Msg) {
  POINT p = Msg.pt;
  TControl* c = FindDragTarget(TPoint(p.x, p.y), true);
  if (c != FMouseControl) {
    TControl* old = FMouseControl;
    FMouseControl = c;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (c) c->Perform(CM_MOUSEENTER);
    // Comes before the new hint is set up, because CancelHint stops the timer and resets
    // FHintTimer.
    CancelHint();
    FHintControl = c;
    if (c && FShowHint && !c->Hint().empty() && c->ShowHint()) {
      FHintTimer = 1;
      SetTimer(Handle(), kHintTimer, UINT(FHintActive ? HintShortPause : HintPause), nullptr);
    }
  }
}

void TApplication::HintTimerExpired() {
  // Window timers repeat until killed. It is stopped before the state is looked at, because
  // ActivateHint may start it again under the same id for hiding.
  KillTimer(Handle(), kHintTimer);
  if (FHintTimer == 1 && FHintControl) {
    POINT p;
    GetCursorPos(&p);
    ActivateHint(TPoint(p.x, p.y));
  } else if (FHintTimer == 2) {
    HideHint();
  }
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
  TControl* c = FHintControl;
  if (!c) return;
  THintInfo info;
  info.HintControl = c;
  info.HintStr = c->Hint();
  size_t bar = info.HintStr.find('|');
  // Only the part before the bar is shown: from "Save|Saves the file" the hint reads "Save". A
  // text that begins with a bar leaves nothing, and no hint appears unless a handler fills it in.
  if (bar != std::string::npos) info.HintStr = info.HintStr.substr(0, bar);
  info.HintPos = TPoint(CursorPos.X, CursorPos.Y + 20);
  info.HintMaxWidth = Screen ? Screen->Width() : 1280;
  info.HintColor = HintColor;
  info.CursorPos = c->ScreenToClient(CursorPos);
  info.HideTimeout = HintHidePause;
  bool canShow = true;
  if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // The control has the last word after OnShowHint. Both may change the text, place, colour and
  // times in info, and a nonzero result refuses the hint.
  TMessage m{CM_HINTSHOW, 0, LPARAM(&info), 0};
  c->WindowProc(m);
  if (m.Result) canShow = false;
  if (!canShow || info.HintStr.empty()) return;
  if (!FHintWindow) FHintWindow = HintWindowClass(this);
  FHintWindow->SetColor(info.HintColor);
  FHintWindow->SetBiDiMode(c->BiDiMode());  // the hint reads as the control it tells about
  TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  r = TRect(info.HintPos.X, info.HintPos.Y, info.HintPos.X + r.Width(), info.HintPos.Y + r.Height());
  FHintWindow->ActivateHint(r, info.HintStr);
  FHintActive = true;
  FHint = info.HintStr;
  // A timeout of 0 or less starts no timer, and the hint stays until something cancels it.
  if (info.HideTimeout > 0) {
    FHintTimer = 2;
    SetTimer(Handle(), kHintTimer, UINT(info.HideTimeout), nullptr);
  }
}

void TApplication::HideHint() {
  if (FHintWindow) FHintWindow->ReleaseHandle();
  FHintTimer = 0;
}

void TApplication::CancelHint() {
  // Tests FHandle and does not call Handle(), which would create the window just to stop a timer.
  if (FHandle) KillTimer(FHandle, kHintTimer);
  HideHint();
  FHintActive = false;
}

// Drops the pointers to a control that is going, so that neither the mouse tracking nor a pending
// hint reaches it afterwards.
void TApplication::ControlDestroyed(TControl* C) {
  if (FMouseControl == C) FMouseControl = nullptr;
  if (FHintControl == C) {
    FHintControl = nullptr;
    FHintTimer = 0;
    if (FHandle) KillTimer(FHandle, kHintTimer);
  }
  if (FHintWindow == C) FHintWindow = nullptr;
}

void TApplication::SetShowHint(bool V) {
  FShowHint = V;
  if (!V) CancelHint();
}

// The result says whether a message was taken from the queue, not whether it was dispatched: a
// quit message, one OnMessage handled, and a shortcut all give true. Only an empty queue gives
// false, on which HandleMessage goes idle.
bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  if (handled) return true;
  if (Msg.message == WM_MOUSEMOVE || Msg.message == WM_NCMOUSEMOVE) MouseTracking(Msg);
  const bool press = Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN || Msg.message == WM_LBUTTONDOWN ||
                     Msg.message == WM_RBUTTONDOWN || Msg.message == WM_MBUTTONDOWN ||
                     Msg.message == WM_NCLBUTTONDOWN || Msg.message == WM_NCRBUTTONDOWN;
  if (press && Msg.hwnd) {
    HWND top = GetAncestor(Msg.hwnd, GA_ROOT);
    // Remembers the form in which the user last pressed a key or a button. DialogOwner prefers it,
    // so a message box opens over the window the user was working in.
    if (dynamic_cast<TCustomForm*>(FindControl(top))) FUserWindow = top;
  }
  if (Msg.message >= WM_LBUTTONDOWN && Msg.message <= WM_MBUTTONDBLCLK) CancelHint();
  if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) {
    CancelHint();
    TWinControl* target = FindControl(Msg.hwnd);
    TCustomForm* form = target ? ::GetParentForm(target) : nullptr;
    // Shortcuts are tried before the dispatch, so a key that one of them uses does not reach the
    // focused control.
    if (form && form->IsShortCut(WORD(Msg.wParam), KeyDataToShiftState(Msg.lParam))) return true;
  }
  TranslateMessage(&Msg);
  DispatchMessageA(&Msg);
  return true;
}

void TApplication::Idle() {
  bool done = true;
  if (OnIdle) OnIdle(this);
  if (CheckSynchronize()) done = false;
  // WaitMessage blocks until something new arrives. It is left out after queued calls have run, so
  // that the queue is looked at again first, and after termination, when no further message may
  // come.
  if (done && !FTerminated) WaitMessage();
}

void TApplication::HandleMessage() {
  MSG m;
  if (!FHandle) Handle();  // from here on the calls of workers wake every loop
  CheckSynchronize();
  if (!ProcessMessage(m)) Idle();
}

void TApplication::ProcessMessages() {
  MSG m;
  if (!FHandle) Handle();
  CheckSynchronize();
  // Ends when the queue is empty. A quit message taken here is not lost, since ProcessMessage
  // records it in FTerminated for the loops outside.
  while (ProcessMessage(m)) {
  }
}

void TApplication::ShowException(const std::exception& E) {
  std::string text = E.what();
  if (!text.empty() && text.back() != '.') text += ".";
  MessageBox(text, FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
  // EAbort ends an operation silently: neither the handler nor the user is told.
  if (dynamic_cast<const EAbort*>(&E)) return;
  if (OnException) OnException(Sender, E);
  else ShowException(E);
}

HWND TApplication::DialogOwner() const {
  if (FUserWindow && IsWindow(FUserWindow) && IsWindowVisible(FUserWindow)) return FUserWindow;
  if (HWND a = GetActiveWindow()) return a;
  if (FMainForm && FMainForm->HandleAllocated()) return FMainForm->Handle();
  return nullptr;
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  // The owner is chosen before TTaskModal disables the windows, because disabling them can change
  // which one is active.
  HWND owner = DialogOwner();
  TTaskModal modal;
  return MessageBoxA(owner, Text.c_str(), Caption.empty() ? FTitle.c_str() : Caption.c_str(), Flags);
}

void TApplication::Minimize() {
  if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
}
void TApplication::Restore() {
  if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_RESTORE);
}
void TApplication::BringToFront() {
  if (FMainForm) FMainForm->BringToFront();
}

// ---- screen ----
TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  FHintFont = std::make_unique<TFont>();
  FHintFont->SetName("Tahoma");
  FHintFont->SetHeight(-11);
  FHintFont->SetColor(clInfoText);
  FMenuFont = std::make_unique<TFont>();
  NONCLIENTMETRICSA ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  FMenuFont->SetName(ncm.lfMenuFont.lfFaceName);
  FMenuFont->SetHeight(ncm.lfMenuFont.lfHeight);
}
TScreen::~TScreen() {
  // Screen owns the custom cursors handed to it, so they are destroyed here.
  for (auto& [index, handle] : FCustomCursors) DestroyCursor(handle);
}

HCURSOR TScreen::Cursors(TCursor Index) const {
  auto it = FCustomCursors.find(Index);
  return it != FCustomCursors.end() ? it->second : StandardCursorHandle(Index);
}

// Takes over the handle and destroys the one it replaces. Setting the same handle again returns
// early, or the cursor just passed in would be destroyed. A null handle removes the custom cursor,
// and Cursors falls back to the standard one.
void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  auto it = FCustomCursors.find(Index);
  if (it != FCustomCursors.end()) {
    if (it->second == Handle) return;
    DestroyCursor(it->second);
    FCustomCursors.erase(it);
  }
  if (Handle) FCustomCursors[Index] = Handle;
  if (Index == FCursor && FCursor != crDefault) ::SetCursor(CursorHandle(FCursor));
}
int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
TRect TScreen::WorkAreaRect() const {
  RECT r;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}
// The virtual screen covers all monitors and may start below zero. A second monitor 1920 wide to
// the left of a primary of the same width gives -1920 to 1920.
TRect TScreen::DesktopRect() const {
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return TRect(x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

namespace {
TRect ToTRect(const RECT& r) { return TRect(r.left, r.top, r.right, r.bottom); }
DWORD MonitorFlags(TMonitorDefaultTo D) {
  switch (D) {
    case TMonitorDefaultTo::mdNull: return MONITOR_DEFAULTTONULL;
    case TMonitorDefaultTo::mdPrimary: return MONITOR_DEFAULTTOPRIMARY;
    default: return MONITOR_DEFAULTTONEAREST;
  }
}
}  // namespace

TRect TMonitor::BoundsRect() const {
  MONITORINFO mi;
  return GetMonitorInfoA(FHandle, &mi) ? ToTRect(mi.rcMonitor) : TRect(0, 0, 0, 0);
}
TRect TMonitor::WorkareaRect() const {
  MONITORINFO mi;
  return GetMonitorInfoA(FHandle, &mi) ? ToTRect(mi.rcWork) : TRect(0, 0, 0, 0);
}
bool TMonitor::Primary() const {
  MONITORINFO mi;
  return GetMonitorInfoA(FHandle, &mi) && (mi.dwFlags & MONITORINFOF_PRIMARY);
}

// The monitor objects keep their identity while the display keeps its monitors.
void TScreen::ReadMonitors() const {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR M, HDC, RECT*, LPARAM Data) -> BOOL {
    reinterpret_cast<std::vector<HMONITOR>*>(Data)->push_back(M);
    return TRUE;
  }, LPARAM(&handles));
  // Objects are kept by index, so a pointer from Monitors stays valid while that many monitors
  // remain; objects past the new count are destroyed. An object kept may be given the handle of a
  // different monitor.
  FMonitors.resize(handles.size());
  for (size_t i = 0; i < handles.size(); ++i) {
    if (!FMonitors[i]) FMonitors[i] = std::make_unique<TMonitor>(handles[i], int(i));
    FMonitors[i]->FHandle = handles[i];
    FMonitors[i]->FNum = int(i);
  }
}
int TScreen::MonitorCount() const {
  ReadMonitors();
  return int(FMonitors.size());
}
TMonitor* TScreen::Monitors(int I) const {
  ReadMonitors();
  return I >= 0 && size_t(I) < FMonitors.size() ? FMonitors[size_t(I)].get() : nullptr;
}
TMonitor* TScreen::FindMonitor(HMONITOR H) const {
  if (!H) return nullptr;
  ReadMonitors();
  for (auto& m : FMonitors)
    if (m->Handle() == H) return m.get();
  return nullptr;
}
TMonitor* TScreen::PrimaryMonitor() const {
  ReadMonitors();
  for (auto& m : FMonitors)
    if (m->Primary()) return m.get();
  // If no monitor reports itself as primary, the first one stands in; null means there is no
  // monitor at all.
  return FMonitors.empty() ? nullptr : FMonitors[0].get();
}
TMonitor* TScreen::MonitorFromPoint(const TPoint& P, TMonitorDefaultTo Default) const {
  // With mdNull a point outside every monitor gives a null handle, which FindMonitor turns into a
  // null result.
  return FindMonitor(::MonitorFromPoint(POINT{P.X, P.Y}, MonitorFlags(Default)));
}
TMonitor* TScreen::MonitorFromRect(const TRect& R, TMonitorDefaultTo Default) const {
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  return FindMonitor(::MonitorFromRect(&r, MonitorFlags(Default)));
}
TMonitor* TScreen::MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default) const {
  return FindMonitor(::MonitorFromWindow(Wnd, MonitorFlags(Default)));
}

void TScreen::SetCursor(TCursor V) {
  FCursor = V;
  if (V != crDefault) ::SetCursor(CursorHandle(V));
  else {
    POINT p;
    GetCursorPos(&p);
    // Putting the mouse where it already is makes the system ask the window under it for its
    // cursor, so the right shape returns without waiting for a real movement.
    SetCursorPos(p.x, p.y);
  }
}
// Null when the active window is not one of the program's forms, for example while a system
// message box is open.
TCustomForm* TScreen::ActiveForm() const {
  HWND a = GetActiveWindow();
  for (TCustomForm* f : FForms)
    if (f->HandleAllocated() && f->Handle() == a) return f;
  return nullptr;
}
TWinControl* TScreen::ActiveControl() const {
  TCustomForm* f = ActiveForm();
  return f ? f->ActiveControl() : nullptr;
}
void TScreen::AddForm(TCustomForm* F) { FForms.push_back(F); }
void TScreen::RemoveForm(TCustomForm* F) { FForms.erase(std::remove(FForms.begin(), FForms.end(), F), FForms.end()); }
