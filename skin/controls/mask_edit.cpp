/*
 * Shows a masked edit from a cached bitmap while it lacks the focus, and lets the standard edit
 * paint its own client area while it has it. PrepareCache composes the frame, the face and the
 * text into the cache, and PaintToDC, PaintBorder and PrintEvent bring that picture to a device
 * context. Two shared flags steer this: BackgroundDirty marks the cache as out of date, and
 * PaintLocked holds painting back while an update runs. Suite commands and the message hooks set
 * or clear the flags and ask for the repaints.
 */
#include "skin/controls/mask_edit.h"

#include <mutex>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "skin/controls/label.h"
#include "skin/core/animations.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/suite_helpers.h"

namespace skin {

// The "EDIT" section is only a default: a section that is already set stays.
TkMaskEdit::TkMaskEdit(TComponent* AOwner) : TkBoundInput(AOwner, TkControlKind::Edit) {
  SetControlStyle(ControlStyle() - TControlStyle{csSetCaption});
  if (FSkinData->SkinSection().empty()) FSkinData->SetSkinSection("EDIT");
  MakeBoundLabel();
  FSkinData->SetupSkinState();
}

// The label is released here, while the edit is still whole, and only after the component is
// marked as being destroyed.
TkMaskEdit::~TkMaskEdit() {
  Destroying();
  FBoundLabel.reset();
}

void TkMaskEdit::Change() {
  // A layout being read sets the text: nobody is told of that.
  if (ComponentState().Contains(csLoading)) return;
  TMaskEdit::Change();
}

// Focus counts as hot, so the face and border of a focused edit are taken from state 1.
bool TkMaskEdit::IsHot() { return FSkinData->IsHotOrFocused(); }

// Without a border the result is 0; with one it is 2, or 3 when Ctl3D is set.
int TkMaskEdit::Inset() const { return BorderStyle() != TBorderStyle::bsNone ? (Ctl3D() ? 1 : 0) + 2 : 0; }

// True ends the message. The common answers take precedence, and a skin command from a manager
// other than the edit's own is left unanswered with false.
bool TkMaskEdit::MaskSuiteCommand(TMessage& M) {
  TkCommonData& d = *FSkinData;
  if (const std::optional<bool> common = CommonSuiteAnswer(d, M)) return *common;
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scSkinUnloaded:
      if (!FromOwnManager(d, M.LParam)) return false;
      CommonControlMessage(M, &d);
      Invalidate();
      return true;
    case scRepaintSkin:
      if (!FromOwnManager(d, M.LParam)) return false;
      CommonControlMessage(M, &d);
      // Repaint reaches the client area only, so the frame is asked for separately.
      if (HandleAllocated()) SendMessageA(Handle(), WM_NCPAINT, 0, 0);
      Repaint();
      return true;
    case scParentUpdateDone:
      if (!d.IsUpdating()) return false;
      // The paint events set this lock during an update. It is lifted before the client area and
      // the frame are asked to paint again.
      d.PaintLocked = false;
      if (HandleAllocated()) {
        InvalidateRect(Handle(), nullptr, TRUE);
        SendMessageA(Handle(), WM_NCPAINT, 0, 0);
      }
      return true;
    default: return false;
  }
}

bool TkMaskEdit::OpeningMessage(TMessage& M) { return M.Msg == SuiteMessage && MaskSuiteCommand(M); }

void TkMaskEdit::UnskinnedMessage(TMessage& M) {
  if (!(M.Msg == WM_PAINT && PaintComposed(M))) TMaskEdit::WndProc(M);
}

bool TkMaskEdit::SharedMessage(TMessage& M) {
  // The shared handler runs for whatever message arrives here, but its answer ends the message
  // only for a suite command.
  return CommonControlMessage(M, FSkinData.get()) && M.Msg == SuiteMessage;
}

bool TkMaskEdit::SkinnedMessage(TMessage& M) {
  TkCommonData& d = *FSkinData;
  switch (M.Msg) {
    case WM_SETTEXT:
      if (ComponentState().Contains(csDesigning)) d.BackgroundDirty = true;
      return false;
    case CN_DRAWITEM:
      return StandardBackground(M);
    case CM_COLORCHANGED:
      d.BackgroundDirty = true;
      return false;
    default:
      return false;
  }
}

// With the focus, the standard edit draws its text, caret and selection, and the skin adds the
// border through a window DC of its own, which the null stands for. Without it, the whole face
// comes from the cache.
bool TkMaskEdit::PaintFaceEvent(TkPaintInfo& E) {
  if (Focused()) {
    TMaskEdit::WndProc(E.Message);
    PaintBorder(nullptr);
  } else {
    PaintToDC(E.DC);
  }
  return true;
}

bool TkMaskEdit::EraseBackgroundEvent(TkPaintInfo& E) { return StandardBackground(E.Message); }

// The standard edit's background, unless a fade is running or the parent is updating.
bool TkMaskEdit::StandardBackground(TMessage& M) {
  // True without any drawing keeps the background from being erased under the running fade.
  if (AnimationRunning) return true;
  TkCommonData& d = *FSkinData;
  d.PaintLocked = d.IsUpdating();
  if (!d.PaintLocked) TMaskEdit::WndProc(M);
  return true;
}

// True is returned on each path, so the standard frame is not drawn over the skinned one. When an
// update is running, PaintLocked records that and nothing is drawn.
bool TkMaskEdit::PaintFrameEvent(TkPaintInfo& E) {
  if (AnimationRunning) return true;
  TkCommonData& d = *FSkinData;
  d.PaintLocked = d.IsUpdating();
  if (d.PaintLocked || !HandleAllocated()) return true;
  HDC dc = GetWindowDC(Handle());
  const int saved = SaveDC(dc);
  PaintBorder(dc);
  RestoreDC(dc, saved);
  ReleaseDC(Handle(), dc);
  return true;
}

bool TkMaskEdit::PrintEvent(TkPaintInfo& E) {
  TkCommonData& d = *FSkinData;
  d.PaintLocked = false;
  // A clean cache is reused. The corners are filled in before the face and then the frame, Inset()
  // wide, are copied out.
  if (d.BackgroundDirty) PrepareCache();
  FillControlCorners(d, IsHot() ? 1 : 0, AllCorners);
  PaintToDC(E.DC);
  CopyCacheFrame(E.DC, d, Width(), Height(), Inset());
  return true;
}

void TkMaskEdit::AfterStandard(TMessage& M) {
  TkCommonData& d = *FSkinData;
  switch (M.Msg) {
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED: d.RedrawOwner(false); break;
    default: break;
  }
}

void TkMaskEdit::ChangeEvent() {
  TkBoundInput::ChangeEvent();
  // The cache is only marked here; PaintBorder and PrintEvent rebuild it when they find the mark.
  if (PassedSkinnedStandard()) FSkinData->BackgroundDirty = true;
}

void TkMaskEdit::FocusInEvent(HWND Previous) {
  TkBoundInput::FocusInEvent(Previous);
  if (PassedSkinnedStandard()) Invalidate();
}

// Unskinned and idle with window-less children: the text and the children come to the screen
// as one image, so that the children do not flicker over a freshly painted edit.
bool TkMaskEdit::PaintComposed(TMessage& M) {
  // False hands the paint message back to the standard edit: with the focus, without a window, or
  // with no window-less child.
  if (Focused() || !HandleAllocated()) return false;
  bool graphic = false;
  for (int i = 0; i < ControlCount() && !graphic; ++i) graphic = dynamic_cast<TGraphicControl*>(Controls(i)) != nullptr;
  if (!graphic) return false;
  PAINTSTRUCT ps;
  // Drawing goes through a window DC below, but this pair is still needed: it validates the update
  // region, and without it Windows would keep sending WM_PAINT.
  BeginPaint(Handle(), &ps);
  TkCommonData& d = *FSkinData;
  PrepareCache();
  const int b = BorderStyle() != TBorderStyle::bsNone ? 2 : 0;
  if (d.CacheBitmap && !d.CacheBitmap->Empty()) {
    {
      // The cache's DC lives only in this block, so the children's drawing is stored back and the
      // DC closed before the bitmap is copied to the screen.
      TkBitmapDc cache(*d.CacheBitmap);
      if (HDC cdc = cache.Dc()) {
        for (int i = 0; i < ControlCount(); ++i) {
          auto* c = dynamic_cast<TGraphicControl*>(Controls(i));
          if (!c || !c->Visible()) continue;
          const int saved = SaveDC(cdc);
          // Children count from the client area and the cache from the window's corner. With a
          // border, a child at (80, 1) gets the origin (82, 3), and the clip set next is in the
          // child's own coordinates.
          SetViewportOrgEx(cdc, c->Left() + b, c->Top() + b, nullptr);
          IntersectClipRect(cdc, 0, 0, c->Width(), c->Height());
          c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(cdc), 0);
          RestoreDC(cdc, saved);
        }
        cache.StoreInto(*d.CacheBitmap);
      }
    }
    HDC wdc = GetWindowDC(Handle());
    // The border stays as the standard window drew it: for a bordered edit of 100 by 21, the copy
    // is 96 by 17, taken from (2, 2).
    BlitToDc(wdc, b, b, Width() - 2 * b, Height() - 2 * b, *d.CacheBitmap, b, b);
    ReleaseDC(Handle(), wdc);
  }
  EndPaint(Handle(), &ps);
  (void)M;
  return true;
}

void TkMaskEdit::PaintToDC(HDC DC) {
  TkCachedPaint steps;
  // The call is virtual, so a descendant's own PrepareCache composes the picture.
  steps.PrepareCache = [this] { return PrepareCache(); };
  steps.ExcludeChildren = [this](HDC Target) { ExcludeChildControls(Target); };
  steps.UseUrgent = false;
  steps.PaintWhenSuspended = true;
  steps.FillCorners = BorderStyle() != TBorderStyle::bsNone;
  PaintCachedControl(this, *FSkinData, DC, steps);
}

bool TkMaskEdit::PrepareCache() {
  TkCommonData& d = *FSkinData;
  TkcCacheInfo bg;
  // Without the parent's background nothing is composed, and BackgroundDirty keeps its value for a
  // later try.
  if (!ParentBackgroundReady(this, bg)) return false;
  // Unskinned, the cache is the plain colour, fully opaque, with the text on it.
  if (!d.HasActiveSkin(false)) {
    d.PrepareCacheBitmap();
    if (!d.CacheBitmap->Empty())
      FillArgbRect(*d.CacheBitmap, TRect(0, 0, Width(), Height()), TColor(ColorToRGB(Color())), 255);
    PaintText();
    return true;
  }
  // Only a bordered edit has a hot look; any other is drawn in state 0.
  if (BorderStyle() == TBorderStyle::bsSingle) PaintFrameFace(this, d, bg, IsHot() ? 1 : 0, true);
  else PaintFrameFace(this, d, bg, 0, false);
  PaintText();
  // This follows the text, so the disabled look covers the text as well as the face.
  if (!Enabled()) ApplyFrameDisabledLook(this, d, FDisabledKind, bg);
  d.BackgroundDirty = false;
  return true;
}

void TkMaskEdit::PaintText() {
  TkCommonData& d = *FSkinData;
  if (!d.CacheBitmap || d.CacheBitmap->Empty()) return;
  std::string text = EditText();
  if (text.empty()) return;
  // The password character replaces the text before drawing, so the real text never gets into the
  // cache.
  if (PasswordChar()) text = MaskedText(text, PasswordChar());
  // The frame is 0 without a border, 1 with one and 2 with Ctl3D, one less than Inset() for a
  // bordered edit. DT_NOPREFIX below makes an ampersand show as typed.
  const int frame = BorderStyle() == TBorderStyle::bsNone ? 0 : (Ctl3D() ? 1 : 0) + 1;
  DrawControlCaption(*d.CacheBitmap, text, Enabled(), StandardEditTextRect(frame, Width(), Height()),
                     TextFlagsForAlignment(this, TAlignment::taLeftJustify) | DT_NOPREFIX | DT_SINGLELINE, d, IsHot(),
                     Font()->Color(), TextFontOf(Font()));
}

void TkMaskEdit::ExcludeChildControls(HDC DC) {
  // The offset is -1 without a border, 1 with one and 2 with Ctl3D.
  ExcludeChildRects(DC, this, (BorderStyle() != TBorderStyle::bsNone ? 1 : 0) * ((Ctl3D() ? 1 : 0) + 2) - 1);
}

void TkMaskEdit::PaintBorder(HDC DC) {
  TkCommonData& d = *FSkinData;
  if (!Parent() || !Visible() || !Parent()->Visible() || ControlState().Contains(csCreating) ||
      BorderStyle() == TBorderStyle::bsNone || d.IsUpdating() || !HandleAllocated())
    return;
  // A null DC means the window's own, which is then released here; a DC passed in stays the
  // caller's to release.
  const bool own = DC == nullptr;
  HDC dc = own ? GetWindowDC(Handle()) : DC;
  const int saved = SaveDC(dc);
  if (d.BackgroundDirty) PrepareCache();
  FillControlCorners(d, IsHot() ? 1 : 0, AllCorners);
  CopyCacheFrame(dc, d, Width(), Height(), 2);
  RestoreDC(dc, saved);
  if (own) ReleaseDC(Handle(), dc);
}

void RegisterMaskEditControls() {
  // Further calls do nothing. The base class and the label are registered first, as the definition
  // below builds on them.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMaskEdit();
    RegisterLabelControls();
    DefineClass<TkMaskEdit, TMaskEdit>("TkMaskEdit")
        .ObjectProperty("BoundLabel", &TkMaskEdit::BoundLabel, nullptr)
        .Property("DisabledKind", &TkMaskEdit::DisabledKind, &TkMaskEdit::SetDisabledKind)
        .Default(DefaultDisabledKind)
        .ObjectProperty("SkinData", &TkMaskEdit::SkinData, nullptr);
  });
}

}  // namespace skin
