#pragma once
// The links' clock and the poll interval: what the link, its transports and the reply rule time
// their waits by.
#include <cstdint>
#include <functional>

namespace controller {

// Time of the links. Waits and pauses are multiplied by the scale (1 in the program; tests
// shrink it to stay fast). Ticks are milliseconds of a steady clock, unscaled. One clock for
// the process: the tests' simulated devices run on it too.
void SetLinkTimeScale(double Scale);
double LinkTimeScale();
uint32_t LinkTicks();
// Sleeps Ms milliseconds times the scale.
void LinkSleep(int Ms);
// Ms times the scale, at least 1 for a positive Ms.
uint32_t ScaledMs(int Ms);
// Replaces the steady clock and the sleeps of the links (tests run the link on a clock of
// their own, so that what a wait does depends on nothing but the devices' answers). Empty
// functions restore the steady clock.
void SetLinkClock(std::function<uint32_t()> Ticks, std::function<void(uint32_t Ms)> Sleep);

// Feature replies are polled at this interval, also where a loop polls a busy device.
inline constexpr int PollIntervalMs = 5;

}  // namespace controller
