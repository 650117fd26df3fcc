#pragma once
// What the display does to Xlib's connection state when the connection to the server broke. Kept
// apart from the display's unit: it needs Xlib's internal header, whose names meet the window
// system's.
#include <X11/Xlib.h>

// Xlib (1.8) keeps its output buffer once the connection broke: in its error state every send
// returns at once without emptying it, so the requests that the call which met the break still
// makes fill the buffer, and then a property longer than the room left waits for room for ever
// and a request that finds none dereferences NULL. Out of that state each send goes to the
// connection, whose own broken state drops what it is given (every read fails at once, as
// before), and the buffer starts empty. Called from the IO error exit handler.
void LeaveBrokenConnectionState(Display* D);
