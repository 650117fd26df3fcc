// Entry point of the ground station.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "controller/printouts/printout_windows.h"
#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/log_download_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_firmware_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/selka_test_window.h"
#include "controller/windows/tarvo_firmware_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/tarvo_test_window.h"
#include "controller/windows/warning_notice.h"
#include "platform/core/synch.h"
#include "platform/display/display.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/skin_manager_component.h"
#include "skin/forms/dialog_hook.h"
#include "skin/provider/skin_provider.h"
#include "viewer/about_window.h"
#include "viewer/axis_list_window.h"
#include "viewer/display_settings_window.h"
#include "viewer/event_list_window.h"
#include "viewer/gps_outage_window.h"
#include "viewer/line_widths_window.h"
#include "viewer/main_window.h"
#include "viewer/marker_windows.h"
#include "viewer/system_settings_window.h"
#include "viewer/unused_windows.h"
#include "viewer/view_options_window.h"
#ifdef ORVALIN_DEVICE_SIMULATOR
#include "viewer/main/simulated_devices.h"
#endif

namespace {

// The name by which a running ground station makes itself known to a second start.
constexpr const char* InstanceMutexName = "ZqvDurUrudiz";

// The windows built as classes of their own, by class name; the others are their layouts.
using TWindowFactory = std::function<TForm*(TForm1* Main)>;
const std::map<std::string, TWindowFactory>& WindowFactories() {
  static const std::map<std::string, TWindowFactory> m = {
      {"TForm2", [](TForm1*) -> TForm* { return new TForm2(Application); }},
      {"TForm3", [](TForm1* Main) -> TForm* { return new TForm3(Application, Main); }},
      {"TForm4", [](TForm1*) -> TForm* { return new TForm4(Application); }},
      {"TForm5", [](TForm1*) -> TForm* { return new TForm5(Application); }},
      {"TForm6", [](TForm1*) -> TForm* { return new TForm6(Application); }},
      {"TForm7", [](TForm1*) -> TForm* { return new TForm7(Application); }},
      {"TForm8", [](TForm1* Main) -> TForm* { return new TForm8(Application, Main); }},
      {"TForm9", [](TForm1* Main) -> TForm* { return new TForm9(Application, Main); }},
      {"TForm10", [](TForm1* Main) -> TForm* { return new TForm10(Application, Main); }},
      {"TForm11", [](TForm1*) -> TForm* { return new TForm11(Application); }},
      {"TForm12", [](TForm1*) -> TForm* { return new TForm12(Application); }},
      {"TForm13", [](TForm1* Main) -> TForm* { return new TForm13(Application, Main); }},
      {"TForm14", [](TForm1*) -> TForm* { return new TForm14(Application); }},
      {"TForm15", [](TForm1*) -> TForm* { return new TForm15(Application); }},
      {"TForm16", [](TForm1*) -> TForm* { return new TForm16(Application); }},
      {"TForm17", [](TForm1*) -> TForm* { return new TForm17(Application); }},
      {"TForm18", [](TForm1*) -> TForm* { return new TForm18(Application); }},
      {"TForm19", [](TForm1* Main) -> TForm* { return new TForm19(Application, Main); }},
      {"TForm20", [](TForm1* Main) -> TForm* { return new TForm20(Application, Main); }},
      {"TForm21", [](TForm1*) -> TForm* { return new TForm21(Application); }},
      {"TForm22", [](TForm1*) -> TForm* { return new TForm22(Application); }},
      {"TForm23", [](TForm1*) -> TForm* { return new TForm23(Application); }},
      {"TForm24", [](TForm1*) -> TForm* { return new TForm24(Application); }},
      {"TBandReport", [](TForm1*) -> TForm* { return new TBandReport(Application); }},
      {"TFormGrpTarvo", [](TForm1*) -> TForm* { return new TFormGrpTarvo(Application); }},
      {"TFormGrpSelka", [](TForm1*) -> TForm* { return new TFormGrpSelka(Application); }},
      {"TFormUpdFwTarvo", [](TForm1*) -> TForm* { return new TFormUpdFwTarvo(Application); }},
  };
  return m;
}

}  // namespace

int main(int, char**) {
  // One ground station at a time: a second start ends at once, silently.
  if (HANDLE running = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, InstanceMutexName)) {
    CloseHandle(running);
    return 0;
  }
  // The mutex lives until the process ends. Two starts at the same moment can both miss it
  // above; the later one learns it here and ends as well.
  HANDLE instance = CreateMutexA(nullptr, FALSE, InstanceMutexName);
  if (instance && GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  InitDisplay();
  // window layouts are files built into the program
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    std::string_view data = FindEmbeddedAsset("forms/" + Name + ".layout");
    if (data.empty()) return std::nullopt;
    return std::string(data);
  });
  InitApplication();
  Application->Initialize();
  // Form skinning registers its dialog hook before the skin is applied, so that every form and
  // dialog made from here on is seen by the hook, and each form gets its skin provider from it.
  // The skin manager is a component of the main window's layout, with the program's own skin
  // stored there (a folder or packed skin of that name in its skin directory would still come
  // first).
  skin::InstallFormSkinningServices();
  skin::InstallSkinProvider();
  skin::RegisterSkinManagerComponent();
  // the skinned controls the windows' layouts are made of (balloon hints among them), and the
  // built-in balloon picture
  skin::RegisterSkinControls();
  skin::SetHintResourceProvider(
      [](const std::string& Name) { return std::string(FindEmbeddedAsset("hints/" + Name + ".png")); });
  Application->SetTitle("Орвалин");
#ifdef ORVALIN_DEVICE_SIMULATOR
  // ORVALIN_SIMULATOR: simulated controllers instead of the real devices (test builds only)
  StartSimulatedDevices();
#endif
  TForm1* Form1 = nullptr;
  Application->CreateForm(Form1);
  // the other windows, in the order the program creates them; each lives until the end
  for (const char* name : {"TForm21", "TForm2", "TForm3", "TForm4", "TForm5", "TForm6", "TForm7", "TForm8",
                           "TForm9", "TForm10", "TForm11", "TForm12", "TForm14", "TForm15", "TForm16", "TForm17",
                           "TBandReport", "TForm18", "TForm19", "TForm20", "TForm22", "TForm24", "TFormUpdFwTarvo",
                           "TFormGrpTarvo", "TForm13", "TFormGrpSelka", "TForm23"}) {
    if (!FindLayout(name)) continue;
    TForm* window = nullptr;
    if (auto it = WindowFactories().find(name); it != WindowFactories().end()) {
      window = it->second(Form1);
    } else {
      window = new TForm(Application);
      window->LoadLayout(name, TLayoutBindings());
    }
    Form1->Windows[name] = window;
  }
  // No pause before the message loop: what a pause would wait for here is ordered, not timed. The
  // device controller queued its first enumeration when the main window made it, so that runs as the
  // loop's first message with every window already made, and the device search timer enumerates
  // again each second for a device that arrives while the arrival monitor is still starting.
  Application->Run();
  DoneApplication();
#ifdef ORVALIN_DEVICE_SIMULATOR
  StopSimulatedDevices();
#endif
  ShutdownDisplay();
  return 0;
}
