// What a user waits for in skinned windows: a settings-like form of 300 skinned controls read from
// its layout, from creation to its first complete paint and one full repaint, and a message box from
// the call to its complete paint.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/controls/controls.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/forms/dialog_hook.h"
#include "skin/provider/skin_provider.h"

using namespace skin;

namespace {

std::string ControlsBenchSkin() {
  std::ifstream f(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// 30 group boxes in a 6 x 5 grid, each with three labels, two spin edits and a decimal one, two
// check boxes and a button: 300 controls, the kinds and sizes the settings windows use.
std::string Form300Layout() {
  std::string t = "BenchForm300 : TForm {\n  Left = 10\n  Top = 10\n  Width = 1250\n  Height = 960\n"
                  "  Caption = \"Настройки\"\n  Color = clBtnFace\n";
  for (int g = 0; g < 30; ++g) {
    const int left = 8 + (g % 5) * 246, top = 8 + (g / 5) * 150;
    const std::string n = std::to_string(g);
    t += "  Group" + n + " : TkGroupBox { Left = " + std::to_string(left) + " Top = " + std::to_string(top) +
         " Width = 238 Height = 144 Caption = \"Группа " + n + "\"\n";
    for (int r = 0; r < 3; ++r) {
      const std::string y = std::to_string(22 + r * 26), ly = std::to_string(26 + r * 26), id = n + "_" + std::to_string(r);
      t += "    Label" + id + " : TkLabel { Left = 10 Top = " + ly + " Caption = \"Порог " + std::to_string(r + 1) + ":\" }\n";
      if (r < 2)
        t += "    Spin" + id + " : TkSpinEdit { Left = 120 Top = " + y +
             " Width = 60 Height = 21 MinValue = 0 MaxValue = 500 Value = " + std::to_string(10 * r + g) +
             " Text = \"" + std::to_string(10 * r + g) + "\" }\n";
      else
        t += "    Spin" + id + " : TkDecimalSpinEdit { Left = 120 Top = " + y +
             " Width = 60 Height = 21 MinValue = 0.1 MaxValue = 10 Increment = 0.1 DecimalPlaces = 1 Value = 2.5 }\n";
    }
    t += "    Check" + n + "_0 : TkCheckBox { Left = 10 Top = 100 Width = 100 Height = 18 Caption = \"Включено\" }\n";
    t += "    Check" + n + "_1 : TkCheckBox { Left = 120 Top = 100 Width = 100 Height = 18 Caption = \"Звук\" Checked = True }\n";
    t += "    Button" + n + " : TkButton { Left = 150 Top = 116 Width = 80 Height = 24 Caption = \"Записать\" }\n";
    t += "  }\n";
  }
  return t + "}\n";
}

// The application, the hook, the skinned controls and the program's skin, set up once.
struct TControlsBenchScene {
  TControlsBenchScene() {
    UseHeadlessDisplay(1920, 1080);
    InitApplication();
    InstallFormSkinningServices();
    InstallSkinProvider();
    RegisterSkinControls();
    RegisterLayout("BenchForm300", Form300Layout());
    M = new TkSkinManager();
    M->InternalSkins.Add("Orvalin", ControlsBenchSkin());
    M->SetSkinDirectory("/nonexistent-skin-dir");
    M->SetSkinName("Orvalin");
  }
  ~TControlsBenchScene() {
    delete M;
    SetRuntimeProviderFactory(nullptr);
    DoneApplication();
  }
  static TForm* ShowForm300() {
    auto* f = new TForm(nullptr);
    f->LoadLayout("BenchForm300", TLayoutBindings());
    f->Show();
    PumpMessagesUntilIdle();  // every paint the show asked for has run
    return f;
  }
  TkSkinManager* M = nullptr;
};

void BM_Form300CreateToPaint(benchmark::State& state) {
  TControlsBenchScene scene;
  for (auto _ : state) {
    TForm* f = TControlsBenchScene::ShowForm300();
    state.PauseTiming();
    delete f;
    PumpMessagesUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Form300CreateToPaint)->Unit(benchmark::kMillisecond);

void BM_Form300Repaint(benchmark::State& state) {
  TControlsBenchScene scene;
  TForm* f = TControlsBenchScene::ShowForm300();
  for (auto _ : state) {
    RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessagesUntilIdle();
  }
  delete f;
}
BENCHMARK(BM_Form300Repaint)->Unit(benchmark::kMillisecond);

// Inside the box's modal loop: the box and its children are painted completely, then it closes.
LRESULT MessageBoxCloserProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_USER + 1) {
    if (HWND box = FindWindowA("#32770", nullptr)) {
      RedrawWindow(box, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      EndDialog(box, IDOK);
    }
    return 0;
  }
  return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

void BM_MessageBoxToPaint(benchmark::State& state) {
  TControlsBenchScene scene;
  auto* owner = new TForm(nullptr);
  owner->SetBounds(100, 100, 600, 400);
  owner->Show();
  PumpMessagesUntilIdle();
  WNDCLASSEXA wc{};
  wc.lpfnWndProc = MessageBoxCloserProc;
  wc.lpszClassName = "BenchMessageBoxCloser";
  RegisterClassExA(&wc);
  HWND closer = CreateWindowExA(0, "BenchMessageBoxCloser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    PostMessageA(closer, WM_USER + 1, 0, 0);
    benchmark::DoNotOptimize(ShowSuiteMessageBox("Файл не является журналом полёта.", mtError, {mbOK}, 0));
    state.PauseTiming();
    PumpMessagesUntilIdle();
    state.ResumeTiming();
  }
  DestroyWindow(closer);
  delete owner;
}
BENCHMARK(BM_MessageBoxToPaint)->Unit(benchmark::kMillisecond);

}  // namespace
