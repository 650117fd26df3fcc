// The MDI client adapter and TkMDIForm.
#include "skin/forms/mdi_wnd.h"

#include <algorithm>
#include <vector>

#include "platform/user/mdi.h"
#include "skin/core/animations.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

// Returns a reference, so the same function both reads and sets the single shared provider. It is
// null until someone assigns it, and the handlers here test it.
TkMDIProviderLink*& MDIParentProvider() {
  static TkMDIProviderLink* provider = nullptr;
  return provider;
}

// An optional test that picks the controls of the form to be repainted behind a maximized child.
// While it is empty, PaintMaximizedChildBackgrounds does nothing.
std::function<bool(TControl*)> MaximizedChildBackgroundClass;

namespace {
// Positions of the client's scroll bars are in units of this many pixels.
constexpr int kMdiScrollUnit = 8;
// The undocumented message an MDI client gets when its children's extent may need scroll bars.
constexpr UINT kMdiCalcScroll = 0x3F;
}  // namespace

TkcMDIWnd::TkcMDIWnd(HWND Handle, TkSkinManager* Manager) : TkcBaseWnd(Handle, nullptr, Manager, "CHECKBOX", true) {}

TkcMDIWnd::~TkcMDIWnd() {
  // neither is owned
  FormSkinData = nullptr;
  OwnerProvider = nullptr;
}

bool TkcMDIWnd::FormSkinActive() const { return FormSkinData && FormSkinData->HasActiveSkin(false); }

// WM_MDIGETACTIVE returns the active child and writes its maximized state through the pointer in
// lParam. With no active child the answer is false.
bool TkcMDIWnd::ActiveChildMaximized() const {
  BOOL maximized = FALSE;
  HWND active = reinterpret_cast<HWND>(SendMessageA(AdaptedWnd, WM_MDIGETACTIVE, 0, LPARAM(&maximized)));
  return active && maximized;
}

bool TkcMDIWnd::WindowAnimationRuns() const { return AnimationRunning; }

// Size of the whole window, edge and scroll bars included, moved to a zero origin. It is not the
// system's client rectangle.
TRect TkcMDIWnd::ClientSizeRect() const {
  RECT r;
  GetWindowRect(AdaptedWnd, &r);
  return TRect(0, 0, r.right - r.left, r.bottom - r.top);
}

// Finds where the client lies in the form's cache by subtracting the form's corner: a client at
// (108, 150) in a form at (100, 100) starts at (8, 50). Without a form handle the place starts at
// zero.
TRect TkcMDIWnd::ClientPlaceInCache() const {
  RECT c, f;
  GetWindowRect(AdaptedWnd, &c);
  if (!MDIParentForm || !MDIParentForm->HandleAllocated()) return TRect(0, 0, c.right - c.left, c.bottom - c.top);
  GetWindowRect(MDIParentForm->Handle(), &f);
  TRect r(c.left - f.left, c.top - f.top, c.right - f.left, c.bottom - f.top);
  if (OwnerProvider && OwnerProvider->FormLink()->BorderWindow()) {
    const TRect shadow = OwnerProvider->ShadowSize();
    // When the form has a border window, the place moves by the shadow margin plus the extra
    // offset, with its size unchanged. A left shadow of 10 and a border offset of 2 move a left
    // edge of 8 to 20.
    const int dx = shadow.Left + OwnerProvider->ExBorderOffset(), dy = shadow.Top + OwnerProvider->ExTitleOffset();
    r = TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
  }
  return r;
}

void TkcMDIWnd::PaintMDIArea(HDC DC, bool Printing) {
  if (!OwnerProvider || !FormSkinData || OwnerProvider->PlaysMinimizeAnimation()) return;
  TkSkinManager* M = FormSkinData->SkinManager();
  const TRect size = ClientSizeRect();
  // With neither a cached look nor an MDIAREA section in the skin, the form's plain colour is
  // enough and the cache is not touched.
  if (!FormSkinData->NeedsCachedPaint() && (!M || M->FindSectionIndex("MDIAREA") < 0)) {
    FillDcRect(DC, size, OwnerProvider->FormColor());
    return;
  }
  TkFormProviderLink* link = OwnerProvider->FormLink();
  // The cache is rebuilt when it is missing, empty or out of date. The pointer is fetched again
  // afterwards, because preparing may have created the bitmap.
  if (!link->CacheBitmap() || link->CacheBitmap()->Empty() || FormSkinData->BackgroundDirty) link->PrepareCache();
  TkBitmap32* cache = link->CacheBitmap();
  if (!cache || cache->Empty()) return;
  TRect src = ClientPlaceInCache();
  // the client's DC starts inside its edge; a print DC at the window's corner
  if (!Printing && (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
    src = TRect(src.Left + 2, src.Top + 2, src.Right, src.Bottom);
  TkBitmapDc bdc(*cache);
  if (bdc.Dc()) BitBlt(DC, 0, 0, size.Width(), size.Height(), bdc.Dc(), src.Left, src.Top, SRCCOPY);
}

void TkcMDIWnd::PaintMDIBorder(HDC DC) {
  if (!OwnerProvider || !FormSkinData) return;
  TkFormProviderLink* link = OwnerProvider->FormLink();
  TkBitmap32* cache = link->CacheBitmap();
  // Unlike the area, the border never builds the cache; until there is one, no border is painted.
  if (!cache || cache->Empty()) return;
  TkSkinManager* M = FormSkinData->SkinManager();
  const TRect size = ClientSizeRect();
  // The same choice as in PaintMDIArea, so that edge and area come from the same source and match.
  if (FormSkinData->NeedsCachedPaint() || (M && M->FindSectionIndex("MDIAREA") >= 0)) {
    const TRect place = ClientPlaceInCache();
    TkBitmapDc bdc(*cache);
    if (bdc.Dc()) CopyDcFrame(DC, 0, 0, size.Width(), size.Height(), bdc.Dc(), place.Left, place.Top, 2);
  } else {
    // Two pixels is the width of the sunken client edge; without that style the frame has no
    // width.
    const int w = (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2 : 0;
    FillDcFrame(DC, size, w, w, w, w, OwnerProvider->FormColor());
  }
}

// Instead of painting the client, it asks the form through scAskBgInfo to draw its background into
// its own canvas, once for each accepted control and at that control's bounds.
void TkcMDIWnd::PaintMaximizedChildBackgrounds() {
  if (!MDIParentForm || !MaximizedChildBackgroundClass || !ActiveChildMaximized()) return;
  if (MDIParentForm->MDIChildCount() == 0) return;
  HDC dc = MDIParentForm->Canvas()->Handle();
  for (int i = 0; i < MDIParentForm->ControlCount(); ++i) {
    TControl* c = MDIParentForm->Controls(i);
    if (!MaximizedChildBackgroundClass(c)) continue;
    TkcBackgroundInfo info;
    info.PaintIntoDc = true;
    info.Dc = dc;
    info.R = c->BoundsRect();
    SendMessageA(MDIParentForm->Handle(), SuiteMessage, SuiteWParam(scAskBgInfo), reinterpret_cast<LPARAM>(&info));
  }
}

void TkcMDIWnd::PrintMDIChildren(HDC DC, LPARAM Flags) {
  std::vector<HWND> children;
  // The handles are collected first because GetWindow walks from front to back, while the painting
  // below needs the opposite order.
  for (HWND h = GetWindow(AdaptedWnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) children.push_back(h);
  RECT own;
  GetWindowRect(AdaptedWnd, &own);
  // the back one first, so the front one ends on top
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    RECT r;
    GetWindowRect(*it, &r);
    const int saved = SaveDC(DC);
    // Moves the origin to the child's corner within the client, so the child can draw from zero: a
    // child at (130, 90) in a client at (100, 50) gets (30, 40). The clip then confines it to its
    // own size, and RestoreDC undoes both before the next child.
    OffsetViewportOrgEx(DC, r.left - own.left, r.top - own.top, nullptr);
    IntersectClipRect(DC, 0, 0, r.right - r.left, r.bottom - r.top);
    // a child's frame is part of it, whatever the form's own print left out
    SendMessageA(*it, WM_PRINT, WPARAM(DC), Flags | PRF_NONCLIENT);
    RestoreDC(DC, saved);
  }
}

// One named handler per message. The suite's commands end here; a handler of the others answers
// true when the message ends there, otherwise it goes on to the base adapter and what follows it.
void TkcMDIWnd::SkinWndProc(TMessage& Message) {
  if (Message.Msg == SuiteMessage) {
    SuiteCommand(Message);
    return;
  }
  if (FormSkinData && SkinnedMessage(Message)) return;
  TkcBaseWnd::SkinWndProc(Message);
  // Reached only by messages that were not finished above, and after the window itself has
  // reacted, so AfterChain sees the updated window styles.
  AfterChain(Message);
}

// Commands not listed go to the base adapter, which can still answer them or pass them down.
void TkcMDIWnd::SuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scPrePaintNote: PrePaintNote(); return;
    case scAskBgInfo: ForwardBgInfo(Message); return;
    case scScrollBefore: ScrollBefore(Message); return;
    case scScrollAfter: UpdateScrolls(true); return;
    default: TkcBaseWnd::SkinWndProc(Message); return;
  }
}

// Called only with FormSkinData set. A false answer sends the message on through the base adapter,
// even when the handler has already done some work.
bool TkcMDIWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    // While a window animation runs, the paint is swallowed so that it does not draw over the
    // animation.
    case WM_PAINT: return WindowAnimationRuns();
    case WM_ERASEBKGND: return WMEraseBkgnd(Message);
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(); return false;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(); return false;
    // Goes straight to the replaced procedure, bypassing the base adapter's handling.
    case WM_STYLECHANGED: Message.Result = CallPrevWndProc(Message); return true;
    case WM_NCPAINT: return WMNcPaint(Message);
    case WM_HSCROLL: return WMScroll(Message);
    case WM_VSCROLL: return WMScroll(Message);
    case WM_MDICREATE: WMMdiCreate(Message); return true;
    case WM_MDICASCADE: WMMdiArrange(Message); return true;
    case WM_MDITILE: WMMdiArrange(Message); return true;
    case WM_MDISETMENU: WMMdiSetMenu(Message); return true;
    case WM_PRINT: return WMPrint(Message);
    default: return false;
  }
}

void TkcMDIWnd::PrePaintNote() {
  if (MDIParentForm && MDIParentForm->HandleAllocated())
    SendMessageA(MDIParentForm->Handle(), SuiteMessage, SuiteWParam(scPrePaintNote), 0);
}

// Background questions are answered by the form, which holds the picture behind the client.
// Without a form handle the message's Result stays as it came.
void TkcMDIWnd::ForwardBgInfo(TMessage& Message) {
  if (MDIParentForm && MDIParentForm->HandleAllocated())
    Message.Result = SendMessageA(MDIParentForm->Handle(), Message.Msg, Message.WParam, Message.LParam);
}

// Thumb positions travel in the message; the client's scroll state is left alone.
void TkcMDIWnd::ScrollBefore(TMessage& Message) {
  const int code = LOWORD(Message.LParam);
  Message.Result = (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) ? 1 : 0;
}

bool TkcMDIWnd::WMEraseBkgnd(TMessage& Message) {
  if (!FormSkinActive() || !Message.WParam) return false;
  if (!WindowAnimationRuns()) {
    if (ActiveChildMaximized()) {
      // The maximized child covers the client, so only the chosen controls of the form need their
      // background.
      PaintMaximizedChildBackgrounds();
    } else {
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      const int saved = SaveDC(dc);
      PaintMDIArea(dc, false);
      RestoreDC(dc, saved);
    }
  }
  // Reports the background as erased even when an animation kept anything from being painted;
  // otherwise the default erase would show through.
  Message.Result = 1;
  return true;
}

// Marks the cache as outdated before the client moves, so the next paint takes its picture for the
// new place. It uses the shared MDI parent provider, not this adapter's own one.
void TkcMDIWnd::WMWindowPosChanging() {
  if (TkMDIProviderLink* parent = MDIParentProvider()) parent->FormLink()->MarkBackgroundChanged();
}

void TkcMDIWnd::WMWindowPosChanged() {
  if (OwnerProvider && MDIParentForm && MDIParentForm->HandleAllocated())
    RedrawWindow(MDIParentForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

bool TkcMDIWnd::WMNcPaint(TMessage& Message) {
  if (!FormSkinActive()) return false;
  if (!ActiveChildMaximized() && !WindowAnimationRuns()) {
    // The window DC covers the frame as well as the client. The scroll bars come after the border,
    // and the DC must be released.
    HDC dc = GetWindowDC(AdaptedWnd);
    if (dc) {
      PaintMDIBorder(dc);
      PaintScrollBars(AdaptedWnd, dc);
      ReleaseDC(AdaptedWnd, dc);
    }
  }
  Message.Result = 1;
  return true;
}

// Nothing moves while the thumb is dragged; where it is let go the client scrolls by the distance.
bool TkcMDIWnd::WMScroll(TMessage& Message) {
  const int code = LOWORD(Message.WParam);
  if (code == SB_THUMBTRACK) return true;
  // Line, page and end-of-scroll codes go on to the normal handling; only a released thumb is
  // worked out here.
  if (code != SB_THUMBPOSITION) return false;
  const int bar = Message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(AdaptedWnd, bar, &si);
  // Distance from the last thumb position to the current one, in scroll units and then pixels:
  // nPos 10, nMin 0 and a last thumb position of 4 give (10 - 4 + 1) * 8 = 56. A positive distance
  // moves the contents right or down.
  const int delta = (si.nPos - si.nMin - LastThumbPosition() + 1) * kMdiScrollUnit;
  if (bar == SB_HORZ) ScrollWindow(AdaptedWnd, delta, 0, nullptr, nullptr);
  else ScrollWindow(AdaptedWnd, 0, delta, nullptr, nullptr);
  return true;
}

void TkcMDIWnd::WMMdiCreate(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  // The child exists only after the chain has created it; a zero result means creation failed and
  // there is nothing to attach.
  if (HWND child = reinterpret_cast<HWND>(Message.Result)) AttachDialogProvider(child);
}

// Cascading or tiling: the frame and the children are painted anew, and the active child of an
// MDI form loses its system menu.
void TkcMDIWnd::WMMdiArrange(TMessage& Message) {
  CallPrevWndProc(Message);
  if (OwnerProvider) {
    // The cache is marked and the menu line reset before the repaints below, which would otherwise
    // reuse the old picture.
    OwnerProvider->FormLink()->MarkBackgroundChanged();
    OwnerProvider->ResetMenuLine();
  }
  if (MDIParentForm && MDIParentForm->FormStyle() == TFormStyle::fsMDIForm) {
    if (TCustomForm* child = MDIParentForm->ActiveMDIChild(); child && child->HandleAllocated()) {
      const LONG style = GetWindowLongA(child->Handle(), GWL_STYLE);
      SetWindowLongA(child->Handle(), GWL_STYLE, style & ~LONG(WS_SYSMENU));
    }
  }
  if (OwnerProvider) OwnerProvider->RepaintNonClient();
  InvalidateRect(AdaptedWnd, nullptr, TRUE);
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
  if (OwnerProvider) OwnerProvider->UpdateSystemMenuItems();
  // The chain's own result is dropped; senders get 0.
  Message.Result = 0;
}

void TkcMDIWnd::WMMdiSetMenu(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  if (TkMDIProviderLink* parent = MDIParentProvider()) {
    parent->FormLink()->MarkBackgroundChanged();
    parent->ResetMenuLine();
  }
}

bool TkcMDIWnd::WMPrint(TMessage& Message) {
  if (!FormSkinActive() || !Message.WParam) return false;
  Message.Result = 0;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // The area is left out when the form has a border window or a maximized child covers it.
  // Children are printed in either case, if the flags ask for them.
  if (!(OwnerProvider && OwnerProvider->FormLink()->BorderWindow()) && !ActiveChildMaximized()) {
    const int saved = SaveDC(dc);
    PaintMDIArea(dc, true);
    PaintScrollBars(AdaptedWnd, dc);
    RestoreDC(dc, saved);
  }
  // the children are part of the picture: the area alone would print an empty client
  if (Message.LParam & PRF_CHILDREN) PrintMDIChildren(dc, Message.LParam);
  return true;
}

void TkcMDIWnd::AfterChain(TMessage& Message) {
  // The message just handled may have detached the adapter, and its scroll bars must then be left
  // alone.
  if (Detached) return;
  switch (Message.Msg) {
    case kMdiCalcScroll:
    case WM_PARENTNOTIFY: {
      // The client has already switched its scroll-bar styles, so the skinned bars copy their
      // visibility from the style bits before being updated.
      const LONG style = GetWindowLongA(AdaptedWnd, GWL_STYLE);
      if (HorzBar) HorzBar->Displayed = (style & WS_HSCROLL) != 0;
      if (VertBar) VertBar->Displayed = (style & WS_VSCROLL) != 0;
      UpdateScrolls(true);
      break;
    }
    case WM_MDIREFRESHMENU:
      if (OwnerProvider) OwnerProvider->RedrawNonClientNow();
      break;
    default: break;
  }
}

// ---- TkMDIForm ----
TkMDIForm::TkMDIForm(TkMDIProviderLink* Provider) : OwnerProvider(Provider) {
  MDIParentForm = Provider ? Provider->FormLink()->Form() : nullptr;
  if (MDIParentForm) MDIParentForm->HandleNeeded();
}

// The form object owns the client adapter; deleting it also takes it out of the client's message
// chain.
TkMDIForm::~TkMDIForm() {
  delete ClientAdapter;
  ClientAdapter = nullptr;
}

// Does nothing at design time or when an adapter already exists, so it can be called repeatedly.
// To replace an existing adapter, UpdateClientAdapter is the call to use.
void TkMDIForm::ConnectToClient() {
  if (!MDIParentForm || MDIParentForm->ComponentState().Contains(csDesigning) || ClientAdapter) return;
  UpdateClientAdapter();
}

void TkMDIForm::UpdateClientAdapter() {
  // The old adapter goes first, whatever follows. If the skin is no longer active or the client
  // has no handle, the function ends with the client unskinned.
  delete ClientAdapter;
  ClientAdapter = nullptr;
  if (!OwnerProvider || !MDIParentForm) return;
  TkCommonData* data = OwnerProvider->FormSkinData();
  if (!data || !data->HasActiveSkin(false) || !MDIParentForm->ClientHandle()) return;
  ClientAdapter = NewAdapter<TkcMDIWnd>(MDIParentForm->ClientHandle(), OwnerProvider->FormLink()->SkinManager());
  // NewAdapter has already run AfterConstruction by now, so messages may arrive before these three
  // links are set. Handlers that use them must keep testing them for null.
  ClientAdapter->MDIParentForm = MDIParentForm;
  ClientAdapter->FormSkinData = data;
  ClientAdapter->OwnerProvider = OwnerProvider;
}

void TkMDIForm::RepaintProvider() {
  if (OwnerProvider) OwnerProvider->RepaintNonClient();
}

}  // namespace skin
