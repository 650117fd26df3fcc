#pragma once
// Field mutators of the report formats, for FUZZ_FIELD_MUTATOR (fuzz_support.h). They know where
// templates, prepared reports, form layouts and page ranges keep their numbers and texts, and
// write into them the values at the edges of what a number may mean (the boundary numbers of
// fuzz_support.h, and the report engine's own edges: the largest length it takes and the first it
// refuses, the most columns, page prints, rows and copies and one more of each, the last page index
// of a run and the first beyond it, a comma for the decimal point), or make a text field far longer
// than its neighbours.
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/repeat_mutator.h"

// Where a format keeps its numbers and texts.
enum class TFuzzFieldSyntax {
  XmlAttributes,     // name="value" (templates and prepared reports; "12,5" and "12.5" both numbers)
  LayoutProperties,  // Name = value (the class library's form layouts; texts in double quotes)
  PlainNumbers,      // every run of digits (page ranges)
};

inline const char* FuzzReportEdgeNumber(FuzzRandom& R) {
  static const char* const Edges[] = {"1000000", "-1000000", "1000000,0001", "999999,9999", "1000",
                                      "1001",    "0,0001",   "-0,0001",      "2958466",     "-693594",
                                      "10000",   "10001",    "1000001",      "9999",
                                      "99999",   "100000"};
  return R.Below(2) ? R.Pick(Edges) : FuzzBoundaryNumberText(R);
}

// The spans (start, length) of the number fields of Text, and separately of its text fields.
struct TFuzzFields {
  std::vector<std::pair<size_t, size_t>> Numbers, Texts;
};

inline bool FuzzIsNumberText(const std::string& S) {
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

// One to three field mutations of Text: an edge number into a number field, or a text field made
// longer by up to 16 KB (one character repeated, or the text itself). False when Text has no field.
inline bool FuzzMutateReportFields(std::string& Text, FuzzRandom& R, TFuzzFieldSyntax Syntax) {
  bool Changed = false;
  for (size_t Round = 1 + R.Below(3); Round > 0; --Round) {
    const TFuzzFields F = FuzzFindFields(Text, Syntax);
    if (!F.Texts.empty() && (F.Numbers.empty() || R.Below(4) == 0)) {
      const auto [Start, Length] = F.Texts[R.Below(F.Texts.size())];
      const size_t Room = 1 + R.Below(16384);
      std::string Long;
      if (Length > 0 && R.Below(2)) {
        const std::string Own = Text.substr(Start, Length);
        while (Long.size() + Own.size() <= Room) Long += Own;
      } else {
        Long.assign(Room, "xW <1"[R.Below(5)]);
      }
      Text.insert(Start, Long);
      Changed = true;
    } else if (!F.Numbers.empty()) {
      const auto [Start, Length] = F.Numbers[R.Below(F.Numbers.size())];
      std::string Value = FuzzReportEdgeNumber(R);
      // Page ranges hold whole numbers without signs: the digits of the value only.
      if (Syntax == TFuzzFieldSyntax::PlainNumbers) std::erase_if(Value, [](char C) { return C < '0' || C > '9'; });
      Text.replace(Start, Length, Value.empty() ? "0" : Value);
      Changed = true;
    }
  }
  return Changed;
}

// A picture's header made to promise more than its data holds. A prepared report keeps its
// pictures as hex text; there the frame size of a JPEG (after FFC0, FFC1 or FFC2, its length and
// precision) or the width and height of a BMP (18 and 22 bytes after "BM") become large: 16384
// or 30000 a side, or 65535, with the data left as it was. False when Text holds no such header.
inline bool FuzzMutatePictureHeaders(std::string& Text, FuzzRandom& R) {
  std::vector<std::pair<size_t, bool>> Sites;  // where the size's hex digits start; BMP or not
  for (size_t I = Text.find("FFC"); I != std::string::npos && I + 18 <= Text.size(); I = Text.find("FFC", I + 1))
    if (Text[I + 3] >= '0' && Text[I + 3] <= '2') Sites.emplace_back(I + 10, false);
  for (size_t I = Text.find("424D"); I != std::string::npos && I + 52 <= Text.size(); I = Text.find("424D", I + 1))
    Sites.emplace_back(I + 36, true);
  if (Sites.empty()) return false;
  const auto [At, Bmp] = Sites[R.Below(Sites.size())];
  static const uint32_t Sides[] = {16384, 30000, 65535, 8900};
  auto Hex = [](uint32_t V, int Bytes, bool LittleEndian) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string Out;
    for (int K = 0; K < Bytes; ++K) {
      const int Byte = LittleEndian ? K : Bytes - 1 - K;
      const unsigned B = (V >> (8 * Byte)) & 0xFF;
      Out += Digits[B >> 4];
      Out += Digits[B & 15];
    }
    return Out;
  };
  const uint32_t W = Sides[R.Below(4)], H = Sides[R.Below(4)];
  if (Bmp) Text.replace(At, 16, Hex(W, 4, true) + Hex(H, 4, true));
  else Text.replace(At, 8, Hex(H, 2, false) + Hex(W, 2, false));
  return true;
}

inline bool FuzzMutateReportXml(std::string& Data, FuzzRandom& R) {
  if (R.Below(8) == 0 && FuzzMutatePictureHeaders(Data, R)) return true;
  return FuzzMutateReportFields(Data, R, TFuzzFieldSyntax::XmlAttributes);
}
inline bool FuzzMutateLayoutFields(std::string& Data, FuzzRandom& R) {
  return FuzzMutateReportFields(Data, R, TFuzzFieldSyntax::LayoutProperties);
}
inline bool FuzzMutatePageRanges(std::string& Data, FuzzRandom& R) {
  return FuzzMutateReportFields(Data, R, TFuzzFieldSyntax::PlainNumbers);
}

// The pieces of an XML text for the repetition mutation (repeat_mutator.h): its lines, each
// element whole (a self-closing one, or from its start tag to its end tag), and each start tag
// with its end tag as a pair, whose repetition nests the element's content that much deeper.
inline TFuzzPieces FuzzXmlPieces(const std::string& Text) {
  TFuzzPieces P = FuzzLinePieces(Text);
  std::vector<std::pair<size_t, size_t>> Open;  // start tags not yet closed
  for (size_t I = Text.find('<'); I != std::string::npos; I = Text.find('<', I + 1)) {
    const size_t End = Text.find('>', I);
    if (End == std::string::npos) break;
    const std::pair<size_t, size_t> Tag{I, End + 1 - I};
    if (I + 1 < Text.size() && (Text[I + 1] == '?' || Text[I + 1] == '!')) continue;
    if (I + 1 < Text.size() && Text[I + 1] == '/') {
      if (Open.empty()) continue;
      const auto Start = Open.back();
      Open.pop_back();
      P.Spans.emplace_back(Start.first, End + 1 - Start.first);
      P.Pairs.push_back({Start, Tag});
    } else if (Text[End - 1] == '/') {
      P.Spans.push_back(Tag);
    } else {
      Open.push_back(Tag);
    }
  }
  return P;
}
