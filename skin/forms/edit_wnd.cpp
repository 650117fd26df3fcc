/*
 * Skins windows that paint their own client area: the border, and for a disabled single-line edit
 * the text too, is painted into a cache bitmap and copied from there. Messages pass through
 * BeforeChain, then the shared border rules and the scroll layer, then AfterChain; a handler that
 * returns true ends the message early. BackgroundDirty decides when the cache is rebuilt,
 * PaintLocked holds painting back while an update runs, and ColorsApplied lets the first paint
 * push the skin's colours into the control. The original colours have to be saved before that
 * push, so that they can be restored later.
 */
#include "skin/forms/edit_wnd.h"

#include <algorithm>

#include "classlib/comctrls.h"
#include "classlib/stdctrls.h"
#include "classlib/sysutils.h"
#include "skin/core/animations.h"
#include "skin/core/colors.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {

// The extended style of a window whose vertical scroll bar stands on the left.
constexpr DWORD EditExLeftScrollBar = 0x4000;

bool EditClipIsEmpty(HDC DC) {
  RECT r{};
  // A failed GetClipBox returns ERROR, not NULLREGION, so a failure counts as something to paint.
  return GetClipBox(DC, &r) == NULLREGION;
}

TRect EditWindowRect(HWND Wnd) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  return TRect(r.left, r.top, r.right, r.bottom);
}
}  // namespace

// ---- the cache ----

void PrepareEditCache(TkCommonData* D, HWND Wnd, bool Flat) {
  // BackgroundDirty is cleared only at the end, so a call that leaves early is repeated by the
  // next paint.
  if (!D || !Wnd || !D->BackgroundDirty) return;
  const TRect wr = EditWindowRect(Wnd);
  const int W = std::max(0, wr.Width()), H = std::max(0, wr.Height());
  D->PrepareCacheBitmap();
  HWND parent = GetParent(Wnd);
  TkcCacheInfo ci;
  TkcBackgroundInfo bi;
  if (parent) {
    QueryWindowBackground(bi, parent, false);
    // With a parent background of kind 3 nothing is drawn: painting is locked and the cache stays
    // dirty, so a later call tries again.
    if (bi.Kind == 3) {
      D->PaintLocked = true;
      return;
    }
    ci = BackgroundToPaintInfo(bi);
  }
  if (D->CacheBitmap->Width() != W || D->CacheBitmap->Height() != H) D->CacheBitmap->SetSize(W, H);
  TkBitmap32& cache = *D->CacheBitmap;
  TkSkinManager* M = D->SkinManager();
  const TColor border = M ? M->SkinData().BorderColor : clSkinKey;
  // The flat look needs a manager whose border colour is not 0xFF00FF; otherwise even a flat
  // request is painted from the skin section below.
  if (Flat && M && border != TColor(0xFF00FF)) {
    FillArgbRect(cache, TRect(0, 0, W, H), TColor(GetSysColor(COLOR_WINDOW)), 255);
    FillArgbFrame(cache, TRect(0, 0, W, H), 1, 1, 1, 1, border);
  } else if (parent && M && M->IsSectionIndexValid(D->SectionIndex)) {
    POINT tl{wr.Left, wr.Top};
    ScreenToClient(parent, &tl);
    const bool hot = (GetFocus() == Wnd || D->IsMouseOver) && HasStateImages(D);
    auto* lb = dynamic_cast<TCustomListBox*>(D->HostControl);
    // A list box without a border gets the section's background only, so no skin border appears
    // where the control has none.
    if (lb && lb->BorderStyle() == TBorderStyle::bsNone)
      PaintSkinDataBackground(*D, ci, hot ? 1 : 0, TRect(0, 0, W, H), TPoint(tl.x, tl.y), cache);
    else
      PaintSkinDataItem(*D, ci, hot ? 1 : 0, TRect(0, 0, W, H), TPoint(tl.x, tl.y), cache, !Flat);
  }
  // a disabled single-line edit shows its text from the cache, where the window no longer paints
  // it (a memo still paints its own lines over the cache)
  auto* edit = dynamic_cast<TCustomEdit*>(D->HostControl);
  if (edit && !edit->Enabled() && !(GetWindowLongA(Wnd, GWL_STYLE) & ES_MULTILINE) && !edit->Text().empty()) {
    std::string text = edit->Text();
    if (edit->PasswordChar()) {
      std::string masked;
      size_t i = 0;
      // Masks by code point, not by byte: a password of three two-byte characters gives three mask
      // characters, not six.
      while (i < text.size()) {
        NextCodePoint(text, i);
        AppendCodePoint(masked, edit->PasswordChar());
      }
      text = masked;
    }
    TRect r(0, 0, W, H);
    if (edit->BorderStyle() != TBorderStyle::bsNone) {
      // b is the border's thickness. A 100x20 edit with Ctl3D and no bevel has b = 2 and a text
      // rectangle of (3, 3, 97, 18); with both bevel cuts b is 4 and the rectangle (5, 5, 95, 16).
      int b = (edit->Ctl3D() ? 1 : 0) + 1;
      if (edit->BevelKind() != TBevelKind::bkNone)
        b += (edit->BevelInner() != TBevelCut::bvNone ? 1 : 0) + (edit->BevelOuter() != TBevelCut::bvNone ? 1 : 0);
      r = TRect(b + 1, b + 1, W - b - 1, H - b);
    }
    UINT flags = DT_SINGLELINE | DT_NOPREFIX;
    if (edit->UseRightToLeftReading()) {
      flags |= DT_RTLREADING | DT_RIGHT;
      --r.Right;
    }
    const bool hot = (GetFocus() == Wnd || D->IsMouseOver) && HasStateImages(D);
    DrawControlCaption(cache, text, true, r, flags, *D, hot, ColorToRGB(edit->Font()->Color()),
                       TextFontOfControl(edit));
  }
  if (D->HostControl && !D->HostControl->Enabled()) {
    // The command passes the address of kind for the receiver to fill in; if nothing writes to it,
    // the blended look is used.
    uint8_t kind = dkBlended;
    SendSuiteCommand(Wnd, scAskDisabledKind, reinterpret_cast<LPARAM>(&kind));
    TkcCacheInfo pci;
    D->GetParentCacheInfo(pci);
    ApplyDisabledKind(cache, kind, D->HostControl->Color(), pci, TPoint(D->HostControl->Left(), D->HostControl->Top()));
  }
  D->BackgroundDirty = false;
}

// ---- the shared border rules ----

void TkcBaseWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcScrollWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == SuiteMessage) {
    const uint16_t sub = SuiteSubCommand(uint32_t(Message.WParam));
    // LParam names the manager whose skin changed. Only this window's own manager forces a frame
    // repaint here; a command for another one takes the ordinary path below.
    if (sub == scRepaintSkin && reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinManager) {
      TkcScrollWnd::SkinWndProc(Message);
      if (IsWindowVisible(AdaptedWnd)) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
      return;
    }
    // TkcEditWnd answers this command in SuiteCommand and does not get here, so this non-flat
    // version serves other classes derived from this base.
    if (sub == scPrepareCache) PrepareEditCache(SkinData, AdaptedWnd, false);
  }
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      // Set before the message is passed on, so that a paint triggered while it is handled already
      // rebuilds the cache at the new size.
      SkinData->BackgroundDirty = true;
      break;
    case WM_SETCURSOR:
      // The cursor message goes straight to the window's previous procedure, bypassing the scroll
      // layer.
      Message.Result = CallPrevWndProc(Message);
      return;
    case 0x2100:
      // Message 0x2100 is swallowed: neither the scroll layer nor the window's own procedure
      // receives it.
      return;
    default:
      break;
  }
  TkcScrollWnd::SkinWndProc(Message);
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // InScrollMessage guards against refreshing the bars again from inside a scroll message that
      // is already being handled.
      if (!InScrollMessage) UpdateScrolls(true);
      break;
    case WM_ENABLE:
    case CM_ENABLEDCHANGED:
      if (IsWindowVisible(AdaptedWnd)) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
      break;
    default:
      break;
  }
}

// ---- the edit adapter ----

TkcEditWnd::TkcEditWnd(HWND Handle, TkCommonData* Data, TkSkinManager* Manager, const std::string& SkinSection,
                       bool Repaint)
    : TkcBaseWnd(Handle, Data, Manager, SkinSection, Repaint) {}

void TkcEditWnd::AfterConstruction() {
  SkinData->SetCustomFont(SkinData->GetCustomFont());
  SkinData->ControlKind = 231;
  SkinData->SetSkinSection(FSection.empty() ? "EDIT" : FSection);
  // Must run before ApplySkinColors first writes to the control, otherwise the skin's colours
  // would be saved as the originals. Clearing ColorsApplied makes the first paint do that push.
  SaveOriginalColors();
  ColorsApplied = false;
  CreatedInDialog = InDialogSetup;
  CachedText.clear();
  AttachSelf();
  if (TControl* owner = SkinData->HostControl) {
    SavedControlStyle = owner->ControlStyle();
    HasSavedControlStyle = true;
    // Only a real edit control can count as single-line; a list box or a dialog child without a
    // host control stays false and so never takes the path that shows text from the cache.
    IsSingleLine = dynamic_cast<TCustomEdit*>(owner) && !(GetWindowLongA(AdaptedWnd, GWL_STYLE) & ES_MULTILINE);
    if (!dynamic_cast<TCustomListView*>(owner)) {
      TControlStyle s = SavedControlStyle;
      // csOpaque declares that the control fills its whole client area, so the class library need
      // not paint behind it. List views keep their own style.
      s.Include(csOpaque);
      owner->SetControlStyle(s);
    }
  }
  ChildrenChanged = false;
}

void TkcEditWnd::SaveOriginalColors() {
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  if (!owner) return;
  OriginalColor = owner->Color();
  OriginalFontColor = owner->Font()->Color();
  if (SafeHasProp(owner, "FocusColor")) SavedFocusColor = TColor(SafeGetOrdProp(owner, "FocusColor"));
}

void TkcEditWnd::RestoreOriginalColors() {
  // SWP_FRAMECHANGED makes the system recalculate and redraw the non-client area, so the skin
  // border goes. This also serves windows without a host control, which have no colours to put
  // back.
  if (IsWindowVisible(AdaptedWnd))
    SetWindowPos(AdaptedWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  if (!owner || owner->ComponentState().Contains(csDestroying)) return;
  owner->SetColor(OriginalColor);
  owner->Font()->SetColor(OriginalFontColor);
  if (SafeHasProp(owner, "FocusColor")) SafeSetOrdProp(owner, "FocusColor", int(SavedFocusColor));
}

void TkcEditWnd::ApplySkinColors() {
  // Setting a colour or font sends messages back to this window. The flag stops a nested call
  // here, and the paint handlers pass their messages on untouched while it is set.
  if (OwnStyleChange) return;
  OwnStyleChange = true;
  SkinData->PaintLocked = true;
  ColorsApplied = true;
  TkSkinManager* M = SkinManager;
  if (!M || !M->IsSectionIndexValid(SkinData->SectionIndex)) {
    EdgeColor = 0;
    OwnStyleChange = false;
    return;
  }
  const TkGeneralData& g = M->gd()[size_t(SkinData->SectionIndex)];
  if (TControl* owner = SkinData->HostControl) {
    const bool hot = SkinData->IsHotOrFocused() && g.States > 1;
    if (!SkinData->GetCustomColor()) {
      const TColor value = SkinData->EffectiveBackColor(hot ? 1 : 0);
      // A control that has a FocusColor property gets the same value there, so that it does not
      // switch to an unskinned colour when it takes the focus.
      if (SafeHasProp(owner, "FocusColor")) {
        if (owner->Color() != value) owner->SetColor(value);
        SafeSetOrdProp(owner, "FocusColor", int(value));
      } else if (owner->Color() != value) {
        owner->SetColor(value);
      }
      SkinColor = value;
    }
    if (!SkinData->GetCustomFont()) {
      const TColor fc = hot ? g.HotFontColor[0] : g.FontColor[0];
      if (owner->Font()->Color() != fc) owner->Font()->SetColor(fc);
      // The font change runs the control's handlers, which may detach this adapter; SkinData is
      // then left alone.
      if (Detached) {
        OwnStyleChange = false;
        return;
      }
    }
  } else {
    // Without a host control there is nothing to push colours into, so they are only remembered.
    // The system window colour for dialog children matches the fill of the flat cache.
    if (!SkinData->GetCustomColor()) SkinColor = CreatedInDialog ? TColor(GetSysColor(COLOR_WINDOW)) : g.Color;
    EdgeColor = M->SkinData().BorderColor;
  }
  SkinData->BackgroundDirty = true;
  SkinData->PaintLocked = false;
  OwnStyleChange = false;
}

const TRect& TkcEditWnd::GetClientRectInWindow() {
  // Measured on first use: a Top of -1 means not measured yet. Code that needs a new measurement
  // after the frame changes has to set Top back to -1.
  if (ClientInWindow.Top == -1) ClientInWindow = GetClientAreaInWindow(AdaptedWnd);
  return ClientInWindow;
}

bool TkcEditWnd::DisabledSingleLine() const { return IsSingleLine && !IsWindowEnabled(AdaptedWnd); }

// The border from the cache around the client area, and the bars over it.
void TkcEditWnd::PaintFrame(HDC DC) {
  if (SkinData->BackgroundDirty) {
    // Colours come first because ApplySkinColors marks the cache dirty again; in the other order
    // the cache just built would be thrown away.
    if (!ColorsApplied) ApplySkinColors();
    PrepareEditCache(SkinData, AdaptedWnd, CreatedInDialog);
  }
  PaintScrollBars(AdaptedWnd, DC);
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Width() == 0) return;
  const TRect& c = GetClientRectInWindow();
  const TkBitmapDc src(*SkinData->CacheBitmap);
  if (!src.Dc()) return;
  // The bars already painted their part of the frame: keep them out of the copy.
  const int saved = SaveDC(DC);
  if (HorzBar && HorzBar->Displayed) {
    const TRect r = HorzBarRect(), w = EditWindowRect(AdaptedWnd);
    // Bar rectangles are in screen coordinates and the DC starts at the window's corner, so a bar
    // at screen x 300 in a window at x 100 is excluded from x 200 on.
    ExcludeClipRect(DC, r.Left - w.Left, r.Top - w.Top, r.Right - w.Left, r.Bottom - w.Top);
  }
  if (VertBar && VertBar->Displayed) {
    const TRect r = VertBarRect(), w = EditWindowRect(AdaptedWnd);
    ExcludeClipRect(DC, r.Left - w.Left, r.Top - w.Top, r.Right - w.Left, r.Bottom - w.Top);
    // The corner between the bars exists only when both are shown.
    if (HorzBar && HorzBar->Displayed) {
      const TRect k = CornerRect();
      ExcludeClipRect(DC, k.Left - w.Left, k.Top - w.Top, k.Right - w.Left, k.Bottom - w.Top);
    }
  }
  CopyDcFrame(DC, 0, 0, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(), src.Dc(), 0, 0, c.Top);
  RestoreDC(DC, saved);
}

// Before the chain: one handler per message; true when the message ended there.
bool TkcEditWnd::BeforeChain(TMessage& Message) {
  // Returning false sends the message on through TkcBaseWnd and then AfterChain; returning true
  // skips both, so such a handler must call the chain itself if the window still has to see the
  // message.
  switch (Message.Msg) {
    case SuiteMessage: return SuiteCommand(Message);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return FocusChanged(Message);
    case WM_SETREDRAW: RedrawSwitched(Message); return false;
    case WM_PAINT: return WMPaint(Message);
    case WM_ERASEBKGND: return WMEraseBkgnd(Message);
    case WM_NCPAINT: return WMNCPaint();
    case WM_PRINT: return WMPrint(Message);
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED: LookChanged(); return false;
    default: return false;
  }
}

bool TkcEditWnd::SuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scRepaintSkin:
      if (reinterpret_cast<TkSkinManager*>(Message.LParam) != SkinManager) return false;
      // The chain runs here, before the colours are applied, and returning true keeps it from
      // running a second time.
      TkcBaseWnd::SkinWndProc(Message);
      ApplySkinColors();
      return true;
    case scParentUpdateDone:
      // Paints that arrived while locked were validated without drawing anything, so once no
      // update is running the window, its frame and its children are redrawn at once. If an update
      // is still going on, the lock stays.
      if (SkinData->PaintLocked) {
        SkinData->PaintLocked = false;
        SkinData->PaintLocked = SkinData->IsUpdating();
        if (!SkinData->PaintLocked)
          RedrawWindow(AdaptedWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      }
      return false;
    case scIsSkinned:
      Message.Result = 1;
      return true;
    case scPrepareCache:
      GetWindowGeometry(this);
      // The cache comes before the corners, which are painted into the finished border. Dialog
      // children get the flat frame.
      PrepareEditCache(SkinData, AdaptedWnd, CreatedInDialog);
      PaintBorderCorners(SkinData, 0, this);
      return true;
    case scAskSectionIndex:
      if (Message.LParam) reinterpret_cast<TkcSectionInfo*>(Message.LParam)->Index = SkinData->SectionIndex;
      return true;
    case scAskBgInfo: AskBackgroundInfo(Message); return true;
    case scScrollBefore:
    case scScrollAfter: ScrollBracket(Message); return true;
    case scAskApplication:
      Message.Result = reinterpret_cast<LRESULT>(Application);
      return true;
    default:
      return false;
  }
}

// The window's own answer first; a background it leaves open is the custom colour or the skin's.
void TkcEditWnd::AskBackgroundInfo(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  auto* info = reinterpret_cast<TkcBackgroundInfo*>(Message.LParam);
  // A kind other than 0 means that the window has already answered, and that answer is kept.
  if (!info || info->Kind != 0) return;
  if (SkinData->GetCustomColor()) {
    info->Kind = 1;
    info->Color = SkinData->HostControl ? SkinData->HostControl->Color() : SkinColor;
  } else {
    SkinData->FillBackgroundInfo(*info, 0, AdaptedWnd);
  }
}

// With its scroll bar on the left the edit stays still while a scroll box scrolls it, and
// repaints once after.
void TkcEditWnd::ScrollBracket(TMessage& Message) {
  if (!(GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & EditExLeftScrollBar)) {
    TkcBaseWnd::SkinWndProc(Message);
    return;
  }
  const bool before = SuiteSubCommand(uint32_t(Message.WParam)) == scScrollBefore;
  // This message comes back through SkinWndProc, so switching redraw on again also lets
  // RedrawSwitched request adapters for children added meanwhile.
  SendMessageA(AdaptedWnd, WM_SETREDRAW, before ? 0 : 1, 0);
  // Whatever changed while redraw was off was never painted, so the whole client is invalidated.
  if (!before) InvalidateRect(AdaptedWnd, nullptr, TRUE);
}

// A list with state images draws its focus in the frame of its host control.
bool TkcEditWnd::FocusChanged(TMessage& Message) {
  // The chain handles the focus change before the frame is repainted, and the function always
  // returns true because the message has then been fully processed.
  TkcBaseWnd::SkinWndProc(Message);
  auto* owner = dynamic_cast<TWinControl*>(SkinData ? SkinData->HostControl : nullptr);
  if (HasStateImages(SkinData) && owner && owner->CanFocus() && owner->TabStop()) {
    // Marked dirty before WM_NCPAINT is sent, otherwise the frame would be copied from the cache
    // of the old focus state.
    SkinData->BackgroundDirty = true;
    SkinData->HasFocus = Message.Msg == WM_SETFOCUS;
    SendMessageA(owner->Handle(), WM_NCPAINT, 0, 0);
  }
  return true;
}

// Children added while redrawing was off get their adapters once it is on again.
void TkcEditWnd::RedrawSwitched(TMessage& Message) {
  if (Message.WParam != 1 || !ChildrenChanged) return;
  RequestControlAdapters(SkinData->HostControl);
  ChildrenChanged = false;
}

bool TkcEditWnd::WMPaint(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd) || OwnStyleChange) return false;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // An empty clip leaves nothing to draw, so the message ends here. The print device is exempt and
  // is painted regardless.
  if (dc && dc != SkinData->PrintDevice && EditClipIsEmpty(dc)) return true;
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (DisabledSingleLine() && SkinData->CacheBitmap) {
    PAINTSTRUCT ps;
    HDC pdc = BeginPaint(AdaptedWnd, &ps);
    const TRect& c = GetClientRectInWindow();
    // The cache covers the whole window but this DC starts at the client area. With the client at
    // (3, 3) the bitmap is drawn at (-3, -3), so cache pixel (3, 3) lands on client pixel (0, 0).
    BlitToDc(pdc, -c.Left, -c.Top, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(),
             *SkinData->CacheBitmap, 0, 0);
    EndPaint(AdaptedWnd, &ps);
    return true;
  }
  if (SkinData->PaintLocked || (AnimationRunning && !SkinData->PrintDevice)) {
    // The empty BeginPaint and EndPaint pair validates the area; without it Windows would keep
    // sending WM_PAINT for as long as painting is locked or an animation runs.
    PAINTSTRUCT ps;
    BeginPaint(AdaptedWnd, &ps);
    EndPaint(AdaptedWnd, &ps);
    return true;
  }
  if (dc) PaintScrollBars(AdaptedWnd, dc);
  if (!ColorsApplied) ApplySkinColors();
  // False lets the window paint its own client area, now with the skin's colours in place.
  return false;
}

bool TkcEditWnd::WMEraseBkgnd(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd) || OwnStyleChange) return false;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (dc && dc != SkinData->PrintDevice && EditClipIsEmpty(dc)) return true;
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (SkinData->PaintLocked) return true;
  if (!ColorsApplied) ApplySkinColors();
  // In both cases the client's pixels come from elsewhere, the cache or the animation, and an
  // erase would flicker. Result 1 reports the background as done; an animation's own print device
  // is still erased normally.
  if (DisabledSingleLine() || (AnimationRunning && dc != SkinData->PrintDevice)) {
    Message.Result = 1;
    return true;
  }
  return false;
}

bool TkcEditWnd::WMNCPaint() {
  if (!IsWindowVisible(AdaptedWnd) || OwnStyleChange) return false;
  if (AnimationRunning) return true;
  GetWindowGeometry(this);
  SkinData->PaintLocked = SkinData->IsUpdating();
  // The message is dropped while an update runs; the redraw on scParentUpdateDone includes the
  // frame and makes up for it.
  if (SkinData->PaintLocked) return true;
  HDC dc = GetWindowDC(AdaptedWnd);
  if (dc) {
    const int saved = SaveDC(dc);
    if (dc == SkinData->PrintDevice || !EditClipIsEmpty(dc)) PaintFrame(dc);
    RestoreDC(dc, saved);
    ReleaseDC(AdaptedWnd, dc);
  }
  // Ending the message keeps the system from drawing its standard border over the skin's.
  return true;
}

// The frame from the cache, then the client through its own erase and print at the client's place.
bool TkcEditWnd::WMPrint(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  // A result of 2 from the window's own procedure ends the print here, with nothing added to it.
  if (Message.Result == 2) return true;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  GetWindowGeometry(this);
  // A print has to show the current state even during an update, so the lock is lifted and the
  // cache rebuilt whatever its state.
  SkinData->PaintLocked = false;
  SkinData->BackgroundDirty = true;
  if (!ColorsApplied) ApplySkinColors();
  if (!dc) return true;
  PrepareEditCache(SkinData, AdaptedWnd, CreatedInDialog);
  PaintBorderCorners(SkinData, 0, this);
  PaintFrame(dc);
  const int saved = SaveDC(dc);
  const TRect& c = GetClientRectInWindow();
  POINT org{};
  GetWindowOrgEx(dc, &org);
  // Moving the window origin back shifts drawing forward: from origin (0, 0) with the client at
  // (3, 3), the origin becomes (-3, -3) and client point (0, 0) is drawn at (3, 3). RestoreDC
  // undoes it.
  SetWindowOrgEx(dc, org.x - c.Left, org.y - c.Top, nullptr);
  // The erase has to come first, or it would wipe out what WM_PRINTCLIENT draws. Both messages
  // pass through this adapter again.
  SendMessageA(AdaptedWnd, WM_ERASEBKGND, Message.WParam, 0);
  SendMessageA(AdaptedWnd, WM_PRINTCLIENT, Message.WParam, PRF_CLIENT | PRF_OWNED);
  RestoreDC(dc, saved);
  return true;
}

void TkcEditWnd::LookChanged() {
  SkinData->BackgroundDirty = true;
  // During an update only the dirty mark is left, and the next paint rebuilds the cache.
  if (!SkinData->IsUpdating()) RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TkcEditWnd::AfterChain(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      if (IsWindowVisible(AdaptedWnd)) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
      break;
    case WM_SETFONT:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case CN_KEYDOWN:
    case CN_KEYUP:
      // Keys, clicks and a new font can change the text or its scroll position without any scroll
      // message, so the bars are read again.
      if (!InScrollMessage) UpdateScrolls(true);
      break;
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_SETCURSEL:
    case LB_SETTOPINDEX:
      UpdateScrolls(true);
      break;
    case WM_MOUSEMOVE: {
      TkSkinManager* D = TkSkinManager::DefaultManager();
      if (D && IsWindowEnabled(AdaptedWnd) && D->HotWindow() != AdaptedWnd) D->SetHotWindow(AdaptedWnd);
      // A captured mouse may mean a drag selection that scrolls the content, so the bars have to
      // follow each move.
      if (!SkinData->PaintLocked && GetCapture()) UpdateScrolls(true);
      break;
    }
    case WM_PARENTNOTIFY:
      // New child windows are only noted here; the adapters are requested in RedrawSwitched when
      // WM_SETREDRAW turns drawing on.
      if (LOWORD(Message.WParam) == WM_CREATE && SkinManager && (SkinManager->SkinningRules & TkSkinManager::srThirdParty))
        ChildrenChanged = true;
      break;
    case CM_CONTROLLISTCHANGE:
      ChildrenChanged = true;
      break;
    default:
      break;
  }
}

void TkcEditWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcBaseWnd::SkinWndProc(Message);
    return;
  }
  if (BeforeChain(Message)) return;
  TkcBaseWnd::SkinWndProc(Message);
  // The chain may have detached the adapter, for example when the window goes away, so this is
  // checked again before the window is touched.
  if (!Detached) AfterChain(Message);
}

void RefreshEditWndAdapter(TkCommonData* SkinData, TkcEditWnd*& Adapter) {
  if (!SkinData) return;
  auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl);
  if (!owner) return;
  if (SkinData->HasActiveSkin(false)) {
    // A detached adapter no longer serves a window, so it is replaced by a new one on the
    // control's current handle. The caller's pointer is always updated, and deleting a null one is
    // harmless.
    if (Adapter && Adapter->Detached) {
      delete Adapter;
      Adapter = nullptr;
    }
    if (!Adapter)
      Adapter = NewAdapter<TkcEditWnd>(owner->Handle(), SkinData, SkinData->SkinManager(), SkinData->SkinSection(), true);
  } else {
    delete Adapter;
    Adapter = nullptr;
  }
}

void RegisterEditDialogAdapters() {
  auto make = [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
    // These windows belong to no control object, so no skin data is handed over; the branches
    // above for a missing HostControl then apply.
    return NewAdapter<TkcEditWnd>(W, nullptr, M, Section, Repaint);
  };
  SetDialogAdapterFactory(TkcDialogAdapterKind::Edit, make);
  SetDialogAdapterFactory(TkcDialogAdapterKind::ComboList, make);
}

}  // namespace skin
