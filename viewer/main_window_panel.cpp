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
  // strtod takes the decimal separator from the C locale, a point in the default one, so "1,25"
  // has to become "1.25" before it is read.
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12kg" ends before the text does and
  // reads 0. The isfinite test turns "inf", "nan" and overflowing input such as "1e999" into 0 as
  // well. A minus sign passes: "-5" reads -5.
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
  // The layout counts from 1 and the arrays from 0: "MarkerColor1" goes to MarkerColors[0],
  // "MarkerColor10" to MarkerColors[9].
  for (int n = 0; n < 10; ++n) {
    const std::string k = std::to_string(n + 1);
    b.Field("MarkerColor" + k, MarkerColors[size_t(n)])
        .Field("MarkerText" + k, MarkerTexts[size_t(n)])
        .Field("PanMarkerColor" + k, PanMarkerColors[size_t(n)])
        .Field("PanMarkerText" + k, PanMarkerTexts[size_t(n)]);
  }
  // The order is shared with the table in ShowMotorResults, which reaches these labels by the same
  // index. A row moved here has to move there too, or values land beside the wrong captions.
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
  // The boxes are indexed by marker kind, so Kind must be one of the four real markers, not
  // mkNone. Unchecking a box returns early and leaves PlacingMode alone; Chart1Click tests the box
  // again before it moves anything.
  const auto boxes = MarkerBoxes();
  if (!boxes[Kind]->Checked()) return;
  LogChart->MarkerSeries(TMarkerLine(Kind))->SetActive(true);
  PlacingMode = Kind;
  // One box at a time stays checked, so the next click on the chart can only mean the marker just
  // chosen.
  for (int k = 0; k < 4; ++k)
    if (k != Kind) boxes[size_t(k)]->SetChecked(false);
}

void TForm1::chk1Click(TObject*) { MarkerBoxClick(mkStart); }
void TForm1::chk2Click(TObject*) { MarkerBoxClick(mkEnd); }
void TForm1::CheckBox1Click(TObject*) { MarkerBoxClick(mkLevel1); }
void TForm1::CheckBox2Click(TObject*) { MarkerBoxClick(mkLevel2); }

// Places one marker at the last cursor position. A time line is drawn at the exact cursor time
// while the stored marker is rounded: at 12.6 the line stands at 12.6 and the marker holds 13.
// Level markers keep the cursor value unrounded.
void TForm1::MoveMarkerToCursor(TMarkerKind Kind, bool Dragging) {
  switch (Kind) {
    case mkStart:
    case mkEnd: {
      float t = CursorTime;
      if (Dragging && t < 0) t = 0;
      LogChart->DrawTimeLine(TMarkerLine(Kind), t, tlPlacing);
      if (Kind == mkStart) {
        LogChart->StartMarkerTime = float(RoundToInt(t));
        // With the time origin on, the start marker is the zero of the displayed times, so both
        // move together. This has to precede RefreshMarkerTimes, which subtracts TimeOrigin.
        LogChart->TimeOrigin = TimeOriginOn() ? LogChart->StartMarkerTime : 0;
      } else {
        LogChart->EndMarkerTime = float(RoundToInt(t));
      }
      RefreshMarkerTimes();
      break;
    }
    case mkLevel1:
    case mkLevel2:
      LogChart->DrawLevelLine(TMarkerLine(Kind), CursorValue);
      (Kind == mkLevel1 ? LogChart->LevelMarker1 : LogChart->LevelMarker2) = CursorValue;
      break;
    case mkNone:
      break;
  }
}

void TForm1::Chart1Click(TObject*) {
  // A choice lasts for one click: the mode is reset below whether or not the marker moved. The
  // mkNone test comes first because mkNone must not be used as an index into the boxes.
  const TMarkerKind k = PlacingMode;
  if (k != mkNone && MarkerBoxes()[k]->Checked() && LogChart->MarkerSeries(TMarkerLine(k))->Active())
    MoveMarkerToCursor(k, false);
  PlacingMode = mkNone;
}

void TForm1::btn3Click(TObject*) { ClearTimeMarkers(); }

void TForm1::ClearTimeMarkers() {
  // Unchecking the boxes also cancels a placement still waiting for its click, since Chart1Click
  // ignores a marker whose box is off.
  chk1->SetChecked(false);
  chk2->SetChecked(false);
  kMaskEdit1->SetText(FormatTimeText(0));
  kMaskEdit2->SetText(FormatTimeText(0));
  Label5->SetCaption(FormatTimeText(0));
  LogChart->ClearTimeLines();
}

void TForm1::Button5Click(TObject*) { ClearLevelMarkers(); }

void TForm1::ClearLevelMarkers() {
  CheckBox1->SetChecked(false);
  CheckBox2->SetChecked(false);
  LogChart->ClearLevelLines();
}

void TForm1::RefreshMarkerTimes() {
  // Times are shown relative to the origin here. With the start and origin at 500 and the end at
  // 1250, the edits read the times for 0 and 750 and Label5 that for 750. With the origin off they
  // read 500, 1250 and 750.
  if (TimeOriginOn()) {
    kMaskEdit1->SetText(FormatTimeText(0));
    kMaskEdit2->SetText(FormatTimeText(RoundToInt(LogChart->EndMarkerTime - LogChart->TimeOrigin)));
    Label5->SetCaption(FormatTimeText(RoundToInt(LogChart->EndMarkerTime) - RoundToInt(LogChart->TimeOrigin)));
    return;
  }
  kMaskEdit1->SetText(FormatTimeText(RoundToInt(LogChart->StartMarkerTime)));
  kMaskEdit2->SetText(FormatTimeText(RoundToInt(LogChart->EndMarkerTime)));
  // The difference is taken from the texts just set. If either cannot be parsed, Label5 keeps its
  // former caption.
  try {
    Label5->SetCaption(FormatTimeText(ParseTimeText(kMaskEdit2->Text()) - ParseTimeText(kMaskEdit1->Text())));
  } catch (const EConvertError&) {
  }
}

void TForm1::kUpDown1ChangingEx(TObject*, bool&, int, TUpDownDirection Direction) {
  // Steps from the stored marker, not from the text of the edit. At a limit the marker stays put,
  // but the texts and the line are still refreshed.
  const int b = RoundToInt(LogChart->StartMarkerTime);
  if (Direction == TUpDownDirection::updUp) {
    if (b < Chart1->BottomAxis()->Maximum()) LogChart->StartMarkerTime = float(b + 1);
  } else if (Direction == TUpDownDirection::updDown) {
    if (b > 0) LogChart->StartMarkerTime = float(b - 1);
  }
  // The origin has to follow the start before the texts are refreshed. The end marker itself does
  // not move, so its displayed time changes the other way: with the end at 1250, moving the start
  // from 500 to 501 turns 750 into 749.
  if (TimeOriginOn()) LogChart->TimeOrigin = LogChart->StartMarkerTime;
  RefreshMarkerTimes();
  LogChart->DrawTimeLine(mlStart, LogChart->StartMarkerTime, tlPlacing);
}

void TForm1::kUpDown2ChangingEx(TObject*, bool&, int, TUpDownDirection Direction) {
  int b = 0;
  try {
    // The step starts from the text, so a time just typed counts. The text is relative to the
    // origin and the marker is not: text 750 with origin 500 gives 1250, a step up stores 1251,
    // and the edit then reads 751.
    b = RoundToInt(ParseTimeText(kMaskEdit2->Text()) + LogChart->TimeOrigin);
  } catch (const EConvertError&) {
    // An edit with blank places has no time to step from, so marker and line stay as they are.
    return;
  }
  if (Direction == TUpDownDirection::updUp) {
    if (b < Chart1->BottomAxis()->Maximum()) LogChart->EndMarkerTime = float(b + 1);
  } else if (Direction == TUpDownDirection::updDown) {
    if (b > 0) LogChart->EndMarkerTime = float(b - 1);
  }
  RefreshMarkerTimes();
  LogChart->DrawTimeLine(mlEnd, LogChart->EndMarkerTime, tlPlacing);
}

// A digit above 5 typed at the tens of the seconds becomes 5.
void TForm1::RestrictTypedChar(TMaskEdit* Edit, char32_t& Key) {
  if (skin::TkGlassHints* h = GlassHints()) h->HideHint();
  // SelStart counts from 0, so 3 is the first place after the colon in 00:00,00. The test compares
  // character codes, so a letter typed there becomes 5 too.
  if (Key > U'5' && Edit->SelStart() == 3) Key = U'5';
}

void TForm1::kMaskEdit1KeyPress(TObject*, char32_t& Key) {
  // Printable characters are replaced by 0, so typing cannot change the time. Codes below the
  // space, such as backspace, pass unchanged.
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
    // The key is still being handled at this point, so the text read is the one from before it.
    // The marker is not touched here; that happens on key up, in TypedMarkerTime.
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
  // A reference, so the assignments below write straight into the chart's marker. Any kind other
  // than mkStart would write the end marker; callers pass only mkStart or mkEnd.
  float& marker = Kind == mkStart ? LogChart->StartMarkerTime : LogChart->EndMarkerTime;
  if (t > end) {
    // the long text goes in a wider balloon; the program's balloons are 300 wide otherwise
    skin::TkGlassHints* h = GlassHints();
    if (h) h->MaxWidth = 500;
    const TPoint at = Edit->ClientToScreen(TPoint(0, 0));
    ctlwin::ShowFieldHint(Edit, at.X - 120, at.Y + 22,
                          std::string(InvalidTimeText) + "\rдопутимое значение от 00:00,00 до " +
                              FormatTimeText(RoundToInt(end)));
    if (h) h->MaxWidth = 300;
    // The edit and the marker get the same rounded limit, so they agree: an axis ending at 6000.4
    // gives 6000 in both. A time equal to the end is accepted as typed.
    Edit->SetText(FormatTimeText(RoundToInt(end)));
    marker = float(RoundToInt(end));
  } else {
    marker = float(t);
  }
  // This reads both edits, and the other one may still have blank places; then the old difference
  // stays while the line is drawn all the same.
  try {
    Label5->SetCaption(FormatTimeText(ParseTimeText(kMaskEdit2->Text()) - ParseTimeText(kMaskEdit1->Text())));
  } catch (const EConvertError&) {
  }
  LogChart->DrawTimeLine(TMarkerLine(Kind), marker, tlTyped);
}

void TForm1::kMaskEdit1KeyUp(TObject*, WORD&, TShiftState) {
  // The edit reads zero while the origin is on, so taking its text would throw the start marker
  // back to 0.
  if (TimeOriginOn()) return;
  TypedMarkerTime(kMaskEdit1, mkStart);
}

void TForm1::kMaskEdit2KeyUp(TObject*, WORD&, TShiftState) { TypedMarkerTime(kMaskEdit2, mkEnd); }

// ---- the event-marker list ----

void TForm1::ClearMarkerList() {
  // The labels are only hidden and keep their captions; the count and MarkerRowTexts say what the
  // list holds.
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
  // There are ten pairs of controls per list, and rows beyond the tenth are dropped without a
  // message.
  if (MarkerListCount >= 10) return;
  const size_t n = size_t(MarkerListCount);
  for (TPanel* p : {MarkerColors[n], PanMarkerColors[n]}) {
    p->SetColor(Colour);
    p->SetVisible(true);
  }
  // The whole text is kept apart from the captions, because FitMarkerRows may replace those with
  // shortened ones.
  MarkerRowTexts[n] = Text;
  for (skin::TkLabel* l : {MarkerTexts[n], PanMarkerTexts[n]}) {
    l->SetCaption(Text);
    l->SetVisible(true);
  }
  // Each row adds 16 pixels: the first gives a height of 35, the tenth 179.
  Panel4->SetHeight(16 * int(n) + 35);
  MarkerListCount = int(n) + 1;
  PlaceSummaryPanels();  // the list fits its names, the summary stays below the grown list
}

void TForm1::ShowMarkerRows(const std::vector<std::pair<std::string, TColor>>& Rows) {
  // Compares with the stored whole texts, as a caption may be cut. Equal sizes also keep the index
  // within the ten rows, since the loop does not start otherwise.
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
  // The empty text has to leave here: it has no character starts, and the size minus one below
  // would wrap round.
  if (Label->Width() <= Room || Text.empty()) return;
  // the code points' starts: a name is cut only between whole characters
  std::vector<size_t> starts;
  // In UTF-8 the bytes of the form 10xxxxxx continue a character, so every other byte begins one.
  // A Cyrillic letter takes two bytes and adds one start.
  for (size_t i = 0; i < Text.size(); ++i)
    if ((uint8_t(Text[i]) & 0xC0) != 0x80) starts.push_back(i);
  // Keeps the first Chars characters, so Chars must be below the number of starts; cut(0) is the
  // ellipsis alone. Trimming avoids a gap before the ellipsis.
  auto cut = [&](size_t Chars) { return TrimRight(Text.substr(0, starts[Chars])) + "…"; };
  size_t lo = 0, hi = starts.size() - 1;  // cut(lo) fits or is the shortest there is
  // Binary search for the longest cut that fits. With five characters of which two fit: 0..4 tries
  // 2 and keeps it, 2..4 tries 3 and drops it, leaving 2. The middle is rounded up, as otherwise
  // lo = 0, hi = 1 would try 0 forever.
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    Label->SetCaption(cut(mid));
    if (Label->Width() <= Room)
      lo = mid;
    else
      hi = mid - 1;
  }
  // The last width tried may have been too long, so the result is set again. If nothing fits, the
  // bare ellipsis remains.
  Label->SetCaption(cut(lo));
}
}  // namespace

void TForm1::FitMarkerRows() {
  // The legend on the chart grows to its longest name, up to half the chart's width, so the
  // plot keeps the larger part; the list in the right panel keeps its group's width.
  constexpr int kLegendGap = 8, kLegendMinWidth = 230;
  int want = kLegendMinWidth;
  for (int n = 0; n < MarkerListCount; ++n) {
    // An earlier call may have cut this caption, so the whole text goes back in before its width
    // is measured.
    PanMarkerTexts[size_t(n)]->SetCaption(MarkerRowTexts[size_t(n)]);
    want = std::max(want, PanMarkerTexts[size_t(n)]->Left() + PanMarkerTexts[size_t(n)]->Width() + kLegendGap);
  }
  // On a chart 800 wide, rows wanting 500 get 400. On one 400 wide, half would be 200, so the
  // minimum of 230 holds.
  const int width = std::min(want, std::max(kLegendMinWidth, Chart1->Width() / 2));
  if (Panel4->Width() != width) Panel4->SetWidth(width);
  if (Panel6) Panel6->SetLeft(width - Panel6->Width() - 2);
  for (int n = 0; n < MarkerListCount; ++n) {
    skin::TkLabel* legend = PanMarkerTexts[size_t(n)];
    ShowWithin(legend, MarkerRowTexts[size_t(n)], Panel4->ClientWidth() - legend->Left() - kLegendGap);
    skin::TkLabel* list = MarkerTexts[size_t(n)];
    // The room comes from the parent's width, so a label without a parent is left alone.
    if (list->Parent()) ShowWithin(list, MarkerRowTexts[size_t(n)], list->Parent()->ClientWidth() - list->Left() - 4);
  }
}

// ---- the motor group ----

void TForm1::kButton5Click(TObject*) {
  const TMotorResult r = ComputeMotorParameters(FlightLog, ParseMass(edt1->Text()), ParseMass(kEdit1->Text()));
  // A calculation that failed only to find the burn's end still moves both markers, and its
  // message is shown afterwards. Other failures leave the markers alone.
  const bool burnFound = r.Ok || r.Message == BurnEndNotFoundText;
  if (burnFound) {
    // the burn's start and end as the two time markers
    kMaskEdit1->SetText(FormatTimeText(r.BurnStart));
    LogChart->MarkerSeries(mlStart)->SetActive(true);
    LogChart->StartMarkerTime = float(r.BurnStart);
    LogChart->DrawTimeLine(mlStart, LogChart->StartMarkerTime, tlTyped);
    kMaskEdit2->SetText(FormatTimeText(r.BurnEnd));
    LogChart->MarkerSeries(mlEnd)->SetActive(true);
    LogChart->EndMarkerTime = float(r.BurnEnd);
    LogChart->DrawTimeLine(mlEnd, LogChart->EndMarkerTime, tlTyped);
    // the time between the markers reads the burn, as the two edits do
    Label5->SetCaption(FormatTimeText(r.BurnEnd - r.BurnStart));
  }
  // A failure returns before MotorResult is replaced, so the results and summary of the last
  // successful calculation stay on show.
  if (!r.Ok) {
    if (WarningDialog) WarningDialog(r.Message);
    if (r.FocusControl == "edt1" && edt1->CanFocus()) edt1->SetFocus();
    if (r.FocusControl == "kEdit1" && kEdit1->CanFocus()) kEdit1->SetFocus();
    return;
  }
  // Has to be stored before ShowMotorResults, which takes its figures from this field.
  MotorResult = r;
  SumLaunchNo->SetCaption(Edit1->Text());
  SumLaunchDate->SetCaption(FormatDateTime("dd.mm.yyyy", DateTimePicker1->Date()));
  SumRocketMass.Value->SetCaption(edt1->Text());
  SumFuelMass.Value->SetCaption(kEdit1->Text());
  // Units stand 4 pixels after their values, so they are placed once the new captions have set the
  // width.
  for (const TResultLabel& l : {SumRocketMass, SumFuelMass}) l.Unit->SetLeft(l.Value->Left() + l.Value->Width() + 4);
  ShowMotorResults();
  RefreshSummaryVisibility();
}

void TForm1::ClearMotorResults() {
  MotorResult = {};
  for (skin::TkLabel* l : {SumLaunchNo, SumLaunchDate}) l->SetCaption("");
  // Only the values are emptied; the unit captions stay.
  for (const TResultLabel& l : {SumRocketMass, SumFuelMass}) l.Value->SetCaption("");
  for (auto* labels : {&MotorResultLabels, &SummaryResultLabels})
    for (const TResultLabel& l : *labels) l.Value->SetCaption("");
  RefreshSummaryVisibility();
}

// Another unit only formats the stored result again; nothing is recalculated from the log or the
// typed masses.
void TForm1::MotorUnitClick(TObject*) { ShowMotorResults(); }

void TForm1::ShowMotorResults() {
  // The leading :: picks the free function, which the method of the same name would otherwise
  // hide.
  const TMotorTexts t = ::ShowMotorResults(MotorResult, kRadioButton1->Checked());
  // Same order as the names in BindPanelControls. The pointers refer to t, which must outlive the
  // loop. A null unit, as for the burn time, leaves that label's caption unchanged; mean and peak
  // thrust share one unit.
  const std::pair<const std::string*, const std::string*> rows[MotorRowCount] = {
      {&t.BurnTime, nullptr},
      {&t.SpecificImpulse, &t.SpecificImpulseUnit},
      {&t.TotalImpulse, &t.TotalImpulseUnit},
      {&t.MeanThrust, &t.ThrustUnit},
      {&t.PeakThrust, &t.ThrustUnit}};
  // The motor group and the summary are filled from the same texts, so they cannot show different
  // units.
  for (auto* labels : {&MotorResultLabels, &SummaryResultLabels})
    for (int r = 0; r < MotorRowCount; ++r) {
      const TResultLabel& l = (*labels)[size_t(r)];
      l.Value->SetCaption(*rows[r].first);
      if (rows[r].second) l.Unit->SetCaption(*rows[r].second);
      l.Unit->SetLeft(l.Value->Left() + l.Value->Width() + 4);
    }
}
