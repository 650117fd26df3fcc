/*
 * Appends records to an open string and deflates that string into a block once the next record
 * would take it past the block size. A position joins the block's number and the offset in it; it
 * stays good when the open block is packed, because the block keeps that number. Get reads packed
 * blocks through a small cache of unpacked ones.
 */
#include "report/packed_store.h"

#include <algorithm>
#include <memory>

#include <zlib.h>

#include "classlib/sysutils.h"

TrptPackedStore::TrptPackedStore(size_t BlockSize, int BlocksUnpacked)
    : FBlockSize(BlockSize), FUnpacked(std::max(1, BlocksUnpacked)) {
  // A block let go of lends its memory to the next one unpacked: a store read from end to end
  // would otherwise take fresh pages from the system for every block.
  FUnpacked.OnTrim = [this](const size_t&, std::string& Text) { FSpare.swap(Text); };
}

uint64_t TrptPackedStore::Add(const std::string& Record) {
  if (!FOpen.empty() && FOpen.size() + Record.size() > FBlockSize) Close();
  // The block number sits above the lower 32 bits, the offset in them: block 2, offset 100 gives
  // 8589934692.
  const uint64_t Position = (uint64_t(FBlocks.size()) << 32) | uint64_t(FOpen.size());
  FOpen += Record;
  return Position;
}

void TrptPackedStore::Close() {
  TBlock B;
  B.Size = uint32_t(FOpen.size());
  // Room for the worst case comes first; compress2 then sets Packed to the real length. Level 1 is
  // zlib's fastest.
  uLongf Packed = compressBound(uLong(FOpen.size()));
  B.Packed.resize(Packed);
  if (compress2(B.Packed.data(), &Packed, reinterpret_cast<const Bytef*>(FOpen.data()), uLong(FOpen.size()), 1) != Z_OK)
    throw Exception("The copies of a template page could not be packed");
  B.Packed.resize(Packed);
  B.Packed.shrink_to_fit();
  FBlocks.push_back(std::move(B));
  std::string().swap(FOpen);
}

const std::string& TrptPackedStore::Unpacked(size_t Block) {
  if (const std::string* Text = FUnpacked.Object(Block)) return *Text;
  const TBlock& B = FBlocks[Block];
  auto Text = std::make_unique<std::string>();
  Text->swap(FSpare);
  Text->resize(B.Size);
  uLongf Size = B.Size;
  if (uncompress(reinterpret_cast<Bytef*>(Text->data()), &Size, B.Packed.data(), uLong(B.Packed.size())) != Z_OK ||
      Size != B.Size)
    throw Exception("The copies of a template page could not be unpacked");
  // Taken before the pointer is moved away; moving the pointer does not move the string.
  const std::string& Result = *Text;
  FUnpacked.Insert(Block, std::move(Text), 1);
  return Result;
}

std::string TrptPackedStore::Get(uint64_t Position, size_t Size) {
  const size_t Block = size_t(Position >> 32), Offset = size_t(Position & 0xffffffff);
  // The block being filled is read as it is.
  const std::string& Text = Block < FBlocks.size() ? Unpacked(Block) : FOpen;
  return Offset < Text.size() ? Text.substr(Offset, Size) : std::string();
}

void TrptPackedStore::Clear() {
  // Block numbers restart at 0, so text left in the cache would answer for new blocks.
  FBlocks.clear();
  std::string().swap(FSpare);
  std::string().swap(FOpen);
  FUnpacked.Clear();
}
