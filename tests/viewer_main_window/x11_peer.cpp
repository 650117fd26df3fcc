#include "tests/viewer_main_window/x11_peer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

namespace x11peer {
namespace {

// The peer's own connection: a window the program destroys while the peer walks the tree is no
// fault, so errors on it are dropped; errors on any other connection (the program's display,
// when a test holds one) go to the handler that was there.
Display* PeerDisplay = nullptr;
XErrorHandler Previous = nullptr;

int OnPeerError(Display* D, XErrorEvent* E) {
  if (D == PeerDisplay || !Previous) return 0;
  return Previous(D, E);
}

// A connection for one call of the peer, with its errors dropped while it lasts.
class TPeerConnection {
public:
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
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
      std::string t = Title(d, w);
      if (!t.empty()) titles.push_back(t);
    }
  });
  return titles;
}

bool HasWindowOfClass(const std::string& Name, const std::string& Class) {
  TPeerConnection peer(Name);
  Display* d = peer.D;
  if (!d) return false;
  bool found = false;
  Walk(d, [&](Window w) {
    XClassHint hint{};
    if (found || !XGetClassHint(d, w, &hint)) return;
    found = hint.res_class && Class == hint.res_class;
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
  Walk(d, [&](Window w) {
    if (Title(d, w) == Wanted) found.push_back(w);
  });
  for (Window w : found) XDestroyWindow(d, w);
  return int(found.size());
}

}  // namespace x11peer
