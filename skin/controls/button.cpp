/*
 * Draws and drives the skinned push button and its bitmap variant. Messages reach the handlers
 * here, which either finish them or let them go on to the standard button, and which start, stop
 * or skip fades. Skinned painting goes through a cached bitmap: PaintToDC has PrepareCache rebuild
 * it when BackgroundDirty is set or the cache is empty, then copies it to the window. ButtonState
 * picks the face, the glyph and the pressed shift, and the layout functions turn properties into
 * rectangles. The bitmap button brings its own measuring, glyph and caption steps and shares the
 * rest.
 */
#include "skin/controls/button.h"

#include <algorithm>
#include <mutex>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/core/synch.h"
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

// MouseUp raises this around one synchronous repaint, so that ButtonState still answers 2 although
// the button is already up. It is shared by all buttons and must be lowered again right after that
// repaint.
bool ForcePressedLook = false;
// While this is true, SavedShowHint holds the application's setting and hints are off. MouseDown
// saves only when it is false, or a second press would save the suppressed value over the real
// one.
bool HintSuppressed = false;
bool SavedShowHint = false;
// The pause blocks the calling thread. It can be replaced, and MouseUp skips it when the function
// is empty.
std::function<void(int)> ButtonPressPause = [](int Ms) { Sleep(DWORD(Ms)); };

namespace {

// Set while one button passes a focus message on with its redrawing switched off. A focus message
// that arrives meanwhile, for whichever button, goes straight to the class library and does not
// switch redrawing a second time.
bool ButtonFocusBusy = false;

TRect ButtonMoved(TRect R, bool By) {
  if (By) R = TRect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1);
  return R;
}

TkTextFont ButtonTextFont(TFont* F) {
  TkTextFont t;
  if (!F) return t;
  t.Face = F->Name();
  t.Height = F->Height();
  t.Bold = F->Style().Contains(fsBold);
  t.Underline = F->Style().Contains(fsUnderline);
  return t;
}

}  // namespace

// ---- image margins ----

void TImageMargins::SetMargin(int& Field, int V) {
  // An unchanged value returns before OnChange, so the owning button repaints only for a real
  // change.
  if (Field == V) return;
  Field = V;
  if (OnChange) OnChange(this);
}

void TImageMargins::Assign(TPersistent* Source) {
  // The cast gives null for a null source as well as for another class; both are left to the base
  // class. The fields are then written directly, so four new margins cause one OnChange and not
  // four.
  auto* s = dynamic_cast<TImageMargins*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  FLeft = s->FLeft, FTop = s->FTop, FRight = s->FRight, FBottom = s->FBottom;
  if (OnChange) OnChange(this);
}

// ---- geometry ----

TRect ButtonCaptionBox(const TkButtonLayout& L, TSize Caption) {
  // Chooses between three arrangements: command link, image at one side, and centred text. A
  // centred image counts as no image here, so the text lies over it. Except for the centred text,
  // the box spans the free width and leaves horizontal alignment to the drawing flags.
  const int W = L.Width, H = L.Height, CM = L.ContentMargin, tw = Caption.cx, th = Caption.cy;
  const int iw = L.ImageSize.cx, ih = L.ImageSize.cy;
  const TRect& IM = L.Margins;
  TRect r;
  if (L.Style == TButtonStyle::bsCommandLink) {
    // The text starts right of the image and at the top, not centred vertically. With a 32 pixel
    // image, no margins and a ContentMargin of 6, Left is 32 + 6 + 6 = 44.
    r.Left = iw + IM.Left + IM.Right + CM + 6;
    r.Right = W - CM;
    r.Top = CM;
    r.Bottom = CM + th;
  } else if (L.HasImage && L.Alignment != TImageAlignment::iaCenter) {
    switch (L.Alignment) {
      case TImageAlignment::iaLeft:
      case TImageAlignment::iaRight:
        if (L.Alignment == TImageAlignment::iaLeft) {
          // For a width of 100, a 16 pixel image, no image margins and a ContentMargin of 6, the
          // box runs from 22 to 94; with the image on the right it runs from 6 to 78, just where
          // ButtonGlyphRect places the image.
          r.Left = IM.Left + CM + iw + IM.Right;
          r.Right = W - CM;
        } else {
          r.Left = CM;
          r.Right = W - (IM.Right + CM + iw + IM.Left);
        }
        // Equal space above and below, so an odd pixel goes into the box: height 25 and text 14
        // give Top 5 and Bottom 20.
        r.Top = (H - th) / 2;
        r.Bottom = H - r.Top;
        break;
      case TImageAlignment::iaTop: {
        r.Left = CM;
        r.Right = W - CM;
        // Centres the text in what is left under the image. With a height of 60, image height 16,
        // ContentMargin 6 and no image margins, that space is 28 to 54, and a text of height 14
        // lies at 34 to 48.
        const int top = IM.Top + 2 * CM + ih, bottom = H - CM;
        r.Top = top + (bottom - top - th) / 2;
        r.Bottom = r.Top + th;
        break;
      }
      default: {  // iaBottom
        r.Left = CM;
        r.Right = W - CM;
        // The mirrored case: with the same numbers the space ends at 38, and the text lies at 12
        // to 26.
        const int b = H - (IM.Bottom + CM + ih + IM.Top);
        r.Top = IM.Top + (b - IM.Top - th) / 2;
        r.Bottom = r.Top + th;
        break;
      }
    }
  } else {
    // One spare pixel on each side of the measured text: width 75 and text 30 give Left 21 and
    // Right 53.
    r.Left = (W - tw) / 2 - 1;
    r.Right = r.Left + tw + 2;
    r.Top = (H - th) / 2;
    r.Bottom = H - r.Top;
  }
  // The pressed shift comes last and moves the finished box one pixel right and down;
  // ButtonGlyphRect does the same, so text and image move together.
  return ButtonMoved(r, L.Pressed);
}

// Must agree with ButtonCaptionBox on margins and alignment, or image and text overlap. Margins
// count only on the side the image is attached to; a centred axis ignores them.
TRect ButtonGlyphRect(const TkButtonLayout& L) {
  if (!L.HasImage) return TRect(0, 0, 0, 0);
  const int W = L.Width, H = L.Height, CM = L.ContentMargin, iw = L.ImageSize.cx, ih = L.ImageSize.cy;
  const TRect& IM = L.Margins;
  int x = 0, y = 0;
  if (L.Style == TButtonStyle::bsCommandLink) {
    x = IM.Left + CM;
    y = CM;
  } else {
    switch (L.Alignment) {
      case TImageAlignment::iaLeft: x = IM.Left + CM, y = (H - ih) / 2; break;
      case TImageAlignment::iaRight: x = W - IM.Right - CM - iw, y = (H - ih) / 2; break;
      case TImageAlignment::iaTop: x = (W - iw) / 2, y = IM.Top + CM; break;
      case TImageAlignment::iaBottom: x = (W - iw) / 2, y = H - IM.Bottom - CM - ih; break;
      case TImageAlignment::iaCenter: x = (W - iw) / 2, y = (H - ih) / 2; break;
    }
  }
  return ButtonMoved(TRect(x, y, x + iw, y + ih), L.Pressed);
}

// Fits a button state to the states a skin section really has. The default look (3) needs a fourth
// state and falls back to the hot one: with 3 states it gives 1, with a single state 0. Other
// states are cut to the last one, so pressed (2) in a section of 2 states gives 1. A count of 0
// still gives index 0.
int ButtonSkinStateIndex(int ButtonState, int SectionStates) {
  const int last = std::max(0, SectionStates - 1);
  if (ButtonState == 3 && SectionStates < 4) return std::min(1, last);
  return std::max(0, std::min(ButtonState, last));
}

// ---- the button ----

TkButton::TkButton(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::Button, true) {
  RegisterSkinnedButtons();
  TControlStyle cs = ControlStyle();
  cs.Exclude(csOpaque);
  // Without double clicks the second press of a fast pair arrives as an ordinary mouse down, so
  // quick clicking presses the button each time.
  cs.Exclude(csDoubleClicks);
  SetControlStyle(cs);
  FImageMargins = std::make_unique<TImageMargins>();
  FImageMargins->OnChange = [this](TObject*) {
    // Margins matter only around an image, so without an image list there is nothing to repaint.
    if (FImages) FSkinData->RedrawOwner(false);
  };
  // Called from a constructor, this reaches this class's own version even while a derived button
  // is being built.
  AfterConstruction();
}

TkButton::~TkButton() {
  // The fade is stopped first, while the object is still whole. Then the button withdraws from the
  // list and the menu, which may outlive it and would otherwise notify a destroyed object.
  StopFade();
  if (FImages) FImages->RemoveFreeNotification(this);
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
}

void TkButton::AfterConstruction() { FSkinData->SetupSkinState(); }

void TkButton::Notification(TComponent* AComponent, TOperation Operation) {
  TButton::Notification(AComponent, Operation);
  // The image list and the menu belong to others. When one of them is destroyed first, its pointer
  // is dropped here; this depends on the FreeNotification calls in SetImages and SetDropDownMenu.
  if (Operation != opRemove) return;
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TkButton::CreateParams(TCreateParams& Params) {
  TButton::CreateParams(Params);
  // The button type is a number in the low bits and not a set of flags, so the old type is cleared
  // before the new one is set. As an owner-drawn button the window asks for its picture, which
  // arrives as CN_DRAWITEM.
  Params.Style = (Params.Style & ~DWORD(BS_TYPEMASK)) | BS_OWNERDRAW;
}

void TkButton::SetButtonStyle(bool ADefault) {
  // The default look is kept in a field because the window's type bits already hold BS_OWNERDRAW
  // and cannot also say "default button". FActive follows every call, while a repaint needs a
  // changed look.
  FActive = ADefault;
  if (FDefaultLook == ADefault) return;
  FDefaultLook = ADefault;
  FSkinData->RedrawOwner(false);
}

void TkButton::SetShowFocus(bool V) {
  if (FShowFocus == V) return;
  FShowFocus = V;
  FSkinData->RedrawOwner(false);
}

void TkButton::SetDisabledKind(TkDisabledKind V) {
  if (FDisabledKind == V) return;
  FDisabledKind = V;
  // While the form is being loaded the value is stored without a repaint.
  if (!ComponentState().Contains(csLoading)) FSkinData->RedrawOwner(false);
}

void TkButton::SetDown(bool V) {
  if (FDown == V) return;
  FDown = V;
  FRegionChanged = true;
  if (!ComponentState().Contains(csLoading)) FSkinData->RedrawOwner(false);
}

void TkButton::SetCommandLinkHint(const std::string& V) {
  if (FCommandLinkHint == V) return;
  FCommandLinkHint = V;
  FSkinData->RedrawOwner(false);
}

void TkButton::SetContentMargin(int V) {
  if (FContentMargin == V) return;
  FContentMargin = V;
  FSkinData->RedrawOwner(false);
}

void TkButton::SetStyle(TButtonStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  FSkinData->RedrawOwner(false);
}

void TkButton::SetWordWrap(bool V) {
  if (FWordWrap == V) return;
  FWordWrap = V;
  FSkinData->RedrawOwner(false);
}

void TkButton::SetReflected(bool V) {
  if (FReflected == V) return;
  FReflected = V;
  FSkinData->RedrawOwner(false);
}

void TkButton::SetImageField(int& Field, int V) {
  if (Field == V) return;
  Field = V;
  if (FImages) FSkinData->RedrawOwner(false);
}

void TkButton::SetImageAlignment(TImageAlignment V) {
  if (FImageAlignment == V) return;
  FImageAlignment = V;
  if (FImages) FSkinData->RedrawOwner(false);
}

void TkButton::SetImageMargins(TImageMargins* V) {
  // Copies the values into the button's own object, which is never replaced; its OnChange hook
  // therefore stays in place, and the caller keeps V.
  if (V) FImageMargins->Assign(V);
}

void TkButton::SetImages(TCustomImageList* V) {
  // The old list is released before the pointer changes and the new one is registered after it.
  // Setting the same list again must stop here, or it would be unregistered and registered for
  // nothing.
  if (FImages == V) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (FImages) FImages->FreeNotification(this);
  FSkinData->RedrawOwner(false);
}

void TkButton::SetDropDownMenu(TPopupMenu* V) {
  if (FDropDownMenu == V) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = V;
  if (FDropDownMenu) FDropDownMenu->FreeNotification(this);
}

// Answers 2 for pressed, 1 for hot or focused, 3 for the default button and 0 for normal, tested
// in that order. So a focused default button answers 1. These numbers also serve as wished skin
// states, which ButtonSkinStateIndex fits to the section.
int TkButton::ButtonState() {
  bool pushed = false;
  if (HandleAllocated()) pushed = (SendMessageA(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  // A pushed button looks pressed while the mouse is over it or the left mouse button is up.
  // Dragging off with the button held thus shows it released, while a press by the space bar shows
  // wherever the mouse is.
  if ((pushed || ForcePressedLook) && (FSkinData->IsMouseOver || !(GetKeyState(VK_LBUTTON) & 0x8000))) return 2;
  if (FDown || FDroppedDown) return 2;
  if (FSkinData->IsHotOrFocused()) return 1;
  if (Default()) return 3;
  return 0;
}

int TkButton::SkinStateIndex() {
  const TkGeneralData* s = FadeSection(FSkinData.get());
  // Without a section one state is assumed, which always gives index 0.
  return ButtonSkinStateIndex(ButtonState(), s ? s->States : 1);
}

bool TkButton::ImageShown() const { return FImages && FImageIndex >= 0 && FImageIndex < FImages->Count(); }

int TkButton::GlyphIndex() {
  // Disabled outranks pressed, and pressed outranks focused. Focus is tested before state 1
  // because ButtonState answers 1 for both hot and focused, and the focused button has an image of
  // its own.
  if (!ImageShown()) return -1;
  int wanted;
  const int state = ButtonState();
  if (!Enabled())
    wanted = FDisabledImageIndex;
  else if (state == 2)
    wanted = FPressedImageIndex;
  else if (Focused())
    wanted = FSelectedImageIndex;
  else if (state == 1)
    wanted = FHotImageIndex;
  else if (state == 3)
    wanted = FSelectedImageIndex;
  else
    wanted = FImageIndex;
  // An index outside the list falls back to the normal image. With 5 images and a hot index of -1,
  // hovering keeps FImageIndex. ImageShown has already proved that one valid.
  return wanted >= 0 && wanted < FImages->Count() ? wanted : FImageIndex;
}

TkButtonLayout TkButton::Layout() {
  TkButtonLayout L;
  // The drop-down part takes 16 pixels on the right, so a button 100 wide lays out its image and
  // text in 84.
  L.Width = Width() - (HasDropDownPart() ? 16 : 0);
  L.Height = Height();
  L.ContentMargin = FContentMargin;
  L.Margins = TRect(FImageMargins->Left(), FImageMargins->Top(), FImageMargins->Right(), FImageMargins->Bottom());
  L.HasImage = ImageShown();
  if (L.HasImage) L.ImageSize = TSize{FImages->Width(), FImages->Height()};
  L.Alignment = FImageAlignment;
  L.Style = FStyle;
  L.Pressed = ButtonState() == 2;
  return L;
}

TSize TkButton::CaptionSize() {
  if (Caption().empty()) return TSize{0, 0};
  int w = Width();
  // A plain push button is measured against its whole width; the other styles set aside room for
  // the image, taking 32 pixels when there is none. Width 200 with ContentMargin 6, no image and
  // no margins leaves 200 - 12 - 32 - 6 = 150.
  if (FStyle != TButtonStyle::bsPushButton) {
    const int iw = ImageShown() ? FImages->Width() : 32;
    w = Width() - 2 * FContentMargin - (iw + FImageMargins->Left() + FImageMargins->Right()) - 6;
  }
  TFont font;
  // Works on a copy, since making the button's own font bold and larger would change the control
  // itself.
  font.Assign(Font());
  if (FStyle == TButtonStyle::bsCommandLink) {
    font.SetStyle(font.Style() + TFontStyles{fsBold});
    font.SetSize(font.Size() + 2);
  }
  return MeasureDrawnText(&font, Caption(), w, DT_EXPANDTABS | DT_CENTER | (WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
}

TRect TkButton::CaptionBox() { return ButtonCaptionBox(Layout(), CaptionSize()); }
TRect TkButton::GlyphRect() { return ButtonGlyphRect(Layout()); }

TkButtonGlyphParams TkButton::GlyphParams() {
  // Collects the state for the shared glyph painter. GlyphIndex, GlyphRect and Look each depend on
  // ButtonState, so the set is valid only for the moment it is made.
  TkButtonGlyphParams p;
  p.Images = FImages;
  p.ImageIndex = GlyphIndex();
  p.GlyphRect = GlyphRect();
  p.NumGlyphs = 1;
  const int state = ButtonState();
  p.Down = state == 2;
  p.Look = state;
  p.DisabledKind = dgBlended;
  p.Reflected = FReflected;
  p.Enabled = Enabled();
  p.SkinData = FSkinData.get();
  p.ControlWidth = Width();
  p.ControlHeight = Height();
  return p;
}

void TkButton::DrawGlyph() {
  // Draws into the cache and nowhere else, so PrepareCache must have made the bitmap first.
  if (!ImageShown() || !FSkinData->CacheBitmap) return;
  const TRect r = GlyphRect();
  TSize size{};
  // Only a glass image list is asked for a reflection; for other lists FReflected has no effect
  // here.
  if (auto* glass = dynamic_cast<TkGlassImageList*>(FImages)) {
    DrawImageListGlyph(glass, *FSkinData->CacheBitmap, r.Left, r.Top, GlyphIndex(), 0, clNoTint, 0, 1, FReflected,
                       size);
    return;
  }
  DrawImageListGlyph(FImages, *FSkinData->CacheBitmap, r.Left, r.Top, GlyphIndex(), 0, clNoTint, 0, 1, false, size);
}

// Serves both painting paths: with Bmp it draws the skinned text into the cache, otherwise it
// draws with plain GDI on the canvas for DrawStandard. Both use the same box and format flags.
void TkButton::DrawCaption(TkBitmap32* Bmp, TCanvas* Canvas) {
  const TRect R = CaptionBox();
  const int state = ButtonState();
  TkTextFont font = ButtonTextFont(Font());
  UINT format = DT_EXPANDTABS;
  if (FStyle == TButtonStyle::bsCommandLink) {
    font.Bold = true;
    // A font height may be negative (character height) or positive (cell height), so growing it
    // means moving away from zero: -11 becomes -14 and 13 becomes 16.
    font.Height = font.Height < 0 ? font.Height - 3 : font.Height + 3;
    format |= DT_WORDBREAK;
  } else {
    format |= DT_CENTER | DT_VCENTER | (WordWrap() ? DT_WORDBREAK : DT_SINGLELINE);
  }
  format |= DrawTextBiDiModeFlagsReadingOnly();
  const bool skinned = FSkinData->HasActiveSkin(true);
  // With an active skin the text is drawn as if enabled, because PrepareCache lays the disabled
  // look over the finished picture; greying the text here as well would apply it twice.
  const bool enabled = Enabled() || skinned;
  if (Bmp) {
    DrawControlCaption(*Bmp, Caption(), enabled, R, format, *FSkinData, state != 0, ColorToRGB(Font()->Color()), font);
    if (FStyle == TButtonStyle::bsCommandLink && !FCommandLinkHint.empty())
      DrawControlCaption(*Bmp, FCommandLinkHint, enabled, TRect(R.Left, R.Bottom + 6, R.Right, Height() - FContentMargin),
                         DT_WORDBREAK | DT_EXPANDTABS, *FSkinData, state != 0, ColorToRGB(Font()->Color()),
                         ButtonTextFont(Font()));
    const TkGeneralData* s = FadeSection(FSkinData.get());
    if (Focused() && Enabled() && !Caption().empty() && FShowFocus && s && s->ShowFocus) {
      const TRect f(R.Left - FocusMargin, R.Top - FocusMargin, R.Right + FocusMargin, R.Bottom + FocusMargin);
      DrawDottedFocusRect(*Bmp, f, TColor(ColorToRGB(clBtnFace)), 0);
    }
    return;
  }
  if (!Canvas) return;
  HDC dc = Canvas->Handle();
  SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Enabled() ? ColorToRGB(Font()->Color()) : GetSysColor(COLOR_GRAYTEXT));
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  // The measured block is centred by hand: a box of height 60 starting at 0 with text 30 high puts
  // the top at 15.
  if (format & DT_WORDBREAK && !(format & DT_SINGLELINE)) {
    // DrawText centres vertically only single lines: place the block in the middle ourselves.
    RECT m = r;
    DrawTextA(dc, Caption().c_str(), -1, &m, format | DT_CALCRECT);
    const int h = m.bottom - m.top;
    r.top = R.Top + (R.Height() - h) / 2;
    r.bottom = r.top + h;
  }
  DrawTextA(dc, Caption().c_str(), -1, &r, format);
}

bool TkButton::PrepareCache() {
  // Composes the whole button in the cache, from the parent's background up. The order counts:
  // face, glyph, caption, drop-down part, and last the disabled look, which must cover them all.
  TkcBackgroundInfo bg;
  QueryParentBackground(bg, Parent(), false);
  if (bg.Kind == 3) {
    // Gives up for this kind of background: painting is locked, the cache stays as it was, and
    // false makes PaintToDC return without copying it.
    FSkinData->PaintLocked = true;
    return false;
  }
  const TkcCacheInfo info = BackgroundToPaintInfo(bg);
  FSkinData->PrepareCacheBitmap();
  TkBitmap32& cache = *FSkinData->CacheBitmap;
  const int index = SkinStateIndex();
  const TRect all(0, 0, Width(), Height());
  PaintSkinDataItem(*FSkinData, info, index, all, TPoint(Left(), Top()), cache, true);
  DrawGlyph();
  DrawCaption(&cache, nullptr);
  if (HasDropDownPart()) {
    const TkGeneralData* s = FadeSection(FSkinData.get());
    // The divider and the arrow take the section's normal text colour in state 0 and its hot
    // colour in the other states. The divider stops 4 pixels short of the top and bottom edges.
    const TColor c = s ? (index == 0 ? s->FontColor[0] : s->HotFontColor[0]) : TColor(0);
    for (int y = 4; y < Height() - 4; ++y)
      if (cache.Contains(Width() - 15, y)) cache.At(Width() - 15, y) = ColorToPixel(c, 255);
    DrawTinyArrow(cache, c, TRect(Width() - 16, 0, Width(), Height()), 8);
  }
  if (!Enabled()) ApplyDisabledKind(cache, DisabledKindBits(FDisabledKind), Color(), info, TPoint(Left(), Top()));
  // Cleared only at the end, once the cache matches the button; until the flag is set again,
  // PaintToDC copies the bitmap without composing it.
  FSkinData->BackgroundDirty = false;
  FRegionChanged = false;
  return true;
}

void TkButton::PaintToDC(HDC DC) {
  // While a form animation runs, only drawing into the skin data's PrintDevice goes through; an
  // ordinary paint would disturb the animation's picture.
  if (AnimationRunning && (!DC || DC != FSkinData->PrintDevice)) return;
  PAINTSTRUCT ps{};
  const bool paintBracket = !AnimationRunning && !DC;
  HDC target = DC;
  if (paintBracket) target = BeginPaint(Handle(), &ps);
  // Ends the paint bracket in its destructor, because BeginPaint must be matched by EndPaint on
  // the three early returns below too. A DC handed in by the caller has no bracket and is left
  // open.
  struct TEnd {
    TkButton* B;
    bool Bracket;
    PAINTSTRUCT* Ps;
    ~TEnd() {
      if (Bracket) EndPaint(B->Handle(), Ps);
    }
  } end{this, paintBracket, &ps};
  FSkinData->PaintLocked = FSkinData->IsUpdating();
  if (FSkinData->PaintLocked) return;
  // A running fade paints its own frames, and copying the cache now would break into them.
  if (FFadeTimer && FFadeTimer->Enabled()) return;
  if (Parent()) {
    const bool parentHalf = SuiteFlag(SendSuiteCommandToControl(Parent(), scAskHalfVisible));
    // PartlyHidden still holds the answer from the previous paint here. A button that was cut off
    // then is composed once more now, even if it has since come fully into view, and the flag is
    // renewed just below.
    FSkinData->BackgroundDirty = FSkinData->BackgroundDirty || FSkinData->PartlyHidden || parentHalf;
    const TRect client = Parent()->ClientRect();
    FSkinData->PartlyHidden = !(Left() >= 0 && Top() >= 0 && Left() + Width() <= client.Right &&
                                Top() + Height() <= client.Bottom);
  }
  if ((FSkinData->BackgroundDirty || !FSkinData->CacheBitmap || FSkinData->CacheBitmap->Empty()) && !PrepareCache())
    return;
  const int saved = SaveDC(target);
  BlitToDc(target, 0, 0, Width(), Height(), *FSkinData->CacheBitmap, 0, 0);
  RestoreDC(target, saved);
}

// The classic look without a skin, drawn straight to the DC. The frames go from outside in: each
// one shrinks the rectangle by a pixel, so that the next does not paint over it.
void TkButton::DrawStandard(HDC DC, UINT ItemState) {
  TRect R(0, 0, Width(), Height());
  const bool pressed = (ItemState & ODS_SELECTED) || FDown || FDroppedDown;
  const bool focused = (ItemState & ODS_FOCUS) != 0;
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(DC, &r, face);
  if (FDefaultLook || focused) {
    FrameRect(DC, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (pressed) {
    FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
  } else {
    DrawFrameControl(DC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (Enabled() ? 0 : DFCS_INACTIVE));
  }
  if (FDefaultLook && focused) {
    RECT f{4, 4, Width() - 4 - (HasDropDownPart() ? 14 : 0), Height() - 4};
    DrawFocusRect(DC, &f);
  }
  TCanvas canvas;
  canvas.SetHandle(DC);
  DrawCaption(nullptr, &canvas);
  DrawButtonGlyph(this, &canvas);
  if (HasDropDownPart()) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ old = SelectObject(DC, ToObj(pen));
    MoveToEx(DC, Width() - 15, 4, nullptr);
    LineTo(DC, Width() - 15, Height() - 4);
    // The old pen goes back into the DC before DeleteObject, since a pen that is still selected
    // must not be deleted.
    SelectObject(DC, old);
    DeleteObject(pen);
    // The arrow painter works on bitmaps, so the 16 pixel strip is read from the DC, drawn on and
    // copied back. This has to follow the face and the divider, or the strip would bring back an
    // older picture.
    TkBitmap32 area = CaptureDcArea(DC, Width() - 16, 0, 16, Height());
    DrawTinyArrow(area, TColor(ColorToRGB(Font()->Color())), TRect(0, 0, 16, Height()), 8);
    BlitToDc(DC, Width() - 16, 0, 16, Height(), area, 0, 0);
  }
  // The DC belongs to whoever asked for the drawing, so the canvas lets go of it before it is
  // destroyed.
  canvas.SetHandle(nullptr);
}

void TkButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // On a button 100 wide the drop-down part is X 84 to 99. FDroppedDown holds the pressed look for
  // as long as Popup runs, and the return keeps the press from the class library, so opening the
  // menu does not start a click.
  if (HasDropDownPart() && FDropDownMenu && X >= Width() - 16 && X < Width() && Y >= 0 && Y < Height()) {
    FDroppedDown = true;
    FSkinData->RedrawOwner(true);
    const TPoint p = ClientToScreen(TPoint(0, Height()));
    FDropDownMenu->SetPopupComponent(this);
    FDropDownMenu->Popup(p.X, p.Y);
    FDroppedDown = false;
    FSkinData->RedrawOwner(false);
    return;
  }
  if (SkinPresent() && Enabled() && !ComponentState().Contains(csDesigning)) {
    FSkinData->PaintLocked = false;
    // Hints are switched off while the pressed look is painted and switched back on further down
    // in this same method.
    if (Button == TMouseButton::mbLeft && !HintSuppressed && Application) {
      SavedShowHint = Application->ShowHint();
      Application->SetShowHint(false);
      HintSuppressed = true;
    }
    FMousePressed = true;
    // A button that is held down already looks pressed, so no fade is started for it.
    if (Button == TMouseButton::mbLeft && !FDown) {
      FRegionChanged = true;
      FSkinData->PaintLocked = FSkinData->IsUpdating();
      FSkinData->BackgroundDirty = false;
      RepaintWithFade(FFadeTimer, FSkinData.get(), true, AnimEventAllowed(aeMouseDown, AnimatEvents), 1);
    }
    if (HintSuppressed && Application) {
      Application->SetShowHint(SavedShowHint);
      HintSuppressed = false;
    }
  }
  // The class library's handling comes last, after the pressed look is on its way, since the
  // handlers it calls may take long.
  TButton::MouseDown(Button, Shift, X, Y);
}

void TkButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (ComponentState().Contains(csDestroying)) return;
  if (SkinPresent() && Enabled() && !ComponentState().Contains(csDesigning)) {
    if (Button == TMouseButton::mbLeft && HintSuppressed && Application) {
      Application->SetShowHint(SavedShowHint);
      HintSuppressed = false;
    }
    // A release without a press seen by MouseDown, such as one that began on another control, ends
    // here and does not reach the class library.
    if (!FMousePressed) return;
    FMousePressed = false;
    if (Button == TMouseButton::mbLeft) {
      // The press fade has not run to its end. The timer is stopped first because PaintToDC draws
      // nothing while a fade runs, and the cache is marked dirty so that it is composed with the
      // forced state. RDW_UPDATENOW paints before the call returns, so the flag can be lowered on
      // the next line.
      if (FFadeTimer && FFadeTimer->CurrentStep < FFadeTimer->StepCount) {
        // A quick click: show the pressed look for a moment before fading back.
        FFadeTimer->SetEnabled(false);
        FSkinData->BackgroundDirty = true;
        ForcePressedLook = true;
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ForcePressedLook = false;
        if (ButtonPressPause) ButtonPressPause(30);
      }
      FSkinData->PaintLocked = false;
      FRegionChanged = true;
      FSkinData->BackgroundDirty = false;
      RepaintWithFade(FFadeTimer, FSkinData.get(), true, AnimEventAllowed(aeMouseUp, AnimatEvents), 1);
    }
  }
  TButton::MouseUp(Button, Shift, X, Y);
}

void TkButton::KeyUp(WORD& Key, TShiftState Shift) {
  // The class library goes first, so that the button is already released when the repaint asks for
  // its state.
  TButton::KeyUp(Key, Shift);
  if (SkinPresent() && Key == VK_SPACE) {
    FRegionChanged = true;
    FSkinData->BackgroundDirty = true;
    Repaint();
  }
}

void TkButton::AfterStandard(TMessage& M) {
  if (ComponentState().Contains(csDestroying)) return;
  switch (M.Msg) {
    case CM_VISIBLECHANGED:
      // The cache was composed for a button in its former place, so it is rebuilt, and a lock left
      // over from a refused paint is lifted.
      FSkinData->BackgroundDirty = true;
      FSkinData->PaintLocked = false;
      if (Visible()) Repaint();
      break;
    case WM_SETFONT:
      // The cache still shows the caption in the old font. A hidden button needs no repaint now.
      if (Visible()) {
        FSkinData->PaintLocked = false;
        FSkinData->RedrawOwner(false);
      }
      break;
    default: break;
  }
}

void TkButton::EnabledChangeEvent() {
  TkSkinned::EnabledChangeEvent();
  if (!PassedSkinnedStandard() || ComponentState().Contains(csDestroying) || !Visible()) return;
  // Stopped before the repaint, or PaintToDC would leave the window to the fade and the disabled
  // look would not appear.
  if (!Enabled()) StopFade();
  FSkinData->PaintLocked = false;
  FSkinData->RedrawOwner(false);
}

// A focus lost while the button is destroyed is dropped; the suite's commands answered with or
// without a skin come next.
bool TkButton::OpeningMessage(TMessage& M) {
  if (M.Msg == WM_KILLFOCUS && ComponentState().Contains(csDestroying)) return true;
  return M.Msg == SuiteMessage && SuiteCommand(M);
}

// True ends the message here; false lets it go on to the standard handling after the side effects
// have run.
bool TkButton::SkinnedMessage(TMessage& M) {
  switch (M.Msg) {
    case SuiteMessage: return SkinnedSuiteCommand(M);
    // Swallowed, because the standard button would redraw itself over the skin; EnabledChangeEvent
    // does the repaint.
    case WM_ENABLE: return true;
    case WM_UPDATEUISTATE: return WMUpdateUIState(M);
    // Answered as done without drawing, since the skinned face is painted by PaintToDC. Without a
    // skin the same message leads to DrawStandard.
    case CN_DRAWITEM: M.Result = 1; return true;
    case CN_MEASUREITEM: M.Result = MAKELONG(Width(), Height()); return true;
    case WM_MOVE: WMMove(); return false;
    case WM_SIZE: WMSize(); return false;
    case WM_WINDOWPOSCHANGING: FRegionChanged = true; return false;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(); return false;
    case WM_SETFOCUS:
    case CM_ENTER: return FocusEntered(M);
    case WM_KILLFOCUS:
    case CM_EXIT: return FocusLeft(M);
    case CM_DIALOGCHAR: CMDialogChar(M); return false;
    case CM_TEXTCHANGED: CMTextChanged(); return true;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: MouseEnterLeave(M.Msg == CM_MOUSEENTER); return false;
    case CM_UIACTIVATE: FSkinData->PaintLocked = false; return false;
    default: return false;
  }
}

// The suite sub-commands answered with or without a skin; true when the message ends here.
bool TkButton::SuiteCommand(TMessage& M) {
  // LParam carries the skin manager that sent the command. A load, unload or repaint of another
  // manager does not concern this button.
  const bool ours = reinterpret_cast<TkSkinManager*>(M.LParam) == FSkinData->SkinManager();
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scSkinLoaded:
      if (!ours) return false;
      FRegionChanged = true;
      StopFade();
      CommonControlMessage(M, FSkinData.get());
      return true;
    case scSkinUnloaded:
      if (!ours || ComponentState().Contains(csDestroying)) return false;
      StopFade();
      CommonControlMessage(M, FSkinData.get());
      Repaint();
      return true;
    case scRepaintSkin:
      if (!ours) return false;
      StopFade();
      CommonControlMessage(M, FSkinData.get());
      FRegionChanged = true;
      // With a PrintDevice set the next drawing goes there, so the window is not repainted.
      if (!FSkinData->PrintDevice) Repaint();
      return true;
    case scIsSkinned: M.Result = 1; return true;
    case scAskApplication: M.Result = LRESULT(Application); return true;
    case scFadeDone: StopFade(); return true;
    // Returns false, so the command goes on after the cache is built.
    case scPrepareCache: PrepareCache(); return false;
    default: return false;
  }
}

// Without a skin the standard button paints (owner-drawn) and the hover events still fire.
void TkButton::UnskinnedMessage(TMessage& M) {
  if (!ComponentState().Contains(csDestroying)) {
    switch (M.Msg) {
      case CM_MOUSEENTER:
      case CM_MOUSELEAVE: {
        const bool enter = M.Msg == CM_MOUSEENTER;
        // The hover state is kept up here as well, because ButtonState reads it with or without a
        // skin. The break leads to the class library's handling below, while the two drawing
        // requests return at once with their own results.
        FSkinData->IsMouseOver = enter;
        Repaint();
        if (Enabled() && (enter ? OnMouseEnter : OnMouseLeave)) (enter ? OnMouseEnter : OnMouseLeave)(this);
        break;
      }
      case CN_DRAWITEM:
        if (auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam)) DrawStandard(di->hDC, di->itemState);
        M.Result = 1;
        return;
      case CN_MEASUREITEM: M.Result = MAKELONG(Width(), Height()); return;
      default: break;
    }
  }
  TButton::WndProc(M);
}

bool TkButton::SkinnedSuiteCommand(TMessage& M) {
  const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
  // A paint refused during the parent's update left the lock set; now that the update is over, the
  // lock is lifted and the missed paint is made up.
  if (sub == scParentUpdateDone && FSkinData->IsUpdating()) {
    FSkinData->PaintLocked = false;
    Repaint();
    return true;
  }
  if (sub == scSetUrgent) {
    // The cache is built before the command is handed on, so the urgent repaint finds it ready.
    if (FSkinData->UrgentRepaint) PrepareCache();
    CommonControlMessage(M, FSkinData.get());
    return true;
  }
  return false;
}

bool TkButton::PaintFaceEvent(TkPaintInfo& E) {
  if (!Visible()) return false;
  // Without a parent there is no background to compose, so nothing is drawn, yet the message still
  // counts as handled.
  if (Parent()) PaintToDC(E.DC);
  return true;
}

bool TkButton::PrintEvent(TkPaintInfo& E) {
  // Printing lifts the lock, though PaintToDC sets it again if an update is running. A DC from the
  // message also means no BeginPaint.
  FRegionChanged = true;
  FSkinData->PaintLocked = false;
  PaintToDC(E.DC);
  return true;
}

bool TkButton::EraseBackgroundEvent(TkPaintInfo& E) {
  if (!Visible()) return false;
  // Instead of erasing, a valid cache is copied at once, which avoids a flash of empty background.
  // With a dirty cache or a fade timer the background is left alone and the coming paint fills it.
  if (E.DC && FSkinData->CacheBitmap && !FSkinData->BackgroundDirty && !FFadeTimer)
    BlitToDc(E.DC, 0, 0, Width(), Height(), *FSkinData->CacheBitmap, 0, 0);
  E.Message.Result = 0;
  return true;
}

bool TkButton::WMUpdateUIState(TMessage& M) {
  if (!Visible()) return false;
  M.Result = 1;
  return true;
}

// A see-through face shows what lies behind it: moved, it is composed again.
void TkButton::WMMove() {
  const TkGeneralData* s = FadeSection(FSkinData.get());
  if (s && (s->Transparency > 0 || (s->HotTransparency > 0 && FSkinData->IsHotOrFocused()))) {
    FSkinData->BackgroundDirty = true;
    Repaint();
  }
}

void TkButton::WMSize() {
  FRegionChanged = true;
  // The glow was made for the old size and position of the button.
  FSkinData->RemoveGlow();
}

void TkButton::WMWindowPosChanged() {
  FRegionChanged = true;
  FSkinData->BackgroundDirty = true;
}

// The class library's focus change runs with redrawing off, so the button repaints once, in its
// focused look (or the fade paints its next frame).
bool TkButton::FocusEntered(TMessage& M) {
  if (!Visible() || ComponentState().Contains(csDesigning)) return false;
  // A disabled or dying button, or a nested focus change, still needs the class library's
  // handling, but without the redraw switching.
  if (!Enabled() || ComponentState().Contains(csDestroying) || ButtonFocusBusy) {
    TButton::WndProc(M);
    return true;
  }
  ButtonFocusBusy = true;
  // The message must run between these two switches, or the class library's own redraw would flash
  // before the skinned one.
  SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
  TButton::WndProc(M);
  SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
  ButtonFocusBusy = false;
  // CM_ENTER comes through here too but says nothing about the window's keyboard focus, so it
  // leaves HasFocus as it is.
  if (M.Msg == WM_SETFOCUS) FSkinData->HasFocus = true;
  FSkinData->BackgroundDirty = true;
  if (FFadeTimer && FFadeTimer->Enabled())
    FFadeTimer->PaintFadeFrame();
  else
    FSkinData->RedrawOwner(false);
  return true;
}

bool TkButton::FocusLeft(TMessage& M) {
  if (!Visible() || ComponentState().Contains(csDesigning)) return false;
  if (!Enabled() || ComponentState().Contains(csDestroying)) {
    TButton::WndProc(M);
    return true;
  }
  // The fade ends first, so that no later frame brings back the focused look. HasFocus is cleared
  // before RedrawOwner because the repaint reads the state.
  StopFade();
  SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
  TButton::WndProc(M);
  SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
  FSkinData->HasFocus = false;
  FRegionChanged = true;
  FSkinData->RedrawOwner(false);
  FSkinData->RemoveGlow();
  return true;
}

// Space on the focused button: its pressed look at once, without a fade.
void TkButton::CMDialogChar(TMessage& M) {
  if (M.WParam != VK_SPACE || !Enabled() || !Focused()) return;
  StopFade();
  FRegionChanged = true;
  FSkinData->BackgroundDirty = true;
  FSkinData->RemoveGlow();
  Repaint();
}

void TkButton::CMTextChanged() {
  if (!ComponentState().Contains(csDestroying)) FSkinData->RedrawOwner(false);
}

void TkButton::MouseEnterLeave(bool Enter) {
  if (!Enabled() || ComponentState().Contains(csDesigning)) return;
  // A repeated enter is dropped, so OnMouseEnter does not fire twice and the fade does not start
  // again.
  if (Enter && FSkinData->IsMouseOver) return;
  // The event runs before IsMouseOver changes, so its handler still sees the previous hover state.
  // The reference picks the event without copying it.
  if (const TNotifyEvent& event = Enter ? OnMouseEnter : OnMouseLeave) event(this);
  FSkinData->IsMouseOver = Enter;
  FSkinData->BackgroundDirty = false;
  RepaintWithFade(FFadeTimer, FSkinData.get(), false, AnimEventAllowed(Enter ? aeMouseEnter : aeMouseLeave, AnimatEvents),
                  1);
}

// ---- the bitmap button ----

TkBitBtn::TkBitBtn(TComponent* AOwner) : TkButton(AOwner) {
  // The base constructor has entered the plain button's kind; it is replaced here, after the skin
  // data exists.
  FSkinData->ControlKind = int32_t(TkControlKind::BitButton);
  FGlyph = std::make_unique<TBitmap>();
  // A glyph edited in place repaints the button through this hook, without passing SetGlyph.
  FGlyph->OnChange = [this](TObject*) { FSkinData->RedrawOwner(false); };
}

void TkBitBtn::SetGlyph(TBitmap* V) {
  // The picture is copied and V stays with the caller; null empties the button's own bitmap, which
  // is never replaced, so ImageGlyphUsed can test it without a null check.
  if (V) FGlyph->Assign(V);
  else FGlyph->SetSize(0, 0);
  FSkinData->RedrawOwner(false);
}

#define BITBTN_SETTER(Name, Field, Type)  \
  void TkBitBtn::Name(Type V) {           \
    if (Field == V) return;               \
    Field = V;                            \
    FSkinData->RedrawOwner(false);        \
  }
// Each setter repaints on a real change only, and none limits its value: a negative margin is kept
// and dealt with in CaptionSize.
BITBTN_SETTER(SetLayout, FLayout, TButtonLayout)
BITBTN_SETTER(SetMargin, FMargin, int)
BITBTN_SETTER(SetSpacing, FSpacing, int)
#undef BITBTN_SETTER

void TkBitBtn::SetNumGlyphs(int V) {
  // Limited before the comparison, so setting 7 when 4 is stored changes nothing. The lower limit
  // of 1 matters most: GlyphFrameSize divides by this number.
  V = std::clamp(V, 1, 4);
  if (FNumGlyphs == V) return;
  FNumGlyphs = V;
  FSkinData->RedrawOwner(false);
}

void TkBitBtn::SetBlend(int V) {
  V = std::clamp(V, 0, 100);
  if (FBlend == V) return;
  FBlend = V;
  FSkinData->RedrawOwner(false);
}

bool TkBitBtn::ImageGlyphUsed() const {
  // A bitmap of the button's own wins over the image list, which is used only while that bitmap is
  // empty.
  return FGlyph->Empty() && FImages && ImageIndex() >= 0 && ImageIndex() < FImages->Count();
}

TSize TkBitBtn::GlyphFrameSize() const {
  // The frames stand side by side, so only the width is divided: 64 pixels with 4 frames give
  // frames 16 wide.
  if (ImageGlyphUsed()) return TSize{FImages->Width() / FNumGlyphs, FImages->Height()};
  if (!FGlyph->Empty()) return TSize{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
  return TSize{0, 0};
}

TSize TkBitBtn::CaptionSize() {
  if (!ShowCaption || Caption().empty()) return TSize{0, 0};
  const TSize g = GlyphFrameSize();
  // A margin of -1 counts as 0. A width of 100 with a 16 pixel glyph beside the text and a spacing
  // of 4 leaves 80 for the caption; a glyph above or below takes none of the width.
  int limit = Width() - 2 * std::max(0, FMargin);
  if (g.cx > 0 && (FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight)) limit -= g.cx + FSpacing;
  UINT align = TextAlignment == TAlignment::taRightJustify ? DT_RIGHT : TextAlignment == TAlignment::taCenter ? DT_CENTER : 0;
  return MeasureDrawnText(Font(), Caption(), limit, align | DT_EXPANDTABS | (WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
}

// Places glyph and text in one step, since each one's position depends on the other's size.
// CaptionBox and GlyphRect both call it and keep their half, so the two always agree, the pressed
// shift included.
void TkBitBtn::LayoutContent(TPoint& GlyphAt, TRect& Text) {
  const TSize g = GlyphFrameSize(), t = CaptionSize();
  const int align = Alignment == TAlignment::taLeftJustify ? 0 : Alignment == TAlignment::taRightJustify ? 1 : 2;
  LayoutGlyphAndCaption(TRect(0, 0, Width(), Height()), TPoint(g.cx, g.cy), TPoint(t.cx, t.cy), int(FLayout), align,
                        FMargin, FSpacing, GlyphAt, Text, int(DrawTextBiDiModeFlags(0)));
  if (ButtonState() == 2) {
    GlyphAt = TPoint(GlyphAt.X + 1, GlyphAt.Y + 1);
    Text = TRect(Text.Left + 1, Text.Top + 1, Text.Right + 1, Text.Bottom + 1);
  }
}

TRect TkBitBtn::CaptionBox() {
  TPoint g;
  TRect t;
  LayoutContent(g, t);
  return t;
}

TRect TkBitBtn::GlyphRect() {
  TPoint g;
  TRect t;
  LayoutContent(g, t);
  const TSize s = GlyphFrameSize();
  TRect r(g.X, g.Y, g.X + s.cx, g.Y + s.cy);
  // A reflected glyph is raised by a sixth of its frame width to make room below: 24 pixels wide
  // moves it up 4.
  if (FReflected) r = TRect(r.Left, r.Top - s.cx / 6, r.Right, r.Bottom - s.cx / 6);
  return r;
}

TkButtonGlyphParams TkBitBtn::GlyphParams() {
  TkButtonGlyphParams p = TkButton::GlyphParams();
  // An empty bitmap is passed as null, which leaves the image list set by the base method as the
  // source.
  p.Glyph = FGlyph->Empty() ? nullptr : FGlyph.get();
  p.ImageIndex = ImageIndex();
  p.NumGlyphs = FNumGlyphs;
  p.Blend = FBlend;
  // Overrides the base's value: here it tells of the Down property alone, while the momentary
  // press still travels in Look.
  p.Down = FDown;
  p.Grayed = Grayed;
  p.DisabledKind = DisabledGlyphKind;
  return p;
}

void TkBitBtn::DrawGlyph() { DrawButtonGlyph(GlyphParams(), nullptr); }

void TkBitBtn::DrawCaption(TkBitmap32* Bmp, TCanvas* Canvas) {
  if (!ShowCaption || Caption().empty()) return;
  const TRect R = CaptionBox();
  const UINT align = TextAlignment == TAlignment::taRightJustify ? DT_RIGHT : TextAlignment == TAlignment::taCenter ? DT_CENTER : 0;
  const UINT format =
      align | DT_END_ELLIPSIS | DT_EXPANDTABS | (WordWrap() ? DT_WORDBREAK : 0) | DrawTextBiDiModeFlagsReadingOnly();
  if (Bmp) {
    // Always drawn as enabled, since PrepareCache adds the disabled look to the whole picture
    // afterwards; the classic path below passes the real state instead.
    DrawControlCaption(*Bmp, Caption(), true, R, format, *FSkinData, ButtonState() != 0, ColorToRGB(Font()->Color()),
                       ButtonTextFont(Font()));
    const TkGeneralData* s = FadeSection(FSkinData.get());
    if (Focused() && Enabled() && FShowFocus && s && s->ShowFocus) {
      const TRect f(R.Left - FocusMargin, R.Top - FocusMargin, R.Right + FocusMargin, R.Bottom + FocusMargin);
      DrawDottedFocusRect(*Bmp, f, TColor(ColorToRGB(clBtnFace)), 0);
    }
    return;
  }
  if (!Canvas) return;
  DrawClassicCaption(Canvas->Handle(), Font(), Caption(), RECT{R.Left, R.Top, R.Right, R.Bottom}, format, Enabled());
}

void RegisterSkinnedButtons() {
  // Each button's constructor calls this, so the flag makes later calls cheap and keeps the types
  // from being registered twice, also when two threads build buttons at once.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    RegisterEnum<TkcAnimatEvent>("TkcAnimatEvent", {"aeMouseEnter", "aeMouseLeave", "aeMouseDown", "aeMouseUp", "aeGlobalDef"});
    RegisterEnum<TButtonStyle>("TButtonStyle", {"bsPushButton", "bsCommandLink", "bsSplitButton"});
    RegisterEnum<TImageAlignment>("TImageAlignment", {"iaLeft", "iaRight", "iaTop", "iaBottom", "iaCenter"});
    DefineClass<TImageMargins, TPersistent>("TImageMargins")
        .Property("Left", &TImageMargins::Left, &TImageMargins::SetLeft).Default(0)
        .Property("Top", &TImageMargins::Top, &TImageMargins::SetTop).Default(0)
        .Property("Right", &TImageMargins::Right, &TImageMargins::SetRight).Default(0)
        .Property("Bottom", &TImageMargins::Bottom, &TImageMargins::SetBottom).Default(0);
    DefineClass<TkButton, TButton>("TkButton")
        .Field("AnimatEvents", &TkButton::AnimatEvents).Default(DefaultAnimatEvents)
        .ObjectProperty("SkinData", &TkButton::SkinData, nullptr)
        .Property("ShowFocus", &TkButton::ShowFocus, &TkButton::SetShowFocus).Default(true)
        .Property("DisabledKind", &TkButton::DisabledKind, &TkButton::SetDisabledKind).Default(DefaultDisabledKind)
        .Property("Down", &TkButton::Down, &TkButton::SetDown).Default(false)
        .Field("FocusMargin", &TkButton::FocusMargin).Default(1)
        .Property("CommandLinkHint", &TkButton::CommandLinkHint, &TkButton::SetCommandLinkHint)
        .Property("DisabledImageIndex", &TkButton::DisabledImageIndex, &TkButton::SetDisabledImageIndex).Default(-1)
        .ObjectProperty("DropDownMenu", &TkButton::DropDownMenu, &TkButton::SetDropDownMenu)
        .Property("HotImageIndex", &TkButton::HotImageIndex, &TkButton::SetHotImageIndex).Default(-1)
        .ObjectProperty("Images", &TkButton::Images, &TkButton::SetImages)
        .Property("ImageAlignment", &TkButton::ImageAlignment, &TkButton::SetImageAlignment)
        .Default(TImageAlignment::iaLeft)
        .Property("ImageIndex", &TkButton::ImageIndex, &TkButton::SetImageIndex).Default(-1)
        .ObjectProperty("ImageMargins", &TkButton::ImageMargins, &TkButton::SetImageMargins)
        .Property("PressedImageIndex", &TkButton::PressedImageIndex, &TkButton::SetPressedImageIndex).Default(-1)
        .Property("SelectedImageIndex", &TkButton::SelectedImageIndex, &TkButton::SetSelectedImageIndex).Default(-1)
        .Property("ContentMargin", &TkButton::ContentMargin, &TkButton::SetContentMargin).Default(6)
        .Property("Style", &TkButton::Style, &TkButton::SetStyle).Default(TButtonStyle::bsPushButton)
        .Property("Reflected", &TkButton::Reflected, &TkButton::SetReflected).Default(false)
        .Property("WordWrap", &TkButton::WordWrap, &TkButton::SetWordWrap).Default(true)
        .Event("OnMouseEnter", &TkButton::OnMouseEnter)
        .Event("OnMouseLeave", &TkButton::OnMouseLeave);
    // The layout type is registered only if that has not been done elsewhere, and before the
    // bitmap button, whose Layout property uses it.
    if (!EnumInfoOf<TButtonLayout>())
      RegisterEnum<TButtonLayout>("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    DefineClass<TkBitBtn, TkButton>("TkBitBtn")
        .Field("Alignment", &TkBitBtn::Alignment).Default(TAlignment::taCenter)
        .Field("TextAlignment", &TkBitBtn::TextAlignment).Default(TAlignment::taCenter)
        .Field("ShowCaption", &TkBitBtn::ShowCaption).Default(true)
        .Field("Grayed", &TkBitBtn::Grayed).Default(false)
        .Property("Blend", &TkBitBtn::Blend, &TkBitBtn::SetBlend).Default(0)
        .ObjectProperty("Glyph", &TkBitBtn::Glyph, &TkBitBtn::SetGlyph)
        .Property("Layout", &TkBitBtn::Layout, &TkBitBtn::SetLayout).Default(TButtonLayout::blGlyphLeft)
        .Property("Margin", &TkBitBtn::Margin, &TkBitBtn::SetMargin).Default(-1)
        .Property("NumGlyphs", &TkBitBtn::NumGlyphs, &TkBitBtn::SetNumGlyphs).Default(1)
        .Property("Spacing", &TkBitBtn::Spacing, &TkBitBtn::SetSpacing).Default(4);
  });
}

}  // namespace skin
