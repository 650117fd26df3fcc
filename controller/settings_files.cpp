#include "controller/settings_files.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string_view>

#include "classlib/inifiles.h"
#include "classlib/sysutils.h"

namespace controller {
namespace {
constexpr const char* B = "Beacon";
constexpr const char* P = "ParamsLumo";

const TCfgKey kTarvo[] = {
    {B, "parBeaconOff", BeaconConditionControl, 0, 0, 0},
    {B, "parBeaconStart", BeaconConditionControl, 0, 0, 1},
    {B, "parBeaconApogee", BeaconConditionControl, 0, 1, 2},
    {B, "parBeaconLanding", BeaconConditionControl, 0, 0, 3},
    {B, "parBeaconTestTime", "kDecimalSpinEdit12", 1, 2},
    {B, "parBeaconActiveTime", "kDecimalSpinEdit3", 1, 30},
    {B, "parBeaconActivePacket", "kDecimalSpinEdit4", 1, 10},
    {B, "parBeaconPasiveTime", "kDecimalSpinEdit6", 1, 120},
    {B, "parBeaconPasivePacket", "kDecimalSpinEdit5", 1, 2},
    {P, "parShSAcc", "kDecimalSpinEdit13", 1000, 2000},
    {P, "parShSAccTime", "kDecimalSpinEdit14", 1000, 300},
    {P, "parShSImitEngOff", "kCheckBox7", 0, 0},
    {P, "parShSTimerEngOff", "kDecimalSpinEdit19", 10, 30},
    {P, "parShSImitApog", "kCheckBox6", 0, 0},
    {P, "parShSTimerApog", "kDecimalSpinEdit18", 1, 10},
    {P, "parShSTimerSpusk", "kDecimalSpinEdit22", 1, 100},
    {P, "parShSBaroOnOff", "kCheckBox5", 0, 0},
    {P, "parShSBaroAlt", "kDecimalSpinEdit9", 10, 5},
    // A missing filter constant reads as the window's 0.3 s: the 5 s of old files lies
    // outside the field's permitted 0.2..2.0 s.
    {P, "parShSBaroFlt", "kDecimalSpinEdit10", 1000, 300},
    {P, "parShSBaroImitIngOnOff", "kCheckBox4", 0, 0},
    {P, "parShSBaroTimeIngCompl", "kDecimalSpinEdit11", 1000, 200},
    {P, "parVnStOnOff", "kCheckBox14", 0, 1},
    {P, "parVnStAngel", "kDecimalSpinEdit1", 10, 300, -1, true},
    {P, "parVnStTimeFix", "kDecimalSpinEdit16", 1000, 300},
    {P, "parVnStTimeoutPar", "kDecimalSpinEdit23", 1000, 100},
    {P, "parVnStTimePas", "kDecimalSpinEdit15", 1, 2},
    {P, "parPasAcc", "kDecimalSpinEdit24", 1000, 100},
    {P, "parPasAccTime", "kDecimalSpinEdit25", 1000, 300},
    {P, "parPasBaroBlock", "kDecimalSpinEdit28", 1000, 200},
    {P, "parApogTimeAlt", "kDecimalSpinEdit8", 1, 5},
    {P, "parApogDeltaAlt", "kDecimalSpinEdit7", 1000, 500},
    {P, "parSpuskVosplamTime", "kDecimalSpinEdit20", 1000, 1500},
    {P, "parSpuskTormOnOff", "CheckBox2", 0, 1},
    {P, "parSpuskTormTimeout", "kDecimalSpinEdit2", 1000, 100},
    // A missing landing altitude spread reads as the window's 5 m: 0.5 m lies outside the
    // field's permitted 2..20 m, and a file without the key would be refused for it.
    {P, "parGndBaroDelta", "kDecimalSpinEdit27", 1000, 5000},
    {P, "parGndBaroFilter", "kDecimalSpinEdit33", 1000, 500},
    {P, "parGndBaroTime", "kDecimalSpinEdit26", 1, 5},
};

const TCfgKey kSelka[] = {
    {P, "parShSAcc", "kDecimalSpinEdit12", 1000, 2000},
    {P, "parShSAccTime", "kDecimalSpinEdit13", 1000, 300},
    {P, "parShSImitApog", "kCheckBox1", 0, 0},
    {P, "parShSTimerApog", "kDecimalSpinEdit14", 1, 10},
    {P, "parShSTimerSpusk", "kDecimalSpinEdit22", 1, 100},
    {P, "parShSImitEngOff", "kCheckBox6", 0, 0},
    {P, "parShSTimerEngOff", "kDecimalSpinEdit5", 10, 30},
    {P, "parShSBaroOnOff", "kCheckBox5", 0, 0},
    {P, "parShSBaroAlt", "kDecimalSpinEdit1", 1, 5},
    {P, "parShSBaroFlt", "kDecimalSpinEdit2", 1000, 500},
    {P, "parShSBaroImitIngOnOff", "kCheckBox4", 0, 0},
    {P, "parShSBaroTimeIngCompl", "kDecimalSpinEdit4", 1000, 200},
    {P, "parVnStOnOff", "kCheckBox14", 0, 1},
    {P, "parVnStAngel", "kDecimalSpinEdit6", 1000, 30000},
    {P, "parVnStTimeFix", "kDecimalSpinEdit10", 1000, 300},
    {P, "parVnStTimeoutPar", "kDecimalSpinEdit16", 1000, 100},
    {P, "parVnStTimeoutMainPar", "kDecimalSpinEdit17", 1000, 3000},
    {P, "parVnStTimePas", "kDecimalSpinEdit23", 1, 2},
    {P, "parPasAcc", "kDecimalSpinEdit11", 1000, 100},
    {P, "parPasAccTime", "kDecimalSpinEdit3", 1000, 300},
    {P, "parPasBaroBlock", "kDecimalSpinEdit9", 1000, 200},
    {P, "parApogTimeAlt", "kDecimalSpinEdit8", 1, 5},
    {P, "parApogDeltaAlt", "kDecimalSpinEdit7", 1000, 500},
    {P, "parSpuskVosplamTime", "kDecimalSpinEdit15", 1000, 1500},
    {P, "parSpuskTormOnOff", "kCheckBox3", 0, 1},
    {P, "parSpuskTormTimeout", "kDecimalSpinEdit18", 1000, 100},
    {P, "parSpuskVtorOnOff", "kCheckBox2", 0, 0},
    {P, "parSpuskVtorBlock", "kDecimalSpinEdit19", 1000, 2500},
    {P, "parSpuskVtorBaroFlt", "kDecimalSpinEdit31", 1000, 500},
    {P, "parSpuskVtorAltPar", "kDecimalSpinEdit21", 1, 200},
    {P, "parSpuskVtorTimeout", "kDecimalSpinEdit20", 1, 20},
    // A missing landing altitude spread reads as the window's 5 m: 0.5 m lies outside the
    // field's permitted 2..20 m, and a file without the key would be refused for it.
    {P, "parGndBaroDelta", "kDecimalSpinEdit27", 1000, 5000},
    {P, "parGndBaroFilter", "kDecimalSpinEdit33", 1000, 500},
    {P, "parGndBaroTime", "kDecimalSpinEdit26", 1, 5},
};

double ValueOr(const TSettingsValues& V, const char* Control, double Default) {
  auto It = V.find(Control);
  return It == V.end() ? Default : It->second;
}

// The field of Control in Blocks, or none.
const TSettingsField* FieldOf(std::span<const TSettingsBlock* const> Blocks, const char* Control) {
  for (const TSettingsBlock* B : Blocks)
    for (const TSettingsField& F : B->Fields)
      if (std::string_view(F.Control) == Control) return &F;
  return nullptr;
}
}  // namespace

std::span<const TSettingsBlock* const> TarvoRangeBlocks() {
  static const TSettingsBlock* const B[] = {&TarvoBlock(1), &TarvoBlock(2), &TarvoBlock(3)};
  return B;
}
std::span<const TSettingsBlock* const> SelkaRangeBlocks() {
  static const TSettingsBlock* const B[] = {&SelkaBlock(1), &SelkaBlock(2)};
  return B;
}
std::span<const TSettingsBlock* const> MorvinRangeBlocks() {
  static const TSettingsBlock* const B[] = {&MorvinBlock(1), &MorvinBlock(2)};
  return B;
}
std::span<const TSettingsBlock* const> FirstStageRangeBlocks() {
  static const TSettingsBlock* const B[] = {&FirstStageBlock()};
  return B;
}

namespace {
// The first-stage controller of a two-stage rocket: a Tarvo-type file (RecordType 14) with a
// section of its own keys. The twelfth character of the barometric imitation switch's key is
// the Cyrillic soft sign, as the files have always been written.
const TCfgKey kFirstStage[] = {
    {P, "parShSAcc", "kDecimalSpinEdit13", 1000, 2000},
    {P, "parShSAccTime", "kDecimalSpinEdit14", 1000, 300},
    {P, "parShSImitApog", "kCheckBox6", 0, 0},
    {P, "parShSTimerApog", "kDecimalSpinEdit18", 1, 10},
    {P, "parShSTimerSpusk", "kDecimalSpinEdit22", 1, 100},
    {P, "parShSImitEngOff", "kCheckBox7", 0, 0},
    {P, "parShSTimerEngOff", "kDecimalSpinEdit19", 10, 30},
    {P, "parShSBaroOnOff", "kCheckBox5", 0, 0},
    {P, "parShSBaroAlt", "kDecimalSpinEdit9", 1000, 5000},
    {P, "parShSBaroFlt", "kDecimalSpinEdit10", 1000, 500},
    {P, "parShSBaroIьitIngOnOff", "kCheckBox4", 0, 1},
    {P, "parShSBaroTimeIngCompl", "kDecimalSpinEdit11", 1000, 3000},
    {P, "parSnStartOnOff", "kCheckBox14", 0, 1},
    {P, "parSnStartAngel", "kDecimalSpinEdit5", 1000, 30000},
    {P, "parSnStartTime", "kDecimalSpinEdit3", 1000, 300},
    {P, "parSnStarttimeout", "kDecimalSpinEdit4", 1000, 300},
    {P, "parPasAcc", "kDecimalSpinEdit24", 1000, 100},
    {P, "parPasAccTime", "kDecimalSpinEdit25", 1000, 300},
    {P, "parPasBaroBlock", "kDecimalSpinEdit28", 1000, 300},
    {P, "parSecStageTimeVosplam", "kDecimalSpinEdit1", 1000, 1500},
    {P, "parSecStageTimeoutPar", "kDecimalSpinEdit16", 1000, 2000},
    {P, "parApogTimerOnOff", "kCheckBox10", 0, 1},
    {P, "parApogTimerImitApog", "kDecimalSpinEdit21", 1, 5},
    {P, "parApogTimeAlt", "kDecimalSpinEdit8", 1, 5},
    {P, "parApogDeltaAlt", "kDecimalSpinEdit7", 1000, 500},
    // The barometric launch group's defaults box, not the chute's own switch (not stored).
    {P, "parParashuteOnOff", "kCheckBox3", 0, 1},
    {P, "parParashuteVosplam", "kDecimalSpinEdit20", 1000, 1500},
    {P, "parParashuteTimeout", "kDecimalSpinEdit2", 1000, 200},
    {P, "parGndBaroDelta", "kDecimalSpinEdit27", 1000, 5000},
    {P, "parGndBaroFilter", "kDecimalSpinEdit33", 1000, 500},
    {P, "parGndBaroTime", "kDecimalSpinEdit26", 1, 5},
};
}  // namespace

std::span<const TCfgKey> FirstStageCfgKeys() { return kFirstStage; }

namespace {
constexpr const char* K = "ParamsKesh";
// Defaults are the stored form; where the window's table gives 0, the field's lower limit.
const TCfgKey kMorvin[] = {
    {K, "parShSAcc", "kDecimalSpinEdit12", 1000, 10},
    {K, "parShSAccTime", "kDecimalSpinEdit13", 1000, 100},
    {K, "parShSImitApog", "kCheckBox1", 0, 1},
    {K, "parShSTimerApog", "kDecimalSpinEdit14", 1, 1},
    {K, "parShSBaroMaxFlt", "kDecimalSpinEdit30", 1, 100, -1, false, false},
    {K, "parVnShSOnOff", "CheckBox7", 0, 1, -1, false, false},
    {K, "parVnShSAngel", "kDecimalSpinEdit5", 1000, 10000},
    // The hidden second acceleration threshold goes to the file like every other block value,
    // so that a file round trip gives the controller back what it held; files without the key
    // leave it as it is.
    {K, "parVnShSAcc", "kDecimalSpinEdit1", 1000, 10, -1, false, true, true, true},
    {K, "parVnShSAngelTime", "kDecimalSpinEdit10", 1000, 100},
    {K, "parVnShSTimeParashut", "kDecimalSpinEdit2", 1000, 100},
    {K, "parPasAcc", "kDecimalSpinEdit11", 1000, 10},
    {K, "parPasAccTime", "kDecimalSpinEdit3", 1000, 100},
    {K, "parPasBlockBaro", "kDecimalSpinEdit9", 1000, 100},
    {K, "parTwoStgSOnOff", "CheckBox1", 0, 0, -1, false, false},
    {K, "parTwoStgNumKey", "ComboBox2", 1, 0, -1, false, false},
    {K, "parTwoStgSTimeout", "kDecimalSpinEdit16", 1000, 100, -1, false, false},
    {K, "parApogTimeAlt", "kDecimalSpinEdit8", 1, 1},
    {K, "parApogDeltaAlt", "kDecimalSpinEdit7", 1000, 100},
    {K, "parApogAngelOn", "CheckBox5", 0, 1},
    {K, "parApogAngel", "kDecimalSpinEdit4", 1, 10},
    {K, "parApogFilt", "kDecimalSpinEdit6", 1000, 100},
    {K, "parSpuskVosplamTime", "kDecimalSpinEdit15", 1000, 500},
    {K, "parStage2On", "CheckBox1", 0, 1},
    {K, "parStage2Key", "ComboBox2", 1, 0},
    {K, "parStage2Timeout", "kDecimalSpinEdit16", 1000, 100},
    {K, "parSpuskRazborOn", "CheckBox2", 0, 1},
    {K, "parSpuskRazborKey", "ComboBox1", 1, 1},
    {K, "parSpuskRazborTimeout", "kDecimalSpinEdit17", 1000, 100},
    {K, "parSpuskTormozOn", "CheckBox4", 0, 1},
    {K, "parSpuskTormoKey", "ComboBox3", 1, 2},
    {K, "parSpuskTormozTimeout", "kDecimalSpinEdit18", 1000, 100},
    {K, "parSpuskVtorOn", "CheckBox3", 0, 1},
    {K, "parSpuskVtorKey", "ComboBox4", 1, 2},
    {K, "parSpuskVtorBlock", "kDecimalSpinEdit19", 1000, 100},
    {K, "parSpuskVtorTimeout", "kDecimalSpinEdit20", 1000, 1000},
    {K, "parSpuskVtorAltPar", "kDecimalSpinEdit21", 1, 50},
    {K, "parGndOn", "CheckBox6", 0, 1},
    {K, "parGndTimeoutSpusk", "kDecimalSpinEdit22", 1000, 50000},
    {K, "parGndRebootGps", "kDecimalSpinEdit23", 1000, 10000},
    {K, "parGndTimeSaveBat", "kDecimalSpinEdit24", 1000, 10000},
    {K, "parGndDetectAng", "kDecimalSpinEdit25", 1000, 1000},
    {K, "parGndDetectBaro", "kDecimalSpinEdit26", 1000, 2000},
    {K, "parGndBaroDelta", "kDecimalSpinEdit27", 1000, 100},
};
}  // namespace

std::span<const TCfgKey> MorvinCfgKeys() { return kMorvin; }

std::span<const TCfgKey> TarvoCfgKeys() { return kTarvo; }
std::span<const TCfgKey> SelkaCfgKeys() { return kSelka; }

int32_t ReadRecordType(const std::string& FileName) {
  TIniFile Ini(FileName);
  return Ini.ReadInteger("RecordType", "RecordType", 0);
}

void SaveSettingsFile(const std::string& FileName, int32_t RecordType, std::span<const TCfgKey> Keys,
                      const TSettingsValues& Values) {
  // Over an existing file: the keys this model does not write stay in it (a Tarvo file saved
  // over a Selka file keeps the Selka's own keys). The whole new text then replaces the file
  // in one step, so a failed write leaves the old file as it was.
  TMemIniFile Ini(FileName);
  Ini.WriteInteger("RecordType", "RecordType", RecordType);
  for (const TCfgKey& K : Keys) {
    if (!K.Written) continue;
    int32_t Stored;
    if (K.BeaconChoice >= 0) {
      Stored = int(ValueOr(Values, K.Control, 2)) == K.BeaconChoice ? 1 : 0;
    } else if (K.Factor == 0) {
      Stored = ValueOr(Values, K.Control, K.Default) != 0 ? 1 : 0;
    } else {
      // A value too large for the file's whole numbers is written at the nearer limit
      // rather than wrapped round to the other sign.
      long double Scaled = RoundHalfEven((long double)ValueOr(Values, K.Control, K.Default / K.Factor) * K.Factor);
      Stored = int32_t(std::clamp<long double>(Scaled, INT32_MIN, INT32_MAX));
    }
    Ini.WriteInteger(K.Section, K.Key, Stored);
  }
  // The class library's text is English; the windows that save show the program's own.
  try {
    Ini.UpdateFile();
  } catch (const EIniFileException&) {
    throw EIniFileException("Не удалось записать файл настроек \"" + FileName + "\".");
  }
}

bool LoadSettingsFile(const std::string& FileName, int32_t RecordType, std::span<const TCfgKey> Keys,
                      TSettingsValues& Values, std::span<const TSettingsBlock* const> Fields,
                      std::vector<TCfgRefusal>* Refused) {
  TMemIniFile Ini(FileName);
  if (Ini.ReadInteger("RecordType", "RecordType", 0) != RecordType) return false;
  auto Refuse = [Refused](const TCfgKey& K, int32_t Stored, double Min, double Max, bool Kept,
                          const std::string& Text = {}) {
    if (Refused) Refused->push_back({&K, Stored, Min, Max, Kept, Text});
  };
  for (const TCfgKey& K : Keys) {
    if (!K.Read) continue;
    const bool Switch = K.BeaconChoice >= 0 || K.Factor == 0;
    const TSettingsField* F = Switch ? nullptr : FieldOf(Fields, K.Control);
    // A key without a value is a missing key: its default, or what the control holds.
    const std::string Text = Trim(Ini.ReadString(K.Section, K.Key, ""));
    int32_t Stored = K.Default;
    if (Text.empty()) {
      if (K.KeepWhenMissing) continue;
    } else if (!TryStrToInt(Text, Stored)) {
      // Not a whole number ("2000,5", "2000abc"): no value the field could show, and the
      // default in its place would change the setting without a word. The control keeps what
      // it holds and the load names it.
      Refuse(K, 0, F ? F->Min : 0, F ? F->Max : 1, true, Text);
      continue;
    }
    // A switch is 1 or 0: any other number is no state the window can show, so it is not taken
    // for "on" (nor a beacon switch for its choice).
    if (Switch) {
      if (Stored != 0 && Stored != 1) {
        Refuse(K, Stored, 0, 1, true);
      } else if (K.BeaconChoice >= 0) {
        if (Stored != 0) Values[K.Control] = K.BeaconChoice;
      } else {
        Values[K.Control] = Stored;
      }
      continue;
    }
    double V = Stored / K.Factor;
    if (K.WholeOnRead) V = double(RoundHalfEven(V));
    if (F && F->Coding == TFieldCoding::K) {
      // A selector that names none of its items would show as nothing selected and travel as
      // a byte no key answers to: the control keeps its key.
      if (V < F->Min || V > F->Max || V != std::floor(V)) {
        Refuse(K, Stored, F->Min, F->Max, true);
        continue;
      }
    } else if (F && F->Min != F->Max && (V - F->Max > 0.01 || F->Min - V > 0.01)) {
      Refuse(K, Stored, F->Min, F->Max, false);
    }
    Values[K.Control] = V;
  }
  return true;
}

}  // namespace controller
