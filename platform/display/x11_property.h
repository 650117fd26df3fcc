// Reading a window property that another client may have written.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

// Another client may write any type, format and length on any window, ours included; a reader
// that takes the shape it expects for granted reads past the data. Every property the display
// reads goes through these: the value only when the property has the type and format asked for
// and from MinItems to MaxItems items (items past MaxItems are not read); anything else, a
// missing property included, is no value.

// A format-32 property: its items as Xlib hands them, one long each.
std::optional<std::vector<long>> ReadXLongs(Display* D, ::Window W, Atom Property, Atom Type, unsigned long MinItems,
                                            unsigned long MaxItems);
// A format-8 property: its bytes; Delete removes the property once it is read whole.
std::optional<std::string> ReadXBytes(Display* D, ::Window W, Atom Property, Atom Type, unsigned long MaxBytes,
                                      bool Delete = false);
