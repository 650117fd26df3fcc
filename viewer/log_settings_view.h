#pragma once
// The flight settings copied into a Selka or Tarvo log's header, as the event-marker
// windows show them: one row per setting (value text and whether the row is greyed), the
// state labels of the switchable groups, and the marker check boxes the switches enable,
// grey or unselect.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TLogSettingsRow {
  int32_t Pos;             // byte position in the header page
  int32_t Coding;          // controller::TFieldCoding
  int32_t Decimals;        // 1 or 2; 0 = whole number (rounded, halves to even)
  const char* ValueLabel;  // the value label of the row
  const char* Title;       // the row title
  const char* Unit;
  const char* NeutralText; // the value label's text in the form
};

// The rows of each view in byte order.
const std::vector<TLogSettingsRow>& SelkaLogSettingsRows();
const std::vector<TLogSettingsRow>& TarvoLogSettingsRows();

inline constexpr const char* GroupOnText = "ВКЛЮЧЕН";
inline constexpr const char* GroupOffText = "ВЫКЛЮЧЕН";

// What a view shows. Rows and group items are named by their value label, or by these
// names for the items without one: "DrogueKey", "DrogueNote", "MainKey", "MainNote".
struct TLogSettingsView {
  std::map<std::string, std::string> Values;     // value label -> text
  std::map<std::string, bool> Enabled;           // row or item -> enabled
  std::map<std::string, std::string> StateLabels;  // Tarvo: "Label38", "kLabel4", "kLabel8"
  // Marker check boxes 1..21: set where the view changes them, unset where it leaves them.
  std::array<std::optional<bool>, 22> MarkerEnabled{};
  std::array<std::optional<bool>, 22> MarkerChecked{};
  std::array<std::optional<bool>, 22> MarkerReadOnly{};
};

// The view's reset state at the start of every load.
TLogSettingsView ClearLogSettingsViewSelka();
TLogSettingsView ClearLogSettingsViewTarvo();
// The header's settings, from the header page (256 bytes).
TLogSettingsView ShowLogSettingsSelka(const uint8_t* Header);
TLogSettingsView ShowLogSettingsTarvo(const uint8_t* Header);
