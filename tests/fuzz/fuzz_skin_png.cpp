// Fuzz target: the skin's own PNG reader.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_mutators.h"
#include "fuzz/fuzz_support.h"
#include "skin/core/skin_png.h"

FUZZ_FIELD_MUTATOR(fuzz_png::Mutate)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  skin::TPNGGraphic g;
  try {
    // The string is built with an explicit length, so zero bytes inside the input reach the
    // reader; a std::exception counts as a refusal.
    g.LoadFromString(std::string(reinterpret_cast<const char*>(Data), Size));
  } catch (const std::exception&) {
  }
  return 0;
}
