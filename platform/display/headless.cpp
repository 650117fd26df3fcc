/*
 * Simulates a desktop in memory: Present copies window pixels into Shown, where ShownPixel reads
 * them back, and Wm holds the state a window manager would keep. The Desktop calls play the user's
 * part, changing Wm first and then injecting the change into the window system.
 */
#include "platform/display/headless.h"

#include <algorithm>
#include <cstring>
#include <memory>

RECT THeadlessDisplay::ScreenRect() {
  if (Monitors_.empty()) return RECT{0, 0, Width_, Height_};
  RECT u = Monitors_[0];
  // The union starts from the first monitor, so monitors at x 100..200 and 200..300 give 100..300,
  // without the origin.
  for (const RECT& m : Monitors_) UnionRect(&u, &u, &m);
  return u;
}

// Monitors() puts in the whole screen when none are faked, so element 0 exists.
RECT THeadlessDisplay::WorkArea() { return Monitors()[0].Work; }

std::vector<TMonitorDesc> THeadlessDisplay::Monitors() {
  std::vector<RECT> bounds = Monitors_;
  if (bounds.empty()) bounds.push_back(RECT{0, 0, Width_, Height_});
  std::vector<TMonitorDesc> out;
  for (const RECT& b : bounds) {
    TMonitorDesc m;
    m.Bounds = b;
    // A monitor shorter than the taskbar gets an empty work area, not an inverted one.
    m.Work = RECT{b.left, b.top, b.right, std::max(b.top, b.bottom - TaskbarHeight)};
    m.Primary = out.empty();
    out.push_back(m);
  }
  return out;
}

void THeadlessDisplay::FakeMonitors(const std::vector<RECT>& Bounds) { Monitors_ = Bounds; }

void THeadlessDisplay::Present(HWND Top, const uint32_t* Pixels, int Width, int Height, const RECT& Dirty) {
  ++Presents;
  TShown& s = Shown[Top];
  // A new size blanks the whole image, so pixels outside Dirty read 0 until they are presented.
  if (s.Width != Width || s.Height != Height) {
    s.Pixels.assign(size_t(Width) * size_t(Height), 0);
    s.Width = Width;
    s.Height = Height;
  }
  int x0 = std::max<int>(0, Dirty.left), x1 = std::min<int>(Width, Dirty.right);
  int y0 = std::max<int>(0, Dirty.top), y1 = std::min<int>(Height, Dirty.bottom);
  // Besides skipping empty spans, this keeps a negative width from becoming a huge size_t in
  // memcpy.
  if (x1 > x0)
    for (int y = y0; y < y1; ++y)
      memcpy(&s.Pixels[size_t(y) * size_t(Width) + size_t(x0)], Pixels + size_t(y) * size_t(Width) + x0,
             size_t(x1 - x0) * 4);
  // Called last, so that a callback already finds the new pixels through ShownPixel.
  if (OnPresent) OnPresent(Top, Dirty);
}

bool THeadlessDisplay::ShownPixel(HWND Top, int X, int Y, uint32_t* Pixel) const {
  auto it = Shown.find(Top);
  if (it == Shown.end() || X < 0 || Y < 0 || X >= it->second.Width || Y >= it->second.Height) return false;
  *Pixel = it->second.Pixels[size_t(Y) * size_t(it->second.Width) + size_t(X)];
  return true;
}

bool THeadlessDisplay::BeginDesktopMoveSize(HWND Top, int Hit, POINT Screen) {
  // An accepted request is only recorded; nothing here moves the window.
  if (!MovesWindows) return false;
  MoveSizeRequests.push_back(TMoveSizeRequest{Top, Hit, Screen});
  return true;
}

void THeadlessDisplay::DragOutline(const RECT* Screen) {
  OutlineShown = Screen != nullptr;
  Outline = Screen ? *Screen : RECT{0, 0, 0, 0};
}

void THeadlessDisplay::DesktopMinimize(HWND Top) {
  Wm[Top].Iconic = true;
  InjectDesktopState(Top, true, Wm[Top].Maximized);
}

void THeadlessDisplay::DesktopMaximize(HWND Top) {
  Wm[Top].Maximized = true;
  Wm[Top].Iconic = false;
  InjectDesktopState(Top, false, true);
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  // Hearing of the new state may have led the window to be destroyed, so it is checked again
  // before it is placed.
  if (IsWindow(Top) && GetMonitorInfoA(MonitorFromWindow(Top, MONITOR_DEFAULTTONEAREST), &mi))
    InjectDesktopPlacement(Top, mi.rcWork);
}

void THeadlessDisplay::DesktopRestore(HWND Top) {
  // A window maximised and then minimised needs two restores: the first shows it maximised, the
  // second normal.
  TWmState& s = Wm[Top];
  // from the task bar an iconified window comes back as it was; otherwise it leaves the maximised state
  if (s.Iconic) s.Iconic = false;
  else s.Maximized = false;
  InjectDesktopState(Top, false, s.Maximized);
}

// The static pointer owns the display, so a pointer returned earlier dangles after the next call.
THeadlessDisplay* UseHeadlessDisplay(int Width, int Height) {
  static std::unique_ptr<THeadlessDisplay> current;
  auto next = std::make_unique<THeadlessDisplay>(Width, Height);
  SetDisplayBackend(next.get());
  current = std::move(next);  // the old one is released only after the new one is in place
  return current.get();
}
