#pragma once
// A private X server with a compositing manager and a second connection that reads the screen
// back, kept away from the class library's names (the X headers clash with them).
#include <cstdint>
#include <memory>
#include <string>

class TX11Probe {
public:
  TX11Probe();
  ~TX11Probe();
  // Starts Xvfb with xcompmgr and points DISPLAY at it (restored by the destructor).
  bool Start(std::string* Why);
  // The screen pixel (RGB) once the server has handled everything sent so far.
  uint32_t RootPixel(int X, int Y);

private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};
