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

inline bool FuzzMutateReportXml(std::string& Data, FuzzRandom& R) {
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
