// Listing, CRC-checked download, naming and erasing of flight logs against simulated
// controllers.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "controller/log_download.h"
#include "link_fixture.h"
#include "platform/core/whole_files.h"
#include "support/devsim/device_list.h"

using namespace controller;
namespace fs = std::filesystem;

namespace {
struct TLogRecorder {
  std::vector<std::string> Lines, Items;
  std::vector<std::pair<bool, std::string>> Statuses;
  std::vector<int> Gauges, Progress;
  int Connects = 0, Disconnects = 0, Hides = 0;
  TLogCallbacks Callbacks() {
    TLogCallbacks C;
    C.HideStatus = [this] { ++Hides; };
    C.Message = [this](const std::string& S) { Lines.push_back(S); };
    C.ShowStatus = [this](bool Ok, const std::string& S) { Statuses.push_back({Ok, S}); };
    C.Gauge = [this](int V) { Gauges.push_back(V); };
    C.Progress = [this](int V) { Progress.push_back(V); };
    C.ClearList = [this] { Items.clear(); };
    C.AddItem = [this](const std::string& S) { Items.push_back(S); };
    C.Connected = [this] { ++Connects; };
    C.Disconnected = [this] { ++Disconnects; };
    return C;
  }
};

class LogDownloadTest : public LinkFixture {
protected:
  void SetUp() override {
    LinkFixture::SetUp();
    Clock.MomentsOnlyForQueuedCalls(true);  // no window here: long downloads cost a fraction of the time
    Dir = fs::temp_directory_path() /
          ("orvalin-logs-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    LinkFixture::TearDown();
  }
  // The controller's memory from the start of file Index, as the download must copy it.
  static std::vector<uint8_t> Expected(const devsim::TSimController& C, size_t Index) {
    std::vector<uint8_t> Flat;
    size_t Base = 0;
    for (size_t i = 0; i < C.Logs.size(); ++i) {
      if (i < Index) Base += C.Logs[i].Bytes.size();
      Flat.insert(Flat.end(), C.Logs[i].Bytes.begin(), C.Logs[i].Bytes.end());
    }
    Flat.insert(Flat.end(), C.LogTail.begin(), C.LogTail.end());
    size_t Size = (C.Logs[Index].Bytes.size() + 49) / 50 * 50;
    return std::vector<uint8_t>(Flat.begin() + std::ptrdiff_t(Base),
                                Flat.begin() + std::ptrdiff_t(Base + Size));
  }
  // A Selka holding logs of Pages (256-byte pages each), plugged, and its files listed into D.
  std::shared_ptr<devsim::TSimController> ListedSelka(std::vector<int> Pages, TLogDownloader& D, TLogRecorder& R) {
    auto Ctl = devsim::MakeController(1, std::move(Pages));
    Bench->PlugSelka(Ctl);
    Settle();
    EXPECT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
    return Ctl;
  }
  fs::path Dir;
};

TEST_F(LogDownloadTest, ListsAndDownloadsSeveralFilesByteExact) {
  // Against the cautious device (its last report stays readable until a reply is ready)
  // and against one that clears its report on every request.
  for (bool Clears : {false, true}) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1, {1, 3, 2});
    Ctl->CapacityBytes = 256 * 100;  // 6 pages of 100 in use
    // Equal neighbouring blocks: a stale block would pass for the next one.
    std::fill(Ctl->Logs[2].Bytes.begin(), Ctl->Logs[2].Bytes.end(), uint8_t(0xFF));
    auto Selka = Bench->PlugSelka(Ctl);
    Selka->ClearsReply = Clears;
    Selka->ReplyDelayMs = 20;
    Settle();
    TLogDownloader D;
    TLogRecorder R;
    ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
    EXPECT_EQ(R.Items, (std::vector<std::string>{"LOG0001.log (256)       ",
                                                  "LOG0002.log (768)       ",
                                                  "LOG0003.log (512)       "}));
    EXPECT_EQ(R.Gauges, std::vector<int>{6});
    // Files 1 and 3: the offsets of file 3 count the unselected file 2.
    ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true, false, true}, Dir.string(), R.Callbacks()); }));
    EXPECT_EQ(ReadAll(Dir / "LOG00001.log"), Expected(*Ctl, 0));
    EXPECT_EQ(ReadAll(Dir / "LOG00003.log").size(), 550u);
    EXPECT_EQ(ReadAll(Dir / "LOG00003.log"), Expected(*Ctl, 2));
    EXPECT_EQ(ReadAll(Dir / "LOG00001.log").size(), 300u);  // 256 bytes fill six blocks
    EXPECT_FALSE(fs::exists(Dir / "LOG00002.log"));
    EXPECT_EQ(R.Lines.front(), "768");
    EXPECT_EQ(R.Lines.back(), "Загрузка закончена");
    EXPECT_EQ(R.Statuses.back(), std::make_pair(true, std::string("Загрузка файлов закончена!")));
    EXPECT_EQ(R.Progress.back(), 0);
  }
}

// A listing that announces a file larger than the controller's memory (a damaged reply) is
// refused instead of being downloaded for hours.
TEST_F(LogDownloadTest, AFileLargerThanTheMemoryIsAnIntegrityError) {
  auto Ctl = devsim::MakeController(1, {1, 3});
  Ctl->CapacityBytes = 256 * 2;
  Bench->PlugSelka(Ctl);
  Settle();
  TLogDownloader D;
  TLogRecorder R;
  EXPECT_FALSE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
  EXPECT_TRUE(D.LogFileTable.empty());
  EXPECT_TRUE(R.Items.empty());
  ASSERT_FALSE(R.Statuses.empty());
  EXPECT_EQ(R.Statuses.back(), std::make_pair(true, std::string("Ошибка целостности файлов!")));
}

TEST_F(LogDownloadTest, TarvoFilesThroughTheModemUseTheirOwnMarker) {
  auto Ctl = devsim::MakeController(4, {1, 1});
  Ctl->Logs[1].Tlog = false;  // the marker of one file does not carry over to the next
  Bench->PlugModem(Ctl);
  Settle();
  TLogDownloader D;
  TLogRecorder R;
  ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
  ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true, true}, Dir.string(), R.Callbacks()); }));
  EXPECT_TRUE(fs::exists(Dir / "TLOG0001.log"));
  EXPECT_TRUE(fs::exists(Dir / "LOG00002.log"));
  EXPECT_EQ(R.Items[0], "TLOG001.log (256)       ");
  EXPECT_EQ(R.Lines[1], "Начало загрузки файла: TTLOG001.log (256)       ");
}

// The listing and the download put nothing on the wire but their own requests, also to the
// cautious device that keeps its last report readable: neighbouring file entries and data
// blocks differ, and a reply that differs from the report shown before the request is new.
TEST_F(LogDownloadTest, ListingAndDownloadSendOnlyTheirOwnRequests) {
  for (bool Clears : {false, true}) {
    SCOPED_TRACE(Clears ? "clearing device" : "cautious device");
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1, {2, 1});
    auto Selka = Bench->PlugSelka(Ctl);
    Selka->ClearsReply = Clears;
    Settle();
    Ctl->Requests.clear();
    TLogDownloader D;
    TLogRecorder R;
    ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
    ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true, true}, Dir.string(), R.Callbacks()); }));
    EXPECT_EQ(ReadAll(Dir / "LOG00002.log"), Expected(*Ctl, 1));
    // b2, sub-command, then file index or offset; the download asks the summary and the file's entry
    // before a file's blocks and before it puts the file in place
    std::vector<std::array<uint32_t, 3>> Want = {{7, 1, 0}, {8, 2, 0}, {8, 2, 1}};
    Want.insert(Want.end(), {{7, 1, 0}, {8, 2, 0}});
    for (uint32_t Off = 0; Off < 550; Off += 50) Want.push_back({14, 3, Off});
    Want.insert(Want.end(), {{7, 1, 0}, {8, 2, 0}, {7, 1, 0}, {8, 2, 1}});
    for (uint32_t Off = 0; Off < 300; Off += 50) Want.push_back({14, 3, 512 + Off});
    Want.insert(Want.end(), {{7, 1, 0}, {8, 2, 1}});
    std::vector<std::array<uint32_t, 3>> Sent;
    for (const auto& Q : Ctl->Requests) {
      uint32_t Off = uint32_t(Q[7]) << 24 | uint32_t(Q[8]) << 16 | uint32_t(Q[9]) << 8 | Q[10];
      Sent.push_back({Q[2], Q[5], Q[5] == 3 ? Off : Q[5] == 2 ? Q[6] : 0u});
    }
    EXPECT_EQ(Sent, Want);
  }
}

TEST_F(LogDownloadTest, CrcErrorsAreRetriedThenReported) {
  struct TCase { int Repeats; bool Ok; };
  for (TCase C : {TCase{5, true}, TCase{6, false}}) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1, {2});
    Ctl->BadCrcOffsets = {100};
    Ctl->BadCrcRepeats = C.Repeats;
    Bench->PlugSelka(Ctl);
    Settle();
    TLogDownloader D;
    TLogRecorder R;
    ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
    Ctl->Requests.clear();
    EXPECT_EQ(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }), C.Ok);
    int AtBad = 0;
    for (auto& Q : Ctl->Requests) AtBad += Q[10] == 100 && Q[9] == 0;
    // its six tries at most; once it came whole, one read more in the next pass (a wire that damages
    // replies may let one through whose CRC fits: every block from then on is proven by two reads)
    EXPECT_EQ(AtBad, C.Ok ? C.Repeats + 2 : 6) << C.Repeats;
    if (C.Ok) {
      EXPECT_EQ(ReadAll(Dir / "LOG00001.log"), Expected(*Ctl, 0));
    } else {
      EXPECT_EQ(R.Lines[R.Lines.size() - 2], "Ошибка загрузки файла: блок 2, смещение 100");
      EXPECT_EQ(R.Lines.back(), "Неполный файл сохранён: LOG00001.incomplete.log");
      // What arrived and is proven before the bad block stays, under a name that says it is incomplete.
      auto Full = Expected(*Ctl, 0);
      EXPECT_EQ(ReadAll(Dir / "LOG00001.incomplete.log"), decltype(Full)(Full.begin(), Full.begin() + 100));
      EXPECT_FALSE(fs::exists(Dir / "LOG00001.log"));
      EXPECT_EQ(R.Progress.back(), 0);
    }
  }
}

TEST_F(LogDownloadTest, ExistingNamesGetSuffixesAndAreNeverOverwritten) {
  TLogDownloader D;
  TLogRecorder R;
  auto Ctl = ListedSelka({1}, D, R);
  std::ofstream(Dir / "LOG00001.log") << "mine";
  ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }));
  EXPECT_EQ(ReadAll(Dir / "LOG00001(1).log").size(), 300u);
  EXPECT_NE(std::find(R.Lines.begin(), R.Lines.end(),
                      "Имя файла LOG00001.log изменено на LOG00001(1).log"),
            R.Lines.end());
  for (int k = 2; k <= 50; ++k) std::ofstream(Dir / ("LOG00001(" + std::to_string(k) + ").log")) << "x";
  EXPECT_FALSE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }));
  EXPECT_EQ(R.Lines.back(), "Нет свободного имени для файла LOG00001.log");
  EXPECT_EQ(ReadAll(Dir / "LOG00001.log").size(), 4u);
  EXPECT_FALSE(fs::exists(Dir / "LOG00001(51).log"));
}

// Another program downloading into the same folder (another user, another machine on a shared
// folder), or putting a file at the log's name while the download runs: its files stay byte for
// byte, none is written through, and the log ends whole under a name of its own.
TEST_F(LogDownloadTest, ADownloadNeverWritesIntoNorReplacesAnotherProgramsFile) {
  struct TFile {
    std::string Name, LinkTo;  // a regular file holding its own name, or a link
  };
  struct TCase {
    const char* What;
    std::vector<TFile> Before;  // in the folder as the download starts
    std::string During;         // put there at the download's first block request
    std::string Saved;          // where the log ends
  };
  // (on another machine sharing the folder a process may have the same number as this one)
  const std::string TheirTemp = fs::path(PartNameBeside((Dir / "LOG00001.log").string())).filename().string();
  const TCase Cases[] = {
      {"another program's files of its download of this log",
       {{"LOG00001.log.part", ""}, {TheirTemp, "theirs.log"}, {"theirs.log", ""}},
       "",
       "LOG00001.log"},
      {"a file put at the log's name meanwhile", {}, "LOG00001.log", "LOG00001(1).log"},
      {"a link leading nowhere at the log's name", {{"LOG00001.log", "nowhere.log"}}, "", "LOG00001(1).log"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TearDown();
    SetUp();
    TLogDownloader D;
    TLogRecorder R;
    auto Ctl = ListedSelka({2}, D, R);
    std::set<std::string> Theirs;
    for (const TFile& F : C.Before) {
      if (F.LinkTo.empty()) std::ofstream(Dir / F.Name) << F.Name;
      else fs::create_symlink(F.LinkTo, Dir / F.Name);
      Theirs.insert(F.Name);
    }
    bool Put = false;
    Ctl->OnRequest = [&](const uint8_t* Q) {
      if (Q[4] == 7 && Q[5] == 3 && !C.During.empty() && !std::exchange(Put, true))
        std::ofstream(Dir / C.During) << C.During;
    };
    EXPECT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }));
    Ctl->OnRequest = nullptr;
    if (!C.During.empty()) Theirs.insert(C.During);
    EXPECT_EQ(ReadAll(Dir / C.Saved), Expected(*Ctl, 0));
    for (const TFile& F : C.Before) {
      if (F.LinkTo.empty()) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dir / F.Name))) << F.Name;
        EXPECT_EQ(ReadAll(Dir / F.Name), std::vector<uint8_t>(F.Name.begin(), F.Name.end())) << F.Name;
      } else {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Dir / F.Name))) << F.Name;
      }
    }
    if (!C.During.empty()) {
      EXPECT_EQ(ReadAll(Dir / C.During), std::vector<uint8_t>(C.During.begin(), C.During.end()));
    }
    const bool Renamed = C.Saved != "LOG00001.log";
    EXPECT_EQ(std::count(R.Lines.begin(), R.Lines.end(), "Имя файла LOG00001.log изменено на " + C.Saved), Renamed);
    EXPECT_EQ(R.Lines.back(), "Загрузка закончена");
    // and nothing of the download's own is left beside them
    std::set<std::string> Names;
    for (const auto& F : fs::directory_iterator(Dir)) Names.insert(F.path().filename().string());
    Theirs.insert(C.Saved);
    EXPECT_EQ(Names, Theirs);
  }
}

// A whole log that finds every name it may take held by the time it ends (files put there while
// it ran, an hour on a slow wire) is not thrown away: it stays as its own file, which the window
// names, and the files at those names stay as they were.
TEST_F(LogDownloadTest, AWholeLogThatNoNameTakesStaysAsItsOwnFile) {
  TLogDownloader D;
  TLogRecorder R;
  auto Ctl = ListedSelka({2}, D, R);
  std::vector<std::string> Taken{"LOG00001.log"};
  for (int k = 1; k <= 50; ++k) Taken.push_back("LOG00001(" + std::to_string(k) + ").log");
  bool Put = false;
  Ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 7 && Q[5] == 3 && !std::exchange(Put, true))
      for (const std::string& Name : Taken) std::ofstream(Dir / Name) << Name;
  };
  EXPECT_FALSE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }));
  Ctl->OnRequest = nullptr;
  ASSERT_GE(R.Lines.size(), 2u);
  EXPECT_EQ(R.Lines[R.Lines.size() - 2], "Нет свободного имени для файла LOG00001.log");
  const std::string Kept = fs::path(PartNameBeside((Dir / "LOG00001.log").string())).filename().string();
  EXPECT_EQ(R.Lines.back(), "Загруженный файл сохранён: " + Kept);
  EXPECT_EQ(ReadAll(Dir / Kept), Expected(*Ctl, 0));
  for (const std::string& Name : Taken) EXPECT_EQ(ReadAll(Dir / Name), std::vector<uint8_t>(Name.begin(), Name.end()));
  EXPECT_EQ(R.Progress.back(), 0);
}

TEST_F(LogDownloadTest, ListingStatusesAndFailures) {
  struct TCase {
    const char* Name;
    std::vector<int> Pages;
    uint32_t Capacity;
    uint8_t Status;
    int Drop;
    bool Ok;
    std::vector<std::string> Lines;
    std::string LastStatus;
    int Gauge;
    bool Hidden;  // the status without an OK button is taken down at the end (the buttons come back)
  };
  const TCase Cases[] = {
      {"no files", {}, 25600, 0, 0, true, {}, "Нет записанных файлов!", 0, false},
      {"integrity", {1}, 25600, 1, 0, true, {"Ошибка целостности файлов!"}, "Ошибка целостности файлов!", 1, true},
      {"limit",
       {1},
       25600,
       2,
       0,
       true,
       {"Достигнут лимит к-ва файлов (30шт)!"},
       "Достигнут лимит к-ва файлов (30шт)!",
       1,
       true},
      {"no capacity", {1}, 0, 0, 0, true, {}, "Загрузка списка файлов", 0, true},
      {"silent", {1}, 25600, 0, 1000, false, {"Log info timeout"}, "Загрузка списка файлов", -1, true},
      // the summary only reads: it is asked again as a block is
      {"the summary's reply lost", {1}, 25600, 0, 1, true, {}, "Загрузка списка файлов", 1, true},
  };
  for (const auto& C : Cases) {
    TearDown();
    SetUp();
    SetLinkTimeScale(0.01);
    auto Ctl = devsim::MakeController(1, C.Pages);
    Ctl->CapacityBytes = C.Capacity;
    Ctl->LogStatus = C.Status;
    Ctl->DropReplies = C.Drop;
    Bench->PlugSelka(Ctl);
    Settle();
    TLogDownloader D;
    TLogRecorder R;
    EXPECT_EQ(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }), C.Ok) << C.Name;
    EXPECT_EQ(R.Lines, C.Lines) << C.Name;
    ASSERT_FALSE(R.Statuses.empty());
    EXPECT_EQ(R.Statuses.back().second, C.LastStatus) << C.Name;
    EXPECT_EQ(R.Hides > 0, C.Hidden) << C.Name;
    if (C.Gauge >= 0) {
      EXPECT_EQ(R.Gauges, std::vector<int>{C.Gauge}) << C.Name;
    }
  }
}

TEST_F(LogDownloadTest, EraseIsPolledAtThePollIntervalUntilDoneOrTwentySeconds) {
  // The device is busy for a time; the clock moves only by the link's own pauses, so the
  // count of polls is exact whatever the machine's speed.
  struct TCase {
    int BusyMs;
    bool Ok;
    std::vector<int> Progress;
    int Reads;  // feature reports read, from the erase request on
  };
  const TCase Cases[] = {
      {1000, true, {0, 3, 7, 10, 0}, 203},
      {30000, false, {}, 4003},
  };
  for (const TCase& C : Cases) {
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1, {1});
    Ctl->EraseBusyMs = C.BusyMs;
    auto Selka = Bench->PlugSelka(Ctl);
    Settle();
    TLogDownloader D;
    TLogRecorder R;
    bool Ok = Worker([&] { return D.EraseLogFiles(*Wire, R.Callbacks()); });
    EXPECT_EQ(Ok, C.Ok) << C.BusyMs;
    EXPECT_EQ(Selka->FeatureReads.load(), C.Reads) << C.BusyMs;
    for (int P : R.Progress) EXPECT_LE(P, 100) << C.BusyMs;  // never past the bar
    if (Ok) {
      EXPECT_EQ(R.Lines, std::vector<std::string>{"Файлы записи полета очищены!"});
      EXPECT_EQ(R.Progress, C.Progress);
      EXPECT_TRUE(Ctl->Logs.empty());
    } else {
      EXPECT_EQ(R.Lines, std::vector<std::string>{"Ошибка очистки файлов"});
      EXPECT_EQ(R.Progress.back(), 100);
    }
    int Erases = 0;
    for (auto& Q : Ctl->Requests) Erases += Q[4] == 7 && Q[5] == 4;
    EXPECT_EQ(Erases, 1);
  }
}

TEST_F(LogDownloadTest, PingRuleConnectsOnTheFourthAnswerAndDropsOnTheSixthMiss) {
  auto Modem = Bench->PlugModem();
  Settle();
  TLogDownloader D;
  TLogRecorder R;
  for (int i = 0; i < 3; ++i) D.PollLogController(*Wire, R.Callbacks());
  EXPECT_FALSE(Wire->ControllerConnected);
  D.PollLogController(*Wire, R.Callbacks());
  EXPECT_TRUE(Wire->ControllerConnected);
  EXPECT_EQ(R.Connects, 1);
  Modem->TarvoPowered = false;
  for (int i = 0; i < 5; ++i) D.PollLogController(*Wire, R.Callbacks());
  EXPECT_TRUE(Wire->ControllerConnected);
  D.PollLogController(*Wire, R.Callbacks());
  EXPECT_FALSE(Wire->ControllerConnected);
  EXPECT_EQ(R.Disconnects, 1);
}

TEST_F(LogDownloadTest, DeviceUnpluggedDuringDownloadEndsIt) {
  SetLinkTimeScale(0.25);
  auto Ctl = devsim::MakeController(1, {40});
  auto Selka = Bench->PlugSelka(Ctl);
  Settle();
  TLogDownloader D;
  TLogRecorder R;
  ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
  int Seen = 0;
  Ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 7 && Q[5] == 3 && ++Seen == 20) Bench->UnplugAfter(Selka, 0);
  };
  EXPECT_FALSE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }));
  EXPECT_EQ(R.Lines.back(), "Неполный файл сохранён: LOG00001.incomplete.log");
  // The blocks that arrived stay on disk, and nothing else.
  auto Part = ReadAll(Dir / "LOG00001.incomplete.log");
  auto Full = Expected(*Ctl, 0);
  EXPECT_EQ(Part.size() % 50, 0u);
  EXPECT_LT(Part.size(), Full.size());
  EXPECT_TRUE(std::equal(Part.begin(), Part.end(), Full.begin()));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
  Ctl->OnRequest = nullptr;
}

// The Selka goes into its bootloader in the middle of a listing, a download or an erase (the
// bootloader is claimed while the job holds the link): the job's requests are no longer sent,
// which is no silent device to wait for. The job ends at once, saying so, instead of holding the
// link (and spinning) for the ten seconds a silent device is given, or an erase's twenty (the
// program's close, taking the link away, waited for them).
TEST_F(LogDownloadTest, AJobWhoseControllerWentIntoItsBootloaderEndsAtOnce) {
  struct TCase {
    const char* Name;
    int Sub;           // the request on whose send the controller goes (7/1: the summary, 7/3: the 20th block,
                       // 7/4: the erase)
    std::string Said;  // how the line that says the job failed begins
  } Cases[] = {{"listing", 1, "File info timeout"},
               {"download", 3, "Ошибка загрузки файла: блок "},
               {"erase", 4, NotConnectedText}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(1, {40, 40, 40, 40, 40, 40});  // a listing long enough to go in
    Ctl->EraseBusyMs = 30000;                                         // and an erase
    auto Selka = Bench->PlugSelka(Ctl);
    Settle();
    TLogDownloader D;
    TLogRecorder R;
    if (C.Sub != 1) {
      ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
    }
    int Seen = 0;
    Ctl->OnRequest = [&](const uint8_t* Q) {
      // as the Selka restarts into its bootloader: gone from the bus a moment later, then back as it
      if (Q[4] == 7 && Q[5] == C.Sub && ++Seen == (C.Sub == 3 ? 20 : 1)) Selka->OnRestart(*Selka);
    };
    const uint64_t Start = Clock.Now();
    EXPECT_FALSE(Worker(
        [&] {
          return C.Sub == 1   ? D.ListLogFiles(*Wire, R.Callbacks())
                 : C.Sub == 3 ? D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks())
                              : D.EraseLogFiles(*Wire, R.Callbacks());
        },
        true));
    const uint64_t Took = Clock.Now() - Start;
    // The bootloader comes back 20 ms after the controller left: a job that saw it go at once may
    // have ended before, and the search claims it at its next tick.
    for (int i = 0; i < 100 && Wire->DeviceKind.load() != dkBootloader; ++i) {
      Clock.Sleep(10);
      Settle();
    }
    EXPECT_EQ(Wire->DeviceKind.load(), dkBootloader);
    EXPECT_LT(Took, 5000u) << "the job held the link after its controller went";
    EXPECT_TRUE(
        std::any_of(R.Lines.begin(), R.Lines.end(), [&](const std::string& L) { return L.rfind(C.Said, 0) == 0; }))
        << [&] {
             std::string All;
             for (const std::string& L : R.Lines) All += L + "\n";
             return All;
           }();
    Ctl->OnRequest = nullptr;
  }
}

TEST_F(LogDownloadTest, MorvinRepliesAreReadOneByteEarlier) {
  auto Ctl = devsim::MakeController(2, {2, 1});
  Ctl->CapacityBytes = 256 * 10;
  Bench->PlugMorvin(Ctl);
  Settle();
  TLogDownloader D;
  TLogRecorder R;
  ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
  EXPECT_EQ(R.Items, (std::vector<std::string>{"LOG0001.log (512)       ", "LOG0002.log (256)       "}));
  EXPECT_EQ(R.Gauges, std::vector<int>{30});
  ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {false, true}, Dir.string(), R.Callbacks()); }));
  EXPECT_EQ(ReadAll(Dir / "LOG00002.log"), Expected(*Ctl, 1));
  ASSERT_TRUE(Worker([&] { return D.EraseLogFiles(*Wire, R.Callbacks()); }));
  EXPECT_EQ(R.Lines.back(), "Файлы записи полета очищены!");
}

uint32_t OffsetOf(const uint8_t* Q) {
  return uint32_t(Q[7]) << 24 | uint32_t(Q[8]) << 16 | uint32_t(Q[9]) << 8 | Q[10];
}
bool IsBlockRequest(const uint8_t* Q) { return Q[1] == 3 && Q[4] == 7 && Q[5] == 3; }

// The controller's first log removed after the listing (its memory then begins with the second):
// the offsets the listing gave now hold other bytes, and nothing in a block's reply shows it. Removed
// before the download, whichever file is asked, or while the first file's blocks are read, the
// download ends saying the list changed, nothing stands under a log's name nor is left half
// written, and the list is read again: every model over its own path.
TEST_F(LogDownloadTest, ADownloadEndsWhenTheControllersListChangedUnderIt) {
  struct TCase {
    const char* Name;
    std::vector<bool> Selected;
    int AtBlock;  // the download's block request at which the log goes (-1: before the download)
  };
  const TCase Cases[] = {
      {"removed after the listing, the first file asked", {true, false}, -1},
      {"removed after the listing, the second file asked", {false, true}, -1},
      {"removed while the first file's blocks are read", {true, true}, 4},
  };
  const std::pair<const char*, int> Models[] = {{"Selka", 1}, {"Tarvo", 4}, {"Morvin", 2}};
  for (auto [ModelName, Model] : Models) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(ModelName) + ": " + C.Name);
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(Model, {2, 3});
      Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
      Settle();
      TLogDownloader D;
      TLogRecorder R;
      ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
      ASSERT_EQ(R.Items.size(), 2u);
      const std::string Second = R.Items[1];
      int Blocks = 0;
      if (C.AtBlock < 0) Ctl->RemoveLog(0);
      Ctl->OnRequest = [&](const uint8_t* Q) {
        if (IsBlockRequest(Q) && Blocks++ == C.AtBlock) Ctl->RemoveLog(0);
      };
      EXPECT_FALSE(Worker([&] { return D.DownloadLogFiles(*Wire, C.Selected, Dir.string(), R.Callbacks()); }));
      Ctl->OnRequest = nullptr;
      EXPECT_NE(std::find(R.Lines.begin(), R.Lines.end(), "Список файлов на контроллере изменился, загрузка прервана"),
                R.Lines.end())
          << ::testing::PrintToString(R.Lines);
      EXPECT_EQ(std::find(R.Lines.begin(), R.Lines.end(), "Загрузка закончена"), R.Lines.end());
      EXPECT_TRUE(fs::is_empty(Dir)) << "nothing under a log's name, nothing half written";
      EXPECT_EQ(R.Progress.back(), 0);
      // the list as it stands now: the second file alone
      EXPECT_EQ(R.Items, std::vector<std::string>{Second});
      std::vector<int> Numbers;
      for (const TLogFileEntry& E : D.LogFileTable) Numbers.push_back(E.Number);
      EXPECT_EQ(Numbers, std::vector<int>{2});
    }
  }
}

// A download from each model over its own path (the Selka on USB, a Tarvo through the modem,
// the Morvin's input reports) with the faults real links show: every reply is kept and shown
// when it falls due, so a late reply comes after the replies to newer requests, also later than
// any wait the program keeps; a device sends its previous report again; a bad CRC; silence; an
// unplug; a stall. Either the file holds the controller's bytes and the window says the
// download is over, or the window names the block that failed, no file stands under the log's
// name and what is kept is a true beginning of the log, up to that block.
TEST_F(LogDownloadTest, EveryModelDownloadsExactlyOrNamesTheFailedBlock) {
  struct TLate {
    int Block, Ms, Tries;  // the first Tries requests of the block are answered Ms late
  };
  struct TCase {
    const char* Name;
    std::vector<TLate> Late;
    int Repeat = -1, BadCrc = -1, SilentFrom = -1, Unplug = -1, Stall = -1;
    bool Ok = true;
    std::set<uint32_t> NextBlock = {};  // blocks answered once with the next block's data and CRC
    // blocks answered with another block's data and CRC: the block, how far the other, how many times
    std::map<int, devsim::TSimController::TOtherBlock> Other = {};
    int TwiceLateMs = -1;  // every reply twice, each 0..this many ms late
    // A seed of the random wire (every fault of devsim's at once) or of the lateness of every reply
    // twice, on a log of 24 pages filled as a flight's (runs of equal blocks: zeros, a pattern,
    // 0xFF) from the same seed; 0: the table's own file.
    uint32_t WireSeed = 0, TwiceSeed = 0;
    // every N-th block reply with a bad CRC; the block whose first request gets no reply; the block
    // whose first reply comes with a bit flipped and its CRC computed over the flipped data
    int BadCrcEvery = 0, Lost = -1, Flip = -1;
    bool Erased = false;  // the log's every byte 0xFF (erased flash)
  };
  const TCase Cases[] = {
      {"no fault", {}},
      {"a reply 150 ms late", {{40, 150, 1}}},
      {"a reply 400 ms late", {{40, 400, 1}}},
      {"a reply 700 ms late", {{40, 700, 1}}},
      {"a reply 1500 ms late, later than any wait", {{10, 1500, 1}}},
      {"four replies 150 ms late", {{20, 150, 1}, {90, 150, 1}, {160, 150, 1}, {230, 150, 1}}},
      {"replies 400, 700 and 1500 ms late", {{15, 1500, 1}, {60, 700, 1}, {140, 400, 1}}},
      {"a block whose retry is late too", {{40, 150, 2}}},
      {"a late reply on equal neighbouring blocks", {{6, 150, 1}, {8, 400, 1}}},
      {"the previous report again instead of the reply", {}, 50},
      {"a bad CRC", {}, -1, 70},
      {"silence from block 100 on", {}, -1, -1, 100, -1, -1, false},
      {"unplugged in the middle", {}, -1, -1, -1, 120, -1, false},
      {"a stall of 350 ms", {}, -1, -1, -1, -1, 80},
      // nothing in such a reply shows it is another block's; the next block then came equal to it
      {"a block answered with the next block's data", {}, -1, -1, -1, -1, -1, true, {40}},
      {"the block before an equal run answered with the run's data", {}, -1, -1, -1, -1, -1, true, {5}},
      {"a block in an equal run and one after it answered so", {}, -1, -1, -1, -1, -1, true, {7, 8}},
      // the block two or three after it, or one far away: none is a neighbour the block is compared with
      {"a block answered with the data of the block two after it", {}, -1, -1, -1, -1, -1, true, {}, {{40, {2, 1}}}},
      {"a block answered with the data of the block three after it", {}, -1, -1, -1, -1, -1, true, {}, {{40, {3, 1}}}},
      {"a block answered with the data of a block far after it", {}, -1, -1, -1, -1, -1, true, {}, {{2, {310, 1}}}},
      {"a block answered twice with the data of the block two after it", {}, -1, -1, -1, -1, -1, true, {}, {{40, {2, 2}}}},
      // a copy of a reply may come after the next request, and after that one's reply
      {"every reply twice, each 0-80 ms late", {}, -1, -1, -1, -1, -1, true, {}, {}, 80},
      // A block of the zeros' run answered twice with a far block's data before that block is read,
      // then, once it is, that block's late reply and a copy of it in the run block's later reads.
      {"random wire, seed 2", {}, -1, -1, -1, -1, -1, true, {}, {}, -1, 2},
      // The late replies of a run of equal blocks fill the reads of the block after it, pass after
      // pass while the passes read it in the same order (the link's agreement of them no fence).
      {"every reply twice, each 0-80 ms late, seed 52", {}, -1, -1, -1, -1, -1, true, {}, {}, 80, 0, 52},
      // A run block given a far block's data by the device in two passes, then in a third that far
      // block's late reply (read just before it) while its own reply came cut short.
      {"random wire, seed 1357", {}, -1, -1, -1, -1, -1, true, {}, {}, -1, 1357},
      {"random wire, seed 2643", {}, -1, -1, -1, -1, -1, true, {}, {}, -1, 2643},
      // Two blocks four apart left to prove, the far one read just before the other in each pass: the
      // other's reads bring the far one's late second copies.
      {"every reply twice, each 0-80 ms late, seed 5811", {}, -1, -1, -1, -1, -1, true, {}, {}, 80, 0, 5811},
      // Two blocks five apart left to prove, read alone or together pass after pass: the fence's ping
      // took a copy of the ping before while the pass's copies were still on their way, and six
      // passes of one block took the other's late copies as its reads.
      {"every reply twice, each 0-80 ms late, seed 7944", {}, -1, -1, -1, -1, -1, true, {}, {}, 80, 0, 7944},
      // A block of a run given a far block's data twice by the device, in two passes, and a copy of an
      // earlier reply of that far block in a third, its own replies each time put aside by the link as
      // equal to its run's answers.
      {"random wire, seed 8467", {}, -1, -1, -1, -1, -1, true, {}, {}, -1, 8467},
      // A block of the zeros' run whose tries take no reply for ten seconds (each equals a run block's
      // answer the rule books as that block's late reply): read again after a fence, it is proven.
      {"random wire, seed 13", {}, -1, -1, -1, -1, -1, true, {}, {}, -1, 13},
      // A damaged reply whose CRC fits (a 16-bit CRC lets one in 65,536 through) once the wire has
      // shown that it damages replies: a bad CRC or a lost reply is as much a sign as a copy is.
      {"every 50th reply with a bad CRC, then one reply with a bit flipped and its CRC recomputed", {}, -1, -1, -1, -1,
       -1, true, {}, {}, -1, 0, 0, 50, -1, 100},
      {"one lost reply, then one reply with a bit flipped and its CRC recomputed", {}, -1, -1, -1, -1, -1, true, {}, {},
       -1, 0, 0, 0, 30, 100},
      // A log of erased flash: every block alike but the last, which ends in the bytes past the log.
      // The run's late second copies filled each read of the last block, pass after pass, while the
      // wire looked clean: a copy equal to the report shown does not show, and those that differed
      // from it came into the waits of other requests' keys (the pings between the reads).
      {"every reply twice, each 0-80 ms late, seed 654, erased flash", {}, -1, -1, -1, -1, -1, true, {}, {}, 80, 0, 654,
       0, -1, -1, true},
  };
  const std::pair<const char*, int> Models[] = {{"Selka", 1}, {"Tarvo", 4}, {"Morvin", 2}};
  for (auto [ModelName, Model] : Models) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(ModelName) + ": " + C.Name);
      TearDown();
      SetUp();
      const uint32_t LogSeed = C.WireSeed + C.TwiceSeed;
      auto Ctl = devsim::MakeController(Model, {LogSeed ? 24 : 64});
      // Neighbouring blocks of equal content: a stale one would pass for the next.
      if (LogSeed) devsim::FillLikeALog(Ctl->Logs[0].Bytes, LogSeed);
      if (C.Erased) std::fill(Ctl->Logs[0].Bytes.begin(), Ctl->Logs[0].Bytes.end(), uint8_t(0xFF));
      else std::fill(Ctl->Logs[0].Bytes.begin() + 300, Ctl->Logs[0].Bytes.begin() + 450, uint8_t(0xFF));
      std::shared_ptr<devsim::TSimDevice> Dev = Model == 1 ? Bench->PlugSelka(Ctl)
                                                : Model == 4 ? Bench->PlugModem(Ctl)
                                                             : Bench->PlugMorvin(Ctl);
      Settle();
      TLogDownloader D;
      TLogRecorder R;
      ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
      std::map<uint32_t, int> Seen;  // block requests per offset
      std::atomic<uint64_t> StallEnd{0};
      auto Block = [](const uint8_t* Q) { return int(OffsetOf(Q) / 50); };
      Ctl->OnRequest = [&](const uint8_t* Q) {
        if (!IsBlockRequest(Q)) return;
        int N = ++Seen[OffsetOf(Q)];
        if (Block(Q) == C.Unplug && N == 1) Bench->UnplugAfter(Dev, 0);
        if (Block(Q) == C.Stall && N == 1) StallEnd = devsim::SimNow() + 350;
      };
      Ctl->LateBy = [&](const uint8_t* Q) {
        if (!IsBlockRequest(Q)) return 0;
        for (const TLate& L : C.Late)
          if (Block(Q) == L.Block && Seen[OffsetOf(Q)] <= L.Tries) return L.Ms;
        uint64_t Now = devsim::SimNow(), End = StallEnd;
        return End > Now ? int(End - Now) : 0;
      };
      Ctl->Ignore = [&](const uint8_t* Q) {
        return IsBlockRequest(Q) && ((C.SilentFrom >= 0 && Block(Q) >= C.SilentFrom) ||
                                     (Block(Q) == C.Lost && Seen[OffsetOf(Q)] == 1));
      };
      Ctl->RepeatPrevious = [&](const uint8_t* Q) {
        return IsBlockRequest(Q) && Block(Q) == C.Repeat && Seen[OffsetOf(Q)] == 1;
      };
      if (C.BadCrc >= 0) Ctl->BadCrcOffsets = {uint32_t(C.BadCrc * 50)};
      Ctl->BadCrcEvery = C.BadCrcEvery;
      if (C.Flip >= 0) Ctl->FlipBitOffsets = {uint32_t(C.Flip * 50)};
      for (uint32_t B : C.NextBlock) Ctl->NextBlockOffsets.insert(B * 50);
      for (const auto& [B, O] : C.Other) Ctl->OtherBlockReplies[uint32_t(B) * 50] = O;
      Ctl->TwiceLateMs = C.TwiceLateMs;
      if (C.TwiceSeed) Ctl->TwiceSeed = C.TwiceSeed;
      Ctl->Wire.Seed = C.WireSeed;
      Ctl->Requests.clear();
      bool Ok = Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }, true);
      Ctl->OnRequest = nullptr;
      Ctl->LateBy = nullptr;
      Ctl->Ignore = nullptr;
      Ctl->RepeatPrevious = nullptr;
      EXPECT_EQ(Ok, C.Ok) << (R.Lines.size() > 1 ? R.Lines[R.Lines.size() - 2] : "");
      // Beyond the blocks' own requests only reading ones.
      for (const auto& Q : Ctl->Requests) {
        if (!IsBlockRequest(Q.data())) {
          // (a ping, the fence between two passes; the reading of settings block 2, a confirmed ping's
          // clearing request; the summary and the file's entry, asked before and after the blocks)
          EXPECT_TRUE(Q[1] == 3 && ((Q[4] == 8 && Q[5] == 1) || (Q[4] == 1 && Q[5] == 2) ||
                                    (Q[4] == 7 && (Q[5] == 1 || Q[5] == 2))))
              << int(Q[4]) << "/" << int(Q[5]);
        }
      }
      const std::string Name = LogFileShortName(1, Model == 4);
      const std::string Kept = Name.substr(0, Name.size() - 4) + ".incomplete.log";
      auto Full = Expected(*Ctl, 0);
      bool Finished = std::find(R.Statuses.begin(), R.Statuses.end(),
                                std::make_pair(true, std::string("Загрузка файлов закончена!"))) != R.Statuses.end();
      if (C.Ok) {
        auto Got = ReadAll(Dir / Name);
        EXPECT_EQ(Got.size(), Full.size());
        std::string Wrong;  // the blocks saved wrong
        for (size_t i = 0; i < std::min(Got.size(), Full.size()); i += 50)
          if (!std::equal(Got.begin() + std::ptrdiff_t(i), Got.begin() + std::ptrdiff_t(std::min(i + 50, Got.size())),
                          Full.begin() + std::ptrdiff_t(i)))
            Wrong += " " + std::to_string(i / 50);
        EXPECT_EQ(Wrong, "") << "blocks saved wrong";
        EXPECT_TRUE(Finished);
        EXPECT_FALSE(fs::exists(Dir / Kept));
      } else {
        EXPECT_FALSE(Finished);
        EXPECT_FALSE(fs::exists(Dir / Name));
        // "Ошибка загрузки файла: блок N, смещение 50N", and what is kept is the proven beginning of
        // the file, which ends before block N.
        auto Line = std::find_if(R.Lines.begin(), R.Lines.end(),
                                 [](const std::string& S) { return S.rfind("Ошибка загрузки файла", 0) == 0; });
        int FailedBlock = -1, FailedOffset = -1;
        if (Line == R.Lines.end() || std::sscanf(Line->c_str(), "Ошибка загрузки файла: блок %d, смещение %d",
                                                 &FailedBlock, &FailedOffset) != 2) {
          ADD_FAILURE() << "no failure line naming the block";
          continue;
        }
        EXPECT_EQ(FailedOffset, FailedBlock * 50);
        if (C.SilentFrom >= 0) {
          EXPECT_EQ(FailedBlock, C.SilentFrom);
        }
        if (C.Unplug >= 0) {
          EXPECT_GE(FailedBlock, C.Unplug);
        }
        auto Part = ReadAll(Dir / Kept);
        EXPECT_LE(Part.size(), size_t(FailedBlock) * 50);
        EXPECT_TRUE(std::equal(Part.begin(), Part.end(), Full.begin()));
        std::printf("%s: %s: %zu blocks kept before block %d\n", ModelName, C.Name, Part.size() / 50, FailedBlock);
      }
    }
  }
}

}  // namespace

namespace {
// A download that fails with replies outstanding (every request for one block answered 14
// seconds late, after the download gave that block up), then the same download again at once:
// the late replies land in the middle of the second one and are never taken for its blocks, and
// the second costs about one request a block (the failed block's answer is learnt by asking it).
TEST_F(LogDownloadTest, LateRepliesOfAFailedDownloadNeverPassIntoTheNext) {
  for (int Model : {1, 4, 2}) {
    SCOPED_TRACE(Model);
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(Model, {64});
    // No two blocks alike: a block equal to the failed one could not be told from its late replies.
    uint32_t X = 12345;
    for (auto& B : Ctl->Logs[0].Bytes) B = uint8_t((X = X * 1103515245u + 12345u) >> 24);
    Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
    Settle();
    TLogDownloader D;
    TLogRecorder R;
    ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
    std::atomic<bool> First{true};
    // later than a block waits out a silent device (about 13 s), so the first download fails
    Ctl->LateBy = [&](const uint8_t* Q) { return First && IsBlockRequest(Q) && OffsetOf(Q) == 5000 ? 14000 : 0; };
    EXPECT_FALSE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }));
    EXPECT_NE(std::find(R.Lines.begin(), R.Lines.end(), "Ошибка загрузки файла: блок 100, смещение 5000"),
              R.Lines.end());
    First = false;
    Ctl->Requests.clear();
    ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }))
        << R.Lines[R.Lines.size() - 2];
    const std::string Name = LogFileShortName(1, Model == 4);
    EXPECT_EQ(ReadAll(Dir / Name), Expected(*Ctl, 0));
    const size_t Blocks = (64 * 256 + 49) / 50;
    // (the Morvin's wire counts every report: the late replies that come during its last passes, a
    // second after it began and behind the list asked again, are a fault it has seen, and the blocks
    // of those passes are read again)
    EXPECT_LT(Ctl->Requests.size(), Blocks + 30 + (Model == 2 ? 3 * 32 : 0));
    Ctl->LateBy = nullptr;
  }
}
}  // namespace

namespace {
// A whole flight log of about 1,400 blocks as a real one looks (a header of zeros, the flight,
// the erased 0xFF flash it ends in) from each model over its own path, on a wire that repeats a
// reply a few requests after it was taken, on one whose every reply comes 0-400 ms late (replies
// overtake each other), and on one whose every third ping reply comes 900 ms late. The file must
// hold the controller's bytes exactly; on the slow wire the download may take at most eight times as
// long as one read a block at the wire's delays, beside the fault-free one (the simulated clock: no
// real time).
TEST_F(LogDownloadTest, AWholeLogDownloadsExactlyOnAFaultyWire) {
  struct TCase {
    const char* Name;
    int CopyAfter = 0, JitterMs = 0, LatePingEvery = 0, LateOneIn = 0;
    uint32_t Seed = 1;  // of the draw of late replies
    int OnlyModel = 0;
  };
  const TCase Cases[] = {
      {"no fault"},
      {"5 replies sent again 2 requests later", 2},
      {"5 replies sent again 3 requests later", 3},
      {"every reply 0-400 ms late", 0, 400},
      {"every third ping reply 900 ms late", 0, 0, 3},
      // a late reply of the zero header, taken as come unseen, once came 30 blocks later as that
      // block's answer
      {"one reply in four 400 ms late", 0, 0, 0, 4},
      // the zero header's replies, late behind equal ones, were each booked as an earlier block's
      // until a block of the header failed
      {"one reply in four 400 ms late, another draw", 0, 0, 0, 4, 10},
      // the zero header's late replies and copies, two of them taken as one block's agreeing
      // replies, saved that block as zeros and every later block as the one before it
      {"copies 3 requests later, one reply in four 400 ms late", 3, 0, 0, 4, 5, 2},
  };
  // 10,240 bytes (205 blocks): a zero header, the erased tail and five copied replies, as a whole
  // log has them; a full 1,403-block log (274 pages) takes the same path, only longer
  constexpr int Pages = 40;
  const std::pair<const char*, int> Models[] = {{"Selka", 1}, {"Tarvo", 4}, {"Morvin", 2}};
  for (auto [ModelName, Model] : Models) {
    uint64_t FaultFreeMs = 0;
    for (const TCase& C : Cases) {
      if (C.OnlyModel && C.OnlyModel != Model) continue;
      SCOPED_TRACE(std::string(ModelName) + ": " + C.Name);
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(Model, {Pages});
      auto& Bytes = Ctl->Logs[0].Bytes;
      uint32_t X = 4242;
      for (auto& B : Bytes) B = uint8_t((X = X * 1103515245u + 12345u) >> 24);
      std::fill(Bytes.begin(), Bytes.begin() + 1000, uint8_t(0));
      std::fill(Bytes.end() - 3000, Bytes.end(), uint8_t(0xFF));
      Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
      Settle();
      TLogDownloader D;
      TLogRecorder R;
      ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
      Ctl->CopyAfter = C.CopyAfter;
      Ctl->CopyTimes = C.CopyAfter ? 5 : 0;
      // spread over the file, in the zero header and the erased tail too
      Ctl->CopyWhich = [](const uint8_t* Q) { return IsBlockRequest(Q) && OffsetOf(Q) / 50 % 50 == 3; };
      Ctl->JitterMs = C.JitterMs;
      Ctl->JitterSeed = 2026;
      Ctl->LatePingEvery = C.LatePingEvery;
      Ctl->LateOneIn = C.LateOneIn;
      Ctl->LateSeed = C.Seed;
      Ctl->Requests.clear();
      const uint64_t Start = Clock.Now();
      bool Ok = Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }, true);
      const uint64_t Took = Clock.Now() - Start;
      Ctl->CopyWhich = nullptr;
      Ctl->LateBy = nullptr;
      EXPECT_TRUE(Ok) << (R.Lines.size() > 1 ? R.Lines[R.Lines.size() - 2] : "");
      const std::string Name = LogFileShortName(1, Model == 4);
      auto Got = ReadAll(Dir / Name);
      auto Full = Expected(*Ctl, 0);
      ASSERT_EQ(Got.size(), Full.size());
      std::string Wrong;
      for (size_t i = 0; i < Got.size(); i += 50)
        if (!std::equal(Got.begin() + std::ptrdiff_t(i), Got.begin() + std::ptrdiff_t(i + 50),
                        Full.begin() + std::ptrdiff_t(i)))
          Wrong += " " + std::to_string(i / 50);
      EXPECT_EQ(Wrong, "") << "blocks saved wrong";
      if (!C.CopyAfter && !C.JitterMs && !C.LatePingEvery) {
        FaultFreeMs = Took;
      }
      // at most eight times as long as one read a block at the wire's lateness (on average half the
      // most) on top of the clean wire: a wire whose replies overtake each other has every block
      // proven by two reads in two passes, a fence between them, each read a reply the link confirmed
      // (its agreement is no fence: late replies come behind it; a reply equal to another block's is
      // confirmed by two agreeing replies, the proof asking for another such read), and a confirming
      // read holds a report that may be a copy until the send's own reply is no longer due (the latest
      // of the wire's recent replies): the Selka's wire of 0-400 ms late replies takes 6.7 times
      if (C.JitterMs) {
        EXPECT_LE(Took, (FaultFreeMs + Full.size() / 50 * uint64_t(C.JitterMs) / 2) * 8);
      }
      std::printf("%-7s %-40s %8.1f s  %5zu requests\n", ModelName, C.Name, double(Took) / 1000.0,
                  Ctl->Requests.size());
    }
  }
}
}  // namespace

namespace {
// A device that goes silent for seconds in the middle of a download (a hub reset, the modem
// re-tuning; every reply due meanwhile comes when it answers again): the waits back off in time,
// so the download rides it out and ends exact. A device gone for good fails in bounded time,
// naming its block.
TEST_F(LogDownloadTest, ADownloadRidesOutAStallOfSecondsAndFailsInTimeWhenTheDeviceIsGone) {
  struct TCase {
    int StallMs;  // -1: never answers again
    bool Ok;
  };
  const TCase Cases[] = {{2500, true}, {5000, true}, {8000, true}, {-1, false}};
  const std::pair<const char*, int> Models[] = {{"Selka", 1}, {"Tarvo", 4}, {"Morvin", 2}};
  for (auto [ModelName, Model] : Models) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(ModelName) + ": stall " + std::to_string(C.StallMs));
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(Model, {16});
      Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
      Settle();
      TLogDownloader D;
      TLogRecorder R;
      ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
      std::atomic<uint64_t> StallEnd{0};
      Ctl->OnRequest = [&](const uint8_t* Q) {
        if (IsBlockRequest(Q) && OffsetOf(Q) == 40 * 50 && StallEnd == 0)
          StallEnd = devsim::SimNow() + uint64_t(std::max(C.StallMs, 0));
      };
      Ctl->LateBy = [&](const uint8_t*) {
        uint64_t Now = devsim::SimNow(), End = StallEnd;
        return End > Now ? int(End - Now) : 0;
      };
      Ctl->Ignore = [&](const uint8_t*) { return C.StallMs < 0 && StallEnd != 0; };
      const uint64_t Start = Clock.Now();
      const bool Ok = Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }, true);
      const uint64_t Took = Clock.Now() - Start;
      Ctl->OnRequest = nullptr;
      Ctl->LateBy = nullptr;
      Ctl->Ignore = nullptr;
      EXPECT_EQ(Ok, C.Ok);
      const std::string Name = LogFileShortName(1, Model == 4);
      if (C.Ok) {
        EXPECT_EQ(ReadAll(Dir / Name), Expected(*Ctl, 0));
      } else {
        EXPECT_NE(std::find(R.Lines.begin(), R.Lines.end(), "Ошибка загрузки файла: блок 40, смещение 2000"),
                  R.Lines.end());
        EXPECT_FALSE(fs::exists(Dir / Name));
        EXPECT_LT(Took, 20000u);  // bounded: the stall allowance and one wait more
      }
    }
  }
}
}  // namespace

namespace {
// The faulty wires the simulator switch's documentation offers, each as the switch plugs it (two
// flight logs): the listing shows both logs and each downloads byte for byte. On the late wires the
// zero header failed at block 3 (every reply, late by another amount, counted as a copy and none
// agreed) and the summary was asked only once; wire 7's Morvin failed a block of its zero header
// whose every reply was booked as an owed neighbour's late one.
TEST_F(LogDownloadTest, TheDocumentedExampleWiresListAndDownloadEveryLog) {
  // Each flight is cut to its zero header and first data (Head pages) and the erased flash it ends
  // in (Tail pages): on the late wires a block costs about two seconds of the clock.
  struct TWire {
    const char* List;
    int Head, Tail;
  };
  const TWire Wires[] = {
      {"selka:late=400:copies=5:lateping=3:lateone=4", 8, 2},
      {"selka:late=400:copies=5", 8, 2},
      {"morvin:twice=2", 16, 4},
      {"morvin:previous=1", 16, 4},
      {"morvin:wire=7", 16, 4},
  };
  for (auto [List, Head, Tail] : Wires) {
    SCOPED_TRACE(List);
    TearDown();
    SetUp();
    const devsim::TDeviceList Plugged = devsim::PlugDeviceList(*Bench, List, 2);
    ASSERT_TRUE(Plugged.RefusedFaults.empty());
    const auto Ctl = Plugged.Devices.at(0)->Controller();
    for (devsim::TSimLogFile& F : Ctl->Logs) F.Bytes.erase(F.Bytes.begin() + Head * 256, F.Bytes.end() - Tail * 256);
    Settle();
    TLogDownloader D;
    TLogRecorder R;
    const uint64_t Start = Clock.Now();
    const auto RealStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }, true, std::chrono::seconds(600)))
        << (R.Lines.empty() ? "" : R.Lines.back());
    ASSERT_EQ(D.LogFileTable.size(), 2u);
    auto Download = [&] { return D.DownloadLogFiles(*Wire, {true, true}, Dir.string(), R.Callbacks()); };
    EXPECT_TRUE(Worker(Download, true, std::chrono::seconds(600)))
        << (R.Lines.size() > 1 ? R.Lines[R.Lines.size() - 2] : "");
    for (size_t i = 0; i < 2; ++i)
      EXPECT_EQ(ReadAll(Dir / LogFileShortName(Ctl->Logs[i].Number, Ctl->Logs[i].Tlog)), Expected(*Ctl, i)) << i;
    std::printf("%-46s listed and downloaded (%zu, %zu bytes) in %6.1f s, %5.1f s real\n", List,
                Ctl->Logs[0].Bytes.size(), Ctl->Logs[1].Bytes.size(), double(Clock.Now() - Start) / 1000.0,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - RealStart).count());
  }
}
}  // namespace

namespace {
// A log whose every block is equal (erased flash, a long unwritten tail) on a clean wire costs in
// proportion: at most three times the time of a log of distinct blocks (the simulated clock), each
// model over its own path.
TEST_F(LogDownloadTest, ALogOfEqualBlocksCostsInProportionOnACleanWire) {
  const std::pair<const char*, int> Models[] = {{"Selka", 1}, {"Tarvo", 4}, {"Morvin", 2}};
  for (auto [ModelName, Model] : Models) {
    uint64_t DistinctMs = 0;
    for (bool Equal : {false, true}) {
      SCOPED_TRACE(std::string(ModelName) + (Equal ? ": equal blocks" : ": distinct blocks"));
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(Model, {285});  // 1,460 blocks
      uint32_t X = 777;
      for (auto& B : Ctl->Logs[0].Bytes) B = Equal ? uint8_t(0xFF) : uint8_t((X = X * 1103515245u + 12345u) >> 24);
      Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
      Settle();
      TLogDownloader D;
      TLogRecorder R;
      ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
      Ctl->Requests.clear();
      const uint64_t Start = Clock.Now();
      EXPECT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), R.Callbacks()); }, true,
                         std::chrono::seconds(600)));
      const uint64_t Took = Clock.Now() - Start;
      EXPECT_EQ(ReadAll(Dir / LogFileShortName(1, Model == 4)), Expected(*Ctl, 0));
      size_t Blocks = 0, Pings = 0;
      for (const auto& Q : Ctl->Requests) IsBlockRequest(Q.data()) ? ++Blocks : Pings += Q[4] == 8 && Q[5] == 1;
      if (!Equal) DistinctMs = Took;
      else EXPECT_LE(Took, 3 * DistinctMs);
      std::printf("%-7s %-16s %7.1f s  %.2f requests, %.2f pings a block\n", ModelName, Equal ? "equal blocks" : "distinct",
                  double(Took) / 1000.0, double(Blocks) / 1460.0, double(Pings) / 1460.0);
    }
  }
}
}  // namespace

namespace {
// A loaded machine wakes the link's thread late now and then: a poll runs late and finds a reply
// that came in time. On a clean wire the download asks what it asks on an idle machine; a reply
// equal to another block's (the flights' zero headers, the erased tail) dated by such a poll passed
// for a copy, and every later block of the file was read twice (1.7 to 2.1 times the requests).
TEST_F(LogDownloadTest, ALoadedMachineAsksWhatAnIdleOneAsks) {
  struct TLate {
    const char* Name;
    uint32_t Every, Ms;  // one sleep in Every ends late by Ms (drawn up to Ms when Drawn)
    bool Drawn;
  };
  const TLate Lates[] = {{"idle", 0, 0, false},
                         {"every fifth sleep 20 ms late", 5, 20, false},
                         {"one sleep in four 0-40 ms late", 4, 40, true}};
  for (const char* List : {"selka", "morvin"}) {
    size_t IdleRequests = 0;
    for (const TLate& L : Lates) {
      SCOPED_TRACE(std::string(List) + ": " + L.Name);
      TearDown();
      SetUp();
      uint64_t Sleeps = 0;
      if (L.Every) {
        SetLinkClock([this] { return uint32_t(Clock.Now()); },
                     [this, &Sleeps, L](uint32_t Ms) {
                       uint64_t X = ++Sleeps * 2654435761u;
                       X ^= X >> 13;
                       const uint32_t Late = Sleeps % L.Every ? 0 : L.Drawn ? uint32_t(X >> 8) % (L.Ms + 1) : L.Ms;
                       Clock.Sleep(Ms + Late);
                     });
      }
      const devsim::TDeviceList Plugged = devsim::PlugDeviceList(*Bench, List, 2);
      const auto Ctl = Plugged.Devices.at(0)->Controller();
      Settle();
      TLogDownloader D;
      TLogRecorder R;
      ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }, true, std::chrono::seconds(600)));
      Ctl->Requests.clear();
      ASSERT_TRUE(Worker(
          [&] {
            return D.DownloadLogFiles(*Wire, {true, false}, Dir.string(), R.Callbacks());
          },
          true, std::chrono::seconds(600)));
      EXPECT_EQ(ReadAll(Dir / LogFileShortName(Ctl->Logs[0].Number, Ctl->Logs[0].Tlog)), Expected(*Ctl, 0));
      if (!L.Every) IdleRequests = Ctl->Requests.size();
      else EXPECT_LE(Ctl->Requests.size(), IdleRequests + IdleRequests / 20);
      std::printf("%-7s %-32s %zu requests\n", List, L.Name, Ctl->Requests.size());
    }
  }
}
}  // namespace

namespace {
// The bar moves with the proven blocks, not the blocks read: on a wire that sent a reply again every block
// is read in two passes, and the bar reaches half of two equal logs only once the first is whole
// (no block of it is asked after that).
TEST_F(LogDownloadTest, TheProgressBarMovesWithTheProvenBlocks) {
  auto Ctl = devsim::MakeController(1, {8, 8});
  uint32_t X = 99;
  for (auto& F : Ctl->Logs)
    for (auto& B : F.Bytes) B = uint8_t((X = X * 1103515245u + 12345u) >> 24);
  Bench->PlugSelka(Ctl);
  Settle();
  TLogDownloader D;
  TLogRecorder R;
  ASSERT_TRUE(Worker([&] { return D.ListLogFiles(*Wire, R.Callbacks()); }));
  Ctl->CopyAfter = 2;  // the first block's reply again two requests later
  Ctl->CopyTimes = 1;
  Ctl->CopyWhich = [](const uint8_t* Q) { return IsBlockRequest(Q); };
  Ctl->Requests.clear();
  // (the Selka's requests reach the device in the worker's send, where the bar is told too)
  size_t AtHalf = 0;
  TLogCallbacks C = R.Callbacks();
  C.Progress = [&](int Percent) {
    R.Progress.push_back(Percent);
    if (Percent >= 50 && !AtHalf) AtHalf = Ctl->Requests.size();
  };
  ASSERT_TRUE(Worker([&] { return D.DownloadLogFiles(*Wire, {true, true}, Dir.string(), C); }, true));
  Ctl->CopyWhich = nullptr;
  ASSERT_GT(AtHalf, 0u);
  for (size_t i = AtHalf; i < Ctl->Requests.size(); ++i) {
    if (IsBlockRequest(Ctl->Requests[i].data())) {
      EXPECT_GE(OffsetOf(Ctl->Requests[i].data()), 2048u) << i;
    }
  }
  EXPECT_TRUE(std::is_sorted(R.Progress.begin(), R.Progress.end() - 1));
}
}  // namespace
