/*
 * Resizes a 32-bit bitmap with a choice of filters in two passes, first across into a work bitmap,
 * then down into the result. For each pass BuildContributors lists, per target pixel, the source
 * pixels and fixed-point weights to add up; all four channels, alpha included, are treated alike.
 */
#include "skin/core/resample.h"

#include <cmath>

namespace skin {

namespace {
float Support(ResampleFilter F) {
  switch (F) {
    // Slightly over half a pixel, so that a distance of exactly 0.5, which Weight accepts, is not
    // cut off by BuildContributors.
    case ResampleFilter::Box: return 0.51f;
    case ResampleFilter::Triangle:
    case ResampleFilter::Hermite: return 1.0f;
    case ResampleFilter::Bell: return 1.5f;
    case ResampleFilter::BSpline:
    case ResampleFilter::Mitchell: return 2.0f;
    case ResampleFilter::Lanczos: return 3.0f;
  }
  return 1.0f;
}

// The weight at signed distance X (single precision, constants in extended precision).
float Weight(ResampleFilter F, float X) {
  // Triangle, for one, goes negative past distance 1, so callers must drop distances outside
  // Support first.
  const float h = std::fabs(X);
  switch (F) {
    case ResampleFilter::Box: return (X > -0.5f && X <= 0.5f) ? 1.0f : 0.0f;
    case ResampleFilter::Triangle: return 1.0f - h;
    case ResampleFilter::Hermite: return h * h * (2 * h - 3) + 1;
    case ResampleFilter::Bell: return h < 0.5f ? 0.75f - h * h : 0.5f * (h - 1.5f) * (h - 1.5f);
    case ResampleFilter::BSpline:
      return h < 1 ? float(h * h * (h / 2 - 1) + 2.0L / 3) : float((2 - h) * (2 - h) * (2 - h) / 6.0L);
    case ResampleFilter::Lanczos: {
      if (h == 0) return 1.0f;
      const float pi = float(M_PI);
      return std::sin(pi * h) * std::sin(h) / (pi * h * h);
    }
    case ResampleFilter::Mitchell:
      return h < 1 ? float(h * h * (7.0L / 6 * h - 2) + 8.0L / 9)
                   : float(h * h * (2 - 7.0L / 18 * h) - 10.0L / 3 * h + 16.0L / 9);
  }
  return 0;
}
}  // namespace

TkContributorList BuildContributors(int DstSize, int SrcSize, ResampleFilter F) {
  TkContributorList list(size_t(std::max(0, DstSize)));
  const float s = Support(F);
  const float scale = DstSize < SrcSize ? float(DstSize) / float(SrcSize) : 1.0f;
  // Shrinking widens the window: 100 to 50 gives scale 0.5, so Triangle reaches 2 source pixels
  // each way. Pixels at distance 0, 1 and 2 then weigh 32768, 16384 and nothing, which adds up to
  // 65536, or 1.0.
  const float width = s / scale;
  for (int i = 0; i < DstSize; ++i) {
    const float centre = float(int64_t(SrcSize) * i) / float(DstSize);
    for (int j = int(std::floor(centre - width)); j <= int(std::ceil(centre + width)); ++j) {
      const float x = (centre - float(j)) * scale;
      if (std::fabs(x) >= s) continue;
      const float w = Weight(F, x);
      if (w == 0) continue;
      // Indexes past the ends are mirrored: with 10 source pixels, -1 reads 1 and 10 reads 9. The
      // clamp catches windows that reach beyond the mirrored image too.
      int idx = j < 0 ? -j : (j >= SrcSize ? 2 * SrcSize - 1 - j : j);
      idx = std::clamp(idx, 0, SrcSize - 1);
      list[size_t(i)].push_back({idx, int32_t(std::nearbyint(double(w) * scale * 65536.0))});
    }
  }
  return list;
}

namespace {
// Filters with negative weights can push a sum below 0 or above 255, so both ends saturate.
uint32_t Clamp16(int32_t Sum) { return Sum < 0 ? 0 : (Sum > 0xFF0000 ? 255 : uint32_t(Sum >> 16)); }
}  // namespace

void ResampleBitmap(const TkBitmap32& Src, TkBitmap32& Dst, int NewWidth, int NewHeight, ResampleFilter F) {
  if (NewHeight == 0) return;
  if (Src.Width() < 2 || Src.Height() < 2) throw Exception("Source bitmap is too small");
  if (Src.Width() == NewWidth && Src.Height() == NewHeight) {
    if (&Dst != &Src) Dst = Src;
    return;
  }
  const TkContributorList h = BuildContributors(NewWidth, Src.Width(), F);
  TkBitmap32 work(NewWidth, Src.Height());
  for (int y = 0; y < Src.Height(); ++y) {
    const uint32_t* s = Src.ScanLine(y);
    uint32_t* d = work.ScanLine(y);
    for (int x = 0; x < NewWidth; ++x) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (const auto& c : h[size_t(x)])
        for (int k = 0; k < 4; ++k) sum[k] += c.Weight * int32_t((s[c.Index] >> (8 * k)) & 0xFF);
      d[x] = Clamp16(sum[0]) | (Clamp16(sum[1]) << 8) | (Clamp16(sum[2]) << 16) | (Clamp16(sum[3]) << 24);
    }
  }
  const TkContributorList v = BuildContributors(NewHeight, Src.Height(), F);
  TkBitmap32 out(NewWidth, NewHeight);
  for (int x = 0; x < NewWidth; ++x)
    for (int y = 0; y < NewHeight; ++y) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (const auto& c : v[size_t(y)])
        for (int k = 0; k < 4; ++k) sum[k] += c.Weight * int32_t((work.At(x, c.Index) >> (8 * k)) & 0xFF);
      out.At(x, y) = Clamp16(sum[0]) | (Clamp16(sum[1]) << 8) | (Clamp16(sum[2]) << 16) | (Clamp16(sum[3]) << 24);
    }
  // The result replaces Dst only now, so Dst may be the same bitmap as Src.
  Dst = std::move(out);
}

}  // namespace skin
