// The display-settings windows: their layouts, switching curves, colours and axes on the
// chart, the smoothing and limit controls, OK, and what survives a new start.
#include "tests/viewer_windows/display_fixture.h"

#include "png/png_picture.h"
#include "tests/support/logwriter/log_writer.h"

namespace displaytest {
namespace {

int KeyOf(const char* Suffix) {
  for (int i = 0; i < SettingsSeriesCount; ++i)
    if (std::string(SettingsSeriesKey(i).Suffix) == Suffix) return i;
  ADD_FAILURE() << Suffix;
  return 0;
}

std::string ItemsOf(skin::TkComboBox* Box) {
  std::string out;
  for (int i = 0; i < Box->Items()->Count(); ++i) out += (i ? "|" : "") + Box->Items()->Strings(i);
  return out;
}

TEST_F(DisplayWindowsTest, EachLayoutHoldsTheControlsOfItsModel) {
  struct Case {
    TDisplaySettingsWindow* Window;
    const char* Caption;
    int Series;
  } cases[] = {{Morvin, "Настройка отображения графиков контроллера \"Морвин\"", 23},
               {Tarvo, "Настройка отображения графиков контроллера \"Тарво\"", 16},
               {Selka, "Настройка отображения графиков контроллера \"Селка\"", 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(c.Window->Caption(), c.Caption);
    int series = 0;
    for (int i = 0; i < SettingsSeriesCount; ++i) {
      const bool has = c.Window->SeriesBoxes[size_t(i)] != nullptr;
      EXPECT_EQ(has, c.Window->ColorPanels[size_t(i)] != nullptr) << i;
      EXPECT_EQ(has, c.Window->SmoothingChoices[size_t(i)] != nullptr) << i;
      if (!has) continue;
      ++series;
      EXPECT_EQ(ItemsOf(c.Window->SmoothingChoices[size_t(i)]), "-|2|3|4|8|16|32|64|128") << i;
    }
    EXPECT_EQ(series, c.Series);
    for (TControl* control : std::initializer_list<TControl*>{
             c.Window->CheckBox1, c.Window->CheckBox2, c.Window->CheckBox3, c.Window->CheckBox4, c.Window->kCheckBox23,
             c.Window->ComboBox23, c.Window->ComboBox32, c.Window->ComboBox34, c.Window->SpinEdit1, c.Window->SpinEdit2,
             c.Window->SpinEdit3, c.Window->kSpinEdit1, c.Window->kButton1, c.Window->Image1})
      EXPECT_NE(control, nullptr);
    EXPECT_NE(c.Window->kColorDialog1, nullptr);
    EXPECT_EQ(c.Window->CheckBox1->Caption(), "Включить фильтрацию");
    EXPECT_EQ(c.Window->kCheckBox23->Caption(), "Компенсировать 1G акселерометра");
    EXPECT_EQ(ItemsOf(c.Window->ComboBox23), "-|1|2|3|4|8|16|32|64|128");
    EXPECT_EQ(ItemsOf(c.Window->ComboBox34), "±16g|±100g");
    EXPECT_EQ(ItemsOf(c.Window->ComboBox32), "С общим нулем|На все пространство");
    // the twins' limits after the parachutes are real numbers, the Morvin window's whole ones
    EXPECT_EQ(dynamic_cast<skin::TkDecimalSpinEdit*>(c.Window->SpinEdit3) != nullptr, c.Window->Twin());
    // the picture strip is a PNG picture of 825 x 37 stored with the layout
    auto* png = dynamic_cast<TPngPicture*>(c.Window->Image1->Picture()->Graphic());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->Width(), 825);
    EXPECT_EQ(png->Height(), 37);
    // nothing sticks out of the window
    c.Window->Show();
    Pump();
    for (int i = 0; i < c.Window->ComponentCount(); ++i) {
      auto* control = dynamic_cast<TControl*>(c.Window->Components(i));
      if (!control || !control->Visible() || control->Parent() != c.Window) continue;
      EXPECT_LE(control->Left() + control->Width(), c.Window->ClientWidth()) << control->Name();
      EXPECT_LE(control->Top() + control->Height(), c.Window->ClientHeight()) << control->Name();
    }
    c.Window->Close();
  }
  EXPECT_EQ(Morvin->SeriesBoxes[size_t(KeyOf("VoltPov"))]->Visible(), false);
  EXPECT_EQ(Morvin->SeriesBoxes[size_t(KeyOf("Servo4"))]->Caption(), "Сервопривод 4");
  EXPECT_EQ(Tarvo->SeriesBoxes[size_t(KeyOf("AltBaro"))]->Caption(), "Высота по барометру");
}

TEST_F(DisplayWindowsTest, SwitchingACurveShowsItAndGivesItsKindAnAxis) {
  Load(TarvoLogId, std::vector<uint8_t>(20, 0));
  Tarvo->Show();
  Pump();
  ASSERT_TRUE(Main->LogChart->Series(lsAccZ)->Active());  // the default settings show Z and altitude
  const int roll = KeyOf("Kren"), pitch = KeyOf("Tangaz"), gyroX = KeyOf("GyroX");
  struct Step {
    int Key;
    bool Checked;
    int Kind;
    bool KindHasSlot;
  } steps[] = {
      {roll, true, akAttitude, true},      // a new kind takes a slot
      {pitch, true, akAttitude, true},     // a second curve of the kind takes nothing more
      {roll, false, akAttitude, true},     // one curve of the kind still shown
      {pitch, false, akAttitude, false},   // the last one hidden gives the slot up
      {gyroX, true, akAngularRate, true},
  };
  for (const Step& s : steps) {
    skin::TkCheckBox* box = Tarvo->SeriesBoxes[size_t(s.Key)];
    if (box->Checked() != s.Checked) Click(box);
    const int series = SettingsSeriesKey(s.Key).Series;
    EXPECT_EQ(Main->LogChart->Series(TLogSeriesIndex(series))->Active(), s.Checked) << series;
    bool hasSlot = false;
    for (const TAxisSlot& slot : Main->LogChart->AxisSlots.Slots)
      hasSlot = hasSlot || (slot.InUse && slot.Kind == s.Kind);
    EXPECT_EQ(hasSlot, s.KindHasSlot) << series;
    EXPECT_TRUE(Main->DisplaySettingsChanged);
    EXPECT_EQ(Main->Settings.Tarvo.Series[size_t(s.Key)].Checked, s.Checked);
  }
  // the used axes stand left of the plot in slot order
  int used = 0;
  for (const TAxisSlot& slot : Main->LogChart->AxisSlots.Slots) used += slot.InUse;
  EXPECT_EQ(used, 3);  // 16 g accelerations, altitude, angular rate
  EXPECT_EQ(Main->Chart1->MarginLeft(), 121);
  EXPECT_TRUE(Main->Chart1->CustomAxes.AxisAt(1)->Visible());
  EXPECT_EQ(Main->Chart1->CustomAxes.AxisAt(1)->Title.Caption, "Угловая скорость, град/сек  ");
  EXPECT_TRUE(Warnings.empty());
}

TEST_F(DisplayWindowsTest, ASixthKindIsRefusedAndItsBoxUnchecked) {
  Load(SelkaLogId, std::vector<uint8_t>(20, 0));
  Selka->Show();
  Pump();
  // altitude and 16 g hold two slots; three more kinds fill the five
  for (const char* s : {"Kren", "GyroX", "TemperBaro"}) Click(Selka->SeriesBoxes[size_t(KeyOf(s))]);
  EXPECT_TRUE(Warnings.empty());
  skin::TkCheckBox* voltage = Selka->SeriesBoxes[size_t(KeyOf("VoltMK"))];
  const auto before = Main->LogChart->AxisSlots.Slots;
  Click(voltage);
  ASSERT_EQ(Warnings, std::vector<std::string>{"Внимание. Все 5 осей заняты!"});
  EXPECT_FALSE(voltage->Checked());
  EXPECT_FALSE(Main->LogChart->Series(lsVoltage)->Active());
  EXPECT_FALSE(Main->Settings.Selka.Series[size_t(KeyOf("VoltMK"))].Checked);
  for (int k = 0; k < AxisSlotCount; ++k)
    EXPECT_EQ(Main->LogChart->AxisSlots.Slots[size_t(k)].Kind, before[size_t(k)].Kind);
}

TEST_F(DisplayWindowsTest, HidingEveryCurveHidesTheAxesTheTimeAxisAndTheLegend) {
  Load(TarvoLogId, std::vector<uint8_t>(20, 0));
  Tarvo->Show();
  Pump();
  for (int i = 0; i < SettingsSeriesCount; ++i)
    if (skin::TkCheckBox* box = Tarvo->SeriesBoxes[size_t(i)]; box && box->Checked()) Click(box);
  EXPECT_FALSE(Main->Chart1->LeftAxis()->Visible());
  EXPECT_FALSE(Main->Chart1->BottomAxis()->Visible());
  EXPECT_FALSE(Main->Chart1->Legend.Visible());
  EXPECT_FALSE(Main->Chart1->View3DWalls);
  // one curve again: its axis, the time axis and the legend come back (the chart holds a flight)
  Click(Tarvo->SeriesBoxes[size_t(KeyOf("Kren"))]);
  EXPECT_TRUE(Main->Chart1->LeftAxis()->Visible());
  EXPECT_EQ(Main->Chart1->LeftAxis()->Title.Caption, "Положение ракеты, град  ");
  EXPECT_TRUE(Main->Chart1->BottomAxis()->Visible());
  EXPECT_TRUE(Main->Chart1->Legend.Visible());
}

TEST_F(DisplayWindowsTest, ColourPanelsTakeAConfirmedColourAndMarkTheSettingsChanged) {
  Tarvo->Show();
  Pump();
  skin::TkPanel* panel = Tarvo->ColorPanels[size_t(KeyOf("AccZ"))];
  const TColor before = panel->Color();
  struct Case {
    std::optional<TColor> Answer;
    TColor Expected;
  } cases[] = {{std::nullopt, before}, {TColor(0x00AA00), TColor(0x00AA00)}};
  for (const Case& c : cases) {
    Main->DisplaySettingsChanged = false;
    ColorAnswer = c.Answer;
    Tarvo->ColorPanelClick(panel);
    EXPECT_EQ(panel->Color(), c.Expected);
    EXPECT_EQ(Main->Settings.Tarvo.Series[size_t(KeyOf("AccZ"))].Color, c.Expected);
    EXPECT_TRUE(Main->DisplaySettingsChanged);  // also when the dialog was cancelled
  }
}

TEST_F(DisplayWindowsTest, OkWithAChangeReloadsTheLogInTheNewColour) {
  Load(TarvoLogId, std::vector<uint8_t>(20, 0));
  const int32_t points = Main->LogChart->Series(lsAccZ)->PointCount();
  Tarvo->Show();
  Pump();
  ColorAnswer = TColor(0x123456);
  Tarvo->ColorPanelClick(Tarvo->ColorPanels[size_t(KeyOf("AccZ"))]);
  Tarvo->kButton1->Click();
  Pump();
  EXPECT_FALSE(Tarvo->Visible());
  EXPECT_EQ(Main->LogChart->Series(lsAccZ)->SeriesColor(), TColor(0x123456));
  EXPECT_EQ(Main->LogChart->Series(lsAccZ)->PointCount(), points);  // the same log, read again
  EXPECT_FALSE(Main->DisplaySettingsChanged);             // the reload took the change
  EXPECT_NE(ReadIni().find("clAccZ=1193046"), std::string::npos);
}

// The flight summary and the marker legend stand on the chart one below the other: after each
// change of the display settings (the curve's box ticked or cleared and OK, the log read
// again) neither covers the other.
TEST_F(DisplayWindowsTest, TheChartPanelsNeverOverlapAfterADisplaySettingsChange) {
  Main->Settings.View.ViewMarker = Main->Settings.View.ViewListMarker = Main->Settings.View.ViewWndResult = true;
  Logs.push_back(TempPath("selka_flight.log"));
  logwriter::MakeFlightLog(logwriter::SelkaId).SaveToFile(Logs.back());
  Main->LoadLogFile(Logs.back());
  Pump();
  SelkaMarkers->Show();
  Pump();
  for (int n : {1, 6, 8, 9, 12, 16}) SelkaMarkers->MarkerTexts[size_t(n)]->SetChecked(true);  // the flight's events
  SelkaMarkers->Button2->Click();
  SelkaMarkers->Close();
  Main->edt1->SetText("1,000");
  Main->kEdit1->SetText("0,100");
  Main->kButton5->Click();
  Pump();
  ASSERT_TRUE(Main->Panel3->Visible());
  ASSERT_TRUE(Main->Panel4->Visible());
  auto box = dynamic_cast<skin::TkCheckBox*>(Selka->FindComponent("kCheckBox10"));  // "Ось X"
  ASSERT_NE(box, nullptr);
  for (const char* step : {"ticked", "cleared"}) {
    SCOPED_TRACE(step);
    Selka->Show();
    Pump();
    Click(box);
    Selka->kButton1->Click();
    Pump();
    const TRect legend = Main->Panel4->BoundsRect(), summary = Main->Panel3->BoundsRect();
    EXPECT_GT(Main->MarkerListCount, 1);
    EXPECT_GE(summary.Top, legend.Bottom) << "the summary below the legend";
    EXPECT_EQ(summary.Right, legend.Right);
  }
}

TEST_F(DisplayWindowsTest, TwinFilterSwitchActsFromTheNextLoadWithoutAReload) {
  Load(SelkaLogId, std::vector<uint8_t>(20, 0));
  Selka->Show();
  Pump();
  Main->DisplaySettingsChanged = false;
  Click(Selka->CheckBox1);
  EXPECT_FALSE(Main->DisplaySettingsChanged);  // the twins' filter switch is not a chart change
  Selka->kButton1->Click();
  Pump();
  EXPECT_FALSE(Selka->Visible());
  EXPECT_FALSE(Main->Settings.Selka.FilterOn);
  EXPECT_NE(ReadIni().find("[FilterSelka]"), std::string::npos);
  // the next load of a Selka log smooths nothing
  Load(SelkaLogId, std::vector<uint8_t>(20, 0));
  for (int32_t f : Main->FlightLog.SmoothingFactors) EXPECT_EQ(f, 0);
}

TEST_F(DisplayWindowsTest, TwinLimitSwitchesEnableTheirEdits) {
  Tarvo->Show();
  Pump();
  struct Case {
    skin::TkCheckBox* Box;
    TWinControl* Edit;
  } cases[] = {{Tarvo->CheckBox2, Tarvo->SpinEdit3}, {Tarvo->CheckBox3, Tarvo->kSpinEdit1}, {Tarvo->CheckBox4, Tarvo->SpinEdit1}};
  for (const Case& c : cases) {
    for (int i = 0; i < 2; ++i) {
      Main->DisplaySettingsChanged = false;
      Click(c.Box);
      EXPECT_EQ(c.Edit->Enabled(), c.Box->Checked()) << c.Box->Name();
      EXPECT_TRUE(Main->DisplaySettingsChanged);
    }
  }
  // the altitude limit follows its switch into the loader's settings
  if (Tarvo->CheckBox4->Checked()) Click(Tarvo->CheckBox4);
  EXPECT_FALSE(MakeDisplaySettings(Main->Settings.Tarvo).AltLimitOn);
}

TEST_F(DisplayWindowsTest, MorvinFilterControlsGreyWhatTheyOverrule) {
  Morvin->Show();
  Pump();
  skin::TkComboBox* highG = Morvin->SmoothingChoices[size_t(KeyOf("Acc100g"))];
  skin::TkComboBox* roll = Morvin->SmoothingChoices[size_t(KeyOf("Kren"))];
  struct Case {
    bool Filter;
    int AllIndex;
    bool PerSeriesEnabled, AllEnabled;
  } cases[] = {{false, 0, false, false}, {true, 0, true, true}, {true, 4, false, true}, {false, 4, false, false}, {true, 0, true, true}};
  for (const Case& c : cases) {
    Morvin->ComboBox23->SetItemIndex(c.AllIndex);
    if (Morvin->CheckBox1->Checked() != c.Filter) Click(Morvin->CheckBox1);
    Morvin->UpdateFilterControls();
    EXPECT_EQ(roll->Enabled(), c.PerSeriesEnabled);
    EXPECT_EQ(highG->Enabled(), roll->Enabled());  // the high-g choice goes with the others
    EXPECT_EQ(highG->Font()->Color(), roll->Font()->Color());
    EXPECT_EQ(Morvin->ComboBox23->Enabled(), c.AllEnabled);
    EXPECT_EQ(Morvin->SpinEdit1->Enabled(), c.PerSeriesEnabled);
  }
  // "4" for all with filtering on: every factor 4
  Morvin->ComboBox23->SetItemIndex(4);
  Morvin->ControlsToSettings();
  TSmoothingFactors f{};
  MakeSmoothingFactors(Main->Settings.Morvin, false, f);
  for (int32_t v : f) EXPECT_EQ(v, 4);
}

TEST_F(DisplayWindowsTest, TwinSettingsSurviveANewStart) {
  Selka->Show();
  Pump();
  const int alt = KeyOf("AltBaro");
  Selka->SmoothingChoices[size_t(alt)]->SetItemIndex(5);  // "16"
  Selka->SmoothingChange(Selka->SmoothingChoices[size_t(alt)]);
  ColorAnswer = TColor(0x00FF00);
  Selka->ColorPanelClick(Selka->ColorPanels[size_t(alt)]);
  Click(Selka->SeriesBoxes[size_t(KeyOf("GyroY"))]);
  Selka->kButton1->Click();  // no log loaded: saved and closed
  Pump();
  Restart();
  Selka->Show();
  Pump();
  EXPECT_EQ(Selka->SmoothingChoices[size_t(alt)]->ItemIndex(), 5);
  EXPECT_EQ(Selka->ColorPanels[size_t(alt)]->Color(), TColor(0x00FF00));
  EXPECT_TRUE(Selka->SeriesBoxes[size_t(KeyOf("GyroY"))]->Checked());
  // and the Tarvo window kept its own defaults
  Tarvo->Show();
  Pump();
  EXPECT_EQ(Tarvo->SmoothingChoices[size_t(alt)]->ItemIndex(), 0);
  EXPECT_FALSE(Tarvo->SeriesBoxes[size_t(KeyOf("GyroY"))]->Checked());
}

TEST_F(DisplayWindowsTest, MorvinServoCurvesTakeTheirAxisAndOkReloadsTheLog) {
  Load(MorvinLogId, std::vector<uint8_t>(20, 0));
  ASSERT_EQ(Main->FlightLog.LogModel, lmMorvin);
  Morvin->Show();
  Pump();
  Click(Morvin->SeriesBoxes[size_t(KeyOf("Servo2"))]);
  EXPECT_TRUE(Main->LogChart->Series(lsServo2)->Active());
  const TAxisSlot* servo = nullptr;
  for (const TAxisSlot& slot : Main->LogChart->AxisSlots.Slots)
    if (slot.InUse && slot.Kind == akServo) servo = &slot;
  ASSERT_NE(servo, nullptr);
  EXPECT_FLOAT_EQ(servo->ZoomLimit, 0.01f);  // a check box gives the servo kind its fine limit
  Morvin->kButton1->Click();
  Pump();
  EXPECT_FALSE(Morvin->Visible());
  EXPECT_TRUE(Main->LogChart->Series(lsServo2)->Active());  // the reloaded log keeps the curve
  const std::string ini = ReadIni();
  EXPECT_NE(ini.find("[CustomAxis]"), std::string::npos);
  EXPECT_NE(ini.find("chServo2=1"), std::string::npos);
}

TEST_F(DisplayWindowsTest, MorvinChoicesSaveThemselvesAndOkWithoutALogOnlyCloses) {
  Morvin->Show();
  Pump();
  // a colour alone is not saved by OK without a log
  ColorAnswer = TColor(0x0000AA);
  Morvin->ColorPanelClick(Morvin->ColorPanels[size_t(KeyOf("Servo1"))]);
  Morvin->kButton1->Click();
  Pump();
  EXPECT_FALSE(Morvin->Visible());
  EXPECT_EQ(ReadIni().find("clServo1"), std::string::npos);
  // a smoothing choice is saved by its own handler and comes back at the next start
  Morvin->Show();
  Pump();
  const int gps = KeyOf("AltGPS");
  Morvin->SmoothingChoices[size_t(gps)]->SetItemIndex(3);
  Morvin->SmoothingChange(Morvin->SmoothingChoices[size_t(gps)]);
  EXPECT_TRUE(Main->DisplaySettingsChanged);
  Restart();
  Morvin->Show();
  Pump();
  EXPECT_EQ(Morvin->SmoothingChoices[size_t(gps)]->ItemIndex(), 3);
}

}  // namespace
}  // namespace displaytest
