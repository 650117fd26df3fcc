#pragma once
// The key a reply carries, by which the link knows which request it may answer.
#include <cstddef>
#include <cstdint>

namespace controller {

// What a reply names of its request: the command echo, where the replies give one the
// sub-command or block echo (the byte after it), and where they give one the packet number (the
// two bytes after that, big-endian: a bootloader's acknowledgement of a firmware packet names the
// packet it took). -1: any.
struct TReplyKey {
  int Command = -1, Sub = -1, Packet = -1;
  // The request names a packet that its reply is not known to name (a bootloader that leaves those
  // bytes alone): every such acknowledgement is equal to every other, so one equal to another's
  // tells nothing of whose it is.
  bool Unnamed = false;
  bool None() const { return Command < 0; }
  // Whether a reply could carry both keys.
  bool Overlaps(const TReplyKey& K) const {
    return Command == K.Command && (Sub < 0 || K.Sub < 0 || Sub == K.Sub) &&
           (Packet < 0 || K.Packet < 0 || Packet == K.Packet);
  }
  // Whether a report (Length bytes, the command echo at KeyAt) carries the key: the bytes of
  // every part the key names are there and equal.
  bool CarriedBy(const uint8_t* Report, size_t Length, size_t KeyAt) const {
    if (None() || Length <= KeyAt || Report[KeyAt] != uint8_t(Command)) return false;
    if (Sub >= 0 && (Length <= KeyAt + 1 || Report[KeyAt + 1] != uint8_t(Sub))) return false;
    return Packet < 0 || (Length > KeyAt + 3 && (Report[KeyAt + 2] << 8 | Report[KeyAt + 3]) == Packet);
  }
};

}  // namespace controller
