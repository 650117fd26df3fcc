#include "chart/legend.h"

#include <algorithm>

#include "chart/chart.h"
#include "chart/series.h"

TChartLegend::TChartLegend(TCustomChart* Chart) : FChart(Chart) {
  auto changed = [this](TObject*) {
    if (FChart) FChart->Invalidate();
  };
  Font.OnChange = changed;
  Frame.OnChange = changed;
  SymbolPen.OnChange = changed;
}

int TChartLegend::CountItems() const {
  int n = 0;
  while (FChart->LegendSeriesAt(n, true)) ++n;
  return n;
}

std::string TChartLegend::ItemText(int Index) const {
  TChartSeries* s = FChart->LegendSeriesAt(Index, true);
  return s ? s->Title() : std::string();
}

void TChartLegend::DrawLegend() {
  TPlotCanvas* c = FChart->Canvas3D();
  const int fw = Frame.Visible() ? Frame.Width() : 0;
  ItemCount = CountItems();
  c->ApplyFont(Font);
  ItemHeightPx = c->FontHeight() + VertSpacing;
  const int ih = ItemHeightPx;
  FPad = int(std::nearbyint(ih * 0.1));
  const int blank = c->MeasureTextWidth(" ");
  TextWidth = 0;
  for (int i = 0; i < ItemCount; ++i) TextWidth = std::max(TextWidth, c->MeasureTextWidth(ItemText(i)));
  if (TextWidth > 0) TextWidth += blank - 1;
  const TRect cr = FChart->ChartRect;
  const TRect db = FChart->DrawingRectangle();
  const int sym = SymbolWidth;
  int x;
  if (Vertical()) {
    Bounds.Top = int(std::nearbyint(TopPos * db.Height() * 0.01)) + db.Top;
    ColumnCount = 1;
    RowCount = (Bounds.Top >= cr.Bottom || ih <= 0) ? 0 : std::min(ItemCount, (cr.Height() - 2 * fw - Bounds.Top + cr.Top) / ih);
    LastItemShown = std::min(ItemCount, RowCount) + FirstValue - 1;
    const int w = TextWidth + 12 + sym + 2;
    if (Alignment == laLeft) {
      Bounds.Left = cr.Left + fw + 1;
    } else {
      Bounds.Right = cr.Right - (fw + 1);
      Bounds.Left = Bounds.Right - w;
    }
    Bounds.Right = Bounds.Left + w;
    x = Bounds.Left;
  } else {
    if (Alignment == laBottom)
      Bounds.Bottom = cr.Bottom - (fw + 1);
    else
      Bounds.Top = cr.Top + fw + 1;
    ColumnWidth = sym + TextWidth + 8;
    ColumnCount = (cr.Right <= 8 || ColumnWidth <= 0) ? 0 : std::min(ItemCount, (cr.Width() - 2 * fw - 8) / ColumnWidth);
    RowCount = ColumnCount >= 1 ? std::min(MaxNumRows, (ItemCount + ColumnCount - 1) / ColumnCount) : 0;
    LastItemShown = std::min(ItemCount, ColumnCount * RowCount) + FirstValue - 1;
    int w = ColumnCount * (TextWidth + sym + 8) + 6;
    w = std::min<int>(w, cr.Width());
    const int half = w / 2;
    Bounds.Left = int(std::nearbyint(TopPos * (db.Width() - 2 * half) * 0.01)) + (cr.Left + cr.Right) / 2 - half;
    Bounds.Right = Bounds.Left + 2 * half;
    x = Bounds.Left;
  }
  if (LastItemShown < FirstValue) return;
  const int h = ih * RowCount + 2 + 2 * FPad;
  if (Alignment == laBottom)
    Bounds.Top = Bounds.Bottom - h;
  else
    Bounds.Bottom = Bounds.Top + h;
  FSymbolX = x + 6;
  FTextX = FSymbolX + sym + 6;
  if (FChart->OnGetLegendRect) FChart->OnGetLegendRect(FChart, Bounds);

  // The box.
  c->ApplyBrushColor(Color, Transparent);
  c->ApplyPen(Frame, Frame.Color());
  c->DrawRectangle(Bounds);

  for (int i = FirstValue; i <= LastItemShown; ++i) {
    const int n = Inverted ? LastItemShown - i : i - FirstValue;
    const int row = Vertical() ? n : n / std::max(1, ColumnCount);
    const int co = Vertical() ? 0 : (n % std::max(1, ColumnCount)) * (TextWidth + sym + 8);
    int tx = FTextX + co, sx = FSymbolX + co;
    int y = ItemsTop() + 1 + FPad + ih * row + VertSpacing / 2;
    if (FChart->OnGetLegendPos) FChart->OnGetLegendPos(FChart, i, tx, y, sx);
    TChartSeries* s = FChart->LegendSeriesAt(i, true);
    c->ApplyBrushColor(Color, true);
    c->SetBackgroundMode(TRANSPARENT);
    c->ApplyFont(Font);
    if (FontSeriesColor && s) c->SetFontColor(s->SeriesColor());
    c->SetTextAlignment(TA_LEFT | TA_TOP);
    c->DrawTextAt(tx - 2, y, ItemText(i));
    TRect r(sx, y + 2, sx + sym, y + ih + 1 - (VertSpacing + 3));
    if (s && sym > 0) {
      if (!SymbolDefaultPen) {
        c->ApplyPen(SymbolPen, s->SeriesColor());
        const int my = (r.Top + r.Bottom) / 2;
        c->DrawLine(r.Left, my, r.Right, my);
      } else {
        s->DrawLegendSymbol(-1, r);
      }
    }
  }
  if (!CustomPosition && ResizeChart && !FChart->CustomChartRect) {
    TRect& ch = FChart->ChartRect;
    const int cw = ch.Width(), chh = ch.Height();
    switch (Alignment) {
      case laLeft: ch.Left = Bounds.Right + (HorizMargin ? HorizMargin : 3 * cw / 100); break;
      case laRight: ch.Right = Bounds.Left - (HorizMargin ? HorizMargin : 3 * cw / 100); break;
      case laTop: ch.Top = Bounds.Bottom + (VertMargin ? VertMargin : 4 * chh / 100); break;
      case laBottom: ch.Bottom = Bounds.Top - (VertMargin ? VertMargin : 4 * chh / 100); break;
    }
  }
  FChart->NormaliseChartRect();
}

int TChartLegend::ItemAtPoint(int X, int Y) const {
  if (!PointInRect(Bounds, X, Y) || ItemHeightPx <= 0) return -1;
  int r = -1;
  for (int k = 0; k < RowCount; ++k) {
    const int top = ItemsTop() + 1 + ItemHeightPx * k;
    if (top <= Y && Y <= top + ItemHeightPx) {
      r = Inverted ? RowCount - 1 - k : k;
      break;
    }
  }
  if (r < 0) return -1;
  if (Vertical()) return r + FirstValue;
  if (ColumnCount <= 0) return -1;
  // The columns as drawn: each ColumnWidth wide from the legend's left edge + 6.
  const int stride = TextWidth + SymbolWidth + 8;
  int c = -1;
  for (int k = 0; k < ColumnCount; ++k) {
    const int x0 = Bounds.Left + 6 + k * stride;
    if (X >= x0 && X < x0 + stride) c = k;
  }
  if (c < 0) return -1;
  int idx = r * ColumnCount + c;
  const int shown = LastItemShown - FirstValue + 1;
  if (Inverted) {
    idx = r * ColumnCount + ColumnCount - c - 1;
    const int m = shown % ColumnCount;
    if (m > 0) idx -= ColumnCount - m;
  }
  if (idx < 0 || idx >= shown) return -1;
  return idx + FirstValue;
}
