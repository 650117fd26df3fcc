// Every writer and whole-file reader of the program against the kinds of file a user can hand it
// instead of a plain file: a folder, a FIFO, a symbolic link, a device, a full disk (a small file
// size limit with its signal ignored) and, for the readers, a file past its format's bound. A
// writer either writes whole or leaves the old file and no temporary file, and says why; a
// reader refuses at once what it cannot read, without waiting on a FIFO or reading a device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "classlib/inifiles.h"
#include "classlib/streams.h"
#include "classlib/strings.h"
#include "controller/firmware_image.h"
#include "controller/settings_files.h"
#include "platform/core/errors.h"
#include "platform/core/whole_files.h"
#include "platform/gdi/gdi.h"
#include "platform/print/print.h"
#include "png/png_image.h"
#include "skin/core/skin_pack.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/flight_log.h"
#include "viewer/log_exports.h"
#include "viewer/settings_file.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed with all it holds.
struct TScratch {
  std::string Dir;
  TScratch() {
    std::string t = ::testing::TempDir() + "/kinds-XXXXXX";
    Dir = ::mkdtemp(t.data()) ? t : "";
  }
  ~TScratch() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string operator/(const std::string& Name) const { return Dir + "/" + Name; }
};

std::string ReadAll(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteAll(const std::string& Path, const std::string& Bytes) {
  std::ofstream f(Path, std::ios::binary | std::ios::trunc);
  f << Bytes;
}

// Names under Dir (at any depth) that a writer's temporary file would have.
std::vector<std::string> Leftovers(const std::string& Dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(Dir))
    if (e.path().filename().string().find(".tmp") != std::string::npos) found.push_back(e.path().string());
  return found;
}

// The process's files limited to Bytes while it lives: a write past it fails with EFBIG.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    IgnoreFileSizeSignal();
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit r = FOld;
    r.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &FOld); }

private:
  rlimit FOld{};
};

std::string Noise(size_t Size) {
  std::mt19937 r(7);
  std::string s(Size, '\0');
  for (char& c : s) c = char(r());
  return s;
}

template <typename F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
    return "";
  } catch (const Exception& e) {
    return e.Message().empty() ? "(empty message)" : e.Message();
  }
}

// A one-page PDF through the printer layer, as the reports and the chart print to a file.
std::string PrintPdf(const std::string& Path) {
  TPrintSetup setup;
  setup.Printer = PDF_FILE_PRINTER;
  setup.Dpi = 72;
  HDC dc = CreatePrinterDC(setup);
  DOCINFOA info;
  info.lpszDocName = "kinds";
  info.lpszOutput = Path.c_str();
  std::string why;
  if (StartDocA(dc, &info) <= 0 || StartPage(dc) <= 0) {
    why = "start: " + std::to_string(GetLastError());
  } else {
    const std::string text(200, 'W');
    for (int y = 10; y < 700; y += 20) TextOutA(dc, 10, y, text.c_str(), int(text.size()));
    if (EndPage(dc) <= 0 || EndDoc(dc) <= 0) why = "end: " + std::to_string(GetLastError());
  }
  if (!why.empty()) AbortDoc(dc);
  DeleteDC(dc);
  return why;
}

struct TWriter {
  const char* Name;
  // Writes Path and returns "", or the error it reports.
  std::function<std::string(const std::string& Path)> Write;
};

const std::vector<TWriter>& Writers() {
  static const std::vector<TWriter> writers = {
      {"whole-file writer", [](const std::string& p) { return FileProblemText(WriteWholeFile(p, Noise(4096))); }},
      {"WriteFileAtomically",
       [](const std::string& p) { return MessageOf([&] { WriteFileAtomically(p, Noise(4096)); }); }},
      {"string list",
       [](const std::string& p) {
         TStringList l;
         for (int i = 0; i < 200; ++i) l.Add("line " + std::to_string(i));
         return MessageOf([&] { l.SaveToFile(p); });
       }},
      {"settings.ini",
       [](const std::string& p) {
         TSettingsIni ini(p);
         return MessageOf([&] { ini.WriteInteger("Form", "frmWidth", 900); });
       }},
      {"controller .cfg",
       [](const std::string& p) { return MessageOf([&] { controller::SaveTarvoSettingsFile(p, {}); }); }},
      {"KML export",
       [](const std::string& p) {
         TFlightLog log;
         return MessageOf([&] { SaveKmlExport(log, p); });
       }},
      {"PNG picture",
       [](const std::string& p) {
         TPngImage png;
         const std::string px = Noise(64 * 64 * 4);
         png.CopyFromRGBA(64, 64, reinterpret_cast<const uint8_t*>(px.data()));
         return MessageOf([&] { png.SaveToFile(p); });
       }},
      {"PDF print job", PrintPdf},
  };
  return writers;
}

// What a writer replaces: lines an INI reader keeps as they are, 4 KB of them, so that every
// writer's new file passes the size limit below.
std::string OldFile() {
  std::string s;
  while (s.size() < 4096) s += "; the old file\r\n";
  return s;
}

enum TTargetKind { tkFolder, tkFifo, tkDevice, tkLink, tkDanglingLink, tkFullDisk, tkLongestName };

struct TTargetCase {
  const char* Name;
  TTargetKind Kind;
};

const TTargetCase TargetCases[] = {
    {"a folder", tkFolder},
    {"a FIFO", tkFifo},
    {"a link to a device", tkDevice},
    {"a link to a file", tkLink},
    {"a link to no file yet", tkDanglingLink},
    {"a full disk", tkFullDisk},
    {"a file of the longest name the file system takes", tkLongestName},
};

TEST(FileKinds, EveryWriterWritesWholeThroughLinksOrLeavesTheOldFile) {
  for (const TWriter& w : Writers()) {
    for (const TTargetCase& k : TargetCases) {
      SCOPED_TRACE(std::string(w.Name) + " onto " + k.Name);
      TScratch s;
      ASSERT_FALSE(s.Dir.empty());
      // A temporary file named after the target would pass the file system's 255 bytes.
      const std::string path = s / (k.Kind == tkLongestName ? std::string(255, 'n') : "target"), real = s / "real/file";
      fs::create_directory(s / "real");
      switch (k.Kind) {
        case tkFolder:
          ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
          break;
        case tkFifo:
          ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
          break;
        case tkDevice:
          ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
          break;
        case tkLink:
          WriteAll(real, OldFile());
          ASSERT_EQ(::symlink("real/file", path.c_str()), 0);  // relative, as dotfile managers make them
          break;
        case tkDanglingLink:
          ASSERT_EQ(::symlink("real/file", path.c_str()), 0);
          break;
        case tkFullDisk:
        case tkLongestName:
          WriteAll(path, OldFile());
          break;
      }
      struct stat before {};
      ASSERT_EQ(::lstat(path.c_str(), &before), 0);
      std::string error;
      if (k.Kind == tkFullDisk) {
        TFileSizeLimit limit(512);
        error = w.Write(path);
      } else {
        error = w.Write(path);
      }
      struct stat after {};
      ASSERT_EQ(::lstat(path.c_str(), &after), 0) << "the target is gone";
      EXPECT_EQ(Leftovers(s.Dir), std::vector<std::string>{});
      if (k.Kind == tkLink || k.Kind == tkDanglingLink) {
        EXPECT_EQ(error, "");
        EXPECT_TRUE(S_ISLNK(after.st_mode)) << "the link was replaced by a file";
        const std::string written = ReadAll(real);
        EXPECT_FALSE(written.empty());
        EXPECT_NE(written, OldFile());
        continue;
      }
      if (k.Kind == tkLongestName) {
        EXPECT_EQ(error, "");
        EXPECT_NE(ReadAll(path), OldFile());
        continue;
      }
      EXPECT_NE(error, "") << "the failure was not reported";
      EXPECT_EQ(after.st_ino, before.st_ino) << "the target was replaced";
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
      if (k.Kind == tkFullDisk) {
        EXPECT_EQ(ReadAll(path), OldFile());
      }
    }
  }
}

// The texts the whole-file writer gives, which the program and the tools show after a file name.
TEST(FileKinds, WriterReasonsNameWhatTheTargetIs) {
  TScratch s;
  ::mkfifo((s / "fifo").c_str(), 0644);
  ::symlink("/dev/null", (s / "null").c_str());
  struct {
    std::string Path;
    const char* Reason;
  } cases[] = {
      {s.Dir, "Это папка, а не файл."},
      {s / "fifo", "Это канал (FIFO), а не обычный файл."},
      {s / "null", "Это устройство, а не обычный файл."},
      {s / "missing/file", "Не удается найти указанный файл."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(FileProblemText(WriteWholeFile(c.Path, "x")), c.Reason);
  }
  TFileSizeLimit limit(16);
  EXPECT_EQ(FileProblemText(WriteWholeFile(s / "big", std::string(64, 'x'))),
            "Размер файла превышает установленное ограничение, сохранение файла невозможно.");
  EXPECT_FALSE(fs::exists(s / "big"));
}

struct TReader {
  const char* Name;
  uint64_t Bound;    // the size the reader takes at most
  std::string Good;  // what a file it reads holds
  // Reads Path and returns "", or the error it reports.
  std::function<std::string(const std::string& Path)> Read;
};

std::string SmallLog() {
  logwriter::TLogWriter w(logwriter::TarvoId);
  logwriter::TFullSample f;
  f.AccZ = 1000;
  for (int i = 0; i < 5; ++i) w.AddFull(logwriter::Rate100Hz, f);
  const std::vector<uint8_t> b = w.Bytes();
  return std::string(b.begin(), b.end());
}

const std::vector<TReader>& Readers() {
  static const std::vector<TReader> readers = {
      {"bounded reader", 1024, "bytes",
       [](const std::string& p) {
         std::string b;
         return FileProblemText(ReadRegularFile(p, 1024, b));
       }},
      {"memory stream", uint64_t(INT32_MAX), "bytes",
       [](const std::string& p) {
         TMemoryStream m;
         return MessageOf([&] { m.LoadFromFile(p); });
       }},
      {"INI document", IniFileSizeLimit, "[A]\r\nB=1\r\n",
       [](const std::string& p) {
         TIniDocument d;
         d.Load(p);
         return d.LoadProblem();
       }},
      {"firmware file", uint64_t(controller::FirmwareImageCapacity) * 16,
       ":020000040800F2\r\n:10000000AA551111010200000000000000000000B5\r\n",
       [](const std::string& p) {
         controller::TFirmwareImage image;
         std::string error;
         return controller::ReadFirmwareHeader(p, image, error) ? std::string() : error;
       }},
      {"packed skin", uint64_t(256) << 20, ReadAll(ORVALIN_SOURCE_DIR "/assets/skins/orvalin.ksz"),
       [](const std::string& p) {
         skin::TkcSkinConvertor c;
         return MessageOf([&] {
           if (!skin::ReadPackedSkinFile(p, c, true)) throw Exception("refused");
         });
       }},
      {"flight log", uint64_t(1) << 32, SmallLog(),
       [](const std::string& p) {
         TFlightLog log;
         const TLogLoadResult r = log.LoadFile(p);
         return r.Loaded ? std::string() : r.Problems.empty() ? "(no reason)" : r.Problems.front();
       }},
  };
  return readers;
}

TEST(FileKinds, EveryReaderRefusesWhatIsNoRegularFileOrPastItsBound) {
  for (const TReader& r : Readers()) {
    SCOPED_TRACE(r.Name);
    TScratch s;
    WriteAll(s / "good", r.Good);
    ::symlink("good", (s / "link").c_str());
    ::mkfifo((s / "fifo").c_str(), 0644);
    // a file one byte past the bound, sparse: nothing of it is read
    { std::ofstream((s / "large").c_str()); }
    ASSERT_EQ(::truncate((s / "large").c_str(), off_t(r.Bound + 1)), 0);
    EXPECT_EQ(r.Read(s / "link"), "") << "a link to a good file";
    for (const std::string& bad : {s.Dir, s / "fifo", std::string("/dev/zero"), s / "large"}) {
      SCOPED_TRACE(bad);
      EXPECT_NE(r.Read(bad), "");
    }
  }
}

// A settings.ini the program cannot read gives the defaults and one warning, and is not written
// over in this run: a folder, a FIFO, a file without permission, a binary file.
TEST(FileKinds, UnreadableSettingsGiveDefaultsAWarningOnceAndAreNotWritten) {
  struct {
    const char* Name;
    std::function<void(const std::string&)> Make;
    const char* Reason;
  } cases[] = {
      {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, "Это папка, а не файл."},
      {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "Это канал (FIFO), а не обычный файл."},
      {"binary", [](const std::string& p) { WriteAll(p, std::string("[Form]\r\nfrmWidth=700\r\n\0\x01\x02", 25)); },
       "Это не текстовый файл: в нём есть нулевые байты."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScratch s;
    const std::string path = s / "settings.ini";
    c.Make(path);
    struct stat before {};
    ::lstat(path.c_str(), &before);
    const std::string bytes = S_ISREG(before.st_mode) ? ReadAll(path) : "";  // never wait on the FIFO
    TSettingsIni ini(path);
    EXPECT_EQ(ini.ReadInteger("Form", "frmWidth", 1100), 1100);
    const std::string warning = TakeSettingsFileWarning(path);
    EXPECT_NE(warning.find(path), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.Reason), std::string::npos) << warning;
    EXPECT_EQ(TakeSettingsFileWarning(path), "") << "told twice";
    EXPECT_FALSE(WriteSettingsQuietly([&] { ini.WriteInteger("Form", "frmWidth", 900); }));
    struct stat after {};
    ::lstat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(ReadAll(path), bytes);
    }
    EXPECT_EQ(Leftovers(s.Dir), std::vector<std::string>{});
  }
}

}  // namespace
