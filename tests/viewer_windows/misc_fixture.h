#pragma once
// The main window with the viewer's small windows made from their classes, on the headless
// display, with a settings.ini and a generated log of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "controller/windows/selka_settings_window.h"
#include "assets/embedded.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "platform/user/display_backend.h"
#include "skin/controls/controls_registry.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/about_window.h"
#include "viewer/axis_list_window.h"
#include "viewer/event_list_window.h"
#include "viewer/gps_outage_window.h"
#include "viewer/line_widths_window.h"
#include "viewer/main_window.h"
#include "viewer/system_settings_window.h"
#include "viewer/unused_windows.h"
#include "viewer/view_options_window.h"

class ViewerWindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Display = UseHeadlessDisplay(1280, 1024);
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (d.empty()) return std::nullopt;
      return std::string(d);
    });
    InitApplication();
    skin::RegisterSkinControls();
    Base = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_misc_";
    SettingsPath = Base + "settings.ini";
    std::remove(SettingsPath.c_str());
    StartMain();
  }
  void TearDown() override {
    LogModel = 0;
    DoneApplication();
    PumpMessagesUntilIdle();
    SetLayoutProvider(nullptr);
    std::remove(SettingsPath.c_str());
  }
  // The program's start: the main window, then the windows it opens, then the show.
  void StartMain() {
    Application->CreateForm(Form);
    Form->SettingsFile = SettingsPath;
    Form->Windows["TForm3"] = F3 = new TForm3(Application, Form);
    Form->Windows["TForm8"] = F8 = new TForm8(Application, Form);
    Form->Windows["TForm9"] = F9 = new TForm9(Application, Form);
    Form->Windows["TForm10"] = F10 = new TForm10(Application, Form);
    Form->Windows["TForm13"] = F13 = new TForm13(Application, Form);
    Form->Windows["TForm19"] = F19 = new TForm19(Application, Form);
    Form->Windows["TForm20"] = F20 = new TForm20(Application, Form);
    Form->Windows["TForm14"] = new TForm14(Application, TForm1::ProgramLink());  // the program's balloons
    Form->Show();
    Pump();
  }
  // Closes the program's windows and starts it again on the same settings.ini.
  void Restart() {
    Form->Close();
    DoneApplication();
    PumpMessagesUntilIdle();
    InitApplication();
    StartMain();
  }
  static void Pump() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  // Opens Path through "Открыть файл", its dialog answering with the file.
  void OpenLog(const std::string& Path) {
    Form->OpenLogDialog = [Path](std::string& Name) {
      Name = Path;
      return true;
    };
    Form->MOpen->Click();
    Pump();
  }
  std::string SaveLog(logwriter::TLogWriter& W, const std::string& Name) {
    const std::string p = Base + Name;
    W.SaveToFile(p);
    return p;
  }
  THeadlessDisplay* Display = nullptr;
  TForm1* Form = nullptr;
  TForm3* F3 = nullptr;
  TForm8* F8 = nullptr;
  TForm9* F9 = nullptr;
  TForm10* F10 = nullptr;
  TForm13* F13 = nullptr;
  TForm19* F19 = nullptr;
  TForm20* F20 = nullptr;
  std::string Base, SettingsPath;
};
