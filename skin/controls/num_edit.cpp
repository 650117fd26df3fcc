/*
 * Builds a skinned edit field with an embedded button and a popup, then a number field on top of
 * it, and last a number field without a button. In the number field the typed text and the stored
 * value run side by side: typing is filtered key by key, leaving or pasting turns the text into a
 * limited value, and setting a value writes the text anew. While the field has no focus, a
 * formatted text is painted that never replaces the text in the window. The space for text always
 * depends on the button's width, so whatever changes size, font, skin or button must set the text
 * rectangle again. Painting goes through bitmap caches, and the button's cache is copied over the
 * edit's face.
 */
#include "skin/controls/num_edit.h"

#include <algorithm>
#include <mutex>

#include "classlib/sysutils.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/box_shared.h"
#include "skin/controls/calc_form.h"
#include "skin/controls/fade.h"
#include "skin/core/colors.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {
// Posted to itself when a text that is no number was left: the focus comes back once the focus
// change under way is over.
constexpr UINT NumEditRefocus = WM_USER + 0x3A1;

// Only spaces count as blanks. For "  12 " the first other character is at 2 and the last at 3, so
// two characters are taken from 2; a text of spaces alone gives an empty string.
std::string TrimNumBlanks(const std::string& S) {
  size_t a = S.find_first_not_of(' '), b = S.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : S.substr(a, b - a + 1);
}

// Packs a key and its modifiers into the form that ClickKey is stored in, so that the two can be
// compared directly.
TShortCut NumEditShortCut(WORD Key, TShiftState Shift) {
  return ShortCut(Key, Shift.Contains(ssShift), Shift.Contains(ssCtrl), Shift.Contains(ssAlt));
}
}  // namespace

// ---- TkEditButton ----

TkEditButton::TkEditButton(TkCustomComboEdit* AOwner) : TkSpeedButton(AOwner), FOwnerEdit(AOwner) {
  SkinData()->SetSkinSection("SPEEDBUTTON_SMALL");
  DisabledGlyphKind = 1;
  SetFlat(true);
  SetCursor(crArrow);
  SetAlign(alRight);
  SetWidth(22);
  SetShowCaption(false);
  AnimatEvents = TkcAnimatEvents{aeMouseEnter, aeMouseLeave};
  OnClick = [this](TObject*) { FOwnerEdit->ClickButton(); };
}

void TkEditButton::AttachGlyph() {
  // nested painting (a cache built inside Paint) keeps the glyph of the outer call
  if (FAttached++ > 0) return;
  const TkGlyphMode* mode = FOwnerEdit->GlyphMode();
  // fields, not setters: attaching must not invalidate the button it is painting
  if (mode->OwnImagesUsable()) {
    // Own images are one picture per look, so the index changes with the button's state; the
    // built-in strip below keeps one index whatever the state is.
    FImages = mode->Images();
    FImageIndex = mode->ImageIndexForLook(ButtonState());
    FNumGlyphs = 1;
  } else {
    FImages = DefaultEditGlyphs();
    FImageIndex = FOwnerEdit->DefaultGlyphIndex;
    FNumGlyphs = 3;
  }
}

// Only the outermost call clears the images. After two attaches the first detach takes the count
// from 2 to 1 and returns, the second reaches 0 and clears; a detach without an attach does
// nothing.
void TkEditButton::DetachGlyph() {
  if (FAttached == 0 || --FAttached > 0) return;
  FImages = nullptr;
}

bool TkEditButton::PrepareCache() {
  AttachGlyph();
  bool painted = false;
  try {
    painted = TkSpeedButton::PrepareCache();
  } catch (...) {
    // The count must go down on an error too. Left above 0, it would make later attaches return
    // early, and the glyph would no longer follow the edit's GlyphMode.
    DetachGlyph();
    throw;
  }
  DetachGlyph();
  // a read-only edit's button opens nothing: it looks disabled (a disabled one already does)
  TkcCacheInfo bg;
  // The disabled look is laid over the finished cache and needs the parent's background for it; if
  // that is not ready, the cache stays as it was painted.
  if (painted && Enabled() && FOwnerEdit->ReadOnly() && FSkinData->CacheBitmap && ParentBackgroundReady(this, bg))
    ApplyDisabledKind(*FSkinData->CacheBitmap, DisabledKindBits(DisabledKind()), Color(), bg, TPoint(Left(), Top()));
  return painted;
}

void TkEditButton::Paint() {
  AttachGlyph();
  try {
    TkSpeedButton::Paint();
  } catch (...) {
    DetachGlyph();
    throw;
  }
  DetachGlyph();
}

// ---- TkCustomComboEdit ----

TkCustomComboEdit::TkCustomComboEdit(TComponent* AOwner) : TkMaskEdit(AOwner) {
  // Runs its body once per process, so each new edit can ask for it; the classes are known before
  // the first instance is set up.
  RegisterNumEditControls();
  SkinData()->ControlKind = int32_t(TkControlKind::ComboEdit);
  SetHeight(21);
  FGlyphMode = std::make_unique<TkGlyphMode>(this);
  FButton = new TkEditButton(this);
  FButton->SetParent(this);
  FGlyphMode->Button = FButton;
  FGlyphMode->UpdateButton();
}

TkCustomComboEdit::~TkCustomComboEdit() {
  // The handler calls back into this edit, so it is cut before the edit is taken apart.
  if (FButton) FButton->OnClick = nullptr;
  // the list outlives us without telling us of its end
  if (FGlyphMode->Images()) FGlyphMode->Images()->RemoveFreeNotification(this);
  FGlyphMode->Button = nullptr;
}

void TkCustomComboEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TkMaskEdit::Notification(AComponent, Operation);
  // The image list belongs to someone else and may go first; its removal notice is the moment to
  // drop the pointer, before the next paint would use it.
  if (Operation == opRemove && FGlyphMode && AComponent == FGlyphMode->Images()) FGlyphMode->SetImages(nullptr);
}

void TkCustomComboEdit::Loaded() {
  TkMaskEdit::Loaded();
  SkinData()->SetupSkinState();
  AdjustEditRect();
}

// The window obeys EM_SETRECTNP only as a multi-line edit, and AdjustEditRect needs that message
// to keep text out from under the button. WS_CLIPCHILDREN stops the edit from painting over the
// button.
void TkCustomComboEdit::CreateParams(TCreateParams& Params) {
  TkMaskEdit::CreateParams(Params);
  Params.Style |= ES_MULTILINE | WS_CLIPCHILDREN;
}

void TkCustomComboEdit::CreateWnd() {
  TkMaskEdit::CreateWnd();
  // the button was aligned to the bounds before the window's edge took its share
  Realign();
  // A new window knows nothing of the two flags, which may have been set before it existed. Either
  // one locks typing, but only the read-only flag also blocks the button: without direct input the
  // user can still open the popup.
  SendMessageA(Handle(), EM_SETREADONLY, WPARAM(FComboReadOnly || !FDirectInput), 0);
  AdjustEditRect();
}

int TkCustomComboEdit::ButtonWidth() const { return FShowButton && FButton && FButton->Visible() ? FButton->Width() : 0; }

void TkCustomComboEdit::SetReadOnly(bool V) {
  FComboReadOnly = V;
  // Both flags go into the one window state, so lifting this lock leaves the window read-only
  // while direct input is off. Without a window only the field changes, and CreateWnd passes it
  // on.
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, WPARAM(V || !FDirectInput), 0);
}

void TkCustomComboEdit::SetDirectInput(bool V) {
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, WPARAM(!V || FComboReadOnly), 0);
  FDirectInput = V;
}

void TkCustomComboEdit::SetShowButton(bool V) {
  FShowButton = V;
  UpdateButton();
  Invalidate();
}

// Brings the button in line with FShowButton. The text rectangle comes last, because ButtonWidth
// counts a hidden button as 0 and so must see the final visibility.
void TkCustomComboEdit::UpdateButton() {
  if (!FButton) return;
  FButton->SkinData()->BackgroundDirty = true;
  if (FShowButton) {
    if (!FButton->Visible()) {
      FButton->SetParent(this);
      FButton->SkinData()->RefreshSkinIndexes();
      FButton->SetVisible(true);
    }
  } else if (FButton->Visible()) {
    FButton->SetVisible(false);
  }
  FGlyphMode->UpdateButton();
  AdjustEditRect();
}

// Tells the window where its text may stand. With a client width of 100, a button of 22 and a flat
// border, the text runs from 2 to 78. The window resets this rectangle by itself when its size or
// font changes, which is why the resize and font events call here again. The NP form of the
// message does not repaint.
void TkCustomComboEdit::AdjustEditRect() {
  if (!Parent() || !HandleAllocated()) return;
  const bool flat = BorderStyle() != TBorderStyle::bsNone && !Ctl3D();
  RECT r{flat ? 2 : 0, 0, ClientWidth() - ButtonWidth(), ClientHeight()};
  SendMessageA(Handle(), EM_SETRECTNP, 0, LPARAM(&r));
}

bool TkCustomComboEdit::PopupVisible() const { return FPopupForm && FPopupForm->Visible(); }

// The handler runs before the popup's state is looked at, so a popup form it assigns is the one
// opened by this same click. A popup already open is closed instead.
void TkCustomComboEdit::ClickButton() {
  if (FComboReadOnly) return;
  if (OnButtonClick) OnButtonClick(this);
  if (PopupVisible()) ClosePopup();
  else ShowPopup();
}

void TkCustomComboEdit::SelectWholeText() { SelectAll(); }

// Places the popup under the field, or above it when the bottom does not fit. With the field's top
// at 700, height 21, a popup of 149 and a desktop height of 800, 721 + 149 passes 800, so the
// popup goes to 551. An open popup, a missing form or a read-only field ends the call at once.
void TkCustomComboEdit::ShowPopup() {
  if (!FPopupForm || FComboReadOnly || FPopupForm->Visible()) return;
  FPopupForm->SetVisible(false);
  FPopupForm->SetBounds(FPopupForm->Left(), FPopupForm->Top(), PopupWidth, PopupHeight);
  const TPoint p = ClientToScreen(TPoint(0, 0));
  // Steps from the client area back to the window's outer corner, taking the frame to be equally
  // wide on both sides: width 100 with client width 96 moves 2 pixels left.
  const TPoint origin(p.X - (Width() - ClientWidth()) / 2, p.Y - (Height() - ClientHeight()) / 2);
  const int desktopLeft = Screen ? Screen->DesktopLeft() : 0;
  const int desktopWidth = Screen ? Screen->DesktopWidth() : 1 << 15;
  const int desktopHeight = Screen ? Screen->DesktopHeight() : 1 << 15;
  int y = origin.Y + Height();
  if (y + PopupHeight > desktopHeight) y = origin.Y - PopupHeight;
  int x;
  // Right edges meet first; if that passes the desktop's left edge, left edges meet instead. A
  // field at 100 that is 80 wide with a popup of 213 gives -33, so on a desktop starting at 0 the
  // popup starts at 100.
  if (PopupAlign == 0) {
    x = origin.X + Width() - PopupWidth;
    if (x < desktopLeft) x = origin.X;
  } else {
    x = origin.X;
    if (x + PopupWidth > desktopWidth) x = origin.X + Width() - PopupWidth;
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; a popup wider than the desktop then starts at its left edge.
  x = std::clamp(x, desktopLeft, std::max(desktopLeft, desktopWidth - PopupWidth));
  if (CanFocus()) SetFocus();
  if (GetParentForm()) {
    // Over a form that stays on top, an ordinary popup form would open behind it, so it takes over
    // the same style.
    if (auto* f = dynamic_cast<TCustomForm*>(FPopupForm); f && GetParentForm()->FormStyle() == TFormStyle::fsStayOnTop)
      f->SetFormStyle(TFormStyle::fsStayOnTop);
    FPopupForm->SetBounds(x, y, PopupWidth, PopupHeight);
    // Raises the popup over other windows without activating it, so the focus just given to the
    // edit is not taken away by this call.
    if (FPopupForm->HandleAllocated())
      SetWindowPos(FPopupForm->Handle(), HWND_TOPMOST, x, y, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOCOPYBITS | SWP_NOOWNERZORDER);
  }
  FPopupForm->SetVisible(true);
}

void TkCustomComboEdit::ClosePopup() {
  if (!FPopupForm) return;
  // A form is closed through Close, so that its own close handling runs; any other window is
  // simply hidden.
  if (auto* f = dynamic_cast<TCustomForm*>(FPopupForm)) f->Close();
  else FPopupForm->SetVisible(false);
}

void TkCustomComboEdit::PaintText() {
  TkCommonData& d = *SkinData();
  if (!d.CacheBitmap || d.CacheBitmap->Empty()) return;
  std::string text = EditText();
  if (text.empty()) return;
  if (PasswordChar()) text = MaskedText(text, PasswordChar());
  const int a = Inset();
  // Leaves out the button's width, and adds the same 2 pixels as AdjustEditRect for a flat edit,
  // so the text does not jump between the painted face and the live window.
  const TRect r(Ctl3D() ? a : a + 2, a, Width() - a - ButtonWidth(), Height() - a);
  DrawControlCaption(*d.CacheBitmap, text, Enabled() || d.HasActiveSkin(false), r,
                     DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER, d, IsHot(), Font()->Color(), TextFontOf(Font()));
}

void TkCustomComboEdit::PaintButtonFromCache(HDC DC) {
  if (!FButton || !FButton->Visible() || FButton->Width() <= 0 || FButton->Height() <= 0 || !DC) return;
  if (!SkinData()->HasActiveSkin(false)) return;
  // the face under the button may have changed with the edit's look: always from a fresh cache
  FButton->SkinData()->BackgroundDirty = true;
  if (!FButton->PrepareCache()) return;
  const TkBitmap32* cache = FButton->SkinData()->CacheBitmap.get();
  if (!cache || cache->Empty()) return;
  // The device context covers the whole window while the button's position counts from the client
  // area, so the frame's width is added to both coordinates.
  BlitToDc(DC, ButtonOffset() + FButton->Left(), ButtonOffset() + FButton->Top(), FButton->Width(), FButton->Height(),
           *cache, 0, 0);
}

void TkCustomComboEdit::PaintToDC(HDC DC) {
  TkMaskEdit::PaintToDC(DC);
  // With the focus and no context handed in, the button is left alone; a caller's own context gets
  // the button in either case. A context fetched here is also released here, a caller's is not.
  if (!HandleAllocated() || (Focused() && DC == nullptr)) return;
  HDC dc = DC ? DC : GetWindowDC(Handle());
  PaintButtonFromCache(dc);
  if (!DC) ReleaseDC(Handle(), dc);
}

void TkCustomComboEdit::PaintBorder(HDC DC) {
  TkMaskEdit::PaintBorder(DC);
  if (!HandleAllocated() || !IsHot() || SkinData()->IsUpdating()) return;
  HDC dc = DC ? DC : GetWindowDC(Handle());
  PaintButtonFromCache(dc);
  if (!DC) ReleaseDC(Handle(), dc);
}

// The button counts as part of the edit: moving the mouse from the text onto the button keeps the
// whole field in its hot look.
bool TkCustomComboEdit::IsHot() {
  if (TkMaskEdit::IsHot()) return true;
  return FButton && FButton->Visible() && FButton->SkinData()->IsHotOrFocused();
}

// The base class goes first and may use up the key by setting it to 0. A key that opens the popup
// is used up here, so nothing further acts on it.
void TkCustomComboEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TkMaskEdit::KeyDown(Key, Shift);
  // a field whose glyph has no width has nothing to click (the currency edit)
  if (Key && NumEditShortCut(Key, Shift) == ClickKey && FGlyphMode->GlyphWidth() > 0) {
    ClickButton();
    Key = 0;
  }
  AdjustEditRect();
}

// Enter and Esc are handed to the form as dialog keys, since a multi-line window would keep them.
// Enter is then cleared so that no line break lands in the text; Esc stays in Key, because the
// number edit resets itself on it.
void TkCustomComboEdit::KeyPress(char32_t& Key) {
  if (Key == '\r' || Key == 27) {
    if (TCustomForm* f = GetParentForm()) f->Perform(CM_DIALOGKEY, WPARAM(Key), 0);
    if (Key == '\r') {
      TkMaskEdit::KeyPress(Key);
      Key = 0;
      return;
    }
  }
  TkMaskEdit::KeyPress(Key);
}

void TkCustomComboEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (PopupVisible()) ClosePopup();
  TkMaskEdit::MouseDown(Button, Shift, X, Y);
  AdjustEditRect();
}

// While the popup is open, changes of the text are not reported.
void TkCustomComboEdit::Change() {
  if (!PopupVisible()) TkMaskEdit::Change();
}

// Pasting and cutting wait for direct input and no read-only lock; the popup closes when the
// focus goes (unless the control keeps it) or a mode of another control is cancelled. With a skin
// the edit answers for the background of its button, which stands inside its frame.
bool TkCustomComboEdit::OpeningMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_PASTE:
    case WM_CUT:
      // Returning true ends the message here, so the window never gets to change the text.
      if (!FDirectInput || FComboReadOnly) return true;
      break;
    case WM_KILLFOCUS:
      if (ClosesPopupOnKillFocus() && PopupVisible()) ClosePopup();
      break;
    case CM_CANCELMODE: {
      auto* from = reinterpret_cast<TControl*>(M.LParam);
      // The button is left out on purpose: closing the popup here would make the click that
      // follows find it closed and open it again. Clicks inside the popup or on its children leave
      // it open too.
      if (PopupVisible() && from != this && from != FPopupForm && from != FButton &&
          !(from && FPopupForm && FPopupForm->ContainsControl(from)))
        ClosePopup();
      break;
    }
    default: break;
  }
  if (M.Msg == SuiteMessage && BoxSubCommand(M) == scAskBgInfo && SkinData()->HasActiveSkin(false)) {
    auto* info = reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
    if (info) {
      SkinData()->FillBackgroundInfo(*info, 0);
      // The button lies inside the frame, so the background offset it gets is the frame's inset
      // instead of the edit's own position.
      if (!info->PaintIntoDc) info->X = info->Y = Inset();
    }
    M.Result = 1;
    return true;
  }
  return TkMaskEdit::OpeningMessage(M);
}

// Tab, or any move from another control of this window, selects the whole text; the focus
// coming back with the window (activation, a box closing) keeps caret and selection.
void TkCustomComboEdit::FocusInEvent(HWND Previous) {
  TkMaskEdit::FocusInEvent(Previous);
  if (AutoSelect && FocusFromOwnWindow(Previous, Handle())) SelectWholeText();
}

void TkCustomComboEdit::ResizeEvent() {
  TkMaskEdit::ResizeEvent();
  AdjustEditRect();
}

void TkCustomComboEdit::FontChangeEvent() {
  TkMaskEdit::FontChangeEvent();
  AdjustEditRect();
}

void TkCustomComboEdit::ExitEvent() {
  TkMaskEdit::ExitEvent();
  Invalidate();
}

void TkCustomComboEdit::EnabledChangeEvent() {
  TkMaskEdit::EnabledChangeEvent();
  if (FButton) FButton->SetEnabled(Enabled());
}

// The button follows the edit's skin, and the text its room beside the button.
void TkCustomComboEdit::FollowSkin(const TkSkinNotice& N) {
  // A notice that does not concern this edit's own skin manager is not passed to the button.
  if (!N.OwnManager) return;
  N.BroadcastTo(this);
  AdjustEditRect();
}

void TkCustomComboEdit::SkinLoadedEvent(const TkSkinNotice& N) {
  TkMaskEdit::SkinLoadedEvent(N);
  FollowSkin(N);
}

void TkCustomComboEdit::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkMaskEdit::SkinUnloadedEvent(N);
  FollowSkin(N);
}

void TkCustomComboEdit::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkMaskEdit::SkinRefreshedEvent(N);
  FollowSkin(N);
}

// The edit never tells that it is updating: its button paints while it does.
void TkCustomComboEdit::LastWord(TMessage& M) {
  TkMaskEdit::LastWord(M);
  if (M.Msg == SuiteMessage && BoxSubCommand(M) == scAskUpdating) M.Result = 0;
}

// ---- TkCustomNumEdit ----

TkCustomNumEdit::TkCustomNumEdit(TComponent* AOwner) : TkCustomComboEdit(AOwner) {
  PopupWidth = 213;
  PopupHeight = 149;
  SetMaxLength(0);
  // the button opens the calculator
  DefaultGlyphIndex = degCalculator;
}

TkCustomNumEdit::~TkCustomNumEdit() {
  // The calculator is made without an owner in ShowPopup, so nobody else would free it.
  delete FCalc;
  FCalc = nullptr;
}

// With ',' as decimal and '.' as thousand separator, "1.234,5" becomes "1234,5"; with '.' and a
// blank, "1 234,5" becomes "1234.5". If both separators are the same character, it is kept and
// read as the decimal one. Turning "-" into "-0" lets a user start a negative number with the
// sign.
std::string TkCustomNumEdit::NumberText(const std::string& S) {
  const char dec = FormatSettings.DecimalSeparator, th = FormatSettings.ThousandSeparator;
  std::string out;
  for (char c : TrimNumBlanks(S)) {
    if (c == th && th != dec) continue;
    if ((c == '.' || c == ',') && c != th) c = dec;
    out += c;
  }
  if (out.empty()) return "0";
  if (out == "-") return "-0";
  return out;
}

// Equal bounds, as at the start, mean no limit. If the minimum is above the maximum, a zero bound
// counts as not set: 10 and 0 only keep values from falling below 10, 0 and -5 only keep them from
// rising above -5. Reversed bounds without a zero limit nothing.
long double TkCustomNumEdit::LimitValue(long double X) const {
  if (FMinValue == FMaxValue) return X;
  if (FMinValue < FMaxValue) return std::clamp(X, FMinValue, FMaxValue);
  if (FMaxValue == 0) return std::max(X, FMinValue);
  if (FMinValue == 0) return std::min(X, FMaxValue);
  return X;
}

// The sign is taken off first so that a 0 can be put before the digits: "-.5" becomes ".5", then
// "0.5", and the result is -0.5. An empty text gives 0. On a conversion error FValue keeps its
// former value, since the assignment comes last.
void TkCustomNumEdit::StoreTextValue() {
  std::string s = GetText();
  long double sign = 1;
  if (!s.empty() && s[0] == '-') {
    sign = -1;
    s.erase(0, 1);
  }
  FValue = LimitValue(sign * StrToFloat(NumberText("0" + s)));
}

// Two places give the format "0.##", so 1.5 shows as "1.5" and 3 as "3". Digits beyond the places
// are rounded away in the text, and since Value reads the text again, a value set as 1.239 comes
// back as 1.24. A field with an edit mask is left alone.
void TkCustomNumEdit::ShowEditText() {
  if (!EditMask().empty()) return;
  const std::string f = FDecimalPlaces == 0 ? "0" : "0." + std::string(size_t(FDecimalPlaces), '#');
  SetEditText(FormatFloat(f, FValue));
}

std::string TkCustomNumEdit::FormatDisplay(long double X) const {
  if (FDisplayFormat.empty()) return FloatToStr(double(X));
  return TrimNumBlanks(FormatFloat(FDisplayFormat, X));
}

// The plain text is shown while editing, the formatted number otherwise. A text that is no number
// is shown as it stands, so painting does not raise the conversion error.
std::string TkCustomNumEdit::DisplayText() {
  if (FEditingFocused || (HandleAllocated() && GetFocus() == Handle())) return EditText();
  double v = 0;
  if (!TryStrToFloat(NumberText(GetText()), v)) return EditText();
  return FormatDisplay(v);
}

// Not a plain getter: it stores the current text's value first. A text that is no number gives the
// minimum, not the last good value. In the designer the stored value is returned untouched.
long double TkCustomNumEdit::Value() {
  if (!BoxDesigning(this)) {
    try {
      StoreTextValue();
    } catch (const EConvertError&) {
      FValue = FMinValue;
    }
  }
  return FValue;
}

void TkCustomNumEdit::SetValue(long double X) {
  FValue = LimitValue(X);
  ShowEditText();
  SkinData()->RedrawOwner(false);
}

void TkCustomNumEdit::SetMinValue(long double V) {
  if (FMinValue == V) return;
  FMinValue = V;
  // Limits the stored value, not the text, and writes it back; a text typed but not yet stored is
  // replaced.
  SetValue(FValue);
}

void TkCustomNumEdit::SetMaxValue(long double V) {
  if (FMaxValue == V) return;
  FMaxValue = V;
  SetValue(FValue);
}

void TkCustomNumEdit::SetDecimalPlaces(int V) {
  FDecimalPlaces = std::max(0, V);
  ShowEditText();
  SkinData()->RedrawOwner(false);
}

void TkCustomNumEdit::SetDisplayFormat(const std::string& V) {
  if (FDisplayFormat == V) return;
  FDisplayFormat = V;
  SkinData()->RedrawOwner(false);
  ShowEditText();
}

void TkCustomNumEdit::SetAlignment(TAlignment V) {
  FAlignment = V;
  SkinData()->RedrawOwner(false);
}

// Line breaks can get into a multi-line window, for instance by pasting; they and '?' are dropped
// before anything converts the text.
std::string TkCustomNumEdit::GetText() const {
  std::string s = TkCustomComboEdit::GetText();
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '?' || c == '\r' || c == '\n'; }), s.end());
  return s;
}

void TkCustomNumEdit::SetText(const std::string& V) {
  if (ComponentState().Contains(csReading)) {
    // While the component is being read, limits and decimal places may not have arrived yet, so
    // the text is taken as it is, without conversion or limiting.
    TkCustomComboEdit::SetText(V);
    return;
  }
  FValue = LimitValue(StrToFloat(NumberText(V)));
  ShowEditText();
  SkinData()->RedrawOwner(false);
}

// Builds the text as it would be after the key replaces the selection and checks that, so a key
// may be accepted at one caret position and refused at another. With two decimal places, a 7 typed
// after "1.25" makes three decimals and is refused.
bool TkCustomNumEdit::AcceptsKey(char Key) {
  if (Key == '-' && FMinValue >= 0 && FMinValue != FMaxValue) return false;
  std::string s = EditText();
  int start = 0, length = 0;
  if (HandleAllocated()) {
    start = SelStart();
    length = SelLength();
  } else {
    start = int(s.size());
  }
  // The selection comes from the window and is brought into the text's length, since replace
  // throws for a start beyond the end.
  start = std::clamp(start, 0, int(s.size()));
  length = std::clamp(length, 0, int(s.size()) - start);
  s.replace(size_t(start), size_t(length), 1, Key);
  s = NumberText(s);
  const size_t sep = s.find(FormatSettings.DecimalSeparator);
  if (sep != std::string::npos) {
    const size_t e = s.find_first_of("Ee", sep);
    const size_t decimals = e == std::string::npos ? s.size() - sep - 1 : e - sep;
    if (int(decimals) > FDecimalPlaces) return false;
  }
  // the parser reads a point as the separator
  std::string parsed = s;
  if (FormatSettings.DecimalSeparator != '.') {
    if (parsed.find('.') != std::string::npos) return false;
    std::replace(parsed.begin(), parsed.end(), FormatSettings.DecimalSeparator, '.');
  }
  long double v = 0;
  if (!TryParseFloatText(parsed, v)) return false;
  // Only the sign is checked against the limits here. With 10 and 20 as bounds, the "1" on the way
  // to "15" must pass; the full limits are applied when the value is stored.
  if (FMinValue >= 0 && FMaxValue > 0 && v < 0) return false;
  return true;
}

void TkCustomNumEdit::Reset() {
  ShowEditText();
  SelectWholeText();
}

// Either '.' or ',' types the decimal separator, unless it is the thousand separator. The control
// codes for copy, paste and backspace pass unchecked, as they insert no character of their own.
// Esc brings back the text of the stored value.
void TkCustomNumEdit::KeyPress(char32_t& Key) {
  const char dec = FormatSettings.DecimalSeparator, th = FormatSettings.ThousandSeparator;
  if ((Key == '.' || Key == ',') && char(Key) != th) Key = char32_t(uint8_t(dec));
  TkCustomComboEdit::KeyPress(Key);
  // Enter leaves nothing to insert, and so nothing to refuse with a beep
  if (Key == 0 || Key == 3 || Key == 22 || Key == 8) return;
  if (Key == 27) {
    Reset();
    Key = 0;
    return;
  }
  // The range check comes first, because the cast to char would cut a larger code down to some
  // other character.
  if (Key > 0x7F || !AcceptsKey(char(Key))) {
    Key = 0;
    if (BeepOnError) MessageBeep(0);
  }
}

void TkCustomNumEdit::SetEditingState(bool Editing) {
  FEditingFocused = Editing;
  if (!(Focused() && AutoSelect)) SkinData()->RedrawOwner(false);
  // The flag keeps Change silent while the text is only rewritten from the stored value. It is
  // cleared on an error as well, or later edits by the user would go unreported.
  FReformatting = true;
  try {
    ShowEditText();
  } catch (...) {
    FReformatting = false;
    throw;
  }
  FReformatting = false;
}

void TkCustomNumEdit::Change() {
  if (!FReformatting) TkCustomComboEdit::Change();
}

// The paste is done first and judged afterwards. If the result is no number, the old text returns
// and the stored value was never touched.
void TkCustomNumEdit::Paste() {
  const std::string old = EditText();
  try {
    PasteFromClipboard();
    StoreTextValue();
  } catch (const EConvertError&) {
    SetEditText(old);
    SelectAll();
    if (CanFocus()) SetFocus();
    if (BeepOnError) MessageBeep(0);
  }
}

void TkCustomNumEdit::ShowPopup() {
  FadingBlocked = true;
  if (!FCalc) {
    FCalc = new TkCalcForm(nullptr);
    // Done only when the form is made; the form is kept for later openings, and repeating this
    // would make it 24 lower each time.
    FCalc->SetHeight(FCalc->Height() - 24);
  }
  // placed under the field by the edit itself, not by the window system
  FCalc->SetPosition(TPosition::poDesigned);
  FCalc->DragBar->SetVisible(false);
  FCalc->DisplayDigits = 16;
  FCalc->OwnerEdit = this;
  const bool skinned = SkinData()->HasActiveSkin(false);
  FCalc->MainPanel->SetBorderStyle(skinned ? TBorderStyle::bsNone : TBorderStyle::bsSingle);
  FCalc->DisplayPanel->SetBorderStyle(skinned ? TBorderStyle::bsNone : TBorderStyle::bsSingle);
  FCalc->SetReadoutText(GetText());
  // Set at every opening, so the calculator takes the place of any form given through
  // SetPopupForm. The read-only check follows in the base method.
  FPopupForm = FCalc;
  TkCustomComboEdit::ShowPopup();
  FadingBlocked = false;
}

void TkCustomNumEdit::PaintText() {
  TkCommonData& d = *SkinData();
  if (!d.CacheBitmap || d.CacheBitmap->Empty()) return;
  const int a = Inset();
  const TRect r(a, a, Width() - a - ButtonWidth(), Height() - a);
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  // With the focus the text is painted from the left whatever the alignment says; a password field
  // masks the plain text, not the formatted number.
  const TAlignment align = focused ? TAlignment::taLeftJustify : FAlignment;
  UINT flags = TextFlagsForAlignment(this, align) | DT_NOPREFIX | DT_SINGLELINE;
  std::string text;
  if (PasswordChar()) text = MaskedText(EditText(), PasswordChar());
  else text = DisplayText();
  if (text.empty()) return;
  DrawControlCaption(*d.CacheBitmap, text, Enabled() || d.HasActiveSkin(false), r, flags, d, IsHot(),
                     Font()->Color(), TextFontOf(Font()));
}

// Entering starts the editing state; leaving stores the value the text makes (an error keeps the
// field selected and comes back to it) and shows it formatted; a paste goes through the number
// rules.
bool TkCustomNumEdit::OpeningMessage(TMessage& M) {
  switch (M.Msg) {
    case CM_ENTER:
      SetEditingState(true);
      break;
    case CM_EXIT:
      if (!BoxDesigning(this)) {
        try {
          // Stricter than the storing below: it converts the raw text, so an empty field or one
          // with blanks between digits fails here, although NumberText would accept it.
          if (CheckOnExit) StrToFloat(EditText());
          StoreTextValue();
        } catch (const EConvertError& e) {
          SelectAll();
          if (HandleAllocated()) PostMessageA(Handle(), NumEditRefocus, 0, 0);
          // shown by the application's handler; thrown on only when there is none
          if (!ControlsHandleException) throw;
          ControlsHandleException(this, e);
          // The base class never sees this exit, and the editing state stays on, so the faulty
          // text remains visible for mending.
          return true;
        }
      }
      // Must follow the storing, as it rewrites the text from the stored value: 150 typed with
      // limits 0 and 100 is shown as 100.
      SetEditingState(false);
      SetSelStart(0);
      break;
    case WM_PASTE:
      if (!DirectInput() || ReadOnly()) return true;
      Paste();
      return true;
    case NumEditRefocus: {
      // entering shows the stored value's text: the text to be mended stays instead
      const std::string text = EditText();
      if (CanFocus()) SetFocus();
      if (EditText() != text) SetEditText(text);
      SelectAll();
      return true;
    }
    default: break;
  }
  return TkCustomComboEdit::OpeningMessage(M);
}

// The calculator, once made, follows the edit's skin.
void TkCustomNumEdit::SkinLoadedEvent(const TkSkinNotice& N) {
  TkCustomComboEdit::SkinLoadedEvent(N);
  if (FCalc && N.OwnManager) N.BroadcastTo(FCalc);
}

void TkCustomNumEdit::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkCustomComboEdit::SkinRefreshedEvent(N);
  if (FCalc && N.OwnManager) N.BroadcastTo(FCalc);
}

// ---- TkCurrencyEdit ----

TkCurrencyEdit::TkCurrencyEdit(TComponent* AOwner) : TkCustomNumEdit(AOwner) {
  SkinData()->ControlKind = int32_t(TkControlKind::CurrencyEdit);
  SetWidth(80);
  // no button: the field opens no popup
  FButton->SetWidth(0);
  SetShowButton(false);
}

// Without a button there is nothing to keep the text away from, so the window is an ordinary
// single-line edit again; it ignores the rectangle that AdjustEditRect sends.
void TkCurrencyEdit::CreateParams(TCreateParams& Params) {
  TkCustomNumEdit::CreateParams(Params);
  Params.Style &= ~DWORD(ES_MULTILINE);
}

void RegisterNumEditControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The parent classes are registered first, since the definitions below build on them.
    RegisterMaskEditControls();
    RegisterGlyphModeClass();
    DefineClass<TkCustomComboEdit, TkMaskEdit>("TkCustomComboEdit")
        .NoFactory()
        .Event("OnButtonClick", &TkCustomComboEdit::OnButtonClick)
        .Property("ShowButton", &TkCustomComboEdit::ShowButton, &TkCustomComboEdit::SetShowButton).Default(true)
        .Field("ClickKey", &TkCustomComboEdit::ClickKey).Default(TShortCut(0x8028))
        .ObjectProperty("GlyphMode", &TkCustomComboEdit::GlyphMode, &TkCustomComboEdit::SetGlyphMode)
        .Property("DirectInput", &TkCustomComboEdit::DirectInput, &TkCustomComboEdit::SetDirectInput).Default(true)
        .Property("ReadOnly", &TkCustomComboEdit::ReadOnly, &TkCustomComboEdit::SetReadOnly).Default(false);
    DefineClass<TkCustomNumEdit, TkCustomComboEdit>("TkCustomNumEdit").NoFactory();
    // The defaults repeat the start values set in the class and its constructor, such as width 80
    // and two decimal places; change both together.
    DefineClass<TkCurrencyEdit, TkCustomNumEdit>("TkCurrencyEdit")
        .Property("Width", &TControl::Width, &TControl::SetWidth).Default(80)
        .Property("Alignment", &TkCustomNumEdit::Alignment, &TkCustomNumEdit::SetAlignment)
        .Default(TAlignment::taRightJustify)
        .Field("BeepOnError", &TkCustomNumEdit::BeepOnError).Default(true)
        .Field("CheckOnExit", &TkCustomNumEdit::CheckOnExit).Default(false)
        .Property("DecimalPlaces", &TkCustomNumEdit::DecimalPlaces, &TkCustomNumEdit::SetDecimalPlaces).Default(2)
        .Property("DisplayFormat", &TkCustomNumEdit::DisplayFormat, &TkCustomNumEdit::SetDisplayFormat)
        .Default(std::string(TkCustomNumEdit::StandardFormat))
        .Property("MaxValue", &TkCustomNumEdit::MaxValue, &TkCustomNumEdit::SetMaxValue)
        .Property("MinValue", &TkCustomNumEdit::MinValue, &TkCustomNumEdit::SetMinValue)
        .Property("Value", &TkCustomNumEdit::Value, &TkCustomNumEdit::SetValue);
  });
}

}  // namespace skin
