// Skin engine speed: loading the program's packed skin (inflate, parse, master bitmap to 32 bits,
// section tables), a 120x30 button from its nine-slice mask, a 1100x700 form background mixing a
// texture and a gradient, and a skinned popup menu of 20 items opened to its complete paint.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "bench/peak_memory.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "platform/display/headless.h"
#include "skin/core/skin_images.h"
#include "skin/core/skin_paint.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/skinable_menus.h"

using namespace skin;

namespace {

std::string ProgramSkin() {
  std::ifstream f(std::string(ORVALIN_SOURCE_DIR) + "/assets/skins/orvalin.ksz", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Load(TkSkinManager& M, const std::string& Packed) {
  M.InternalSkins.Items.clear();
  M.InternalSkins.Add("Orvalin", Packed);
  M.SetSkinDirectory("/nonexistent-skin-dir");
  M.SetSkinName("Orvalin");
}

void BM_LoadProgramSkin(benchmark::State& state) {
  const std::string packed = ProgramSkin();
  TkSkinManager M;
  for (auto _ : state) {
    Load(M, packed);
    benchmark::DoNotOptimize(M.gd().size());
  }
}
BENCHMARK(BM_LoadProgramSkin)->Unit(benchmark::kMillisecond);

// A skin description whose size lies in one kind of item: one section of many short keys, or
// many sections each inheriting the one before (PARENTCLASS). Loaded whole each time; the
// counters give the text loaded per second and the peak memory against the text's size.
void LoadDescription(benchmark::State& state, const std::string& Options) {
  const std::string packed = PackSkinEntries({{"Options.dat", Options}});
  bench::ResetPeakResident();
  const double before = bench::PeakResidentMb();
  for (auto _ : state) {
    TkSkinManager M;
    M.OnShowError = [](const std::string&) {};
    M.OnShowWarning = [](const std::string&) {};
    M.InternalSkins.Add("Bench", packed);
    M.SetSkinDirectory("/nonexistent-skin-dir");
    M.SetSkinName("Bench");
    benchmark::DoNotOptimize(M.gd().size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Options.size()));
  state.counters["text_MB"] = double(Options.size()) / 1048576.0;
  state.counters["peak_MB_over_text"] = (bench::PeakResidentMb() - before) / (double(Options.size()) / 1048576.0);
}

void BM_LoadSkinSectionOfManyKeys(benchmark::State& state) {
  std::string options = "[GLOBALINFO]\nVERSION=8\n[BUTTON]\nCOLOR=255\n";
  for (int64_t i = 0; i < state.range(0); ++i) options += "K" + std::to_string(i) + "=1\n";
  LoadDescription(state, options);
}
BENCHMARK(BM_LoadSkinSectionOfManyKeys)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadSkinParentChain(benchmark::State& state) {
  std::string options = "[GLOBALINFO]\nVERSION=8\n[S0]\nCOLOR=255\n";
  for (int64_t i = 1; i < state.range(0); ++i)
    options += "[S" + std::to_string(i) + "]\nPARENTCLASS=S" + std::to_string(i - 1) + "\n";
  LoadDescription(state, options);
}
BENCHMARK(BM_LoadSkinParentChain)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_PaintButton120x30(benchmark::State& state) {
  TkSkinManager M;
  Load(M, ProgramSkin());
  const int button = M.FindSectionIndex("BUTTON");
  TkBitmap32 parent(120, 30, 0xFFF3F4F6u), b(120, 30);
  const TkcCacheInfo bg = BuildCacheInfo(&parent, 0, 0);
  for (auto _ : state) {
    PaintSectionItem(button, "BUTTON", bg, int(state.range(0)), TRect(0, 0, 120, 30), TPoint(0, 0), b, &M);
    benchmark::DoNotOptimize(b.At(60, 15));
  }
}
BENCHMARK(BM_PaintButton120x30)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A form section with a tiled 64x64 texture and a two-band gradient: IMAGEPERCENT + GRADIENTPERCENT
// = 100 takes the one-pass fill; 30 + 40 tiles, blends the gradient and mixes in the colour.
void BM_PaintFormBackground1100x700(benchmark::State& state) {
  TkBitmap32 tex(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tex.At(x, y) = 0xFF000000u | uint32_t((x * 4) << 16) | uint32_t((y * 4) << 8) | 0x80;
  const bool onePass = state.range(0) == 1;
  const std::string options = std::string("[GLOBALINFO]\nVERSION=8\nMASTERBITMAP=M.BMP\n[FORM]\nCOLOR=15790320\n") +
                              "PATTERN=~0000~0000~0064~0064~00\n" +
                              (onePass ? "IMAGEPERCENT=40\nGRADIENTPERCENT=60\n" : "IMAGEPERCENT=30\nGRADIENTPERCENT=40\n") +
                              "GRADIENTDATA=16777215;15790320;60;0;0;15790320;14737632;40;0;0\n";
  TkSkinManager M;
  M.InternalSkins.Add("Bench", PackSkinEntries({{"Options.dat", options}, {"M.BMP", EncodeBmp24(tex)}}));
  M.SetSkinDirectory("/nonexistent-skin-dir");
  M.SetSkinName("Bench");
  const int form = M.FindSectionIndex("FORM");
  TkBitmap32 b(1100, 700);
  for (auto _ : state) {
    PaintSectionBackground(form, "FORM", EmptyCacheInfo, 0, TRect(0, 0, 1100, 700), TPoint(0, 0), b, &M);
    benchmark::DoNotOptimize(b.At(550, 350));
  }
}
BENCHMARK(BM_PaintFormBackground1100x700)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Inside the menu loop: the popup is painted completely, then the loop ends.
LRESULT PopupCloserProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_USER + 1) {
    if (HWND popup = FindWindowA("#32768", nullptr)) UpdateWindow(popup);
    EndMenu();
    PostMessageA(Wnd, WM_NULL, 0, 0);  // wakes the menu loop to notice its end
    return 0;
  }
  return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

// A popup menu of 20 owner-drawn items in the program's skin, from Popup to its painted window.
void BM_OpenSkinnedPopup20(benchmark::State& state) {
  UseHeadlessDisplay(1280, 1024);
  InitApplication();
  skin::InstallFormSkinningServices();
  {
    TkSkinManager M;
    Load(M, ProgramSkin());
    auto* form = new TForm(nullptr);
    auto* menu = new TPopupMenu(form);
    for (int i = 0; i < 20; ++i) {
      auto* item = new TMenuItem(menu);
      item->SetCaption("Пункт меню " + std::to_string(i + 1));
      menu->Items()->Add(item);
    }
    SkinableMenusOf(&M)->HookMenu(menu, true);
    WNDCLASSEXA wc;
    wc.lpfnWndProc = PopupCloserProc;
    wc.lpszClassName = "BenchPopupCloser";
    RegisterClassExA(&wc);
    HWND closer = CreateWindowExA(0, "BenchPopupCloser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
      PostMessageA(closer, WM_USER + 1, 0, 0);
      menu->Popup(100, 100);
      PumpMessagesUntilIdle();
    }
    DestroyWindow(closer);
    delete form;
  }
  DoneApplication();
}
BENCHMARK(BM_OpenSkinnedPopup20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
