#pragma once
// The pictures of prepared pages, kept out of the page XML: each picture file is appended once to
// one of a few large streams (in memory, or in temporary files "frP*.tmp"), and the picture
// object keeps only its ImageIndex (1-based; 0 = no picture). Saved with a prepared report as one
// "item" element per picture holding its bytes as hexadecimal text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "report/xml_document.h"

// Streams whose reported size can be cut to FakeSize (0 = off), so that a loader reading "to the
// end" stops at the end of one picture. Reads stop there too.
class TrptMemoryStream : public TMemoryStream {
public:
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FakeSize != 0 ? FakeSize : TMemoryStream::Size(); }
  int32_t Read(void* Buffer, int32_t Count) override;
  int64_t FakeSize = 0;
};

class TrptFileStream : public TFileStream {
public:
  using TFileStream::TFileStream;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  int32_t Read(void* Buffer, int32_t Count) override;
  int64_t FakeSize = 0;
};

class TrptPictureCache {
public:
  TrptPictureCache() = default;
  ~TrptPictureCache();
  TrptPictureCache(const TrptPictureCache&) = delete;
  TrptPictureCache& operator=(const TrptPictureCache&) = delete;

  // Frees the streams and deletes the temporary files.
  void Clear();
  // Both take effect only while the cache holds no stream.
  void SetTempDir(const std::string& Folder);
  void SetUseFileCache(bool Value);
  bool UseFileCache() const { return FUseFileCache; }

  // Appends the graphic's file and returns its ImageIndex; 0 (nothing stored) without a graphic.
  int StorePicture(TGraphic* Graphic);
  // Hands Load the stream standing at picture ImageIndex, its size cut to that picture's end.
  // False (Load not called) when ImageIndex names no picture.
  bool LoadPicture(int ImageIndex, const std::function<void(TStream&)>& Load);
  // The same into a picture, which is emptied when ImageIndex names no picture.
  void LoadPicture(int ImageIndex, TPicture* Picture);

  int Count() const { return int(FEntries.size()); }
  const std::vector<std::string>& TempFiles() const { return FTempFiles; }

  // Replaces the cache with the "item" children of Item (hexadecimal "stream" attributes).
  void ReadFromItem(TrptXMLItem* Item);
  void WriteToItem(TrptXMLItem* Item);

private:
  struct TEntry {
    int Stream = 0;
    int64_t Offset = 0;
  };
  TStream* NewStream();
  TEntry& NewEntry();
  int64_t EntrySize(int Index);
  void SetFakeSize(TStream* S, int64_t Size);

  std::vector<TEntry> FEntries;
  std::vector<std::unique_ptr<TStream>> FStreams;
  std::vector<std::string> FTempFiles;
  bool FUseFileCache = false;
  std::string FTempDir;
};
