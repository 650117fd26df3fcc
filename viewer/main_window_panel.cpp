// The main window's right panel: the time and level markers on the chart, the event-marker
// list, the captions and ticks drawn after the chart, and the motor group.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "common/text_helpers.h"
#include "controller/windows/balloons.h"
#include "viewer/main_window.h"
#include "viewer/marker_windows.h"

namespace {
int RoundToInt(double V) { return int(std::nearbyint(V)); }

// A mass typed by the user; a comma or a point separates the decimals. Text that is no
// number reads 0, which the calculation answers with its request to type the mass.
double ParseMass(const std::string& Text) {
  std::string t = Trim(Text);
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return 0;
  return v;
}

const char* const InvalidTimeText = "Введено не допустимое значение времени";
}  // namespace

void TForm1::BindPanelControls(TLayoutBindings& b) {
  b.Field("chk1", chk1)
      .Field("chk2", chk2)
      .Field("kMaskEdit1", kMaskEdit1)
      .Field("kMaskEdit2", kMaskEdit2)
      .Field("kUpDown1", kUpDown1)
      .Field("kUpDown2", kUpDown2)
      .Field("Label5", Label5)
      .Field("btn3", btn3)
      .Field("CheckBox1", CheckBox1)
      .Field("CheckBox2", CheckBox2)
      .Field("Button5", Button5)
      .Field("Edit1", Edit1)
      .Field("DateTimePicker1", DateTimePicker1)
      .Field("edt1", edt1)
      .Field("kEdit1", kEdit1)
      .Field("kRadioButton1", kRadioButton1)
      .Field("kRadioButton2", kRadioButton2)
      .Field("kButton5", kButton5)
      .Field("SumLaunchNo", SumLaunchNo)
      .Field("SumLaunchDate", SumLaunchDate)
      .Field("SumRocketMass", SumRocketMass.Value)
      .Field("SumRocketMassUnit", SumRocketMass.Unit)
      .Field("SumFuelMass", SumFuelMass.Value)
      .Field("SumFuelMassUnit", SumFuelMass.Unit);
  for (int n = 0; n < 10; ++n) {
    const std::string k = std::to_string(n + 1);
    b.Field("MarkerColor" + k, MarkerColors[size_t(n)])
        .Field("MarkerText" + k, MarkerTexts[size_t(n)])
        .Field("PanMarkerColor" + k, PanMarkerColors[size_t(n)])
        .Field("PanMarkerText" + k, PanMarkerTexts[size_t(n)]);
  }
  const char* const rows[MotorRowCount] = {"BurnTime", "SpecImpulse", "TotalImpulse", "MeanThrust", "PeakThrust"};
  for (int r = 0; r < MotorRowCount; ++r) {
    const std::string k = rows[r];
    b.Field("Res" + k, MotorResultLabels[size_t(r)].Value)
        .Field("Res" + k + "Unit", MotorResultLabels[size_t(r)].Unit)
        .Field("Sum" + k, SummaryResultLabels[size_t(r)].Value)
        .Field("Sum" + k + "Unit", SummaryResultLabels[size_t(r)].Unit);
  }
  b.On("chk1Click", this, &TForm1::chk1Click)
      .On("chk2Click", this, &TForm1::chk2Click)
      .On("CheckBox1Click", this, &TForm1::CheckBox1Click)
      .On("CheckBox2Click", this, &TForm1::CheckBox2Click)
      .On("btn3Click", this, &TForm1::btn3Click)
      .On("Button5Click", this, &TForm1::Button5Click)
      .On("kMaskEdit1KeyPress", this, &TForm1::kMaskEdit1KeyPress)
      .On("kMaskEdit2KeyPress", this, &TForm1::kMaskEdit2KeyPress)
      .On("kMaskEdit1KeyUp", this, &TForm1::kMaskEdit1KeyUp)
      .On("kMaskEdit2KeyUp", this, &TForm1::kMaskEdit2KeyUp)
      .On("kUpDown1ChangingEx", this, &TForm1::kUpDown1ChangingEx)
      .On("kUpDown2ChangingEx", this, &TForm1::kUpDown2ChangingEx)
      .On("kButton5Click", this, &TForm1::kButton5Click)
      .On("MotorUnitClick", this, &TForm1::MotorUnitClick);
}

// ---- choosing, placing and dragging markers ----

void TForm1::MarkerBoxClick(TMarkerKind Kind) {
  const auto boxes = MarkerBoxes();
  if (!boxes[Kind]->Checked()) return;
  Series[size_t(Kind)]->SetActive(true);
  PlacingMode = Kind;
  for (int k = 0; k < 4; ++k)
    if (k != Kind) boxes[size_t(k)]->SetChecked(false);
}

void TForm1::chk1Click(TObject*) { MarkerBoxClick(mkStart); }
void TForm1::chk2Click(TObject*) { MarkerBoxClick(mkEnd); }
void TForm1::CheckBox1Click(TObject*) { MarkerBoxClick(mkLevel1); }
void TForm1::CheckBox2Click(TObject*) { MarkerBoxClick(mkLevel2); }

void TForm1::DrawTimeMarker(TMarkerKind Kind, float T, TTimeLineShape Shape) {
  const double lo = Chart1->LeftAxis()->Minimum(), hi = Chart1->LeftAxis()->Maximum();
  double p = std::fabs(hi - lo);
  if (p == 0) p = 0.1;
  double y0 = lo, y1 = hi;
  if (Shape == tlPlacing) {
    y0 = lo - p / 2;
    y1 = hi + p / 2;
  } else if (Shape == tlTyped) {
    y0 = 1.5 * lo;
    y1 = 1.5 * hi;
  }
  TLineSeries* s = Series[size_t(Kind)];
  s->ClearPoints();
  s->AddPointXY(T, y0);
  s->AddPointXY(T, y1);
}

void TForm1::DrawLevelMarker(TMarkerKind Kind, float L) {
  TLineSeries* s = Series[size_t(Kind)];
  s->ClearPoints();
  s->AddPointXY(Chart1->BottomAxis()->Minimum(), L);
  s->AddPointXY(Chart1->BottomAxis()->Maximum(), L);
}

void TForm1::MoveMarkerToCursor(TMarkerKind Kind, bool Dragging) {
  switch (Kind) {
    case mkStart:
    case mkEnd: {
      float t = CursorTime;
      if (Dragging && t < 0) t = 0;
      DrawTimeMarker(Kind, t, tlPlacing);
      if (Kind == mkStart) {
        StartMarkerTime = float(RoundToInt(t));
        TimeOrigin = TimeOriginOn() ? StartMarkerTime : 0;
      } else {
        EndMarkerTime = float(RoundToInt(t));
      }
      RefreshMarkerTimes();
      break;
    }
    case mkLevel1:
    case mkLevel2:
      DrawLevelMarker(Kind, CursorValue);
      (Kind == mkLevel1 ? LevelMarker1 : LevelMarker2) = CursorValue;
      break;
    case mkNone:
      break;
  }
}

void TForm1::Chart1Click(TObject*) {
  const TMarkerKind k = PlacingMode;
  if (k != mkNone && MarkerBoxes()[k]->Checked() && Series[size_t(k)]->Active()) MoveMarkerToCursor(k, false);
  PlacingMode = mkNone;
}

void TForm1::btn3Click(TObject*) { ClearTimeMarkers(); }

void TForm1::ClearTimeMarkers() {
  chk1->SetChecked(false);
  chk2->SetChecked(false);
  StartMarkerTime = EndMarkerTime = TimeOrigin = 0;
  kMaskEdit1->SetText(FormatTimeText(0));
  kMaskEdit2->SetText(FormatTimeText(0));
  Label5->SetCaption(FormatTimeText(0));
  for (int32_t i : {lsStartMarker, lsEndMarker}) {
    Series[size_t(i)]->ClearPoints();
    Series[size_t(i)]->SetActive(false);
  }
  Chart1->Invalidate();
}

void TForm1::Button5Click(TObject*) { ClearLevelMarkers(); }

void TForm1::ClearLevelMarkers() {
  CheckBox1->SetChecked(false);
  CheckBox2->SetChecked(false);
  LevelMarker1 = LevelMarker2 = 0;
  for (int32_t i : {lsLevelMarker1, lsLevelMarker2}) {
    Series[size_t(i)]->ClearPoints();
    Series[size_t(i)]->SetActive(false);
  }
  Chart1->Invalidate();
}

void TForm1::RedrawMarkerLines() {
  DrawTimeMarker(mkStart, StartMarkerTime, tlExact);
  DrawTimeMarker(mkEnd, EndMarkerTime, tlExact);
  if (Series[2]->LargestX() > 0) DrawLevelMarker(mkLevel1, LevelMarker1);
  if (Series[3]->LargestX() > 0) DrawLevelMarker(mkLevel2, LevelMarker2);
  // the event markers span the left axis's visible range: they follow every view change
  DrawEventMarkers(*this, false);
}

void TForm1::RefreshMarkerTimes() {
  if (TimeOriginOn()) {
    kMaskEdit1->SetText(FormatTimeText(0));
    kMaskEdit2->SetText(FormatTimeText(RoundToInt(EndMarkerTime - TimeOrigin)));
    Label5->SetCaption(FormatTimeText(RoundToInt(EndMarkerTime) - RoundToInt(TimeOrigin)));
    return;
  }
  kMaskEdit1->SetText(FormatTimeText(RoundToInt(StartMarkerTime)));
  kMaskEdit2->SetText(FormatTimeText(RoundToInt(EndMarkerTime)));
  try {
    Label5->SetCaption(FormatTimeText(ParseTimeText(kMaskEdit2->Text()) - ParseTimeText(kMaskEdit1->Text())));
  } catch (const EConvertError&) {
  }
}

void TForm1::kUpDown1ChangingEx(TObject*, bool&, int, TUpDownDirection Direction) {
  const int b = RoundToInt(StartMarkerTime);
  if (Direction == TUpDownDirection::updUp) {
    if (b < Chart1->BottomAxis()->Maximum()) StartMarkerTime = float(b + 1);
  } else if (Direction == TUpDownDirection::updDown) {
    if (b > 0) StartMarkerTime = float(b - 1);
  }
  if (TimeOriginOn()) TimeOrigin = StartMarkerTime;
  RefreshMarkerTimes();
  DrawTimeMarker(mkStart, StartMarkerTime, tlPlacing);
}

void TForm1::kUpDown2ChangingEx(TObject*, bool&, int, TUpDownDirection Direction) {
  int b = 0;
  try {
    b = RoundToInt(ParseTimeText(kMaskEdit2->Text()) + TimeOrigin);
  } catch (const EConvertError&) {
    return;
  }
  if (Direction == TUpDownDirection::updUp) {
    if (b < Chart1->BottomAxis()->Maximum()) EndMarkerTime = float(b + 1);
  } else if (Direction == TUpDownDirection::updDown) {
    if (b > 0) EndMarkerTime = float(b - 1);
  }
  RefreshMarkerTimes();
  DrawTimeMarker(mkEnd, EndMarkerTime, tlPlacing);
}

// A digit above 5 typed at the tens of the seconds becomes 5.
void TForm1::RestrictTypedChar(TMaskEdit* Edit, char32_t& Key) {
  if (skin::TkGlassHints* h = GlassHints()) h->HideHint();
  if (Key > U'5' && Edit->SelStart() == 3) Key = U'5';
}

void TForm1::kMaskEdit1KeyPress(TObject*, char32_t& Key) {
  if (TimeOriginOn()) {
    // the start of the time axis is 00:00,00 by definition
    if (Key >= U' ') Key = U'0';
    if (skin::TkGlassHints* h = GlassHints()) h->HideHint();
    return;
  }
  RestrictTypedChar(kMaskEdit1, Key);
}

void TForm1::kMaskEdit2KeyPress(TObject*, char32_t& Key) {
  RestrictTypedChar(kMaskEdit2, Key);
  int t = 0;
  try {
    t = ParseTimeText(kMaskEdit2->Text());
  } catch (const EConvertError&) {
    return;
  }
  const double end = Chart1->BottomAxis()->Maximum();
  if (t > end) {
    const TPoint at = kMaskEdit2->ClientToScreen(TPoint(0, 0));
    ctlwin::ShowFieldHint(kMaskEdit2, at.X - 120, at.Y + 22, InvalidTimeText);
    kMaskEdit2->SetText(FormatTimeText(RoundToInt(end)));
  }
}

void TForm1::TypedMarkerTime(TMaskEdit* Edit, TMarkerKind Kind) {
  int t = 0;
  try {
    t = ParseTimeText(Edit->Text());
  } catch (const EConvertError&) {
    return;  // blank places in the edit: nothing to take yet
  }
  const double end = Chart1->BottomAxis()->Maximum();
  float& marker = Kind == mkStart ? StartMarkerTime : EndMarkerTime;
  if (t > end) {
    // the long text goes in a wider balloon; the program's balloons are 300 wide otherwise
    skin::TkGlassHints* h = GlassHints();
    if (h) h->MaxWidth = 500;
    const TPoint at = Edit->ClientToScreen(TPoint(0, 0));
    ctlwin::ShowFieldHint(Edit, at.X - 120, at.Y + 22,
                          std::string(InvalidTimeText) + "\rдопутимое значение от 00:00,00 до " +
                              FormatTimeText(RoundToInt(end)));
    if (h) h->MaxWidth = 300;
    Edit->SetText(FormatTimeText(RoundToInt(end)));
    marker = float(RoundToInt(end));
  } else {
    marker = float(t);
  }
  try {
    Label5->SetCaption(FormatTimeText(ParseTimeText(kMaskEdit2->Text()) - ParseTimeText(kMaskEdit1->Text())));
  } catch (const EConvertError&) {
  }
  DrawTimeMarker(Kind, marker, tlTyped);
}

void TForm1::kMaskEdit1KeyUp(TObject*, WORD&, TShiftState) {
  if (TimeOriginOn()) return;
  TypedMarkerTime(kMaskEdit1, mkStart);
}

void TForm1::kMaskEdit2KeyUp(TObject*, WORD&, TShiftState) { TypedMarkerTime(kMaskEdit2, mkEnd); }

// ---- the event-marker list ----

void TForm1::ClearMarkerList() {
  MarkerListCount = 0;
  MarkerRowTexts = {};
  for (size_t n = 0; n < 10; ++n) {
    MarkerColors[n]->SetVisible(false);
    MarkerTexts[n]->SetVisible(false);
    PanMarkerColors[n]->SetVisible(false);
    PanMarkerTexts[n]->SetVisible(false);
  }
  Panel4->SetHeight(20);
  PlaceSummaryPanels();
}

void TForm1::AddMarkerRow(const std::string& Text, TColor Colour) {
  if (MarkerListCount >= 10) return;
  const size_t n = size_t(MarkerListCount);
  for (TPanel* p : {MarkerColors[n], PanMarkerColors[n]}) {
    p->SetColor(Colour);
    p->SetVisible(true);
  }
  MarkerRowTexts[n] = Text;
  for (skin::TkLabel* l : {MarkerTexts[n], PanMarkerTexts[n]}) {
    l->SetCaption(Text);
    l->SetVisible(true);
  }
  Panel4->SetHeight(16 * int(n) + 35);
  MarkerListCount = int(n) + 1;
  PlaceSummaryPanels();  // the list fits its names, the summary stays below the grown list
}

void TForm1::ShowMarkerRows(const std::vector<std::pair<std::string, TColor>>& Rows) {
  bool same = int(Rows.size()) == MarkerListCount;
  for (size_t n = 0; same && n < Rows.size(); ++n)
    same = MarkerRowTexts[n] == Rows[n].first && MarkerColors[n]->Color() == Rows[n].second;
  if (same) return;
  ClearMarkerList();
  for (const auto& [text, colour] : Rows) AddMarkerRow(text, colour);
}

namespace {
// Shows Text in Label (which sizes itself to its caption) within Room pixels: whole when it
// fits, otherwise as long a beginning as fits followed by "…", so that a cut name shows it is cut.
void ShowWithin(skin::TkLabel* Label, const std::string& Text, int Room) {
  Label->SetCaption(Text);
  if (Label->Width() <= Room || Text.empty()) return;
  // the code points' starts: a name is cut only between whole characters
  std::vector<size_t> starts;
  for (size_t i = 0; i < Text.size(); ++i)
    if ((uint8_t(Text[i]) & 0xC0) != 0x80) starts.push_back(i);
  auto cut = [&](size_t Chars) { return TrimRight(Text.substr(0, starts[Chars])) + "…"; };
  size_t lo = 0, hi = starts.size() - 1;  // cut(lo) fits or is the shortest there is
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    Label->SetCaption(cut(mid));
    if (Label->Width() <= Room)
      lo = mid;
    else
      hi = mid - 1;
  }
  Label->SetCaption(cut(lo));
}
}  // namespace

void TForm1::FitMarkerRows() {
  // The legend on the chart grows to its longest name, up to half the chart's width, so the
  // plot keeps the larger part; the list in the right panel keeps its group's width.
  constexpr int kLegendGap = 8, kLegendMinWidth = 230;
  int want = kLegendMinWidth;
  for (int n = 0; n < MarkerListCount; ++n) {
    PanMarkerTexts[size_t(n)]->SetCaption(MarkerRowTexts[size_t(n)]);
    want = std::max(want, PanMarkerTexts[size_t(n)]->Left() + PanMarkerTexts[size_t(n)]->Width() + kLegendGap);
  }
  const int width = std::min(want, std::max(kLegendMinWidth, Chart1->Width() / 2));
  if (Panel4->Width() != width) Panel4->SetWidth(width);
  if (Panel6) Panel6->SetLeft(width - Panel6->Width() - 2);
  for (int n = 0; n < MarkerListCount; ++n) {
    skin::TkLabel* legend = PanMarkerTexts[size_t(n)];
    ShowWithin(legend, MarkerRowTexts[size_t(n)], Panel4->ClientWidth() - legend->Left() - kLegendGap);
    skin::TkLabel* list = MarkerTexts[size_t(n)];
    if (list->Parent()) ShowWithin(list, MarkerRowTexts[size_t(n)], list->Parent()->ClientWidth() - list->Left() - 4);
  }
}

// ---- captions and ticks after the chart is drawn ----

void TForm1::Chart1AfterDraw(TObject*) {
  TPlotCanvas* c = Chart1->Canvas3D();
  if (!c) return;
  const int leftLine = Chart1->LeftAxis()->PosAxis;
  const int legendHeight = Chart1->Legend.Visible() ? Chart1->Legend.BoundsHeight() : 0;
  const int captionY = Settings.View.ViewListListGraphics ? legendHeight + 6 : 3;
  TFont font;
  font.SetColor(clBlack);
  // A caption that would run into the one drawn before it goes a line lower.
  int takenRight = INT32_MIN;
  auto caption = [&](TLineSeries* s, const char* Text, bool Zero) {
    if (s->LargestX() <= 0 || s->PointCount() < 1) return;
    const int x = s->PointScreenX(0);
    if (x < leftLine) return;
    c->ApplyPlainPen(clBlack);
    font.SetStyle(TFontStyles{fsBold});
    c->ApplyFont(font);
    c->SetFontColor(clBlack);
    c->SetTextAlignment(TA_LEFT | TA_TOP);
    c->SetBackgroundMode(OPAQUE);
    c->SetBackgroundColor(TColor(0xFFFFFE));
    c->ApplyBrushColor(TColor(0xFFFFFE));
    const int y = x + 2 < takenRight + 4 ? captionY + c->FontHeight() + 2 : captionY;
    c->DrawTextAt(x + 2, y, Text);
    takenRight = x + 2 + c->MeasureTextWidth(Text);
    c->ApplyBrushColor(clBtnFace);
    c->SetBackgroundColor(clBtnFace);
    if (Zero) c->DrawTextAt(x - 10, Chart1->BottomAxis()->PosAxis - 16, "0");
    c->SetBackgroundMode(TRANSPARENT);
    font.SetStyle(TFontStyles{});
    c->ApplyFont(font);
  };
  caption(Series[0], "Начало", TimeOriginOn());
  caption(Series[1], "Конец ", false);
  // where the acceleration first reached zero, on the barometric altitude
  TLineSeries* alt = Series[lsAltBaro];
  const int32_t zero = FlightLog.ZeroAccelPoint;
  if (alt->Active() && zero >= 0 && zero < alt->PointCount()) {
    const int x = alt->PointScreenX(zero), y = alt->PointScreenY(zero);
    if (x >= leftLine) {
      c->ApplyPlainPen(clBlack);
      c->DrawLine(x - 8, y, x + 8, y);
      c->DrawLine(x - 8, y + 1, x + 8, y + 1);
    }
  }
  // where the log's records change to ten points each
  const int32_t slow = FlightLog.FirstSlowPoint;
  if (slow > 0 && Series[lsAccZ]->Active() && slow < Series[lsAccZ]->PointCount() && slow < alt->PointCount()) {
    const int x = alt->PointScreenX(slow), y = alt->PointScreenY(0);
    c->ApplyPlainPen(clBlack);
    c->DrawLine(x, y + 8, x, y - 8);
    c->DrawLine(x + 1, y + 8, x + 1, y - 8);
  }
  // level markers: a tick on the left axis and on every custom axis in use
  for (int i : {2, 3}) {
    TLineSeries* s = Series[size_t(i)];
    if (s->LargestX() <= 0 || s->PointCount() < 2) continue;
    const int y = s->PointScreenY(1) - 1;
    c->ApplyPlainPen(s->SeriesColor());
    c->ApplyBrushColor(clWhite);
    std::vector<int> lines = {leftLine};
    for (int k = 1; k < AxisSlotCount; ++k)
      if (AxisSlots.AxisInUseFlags[size_t(k)]) lines.push_back(SlotAxis(k)->PosAxis);
    for (int a : lines) {
      c->DrawLine(a - 1, y, a + 8, y);
      c->DrawLine(a - 1, y + 1, a + 8, y + 1);
    }
  }
}

// ---- the motor group ----

void TForm1::kButton5Click(TObject*) {
  const TMotorResult r = ComputeMotorParameters(FlightLog, ParseMass(edt1->Text()), ParseMass(kEdit1->Text()));
  const bool burnFound = r.Ok || r.Message == BurnEndNotFoundText;
  if (burnFound) {
    // the burn's start and end as the two time markers
    kMaskEdit1->SetText(FormatTimeText(r.BurnStart));
    Series[0]->SetActive(true);
    StartMarkerTime = float(r.BurnStart);
    DrawTimeMarker(mkStart, StartMarkerTime, tlTyped);
    kMaskEdit2->SetText(FormatTimeText(r.BurnEnd));
    Series[1]->SetActive(true);
    EndMarkerTime = float(r.BurnEnd);
    DrawTimeMarker(mkEnd, EndMarkerTime, tlTyped);
    // the time between the markers reads the burn, as the two edits do
    Label5->SetCaption(FormatTimeText(r.BurnEnd - r.BurnStart));
  }
  if (!r.Ok) {
    if (WarningDialog) WarningDialog(r.Message);
    if (r.FocusControl == "edt1" && edt1->CanFocus()) edt1->SetFocus();
    if (r.FocusControl == "kEdit1" && kEdit1->CanFocus()) kEdit1->SetFocus();
    return;
  }
  MotorResult = r;
  SumLaunchNo->SetCaption(Edit1->Text());
  SumLaunchDate->SetCaption(FormatDateTime("dd.mm.yyyy", DateTimePicker1->Date()));
  SumRocketMass.Value->SetCaption(edt1->Text());
  SumFuelMass.Value->SetCaption(kEdit1->Text());
  for (const TResultLabel& l : {SumRocketMass, SumFuelMass}) l.Unit->SetLeft(l.Value->Left() + l.Value->Width() + 4);
  ShowMotorResults();
  RefreshSummaryVisibility();
}

void TForm1::ClearMotorResults() {
  MotorResult = {};
  for (skin::TkLabel* l : {SumLaunchNo, SumLaunchDate}) l->SetCaption("");
  for (const TResultLabel& l : {SumRocketMass, SumFuelMass}) l.Value->SetCaption("");
  for (auto* labels : {&MotorResultLabels, &SummaryResultLabels})
    for (const TResultLabel& l : *labels) l.Value->SetCaption("");
  RefreshSummaryVisibility();
}

void TForm1::MotorUnitClick(TObject*) { ShowMotorResults(); }

void TForm1::ShowMotorResults() {
  const TMotorTexts t = ::ShowMotorResults(MotorResult, kRadioButton1->Checked());
  const std::pair<const std::string*, const std::string*> rows[MotorRowCount] = {
      {&t.BurnTime, nullptr},
      {&t.SpecificImpulse, &t.SpecificImpulseUnit},
      {&t.TotalImpulse, &t.TotalImpulseUnit},
      {&t.MeanThrust, &t.ThrustUnit},
      {&t.PeakThrust, &t.ThrustUnit}};
  for (auto* labels : {&MotorResultLabels, &SummaryResultLabels})
    for (int r = 0; r < MotorRowCount; ++r) {
      const TResultLabel& l = (*labels)[size_t(r)];
      l.Value->SetCaption(*rows[r].first);
      if (rows[r].second) l.Unit->SetCaption(*rows[r].second);
      l.Unit->SetLeft(l.Value->Left() + l.Value->Width() + 4);
    }
}
