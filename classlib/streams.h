#pragma once
// Byte streams: the abstract TStream and the memory, file and string streams.
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/sysutils.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The most a memory or string stream holds: streams are saved, loaded and copied with 32-bit
// counts, so a larger one could not be written out whole. Growing past it (a write far beyond the
// end, or SetSize) raises EStreamError and leaves the stream as it was.
constexpr int64_t MaxMemoryStreamSize = INT32_MAX;

class TStream {
public:
  virtual ~TStream() = default;

  // Read/Write move at most Count bytes and return how many moved.
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  // ReadBuffer/WriteBuffer move exactly Count bytes or raise EReadError/EWriteError.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
  int64_t CopyFrom(TStream& Source, int64_t Count);  // Count 0 copies the whole source

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize);
};

class TCustomMemoryStream : public TStream {
public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }
  const uint8_t* Memory() const { return FMemory; }
  void SaveToStream(TStream& Stream);
  void SaveToFile(const std::string& FileName);

protected:
  void SetPointer(const uint8_t* Ptr, int64_t Size);
  const uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// Owns a growable buffer; grows geometrically.
class TMemoryStream : public TCustomMemoryStream {
public:
  int32_t Write(const void* Buffer, int32_t Count) override;
  void SetSize(int64_t NewSize) override;
  void Clear();
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  uint8_t* Memory() { return FData.data(); }

private:
  void Reserve(int64_t Capacity);
  std::vector<uint8_t> FData;
};

// File open modes in the class library's shape: one create/open mode or'ed with a share mode.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
  // Raises EFCreateError / EFOpenError with the system's reason when the file cannot be used.
  TFileStream(const std::string& FileName, uint16_t Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

private:
  std::string FFileName;
  int FHandle = -1;
};

// A stream over a std::string (bytes, no code-page conversion).
class TStringStream : public TStream {
public:
  explicit TStringStream(std::string Data = {}) : FData(std::move(Data)) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return int64_t(FData.size()); }
  const std::string& DataString() const { return FData; }
  std::string ReadString(int32_t Count);
  void WriteString(const std::string& S) { WriteBuffer(S.data(), int32_t(S.size())); }

private:
  std::string FData;
  int64_t FPosition = 0;
};
