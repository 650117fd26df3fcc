/*
 * Sizes, paints and operates a skinned box with a caption, as a check box or radio button. Free
 * functions hold the layout arithmetic and the message steps that need no template; TkBoxButton
 * joins them to a base class, and TkCheckBox adds the choice of glyph and the toggle. A paint goes
 * from PaintFace through PaintToDC to PrepareCache, which builds background, caption and glyph in
 * the cache bitmap before it is copied to the DC. A press sets FPressed, and Release consumes it
 * and calls PressCompleted. Painting, hover and suite messages share the flags in FSkinData and
 * one fade timer, so a state change stops or restarts the fade before the new look shows.
 */
#include "skin/controls/check_box.h"

#include <algorithm>
#include <mutex>

#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/glass_image_list.h"
#include "skin/core/animations.h"
#include "skin/core/colors.h"
#include "skin/core/control_paint.h"
#include "skin/core/glyphs.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

// ---- layout ----

int BoxFrameCount(int W, int H) {
  // Frames are square and lie side by side: 48x16 gives 3, while 50x16 is no exact strip and
  // counts as 1. The result is at least 1 even for an empty image, so callers may divide by it.
  if (H <= 0 || W % H != 0) return 1;
  return std::max(1, W / H);
}

// With width 100, margin 2 and a 16x16 glyph the box spans x 2 to 18 at the left or 82 to 98 at
// the right. The margin applies only horizontally; a glyph taller than the control gets a negative
// top when centred or bottom aligned.
TRect BoxRectFor(const TkBoxLayout& L, TSize G) {
  int y = 0;
  if (L.VerticalAlign == TvaAlign::vaMiddle) y = (L.Height - G.cy) / 2;
  else if (L.VerticalAlign == TvaAlign::vaBottom) y = L.Height - G.cy;
  const int x = L.BoxLeft ? L.Margin : L.Width - G.cx - L.Margin;
  return TRect(x, y, x + G.cx, y + G.cy);
}

TRect BoxCaptionRect(const TkBoxLayout& L, TRect Box, TSize Text, UINT& Flags) {
  // The width left for the caption: for width 100, a box of 16, indent 0 and margin 2 it is 100 -
  // (16 + 0 + 4 + 2) = 78. PaintBoxCaption measures the text with the same formula, so change both
  // together.
  const int A = L.Width - (Box.Width() + L.TextIndent + 2 * L.Margin + 2);
  TRect r;
  // A caption taller than the control starts at the margin instead of above the top edge, so only
  // its lower end is cut.
  r.Top = std::max((L.Height - Text.cy) / 2, L.Margin);
  r.Bottom = r.Top + Text.cy;
  // This overwrites whatever the caller passed in Flags; the branches below only add to it.
  Flags = L.WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  // the control's own Alignment: right-justified puts the caption right of the box, unless mirrored
  const bool rightJustify = L.BoxLeft != L.RightToLeftAlignment;
  if (rightJustify && L.RightToLeftReading) {
    // read right to left, the caption ends beside the box
    r.Right = L.Width - L.Margin - Box.Width() - L.TextIndent - 4;
    // The rectangle is as wide as the text and ends 4 pixels before a box at the right: with the
    // numbers above Right is 78 and the box starts at 82.
    r.Left = r.Right - Text.cx;
    if (!L.WordWrap) Flags |= DT_RIGHT;
  } else if (rightJustify) {
    // With the numbers above this is 100 - 78 - 2 + 2 = 22, which leaves 4 pixels after a box that
    // ends at 18.
    r.Left = L.Width - A - L.Margin + 2;
    r.Right = r.Left + Text.cx;
  } else if (L.RightToLeftAlignment) {
    // the mirror of a caption before a box at the right: the box is at the left now
    r.Right = L.Width - L.Margin;
    // Here the caption takes the full width A, 20 to 98 in the example, so DT_RIGHT is what moves
    // a short single line to the right edge.
    r.Left = r.Right - A;
    if (!L.WordWrap) Flags |= DT_RIGHT;
  } else {
    r.Left = L.Margin;
    r.Right = L.Margin + A;
  }
  if (L.RightToLeftReading) Flags |= DT_RTLREADING;
  // A wrapped caption moves one pixel left and up, a single line only up. The size stays the same
  // in both cases.
  if (L.WordWrap) r = TRect(r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1);
  else r = TRect(r.Left, r.Top - 1, r.Right, r.Bottom - 1);
  return r;
}

// Skinned, a 16x16 box with margin 2, indent 0 and a 60x13 text needs 16 + 4 + 60 + 8 = 88 by
// max(16, 17) + 2 = 19. Without a caption the indent and the extra 8 drop out, which leaves 20 by
// 18. Without a skin the same text gives 80 by 20, as 20 is the least height.
TSize BoxAutoSize(bool Skinned, TSize Box, TSize Text, int Margin, int TextIndent) {
  if (!Skinned) return TSize{Text.cx + 20, std::max(Text.cy + 4, 20)};
  const bool caption = Text.cx > 0 || Text.cy > 0;
  return TSize{Box.cx + 2 * Margin + (caption ? Text.cx + TextIndent + 8 : 0),
               std::max<int>(Box.cy, Text.cy + 2 * Margin) + 2};
}

// ---- shared painting ----

void PaintBoxCaption(TkBitmap32& Cache, TControl* Control, const std::string& Caption, TkCommonData& Data,
                     const TkBoxLayout& L, TRect Box, bool Hot, bool FocusFrame) {
  if (Caption.empty()) return;
  const int A = L.Width - (Box.Width() + L.TextIndent + 2 * L.Margin + 2);
  const TSize text = MeasureDrawnText(Control->Font(), Caption, A, L.WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  UINT flags = 0;
  TRect r = BoxCaptionRect(L, Box, text, flags);
  DrawControlCaption(Cache, Caption, true, r, flags, Data, Hot, ColorToRGB(Control->Font()->Color()),
                     TextFontOf(Control->Font()));
  if (!FocusFrame) return;
  // Together with the inflation below, the top edge stays where it was and the sides move out by
  // one pixel. The bottom stays for a single line and drops one pixel for a wrapped caption.
  r.Top += 1;
  if (!L.WordWrap) r.Bottom -= 1;
  r = TRect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
  DrawDottedFocusRect(Cache, r, TColor(ColorToRGB(clBtnFace)), 0);
}

void PaintBoxBitmap(TkBitmap32& Cache, TBitmap* Bmp, TRect Box, int Frame) {
  if (!Bmp || Bmp->Empty() || Cache.Width() <= 0) return;
  TkBitmap32 src = BitmapToArgb(Bmp);
  // Formats other than 32 bit carry no usable alpha, so the pixels are made opaque for the blend
  // below.
  if (Bmp->PixelFormat() != TPixelFormat::pf32bit) SetArgbRectAlpha(src, TRect(0, 0, src.Width(), src.Height()), 255, false);
  const int n = BoxFrameCount(Bmp->Width(), Bmp->Height());
  const int fw = Bmp->Width() / n, fh = Bmp->Height();
  // A strip with fewer frames than the control has looks repeats its last one: frame 2 of a
  // two-frame strip becomes frame 1.
  const int f = std::min(Frame, n - 1);
  // The frame is drawn in its own size from the top left corner of Box; it is not stretched to
  // Box.
  AlphaBlendRect(TRect(Box.Left, Box.Top, Box.Left + fw, Box.Top + fh), TRect(f * fw, 0, (f + 1) * fw, fh), Cache, &src,
                 BuildCacheInfo(&Cache, 0, 0), true);
}

// Returns -1 without a skin manager or a valid global section. Callers test the index with
// IsMaskIndexValid before they use it.
int BoxMaskIndex(const TkCommonData& Data, const char* Name) {
  const TkSkinManager* m = Data.SkinManager();
  if (!m || !m->IsSectionIndexValid(m->ConstData.GlobalInfoIndex)) return -1;
  return m->FindMaskInherited(m->ConstData.GlobalInfoIndex, "GLOBALINFO", Name);
}

// Mask must be a valid index, since it is not checked here.
TSize BoxMaskSize(const TkSkinManager& M, int Mask) {
  const TkMaskData& md = M.ma()[size_t(Mask)];
  return TSize{MaskImageWidth(md), MaskImageHeight(md)};
}

// ---- the input both boxes share ----

// Skinned input is taken while the box is enabled (and, for a box that says so, not at design time).
template <class TBase>
bool TkBoxButton<TBase>::TakesSkinnedInput() const {
  return this->Enabled() && (TakesInputAtDesignTime() || !this->ComponentState().Contains(csDesigning));
}

// Without a skin the press flag follows the standard window, and a read-only box swallows the
// double-click; with one the left button and Space press and release the box.
template <class TBase>
bool TkBoxButton<TBase>::MouseDownEvent(TkMouseInfo& E) {
  if (E.Button != TMouseButton::mbLeft) return false;
  if (E.Step == TkStep::Plain) {
    if (E.DoubleClick) return ReadOnly();
    FPressed = true;
    return false;
  }
  if (!TakesSkinnedInput()) return false;
  // A read-only box still claims the message, so the press goes no further although nothing is
  // armed.
  if (!ReadOnly()) ArmByMouse(E);
  return true;
}

template <class TBase>
bool TkBoxButton<TBase>::MouseUpEvent(TkMouseInfo& E) {
  if (E.Button != TMouseButton::mbLeft) return false;
  if (E.Step == TkStep::Plain) {
    FPressed = false;
    return false;
  }
  if (!TakesSkinnedInput()) return false;
  // A read-only box that reports locked releases comes through here for OnMouseUp only: Release
  // sees ReadOnly and passes on an unarmed press.
  if (!ReadOnly() || ReportsLockedRelease())
    Release(false, [this, &E] {
      if (this->OnMouseUp) this->OnMouseUp(this, TMouseButton::mbLeft, E.Shift, E.Pos.X, E.Pos.Y);
    });
  return true;
}

template <class TBase>
bool TkBoxButton<TBase>::KeyDownEvent(TkKeyInfo& E) {
  if (E.Step == TkStep::Plain) {
    // In this step the flag is set for whatever key comes, not just Space. StandardInputSwallowed
    // reads it to hold back state changes of a read-only box.
    FPressed = true;
    return false;
  }
  if (!TakesSkinnedInput() || E.Key != VK_SPACE) return false;
  if (!ReadOnly()) ArmByKey(E);
  return true;
}

template <class TBase>
bool TkBoxButton<TBase>::KeyUpEvent(TkKeyInfo& E) {
  if (E.Step == TkStep::Plain) {
    FPressed = false;
    return false;
  }
  if (!TakesSkinnedInput() || E.Key != VK_SPACE) return false;
  if (!ReadOnly()) {
    Release(true, [this, &E] {
      // The handler gets a copy, so a change it makes to the key does not reach E.
      WORD key = E.Key;
      if (this->OnKeyUp) this->OnKeyUp(this, key, E.Shift);
    });
  }
  return true;
}

template <class TBase>
void TkBoxButton<TBase>::ArmByKey(const TkKeyInfo& E) {
  // The flag is set first, so the focus change and the repaint already run with the box pressed.
  // Unlike a mouse press, this one shows without a fade.
  FPressed = true;
  TakeFocus();
  this->Repaint();
  WORD key = E.Key;
  if (this->OnKeyDown) this->OnKeyDown(this, key, E.Shift);
}

template <class TBase>
void TkBoxButton<TBase>::ArmByMouse(const TkMouseInfo& E) {
  FPressed = true;
  // The repaint comes before the focus change. If a fade is running by then, the WM_SETFOCUS step
  // paints a fade frame instead of repainting the whole box over it.
  RepaintWithFade(FFadeTimer, FSkinData.get(), true, AnimEventAllowed(aeMouseDown, AnimatEvents), 1);
  TakeFocus();
  // The second press of a double-click raises OnDblClick instead of OnMouseDown, but it has armed
  // the box like any other, so its release toggles a check box again.
  if (E.DoubleClick) {
    if (this->OnDblClick) this->OnDblClick(this);
  } else if (this->OnMouseDown) {
    this->OnMouseDown(this, TMouseButton::mbLeft, E.Shift, E.Pos.X, E.Pos.Y);
  }
}

template <class TBase>
void TkBoxButton<TBase>::Release(bool ByKey, const std::function<void()>& Report) {
  // Read before the flag is cleared, so PressCompleted runs with the box already released. The
  // report comes after it, so a mouse-up or key-up handler sees the new state. A press whose flag
  // was cleared when the mouse left completes unarmed.
  const bool armed = FPressed && !ReadOnly();
  FPressed = false;
  PressCompleted(armed, ByKey);
  Report();
  // A fade begun before a handler resized the box would go on painting frames of the old size.
  if (FFadeTimer && FSkinData->CacheBitmap && FSkinData->CacheBitmap->Width() != this->Width()) {
    StopFade();
    this->Repaint();
  }
}

template <class TBase>
bool TkBoxButton<TBase>::StandardInputSwallowed(TMessage& M) {
  switch (M.Msg) {
    case BM_SETCHECK:
    case BM_SETSTATE:
      // The state is held back only during a press on a read-only box; a change made by code at
      // other times gets through, and so does the initial state while the window is being created.
      return FPressed && ReadOnly() && !this->ControlState().Contains(csCreating);
    // The notification code is in the high word of wParam. Dropping BN_CLICKED keeps the standard
    // click from changing a read-only box.
    case CN_COMMAND: return ReadOnly() && HIWORD(M.WParam) == BN_CLICKED;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED: AdjustSize(); return false;
    default: return false;
  }
}

template <class TBase>
bool TkBoxButton<TBase>::HoverFocusMessage(TMessage& M) {
  // The helper is not a template and cannot name TBase, so the inherited handler goes in as a
  // lambda.
  return BoxHoverFocusMessage(M, this, *FSkinData, FFadeTimer, AnimatEvents, FPressed,
                              [this](TMessage& Msg) { TBase::WndProc(Msg); });
}

template <class TBase>
bool TkBoxButton<TBase>::OpeningMessage(TMessage& M) {
  if (M.Msg == SuiteMessage &&
      BoxSuiteCommand(M, this, *FSkinData, FFadeTimer,
                      {[this] { return StandardCheckState(); }, [this] { AdjustSize(); },
                       [this] { return PrepareCache(); }}))
    return true;
  // Suite commands that BoxSuiteCommand did not finish also leave here with false and go on to the
  // later steps.
  if (M.Msg != CM_SHOWINGCHANGED) return false;
  TBase::WndProc(M);
  CommonControlMessage(M, FSkinData.get());
  if (this->Visible()) AdjustSize();
  return true;
}

template <class TBase>
bool TkBoxButton<TBase>::SkinnedBoxMessage(TMessage& M) {
  switch (M.Msg) {
    case SuiteMessage:
      if (SuiteSubCommand(uint32_t(M.WParam)) == scParentUpdateDone &&
          (FSkinData->IsUpdating() || FSkinData->PartlyHidden)) {
        // PaintFace sets this lock when it is asked to paint during an update. Once the parent is
        // done, the lock is lifted and the missed paint made up for.
        FSkinData->PaintLocked = false;
        this->Repaint();
      }
      return false;
    case WM_ENABLE:
    // A standard button redraws itself on these messages, which would put its own look over the
    // skin. CM_ENABLEDCHANGED below repaints the box instead.
    case WM_UPDATEUISTATE: return true;
    case CM_ENABLEDCHANGED:
      CommonControlMessage(M, FSkinData.get());
      TBase::WndProc(M);
      this->Repaint();
      return true;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
      AdjustSize();
      FSkinData->BackgroundDirty = true;
      this->Repaint();
      return true;
    default:
      return false;
  }
}

template <class TBase>
bool TkBoxButton<TBase>::PaintFaceEvent(TkPaintInfo& E) {
  PaintFace(E.DC);
  return true;
}

// The face goes into the print DC, and the message on to the shared and standard path.
template <class TBase>
bool TkBoxButton<TBase>::PrintEvent(TkPaintInfo& E) {
  // A lock left by an earlier skipped paint must not carry over into the print.
  FSkinData->PaintLocked = false;
  PaintFace(E.DC);
  return false;
}

template <class TBase>
bool TkBoxButton<TBase>::EraseBackgroundEvent(TkPaintInfo& E) {
  // A nonzero result tells Windows the background is done. The cache bitmap covers the whole face,
  // so a separate erase would only flicker.
  E.Message.Result = 1;
  return true;
}

template <class TBase>
bool TkBoxButton<TBase>::PaintFrameEvent(TkPaintInfo&) {
  return true;
}

template <class TBase>
void TkBoxButton<TBase>::ShowCheckState(WPARAM State) {
  // The skinned way needs an existing window that is ready to paint; until then the base class
  // handles the state.
  if (this->HandleAllocated() && SkinnedPath() && this->PaintReady()) ShowSkinnedState(State);
  else TBase::ShowCheckState(State);
}

template <class TBase>
void TkBoxButton<TBase>::Loaded() {
  TkSkinned<TBase>::Loaded();
  // BoxAdjustSize does nothing while the control loads, so the sizing that the property setters
  // asked for is made up here.
  AdjustSize();
}

template <class TBase>
void TkBoxButton<TBase>::SetVerticalAlign(TvaAlign V) {
  if (FVerticalAlign == V) return;
  FVerticalAlign = V;
  FSkinData->BackgroundDirty = true;
  this->Repaint();
}

template <class TBase>
void TkBoxButton<TBase>::SetAutoSize(bool V) {
  // There is no test for an equal value, so setting true again measures the box anew.
  FAutoSize = V;
  AdjustSize();
}

template <class TBase>
void TkBoxButton<TBase>::SetDisabledKind(TkDisabledKind V) {
  if (FDisabledKind == V) return;
  FDisabledKind = V;
  FSkinData->RedrawOwner(false);
}

template <class TBase>
TkBoxLayout TkBoxButton<TBase>::BoxLayout() const {
  TkBoxLayout L;
  L.Width = this->Width();
  L.Height = this->Height();
  L.Margin = FMargin;
  L.TextIndent = FTextIndent;
  L.RightToLeftAlignment = this->UseRightToLeftAlignment();
  L.RightToLeftReading = this->UseRightToLeftReading();
  // The alignment is that of the caption: right-justified text leaves the box at the left edge.
  L.BoxLeft = GetControlsAlignment() == TAlignment::taRightJustify;
  L.VerticalAlign = FVerticalAlign;
  L.WordWrap = FWordWrap;
  return L;
}

template <class TBase>
bool TkBoxButton<TBase>::PrepareCache() {
  FSkinData->PrepareCacheBitmap();
  TkcCacheInfo bg;
  // Without the parent's background there is nothing to blend onto. The cache is then incomplete,
  // and a caller must not copy it to the screen when this returns false.
  if (!ParentBackgroundReady(this, bg)) {
    FSkinData->PaintLocked = true;
    return false;
  }
  TkBitmap32& cache = *FSkinData->CacheBitmap;
  PaintSkinDataItem(*FSkinData, bg, HotLook() ? 1 : 0, TRect(0, 0, cache.Width(), this->Height()),
                    TPoint(this->Left(), this->Top()), cache, true);
  PaintContent(cache);
  // The disabled look works on the finished picture, so it has to come after the background, the
  // caption and the glyph.
  if (!this->Enabled()) ApplyFrameDisabledLook(this, *FSkinData, FDisabledKind, bg);
  FSkinData->BackgroundDirty = false;
  return true;
}

template <class TBase>
void TkBoxButton<TBase>::PaintToDC(HDC DC) {
  // A running fade paints its own frames; painting here as well would show the final picture in
  // the middle of it.
  if (FSkinData->IsUpdating() || (FFadeTimer && FFadeTimer->Enabled())) return;
  if (!PrepareCache()) return;
  FillControlCorners(*FSkinData, 0, AllCorners);
  BlitToDc(DC, 0, 0, this->Width(), this->Height(), *FSkinData->CacheBitmap, 0, 0);
}

template <class TBase>
void TkBoxButton<TBase>::PaintFace(HDC Given) {
  // BeginPaint and EndPaint must come as a pair and only for the box's own paint; a DC handed in
  // belongs to the caller and is just restored to its former state.
  const bool given = PaintsIntoGivenDc(Given);
  PAINTSTRUCT ps{};
  HDC dc = given ? Given : BeginPaint(this->Handle(), &ps);
  const int saved = SaveDC(dc);
  // Only the drawing is skipped during an update. BeginPaint has still validated the window, so
  // Windows does not keep sending WM_PAINT.
  if (FSkinData->IsUpdating())
    FSkinData->PaintLocked = true;
  else
    PaintToDC(dc);
  RestoreDC(dc, saved);
  if (!given) EndPaint(this->Handle(), &ps);
}

template <class TBase>
bool TkBoxButton<TBase>::CanAutoSize(int& NewWidth, int& NewHeight) {
  return BoxCanAutoSize(
      this, *FSkinData, FAutoSize, FMargin, FTextIndent, [this] { return GlyphBox(); },
      [this](int& W, int& H) { return TBase::CanAutoSize(W, H); }, NewWidth, NewHeight);
}

template <class TBase>
void TkBoxButton<TBase>::AdjustSize() {
  BoxAdjustSize(this, FAutoSize, [this](int& W, int& H) { return CanAutoSize(W, H); });
}

// The member templates are defined here, so a box on another base class needs its own line like
// these two.
template class TkBoxButton<TCustomCheckBox>;
template class TkBoxButton<TRadioButton>;

// ---- the check box ----

TkCheckBox::TkCheckBox(TComponent* AOwner) : TkBoxButton<TCustomCheckBox>(AOwner, TkControlKind::CheckBox) {
  RegisterCheckBoxControls();
  // Both bitmaps exist from here on and are emptied rather than deleted, so the other methods test
  // Empty() and not for null.
  FGlyphChecked = std::make_unique<TBitmap>();
  FGlyphUnChecked = std::make_unique<TBitmap>();
  FSkinData->SetupSkinState();
}

TkCheckBox::~TkCheckBox() {
  // The image list is not owned. The notice is withdrawn so that the list does not call a
  // destroyed box later.
  if (FImages) FImages->RemoveFreeNotification(this);
}

void TkCheckBox::SetChecked(bool V) {
  if (ControlLoading(this)) return;
  // Compared before the base class changes the state, so OnValueChanged comes only for a real
  // change, and after the repaint.
  const bool differs = V != Checked();
  if (differs) FSkinData->BackgroundDirty = true;
  TCustomCheckBox::SetChecked(V);
  // PrepareCache clears the flag, so a box that was already painted during the base call is not
  // painted twice.
  if (FSkinData->BackgroundDirty) Repaint();
  if (differs && OnValueChanged) OnValueChanged(this);
}

void TkCheckBox::SetGlyphChecked(TBitmap* V) {
  if (V) FGlyphChecked->Assign(V);
  else FGlyphChecked->SetSize(0, 0);
  AdjustSize();
  FSkinData->RedrawOwner(false);
}

void TkCheckBox::SetGlyphUnChecked(TBitmap* V) {
  if (V) FGlyphUnChecked->Assign(V);
  else FGlyphUnChecked->SetSize(0, 0);
  AdjustSize();
  Invalidate();
}

void TkCheckBox::SetImgChecked(int V) {
  if (FImgChecked == V) return;
  FImgChecked = V;
  AdjustSize();
  // The size may change with either index, but the picture needs a redraw only if this index
  // belongs to the state now shown.
  if (Checked()) FSkinData->RedrawOwner(false);
}

void TkCheckBox::SetImgUnchecked(int V) {
  if (FImgUnchecked == V) return;
  FImgUnchecked = V;
  AdjustSize();
  if (!Checked()) FSkinData->RedrawOwner(false);
}

void TkCheckBox::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  // The notice moves from the old list to the new one, so the box hears only from the list it
  // holds.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (FImages) FImages->FreeNotification(this);
  AdjustSize();
  FSkinData->RedrawOwner(false);
}

void TkCheckBox::SetShowFocus(bool V) {
  if (FShowFocus == V) return;
  FShowFocus = V;
  Invalidate();
}

const char* TkCheckBox::MaskName(TCheckBoxState S) const {
  switch (S) {
    case cbChecked: return "BOXCHECKED";
    case cbGrayed: return "BOXGRAYED";
    default: return "BOXUNCHECKED";
  }
}

int TkCheckBox::MaskIndex(TCheckBoxState S) const { return BoxMaskIndex(*FSkinData, MaskName(S)); }

// Both indexes must be set; with only one of them the list is ignored, and the bitmaps or the skin
// masks supply the glyph.
bool TkCheckBox::ImageListSource() const { return FImages && FImgChecked >= 0 && FImgUnchecked >= 0; }

TBitmap* TkCheckBox::CurrentBitmap() const {
  // The grayed state shares the unchecked bitmap. An empty bitmap gives null, which lets
  // PaintGlyph go on to the skin mask.
  TBitmap* b = ShownState() == cbChecked ? FGlyphChecked.get() : FGlyphUnChecked.get();
  return b->Empty() ? nullptr : b;
}

TSize TkCheckBox::GlyphSize() {
  int W = 0, H = 0;
  if (ImageListSource()) W = FImages->Width(), H = FImages->Height();
  else if (TBitmap* b = CurrentBitmap()) W = b->Width(), H = b->Height();
  else return TSize{16, 16};
  // The size is that of one frame: a 64x16 strip counts 4 frames and gives 16x16.
  const int n = BoxFrameCount(W, H);
  return TSize{W / n, H};
}

TRect TkCheckBox::BoxRect() {
  const TkBoxLayout L = BoxLayout();
  if (ImageListSource() || !FGlyphChecked->Empty()) return BoxRectFor(L, GlyphSize());
  // The checked mask measures the box in every state, so the caption does not move when the state
  // changes.
  const int mask = MaskIndex(cbChecked);
  const TkSkinManager* m = FSkinData->SkinManager();
  if (!m || !m->IsMaskIndexValid(mask)) return TRect(0, 0, 16, 16);
  const TkMaskData& md = m->ma()[size_t(mask)];
  return BoxRectFor(L, TSize{MaskImageWidth(md), MaskImageHeight(md)});
}

void TkCheckBox::PaintGlyph(TkBitmap32& Cache) {
  if (Cache.Width() <= 0) return;
  const TRect box = BoxRect();
  auto compose = [&](const TkBitmap32& Src, int FrameW, int FrameH, int Frames) {
    const int f = std::min(GlyphFrame(), Frames - 1);
    AlphaBlendRect(TRect(box.Left, box.Top, box.Left + FrameW, box.Top + FrameH),
                   TRect(f * FrameW, 0, (f + 1) * FrameW, FrameH), Cache, &Src, BuildCacheInfo(&Cache, 0, 0), true);
  };
  if (ImageListSource()) {
    const int index = ShownState() == cbChecked ? FImgChecked : FImgUnchecked;
    if (index < 0) return;
    const int W = FImages->Width(), H = FImages->Height();
    // An image that is no strip of at least two square frames, such as 16x16 or 40x16, is drawn
    // whole and looks the same in every frame.
    if (H <= 0 || W / H < 2 || W % H != 0) {
      TSize size{};
      DrawImageListGlyph(FImages, Cache, box.Left, box.Top, index, 0, clNoTint, 0, 1, false, size);
      return;
    }
    // A 48x16 image holds 3 frames of 16 pixels. It is copied to a bitmap first, because only one
    // frame of it may reach the cache.
    TkBitmap32 strip(W, H);
    auto* glass = dynamic_cast<TkGlassImageList*>(FImages);
    if (glass) {
      if (!GetImageAsBitmap(glass, index, strip)) return;
    } else {
      TSize size{};
      DrawImageListGlyph(FImages, strip, 0, 0, index, 0, clNoTint, 0, 1, false, size);
    }
    compose(strip, W / (W / H), H, W / H);
    return;
  }
  if (TBitmap* b = CurrentBitmap()) {
    PaintBoxBitmap(Cache, b, box, GlyphFrame());
    return;
  }
  const int mask = MaskIndex(ShownState());
  const TkSkinManager* m = FSkinData->SkinManager();
  if (!m || !m->IsMaskIndexValid(mask)) return;
  const TkMaskData& md = m->ma()[size_t(mask)];
  const TkBoxLayout L = BoxLayout();
  // Placed by the size of the mask for the shown state, which may differ from the checked mask
  // that BoxRect measures.
  const TRect r = BoxRectFor(L, TSize{MaskImageWidth(md), MaskImageHeight(md)});
  DrawMaskGlyph(Cache, r.Left, r.Top, md, GlyphFrame(), BuildCacheInfo(&Cache, 0, 0), 1);
}

void TkCheckBox::PaintCaption(TkBitmap32& Cache) {
  PaintBoxCaption(Cache, this, Caption(), *FSkinData, BoxLayout(), BoxRect(), HotLook(), Focused() && FShowFocus);
}

void TkCheckBox::PaintContent(TkBitmap32& Cache) {
  // The caption goes first, so the glyph stays on top where the two overlap.
  PaintCaption(Cache);
  PaintGlyph(Cache);
}

// Printing into PrintContext hands its DC over in wParam.
bool TkCheckBox::PaintsIntoGivenDc(HDC Given) const { return Given && (FSkinData->StateBits & 0x200); }

bool BoxCanAutoSize(TControl* Control, TkCommonData& Data, bool AutoSize, int Margin, int TextIndent,
                    const std::function<TRect()>& Box, const std::function<bool(int&, int&)>& Standard,
                    int& NewWidth, int& NewHeight) {
  const std::string& caption = Control->Caption();
  // An empty caption must count as 0x0, because BoxAutoSize adds the caption gap as soon as either
  // dimension is above zero.
  const TSize text = caption.empty() ? TSize{0, 0} : FontTextSize(TextFontOf(Control->Font()), caption);
  if (Data.HasActiveSkin(false)) {
    // With a skin the sizes are left untouched while loading or with AutoSize off. Without a skin
    // and with AutoSize off, the base class decides.
    if (ControlLoading(Control) || !AutoSize) return false;
    const TRect box = Box();
    const TSize s = BoxAutoSize(true, TSize{box.Width(), box.Height()}, text, Margin, TextIndent);
    NewWidth = s.cx, NewHeight = s.cy;
    return true;
  }
  if (!AutoSize) return Standard(NewWidth, NewHeight);
  const TSize s = BoxAutoSize(false, TSize{}, text, Margin, TextIndent);
  NewWidth = s.cx, NewHeight = s.cy;
  return true;
}

void BoxAdjustSize(TControl* Control, bool AutoSize, const std::function<bool(int&, int&)>& CanAutoSize) {
  if (!AutoSize || ControlLoading(Control)) return;
  // The current size goes in, so a CanAutoSize that leaves the values alone causes no SetBounds.
  int w = Control->Width(), h = Control->Height();
  if (CanAutoSize(w, h) && (w != Control->Width() || h != Control->Height()))
    Control->SetBounds(Control->Left(), Control->Top(), w, h);
}

void BoxTakeFocus(TWinControl* Control, bool& ClicksDisabled) {
  if (Control->Focused() || !Control->CanFocus()) return;
  const bool saved = ClicksDisabled;
  // Clicks are disabled while the focus moves, so a click raised by the focus change itself does
  // not act on the box. The old value is put back rather than false, which keeps a setting made by
  // an outer call.
  ClicksDisabled = true;
  Control->SetFocus();
  ClicksDisabled = saved;
}

void TkCheckBox::PressCompleted(bool Armed, bool) {
  if (Armed) UserToggle();
}


bool BoxSuiteCommand(TMessage& M, TWinControl* Control, TkCommonData& Data, TkFadeTimer*& Fade,
                     const TkBoxSuiteSteps& Steps) {
  // Skin changes announced by another manager are left unhandled; the queries further down are
  // answered for any sender.
  const bool ours = FromOwnManager(Data, M.LParam);
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scSkinLoaded:
      if (!ours) return false;
      StopFadeTimer(Fade, &Data);
      CommonControlMessage(M, &Data);
      return true;
    case scSkinUnloaded:
      if (!ours) return false;
      StopFadeTimer(Fade, &Data);
      CommonControlMessage(M, &Data);
      // Without the skin the standard window draws the box again, so it has to be told the state
      // it did not follow.
      if (Control->HandleAllocated()) SendMessageA(Control->Handle(), BM_SETCHECK, Steps.CheckState(), 0);
      Control->Repaint();
      return true;
    case scRepaintSkin:
      if (!ours) return false;
      StopFadeTimer(Fade, &Data);
      CommonControlMessage(M, &Data);
      // Another skin may bring glyphs of another size.
      Steps.AdjustSize();
      Control->Repaint();
      return true;
    case scIsSkinned: M.Result = 1; return true;
    case scAskApplication: M.Result = LRESULT(Application); return true;
    case scFadeDone: StopFadeTimer(Fade, &Data); return true;
    // The cache is built, but false lets the message go on to the steps that follow.
    case scPrepareCache: Steps.PrepareCache(); return false;
    default: return false;
  }
}

bool BoxHoverFocusMessage(TMessage& M, TWinControl* Control, TkCommonData& Data, TkFadeTimer*& Fade,
                          TkcAnimatEvents Events, bool& Pressed, const std::function<void(TMessage&)>& Inherited) {
  switch (M.Msg) {
    case CM_MOUSEENTER:
      // A repeated enter message does not start the fade again.
      if (Control->Enabled() && !Data.IsMouseOver) {
        Data.IsMouseOver = true;
        RepaintWithFade(Fade, &Data, false, AnimEventAllowed(aeMouseEnter, Events), 1);
      }
      return false;
    case CM_MOUSELEAVE:
      if (Control->Enabled()) {
        Data.IsMouseOver = false;
        // Leaving the box cancels the press, so letting the button go outside does not toggle it.
        Pressed = false;
        RepaintWithFade(Fade, &Data, false, AnimEventAllowed(aeMouseLeave, Events), 1);
      }
      return false;
    case WM_SETFOCUS:
    case CM_ENTER:
      if (!Control->Enabled()) return true;
      Inherited(M);
      if (M.Msg == WM_SETFOCUS) Data.HasFocus = true;
      Data.BackgroundDirty = true;
      if (Fade && Fade->Enabled()) Fade->PaintFadeFrame();
      else Control->Repaint();
      return true;
    case WM_KILLFOCUS:
    case CM_EXIT:
      if (!Control->Enabled()) return false;
      StopFadeTimer(Fade, &Data);
      // Redrawing is off while the inherited handler runs, so the standard look does not flash up;
      // RedrawOwner then shows the skinned one. The handle is tested again because that handler
      // may have destroyed the window.
      if (Control->HandleAllocated()) SendMessageA(Control->Handle(), WM_SETREDRAW, 0, 0);
      Inherited(M);
      if (Control->HandleAllocated()) SendMessageA(Control->Handle(), WM_SETREDRAW, 1, 0);
      Data.HasFocus = false;
      Data.IsMouseOver = false;
      Data.RedrawOwner(false);
      return true;
    default: return false;
  }
}

bool TkCheckBox::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case BM_SETCHECK: SetCheckMessage(M); return true;
    default: return SkinnedBoxMessage(M);
  }
}

// With a skin the new state shows, faded in as a release would.
void TkCheckBox::ChangeEvent() {
  TkBoxButton::ChangeEvent();
  if (!PassedSkinnedStandard()) return;
  // In the designer the new state shows at once, without a fade.
  if (ComponentState().Contains(csDesigning)) FSkinData->RedrawOwner(false);
  else RepaintWithFade(FFadeTimer, FSkinData.get(), true, AnimEventAllowed(aeMouseUp, AnimatEvents), 1);
}

void TkCheckBox::ShowSkinnedState(WPARAM) {
  StopFade();
  // Otherwise nothing is painted here, so that the fade ChangeEvent starts is not preceded by the
  // final picture.
  if (FClicksDisabled || ComponentState().Contains(csLoading)) Repaint();
}

void TkCheckBox::SetCheckMessage(TMessage& M) {
  StopFade();
  // 0 is unchecked, 1 checked and any other value grayed. The field is set directly, so this way
  // raises no OnValueChanged, unlike SetChecked.
  FState = M.WParam == 0 ? cbUnchecked : M.WParam == 1 ? cbChecked : cbGrayed;
  Repaint();
}

void RegisterCheckBoxControls() {
  static std::once_flag once;
  // Each check box constructor calls this function; the flag lets the registration run once, even
  // with several threads.
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    RegisterAnimatEventType();
    // The enum is registered ahead of the class whose VerticalAlign property uses it.
    RegisterEnum<TvaAlign>("TvaAlign", {"vaTop", "vaMiddle", "vaBottom"});
    DefineClass<TkCheckBox, TCustomCheckBox>("TkCheckBox")
        .Property("Margin", &TkCheckBox::Margin, &TkCheckBox::SetMargin).Default(2)
        .Field("AnimatEvents", &TkCheckBox::AnimatEvents).Default(DefaultAnimatEvents)
        .ObjectProperty("SkinData", &TkCheckBox::SkinData, nullptr)
        .Property("DisabledKind", &TkCheckBox::DisabledKind, &TkCheckBox::SetDisabledKind).Default(DefaultDisabledKind)
        .ObjectProperty("GlyphChecked", &TkCheckBox::GlyphChecked, &TkCheckBox::SetGlyphChecked)
        .ObjectProperty("GlyphUnChecked", &TkCheckBox::GlyphUnChecked, &TkCheckBox::SetGlyphUnChecked)
        .Property("ImgChecked", &TkCheckBox::ImgChecked, &TkCheckBox::SetImgChecked).NoDefault()
        .Property("ImgUnchecked", &TkCheckBox::ImgUnchecked, &TkCheckBox::SetImgUnchecked).NoDefault()
        .ObjectProperty("Images", &TkCheckBox::Images, &TkCheckBox::SetImages)
        .Property("ReadOnly", &TkCheckBox::ReadOnly, &TkCheckBox::SetReadOnly).Default(false)
        .Property("ShowFocus", &TkCheckBox::ShowFocus, &TkCheckBox::SetShowFocus).Default(true)
        .Property("TextIndent", &TkCheckBox::TextIndent, &TkCheckBox::SetTextIndent).Default(0)
        .Property("WordWrap", &TkCheckBox::WordWrap, &TkCheckBox::SetWordWrap).Default(false)
        .Property("VerticalAlign", &TkCheckBox::VerticalAlign, &TkCheckBox::SetVerticalAlign)
        .Default(TvaAlign::vaMiddle)
        .Event("OnValueChanged", &TkCheckBox::OnValueChanged)
        .Property("AutoSize", &TkCheckBox::AutoSize, &TkCheckBox::SetAutoSize).Default(true)
        .Property("Checked", &TkCheckBox::Checked, &TkCheckBox::SetChecked).Default(false);
  });
}

}  // namespace skin
