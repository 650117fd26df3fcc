// Start-up as a user waits for it: starts the ground station as a fresh process on the X display
// of DISPLAY and prints the time from the start to the first mapped top-level window with a
// name (the main window), and to the first time that window shows a painted picture (its caption
// row no longer all one colour: the program puts a window's picture on the display once the
// paints it waits for have run), then ends the program.
//   start_to_window PROGRAM
// Run it under tools/with-xvfb.sh with HOME pointing at an empty folder, so that no earlier
// settings take part.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: start_to_window PROGRAM\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "start_to_window: no X display\n");
    return 1;
  }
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
  double mappedMs = -1;
  Window mapped = 0;
  while (mappedMs < 0) {
    // wait for X events, but notice a program that ends without a window
    while (!XPending(display)) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "start_to_window: the program ended without a window\n");
        return 1;
      }
      usleep(200);
    }
    XEvent e;
    XNextEvent(display, &e);
    if (e.type != MapNotify || e.xmap.override_redirect) continue;
    char* name = nullptr;
    if (XFetchName(display, e.xmap.window, &name) && name) {
      XFree(name);
      mapped = e.xmap.window;
      mappedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
  }
  // Painted: poll a row across the window's caption until it is more than one colour (the skin's
  // caption, its text and its buttons). A thin row keeps the polling off the X server's back.
  double paintedMs = -1;
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, mapped, &a) && a.width > 0 && a.height > 12) {
    for (int tries = 0; tries < 20000 && paintedMs < 0; ++tries) {
      if (XImage* img = XGetImage(display, mapped, 0, 12, unsigned(a.width), 1, AllPlanes, ZPixmap)) {
        const unsigned long first = XGetPixel(img, 0, 0);
        for (int x = 1; x < a.width && paintedMs < 0; ++x)
          if (XGetPixel(img, x, 0) != first)
            paintedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        XDestroyImage(img);
      }
      if (paintedMs < 0) usleep(1000);
    }
  }
  std::printf("mapped %.1f ms\n", mappedMs);
  std::printf("painted %.1f ms\n", paintedMs);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  return 0;
}
