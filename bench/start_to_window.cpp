// Start-up as a user waits for it: starts the ground station as a fresh process on the X display
// of DISPLAY and prints the time from the start to the first mapped top-level window with a
// name (the main window), and to the first time that window shows a painted picture (its caption
// row no longer all one colour: the program puts a window's picture on the display once the
// paints it waits for have run), then ends the program.
//   start_to_window PROGRAM [SECONDS]
// A program that maps no named window, or does not paint it, within SECONDS (default 60) is
// ended and the run fails, so that a run in CI cannot hang. Run it under tools/with-xvfb.sh with
// HOME pointing at an empty folder, so that no earlier settings take part.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Whether the window has a title: the program writes _NET_WM_NAME in UTF-8 and WM_NAME in
// COMPOUND_TEXT (its Russian title is no Latin-1 STRING, the only type XFetchName reads).
bool HasName(Display* display, Window w) {
  XTextProperty name{};
  if (XGetWMName(display, w, &name) && name.value) {
    const bool named = name.nitems > 0;
    XFree(name.value);
    if (named) return true;
  }
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  if (XGetWindowProperty(display, w, netWmName, 0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    XFree(data);
    return items > 0;
  }
  return false;
}

// A window the program destroys between its events and the requests about it (a passing window)
// is no reason to end the bench: the request's answer is simply empty.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

void EndProgram(pid_t child) {
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: start_to_window PROGRAM [SECONDS]\n");
    return 2;
  }
  const double boundMs = (argc == 3 ? std::atof(argv[2]) : 60.0) * 1000;
  if (boundMs <= 0) {
    std::fprintf(stderr, "start_to_window: SECONDS must be a positive number\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "start_to_window: no X display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return 1;
  auto sinceStart = [t0] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  double mappedMs = -1;
  Window mapped = 0;
  while (mappedMs < 0) {
    // wait for X events, but notice a program that ends without a window, or takes too long
    while (!XPending(display)) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "start_to_window: the program ended without a window\n");
        return 1;
      }
      if (sinceStart() > boundMs) {
        std::fprintf(stderr, "start_to_window: no named top-level window mapped within %.0f s\n", boundMs / 1000);
        EndProgram(child);
        return 1;
      }
      usleep(200);
    }
    XEvent e;
    XNextEvent(display, &e);
    Window w = 0;
    if (e.type == MapNotify && !e.xmap.override_redirect) {
      w = e.xmap.window;
      // a window named after it is mapped counts once it has its name
      XSelectInput(display, w, PropertyChangeMask);
    } else if (e.type == PropertyNotify &&
               (e.xproperty.atom == XA_WM_NAME || e.xproperty.atom == XInternAtom(display, "_NET_WM_NAME", False))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, e.xproperty.window, &a) && a.map_state == IsViewable) w = e.xproperty.window;
    }
    if (w && HasName(display, w)) {
      mapped = w;
      mappedMs = sinceStart();
    }
  }
  // Painted: poll a row across the window's caption until it is more than one colour (the skin's
  // caption, its text and its buttons). A thin row keeps the polling off the X server's back.
  double paintedMs = -1;
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, mapped, &a) && a.width > 0 && a.height > 12) {
    while (paintedMs < 0 && sinceStart() <= boundMs) {
      if (XImage* img = XGetImage(display, mapped, 0, 12, unsigned(a.width), 1, AllPlanes, ZPixmap)) {
        const unsigned long first = XGetPixel(img, 0, 0);
        for (int x = 1; x < a.width && paintedMs < 0; ++x)
          if (XGetPixel(img, x, 0) != first) paintedMs = sinceStart();
        XDestroyImage(img);
      }
      if (paintedMs < 0) usleep(1000);
    }
  }
  std::printf("mapped %.1f ms\n", mappedMs);
  std::printf("painted %.1f ms\n", paintedMs);
  EndProgram(child);
  XCloseDisplay(display);
  return paintedMs < 0 ? 1 : 0;
}
