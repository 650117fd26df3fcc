#pragma once
// The five value-axis slots of the main chart: which quantity kind is drawn against the
// left axis and the four custom axes. Kinds take a slot when the first of their series is
// shown and give it up when the last is hidden; free slots are closed up so that the used
// axes stand side by side from the left axis on.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TCustomIniFile;

enum TAxisKind : int32_t {
  akAltitude = 0, akVoltage = 1, akServo = 2, akSpeed = 3, akTemperature = 4,
  akAccel100g = 5, akAttitude = 6, akAngularRate = 7, akAccel16g = 8
};
inline constexpr int32_t AxisKindCount = 9;
inline constexpr int32_t AxisSlotCount = 5;

struct TAxisKindInfo {
  const char* Title;                // the axis title (ends in two blanks)
  std::vector<int32_t> Series;      // the chart series of the kind, in order
  float CheckZoomLimit;             // zoom limit when a check box allocates the kind
  float DeriveZoomLimit;            // zoom limit when derivation allocates it
};
const TAxisKindInfo& AxisKindInfo(int32_t Kind);

struct TAxisSlot {
  uint8_t InUse = 0;
  int32_t Kind = 0;
  float ZoomLimit = 0;
};

inline constexpr const char* AllAxesTakenText = "Внимание. Все 5 осей заняты!";

// Where LayoutSlotAxes puts the custom axes: pixels left of the plot and the left margin.
struct TSlotAxesLayout {
  int32_t MarginLeft = 10;
  // For custom axis 0..3: -distance in pixels when its slot is in use, else 0.
  std::array<double, 4> PositionPercent{};
  bool AnyInUse = false;
};

class TAxisSlots {
public:
  std::array<TAxisSlot, AxisSlotCount> Slots{};
  // The main window's copy of the in-use flags, read by the chart navigation.
  std::array<uint8_t, AxisSlotCount> AxisInUseFlags{};

  // The chart binding: gives the axis of a slot the kind's title, colour and series.
  std::function<void(int32_t Slot, int32_t Kind)> OnAssignAxisKind;

  void ApplyAxisSlots();
  bool AllocateAxisSlot(int32_t Kind, float ZoomLimit);
  void ReleaseAxisSlot(int32_t Kind);
  // Makes the slots agree with a window's shown groups (GroupShown[kind]). The Tarvo and
  // Selka windows (Twin) have no servo series: that kind is always released.
  void DeriveAxisSlots(const std::array<bool, AxisKindCount>& GroupShown, bool Twin);
  // A series check box of a group changed: allocates or releases the kind and lays the axes
  // out. False when all five slots are taken: the window shows AllAxesTakenText and
  // unchecks the sender.
  bool CheckAxis(int32_t Kind, bool GroupShown);
  TSlotAxesLayout LayoutSlotAxes();

  void LoadAxisSlots(TCustomIniFile& Ini, const std::string& Section);
  void SaveAxisSlots(TCustomIniFile& Ini, const std::string& Section) const;

  // Moves every used slot in front of every free one, keeping their order; Flags, when
  // given, move with their slots.
  void Compact(std::array<uint8_t, AxisSlotCount>* Flags = nullptr);
};

// The axis section of a log model ("CustomAxis", "CustomAxisTarvo", "CustomAxisSelka").
const char* AxisSectionOfModel(int32_t Model);
