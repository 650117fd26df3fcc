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

TkSkinManager* ActiveDefaultManager() {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  return M && !M->BeingDestroyed() && M->Active() && !M->gd().empty() ? M : nullptr;
}

// Indexes into the manager's scroll-button block: top, bottom, left, right.
constexpr int UpDownTop = 0, UpDownBottom = 1, UpDownLeft = 2, UpDownRight = 3;

}  // namespace

TkUpDown::TkUpDown(TComponent* AOwner) : TCustomUpDown(AOwner) {
  SetControlStyle(ControlStyle() - TControlStyle{csDoubleClicks});
}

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

TRect TkUpDown::FirstPartRect() const {
  return Vertical() ? TRect(0, 0, Width(), Height() / 2) : TRect(0, 0, Width() / 2, Height());
}

// The top half steps up to Max, the bottom one down to Min; left is Min, right is Max.
bool TkUpDown::FirstPartAtLimit() { return Position() == (Vertical() ? Max() : Min()); }
bool TkUpDown::SecondPartAtLimit() { return Position() == (Vertical() ? Min() : Max()); }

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

bool TkUpDown::SkinnedPaint() const {
  TkSkinManager* M = ActiveDefaultManager();
  if (!M || !M->SkinData().Active) return false;
  const auto& idx = M->ConstData.ScrollButtonIndexes;
  return Vertical() ? idx[UpDownTop] >= 0 && idx[UpDownBottom] >= 0 : idx[UpDownLeft] >= 0 && idx[UpDownRight] >= 0;
}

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
  const int state = FHotPart == pressed ? 2 : FHotPart == hot ? 1 : 0;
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
  PaintPart(bmp, false);
  if (Vertical()) BlitToDc(dc, 0, first.Height(), bmp.Width(), bmp.Height(), bmp, 0, 0);
  else BlitToDc(dc, first.Width(), 0, bmp.Width(), bmp.Height(), bmp, 0, 0);
  RestoreDC(dc, saved);
  if (own) EndPaint(Handle(), &ps);
}

void TkUpDown::TrackHotPart() {
  POINT p;
  GetCursorPos(&p);
  const TPoint c = ScreenToClient(TPoint(p.x, p.y));
  const TRect first = FirstPartRect();
  const bool inFirst = c.X >= first.Left && c.X < first.Right && c.Y >= first.Top && c.Y < first.Bottom;
  if (inFirst) SetHotPart(FShowInaccessibility && FirstPartAtLimit() ? udpNone : udpFirstHot);
  else SetHotPart(FShowInaccessibility && SecondPartAtLimit() ? udpNone : udpSecondHot);
}

// The window procedure dispatches to one handler per message; what no handler answers goes to the
// standard up-down.
void TkUpDown::WndProc(TMessage& M) {
  if (!OwnMessage(M)) TCustomUpDown::WndProc(M);
}

// True when the message ends here. The mouse handlers run the standard processing first and then
// follow the hot and pressed half.
bool TkUpDown::OwnMessage(TMessage& M) {
  switch (M.Msg) {
    case SuiteMessage: return SuiteCommand(M);
    case WM_PAINT: return WMPaint(M);
    case WM_ERASEBKGND:
    case WM_NCPAINT: return ActiveDefaultManager() != nullptr;
    case WM_NCHITTEST: WMNcHitTest(M); return true;
    case WM_LBUTTONDOWN: WMLButtonDown(M); return true;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: WMDoubleClick(M); return true;
    case WM_LBUTTONUP: WMLButtonUp(M); return true;
    case CM_MOUSELEAVE: CMMouseLeave(M); return true;
    case WM_PRINT: WMPrint(M); return true;
    default: return false;
  }
}

bool TkUpDown::SuiteCommand(TMessage& M) {
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scSkinUnloaded:
    case scRepaintSkin: return SkinChanged(M);
    case scIsSkinned: M.Result = 1; return true;
    case scAskApplication: M.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

// The default manager's skin went or changed: the control repaints; another manager's is not ours.
bool TkUpDown::SkinChanged(TMessage& M) {
  TkSkinManager* m = TkSkinManager::DefaultManager();
  if (!m || reinterpret_cast<TkSkinManager*>(M.LParam) != m) return false;
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return true;
}

bool TkUpDown::WMPaint(TMessage& M) {
  if (!SkinnedPaint()) return false;
  PaintSkinned(M);
  return true;
}

void TkUpDown::WMNcHitTest(TMessage& M) {
  TCustomUpDown::WndProc(M);
  if (!ComponentState().Contains(csDesigning)) TrackHotPart();
}

void TkUpDown::WMLButtonDown(TMessage& M) {
  TCustomUpDown::WndProc(M);
  if (ComponentState().Contains(csDesigning)) return;
  Press();
  M.Result = 1;
}

void TkUpDown::WMDoubleClick(TMessage& M) {
  TCustomUpDown::WndProc(M);
  Press();
}

// The hot half looks pressed while it can still step.
void TkUpDown::Press() {
  ButtonHeld = true;
  if (FHotPart == udpFirstHot && Position() < Max()) SetHotPart(udpFirstPressed);
  else if (FHotPart == udpSecondHot && Min() < Position()) SetHotPart(udpSecondPressed);
}

// Released, the pressed half is hot again unless its limit is reached.
void TkUpDown::WMLButtonUp(TMessage& M) {
  TCustomUpDown::WndProc(M);
  if (ComponentState().Contains(csDesigning) || !ButtonHeld) return;
  ButtonHeld = false;
  if (FHotPart == udpFirstPressed) {
    if (!(FShowInaccessibility && Position() == Max())) SetHotPart(udpFirstHot);
  } else if (!(FShowInaccessibility && Position() == Min())) {
    SetHotPart(udpSecondHot);
  }
  M.Result = 1;
}

void TkUpDown::CMMouseLeave(TMessage& M) {
  TCustomUpDown::WndProc(M);
  if (ComponentState().Contains(csDesigning)) return;
  ButtonHeld = false;
  SetHotPart(udpNone);
}

void TkUpDown::WMPrint(TMessage& M) {
  M.Result = HandleAllocated() ? SendMessageA(Handle(), WM_PAINT, M.WParam, M.LParam) : 0;
}

void RegisterUpDownControls() {
  static std::once_flag once;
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
