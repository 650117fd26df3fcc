// Chart fonts: the default chart font and the lazily made effects of TPlotFont.
#include "chart/chart_messages.h"
#include "chart/chart_pen.h"
#include "chart/filter_framework.h"
#include "chart/gradient.h"
#include "chart/shadow.h"

std::string ChartFontName;
int ChartFontSize = 8;

void DefaultFontSetup() {
  // The message table holds the default size and name. The language of this system's users
  // never asks for the Japanese substitutes.
  try {
    ChartFontSize = std::stoi(chartmsg::DefaultFontSize);
  } catch (...) {
    ChartFontSize = 8;
  }
  ChartFontName = chartmsg::DefaultFontName;
}

TPlotFont::TPlotFont(TNotifyEvent OnChangeHandler) {
  if (ChartFontName.empty()) DefaultFontSetup();
  SetColor(clBlack);
  DefaultColor = clBlack;
  if (Charset() != 1) SetCharset(1);
  SetName(ChartFontName);
  if (Size() != ChartFontSize) SetSize(ChartFontSize);
  // Only now: construction signals nothing.
  OnChange = std::move(OnChangeHandler);
}

TPlotFont::~TPlotFont() = default;

void TPlotFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TPlotFont*>(Source)) {
    SetGradient(f->FGradient.get());
    FInterCharSize = f->FInterCharSize;
    SetOutLine(f->FOutLine.get());
    SetShadow(f->FShadow.get());
    SetPicture(f->FPicture.get());
  }
  TFont::Assign(Source);
}

void TPlotFont::SetInterCharSize(int Value) {
  if (FInterCharSize == Value) return;
  FInterCharSize = Value;
  Signal(this);
}

TChartHiddenPen* TPlotFont::OutLine() {
  if (!FOutLine) FOutLine = std::make_unique<TChartHiddenPen>([this](TObject* S) { Signal(S); });
  return FOutLine.get();
}

void TPlotFont::SetOutLine(TChartPen* Value) {
  if (!Value) return FOutLine.reset();
  OutLine()->Assign(Value);
}

TPlotShadow* TPlotFont::Shadow() {
  if (!FShadow) FShadow = std::make_unique<TPlotShadow>([this](TObject* S) { Signal(S); });
  return FShadow.get();
}

void TPlotFont::SetShadow(TPlotShadow* Value) {
  if (!Value) return FShadow.reset();
  Shadow()->Assign(Value);
}

TPlotFontGradient* TPlotFont::Gradient() {
  // The gradient's changes are the font's own: it signals with the font as sender.
  if (!FGradient) FGradient = std::make_unique<TPlotFontGradient>([this](TObject*) { Signal(this); });
  return FGradient.get();
}

void TPlotFont::SetGradient(TPlotFontGradient* Value) {
  if (!Value) return FGradient.reset();
  Gradient()->Assign(Value);
}

TPlotPicture* TPlotFont::Picture() {
  if (!FPicture) FPicture = std::make_unique<TPlotPicture>();
  return FPicture.get();
}

void TPlotFont::SetPicture(TPlotPicture* Value) {
  if (!Value) return FPicture.reset();
  Picture()->Assign(*Value);
}
