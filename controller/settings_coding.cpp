/*
 * Converts the controllers' settings between control values and the bytes of numbered settings
 * blocks. Constant tables describe the fields by control name, coding, byte offset, default and
 * limits, and the block functions walk such a table, handing its fields one at a time to
 * EncodeField or DecodeField. Values live in a map keyed by control name, so a name must stay
 * unique among the blocks that share one map. Encoding refuses a value its coding cannot carry but
 * does not look at the field's limits; decoding stores what came and can report the controls
 * outside their limits.
 */
#include "controller/settings_coding.h"

#include <cmath>
#include <stdexcept>

namespace controller {

// Both directions take the byte count from here. A new one-byte coding must be listed, because the
// default of 2 would make EncodeField write over the first byte of the next field.
int FieldWidth(TFieldCoding Coding) {
  switch (Coding) {
    case TFieldCoding::F:
    case TFieldCoding::B:
    case TFieldCoding::M:
    case TFieldCoding::K:
      return 1;
    default:
      return 2;
  }
}

// The 512-based codings step by 1/512, about 0.002, so rounding to the wire moves a value by less
// than 0.001 and two decimals still come back the same when rounded for display.
int FieldDecimals(TFieldCoding Coding) {
  switch (Coding) {
    case TFieldCoding::W10: return 1;
    case TFieldCoding::W100:
    case TFieldCoding::A512:
    case TFieldCoding::D512:
    case TFieldCoding::R512: return 2;
    default: return 0;
  }
}

// The range is -32767 to 32768, not the usual int16_t one: 0x8000 stays +32768, while 0xFFFF gives
// 65535 - 65536 = -1. Holds accepts the same range for the signed codings, so the two must change
// together.
int32_t SettingsSignExtend16(uint32_t Raw) {
  Raw &= 0xFFFF;
  return Raw > 32768 ? int32_t(Raw) - 65536 : int32_t(Raw);
}

// Ties go to the even neighbour under the default floating-point rounding mode, which nearbyintl
// follows: 0.25 in W10 is 2.5 and becomes 2, 0.75 is 7.5 and becomes 8. The caller must keep Value
// within int64_t, as the cast is undefined beyond it.
int64_t RoundHalfEven(long double Value) { return int64_t(std::nearbyintl(Value)); }

namespace {
// The raw number a coding puts on the wire for Value (before it is cut to its bytes).
long double RawOf(TFieldCoding Coding, long double V) {
  // Each case is the inverse of the one in DecodeField. For 2.0, A512 gives 2 * 512 + 512 = 1536,
  // which reads back as 1536 / 512 - 1 = 2.
  switch (Coding) {
    case TFieldCoding::W10:
      return V * 10;
    case TFieldCoding::W100:
      return V * 100;
    case TFieldCoding::A512:
      return V * 512 + 512;
    case TFieldCoding::D512:
      return V * 512;
    case TFieldCoding::R512:
      // The scale runs backwards here: 0.1 gives 460.8, sent as 461, and reads back as (512 - 461)
      // / 512, about 0.0996. Values above 1 give negative words.
      return 512 - V * 512;
    default:
      return V;
  }
}

// The raw numbers a coding reads back as they were written; negative words travel as two's
// complement and read back signed only in the signed codings.
bool Holds(TFieldCoding Coding, long double Raw) {
  switch (Coding) {
    case TFieldCoding::W1:
    case TFieldCoding::W10:
    case TFieldCoding::W100:
    case TFieldCoding::A512:
      return Raw >= 0 && Raw <= 65535;
    case TFieldCoding::D512:
    case TFieldCoding::R512:
      // -32768 is left out because its word, 0x8000, would read back as +32768.
      return Raw >= -32767 && Raw <= 32768;
    case TFieldCoding::F:
      return Raw == 0 || Raw == 1;
    // A new two-byte coding needs its own case above, or it would be held to 0..255.
    default:
      return Raw >= 0 && Raw <= 255;
  }
}
}  // namespace

// Throws before touching Dest, so a refused value leaves the bytes as they were. Dest needs room
// for FieldWidth bytes.
void EncodeField(TFieldCoding Coding, double Value, uint8_t* Dest) {
  // The magnitude test has to come first, since it keeps infinities and huge values away from the
  // integer conversion in RoundHalfEven. The range is then tested on the rounded number: 65535.4
  // in W1 passes as 65535. A switch needs its extra test because 0.3 would otherwise round to a
  // valid 0.
  const long double Exact = RawOf(Coding, Value);
  // NaN compares false everywhere, so it fails the range test too; a switch is 0 or 1 exactly.
  if (!(Exact > -1e12L && Exact < 1e12L) || !Holds(Coding, (long double)RoundHalfEven(Exact)) ||
      (Coding == TFieldCoding::F && Value != 0 && Value != 1))
    throw EFieldValueRefused("the value " + std::to_string(Value) + " does not fit its field's coding");
  const int64_t Raw = RoundHalfEven(Exact);
  if (FieldWidth(Coding) == 2) {
    const uint32_t W = uint32_t(Raw) & 0xFFFF;  // negative values travel as two's complement
    // High byte first: 1536 goes out as 6, 0.
    Dest[0] = uint8_t(W / 256);
    Dest[1] = uint8_t(W & 255);
  } else {
    Dest[0] = uint8_t(Raw);
  }
}

// Accepts every bit pattern and never throws; judging the result is left to DecodeBlock.
double DecodeField(TFieldCoding Coding, const uint8_t* Src) {
  uint32_t Raw = FieldWidth(Coding) == 2 ? uint32_t(Src[0]) * 256 + Src[1] : Src[0];
  switch (Coding) {
    case TFieldCoding::W1: return Raw;
    case TFieldCoding::W10: return Raw / 10.0;
    case TFieldCoding::W100: return Raw / 100.0;
    case TFieldCoding::A512: return Raw / 512.0 - 1;
    case TFieldCoding::D512: return SettingsSignExtend16(Raw) / 512.0;
    case TFieldCoding::R512: return (512 - SettingsSignExtend16(Raw)) / 512.0;
    // Any byte other than 1 reads as off, so a stray 255 does not come back as it was and would be
    // written as 0 the next time.
    case TFieldCoding::F: return Raw == 1 ? 1 : 0;
    case TFieldCoding::B:
    case TFieldCoding::M:
    case TFieldCoding::K: return Raw;
  }
  return 0;
}

namespace {
using C = TFieldCoding;

// The columns are control, coding, offset, default, minimum and maximum. In the tables that
// travel, an offset is the previous one plus that field's width, so inserting a field or changing
// a coding's width shifts all the rows after it. Equal limits (0, 0) mean that DecodeBlock makes
// no range check.
const TSettingsField kTarvo1[] = {
    {"kDecimalSpinEdit13", C::A512, 0, 2.0, 0.01, 9.9},
    {"kDecimalSpinEdit14", C::W100, 2, 0.3, 0.1, 2.0},
    {"kCheckBox6", C::F, 4, 0, 0, 0},
    {"kDecimalSpinEdit18", C::W10, 5, 10, 3, 99},
    {"kDecimalSpinEdit22", C::W10, 7, 100, 50, 999},
    {"kCheckBox7", C::F, 9, 0, 0, 0},
    {"kDecimalSpinEdit19", C::W10, 10, 3.0, 0.2, 20},
    {"kCheckBox5", C::F, 12, 0, 0, 0},
    {"kDecimalSpinEdit9", C::W10, 13, 5.0, 0.5, 20},
    {"kDecimalSpinEdit10", C::W10, 15, 0.3, 0.2, 2.0},
    {"kCheckBox4", C::F, 17, 0, 0, 0},
    {"kDecimalSpinEdit11", C::W10, 18, 3.0, 0.2, 20},
    {"kCheckBox14", C::F, 20, 1, 0, 0},
    {"kDecimalSpinEdit1", C::W10, 21, 30, 10, 70},
    {"kDecimalSpinEdit16", C::W100, 23, 0.2, 0.1, 1.0},
    {"kDecimalSpinEdit23", C::W10, 25, 0.1, 0.1, 10},
    {"kDecimalSpinEdit15", C::B, 27, 2, 1, 10},
};
const TSettingsField kTarvo2[] = {
    {"kDecimalSpinEdit24", C::D512, 0, 0.05, 0.01, 0.99},
    {"kDecimalSpinEdit25", C::W100, 2, 0.3, 0.1, 0.5},
    {"kDecimalSpinEdit28", C::W10, 4, 2.0, 0.2, 20},
    {"kDecimalSpinEdit8", C::W10, 6, 5, 2, 20},
    {"kDecimalSpinEdit7", C::W10, 8, 0.5, 0.2, 2.0},
    {"kDecimalSpinEdit20", C::W10, 10, 1.5, 0.5, 5.0},
    {"CheckBox2", C::F, 12, 1, 0, 0},
    {"kDecimalSpinEdit2", C::W10, 13, 0.1, 0.1, 9.9},
    {"kDecimalSpinEdit27", C::W10, 15, 5.0, 2.0, 20},
    {"kDecimalSpinEdit33", C::W10, 17, 0.5, 0.5, 5.0},
    {"kDecimalSpinEdit26", C::W1, 19, 5, 2, 9},
};
// The M row has no limits because IsBeaconChoice judges its value; its default, 2, is also what
// EncodeBlock falls back to.
const TSettingsField kTarvo3[] = {
    {BeaconConditionControl, C::M, 0, 2, 0, 0},
    {"kDecimalSpinEdit12", C::W1, 1, 2, 1, 5},
    {"kDecimalSpinEdit3", C::W1, 3, 60, 10, 360},
    {"kDecimalSpinEdit4", C::B, 5, 10, 1, 10},
    {"kDecimalSpinEdit6", C::W1, 6, 120, 60, 999},
    {"kDecimalSpinEdit5", C::B, 8, 2, 1, 10},
};
// Control names are not shared meanings between models: kDecimalSpinEdit12 is A512 here and W1 in
// kTarvo3, so one value map must not serve two models.
const TSettingsField kSelka1[] = {
    {"kDecimalSpinEdit12", C::A512, 0, 2.0, 0.5, 9.9},
    {"kDecimalSpinEdit13", C::W100, 2, 0.3, 0.1, 2.0},
    {"kCheckBox1", C::F, 4, 0, 0, 0},
    {"kDecimalSpinEdit14", C::W10, 5, 10, 3, 99},
    {"kDecimalSpinEdit22", C::W10, 7, 100, 50, 999},
    {"kCheckBox6", C::F, 9, 0, 0, 0},
    {"kDecimalSpinEdit5", C::W10, 10, 3.0, 0.2, 20},
    {"kCheckBox5", C::F, 12, 0, 0, 0},
    {"kDecimalSpinEdit1", C::W10, 13, 5.0, 2.0, 20},
    {"kDecimalSpinEdit2", C::W10, 15, 0.3, 0.1, 0.5},
    {"kCheckBox4", C::F, 17, 1, 0, 0},
    {"kDecimalSpinEdit4", C::W10, 18, 3.0, 0.2, 20},
    {"kCheckBox14", C::F, 20, 1, 0, 0},
    {"kDecimalSpinEdit6", C::W10, 21, 30, 10, 70},
    {"kDecimalSpinEdit10", C::W100, 23, 0.2, 0.1, 1.0},
    {"kDecimalSpinEdit16", C::W10, 25, 0.1, 0.1, 3.0},
    {"kDecimalSpinEdit17", C::W10, 27, 3.0, 0.1, 10},
    {"kDecimalSpinEdit23", C::B, 29, 2, 1, 10},
    {"kDecimalSpinEdit11", C::D512, 30, 0.05, 0.01, 0.99},
    {"kDecimalSpinEdit3", C::W100, 32, 0.3, 0.1, 1.0},
    {"kDecimalSpinEdit9", C::W10, 34, 2.0, 0.1, 9.9},
    {"kDecimalSpinEdit8", C::W10, 36, 5, 2, 20},
    {"kDecimalSpinEdit7", C::W10, 38, 0.5, 0.2, 2.0},
};
const TSettingsField kSelka2[] = {
    {"kDecimalSpinEdit15", C::W10, 0, 1.5, 0.5, 5.0},
    {"kCheckBox3", C::F, 2, 1, 0, 0},
    {"kDecimalSpinEdit18", C::W10, 3, 0.1, 0.1, 9.9},
    {"kCheckBox2", C::F, 5, 0, 0, 0},
    {"kDecimalSpinEdit19", C::W10, 6, 3.0, 1.0, 20},
    {"kDecimalSpinEdit31", C::W10, 8, 0.5, 0.2, 2.0},
    {"kDecimalSpinEdit21", C::W1, 10, 200, 100, 999},
    {"kDecimalSpinEdit20", C::W10, 12, 10, 10, 99},
    {"kDecimalSpinEdit27", C::W10, 14, 5.0, 2.0, 20},
    {"kDecimalSpinEdit33", C::W10, 16, 0.5, 0.5, 5.0},
    {"kDecimalSpinEdit26", C::W1, 18, 5, 2, 9},
};
const TSettingsField kMorvin1[] = {
    {"kDecimalSpinEdit12", C::A512, 0, 2.0, 0.01, 9.99},
    {"kDecimalSpinEdit13", C::W100, 2, 0.3, 0.1, 1.0},
    {"kCheckBox1", C::F, 4, 0, 0, 0},
    {"kDecimalSpinEdit14", C::W10, 5, 10, 1, 99},
    {"kDecimalSpinEdit5", C::W10, 7, 30, 10, 70},
    {"kDecimalSpinEdit1", C::A512, 9, 2.0, 0.01, 9.99},
    {"kDecimalSpinEdit10", C::W100, 11, 0.3, 0.1, 9.9},
    {"kDecimalSpinEdit2", C::W10, 13, 0.3, 0.1, 10.0},
    {"kDecimalSpinEdit11", C::R512, 15, 0.1, 0.01, 0.99},
    {"kDecimalSpinEdit3", C::W100, 17, 0.3, 0.1, 9.9},
    {"kDecimalSpinEdit9", C::W10, 19, 2.0, 0.1, 9.9},
    {"kDecimalSpinEdit8", C::W10, 21, 5, 1, 9.9},
    {"kDecimalSpinEdit7", C::W10, 23, 0.5, 0.1, 9.9},
    {"CheckBox5", C::F, 25, 1, 0, 0},
    {"kDecimalSpinEdit4", C::W10, 26, 70, 10, 70},
    {"kDecimalSpinEdit6", C::W10, 28, 0.5, 0.1, 900.9},
};
// The k prefix is part of the key: CheckBox1 here and kCheckBox1 in kMorvin1 are two separate
// settings of the same model.
const TSettingsField kMorvin2[] = {
    {"kDecimalSpinEdit15", C::W10, 0, 1.5, 0.5, 5.0},
    {"CheckBox1", C::F, 2, 0, 0, 0},
    {"kDecimalSpinEdit16", C::W10, 3, 2.0, 0.1, 9.9},
    {"ComboBox2", C::K, 5, 0, 0, 2},
    {"CheckBox2", C::F, 6, 1, 0, 0},
    {"kDecimalSpinEdit17", C::W10, 7, 0.2, 0.1, 9.9},
    {"ComboBox1", C::K, 9, 0, 0, 2},
    {"CheckBox4", C::F, 10, 1, 0, 0},
    {"kDecimalSpinEdit18", C::W10, 11, 1.8, 0.1, 9.9},
    {"ComboBox3", C::K, 13, 0, 0, 2},
    {"CheckBox3", C::F, 14, 1, 0, 0},
    {"kDecimalSpinEdit19", C::W10, 15, 5.2, 0.1, 9.9},
    {"kDecimalSpinEdit20", C::W10, 17, 20, 1, 99},
    {"kDecimalSpinEdit21", C::W10, 19, 200, 50, 999},
    {"ComboBox4", C::K, 21, 0, 0, 2},
    {"CheckBox6", C::F, 22, 0, 0, 0},
    {"kDecimalSpinEdit22", C::W10, 23, 100, 50, 999},
    {"kDecimalSpinEdit23", C::W10, 25, 50, 10, 999},
    {"kDecimalSpinEdit24", C::W10, 27, 10, 10, 999},
    {"kDecimalSpinEdit25", C::W10, 29, 5, 1, 10},
    {"kDecimalSpinEdit26", C::W10, 31, 5, 2, 5},
    {"kDecimalSpinEdit27", C::W10, 33, 5.0, 0.1, 9.9},
};

// The first stage's fields (they never travel: offsets 0).
const TSettingsField kFirstStageFields[] = {
    {"kDecimalSpinEdit13", C::W100, 0, 2.0, 0.01, 9.99},
    {"kDecimalSpinEdit14", C::W100, 0, 0.3, 0.1, 2.0},
    {"kCheckBox6", C::F, 0, 0, 0, 0},
    {"kDecimalSpinEdit18", C::W1, 0, 10, 1, 99},
    {"kCheckBox7", C::F, 0, 0, 0, 0},
    {"kDecimalSpinEdit19", C::W10, 0, 3.0, 1, 20},
    {"kDecimalSpinEdit22", C::W1, 0, 100, 30, 999},
    {"kCheckBox5", C::F, 0, 0, 0, 0},
    {"kDecimalSpinEdit9", C::W10, 0, 5.0, 0.5, 20.0},
    {"kDecimalSpinEdit10", C::W10, 0, 0.3, 0.2, 2.0},
    {"kCheckBox4", C::F, 0, 1, 0, 0},
    {"kDecimalSpinEdit11", C::W10, 0, 3.0, 0.2, 20.0},
    {"kCheckBox3", C::F, 0, 0, 0, 0},  // the group's defaults box: it is kept in files
    {"kCheckBox14", C::F, 0, 1, 0, 0},
    {"kDecimalSpinEdit5", C::W1, 0, 30, 10, 70},
    {"kDecimalSpinEdit3", C::W100, 0, 0.3, 0.1, 1.0},
    {"kDecimalSpinEdit4", C::W10, 0, 0.1, 0.1, 10.0},
    {"kDecimalSpinEdit24", C::W100, 0, 0.05, 0.01, 0.99},
    {"kDecimalSpinEdit25", C::W100, 0, 0.3, 0.05, 1.0},
    {"kDecimalSpinEdit28", C::W10, 0, 2.0, 0.1, 9.9},
    {"kDecimalSpinEdit1", C::W10, 0, 1.5, 0.5, 5.0},
    {"kDecimalSpinEdit16", C::W10, 0, 2.0, 0.1, 9.9},
    {"kDecimalSpinEdit21", C::W1, 0, 5, 2, 20},
    {"kCheckBox10", C::F, 0, 1, 0, 0},
    {"kDecimalSpinEdit8", C::W1, 0, 5, 2, 20},
    {"kDecimalSpinEdit7", C::W10, 0, 0.5, 0.2, 2.0},
    {"CheckBox2", C::F, 0, 1, 0, 0},
    {"kDecimalSpinEdit20", C::W10, 0, 1.5, 0.5, 5.0},
    {"kDecimalSpinEdit2", C::W10, 0, 0.2, 0.1, 9.9},
    {"kDecimalSpinEdit27", C::W10, 0, 5.0, 2.0, 20.0},
    {"kDecimalSpinEdit33", C::W10, 0, 0.5, 0.5, 5.0},
    {"kDecimalSpinEdit26", C::W1, 0, 5, 2, 5},
};
// Serves for names, defaults and limits only. EncodeBlock would write all of its fields over the
// same first bytes.
const TSettingsBlock kFirstStageFieldBlock = {0, 0, kFirstStageFields};

// The second number is the block's size in bytes, the last offset plus that field's width: 27 + 1
// = 28 for kTarvo1. It must follow any change to the table.
const TSettingsBlock kTarvoBlocks[] = {{1, 28, kTarvo1}, {2, 21, kTarvo2}, {3, 9, kTarvo3}};
const TSettingsBlock kSelkaBlocks[] = {{1, 40, kSelka1}, {2, 20, kSelka2}};
const TSettingsBlock kMorvinBlocks[] = {{1, 30, kMorvin1}, {2, 35, kMorvin2}};

// Finds a block by position, not by the number stored in it, so the arrays must list blocks 1, 2,
// 3 in order without gaps. The test for less than 1 comes before the cast, which would turn a
// negative number into a huge index.
const TSettingsBlock& Pick(std::span<const TSettingsBlock> Blocks, int Number) {
  if (Number < 1 || size_t(Number) > Blocks.size())
    throw std::out_of_range("no settings block " + std::to_string(Number));
  return Blocks[size_t(Number - 1)];
}
}  // namespace

const TSettingsBlock& TarvoBlock(int Number) { return Pick(kTarvoBlocks, Number); }
const TSettingsBlock& SelkaBlock(int Number) { return Pick(kSelkaBlocks, Number); }
const TSettingsBlock& MorvinBlock(int Number) { return Pick(kMorvinBlocks, Number); }
const TSettingsBlock& FirstStageBlock() { return kFirstStageFieldBlock; }

// If two blocks name the same control, the later block's default wins. The pointers must not be
// null.
TSettingsValues DefaultSettings(std::span<const TSettingsBlock* const> Blocks) {
  TSettingsValues V;
  for (const TSettingsBlock* B : Blocks)
    for (const TSettingsField& F : B->Fields) V[F.Control] = F.Default;
  return V;
}

// Writes only the bytes its fields cover. When a field is refused, those before it are already in
// Dest, so a caller must not send the buffer after an exception.
void EncodeBlock(const TSettingsBlock& Block, const TSettingsValues& Values, uint8_t* Dest) {
  for (const TSettingsField& F : Block.Fields) {
    auto It = Values.find(F.Control);
    // A control absent from the map is sent as its default, not left out, so a partial map resets
    // the other settings of the block.
    double V = It != Values.end() ? It->second : F.Default;
    if (F.Coding == TFieldCoding::M && !IsBeaconChoice(V)) V = 2;  // no choice ticked
    try {
      EncodeField(F.Coding, V, Dest + F.Offset);
    } catch (const EFieldValueRefused&) {
      // Thrown anew so that the message names the control, which EncodeField does not know.
      throw EFieldValueRefused(std::string(F.Control) + " = " + std::to_string(V));
    }
  }
}

// Adds to Values and OutOfRange without clearing them, so several blocks can be read into one map.
// Src must hold the whole block.
void DecodeBlock(const TSettingsBlock& Block, const uint8_t* Src, TSettingsValues& Values,
                 std::vector<std::string>* OutOfRange) {
  for (const TSettingsField& F : Block.Fields) {
    double V = DecodeField(F.Coding, Src + F.Offset);
    // An unknown choice leaves whatever Values held for this control, possibly nothing.
    if (F.Coding == TFieldCoding::M && !IsBeaconChoice(V)) continue;
    // Stored before the range check, so a reported control still shows what the device holds.
    Values[F.Control] = V;
    // The 0.01 allowance absorbs the coding's rounding: 9.9 in A512 is sent as 5581 and reads back
    // as about 9.9004, just over a maximum of 9.9. A null OutOfRange skips the check.
    if (OutOfRange && F.Min != F.Max && (V - F.Max > 0.01 || F.Min - V > 0.01))
      OutOfRange->push_back(F.Control);
  }
}

}  // namespace controller
