#include "tests/viewer_main_window/x11_peer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

namespace x11peer {
namespace {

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
  Display* d = XOpenDisplay(Name.c_str());
  if (!d) return titles;
  Walk(d, [&](Window w) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
      std::string t = Title(d, w);
      if (!t.empty()) titles.push_back(t);
    }
  });
  XCloseDisplay(d);
  return titles;
}

int DestroyWindowsTitled(const std::string& Name, const std::string& Wanted) {
  Display* d = XOpenDisplay(Name.c_str());
  if (!d) return 0;
  std::vector<Window> found;
  Walk(d, [&](Window w) {
    if (Title(d, w) == Wanted) found.push_back(w);
  });
  for (Window w : found) XDestroyWindow(d, w);
  XSync(d, False);
  XCloseDisplay(d);
  return int(found.size());
}

}  // namespace x11peer
