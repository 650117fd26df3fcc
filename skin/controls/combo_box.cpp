/*
 * Paints a combo box as one cached image and steers the messages of its window, its edit child and
 * its drop-down list. A change sets BackgroundDirty; PaintToDC then has PrepareCache rebuild the
 * cache (skin, current item, button) and copies from it what the style and the focus call for.
 * List rows and the face's item both go through DrawItem, which composes a skinned row or draws a
 * plain one. Message handlers return true when the message ends with them, so those that run the
 * standard processing themselves must do so. The free functions work on the shared skin data
 * instead of the class, so they need no TkCustomComboBox.
 */
#include "skin/controls/combo_box.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/glass_image_list.h"
#include "skin/controls/label.h"
#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/colors.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/glyphs.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

// The edit child of each skinned combo box, for the window procedure that filters it.
std::unordered_map<HWND, TkCustomComboBox*>& ComboEditChildren() {
  // The pointers do not own the combos. HookEditChild adds an entry; the edit's WM_NCDESTROY or
  // the combo's destructor takes it out.
  static std::unordered_map<HWND, TkCustomComboBox*> map;
  return map;
}

// The bits are tested one by one, so states combine: ODS_SELECTED with ODS_FOCUS gives odSelected
// and odFocused. Bits not listed here are dropped.
TOwnerDrawState ComboDrawStates(UINT S) {
  TOwnerDrawState r;
  if (S & ODS_SELECTED) r.Include(TOwnerDrawStateItem::odSelected);
  if (S & ODS_DISABLED) r.Include(TOwnerDrawStateItem::odDisabled);
  if (S & ODS_FOCUS) r.Include(TOwnerDrawStateItem::odFocused);
  if (S & 0x1000) r.Include(TOwnerDrawStateItem::odComboBoxEdit);
  return r;
}

// PrepareCache insets the item by this width and PaintToDC copies a frame of the same width around
// a live edit, so both must use the one value.
constexpr int ComboFrameWidth = 3;

}  // namespace

// Runs for each hooked edit window. A window that is no longer in the map gets the default
// processing, because its combo may be gone.
LRESULT ComboEditChildProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto& map = ComboEditChildren();
  auto it = map.find(Wnd);
  if (it == map.end()) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  TkCustomComboBox* combo = it->second;
  WNDPROC old = combo->FEditProc;
  // The entry goes before the message is passed on, so a later window with the same handle value
  // is not taken for this combo's edit. FEditChild is cleared only if it still names this window,
  // since HookEditChild may have stored a newer one.
  if (Msg == WM_NCDESTROY) {
    map.erase(it);
    if (combo->FEditChild == Wnd) combo->FEditChild = nullptr;
    return CallWindowProcA(old, Wnd, Msg, WParam, LParam);
  }
  return combo->EditChildMessage(Wnd, Msg, WParam, LParam);
}

LRESULT TkCustomComboBox::EditChildMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Returning 0 here keeps keys, cut, paste, clear and undo from the edit, so they cannot change
  // the text. Messages not listed, such as WM_COPY, go on as usual.
  if (FReadOnly) {
    switch (Msg) {
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_SYSKEYUP:
      case WM_CUT:
      case WM_PASTE:
      case WM_CLEAR:
      case WM_UNDO:
      case CN_KEYDOWN:
      case CN_CHAR:
      case CN_SYSKEYDOWN:
      case CN_SYSCHAR: return 0;
      default: break;
    }
  }
  if (FSkinData && FSkinData->HasActiveSkin(false) && !ControlDestroying(this)) {
    // An idle combo shows its cached face; only a focused, editable one lets the edit paint.
    const bool editPaints = Style() == TComboBoxStyle::csSimple ||
                            ((ComboFocused() || FSkinData->HasFocus) && Enabled() && !FReadOnly);
    if (!editPaints) {
      if (Msg == WM_PAINT) {
        // The window must be validated although nothing is drawn: Windows keeps sending WM_PAINT
        // as long as the update region is not empty.
        ValidateRect(Wnd, nullptr);
        return 0;
      }
      // Answering 1 without drawing leaves the face that PaintToDC copied over this area
      // untouched.
      if (Msg == WM_ERASEBKGND || Msg == WM_NCPAINT) return 1;
    }
  }
  return CallWindowProcA(FEditProc, Wnd, Msg, WParam, LParam);
}

TkCustomComboBox::TkCustomComboBox(TComponent* AOwner) : TkBoundInput(AOwner, TkControlKind::Edit) {
  TCustomComboBox::SetDropDownCount(16);
  // A section name that is already set is kept; the default fills only an empty one.
  if (FSkinData->SkinSection().empty()) FSkinData->SetSkinSection("COMBOBOX");
  MakeBoundLabel();
  FSkinData->SetupSkinState();
}

TkCustomComboBox::~TkCustomComboBox() {
  Destroying();
  ForgetListWindow();
  // From here on ComboEditChildProc can no longer find this object, so a late message to the edit
  // does not reach a destroyed combo.
  if (FEditChild) ComboEditChildren().erase(FEditChild);
  FEditChild = nullptr;
  FBoundLabel.reset();
}

void TkCustomComboBox::ForgetListWindow() { ForgetComboListWindow(ListBoxWindow, FListAdapter); }

// Works on the caller's own fields. Clearing List is what lets WMCtlColorListBox attach an adapter
// again the next time the list shows.
void ForgetComboListWindow(HWND& List, std::unique_ptr<TkControlAdapter>& Adapter) {
  // The list may already have been destroyed with its combo; the border styles are put back only
  // on a window that still exists.
  if (List && IsWindow(List)) {
    const LONG_PTR st = GetWindowLongPtrA(List, GWL_STYLE);
    SetWindowLongPtrA(List, GWL_STYLE, (st & ~LONG_PTR(WS_THICKFRAME)) | WS_BORDER);
  }
  Adapter.reset();
  List = nullptr;
}

// The handle is stored even when no adapter factory is registered, so the caller's test of
// ListWindow still stops a second attempt.
void AttachComboListWindow(HWND List, TkCommonData& Data, bool Simple, HWND& ListWindow,
                           std::unique_ptr<TkControlAdapter>& Adapter) {
  ListWindow = List;
  if (SkinServices().CreateComboListAdapter)
    Adapter = SkinServices().CreateComboListAdapter(List, nullptr, Data.SkinManager(), "EDIT", true, Simple);
}

void TkCustomComboBox::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  FSkinData->RedrawOwner(false);
}

void TkCustomComboBox::SetDropDownCount(int Value) {
  if (Value == DropDownCount()) return;
  TCustomComboBox::SetDropDownCount(Value);
}

// The style alone is not enough: without an OnDrawItem handler the control draws the text itself.
// PaintToDC and PrepareCache treat owner-drawn faces differently on this answer.
bool TkCustomComboBox::IsOwnerDrawn() const {
  return (Style() == TComboBoxStyle::csOwnerDrawFixed || Style() == TComboBoxStyle::csOwnerDrawVariable) &&
         bool(OnDrawItem);
}

// With a width of 100, a height of 24 and a scroll bar width of 17, the button is 18 wide: (80, 2,
// 98, 22), or (2, 2, 20, 22) when laid out right to left. The simple style or a hidden button
// gives an empty rectangle at the same edge.
TRect TkCustomComboBox::ButtonRect() const {
  const int w = Style() == TComboBoxStyle::csSimple || !ButtonVisible ? 0 : GetSystemMetrics(SM_CXVSCROLL) + 1;
  const int left = UseRightToLeftAlignment() ? 2 : Width() - w - 2;
  return TRect(left, 2, left + w, Height() - 2);
}

int TkCustomComboBox::ArrowGlyphHeight() const { return ComboButtonGlyphHeight(*FSkinData); }

// Without an active skin, or when the skin has no valid arrow mask, the height is 16.
int ComboButtonGlyphHeight(TkCommonData& D) {
  TkSkinManager* M = D.SkinManager();
  if (M && D.HasActiveSkin(false) && M->IsMaskIndexValid(M->ConstData.ComboGlyphMask))
    return MaskImageHeight(M->ma()[size_t(M->ConstData.ComboGlyphMask)]);
  return 16;
}

// The focus may sit on the combo, its edit or its list, and each counts. The HasFocus flag also
// counts, even while no window exists.
bool TkCustomComboBox::ComboFocused() {
  if (HandleAllocated()) {
    HWND f = GetFocus();
    if (f && (f == Handle() || (FEditChild && f == FEditChild) || (ListBoxWindow && f == ListBoxWindow))) return true;
  }
  return FSkinData && FSkinData->HasFocus;
}

void TkCustomComboBox::Invalidate() {
  // This only ever raises the flag; FocusLeft lowers it.
  if (FSkinData && ComboFocused()) FSkinData->HasFocus = true;
  TCustomComboBox::Invalidate();
}

// Scales the font height by the collected ratio, rounds to the nearest pixel and adds 2. A height
// of 13 at 3/2 gives (39 + 1) / 2 = 20, so 22. A denominator of 0 counts as 1, and the product is
// taken in 64 bits.
int TkCustomComboBox::TextItemHeight() const {
  const int h = FontTextSize(TextFontOf(Font()), "A").cy;
  const int d = ScaleDenominator != 0 ? ScaleDenominator : 1;
  return int((int64_t(h) * ScaleNumerator + d / 2) / d) + 2;
}

// The ratio builds up over calls, so 3/2 followed by 2/3 ends at 6/6, the original size. A real
// change recreates the window, because Windows asks for item heights when a combo is created.
void TkCustomComboBox::ChangeScale(int M, int D) {
  ScaleNumerator *= M;
  ScaleDenominator *= D;
  TCustomComboBox::ChangeScale(M, D);
  if (M != D && HandleAllocated()) RecreateWnd();
}

void TkCustomComboBox::CreateParams(TCreateParams& Params) {
  // The standard parameters come first, as the flags are added to them. CBS_HASSTRINGS is needed
  // with owner drawing, or the list would keep only item data and no texts.
  TCustomComboBox::CreateParams(Params);
  // The control draws its items itself in the plain styles too.
  if (Style() == TComboBoxStyle::csDropDown || Style() == TComboBoxStyle::csDropDownList)
    Params.Style |= CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
}

// Each new window brings a new edit child, so the hook has to be set again after every creation.
void TkCustomComboBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  FSkinData->SetupSkinState();
  HookEditChild();
}

void TkCustomComboBox::HookEditChild() {
  HWND edit = FindWindowExA(Handle(), nullptr, "EDIT", nullptr);
  // A drop-down list style has no edit child. Hooking the same child twice would store
  // ComboEditChildProc as its own predecessor, and CallWindowProcA would then recurse without end.
  if (!edit || edit == FEditChild) return;
  FEditChild = edit;
  // The old procedure and the map entry are in place before the new procedure is set, so the first
  // message to arrive through it finds both.
  FEditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
  ComboEditChildren()[edit] = this;
  SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(&ComboEditChildProc));
}

bool TkCustomComboBox::ReadOnlyDiscards(const TMessage& M) const { return FReadOnly && ComboReadOnlyKey(M, true); }

// Tells whether a read-only combo drops the message. The key range 0x20 to 0x28 holds space,
// paging, End, Home and the arrows, which would move the choice, as typed letters would; F4, which
// opens the list, is up to the caller. The Tab key press, 0x09, passes, so the focus can still
// move on.
bool ComboReadOnlyKey(const TMessage& M, bool WithF4) {
  const WPARAM key = M.WParam;
  switch (M.Msg) {
    case WM_CHAR: return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
    case CN_SYSCHAR:
      return (key >= 0x20 && key <= 0x28) || key == 0x39 || (key >= 0x41 && key <= 0x5A) || (WithF4 && key == VK_F4);
    default: return false;
  }
}

bool TkCustomComboBox::ComboSuiteCommand(TMessage& M) {
  // This question is answered here for the whole application; the other commands go to the shared
  // function, with two callbacks for the steps that need this class.
  if (SuiteSubCommand(uint32_t(M.WParam)) == scAskApplication) {
    M.Result = reinterpret_cast<LRESULT>(Application);
    return true;
  }
  return skin::ComboSuiteCommand(this, *FSkinData, FListAdapter.get(), M, [this] { Repaint(); },
                                 [this] {
                                   ForgetListWindow();
                                   Invalidate();
                                 });
}

// Returns true when the command is finished. Skin commands from another manager return false
// before anything changes.
bool ComboSuiteCommand(TWinControl* C, TkCommonData& d, TkControlAdapter* ListAdapter, TMessage& M,
                       const std::function<void()>& Repaint, const std::function<void()>& Unskinned) {
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scSkinLoaded:
      if (!FromOwnManager(d, M.LParam)) return false;
      CommonControlMessage(M, &d);
      if (ListAdapter) ListAdapter->HandleSuiteMessage(M);
      return true;
    case scSkinUnloaded:
      if (!FromOwnManager(d, M.LParam)) return false;
      CommonControlMessage(M, &d);
      // Colours the owner has set for itself survive the unloading; only those that followed the
      // skin go back to the system's window colours.
      if (!d.CustomColor) C->SetColor(clWindow);
      if (!d.CustomFont) C->Font()->SetColor(clWindowText);
      Unskinned();
      return true;
    case scRepaintSkin:
      if (!FromOwnManager(d, M.LParam)) return false;
      CommonControlMessage(M, &d);
      Repaint();
      return true;
    case scParentUpdateDone:
      // Acts only if painting was held back. PaintToDC raises PaintLocked and returns without
      // drawing during an update, so the missed paint is made up for here.
      if (!d.IsUpdating() && !d.PaintLocked) return false;
      d.PaintLocked = false;
      Repaint();
      return true;
    case scIsSkinned: M.Result = 1; return true;
    // The hot state is cleared through the normal leave handling, yet false lets the command
    // travel on.
    case scMouseOut: C->Perform(CM_MOUSELEAVE, 0, 0); return false;
    default: return false;
  }
}

// Runs its tests in a fixed order: suite commands first, then what a read-only combo refuses, then
// drawing and measuring. A read-only combo still answers suite commands for that reason.
bool TkCustomComboBox::OpeningMessage(TMessage& M) {
  if (M.Msg == SuiteMessage && ComboSuiteCommand(M)) return true;
  if (ReadOnlyDiscards(M)) return true;
  if (FReadOnly && (M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK)) {
    // A read-only combo only takes the focus: its list does not open.
    if (CanFocus()) SetFocus();
    // The message ends here, so the standard processing would not raise the double click event.
    if (M.Msg == WM_LBUTTONDBLCLK) DblClick();
    return true;
  }
  if (M.Msg == CN_DRAWITEM) {
    DrawItemMessage(M);
    return true;
  }
  // CreateParams makes csDropDown and csDropDownList owner-drawn, so Windows asks for their item
  // height and it is answered here. The two owner-draw styles fall through to the standard
  // handling.
  if (M.Msg == CN_MEASUREITEM && Style() != TComboBoxStyle::csOwnerDrawFixed &&
      Style() != TComboBoxStyle::csOwnerDrawVariable) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam)->itemHeight = UINT(TextItemHeight());
    M.Result = TRUE;
    return true;
  }
  return false;
}

// Every item is drawn by the control, skin or not.
void TkCustomComboBox::DrawItemMessage(TMessage& M) {
  auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
  // The device context is borrowed from the message, so its state is saved and restored, and the
  // canvas lets go of it before the restore.
  const int saved = SaveDC(di->hDC);
  Canvas()->SetHandle(di->hDC);
  Canvas()->Font()->Assign(Font());
  // For an empty combo itemID is all ones, which becomes -1 here; DrawItem then paints the
  // background without an item's text.
  DrawItem(int(di->itemID), TRect(di->rcItem.left, di->rcItem.top, di->rcItem.right, di->rcItem.bottom),
           ComboDrawStates(di->itemState));
  Canvas()->SetHandle(nullptr);
  RestoreDC(di->hDC, saved);
  M.Result = TRUE;
}

void TkCustomComboBox::UnskinnedMessage(TMessage& M) {
  TCustomComboBox::WndProc(M);
  if (M.Msg == CM_FONTCHANGED && !ControlLoading(this)) CMFontChanged();
}

// CommonControlMessage sees each message given to this method, but its true result ends the
// processing only for suite messages.
bool TkCustomComboBox::SharedMessage(TMessage& M) {
  return CommonControlMessage(M, FSkinData.get()) && M.Msg == SuiteMessage;
}

void TkCustomComboBox::MouseEnterLeave(TMessage& M) {
  if (ComponentState().Contains(csDesigning)) {
    TCustomComboBox::WndProc(M);
    return;
  }
  ComboMouseEnterLeave(this, *FSkinData, DroppedDown(), M, [this] { Repaint(); },
                       [this](TMessage& Msg) { TCustomComboBox::WndProc(Msg); });
}

// While the list is open the look does not change. A leave with the cursor still inside the window
// returns without the standard processing, so IsMouseOver stays set.
void ComboMouseEnterLeave(TWinControl* C, TkCommonData& d, bool ListOpen, TMessage& M,
                          const std::function<void()>& Redraw, const std::function<void(TMessage&)>& Standard) {
  if (ListOpen) {
    Standard(M);
    return;
  }
  const bool enter = M.Msg == CM_MOUSEENTER;
  if (!enter && C->HandleAllocated()) {
    POINT p;
    RECT r;
    GetCursorPos(&p);
    GetWindowRect(C->Handle(), &r);
    // Moving onto the combo's own edit or list is no leave.
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return;
  }
  // A repeated enter, for example on coming back from the edit, would restart the glow.
  if (enter && d.IsMouseOver) return;
  if (enter && d.SkinManager() && C->HandleAllocated()) d.SkinManager()->SetHotWindow(C->Handle());
  // The state is set before the redraw, so the rebuilt cache already has the new look; the old
  // glow is removed after it and a new one starts only on entering.
  d.IsMouseOver = enter;
  d.BackgroundDirty = true;
  Redraw();
  Standard(M);
  d.RemoveGlow();
  if (enter) d.UpdateGlow(false, nullptr);
  else if (SkinServices().FreeAllGlowEffects) SkinServices().FreeAllGlowEffects();
}

// With a skin, before the standard processing: one handler per message; true when the message
// ends here.
bool TkCustomComboBox::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS:
    case CM_ENTER: return FocusEntered(M);
    case WM_KILLFOCUS:
    case CM_EXIT:
      // FocusLeft has already run the standard processing, so true keeps the message from being
      // handled twice.
      FocusLeft(M);
      return true;
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_MOUSEWHEEL:
      FSkinData->BackgroundDirty = true;
      return false;
    case WM_COMMAND: return WMCommand();
    case WM_CTLCOLORLISTBOX:
      WMCtlColorListBox(M);
      return false;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: MouseEnterLeave(M); return true;
    case CN_COMMAND: CNCommand(M); return false;
    default: return false;
  }
}

// After the standard processing: the face follows the font, the choice and the text.
void TkCustomComboBox::AfterStandard(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFONT:
    case CM_ENABLEDCHANGED: Repaint(); break;
    // The cached face shows the chosen item or the text, so it is out of date after either
    // message.
    case CB_SETCURSEL:
    case CM_TEXTCHANGED:
      RedrawFace();
      break;
    case SuiteMessage: SuiteAfterDefault(M); break;
    default: break;
  }
}

void TkCustomComboBox::ChangeEvent() {
  TkBoundInput::ChangeEvent();
  if (PassedSkinnedStandard()) RedrawFace();
}

void TkCustomComboBox::FontChangeEvent() {
  TkBoundInput::FontChangeEvent();
  if (PassedSkinnedStandard()) CMFontChanged();
}

// Asked once a region was applied: whether the list is open.
void TkCustomComboBox::SuiteAfterDefault(TMessage& M) {
  if (SuiteSubCommand(uint32_t(M.WParam)) == scRegionApplied) M.Result = DroppedDown() ? 1 : 0;
}

void TkCustomComboBox::RedrawFace() {
  // Without this flag PaintToDC would copy the old cache again.
  FSkinData->BackgroundDirty = true;
  Repaint();
}

// Items measured by the font get its height.
void TkCustomComboBox::CMFontChanged() {
  if (Visible()) SetItemHeight(ItemHeight());
  Invalidate();
}

bool TkCustomComboBox::FocusEntered(TMessage& M) {
  // False leaves the message to the usual path; past this point the standard processing is called
  // from here.
  if (!CanFocus()) return false;
  TkCommonData& d = *FSkinData;
  d.HasFocus = true;
  d.IsMouseOver = false;
  d.BackgroundDirty = true;
  TCustomComboBox::WndProc(M);
  Repaint();
  return true;
}

// Leaving closes the list.
void TkCustomComboBox::FocusLeft(TMessage& M) {
  TkCommonData& d = *FSkinData;
  // Closing the list leads to CBN_CLOSEUP, whose handler paints and so clears BackgroundDirty. The
  // flags are therefore set afterwards, for the last repaint to show the unfocused look.
  if (HandleAllocated() && DroppedDown()) SetDroppedDown(false);
  d.HasFocus = d.IsMouseOver = false;
  d.BackgroundDirty = true;
  TCustomComboBox::WndProc(M);
  Repaint();
}

bool TkCustomComboBox::PaintFaceEvent(TkPaintInfo& E) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(Handle(), &ps);
  // BeginPaint and EndPaint run even when a fade skips the drawing, because they validate the
  // window and end the WM_PAINT request.
  if (!AnimationRunning) PaintToDC(E.DC ? E.DC : dc);
  EndPaint(Handle(), &ps);
  return true;
}

// The frame is in the face; a running fade paints it from here.
bool TkCustomComboBox::PaintFrameEvent(TkPaintInfo& E) {
  if (AnimationRunning) PaintToDC(nullptr);
  return true;
}

// A read-only combo takes no command; otherwise the list is closed. True when the message ends here.
bool TkCustomComboBox::WMCommand() {
  if (FReadOnly) return true;
  // PaintButton takes its pressed state from ListOpen, so this must be false before the paint.
  ListOpen = false;
  FSkinData->BackgroundDirty = true;
  PaintToDC(nullptr);
  return false;
}

// The drop-down list shown for the first time gets its adapter.
void TkCustomComboBox::WMCtlColorListBox(TMessage& M) {
  // A stored handle means the list has been attached already; this message comes again each time
  // the list is painted.
  if (ControlLoading(this) || ListBoxWindow) return;
  AttachComboListWindow(reinterpret_cast<HWND>(M.LParam), *FSkinData, Style() == TComboBoxStyle::csSimple,
                        ListBoxWindow, FListAdapter);
}

// An editable combo with the focus shows its cached face over the printed one.
bool TkCustomComboBox::PrintEvent(TkPaintInfo& E) {
  TkCommonData& d = *FSkinData;
  HDC dc = E.DC;
  d.PaintLocked = false;
  PaintToDC(dc);
  // PaintToDC gives a focused editable combo only its frame and button, since on screen the edit
  // draws the rest. A print needs the whole face.
  if (Style() == TComboBoxStyle::csDropDown && d.HasFocus) CopyCacheToDc(dc, d, Width(), Height());
  return true;
}

void TkCustomComboBox::CNCommand(TMessage& M) {
  if (HIWORD(M.WParam) == CBN_DROPDOWN) {
    ListOpen = true;
  } else if (HIWORD(M.WParam) == CBN_CLOSEUP) {
    // The cache still holds the button in its open state, so it must be rebuilt at once.
    ListOpen = false;
    FSkinData->BackgroundDirty = true;
    PaintToDC(nullptr);
  }
}

// A null DC means the control's own window; that one is fetched and released here, while a
// caller's DC stays with the caller. The early returns all come before GetDC, so none of them
// leaves a DC unreleased.
void TkCustomComboBox::PaintToDC(HDC DC) {
  if (!Showing() || !HandleAllocated()) return;
  TkCommonData& d = *FSkinData;
  d.PaintLocked = d.IsUpdating();
  // While an animation prints into its own device, painting to another target is skipped.
  if (AnimationRunning && d.PrintDevice && DC != d.PrintDevice) return;
  if (d.PaintLocked) return;
  const bool own = DC == nullptr;
  HDC dc = own ? GetDC(Handle()) : DC;
  TWinControl* parent = Parent();
  // PartlyHidden still tells of the previous paint here and is renewed after this test, so a
  // control that has just come fully into view gets one more rebuild. Owner-drawn faces are
  // rebuilt on every paint.
  d.BackgroundDirty = d.BackgroundDirty || d.PartlyHidden ||
                      (parent && SuiteFlag(SendSuiteCommandToControl(parent, scAskHalfVisible))) || IsOwnerDrawn();
  d.PartlyHidden = !ControlInsideParent(this);
  if (d.BackgroundDirty) PrepareCache();
  FillControlCorners(d, FaceState(d), AllCorners);
  if (d.CacheBitmap && !d.CacheBitmap->Empty()) {
    const int cacheH = d.CacheBitmap->Height();
    switch (Style()) {
      // The simple style gets only its frame, so its edit and list are not painted over.
      case TComboBoxStyle::csSimple: CopyCacheFrame(dc, d, Width(), cacheH, ComboFrameWidth); break;
      case TComboBoxStyle::csDropDown:
        // With the focus the edit paints its own text, so the copy leaves the middle out. Without
        // it the whole face is copied, which matches EditChildMessage holding back the idle edit's
        // painting.
        if (ComboFocused()) {
          CopyCacheFrame(dc, d, Width(), cacheH, ComboFrameWidth);
          const TRect b = ButtonRect();
          BlitToDc(dc, b.Left, b.Top, b.Width(), b.Height(), *d.CacheBitmap, b.Left, b.Top);
        } else {
          BlitToDc(dc, 0, 0, Width(), cacheH, *d.CacheBitmap, 0, 0);
        }
        break;
      default: BlitToDc(dc, 0, 0, Width(), Height(), *d.CacheBitmap, 0, 0); break;
    }
  }
  if (own) ReleaseDC(Handle(), dc);
}

bool TkCustomComboBox::PrepareCache() {
  TkCommonData& d = *FSkinData;
  d.PrepareCacheBitmap();
  TkBitmap32& cache = *d.CacheBitmap;
  // The simple style includes an open list below the edit, so the cache covers only the edit part:
  // an item height of 16 gives 24 rows.
  if (Style() == TComboBoxStyle::csSimple) cache.SetSize(Width(), ItemHeight() + 8);
  // BackgroundDirty stays set on this return, so the next paint tries again.
  if (cache.Empty()) return false;
  const int cacheH = cache.Height();
  TkcCacheInfo bg;
  d.GetParentCacheInfo(bg);
  PaintSkinDataItem(d, bg, FaceState(d), TRect(0, 0, Width(), cacheH), TPoint(Left(), Top()), cache, false);
  if (Style() != TComboBoxStyle::csSimple) {
    // At 100 by 24 with the button at (80, 2, 98, 22) the item is (3, 3, 79, 21). Laid out right
    // to left, with the button at (2, 2, 20, 22), it is (21, 3, 97, 21).
    const TRect b = ButtonRect();
    // The item sits beside the button, left of it or, laid out right to left, right of it.
    const TRect item = UseRightToLeftAlignment()
                           ? TRect(b.Right + 1, ComboFrameWidth, Width() - ComboFrameWidth, cacheH - ComboFrameWidth)
                           : TRect(ComboFrameWidth, ComboFrameWidth, b.Left - 1, cacheH - ComboFrameWidth);
    TOwnerDrawState st{TOwnerDrawStateItem::odComboBoxEdit};
    // The editable style is left out because its edit shows the selection itself.
    if ((ComboFocused() || d.HasFocus) && Style() != TComboBoxStyle::csDropDown) {
      st.Include(TOwnerDrawStateItem::odSelected);
      st.Include(TOwnerDrawStateItem::odFocused);
    }
    {
      TkBitmapDc cdc(cache);
      if (cdc.Dc()) {
        Canvas()->SetHandle(cdc.Dc());
        Canvas()->Font()->Assign(Font());
        DrawItem(ItemIndex(), item, st);
        Canvas()->SetHandle(nullptr);
        // The drawing goes back into the cache before PaintButton, which works on the cache
        // directly.
        cdc.StoreInto(cache);
      }
    }
    if (ButtonVisible) PaintButton();
  }
  // Comes last so that it covers the item and the button too; an owner-drawn face is left as its
  // handler drew it.
  if (!Enabled() && !IsOwnerDrawn()) ApplyFrameDisabledLook(this, d, FDisabledKind, bg);
  d.BackgroundDirty = false;
  return true;
}

void TkCustomComboBox::PaintButton() {
  TkCommonData& d = *FSkinData;
  // An open list wins over the hot or focused look: 2 for open, 1 for hot or focused, 0 otherwise.
  PaintComboButton(d, ButtonRect(), ListOpen ? 2 : d.IsHotOrFocused() ? 1 : 0, Height());
}

void PaintComboButton(TkCommonData& d, const TRect& b, int State, int ControlHeight) {
  TkSkinManager* M = d.SkinManager();
  if (!M || !d.CacheBitmap || d.CacheBitmap->Empty()) return;
  TkBitmap32& cache = *d.CacheBitmap;
  if (b.Width() <= 0 || b.Height() <= 0) return;
  const int section = M->ConstData.ComboButtonIndex;
  if (M->IsSectionIndexValid(section)) {
    // The section is painted over a copy, so the background it reads does not change while the
    // cache is written.
    TkBitmap32 under = cache;
    PaintSectionItem(section, "COMBOBTN", BuildCacheInfo(&under, 0, 0), State, b, TPoint(0, 0), cache, M,
                     M->ConstData.ComboButtonTexture, M->ConstData.ComboButtonHotTexture);
  }
  if (M->IsMaskIndexValid(M->ConstData.ComboGlyphMask)) {
    const TkMaskData& m = M->ma()[size_t(M->ConstData.ComboGlyphMask)];
    // The glyph is centred across the button but down the whole control: 10 by 16 on a button from
    // 80 to 98 in a height of 24 lands at (84, 4).
    const int x = b.Left + (b.Width() - MaskImageWidth(m)) / 2, y = (ControlHeight - ComboButtonGlyphHeight(d)) / 2;
    DrawMaskGlyph(cache, x, y, m, State, BuildCacheInfo(&cache, 0, 0));
  }
}

// DrawItemMessage calls this for rows and PrepareCache for the face. Both set the canvas handle
// first, and both drawing methods return early without one.
void TkCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (FSkinData && FSkinData->HasActiveSkin(false)) DrawItemSkinned(Index, Rect, State);
  else DrawItemPlain(Index, Rect, State);
}

void TkCustomComboBox::DrawItemSkinned(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (Rect.Width() <= 0 || Rect.Height() <= 0 || !Canvas()->Handle() || !FSkinData->SkinManager()) return;
  TkComboItemLook look;
  look.Font = Font();
  look.Enabled = Enabled();
  look.EditPart = State.Contains(TOwnerDrawStateItem::odComboBoxEdit);
  look.Selected = State.Contains(TOwnerDrawStateItem::odSelected);
  look.Focused = State.Contains(TOwnerDrawStateItem::odFocused);
  look.ValidIndex = Index >= 0 && Index < Items()->Count();
  if (look.ValidIndex) look.Text = Items()->Strings(Index);
  look.BiDiFlags = (UseRightToLeftAlignment() ? DT_RIGHT : 0) | DrawTextBiDiModeFlagsReadingOnly();
  const bool ownerDraw = (Style() == TComboBoxStyle::csOwnerDrawFixed || Style() == TComboBoxStyle::csOwnerDrawVariable) &&
                         OnDrawItem;
  if (ownerDraw) {
    look.OwnerDraw = [&](TkBitmap32& item) {
      if (!look.ValidIndex) return;
      TkBitmapDc tmp(item);
      if (!tmp.Dc()) return;
      HDC keep = Canvas()->Handle();
      // Shifts the origin so the handler can draw at Rect's own coordinates: with Rect at (3, 3),
      // a point drawn there lands on pixel (0, 0) of the item bitmap.
      SetWindowOrgEx(tmp.Dc(), Rect.Left, Rect.Top, nullptr);
      Canvas()->SetHandle(tmp.Dc());
      Canvas()->Font()->Assign(Font());
      OnDrawItem(this, Index, Rect, State);
      // The earlier handle must be back before the finished item is copied to the canvas below.
      Canvas()->SetHandle(keep);
      tmp.StoreInto(item);
    };
  } else if (Style() == TComboBoxStyle::csDropDown && look.EditPart) {
    // The typed text need not match any item, so it is shown even when the index is -1.
    look.ShowsTypedText = true;
    look.TypedText = Text();
  }
  const TkBitmap32 item = ComposeComboItem(*FSkinData, Rect, look);
  BlitToDc(Canvas()->Handle(), Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), item, 0, 0);
}

// Builds the item in its own bitmap with (0, 0) at Rect's corner. The layers go on in order:
// background, selection, then either the owner's drawing or image and text.
TkBitmap32 ComposeComboItem(TkCommonData& d, const TRect& Rect, const TkComboItemLook& L) {
  TkSkinManager* M = d.SkinManager();
  const int w = Rect.Width(), h = Rect.Height();
  TkBitmap32 item(w, h);
  if (!M || w <= 0 || h <= 0) return item;
  const UINT flags = DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | L.BiDiFlags;
  const TkTextFont font = TextFontOf(L.Font);
  // The edit part lies over the face; a list item over a plain colour.
  TkBitmap32 under(w, h);
  // For the edit part Rect is in cache coordinates, so the face must already be painted there, as
  // PrepareCache does before it draws the item.
  if (L.EditPart && d.CacheBitmap && !d.CacheBitmap->Empty()) CopyRect(under, 0, 0, *d.CacheBitmap, Rect);
  const TColor fill = M->GlobalSectionHotColor();
  if (L.EditPart) item = under;
  else FillArgbRect(item, TRect(0, 0, w, h), fill, 255);
  // An indented list item starts further right; what lies left of it keeps the list's colour.
  int left = 0;
  if (!L.EditPart && L.Indent > 0) left = std::min(w, L.Indent * ComboIndentPixels);
  // An indent as wide as the row leaves no room for content, so only the background is returned.
  if (left >= w) return item;
  const int imageW = L.Images ? L.Images->Width() : 0;
  const int selection = M->FindSectionIndex("SELECTION");
  const bool selectionLook = L.Selected && !(L.EditPart && L.EditSelectionPlain);
  // Where the selection shows: the row, or only behind the caption.
  TRect band(left, 0, w, h);
  if (selectionLook && L.SelectionBehindText && !L.EditPart) {
    const int textW = MeasureTextRect(font, L.Text, 0, flags).cx;
    // With no indent, an image 16 wide and a text of 40, the band runs from 2 + 20 = 22 to 22 + 40
    // + 8 = 70. Both ends are held within the row.
    band.Left = std::min(w, left + 2 + (imageW ? imageW + 4 : 0));
    band.Right = std::min(w, band.Left + textW + 8);
  }
  TColor fontColor;
  if (selectionLook) {
    if (selection < 0) {
      FillArgbRect(item, band, M->SelectionColor(true), 255);
    } else if (band.Width() > 0) {
      TkBitmap32 back = item;
      PaintSectionItem(selection, "SELECTION", BuildCacheInfo(&back, 0, 0), 1, band, TPoint(0, 0), item, M);
    }
    fontColor = M->SelectionFontColor(true);
  } else {
    fontColor = L.EditPart ? L.Font->Color() : M->EditFontColor();
  }
  // The handler finds the background and selection already drawn, and no image or text is added
  // after it.
  if (L.OwnerDraw) {
    L.OwnerDraw(item);
    return item;
  }
  TRect r(left + 2, 0, w - 2, h);
  if (L.Images) {
    if (L.ImageIndex >= 0 && L.ImageIndex < L.Images->Count()) {
      TSize size;
      DrawImageListGlyph(L.Images, item, r.Left, (h - L.Images->Height()) / 2, L.ImageIndex, 0, clNone, 0, 1, false,
                         size);
    }
    // The text moves right even when the index names no image, so captions stay in line.
    r.Left += imageW + 4;
  }
  if (L.ShowsTypedText) {
    DrawArgbTextColor(item, L.TypedText, r, flags, fontColor, font);
  } else if (L.ValidIndex) {
    if (selection >= 0 && selectionLook) {
      DrawSectionText(item, L.Text, L.Enabled, r, flags, selection, 1, M, fontColor, font);
    } else {
      // Unselected items keep the edit's or the list's font colour: the selection section's is
      // made for its own background and may vanish on the plain one (white on white).
      DrawArgbTextColor(item, L.Text, r, flags, TColor(ColorToRGB(fontColor)), font);
      if (selection < 0 && L.Focused)
        DrawDottedFocusRect(item, TRect(0, 0, w, h), clBlack, TColor(ColorToRGB(M->SelectionColor(true))));
    }
  }
  return item;
}

void TkCustomComboBox::DrawItemPlain(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas();
  if (!c->Handle()) return;
  // The font is assigned anew for each item, so the highlight colour set for one row does not
  // carry over to the next.
  c->Font()->Assign(Font());
  const bool selected = State.Contains(TOwnerDrawStateItem::odSelected);
  c->Brush()->SetColor(selected ? clHighlight : Color());
  c->Brush()->SetStyle(bsSolid);
  c->Font()->SetColor(selected ? clHighlightText : Font()->Color());
  c->FillRect(Rect);
  if (Index >= 0 && Index < Items()->Count()) {
    TRect r(Rect.Left + 2, Rect.Top, Rect.Right - 2, Rect.Bottom);
    const bool ownerDraw =
        (Style() == TComboBoxStyle::csOwnerDrawFixed || Style() == TComboBoxStyle::csOwnerDrawVariable) && OnDrawItem;
    if (ownerDraw) {
      OnDrawItem(this, Index, Rect, State);
    } else {
      // A clear brush keeps the text from painting its own background over the filled row.
      c->Brush()->SetStyle(bsClear);
      c->TextRectEx(r, Items()->Strings(Index), DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS);
    }
  }
  if (State.Contains(TOwnerDrawStateItem::odFocused)) c->DrawFocusRect(Rect);
}

void RegisterComboBoxControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The base classes and the label are registered first, because the definitions below build on
    // them; call_once makes repeated calls harmless.
    RegisterStandardControls();
    RegisterLabelControls();
    DefineClass<TkCustomComboBox, TCustomComboBox>("TkCustomComboBox")
        .NoFactory()
        .Property("Alignment", &TkCustomComboBox::Alignment, &TkCustomComboBox::SetAlignment)
        .Default(TAlignment::taLeftJustify)
        .Property("ReadOnly", &TkCustomComboBox::ReadOnly, &TkCustomComboBox::SetReadOnly)
        .Default(false)
        .Property("DisabledKind", &TkCustomComboBox::DisabledKind, &TkCustomComboBox::SetDisabledKind)
        .Default(DefaultDisabledKind)
        .ObjectProperty("SkinData", &TkCustomComboBox::SkinData, nullptr)
        .ObjectProperty("BoundLabel", &TkCustomComboBox::BoundLabel, nullptr);
    DefineClass<TkComboBox, TkCustomComboBox>("TkComboBox");
  });
}

}  // namespace skin
