// Entry point of the ground station.
#include <optional>
#include <string>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "controller/printouts/printout_windows.h"
#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/warning_notice.h"
#include "platform/core/synch.h"
#include "platform/display/display.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/glass_hints.h"
#include "skin/core/skin_manager.h"
#include "skin/forms/dialog_hook.h"
#include "viewer/main_window.h"

namespace {

// The name by which a running ground station makes itself known to a second start.
constexpr const char* InstanceMutexName = "ZqvDurUrudiz";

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
  // dialog made from here on is seen by the hook.
  skin::InstallFormSkinningServices();
  // The program's own skin is stored in it: the manager needs no skin file on disk (a folder or
  // packed skin of that name in its skin directory would still come first).
  skin::TkSkinManager SkinManager;
  SkinManager.InternalSkins.Add("orvalin", std::string(FindEmbeddedAsset("skins/orvalin.ksz")));
  SkinManager.SetSkinName("orvalin");
  SkinManager.SetActive(true);
  // the skinned controls the windows' layouts are made of (balloon hints among them), and the
  // built-in balloon picture
  skin::RegisterSkinControls();
  skin::SetHintResourceProvider(
      [](const std::string& Name) { return std::string(FindEmbeddedAsset("hints/" + Name + ".png")); });
  Application->SetTitle("Орвалин");
  TForm1* Form1 = nullptr;
  Application->CreateForm(Form1);
  // the other windows, in the order the program creates them; each lives until the end
  for (const char* name : {"TForm21", "TForm2", "TForm3", "TForm4", "TForm5", "TForm6", "TForm7", "TForm8",
                           "TForm9", "TForm10", "TForm11", "TForm12", "TForm14", "TForm15", "TForm16", "TForm17",
                           "TBandReport", "TForm18", "TForm19", "TForm20", "TForm22", "TForm24", "TFormUpdFwTarvo",
                           "TFormGrpTarvo", "TForm13", "TFormGrpSelka", "TForm23"}) {
    if (!FindLayout(name)) continue;
    TForm* window = nullptr;
    // the settings printouts have windows of their own; the others are their layouts for now
    if (std::string(name) == "TForm24") {
      window = new TForm24(Application);
    } else if (std::string(name) == "TForm15") {
      window = new TForm15(Application);
    } else if (std::string(name) == "TForm6") { window = new TForm6(Application);
    } else if (std::string(name) == "TForm17") { window = new TForm17(Application);
    } else if (std::string(name) == "TForm14") { window = new TForm14(Application);
    } else if (std::string(name) == "TForm18") { window = new TForm18(Application);
    } else if (std::string(name) == "TForm12") { window = new TForm12(Application);
    } else {
      window = new TForm(Application);
      window->LoadLayout(name, TLayoutBindings());
    }
    Form1->Windows[name] = window;
  }
  Sleep(50);
  Application->Run();
  DoneApplication();
  ShutdownDisplay();
  return 0;
}
