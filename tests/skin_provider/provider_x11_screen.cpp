// Built on its own: the X headers must not meet the class library's.
#include "tests/skin_provider/provider_x11_screen.h"

#include <X11/Xutil.h>

#include <cstdio>

#include "tests/platform_display/x11_private_server.h"

// Runs a private X server for a test and reads its screen back over a connection of its own, so
// the pixels come from what the server holds. Start must succeed before Pixel or Save, because
// both use the connection it opens. The state sits behind a pointer so that the header needs no X
// types, and the destructor closes the connection before the server member goes.
struct TProviderX11Screen::TImpl {
  x11test::TPrivateServer Server;
  ::Display* Peer = nullptr;
  bool HadDisplay = false;
  std::string Saved;
};

TProviderX11Screen::TProviderX11Screen() : Impl(std::make_unique<TImpl>()) {}

TProviderX11Screen::~TProviderX11Screen() {
  if (Impl->Peer) XCloseDisplay(Impl->Peer);
  if (Impl->HadDisplay) setenv("DISPLAY", Impl->Saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

bool TProviderX11Screen::Start(std::string* Why) {
  const char* was = getenv("DISPLAY");
  Impl->HadDisplay = was != nullptr;
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  Impl->Saved = was ? was : "";
  if (!Impl->Server.Start(false, "1280x1024x24", Why)) return false;
  setenv("DISPLAY", Impl->Server.Name.c_str(), 1);
  Impl->Peer = XOpenDisplay(nullptr);
  if (!Impl->Peer) *Why = "the private X server cannot be opened";
  return Impl->Peer != nullptr;
}

uint32_t TProviderX11Screen::Pixel(int X, int Y) {
  XSync(Impl->Peer, False);
  XImage* img = XGetImage(Impl->Peer, DefaultRootWindow(Impl->Peer), X, Y, 1, 1, AllPlanes, ZPixmap);
  // Real results are masked to 24 bits, so this value, with its top byte set, cannot be mistaken
  // for a colour.
  if (!img) return 0xDEADBEEF;
  const unsigned long px = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  return uint32_t(px & 0xFFFFFF);
}

void TProviderX11Screen::Save(const char* Name, int X, int Y, int W, int H) {
  const char* dir = getenv("ORVALIN_SHOT_DIR");
  if (!dir || W <= 0 || H <= 0) return;
  XSync(Impl->Peer, False);
  XImage* img = XGetImage(Impl->Peer, DefaultRootWindow(Impl->Peer), X, Y, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
  if (!img) return;
  FILE* out = std::fopen((std::string(dir) + "/" + Name + ".ppm").c_str(), "wb");
  if (out) {
    std::fprintf(out, "P6\n%d %d\n255\n", W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        // PPM wants red first: the pixel 0x112233 is written as the bytes 11 22 33.
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, out);
      }
    std::fclose(out);
  }
  XDestroyImage(img);
}
