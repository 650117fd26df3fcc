/*
 * Writes files so that their final name appears only once the content is complete, and reads
 * regular files up to a size bound. A writer creates a temporary file in the target's folder,
 * takes the bytes, closes it and then renames it: Open and Commit replace what is there, while
 * OpenNew with Commit or CommitAsNew refuses to. The descriptor, the temporary name and the first
 * problem are the writer's shared state, and nearly every failure goes through Fail, which removes
 * the temporary file. Reading checks the kind of file on the opened descriptor before any byte is
 * taken.
 */
#include "platform/core/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/core/errors.h"

namespace {

TFileKind KindOfMode(mode_t Mode) {
  if (S_ISREG(Mode)) return TFileKind::Regular;
  if (S_ISDIR(Mode)) return TFileKind::Folder;
  if (S_ISFIFO(Mode)) return TFileKind::Fifo;
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return TFileKind::Device;
  if (S_ISSOCK(Mode)) return TFileKind::Socket;
  return TFileKind::Other;
}

TFileProblem NotRegular(TFileKind Kind) { return {TFileProblem::NotRegular, 0, Kind, 0}; }

// Keeps the final slash, so a name can be appended directly: "/tmp/a" gives "/tmp/", and a bare
// "a" gives an empty string.
std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

}  // namespace

// The name depends only on the target, the process id and the try, so the same process finds its
// own leftover again. It lies in the target's folder because a rename cannot cross file systems.
std::string TempNameBeside(const std::string& Target, unsigned Try) {
  // FNV-1a over the name, the process id and the try (the first try mixes in nothing).
  uint64_t H = 14695981039346656037ull;
  auto Mix = [&H](unsigned char C) {
    H ^= C;
    H *= 1099511628211ull;
  };
  for (const char C : Target) Mix(static_cast<unsigned char>(C));
  for (uint32_t Pid = uint32_t(::getpid()), I = 0; I < 4; ++I, Pid >>= 8) Mix(static_cast<unsigned char>(Pid));
  for (unsigned T = Try; T != 0; T >>= 8) Mix(static_cast<unsigned char>(T));
  static const char Hex[] = "0123456789abcdef";
  std::string Name = FolderOf(Target) + ".orvalin-";
  for (int Shift = 60; Shift >= 0; Shift -= 4) Name += Hex[(H >> Shift) & 15];
  return Name + ".tmp";
}

std::string PartNameBeside(const std::string& Target, unsigned Try) {
  const std::string Fixed = TempNameBeside(Target, Try);
  const std::string Folder = FolderOf(Target), Name = Target.substr(Folder.size());
  // The last 20 characters are the 16 hash digits and ".tmp".
  const std::string Digits = Fixed.substr(Fixed.size() - 20, 16);
  // The 6 covers the dot and ".part". With a NAME_MAX of 255, a name above 233 bytes falls back to
  // the short hashed form.
  if (Name.size() + Digits.size() + 6 > NAME_MAX) return Fixed;
  return Folder + Name + "." + Digits + ".part";
}

int RenameNoReplace(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only errors that can mean "not supported here" lead to the fallbacks; others, EEXIST among
  // them, are the answer.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the one-step rename: a hard link is made only where nothing is.
  if (::link(From.c_str(), To.c_str()) == 0) {
    ::unlink(From.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  // Nor hard links (a FAT stick, some shares): there the check and the rename are two steps.
  struct stat St {};
  // lstat, so that a dangling link at the new name also counts as taken.
  if (::lstat(To.c_str(), &St) == 0) return EEXIST;
  return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
}

std::string FileProblemText(const TFileProblem& Problem) {
  switch (Problem.What) {
    case TFileProblem::None:
      return "";
    case TFileProblem::TooLarge:
      return "Файл больше допустимого для него размера (" + std::to_string(Problem.Limit) + " байт).";
    case TFileProblem::NotRegular:
      switch (Problem.Kind) {
        case TFileKind::Folder:
          return "Это папка, а не файл.";
        case TFileKind::Fifo:
          return "Это канал (FIFO), а не обычный файл.";
        case TFileKind::Device:
          return "Это устройство, а не обычный файл.";
        case TFileKind::Socket:
          return "Это сокет, а не обычный файл.";
        default:
          return "Это не обычный файл.";
      }
    case TFileProblem::System:
      break;
  }
  if (Problem.Errno == ELOOP) return "Слишком длинная цепочка символических ссылок.";
  char Text[512];
  DWORD N = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ErrnoToError(Problem.Errno), 0, Text, sizeof Text, nullptr);
  std::string S(Text, N);
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
  return S.empty() ? std::string(std::strerror(Problem.Errno)) : S;
}

TFileKind FileKindOfMode(unsigned Mode) { return KindOfMode(mode_t(Mode)); }

// A path that cannot be examined for whatever reason, such as a folder without access, is reported
// as Missing. Without FollowLink a symbolic link comes out as Other.
TFileKind FileKindOf(const std::string& Path, bool FollowLink) {
  struct stat St {};
  if ((FollowLink ? ::stat(Path.c_str(), &St) : ::lstat(Path.c_str(), &St)) != 0) return TFileKind::Missing;
  return KindOfMode(St.st_mode);
}

// Follows links by hand to the file they end at, so that the later rename replaces that file and
// leaves the link in place. Target is set only on success.
TFileProblem ResolveWriteTarget(const std::string& Path, std::string& Target) {
  if (Path.empty()) return TFileProblem::FromErrno(ENOENT);
  std::string At = Path;
  for (int Links = 0;; ++Links) {
    struct stat St {};
    if (::lstat(At.c_str(), &St) != 0) {
      if (errno != ENOENT) return TFileProblem::FromErrno(errno);
      break;  // a new file (or the missing file a dangling link names)
    }
    if (!S_ISLNK(St.st_mode)) {
      if (!S_ISREG(St.st_mode)) return NotRegular(KindOfMode(St.st_mode));
      break;
    }
    if (Links >= 40) return TFileProblem::FromErrno(ELOOP);
    // In a shared folder such as /tmp (sticky and writable by all) a link is followed only when
    // it is the user's own or the folder owner's, as the kernel's protected_symlinks rule does:
    // someone else's link there must not point a write at the user's files.
    struct stat Folder {};
    const std::string Dir = FolderOf(At).empty() ? std::string(".") : FolderOf(At);
    if (::stat(Dir.c_str(), &Folder) == 0 && (Folder.st_mode & S_ISVTX) && (Folder.st_mode & S_IWOTH) &&
        St.st_uid != ::geteuid() && St.st_uid != Folder.st_uid)
      return TFileProblem::FromErrno(EACCES);
    // Some file systems report size 0 for a link, hence the 255. The extra byte makes truncation
    // visible: a completely filled buffer means the link text may have been cut.
    std::string Link(size_t(St.st_size > 0 ? St.st_size : 255) + 1, '\0');
    const ssize_t N = ::readlink(At.c_str(), Link.data(), Link.size());
    if (N < 0) return TFileProblem::FromErrno(errno);
    if (size_t(N) >= Link.size()) return TFileProblem::FromErrno(ENAMETOOLONG);
    Link.resize(size_t(N));
    // A relative link counts from the folder of the link itself: "/a/b/l" pointing to "../c"
    // becomes "/a/b/../c".
    At = !Link.empty() && Link[0] == '/' ? Link : FolderOf(At) + Link;
  }
  Target = At;
  return {};
}

// Keeps the first problem, since later ones are mostly its consequences. The problem is passed in
// ready-made because the close and unlink in Discard can change errno.
bool TWholeFileWriter::Fail(TFileProblem P) {
  if (!FProblem) FProblem = P;
  Discard();
  return false;
}

// Has two ways to deal with a taken name. With PassOverTaken it leaves the existing file alone and
// tries up to 64 different names; otherwise the name stays the same, and the file there is removed
// once before a second and last attempt.
bool TWholeFileWriter::CreateTemp(unsigned Mode, bool PassOverTaken) {
  for (unsigned Try = 0; Try < 64; ++Try) {
    FTemp = PassOverTaken ? PartNameBeside(FTarget, Try) : TempNameBeside(FTarget);
    // O_EXCL | O_NOFOLLOW: never through a link or into a file someone else put at that name.
    FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(Mode));
    if (FFd >= 0 || errno != EEXIST) break;
    // left over from an earlier run of a process with the same number
    if (!PassOverTaken && (Try > 0 || ::unlink(FTemp.c_str()) != 0)) break;
  }
  if (FFd < 0) {
    const int E = errno == EEXIST ? EACCES : errno;
    // Cleared before Fail, or Discard would unlink a file this writer did not create.
    FTemp.clear();
    return Fail(TFileProblem::FromErrno(E));
  }
  return true;
}

void TWholeFileWriter::Begin(bool New) {
  Discard();
  FProblem = {};
  FNew = New;
  IgnoreFileSizeSignal();
}

bool TWholeFileWriter::Open(const std::string& Path) {
  Begin(false);
  if (TFileProblem P = ResolveWriteTarget(Path, FTarget)) return Fail(P);
  struct stat Old {};
  const bool HadOld = ::stat(FTarget.c_str(), &Old) == 0;
  const mode_t Mode = HadOld ? (Old.st_mode & 07777) : 0666;
  if (!CreateTemp(Mode, false)) return false;
  // The umask has reduced the mode given to open: an old 0666 under umask 022 would come out as
  // 0644. A file without a predecessor keeps the reduced mode.
  if (HadOld) (void)::fchmod(FFd, Mode);
  return true;
}

bool TWholeFileWriter::OpenNew(const std::string& Path) {
  Begin(true);
  if (Path.empty()) return Fail(TFileProblem::FromErrno(ENOENT));
  FTarget = Path;
  return CreateTemp(0666, true);
}

bool TWholeFileWriter::Write(const void* Data, size_t Size) {
  // After a failure the descriptor is already closed, so further writes repeat the first problem;
  // EBADF is left for a writer with nothing open.
  if (FFd < 0) return Fail(FProblem ? FProblem : TFileProblem::FromErrno(EBADF));
  const char* P = static_cast<const char*>(Data);
  while (Size > 0) {
    const ssize_t N = ::write(FFd, P, Size);
    if (N < 0) {
      if (errno == EINTR) continue;
      return Fail(TFileProblem::FromErrno(errno));
    }
    // Treated as a full disk, because retrying a write that takes no bytes could loop forever.
    if (N == 0) return Fail(TFileProblem::FromErrno(ENOSPC));
    P += N;
    Size -= size_t(N);
  }
  return true;
}

bool TWholeFileWriter::Close(bool Sync) {
  if (FFd < 0) return Fail(FProblem ? FProblem : TFileProblem::FromErrno(EBADF));
  // EINVAL and EROFS mean that this file cannot be synced at all, which does not count as a failed
  // write.
  if (Sync && ::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS) return Fail(TFileProblem::FromErrno(errno));
  const int Fd = FFd;
  // Reset before closing, so that Discard, reached through Fail, does not close the same number
  // twice.
  FFd = -1;
  if (::close(Fd) != 0 && errno != EINTR) return Fail(TFileProblem::FromErrno(errno));
  return true;
}

bool TWholeFileWriter::Commit(bool Sync) {
  if (FNew) {
    const bool Placed = CommitAsNew({FTarget}, Sync) == 0;
    if (!Placed) Discard();
    return Placed;
  }
  if (!Close(Sync)) return false;
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) return Fail(TFileProblem::FromErrno(errno));
  FTemp.clear();
  return true;
}

// Returns the index of the first free name in Names, moving on only when a name is taken. If the
// placing fails, the finished temporary file stays on disk for Keep to hand over; if Close fails,
// it is already gone.
int TWholeFileWriter::CommitAsNew(const std::vector<std::string>& Names, bool Sync) {
  if (!FNew) {
    Fail(TFileProblem::FromErrno(EINVAL));
    return -1;
  }
  if (!Close(Sync)) return -1;
  int E = EEXIST;
  for (size_t i = 0; i < Names.size(); ++i) {
    E = RenameNoReplace(FTemp, Names[i]);
    if (E == 0) {
      FTemp.clear();
      return int(i);
    }
    if (E != EEXIST) break;
  }
  if (!FProblem) FProblem = TFileProblem::FromErrno(E);
  return -1;
}

// Gives the temporary file to the caller: with FTemp emptied, a later Discard no longer deletes
// it. Returns an empty string when there is none.
std::string TWholeFileWriter::Keep() {
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
  std::string Kept;
  Kept.swap(FTemp);
  return Kept;
}

void TWholeFileWriter::Discard() {
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
  if (!FTemp.empty()) {
    ::unlink(FTemp.c_str());
    FTemp.clear();
  }
}

TFileProblem WriteWholeFile(const std::string& Path, std::string_view Bytes, bool Sync) {
  TWholeFileWriter W;
  if (!W.Open(Path) || !W.Write(Bytes.data(), Bytes.size()) || !W.Commit(Sync)) return W.Problem();
  return {};
}

int OpenRegularFileForReading(const std::string& Path, TFileProblem& Problem) {
  Problem = {};
  // O_NONBLOCK: opening a FIFO does not wait for a writer; the file is refused below anyway.
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0) {
    Problem = TFileProblem::FromErrno(errno);
    return -1;
  }
  struct stat St {};
  // Asks the descriptor and not the path, so the answer is about the file actually opened even if
  // the name has been changed since.
  if (::fstat(Fd, &St) != 0) {
    Problem = TFileProblem::FromErrno(errno);
    ::close(Fd);
    return -1;
  }
  if (!S_ISREG(St.st_mode)) {
    Problem = NotRegular(KindOfMode(St.st_mode));
    ::close(Fd);
    return -1;
  }
  const int Flags = ::fcntl(Fd, F_GETFL);
  // The flag was needed only for the open; readers get an ordinary blocking descriptor.
  if (Flags >= 0) (void)::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK);
  return Fd;
}

TFileProblem ReadRegularFile(const std::string& Path, uint64_t Limit, std::string& Bytes) {
  Bytes.clear();
  TFileProblem Problem;
  const int Fd = OpenRegularFileForReading(Path, Problem);
  if (Fd < 0) return Problem;
  struct stat St {};
  // Refuses early by the reported size; a file of exactly Limit bytes is accepted. The loop below
  // counts again, since some files report 0 and still have content.
  if (::fstat(Fd, &St) == 0 && uint64_t(St.st_size) > Limit) {
    ::close(Fd);
    return {TFileProblem::TooLarge, 0, TFileKind::Regular, Limit};
  }
  Bytes.reserve(size_t(St.st_size));
  char Buffer[65536];
  for (;;) {
    const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
    if (N < 0) {
      if (errno == EINTR) continue;
      Problem = TFileProblem::FromErrno(errno);
      break;
    }
    if (N == 0) break;
    // a file that grows while it is read stops at the bound all the same
    if (Bytes.size() + size_t(N) > Limit) {
      Problem = {TFileProblem::TooLarge, 0, TFileKind::Regular, Limit};
      break;
    }
    Bytes.append(Buffer, size_t(N));
  }
  ::close(Fd);
  // The caller gets the whole content or nothing, not a part that was read before the failure.
  if (Problem) Bytes.clear();
  return Problem;
}

// With the signal ignored, a write beyond the process's file size limit fails with EFBIG and
// reaches Fail, where the default action would end the process. The setting is process-wide and
// made once.
void IgnoreFileSizeSignal() {
  static std::once_flag Once;
  std::call_once(Once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}
