/*
 * Skins an extended combo box by composing its whole face in a cache bitmap and copying that onto
 * the inner combo window. The inner combo and edit windows are subclassed through a map from
 * window handle to control and previous procedure, so their messages pass the control first. The
 * outer window's messages go through staged handlers: the opening, the skinned stage before the
 * standard processing, and the stage after it. Handlers mark the cache dirty and redraw the inner
 * window; the next paint rebuilds the cache. DroppedState, HasFocus and IsMouseOver decide how the
 * face looks, so they are set before the redraw that shows them.
 */
#include "skin/controls/combo_box_ex.h"

#include <mutex>
#include <unordered_map>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/label.h"
#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

// The inner combo and edit windows of each skinned extended combo box.
std::unordered_map<HWND, std::pair<TkCustomComboBoxEx*, WNDPROC>>& ComboExParts() {
  // A function-local static is built on first use, so the map exists whenever the first part is
  // hooked, whatever the order of static initialisation.
  static std::unordered_map<HWND, std::pair<TkCustomComboBoxEx*, WNDPROC>> map;
  return map;
}

// The margin in pixels that ButtonRect keeps between the button and the control's edge.
constexpr int ComboExBorder = 2;
constexpr UINT ComboExOdsHotLight = 0x0040;

}  // namespace

// The window procedure set on each hooked part. A window with no entry gets the default
// processing; WM_NCDESTROY, the last message a window receives, ends the hook; the rest goes to
// the owning control's ComboWndProc.
LRESULT ComboExPartProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto& map = ComboExParts();
  auto it = map.find(Wnd);
  if (it == map.end()) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  // The pair is copied, not bound by reference: old is still needed after the entry is erased
  // below.
  auto [combo, old] = it->second;
  // Windows can give a destroyed window's handle to a new one. A leftover entry would tie that new
  // window to this control and make HookPart skip it.
  if (Msg == WM_NCDESTROY) {
    map.erase(it);
    SetWindowLongPtrA(Wnd, GWLP_WNDPROC, LONG_PTR(old));
    return CallWindowProcA(old, Wnd, Msg, WParam, LParam);
  }
  return combo->ComboWndProc(Wnd, Msg, WParam, LParam);
}

// Takes the "COMBOBOX" section only when no section is set yet, so a section chosen earlier is
// kept.
TkCustomComboBoxEx::TkCustomComboBoxEx(TComponent* AOwner) : TkBoundInput(AOwner, TkControlKind::ComboBoxEx) {
  RegisterComboBoxExSkinControls();
  if (FSkinData->SkinSection().empty()) FSkinData->SetSkinSection("COMBOBOX");
  MakeBoundLabel();
}

// Removes what still points at this control. A part window that outlives its entry finds nothing
// in ComboExPartProc and gets the default processing instead of a call into a destroyed object.
TkCustomComboBoxEx::~TkCustomComboBoxEx() {
  Destroying();
  ForgetListWindow();
  // Erasing invalidates the iterator, so the loop goes on from the one erase returns and steps
  // with std::next only when the entry stays.
  for (auto it = ComboExParts().begin(); it != ComboExParts().end();)
    it = it->second.first == this ? ComboExParts().erase(it) : std::next(it);
  FBoundLabel.reset();
}

void TkCustomComboBoxEx::ForgetListWindow() { ForgetComboListWindow(ListBoxWindow, FListAdapter); }

// Setting the same value again returns early and causes no redraw.
void TkCustomComboBoxEx::SetShowButton(bool Value) {
  if (Value == FShowButton) return;
  FShowButton = Value;
  FSkinData->RedrawOwner(false);
}

// The style is added after the inherited call has filled Params, so it joins the standard styles
// instead of being overwritten by them.
void TkCustomComboBoxEx::CreateParams(TCreateParams& Params) {
  TCustomComboBoxEx::CreateParams(Params);
  Params.Style |= CBS_OWNERDRAWFIXED;
}

// The inherited call comes first because the parts can be hooked only once their windows exist;
// HookPart passes over a part that is null, such as the edit of a style without one.
void TkCustomComboBoxEx::CreateWnd() {
  TCustomComboBoxEx::CreateWnd();
  FSkinData->SetupSkinState();
  HookPart(FInnerCombo);
  HookPart(FInnerEdit);
  TkSkinManager* M = FSkinData->SkinManager();
  if (M && FSkinData->HasActiveSkin(false)) SetListColors();
}

// The list adapter is let go before the standard code destroys the windows, so it does not outlast
// the list it is attached to.
void TkCustomComboBoxEx::DestroyWnd() {
  ForgetListWindow();
  TCustomComboBoxEx::DestroyWnd();
}

// Hooks a window at most once. A second hook would store ComboExPartProc itself as the previous
// procedure, and passing a message on would then call it again without end. The entry is written
// before the procedure is swapped, so the first message already finds it.
void TkCustomComboBoxEx::HookPart(HWND Wnd) {
  if (!Wnd || ComboExParts().count(Wnd)) return;
  auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWLP_WNDPROC));
  ComboExParts()[Wnd] = {this, old};
  SetWindowLongPtrA(Wnd, GWLP_WNDPROC, LONG_PTR(&ComboExPartProc));
}

// The section's colours for the control and its list, unless the control has its own.
void TkCustomComboBoxEx::SetListColors() {
  TkCommonData& d = *FSkinData;
  TkSkinManager* M = d.SkinManager();
  // Without a skin manager or a matching section the index is -1, and the control's colours stay
  // as they are.
  const int section = M ? M->FindSectionIndex(d.SkinSection()) : -1;
  if (section < 0) return;
  const auto& sec = M->gd()[size_t(section)];
  if (!d.CustomColor) SetColor(sec.Color);
  if (!d.CustomFont) Font()->SetColor(TColor(ColorToRGB(sec.FontColor[0])));
}

// The button's place in the control: at the right, or at the left in right-to-left layout. With a
// width of 145, a height of 22 and a scroll bar width of 17 it is 126 to 143 across and 2 to 20
// down. A simple style or a hidden button gives zero width, but Left still serves PrepareCache as
// the text's limit.
TRect TkCustomComboBoxEx::ButtonRect() const {
  const int w = Style() != TComboBoxExStyle::csExSimple && FShowButton ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  const int left = UseRightToLeftAlignment() ? ComboExBorder : Width() - w - ComboExBorder;
  return TRect(left, ComboExBorder, left + w, Height() - ComboExBorder);
}

int TkCustomComboBoxEx::ButtonGlyphHeight() { return ComboButtonGlyphHeight(*FSkinData); }

// An open list outranks hover and focus: state 2 is chosen first, then 1, else 0.
void TkCustomComboBoxEx::PaintButton() {
  TkCommonData& d = *FSkinData;
  PaintComboButton(d, ButtonRect(), DroppedState ? 2 : d.IsHotOrFocused() ? 1 : 0, Height());
}

// The HasFocus flag answers first; otherwise the real focus is compared with the control and both
// inner windows, as any of the three may hold it.
bool TkCustomComboBoxEx::FocusedNow() {
  if (FSkinData->HasFocus) return true;
  if (!HandleAllocated()) return false;
  HWND f = GetFocus();
  return f && (f == Handle() || f == FInnerCombo || (FInnerEdit && f == FInnerEdit));
}

// Rebuilds the face from back to front: the parent's background and skin section, the button, the
// chosen item, then the disabled look over all of it. The dirty flag is cleared only at the end,
// so an early return for an empty cache leaves it set.
bool TkCustomComboBoxEx::PrepareCache() {
  TkCommonData& d = *FSkinData;
  d.PrepareCacheBitmap();
  TkBitmap32& cache = *d.CacheBitmap;
  // A simple combo keeps its list in view, so the cache covers only the strip above it. With the
  // list's top at 124 and the control's at 100 on screen it is 24 high; before the list is known,
  // the item height plus 8 stands in. The minimum of 1 keeps the bitmap from being empty.
  if (Style() == TComboBoxExStyle::csExSimple) {
    int h = ItemHeight() + 8;
    RECT lr, cr;
    if (ListBoxWindow && GetWindowRect(ListBoxWindow, &lr) && GetWindowRect(Handle(), &cr)) h = lr.top - cr.top;
    cache.SetSize(Width(), std::max(1, h));
  }
  if (cache.Empty()) return false;
  TkcCacheInfo bg;
  d.GetParentCacheInfo(bg);
  PaintSkinDataItem(d, bg, FaceState(d), TRect(0, 0, Width(), cache.Height()), TPoint(Left(), Top()), cache, false);
  if (Style() != TComboBoxExStyle::csExSimple) {
    if (FShowButton) PaintButton();
    const TRect b = ButtonRect();
    // The item gets the room beside the button. For a width of 145 and a 17 pixel button it runs
    // from 3 to 125, or from 20 to 144 in right-to-left layout.
    const TRect text = UseRightToLeftAlignment() ? TRect(b.Width() + 3, 3, Width() - 1, Height() - 3)
                                                 : TRect(3, 3, b.Left - 1, Height() - 3);
    UINT state = ODS_COMBOBOXEDIT;
    // Only the drop-down list style shows its face as selected when focused; the editable style
    // has an edit window with a selection of its own.
    if (FocusedNow() && Style() == TComboBoxExStyle::csExDropDownList && Enabled()) state |= ODS_SELECTED | ODS_FOCUS;
    // The null DC makes DrawSkinItem draw into the cache. Without a window handle the index is -1,
    // which gives an item with no caption or image.
    DrawSkinItem(HandleAllocated() ? ItemIndex() : -1, text, nullptr, state);
  }
  if (!Enabled()) ApplyFrameDisabledLook(this, d, FDisabledKind, bg);
  d.BackgroundDirty = false;
  return true;
}

// Copies the face to DC, rebuilding the cache first when it is dirty or empty. For a null DC it
// borrows one from the inner combo and must release it again; a DC passed in stays the caller's.
void TkCustomComboBoxEx::PaintToDC(HDC DC) {
  if (!HandleAllocated() || !FInnerCombo) return;
  TkCommonData& d = *FSkinData;
  if (d.BackgroundDirty || !d.CacheBitmap || d.CacheBitmap->Empty()) PrepareCache();
  FillControlCorners(d, FaceState(d), AllCorners);
  if (!d.CacheBitmap || d.CacheBitmap->Empty()) return;
  const bool own = DC == nullptr;
  HDC dc = own ? GetDC(FInnerCombo) : DC;
  // While the list is open only the button's rectangle is copied, so the rest of the window keeps
  // what it shows.
  if (DroppedState) {
    const TRect b = ButtonRect();
    BlitToDc(dc, b.Left, b.Top, b.Width(), b.Height(), *d.CacheBitmap, b.Left, b.Top);
  } else {
    BlitToDc(dc, 0, 0, Width(), std::min(Height(), d.CacheBitmap->Height()), *d.CacheBitmap, 0, 0);
  }
  if (own) ReleaseDC(FInnerCombo, dc);
}

// Draws one item for a WM_DRAWITEM. False, without a skin or a draw structure, leaves the message
// to the standard processing.
bool TkCustomComboBoxEx::DrawItemMessage(TMessage& M) {
  if (!FSkinData->HasActiveSkin(false)) return false;
  auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
  if (!di) return false;
  UINT state = di->itemState & (ODS_SELECTED | ODS_FOCUS | ODS_COMBOBOXEDIT | ODS_DISABLED);
  // A hot-lit item is drawn like a selected one.
  if (di->itemState & ComboExOdsHotLight) state |= ODS_SELECTED;
  // Windows sends an item ID of all one bits when there is no item; the cast turns it into -1,
  // which DrawSkinItem treats as no valid index.
  DrawSkinItem(int(di->itemID), TRect(di->rcItem.left, di->rcItem.top, di->rcItem.right, di->rcItem.bottom), di->hDC,
               state);
  M.Result = 1;
  return true;
}

// Fills a look from the control and the item, has ComposeComboItem make the picture, then copies
// it to DC or, when DC is null, into the cache at Rect. An empty rectangle or an absent skin
// manager draws nothing but still counts as handled.
bool TkCustomComboBoxEx::DrawSkinItem(int Index, const TRect& Rect, HDC DC, UINT State) {
  TkCommonData& d = *FSkinData;
  if (Rect.Width() <= 0 || Rect.Height() <= 0 || !d.SkinManager()) return true;
  TkComboItemLook look;
  look.Font = Font();
  look.Enabled = Enabled() && !(State & ODS_DISABLED);
  look.EditPart = State & ODS_COMBOBOXEDIT;
  look.Selected = State & ODS_SELECTED;
  look.Focused = State & ODS_FOCUS;
  const bool editable = Style() == TComboBoxExStyle::csExDropDown;
  look.SelectionBehindText = editable;
  look.EditSelectionPlain = Style() != TComboBoxExStyle::csExDropDownList;
  look.ValidIndex = Index >= 0 && Index < ItemsEx()->Count();
  TComboExItem* item = look.ValidIndex ? ItemsEx()->Items(Index) : nullptr;
  if (item) {
    look.Text = item->Caption();
    look.Indent = item->Indent();
    // The selected image is for the face only. With image 2 and selected image 5 the face shows 5
    // and the list 2; with a selected image of -1 both show 2.
    const bool selectedImage = look.EditPart && item->SelectedImageIndex() >= 0;
    look.ImageIndex = selectedImage ? item->SelectedImageIndex() : item->ImageIndex();
  }
  look.Images = Images();
  if (editable && look.EditPart) {
    look.ShowsTypedText = true;
    look.TypedText = HandleAllocated() ? GetText() : std::string();
  }
  const TkBitmap32 picture = ComposeComboItem(d, Rect, look);
  if (DC) {
    BlitToDc(DC, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), picture, 0, 0);
    // The focus rectangle is drawn only when the skin has no "SELECTION" section. DrawFocusRect
    // works by XOR, so it has to follow the fresh copy of the picture: drawn twice over the same
    // pixels it would vanish.
    if (look.Focused && d.SkinManager()->FindSectionIndex("SELECTION") < 0) {
      RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
      DrawFocusRect(DC, &r);
    }
  } else if (d.CacheBitmap) {
    CopyRect(*d.CacheBitmap, Rect.Left, Rect.Top, picture, TRect(0, 0, Rect.Width(), Rect.Height()));
  }
  return true;
}

// RDW_UPDATENOW paints before the call returns, so the state the face depends on must be set
// beforehand.
void TkCustomComboBoxEx::RedrawInner(bool Children) {
  if (!FInnerCombo) return;
  RedrawWindow(FInnerCombo, nullptr, nullptr, RDW_UPDATENOW | RDW_INVALIDATE | (Children ? RDW_ALLCHILDREN : 0));
}

bool TkCustomComboBoxEx::ReadOnlyDiscards(const TMessage& M) const {
  if (!FReadOnly) return false;
  // Of the notifications, those that change the choice or text or open the list are held back.
  // CBN_CLOSEUP passes, so DroppedState can still be reset.
  if (M.Msg == WM_COMMAND || M.Msg == CN_COMMAND) {
    const WORD code = HIWORD(M.WParam);
    return code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == CBN_DROPDOWN;
  }
  return ComboReadOnlyKey(M, false);
}

bool TkCustomComboBoxEx::ExSuiteCommand(TMessage& M) {
  TkCommonData& d = *FSkinData;
  // An animation frame redraws the face but returns false, so the message goes on to the later
  // stages.
  if (SuiteSubCommand(uint32_t(M.WParam)) == scPaintAnimFrame) {
    d.BackgroundDirty = true;
    RedrawInner(false);
    return false;
  }
  return ComboSuiteCommand(
      this, d, FListAdapter.get(), M,
      [this, &d] {
        // The colours are taken from the new skin before the redraw, which would otherwise show
        // the old ones.
        if (d.HasActiveSkin(false)) SetListColors();
        d.BackgroundDirty = true;
        if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
      },
      [this] {
        ForgetListWindow();
        RedrawInner(true);
      });
}

// Runs with or without a skin. Suite commands come first, then the read-only lock, so a discarded
// message reaches no later handler; item drawing is left out while a skinned control's painting is
// locked.
bool TkCustomComboBoxEx::OpeningMessage(TMessage& M) {
  if (M.Msg == SuiteMessage && ExSuiteCommand(M)) return true;
  if (ReadOnlyDiscards(M)) {
    if (M.Msg == WM_COMMAND || M.Msg == CN_COMMAND) M.Result = 1;
    return true;
  }
  return M.Msg == WM_DRAWITEM && !(FSkinData->PaintLocked && FSkinData->HasActiveSkin(false)) && DrawItemMessage(M);
}

// The drop-down state answers the region's question; the bound label follows.
void TkCustomComboBoxEx::FollowUp(TMessage& M) {
  if (M.Msg == SuiteMessage && SuiteSubCommand(uint32_t(M.WParam)) == scRegionApplied) M.Result = DroppedState ? 1 : 0;
  TkBoundInput::FollowUp(M);
}

bool TkCustomComboBoxEx::SharedMessage(TMessage& M) {
  // The common handler stands first in the condition because it must see every message that gets
  // here; its answer ends the processing only for the suite message.
  return CommonControlMessage(M, FSkinData.get()) && M.Msg == SuiteMessage;
}

// With a skin, before the standard processing: one handler per message; true when the message
// ends here.
bool TkCustomComboBoxEx::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS:
    case CM_ENTER:
    case WM_KILLFOCUS:
    case CM_EXIT:
      return FocusChanged(M);
    case WM_SETFONT:
    case CB_SETITEMHEIGHT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    // These only mark the cache as stale and let the standard processing go on; the next paint of
    // the inner combo rebuilds the face.
    case CM_MOUSEWHEEL: FSkinData->BackgroundDirty = true; return false;
    // Clearing the list window here lets the next WM_CTLCOLORLISTBOX attach a fresh adapter to the
    // list.
    case WM_STYLECHANGED: ForgetListWindow(); return false;
    case WM_COMMAND: WMCommand(M); return false;
    case WM_CTLCOLORLISTBOX: WMCtlColorListBox(M); return false;
    case WM_PRINTCLIENT: WMPrintClient(M); return true;
    case CN_COMMAND: CNCommand(M); return false;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: return MouseEnterLeave(M);
    default: return false;
  }
}

// After the standard processing: the face shows the chosen item, its caption and image.
void TkCustomComboBoxEx::AfterStandard(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
    case CB_SETCURSEL:
    case CM_TEXTCHANGED:
    // an item's caption or image may be the one the face shows
    case CBEM_SETITEMA:
    case CBEM_INSERTITEMA:
    case CBEM_DELETEITEM:
    case CB_RESETCONTENT: RedrawFace(false); break;
    // The children are redrawn too, because the edit paints itself when enabled and shows the
    // cached face when disabled.
    case CM_ENABLEDCHANGED: RedrawFace(true); break;
    default: break;
  }
}

void TkCustomComboBoxEx::ChangeEvent() {
  TkBoundInput::ChangeEvent();
  if (PassedSkinnedStandard()) RedrawFace(false);
}

void TkCustomComboBoxEx::RedrawFace(bool Children) {
  // Without the dirty mark PaintToDC would copy the old cache again.
  FSkinData->BackgroundDirty = true;
  RedrawInner(Children);
}

// The focus comes or goes once (the inner windows pass it on); leaving closes the list. False
// leaves the message to the standard processing.
bool TkCustomComboBoxEx::FocusChanged(TMessage& M) {
  const bool entering = M.Msg == WM_SETFOCUS || M.Msg == CM_ENTER;
  // The standard processing below can move the focus between the windows and bring further focus
  // messages here; the guard sends those straight on, so the state changes once.
  if (FFocusGuard || (entering && !CanFocus())) return false;
  TkCommonData& d = *FSkinData;
  FFocusGuard = true;
  // The list is closed while HasFocus still has its old value; the flags and the repaint for the
  // lost focus follow.
  if (!entering && DroppedState && FInnerCombo) SendMessageA(FInnerCombo, CB_SHOWDROPDOWN, FALSE, 0);
  d.HasFocus = entering;
  d.IsMouseOver = false;
  d.BackgroundDirty = true;
  // The standard processing is called from here, between the state change and the redraw. The true
  // returned at the end keeps the message from being processed a second time.
  TCustomComboBoxEx::WndProc(M);
  FFocusGuard = false;
  RedrawInner(false);
  return true;
}

// The face is painted by the inner combo window; the outer one paints neither a background nor a
// frame.
bool TkCustomComboBoxEx::EraseBackgroundEvent(TkPaintInfo& E) {
  // A nonzero result tells Windows that the background is already erased.
  E.Message.Result = 1;
  return true;
}

bool TkCustomComboBoxEx::PaintFrameEvent(TkPaintInfo& E) {
  FSkinData->PaintLocked = FSkinData->IsUpdating();
  E.Message.Result = 0;
  return true;
}

void TkCustomComboBoxEx::WMCommand(TMessage& M) {
  if (HIWORD(M.WParam) != CBN_CLOSEUP) return;
  DroppedState = false;
  RedrawFace(false);
}

// The drop-down list shown for the first time gets its adapter.
void TkCustomComboBoxEx::WMCtlColorListBox(TMessage& M) {
  // Windows sends this message each time the list is about to be drawn, so a list window already
  // known is left alone; otherwise each drawing would attach it anew.
  if (ControlLoading(this) || ListBoxWindow || !M.LParam) return;
  AttachComboListWindow(reinterpret_cast<HWND>(M.LParam), *FSkinData, Style() == TComboBoxExStyle::csExSimple,
                        ListBoxWindow, FListAdapter);
}

void TkCustomComboBoxEx::WMPrintClient(TMessage& M) {
  FSkinData->PaintLocked = false;
  PaintToDC(reinterpret_cast<HDC>(M.WParam));
}

void TkCustomComboBoxEx::CNCommand(TMessage& M) {
  TkCommonData& d = *FSkinData;
  // Opening only marks the face dirty, and the next paint shows the button in state 2. Closing
  // resets DroppedState before the mouse leave is sent, since MouseEnterLeave hands that flag on
  // as the list's open state.
  if (HIWORD(M.WParam) == CBN_DROPDOWN) {
    DroppedState = true;
    d.BackgroundDirty = true;
  } else if (HIWORD(M.WParam) == CBN_CLOSEUP) {
    d.BackgroundDirty = true;
    DroppedState = false;
    Perform(CM_MOUSELEAVE, 0, 0);
    RedrawInner(false);
  }
}

bool TkCustomComboBoxEx::MouseEnterLeave(TMessage& M) {
  // In the form designer hover has no effect, and the message stays with the standard processing.
  if (ComponentState().Contains(csDesigning)) return false;
  ComboMouseEnterLeave(this, *FSkinData, DroppedState, M, [this] { RedrawInner(false); },
                       [this](TMessage& Msg) { TCustomComboBoxEx::WndProc(Msg); });
  return true;
}

// The inner combo and edit windows: read-only input is dropped, then the skinned paint; the rest
// goes to their own procedure.
LRESULT TkCustomComboBoxEx::ComboWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Read before a handler runs, so the procedure is still at hand if the handling removes the
  // window's entry.
  WNDPROC old = ComboExParts()[Wnd].second;
  // The lock stands before the skin test, so it holds without a skin as well.
  if (FReadOnly)
    if (const std::optional<LRESULT> r = ReadOnlyPartMessage(Msg, WParam, LParam)) return *r;
  if (Msg == SuiteMessage && SuiteSubCommand(uint32_t(WParam)) == scMouseOut) Perform(CM_MOUSELEAVE, 0, 0);
  if (FSkinData->HasActiveSkin(false) && !ControlDestroying(this))
    if (const std::optional<LRESULT> r = SkinnedPartMessage(Wnd, Msg, WParam, LParam, old)) return *r;
  return CallWindowProcA(old, Wnd, Msg, WParam, LParam);
}

// A read-only combo keeps its choice: no typing, editing or opening; the answer when dropped.
std::optional<LRESULT> TkCustomComboBoxEx::ReadOnlyPartMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // A value ends the message with that result; nullopt lets ComboWndProc go on. The double click
  // is caught along with the single one, as it would open the list too.
  switch (Msg) {
    case WM_DRAWITEM: return PartDrawItem(Msg, WParam, LParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_CHAR:
    case CN_SYSKEYDOWN:
    case CN_SYSCHAR: return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: PartButtonDown(); return 0;
    default: return std::nullopt;
  }
}

std::optional<LRESULT> TkCustomComboBoxEx::PartDrawItem(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  if (DrawItemMessage(m)) return m.Result;
  return std::nullopt;
}

// A read-only combo only takes the focus: its list does not open.
void TkCustomComboBoxEx::PartButtonDown() {
  if (CanFocus()) SetFocus();
}

// With a skin the inner combo shows the face and the control's hover; the answer when handled.
std::optional<LRESULT> TkCustomComboBoxEx::SkinnedPartMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam,
                                                              WNDPROC Old) {
  const bool combo = Wnd == FInnerCombo;
  // Painting, erasing and the frame are taken over for the inner combo alone; the edit keeps its
  // own, except for its painting while disabled. A mouse move is only noted and still reaches the
  // part's procedure.
  switch (Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return PartFocusChanged(Wnd, Msg, WParam, LParam, Old);
    case WM_PAINT: return combo ? PaintComboPart(Wnd, WParam) : PaintEditPart(Wnd);
    case WM_ERASEBKGND: return combo ? std::optional<LRESULT>(0) : std::nullopt;
    case WM_NCPAINT: return combo ? std::optional<LRESULT>(1) : std::nullopt;
    case WM_MOUSEMOVE: PartMouseMove(Wnd); return std::nullopt;
    default: return std::nullopt;
  }
}

// The part changes its focus with redrawing off; the control repaints once for it.
LRESULT TkCustomComboBoxEx::PartFocusChanged(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, WNDPROC Old) {
  SendMessageA(Wnd, WM_SETREDRAW, FALSE, 0);
  const LRESULT r = CallWindowProcA(Old, Wnd, Msg, WParam, LParam);
  // The part's own focus handling may end in its destruction, so the handle is tested before
  // redrawing is turned back on.
  if (IsWindow(Wnd)) SendMessageA(Wnd, WM_SETREDRAW, TRUE, 0);
  return r;
}

LRESULT TkCustomComboBoxEx::PaintComboPart(HWND Wnd, WPARAM WParam) {
  // A nonzero WParam is a DC to draw into, so no BeginPaint is needed.
  if (WParam) {
    PaintToDC(reinterpret_cast<HDC>(WParam));
    return 0;
  }
  TkCommonData& d = *FSkinData;
  PAINTSTRUCT ps{};
  // BeginPaint and EndPaint run even while the control is updating and nothing is drawn: they
  // validate the window, and without them Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(Wnd, &ps);
  d.PaintLocked = d.IsUpdating();
  if (!d.PaintLocked) PaintToDC(dc);
  EndPaint(Wnd, &ps);
  return 0;
}

// A disabled edit shows the face under it; an enabled one paints itself.
std::optional<LRESULT> TkCustomComboBoxEx::PaintEditPart(HWND Wnd) {
  if (Enabled()) return std::nullopt;
  TkCommonData& d = *FSkinData;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(Wnd, &ps);
  RECT r;
  GetWindowRect(Wnd, &r);
  // Turns the edit's screen corner into the inner combo's coordinates, which are the cache's. An
  // edit at 105, 203 over a combo whose client area starts at 100, 200 copies from 5, 3.
  POINT p{r.left, r.top};
  ::ScreenToClient(FInnerCombo, &p);
  if (d.CacheBitmap && !d.CacheBitmap->Empty())
    BlitToDc(dc, 0, 0, r.right - r.left, r.bottom - r.top, *d.CacheBitmap, p.x, p.y);
  EndPaint(Wnd, &ps);
  return 0;
}

void TkCustomComboBoxEx::PartMouseMove(HWND Wnd) {
  // Mouse moves arrive in a stream; testing IsMouseOver sends the enter message only while the
  // control is not yet hot.
  if (Wnd == FInnerCombo && FSkinData->SkinManager() && !FSkinData->IsMouseOver) Perform(CM_MOUSEENTER, 0, 0);
}

// Each constructor calls this, and call_once makes the repeats harmless. The base combo, the label
// and the frame types are registered before the class whose properties use them.
void RegisterComboBoxExSkinControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComboBoxExControls();
    RegisterLabelControls();
    RegisterControlFrameTypes();
    DefineClass<TkCustomComboBoxEx, TCustomComboBoxEx>("TkCustomComboBoxEx")
        .ObjectProperty("BoundLabel", &TkCustomComboBoxEx::BoundLabel, nullptr)
        .Property("DisabledKind", &TkCustomComboBoxEx::DisabledKind, &TkCustomComboBoxEx::SetDisabledKind)
        .Default(DefaultDisabledKind)
        .Property("ShowButton", &TkCustomComboBoxEx::ShowButton, &TkCustomComboBoxEx::SetShowButton)
        .Default(true)
        .ObjectProperty("SkinData", &TkCustomComboBoxEx::SkinData, nullptr)
        .Property("ReadOnly", &TkCustomComboBoxEx::ReadOnly, &TkCustomComboBoxEx::SetReadOnly)
        .Default(false);
  });
}

}  // namespace skin
