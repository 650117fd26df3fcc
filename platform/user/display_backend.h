#pragma once
// The seam between the window system and whatever shows top-level windows: the window system
// owns every window's pixels (a 32-bit BGRA surface per top-level window, frame included) and
// tells the backend what to show; the backend feeds input back through the Inject functions.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/user.h"

// One monitor of the desktop, in screen coordinates.
struct TMonitorDesc {
  RECT Bounds{0, 0, 0, 0};
  RECT Work{0, 0, 0, 0};  // without panels and docks
  bool Primary = false;
};

class TDisplayBackend {
 public:
  virtual ~TDisplayBackend() = default;
  virtual const char* Name() const = 0;
  // The whole desktop (every monitor) and the primary monitor's work area.
  virtual RECT ScreenRect() = 0;
  virtual RECT WorkArea() { return ScreenRect(); }
  // The monitors, the primary one among them; never empty.
  virtual std::vector<TMonitorDesc> Monitors() { return {TMonitorDesc{ScreenRect(), WorkArea(), true}}; }
  // Top-level windows (and popups) come and go; Popup = no decorations, no focus from the desktop.
  virtual void WindowCreated(HWND Top, bool Popup) {}
  virtual void WindowDestroyed(HWND Top) {}
  virtual void WindowShown(HWND Top, bool Shown) {}
  virtual void WindowPlaced(HWND Top, const RECT& Screen) {}
  virtual void WindowTitle(HWND Top, const std::string& Title) {}
  virtual void WindowActivated(HWND Top) {}
  // A top-level window got another owner (GWL_HWNDPARENT): the desktop keeps it above that one.
  virtual void WindowOwner(HWND Top, HWND Owner) {}
  // A top-level window is kept in front of other programs' windows (WS_EX_TOPMOST, or opened in
  // front of the program's stay-on-top windows) or no longer.
  virtual void WindowKeptOnTop(HWND Top, bool OnTop) {}
  // The program minimised, restored or maximised a top-level window: the backend tells the
  // window manager (iconify, _NET_WM_STATE), unless the request came from it in the first place.
  virtual void WindowIconified(HWND Top, bool Iconic) {}
  virtual void WindowMaximized(HWND Top, bool Maximized) {}
  // The mouse went down on the frame of a top-level window (Hit: HTCAPTION or one of the sizing
  // codes) with the left button held at Screen. True when the window manager takes the move or
  // size over (and snaps and constrains it); false leaves it to the window system's own loop.
  virtual bool BeginDesktopMoveSize(HWND Top, int Hit, POINT Screen) { return false; }
  // The outline of a window being dragged, drawn above everything (screen coordinates);
  // NULL takes it away.
  virtual void DragOutline(const RECT* Screen) {}
  virtual void WindowShape(HWND Top, HRGN Rgn) {}  // window coordinates; NULL = rectangular
  // WS_EX_LAYERED or WS_EX_TRANSPARENT of a top-level window changed (the backend reads the
  // styles): a layered window shows per-pixel alpha when LayeredAvailable, and a layered
  // WS_EX_TRANSPARENT window lets the mouse through to whatever lies beneath it.
  virtual void WindowLayering(HWND Top) {}
  // The stacking order of the top-level windows changed; front first.
  virtual void WindowsRestacked(const std::vector<HWND>& FrontFirst) {}
  // The icon the window manager shows for a top-level window: straight (not premultiplied)
  // ARGB pixels, rows top-down; Width 0 takes the icon away.
  virtual void WindowIcon(HWND Top, int Width, int Height, const uint32_t* Argb) {}
  // Part of the window's picture changed; Dirty is in window coordinates. Pixels are BGRA; for a
  // layered window while LayeredAvailable they are premultiplied and the alpha byte counts,
  // otherwise the alpha byte means nothing.
  virtual void Present(HWND Top, const uint32_t* Pixels, int Width, int Height, const RECT& Dirty) {}
  // Input waiting: the message loop polls this descriptor and calls ProcessEvents.
  virtual int EventFd() { return -1; }
  virtual void ProcessEvents() {}
  // Sends what was asked of the screen. Sending may also read input that came meanwhile:
  // EventsQueued then says so, and the loop takes it before it waits on EventFd again (the
  // descriptor no longer shows input that was read already).
  virtual void Flush() {}
  virtual bool EventsQueued() { return false; }
  virtual void SetCursorShape(HWND Top, uintptr_t CursorId) {}
  virtual void SetPointerGrab(HWND Top, bool Grab) {}
  virtual bool SetClipboard(const std::string& Text) { return false; }
  virtual bool GetClipboard(std::string* Text) { return false; }
  // Where the desktop's taskbar shows the button of a top-level window (screen coordinates), when
  // the taskbar publishes it (_NET_WM_ICON_GEOMETRY on X11); false when it does not.
  virtual bool TaskbarButton(HWND Top, RECT* Screen) { return false; }
  // Whether per-pixel alpha reaches the screen (a compositing manager runs). Without it layered
  // windows are shown opaque and the program takes its fallbacks.
  virtual bool LayeredAvailable() { return false; }
  virtual void Beep() {}
};

// The backend in use; the window system owns nothing of it. NULL = no screen at all.
void SetDisplayBackend(TDisplayBackend* Backend);
TDisplayBackend* GetDisplayBackend();

// ---- input, as a desktop or a test delivers it ----
// Screen coordinates. Events queue up and are turned into window messages when the message loop
// reaches them, so capture and focus changes made by earlier messages steer later ones.
enum class TInputButton { Left, Right, Middle };
void InjectMouseMove(POINT Screen);
void InjectMouseButton(POINT Screen, TInputButton Button, bool Down);
void InjectMouseWheel(POINT Screen, int Delta);
// A key press or release; Text is the UTF-8 text the key produced (empty: derived from the key).
void InjectKey(UINT Vk, bool Down, const std::string& Text = std::string());
// What the desktop says is held down now (THeld bits). Keys and buttons pressed or released while
// another client had the keyboard or the pointer (a window manager's Alt+Tab, Alt+Space) never
// reach the program; the key state follows this report instead, quietly, without key messages.
// It queues like the input around it.
enum THeld : UINT { HeldShift = 1, HeldControl = 2, HeldAlt = 4, HeldLeft = 8, HeldRight = 16, HeldMiddle = 32 };
void InjectHeldKeys(UINT Held);
// The desktop moved/resized a top-level window, asked it to close, or covered and re-exposed it.
void InjectDesktopPlacement(HWND Top, const RECT& Screen);
void InjectCloseRequest(HWND Top);
// The desktop minimised, maximised or restored a top-level window: the window gets at once the
// system commands (SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE) that bring it to that state, none when
// it is there already; a command the window refuses ends the sequence. A backend passes the
// state first and the placement that came with it afterwards.
void InjectDesktopState(HWND Top, bool Iconic, bool Maximized);
void InjectActivation(HWND Top, bool Active);
// The desktop asks the program to come forward (it was started a second time): its front
// window that takes input comes back from the task bar if minimised and becomes active. Returns
// that window (NULL: none is shown).
HWND InjectComeForward();
void InjectExpose(HWND Top, const RECT& Rect);
// The desktop is gone (the X server went away): nothing can be shown or answered any more. The
// program ends as when the desktop closes it: a menu or a mouse drag ends, each shown top-level
// window that belongs to no other window is asked to close (the program's main window), again
// and again while it refuses (a job it runs goes on to its end first), or the thread's loop ends
// when none is shown. DesktopGone says so from then on: no question is put on the screen (a
// message box answers its default button at once, a dialog or a modal window that runs ends as
// cancelled, or with its default button for a message box).
void InjectDesktopGone();
bool DesktopGone();
// Wakes a thread blocked in GetMessage (another thread posted, a backend has events).
void WakeUiThread(DWORD ThreadId);
// Moves the clock of timers, hover and message times forward, as if that much time had passed:
// a test steps through pauses without sleeping (time never goes back).
void AdvanceMessageClock(uint32_t Ms);
// Stops the real time from reaching that clock (true) or lets it run again (false): a test that
// checks what has not happened yet one step before a deadline must not depend on how fast the
// machine runs it. While stopped, only AdvanceMessageClock moves timers, hover and message times.
void HoldMessageClock(bool Held);

// ---- reading windows back ----
// The pixels of a top-level window, frame included, as last painted (0x00RRGGBB per pixel).
bool ReadWindowImage(HWND Top, std::vector<uint32_t>* Pixels, int* Width, int* Height);
// The surface of the top-level window, for backends presenting it.
bool GetWindowSurface(HWND Top, const uint32_t** Pixels, int* Width, int* Height);
// Runs every pending message of the calling thread, painting included, until none is left
// (timers that are due count; future timers do not). Returns the number of messages handled.
int PumpMessagesUntilIdle();
