#pragma once
// Chooses the display at start-up: the X server named by DISPLAY when it can be opened,
// otherwise (or when ORVALIN_DISPLAY=headless) the headless display.
#include "platform/user/display_backend.h"

// Installs the chosen display for the calling (user-interface) thread and returns it.
TDisplayBackend* InitDisplay();
// Closes the display installed by InitDisplay.
void ShutdownDisplay();
// A second start of the program: asks the copy that runs on this desktop to bring its window
// forward. False when none of its windows was found (no X display, or it shows none).
bool BringRunningInstanceForward();
