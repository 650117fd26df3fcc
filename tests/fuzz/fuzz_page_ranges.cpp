// Fuzz target: a page-range text as typed into the print or export dialog ("1,3,5-12", "5-"),
// against a report of up to 255 pages (the first byte).
#include <algorithm>
#include <cstdint>
#include <string>

#include "classlib/strings.h"
#include "classlib/sysutils.h"
#include "fuzz/fuzz_report_mutators.h"
#include "fuzz/fuzz_support.h"
#include "report/utils.h"

// Pieces: each range or number with its comma ("1-255,").
TFuzzPieces FuzzPageRangePieces(const std::string& Text) { return FuzzRepeatPieces(Text, ",", ""); }

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutatePageRanges, FuzzPageRangePieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  if (Size == 0) return 0;
  const int Pages = Data[0];
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  TStringList List;
  try {
    ParsePageRanges(Text, List, Pages);
  } catch (const EConvertError&) {
    return 0;
  }
  // Each piece lists at most every page of the report, or one number.
  const size_t Pieces = size_t(std::count(Text.begin(), Text.end(), ',')) + 1;
  if (size_t(List.Count()) > Pieces * size_t(std::max(Pages, 1)))
    FuzzFail(std::to_string(List.Count()) + " pages listed from " + std::to_string(Pieces) + " pieces");
  return 0;
}
