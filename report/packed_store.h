#pragma once
// Records written once and read back many times, deflated in blocks: a record is added to the
// block being filled and is found again by the place Add gave; a full block is packed, and the
// few blocks read last are kept unpacked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/cost_cache.h"

class TrptPackedStore {
public:
  // Blocks of about BlockSize bytes (a larger record has a block of its own); BlocksUnpacked of
  // them kept unpacked after reading.
  explicit TrptPackedStore(size_t BlockSize = 65536, int BlocksUnpacked = 4);

  // Where the record is found again (its block and its offset in the block).
  uint64_t Add(const std::string& Record);
  // The Size bytes at Position; empty for a place beyond the store.
  std::string Get(uint64_t Position, size_t Size);
  void Clear();
  // Blocks packed so far (the one being filled not counted).
  size_t PackedBlocks() const { return FBlocks.size(); }

private:
  struct TBlock {
    std::vector<unsigned char> Packed;
    uint32_t Size = 0;
  };
  void Close();
  const std::string& Unpacked(size_t Block);

  size_t FBlockSize;
  std::vector<TBlock> FBlocks;
  std::string FOpen;  // the block being filled
  TrptCostCache<size_t, std::string> FUnpacked;
  std::string FSpare;  // the memory of the block unpacked longest ago
};
