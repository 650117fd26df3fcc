#pragma once
// Repetition mutations for the text formats: one piece of an input written 10^3 to 10^6 times over.
// Byte mutations almost never build such an input, yet it is what finds a reader whose time or
// memory grows faster than its input: a limit checked only after the whole text is read, a search
// of every earlier piece for each new one, a piece that expands into many entries.
//
// A target (or a format's field mutator) calls FuzzMutateRepeat with the pieces its format is made
// of; FuzzMutateWithRepeats mixes those mutations into a custom mutator beside the byte mutations
// and a field mutator (fuzz_support.h):
//
//     extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* Data, size_t Size, size_t MaxSize, unsigned Seed) {
//       return FuzzMutateWithRepeats(Data, Size, MaxSize, Seed, FuzzMutateTextNumbers, MyPieces);
//     }
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

// How many copies of a piece of Length bytes to write: 10^3 to 10^6 (a power of ten, its neighbour
// or a number in between), cut to what fits into Room more bytes; 0 when not even two copies fit.
inline size_t FuzzRepeatCount(FuzzRandom& R, size_t Length, size_t Room) {
  static const size_t Powers[] = {1000, 10000, 100000, 1000000};
  size_t Count = R.Pick(Powers);
  switch (R.Below(3)) {
    case 0: Count += 1; break;                      // one past a limit set at a power of ten
    case 1: Count += R.Below(Count * 9 + 1); break;  // anywhere up to the next power
    default: break;
  }
  const size_t Fits = Length == 0 ? 0 : Room / Length + 1;  // the piece itself is there already
  if (Count > Fits) Count = Fits;
  return Count < 2 ? 0 : Count;
}

// Writes Data[At, At + Length) Count times in its place (Count >= 1).
inline void FuzzRepeatAt(std::string& Data, size_t At, size_t Length, size_t Count) {
  const std::string Piece = Data.substr(At, Length);
  std::string Copies;
  Copies.reserve(Piece.size() * Count);
  for (size_t I = 0; I < Count; ++I) Copies += Piece;
  Data.replace(At, Piece.size(), Copies);
}

// One repetition within MaxSize bytes, of one of three pieces: a token of Data (a word or number
// with the blanks after it, or one other character), a range of Data of up to 64 bytes, or one of
// Pieces (the format's own constructs) put in at a random place. False when nothing fits.
inline bool FuzzMutateRepeat(std::string& Data, FuzzRandom& R, size_t MaxSize,
                             const std::vector<std::string_view>& Pieces = {}) {
  if (Data.size() >= MaxSize) return false;
  const size_t Room = MaxSize - Data.size();
  const size_t Kind = R.Below(Pieces.empty() ? 2 : 3);
  if (Kind == 2 || Data.empty()) {
    if (Pieces.empty()) return false;
    const std::string_view Piece = Pieces[R.Below(Pieces.size())];
    if (Piece.empty() || Piece.size() > Room) return false;
    const size_t At = R.Below(Data.size() + 1);
    Data.insert(At, Piece);
    const size_t Count = FuzzRepeatCount(R, Piece.size(), Room - Piece.size());
    if (Count > 0) FuzzRepeatAt(Data, At, Piece.size(), Count);
    return true;
  }
  size_t At = R.Below(Data.size()), Length = 1;
  if (Kind == 0) {
    auto Word = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; };
    if (Word(Data[At])) {
      while (At > 0 && Word(Data[At - 1])) --At;
      while (At + Length < Data.size() && Word(Data[At + Length])) ++Length;
    }
    while (At + Length < Data.size() && (Data[At + Length] == ' ' || Data[At + Length] == '\t')) ++Length;
  } else {
    Length = 1 + R.Below(64);
    if (Length > Data.size() - At) Length = Data.size() - At;
  }
  const size_t Count = FuzzRepeatCount(R, Length, Room);
  if (Count == 0) return false;
  FuzzRepeatAt(Data, At, Length, Count);
  return true;
}

// A custom mutator: seven mutations in eight as FuzzMutateWith (byte mutations and FieldMutator's),
// one in eight a repetition with the format's Pieces (they make large inputs, which run longer).
template <class FieldMutator>
size_t FuzzMutateWithRepeats(uint8_t* Data, size_t Size, size_t MaxSize, unsigned Seed, FieldMutator&& Mutate,
                             const std::vector<std::string_view>& Pieces) {
  FuzzRandom R(Seed * 2654435761u + 7);
  if (R.Below(8) != 0) return FuzzMutateWith(Data, Size, MaxSize, Seed, Mutate);
  std::string D(reinterpret_cast<const char*>(Data), Size);
  if (!FuzzMutateRepeat(D, R, MaxSize, Pieces)) return FuzzMutateWith(Data, Size, MaxSize, Seed, Mutate);
  std::memcpy(Data, D.data(), D.size());
  return D.size();
}
