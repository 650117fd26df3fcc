/*
 * Looks at and drives the windows of another program from outside, as a second client of the same
 * X server. A public call opens a short connection of its own, walks the window tree or sends fake
 * input through it, and closes it on return, so no window handle outlives a call. While the
 * connection lasts, the process-wide Xlib error handler is replaced, which is why a window
 * vanishing in mid-walk gives a failed query and not an exit. A display that can't be opened
 * yields an empty, zero or false result.
 */
#include "tests/viewer_main_window/x11_peer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <functional>

namespace x11peer {
namespace {

// The peer's own connection: a window the program destroys while the peer walks the tree is no
// fault, so errors on it are dropped; errors on any other connection (the program's display,
// when a test holds one) go to the handler that was there.
Display* PeerDisplay = nullptr;
XErrorHandler Previous = nullptr;

// Xlib keeps one handler for the whole process, so the connection an error came from has to be
// told apart here.
int OnPeerError(Display* D, XErrorEvent* E) {
  if (D == PeerDisplay || !Previous) return 0;
  return Previous(D, E);
}

// A connection for one call of the peer, with its errors dropped while it lasts.
class TPeerConnection {
public:
  // Two of these must not be alive at once: PeerDisplay and Previous have room for one connection,
  // and a second would save OnPeerError as its own predecessor.
  explicit TPeerConnection(const std::string& Name) : D(XOpenDisplay(Name.c_str())) {
    if (!D) return;
    PeerDisplay = D;
    Previous = XSetErrorHandler(OnPeerError);
  }
  ~TPeerConnection() {
    if (!D) return;
    XSync(D, False);  // errors still on the way arrive while they are dropped
    XSetErrorHandler(Previous);
    PeerDisplay = nullptr;
    XCloseDisplay(D);
  }
  Display* const D;
};

std::string Title(Display* D, Window W) {
  XTextProperty prop{};
  if (!XGetWMName(D, W, &prop) || !prop.value) return {};
  char** list = nullptr;
  int count = 0;
  std::string name;
  // A positive result counts characters that could not be converted and still comes with a list,
  // so only negative codes are failures.
  if (Xutf8TextPropertyToTextList(D, &prop, &list, &count) >= Success && count > 0) name = list[0];
  if (list) XFreeStringList(list);
  XFree(prop.value);
  return name;
}

// Every window two levels under the root (a manager's frame holds the client window).
void Walk(Display* D, const std::function<void(Window)>& Visit) {
  Window root = DefaultRootWindow(D), parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(D, root, &root, &parent, &kids, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    Visit(kids[i]);
    Window r, p, *inner = nullptr;
    unsigned m = 0;
    // If the child has gone since the outer query, this fails, inner stays null and the walk goes
    // on to the next child.
    if (XQueryTree(D, kids[i], &r, &p, &inner, &m))
      for (unsigned j = 0; j < m; ++j) Visit(inner[j]);
    if (inner) XFree(inner);
  }
  if (kids) XFree(kids);
}

}  // namespace

std::vector<std::string> ShownTitles(const std::string& Name) {
  std::vector<std::string> titles;
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return titles;
  Walk(d, [&](Window w) {
    XWindowAttributes a;
    // IsViewable needs the ancestors mapped too: a mapped client inside an unmapped frame is left
    // out.
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
      std::string t = Title(d, w);
      if (!t.empty()) titles.push_back(t);
    }
  });
  return titles;
}

bool HasWindowOfClass(const std::string& Name, const std::string& Class) { return WindowsOfClass(Name, Class) > 0; }

int WindowsOfClass(const std::string& Name, const std::string& Class) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return 0;
  int found = 0;
  Walk(d, [&](Window w) {
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return;
    if (hint.res_class && Class == hint.res_class) ++found;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  });
  return found;
}

int DestroyWindowsTitled(const std::string& Name, const std::string& Wanted) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return 0;
  std::vector<Window> found;
  // Windows are gathered first and destroyed afterwards, so the tree doesn't change under the
  // walk. If a frame and its client both match, both count, and the error from destroying the
  // already gone client is dropped.
  Walk(d, [&](Window w) {
    if (Title(d, w) == Wanted) found.push_back(w);
  });
  for (Window w : found) XDestroyWindow(d, w);
  return int(found.size());
}

std::optional<TPlace> ShownWindowTitled(const std::string& Name, const std::string& Wanted) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return std::nullopt;
  std::optional<TPlace> place;
  Walk(d, [&](Window w) {
    XWindowAttributes a;
    if (place || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || Title(d, w) != Wanted) return;
    Window child;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, so the origin is translated to the
    // root: a borderless client at 4,20 in a borderless frame at 100,50 gives 104,70.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    place = TPlace{x, y, a.width, a.height};
  });
  return place;
}

int ShownWindowCount(const std::string& Name) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return 0;
  Window root = DefaultRootWindow(d), parent, *kids = nullptr;
  unsigned n = 0;
  int shown = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) ++shown;
  }
  if (kids) XFree(kids);
  return shown;
}

bool Click(const std::string& Name, int X, int Y) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return false;
  // The pointer moves first because button events happen wherever it stands; -1 means the screen
  // it is already on.
  XTestFakeMotionEvent(d, -1, X, Y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  // Waits until the server has processed the events, not until the program has reacted to them.
  XSync(d, False);
  return true;
}

namespace {
// Modifiers are not pressed, so the keysym of "A" finds the same key as "a" and types the small
// letter.
bool Press(Display* D, KeySym Key) {
  const KeyCode code = XKeysymToKeycode(D, Key);
  if (!code) return false;
  XTestFakeKeyEvent(D, code, True, CurrentTime);
  XTestFakeKeyEvent(D, code, False, CurrentTime);
  return true;
}
}  // namespace

bool PressKey(const std::string& Name, const std::string& KeyName) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  const KeySym key = XStringToKeysym(KeyName.c_str());
  if (!d || key == NoSymbol || !Press(d, key)) return false;
  XSync(d, False);
  return true;
}

bool Type(const std::string& Name, const std::string& Text) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return false;
  // A character without a key stops the typing, but the keys before it have already been sent.
  for (char c : Text) {
    // the keysyms of Latin-1 characters are their codes
    if (!Press(d, KeySym(static_cast<unsigned char>(c)))) return false;
  }
  XSync(d, False);
  return true;
}

std::vector<uint32_t> Pixels(const std::string& Name, int X, int Y, int Width, int Height) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  std::vector<uint32_t> pixels;
  if (!d) return pixels;
  // A rectangle reaching outside the root is an error to the server; it is dropped and the null
  // image becomes an empty result.
  XImage* image = XGetImage(d, DefaultRootWindow(d), X, Y, unsigned(Width), unsigned(Height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

}  // namespace x11peer
