/*
 * Hands its callers one shared set of hooks, built on first call.
 */
#include "controller/windows/main_link.h"

namespace ctlwin {

TMainWindowLink& MainWindowLink() {
  static TMainWindowLink Link;
  return Link;
}

}  // namespace ctlwin
