#pragma once
// The proof of a downloaded log file (TLogFileProof). A block's reply carries no offset, and its CRC
// belongs to its own data: nothing in one reply shows which block it is (a device that answered the
// request with another block's data, a copy of an earlier reply, a reply come late behind a newer
// request all look right). What can be proven is the file: every block is kept until each is proven,
// and only then is the file written under its name.
//
// The download reads the file in passes; between two passes it makes a fence (an exchange whose
// reply cannot be taken for a block's). A block is read again in the other direction than its last
// read: never twice in a row behind the same neighbours, whose late replies would otherwise bring it
// the same wrong bytes in each pass. A block is proven when nothing else the wire showed could have
// produced it:
// - on a clean wire, by its one read, as long as its bytes equal no other block's, or both its
//   neighbours have shown those bytes in every read they had (a block amid a run of equal blocks:
//   a device that gives it a neighbour's data gives it its own bytes, so a run costs a read a block
//   but for its two ends). What this cannot see is a block unlike both its neighbours, on a wire
//   that never showed a fault, given the data of a block equal to them;
// - bytes that another block shows as well may be that block's reply: a read of them counts only
//   when it was made after they came to show in a second block, and after the block came to show
//   them (the run's ends and blocks apart are read again; a device may give one block another's data
//   twice before that block is read, and a block may come to show the bytes of a run of equal blocks
//   as a copy); a block amid a run whose neighbour comes to show other bytes falls back to this;
// - once the wire has shown a copy, a late reply, a lost one, a bad CRC or a disagreement
//   (Disturbed), every block read since the last fence and every later one is in doubt (a wire that
//   damages replies lets one in 65,536 through with a CRC that fits);
// - a block in doubt, or whose bytes another shows, is proven by two reads that count, agree and
//   were made in two passes (a fence between them), and by one agreeing read more for each read
//   that differs from them (one of the agreeing ones may be as wrong as the one that differs), and
//   by one more when a block beyond its run of equal bytes has shown them too (such bytes come to
//   a block in more ways than one at once: the device giving it that block's data, twice, and a
//   copy of any earlier reply); a read the link proved by agreeing replies is one read (the
//   clearing request before each of the link's reads is no fence on a wire whose replies come
//   late, behind newer ones);
// - a read of a block in doubt whose bytes a block read in the BehindReads reads before it in its
//   pass has shown does not count for those bytes (it counts against others all the same): it may
//   be that block's late reply or copy (a far block's reply come late into a block the device gave
//   that block's data twice, or the late second copies of the block read just before it, pass
//   after pass). The blocks of the block's own run of equal bytes are excepted: their replies bring
//   it the run's bytes, which the direction of the passes tells apart. So that such blocks still
//   get reads that count, a pass on a disturbed wire reads no two blocks that have shown the same
//   bytes, but those of one run;
// - a block not proven within MaxReads reads fails the download (the file's proven beginning is kept).
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace controller {

class TLogFileProof {
public:
  using TBlock = std::array<uint8_t, 50>;
  // Blocks: how many 50-byte blocks the file has.
  explicit TLogFileProof(int Blocks);
  int Blocks() const { return int(FBlocks.size()); }

  // The blocks to read in the next pass, each once: those read before the last fence and not proven
  // yet, each in the other direction than its last read (on a disturbed wire none that has shown
  // bytes a block picked before it has shown, but of its run), then up to NewBlocks blocks never
  // read (in the file's order).
  std::vector<int> NextPass(int NewBlocks);
  // Block's reply came whole, its CRC its own.
  void Read(int Block, const uint8_t* Data);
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
  // How many blocks are proven (the download's progress).
  int ProvenCount() const { return FProvenCount; }
  // Block was read MaxReads times and is not proven: it fails.
  bool Exhausted(int Block) const;
  static constexpr int MaxReads = 16;
  // How many reads before a read may have brought it their late replies or copies (see above).
  static constexpr int BehindReads = 4;
  // Reads made (for the figures of the download's cost).
  int ReadsMade() const { return int(FSeq); }

private:
  struct TRead {
    TBlock Value;
    int Pass = 0, Seq = 0;
  };
  struct TState {
    std::vector<TRead> Reads;
    bool InDoubt = false;  // read on a disturbed wire
    bool Backwards = false;  // its last pass read it backwards
    int Proven = -1;       // the read whose value is proven (-1: none yet)
  };
  // Bytes read for blocks: which blocks show them, each with the read at which it came to show them,
  // and the read at which a second block came to show them (-1: one block so far).
  struct TShared {
    std::vector<std::pair<int, int>> Blocks;
    int Since = -1;
  };
  void Judge(TState& S);
  int Verdict(const TState& S) const;
  bool AmidRun(int X, const TBlock& V) const;
  bool ReadBehind(const TState& S, const TRead& Read, const TShared& V) const;
  bool SameRun(int A, int B, const TBlock& V) const;
  // Whether block B has shown V in a read.
  bool Shows(int B, const TBlock& V) const;
  bool ShownAfar(const TState& S, const TBlock& V, const TShared& Shared) const;
  std::vector<TState> FBlocks;
  std::map<TBlock, TShared> FValues;
  int FPass = 0, FSeq = 0, FProvenCount = 0;
  bool FDisturbed = false;
};

}  // namespace controller
