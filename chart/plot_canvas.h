#pragma once
// The chart's drawing surface: the operations every chart object draws through. TPlotCanvas is
// the operation table; TPlotCanvas3D draws them with the drawing layer into an off-screen
// buffer that one blit presents. Tests put a recording surface in its place.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"
#include "classlib/graphics.h"
#include "platform/gdi/gdi.h"

class TPlotCanvas {
public:
  virtual ~TPlotCanvas() = default;

  // A drawing pass: returns the drawing bounds (the buffer's own rectangle when buffered).
  virtual TRect PrepareSurface(HDC Destination, const TRect& Bounds) = 0;
  // Copies the buffer to the destination at (Left, Top).
  virtual void PresentBuffer(HDC Destination, int Left, int Top) = 0;
  // Copies a clean buffer again; false when the buffer is outdated (a full pass is needed).
  virtual bool RepaintFromBuffer(HDC Destination, int Left, int Top) = 0;
  void MarkDirty() { BufferOutdated = true; }
  virtual void ResetDrawingState() {}

  // Pens, brushes and fonts.
  virtual void ApplyPen(const TChartPen& Pen, TColor Colour) = 0;
  // A plain one-pixel-or-wider pen (the frame and bevel lines).
  virtual void ApplyPlainPen(TColor Colour, int Width = 1, TPenStyle Style = psSolid, TPenMode Mode = pmCopy) = 0;
  virtual void ApplyBrushColor(TColor Colour, bool Clear = false) = 0;
  // Selects the font, turned by Angle degrees (counter-clockwise).
  virtual void ApplyFont(const TFont& Font, int Angle = 0) = 0;
  virtual void SetFontColor(TColor Colour) = 0;
  // The height of "W" in the selected font.
  virtual int FontHeight() = 0;
  virtual int MeasureTextWidth(const std::string& Text) = 0;
  virtual void SetTextAlignment(UINT Flags) = 0;
  virtual void SetBackgroundMode(int Mode) = 0;
  virtual void SetBackgroundColor(TColor Colour) = 0;

  // Drawing.
  virtual void MoveTo(int X, int Y) = 0;
  virtual void LineTo(int X, int Y) = 0;
  void DrawLine(int X0, int Y0, int X1, int Y1) {
    MoveTo(X0, Y0);
    LineTo(X1, Y1);
  }
  // Lines between pairs of points (0-1, 2-3, ...), each as its own DrawLine: the same pixels
  // as drawing them one by one, in one call to the drawing layer.
  virtual void DrawLines(const POINT* Pairs, size_t Count) {
    for (size_t i = 0; i + 1 < Count; i += 2) DrawLine(Pairs[i].x, Pairs[i].y, Pairs[i + 1].x, Pairs[i + 1].y);
  }
  void DrawHorizontalLine(int Left, int Right, int Y) { DrawLine(Left, Y, Right, Y); }
  void DrawVerticalLine(int X, int Top, int Bottom) { DrawLine(X, Top, X, Bottom); }
  // The rectangle with the pen and the brush (exclusive at Right and Bottom).
  virtual void DrawRectangle(const TRect& R) = 0;
  // The rectangle filled with the brush only.
  virtual void FillRect(const TRect& R) = 0;
  virtual void DrawTextAt(int X, int Y, const std::string& Text) = 0;
  virtual void SetPixel(int X, int Y, TColor Colour) = 0;
  // Bands from colour A to colour B across R in a gradient direction (0 top-bottom with A at the
  // bottom, 1 bottom-top, 2 left-right, 3 right-left, 4 from the centre, 5 from top-left, 6 from
  // bottom-left, 8/9 diagonals); at most 256 bands; Balance 50 is linear.
  virtual void FillGradient(const TRect& R, TColor A, TColor B, int Direction, int Balance) = 0;
  // The ellipse in the box (exclusive at Right and Bottom) and a closed polygon, with pen and brush.
  virtual void DrawEllipse(const TRect& R) = 0;
  virtual void DrawPolygon(const std::vector<TPoint>& Points) = 0;

  // Clips nest: each clip saves the clip in force, each removal restores the one before.
  virtual void ClipToRectangle(const TRect& R) = 0;
  virtual void RemoveClipping() = 0;

  // The device context drawn on (none for a recording surface).
  virtual HDC Handle() const { return nullptr; }

  // The drawing bounds of the current pass.
  TRect Bounds;
  bool IsMonochrome = false;
  bool DrawsToBuffer = true;
  bool BufferOutdated = true;
  // The surface supports the full 3D primitives (never here: pens become geometric GDI pens).
  bool SupportsFull3D = false;
};

// Colour helpers of the surface.
TColor DarkenColor(TColor Colour, int Amount);
TColor LightenColor(TColor Colour, int Amount);
TRect NormalizeRect(const TRect& R);
TPoint RectMidpoint(const TRect& R);
TRect PointsBounds(const TPoint* Points, int High);
TRect PointsBoundsExclusive(const TPoint* Points, int Count);
bool PointInRect(const TRect& R, int X, int Y);

class TPlotCanvas3D : public TPlotCanvas {
public:
  TPlotCanvas3D();
  ~TPlotCanvas3D() override;
  TPlotCanvas3D(const TPlotCanvas3D&) = delete;
  TPlotCanvas3D& operator=(const TPlotCanvas3D&) = delete;

  TRect PrepareSurface(HDC Destination, const TRect& Bounds) override;
  void PresentBuffer(HDC Destination, int Left, int Top) override;
  bool RepaintFromBuffer(HDC Destination, int Left, int Top) override;
  void ResetDrawingState() override;

  void ApplyPen(const TChartPen& Pen, TColor Colour) override;
  void ApplyPlainPen(TColor Colour, int Width, TPenStyle Style, TPenMode Mode) override;
  void ApplyBrushColor(TColor Colour, bool Clear) override;
  void ApplyFont(const TFont& Font, int Angle) override;
  void SetFontColor(TColor Colour) override;
  int FontHeight() override;
  int MeasureTextWidth(const std::string& Text) override;
  void SetTextAlignment(UINT Flags) override;
  void SetBackgroundMode(int Mode) override;
  void SetBackgroundColor(TColor Colour) override;

  void MoveTo(int X, int Y) override { MoveToEx(FDc, X, Y, nullptr); }
  void LineTo(int X, int Y) override { ::LineTo(FDc, X, Y); }
  void DrawLines(const POINT* Pairs, size_t Count) override;
  void DrawRectangle(const TRect& R) override;
  void FillRect(const TRect& R) override;
  void DrawTextAt(int X, int Y, const std::string& Text) override;
  void SetPixel(int X, int Y, TColor Colour) override;
  void DrawEllipse(const TRect& R) override;
  void FillGradient(const TRect& R, TColor A, TColor B, int Direction, int Balance) override;
  void DrawPolygon(const std::vector<TPoint>& Points) override;
  void ClipToRectangle(const TRect& R) override;
  void RemoveClipping() override;
  HDC Handle() const override { return FDc; }

  // The buffer's pixels (32-bit BGRA rows, top-down) and size, for pictures of the chart.
  const uint32_t* BufferBits() const { return FBits; }
  int BufferWidth() const { return FWidth; }
  int BufferHeight() const { return FHeight; }

private:
  struct TPenKey {
    COLORREF Colour;
    int Width;
    int Style;
    int Kind;  // 0 cosmetic, 1 geometric, 2 dotted, 3 hidden
    int Ends;
    int Space;
    int Mode;
    bool operator==(const TPenKey&) const = default;
  };
  struct TFontEntry {
    HFONT Font = nullptr;
    int Height = -1;  // height of "W", measured once
    std::unordered_map<std::string, int> Widths;
  };
  void SelectPen(const TPenKey& Key);
  void ReleaseBuffer();

  HDC FDc = nullptr;         // what is drawn on now
  HDC FBufferDc = nullptr;   // the buffer's own device context
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  uint32_t* FBits = nullptr;
  int FWidth = 0, FHeight = 0;
  HPEN FPen = nullptr;
  TPenKey FPenKey{};
  bool FPenValid = false;
  HBRUSH FBrush = nullptr;
  COLORREF FBrushColour = 0;
  bool FBrushClear = true;
  bool FBrushValid = false;
  std::map<std::tuple<std::string, int, int, int>, TFontEntry> FFonts;
  TFontEntry* FFont = nullptr;
  struct TSavedClip {
    HRGN Region;
    bool HadClip;
  };
  std::vector<TSavedClip> FClips;
  std::vector<DWORD> FPairCounts;  // 2, 2, 2 ... for DrawLines
};
