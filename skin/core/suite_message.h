#pragma once
// The suite message through which skinned windows, controls, adapters and form providers talk:
// WParam's high word names the request, its low word and LParam carry the argument.
#include <cstdint>
#include <string>

namespace skin {

inline constexpr uint32_t SuiteMessage = 0xA100;

enum TkSuiteCommand : uint16_t {
  scSkinLoaded = 1,
  scSkinUnloaded = 2,
  scRepaintSkin = 3,
  scFindProvider = 4,
  scPrePaintNote = 5,
  scParentUpdateDone = 6,
  scIsSkinned = 7,
  scSetUpdating = 8,
  scSetUrgent = 9,
  scAskUpdating = 10,
  scAskHalfVisible = 11,
  scRegionApplied = 14,
  scTakeSection = 15,
  scFadeDone = 16,
  scMarkBgChanged = 17,
  scPaintAnimFrame = 18,
  scAskBgNotPlain = 19,
  scParentShifted = 20,
  scAskBgColor = 21,
  scMarkHalfVisible = 22,
  scPrepareCache = 23,
  scPaintFadeStep = 24,
  scAttachAdapters = 25,
  scAskSectionIndex = 26,
  scAskBandHeight = 27,
  scRescanDialog = 28,
  scMouseIn = 29,
  scMouseOut = 30,
  scUpdateBegins = 31,
  scUpdateEnds = 32,
  scDropCaches = 33,
  scAskBgInfo = 34,
  scAskDisabledKind = 35,
  scPlainBgState = 36,
  scAskSkinData = 37,
  scSetPrintDC = 38,
  scScrollBefore = 51,
  scScrollAfter = 52,
  scAskApplication = 60,
  scAskClientOffset = 61,
  scTitleItemsChanged = 62,
  scDropDownClosed = 675,
};

// The record of sub-commands 26 (the receiver writes its section index) and 15 (it takes the name).
struct TkcSectionInfo {
  int32_t Index = -1;
  std::string Name;
};

// WParam of a suite message: MakeLong(argument, sub-command).
inline constexpr uint32_t SuiteWParam(uint16_t Sub, uint16_t Arg = 0) { return (uint32_t(Sub) << 16) | Arg; }
inline constexpr uint16_t SuiteSubCommand(uint32_t WParam) { return uint16_t(WParam >> 16); }
// Only an answer of exactly 1 counts as yes for window flags.
inline constexpr bool SuiteFlag(intptr_t Answer) { return Answer == 1; }

}  // namespace skin
