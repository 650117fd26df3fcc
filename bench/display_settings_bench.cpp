// Switching a curve on or off in a display-settings window with a 1,000,000-record log loaded:
// the check box's handler (visibility, colour, the kind's axis slot, the axes laid out) and the
// chart drawn again at 1920x1080. Goal: at most 30 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "assets/embedded.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "bench/main_window_setup.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/display_settings_window.h"
#include "viewer/main_window.h"

namespace {

constexpr int DisplayBenchW = 1920, DisplayBenchH = 1080;

void BM_SwitchCurveAndRedraw(benchmark::State& state) {
  const std::string stem = std::string("/tmp/orvalin_display_bench_") + std::to_string(::getpid());
  const std::string path = stem + ".log", ini = stem + ".ini";
  logwriter::WriteLongFlatLog(path, logwriter::TarvoId, 1000000);
  TForm1* form = bench::MainWindowOnHeadlessScreen(2400, 1400);
  auto* window = new TFormGrpTarvo(Application);
  form->SettingsFile = ini;
  form->Chart1->SetBounds(0, 0, DisplayBenchW, DisplayBenchH);
  // ten curves of four kinds shown; the roll's kind takes the fifth axis
  for (int i = 0; i < SettingsSeriesCount; ++i) {
    const std::string suffix = SettingsSeriesKey(i).Suffix;
    for (const char* s : {"AccX", "AccY", "AccZ", "GyroX", "GyroY", "GyroZ", "AltBaro", "AccAlt", "TemperBaro", "TemperSens"})
      if (suffix == s) form->Settings.Tarvo.Series[size_t(i)].Checked = true;
  }
  form->LoadLogFile(path);
  window->Show();
  Application->ProcessMessages();
  // the roll curve, of a kind that has no axis yet: each switch takes or gives up a slot
  skin::TkCheckBox* roll = window->SeriesBoxes[0];
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = DisplayBenchW;
  bi.bmiHeader.biHeight = -DisplayBenchH;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, ToObj(bmp));
  for (auto _ : state) {
    roll->SetChecked(!roll->Checked());
    form->Chart1->DrawTo(dc, TRect(0, 0, DisplayBenchW, DisplayBenchH));
  }
  state.counters["points"] = double(form->LogChart->Series(lsAccZ)->PointCount());
  int shown = 0;
  for (int i = lsAccX; i <= lsAccSpeed; ++i)
    shown += form->LogChart->Series(TLogSeriesIndex(i))->Active() &&
             form->LogChart->Series(TLogSeriesIndex(i))->PointCount() > 0;
  state.counters["curves"] = shown;
  SelectObject(dc, old);
  DeleteObject(ToObj(bmp));
  DeleteDC(dc);
  DoneApplication();
  std::remove(path.c_str());
  std::remove(ini.c_str());
}
BENCHMARK(BM_SwitchCurveAndRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
