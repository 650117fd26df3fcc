#include "report/shift_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr long double ShiftTolerance = 0.0001L;

// Strict overlap of two ranges: ranges that only touch (within the tolerance) do not overlap.
bool ShiftOverlap(long double A0, long double A1, long double B0, long double B1) {
  return A0 < B1 - ShiftTolerance && A1 > B0 + ShiftTolerance;
}

// Every edge a number, no size below zero and no top above the one before it: the order of the
// tops is the order of the objects, which the index below relies on.
bool InOrderOfTops(const std::vector<TrptShiftRect>& Rects) {
  for (size_t I = 0; I < Rects.size(); ++I) {
    const TrptShiftRect& R = Rects[I];
    if (!std::isfinite(R.Left) || !std::isfinite(R.Top) || !std::isfinite(R.Right) || !std::isfinite(R.Bottom))
      return false;
    if (R.Right < R.Left || R.Bottom < R.Top) return false;
    if (I > 0 && R.Top < Rects[I - 1].Top) return false;
  }
  return true;
}

// The objects in rows of equal tops, each row ordered by left edge, under a tree that holds the
// least left and the greatest right edge of each stretch of that order: a walk over a stretch of
// rows meets only the objects that may overlap a horizontal range (and the few nodes above them).
class TShiftIndex {
public:
  explicit TShiftIndex(const std::vector<TrptShiftRect>& Rects) {
    const size_t N = Rects.size();
    FRowOf.resize(N);
    for (size_t I = 0; I < N; ++I) {
      if (I == 0 || Rects[I].Top != Rects[I - 1].Top) {
        FRowBegin.push_back(I);
        FRowTop.push_back(Rects[I].Top);
      }
      FRowOf[I] = FRowBegin.size() - 1;
    }
    // A row whose objects all reach more than the tolerance below its top: any two of them overlap
    // vertically, so none stands between an object of the row and another.
    FRowUpright.assign(FRowTop.size(), true);
    for (size_t I = 0; I < N; ++I) {
      const long double Top = FRowTop[FRowOf[I]];
      if (!(Top < Rects[I].Bottom - ShiftTolerance && Rects[I].Bottom > Top + ShiftTolerance))
        FRowUpright[FRowOf[I]] = false;
    }
    FRowBegin.push_back(N);
    FOrder.resize(N);
    for (size_t I = 0; I < N; ++I) FOrder[I] = I;
    for (size_t Row = 0; Row + 1 < FRowBegin.size(); ++Row)
      std::sort(FOrder.begin() + long(FRowBegin[Row]), FOrder.begin() + long(FRowBegin[Row + 1]),
                [&](size_t A, size_t B) {
                  return Rects[A].Left < Rects[B].Left || (Rects[A].Left == Rects[B].Left && A < B);
                });
    while (FLeaves < N) FLeaves *= 2;
    constexpr long double Far = std::numeric_limits<long double>::infinity();
    FMinLeft.assign(2 * FLeaves, Far);
    FMaxRight.assign(2 * FLeaves, -Far);
    for (size_t P = 0; P < N; ++P) {
      FMinLeft[FLeaves + P] = Rects[FOrder[P]].Left;
      FMaxRight[FLeaves + P] = Rects[FOrder[P]].Right;
    }
    for (size_t K = FLeaves; K-- > 1;) {
      FMinLeft[K] = std::min(FMinLeft[2 * K], FMinLeft[2 * K + 1]);
      FMaxRight[K] = std::max(FMaxRight[2 * K], FMaxRight[2 * K + 1]);
    }
  }

  size_t Rows() const { return FRowTop.size(); }
  size_t RowOf(size_t Index) const { return FRowOf[Index]; }
  bool RowUpright(size_t Row) const { return FRowUpright[Row]; }
  // The position of the row's first object; Rows() gives the end.
  size_t RowBegin(size_t Row) const { return FRowBegin[Row]; }
  // The first row whose top passes Test (false for the rows above, true for the rows below).
  template <class Test>
  size_t FirstRow(size_t From, Test T) const {
    return size_t(
        std::partition_point(FRowTop.begin() + long(From), FRowTop.end(), [&](long double Top) { return !T(Top); }) -
        FRowTop.begin());
  }

  // Calls Visit(index) in the order of positions for each object at a position from Lo up to
  // End and Stop (Stop may come closer while the walk goes on) whose stretch of the tree May lets
  // through with its least left and greatest right edge; Visit returns false to end the walk.
  template <class May, class Visit>
  void Walk(size_t Lo, size_t End, const size_t& Stop, May& M, Visit& V, uint64_t& Steps) const {
    WalkNode(1, 0, FLeaves, Lo, End, Stop, M, V, Steps);
  }

private:
  template <class May, class Visit>
  bool WalkNode(size_t Node, size_t NodeLo, size_t NodeHi, size_t Lo, size_t End, const size_t& Stop, May& M, Visit& V,
                uint64_t& Steps) const {
    if (NodeHi <= Lo || NodeLo >= End || NodeLo >= Stop) return true;
    ++Steps;
    if (!M(FMinLeft[Node], FMaxRight[Node])) return true;
    if (NodeHi - NodeLo == 1) return V(FOrder[NodeLo]);
    const size_t Mid = NodeLo + (NodeHi - NodeLo) / 2;
    return WalkNode(2 * Node, NodeLo, Mid, Lo, End, Stop, M, V, Steps) &&
           WalkNode(2 * Node + 1, Mid, NodeHi, Lo, End, Stop, M, V, Steps);
  }

  std::vector<size_t> FRowOf, FRowBegin, FOrder;
  std::vector<long double> FRowTop, FMinLeft, FMaxRight;
  std::vector<bool> FRowUpright;
  size_t FLeaves = 1;
};

}  // namespace

std::vector<std::pair<size_t, size_t>> ShiftTreePairsByScan(const std::vector<TrptShiftRect>& Rects, uint64_t& Steps) {
  std::vector<std::pair<size_t, size_t>> Pairs;
  const size_t N = Rects.size();
  // The least top from each position of the order on (a top that is no number overlaps nothing).
  constexpr long double Far = std::numeric_limits<long double>::infinity();
  std::vector<long double> LeastTopFrom(N + 1, Far);
  for (size_t J = N; J-- > 0;)
    LeastTopFrom[J] = std::min(std::isnan(Rects[J].Top) ? Far : Rects[J].Top, LeastTopFrom[J + 1]);
  for (size_t I = 0; I < N; ++I) {
    const TrptShiftRect& A = Rects[I];
    // An object after A, clear of it vertically and as wide as A or wider, stands between A and
    // every later object clear of it: once every later object starts below its bottom, nothing
    // later can hang from A.
    long double CoverBottom = Far;
    for (size_t J = I + 1; J < N; ++J) {
      if (CoverBottom <= LeastTopFrom[J] + ShiftTolerance) break;
      const TrptShiftRect& B = Rects[J];
      ++Steps;
      if (!ShiftOverlap(B.Top, B.Bottom, A.Top, A.Bottom) && B.Left <= A.Left && B.Right >= A.Right &&
          B.Left < A.Right - ShiftTolerance && B.Right > A.Left + ShiftTolerance)
        CoverBottom = std::min(CoverBottom, B.Bottom);
      if (ShiftOverlap(A.Top, A.Bottom, B.Top, B.Bottom) || !(A.Top < B.Top) ||
          !ShiftOverlap(A.Left, A.Right, B.Left, B.Right))
        continue;
      long double CL = std::max(A.Left, B.Left), CR = std::min(A.Right, B.Right);
      bool Between = false;
      for (size_t K = I + 1; K < J && !Between; ++K) {
        const TrptShiftRect& M = Rects[K];
        ++Steps;
        Between = !ShiftOverlap(M.Top, M.Bottom, A.Top, A.Bottom) && !ShiftOverlap(M.Top, M.Bottom, B.Top, B.Bottom) &&
                  ShiftOverlap(M.Left, M.Right, CL, CR);
      }
      if (!Between) Pairs.emplace_back(I, J);
    }
  }
  return Pairs;
}

std::vector<std::pair<size_t, size_t>> ShiftTreePairs(const std::vector<TrptShiftRect>& Rects, uint64_t& Steps) {
  if (!InOrderOfTops(Rects)) return ShiftTreePairsByScan(Rects, Steps);
  // The same rule as the scan, with each object weighed only against the objects that can hang
  // from it: those starting below it (or, within the tolerance, at its top), overlapping it
  // horizontally, up to the row past which the scan stops; and of the objects between two of
  // them, only those overlapping their common stretch.
  std::vector<std::pair<size_t, size_t>> Pairs;
  const TShiftIndex Index(Rects);
  const size_t N = Rects.size(), NoStop = N;
  std::vector<size_t> Found;
  for (size_t I = 0; I < N; ++I) {
    const TrptShiftRect& A = Rects[I];
    ++Steps;
    // Rows starting more than twice the tolerance below A's top and as much above its bottom
    // overlap A vertically: only the rows just at A's top and those from its bottom on can hold
    // objects hanging from it.
    const size_t AtTop = Index.FirstRow(0, [&](long double Top) { return Top > A.Top; });
    const size_t Inside = Index.FirstRow(AtTop, [&](long double Top) { return Top > A.Top + 2 * ShiftTolerance; });
    const size_t Below =
        std::max(Inside, Index.FirstRow(0, [&](long double Top) { return Top >= A.Bottom - 2 * ShiftTolerance; }));
    size_t Stop = N;
    Found.clear();
    auto Overlaps = [&](long double MinLeft, long double MaxRight) {
      return A.Left < MaxRight - ShiftTolerance && A.Right > MinLeft + ShiftTolerance;
    };
    auto Weigh = [&](size_t J) {
      const TrptShiftRect& B = Rects[J];
      if (!ShiftOverlap(B.Top, B.Bottom, A.Top, A.Bottom) && B.Left <= A.Left && B.Right >= A.Right &&
          B.Left < A.Right - ShiftTolerance && B.Right > A.Left + ShiftTolerance) {
        // B covers A: nothing from the first row after B's that starts at B's bottom on hangs from A.
        const size_t Row =
            Index.FirstRow(Index.RowOf(J) + 1, [&](long double Top) { return B.Bottom <= Top + ShiftTolerance; });
        Stop = std::min(Stop, Index.RowBegin(Row));
      }
      if (!ShiftOverlap(A.Top, A.Bottom, B.Top, B.Bottom) && A.Top < B.Top &&
          ShiftOverlap(A.Left, A.Right, B.Left, B.Right))
        Found.push_back(J);
      return true;
    };
    Index.Walk(Index.RowBegin(AtTop), Index.RowBegin(Inside), Stop, Overlaps, Weigh, Steps);
    Index.Walk(Index.RowBegin(Below), N, Stop, Overlaps, Weigh, Steps);
    std::sort(Found.begin(), Found.end());
    // Objects stacked at one place (the same edges, so in one row) see the same objects between
    // them and A but for those that come after some of them: the least such object, looked up
    // once for the stack, tells each whether one stands between, so a stack costs one walk
    // instead of one for each of its objects.
    for (size_t F = 0, G; F < Found.size(); F = G) {
      const TrptShiftRect& B = Rects[Found[F]];
      for (G = F + 1; G < Found.size(); ++G) {
        const TrptShiftRect& C = Rects[Found[G]];
        if (C.Left != B.Left || C.Top != B.Top || C.Right != B.Right || C.Bottom != B.Bottom) break;
      }
      const size_t J = Found[G - 1];
      const long double CL = std::max(A.Left, B.Left), CR = std::min(A.Right, B.Right);
      size_t Least = NoStop;
      auto OverlapsCommon = [&](long double MinLeft, long double MaxRight) {
        return MinLeft < CR - ShiftTolerance && MaxRight > CL + ShiftTolerance;
      };
      auto Stands = [&](size_t K) {
        if (K <= I || K >= J) return true;
        const TrptShiftRect& M = Rects[K];
        if (!ShiftOverlap(M.Top, M.Bottom, A.Top, A.Bottom) && !ShiftOverlap(M.Top, M.Bottom, B.Top, B.Bottom) &&
            ShiftOverlap(M.Left, M.Right, CL, CR))
          Least = std::min(Least, K);
        // One object of the stack alone: the first one between settles it.
        return !(G - F == 1 && Least != NoStop);
      };
      // What can stand between: the rows from A's to B's, less those that overlap A vertically
      // whatever their objects (tops well inside A), and less A's and B's own rows when upright.
      // So a long row of objects overlapping one another is never weighed object by object.
      const size_t RowA = Index.RowOf(I), RowB = Index.RowOf(J);
      const size_t Spans[3][2] = {
          {Index.RowUpright(RowA) ? RowA + 1 : RowA, std::min(std::max(Inside, RowA + 1), RowB)},
          {std::max({Below, RowA + 1, Inside}), RowB},
          {Index.RowUpright(RowB) ? RowB + 1 : RowB, RowB + 1}};
      for (const auto& Span : Spans) {
        if (Span[0] >= Span[1] || (G - F == 1 && Least != NoStop)) continue;
        Index.Walk(Index.RowBegin(Span[0]), Index.RowBegin(Span[1]), NoStop, OverlapsCommon, Stands, Steps);
      }
      for (size_t K = F; K < G; ++K)
        if (!(Least < Found[K])) Pairs.emplace_back(I, Found[K]);
    }
  }
  return Pairs;
}
