#include "viewer/log_curve_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double NoLow = std::numeric_limits<double>::infinity();
constexpr float NoLowF = std::numeric_limits<float>::infinity();

template <class T>
inline void Fold(T V, T& Lo, T& Hi) {
  Lo = V < Lo ? V : Lo;
  Hi = V > Hi ? V : Hi;
}

}  // namespace

TLogCurveValues::TLogCurveValues(double Divisor, int32_t Factor)
    : FDivisor(Divisor), FFactor(Factor) {}

bool TLogCurveValues::SameBits(float A, float B) { return std::memcmp(&A, &B, sizeof(float)) == 0; }

void TLogCurveValues::PushState(float S) {
  // Arrays that grow long take the room a whole log needs at once instead of doubling: each
  // doubling would copy and fault in fresh small pages, the whole log's room is a few huge ones.
  if (FStates.size() == ReserveFrom && FReserve > 0 && size_t(FReserve) > ReserveFrom) {
    const size_t states = size_t(FReserve) + 64;
    FStates.reserve(states);
    FBlocks.reserve((states >> BlockShift) + 1);
    FCoarse.reserve((states >> CoarseShift) + 1);
    // a curve of smoothed ten-point records keeps a target for about every state
    if (FTargets.size() * 2 >= FStates.size()) FTargets.reserve(states);
  }
  FStates.push_back(S);
  if (FBlocks.size() <= ((FStates.size() - 1) >> BlockShift)) FBlocks.emplace_back(NoLowF, -NoLowF);
  if (FCoarse.size() <= ((FStates.size() - 1) >> CoarseShift)) FCoarse.emplace_back(NoLowF, -NoLowF);
}

void TLogCurveValues::Continue(TKind Kind, const float* Prev) {
  if (!FPieces.empty() && FPieces.back().Kind == Kind && (!Prev || SameBits(*Prev, FStates.back()))) return;
  FPieces.push_back(TPiece{FCount, int32_t(FStates.size()), int32_t(FTargets.size()), Kind});
  if (Prev) PushState(*Prev);
}

bool TLogCurveValues::AddFlat(bool Flat, float C, int32_t Points) {
  const bool run = Flat && FLastFlat && SameBits(C, FLastFlatValue);
  FLastFlat = Flat;
  FLastFlatValue = C;
  FInFlatRun = run;
  if (!run) return false;
  // The second record in a row whose points all read C: one state for the run however long.
  if (FPieces.back().Kind != kConst) {
    FPieces.push_back(TPiece{FCount, int32_t(FStates.size()), int32_t(FTargets.size()), kConst});
    PushState(C);
  }
  FCount += Points;
  return true;
}

// The state just pushed makes Points points; Lo and Hi are the values its block keeps for it.
void TLogCurveValues::AddUnit(int32_t Points, float Lo, float Hi) {
  std::pair<float, float>& b = FBlocks[(FStates.size() - 1) >> BlockShift];
  Fold(Lo, b.first, b.second);
  Fold(Hi, b.first, b.second);
  std::pair<float, float>& c = FCoarse[(FStates.size() - 1) >> CoarseShift];
  Fold(Lo, c.first, c.second);
  Fold(Hi, c.first, c.second);
  FCount += Points;
}

void TLogCurveValues::AddSingle(float S) {
  if (AddFlat(true, S, 1)) return;
  Continue(kSingle, nullptr);
  PushState(S);
  AddUnit(1, S, S);
}

void TLogCurveValues::AddPair(float Mid, float S) {
  // Both points read S when Mid is S ((S + S) / 2 is S); a run of them reads S / 1.
  if (AddFlat(FDivisor == 1 && SameBits(Mid, S), S, 2)) return;
  Continue(kPair, &Mid);
  PushState(S);
  AddUnit(2, S, S);
}

void TLogCurveValues::AddLine10Record(float Prev, float Next) {
  // (A state of -0 is left out: its tenths read +0.)
  if (AddFlat(SameBits(Prev, Next) && !(Prev == 0 && std::signbit(Prev)), Prev, 10)) return;
  Continue(kLine10, &Prev);
  PushState(Next);
  AddUnit(10, Prev, Prev);
}

float TLogCurveValues::AddSmooth10(float Prev, double Target) {
  float lo = NoLowF, hi = -NoLowF;
  float s = Prev;
  for (int32_t i = 0; i < 10; ++i) {
    s = SmoothStep(s, Target, FFactor);
    Fold(s, lo, hi);
  }
  if (AddFlat(FDivisor == 1 && SameBits(lo, Prev) && SameBits(hi, Prev), Prev, 10)) return s;
  Continue(kSmooth10, &Prev);
  PushState(s);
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
    case kConst:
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
  if (p.Kind == kConst) return UnitValue(p, 0, 0);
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
      if (i >= M0) Fold(double(v), Lo, Hi);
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
    const int32_t last = std::min(Last, PieceEnd(pi) - 1);
    if (p.Kind == kConst) {
      Fold(UnitValue(p, 0, 0), lo, hi);
      First = last + 1;
      continue;
    }
    const int32_t per = PointsPerUnit(p.Kind);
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
      const int32_t b = 1 << BlockShift;
      int32_t t = t0;
      for (; t <= t1 && (t & (b - 1)) != 0; ++t) UnitExtremes(p, t - stateOfUnit, 0, per - 1, lo, hi);
      // fine blocks up to a coarse boundary, coarse blocks, fine blocks again
      const int32_t cb = 1 << CoarseShift;
      for (; t + b - 1 <= t1 && (t & (cb - 1)) != 0; t += b) BlockExtremes(p, t - stateOfUnit, b, lo, hi);
      for (; t + cb - 1 <= t1; t += cb) BlockExtremes(p, t - stateOfUnit, cb, lo, hi);
      for (; t + b - 1 <= t1; t += b) BlockExtremes(p, t - stateOfUnit, b, lo, hi);
      for (; t <= t1; ++t) UnitExtremes(p, t - stateOfUnit, 0, per - 1, lo, hi);
    }
    First = last + 1;
  }
  Lo = lo;
  Hi = hi;
}

// Points of the B whole records from unit U on, which fill one block of states. The block keeps
// per record: a single point's value, the second point of an altitude pair, the first point of
// a straight ten-point record, the extremes of ten smoothing steps. Every other point of a pair
// or a straight record lies between two of those, except the first record's midpoint and the
// last record's end, which are worked out here.
void TLogCurveValues::BlockExtremes(const TPiece& P, int32_t U, int32_t B, double& Lo, double& Hi) const {
  const size_t state = size_t(P.FirstState + (P.Kind == kSingle ? 0 : 1) + U);
  const auto& s = B == 1 << BlockShift ? FBlocks[state >> BlockShift] : FCoarse[state >> CoarseShift];
  const double divisor = P.Kind == kSingle || P.Kind == kLine10 ? FDivisor : 1;
  Fold(double(s.first) / divisor, Lo, Hi);
  Fold(double(s.second) / divisor, Lo, Hi);
  if (P.Kind == kPair) Fold(UnitValue(P, U, 0), Lo, Hi);
  if (P.Kind == kLine10) Fold(UnitValue(P, U + B - 1, 9), Lo, Hi);
}

size_t TLogCurveValues::MemoryBytes() const {
  return FPieces.capacity() * sizeof(TPiece) + FStates.capacity() * sizeof(float) +
         FTargets.capacity() * sizeof(double) + (FBlocks.capacity() + FCoarse.capacity()) * sizeof(FBlocks[0]);
}
