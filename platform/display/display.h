#pragma once
// Chooses the display at start-up: the headless display when ORVALIN_DISPLAY=headless asks for
// it, otherwise the X server named by DISPLAY.
#include <string>

#include "platform/user/display_backend.h"

// Installs the chosen display for the calling (user-interface) thread and returns it. An X server
// that refuses the connection is asked again for a few seconds (a busy or starting server refuses
// for a moment). NULL when it cannot be opened: Problem (when given) then says which display and
// why, for the user.
TDisplayBackend* InitDisplay(std::string* Problem = nullptr);
// Whether ORVALIN_DISPLAY=headless asks for the headless display: one nobody sees or answers.
bool HeadlessDisplayChosen();
// Closes the display installed by InitDisplay.
void ShutdownDisplay();
// A second start of the program: asks the copy that runs on this desktop to bring its window
// forward. False when none of its windows was found (no X display, or it shows none).
bool BringRunningInstanceForward();
