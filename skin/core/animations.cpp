#include "skin/core/animations.h"

#include <algorithm>
#include <cmath>

namespace skin {

bool AnimationRunning = false;

namespace {
TRect RoundRect(double l, double t, double r, double b) {
  return TRect(RoundEven(l), RoundEven(t), RoundEven(r), RoundEven(b));
}
}  // namespace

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
  std::fill(Frame.Pixels().begin(), Frame.Pixels().end(), 0u);
  StretchRect(Frame, Pass.Rect, Snapshot, TRect(0, 0, Snapshot.Width(), Snapshot.Height()));
}

void PlayShowAnimation(TkAnimOverlay& Overlay, const TkBitmap32& Snapshot, int Time, uint8_t Alpha, TkcAnimType Mode,
                       bool Dialog, const TkSleep& Sleep) {
  TkAnimationScope running;
  if (Snapshot.Empty()) return;
  const auto passes = ShowAnimationPasses(Time, Alpha, Mode, Snapshot.Width(), Snapshot.Height(), Dialog);
  TkBitmap32 frame(Snapshot.Width(), Snapshot.Height());
  Overlay.Update(Snapshot, passes.empty() ? Alpha : 0);
  bool first = true;
  for (const auto& p : passes) {
    if (p.Zoomed || first) ComposeAnimFrame(frame, Snapshot, p);
    first = false;
    Overlay.Update(frame, p.Alpha);
    if (Sleep) Sleep(12);
  }
  Overlay.Update(Snapshot, Alpha);
}

void PlayCoverCrossFade(TkAnimOverlay& Cover, const TkBitmap32& Old, const TkBitmap32& New, int Time,
                        const TkSleep& Sleep) {
  TkAnimationScope running;
  if (Old.Empty() || New.Empty() || Old.Width() != New.Width() || Old.Height() != New.Height()) return;
  TkBitmap32 frame = New;
  const auto weights = CrossFadeWeights(Time);
  for (size_t i = 0; i < weights.size(); ++i) {
    MixBitmapsByWeight(frame, Old, New, nullptr, uint16_t(weights[i]));
    Cover.Update(frame, 255);
    if (Sleep && i + 1 < weights.size()) Sleep(12);
  }
  Cover.Update(New, 255);
}

TkcHideTimer::~TkcHideTimer() { Finish(); }

void TkcHideTimer::Start(std::unique_ptr<TkAnimOverlay> Overlay, TkBitmap32 Snapshot, int Time, TkcAnimType Mode,
                         uint8_t StartAlpha, std::function<void()> AfterAnimation, bool Terminating,
                         const TkSleep& Sleep) {
  Finish();  // an earlier overlay goes first
  FPasses = HideAnimationPasses(Time, StartAlpha, Mode, Snapshot.Width(), Snapshot.Height());
  if (FPasses.empty() || !Overlay) return;
  FOverlay = std::move(Overlay);
  FSnapshot = std::move(Snapshot);
  FAfter = std::move(AfterAnimation);
  FIndex = 0;
  FOverlay->Update(FSnapshot, StartAlpha);
  if (Terminating) {
    while (FOverlay) {
      Step();
      if (Sleep) Sleep(12);
    }
    return;
  }
  SetInterval(12);
  SetOnTimer([](TkcThreadedTimer* T) { static_cast<TkcHideTimer*>(T)->Step(); });
  Step();
  SetEnabled(true);
}

void TkcHideTimer::Step() {
  if (!FOverlay) return;
  if (FIndex >= FPasses.size()) {
    SetInterval(65535);
    SetOnTimer(nullptr);
    Finish();
    return;
  }
  const TkAnimPass& p = FPasses[FIndex];
  if (p.Zoomed || FIndex == 0) ComposeAnimFrame(FFrame, FSnapshot, p);
  FOverlay->Update(FFrame, p.Alpha);
  ++FIndex;
}

void TkcHideTimer::Finish() {
  if (FAfter) {
    auto after = std::move(FAfter);
    FAfter = nullptr;
    after();
  }
  FOverlay.reset();
  FSnapshot = TkBitmap32();
  FFrame = TkBitmap32();
}

}  // namespace skin
