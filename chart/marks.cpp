#include "chart/marks.h"

#include <algorithm>
#include <cmath>

#include "chart/axis_panel.h"
#include "chart/plot_canvas.h"
#include "chart/series.h"

void TMargins::ComputeMargins(int W, int H, int F) {
  auto r = [](double v) { return int(std::nearbyint(v)); };
  switch (Units) {
    case maPercentFont:
      PxLeft = r(Left * 0.02 * F);
      PxTop = r(Top * 0.02 * F);
      PxRight = r(Right * 0.02 * F);
      PxBottom = r(Bottom * 0.02 * F);
      break;
    case maPercentSize:
      PxLeft = r(Left * 0.01 * W);
      PxRight = r(Right * 0.01 * W);
      PxTop = r(Top * 0.01 * H);
      PxBottom = r(Bottom * 0.01 * H);
      break;
    case maPixels:
      PxLeft = Left;
      PxTop = Top;
      PxRight = Right;
      PxBottom = Bottom;
      break;
  }
}

TSeriesMarks::TSeriesMarks(TChartSeries* Series) : FSeries(Series) {
  auto changed = [this](TObject*) { FSeries->Repaint(); };
  Frame.OnChange = changed;
  Font.OnChange = changed;
}

TMarksItem& TSeriesMarks::MarkItem(int i) {
  if (i >= int(Items.size())) Items.resize(size_t(i) + 1);
  if (!Items[size_t(i)]) {
    Items[size_t(i)] = std::make_unique<TMarksItem>();
    Items[size_t(i)]->Font.Assign(&Font);
    Items[size_t(i)]->Color = Color;
    Items[size_t(i)]->Transparent = Transparent;
  }
  return *Items[size_t(i)];
}

void TSeriesMarks::ClearItems() {
  Items.clear();
  FSeries->Repaint();
}

void TSeriesMarks::ResetPositions() {
  Positions.clear();
  if (!Items.empty() && !ItemsFromStream) ClearItems();
}

void TSeriesMarks::LayoutMark(const std::string& Text, int X, int Y, TSeriesMarkPosition& P) {
  TCustomAxisPanel* chart = FSeries->ParentChart();
  TPlotCanvas* c = chart->Canvas3D();
  c->ApplyFont(Font);
  int lines = 1;
  int w = chart->TextBlockWidth(Text, &lines);
  const int f = c->FontHeight();
  int h = lines * f;
  Margins.ComputeMargins(w, h, f);
  w += Margins.HorizMarginTotal();
  h += Margins.VertMarginTotal();
  const int grow = Frame.Visible() ? Frame.Width() - 1 : 1;
  w += grow;
  h += grow;
  P.BoxWidth = w;
  P.BoxHeight = h;
  P.ArrowEnd = P.AnchorPoint = TPoint(X, Y);
  P.BoxTopLeft = TPoint(X - w / 2, Y - h + 1);
}

void TSeriesMarks::DrawMark(int Index, const TSeriesMarkPosition& P, const std::string& Text) {
  TCustomAxisPanel* chart = FSeries->ParentChart();
  TPlotCanvas* c = chart->Canvas3D();
  const TMarksItem* item = Index >= 0 && Index < int(Items.size()) ? Items[size_t(Index)].get() : nullptr;
  const bool transparent = item ? item->Transparent : Transparent;
  c->ApplyBrushColor(item ? item->Color : Color, transparent);
  c->ApplyPen(Frame, Frame.Color());
  const TRect r(P.BoxTopLeft.X, P.BoxTopLeft.Y, P.BoxTopLeft.X + P.BoxWidth, P.BoxTopLeft.Y + P.BoxHeight);
  if (!transparent || Frame.Visible()) c->DrawRectangle(r);
  c->ApplyFont(item ? item->Font : Font);
  c->SetBackgroundMode(TRANSPARENT);
  const int xc = (r.Left + Margins.PxLeft + r.Right - Margins.PxRight) / 2;
  int x = xc;
  UINT align = TA_CENTER;
  if (TextAlign == TAlignment::taRightJustify) {
    align = TA_RIGHT;
    x = r.Right - Margins.PxRight;
  } else if (TextAlign == TAlignment::taLeftJustify) {
    align = TA_LEFT;
    x = r.Left + Margins.PxLeft;
  }
  c->SetTextAlignment(align | TA_TOP);
  const int h = c->FontHeight();
  const int penShift = Frame.Visible() ? (Frame.Width() - 1) / 2 : 0;
  size_t start = 0;
  for (int n = 0; start <= Text.size(); ++n) {
    const size_t end = Text.find('\r', start);
    const std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos && line.empty() && n > 0) break;
    c->DrawTextAt(x, r.Top + Margins.PxTop + n * h + penShift, line);
    if (end == std::string::npos) break;
    start = end + 1;
    if (start < Text.size() && Text[start] == '\n') ++start;  // the line feed of an item's line break
  }
}

void TSeriesMarks::DrawAllMarks() {
  TChartSeries* s = FSeries;
  if (s->LastShown < s->FirstShown || s->FirstShown < 0) return;
  for (int32_t i = s->FirstShown; i <= s->LastShown; ++i) {
    if (i % FDrawEvery != 0 || s->IsNullPoint(i)) continue;
    if (i < int32_t(Items.size()) && Items[size_t(i)] && !Items[size_t(i)]->Visible) continue;
    const std::string t = s->MarkText(i);
    if (t.empty()) continue;
    TSeriesMarkPosition p;
    LayoutMark(t, s->PointScreenX(i), s->PointScreenY(i), p);
    // Line series lift the box above the point by the arrow's length.
    p.BoxTopLeft.Y -= ArrowLength;
    p.ArrowEnd.Y -= ArrowLength;
    if (Positions.size() <= size_t(i)) Positions.resize(size_t(i) + 1);
    if (!Positions[size_t(i)]) Positions[size_t(i)] = std::make_unique<TSeriesMarkPosition>();
    if (Positions[size_t(i)]->IsCustom) {
      const TPoint anchor = p.AnchorPoint;
      p = *Positions[size_t(i)];
      if (p.KeepAnchor) p.AnchorPoint = anchor;
    } else {
      *Positions[size_t(i)] = p;
    }
    if (ArrowLength > 0) {
      TPlotCanvas* c = s->ParentChart()->Canvas3D();
      c->ApplyPlainPen(s->PointColor(i));
      c->DrawLine(p.AnchorPoint.X, p.AnchorPoint.Y, p.ArrowEnd.X, p.ArrowEnd.Y);
    }
    DrawMark(int(i), p, t);
  }
}

int TSeriesMarks::MarkAtPoint(int X, int Y) const {
  for (int i = int(Positions.size()) - 1; i >= 0; --i) {
    if (i % FDrawEvery != 0 || !Positions[size_t(i)]) continue;
    const TSeriesMarkPosition& p = *Positions[size_t(i)];
    const TRect r(p.BoxTopLeft.X, p.BoxTopLeft.Y, p.BoxTopLeft.X + p.BoxWidth, p.BoxTopLeft.Y + p.BoxHeight);
    if (PointInRect(r, X, Y)) return i;
  }
  return -1;
}
