#pragma once
// The repetition mutation of the text formats: one piece of an input (a token, a line, an element,
// a range piece, a section) standing 10^3 to 10^6 times in a row, or an opening and its closing
// piece repeated as often around what they hold, so that it nests as deep. Byte mutations almost
// never build such inputs, and they are the ones whose work grows with the square of a count,
// whose reading recurses once per level, or whose few bytes expand to millions of entries.
//
// A target says where its pieces are (FuzzRepeatPieces below, or its own finder) and joins the
// repetition to its field mutator:
//
//     FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateLayoutFields, FuzzLayoutPieces)
//
// A quarter of the mutations are then repetitions, each within the size libFuzzer (or the driver)
// allows; the rest are as FUZZ_FIELD_MUTATOR makes them.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"

// Spans (start, length) of an input worth repeating, pairs of spans (an opening, its closing)
// worth repeating around what lies between them, and constructs of the format that the input may
// not hold yet, put in at a random place and repeated there.
struct TFuzzPieces {
  std::vector<std::pair<size_t, size_t>> Spans;
  std::vector<std::pair<std::pair<size_t, size_t>, std::pair<size_t, size_t>>> Pairs;
  std::vector<std::string_view> Constructs;
};

// 10^3 to 10^6, spread over the decades, cut to what fits in Room bytes of copies of Length each.
inline size_t FuzzRepeatCount(FuzzRandom& R, size_t Length, size_t Room) {
  static const size_t Decades[] = {1000, 10000, 100000, 1000000};
  size_t N = R.Pick(Decades);
  N += R.Below(N);  // 1000 .. 1999, 10000 .. 19999 ...
  if (Length == 0) return 0;
  return N <= Room / Length ? N : Room / Length;
}

// Copy I of a counted repetition: every decimal number in Piece grows by I, so that repeated
// sections, names and references stay apart ("[S1] PARENTCLASS=S0" becomes a chain).
inline std::string FuzzCountedCopy(const std::string& Piece, size_t I) {
  std::string Out;
  for (size_t P = 0; P < Piece.size();) {
    if (Piece[P] < '0' || Piece[P] > '9') {
      Out += Piece[P++];
      continue;
    }
    size_t End = P;
    while (End < Piece.size() && Piece[End] >= '0' && Piece[End] <= '9' && End - P < 9) ++End;
    Out += std::to_string(std::stoul(Piece.substr(P, End - P)) + I);
    P = End;
  }
  return Out;
}

// Data[Start, Start + Length) repeated in place to stand N times (see FuzzRepeatCount), plainly or
// counted, the result at most MaxSize bytes. False when fewer than two copies fit.
inline bool FuzzRepeatSpan(std::string& Data, FuzzRandom& R, size_t MaxSize, size_t Start, size_t Length) {
  if (Length == 0 || Start + Length > Data.size() || Data.size() >= MaxSize) return false;
  const std::string Piece = Data.substr(Start, Length);
  const bool Counted = R.Below(3) == 0;
  // Counted copies grow as their numbers do; keep a margin of a few digits each.
  const size_t Each = Counted ? Length + 8 : Length;
  const size_t N = FuzzRepeatCount(R, Each, MaxSize - Data.size());
  if (N < 1) return false;
  std::string Copies;
  Copies.reserve(N * Each);
  for (size_t I = 1; I <= N; ++I) Copies += Counted ? FuzzCountedCopy(Piece, I) : Piece;
  if (Data.size() + Copies.size() > MaxSize) return false;
  Data.insert(Start + Length, Copies);
  return true;
}

// The opening Open and the closing Close (Open before Close) each repeated N times in place, so
// that what lies between them is nested N levels deeper.
inline bool FuzzRepeatAround(std::string& Data, FuzzRandom& R, size_t MaxSize, std::pair<size_t, size_t> Open,
                             std::pair<size_t, size_t> Close) {
  const auto [OStart, OLength] = Open;
  const auto [CStart, CLength] = Close;
  if (OLength == 0 || CLength == 0 || OStart + OLength > CStart || CStart + CLength > Data.size() ||
      Data.size() >= MaxSize)
    return false;
  const size_t N = FuzzRepeatCount(R, OLength + CLength, MaxSize - Data.size());
  if (N < 1) return false;
  const std::string O = Data.substr(OStart, OLength), C = Data.substr(CStart, CLength);
  std::string Closes, Opens;
  Closes.reserve(N * CLength);
  Opens.reserve(N * OLength);
  for (size_t I = 0; I < N; ++I) {
    Closes += C;
    Opens += O;
  }
  Data.insert(CStart + CLength, Closes);  // the later one first: the earlier offsets stay
  Data.insert(OStart + OLength, Opens);
  return true;
}

// Generic pieces of a text: its lines, the runs between any two of the Separators, and the
// bracket pairs of Brackets ("(){}[]": each opening with its matching closing, nesting counted).
// With OpenFromLineStart an opening reaches back to the start of its line ("P1: TPanel {"), so
// that its repetition nests whole components rather than bare brackets.
inline TFuzzPieces FuzzRepeatPieces(const std::string& Data, const char* Separators, const char* Brackets,
                                    bool OpenFromLineStart = false) {
  TFuzzPieces P;
  for (size_t Start = 0; Start < Data.size();) {
    size_t End = Data.find('\n', Start);
    End = End == std::string::npos ? Data.size() : End + 1;
    P.Spans.emplace_back(Start, End - Start);
    Start = End;
  }
  size_t Last = 0;
  for (size_t I = 0; I < Data.size(); ++I)
    if (std::strchr(Separators, Data[I]) && Data[I] != '\0') {
      if (I + 1 > Last) P.Spans.emplace_back(Last, I + 1 - Last);
      Last = I + 1;
    }
  const size_t Kinds = std::strlen(Brackets) / 2;
  std::vector<std::vector<size_t>> Open(Kinds);
  for (size_t I = 0; I < Data.size(); ++I)
    for (size_t K = 0; K < Kinds; ++K) {
      if (Data[I] == Brackets[2 * K]) {
        Open[K].push_back(I);
      } else if (Data[I] == Brackets[2 * K + 1] && !Open[K].empty()) {
        const size_t From = Open[K].back();
        Open[K].pop_back();
        P.Spans.emplace_back(From, I + 1 - From);  // the whole bracketed piece
        size_t OpenStart = From;
        if (OpenFromLineStart)
          while (OpenStart > 0 && Data[OpenStart - 1] != '\n') --OpenStart;
        P.Pairs.push_back({{OpenStart, From + 1 - OpenStart}, {I, 1}});
      }
    }
  return P;
}

// The pieces of an INI text: its lines, and each section from its "[name]" line to the next.
inline TFuzzPieces FuzzIniPieces(const std::string& Data) {
  TFuzzPieces P = FuzzRepeatPieces(Data, "", "");
  size_t Section = std::string::npos;
  for (size_t Start = 0; Start <= Data.size();) {
    if (Start == Data.size() || Data[Start] == '[') {
      if (Section != std::string::npos && Start > Section) P.Spans.emplace_back(Section, Start - Section);
      Section = Start;
    }
    if (Start == Data.size()) break;
    const size_t End = Data.find('\n', Start);
    Start = End == std::string::npos ? Data.size() : End + 1;
  }
  return P;
}

// The pieces of a text of lines (records, statements).
inline TFuzzPieces FuzzLinePieces(const std::string& Data) { return FuzzRepeatPieces(Data, "", ""); }

// One repetition of a piece of Data (a pair's nesting half the time, when there are pairs; a
// construct put in a third of the time, when there are constructs).
inline bool FuzzRepeatMutation(std::string& Data, FuzzRandom& R, size_t MaxSize, const TFuzzPieces& P) {
  if (!P.Constructs.empty() && (P.Spans.empty() || R.Below(3) == 0)) {
    const std::string_view C = P.Constructs[R.Below(P.Constructs.size())];
    if (C.empty() || Data.size() + C.size() > MaxSize) return false;
    const size_t At = R.Below(Data.size() + 1);
    Data.insert(At, C);
    return FuzzRepeatSpan(Data, R, MaxSize, At, C.size());
  }
  if (!P.Pairs.empty() && (P.Spans.empty() || R.Below(2) == 0)) {
    const auto& [Open, Close] = P.Pairs[R.Below(P.Pairs.size())];
    return FuzzRepeatAround(Data, R, MaxSize, Open, Close);
  }
  if (P.Spans.empty()) return false;
  const auto [Start, Length] = P.Spans[R.Below(P.Spans.size())];
  return FuzzRepeatSpan(Data, R, MaxSize, Start, Length);
}

// LLVMFuzzerCustomMutator: a quarter of the mutations repeat a piece that Pieces(const
// std::string&) finds, the rest are FieldMutator's (see FUZZ_FIELD_MUTATOR).
template <class FieldMutator, class PieceFinder>
size_t FuzzMutateWithRepeats(uint8_t* Data, size_t Size, size_t MaxSize, unsigned Seed, FieldMutator&& Mutate,
                             PieceFinder&& Pieces) {
  FuzzRandom R(Seed ^ 0x5bd1e995u);
  if (R.Below(4) == 0) {
    std::string D(reinterpret_cast<const char*>(Data), Size);
    if (FuzzRepeatMutation(D, R, MaxSize, Pieces(D)) && D.size() <= MaxSize) {
      std::memcpy(Data, D.data(), D.size());
      return D.size();
    }
  }
  return FuzzMutateWith(Data, Size, MaxSize, Seed, Mutate);
}

#define FUZZ_FIELD_AND_REPEAT_MUTATOR(Mutator, Pieces)                                                       \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* Data, size_t Size, size_t MaxSize, unsigned int Seed) { \
    return FuzzMutateWithRepeats(Data, Size, MaxSize, Seed, Mutator, Pieces);                                \
  }
