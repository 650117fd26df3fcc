#pragma once
// Self-painted standard controls: TLabel, TPanel, TBevel, TShape, TImage, TSpeedButton
// (and TScrollBox, declared with the scrolling controls in classlib/forms.h).
#include <memory>
#include <string>

#include "classlib/controls.h"
#include "classlib/forms.h"

enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };
enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// Where a button's glyph and caption go inside Client. The two form one block: side by side for
// blGlyphLeft/blGlyphRight, stacked for blGlyphTop/blGlyphBottom, Spacing pixels apart when
// both exist. Margin < 0 centres the block; otherwise the block starts Margin pixels from the
// edge on the glyph's side. Across the block, glyph and caption are each centred. An empty
// glyph or caption (zero width) gets an empty rectangle at its place.
struct TGlyphCaptionPlace {
  TRect Glyph, Caption;
};
TGlyphCaptionPlace PlaceGlyphAndCaption(const TRect& Client, TSize Glyph, TSize Caption, TButtonLayout Layout,
                                        int Margin, int Spacing);

// Draws a 3D frame inside Rect (shrinking it by Width on each side).
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout V);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool V);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool V);
  TWinControl* FocusControl = nullptr;
  void Loaded() override;

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  virtual void AdjustBounds();
  // Draws the caption into Rect on Canvas; with DT_CALCRECT it only measures, Rect taking the
  // text's size. Paint and AdjustBounds both go through it, so a label that draws its own way
  // is also measured its own way.
  virtual void DoDrawText(TRect& Rect, UINT Flags);
  UINT TextFlags() const;

  TAlignment FAlignment = TAlignment::taLeftJustify;
  TTextLayout FLayout = TTextLayout::tlTop;
  bool FAutoSize = true, FWordWrap = false, FTransparent = false, FShowAccelChar = true;
};

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut V);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut V);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int V);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool FullRepaint = true;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;

  TBevelCut FBevelInner = TBevelCut::bvNone, FBevelOuter = TBevelCut::bvRaised;
  int FBevelWidth = 1;
  TBorderStyle FBorderStyle = TBorderStyle::bsNone;
  TAlignment FAlignment = TAlignment::taCenter;
};

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape V);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle V);

 protected:
  void Paint() override;

 private:
  TBevelShape FShape = TBevelShape::bsBox;
  TBevelStyle FStyle = TBevelStyle::bsLowered;
};

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType V);
  TPen* Pen() const { return FPen.get(); }
  void SetPen(TPen* V) { FPen->Assign(V); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TBrush* V) { FBrush->Assign(V); }

 protected:
  void Paint() override;

 private:
  TShapeType FShape = TShapeType::stRectangle;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* V) { FPicture->Assign(V); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool V);
  bool Center() const { return FCenter; }
  void SetCenter(bool V);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool V);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool V);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  TRect DestRect();

 protected:
  void Paint() override;

 private:
  void PictureChanged();
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false, FCenter = false, FProportional = false, FTransparent = false, FAutoSize = false;
};

// A window-less drawing surface: OnPaint draws on Canvas with the box's font and colour set.
class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// A bar between an aligned control and the rest of its parent: dragging it resizes the control
// on its aligned side (the one that touches it), keeping that control and the space left over
// at least MinSize wide (or high).
class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  int MinSize() const { return FMinSize; }
  void SetMinSize(int V) { FMinSize = V < 1 ? 1 : V; }
  // Asked with the proposed new size of the control; may change it or refuse (Accept false).
  std::function<void(TObject* Sender, int& NewSize, bool& Accept)> OnCanResize;
  TNotifyEvent OnMoved;
  // The control the splitter resizes, or null.
  TControl* ResizedControl() const;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  bool Horizontal() const;  // resizes widths (alLeft, alRight)
  int MaxSize() const;
  TControl* FControl = nullptr;
  int FMinSize = 30;
  int FDownPos = 0, FStartSize = 0;
  bool FMoved = false;
};

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  bool Down() const { return FDown; }
  void SetDown(bool V);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int V);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool V);
  bool Flat() const { return FFlat; }
  void SetFlat(bool V);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int V);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout V);
  int Margin() const { return FMargin; }
  void SetMargin(int V);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int V);
  bool Transparent = true;
  TButtonState State() const { return FState; }
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;

 private:
  void UpdateExclusive();
  bool FDown = false, FAllowAllUp = false, FFlat = false, FDragging = false, FMouseInControl = false;
  int FGroupIndex = 0, FNumGlyphs = 1, FMargin = -1, FSpacing = 4;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  TButtonState FState = TButtonState::bsUp;
  std::unique_ptr<TBitmap> FGlyph;
};
