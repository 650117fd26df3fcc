#pragma once
// Controller settings files (.cfg): INI text with a [RecordType] section naming the model
// and parameter sections of whole numbers (values times a factor, switches as 1/0).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "controller/settings_coding.h"

namespace controller {

inline constexpr int32_t RecordTypeTarvo = 14;  // also the first-stage controller
inline constexpr int32_t RecordTypeSelka = 13;
inline constexpr int32_t RecordTypeMorvin = 12;
inline constexpr const char* WrongSettingsFileText = "Не верный файл настроек!";

// One key of a settings file. Beacon keys name the beacon choice they select.
struct TCfgKey {
  const char* Section;
  const char* Key;
  const char* Control;  // the control (or BeaconConditionControl) it belongs to
  double Factor;        // 0 for a switch (1/0)
  int32_t Default;      // the stored form read when the key is missing
  int BeaconChoice = -1;  // 0..3 for the four beacon switches
  bool WholeOnRead = false;  // read back rounded to whole units
  bool Read = true;          // false: written, never read back
  bool Written = true;       // false: read, never written
  // A key the program's older files lack (a value no window shows): when missing, the control
  // keeps what it holds instead of taking Default.
  bool KeepWhenMissing = false;
};

std::span<const TCfgKey> TarvoCfgKeys();
std::span<const TCfgKey> SelkaCfgKeys();
// The Morvin's file: RecordTypeMorvin, section ParamsKesh. Some keys are only written;
// protection-key selectors are stored as their item index (factor 1).
std::span<const TCfgKey> MorvinCfgKeys();
// The first-stage controller's file: RecordTypeTarvo, section ParamsLumo, its own keys.
std::span<const TCfgKey> FirstStageCfgKeys();

// The value of [RecordType] RecordType, 0 when missing.
int32_t ReadRecordType(const std::string& FileName);

// Writes RecordType and the keys in order into whatever file has this name: keys of that file
// that these keys do not name stay in it. The file is replaced in one step (written whole
// beside it, then renamed over it). Raises EInOutError "Не удалось записать файл настроек
// "<file>"." when it cannot be written; the old file is then left as it was.
void SaveSettingsFile(const std::string& FileName, int32_t RecordType, std::span<const TCfgKey> Keys,
                      const TSettingsValues& Values);
// A value a file sets that its field cannot take, checked as the windows check an edit: a text
// that is not a whole number, a switch other than 0 or 1, a selector (a protection key's item
// index) that names none of its items, a number outside its field's range (beyond the 0.01
// tolerance).
struct TCfgRefusal {
  const TCfgKey* Key;
  int32_t Stored;   // as the file holds it (0 when it is no whole number)
  double Min, Max;  // what the field takes: 0..1 for a switch, the item indexes, the range
  // The value was not read: the control keeps what it held (a value that is no whole number, a
  // switch, a selector, which cannot show the file's value). A number out of range is read as it
  // stands, for the window to show it refused as it shows a typed one.
  bool Kept;
  std::string Text = {};  // the file's text when it is no whole number ("2000,5"); else empty
};

// False, with Values untouched, when the file's RecordType is not the expected one.
// Otherwise every key is read in order into Values (a beacon switch that is set selects
// its choice; the last set one wins; none set leaves the choice); a key that is missing or
// has no value reads as its default (KeepWhenMissing: leaves Values as they are). Fields are
// the model's settings blocks (its fields' ranges and item counts); every value its field
// cannot take is added to Refused when given, in the keys' order: values that are no whole
// number, switches and selectors stay as they were in Values, numbers out of range are read
// all the same.
bool LoadSettingsFile(const std::string& FileName, int32_t RecordType, std::span<const TCfgKey> Keys,
                      TSettingsValues& Values, std::span<const TSettingsBlock* const> Fields = {},
                      std::vector<TCfgRefusal>* Refused = nullptr);

// The blocks whose fields give the ranges of each model's file values.
std::span<const TSettingsBlock* const> TarvoRangeBlocks();
std::span<const TSettingsBlock* const> SelkaRangeBlocks();
std::span<const TSettingsBlock* const> MorvinRangeBlocks();
std::span<const TSettingsBlock* const> FirstStageRangeBlocks();

inline void SaveTarvoSettingsFile(const std::string& F, const TSettingsValues& V) {
  SaveSettingsFile(F, RecordTypeTarvo, TarvoCfgKeys(), V);
}
inline void SaveSelkaSettingsFile(const std::string& F, const TSettingsValues& V) {
  SaveSettingsFile(F, RecordTypeSelka, SelkaCfgKeys(), V);
}
inline bool LoadTarvoSettingsFile(const std::string& F, TSettingsValues& V) {
  return LoadSettingsFile(F, RecordTypeTarvo, TarvoCfgKeys(), V, TarvoRangeBlocks());
}
inline bool LoadSelkaSettingsFile(const std::string& F, TSettingsValues& V) {
  return LoadSettingsFile(F, RecordTypeSelka, SelkaCfgKeys(), V, SelkaRangeBlocks());
}

}  // namespace controller
