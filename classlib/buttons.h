#pragma once
// TBitBtn: a push button with a glyph beside its caption and standard kinds (OK, Cancel ...)
// that bring their caption, glyph-less look and modal result.
#include <memory>

#include "classlib/extctrls.h"
#include "classlib/stdctrls.h"

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind V);
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  // Glyph images side by side: up, disabled, down (, exclusive).
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int V);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout V);
  int Margin() const { return FMargin; }
  void SetMargin(int V);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int V);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void DrawItem(const DRAWITEMSTRUCT& D);
  // Stays owner-drawn: the default look is painted, not a window style.
  void SetButtonStyle(bool ADefault) override;
  TBitBtnKind FKind = TBitBtnKind::bkCustom;
  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  int FMargin = -1, FSpacing = 4;
};

void RegisterBitBtn();
