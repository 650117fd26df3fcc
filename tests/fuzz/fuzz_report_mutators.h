#pragma once
// Mutations that know where the report formats keep their numbers and texts. Byte mutations
// seldom turn "18" into "1e308" or "2147483647", so values at the edges of what a number may
// mean (the type's limits, ±1e308, values no number can stand for, counts and lengths far
// beyond the input's size) are written into the fields themselves, beside libFuzzer's own
// mutations. Each report target installs them as its LLVMFuzzerCustomMutator; the CTest driver
// calls that as well.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

// libFuzzer's own mutation of the bytes; absent in the driver build, which mutates bytes itself.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* Data, size_t Size, size_t MaxSize);

// Where a format keeps its numbers and texts.
enum class TFuzzFieldSyntax {
  XmlAttributes,     // name="value" (templates and prepared reports; "12,5" and "12.5" both numbers)
  LayoutProperties,  // Name = value (the class library's form layouts; texts in double quotes)
  PlainNumbers,      // every run of digits (page ranges)
};

// Edge values of the numbers the report formats hold: integers at the limits of 8, 16, 32 and
// 64 bits, reals at the limits of double and beyond long double's, texts that are no number, the
// largest lengths and column counts the engine takes and the first it refuses.
inline const std::vector<std::string>& FuzzEdgeNumbers() {
  static const std::vector<std::string> Values = {
      "0", "1", "-1", "255", "256", "32767", "-32768", "65535", "65536", "2147483647", "-2147483648",
      "2147483648", "4294967295", "4294967296", "9223372036854775807", "-9223372036854775808",
      "18446744073709551616", "1e308", "-1e308", "1.7976931348623157e308", "1e4000", "-1e4000", "4.9e-324",
      "1e-4000", "NaN", "Inf", "-Inf", "0,0001", "1000000", "-1000000", "1000000,0001", "1000", "1001",
      "99999999999999999999999999999"};
  return Values;
}

// The spans (start, length) of the number fields of Text, and separately of its text fields.
struct TFuzzFields {
  std::vector<std::pair<size_t, size_t>> Numbers, Texts;
};

inline bool FuzzIsNumberText(const std::string& S) {
  if (S.empty()) return false;
  bool Digit = false;
  for (char C : S) {
    if (C >= '0' && C <= '9') Digit = true;
    else if (!std::strchr("+-.,eE", C)) return false;
  }
  return Digit;
}

inline TFuzzFields FuzzFindFields(const std::string& Text, TFuzzFieldSyntax Syntax) {
  TFuzzFields F;
  const size_t N = Text.size();
  switch (Syntax) {
    case TFuzzFieldSyntax::XmlAttributes:
      for (size_t I = Text.find("=\""); I != std::string::npos; I = Text.find("=\"", I + 2)) {
        const size_t Start = I + 2, End = Text.find('"', Start);
        if (End == std::string::npos) break;
        (FuzzIsNumberText(Text.substr(Start, End - Start)) ? F.Numbers : F.Texts).emplace_back(Start, End - Start);
      }
      break;
    case TFuzzFieldSyntax::LayoutProperties:
      for (size_t I = Text.find(" = "); I != std::string::npos; I = Text.find(" = ", I + 3)) {
        const size_t Start = I + 3;
        if (Start < N && Text[Start] == '"') {
          size_t End = Start + 1;
          while (End < N && Text[End] != '"') End += Text[End] == '\\' ? 2 : 1;
          if (End < N) F.Texts.emplace_back(Start + 1, End - Start - 1);
          continue;
        }
        size_t End = Start;
        while (End < N && Text[End] != '\n' && Text[End] != '\r' && Text[End] != ' ') ++End;
        if (FuzzIsNumberText(Text.substr(Start, End - Start))) F.Numbers.emplace_back(Start, End - Start);
      }
      break;
    case TFuzzFieldSyntax::PlainNumbers:
      for (size_t I = 0; I < N;) {
        if (Text[I] < '0' || Text[I] > '9') {
          ++I;
          continue;
        }
        size_t End = I;
        while (End < N && Text[End] >= '0' && Text[End] <= '9') ++End;
        F.Numbers.emplace_back(I, End - I);
        I = End;
      }
      break;
  }
  return F;
}

// One field mutation of Text: an edge number into a number field, or a text field made longer by
// up to what MaxSize allows (one character repeated, or the text itself repeated). False when Text has no
// field of the kind picked.
inline bool FuzzMutateField(std::string& Text, size_t MaxSize, TFuzzFieldSyntax Syntax, std::mt19937& Rng) {
  const TFuzzFields F = FuzzFindFields(Text, Syntax);
  const bool WantText = !F.Texts.empty() && (F.Numbers.empty() || Rng() % 4 == 0);
  if (WantText) {
    const auto [Start, Length] = F.Texts[Rng() % F.Texts.size()];
    if (Text.size() >= MaxSize) return false;
    const size_t Room = 1 + Rng() % (MaxSize - Text.size());
    std::string Long;
    if (Length > 0 && Rng() % 2) {
      const std::string Own = Text.substr(Start, Length);
      while (Long.size() + Own.size() <= Room) Long += Own;
    } else {
      Long.assign(Room, "xW <1"[Rng() % 5]);
    }
    Text.insert(Start, Long);
    return true;
  }
  if (F.Numbers.empty()) return false;
  const auto [Start, Length] = F.Numbers[Rng() % F.Numbers.size()];
  const std::vector<std::string>& Edges = FuzzEdgeNumbers();
  std::string Value = Edges[Rng() % Edges.size()];
  if (Syntax == TFuzzFieldSyntax::PlainNumbers) {
    // Page ranges hold whole numbers only: the integer edges, and the signs kept out.
    while (!Value.empty() && (Value[0] == '-' || Value.find_first_not_of("0123456789") != std::string::npos))
      Value = Edges[Rng() % Edges.size()];
  }
  if (Text.size() - Length + Value.size() > MaxSize) return false;
  Text.replace(Start, Length, Value);
  return true;
}

// The custom mutator of a report target: every other call libFuzzer's byte mutation (when there
// is one), the others one to three field mutations, falling back on the bytes when the input has
// no field left to change.
inline size_t FuzzReportMutate(uint8_t* Data, size_t Size, size_t MaxSize, unsigned Seed, TFuzzFieldSyntax Syntax) {
  std::mt19937 Rng(Seed);
  if (LLVMFuzzerMutate && Rng() % 2) return LLVMFuzzerMutate(Data, Size, MaxSize);
  std::string Text(reinterpret_cast<const char*>(Data), Size);
  bool Changed = false;
  for (int I = 1 + int(Rng() % 3); I > 0; --I) Changed = FuzzMutateField(Text, MaxSize, Syntax, Rng) || Changed;
  if (!Changed) return LLVMFuzzerMutate ? LLVMFuzzerMutate(Data, Size, MaxSize) : Size;
  std::memcpy(Data, Text.data(), Text.size());
  return Text.size();
}
