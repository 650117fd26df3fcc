#pragma once
// Files written whole or not at all, and files read within a bound: the one rule every writer
// and every whole-file reader of the program and its tools follows.
//
// Writing: the bytes go to a temporary file beside the file they replace, every write and the
// close are checked, and only a complete file is renamed over the old one; a failure removes the
// temporary file and leaves the old file as it was. A target that is a symbolic link is written
// through to the file the link leads to (the temporary file lies beside that file, and the link
// stays a link); a target that is a folder, a FIFO, a device or a socket is refused before
// anything is opened, so no writer waits on a FIFO or replaces one with a regular file.
//
// Reading: only regular files are read (a FIFO is opened without waiting for a writer and then
// refused, a device such as /dev/zero too), and a file larger than its format's bound is refused
// before it is read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a file is, as far as reading and writing care.
enum class TFileKind { Missing, Regular, Folder, Fifo, Device, Socket, Other };

// Why a file could not be read or written.
struct TFileProblem {
  enum TWhat { None, System, NotRegular, TooLarge };
  TWhat What = None;
  int Errno = 0;                        // System: the errno value
  TFileKind Kind = TFileKind::Regular;  // NotRegular: what the file is
  uint64_t Limit = 0;                   // TooLarge: the largest size taken
  explicit operator bool() const { return What != None; }
  static TFileProblem FromErrno(int E) { return {System, E, TFileKind::Regular, 0}; }
};

// The reason as a text to follow a file name: the system's text of an errno value ("Диск
// заполнен."), or what the file is instead of a file, or the size bound it passes.
std::string FileProblemText(const TFileProblem& Problem);

// What a file of this st_mode is.
TFileKind FileKindOfMode(unsigned Mode);
// What Path is, without following a last symbolic link (lstat) or following it (stat).
TFileKind FileKindOf(const std::string& Path, bool FollowLink);

// The file a writer of Path replaces: Path, or the end of the chain of symbolic links Path starts
// (relative links resolved against their own folder; a dangling link gives the file it names).
// Fails on a target that exists and is not a regular file, on a chain of more than 40 links, and
// on another user's link in a sticky folder writable by all (such as /tmp).
TFileProblem ResolveWriteTarget(const std::string& Path, std::string& Target);

// The temporary file a writer of Target puts beside it: in Target's folder, a short name of fixed
// length (".orvalin-" and 16 hexadecimal digits, ".tmp"), so that any name the file system takes
// for Target can be written. The digits come from Target's name and the process, so two targets
// or two processes never share one. Try numbers further names beside Target (0: the first one),
// for a writer whose first name is held by another program (on another machine sharing the
// folder, a process may have the same number).
std::string TempNameBeside(const std::string& Target, unsigned Try = 0);

// The temporary file of a new file at Target (TWholeFileWriter::OpenNew): Target's own name, a dot,
// the 16 hexadecimal digits of TempNameBeside and ".part", so that a file being made shows beside
// the name it goes to; TempNameBeside's name where that would be too long a name.
std::string PartNameBeside(const std::string& Target, unsigned Try = 0);

// Renames From to To only where nothing (no file, no link) is at To, in one step: a file another
// program put there meanwhile is never replaced. 0, or the errno value (EEXIST: To is taken).
int RenameNoReplace(const std::string& From, const std::string& To);

// A file written piece by piece and put in place only when complete. Open, any number of Write,
// then Commit; a writer destroyed or discarded before its Commit leaves no trace.
class TWholeFileWriter {
public:
  TWholeFileWriter() = default;
  ~TWholeFileWriter() { Discard(); }
  TWholeFileWriter(const TWholeFileWriter&) = delete;
  TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

  // Resolves Path and creates the temporary file beside its target (the old file's permissions,
  // else 0666 less the umask). False with Problem() set when it cannot.
  bool Open(const std::string& Path);
  // A new file at Path: Path itself, never followed through a link nor replaced. The temporary
  // file is created under a name that nothing holds: one taken is passed over, never removed (it
  // may be another program's file being written). Commit then fails when Path got taken.
  bool OpenNew(const std::string& Path);
  // Writes all of Data; after a failure every later call fails too.
  bool Write(const void* Data, size_t Size);
  // Flushes to the disk when Sync, closes (a failing close fails the file), and renames the
  // temporary file over the target (a file opened by OpenNew: only while nothing is at its name).
  // On failure the temporary file is removed.
  bool Commit(bool Sync = true);
  // For a file opened by OpenNew: flushes when Sync, closes, and puts the file under the first of
  // Names (paths in the temporary file's folder) that nothing holds at that moment, never
  // replacing anything there. The index of the name taken; -1 when none could be, Problem() saying
  // why (EEXIST: every name was taken), and a temporary file that was closed whole stays until
  // Discard (or the writer's end) removes it or Keep leaves it.
  int CommitAsNew(const std::vector<std::string>& Names, bool Sync = true);
  // Leaves the temporary file on disk for good (after a failed CommitAsNew, to lose no bytes): its
  // path, empty when there is none.
  std::string Keep();
  // Removes the temporary file of an unfinished write.
  void Discard();

  const TFileProblem& Problem() const { return FProblem; }
  // The file that is replaced (Path or the end of its links) and the temporary file.
  const std::string& Target() const { return FTarget; }
  const std::string& Temp() const { return FTemp; }

private:
  bool Fail(TFileProblem P);
  // A writer starts afresh: the file it had is dropped, and it opens a new file (OpenNew) or not.
  void Begin(bool New);
  bool CreateTemp(unsigned Mode, bool PassOverTaken);
  bool Close(bool Sync);
  int FFd = -1;
  bool FNew = false;
  std::string FTarget, FTemp;
  TFileProblem FProblem;
};

// Open, Write and Commit of Bytes in one call.
TFileProblem WriteWholeFile(const std::string& Path, std::string_view Bytes, bool Sync = true);

// Reads the whole of a regular file of at most Limit bytes into Bytes.
TFileProblem ReadRegularFile(const std::string& Path, uint64_t Limit, std::string& Bytes);

// Opens Path for reading as a regular file: a FIFO is not waited on, and anything that is not a
// regular file is refused. Returns the descriptor (O_CLOEXEC, blocking) or -1 with Problem set.
int OpenRegularFileForReading(const std::string& Path, TFileProblem& Problem);

// Makes a write past the process's file size limit (RLIMIT_FSIZE) fail with EFBIG instead of
// ending the process by SIGXFSZ, so that the writer can say so and clean up. Called at the
// start of the program and of every tool; the whole-file writer calls it as well.
void IgnoreFileSizeSignal();
