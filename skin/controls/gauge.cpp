/*
 * Draws a progress gauge as text, bar, pie or needle, either from skin sections or in plain
 * colours when no skin is active. Setters store a value and ask for a repaint; Paint then composes
 * the picture off screen and copies it over in one go. An animated bar also has a timer that moves
 * a glint along it and paints straight onto the parent's window between ordinary paints. The
 * finished bar without glint and text is kept in FBarCache, so a tick need not build it again, and
 * whatever changes its look must drop that cache.
 */
#include "skin/controls/gauge.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "classlib/sysutils.h"
#include "classlib/typinfo.h"
#include "skin/controls/box_shared.h"
#include "skin/controls/control_frame.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_border.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_png.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"

namespace skin {

namespace {

constexpr unsigned char GaugeGlintPng[] = {
#include "skin/controls/gauge_glint_png.inc"
};

// Pixels of a percentage of a length, truncated.
int GaugePixelsOf(int Percent, int Length) { return int(std::trunc(Percent * double(Length) * 0.01)); }

bool GaugeIsBar(TkGaugeKind K) { return K == TkGaugeKind::gkHorizontalBar || K == TkGaugeKind::gkVerticalBar; }

// A canvas over a device context for one drawing, in the gauge's font.
class TGaugeDcCanvas {
public:
  TGaugeDcCanvas(HDC Dc, TFont* Font) {
    FCanvas.Lock();
    FCanvas.SetHandle(Dc);
    if (Font) FCanvas.Font()->Assign(Font);
  }
  ~TGaugeDcCanvas() {
    // The DC belongs to the caller, so the canvas lets go of it before it is destroyed.
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
  }
  TCanvas& operator*() { return FCanvas; }
  TCanvas* operator->() { return &FCanvas; }

private:
  TCanvas FCanvas;
};

// Every colour channel of Dst exclusive-or'ed with Src's (SRCINVERT); the result is opaque.
void GaugeInvertInto(TkBitmap32& Dst, const TkBitmap32& Src) {
  auto& d = Dst.Pixels();
  const auto& s = Src.Pixels();
  // Black leaves the target as it is and white inverts it. The loop stops at the shorter of the
  // two bitmaps.
  for (size_t i = 0; i < d.size() && i < s.size(); ++i) d[i] = ((d[i] ^ s[i]) & 0x00FFFFFFu) | 0xFF000000u;
}

}  // namespace

// Decoded once, at the first call. If decoding fails the picture stays empty, and BuildGlint then
// leaves its strip transparent.
const TkBitmap32& GaugeGlintPicture() {
  static const TkBitmap32 picture = [] {
    TPNGGraphic g;
    try {
      g.LoadFromString(std::string(reinterpret_cast<const char*>(GaugeGlintPng), sizeof GaugeGlintPng));
    } catch (...) {
      return TkBitmap32();
    }
    return g.Bitmap;
  }();
  return picture;
}

TkGauge::TkGauge(TComponent* AOwner) : TkSkinned(AOwner, TkControlKind::Gauge, false) {
  // Lets a gauge created directly in code work without RegisterSkinControls; later calls do
  // nothing.
  RegisterGaugeControls();
  SetBounds(Left(), Top(), 120, 30);
  // The gauge covers its whole rectangle, so the parent need not paint beneath it.
  FControlStyle.Include(csOpaque);
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(GlintStep);
  FTimer->SetOnTimer([this](TObject*) { AnimationTick(); });
  FSkinData->SetupSkinState();
}

TkGauge::~TkGauge() {
  // Goes before the members are torn down, since a tick uses FSkinData and the bitmaps.
  delete FTimer;
  FTimer = nullptr;
}

void TkGauge::Loaded() {
  TkSkinned::Loaded();
  // std::clamp needs low <= high, and a layout can supply a reversed range, so that case is left
  // alone.
  if (FMinValue <= FMaxValue) FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
  // SetAnimated returns early when a layout repeats the current value, so the timer gets its start
  // here.
  if (FAnimated && !BoxDesigning(this) && !FTimer->Enabled()) FTimer->SetEnabled(true);
}

// ---- values ----

int TkGauge::PercentDone() const {
  // 64-bit: (Progress - MinValue) x 100 does not fit 32 bits for wide ranges
  const int64_t span = int64_t(FMaxValue) - FMinValue;
  // An empty range reads as 0 percent instead of dividing by zero.
  if (span == 0) return 0;
  // Truncates: a progress of 100 in the range 0..300 gives 33.
  return int((int64_t(FProgress) - FMinValue) * 100 / span);
}

std::string TkGauge::DisplayText() {
  std::string text = std::to_string(FCalcPercents ? PercentDone() : FProgress) + FSuffix;
  // The handler may rewrite the text, suffix included. This runs for each drawing, and a bar can
  // ask for the text twice in one paint.
  if (OnPaintText) OnPaintText(this, text);
  return text;
}

void TkGauge::SetKind(TkGaugeKind V) {
  if (FKind == V) return;
  FKind = V;
  Refresh();
}

void TkGauge::SetCalcPercents(bool V) {
  if (FCalcPercents == V) return;
  FCalcPercents = V;
  FSkinData->RedrawOwner(false);
}

void TkGauge::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  Refresh();
}

void TkGauge::SetBackColor(TColor V) {
  if (FBackColor == V) return;
  FBackColor = V;
  Refresh();
}

void TkGauge::SetForeColor(TColor V) {
  if (FForeColor == V) return;
  FForeColor = V;
  Repaint();
}

void TkGauge::SetShowText(bool V) {
  if (FShowText == V) return;
  FShowText = V;
  Refresh();
}

void TkGauge::SetSuffix(const std::string& V) {
  if (FSuffix == V) return;
  FSuffix = V;
  FSkinData->RedrawOwner(false);
}

void TkGauge::SetProgressSkin(const std::string& V) {
  if (FProgressSkin == V) return;
  FProgressSkin = V;
  // The cached bar is recognised by its size alone, so it would otherwise go on showing the old
  // section.
  FBarCache.reset();
  FSkinData->BackgroundDirty = true;
  Repaint();
}

void TkGauge::SetAnimated(bool V) {
  if (FAnimated == V) return;
  FAnimated = V;
  // At design time the setting is stored but no glint runs.
  if (BoxDesigning(this)) return;
  FBarCache.reset();
  FTimer->SetEnabled(V);
  if (!V) FSkinData->RedrawOwner(false);
}

void TkGauge::SetMinValue(int V) {
  if (V == FMinValue) return;
  // While a layout loads, the limits arrive one at a time and may cross for a moment, so the check
  // waits until loading is over.
  if (V > FMaxValue && !ControlLoading(this))
    throw EInvalidOperation(Format("Value must be between %d and %d", {-2147483647, int64_t(FMaxValue) - 1}));
  FMinValue = V;
  // Progress is pulled up to the new minimum directly, without going through SetProgress, so
  // OnChange does not fire.
  if (FProgress < V) FProgress = V;
  Refresh();
}

void TkGauge::SetMaxValue(int V) {
  if (V == FMaxValue) return;
  if (V < FMinValue && !ControlLoading(this))
    throw EInvalidOperation(Format("Value must be between %d and %d", {int64_t(FMinValue) + 1, 2147483647}));
  FMaxValue = V;
  if (FProgress > V) FProgress = V;
  Refresh();
}

void TkGauge::SetProgress(int V) {
  // a layout may give the value before its range; the range holds it once both are read
  if (!ControlLoading(this)) V = std::clamp(V, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
  if (V == FProgress) return;
  const int before = PercentDone();
  FProgress = V;
  // Compares whole percentages: in the range 0..1000 a step from 500 to 505 stays at 50 and draws
  // nothing, though OnChange still fires.
  if (PercentDone() != before) {
    if (!BroadcastingSkin) FSkinData->BackgroundDirty = true;
    Refresh();
  }
  if (OnChange) OnChange(this);
}

// ---- painting ----

TRect TkGauge::FaceRect() const {
  const int d = FBorderStyle == TBorderStyle::bsSingle ? 1 : 0;
  return TRect(d, d, Width() - d, Height() - d);
}

// Serves both paint paths. Unskinned fills the area around a pie or needle with Color; the skinned
// path leaves it out, since the skin's face is already there.
void TkGauge::PaintShapeKind(HDC Dc, TRect R, bool Unskinned) {
  TGaugeDcCanvas c(Dc, nullptr);
  const int p = PercentDone();
  switch (FKind) {
    case TkGaugeKind::gkText:
      c->Brush()->SetColor(FBackColor);
      c->FillRect(R);
      break;
    case TkGaugeKind::gkHorizontalBar:
    case TkGaugeKind::gkVerticalBar: {
      c->Brush()->SetColor(FBackColor);
      c->FillRect(R);
      const bool h = FKind == TkGaugeKind::gkHorizontalBar;
      const int len = h ? R.Width() : R.Height();
      // The extra pixel offsets truncation and the min keeps the bar inside: for a length of 118,
      // 47 percent gives 55 and 100 percent gives 119, cut to 118. Vertical bars grow from the
      // bottom.
      const int f = std::min(GaugePixelsOf(p, len + 1), len);
      if (f >= 1) {
        c->Brush()->SetColor(FForeColor);
        c->FillRect(h ? TRect(R.Left, R.Top, R.Left + f, R.Bottom) : TRect(R.Left, R.Bottom - f, R.Right, R.Bottom));
      }
      break;
    }
    case TkGaugeKind::gkPie: {
      if (Unskinned) {
        c->Brush()->SetColor(Color());
        c->FillRect(R);
      }
      const int g = FBorderStyle == TBorderStyle::bsSingle ? 1 : 0;
      c->Brush()->SetColor(FBackColor);
      c->Pen()->SetColor(FForeColor);
      c->Ellipse(R.Left, R.Top, R.Right + g, R.Bottom + g);
      if (p > 0) {
        // Turns the percentage into a clockwise angle from the top. At 25 percent the angle is pi,
        // which puts the point at the right edge, half way down. GDI draws counter-clockwise from
        // there to the top centre, which fills the upper right quarter. At 100 percent both points
        // coincide and the whole ellipse is filled.
        const double a = (p / 50.0 + 0.5) * std::numbers::pi;
        c->Brush()->SetColor(FForeColor);
        c->Pie(R.Left, R.Top, R.Right + g, R.Bottom + g, int(std::lround((1 - std::cos(a)) * Width() / 2)),
               int(std::lround((1 - std::sin(a)) * Height() / 2)), Width() / 2, 0);
      }
      break;
    }
    case TkGaugeKind::gkNeedle: {
      if (Unskinned) {
        c->Brush()->SetColor(Color());
        c->FillRect(R);
      }
      c->Brush()->SetColor(FBackColor);
      c->Pen()->SetColor(FForeColor);
      // The ellipse is about twice as high as the face, so its upper half fills the face and its
      // centre lies on the base line.
      c->Pie(R.Left, R.Top, R.Right, R.Top + 2 * R.Height() - 1, R.Right, R.Bottom - 1, R.Left, R.Bottom - 1);
      c->MoveTo(R.Left, R.Bottom - 1);
      c->LineTo(R.Right, R.Bottom - 1);
      if (p > 0) {
        // The needle sweeps from left to right over half a turn: at 50 percent the angle is pi/2,
        // so it points from the middle of the base line straight up.
        const double a = p / 100.0 * std::numbers::pi;
        c->MoveTo(Width() / 2, R.Bottom - 1);
        c->LineTo(int(std::lround((1 - std::cos(a)) * (Width() / 2))), int(std::lround((1 - std::sin(a)) * (R.Bottom - 1))));
      }
      break;
    }
  }
}

void TkGauge::PaintUnskinned() {
  const int W = Width(), H = Height();
  const TRect R = FaceRect();
  TkBitmap32 face(W, H, 0xFF000000u);
  TkBitmap32 shape(W, H, 0xFF000000u);
  {
    TkBitmapDc dc(shape);
    if (dc.Dc()) {
      PaintShapeKind(dc.Dc(), R, true);
      dc.StoreInto(shape);
    }
  }
  // The face starts out black, so this first pass simply takes over the shape's colours.
  GaugeInvertInto(face, shape);
  if (FShowText) {
    // white text on black, laid over the face so that it shows in the inverse of what lies below
    TkBitmap32 text(W, H, 0xFF000000u);
    TkBitmapDc dc(text);
    if (dc.Dc()) {
      {
        TGaugeDcCanvas c(dc.Dc(), Font());
        c->Font()->SetColor(clWhite);
        c->Brush()->SetStyle(bsClear);
        const std::string s = DisplayText();
        const TSize e = c->TextExtent(s);
        c->TextRect(R, (R.Width() - e.cx + 1) / 2, (R.Height() - e.cy + 1) / 2, s);
      }
      dc.StoreInto(text);
      // White letters invert what is below them: on a white background they come out black, and
      // the text changes colour where the bar's edge crosses it.
      GaugeInvertInto(face, text);
    }
  }
  BlitToDc(Canvas()->Handle(), 0, 0, W, H, face, 0, 0);
}

void TkGauge::BuildGlint(int T) {
  // T is the bar's thickness. The strip is kept until that changes, so ticks do not stretch the
  // picture again.
  if (FGlintBitmap && FGlintBitmap->Width() == GlintWidth && FGlintBitmap->Height() == T) return;
  const TkBitmap32& pic = GaugeGlintPicture();
  FGlintBitmap = std::make_unique<TkBitmap32>(GlintWidth, std::max(T, 0), 0);
  if (pic.Empty() || T <= 0) return;
  TRect src(0, 0, pic.Width(), pic.Height());
  // A thin bar takes a slice from the middle instead of squeezing the picture: with a picture 30
  // high and T of 20, the slice starts at 10 / 2 + 1 = 6. A thicker bar stretches the whole
  // picture.
  if (T < pic.Height()) {
    int top = (pic.Height() - T) / 2 + 1;
    if (top + T > pic.Height()) top = 0;
    src = TRect(0, top, pic.Width(), top + T);
  }
  StretchRect(*FGlintBitmap, TRect(0, 0, GlintWidth, T), pic, src);
}

void TkGauge::PaintSkinnedBar(TkBitmap32& Cache) {
  TkCommonData& D = *FSkinData;
  TkSkinManager* m = D.SkinManager();
  if (!m) return;
  const TRect R = FaceRect();
  const bool vertical = FKind == TkGaugeKind::gkVerticalBar;
  std::string S = FProgressSkin;
  // An animated vertical bar uses the horizontal section because it is painted lying down and
  // turned upright at the end.
  if (S.empty()) S = vertical && !FAnimated ? "PROGRESSV" : "PROGRESSH";
  int s = m->FindSectionIndex(S);
  // A skin without a vertical section falls back to the horizontal one, but not when ProgressSkin
  // names a section.
  if (s < 0 && vertical && FProgressSkin.empty() && S == "PROGRESSV") {
    S = "PROGRESSH";
    s = m->FindSectionIndex(S);
  }
  if (s < 0) return;  // no bar section: text and face only
  const int p = PercentDone();
  const bool reserved = m->gd()[size_t(s)].ReservedBoolean;
  const unsigned textFlags = DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  const std::string text = FShowText ? DisplayText() : std::string();
  const TkTextFont font = TextFontOf(Font());
  if (vertical && !FAnimated) {
    const int c = std::min(GaugePixelsOf(p, R.Height()), R.Height());
    if (c <= 0) return;
    TkBitmap32 bar(R.Width(), c);
    // The face already in Cache serves as the background, offset to where the bar will stand, so
    // that see-through parts of the section match it.
    const TkcCacheInfo own = BuildCacheInfo(&Cache, 0, 0);
    PaintSectionItem(s, S, own, 0, TRect(0, 0, bar.Width(), c), TPoint(R.Left, R.Bottom - c), bar, m);
    if (FShowText) {
      const int top = R.Bottom - c;
      // The rectangle is the whole gauge in the bar's coordinates, so the letters land on the same
      // pixels as the caption drawn earlier, now in the bar section's look. With R.Left = 1 and a
      // width of 120 it runs from -1 to 119.
      DrawSectionText(bar, text, Enabled(), TRect(-R.Left, -top, Width() - R.Left, Height() - top), textFlags, s, 0, m,
                      Font()->Color(), font);
    }
    CopyRect(Cache, R.Left, R.Bottom - c, bar, TRect(0, 0, bar.Width(), c));
    return;
  }
  // From here on the bar lies flat whatever its kind: L runs along it and T across it.
  const int L = vertical ? R.Height() : R.Width();
  const int T = vertical ? R.Width() : R.Height();
  const int f = std::min(GaugePixelsOf(p, L), L);
  if (f <= 0 || T <= 0) return;
  TkBitmap32 bar(f, T);
  if (FBarCache && FBarCache->Width() == f && FBarCache->Height() == T) {
    bar = *FBarCache;
  } else {
    // A vertical bar is turned afterwards, so the face's pixels would not line up with it and are
    // not copied.
    if (!vertical) CopyRect(bar, 0, 0, Cache, TRect(R.Left, R.Top, R.Left + f, R.Top + T));
    const TkcCacheInfo own = BuildCacheInfo(&bar, 0, 0);
    if (reserved)
      PaintSectionBackground(s, S, own, 0, TRect(0, 0, f, T), TPoint(0, 0), bar, m, -1, -1, clSkinKey);
    else
      PaintSectionItem(s, S, own, 0, TRect(0, 0, f, T), TPoint(0, 0), bar, m);
    // Stored before glint and text are added, so that neither gets baked into the cached bar.
    FBarCache = std::make_unique<TkBitmap32>(bar);
  }
  if (FAnimated && GlintPos < f + GlintWidth) {
    BuildGlint(T);
    // Cuts the glint to the filled part. With GlintPos at -10 it shows from 0 to GlintWidth - 10,
    // and the source starts 10 pixels into the strip. At -GlintWidth nothing is left and the step
    // is skipped.
    const TRect dst(std::max(GlintPos, 0), 0, std::min(GlintPos + GlintWidth, f), T);
    if (dst.Width() > 0) {
      const TRect src(dst.Left - GlintPos, 0, dst.Right - GlintPos, T);
      const int lrgn = m->FindMaskInherited(s, S, "LRGN");
      if (lrgn >= 0 && !reserved) {
        TkBitmap32 mask(f, T, 0xFFFFFFFFu);
        PaintMaskNineSlice(mask, TRect(0, 0, f, T), EmptyCacheInfo, m->ma()[size_t(lrgn)], 0, false);
        // The strip is first placed on a bitmap as large as the bar, so that glint, mask and bar
        // share the same coordinates.
        TkBitmap32 placed(f, T, 0);
        CopyRect(placed, dst.Left, 0, *FGlintBitmap, src);
        BlendArgbThroughMask(bar, placed, mask, dst);
      } else {
        DrawAlphaImage(dst, src, bar, FGlintBitmap.get(), EmptyCacheInfo, false, clNoTint, 0, false);
      }
    }
  }
  if (vertical) {
    // Turned before the text is drawn, so that the text stays level.
    TkBitmap32 upright = RotateBitmap90(bar, false);
    if (FShowText) {
      const int top = R.Bottom - f;
      DrawSectionText(upright, text, Enabled(), TRect(-R.Left, -top, Width() - R.Left, Height() - top), textFlags, s, 0,
                      m, Font()->Color(), font);
    }
    CopyRect(Cache, R.Left, R.Bottom - upright.Height(), upright, TRect(0, 0, upright.Width(), upright.Height()));
  } else {
    if (FShowText)
      DrawSectionText(bar, text, Enabled(), TRect(-R.Left, -R.Top, Width() - R.Left, Height() - R.Top), textFlags, s, 0,
                      m, Font()->Color(), font);
    CopyRect(Cache, R.Left, R.Top, bar, TRect(0, 0, f, T));
  }
}

void TkGauge::PaintSkinnedProgress(TkBitmap32& Cache, const TkcCacheInfo&) {
  TkCommonData& D = *FSkinData;
  // Drawn over the whole face first. A bar then covers its part of the caption and draws that part
  // again itself, which leaves this one visible beside the bar.
  if (FShowText)
    DrawControlCaption(Cache, DisplayText(), Enabled(), TRect(0, 0, Width(), Height()),
                       DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, D, false, Font()->Color(), TextFontOf(Font()));
  if (GaugeIsBar(FKind)) {
    PaintSkinnedBar(Cache);
  } else if (FKind == TkGaugeKind::gkPie || FKind == TkGaugeKind::gkNeedle) {
    TkBitmapDc dc(Cache);
    if (dc.Dc()) {
      PaintShapeKind(dc.Dc(), FaceRect(), false);
      dc.StoreInto(Cache);
    }
  }
}

void TkGauge::PaintSkinnedFace() {
  TkCommonData& D = *FSkinData;
  D.PrepareCacheBitmap();
  if (!D.CacheBitmap) return;
  TkBitmap32& cache = *D.CacheBitmap;
  TkcCacheInfo bg;
  D.GetParentCacheInfo(bg);
  const TRect all(0, 0, Width(), Height());
  const TkGeneralData* s = BoxSection(D);
  // For such a section the border mask goes on last, so that it lies over the ends of the bar.
  // Otherwise background and border are painted together before the progress.
  if (s && s->ReservedBoolean && GaugeIsBar(FKind)) {
    PaintSkinDataBackground(D, bg, 0, all, TPoint(Left(), Top()), cache);
    PaintSkinnedProgress(cache, bg);
    TkSkinManager* m = D.SkinManager();
    if (m && m->IsMaskIndexValid(D.BorderMaskIndex))
      PaintMaskNineSlice(cache, all, bg, m->ma()[size_t(D.BorderMaskIndex)], 0, true);
  } else {
    PaintSkinDataItem(D, bg, 0, all, TPoint(Left(), Top()), cache, true);
    PaintSkinnedProgress(cache, bg);
  }
  D.BackgroundDirty = false;
}

void TkGauge::Paint() {
  // painted, so seen: a glint that rested while the gauge was hidden or empty goes on
  if (FAnimated && !BoxDesigning(this) && !FTimer->Enabled() && FProgress > 0 && FSkinData->HasActiveSkin(true))
    FTimer->SetEnabled(true);
  if (Width() <= 0 || Height() <= 0) return;
  TkCommonData& D = *FSkinData;
  if (!D.HasActiveSkin(true)) {
    PaintUnskinned();
    return;
  }
  // A gauge whose parent is updating puts off its real painting; scParentUpdateDone brings the
  // repaint.
  if (D.IsUpdating()) {
    SetPixel(Canvas()->Handle(), 0, 0, RGB(255, 0, 255));
    return;
  }
  PaintSkinnedFace();
  if (!D.CacheBitmap) return;
  FillControlCorners(D, 0, AllCorners);
  BlitToDc(Canvas()->Handle(), 0, 0, Width(), Height(), *D.CacheBitmap, 0, 0);
  D.CacheBitmap.reset();  // made again for each skinned paint
}

void TkGauge::AnimationTick() {
  TkCommonData& D = *FSkinData;
  if (!D.HasActiveSkin(true)) {
    FTimer->SetEnabled(false);
    return;
  }
  TWinControl* p = Parent();
  if (!(Visible() && FProgress > 0 && p && p->HandleAllocated() && IsWindowVisible(p->Handle()))) {
    // nothing of the glint can be seen: the timer rests until the gauge is painted again
    FTimer->SetEnabled(false);
    return;
  }
  // AnimTime counts GlintStep per tick. Once it passes GlintPeriod the glint starts again just
  // outside the near end.
  if (AnimTime > GlintPeriod) {
    GlintPos = -GlintWidth;
    AnimTime = 0;
  }
  AnimTime += GlintStep;
  const int L = FKind == TkGaugeKind::gkVerticalBar ? Height() : Width();
  // Past the end there is nothing to draw, so the ticks only count until the next round begins.
  if (GlintPos >= L) return;
  {
    // straight onto the screen, not through an invalidation
    PaintSkinnedFace();
    if (D.CacheBitmap) {
      FillControlCorners(D, 0, AllCorners);
      // A graphic control has no window of its own, so the picture goes onto the parent's DC at
      // the gauge's position.
      HDC dc = GetDC(p->Handle());
      BlitToDc(dc, Left(), Top(), Width(), Height(), *D.CacheBitmap, 0, 0);
      ReleaseDC(p->Handle(), dc);
      D.CacheBitmap.reset();
    }
  }
  // The step grows with the length, so long bars are crossed in about the same time as one
  // another; the floor of 15 pixels keeps short bars from crawling.
  GlintPos += std::max(15, int(std::nearbyint(L * 44.0 / GlintPeriod)));
}

bool TkGauge::OpeningMessage(TMessage& M) {
  if (M.Msg != SuiteMessage) return false;
  TkCommonData* D = FSkinData.get();
  if (const std::optional<bool> common = CommonSuiteAnswer(*D, M)) return *common;
  // Skin messages from a manager other than the gauge's own are passed over below.
  const bool own = FromOwnManager(*D, M.LParam);
  switch (BoxSubCommand(M)) {
    case scSkinUnloaded:
      if (!own) return false;
      // The timer stops before the skin goes; scRepaintSkin starts it again when a new one
      // arrives.
      if (FAnimated) FTimer->SetEnabled(false);
      FBarCache.reset();
      CommonControlMessage(M, D);
      Repaint();
      return true;
    case scRepaintSkin:
      if (!own) return false;
      FBarCache.reset();
      CommonControlMessage(M, D);
      Repaint();
      if (FAnimated && !BoxDesigning(this)) FTimer->SetEnabled(true);
      return true;
    case scParentUpdateDone:
      if (D->IsUpdating()) {
        // The lock is released before the repaint, since Paint does not draw the gauge while it
        // counts as updating.
        D->PaintLocked = false;
        Repaint();
      }
      return true;
    case scDropCaches:
      FBarCache.reset();
      // Drops the bar but leaves the message to further handling.
      return false;
    default:
      return false;
  }
}

void RegisterGaugeControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlFrameTypes();
    RegisterEnum<TkGaugeKind>("TkGaugeKind", {"gkText", "gkHorizontalBar", "gkVerticalBar", "gkPie", "gkNeedle"});
    // A layout leaves out values equal to these defaults, so they have to agree with what a newly
    // made gauge holds; otherwise saving and loading would change it.
    DefineClass<TkGauge, TGraphicControl>("TkGauge")
        .Property("Kind", &TkGauge::Kind, &TkGauge::SetKind).Default(TkGaugeKind::gkHorizontalBar)
        .Event("OnChange", &TkGauge::OnChange)
        .Property("CalcPercents", &TkGauge::CalcPercents, &TkGauge::SetCalcPercents).Default(true)
        .Property("BorderStyle", &TkGauge::BorderStyle, &TkGauge::SetBorderStyle).Default(TBorderStyle::bsSingle)
        .Property("Animated", &TkGauge::Animated, &TkGauge::SetAnimated).Default(true)
        .ObjectProperty("SkinData", &TkGauge::SkinData, nullptr)
        .Property("BackColor", &TkGauge::BackColor, &TkGauge::SetBackColor).Default(clWhite)
        .Property("ForeColor", &TkGauge::ForeColor, &TkGauge::SetForeColor)
        .Property("MinValue", &TkGauge::MinValue, &TkGauge::SetMinValue).Default(0)
        .Property("MaxValue", &TkGauge::MaxValue, &TkGauge::SetMaxValue).Default(100)
        .Property("Progress", &TkGauge::Progress, &TkGauge::SetProgress).Default(47)
        .Property("ProgressSkin", &TkGauge::ProgressSkin, &TkGauge::SetProgressSkin)
        .Property("ShowText", &TkGauge::ShowText, &TkGauge::SetShowText).Default(true)
        .Property("Suffix", &TkGauge::Suffix, &TkGauge::SetSuffix).Default(std::string("%"))
        .Event("OnPaintText", &TkGauge::OnPaintText, "TPrintTextEvent");
  });
}

}  // namespace skin
