/*
 * Gives a test its own X server: Start remembers DISPLAY, launches the server, points DISPLAY at
 * it and opens a second connection, the peer. RootPixel and Save read the root window through that
 * peer, so they need a Start that returned true. The destructor closes the peer before the server
 * object goes, then puts DISPLAY back.
 */
#include "x11_probe.h"

#include <X11/Xutil.h>

#include <cstdio>

#include "tests/platform_display/x11_private_server.h"
#include "tests/support/ui/ppm.h"

struct TX11Probe::TImpl {
  x11test::TPrivateServer Server;
  ::Display* Peer = nullptr;
  // Tells an unset DISPLAY from an empty one, as Saved is "" for both.
  bool HadDisplay = false;
  std::string Saved;
};

TX11Probe::TX11Probe() : Impl(std::make_unique<TImpl>()) {}

TX11Probe::~TX11Probe() {
  if (Impl->Peer) XCloseDisplay(Impl->Peer);
  if (Impl->HadDisplay) setenv("DISPLAY", Impl->Saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

bool TX11Probe::Start(std::string* Why, bool Compositor, const char* Geometry) {
  const char* was = getenv("DISPLAY");
  Impl->HadDisplay = was != nullptr;
  Impl->Saved = was ? was : "";
  if (!Impl->Server.Start(Compositor, Geometry, Why)) return false;
  setenv("DISPLAY", Impl->Server.Name.c_str(), 1);
  Impl->Peer = XOpenDisplay(nullptr);
  if (!Impl->Peer) *Why = "the private X server cannot be opened";
  return Impl->Peer != nullptr;
}

uint32_t TX11Probe::RootPixel(int X, int Y) {
  XSync(Impl->Peer, False);
  XImage* img = XGetImage(Impl->Peer, DefaultRootWindow(Impl->Peer), X, Y, 1, 1, AllPlanes, ZPixmap);
  // No real pixel can equal this: the others are masked to 24 bits, so their top byte is 0.
  if (!img) return 0xDEADBEEF;
  const unsigned long px = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  return uint32_t(px & 0xFFFFFF);
}

void TX11Probe::Save(const char* Name, int X, int Y, int W, int H) {
  const char* dir = getenv("ORVALIN_SHOT_DIR");
  if (!dir || W <= 0 || H <= 0) return;
  XSync(Impl->Peer, False);
  XImage* img = XGetImage(Impl->Peer, DefaultRootWindow(Impl->Peer), X, Y, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
  if (!img) return;
  orvalin_test::WritePpmOf(orvalin_test::ShotPath(Name), W, H, [&](int x, int y) { return XGetPixel(img, x, y); });
  XDestroyImage(img);
}
