#pragma once
// How each flight setting travels in a settings block and in the settings copy of a
// flight-log header: one or two bytes, big-endian, coded by one of a few keys.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace controller {

// Field codings. W1/W10/W100: unsigned word of round(v), round(v*10), round(v*100).
// A512: round(v*512+512), 0 g at raw 512. D512: signed round(v*512). R512: signed
// round(512-v*512) (the Morvin's deceleration). F: switch byte, on exactly when 1.
// B: byte round(v). M: beacon choice 0..3. K: protection-key selector index (byte).
enum class TFieldCoding { W1, W10, W100, A512, D512, R512, F, B, M, K };

// 1 for the byte codings, 2 for the words.
int FieldWidth(TFieldCoding Coding);
// Decimals a field is shown with (in its control and in the printouts): as many as the coding
// carries to the controller.
int FieldDecimals(TFieldCoding Coding);

// Raw values 0..32768 stay positive (32768 is +32768), 32769..65535 become negative.
int32_t SettingsSignExtend16(uint32_t Raw);

// Round half to even of a product computed in extended precision.
int64_t RoundHalfEven(long double Value);

// A value its field's coding cannot hold (a selector of -1, a switch of 2, a word beyond 16
// bits, not a number): it is refused rather than wrapped round into another value.
class EFieldValueRefused : public std::range_error {
public:
  using std::range_error::range_error;
};

// Encodes Value at Dest (FieldWidth bytes). Raises EFieldValueRefused, Dest untouched, for a
// value the coding cannot hold: the unsigned words (W1, W10, W100, A512) hold 0..65535 coded,
// the signed ones (D512, R512) -32767..32768 (as DecodeField reads them back), F 0 or 1, the
// bytes (B, M, K) 0..255.
void EncodeField(TFieldCoding Coding, double Value, uint8_t* Dest);
// Decodes the field at Src. F gives 1 exactly when the byte is 1, else 0. M and K give
// the byte itself; whether an M byte names a choice is the caller's question
// (IsBeaconChoice).
double DecodeField(TFieldCoding Coding, const uint8_t* Src);
inline bool IsBeaconChoice(double V) { return V >= 0 && V <= 3; }

// One field of a settings block.
struct TSettingsField {
  const char* Control;  // the value control of the settings window that shows it
  TFieldCoding Coding;
  int Offset;           // offset of the field in the block's data
  double Default;       // the value of the window's defaults button
  double Min, Max;      // permitted range of the control (both 0 for switches and choices)
};

struct TSettingsBlock {
  int Number;     // block number on the wire (1, 2, 3)
  int Size;       // data bytes
  std::span<const TSettingsField> Fields;
};

// The blocks of the three controller models.
const TSettingsBlock& TarvoBlock(int Number);   // 1..3
const TSettingsBlock& SelkaBlock(int Number);   // 1..2
const TSettingsBlock& MorvinBlock(int Number);  // 1..2
// The first-stage controller's settings as a block of their own: it never travels (number,
// size and offsets 0); the coding gives the decimals, Min/Max the range, Default the start value.
const TSettingsBlock& FirstStageBlock();

// Name of the pseudo-control that stands for the Tarvo beacon radio group
// (kRadioButton4/1/2/3 for choices 0..3).
inline constexpr const char* BeaconConditionControl = "BeaconCondition";

// Settings of one model keyed by control name.
using TSettingsValues = std::map<std::string, double>;

// The defaults of every field of the given blocks.
TSettingsValues DefaultSettings(std::span<const TSettingsBlock* const> Blocks);

// Writes the block's data (Size bytes) at Dest from Values; a control missing from
// Values is written with its default. A value its coding cannot hold raises
// EFieldValueRefused naming the control.
void EncodeBlock(const TSettingsBlock& Block, const TSettingsValues& Values, uint8_t* Dest);
// Reads the block's data at Src into Values. A beacon byte that names no choice leaves
// the choice as it was. The controls of every decoded value that lies outside its
// permitted range (by more than the 0.01 tolerance) are added to OutOfRange when given,
// so that a window can flag them instead of silently clamping them.
void DecodeBlock(const TSettingsBlock& Block, const uint8_t* Src, TSettingsValues& Values,
                 std::vector<std::string>* OutOfRange = nullptr);

}  // namespace controller
