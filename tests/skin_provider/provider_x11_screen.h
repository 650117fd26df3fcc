#pragma once
// A private X server (Xvfb) for the screenshots of skinned windows, and a second connection that
// reads the screen back; kept apart from the class library's names, which the X headers clash with.
#include <cstdint>
#include <memory>
#include <string>

class TProviderX11Screen {
public:
  TProviderX11Screen();
  ~TProviderX11Screen();
  // Starts Xvfb (1280 x 1024) and points DISPLAY at it until the destructor puts the old value back.
  bool Start(std::string* Why);
  // The screen's pixel (RGB) once the server has handled everything sent so far.
  uint32_t Pixel(int X, int Y);
  // With ORVALIN_SHOT_DIR set, the screen rectangle goes to <dir>/<Name>.ppm for looking at.
  void Save(const char* Name, int X, int Y, int W, int H);

private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};
