#pragma once
// The X11 display: every top-level window is an undecorated X window showing the window's
// surface (the program paints its own frame); menus, drop-downs and hints are
// override-redirect windows. Keyboard input goes through an input method (Cyrillic layouts).
// Layered windows get a 32-bit visual with alpha while a compositing manager runs; monitors
// come from XRandR.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/user/display_backend.h"

class TX11Display : public TDisplayBackend {
 public:
  // NULL when no X server can be reached. A server that refuses the connection (busy with other
  // clients, resetting, not started yet) is asked again while Retry, given the refusals so far,
  // answers true; Retry waits as long as it sees fit before it answers. Errors the server reports
  // never end the process: a request on a window another client destroyed closes that window as
  // the window manager's close does, other errors are written to standard error. When the
  // connection breaks, the program hears that its desktop is gone (InjectDesktopGone): from then
  // on nothing is asked of the connection. A server that accepts a connection but has not
  // answered its handshake AnswerWithin after it was asked is given up (Unanswered is then set)
  // and not asked again; without AnswerWithin the handshake is waited for without bound.
  static std::unique_ptr<TX11Display> Open(const std::function<bool(int Refusals)>& Retry = nullptr,
                                           std::optional<std::chrono::milliseconds> AnswerWithin = std::nullopt,
                                           bool* Unanswered = nullptr);
  // Asks another process of this program with windows on the X server of DISPLAY to come forward
  // (a second start): it gets a client message on one of its windows and brings its front window
  // forward. False when no such window is there.
  static bool BringOtherInstanceForward();
  ~TX11Display() override;

  const char* Name() const override { return "x11"; }
  RECT ScreenRect() override;
  RECT WorkArea() override;
  std::vector<TMonitorDesc> Monitors() override;
  void WindowCreated(HWND Top, bool Popup) override;
  void WindowOwner(HWND Top, HWND Owner) override;
  // _NET_WM_STATE_ABOVE: the window manager keeps the window in its layer of stay-on-top windows.
  void WindowKeptOnTop(HWND Top, bool OnTop) override;
  void WindowDestroyed(HWND Top) override;
  void WindowShown(HWND Top, bool Shown) override;
  void WindowPlaced(HWND Top, const RECT& Screen) override;
  void WindowTitle(HWND Top, const std::string& Title) override;
  void WindowIcon(HWND Top, int Width, int Height, const uint32_t* Argb) override;
  void WindowActivated(HWND Top) override;
  void WindowIconified(HWND Top, bool Iconic) override;
  void WindowMaximized(HWND Top, bool Maximized) override;
  // _NET_WM_MOVERESIZE when the window manager announces it in _NET_SUPPORTED.
  bool BeginDesktopMoveSize(HWND Top, int Hit, POINT Screen) override;
  // A shaped override-redirect window three pixels wide.
  void DragOutline(const RECT* Screen) override;
  void WindowShape(HWND Top, HRGN Rgn) override;
  void WindowLayering(HWND Top) override;
  void WindowsRestacked(const std::vector<HWND>& FrontFirst) override;
  void Present(HWND Top, const uint32_t* Pixels, int Width, int Height, const RECT& Dirty) override;
  int EventFd() override;
  void ProcessEvents() override;
  void Flush() override;
  bool EventsQueued() override;
  void SetCursorShape(HWND Top, uintptr_t CursorId) override;
  void SetPointerGrab(HWND Top, bool Grab) override;
  bool SetClipboard(const std::string& Text) override;
  bool GetClipboard(std::string* Text) override;
  // _NET_WM_ICON_GEOMETRY of the window, when a taskbar set it.
  bool TaskbarButton(HWND Top, RECT* Screen) override;
  // True when a compositing manager ran when the display was opened.
  bool LayeredAvailable() override;
  void Beep() override;

 private:
  struct TImpl;
  explicit TX11Display(std::unique_ptr<TImpl> Impl);
  std::unique_ptr<TImpl> Impl_;
};
