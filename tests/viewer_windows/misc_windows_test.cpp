// The viewer's small windows: each made from its class and layout with the components and
// texts it needs and nothing cut or overlapping, reached from the main menu, and what their
// controls change in the main window and in settings.ini.
#include <fstream>
#include <vector>

#include "classlib/inifiles.h"
#include "misc_fixture.h"

namespace {

using WindowsTest = ViewerWindowsFixture;

// Every visible control lies inside its parent's client area and overlaps no visible sibling.
void ExpectControlsFit(TWinControl* Parent, const std::string& Where) {
  // BoundsRect of a child and ClientRect of its parent use the same coordinates, so the two can be
  // compared without conversion.
  const TRect client = Parent->ClientRect();
  std::vector<TControl*> shown;
  // Hidden controls are left out, and with them everything they hold, because the recursion below
  // starts from this list.
  for (int i = 0; i < Parent->ControlCount(); ++i)
    if (TControl* c = Parent->Controls(i); c->Visible()) shown.push_back(c);
  for (size_t i = 0; i < shown.size(); ++i) {
    const TRect r = shown[i]->BoundsRect();
    EXPECT_TRUE(r.Left >= client.Left && r.Top >= client.Top && r.Right <= client.Right && r.Bottom <= client.Bottom)
        << Where << ": " << shown[i]->Name() << " is cut by its parent " << r.Right << "x" << r.Bottom << " in " << client.Right << "x" << client.Bottom;
    // Starting at i + 1 tests each pair of siblings once and never a control against itself.
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const TRect o = shown[j]->BoundsRect();
      // The comparisons are strict, so touching edges are no overlap: a control ending at Right
      // 100 and a neighbour starting at Left 100 pass.
      const bool overlap = r.Left < o.Right && o.Left < r.Right && r.Top < o.Bottom && o.Top < r.Bottom;
      EXPECT_FALSE(overlap) << Where << ": " << shown[i]->Name() << " overlaps " << shown[j]->Name();
    }
    // Where grows by one name at each level, so a failure deep in the window prints the whole path
    // from its caption down.
    if (auto* w = dynamic_cast<TWinControl*>(shown[i])) ExpectControlsFit(w, Where + "/" + w->Name());
  }
}

// Controls and menu items share no caption accessor here, so each type is tried in turn. Anything
// else gives "?", which makes a caption check fail with a readable value.
std::string CaptionOf(TComponent* C) {
  if (auto* c = dynamic_cast<TControl*>(C)) return c->Caption();
  if (auto* m = dynamic_cast<TMenuItem*>(C)) return m->Caption();
  return "?";
}

// Works through a table of windows: components and captions are checked first, then the window is
// shown and pumped before its geometry is measured, and closed before the next one. The checks
// after the loop look at starting contents and at forms made on the spot.
TEST_F(WindowsTest, EachWindowLoadsItsComponentsAndNothingIsCutOrOverlapping) {
  struct Case {
    TForm* Window;
    const char* Caption;
    std::vector<std::pair<const char*, const char*>> Components;  // name, caption ("" = any)
  };
  const std::vector<Case> cases = {
      {F8, "Просмотр событий", {{"StringGrid1", ""}, {"Button1", "Закрыть"}}},
      {F3, "Просмотр ошибок", {{"kMemo1", ""}, {"Button2", "Показать"}, {"Button1", "Закрыть"}, {"kComboBox1", ""}}},
      {F19,
       "Настройка  параметров отображения",
       {{"kCheckBox1", "Отображать маркеры событий в поле графика"},
        {"kCheckBox2", "Отображать окно расчета параметров двигателя"},
        {"kCheckBox3", "Отображать список маркеров в поле графика"},
        {"kCheckBox4", "Отображать название графиков"},
        {"CheckBox1", "Отсчет времени по маркеру начала"},
        {"kButton1", "Закрыть"}}},
      {F9,
       "Настройка толщины линий графиков и маркеров",
       {{"GroupBox1", "Вертикальные и горизонтальные маркеры"},
        {"GroupBox2", "Маркеры событий"},
        {"GroupBox3", "Графики"},
        {"kSpinEdit1", ""},
        {"kSpinEdit2", ""},
        {"kSpinEdit3", ""},
        {"Button1", "ОК"}}},
      {F13, "О программе", {{"Label1", "Версия: 1.1"}, {"Button1", "OK"}}},
      {F10,
       "Системные настройки",
       {{"GroupBox1", "Контроль питания процессорной части"},
        {"GroupBox4", "Контроль питания силовой части"},
        {"GroupBox2", "Долговременное напряжение"},
        {"GroupBox3", "Кратковременная просадка напряжение"},
        {"CheckBox1", "Задействован"},
        {"CheckBox2", "Задействован"},
        {"Panel1", "НЕТ СВЯЗИ С УСТРОЙСТВОМ"},
        {"MFile", "    Файл    "},
        {"MDevice", "    Устройство    "},
        {"MHelp", "Помощь"},
        {"Button1", "Закрыть"}}},
      {F20, "Form20", {{"Label1", ""}, {"Label2", ""}, {"Memo1", ""}, {"Timer1", ""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Window->Caption(), c.Caption);
    for (auto [name, caption] : c.Components) {
      TComponent* comp = c.Window->FindComponent(name);
      // This stops the test at a missing component, since the caption check below needs a real
      // pointer.
      ASSERT_NE(comp, nullptr) << c.Caption << ": " << name;
      if (*caption) {
        EXPECT_EQ(CaptionOf(comp), caption) << c.Caption << ": " << name;
      }
    }
    c.Window->Show();
    Pump();
    ExpectControlsFit(c.Window, c.Caption);
    // centred on the work area
    EXPECT_EQ(c.Window->Left(), (Screen->WorkAreaWidth() - c.Window->Width()) / 2) << c.Caption;
    EXPECT_EQ(c.Window->Top(), (Screen->WorkAreaHeight() - c.Window->Height()) / 2) << c.Caption;
    c.Window->Close();
  }
  // the error kinds, the first chosen
  TStrings* kinds = F3->kComboBox1->Items();
  // The count must hold before the strings are read: index 12 is the last of 13 entries.
  ASSERT_EQ(kinds->Count(), 13);
  EXPECT_EQ(kinds->Strings(1), "Все датчики ");
  EXPECT_EQ(kinds->Strings(12), "Передатчик");
  EXPECT_EQ(F3->kComboBox1->ItemIndex(), 0);
  // the power thresholds as the window starts, in both parts
  const char* values[] = {"7,00", "6,90", "5,0", "6,50", "6,40", "0,2"};
  // The twelve edits are two runs of the same six defaults, so i % 6 picks the text: Edits[7] is
  // expected to hold values[1], "6,90".
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(F10->Edits[i]->Text(), values[i % 6]) << i;
  // the never shown windows are still windows of their own
  TForm7 f7(Application);
  TForm16 f16(Application);
  TBandReport band(Application);
  EXPECT_FALSE(f7.Visible());
  EXPECT_EQ(band.Name(), "BandReport");
}

TEST_F(WindowsTest, OwnTaskbarButtonsAndTheAboutBoxStyle) {
  for (TForm* f : std::initializer_list<TForm*>{F3, F8}) EXPECT_TRUE(GetWindowLongA(f->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // The mask drops the low word, whose bits depend on the window class. The expected value has no
  // WS_VISIBLE bit, so this check has to come before the first Show.
  EXPECT_EQ(DWORD(GetWindowLongA(F13->Handle(), GWL_STYLE)) & 0xFFFF0000u, 0x80CC0000u);
  EXPECT_TRUE(F13->Label1->Font()->Style().Contains(fsBold));
  F13->Show();
  F13->Button1->Click();
  EXPECT_FALSE(F13->Visible());
  // Escape and Enter close it as they close any dialog
  for (UINT key : {VK_ESCAPE, VK_RETURN}) {
    // The window is shown again for each key, because the key before it has closed it.
    F13->Show();
    Pump();
    InjectKey(key, true);
    InjectKey(key, false);
    Pump();
    EXPECT_FALSE(F13->Visible()) << key;
  }
}

// Escape closes each of the small windows as its close does, wherever the keyboard is in it; the
// view options' "Закрыть" keeps the options the boxes show, and so does Escape.
TEST_F(WindowsTest, EscapeClosesEachSmallWindow) {
  for (TForm* f : std::initializer_list<TForm*>{F3, F8, F9, F10, F19, F20}) {
    SCOPED_TRACE(f->ClassName());
    f->Show();
    Pump();
    const HWND focus = GetFocus();
    // The injected key goes to whatever has the focus, so the test stops here if that is neither
    // the window nor something inside it.
    ASSERT_TRUE(focus == f->Handle() || IsChild(f->Handle(), focus));
    // Flipping the box makes the value differ from the one the window opened with; otherwise the
    // check after the restart would pass even if nothing had been stored.
    if (f == F19) F19->kCheckBox2->SetChecked(!F19->kCheckBox2->Checked());
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_FALSE(f->Visible());
  }
  // The state is copied into a plain bool because the box is read afresh after Restart.
  const bool shown = F19->kCheckBox2->Checked();
  Restart();
  EXPECT_EQ(F19->kCheckBox2->Checked(), shown) << "the view option Escape left is kept";
}

TEST_F(WindowsTest, MenuEntriesShowTheirWindows) {
  const std::pair<const char*, TForm*> cases[] = {
      {"MErrors", F3}, {"MEvents", F8}, {"MLineWidths", F9}, {"MViewOptions", F19}, {"MAbout", F13}};
  for (auto [item, window] : cases) {
    auto* m = dynamic_cast<TMenuItem*>(Form->FindComponent(item));
    ASSERT_NE(m, nullptr) << item;
    // The window must be hidden beforehand, or its being visible after the click would prove
    // nothing.
    EXPECT_FALSE(window->Visible()) << item;
    m->Click();
    Pump();
    EXPECT_TRUE(window->Visible()) << item;
    window->Close();
  }
}

// A Tarvo log: full records at 100 Hz with events, then short records with one more.
logwriter::TLogWriter EventLog() {
  // The records number 300 full and 50 short at 100 Hz, about 3.5 seconds. Short record 3 is
  // therefore record 303 of the log, which the event list shows at 0 : 03,03.
  logwriter::TLogWriter w(logwriter::TarvoId);
  for (int i = 0; i < 300; ++i) {
    logwriter::TFullSample s;
    s.Event = i == 10 ? 1 : i == 150 ? 5 : i == 151 ? 51 : 0;  // 51 is not listed from a full record
    // A 1 marks a record without GPS data. The loop ends at 299, so the stretch runs from record
    // 150 to the last full one and goes on unbroken through the short records.
    s.Gps = (i >= 150 && i <= 420) ? 1 : 0;
    w.AddFull(logwriter::Rate100Hz, s);
  }
  for (int i = 0; i < 50; ++i) {
    logwriter::TShortSample s;
    s.Event = i == 3 ? 10 : 0;
    s.Gps = 1;
    w.AddShort(logwriter::Rate100Hz, s);
  }
  return w;
}

TEST_F(WindowsTest, TheEventListShowsTheLoadedLogsEvents) {
  auto w = EventLog();
  OpenLog(SaveLog(w, "events.log"));
  TStringGrid* g = F8->StringGrid1;
  EXPECT_EQ(g->ColCount(), 3);
  EXPECT_EQ(g->ColWidths(0), 35);
  EXPECT_EQ(g->ColWidths(1), 82);
  EXPECT_EQ(g->ColWidths(2), 445);
  EXPECT_EQ(g->FixedCols(), 0);
  EXPECT_EQ(g->FixedRows(), 1);
  const std::vector<std::vector<std::string>> rows = {
      {"№", "Время", "Описание события"},
      {"1", "0 : 00,00", " Начало записи лога"},
      {"2", "0 : 00,11", "  Определен старт по ускорению(1)"},
      {"3", "0 : 01,51", "  Определен апогей по барометру(5)"},
      {"4", "0 : 03,03", "  Определено приземление по барометру(10)"},
      {"", "", ""}};
  // The row count is asserted first so that the loop below reads no row the grid lacks. The
  // expected rows are the heading, the log's start, three events and an empty last row.
  ASSERT_EQ(g->RowCount(), int(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g->Cells(c, int(r)), rows[r][size_t(c)]) << r << "," << c;
  // a second log replaces the rows
  logwriter::TLogWriter quiet(logwriter::TarvoId);
  // Default samples carry no event, so three rows are left: the heading, the log's start and the
  // empty last row. Any row kept from the first log would raise the count.
  for (int i = 0; i < 30; ++i) quiet.AddFull(logwriter::Rate100Hz, logwriter::TFullSample());
  OpenLog(SaveLog(quiet, "quiet.log"));
  EXPECT_EQ(g->RowCount(), 3);
  F8->Show();
  Pump();
  EXPECT_EQ(F8->ClientWidth(), 585);
  EXPECT_EQ(F8->ClientHeight(), 506);
  F8->Button1->Click();
  EXPECT_FALSE(F8->Visible());
}

TEST_F(WindowsTest, TheOutageListAppendsTheStretchesWithoutGps) {
  // The button's handler is run without showing the window; it has to cope with no log being
  // loaded.
  F3->Button2->Click();
  EXPECT_EQ(F3->kMemo1->Lines()->Count(), 0);  // no log: nothing
  auto w = EventLog();
  OpenLog(SaveLog(w, "gps.log"));
  F3->Button2->Click();
  // full records 150..299 and every short record after them have no GPS data
  const std::vector<std::string> once = {"1 : 50  -  Отсутствие данных от GPS!"};
  std::vector<std::string> shown;
  for (int i = 0; i < F3->kMemo1->Lines()->Count(); ++i) shown.push_back(F3->kMemo1->Lines()->Strings(i));
  // One line stands for the whole stretch: it begins at record 150, which at 100 Hz is 1 : 50, and
  // the change from full to short records does not split it.
  EXPECT_EQ(shown, once);
  // pressed again, the list is appended once more
  F3->Button2->Click();
  EXPECT_EQ(F3->kMemo1->Lines()->Count(), 2);
}

// Runs the option boxes through a fixed sequence with a log loaded, closes the window to store
// them, reads settings.ini and then restarts to see them read back.
TEST_F(WindowsTest, ViewOptionBoxesChangeTheChartAndSurviveARestart) {
  auto w = EventLog();
  OpenLog(SaveLog(w, "view.log"));
  F19->Show();
  Pump();
  // as read at start: markers and names on, the rest off
  EXPECT_TRUE(F19->kCheckBox1->Checked());
  EXPECT_FALSE(F19->kCheckBox2->Checked());
  EXPECT_TRUE(F19->kCheckBox4->Checked());
  // The lambda goes through Form at each call, so it can be used again after Restart. It gives
  // true when all ten marker lines are active; a single inactive one gives false.
  auto eventMarkersActive = [&] {
    for (int n = 0; n < 10; ++n)
      if (!Form->LogChart->EventMarkerLine(n)->Active()) return false;
    return true;
  };
  // The marker list is switched on before the steps, so the first of them can show that turning
  // the markers off hides it too.
  F19->kCheckBox3->SetChecked(true);
  EXPECT_TRUE(Form->Panel4->Visible());
  // One change of a box and the state expected after it. The steps build on each other, so their
  // order matters: turning kCheckBox1 off hides the list and disables its box, and turning it on
  // again brings the list back because kCheckBox3 stayed checked.
  struct Step {
    skin::TkCheckBox* Box;
    bool Checked;
    bool Markers, Summary, List, ListBoxEnabled, Legend;
  };
  // (the summary option on shows the summary only once a calculation filled it: not here)
  const Step steps[] = {
      {F19->kCheckBox1, false, false, false, false, false, true},
      {F19->kCheckBox1, true, true, false, true, true, true},
      {F19->kCheckBox2, true, true, false, true, true, true},
      {F19->kCheckBox3, false, true, false, false, true, true},
      {F19->kCheckBox4, false, true, false, false, true, false},
  };
  for (const Step& s : steps) {
    s.Box->SetChecked(s.Checked);
    const std::string at = s.Box->Name() + (s.Checked ? " on" : " off");
    EXPECT_EQ(eventMarkersActive(), s.Markers) << at;
    EXPECT_EQ(Form->Panel3->Visible(), s.Summary) << at;
    EXPECT_EQ(Form->Panel4->Visible(), s.List) << at;
    EXPECT_EQ(F19->kCheckBox3->Enabled(), s.ListBoxEnabled) << at;
    EXPECT_EQ(Form->Chart1->Legend.Visible(), s.Legend) << at;
  }
  // the time origin follows the start marker while its box is on
  Form->LogChart->StartMarkerTime = 1234;
  F19->CheckBox1->SetChecked(true);
  EXPECT_EQ(Form->LogChart->TimeOrigin, 1234);
  EXPECT_TRUE(Form->TimeOriginOn());
  F19->kButton1->Click();
  EXPECT_FALSE(F19->Visible());
  {
    // The inner block ends this reader's life before the options are changed and stored again
    // below.
    TIniFile ini(SettingsPath);
    // Each default is the opposite of the expected value, so a key missing from the file fails the
    // check instead of passing by chance.
    EXPECT_TRUE(ini.ReadBool("Checked", "chViewMarker", false));
    EXPECT_TRUE(ini.ReadBool("Checked", "chViewWndResult", false));
    EXPECT_FALSE(ini.ReadBool("Checked", "chViewListMarker", true));
    EXPECT_FALSE(ini.ReadBool("Checked", "chViewListListGraphics", true));
    EXPECT_TRUE(ini.ReadBool("Checked", "chZeroMarker", false));
  }
  // markers off as well, then a new start
  F19->kCheckBox1->SetChecked(false);
  // Closing through the button stores the changed box, so it has to come before Restart.
  F19->kButton1->Click();
  Restart();
  EXPECT_FALSE(eventMarkersActive());
  EXPECT_FALSE(F19->kCheckBox3->Enabled());
  EXPECT_FALSE(Form->Panel3->Visible()) << "no empty summary at start";
  EXPECT_TRUE(F19->kCheckBox2->Checked());
  EXPECT_FALSE(F19->kCheckBox3->Checked());
  EXPECT_FALSE(F19->kCheckBox4->Checked());
  EXPECT_TRUE(F19->CheckBox1->Checked());
}

// No log is opened here, unlike in the test above, where the same two boxes checked make Panel4
// visible.
TEST_F(WindowsTest, TheMarkerListNeedsALogWhateverTheBoxesSay) {
  F19->kCheckBox1->SetChecked(true);
  F19->kCheckBox3->SetChecked(true);
  EXPECT_FALSE(Form->Panel4->Visible());
}

TEST_F(WindowsTest, LineWidthsApplyAndPersistOnlyThroughOk) {
  F9->Show();
  Pump();
  // without a GraphSize section every kind is 2 wide
  EXPECT_EQ(F9->kSpinEdit1->Value(), 2);
  F9->kSpinEdit1->SetValue(3);
  F9->kSpinEdit2->SetValue(1);
  F9->kSpinEdit3->SetValue(3);
  // The values set above differ from the starting width of 2, so a width applied by mistake would
  // show in the pen check that follows.
  F9->Close();  // the close box: nothing stored or applied
  EXPECT_EQ(Form->LogChart->Series(lsStartMarker)->LinePen.Width(), 2);
  // The default of -1 is no width set here, so getting it back shows that the key was not written.
  EXPECT_EQ(TIniFile(SettingsPath).ReadInteger("GraphSize", "Graph1", -1), -1);
  F9->Show();
  Pump();
  F9->kSpinEdit1->SetValue(3);
  F9->kSpinEdit2->SetValue(1);
  F9->kSpinEdit3->SetValue(3);
  F9->Button1->Click();
  EXPECT_FALSE(F9->Visible());
  // This reference serves the checks before Restart; those after it fetch the chart through Form
  // again.
  TLogChart& chart = *Form->LogChart;
  // Each spin edit is sampled by two series of its group; for the event markers these are the
  // first and the last of the ten lines.
  const std::pair<TLineSeries*, int> widths[] = {{chart.Series(lsStartMarker), 3}, {chart.Series(lsLevelMarker2), 3},
                                                 {chart.EventMarkerLine(0), 1},    {chart.EventMarkerLine(9), 1},
                                                 {chart.Series(lsAccX), 3},        {chart.Series(lsAccSpeed), 3}};
  for (auto [series, width] : widths) EXPECT_EQ(series->LinePen.Width(), width) << series->Title();
  Restart();
  EXPECT_EQ(Form->LogChart->Series(lsLevelMarker1)->LinePen.Width(), 3);
  EXPECT_EQ(Form->LogChart->EventMarkerLine(3)->LinePen.Width(), 1);
  F9->Show();
  Pump();
  EXPECT_EQ(F9->kSpinEdit2->Value(), 1);
}

TEST_F(WindowsTest, SystemSettingsEditsTakeOnlyDecimalNumbers) {
  // Taken is the character that enters the text, or 0 when the key is refused. A point turns into
  // a comma, a second comma or a leading one is refused, a digit may not follow a lone "0", and
  // backspace (8) passes.
  struct Case {
    const char* Before;
    char32_t Key;
    char32_t Taken;
  } cases[] = {
      {"1", U'.', U','}, {"1,", U',', 0}, {"", U',', 0},   {"0", U'5', 0},  {"0", U',', U','},
      {"0", 8, 8},       {"12", U'a', 0}, {"12", U'7', U'7'}, {"1,5", U'.', 0},
  };
  // The cast prints the key as a number, since a char32_t is not written to a stream as a
  // character.
  for (const Case& c : cases) EXPECT_EQ(FilterDecimalKey(c.Before, c.Key), c.Taken) << c.Before << " + " << uint32_t(c.Key);
  // typed into the window: "1.5" becomes "1,5"
  skin::TkEdit* e = F10->Edits[4];
  // The edit starts with "6,40", so it is emptied for the typed keys to build the text alone.
  e->SetText("");
  for (char32_t k : {U'1', U'.', U'5', U','}) {
    char32_t key = k;
    // The handler takes the key by reference and may change or clear it. The text grows "1", "1,",
    // "1,5", and the last comma comes back as 0 and is not added.
    e->OnKeyPress(e, key);
    if (key) e->SetText(e->Text() + std::string(1, char(key)));
  }
  EXPECT_EQ(e->Text(), "1,5");
}

TEST_F(WindowsTest, TheAxisListShowsTheSlotsAndTheCurvesOnItsTimer) {
  auto w = EventLog();
  OpenLog(SaveLog(w, "axes.log"));
  // The timer's handler is called directly, so the test need not wait for the interval.
  F20->Timer1->OnTimer()(F20->Timer1);
  const std::string l1 = F20->Label1->Caption();
  EXPECT_EQ(l1.rfind("Axis[i].Active  ", 0), 0u);
  std::string expected = "Axis[i].Active  ";
  // Each slot adds its state and kind, so a slot in use with kind 4 reads "True, 4 ,". Building
  // the text from the live slots keeps the test free of any fixed axis layout.
  for (const TAxisSlot& s : Form->LogChart->AxisSlots.Slots)
    expected += std::string(s.InUse ? "True, " : "False, ") + std::to_string(s.Kind) + " ,";
  EXPECT_EQ(l1, expected);
  EXPECT_EQ(F20->Label2->Caption().rfind("axisActive[i]", 0), 0u);
  ASSERT_EQ(F20->Memo1->Lines()->Count(), 23);
  EXPECT_EQ(F20->Memo1->Lines()->Strings(0),
            std::string("4") + (Form->LogChart->Series(lsAccX)->Active() ? " - True" : " - False"));
  EXPECT_EQ(F20->Memo1->Lines()->Strings(22),
            std::string("26") + (Form->LogChart->Series(lsAccSpeed)->Active() ? " - True" : " - False"));
}

}  // namespace
