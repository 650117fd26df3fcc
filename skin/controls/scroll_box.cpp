/*
 * Runs a scroll box whose face and frame come from one cached bitmap. RefreshCacheBitmap composes
 * the bitmap for the whole window; PaintSkinned copies its inner part to the client area and
 * PaintFrame its edge to the window's border, so client coordinates lie FrameWidth pixels inside
 * the cache. Suite commands are taken in OpeningMessage or SkinnedMessage, and AfterStandard
 * brings the scroll adapter up to date once the class library is done. ScrollBefore and
 * ScrollAfter belong together as a pair and share FTrackPos.
 */
#include "skin/controls/scroll_box.h"

#include <mutex>

#include "classlib/typinfo.h"
#include "skin/controls/box_shared.h"
#include "skin/controls/control_frame.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {
// A wheel step handed to the focused control must not come back into the box's own wheel handling.
bool ScrollBoxWheelNested = false;
}  // namespace

TkScrollBox::TkScrollBox(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::ScrollBox, true) {
  RegisterScrollBoxControls();
  FControlStyle.Include(csAcceptsControls);
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
  SetBounds(Left(), Top(), 185, 41);
  SetAutoScroll(true);
  FSkinData->SetupSkinState();
}

TkScrollBox::~TkScrollBox() {
  // The adapter goes first, while the skin data it was made with still exists.
  FScrollAdapter.reset();
  FCanvas.reset();
}

void TkScrollBox::SetParent(TWinControl* AParent) {
  TScrollBox::SetParent(AParent);
  // The skin state is set up again for each new parent; taking the box out of its parent passes
  // null and skips this.
  if (AParent && FSkinData) FSkinData->SetupSkinState();
}

// The distance between window and client coordinates: a BorderWidth of 3 with a single border
// gives 5.
int TkScrollBox::FrameWidth() const { return BorderWidth() + (BorderStyle() == TBorderStyle::bsSingle ? 2 : 0); }

TControlScrollBar* TkScrollBox::BarOf(LPARAM LParam) const {
  // The high word carries the scroll message, packed as in DoMouseWheel; whatever is not
  // WM_HSCROLL means the vertical bar.
  return HIWORD(uint32_t(LParam)) == WM_HSCROLL ? HorzScrollBar() : VertScrollBar();
}

void TkScrollBox::RefreshAdapter() {
  // The service is a hook that may be unset. Then the box has no adapter, and PaintFrameEvent
  // leaves the bars to the standard window.
  if (SkinServices().RefreshScrollWndAdapter) SkinServices().RefreshScrollWndAdapter(FSkinData.get(), FScrollAdapter);
  else FScrollAdapter.reset();
}

void TkScrollBox::UpdateAdapterBars() {
  if (FScrollAdapter) FScrollAdapter->UpdateScrolls(true);
}

void TkScrollBox::RefreshCacheBitmap() {
  TkCommonData& D = *FSkinData;
  D.PrepareCacheBitmap();
  // Returns with BackgroundDirty still set, so a later paint tries again.
  if (!D.CacheBitmap || D.CacheBitmap->Empty()) return;
  PaintSkinDataOverParent(D, 0, TRect(0, 0, Width(), Height()), TPoint(Left(), Top()), *D.CacheBitmap, true);
  D.BackgroundDirty = false;
  // The handler draws into the cache, not on the screen: what it paints is copied with each later
  // paint until the cache is composed anew.
  if (OnPaint) {
    FCanvas->Lock();
    OnPaint(*D.CacheBitmap);
    FCanvas->Unlock();
  }
}

void TkScrollBox::PaintSkinned(HDC DC) {
  TkCommonData& D = *FSkinData;
  const bool own = DC == nullptr;
  if (own) DC = GetDC(Handle());
  D.RecheckUpdating(false);
  // Read before PartlyHidden gets its new value below: a partial paint last time makes this one
  // compose the cache again.
  const bool redraw = D.PartlyHidden || D.BackgroundDirty;
  RECT clip{};
  GetClipBox(DC, &clip);
  const int F = FrameWidth();
  // Set when the clip box differs from the full size and the parent shows through. A box of 185 by
  // 41 painted through a clip of 100 by 41 is composed again at the next paint.
  D.PartlyHidden = D.DependsOnParentBackground() &&
                   (clip.right - clip.left != Width() || clip.bottom - clip.top != Height());
  if (redraw || !D.CacheBitmap || D.CacheBitmap->Empty()) RefreshCacheBitmap();
  // The cache includes the frame, so client point (0, 0) is cache point (F, F). For a box of 185
  // by 41 with F 2 the client rectangle is 181 by 37.
  if (D.CacheBitmap && !D.CacheBitmap->Empty())
    CopyCacheExceptChildren(this, &D, TRect(F, F, Width(), Height()), TRect(0, 0, Width() - 2 * F, Height() - 2 * F), DC,
                            false, 0, 0);
  PaintGraphicChildren(DC, this, !(redraw && D.DependsOnParentBackground()), TPoint(0, 0));
  // Only a context fetched here is released; one passed in belongs to the caller.
  if (own) ReleaseDC(Handle(), DC);
  // Comes last, when the background the children may depend on is in place.
  BroadcastEndUpdate(this);
}

// Left empty because PaintFaceEvent already paints the face.
void TkScrollBox::PaintWindow(HDC) {}

void TkScrollBox::PaintFrame() {
  TkCommonData& D = *FSkinData;
  const int F = FrameWidth();
  if (F <= 0) return;
  D.RecheckUpdating(false);
  if (D.BackgroundDirty || !D.CacheBitmap || D.CacheBitmap->Empty()) RefreshCacheBitmap();
  if (!D.CacheBitmap || D.CacheBitmap->Empty()) return;
  // The frame lies outside the client area, so this takes the context of the whole window. Its
  // origin is the window's corner, as in the cache, and no shift is needed.
  HDC dc = GetWindowDC(Handle());
  TkBitmapDc src(*D.CacheBitmap);
  if (src.Dc()) CopyDcFrame(dc, 0, 0, Width(), Height(), src.Dc(), 0, 0, F);
  ReleaseDC(Handle(), dc);
}

bool TkScrollBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (!FAutoMouseWheel) return TScrollBox::DoMouseWheel(Shift, WheelDelta, MousePos);
  if (ScrollBoxWheelNested) return false;
  TCustomForm* form = GetParentForm();
  if (!form) return true;
  // The focused control gets the wheel first. If the message comes back to this box meanwhile, the
  // flag makes the nested call return false at once.
  if (TWinControl* active = form->ActiveControl(); active && active != this) {
    ScrollBoxWheelNested = true;
    // The casts keep the sign in 16 bits: -120 travels as 0xFF88 in the high word.
    const WPARAM w = MAKEWPARAM(0, uint16_t(int16_t(WheelDelta)));
    const LRESULT r = active->Perform(WM_MOUSEWHEEL, w, MAKELPARAM(uint16_t(MousePos.X), uint16_t(MousePos.Y)));
    ScrollBoxWheelNested = false;
    UpdateAdapterBars();
    // A result other than 0 means the control used the wheel, so the box does not scroll as well.
    if (r != 0) return true;
  }
  // the scroll brackets below (sub-commands 51 and 52) fire OnBeforeScroll and OnAfterScroll once
  const int pos = VertScrollBar()->Position() - (WheelDelta / 120) * VertScrollBar()->Increment;
  if (HandleAllocated()) {
    SendSuiteCommand(Handle(), scScrollBefore, MAKELPARAM(0, WM_VSCROLL));
    // From position 100 with an increment of 8, a delta of 120 gives 92 and -120 gives 108; less
    // than a full 120 moves nothing. The lower limit matters because the position travels in 16
    // bits, where -3 would arrive as 65533.
    SendMessageA(Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, uint16_t(std::max(pos, 0))), 0);
    SendSuiteCommand(Handle(), scScrollAfter, MAKELPARAM(0, WM_VSCROLL));
  }
  return true;
}

// True ends the message in OpeningMessage. The animation frame and the two scroll commands return
// false: they do their work here and the message still goes on.
bool TkScrollBox::SuiteCommand(TMessage& M) {
  switch (BoxSubCommand(M)) {
    case scSkinLoaded:
    case scSkinUnloaded:
    case scRepaintSkin:
      return true;  // every manager's news, taken by the named skin handlers
    case scParentUpdateDone: ParentUpdateDone(M); return true;
    case scIsSkinned: M.Result = 1; return true;
    case scPaintAnimFrame: RedrawAll(); return false;
    case scScrollBefore: ScrollBefore(M); return false;
    case scScrollAfter: ScrollAfter(M); return false;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

void TkScrollBox::SkinLoadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinLoadedEvent(N);
  // The children get the news whichever manager sent it, as they may follow another one than the
  // box does.
  N.BroadcastTo(this);
  if (N.OwnManager) CommonControlMessage(N.Message, FSkinData.get());
}

void TkScrollBox::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinUnloadedEvent(N);
  TkCommonData* D = FSkinData.get();
  if (N.OwnManager) {
    // The adapter has to go before the window is made anew below, since it serves the skinned bars
    // of the old one.
    FScrollAdapter.reset();
    CommonControlMessage(N.Message, D);
    // A box on its way out must not create its window again.
    if (!ControlDestroying(this)) {
      D->BorderMaskIndex = D->SectionIndex = -1;
      if (HandleAllocated()) RecreateWnd();
    }
  }
  N.BroadcastTo(this);
}

void TkScrollBox::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkSkinned::SkinRefreshedEvent(N);
  TkCommonData* D = FSkinData.get();
  if (N.OwnManager) {
    CommonControlMessage(N.Message, D);
    D->RecheckUpdating(false);
    // During an animation RDW_UPDATENOW is left out, so the redraw is only queued and not forced
    // in between the frames.
    if (HandleAllocated())
      RedrawWindow(Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | (BoxAnimating() ? 0 : RDW_UPDATENOW));
    RefreshAdapter();
  }
  N.BroadcastTo(this);
}

void TkScrollBox::ParentUpdateDone(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  // With no update pending and no paint lock this is an ordinary suite command. Otherwise the lock
  // is lifted and the box, frame included, is marked for painting.
  if (!D->IsUpdating() && !D->PaintLocked) {
    HandleControlSuiteCommand(M, D);
    return;
  }
  D->PaintLocked = false;
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// An animation frame: the box and its children again.
void TkScrollBox::RedrawAll() {
  if (HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

// Before a scroll: where the bar stands; a cached paint waits for the end of a drag.
void TkScrollBox::ScrollBefore(TMessage& M) {
  if (OnBeforeScroll) OnBeforeScroll(this);
  TControlScrollBar* bar = BarOf(M.LParam);
  // Holds the position before the scroll; ScrollAfter turns it into the distance moved.
  FTrackPos = bar->Position();
  // Drawing stays off until ScrollAfter sends the matching 1, so the two commands must come in
  // pairs.
  if (FSkinData->NeedsCachedPaint() && bar->Tracking && HandleAllocated()) Perform(WM_SETREDRAW, 0, 0);
}

// After a scroll: a cached paint shows the box again (its children shifted while dragging);
// otherwise a drag repaints only the strip that scrolled into view.
void TkScrollBox::ScrollAfter(TMessage& M) {
  TControlScrollBar* bar = BarOf(M.LParam);
  if (!HandleAllocated()) return;
  if (FSkinData->NeedsCachedPaint()) {
    // Without Tracking the drawing was not switched off in ScrollBefore, so a repaint is enough.
    if (!bar->Tracking) {
      RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    } else {
      // Must precede the redraw, which would show nothing while drawing is off. The children hear
      // of their shift in between, so they paint for their new places.
      Perform(WM_SETREDRAW, 1, 0);
      BroadcastToChildControls(this, SuiteMessage, SuiteWParam(scParentShifted), 1);
      RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
      FTrackPos -= bar->Position();
    }
  } else if (bar->Tracking) {
    // Moving from 50 to 70 gives -20: the contents went up, and with H 200 the strip from 180 to
    // 200 is new. Going back gives 20 and the strip from 0 to 20.
    const int d = FTrackPos - bar->Position();
    FTrackPos = d;
    const int W = ClientWidth(), H = ClientHeight();
    RECT r = bar->Kind() == TScrollBarKind::sbHorizontal ? (d < 0 ? RECT{W + d, 0, W, H} : RECT{0, 0, d, H})
                                                         : (d < 0 ? RECT{0, H + d, W, H} : RECT{0, 0, W, d});
    RedrawWindow(Handle(), &r, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
  if (OnAfterScroll) OnAfterScroll(this);
}

bool TkScrollBox::OpeningMessage(TMessage& M) {
  if (M.Msg == SuiteMessage && SuiteCommand(M)) return true;
  // The mouse events are only reported; the message goes on to the other handlers.
  if (M.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
  if (M.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
  return false;
}

bool TkScrollBox::SkinnedMessage(TMessage& M) {
  return M.Msg == SuiteMessage ? SkinnedSuiteCommand(M) : WindowMessage(M);
}

bool TkScrollBox::SkinnedSuiteCommand(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  switch (BoxSubCommand(M)) {
    case scAskUpdating: M.Result = D->NeedsCachedPaint() && D->IsUpdating() ? 1 : 0; return true;
    case scAskBgInfo: AskBgInfo(M); return true;
    default: return HandleControlSuiteCommand(M, D);
  }
}

bool TkScrollBox::WindowMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_NCHITTEST:
      // Asked of the system directly, past the class library's own handling.
      M.Result = DefWindowProcA(Handle(), M.Msg, M.WParam, M.LParam);
      return true;
    case CM_VISIBLECHANGED: VisibleChanged(M); return true;
    case CM_ENTER:
    case CM_EXIT: FocusMoved(M); return true;
    default: return false;
  }
}

// With a skin, after the standard processing: the frame is repainted, the adapter's bars follow
// the box's contents.
void TkScrollBox::AfterStandard(TMessage& M) {
  // Without an active skin, or with a negative result, the standard processing has the last word.
  if (M.Result < 0 || !FSkinData->HasActiveSkin(false)) return;
  switch (M.Msg) {
    case WM_SIZE: if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE); break;
    case WM_WINDOWPOSCHANGING:
    case WM_MOUSEWHEEL:
    case CM_CONTROLLISTCHANGE:
    // Shared by the four messages above, each of which may change what the bars have to show.
    // Skipped during an update and when the box does not scroll by itself.
    case CM_CONTROLCHANGE: if (!FSkinData->IsUpdating() && AutoScroll()) UpdateAdapterBars(); break;
    case WM_PARENTNOTIFY: ParentNotify(M); break;
    case CM_FOCUSCHANGED: UpdateAdapterBars(); break;
    case CM_SHOWINGCHANGED: RefreshAdapter(); break;
    default: break;
  }
}

void TkScrollBox::AskBgInfo(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  auto* info = reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
  if (!info) return;
  const int F = FrameWidth();
  // When painting into a context the shift goes in ahead of FillBackgroundInfo; otherwise it is
  // added to the answer further down. With F 2 an X of 0 becomes 2.
  if (info->PaintIntoDc) {
    info->X += F;
    info->Y += F;
  }
  // The cache must be current before its contents are described to the asker.
  if (D->BackgroundDirty || !D->CacheBitmap || D->CacheBitmap->Empty()) RefreshCacheBitmap();
  D->FillBackgroundInfo(*info, 0);
  // the client area starts F pixels into the cache
  if (info->Kind == 2 && !info->PaintIntoDc) {
    info->X += F;
    info->Y += F;
  }
  M.Result = 1;
}

bool TkScrollBox::PaintFaceEvent(TkPaintInfo& E) {
  PAINTSTRUCT ps{};
  // BeginPaint also marks the window as painted, so it is needed when no context was handed in,
  // and EndPaint pairs with that case only.
  HDC dc = E.DC ? E.DC : BeginPaint(Handle(), &ps);
  PaintSkinned(dc);
  if (!E.DC) EndPaint(Handle(), &ps);
  E.Message.Result = 0;
  return true;
}

// While a page change is animated only a print into the print device paints.
bool TkScrollBox::EraseBackgroundEvent(TkPaintInfo& E) {
  if (!BoxAnimating() || E.DC == FSkinData->PrintDevice) PaintSkinned(E.DC);
  // Reported as erased even when nothing was painted, so the system does not ask for the
  // background again.
  E.Message.Result = 1;
  return true;
}

// A box without frame goes on to the standard processing.
bool TkScrollBox::PaintFrameEvent(TkPaintInfo& E) {
  if (BorderStyle() == TBorderStyle::bsNone && BorderWidth() == 0) return false;
  if (Visible() && !BoxAnimating()) {
    // until form skinning gives the bars an adapter, the standard bars stay and the skin
    // paints only the frame around them
    if (!FScrollAdapter) TScrollBox::WndProc(E.Message);
    // Comes after the standard processing, so that the skin's frame lies over the standard one.
    PaintFrame();
  }
  E.Message.Result = 0;
  return true;
}

// The frame from the cache, the client area shifted into it.
bool TkScrollBox::PrintEvent(TkPaintInfo& E) {
  TkCommonData* D = FSkinData.get();
  D->PaintLocked = false;
  HDC dc = E.DC;
  RefreshCacheBitmap();
  const int F = FrameWidth();
  if (F > 0 && D->CacheBitmap && !D->CacheBitmap->Empty()) {
    TkBitmapDc src(*D->CacheBitmap);
    if (src.Dc()) CopyDcFrame(dc, 0, 0, Width(), Height(), src.Dc(), 0, 0, F);
  }
  const int saved = SaveDC(dc);
  POINT org{};
  GetWindowOrgEx(dc, &org);
  // Moving the window origin by -F shifts the drawing F pixels right and down: with origin 0 and F
  // 2, client point (0, 0) lands at (2, 2), inside the frame copied above.
  SetWindowOrgEx(dc, org.x - F, org.y - F, nullptr);
  IntersectClipRect(dc, 0, 0, ClientWidth(), ClientHeight());
  // Keeps PaintSkinned from composing the cache a second time because of an earlier partial paint.
  D->PartlyHidden = false;
  PaintSkinned(dc);
  // Gives the caller's context its origin and clipping back.
  RestoreDC(dc, saved);
  return true;
}

void TkScrollBox::VisibleChanged(TMessage& M) {
  TkCommonData* D = FSkinData.get();
  D->BackgroundDirty = true;
  D->PaintLocked = false;
  if (Visible()) {
    // Composed before the class library shows the window, so the first paint finds a finished
    // cache.
    RefreshCacheBitmap();
    TScrollBox::WndProc(M);
    BroadcastEndUpdate(this);
  } else {
    TScrollBox::WndProc(M);
  }
}

// The focus moving in or out repaints the box once, after the standard processing.
void TkScrollBox::FocusMoved(TMessage& M) {
  // The bracket holds repaints back while the class library handles the focus change.
  FSkinData->BeginSkinUpdate();
  TScrollBox::WndProc(M);
  FSkinData->EndSkinUpdate(false);
}

void TkScrollBox::ParentNotify(TMessage& M) {
  // The low word names the child's event. Mouse clicks on a child arrive by this message too and
  // leave the bars alone.
  if (AutoScroll() && (LOWORD(M.WParam) == WM_CREATE || LOWORD(M.WParam) == WM_DESTROY)) UpdateAdapterBars();
}

void RegisterScrollBoxControls() {
  // Each constructor call comes through here, but the registration runs once.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    DefineClass<TkScrollBox, TScrollBox>("TkScrollBox")
        .ObjectProperty("SkinData", &TkScrollBox::SkinData, nullptr)
        .Property("AutoMouseWheel", &TkScrollBox::AutoMouseWheel, &TkScrollBox::SetAutoMouseWheel).Default(false)
        .Property("Width", &TControl::Width, &TControl::SetWidth).Default(185)
        .Property("Height", &TControl::Height, &TControl::SetHeight).Default(41)
        .Event("OnBeforeScroll", &TkScrollBox::OnBeforeScroll)
        .Event("OnAfterScroll", &TkScrollBox::OnAfterScroll)
        .Event("OnMouseEnter", &TkScrollBox::OnMouseEnter)
        .Event("OnMouseLeave", &TkScrollBox::OnMouseLeave);
  });
}

}  // namespace skin
