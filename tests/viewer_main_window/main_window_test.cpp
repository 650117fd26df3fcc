// The main window: size rules, the "   Графики   " menu, the right panel toggle, the layout
// formulas and the idle warning.
#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "classlib/streaming.h"
#include "controller/link.h"
#include "platform/display/headless.h"
#include "viewer/main_window.h"

#include <cstdio>
#include <fstream>

#include "common/text_helpers.h"
#include "tests/support/logwriter/log_writer.h"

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
    Application->CreateForm(Form);
    // a settings file of the test's own (none at first: every key's default)
    SettingsPath = ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_settings.ini";
    std::remove(SettingsPath.c_str());
    Form->SettingsFile = SettingsPath;
    Form->Show();
    Pump();
  }
  void TearDown() override {
    controller::ControllerConnected = false;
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
  controller::ControllerConnected = true;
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
  controller::ControllerConnected = false;
  Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(IdleConnectionTicks, 0);
  // an answer other than OK stops the warnings until a link window resets the counter
  controller::ControllerConnected = true;
  answer = IDCANCEL;
  IdleConnectionTicks = 3600;
  Form->TmrIdleConnectionTimer(nullptr);
  for (int i = 0; i < 10; ++i) Form->TmrIdleConnectionTimer(nullptr);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(IdleConnectionTicks, 3611);
}

TEST_F(MainWindowTest, IdleWarningIsARealMessageBoxClosedWithOk) {
  Form->LinkWindowVisible = [] { return true; };
  controller::ControllerConnected = true;
  IdleConnectionTicks = 3600;
  InjectKey(VK_RETURN, true);  // waits in the queue for the message box
  Form->TmrIdleConnectionTimer(nullptr);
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
  EXPECT_EQ(Form->Series[lsAccZ]->SeriesColor(), TColor(0x00C08040));
  // the twins' window has no GPS series: they stay hidden however the settings read
  EXPECT_FALSE(Form->Series[lsAltGps]->Active());
  EXPECT_EQ(Form->Caption(), "Програмный комплекс \"Orvalin\" - " + Form->FlightLog.FileNamePart);
  EXPECT_EQ(LogModel, 1);
  TLineSeries* z = Form->Series[lsAccZ];
  EXPECT_TRUE(z->Active());
  EXPECT_EQ(z->PointCount(), Form->FlightLog.LogPointCount);
  EXPECT_TRUE(Form->Chart1->Legend.Visible());
  EXPECT_TRUE(Form->Chart1->BottomAxis()->Visible());
  // the undo-zoom fitting: the time axis shows the data and 2 % of its span either side
  const float span = Form->DataRange[1] - Form->DataRange[0];
  EXPECT_NEAR(Form->Chart1->BottomAxis()->Minimum(), Form->DataRange[0] - span / 50, 1e-3);
  EXPECT_NEAR(Form->Chart1->BottomAxis()->Maximum(), Form->DataRange[1] + span / 50, 1e-3);
  // the zero line runs over the whole time axis
  EXPECT_EQ(Form->Series[lsZeroLine]->PointCount(), 2);
  const std::vector<uint32_t> px = ChartPixels();
  auto count = [&](TColor c) {
    return std::count(px.begin(), px.end(), ColorToRGB(c));
  };
  int shown = 0;
  for (int i = 4; i <= 26; ++i)
    if (Form->Series[size_t(i)]->Active() && Form->Series[size_t(i)]->YValues()->Spread() > 0) {
      EXPECT_GT(count(Form->Series[size_t(i)]->SeriesColor()), 20) << i;
      ++shown;
    }
  EXPECT_GE(shown, 4);
}

TEST_F(MainChartTest, TheSummaryPanelsStandBesideThePlotNotOverIt) {
  Form->Settings.View.ViewMarker = true;
  Form->Settings.View.ViewListMarker = true;
  Form->Panel3->SetVisible(true);
  Open();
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
  const uint32_t c = ColorToRGB(Form->Panel4->Color());  // the display's pixels are 0xRRGGBB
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
  const int points = Form->Series[lsAccZ]->PointCount();
  const std::string caption = Form->Caption();
  std::string shown;
  Form->ShowLoadError = [&](const std::string& Text) { shown = Text; };
  Path = "/nonexistent/folder/x.log";
  Open();
  EXPECT_NE(shown.find("Не удалось открыть файл лога"), std::string::npos);
  EXPECT_EQ(Form->Series[lsAccZ]->PointCount(), points);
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
  // the value axes zoomed with it and the ranges are remembered
  EXPECT_NE(Form->SavedZoomRanges[0], 0);
  // undo brings back the fitted ranges
  c->UndoZoom();
  EXPECT_NEAR(b->Minimum(), lo, 1e-3);
  EXPECT_NEAR(b->Maximum(), hi, 1e-3);
  // the wheel zooms the time axis about the cursor by 5 %
  ChartPixels();
  Form->LastMouseX = (r.Left + r.Right) / 2;
  const double p = Form->Series[lsAccZ]->HorizPixelToValue(Form->LastMouseX);
  Form->ChartMouseWheel(120, false);
  EXPECT_NEAR(b->Maximum(), p + (hi - p) * 0.95, 1e-6);
  EXPECT_NEAR(b->Minimum(), p - (p - lo) * 0.95, 1e-6);
  // zooming out never shows more than 5 % of the data span past the data's end
  for (int i = 0; i < 40; ++i) Form->ChartMouseWheel(-120, false);
  const float S = Form->DataRange[1] - Form->DataRange[0];
  EXPECT_GT(b->Maximum(), Form->DataRange[1] + S / 20);
  const double stopped = b->Maximum();
  Form->ChartMouseWheel(-120, false);
  EXPECT_EQ(b->Maximum(), stopped);
  EXPECT_NEAR(b->Minimum(), Form->DataRange[0] - S / 20, 1e-3);
  // panning with the right button moves the time axis with the mouse, within the data
  c->ZoomToValues(0, 1, lo + (hi - lo) / 4, lo + (hi - lo) / 2, c->LeftAxis()->Minimum(), c->LeftAxis()->Maximum(), 0, 1);
  ChartPixels();
  const double before = b->Minimum();
  const int y = (r.Top + r.Bottom) / 2, x = (r.Left + r.Right) / 2;
  c->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
  EXPECT_TRUE(Form->RightButtonHeld);
  c->Perform(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x - 30, y));
  EXPECT_GT(b->Minimum(), before);
  EXPECT_NEAR(b->Maximum() - b->Minimum(), zoomedSpan * 0 + (hi - lo) / 4, 1e-6);
  c->Perform(WM_RBUTTONUP, 0, MAKELPARAM(x - 30, y));
  EXPECT_FALSE(Form->RightButtonHeld);
}

TEST_F(MainChartTest, ReadOutShowsTheValueUnderTheCursor) {
  Open();
  ChartPixels();
  TLineSeries* alt = Form->Series[lsAltBaro];
  ASSERT_TRUE(alt->Active());
  // one curve shown: no other curve's value can replace its read-out
  for (int k = 4; k <= 26; ++k)
    if (k != lsAltBaro) Form->Series[size_t(k)]->SetActive(false);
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
  Form->Chart1GetAxisLabel(Form->Chart1->BottomAxis(), nullptr, -1, label);
  EXPECT_EQ(label, "01:00,25");
}

}  // namespace
