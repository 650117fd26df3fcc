#include "platform/display/display.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/display/headless.h"
#include "platform/display/x11_display.h"

namespace {
std::unique_ptr<TDisplayBackend> g_display;
}

TDisplayBackend* InitDisplay() {
  const char* choice = getenv("ORVALIN_DISPLAY");
  bool headless = choice && strcmp(choice, "headless") == 0;
  if (!headless) {
    if (auto x = TX11Display::Open()) {
      g_display = std::move(x);
      SetDisplayBackend(g_display.get());
      return g_display.get();
    }
  }
  return UseHeadlessDisplay(1280, 1024);
}

void ShutdownDisplay() {
  if (g_display && GetDisplayBackend() == g_display.get()) SetDisplayBackend(nullptr);
  g_display.reset();
}

bool BringRunningInstanceForward() {
  const char* choice = getenv("ORVALIN_DISPLAY");
  if (choice && strcmp(choice, "headless") == 0) return false;
  return TX11Display::BringOtherInstanceForward();
}
