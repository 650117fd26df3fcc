/*
 * Paints a single-line edit from a cached picture of its skinned face, and lets the standard edit
 * draw while the control is hot or focused. PrepareCache builds face, text and disabled look into
 * the cache; PaintToDC copies the inside to a DC, and PaintBorder copies the frame into the window
 * DC. BackgroundDirty tells when the cache must be rebuilt, and PaintLocked holds painting back
 * while an update runs. A running fade keeps the paint, erase and frame handlers from drawing over
 * its frames.
 */
#include "skin/controls/edit.h"

#include "skin/controls/label.h"

#include <mutex>

#include "classlib/typinfo.h"
#include "skin/core/animations.h"
#include "skin/core/skin_border.h"
#include "skin/core/suite_helpers.h"

namespace skin {

TkEdit::TkEdit(TComponent* AOwner) : TkBoundInput(AOwner, TkControlKind::Edit) {
  MakeBoundLabel();
  FSkinData->SetupSkinState();
}

TkEdit::~TkEdit() {
  // Marks the edit as being destroyed before its label goes, so that code reached by the label's
  // removal can see that state.
  Destroying();
  FBoundLabel.reset();
}

int TkEdit::FrameWidth() const { return BorderStyle() == TBorderStyle::bsNone ? 0 : (Ctl3D() ? 1 : 0) + 1; }

int TkEdit::TextInset() const {
  if (BorderStyle() == TBorderStyle::bsNone) return 0;
  // Bevels count only when BevelKind draws them. A bordered Ctl3D edit with both bevels gives 1 +
  // 1 + 2 = 4; with bkNone the same edit gives 2.
  const int bevels = (BevelInner() != TBevelCut::bvNone ? 1 : 0) + (BevelOuter() != TBevelCut::bvNone ? 1 : 0);
  return (Ctl3D() ? 1 : 0) + 1 + bevels * (BevelKind() != TBevelKind::bkNone ? 1 : 0);
}

bool TkEdit::OpeningMessage(TMessage& M) { return FrameSuiteCommand(this, *FSkinData, M); }

bool TkEdit::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case CN_DRAWITEM:
      return StandardBackground(M);
    case CM_COLORCHANGED:
      // With a custom colour the cached face still shows the old one, so it is marked stale.
      if (FSkinData->CustomColor) FSkinData->BackgroundDirty = true;
      return false;
    default:
      return false;
  }
}

bool TkEdit::PaintFaceEvent(TkPaintInfo& E) {
  TkCommonData& d = *FSkinData;
  d.PaintLocked = d.IsUpdating();
  if (AnimationRunning || d.PaintLocked) {
    // Nothing is drawn, but the BeginPaint and EndPaint pair validates the update region; without
    // it Windows would keep sending WM_PAINT.
    PAINTSTRUCT ps;
    BeginPaint(Handle(), &ps);
    EndPaint(Handle(), &ps);
  } else if (Enabled() && d.IsHotOrFocused()) {
    // The standard edit draws its text, caret and selection over the face on screen.
    TEdit::WndProc(E.Message);
  } else {
    PaintToDC(E.DC);
  }
  return true;
}

bool TkEdit::EraseBackgroundEvent(TkPaintInfo& E) { return StandardBackground(E.Message); }

// The standard edit's background, unless a fade is running or the parent is updating.
bool TkEdit::StandardBackground(TMessage& M) {
  // Reports the erase as done without drawing, so the fade frame on screen is not wiped between
  // steps.
  if (AnimationRunning) return true;
  TkCommonData& d = *FSkinData;
  d.PaintLocked = d.IsUpdating();
  if (!d.PaintLocked && Enabled()) TEdit::WndProc(M);
  return true;
}

bool TkEdit::PaintFrameEvent(TkPaintInfo& E) {
  PaintBorder();
  return true;
}

bool TkEdit::PrintEvent(TkPaintInfo& E) {
  PrintSkinned(E.DC);
  return true;
}

void TkEdit::AfterStandard(TMessage& M) { FrameAfterStandard(this, *FSkinData, M); }

// The cached face with its frame goes into the print DC. It already holds the text where the
// standard edit draws it, so the standard print (which would draw the text a second time over
// it) is not asked for.
void TkEdit::PrintSkinned(HDC dc) {
  TkCommonData& d = *FSkinData;
  // A print has to give a picture even in the middle of an update, so the lock is lifted first.
  d.PaintLocked = false;
  PrepareCache();
  const int b = FrameWidth();
  // Corners are filled in the cache, so this comes before the frame is copied from it.
  if (b > 0) FillControlCorners(d, FaceState(d), AllCorners);
  CopyCacheFrame(dc, d, Width(), Height(), b);
  PaintToDC(dc);
}

void TkEdit::PaintToDC(HDC DC) {
  TkCachedPaint steps;
  // Goes through the virtual methods, so a descendant's own PrepareCache and ExcludeChildControls
  // take part.
  steps.PrepareCache = [this] { return PrepareCache(); };
  steps.ExcludeChildren = [this](HDC Target) { ExcludeChildControls(Target); };
  steps.FillCorners = BorderStyle() != TBorderStyle::bsNone;
  PaintCachedControl(this, *FSkinData, DC, steps);
}

bool TkEdit::PrepareCache() {
  TkCommonData& d = *FSkinData;
  TkcCacheInfo bg;
  // Returning here leaves BackgroundDirty as it was, so a stale cache is still stale at the next
  // paint. Below, the disabled look comes last because it has to cover face and text together.
  if (!ParentBackgroundReady(this, bg)) return false;
  PaintFrameFace(this, d, bg, FaceState(d), BorderStyle() == TBorderStyle::bsSingle);
  PaintText();
  if (!Enabled()) ApplyFrameDisabledLook(this, d, FDisabledKind, bg);
  d.BackgroundDirty = false;
  return true;
}

void TkEdit::PaintText() {
  TkCommonData& d = *FSkinData;
  if (!d.CacheBitmap || d.CacheBitmap->Empty()) return;
  std::string text = Text();
  if (text.empty()) return;
  if (PasswordChar()) text = MaskedText(text, PasswordChar());
  TRect r = StandardEditTextRect(TextInset(), Width(), Height());
  UINT flags = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
  if (UseRightToLeftReading()) {
    flags |= DT_RTLREADING | DT_RIGHT;
    --r.Right;
  }
  DrawControlCaption(*d.CacheBitmap, text, Enabled(), r, flags, d, d.IsHotOrFocused(), Font()->Color(),
                     TextFontOf(Font()));
}

void TkEdit::ExcludeChildControls(HDC DC) {
  // With a border and Ctl3D this gives 1 * 3 - 1 = 2, with a plain border 1, and without a border
  // -1.
  const int shift = (BorderStyle() != TBorderStyle::bsNone ? 1 : 0) * ((Ctl3D() ? 1 : 0) + 2) - 1;
  ExcludeChildRects(DC, this, shift);
}

void TkEdit::PaintBorder() {
  TkCommonData& d = *FSkinData;
  if (AnimationRunning || !HandleAllocated()) return;
  d.PaintLocked = d.IsUpdating();
  if (d.PaintLocked) return;
  // The window DC is needed because the frame lies outside the client area.
  HDC dc = GetWindowDC(Handle());
  const int saved = SaveDC(dc);
  if (d.BackgroundDirty && !PrepareCache()) {
    d.PaintLocked = true;
  } else {
    int b = FrameWidth();
    // Without a border only drawn bevels take room; the bevel settings alone draw nothing.
    if (b == 0 && BevelKind() != TBevelKind::bkNone)
      b = (BevelInner() != TBevelCut::bvNone ? 1 : 0) + (BevelOuter() != TBevelCut::bvNone ? 1 : 0);
    // Tests the frame width and not b: a borderless edit with bevels copies its edge but gets no
    // corner filling.
    if (FrameWidth() > 0) FillControlCorners(d, FaceState(d), AllCorners);
    CopyCacheFrame(dc, d, Width(), Height(), b);
  }
  RestoreDC(dc, saved);
  ReleaseDC(Handle(), dc);
}

void RegisterEditControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardControls();
    // The BoundLabel property below refers to the label class, so that is registered first.
    RegisterLabelControls();
    DefineClass<TkEdit, TEdit>("TkEdit")
        .ObjectProperty("SkinData", &TkEdit::SkinData, nullptr)
        .Property("DisabledKind", &TkEdit::DisabledKind, &TkEdit::SetDisabledKind)
        .Default(DefaultDisabledKind)
        .ObjectProperty("BoundLabel", &TkEdit::BoundLabel, nullptr);
  });
}

}  // namespace skin
