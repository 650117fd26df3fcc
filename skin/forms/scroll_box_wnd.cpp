/*
 * Paints a scrolling container's background, frame and children from the skin and answers the
 * window messages that would otherwise draw it plainly. Messages enter through SkinWndProc, go to
 * SuiteCommand or, under an active skin, to SkinnedMessage, and continue to the base scroll-bar
 * adapter unless a handler ended them. Client and frame painting share one bitmap,
 * SkinData->CacheBitmap, which PrepareCache renders at the size of the whole control;
 * BackgroundDirty marks it stale. Painting stops while SkinData reports an update, leaving
 * PaintLocked set for the base class to act on when the update is over.
 */
#include "skin/forms/scroll_box_wnd.h"

#include "classlib/forms.h"
#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {
// Width in pixels of the border on each side, and also the offset of the client area inside the
// cache bitmap.
constexpr int ScrollBoxFrame = 2;
}  // namespace

// Only a container that takes child controls is skinned here; any other scrolling control is
// left to the scroll-bar adapter.
bool TkcScrollBoxWnd::Skins() const {
  return SkinData && SkinData->HostControl && SkinData->HostControl->ControlStyle().Contains(csAcceptsControls);
}

// Without a usable bitmap it returns before BackgroundDirty is cleared, so a later paint tries
// again.
void TkcScrollBoxWnd::PrepareCache() {
  TControl* owner = SkinData->HostControl;
  SkinData->PrepareCacheBitmap();
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Width() == 0) return;
  TkcCacheInfo parent;
  SkinData->GetParentCacheInfo(parent);
  PaintSkinDataItem(*SkinData, parent, 0, TRect(0, 0, owner->Width(), owner->Height()),
                    TPoint(owner->Left(), owner->Top()), *SkinData->CacheBitmap, true);
  SkinData->BackgroundDirty = false;
}

void TkcScrollBoxWnd::PaintClient(HDC DC) {
  auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl);
  if (!owner || owner->ComponentState().Contains(csDestroying)) return;
  if (owner->Parent() && owner->Parent()->ControlState().Contains(csCreating)) return;
  // A refused paint leaves PaintLocked set; the base class looks at that flag when the parent's
  // update ends and then invalidates the window.
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (SkinData->PaintLocked) return;
  GetWindowGeometry(this);
  HDC dc = DC ? DC : GetDC(AdaptedWnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  bool halfVisible = false;
  if (SkinData->DependsOnParentBackground()) {
    // A clip box that differs in size from the control marks this paint as partial. The flag is
    // kept in PartlyHidden and forces a rebuild at the next paint.
    RECT clip{};
    GetClipBox(dc, &clip);
    halfVisible = clip.right - clip.left != owner->Width() || clip.bottom - clip.top != owner->Height();
  }
  // Has to read PartlyHidden before the next line overwrites it: the decision depends on the
  // previous paint, not on this one.
  const bool rebuild = SkinData->PartlyHidden || SkinData->BackgroundDirty;
  SkinData->PartlyHidden = halfVisible;
  if (rebuild) PrepareCache();
  if (SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
    // The cache covers the whole control, the DC the client area. A 200 by 100 control copies 196
    // by 96 pixels from (2, 2) in the cache to (0, 0).
    const int w = owner->Width() - 2 * ScrollBoxFrame, h = owner->Height() - 2 * ScrollBoxFrame;
    CopyCacheExceptChildren(owner, SkinData, TRect(ScrollBoxFrame, ScrollBoxFrame, ScrollBoxFrame + w, ScrollBoxFrame + h),
                            TRect(0, 0, w, h), dc, false, 0, 0);
    PaintGraphicChildren(dc, owner, true, TPoint(0, 0));
  }
  BroadcastEndUpdate(owner);
  RestoreDC(dc, saved);
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

void TkcScrollBoxWnd::PaintFrame(HDC DC) {
  RECT wr{}, cr{};
  GetWindowRect(AdaptedWnd, &wr);
  GetClientRect(AdaptedWnd, &cr);
  WindowExtentX = wr.right - wr.left;
  WindowExtentY = wr.bottom - wr.top;
  HDC dc = DC ? DC : GetWindowDC(AdaptedWnd);
  if (!dc) return;
  PrepareCache();
  PaintScrollBars(AdaptedWnd, dc);
  const int frame = (WindowExtentX - cr.right) / 2;
  if (frame > 0 && SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
    TkBitmapDc src(*SkinData->CacheBitmap);
    CopyDcFrame(dc, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, frame);
  }
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

// One named handler per message: the suite's commands, or with an active skin the messages the
// skin answers. A handler answers true when the message ends there, otherwise it goes on to the
// scroll-bar adapter (and a window about to move repaints its frame).
void TkcScrollBoxWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !Skins()) {
    TkcScrollWnd::SkinWndProc(Message);
    return;
  }
  const bool ended = Message.Msg == SuiteMessage ? SuiteCommand(Message)
                                                 : SkinData->HasActiveSkin(false) && SkinnedMessage(Message);
  if (ended) return;
  TkcScrollWnd::SkinWndProc(Message);
  // The frame is repainted after the base has handled the coming move. Detached is tested again
  // because other code has run since the first test.
  if (Message.Msg == WM_WINDOWPOSCHANGING && !Detached) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
}

bool TkcScrollBoxWnd::SuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: ChainToChildren(Message); return true;
    case scRepaintSkin: ChainToChildren(Message); return true;
    case scSkinUnloaded: SkinUnloaded(Message); return true;
    case scIsSkinned: Message.Result = 1; return true;
    // Ends here without rendering, since the paint methods call PrepareCache themselves.
    case scPrepareCache: return true;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

bool TkcScrollBoxWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETTEXT: return WMSetText(Message);
    case WM_PAINT: PaintThroughErase(); return true;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return true;
    case WM_WINDOWPOSCHANGING: WindowPosChange(); return false;
    case WM_WINDOWPOSCHANGED: WindowPosChange(); return false;
    case WM_NCPAINT: return WMNcPaint(Message);
    case WM_UPDATEUISTATE: Message.Result = 1; return true;
    case WM_PARENTNOTIFY: return WMParentNotify(Message);
    case WM_PRINT: WMPrint(Message); return true;
    case CM_TEXTCHANGED: SkinData->BackgroundDirty = true; return false;
    case CM_SHOWINGCHANGED: CMShowingChanged(); return false;
    default: return false;
  }
}

// With a skin active, the base runs first so that the container's own skin indexes are fresh
// before the children hear of the change.
void TkcScrollBoxWnd::ChainToChildren(TMessage& Message) {
  TkcScrollWnd::SkinWndProc(Message);
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
}

// Without a skin the container lets its children show through again.
void TkcScrollBoxWnd::SkinUnloaded(TMessage& Message) {
  TControl* owner = SkinData->HostControl;
  SkinData->SectionIndex = -1;
  TControlStyle s = owner->ControlStyle();
  s.Exclude(csOpaque);
  owner->SetControlStyle(s);
  TkcScrollWnd::SkinWndProc(Message);
}

// Redraw is off while the text changes, so the window cannot paint its plain look in between. A
// hidden window is left out because WM_SETREDRAW with TRUE would set its visible style.
bool TkcScrollBoxWnd::WMSetText(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd)) return false;
  SendMessageA(AdaptedWnd, WM_SETREDRAW, FALSE, 0);
  TkcScrollWnd::SkinWndProc(Message);
  SendMessageA(AdaptedWnd, WM_SETREDRAW, TRUE, 0);
  SkinData->BackgroundDirty = true;
  SendMessageA(AdaptedWnd, WM_PAINT, 0, 0);
  return true;
}

// The client area is really painted here. Result 1 tells Windows that the background needs no
// further erasing.
void TkcScrollBoxWnd::WMEraseBkgnd(TMessage& Message) {
  PaintClient(reinterpret_cast<HDC>(Message.WParam));
  Message.Result = 1;
}

// A see-through section shows what is behind it at the new place.
void TkcScrollBoxWnd::WindowPosChange() {
  if (SkinManager && SkinManager->IsSectionIndexValid(SkinData->SectionIndex) &&
      SkinManager->gd()[size_t(SkinData->SectionIndex)].Transparency != 0)
    SkinData->BackgroundDirty = true;
}

// A hidden window, or one changing its own style, is left to the standard frame.
bool TkcScrollBoxWnd::WMNcPaint(TMessage& Message) {
  // OwnStyleChange is set while the base's NcCalcSize takes the scroll-bar style bits away for a
  // moment; a skinned paint at that point would be wasted.
  if (!IsWindowVisible(AdaptedWnd) || OwnStyleChange) return false;
  if (AnimationRunning) return true;
  GetWindowGeometry(this);
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (SkinData->PaintLocked) return true;
  HDC dc = GetWindowDC(AdaptedWnd);
  if (!dc) return true;
  RECT clip{};
  // NULLREGION means no part of the window would show the drawing, so it is skipped, except when
  // the DC is the print device.
  if (dc == SkinData->PrintDevice || GetClipBox(dc, &clip) != NULLREGION) PaintNonClient(dc);
  ReleaseDC(AdaptedWnd, dc);
  Message.Result = 0;
  return true;
}

void TkcScrollBoxWnd::PaintNonClient(HDC DC) {
  if (SkinData->BackgroundDirty) {
    if (!ColorsApplied) ApplySkinColors();
    PrepareCache();
  }
  const int saved = SaveDC(DC);
  PaintScrollBars(AdaptedWnd, DC);
  // The border goes on after the bars, so its two pixels stay on top at the edges.
  if (SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
    TkBitmapDc src(*SkinData->CacheBitmap);
    CopyDcFrame(DC, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, ScrollBoxFrame);
  }
  RestoreDC(DC, saved);
}

// A child control made in the container gets its adapter.
bool TkcScrollBoxWnd::WMParentNotify(TMessage& Message) {
  // Mouse notifications go on the normal way. For creation the base is called first and the
  // adapters are requested afterwards; true then keeps SkinWndProc from calling the base twice.
  if (LOWORD(Message.WParam) != WM_CREATE && LOWORD(Message.WParam) != WM_DESTROY) return false;
  TControl* owner = SkinData->HostControl;
  TkcScrollWnd::SkinWndProc(Message);
  if (LOWORD(Message.WParam) == WM_CREATE) RequestControlAdapters(owner);
  return true;
}

// WParam carries the target DC. Both methods draw into it and leave releasing it to the sender.
void TkcScrollBoxWnd::WMPrint(TMessage& Message) {
  PaintClient(reinterpret_cast<HDC>(Message.WParam));
  PaintFrame(reinterpret_cast<HDC>(Message.WParam));
}

// A container shown again gives its children their adapters and the skin.
void TkcScrollBoxWnd::CMShowingChanged() {
  TControl* owner = SkinData->HostControl;
  if (!owner->Visible()) return;
  // The order matters: the adapters must exist before they can receive the two messages. The
  // manager travels in LParam because the base adapter ignores these commands when they come from
  // another manager.
  RequestControlAdapters(owner);
  TMessage loaded{SuiteMessage, SuiteWParam(scSkinLoaded), reinterpret_cast<LPARAM>(SkinManager), 0};
  ForwardToChildren(owner, AdaptedWnd, loaded);
  TMessage repaint{SuiteMessage, SuiteWParam(scRepaintSkin), reinterpret_cast<LPARAM>(SkinManager), 0};
  ForwardToChildren(owner, AdaptedWnd, repaint);
}

}  // namespace skin
