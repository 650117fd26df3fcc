#pragma once
// The chart's drawing surface: the operations every chart object draws through. TPlotCanvas is
// the operation table; TPlotCanvas3D draws them with the drawing layer into an off-screen
// buffer that one blit presents. Tests put a recording surface in its place.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "chart/chart_pen.h"
#include "chart/chart_types.h"
#include "chart/filters.h"
#include "chart/projection3d.h"
#include "classlib/graphics.h"
#include "platform/gdi/gdi.h"

class TCustomPlotGradient;
class TPlotBlend;
class TPlotFont;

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
  // A chart object's brush filled with Colour: its hatch, pattern bitmap or picture, with the
  // brush's own colour behind hatches and patterns (clNone: nothing behind them).
  void ApplyBrush(TChartBrush& Brush, TColor Colour) { ApplyBrushColor(Brush, Colour, Brush.Color()); }
  // The brush's style (or its picture, or its pattern bitmap) in Colour; Background is the
  // colour behind hatches and patterns, clNone makes the background mode transparent.
  void ApplyBrushColor(TBrush& Brush, TColor Colour, TColor Background);
  // The brush itself: a style in Colour, or a pattern bitmap (monochrome patterns take the
  // text colour for 0 bits and the background colour for 1 bits). A surface without pixels
  // keeps the colour and whether the brush fills.
  virtual void SelectBrush(TBrushStyle Style, TColor Colour, TBitmap* Pattern) {
    ApplyBrushColor(Colour, Style == bsClear && !Pattern);
  }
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


  // ---- State read back; a surface that keeps none (a recording one) answers the defaults ----
  // The pen in force, to be put back after an operation that changes it.
  struct TPenState {
    COLORREF Colour = 0;
    int Width = 1;
    int Style = 0;
    int Kind = 0;  // 0 cosmetic, 1 geometric, 2 dotted, 3 hidden
    int Ends = 0;
    int Space = 0;
    int Mode = R2_COPYPEN;
    bool operator==(const TPenState&) const = default;
  };
  virtual TPenState CurrentPen() const { return {}; }
  virtual void RestorePen(const TPenState&) {}
  // psClear hides the pen; another style keeps its colour and width.
  virtual void SetPenStyle(TPenStyle) {}
  virtual TColor BrushColor() const { return clWhite; }
  virtual bool BrushIsClear() const { return false; }
  // A plain fill (not clear, not a hatch or a pattern).
  virtual bool BrushIsSolid() const { return !BrushIsClear(); }
  virtual TColor BackgroundColor() { return clWhite; }
  virtual TColor PixelColor(int, int) { return clWhite; }
  virtual UINT TextAlignment() { return 0; }
  virtual int MeasureTextHeight(const std::string&) { return FontHeight(); }
  // The chart font selected last (a TPlotFont given to ApplyFont), or none.
  const TPlotFont* ChartFont = nullptr;
  // Percent; ApplyFont scales the size when it is not 100.
  int FontZoom = 100;
  // Raised while the chart is drawn into a metafile: no blends, no blurred shadows.
  bool IsMetafile = false;
  // The buffer's pixels (32-bit, top-down), none for unbuffered surfaces.
  virtual uint32_t* BufferPixels() { return nullptr; }
  virtual int BufferPixelsWidth() const { return 0; }
  virtual int BufferPixelsHeight() const { return 0; }
  // Whether (X, Y) lies in the clip region in force.
  virtual bool PointVisible(int, int) { return true; }

  // ---- More 2D operations (defaults in canvas_ops.cpp draw through the ones above) ----
  virtual void DrawPolyline(const std::vector<TPoint>& Points);
  virtual void DrawRoundRectangle(const TRect& R, int CornerWidth, int CornerHeight);
  virtual void DrawArcByPoints(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  virtual void DrawPieByPoints(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
  void DrawArcByAngles(int Left, int Top, int Right, int Bottom, double StartAngle, double EndAngle);
  // A ring sector (angles in radians); hole percent 0 draws a pie sector.
  virtual void DrawDonutSlice(int CX, int CY, int RX, int RY, double Start, double End, double HolePercent);
  // Width lines of bevel; R ends shrunk by Width on every side.
  void DrawBevel(TRect& R, TColor TopLeft, TColor BottomRight, int Width);
  virtual void DrawBitmap(int, int, const TFilterBitmap&) {}
  virtual void StretchBitmap(const TRect&, const TFilterBitmap&) {}
  virtual void ClipToPolygon(const std::vector<TPoint>& Points, bool Inverted = false);
  virtual void ClipToEllipse(const TRect& R, bool Inverted = false);
  virtual void ClipToRoundRectangle(const TRect& R, int Size);
  // The text turned by Angle degrees (counter-clockwise); above 360 the angle is folded back.
  virtual void DrawRotatedText(int X, int Y, const std::string& Text, double Angle);
  // The text in the selected font scaled by Factor (3D zoom text).
  virtual void DrawScaledTextAt(int X, int Y, const std::string& Text, double) { DrawTextAt(X, Y, Text); }
  // The rectangle the text covers when drawn at (X, Y) under the alignment in force.
  TRect TextBoxAt(int X, int Y, const std::string& Text);
  // The ascent of the selected font (the baseline's distance below the top of the text).
  virtual int TextAscent();
  // FillGradient with the centre offsets of a radial fill (direction 7).
  void FillGradientAt(const TRect& R, TColor A, TColor B, int Direction, int Balance, int RadialX, int RadialY);
  // The polygon filled with the gradient (and outlined with the pen unless it is hidden).
  void FillPolygonGradient(const std::vector<TPoint>& Points, TCustomPlotGradient& Gradient);
  // Semi-transparent drawing: copy of R before, mixed back by FinishBlending (none on surfaces
  // without pixels).
  virtual std::unique_ptr<TPlotBlend> StartBlending(const TRect& R, int Transparency);
  void FinishBlending(std::unique_ptr<TPlotBlend> Blend);
  // The transparency StartBlending remembered for FinishBlending.
  int BlendTransparency = 0;
  // The fill colour darkened by Amount becomes the brush colour (solid brushes) or the
  // background colour.
  void ApplyDarkColor(TColor Colour, int Amount);
  // The colour a body is filled with: the brush's when it is solid, else the background's.
  TColor FillColour() { return BrushIsSolid() ? BrushColor() : BackgroundColor(); }

  // ---- 3D (projection3d.cpp, solids.cpp) ----
  TProjection3D Projection;
  TPoint Project(int X, int Y, int Z) const { return Projection.Project(X, Y, Z); }
  TPoint Project(const TPoint& P, int Z) const { return Projection.Project(P.X, P.Y, Z); }
  std::vector<TPoint> ProjectPoints(const std::vector<TPoint>& Points, int Z) const;
  TRect ProjectRect(const TRect& R, int Z) const;
  std::vector<TPoint> ProjectRectCorners(const TRect& R, int Z) const;
  TRect ProjectedBounds(const TRect& R, int Z) const;
  void Unproject(int& X, int& Y, int Z) const { Projection.Unproject(X, Y, Z); }
  void EnterFlatMode() { Projection.EnterFlatMode(); }
  void LeaveFlatMode() { Projection.LeaveFlatMode(); }
  void PenMoveTo3D(int X, int Y, int Z);
  void PenLineTo3D(int X, int Y, int Z);
  void DrawHorizontalLine3D(int X0, int X1, int Y, int Z);
  void DrawVerticalLine3D(int X, int Y0, int Y1, int Z);
  void DrawDepthLine3D(int X, int Y, int Z0, int Z1);
  void DrawLineAtZ(int X0, int Y0, int X1, int Y1, int Z);
  TColor ReadPixel3D(int X, int Y, int Z);
  void WritePixel3D(int X, int Y, int Z, TColor Colour);
  void DrawPolygonAtZ(const std::vector<TPoint>& Points, int Z);
  void DrawPolylineAtZ(const std::vector<TPoint>& Points, int Z);
  void DrawPolygonPoints3D(const std::vector<TPoint3D>& Points);
  void DrawTriangleAtZ(const TPoint& P0, const TPoint& P1, const TPoint& P2, int Z);
  void DrawTrianglePoints3D(const TPoint3D& P0, const TPoint3D& P1, const TPoint3D& P2, TColor C0, TColor C1,
                            TColor C2);
  void DrawQuadAtZ(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, int Z);
  void DrawRectangleAtZ(const TRect& R, int Z);
  void DrawDepthPlane(const TPoint& P0, const TPoint& P1, int Z0, int Z1);
  void DrawHorizontalPlane(int Left, int Y, int Right, int Z0, int Z1);
  void DrawSidePlane(int X, int Top, int Bottom, int Z0, int Z1);
  void DrawQuadTwoDepths(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, int Z0, int Z1);
  void DrawTextAt3D(int X, int Y, int Z, const std::string& Text);
  void DrawRotatedText3D(int X, int Y, int Z, const std::string& Text, double Angle);
  void DrawArrow(bool Filled, const TPoint& From, const TPoint& To, int HeadWidth, int HeadLength, int Z,
                 double BodyPercent = 50);
  void ClipToBox(const TRect& R, int Z0, int Z1);
  // The picture drawn pixel by pixel on a plane: 0 is X = Position, 1 is Y = Position, 2 is
  // Z = Position.
  void DrawGraphicOnPlane(const TRect& R, const TFilterBitmap& Picture, int Plane, int Position);
  // The four work points and their polygon.
  TPoint WorkPoints[4];
  void FillWorkQuad() { DrawPolygon({WorkPoints[0], WorkPoints[1], WorkPoints[2], WorkPoints[3]}); }

  // Solids.
  void DrawBox(int Left, int Right, int Top, int Bottom, int Z0, int Z1, bool DarkSides);
  void DrawBox(const TRect& R, int Z0, int Z1, bool DarkSides) {
    DrawBox(R.Left, R.Right, R.Top, R.Bottom, Z0, Z1, DarkSides);
  }
  void DrawEllipseAtZ(int X1, int Y1, int X2, int Y2, int Z);
  void DrawSphere(int X, int Y, int Z, double Radius);
  void DrawCone(bool Vertical, int Left, int Top, int Right, int Bottom, int Z0, int Z1, bool DarkSides,
                int TopPercent);
  void DrawCylinder(bool Vertical, int Left, int Top, int Right, int Bottom, int Z0, int Z1, bool DarkSides) {
    DrawCone(Vertical, Left, Top, Right, Bottom, Z0, Z1, DarkSides, 100);
  }
  void DrawPyramid(bool Vertical, int Left, int Top, int Right, int Bottom, int Z0, int Z1, bool DarkSides);
  void DrawFrustum(const TRect& R, int StartZ, int EndZ, int TruncX, int TruncZ);
  void DrawPieSlice3D(int CX, int CY, int RX, int RY, int Z0, int Z1, double Start, double End, bool DarkSides,
                      bool DrawSides, int DonutPercent, TCustomPlotGradient* Gradient);

  // The drawing bounds of the current pass.
  TRect Bounds;
  bool IsMonochrome = false;
  // A change of the monochrome switch outdates the buffer and repaints the panel of the 3D
  // options in use.
  void SetMonochrome(bool Value);
  // The 3D options the panel draws with (not owned), set at the start of a pass.
  TView3DOptions* View3DOptions = nullptr;
  // Takes over another surface's monochrome switch and 3D options.
  void CopySettingsFrom(const TPlotCanvas& Other);
  // Whether passes draw into the off-screen buffer (see TPlotCanvas3D::SetDrawsToBuffer).
  bool DrawsToBuffer() const { return FDrawsToBuffer; }
  virtual void SetDrawsToBuffer(bool Value) { FDrawsToBuffer = Value; }
  // Raised while the chart is drawn elsewhere without the buffer: the buffer survives.
  bool KeepBuffer = false;
  bool BufferOutdated = true;
  // The surface supports the full 3D primitives (never here: pens become geometric GDI pens).
  bool SupportsFull3D = false;

protected:
  bool FDrawsToBuffer = true;
};

// Colour helpers of the surface.
TColor DarkenColor(TColor Colour, int Amount);
TColor LightenColor(TColor Colour, int Amount);
TRect NormalizeRect(const TRect& R);
TPoint RectMidpoint(const TRect& R);
TRect PointsBounds(const TPoint* Points, int High);
TRect PointsBoundsExclusive(const TPoint* Points, int Count);
bool PointInRect(const TRect& R, int X, int Y);
// The colour of step I of T steps from S to E (RGB values); balance 50 is linear.
double BalanceCurve(int T, int Balance, int I);
COLORREF GradientColorAt(COLORREF S, COLORREF E, int Balance, int I, int T);
// A W x H bitmap (white at first) painted by a surface drawing straight on it.
TFilterBitmap PaintOnBitmap(int W, int H, bool Monochrome, const std::function<void(TPlotCanvas&)>& Paint);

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
  using TPlotCanvas::ApplyBrushColor;
  void SelectBrush(TBrushStyle Style, TColor Colour, TBitmap* Pattern) override;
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

  // State read back and the further operations (surface_gdi.cpp, surface_text.cpp).
  TPenState CurrentPen() const override { return FPenKey; }
  void RestorePen(const TPenState& Pen) override;
  void SetPenStyle(TPenStyle Style) override;
  TColor BrushColor() const override { return TColor(FBrushColour); }
  bool BrushIsClear() const override { return FBrushValid && FBrushClear; }
  bool BrushIsSolid() const override { return !BrushIsClear() && !FBrushPattern; }
  TColor BackgroundColor() override;
  TColor PixelColor(int X, int Y) override;
  UINT TextAlignment() override;
  int MeasureTextHeight(const std::string& Text) override;
  int TextAscent() override;
  uint32_t* BufferPixels() override { return FDrawsToBuffer ? FBits : nullptr; }
  int BufferPixelsWidth() const override { return FWidth; }
  int BufferPixelsHeight() const override { return FHeight; }
  bool PointVisible(int X, int Y) override;
  void DrawPolyline(const std::vector<TPoint>& Points) override;
  void DrawRoundRectangle(const TRect& R, int CornerWidth, int CornerHeight) override;
  void DrawArcByPoints(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void DrawPieByPoints(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
  void DrawDonutSlice(int CX, int CY, int RX, int RY, double Start, double End, double HolePercent) override;
  void DrawBitmap(int X, int Y, const TFilterBitmap& Bitmap) override;
  void StretchBitmap(const TRect& R, const TFilterBitmap& Bitmap) override;
  void ClipToPolygon(const std::vector<TPoint>& Points, bool Inverted) override;
  void ClipToEllipse(const TRect& R, bool Inverted) override;
  void ClipToRoundRectangle(const TRect& R, int Size) override;
  void DrawRotatedText(int X, int Y, const std::string& Text, double Angle) override;
  void DrawScaledTextAt(int X, int Y, const std::string& Text, double Factor) override;
  std::unique_ptr<TPlotBlend> StartBlending(const TRect& R, int Transparency) override;

  // The buffer's pixels (32-bit BGRA rows, top-down) and size, for pictures of the chart.
  const uint32_t* BufferBits() const { return FBits; }
  int BufferWidth() const { return FWidth; }
  int BufferHeight() const { return FHeight; }

  // Switching the buffer off frees it and outdates the picture (unless KeepBuffer is raised);
  // switching it on draws into the buffer there is.
  void SetDrawsToBuffer(bool Value) override;
  // Uses Bitmap as the buffer without copying it; the surface owns it from now on. A bitmap
  // that is not a 32-bit top-down one is copied into one (and freed).
  void AttachBuffer(HBITMAP Bitmap);
  // Frees the buffer and forgets it.
  void ReleaseBuffer();
  // The whole buffer to DC at (X, Y).
  void CopyBufferTo(int X, int Y, HDC DC);
  bool HasBuffer() const { return FBufferDc != nullptr; }

private:
  using TPenKey = TPenState;
  struct TFontEntry {
    HFONT Font = nullptr;
    int Height = -1;  // height of "W", measured once
    std::unordered_map<std::string, int> Widths;
  };
  void SelectPen(const TPenKey& Key);
  // Puts Brush in as the surface's brush (it is deleted when replaced).
  void TakeBrush(HBRUSH Brush, COLORREF Colour, bool Clear, bool Cached);
  // Saves the clip in force and combines the region with it (the region is deleted).
  void SaveAndClip(HRGN Region, int Mode);
  // The text with the chart font's outline, gradient or picture (false: none of them).
  bool DrawTextEffects(int X, int Y, const std::string& Text);
  void DrawTextShadow(int& X, int& Y, const std::string& Text);
  // |HorizSize| (or |VertSize|) of the chart font's visible shadow, else 0.
  int ShadowTerm(bool Horizontal) const;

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
  bool FBrushPattern = false;  // a hatch or a pattern bitmap
  bool FBrushValid = false;
  // Text measures belong to the device and mapping they were taken under: a printed page
  // (another mapping) must not reuse the screen's, nor the screen the page's.
  struct TMeasureMapping {
    HDC Dc = nullptr;
    int Mode = 0;
    SIZE Window{}, Viewport{};
  };
  void ForgetMeasuresOfOtherMapping();
  TMeasureMapping FMeasureMapping;
  std::map<std::tuple<std::string, int, int, int>, TFontEntry> FFonts;
  TFontEntry* FFont = nullptr;
  struct TSavedClip {
    HRGN Region;
    bool HadClip;
  };
  std::vector<TSavedClip> FClips;
  std::vector<DWORD> FPairCounts;  // 2, 2, 2 ... for DrawLines
};
