#pragma once
// The points of one log curve, made on demand from what the filler keeps per record: the
// curve's smoothed value after each record (one float). The one point of a single-point record,
// the two of the half-rate altitude and the ten of a ten-point record follow from those values
// exactly as the filler would have computed them point by point, so a curve of a million
// ten-point records keeps about four million bytes instead of eighty.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "chart/large_block.h"
#include "chart/value_list.h"

// One smoothing step of state S toward X with factor K (0: no smoothing).
inline float SmoothStep(float S, double X, int32_t K) {
  return K == 0 ? float(X) : float((double(K) * S + X) / (K + 1));
}

class TLogCurveValues : public TChartValueSource {
public:
  // Divisor: from the state unit to the chart unit (straight and single points). Factor: the
  // curve's smoothing factor (the steps of a ten-point record of the integrated curves).
  TLogCurveValues(double Divisor, int32_t Factor);

  // About how many records the log brings: a curve whose values keep changing makes room for
  // them all at once.
  void Reserve(int32_t Records) { FReserve = Records; }
  // One point: S in the chart unit.
  void AddSingle(float S);
  // Two points of the half-rate altitude: halfway between Mid and S, then S.
  void AddPair(float Mid, float S);
  // Ten points from Prev toward Next in straight tenths (Prev, then nine more; Next is the
  // first point of what follows).
  void AddLine10(float Prev, float Next) {
    // The common case of a long flat stretch, without a call.
    if (FInFlatRun && std::bit_cast<uint32_t>(Prev) == std::bit_cast<uint32_t>(Next) &&
        std::bit_cast<uint32_t>(Prev) == std::bit_cast<uint32_t>(FLastFlatValue) &&
        std::bit_cast<uint32_t>(Prev) != 0x80000000u) {  // -0 (see AddLine10Record)
      FCount += 10;
      return;
    }
    AddLine10Record(Prev, Next);
  }
  // Ten points: the states of ten smoothing steps from Prev toward Target. Returns the last.
  float AddSmooth10(float Prev, double Target);

  int32_t Count() const override { return FCount; }
  double Value(int32_t i) const override;
  void RangeExtremes(int32_t First, int32_t Last, double& Lo, double& Hi) const override;

  // Bytes held (for the memory figures).
  size_t MemoryBytes() const;

private:
  enum TKind : uint8_t { kSingle, kPair, kLine10, kSmooth10, kConst };
  // A stretch of records of one kind. Its states start at FirstState: for kSingle one per
  // point; for kConst one for all its points (records whose points all read the same); for
  // the others the state before the stretch, then one per record. A kSmooth10 stretch keeps
  // each record's target from FirstTarget on.
  struct TPiece {
    int32_t FirstPoint;
    int32_t FirstState;
    int32_t FirstTarget;
    TKind Kind;
  };
  static int32_t PointsPerUnit(TKind Kind) { return Kind == kSingle ? 1 : Kind == kPair ? 2 : 10; }
  static bool SameBits(float A, float B);
  void AddLine10Record(float Prev, float Next);
  void PushState(float S);
  // Starts a piece of Kind unless the last one is of that kind and ends in state Prev.
  void Continue(TKind Kind, const float* Prev);
  // A record of Points points that all read C when Flat: true when a run of such records
  // took it.
  bool AddFlat(bool Flat, float C, int32_t Points);
  void AddUnit(int32_t Points, float Lo, float Hi);
  size_t PieceOf(int32_t Point) const;
  int32_t PieceEnd(size_t P) const {
    return P + 1 < FPieces.size() ? FPieces[P + 1].FirstPoint : FCount;
  }
  // Point M of unit U (a record's points) of piece P.
  double UnitValue(const TPiece& P, int32_t U, int32_t M) const;
  // Extremes of points M0..M1 of unit U.
  void UnitExtremes(const TPiece& P, int32_t U, int32_t M0, int32_t M1, double& Lo, double& Hi) const;
  // B is 1 << BlockShift (a block of FBlocks) or 1 << CoarseShift (one of FCoarse).
  void BlockExtremes(const TPiece& P, int32_t U, int32_t B, double& Lo, double& Hi) const;

  double FDivisor;
  int32_t FFactor;
  int32_t FCount = 0;
  static constexpr size_t ReserveFrom = 4096;
  int32_t FReserve = 0;
  bool FLastFlat = false;
  // The last piece is a run of flat records reading FLastFlatValue.
  bool FInFlatRun = false;
  float FLastFlatValue = 0;
  std::vector<TPiece> FPieces;
  // Huge pages: a long log's states fault in a few at a time.
  std::vector<float, TLargeBlockAllocator<float>> FStates;
  std::vector<double, TLargeBlockAllocator<double>> FTargets;
  // Per block of states, the smallest and largest value each state leaves for it (see
  // BlockExtremes; a state before a piece leaves none).
  // Blocks of eight states: a range's ends, worked out record by record (ten smoothing steps
  // each for a smoothed curve), then cover at most seven records a side.
  static constexpr int32_t BlockShift = 3;
  using TBlocks = std::vector<std::pair<float, float>, TLargeBlockAllocator<std::pair<float, float>>>;
  TBlocks FBlocks;
  // The same per 64 states, for the middle of long ranges (a pixel column of a long log).
  static constexpr int32_t CoarseShift = 6;
  TBlocks FCoarse;
};

// The values of a log's curves by series index (TLogSeriesIndex): a record feeds the curves
// 4 .. 26; the other entries stay empty.
inline constexpr int32_t LogCurveSlots = 27;
using TLogCurveSet = std::array<std::unique_ptr<TLogCurveValues>, LogCurveSlots>;
