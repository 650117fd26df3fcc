// Fuzz target: an Intel HEX firmware file (identifier line, data records, image and checksum).
#include <cstdint>
#include <string>
#include <vector>

#include "controller/firmware_image.h"
#include "fuzz/fuzz_mutators.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repeat_mutator.h"

// Each input goes through a file on disk, since the loader takes a path, and both outcomes are
// checked: acceptance against size limits, refusal against the error text and the loaded flag.
FUZZ_FIELD_AND_REPEAT_MUTATOR(fuzz_intel_hex::Mutate, FuzzLinePieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  // Static, so the name is made once per process and later inputs reuse it.
  static const std::string Path = FuzzInputFile(".hex");
  FuzzWriteFile(Path, Data, Size);
  controller::TFirmwareImage Image;
  std::vector<std::string> Memo;
  std::string Error;
  const bool Ok = controller::OpenFirmwareFile(Path, Image, Memo, Error);
  // The buffer must have its full capacity however small Size is, so a short image is held to it
  // too.
  if (Ok && (Image.Size < 0 || size_t(Image.Size) > controller::FirmwareSegmentSize ||
             Image.Image.size() != controller::FirmwareImageCapacity))
    FuzzFail("image of " + std::to_string(Image.Size) + " bytes accepted");
  if (!Ok && (Error.empty() || Image.Loaded)) FuzzFail("a refused file without a reason, or left loaded");
  return 0;
}
