/*
 * Turns the header page of a log into value texts, enabled flags, state labels and marker check
 * box states for the two models. A row table per model says where each field lies and how it is
 * decoded, and the Tarvo table is derived from the Selka one. The Clear functions build the reset
 * state from the tables alone, without a header. The Show functions decode every row first and
 * then apply the switch bytes, where the last write to a row wins. Each call returns a fresh view,
 * so marker entries it does not set stay empty.
 */
#include "viewer/log_settings_view.h"

#include <cmath>

#include "controller/settings_coding.h"
#include "common/text_helpers.h"

using controller::TFieldCoding;

namespace {

// The codings as plain integers, since a row stores its coding as int32_t; ValueText casts it back
// before decoding.
constexpr int32_t A512 = int32_t(TFieldCoding::A512), W10 = int32_t(TFieldCoding::W10),
                  W100 = int32_t(TFieldCoding::W100), D512 = int32_t(TFieldCoding::D512),
                  B = int32_t(TFieldCoding::B);

// The gaps between positions matter: bytes 15, 20, 23, 28, 31, 52 and 55 are switches, which the
// Show functions read directly. Decimals is chosen apart from the coding, so two W100 rows can
// differ: byte 66 shows one decimal and byte 68 a whole number.
std::vector<TLogSettingsRow> MakeSelkaRows() {
  return {
      {11, A512, 1, "Label6", "Ускорение   :", "g", "0,0"},
      {13, W100, 1, "Label7", "Время определения:", "сек", "0,0"},
      {16, W10, 0, "Label10", "Таймер имитации апогея      :", "сек", "0"},
      {18, W10, 0, "Label21", "Таймер имитации приземления      :", "сек", "0"},
      {21, W10, 1, "Label9", "Таймер имитации оконч. работы двигателя:", "сек", "0,0"},
      {24, W10, 1, "Label22", "Увеличение высоты:", "м", "0,0"},
      {26, W100, 1, "Label23", "Постоянная времени фильтра:", "сек", "0,0"},
      {29, W10, 1, "Label24", "Таймер имитации окончания работы двигателя:", "сек", "0,0"},
      {32, W10, 0, "Label25", "Допустимый угол отклонения от вертикали:", "град", "0"},
      {34, W100, 1, "Label26", "Время определения:", "сек", "0,0"},
      {36, W10, 1, "Label27", "Задержка выброса тормозного парашюта:", "сек", "0,0"},
      {38, W10, 1, "Label28", "Задержка выброса основного парашюта:", "сек", "0,0"},
      {40, D512, 2, "Label29", "Ускорение торможения      :", "g", "0,00"},
      {42, W100, 1, "Label30", "Время определения:", "сек", "0,0"},
      {44, W100, 1, "Label31", "Время блокировки барометра    :", "сек", "0,0"},
      {46, W10, 0, "Label32", "Уменьшение высоты от максимальной, не менее:", "м", "0"},
      {48, W100, 1, "Label33", "Постоянная времени фильтра:", "сек", "0,0"},
      {50, W100, 1, "Label34", "Время работы воспламенителей:", "сек", "0,0"},
      {53, W100, 1, "Label35", "Задержка выброса тормозного парашюта    :", "сек", "0,0"},
      {56, W10, 1, "Label36", "Время блокировки барометра     :", "сек", "0,0"},
      {58, W100, 1, "Label37", "Постоянная времени фильтра барометра:", "сек", "0,0"},
      {60, W10, 0, "Label38", "Высота выброса основного парашюта:", "м", "0"},
      {62, W10, 0, "Label39", "Выброс парашюта по времени    :", "сек", "0"},
      {64, W10, 0, "Label40", "Допустимый разброс по высоте:", "м", "0"},
      {66, W100, 1, "Label41", "Постоянная времени фильтра:", "сек", "0,0"},
      {68, W100, 0, "Label42", "Время определения приземления:", "сек", "0"},
  };
}

// Works on copies of the Selka rows, so changes here leave that table alone, but a row added or
// moved there also reaches Tarvo. Of the 26 Selka rows five are dropped and one is added, which
// gives 22.
std::vector<TLogSettingsRow> MakeTarvoRows() {
  std::vector<TLogSettingsRow> rows;
  for (TLogSettingsRow r : MakeSelkaRows()) {
    // The range removes the rows at 56, 58, 60 and 62. Byte 38 is dropped too because Tarvo reads
    // it with another coding; its own row is added below.
    if (r.Pos == 38 || (r.Pos >= 55 && r.Pos <= 63)) continue;
    if (r.Pos == 18) r.Title = "Таймер имитации окончания спуска ракеты      :";
    if (r.Pos == 36) r.Title = "Задержка выброса парашюта:";
    if (r.Pos == 44) r.Title = "Таймаут блокировки барометра    :";
    if (r.Pos == 46) r.Title = "Уменьшение высоты от максимальной, более чем:";
    if (r.Pos == 50) r.Title = "Время работы воспламенителя:";
    if (r.Pos == 53) {
      r.Title = "Задержка выброса парашюта   :";
      r.NeutralText = "0.0";
    }
    rows.push_back(r);
    // Added straight after byte 36 to keep the rows in byte order. Label36 is free for it because
    // the Selka row of that name, at byte 56, was dropped; two rows with one label would overwrite
    // each other in Values.
    if (r.Pos == 36) rows.push_back({38, B, 1, "Label36", "Задержка отключения аварийной системы:", "сек", "0,0"});
  }
  return rows;
}

// Header must reach past the row's position, as the field is decoded in place. In the default
// rounding mode a whole-number row shows 2.5 as "2" and 3.5 as "4".
std::string ValueText(const TLogSettingsRow& r, const uint8_t* header) {
  const double v = controller::DecodeField(TFieldCoding(r.Coding), header + r.Pos);
  if (r.Decimals == 0) return std::to_string((long long)std::nearbyint(v));
  return FormatFixedComma(r.Decimals, v);
}

// Only the value 1 means on; any other byte, 255 included, counts as off.
bool On(const uint8_t* header, int32_t pos) { return header[pos] == 1; }

// Overwrites what an earlier call stored for the same item, which the Show functions rely on.
void SetRows(TLogSettingsView& v, std::initializer_list<const char*> items, bool enabled) {
  for (const char* item : items) v.Enabled[item] = enabled;
}

// Enabling a marker never ticks it. MarkerChecked is written only when the group is off and
// unselectWhenOff is set; otherwise it stays as it was. Marker numbers must stay below 22, the
// size of the arrays.
void SetMarkers(TLogSettingsView& v, std::initializer_list<int32_t> markers, bool enabled, bool unselectWhenOff) {
  for (int32_t m : markers) {
    v.MarkerEnabled[size_t(m)] = enabled;
    if (!enabled && unselectWhenOff) v.MarkerChecked[size_t(m)] = false;
  }
}

// Gives every row its neutral text and enables it, together with the extra items that have no
// value label. MarkerChecked stays unset, so a reset changes no ticks.
TLogSettingsView Cleared(const std::vector<TLogSettingsRow>& rows, std::initializer_list<const char*> extra) {
  TLogSettingsView v;
  for (const TLogSettingsRow& r : rows) {
    v.Values[r.ValueLabel] = r.NeutralText;
    v.Enabled[r.ValueLabel] = true;
  }
  for (const char* item : extra) v.Enabled[item] = true;
  for (int32_t m : {4, 5, 9, 10, 11, 16, 21}) v.MarkerEnabled[size_t(m)] = true;
  return v;
}

}  // namespace

// Built at the first call and kept for the life of the program, so callers may hold the reference.
const std::vector<TLogSettingsRow>& SelkaLogSettingsRows() {
  static const std::vector<TLogSettingsRow> rows = MakeSelkaRows();
  return rows;
}

const std::vector<TLogSettingsRow>& TarvoLogSettingsRows() {
  static const std::vector<TLogSettingsRow> rows = MakeTarvoRows();
  return rows;
}

TLogSettingsView ClearLogSettingsViewSelka() {
  return Cleared(SelkaLogSettingsRows(), {"DrogueKey", "DrogueNote", "MainKey", "MainNote"});
}

// Unlike Selka, the reset also shows the three groups as on and makes markers 1 to 11, 20 and 21
// read-only, which lasts until ShowLogSettingsTarvo writes false for them.
TLogSettingsView ClearLogSettingsViewTarvo() {
  TLogSettingsView v = Cleared(TarvoLogSettingsRows(), {"DrogueKey"});
  for (const char* label : {"Label38", "kLabel4", "kLabel8"}) v.StateLabels[label] = GroupOnText;
  for (int32_t m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21}) v.MarkerReadOnly[size_t(m)] = true;
  return v;
}

TLogSettingsView ShowLogSettingsSelka(const uint8_t* h) {
  TLogSettingsView v;
  for (const TLogSettingsRow& r : SelkaLogSettingsRows()) v.Values[r.ValueLabel] = ValueText(r, h);
  // Switches in byte order: a later one may grey a row an earlier one enabled.
  SetRows(v, {"Label10"}, On(h, 15));
  SetMarkers(v, {2}, On(h, 15), true);
  SetRows(v, {"Label9"}, On(h, 20));
  SetMarkers(v, {20}, On(h, 20), true);
  // Marker 20 follows its switch both ways: the call above unticks it when byte 20 is off, and
  // this ticks it when on.
  if (On(h, 20)) v.MarkerChecked[20] = true;
  SetRows(v, {"Label22", "Label23", "Label24"}, On(h, 23));
  SetMarkers(v, {4, 5}, On(h, 23), true);
  // Narrows the call above: with byte 23 on and byte 28 off, Label24 was just enabled and is
  // greyed again here.
  SetRows(v, {"Label24"}, On(h, 23) && On(h, 28));
  SetRows(v, {"Label25", "Label26", "Label27", "Label28"}, On(h, 31));
  SetMarkers(v, {21}, On(h, 31), true);
  SetRows(v, {"DrogueKey", "Label35", "DrogueNote"}, On(h, 52));
  SetMarkers(v, {9, 10, 11}, On(h, 52), true);
  // This can only grey the row. With byte 52 on, the state set from byte 31 stands, so Label27 is
  // enabled only when both are on. Label28 is treated the same way below, with byte 55.
  if (!On(h, 52)) SetRows(v, {"Label27"}, false);
  SetRows(v, {"MainKey", "Label37", "Label38", "Label39", "MainNote"}, On(h, 55));
  SetRows(v, {"Label36"}, On(h, 55) && On(h, 52));
  SetMarkers(v, {12, 13, 14, 15, 19}, On(h, 55), true);
  if (!On(h, 55)) SetRows(v, {"Label28"}, false);
  return v;
}

TLogSettingsView ShowLogSettingsTarvo(const uint8_t* h) {
  TLogSettingsView v;
  // Lifts the read-only state set by the reset; 16, 17 and 18 get false as well, though the reset
  // leaves them unset.
  for (int32_t m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 20, 21}) v.MarkerReadOnly[size_t(m)] = false;
  for (const TLogSettingsRow& r : TarvoLogSettingsRows()) v.Values[r.ValueLabel] = ValueText(r, h);
  SetRows(v, {"Label10"}, On(h, 15));
  SetMarkers(v, {2}, On(h, 15), true);
  SetRows(v, {"Label9"}, On(h, 20));
  SetMarkers(v, {20}, On(h, 20), true);
  if (On(h, 20)) v.MarkerChecked[20] = true;
  SetRows(v, {"Label22", "Label23", "Label24"}, On(h, 23));
  SetMarkers(v, {4, 5}, On(h, 23), true);
  v.StateLabels["Label38"] = On(h, 23) ? GroupOnText : GroupOffText;
  SetRows(v, {"Label24"}, On(h, 23) && On(h, 28));
  // Covers the case of byte 23 on and byte 28 off: marker 5 stays enabled from the call above but
  // loses its tick.
  if (!(On(h, 23) && On(h, 28))) v.MarkerChecked[5] = false;
  // Label36 is the byte 38 row in this view, so it goes with the byte 31 group and not with bytes
  // 52 and 55 as for Selka.
  SetRows(v, {"Label25", "Label26", "Label27", "Label36"}, On(h, 31));
  // The one group that keeps its tick when switched off: marker 21 is greyed, but MarkerChecked is
  // left unset.
  SetMarkers(v, {21}, On(h, 31), false);
  v.StateLabels["kLabel4"] = On(h, 31) ? GroupOnText : GroupOffText;
  // Label34, the byte 50 row, is greyed with this group; the Selka view writes no enabled state
  // for it.
  SetRows(v, {"DrogueKey", "Label35", "Label34"}, On(h, 52));
  SetMarkers(v, {9, 10, 11}, On(h, 52), true);
  v.StateLabels["kLabel8"] = On(h, 52) ? GroupOnText : GroupOffText;
  return v;
}
