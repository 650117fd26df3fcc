#pragma once
// A private X server (with or without a compositing manager) for the balloon tests, and a second
// connection that reads the screen back; kept apart from the class library's names, which the X
// headers clash with.
#include <cstdint>
#include <memory>
#include <string>

class TGlassX11Screen {
 public:
  TGlassX11Screen();
  ~TGlassX11Screen();
  // Starts Xvfb (320 x 240), with xcompmgr when Compositor, and points DISPLAY at it until the
  // destructor puts the old value back.
  bool Start(bool Compositor, std::string* Why);
  // The screen's pixel (RGB) once the server has handled everything sent so far.
  uint32_t Pixel(int X, int Y);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};
