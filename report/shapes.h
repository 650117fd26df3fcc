#pragma once
// Shapes, lines and pictures on a report page. The printouts frame their sections with
// rectangles and colour their title bars with them; lines carry optional arrow heads; pictures
// are stretched, kept in proportion and centred, and recognised by their first bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "report/view.h"

enum TrptShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };

class TrptShapeView : public TrptView {
public:
  explicit TrptShapeView(TComponent* AOwner);
  std::string GetTypeDescription() const override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;
  std::string DiffAgainstOriginal(TrptComponent* T) override;
  // A designer passes the shape kind.
  void DesigningFlags(int Flags) override { Shape = TrptShapeKind(Flags); }

  int32_t Curve = 0;
  TrptShapeKind Shape = skRectangle;

private:
  void ShapePass();
};

class TrptCustomLineView : public TrptStretcheable {
public:
  explicit TrptCustomLineView(TComponent* AOwner);
  std::string GetTypeDescription() const override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;
  // A designer passes the kind: 0 straight, 1 diagonal, 2 arrow at the end, 3 at the start, 4 both.
  void DesigningFlags(int Flags) override;

  bool ArrowEnd = false;
  int32_t ArrowLength = 20;
  bool ArrowSolid = false;
  bool ArrowStart = false;
  int32_t ArrowWidth = 5;
  bool Diagonal = false;

  // The three points (barb, tip, barb) of an arrow head with its tip at (Xt, Yt) on the line
  // from (Xo, Yo), in device pixels.
  void ArrowPoints(long double Xt, long double Yt, long double Xo, long double Yo, TPoint Out[3]) const;

private:
  void DrawArrow(int32_t Xt, int32_t Yt, int32_t Xo, int32_t Yo);
};

class TrptLineView : public TrptCustomLineView {
public:
  using TrptCustomLineView::TrptCustomLineView;
};

class TrptPictureView : public TrptView {
public:
  explicit TrptPictureView(TComponent* AOwner);
  ~TrptPictureView() override;
  std::string GetTypeDescription() const override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;
  void FetchData() override;
  std::string DiffAgainstOriginal(TrptComponent* T) override;

  // 0, or E_INVALIDARG when the data is of no format a picture is made of (or is a malformed
  // file of one).
  int32_t LoadPictureFromStream(TStream& Stream, bool FromStart);
  // Why the last LoadPictureFromStream refused the data; empty after a success.
  const std::string& LoadError() const { return FLoadError; }

  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

  bool Center = false;
  std::string FileLink;
  int32_t ImageIndex = 0;
  bool KeepAspectRatio = true;
  bool Stretched = true;
  bool HightQuality = false;
  bool Transparent = false;
  TColor TransparentColor = clWhite;
  bool PictureChanged = false;
  bool PictureStored = true;
  // Hands a changed picture to the prepared pages (their picture cache), which set ImageIndex.
  std::function<void(TrptPictureView*)> OnStorePicture;

private:
  void PictureChangedHandler();
  std::unique_ptr<TPicture> FPicture;
  bool FAutoSize = false;
  std::string FLoadError;
};

constexpr int32_t E_INVALIDARG_RESULT = int32_t(0x80070057);
