// The log download window against simulated controllers: listing, download into a folder,
// erase, the modem's pings, and the faults of a download (missing reply, bad CRC, unplug).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "classlib/sysutils.h"
#include "controller/windows/log_download_window.h"
#include "support/devsim/device_list.h"
#include "tests/support/ui/keys.h"
#include "window_fixture.h"

namespace {
namespace fs = std::filesystem;

class LogWindowTest : public ControllerWindowTest {
protected:
  LogWindowTest() : ControllerWindowTest(TWindowLook::ProgramSkin) {}
  TForm5* Open() {
    auto* f = new TForm5(Application, *Wire);
    f->BindLinkHooks(Link->Hooks);
    f->ChooseFolder = [this](std::string& Folder) {
      Starts.push_back(Folder);
      Folder = Dir.string();
      return true;
    };
    OwnConfirmErase = f->ConfirmErase;
    f->ConfirmErase = [this](const std::string& Question) {
      EraseQuestions.push_back(Question);
      return true;
    };
    return f;
  }
  std::function<bool(const std::string&)> OwnConfirmErase;  // the window's own question, a real message box
  std::vector<std::string> EraseQuestions;
  // Opens the window on Model's controller (1 Selka, 4 Tarvo through the modem, 2 Morvin) and waits
  // for its logs listed.
  TForm5* OpenListed(int Model) {
    TForm5* f = Open();
    Settle();
    f->Show();
    Settle(f);
    // Through the modem the window pings from its timer: four answers connect, the next tick lists.
    for (int tick = 0; tick < 6 && Model == 4 && Items(f).empty(); ++tick) {
      Tick(300);
      Settle(f);
    }
    return f;
  }
  // Holds the worker at Gate when a download asks for a block after the first, or (Download false)
  // when a listing asks for the summary (a download asks it too, before its blocks).
  static void HoldListingOrDownload(devsim::TSimController& Ctl, TGate& Gate, bool Download) {
    Ctl.OnRequest = [&Gate, Download](const uint8_t* Q) {
      if (Q[4] == 7 && (Download ? Q[5] == 3 && Q[7] + Q[8] + Q[9] + Q[10] > 0 : Q[5] == 1)) Gate.Hold();
    };
  }
  // Starts the download of the first log listed with the window's button.
  static void DownloadFirst(TForm5* F, int Model) {
    F->ListView1->Items()->Item(0)->SetSelected(true);
    F->Button6->Click();
    if (Model == 4) Tick(300);  // the modem's jobs start on the timer's tick
  }
  std::vector<std::string> Starts;  // the folders the folder dialog started in
  using ControllerWindowTest::Settle;
  // The window's worker ended and its status panel up to date.
  static void Settle(TForm5* F) {
    PumpUntil([F] { return !F->WorkerRunning(); });
    Tick(50);  // the status panel's timer
  }
  static std::vector<std::string> Items(TForm5* F) {
    std::vector<std::string> r;
    for (int i = 0; i < F->ListView1->Items()->Count(); ++i) r.push_back(F->ListView1->Items()->Item(i)->Caption());
    return r;
  }
  static std::vector<std::string> Memo(TForm5* F) {
    std::vector<std::string> r;
    for (int i = 0; i < F->Memo1->Lines()->Count(); ++i) r.push_back(F->Memo1->Lines()->Strings(i));
    return r;
  }
  static bool MemoHas(TForm5* F, const std::string& S) {
    auto m = Memo(F);
    return std::find(m.begin(), m.end(), S) != m.end();
  }
  // What a download of file I writes: its bytes rounded up to whole 50-byte blocks, the extra
  // bytes being what follows it in the controller's memory.
  static std::vector<uint8_t> Expected(const devsim::TSimController& C, size_t I) {
    std::vector<uint8_t> flat;
    size_t base = 0;
    for (size_t k = 0; k < C.Logs.size(); ++k) {
      if (k < I) base += C.Logs[k].Bytes.size();
      flat.insert(flat.end(), C.Logs[k].Bytes.begin(), C.Logs[k].Bytes.end());
    }
    flat.insert(flat.end(), C.LogTail.begin(), C.LogTail.end());
    size_t n = (C.Logs[I].Bytes.size() + 49) / 50 * 50;
    std::vector<uint8_t> r(n, 0xFF);
    for (size_t i = 0; i < n && base + i < flat.size(); ++i) r[i] = flat[base + i];
    return r;
  }
  struct TLook {
    std::string Panel;
    TColor PanelColour;
    bool Buttons;  // Button1 and Button9
    bool StatusShown;
    std::string Status;
  };
  static TLook Look(TForm5* F) {
    return {F->panDevState->Caption(), F->panDevState->Color(), F->Button9->Enabled() && F->Button1->Enabled(),
            F->Panel1->Visible(), F->Label1->Caption()};
  }
  static void ExpectLook(TForm5* F, const TLook& L, const char* Step) {
    TLook got = Look(F);
    EXPECT_EQ(got.Panel, L.Panel) << Step;
    EXPECT_EQ(got.PanelColour, L.PanelColour) << Step;
    EXPECT_EQ(got.Buttons, L.Buttons) << Step;
    EXPECT_EQ(got.StatusShown, L.StatusShown) << Step;
    if (L.StatusShown) {
      EXPECT_EQ(got.Status, L.Status) << Step;
    }
  }
};

TEST_F(LogWindowTest, SelkaLogsAreListedDownloadedAndErased) {
  auto ctl = devsim::MakeController(1, {4, 2});
  ctl->CapacityBytes = 6 * 256 * 4;  // a quarter in use
  Bench->PlugSelka(ctl);
  TForm5* f = Open();
  Settle();
  Settle(f);
  f->Show();
  Settle(f);
  ExpectLook(f, {"Контроллер подключен", TColor(0x008000), true, false, ""}, "listed");
  EXPECT_EQ(Items(f), (std::vector<std::string>{"LOG0001.log (1024)       ", "LOG0002.log (512)       "}));
  EXPECT_EQ(f->Gauge1->Progress(), 25);
  Shot(f, "TForm5_listed");

  // nothing chosen yet
  f->Button6->Click();
  Tick(50);
  ExpectLook(f, {"Контроллер подключен", TColor(0x008000), false, true, "Файлы не выбраны!"}, "no choice");
  EXPECT_TRUE(f->Button2->Visible());
  EXPECT_EQ(f->Panel1->Height(), 97);
  f->Button2->Click();

  // both files, one of whose names is taken already
  { std::ofstream(Dir / "LOG00002.log") << "mine"; }
  f->ListView1->Items()->Item(0)->SetSelected(true);
  f->ListView1->Items()->Item(1)->SetSelected(true);
  EXPECT_TRUE(f->Button6->Enabled());
  f->Button6->Click();
  Settle(f);
  EXPECT_EQ(ReadAll(Dir / "LOG00001.log"), Expected(*ctl, 0));
  EXPECT_EQ(ReadAll(Dir / "LOG00002(1).log"), Expected(*ctl, 1));
  EXPECT_EQ(ReadAll(Dir / "LOG00002.log").size(), 4u);  // the user's file is left alone
  EXPECT_TRUE(MemoHas(f, "Имя файла LOG00002.log изменено на LOG00002(1).log"));
  EXPECT_TRUE(MemoHas(f, "Загрузка закончена"));
  ExpectLook(f, {"Контроллер подключен", TColor(0x008000), false, true, "Загрузка файлов закончена!"}, "downloaded");
  EXPECT_EQ(f->ProgressBar1->Position(), 0);
  Shot(f, "TForm5_downloaded");
  f->Button2->Click();
  EXPECT_TRUE(f->Button6->Enabled()) << "the chosen files stay chosen";
  // the folder dialog started in the working folder; now it starts where the logs went
  f->ChooseFolder = [this](std::string& Folder) {
    Starts.push_back(Folder);
    return false;
  };
  f->Button6->Click();
  EXPECT_EQ(Starts, (std::vector<std::string>{GetCurrentDir(), Dir.string()}));

  // the question's default is "Нет": Enter keeps the logs
  const std::function<bool(const std::string&)> answeredYes = f->ConfirmErase;
  f->ConfirmErase = OwnConfirmErase;
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  orvalin_test::Watched([&] { f->Button1->Click(); });
  Settle(f);
  EXPECT_EQ(ctl->Logs.size(), 2u);
  EXPECT_EQ(Items(f).size(), 2u);
  f->ConfirmErase = answeredYes;
  f->Button1->Click();
  Settle(f);
  EXPECT_TRUE(MemoHas(f, "Файлы записи полета очищены!"));
  ExpectLook(f, {"Контроллер подключен", TColor(0x008000), false, true, "Файлы записи полета успешно очищены!"},
             "erased");
  EXPECT_TRUE(Items(f).empty());
  EXPECT_EQ(f->Gauge1->Progress(), 0);
  EXPECT_TRUE(ctl->Logs.empty());
}

// The controller's first log removed after the window listed the files: the download of the first
// says the list changed on the controller, saves nothing, and the window lists the files as they
// stand, its buttons back for the user to choose again.
TEST_F(LogWindowTest, ADownloadWhoseListChangedSaysSoAndListsAgain) {
  auto ctl = devsim::MakeController(1, {2, 3});
  Bench->PlugSelka(ctl);
  TForm5* f = OpenListed(1);
  ASSERT_EQ(Items(f), (std::vector<std::string>{"LOG0001.log (512)       ", "LOG0002.log (768)       "}));
  ctl->RemoveLog(0);
  DownloadFirst(f, 1);
  Settle(f);
  EXPECT_TRUE(MemoHas(f, "Список файлов на контроллере изменился, загрузка прервана"))
      << ::testing::PrintToString(Memo(f));
  EXPECT_FALSE(MemoHas(f, "Загрузка закончена"));
  EXPECT_EQ(Items(f), std::vector<std::string>{"LOG0002.log (768)       "});
  EXPECT_TRUE(fs::is_empty(Dir));
  ExpectLook(f, {"Контроллер подключен", TColor(0x008000), true, false, ""}, "listed again");
  EXPECT_EQ(f->ProgressBar1->Position(), 0);
  Shot(f, "TForm5_list_changed");
}

// "Стереть файлы" erases every log on the controller, whichever are selected: its question says
// so, with how many of the listed logs this window never downloaded whole; "Да" erases them all.
TEST_F(LogWindowTest, TheEraseQuestionSaysEveryLogGoesAndHowManyAreNotDownloaded) {
  struct TCase {
    const char* Name;
    std::vector<int> Downloaded;  // the list items downloaded before the erase
    const char* Counts;
  };
  const TCase Cases[] = {
      {"none downloaded", {}, " (всего: 2, не загружено: 2)"},
      {"one downloaded", {1}, " (всего: 2, не загружено: 1)"},
      {"both downloaded", {0, 1}, " (всего: 2, все загружены)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto ctl = devsim::MakeController(1, {4, 2});
    auto dev = Bench->PlugSelka(ctl);
    TForm5* f = OpenListed(1);
    ASSERT_EQ(Items(f).size(), 2u);
    for (int i : C.Downloaded) {
      for (int k = 0; k < 2; ++k) f->ListView1->Items()->Item(k)->SetSelected(k == i);
      f->Button6->Click();
      Settle(f);
      ASSERT_TRUE(MemoHas(f, "Загрузка закончена"));
      f->Button2->Click();
    }
    // one log of two selected
    for (int k = 0; k < 2; ++k) f->ListView1->Items()->Item(k)->SetSelected(k == 0);
    EraseQuestions.clear();
    f->Button1->Click();
    Settle(f);
    EXPECT_EQ(EraseQuestions, std::vector<std::string>{std::string("Будут стерты все файлы в контроллере") + C.Counts +
                                                       ", а не только выбранные.\rВы уверены что хотите стереть файлы?"});
    EXPECT_TRUE(ctl->Logs.empty()) << "every log goes, the one not selected too";
    EXPECT_TRUE(Items(f).empty());
    Bench->Unplug(dev);
    Pump();
    Link->Hooks.LogLinkUp = Link->Hooks.LogLinkDown = nullptr;
    Link->Hooks.LogPanel = nullptr;
    delete f;
  }
}

// The panel that says a download ended is dismissed from the keyboard as by its "OK": Enter, Space
// or Escape (the buttons under it are grey: nothing else holds the keyboard, and Space must not
// open the window's menu); the window stays, its list taking the keyboard, and the next Escape
// closes it.
TEST_F(LogWindowTest, TheFinishedPanelIsDismissedByEnterSpaceAndEscape) {
  auto ctl = devsim::MakeController(1, {2});
  Bench->PlugSelka(ctl);
  TForm5* f = OpenListed(1);
  ASSERT_EQ(Items(f).size(), 1u);
  struct TKey {
    const char* Name;
    WORD Key;
    const char* Char;
  } const keys[] = {{"Enter", VK_RETURN, "\r"}, {"Space", VK_SPACE, " "}, {"Escape", VK_ESCAPE, "\x1b"}};
  auto press = [](const TKey& K) {
    InjectKey(K.Key, true, K.Char);
    InjectKey(K.Key, false);
    Pump();
  };
  for (const TKey& k : keys) {
    SCOPED_TRACE(k.Name);
    DownloadFirst(f, 1);
    Settle(f);
    ASSERT_TRUE(f->Panel1->Visible());
    ASSERT_EQ(f->Label1->Caption(), "Загрузка файлов закончена!");
    if (k.Key == VK_ESCAPE) Shot(f, "TForm5_finished_panel");
    press(k);
    EXPECT_FALSE(f->Panel1->Visible());
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(GetFocus(), f->ListView1->Handle());
    EXPECT_TRUE(f->Button6->Enabled());
  }
  press(keys[2]);
  EXPECT_FALSE(f->Visible());
}

TEST_F(LogWindowTest, TarvoIsPingedFromTheTimerAndListedAfterFourAnswers) {
  auto modem = Bench->PlugModem(devsim::MakeController(4, {2}));
  TForm5* f = Open();
  Settle();
  f->Show();
  Pump();
  EXPECT_TRUE(f->tmrFindDevice->Enabled());
  const TLook waiting{"Контроллер не подключен", TColor(0x0080FF), false, false, ""};
  const TLook connected{"Контроллер подключен", TColor(0x008000), true, false, ""};
  ExpectLook(f, waiting, "shown");
  for (int ping = 1; ping <= 3; ++ping) {
    Tick(300);
    Settle(f);
    ExpectLook(f, waiting, "answered ping");
  }
  Tick(300);  // the fourth answer connects
  Settle(f);
  ExpectLook(f, connected, "fourth answer");
  EXPECT_TRUE(Wire->ControllerConnected.load());
  Tick(300);  // the next tick lists
  Settle(f);
  EXPECT_EQ(Items(f), (std::vector<std::string>{"TLOG001.log (512)       "}));
  // the Tarvo goes quiet: five misses count down, the sixth drops the connection
  modem->TarvoPowered = false;
  for (int miss = 1; miss <= 5; ++miss) {
    Tick(300);
    Settle(f);
    ExpectLook(f, connected, "miss");
  }
  Tick(300);
  Settle(f);
  ExpectLook(f, waiting, "sixth miss");
  EXPECT_TRUE(Items(f).empty());
  EXPECT_FALSE(Wire->ControllerConnected.load());
  // the modem unplugged: the window says so
  Bench->Unplug(modem);
  Pump();
  EXPECT_EQ(f->panDevState->Caption(), "Не подключен USB модем");
  EXPECT_EQ(f->panDevState->Color(), TColor(0xFF00FF));
}

TEST_F(LogWindowTest, DownloadFaults) {
  struct TCase {
    const char* Name;
    int DropAtBlock;      // the request for this block gets no reply (-1: none)
    int BadCrcRepeats;    // block 2 served with a bad CRC this many times
    bool Ok;
    bool Morvin = false;   // the Morvin, answering in input reports
    int LateFrom = -1;     // the first request for this block and the next is answered 150 ms late
  } cases[] = {
      {"missing reply", 3, 0, true},
      {"bad CRC once", -1, 1, true},
      {"bad CRC five times", -1, 5, true},
      {"bad CRC six times", -1, 6, false},
      {"Morvin: late replies, the second queued behind the first", -1, 0, true, true, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    auto ctl = devsim::MakeController(c.Morvin ? 2 : 1, {4});
    if (c.BadCrcRepeats) {
      ctl->BadCrcOffsets = {100};
      ctl->BadCrcRepeats = c.BadCrcRepeats;
    }
    int dropped = 0;
    if (c.DropAtBlock >= 0)
      ctl->Ignore = [&dropped, c](const uint8_t* Q) {
        return Q[4] == 7 && Q[5] == 3 && Q[10] == uint8_t(c.DropAtBlock * 50) && dropped++ == 0;
      };
    std::map<uint32_t, int> asked;
    if (c.LateFrom >= 0)
      ctl->LateBy = [&asked, c](const uint8_t* Q) {
        if (Q[4] != 7 || Q[5] != 3) return 0;
        uint32_t Offset = uint32_t(Q[7]) << 24 | uint32_t(Q[8]) << 16 | uint32_t(Q[9]) << 8 | Q[10];
        int Block = int(Offset / 50);
        return ++asked[Offset] == 1 && (Block == c.LateFrom || Block == c.LateFrom + 1) ? 150 : 0;
      };
    auto dev = c.Morvin ? Bench->PlugMorvin(ctl) : Bench->PlugSelka(ctl);
    TForm5* f = Open();
    Settle();
    f->Show();
    Settle(f);
    ASSERT_EQ(Items(f).size(), 1u);
    f->ListView1->Items()->Item(0)->SetSelected(true);
    f->Button6->Click();
    Settle(f);
    if (c.Ok) {
      EXPECT_EQ(ReadAll(Dir / "LOG00001.log"), Expected(*ctl, 0));
      EXPECT_TRUE(MemoHas(f, "Загрузка закончена"));
    } else {
      EXPECT_FALSE(fs::exists(Dir / "LOG00001.log"));
      EXPECT_TRUE(MemoHas(f, "Ошибка загрузки файла: блок 2, смещение 100"));
      EXPECT_FALSE(MemoHas(f, "Загрузка закончена"));
      EXPECT_EQ(f->ProgressBar1->Position(), 0);
    }
    EXPECT_FALSE(f->WorkerRunning());
    Bench->Unplug(dev);
    Pump();
    Link->Hooks.LogLinkUp = Link->Hooks.LogLinkDown = nullptr;
    Link->Hooks.LogPanel = nullptr;
    delete f;
  }
}

// The window as the user drives it, over a wire that keeps every reply and shows each when it
// falls due: replies 150, 700 and 1,500 ms late (later than any wait) and the previous report
// sent again, on each model's own path. The file on disk is the controller's bytes; or, when the
// controller falls silent, the window names the block that failed and no file stands under the
// log's name.
TEST_F(LogWindowTest, DownloadOverAFaultyWireIsExactOrNamesTheBlock) {
  struct TCase {
    const char* Name;
    int Model;       // 1 Selka, 4 Tarvo through the modem, 2 Morvin
    int SilentFrom;  // no reply from this block on (-1: answers throughout)
  } cases[] = {
      {"Selka", 1, -1},          {"Tarvo", 4, -1},          {"Morvin", 2, -1},
      {"Selka, silent", 1, 150}, {"Tarvo, silent", 4, 150}, {"Morvin, silent", 2, 150},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    auto ctl = devsim::MakeController(c.Model, {64});
    std::map<uint32_t, int> asked;
    auto block = [](const uint8_t* Q) {
      return int((uint32_t(Q[7]) << 24 | uint32_t(Q[8]) << 16 | uint32_t(Q[9]) << 8 | Q[10]) / 50);
    };
    auto isBlock = [](const uint8_t* Q) { return Q[1] == 3 && Q[4] == 7 && Q[5] == 3; };
    ctl->OnRequest = [&](const uint8_t* Q) {
      if (isBlock(Q)) ++asked[uint32_t(block(Q))];
    };
    ctl->LateBy = [&](const uint8_t* Q) {
      if (!isBlock(Q) || asked[uint32_t(block(Q))] != 1) return 0;
      switch (block(Q)) {
        case 10:
          return 1500;
        case 40:
          return 150;
        case 70:
          return 700;
        case 100:
          return 150;
        default:
          return 0;
      }
    };
    ctl->RepeatPrevious = [&](const uint8_t* Q) { return isBlock(Q) && block(Q) == 120 && asked[120] == 1; };
    ctl->Ignore = [&](const uint8_t* Q) { return isBlock(Q) && c.SilentFrom >= 0 && block(Q) >= c.SilentFrom; };
    auto dev = c.Model == 1 ? Bench->PlugSelka(ctl) : c.Model == 4 ? Bench->PlugModem(ctl) : Bench->PlugMorvin(ctl);
    TForm5* f = OpenListed(c.Model);
    ASSERT_EQ(Items(f).size(), 1u);
    DownloadFirst(f, c.Model);
    Settle(f);
    const std::string name = controller::LogFileShortName(1, c.Model == 4);
    auto full = Expected(*ctl, 0);
    if (c.SilentFrom < 0) {
      EXPECT_EQ(ReadAll(Dir / name), full);
      EXPECT_TRUE(MemoHas(f, "Загрузка закончена"));
    } else {
      EXPECT_FALSE(fs::exists(Dir / name));
      EXPECT_TRUE(MemoHas(f, "Ошибка загрузки файла: блок 150, смещение 7500"));
      EXPECT_FALSE(MemoHas(f, "Загрузка закончена"));
      auto kept = ReadAll(Dir / (name.substr(0, name.size() - 4) + ".incomplete.log"));
      // the proven beginning of the file, which ends before the failed block
      EXPECT_LE(kept.size(), 7500u);
      EXPECT_TRUE(std::equal(kept.begin(), kept.end(), full.begin()));
    }
    // a job the last tick started (the modem's ping) must not meet the device's hooks going
    PumpUntil([f] { return !f->WorkerRunning(); });
    ctl->OnRequest = nullptr;
    ctl->LateBy = nullptr;
    ctl->RepeatPrevious = nullptr;
    ctl->Ignore = nullptr;
    Bench->Unplug(dev);
    Pump();
    Link->Hooks.LogLinkUp = Link->Hooks.LogLinkDown = nullptr;
    Link->Hooks.LogPanel = nullptr;
    delete f;
  }
}

// A whole 1,460-block log as the simulator switch gives it ("morvin:twice=2:log=1460"), downloaded
// through the window's buttons over an input-report stack that sends every reply twice (the copy
// 2 ms later) and one that sends the previous report again before every reply: the file under the
// log's name is the controller's bytes, and the window says the download ended. The Morvin, whose
// input reports these stacks repeat, under both (each 40-70 s of real time under the sanitizer);
// the Selka and the Tarvo, on feature reports, under the previous report shown before each reply,
// the one of the two that could show a poll an older block.
// A suite of its own: CTest runs it beside the rest of the window's tests.
class LogWindowWholeLogTest : public LogWindowTest {};

TEST_F(LogWindowWholeLogTest, AWholeLogOverAStackThatRepeatsReportsIsSavedByteForByte) {
  struct TCase {
    const char* List;
    int Model;  // 1 Selka, 4 Tarvo through the modem, 2 Morvin
  } cases[] = {
      {"morvin:twice=2:log=1460", 2},
      {"morvin:previous=1:log=1460", 2},
      {"selka:previous=1:log=1460", 1},
      {"tarvo:previous=1:log=1460", 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.List);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    const devsim::TDeviceList plugged = devsim::PlugDeviceList(*Bench, c.List, 0);
    ASSERT_TRUE(plugged.RefusedFaults.empty());
    const auto ctl = plugged.Devices.at(0)->Controller();
    TForm5* f = OpenListed(c.Model);
    ASSERT_EQ(Items(f).size(), 1u);
    const uint64_t simStart = Clock.Now();
    const auto realStart = std::chrono::steady_clock::now();
    DownloadFirst(f, c.Model);
    // A whole log on the Morvin's input reports costs about as much real time as simulated under
    // the sanitizer on a loaded machine (40-70 s): more than the usual bound.
    PumpUntil([f] { return !f->WorkerRunning(); }, std::chrono::seconds(300));
    Tick(50);  // the status panel's timer
    const std::string name = controller::LogFileShortName(1, c.Model == 4);
    const auto full = Expected(*ctl, 0);
    ASSERT_EQ(full.size(), 1460u * 50);
    EXPECT_EQ(ReadAll(Dir / name), full);
    EXPECT_TRUE(MemoHas(f, "Загрузка закончена"));
    EXPECT_EQ(f->Label1->Caption(), "Загрузка файлов закончена!");
    // nothing beside it: no partial or incomplete file
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
    std::printf("%-28s 1,460 blocks: %6.1f s simulated, %5.1f s real\n", c.List, double(Clock.Now() - simStart) / 1000,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count());
    PumpUntil([f] { return !f->WorkerRunning(); });
    for (auto& dev : plugged.Devices) Bench->Unplug(dev);
    Pump();
    Link->Hooks.LogLinkUp = Link->Hooks.LogLinkDown = nullptr;
    Link->Hooks.LogPanel = nullptr;
    delete f;
  }
}

TEST_F(LogWindowTest, UnplugDuringADownloadEndsItAndTheDeviceIsFoundAgain) {
  auto ctl = devsim::MakeController(1, {40});
  auto dev = Bench->PlugSelka(ctl);
  TForm5* f = OpenListed(1);
  ASSERT_EQ(Items(f).size(), 1u) << testing::PrintToString(Memo(f)) << " " << f->panDevState->Caption();
  int blocks = 0;
  ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 7 && Q[5] == 3 && ++blocks == 20) Bench->Unplug(dev);
  };
  f->ListView1->Items()->Item(0)->SetSelected(true);
  f->Button6->Click();
  Settle(f);
  // the block that failed is the one asked while the controller went
  EXPECT_TRUE(MemoHas(f, "Ошибка загрузки файла: блок 19, смещение 950"));
  EXPECT_FALSE(fs::exists(Dir / "LOG00001.log"));
  // the link went down: the window says so and empties its list
  EXPECT_EQ(f->panDevState->Caption(), "Не подключен USB модем");
  EXPECT_TRUE(Items(f).empty());
  EXPECT_EQ(Wire->CurrentDevice.load(), nullptr);
  // plugged in again: found by the device search, listed again
  ctl->OnRequest = nullptr;
  Bench->PlugSelka(ctl);
  Settle();
  Settle(f);
  EXPECT_EQ(f->panDevState->Caption(), "Контроллер подключен");
  EXPECT_EQ(Items(f).size(), 1u);
}

// The device, or the modem, pulled out and plugged back in within a second (a loose plug): the
// window starts over as for a new device. The Tarvo is connected again only by answers after the
// re-plug, counted from none (the few pings missed while the modem was out would not have counted
// the connection down), and its files are listed again; a USB controller's are listed at once.
TEST_F(LogWindowTest, AReplugWithinASecondStartsTheConnectionOver) {
  struct TCase {
    const char* Name;
    int Model;  // 4 Tarvo through the modem, 1 Selka, 2 Morvin
  } cases[] = {{"Tarvo", 4}, {"Selka", 1}, {"Morvin", 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool modem = c.Model == 4;
    auto ctl = devsim::MakeController(c.Model, {2});
    auto plug = [&] {
      return c.Model == 1 ? Bench->PlugSelka(ctl) : modem ? Bench->PlugModem(ctl) : Bench->PlugMorvin(ctl);
    };
    auto dev = plug();
    TForm5* f = Open();
    Settle();
    f->Show();
    Settle(f);
    auto pingUntilListed = [&] {
      for (int tick = 0; tick < 6 && modem && Items(f).empty(); ++tick) {
        Tick(300);
        Settle(f);
      }
    };
    pingUntilListed();
    ASSERT_EQ(Items(f).size(), 1u);
    ASSERT_EQ(f->panDevState->Caption(), "Контроллер подключен");
    Bench->Unplug(dev);
    Pump();
    Tick(300);  // a ping while the modem is out
    Settle(f);
    dev = plug();
    Settle();
    if (modem) {
      ExpectLook(f, {"Контроллер не подключен", TColor(0x0080FF), true, false, ""}, "plugged back in");
      EXPECT_FALSE(Wire->ControllerConnected.load());
      EXPECT_TRUE(Items(f).empty());
      EXPECT_TRUE(f->tmrFindDevice->Enabled()) << "the pings go on";
    }
    Settle(f);
    pingUntilListed();
    EXPECT_EQ(Items(f).size(), 1u);
    EXPECT_EQ(f->panDevState->Caption(), "Контроллер подключен");
    EXPECT_EQ(f->panDevState->Color(), TColor(0x008000));
    PumpUntil([f] { return !f->WorkerRunning(); });
    Bench->Unplug(dev);
    Pump();
    Link->Hooks.LogLinkUp = Link->Hooks.LogLinkDown = nullptr;
    Link->Hooks.LogPanel = nullptr;
    delete f;
  }
}

// Through the modem the window pings every 300 ms: a click while the ping runs is taken when the
// ping ends (the list, the download confirmed in its folder dialog). A click while a download
// runs is not queued behind it: the window says so, and the download goes on to its end.
TEST_F(LogWindowTest, AClickDuringThePingIsTakenWhenThePingEnds) {
  auto ctl = devsim::MakeController(4, {3});
  auto dev = Bench->PlugModem(ctl);
  TForm5* f = Open();
  Settle();
  f->Show();
  Settle(f);
  for (int tick = 0; tick < 6 && Items(f).empty(); ++tick) {
    Tick(300);
    Settle(f);
  }
  ASSERT_EQ(Items(f).size(), 1u);
  TGate gate;
  std::atomic<bool> holdPing{true};
  std::atomic<int> listings{0};
  ctl->OnRequest = [&](const uint8_t* Q) {
    if (Q[4] == 7 && Q[5] == 1) ++listings;
    const bool ping = Q[4] == 8 && Q[5] == 1, block = Q[4] == 7 && Q[5] == 3;
    if (holdPing ? ping : block) gate.Hold();
  };
  // the timer's ping, held at the controller while the user clicks
  auto clickDuringPing = [&](const std::function<void()>& Click) {
    gate.Arm();
    Tick(300);
    PumpUntil([&] { return gate.Reached.load(); });
    ASSERT_TRUE(f->WorkerRunning());
    Click();
    gate.Release();
    Settle(f);
    Tick(300);  // the next tick takes the click's job
    Settle(f);
  };
  const int listed = listings;
  ASSERT_NO_FATAL_FAILURE(clickDuringPing([&] { f->Button9->Click(); }));
  EXPECT_EQ(listings, listed + 1);
  ASSERT_EQ(Items(f).size(), 1u);

  f->ListView1->Items()->Item(0)->SetSelected(true);
  ASSERT_NO_FATAL_FAILURE(clickDuringPing([&] { f->Button6->Click(); }));
  EXPECT_EQ(ReadAll(Dir / controller::LogFileShortName(1, true)), Expected(*ctl, 0));
  EXPECT_FALSE(MemoHas(f, "Контроллер занят, повторите команду"));
  f->Button2->Click();

  // a download held at its first block: the list asked meanwhile is refused in words
  fs::remove(Dir / controller::LogFileShortName(1, true));
  holdPing = false;
  gate.Arm();
  f->Button6->Click();
  Tick(300);
  PumpUntil([&] { return gate.Reached.load(); });
  f->Button9->Click();
  EXPECT_TRUE(MemoHas(f, "Контроллер занят, повторите команду"));
  gate.Release();
  Settle(f);
  Tick(300);
  Settle(f);
  EXPECT_EQ(ReadAll(Dir / controller::LogFileShortName(1, true)), Expected(*ctl, 0));
  // (each download asks the summary before its blocks and again before its file is put in place)
  EXPECT_EQ(listings, listed + 1 + 2 * 2) << "nothing was left pending";
  ctl->OnRequest = nullptr;
  Bench->Unplug(dev);
  Pump();
}

// The list shows its file names in columns 180 pixels wide.
// A controller plugged in that the user may not open (no udev rule for /dev/hidraw) is told in
// the window the user opened for it, not only in the main window's list: the line that stands
// when the window shows, and a device refused while it is open. It goes with the device.
TEST_F(LogWindowTest, ARefusedDeviceIsToldInTheWindowWithItsUdevRule) {
  // how often the refusal is told, in lines that the message list shows whole
  auto Told = [](TForm5* F) {
    std::string All;
    for (const std::string& L : Memo(F)) {
      EXPECT_LE(L.size(), 2 * controller::RefusalLineLength) << L;  // two bytes a Cyrillic letter
      All += L + " ";
    }
    int N = 0;
    for (size_t At = All.find("не открывается для записи"); At != std::string::npos;
         At = All.find("не открывается для записи", At + 1)) {
      EXPECT_NE(All.find("KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\"", At), std::string::npos) << All;
      EXPECT_NE(All.find("70-orvalin.rules", At), std::string::npos) << All;
      ++N;
    }
    return N;
  };
  TForm5* F = Open();
  F->Show();
  Pump();
  auto Locked = std::make_shared<devsim::TSimDevice>(devsim::TSimDevice::Selka, devsim::MakeController(1));
  Locked->AllowReadWrite = false;
  VirtualHidPlug(Locked);
  for (int I = 0; I < 3; ++I) Settle();
  EXPECT_EQ(Told(F), 1) << "found while the window is open: " << ::testing::PrintToString(Memo(F));
  EXPECT_EQ(F->panDevState->Caption(), "Контроллер не подключен");
  F->Close();
  F->Show();
  Pump();
  EXPECT_EQ(Told(F), 1) << "shown again: " << ::testing::PrintToString(Memo(F));
  Shot(F, "TForm5_refused_device");
  VirtualHidUnplug(Locked);
  for (int I = 0; I < 3; ++I) Settle();
  F->Close();
  F->Show();
  Pump();
  EXPECT_EQ(Told(F), 0) << "the device went: " << ::testing::PrintToString(Memo(F));
}

TEST_F(LogWindowTest, TheListsColumnsAre180PixelsWide) {
  TForm5* F = Open();
  F->Show();
  Pump();
  EXPECT_EQ(int(SendMessageA(F->ListView1->Handle(), LVM_GETCOLUMNWIDTH, 0, 0)), 180);
}

// The program's end while a download runs asks whether to stop it; the default answer lets it
// finish, whole under its name, and the program running. A listing asks nothing.
TEST_F(LogWindowTest, TheProgramsEndDuringADownloadAsksWhetherToStopIt) {
  auto ctl = devsim::MakeController(1, {4});
  Bench->PlugSelka(ctl);
  TForm5* f = OpenListed(1);
  int Asked = 0;
  f->AskStopDownload = [&] {
    ++Asked;
    return false;
  };
  TGate Gate;
  struct TCase {
    const char* Name;
    std::function<void()> Start;
    int Questions;
  };
  const TCase Cases[] = {
      {"listing", [f] { f->Button9->Click(); }, 0},
      {"download", [f] { DownloadFirst(f, 1); }, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Asked = 0;
    HoldListingOrDownload(*ctl, Gate, C.Questions > 0);
    Gate.Arm();
    C.Start();
    ServeUntilHeld(Gate, "the job to be held");
    EXPECT_EQ(controller::MayStopUnfinishedJobs(), C.Questions == 0);
    EXPECT_EQ(Asked, C.Questions);
    Gate.Release();
    Settle(f);
    f->Button2->Click();
  }
  EXPECT_EQ(ReadAll(Dir / "LOG00001.log"), Expected(*ctl, 0));
  EXPECT_TRUE(controller::MayStopUnfinishedJobs());
  EXPECT_EQ(Asked, 1) << "no download runs: nothing is asked";
  ctl->OnRequest = nullptr;
}

// The window's own close during a download (its title bar's close, Escape) asks whether to stop
// it, as the program's end does. "Нет" lets it finish, whole under its name, the window open until
// then, and the close follows; "Да" stops it before its next block and closes the window: what arrived stays as the incomplete
// file, nothing under the final name. A listing closes without a word.
TEST_F(LogWindowTest, TheWindowsCloseDuringADownloadAsksWhetherToStopIt) {
  auto ctl = devsim::MakeController(1, {4});
  Bench->PlugSelka(ctl);
  TForm5* f = OpenListed(1);
  TGate Gate;
  auto CloseBox = [f] { SendMessageA(f->Handle(), WM_CLOSE, 0, 0); };
  auto Escape = [f] {
    f->Button9->SetFocus();
    orvalin_test::Key(VK_ESCAPE, "\x1b");
    Pump();
  };
  struct TCase {
    const char* Name;
    bool Download;  // a listing otherwise
    std::function<void()> Leave;
    int Answer;  // the question's, or 0: none is asked
  };
  const TCase Cases[] = {
      {"close box, Нет", true, CloseBox, IDNO},   {"Escape, Нет", true, Escape, IDNO},
      {"close box, Да", true, CloseBox, IDYES},   {"Escape, Да", true, Escape, IDYES},
      {"listing, close box", false, CloseBox, 0},
  };
  static std::function<void()> Step;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    f->Show();
    Settle(f);
    f->Button2->Click();
    HoldListingOrDownload(*ctl, Gate, C.Download);
    Gate.Arm();
    if (C.Download) DownloadFirst(f, 1);
    else f->Button9->Click();
    ServeUntilHeld(Gate, "the job to be held");
    // the question as the user meets it: the window's own box, answered from inside its loop
    int Asked = 0;
    Step = [&] {
      HWND Box = FindWindowA("#32770", "Запрос действия");
      if (!Box || !IsWindowVisible(Box)) return;
      if (Asked++ == 0 && C.Answer == IDNO) ShotAsking(f->Handle(), Box, "TForm5_asks_to_stop_the_download");
      PostMessageA(Box, WM_COMMAND, WPARAM(C.Answer), 0);
    };
    const UINT_PTR Steps = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR, DWORD) {
      if (Step) Step();
    });
    HoldMessageClock(false);
    orvalin_test::WatchedSteps([&] {
      C.Leave();
      return 0;
    });
    HoldMessageClock(true);
    KillTimer(nullptr, Steps);
    Step = nullptr;
    EXPECT_EQ(f->Visible(), C.Answer == IDNO);
    Gate.Release();
    Settle(f);
    Tick(100);
    EXPECT_EQ(Asked, C.Answer ? 1 : 0);
    EXPECT_FALSE(f->Visible()) << "the close asked for is forgotten";
    if (!C.Download) continue;
    const std::vector<uint8_t> Whole = Expected(*ctl, 0);
    if (C.Answer == IDNO) {
      EXPECT_EQ(ReadAll(Dir / "LOG00001.log"), Whole);
      continue;
    }
    EXPECT_TRUE(MemoHas(f, "Загрузка прервана")) << ::testing::PrintToString(Memo(f));
    EXPECT_FALSE(fs::exists(Dir / "LOG00001.log"));
    for (const auto& F : fs::directory_iterator(Dir)) EXPECT_NE(F.path().extension(), ".part") << F.path();
    const std::vector<uint8_t> Kept = ReadAll(Dir / "LOG00001.incomplete.log");
    EXPECT_FALSE(Kept.empty());
    EXPECT_LT(Kept.size(), Whole.size());
    EXPECT_TRUE(std::equal(Kept.begin(), Kept.end(), Whole.begin())) << "what arrived, as it arrived";
  }
  ctl->OnRequest = nullptr;
}

}  // namespace
