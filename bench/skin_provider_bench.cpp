// Skinned frames: activating, one resize step and one repaint of a main-window-sized skinned form
// (1100 x 700 with a menu line), and a full skin change of the running program with its 28
// windows made (the main one shown, as the program shows it), and with 28 plain forms all shown.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/skin_manager_component.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"
#include "skin/provider/skin_provider.h"
#include "viewer/main/program_windows.h"
#include "viewer/main_window.h"

using namespace skin;

namespace {

std::string ProviderBenchSkin() {
  std::ifstream f(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The application, the hook and the skin, set up once per benchmark.
struct TProviderBenchScene {
  TProviderBenchScene() {
    UseHeadlessDisplay(1920, 1080);
    InitApplication();
    InstallFormSkinningServices();
    InstallSkinProvider();
    M = new TkSkinManager();
    M->InternalSkins.Add("Orvalin", ProviderBenchSkin());
    M->SetSkinDirectory("/nonexistent-skin-dir");
    M->SetSkinName("Orvalin");
  }
  ~TProviderBenchScene() {
    for (TForm* f : Forms) delete f;
    delete M;
    SetRuntimeProviderFactory(nullptr);
    DoneApplication();
  }
  TForm* MainSized() {
    auto* f = new TForm(nullptr);
    f->SetBounds(40, 40, 1100, 700);
    f->SetCaption("Орвалин");
    auto* menu = new TMainMenu(f);
    for (const char* c : {"Файл", "Контроллер", "Графики", "О программе"}) {
      auto* item = new TMenuItem(menu);
      item->SetCaption(c);
      menu->Items()->Add(item);
    }
    f->SetMenu(menu);
    f->Show();
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
    Forms.push_back(f);
    return f;
  }
  TkSkinManager* M = nullptr;
  std::vector<TForm*> Forms;
};

void BM_ProviderActivateMainFrame(benchmark::State& state) {
  TProviderBenchScene scene;
  TForm* f = scene.MainSized();
  bool active = false;
  for (auto _ : state) {
    SendMessageA(f->Handle(), WM_NCACTIVATE, active, 0);
    active = !active;
  }
}
BENCHMARK(BM_ProviderActivateMainFrame)->Unit(benchmark::kMillisecond);

void BM_ProviderResizeStep(benchmark::State& state) {
  TProviderBenchScene scene;
  TForm* f = scene.MainSized();
  int w = 1100;
  for (auto _ : state) {
    w = w == 1100 ? 1101 : 1100;
    SetWindowPos(f->Handle(), nullptr, 0, 0, w, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
BENCHMARK(BM_ProviderResizeStep)->Unit(benchmark::kMillisecond);

void BM_ProviderRepaintFrame(benchmark::State& state) {
  TProviderBenchScene scene;
  TForm* f = scene.MainSized();
  TkSkinProvider* p = dynamic_cast<TkSkinProvider*>(reinterpret_cast<TkFormProviderLink*>(
      SendMessageA(f->Handle(), SuiteMessage, SuiteWParam(scFindProvider), 0)));
  for (auto _ : state) {
    if (p) p->MarkBackgroundChanged();
    SendMessageA(f->Handle(), WM_NCPAINT, 1, 0);
  }
}
BENCHMARK(BM_ProviderRepaintFrame)->Unit(benchmark::kMillisecond);

// The running program on the headless screen: the main window (its layout brings the skin
// manager with the program's skin) and the other 27 windows, made as the program makes them.
struct TProgramBenchScene {
  explicit TProgramBenchScene(bool ShowAll) {
    UseHeadlessDisplay(1920, 1080);
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (d.empty()) return std::nullopt;
      return std::string(d);
    });
    InitApplication();
    InstallFormSkinningServices();
    InstallSkinProvider();
    RegisterSkinManagerComponent();
    RegisterSkinControls();
    Application->CreateForm(Main);
    Main->SettingsFile = "/nonexistent-orvalin-bench/settings.ini";
    CreateProgramWindows(Main);
    Main->Show();
    if (ShowAll)
      for (auto& [name, w] : Main->Windows) w->Show();
    Settle();
    M = TkSkinManager::DefaultManager();
  }
  ~TProgramBenchScene() {
    DoneApplication();
    SetRuntimeProviderFactory(nullptr);
    SetLayoutProvider(nullptr);
  }
  static void Settle() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  TForm1* Main = nullptr;
  TkSkinManager* M = nullptr;
};

void RunProgramSkinChange(benchmark::State& state, bool ShowAll) {
  TProgramBenchScene scene(ShowAll);
  if (!scene.M || !scene.M->Active()) {
    state.SkipWithError("the main window brought no active skin manager");
    return;
  }
  state.counters["windows"] = double(scene.Main->Windows.size() + 1);
  const std::string name = scene.M->SkinName();
  for (auto _ : state) {
    scene.M->SetSkinName(name);
    TProgramBenchScene::Settle();
  }
}

// The goal's case: the program as it runs, the main window shown and the others made and hidden.
void BM_SkinChangeWith28Windows(benchmark::State& state) { RunProgramSkinChange(state, false); }
BENCHMARK(BM_SkinChangeWith28Windows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// 28 plain skinned forms shown at once (the program's own windows cannot all be shown together: some
// start work of their own when shown), each playing its change animation.
void BM_SkinChangeWith28PlainFormsShown(benchmark::State& state) {
  TProviderBenchScene scene;
  for (int i = 0; i < 28; ++i) scene.MainSized()->SetBounds(20 + i * 10, 20 + i * 10, 600, 400);
  for (auto _ : state) {
    scene.M->SetSkinName("Orvalin");
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
}
BENCHMARK(BM_SkinChangeWith28PlainFormsShown)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
