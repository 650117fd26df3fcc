#pragma once
// The flight events of the loaded log as the event list shows them: one row per record
// with an event, numbered from 1, with its time and text.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t EventTextCount = 59;
// Text of event code 0..58; each begins with two blanks.
const std::string& EventText(int32_t Code);

struct TEventRow {
  std::string Number;       // column 0
  std::string Time;         // column 1, "m : ss,cc"
  std::string Description;  // column 2
};

class TEventList {
public:
  // Empties the list down to its first row, the start of the recording.
  void Reset();
  // Adds the row of an event with code Code at time T (hundredths); code 0 adds nothing.
  void AddEventRow(int32_t T, int32_t Code);
  const std::vector<TEventRow>& Rows() const { return FRows; }
  // Column headers of the grid.
  static const char* const Headers[3];

private:
  std::vector<TEventRow> FRows;
};

// "m : ss,cc" of the event list (minutes without leading zeros).
std::string EventTimeText(int32_t T);
