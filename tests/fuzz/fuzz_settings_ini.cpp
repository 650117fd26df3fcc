// Fuzz target: the program's settings.ini, read by every reader of the main window and of the
// model windows. (Saving is left out: every write rewrites the file, hundreds per save.)
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/repeat_mutator.h"
#include "viewer/settings_file.h"

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateTextNumbers, FuzzIniPieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  static const std::string Path = FuzzInputFile(".ini");
  FuzzWriteFile(Path, Data, Size);
  TSettingsIni Ini(Path);
  TProgramSettings S;
  ReadMainSettings(Ini, S);
  LoadDisplaySettingsTwin(Ini, 1, S);
  LoadDisplaySettingsTwin(Ini, 2, S);
  ReadViewOptions(Ini, S.View);
  ReadLineWidths(Ini, S.LineWidths);
  ReadMarkerChoices(Ini, S);
  return 0;
}
