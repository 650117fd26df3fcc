#pragma once
// What the controller windows need of the main window, which fills it when it creates them:
// the line for its connection list (kMemo1) and the reset of its idle-connection counter. The
// controller windows never include the main window; unset calls are skipped.
#include <functional>
#include <string>

namespace ctlwin {

struct TMainWindowLink {
  std::function<void(const std::string& Line)> MainMessage;  // a line in the main window's kMemo1
  std::function<void()> ResetIdleConnection;                 // IdleConnectionTicks := 0
};

TMainWindowLink& MainWindowLink();

}  // namespace ctlwin
