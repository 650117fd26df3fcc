#pragma once
// Pixels of windows as the headless screen last painted them (0x00RRGGBB), and a window's
// picture written for looking at.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/display_backend.h"
#include "platform/user/user.h"
#include "tests/support/ui/ppm.h"

namespace orvalin_test {

// What the pixel readers give for a point outside the picture (or a window without one).
inline constexpr uint32_t kNoPixel = 0xDEADBEEF;

// A COLORREF (0x00BBGGRR) as a picture's pixel (0x00RRGGBB).
inline uint32_t RgbOf(COLORREF C) { return uint32_t(GetRValue(C)) << 16 | uint32_t(GetGValue(C)) << 8 | GetBValue(C); }

// One pixel of a top-level window's picture, frame included, at X, Y of that picture; read in
// place, as tests read many.
inline uint32_t WindowPixel(HWND Top, int X, int Y) {
  const uint32_t* Px = nullptr;
  int W = 0, H = 0;
  if (!GetWindowSurface(Top, &Px, &W, &H)) return kNoPixel;
  if (X < 0 || Y < 0 || X >= W || Y >= H) return kNoPixel;
  return Px[size_t(Y) * size_t(W) + size_t(X)] & 0x00FFFFFFu;
}

// The W x H pixels whose top-left corner stands at X, Y of a top-level window's picture, row by
// row and as stored (kNoPixel where the rectangle leaves the picture).
inline std::vector<uint32_t> WindowArea(HWND Top, int X, int Y, int W, int H) {
  std::vector<uint32_t> Out(size_t(std::max(W, 0)) * size_t(std::max(H, 0)), kNoPixel);
  const uint32_t* Px = nullptr;
  int PW = 0, PH = 0;
  if (!GetWindowSurface(Top, &Px, &PW, &PH)) return Out;
  for (int Y0 = 0; Y0 < H; ++Y0)
    for (int X0 = 0; X0 < W; ++X0) {
      const int PX = X + X0, PY = Y + Y0;
      if (PX >= 0 && PY >= 0 && PX < PW && PY < PH)
        Out[size_t(Y0) * size_t(W) + size_t(X0)] = Px[size_t(PY) * size_t(PW) + size_t(PX)];
    }
  return Out;
}

// Where a window's top-left corner (frame included) stands in the picture of its top-level window.
inline POINT InImage(HWND Wnd) {
  RECT W{}, Top{};
  GetWindowRect(Wnd, &W);
  GetWindowRect(GetAncestor(Wnd, GA_ROOT), &Top);
  return POINT{W.left - Top.left, W.top - Top.top};
}

// One pixel at X, Y of a window, frame included (a child window's own picture is the part of
// its top-level window's picture it covers).
inline uint32_t WindowPartPixel(HWND Wnd, int X, int Y) {
  const POINT P = InImage(Wnd);
  return WindowPixel(GetAncestor(Wnd, GA_ROOT), P.x + X, P.y + Y);
}

// One pixel at client point X, Y of a window (negative and past the client area reach the frame
// and the parent) as its top-level window's picture shows it.
inline uint32_t ClientPixel(HWND Wnd, int X, int Y) {
  POINT P{X, Y};
  ClientToScreen(Wnd, &P);
  HWND Top = GetAncestor(Wnd, GA_ROOT);
  RECT T{};
  GetWindowRect(Top, &T);
  return WindowPixel(Top, P.x - T.left, P.y - T.top);
}

// With ORVALIN_SHOT_DIR set, the picture of the top-level window of Window goes to
// <dir>/<Name>.ppm.
inline void ShotWindow(HWND Window, const std::string& Name) {
  const std::string Path = ShotPath(Name);
  if (Path.empty()) return;
  const uint32_t* Px = nullptr;
  int W = 0, H = 0;
  if (GetWindowSurface(GetAncestor(Window, GA_ROOT), &Px, &W, &H)) WritePpm(Path, Px, W, H);
}

}  // namespace orvalin_test
