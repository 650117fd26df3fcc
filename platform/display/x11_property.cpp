/*
 * Reads window properties from the X server and hands them on as values that own their data. Both
 * public readers pass a small copying callback to one shared template, which makes the request,
 * checks the reply and frees Xlib's buffer. A reply that fails the check leaves the callback
 * uncalled and becomes an empty optional, so a property with no items can still be told from a
 * failed read.
 */
#include "platform/display/x11_property.h"

namespace {

// The one read: the data only when the server reports the shape asked for. The length asked
// of the server is in 32-bit units whatever the format.
template <class TTake>
bool ReadShaped(Display* D, ::Window W, Atom Property, Atom Type, int Format, unsigned long MinItems,
                unsigned long MaxItems, bool Delete, TTake Take) {
  // Byte counts round up to whole units: for 10 bytes 3 units are asked for, so 11 or 12 can
  // arrive, and the check of n below refuses them.
  const long units = long(Format == 32 ? MaxItems : (MaxItems * (unsigned long)(Format / 8) + 3) / 4);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(D, W, Property, 0, units, Delete ? True : False, Type, &type, &format, &n,
                                       &after, &data) == Success;
  const bool shaped = read && data && type == Type && format == Format && n >= MinItems && n <= MaxItems;
  // Take has to copy, because the buffer goes back to Xlib on the next line, whether or not the
  // shape matched.
  if (shaped) Take(data, n);
  if (data) XFree(data);
  return shaped;
}

}  // namespace

std::optional<std::vector<long>> ReadXLongs(Display* D, ::Window W, Atom Property, Atom Type, unsigned long MinItems,
                                            unsigned long MaxItems) {
  std::vector<long> items;
  auto take = [&](const unsigned char* Data, unsigned long N) {
    const long* v = reinterpret_cast<const long*>(Data);
    items.assign(v, v + N);
  };
  if (!ReadShaped(D, W, Property, Type, 32, MinItems, MaxItems, false, take)) return std::nullopt;
  return items;
}

std::optional<std::string> ReadXBytes(Display* D, ::Window W, Atom Property, Atom Type, unsigned long MaxBytes,
                                      bool Delete) {
  std::string bytes;
  auto take = [&](const unsigned char* Data, unsigned long N) { bytes.assign(reinterpret_cast<const char*>(Data), N); };
  if (!ReadShaped(D, W, Property, Type, 8, 0, MaxBytes, Delete, take)) return std::nullopt;
  return bytes;
}
