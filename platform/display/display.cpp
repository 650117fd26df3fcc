#include "platform/display/display.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/display/headless.h"
#include "platform/display/x11_display.h"

namespace {
std::unique_ptr<TDisplayBackend> g_display;

// How long a refusing X server is asked again, and the longest pause between two attempts.
constexpr std::chrono::milliseconds kPatience{4000};
constexpr auto kLongestPause = std::chrono::milliseconds(400);
}  // namespace

bool HeadlessDisplayChosen() {
  const char* choice = getenv("ORVALIN_DISPLAY");
  return choice && strcmp(choice, "headless") == 0;
}

TDisplayBackend* InitDisplay(std::string* Problem) {
  if (HeadlessDisplayChosen()) return UseHeadlessDisplay(1280, 1024);
  const char* name = getenv("DISPLAY");
  if (!name || !*name) {
    if (Problem) *Problem = "не удаётся открыть дисплей: переменная DISPLAY не задана";
    return nullptr;
  }
  // pauses that grow from a few milliseconds: a server resetting for a moment is met again
  // soon, one that starts up is not asked hundreds of times
  const auto until = std::chrono::steady_clock::now() + kPatience;
  auto pause = std::chrono::milliseconds(20);
  auto retry = [&](int) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
    pause = std::min(pause * 2, kLongestPause);
    return true;
  };
  // a server that takes a connection and never answers it has the same few seconds
  bool unanswered = false;
  if (auto x = TX11Display::Open(retry, kPatience, &unanswered)) {
    g_display = std::move(x);
    SetDisplayBackend(g_display.get());
    return g_display.get();
  }
  if (Problem)
    *Problem = std::string("не удаётся открыть дисплей «") + name + "»" + (unanswered ? ": сервер не отвечает" : "");
  return nullptr;
}

void ShutdownDisplay() {
  if (g_display && GetDisplayBackend() == g_display.get()) SetDisplayBackend(nullptr);
  g_display.reset();
}

bool BringRunningInstanceForward() {
  if (HeadlessDisplayChosen()) return false;
  return TX11Display::BringOtherInstanceForward();
}
