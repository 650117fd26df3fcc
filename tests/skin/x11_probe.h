#pragma once
// A private X server (with a compositing manager unless asked otherwise) and a second connection
// that reads the screen back, kept away from the class library's names (the X headers clash with
// them).
#include <cstdint>
#include <memory>
#include <string>

class TX11Probe {
public:
  TX11Probe();
  ~TX11Probe();
  // Starts Xvfb (with xcompmgr when Compositor) and points DISPLAY at it (restored by the
  // destructor). Geometry is Xvfb's screen, "WxHxDepth".
  bool Start(std::string* Why, bool Compositor = true, const char* Geometry = "320x240x24");
  // The screen pixel (RGB) once the server has handled everything sent so far.
  uint32_t RootPixel(int X, int Y);
  // With ORVALIN_SHOT_DIR set, the screen rectangle goes to <dir>/<Name>.ppm for looking at.
  void Save(const char* Name, int X, int Y, int W, int H);

private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};
