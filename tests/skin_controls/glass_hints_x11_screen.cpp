// Built on its own: the X headers must not meet the class library's.
#include "tests/skin_controls/glass_hints_x11_screen.h"

#include <X11/Xutil.h>

#include "tests/platform_display/x11_private_server.h"

// Holds the server and the reading connection together; the destructor closes Peer in its body,
// before Server is destroyed as a member.
struct TGlassX11Screen::TImpl {
  x11test::TPrivateServer Server;
  ::Display* Peer = nullptr;
  bool HadDisplay = false;
  std::string Saved;
};

TGlassX11Screen::TGlassX11Screen() : Impl(std::make_unique<TImpl>()) {}

TGlassX11Screen::~TGlassX11Screen() {
  if (Impl->Peer) XCloseDisplay(Impl->Peer);
  if (Impl->HadDisplay) setenv("DISPLAY", Impl->Saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

bool TGlassX11Screen::Start(bool Compositor, std::string* Why) {
  const char* Was = getenv("DISPLAY");
  // Tells an unset DISPLAY from an empty one, so the destructor can unset it or put back "".
  Impl->HadDisplay = Was != nullptr;
  Impl->Saved = Was ? Was : "";
  if (!Impl->Server.Start(Compositor, "320x240x24", Why)) return false;
  // Must come before XOpenDisplay(nullptr), which takes the server's name from DISPLAY.
  setenv("DISPLAY", Impl->Server.Name.c_str(), 1);
  Impl->Peer = XOpenDisplay(nullptr);
  if (!Impl->Peer) *Why = "the private X server cannot be opened";
  return Impl->Peer != nullptr;
}

uint32_t TGlassX11Screen::Pixel(int X, int Y) {
  XSync(Impl->Peer, False);
  XImage* Img = XGetImage(Impl->Peer, DefaultRootWindow(Impl->Peer), X, Y, 1, 1, AllPlanes, ZPixmap);
  // Cannot pass for a real pixel: those are masked to 24 bits, and this has its top byte set.
  if (!Img) return 0xDEADBEEF;
  const unsigned long Px = XGetPixel(Img, 0, 0);
  XDestroyImage(Img);
  return uint32_t(Px & 0xFFFFFF);
}
