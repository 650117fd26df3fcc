/*
 * Puts an adapter object in front of a window's own message procedure, so that skin code sees
 * messages first and passes on what it does not finish. AttachAdapter installs a shared link as a
 * method in a form or control, or as a procedure stub in a plain window; Dispatch then feeds
 * SkinWndProc, and CallPrevWndProc carries messages down to the replaced procedure. Leaving is the
 * delicate part: Unhook works only for the topmost subclass, so otherwise the link outlives its
 * adapter and merely forwards. Destruction must run Leave before FinishLeaving, which drops the
 * skin data that Leave uses. Helpers for geometry, fonts, broadcasting and border corners follow.
 */
#include "skin/forms/main_wnd.h"

#include <algorithm>
#include <unordered_map>

#include "classlib/forms.h"
#include "classlib/menus.h"
#include "platform/gdi/gdi.h"
#include "skin/core/provider_link.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

bool InDialogSetup = false;
bool CleaningAdapters = false;

namespace {
constexpr const char* AdapterProp = "KCSBSC";

// The buffer has one extra byte for the terminator that GetWindowTextA writes. The string is then
// cut to the count actually copied, because the text may have become shorter since its length was
// asked.
std::string ReadWindowTextOf(HWND Wnd) {
  const int n = GetWindowTextLengthA(Wnd);
  if (n <= 0) return {};
  std::string s(size_t(n) + 1, '\0');
  const int got = GetWindowTextA(Wnd, s.data(), n + 1);
  s.resize(size_t(got < 0 ? 0 : got));
  return s;
}

// Gate for the suite commands. Once it has answered true, SkinData and SkinManager are both
// non-null, which is why the command handlers use SkinData without testing it.
bool AdapterManagerIsActive(TkcMainWnd* A) { return A->SkinData && A->SkinManager && A->SkinManager->Active(); }

// Links whose adapter is gone while their stub is still chained under a later subclass; each is
// released by its stub after the window's last message.
std::unordered_map<TkcChainLink*, std::shared_ptr<TkcChainLink>>& OrphanLinks() {
  static std::unordered_map<TkcChainLink*, std::shared_ptr<TkcChainLink>> m;
  return m;
}
// The map takes over a reference that the departing adapter is about to drop. The stub holds only
// a raw pointer to the link, so without this entry its next call would reach freed memory.
// StubProc erases the entry when it frees the stub.
void KeepOrphanLink(const std::shared_ptr<TkcChainLink>& L) {
  L->Orphan = true;
  OrphanLinks()[L.get()] = L;
}
}  // namespace

// ---- the link between a window and its adapter ----

void TkcAdapterMethod::operator()(TMessage& Message) const {
  // Detaching inside the call replaces the WindowProc that holds this object: keep the link.
  std::shared_ptr<TkcChainLink> L = Link;
  L->Dispatch(Message);
}

// Routes to the adapter while there is one. Afterwards it forwards through whichever of the two
// saved procedures is set; with neither set the message ends here and Result keeps its incoming
// value.
void TkcChainLink::Dispatch(TMessage& Message) {
  if (Adapter) {
    Adapter->SkinWndProc(Message);
    return;
  }
  // The adapter is gone but a later subclass still calls us: be a plain pass-through.
  if (OldWindowProc) {
    OldWindowProc(Message);
  } else if (PrevWndProc) {
    Message.Result = CallWindowProcA(PrevWndProc, Wnd, Message.Msg, Message.WParam, Message.LParam);
  }
}

// Entry point for windows subclassed through GWL_WNDPROC; Self is the raw link pointer given to
// CreateProcInstance. It turns the four arguments into a TMessage and returns the Result that the
// handlers left in it.
LRESULT TkcChainLink::StubProc(void* Self, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* L = static_cast<TkcChainLink*>(Self);
  // Keep the link (and so the stub's target) alive for the whole call, even when the adapter
  // detaches or is freed inside it.
  std::shared_ptr<TkcChainLink> Hold = L->Adapter ? L->Adapter->Link : nullptr;
  // Handlers can send messages to the same window, so calls nest. If a message sent during another
  // raises Depth to 2, a request to free the stub waits through the inner return and is met when
  // the outer call brings Depth to 0.
  ++L->Depth;
  TMessage M{Msg, WParam, LParam, 0};
  L->Dispatch(M);
  --L->Depth;
  // After its last message the window can no longer call the stub.
  if (Msg == WM_NCDESTROY && L->ProcStub) L->FreeStubWhenIdle = true;
  if (L->FreeStubWhenIdle && L->Depth == 0) {
    WNDPROC stub = L->ProcStub;
    // Cleared before the stub is freed, so that no later path finds a stale pointer and frees it
    // again.
    L->ProcStub = nullptr;
    L->FreeStubWhenIdle = false;
    // Read first because erasing the map entry may drop the last reference and destroy L; nothing
    // may touch L after that.
    const bool orphan = L->Orphan;
    FreeProcInstance(stub);  // our caller no longer touches the instance after this returns
    if (orphan) OrphanLinks().erase(L);
  }
  return M.Result;
}

// ---- construction ----

TkcMainWnd::TkcMainWnd(HWND Handle, TkCommonData* Data, TkSkinManager* Manager, const std::string& SkinSection,
                       bool Repaint)
    : AdaptedWnd(Handle), SkinManager(Manager), FRepaint(Repaint), FSection(SkinSection) {
  // Visual styles do not exist on this platform: nothing to switch off.
  if (Data) {
    // The caller's data is borrowed. Its manager is taken only when no manager was passed, so an
    // explicit argument wins.
    SkinData = Data;
    if (!SkinManager) SkinManager = Data->SkinManager();
  } else {
    // Without shared data the adapter creates its own and must delete it; FinishLeaving does so by
    // this flag.
    OwnsSkinData = true;
    SkinData = new TkCommonData(nullptr, nullptr, true);
    if (SkinManager && !SkinManager->IsDefault()) SkinData->SetSkinManager(SkinManager);
  }
}

// Runs on the complete object, so the virtual calls reach the descendant. Colours and text are
// captured before AttachSelf, while the window still answers without this adapter in its chain.
void TkcMainWnd::AfterConstruction() {
  SkinData->SetCustomFont(SkinData->GetCustomFont());
  // A section already present in the data is kept; the constructor's section is only a fallback.
  if (SkinData->SkinSection().empty()) SkinData->SetSkinSection(FSection);
  // InDialogSetup is a passing global state, so it is copied now. PaintBorderCorners consults the
  // copy much later.
  CreatedInDialog = InDialogSetup;
  SaveOriginalColors();
  ColorsApplied = false;
  CachedText = ReadWindowTextOf(AdaptedWnd);
  AttachSelf();
  if (SkinData->HostControl) {
    // The style is saved before csOpaque is added, so that Leave can put back exactly what the
    // control had. The flag keeps Leave from writing an empty set when nothing was saved.
    SavedControlStyle = SkinData->HostControl->ControlStyle();
    HasSavedControlStyle = true;
    TControlStyle s = SavedControlStyle;
    s.Include(csOpaque);
    SkinData->HostControl->SetControlStyle(s);
  }
}

void TkcMainWnd::AttachSelf() { AttachAdapter(this, AdaptedWnd); }

// Unhook clears the saved procedure when it succeeds, so this turns false once the adapter has
// really left.
bool TkcMainWnd::Chained() const { return Link && (Link->OldWindowProc || Link->PrevWndProc); }

// ---- attaching and detaching ----

void AttachAdapter(TkcMainWnd* Adapter, HWND Wnd) {
  Adapter->InScrollMessage = false;
  Adapter->AdaptedWnd = Wnd;
  // The property stores a bare pointer and owns nothing, so the leaving paths must remove it
  // before the adapter is freed.
  SetPropA(Wnd, AdapterProp, Adapter);
  auto L = std::make_shared<TkcChainLink>();
  L->Adapter = Adapter;
  L->Wnd = Wnd;
  Adapter->Link = L;
  TkCommonData* D = Adapter->SkinData;
  // A provider's form takes precedence over a host control, and a raw window comes last. Just one
  // route is taken, so Unhook can tell from the link's fields which one to reverse.
  if (D && D->HostProvider) {
    TCustomForm* F = D->HostProvider->Form();
    L->MethodOwner = F;
    L->OldWindowProc = F->WindowProc;
    // The installed method shares ownership of the link. A later subclass that saved a copy of it
    // therefore keeps the link alive even after the adapter is gone.
    F->WindowProc = TkcAdapterMethod{L};
  } else if (D && D->HostControl) {
    L->MethodOwner = D->HostControl;
    L->OldWindowProc = D->HostControl->WindowProc;
    D->HostControl->WindowProc = TkcAdapterMethod{L};
  } else if (IsWindow(Wnd)) {
    // Must be read before the stub is installed; otherwise the link would record its own stub and
    // forward each message to itself.
    L->PrevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWL_WNDPROC));
    // The stub gets a raw pointer, so the link must stay alive as long as the stub: first through
    // Adapter->Link, later through OrphanLinks if need be.
    L->ProcStub = CreateProcInstance(&TkcChainLink::StubProc, L.get());
    SetWindowLongPtrA(Wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(L->ProcStub));
  }
}

// Leaves the chain only when the adapter is the latest subclass: putting the old procedure back
// under a later subclass would cut that subclass out of the window.
bool TkcMainWnd::Unhook() {
  TkcChainLink* L = Link.get();
  if (!L) return false;
  if (L->OldWindowProc) {
    // target returns null when WindowProc holds some other kind of callable. The link is compared
    // too, because another adapter's method has the same type and must not be mistaken for this
    // one.
    auto* mine = L->MethodOwner->WindowProc.target<TkcAdapterMethod>();
    if (!mine || mine->Link.get() != L) return false;
    // This assignment destroys the installed method and its reference to the link. The adapter's
    // own Link member keeps L valid for the two lines that follow.
    L->MethodOwner->WindowProc = L->OldWindowProc;
    L->OldWindowProc = nullptr;
    L->Adapter = nullptr;
    return true;
  }
  if (L->ProcStub) {
    // A different current procedure means somebody subclassed the window later. Nothing is changed
    // then, and a later attempt can still succeed.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(AdaptedWnd, GWL_WNDPROC)) != L->ProcStub) return false;
    SetWindowLongPtrA(AdaptedWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(L->PrevWndProc));
    L->PrevWndProc = nullptr;
    L->Adapter = nullptr;
    if (L->Depth > 0) {
      // Detached from inside one of its own messages: the stub is freed once that call returns,
      // and the link stays with the stub until then.
      L->FreeStubWhenIdle = true;
      KeepOrphanLink(Link);
    } else {
      // No call of the stub is under way and the window no longer points to it, so it can go at
      // once.
      FreeProcInstance(L->ProcStub);
      L->ProcStub = nullptr;
    }
    return true;
  }
  return false;
}

TkcMainWnd* GetWindowAdapter(HWND Wnd) { return Wnd ? static_cast<TkcMainWnd*>(GetPropA(Wnd, AdapterProp)) : nullptr; }

// With Full, SWP_FRAMECHANGED makes the system recalculate the frame as well as repaint it, while
// the other flags keep size, position, order and activation. Otherwise only a repaint of the whole
// frame is requested.
void RefreshWindowFrame(HWND Wnd, bool Full) {
  if (Full)
    SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  else
    SendMessageA(Wnd, WM_NCPAINT, 1, 0);
}

void DetachAdapter(HWND Wnd, bool FreeIt, bool Repaint, TkcMainWnd*& Adapter) {
  if (!Adapter) return;
  if (!Adapter->Detached) {
    const bool left = Adapter->Unhook();
    // Removed only if it still names this adapter; another one may have registered itself on the
    // same window since.
    if (GetPropA(Wnd, AdapterProp) == Adapter) RemovePropA(Wnd, AdapterProp);
    Adapter->RestoreOriginalColors();
    if (IsWindowVisible(Wnd)) RefreshWindowFrame(Wnd, Repaint);
    // Stays false when a later subclass blocked Unhook, so that the next detach or the destructor
    // tries again.
    Adapter->Detached = left;
  }
  // Runs for an adapter that was detached earlier too, so detaching first and freeing in a second
  // call works. Without FreeIt the object survives and the caller's pointer stays valid.
  if (FreeIt) {
    delete Adapter;
    Adapter = nullptr;
  }
}

TkcMainWnd::~TkcMainWnd() { Leave(); FinishLeaving(); }

// Safe to repeat: the first complete run sets Detached, so when a descendant's destructor has
// already called it, the base destructor's call does nothing.
void TkcMainWnd::Leave() {
  if (SkinData && !Detached && SkinManager) {
    if (SkinData->HostControl && HasSavedControlStyle) SkinData->HostControl->SetControlStyle(SavedControlStyle);
    // During a bulk cleanup the hook, the property and the colours are left as they are here,
    // unless the skin itself is being unloaded.
    if (!CleaningAdapters || SkinManager->UnloadingSkin()) {
      Unhook();
      if (AdaptedWnd && GetPropA(AdaptedWnd, AdapterProp) == this) RemovePropA(AdaptedWnd, AdapterProp);
      RestoreOriginalColors();
    }
    Detached = true;
  }
}

void TkcMainWnd::FinishLeaving() {
  // The link still naming this adapter means that Unhook did not succeed or was not tried.
  if (Link && Link->Adapter == this) {
    // Still in the chain under another subclass: the link lives on as a pass-through, owned by
    // its stub (freed after WM_NCDESTROY) or by the method copy the later subclass holds.
    Link->Adapter = nullptr;
    if (Link->ProcStub) KeepOrphanLink(Link);
    if (AdaptedWnd && GetPropA(AdaptedWnd, AdapterProp) == this) RemovePropA(AdaptedWnd, AdapterProp);
  }
  if (OwnsSkinData) delete SkinData;
  SkinData = nullptr;
  SkinManager = nullptr;
}

// ---- passing messages on ----

LRESULT TkcMainWnd::CallPrevWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM& LParam) {
  TkcChainLink* L = Link.get();
  if (!L) return 0;
  if (L->OldWindowProc) {
    TMessage M{Msg, WParam, LParam, 0};
    TWndMethod old = L->OldWindowProc;  // the call may detach us
    old(M);
    // A method further down may change LParam, and the caller gets that change through the
    // reference. The window-procedure route below passes it by value, so nothing comes back there.
    LParam = M.LParam;
    return M.Result;
  }
  if (L->PrevWndProc) return CallWindowProcA(L->PrevWndProc, Wnd, Msg, WParam, LParam);
  return 0;
}

// ---- the base window procedure ----

void TkcMainWnd::PaintThroughErase() {
  InvalidateRect(AdaptedWnd, nullptr, TRUE);
  PAINTSTRUCT ps{};
  BeginPaint(AdaptedWnd, &ps);
  EndPaint(AdaptedWnd, &ps);
}

void TkcMainWnd::DestroyMessage(TMessage& Message, const std::function<void()>& Detach) {
  if (Chained()) {
    Message.Result = CallPrevWndProc(Message);
    if (Message.Result == 0) {
      try {
        Detach();
      } catch (...) {
        // the window is going: nothing to report
      }
    }
  } else {
    Message.Result = SendMessageA(AdaptedWnd, Message.Msg, Message.WParam, Message.LParam);
  }
}

// The base procedure: the messages every adapter answers alike, then the suite's commands while
// the skin is active; whatever they let pass goes down the chain. A handler answers true when the
// message ends there.
void TkcMainWnd::SkinWndProc(TMessage& Message) {
  if (BaseWindowMessage(Message)) return;
  if (AdapterManagerIsActive(this) && Message.Msg == SuiteMessage && BaseSuiteCommand(Message)) return;
  Message.Result = CallPrevWndProc(Message);
  // Read after the chain, because only then does the window hold the new text. The chain may have
  // detached the adapter, in which case the cache is left alone.
  if (Message.Msg == WM_SETTEXT && !Detached) CachedText = ReadWindowTextOf(AdaptedWnd);
}

// Cases that return false do their side work and let the message travel on; those that return true
// have settled it.
bool TkcMainWnd::BaseWindowMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: WMDestroyOrNcDestroy(Message); return true;
    case WM_SIZE: if (SkinData) SkinData->BackgroundDirty = true; return false;
    case WM_CONTEXTMENU: WMContextMenu(); return false;
    case WM_UPDATEUISTATE: return true;
    case WM_MOUSEMOVE: TrackHotWindow(); return false;
    case WM_PRINT: Message.Result = SendMessageA(AdaptedWnd, WM_PAINT, Message.WParam, Message.LParam); return true;
    default: return false;
  }
}

// LParam holds a manager for the load, unload and repaint commands, but other things for the rest,
// so forUs counts only in those three. A repaint meant for another manager passes down the chain.
bool TkcMainWnd::BaseSuiteCommand(TMessage& Message) {
  const bool forUs = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinManager;
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: if (forUs) SuiteSkinLoaded(Message); return false;
    case scSkinUnloaded: if (forUs) RestoreOriginalColors(); return false;
    case scRepaintSkin: if (forUs) SuiteRepaintSkin(Message); return forUs;
    case scParentUpdateDone: return SuiteParentUpdateDone();
    case scIsSkinned: Message.Result = 1; return true;
    case scAskUpdating: Message.Result = SkinData->IsUpdating() ? 1 : 0; return true;
    case scTakeSection: SuiteTakeSection(Message); return false;
    case scAskBgNotPlain: return SuiteAskBgNotPlain(Message);
    case scAskBgColor: SuiteAskBgColor(Message); return true;
    case scAskBgInfo: SuiteAskBgInfo(Message); return true;
    case scAskSkinData: Message.Result = reinterpret_cast<LRESULT>(SkinData); return true;
    case scSetPrintDC: SuiteSetPrintDc(Message); return false;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

void TkcMainWnd::WMDestroyOrNcDestroy(TMessage& Message) {
  if (SkinData && SkinData->GlowIndex >= 0) SkinData->RemoveGlow();
  DestroyMessage(Message, [this] {
    // DetachAdapter wants a pointer it may reset, so it gets a local copy. FreeIt is false because
    // this object is still executing the handler.
    TkcMainWnd* self = this;
    DetachAdapter(AdaptedWnd, false, false, self);
  });
}

// The control's popup menu is skinned as it opens.
void TkcMainWnd::WMContextMenu() {
  if (SkinData && SkinData->HostControl && SkinData->HostControl->PopupMenu() && SkinManager &&
      SkinServices().HookMenu)
    SkinServices().HookMenu(SkinData->HostControl->PopupMenu(), SkinManager, SkinManager->Active());
}

// The hot window is kept by the default manager, whichever manager skins this window, so there is
// one for all adapters. The comparison avoids setting it again on every mouse move.
void TkcMainWnd::TrackHotWindow() {
  TkSkinManager* D = TkSkinManager::DefaultManager();
  if (D && IsWindowEnabled(AdaptedWnd) && D->HotWindow() != AdaptedWnd) D->SetHotWindow(AdaptedWnd);
}

void TkcMainWnd::SuiteSkinLoaded(TMessage& Message) {
  // The indexes point into the manager's mask and section tables, so they are looked up again
  // before anything is painted or the children are told.
  SkinData->RefreshSkinIndexes();
  SkinData->BackgroundDirty = true;
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
}

void TkcMainWnd::SuiteRepaintSkin(TMessage& Message) {
  SkinData->RefreshSkinIndexes();
  SkinData->BackgroundDirty = true;
  // Lifted before the paint below is sent, so that an old lock from a parent's update does not
  // hold it back.
  SkinData->PaintLocked = false;
  if (IsWindowVisible(AdaptedWnd)) {
    SendMessageA(AdaptedWnd, WM_PAINT, 0, 0);
    ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
  }
}

// A window that waited for its parent's update paints now, unless it is still inside another.
bool TkcMainWnd::SuiteParentUpdateDone() {
  if (!SkinData->PaintLocked) return false;
  SkinData->PaintLocked = false;
  // The window may still be inside another update; it then stays locked and waits for the next
  // notice. The answer is true either way, because the notice was meant for a waiting window.
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (!SkinData->PaintLocked)
    RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  return true;
}

void TkcMainWnd::SuiteTakeSection(TMessage& Message) {
  if (Message.LParam) SkinData->SetSkinSection(reinterpret_cast<TkcSectionInfo*>(Message.LParam)->Name);
}

bool TkcMainWnd::SuiteAskBgNotPlain(TMessage& Message) {
  if (!SkinData->HostControl) return false;
  HandleControlSuiteCommand(Message, SkinData);
  return true;
}

// The window's own answer first; the skin's colour when it has none.
void TkcMainWnd::SuiteAskBgColor(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  if (Message.Result == 0) Message.Result = LRESULT(SkinData->EffectiveBackColor(0, AdaptedWnd));
}

void TkcMainWnd::SuiteAskBgInfo(TMessage& Message) {
  if (Message.LParam)
    SkinData->FillBackgroundInfo(*reinterpret_cast<TkcBackgroundInfo*>(Message.LParam), 0, AdaptedWnd);
}

// A device context in LParam starts printing, and null ends it by clearing both the state bit and
// the stored device.
void TkcMainWnd::SuiteSetPrintDc(TMessage& Message) {
  if (Message.LParam)
    SkinData->StateBits |= sbPrinting;
  else
    SkinData->StateBits &= uint16_t(~sbPrinting);
  SkinData->PrintDevice = reinterpret_cast<HDC>(Message.LParam);
}

// ---- shared helpers ----

void GetWindowGeometry(HWND Wnd, HWND& ParentHandle, TRect& ScreenBounds, TRect& ParentBounds, int32_t& ExtentX,
                       int32_t& ExtentY, TPoint& PosInParent) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  ScreenBounds = TRect(r.left, r.top, r.right, r.bottom);
  ParentHandle = GetParent(Wnd);
  RECT p{};
  if (ParentHandle) GetWindowRect(ParentHandle, &p);
  ParentBounds = TRect(p.left, p.top, p.right, p.bottom);
  ExtentX = std::max(0, int32_t(r.right - r.left));
  ExtentY = std::max(0, int32_t(r.bottom - r.top));
  // The position is relative to the parent's client area, not its outer rectangle: a left edge at
  // 150 with the parent's client starting at 108 gives 42. Without a parent it stays in screen
  // coordinates.
  POINT tl{r.left, r.top};
  if (ParentHandle) ScreenToClient(ParentHandle, &tl);
  PosInParent = TPoint(tl.x, tl.y);
}

HFONT CreateNonClientFont(int Kind) {
  NONCLIENTMETRICSA m;
  if (Kind < 1 || Kind > 5 || !SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return nullptr;
  // Kind counts from 1, so 3 selects index 2, the menu font. The range was checked above, before
  // the system was even asked.
  const LOGFONTA* f[] = {&m.lfCaptionFont, &m.lfSmCaptionFont, &m.lfMenuFont, &m.lfStatusFont, &m.lfMessageFont};
  return CreateFontIndirectA(f[Kind - 1]);
}

void ForwardToChildren(TControl* OwnerControl, HWND Wnd, TMessage& Message) {
  // dynamic_cast gives null both for a missing control and for one that is not a TWinControl, so
  // both fall back to the child windows of the handle.
  if (auto* W = dynamic_cast<TWinControl*>(OwnerControl))
    BroadcastToChildControls(W, Message.Msg, Message.WParam, Message.LParam);
  else
    BroadcastToChildWindows(Wnd, Message.Msg, Message.WParam, Message.LParam);
}

bool HasStateImages(TkCommonData* D) {
  if (!D) return false;
  TkSkinManager* M = D->SkinManager();
  if (!M || D->SectionIndex < 0 || D->BorderMaskIndex < 0) return false;
  // More than one mask frame is enough. Otherwise the section's state count decides, though a
  // section without a border mask was already turned away above.
  if (M->IsMaskIndexValid(D->BorderMaskIndex) && M->ma()[size_t(D->BorderMaskIndex)].FrameCount > 1) return true;
  return M->IsSectionIndexValid(D->SectionIndex) && M->gd()[size_t(D->SectionIndex)].States > 1;
}

void SetControlColorProp(TObject* Control, const std::string& PropName, TColor Color) {
  if (Control && SafeHasProp(Control, PropName)) SafeSetOrdProp(Control, PropName, int(Color));
}

// A missing control or property yields 0, which a caller cannot tell from black.
TColor GetControlColorProp(TObject* Control, const std::string& PropName) {
  if (!Control || !SafeHasProp(Control, PropName)) return 0;
  return ColorToRGB(TColor(SafeGetOrdProp(Control, PropName)));
}

void PaintBorderCorners(TkCommonData* D, int State, TkcMainWnd* A) {
  if (!D || !A || A->CreatedInDialog || !D->CacheBitmap) return;
  TkSkinManager* M = D->SkinManager();
  if (!M || !M->IsMaskIndexValid(D->BorderMaskIndex)) return;
  const int W = A->WindowExtentX, H = A->WindowExtentY;
  if (W < 2 || H < 2) return;
  TkBitmap32& cache = *D->CacheBitmap;
  TkcCacheInfo bg;
  GetWindowParentCacheInfo(A->AdaptedWnd, bg);
  uint32_t fill = 0;
  if (bg.Ready && bg.Bmp) {
    // Turns the parent's offsets into offsets for this window, so a cache pixel maps to parent
    // pixel dx + bg.X. With bg.X 0 and the window at 42, cache column 3 reads parent column 45.
    bg.X += A->PosInParent.X;
    bg.Y += A->PosInParent.Y;
  } else {
    const TColor c = ColorToRGB(bg.FillColor);
    if (c == TColor(0xFF00FF)) return;  // nothing to show through
    // TColor keeps red in the low byte and the bitmap keeps it in the third, so the ends are
    // swapped: 0x112233 becomes 0x332211.
    fill = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  }
  // A copy, because the frame data may be filled in below and the manager's table must not change.
  TkMaskData m = M->ma()[size_t(D->BorderMaskIndex)];
  if (m.FrameCount == 0) {
    if (!m.OwnBitmap) return;
    // A mask without frame data is read as its whole bitmap holding three frames side by side.
    m.FrameCount = 3;
    m.MaskRows = 1;
    m.SourceRect = TRect(0, 0, m.OwnBitmap->Width(), m.OwnBitmap->Height());
  }
  const int iw = MaskImageWidth(m), ih = MaskImageHeight(m);
  if (iw <= 0 || ih <= 0) return;
  const TkBitmap32& src = m.OwnBitmap ? *m.OwnBitmap : M->MasterBitmap();
  State = std::clamp(State, 0, m.FrameCount - 1);
  const int x0 = m.SourceRect.Left + State * iw;
  // Width between the corner columns of one frame. With a source 90 wide, 3 frames, ML 4 and MR 6
  // it is 30 - 4 - 6 = 20, so the right corners start 24 pixels into the frame.
  const int mid = m.SourceRect.Width() / m.FrameCount - m.ML - m.MR;
  const int top = m.SourceRect.Top;
  // One corner copy: source position in the mask, size, and target position in the cache.
  struct Corner {
    int SX, SY, W, H, DX, DY;
  };
  const Corner corners[4] = {
      {x0, top, m.ML, m.MT, 0, 0},
      {x0, top + ih - m.MB, m.ML, m.MB, 0, H - m.MB},
      {x0 + m.ML + mid, top + ih - m.MB, m.MR, m.MB, W - m.MR, H - m.MB},
      {x0 + m.ML + mid, top, m.MR, m.MT, W - m.MR, 0},
  };
  for (const Corner& c : corners)
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        const int sx = c.SX + x, sy = c.SY + y, dx = c.DX + x, dy = c.DY + y;
        // Margins can be larger than a small window or reach past the mask, so each pixel is
        // checked on both sides.
        if (!src.Contains(sx, sy) || !cache.Contains(dx, dy)) continue;
        const uint32_t s = src.At(sx, sy);
        // With mask rows the full 32-bit value must match the key; without them the top byte is
        // ignored and only the colour counts.
        const bool key = m.MaskRows != 0 ? s == KeyPixel : (s & 0xFFFFFF) == (KeyPixel & 0xFFFFFF);
        if (!key) continue;
        if (bg.Ready && bg.Bmp) {
          const int bx = dx + bg.X, by = dy + bg.Y;
          // Pixels that fall outside the parent's bitmap keep what the cache had. The top byte is
          // cleared, as it is in the plain fill.
          if (bg.Bmp->Contains(bx, by)) cache.At(dx, dy) = bg.Bmp->At(bx, by) & 0x00FFFFFFu;
        } else {
          cache.At(dx, dy) = fill;
        }
      }
}

// Climbs until GetParent finds nothing more; a window without a parent receives the command
// itself.
void NotifyTopWindow(HWND Wnd) {
  HWND top = Wnd;
  for (HWND p = GetParent(top); p; p = GetParent(top)) top = p;
  if (top) SendSuiteCommand(top, scAttachAdapters, 0);
}

}  // namespace skin
