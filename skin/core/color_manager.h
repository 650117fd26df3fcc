#pragma once
// Rows of image samples converted from a source layout (bits per sample, samples per pixel,
// sample order and colour model) into the layout of a 32-bit top-down bitmap row or another
// target layout, with gamma correction, 16-to-8-bit scaling and the byte swap of big-endian
// 16-bit samples on the way; and the palettes of palette and grey images.
#include <cstdint>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/sysutils.h"
#include "platform/gdi/gdi.h"

namespace skin {

ORVALIN_EXCEPTION(EColorConversionError, Exception);

enum class TPixelLayout : uint8_t {
  plUnknown, plIndexed, plGray, plGrayAlpha, plRGB, plRGBA, plBGR, plBGRA, plCMY, plCMYK, plLab, plYCbCr, plPhotoYCC
};

// A * B div C (rescales samples: 16 to 8 bits with 255 / 65535, 8 to 16 bits with 65535 / 255).
uint16_t MulDiv16(uint32_t A, uint32_t B, uint32_t C);
uint8_t ClampByte(int Value);

class TColorManager {
public:
  // Source option bits.
  static constexpr uint8_t coAlpha = 1, coNeedByteSwap = 4, coLabByteRange = 8, coLabChromaOffset = 16;
  // Target option bit (with coAlpha).
  static constexpr uint8_t coApplyGamma = 2;

  TColorManager();

  void SetSourceDepth(uint8_t Value);
  void SetTargetDepth(uint8_t Value);
  void SetSourceSampleCount(uint8_t Value);
  void SetTargetSampleCount(uint8_t Value);
  void SetSourceLayout(TPixelLayout Value);
  void SetTargetLayout(TPixelLayout Value);
  void SetSourceOptions(uint8_t Value) { FSourceOptions = Value; }
  void SetTargetOptions(uint8_t Value) { FTargetOptions = Value; }
  uint8_t SourceOptions() const { return FSourceOptions; }
  uint8_t TargetOptions() const { return FTargetOptions; }
  bool Changed() const { return FChanged; }
  // Values of 0 or less become 1.0 and 2.2; the gamma table is rebuilt.
  void SetGammaPair(float ImageGamma, float ScreenGamma);
  const uint8_t* GammaTable() const { return FGamma; }
  TPixelFormat TargetPixelFormat(bool Target) const;

  // One row: Sources holds one pointer for interleaved samples or one per plane. Mask bit 7 is the
  // first target pixel and rotates right: a pixel is produced (and a source pixel consumed) only
  // where its bit is set. Raises EColorConversionError when no converter fits the settings.
  void ConvertLine(const std::vector<const void*>& Sources, void* Target, uint32_t Count, uint8_t Mask);

  // Palette entries from data in Format (0 8-bit triples, 1 quadruples, 2/3 planar 8-bit, 4 16-bit
  // triples, 5 quadruples, 6/7 planar 16-bit), spread or thinned to the target depth.
  std::vector<PALETTEENTRY> LogPaletteEntries(const std::vector<const void*>& Data, int Format, uint32_t ColorCount,
                                              bool BgrOrder) const;
  HPALETTE MakeLogPalette(const std::vector<const void*>& Data, int Format, uint32_t ColorCount, bool BgrOrder) const;
  std::vector<PALETTEENTRY> GrayPaletteEntries(bool Reversed) const;
  HPALETTE BuildGrayPalette(bool Reversed) const;

private:
  using TConverter = void (TColorManager::*)(const std::vector<const void*>&, void*, uint32_t, uint8_t);
  void ChooseConverter();
  [[noreturn]] static void RaiseConversionError(const char* Text);
  void BuildYCbCrTables(int CrOffset, int CbOffset);
  // Colour models through one pattern: read (and scale) a pixel's samples, compute, write.
  void ConvertColour(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask);
  void ConvertGray(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask);
  void ConvertIndexed(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask);
  void ConvertIndexed16(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask);
  void ConvertIndexed8To16(const std::vector<const void*>& S, void* T, uint32_t Count, uint8_t Mask);
  uint16_t Swap(uint16_t V) const { return (FSourceOptions & coNeedByteSwap) ? uint16_t((V >> 8) | (V << 8)) : V; }

  bool FChanged = true;
  uint8_t FSourceBPS = 8, FTargetBPS = 8, FSourceSPP = 3, FTargetSPP = 3;
  float FImageGamma = 1.0f, FScreenGamma = 2.2f;
  uint8_t FGamma[256] = {};
  float FKr = 0.299f, FKg = 0.587f, FKb = 0.114f;
  std::vector<int> FCrToRed, FCbToBlue, FCrToGreen, FCbToGreen;
  TPixelLayout FSourceLayout = TPixelLayout::plRGB, FTargetLayout = TPixelLayout::plBGR;
  TConverter FConverter = nullptr;
  uint8_t FSourceOptions = 0, FTargetOptions = 0;
};

}  // namespace skin
