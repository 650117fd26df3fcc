#include "skin/controls/spin_edit.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "skin/core/common_data.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {

// Letters, not bytes: the caret and the selection count letters.
int SpinLength(const std::string& S) {
  int n = 0;
  for (unsigned char c : S)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool SpinHasSign(const std::string& S) { return S.find('+') != std::string::npos || S.find('-') != std::string::npos; }

// The letter position of the first sign, or -1.
int SpinSignPos(const std::string& S) {
  int pos = 0;
  for (unsigned char c : S) {
    if ((c & 0xC0) == 0x80) continue;
    if (c == '+' || c == '-') return pos;
    ++pos;
  }
  return -1;
}

// A whole number as the field holds it: an optional sign and decimal digits within 32 bits.
bool WholeNumberText(const std::string& S, int32_t& V) {
  const size_t digits = !S.empty() && (S[0] == '-' || S[0] == '+') ? 1 : 0;
  if (S.size() == digits) return false;
  for (size_t i = digits; i < S.size(); ++i)
    if (S[i] < '0' || S[i] > '9') return false;
  return TryStrToInt(S, V);
}

}  // namespace

// ---- the arrow pair ----

TkSpinButton::TkSpinButton(TComponent* AOwner) : TkSkinned(AOwner) {
  // Beside a disabled edit the pair has no background of its own, skin or not.
  AskAt(TkHandler::EraseBackground, {TkStep::Skinned, TkStep::Plain});
  RegisterSpinEditControls();
  TControlStyle cs = ControlStyle();
  cs.Exclude(csAcceptsControls);
  cs.Exclude(csSetCaption);
  SetControlStyle(cs);
  FUp = CreateArrowButton(true);
  FDown = CreateArrowButton(false);
  FActive = FUp;
  SetBounds(0, 0, 18, 20);
}

TkSpinButton::~TkSpinButton() = default;

TkTimerSpeedButton* TkSpinButton::CreateArrowButton(bool Up) {
  auto* b = new TkTimerSpeedButton(this);
  b->SkinData()->SetSkinSection("SPEEDBUTTON_SMALL");
  b->SetParent(this);
  b->SetNumGlyphs(1);
  b->SetFlat(false);
  b->Transparent = true;
  b->AutoRepeat = true;
  b->PointsUp = Up;
  b->SpinButton = this;
  b->OnClick = [this](TObject* S) { ArrowClick(S); };
  b->OnMouseDown = [this](TObject* S, TMouseButton Btn, TShiftState Sh, int X, int Y) { ArrowMouseDown(S, Btn, Sh, X, Y); };
  return b;
}

void TkSpinButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TkSkinned::SetBounds(ALeft, ATop, AWidth, AHeight);
  AdjustButtons(Width(), Height());
}

void TkSpinButton::Loaded() {
  TkSkinned::Loaded();
  AdjustButtons(Width(), Height());
}

void TkSpinButton::AdjustButtons(int W, int H) {
  if (ControlLoading(this) || H == 0 || !FUp || !FDown) return;
  W = std::max(W, 15);
  const int half = H / 2;
  FUp->SetBounds(0, 0, W, half);
  FDown->SetBounds(0, half, W, H - half);
}

void TkSpinButton::SetActiveArrowButton(TkTimerSpeedButton* B) {
  if (!B || B == FActive) return;
  const bool shown = FActive && FActive->ShowFocusRect;
  if (FActive) {
    FActive->ShowFocusRect = false;
    FActive->Invalidate();
  }
  FActive = B;
  FActive->ShowFocusRect = shown;
  FActive->Invalidate();
}

void TkSpinButton::ClearGlyphs() {
  FUp->SetGlyph(nullptr);
  FDown->SetGlyph(nullptr);
}

void TkSpinButton::ArrowMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button != TMouseButton::mbLeft) return;
  SetActiveArrowButton(static_cast<TkTimerSpeedButton*>(Sender));
  if (FocusControl && FocusControl->TabStop() && FocusControl->CanFocus() && !FocusControl->Focused())
    FocusControl->SetFocus();
  else if (TabStop() && CanFocus() && !Focused())
    SetFocus();
}

void TkSpinButton::ArrowClick(TObject* Sender) {
  if (Sender == FUp && OnUpClick) OnUpClick(this);
  if (Sender == FDown && OnDownClick) OnDownClick(this);
}

void TkSpinButton::PaintArrowsTo(TkBitmap32& Bmp, int X, int Y) {
  for (TkTimerSpeedButton* b : {FUp, FDown}) {
    b->SkinData()->BackgroundDirty = true;
    if (!b->PrepareCache() || !b->SkinData()->CacheBitmap) continue;
    CopyRect(Bmp, X + b->Left(), Y + b->Top(), *b->SkinData()->CacheBitmap, TRect(0, 0, b->Width(), b->Height()));
  }
}

bool TkSpinButton::SkinnedPath() const { return FEdit && FEdit->SkinData()->HasActiveSkin(true); }

// The edit's questions about painting are answered for it; the focus shows on the active arrow
// before the standard window hears of it.
bool TkSpinButton::OpeningMessage(TMessage& M) {
  if (M.Msg == WM_GETDLGCODE) {
    M.Result = DLGC_WANTARROWS;
    return true;
  }
  if ((M.Msg == WM_SETFOCUS || M.Msg == WM_KILLFOCUS) && FActive) {
    FActive->ShowFocusRect = M.Msg == WM_SETFOCUS;
    FActive->Invalidate();
    return false;
  }
  if (M.Msg != SuiteMessage || !FEdit) return false;
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scParentUpdateDone:
      return true;
    case scAskUpdating:
      M.Result = FEdit->SkinData()->PaintLocked ? 1 : 0;
      return true;
    case scAskBgInfo: {
      auto* info = reinterpret_cast<TkcBackgroundInfo*>(M.LParam);
      TkCtrlSkinData* d = FEdit->SkinData();
      if (!info || !d->CacheBitmap || d->BackgroundDirty) return false;
      const int f = FEdit->FrameWidth();
      info->Kind = 2;
      info->Bmp = d->CacheBitmap.get();
      info->Color = TColor(FEdit->Perform(SuiteMessage, SuiteWParam(scAskBgColor), 0));
      info->X = f + Left();
      info->Y = f + Top();
      M.Result = 1;
      return true;
    }
    default:
      return false;
  }
}

// A disabled skinned edit paints the pair into its own face.
bool TkSpinButton::PaintFaceEvent(TkPaintInfo& P) {
  if (FEdit->Enabled()) return false;
  PAINTSTRUCT ps;
  BeginPaint(Handle(), &ps);
  EndPaint(Handle(), &ps);
  return true;
}

bool TkSpinButton::EraseBackgroundEvent(TkPaintInfo& P) {
  if (!FEdit || FEdit->Enabled()) return false;
  P.Message.Result = 1;
  return true;
}

void TkSpinButton::EnabledChangeEvent() { ClearGlyphs(); }

// ---- the base spin edit ----

TkBaseSpinEdit::TkBaseSpinEdit(TComponent* AOwner) : TkEdit(AOwner) {
  RegisterSpinEditControls();
  TControlStyle cs = ControlStyle();
  cs.Exclude(csSetCaption);
  cs.Include(csAcceptsControls);
  SetControlStyle(cs);
  FButton = new TkSpinButton(this);
  FButton->SetVisible(false);
  FButton->SetParent(this);
  FButton->SetEdit(this);
  FButton->FocusControl = this;
  FButton->OnUpClick = [this](TObject*) { StepUp(this); };
  FButton->OnDownClick = [this](TObject*) { StepDown(this); };
  FButton->ClearGlyphs();
  FButton->SetVisible(true);
  cs.Exclude(csAcceptsControls);
  SetControlStyle(cs);
}

// The pair outlives the field's own part of the object (the field owns it as a component): it
// stops asking the field about its skin.
TkBaseSpinEdit::~TkBaseSpinEdit() {
  if (FButton) FButton->SetEdit(nullptr);
  FButton = nullptr;
}

void TkBaseSpinEdit::Loaded() {
  TkEdit::Loaded();
  // The arrows follow the field's own skin manager.
  for (TkTimerSpeedButton* b : {FButton->IncrementButton(), FButton->DecrementButton()})
    b->SkinData()->SetSkinManager(SkinData()->OwnManager);
  FButton->SetVisible(FShowSpinButtons);
  FButton->ClearGlyphs();
  UpdateEditRect();
}

void TkBaseSpinEdit::CreateParams(TCreateParams& Params) {
  TkEdit::CreateParams(Params);
  // A multi-line edit stays silent when its text is set from outside: the value writes decide
  // themselves when OnChange runs.
  Params.Style = (Params.Style & ~DWORD(ES_LEFT | ES_RIGHT | ES_CENTER | ES_AUTOHSCROLL)) | ES_MULTILINE |
                 WS_CLIPCHILDREN | ES_AUTOHSCROLL;
  if (FAlignment == TAlignment::taRightJustify) Params.Style |= ES_RIGHT;
  if (FAlignment == TAlignment::taCenter) Params.Style |= ES_CENTER;
}

void TkBaseSpinEdit::CreateWnd() {
  TkEdit::CreateWnd();
  UpdateEditRect();
}

void TkBaseSpinEdit::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  RecreateWnd();
}

void TkBaseSpinEdit::SetShowSpinButtons(bool V) {
  FShowSpinButtons = V;
  FButton->SetVisible(V);
  UpdateEditRect();
  Refresh();
}

int TkBaseSpinEdit::ButtonWidth() const { return FButton ? FButton->Width() : 0; }

TkSpinLayout TkBaseSpinEdit::SpinLayout() {
  TkSpinLayout L;
  const int bw = ButtonWidth();
  // The pair stands in the client's right edge, as high as the client: a bordered field's client
  // is 4 pixels narrower and lower than the field.
  L.Arrows = TRect(Width() - bw - 4, 0, Width() - 4, std::max(0, Height() - 4));
  // Typing stops 3 pixels short of the pair, or of the right edge while the pair is hidden.
  L.EditRect = TRect(0, 0, Width() - bw * (FButton && FButton->Visible() ? 1 : 0) - 3, ClientHeight() + 1);
  // The face draws the text one pixel inside the text inset, up to the pair.
  const int i = TextInset();
  L.Text = TRect(i + 1, i + 1, Width() - i - bw, Height() - i);
  L.Frame = FrameWidth();
  L.ChildShift = (BorderStyle() != TBorderStyle::bsNone ? 1 : 0) * ((Ctl3D() ? 1 : 0) + 2) - 1;
  return L;
}

void TkBaseSpinEdit::UpdateEditRect() {
  if (!HandleAllocated() || !FButton) return;
  const TRect e = SpinLayout().EditRect;
  RECT r{e.Left, e.Top, e.Right, e.Bottom};
  SendMessageA(Handle(), EM_SETRECTNP, 0, LPARAM(&r));
}

bool TkBaseSpinEdit::PrepareCache() {
  TkCtrlSkinData& d = *SkinData();
  TkcCacheInfo bg;
  if (!ParentBackgroundReady(this, bg)) return false;
  PaintFrameFace(this, d, bg, FaceState(d), BorderStyle() == TBorderStyle::bsSingle);
  const int f = SpinLayout().Frame;
  if (d.CustomColor && d.CacheBitmap)
    FillArgbRect(*d.CacheBitmap, TRect(f, f, Width() - f, Height() - f), TColor(ColorToRGB(Color())), 255);
  PaintText();
  if ((!Enabled() || !d.IsHotOrFocused()) && FShowSpinButtons && FButton && d.CacheBitmap)
    FButton->PaintArrowsTo(*d.CacheBitmap, f + FButton->Left(), f + FButton->Top());
  if (!Enabled()) ApplyFrameDisabledLook(this, d, DisabledKind(), bg);
  d.BackgroundDirty = false;
  return true;
}

void TkBaseSpinEdit::PaintText() {
  TkCtrlSkinData& d = *SkinData();
  if (!d.CacheBitmap || d.CacheBitmap->Empty()) return;
  std::string text = Text();
  if (text.empty()) return;
  if (PasswordChar()) text = MaskedText(text, PasswordChar());
  const TRect r = SpinLayout().Text;
  UINT flags = DT_NOPREFIX | DT_SINGLELINE;
  if (FAlignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
  if (FAlignment == TAlignment::taCenter) flags |= DT_CENTER;
  DrawControlCaption(*d.CacheBitmap, text, Enabled(), r, flags, d, d.IsHotOrFocused(), Font()->Color(),
                     TextFontOf(Font()));
}

void TkBaseSpinEdit::ExcludeChildControls(HDC DC) {
  const int shift = SpinLayout().ChildShift;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c == FButton || !c->Visible()) continue;
    ExcludeClipRect(DC, c->Left() + shift, c->Top() + shift, c->Left() + c->Width() + shift,
                    c->Top() + c->Height() + shift);
  }
}

void TkBaseSpinEdit::KeyPress(char32_t& Key) {
  char32_t copy = Key;
  const bool accepted = AcceptsChar(copy);
  if (accepted && copy != 0) {
    TkEdit::KeyPress(Key);
    return;
  }
  if (copy == 0) Key = 0;
  if (!accepted) MessageBeep(0);
}

void TkBaseSpinEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TkEdit::KeyDown(Key, Shift);
  if (Key == VK_UP) StepUp(this);
  else if (Key == VK_DOWN) StepDown(this);
  if (Key == VK_TAB || Key == VK_RETURN) {
    const bool back = Shift.Contains(TShiftStateItem::ssShift);
    TWinControl* target = back ? PrevTabControl : NextTabControl;
    if (target) {
      Key = 0;
      if (target->CanFocus()) target->SetFocus();
    } else if (Key == VK_TAB) {
      if (TCustomForm* f = ::GetParentForm(this))
        if (f->HandleAllocated()) SendMessageA(f->Handle(), WM_NEXTDLGCTL, back ? 1 : 0, 0);
    }
  }
  if (Key != 0) UpdateEditRect();
}

void TkBaseSpinEdit::StepUp(TObject*) { ArrowStep(1); }
void TkBaseSpinEdit::StepDown(TObject*) { ArrowStep(-1); }

void TkBaseSpinEdit::ArrowStep(int Direction) {
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  // The settings windows step their fields themselves (with their own ranges).
  if (const TNotifyEvent& own = Direction > 0 ? OnUpClick : OnDownClick) {
    own(this);
    return;
  }
  StepBy(Direction);
}

bool TkBaseSpinEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TkEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (ReadOnly()) return false;
  // A fine wheel turns in parts of a notch: they add up to whole steps; a turn the other way
  // starts afresh. The wheel steps the value itself, past OnUpClick and OnDownClick.
  if ((FWheelRemainder > 0) != (WheelDelta > 0)) FWheelRemainder = 0;
  FWheelRemainder += WheelDelta;
  const int steps = FWheelRemainder / 120;
  FWheelRemainder -= steps * 120;
  if (steps != 0) StepBy(steps);
  return true;
}

std::string TkBaseSpinEdit::TextWithSelectionReplaced(const std::string& Insert) {
  const std::string t = Text();
  DWORD from = 0, to = 0;
  if (HandleAllocated()) SendMessageA(Handle(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
  from = std::min<DWORD>(from, DWORD(t.size()));
  to = std::clamp<DWORD>(to, from, DWORD(t.size()));
  return t.substr(0, from) + Insert + t.substr(to);
}

// Pasting and cutting wait for an enabled, writable editor; a paste that would make a text the
// field cannot show is refused whole.
bool TkBaseSpinEdit::OpeningMessage(TMessage& M) {
  if ((M.Msg == WM_PASTE || M.Msg == WM_CUT) && (!EditorEnabled || ReadOnly())) return true;
  if (M.Msg == WM_PASTE && PasteRefused()) return true;
  return TkEdit::OpeningMessage(M);
}

// Checked before it happens: a refused paste changes nothing, neither the text, the value nor
// the typing, and raises no change.
bool TkBaseSpinEdit::PasteRefused() {
  std::string clip;
  if (OpenClipboard(Handle())) {
    GetClipboardText(&clip);
    CloseClipboard();
  }
  return !clip.empty() && !AcceptsText(TextWithSelectionReplaced(clip));
}

// The arrows follow the field's skin.
void TkBaseSpinEdit::ArrowsFollowSkin(const TkSkinNotice& N, bool Loaded) {
  if (!FButton || !N.OwnManager) return;
  for (TkTimerSpeedButton* b : {FButton->IncrementButton(), FButton->DecrementButton()}) {
    N.PassTo(b);
    if (Loaded) b->SetEnabled(true);
    else b->Invalidate();
  }
  FButton->ClearGlyphs();
  UpdateEditRect();
}

void TkBaseSpinEdit::SkinLoadedEvent(const TkSkinNotice& N) {
  TkEdit::SkinLoadedEvent(N);
  ArrowsFollowSkin(N, true);
}

void TkBaseSpinEdit::SkinUnloadedEvent(const TkSkinNotice& N) {
  TkEdit::SkinUnloadedEvent(N);
  ArrowsFollowSkin(N, false);
}

void TkBaseSpinEdit::SkinRefreshedEvent(const TkSkinNotice& N) {
  TkEdit::SkinRefreshedEvent(N);
  ArrowsFollowSkin(N, false);
}

void TkBaseSpinEdit::ParentUpdateDoneEvent() {
  TkEdit::ParentUpdateDoneEvent();
  if (FButton) FButton->Repaint();
}

// The field answers for the background its arrows stand on.
void TkBaseSpinEdit::LastWord(TMessage& M) {
  TkEdit::LastWord(M);
  if (!FButton || M.Msg != SuiteMessage) return;
  const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
  if (sub == scAskBgColor && SkinData()->HasActiveSkin(false)) {
    M.Result = SkinData()->EffectiveBackColor(0);
  } else if (sub == scAskBgInfo && M.LParam) {
    SkinData()->FillBackgroundInfo(*reinterpret_cast<TkcBackgroundInfo*>(M.LParam), 0);
  }
}

void TkBaseSpinEdit::ResizeEvent() {
  TkEdit::ResizeEvent();
  if (FButton) PlaceArrows();
}

void TkBaseSpinEdit::FontChangeEvent() {
  TkEdit::FontChangeEvent();
  if (FButton) UpdateEditRect();
}

// Select-all for a focus moved inside the window; focus coming back with it keeps the selection.
void TkBaseSpinEdit::FocusInEvent(HWND Previous) {
  TkEdit::FocusInEvent(Previous);
  if (FButton && AutoSelect && FocusFromOwnWindow(Previous, Handle())) SelectAll();
}

void TkBaseSpinEdit::PlaceArrows() {
  const TRect a = SpinLayout().Arrows;
  FButton->SetBounds(a.Left, a.Top, a.Width(), a.Height());
  UpdateEditRect();
}

// A disabled skinned field hides its arrows (its face shows them); the standard one greys them.
void TkBaseSpinEdit::EnabledChangeEvent() {
  TkEdit::EnabledChangeEvent();
  if (!FButton) return;
  FButton->SetEnabled(Enabled());
  if (SkinData()->HasActiveSkin(true)) {
    FButton->SetVisible(Enabled() && FShowSpinButtons);
  } else {
    FButton->IncrementButton()->SetEnabled(Enabled());
    FButton->DecrementButton()->SetEnabled(Enabled());
  }
}

void TkBaseSpinEdit::MouseEnterEvent() {
  TkEdit::MouseEnterEvent();
  ArrowsLeaveHot();
}

void TkBaseSpinEdit::MouseLeaveEvent() {
  TkEdit::MouseLeaveEvent();
  ArrowsLeaveHot();
}

// The mouse entering or leaving the field ends the arrows' hot look.
void TkBaseSpinEdit::ArrowsLeaveHot() {
  if (!FButton) return;
  for (TkTimerSpeedButton* b : {FButton->IncrementButton(), FButton->DecrementButton()}) {
    b->SkinData()->IsMouseOver = false;
    b->SkinData()->BackgroundDirty = true;
    b->Perform(SuiteMessage, SuiteWParam(scFadeDone), 0);
    b->Redraw();
  }
}

// ---- whole numbers ----

TkSpinEdit::TkSpinEdit(TComponent* AOwner) : TkBaseSpinEdit(AOwner) {}

int32_t TkSpinEdit::Value() {
  const std::string t = Text();
  // An empty field and a lone minus are on the way to a number; both show no value and read 0,
  // the value leaving the field gives them.
  if (t.empty() || t == "-") return 0;
  int32_t v = 0;
  return TryStrToInt(t, v) ? v : MinValue;
}

int32_t TkSpinEdit::CheckValue(int32_t X) const {
  int32_t r = X;
  if (X < 0 && !AllowNegative) r = std::max<int32_t>(0, MinValue);
  if ((MinValue != 0 || MaxValue != 0) && X < MinValue) return MinValue;
  if (MaxValue != 0 && X > MaxValue) return MaxValue;
  return r;
}

std::string TkSpinEdit::ValueText(int32_t X) const {
  if (X < 0 && !AllowNegative) X = std::max<int32_t>(0, MinValue);
  return IntToStr(CheckValue(X));
}

void TkSpinEdit::SetValue(int32_t X) {
  // Also while a layout is read: the text is the value, and the layout stores no other text
  // (its limits come before the value).
  SetTextValue(ValueText(X));
}

bool TkSpinEdit::AcceptsText(const std::string& T) const {
  int32_t v = 0;
  if (!WholeNumberText(T, v)) return false;
  // A minus goes in only where the keys let it in.
  return T[0] != '-' || (AllowNegative && MinValue <= 0);
}

bool TkSpinEdit::AcceptsChar(char32_t& Key) {
  if (Key == 13 || Key == 9) {
    Key = 0;
    return true;
  }
  if (Key == 8 || Key == 27) return true;
  if (Key == '-') {
    if (!AllowNegative) {
      Key = 0;
      return false;
    }
    const std::string t = Text();
    const bool has = t.find('-') != std::string::npos;
    if ((has && SelStart() == 0 && SelLength() >= SpinLength(t) - 1) || (!has && SelStart() == 0)) {
      if (MinValue <= 0) return true;
      // Refused where no negative value can be held: beeped and kept out of the text.
      Key = 0;
      return false;
    }
  }
  const bool digit = Key >= '0' && Key <= '9';
  bool ok = EditorEnabled ? (digit || Key < 32) : Key < 32;
  // A digit must leave a whole number the field can hold: none before the sign, none past 32 bits.
  if (ok && digit) {
    int32_t v = 0;
    ok = WholeNumberText(TextWithSelectionReplaced(std::string(1, char(Key))), v);
  }
  if (!ok) Key = 0;
  return ok;
}

void TkSpinEdit::StepBy(int Steps) {
  SetValue(int32_t(std::clamp<int64_t>(int64_t(Value()) + int64_t(Steps) * Increment, INT32_MIN, INT32_MAX)));
}

// Left, the field shows its value within the limits in its plain form ("-" and "-0" become "0",
// a number past a limit the limit).
void TkSpinEdit::ExitEvent() {
  TkBaseSpinEdit::ExitEvent();
  const std::string shown = ValueText(Value());
  if (Text() != shown) SetTextValue(shown);
}

// ---- decimals ----

TkDecimalSpinEdit::TkDecimalSpinEdit(TComponent* AOwner) : TkBaseSpinEdit(AOwner) {}

long double TkDecimalSpinEdit::CheckValue(long double X) const {
  long double r = X;
  if (X < 0 && !AllowNegative) r = std::max<long double>(0, MinValue);
  if (MinValue != 0 && X < MinValue) return MinValue;
  if (MaxValue != 0 && X > MaxValue) return MaxValue;
  return r;
}

long double TkDecimalSpinEdit::LimitForStore(long double X) const {
  if (X < 0 && !AllowNegative) X = std::max<long double>(0, MinValue);
  if (MinValue < MaxValue) X = std::max(std::min(X, MaxValue), MinValue);
  // The field shows the limited value; storing it too keeps what reaches the device equal to
  // what the user sees (a one-sided limit would otherwise store a value the field never shows).
  return CheckValue(X);
}

std::string TkDecimalSpinEdit::FormatValue(long double X) const {
  // A half goes to the even neighbour, as the settings windows round a value when they scale it
  // to the controller's units: the text shows the number that is sent for the value.
  const long double scale = std::pow(10.0L, std::clamp(FDecimalPlaces, 0, 18));
  const long double scaled = X * scale;
  if (std::isfinite(scaled) && std::fabs(scaled) < 1e18L && scaled - std::floor(scaled) == 0.5L)
    X = std::nearbyint(scaled) / scale;
  return FloatToStrF(X, ffFixed, 18, FDecimalPlaces);
}

long double TkDecimalSpinEdit::ShownNumber(long double X) const {
  long double v = 0;
  if (!ParseText(FormatValue(X), v)) return X;  // no number to show (infinite): kept as it is
  return v == 0 ? 0 : v;                        // "0,0" is zero without a sign
}

bool TkDecimalSpinEdit::ParseText(const std::string& Text, long double& Out) const {
  if (UseSystemDecSeparator) return TryStrToFloat(Text, Out, FormatSettings);
  // Either separator may be typed; both stand for the decimal point.
  std::string t = Text;
  for (char& c : t)
    if (c == ',' || c == '.') c = FormatSettings.DecimalSeparator;
  return TryStrToFloat(t, Out, FormatSettings);
}

bool TkDecimalSpinEdit::AcceptsText(const std::string& Text) const {
  long double v = 0;
  return ParseText(Text, v) && (AllowNegative || v >= 0);
}

long double TkDecimalSpinEdit::Value() { return FValue; }

void TkDecimalSpinEdit::SetValue(long double X, bool Notify) {
  // Kept as written: a value read from the controller goes back to it unchanged.
  FValue = LimitForStore(X);
  // A text the OnChange handler writes is no typing either.
  FWritingText = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FWritingText};
  ShowValue();
  if (Notify && !ControlLoading(this) && OnChange) OnChange(this);
}

void TkDecimalSpinEdit::ShowValue() {
  const bool writing = FWritingText;
  FWritingText = true;
  FTyping = false;
  SetTextValue(FormatValue(FValue));
  FWritingText = writing;
}

void TkDecimalSpinEdit::SetDecimalPlaces(int V) {
  if (FDecimalPlaces == V) return;
  FDecimalPlaces = V;
  SetValue(FValue);
}

bool TkDecimalSpinEdit::AcceptsChar(char32_t& Key) {
  bool answer = false;
  if (Key == 13 || Key == 9) {
    Key = 0;
    return true;
  }
  if (Key == 8 || Key == 27) return true;
  if (Key == '-' && !AllowNegative) {
    Key = 0;
    return false;
  }
  const char sys = FormatSettings.DecimalSeparator;
  const bool separator = UseSystemDecSeparator ? Key == char32_t(sys) : (Key == ',' || Key == '.');
  answer = separator || Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') || Key < 32;
  const std::string t = Text();
  if (answer && separator) {
    if (FDecimalPlaces <= 0) answer = false;
    else if (t.find(char(Key)) != std::string::npos) answer = false;
    else {
      const int sign = SpinSignPos(t);
      if (sign >= 0 && SelStart() <= sign) answer = false;
    }
  }
  if (answer && (Key == '+' || Key == '-')) {
    const bool wholeSelected = SelLength() >= SpinLength(t);
    if (!((SelStart() == 0 && !SpinHasSign(t)) || wholeSelected)) answer = false;
  }
  // A digit before the sign would make text that is no number while it shows digits.
  if (answer && Key >= '0' && Key <= '9' && SpinSignPos(TextWithSelectionReplaced(std::string(1, char(Key)))) > 0)
    answer = false;
  if (answer && !EditorEnabled && Key >= 32) answer = false;
  if (!answer) Key = 0;
  return answer;
}

void TkDecimalSpinEdit::StepBy(int Steps) {
  // A step starts from the value read as a double, as the settings windows read it.
  SetValue((long double)(double(Value())) + Steps * Increment);
}

// The user typed: the value is the number the text makes as it stands, 0 while it makes none yet
// ("", "-", "+", a lone separator). Limits and decimals wait until the field is left.
void TkDecimalSpinEdit::ChangeEvent() {
  TkBaseSpinEdit::ChangeEvent();
  if (ControlLoading(this) || FWritingText) return;
  FTyping = true;
  long double v = 0;
  FValue = ParseText(Text(), v) && v != 0 ? v : 0;
}

// Leaving ends the typing: the limits and the decimals apply to text and value together, so the
// value is the number then shown (written with OnChange when that changed it).
void TkDecimalSpinEdit::ExitEvent() {
  TkBaseSpinEdit::ExitEvent();
  if (ControlLoading(this)) return;
  if (FTyping) {
    const long double shown = ShownNumber(LimitForStore(FValue));
    if (shown != FValue) SetValue(shown);
  }
  ShowValue();
}

void RegisterSpinEditControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterSpeedButtons();
    RegisterEditControls();
    DefineClass<TkSpinButton, TWinControl>("TkSpinButton")
        .ObjectProperty("FocusControl", &TkSpinButton::FocusControl, nullptr)
        .Event("OnUpClick", &TkSpinButton::OnUpClick)
        .Event("OnDownClick", &TkSpinButton::OnDownClick);
    DefineClass<TkBaseSpinEdit, TkEdit>("TkBaseSpinEdit")
        .NoFactory()
        .Field("EditorEnabled", &TkBaseSpinEdit::EditorEnabled).Default(true)
        .Event("OnUpClick", &TkBaseSpinEdit::OnUpClick)
        .Event("OnDownClick", &TkBaseSpinEdit::OnDownClick)
        .Property("Alignment", &TkBaseSpinEdit::Alignment, &TkBaseSpinEdit::SetAlignment)
        .Default(TAlignment::taLeftJustify)
        .Property("ShowSpinButtons", &TkBaseSpinEdit::ShowSpinButtons, &TkBaseSpinEdit::SetShowSpinButtons)
        .Default(true)
        .Field("AllowNegative", &TkBaseSpinEdit::AllowNegative).Default(true);
    DefineClass<TkSpinEdit, TkBaseSpinEdit>("TkSpinEdit")
        .Field("Increment", &TkSpinEdit::Increment).Default(1)
        .Field("MaxValue", &TkSpinEdit::MaxValue).Default(0)
        .Field("MinValue", &TkSpinEdit::MinValue).Default(0)
        .Property("Value", &TkSpinEdit::Value, &TkSpinEdit::SetValue).NoDefault();
    DefineClass<TkDecimalSpinEdit, TkBaseSpinEdit>("TkDecimalSpinEdit")
        .Custom("Increment", TTypeKind::tkFloat, [](TkDecimalSpinEdit* E) { return Variant(double(E->Increment)); },
                [](TkDecimalSpinEdit* E, const Variant& V) { E->Increment = V.AsDouble(); })
        .Custom("MaxValue", TTypeKind::tkFloat, [](TkDecimalSpinEdit* E) { return Variant(double(E->MaxValue)); },
                [](TkDecimalSpinEdit* E, const Variant& V) { E->MaxValue = V.AsDouble(); })
        .Custom("MinValue", TTypeKind::tkFloat, [](TkDecimalSpinEdit* E) { return Variant(double(E->MinValue)); },
                [](TkDecimalSpinEdit* E, const Variant& V) { E->MinValue = V.AsDouble(); })
        .Custom("Value", TTypeKind::tkFloat, [](TkDecimalSpinEdit* E) { return Variant(double(E->StoredValue())); },
                [](TkDecimalSpinEdit* E, const Variant& V) { E->SetValue(V.AsDouble()); })
        .Property("DecimalPlaces", &TkDecimalSpinEdit::DecimalPlaces, &TkDecimalSpinEdit::SetDecimalPlaces).Default(2)
        .Field("UseSystemDecSeparator", &TkDecimalSpinEdit::UseSystemDecSeparator).Default(true);
  });
}

}  // namespace skin
