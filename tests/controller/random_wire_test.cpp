// Whole jobs of every model over a seeded random wire that shows every fault at once (replies
// lost, sent two or three times, late, after later requests, cut short, the previous report
// before a reply, the device pausing for seconds, a log block answered with another block's data
// at any distance, once or twice, copies of any earlier block reply), and over the two faults of an
// input-report stack that repeats reports. Each job ends with the controller's bytes exactly, or in a failure
// that says so: never a wrong byte under a final name, never "read" or "written" for what was not.
//
// ORVALIN_RANDOM_WIRE_SEEDS=N runs N seeds (from ORVALIN_RANDOM_WIRE_FIRST, 1 when unset) instead
// of the fixed seeds a CI run affords (see CiSeeds).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controller/crc.h"
#include "controller/firmware_image.h"
#include "controller/firmware_update.h"
#include "controller/log_download.h"
#include "support/devsim/device_list.h"
#include "controller/settings_coding.h"
#include "controller/settings_exchange.h"
#include "link_fixture.h"

using namespace controller;
namespace fs = std::filesystem;

namespace {

uint32_t EnvNumber(const char* Name, uint32_t Default) {
  const char* V = std::getenv(Name);
  return V && *V ? uint32_t(std::strtoul(V, nullptr, 10)) : Default;
}

struct TResults {
  int Exact = 0, Failed = 0;
};

class RandomWireTest : public LinkFixture {
protected:
  void SetUp() override {
    LinkFixture::SetUp();
    Clock.MomentsOnlyForQueuedCalls(true);  // no window here: seeds cost a fraction of the time
    Dir = fs::temp_directory_path() / ("orvalin-wire-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    LinkFixture::TearDown();
  }
  // A job on the worker thread: on the random wire one may wait out pauses and confirm replies for
  // minutes of the simulated clock, which cost real time too.
  template <class F>
  auto Job(F Body, bool Timer = false) {
    return Worker(Body, Timer, std::chrono::seconds(900));
  }
  std::shared_ptr<devsim::TSimDevice> Plug(int Model, std::shared_ptr<devsim::TSimController> Ctl) {
    return Model == 1 ? Bench->PlugSelka(Ctl) : Model == 4 ? Bench->PlugModem(Ctl) : Bench->PlugMorvin(Ctl);
  }

  // Lists and downloads the controller's one log. True when it came exactly; false when the
  // download failed as it must (its block named, a true beginning kept beside the file).
  bool Download(const devsim::TSimController& Ctl, bool Tlog) {
    std::vector<std::string> Lines;
    std::vector<std::pair<bool, std::string>> Statuses;
    TLogCallbacks C;
    C.Message = [&](const std::string& S) { Lines.push_back(S); };
    C.ShowStatus = [&](bool Ok, const std::string& S) { Statuses.push_back({Ok, S}); };
    TLogDownloader D;
    const std::string Name = LogFileShortName(1, Tlog);
    const std::string Kept = Name.substr(0, Name.size() - 4) + ".incomplete.log";
    const bool Listed = Job([&] { return D.ListLogFiles(*Wire, C); });
    if (!Listed || D.LogFileTable.size() != 1) {
      // A listing that failed must not show a file; one that got through shows the true one.
      EXPECT_TRUE(!Listed || D.LogFileTable.empty()) << "a listing with a wrong file count";
      Note += " listing failed;";
      EXPECT_FALSE(fs::exists(Dir / Name));
      return false;
    }
    const bool Ok = Job([&] { return D.DownloadLogFiles(*Wire, {true}, Dir.string(), C); }, true);
    const std::vector<uint8_t>& Full = Ctl.Logs[0].Bytes;
    std::vector<uint8_t> Want(Full);
    Want.resize((Full.size() + 49) / 50 * 50);  // the last block runs on into what follows the file
    std::copy(Ctl.LogTail.begin(), Ctl.LogTail.begin() + std::ptrdiff_t(Want.size() - Full.size()),
              Want.begin() + std::ptrdiff_t(Full.size()));
    const bool Finished = std::find(Statuses.begin(), Statuses.end(),
                                    std::make_pair(true, std::string("Загрузка файлов закончена!"))) != Statuses.end();
    if (Ok) {
      auto Got = ReadAll(Dir / Name);
      std::string Wrong;
      for (size_t i = 0; i < std::min(Got.size(), Want.size()); i += 50)
        if (!std::equal(Got.begin() + std::ptrdiff_t(i), Got.begin() + std::ptrdiff_t(std::min(i + 50, Got.size())),
                        Want.begin() + std::ptrdiff_t(i)))
          Wrong += " " + std::to_string(i / 50);
      EXPECT_EQ(Got.size(), Want.size());
      EXPECT_EQ(Wrong, "") << "blocks saved wrong under the log's name";
      EXPECT_TRUE(Finished);
      EXPECT_FALSE(fs::exists(Dir / Kept));
      fs::remove(Dir / Name);
      return Got == Want;
    }
    EXPECT_FALSE(Finished);
    EXPECT_FALSE(fs::exists(Dir / Name)) << "a failed download under the log's name";
    auto Line = std::find_if(Lines.begin(), Lines.end(),
                             [](const std::string& S) { return S.rfind("Ошибка загрузки файла", 0) == 0; });
    int Block = -1, Offset = -1;
    if (Line == Lines.end() ||
        std::sscanf(Line->c_str(), "Ошибка загрузки файла: блок %d, смещение %d", &Block, &Offset) != 2) {
      ADD_FAILURE() << "no failure line naming the block";
      return false;
    }
    EXPECT_EQ(Offset, Block * 50);
    Note += " download failed at block " + std::to_string(Block) + ";";
    auto Part = ReadAll(Dir / Kept);
    EXPECT_LE(Part.size(), size_t(Block) * 50);  // the proven beginning of the file
    EXPECT_TRUE(Part.size() <= Want.size() && std::equal(Part.begin(), Part.end(), Want.begin()))
        << "the kept beginning is not the log's";
    fs::remove(Dir / Kept);
    return false;
  }

  // Reads the settings and writes them back changed. True when both went through.
  bool Settings(int Model, devsim::TSimController& Ctl) {
    const auto Layout = Model == 4 ? TarvoBlock : Model == 1 ? SelkaBlock : MorvinBlock;
    const int Blocks = Model == 4 ? 3 : 2;
    std::map<int, TSettingsValues> Read;
    std::vector<std::string> Lines;
    std::vector<std::pair<bool, std::string>> Statuses;
    TSettingsValues ToWrite;
    TSettingsCallbacks C;
    C.Message = [&](const std::string& S) { Lines.push_back(S); };
    C.Status = [&](bool Ok, const std::string& S) { Statuses.push_back({Ok, S}); };
    C.BlockRead = [&](int B, const TSettingsValues& V, const std::vector<std::string>&) { Read[B] = V; };
    C.BlockValues = [&](int) { return ToWrite; };
    auto Said = [&](const std::string& S) { return std::find(Lines.begin(), Lines.end(), S) != Lines.end(); };
    const bool ReadOk = Job([&] {
      return Model == 4   ? ReadTarvoSettings(*Wire, C)
             : Model == 1 ? ReadSelkaSettings(*Wire, C)
                          : ReadKeshSettings(*Wire, C);
    });
    for (int b = 1; b <= Blocks; ++b) {
      TSettingsValues Expected;
      DecodeBlock(Layout(b), Ctl.Blocks[b].data(), Expected);
      if (Read.count(b)) {
        EXPECT_EQ(Read[b], Expected) << "block " << b << " shown as read wrong";
      }
      if (ReadOk || Said("Блок " + std::to_string(b) + " успешно прочитан!")) {
        EXPECT_TRUE(Read.count(b)) << b;
      }
    }
    // Values unlike the controller's, one per field.
    for (int b = 1; b <= Blocks; ++b)
      for (const auto& F : Layout(b).Fields)
        ToWrite[F.Control] = F.Coding == TFieldCoding::F   ? (F.Default ? 0 : 1)
                             : F.Coding == TFieldCoding::M ? 3
                             : F.Coding == TFieldCoding::K ? 2
                                                           : F.Max;
    Lines.clear();
    const bool WriteOk = Job([&] {
      return Model == 4   ? WriteTarvoSettings(*Wire, C)
             : Model == 1 ? WriteSelkaSettings(*Wire, C)
                          : WriteKeshSettings(*Wire, C);
    });
    for (int b = 1; b <= Blocks; ++b) {
      std::vector<uint8_t> Expected(size_t(Layout(b).Size));
      EncodeBlock(Layout(b), ToWrite, Expected.data());
      if (WriteOk || Said("Блок " + std::to_string(b) + " успешно записан!")) {
        EXPECT_EQ(Ctl.Blocks[b], Expected) << "block " << b << " said written, not so";
      }
    }
    if (!ReadOk) Note += " settings read failed;";
    if (!WriteOk) Note += " settings write failed;";
    return ReadOk && WriteOk;
  }

  // A firmware update through the USB bootloader or through the modem. True when installed.
  bool Firmware(bool Tarvo, devsim::TSimController& Ctl) {
    TFirmwareUpdater U(Tarvo ? TFirmwareWindow::Tarvo : TFirmwareWindow::Selka);
    std::vector<std::string> Lines, Statuses;
    TFirmwareCallbacks C;
    C.Message = [&](const std::string& S) { Lines.push_back(S); };
    C.Status = [&](const std::string& S) { Statuses.push_back(S); };
    C.CheckMark = [] { return true; };
    TFirmwareImage Image;
    const size_t Size = 24 * 32 - 5;
    for (size_t i = 0; i < Size; ++i) Image.Image[i] = uint8_t(i * 31 + 7);
    Image.Size = int32_t(Size);
    Image.Crc = FirmwareCrc(Image.Image.data(), Size);
    Image.Id = Tarvo ? FirmwareIdModem : FirmwareIdUsbBootloader;
    Image.Major = 2;
    Image.Minor = 5;
    Image.Loaded = true;
    const bool Ok = Job([&] { return U.RunFirmwareUpdate(*Wire, Image, C); });
    const bool Said = std::count(Lines.begin(), Lines.end(), "Обновление успешно закончено") > 0;
    EXPECT_EQ(Said, Ok);
    if (Ok) {
      EXPECT_EQ(Ctl.Installed, std::vector<uint8_t>(Image.Image.begin(), Image.Image.begin() + Image.Size))
          << "said installed, not so";
    } else {
      EXPECT_FALSE(Statuses.empty() || Statuses.back() != "Ошибка обновления прошивки");
    }
    if (!Ok) Note += " update failed: " + (Lines.empty() ? std::string() : Lines.back()) + ";";
    return Ok;
  }

  // One seed: its model's settings read and write-back and a whole download, or a firmware update.
  bool RunSeed(uint32_t Seed) {
    const int Kind = int(Seed % 5);  // Selka, Tarvo via the modem, Morvin, USB bootloader, Tarvo's
    if (Kind >= 3) {
      auto Ctl = devsim::MakeController(Kind == 3 ? 1 : 4);
      Kind == 3 ? Bench->PlugBootloader(Ctl) : Bench->PlugModem(Ctl);
      Settle();
      Ctl->Wire.Seed = Seed;
      return Firmware(Kind == 4, *Ctl);
    }
    const int Model = Kind == 0 ? 1 : Kind == 1 ? 4 : 2;
    auto Ctl = devsim::MakeController(Model, {24});
    devsim::FillLikeALog(Ctl->Logs[0].Bytes, Seed);
    for (uint32_t Block : NextBlocks) Ctl->NextBlockOffsets.insert(Block * 50);
    Plug(Model, Ctl);
    Settle();
    Ctl->Wire.Seed = Seed;
    const bool SettingsOk = Settings(Model, *Ctl);
    const bool LogOk = Download(*Ctl, Model == 4);
    return SettingsOk && LogOk;
  }

  fs::path Dir;
  std::string Note;  // what failed in the seed's run
  // Log blocks the device answers once with the next block's data and CRC.
  std::set<uint32_t> NextBlocks;
};

const char* const KindNames[] = {"Selka", "Tarvo", "Morvin", "bootloader", "Tarvo's bootloader"};

// The seeds CI runs: the first hundred (each model and the two updates twenty times); seed 185,
// whose Selka block was saved as two late copies that agreed once a single late reply had been
// taken for the wire slowing down; seed 1008, whose update took 41 minutes of the clock while the
// rule let the bootloader's status cast doubt on a packet's reply; seed 605, whose Selka block was
// saved as the run of equal blocks before it (a copy taken, the block's own reply shown only while
// the next read cleared the report); seed 7796, whose Tarvo block was saved as the zeros of a late
// copy that came twice, once after the block's own reply in one send; seed 10023, whose update
// failed while statuses cut short counted against every packet's acknowledgement; seeds 7975 and
// 70660, whose Selka blocks (the first after the zero header, one amid data) were each saved as two
// copies of an earlier block's reply that agreed, each come in a read's own round trip on a wire
// that had shown no copies; Morvin seeds 23407 and 23572, whose blocks were saved likewise on a
// wire seen to repeat (in 23572 the two copies were of one block's two sends). Each seed runs the
// same on every machine (the simulated clock).
std::vector<uint32_t> CiSeeds() {
  std::vector<uint32_t> S;
  for (uint32_t i = 1; i <= 100; ++i) S.push_back(i);
  for (uint32_t Seed : {185u, 605u, 1008u, 7796u, 7975u, 10023u, 23407u, 23572u, 70660u}) S.push_back(Seed);
  return S;
}

class RandomWireSeeds : public RandomWireTest {
protected:
  // Runs the seeds, each on a fresh bench; every check of a seed must hold, and no job may run
  // longer on the clock than a user would wait for it (the wire's longest silence is 8 s).
  void RunSeeds(const std::vector<uint32_t>& Seeds) {
    TResults R;
    std::string FailedSeeds;
    for (uint32_t Seed : Seeds) {
      SCOPED_TRACE("seed " + std::to_string(Seed));
      TearDown();
      SetUp();
      const int Before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      const uint64_t Start = Clock.Now();
      const bool Ok = RunSeed(Seed);
      EXPECT_LT(Clock.Now() - Start, 600000u) << "the jobs ran " << (Clock.Now() - Start) / 1000 << " s of the clock";
      const int After = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      if (After != Before) std::printf("seed %u: WRONG\n", Seed);
      Ok ? ++R.Exact : ++R.Failed;
      if (!Ok) FailedSeeds += " " + std::to_string(Seed);
      if (!Ok) std::printf("seed %u (%s):%s\n", Seed, KindNames[Seed % 5], Note.c_str());
      Note.clear();
    }
    std::printf("random wire: %zu seeds (%u..%u): %d exact, %d ended as failures (seeds:%s)\n", Seeds.size(),
                Seeds.empty() ? 0 : Seeds.front(), Seeds.empty() ? 0 : Seeds.back(), R.Exact, R.Failed,
                FailedSeeds.c_str());
  }
  // Each seed, on a fresh bench, ends its jobs exactly.
  void ExpectExact(std::initializer_list<uint32_t> Seeds) {
    for (uint32_t Seed : Seeds) {
      SCOPED_TRACE("seed " + std::to_string(Seed));
      TearDown();
      SetUp();
      EXPECT_TRUE(RunSeed(Seed)) << Note;
      Note.clear();
    }
  }
};

// CI: the seeds above (15-40 s under the sanitizer by the
// machine's load, 5-10 s in Release). By hand: ORVALIN_RANDOM_WIRE_SEEDS=N seeds from
// ORVALIN_RANDOM_WIRE_FIRST (1 when unset), all of them; thousands take minutes in Release (about
// 0.05 s a seed, 0.5 s a Morvin's); ORVALIN_RANDOM_WIRE_NEXT_BLOCKS=1 adds the neighbour's reply
// of ABlockAnsweredWithTheNextBlocksDataIsNeverSaved to them.
TEST_F(RandomWireSeeds, EveryJobEndsExactOrSaysItFailed) {
  std::vector<uint32_t> Seeds;
  if (const uint32_t Count = EnvNumber("ORVALIN_RANDOM_WIRE_SEEDS", 0)) {
    const uint32_t First = EnvNumber("ORVALIN_RANDOM_WIRE_FIRST", 1);
    for (uint32_t i = 0; i < Count; ++i) Seeds.push_back(First + i);
  } else {
    Seeds = CiSeeds();
  }
  if (EnvNumber("ORVALIN_RANDOM_WIRE_NEXT_BLOCKS", 0)) NextBlocks = {19, 29, 60, 92};
  RunSeeds(Seeds);
}

// An update lost at packet 10 (its three sends unanswered) and started again through the same link
// on the random wire: the retry owes nothing to the lost one, so it ends exact or says it failed
// as a first update does, and the erase and each packet keep to their three sends (a reply that
// comes is taken, never confirmed by sending its packet again and again).
TEST_F(RandomWireSeeds, AFailedUpdateRetriedThroughTheSameLink) {
  int Installed = 0, Seeds = 0;
  for (uint32_t Seed = 3; Seed <= 50; Seed += 5)
    for (uint32_t S : {Seed, Seed + 1}) {  // the USB bootloader, the Tarvo's through the modem
      SCOPED_TRACE("seed " + std::to_string(S));
      TearDown();
      SetUp();
      const bool Tarvo = S % 5 == 4;
      auto Ctl = devsim::MakeController(Tarvo ? 4 : 1);
      Tarvo ? Bench->PlugModem(Ctl) : Bench->PlugBootloader(Ctl);
      Settle();
      Ctl->Wire.Seed = S;
      Ctl->Ignore = [](const uint8_t* Q) { return Q[4] == 50 && Q[5] == 3 && Q[6] == 0 && Q[7] == 10; };
      EXPECT_FALSE(Firmware(Tarvo, *Ctl));
      Ctl->Ignore = nullptr;
      Ctl->Requests.clear();
      Note.clear();
      const bool Ok = Firmware(Tarvo, *Ctl);
      std::map<int, int> Sends;  // per packet; the erase as -1
      for (const auto& Q : Ctl->Requests)
        if (Q[4] == 50 && (Q[5] == 2 || Q[5] == 3)) ++Sends[Q[5] == 2 ? -1 : Q[6] << 8 | Q[7]];
      for (const auto& [Packet, N] : Sends) EXPECT_LE(N, 3) << (Packet < 0 ? "the erase" : "packet ") << Packet;
      if (!Ok) std::printf("seed %u retried:%s\n", S, Note.c_str());
      Installed += Ok;
      ++Seeds;
    }
  std::printf("a failed update retried: %d of %d installed\n", Installed, Seeds);
}

// A report cut short is one the device shows: it passes for no reply, and the whole reply that
// comes after the next request differs from it. These updates failed "не отвечает (3)" while a
// status cut short, shown after the request that clears the shown report, hid every packet's
// acknowledgement; they install.
TEST_F(RandomWireSeeds, AReportCutShortBeforeARequestHidesNoReply) { ExpectExact({43, 63, 78}); }

// A block of a run of equal blocks is asked again to be proven; its replies, equal to its
// neighbours' answers, were booked as their late replies while they owed any, until the block's
// tries ran out: "Ошибка загрузки файла: блок 30" (Selka seed 465, Tarvo seed 611) with the device
// answering every try. A block asked again has no answer known until it is taken anew.
TEST_F(RandomWireSeeds, TheFirstOfARunOfEqualBlocksAskedAgainIsProven) { ExpectExact({465, 611}); }

// A reply for the neighbouring block on the random wire: the device answers four blocks once each
// with the next block's data and its CRC (the last of the zero header, the block before a run of
// equal blocks, one amid data, the last before the erased tail); every download still ends exact
// or names its failed block, and none saves a block from another's reply. The first thirty download
// seeds, and five that saved two blocks swapped (the wrong reply taken for its block after a retry,
// the block's own reply then taken for the next: 86 and 146 Tarvo, 370 Selka; 177 and 837 Morvin,
// where a repeated report made the wrong reply agree with itself).
TEST_F(RandomWireSeeds, ABlockAnsweredWithTheNextBlocksDataIsNeverSaved) {
  NextBlocks = {19, 29, 60, 92};
  std::vector<uint32_t> Seeds;
  for (uint32_t Seed = 1; Seeds.size() < 30; ++Seed)
    if (Seed % 5 < 3) Seeds.push_back(Seed);  // the models' downloads, no firmware
  Seeds.insert(Seeds.end(), {86, 146, 177, 370, 837});
  RunSeeds(Seeds);
}

// A whole 1,460-block log from each model through a stack that sends every reply twice (the
// copy 2 ms later), and through one that sends the previous report again before every reply.
TEST_F(RandomWireTest, AWholeLogSurvivesRepliesSentTwiceAndThePreviousReportBeforeEach) {
  const std::pair<const char*, int> Models[] = {{"Selka", 1}, {"Tarvo", 4}, {"Morvin", 2}};
  for (bool Twice : {true, false})
    for (auto [ModelName, Model] : Models) {
      SCOPED_TRACE(std::string(ModelName) + (Twice ? ": every reply twice" : ": the previous report before each"));
      TearDown();
      SetUp();
      auto Ctl = devsim::MakeController(Model, {285});  // 1,460 blocks
      devsim::FillLikeALog(Ctl->Logs[0].Bytes, 1);
      Plug(Model, Ctl);
      Settle();
      Ctl->EchoMs = Twice ? 2 : -1;
      Ctl->PreviousBeforeEach = !Twice;
      const uint64_t Start = Clock.Now();
      EXPECT_TRUE(Download(*Ctl, Model == 4));
      std::printf("%-7s %-36s %7.1f s\n", ModelName, Twice ? "every reply twice" : "the previous report before each",
                  double(Clock.Now() - Start) / 1000.0);
    }
}

}  // namespace

namespace {
// A settings reply cut short (as HIDIOCGFEATURE returns what the device gave) is never read as a
// block with zeros for its missing bytes: every model's read fails as with no reply, and writes
// nothing.
TEST_F(RandomWireTest, ASettingsReplyCutShortIsNeverRead) {
  for (int Model : {1, 4, 2}) {
    SCOPED_TRACE(Model);
    TearDown();
    SetUp();
    auto Ctl = devsim::MakeController(Model);
    Plug(Model, Ctl);
    Settle();
    // every delivery cut short, nothing else
    Ctl->Wire = {1, 0, 0, 0, 0, 600, 0, 3, 100, 0, 0};
    std::map<int, TSettingsValues> Read;
    std::vector<std::string> Lines;
    TSettingsCallbacks C;
    C.Message = [&](const std::string& S) { Lines.push_back(S); };
    C.BlockRead = [&](int B, const TSettingsValues& V, const std::vector<std::string>&) { Read[B] = V; };
    const bool Ok = Job([&] {
      return Model == 4   ? ReadTarvoSettings(*Wire, C)
             : Model == 1 ? ReadSelkaSettings(*Wire, C)
                          : ReadKeshSettings(*Wire, C);
    });
    EXPECT_FALSE(Ok);
    EXPECT_TRUE(Read.empty());
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "Блок 1 успешно прочитан!"), 0);
    EXPECT_EQ(Wire->LastVerdict().Reason, TReplyReason::CutShort);
  }
}
}  // namespace
