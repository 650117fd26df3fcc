/*
 * Paints class-library panels and nested dialogs from a skin by answering their window messages. A
 * panel's image, section and caption together, is built in the cache bitmap of SkinData;
 * background painting copies its inner part and frame painting the ring around it. BackgroundDirty
 * ties the handlers together: text changes set it, as do moves of a see-through panel, and the
 * next background painting rebuilds the image and clears it. Suite commands are answered with or
 * without an active skin, painting messages only with one. The last part registers factories that
 * make these adapters for windows inside system dialogs.
 */
#include "skin/forms/panel_wnd.h"

#include "classlib/forms.h"
#include "skin/core/common_data.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/button_wnd.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/edit_wnd.h"

namespace skin {

namespace {

void PanelDropOpaque(TControl* C) {
  if (!C) return;
  TControlStyle st = C->ControlStyle();
  st.Exclude(csOpaque);
  C->SetControlStyle(st);
}

// Takes the frame as equally wide on both sides: a window 200 wide with a client 196 wide gives 2.
// The callers use the same width for top and bottom.
int PanelFrameWidth(HWND Wnd, int WindowWidth) {
  RECT c{};
  GetClientRect(Wnd, &c);
  return (WindowWidth - (c.right - c.left)) / 2;
}

}  // namespace

// The outer bevel decides first, and the inner one counts only where it runs the other way; the
// border is looked at only when the outer bevel is neither lowered nor raised. Lowered outside and
// raised inside gives GROUPBOX, no outer bevel with a border gives PANEL_LOW.
const char* PanelSectionFor(TBevelCut Outer, TBevelCut Inner, TBorderStyle Border) {
  switch (Outer) {
    case TBevelCut::bvLowered: return Inner == TBevelCut::bvRaised ? "GROUPBOX" : "PANEL_LOW";
    case TBevelCut::bvRaised: return Inner == TBevelCut::bvLowered ? "GROUPBOX" : "PANEL";
    default: return Border != TBorderStyle::bsNone ? "PANEL_LOW" : "CHECKBOX";
  }
}

// ---- panel ----

void TkcPanelWnd::AfterConstruction() {
  TkcMainWnd::AfterConstruction();
  Panel = dynamic_cast<TCustomPanel*>(SkinData->HostControl);
  if (FSection.empty() && Panel) {
    // No paint may start from the half-made section.
    const bool locked = SkinData->PaintLocked;
    SkinData->PaintLocked = true;
    SkinData->SetSkinSection(PanelSectionFor(Panel->BevelOuter(), Panel->BevelInner(), Panel->BorderStyle()));
    // The earlier value goes back instead of false, so a lock that was already held survives.
    SkinData->PaintLocked = locked;
  }
}

TWinControl* TkcPanelWnd::OwnerControl() const { return dynamic_cast<TWinControl*>(SkinData->HostControl); }

TRect TkcPanelWnd::CaptionRect() const {
  RECT c{};
  GetClientRect(AdaptedWnd, &c);
  TRect r(c.left, c.top, c.right, c.bottom);
  if (!Panel) return r;
  // Each bevel present adds one bevel width: two bevels of width 2 and a border width of 3 move
  // the edges in by 2 * 2 + 3 = 7.
  const int bevels = (Panel->BevelInner() != TBevelCut::bvNone) + (Panel->BevelOuter() != TBevelCut::bvNone);
  const int d = Panel->BevelWidth() * bevels + Panel->BorderWidth();
  return TRect(r.Left + d, r.Top + d, r.Right - d, r.Bottom - d);
}

void TkcPanelWnd::DrawCaption() {
  if (CachedText.empty()) return;
  TWinControl* owner = OwnerControl();
  const TkTextFont font = TextFontOfControl(owner);
  const int h = FontTextSize(font, "W").cy;
  TRect r = CaptionRect();
  // A box one text line high is centred in the caption rectangle: from 7 to 47 with a line of 16
  // the top is (7 + 47 - 16) / 2 = 19, leaving 12 above and below.
  const int top = (r.Top + r.Bottom - h) / 2;
  r = TRect(r.Left, top, r.Right, top + h);
  const unsigned flags = Panel ? TextFlagsForAlignment(Panel, Panel->Alignment()) | DT_WORDBREAK | DT_VCENTER
                               : DT_CENTER | DT_VCENTER;
  DrawControlCaption(*SkinData->CacheBitmap, CachedText, owner ? owner->Enabled() : true, r, flags, *SkinData, false, 0,
                     font);
}

// Builds the image in the size of the whole window, frame included, because PaintFrame cuts its
// ring from the same bitmap. The parent's cache is asked for first so that a transparent section
// can be laid over it, and the caption goes on last.
void TkcPanelWnd::PrepareCache() {
  TWinControl* owner = OwnerControl();
  if (!owner) return;
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(owner->Width(), owner->Height());
  TkcCacheInfo parent;
  SkinData->GetParentCacheInfo(parent);
  PaintSkinDataItem(*SkinData, parent, 0, TRect(0, 0, owner->Width(), owner->Height()),
                    TPoint(owner->Left(), owner->Top()), *SkinData->CacheBitmap, false);
  DrawCaption();
  SkinData->BackgroundDirty = false;
}

void TkcPanelWnd::PaintBackground(HDC DC) {
  TWinControl* owner = OwnerControl();
  if (!owner || owner->ComponentState().Contains(csDestroying) ||
      (owner->Parent() && owner->Parent()->ControlState().Contains(csCreating)) || SkinData->IsUpdating())
    return;
  GetWindowGeometry(this);
  HDC dc = DC ? DC : GetWindowDC(owner->Handle());
  if (!dc) return;
  const int saved = SaveDC(dc);
  // Read before PartlyHidden is set anew below: a painting that was clipped last time forces a
  // rebuild this time, even if nothing else changed.
  const bool repaint = SkinData->PartlyHidden || SkinData->BackgroundDirty;
  if (SkinData->DependsOnParentBackground()) {
    RECT clip{};
    GetClipBox(dc, &clip);
    SkinData->PartlyHidden = clip.right - clip.left != owner->Width() || clip.bottom - clip.top != owner->Height();
  } else {
    SkinData->PartlyHidden = false;
  }
  if (repaint || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) PrepareCache();
  const int f = PanelFrameWidth(AdaptedWnd, WindowExtentX);
  const TRect area(0, 0, owner->Width() - 2 * f, owner->Height() - 2 * f);
  CopyCacheExceptChildren(owner, SkinData, TRect(f, f, f + area.Width(), f + area.Height()), area, dc, false, f, f);
  PaintGraphicChildren(dc, owner, false, TPoint(0, 0));
  BroadcastEndUpdate(owner);
  RestoreDC(dc, saved);
  if (!DC) ReleaseDC(owner->Handle(), dc);
}

void TkcPanelWnd::PaintFrame(HDC DC) {
  if (SkinData->IsUpdating()) return;
  GetWindowGeometry(this);
  HDC dc = DC ? DC : GetWindowDC(AdaptedWnd);
  if (!dc) return;
  SendSuiteCommand(AdaptedWnd, scPrepareCache, 0);
  const int f = PanelFrameWidth(AdaptedWnd, WindowExtentX);
  if (f > 0 && SkinData->CacheBitmap && !SkinData->CacheBitmap->Empty()) {
    TkBitmapDc src(*SkinData->CacheBitmap);
    CopyDcFrame(dc, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, f);
  }
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

// A panel that takes child controls answers the suite for them and, while the skin is active,
// paints itself; a handler answers true when the message ends there, the rest goes to the base.
void TkcPanelWnd::SkinWndProc(TMessage& Message) {
  TWinControl* owner = Detached || !SkinData ? nullptr : OwnerControl();
  if (!owner || !owner->ControlStyle().Contains(csAcceptsControls)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  // Suite commands come before the test for an active skin, since loading and unloading must
  // arrive when none is active.
  if (Message.Msg == SuiteMessage) {
    if (!SuiteCommand(Message, owner)) TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (!SkinData->HasActiveSkin(false) || !SkinnedMessage(Message, owner)) TkcMainWnd::SkinWndProc(Message);
}

bool TkcPanelWnd::SuiteCommand(TMessage& Message, TWinControl* Owner) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded:
    case scRepaintSkin: SkinChanged(Message, Owner); return true;
    // With index -1 the validity check in WMWindowPosChange fails until a section is found again;
    // false lets the base procedure see the command too.
    case scSkinUnloaded: SkinData->SectionIndex = -1; PanelDropOpaque(Owner); return false;
    case scIsSkinned: Message.Result = 1; return true;
    case scPrepareCache: return true;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

bool TkcPanelWnd::SkinnedMessage(TMessage& Message, TWinControl* Owner) {
  switch (Message.Msg) {
    case WM_SETTEXT: return WMSetText(Message);
    case WM_PAINT: PaintThroughErase(); return true;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return true;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: WMWindowPosChange(Message); return true;
    case WM_NCPAINT: PaintFrame(nullptr); Message.Result = 0; return true;
    case WM_UPDATEUISTATE: Message.Result = 1; return true;
    case WM_PARENTNOTIFY: WMParentNotify(Message, Owner); return true;
    case WM_PRINT: WMPrint(Message); return true;
    case CM_TEXTCHANGED: SkinData->BackgroundDirty = true; return false;
    case CM_SHOWINGCHANGED: ShowingChanged(Owner); return false;
    default: return false;
  }
}

void TkcPanelWnd::SkinChanged(TMessage& Message, TWinControl* Owner) {
  // The panel takes the change before its children, whose backgrounds may come from it. Detached
  // is tested only after the base call, in case it changed there.
  TkcMainWnd::SkinWndProc(Message);
  if (!Detached) ForwardToChildren(Owner, AdaptedWnd, Message);
}

bool TkcPanelWnd::WMSetText(TMessage& Message) {
  // On a hidden window WM_SETREDRAW with TRUE would set the visible style, so the text goes the
  // ordinary way there.
  if (!IsWindowVisible(AdaptedWnd)) return false;
  SendMessageA(AdaptedWnd, WM_SETREDRAW, FALSE, 0);
  TkcMainWnd::SkinWndProc(Message);
  SendMessageA(AdaptedWnd, WM_SETREDRAW, TRUE, 0);
  // Set before the update below, which paints at once and would otherwise show the old caption.
  SkinData->BackgroundDirty = true;
  // The text is painted with the background, which the erase of a fresh paint brings.
  InvalidateRect(AdaptedWnd, nullptr, TRUE);
  UpdateWindow(AdaptedWnd);
  return true;
}

void TkcPanelWnd::WMEraseBkgnd(TMessage& Message) {
  PaintBackground(reinterpret_cast<HDC>(Message.WParam));
  Message.Result = 1;
}

// A section that shows its parent through needs a new cache wherever the panel goes.
void TkcPanelWnd::WMWindowPosChange(TMessage& Message) {
  TkSkinManager* M = SkinData->SkinManager();
  if (M && M->IsSectionIndexValid(SkinData->SectionIndex) && M->gd()[size_t(SkinData->SectionIndex)].Transparency != 0)
    SkinData->BackgroundDirty = true;
  TkcMainWnd::SkinWndProc(Message);
  if (Message.Msg == WM_WINDOWPOSCHANGING && !Detached) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
}

void TkcPanelWnd::WMParentNotify(TMessage& Message, TWinControl* Owner) {
  TkcMainWnd::SkinWndProc(Message);
  // The low word holds the event; a child window made later gets its adapter here, after the base
  // procedure has handled its creation.
  if (LOWORD(Message.WParam) == WM_CREATE) RequestControlAdapters(Owner);
}

void TkcPanelWnd::WMPrint(TMessage& Message) {
  PaintBackground(reinterpret_cast<HDC>(Message.WParam));
  PaintFrame(reinterpret_cast<HDC>(Message.WParam));
}

// A panel that comes into view gives its children adapters and has them take the skin.
void TkcPanelWnd::ShowingChanged(TWinControl* Owner) {
  if (!Owner->Visible()) return;
  // Adapters come first, or the two commands would reach children that have none to answer them.
  RequestControlAdapters(Owner);
  for (uint16_t sub : {scSkinLoaded, scRepaintSkin}) {
    // The manager goes along in LParam because receivers such as the scroll bar adapter compare it
    // with their own.
    TMessage m{SuiteMessage, SuiteWParam(sub), reinterpret_cast<LPARAM>(SkinData->SkinManager()), 0};
    ForwardToChildren(Owner, AdaptedWnd, m);
  }
}

// ---- nested dialog ----

void TkcTransPanelWnd::PaintSkinnedWindow(TMessage& Message) {
  GetWindowGeometry(this);
  HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(AdaptedWnd);
  if (!dc) return;
  // The image is built anew for each painting, because what lies behind the dialog can change
  // without a message to it.
  SkinData->BackgroundDirty = true;
  PrepareEditCache(SkinData, AdaptedWnd, false);
  if (SkinData->CacheBitmap && !SkinData->PaintLocked)
    CopyCacheExceptChildWindows(AdaptedWnd, SkinData, TRect(0, 0, WindowExtentX, WindowExtentY),
                                TRect(0, 0, WindowExtentX, WindowExtentY), dc, false, 0, 0);
  if (!Message.WParam) ReleaseDC(AdaptedWnd, dc);
}

void TkcTransPanelWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      PaintSkinnedWindow(Message);
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      Message.Result = 0;
      return;
    default:
      TkcMainWnd::SkinWndProc(Message);
      return;
  }
}

// ---- dialog set-up ----

namespace {

// The provider of the dialog a window sits in.
TkcProvider* PanelProviderOf(HWND W) {
  // The search starts at the parent, so a provider on the window itself is not found; the nearest
  // ancestor wins.
  for (HWND p = GetParent(W); p; p = GetParent(p))
    if (TkcProvider* pr = FindProviderByHandle(p)) return pr;
  return nullptr;
}

// A class-library panel inside a system dialog: its labels take the skin's font colour over a
// transparent background, its window children get adapters of their own, its colour the skin's.
void SetUpDialogPanel(TkcPanelWnd* A, TkcProvider* Provider) {
  TWinControl* c = FindControl(A->AdaptedWnd);
  if (!c) return;
  // Without a host OwnerControl gives null, and the adapter would leave its messages to the base
  // procedure.
  A->SkinData->HostControl = c;
  A->SkinData->HostObject = c;
  A->Panel = dynamic_cast<TCustomPanel*>(c);
  TkSkinManager* M = A->SkinData->SkinManager();
  for (int i = 0; i < c->ControlCount(); ++i) {
    TControl* child = c->Controls(i);
    if (auto* l = dynamic_cast<TCustomLabel*>(child)) {
      if (M) l->Font()->SetColor(M->GlobalSectionFontColor());
      l->SetTransparent(true);
    } else if (auto* w = dynamic_cast<TWinControl*>(child); w && Provider) {
      Provider->ChooseDialogAdapter(w->Handle());
    }
  }
  if (M) c->SetColor(M->GlobalSectionColor());
}

}  // namespace

void RegisterPanelDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::TransPanel,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcTransPanelWnd>(W, nullptr, M, Section, Repaint);
                          });
  SetDialogAdapterFactory(TkcDialogAdapterKind::Panel,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            auto* a = NewAdapter<TkcPanelWnd>(W, nullptr, M, Section, Repaint);
                            SetUpDialogPanel(a, PanelProviderOf(W));
                            return a;
                          });
  // Unlike the Panel kind this one leaves children and colour alone: it sets the host and clears
  // the caption, then marks the image so that the old text does not stay in it.
  SetDialogAdapterFactory(TkcDialogAdapterKind::SilentPanel,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            auto* a = NewAdapter<TkcPanelWnd>(W, nullptr, M, Section, Repaint);
                            if (TWinControl* c = FindControl(W)) {
                              a->SkinData->HostControl = c;
                              a->SkinData->HostObject = c;
                              c->SetCaption("");
                              a->SkinData->BackgroundDirty = true;
                            }
                            return a;
                          });
}

}  // namespace skin
