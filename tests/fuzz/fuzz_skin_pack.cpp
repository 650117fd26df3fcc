// Fuzz target: the packed skin container.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_mutators.h"
#include "fuzz/fuzz_support.h"
#include "skin/core/skin_pack.h"

FUZZ_FIELD_MUTATOR(fuzz_skin_pack::Mutate)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  skin::TkcSkinConvertor c;
  c.PackedStream.assign(reinterpret_cast<const char*>(Data), Size);
  // A std::exception counts as refusing a malformed container; a crash, any other exception or an
  // exceeded FuzzBudget still ends the run as a finding.
  try {
    skin::UnpackSkinStream(c);
  } catch (const std::exception&) {
  }
  return 0;
}
