/*
 * Replaces a window's native scroll bars: reserves their room, hit-tests them, paints them from
 * the skin and turns mouse input into scroll messages. AttachScrollAdapter creates the two bar
 * records, and SkinWndProc then dispatches messages. WM_NCCALCSIZE stores the frame widths and
 * Displayed flags from which the bar rectangles for painting and hit-testing are built. A press
 * starts in NcButtonDown, goes on through Timer and MouseMove and ends in ButtonUp. Its tracking
 * state is one record shared by all adapters, with HotWnd naming the window it belongs to.
 */
#include "skin/forms/scroll_wnd.h"

#include <algorithm>

#include "classlib/numbers.h"
#include "classlib/stdctrls.h"
#include "skin/core/animations.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {
constexpr DWORD ExLeftScrollBar = 0x4000;
constexpr UINT CmRecreateWnd = 0xB033, CmFocusChanged = 0xB007, CmMouseWheel = 0xB043;
constexpr int ScrollInfoMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

TRect ScreenWindowRect(HWND Wnd) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  return TRect(r.left, r.top, r.right, r.bottom);
}

// The halves are read as signed numbers because a monitor left of or above the primary one has
// negative coordinates: 0xFFF6 means -10, not 65526.
POINT MessagePoint(LPARAM LParam) { return POINT{int16_t(LOWORD(LParam)), int16_t(HIWORD(LParam))}; }

// Right and bottom edges are outside, so a point on the border between two adjoining rectangles
// belongs to one of them.
bool InRect(const TRect& R, POINT P) { return P.x >= R.Left && P.x < R.Right && P.y >= R.Top && P.y < R.Bottom; }

// Along the bar's axis: its start, its length and the point's coordinate.
int AxisStart(const TkcScrollBar& B, const TRect& R) { return B.BarKind == 0 ? R.Left : R.Top; }
int AxisLength(const TkcScrollBar& B, const TRect& R) { return B.BarKind == 0 ? R.Width() : R.Height(); }
}  // namespace

// One record serves the whole program, as there is one mouse. Code that reads it for a certain
// window has to compare HotWnd first.
TkcScrollTrackState& ScrollTrackState() {
  static TkcScrollTrackState s;
  return s;
}

// Replaces the whole record, so a value the adapter wrote into BarInfo, such as nTrackPos, lasts
// only until the next read.
void TkcScrollBar::ReadInfo(HWND Wnd) {
  BarInfo = SCROLLINFO();
  BarInfo.fMask = ScrollInfoMask;
  GetScrollInfo(Wnd, BarKind == 0 ? SB_HORZ : SB_VERT, &BarInfo);
}

// ---- geometry ----

int ScrollBarMetric(const TkcScrollBar* Bar, int Metric, bool UseSkin, TkSkinManager* M) {
  // Metric 0 asks for the arrow's length along the bar, another value for the bar's thickness. A
  // size of zero or more is in pixels; a negative one is a multiple of the system's size, so -2
  // with a 17-pixel system bar gives 34.
  if (!Bar || Bar->BarKind > 1) return 0;
  const int s = Metric == 0 ? Bar->ArrowSize : Bar->BarSize;
  if (s >= 0) return s;
  const int n = -s;
  if (Metric != 0) return n * GetSystemMetrics(Bar->BarKind == 0 ? SM_CYHSCROLL : SM_CXVSCROLL);
  if (UseSkin && M) {
    const TkcCommonIndexes& C = M->ConstData;
    const int left = C.ScrollButtonIndexes[2];
    const int leftMask = C.ScrollButtonMasks[2], topMask = C.ScrollButtonMasks[0];
    if (M->IsSectionIndexValid(left) && M->gd()[size_t(left)].ReservedBoolean && M->IsMaskIndexValid(leftMask)) {
      int image = 0;
      if (Bar->BarKind == 0)
        image = MaskImageWidth(M->ma()[size_t(leftMask)]);
      else if (M->IsMaskIndexValid(topMask))
        image = MaskImageHeight(M->ma()[size_t(topMask)]);
      // The arrow image sets the length, corrected by how far the system's arrow differs from 17
      // pixels. A 20-pixel image gives 20 at a system size of 17, and 28 at 25.
      if (image > 0) return n * (image + GetSystemMetrics(SM_CXHSCROLL) - 17);
    }
  }
  return n * GetSystemMetrics(SM_CXHSCROLL);
}

// Turns range, page and position into pixels. For a bar of 234 with arrows of 17 the track is 200;
// range 0 to 99 and page 25 give a thumb of 50 (if MinThumbSize is no larger), and position 30
// puts it 60 pixels into the track, 77 from the bar's start.
void CalcThumb(const TkcScrollBar& Bar, const TRect& R, int& ThumbLen, int& ThumbStart) {
  const int a = ScrollBarMetric(&Bar, 0, false);
  const int L = AxisLength(Bar, R) - 2 * a;
  const SCROLLINFO& si = Bar.BarInfo;
  const int N = si.nMax - si.nMin + 1;
  if (si.nPage == 0)
    ThumbLen = a;
  else if (N > 0)
    ThumbLen = std::max(MulDiv(int(si.nPage), L, N), Bar.MinThumbSize);
  else
    ThumbLen = 0;
  int offset = 0;
  // The last reachable position is nMax - nPage + 1, where the thumb touches the far arrow. When
  // the page covers the whole range the divisor is 0, MulDiv answers -1 and the clamp makes it 0.
  if (N > 0) offset = std::clamp(MulDiv(si.nPos - si.nMin, L - ThumbLen, N - std::max(1, int(si.nPage))), 0, std::max(0, L - ThumbLen));
  ThumbStart = AxisStart(Bar, R) + a + offset;
}

// Takes Y before X, both in the same coordinates as R. The arrows are tested first, then the
// thumb, then the track on either side of it; a point off the bar gives spNone.
int HitTestBar(const TkcScrollBar& Bar, const TRect& R, int Y, int X) {
  const bool horz = Bar.BarKind == 0;
  const int across = horz ? Y : X;
  if (across < (horz ? R.Top : R.Left) || across >= (horz ? R.Bottom : R.Right)) return spNone;
  const int along = horz ? X : Y;
  const int start = AxisStart(Bar, R), length = AxisLength(Bar, R), end = start + length;
  const int a = ScrollBarMetric(&Bar, 0, false);
  // When the arrows do not fit, each gets half of the bar: a bar of 20 with arrows of 17 is split
  // at 10.
  const int d = 2 * a >= length ? length / 2 : a;
  if (along >= start && along < start + d) return spLineUp;
  if (along >= end - d && along < end) return spLineDown;
  int len = 0, thumb = 0;
  CalcThumb(Bar, R, len, thumb);
  // A thumb that fills the track leaves nothing to scroll, so the space between the arrows does
  // not react.
  if (len >= length - 2 * a) return spNone;
  if (along >= thumb && along < thumb + len) return spThumb;
  if (along >= start + d && along < thumb) return spPageUp;
  if (along >= thumb + len && along < end - d) return spPageDown;
  return spNone;
}

// The reverse of CalcThumb: Offset is the thumb's distance from the start of the track, Free the
// distance it can travel. With range 0 to 99 and page 25, offset 60 of 150 gives MulDiv(60, 75,
// 150) = 30.
int ThumbDragPosition(const SCROLLINFO& Info, int Offset, int Free) {
  const int R = Info.nMax - Info.nMin;
  // Without a range or room to move there is no scale to apply, and the division by Free must not
  // be reached.
  if (R < 1 || Free <= 0) return Info.nMin + std::max(0, Offset);
  const int span = R - std::max(1, int(Info.nPage)) + 1;
  return Info.nMin + MulDiv(std::clamp(Offset, 0, Free), std::max(0, span), Free);
}

bool IsScrollBarEnabled(const TkcScrollBar& Bar, HWND Wnd) {
  // No scroll-bar state query here: the style bits decide.
  return (GetWindowLongA(Wnd, GWL_STYLE) & (Bar.BarKind == 1 ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// The scroll message is framed by two suite commands, each carrying the code in its low word and
// the message in its high word. An answer of 1 to the first means the position travels in LParam;
// otherwise a thumb drag stores it in the window's scroll info, without a redraw of the native
// bar.
void SendScrollMessage(HWND Wnd, UINT Msg, int Code, int Pos) {
  const LPARAM note = LPARAM(MAKELONG(uint16_t(Code), uint16_t(Msg)));
  LPARAM lp = 0;
  if (SendSuiteCommand(Wnd, scScrollBefore, note) == 1) {
    lp = Pos;
  } else if (Code == SB_THUMBTRACK) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = Pos;
    SetScrollInfo(Wnd, Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, &si, FALSE);
  }
  // The message has 16 bits for the position, so 70000 is sent as 65535.
  SendMessageA(Wnd, Msg, MAKEWPARAM(uint16_t(Code), uint16_t(std::min(Pos, 0xFFFF))), lp);
  SendSuiteCommand(Wnd, scScrollAfter, note);
}

TkcScrollBar* GetWindowScrollBar(HWND Wnd, int Kind) {
  auto* a = dynamic_cast<TkcScrollWnd*>(GetWindowAdapter(Wnd));
  return a ? a->Bar(Kind) : nullptr;
}

// Which is 0 for the horizontal bar, 1 for the vertical one and 3 for both. Nothing is repainted
// here; the size counts from the next CalcThumb on.
void SetMinThumbSize(HWND Wnd, int Which, int Size) {
  auto* a = dynamic_cast<TkcScrollWnd*>(GetWindowAdapter(Wnd));
  if (!a) return;
  if ((Which == 0 || Which == 3) && a->HorzBar) a->HorzBar->MinThumbSize = Size;
  if ((Which == 1 || Which == 3) && a->VertBar) a->VertBar->MinThumbSize = Size;
}

// ---- attaching ----

void AttachScrollAdapter(TkcScrollWnd* A, HWND Wnd, bool Repaint) {
  A->InScrollMessage = false;
  A->AdaptedWnd = Wnd;
  A->HorzBar = std::make_unique<TkcScrollBar>();
  A->VertBar = std::make_unique<TkcScrollBar>();
  A->HorzBar->BarKind = 0;
  A->VertBar->BarKind = 1;
  for (TkcScrollBar* b : {A->HorzBar.get(), A->VertBar.get()}) {
    b->OwnerAdapter = A;
    b->ReadInfo(Wnd);
  }
  A->VertBarLeft = (DWORD(GetWindowLongA(Wnd, GWL_EXSTYLE)) & ExLeftScrollBar) != 0;
  const DWORD style = DWORD(GetWindowLongA(Wnd, GWL_STYLE));
  // The style bits are a first guess. NcCalcSize later also checks whether the window has room for
  // the bar.
  A->HorzBar->Displayed = (style & WS_HSCROLL) != 0;
  A->VertBar->Displayed = (style & WS_VSCROLL) != 0;
  A->DraggingThumb = false;
  AttachAdapter(A, Wnd);
  A->HorzBar->MinThumbSize = A->VertBar->MinThumbSize = DefaultMinThumbSize;
  if (Repaint) RefreshWindowFrame(Wnd, true);
}

void TkcScrollWnd::AttachSelf() { AttachScrollAdapter(this, AdaptedWnd, FRepaint); }

void DetachScrollAdapter(HWND Wnd, bool FreeIt, bool Repaint, TkcScrollWnd*& Adapter) {
  if (!Adapter) return;
  if (!Adapter->Detached) {
    // Leaves the chain only when it is the latest subclass (never cutting a later one out).
    const bool left = Adapter->Unhook();
    // Removed only while it still points to this adapter, so the entry of another one stays in
    // place.
    if (GetWindowAdapter(Wnd) == Adapter) RemovePropA(Wnd, "KCSBSC");
    Adapter->RestoreOriginalColors();
    // If a later subclass keeps the adapter in the chain, messages still arrive here, and their
    // handlers need the bars. Detached therefore stays false in that case.
    if (left) {
      Adapter->HorzBar.reset();
      Adapter->VertBar.reset();
    }
    if (IsWindowVisible(Wnd)) RefreshWindowFrame(Wnd, Repaint);
    Adapter->Detached = left;
  }
  if (FreeIt) {
    delete Adapter;
    Adapter = nullptr;
  }
}

TkcScrollWnd::~TkcScrollWnd() {
  for (auto* b : {HorzBar.get(), VertBar.get()})
    if (b) b->OwnerAdapter = nullptr;
  HorzBar.reset();
  VertBar.reset();
  TkcScrollTrackState& t = ScrollTrackState();
  // Clears the shared tracking state only if it belongs to this window; otherwise a drag or hover
  // in another window would be broken off.
  if (t.HotWnd == AdaptedWnd) {
    if (t.HoverTimer) KillTimer(AdaptedWnd, HoverTimerId);
    if (t.RepeatTimer) KillTimer(AdaptedWnd, t.RepeatTimer);
    t = TkcScrollTrackState();
  }
}

// ---- rectangles ----

int TkcScrollWnd::BarThickness(int Kind) const {
  const TkcScrollBar* b = Bar(Kind);
  return b ? ScrollBarMetric(b, 1, false) : 0;
}

// Built in screen coordinates from the frame widths NcCalcSize measured. A window from (100, 50)
// to (300, 250) with frames of 2 and two bars of 17 gives (102, 231) to (281, 248); without a
// displayed vertical bar the right edge is 298.
TRect TkcScrollWnd::HorzBarRect() const {
  const TRect w = ScreenWindowRect(AdaptedWnd);
  const int h = HorzBar && HorzBar->Displayed ? BarThickness(0) : 0;
  const int v = VertBar && VertBar->Displayed ? BarThickness(1) : 0;
  TRect r(w.Left + FrameLeft, 0, w.Right - FrameRight, w.Bottom - FrameBottom);
  r.Top = r.Bottom - h;
  if (VertBarLeft)
    r.Left += v;
  else
    r.Right -= v;
  return r;
}

// Stops above the horizontal bar, so the two bars do not overlap. In the same example it is (281,
// 52) to (298, 231).
TRect TkcScrollWnd::VertBarRect() const {
  const TRect w = ScreenWindowRect(AdaptedWnd);
  const int h = HorzBar && HorzBar->Displayed ? BarThickness(0) : 0;
  const int v = VertBar && VertBar->Displayed ? BarThickness(1) : 0;
  TRect r(0, w.Top + FrameTop, 0, w.Bottom - FrameBottom - h);
  if (VertBarLeft) {
    r.Left = w.Left + FrameLeft;
    r.Right = r.Left + v;
  } else {
    r.Right = w.Right - FrameRight;
    r.Left = r.Right - v;
  }
  return r;
}

// Uses both thicknesses without looking at Displayed, so callers must first check that both bars
// are shown.
TRect TkcScrollWnd::CornerRect() const {
  const TRect w = ScreenWindowRect(AdaptedWnd);
  TRect r(0, 0, 0, w.Bottom - FrameBottom);
  r.Top = r.Bottom - BarThickness(0);
  if (VertBarLeft) {
    r.Left = w.Left + FrameLeft;
    r.Right = r.Left + BarThickness(1);
  } else {
    r.Right = w.Right - FrameRight;
    r.Left = r.Right - BarThickness(1);
  }
  return r;
}

bool TkcScrollWnd::GetBarRect(int Kind, TRect& R) const {
  if (Kind == 0)
    R = HorzBarRect();
  else if (Kind == 1)
    R = VertBarRect();
  else
    return false;
  return true;
}

// The grip belongs to a sizable main window: the parent must have no parent itself, and this
// corner must lie exactly on the bottom corner of the parent's client area.
bool TkcScrollWnd::IsGripCorner() const {
  HWND parent = GetParent(AdaptedWnd);
  if (!parent || GetParent(parent)) return false;
  RECT pc{};
  GetClientRect(parent, &pc);
  POINT br{pc.right, pc.bottom}, bl{pc.left, pc.bottom};
  ClientToScreen(parent, &br);
  ClientToScreen(parent, &bl);
  const TRect c = CornerRect();
  return VertBarLeft ? (c.Left == bl.x && c.Bottom == bl.y) : (c.Right == br.x && c.Bottom == br.y);
}

// ---- painting ----

void TkcScrollWnd::UpdateScrolls(bool Repaint) {
  // Hidden and updating windows are skipped, and so is an adapter whose bars were freed on
  // detaching. While an animation runs the values are read but not painted.
  if (!IsWindowVisible(AdaptedWnd) || (SkinData && SkinData->IsUpdating()) || !HorzBar || !VertBar) return;
  HorzBar->ReadInfo(AdaptedWnd);
  VertBar->ReadInfo(AdaptedWnd);
  if (Repaint && !AnimationRunning) PaintScrollBars(AdaptedWnd, nullptr);
}

void TkcScrollWnd::PaintScrollBars(HWND Wnd, HDC DC) {
  if (SkinData) {
    SkinData->PaintLocked = SkinData->IsUpdating();
    if (SkinData->PaintLocked) return;
    if (!IsWindowVisible(Wnd) && !(SkinData->HostControl && SkinData->HostControl->Visible())) return;
    // A stale background is announced before the bars sample it, so that a control answering this
    // command can rebuild its cache first.
    if (SkinData->BackgroundDirty) SendSuiteCommand(Wnd, scPrepareCache, 0);
  }
  if (!HorzBar || !VertBar) return;
  const bool fetched = !DC;
  if (fetched) DC = GetWindowDC(Wnd);
  if (!DC) return;
  const TkcScrollTrackState& t = ScrollTrackState();
  // The pressed part is handed to the tracked bar alone; the other one is drawn with nothing
  // pressed.
  if (HorzBar->Displayed) PaintBar(DC, 0, t.TrackedBar == 0 ? t.PressedPart : spNone);
  if (VertBar->Displayed) PaintBar(DC, 1, t.TrackedBar == 1 ? t.PressedPart : spNone);
  // With both bars shown, neither covers the square where they meet, so it is filled here from the
  // background and may get the size grip.
  if (HorzBar->Displayed && VertBar->Displayed && SkinManager) {
    const TRect w = ScreenWindowRect(Wnd);
    TRect c = CornerRect();
    if (c.Width() > 0 && c.Height() > 0) {
      TkBitmap32 bmp(c.Width(), c.Height());
      TkcBackgroundInfo bi;
      QueryWindowBackground(bi, Wnd, false);
      const TkcCacheInfo ci = BackgroundToPaintInfo(bi);
      const int bar1 = SkinManager->ConstData.ScrollBarIndexes[0];
      if (ci.Ready && ci.Bmp) {
        // Screen coordinates minus the window's origin give window coordinates; ci.X and ci.Y then
        // shift them into the background bitmap.
        CopyRect(bmp, 0, 0, *ci.Bmp, TRect(ci.X + c.Left - w.Left, ci.Y + c.Top - w.Top, ci.X + c.Right - w.Left, ci.Y + c.Bottom - w.Top));
      } else {
        const bool clear = SkinManager->IsSectionIndexValid(bar1) && SkinManager->gd()[size_t(bar1)].Transparency == 100;
        FillArgbRect(bmp, TRect(0, 0, c.Width(), c.Height()), clear ? bi.Color : SkinManager->GlobalSectionColor(), 255);
      }
      const int grip = SkinManager->ConstData.GripMask;
      if (IsGripCorner() && SkinManager->IsMaskIndexValid(grip)) {
        const TkMaskData& g = SkinManager->ma()[size_t(grip)];
        DrawMaskGlyph(bmp, c.Width() - MaskImageWidth(g), c.Height() - MaskImageHeight(g), g, 0, BuildCacheInfo(&bmp, 0, 0));
      }
      BlitToDc(DC, c.Left - w.Left, c.Top - w.Top, c.Width(), c.Height(), bmp, 0, 0);
    }
  }
  if (fetched) ReleaseDC(Wnd, DC);
}

// Draws one bar into a bitmap and copies it to the window in a single step, which avoids flicker.
// Pressed is the part held down.
void TkcScrollWnd::PaintBar(HDC DC, int Kind, int Pressed, bool Dragging) {
  TkcScrollBar* bar = Bar(Kind);
  TkSkinManager* M = SkinManager;
  // During a drag ordinary repaints are turned away, since they would place the thumb by the
  // stored scroll position instead of under the mouse.
  if (!bar || !M || (DraggingThumb && !Dragging) || !bar->Displayed) return;
  const TkcCommonIndexes& C = M->ConstData;
  const bool horz = Kind == 0;
  const int s1 = C.ScrollBarIndexes[horz ? 0 : 1], s2 = C.ScrollBarIndexes[horz ? 2 : 3];
  if (!M->IsSectionIndexValid(s1)) return;
  const TRect wr = ScreenWindowRect(AdaptedWnd);
  TRect r = horz ? HorzBarRect() : VertBarRect();
  const int len = horz ? r.Width() : r.Height();
  // The vertical bar is also left alone while the window is handling a scroll message sent from
  // here, unless the thumb is being dragged.
  if (len <= 1 || (!horz && InScrollMessage && !Dragging)) return;
  bar->ReadInfo(AdaptedWnd);
  const int b = ScrollBarMetric(bar, 0, true, M);
  const bool enabled = IsScrollBarEnabled(*bar, AdaptedWnd) && (!SkinData || !SkinData->HostControl || SkinData->HostControl->Enabled());

  const TkcScrollTrackState& t = ScrollTrackState();
  const bool hotWnd = t.HotWnd == AdaptedWnd;
  // State 0 is normal, 1 hot and 2 pressed. Pressed wins over hot, and a window the mouse is not
  // working with shows neither.
  auto arrowState = [&](int Part) {
    if (!hotWnd) return 0;
    if (Pressed == Part) return 2;
    return t.HotPart == Part && t.HoverBar == Kind && enabled ? 1 : 0;
  };
  const int W = r.Width(), H = r.Height();
  // The background is kept in a second bitmap so that a part with transparency blends with it and
  // not with a part painted earlier.
  TkBitmap32 bmp(W, H), back(W, H);
  TkcBackgroundInfo bi;
  QueryWindowBackground(bi, AdaptedWnd, false);
  const TkcCacheInfo ci = BackgroundToPaintInfo(bi);
  if (ci.Ready && ci.Bmp)
    CopyRect(back, 0, 0, *ci.Bmp, TRect(ci.X + r.Left - wr.Left, ci.Y + r.Top - wr.Top, ci.X + r.Right - wr.Left, ci.Y + r.Bottom - wr.Top));
  else
    FillArgbRect(back, TRect(0, 0, W, H), bi.Kind == 1 ? bi.Color : M->GlobalSectionColor(), 255);
  CopyRect(bmp, 0, 0, back, TRect(0, 0, W, H));

  // One part of the bar: its section with border and texture over the bar's background.
  auto part = [&](int Section, int Mask, int Pattern, int HotPattern, int State, int From, int To) {
    if (To <= From || !M->IsSectionIndexValid(Section)) return;
    const TRect pr = horz ? TRect(From, 0, To, H) : TRect(0, From, W, To);
    TkBitmap32 piece(pr.Width(), pr.Height());
    TkcCacheInfo pci = BuildCacheInfo(&back, pr.Left, pr.Top);
    PaintSectionWithBorder(Section, Mask, Pattern, HotPattern, "", pci, State, TRect(0, 0, pr.Width(), pr.Height()),
                           TPoint(0, 0), piece, M);
    CopyRect(bmp, pr.Left, pr.Top, piece, TRect(0, 0, pr.Width(), pr.Height()));
  };
  // Centres the glyph in its space along the bar and across it: a 7-pixel glyph in a space of 17
  // starts at 5. It blends with bmp, so the part beneath has to be painted first.
  auto glyph = [&](int Mask, int State, int From, int Space) {
    if (!M->IsMaskIndexValid(Mask)) return;
    const TkMaskData& g = M->ma()[size_t(Mask)];
    const int gw = MaskImageWidth(g), gh = MaskImageHeight(g);
    const int x = horz ? From + (Space - gw) / 2 : (W - gw) / 2;
    const int y = horz ? (H - gh) / 2 : From + (Space - gh) / 2;
    DrawMaskGlyph(bmp, x, y, g, State, BuildCacheInfo(&bmp, 0, 0));
  };
  // The skin tables differ in order. Button tables hold top, bottom, left, right; bar tables hold
  // the first halves (horizontal, vertical) and then the second halves; slider indexes put
  // vertical first, slider textures horizontal first.
  const int btn1 = horz ? 2 : 0, btn2 = horz ? 3 : 1;  // left/top, right/bottom
  const int sysArrow = GetSystemMetrics(SM_CXHSCROLL);
  auto arrows = [&](int A, int S1, int S2) {
    part(C.ScrollButtonIndexes[btn1], C.ScrollButtonMasks[btn1], C.ScrollButtonTextures[btn1], C.ScrollButtonHotTextures[btn1], S1, 0, A);
    part(C.ScrollButtonIndexes[btn2], C.ScrollButtonMasks[btn2], C.ScrollButtonTextures[btn2], C.ScrollButtonHotTextures[btn2], S2, len - A, len);
    // The glyph keeps to the outer end of a long button: with a button of 28 and a system arrow of
    // 17 it is centred in the outermost 17 pixels.
    glyph(C.ScrollArrowMasks[btn1], S1, 0, std::min(A, sysArrow));
    glyph(C.ScrollArrowMasks[btn2], S2, len - std::min(A, sysArrow), std::min(A, sysArrow));
  };
  const int m1 = C.ScrollBarMasks[horz ? 0 : 1], m2 = C.ScrollBarMasks[horz ? 2 : 3];
  const int p1 = C.ScrollBarTextures[horz ? 0 : 1], p2 = C.ScrollBarTextures[horz ? 2 : 3];
  const int h1 = C.ScrollBarHotTextures[horz ? 0 : 1], h2 = C.ScrollBarHotTextures[horz ? 2 : 3];
  // The full layout needs some track between the arrows; a shorter bar takes the other branch and
  // is split into two buttons.
  if (2 * b < len) {
    int thumbLen = 0, thumbStart = 0;
    CalcThumb(*bar, r, thumbLen, thumbStart);
    if (Dragging) {
      thumbLen = t.ThumbLen;
      thumbStart = t.GrabOffset;  // the dragged thumb's start, set by DragThumb
    }
    // CalcThumb and DragThumb give screen coordinates, while the bitmap starts at the bar's own
    // edge.
    thumbStart -= horz ? r.Left : r.Top;
    // The two track halves meet under the middle of the thumb, which hides the seam. They run to
    // the bar's ends, so the arrows have to be painted after them.
    const int mid = thumbStart + thumbLen / 2;
    part(s1, m1, p1, h1, Pressed == spPageUp ? 2 : 0, 0, mid);
    part(s2, m2, p2, h2, Pressed == spPageDown ? 2 : 0, mid, len);
    arrows(b, Dragging ? 0 : arrowState(spLineUp), Dragging ? 0 : arrowState(spLineDown));
    const int free = len - 2 * b;
    const int range = bar->BarInfo.nMax - bar->BarInfo.nMin;
    // The thumb is left out when the track is too short for it. Page 25 of range 99 on 200 free
    // pixels needs 51, so it is drawn; with 10 free pixels and a minimum of 16 it is not.
    const int need = std::max(range > 0 ? MulDiv(int(bar->BarInfo.nPage), free, range) : 0, bar->MinThumbSize);
    if (enabled && thumbLen > 0 && free >= need) {
      const int sl = C.SliderIndexes[horz ? 1 : 0];
      const int state = Dragging ? 2 : (hotWnd && t.HotPart == spThumb && t.HoverBar == Kind ? 1 : 0);
      part(sl, C.SliderMasks[horz ? 1 : 0], C.SliderTextures[horz ? 0 : 2], C.SliderTextures[horz ? 1 : 3], state,
           thumbStart, thumbStart + thumbLen);
      glyph(C.SliderGlyphs[horz ? 1 : 0], state, thumbStart, thumbLen);
    }
  } else {
    part(s1, m1, p1, h1, 0, 0, len / 2);
    part(s2, m2, p2, h2, 0, len / 2, len);
    arrows(len / 2, 0, 0);
  }
  // Fading comes last so that track, arrows and glyphs are dimmed together.
  if (!enabled) {
    if (ci.Ready && ci.Bmp)
      BlendBitmapKeyed(bmp, 0, 0, back, TRect(0, 0, W - 1, H - 1), 0.4, KeyPixel);
    else
      PaintSoftShadeRect(bmp, TRect(0, 0, W, H), 60, bi.Kind == 1 ? bi.Color : M->GlobalSectionColor(), 0, 0);
  }
  BlitToDc(DC, r.Left - wr.Left, r.Top - wr.Top, W, H, bmp, 0, 0);
}

// ---- the window procedure ----

void TkcScrollWnd::NcCalcSize(TMessage& Message) {
  const DWORD style = DWORD(GetWindowLongA(AdaptedWnd, GWL_STYLE));
  auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
  if (!p) {
    Message.Result = CallPrevWndProc(Message);
    return;
  }
  // Copied now because the call below overwrites the window rectangle with the client rectangle.
  const RECT before = p->rgrc[0];
  if (style & (WS_HSCROLL | WS_VSCROLL)) {
    // With the scroll-bar bits gone, the window's own calculation reserves no room for native
    // bars, and the result shows the bare frame. The flag stays up until the style is restored, so
    // StyleChanged swallows the notices of both changes.
    OwnStyleChange = true;
    SetWindowLongA(AdaptedWnd, GWL_STYLE, LONG(style & 0xFFCFFFFFu));
    Message.Result = CallPrevWndProc(Message);
    SetWindowLongA(AdaptedWnd, GWL_STYLE, LONG(style));
    OwnStyleChange = false;
  } else {
    Message.Result = CallPrevWndProc(Message);
  }
  RECT& r = p->rgrc[0];
  // Must be measured before the bars take their share of r. A left edge going from 100 to 102
  // gives a frame of 2.
  FrameLeft = r.left - before.left;
  FrameTop = r.top - before.top;
  FrameRight = before.right - r.right;
  FrameBottom = before.bottom - r.bottom;
  if (!HorzBar || !VertBar) return;
  HorzBar->BarStyleBits = (style & WS_HSCROLL) ? 8 : 0;
  VertBar->BarStyleBits = (style & WS_VSCROLL) ? 8 : 0;
  const int h = BarThickness(0), v = BarThickness(1);
  // A bar is shown only if the space left can hold it: 10 pixels of height have no room for a bar
  // of 17. The horizontal bar takes its strip first.
  HorzBar->Displayed = HorzBar->BarStyleBits && r.bottom - r.top >= h;
  if (HorzBar->Displayed) r.bottom -= h;
  VertBar->Displayed = VertBar->BarStyleBits && r.right - r.left >= v;
  if (VertBar->Displayed) {
    if (VertBarLeft)
      r.left += v;
    else
      r.right -= v;
  }
}

// The code returned here comes back as WParam of the non-client mouse messages, and NcMouseMove
// and NcButtonDown choose the bar by it.
void TkcScrollWnd::NcHitTest(TMessage& Message) {
  const POINT p = MessagePoint(Message.LParam);
  if (HorzBar && HorzBar->Displayed && InRect(HorzBarRect(), p)) {
    Message.Result = IsScrollBarEnabled(*HorzBar, AdaptedWnd) ? HTHSCROLL : HTNOWHERE;
    return;
  }
  if (VertBar && VertBar->Displayed && InRect(VertBarRect(), p)) {
    Message.Result = IsScrollBarEnabled(*VertBar, AdaptedWnd) ? HTVSCROLL : HTNOWHERE;
    return;
  }
  if (HorzBar && VertBar && HorzBar->Displayed && VertBar->Displayed && InRect(CornerRect(), p) && IsGripCorner()) {
    Message.Result = HTBOTTOMRIGHT;
    return;
  }
  Message.Result = CallPrevWndProc(Message);
}

void TkcScrollWnd::NcMouseMove(TMessage& Message) {
  TkcScrollTrackState& t = ScrollTrackState();
  t.HotWnd = AdaptedWnd;
  const int kind = Message.WParam == HTHSCROLL ? 0 : Message.WParam == HTVSCROLL ? 1 : -1;
  // Runs once on entering a bar. From then on the timer follows the cursor, because leaving the
  // bar may bring no further message to this window.
  if (kind >= 0 && t.HoverBar != kind) {
    t.LastHotPart = t.HotPart = spNone;
    GetBarRect(kind, t.HoverRect);
    t.HoverBar = kind;
    t.HoverTimer = SetTimer(AdaptedWnd, HoverTimerId, HoverInterval, nullptr);
    PaintScrollBars(AdaptedWnd, nullptr);
  }
  Message.Result = CallPrevWndProc(Message);
}

bool TkcScrollWnd::NcButtonDown(TMessage& Message) {
  if (Message.WParam != HTHSCROLL && Message.WParam != HTVSCROLL) return false;
  TkcScrollTrackState& t = ScrollTrackState();
  t.HotWnd = AdaptedWnd;
  const int kind = Message.WParam == HTHSCROLL ? 0 : 1;
  t.ScrollMsg = kind == 0 ? WM_HSCROLL : WM_VSCROLL;
  t.TrackedBar = kind;
  TkcScrollBar* bar = Bar(kind);
  const TRect r = kind == 0 ? HorzBarRect() : VertBarRect();
  const POINT p = MessagePoint(Message.LParam);
  bar->ReadInfo(AdaptedWnd);
  // DownPart remembers where the press began until ButtonUp; PressedPart can drop to spNone in
  // between when the mouse slides off.
  t.DownPart = HitTestBar(*bar, r, p.y, p.x);
  const bool enabled = IsScrollBarEnabled(*bar, AdaptedWnd);
  bool hit = false;
  if (t.DownPart >= spLineUp && t.DownPart <= spPageDown) {
    hit = true;
    if (enabled) {
      t.PressedPart = t.DownPart;
      PaintScrollBars(AdaptedWnd, nullptr);
      // The part number is sent as the scroll code, so these part values have to agree with the
      // SB_ codes. The first step happens at once, and repeating starts after a longer-lived first
      // timer has fired.
      SendScrollMessage(AdaptedWnd, t.ScrollMsg, t.PressedPart, 0);
      t.RepeatTimer = SetTimer(AdaptedWnd, FirstRepeatTimerId, FirstRepeatDelay, nullptr);
    }
  } else if (t.DownPart == spThumb && enabled) {
    hit = true;
    int len = 0, start = 0;
    CalcThumb(*bar, r, len, start);
    t.ThumbLen = len;
    t.TrackRect = r;
    DraggingThumb = true;
    bar->BarInfo.nTrackPos = bar->BarInfo.nPos;
    // Keeping the distance between mouse and thumb start stops the thumb from jumping on the first
    // move. A press at 190 on a thumb starting at 177 gives 13.
    t.GrabOffset = (kind == 0 ? p.x : p.y) - start;
    t.LastTrackPos = bar->BarInfo.nPos;
  }
  // With the mouse captured, moves and the release arrive as client messages even outside the
  // window, which is where MouseMove and ButtonUp pick them up.
  if (t.DownPart != spNone) SetCapture(AdaptedWnd);
  if (!hit) Message.Result = CallPrevWndProc(Message);
  return true;
}

// An arrow or track half looks pressed, and repeats, only while the mouse is over the part where
// the press began. Sliding back onto it presses it again.
void TkcScrollWnd::TrackMouse(POINT Screen) {
  TkcScrollTrackState& t = ScrollTrackState();
  if (DraggingThumb) {
    DragThumb(Screen);
    return;
  }
  TkcScrollBar* bar = Bar(t.TrackedBar);
  if (!bar) return;
  TRect r;
  GetBarRect(t.TrackedBar, r);
  const int part = HitTestBar(*bar, r, Screen.y, Screen.x);
  const int pressed = part == t.DownPart ? part : spNone;
  if (pressed != t.PressedPart) {
    t.PressedPart = pressed;
    PaintScrollBars(AdaptedWnd, nullptr);
  }
}

void TkcScrollWnd::DragThumb(POINT Screen) {
  TkcScrollTrackState& t = ScrollTrackState();
  TkcScrollBar* bar = Bar(t.TrackedBar);
  if (!bar) return;
  const bool horz = bar->BarKind == 0;
  const int a = ScrollBarMetric(bar, 0, false);
  const int trackStart = (horz ? t.TrackRect.Left : t.TrackRect.Top) + a;
  const int trackEnd = (horz ? t.TrackRect.Right : t.TrackRect.Bottom) - a;
  const int mouse = horz ? Screen.x : Screen.y;
  // With a track from 117 to 317 and a thumb of 50, the start is held between 117 and 267; mouse
  // 190 and grab 13 give 177. The inner max keeps the upper limit from falling below the lower
  // one, which std::clamp does not allow.
  const int start = std::clamp(mouse - t.GrabOffset, trackStart, std::max(trackStart, trackEnd - t.ThumbLen));
  // Repaint the dragged bar at once with the thumb where the mouse put it.
  HDC dc = GetWindowDC(AdaptedWnd);
  if (dc) {
    // GrabOffset is lent to PaintBar as the thumb's start, then put back, since the next move
    // needs the real offset.
    const int grab = t.GrabOffset;
    t.GrabOffset = start;
    PaintBar(dc, t.TrackedBar, spNone, true);
    t.GrabOffset = grab;
    ReleaseDC(AdaptedWnd, dc);
  }
  bar->ReadInfo(AdaptedWnd);
  const int pos = ThumbDragPosition(bar->BarInfo, start - trackStart, trackEnd - trackStart - t.ThumbLen);
  // Small moves that end at the same position redraw the thumb but send nothing. InScrollMessage
  // holds back NcPaint while the window handles the message.
  if (pos != t.LastTrackPos) {
    bar->BarInfo.nTrackPos = pos;
    InScrollMessage = true;
    SendScrollMessage(AdaptedWnd, t.ScrollMsg, SB_THUMBTRACK, pos);
    InScrollMessage = false;
  }
  t.LastTrackPos = pos;
}

void TkcScrollWnd::MouseMove(TMessage& Message) {
  TkcScrollTrackState& t = ScrollTrackState();
  if (!DraggingThumb && t.DownPart == spNone) {
    Message.Result = CallPrevWndProc(Message);
    return;
  }
  // WM_MOUSEMOVE carries client coordinates, but the bar rectangles are in screen coordinates,
  // which is what GetMessagePos gives.
  const DWORD mp = GetMessagePos();
  TrackMouse(POINT{int16_t(LOWORD(mp)), int16_t(HIWORD(mp))});
}

void TkcScrollWnd::ButtonUp(TMessage& Message) {
  TkcScrollTrackState& t = ScrollTrackState();
  if (t.DownPart == spNone) {
    Message.Result = CallPrevWndProc(Message);
    return;
  }
  if (ReleasesCaptureOnButtonUp()) ReleaseCapture();
  // Copied first because the record is shared and the window's own handlers run during the
  // messages below.
  const UINT msg = t.ScrollMsg;
  const int down = t.DownPart;
  if (down >= spLineUp && down <= spPageDown) {
    KillTimer(AdaptedWnd, t.RepeatTimer);
    InScrollMessage = true;
    SendScrollMessage(AdaptedWnd, msg, SB_ENDSCROLL, 0);
    InScrollMessage = false;
  } else if (down == spThumb) {
    InScrollMessage = true;
    // The final position goes out before SB_ENDSCROLL. DraggingThumb must be cleared before the
    // repaint below, or PaintBar would refuse it.
    if (DraggingThumb) {
      SendScrollMessage(AdaptedWnd, msg, SB_THUMBPOSITION, t.LastTrackPos);
      DraggingThumb = false;
    }
    SendScrollMessage(AdaptedWnd, msg, SB_ENDSCROLL, t.LastTrackPos);
    InScrollMessage = false;
  }
  // Reset before the repaint, so the bars are drawn with nothing pressed.
  t.DownPart = t.PressedPart = t.TrackedBar = spNone;
  t.RepeatTimer = 0;
  t.ScrollMsg = 0;
  if (down >= spLineUp && down <= spThumb) PaintScrollBars(AdaptedWnd, nullptr);
  if (PassesButtonUpOn()) Message.Result = CallPrevWndProc(Message);
}

void TkcScrollWnd::Timer(TMessage& Message) {
  TkcScrollTrackState& t = ScrollTrackState();
  const UINT_PTR id = Message.WParam;
  // Remembers that the window's procedure already had the message, so the last branch does not
  // deliver it twice.
  bool passed = false;
  if (!t.HoverTimer && !t.RepeatTimer) {
    Message.Result = CallPrevWndProc(Message);
    passed = true;
  }
  if (id == HoverTimerId) {
    if (!DraggingThumb) {
      POINT c{};
      GetCursorPos(&c);
      // The cursor is polled here. Inside the bar a repaint happens only when the hot part
      // changes; outside, the timer stops and the highlight is removed.
      if (InRect(t.HoverRect, c)) {
        TkcScrollBar* bar = Bar(t.HoverBar);
        if (bar) t.HotPart = HitTestBar(*bar, t.HoverRect, c.y, c.x);
        if (t.HotPart != t.LastHotPart) PaintScrollBars(AdaptedWnd, nullptr);
        t.LastHotPart = t.HotPart;
      } else {
        KillTimer(AdaptedWnd, HoverTimerId);
        t.HoverTimer = 0;
        t.HoverBar = t.LastHotPart = t.HotPart = spNone;
        PaintScrollBars(AdaptedWnd, nullptr);
      }
    }
  } else if (id == FirstRepeatTimerId) {
    // The first timer serves once as the delay before repeating and is then replaced by the
    // repeating one.
    KillTimer(AdaptedWnd, FirstRepeatTimerId);
    t.RepeatTimer = SetTimer(AdaptedWnd, RepeatTimerId, RepeatInterval, nullptr);
    Message.Result = 0;
  } else if (id == RepeatTimerId) {
    POINT c{};
    GetCursorPos(&c);
    // Checked before the step is sent, so a mouse that has left the pressed part stops the
    // scrolling.
    TrackMouse(c);
    if (t.PressedPart != spNone) {
      InScrollMessage = true;
      SendScrollMessage(AdaptedWnd, t.ScrollMsg, t.PressedPart, 0);
      InScrollMessage = false;
    }
    Message.Result = 0;
  } else if (!passed) {
    Message.Result = CallPrevWndProc(Message);
  }
  // Each tick outside a drag or scroll message reads the values again, which brings in positions
  // the program has changed itself.
  if (!InScrollMessage && !DraggingThumb) UpdateScrolls(true);
}

// The window procedure dispatches to one handler per message, in the order the adapter answers
// them: what it answers even when detached, the window's own procedure while no skin is active,
// the suite's commands, the bars' non-client and mouse messages, then the window's own procedure.
// A handler answers true when the message ends there.
void TkcScrollWnd::SkinWndProc(TMessage& Message) {
  if (DetachedMessage(Message) || Detached) return;
  if (!(SkinData && SkinData->HasActiveSkin(false) && SkinManager && SkinManager->Active())) {
    UnskinnedMessage(Message);
    return;
  }
  if (Message.Msg == SuiteMessage) {
    if (!BarSuiteCommand(Message)) Message.Result = CallPrevWndProc(Message);
    return;
  }
  if (BarMessage(Message)) return;
  Message.Result = CallPrevWndProc(Message);
  // Wheel and focus changes can move the content inside the window's own procedure, so the bars
  // are read again after it.
  if (((Message.Msg == WM_MOUSEWHEEL || Message.Msg == CmMouseWheel) && !InScrollMessage) || Message.Msg == CmFocusChanged)
    UpdateScrolls(true);
}

bool TkcScrollWnd::DetachedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: Destroyed(Message); return true;
    case WM_CONTEXTMENU: HookPopupMenu(); return false;
    case WM_UPDATEUISTATE: return true;
    case CmRecreateWnd: return KeepsHiddenCombo();
    default: return false;
  }
}

// Commands answering false go on to the window's own procedure.
bool TkcScrollWnd::BarSuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: if (ForThisManager(Message)) BarsSkinLoaded(Message); return false;
    case scSkinUnloaded: if (ForThisManager(Message)) RestoreOriginalColors(); return false;
    case scRepaintSkin: if (ForThisManager(Message)) BarsRepaintSkin(); return false;
    case scParentUpdateDone: BarsParentUpdateDone(); return false;
    case scIsSkinned: Message.Result = 1; return true;
    case scSetUpdating: SkinData->PaintLocked = LOWORD(Message.WParam) == 1; return false;
    case scTakeSection: TakeSection(Message); return false;
    case scAskBgColor: AskBgColor(Message); return true;
    case scAskBgInfo: AskBgInfo(Message); return true;
    case scAskSkinData: Message.Result = reinterpret_cast<LRESULT>(SkinData); return true;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
  }
}

bool TkcScrollWnd::BarMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_STYLECHANGED: return StyleChanged(Message);
    case WM_NCCALCSIZE: NcCalcSize(Message); return true;
    case WM_NCHITTEST: NcHitTest(Message); return true;
    case WM_NCPAINT: return NcPaint(Message);
    case WM_NCMOUSEMOVE: NcMouseMove(Message); return true;
    case WM_NCLBUTTONDOWN:
    // A double click counts as another press; otherwise every second quick click on an arrow would
    // be lost.
    case WM_NCLBUTTONDBLCLK: return NcButtonDown(Message);
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP: return NcOtherButton(Message);
    // Windows starts its own tracking of the vertical bar with this command. Ending it here leaves
    // the mouse to the adapter.
    case WM_SYSCOMMAND: return LOWORD(Message.WParam) == (SC_VSCROLL | HTVSCROLL);
    case WM_TIMER: Timer(Message); return true;
    case WM_MOUSEMOVE: MouseMove(Message); return true;
    case WM_LBUTTONUP: ButtonUp(Message); return true;
    default: return false;
  }
}

bool TkcScrollWnd::ForThisManager(const TMessage& Message) const {
  return reinterpret_cast<TkSkinManager*>(Message.LParam) == SkinManager;
}

void TkcScrollWnd::Destroyed(TMessage& Message) {
  DestroyMessage(Message, [this] {
    // DetachScrollAdapter wants a pointer it may clear, so it gets a local one. The object itself
    // is not freed, as its method is still running.
    TkcScrollWnd* self = this;
    DetachScrollAdapter(AdaptedWnd, false, false, self);
  });
}

// The host control's popup menu is skinned before the window shows it.
void TkcScrollWnd::HookPopupMenu() {
  if (SkinData && SkinData->HostControl && SkinData->HostControl->PopupMenu() && SkinManager && SkinServices().HookMenu)
    SkinServices().HookMenu(SkinData->HostControl->PopupMenu(), SkinManager, SkinManager->Active());
}

// A hidden, unnamed combo box keeps its window.
bool TkcScrollWnd::KeepsHiddenCombo() const {
  return !IsWindowVisible(AdaptedWnd) && SkinData && dynamic_cast<TCustomComboBox*>(SkinData->HostControl) &&
         SkinData->HostControl->Name().empty();
}

void TkcScrollWnd::UnskinnedMessage(TMessage& Message) {
  // A skin has just arrived for a window that had none, so its section has to be looked up again
  // before the window can count as skinned.
  if (Message.Msg == SuiteMessage && SuiteSubCommand(uint32_t(Message.WParam)) == scSkinLoaded && ForThisManager(Message) &&
      SkinData)
    SkinData->RefreshSkinIndexes();
  Message.Result = CallPrevWndProc(Message);
}

void TkcScrollWnd::BarsSkinLoaded(TMessage& Message) {
  SkinData->RefreshSkinIndexes();
  ForwardToChildren(SkinData->HostControl, AdaptedWnd, Message);
}

// Nothing is painted here; the dirty mark makes the next paint rebuild the background.
void TkcScrollWnd::BarsRepaintSkin() {
  SkinData->RefreshSkinIndexes();
  SkinData->BackgroundDirty = true;
}

void TkcScrollWnd::BarsParentUpdateDone() {
  // Only a window that had a paint refused needs the redraw. RDW_FRAME includes the non-client
  // area, where the bars are.
  if (!SkinData->PaintLocked) return;
  SkinData->RecheckUpdating(true);
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TkcScrollWnd::TakeSection(TMessage& Message) {
  if (Message.LParam) SkinData->SetSkinSection(reinterpret_cast<TkcSectionInfo*>(Message.LParam)->Name);
}

// The window's own answer stands; without one, the skin's colour.
void TkcScrollWnd::AskBgColor(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  if (Message.Result == 0) Message.Result = LRESULT(SkinData->EffectiveBackColor(0, AdaptedWnd));
}

// The window's own answer stands; without one (kind 0), the skin's background.
void TkcScrollWnd::AskBgInfo(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  if (Message.LParam && reinterpret_cast<TkcBackgroundInfo*>(Message.LParam)->Kind == 0)
    SkinData->FillBackgroundInfo(*reinterpret_cast<TkcBackgroundInfo*>(Message.LParam), 0, AdaptedWnd);
}

// A style change the adapter makes itself ends here; the window's own moves the vertical bar's side.
bool TkcScrollWnd::StyleChanged(TMessage& Message) {
  if (OwnStyleChange) {
    Message.Result = 0;
    return true;
  }
  if (int(Message.WParam) == GWL_EXSTYLE && Message.LParam)
    VertBarLeft = (reinterpret_cast<STYLESTRUCT*>(Message.LParam)->styleNew & ExLeftScrollBar) != 0;
  return false;
}

bool TkcScrollWnd::NcPaint(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd)) return false;
  SkinData->PaintLocked = SkinData->IsUpdating();
  // Answering false lets the window paint its frame alone, without the bars.
  if (SkinData->PaintLocked || InScrollMessage) return false;
  // The window paints its own frame first; the bars go over the space it left for them.
  Message.Result = CallPrevWndProc(Message);
  PaintScrollBars(AdaptedWnd, nullptr);
  return true;
}

// The right and middle buttons do nothing on the bars.
bool TkcScrollWnd::NcOtherButton(TMessage& Message) {
  if (Message.WParam != HTHSCROLL && Message.WParam != HTVSCROLL) return false;
  Message.Result = 0;
  return true;
}

// ---- the service for skinned controls ----

void RefreshScrollWndAdapter(TkCommonData* SkinData, TkcScrollWnd*& Adapter) {
  // Brings the adapter in line with the control's skin: creates a missing one, replaces a detached
  // one, and deletes it when no skin is active. A control being loaded, destroyed or designed is
  // left as it is.
  if (!SkinData) return;
  auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl);
  if (!owner) return;
  const TComponentState st = owner->ComponentState();
  if (st.Contains(csLoading) || st.Contains(csDestroying) || st.Contains(csDesigning)) return;
  if (SkinData->HasActiveSkin(false)) {
    // A detached adapter has left the window's chain and freed its bars, so it cannot be used
    // again.
    if (Adapter && Adapter->Detached) {
      delete Adapter;
      Adapter = nullptr;
    }
    if (!Adapter) Adapter = NewAdapter<TkcScrollWnd>(owner->Handle(), SkinData, SkinData->SkinManager(), SkinData->SkinSection(), true);
  } else {
    delete Adapter;
    Adapter = nullptr;
  }
}

}  // namespace skin
