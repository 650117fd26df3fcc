// Fuzz target: a controller settings file (.cfg) read with each model's key table. What was read
// is written back and read again: the second reading must be a fixed point.
#include <cstdint>
#include <string>

#include "controller/settings_files.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repeat_mutator.h"

namespace {

// Takes one model's key table through three readings and two savings. Only the second and third
// readings are compared, since the first saving may bring a value into a form that later ones must
// keep.
void FuzzCfgRoundTrip(const std::string& Path, int32_t RecordType, std::span<const controller::TCfgKey> Keys,
                      std::span<const controller::TSettingsBlock* const> Ranges) {
  // Each reading starts from fresh defaults, so a key missing from the file cannot keep a value
  // from the reading before.
  controller::TSettingsValues Values = controller::DefaultSettings(Ranges);
  // Refusing the raw input is a normal outcome and ends the check; refusing the copy that
  // SaveSettingsFile wrote is a failure.
  if (!controller::LoadSettingsFile(Path, RecordType, Keys, Values, Ranges)) return;
  static const std::string Copy = FuzzInputFile("-copy.cfg");
  controller::SaveSettingsFile(Copy, RecordType, Keys, Values);
  controller::TSettingsValues Once = controller::DefaultSettings(Ranges);
  if (!controller::LoadSettingsFile(Copy, RecordType, Keys, Once, Ranges)) FuzzFail("a written file is refused");
  controller::SaveSettingsFile(Copy, RecordType, Keys, Once);
  controller::TSettingsValues Twice = controller::DefaultSettings(Ranges);
  controller::LoadSettingsFile(Copy, RecordType, Keys, Twice, Ranges);
  for (const auto& [Name, Value] : Once)
    if (Twice[Name] != Value)
      FuzzFail(Name + " reads back as " + std::to_string(Twice[Name]) + " after " + std::to_string(Value));
}

}  // namespace

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateTextNumbers, FuzzIniPieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  static const std::string Path = FuzzInputFile(".cfg");
  FuzzWriteFile(Path, Data, Size);
  controller::ReadRecordType(Path);
  // Both key tables are tried on the same input, whatever ReadRecordType returned for it.
  FuzzCfgRoundTrip(Path, controller::RecordTypeTarvo, controller::TarvoCfgKeys(), controller::TarvoRangeBlocks());
  FuzzCfgRoundTrip(Path, controller::RecordTypeSelka, controller::SelkaCfgKeys(), controller::SelkaRangeBlocks());
  return 0;
}
