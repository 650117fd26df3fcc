/*
 * Checks how a log's 256-byte settings header is turned into the texts, switches and marker states
 * of the Selka and Tarvo settings windows. A header is built by hand or by the log writer, one or
 * two bytes are changed, and the view functions are called on it. They return maps keyed by
 * control name, plus marker arrays indexed by marker number. Marker entries are optional: an empty
 * one means the view leaves that property alone, which differs from setting it to false.
 */
#include <gtest/gtest.h>

#include <array>

#include "tests/support/logwriter/log_writer.h"
#include "viewer/log_settings_view.h"

namespace {

// Starts from zeros and lets the writer fill in its Selka settings. The array is returned by
// value, so a test can change bytes without affecting the next header.
std::array<uint8_t, 256> SelkaHeader() {
  std::array<uint8_t, 256> h{};
  logwriter::WriteSettingsCopy(logwriter::SelkaId, h);
  return h;
}

TEST(LogSettingsView, ValuesByTheirCodings) {
  std::array<uint8_t, 256> h{};
  h[11] = 0x04, h[12] = 0x00;   // A512: 1,0 g
  // The high byte comes first and the pair is signed: 0xFFE6 is -26, and -26/512 = -0.0508 shows
  // as "-0,05".
  h[40] = 0xFF, h[41] = 0xE6;   // D512: -26/512 g
  // Halves round to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. Rounding halves up would
  // turn the first into 3.
  h[16] = 0x00, h[17] = 25;     // W10 whole: 2.5 -> 2
  h[18] = 0x00, h[19] = 35;     // 3.5 -> 4
  h[26] = 0x00, h[27] = 50;     // W100: 0,5
  // 0x01F4 is 500, and 500/100 = 5.
  h[68] = 0x01, h[69] = 0xF4;   // W100 whole: 5
  const TLogSettingsView v = ShowLogSettingsSelka(h.data());
  EXPECT_EQ(v.Values.at("Label6"), "1,0");
  EXPECT_EQ(v.Values.at("Label29"), "-0,05");
  EXPECT_EQ(v.Values.at("Label10"), "2");
  EXPECT_EQ(v.Values.at("Label21"), "4");
  EXPECT_EQ(v.Values.at("Label23"), "0,5");
  EXPECT_EQ(v.Values.at("Label42"), "5");
  const TLogSettingsView t = ShowLogSettingsTarvo(h.data());
  EXPECT_EQ(t.Values.at("Label6"), "1,0");
  EXPECT_EQ(t.Values.count("Label37"), 0u);  // bytes 55..63 are not shown
}

TEST(LogSettingsView, SwitchesGreyRowsAndMarkers) {
  std::array<uint8_t, 256> h = SelkaHeader();
  TLogSettingsView v = ShowLogSettingsSelka(h.data());
  EXPECT_TRUE(v.Enabled.at("Label24"));
  EXPECT_EQ(v.MarkerChecked[20], true);  // byte 20 on selects marker 20
  EXPECT_FALSE(v.MarkerChecked[4].has_value());  // other switches only enable
  const struct {
    int byte;
    const char* greyed;
    int marker;
  } cases[] = {{15, "Label10", 2}, {23, "Label22", 4}, {23, "Label24", 5}, {31, "Label27", 21},
               {52, "Label35", 9}, {52, "Label27", 11}, {55, "Label38", 19}, {55, "Label28", 12}};
  for (const auto& c : cases) {
    // A fresh header for each case keeps a switch turned off earlier from greying the row now
    // under test.
    std::array<uint8_t, 256> off = SelkaHeader();
    off[size_t(c.byte)] = 2;  // only 1 counts as on
    v = ShowLogSettingsSelka(off.data());
    EXPECT_FALSE(v.Enabled.at(c.greyed)) << c.byte;
    EXPECT_EQ(v.MarkerEnabled[size_t(c.marker)], false) << c.byte;
    EXPECT_EQ(v.MarkerChecked[size_t(c.marker)], false) << c.byte;
  }
  // Byte 23 off greys the barometric imitation timer whatever byte 28 says.
  h[23] = 0;
  h[28] = 1;
  EXPECT_FALSE(ShowLogSettingsSelka(h.data()).Enabled.at("Label24"));
  // Main parachute on, drogue off: only the barometer lock row of the main group is greyed.
  h = SelkaHeader();
  // Label36 goes grey while its neighbour Label37 and the group's own key stay enabled, so greying
  // a whole group here would fail.
  h[52] = 0;
  v = ShowLogSettingsSelka(h.data());
  EXPECT_FALSE(v.Enabled.at("Label36"));
  EXPECT_TRUE(v.Enabled.at("Label37"));
  EXPECT_TRUE(v.Enabled.at("MainKey"));
}

TEST(LogSettingsView, TarvoStateLabelsAndReadOnlyMarkers) {
  std::array<uint8_t, 256> h{};
  logwriter::WriteSettingsCopy(logwriter::TarvoId, h);
  TLogSettingsView v = ShowLogSettingsTarvo(h.data());
  EXPECT_EQ(v.StateLabels.at("kLabel8"), "ВКЛЮЧЕН");
  EXPECT_EQ(v.Values.at("Label36"), "5,0");  // byte 38, the switch-off delay in seconds
  EXPECT_EQ(v.MarkerReadOnly[1], false);
  h[52] = 0;
  h[31] = 0;
  v = ShowLogSettingsTarvo(h.data());
  EXPECT_EQ(v.StateLabels.at("kLabel8"), "ВЫКЛЮЧЕН");
  EXPECT_EQ(v.StateLabels.at("kLabel4"), "ВЫКЛЮЧЕН");
  EXPECT_FALSE(v.Enabled.at("Label34"));
  EXPECT_EQ(v.MarkerEnabled[21], false);
  EXPECT_FALSE(v.MarkerChecked[21].has_value());  // the Tarvo view only greys marker 21
  const TLogSettingsView cleared = ClearLogSettingsViewTarvo();
  EXPECT_EQ(cleared.MarkerReadOnly[1], true);
  EXPECT_EQ(cleared.MarkerReadOnly[21], true);
  EXPECT_FALSE(cleared.MarkerReadOnly[16].has_value());
  EXPECT_EQ(cleared.Values.at("Label35"), "0.0");
  EXPECT_EQ(cleared.StateLabels.at("Label38"), "ВКЛЮЧЕН");
  EXPECT_EQ(ClearLogSettingsViewSelka().Values.at("Label29"), "0,00");
}

}  // namespace
