// Entry point of the ground station.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/core/synch.h"
#include "platform/core/whole_files.h"
#include "platform/display/display.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/skin_manager_component.h"
#include "skin/forms/dialog_hook.h"
#include "skin/provider/skin_provider.h"
#include "viewer/main/program_windows.h"
#include "viewer/main_window.h"
#ifdef ORVALIN_DEVICE_SIMULATOR
#include "viewer/main/simulated_devices.h"
#endif

namespace {

// The name by which a running ground station makes itself known to a second start.
constexpr const char* InstanceMutexName = "ZqvDurUrudiz";

// A second start shows no window of its own: it says on its terminal that the program runs
// already and asks the running one to bring its window forward, as desktop programs do.
int SecondStart() {
  if (BringRunningInstanceForward())
    std::fprintf(stderr, "orvalin: программа уже запущена, её окно выведено на передний план\n");
  else std::fprintf(stderr, "orvalin: программа уже запущена\n");
  return 0;
}

// Form skinning registers its dialog hook before the skin is applied, so that every form and
// dialog made from here on is seen by the hook, and each form gets its skin provider from it.
// The skin manager is a component of the main window's layout, with the program's own skin
// stored there (a folder or packed skin of that name in its skin directory would still come
// first). A start that ends before the main window is made still shows its message box in the
// program's look: WithoutMainWindow gives it a manager of that same stored skin, which it keeps
// while the box is up.
std::unique_ptr<skin::TkSkinManager> InstallSkinning(bool WithoutMainWindow) {
  skin::InstallFormSkinningServices();
  skin::InstallSkinProvider();
  skin::RegisterSkinManagerComponent();
  if (!WithoutMainWindow) return nullptr;
  auto manager = std::make_unique<skin::TkSkinManager>();
  manager->InternalSkins.Add("orvalin", std::string(FindEmbeddedAsset("skins/orvalin.ksz")));
  manager->SetSkinName("orvalin");
  return manager;
}

// Without the lock a second start would not find this one and would run beside it on the same
// settings.ini, so a lock file that cannot be made or opened ends the start, saying which file
// and why: on the terminal and, when a screen can be had, in a message box (none on the headless
// display, where nobody would answer it).
int NoInstanceLock() {
  const std::string problem = NamedMutexProblem(InstanceMutexName);
  const std::string text =
      "Программа не запущена: не удаётся взять блокировку запуска" + (problem.empty() ? "." : " " + problem);
  std::fprintf(stderr, "orvalin: %s\n", text.c_str());
  if (!HeadlessDisplayChosen() && InitDisplay(nullptr)) {
    InitApplication();
    std::unique_ptr<skin::TkSkinManager> look = InstallSkinning(true);
    Application->MessageBox(text, "Орвалин", MB_OK | MB_ICONERROR);
    look.reset();
    DoneApplication();
    ShutdownDisplay();
  }
  return 1;
}

}  // namespace

int main(int, char**) {
  // A file size limit makes a write fail with a message, not end the program by its signal.
  IgnoreFileSizeSignal();
  // One ground station at a time: a second start ends at once.
  if (HANDLE running = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, InstanceMutexName)) {
    CloseHandle(running);
    return SecondStart();
  }
  // The mutex lives until the process ends. Two starts at the same moment can both miss it
  // above; the later one learns it here and ends as well.
  HANDLE instance = CreateMutexA(nullptr, FALSE, InstanceMutexName);
  if (!instance) return NoInstanceLock();
  if (GetLastError() == ERROR_ALREADY_EXISTS) return SecondStart();

  // No screen, no program: one that ran on unseen would hold the lock above, and every later
  // start would only say that it runs already.
  std::string problem;
  if (!InitDisplay(&problem)) {
    std::fprintf(stderr, "orvalin: %s\n", problem.c_str());
    CloseHandle(instance);
    return 1;
  }
  // window layouts are files built into the program
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    std::string_view data = FindEmbeddedAsset("forms/" + Name + ".layout");
    if (data.empty()) return std::nullopt;
    return std::string(data);
  });
  InitApplication();
  Application->Initialize();
  InstallSkinning(false);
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
  CreateProgramWindows(Form1);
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
