/*
 * Keeps a small table of which quantity kinds hold a value axis and works out where those axes
 * stand. A kind is allocated or released, the used slots are closed up, and OnAssignAxisKind is
 * then told the kind of every used slot, since closing up may have moved it. AxisInUseFlags is a
 * separate copy that LayoutSlotAxes and LoadAxisSlots refresh from the slots. Loading only fills
 * the table; the caller has to apply and lay out afterwards.
 */
#include "viewer/axis_slots.h"

#include <cmath>

#include "classlib/inifiles.h"
#include "viewer/settings_file.h"

namespace {

const TAxisKindInfo Kinds[AxisKindCount] = {
    {"Высота, м  ", {10, 13, 25}, 1.0f, 1.0f},
    {"Напряжение, В  ", {18, 19}, 0.01f, 0.01f},
    {"Управл. воздействие, мС  ", {20, 21, 22, 23}, 0.01f, 0.1f},
    {"Скорость, м/с  ", {14, 26}, 0.1f, 0.1f},
    {"Температура, °С  ", {11, 12}, 0.1f, 0.1f},
    {"Ускорение, g  ", {24}, 0.1f, 0.1f},
    {"Положение ракеты, град  ", {15, 16, 17}, 1.0f, 1.0f},
    {"Угловая скорость, град/сек  ", {7, 8, 9}, 1.0f, 1.0f},
    {"Ускорение, g  ", {4, 5, 6}, 0.01f, 0.01f},
};

}  // namespace

const TAxisKindInfo& AxisKindInfo(int32_t Kind) {
  // A stored kind outside the table is kept in its slot but stands for nothing.
  static const TAxisKindInfo None{"", {}, 1.0f, 1.0f};
  return Kind >= 0 && Kind < AxisKindCount ? Kinds[Kind] : None;
}

const char* AxisSectionOfModel(int32_t Model) {
  switch (Model) {
    case 1: return "CustomAxisTarvo";
    case 2: return "CustomAxisSelka";
    default: return "CustomAxis";
  }
}

// Stable: with slots 0, 2 and 4 used, their contents end up in 0, 1 and 2, and slots 3 and 4 are
// reset.
void TAxisSlots::Compact(std::array<uint8_t, AxisSlotCount>* Flags) {
  int32_t to = 0;
  for (int32_t from = 0; from < AxisSlotCount; ++from) {
    if (!Slots[size_t(from)].InUse) continue;
    if (to != from) {
      Slots[size_t(to)] = Slots[size_t(from)];
      if (Flags) (*Flags)[size_t(to)] = (*Flags)[size_t(from)];
    }
    ++to;
  }
  for (; to < AxisSlotCount; ++to) {
    Slots[size_t(to)] = TAxisSlot();
    if (Flags) (*Flags)[size_t(to)] = 0;
  }
}

void TAxisSlots::ApplyAxisSlots() {
  for (int32_t i = 0; i < AxisSlotCount; ++i)
    if (Slots[size_t(i)].InUse && OnAssignAxisKind) OnAssignAxisKind(i, Slots[size_t(i)].Kind);
}

// A kind that already has a slot succeeds at once and keeps its old zoom limit. Otherwise the
// first free slot after the used ones is taken; with five other kinds in place the result is false
// and they all stay.
bool TAxisSlots::AllocateAxisSlot(int32_t Kind, float ZoomLimit) {
  for (const TAxisSlot& s : Slots)
    if (s.InUse && s.Kind == Kind) return true;
  Compact();
  bool found = false;
  for (TAxisSlot& s : Slots)
    if (!s.InUse) {
      s.InUse = 1;
      s.Kind = Kind;
      s.ZoomLimit = ZoomLimit;
      found = true;
      break;
    }
  ApplyAxisSlots();
  return found;
}

void TAxisSlots::ReleaseAxisSlot(int32_t Kind) {
  for (TAxisSlot& s : Slots)
    if (s.InUse && s.Kind == Kind) {
      s = TAxisSlot();
      break;
    }
  Compact();
  ApplyAxisSlots();
}

// Duplicates go first, because AllocateAxisSlot accepts any match and ReleaseAxisSlot clears only
// the first one. Kinds are then handled in ascending order, so the lower ones get the free slots
// when there are too few.
void TAxisSlots::DeriveAxisSlots(const std::array<bool, AxisKindCount>& GroupShown, bool Twin) {
  for (int32_t i = 0; i < AxisSlotCount; ++i) {
    if (!Slots[size_t(i)].InUse) continue;
    for (int32_t j = i + 1; j < AxisSlotCount; ++j)
      if (Slots[size_t(j)].InUse && Slots[size_t(j)].Kind == Slots[size_t(i)].Kind) {
        Slots[size_t(j)] = TAxisSlot();
        AxisInUseFlags[size_t(j)] = 0;
      }
  }
  for (int32_t kind = 0; kind < AxisKindCount; ++kind) {
    const bool shown = GroupShown[size_t(kind)] && !(Twin && kind == akServo);
    if (shown)
      AllocateAxisSlot(kind, Kinds[kind].DeriveZoomLimit);
    else
      ReleaseAxisSlot(kind);
  }
  Compact(&AxisInUseFlags);
}

// Kind indexes the table unchecked when the group is shown, so it must be a valid TAxisKind.
bool TAxisSlots::CheckAxis(int32_t Kind, bool GroupShown) {
  bool ok = true;
  if (GroupShown)
    ok = AllocateAxisSlot(Kind, Kinds[Kind].CheckZoomLimit);
  else
    ReleaseAxisSlot(Kind);
  LayoutSlotAxes();
  return ok;
}

TSlotAxesLayout TAxisSlots::LayoutSlotAxes() {
  TSlotAxesLayout layout;
  for (int32_t i = 0; i < AxisSlotCount; ++i) AxisInUseFlags[size_t(i)] = Slots[size_t(i)].InUse;
  // Slot 0 is the left axis and adds no width. With slots 1 and 2 also used, the positions are -60
  // and -110 and the margin is 110 * 1.1 = 121.
  double p = 10.0;
  for (int32_t k = 1; k < AxisSlotCount; ++k) {
    if (!Slots[size_t(k)].InUse) continue;
    p += 50;
    layout.PositionPercent[size_t(k - 1)] = -p;
    layout.MarginLeft = int32_t(std::nearbyint(p * 1.1));
  }
  for (const TAxisSlot& s : Slots) layout.AnyInUse = layout.AnyInUse || s.InUse;
  return layout;
}

void TAxisSlots::LoadAxisSlots(TCustomIniFile& Ini, const std::string& Section) {
  for (int32_t n = 1; n <= AxisSlotCount; ++n) {
    const std::string k = std::to_string(n);
    TAxisSlot& s = Slots[size_t(n - 1)];
    // Without stored keys, slots 1 and 2 are in use, with the 16 g acceleration and the altitude.
    // The key spelling must stay the same here and in SaveAxisSlots, or stored axes are no longer
    // found.
    s.InUse = Ini.ReadBool(Section, "AxisAvtive" + k, n <= 2) ? 1 : 0;
    s.Kind = Ini.ReadInteger(Section, "AxisNum" + k, n == 1 ? akAccel16g : akAltitude);
    s.ZoomLimit = float(ReadSettingsFloat(Ini, Section, "AxisZoom" + k, 0.1));
    AxisInUseFlags[size_t(n - 1)] = s.InUse;
  }
}

void TAxisSlots::SaveAxisSlots(TCustomIniFile& Ini, const std::string& Section) const {
  for (int32_t n = 1; n <= AxisSlotCount; ++n) {
    const std::string k = std::to_string(n);
    const TAxisSlot& s = Slots[size_t(n - 1)];
    Ini.WriteBool(Section, "AxisAvtive" + k, s.InUse != 0);
    Ini.WriteInteger(Section, "AxisNum" + k, s.Kind);
    Ini.WriteFloat(Section, "AxisZoom" + k, double(s.ZoomLimit));
  }
}
