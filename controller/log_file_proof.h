#pragma once
// The proof of a downloaded log file (TLogFileProof). A block's reply carries no offset, and its CRC
// belongs to its own data: nothing in one reply shows which block it is (a device that answered the
// request with another block's data, a copy of an earlier reply, a reply come late behind a newer
// request all look right). What can be proven is the file: every block is kept until each is proven,
// and only then is the file written under its name.
//
// The download reads the file in passes; between two passes it makes a fence (an exchange whose
// reply cannot be taken for a block's). A block is proven when nothing else the wire showed could
// have produced it:
// - on a clean wire, by its one read, as long as its bytes equal no other block's;
// - a block whose bytes equal another block's is read again, both of them, after a fence: two reads
//   made after the equality was seen must agree (a device may give one block the same wrong reply
//   twice, so one read after it is not enough);
// - once the wire has shown a copy, a late reply, a lost one or a disagreement (Disturbed), every
//   block read since the last fence and every later one needs two agreeing reads with a fence
//   between them;
// - each read that differs from a value, counting or not, asks one agreeing read more of it (one of
//   the agreeing ones may be as wrong as the one that differs: a wrong reply given twice after the
//   block's true one was seen);
// - a block not proven within MaxReads reads fails the download (the file's proven beginning is kept).
#include <array>
#include <cstdint>
#include <vector>

namespace controller {

class TLogFileProof {
public:
  using TBlock = std::array<uint8_t, 50>;
  // Blocks: how many 50-byte blocks the file has.
  explicit TLogFileProof(int Blocks);
  int Blocks() const { return int(FBlocks.size()); }

  // The blocks to read in the next pass: those read before the last fence and not proven yet (every
  // other pass backwards), then up to NewBlocks blocks never read (in the file's order).
  std::vector<int> NextPass(int NewBlocks) const;
  // Block's reply came whole, its CRC its own. Agreed: the link proved it by replies to two sends or
  // more that agreed, a clearing request (a fence) before each: it counts as two reads.
  void Read(int Block, const uint8_t* Data, bool Agreed = false);
  // The wire showed what a clean one never does (see above).
  void Disturbed();
  bool WireDisturbed() const { return FDisturbed; }
  // A fence was made: the next reads count as made after it.
  void Fenced() { ++FPass; }

  bool Proven(int Block) const;
  bool AllProven() const;
  // The value Block is proven to hold (Proven only).
  const TBlock& Value(int Block) const;
  // How many blocks from the start are proven (what a failed download keeps).
  int ProvenPrefix() const;
  // Block was read MaxReads times and is not proven: it fails.
  bool Exhausted(int Block) const;
  static constexpr int MaxReads = 16;
  // Reads made (for the figures of the download's cost).
  int ReadsMade() const { return FReads; }

private:
  enum class TDoubt { None, Wire, Equal };
  struct TRead {
    TBlock Value;
    int Pass = 0;
  };
  struct TState {
    std::vector<TRead> Reads;
    TDoubt Doubt = TDoubt::None;
    size_t From = 0;  // the first read that counts towards agreement
    int Proven = -1;  // the read whose value is proven (-1: none yet)
  };
  void Doubt(TState& S, TDoubt Why);
  void Judge(TState& S);
  std::vector<TState> FBlocks;
  int FPass = 0;
  int FAgreements = 0;  // reads proven by the link's agreement: each second read has a pass of its own
  bool FDisturbed = false;
  int FReads = 0;
};

}  // namespace controller
