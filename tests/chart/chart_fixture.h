#pragma once
// A chart drawn off-screen for the tests: a TChart without a window, its pass drawn into a
// 32-bit bitmap, and a recording surface that logs what a pass draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/line_series.h"
#include "classlib/forms.h"
#include "platform/display/headless.h"

// Pixels of one drawing pass.
struct TChartImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)] & 0xFFFFFF; }
  bool operator==(const TChartImage&) const = default;
};

// Pixels of what Draw paints into a W x H 32-bit bitmap.
template <class F>
TChartImage CaptureImage(int W, int H, F Draw) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = W;
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, ToObj(bmp));
  Draw(dc);
  TChartImage img;
  img.Width = W;
  img.Height = H;
  const auto* p = static_cast<const uint32_t*>(bits);
  img.Pixels.assign(p, p + size_t(W) * size_t(H));
  SelectObject(dc, old);
  DeleteObject(ToObj(bmp));
  DeleteDC(dc);
  return img;
}

inline TChartImage DrawChartImage(TCustomChart& Chart, int W, int H) {
  return CaptureImage(W, H, [&](HDC dc) {
    Chart.Canvas3D()->MarkDirty();
    Chart.DrawTo(dc, TRect(0, 0, W, H));
  });
}

// Logs the drawing operations of a pass: "pen RRGGBB w", "line x0 y0 x1 y1", "rect ...",
// "text x y s", "clip ..." and "unclip".
class TRecordingCanvas : public TPlotCanvas {
public:
  std::vector<std::string> Log;
  int CharWidth = 6, CharHeight = 10;

  TRect PrepareSurface(HDC, const TRect& R) override {
    Bounds = R;
    return R;
  }
  void PresentBuffer(HDC, int, int) override {}
  bool RepaintFromBuffer(HDC, int, int) override { return false; }
  void ApplyPen(const TChartPen& Pen, TColor Colour) override {
    Add("pen " + Hex(Pen.Visible() ? Colour : clNone) + " " + std::to_string(Pen.Width()));
  }
  void ApplyPlainPen(TColor Colour, int Width, TPenStyle, TPenMode) override {
    Add("pen " + Hex(Colour) + " " + std::to_string(Width));
  }
  void ApplyBrushColor(TColor, bool) override {}
  void ApplyFont(const TFont& F, int) override {
    FontLog = F.Name() + " " + std::to_string(F.Size()) + (F.Style().Contains(fsBold) ? " bold" : "") +
              (F.Style().Contains(fsItalic) ? " italic" : "");
    FontColour = F.Color();
  }
  std::string FontLog;
  TColor FontColour = clBlack;
  void SetFontColor(TColor) override {}
  int FontHeight() override { return CharHeight; }
  int MeasureTextWidth(const std::string& Text) override { return CharWidth * int(Text.size()); }
  // The alignment in force when each text was written (in the order of the "text" lines).
  UINT Alignment = TA_LEFT | TA_TOP;
  std::vector<UINT> TextAlignments;
  void SetTextAlignment(UINT A) override { Alignment = A; }
  void SetBackgroundMode(int) override {}
  void SetBackgroundColor(TColor) override {}
  void MoveTo(int X, int Y) override { FX = X, FY = Y; }
  void LineTo(int X, int Y) override {
    Log.push_back("line " + std::to_string(FX) + " " + std::to_string(FY) + " " + std::to_string(X) + " " +
                  std::to_string(Y));
    FX = X;
    FY = Y;
  }
  void DrawRectangle(const TRect& R) override { Log.push_back("rect " + RectText(R)); }
  void FillRect(const TRect& R) override { Log.push_back("fill " + RectText(R)); }
  void DrawTextAt(int X, int Y, const std::string& Text) override {
    Log.push_back("text " + std::to_string(X) + " " + std::to_string(Y) + " " + Text);
    TextAlignments.push_back(Alignment);
  }
  void SetPixel(int X, int Y, TColor) override { Log.push_back("pixel " + std::to_string(X) + " " + std::to_string(Y)); }
  void DrawEllipse(const TRect& R) override { Log.push_back("ellipse " + RectText(R)); }
  void FillGradient(const TRect& R, TColor A, TColor B, int Direction, int Balance) override {
    Log.push_back("gradient " + RectText(R) + " " + Hex(A) + " " + Hex(B) + " " + std::to_string(Direction) + " " +
                  std::to_string(Balance));
  }
  void DrawPolygon(const std::vector<TPoint>& P) override {
    std::string t = "polygon";
    for (const TPoint& q : P) t += " " + std::to_string(q.X) + "," + std::to_string(q.Y);
    Log.push_back(t);
  }
  void ClipToRectangle(const TRect& R) override { Log.push_back("clip " + RectText(R)); }
  void RemoveClipping() override { Log.push_back("unclip"); }

private:
  void Add(const std::string& S) {
    if (Log.empty() || Log.back() != S) Log.push_back(S);
  }
  static std::string Hex(TColor C) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", unsigned(C) & 0xFFFFFF);
    return C == clNone ? "none" : b;
  }
  static std::string RectText(const TRect& R) {
    return std::to_string(R.Left) + " " + std::to_string(R.Top) + " " + std::to_string(R.Right) + " " +
           std::to_string(R.Bottom);
  }
  int FX = 0, FY = 0;
};

// A recording surface that also keeps the brush and the pen in force (kind and width), for code
// that reads them back or saves and restores them.
class TStateRecordingCanvas : public TRecordingCanvas {
public:
  TColor Brush = clWhite;
  bool Clear = false;
  TPenState Pen;
  void ApplyBrushColor(TColor C, bool Cl) override {
    Brush = C;
    Clear = Cl;
  }
  TColor BrushColor() const override { return Brush; }
  bool BrushIsClear() const override { return Clear; }
  TPenState CurrentPen() const override { return Pen; }
  void RestorePen(const TPenState& P) override { Pen = P; }
  void SetPenStyle(TPenStyle S) override { Pen.Kind = S == psClear ? 3 : 0; }
  void ApplyPlainPen(TColor C, int W, TPenStyle S, TPenMode M) override {
    TRecordingCanvas::ApplyPlainPen(C, W, S, M);
    Pen.Width = W;
    Pen.Kind = S == psClear ? 3 : 0;
  }
};

class ChartTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseHeadlessDisplay(1280, 1024);
    InitApplication();
    Chart = std::make_unique<TChart>(nullptr);
    Chart->SetBounds(0, 0, 400, 250);
    // Flat, as the program's charts are; tests of depth switch it on.
    Chart->SetView3D(false);
  }
  void TearDown() override {
    Chart.reset();
    DoneApplication();
  }
  TLineSeries* AddSeries(TColor Colour) {
    auto* s = new TLineSeries(Chart.get());
    s->SetSeriesColor(Colour);
    s->SetParentChart(Chart.get());
    return s;
  }
  TRecordingCanvas* Record() {
    auto c = std::make_unique<TRecordingCanvas>();
    TRecordingCanvas* r = c.get();
    Chart->SetCanvas3D(std::move(c));
    return r;
  }
  std::unique_ptr<TChart> Chart;
};
