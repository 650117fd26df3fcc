// The main window: size rules, the "   Графики   " menu, the right panel toggle, the layout
// formulas and the idle warning.
#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "classlib/inifiles.h"
#include "classlib/streaming.h"
#include "controller/link.h"
#include "controller/windows/balloons.h"
#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "platform/display/headless.h"
#include "platform/user/display_backend.h"
#include "skin/controls/controls_registry.h"
#include "skin/core/animations.h"
#include "skin/core/skin_manager.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/dialog_hook.h"
#include "viewer/main_window.h"
#include "viewer/system_settings_window.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "common/text_helpers.h"
#include "tests/support/logwriter/log_writer.h"
#include "tests/test_watchdog.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display = UseHeadlessDisplay(1280, 1024);
    SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
      std::string_view d = FindEmbeddedAsset("forms/" + Name + ".layout");
      if (d.empty()) return std::nullopt;
      return std::string(d);
    });
    InitApplication();
    skin::RegisterSkinControls();  // the window's layout names skinned controls
    Application->CreateForm(Form);
    // binds the program's balloons (its kGlassHints1), as in the program
    new TForm14(Application, TForm1::ProgramLink());
    // a settings file of the test's own (none at first: every key's default)
    SettingsPath = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_settings.ini";
    std::remove(SettingsPath.c_str());
    Form->SettingsFile = SettingsPath;
    BeforeShow();
    Form->Show();
    Pump();
  }
  // What a test prepares before the window shows (and reads its settings).
  virtual void BeforeShow() {}
  void TearDown() override {
    TForm1::ProgramLink().ControllerConnected = false;
    LogModel = 0;
    IdleConnectionTicks = 0;
    DoneApplication();
    PumpMessagesUntilIdle();
    SetLayoutProvider(nullptr);
    std::remove(SettingsPath.c_str());
  }
  static void Pump() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  TForm1* Form = nullptr;
  THeadlessDisplay* Display = nullptr;
  std::string SettingsPath;
};

TEST_F(MainWindowTest, ShowsAtTheStandardSizeAndKeepsTheSmallestSize) {
  EXPECT_EQ(Form->Width(), 1100);
  EXPECT_EQ(Form->Height(), 700);
  EXPECT_EQ(Form->Caption(), "Орвалин");
  Form->SetBounds(Form->Left(), Form->Top(), 300, 200);
  EXPECT_EQ(Form->Width(), 800);
  EXPECT_EQ(Form->Height(), 500);
}

// The first-stage settings and the system settings open from menu items of their own that are
// hidden: the menu offers neither window.
TEST_F(MainWindowTest, TheFirstStageAndSystemSettingsItemsAreHidden) {
  Form->Windows["TForm18"] = new TForm18(Application);
  Form->Windows["TForm10"] = new TForm10(Application, Form);
  for (auto [Item, Window] : {std::pair<const char*, const char*>{"MSelkaFirstStage", "TForm18"},
                              {"MSystemSettings", "TForm10"}}) {
    SCOPED_TRACE(Item);
    auto* I = dynamic_cast<TMenuItem*>(Form->FindComponent(Item));
    ASSERT_NE(I, nullptr);
    EXPECT_FALSE(I->Visible());
    I->Click();
    EXPECT_TRUE(Form->Windows[Window]->Visible());
    Form->Windows[Window]->Close();
  }
}

TEST_F(MainWindowTest, MaximiseFirstCentresTheStandardSizeSoRestoreComesBackToIt) {
  Form->SetBounds(10, 10, 900, 600);
  SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(Form->Handle()));
  SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(Form->BoundsRect(), TRect((1280 - 1100) / 2, (1024 - 700) / 2, (1280 - 1100) / 2 + 1100, (1024 - 700) / 2 + 700));
}

TEST_F(MainWindowTest, GraphMenuEnablesTheItemsOfTheLoadedModel) {
  struct Case {
    int Model;
    bool Tarvo, Selka, Morvin;
  } cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, true, false}, {3, false, false, true}};
  for (auto c : cases) {
    LogModel = c.Model;
    Form->U1->Click();  // what opening the menu runs
    EXPECT_EQ(Form->MGraphTarvo->Enabled(), c.Tarvo) << c.Model;
    EXPECT_EQ(Form->MGraphSelka->Enabled(), c.Selka) << c.Model;
    EXPECT_EQ(Form->MGraphMorvin->Enabled(), c.Morvin) << c.Model;
  }
  // the menu bar shows the captions exactly
  std::vector<std::string> titles;
  for (int i = 0; i < Form->MainMenu1->Items()->Count(); ++i) titles.push_back(Form->MainMenu1->Items()->Items(i)->Caption());
  EXPECT_EQ(titles, (std::vector<std::string>{"   Файл   ", "   Контроллер   ", "   Графики   ", "   О программе   "}));
}

TEST_F(MainWindowTest, LayoutFormulasAndTheRightPanelToggle) {
  int W = Form->Width(), H = Form->Height();
  EXPECT_EQ(Form->SpeedButton1->Height(), H - 65);
  EXPECT_EQ(Form->kScrollBox1->Width(), 318);
  EXPECT_EQ(Form->kScrollBox1->Left(), W - Form->SpeedButton1->Width() - 318 + 2);
  EXPECT_EQ(Form->PanelCgf->Height(), std::max(H - 70, 750));
  EXPECT_EQ(Form->kMemo1->Height(), Form->PanelCgf->Height() - 670);
  int chart = Form->Chart1->Width();
  EXPECT_EQ(chart, W - Form->SpeedButton1->Width() - 318 - 30);
  Form->SpeedButton1Click(Form->SpeedButton1);
  EXPECT_EQ(Form->kScrollBox1->Width(), 0);
  EXPECT_EQ(Form->Chart1->Width(), chart + 318);
  EXPECT_EQ(Form->SpeedButton1->Caption(), "<");
  EXPECT_EQ(Form->SpeedButton1->Hint(), "Показать панель");
  Form->SpeedButton1Click(Form->SpeedButton1);
  EXPECT_EQ(Form->Chart1->Width(), chart);
  EXPECT_EQ(Form->SpeedButton1->Caption(), ">");
  EXPECT_EQ(Form->SpeedButton1->Hint(), "Скрыть панель");
  // a taller window lets the configuration panel grow past its least height
  Form->SetBounds(Form->Left(), 0, 1100, 900);
  EXPECT_EQ(Form->PanelCgf->Height(), 830);
}

// A folder where settings.ini should be (a user's mistake, a broken sync): the window shows with
// the default settings, says once why, and writes nothing over it when it closes.
class MainWindowOverAFolderOfSettings : public MainWindowTest {
protected:
  void BeforeShow() override {
    ASSERT_EQ(::mkdir(SettingsPath.c_str(), 0755), 0);
    Form->WarningDialog = [this](const std::string& Text) {
      Warnings.push_back(Text);
      return IDOK;
    };
  }
  std::vector<std::string> Warnings;
};

TEST_F(MainWindowOverAFolderOfSettings, ShowsTheDefaultsAndOneWarningAndKeepsTheFolder) {
  EXPECT_EQ(Form->Width(), 1100);
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_NE(Warnings[0].find("\"" + SettingsPath + "\": Это папка, а не файл."), std::string::npos) << Warnings[0];
  EXPECT_NE(Warnings[0].find("настройками по умолчанию"), std::string::npos) << Warnings[0];
  Form->Close();
  Pump();
  struct stat st {};
  ASSERT_EQ(::stat(SettingsPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Warnings.size(), 1u);
}

TEST_F(MainWindowTest, IdleWarningComesOncePerHourOfConnectedIdleness) {
  int shown = 0;
  int answer = IDOK;
  Form->WarningDialog = [&](const std::string& Text) {
    ++shown;
    EXPECT_EQ(Text, "Внимание. Контроллер включен и не используется более часа");
    return answer;
  };
  bool linkWindow = true;
  Form->LinkWindowVisible = [&] { return linkWindow; };
  TForm1::ProgramLink().ControllerConnected = true;
  IdleConnectionTicks = 3599;
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 3600);
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(IdleConnectionTicks, 0);
  // without a link window, or without a link, nothing counts
  linkWindow = false;
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 0);
  linkWindow = true;
  TForm1::ProgramLink().ControllerConnected = false;
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 0);
  // an answer other than OK stops the warnings until a link window resets the counter
  TForm1::ProgramLink().ControllerConnected = true;
  answer = IDCANCEL;
  IdleConnectionTicks = 3600;
  Form->TmrIdleConnectionTimer(nullptr);
  for (int i = 0; i < 10; ++i) Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(IdleConnectionTicks, 3611);
}

TEST_F(MainWindowTest, IdleWarningIsARealMessageBoxClosedWithOk) {
  Form->LinkWindowVisible = [] { return true; };
  TForm1::ProgramLink().ControllerConnected = true;
  IdleConnectionTicks = 3600;
  InjectKey(VK_RETURN, true);  // waits in the queue for the message box
  orvalin_test::Watched([&] { Form->TmrIdleConnectionTimer(nullptr); });
  EXPECT_EQ(IdleConnectionTicks, 0);
  EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
}

TEST_F(MainWindowTest, ClosingTheSummaryPanelRePlacesTheLegend) {
  // before a log is loaded the marker list is hidden whatever the view options say
  EXPECT_FALSE(Form->Panel4->Visible());
  EXPECT_EQ(Form->Chart1->MarginRight(), 10);
  Form->Panel4->SetVisible(true);
  Form->Panel3->SetVisible(true);
  Form->PlaceSummaryPanels();
  EXPECT_EQ(Form->Panel3->Top(), Form->Panel4->Top() + Form->Panel4->Height() + 2);
  EXPECT_EQ(Form->Panel4->Left(), Form->Chart1->Width() - Form->Panel4->Width() - 12);
  Form->Panel5Click(Form->Panel5);
  EXPECT_FALSE(Form->Panel3->Visible());
  EXPECT_EQ(Form->Panel4->Top(), Form->Chart1->Top() + 2);
  // the plot keeps clear of the strip the panel stands in
  EXPECT_EQ(Form->Chart1->MarginRight(), Form->Panel4->Width() + 12 + 10);
}


// ---- the chart: opening a log, navigation and the read-out ----

class MainChartTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Path = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_flight.log";
    logwriter::MakeFlightLog(logwriter::TarvoId).SaveToFile(Path);
  }
  void TearDown() override {
    std::remove(Path.c_str());
    MainWindowTest::TearDown();
  }
  void Open() {
    Form->OpenLogDialog = [this](std::string& Name) {
      Name = Path;
      return true;
    };
    Form->MOpen->Click();
    Pump();
  }
  // The chart's client area as painted on the window.
  std::vector<uint32_t> ChartPixels() {
    Form->Chart1->Repaint();
    Pump();
    const int w = Form->Chart1->Width(), h = Form->Chart1->Height();
    HDC dc = GetDC(Form->Chart1->Handle());
    std::vector<uint32_t> px;
    for (int y = 0; y < h; y += 1)
      for (int x = 0; x < w; x += 1) px.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    ReleaseDC(Form->Chart1->Handle(), dc);
    return px;
  }
  std::string Path;
};

TEST_F(MainChartTest, OpeningALogShowsItsCurvesInTheirColours) {
  // the Tarvo window's check boxes and colours decide which curves show, in which colour
  // four kinds: accelerations, altitude, attitude and angular rates
  for (int32_t k = 0; k < SettingsSeriesCount; ++k) {
    const int32_t s = SettingsSeriesKey(k).Series;
    Form->Settings.Tarvo.Series[size_t(k)].Checked = (s >= 4 && s <= 10) || (s >= 15 && s <= 17);
  }
  const int accZKey = 10;
  ASSERT_EQ(SettingsSeriesKey(accZKey).Series, lsAccZ);
  Form->Settings.Tarvo.Series[accZKey].Color = 0x00C08040;
  Open();
  EXPECT_EQ(Form->LogChart->Series(lsAccZ)->SeriesColor(), TColor(0x00C08040));
  // the twins' window has no GPS series: they stay hidden however the settings read
  EXPECT_FALSE(Form->LogChart->Series(lsAltGps)->Active());
  EXPECT_EQ(Form->Caption(), "Програмный комплекс \"Orvalin\" - " + Form->FlightLog.FileNamePart);
  EXPECT_EQ(LogModel, 1);
  TLineSeries* z = Form->LogChart->Series(lsAccZ);
  EXPECT_TRUE(z->Active());
  EXPECT_EQ(z->PointCount(), Form->FlightLog.LogPointCount());
  EXPECT_TRUE(Form->Chart1->Legend.Visible());
  EXPECT_TRUE(Form->Chart1->BottomAxis()->Visible());
  // the undo-zoom fitting: the time axis shows the data and 2 % of its span either side
  const float span = Form->LogChart->DataRange[1] - Form->LogChart->DataRange[0];
  EXPECT_NEAR(Form->Chart1->BottomAxis()->Minimum(), Form->LogChart->DataRange[0] - span / 50, 1e-3);
  EXPECT_NEAR(Form->Chart1->BottomAxis()->Maximum(), Form->LogChart->DataRange[1] + span / 50, 1e-3);
  // the zero line runs over the whole time axis
  EXPECT_EQ(Form->LogChart->Series(lsZeroLine)->PointCount(), 2);
  const std::vector<uint32_t> px = ChartPixels();
  auto count = [&](TColor c) {
    return std::count(px.begin(), px.end(), ColorToRGB(c));
  };
  int shown = 0;
  for (int i = 4; i <= 26; ++i)
    if (Form->LogChart->Series(TLogSeriesIndex(i))->Active() &&
        Form->LogChart->Series(TLogSeriesIndex(i))->YValues()->Spread() > 0) {
      EXPECT_GT(count(Form->LogChart->Series(TLogSeriesIndex(i))->SeriesColor()), 20) << i;
      ++shown;
    }
  EXPECT_GE(shown, 4);
}

TEST_F(MainChartTest, TheSummaryPanelsStandBesideThePlotNotOverIt) {
  Form->Settings.View.ViewMarker = true;
  Form->Settings.View.ViewListMarker = true;
  Form->Settings.View.ViewWndResult = true;
  Open();
  // the summary shows once a calculation filled it
  Form->edt1->SetText("1,000");
  Form->kEdit1->SetText("0,100");
  Form->kButton5->Click();
  ASSERT_TRUE(Form->Panel3->Visible());
  ASSERT_TRUE(Form->Panel4->Visible());
  Form->Chart1->Repaint();
  Form->Repaint();
  Pump();
  const TRect plot = Form->Chart1->ChartRect;
  ASSERT_GT(plot.Width(), 100);
  // what the screen shows, in the main window's coordinates
  RECT frame{};
  GetWindowRect(Form->Handle(), &frame);
  POINT origin{0, 0};
  ClientToScreen(Form->Chart1->Handle(), &origin);
  auto shown = [&](int X, int Y) {
    uint32_t p = 0;
    Display->ShownPixel(Form->Handle(), origin.x - frame.left + X, origin.y - frame.top + Y, &p);
    return p & 0xFFFFFF;
  };
  // the colour the panel shows (the skin's, while the main window's skin manager is active)
  const uint32_t c = ColorToRGB(skin::QueryControlColor(Form->Panel4));  // the display's pixels are 0xRRGGBB
  const uint32_t panel = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  auto panelPixels = [&](const TRect& R) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += shown(x, y) == panel;
    return n;
  };
  for (TPanel* p : {Form->Panel4, Form->Panel3}) {
    const TRect r(p->Left(), p->Top(), p->Left() + p->Width(), p->Top() + p->Height());
    EXPECT_GT(panelPixels(r), r.Width() * r.Height() / 4) << p->Name();  // the panel is on screen
    EXPECT_LE(r.Right, Form->Chart1->Width());
    EXPECT_TRUE(r.Left >= plot.Right || r.Bottom <= plot.Top) << p->Name();
  }
  EXPECT_EQ(panelPixels(plot), 0);
  // the legend, too, takes its room above the plot
  EXPECT_LE(Form->Chart1->Legend.Bounds.Bottom, plot.Top);
}

TEST_F(MainChartTest, WithoutSummaryPanelsThePlotRunsToTheChartEdgeAndOnlyTheRightPanelScrolls) {
  Form->Settings.View.ViewMarker = false;
  Form->Panel3->SetVisible(false);
  Open();
  ASSERT_FALSE(Form->Panel3->Visible());
  ASSERT_FALSE(Form->Panel4->Visible());
  Form->Chart1->Repaint();
  Pump();
  // no strip is kept for a panel that does not show
  EXPECT_EQ(Form->Chart1->MarginRight(), 10);
  EXPECT_GE(Form->Chart1->ChartRect.Right, Form->Chart1->Width() - 30);
  // the chart, the toggle and the right panel fit the window: the window itself never scrolls
  for (TControl* c : std::initializer_list<TControl*>{Form->Chart1, Form->SpeedButton1, Form->kScrollBox1}) {
    EXPECT_LE(c->Left() + c->Width(), Form->ClientWidth()) << c->Name();
    EXPECT_LE(c->Top() + c->Height(), Form->ClientHeight()) << c->Name();
  }
  EXPECT_FALSE(GetWindowLongA(Form->Handle(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
  // the toggle stands between the chart and the right panel
  EXPECT_GE(Form->SpeedButton1->Left(), Form->Chart1->Left() + Form->Chart1->Width());
  EXPECT_LE(Form->SpeedButton1->Left() + Form->SpeedButton1->Width(), Form->kScrollBox1->Left());
  // the right panel's content is taller than the panel: its own bar shows, at the top
  ASSERT_TRUE(Form->kScrollBox1->VertScrollBar()->IsScrollBarVisible());
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(Form->kScrollBox1->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(si.nMax + 1, Form->PanelCgf->Height());
  EXPECT_EQ(int(si.nPage), Form->kScrollBox1->ClientHeight() + 1);
  // hiding the right panel gives the chart its room, still inside the window
  Form->SpeedButton1Click(Form->SpeedButton1);
  EXPECT_LE(Form->Chart1->Left() + Form->Chart1->Width(), Form->ClientWidth());
  EXPECT_FALSE(GetWindowLongA(Form->Handle(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(MainChartTest, AnUnreadableFileChangesNothing) {
  Open();
  const int points = Form->LogChart->Series(lsAccZ)->PointCount();
  const std::string caption = Form->Caption();
  std::string shown;
  Form->ShowLoadError = [&](const std::string& Text) { shown = Text; };
  Path = "/nonexistent/folder/x.log";
  Open();
  EXPECT_NE(shown.find("Не удалось открыть файл лога"), std::string::npos);
  EXPECT_EQ(Form->LogChart->Series(lsAccZ)->PointCount(), points);
  EXPECT_EQ(Form->Caption(), caption);
}

TEST_F(MainChartTest, ZoomUndoPanAndWheelChangeTheTimeAxis) {
  Open();
  TChart* c = Form->Chart1;
  TChartAxis* b = c->BottomAxis();
  ChartPixels();
  const double lo = b->Minimum(), hi = b->Maximum();
  const TRect r = c->ChartRect;
  // a rectangle zoom to the middle of the chart
  const int x0 = r.Left + r.Width() / 4, x1 = r.Left + r.Width() / 2;
  c->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, r.Top + 20));
  c->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, r.Bottom - 20));
  c->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x1, r.Bottom - 20));
  EXPECT_NEAR(b->Minimum(), b->AxisPixelToValue(x0), 1e-6 + (hi - lo) / r.Width());
  EXPECT_LT(b->Maximum() - b->Minimum(), (hi - lo) / 3);
  const double zoomedSpan = b->Maximum() - b->Minimum();
  // undo brings back the fitted ranges
  c->UndoZoom();
  EXPECT_NEAR(b->Minimum(), lo, 1e-3);
  EXPECT_NEAR(b->Maximum(), hi, 1e-3);
  // the wheel zooms the time axis about the cursor by 5 %
  ChartPixels();
  Form->LogChart->LastMouseX = (r.Left + r.Right) / 2;
  const double p = Form->LogChart->Series(lsAccZ)->HorizPixelToValue(Form->LogChart->LastMouseX);
  Form->ChartMouseWheel(120, false);
  EXPECT_NEAR(b->Maximum(), p + (hi - p) * 0.95, 1e-6);
  EXPECT_NEAR(b->Minimum(), p - (p - lo) * 0.95, 1e-6);
  // zooming out never shows more than 5 % of the data span past the data's end
  for (int i = 0; i < 40; ++i) Form->ChartMouseWheel(-120, false);
  const float S = Form->LogChart->DataRange[1] - Form->LogChart->DataRange[0];
  EXPECT_GT(b->Maximum(), Form->LogChart->DataRange[1] + S / 20);
  const double stopped = b->Maximum();
  Form->ChartMouseWheel(-120, false);
  EXPECT_EQ(b->Maximum(), stopped);
  EXPECT_NEAR(b->Minimum(), Form->LogChart->DataRange[0] - S / 20, 1e-3);
  // panning with the right button moves the time axis with the mouse, within the data
  c->ZoomToValues(0, 1, lo + (hi - lo) / 4, lo + (hi - lo) / 2, c->LeftAxis()->Minimum(), c->LeftAxis()->Maximum(), 0, 1);
  ChartPixels();
  const double before = b->Minimum();
  const int y = (r.Top + r.Bottom) / 2, x = (r.Left + r.Right) / 2;
  c->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
  EXPECT_TRUE(Form->LogChart->RightButtonHeld);
  c->Perform(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x - 30, y));
  EXPECT_GT(b->Minimum(), before);
  EXPECT_NEAR(b->Maximum() - b->Minimum(), zoomedSpan * 0 + (hi - lo) / 4, 1e-6);
  c->Perform(WM_RBUTTONUP, 0, MAKELPARAM(x - 30, y));
  EXPECT_FALSE(Form->LogChart->RightButtonHeld);
}

TEST_F(MainChartTest, ReadOutShowsTheValueUnderTheCursor) {
  Open();
  ChartPixels();
  TLineSeries* alt = Form->LogChart->Series(lsAltBaro);
  ASSERT_TRUE(alt->Active());
  // one curve shown: no other curve's value can replace its read-out
  for (int k = 4; k <= 26; ++k)
    if (k != lsAltBaro) Form->LogChart->Series(TLogSeriesIndex(k))->SetActive(false);
  ChartPixels();
  // the highest point of the barometric altitude
  int best = 0;
  for (int i = 0; i < alt->PointCount(); ++i)
    if (alt->PointY(i) > alt->PointY(best)) best = i;
  const int x = alt->PointScreenX(best), y = alt->PointScreenY(best);
  Form->Chart1MouseMove(Form->Chart1, TShiftState{}, x, y);
  const int i = int(std::nearbyint(alt->HorizPixelToValue(x)));
  EXPECT_TRUE(Form->ReadOutFound);
  EXPECT_EQ(Form->ReadOutText, FormatFixedComma(2, alt->PointY(i)) + "м");
  // far from every curve nothing is read
  Form->Chart1MouseMove(Form->Chart1, TShiftState{}, x, Form->Chart1->ChartRect.Top + 1);
  EXPECT_EQ(Form->ReadOutText.empty(), !Form->ReadOutFound);
  // the time labels read minutes, seconds and hundredths
  std::string label = "6025";
  Form->Chart1->OnGetAxisLabel(Form->Chart1->BottomAxis(), nullptr, -1, label);
  EXPECT_EQ(label, "01:00,25");
}

// ---- the right panel: markers and the motor group ----

class MarkerTest : public MainChartTest {
 protected:
  void SetUp() override {
    MainChartTest::SetUp();
    Open();
    ChartPixels();  // one drawing pass: the axes know their pixels
  }
  TChart* C() { return Form->Chart1; }
  int PlotMidY() { return (C()->ChartRect.Top + C()->ChartRect.Bottom) / 2; }
  void Move(int X, int Y, WPARAM Keys = 0) { C()->Perform(WM_MOUSEMOVE, Keys, MAKELPARAM(X, Y)); }
  void Press(int X, int Y) { C()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y)); }
  void Release(int X, int Y) { C()->Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y)); }
  // The X of a vertical marker curve's line, or -1 when it holds no line.
  double LineX(int Curve) {
    TLineSeries* s = Form->LogChart->Series(TLogSeriesIndex(Curve));
    if (s->PointCount() != 2 || s->PointX(0) != s->PointX(1)) return -1;
    return s->PointX(0);
  }
};

TEST_F(MarkerTest, TheStartMarkerFollowsTheMouseIsFixedByAClickAndDraggedAgain) {
  Form->chk1->SetChecked(true);
  EXPECT_TRUE(Form->LogChart->Series(lsStartMarker)->Active());
  EXPECT_EQ(Form->PlacingMode, TForm1::mkStart);
  const TRect r = C()->ChartRect;
  const int x1 = r.Left + r.Width() / 3, y = PlotMidY();
  Move(x1, y);
  const float t1 = Form->CursorTime;
  EXPECT_EQ(LineX(0), t1);
  EXPECT_EQ(Form->LogChart->StartMarkerTime, t1);
  EXPECT_EQ(Form->kMaskEdit1->Text(), FormatTimeText(int(t1)));
  // placing: the line spans the left axis and half of its span more at each end
  const double lo = C()->LeftAxis()->Minimum(), hi = C()->LeftAxis()->Maximum(), p = std::fabs(hi - lo);
  EXPECT_NEAR(Form->LogChart->Series(lsStartMarker)->PointY(0), lo - p / 2, 1e-3);
  EXPECT_NEAR(Form->LogChart->Series(lsStartMarker)->PointY(1), hi + p / 2, 1e-3);
  // the cursor over the line is the split cursor and the rectangle zoom is off (the shape
  // is chosen before the line follows, so the next move finds it)
  Move(x1, y);
  EXPECT_EQ(C()->Cursor(), crHSplit);
  EXPECT_FALSE(C()->Zoom.Allow);
  // a click fixes it: moving on leaves it where it was clicked
  Press(x1, y);
  Release(x1, y);
  EXPECT_EQ(Form->PlacingMode, TForm1::mkNone);
  EXPECT_TRUE(Form->chk1->Checked());
  Move(x1 + 80, y);
  EXPECT_EQ(LineX(0), t1);
  EXPECT_EQ(C()->Cursor(), crDefault);
  EXPECT_TRUE(C()->Zoom.Allow);
  // pressing near the line grabs it; releasing leaves it at the release point
  Move(x1 + 1, y);
  Press(x1 + 1, y);
  EXPECT_TRUE(Form->MarkerDragFlags[0]);
  Move(x1 + 60, y, MK_LBUTTON);
  const float t2 = Form->CursorTime;
  EXPECT_GT(t2, t1);
  EXPECT_EQ(LineX(0), t2);
  Release(x1 + 60, y);
  EXPECT_FALSE(Form->MarkerDragFlags[0]);
  EXPECT_EQ(LineX(0), t2);
  EXPECT_EQ(Form->LogChart->StartMarkerTime, t2);
  // dragged left of the log's start, it stops at time 0
  Move(x1 + 60, y);
  Press(x1 + 60, y);
  Move(r.Left + 1, y, MK_LBUTTON);
  ASSERT_LT(Form->CursorTime, 0);
  EXPECT_EQ(LineX(0), 0);
  EXPECT_EQ(Form->LogChart->StartMarkerTime, 0);
  Release(r.Left + 1, y);
}

TEST_F(MarkerTest, ChoosingOneMarkerUnchecksTheOthersAndLevelMarkersFollowTheValue) {
  Form->chk2->SetChecked(true);
  Form->CheckBox1->SetChecked(true);
  EXPECT_FALSE(Form->chk2->Checked());
  EXPECT_EQ(Form->PlacingMode, TForm1::mkLevel1);
  const TRect r = C()->ChartRect;
  const int y = r.Top + r.Height() / 4;
  Move((r.Left + r.Right) / 2, y);
  Press((r.Left + r.Right) / 2, y);
  Release((r.Left + r.Right) / 2, y);
  TLineSeries* s = Form->LogChart->Series(lsLevelMarker1);
  ASSERT_EQ(s->PointCount(), 2);
  EXPECT_EQ(Form->LogChart->LevelMarker1, Form->CursorValue);
  EXPECT_EQ(s->PointY(0), Form->CursorValue);
  EXPECT_EQ(s->PointY(1), Form->CursorValue);
  EXPECT_EQ(s->PointX(0), C()->BottomAxis()->Minimum());
  EXPECT_EQ(s->PointX(1), C()->BottomAxis()->Maximum());
  // the wheel zooms the time axis; the level line is redrawn over the new time span
  Form->LogChart->LastMouseX = (r.Left + r.Right) / 2;
  Form->ChartMouseWheel(120, false);
  EXPECT_EQ(s->PointX(1), C()->BottomAxis()->Maximum());
  EXPECT_EQ(s->PointY(0), Form->LogChart->LevelMarker1);
}

TEST_F(MarkerTest, MarkersAreDrawnWhereTheyStandWithTheirCaptions) {
  Form->chk1->SetChecked(true);
  Form->LogChart->StartMarkerTime = 300;
  Form->chk2->SetChecked(true);
  Form->LogChart->EndMarkerTime = 600;
  Form->CheckBox1->SetChecked(true);
  Form->LogChart->LevelMarker1 = float((C()->LeftAxis()->Minimum() + C()->LeftAxis()->Maximum()) / 2);
  Form->LogChart->Series(lsLevelMarker1)
      ->AddPointXY(1, Form->LogChart->LevelMarker1);  // a level marker is redrawn only once placed
  Form->LogChart->RedrawMarkerLines();
  const std::vector<uint32_t> px = ChartPixels();
  const int w = C()->Width();
  auto at = [&](int X, int Y) { return px[size_t(Y * w + X)]; };
  const TRect r = C()->ChartRect;
  struct Case {
    int Curve;
    bool Vertical;
  } cases[] = {{0, true}, {1, true}, {2, false}};
  for (const Case& k : cases) {
    TLineSeries* s = Form->LogChart->Series(TLogSeriesIndex(k.Curve));
    const uint32_t colour = ColorToRGB(s->SeriesColor());
    int n = 0;
    if (k.Vertical) {
      const int x = s->PointScreenX(0);
      for (int y = r.Top + 1; y < r.Bottom - 1; ++y) n += at(x, y) == colour;
      EXPECT_GT(n, r.Height() * 3 / 4) << k.Curve;
    } else {
      const int y = s->PointScreenY(0);
      for (int x = r.Left + 1; x < r.Right - 1; ++x) n += at(x, y) == colour;
      EXPECT_GT(n, r.Width() / 2) << k.Curve;
    }
  }
  EXPECT_EQ(ColorToRGB(Form->LogChart->Series(lsStartMarker)->SeriesColor()), ColorToRGB(TColor(0x0080FF)));
  // the captions: black text on a white box right of each time line, below the legend
  for (int curve : {0, 1}) {
    const int x = Form->LogChart->Series(TLogSeriesIndex(curve))->PointScreenX(0);
    const int top = C()->Legend.BoundsHeight() + 6;
    int black = 0, box = 0;
    for (int y = top; y < top + 14; ++y)
      for (int dx = 2; dx < 40; ++dx) {
        black += at(x + dx, y) == 0;
        box += at(x + dx, y) == 0xFFFFFE;
      }
    EXPECT_GT(black, 20) << curve;
    EXPECT_GT(box, 50) << curve;
  }
  // the level marker's tick on the left axis, in its colour
  const int a = C()->LeftAxis()->PosAxis, y = Form->LogChart->Series(lsLevelMarker1)->PointScreenY(1) - 1;
  EXPECT_EQ(at(a + 4, y), ColorToRGB(TColor(0x414141)));
}

TEST_F(MarkerTest, TheLogsZeroAccelerationAndTenPointStartGetTicks) {
  TLineSeries* alt = Form->LogChart->Series(lsAltBaro);
  const int32_t zero = Form->FlightLog.ZeroAccelPoint, slow = Form->FlightLog.FirstSlowPoint;
  ASSERT_TRUE(alt->Active());
  ASSERT_TRUE(Form->LogChart->Series(lsAccZ)->Active());
  ASSERT_GT(zero, 0);
  ASSERT_GT(slow, 0);
  ASSERT_LT(slow, alt->PointCount());
  const std::vector<uint32_t> px = ChartPixels();
  const int w = C()->Width();
  auto black = [&](int X, int Y) { return px[size_t(Y * w + X)] == 0; };
  struct Case {
    const char* Name;
    int X, Y;
    bool Horizontal;
  } cases[] = {{"zero acceleration", alt->PointScreenX(zero), alt->PointScreenY(zero), true},
               {"ten-point records", alt->PointScreenX(slow), alt->PointScreenY(0), false}};
  for (const Case& c : cases) {
    int n = 0;
    for (int d = -7; d <= 7; ++d)
      for (int t : {0, 1}) n += c.Horizontal ? black(c.X + d, c.Y + t) : black(c.X + t, c.Y + d);
    EXPECT_GE(n, 28) << c.Name;  // two lines of 16 pixels, the curve may cross them
  }
}

TEST_F(MarkerTest, AStartMarkerAtTimeZeroHasNoCaption) {
  auto captionPixels = [&] {
    const std::vector<uint32_t> px = ChartPixels();
    const int x = Form->LogChart->Series(lsStartMarker)->PointScreenX(0), w = C()->Width(),
              top = C()->Legend.BoundsHeight() + 6;
    int box = 0;
    for (int y = top; y < top + 14; ++y)
      for (int dx = 2; dx < 40; ++dx) box += px[size_t(y * w + x + dx)] == 0xFFFFFE;
    return box;
  };
  Form->chk1->SetChecked(true);
  Form->LogChart->StartMarkerTime = 0;
  Form->LogChart->RedrawMarkerLines();
  EXPECT_EQ(captionPixels(), 0);
  Form->LogChart->StartMarkerTime = 1;
  Form->LogChart->RedrawMarkerLines();
  EXPECT_GT(captionPixels(), 50);
}

TEST_F(MarkerTest, UpDownStepsAndTheTimeBetweenTheMarkers) {
  Form->Settings.View.ZeroMarker = false;
  Form->LogChart->StartMarkerTime = 1;
  Form->LogChart->EndMarkerTime = 250;
  bool allow = true;
  Form->kUpDown1ChangingEx(Form->kUpDown1, allow, 0, TUpDownDirection::updDown);
  EXPECT_EQ(Form->LogChart->StartMarkerTime, 0);
  Form->kUpDown1ChangingEx(Form->kUpDown1, allow, 0, TUpDownDirection::updDown);
  EXPECT_EQ(Form->LogChart->StartMarkerTime, 0);  // not below 0
  Form->kUpDown1ChangingEx(Form->kUpDown1, allow, 0, TUpDownDirection::updUp);
  EXPECT_EQ(Form->LogChart->StartMarkerTime, 1);
  EXPECT_EQ(LineX(0), 1);
  Form->kUpDown2ChangingEx(Form->kUpDown2, allow, 0, TUpDownDirection::updUp);
  EXPECT_EQ(Form->LogChart->EndMarkerTime, 251);
  EXPECT_EQ(Form->kMaskEdit1->Text(), "00:00,01");
  EXPECT_EQ(Form->kMaskEdit2->Text(), "00:02,51");
  EXPECT_EQ(Form->Label5->Caption(), "00:02,50");
  // with the origin at the start marker (12.34 s) an end marker at 20.00 s reads 7.66 s
  Form->Settings.View.ZeroMarker = true;
  Form->LogChart->StartMarkerTime = 1234;
  Form->LogChart->TimeOrigin = 1234;
  Form->LogChart->EndMarkerTime = 2000;
  Form->RefreshMarkerTimes();
  EXPECT_EQ(Form->kMaskEdit1->Text(), "00:00,00");
  EXPECT_EQ(Form->kMaskEdit2->Text(), "00:07,66");
  EXPECT_EQ(Form->Label5->Caption(), "00:07,66");
  // typing into the start edit keeps it at zero
  char32_t key = U'7';
  Form->kMaskEdit1KeyPress(Form->kMaskEdit1, key);
  EXPECT_EQ(key, U'0');
  // the time labels count from the origin
  std::string label = "950";
  Form->LogChart->TimeOrigin = 1000;
  Form->Chart1->OnGetAxisLabel(C()->BottomAxis(), nullptr, -1, label);
  EXPECT_EQ(label, "-00:00,50");
}

TEST_F(MarkerTest, ATypedTimeBeyondTheTimeAxisIsReplacedByItsEnd) {
  const int shown = ctlwin::Balloons().LastShown().Count;
  const int end = int(std::nearbyint(C()->BottomAxis()->Maximum()));
  ASSERT_LT(end, 99 * 6000);
  Form->kMaskEdit2->SetText("99:00,00");
  WORD key = '0';
  Form->kMaskEdit2KeyUp(Form->kMaskEdit2, key, TShiftState{});
  EXPECT_EQ(ctlwin::Balloons().LastShown().Count, shown + 1);
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text,
            "*Введено не допустимое значение времени\rдопутимое значение от 00:00,00 до " + FormatTimeText(end));
  EXPECT_EQ(ctlwin::Balloons().LastShown().Template, "Red");
  EXPECT_EQ(Form->kMaskEdit2->Text(), FormatTimeText(end));
  EXPECT_EQ(Form->LogChart->EndMarkerTime, end);
  // the typed shape: one and a half times the left axis's ends
  EXPECT_EQ(LineX(1), end);
  EXPECT_NEAR(Form->LogChart->Series(lsEndMarker)->PointY(0), 1.5 * C()->LeftAxis()->Minimum(), 1e-3);
  EXPECT_NEAR(Form->LogChart->Series(lsEndMarker)->PointY(1), 1.5 * C()->LeftAxis()->Maximum(), 1e-3);
  // a time inside the axis is taken as it stands
  Form->kMaskEdit2->SetText("00:01,50");
  Form->kMaskEdit2KeyUp(Form->kMaskEdit2, key, TShiftState{});
  EXPECT_EQ(ctlwin::Balloons().LastShown().Count, shown + 1) << "no balloon for a time inside the axis";
  EXPECT_EQ(Form->LogChart->EndMarkerTime, 150);
  EXPECT_EQ(Form->Label5->Caption(), "00:01,50");
  // a digit above 5 at the tens of the seconds becomes 5
  Form->kMaskEdit2->SetSelStart(3);
  char32_t c = U'8';
  Form->kMaskEdit2KeyPress(Form->kMaskEdit2, c);
  EXPECT_EQ(c, U'5');
}

TEST_F(MarkerTest, DeletingMarkersAndOpeningALogClearThemAReloadKeepsThem) {
  Form->chk1->SetChecked(true);
  Form->LogChart->StartMarkerTime = 120;
  Form->chk2->SetChecked(true);
  Form->LogChart->EndMarkerTime = 240;
  Form->LogChart->RedrawMarkerLines();
  Form->btn3Click(Form->btn3);
  EXPECT_EQ(Form->kMaskEdit1->Text(), "00:00,00");
  EXPECT_EQ(Form->kMaskEdit2->Text(), "00:00,00");
  EXPECT_FALSE(Form->LogChart->Series(lsStartMarker)->Active());
  EXPECT_FALSE(Form->LogChart->Series(lsEndMarker)->Active());
  EXPECT_FALSE(Form->chk2->Checked());
  // a later zoom redraws the lines but they stay hidden
  Form->LogChart->LastMouseX = (C()->ChartRect.Left + C()->ChartRect.Right) / 2;
  Form->ChartMouseWheel(120, false);
  EXPECT_FALSE(Form->LogChart->Series(lsStartMarker)->Active());
  // a reload after a display-settings change keeps the markers, opening through the menu not
  Form->CheckBox2->SetChecked(true);
  Form->LogChart->LevelMarker2 = 5;
  Form->LogChart->Series(lsLevelMarker2)->AddPointXY(1, 5);
  Form->DisplaySettingsChanged = true;
  Form->LoadLogFile(Path);
  EXPECT_TRUE(Form->LogChart->Series(lsLevelMarker2)->Active());
  EXPECT_EQ(Form->LogChart->LevelMarker2, 5);
  EXPECT_FALSE(Form->DisplaySettingsChanged);
  Open();
  EXPECT_FALSE(Form->LogChart->Series(lsLevelMarker2)->Active());
  EXPECT_EQ(Form->LogChart->Series(lsLevelMarker2)->PointCount(), 0);
  EXPECT_FALSE(Form->CheckBox2->Checked());
  EXPECT_EQ(Form->LogChart->LevelMarker2, 0);
}

TEST_F(MainWindowTest, TheEventMarkerListHoldsTenRows) {
  for (int n = 1; n <= 11; ++n) Form->AddMarkerRow("Событие " + std::to_string(n), TColor(0x010000 * n));
  EXPECT_EQ(Form->MarkerListCount, 10);
  EXPECT_EQ(Form->Panel4->Height(), 179);
  EXPECT_EQ(Form->MarkerTexts[9]->Caption(), "Событие 10");
  EXPECT_EQ(Form->PanMarkerTexts[9]->Caption(), "Событие 10");
  EXPECT_EQ(Form->PanMarkerColors[9]->Color(), TColor(0x0A0000));
  EXPECT_TRUE(Form->MarkerColors[9]->Visible());
  // every row lies inside the panel's height
  EXPECT_LE(Form->PanMarkerTexts[9]->Top() + Form->PanMarkerTexts[9]->Height(), Form->Panel4->Height());
  Form->ClearMarkerList();
  EXPECT_EQ(Form->MarkerListCount, 0);
  EXPECT_EQ(Form->Panel4->Height(), 20);
  for (int n = 0; n < 10; ++n) {
    EXPECT_FALSE(Form->MarkerTexts[size_t(n)]->Visible());
    EXPECT_FALSE(Form->PanMarkerColors[size_t(n)]->Visible());
  }
}

// Under the program's skin the rows' colour swatches still show their own colours: a borderless
// skinned panel would otherwise take a skin face and every event would look alike.
TEST_F(MainWindowTest, UnderTheProgramSkinTheMarkerSwatchesShowTheirColours) {
  skin::TkSkinManager Manager;
  Manager.InternalSkins.Add("orvalin", std::string(FindEmbeddedAsset("skins/orvalin.ksz")));
  Manager.SetSkinDirectory("/nonexistent-skin-dir");
  Manager.SetSkinName("orvalin");
  Manager.SetActive(true);
  ASSERT_TRUE(Manager.Active());
  Form->RefreshMarkerListVisibility();
  const TColor colours[] = {TColor(0x0000FF), TColor(0x00C000), TColor(0xFF0000)};
  for (TColor c : colours) Form->AddMarkerRow("Событие", c);
  Pump();
  RECT frame{};
  GetWindowRect(Form->Handle(), &frame);
  for (int n = 0; n < 3; ++n) {
    TControl* swatch = Form->MarkerColors[size_t(n)];
    ASSERT_TRUE(swatch->Visible());
    const TPoint at = swatch->ClientToScreen(TPoint(swatch->Width() / 2, swatch->Height() / 2));
    uint32_t p = 0;
    ASSERT_TRUE(Display->ShownPixel(Form->Handle(), at.X - frame.left, at.Y - frame.top, &p));
    const uint32_t c = ColorToRGB(colours[n]);  // the display's pixels are 0xRRGGBB
    EXPECT_EQ(p & 0xFFFFFF, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)) << n;
  }
}

TEST_F(MainWindowTest, TheRightPanelHoldsItsGroupsAboveTheMemoAndTogglesAway) {
  // every control of the panel stands inside PanelCgf, the groups above the memo
  for (TControl* c : std::initializer_list<TControl*>{Form->chk1, Form->kMaskEdit2, Form->Button5, Form->MarkerTexts[9],
                                                      Form->kButton5, Form->kRadioButton2}) {
    TPoint p = Form->PanelCgf->ScreenToClient(c->ClientToScreen(TPoint(0, 0)));
    EXPECT_GE(p.X, 0) << c->Name();
    EXPECT_LE(p.X + c->Width(), Form->PanelCgf->Width()) << c->Name();
    EXPECT_LE(p.Y + c->Height(), Form->kMemo1->Top()) << c->Name();
  }
  EXPECT_EQ(Form->kMaskEdit1->Text(), "00:00,00");
  EXPECT_TRUE(Form->kRadioButton1->Checked());
  EXPECT_EQ(Form->edt1->Text(), "0,000");
  // the window was made before this line reads the clock: on the same day, or the day before
  // when midnight fell between the two
  const int picked = int(Form->DateTimePicker1->Date()), today = int(Date());
  EXPECT_TRUE(picked == today || picked == today - 1) << picked << " " << today;
  // hidden, the panel shows none of its controls: the scroll box has no room left
  Form->SpeedButton1Click(Form->SpeedButton1);
  EXPECT_EQ(Form->kScrollBox1->Width(), 0);
  RECT box{};
  GetWindowRect(Form->kScrollBox1->Handle(), &box);
  EXPECT_EQ(box.right - box.left, 0);
}

// A flight whose Z acceleration is 1 g on the pad, 5 g from sample 250 and -1 g from 350.
class MotorTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Path = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_motor.log";
    logwriter::TLogWriter w(logwriter::TarvoId);
    logwriter::WriteSettingsCopy(logwriter::TarvoId, w.Header());
    for (int k = 0; k < 500; ++k) {
      logwriter::TFullSample s;
      s.AccZ = k < 250 ? 1000 : (k < 350 ? 5000 : -1000);
      s.AltDm = k;
      w.AddFull(logwriter::Rate100Hz, s);
    }
    w.SaveToFile(Path);
    Form->WarningDialog = [this](const std::string& Text) {
      Warnings.push_back(Text);
      return IDOK;
    };
  }
  void TearDown() override {
    std::remove(Path.c_str());
    MainWindowTest::TearDown();
  }
  void Compute(const std::string& Rocket, const std::string& Fuel) {
    Form->edt1->SetText(Rocket);
    Form->kEdit1->SetText(Fuel);
    Form->kButton5Click(Form->kButton5);
  }
  std::string Path;
  std::vector<std::string> Warnings;
};

TEST_F(MotorTest, WarnsWithoutALogAndWithoutMasses) {
  Compute("1,000", "0,100");
  EXPECT_EQ(Warnings, std::vector<std::string>{"Внимание. График не загружен!"});
  Form->LoadLogFile(Path);
  struct Case {
    const char* Rocket;
    const char* Fuel;
    const char* Warning;
  } cases[] = {{"0,000", "0,100", "     Введите вес ракеты!     "},
               {"abc", "0,100", "     Введите вес ракеты!     "},
               {"1,000", "0", "     Введите вес топлива!     "}};
  for (const Case& c : cases) {
    Warnings.clear();
    Compute(c.Rocket, c.Fuel);
    EXPECT_EQ(Warnings, std::vector<std::string>{c.Warning}) << c.Rocket << " " << c.Fuel;
    EXPECT_EQ(Form->SummaryResultLabels[TForm1::mrBurnTime].Value->Caption(), "") << c.Rocket;
  }
}

TEST_F(MotorTest, ComputesTheBurnPlacesTheMarkersAndShowsTheResultsTwice) {
  // the Z acceleration as measured: no jump limit
  Form->Settings.Tarvo.Acc100On = false;
  Form->LoadLogFile(Path);
  Form->Edit1->SetText("17");
  Form->DateTimePicker1->SetDate(EncodeDate(2024, 5, 9));
  Compute("1,000", "0,100");
  ASSERT_TRUE(Warnings.empty());
  // the burn starts five samples before the first above 1100 mg, ends at the first below 0
  EXPECT_EQ(Form->LogChart->StartMarkerTime, 245);
  EXPECT_EQ(Form->LogChart->EndMarkerTime, 350);
  EXPECT_EQ(Form->kMaskEdit1->Text(), "00:02,45");
  EXPECT_EQ(Form->kMaskEdit2->Text(), "00:03,50");
  EXPECT_TRUE(Form->LogChart->Series(lsStartMarker)->Active());
  EXPECT_EQ(Form->LogChart->Series(lsStartMarker)->PointX(0), 245);
  EXPECT_NEAR(Form->LogChart->Series(lsEndMarker)->PointY(1), 1.5 * Form->Chart1->LeftAxis()->Maximum(), 1e-3);
  // peak: sample 251 at 5 g with the mass less six of its 105 steps of fuel
  auto& res = Form->MotorResultLabels;
  auto& sum = Form->SummaryResultLabels;
  EXPECT_EQ(res[TForm1::mrBurnTime].Value->Caption(), "1,05");
  EXPECT_EQ(res[TForm1::mrPeakThrust].Value->Caption(), "4,971");
  EXPECT_EQ(res[TForm1::mrPeakThrust].Unit->Caption(), "кг");
  EXPECT_EQ(res[TForm1::mrSpecImpulse].Unit->Caption(), "sec");
  EXPECT_EQ(res[TForm1::mrTotalImpulse].Unit->Caption(), "H*sec");
  for (int r = 0; r < TForm1::MotorRowCount; ++r) {
    EXPECT_EQ(sum[size_t(r)].Value->Caption(), res[size_t(r)].Value->Caption()) << r;
    EXPECT_FALSE(sum[size_t(r)].Value->Caption().empty()) << r;
    // each unit follows its value
    EXPECT_GT(sum[size_t(r)].Unit->Left(), sum[size_t(r)].Value->Left() + sum[size_t(r)].Value->Width()) << r;
    EXPECT_LE(sum[size_t(r)].Unit->Left() + sum[size_t(r)].Unit->Width(), Form->Panel3->Width()) << r;
  }
  EXPECT_EQ(Form->SumLaunchNo->Caption(), "17");
  EXPECT_EQ(Form->SumLaunchDate->Caption(), "09.05.2024");
  EXPECT_EQ(Form->SumRocketMass.Value->Caption(), "1,000");
  EXPECT_EQ(Form->SumFuelMass.Value->Caption(), "0,100");
  // newtons change only the thrusts and their unit
  const std::string impulse = res[TForm1::mrTotalImpulse].Value->Caption();
  Form->kRadioButton2->SetChecked(true);
  Form->MotorUnitClick(Form->kRadioButton2);
  EXPECT_EQ(res[TForm1::mrPeakThrust].Value->Caption(), "48,770");
  EXPECT_EQ(sum[TForm1::mrMeanThrust].Unit->Caption(), "Н");
  EXPECT_EQ(res[TForm1::mrTotalImpulse].Value->Caption(), impulse);
  EXPECT_EQ(res[TForm1::mrBurnTime].Value->Caption(), "1,05");
}

// The results belong to the log they were computed on: opening another log empties them in
// both places and hides the summary, and the time between the markers reads zero with them;
// reading the same log again with other display settings keeps them.
TEST_F(MotorTest, AnotherLogEmptiesTheResultsOfTheLastOne) {
  Form->Settings.View.ViewWndResult = true;
  Form->LoadLogFile(Path);
  Compute("1,000", "0,100");
  ASSERT_TRUE(Warnings.empty());
  ASSERT_TRUE(Form->Panel3->Visible());
  const std::string burn = Form->MotorResultLabels[TForm1::mrBurnTime].Value->Caption();
  ASSERT_NE(burn, "");
  EXPECT_EQ(Form->Label5->Caption(), FormatTimeText(Form->MotorResult.BurnEnd - Form->MotorResult.BurnStart))
      << "the time between the burn's markers";
  // the end marker typed in: the time between the markers follows
  Form->kMaskEdit2->SetText("00:04,00");
  WORD key = 0;
  Form->kMaskEdit2KeyUp(Form->kMaskEdit2, key, TShiftState{});
  EXPECT_NE(Form->Label5->Caption(), "00:00,00");
  Form->DisplaySettingsChanged = true;
  Form->LoadLogFile(Path);
  EXPECT_EQ(Form->SummaryResultLabels[TForm1::mrBurnTime].Value->Caption(), burn) << "the same log read again";
  Form->OpenLogDialog = [this](std::string& Name) {
    Name = Path;
    return true;
  };
  Form->MOpen->Click();
  for (const auto* labels : {&Form->MotorResultLabels, &Form->SummaryResultLabels})
    for (const TForm1::TResultLabel& l : *labels) EXPECT_EQ(l.Value->Caption(), "") << l.Value->Name();
  EXPECT_EQ(Form->SumLaunchDate->Caption(), "");
  EXPECT_FALSE(Form->Panel3->Visible());
  EXPECT_EQ(Form->Label5->Caption(), "00:00,00");
  EXPECT_EQ(Form->kMaskEdit1->Text(), "00:00,00");
}

TEST_F(MotorTest, TheResultsDoNotDependOnTheOneGCompensation) {
  Form->Settings.Tarvo.Acc100On = false;
  std::vector<std::string> shown[2];
  for (bool compensate : {false, true}) {
    Form->Settings.Tarvo.Compensate1g = compensate;
    Form->LoadLogFile(Path);
    ASSERT_EQ(Form->FlightLog.DisplaySettings.Compensate1g, compensate);
    Compute("1,000", "0,100");
    EXPECT_EQ(Form->LogChart->StartMarkerTime, 245) << compensate;
    EXPECT_EQ(Form->LogChart->EndMarkerTime, 350) << compensate;
    for (const auto& l : Form->MotorResultLabels) shown[compensate].push_back(l.Value->Caption());
  }
  EXPECT_TRUE(Warnings.empty());
  EXPECT_EQ(shown[0], shown[1]);
}

TEST_F(MotorTest, ALogWithoutABurnEndIsReportedNotDividedByZero) {
  // the acceleration never falls below zero: no end of the burn
  logwriter::TLogWriter w(logwriter::TarvoId);
  logwriter::WriteSettingsCopy(logwriter::TarvoId, w.Header());
  for (int k = 0; k < 300; ++k) {
    logwriter::TFullSample s;
    s.AccZ = k < 100 ? 1000 : 3000;
    w.AddFull(logwriter::Rate100Hz, s);
  }
  w.SaveToFile(Path);
  Form->LoadLogFile(Path);
  Compute("1,000", "0,100");
  EXPECT_EQ(Warnings, std::vector<std::string>{BurnEndNotFoundText});
  EXPECT_EQ(Form->MotorResultLabels[TForm1::mrMeanThrust].Value->Caption(), "");
  EXPECT_EQ(Form->LogChart->StartMarkerTime, 95);
}

// ---- what a user meets: the wheel, the focus, menus, bad files ----

TEST_F(MainChartTest, TheWheelWorksOverTheChartAndThePanelWhateverHasTheFocus) {
  Open();
  TChart* c = Form->Chart1;
  TChartAxis* b = c->BottomAxis();
  struct Case {
    const char* Name;
    TWinControl* Focused;
  } cases[] = {{"check box", Form->chk1}, {"edit", Form->Edit1}, {"mask edit", Form->kMaskEdit1}};
  for (const Case& k : cases) {
    c->UndoZoom();
    Form->kScrollBox1->VertScrollBar()->SetPosition(0);
    Pump();
    ASSERT_TRUE(k.Focused->CanFocus()) << k.Name;
    k.Focused->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), k.Focused->Handle()) << k.Name;
    const TRect r = c->ChartRect;
    const TPoint over = c->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    InjectMouseMove(POINT{over.X, over.Y});
    Pump();
    const double span = b->Maximum() - b->Minimum();
    const double left = c->LeftAxis()->Minimum();
    InjectMouseWheel(POINT{over.X, over.Y}, 120);
    Pump();
    // one wheel step zooms the time axis once, by 5 %, and leaves the value axes
    EXPECT_NEAR(b->Maximum() - b->Minimum(), span * 0.95, span * 1e-4) << k.Name;
    EXPECT_EQ(c->LeftAxis()->Minimum(), left) << k.Name;
    // over the right panel the wheel scrolls it 15 pixels
    ASSERT_TRUE(Form->kScrollBox1->VertScrollBar()->IsScrollBarVisible());
    const TPoint panel = Form->kScrollBox1->ClientToScreen(TPoint(40, 40));
    InjectMouseMove(POINT{panel.X, panel.Y});
    InjectMouseWheel(POINT{panel.X, panel.Y}, -120);
    Pump();
    EXPECT_EQ(Form->kScrollBox1->VertScrollBar()->Position(), 15) << k.Name;
  }
}

TEST_F(MainChartTest, AClickOnTheChartGivesItTheFocus) {
  Open();
  Form->Edit1->SetFocus();
  Pump();
  const TRect r = Form->Chart1->ChartRect;
  const TPoint at = Form->Chart1->ClientToScreen(TPoint((r.Left + r.Right) / 2, r.Top + 5));
  InjectMouseMove(POINT{at.X, at.Y});
  InjectMouseButton(POINT{at.X, at.Y}, TInputButton::Left, true);
  InjectMouseButton(POINT{at.X, at.Y}, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(GetFocus(), Form->Chart1->Handle());
  // the focused chart zooms the time axis once per wheel step and leaves the value axes
  TChartAxis* b = Form->Chart1->BottomAxis();
  const double span = b->Maximum() - b->Minimum(), left = Form->Chart1->LeftAxis()->Minimum();
  InjectMouseWheel(POINT{at.X, at.Y}, 120);
  Pump();
  EXPECT_NEAR(b->Maximum() - b->Minimum(), span * 0.95, span * 1e-4);
  EXPECT_EQ(Form->Chart1->LeftAxis()->Minimum(), left);
}

TEST_F(MainChartTest, TheTwinsNeverShowTheMorvinOnlyCurvesWhateverWasOpenedBefore) {
  // the Morvin window has the power voltage checked: it shows after a Morvin log only
  for (int32_t k = 0; k < SettingsSeriesCount; ++k)
    if (SettingsSeriesKey(k).Series == lsPowerVoltage) Form->Settings.Morvin.Series[size_t(k)].Checked = true;
  struct Case {
    const char* Name;
    std::vector<uint32_t> Opened;  // the last one is looked at
  } cases[] = {{"Tarvo first", {logwriter::TarvoId}},
               {"Selka first", {logwriter::SelkaId}},
               {"Tarvo after Morvin", {logwriter::MorvinId, logwriter::TarvoId}},
               {"Selka after Morvin", {logwriter::MorvinId, logwriter::SelkaId}}};
  for (const Case& k : cases) {
    TearDown();
    SetUp();
    for (int32_t i = 0; i < SettingsSeriesCount; ++i)
      if (SettingsSeriesKey(i).Series == lsPowerVoltage) Form->Settings.Morvin.Series[size_t(i)].Checked = true;
    for (uint32_t id : k.Opened) {
      logwriter::MakeFlightLog(id).SaveToFile(Path);
      Open();
    }
    for (int s : {13, 14, 19, 20, 21, 22, 23})
      EXPECT_FALSE(Form->LogChart->Series(TLogSeriesIndex(s))->Active()) << k.Name << " " << s;
    // the acceleration axis holds the accelerations only (a 5 g flight), not 8 V of battery
    TChartAxis* acc = Form->LogChart->Series(lsAccZ)->GetVertAxis();
    EXPECT_LT(acc->Maximum(), 7) << k.Name;
  }
  // a Morvin log shows what its window has checked
  logwriter::MakeFlightLog(logwriter::MorvinId).SaveToFile(Path);
  Open();
  EXPECT_TRUE(Form->LogChart->Series(lsPowerVoltage)->Active());
}

TEST_F(MainChartTest, EachValueAxisWearsTheColourOfItsLastShownCurve) {
  // accelerations X and Z shown, Y hidden: the axis takes Z's colour (the last shown of X, Y, Z);
  // the altitude axis takes the barometric altitude's colour
  for (int32_t k = 0; k < SettingsSeriesCount; ++k) {
    const int32_t s = SettingsSeriesKey(k).Series;
    Form->Settings.Tarvo.Series[size_t(k)].Checked = s == lsAccX || s == lsAccZ || s == lsAltBaro;
    if (s == lsAccX) Form->Settings.Tarvo.Series[size_t(k)].Color = 0x0000A000;
    if (s == lsAccZ) Form->Settings.Tarvo.Series[size_t(k)].Color = 0x00C08040;
    if (s == lsAltBaro) Form->Settings.Tarvo.Series[size_t(k)].Color = 0x004000C0;
  }
  Open();
  struct Case {
    int Curve;
    TColor Colour;
  } cases[] = {{lsAccZ, 0x00C08040}, {lsAltBaro, 0x004000C0}};
  for (const Case& k : cases) {
    TChartAxis* a = Form->LogChart->Series(TLogSeriesIndex(k.Curve))->GetVertAxis();
    ASSERT_TRUE(a->Visible()) << k.Curve;
    EXPECT_EQ(a->LabelsFont.Color(), k.Colour) << k.Curve;
    EXPECT_EQ(a->Title.Font.Color(), k.Colour) << k.Curve;
    EXPECT_EQ(a->Axis.Color(), k.Colour) << k.Curve;
    EXPECT_EQ(a->Ticks.Color(), k.Colour) << k.Curve;
    EXPECT_EQ(a->MinorTicks.Color(), k.Colour) << k.Curve;
  }
  ASSERT_NE(Form->LogChart->Series(lsAccZ)->GetVertAxis(), Form->LogChart->Series(lsAltBaro)->GetVertAxis());
}

TEST_F(MainChartTest, ARefusedRectangleZoomKeepsTheViewOfTheLogOpenedLast) {
  TChart* c = Form->Chart1;
  struct Ranges {
    std::vector<double> Lo, Hi;
  };
  auto ranges = [&] {
    Ranges r;
    std::vector<TChartAxis*> axes = {c->BottomAxis()};
    for (int k = 0; k < AxisSlotCount; ++k)
      if (Form->LogChart->AxisSlots.Slots[size_t(k)].InUse) axes.push_back(Form->LogChart->SlotAxis(k));
    for (TChartAxis* a : axes) {
      r.Lo.push_back(a->Minimum());
      r.Hi.push_back(a->Maximum());
    }
    return r;
  };
  // a rectangle without height shows less than every axis's zoom limit: it is refused
  auto refusedZoom = [&] {
    const TRect r = c->ChartRect;
    c->Zoom.X0 = r.Left + r.Width() / 4;
    c->Zoom.X1 = r.Left + r.Width() / 2;
    c->Zoom.Y0 = (r.Top + r.Bottom) / 2;
    c->Zoom.Y1 = c->Zoom.Y0;
    c->ZoomToRectangle();
  };
  struct Case {
    const char* Name;
    bool AcceptedBefore;  // a zoom of an earlier log was accepted
  } cases[] = {{"first zoom after start", false}, {"after another log's zoom", true}};
  for (const Case& k : cases) {
    if (k.AcceptedBefore) {
      Open();
      ChartPixels();
      c->ZoomToValues(0, 1, 100, 300, c->LeftAxis()->Minimum() / 2, c->LeftAxis()->Maximum() / 2, 0, 1);
      logwriter::TLogWriter other = logwriter::MakeFlightLog(logwriter::SelkaId);
      other.SaveToFile(Path);
    }
    Open();
    ChartPixels();
    const Ranges fitted = ranges();
    ASSERT_LT(fitted.Lo[1], fitted.Hi[1]) << k.Name;
    refusedZoom();
    const Ranges after = ranges();
    for (size_t i = 0; i < fitted.Lo.size(); ++i) {
      EXPECT_NEAR(after.Lo[i], fitted.Lo[i], 1e-3 * (fitted.Hi[i] - fitted.Lo[i])) << k.Name << " axis " << i;
      EXPECT_NEAR(after.Hi[i], fitted.Hi[i], 1e-3 * (fitted.Hi[i] - fitted.Lo[i])) << k.Name << " axis " << i;
    }
  }
}

TEST_F(MainChartTest, AFileWithoutLogDataIsRefusedAndTheChartKeepsTheFlight) {
  Open();
  ChartPixels();
  const std::string caption = Form->Caption();
  const int points = Form->LogChart->Series(lsAccZ)->PointCount();
  const int legend = Form->Chart1->Legend.CountItems();
  const double lo = Form->Chart1->BottomAxis()->Minimum(), hi = Form->Chart1->BottomAxis()->Maximum();
  std::string text;
  while (text.size() < 3000) text += "заметки о запуске 12 мая\n";
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {{"empty file", ""}, {"text file", text}, {"zeros", std::string(1024, '\0')}};
  for (const Case& k : cases) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << k.Bytes;
    std::vector<std::string> errors;
    Form->ShowLoadError = [&](const std::string& Text) { errors.push_back(Text); };
    Open();
    ASSERT_EQ(errors.size(), 1u) << k.Name;
    EXPECT_NE(errors[0].find("не является логом полета"), std::string::npos) << k.Name;
    EXPECT_EQ(Form->Caption(), caption) << k.Name;
    EXPECT_EQ(Form->LogChart->Series(lsAccZ)->PointCount(), points) << k.Name;
    EXPECT_EQ(Form->Chart1->Legend.CountItems(), legend) << k.Name;
    EXPECT_EQ(Form->Chart1->BottomAxis()->Minimum(), lo) << k.Name;
    EXPECT_EQ(Form->Chart1->BottomAxis()->Maximum(), hi) << k.Name;
    EXPECT_EQ(LogModel, 1) << k.Name;
  }
}

TEST_F(MainChartTest, ALogLongerThanTheStoreIsShownInPartWithAWarning) {
  // 40,001 pages of 25 short records: 1,000,025 records, 24 more than the store holds
  logwriter::TLogWriter w(logwriter::SelkaId);
  logwriter::TShortSample s;
  for (int i = 0; i < 1000025; ++i) w.AddShort(logwriter::Rate100Hz, s);
  w.SaveToFile(Path);
  std::vector<std::string> warnings;
  Form->ShowLoadWarning = [&](const std::string& Text) { warnings.push_back(Text); };
  Open();
  EXPECT_EQ(Form->FlightLog.RecordCount(), TSampleStore::Capacity);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("остальные записи не загружены"), std::string::npos);
  // a log that fits says nothing
  warnings.clear();
  logwriter::MakeFlightLog(logwriter::TarvoId).SaveToFile(Path);
  Open();
  EXPECT_TRUE(warnings.empty());
}

// A damaged log is shown as far as it could be read, and the user is told what was wrong; a
// whole log, and one with the few stray bytes a download leaves, say nothing.
TEST_F(MainChartTest, ADamagedLogIsShownWithAWordOnWhatWasWrong) {
  const std::vector<uint8_t> whole = logwriter::MakeFlightLog(logwriter::TarvoId, false).Bytes(1);
  logwriter::TLogWriter unknown(0x12345678);
  for (int i = 0; i < 20; ++i) unknown.AddFull(logwriter::Rate100Hz, logwriter::TFullSample{});
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Said;  // a part of the warning; null: none
  } cases[] = {
      {"whole", whole, nullptr},
      {"download rounding", [&] { auto b = whole; b.resize((b.size() + 49) / 50 * 50, 0xFF); return b; }(), nullptr},
      {"cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 300), "показана прочитанная часть"},
      {"unknown identifier", unknown.Bytes(1), "Неизвестный идентификатор лога 12345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(c.Bytes.data()), std::streamsize(c.Bytes.size()));
    std::vector<std::string> warnings, errors;
    Form->ShowLoadWarning = [&](const std::string& Text) { warnings.push_back(Text); };
    Form->ShowLoadError = [&](const std::string& Text) { errors.push_back(Text); };
    Open();
    EXPECT_TRUE(errors.empty());
    EXPECT_GT(Form->LogChart->Series(lsAccZ)->PointCount(), 10) << "what could be read is shown";
    if (!c.Said) {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.Said), std::string::npos) << warnings[0];
    }
  }
}

// The model a log's header names decides the settings its records are read with, before the
// first record; a log of a model the program does not know is read as the last log was.
TEST_F(MainChartTest, ALogOfAnUnknownModelIsReadWithTheLastLogsSettings) {
  Form->Settings.Tarvo.Compensate1g = true;
  std::vector<std::string> warnings;
  Form->ShowLoadWarning = [&](const std::string& Text) { warnings.push_back(Text); };
  logwriter::TFullSample one_g;
  one_g.AccZ = 1000;
  for (const uint32_t id : {logwriter::TarvoId, uint32_t(0x12345678)}) {
    SCOPED_TRACE(id);
    logwriter::TLogWriter w(id);
    for (int i = 0; i < 20; ++i) w.AddFull(logwriter::Rate100Hz, one_g);
    w.SaveToFile(Path);
    Open();
    EXPECT_EQ(Form->FlightLog.LogModel, lmTarvo);
    EXPECT_TRUE(Form->FlightLog.DisplaySettings.Compensate1g);
    EXPECT_EQ(Form->FlightLog.Store[1][sfAccZ], 0);  // 1 g less the compensated 1 g
    EXPECT_EQ(Form->LogChart->Series(lsAccZ)->PointY(0), 0);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("лог прочитан с текущими настройками"), std::string::npos) << warnings[0];
}

// Leaving the program with changed settings in a settings window asks that window's own close
// question first, over that window, whichever way the user leaves: "Выход", the close box, or the
// desktop's close (WM_DELETE_WINDOW). "Отмена", or "Да" with the save dialog cancelled, keeps the
// program running with the changes in place; "Нет" in each window gives them up and it ends.
TEST_F(MainWindowTest, LeavingWithChangedSettingsAsksEachWindowsQuestionAndCanBeCancelled) {
  skin::SetAnimationSleep([](int) {});  // the settings panels come without pauses
  struct TSleepBack {
    ~TSleepBack() { skin::SetAnimationSleep(nullptr); }
  } SleepBack;
  const std::string Question = "Настройки были изменены.\rСохранить настройки в файл?";
  std::vector<std::string> Asked;
  std::vector<HWND> AskedOver;  // the window each question's box belongs to
  int Answer = IDCANCEL;
  auto Hook = [&](ctlwin::TWindowPrompts& P) {
    P.Ask = [&](const std::string& Text, const std::string&, UINT) {
      Asked.push_back(Text);
      AskedOver.push_back(Application->DialogOwner());
      return Answer;
    };
    P.RunDialog = [](TOpenDialog&) { return false; };  // the save dialog cancelled
  };
  auto Change = [](ctlwin::TSettingsControls& F, const char* Field) {
    F.Value(Field)->SetValue(F.Value(Field)->Value() + 1);
  };
  struct TWindow {
    const char* Name;
    TForm* Form;
    ctlwin::TSettingsControls& Fields;
    const char* Field;                   // a value the user changes
    std::function<void()> ShowSettings;  // the window shown with its settings
    bool HasCancel = true;               // the first-stage question has no "Отмена"
  };
  auto* Selka = ctlwin::FindWindowOfClass<TForm14>();  // the one the program has (SetUp made it)
  ASSERT_NE(Selka, nullptr);
  auto* Tarvo = new TForm6(Application, TForm1::ProgramLink());
  auto* Morvin = new TForm12(Application, TForm1::ProgramLink());
  auto* FirstStage = new TForm18(Application);
  TWindow Windows[] = {
      {"Selka", Selka, Selka->Fields, "kDecimalSpinEdit13", [&] { Selka->Show(), Selka->btnCreate->Click(); }},
      {"Tarvo", Tarvo, Tarvo->Fields, "kDecimalSpinEdit14", [&] { Tarvo->Show(), Tarvo->ShowTarvoBlocks(false); }},
      {"Morvin", Morvin, Morvin->Fields, "kDecimalSpinEdit14", [&] { Morvin->Show(); }},
      {"first stage", FirstStage, FirstStage->Fields, "kDecimalSpinEdit14",
       [&] { FirstStage->Show(), FirstStage->btnCreate->Click(); }, false},
  };
  Hook(Selka->Prompts), Hook(Tarvo->Prompts), Hook(Morvin->Prompts), Hook(FirstStage->Prompts);
  auto* Exit = dynamic_cast<TMenuItem*>(Form->FindComponent("MExit"));
  ASSERT_NE(Exit, nullptr);
  const std::pair<const char*, std::function<void()>> Ways[] = {
      {"Выход", [&] { Exit->Click(); }},
      {"close box", [&] { PostMessageA(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"the desktop's close", [&] { InjectCloseRequest(Form->Handle()); }},
  };
  for (TWindow& W : Windows) {
    SCOPED_TRACE(W.Name);
    W.ShowSettings();
    Change(W.Fields, W.Field);
    const long double Changed = W.Fields.Value(W.Field)->Value();
    for (int Keep : W.HasCancel ? std::vector<int>{IDCANCEL, IDYES} : std::vector<int>{IDYES}) {
      SCOPED_TRACE(Keep == IDCANCEL ? "Отмена" : "Да, the save dialog cancelled");
      for (const auto& [Way, Leave] : Ways) {
        SCOPED_TRACE(Way);
        Asked.clear();
        AskedOver.clear();
        Answer = Keep;
        // the user is in the main window: a key pressed there last
        Form->SetFocus();
        InjectKey(VK_SHIFT, true);
        InjectKey(VK_SHIFT, false);
        Pump();
        Leave();
        Pump();
        EXPECT_FALSE(Application->Terminated());
        EXPECT_EQ(Asked, std::vector<std::string>{Question});
        EXPECT_EQ(AskedOver, std::vector<HWND>{W.Form->Handle()});
        EXPECT_TRUE(W.Form->Visible());
        EXPECT_TRUE(W.Fields.Modified);
        EXPECT_EQ(W.Fields.Value(W.Field)->Value(), Changed);
      }
    }
    W.Fields.Modified = false;
    W.Form->Hide();
    Pump();
  }
  // All four changed at once: each asks in turn, and "Нет" to each ends the program.
  for (TWindow& W : Windows) {
    W.ShowSettings();
    Change(W.Fields, W.Field);
  }
  Asked.clear();
  Answer = IDNO;
  Exit->Click();
  Pump();
  EXPECT_EQ(Asked, std::vector<std::string>(4, Question));
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(MainWindowTest, ExitClosesTheProgramAndTheSizeIsSavedUnlessMaximised) {
  struct Case {
    const char* Name;
    bool Maximised;
    int Width, Height;  // what settings.ini holds afterwards (-1: nothing)
  } cases[] = {{"restored", false, 1000, 650}, {"maximised", true, -1, -1}};
  for (const Case& k : cases) {
    TearDown();
    SetUp();
    Form->SetBounds(20, 20, 1000, 650);
    if (k.Maximised) SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    auto* exit = dynamic_cast<TMenuItem*>(Form->FindComponent("MExit"));
    ASSERT_NE(exit, nullptr);
    ASSERT_EQ(exit->Caption(), "Выход");
    exit->Click();
    Pump();
    EXPECT_TRUE(Application->Terminated()) << k.Name;
    TIniFile ini(SettingsPath);
    EXPECT_EQ(ini.ReadInteger("Form", "frmWidth", -1), k.Width) << k.Name;
    EXPECT_EQ(ini.ReadInteger("Form", "frmHeight", -1), k.Height) << k.Name;
  }
}

TEST_F(MainChartTest, AMorvinLogSavesTheWindowsRealSize) {
  Form->SetBounds(20, 20, 1000, 650);
  logwriter::MakeFlightLog(logwriter::MorvinId).SaveToFile(Path);
  Open();
  TIniFile ini(SettingsPath);
  EXPECT_EQ(ini.ReadInteger("Form", "frmWidth", -1), 1000);
  EXPECT_EQ(ini.ReadInteger("Form", "frmHeight", -1), 650);
}

// How often a file is written whole, as the file system reports it: a finished copy renamed
// over the file, or the file itself written and closed.
class TWholeFileWrites {
public:
  explicit TWholeFileWrites(const std::string& Path)
      : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), Name(Path.substr(Path.rfind('/') + 1)) {
    inotify_add_watch(Fd, Path.substr(0, Path.rfind('/')).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~TWholeFileWrites() { ::close(Fd); }
  // The writes since the last call.
  int Take() {
    int count = 0;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(Fd, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        count += e->len > 0 && Name == e->name;
        at += ssize_t(sizeof(inotify_event)) + e->len;
      }
    return count;
  }

private:
  int Fd;
  std::string Name;
};

// A user's action writes settings.ini once, whatever number of keys it sets: the folder the open
// dialog remembers, the Morvin save-all and the axes of the log's model together.
TEST_F(MainChartTest, EachActionWritesSettingsIniOnce) {
  {
    std::ofstream out(SettingsPath);  // sections of the user's own, kept by every write
    for (int i = 0; i < 2000; ++i) out << "[Mine" << i << "]\nk=" << i << "\n";
  }
  std::string folder = ::testing::TempDir();
  if (folder.back() != '/') folder += '/';
  folder += std::to_string(::getpid()) + "_logs";
  ::mkdir(folder.c_str(), 0755);
  const std::string morvin = folder + "/morvin.log", tarvo = folder + "/tarvo.log";
  logwriter::MakeFlightLog(logwriter::MorvinId).SaveToFile(morvin);
  logwriter::MakeFlightLog(logwriter::TarvoId).SaveToFile(tarvo);
  const std::string notes = folder + "/notes.log";
  std::ofstream(notes) << "not a log\n";
  std::string chosen;
  Form->RunFileDialog = [&](TOpenDialog& Dialog) {
    Dialog.FileName = chosen;
    return true;
  };
  auto openFromMenu = [&](const std::string& Log) {
    chosen = Log;
    Form->MOpen->Click();
    Pump();
  };
  TWholeFileWrites writes(SettingsPath);
  auto* exit = dynamic_cast<TMenuItem*>(Form->FindComponent("MExit"));
  ASSERT_NE(exit, nullptr);
  struct Case {
    const char* Name;
    std::function<void()> Act;
    int Writes;
  } cases[] = {
      {"a Morvin log from a folder the dialog has not shown", [&] { openFromMenu(morvin); }, 1},
      {"a Tarvo log from the same folder", [&] { openFromMenu(tarvo); }, 1},
      {"the log opened again", [&] { Form->ReloadLog(); }, 1},
      {"a file of the same folder that is no log", [&] { openFromMenu(notes); }, 0},
      {"the program left", [&] { exit->Click(); }, 1},
  };
  std::string refused;
  Form->ShowLoadError = [&](const std::string& Text) { refused = Text; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Act();
    Pump();
    EXPECT_EQ(writes.Take(), c.Writes);
  }
  EXPECT_NE(refused, "");
  TIniFile ini(SettingsPath);
  EXPECT_EQ(ini.ReadString("LogDownload", "Folder", ""), folder);
  EXPECT_EQ(ini.ReadInteger("Form", "frmWidth", -1), Form->Width());
  EXPECT_EQ(ini.ReadInteger("Mine1999", "k", -1), 1999);
  for (const std::string& f : {morvin, tarvo, notes}) std::remove(f.c_str());
  ::rmdir(folder.c_str());
}

// The page holds the window's chart in its own shape (a stretched chart drew its texts out of
// proportion and wrapped its legend): 90 % of the page's width, centred, below a 10 % top margin;
// a chart too tall for that fills 80 % of the page's height instead. Printer pixels that are not
// square keep the shape on paper.
TEST_F(MainWindowTest, TheChartPrintsInItsOwnShapeAndAThickZeroLine) {
  const TRect chart = Form->Chart1->DrawingRectangle();
  const double w = chart.Width(), h = chart.Height();
  ASSERT_GT(w, h);
  const struct {
    int PageW, PageH, DpiX, DpiY;
    double Width, Height;  // expected, in printer pixels
  } cases[] = {
      {2000, 3000, 300, 300, 1800, 1800 * h / w},  // portrait: the page's width
      {2000, 6000, 300, 600, 1800, 3600 * h / w},  // twice as many pixels down
      {3000, 1000, 300, 300, 800 * w / h, 800},    // a wide, low page: its height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.PageW) + "x" + std::to_string(c.PageH));
    const TRect r = Form->LogChart->PageRectangle(c.PageW, c.PageH, c.DpiX, c.DpiY);
    EXPECT_NEAR(r.Width(), c.Width, 1);
    EXPECT_NEAR(r.Height(), c.Height, 1);
    EXPECT_NEAR(r.Left, (c.PageW - r.Width()) / 2, 1);
    EXPECT_EQ(r.Top, c.PageH / 10);
  }
  EXPECT_EQ(Form->LogChart->Series(lsZeroLine)->LinePen.Width(), 2);
}

TEST_F(MainChartTest, TheReadOutBalloonShowsWithoutAClickAfterStartAndAfterTheFileDialog) {
  // the curve under the cursor: the barometric altitude alone
  for (int32_t k = 0; k < SettingsSeriesCount; ++k)
    Form->Settings.Tarvo.Series[size_t(k)].Checked = SettingsSeriesKey(k).Series == lsAltBaro;
  struct Case {
    const char* Name;
    bool DialogTookTheActivation;  // the file dialog was the active window until it closed
  } cases[] = {{"after start", false}, {"after the file dialog", true}};
  for (const Case& k : cases) {
    TearDown();
    SetUp();
    for (int32_t i = 0; i < SettingsSeriesCount; ++i)
      Form->Settings.Tarvo.Series[size_t(i)].Checked = SettingsSeriesKey(i).Series == lsAltBaro;
    TForm* dialog = nullptr;
    if (k.DialogTookTheActivation) {
      Application->CreateForm(dialog);
      dialog->SetBounds(0, 0, 200, 100);
    }
    Form->OpenLogDialog = [&](std::string& Name) {
      Name = Path;
      if (dialog) {
        dialog->Show();
        Pump();
        dialog->Hide();
        Pump();
      }
      return true;
    };
    Form->MOpen->Click();
    Pump();
    AdvanceMessageClock(600);  // the balloons are switched on half a second after a change
    Pump();
    ChartPixels();
    TLineSeries* alt = Form->LogChart->Series(lsAltBaro);
    int best = 0;
    for (int i = 0; i < alt->PointCount(); ++i)
      if (alt->PointY(i) > alt->PointY(best)) best = i;
    const TPoint at = Form->Chart1->ClientToScreen(TPoint(alt->PointScreenX(best), alt->PointScreenY(best)));
    InjectMouseMove(POINT{at.X - 1, at.Y});
    InjectMouseMove(POINT{at.X, at.Y});
    Pump();
    EXPECT_EQ(GetForegroundWindow(), Form->Handle()) << k.Name;
    ASSERT_TRUE(Form->ReadOutFound) << k.Name;
    HWND balloon = Form->ReadOutBalloon();
    ASSERT_NE(balloon, nullptr) << k.Name;
    EXPECT_TRUE(IsWindowVisible(balloon)) << k.Name;
    char text[64] = {};
    GetWindowTextA(balloon, text, sizeof text);
    EXPECT_EQ(std::string(text), Form->ReadOutText) << k.Name;
    // away from the curve it goes
    InjectMouseMove(POINT{at.X, Form->Chart1->ClientToScreen(TPoint(0, Form->Chart1->ChartRect.Top + 1)).Y});
    Pump();
    EXPECT_FALSE(IsWindowVisible(balloon)) << k.Name;
  }
}

TEST_F(MainChartTest, AVeryShortLogsTimeAxisNamesEachLabelOnce) {
  struct Case {
    const char* Name;
    int Records;
  } cases[] = {{"three hundredths", 3}, {"five hundredths", 5}, {"twelve hundredths", 12}};
  for (const Case& k : cases) {
    logwriter::TLogWriter w(logwriter::TarvoId);
    logwriter::TFullSample f;
    for (int i = 0; i < k.Records; ++i) {
      f.AltDm = 10 * i;
      f.AccZ = 1000 + 200 * i;
      w.AddFull(logwriter::Rate100Hz, f);
    }
    w.SaveToFile(Path);
    Open();
    std::vector<std::string> labels;
    auto window = Form->Chart1->OnGetAxisLabel;
    Form->Chart1->OnGetAxisLabel = [&](TChartAxis* a, TChartSeries* s, int32_t i, std::string& t) {
      window(a, s, i, t);
      if (a == Form->Chart1->BottomAxis()) labels.push_back(t);
    };
    Form->Chart1->Canvas3D()->MarkDirty();
    ChartPixels();
    Form->Chart1->OnGetAxisLabel = window;
    ASSERT_GE(labels.size(), 2u) << k.Name;
    // The labels are written one after another from the axis's end down to its start: two
    // neighbours with one text are two label values written as one time. (A paint passes twice,
    // and a pass may end and the next begin on the same text.)
    int repeats = 0;
    for (size_t i = 1; i < labels.size(); ++i) repeats += labels[i] == labels[i - 1];
    EXPECT_LE(repeats, 2) << k.Name << ": " << [&] {
      std::string all;
      for (const std::string& l : labels) all += l + " ";
      return all;
    }();
    EXPECT_GE(std::set<std::string>(labels.begin(), labels.end()).size(), 2u) << k.Name;
  }
}

// Maximising the window hides the right panel's scroll bar (the panel fits), restoring brings it
// back: the window lays its children out itself and never scrolls, so it takes no scroll bars of
// its own that would cut the panel's bar off and leave old pixels where it stood.
TEST_F(MainWindowTest, UnderTheProgramSkinTheRightPanelsBarComesBackAfterMaximiseAndRestore) {
  skin::InstallFormSkinningServices();
  skin::TkSkinManager Manager;
  Manager.InternalSkins.Add("orvalin", std::string(FindEmbeddedAsset("skins/orvalin.ksz")));
  Manager.SetSkinDirectory("/nonexistent-skin-dir");
  Manager.SetSkinName("orvalin");
  Manager.SetActive(true);
  ASSERT_TRUE(Manager.Active());
  Pump();
  // the box's right-hand strip, where its vertical bar stands
  auto strip = [&] {
    std::vector<uint32_t> px;
    RECT box{}, frame{};
    GetWindowRect(Form->kScrollBox1->Handle(), &box);
    GetWindowRect(Form->Handle(), &frame);
    for (int y = box.top + 2; y < box.bottom - 2; y += 7)
      for (int x = box.right - 16; x < box.right - 1; x += 3) {
        uint32_t p = 0;
        Display->ShownPixel(Form->Handle(), x - frame.left, y - frame.top, &p);
        px.push_back(p & 0xFFFFFF);
      }
    return px;
  };
  ASSERT_TRUE(Form->kScrollBox1->VertScrollBar()->IsScrollBarVisible());
  const std::vector<uint32_t> before = strip();
  SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  Pump();
  ASSERT_FALSE(Form->kScrollBox1->VertScrollBar()->IsScrollBarVisible()) << "the panel fits the maximised window";
  SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  EXPECT_FALSE(GetWindowLongA(Form->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) << "the window has no scroll bars";
  ASSERT_TRUE(Form->kScrollBox1->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(strip(), before);
  skin::SkinServices() = skin::TkSkinServices();
}

}  // namespace
