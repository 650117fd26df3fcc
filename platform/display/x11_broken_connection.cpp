/*
 * Clears Xlib's IO error flag and empties its output buffer.
 */
#include "platform/display/x11_broken_connection.h"

#include <X11/Xlibint.h>

void LeaveBrokenConnectionState(Display* D) {
  D->flags = D->flags & ~XlibDisplayIOError;
  D->bufptr = D->buffer;
}
