#pragma once
// Report objects for character-cell printers: a page whose paper and margins snap to whole
// character cells (9.6 x 17 report pixels, Courier New 12), a text object, a line on the cell
// centres and a raw printer command. They draw like their ordinary counterparts.
#include <string>

#include "classlib/sets.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/shapes.h"

enum class TrptDMPFontStyle { fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide,
                              fsx12cpi, fsx15cpi };
using TrptDMPFontStyles = TSet<TrptDMPFontStyle>;

// One character cell in report pixels.
constexpr long double fr1CharX = 9.6L, fr1CharY = 17.0L;

class TrptDMPPage : public TrptReportPage {
public:
  explicit TrptDMPPage(TComponent* AOwner);
  void ApplyPrinterDefaults() override;
  void SetPaperWidth(long double Value) override;
  void SetPaperHeight(long double Value) override;
  void SetPaperSize(int32_t Value) override;
  bool OnCharacterGrid() const override { return true; }

  TrptDMPFontStyles FontStyle() const { return FFontStyle; }
  // The page font follows, and every object that takes its parent's font takes it again.
  void SetFontStyle(TrptDMPFontStyles Value);

private:
  void ResetFont();
  TrptDMPFontStyles FFontStyle;
};

class TrptDMPMemoView : public TrptCustomMemoView {
public:
  explicit TrptDMPMemoView(TComponent* AOwner);
  std::string GetTypeDescription() const override;
  void SetLeft(long double Value) override;
  void SetTop(long double Value) override;
  void SetWidth(long double Value) override;
  void SetHeight(long double Value) override;
  void SetParentFont(bool Value) override;
  void PaintFrame() override;
  long double CalcHeight() override;
  long double CalcWidth() override;
  std::string DiffAgainstOriginal(TrptComponent* T) override;

  TrptDMPFontStyles FontStyle() const { return FFontStyle; }
  void SetFontStyle(TrptDMPFontStyles Value);
  bool TruncOutboundText = false;

private:
  void ResetFont();
  TrptDMPFontStyles FFontStyle;
};

class TrptDMPLineView : public TrptCustomLineView {
public:
  explicit TrptDMPLineView(TComponent* AOwner);
  std::string GetTypeDescription() const override;
  void SetLeft(long double Value) override;
  void SetTop(long double Value) override;
  void SetWidth(long double Value) override;
  void SetParentFont(bool Value) override;
  std::string DiffAgainstOriginal(TrptComponent* T) override;

  TrptDMPFontStyles FontStyle() const { return FFontStyle; }
  void SetFontStyle(TrptDMPFontStyles Value);

private:
  TrptDMPFontStyles FFontStyle;
};

class TrptDMPCommand : public TrptView {
public:
  explicit TrptDMPCommand(TComponent* AOwner);
  std::string GetTypeDescription() const override;
  void SetLeft(long double Value) override;
  void SetTop(long double Value) override;
  std::string DiffAgainstOriginal(TrptComponent* T) override;

  std::string Command;
};

// Class registry and object registry entries of the dot-matrix objects.
void RegisterDotMatrixClasses();
