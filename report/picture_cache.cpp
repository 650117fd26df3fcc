/*
 * Packs pictures end to end into large memory or temporary file streams and gives each back
 * through a stream whose reported size is cut for the time of the load. An entry holds just a
 * stream number and a start offset, so a picture's length comes from where the next one starts.
 * Entries must therefore stay in append order, with no gaps between pictures. The same order lets
 * the cache be written out in one forward pass.
 */
#include "report/picture_cache.h"

#include <algorithm>
#include <limits>

#include "platform/core/files.h"
#include "report/utils.h"

namespace {
// A stream takes no new picture once it is larger than this (offsets stay 32-bit integers).
constexpr int64_t kStreamLimit = int64_t(std::numeric_limits<int32_t>::max() / 1.2);
constexpr int64_t k4GB = int64_t(1) << 32;

// FakeSize is an end position in the whole stream, not a length: with 500, a read of 100 at
// position 450 gets 50, and one at or past 500 gets 0.
int32_t CapRead(int64_t FakeSize, int64_t Position, int32_t Count) {
  if (FakeSize == 0) return Count;
  return int32_t(std::clamp<int64_t>(FakeSize - Position, 0, Count));
}
}  // namespace

// The size probe, zero bytes from the end, returns the cut size without moving the position.
int64_t TrptMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == TSeekOrigin::soEnd && FakeSize != 0) return FakeSize;
  return TMemoryStream::Seek(Offset, Origin);
}

int32_t TrptMemoryStream::Read(void* Buffer, int32_t Count) {
  return TMemoryStream::Read(Buffer, CapRead(FakeSize, Position(), Count));
}

int64_t TrptFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == TSeekOrigin::soEnd && FakeSize != 0) return FakeSize;
  return TFileStream::Seek(Offset, Origin);
}

int64_t TrptFileStream::Size() {
  if (FakeSize != 0) return FakeSize;
  return TFileStream::Size();
}

int32_t TrptFileStream::Read(void* Buffer, int32_t Count) {
  return TFileStream::Read(Buffer, CapRead(FakeSize, Position(), Count));
}

TrptPictureCache::~TrptPictureCache() { Clear(); }

void TrptPictureCache::Clear() {
  // The streams go first because they hold the temporary files open, and Windows can refuse to
  // delete an open file.
  FStreams.clear();
  for (const std::string& Name : FTempFiles) DeleteFileA(Name.c_str());
  FTempFiles.clear();
  FEntries.clear();
}

void TrptPictureCache::SetTempDir(const std::string& Folder) {
  if (FStreams.empty()) FTempDir = Folder.substr(0, 64);
}

void TrptPictureCache::SetUseFileCache(bool Value) {
  if (FStreams.empty()) FUseFileCache = Value;
}

TStream* TrptPictureCache::NewStream() {
  if (FUseFileCache) {
    std::string Name = MakeTempFileName(FTempDir, "frPic");
    // Noted before the file is opened, so Clear still deletes it if opening throws.
    FTempFiles.push_back(Name);
    FStreams.push_back(std::make_unique<TrptFileStream>(Name, fmOpenReadWrite));
  } else {
    FStreams.push_back(std::make_unique<TrptMemoryStream>());
  }
  return FStreams.back().get();
}

TrptPictureCache::TEntry& TrptPictureCache::NewEntry() {
  if (FStreams.empty() || FStreams.back()->Size() > kStreamLimit || FStreams.back()->Size() >= k4GB) NewStream();
  TStream* Last = FStreams.back().get();
  // The offset is the size before the picture is written, so the caller must append its bytes
  // before the next entry is made. FakeSize must be 0 here, so Load callbacks must not store
  // pictures.
  FEntries.push_back({int(FStreams.size()) - 1, Last->Size()});
  Last->Seek(0, TSeekOrigin::soEnd);
  return FEntries.back();
}

// With entries at 0 and 300 in a stream of 500 bytes, the sizes are 300 and 200.
int64_t TrptPictureCache::EntrySize(int Index) {
  const TEntry& E = FEntries[size_t(Index)];
  if (size_t(Index) + 1 < FEntries.size() && FEntries[size_t(Index) + 1].Stream == E.Stream)
    return FEntries[size_t(Index) + 1].Offset - E.Offset;
  return FStreams[size_t(E.Stream)]->Size() - E.Offset;
}

void TrptPictureCache::SetFakeSize(TStream* S, int64_t Size) {
  if (auto* M = dynamic_cast<TrptMemoryStream*>(S)) M->FakeSize = Size;
  else if (auto* F = dynamic_cast<TrptFileStream*>(S)) F->FakeSize = Size;
}

int TrptPictureCache::StorePicture(TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return 0;
  int Index = Count() + 1;
  TEntry& E = NewEntry();
  Graphic->SaveToStream(*FStreams[size_t(E.Stream)]);
  return Index;
}

bool TrptPictureCache::LoadPicture(int ImageIndex, const std::function<void(TStream&)>& Load) {
  if (ImageIndex <= 0 || ImageIndex > Count() || FStreams.empty()) return false;
  const TEntry E = FEntries[size_t(ImageIndex - 1)];
  int64_t Size = EntrySize(ImageIndex - 1);
  TStream* S = FStreams[size_t(E.Stream)].get();
  S->SetPosition(E.Offset);
  SetFakeSize(S, E.Offset + Size);
  // Lifts the cut even when Load throws; otherwise later sizes and offsets would be taken from it.
  struct TReset {
    TrptPictureCache* C;
    TStream* S;
    ~TReset() { C->SetFakeSize(S, 0); }
  } Reset{this, S};
  Load(*S);
  return true;
}

void TrptPictureCache::LoadPicture(int ImageIndex, TPicture* Picture) {
  if (!LoadPicture(ImageIndex, [&](TStream& S) { Picture->LoadFromStream(S); })) Picture->SetGraphic(nullptr);
}

void TrptPictureCache::WriteToItem(TrptXMLItem* Item) {
  Item->Clear();
  // One rewind is enough: reading the entries in order leaves each stream at its next picture.
  for (auto& S : FStreams) S->SetPosition(0);
  std::string Bytes;
  for (int i = 0; i < Count(); ++i) {
    int64_t Size = EntrySize(i);
    Bytes.resize(size_t(Size));
    if (Size > 0) FStreams[size_t(FEntries[size_t(i)].Stream)]->ReadBuffer(Bytes.data(), int32_t(Size));
    TStringStream Piece(Bytes);
    TrptXMLItem* Child = Item->Add();
    Child->Name = "item";
    Child->SetProp("stream", StreamToHex(Piece));
  }
}

void TrptPictureCache::ReadFromItem(TrptXMLItem* Item) {
  Clear();
  for (int i = 0; i < Item->Count(); ++i) {
    TrptXMLItem* Child = Item->Items(i);
    // A child without bytes still gets an entry, so the ImageIndex of later pictures stays right.
    TEntry& E = NewEntry();
    std::string Hex = Child->Prop("stream");
    TMemoryStream Piece;
    HexToStream(Hex, Piece);
    TStream* S = FStreams[size_t(E.Stream)].get();
    S->Seek(0, TSeekOrigin::soEnd);
    if (Piece.Size() > 0) S->WriteBuffer(Piece.Memory(), int32_t(Piece.Size()));
  }
}
