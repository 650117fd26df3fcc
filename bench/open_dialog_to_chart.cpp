// Opening a log as a user does, timed as the user waits for it: starts the ground station as a
// fresh process on the X display of DISPLAY in the folder of LOG, opens "Файл" / "Открыть файл"
// with the mouse, types the log's name into the open dialog and presses Return, then times from
// the Return to the painted chart, read from the X server's own events: the DAMAGE extension
// reports every change of the main window's pixels, and the chart counts as painted at the first
// change over the chart's middle after the window took the log's name (the program names the
// window after the log before it paints the loaded chart). Prints, from the Return:
//   dialog_gone   the dialog unmapped
//   named         the main window took the log's name (the log loaded)
//   painted       the chart painted (the figure a user waits for)
//   settled       the last change of the main window before 500 ms without one
// and then ends the program.
//   open_dialog_to_chart PROGRAM LOG
// Run it under tools/with-xvfb.sh (with ORVALIN_XVFB_WM=openbox for a desktop with a manager) with
// HOME pointing at an empty folder and an XDG_RUNTIME_DIR of its own, so that no earlier settings
// or running copy take part.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Xlibint.h defines min and max as macros: the standard headers come first.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/damageproto.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// The program's menu bar and popup menu in its skin: "Файл" is the first entry of the bar under
// the caption, "Открыть файл" the first of its popup (pixels from the window's and the popup's
// corner).
constexpr int MenuFileX = 32, MenuBarY = 32, MenuFirstItemY = 12;

int DamageEventBase = 0;

// What a DamageNotify carries, in the padding of an XEvent (Xlib knows no converter for it).
struct TDamageEvent {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Drawable drawable;
  short x, y;
  unsigned short width, height;
};

Bool DamageWireToEvent(Display*, XEvent* Event, xEvent* Wire) {
  auto* w = reinterpret_cast<xDamageNotifyEvent*>(Wire);
  auto* e = reinterpret_cast<TDamageEvent*>(Event);
  e->type = w->type & 0x7f;
  e->send_event = (w->type & 0x80) != 0;
  e->drawable = w->drawable;
  e->x = w->area.x;
  e->y = w->area.y;
  e->width = w->area.width;
  e->height = w->area.height;
  return True;
}

// Sets up the DAMAGE extension on dpy (the request macros name the display dpy) (version 1.1); false when the server
// has none.
bool InitDamage(Display* dpy, int& Opcode) {
  int error = 0;
  if (!XQueryExtension(dpy, "DAMAGE", &Opcode, &DamageEventBase, &error)) return false;
  XESetWireToEvent(dpy, DamageEventBase + XDamageNotify, DamageWireToEvent);
  LockDisplay(dpy);
  xDamageQueryVersionReq* req;
  GetReq(DamageQueryVersion, req);
  req->reqType = CARD8(Opcode);
  req->damageReqType = X_DamageQueryVersion;
  req->majorVersion = 1;
  req->minorVersion = 1;
  xDamageQueryVersionReply rep;
  const bool ok = _XReply(dpy, reinterpret_cast<xReply*>(&rep), 0, xTrue) != 0;
  UnlockDisplay(dpy);
  SyncHandle();
  return ok;
}

// Every change of Window's pixels is reported as a rectangle.
void WatchDamage(Display* dpy, int Opcode, Window Window) {
  LockDisplay(dpy);
  xDamageCreateReq* req;
  GetReq(DamageCreate, req);
  req->reqType = CARD8(Opcode);
  req->damageReqType = X_DamageCreate;
  req->damage = XAllocID(dpy);
  req->drawable = Window;
  req->level = 0;  // raw rectangles
  UnlockDisplay(dpy);
  SyncHandle();
}

double MsSince(TClock::time_point T0) { return std::chrono::duration<double, std::milli>(TClock::now() - T0).count(); }

struct TWatch {
  Display* Dpy;
  pid_t Child;
  // Next event, or false once Deadline passed (or the program ended).
  bool Next(XEvent& E, TClock::time_point Deadline) {
    while (!XPending(Dpy)) {
      int status = 0;
      if (waitpid(Child, &status, WNOHANG) == Child) {
        std::fprintf(stderr, "open_dialog_to_chart: the program ended\n");
        std::exit(1);
      }
      const auto now = TClock::now();
      if (now > Deadline) return false;
      // sleeps in the server's socket (not a polling loop that would take the processor from
      // the program it times); looks at the program at least every 20 ms
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - now).count();
      pollfd fd{ConnectionNumber(Dpy), POLLIN, 0};
      ::poll(&fd, 1, int(std::min<long long>(20, left + 1)));
    }
    XNextEvent(Dpy, &E);
    return true;
  }
  // Waits until Window's pixels stay unchanged for QuietMs.
  void Settle(Window W, int QuietMs) {
    for (;;) {
      XEvent e;
      if (!Next(e, TClock::now() + std::chrono::milliseconds(QuietMs))) return;
      (void)W;
    }
  }
  // The program's own window at or under W: a window manager maps its frame, with the
  // program's window inside (the one that carries _NET_WM_PID).
  Window ClientOf(Window W) {
    const Atom pid = XInternAtom(Dpy, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Dpy, W, pid, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      XFree(data);
      if (count == 1) return W;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(Dpy, W, &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n && !found; ++i) found = ClientOf(children[i]);
      if (children) XFree(children);
    }
    return found;
  }
  // The next top-level window mapped (Popup: the next override-redirect one).
  Window WaitMapped(bool Popup, int TimeoutMs) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    XEvent e;
    while (Next(e, deadline)) {
      if (e.type != MapNotify) continue;
      if (Popup) {
        if (e.xmap.override_redirect) return e.xmap.window;
        continue;
      }
      if (!e.xmap.override_redirect) {
        if (const Window client = ClientOf(e.xmap.window)) return client;
      }
    }
    return 0;
  }
};

void Click(Display* Dpy, int X, int Y) {
  XTestFakeMotionEvent(Dpy, -1, X, Y, 0);
  XTestFakeButtonEvent(Dpy, 1, True, 0);
  XTestFakeButtonEvent(Dpy, 1, False, 0);
  XFlush(Dpy);
}

void Key(Display* Dpy, KeySym Sym, bool Shift) {
  const KeyCode shift = XKeysymToKeycode(Dpy, XK_Shift_L);
  const KeyCode code = XKeysymToKeycode(Dpy, Sym);
  if (Shift) XTestFakeKeyEvent(Dpy, shift, True, 0);
  XTestFakeKeyEvent(Dpy, code, True, 0);
  XTestFakeKeyEvent(Dpy, code, False, 0);
  if (Shift) XTestFakeKeyEvent(Dpy, shift, False, 0);
}

void Type(Display* Dpy, const std::string& Text) {
  for (char c : Text) {
    const char name[2] = {c, 0};
    KeySym sym = XStringToKeysym(name);
    if (c == '.') sym = XK_period;
    if (c == '-') sym = XK_minus;
    if (c == '_') sym = XK_underscore;
    const bool shift = c == '_' || (c >= 'A' && c <= 'Z');
    Key(Dpy, sym, shift);
  }
  XFlush(Dpy);
}

// Where Window lies on the root.
void RootPosition(Display* Dpy, Window W, int& X, int& Y, int& Width, int& Height) {
  XWindowAttributes a{};
  XGetWindowAttributes(Dpy, W, &a);
  Window child = 0;
  XTranslateCoordinates(Dpy, W, DefaultRootWindow(Dpy), 0, 0, &X, &Y, &child);
  Width = a.width;
  Height = a.height;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: open_dialog_to_chart PROGRAM LOG\n");
    return 2;
  }
  const std::string program = argv[1], log = argv[2];
  const size_t slash = log.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : log.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? log : log.substr(slash + 1);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "open_dialog_to_chart: no X display\n");
    return 1;
  }
  int damageOpcode = 0, xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
  if (!InitDamage(dpy, damageOpcode) || !XTestQueryExtension(dpy, &xtestEvent, &xtestError, &major, &minor)) {
    std::fprintf(stderr, "open_dialog_to_chart: the X server lacks DAMAGE or XTEST\n");
    return 1;
  }
  // the program's windows come and go while they are looked at: a window gone is no failure
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return 1;
  TWatch watch{dpy, child};
  const auto stop = [&](int Code) {
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(dpy);
    return Code;
  };
  const Window main = watch.WaitMapped(false, 20000);
  if (!main) {
    std::fprintf(stderr, "open_dialog_to_chart: no main window\n");
    return stop(1);
  }
  WatchDamage(dpy, damageOpcode, main);
  XSelectInput(dpy, main, PropertyChangeMask);
  XSync(dpy, False);
  watch.Settle(main, 700);

  int x = 0, y = 0, w = 0, h = 0;
  RootPosition(dpy, main, x, y, w, h);
  Click(dpy, x + MenuFileX, y + MenuBarY);
  const Window popup = watch.WaitMapped(true, 5000);
  if (!popup) {
    std::fprintf(stderr, "open_dialog_to_chart: the menu did not open\n");
    return stop(1);
  }
  watch.Settle(popup, 200);
  int px = 0, py = 0, pw = 0, ph = 0;
  RootPosition(dpy, popup, px, py, pw, ph);
  Click(dpy, px + 30, py + MenuFirstItemY);
  const Window dialog = watch.WaitMapped(false, 5000);
  if (!dialog) {
    std::fprintf(stderr, "open_dialog_to_chart: the open dialog did not come\n");
    return stop(1);
  }
  XSelectInput(dpy, dialog, StructureNotifyMask);
  watch.Settle(dialog, 500);
  Type(dpy, name);
  watch.Settle(dialog, 300);

  const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
  const auto t0 = TClock::now();
  Key(dpy, XK_Return, false);
  XFlush(dpy);
  double gone = -1, named = -1, painted = -1, settled = -1;
  // long enough for a program that keeps the user waiting many seconds (a slow settings file)
  const auto deadline = t0 + std::chrono::seconds(120);
  XEvent e;
  while (painted < 0 && watch.Next(e, deadline)) {
    if (e.type == UnmapNotify && e.xunmap.window == dialog && gone < 0) gone = MsSince(t0);
    if (e.type == PropertyNotify && e.xproperty.window == main &&
        (e.xproperty.atom == netWmName || e.xproperty.atom == XA_WM_NAME) && named < 0)
      named = MsSince(t0);
    if (e.type == DamageEventBase + XDamageNotify && named >= 0) {
      const auto& d = reinterpret_cast<const TDamageEvent&>(e);
      if (d.drawable == main && d.x <= w / 2 && d.x + d.width > w / 2 && d.y <= h / 2 && d.y + d.height > h / 2)
        painted = MsSince(t0);
    }
  }
  settled = painted;
  while (watch.Next(e, TClock::now() + std::chrono::milliseconds(500)))
    if (e.type == DamageEventBase + XDamageNotify) settled = MsSince(t0);
  std::printf("dialog_gone %.1f ms\nnamed %.1f ms\npainted %.1f ms\nsettled %.1f ms\n", gone, named, painted, settled);
  return stop(painted < 0 ? 1 : 0);
}
