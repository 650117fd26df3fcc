/*
 * Converts rows of image samples between layouts, depths and channel orders, and builds matching
 * palettes. The depth, sample-count and layout setters only record a value and mark the settings
 * as changed; the next ConvertLine then lets ChooseConverter pick one member function, derive the
 * alpha bits from the layouts and fill the chroma tables. The converters share one loop pattern:
 * the mask decides which target pixels are produced, and the source index advances only for those.
 * The palette builders read the same depths, options and gamma table but need no converter to have
 * been chosen.
 */
#include "skin/core/color_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "skin/core/skin_bitmap.h"

namespace skin {

namespace {

using PL = TPixelLayout;

const char* const DepthErrorText = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
const char* const SampleCountErrorText = "Sample count per pixel does not correspond to the given color scheme.";
const char* const IndexedErrorText = "Conversion between indexed and non-indexed pixel formats is not supported.";
const char* const NoConverterErrorText = "Color conversion failed. Could not find a proper method.";

bool HasAlpha(PL L) { return L == PL::plGrayAlpha || L == PL::plRGBA || L == PL::plBGRA; }
bool IsRgb(PL L) { return L == PL::plRGB || L == PL::plRGBA; }
bool IsBgr(PL L) { return L == PL::plBGR || L == PL::plBGRA; }
// Copying through memcpy lets 16-bit samples start at odd addresses, where a direct uint16_t read
// would be undefined.
uint16_t Read16(const uint8_t* P) {
  uint16_t v;
  std::memcpy(&v, P, 2);
  return v;
}
void Write16(uint8_t* P, uint16_t V) { std::memcpy(P, &V, 2); }
uint8_t RotateRight(uint8_t M) { return uint8_t((M >> 1) | (M << 7)); }

// Reads sample s of source pixel i, interleaved (one pointer) or planar (one per sample).
struct TSamples {
  // Held by reference, so the caller's vector must outlive this reader.
  const std::vector<const void*>& Src;
  int PerPixel, Bytes;
  uint32_t Raw(uint32_t I, int S) const {
    const bool planar = Src.size() > 1;
    // A sample number past the last plane is held to the last plane, which keeps the index inside
    // the vector.
    const auto* base = static_cast<const uint8_t*>(Src[planar ? std::min<size_t>(size_t(S), Src.size() - 1) : 0]);
    // Interleaved example: sample 1 of pixel 2 with 3 samples per pixel is index 7, which is byte
    // offset 14 for 16-bit samples.
    const size_t idx = planar ? I : size_t(I) * size_t(PerPixel) + size_t(S);
    return Bytes == 2 ? Read16(base + 2 * idx) : base[idx];
  }
};

}  // namespace

// The product is formed in 32 bits: the largest one used for rescaling, 65535 * 65535, still fits.
// The division truncates, so 128 widened with 65535 / 255 gives 32896, and a zero divisor yields
// 0.
uint16_t MulDiv16(uint32_t A, uint32_t B, uint32_t C) { return C ? uint16_t(A * B / C) : 0; }
uint8_t ClampByte(int Value) { return uint8_t(std::clamp(Value, 0, 255)); }

// Fills the gamma table at once, so that it is usable even if SetGammaPair is not called again.
TColorManager::TColorManager() { SetGammaPair(1.0f, 2.2f); }

void TColorManager::RaiseConversionError(const char* Text) { throw EColorConversionError(Text); }

void TColorManager::SetSourceDepth(uint8_t Value) {
  if (Value == 0 || Value > 16) RaiseConversionError(DepthErrorText);
  // The flag is only ever raised here: setting a value back before the next row does not cancel a
  // pending choice, and ChooseConverter alone clears it.
  FChanged |= Value != FSourceBPS;
  FSourceBPS = Value;
}
void TColorManager::SetTargetDepth(uint8_t Value) {
  if (Value == 0 || Value > 16) RaiseConversionError(DepthErrorText);
  FChanged |= Value != FTargetBPS;
  FTargetBPS = Value;
}
void TColorManager::SetSourceSampleCount(uint8_t Value) {
  if (Value == 0 || Value > 4) RaiseConversionError(SampleCountErrorText);
  FChanged |= Value != FSourceSPP;
  FSourceSPP = Value;
}
void TColorManager::SetTargetSampleCount(uint8_t Value) {
  if (Value == 0 || Value > 4) RaiseConversionError(SampleCountErrorText);
  FChanged |= Value != FTargetSPP;
  FTargetSPP = Value;
}
void TColorManager::SetSourceLayout(TPixelLayout Value) {
  FChanged |= Value != FSourceLayout;
  FSourceLayout = Value;
}
void TColorManager::SetTargetLayout(TPixelLayout Value) {
  FChanged |= Value != FTargetLayout;
  FTargetLayout = Value;
}

void TColorManager::SetGammaPair(float ImageGamma, float ScreenGamma) {
  FImageGamma = ImageGamma > 0 ? ImageGamma : 1.0f;
  FScreenGamma = ScreenGamma > 0 ? ScreenGamma : 2.2f;
  // With the default pair the exponent is 1 / 2.2, so entry 64 becomes 136, while 0 and 255 map to
  // themselves.
  const double e = 1.0 / (FImageGamma * FScreenGamma);
  for (int i = 0; i < 256; ++i) FGamma[i] = ClampByte(RoundEven(255 * std::pow(i / 255.0, e)));
}

// Target selects which side's settings are examined. Combinations without a match, such as two
// samples per pixel or one sample of 5 to 7 bits, give pfCustom.
TPixelFormat TColorManager::TargetPixelFormat(bool Target) const {
  const int bits = Target ? FTargetBPS : FSourceBPS, samples = Target ? FTargetSPP : FSourceSPP;
  if (samples == 1) {
    if (bits == 1) return pf1bit;
    if (bits >= 2 && bits <= 4) return pf4bit;
    if (bits >= 8) return pf8bit;
  } else if (samples == 3) {
    return bits <= 5 ? pf15bit : pf24bit;
  } else if (samples == 4 && bits >= 8) {
    return pf32bit;
  }
  return pfCustom;
}

// Precomputes what each chroma value adds to a channel, so that a pixel needs only additions. With
// an offset of 128, a Cr of 200 gives round(1.402 * 72) = 101 for red and -51 for green. The green
// entries are stored negated, which lets the converter add all of them.
void TColorManager::BuildYCbCrTables(int CrOffset, int CbOffset) {
  FCrToRed.assign(256, 0);
  FCbToBlue.assign(256, 0);
  FCrToGreen.assign(256, 0);
  FCbToGreen.assign(256, 0);
  const double kr = FKr, kg = FKg, kb = FKb;
  for (int i = 0; i < 256; ++i) {
    FCrToRed[size_t(i)] = RoundEven((2 - 2 * kr) * (i - CrOffset));
    FCbToBlue[size_t(i)] = RoundEven((2 - 2 * kb) * (i - CbOffset));
    FCrToGreen[size_t(i)] = -RoundEven(kr * (2 - 2 * kr) / kg * (i - CrOffset));
    FCbToGreen[size_t(i)] = -RoundEven(kb * (2 - 2 * kb) / kg * (i - CbOffset));
  }
}

void TColorManager::ChooseConverter() {
  const PL s = FSourceLayout, t = FTargetLayout;
  const bool srcIndexed = s == PL::plIndexed || s == PL::plGray || s == PL::plGrayAlpha;
  const bool dstIndexed = t == PL::plIndexed || t == PL::plGray;
  // Raising here leaves FChanged set, so the next row checks the settings again. Grey with alpha
  // counts as indexed only as a source.
  if (srcIndexed != dstIndexed) RaiseConversionError(IndexedErrorText);
  // The layouts have the last word on coAlpha: whatever the caller put in that bit is overwritten,
  // while the other option bits are kept.
  FSourceOptions = uint8_t(HasAlpha(s) ? FSourceOptions | coAlpha : FSourceOptions & ~coAlpha);
  FTargetOptions = uint8_t(HasAlpha(t) ? FTargetOptions | coAlpha : FTargetOptions & ~coAlpha);
  const bool s16 = FSourceBPS == 16, t16 = FTargetBPS == 16;
  const bool rgbTarget = IsRgb(t) || IsBgr(t);
  // Cleared first, so that settings without a match cannot run the converter of earlier settings.
  FConverter = nullptr;
  switch (s) {
    case PL::plIndexed:
      // The 16-bit source is tested first because ConvertIndexed16 handles both wide and packed
      // targets; the next converter assumes a packed source.
      if (s16) FConverter = &TColorManager::ConvertIndexed16;
      else if (t16) FConverter = &TColorManager::ConvertIndexed8To16;
      else FConverter = &TColorManager::ConvertIndexed;
      break;
    case PL::plGray:
      // Below 16 bits on both sides grey is rescaled like packed indices. ConvertGray addresses
      // whole bytes or words, so it needs at least 8 bits on each side.
      if (!s16 && !t16) FConverter = &TColorManager::ConvertIndexed;
      else if (FSourceBPS >= 8 && FTargetBPS >= 8) FConverter = &TColorManager::ConvertGray;
      break;
    case PL::plGrayAlpha:
      // ConvertIndexed cannot step over the alpha samples, so grey with alpha goes to ConvertGray
      // even at 8 bits.
      if ((FSourceBPS == 8 || s16) && (FTargetBPS == 8 || t16)) FConverter = &TColorManager::ConvertGray;
      break;
    case PL::plRGB:
    case PL::plRGBA:
    case PL::plBGR:
    case PL::plBGRA:
    case PL::plCMYK:
    case PL::plLab:
      if (rgbTarget) FConverter = &TColorManager::ConvertColour;
      break;
    case PL::plYCbCr:
    case PL::plPhotoYCC:
      if (rgbTarget) {
        // The arguments are the Cr offset, then the Cb offset. The tables are filled only here, so
        // the chosen layout and their contents change together.
        if (s == PL::plYCbCr) BuildYCbCrTables(128, 128);
        else BuildYCbCrTables(137, 156);
        FConverter = &TColorManager::ConvertColour;
      }
      break;
    default:
      break;
  }
  // Also cleared when nothing matched; FConverter is then null and ConvertLine raises for each
  // further row until a setting changes.
  FChanged = false;
}

// Unsupported settings raise even when the row itself is empty, because the converter is checked
// before the pointers.
void TColorManager::ConvertLine(const std::vector<const void*>& Sources, void* Target, uint32_t Count, uint8_t Mask) {
  if (FChanged) ChooseConverter();
  if (!FConverter) RaiseConversionError(NoConverterErrorText);
  if (Sources.empty() || !Target) return;
  (this->*FConverter)(Sources, Target, Count, Mask);
}

void TColorManager::ConvertColour(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask) {
  const PL sl = FSourceLayout;
  const bool s16 = FSourceBPS == 16, t16 = FTargetBPS == 16;
  const bool sA = FSourceOptions & coAlpha, tA = FTargetOptions & coAlpha, gamma = FTargetOptions & coApplyGamma;
  // Alpha, when present, follows the colour samples, so this count is both its sample index and
  // the base of the source stride.
  const int colourSamples = sl == PL::plCMYK ? 4 : 3;
  const TSamples in{S, colourSamples + (sA ? 1 : 0), s16 ? 2 : 1};
  // A target with alpha keeps its four-sample stride even if the source has none; the fourth
  // sample is then left as it was.
  const int tBytes = (tA ? 4 : 3) * (t16 ? 2 : 1);
  const bool rgbOut = IsRgb(FTargetLayout);
  auto* out = static_cast<uint8_t*>(T);
  // An 8-bit value of a sample (16-bit samples swapped as needed and scaled), without gamma.
  auto to8 = [&](uint32_t raw) -> uint32_t { return s16 ? MulDiv16(Swap(uint16_t(raw)), 255, 65535) : raw; };
  // A colour sample through the sample function of the settings, as a target sample.
  auto colour = [&](uint32_t raw) -> uint32_t {
    // Returns before the gamma step, since the table has 256 entries and serves 8-bit values only.
    if (s16 && t16) return Swap(uint16_t(raw));
    uint32_t v = to8(raw);
    if (gamma) v = FGamma[v];
    return t16 ? Swap(MulDiv16(v, 65535, 255)) : v;
  };
  // An already computed 8-bit result as a target sample.
  auto up = [&](uint32_t v8) -> uint32_t { return t16 ? MulDiv16(v8, 65535, 255) : v8; };
  auto put = [&](uint8_t* P, int Index, uint32_t V) {
    if (t16) Write16(P + 2 * Index, uint16_t(V));
    else P[Index] = uint8_t(V);
  };
  // Counts source pixels separately from the target position. With mask 0x88, source pixels 0, 1
  // and 2 land on target pixels 0, 4 and 8.
  uint32_t si = 0;
  for (uint32_t i = 0; i < Count; ++i, Mask = RotateRight(Mask)) {
    if (!(Mask & 0x80)) continue;
    uint8_t* p = out + size_t(i) * size_t(tBytes);
    uint32_t r = 0, g = 0, b = 0;
    bool writeAlpha = tA && sA;
    switch (sl) {
      case PL::plRGB:
      case PL::plRGBA:
        r = colour(in.Raw(si, 0)), g = colour(in.Raw(si, 1)), b = colour(in.Raw(si, 2));
        break;
      case PL::plBGR:
      case PL::plBGRA:
        b = colour(in.Raw(si, 0)), g = colour(in.Raw(si, 1)), r = colour(in.Raw(si, 2));
        break;
      case PL::plCMYK: {
        // Both branches compute (max - v) * (max - k) / max in expanded form. At full depth the
        // product v * k can exceed a 32-bit int, hence int64_t.
        if (s16 && t16) {
          const int64_t c = Swap(uint16_t(in.Raw(si, 0))), m = Swap(uint16_t(in.Raw(si, 1))),
                        y = Swap(uint16_t(in.Raw(si, 2))), k = Swap(uint16_t(in.Raw(si, 3)));
          auto ch = [&](int64_t v) { return uint32_t(std::clamp<int64_t>(v * k / 65535 - v - k + 65535, 0, 65535)); };
          r = ch(c), g = ch(m), b = ch(y);
        } else {
          const int c = int(to8(in.Raw(si, 0))), m = int(to8(in.Raw(si, 1))), y = int(to8(in.Raw(si, 2))),
                    k = int(to8(in.Raw(si, 3)));
          // For example, c = 100 and k = 50 give 5000 / 255 = 19, then 19 - 100 - 50 + 255 = 124.
          r = up(ClampByte(c * k / 255 - c - k + 255));
          g = up(ClampByte(m * k / 255 - m - k + 255));
          b = up(ClampByte(y * k / 255 - y - k + 255));
        }
        break;
      }
      case PL::plLab: {
        double L = to8(in.Raw(si, 0));
        const uint32_t ra = to8(in.Raw(si, 1)), rb = to8(in.Raw(si, 2));
        // Brings a lightness stored as 0 to 255 to the 0 to 100 range that the formulas below
        // expect.
        if (FSourceOptions & coLabByteRange) L /= 2.55;
        // The chroma byte is either offset by 128 or a two's complement value: 0x80 means 0 in the
        // first case and -128 in the second.
        const double a = (FSourceOptions & coLabChromaOffset) ? double(int(ra) - 128) : double(int8_t(ra));
        const double bb = (FSourceOptions & coLabChromaOffset) ? double(int(rb) - 128) : double(int8_t(rb));
        double X, Y, Z;
        // Near black the cube-root curve is replaced by a straight line. Both branches give Y of
        // about 0.008856 at the limit, so there is no visible step.
        if (L < 7.9996) {
          Y = L / 903.3;
          X = Y + a / 3893.5;
          Z = Y - bb / 1557.4;
        } else {
          const double f = (L + 16) / 116;
          X = std::pow(f + a / 500, 3);
          Y = f * f * f;
          Z = std::pow(f - bb / 200, 3);
        }
        // Each row's factors add up to about 1, so a neutral colour, where X = Y = Z, stays grey;
        // L = 100 with zero chroma gives 255 in all three channels.
        r = up(ClampByte(RoundEven(255 * (2.998 * X - 1.458 * Y - 0.541 * Z))));
        g = up(ClampByte(RoundEven(255 * (-0.952 * X + 1.893 * Y + 0.059 * Z))));
        b = up(ClampByte(RoundEven(255 * (0.099 * X - 0.198 * Y + 1.099 * Z))));
        break;
      }
      default: {  // YCbCr and Photo YCC
        writeAlpha = false;
        if (s16 && t16) {
          const double Yp = 1.3584 * Swap(uint16_t(in.Raw(si, 0)));
          // The subtracted values are the 8-bit offsets 156 and 137 multiplied by 257. The lookup
          // tables cannot serve here, having only 256 entries.
          const double C1 = double(Swap(uint16_t(in.Raw(si, 1)))) - 40092, C2 = double(Swap(uint16_t(in.Raw(si, 2)))) - 35209;
          auto cl = [](double v) { return uint32_t(std::clamp(RoundEven(v), 0, 65535)); };
          b = cl(Yp + 2.2179 * C1);
          g = cl(Yp - 0.4302726 * C1 - 0.9271435 * C2);
          r = cl(Yp + 1.8215 * C2);
        } else {
          const int Y = int(to8(in.Raw(si, 0))), cb = int(to8(in.Raw(si, 1))), cr = int(to8(in.Raw(si, 2)));
          // With the 128 offsets, Y = 100, Cb = 128 and Cr = 200 give red 201, green 49 and blue
          // 100. The sums can leave the byte range, hence the clamp.
          r = up(ClampByte(Y + FCrToRed[size_t(cr)]));
          g = up(ClampByte(Y + FCbToGreen[size_t(cb)] + FCrToGreen[size_t(cr)]));
          b = up(ClampByte(Y + FCbToBlue[size_t(cb)]));
        }
        break;
      }
    }
    // Only red and blue trade places between the two target orders; green stays at index 1 and
    // alpha at index 3.
    put(p, rgbOut ? 0 : 2, r);
    put(p, 1, g);
    put(p, rgbOut ? 2 : 0, b);
    if (writeAlpha) {
      // Alpha is rescaled and swapped like a colour sample but never passes through the gamma
      // table.
      const uint32_t a = in.Raw(si, colourSamples);
      put(p, 3, s16 ? (t16 ? Swap(uint16_t(a)) : MulDiv16(Swap(uint16_t(a)), 255, 65535))
                    : (t16 ? Swap(MulDiv16(a, 65535, 255)) : a));
    }
    ++si;
  }
}

// Writes one grey sample per pixel. A source alpha sample only widens the stride to two and is
// dropped.
void TColorManager::ConvertGray(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask) {
  const bool s16 = FSourceBPS == 16, t16 = FTargetBPS == 16;
  const TSamples in{S, (FSourceOptions & coAlpha) ? 2 : 1, s16 ? 2 : 1};
  auto* out = static_cast<uint8_t*>(T);
  uint32_t si = 0;
  for (uint32_t i = 0; i < Count; ++i, Mask = RotateRight(Mask)) {
    if (!(Mask & 0x80)) continue;
    const uint32_t v = in.Raw(si++, 0);
    // Swapping has to come before narrowing, because scaling a value with its bytes reversed would
    // keep the wrong byte.
    if (t16) Write16(out + 2 * size_t(i), s16 ? Swap(uint16_t(v)) : MulDiv16(v, 65535, 255));
    else out[i] = uint8_t(s16 ? MulDiv16(Swap(uint16_t(v)), 255, 65535) : v);
  }
}

namespace {
// Sample I of a row packed most significant bits first, Depth bits each.
uint32_t PackedSample(const uint8_t* Row, uint32_t I, int Depth) {
  // Expects a depth of 1, 2, 4 or 8, so that no sample crosses a byte. At depth 4, sample 3 starts
  // at bit 12: byte 1, shift 0, the low half.
  if (Depth == 8) return Row[I];
  const size_t bit = size_t(I) * size_t(Depth);
  return (Row[bit / 8] >> (8 - Depth - int(bit % 8))) & ((1u << Depth) - 1);
}
void PutPacked(uint8_t* Row, uint32_t I, int Depth, uint32_t V) {
  if (Depth == 8) {
    Row[I] = uint8_t(V);
    return;
  }
  const size_t bit = size_t(I) * size_t(Depth);
  const int shift = 8 - Depth - int(bit % 8);
  // Only the bits of this pixel are replaced, so neighbours in the same byte, including those the
  // mask skipped, survive. At depth 2, pixel 1 has shift 4 and mask 0x30.
  const uint32_t m = ((1u << Depth) - 1) << shift;
  Row[bit / 8] = uint8_t((Row[bit / 8] & ~m) | ((V << shift) & m));
}
}  // namespace

void TColorManager::ConvertIndexed(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask) {
  const auto* in = static_cast<const uint8_t*>(S[0]);
  auto* out = static_cast<uint8_t*>(T);
  const int sd = FSourceBPS, td = FTargetBPS;
  // Equal depths need no rescaling, but a partial mask spreads source pixels apart, so only a full
  // mask allows the block copy. The size is rounded up: 10 one-bit pixels take 2 bytes.
  if (sd == td && Mask == 0xFF) {
    std::memcpy(out, in, (size_t(Count) * size_t(sd) + 7) / 8);
    return;
  }
  uint32_t si = 0;
  for (uint32_t i = 0; i < Count; ++i, Mask = RotateRight(Mask)) {
    if (!(Mask & 0x80)) continue;
    // Indices are scaled to the target range, not kept: 5 at 4 bits becomes 85 at 8 bits. The
    // palette must be spread the same way, as LogPaletteEntries does.
    PutPacked(out, i, td, MulDiv16(PackedSample(in, si++, sd), (1u << td) - 1, (1u << sd) - 1));
  }
}

void TColorManager::ConvertIndexed16(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask) {
  const auto* in = static_cast<const uint8_t*>(S[0]);
  auto* out = static_cast<uint8_t*>(T);
  uint32_t si = 0;
  for (uint32_t i = 0; i < Count; ++i, Mask = RotateRight(Mask)) {
    if (!(Mask & 0x80)) continue;
    // Even with 16 bits on both sides the row is handled sample by sample, because each may need
    // its bytes swapped.
    const uint16_t v = Swap(Read16(in + 2 * size_t(si++)));
    if (FTargetBPS == 16) Write16(out + 2 * size_t(i), v);
    else PutPacked(out, i, FTargetBPS, MulDiv16(v, (1u << FTargetBPS) - 1, 65535));
  }
}

void TColorManager::ConvertIndexed8To16(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask) {
  const auto* in = static_cast<const uint8_t*>(S[0]);
  auto* out = static_cast<uint8_t*>(T);
  uint32_t si = 0;
  for (uint32_t i = 0; i < Count; ++i, Mask = RotateRight(Mask)) {
    if (!(Mask & 0x80)) continue;
    // The full range is kept: a 1-bit sample of 1 becomes 65535 and an 8-bit 128 becomes 0x8080.
    Write16(out + 2 * size_t(i), Swap(MulDiv16(PackedSample(in, si++, FSourceBPS), 65535, (1u << FSourceBPS) - 1)));
  }
}

std::vector<PALETTEENTRY> TColorManager::LogPaletteEntries(const std::vector<const void*>& Data, int Format,
                                                           uint32_t ColorCount, bool BgrOrder) const {
  const uint32_t n = std::min<uint32_t>(ColorCount, 256);
  std::vector<PALETTEENTRY> e(n);
  // An unknown format, missing data or too few planes give an empty list rather than an exception.
  if (Data.empty() || Format < 0 || Format > 7) return {};
  const bool wide = Format >= 4, planar = Format == 2 || Format == 3 || Format == 6 || Format == 7;
  if (planar && Data.size() < 3) return {};
  // In quadruples the fourth sample is stepped over and never read. Planar formats ignore this
  // stride.
  const int per = (Format == 1 || Format == 5) ? 4 : 3;
  const bool gamma = FTargetOptions & coApplyGamma;
  const TSamples in{Data, per, wide ? 2 : 1};
  auto sample = [&](uint32_t i, int s) -> uint8_t {
    uint32_t v = in.Raw(i, s);
    if (wide) v = MulDiv16(Swap(uint16_t(v)), 255, 65535);
    return gamma ? FGamma[v] : uint8_t(v);
  };
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t a = sample(i, 0), b = sample(i, 1), c = sample(i, 2);
    e[i].peRed = BgrOrder ? c : a;
    e[i].peGreen = b;
    e[i].peBlue = BgrOrder ? a : c;
  }
  // Spread or thin the entries so that samples rescaled to the target depth find their colour.
  if (FTargetBPS <= 8 && FSourceBPS != FTargetBPS) {
    const uint32_t tn = 1u << FTargetBPS, sMax = (FSourceBPS >= 16 ? 65535u : (1u << FSourceBPS) - 1);
    std::vector<PALETTEENTRY> spread(tn);
    for (uint32_t j = 0; j < tn; ++j) {
      // Finds the source index for each target index. From 8 to 4 bits, entry 5 takes colour 85;
      // from 4 to 8 bits, entries 85 and 86 both take colour 5. Entries whose source index lies
      // past the supplied colours stay zero.
      const uint32_t k = MulDiv16(j, sMax, tn - 1);
      if (k < e.size()) spread[j] = e[k];
    }
    e = std::move(spread);
  }
  return e;
}

namespace {
// The handle is not kept anywhere here, so the caller has to delete it.
HPALETTE PaletteOf(const std::vector<PALETTEENTRY>& E) {
  LOGPALETTE lp;
  lp.palNumEntries = WORD(std::min<size_t>(E.size(), 256));
  std::copy_n(E.begin(), lp.palNumEntries, lp.palPalEntry);
  return CreatePalette(&lp);
}
}  // namespace

HPALETTE TColorManager::MakeLogPalette(const std::vector<const void*>& Data, int Format, uint32_t ColorCount,
                                       bool BgrOrder) const {
  return PaletteOf(LogPaletteEntries(Data, Format, ColorCount, BgrOrder));
}

std::vector<PALETTEENTRY> TColorManager::GrayPaletteEntries(bool Reversed) const {
  // The entry count follows the bits of a whole target pixel, capped at 256.
  const uint32_t n = 1u << std::min(FTargetBPS * FTargetSPP, 8);
  // A 4-bit target has 16 entries in steps of 17, running from 0 to 255.
  const uint32_t step = n > 1 ? 255 / (n - 1) : 0;
  std::vector<PALETTEENTRY> e(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t v = uint8_t(i * step);
    if (FTargetOptions & coApplyGamma) v = FGamma[v];
    // Reversed changes only the position: the first entry is then white and the last black, with
    // the same gamma-corrected values.
    PALETTEENTRY& p = e[Reversed ? n - 1 - i : i];
    p.peRed = p.peGreen = p.peBlue = v;
  }
  return e;
}

HPALETTE TColorManager::BuildGrayPalette(bool Reversed) const { return PaletteOf(GrayPaletteEntries(Reversed)); }

}  // namespace skin
