/*
 * Moves bytes through one interface whose backing is a memory buffer, a file descriptor or a
 * string. The base class builds exact-count transfers, copying and size measurement out of the
 * partial Read, Write and Seek of its descendants. The memory and string streams keep their own
 * position, which may lie past the end; one helper works out each seek and another checks the size
 * limit before a buffer grows. File streams leave the position to the system, and report a failed
 * read or write as a short count that ReadBuffer and WriteBuffer turn into an exception.
 */
#include "classlib/streams.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/sysutils.h"
#include "platform/core/whole_files.h"

namespace {

// A target before the start becomes 0, while one past the end is kept. With Size 10, soEnd and -3
// give 7, soBeginning and -5 give 0, and soEnd and 5 give 15.
int64_t ResolveSeek(int64_t Offset, TSeekOrigin Origin, int64_t Current, int64_t Size) {
  int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? Current : Size;
  // Both are at least 0, so only a sum past the largest position can overflow: it stays there.
  int64_t pos = Offset > INT64_MAX - base ? INT64_MAX : base + Offset;
  return pos < 0 ? 0 : pos;
}

// The end a write of Count bytes at Position reaches, or EStreamError when a memory stream cannot
// hold it.
int64_t CheckedEnd(int64_t Position, int64_t Count) {
  // Subtracting from the limit avoids the overflow that Position + Count could have, since a seek
  // can leave Position as high as INT64_MAX.
  if (Position > MaxMemoryStreamSize - Count)
    throw EStreamError("A memory stream cannot hold " + std::to_string(Count) + " bytes at position " +
                       std::to_string(Position) + ": it holds at most " + std::to_string(MaxMemoryStreamSize) +
                       " bytes");
  return Position + Count;
}

}  // namespace

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  // A Count of 0 succeeds without touching Buffer. After a short read the bytes that did arrive
  // are in Buffer and the position has moved past them.
  if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // Only a Count of 0 rewinds Source; with another value copying starts at its current position.
  // An empty source or a negative Count copies nothing and returns 0.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  int64_t done = 0;
  // The buffer holds at most 65536 bytes, so 150000 bytes go in steps of 65536, 65536 and 18928.
  std::vector<uint8_t> buf(size_t(std::min<int64_t>(Count, 1 << 16) > 0 ? std::min<int64_t>(Count, 1 << 16) : 1));
  while (done < Count) {
    int32_t n = int32_t(std::min<int64_t>(Count - done, int64_t(buf.size())));
    Source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

// Measures by seeking to the end, then goes back to the remembered position, so a caller in the
// middle of reading is not disturbed.
int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

// --- TCustomMemoryStream ---

void TCustomMemoryStream::SetPointer(const uint8_t* Ptr, int64_t Size) {
  // Takes no ownership and leaves FPosition alone. A descendant must call it again whenever its
  // buffer moves or changes size.
  FMemory = Ptr;
  FSize = Size;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
  // The position may lie past the end after a seek; returning here keeps the remaining length
  // below positive.
  if (Count <= 0 || FPosition >= FSize) return 0;
  int64_t n = std::min<int64_t>(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory + FPosition, size_t(n));
  FPosition += n;
  return int32_t(n);
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = ResolveSeek(Offset, Origin, FPosition, FSize);
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& Stream) {
  // Writes the whole content from its first byte, whatever FPosition is, and does not move
  // FPosition. TMemoryStream keeps FSize within INT32_MAX, so its length survives the cast.
  if (FSize > 0) Stream.WriteBuffer(FMemory, int32_t(FSize));
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
  WriteFileAtomically(FileName, std::string_view(reinterpret_cast<const char*>(FMemory), size_t(FSize)));
}

// --- TMemoryStream ---

void TMemoryStream::Reserve(int64_t Capacity) {
  if (Capacity > int64_t(FData.size())) {
    // FData.size() is the capacity and FSize the length in use. A capacity of 1000 that must hold
    // 1001 grows to 1756, half again plus 256. The cap never falls below Capacity, because callers
    // pass it through CheckedEnd first.
    int64_t grown = std::min(std::max<int64_t>(Capacity, int64_t(FData.size()) * 3 / 2 + 256), MaxMemoryStreamSize);
    FData.resize(size_t(grown));
    // The resize may have moved the buffer, which would leave FMemory dangling.
    SetPointer(FData.data(), FSize);
  }
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  // Checked before anything changes, so a refused write leaves data and position as they were.
  const int64_t end = CheckedEnd(FPosition, Count);
  Reserve(end);
  std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
  FPosition = end;
  // Overwriting bytes inside the stream must not shorten it.
  if (end > FSize) FSize = end;
  SetPointer(FData.data(), FSize);
  return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  // Called only for its exception; the result is not needed.
  CheckedEnd(0, NewSize);
  Reserve(NewSize);
  FSize = NewSize;
  SetPointer(FData.data(), FSize);
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FSize = FPosition = 0;
  SetPointer(nullptr, 0);
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  // The source is read whole from its start, wherever it stood, and this stream ends up at
  // position 0.
  Stream.SetPosition(0);
  int64_t n = Stream.Size();
  // One read takes at most 2 GB - 1 bytes, the largest count a stream reads in one call.
  if (n > int64_t(INT32_MAX)) throw EReadError("Stream too large to be read into memory");
  SetSize(n);
  if (n > 0) Stream.ReadBuffer(FData.data(), int32_t(n));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

// --- TFileStream ---

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  // Only the high byte is compared, so fmCreate is recognised with share bits added. An existing
  // file is emptied.
  if ((Mode & 0xFF00) == fmCreate) {
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0)
      throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    return;
  }
  // Only regular files: a FIFO or a device would hang or never end the reads of a whole file.
  int flags = (Mode & 3) == fmOpenWrite ? O_WRONLY : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is cleared again once the file is
  // known to be regular. O_NOCTTY keeps a terminal from becoming the controlling one.
  FHandle = ::open(FileName.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (FHandle < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
  struct stat st {};
  // The destructor does not run when a constructor throws, so the descriptor has to be closed
  // here.
  if (::fstat(FHandle, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    TFileProblem Problem{TFileProblem::NotRegular, 0, FileKindOfMode(st.st_mode), 0};
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + FileProblemText(Problem));
  }
  (void)::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  int32_t done = 0;
  // One system call may move less than asked, so the loop goes on until Count is reached. An
  // interrupted call is repeated; end of file or an error ends the loop with the count so far.
  while (done < Count) {
    ssize_t n = ::read(FHandle, static_cast<char*>(Buffer) + done, size_t(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += int32_t(n);
  }
  return done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  int32_t done = 0;
  while (done < Count) {
    ssize_t n = ::write(FHandle, static_cast<const char*>(Buffer) + done, size_t(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += int32_t(n);
  }
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(FHandle, off_t(Offset), whence);
  // Unlike the memory streams, a target before the start is not clamped: lseek fails, the position
  // stays and -1 is returned.
  return r < 0 ? -1 : int64_t(r);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (::ftruncate(FHandle, off_t(NewSize)) != 0) throw EStreamError(std::string("Stream size cannot be changed. ") + std::strerror(errno));
  // ftruncate does not move the file position, so one beyond the new end is brought back.
  if (Position() > NewSize) SetPosition(NewSize);
}

// --- TStringStream ---

int32_t TStringStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= int64_t(FData.size())) return 0;
  int64_t n = std::min<int64_t>(Count, int64_t(FData.size()) - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, size_t(n));
  FPosition += n;
  return int32_t(n);
}

int32_t TStringStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const size_t end = size_t(CheckedEnd(FPosition, Count));
  // After a seek past the end, the gap between the old end and the written bytes is filled with
  // zero bytes.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
  FPosition = int64_t(end);
  return Count;
}

void TStringStream::SetSize(int64_t NewSize) {
  FData.resize(size_t(CheckedEnd(0, std::max<int64_t>(NewSize, 0))));
  if (FPosition > int64_t(FData.size())) FPosition = int64_t(FData.size());
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = ResolveSeek(Offset, Origin, FPosition, int64_t(FData.size()));
  return FPosition;
}

std::string TStringStream::ReadString(int32_t Count) {
  std::string s(size_t(std::max<int32_t>(Count, 0)), '\0');
  // Trimmed to what was read: with 3 bytes left, a Count of 10 gives a string of 3. A negative
  // Count gives an empty one.
  s.resize(size_t(Read(s.data(), int32_t(s.size()))));
  return s;
}
