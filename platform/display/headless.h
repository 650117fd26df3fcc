#pragma once
// The display with no screen, for tests: windows live only in memory, input is injected
// (InjectMouseMove/InjectMouseButton/InjectKey ...) and window images are read back
// (ReadWindowImage), both declared in platform/user/display_backend.h.
#include <vector>

#include "platform/user/display_backend.h"

class THeadlessDisplay : public TDisplayBackend {
 public:
  THeadlessDisplay(int Width, int Height) : Width_(Width), Height_(Height) {}
  const char* Name() const override { return "headless"; }
  RECT ScreenRect() override { return RECT{0, 0, Width_, Height_}; }
  RECT WorkArea() override { return RECT{0, 0, Width_, Height_ - TaskbarHeight}; }
  bool SetClipboard(const std::string& Text) override {
    Clipboard = Text;
    return true;
  }
  bool GetClipboard(std::string* Text) override {
    *Text = Clipboard;
    return true;
  }
  void Beep() override { ++Beeps; }
  void Present(HWND, const uint32_t*, int, int, const RECT&) override { ++Presents; }
  void SetCursorShape(HWND, uintptr_t Cursor) override { LastCursor = Cursor; }
  void WindowIcon(HWND, int Width, int Height, const uint32_t* Argb) override {
    IconWidth = Width;
    IconHeight = Height;
    IconPixels.assign(Argb, Argb + size_t(Width) * size_t(Height));
  }

  int TaskbarHeight = 40;
  std::string Clipboard;
  int Beeps = 0;
  int Presents = 0;
  uintptr_t LastCursor = 0;
  int IconWidth = 0, IconHeight = 0;  // the last icon given to the window manager
  std::vector<uint32_t> IconPixels;

 private:
  int Width_, Height_;
};

// Installs a headless display of the given size (replacing any display in use) and returns it.
THeadlessDisplay* UseHeadlessDisplay(int Width = 1280, int Height = 1024);
