/*
 * Fades windows in and out and cross-fades controls by showing prepared pictures in place of the
 * live window. Pure functions first turn a duration into a list of passes, at one pass per 12 ms,
 * and players then feed the composed frames to an overlay. Showing and control changes run to
 * their end inside the call, while hiding goes on in a shared timer unless the application is
 * terminating. The pictures come from PaintControlTree, which prints a control and its windowed
 * children into a bitmap. The sleep and clock functions, the hide timer and the control cover are
 * shared by the whole module, so one hide or one cover exists at a time.
 */
#include "skin/core/animations.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/synch.h"
#include "platform/gdi/surface_dc.h"
#include "platform/user/user.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_manager.h"
#include "skin/core/suite_helpers.h"

namespace skin {

// The form and control animations set this back to false by hand before their closing redraw, so
// that the redraw already runs with the flag down although their TkAnimationScope is still open.
bool AnimationRunning = false;

namespace {
TRect RoundRect(double l, double t, double r, double b) {
  return TRect(RoundEven(l), RoundEven(t), RoundEven(r), RoundEven(b));
}

// A steady clock does not jump when the system time is changed, so frame times computed from it
// stay in order.
double SteadyMilliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The pauses' own time, for a sleep given without a clock: it moves only by the pauses asked for.
double GPausedTime = 0;

TkSleep& SleepFn() {
  static TkSleep f = [](int Ms) { Sleep(DWORD(Ms)); };
  return f;
}

TkAnimClock& ClockFn() {
  static TkAnimClock f = SteadyMilliseconds;
  return f;
}
}  // namespace

// Sleep and clock must agree, or the pacing would drop or delay frames. A sleep without a clock
// gets one that advances only by the pauses asked for, so painting seems to take no time and no
// frame is late. An empty sleep turns pausing off.
void SetAnimationSleep(TkSleep S, TkAnimClock Clock) {
  if (S && !Clock) {
    SleepFn() = [S = std::move(S)](int Ms) {
      GPausedTime += Ms;
      S(Ms);
    };
    ClockFn() = [] { return GPausedTime; };
    return;
  }
  SleepFn() = std::move(S);
  ClockFn() = Clock ? std::move(Clock) : TkAnimClock([] { return GPausedTime; });
}

void AnimationSleep(int Ms) {
  if (SleepFn()) SleepFn()(Ms);
}

double AnimationClock() { return ClockFn()(); }

// Frame k is due at start + Period * k, measured from the start and not from the previous frame,
// so delays do not add up. With a period of 12, if frame 0 takes 30 ms, frame 1 is dropped because
// frame 2 was due at 24, and frame 2 is painted at once. The last frame is never dropped.
void PaceAnimationFrames(size_t Frames, int Period, const TkSleep& Sleep, const std::function<void(size_t)>& Paint,
                         double Start) {
  if (!Sleep) {
    // Without a sleep there is no timing to keep, so each frame is painted and the clock is not
    // read.
    for (size_t k = 0; k < Frames; ++k) Paint(k);
    return;
  }
  // A negative Start means now. A caller whose first frame is already on the screen passes the
  // earlier time, and the work done since then counts as part of the animation.
  const double start = Start < 0 ? AnimationClock() : Start;
  const auto due = [&](size_t k) { return start + double(Period) * double(k); };
  for (size_t k = 0; k < Frames; ++k) {
    const bool last = k + 1 == Frames;
    if (!last && AnimationClock() >= due(k + 1)) continue;  // late: the next frame shows instead
    Paint(k);
    if (last) break;
    const double wait = due(k + 1) - AnimationClock();
    // Rounded up, because a pause cut to whole milliseconds would end before the frame is due.
    if (wait > 0) Sleep(int(std::ceil(wait)));
  }
}

// Time 120 gives 10 steps and 11 passes. For Alpha 255 the opacity grows by 25.5 a pass and is
// full at the tenth; with Dialog it grows by 255 / 11 and is full only at the last. In atAero mode
// an 800 wide picture starts 100 in from each side and gains 10 a side with each pass. A Time
// below 12 gives no passes, which callers take as no animation.
std::vector<TkAnimPass> ShowAnimationPasses(int Time, uint8_t Alpha, TkcAnimType Mode, int W, int H, bool Dialog) {
  std::vector<TkAnimPass> passes;
  const int steps = Time / 12;
  if (steps < 1) return passes;
  const double step = Dialog ? double(Alpha) / (steps + 1) : double(Alpha) / steps;
  double alpha = 0;
  double l = W / 8.0, t = H / 8.0, r = W - W / 8.0, b = H - H / 8.0;
  const double dx = W / (8.0 * steps), dy = H / (8.0 * steps);
  for (int i = 0; i <= steps; ++i) {
    alpha = std::min<double>(Alpha, alpha + step);
    TkAnimPass p;
    p.Alpha = uint8_t(RoundEven(alpha));
    // Once rounding carries an edge below zero the picture has reached full size, and the plain
    // rectangle is used.
    p.Zoomed = Mode == TkcAnimType::atAero && l >= 0 && t >= 0;
    p.Rect = p.Zoomed ? RoundRect(l, t, r, b) : TRect(0, 0, W, H);
    passes.push_back(p);
    l -= dx;
    t -= dy;
    r += dx;
    b += dy;
  }
  return passes;
}

// The reverse of the show passes, except that the opacity drops before the first pass is stored:
// from 255 with 10 steps the first pass has 230. In atAero mode the rectangle starts at full size
// and ends an eighth in from each side.
std::vector<TkAnimPass> HideAnimationPasses(int Time, uint8_t StartAlpha, TkcAnimType Mode, int W, int H) {
  std::vector<TkAnimPass> passes;
  const int steps = Time / 12;
  if (steps < 1) return passes;
  const double dec = double(StartAlpha) / steps;
  const bool aero = Mode == TkcAnimType::atAero;
  const double dx = aero ? W / (8.0 * steps) : 0, dy = aero ? H / (8.0 * steps) : 0;
  double alpha = StartAlpha, l = 0, t = 0, r = W, b = H;
  for (int i = 0; i <= steps; ++i) {
    alpha = std::max(0.0, alpha - dec);
    TkAnimPass p;
    p.Alpha = uint8_t(RoundEven(alpha));
    p.Zoomed = aero && l >= 0 && t >= 0;
    p.Rect = p.Zoomed ? RoundRect(l, t, r, b) : TRect(0, 0, W, H);
    passes.push_back(p);
    l += dx;
    t += dy;
    r -= dx;
    b -= dy;
  }
  return passes;
}

// Each weight is the old picture's share out of 255. Time 120 gives steps of 25 and the weights
// 255, 230 and so on down to 5. The integer step leaves that remainder, so PlayCoverCrossFade
// shows the pure new picture at the end.
std::vector<int> CrossFadeWeights(int Time) {
  std::vector<int> w;
  const int steps = Time / 12;
  if (steps < 1) return w;
  const int d = 255 / steps;
  for (int i = 0, v = 255; i <= steps; ++i, v -= d) w.push_back(std::max(v, 0));
  return w;
}

void ComposeAnimFrame(TkBitmap32& Frame, const TkBitmap32& Snapshot, const TkAnimPass& Pass) {
  if (Frame.Width() != Snapshot.Width() || Frame.Height() != Snapshot.Height())
    Frame.SetSize(Snapshot.Width(), Snapshot.Height());
  if (!Pass.Zoomed) {
    Frame.Pixels() = Snapshot.Pixels();
    return;
  }
  // The area around the zoomed picture must be fully transparent, or the larger picture of an
  // earlier pass would stay visible around a smaller one.
  std::fill(Frame.Pixels().begin(), Frame.Pixels().end(), 0u);
  StretchRect(Frame, Pass.Rect, Snapshot, TRect(0, 0, Snapshot.Width(), Snapshot.Height()));
}

void PlayShowAnimation(TkAnimOverlay& Overlay, const TkBitmap32& Snapshot, int Time, uint8_t Alpha, TkcAnimType Mode,
                       bool Dialog, const TkSleep& Sleep) {
  TkAnimationScope running;
  if (Snapshot.Empty()) return;
  const auto passes = ShowAnimationPasses(Time, Alpha, Mode, Snapshot.Width(), Snapshot.Height(), Dialog);
  TkBitmap32 frame(Snapshot.Width(), Snapshot.Height());
  // With passes to come, the overlay gets its picture at opacity 0 first, so it is in place but
  // unseen before the first frame.
  Overlay.Update(Snapshot, passes.empty() ? Alpha : 0);
  if (passes.empty()) {
    Overlay.Update(Snapshot, Alpha);
    return;
  }
  bool composed = false;
  // the passes, then the full look one period after the last
  PaceAnimationFrames(passes.size() + 1, 12, Sleep, [&](size_t k) {
    if (k == passes.size()) {
      Overlay.Update(Snapshot, Alpha);
      return;
    }
    const TkAnimPass& p = passes[k];
    // Passes without zoom differ only in opacity, so the frame is composed once and reused. A flag
    // is needed instead of testing for k == 0, because the pacing may drop the first pass.
    if (p.Zoomed || !composed) ComposeAnimFrame(frame, Snapshot, p);
    composed = true;
    Overlay.Update(frame, p.Alpha);
  });
}

// Both pictures must have the same size, or nothing is shown. The final update lies outside the
// paced frames, so the new picture also appears when Time is too short for a single weight.
void PlayCoverCrossFade(TkAnimOverlay& Cover, const TkBitmap32& Old, const TkBitmap32& New, int Time,
                        const TkSleep& Sleep, double Start) {
  TkAnimationScope running;
  if (Old.Empty() || New.Empty() || Old.Width() != New.Width() || Old.Height() != New.Height()) return;
  const auto weights = CrossFadeWeights(Time);
  // a cover that keeps its own picture takes every frame mixed straight into it
  TkBitmap32* into = Cover.FrameBuffer(New.Width(), New.Height());
  TkBitmap32 frame;
  if (!into) {
    // Gives the private frame its size; the pixels are overwritten by the first mix.
    frame = New;
    into = &frame;
  }
  PaceAnimationFrames(weights.size(), 12, Sleep, [&](size_t k) {
    MixBitmapsByWeight(*into, Old, New, nullptr, uint16_t(weights[k]));
    Cover.Update(*into, 255);
  }, Start);
  Cover.Update(New, 255);
}

TkcHideTimer::~TkcHideTimer() { Finish(); }

// Takes ownership of the overlay and the snapshot. Normally it shows the first pass and returns,
// and the timer does the rest.
void TkcHideTimer::Start(std::unique_ptr<TkAnimOverlay> Overlay, TkBitmap32 Snapshot, int Time, TkcAnimType Mode,
                         uint8_t StartAlpha, std::function<void()> AfterAnimation, bool Terminating,
                         const TkSleep& Sleep) {
  // Runs the earlier hide's callback and removes its overlay before the fields are reused, so no
  // callback is lost when two windows hide in quick succession.
  Finish();  // an earlier overlay goes first
  FPasses = HideAnimationPasses(Time, StartAlpha, Mode, Snapshot.Width(), Snapshot.Height());
  if (FPasses.empty() || !Overlay) return;
  FOverlay = std::move(Overlay);
  FSnapshot = std::move(Snapshot);
  FAfter = std::move(AfterAnimation);
  FIndex = 0;
  FOverlay->Update(FSnapshot, StartAlpha);
  if (Terminating) {
    // Step is called until it finds no pass left and Finish drops the overlay, which ends the
    // loop. When the application is terminating, the fade cannot rely on later timer ticks.
    while (FOverlay) {
      Step();
      if (Sleep) Sleep(12);
    }
    return;
  }
  SetInterval(12);
  SetOnTimer([](TkcThreadedTimer* T) { static_cast<TkcHideTimer*>(T)->Step(); });
  // The first pass is shown before the timer is enabled, so the fade begins without waiting for an
  // interval.
  Step();
  SetEnabled(true);
}

void TkcHideTimer::Step() {
  if (!FOverlay) return;
  // The end is noticed one tick after the last pass, so that pass stays on the screen for its full
  // interval. The handler is removed before Finish, and Start sets both handler and interval
  // again.
  if (FIndex >= FPasses.size()) {
    SetInterval(65535);
    SetOnTimer(nullptr);
    Finish();
    return;
  }
  const TkAnimPass& p = FPasses[FIndex];
  // Composed afresh for each zoomed pass. Without zoom the frame from index 0 is kept and only the
  // opacity changes.
  if (p.Zoomed || FIndex == 0) ComposeAnimFrame(FFrame, FSnapshot, p);
  FOverlay->Update(FFrame, p.Alpha);
  ++FIndex;
}

void TkcHideTimer::Finish() {
  if (FAfter) {
    // The callback is moved out and the field cleared before the call, so if it leads back here it
    // is not run a second time. The overlay is still on the screen while it runs and goes only
    // afterwards.
    auto after = std::move(FAfter);
    FAfter = nullptr;
    after();
  }
  FOverlay.reset();
  FSnapshot = TkBitmap32();
  FFrame = TkBitmap32();
}


namespace {

// Runs Paint on a memory DC over a 32-bit DIB of Bmp's size and takes the pixels back.
template <class TPaint>
void PaintThroughDc(TkBitmap32& Bmp, TPaint Paint) {
  // An empty bitmap is skipped, as is a failed section, which leaves the pixels unchanged. The
  // bitmap's present content is copied in first, so Paint draws on top of it.
  if (Bmp.Empty()) return;
  BITMAPINFO bi = TopDownInfo32(Bmp.Width(), Bmp.Height());
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) return;
  std::memcpy(bits, Bmp.Pixels().data(), Bmp.Pixels().size() * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  auto old = SelectObject(dc, dib);
  Paint(dc);
  // GDI may batch drawing calls, so they must be flushed before the section's memory is read
  // directly.
  GdiFlush();
  std::memcpy(Bmp.Pixels().data(), bits, Bmp.Pixels().size() * 4);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
}

// GDI drawing usually leaves the alpha byte at 0, which a layered window would show as
// transparent. Setting it over the whole picture makes the printed look opaque.
void SetWholeAlpha(TkBitmap32& Bmp, uint8_t Alpha) {
  for (uint32_t& p : Bmp.Pixels()) p = (p & 0x00FFFFFFu) | (uint32_t(Alpha) << 24);
}

TRect WindowRectOf(HWND Wnd) {
  RECT r{};
  GetWindowRect(Wnd, &r);
  return TRect(r.left, r.top, r.right, r.bottom);
}

}  // namespace

// Inserting a window after the one that lies just above Real puts it directly over Real and under
// whatever covered Real already. If nothing lies above, the result is null and Place uses the top
// instead.
HWND InsertAfterFor(HWND Real) {
  if (GetWindowLongA(Real, GWL_EXSTYLE) & WS_EX_TOPMOST) return HWND_TOPMOST;
  return GetWindow(Real, GW_HWNDPREV);
}


TkLayeredOverlay::TkLayeredOverlay() {
  FForm = new TForm(nullptr);
  FForm->Tag = -98;
  FForm->SetBorderStyle(TBorderStyle::bsNone);
  const HWND h = FForm->Handle();
  // The overlay must neither take the focus nor get a taskbar button, and the layered style is
  // what lets UpdateLayeredWindow draw it.
  SetWindowLongA(h, GWL_EXSTYLE,
                 GetWindowLongA(h, GWL_EXSTYLE) | LONG(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED));
}

TkLayeredOverlay::~TkLayeredOverlay() { delete FForm; }

HWND TkLayeredOverlay::Handle() const { return FForm->Handle(); }

void TkLayeredOverlay::Place(const TRect& R, HWND Above) {
  // Kept because each later Update passes the position again along with the picture.
  FPos = POINT{R.Left, R.Top};
  SetWindowPos(Handle(), Above ? Above : HWND_TOP, R.Left, R.Top, R.Width(), R.Height(),
               SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW | SWP_NOCOPYBITS);
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
}

void TkWindowOverlay::Update(const TkBitmap32& Frame, uint8_t Alpha) {
  // The window belongs to someone else and may be gone before the animation ends, hence the check
  // on each frame. The null position leaves it where it is.
  if (!Frame.Empty() && FWnd && IsWindow(FWnd)) UpdateLayeredFromBitmap(FWnd, &Frame, Alpha, nullptr);
}

void TkLayeredOverlay::Update(const TkBitmap32& Frame, uint8_t Alpha) {
  FLastAlpha = Alpha;
  if (!Frame.Empty()) UpdateLayeredFromBitmap(Handle(), &Frame, Alpha, &FPos);
}

// A null Bmp makes the window fully transparent at its present size, at least 1 by 1. The result
// is false when there is no window, no bitmap section could be made, or the system refuses the
// update.
bool UpdateLayeredFromBitmap(HWND Wnd, const TkBitmap32* Bmp, uint8_t Alpha, const POINT* Pos) {
  if (!Wnd) return false;
  TkBitmap32 pre;
  if (Bmp) {
    pre = *Bmp;
    // AC_SRC_ALPHA expects colours already multiplied by their alpha. This is done on a copy, so
    // the caller's picture can be used again for the next frame.
    PremultiplyBitmap(pre);
  } else {
    RECT r{0, 0, 0, 0};
    GetWindowRect(Wnd, &r);
    pre.SetSize(std::max(1, int(r.right - r.left)), std::max(1, int(r.bottom - r.top)), 0);
  }
  const LONG ex = GetWindowLongA(Wnd, GWL_EXSTYLE);
  if (!(ex & WS_EX_LAYERED)) SetWindowLongA(Wnd, GWL_EXSTYLE, ex | LONG(WS_EX_LAYERED));
  BITMAPINFO bi = TopDownInfo32(pre.Width(), pre.Height());
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) return false;
  std::memcpy(bits, pre.Pixels().data(), pre.Pixels().size() * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  auto old = SelectObject(dc, dib);
  SIZE size{pre.Width(), pre.Height()};
  POINT src{0, 0};
  POINT at = Pos ? *Pos : POINT{0, 0};
  BLENDFUNCTION bf;
  bf.SourceConstantAlpha = Alpha;
  bf.AlphaFormat = AC_SRC_ALPHA;
  const BOOL ok = UpdateLayeredWindow(Wnd, nullptr, Pos ? &at : nullptr, &size, dc, &src, 0x1FFFFFFF, &bf, ULW_ALPHA);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  return ok != 0;
}

// Does nothing unless Sibling is among the children of Control's own parent.
void PlaceAfterSibling(TWinControl* Control, TWinControl* Sibling) {
  TWinControl* parent = Control ? Control->Parent() : nullptr;
  if (!parent) return;
  for (int k = 0; k < parent->ControlCount(); ++k)
    if (parent->Controls(k) == Sibling) {
      parent->SetChildOrder(Control, k + 1);
      return;
    }
}

namespace {
void PaintTreeInto(HDC Dc, TWinControl* Control, int X, int Y, TkFormProviderLink* Provider) {
  // Children that are not visible are skipped by the loop further down, so this branch serves only
  // the control the caller asked for. It paints the parent's background there, so a change to a
  // hidden control shows what will really be seen.
  if (!Provider && Control->Parent() && !Control->Visible()) {
    TkcBackgroundInfo bg;
    QueryParentBackground(bg, Control->Parent(), false);
    if (bg.Kind == 2 && bg.Bmp) {
      // The parent's picture where the control would be.
      const TkBitmap32& b = *bg.Bmp;
      for (int y = 0; y < Control->Height(); ++y)
        for (int x = 0; x < Control->Width(); ++x) {
          const int sx = bg.X + Control->Left() + x, sy = bg.Y + Control->Top() + y;
          // The bitmap holds red in bits 16 to 23 while a GDI colour holds it in the lowest byte,
          // so the channels are taken apart and put together again.
          if (sx >= 0 && sy >= 0 && sx < b.Width() && sy < b.Height()) SetPixelV(Dc, X + x, Y + y, RGB(
              (b.At(sx, sy) >> 16) & 0xFF, (b.At(sx, sy) >> 8) & 0xFF, b.At(sx, sy) & 0xFF));
        }
    } else {
      HBRUSH br = CreateSolidBrush(ColorToRGB(bg.Color));
      RECT r{X, Y, X + Control->Width(), Y + Control->Height()};
      FillRect(Dc, &r, br);
      DeleteObject(br);
    }
    return;
  }
  // With a border window the picture is larger than the control, and clipping to the control's
  // size would cut off its frame.
  if (!Provider || !Provider->BorderWindow()) IntersectClipRect(Dc, 0, 0, Control->Width(), Control->Height());
  if (!Control->HandleAllocated()) return;
  const HWND h = Control->Handle();
  const bool skinned = QueryWindowFlag(h, scIsSkinned);
  // A skinned control is told the target before it is asked to print, and the target is taken back
  // right after, because the device context does not outlive this picture.
  if (skinned) SendSuiteCommand(h, scSetPrintDC, reinterpret_cast<LPARAM>(Dc));
  SendMessageA(h, WM_PRINT, reinterpret_cast<WPARAM>(Dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
  if (skinned) SendSuiteCommand(h, scSetPrintDC, 0);
  for (int i = 0; i < Control->ControlCount(); ++i) {
    auto* c = dynamic_cast<TWinControl*>(Control->Controls(i));
    if (!c || !c->Visible()) continue;
    // Origin and clip region add up on the way down the tree. Saving and restoring around each
    // child keeps one child's shift and clip from reaching its siblings.
    const int saved = SaveDC(Dc);
    if (!(dynamic_cast<TCustomForm*>(c) && !c->Parent())) {
      // Children lie in the parent's client area.
      const TRect ca = GetClientAreaInWindow(h);
      // The shift is relative to the origin already set for the parent: a client area starting at
      // 4 and a child at Left 10 move the child's drawing by 14.
      OffsetViewportOrgEx(Dc, ca.Left + c->Left(), ca.Top + c->Top(), nullptr);
    }
    PaintTreeInto(Dc, c, 0, 0, nullptr);
    RestoreDC(Dc, saved);
  }
}
}  // namespace

void PaintControlTree(TkBitmap32& Bmp, TWinControl* Control, int X, int Y, TkFormProviderLink* Provider) {
  if (!Control) return;
  PaintThroughDc(Bmp, [&](HDC Dc) {
    OffsetViewportOrgEx(Dc, X, Y, nullptr);
    PaintTreeInto(Dc, Control, 0, 0, Provider);
  });
  if (Provider && Provider->BorderWindow()) {
    const TRect cr = Control->ClientRect();
    TRect r(cr.Left + Provider->ClientOffsetX(), cr.Top + Provider->ClientOffsetY(), cr.Right + Provider->ClientOffsetX(),
            std::min(cr.Bottom + Provider->ClientOffsetY(), Bmp.Height()));
    // GDI text and fills have left holes in the alpha of the client area. Only that area is made
    // opaque, so the border around it keeps its own soft alpha. The bounds are cut to the bitmap.
    for (int y = std::max(0, r.Top); y < r.Bottom; ++y)
      for (int x = std::max(0, r.Left); x < std::min(r.Right, Bmp.Width()); ++x) Bmp.At(x, y) |= 0xFF000000u;
  }
}

// Runs to the end before it returns. The cache has to be prepared before it is fetched, and
// without one the form gets no animation.
void PlayFormShowAnimation(TkFormProviderLink* Provider, int Time, uint8_t Alpha, TkcAnimType Mode) {
  TkAnimationScope running;
  if (!Provider || !Provider->Form()) return;
  TCustomForm* form = Provider->Form();
  Provider->PrepareCache();
  TkBitmap32* cache = Provider->CacheBitmap();
  if (!cache || cache->Empty()) return;
  const TRect wr = WindowRectOf(form->Handle());
  TkBitmap32 snapshot(cache->Width(), cache->Height());
  PaintControlTree(snapshot, form, 0, 0, Provider);
  SetWholeAlpha(snapshot, 255);
  // The form itself stays off the screen until the animation has shown its picture.
  SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);
  // A form with a border window appears with its shadow: the border window, over the form for
  // the time, carries the whole picture and fades in with it.
  TkBitmap32 framed;
  if (HWND border = Provider->TakeBorderWindow(snapshot, framed, true)) {
    TkWindowOverlay overlay(border);
    PlayShowAnimation(overlay, framed, Time, Alpha, Mode, false, SleepFn());
    Provider->InAnimation = false;
    if (form->AlphaBlend()) form->SetAlphaBlendValue(Alpha);
    // Painting is allowed again only once the animation has shown the full look, so the form does
    // not appear early underneath it.
    SendMessageA(form->Handle(), WM_SETREDRAW, 1, 0);
    AnimationRunning = false;
    Provider->ReleaseBorderWindow(true);
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
    Provider->AfterAnimation(true);
    return;
  }
  TkLayeredOverlay overlay;
  overlay.Place(TRect(wr.Left, wr.Top, wr.Left + snapshot.Width(), wr.Top + snapshot.Height()),
                InsertAfterFor(form->Handle()));
  PlayShowAnimation(overlay, snapshot, Time, Alpha, Mode, false, SleepFn());
  Provider->InAnimation = false;
  if (form->AlphaBlend()) form->SetAlphaBlendValue(Alpha);
  // The form goes directly beneath the overlay, which lives until this function returns. The form
  // therefore repaints while covered, and no gap is seen when the overlay disappears.
  SetWindowPos(form->Handle(), overlay.Handle(), 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  SendMessageA(form->Handle(), WM_SETREDRAW, 1, 0);
  AnimationRunning = false;
  RedrawWindow(form->Handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
  Provider->AfterAnimation(true);
}

TkcHideTimer& SharedHideTimer() {
  static TkcHideTimer t;
  return t;
}

void StartHideAnimation(std::unique_ptr<TkAnimOverlay> Overlay, TkBitmap32 Snapshot, int Time, HWND Wnd,
                        TkcAnimType Mode, uint8_t StartAlpha) {
  // When the application is terminating the whole fade runs inside this call; otherwise it goes on
  // in the timer after the return.
  const bool terminating = Application && Application->Terminated();
  SharedHideTimer().Start(
      std::move(Overlay), std::move(Snapshot), Time, Mode, StartAlpha,
      [Wnd] {
        if (!Wnd || !IsWindow(Wnd)) return;
        if (auto* p = reinterpret_cast<TkFormProviderLink*>(SendSuiteCommand(Wnd, scFindProvider))) p->AfterAnimation(false);
      },
      terminating, SleepFn());
}

// MDI children are not animated. The fade usually goes on after this returns, so it works on its
// own copy of the picture and not on the provider's cache.
void PlayFormHideAnimation(TkFormProviderLink* Provider) {
  if (!Provider || !Provider->Form() || Provider->Form()->FormStyle() == TFormStyle::fsMDIChild) return;
  TkBitmap32* cache = Provider->CacheBitmap();
  if (!cache || cache->Empty()) return;
  TkSkinManager* m = Provider->SkinManager();
  TCustomForm* form = Provider->Form();
  const uint8_t endAlpha = FormShownAlpha(form);
  TkAnimationScope running;
  if (!(Provider->ProviderState & fsImageReady)) Provider->PrepareCache();
  const auto& hide = m ? m->AnimEffects.FormHide : TkcAnimEffects().FormHide;
  // A form with a border window fades out with its shadow, in the border window, which goes at
  // the end (the provider hears of it through AfterAnimation).
  TkBitmap32 whole = *cache;
  SetWholeAlpha(whole, 255);
  TkBitmap32 framed;
  if (HWND border = Provider->TakeBorderWindow(whole, framed, false)) {
    // Clearing the style bit directly takes the form out of view without the messages and
    // repainting that ShowWindow would bring.
    SetWindowLongA(form->Handle(), GWL_STYLE, GetWindowLongA(form->Handle(), GWL_STYLE) & ~LONG(WS_VISIBLE));
    StartHideAnimation(std::make_unique<TkWindowOverlay>(border), std::move(framed), hide.Time, form->Handle(),
                       hide.Mode, endAlpha);
    return;
  }
  auto overlay = std::make_unique<TkLayeredOverlay>();
  const TRect wr = WindowRectOf(form->Handle());
  overlay->Place(TRect(wr.Left, wr.Top, wr.Left + cache->Width(), wr.Top + cache->Height()),
                 InsertAfterFor(form->Handle()));
  // The real form goes invisible at once; the overlay fades in its place.
  SetWindowLongA(form->Handle(), GWL_EXSTYLE, GetWindowLongA(form->Handle(), GWL_EXSTYLE) | LONG(WS_EX_LAYERED));
  // An opacity of 1 out of 255 makes the real form practically invisible while it still counts as
  // shown.
  SetLayeredWindowAttributes(form->Handle(), 0, 1, LWA_ALPHA);
  StartHideAnimation(std::move(overlay), std::move(whole), hide.Time, form->Handle(), hide.Mode, 255);
  // The visible bit must go before the layered style does. In the other order the form would be
  // back at full strength for a moment, behind the fading overlay.
  SetWindowLongA(form->Handle(), GWL_STYLE, GetWindowLongA(form->Handle(), GWL_STYLE) & ~LONG(WS_VISIBLE));
  SetWindowLongA(form->Handle(), GWL_EXSTYLE, GetWindowLongA(form->Handle(), GWL_EXSTYLE) & ~LONG(WS_EX_LAYERED));
}

namespace {
// The shared cover: a plain window of the library's own over the control, and the screen image
// under it.
class TCover : public TCustomControl {
public:
  explicit TCover(TComponent* Owner) : TCustomControl(Owner) {
    Tag = -98;
    SetCaption("kcOutputWindow");
    SetVisible(false);
    SetColor(TColor(0xFF00FF));
  }
  TkBitmap32 Picture;

protected:
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    // With a parent the cover stays an ordinary child window. The popup settings below are only
    // for a cover over a top-level control.
    if (Parent() || ParentWindow()) return;
    // Over a top-level window: a popup of the application's, topmost with a topmost owner.
    P.Style = WS_POPUP;
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    if (owner && owner->HandleAllocated() && (GetWindowLongA(owner->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST))
      P.ExStyle |= WS_EX_TOPMOST;
    if (Application) P.WndParent = Application->Handle();
  }
  void WndProc(TMessage& M) override {
    // Erasing and frame painting are swallowed because Paint fills the window with the picture,
    // and a background drawn in between would flicker on each frame.
    if (M.Msg == WM_ERASEBKGND) {
      M.Result = 1;
      return;
    }
    if (M.Msg == WM_NCPAINT) {
      M.Result = 0;
      return;
    }
    TCustomControl::WndProc(M);
  }
  void Paint() override {
    if (Picture.Empty()) return;
    BITMAPINFO bi = TopDownInfo32(Picture.Width(), Picture.Height());
    SetDIBitsToDevice(Canvas()->Handle(), 0, 0, DWORD(Picture.Width()), DWORD(Picture.Height()), 0, 0, 0,
                      UINT(Picture.Height()), Picture.Pixels().data(), &bi, DIB_RGB_COLORS);
  }
};
TCover* GCover = nullptr;
TkBitmap32 GCoverBitmap;

// Frames of the cross-fade go into the cover's picture and onto the screen at once.
class TCoverOverlay : public TkAnimOverlay {
public:
  // Handing out the cover's own picture lets the cross-fade mix straight into it, which saves a
  // full copy for each frame.
  TkBitmap32* FrameBuffer(int W, int H) override {
    if (!GCover) return nullptr;
    if (GCover->Picture.Width() != W || GCover->Picture.Height() != H) GCover->Picture.SetSize(W, H);
    return &GCover->Picture;
  }
  void Update(const TkBitmap32& Frame, uint8_t) override {
    if (!GCover) return;
    // When the frame was mixed in the cover's own picture it is already in place. The pixels alone
    // change nothing on the screen, so the window is invalidated and painted at once, without
    // waiting for the message loop.
    if (&Frame != &GCover->Picture) GCover->Picture = Frame;
    if (GCover->HandleAllocated()) {
      InvalidateRect(GCover->Handle(), nullptr, FALSE);
      UpdateWindow(GCover->Handle());
    }
  }
};
}  // namespace

bool ControlCoverShown() { return GCover != nullptr; }

// Also clears the stored screen image, so the next ShowControlCover takes a bitmap of the new
// control's size.
void FreeControlCover() {
  delete GCover;
  GCover = nullptr;
  GCoverBitmap = TkBitmap32();
}

// Freezes the control's present look on the screen, so that its skin can change underneath unseen.
// PlayControlChangeAnimation then fades from this picture and removes the cover.
void ShowControlCover(TWinControl* Control) {
  if (!Control || !Control->HandleAllocated()) return;
  const TRect wr = WindowRectOf(Control->Handle());
  if (GCoverBitmap.Empty()) GCoverBitmap.SetSize(Control->Width(), Control->Height());
  // The screen under the control, as it shows now, copied straight into the cover's picture: a
  // DIB in between cost two copies of fresh memory for every form a skin change covers.
  if (!GCoverBitmap.Empty()) {
    HDC into = CreateSurfaceDC(GCoverBitmap.Pixels().data(), GCoverBitmap.Width(), GCoverBitmap.Height(),
                               GCoverBitmap.Width() * 4);
    HDC screen = GetDC(nullptr);
    BitBlt(into, 0, 0, wr.Width(), wr.Height(), screen, wr.Left, wr.Top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    DeleteDC(into);
  }
  // The screen copy carries no usable alpha, so the picture is made opaque before it is shown or
  // mixed.
  SetWholeAlpha(GCoverBitmap, 255);
  if (!GCover) GCover = new TCover(Control);
  GCover->Picture = GCoverBitmap;
  // A child control's cover becomes its sibling, placed right after it and using the parent's
  // coordinates. A top-level control gets a popup in screen coordinates instead.
  if (Control->Parent()) {
    GCover->SetParent(Control->Parent());
    PlaceAfterSibling(GCover, Control);
    GCover->SetBoundsRect(Control->BoundsRect());
    GCover->HandleNeeded();
    ShowWindow(GCover->Handle(), SW_SHOWNA);
  } else {
    GCover->SetBoundsRect(wr);
    GCover->HandleNeeded();
    SetWindowPos(GCover->Handle(), GetWindow(Control->Handle(), GW_HWNDPREV), 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
}

// A form rises in its new look in a layered overlay where the system has these. Other controls
// cross-fade under a cover, which must have been put up before the change if the old look is to be
// seen; otherwise it is taken from the screen here.
void PlayControlChangeAnimation(TWinControl* Control, int Time, uint8_t Alpha, TkcAnimType Mode) {
  TkAnimationScope running;
  if (!Control || !Control->HandleAllocated()) return;
  auto* form = dynamic_cast<TCustomForm*>(Control);
  TkFormProviderLink* provider = form ? FindProvider(form) : nullptr;
  if (form && LayeredWindowsAvailable()) {
    // The new look rises over the form in an overlay of its own.
    if (provider) provider->PrepareCache();
    const TRect wr = WindowRectOf(form->Handle());
    TkBitmap32 look(wr.Width(), wr.Height());
    PaintControlTree(look, form, 0, 0, provider);
    SetWholeAlpha(look, 255);
    TkLayeredOverlay overlay;
    overlay.Place(wr, InsertAfterFor(form->Handle()));
    PlayShowAnimation(overlay, look, Time, Alpha, Mode, false, SleepFn());
    AnimationRunning = false;
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    return;
  }
  if (!GCover) ShowControlCover(Control);
  if (!GCover) return;
  // The cover shows the old look, the cross-fade's first frame, from now: painting the new look
  // takes the first frames' time instead of adding to the animation's.
  const double start = AnimationClock();
  TkBitmap32 look(Control->Width(), Control->Height());
  PaintControlTree(look, Control, 0, 0, nullptr);
  SetWholeAlpha(look, 255);
  TCoverOverlay cover;
  // The two looks can only be mixed when their sizes agree. If the control was resized meanwhile,
  // the new look replaces the old one in a single step.
  if (GCoverBitmap.Width() == look.Width() && GCoverBitmap.Height() == look.Height())
    PlayCoverCrossFade(cover, GCoverBitmap, look, Time, SleepFn(), start);
  else
    cover.Update(look, 255);
  AnimationRunning = false;
  // Turning redraw on also sets the visible style in the default window procedure, so a hidden
  // control must not get the message or it would appear.
  if (Control->Visible()) {
    SendMessageA(Control->Handle(), WM_SETREDRAW, 1, 0);
    RedrawWindow(Control->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  }
  (void)Alpha;
  (void)Mode;
  // The cover goes last, after the redraw above has painted the control beneath it, so the old
  // pixels do not flash up in between.
  FreeControlCover();
}

}  // namespace skin
