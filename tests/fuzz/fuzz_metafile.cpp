// Fuzz target: a metafile file (EMF or placeable WMF) read by the drawing layer, played at its
// own size and into a small frame, and written in both formats; what was written must read again,
// and a file written in the format it was read in must come back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/gdi/gdi.h"

namespace {

// Writes a boundary value into a field of one record: its size, its type or one of its
// parameters (32-bit fields in EMF, 16-bit ones in WMF).
bool MutateMetafileField(std::string& Data, FuzzRandom& R) {
  auto U32 = [&](size_t O) {
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = V << 8 | uint8_t(Data[O + size_t(I)]);
    return V;
  };
  std::vector<std::pair<size_t, size_t>> Records;  // offset, size
  bool Wmf = Data.size() >= 40 && U32(0) == 0x9AC6CDD7;
  size_t Off = Wmf ? 40 : 0;
  while (Off + 8 <= Data.size() && Records.size() < 4096) {
    size_t Size = Wmf ? size_t(U32(Off)) * 2 : U32(Off + 4);
    if (Size < (Wmf ? 6u : 8u) || Size > Data.size() - Off) break;
    Records.emplace_back(Off, Size);
    Off += Size;
  }
  if (Records.empty()) return false;
  auto [At, Size] = Records[R.Below(Records.size())];
  const unsigned Width = Wmf ? 2 : 4;
  size_t Field = R.Below(unsigned(Size / Width)) * Width;
  FuzzPutInteger(Data, At + Field, Width, FuzzBoundaryInteger(R, Width), false);
  return true;
}

}  // namespace

FUZZ_FIELD_MUTATOR(MutateMetafileField)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Playing draws into small canvases; on the heap are the file, the records' points and the
  // written pictures.
  FuzzBudget Budget(Size, {.MB = 64, .MBPerKB = 0.5});
  std::string Error;
  size_t Used = 0;
  HENHMETAFILE Mf = GdiReadMetafile(Data, Size, &Used, &Error);
  if (!Mf) {
    if (Error.empty()) FuzzFail("a refused metafile has no reason");
    return 0;
  }
  if (Used > Size) FuzzFail("the metafile claims more bytes than it was given");
  const bool Wmf = GdiIsWindowsMetafile(Mf);
  std::vector<uint32_t> Pixels(96 * 64, 0xFFFFFFFF);
  BITMAPINFO Bi = TopDownInfo32(96, 64);
  void* Bits = nullptr;
  HBITMAP Bmp = CreateDIBSection(nullptr, &Bi, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HDC Dc = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(Dc, ToObj(Bmp));
  for (RECT R : {RECT{0, 0, 96, 64}, RECT{10, 5, 40, 30}, RECT{90, 60, 2, 3}}) PlayEnhMetaFile(Dc, Mf, &R);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  DeleteObject(ToObj(Bmp));
  for (bool Enhanced : {true, false}) {
    std::vector<uint8_t> Out = GdiWriteMetafile(Mf, Enhanced);
    if (Out.empty()) FuzzFail("a metafile that was read cannot be written");
    if (Enhanced != Wmf && Out != std::vector<uint8_t>(Data, Data + Used))
      FuzzFail("a metafile written in its own format changed");
    std::string Why;
    HENHMETAFILE Back = GdiReadMetafile(Out.data(), Out.size(), nullptr, &Why);
    if (!Back) FuzzFail("a written metafile cannot be read: " + Why);
    DeleteEnhMetaFile(Back);
  }
  DeleteEnhMetaFile(Mf);
  return 0;
}
