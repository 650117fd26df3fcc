/*
 * Holds the skin state of one control, or of a form reached through its provider link: which
 * section of the skin applies, whether the cache bitmap is stale and what shows through the
 * control. Messages enter through CommonControlMessage, which hands suite commands to
 * HandleSuiteCommand and turns window and control messages into changes of the hot, focus, glow
 * and dirty state. RefreshSkinIndexes must have found a section before colours, glow or borders
 * can be answered from the skin. See-through sections resolve their background upwards, each
 * parent answering through the same commands. BackgroundDirty marks the cache as stale,
 * PaintLocked makes the control report itself as updating, and StateBits remembers whether the
 * background is plain.
 */
#include "skin/core/common_data.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <mutex>

#include "classlib/comctrls.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "classlib/typinfo.h"
#include "skin/core/animations.h"
#include "skin/core/colors.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {
// Both ends of a range count, so a single kind is written twice, as {19, 19}. Kinds outside 0 to
// 255 match nothing.
bool In(int Kind, std::initializer_list<std::pair<int, int>> Ranges) {
  if (Kind < 0 || Kind > 255) return false;
  for (const auto& [a, b] : Ranges)
    if (Kind >= a && Kind <= b) return true;
  return false;
}
}  // namespace

// The ranges are closed, so kind 60 is covered by {51, 74} although it is not named. Such kinds
// never get IsMouseOver from OnMouseEnterLeave, and IsHotOrFocused ignores the flag for them.
bool KindWithoutHotState(int K) { return In(K, {{19, 19}, {51, 74}, {110, 110}, {141, 161}}); }
// Tested separately from the hot state: kind 226, for example, is refused a glow here but still
// takes the hot state.
bool KindWithoutGlow(int K) {
  return In(K, {{51, 52}, {54, 54}, {56, 60}, {68, 68}, {73, 74}, {110, 110}, {141, 141}, {143, 143}, {151, 151},
                {161, 161}, {226, 226}});
}
// These are the kinds whose host colour and font ApplySkinColors sets, and whose window frame is
// repainted when the focus or the mouse comes and goes.
bool EditLikeKind(int K) { return In(K, {{2, 18}, {41, 41}, {76, 84}, {96, 96}, {131, 140}, {231, 231}}); }

// The first row that holds the kind wins: 12 lies in {11, 18} and gives "COMBOBOX". A kind in no
// row, such as 9, gives an empty string, which ApplyDefaultSection takes as the sign to fall back
// on the class name.
std::string DefaultSectionForKind(int K) {
  struct TRow {
    std::initializer_list<std::pair<int, int>> Kinds;
    const char* Section;
  };
  // Static, so the table and the range lists it refers to are built once and live as long as the
  // program.
  static const TRow rows[] = {
      {{{2, 8}, {10, 10}, {41, 41}, {76, 76}, {78, 78}, {83, 85}, {96, 96}, {131, 131}, {140, 140}, {230, 230}}, "EDIT"},
      {{{11, 18}, {81, 82}}, "COMBOBOX"},
      {{{19, 19}}, "BAR"},
      {{{20, 20}}, "BARTITLE"},
      {{{32, 33}, {152, 152}}, "CHECKBOX"},
      {{{51, 51}, {59, 59}, {68, 68}, {73, 73}}, "PANEL"},
      {{{52, 52}, {58, 58}}, "PANEL_LOW"},
      {{{53, 54}, {60, 60}}, "TOOLBAR"},
      {{{56, 56}}, "DRAGBAR"},
      {{{57, 57}}, "TABSHEET"},
      {{{74, 74}, {226, 226}}, "GROUPBOX"},
      {{{75, 75}}, "SPLITTER"},
      {{{92, 92}, {95, 95}}, "SPEEDBUTTON"},
      {{{93, 94}}, "BUTTON"},
      {{{98, 98}}, "TOOLBUTTON"},
      {{{141, 141}, {143, 143}}, "PAGECONTROL"},
      {{{151, 151}}, "STATUSBAR"},
      {{{161, 161}}, "GAUGE"},
      {{{165, 165}}, "TRACKBAR"},
  };
  for (const auto& r : rows)
    if (In(K, r.Kinds)) return r.Section;
  return "";
}

namespace {
// Null counts as not loading, so callers may pass a missing host without a test of their own.
bool Loading(const TComponent* C) { return C && C->ComponentState().Contains(csLoading); }
bool Designing(const TComponent* C) { return C && C->ComponentState().Contains(csDesigning); }
// Without RDW_UPDATENOW the repaint waits for the next paint message; RedrawOwner adds that flag
// when asked to paint at once.
constexpr UINT RedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME;  // 0x485
}  // namespace

// An owner that is not a TControl leaves HostControl null, and the methods then work through
// HostProvider. Without CreateCache the bitmap stays null until PrepareCacheBitmap makes it, so
// users of CacheBitmap have to test it.
TkCommonData::TkCommonData(TObject* Owner, TkFormProviderLink* Provider, bool CreateCache)
    : HostControl(dynamic_cast<TControl*>(Owner)), HostObject(Owner), HostProvider(Provider) {
  if (CreateCache) CacheBitmap = std::make_unique<TkBitmap32>();
}

// The glow is held by the skin services and known here only by its index, so it must be released
// before this object and the index are gone.
TkCommonData::~TkCommonData() {
  SectionIndex = TextureIndex = HotTextureIndex = -1;
  RemoveGlow();
  HostControl = nullptr;
  HostObject = nullptr;
  OwnManager = nullptr;
}

// Null when there is no manager or the index is not valid, for example -1. The pointer leads into
// the manager's own table, so fetch it anew for each use instead of keeping it across a change of
// skin.
const TkGeneralData* TkCommonData::Section() const {
  TkSkinManager* M = SkinManager();
  return M && M->IsSectionIndexValid(SectionIndex) ? &M->gd()[size_t(SectionIndex)] : nullptr;
}

// Null for graphic controls and for hosts that have only a provider; callers use this to choose
// between a window redraw and a plain repaint.
TWinControl* TkCommonData::HostWinControl() const { return dynamic_cast<TWinControl*>(HostControl); }

// A control is reached through Perform and needs no window handle. A form is reached through its
// window, so before its handle exists nothing is sent.
void TkCommonData::TellHost(uint16_t Sub) {
  if (HostControl) HostControl->Perform(SuiteMessage, SuiteWParam(Sub), 0);
  else if (HostProvider && HostProvider->Form() && HostProvider->Form()->HandleAllocated())
    SendSuiteCommand(HostProvider->Form()->Handle(), Sub);
}

// An index of -1 means no glow, which makes repeated calls harmless. The index is cleared even
// when no service is installed to free the effect.
void TkCommonData::RemoveGlow() {
  if (GlowIndex == -1) return;
  if (SkinServices().FreeGlowEffect) SkinServices().FreeGlowEffect(GlowIndex);
  GlowIndex = -1;
}

// The comparison comes before the upper-casing, so setting "edit" over a stored "EDIT" still runs
// the whole refresh. Emptying a name that was set stores "UNKNOWN", which keeps
// ApplyDefaultSection from choosing a default again.
void TkCommonData::SetSkinSection(const std::string& Value) {
  if (Value == FSkinSection) return;
  FSkinSection = Value.empty() ? "UNKNOWN" : AsciiUpperCase(Value);
  TkSkinManager* M = SkinManager();
  if (M && !M->gd().empty()) RefreshSkinIndexes();
  else SectionIndex = -1;
  TControl* h = HostControl;
  // A host that is being streamed, has no parent or is going away gets the new indexes but neither
  // a message nor a change of its glow.
  if (h && !Loading(h) && !h->ComponentState().Contains(csReading) && h->Parent() && !Destroying(h)) {
    if (!PaintLocked) {
      const bool valid = M && !M->gd().empty() && M->IsSectionIndexValid(SectionIndex);
      // The manager travels in LParam because HandleSuiteCommand acts on these two commands only
      // when it matches its own manager. A name the skin does not know is treated as an unload,
      // which resets the indexes and the standard colours.
      h->Perform(SuiteMessage, SuiteWParam(valid ? scRepaintSkin : scSkinUnloaded), reinterpret_cast<LPARAM>(M));
    }
    RemoveGlow();
  } else if (!h && HostProvider) {
    BackgroundDirty = true;
  }
}

// The default manager is stored as null, so OwnManager is set only for a control that departs from
// the default.
void TkCommonData::SetSkinManager(TkSkinManager* M) {
  if (M == OwnManager) return;
  OwnManager = M == TkSkinManager::DefaultManager() ? nullptr : M;
  // While the host is loading only the manager is recorded; SetupSkinState, run when the control
  // is shown, looks the indexes up later.
  if (Loading(HostControl)) return;
  if (M && !M->gd().empty()) RefreshSkinIndexes();
  else SectionIndex = -1;
  if (!HostControl && HostProvider) return;
  if (HostControl && HostControl->Parent() && !Destroying(HostControl)) {
    const bool valid = M && !M->gd().empty() && M->IsSectionIndexValid(SectionIndex);
    HostControl->Perform(SuiteMessage, SuiteWParam(valid ? scRepaintSkin : scSkinUnloaded), reinterpret_cast<LPARAM>(M));
  }
}

// Switching this on leaves the host's present colour alone, because ApplySkinColors then skips it.
// Switching it off gives an edit-like control the section's colour back. During loading nothing is
// applied.
void TkCommonData::SetCustomColor(bool Value) {
  if (Value == CustomColor) return;
  CustomColor = Value;
  if (!Loading(HostControl)) ApplySkinColors(true);
}

// Works as SetCustomColor does, but for the font colour alone.
void TkCommonData::SetCustomFont(bool Value) {
  if (Value == CustomFont) return;
  CustomFont = Value;
  if (!Loading(HostControl)) ApplySkinColors(true);
}

// A section index found at the last refresh is enough unless CheckActive asks for the manager's
// present Active flag as well. Most callers here pass false and rely on the index being valid
// before they use it to read gd().
bool TkCommonData::HasActiveSkin(bool CheckActive) const {
  TkSkinManager* M = SkinManager();
  if (FSkinSection.empty() || !M || M->BeingDestroyed() || !M->IsSectionIndexValid(SectionIndex)) return false;
  if (Destroying(dynamic_cast<TComponent*>(HostObject))) return false;
  return !CheckActive || M->SkinData().Active;
}

// The section index must be found first: the background kind, the border mask and the textures are
// all looked up through it. An inactive manager gives -1, which makes HasActiveSkin answer false.
void TkCommonData::RefreshSkinIndexes() {
  BackgroundDirty = true;
  TkSkinManager* M = SkinManager();
  SectionIndex = M && M->Active() ? M->FindSectionIndex(FSkinSection) : -1;
  ComputeBackgroundKind();
  // The plain state belonged to the former section, so it is forgotten here. It is computed again
  // below, or by OnPlainBgState when someone asks for it.
  StateBits = sbNotComputed;
  if (SectionIndex >= 0) {
    // Set before UpdatePlainBackgroundState, whose answer depends on this mask's margins and piece
    // mode.
    BorderMaskIndex = M->gd()[size_t(SectionIndex)].FrameMaskIndex;
    TextureIndex = M->FindTextureInherited(SectionIndex, FSkinSection, "PATTERN");
    HotTextureIndex = M->FindTextureInherited(SectionIndex, FSkinSection, "HOTPATTERN");
    UpdatePlainBackgroundState(false);
  } else {
    TextureIndex = HotTextureIndex = -1;
  }
}

// A name already set is kept and only looked up again. Otherwise SetSkinSection receives the name,
// and that call does the refresh.
void TkCommonData::ApplyDefaultSection() {
  if (!FSkinSection.empty()) {
    RefreshSkinIndexes();
    return;
  }
  std::string s = DefaultSectionForKind(ControlKind);
  // Some kinds have no default section; the class name then serves as the section name,
  // upper-cased by SetSkinSection.
  if (s.empty()) s = HostObject ? HostObject->ClassName() : HostProvider ? "TKSKINPROVIDER" : "";
  SetSkinSection(s);
}

// The section comes first because HasActiveSkin depends on the index it finds. Colours are applied
// without a repaint; SetHUEOffset and SetSaturation ask for theirs afterwards.
void TkCommonData::SetupSkinState() {
  ApplyDefaultSection();
  if (!HasActiveSkin(false) || !HostControl || !HostControl->Parent() || Loading(HostControl)) return;
  if (HostWinControl()) RequestControlAdapters(HostControl);
  ApplySkinColors(false);
}

// Does nothing for kinds that are not edit-like, so a repaint asked for here reaches edit-like
// controls alone. A window control without a handle is skipped as well.
void TkCommonData::ApplySkinColors(bool Repaint) {
  if (!HasActiveSkin(false) || !EditLikeKind(ControlKind) || !HostControl) return;
  if (HostWinControl() && !HostWinControl()->HandleAllocated()) return;
  const TkGeneralData* g = Section();
  // The hue is turned before the saturation is changed, for the background and the font alike, so
  // both follow the control's own offsets.
  auto turn = [&](TColor C) { return ChangeColorSaturation(ChangeColorHue(HUEOffset, C), Saturation); };
  if (!CustomColor) {
    const TColor c = turn(g->Color);
    // Set only on a real difference, so a refresh that changes nothing does not make the control
    // react to a new colour.
    if (HostControl->Color() != c) HostControl->SetColor(c);
  }
  if (!CustomFont) {
    const TColor c = turn(g->Props[0].FontColor[0]);
    if (HostControl->Font()->Color() != c) HostControl->Font()->SetColor(c);
  }
  if (Repaint) RedrawOwner(false);
}

// Bit value 4 stands for an image, and the low two bits come from the mode of the first gradient
// entry: mode 0 gives 2, mode 1 gives 1, mode 2 gives 3. An image over a gradient of mode 0
// therefore gives 4 | 2 = 6.
void TkCommonData::ComputeBackgroundKind() {
  BackgroundKind = 0;
  const TkGeneralData* g = Section();
  if (!g) return;
  if (g->ImagePercent != 0) BackgroundKind |= 4;
  if (g->GradientPercent != 0 && !g->GradientArray.empty()) {
    switch (g->GradientArray[0].Mode) {
      case 0: BackgroundKind |= 2; break;
      case 1: BackgroundKind |= 1; break;
      case 2: BackgroundKind |= 3; break;
      default: break;
    }
  }
}

// Answers 1 for one plain colour, 0 for anything else, and 2 when it cannot be known yet because
// the parent has no window. The checks go from the control's own border to its transparency and
// then to its images, so the parent is asked only when the rest allows a plain answer.
int TkCommonData::ComputePlainBackground() {
  TkSkinManager* M = SkinManager();
  const TkGeneralData* g = Section();
  if (!M || !g) return 1;
  if (M->IsMaskIndexValid(BorderMaskIndex)) {
    const TkMaskData& m = M->ma()[size_t(BorderMaskIndex)];
    // Wide borders cover too much of the control to call it plain. The limit is on the sum of
    // opposite margins: 15 + 15 still passes, 16 + 15 = 31 does not.
    if (m.PieceMode == 4 || m.ML + m.MR > 30 || m.MT + m.MB > 30) return 0;
  }
  const int T = g->Transparency;
  if (T == 100) {
    if (M->IsMaskIndexValid(g->TextureIndex) && M->ma()[size_t(g->TextureIndex)].PieceMode == 10) return 0;
    if (!HostControl || !HostControl->Parent()) return 0;
    if (!HostControl->Parent()->HandleAllocated()) return 2;
    // The reply is the parent's whole StateBits, not just 0 or 1, which is why the callers mask it
    // with 1.
    return int(SendSuiteCommandToControl(HostControl->Parent(), scPlainBgState, 0));
  }
  if (T != 0) return 0;
  if (g->ImagePercent != 0 || g->GradientPercent != 0) return 0;
  // A form's own OnPaint handler may draw anything, so its background cannot be promised to be
  // plain.
  if (!HostControl && HostProvider && HostProvider->Form() && HostProvider->Form()->OnPaint) return 0;
  for (int c : {g->ImgTL, g->ImgTR, g->ImgBL, g->ImgBR})
    if (M->IsMaskIndexValid(c)) return 0;
  return 1;
}

// The plain bit is cleared first, so every way out that does not prove the background plain leaves
// it unset.
void TkCommonData::UpdatePlainBackgroundState(bool Children) {
  StateBits &= uint16_t(~sbPlainBackground);
  TControl* h = HostControl;
  if (h) {
    if (dynamic_cast<TCustomFrame*>(h) || dynamic_cast<TCustomPanel*>(h) || dynamic_cast<TScrollingWinControl*>(h) ||
        dynamic_cast<TPageControl*>(h)) {
      const int r = ComputePlainBackground();
      // The parent's window does not exist yet. Leaving here keeps a sbNotComputed bit in place,
      // and the children are not told either.
      if (r == 2) return;
      StateBits = uint16_t((StateBits & ~sbNotComputed) | (r & 1));
    }
    if (Children)
      if (TWinControl* w = HostWinControl())
        for (int i = 0; i < w->ControlCount(); ++i) SendSuiteCommandToControl(w->Controls(i), scPlainBgState, 1);
  } else if (HostProvider) {
    const int r = ComputePlainBackground();
    if (r != 2 && (r & 1)) {
      TCustomForm* f = HostProvider->Form();
      // An MDI form is not marked plain, yet its state counts as computed.
      if (!(f && f->FormStyle() == TFormStyle::fsMDIForm)) StateBits |= sbPlainBackground;
      StateBits &= uint16_t(~sbNotComputed);
    }
  }
}

// Disabled, dying and designed controls are neither. The recorded focus is tested first; the real
// window focus is a second source, but it does not count for panels.
bool TkCommonData::IsHotOrFocused() const {
  TControl* h = HostControl;
  if (!h || Destroying(h) || !h->Enabled() || Designing(h)) return false;
  if (HasFocus) return true;
  if (auto* w = HostWinControl(); w && w->HandleAllocated() && w->Handle() == GetFocus())
    return !dynamic_cast<TCustomPanel*>(h);
  return IsMouseOver && !KindWithoutHotState(ControlKind);
}

// A control without a lock of its own asks its parent, which answers yes when it is locked or its
// background is out of date. A child thus waits until the parent image it would copy has been
// painted.
bool TkCommonData::IsUpdating() const {
  TkSkinManager* M = SkinManager();
  if (!M) return false;
  if (!NeedsCachedPaint()) return PaintLocked;
  if (HostControl) {
    if (Destroying(HostControl)) return PaintLocked;
    if (PaintLocked) return true;
    return HostControl->Parent() ? QuerySuiteCommand(HostControl->Parent(), scAskUpdating) : false;
  }
  if (HostProvider && HostProvider->Form() && HostProvider->Form()->Parent())
    return QuerySuiteCommand(HostProvider->Form()->Parent(), scAskUpdating);
  return false;
}

// The outcome is left in PaintLocked; the return value is false on every path. With Clear the
// control's own lock is dropped first, so afterwards it is set only if a parent still reports an
// update.
bool TkCommonData::RecheckUpdating(bool Clear) {
  if (Clear) PaintLocked = false;
  if (IsUpdating()) PaintLocked = true;
  return false;
}

// Answers true as well for urgent repaints, missing skins, tab sheets and disabled controls, where
// the cache is not to be relied on. Otherwise it takes both a see-through section and a parent
// that is not plain.
bool TkCommonData::DependsOnParentBackground() const {
  if (UrgentRepaint || !HasActiveSkin(false) || !HostControl || dynamic_cast<TTabSheet*>(HostControl) ||
      !HostControl->Enabled())
    return true;
  const TkGeneralData* g = Section();
  if (!g || g->Transparency <= 0) return false;
  return ParentBackgroundNotPlain();
}

// A parent without a window counts as plain, since there is nothing behind the control yet.
bool TkCommonData::ParentBackgroundNotPlain() const {
  if (!HostControl || !HostControl->Parent() || !HostControl->Parent()->HandleAllocated()) return false;
  return QuerySuiteCommand(HostControl->Parent(), scAskBgNotPlain);
}

// The cache is marked stale before the test for painting, so a control that cannot paint now is
// still drawn afresh later. Loading and dying hosts are left untouched. UpdateNow has an effect on
// window controls only.
void TkCommonData::RedrawOwner(bool UpdateNow) {
  if (TControl* h = HostControl) {
    if (Destroying(h) || Loading(h)) return;
    BackgroundDirty = true;
    if (!CanPaintControl(h)) return;
    if (auto* w = HostWinControl()) {
      if (w->HandleAllocated()) RedrawWindow(w->Handle(), nullptr, nullptr, RedrawAll | (UpdateNow ? RDW_UPDATENOW : 0));
    } else {
      h->Repaint();
    }
  } else if (HostProvider) {
    BackgroundDirty = true;
    if (TCustomForm* f = HostProvider->Form(); f && f->HandleAllocated())
      RedrawWindow(f->Handle(), nullptr, nullptr, RedrawAll);
  }
}

// Each call needs a matching EndSkinUpdate; UpdateDepth counts how deep the calls are nested.
void TkCommonData::BeginSkinUpdate() {
  ++UpdateDepth;
  PaintLocked = true;
  StateBits |= sbInUpdate;
  TellHost(scUpdateBegins);
}

void TkCommonData::EndSkinUpdate(bool Repaint) {
  --UpdateDepth;
  PaintLocked = false;
  StateBits &= uint16_t(~sbInUpdate);
  // The host is told and repainted only when the outermost update ends: after two Begins the first
  // End leaves here with a depth of 1.
  if (UpdateDepth > 0) return;
  TellHost(scUpdateEnds);
  if (Repaint) RedrawOwner(false);
}

// For a control this both creates and removes the glow, depending on the mouse; without a control
// it uses Wnd. Nothing happens unless the manager allows glowing and the section's Glow is at
// least 1.
void TkCommonData::UpdateGlow(bool Remove, HWND Wnd) {
  TkSkinManager* M = SkinManager();
  const TkGeneralData* g = Section();
  if (!M || !M->Effects.AllowGlowing() || !g || g->Glow < 1) return;
  auto& services = SkinServices();
  auto create = [&](const TRect& R, const TRect& Clip, HWND Host) {
    if (services.CreateGlowEffect)
      GlowIndex = services.CreateGlowEffect(R, Clip, FSkinSection, M, Host, 255, g->GlowMargin, "GLOW");
  };
  // The window's rectangle and the visible part of it; false when either cannot be had.
  auto windowRects = [](HWND W, TRect& R, TRect& Clip) {
    RECT wr{}, cb{};
    if (!GetWindowRect(W, &wr)) return false;
    HDC dc = GetWindowDC(W);
    if (!dc) return false;
    const int k = GetClipBox(dc, &cb);
    // Released before the result is tested, so the failing path does not leak the window DC.
    ReleaseDC(W, dc);
    if (k == ERROR) return false;
    R = TRect(wr.left, wr.top, wr.right, wr.bottom);
    Clip = TRect(cb.left, cb.top, cb.right, cb.bottom);
    return true;
  };
  if (TControl* h = HostControl) {
    // A negative GetKeyState means the button is down. A press on the control ends its glow, as
    // does the mouse being elsewhere.
    if (!IsMouseOver || (GetKeyState(VK_LBUTTON) < 0 && h->ControlState().Contains(csLButtonDown)) ||
        (Remove && GlowIndex != -1)) {
      RemoveGlow();
      return;
    }
    TCustomForm* form = h->GetParentForm();
    // One glow at a time: an effect that already exists is kept as it is.
    if (!form || GlowIndex != -1) return;
    if (!form->HandleAllocated()) return;
    // A form placed inside another window uses that window as the host of the effect, otherwise
    // the form's own.
    HWND host = form->Parent() && form->Parent()->HandleAllocated() ? form->Parent()->Handle() : form->Handle();
    TRect R, Clip;
    if (auto* w = HostWinControl()) {
      if (!w->HandleAllocated() || !windowRects(w->Handle(), R, Clip)) return;
    } else {
      if (!h->Parent() || !h->Parent()->HandleAllocated()) return;
      // A graphic control has no window to measure, so its rectangle comes from its screen
      // position and the clip is worked out against the parent's DC.
      const TPoint o = h->ClientToScreen(TPoint(0, 0));
      R = TRect(o.X, o.Y, o.X + h->Width(), o.Y + h->Height());
      RECT cb{};
      HDC dc = GetDC(h->Parent()->Handle());
      GetClipBox(dc, &cb);
      ReleaseDC(h->Parent()->Handle(), dc);
      // The clip is in the control's own coordinates. With Left = -5 the visible part starts at 5;
      // with Left = 80, Width = 40 and a clip box ending at 100 it ends at 100 - 80 = 20.
      Clip.Left = h->Left() < 0 ? -h->Left() : 0;
      Clip.Top = h->Top() < 0 ? -h->Top() : 0;
      Clip.Right = h->Left() + h->Width() > cb.right ? cb.right - h->Left() : h->Width();
      Clip.Bottom = h->Top() + h->Height() > cb.bottom ? cb.bottom - h->Top() : h->Height();
    }
    create(R, Clip, host);
  } else if (Wnd) {
    TRect R, Clip;
    if (windowRects(Wnd, R, Clip)) create(R, Clip, GetTopParentWindow(Wnd));
  }
}

// One width is used for all four sides, so the largest margin counts: margins 3, 2, 2 and 4 give
// 4. No valid mask, or piece mode 2, means no border.
int TkCommonData::SkinBorderWidth() const {
  TkSkinManager* M = SkinManager();
  if (!M || !M->IsMaskIndexValid(BorderMaskIndex)) return 0;
  const TkMaskData& m = M->ma()[size_t(BorderMaskIndex)];
  if (m.PieceMode == 2) return 0;
  return std::max({m.MT, m.ML, m.MR, m.MB});
}

// The setup runs again because the host's own colour and font have to be turned by the new offset
// too, not just the painted skin.
void TkCtrlSkinData::SetHUEOffset(int Value) {
  if (Value == HUEOffset) return;
  HUEOffset = Value;
  SetupSkinState();
  RedrawOwner(false);
}

void TkCtrlSkinData::SetSaturation(int Value) {
  if (Value == Saturation) return;
  Saturation = Value;
  SetupSkinState();
  RedrawOwner(false);
}

void RegisterSkinDataClasses() {
  // Keeps the registration to a single run, even when several threads call at once.
  static std::once_flag once;
  std::call_once(once, [] {
    DefineClass<TkCommonData, TPersistent>("TkCommonData")
        .Property("CustomColor", &TkCommonData::GetCustomColor, &TkCommonData::SetCustomColor).Default(false)
        .Property("CustomFont", &TkCommonData::GetCustomFont, &TkCommonData::SetCustomFont).Default(false)
        .Property("SkinSection", &TkCommonData::SkinSection, &TkCommonData::SetSkinSection);
    // Comes after TkCommonData because it names that class as its parent.
    DefineClass<TkCtrlSkinData, TkCommonData>("TkCtrlSkinData")
        .Property("HUEOffset", &TkCtrlSkinData::GetHUEOffset, &TkCtrlSkinData::SetHUEOffset).Default(0)
        .Property("Saturation", &TkCtrlSkinData::GetSaturation, &TkCtrlSkinData::SetSaturation).Default(0);
  });
}

// T is the parent's share in percent. A channel of 200 over 100 with T = 30 gives (14000 + 3000) /
// 100 = 170. The division cuts off: 3 over 0 with T = 40 gives 1, where EffectiveBackColor would
// round to 2. The top byte comes from P.
TColor BlendSectionColorOverParent(TColor C, TColor P, int T) {
  uint32_t v = uint32_t(P) & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const uint32_t c = (uint32_t(C) >> s) & 0xFF, p = (uint32_t(P) >> s) & 0xFF;
    v |= ((c * uint32_t(100 - T) + p * uint32_t(T)) / 100) << s;
  }
  return TColor(v);
}

// ---- cache bitmap and background ----

void TkCommonData::PrepareCacheBitmap() {
  if (!CacheBitmap) CacheBitmap = std::make_unique<TkBitmap32>();
  if (HostControl) {
    const int w = std::max(HostControl->Width(), 0), h = std::max(HostControl->Height(), 0);
    // The size is changed only when it differs, so a bitmap that fits keeps the pixels of the last
    // paint. Negative control sizes are taken as 0.
    if (CacheBitmap->Width() != w || CacheBitmap->Height() != h) CacheBitmap->SetSize(w, h);
  }
}

// Unlike OnAskBgColor this takes a state into account and can work for a bare window, whose parent
// is found through Wnd.
TColor TkCommonData::EffectiveBackColor(int State, HWND Wnd) const {
  const TColor fallback = HostControl ? HostControl->Color()
                          : HostProvider && HostProvider->Form() ? HostProvider->Form()->Color()
                                                                 : clBtnFace;
  const TkGeneralData* g = Section();
  if (!HasActiveSkin(false) || !g) return fallback;
  // Every state above 0 uses the second set of properties, but a section with a single state has
  // none to offer and stays with the first.
  const int s = State > 0 && g->States > 1 ? 1 : 0;
  const TColor C = g->Props[size_t(s)].Color;
  const int T = g->Props[size_t(s)].Transparency;
  // A custom colour replaces the section's colour only where the section is opaque; with any
  // transparency the blend below goes on.
  if (T == 0) return CustomColor ? fallback : C;
  TColor P;
  if (HostControl) P = QueryControlColor(HostControl->Parent());
  else if (Wnd) P = QueryWindowColor(GetParent(Wnd));
  else return clBtnFace;
  if (T == 100) return P;
  // Each channel: round(C x (100 - T) / 100 + P x T / 100), the top byte from C.
  uint32_t v = uint32_t(C) & 0xFF000000u;
  for (int sh = 0; sh < 24; sh += 8) {
    const double c = (uint32_t(C) >> sh) & 0xFF, p = (uint32_t(P) >> sh) & 0xFF;
    // Rounded to the nearest value, and in the default rounding mode a half goes to the even
    // neighbour: 201 over 100 with T = 50 is 150.5 and becomes 150.
    v |= uint32_t(std::nearbyint(c * (100 - T) / 100.0 + p * T / 100.0)) << sh;
  }
  return TColor(v);
}

// Info.Kind tells the asker what it got: 1 is a plain colour in Info.Color, 2 is an image, either
// already drawn into Info.Dc or given as Info.Bmp with a start at X, Y, and 3 means that no image
// is ready yet.
void TkCommonData::FillBackgroundInfo(TkcBackgroundInfo& Info, int State, HWND Wnd) {
  const TkGeneralData* g = Section();
  // A custom colour makes the control answer as an unskinned one does, whatever its section says.
  if (!HasActiveSkin(false) || !g || CustomColor) {
    Info.Kind = 1;
    Info.Color = HostControl ? HostControl->Color()
                 : HostProvider && HostProvider->Form() ? HostProvider->Form()->Color()
                                                        : clBtnFace;
    return;
  }
  const bool hot = State != 0;
  const int T = hot ? g->HotTransparency : g->Transparency;
  const int G = hot ? g->HotGradientPercent : g->GradientPercent;
  const int I = hot ? g->HotImagePercent : g->ImagePercent;
  const bool haveCache = CacheBitmap && !CacheBitmap->Empty();
  // The bitmap is lent, not copied: it stays owned by this object and is emptied by OnDropCaches
  // or OnSkinUnloaded, so the asker should use it straight away.
  auto deliver = [&] {
    Info.Kind = 2;
    if (Info.PaintIntoDc && Info.Dc) {
      BlitToDc(Info.Dc, Info.R.Left, Info.R.Top, Info.R.Width(), Info.R.Height(), *CacheBitmap, Info.X, Info.Y);
    } else {
      Info.Bmp = CacheBitmap.get();
      Info.X = Info.Y = 0;
    }
  };
  TkSkinManager* M = SkinManager();
  // No transparency, gradient or image leaves one colour, so no cache is needed. Info.Bmp is
  // filled as well and may be null; Kind decides what counts.
  if (T == 0 && G <= 0 && I <= 0) {
    Info.Kind = 1;
    Info.Bmp = CacheBitmap.get();
    Info.Color = EffectiveBackColor(State, nullptr);
    if (Info.PaintIntoDc && Info.Dc) {
      HBRUSH b = CreateSolidBrush(ColorToRGB(Info.Color));
      RECT r{Info.R.Left, Info.R.Top, Info.R.Right, Info.R.Bottom};
      FillRect(Info.Dc, &r, b);
      DeleteObject(b);
    }
  } else if (T == 0) {
    Info.Color = M->GlobalSectionColor();
    // An opaque section with a gradient or image can be shown only from its cache. Until that
    // exists the asker gets Kind 3 and a general colour for the meantime.
    if (!haveCache) Info.Kind = 3;
    else deliver();
  } else if (T == 100 && !(StateBits & sbPlainBackground) && haveCache && !BackgroundDirty) {
    deliver();
  } else if (T == 100) {
    // No usable image of the parent here: the question goes up.
    TControl* parent = nullptr;
    int dx = 0, dy = 0;
    if (HostControl) {
      parent = HostControl->Parent();
      dx = HostControl->Left();
      dy = HostControl->Top();
    } else if (HostProvider && HostProvider->Form()) {
      parent = HostProvider->Form()->Parent();
      dx = HostProvider->Form()->Left();
      dy = HostProvider->Form()->Top();
    }
    if (parent) {
      QueryParentBackground(Info, parent, Info.PaintIntoDc);
      if (Info.Kind == 2) {
        // The answer is relative to the parent, so the control's place is added: a parent start of
        // 10 and Left = 25 give 35. Each see-through level adds its own offset in this way.
        Info.X += dx;
        Info.Y += dy;
      }
    } else if (Wnd) {
      QueryWindowBackground(Info, GetParent(Wnd), false);
      if (Info.Kind == 2) {
        RECT wr{};
        GetWindowRect(Wnd, &wr);
        // A bare window knows its place only in screen coordinates; they are turned into the
        // parent's client area, where the parent's image starts.
        POINT p{wr.left, wr.top};
        ScreenToClient(GetParent(Wnd), &p);
        Info.X += p.x;
        Info.Y += p.y;
      }
    } else {
      Info.Kind = 1;
      Info.Color = TkSkinManager::DefaultManager() ? TkSkinManager::DefaultManager()->GlobalSectionColor()
                                                   : ColorToRGB(clBtnFace);
    }
  } else if (!CacheBitmap) {
    Info.Kind = 1;
    // A partly see-through section without a bitmap has no colour of its own to give, so the key
    // colour marks the answer as empty.
    Info.Color = clSkinKey;
  } else if (CacheBitmap->Empty()) {
    // The bitmap exists but was emptied, for example by OnDropCaches. Locking makes this control
    // report itself as updating until it has painted again.
    PaintLocked = true;
    Info.Kind = 3;
  } else {
    deliver();
  }
}

// X and Y refer to the parent, not to this control; its Left and Top are not added here.
void TkCommonData::GetParentCacheInfo(TkcCacheInfo& Info) {
  TkcBackgroundInfo local;
  bool asked = false;
  if (HasActiveSkin(false) && HostControl) {
    if (HostControl->Parent()) {
      QueryParentBackground(local, HostControl->Parent(), false);
      asked = true;
    } else if (auto* w = HostWinControl(); w && w->HandleAllocated()) {
      QueryWindowBackground(local, GetParent(w->Handle()), false);
      asked = true;
    }
  }
  if (!asked) {
    // Without a skin, or without a parent to ask, the control's own colour is the best answer and
    // no image is offered.
    Info.X = Info.Y = 0;
    Info.FillColor = EffectiveBackColor(0, nullptr);
    Info.Ready = false;
    return;
  }
  // The parent has not painted yet. X and Y keep whatever the caller passed in, so Ready has to be
  // tested before they are used.
  if (local.Kind == 3) {
    Info.FillColor = clSkinKey;
    Info.Ready = false;
    return;
  }
  Info = BackgroundToPaintInfo(local);
}

// The counterpart of GetParentCacheInfo for a window without a control object. A window with no
// parent gets the empty record as a whole.
void GetWindowParentCacheInfo(HWND Wnd, TkcCacheInfo& Info) {
  Info.Ready = false;
  HWND parent = GetParent(Wnd);
  if (!parent) {
    Info = EmptyCacheInfo;
    return;
  }
  TkcBackgroundInfo local;
  QueryWindowBackground(local, parent, false);
  Info = BackgroundToPaintInfo(local);
}

void BlitToDc(HDC DC, int X, int Y, int W, int H, const TkBitmap32& Bmp, int SrcX, int SrcY) {
  // Only the part that lies inside the bitmap is copied, straight from its rows: the transfer
  // reads the part it is given out of the whole bitmap (a popup or a frame repaint used to fill
  // and copy a fresh buffer of the part first).
  const int l = std::max(0, SrcX), t = std::max(0, SrcY);
  const int r = std::min(Bmp.Width(), SrcX + W), b = std::min(Bmp.Height(), SrcY + H);
  // An emptied cache of size 0 x 0 ends here, before its pixel data is touched.
  if (r <= l || b <= t) return;
  BITMAPINFO bi = TopDownInfo32(Bmp.Width(), Bmp.Height());
  SetDIBitsToDevice(DC, X + (l - SrcX), Y + (t - SrcY), DWORD(r - l), DWORD(b - t), l, t, 0, UINT(Bmp.Height()),
                    Bmp.Pixels().data(), &bi, DIB_RGB_COLORS);
}

void BlitFrameToDc(HDC DC, int X, int Y, int Width, int Height, const TkBitmap32& Bmp, int SrcX, int SrcY,
                   int BorderWidth) {
  // Source and target are shifted by the same dx, dy, so each band shows the pixels that belong to
  // its place.
  ForEachFrameBand(Width, Height, BorderWidth,
                   [&](int dx, int dy, int w, int h) { BlitToDc(DC, X + dx, Y + dy, w, h, Bmp, SrcX + dx, SrcY + dy); });
}

namespace {
// Saves the DC's state and restores it on every way out.
struct TDcState {
  HDC Dc;
  int Saved;
  explicit TDcState(HDC D) : Dc(D), Saved(SaveDC(D)) {}
  ~TDcState() { RestoreDC(Dc, Saved); }
};
}  // namespace

// The cut-outs have to be in the clip region before the blit; otherwise the image would be drawn
// over the children and they would flicker. The corners are filled in the cache itself, so that
// too must come first.
void CopyCacheExceptChildren(TWinControl* Control, TkCommonData* SkinData, const TRect& Src, const TRect& Clip, HDC DC,
                             bool FillCorners, int OffsetX, int OffsetY) {
  if (!SkinData || !SkinData->CacheBitmap || !Control) return;
  if (FillCorners) FillControlCorners(*SkinData, 0, AllCorners);
  // The clip region of the caller's DC is narrowed below; the guard puts it back on return.
  TDcState state(DC);
  IntersectClipRect(DC, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (!c->Visible()) continue;
    if (!(c->Left() < Clip.Right && c->Top() < Clip.Bottom && c->Left() + c->Width() > Clip.Left &&
          c->Top() + c->Height() > Clip.Top))
      continue;
    // Graphic children paint on this same DC, and opaque or designed ones cover their own area.
    // Other window children are not cut out here.
    if (Designing(c) || c->ControlStyle().Contains(csOpaque) || dynamic_cast<TGraphicControl*>(c))
      ExcludeClipRect(DC, OffsetX + c->Left(), OffsetY + c->Top(), OffsetX + c->Left() + c->Width(),
                      OffsetY + c->Top() + c->Height());
  }
  BlitToDc(DC, Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), *SkinData->CacheBitmap, Src.Left, Src.Top);
}

// Does the same for a window by walking its child windows in z-order, as there are no control
// objects to list.
void CopyCacheExceptChildWindows(HWND Wnd, TkCommonData* SkinData, const TRect& Src, const TRect& Clip, HDC DC,
                                 bool FillCorners, int OffsetX, int OffsetY) {
  if (!SkinData || !SkinData->CacheBitmap) return;
  if (FillCorners) FillControlCorners(*SkinData, 0, AllCorners);
  TDcState state(DC);
  IntersectClipRect(DC, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);
  RECT screen{};
  GetWindowRect(Wnd, &screen);
  TkSkinManager* M = TkSkinManager::DefaultManager();
  for (HWND c = GetTopWindow(Wnd); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    RECT r{};
    GetWindowRect(c, &r);
    // Child rectangles come in screen coordinates; taking off the window's origin and the offset
    // turns them into DC coordinates. A window at 100, a child at 130 and OffsetX = 4 give 26.
    const int dx = -screen.left - OffsetX, dy = -screen.top - OffsetY;
    const TRect b(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    if ((style & 7) == BS_GROUPBOX && !(GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
      // A group box keeps its inside: only its caption band and frame are cut out.
      if (!M) continue;
      const int band = int(SendSuiteCommand(c, scAskBandHeight));
      ExcludeClipRect(DC, b.Left, b.Top, b.Right, b.Top + band);
      const int s = M->FindSectionIndex("GROUPBOX");
      const int mask = M->FindMaskInherited(s, "GROUPBOX", "BORDERSMASK");
      if (M->IsMaskIndexValid(mask)) {
        // The left, right and bottom border strips are cut by the mask's margins. The top needs
        // none, since the caption band has already been taken out.
        ExcludeClipRect(DC, b.Left, b.Top, b.Left + M->MaskMarginLeft(mask), b.Bottom);
        ExcludeClipRect(DC, b.Right - M->MaskMarginRight(mask), b.Top, b.Right, b.Bottom);
        ExcludeClipRect(DC, b.Left, b.Bottom - M->MaskMarginBottom(mask), b.Right, b.Bottom);
      }
      continue;
    }
    ExcludeClipRect(DC, b.Left, b.Top, b.Right, b.Bottom);
  }
  BlitToDc(DC, Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), *SkinData->CacheBitmap, Src.Left, Src.Top);
}

namespace {
// Guards against re-entry: a child's paint handler may lead back into PaintGraphicChildren. It is
// shared by all controls, so a nested call for another control returns at once as well.
bool PaintingGraphicChildren = false;
}

// Draws the graphic children off screen and copies each finished one to DC, so they appear without
// flicker. The steps are: choose the visible children, fill their backgrounds, let them paint,
// copy.
void PaintGraphicChildren(HDC DC, TWinControl* Control, bool OnlyWhenShown, TPoint Offset) {
  if (PaintingGraphicChildren || !Control) return;
  struct TGuard {
    TGuard() { PaintingGraphicChildren = true; }
    ~TGuard() { PaintingGraphicChildren = false; }
  } guard;
  if ((!Control->Visible() && !Designing(Control) && OnlyWhenShown) || Control->ControlCount() == 0) return;
  RECT box{};
  // Nothing of the control can be seen on this DC; the mark sets PartlyHidden, which others can
  // ask for by command.
  if (GetClipBox(DC, &box) == NULLREGION || box.right <= box.left || box.bottom <= box.top) {
    if (Control->HandleAllocated()) SendSuiteCommand(Control->Handle(), scMarkHalfVisible);
    return;
  }
  TkcBackgroundInfo bg;
  QueryParentBackground(bg, Control, false);
  std::vector<TControl*> kids;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (!(c->Visible() || Designing(c)) || !dynamic_cast<TGraphicControl*>(c) || c->Width() <= 0 || c->Height() <= 0)
      continue;
    if (c->ControlStyle().Contains(csNoDesignVisible) || Destroying(c)) continue;
    RECT r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (!RectVisible(DC, &r)) continue;
    kids.push_back(c);
  }
  if (kids.empty()) return;
  // The buffer has the size of the parent, so the children's Left and Top can be used in it
  // unchanged. Its sides are at least 1, as a bitmap of size 0 cannot be made.
  const int W = std::max(Control->Width(), 1), H = std::max(Control->Height(), 1);
  BITMAPINFO bi = TopDownInfo32(W, H);
  void* bits = nullptr;
  // A DIB section rather than a plain bitmap, because the pixels are read directly through bits
  // further down.
  HBITMAP off = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!off) return;
  HDC mem = CreateCompatibleDC(nullptr);
  auto old = SelectObject(mem, off);
  auto* form = dynamic_cast<TCustomForm*>(Control);
  // All backgrounds are filled before any child paints. In a single pass, the background of a
  // later child would wipe out an earlier one it overlaps.
  for (TControl* c : kids) {
    RECT r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (c->ControlStyle().Contains(csOpaque)) {
      HBRUSH b = CreateSolidBrush(QueryControlColor(c));
      FillRect(mem, &r, b);
      DeleteObject(b);
    } else if (bg.Kind == 2 && bg.Bmp) {
      BlitToDc(mem, r.left, r.top, c->Width(), c->Height(), *bg.Bmp, c->Left() + bg.X, c->Top() + bg.Y);
    } else {
      HBRUSH b = CreateSolidBrush(ColorToRGB(bg.Color));
      FillRect(mem, &r, b);
      DeleteObject(b);
    }
  }
  for (TControl* c : kids) {
    if (form && form->FormStyle() == TFormStyle::fsMDIForm && c->Align() != TAlign::alNone)
      c->Perform(SuiteMessage, SuiteWParam(scPaintAnimFrame), 0);
    const int saved = SaveDC(mem);
    RECT r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (!RectVisible(DC, &r)) c->Perform(SuiteMessage, SuiteWParam(scMarkHalfVisible), 0);
    // The origin moves to the child's corner, so it can draw from 0, 0 as usual. The clip is set
    // after that, in the child's own coordinates, and keeps it inside its bounds.
    SetViewportOrgEx(mem, c->Left(), c->Top(), nullptr);
    IntersectClipRect(mem, 0, 0, c->Width(), c->Height());
    const TControlState before = c->ControlState();
    // The parent is being painted into a copy; the children have to know this too, but only for
    // this one paint, so their former state is put back below.
    if (Control->ControlState().Contains(csPaintCopy)) {
      TControlState s = before;
      s.Include(csPaintCopy);
      c->SetControlState(s);
    }
    try {
      // WParam carries the DC, which makes the child draw into the buffer instead of on the
      // screen.
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    } catch (...) {
      // A child that fails to paint leaves its background.
    }
    c->SetControlState(before);
    RestoreDC(mem, saved);
  }
  // GDI may still hold drawing calls back; they must be carried out before the pixels are read
  // through the pointer.
  GdiFlush();
  const auto* px = static_cast<const uint32_t*>(bits);
  for (TControl* c : kids) {
    const int x = c->Left(), y = c->Top();
    // A child whose top left pixel is still magenta (the top byte is ignored) is not copied. The
    // bounds test keeps the lookup inside the buffer; a child that starts outside it is copied
    // without the test.
    if (x >= 0 && y >= 0 && x < W && y < H && (px[size_t(y) * size_t(W) + size_t(x)] & 0x00FFFFFFu) == 0x00FF00FFu)
      continue;
    BitBlt(DC, x + Offset.X, y + Offset.Y, c->Width(), c->Height(), mem, x, y, SRCCOPY);
  }
  // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected into a
  // DC.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(off);
}

// ---- the suite message and the common messages ----

// One handler per sub-command; true when the command was answered (Result holds the answer).
bool TkCommonData::HandleSuiteCommand(uint32_t WParam, intptr_t LParam, intptr_t& Result) {
  // WParam carries both the command and, in its low word, a small argument. LParam is read as a
  // manager, a record or a number depending on the command, so the casts below hold only in the
  // cases that use them.
  const uint16_t sub = SuiteSubCommand(WParam), arg = uint16_t(WParam & 0xFFFF);
  TkSkinManager* M = SkinManager();
  // Several managers can exist; loading, unloading and repainting concern this control only when
  // its own manager is the sender.
  const bool mine = M && reinterpret_cast<TkSkinManager*>(LParam) == M;
  auto* section = reinterpret_cast<TkcSectionInfo*>(LParam);
  auto* bg = reinterpret_cast<TkcBackgroundInfo*>(LParam);
  switch (sub) {
    case scSkinLoaded: if (mine) OnSkinLoaded(); return false;
    case scSkinUnloaded: if (mine) OnSkinUnloaded(M); return false;
    case scRepaintSkin: if (mine) OnRepaintSkin(); return false;
    case scIsSkinned: Result = 1; return true;
    case scSetUpdating: PaintLocked = arg == 1; return false;
    case scSetUrgent: UrgentRepaint = arg == 1; return false;
    // A stale background counts as updating too, so children do not copy an old image.
    case scAskUpdating: Result = (BackgroundDirty || PaintLocked) ? 1 : 0; return true;
    case scAskHalfVisible: Result = PartlyHidden ? 1 : 0; return true;
    case scTakeSection: if (section) SetSkinSection(section->Name); return false;
    case scMarkBgChanged: BackgroundDirty = true; return false;
    case scAskBgNotPlain: return OnAskBgNotPlain(Result);
    case scParentShifted: OnParentShifted(arg == 1); return false;
    case scAskBgColor: return OnAskBgColor(Result);
    case scMarkHalfVisible: PartlyHidden = true; return false;
    case scAskSectionIndex: if (section) section->Index = SectionIndex; return true;
    case scDropCaches: OnDropCaches(); return false;
    case scAskBgInfo: if (bg) FillBackgroundInfo(*bg, 0); return true;
    case scPlainBgState: Result = OnPlainBgState(LParam == 1); return true;
    // Lends out this object itself; the asker must not keep the pointer beyond the control's life.
    case scAskSkinData: Result = reinterpret_cast<intptr_t>(this); return true;
    case scSetPrintDC: OnSetPrintDC(reinterpret_cast<HDC>(LParam)); return true;
    case scAskApplication: Result = reinterpret_cast<intptr_t>(Application); return false;
    default: return false;
  }
}

// Loading renews the indexes but paints nothing. The lock set by OnSkinUnloaded is left in place
// here; OnRepaintSkin lifts it.
void TkCommonData::OnSkinLoaded() {
  RefreshSkinIndexes();
  UpdatePlainBackgroundState(false);
  BroadcastingSkin = false;
}

// The skin goes: the indexes are none, the cache empty, and an edit (or a panel's labels) takes
// the standard colours back.
void TkCommonData::OnSkinUnloaded(TkSkinManager* M) {
  // Forgets a manager that is being destroyed, so no later call reaches it through this pointer.
  if (M->BeingDestroyed() && OwnManager == M) OwnManager = nullptr;
  BorderMaskIndex = SectionIndex = TextureIndex = HotTextureIndex = -1;
  PaintLocked = true;
  // Emptied rather than freed, so the bitmap object stays usable. An empty one makes
  // FillBackgroundInfo answer that no image is ready.
  if (CacheBitmap) CacheBitmap->SetSize(0, 0);
  if (auto* e = dynamic_cast<TCustomEdit*>(HostControl)) {
    if (!CustomColor) e->SetColor(clWindow);
    if (!CustomFont) e->Font()->SetColor(clWindowText);
    if (e->HandleAllocated()) RedrawWindow(e->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  } else if (TWinControl* w = HostWinControl()) {
    for (int i = 0; i < w->ControlCount(); ++i)
      if (auto* l = dynamic_cast<TLabel*>(w->Controls(i))) l->Font()->SetColor(clWindowText);
  }
}

void TkCommonData::OnRepaintSkin() {
  BackgroundDirty = true;
  // Unlocked before the colours are applied, since that call ends in a redraw for edit-like kinds.
  // Other kinds are only marked as stale here.
  PaintLocked = false;
  ApplySkinColors(true);
  UpdatePlainBackgroundState(false);
}

// Whether what lies under the control is more than one plain colour.
bool TkCommonData::OnAskBgNotPlain(intptr_t& Result) {
  const TkGeneralData* g = Section();
  if (!g) return false;
  TkSkinManager* M = SkinManager();
  // See-through sections pass the question on to the parent; the section's own gradient and image
  // count only when it is opaque or has no parent.
  if (g->Transparency > 0 && HostControl && HostControl->Parent()) Result = ParentBackgroundNotPlain() ? 1 : 0;
  else if (g->GradientPercent + g->ImagePercent > 0 || DependsOnParentBackground()) Result = 1;
  else Result = M->IsMaskIndexValid(BorderMaskIndex) && M->ma()[size_t(BorderMaskIndex)].PieceMode == 4 ? 1 : 0;
  return true;
}

// The parent's background moved under the control: a control that shows it is out of date, and
// so are its children; Repaint repaints the control and its children at once.
void TkCommonData::OnParentShifted(bool Repaint) {
  const bool v = DependsOnParentBackground();
  // The mark is only ever added: a cache that was stale before stays so, even if this move does
  // not concern it.
  BackgroundDirty = BackgroundDirty || v;
  TWinControl* w = HostWinControl();
  if (!w) return;
  if (Repaint && w->HandleAllocated())
    RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_ALLCHILDREN);
  // The children are told just to mark themselves; the redraw above already takes them in. The
  // order runs down only while the control itself shows its parent.
  if (v)
    for (int i = 0; i < w->ControlCount(); ++i)
      if (!Destroying(w->Controls(i))) SendSuiteCommandToControl(w->Controls(i), scParentShifted, 0);
}

// The colour the control shows: the section's, the parent's under a see-through section, or the
// two blended.
bool TkCommonData::OnAskBgColor(intptr_t& Result) {
  TControl* h = HostControl;
  if (!h) return false;
  const TkGeneralData* g = Section();
  if (!HasActiveSkin(false) || !g) {
    Result = ColorToRGB(h->Color());
    return true;
  }
  const int T = g->Transparency;
  if (T == 0) {
    Result = g->Color;
  } else if (T == 100) {
    if (TWinControl* p = h->Parent()) {
      const TColor a = TColor(SendSuiteCommandToControl(p, scAskBgColor, 0));
      // The key colour means that the parent had no real colour to give, so its plain Color
      // property is used.
      Result = a == clSkinKey ? p->Color() : a;
    } else {
      Result = ColorToRGB(h->Color());
    }
  } else {
    const TColor P =
        h->Parent() ? TColor(SendSuiteCommandToControl(h->Parent(), scAskBgColor, 0)) : ColorToRGB(h->Color());
    Result = BlendSectionColorOverParent(g->Color, P, T);
  }
  return true;
}

// The cache goes, the window children's caches with it.
void TkCommonData::OnDropCaches() {
  if (!CacheBitmap) return;
  // The children go first and pass the order on to their own children, so a whole branch is
  // emptied. A control without a cache stops the order there.
  if (TWinControl* w = HostWinControl())
    for (int i = 0; i < w->ControlCount(); ++i)
      if (auto* c = dynamic_cast<TWinControl*>(w->Controls(i)); c && c->HandleAllocated())
        SendSuiteCommand(c->Handle(), scDropCaches);
  CacheBitmap->SetSize(0, 0);
  BackgroundDirty = PaintLocked = true;
}

// The state bits: computed again, the children's with them, when Recompute asks for it, else
// computed only when not yet known.
intptr_t TkCommonData::OnPlainBgState(bool Recompute) {
  if (Recompute) {
    UpdatePlainBackgroundState(true);
  } else if (StateBits == sbNotComputed) {
    UpdatePlainBackgroundState(false);
  }
  return StateBits;
}

// A null DC ends printing. The DC is only remembered, so it stays the sender's to release.
void TkCommonData::OnSetPrintDC(HDC DC) {
  if (DC) StateBits |= sbPrinting;
  else StateBits &= uint16_t(~sbPrinting);
  PrintDevice = DC;
}

bool HandleControlSuiteCommand(TMessage& Message, TkCommonData* SkinData) {
  if (!SkinData || Message.Msg != SuiteMessage) return false;
  // Starts from the present result, so a command that sets none leaves the message's value as it
  // was.
  intptr_t r = Message.Result;
  const bool answered = SkinData->HandleSuiteCommand(uint32_t(Message.WParam), Message.LParam, r);
  Message.Result = r;
  return answered;
}

// Finds the section whose font colours suit a control by looking at what lies behind it. It climbs
// from parent to parent while their sections are more than half see-through, and falls back on
// DefaultIndex when it runs out of parents.
int ResolveFontSectionIndex(TControl* Control, int DefaultIndex, TkSkinManager* Manager, int State) {
  if (!Control || !Control->Parent() || !Manager) return DefaultIndex;
  TWinControl* parent = Control->Parent();
  auto rule = [&](int Index, bool StepUpAlways) {
    const TkGeneralData& g = Manager->gd()[size_t(Index)];
    // The state is kept inside the section's range: with States = 1 it becomes 0, and with States
    // = 0 the -1 is raised to 0 below.
    const int s = std::min(State > 0 ? 1 : 0, g.States - 1);
    // Mostly the next parent shows through here, so its font rule counts. With StepUpAlways unset
    // the last parent in the chain still answers for itself.
    if (g.Props[size_t(std::max(s, 0))].Transparency > 50 && (StepUpAlways || parent->Parent()))
      return ResolveFontSectionIndex(parent, DefaultIndex, Manager, 0);
    return g.GiveOwnFont ? Index : DefaultIndex;
  };
  // The published property is the direct way to the section; the message below serves parents that
  // answer commands without publishing it.
  if (IsPublishedProp(parent, "SkinData")) {
    auto* d = dynamic_cast<TkCommonData*>(GetObjectProp(parent, "SkinData"));
    if (d && Manager->IsSectionIndexValid(d->SectionIndex)) return rule(d->SectionIndex, false);
  }
  TkcSectionInfo info;
  if (parent->HandleAllocated())
    SendSuiteCommand(parent->Handle(), scAskSectionIndex, reinterpret_cast<LPARAM>(&info));
  if (Manager->IsSectionIndexValid(info.Index)) return rule(info.Index, true);
  return DefaultIndex;
}

namespace {

// The speed button, the button and the bitmap button glow through their own fade.
bool KindWithOwnFade(int Kind) { return Kind >= 92 && Kind <= 94; }

// Argument 1 asks for a repaint, so this ends in OnParentShifted(true) of the control.
void TellParentShifted(TControl* C) { C->Perform(SuiteMessage, SuiteWParam(scParentShifted, 1), 0); }

// Moved over a background it shows, the control is out of date; its glow goes.
void OnMove(TkCommonData& D) {
  if (D.DependsOnParentBackground()) {
    D.BackgroundDirty = true;
    if (D.HostControl) TellParentShifted(D.HostControl);
  }
  D.RemoveGlow();
}

// Sized, the control is out of date, and so are its children over a gradient.
void OnSize(TkCommonData& D, TWinControl* W) {
  if (!D.HasActiveSkin(false)) return;
  D.BackgroundDirty = true;
  // A gradient changes all over with the size, so what the children show of it is wrong as well;
  // other backgrounds do not need this.
  if (W && D.SkinManager()->IsSectionIndexValid(D.SectionIndex) &&
      D.SkinManager()->gd()[size_t(D.SectionIndex)].GradientPercent > 0)
    for (int i = 0; i < W->ControlCount(); ++i)
      if (!Destroying(W->Controls(i))) TellParentShifted(W->Controls(i));
  D.RemoveGlow();
}

// An edit whose section has a focused look repaints its frame when the focus comes or goes.
void OnFocusChange(TkCommonData& D, TWinControl* W, bool Focus) {
  // Controls that are not tab stops are passed over, so their HasFocus stays as it was.
  if (!W || !W->CanFocus() || !W->TabStop()) return;
  D.BackgroundDirty = true;
  D.HasFocus = Focus;
  TkSkinManager* M = D.SkinManager();
  // Gaining the focus matters only if the section has a second look to show; HasActiveSkin comes
  // first so that the index is valid for gd(). Losing it repaints any visible control, to take the
  // focused look away.
  const bool states = Focus ? D.HasActiveSkin(false) && M->gd()[size_t(D.SectionIndex)].States > 1 : W->Visible();
  if (EditLikeKind(D.ControlKind) && states && W->HandleAllocated())
    RedrawWindow(W->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void OnEnabledChanged(TkCommonData& D) {
  // Both flags fall whichever way the state changed, so a control enabled again starts without a
  // hot or focused look.
  D.IsMouseOver = D.HasFocus = false;
  if (D.HostControl && !D.HostControl->Enabled()) D.RemoveGlow();
}

void OnContextMenu(TkCommonData& D) {
  TControl* h = D.HostControl;
  if (h && h->PopupMenu() && D.SkinManager() && SkinServices().HookMenu)
    SkinServices().HookMenu(h->PopupMenu(), D.SkinManager(), D.SkinManager()->Active());
}

// Hidden, the control lets its cache go, and its children theirs; shown, it paints again.
void OnVisibleChanged(TkCommonData& D, TWinControl* W, bool Shown) {
  TControl* h = D.HostControl;
  // Without a cache there is nothing to drop or renew, and the children are not told either.
  if (!h || Destroying(h) || !D.CacheBitmap) return;
  if (!Shown) {
    D.CacheBitmap->SetSize(0, 0);
    if (W)
      for (int i = 0; i < W->ControlCount(); ++i) {
        TControl* c = W->Controls(i);
        if (auto* cw = dynamic_cast<TWinControl*>(c)) {
          // Window children are reached through their handle; graphic children have none and get
          // the command through Perform.
          if (cw->HandleAllocated()) SendSuiteCommand(cw->Handle(), scDropCaches);
        } else {
          c->Perform(SuiteMessage, SuiteWParam(scDropCaches), 0);
        }
      }
  } else {
    D.PaintLocked = false;
  }
  D.BackgroundDirty = true;
}

// The speed buttons beside the one the mouse enters (From: where it came from) leave their hot look.
void LeaveOtherSpeedButtons(TWinControl* W, TControl* Entered, TControl* From) {
  for (int i = 0; i < W->ControlCount(); ++i) {
    auto* sb = dynamic_cast<TSpeedButton*>(W->Controls(i));
    if (!sb || sb == Entered || sb == From) continue;
    // A button that does not answer gives 0, hence a null pointer, and is passed over.
    auto* sd = reinterpret_cast<TkCommonData*>(sb->Perform(SuiteMessage, SuiteWParam(scAskSkinData), 0));
    if (sd && sd->IsMouseOver) sb->Perform(CM_MOUSELEAVE, 0, 0);
  }
}

// The hot state, the glow and an edit's frame follow the mouse.
void OnMouseEnterLeave(TkCommonData& D, TWinControl* W, bool Enter, LPARAM From) {
  TControl* h = D.HostControl;
  if (Designing(h) || !D.HasActiveSkin(false)) return;
  const bool glowKind = !KindWithoutGlow(D.ControlKind) && !KindWithOwnFade(D.ControlKind);
  TkSkinManager* def = TkSkinManager::DefaultManager();
  // Without a window or a default manager there is no hot window to record, so the glow and frame
  // steps are skipped.
  if (Enter && (!W || !def)) {
    // Window-less hosts only take the hot state.
    if (!KindWithoutHotState(D.ControlKind)) D.IsMouseOver = true;
    return;
  }
  if (Enter) LeaveOtherSpeedButtons(W, h, reinterpret_cast<TControl*>(From));
  // Must come before UpdateGlow, which removes the glow instead of making one while IsMouseOver is
  // false.
  if (!KindWithoutHotState(D.ControlKind)) D.IsMouseOver = Enter;
  if (Enter) def->SetHotWindow(W->HandleAllocated() ? W->Handle() : nullptr);
  if (glowKind) {
    if (Enter) D.UpdateGlow(false, nullptr);
    else D.RemoveGlow();
  }
  const bool repaint = Enter ? D.SkinManager()->gd()[size_t(D.SectionIndex)].States > 1 : h && h->Visible();
  if (EditLikeKind(D.ControlKind) && repaint && W && W->HandleAllocated()) {
    D.BackgroundDirty = true;
    // Sent rather than posted, so the frame changes its look before this handler returns.
    SendMessageA(W->Handle(), WM_NCPAINT, 0, 0);
  }
}

}  // namespace

// One handler per message; the messages only change the skin state and go on (false), but for
// the suite's answers and WM_UPDATEUISTATE under an active skin.
bool CommonControlMessage(TMessage& Message, TkCommonData* SkinData) {
  if (!SkinData) return false;
  if (Message.Msg == SuiteMessage) return HandleControlSuiteCommand(Message, SkinData);
  TkCommonData& d = *SkinData;
  TControl* h = d.HostControl;
  auto* w = dynamic_cast<TWinControl*>(h);
  switch (Message.Msg) {
    case WM_MOVE: OnMove(d); return false;
    case WM_SIZE: OnSize(d, w); return false;
    case WM_SETFOCUS: OnFocusChange(d, w, true); return false;
    case WM_KILLFOCUS: OnFocusChange(d, w, false); return false;
    // Falls through: a font change resets the hot and focus flags just as a change of Enabled
    // does.
    case WM_FONTCHANGE:
    case CM_ENABLEDCHANGED: OnEnabledChanged(d); return false;
    case WM_CONTEXTMENU: OnContextMenu(d); return false;
    case WM_UPDATEUISTATE: return d.HasActiveSkin(false);
    // A child window has just been created inside the control and may need adapters of its own.
    case WM_PARENTNOTIFY: if (w && LOWORD(Message.WParam) == WM_CREATE) RequestControlAdapters(h); return false;
    case CM_VISIBLECHANGED: OnVisibleChanged(d, w, Message.WParam != 0); return false;
    // When the control is shown it is ready for its section, adapters and colours, which makes up
    // for what was put off during loading.
    case CM_SHOWINGCHANGED: if (h && h->Visible()) d.SetupSkinState(); return false;
    case CM_BIDIMODECHANGED: d.BackgroundDirty = true; return false;  // parts change sides
    case CM_MOUSEENTER: OnMouseEnterLeave(d, w, true, Message.LParam); return false;
    case CM_MOUSELEAVE: OnMouseEnterLeave(d, w, false, Message.LParam); return false;
    default: return false;
  }
}

}  // namespace skin
