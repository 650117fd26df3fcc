/*
 * Draws a speed button in the skin's look by standing in front of the control's WindowProc.
 * Messages reach HookedWindowProc through a small functor; painting, suite commands and hover
 * changes are answered there, and the rest goes to the procedure that was saved. A paint works out
 * the glyph and caption rectangles from the control's layout, composes everything in SkinData's
 * cache bitmap and copies that to the DC. The hook ends when the skin unloads, when the handler is
 * destroyed or when the control is freed, and the shared link tells the functor which procedure to
 * call from then on.
 */
#include "skin/forms/speed_button_handler.h"

#include <algorithm>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "skin/core/colors.h"
#include "skin/core/control_paint.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/bit_btn_wnd.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/button_wnd.h"

namespace skin {

// What the control's WindowProc holds: it reaches the handler while there is one, and passes
// straight to the replaced procedure once the handler has gone with a later hook above it.
struct TkcSpeedButtonLink {
  // Not owned; null once the handler has given the control back or the control is being freed.
  TkcSpeedButtonHandler* Handler = nullptr;
  TWndMethod Saved;
};

class TkcSpeedButtonWatch : public TComponent {
public:
  explicit TkcSpeedButtonWatch(TkcSpeedButtonHandler* H) : TComponent(nullptr), Handler(H) {}
  // Runs when the control is freed before its handler. Clearing Ctrl keeps the destructor from
  // touching a dead control, and cutting the link sends messages that still arrive during
  // destruction to the saved procedure.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == Handler->Ctrl) {
      Handler->Ctrl = nullptr;
      if (Handler->FLink) Handler->FLink->Handler = nullptr;
    }
  }
  TkcSpeedButtonHandler* Handler;
};

namespace {

constexpr UINT SpeedMouseEnter = 0xB013, SpeedMouseLeave = 0xB014;
constexpr int SpeedCaptionWrap = 255;

// Being a type of its own lets GiveBack recognise this functor inside WindowProc. Restoring
// WindowProc during a message can destroy the functor while it runs, so after the handler call
// only the local copy of the link may be used.
struct TkcSpeedButtonMethod {
  std::shared_ptr<TkcSpeedButtonLink> Link;
  void operator()(TMessage& Message) const {
    std::shared_ptr<TkcSpeedButtonLink> keep = Link;  // the handler may give the control back inside
    if (keep->Handler) keep->Handler->HookedWindowProc(Message);
    else if (keep->Saved) keep->Saved(Message);
  }
};

// Null for a control that is not a speed button; callers then fall back to no glyph, a margin of
// -1 and the glyph-left layout.
TSpeedButton* SpeedButtonOf(TControl* C) { return dynamic_cast<TSpeedButton*>(C); }

}  // namespace

// A section already set in the skin data wins over SkinSection. Without a control nothing is
// hooked, and the later GiveBack finds no link and does nothing.
TkcSpeedButtonHandler::TkcSpeedButtonHandler(TControl* Control, TkCommonData* Data, TkSkinManager* Manager,
                                             const std::string& SkinSection, bool /*Repaint*/)
    : Ctrl(Control), SkinManager(Manager ? Manager : (Data ? Data->SkinManager() : nullptr)), SkinData(Data) {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(SkinSection);
  if (!Ctrl) return;
  SavedControlProc = Ctrl->WindowProc;
  FLink = std::make_shared<TkcSpeedButtonLink>();
  FLink->Handler = this;
  FLink->Saved = SavedControlProc;
  Ctrl->WindowProc = TkcSpeedButtonMethod{FLink};
  FWatch = std::make_unique<TkcSpeedButtonWatch>(this);
  Ctrl->FreeNotification(FWatch.get());
}

// The hook is undone first, while Ctrl is still known. If the control went earlier, the watch has
// nulled Ctrl and both steps leave it alone.
TkcSpeedButtonHandler::~TkcSpeedButtonHandler() {
  GiveBack();
  if (Ctrl && FWatch) Ctrl->RemoveFreeNotification(FWatch.get());
  SkinManager = nullptr;
}

// May be called again: the second call finds no link and returns.
void TkcSpeedButtonHandler::GiveBack() {
  if (!FLink) return;
  FLink->Handler = nullptr;
  if (Ctrl) {
    // WindowProc is restored only if it still holds this handler's functor. Had something else
    // hooked the control later, writing the saved procedure back would cut that hook off; the
    // functor beneath it then simply forwards.
    auto* mine = Ctrl->WindowProc.target<TkcSpeedButtonMethod>();
    if (mine && mine->Link == FLink) Ctrl->WindowProc = SavedControlProc;
  }
  FLink.reset();
}

// LParam goes in and out by reference, so a change made by the replaced procedure reaches the
// caller.
LRESULT TkcSpeedButtonHandler::CallOldWndProc(UINT Msg, WPARAM WParam, LPARAM& LParam) {
  if (!SavedControlProc) return 0;
  TMessage m{Msg, WParam, LParam, 0};
  SavedControlProc(m);
  LParam = m.LParam;
  return m.Result;
}

// 2 is pressed or held down, 1 hot or focused, 0 normal; pressed wins over hot.
int TkcSpeedButtonHandler::ButtonState() const {
  if (auto* b = SpeedButtonOf(Ctrl))
    if (b->State() == TButtonState::bsDown || b->State() == TButtonState::bsExclusive) return 2;
  return SkinData && SkinData->IsHotOrFocused() ? 1 : 0;
}

// The glyph bitmap holds NumGlyphs pictures side by side, so a 64 pixel wide bitmap with 4 glyphs
// gives 16. The lower bound of 1 avoids dividing by zero.
int TkcSpeedButtonHandler::GlyphWidth() const {
  auto* b = SpeedButtonOf(Ctrl);
  if (!b || !b->Glyph() || b->Glyph()->Empty()) return 0;
  return b->Glyph()->Width() / std::max(1, b->NumGlyphs());
}

int TkcSpeedButtonHandler::GlyphHeight() const {
  auto* b = SpeedButtonOf(Ctrl);
  if (!b || !b->Glyph() || b->Glyph()->Empty()) return 0;
  return b->Glyph()->Height();
}

TSize TkcSpeedButtonHandler::CaptionSize() const {
  if (Ctrl->Caption().empty()) return TSize(0, 0);
  return MeasureTextRect(TextFontOfControl(Ctrl), Ctrl->Caption(), SpeedCaptionWrap,
                         DT_WORDBREAK | DT_EXPANDTABS);
}

// A margin of -1 centres glyph, spacing and caption as one block; any other value is the distance
// from the layout's edge. With width 100, glyph 16, spacing 4 and caption 40, freeX is 20: a left
// glyph starts at 20, a right one at 100 - 20 - 16 = 64.
TRect TkcSpeedButtonHandler::GlyphRect() const {
  auto* b = SpeedButtonOf(Ctrl);
  const int W = Ctrl->Width(), H = Ctrl->Height(), GW = GlyphWidth(), GH = GlyphHeight();
  const TSize t = CaptionSize();
  const bool text = !Ctrl->Caption().empty();
  const int margin = b ? b->Margin() : -1, spacing = b ? b->Spacing() : 0;
  // Spacing counts only when there is both a glyph and a caption to separate.
  const int SX = GW > 0 && text ? spacing : 0, SY = GH > 0 && text ? spacing : 0;
  const int freeX = (W - GW - SX - t.cx) / 2, freeY = (H - GH - SY - t.cy) / 2;
  int x = 0, y = 0;
  switch (b ? b->Layout() : TButtonLayout::blGlyphLeft) {
    case TButtonLayout::blGlyphLeft:
      x = margin == -1 ? freeX : margin, y = (H - GH) / 2;
      break;
    case TButtonLayout::blGlyphRight:
      x = margin == -1 ? W - freeX - GW : W - GW - margin, y = (H - GH) / 2;
      break;
    case TButtonLayout::blGlyphTop:
      x = (W - GW) / 2, y = margin == -1 ? freeY : margin;
      break;
    case TButtonLayout::blGlyphBottom:
      x = (W - GW) / 2, y = margin == -1 ? H - freeY - GH : H - GH - margin;
      break;
  }
  if (ButtonState() == 2) ++x, ++y;
  return TRect(x, y, x + GW, y + GH);
}

// Beside a glyph the caption is placed from the glyph's edge: in the example of width 100, a left
// glyph ends at 36 and the caption runs from 40 to 80. GlyphRect already contains the pressed
// shift of one pixel, so P goes only into the centred coordinates.
TRect TkcSpeedButtonHandler::CaptionBounds() const {
  auto* b = SpeedButtonOf(Ctrl);
  const int W = Ctrl->Width(), H = Ctrl->Height();
  const TSize t = CaptionSize();
  const int P = ButtonState() == 2 ? 1 : 0;
  const int margin = b ? b->Margin() : -1, spacing = b ? b->Spacing() : 0;
  const TButtonLayout layout = b ? b->Layout() : TButtonLayout::blGlyphLeft;
  const int centreX = P + (W - t.cx) / 2, centreY = P + (H - t.cy) / 2;
  int left = centreX, top = centreY;
  if (GlyphWidth() > 0 && GlyphHeight() > 0) {
    const TRect g = GlyphRect();
    switch (layout) {
      case TButtonLayout::blGlyphLeft: left = g.Right + spacing; break;
      case TButtonLayout::blGlyphRight: left = g.Left - spacing - t.cx; break;
      case TButtonLayout::blGlyphTop: top = g.Bottom + spacing; break;
      case TButtonLayout::blGlyphBottom: top = g.Top - spacing - t.cy; break;
    }
  } else if (margin != -1) {
    switch (layout) {
      case TButtonLayout::blGlyphLeft: left = margin; break;
      case TButtonLayout::blGlyphRight: left = W - margin - t.cx; break;
      case TButtonLayout::blGlyphTop: top = margin; break;
      case TButtonLayout::blGlyphBottom: top = H - margin - t.cy; break;
    }
  }
  return TRect(left, top, left + t.cx, top + t.cy);
}

void TkcSpeedButtonHandler::DrawCaptionText(TRect R, unsigned Flags) {
  // DT_SINGLELINE would switch off the word breaking that CaptionSize measured with.
  Flags = Ctrl->DrawTextBiDiModeFlags(Flags) & ~unsigned(DT_SINGLELINE);
  // Always the enabled colours: a disabled button gets its look from the blend at the end.
  DrawControlCaption(*SkinData->CacheBitmap, Ctrl->Caption(), true, R, Flags, *SkinData, ButtonState() != 0, 0,
                     TextFontOfControl(Ctrl));
}

void TkcSpeedButtonHandler::DrawCaption() {
  if (Ctrl->Caption().empty()) return;
  DrawCaptionText(CaptionBounds(), DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS);
}

void TkcSpeedButtonHandler::DrawGlyph() {
  auto* b = SpeedButtonOf(Ctrl);
  if (!b) return;
  const int state = ButtonState();
  DrawButtonGlyph(b->Glyph(), b->NumGlyphs(), *SkinData->CacheBitmap, GlyphRect(), b->Enabled(), state, b->Down());
}

// Order matters: background, corners, caption, glyph, and the disabled blend last so that it
// covers text and glyph as well.
void TkcSpeedButtonHandler::PrepareCache() {
  SkinData->PrepareCacheBitmap();
  TkcBackgroundInfo bg;
  if (Ctrl->Parent()) QueryParentBackground(bg, Ctrl->Parent(), false);
  const TkcCacheInfo parent = BackgroundToPaintInfo(bg);
  // A parent whose image is not there yet: keep the last picture rather than paint over nothing.
  if (parent.Ready && parent.Bmp && parent.Bmp->Width() == 0) return;
  const int W = Ctrl->Width(), H = Ctrl->Height();
  SkinData->CacheBitmap->SetSize(std::max(0, W), std::max(0, H));
  const int state = ButtonState();
  PaintSkinDataItem(*SkinData, parent, state, TRect(0, 0, W, H), TPoint(Ctrl->Left(), Ctrl->Top()),
                    *SkinData->CacheBitmap, true);
  FillControlCorners(*SkinData, state, 15);
  DrawCaption();
  DrawGlyph();
  if (!Ctrl->Enabled()) {
    TkcCacheInfo behind;
    SkinData->GetParentCacheInfo(behind);
    ApplyDisabledKind(*SkinData->CacheBitmap, dkBlended, Ctrl->Parent() ? Ctrl->Parent()->Color() : clBtnFace, behind,
                      TPoint(Ctrl->Left(), Ctrl->Top()));
  }
  // Reached only after a full paint; the early return above leaves the flag as it was.
  SkinData->BackgroundDirty = false;
}

void TkcSpeedButtonHandler::PaintControl(HDC DC) {
  if (!DC || !SkinData) return;
  const int saved = SaveDC(DC);
  PrepareCache();
  FillControlCorners(*SkinData, 0, 15);
  // An early return in PrepareCache skips its resizing, so the copy is limited to the smaller of
  // control and bitmap.
  if (SkinData->CacheBitmap)
    BlitToDc(DC, 0, 0, std::min(Ctrl->Width(), SkinData->CacheBitmap->Width()),
             std::min(Ctrl->Height(), SkinData->CacheBitmap->Height()), *SkinData->CacheBitmap, 0, 0);
  RestoreDC(DC, saved);
}

// The window procedure dispatches to one handler per message: the suite's commands, the paint
// and the hover changes; whatever is not answered goes on to the procedure the handler replaced.
void TkcSpeedButtonHandler::HookedWindowProc(TMessage& Message) {
  switch (Message.Msg) {
    case SuiteMessage:
      if (SkinData && SuiteCommand(Message)) return;
      break;
    case WM_PAINT:
      // The DC arrives in WParam. The message ends here, otherwise the button would draw its own
      // look over the skin.
      PaintControl(reinterpret_cast<HDC>(Message.WParam));
      return;
    case SpeedMouseEnter:
    case SpeedMouseLeave:
      HoverChange(Message);
      return;
    default:
      break;
  }
  PassOn(Message);
}

void TkcSpeedButtonHandler::PassOn(TMessage& Message) {
  Message.Result = CallOldWndProc(Message.Msg, Message.WParam, Message.LParam);
}

// True when the command ends here; the others go on to the replaced procedure.
bool TkcSpeedButtonHandler::SuiteCommand(TMessage& Message) {
  // LParam names the manager that sent the command; loading, unloading and repainting for another
  // manager are passed on untouched.
  const bool own = reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinData->SkinManager();
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded:
      if (!own) return false;
      CommonControlMessage(Message, SkinData);
      return true;
    case scSkinUnloaded:
      if (!own || Ctrl->ComponentState().Contains(csDestroying)) return false;
      SkinUnloaded(Message);
      return true;
    case scRepaintSkin:
      if (!own) return false;
      CommonControlMessage(Message, SkinData);
      if (Ctrl->Visible()) Ctrl->Repaint();
      return true;
    case scParentUpdateDone:
      // Acts only while an update is pending, and lifts the paint lock before asking for the
      // repaint.
      if (!SkinData->IsUpdating()) return false;
      SkinData->PaintLocked = false;
      Ctrl->Repaint();
      return true;
    case scIsSkinned:
      Message.Result = 1;
      return true;
    case scPaintAnimFrame:
      // repainted afresh, and the replaced procedure sees the frame too
      SkinData->PaintLocked = false;
      SkinData->BackgroundDirty = true;
      Ctrl->Repaint();
      return false;
    case scAskApplication:
      Message.Result = reinterpret_cast<LRESULT>(Application);
      return true;
    default:
      return false;
  }
}

// The skin went: the button repaints as its own and gets its procedure back.
void TkcSpeedButtonHandler::SkinUnloaded(TMessage& Message) {
  CommonControlMessage(Message, SkinData);
  if (Ctrl->Visible()) Ctrl->Repaint();
  GiveBack();
  // The handler object and its Ctrl pointer remain after this; only the hook is gone.
  Released = true;
}

// The mouse entering or leaving: the hot look follows after the button's own handling.
void TkcSpeedButtonHandler::HoverChange(TMessage& Message) {
  if (SkinData) {
    // Set before the button's own handling, so a paint triggered inside it already sees the new
    // hover state.
    SkinData->IsMouseOver = Message.Msg == SpeedMouseEnter;
    SkinData->BackgroundDirty = true;
  }
  PassOn(Message);
  Ctrl->Repaint();
}

}  // namespace skin
