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
#include "tests/support/ui/pixels.h"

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
    return orvalin_test::WindowPixel(GetAncestor(F->Handle(), GA_ROOT), X, Y);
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
    if (orvalin_test::ShotPath(Name).empty()) return;
    Pump();
    orvalin_test::ShotWindow(F->Handle(), Name);
  }
  static uint32_t Rgb(COLORREF c) { return orvalin_test::RgbOf(c); }
  THeadlessDisplay* Display = nullptr;
  std::vector<TForm*> Forms;
};
