// Field codings, block layouts and the checksums of the controller protocol.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "controller/crc.h"
#include "controller/settings_coding.h"

using namespace controller;

namespace {
// Checks the controller's settings codings and checksums against fixed byte values, with no link
// or device involved. Single fields go through EncodeField and DecodeField first; whole blocks
// then go through EncodeBlock and DecodeBlock, which place those fields by the offsets in each
// block's layout. Values travel between the block calls in a map keyed by control name. Two-byte
// results are high byte first, and expected bytes are written out as literals, so a matching
// mistake in encoder and decoder would still show.
struct TEncodeCase { TFieldCoding Coding; double Value; std::array<uint8_t, 2> Bytes; };
}

TEST(SettingsCoding, EncodesKnownVectors) {
  // A512 stores (value + 1) * 512: 2.0 gives 1536, 0x0600. D512 stores value * 512 in two's
  // complement: 0.05 gives 25.6, rounded to 26, 0x001A. R512 stores (1 - value) * 512: 0.1 gives
  // 460.8, rounded to 461, 0x01CD. Ties go to the even integer: 2.5 becomes 2 and 3.5 becomes 4.
  const TEncodeCase Cases[] = {
      {TFieldCoding::A512, 2.0, {0x06, 0x00}}, {TFieldCoding::A512, 0.0, {0x02, 0x00}},
      {TFieldCoding::D512, 0.05, {0x00, 0x1A}}, {TFieldCoding::D512, -0.05, {0xFF, 0xE6}},
      {TFieldCoding::R512, 0.05, {0x01, 0xE6}}, {TFieldCoding::R512, 0.1, {0x01, 0xCD}},
      {TFieldCoding::W10, 0.3, {0x00, 0x03}},   {TFieldCoding::W10, 99.9, {0x03, 0xE7}},
      {TFieldCoding::W10, 2.5, {0x00, 0x19}},   {TFieldCoding::W10, 3.0, {0x00, 0x1E}},
      {TFieldCoding::W100, 0.25, {0x00, 0x19}}, {TFieldCoding::W1, 2.5, {0x00, 0x02}},
      {TFieldCoding::W1, 3.5, {0x00, 0x04}},    {TFieldCoding::W1, 999, {0x03, 0xE7}},
  };
  for (const auto& C : Cases) {
    // No expected byte in the table is 0xAA, so a byte the encoder leaves unwritten fails the
    // comparison.
    uint8_t Out[2] = {0xAA, 0xAA};
    EncodeField(C.Coding, C.Value, Out);
    EXPECT_EQ(Out[0], C.Bytes[0]) << int(C.Coding) << " " << C.Value;
    EXPECT_EQ(Out[1], C.Bytes[1]) << int(C.Coding) << " " << C.Value;
  }
}

// A value its coding cannot hold is refused with the bytes left as they were, never wrapped
// into another value (a selector of -1 would travel as key 255); the limits themselves travel.
TEST(SettingsCoding, RefusesWhatItsCodingCannotHoldAndKeepsTheLimits) {
  using C = TFieldCoding;
  // Several rows sit just past a limit once scaled: 6553.6 * 10 is 65536, one above a 16-bit word,
  // and 127 in A512 is 128 * 512, also 65536. The NaN and 1e300 rows require the range check to
  // come before any conversion to an integer.
  const struct {
    TFieldCoding Coding;
    double Value;
  } Refused[] = {
      {C::K, -1},     {C::K, 256},      {C::M, -1},     {C::B, 256},       {C::B, -0.6},     {C::F, 2},
      {C::F, -1},     {C::W1, -1},      {C::W1, 65536}, {C::W10, 6553.6},  {C::W100, -0.01}, {C::A512, -1.01},
      {C::A512, 127}, {C::D512, 64.01}, {C::D512, -64}, {C::R512, -63.01}, {C::R512, 65},    {C::W1, std::nan("")},
      {C::B, 1e300},
  };
  for (const auto& R : Refused) {
    uint8_t Out[2] = {0xAA, 0xAA};
    EXPECT_THROW(EncodeField(R.Coding, R.Value, Out), EFieldValueRefused) << int(R.Coding) << " " << R.Value;
    EXPECT_EQ(Out[0], 0xAA);
    EXPECT_EQ(Out[1], 0xAA);
  }
  // An expected second byte of 0xAA means the coding is one byte wide and must not touch its
  // neighbour. In D512 the word 0x8000 stands for +64, which is why -64 is refused and the lowest
  // value is -32767/512. R512 reaches the same word at -63, since 1 - (-63) is 64.
  const TEncodeCase Limits[] = {
      {C::K, 255, {0xFF, 0xAA}},    {C::B, 0, {0x00, 0xAA}},
      {C::F, 1, {0x01, 0xAA}},      {C::W1, 65535, {0xFF, 0xFF}},
      {C::W10, 0, {0x00, 0x00}},    {C::A512, -1, {0x00, 0x00}},
      {C::D512, 64, {0x80, 0x00}},  {C::D512, -32767.0 / 512, {0x80, 0x01}},
      {C::R512, -63, {0x80, 0x00}},
  };
  for (const auto& L : Limits) {
    uint8_t Out[2] = {0xAA, 0xAA};
    EncodeField(L.Coding, L.Value, Out);
    EXPECT_EQ(Out[0], L.Bytes[0]) << int(L.Coding) << " " << L.Value;
    EXPECT_EQ(Out[1], L.Bytes[1]) << int(L.Coding) << " " << L.Value;
    EXPECT_DOUBLE_EQ(DecodeField(L.Coding, Out), L.Value) << int(L.Coding);
  }
  // A block names the field it cannot send.
  uint8_t Data[35] = {};
  try {
    // The map holds only the bad selector, so the exception can come from no other supplied value.
    EncodeBlock(MorvinBlock(2), {{"ComboBox3", -1}}, Data);
    ADD_FAILURE() << "a selector of -1 was encoded";
  } catch (const EFieldValueRefused& E) {
    EXPECT_NE(std::string(E.what()).find("ComboBox3"), std::string::npos) << E.what();
  }
}

TEST(SettingsCoding, DecodesKnownVectors) {
  // 0xFFCD is -51 as a signed word, so R512 gives 1 + 51/512 = 563/512.
  struct { TFieldCoding Coding; std::array<uint8_t, 2> Bytes; double Value; } Cases[] = {
      {TFieldCoding::A512, {0x04, 0x00}, 1.0},
      {TFieldCoding::D512, {0xFF, 0xE6}, -26.0 / 512},
      {TFieldCoding::D512, {0x80, 0x00}, 64.0},
      {TFieldCoding::D512, {0x80, 0x01}, -32767.0 / 512},
      {TFieldCoding::R512, {0x01, 0xE6}, 26.0 / 512},
      {TFieldCoding::R512, {0x01, 0xCD}, 51.0 / 512},
      {TFieldCoding::R512, {0xFF, 0xCD}, 563.0 / 512},  // a Morvin threshold above 1 g
      {TFieldCoding::W10, {0x00, 0x19}, 2.5},
      {TFieldCoding::F, {0x01, 0}, 1},  {TFieldCoding::F, {0x02, 0}, 0},
      {TFieldCoding::K, {0x01, 0}, 1},  {TFieldCoding::B, {0x0A, 0}, 10},
  };
  for (const auto& C : Cases)
    EXPECT_DOUBLE_EQ(DecodeField(C.Coding, C.Bytes.data()), C.Value) << int(C.Coding);
}

TEST(SettingsCoding, BlockLayoutsCoverTheirDataExactly) {
  const TSettingsBlock* Blocks[] = {&TarvoBlock(1), &TarvoBlock(2), &TarvoBlock(3),
                                    &SelkaBlock(1), &SelkaBlock(2), &MorvinBlock(1),
                                    &MorvinBlock(2)};
  const int Sizes[] = {28, 21, 9, 40, 20, 30, 35};
  for (size_t b = 0; b < std::size(Blocks); ++b) {
    // Counts how many fields claim each byte. A count of 0 is a gap and 2 an overlap, while at()
    // throws if a field runs past the block's end.
    std::vector<int> Owner(size_t(Blocks[b]->Size), 0);
    for (const auto& F : Blocks[b]->Fields)
      for (int i = 0; i < FieldWidth(F.Coding); ++i) Owner.at(size_t(F.Offset + i))++;
    EXPECT_EQ(Blocks[b]->Size, Sizes[b]);
    for (int n : Owner) EXPECT_EQ(n, 1) << "block " << b;
  }
}

TEST(SettingsCoding, BlocksRoundTripAndPlaceFields) {
  // Tarvo block 1: the barometric imitation switch (data 17) and the emergency delay.
  TSettingsValues V;
  V["kCheckBox4"] = 1;
  V["kDecimalSpinEdit23"] = 2.5;
  // Sized for the largest layout, 40 bytes, because the same buffer is reused for all three blocks
  // below.
  uint8_t Data[40] = {};
  EncodeBlock(TarvoBlock(1), V, Data);
  EXPECT_EQ(Data[17], 1);
  EXPECT_EQ(Data[25], 0x00);
  EXPECT_EQ(Data[26], 0x19);
  // V has no entry for this field, so the encoder fills in its default: (2.0 + 1) * 512 is 0x0600.
  EXPECT_EQ(Data[0], 0x06);  // default start acceleration 2.0 g
  TSettingsValues Back;
  DecodeBlock(TarvoBlock(1), Data, Back);
  EXPECT_DOUBLE_EQ(Back["kDecimalSpinEdit23"], 2.5);
  EXPECT_DOUBLE_EQ(Back["kCheckBox4"], 1);

  // Tarvo block 3: active pps at data 5, saving pps at data 8; a choice byte 7 is no choice.
  V["kDecimalSpinEdit4"] = 7;
  V["kDecimalSpinEdit5"] = 3;
  EncodeBlock(TarvoBlock(3), V, Data);
  EXPECT_EQ(Data[0], 2);
  EXPECT_EQ(Data[5], 7);
  EXPECT_EQ(Data[8], 3);
  // Set beforehand so the check can tell a skipped field from a written one: the unknown choice 7
  // must leave this 1 in place.
  Back[BeaconConditionControl] = 1;
  Data[0] = 7;
  DecodeBlock(TarvoBlock(3), Data, Back);
  EXPECT_EQ(Back[BeaconConditionControl], 1);

  // Selka block 1: emergency main parachute delay 3.0 s at data 27.
  V.clear();
  // With V empty the whole block is made of defaults; 3.0 s in tenths is 30, 0x001E.
  EncodeBlock(SelkaBlock(1), V, Data);
  EXPECT_EQ(Data[27], 0x00);
  EXPECT_EQ(Data[28], 0x1E);
}

TEST(SettingsCoding, MorvinReadFlagsOutOfRangeInsteadOfClamping) {
  uint8_t Data[30] = {};
  // Encoding an empty map gives a block of defaults, so the threshold overwritten next is the only
  // field that may be reported.
  EncodeBlock(MorvinBlock(1), {}, Data);
  Data[15] = 0xFF;
  Data[16] = 0xCD;  // 1.0996 g, above the 0.99 limit
  TSettingsValues V;
  std::vector<std::string> Bad;
  // An out-of-range value is still stored as read, and its control name is added to Bad; the
  // caller decides what to do with it.
  DecodeBlock(MorvinBlock(1), Data, V, &Bad);
  EXPECT_NEAR(V["kDecimalSpinEdit11"], 1.0996, 1e-4);
  EXPECT_EQ(Bad, std::vector<std::string>{"kDecimalSpinEdit11"});
}

TEST(Crc, KnownValues) {
  EXPECT_EQ(Crc32Table(1), 0x77073096u);
  EXPECT_EQ(Crc16Table(1), 0x1021u);
  EXPECT_EQ(Crc32Step(0, 0xFFFFFFFFu), 0xD202EF8Du);
  const uint8_t Abc[] = {'a', 'b', 'c'};
  // The ordinary CRC-32 of "abc" is 0x352441C2, so a stock CRC-32 routine cannot replace
  // FirmwareCrc even though table entry 1 is the same.
  EXPECT_EQ(FirmwareCrc(Abc, 3), 0xA6FFBCB0u);
  // Zero length must return before the pointer is read.
  EXPECT_EQ(FirmwareCrc(nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BlockCrc16(Abc, 3), 0x514A);
  const char* Digits = "123456789";
  // 0x29B1 is the well-known check value for polynomial 0x1021 with a start value of 0xFFFF, most
  // significant bit first and no final inversion.
  EXPECT_EQ(BlockCrc16(reinterpret_cast<const uint8_t*>(Digits), 9), 0x29B1);
  EXPECT_EQ(BitMask(16), 0x10000u);
}
