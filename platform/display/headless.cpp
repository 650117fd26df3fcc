#include "platform/display/headless.h"

#include <memory>

THeadlessDisplay* UseHeadlessDisplay(int Width, int Height) {
  static std::unique_ptr<THeadlessDisplay> current;
  auto next = std::make_unique<THeadlessDisplay>(Width, Height);
  SetDisplayBackend(next.get());
  current = std::move(next);  // the old one is released only after the new one is in place
  return current.get();
}
