// The proof of a downloaded log file on its own: read sequences as a download makes them (no link,
// no clock) and which blocks each leaves proven, with the bytes each is proven to hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "controller/log_file_proof.h"

using namespace controller;

namespace {

// Steps, separated by spaces: "3a" a read of block 3 that brought 50 bytes of 'a'; "|" a fence; "!"
// the wire showed a fault; "=ab.c" what the blocks stand at (a letter: proven to hold those bytes;
// ".": not proven).
std::string Verdicts(int Blocks, const std::string& Steps) {
  TLogFileProof P(Blocks);
  std::istringstream In(Steps);
  std::string Failures;
  for (std::string T; In >> T;) {
    if (T == "|") {
      P.Fenced();
    } else if (T == "!") {
      P.Disturbed();
    } else if (T[0] == '=') {
      std::string Got;
      for (int b = 0; b < Blocks; ++b) Got += P.Proven(b) ? char(P.Value(b)[0]) : '.';
      if (Got != T.substr(1)) Failures += " at " + T + " got " + Got;
    } else {
      TLogFileProof::TBlock V;
      V.fill(uint8_t(T.back()));
      P.Read(std::stoi(T.substr(0, T.size() - 1)), V.data());
    }
  }
  return Failures;
}

TEST(LogFileProofTest, EachReadSequenceGivesItsVerdict) {
  struct TCase {
    const char* Name;
    int Blocks;
    const char* Steps;
  };
  const TCase Cases[] = {
      // a clean wire
      {"distinct blocks: one read each", 3, "0a 1b 2c =abc"},
      {"two blocks showing the same bytes apart: neither by its first read", 3, "0a 1b 2a =.b."},
      {"both read again in one pass: not yet", 3, "0a 1b 2a | 2a 0a =.b."},
      {"both read again in two passes, fenced: proven", 3, "0a 1b 2a | 2a 0a | 0a 2a =aba"},
      {"a run of equal blocks: its inner blocks by one read, not its ends", 5, "0x 1x 2x 3x 4x =.xxx."},
      {"a run's ends read again in two passes", 5, "0x 1x 2x 3x 4x | 4x 0x | 0x 4x =xxxxx"},
      {"a whole file of equal blocks: the same", 3, "0x 1x 2x =.x. | 2x 0x =.x. | 0x 2x =xxx"},
      {"a block proven by one read falls back when another block comes to show its bytes", 4,
       "0a 1b 2c =abc. 3a =.bc."},
      {"an inner block falls back when its neighbour comes to show other bytes", 5,
       "0x 1x 2x 3x 4y =.xx.y | 3z =.x..y"},
      {"a far block showing a run's bytes: the run's ends and it read again, the inner blocks stand", 7,
       "0x 1x 2x 3y 4x 5z 6w =.x.y.zw"},
      {"a block given its neighbour's data: the two are one run's ends", 4, "0a 1b 2b 3c =a..c"},
      {"read again, it shows its own bytes: the wire disturbed, each proven by its own reads", 4,
       "0a 1b 2b 3c | 2b 1q =a..c | 1q 2b =a.bc | 1q =aqbc"},
      // a disturbed wire
      {"two agreeing reads in two passes", 3, "! 0a 1b 2c =... | 2c 1b 0a =abc"},
      {"two agreeing reads in one pass: not yet", 1, "! 0a 0a =."},
      {"a read that differs asks one agreeing read more", 1, "! 0a | 0b | 0a =. | 0a =a"},
      {"the blocks read since the last fence fall into doubt, those before it stand", 4, "0a 1b | 2c 3d =abcd ! =ab.."},
      {"inner blocks of a run read before the fault stand", 5, "0x 1x 2x 3x 4x | ! =.xxx."},
      {"a run read in doubt: two reads each in two passes after its first", 4,
       "! 0x 1x 2x 3x | 3x 2x 1x 0x =.... | 0x 1x 2x 3x =xxxx"},
      {"a far block's bytes ask one read more", 3, "! 0a 1b 2a | 2a | 0a | 2a | 0a =... | 2a | 0a =a.a"},
      {"a read just behind the other block of those bytes counts not for them", 3,
       "! 0a 1b 2a | 2a 0a | 0a 2a | 2a 0a | 0a 2a =... | 0a | 2a =a.a"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Verdicts(C.Blocks, C.Steps), "") << C.Name;
}

}  // namespace
