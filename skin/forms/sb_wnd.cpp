/*
 * Draws a scroll bar control from the skin while the native bar underneath keeps handling the
 * input. Mouse messages are matched against a geometry snapshot and turned into states of five
 * parts (0 idle, 1 hot, 2 pressed); a repaint then draws tracks, buttons and thumb from those
 * states. Several handlers run the native procedure with redrawing locked, so that it does not
 * paint over the skin, and RedrawOffCount keeps the depth of those locks. ScrollInfo and
 * CurrentPos hold the adapter's own copy of the scroll state, which has to be filled before the
 * geometry means anything.
 */
#include "skin/forms/sb_wnd.h"

#include <algorithm>
#include <cmath>

#include "classlib/forms.h"
#include "platform/controls/controls.h"
#include "skin/core/colors.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {

// Rounds to the nearest integer, halves to even.
int SBRound(double V) { return int(std::nearbyint(V)); }

constexpr int SBMinThumb = 14;
constexpr UINT SBClassLibRedrawMsg = 0xB037;
// The skin's scroll pictures are drawn for the standard arrow length.
constexpr int SBStandardArrow = 17;

bool SBInside(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

}  // namespace

// ---- geometry ----

int TkcSBGeometry::Range() const { return nMax - nMin - std::max(nPage - 1, 0); }

// The thumb takes the page's share of the track. A bar of 200 with arrows of 17 leaves 166; range
// 0 to 100 with page 11 gives 90 + 11 = 101 units, so 166 / 101 * 11 rounds to 18. Page 0 or an
// empty range gives the minimum, which also avoids a division by zero.
int TkcSBGeometry::ThumbLength() const {
  if (nPage == 0) return SBMinThumb;
  const int track = ControlLen() - 2 * ArrowLen;
  const int units = nMax - nMin - std::max(nPage - 1, 0) + nPage;
  if (units <= 0) return SBMinThumb;
  return std::max(SBMinThumb, SBRound(double(track) / units * nPage));
}

// For a bar of 200 with arrows of 17, a thumb of 18 and position 45 of 90, the 148 free pixels
// give 74, and the centre is 17 + 9 + 74 = 100. With nothing to scroll it is the middle of the
// bar.
int TkcSBGeometry::SliderCentre() const {
  const int range = Range();
  if (range <= 0) return ControlLen() / 2;
  const int tl = ThumbLength();
  return ArrowLen + tl / 2 + SBRound(double(ControlLen() - 2 * ArrowLen - tl) / range * (CurrentPos - nMin));
}

// The position counts from nMin and stays inside the range, so a bar whose range does not start
// at 0 follows the thumb instead of jumping by nMin.
int TkcSBGeometry::PositionFromPoint(int Along, bool Enabled) const {
  // The inverse of SliderCentre: in the same bar point 100 gives (100 - 17 - 9) * 90 / 148 = 45.
  const int tl = ThumbLength();
  const int free = ControlLen() - 2 * ArrowLen - tl;
  const int range = std::max(Range(), 0);
  if (!Enabled || free <= 0) return nMin;
  const int p = SBRound((Along - ArrowLen - tl / 2.0) * range / free);
  return nMin + std::clamp(p, 0, range);
}

// On a bar shorter than two arrows each button takes half: with a length of 20 and arrows of 17
// they meet at 10.
TRect TkcSBGeometry::FirstButton() const {
  if (Horizontal) return TRect(0, 0, std::min(ArrowLen, Width / 2), Height);
  return TRect(0, 0, Width, std::min(ArrowLen, Height / 2));
}

TRect TkcSBGeometry::SecondButton() const {
  if (Horizontal) return TRect(Width / 2 < ArrowLen ? Width / 2 : Width - ArrowLen, 0, Width, Height);
  return TRect(0, Height / 2 < ArrowLen ? Height / 2 : Height - ArrowLen, Width, Height);
}

// The tracks run from the bar's ends, under the buttons, and meet at the thumb's centre. Buttons
// and thumb are therefore painted after them and hit-tested before them.
TRect TkcSBGeometry::FirstTrack() const {
  const int c = SliderCentre();
  return Horizontal ? TRect(0, 0, c, Height) : TRect(0, 0, Width, c);
}

TRect TkcSBGeometry::SecondTrack() const {
  const int c = SliderCentre();
  return Horizontal ? TRect(c, 0, Width, Height) : TRect(0, c, Width, Height);
}

TRect TkcSBGeometry::Thumb() const {
  const int tl = ThumbLength();
  const int c = SliderCentre();
  if (Horizontal) {
    const int left = Max == Min ? FirstButton().Right : SBRound(c - tl / 2.0);
    return TRect(left, 0, left + tl, Height);
  }
  int top;
  // A bar whose Max equals Min keeps the thumb at the first button; at Max - PageSize it is set
  // against the second one, so that rounding leaves no gap.
  if (Max == Min) top = FirstButton().Bottom;
  else if (Max - PageSize == Position) top = SecondButton().Top - tl;
  else top = SBRound(c - tl / 2.0);
  return TRect(0, top, Width, top + tl);
}

// ---- the adapter ----

void TkcSBWnd::InitScrollInfo() {
  if (!ScrollBar) return;
  ScrollInfo.cbSize = sizeof(SCROLLINFO);
  ScrollInfo.nMax = ScrollBar->Max();
  ScrollInfo.nMin = ScrollBar->Min();
  ScrollInfo.nPage = UINT(std::max(ScrollBar->PageSize(), 0));
  ScrollInfo.nPos = ScrollInfo.nTrackPos = CurrentPos = ScrollBar->Position();
}

// Two sets of values are taken: the control's properties, which Thumb uses for its end positions,
// and the adapter's scroll state, from which thumb length and centre are computed. Without a
// control the bar counts as horizontal.
TkcSBGeometry TkcSBWnd::Geometry() const {
  TkcSBGeometry g;
  g.Horizontal = !ScrollBar || ScrollBar->Kind() == TScrollBarKind::sbHorizontal;
  g.ArrowLen = GetSystemMetrics(g.Horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
  if (ScrollBar) {
    g.Width = ScrollBar->Width();
    g.Height = ScrollBar->Height();
    g.Min = ScrollBar->Min();
    g.Max = ScrollBar->Max();
    g.PageSize = ScrollBar->PageSize();
    g.Position = ScrollBar->Position();
  }
  g.nMin = ScrollInfo.nMin;
  g.nMax = ScrollInfo.nMax;
  g.nPage = int(ScrollInfo.nPage);
  g.CurrentPos = CurrentPos;
  return g;
}

bool TkcSBWnd::Enabled() const { return !ScrollBar || ScrollBar->Enabled(); }

int TkcSBWnd::IdleTrackState() const { return SkinData && SkinData->IsHotOrFocused() ? 1 : 0; }

// The reference lets callers write the state. Parts 0 and 1 are the buttons, 2 and 3 the tracks,
// and any other number means the thumb, which the callers pass as 4.
int& TkcSBWnd::StateOf(int Part) {
  switch (Part) {
    case 0: return Btn1State;
    case 1: return Btn2State;
    case 2: return Bar1State;
    case 3: return Bar2State;
    default: return SliderState;
  }
}

// A part that becomes hot or pressed takes that state from the others: pressing part 0 sets the
// second button and the thumb to 0 and both tracks to 1. Setting a part to 0, or to the state it
// has, leaves the others alone.
void TkcSBWnd::SetPartState(int Part, int State) {
  int& s = StateOf(Part);
  if (s == State) return;
  s = State;
  if (State != 1 && State != 2) return;
  // While the mouse is over any part the track shows hot.
  for (int p : {0, 1, 4})
    if (p != Part) StateOf(p) = 0;
  for (int p : {2, 3})
    if (p != Part) StateOf(p) = 1;
}

void TkcSBWnd::Refresh() {
  if (ScrollBar) ScrollBar->Repaint();
  else InvalidateRect(AdaptedWnd, nullptr, FALSE);
}

void TkcSBWnd::MouseDown(TPoint P) {
  if (!Enabled()) return;
  const TkcSBGeometry g = Geometry();
  DragOffset = 0;
  if (SBInside(g.FirstButton(), P)) {
    PendingScrollCode = 0;
    if (Btn1State != 2) SetPartState(0, 2);
  } else if (SBInside(g.SecondButton(), P)) {
    SetPartState(1, 2);
    PendingScrollCode = 1;
  } else if (SBInside(g.Thumb(), P)) {
    // 5 is SB_THUMBTRACK, which TakeScrollInfo tests to leave the dragged position alone.
    PendingScrollCode = 5;
    if (SliderState != 2) {
      // The distance between the position under the cursor and the current one: pressing at a
      // point worth 48 with the bar at 45 keeps 3, which each drag step subtracts, so the thumb
      // does not jump to the cursor.
      DragOffset = g.PositionFromPoint(g.Horizontal ? P.X : P.Y) - (ScrollBar ? ScrollBar->Position() : CurrentPos);
      SetPartState(4, 2);
    }
  } else if (SBInside(g.FirstTrack(), P)) {
    PendingScrollCode = 2;
    if (Bar1State != 2) {
      SetPartState(2, 2);
      Bar2State = IdleTrackState();
    }
  } else {
    PendingScrollCode = 3;
    Bar1State = IdleTrackState();
    SetPartState(3, 2);
  }
  Refresh();
}

void TkcSBWnd::MouseMove(TPoint P) {
  if (!Enabled()) return;
  const TkcSBGeometry g = Geometry();
  auto drag = [&] {
    const int pos = g.PositionFromPoint(g.Horizontal ? P.X : P.Y) - DragOffset;
    if (ScrollBar && ScrollBar->Position() != pos) {
      ScrollBar->SetPosition(pos);
      // Read back from the control, which may not have taken the value as given.
      CurrentPos = ScrollBar->Position();
    }
  };
  if (SBInside(g.Thumb(), P) || SliderState == 2) {
    if (SliderState == 2) drag();
    else SetPartState(4, 1);
  } else if (SBInside(g.FirstButton(), P)) {
    if (Btn1State != 2) SetPartState(0, 1);
  } else if (SBInside(g.SecondButton(), P)) {
    if (Btn2State != 2) SetPartState(1, 1);
  } else {
    // Over the bare track only buttons and thumb go idle; the track states stay, so a pressed
    // track still shows pressed.
    SliderState = Btn1State = Btn2State = 0;
  }
  Refresh();
}

void TkcSBWnd::MouseUp(TPoint P) {
  const TkcSBGeometry g = Geometry();
  if (SBInside(g.Thumb(), P) || SliderState == 2) {
    PendingScrollCode = 4;
    Bar1State = IdleTrackState();
    Bar2State = Bar1State;
    if (SliderState == 2) SliderState = SBInside(g.Thumb(), P) ? 1 : 0;
  } else if (Btn1State == 2 && SBInside(g.FirstButton(), P)) {
    Btn1State = 1;
  } else if (Btn2State == 2 && SBInside(g.SecondButton(), P)) {
    Btn2State = 1;
  } else {
    Btn1State = Btn1State == 2 ? 0 : Btn1State;
    Btn2State = Btn2State == 2 ? 0 : Btn2State;
    if (Bar1State == 2) Bar1State = IdleTrackState();
    if (Bar2State == 2) Bar2State = IdleTrackState();
  }
  Refresh();
  // SB_ENDSCROLL, set last, marks that no press is open; the WM_CAPTURECHANGED case then does not
  // release a second time.
  PendingScrollCode = 8;
}

// Sent through the window so that BarMessage counts it and the native bar still gets it.
void TkcSBWnd::SetRedrawLocked(bool Locked) { SendMessageA(AdaptedWnd, WM_SETREDRAW, Locked ? FALSE : TRUE, 0); }

// The native bar runs with its painting unlocked only in between; the skin's image is then put
// back at once and the earlier lock depth restored.
void TkcSBWnd::LockedBaseCall(TMessage& Message) {
  const int saved = RedrawOffCount;
  SetRedrawLocked(true);
  TkcMainWnd::SkinWndProc(Message);
  // The count falls only when the message comes back through this window procedure; the guard ends
  // the loop if it no longer does. With one lock on entry the count goes from 1 to 2, then to 0
  // for the painting, and back to 1.
  for (int guard = 0; RedrawOffCount > 0 && guard < 1000; ++guard) SetRedrawLocked(false);
  InvalidateRect(AdaptedWnd, nullptr, TRUE);
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  for (int guard = 0; RedrawOffCount < saved && guard < 1000; ++guard) SetRedrawLocked(true);
}

void TkcSBWnd::PaintSkinnedWindow(TMessage& Message) {
  PAINTSTRUCT ps{};
  // Called even when nothing can be painted, since it validates the update region; otherwise
  // Windows would keep sending WM_PAINT.
  BeginPaint(AdaptedWnd, &ps);
  // Print passes its DC in WParam; otherwise GetDC is used, which is not clipped to the update
  // region, so the whole bar is drawn.
  HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetDC(AdaptedWnd);
  TkSkinManager* M = SkinManager ? SkinManager : (SkinData ? SkinData->SkinManager() : nullptr);
  TControl* owner = SkinData ? SkinData->HostControl : nullptr;
  const bool paintable = dc && M && ScrollBar && owner && CanPaintControl(owner) &&
                         !owner->ComponentState().Contains(csDestroying) &&
                         !owner->ComponentState().Contains(csLoading) && !SkinData->IsUpdating();
  if (paintable) {
    const int saved = SaveDC(dc);
    const TkcSBGeometry g = Geometry();
    const bool enabled = Enabled();
    const TkcCommonIndexes& C = M->ConstData;
    const bool horz = g.Horizontal;
    const int bar1 = C.ScrollBarIndexes[horz ? 0 : 1], bar2 = C.ScrollBarIndexes[horz ? 2 : 3];
    SkinData->PrepareCacheBitmap();
    TkBitmap32* cache = SkinData->CacheBitmap.get();
    if (cache && cache->Width() > 0 && M->IsSectionIndexValid(bar1)) {
      std::unique_ptr<TkBitmap32> disabledWork;
      // A disabled bar is finished in a bitmap of its own, so the cache keeps the tracks without
      // the fading.
      if (!enabled) disabledWork = std::make_unique<TkBitmap32>(cache->Width(), cache->Height());
      TkBitmap32& work = enabled ? *cache : *disabledWork;
      TkcBackgroundInfo bi;
      QueryParentBackground(bi, owner, false);
      TkcCacheInfo parent = BackgroundToPaintInfo(bi);
      const TPoint at(owner->Left(), owner->Top());
      auto track = [&](int Section, int Slot, const TRect& R, int State) {
        if (R.Width() <= 0 || R.Height() <= 0 || !M->IsSectionIndexValid(Section)) return;
        TkcCacheInfo ci = parent;
        // The parent's image is shifted with the rectangle, so a see-through section shows what
        // lies behind that very spot.
        if (ci.Ready) ci.X += R.Left, ci.Y += R.Top;
        PaintSectionWithBorder(Section, C.ScrollBarMasks[size_t(Slot)], C.ScrollBarTextures[size_t(Slot)],
                               C.ScrollBarHotTextures[size_t(Slot)], "", ci, State, R, at, *cache, M);
      };
      track(bar1, horz ? 0 : 1, g.FirstTrack(), enabled ? Bar1State : 0);
      track(bar2, horz ? 2 : 3, g.SecondTrack(), enabled ? Bar2State : 0);
      if (!enabled) CopyRect(work, 0, 0, *cache, TRect(0, 0, cache->Width(), cache->Height()));
      TkcCacheInfo workInfo = BuildCacheInfo(&work, 0, 0);

      auto glyphAt = [&](int Mask, const TRect& R, int State, int Shift) {
        if (!M->IsMaskIndexValid(Mask)) return;
        const TkMaskData& gm = M->ma()[size_t(Mask)];
        const int gw = MaskImageWidth(gm), gh = MaskImageHeight(gm);
        // A glyph larger than its rectangle is left out rather than cut; one of 9 in a button of
        // 17 starts 4 pixels in.
        if (gw > R.Width() || gh > R.Height()) return;
        DrawMaskGlyph(work, R.Left + (R.Width() - gw) / 2 + Shift, R.Top + (R.Height() - gh) / 2 + Shift, gm, State,
                      workInfo, enabled ? 1 : 0);
      };
      // Arrow buttons: slots of the constant block are top, bottom, left, right.
      const int slots[2] = {horz ? 2 : 0, horz ? 3 : 1};
      const TRect buttons[2] = {g.FirstButton(), g.SecondButton()};
      const int states[2] = {enabled ? Btn1State : 0, enabled ? Btn2State : 0};
      for (int i = 0; i < 2; ++i) {
        const int sec = C.ScrollButtonIndexes[size_t(slots[i])];
        TRect r = buttons[i];
        const int mask = C.ScrollButtonMasks[size_t(slots[i])];
        // Such a section paints its button in the length of its picture: 20 pixels with arrows of
        // 17 give a button of 20 at either end. Only the painted rectangle changes; the arrow
        // stays centred in the geometric button.
        if (M->IsSectionIndexValid(sec) && M->gd()[size_t(sec)].ReservedBoolean && M->IsMaskIndexValid(mask)) {
          const TkMaskData& bm = M->ma()[size_t(mask)];
          const int size = (horz ? MaskImageWidth(bm) : MaskImageHeight(bm)) + g.ArrowLen - SBStandardArrow;
          if (i == 0) (horz ? r.Right : r.Bottom) = size;
          else (horz ? r.Left : r.Top) = g.ControlLen() - size - g.ArrowLen + SBStandardArrow;
        }
        if (M->IsSectionIndexValid(sec) && r.Width() > 0 && r.Height() > 0) {
          TkcCacheInfo ci = workInfo;
          ci.X = r.Left, ci.Y = r.Top;
          PaintSectionWithBorder(sec, mask, C.ScrollButtonTextures[size_t(slots[i])],
                                 C.ScrollButtonHotTextures[size_t(slots[i])], "", ci, states[i], r, TPoint(0, 0), work,
                                 M);
        }
        glyphAt(C.ScrollArrowMasks[size_t(slots[i])], buttons[i], states[i], 0);
      }
      // The thumb, only on an enabled bar and only where it fits between the buttons.
      const TRect t = g.Thumb();
      const int sliderSlot = horz ? 1 : 0;
      const int slider = C.SliderIndexes[size_t(sliderSlot)];
      const bool fits = horz ? t.Left >= g.FirstButton().Right && t.Right <= g.SecondButton().Left
                             : t.Top >= g.FirstButton().Bottom && t.Bottom <= g.SecondButton().Top;
      if (enabled && fits && t.Width() > 0 && t.Height() > 0 && M->IsSectionIndexValid(slider)) {
        // Starts as a copy of the track beneath it, so the transparent parts of the thumb's
        // section show the track.
        TkBitmap32 thumb(t.Width(), t.Height());
        CopyRect(thumb, 0, 0, *cache, t);
        TkcCacheInfo ci = BuildCacheInfo(&thumb, 0, 0);
        const int tex = horz ? 0 : 2;
        PaintSectionWithBorder(slider, C.SliderMasks[size_t(sliderSlot)], C.SliderTextures[size_t(tex)],
                               C.SliderTextures[size_t(tex + 1)], "", ci, SliderState,
                               TRect(0, 0, t.Width(), t.Height()), TPoint(0, 0), thumb, M);
        CopyRect(work, t.Left, t.Top, thumb, TRect(0, 0, t.Width(), t.Height()));
        glyphAt(C.SliderGlyphs[size_t(sliderSlot)], t, SliderState, SliderState == 2 ? 1 : 0);
      }
      if (!enabled) ApplyDisabledKind(work, dkBlended, owner->Color(), parent, at);
      BlitToDc(dc, 0, 0, work.Width(), work.Height(), work, 0, 0);
    }
    RestoreDC(dc, saved);
  }
  if (dc && !Message.WParam) ReleaseDC(AdaptedWnd, dc);
  EndPaint(AdaptedWnd, &ps);
  Message.Result = 0;
}

// The window procedure dispatches to one handler per message: the suite's commands (none while
// the host control is being destroyed), the bar's painting, mouse and scroll-state messages, then
// the messages every skinned control shares and the native bar. A handler answers true when the
// message ends there.
void TkcSBWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == SuiteMessage) {
    if (!HostDestroying() && SuiteCommand(Message)) return;
  } else if (BarMessage(Message)) {
    return;
  }
  if (!CommonControlMessage(Message, SkinData)) TkcMainWnd::SkinWndProc(Message);
}

bool TkcSBWnd::SuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded:
    case scSkinUnloaded: return SkinChanged(Message);
    case scRepaintSkin: return RepaintSkin(Message);
    case scParentUpdateDone: ParentUpdateDone(); return true;
    case scIsSkinned: Message.Result = 1; return true;
    case scPaintAnimFrame: Refresh(); return false;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

bool TkcSBWnd::BarMessage(TMessage& Message) {
  switch (Message.Msg) {
    // FALSE adds a lock and TRUE takes one off; the native bar gets the message as well.
    case WM_SETREDRAW: RedrawOffCount += Message.WParam ? -1 : 1; return false;
    case WM_PAINT: PaintSkinnedWindow(Message); return true;
    case WM_NCPAINT: Message.Result = 0; return true;
    // Hit tests come with uncaptured mouse movement, so they drive the hot states; the native bar
    // still gives the answer.
    case WM_NCHITTEST: NcHitTest(Message); return false;
    case WM_MOUSEMOVE: DragMove(Message); return false;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: ButtonDown(Message); return true;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: ButtonUp(Message); return false;
    // Capture lost without a button release ends the press; after an ordinary release the code is
    // already SB_ENDSCROLL.
    case WM_CAPTURECHANGED: if (PendingScrollCode != SB_ENDSCROLL) MouseUp(CursorPos()); return false;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: DoubleClick(Message); return true;
    case SBM_SETSCROLLINFO: TakeScrollInfo(Message); return true;
    case SBClassLibRedrawMsg: LockedBaseCall(Message); return true;
    case WM_PRINT: return Print(Message);
    case CM_ENABLEDCHANGED: EnabledChanged(Message); return true;
    case CM_MOUSEENTER: MouseEntered(); return true;
    case CM_MOUSELEAVE: MouseLeft(); return true;
    default: return false;
  }
}

bool TkcSBWnd::HostDestroying() const {
  TControl* owner = SkinData->HostControl;
  return owner && owner->ComponentState().Contains(csDestroying);
}

TPoint TkcSBWnd::CursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(AdaptedWnd, &p);
  return TPoint(p.x, p.y);
}

// The point of a mouse message in the bar's client coordinates (non-client messages carry screen ones).
TPoint TkcSBWnd::MessagePoint(const TMessage& Message, bool Screen) const {
  POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  if (Screen) ScreenToClient(AdaptedWnd, &p);
  return TPoint(p.x, p.y);
}

// A skin of this bar's manager loaded or unloaded; another manager's goes on.
bool TkcSBWnd::SkinChanged(TMessage& Message) {
  if (Message.LParam != reinterpret_cast<LPARAM>(SkinManager)) return false;
  CommonControlMessage(Message, SkinData);
  // The shared handler's answer is not used: the command ends here and does not go on to the
  // native bar.
  return true;
}

bool TkcSBWnd::RepaintSkin(TMessage& Message) {
  if (!SkinChanged(Message)) return false;
  SkinData->BackgroundDirty = true;
  return true;
}

void TkcSBWnd::ParentUpdateDone() {
  SkinData->PaintLocked = false;
  Refresh();
}

void TkcSBWnd::NcHitTest(TMessage& Message) { MouseMove(MessagePoint(Message, true)); }

// The native bar holds the capture while its thumb is dragged, and a captured mouse brings no hit
// test: the drag follows the moves themselves.
void TkcSBWnd::DragMove(TMessage& Message) {
  if (SliderState == 2) MouseMove(MessagePoint(Message, false));
}

// The native bar presses too, with its painting locked.
void TkcSBWnd::ButtonDown(TMessage& Message) {
  MouseDown(MessagePoint(Message, Message.Msg == WM_NCLBUTTONDOWN));
  // Left-over locks are removed first, so the single lock and unlock around the native call end
  // with painting on.
  for (int guard = 0; RedrawOffCount > 0 && guard < 1000; ++guard) SetRedrawLocked(false);
  SetRedrawLocked(true);
  TkcMainWnd::SkinWndProc(Message);
  SetRedrawLocked(false);
}

void TkcSBWnd::ButtonUp(TMessage& Message) { MouseUp(MessagePoint(Message, Message.Msg == WM_NCLBUTTONUP)); }

// The native bar takes the double click with its painting locked; the skin's parts see a press and
// a release where the cursor is.
void TkcSBWnd::DoubleClick(TMessage& Message) {
  SetRedrawLocked(true);
  TkcMainWnd::SkinWndProc(Message);
  SetRedrawLocked(false);
  const TPoint p = CursorPos();
  MouseDown(p);
  MouseUp(p);
}

// The adapter keeps its own copy of the scroll state, clamped as the native bar clamps it; the
// position stays where a dragged thumb put it.
void TkcSBWnd::TakeScrollInfo(TMessage& Message) {
  if (auto* si = reinterpret_cast<SCROLLINFO*>(Message.LParam)) {
    if (si->fMask & SIF_PAGE) ScrollInfo.nPage = si->nPage;
    if (si->fMask & SIF_POS) ScrollInfo.nPos = si->nPos;
    if (si->fMask & SIF_RANGE) {
      ScrollInfo.nMin = si->nMin;
      ScrollInfo.nMax = si->nMax;
      if (si->nMax < si->nMin) ScrollInfo.nMin = ScrollInfo.nMax = 0;
    }
    // With range 0 to 100 the page is held to 101 at most; a page of 11 makes 90 the last
    // position, so 95 becomes 90.
    const int span = ScrollInfo.nMax - ScrollInfo.nMin + 1;
    ScrollInfo.nPage = UINT(std::clamp(int(ScrollInfo.nPage), 0, std::max(span, 0)));
    const int last = ScrollInfo.nMax - std::max(int(ScrollInfo.nPage) - 1, 0);
    ScrollInfo.nPos = std::clamp(ScrollInfo.nPos, ScrollInfo.nMin, std::max(last, ScrollInfo.nMin));
    if (PendingScrollCode != SB_THUMBTRACK) CurrentPos = ScrollInfo.nPos;
  }
  LockedBaseCall(Message);
}

// With the default manager's skin active the bar prints as it paints.
bool TkcSBWnd::Print(TMessage& Message) {
  if (!(TkSkinManager::DefaultManager() && TkSkinManager::DefaultManager()->Active())) return false;
  // The printing DC travels in WParam to PaintSkinnedWindow, which draws to it and does not
  // release it.
  SendMessageA(AdaptedWnd, WM_PAINT, Message.WParam, Message.LParam);
  return true;
}

void TkcSBWnd::EnabledChanged(TMessage& Message) {
  // The base procedure takes the change first, so the redraw comes after it.
  TkcMainWnd::SkinWndProc(Message);
  SkinData->RedrawOwner(false);
}

void TkcSBWnd::MouseEntered() {
  // Only the tracks turn hot here; whether a button or the thumb is hot follows from the next hit
  // test.
  Bar1State = Bar2State = 1;
  Refresh();
}

void TkcSBWnd::MouseLeft() {
  Btn1State = Btn2State = 0;
  // During a drag the thumb and the tracks keep their states, because the cursor may leave the bar
  // while the button is held.
  if (SliderState != 2) SliderState = Bar1State = Bar2State = 0;
  Refresh();
}

}  // namespace skin
