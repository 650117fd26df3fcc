#pragma once
// Shared set-up for class-library window tests: a headless screen and the application objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/streaming.h"
#include "classlib/timers.h"
#include "platform/display/headless.h"

class VisualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display = UseHeadlessDisplay(1280, 1024);
    InitApplication();
  }
  void TearDown() override {
    for (auto it = Forms.rbegin(); it != Forms.rend(); ++it) delete *it;
    Forms.clear();
    PumpMessagesUntilIdle();
    DoneApplication();
  }
  TForm* NewForm(int W = 400, int H = 300) {
    auto* f = new TForm(nullptr);
    f->SetBounds(100, 100, W, H);
    Forms.push_back(f);
    return f;
  }
  // Runs the application's loop until nothing is left to do.
  static void Pump() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  static POINT At(TControl* C, int X, int Y) {
    TPoint p = C->ClientToScreen(TPoint(X, Y));
    return POINT{p.X, p.Y};
  }
  static void Click(POINT P) {
    InjectMouseMove(P);
    InjectMouseButton(P, TInputButton::Left, true);
    InjectMouseButton(P, TInputButton::Left, false);
  }
  // One pixel of the form's window image (0x00RRGGBB), read in place: tests read many.
  static uint32_t Pixel(TCustomForm* F, int X, int Y) {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!GetWindowSurface(GetAncestor(F->Handle(), GA_ROOT), &px, &w, &h)) return 0xDEADBEEF;
    if (X < 0 || Y < 0 || X >= w || Y >= h) return 0xDEADBEEF;
    return px[size_t(Y) * size_t(w) + size_t(X)] & 0x00FFFFFFu;
  }
  // A client point of F as a position in its window image.
  static POINT ImagePoint(TCustomForm* F, int X, int Y) {
    RECT wr;
    GetWindowRect(F->Handle(), &wr);
    TPoint s = F->ClientToScreen(TPoint(X, Y));
    return POINT{s.X - wr.left, s.Y - wr.top};
  }
  // With ORVALIN_SHOT_DIR set, the image of F's window goes to <dir>/<Name>.ppm for looking at.
  static void Shot(TCustomForm* F, const char* Name) {
    const char* Dir = std::getenv("ORVALIN_SHOT_DIR");
    if (!Dir) return;
    Pump();
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (!GetWindowSurface(GetAncestor(F->Handle(), GA_ROOT), &px, &w, &h)) return;
    FILE* Out = std::fopen((std::string(Dir) + "/" + Name + ".ppm").c_str(), "wb");
    if (!Out) return;
    std::fprintf(Out, "P6\n%d %d\n255\n", w, h);
    for (int i = 0; i < w * h; ++i) {
      const unsigned char rgb[3] = {uint8_t(px[i] >> 16), uint8_t(px[i] >> 8), uint8_t(px[i])};
      std::fwrite(rgb, 1, 3, Out);
    }
    std::fclose(Out);
  }
  static uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }
  THeadlessDisplay* Display = nullptr;
  std::vector<TForm*> Forms;
};
