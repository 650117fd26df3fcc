#pragma once
// TSet: the class library's "set of" an enumeration, as a 64-bit mask.
#include <cstdint>
#include <initializer_list>

// A set over an enumeration whose values are below 64, as the class library's "set of".
template <class E>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E I : Items) FBits |= Bit(I);
  }
  static constexpr TSet FromBits(uint64_t Bits) { TSet S; S.FBits = Bits; return S; }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr bool Contains(E I) const { return (FBits & Bit(I)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E I) { FBits |= Bit(I); return *this; }
  constexpr TSet& Exclude(E I) { FBits &= ~Bit(I); return *this; }
  constexpr TSet operator+(TSet O) const { return FromBits(FBits | O.FBits); }
  constexpr TSet operator-(TSet O) const { return FromBits(FBits & ~O.FBits); }
  constexpr TSet operator*(TSet O) const { return FromBits(FBits & O.FBits); }
  constexpr TSet& operator+=(TSet O) { FBits |= O.FBits; return *this; }
  constexpr TSet& operator-=(TSet O) { FBits &= ~O.FBits; return *this; }
  constexpr bool operator==(const TSet&) const = default;

private:
  static constexpr uint64_t Bit(E I) { return uint64_t(1) << unsigned(I); }
  uint64_t FBits = 0;
};

