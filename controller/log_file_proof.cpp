#include "controller/log_file_proof.h"

#include <algorithm>
#include <cstring>

namespace controller {

TLogFileProof::TLogFileProof(int Blocks) : FBlocks(size_t(std::max(Blocks, 0))) {}

std::vector<int> TLogFileProof::NextPass(int NewBlocks) const {
  std::vector<int> Pass;
  for (size_t b = 0; b < FBlocks.size(); ++b) {
    const TState& S = FBlocks[b];
    if (S.Proven < 0 && !S.Reads.empty() && S.Reads.back().Pass < FPass) Pass.push_back(int(b));
  }
  // Every other pass reads its blocks backwards: a wire that hands each request the reply to the one
  // before it gives a block its neighbour's data on one side, then on the other, and never agrees.
  if (FPass % 2) std::reverse(Pass.begin(), Pass.end());
  for (size_t b = 0; b < FBlocks.size() && NewBlocks > 0; ++b)
    if (FBlocks[b].Reads.empty()) Pass.push_back(int(b)), --NewBlocks;
  return Pass;
}

// A block falls into doubt: for a wire that has shown its faults, its reads so far count (two must
// agree); for bytes equal to another block's, only the reads made from now on count, since the
// reads before may be one wrong reply given twice.
void TLogFileProof::Doubt(TState& S, TDoubt Why) {
  if (Why == TDoubt::Equal && S.Doubt != TDoubt::Equal) {
    S.Doubt = TDoubt::Equal;
    S.From = S.Reads.size();
  } else if (Why == TDoubt::Wire && S.Doubt == TDoubt::None) {
    S.Doubt = TDoubt::Wire;
    S.From = 0;
  } else {
    return;
  }
  S.Proven = -1;
  Judge(S);
}

void TLogFileProof::Judge(TState& S) {
  S.Proven = -1;
  if (S.Reads.empty()) return;
  if (S.Doubt == TDoubt::None) {
    // one read, and a disagreement would have put the block in doubt
    S.Proven = 0;
    return;
  }
  for (size_t i = S.From; i < S.Reads.size(); ++i) {
    const TBlock& V = S.Reads[i].Value;
    int Agree = 0, Differ = 0, FirstPass = S.Reads[i].Pass;
    bool Passes = false;
    for (size_t j = 0; j < S.Reads.size(); ++j) {
      if (S.Reads[j].Value != V) {
        ++Differ;
      } else if (j >= S.From) {
        ++Agree;
        Passes = Passes || S.Reads[j].Pass != FirstPass;
      }
    }
    if (Passes && Agree >= 2 + Differ) {
      S.Proven = int(i);
      return;
    }
  }
}

void TLogFileProof::Read(int Block, const uint8_t* Data, bool Agreed) {
  if (Block < 0 || size_t(Block) >= FBlocks.size()) return;
  TState& S = FBlocks[size_t(Block)];
  TRead R;
  std::memcpy(R.Value.data(), Data, R.Value.size());
  ++FReads;
  const bool Differs = std::any_of(S.Reads.begin(), S.Reads.end(), [&](const TRead& X) { return X.Value != R.Value; });
  // (the read the link's agreement adds comes first, in a pass before every other: the block's
  // newest read stays one of this pass)
  R.Pass = -++FAgreements;
  if (Agreed) S.Reads.push_back(R);
  R.Pass = FPass;
  S.Reads.push_back(R);
  if (Differs) Disturbed();
  if (FDisturbed) Doubt(S, TDoubt::Wire);
  // Equal to another block: either may be the other's reply, so both are read again.
  bool Equal = false;
  for (size_t b = 0; b < FBlocks.size(); ++b) {
    TState& W = FBlocks[b];
    if (b == size_t(Block) || std::none_of(W.Reads.begin(), W.Reads.end(), [&](const TRead& X) { return X.Value == R.Value; }))
      continue;
    Equal = true;
    Doubt(W, TDoubt::Equal);
  }
  if (Equal && S.Doubt != TDoubt::Equal) {
    S.Doubt = TDoubt::Equal;
    S.From = S.Reads.size();
  }
  Judge(S);
}

void TLogFileProof::Disturbed() {
  FDisturbed = true;
  for (TState& S : FBlocks)
    if (!S.Reads.empty() && S.Reads.back().Pass == FPass) Doubt(S, TDoubt::Wire);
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
