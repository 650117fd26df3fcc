#include "viewer/log_curve_values.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr double NoLow = std::numeric_limits<double>::infinity();

inline void Fold(double V, double& Lo, double& Hi) {
  Lo = V < Lo ? V : Lo;
  Hi = V > Hi ? V : Hi;
}

}  // namespace

TLogCurveValues::TLogCurveValues(double Divisor, int32_t Factor)
    : FDivisor(Divisor), FFactor(Factor),
      // Smoothing steps are worked out again for the ends of a range: smaller blocks leave fewer.
      FBlockShift(Factor > 0 ? 3 : 5) {}

void TLogCurveValues::Continue(TKind Kind, const float* Prev) {
  if (!FPieces.empty() && FPieces.back().Kind == Kind &&
      (!Prev || std::memcmp(Prev, &FStates.back(), sizeof(float)) == 0))
    return;
  FPieces.push_back(TPiece{FCount, int32_t(FStates.size()), int32_t(FTargets.size()), Kind});
  if (Prev) {
    FStates.push_back(*Prev);
    if (FBlocks.size() < ((FStates.size() - 1) >> FBlockShift) + 1) FBlocks.emplace_back(NoLow, -NoLow);
  }
}

// The state just pushed makes Points points whose extremes are Lo and Hi.
void TLogCurveValues::AddUnit(int32_t Points, double Lo, double Hi) {
  const size_t block = (FStates.size() - 1) >> FBlockShift;
  if (FBlocks.size() <= block) FBlocks.emplace_back(NoLow, -NoLow);
  Fold(Lo, FBlocks[block].first, FBlocks[block].second);
  Fold(Hi, FBlocks[block].first, FBlocks[block].second);
  FCount += Points;
}

void TLogCurveValues::AddSingle(float S) {
  Continue(kSingle, nullptr);
  FStates.push_back(S);
  const double v = double(S) / FDivisor;
  AddUnit(1, v, v);
}

void TLogCurveValues::AddPair(float Mid, float S) {
  Continue(kPair, &Mid);
  FStates.push_back(S);
  const double a = (double(Mid) + S) / 2, b = S;
  AddUnit(2, std::min(a, b), std::max(a, b));
}

void TLogCurveValues::AddLine10(float Prev, float Next) {
  Continue(kLine10, &Prev);
  FStates.push_back(Next);
  // The tenths run one way: the first and the last point are the extremes.
  const TPiece& p = FPieces.back();
  const int32_t u = int32_t(FStates.size()) - 2 - p.FirstState;
  const double a = UnitValue(p, u, 0), b = UnitValue(p, u, 9);
  AddUnit(10, std::min(a, b), std::max(a, b));
}

float TLogCurveValues::AddSmooth10(float Prev, double Target) {
  Continue(kSmooth10, &Prev);
  double lo = NoLow, hi = -NoLow;
  float s = Prev;
  for (int32_t i = 0; i < 10; ++i) {
    s = SmoothStep(s, Target, FFactor);
    Fold(s, lo, hi);
  }
  FStates.push_back(s);
  FTargets.push_back(Target);
  AddUnit(10, lo, hi);
  return s;
}

size_t TLogCurveValues::PieceOf(int32_t Point) const {
  const auto it = std::upper_bound(FPieces.begin(), FPieces.end(), Point,
                                   [](int32_t v, const TPiece& p) { return v < p.FirstPoint; });
  return size_t(it - FPieces.begin()) - 1;
}

double TLogCurveValues::UnitValue(const TPiece& P, int32_t U, int32_t M) const {
  const float* s = FStates.data() + P.FirstState + U;
  switch (P.Kind) {
    case kSingle:
      return double(s[0]) / FDivisor;
    case kPair:
      return M == 0 ? (double(s[0]) + s[1]) / 2 : double(s[1]);
    case kLine10:
      return (double(s[0]) + (double(s[1]) - s[0]) * M / 10) / FDivisor;
    case kSmooth10: {
      const double x = FTargets[size_t(P.FirstTarget + U)];
      float v = s[0];
      for (int32_t i = 0; i <= M; ++i) v = SmoothStep(v, x, FFactor);
      return v;
    }
  }
  return 0;
}

double TLogCurveValues::Value(int32_t i) const {
  const TPiece& p = FPieces[PieceOf(i)];
  const int32_t per = PointsPerUnit(p.Kind), o = i - p.FirstPoint;
  return UnitValue(p, o / per, o % per);
}

void TLogCurveValues::UnitExtremes(const TPiece& P, int32_t U, int32_t M0, int32_t M1, double& Lo,
                                   double& Hi) const {
  if (P.Kind == kSmooth10) {
    const double x = FTargets[size_t(P.FirstTarget + U)];
    float v = FStates[size_t(P.FirstState + U)];
    for (int32_t i = 0; i <= M1; ++i) {
      v = SmoothStep(v, x, FFactor);
      if (i >= M0) Fold(v, Lo, Hi);
    }
    return;
  }
  // The other kinds run one way inside a record: its ends are its extremes.
  Fold(UnitValue(P, U, M0), Lo, Hi);
  if (M1 != M0) Fold(UnitValue(P, U, M1), Lo, Hi);
}

void TLogCurveValues::RangeExtremes(int32_t First, int32_t Last, double& Lo, double& Hi) const {
  double lo = NoLow, hi = -NoLow;
  for (size_t pi = PieceOf(First); First <= Last; ++pi) {
    const TPiece& p = FPieces[pi];
    const int32_t per = PointsPerUnit(p.Kind);
    const int32_t last = std::min(Last, PieceEnd(pi) - 1);
    const int32_t o0 = First - p.FirstPoint, o1 = last - p.FirstPoint;
    const int32_t u0 = o0 / per, u1 = o1 / per;
    if (u0 == u1) {
      UnitExtremes(p, u0, o0 % per, o1 % per, lo, hi);
    } else {
      UnitExtremes(p, u0, o0 % per, per - 1, lo, hi);
      UnitExtremes(p, u1, 0, o1 % per, lo, hi);
      // Whole records between: the blocks of states that lie inside, record by record around them.
      const int32_t stateOfUnit = p.FirstState + (p.Kind == kSingle ? 0 : 1);
      const int32_t t0 = stateOfUnit + u0 + 1, t1 = stateOfUnit + u1 - 1;  // states of whole units
      const int32_t b = 1 << FBlockShift;
      int32_t t = t0;
      for (; t <= t1 && (t & (b - 1)) != 0; ++t) UnitExtremes(p, t - stateOfUnit, 0, per - 1, lo, hi);
      for (; t + b - 1 <= t1; t += b) {
        const auto& s = FBlocks[size_t(t >> FBlockShift)];
        lo = s.first < lo ? s.first : lo;
        hi = s.second > hi ? s.second : hi;
      }
      for (; t <= t1; ++t) UnitExtremes(p, t - stateOfUnit, 0, per - 1, lo, hi);
    }
    First = last + 1;
  }
  Lo = lo;
  Hi = hi;
}

size_t TLogCurveValues::MemoryBytes() const {
  return FPieces.capacity() * sizeof(TPiece) + FStates.capacity() * sizeof(float) +
         FTargets.capacity() * sizeof(double) + FBlocks.capacity() * sizeof(FBlocks[0]);
}
