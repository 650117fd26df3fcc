#pragma once
// The main window with the display-settings and event-marker windows on the headless
// display, each test with a settings.ini of its own, and small generated flight logs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "platform/user/display_backend.h"
#include "skin/controls/controls_registry.h"
#include "viewer/display_settings_window.h"
#include "viewer/main_window.h"
#include "viewer/marker_windows.h"
#include "controller/windows/balloons.h"

namespace displaytest {

inline std::string TempPath(const std::string& Name) {
  return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_vw_" + Name;
}

// A log of a model: header page (identifier, settings copy) and pages of five 100 Hz full
// records each; Events[i] is the event code of record i.
inline std::vector<uint8_t> MakeLog(uint32_t Identifier, const std::vector<uint8_t>& Events,
                                    const std::array<uint8_t, 256>* Header = nullptr) {
  std::vector<uint8_t> bytes(256, 0);
  if (Header) std::copy(Header->begin(), Header->end(), bytes.begin());
  for (int i = 0; i < 4; ++i) bytes[size_t(6 + i)] = uint8_t(Identifier >> (24 - 8 * i));
  const size_t records = (Events.size() + 4) / 5 * 5;
  for (size_t r = 0; r < records; ++r) {
    if (r % 5 == 0) {
      bytes.resize(bytes.size() + 256, 0);
      bytes[bytes.size() - 256] = 1;  // full records
      bytes[bytes.size() - 255] = 1;  // 100 Hz
    }
    uint8_t* rec = &bytes[bytes.size() - 256 + 6 + 50 * (r % 5)];
    const uint16_t accZ = 2048 + uint16_t(4 * (r % 7));  // about 1 g, not flat
    rec[10] = uint8_t(accZ >> 8);
    rec[11] = uint8_t(accZ);
    const uint16_t alt = uint16_t(10 * r);  // decimetres
    rec[20] = uint8_t(alt >> 8);
    rec[21] = uint8_t(alt);
    rec[22] = 0x1F;  // 8000 mV
    rec[23] = 0x40;
    rec[25] = r < Events.size() ? Events[r] : 0;
  }
  return bytes;
}

inline std::string WriteLog(const std::string& Name, const std::vector<uint8_t>& Bytes) {
  const std::string path = TempPath(Name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  return path;
}

inline constexpr uint32_t SelkaLogId = 0xAA551111, TarvoLogId = 0xAA551112, MorvinLogId = 0xAA551113;

class DisplayWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display = UseHeadlessDisplay(1280, 1024);
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::ifstream in(std::string(ORVALIN_SOURCE_DIR) + "/assets/forms/" + Name + ".layout");
      if (!in) return std::nullopt;
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    });
    InitApplication();
    skin::RegisterSkinControls();
    SettingsPath = TempPath("settings.ini");
    std::remove(SettingsPath.c_str());
    Start();
  }
  // The program's start: the main window and the windows, then the main window shown.
  void Start() {
    Application->CreateForm(Main);
    Main->SettingsFile = SettingsPath;
    Main->ShowLoadError = [](const std::string& Text) { ADD_FAILURE() << Text; };
    Morvin = new TForm2(Application);
    Tarvo = new TFormGrpTarvo(Application);
    Selka = new TFormGrpSelka(Application);
    SelkaMarkers = new TForm4(Application);
    TarvoMarkers = new TForm22(Application);
    Main->Windows["TForm2"] = Morvin;
    Main->Windows["TFormGrpTarvo"] = Tarvo;
    Main->Windows["TFormGrpSelka"] = Selka;
    Main->Windows["TForm4"] = SelkaMarkers;
    Main->Windows["TForm22"] = TarvoMarkers;
    for (TDisplaySettingsWindow* w : {static_cast<TDisplaySettingsWindow*>(Morvin), static_cast<TDisplaySettingsWindow*>(Tarvo),
                                      static_cast<TDisplaySettingsWindow*>(Selka)}) {
      w->ExecuteColorDialog = [this](TColor& C) {
        ++ColorDialogs;
        if (!ColorAnswer) return false;
        C = *ColorAnswer;
        return true;
      };
      w->ShowWarning = [this](const std::string& Text) { Warnings.push_back(Text); };
    }
    for (TMarkerWindow* w : {static_cast<TMarkerWindow*>(SelkaMarkers), static_cast<TMarkerWindow*>(TarvoMarkers)}) {
      w->ExecuteColorDialog = [this](TColor& C) {
        if (!ColorAnswer) return false;
        C = *ColorAnswer;
        return true;
      };
      w->AskUser = [this](const std::string& Text, const std::string&, UINT) {
        Questions.push_back(Text);
        return Answer;
      };
    }
    Main->Show();
    Pump();
  }
  // The program's end and a new start on the same settings.ini; WhileStopped runs between
  // the two (e.g. to write the file the new start reads).
  void Restart(const std::function<void()>& WhileStopped = {}) {
    Main->Close();
    Pump();
    DoneApplication();
    PumpMessagesUntilIdle();
    if (WhileStopped) WhileStopped();
    InitApplication();
    Main = nullptr;
    Start();
  }
  void TearDown() override {
    LogModel = 0;
    DoneApplication();
    PumpMessagesUntilIdle();
    SetLayoutProvider(nullptr);
    std::remove(SettingsPath.c_str());
    for (const std::string& p : Logs) std::remove(p.c_str());
  }
  static void Pump() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  void Load(uint32_t Id, const std::vector<uint8_t>& Events, const std::array<uint8_t, 256>* Header = nullptr) {
    Logs.push_back(WriteLog("flight" + std::to_string(Logs.size()) + ".log", MakeLog(Id, Events, Header)));
    Main->LoadLogFile(Logs.back());
    Pump();
  }
  // A click as the user makes it: the box toggles and its handler runs.
  static void Click(skin::TkCheckBox* Box) { Box->SetChecked(!Box->Checked()); }
  std::string ReadIni() const {
    std::ifstream in(SettingsPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  THeadlessDisplay* Display = nullptr;
  std::string SettingsPath;
  std::vector<std::string> Logs;
  TForm1* Main = nullptr;
  TForm2* Morvin = nullptr;
  TFormGrpTarvo* Tarvo = nullptr;
  TFormGrpSelka* Selka = nullptr;
  TForm4* SelkaMarkers = nullptr;
  TForm22* TarvoMarkers = nullptr;
  std::optional<TColor> ColorAnswer;
  int ColorDialogs = 0;
  int Answer = IDYES;
  std::vector<std::string> Warnings, Questions;
  // The balloons the program's service showed since the last ForgetBalloons: the last one's
  // text as many times as balloons came (the checks here expect one at most).
  std::vector<std::string> Balloons() const {
    const ctlwin::TBalloonService::TShown S = ctlwin::Balloons().LastShown();
    return std::vector<std::string>(size_t(std::max(0, S.Count - FBalloonMark)), S.Text);
  }
  void ForgetBalloons() { FBalloonMark = ctlwin::Balloons().LastShown().Count; }
  int FBalloonMark = ctlwin::Balloons().LastShown().Count;
};

}  // namespace displaytest
