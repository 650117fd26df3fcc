#pragma once
// How long a job rides out a device that has gone silent (a hub reset, the modem re-tuning) before
// it names the failure: one back-off in time for every request a job asks again of such a device,
// a download's block and the listing's requests (log_download.cpp) as a firmware packet
// (firmware_update.cpp). A device that stalls for up to 8 s and then answers is waited for (a
// packet is sent again once the bootloader answers its status, asked for the same time: one deaf
// for up to 10 s from the packet's first send gets it when it is back); one gone for good fails its
// request in about 13 s, the request named.
#include <algorithm>

namespace controller {

// Once the device has been silent this long since a request's first try got nothing, the wait in
// progress is the request's last.
inline constexpr int SilentDeviceMs = 10000;
// The wait of a request's first tries, and the longest a wait grows to: from the fourth try on,
// each wait that follows one that got nothing at all is twice the one before. The first tries keep
// the short wait: on a feature report a reply equal to the report shown does not show either, and
// the link clears the report for the next try.
inline constexpr int FirstRetryWaitMs = 100, LongestRetryWaitMs = 3200;
inline constexpr int ShortRetries = 3;

// The wait of a request's next try after Failed tries that failed, the last of them waiting
// PreviousMs; Silent: the last got nothing at all (a reply that came and was wrong keeps the
// short wait).
constexpr int NextRetryWaitMs(int Failed, int PreviousMs, bool Silent) {
  return Silent && Failed >= ShortRetries ? std::min(2 * PreviousMs, LongestRetryWaitMs) : FirstRetryWaitMs;
}

}  // namespace controller
