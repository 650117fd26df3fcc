// The event-marker windows: their layouts, the log's settings view, the marker choice rules,
// the buttons, and the markers drawn on the chart.
#include "tests/viewer_windows/display_fixture.h"
#include "viewer/event_list.h"
#include "viewer/view_options_window.h"

namespace displaytest {
namespace {

std::array<uint8_t, 256> HeaderWithSwitches(bool On) {
  std::array<uint8_t, 256> h{};
  h[11] = 0x04;  // 1,0 g
  h[12] = 0x00;
  h[40] = 0xFF;  // -0,05 g
  h[41] = 0xE6;
  h[32] = 0x01;  // 25,6 degrees: a whole field
  h[33] = 0x00;
  for (int pos : {15, 20, 23, 28, 31, 52, 55}) h[size_t(pos)] = On ? 1 : 0;
  return h;
}

TEST_F(DisplayWindowsTest, MarkerLayoutsHoldEveryMarkerAndEveryRow) {
  struct Case {
    TMarkerWindow* Window;
    const char* Caption;
    const std::vector<TLogSettingsRow>* Rows;
    std::vector<int> Markers;
  } cases[] = {
      {SelkaMarkers, "Выбор и настройка отображаемых маркеров событий \"Селка\"", &SelkaLogSettingsRows(),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
      {TarvoMarkers, "Выбор и настройка отображаемых маркеров событий контроллера \"Тарво\"", &TarvoLogSettingsRows(),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 20, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(c.Window->Caption(), c.Caption);
    EXPECT_EQ(c.Window->Width(), 860);
    for (int n = 1; n <= 21; ++n) {
      const bool has = std::find(c.Markers.begin(), c.Markers.end(), n) != c.Markers.end();
      EXPECT_EQ(c.Window->MarkerTexts[size_t(n)] != nullptr, has) << n;
      EXPECT_EQ(c.Window->ColorPanels[size_t(n)] != nullptr, has) << n;
    }
    for (const TLogSettingsRow& row : *c.Rows) {
      skin::TkLabel* value = c.Window->ViewLabel(row.ValueLabel);
      ASSERT_NE(value, nullptr) << row.ValueLabel;
      EXPECT_EQ(value->Caption(), row.NeutralText) << row.ValueLabel;
      ASSERT_NE(c.Window->ViewLabel(std::string(row.ValueLabel) + "Title"), nullptr) << row.ValueLabel;
      EXPECT_EQ(c.Window->ViewLabel(std::string(row.ValueLabel) + "Title")->Caption(), row.Title);
      EXPECT_EQ(c.Window->ViewLabel(std::string(row.ValueLabel) + "Unit")->Caption(), row.Unit);
    }
    EXPECT_EQ(c.Window->Button2->Caption(), "Применить");
    EXPECT_EQ(c.Window->Button1->Caption(), "Выйти");
    EXPECT_FALSE(c.Window->Button2->Enabled());
    // the extra key's markers stand in a hidden group, the settings view in a scroll box
    EXPECT_FALSE(c.Window->MarkerTexts[17]->Parent()->Visible());
    EXPECT_NE(c.Window->ScrollBox1, nullptr);
    EXPECT_NE(c.Window->Memo1, nullptr);
    EXPECT_NE(c.Window->ColorDialog1, nullptr);
  }
  EXPECT_EQ(SelkaMarkers->Button3->Caption(), "Сбросить маркеры ");
  // the Selka section keeps no colour for marker 21: it shows the standard one
  EXPECT_EQ(SelkaMarkers->ColorPanels[21]->Color(), DefaultMarkerColor(21));
  EXPECT_EQ(SelkaMarkers->MarkerTexts[9]->Caption(), "Выброс тормозного парашюта");
  EXPECT_EQ(TarvoMarkers->MarkerTexts[9]->Caption(), "Выброс парашюта");
  EXPECT_EQ(TarvoMarkers->MarkerTexts[4]->Caption(), "Определен старт по барометру");
  // the Tarvo window's stand-in for the main parachute's events is hidden and never checked
  ASSERT_NE(TarvoMarkers->MarkerTexts[0], nullptr);
  EXPECT_FALSE(TarvoMarkers->MarkerTexts[0]->Visible());
  EXPECT_EQ(TarvoMarkers->MarkerTexts[0]->Caption(), "Старт по ускорению");
}

TEST_F(DisplayWindowsTest, ALogShowsItsSettingsInItsModelsWindow) {
  const std::array<uint8_t, 256> on = HeaderWithSwitches(true), off = HeaderWithSwitches(false);
  Load(SelkaLogId, std::vector<uint8_t>(10, 0), &on);
  EXPECT_EQ(SelkaMarkers->ViewLabel("Label6")->Caption(), "1,0");
  EXPECT_EQ(SelkaMarkers->ViewLabel("Label29")->Caption(), "-0,05");
  EXPECT_EQ(SelkaMarkers->ViewLabel("Label25")->Caption(), "26");
  // the unit follows its number
  skin::TkLabel* value = SelkaMarkers->ViewLabel("Label29");
  EXPECT_EQ(SelkaMarkers->ViewLabel("Label29Unit")->Left(), value->Left() + value->Width() + 3);
  EXPECT_TRUE(SelkaMarkers->MarkerTexts[20]->Checked());  // the burn-out timer's marker is chosen
  // the Tarvo window keeps its reset view, its markers locked
  EXPECT_EQ(TarvoMarkers->ViewLabel("Label6")->Caption(), "0,0");
  EXPECT_TRUE(TarvoMarkers->MarkerTexts[1]->ReadOnly());
  EXPECT_FALSE(TarvoMarkers->MarkerTexts[16]->ReadOnly());

  Load(TarvoLogId, std::vector<uint8_t>(10, 0), &off);
  EXPECT_EQ(TarvoMarkers->ViewLabel("Label6")->Caption(), "1,0");
  EXPECT_FALSE(TarvoMarkers->MarkerTexts[1]->ReadOnly());
  for (const char* state : {"Label38", "kLabel4", "kLabel8"}) EXPECT_EQ(TarvoMarkers->ViewLabel(state)->Caption(), "ВЫКЛЮЧЕН");
  // switched-off functions grey their rows and markers
  EXPECT_FALSE(TarvoMarkers->ViewLabel("Label22Title")->Enabled());
  EXPECT_FALSE(TarvoMarkers->MarkerTexts[4]->Enabled());
  EXPECT_FALSE(TarvoMarkers->ColorPanels[9]->Enabled());
  // the Selka view went back to its neutral texts at the start of the load
  EXPECT_EQ(SelkaMarkers->ViewLabel("Label6")->Caption(), "0,0");
  EXPECT_TRUE(SelkaMarkers->MarkerTexts[9]->Enabled());

  // a file that is no log is refused and the view keeps the log the chart still shows
  Main->ShowLoadError = [](const std::string&) {};
  Logs.push_back(WriteLog("notalog.log", std::vector<uint8_t>(100, 0x55)));
  Main->LoadLogFile(Logs.back());
  Pump();
  EXPECT_EQ(TarvoMarkers->ViewLabel("Label6")->Caption(), "1,0");
  EXPECT_EQ(TarvoMarkers->ViewLabel("Label38")->Caption(), "ВЫКЛЮЧЕН");

  // a Morvin log has no view: both go back to their reset state
  Load(MorvinLogId, std::vector<uint8_t>(10, 0));
  EXPECT_EQ(TarvoMarkers->ViewLabel("Label6")->Caption(), "0,0");
  EXPECT_EQ(TarvoMarkers->ViewLabel("Label38")->Caption(), "ВКЛЮЧЕН");
  EXPECT_TRUE(TarvoMarkers->MarkerTexts[1]->ReadOnly());
}

TEST_F(DisplayWindowsTest, CheckedMarkersAreDrawnAtTheirEventsUpToTen) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, uint8_t>> Events;  // record, code
    std::vector<int> Checked;                    // Tarvo markers
    std::vector<int> Lines;                      // x of each drawn line, in series order
  } cases[] = {
      {"one kind three times", {{5, 7}, {12, 7}, {30, 7}}, {9}, {5, 12, 30}},
      {"unchecked kinds draw nothing", {{5, 7}, {12, 1}}, {1}, {12}},
      {"codes above 21 draw nothing", {{3, 22}, {4, 40}, {8, 1}}, {1}, {8}},
      {"no marker in the Tarvo window", {{3, 8}, {6, 1}}, {1}, {6}},
      {"at most ten", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}},
       {1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> events(40, 0);
    for (auto [record, code] : c.Events) events[size_t(record)] = code;
    Load(TarvoLogId, events);
    TarvoMarkers->Show();
    Pump();
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 20, 21}) TarvoMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
    for (int n : c.Checked) Click(TarvoMarkers->MarkerTexts[size_t(n)]);
    TarvoMarkers->Button2->Click();
    Pump();
    EXPECT_FALSE(TarvoMarkers->Button2->Enabled());
    const double lo = Main->Chart1->LeftAxis()->Minimum(), hi = Main->Chart1->LeftAxis()->Maximum();
    for (size_t i = 0; i < 10; ++i) {
      TLineSeries* s = Main->LogChart->EventMarkerLine(int(i));
      if (i >= c.Lines.size()) {
        EXPECT_EQ(s->PointCount(), 0) << i;
        continue;
      }
      ASSERT_EQ(s->PointCount(), 2) << i;
      EXPECT_EQ(s->PointX(0), c.Lines[i]);
      EXPECT_EQ(s->PointX(1), c.Lines[i]);
      EXPECT_EQ(s->PointY(0), lo);
      EXPECT_EQ(s->PointY(1), hi);
    }
    EXPECT_EQ(Main->MarkerListCount, int(c.Lines.size()));
    TarvoMarkers->Close();
  }
  // the lines follow a view change of the left axis (a pan step)
  Main->Chart1->LeftAxis()->SetMinMax(0.5, 0.75);
  Main->Chart1->OnScroll(Main->Chart1);
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointY(0), 0.5);
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointY(1), 0.75);
}

// The marker list, the legend on the chart and the marker lines agree after every load from
// the menu: another log redraws all three, a file that is no log leaves all three (and the
// curves) as they were.
TEST_F(DisplayWindowsTest, TheMarkerListLegendAndLinesAgreeAfterALoadAndAFailedOne) {
  auto open = [&](const std::string& Path) {
    Main->OpenLogDialog = [Path](std::string& Name) {
      Name = Path;
      return true;
    };
    Main->MOpen->Click();
    Pump();
  };
  struct TShown {
    std::vector<std::string> List, Legend;
    int Lines = 0;
  };
  auto shown = [&] {
    TShown v;
    for (size_t n = 0; n < 10; ++n) {
      if (Main->MarkerTexts[n]->Visible()) v.List.push_back(Main->MarkerTexts[n]->Caption());
      if (Main->PanMarkerTexts[n]->Visible()) v.Legend.push_back(Main->PanMarkerTexts[n]->Caption());
    }
    for (int n = 0; n < 10; ++n) v.Lines += Main->LogChart->EventMarkerLine(n)->PointCount() > 0;
    return v;
  };
  Logs.push_back(WriteLog("first.log", MakeLog(TarvoLogId, {0, 0, 7, 0, 0, 1, 0, 0})));
  open(Logs.back());
  TarvoMarkers->Show();
  Pump();
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 20, 21}) TarvoMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
  Click(TarvoMarkers->MarkerTexts[1]);  // event 1
  Click(TarvoMarkers->MarkerTexts[9]);  // event 7
  TarvoMarkers->Button2->Click();
  TarvoMarkers->Close();
  Pump();
  const TShown first = shown();
  EXPECT_EQ(first.Lines, 2);
  EXPECT_EQ(first.List.size(), 2u);
  EXPECT_EQ(first.Legend, first.List);

  // (this log's settings copy has the drogue parachute off: loading unchecks its marker)
  Logs.push_back(WriteLog("second.log", MakeLog(TarvoLogId, {0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0})));
  open(Logs.back());
  const TShown second = shown();
  EXPECT_EQ(second.Lines, 2);
  EXPECT_EQ(second.List.size(), 2u);
  EXPECT_EQ(second.Legend, second.List);

  Logs.push_back(TempPath("notes.log"));
  std::ofstream(Logs.back()) << "no flight here\n";
  int errors = 0;
  Main->ShowLoadError = [&](const std::string&) { ++errors; };
  const int points = Main->LogChart->Series(lsAccZ)->PointCount();
  open(Logs.back());
  EXPECT_EQ(errors, 1);
  const TShown after = shown();
  EXPECT_EQ(after.Lines, second.Lines);
  EXPECT_EQ(after.List, second.List);
  EXPECT_EQ(after.Legend, second.Legend);
  EXPECT_EQ(Main->LogChart->Series(lsAccZ)->PointCount(), points);
}

// The marker list on the chart, turned on in the view options, names its markers after a log
// with no marker (a Morvin log) as before it: each row's colour square and its name are painted.
TEST_F(DisplayWindowsTest, TheMarkerListOnTheChartKeepsItsNamesAfterALogWithoutMarkers) {
  auto* options = new TForm19(Application, Main);
  Main->Windows["TForm19"] = options;
  options->ShowOptions(Main->ProgramSettings().View);
  Load(TarvoLogId, {0, 0, 1, 0, 0});
  TarvoMarkers->Show();
  Pump();
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 20, 21}) TarvoMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
  Click(TarvoMarkers->MarkerTexts[1]);  // event 1
  TarvoMarkers->Button2->Click();
  TarvoMarkers->Close();
  Pump();
  Click(options->kCheckBox3);  // "Отображать список маркеров в поле графика"
  Pump();
  ASSERT_TRUE(Main->Panel4->Visible());

  // the name's pixels: those of the label's box that differ from the panel's colour at its corner
  auto inked = [&](TControl* Label) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!ReadWindowImage(Main->Handle(), &px, &w, &h)) return -1;
    RECT frame{};
    GetWindowRect(Main->Handle(), &frame);
    const TPoint at = Label->ClientToScreen(TPoint(0, 0));
    const int ox = at.X - frame.left, oy = at.Y - frame.top;
    const uint32_t back = px[size_t(oy * w + ox)] & 0xFFFFFF;
    int n = 0;
    for (int y = 0; y < Label->Height(); ++y)
      for (int x = 0; x < Label->Width(); ++x)
        if (oy + y < h && ox + x < w) n += (px[size_t((oy + y) * w + ox + x)] & 0xFFFFFF) != back;
    return n;
  };
  const std::string name = " " + EventText(1);
  auto expectNamed = [&](const char* When) {
    SCOPED_TRACE(When);
    ASSERT_EQ(Main->MarkerListCount, 1);
    skin::TkLabel* legend = Main->PanMarkerTexts[0];
    EXPECT_TRUE(Main->PanMarkerColors[0]->Visible());
    EXPECT_TRUE(legend->Visible());
    EXPECT_EQ(legend->Caption(), name);
    EXPECT_GT(legend->Width(), 20);
    EXPECT_LE(legend->Left() + legend->Width(), Main->Panel4->ClientWidth());
    EXPECT_GT(inked(legend), 20);
  };
  expectNamed("first Tarvo log");

  Load(MorvinLogId, std::vector<uint8_t>(10, 0));
  EXPECT_EQ(Main->MarkerListCount, 0);
  EXPECT_FALSE(Main->PanMarkerTexts[0]->Visible());

  Load(TarvoLogId, {0, 0, 1, 0, 0});
  expectNamed("Tarvo log after a Morvin log");
  Load(TarvoLogId, {0, 1, 0, 0, 0});
  expectNamed("the next Tarvo log");
}

// Long event names close together: each row's label stays inside its panel and shows its name
// whole, or a beginning of it ending in "…" where the panel has no room; the legend on the chart
// grows to its names up to half the chart, so on a wide chart every name is whole there.
TEST_F(DisplayWindowsTest, MarkerNamesShowWholeOrVisiblyCut) {
  const auto header = HeaderWithSwitches(true);
  std::vector<uint8_t> events(40, 0);
  const std::vector<uint8_t> codes = {4, 1, 20, 21, 3};  // the longest names and a short one
  for (size_t i = 0; i < codes.size(); ++i) events[3 + 2 * i] = codes[i];
  Load(TarvoLogId, events, &header);
  TarvoMarkers->Show();
  Pump();
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 20, 21}) TarvoMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
  for (int n : {5, 1, 20, 21, 6}) Click(TarvoMarkers->MarkerTexts[size_t(n)]);
  TarvoMarkers->Button2->Click();
  TarvoMarkers->Close();
  Pump();
  ASSERT_EQ(Main->MarkerListCount, int(codes.size()));

  auto check = [&](bool WideChart) {
    SCOPED_TRACE(WideChart ? "right panel hidden" : "right panel shown");
    EXPECT_LE(Main->Panel4->Width(), std::max(230, Main->Chart1->Width() / 2));
    EXPECT_LE(Main->Panel6->Left() + Main->Panel6->Width(), Main->Panel4->ClientWidth());
    for (size_t n = 0; n < codes.size(); ++n) {
      const std::string name = " " + EventText(codes[n]);
      EXPECT_EQ(Main->MarkerRowTexts[n], name);
      for (skin::TkLabel* l : {Main->MarkerTexts[n], Main->PanMarkerTexts[n]}) {
        SCOPED_TRACE(l->Name());
        EXPECT_LE(l->Left() + l->Width(), l->Parent()->ClientWidth());
        const std::string shown = l->Caption();
        const std::string ellipsis = "…";
        if (shown != name) {
          ASSERT_GT(shown.size(), ellipsis.size());
          EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
          EXPECT_EQ(name.rfind(shown.substr(0, shown.size() - ellipsis.size()), 0), 0u) << shown;
        }
      }
      if (WideChart) {
        EXPECT_EQ(Main->PanMarkerTexts[n]->Caption(), name);
      }
    }
  };
  check(false);
  // the longest name does not fit the right panel's group: it is cut there
  EXPECT_NE(Main->MarkerTexts[0]->Caption(), " " + EventText(4));
  Main->SpeedButton1Click(nullptr);
  Pump();
  check(true);
  // back to the narrower chart, and the list emptied: the legend shrinks to its first width
  Main->SpeedButton1Click(nullptr);
  Main->ClearMarkerList();
  Pump();
  EXPECT_EQ(Main->Panel4->Width(), 230);
}

TEST_F(DisplayWindowsTest, MarkersCannotChangeWithoutALogOfTheirModel) {
  SelkaMarkers->Show();
  Pump();
  skin::TkCheckBox* box = SelkaMarkers->MarkerTexts[6];
  const bool before = box->Checked();
  Click(box);
  EXPECT_EQ(box->Checked(), before);
  EXPECT_EQ(Balloons(), std::vector<std::string>{"Для изминения настроек нужно открыть файл записи полета!"});
  EXPECT_FALSE(SelkaMarkers->Button2->Enabled());
  SelkaMarkers->Close();

  // after a Selka log, a Tarvo marker is undone the same way
  Load(SelkaLogId, std::vector<uint8_t>(10, 0));
  TarvoMarkers->Show();
  Pump();
  ForgetBalloons();
  skin::TkCheckBox* tarvo = TarvoMarkers->MarkerTexts[16];
  const bool tarvoBefore = tarvo->Checked();
  Click(tarvo);
  EXPECT_EQ(tarvo->Checked(), tarvoBefore);
  EXPECT_EQ(Balloons().size(), 1u);
  TarvoMarkers->Close();

  // with a Tarvo log it changes
  Load(TarvoLogId, std::vector<uint8_t>(10, 0));
  TarvoMarkers->Show();
  Pump();
  ForgetBalloons();
  Click(tarvo);
  EXPECT_NE(tarvo->Checked(), tarvoBefore);
  EXPECT_TRUE(Balloons().empty());
  EXPECT_TRUE(TarvoMarkers->Button2->Enabled());
}

TEST_F(DisplayWindowsTest, TheEleventhMarkerIsRefused) {
  Load(SelkaLogId, std::vector<uint8_t>(10, 0));
  SelkaMarkers->Show();
  Pump();
  for (int n = 1; n <= 21; ++n) SelkaMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
  for (int n = 1; n <= 10; ++n) Click(SelkaMarkers->MarkerTexts[size_t(n)]);
  EXPECT_TRUE(Balloons().empty());
  Click(SelkaMarkers->MarkerTexts[11]);
  EXPECT_FALSE(SelkaMarkers->MarkerTexts[11]->Checked());
  EXPECT_EQ(Balloons(), std::vector<std::string>{"*Можно выбрать не больше 10 маркеров"});
}

// The Selka settings window leaves the balloon timer at 5 s; the marker window's show gives it
// 2 s again, so the eleventh marker's refusal goes after 2 s.
TEST_F(DisplayWindowsTest, TheEleventhMarkerBalloonStandsTwoSeconds) {
  TTimer timer(nullptr);
  timer.SetEnabled(false);
  timer.SetInterval(5000);
  ctlwin::Balloons().Bind(nullptr, &timer, nullptr);
  struct TUnbind {
    ~TUnbind() { ctlwin::Balloons().Unbind(); }
  } unbind;
  Load(SelkaLogId, std::vector<uint8_t>(10, 0));
  SelkaMarkers->Show();
  Pump();
  EXPECT_EQ(timer.Interval(), 2000u);
  for (int n = 1; n <= 21; ++n) SelkaMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
  for (int n = 1; n <= 11; ++n) Click(SelkaMarkers->MarkerTexts[size_t(n)]);
  ASSERT_EQ(Balloons(), std::vector<std::string>{"*Можно выбрать не больше 10 маркеров"});
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 2000u);
  SelkaMarkers->Close();
  Pump();

  // the Tarvo window leaves the timer as it finds it
  timer.SetInterval(5000);
  TarvoMarkers->Show();
  Pump();
  EXPECT_EQ(timer.Interval(), 5000u);
}

TEST_F(DisplayWindowsTest, ButtonsApplyResetAndLeave) {
  Load(SelkaLogId, std::vector<uint8_t>{0, 0, 1, 0, 0, 7});
  SelkaMarkers->Show();
  Pump();
  for (int n = 1; n <= 21; ++n) SelkaMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
  SelkaMarkers->Button2->Click();  // nothing chosen: applied
  // leaving with a change answered No restores the applied choice and draws nothing new
  Click(SelkaMarkers->MarkerTexts[1]);
  Answer = IDNO;
  SelkaMarkers->Button1->Click();
  Pump();
  EXPECT_EQ(Questions.back(), "Применить изминения?");
  EXPECT_FALSE(SelkaMarkers->MarkerTexts[1]->Checked());
  EXPECT_FALSE(SelkaMarkers->Visible());
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointCount(), 0);
  // answered Yes: saved, drawn and closed
  SelkaMarkers->Show();
  Pump();
  Click(SelkaMarkers->MarkerTexts[1]);
  Answer = IDYES;
  SelkaMarkers->Button1->Click();
  Pump();
  EXPECT_FALSE(SelkaMarkers->Visible());
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointCount(), 2);
  EXPECT_TRUE(Main->Settings.SelkaMarkers[0].Selected);
  // reset answered No changes nothing; Yes unchecks every marker and takes the lines away
  SelkaMarkers->Show();
  Pump();
  Answer = IDNO;
  SelkaMarkers->Button3->Click();
  EXPECT_EQ(Questions.back(), "Вы уверены что хотите удалить маркеры?");
  EXPECT_TRUE(SelkaMarkers->MarkerTexts[1]->Checked());
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointCount(), 2);
  Answer = IDYES;
  SelkaMarkers->Button3->Click();
  EXPECT_FALSE(SelkaMarkers->MarkerTexts[1]->Checked());
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointCount(), 0);
  EXPECT_TRUE(Main->Settings.SelkaMarkers[0].Selected);  // nothing saved by the reset
}

// Escape leaves a marker window as its "Выйти" does (a changed choice asked about first, "Нет"
// restoring it) and closes a display-settings window as its title bar's close does, wherever the
// keyboard is in it.
TEST_F(DisplayWindowsTest, EscapeLeavesTheMarkerAndDisplaySettingsWindowsAsTheirCloseDoes) {
  Load(SelkaLogId, std::vector<uint8_t>{0, 0, 1, 0, 0, 7});
  struct TCase {
    const char* Name;
    TForm* Window;
    skin::TkCheckBox* Clicked;  // a box changed first (it takes the keyboard), or none
    std::vector<std::string> Asked;
  } const cases[] = {
      {"Selka markers", SelkaMarkers, nullptr, {}},
      {"Selka markers, one changed", SelkaMarkers, SelkaMarkers->MarkerTexts[1], {"Применить изминения?"}},
      {"Tarvo markers", TarvoMarkers, nullptr, {}},
      {"Morvin display", Morvin, nullptr, {}},
      {"Tarvo display", Tarvo, nullptr, {}},
      {"Selka display", Selka, nullptr, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Window->Show();
    Pump();
    const bool wasChecked = c.Clicked && c.Clicked->Checked();
    if (c.Clicked) {
      Click(c.Clicked);
      c.Clicked->SetFocus();
      Pump();
    }
    const HWND focus = GetFocus();
    ASSERT_TRUE(focus == c.Window->Handle() || IsChild(c.Window->Handle(), focus));
    Questions.clear();
    Answer = IDNO;
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_EQ(Questions, c.Asked);
    EXPECT_FALSE(c.Window->Visible());
    if (c.Clicked) {
      EXPECT_EQ(c.Clicked->Checked(), wasChecked) << "Нет restores the choice";
    }
  }
}

// "Применить" greys with its own click: the keyboard goes on to the next control of the window,
// so that Tab moves on from there and Escape leaves the window.
TEST_F(DisplayWindowsTest, ApplyHandsTheKeyboardOnAsItGreys) {
  struct TCase {
    TMarkerWindow* Window;
    uint32_t LogId;  // a log of the window's model, so that its markers may change
  } const Cases[] = {{SelkaMarkers, SelkaLogId}, {TarvoMarkers, TarvoLogId}};
  for (const TCase& C : Cases) {
    TMarkerWindow* W = C.Window;
    SCOPED_TRACE(W->Name());
    Load(C.LogId, std::vector<uint8_t>{0, 0, 1, 0, 0, 7});
    W->Show();
    Pump();
    Click(W->MarkerTexts[1]);
    ASSERT_TRUE(W->Button2->Enabled());
    W->Button2->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), W->Button2->Handle());
    W->Button2->Click();
    Pump();
    ASSERT_FALSE(W->Button2->Enabled());
    const HWND Focus = GetFocus();
    EXPECT_TRUE(Focus && IsChild(W->Handle(), Focus)) << "the keyboard is in no control of the window";
    Questions.clear();
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_TRUE(Questions.empty()) << "the choice was applied";
    EXPECT_FALSE(W->Visible());
  }
}

TEST_F(DisplayWindowsTest, MarkerChoicesSurviveANewStart) {
  Load(TarvoLogId, std::vector<uint8_t>(10, 0));
  TarvoMarkers->Show();
  Pump();
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 20, 21}) TarvoMarkers->MarkerTexts[size_t(n)]->SetChecked(false);
  Click(TarvoMarkers->MarkerTexts[16]);
  ColorAnswer = TColor(0x00C000);
  TarvoMarkers->ColorPanelClick(TarvoMarkers->ColorPanels[16]);
  TarvoMarkers->Button2->Click();
  Restart();
  EXPECT_TRUE(TarvoMarkers->MarkerTexts[16]->Checked());
  EXPECT_EQ(TarvoMarkers->ColorPanels[16]->Color(), TColor(0x00C000));
  EXPECT_FALSE(TarvoMarkers->MarkerTexts[6]->Checked());
  // the Tarvo window's saved choice draws the markers of a Tarvo log
  Load(TarvoLogId, std::vector<uint8_t>{0, 0, 0, 10, 0, 0});
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointCount(), 2);
  EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->SeriesColor(), TColor(0x00C000));
}

// A fresh start from a settings.ini holding a marker choice for each model: each model's log is
// drawn with its own choice, in whichever order they are opened, before any marker window was
// shown, and the windows' ticks (with "Применить" greyed) are what is drawn. Showing, leaving or
// resetting the other model's window changes nothing on the chart.
TEST_F(DisplayWindowsTest, EachModelsSavedMarkersDrawItsLogsFromTheStart) {
  const TColor selkaColour = 0x00A0FF, tarvoColour = 0x40C000;
  // event 11 at record 4 (marker 3 in both windows), event 1 at record 8 (marker 1 in both)
  const std::vector<uint8_t> events = {0, 0, 0, 0, 11, 0, 0, 0, 1, 0};
  const struct TDrawn {
    uint32_t Id;
    int X;
    TColor Colour;
  } selka{SelkaLogId, 4, selkaColour}, tarvo{TarvoLogId, 8, tarvoColour};
  const struct {
    const char* Name;
    std::vector<TDrawn> Logs;
  } cases[] = {{"Selka log first", {selka, tarvo, selka}}, {"Tarvo log first", {tarvo, selka, tarvo}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart([&] {
      std::ofstream(SettingsPath, std::ios::trunc)
          << "[LumoMarker]\r\nSelectMarker3=1\r\nColorMarker3=" << int(selkaColour)
          << "\r\n[LumoMarkerRfm]\r\nSelectMarker1=1\r\n"
          << "ColorMarker1=" << int(tarvoColour) << "\r\n";
    });
    for (const TDrawn& log : c.Logs) {
      SCOPED_TRACE(log.Id == SelkaLogId ? "Selka log" : "Tarvo log");
      Load(log.Id, events);
      TLineSeries* line = Main->LogChart->EventMarkerLine(0);
      ASSERT_EQ(line->PointCount(), 2);
      EXPECT_EQ(line->PointX(0), log.X);
      EXPECT_EQ(line->SeriesColor(), log.Colour);
      EXPECT_EQ(Main->LogChart->EventMarkerLine(1)->PointCount(), 0);
      EXPECT_EQ(Main->MarkerListCount, 1);
    }
    EXPECT_FALSE(SelkaMarkers->Visible());
    EXPECT_FALSE(TarvoMarkers->Visible());
    for (TMarkerWindow* w : {static_cast<TMarkerWindow*>(SelkaMarkers), static_cast<TMarkerWindow*>(TarvoMarkers)}) {
      const bool selkaWindow = w == SelkaMarkers;
      EXPECT_EQ(w->MarkerTexts[3]->Checked(), selkaWindow);
      EXPECT_EQ(w->MarkerTexts[1]->Checked(), !selkaWindow);
      EXPECT_FALSE(w->Button2->Enabled());
    }
  }

  // the Tarvo log is on the chart: the Selka window shown, left and reset, and a view change
  // after each, leave it its own marker
  auto expectTarvoMarker = [&](const char* When) {
    SCOPED_TRACE(When);
    Main->Chart1->OnScroll(Main->Chart1);
    ASSERT_EQ(Main->LogChart->EventMarkerLine(0)->PointCount(), 2);
    EXPECT_EQ(Main->LogChart->EventMarkerLine(0)->PointX(0), 8);
    EXPECT_EQ(Main->LogChart->EventMarkerLine(1)->PointCount(), 0);
  };
  SelkaMarkers->Show();
  Pump();
  expectTarvoMarker("Selka window shown");
  SelkaMarkers->Close();
  Pump();
  expectTarvoMarker("Selka window left");
  SelkaMarkers->Show();
  Pump();
  Answer = IDYES;
  SelkaMarkers->Button3->Click();
  EXPECT_FALSE(SelkaMarkers->MarkerTexts[3]->Checked());
  expectTarvoMarker("Selka markers reset");
  SelkaMarkers->Close();
  Pump();
}

TEST_F(DisplayWindowsTest, LeavingAWindowWithoutApplyingRestoresItsOwnMarkers) {
  Load(TarvoLogId, std::vector<uint8_t>{0, 0, 6, 0, 0, 0});
  SelkaMarkers->MarkerTexts[2]->SetChecked(true);  // code 6: marker 2 in both windows
  TarvoMarkers->MarkerTexts[2]->SetChecked(false);
  SelkaMarkers->Show();
  Pump();
  SelkaMarkers->Close();
  TarvoMarkers->Show();
  Pump();
  // leaving the Tarvo window without applying restores its own markers, not the Selka window's
  Click(TarvoMarkers->MarkerTexts[2]);
  Answer = IDNO;
  TarvoMarkers->Button1->Click();
  EXPECT_FALSE(TarvoMarkers->MarkerTexts[2]->Checked());
  EXPECT_TRUE(SelkaMarkers->MarkerTexts[2]->Checked());
  EXPECT_FALSE(TarvoMarkers->Visible());
}

TEST_F(DisplayWindowsTest, WithoutALogTheWindowSaysToOpenOneAndKeepsItsShape) {
  TarvoMarkers->Show();
  // the notice waits for the window's timer (the message clock also runs with real time, so a
  // pump after showing may already reach it)
  EXPECT_TRUE(Questions.empty());
  Pump();
  AdvanceMessageClock(100);
  Pump();
  EXPECT_EQ(Questions, std::vector<std::string>{"Для корректного отображения настроек нужно открыть файл записи полета"});
  AdvanceMessageClock(1000);
  Pump();
  EXPECT_EQ(Questions.size(), 1u);  // once
  // a taller or wider window keeps 860 pixels and its buttons near the bottom
  TarvoMarkers->SetBounds(TarvoMarkers->Left(), TarvoMarkers->Top(), 1000, 700);
  EXPECT_EQ(TarvoMarkers->Width(), 860);
  EXPECT_EQ(TarvoMarkers->Button2->Top(), 700 - 67);
  EXPECT_EQ(TarvoMarkers->ScrollBox1->Height(), 700 - 80);
  EXPECT_EQ(TarvoMarkers->Memo1->Height(), 700 - 82);
  // the wheel scrolls the settings view by 15 pixels a notch
  bool handled = false;
  TarvoMarkers->FormMouseWheel(TarvoMarkers, TShiftState(), -240, TPoint(0, 0), handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(TarvoMarkers->ScrollBox1->VertScrollBar()->Position(), 30);
  SelkaMarkers->Show();
  Pump();
  SelkaMarkers->SetBounds(SelkaMarkers->Left(), SelkaMarkers->Top(), 860, 700);
  EXPECT_EQ(SelkaMarkers->Button2->Top(), 700 - 70);
  EXPECT_EQ(SelkaMarkers->Memo1->Height(), 700 - 80);
}

}  // namespace
}  // namespace displaytest
