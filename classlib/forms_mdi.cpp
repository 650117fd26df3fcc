// Multiple-document forms: the MDI client window of an fsMDIForm form, the window parameters of
// an fsMDIChild form, and the form's MDI operations, all through the platform's MDI messages.
#include "classlib/forms.h"
#include "classlib/sysutils.h"
#include "platform/user/mdi.h"

namespace {
// commands of the window menu's list of children; above every menu item command of the program
constexpr UINT kMdiFirstChildCommand = 0xFF00;
}  // namespace

// Turns the parameters of a child form into those of a window inside the main form's client
// window. It needs that client to exist already, so the main form's CreateMDIClient must have run
// before a child's window is made; otherwise it throws.
void TCustomForm::MDIParams(TCreateParams& P) {
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || main == this || main->FormStyle() != TFormStyle::fsMDIForm || !main->ClientHandle())
    throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
  P.WndParent = main->ClientHandle();
  P.ExStyle |= WS_EX_MDICHILD;
  // WS_POPUP has to go because a window cannot be a popup and a child at once.
  P.Style = (P.Style & ~DWORD(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // For these two positions the MDI client picks the place itself; with the others the coordinates
  // already in P stand.
  if (FPosition == TPosition::poDefault || FPosition == TPosition::poDefaultPosOnly) P.X = P.Y = CW_USEDEFAULT;
}

// Makes the client at the full size of the form's client area; the closing Realign leads to
// AlignControls, which shrinks it to the space the aligned controls leave.
void TCustomForm::CreateMDIClient() {
  CLIENTCREATESTRUCT ccs;
  // The window menu is handed over here if it was set before the window existed; a later change
  // goes through SetWindowMenu.
  ccs.hWindowMenu = FWindowMenu ? FWindowMenu->Handle() : nullptr;
  ccs.idFirstChild = kMdiFirstChildCommand;
  RECT r;
  GetClientRect(FHandle, &r);
  FClientHandle = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                      MDIS_ALLCHILDSTYLES,
                                  0, 0, r.right, r.bottom, FHandle, nullptr, nullptr, &ccs);
  if (!FClientHandle) throw EOutOfResources("Error creating window");
  // below the form's own windowed controls, which stand around it
  SetWindowPos(FClientHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Realign();
}

// The base class runs first because it cuts Rect down as it places the aligned controls. When they
// overlap the whole area the remainder can turn negative, hence the clamping to zero.
void TCustomForm::AlignControls(TControl* AControl, TRect& Rect) {
  TScrollingWinControl::AlignControls(AControl, Rect);
  // the client takes what the aligned controls leave
  if (FClientHandle)
    SetWindowPos(FClientHandle, HWND_BOTTOM, Rect.Left, Rect.Top, std::max(0, Rect.Width()), std::max(0, Rect.Height()),
                 SWP_NOACTIVATE);
}

// Messages the form leaves unhandled go to the MDI default procedure for its role, which the
// platform needs for activation, menus and child keys. The frame's WM_SIZE takes the ordinary
// path.
void TCustomForm::DefaultHandler(TMessage& M) {
  if (FHandle && FFormStyle == TFormStyle::fsMDIForm && FClientHandle && M.Msg != WM_SIZE) {
    // the client's place comes from aligning, not from the frame's default sizing
    M.Result = DefFrameProcA(FHandle, FClientHandle, M.Msg, M.WParam, M.LParam);
    return;
  }
  if (FHandle && FFormStyle == TFormStyle::fsMDIChild) {
    M.Result = DefMDIChildProcA(FHandle, M.Msg, M.WParam, M.LParam);
    return;
  }
  TScrollingWinControl::DefaultHandler(M);
}

// Only a child form with a main form that has a menu line takes part; at design time nothing is
// merged.
void TCustomForm::MergeMenu(bool MergeState) {
  if (FFormStyle != TFormStyle::fsMDIChild || ComponentState().Contains(csDesigning)) return;
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || main == this || !main->Menu()) return;
  if (MergeState) main->Menu()->Merge(FMenu);
  else if (FMenu) main->Menu()->Unmerge(FMenu);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollingWinControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FWindowMenu) SetWindowMenu(nullptr);
  // a menu that goes has already left every menu line it was merged into
  if (Operation == TOperation::opRemove && AComponent == FMenu) {
    // The menu is detached from the window only when it is the one on display, and before FMenu is
    // forgotten.
    HMENU shown = FHandle ? GetMenu(FHandle) : nullptr;
    if (shown && TMenuItem::FromHandle(shown) == FMenu->Items()) ::SetMenu(FHandle, nullptr);
    FMenu = nullptr;
  }
}

void TCustomForm::SetWindowMenu(TMenuItem* V) {
  if (FWindowMenu == V) return;
  FWindowMenu = V;
  // Asks to be told when the item is freed, so that Notification can clear the pointer.
  if (V) V->FreeNotification(this);
  if (FClientHandle)
    SendMessageA(FClientHandle, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(V ? V->Handle() : nullptr));
}

// Walks the client's child windows from the top of the z-order down, which puts the front form
// first. Windows that are not fsMDIChild forms are skipped.
std::vector<TCustomForm*> TCustomForm::MDIChildList() const {
  std::vector<TCustomForm*> list;
  if (FFormStyle != TFormStyle::fsMDIForm || !FClientHandle) return list;
  for (HWND h = GetWindow(FClientHandle, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (auto* f = dynamic_cast<TCustomForm*>(FindControl(h)); f && f->FormStyle() == TFormStyle::fsMDIChild)
      list.push_back(f);
  return list;
}

int TCustomForm::MDIChildCount() const { return int(MDIChildList().size()); }

// The list is rebuilt for each call, so an index holds only until the z-order changes.
TCustomForm* TCustomForm::MDIChildren(int I) const {
  std::vector<TCustomForm*> list = MDIChildList();
  if (I < 0 || size_t(I) >= list.size()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
  return list[size_t(I)];
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
  if (FFormStyle != TFormStyle::fsMDIForm || !FClientHandle) return nullptr;
  HWND h = reinterpret_cast<HWND>(SendMessageA(FClientHandle, WM_MDIGETACTIVE, 0, 0));
  return h ? dynamic_cast<TCustomForm*>(FindControl(h)) : nullptr;
}

void TCustomForm::Cascade() {
  if (FClientHandle) SendMessageA(FClientHandle, WM_MDICASCADE, 0, 0);
}
void TCustomForm::Tile() {
  if (FClientHandle)
    SendMessageA(FClientHandle, WM_MDITILE, TileMode == TTileMode::tbHorizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
}
// A null window means the step starts from the active child; the last argument gives the
// direction, zero forward and nonzero back.
void TCustomForm::Next() {
  if (FClientHandle) SendMessageA(FClientHandle, WM_MDINEXT, 0, 0);
}
void TCustomForm::Previous() {
  if (FClientHandle) SendMessageA(FClientHandle, WM_MDINEXT, 0, 1);
}
void TCustomForm::ArrangeIcons() {
  if (FClientHandle) SendMessageA(FClientHandle, WM_MDIICONARRANGE, 0, 0);
}
