#include "controller/log_download.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "controller/crc.h"
#include "controller/link.h"
#include "controller/link_backoff.h"
#include "controller/log_file_proof.h"
#include "controller/requests.h"
#include "controller/ui_dispatch.h"
#include "platform/core/whole_files.h"

namespace controller {
namespace fs = std::filesystem;

namespace {
// A block whose tries get nothing at all (a device silent for a while: a hub reset, the modem
// re-tuning) is asked again until it has been silent StallMs, its waits backing off in time as every
// request asked again of a silent device does (link_backoff.h), so a stall is waited out instead of
// being asked six times in a moment; a device gone for good fails the block soon after.
constexpr int StallMs = SilentDeviceMs;
constexpr int BlockWaitMs = FirstRetryWaitMs;

int RoundEven(double V) { return int(std::nearbyint(V)); }

// A request of the listing (the summary, a file's entry) only reads: a reply that came but was not
// proven is asked again as a block is, up to six tries; a device silent for StallMs is given up.
bool AskListing(TLink& Link, const TRequestFrame& Request, int TimeoutMs, TReplyView* Reply) {
  const uint32_t Start = LinkTicks();
  for (int Tries = 1;; ++Tries) {
    if (Link.Transact(Request, TimeoutMs, Reply)) return true;
    if (!Link.CurrentDevice.load()) return false;
    if (Link.LastWaitSilent() ? LinkTicks() - Start >= ScaledMs(StallMs) : Tries >= 6) return false;
  }
}

// A request of the list asked again by a download, as a block is: six tries, their waits backing off
// while the device is silent, for up to StallMs. Proving: a reply equal to another request's answer
// is taken unconfirmed (the caller proves what it reads by itself, see TLink::Read). Else the reply is
// confirmed, and the answer the request's reading before kept unconfirmed (a block's late reply, it
// may be) is forgotten first: taken for the request's answer, it would book the request's true
// replies as the late ones of an earlier request answered alike, and no reading would agree.
bool AskListAgain(TLink& Link, const TRequestFrame& Request, TReplyView* Reply, bool Proving) {
  int Wait = BlockWaitMs;
  const uint32_t Start = LinkTicks();
  for (int Tries = 1;; ++Tries) {
    if (Link.Read(Request, Wait, Reply, !Proving)) return true;
    if (!Link.CurrentDevice.load()) return false;
    const bool Silent = Link.LastWaitSilent();
    Wait = NextRetryWaitMs(Tries, Wait, Silent);
    if (Tries >= 6 && !(Silent && LinkTicks() - Start < ScaledMs(StallMs))) return false;
  }
}

// The summary's fields: the number of files, the memory in use (256-byte pages), the capacity in
// bytes, the status.
struct TLogSummary {
  int Files = 0;
  uint32_t Pages = 0, Capacity = 0;
  uint8_t Status = 0;
};
TLogSummary SummaryOf(const TReplyView& Reply) {
  return {Reply.Data(0), Reply.Data24(1), Reply.Data32(5), Reply.Data(9)};
}

// A file's entry: its number, its kind (each file carries its own bit) and its size (pages x 256).
TLogFileEntry EntryOf(const TReplyView& Reply) {
  TLogFileEntry E;
  E.Tlog = (Reply.Data(3) & 0x80) != 0;
  E.Number = Reply.Data(2);
  E.SizeBytes = int((Reply.Data24(3) & 0x7FFFFF) * 256);
  return E;
}

// A download reads its file in passes of this many new blocks (and the blocks read before that are
// still to be proven), with a fence between two passes: on a clean wire one exchange more for so
// many blocks; once the wire shows its faults, the blocks read since the last fence are read again.
constexpr int PassBlocks = 32;
constexpr int MaxCopies = 6;

// Reads one block: its reply, whose CRC is its own, into Data (true). A missing reply or a bad CRC
// asks the block again, six tries in all, a silent device waited out for StallMs. Disturbed (in: the
// wire has shown its faults before): the wire showed what a clean one never does meanwhile (a reply
// lost, late, cut short, copied: see TReplyRule::Irregularities; a bad CRC; a try that took no
// reply, unless the reply taken then equals Shown, the block read before, whose reply the device
// still showed: an equal reply does not show over it). Stopped: the user stopped the download (false
// returned).
bool ReadBlock(TLink& Link, const TRequestFrame& Request, const TLogFileProof::TBlock& Shown, uint8_t* Data,
               bool& Disturbed, const std::atomic<bool>& Stop, bool& Stopped) {
  // Once the wire has shown its faults, a reply equal to another block's is confirmed by the link as
  // well (read again until replies to distinct sends agree), so that fewer copies reach the proof;
  // a block whose confirmation found no agreement is read unconfirmed (the proof judges its reads).
  int Attempts = 0, Wait = BlockWaitMs, Copies = 0;
  uint32_t FirstMiss = 0;  // when the block's first try failed
  bool Missed = false;     // a try took no reply
  for (;;) {
    if (Stop) return !(Stopped = true);
    const uint64_t Before = Link.WireIrregularities();
    TReplyView Reply;
    bool Good = Link.Read(Request, Wait, &Reply, Disturbed && Attempts == 0);
    // A reply equal to another block's that came as a copy does (out of its send's time) is no read of
    // this block: asked again, a few times at most beside the tries.
    if (Good && Link.ReplyCameAsCopy() && Copies++ < MaxCopies) {
      Disturbed = true;
      continue;
    }
    const bool Came = Good;
    if (Good) {
      std::memcpy(Data, Reply.Data(), 50);
      Good = BlockCrc16(Data, 50) == uint16_t(Reply.Data16(50));
    }
    // A bad CRC or a lost reply is a wire that damages what it carries: a damaged reply whose CRC
    // happens to fit (one in 65,536) passes the check, and only reading the block again shows it.
    if (Link.WireIrregularities() != Before || (Came && !Good)) Disturbed = true;
    Missed = Missed || !Came;
    if (Good && Missed && std::memcmp(Data, Shown.data(), Shown.size()) != 0) Disturbed = true;
    if (Good) return true;
    if (Attempts++ == 0) FirstMiss = LinkTicks();
    // (a device gone from the bus is not waited for: its block fails as before)
    const bool Silent = Link.LastWaitSilent() && Link.CurrentDevice.load() != nullptr;
    Wait = NextRetryWaitMs(Attempts, Wait, Silent);
    const bool Stalled = Silent && LinkTicks() - FirstMiss < ScaledMs(StallMs);
    if (Attempts >= 6 && !Stalled) return false;
  }
}

// The fence between two passes: a ping, whose reply no block's can be taken for, asked again as a
// block is while it gets none. Its reply is not confirmed (pings are all answered alike): that one
// came is all the fence asks. On a disturbed wire the fence then lasts until the replies to the
// blocks read before it are due (a block's wait): those still on their way come before the next
// pass's first request, which never takes a report that came before it left. (The ping's reply
// shows nothing of them: it may be a copy of an earlier ping's.) False when none came (or the user
// stopped the download).
bool Fence(TLink& Link, bool Disturbed, const std::atomic<bool>& Stop, bool& Stopped) {
  const uint32_t Start = LinkTicks();
  for (int Tries = 1;; ++Tries) {
    if (Stop) return !(Stopped = true);
    if (Link.Read(PingRequest(4), BlockWaitMs)) {
      for (const uint32_t Due = Link.ReplyWaitTicks(BlockWaitMs); Disturbed && LinkTicks() - Start < Due && !Stop;)
        LinkSleep(PollIntervalMs);
      return !Stop || !(Stopped = true);
    }
    if (!Link.CurrentDevice.load()) return false;
    if (Link.LastWaitSilent() ? LinkTicks() - Start >= ScaledMs(StallMs) : Tries >= 6) return false;
  }
}

// Stem + ".log", then Stem + "(1).log" to Stem + "(50).log", in order. A file is put only under
// one that nothing holds (another program may take one at any moment, up to the rename itself), so
// a file the user has is never overwritten.
std::vector<std::string> NumberedNames(const std::string& Stem) {
  std::vector<std::string> Names{Stem + ".log"};
  for (int k = 1; k <= 50; ++k) Names.push_back(Stem + "(" + std::to_string(k) + ").log");
  return Names;
}

// The names a log may take in its folder: its own, then numbered ones.
std::vector<std::string> LogNames(const std::string& Short) { return NumberedNames(Short.substr(0, Short.size() - 4)); }

// The names under which a download stopped by an error stays on disk, in order; the log's name
// with ".part" is the last resort.
std::vector<std::string> IncompleteNames(const std::string& Short, const std::string& Name) {
  std::vector<std::string> Names = NumberedNames(Short.substr(0, Short.size() - 4) + ".incomplete");
  Names.push_back(Name + ".part");
  return Names;
}

std::vector<std::string> PathsIn(const std::string& Folder, const std::vector<std::string>& Names, size_t First = 0) {
  std::vector<std::string> Paths;
  for (size_t i = First; i < Names.size(); ++i) Paths.push_back((fs::path(Folder) / Names[i]).string());
  return Paths;
}

// Something is at Path: a file, a folder, a link (even one leading nowhere).
bool NameTaken(const fs::path& Path) {
  std::error_code Ec;
  return fs::exists(fs::symlink_status(Path, Ec));
}
}  // namespace

// A download or erase asked of the controller whose files the list shows, which is not the
// current device any more (another took over): nothing is sent to the one current now.
bool TLogDownloader::ListedControllerGone(const TLogCallbacks& C) {
  CallIfSet(C.Message, NotConnectedText);
  CallIfSet(C.ShowStatus, true, NotConnectedText);
  return false;
}

std::string LogFileShortName(int Number, bool Tlog) {
  char Digits[16];
  std::snprintf(Digits, sizeof Digits, "%03d", Number);
  return std::string(Tlog ? "TLOG0" : "LOG00") + Digits + ".log";
}

bool TLogDownloader::PollLogController(TLink& Link, const TLogCallbacks& C) {
  // another window's job holds the link: no ping this time; only a Tarvo behind the modem is pinged
  TLinkJob Job(Link, dkModem, TJobWait::IfFree);
  if (!Job.Held()) return false;
  bool Answered = Link.Transact(PingRequest(4), 200);
  if (Answered) {
    if (Link.PingCounter > 2) {
      if (!Link.ControllerConnected) {
        Link.PingCounter = 5;
        Link.ControllerConnected = true;
        CallIfSet(C.Connected);
      }
    } else {
      ++Link.PingCounter;
    }
  } else if (Link.PingCounter == 0) {
    if (Link.ControllerConnected) {
      Link.ControllerConnected = false;
      CallIfSet(C.Disconnected);
    }
  } else {
    --Link.PingCounter;
  }
  return Answered;
}

bool TLogDownloader::ListLogFiles(TLink& Link, const TLogCallbacks& C) {
  TLinkJob Job(Link);
  // the files listed are those of the controller current as the listing starts (its requests go
  // to that kind only)
  ListKind = Link.DeviceKind.load();
  // The controller went into its bootloader before the listing got the link: the bootloader keeps
  // no files, and asking it would hold the link for the listing's whole wait.
  if (ListKind == dkBootloader) {
    CallIfSet(C.HideStatus);
    return false;
  }
  CallIfSet(C.ShowStatus, false, "Загрузка списка файлов");
  TReplyView Reply;
  if (!AskListing(Link, LogSummaryRequest(), 5000, &Reply)) {
    CallIfSet(C.Message, "Log info timeout");
    // as after a file's info: the window's buttons come back, so the list can be asked again
    CallIfSet(C.HideStatus);
    return false;
  }
  const TLogSummary Summary = SummaryOf(Reply);
  int Files = Summary.Files;
  const uint32_t Pages = Summary.Pages, Capacity = Summary.Capacity;
  const uint8_t Status = Summary.Status;
  ListedFiles = Files;
  ListedPages = Pages;
  // A controller that reports no capacity shows an empty gauge rather than a division fault.
  CallIfSet(C.Gauge, Capacity ? RoundEven(double(Pages) * 25600.0 / Capacity) : 0);
  if (Status == 1) {
    CallIfSet(C.Message, "Ошибка целостности файлов!");
    CallIfSet(C.ShowStatus, true, "Ошибка целостности файлов!");
  } else if (Status == 2) {
    CallIfSet(C.Message, "Достигнут лимит к-ва файлов (30шт)!");
    CallIfSet(C.ShowStatus, true, "Достигнут лимит к-ва файлов (30шт)!");
  }
  if (Files == 0) {
    // (a list read again after the controller's files went shows none of them)
    LogFileTable.clear();
    CallIfSet(C.ClearList);
    CallIfSet(C.ShowStatus, true, "Нет записанных файлов!");
    return true;
  }
  Files = std::min(Files, MaxLogFiles);
  Link.PauseAfterReply(50);
  CallIfSet(C.ClearList);
  LogFileTable.clear();
  for (int i = 0; i < Files; ++i) {
    if (i > 0) Link.PauseAfterReply(50);
    if (!AskListing(Link, LogFileInfoRequest(uint8_t(i)), 500, &Reply)) {
      CallIfSet(C.Message, "File info timeout");
      CallIfSet(C.HideStatus);
      return false;
    }
    TLogFileEntry E = EntryOf(Reply);
    // A file larger than the controller's whole memory comes from a damaged reply; taken at its
    // word it would be downloaded block by block for hours.
    if (Capacity > 0 && uint64_t(E.SizeBytes) > Capacity) {
      CallIfSet(C.Message, "Ошибка целостности файлов!");
      CallIfSet(C.ShowStatus, true, "Ошибка целостности файлов!");
      LogFileTable.clear();
      CallIfSet(C.ClearList);
      return false;
    }
    E.Caption = std::string(E.Tlog ? "TLOG00" : "LOG000") + std::to_string(E.Number) + ".log (" +
                std::to_string(E.SizeBytes) + ")       ";
    LogFileTable.push_back(E);
    CallIfSet(C.AddItem, E.Caption);
  }
  Link.PauseAfterReply(50);
  CallIfSet(C.HideStatus);
  return true;
}

// What a download says when the list's requests asked again went unanswered: what the listing says.
const char* TLogDownloader::ListUnansweredText(TListCheck Check) {
  return Check == TListCheck::NoSummary ? "Log info timeout" : "File info timeout";
}

// The controller addresses its log memory by absolute offsets in list order: a file removed or
// added since the listing (the controller's own program may remove one) moves other bytes under the
// offsets the listing gave, and nothing in a block's reply shows it. So a download asks the summary
// and the file's entry again, before each file's blocks and before the file goes under its name: the
// list stands while the number of files, the memory in use and the file's entry are the listed ones.
// The replies of the exchanges before are let pass first (a block's wait): a late one, which carries
// command 7 alone as these do, is never taken for the list. A reading that equals the listing is no
// other reply (it would have to hold the listing's very values); one that differs may still be a
// copy, so the list is read again, each reply proven by the link, and it changed only when two
// readings in a row agree on what differs. Readings that never agree are a wire that answers nothing.
TLogDownloader::TListCheck TLogDownloader::ListStands(TLink& Link, size_t Index) {
  const TLogFileEntry& Listed = LogFileTable[Index];
  std::vector<uint8_t> Before;  // what the last reading showed, where it differed
  for (int Round = 0; Round < 4; ++Round) {
    for (const uint32_t Start = LinkTicks(), Due = Link.ReplyWaitTicks(BlockWaitMs);
         LinkTicks() - Start < Due && !StopFlag;)
      LinkSleep(PollIntervalMs);
    const bool Proving = Round == 0;
    TReplyView Reply;
    if (!AskListAgain(Link, LogSummaryRequest(), &Reply, Proving)) return TListCheck::NoSummary;
    Link.PauseAfterReply(50);
    const TLogSummary Summary = SummaryOf(Reply);
    std::vector<uint8_t> Shown{uint8_t(Summary.Files), uint8_t(Summary.Pages >> 16), uint8_t(Summary.Pages >> 8),
                               uint8_t(Summary.Pages)};
    if (Summary.Files == ListedFiles && Summary.Pages == ListedPages) {
      if (!AskListAgain(Link, LogFileInfoRequest(uint8_t(Index)), &Reply, Proving)) return TListCheck::NoEntry;
      Link.PauseAfterReply(50);
      const TLogFileEntry E = EntryOf(Reply);
      if (E.Number == Listed.Number && E.Tlog == Listed.Tlog && E.SizeBytes == Listed.SizeBytes)
        return TListCheck::Stands;
      for (const int V : {E.Number, int(E.Tlog), E.SizeBytes >> 16, E.SizeBytes >> 8, E.SizeBytes})
        Shown.push_back(uint8_t(V));
    }
    if (Shown == Before) return TListCheck::Changed;
    Before = std::move(Shown);
  }
  return TListCheck::NoSummary;
}

bool TLogDownloader::ListDidNotStand(TLink& Link, TListCheck Check, const TLogCallbacks& C) {
  CallIfSet(C.Message, Check == TListCheck::Changed ? LogListChangedText : ListUnansweredText(Check));
  CallIfSet(C.Progress, 0);
  // the window shows the controller's list as it stands now, to choose from again
  if (Check == TListCheck::Changed) ListLogFiles(Link, C);
  return false;
}

bool TLogDownloader::DownloadLogFiles(TLink& Link, const std::vector<bool>& Selected, const std::string& Folder,
                                      const TLogCallbacks& C) {
  TLinkJob Job(Link, TDeviceKind(ListKind));
  if (!Job.Reaches()) return ListedControllerGone(C);
  CallIfSet(C.Progress, 0);
  int64_t Total = 0;
  for (size_t i = 0; i < LogFileTable.size(); ++i)
    if (i < Selected.size() && Selected[i]) Total += LogFileTable[i].SizeBytes;
  CallIfSet(C.Message, std::to_string(Total));
  int64_t Base = 0, Done = 0;
  int Shown = -1;
  for (size_t i = 0; i < LogFileTable.size(); Base += LogFileTable[i].SizeBytes, ++i) {
    if (i >= Selected.size() || !Selected[i]) continue;
    if (const TListCheck Check = ListStands(Link, i); Check != TListCheck::Stands) return ListDidNotStand(Link, Check, C);
    const TLogFileEntry& E = LogFileTable[i];
    const std::string Short = LogFileShortName(E.Number, E.Tlog);
    const std::vector<std::string> Names = LogNames(Short);
    size_t At = 0;
    while (At < Names.size() && NameTaken(fs::path(Folder) / Names[At])) ++At;
    if (At == Names.size()) {
      // Never overwrite a file the user already has.
      CallIfSet(C.Message, "Нет свободного имени для файла " + Short);
      CallIfSet(C.Progress, 0);
      return false;
    }
    const std::string Name = Names[At];
    if (At > 0) CallIfSet(C.Message, "Имя файла " + Short + " изменено на " + Name);
    // The blocks go to a file of this download's own, created anew beside the log's name (never
    // an existing file, nor through a link): another program downloading into the same folder
    // writes to its own.
    TWholeFileWriter Out;
    if (!Out.OpenNew((fs::path(Folder) / Name).string())) {
      CallIfSet(C.Message, "Не удалось создать файл " + Name);
      CallIfSet(C.Progress, 0);
      return false;
    }
    CallIfSet(C.Message, E.Tlog ? "Начало загрузки файла: T" + E.Caption
                           : "Начало загрузки файла: " + E.Caption);
    // Every block is kept until the whole file is proven (a log is small: a 20-s flight is 73 KB).
    TLogFileProof Proof((E.SizeBytes + 49) / 50);
    // Writes the blocks Count from the start; false when the disk refused them.
    auto Write = [&](int Count) {
      for (int b = 0; b < Count; ++b)
        if (!Out.Write(Proof.Value(b).data(), Proof.Value(b).size())) return false;
      return true;
    };
    // A download that fails, or that the user stops, ends its file here: the beginning of the file
    // that is proven stays on disk for the user to look at, under a name that says so (or, with
    // every such name taken, under its own).
    auto KeepIncomplete = [&](const std::string& Why) {
      CallIfSet(C.Message, Why);
      CallIfSet(C.Progress, 0);
      std::string Kept;
      if (Write(Proof.ProvenPrefix())) {
        const std::vector<std::string> Incomplete = IncompleteNames(Short, Name);
        const int Placed = Out.CommitAsNew(PathsIn(Folder, Incomplete));
        Kept = Placed >= 0 ? Incomplete[size_t(Placed)] : fs::path(Out.Keep()).filename().string();
      }
      CallIfSet(C.Message, Kept.empty() ? "Не удалось записать файл " + Name : "Неполный файл сохранён: " + Kept);
      return false;
    };
    auto Failed = [&](int Block) {
      // Which block of the file failed, and where it starts in the file.
      return KeepIncomplete("Ошибка загрузки файла: блок " + std::to_string(Block) + ", смещение " +
                            std::to_string(int64_t(Block) * 50));
    };
    bool Stopped = false;
    // Blocks whose tries took no reply once on a disturbed wire: the rule may have booked each of
    // their replies as the late reply of a request its run's blocks still owe, equal to it; read
    // again after a fence, behind other blocks, such a block gets its reply. A second time, or on a
    // clean wire, or with the device gone, the block fails the download.
    std::vector<bool> Missed(size_t(Proof.Blocks()));
    TLogFileProof::TBlock LastTaken{};  // the block reply taken last
    for (;;) {
      for (int B : Proof.NextPass(PassBlocks)) {
        // the bar moves with the proven blocks (a block read is not yet one the file holds); a block
        // that falls back to unproven does not move it back
        const int64_t Proven = std::min<int64_t>(E.SizeBytes, int64_t(Proof.ProvenCount()) * 50);
        int Percent = Total ? RoundEven(double(Done + Proven) * 100.0 / double(Total)) : 0;
        if (Percent > Shown) {
          Shown = Percent;
          CallIfSet(C.Progress, Percent);
        }
        uint8_t Block[50];
        bool Disturbed = Proof.WireDisturbed();
        const TRequestFrame Data = LogDataBlockRequest(uint8_t(i), uint32_t(Base + int64_t(B) * 50));
        if (!ReadBlock(Link, Data, LastTaken, Block, Disturbed, StopFlag, Stopped)) {
          if (Stopped) return KeepIncomplete("Загрузка прервана");
          if (!Proof.WireDisturbed() || !Link.CurrentDevice.load() || Missed[size_t(B)]) return Failed(B);
          Missed[size_t(B)] = true;
          break;
        }
        if (Disturbed) Proof.Disturbed();
        Proof.Read(B, Block);
        std::memcpy(LastTaken.data(), Block, LastTaken.size());
        if (Proof.Exhausted(B)) return Failed(B);
      }
      if (Proof.AllProven()) break;
      // the next reads count as made after this exchange, whose reply no block's can be taken for
      if (!Fence(Link, Proof.WireDisturbed(), StopFlag, Stopped)) {
        if (Stopped) return KeepIncomplete("Загрузка прервана");
        return Failed(Proof.ProvenPrefix());
      }
      Proof.Fenced();
    }
    // The blocks are the file's only while the list stands as the download read them.
    if (const TListCheck Check = ListStands(Link, i); Check != TListCheck::Stands) {
      if (Check != TListCheck::Changed) return KeepIncomplete(ListUnansweredText(Check));
      Out.Discard();
      return ListDidNotStand(Link, Check, C);
    }
    Done += E.SizeBytes;
    // A file whose bytes or close failed is not put in place; nor over a file put at its name
    // meanwhile: it takes the next name free then. A whole file that no name takes (every one put
    // there meanwhile, or the rename refused) stays as its own file: the download is not lost.
    const bool Written = Write(Proof.Blocks());
    const int Placed = Written ? Out.CommitAsNew(PathsIn(Folder, Names, At)) : -1;
    if (Placed < 0) {
      // (a file the disk refused part of is no download to keep)
      if (!Written) Out.Discard();
      const std::string Kept = fs::path(Out.Keep()).filename().string();
      const bool NoName = Out.Problem().What == TFileProblem::System && Out.Problem().Errno == EEXIST;
      CallIfSet(C.Message, NoName ? "Нет свободного имени для файла " + Short : "Не удалось записать файл " + Name);
      if (!Kept.empty()) CallIfSet(C.Message, "Загруженный файл сохранён: " + Kept);
      CallIfSet(C.Progress, 0);
      return false;
    }
    if (Placed > 0) CallIfSet(C.Message, "Имя файла " + Short + " изменено на " + Names[At + size_t(Placed)]);
    CallIfSet(C.FileSaved, E.Caption);
  }
  CallIfSet(C.Message, "Загрузка закончена");
  CallIfSet(C.ShowStatus, true, "Загрузка файлов закончена!");
  CallIfSet(C.Progress, 0);
  return true;
}

bool TLogDownloader::EraseLogFiles(TLink& Link, const TLogCallbacks& C) {
  TLinkJob Job(Link, TDeviceKind(ListKind));
  if (!Job.Reaches()) return ListedControllerGone(C);
  // The erase request is sent once and its reply polled until it reports done, at the
  // protocol's poll interval. The exchange lock is held for each poll only: the progress
  // goes to the UI thread, which may itself be trying the lock (the job lock, held
  // throughout, the UI thread only ever tries).
  const TRequestFrame Erase = EraseLogsRequest();
  {
    TExchangeLock L(Link);
    std::memcpy(Link.RequestBuffer + 1, Erase.Bytes + 1, 5);
    Link.SendRequest();
  }
  CallIfSet(C.Progress, 0);
  uint32_t Start = LinkTicks();
  int Shown = 0;
  for (;;) {
    // a controller gone (unplugged, into its bootloader, the link stopped by the program's end)
    // tells nothing more of its erase: no other device's report is taken for its answer
    if (!Job.Reaches()) return ListedControllerGone(C);
    bool Busy = false, Done = false;
    {
      TExchangeLock L(Link);
      if (Link.WaitReply(Erase.Reply().Command, 500)) {
        // Only a proven reply says the erase is done: one that may be a late reply of another
        // request (a download that failed with blocks owed) counts as busy.
        Done = Link.Reply().Data(0) != 0 && Link.ReplyProven();
        Busy = !Done;
      }
    }
    if (Done) break;
    uint32_t Elapsed = LinkTicks() - Start;
    if (Elapsed > ScaledMs(20000)) {
      CallIfSet(C.Message, "Ошибка очистки файлов");
      return false;
    }
    if (Busy) {
      // 3.33 per half second of a busy erase, as many as fit on the bar.
      int Periods = int(Elapsed / ScaledMs(500)) + 1;
      int Percent = std::min(100, RoundEven(Periods * 3.33));
      if (Percent != Shown) {
        Shown = Percent;
        CallIfSet(C.Progress, Percent);
      }
    }
    // Paced also when the wait ends at once without a reply (no device kind).
    LinkSleep(PollIntervalMs);
  }
  CallIfSet(C.Message, "Файлы записи полета очищены!");
  CallIfSet(C.Progress, 0);
  CallIfSet(C.ShowStatus, true, "Файлы записи полета успешно очищены!");
  CallIfSet(C.ClearList);
  CallIfSet(C.Gauge, 0);
  LogFileTable.clear();
  return true;
}

}  // namespace controller
