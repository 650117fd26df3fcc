#include "controller/log_file_proof.h"

#include <algorithm>
#include <cstring>

namespace controller {

TLogFileProof::TLogFileProof(int Blocks) : FBlocks(size_t(std::max(Blocks, 0))) {}

std::vector<int> TLogFileProof::NextPass(int NewBlocks) {
  // A wire that hands a request the late replies of those before it gives a block its neighbours'
  // data: each block is read again in the other direction than last time, so that the neighbours
  // read before it are those of its other side (first the blocks last read forwards, backwards).
  // Once the wire is disturbed, a pass reads no two blocks that have shown the same bytes (but the
  // blocks of a run of them): the later one's read of them would not count (see ReadBehind).
  std::vector<int> Back, Forth;
  std::vector<bool> Picked(FBlocks.size());
  auto Clashes = [&](int X) {
    for (const TRead& R : FBlocks[size_t(X)].Reads)
      for (const auto& [b, Came] : FValues.find(R.Value)->second.Blocks)
        if (Picked[size_t(b)] && !SameRun(X, b, R.Value)) return true;
    return false;
  };
  for (size_t b = 0; b < FBlocks.size(); ++b) {
    TState& S = FBlocks[b];
    if (S.Proven >= 0 || S.Reads.empty() || S.Reads.back().Pass >= FPass) continue;
    if (FDisturbed && Clashes(int(b))) continue;
    Picked[b] = true;
    S.Backwards = !S.Backwards;
    (S.Backwards ? Back : Forth).push_back(int(b));
  }
  for (size_t b = 0; b < FBlocks.size() && NewBlocks > 0; ++b)
    if (FBlocks[b].Reads.empty()) Forth.push_back(int(b)), --NewBlocks;
  std::vector<int> Pass(Back.rbegin(), Back.rend());
  Pass.insert(Pass.end(), Forth.begin(), Forth.end());
  return Pass;
}

// Whether a block that has shown V, other than S and not of S's run of V, was read in the
// BehindReads reads before Read, in its pass: its late reply or a copy of it may be what Read brought.
bool TLogFileProof::ReadBehind(const TState& S, const TRead& Read, const TShared& V) const {
  const int X = int(&S - FBlocks.data());
  for (const auto& [b, Came] : V.Blocks) {
    if (b == X) continue;
    const TState& Y = FBlocks[size_t(b)];
    bool Before = false;
    for (auto It = Y.Reads.rbegin(); It != Y.Reads.rend() && It->Seq >= Read.Seq - BehindReads && !Before; ++It)
      Before = It->Seq < Read.Seq && It->Pass == Read.Pass;
    // (the run is looked at last: it costs a walk over the blocks between)
    if (Before && !SameRun(X, b, Read.Value)) return true;
  }
  return false;
}

// Whether every block between A and B has shown V (their late replies bring A and B the bytes of
// their own run: the direction of the passes tells those).
bool TLogFileProof::SameRun(int A, int B, const TBlock& V) const {
  for (int b = std::min(A, B) + 1; b < std::max(A, B); ++b)
    if (!Shows(b, V)) return false;
  return true;
}

bool TLogFileProof::Shows(int B, const TBlock& V) const {
  const auto& Reads = FBlocks[size_t(B)].Reads;
  return std::any_of(Reads.begin(), Reads.end(), [&](const TRead& R) { return R.Value == V; });
}

// Whether a block beyond S's run of V (the blocks around S that have all shown V) has shown V.
bool TLogFileProof::ShownAfar(const TState& S, const TBlock& V, const TShared& Shared) const {
  int Lo = int(&S - FBlocks.data()), Hi = Lo;
  while (Lo > 0 && Shows(Lo - 1, V)) --Lo;
  while (Hi + 1 < Blocks() && Shows(Hi + 1, V)) ++Hi;
  // (every block of the run is among those that have shown V)
  return int(Shared.Blocks.size()) > Hi - Lo + 1;
}

// Whether both neighbours of block X have shown V in every read they had: X lies amid a run of V.
bool TLogFileProof::AmidRun(int X, const TBlock& V) const {
  if (X <= 0 || X + 1 >= Blocks()) return false;
  for (int b : {X - 1, X + 1}) {
    const auto& Reads = FBlocks[size_t(b)].Reads;
    if (Reads.empty() || std::any_of(Reads.begin(), Reads.end(), [&](const TRead& R) { return R.Value != V; }))
      return false;
  }
  return true;
}

void TLogFileProof::Judge(TState& S) {
  const bool Was = S.Proven >= 0;
  S.Proven = Verdict(S);
  FProvenCount += int(S.Proven >= 0) - int(Was);
}

int TLogFileProof::Verdict(const TState& S) const {
  // On a disturbed wire a read another block's request just before it may have brought does not
  // count for its bytes (it counts against others all the same: it may be the block's own).
  std::vector<bool> Behinds(S.Reads.size());
  for (size_t r = 0; r < S.Reads.size() && S.InDoubt; ++r)
    Behinds[r] = ReadBehind(S, S.Reads[r], FValues.find(S.Reads[r].Value)->second);
  for (size_t i = 0; i < S.Reads.size(); ++i) {
    const TBlock& V = S.Reads[i].Value;
    // (a value read is always among FValues)
    const TShared& Shared = FValues.find(V)->second;
    int Since = Shared.Since;
    for (const auto& [b, Came] : Shared.Blocks)
      if (&FBlocks[size_t(b)] == &S && Since >= 0) Since = std::max(Since, Came);
    int Count = 0, Differ = 0, FirstPass = -1;
    bool Passes = false;
    for (size_t r = 0; r < S.Reads.size(); ++r) {
      const TRead& R = S.Reads[r];
      if (R.Value != V) {
        ++Differ;
      } else if (R.Seq > Since && !Behinds[r]) {
        ++Count;
        if (FirstPass < 0) FirstPass = R.Pass;
        Passes = Passes || R.Pass != FirstPass;
      }
    }
    // on a wire that never showed a fault, one read of bytes no other block shows, or of the bytes
    // both its neighbours show (a device giving a block of a run a neighbour's data gives it its own)
    if (!S.InDoubt && Differ == 0 && (Since < 0 || AmidRun(int(&S - FBlocks.data()), V))) return int(i);
    if (Passes && Count >= 2 + Differ + (S.InDoubt && ShownAfar(S, V, Shared))) return int(i);
  }
  return -1;
}

void TLogFileProof::Read(int Block, const uint8_t* Data) {
  if (Block < 0 || size_t(Block) >= FBlocks.size()) return;
  TState& S = FBlocks[size_t(Block)];
  TRead R;
  std::memcpy(R.Value.data(), Data, R.Value.size());
  R.Pass = FPass;
  R.Seq = FSeq++;
  const bool Differs = std::any_of(S.Reads.begin(), S.Reads.end(), [&](const TRead& X) { return X.Value != R.Value; });
  S.Reads.push_back(R);
  if (FDisturbed) S.InDoubt = true;
  // A block that comes to show bytes another shows: either may be the other's reply, so the reads
  // of them made so far count no more (once a second block shows them: in every block).
  TShared& V = FValues[R.Value];
  if (std::none_of(V.Blocks.begin(), V.Blocks.end(), [&](const auto& H) { return H.first == Block; })) {
    V.Blocks.emplace_back(Block, R.Seq);
    if (V.Blocks.size() == 2) {
      V.Since = R.Seq;
      Judge(FBlocks[size_t(V.Blocks[0].first)]);
    }
  }
  if (Differs) Disturbed();
  Judge(S);
  // the neighbours: whether each lies amid a run may have changed
  for (int b : {Block - 1, Block + 1})
    if (b >= 0 && b < Blocks() && !FBlocks[size_t(b)].Reads.empty()) Judge(FBlocks[size_t(b)]);
}

void TLogFileProof::Disturbed() {
  FDisturbed = true;
  for (TState& S : FBlocks) {
    if (S.InDoubt || S.Reads.empty() || S.Reads.back().Pass != FPass) continue;
    S.InDoubt = true;
    Judge(S);
  }
}

bool TLogFileProof::Proven(int Block) const {
  return Block >= 0 && size_t(Block) < FBlocks.size() && FBlocks[size_t(Block)].Proven >= 0;
}

bool TLogFileProof::AllProven() const {
  return std::all_of(FBlocks.begin(), FBlocks.end(), [](const TState& S) { return S.Proven >= 0; });
}

const TLogFileProof::TBlock& TLogFileProof::Value(int Block) const {
  const TState& S = FBlocks[size_t(Block)];
  return S.Reads[size_t(S.Proven)].Value;
}

int TLogFileProof::ProvenPrefix() const {
  int N = 0;
  while (Proven(N)) ++N;
  return N;
}

bool TLogFileProof::Exhausted(int Block) const {
  const TState& S = FBlocks[size_t(Block)];
  return S.Proven < 0 && int(S.Reads.size()) >= MaxReads;
}

}  // namespace controller
