#pragma once
// The display with no screen, for tests: windows live only in memory, input is injected
// (InjectMouseMove/InjectMouseButton/InjectKey ...) and window images are read back
// (ReadWindowImage), both declared in platform/user/display_backend.h. It can pretend that a
// compositing manager runs (layered windows then show per-pixel alpha) and that the desktop is
// made of several monitors.
#include <functional>
#include <map>
#include <vector>

#include "platform/user/display_backend.h"

class THeadlessDisplay : public TDisplayBackend {
 public:
  THeadlessDisplay(int Width, int Height) : Width_(Width), Height_(Height) {}
  const char* Name() const override { return "headless"; }
  RECT ScreenRect() override;
  RECT WorkArea() override;
  std::vector<TMonitorDesc> Monitors() override;
  bool LayeredAvailable() override { return Compositor; }
  bool SetClipboard(const std::string& Text) override {
    Clipboard = Text;
    return true;
  }
  bool GetClipboard(std::string* Text) override {
    *Text = Clipboard;
    return true;
  }
  void Beep() override { ++Beeps; }
  void Present(HWND Top, const uint32_t* Pixels, int Width, int Height, const RECT& Dirty) override;
  void WindowDestroyed(HWND Top) override {
    TaskbarButtons.erase(Top);
    Shown.erase(Top);
    Wm.erase(Top);
  }
  void WindowIconified(HWND Top, bool Iconic) override { Wm[Top].Iconic = Iconic; }
  bool TaskbarButton(HWND Top, RECT* Screen) override {
    auto it = TaskbarButtons.find(Top);
    if (it == TaskbarButtons.end()) return false;
    *Screen = it->second;
    return true;
  }
  void WindowMaximized(HWND Top, bool Maximized) override { Wm[Top].Maximized = Maximized; }
  bool BeginDesktopMoveSize(HWND Top, int Hit, POINT Screen) override;
  void DragOutline(const RECT* Screen) override;
  void SetCursorShape(HWND, uintptr_t Cursor) override { LastCursor = Cursor; }
  void WindowIcon(HWND, int Width, int Height, const uint32_t* Argb) override {
    IconWidth = Width;
    IconHeight = Height;
    IconPixels.assign(Argb, Argb + size_t(Width) * size_t(Height));
  }

  // Pretends the desktop is these monitors (the first one primary); the screen is their union.
  // Each work area is its monitor less TaskbarHeight at the bottom.
  void FakeMonitors(const std::vector<RECT>& Bounds);
  // ---- a window manager of its own ----
  // What the manager shows of a top-level window: the program's requests and its own changes.
  struct TWmState {
    bool Iconic = false, Maximized = false;
  };
  TWmState WmState(HWND Top) const {
    auto it = Wm.find(Top);
    return it == Wm.end() ? TWmState{} : it->second;
  }
  // The user minimises, maximises or restores the window from the task bar or the manager's
  // keys: the manager's state changes, the window hears of it, and a maximised window is placed
  // over the work area of its monitor, as a manager does.
  void DesktopMinimize(HWND Top);
  void DesktopMaximize(HWND Top);
  void DesktopRestore(HWND Top);
  // Whether the manager moves and sizes windows for the program (_NET_WM_MOVERESIZE); the
  // requests it got, in order.
  bool MovesWindows = false;
  struct TMoveSizeRequest {
    HWND Top;
    int Hit;
    POINT Screen;
  };
  std::vector<TMoveSizeRequest> MoveSizeRequests;
  // The drag outline as shown (OutlineShown false: none).
  bool OutlineShown = false;
  RECT Outline{0, 0, 0, 0};

  // What the display shows of a top-level window (window coordinates): the pixel as presented,
  // premultiplied BGRA for a layered window while Compositor is set. False outside or never shown.
  bool ShownPixel(HWND Top, int X, int Y, uint32_t* Pixel) const;

  bool Compositor = false;  // claim that a compositing manager runs
  int TaskbarHeight = 40;
  // Where the taskbar says a window's button is (none listed: the taskbar does not say).
  std::map<HWND, RECT> TaskbarButtons;
  std::string Clipboard;
  int Beeps = 0;
  int Presents = 0;
  uintptr_t LastCursor = 0;
  // Called after each presentation (tests follow what reaches the display step by step).
  std::function<void(HWND Top, const RECT& Dirty)> OnPresent;
  int IconWidth = 0, IconHeight = 0;  // the last icon given to the window manager
  std::vector<uint32_t> IconPixels;

 private:
  struct TShown {
    std::vector<uint32_t> Pixels;
    int Width = 0, Height = 0;
  };
  std::map<HWND, TShown> Shown;
  std::map<HWND, TWmState> Wm;
  std::vector<RECT> Monitors_;
  int Width_, Height_;
};

// Installs a headless display of the given size (replacing any display in use) and returns it.
THeadlessDisplay* UseHeadlessDisplay(int Width = 1280, int Height = 1024);
