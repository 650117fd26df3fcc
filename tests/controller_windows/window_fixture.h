#pragma once
// The controller windows on the headless screen against the simulated devices of
// tests/support/devsim: the HID component and the link as the main window wires them, the window
// system as the link's UI dispatcher (workers reach the windows through TThread::Synchronize and
// the deferred calls), and the tests' clock, so that the link's waits and the devices' delays cost
// no real time. Timers are stepped with AdvanceMessageClock; a worker's end is awaited, with a
// bound, while the UI thread serves its calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "assets/embedded.h"
#include "classlib/threads.h"
#include "common/remembered_folders.h"
#include "controller/hid_controller.h"
#include "controller/link.h"
#include "controller/link_fixture.h"  // the tests' clock
#include "controller/settings_coding.h"
#include "controller/ui_dispatch.h"
#include "controller/windows/balloons.h"
#include "controller/windows/link_window.h"
#include "controller/windows/settings_window_kit.h"
#include "platform/user/display_backend.h"
#include "skin/core/animations.h"
#include "support/devsim/devsim.h"
#include "support/screen/program_screen.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/support/ui/ppm.h"
#include "tests/test_watchdog.h"

class ControllerWindowTest : public VisualTest, public TSimulatedLink {
protected:
  // The windows as the test suite looks at them: plain class-library windows, or in the
  // program's skin with the skinned controls.
  enum class TWindowLook { Plain, ProgramSkin };
  explicit ControllerWindowTest(TWindowLook Look = TWindowLook::Plain) : FLook(Look) {}

  void SetUp() override {
    VisualTest::SetUp();
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view Data = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (Data.empty()) return std::nullopt;
      return std::string(Data);
    });
    if (FLook == TWindowLook::ProgramSkin) Skin = orvalin_support::StartProgramSkin();
    skin::SetAnimationSleep([](int) {});
    // Timers fire when the test steps them, never because the machine ran the test slowly.
    HoldMessageClock(true);
    controller::InstallUiDispatcher(nullptr);  // Pump runs the UI thread's deferred calls
    MainLines.clear();
    controller::WindowHost().ConnectionLine = [this](const std::string& L) { MainLines.push_back(L); };
    StartLink();
    Link->Hooks.ConnectionMessage = [this](const std::string& S) { ConnectionLines.push_back(S); };
    Dir = std::filesystem::temp_directory_path() / ("orvalin_windows_" + std::to_string(getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    SetFolderStore({});  // the dialogs start where no earlier test left them
  }
  void TearDown() override {
    Settle();
    ctlwin::Balloons().Unbind();
    VisualTest::TearDown();  // the windows wait for their workers
    controller::WindowHost() = {};  // no worker reads it any more
    PumpMessagesUntilIdle();
    Link.reset();
    Hid.reset();
    controller::RemoveUiDispatcher();
    Bench.reset();
    skin::SetAnimationSleep(nullptr);
    HoldMessageClock(false);
    Skin.reset();
    SetLayoutProvider(nullptr);
    TTestClock::Uninstall();
    std::filesystem::remove_all(Dir);
  }
  // Runs what the UI thread has to do: synchronised, queued and deferred calls, messages.
  static void Pump() {
    for (int i = 0; i < 3; ++i) {
      Application->ProcessMessages();
      CheckSynchronize();
      controller::RunDeferredUiCalls();
      PumpMessagesUntilIdle();
    }
  }
  // Serves the UI thread until Done holds (a window's worker has ended, say); gives up with a
  // message after a bound far beyond any worker's time.
  template <class F>
  static void PumpUntil(F Done, std::chrono::seconds Limit = std::chrono::seconds(60)) {
    orvalin_test::SpinUntil(
        "a window's worker to end", [&] { return bool(Done()); },
        [] {
          CheckSynchronize(1);
          controller::RunDeferredUiCalls();
          Application->ProcessMessages();
          PumpMessagesUntilIdle();
        },
        Limit);
    Pump();
  }
  // Device changes, then the device-search timer, as the main window runs them.
  void Settle() {
    Pump();
    if (Link) Link->tmrFindDeviceTimer();
    Pump();
  }
  // With ORVALIN_SHOT_DIR set, the window and the question over it as the screen shows them.
  static void ShotAsking(HWND Window, HWND Box, const char* Name) {
    const std::string Path = orvalin_test::ShotPath(Name);
    if (Path.empty()) return;
    RECT A, B, U;
    GetWindowRect(Window, &A);
    GetWindowRect(Box, &B);
    UnionRect(&U, &A, &B);
    const uint32_t *PA = nullptr, *PB = nullptr;
    int WA = 0, HA = 0, WB = 0, HB = 0;
    if (!GetWindowSurface(Window, &PA, &WA, &HA) || !GetWindowSurface(Box, &PB, &WB, &HB)) return;
    orvalin_test::WritePpmOf(Path, U.right - U.left, U.bottom - U.top, [&](int X, int Y) -> uint32_t {
      const int SX = X + U.left, SY = Y + U.top;
      if (SX >= B.left && SX - B.left < WB && SY >= B.top && SY - B.top < HB)
        return PB[size_t(SY - B.top) * size_t(WB) + size_t(SX - B.left)];
      if (SX >= A.left && SX - A.left < WA && SY >= A.top && SY - A.top < HA)
        return PA[size_t(SY - A.top) * size_t(WA) + size_t(SX - A.left)];
      return 0x808080;
    });
  }
  // Steps the message clock (timers fire), one timer period at a time.
  static void Tick(uint32_t Ms) {
    AdvanceMessageClock(Ms);
    Pump();
  }
  // A simulated controller of Model (as devsim numbers them) whose settings blocks 1..Count, as
  // Block gives them, hold Values (the defaults where none is given).
  static std::shared_ptr<devsim::TSimController> ControllerWith(int Model,
                                                                const controller::TSettingsBlock& (*Block)(int),
                                                                int Count, const controller::TSettingsValues& Values) {
    auto C = devsim::MakeController(Model);
    for (int B = 1; B <= Count; ++B) {
      std::vector<uint8_t> Data(size_t(Block(B).Size));
      const controller::TSettingsBlock* One[] = {&Block(B)};
      controller::TSettingsValues V = controller::DefaultSettings(One);
      for (auto& [K, X] : Values) V[K] = X;
      controller::EncodeBlock(Block(B), V, Data.data());
      C->Blocks[B] = Data;
    }
    return C;
  }
  // Answers the window's dialogs and questions as the tests say.
  void HookPrompts(ctlwin::TWindowPrompts& P) {
    P.Ask = [this](const std::string& Text, const std::string&, UINT) {
      Asked.push_back(Text);
      return Answer;
    };
    P.RunDialog = [this](TOpenDialog& D) {
      Dialogs.push_back(D.FileName);
      Folders.push_back(D.InitialDir);
      if (NextFile.empty()) return false;
      D.FileName = NextFile;
      return true;
    };
    P.ShowNotice = [this](TForm*) { ++Notices; };
  }
  // What a settings window offers for its close question's cases; a window without a
  // controller has no Read, Write or Fail (its cases start from Create instead).
  struct TChangeMarkSteps {
    std::function<void()> Read, Write, Fail, Create, Open, Type, Tick, Save, SaveAs;
  };
  // Closing asks about changes only after the user's own edits: settings read from the
  // controller (the switches' handlers run as they go in) or opened from a file are none, and a
  // write or a save that went through leaves none. Begin and End surround each case.
  void ExpectCloseAsksOnlyAfterEdits(TForm* Window, const TChangeMarkSteps& S, const std::function<void()>& Begin,
                                     const std::function<void()>& End) {
    const auto Start = S.Read ? S.Read : S.Create;
    struct TCase {
      const char* Name;
      std::vector<std::function<void()>> Steps;
      bool Asks;
    };
    std::vector<TCase> Cases = {
        {"opened file", {S.Open}, false},
        {"value typed", {Start, S.Type}, true},
        {"switch ticked", {Start, S.Tick}, true},
        {"value typed, then saved", {Start, S.Type, S.Save}, false},
        {"value typed, then saved as", {S.Open, S.Type, S.SaveAs}, false},
    };
    if (S.Read) {
      Cases.push_back({"read", {S.Read}, false});
      Cases.push_back({"read that stops after block 1", {S.Fail, S.Read}, false});
      Cases.push_back({"value typed, then read again", {Start, S.Type, S.Read}, false});
      Cases.push_back({"value typed, then written", {Start, S.Type, S.Write}, false});
      Cases.push_back({"value typed, then a write that fails", {Start, S.Type, S.Fail, S.Write}, true});
    }
    for (const TCase& C : Cases) {
      SCOPED_TRACE(C.Name);
      Begin();
      if (HasFatalFailure()) return;
      for (auto& Step : C.Steps) Step();
      Asked.clear();
      Answer = IDNO;
      Window->Close();
      Pump();
      Answer = IDYES;
      EXPECT_EQ(std::count(Asked.begin(), Asked.end(), "Настройки были изменены.\rСохранить настройки в файл?"),
                C.Asks ? 1 : 0)
          << ::testing::PrintToString(Asked);
      EXPECT_FALSE(Window->Visible());
      End();
    }
  }
  // Types a number ("12", "0,99", "-0,3") into a value control as the user does (its text
  // selected first).
  void Type(skin::TkDecimalSpinEdit* E, const std::string& Text) {
    E->SetFocus();
    E->SelectAll();
    Pump();
    for (char Ch : Text) {
      const UINT Vk = Ch == ',' ? 0xBC : Ch == '-' ? VK_SUBTRACT : UINT(Ch);  // the comma key, the minus key
      InjectKey(Vk, true, std::string(1, Ch));
      InjectKey(Vk, false);
      Pump();
    }
  }
  // A value typed into a field and the bytes a write then leaves in the controller's block
  // data; no bytes: the write is refused and sends nothing.
  struct TFieldBytes {
    const char* Control;
    const char* Typed;
    int Block, Offset;
    std::vector<uint8_t> Bytes;
  };
  // Types each value as the user does, writes with Write, and compares the controller's blocks:
  // exactly the field's bytes change, or (refused) nothing does and the field is named; a
  // refused value is then typed back as it was.
  void ExpectFieldBytes(ctlwin::TSettingsControls& Fields, devsim::TSimController& Device,
                        std::span<const TFieldBytes> Cases, const std::function<void()>& Write) {
    for (const TFieldBytes& C : Cases) {
      SCOPED_TRACE(std::string(C.Control) + " " + C.Typed);
      skin::TkDecimalSpinEdit* E = Fields.Value(C.Control);
      const std::string Before = E->Text();
      auto Expected = Device.Blocks;
      Type(E, C.Typed);
      Asked.clear();
      Write();
      if (C.Bytes.empty()) {
        EXPECT_EQ(E->Color(), ctlwin::FieldLightRed);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].rfind(std::string(ctlwin::WriteRefusedText) + "\rНедопустимое значение: «", 0), 0u)
            << Asked[0];
        EXPECT_EQ(Device.Blocks, Expected);
        Type(E, Before);
        continue;
      }
      EXPECT_EQ(E->Color(), ctlwin::FieldWhite);
      EXPECT_TRUE(Asked.empty());
      std::copy(C.Bytes.begin(), C.Bytes.end(), Expected[C.Block].begin() + C.Offset);
      EXPECT_EQ(Device.Blocks, Expected);
    }
  }
  // Holds a window's worker in the middle of its job, so that the test can click while the job
  // runs: a simulated device's request hook calls Hold (on the worker's thread); once armed, the
  // worker waits there until the test, having seen it arrive (Reached), lets it go (Release).
  struct TGate {
    std::atomic<bool> Armed{false}, Reached{false}, Released{false};
    void Hold() {
      if (!Armed.exchange(false)) return;
      Reached = true;
      orvalin_test::SpinUntil(
          "the test to let the worker go", [this] { return Released.load(); }, [] { std::this_thread::yield(); });
    }
    void Arm() {
      Reached = Released = false;
      Armed = true;
    }
    void Release() { Released = true; }
  };
  // Serves the worker's synchronised and deferred calls, but no window messages (a window's timer
  // must not tick meanwhile), until it is held at Gate; What names the wait should it time out.
  static void ServeUntilHeld(const TGate& Gate, const char* What) {
    orvalin_test::SpinUntil(
        What, [&] { return Gate.Reached.load(); },
        [] {
          CheckSynchronize(1);
          controller::RunDeferredUiCalls();
        });
  }
  static std::vector<std::string> LinesOf(TStrings* S) {
    std::vector<std::string> L;
    for (int I = 0; I < S->Count(); ++I) L.push_back(S->Strings(I));
    return L;
  }
  // A scratch file in the test's own folder.
  std::string ScratchFile(const std::string& Name) const { return (Dir / Name).string(); }

  std::unique_ptr<skin::TkSkinManager> Skin;
  std::vector<std::string> ConnectionLines;  // what the link reports to the main window's list
  std::vector<std::string> MainLines;        // what the windows write to the main window's list
  std::filesystem::path Dir;                 // the test's own folder
  std::vector<std::string> Asked;
  int Answer = IDYES;
  std::string NextFile;              // what the next file dialog returns ("" cancels)
  std::vector<std::string> Dialogs;  // the file names the dialogs were opened with
  std::vector<std::string> Folders;  // and the folders they started in
  int Notices = 0;

private:
  TWindowLook FLook;
};
