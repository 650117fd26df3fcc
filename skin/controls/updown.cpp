/*
 * Draws an up-down control as two separately painted halves and tracks which half is hot or
 * pressed. Hit tests, presses, releases and the mouse leaving all end in SetHotPart, whose value
 * PaintPart later turns into a skin state. Painting goes from PaintFaceEvent through PaintSkinned
 * to PaintPart, once for each half. The default manager is looked up again at each use and no
 * pointer to it is kept, so a skin that is switched on or off takes effect at the next message.
 * Where the skin lacks the needed sections, PaintFaceEvent answers false and the standard look
 * remains.
 */
#include "skin/controls/updown.h"

#include <mutex>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "skin/core/colors.h"
#include "skin/core/common_data.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

// Null also covers a manager that is being destroyed, is inactive or has no sections, so callers
// test one pointer before they index its tables.
TkSkinManager* ActiveDefaultManager() {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  return M && !M->BeingDestroyed() && M->Active() && !M->gd().empty() ? M : nullptr;
}

// Indexes into the manager's scroll-button block: top, bottom, left, right.
constexpr int UpDownTop = 0, UpDownBottom = 1, UpDownLeft = 2, UpDownRight = 3;

}  // namespace

TkUpDown::TkUpDown(TComponent* AOwner) : TkSkinned(AOwner) {
  // The halves look pressed once the standard window has taken the press or the release.
  AskAt(TkHandler::MouseDown, {TkStep::After});
  AskAt(TkHandler::MouseUp, {TkStep::After});
  SetControlStyle(ControlStyle() - TControlStyle{csDoubleClicks});
}

// Hit tests call this again and again while the mouse moves, so an unchanged value must return
// early or the control would repaint constantly.
void TkUpDown::SetHotPart(uint8_t Value) {
  if (Value == FHotPart) return;
  FHotPart = Value;
  Repaint();
}

void TkUpDown::SetShowInaccessibility(bool Value) {
  FShowInaccessibility = Value;
  Repaint();
}

void TkUpDown::SetDisabledKind(TkDisabledKind Value) {
  FDisabledKind = Value;
  Repaint();
}

void TkUpDown::SetButtonSkin(const std::string& Value) {
  FButtonSkin = Value;
  Invalidate();
}

// The integer division gives an odd pixel to the second half: a vertical control 25 high has a
// first half of 12 and a second of 13. PaintPart gets the second size by subtraction, so the
// halves meet without a gap.
TRect TkUpDown::FirstPartRect() const {
  return Vertical() ? TRect(0, 0, Width(), Height() / 2) : TRect(0, 0, Width() / 2, Height());
}

// The top half steps up to Max, the bottom one down to Min; left is Min, right is Max.
bool TkUpDown::FirstPartAtLimit() { return Position() == (Vertical() ? Max() : Min()); }
bool TkUpDown::SecondPartAtLimit() { return Position() == (Vertical() ? Min() : Max()); }

// A ButtonSkin that names an existing section serves both halves. An empty or unknown name falls
// back to the manager's scroll button for this half and orientation, and that index can itself be
// invalid, so PaintPart checks it.
int TkUpDown::PartSectionIndex(bool First) const {
  TkSkinManager* M = ActiveDefaultManager();
  if (!M) return -1;
  if (!FButtonSkin.empty()) {
    const int own = M->FindSectionIndex(FButtonSkin);
    if (own >= 0) return own;
  }
  const int which = Vertical() ? (First ? UpDownTop : UpDownBottom) : (First ? UpDownLeft : UpDownRight);
  return M->ConstData.ScrollButtonIndexes[size_t(which)];
}

// Both halves of the current orientation need a section. If one is missing, the whole control
// keeps the standard look, so a skinned half never sits beside a standard one.
bool TkUpDown::SkinnedPaint() const {
  TkSkinManager* M = ActiveDefaultManager();
  if (!M || !M->SkinData().Active) return false;
  const auto& idx = M->ConstData.ScrollButtonIndexes;
  return Vertical() ? idx[UpDownTop] >= 0 && idx[UpDownBottom] >= 0 : idx[UpDownLeft] >= 0 && idx[UpDownRight] >= 0;
}

// The caller sizes Bmp for the first half; for the second half it is resized here. Without a valid
// section the bitmap is left as it was.
void TkUpDown::PaintPart(TkBitmap32& Bmp, bool First) {
  TkSkinManager* M = ActiveDefaultManager();
  if (!M) return;
  TkcCacheInfo bg;
  if (HandleAllocated()) GetWindowParentCacheInfo(Handle(), bg);
  const TRect first = FirstPartRect();
  TPoint at(0, 0);
  if (!First) {
    if (Vertical()) {
      Bmp.SetSize(Width(), Height() - first.Height());
      at = TPoint(0, first.Height());
    } else {
      Bmp.SetSize(Width() - first.Width(), Height());
      at = TPoint(first.Width(), 0);
    }
  }
  if (Bmp.Empty()) return;
  const int section = PartSectionIndex(First);
  if (!M->IsSectionIndexValid(section)) return;
  const uint8_t hot = First ? udpFirstHot : udpSecondHot, pressed = First ? udpFirstPressed : udpSecondPressed;
  // State 0 is normal, 1 hot and 2 pressed. The other half's hot or pressed value counts as 0
  // here.
  const int state = FHotPart == pressed ? 2 : FHotPart == hot ? 1 : 0;
  // The point is the half's place in the parent, so that a parent background showing through lines
  // up. With Left 100, Top 50 and Height 25, the lower half is painted for (100, 62).
  PaintSectionItem(section, M->gd()[size_t(section)].SectionName, bg, state, TRect(0, 0, Bmp.Width(), Bmp.Height()),
                   TPoint(Left() + at.X, Top() + at.Y), Bmp, M);
  const int which = Vertical() ? (First ? UpDownTop : UpDownBottom) : (First ? UpDownLeft : UpDownRight);
  const int arrow = M->ConstData.ScrollArrowMasks[size_t(which)];
  if (M->IsMaskIndexValid(arrow)) {
    const TkMaskData& m = M->ma()[size_t(arrow)];
    const int x = (Bmp.Width() - MaskImageWidth(m)) / 2, y = (Bmp.Height() - MaskImageHeight(m)) / 2;
    // An arrow larger than its half is left out, and so is the rest of the half's look.
    if (x < 0 || y < 0) return;
    DrawMaskGlyph(Bmp, x, y, m, state, BuildCacheInfo(&Bmp, 0, 0));
  }
  const bool atLimit = FShowInaccessibility && (First ? FirstPartAtLimit() : SecondPartAtLimit());
  // This comes after the section and the arrow because it works on the finished pixels and has to
  // dim both. With a parent picture the half is blended by DisabledKind; without one it is shaded
  // with the parent's plain colour.
  if (!Enabled() || atLimit) {
    if (bg.Ready) {
      ApplyDisabledKind(Bmp, DisabledKindBits(FDisabledKind), TColor(ColorToRGB(Color())), bg,
                        TPoint(Left() + at.X, Top() + at.Y));
    } else {
      const TColor back = TColor(ColorToRGB(Parent() ? Parent()->Color() : Color()));
      PaintSoftShadeRect(Bmp, TRect(0, 0, Bmp.Width() + 1, Bmp.Height() + 1), 60, back, 0, 0);
    }
  }
}

// A device context in WParam comes from a print request and is drawn on directly. Only without one
// does the method open, and later close, a paint cycle of its own.
void TkUpDown::PaintSkinned(TMessage& M) {
  PAINTSTRUCT ps{};
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  const bool own = dc == nullptr;
  if (own) dc = BeginPaint(Handle(), &ps);
  const int saved = SaveDC(dc);
  const TRect first = FirstPartRect();
  TkBitmap32 bmp(first.Width(), first.Height());
  PaintPart(bmp, true);
  BlitToDc(dc, 0, 0, bmp.Width(), bmp.Height(), bmp, 0, 0);
  // The same bitmap serves both halves, so the first must be on the device context before this
  // call resizes and overwrites it.
  PaintPart(bmp, false);
  if (Vertical()) BlitToDc(dc, 0, first.Height(), bmp.Width(), bmp.Height(), bmp, 0, 0);
  else BlitToDc(dc, first.Width(), 0, bmp.Width(), bmp.Height(), bmp, 0, 0);
  RestoreDC(dc, saved);
  if (own) EndPaint(Handle(), &ps);
}

// A point outside the first half counts as the second. That holds because the call comes from a
// hit test on this window; MouseLeaveEvent clears the value afterwards. With ShowInaccessibility,
// a half at its limit does not become hot.
void TkUpDown::TrackHotPart() {
  POINT p;
  GetCursorPos(&p);
  const TPoint c = ScreenToClient(TPoint(p.x, p.y));
  const TRect first = FirstPartRect();
  const bool inFirst = c.X >= first.Left && c.X < first.Right && c.Y >= first.Top && c.Y < first.Bottom;
  if (inFirst) SetHotPart(FShowInaccessibility && FirstPartAtLimit() ? udpNone : udpFirstHot);
  else SetHotPart(FShowInaccessibility && SecondPartAtLimit() ? udpNone : udpSecondHot);
}

// The up-down follows the default manager message by message, so every message takes the skinned
// path: each handler asks whether that manager's skin paints the control. The mouse handlers come
// after the standard processing and follow the hot and pressed half.
bool TkUpDown::OpeningMessage(TMessage& M) {
  if (M.Msg != SuiteMessage) return false;
  const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
  // The answer is 1 even while no skin is active, in line with SkinnedPath.
  if (sub == scIsSkinned) M.Result = 1;
  else if (sub == scAskApplication) M.Result = reinterpret_cast<LRESULT>(Application);
  else return (sub == scSkinUnloaded || sub == scRepaintSkin) && FollowedManager(M.LParam);
  return true;
}

// The default manager's skin went or changed: the control repaints; another manager's is not ours.
void TkUpDown::SkinChanged(const TkSkinNotice& N) {
  if (N.OwnManager && HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TkUpDown::SkinUnloadedEvent(const TkSkinNotice& N) { SkinChanged(N); }
void TkUpDown::SkinRefreshedEvent(const TkSkinNotice& N) { SkinChanged(N); }

bool TkUpDown::PaintFaceEvent(TkPaintInfo& P) {
  if (!SkinnedPaint()) return false;
  PaintSkinned(P.Message);
  return true;
}

// With an active skin the erase is reported as done, which avoids a flash of background before the
// two halves cover the client area.
bool TkUpDown::EraseBackgroundEvent(TkPaintInfo&) { return ActiveDefaultManager() != nullptr; }

bool TkUpDown::PaintFrameEvent(TkPaintInfo& P) { return EraseBackgroundEvent(P); }

// Sent on as a paint message with the same WParam, so PaintSkinned finds the printer's device
// context there.
bool TkUpDown::PrintEvent(TkPaintInfo& P) {
  P.Message.Result = HandleAllocated() ? SendMessageA(Handle(), WM_PAINT, P.Message.WParam, P.Message.LParam) : 0;
  return true;
}

void TkUpDown::AfterStandard(TMessage& M) {
  if (M.Msg == WM_NCHITTEST && !ComponentState().Contains(csDesigning)) TrackHotPart();
  else if (M.Msg == WM_NCLBUTTONDBLCLK) Press();
}

bool TkUpDown::MouseDownEvent(TkMouseInfo& E) {
  if (E.Button != TMouseButton::mbLeft) return false;
  if (E.DoubleClick) {
    Press();
  } else if (!ComponentState().Contains(csDesigning)) {
    Press();
    E.Message.Result = 1;
  }
  return true;
}

// The hot half looks pressed while it can still step.
void TkUpDown::Press() {
  // Set even when the half is at its limit and keeps its hot look, because MouseUpEvent ignores a
  // release that had no press before it.
  ButtonHeld = true;
  if (FHotPart == udpFirstHot && Position() < Max()) SetHotPart(udpFirstPressed);
  else if (FHotPart == udpSecondHot && Min() < Position()) SetHotPart(udpSecondPressed);
}

// Released, the pressed half is hot again unless its limit is reached.
bool TkUpDown::MouseUpEvent(TkMouseInfo& E) {
  if (E.Button != TMouseButton::mbLeft) return false;
  if (ComponentState().Contains(csDesigning) || !ButtonHeld) return true;
  ButtonHeld = false;
  if (FHotPart == udpFirstPressed) {
    if (!(FShowInaccessibility && Position() == Max())) SetHotPart(udpFirstHot);
  } else if (!(FShowInaccessibility && Position() == Min())) {
    SetHotPart(udpSecondHot);
  }
  E.Message.Result = 1;
  return true;
}

void TkUpDown::MouseLeaveEvent() {
  if (ComponentState().Contains(csDesigning)) return;
  // Forgetting the press here keeps a release that arrives later from making a half hot again with
  // the mouse gone.
  ButtonHeld = false;
  SetHotPart(udpNone);
}

void RegisterUpDownControls() {
  static std::once_flag once;
  // Repeated calls register nothing twice. The defaults given below repeat the initial values of
  // the fields in the class, and the two must change together.
  std::call_once(once, [] {
    RegisterCommonControls();
    RegisterControlFrameTypes();
    DefineClass<TkUpDown, TCustomUpDown>("TkUpDown")
        .Property("ButtonSkin", &TkUpDown::ButtonSkin, &TkUpDown::SetButtonSkin)
        .Property("DisabledKind", &TkUpDown::DisabledKind, &TkUpDown::SetDisabledKind)
        .Default(DefaultDisabledKind)
        .Property("ShowInaccessibility", &TkUpDown::ShowInaccessibility, &TkUpDown::SetShowInaccessibility)
        .Default(true);
  });
}

}  // namespace skin
