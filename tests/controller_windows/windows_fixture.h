#pragma once
// The controller windows on the headless screen, with the simulated devices on the virtual HID
// bus, the link wired as the main window wires it, worker threads reaching the windows through
// TThread::Synchronize, and the link's pauses on the tests' clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "assets/embedded.h"
#include "classlib/threads.h"
#include "controller/hid_controller.h"
#include "controller/link.h"
#include "controller/ui_dispatch.h"
#include "controller/windows/balloons.h"
#include "controller/windows/link_window.h"
#include "controller/windows/settings_window_kit.h"
#include "platform/user/display_backend.h"
#include "skin/core/animations.h"
#include "support/devsim/devsim.h"
#include "controller/link_fixture.h"
#include "tests/classlib_visual/visual_fixture.h"

class WindowsTest : public VisualTest, public TSimulatedLink {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view Data = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (Data.empty()) return std::nullopt;
      return std::string(Data);
    });
    skin::SetAnimationSleep([](int) {});
    controller::SetUiDispatcher([](controller::TUiCall C) { TThread::Queue(C); },
                                [](controller::TUiCall C) { TThread::Synchronize(nullptr, C); });
    MainLines.clear();
    controller::WindowHost().ConnectionLine = [this](const std::string& L) { MainLines.push_back(L); };
    StartLink();
    controller::WindowHost().Link = Wire.get();
  }
  void TearDown() override {
    Settle();
    Link.reset();
    Hid.reset();
    Settle();
    Bench.reset();
    controller::WindowHost() = {};
    ctlwin::Balloons().Unbind();
    VisualTest::TearDown();
    controller::SetUiDispatcher(nullptr, nullptr);
    skin::SetAnimationSleep(nullptr);
    TTestClock::Uninstall();
  }
  // Runs what the UI thread has to do: synchronised and queued calls, messages.
  static void Serve() {
    CheckSynchronize(0);
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  // Serves the UI thread until Done holds (or a generous bound of real time passes).
  template <class F>
  static bool ServeUntil(F Done) {
    auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > Until) return false;
      Serve();
      CheckSynchronize(1);
    }
    Serve();
    return true;
  }
  // Device changes, then the device-search timer, as the main window runs them.
  void Settle() {
    Serve();
    if (Link) Link->tmrFindDeviceTimer();
    Serve();
  }
  // Answers the window's dialogs and questions as the tests say.
  void HookPrompts(ctlwin::TWindowPrompts& P) {
    P.Ask = [this](const std::string& Text, const std::string&, UINT) {
      Asked.push_back(Text);
      return Answer;
    };
    P.RunDialog = [this](TOpenDialog& D) {
      Dialogs.push_back(D.FileName);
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
      Serve();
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
    Serve();
    for (char Ch : Text) {
      const UINT Vk = Ch == ',' ? 0xBC : Ch == '-' ? VK_SUBTRACT : UINT(Ch);  // the comma key, the minus key
      InjectKey(Vk, true, std::string(1, Ch));
      InjectKey(Vk, false);
      Serve();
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
  static std::vector<std::string> LinesOf(TStrings* S) {
    std::vector<std::string> L;
    for (int I = 0; I < S->Count(); ++I) L.push_back(S->Strings(I));
    return L;
  }
  // A scratch file name in the test's own folder.
  static std::string ScratchFile(const std::string& Name) {
    std::string Dir = ::testing::TempDir() + "ctlwin_" + std::to_string(getpid());
    mkdir(Dir.c_str(), 0700);
    return Dir + "/" + Name;
  }
  std::vector<std::string> Asked;
  int Answer = IDYES;
  std::string NextFile;              // what the next file dialog returns ("" cancels)
  std::vector<std::string> Dialogs;  // the file names the dialogs were opened with
  int Notices = 0;
  std::vector<std::string> MainLines;
};
