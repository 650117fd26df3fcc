/*
 * Paints push buttons, check boxes and radio buttons from the skin while the native window keeps
 * its own state. Messages enter SkinWndProc, where a handler either ends them or lets them go on
 * to TkcMainWnd. A change of state first runs the native handling with redraw turned off and then
 * repaints, so the new state is what gets drawn. Painting builds the whole picture in SkinData's
 * cache bitmap, in the order background, caption, glyph and disabled look, and then copies it to
 * the window. The hot look depends on the hot window that the default skin manager keeps for all
 * adapters.
 */
#include "skin/forms/button_wnd.h"

#include <algorithm>

#include "platform/controls/controls.h"
#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/glyphs.h"
#include "skin/core/skin_paint.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {

constexpr uint32_t BtnFocusFrameColor = 0xFF00000F;  // the system's button face
constexpr double BtnDisabledWeight = 0.4;
constexpr LONG BtnExRtlReading = 0x2000;

DWORD BtnStyleOf(HWND W) { return DWORD(GetWindowLongA(W, GWL_STYLE)); }

// Keeps the native control from drawing its own look over the skin while it handles a message.
// Turning redraw back on does not repaint the window, so the caller has to do that afterwards.
void BtnRedrawLocked(HWND W, const std::function<void()>& Inner) {
  SendMessageA(W, WM_SETREDRAW, FALSE, 0);
  Inner();
  SendMessageA(W, WM_SETREDRAW, TRUE, 0);
}

// The disabled look: 40 % of the picture over 60 % of the parent's background, or tinted toward
// the background's colour when the parent is plain.
void BtnApplyDisabled(TkBitmap32& Cache, const TkcCacheInfo& Parent, TPoint PosInParent) {
  if (Parent.Ready && Parent.Bmp) {
    // The parent's offset turns a place in the parent into a place in its bitmap: a button at (10,
    // 20) with offset (3, 3) reads from (13, 23).
    const TRect src(PosInParent.X + Parent.X, PosInParent.Y + Parent.Y, PosInParent.X + Parent.X + Cache.Width(),
                    PosInParent.Y + Parent.Y + Cache.Height());
    BlendBitmapKeyed(Cache, 0, 0, *Parent.Bmp, src, BtnDisabledWeight, 0xFF00FF);
  } else {
    TintBitmap(Cache, Parent.FillColor, BtnDisabledWeight);
  }
}

}  // namespace

// ---- push button ----

void TkcBtnWnd::AfterConstruction() {
  TkcMainWnd::AfterConstruction();
  // A section given at creation wins; the default is filled in only when there is none.
  if (FSection.empty()) SkinData->SetSkinSection("BUTTON");
}

bool TkcBtnWnd::IsPushed() const { return SendMessageA(AdaptedWnd, BM_GETSTATE, 0, 0) & BST_PUSHED; }

void TkcBtnWnd::RedrawButton() { RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

// Reads the live window on each call, and is more than a query: finding the button pressed ends
// the running glow effects. The order of the tests sets the priority: pressed, then disabled, then
// focused or hot, then the default button. A disabled button therefore counts as normal even while
// it is the hot window.
int TkcBtnWnd::ButtonState() {
  if (IsPushed()) {
    // The services are optional function pointers, so each is tested before its call. The index is
    // reset either way, so it can't go on naming an effect that has been freed.
    if (SkinData->GlowIndex >= 0 && SkinServices().FreeGlowEffect) SkinServices().FreeGlowEffect(SkinData->GlowIndex);
    SkinData->GlowIndex = -1;
    if (SkinServices().FreeAllGlowEffects) SkinServices().FreeAllGlowEffects();
    return 2;
  }
  if (!IsWindowEnabled(AdaptedWnd)) return 0;
  TkSkinManager* D = TkSkinManager::DefaultManager();
  if (GetFocus() == AdaptedWnd || (D && D->HotWindow() == AdaptedWnd)) return 1;
  const DWORD style = BtnStyleOf(AdaptedWnd);
  if (SkinData->HostControl) return (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 1 : 0;
  return (style & BS_DEFPUSHBUTTON) ? 1 : 0;
}

TkTextFont TkcBtnWnd::CaptionFont() const { return TextFontOfWindow(SkinData->HostControl, AdaptedWnd); }

// A glyph takes its width from the caption: 100 wide with a 16-pixel glyph leaves 84, never less
// than zero. An empty caption gives zero before the glyph is even asked for.
int TkcBtnWnd::MaxCaptionWidth() {
  if (CachedText.empty()) return 0;
  const TSize g = GlyphSize();
  if (g.cx == 0) return WindowExtentX + 1;
  return std::max(0, WindowExtentX - int(g.cx));
}

TSize TkcBtnWnd::CaptionSize() {
  if (CachedText.empty()) return TSize(0, 0);
  unsigned flags = DT_NOPREFIX | DT_EXPANDTABS | DT_CENTER;
  if (BtnStyleOf(AdaptedWnd) & BS_MULTILINE) flags |= DT_WORDBREAK;
  return MeasureTextRect(CaptionFont(), CachedText, MaxCaptionWidth() + 2, flags);
}

TRect TkcBtnWnd::CaptionBounds() {
  const TSize s = CaptionSize();
  const int W = WindowExtentX, H = WindowExtentY;
  // The caption is centred with a little slack: W 100 and a 40-pixel text give x = 30 and a
  // rectangle from 29 to 72, three pixels wider than measured. A text wider than the window makes
  // x negative, so it runs over both sides alike.
  const int x = (W - s.cx) / 2, y = (H - s.cy) / 2;
  TRect r(x - 1, y, W - x + 2, H - y);
  if (IsPushed()) r = TRect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  return r;
}

void TkcBtnWnd::DrawCaptionText(TRect R, unsigned Flags) {
  // Any state but 0 selects the hot text look, so a pressed, focused or default button has it too.
  DrawControlCaption(*SkinData->CacheBitmap, CachedText, IsWindowEnabled(AdaptedWnd) != 0, R, Flags, *SkinData,
                     ButtonState() != 0, 0, CaptionFont());
}

void TkcBtnWnd::DrawCaption() {
  TkBitmap32& cache = *SkinData->CacheBitmap;
  const TRect r = CaptionBounds();
  const DWORD style = BtnStyleOf(AdaptedWnd);
  unsigned flags = DT_CENTER | DT_EXPANDTABS;
  if (style & BS_MULTILINE) flags |= DT_WORDBREAK;
  if (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & BtnExRtlReading) flags |= DT_RTLREADING;
  DrawCaptionText(r, flags);
  TkSkinManager* M = SkinData->SkinManager();
  // The section index is checked before it is used to index gd(), since a skin need not have the
  // section.
  const bool showFocus = M && M->IsSectionIndexValid(SkinData->SectionIndex) &&
                         M->gd()[size_t(SkinData->SectionIndex)].ShowFocus;
  // The frame needs the focus, an enabled window, a caption to surround and a section that asks
  // for it. It lies one pixel outside the caption's rectangle and so moves with a pressed caption.
  if (IsWindowEnabled(AdaptedWnd) && (SendMessageA(AdaptedWnd, BM_GETSTATE, 0, 0) & BST_FOCUS) && !CachedText.empty() &&
      showFocus)
    DrawDottedFocusRect(cache, TRect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1), TColor(BtnFocusFrameColor),
                        TColor(BtnFocusFrameColor));
}

// GetWindowGeometry has to come first, because the window size and PosInParent used below are
// taken from it. The caption and glyph go over the finished background, and the cache must have
// its new size before anything is drawn into it.
void TkcBtnWnd::PrepareCache() {
  GetWindowGeometry(this);
  TkcCacheInfo parent;
  GetWindowParentCacheInfo(AdaptedWnd, parent);
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(WindowExtentX, WindowExtentY);
  TkBitmap32& cache = *SkinData->CacheBitmap;
  const int state = ButtonState();
  PaintSkinDataItem(*SkinData, parent, state, TRect(0, 0, WindowExtentX, WindowExtentY), PosInParent, cache, true);
  DrawCaption();
  DrawGlyph();
  // Done last, so that background, caption and glyph fade together.
  if (!IsWindowEnabled(AdaptedWnd)) BtnApplyDisabled(cache, parent, PosInParent);
  SkinData->BackgroundDirty = false;
}

// BeginPaint and EndPaint run even when painting is locked, because they validate the window;
// without them Windows would keep sending WM_PAINT. The picture itself goes through GetDC, so the
// whole button is copied and not just the invalid part. With a device given by the caller, none of
// these is used.
void TkcBtnWnd::PaintSkinnedWindow(HDC DC) {
  GetWindowGeometry(this);
  PAINTSTRUCT ps{};
  if (!DC) BeginPaint(AdaptedWnd, &ps);
  // While an animation runs, the lock is left as it stands, except when printing.
  if (!AnimationRunning || SkinData->PrintDevice) SkinData->PaintLocked = SkinData->IsUpdating();
  if (!SkinData->PaintLocked && WindowExtentX > 0 && WindowExtentY > 0) {
    HDC dc = DC ? DC : GetDC(AdaptedWnd);
    if (dc) {
      SkinData->BackgroundDirty = true;
      PrepareCache();
      BlitToDc(dc, 0, 0, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(), *SkinData->CacheBitmap, 0, 0);
      if (!DC) ReleaseDC(AdaptedWnd, dc);
    }
  }
  if (!DC) EndPaint(AdaptedWnd, &ps);
}

// One named handler per message; a handler answers true when the message ends there, otherwise
// it goes on to the base adapter (and a mouse move then decides the hot window).
void TkcBtnWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  TkSkinManager* D = TkSkinManager::DefaultManager();
  if (Message.Msg == SuiteMessage) {
    if (!SuiteCommand(Message)) TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (ButtonMessage(Message)) return;
  TkcMainWnd::SkinWndProc(Message);
  // Detached is read again because the base procedure may have taken the adapter off the window.
  // The mouse is followed after that, once the native button has seen the move.
  if (Message.Msg == WM_MOUSEMOVE && !Detached && D && IsWindowEnabled(AdaptedWnd)) FollowMouse(D);
}

bool TkcBtnWnd::SuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scParentUpdateDone: return SuiteParentUpdateDone();
    case scMouseIn: return MouseIn();
    // Answering false lets the base adapter see the command as well.
    case scMouseOut: MouseOut(); return false;
    default: return false;
  }
}

bool TkcBtnWnd::ButtonMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOVE: WMMove(); return false;
    case WM_SETFOCUS: return FocusChanged(Message);
    case WM_KILLFOCUS: return FocusChanged(Message);
    case WM_ENABLE: return EnableOrSetText(Message);
    case WM_SETTEXT: return EnableOrSetText(Message);
    case BM_SETSTATE: return BMSetState(Message);
    case WM_PAINT: return WMPaint(Message);
    case WM_PRINT: PaintSkinnedWindow(reinterpret_cast<HDC>(Message.WParam)); return true;
    // The paint covers the whole window, so the background is reported as erased and does not
    // flicker in between.
    case WM_ERASEBKGND: Message.Result = 1; return true;
    case WM_NCPAINT: Message.Result = 1; return true;
    // Swallowed, so that a change of keyboard cues does not make the native button redraw itself
    // over the skin.
    case WM_UPDATEUISTATE: Message.Result = 1; return true;
    case WM_MOUSEHOVER: SendSuiteCommand(AdaptedWnd, scMouseIn, 0); return false;
    case WM_MOUSELEAVE: WMMouseLeave(); return false;
    default: return false;
  }
}

bool TkcBtnWnd::CursorOverWindow() const {
  POINT p{};
  RECT r{};
  GetCursorPos(&p);
  GetWindowRect(AdaptedWnd, &r);
  // Right and bottom are exclusive, as in any Windows rectangle: for a window from 100 to 180, x =
  // 179 is inside and 180 is not.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The hot look comes only while the cursor is really over the hot window.
bool TkcBtnWnd::MouseIn() {
  TkSkinManager* D = TkSkinManager::DefaultManager();
  if (SkinData->IsMouseOver || !D || D->HotWindow() != AdaptedWnd) return false;
  // The cursor has already gone on, so the command ends here and the base adapter does not hear of
  // it.
  if (!CursorOverWindow()) return true;
  // RedrawButton paints before it returns, so the flags must be set first. The glow is started
  // after it, when the hot picture is already on the window.
  SkinData->IsMouseOver = true;
  SkinData->BackgroundDirty = true;
  SkinData->PaintLocked = false;
  RedrawButton();
  SkinData->UpdateGlow(false, AdaptedWnd);
  return false;
}

void TkcBtnWnd::MouseOut() {
  // Without an earlier MouseIn there is nothing to undo, so a repeated command causes no repaint.
  if (!SkinData->IsMouseOver) return;
  SkinData->RemoveGlow();
  SkinData->IsMouseOver = false;
  SkinData->PaintLocked = false;
  SkinData->BackgroundDirty = true;
  RedrawButton();
}

// A see-through button shows what is behind it at its new place.
void TkcBtnWnd::WMMove() {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M || !M->IsSectionIndexValid(SkinData->SectionIndex)) return;
  const TkGeneralData& g = M->gd()[size_t(SkinData->SectionIndex)];
  // An opaque button looks the same anywhere and needs no repaint. The hot transparency matters
  // only while the hot look is showing.
  if (g.Transparency > 0 || (g.HotTransparency > 0 && SkinData->IsHotOrFocused())) {
    SkinData->BackgroundDirty = true;
    RedrawButton();
  }
}

bool TkcBtnWnd::FocusChanged(TMessage& Message) {
  if (!IsWindowEnabled(AdaptedWnd)) return false;
  // The message is passed on here, inside the redraw lock, so the handler must answer true or it
  // would be handled twice.
  BtnRedrawLocked(AdaptedWnd, [&] { TkcMainWnd::SkinWndProc(Message); });
  SkinData->HasFocus = Message.Msg == WM_SETFOCUS;
  SkinData->BackgroundDirty = true;
  // Without RDW_UPDATENOW the paint waits for the next WM_PAINT, unlike RedrawButton, which paints
  // at once.
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  return true;
}

bool TkcBtnWnd::EnableOrSetText(TMessage& Message) {
  // Switching WM_SETREDRAW back on makes a hidden window visible, so a hidden button takes the
  // plain way through the base adapter.
  if (!IsWindowVisible(AdaptedWnd)) return false;
  BtnRedrawLocked(AdaptedWnd, [&] { TkcMainWnd::SkinWndProc(Message); });
  SkinData->BackgroundDirty = true;
  RedrawButton();
  return true;
}

bool TkcBtnWnd::BMSetState(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd)) return false;
  // This goes straight to the window's previous procedure, past the base adapter, and its answer
  // is returned to the sender. Only after it does BM_GETSTATE report the new pressed state that
  // the repaint shows.
  BtnRedrawLocked(AdaptedWnd, [&] { Message.Result = CallPrevWndProc(Message); });
  SkinData->BackgroundDirty = true;
  RedrawButton();
  return true;
}

// A hidden button paints only into a printing or given device.
bool TkcBtnWnd::WMPaint(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd) && !(SkinData->StateBits & sbPrinting) && !SkinData->PrintDevice) return false;
  if (!ColorsApplied) ApplySkinColors();
  // WParam is null for an ordinary WM_PAINT, which selects the BeginPaint way; a caller may also
  // pass a device there.
  PaintSkinnedWindow(reinterpret_cast<HDC>(Message.WParam));
  return true;
}

void TkcBtnWnd::WMMouseLeave() {
  TkSkinManager* D = TkSkinManager::DefaultManager();
  // Another window may have become hot by now, so the hot window is cleared only while it is still
  // this one.
  if (D && D->HotWindow() == AdaptedWnd) D->SetHotWindow(nullptr);
}

// The button is the hot window while the cursor is over it.
void TkcBtnWnd::FollowMouse(TkSkinManager* D) {
  const bool inside = CursorOverWindow();
  // SetHotWindow is called only on a real change and not for each mouse move.
  if (inside && D->HotWindow() != AdaptedWnd) D->SetHotWindow(AdaptedWnd);
  else if (!inside && D->HotWindow() == AdaptedWnd) D->SetHotWindow(nullptr);
}

// ---- check box and radio button ----

void TkcCheckBoxWnd::AfterConstruction() {
  TkcMainWnd::AfterConstruction();
  // BS_OWNERDRAW is a value of several bits (0x0B), so all of them have to be set; a check box
  // type such as 3 shares some of them. An owner-drawn box gets its background from here but no
  // skin picture.
  OwnerDrawn = (BtnStyleOf(AdaptedWnd) & BS_OWNERDRAW) == BS_OWNERDRAW;
  if (FSection.empty()) SkinData->SetSkinSection("CHECKBOX");
}

int TkcCheckBoxWnd::CheckState() const {
  const LRESULT s = SendMessageA(AdaptedWnd, BM_GETSTATE, 0, 0);
  // The third state is tested before the checked one; the result also chooses the mask name in
  // GlyphMask.
  if (s & BST_INDETERMINATE) return 2;
  return (s & BST_CHECKED) ? 1 : 0;
}

int TkcCheckBoxWnd::GlyphFrame() const {
  const LRESULT s = SendMessageA(AdaptedWnd, BM_GETSTATE, 0, 0);
  if (s & BST_PUSHED) return 2;
  if (s & BST_FOCUS) return 1;
  TkSkinManager* D = TkSkinManager::DefaultManager();
  return D && D->HotWindow() == AdaptedWnd ? 1 : 0;
}

bool TkcCheckBoxWnd::IsRadio() const {
  const DWORD s = BtnStyleOf(AdaptedWnd);
  // Button types are numbers in the low bits, not flags, so the first half lets in 4 (radio) and 9
  // (auto radio) and the second half takes out others that share their bits. Type 5 (three-state)
  // contains 4 but fails on 5, type 6 fails on 2, and owner-drawn 0x0B contains 9 but fails on 3.
  return ((s & 4) == 4 || (s & 9) == 9) && !((s & 3) == 3 || (s & 2) == 2 || (s & 5) == 5);
}

int TkcCheckBoxWnd::GlyphMask(int State) const {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return -1;
  static const char* boxes[3] = {"BOXUNCHECKED", "BOXCHECKED", "BOXGRAYED"};
  static const char* radios[3] = {"RADIOUNCHECKED", "RADIOCHECKED", "BOXGRAYED"};
  // The clamp keeps the state inside the name tables. Both tables use the same mask for the
  // indeterminate state.
  const int s = std::clamp(State, 0, 2);
  return M->FindMaskInherited(M->ConstData.GlobalInfoIndex, GlobalInfo, IsRadio() ? radios[s] : boxes[s]);
}

TRect TkcCheckBoxWnd::GlyphRect(int Mask) const {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M || !M->IsMaskIndexValid(Mask)) return TRect(0, 0, 16, 16);
  const TkMaskData& m = M->ma()[size_t(Mask)];
  int h, w;
  if (m.OwnBitmap) {
    // A mask with its own bitmap is taken as three frames across and two rows: 48 x 32 gives a 16
    // x 16 glyph.
    h = m.OwnBitmap->Height() / 2;
    w = m.OwnBitmap->Width() / 3;
  } else {
    // Here the skin gives the layout: a 48 x 32 source with MaskRows 1 and three frames is again
    // 16 x 16. A frame count of zero is treated as one.
    h = m.SourceRect.Height() / (m.MaskRows + 1);
    w = m.SourceRect.Width() / std::max<int>(m.FrameCount, 1);
  }
  // The glyph is centred in the height and sits at the left edge, or at the right edge when
  // BS_LEFTTEXT puts the text before it.
  const int top = (WindowExtentY - h) / 2;
  if (BtnStyleOf(AdaptedWnd) & BS_LEFTTEXT) return TRect(WindowExtentX - w, top, WindowExtentX, top + h);
  return TRect(0, top, w, top + h);
}

// Uses the window size found by GetWindowGeometry, which PaintSkinnedWindow calls before it. The
// caption, the glyph and last the disabled look go over the background.
void TkcCheckBoxWnd::PrepareCache() {
  SkinData->PrepareCacheBitmap();
  if (OwnerDrawn) return;
  const int W = WindowExtentX, H = WindowExtentY;
  SkinData->CacheBitmap->SetSize(W, H);
  TkBitmap32& cache = *SkinData->CacheBitmap;
  TkcCacheInfo parent;
  GetWindowParentCacheInfo(AdaptedWnd, parent);
  const bool hot = SkinData->IsHotOrFocused();
  PaintSkinDataItem(*SkinData, parent, hot ? 1 : 0, TRect(0, 0, W, H), PosInParent, cache, false);

  const DWORD style = BtnStyleOf(AdaptedWnd);
  // The caption is placed by the checked glyph in every state, so it does not jump when the box is
  // checked or cleared.
  const int checked = GlyphMask(1);
  const TRect checkedRect = GlyphRect(checked);
  if (!CachedText.empty()) {
    const int gw = checkedRect.Width();
    const int avail = W - gw - 2;
    const bool multi = style & BS_MULTILINE;
    const bool focus = SendMessageA(AdaptedWnd, BM_GETSTATE, 0, 0) & BST_FOCUS;
    const TkTextFont font = TextFontOfWindow(SkinData->HostControl, AdaptedWnd);
    const TSize ts = MeasureTextRect(font, CachedText, std::max(avail, 0), multi ? DT_WORDBREAK : DT_SINGLELINE);
    const int tw = ts.cx;
    const int th = ts.cy;
    // Equal space is left above and below: H 20 and a text 13 high give top 3 and bottom 17. A
    // text taller than the window starts at zero.
    const int top = std::max((H - th) / 2, 0);
    const int bottom = H - top;
    TRect r;
    unsigned flags = 0;
    if (!(style & BS_LEFTTEXT)) {
      // The text starts four pixels after the glyph, at 20 for a 16-pixel glyph, and is then
      // lifted by one pixel.
      r = TRect(gw + 4, top, gw + 4 + tw, bottom);
      r = multi ? TRect(r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1) : TRect(r.Left, r.Top - 1, r.Right, r.Bottom - 1);
    } else if (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & BtnExRtlReading) {
      // With W 100, glyph 16 and a 40-pixel text the rectangle is 38 to 78, which leaves six
      // pixels before the glyph on the right.
      r = TRect(W - gw - 6 - tw, top, W - gw - 6, bottom);
      flags = DT_RTLREADING | (multi ? 0 : DT_RIGHT);
    } else {
      r = TRect(2, top, tw + 2, bottom);
    }
    DrawControlCaption(cache, CachedText, IsWindowEnabled(AdaptedWnd) != 0, r,
                       flags | (multi ? DT_WORDBREAK : DT_SINGLELINE) | DT_VCENTER, *SkinData, hot, 0, font);
    if (focus)
      DrawDottedFocusRect(cache, TRect(r.Left - 1, r.Top, r.Right + 1, r.Bottom), TColor(BtnFocusFrameColor),
                          TColor(BtnFocusFrameColor));
  }
  const int mask = GlyphMask(CheckState());
  TkSkinManager* M = SkinData->SkinManager();
  if (cache.Width() >= 1 && M && M->IsMaskIndexValid(mask)) {
    // The rectangle is worked out again for the mask really drawn, since its size may differ from
    // the checked one. The cache serves as the glyph's own background.
    const TRect g = GlyphRect(mask);
    DrawMaskGlyph(cache, g.Left, g.Top, M->ma()[size_t(mask)], GlyphFrame(), BuildCacheInfo(&cache, 0, 0), 1);
  }
  if (!IsWindowEnabled(AdaptedWnd)) BtnApplyDisabled(cache, parent, PosInParent);
}

void TkcCheckBoxWnd::PaintSkinnedWindow(HDC DC) {
  GetWindowGeometry(this);
  PAINTSTRUCT ps{};
  if (!DC) BeginPaint(AdaptedWnd, &ps);
  SkinData->PaintLocked = SkinData->IsUpdating();
  // A hidden box is painted only into a device the caller gives, and an owner-drawn one not at
  // all.
  if (!SkinData->PaintLocked && !OwnerDrawn && (IsWindowVisible(AdaptedWnd) || DC) && WindowExtentX > 0 &&
      WindowExtentY > 0) {
    HDC dc = DC ? DC : GetDC(AdaptedWnd);
    if (dc) {
      PrepareCache();
      BlitToDc(dc, 0, 0, SkinData->CacheBitmap->Width(), SkinData->CacheBitmap->Height(), *SkinData->CacheBitmap, 0, 0);
      if (!DC) ReleaseDC(AdaptedWnd, dc);
    }
  }
  if (!DC) EndPaint(AdaptedWnd, &ps);
}

void TkcCheckBoxWnd::EraseOwnerDrawn(HDC DC) {
  GetWindowGeometry(this);
  TkcCacheInfo parent;
  GetWindowParentCacheInfo(AdaptedWnd, parent);
  HDC dc = DC ? DC : GetDC(AdaptedWnd);
  if (!dc) return;
  // The part of the parent that lies behind the box is copied from the parent's bitmap, or its
  // plain colour is used, so the owner's drawing stands on a matching background.
  if (parent.Ready && parent.Bmp)
    BlitToDc(dc, 0, 0, WindowExtentX, WindowExtentY, *parent.Bmp, PosInParent.X + parent.X, PosInParent.Y + parent.Y);
  else
    FillDcRect(dc, TRect(0, 0, WindowExtentX, WindowExtentY), parent.FillColor);
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

void TkcCheckBoxWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == SuiteMessage) {
    const uint16_t sub = SuiteSubCommand(uint32_t(Message.WParam));
    if (sub == scMouseIn || sub == scMouseOut) {
      // The lock is lifted first, as the paint that follows would otherwise be held back.
      SkinData->PaintLocked = false;
      SendMessageA(AdaptedWnd, WM_PAINT, 0, 0);
    }
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_ENABLE:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case CM_TEXTCHANGED:
      if (IsWindowVisible(AdaptedWnd)) {
        // The base runs with redraw off and the box is then painted at once. Sending WM_PAINT
        // without an invalid area works because PaintSkinnedWindow draws through GetDC. A hidden
        // box leaves the switch and takes the plain way below.
        BtnRedrawLocked(AdaptedWnd, [&] { TkcMainWnd::SkinWndProc(Message); });
        SendMessageA(AdaptedWnd, WM_PAINT, 0, 0);
        return;
      }
      break;
    case WM_PAINT:
      PaintSkinnedWindow(reinterpret_cast<HDC>(Message.WParam));
      return;
    case WM_ERASEBKGND:
      if (OwnerDrawn) EraseOwnerDrawn(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      return;
    default:
      break;
  }
  TkcMainWnd::SkinWndProc(Message);
  // The base procedure may have detached the adapter, and nothing more may be painted then.
  if (Detached) return;
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      SendMessageA(AdaptedWnd, WM_PAINT, 0, 0);
      break;
    // Windows sends this hit test as the mouse moves over the box, so it serves to make the box
    // the hot window.
    case WM_NCHITTEST:
      if (TkSkinManager* D = TkSkinManager::DefaultManager();
          D && IsWindowEnabled(AdaptedWnd) && D->HotWindow() != AdaptedWnd)
        D->SetHotWindow(AdaptedWnd);
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Space presses and releases the box; the repaint comes after the native handling so that it
      // shows the new state.
      if (LOWORD(Message.WParam) == VK_SPACE) SendMessageA(AdaptedWnd, WM_PAINT, 0, 0);
      break;
    default:
      break;
  }
}

void RegisterButtonDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::Button,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcBtnWnd>(W, nullptr, M, Section, Repaint);
                          });
  SetDialogAdapterFactory(TkcDialogAdapterKind::CheckBox,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcCheckBoxWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
