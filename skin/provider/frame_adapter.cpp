/*
 * Puts a skin on a frame by standing in front of its window procedure. FrameWndProc sends suite
 * messages to SuiteCommand and, while a skin is active, other messages to SkinnedMessage and then
 * CommonControlMessage; what nobody handles reaches the saved procedure through PassOn. Handlers
 * that return true have already passed the message on themselves where the frame needs it.
 * BackgroundDirty in the shared skin data marks the cached background as out of date until
 * PaintToDC has rebuilt it.
 */
#include "skin/provider/frame_adapter.h"

#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/core/skin_manager.h"

namespace skin {

namespace {
constexpr int FrameAdapterKindCode = 226;
}

TkFrameAdapter::TkFrameAdapter(TComponent* AOwner) : TComponent(AOwner) {
  auto* frame = dynamic_cast<TCustomFrame*>(AOwner);
  // Thrown before the frame's WindowProc is touched, so a wrong owner is left as it was.
  if (!frame) throw Exception(SuiteCaption(58950));
  SkinData = std::make_unique<TkCommonData>(frame, nullptr, true);
  // A section that is empty, "UNKNOWN" or just this class's own name counts as not chosen; a
  // section set otherwise is kept.
  if (SkinData->SkinSection().empty() || SkinData->SkinSection() == "UNKNOWN" ||
      SkinData->SkinSection() == UpperCase(ClassName()))
    SkinData->SetSkinSection("GROUPBOX");
  SkinData->ControlKind = FrameAdapterKindCode;
  AdaptedFrame = frame;
  // Saved before the replacement below, because PassOn and the destructor both need the earlier
  // procedure.
  SavedWndProc = frame->WindowProc;
  frame->WindowProc = [this](TMessage& M) { FrameWndProc(M); };
  if (!frame->HandleAllocated() || QueryWindowFlag(frame->Handle(), scIsSkinned)) SkinData->RefreshSkinIndexes();
}

TkFrameAdapter::~TkFrameAdapter() {
  // the scroll adapter chained itself onto the frame after this adapter did
  ScrollAdapter.reset();
  // The installed lambda holds this adapter's pointer, so a frame that outlives the adapter must
  // get its own procedure back.
  if (AdaptedFrame && SavedWndProc) AdaptedFrame->WindowProc = SavedWndProc;
  AdaptedFrame = nullptr;
}

void TkFrameAdapter::Loaded() {
  TComponent::Loaded();
  if (SkinData->SkinManager()) SkinData->RefreshSkinIndexes();
}

// A section that needs no cache is a plain colour fill. Otherwise the background is built in the
// cache bitmap and copied from there. If painting over the parent fails, nothing is copied and
// BackgroundDirty keeps its value.
void TkFrameAdapter::PaintToDC(HDC Dc) {
  if (!Dc || !AdaptedFrame) return;
  const TRect r(0, 0, AdaptedFrame->Width(), AdaptedFrame->Height());
  if (!SkinData->NeedsCachedPaint()) {
    FillDcRect(Dc, r, SkinData->EffectiveBackColor(0));
    return;
  }
  SkinData->PrepareCacheBitmap();
  if (!SkinData->CacheBitmap) return;
  if (!PaintSkinDataOverParent(*SkinData, 0, r, TPoint(AdaptedFrame->Left(), AdaptedFrame->Top()), *SkinData->CacheBitmap,
                               true))
    return;
  SkinData->BackgroundDirty = false;
  CopyCacheExceptChildren(AdaptedFrame, SkinData.get(), r, r, Dc, false, 0, 0);
}

void TkFrameAdapter::RefreshScrollAdapter() {
  // The adapter is handed over as a raw pointer for the call, and ownership is taken back from the
  // same variable afterwards.
  TkcScrollWnd* a = ScrollAdapter.release();
  RefreshScrollWndAdapter(SkinData.get(), a);
  ScrollAdapter.reset(a);
}

// The suite message; true when it was answered here.
bool TkFrameAdapter::SuiteCommand(TMessage& Message) {
  TkSkinManager* M = SkinData->SkinManager();
  const uint16_t sub = SuiteSubCommand(uint32_t(Message.WParam));
  // LParam names the manager that sent the message. News from another manager is refused here, and
  // FrameWndProc goes on with it.
  const bool ours = reinterpret_cast<TkSkinManager*>(Message.LParam) == M;
  HWND h = AdaptedFrame->HandleAllocated() ? AdaptedFrame->Handle() : nullptr;
  constexpr UINT redraw = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
  switch (sub) {
    case scSkinLoaded:
      if (!ours) return false;
      BroadcastToChildControls(AdaptedFrame, Message.Msg, Message.WParam, Message.LParam);
      HandleControlSuiteCommand(Message, SkinData.get());
      SkinData->RefreshSkinIndexes();
      if (h) RedrawWindow(h, nullptr, nullptr, redraw);
      return true;
    case scSkinUnloaded:
      if (!ours) return false;
      // The scroll adapter goes first, while the skin data it was made with has not yet handled
      // the unloading.
      ScrollAdapter.reset();
      HandleControlSuiteCommand(Message, SkinData.get());
      BroadcastToChildControls(AdaptedFrame, Message.Msg, Message.WParam, Message.LParam);
      if (h) {
        // Nothing moves or changes size; SWP_FRAMECHANGED makes the system work out the non-client
        // area again now that the scroll adapter is gone.
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(h, nullptr, nullptr, redraw);
      }
      return true;
    case scRepaintSkin:
      if (!ours) return false;
      HandleControlSuiteCommand(Message, SkinData.get());
      SkinData->RefreshSkinIndexes();
      if (M) {
        BroadcastToChildControls(AdaptedFrame, Message.Msg, Message.WParam, Message.LParam);
        if (h) RedrawWindow(h, nullptr, nullptr, redraw);
        RefreshScrollAdapter();
      }
      return true;
    case scIsSkinned: Message.Result = 1; return true;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return true;
    case scScrollBefore:
    case scScrollAfter: {
      // children whose background moves with the scroll are drawn once, after it
      const bool notPlain = SkinData->NeedsCachedPaint() || SkinData->DependsOnParentBackground();
      if (notPlain && h) {
        // Drawing is switched off before the scroll and on again after it, so the two messages
        // must come as a pair or the frame stays frozen.
        SendMessageA(h, WM_SETREDRAW, sub == scScrollAfter ? 1 : 0, 0);
        if (sub == scScrollAfter) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      }
      PassOn(Message);
      return true;
    }
    default: return false;
  }
}

// The messages a skinned frame handles, one handler each; true when handled here.
bool TkFrameAdapter::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: OnEraseBkgnd(Message); return true;
    // Ends here without the saved procedure, so the default drawing of the non-client area does
    // not run.
    case WM_NCPAINT: Message.Result = 0; return true;
    case WM_MOVE:
    case WM_SIZE: OnMoveOrSize(Message); return true;
    case WM_PARENTNOTIFY: return OnParentNotify(Message);
    case WM_PRINT: OnPrint(Message); return true;
    case CM_VISIBLECHANGED: OnVisibleChanged(Message); return true;
    case CM_MOUSEENTER: OnMouseEnter(Message); return true;
    case CM_SHOWINGCHANGED: OnShowingChanged(Message); return true;
    default: return false;
  }
}

// Null while the frame has no window; handlers test the result before they use it in a window
// call.
HWND TkFrameAdapter::FrameHandle() const { return AdaptedFrame->HandleAllocated() ? AdaptedFrame->Handle() : nullptr; }

// The manager skins third-party controls: the frame's children get adapters.
bool TkFrameAdapter::ThirdPartyRules() const {
  TkSkinManager* M = SkinData->SkinManager();
  return M && (M->SkinningRules & TkSkinManager::srThirdParty);
}

void TkFrameAdapter::OnEraseBkgnd(TMessage& Message) {
  // While an animation runs nothing is painted, yet the answer is still 1, so the system does not
  // erase the background itself.
  if (!AnimationRunning) PaintToDC(reinterpret_cast<HDC>(Message.WParam));
  Message.Result = 1;
}

// Sized, or moved over a background it shows, the frame is out of date, and so are its children.
void TkFrameAdapter::OnMoveOrSize(TMessage& Message) {
  HWND h = FrameHandle();
  // A size change always dirties the cache, a move only when the parent's background shows
  // through. An already dirty cache stays dirty, and the children are then told as well.
  SkinData->BackgroundDirty =
      SkinData->BackgroundDirty || Message.Msg == WM_SIZE || SkinData->DependsOnParentBackground();
  if (SkinData->BackgroundDirty) BroadcastToChildControls(AdaptedFrame, SuiteMessage, SuiteWParam(scMarkBgChanged), 1);
  if (Message.Msg == WM_SIZE && h) InvalidateRect(h, nullptr, TRUE);
  PassOn(Message);
}

// A child came or went: a child made later gets its adapter like the first ones, and the scroll
// bars follow.
bool TkFrameAdapter::OnParentNotify(TMessage& Message) {
  const WORD event = LOWORD(Message.WParam);
  // Other notifications, and children made while the frame is still loading or being created,
  // return false and take the usual way through FrameWndProc.
  if ((event != WM_CREATE && event != WM_DESTROY) || ComponentState().Contains(csLoading) ||
      AdaptedFrame->ControlState().Contains(csCreating))
    return false;
  if (event == WM_CREATE && ThirdPartyRules()) RequestControlAdapters(AdaptedFrame);
  PassOn(Message);
  // Done after PassOn, so the scroll bars are worked out once the frame has dealt with the change.
  if (ScrollAdapter) ScrollAdapter->UpdateScrolls(false);
  return true;
}

void TkFrameAdapter::OnPrint(TMessage& Message) {
  HWND h = FrameHandle();
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // Clears the updating flag before the paint check below, since a print asks for the picture now.
  SkinData->SetUpdatingFlag(false);
  if (dc && CanPaintControl(AdaptedFrame)) {
    PaintToDC(dc);
    if (ScrollAdapter && h) ScrollAdapter->PaintScrollBars(h, dc);
  }
}

void TkFrameAdapter::OnVisibleChanged(TMessage& Message) {
  TkSkinManager* M = SkinData->SkinManager();
  HWND h = FrameHandle();
  SkinData->BackgroundDirty = true;
  SkinData->UpdatePlainBackgroundState(false);
  PassOn(Message);
  // Passing the frame's own manager makes SuiteCommand accept the message, which refreshes the
  // skin indexes and repaints the children too.
  if (h) SendSuiteCommand(h, scRepaintSkin, reinterpret_cast<LPARAM>(M));
}

// A speed button the mouse left through the frame's own area shows no hot look any more.
void TkFrameAdapter::OnMouseEnter(TMessage& Message) {
  TkSkinManager* M = SkinData->SkinManager();
  HWND h = FrameHandle();
  PassOn(Message);
  for (int i = 0; i < AdaptedFrame->ControlCount(); ++i) {
    auto* b = dynamic_cast<TGraphicControl*>(AdaptedFrame->Controls(i));
    // The button in LParam is the one the mouse has just entered, so it keeps its hot look.
    if (!b || b == reinterpret_cast<TObject*>(Message.LParam)) continue;
    // A button that does not answer with skin data gives null and is skipped.
    auto* d = reinterpret_cast<TkCommonData*>(b->Perform(SuiteMessage, SuiteWParam(scAskSkinData), 0));
    if (d && d->IsMouseOver) b->Perform(CM_MOUSELEAVE, 0, 0);
  }
  if (M && h) M->SetHotWindow(h);
}

void TkFrameAdapter::OnShowingChanged(TMessage& Message) {
  const bool thirdParty = ThirdPartyRules();
  SkinData->UpdatePlainBackgroundState(false);
  PassOn(Message);
  RefreshScrollAdapter();
  if (thirdParty) RequestControlAdapters(AdaptedFrame);
}

void TkFrameAdapter::FrameWndProc(TMessage& Message) {
  if (ComponentState().Contains(csDesigning)) {
    PassOn(Message);
    return;
  }
  // Comes before the check for an active skin: the message that a skin was loaded has to be
  // handled while none is active yet.
  if (Message.Msg == SuiteMessage && SuiteCommand(Message)) return;
  // Without a skin, or while either object is being destroyed, the frame behaves as if it had no
  // adapter.
  if (!SkinData->HasActiveSkin(true) || skin::Destroying(this) || skin::Destroying(AdaptedFrame)) {
    PassOn(Message);
    return;
  }
  if (Message.Msg == SuiteMessage) {
    // Suite messages that SuiteCommand left open get the common handling, and never reach the
    // window-message handlers below.
    if (!HandleControlSuiteCommand(Message, SkinData.get())) PassOn(Message);
    return;
  }
  if (SkinnedMessage(Message)) return;
  if (CommonControlMessage(Message, SkinData.get())) return;
  PassOn(Message);
}

}  // namespace skin
