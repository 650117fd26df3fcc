// The main menu's file entries: the GPS track and the CSV table equal the log tool's output,
// screenshots are PNG or JPEG pictures of what the window shows, the chart prints to a PDF
// that holds its axis texts; and the value read-out comes in the program's balloon.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "classlib/jpeg.h"
#include "classlib/printers.h"
#include "common/remembered_folders.h"
#include "misc_fixture.h"
#include "platform/controls/controls.h"
#include "png/png_picture.h"
#include "report/report.h"
#include "tests/skin_controls/dialog_steps.h"
#include "tests/support/command/run_command.h"

namespace {

std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FilesTest : public ViewerWindowsFixture {
 protected:
  void SetUp() override {
    ViewerWindowsFixture::SetUp();
    Form->RunFileDialog = [this](TOpenDialog& D) {
      Asked.push_back(&D);
      if (Answer.empty()) return false;
      D.FileName = Answer;
      D.FilterIndex = AnswerFilter;
      return true;
    };
    Form->WarningDialog = [this](const std::string& Text) {
      Warnings.push_back(Text);
      return IDOK;
    };
    Form->ShowFileError = [this](const std::string& Text) { Errors.push_back(Text); };
  }
  void TearDown() override {
    HoldMessageClock(false);  // as a test that held it left it
    for (const char* n : {"out.kml", "out.csv", "shot.png", "shot.jpeg", "chart.pdf", "track.log"})
      std::remove((Base + n).c_str());
    ViewerWindowsFixture::TearDown();
  }
  // A Selka log whose records carry no GPS position, events and both record rates.
  std::string TrackLog() {
    logwriter::TLogWriter w = logwriter::MakeFlightLog(logwriter::SelkaId);
    return SaveLog(w, "track.log");
  }
  std::vector<TOpenDialog*> Asked;
  std::string Answer;
  int AnswerFilter = 1;
  std::vector<std::string> Warnings, Errors;
};

TEST_F(FilesTest, ExportsThroughTheSaveDialogsEqualTheLogTool) {
  const std::string log = TrackLog();
  OpenLog(log);
  struct Case {
    const char* Item;
    const char* File;
    const char* ToolMode;
    const char* Filter;
  } cases[] = {{"MSaveGps", "out.kml", "--kml", "GPS log|*.kml"}, {"MExportCsv", "out.csv", "--csv", "File *.CSV|*.csv"}};
  for (const Case& c : cases) {
    Answer = Base + c.File;
    auto* item = dynamic_cast<TMenuItem*>(Form->FindComponent(c.Item));
    ASSERT_NE(item, nullptr);
    item->Click();
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back()->Filter, c.Filter);
    const std::string written = FileText(Answer);
    EXPECT_GT(written.size(), 100u) << c.Item;
    const std::string tool = testsupport::RunCommand(std::string(ORVALIN_BINARY_DIR "/tools/logtool/logtool ") +
                                                     c.ToolMode + " '" + log + "'");
    EXPECT_EQ(written, tool) << c.Item;
  }
  // the record count of the log in the table, lines ending in CR LF
  const std::string csv = FileText(Base + "out.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), Form->FlightLog.RecordCount());
  EXPECT_EQ(csv.substr(0, 6), " 0.00 ");
  EXPECT_TRUE(Errors.empty());
}

TEST_F(FilesTest, ExportsWithoutALogACancelAndAnUnwritableFile) {
  // the table needs a log: a warning and no dialog
  Answer = Base + "out.csv";
  Form->N51Click(nullptr);
  EXPECT_EQ(Warnings, std::vector<std::string>{"Внимание. График не загружен!"});
  EXPECT_TRUE(Asked.empty());
  EXPECT_FALSE(std::ifstream(Answer).good());
  OpenLog(TrackLog());
  // a cancelled dialog writes nothing
  Answer.clear();
  Form->N51Click(nullptr);
  Form->N18Click(nullptr);
  EXPECT_FALSE(std::ifstream(Base + "out.csv").good());
  EXPECT_FALSE(std::ifstream(Base + "out.kml").good());
  // a folder that does not exist: said, nothing left behind
  Answer = Base + "missing-folder/out.kml";
  Form->N18Click(nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_FALSE(std::ifstream(Answer).good());
}

TEST_F(FilesTest, ScreenshotsArePictureFilesOfWhatTheWindowShows) {
  OpenLog(TrackLog());
  struct Case {
    const char* Item;
    int Filter;
    const char* File;
    bool Jpeg;
  } cases[] = {{"MShotChart", 1, "shot.png", false}, {"MShotWindow", 2, "shot.jpeg", true},
               {"MShotChart", 2, "shot.png", true}};  // the filter decides, not the name
  for (const Case& c : cases) {
    Answer = Base + c.File;
    AnswerFilter = c.Filter;
    std::remove(Answer.c_str());
    dynamic_cast<TMenuItem*>(Form->FindComponent(c.Item))->Click();
    EXPECT_EQ(Asked.back(), Form->SavePictureDialog1);
    const std::string data = FileText(Answer);
    ASSERT_GT(data.size(), 8u) << c.Item;
    const bool isJpeg = uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8;
    EXPECT_EQ(isJpeg, c.Jpeg) << c.Item << " " << c.Filter;
    std::unique_ptr<TGraphic> pic;
    if (isJpeg)
      pic = std::make_unique<TJPEGImage>();
    else
      pic = std::make_unique<TPngPicture>();
    pic->LoadFromFile(Answer);
    const bool chart = std::string(c.Item) == "MShotChart";
    EXPECT_EQ(pic->Width(), chart ? Form->Chart1->Width() + 5 : Form->Width() - 18) << c.Item;
    EXPECT_EQ(pic->Height(), chart ? Form->Chart1->Height() + 5 : Form->Height() - 75) << c.Item;
  }
  // the PNG holds the pixels the window shows, from the chart's corner
  TPngPicture png;
  AnswerFilter = 1;
  Answer = Base + "shot.png";
  Form->N17Click(nullptr);
  png.LoadFromFile(Answer);
  std::vector<uint32_t> shown;
  int sw = 0, sh = 0;
  ASSERT_TRUE(ReadWindowImage(Form->Handle(), &shown, &sw, &sh));
  RECT frame{};
  GetWindowRect(Form->Handle(), &frame);
  const TPoint corner = Form->Chart1->ClientToScreen(TPoint(0, 0));
  const int ox = corner.X - frame.left, oy = corner.Y - frame.top;
  int same = 0, probes = 0;
  for (int y = 20; y < png.Height() - 20; y += 37)
    for (int x = 20; x < png.Width() - 20; x += 41, ++probes) {
      const uint32_t c = ColorToRGB(png.ReadPixel(x, y));  // 0xBBGGRR; the display's are 0xRRGGBB
      const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      if (rgb == (shown[size_t((y + oy) * sw + x + ox)] & 0xFFFFFF)) ++same;
    }
  EXPECT_EQ(same, probes);
  // with the right panel hidden the chart, and its picture, are wider
  const int before = png.Width();
  Form->SpeedButton1Click(nullptr);
  Form->N17Click(nullptr);
  png.LoadFromFile(Answer);
  EXPECT_EQ(png.Width(), before + 318);
  if (const char* keep = std::getenv("VIEWER_SHOT_COPY")) png.SaveToFile(keep);
  // cancelled: nothing written
  std::remove(Answer.c_str());
  Answer.clear();
  Form->N19Click(nullptr);
  EXPECT_FALSE(std::ifstream(Base + "shot.png").good());
}

// Through the save dialog itself: a name typed without an extension takes that of the chosen
// type, a typed one is kept, and the chosen type decides what the file holds.
TEST_F(FilesTest, AScreenshotTakesTheExtensionOfItsTypeWhenNoneIsTyped) {
  OpenLog(TrackLog());
  Form->RunFileDialog = [](TOpenDialog& D) { return D.Execute(); };
  struct Case {
    int Type;  // 1 PNG, 2 Jpeg
    const char* Typed;
    const char* Written;
    bool Jpeg;
  } cases[] = {{1, "shot", "shot.png", false},
               {2, "shot", "shot.jpeg", true},
               {2, "shot.png", "shot.png", true},
               {1, "shot.jpeg", "shot.jpeg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed + std::string(" as type ") + std::to_string(c.Type));
    for (const char* n : {"shot", "shot.png", "shot.jpeg"}) std::remove((Base + n).c_str());
    ctltest::DialogSteps steps([](HWND W) { return GetDlgItem(W, IDC_FD_TYPES) != nullptr; },
                               {[&](HWND D) {
                                 SendDlgItemMessageA(D, IDC_FD_TYPES, CB_SETCURSEL, WPARAM(c.Type - 1), 0);
                                 SendMessageA(D, WM_COMMAND, MAKEWPARAM(IDC_FD_TYPES, CBN_SELCHANGE),
                                              LPARAM(GetDlgItem(D, IDC_FD_TYPES)));
                                 SetDlgItemTextA(D, IDC_FD_NAME, (Base + c.Typed).c_str());
                                 PostMessageA(D, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(D, IDOK)));
                               }});
    Form->MainMenu1->Items()->Find("   Графики   ")->Find("Снимок экрана (screenshot)")->Find("Окно полностью")->Click();
    EXPECT_TRUE(steps.AllRan());
    const std::string data = FileText(Base + c.Written);
    ASSERT_GT(data.size(), 8u);
    EXPECT_EQ(uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8, c.Jpeg);
    EXPECT_EQ(data.substr(1, 3) == "PNG", !c.Jpeg);
    EXPECT_FALSE(std::ifstream(Base + "shot").good()) << "no file without an extension";
  }
  for (const char* n : {"shot.png", "shot.jpeg"}) std::remove((Base + n).c_str());
}

TEST_F(FilesTest, TheChartPrintsToAPdfWithItsAxisTexts) {
  OpenLog(TrackLog());
  const std::string pdf = Base + "chart.pdf";
  std::remove(pdf.c_str());
  Printer()->OutputFile = pdf;
  // a cancelled print dialog leaves everything as it was
  bool answer = false;
  int asked = 0;
  Form->RunPrintDialog = [&](TPrintDialog&) {
    ++asked;
    return answer;
  };
  Form->MainMenu1->Items()->Find("   Файл   ")->Find("Печать")->Click();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(std::ifstream(pdf).good());
  EXPECT_EQ(Form->Chart1->Color(), clBtnFace);
  answer = true;
  Form->N31Click(nullptr);
  Printer()->OutputFile.clear();
  ASSERT_TRUE(std::ifstream(pdf).good());
  EXPECT_EQ(Form->Chart1->Color(), clBtnFace);
  const std::string text = testsupport::RunCommand("pdftotext '" + pdf + "' - 2>/dev/null");
  // the time axis's labels are minutes, seconds and hundredths
  std::string label;
  Form->Chart1->OnGetAxisLabel(Form->Chart1->BottomAxis(), nullptr, 0, label = "0");
  EXPECT_NE(text.find(label), std::string::npos) << text;
  EXPECT_NE(text.find("00:0"), std::string::npos) << text;
}

// The marker list standing on the chart keeps the plot clear of its strip on the screen; on
// paper, where the panel is not drawn, the plot runs to the page's right margin (it filled about
// 60% of an A4 sheet's width when the printout kept the strip), and the window keeps its strip.
TEST_F(FilesTest, ThePrintedPlotTakesThePageWidthTheScreenKeepsForThePanels) {
  OpenLog(TrackLog());
  F19->Show();
  F19->kCheckBox3->SetChecked(true);  // "the marker list on the chart"
  F19->kButton1->Click();
  Pump();
  ASSERT_TRUE(Form->Panel4->Visible());
  const int screenMargin = Form->Chart1->MarginRight();
  ASSERT_GT(screenMargin, Form->Panel4->Width());
  const std::string pdf = Base + "wide.pdf";
  std::remove(pdf.c_str());
  Printer()->OutputFile = pdf;
  Form->RunPrintDialog = [](TPrintDialog&) { return true; };
  Form->N31Click(nullptr);
  Printer()->OutputFile.clear();
  EXPECT_EQ(Form->Chart1->MarginRight(), screenMargin);
  // the page in grey at 20 dpi: the rightmost column holding the plot's dark frame and grid
  const std::string page = testsupport::RunCommand("pdftoppm -gray -r 20 -singlefile '" + pdf + "' 2>/dev/null");
  std::istringstream in(page);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  in >> magic >> w >> h >> maxv;
  in.get();
  ASSERT_EQ(magic, "P5");
  const size_t start = size_t(in.tellg());
  ASSERT_GE(page.size(), start + size_t(w) * size_t(h));
  int right = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (uint8_t(page[start + size_t(y) * size_t(w) + size_t(x)]) < 128) right = std::max(right, x);
  EXPECT_GT(right, w * 85 / 100) << "the plot ends at column " << right << " of " << w;
  std::remove(pdf.c_str());
}

// The PDF file printer asks where the chart goes (a PDF save dialog proposing the chart's name)
// and says where it wrote it; a cancelled question prints nothing and says nothing.
TEST_F(FilesTest, PrintingToThePdfFilePrinterAsksForTheFileAndSaysWhereItWent) {
  OpenLog(TrackLog());
  Printer()->OutputFile.clear();
  Form->RunPrintDialog = [](TPrintDialog&) {
    const std::vector<std::string>& names = Printer()->Printers();
    Printer()->SetPrinterIndex(int(std::find(names.begin(), names.end(), PDF_FILE_PRINTER) - names.begin()));
    return true;
  };
  std::vector<std::string> told;
  Form->ShowFileWritten = [&](const std::string& Text) { told.push_back(Text); };
  const std::string pdf = Base + "chart.pdf";
  std::vector<std::string> questions;  // the filter and default extension of each dialog
  Form->RunFileDialog = [&](TOpenDialog& D) {
    questions.push_back(D.Filter + " " + D.DefaultExt);
    if (Answer.empty()) return false;
    D.FileName = Answer;
    return true;
  };
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "answered" : "cancelled");
    std::remove(pdf.c_str());
    questions.clear();
    Answer = answered ? pdf : "";
    Form->MainMenu1->Items()->Find("   Файл   ")->Find("Печать")->Click();
    EXPECT_EQ(questions, std::vector<std::string>{"PDF (*.pdf)|*.pdf pdf"});
    EXPECT_EQ(std::ifstream(pdf).good(), answered);
    EXPECT_EQ(told.size(), answered ? 1u : 0u);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Form->Chart1->Color(), clBtnFace);
  }
  EXPECT_NE(told.back().find(pdf), std::string::npos) << told.back();
}

// While the chart prints to the PDF file printer (its file asked for, the page drawn, the file
// announced), the window's chart keeps its own layout, the strip for the marker list on it; only
// the page runs its plot to the right margin.
TEST_F(FilesTest, TheWindowsChartKeepsItsLayoutWhileThePagePrints) {
  OpenLog(TrackLog());
  F19->Show();
  F19->kCheckBox3->SetChecked(true);  // "the marker list on the chart"
  F19->kButton1->Click();
  Pump();
  ASSERT_TRUE(Form->Panel4->Visible());
  const int screenMargin = Form->Chart1->MarginRight();
  ASSERT_GT(screenMargin, Form->Panel4->Width());
  Printer()->OutputFile.clear();
  Form->RunPrintDialog = [](TPrintDialog&) {
    const std::vector<std::string>& names = Printer()->Printers();
    Printer()->SetPrinterIndex(int(std::find(names.begin(), names.end(), PDF_FILE_PRINTER) - names.begin()));
    return true;
  };
  std::vector<int> shown;  // the window's right margin while the user looks at a question
  Form->RunFileDialog = [&](TOpenDialog& D) {
    shown.push_back(Form->Chart1->MarginRight());
    D.FileName = Base + "chart.pdf";
    return true;
  };
  Form->ShowFileWritten = [&](const std::string&) { shown.push_back(Form->Chart1->MarginRight()); };
  int page = -1;
  const TNotifyEvent afterDraw = Form->Chart1->OnAfterDraw;
  Form->Chart1->OnAfterDraw = [&](TObject* Sender) {
    if (Form->Chart1->Printing) page = Form->Chart1->MarginRight();
    if (afterDraw) afterDraw(Sender);
  };
  Form->N31Click(nullptr);
  EXPECT_TRUE(std::ifstream(Base + "chart.pdf").good());
  EXPECT_EQ(shown, (std::vector<int>{screenMargin, screenMargin}));
  EXPECT_LT(page, Form->Panel4->Width());
  EXPECT_EQ(Form->Chart1->MarginRight(), screenMargin);
}

// "Сохранить документ в файл" starts in the folder the last document went to: at once in the
// same run, and after a new start from settings.ini. Before any, it starts in the home folder.
TEST_F(FilesTest, ThePrintToFileDialogStartsWhereTheLastDocumentWent) {
  // (as the program names folders: whole and normal)
  const std::string folder = std::filesystem::path(Base + "docs").lexically_normal().string();
  std::filesystem::create_directories(folder);
  std::vector<std::string> starts;
  auto print = [&] {
    OpenLog(TrackLog());
    Printer()->OutputFile.clear();
    Form->RunPrintDialog = [](TPrintDialog&) {
      const std::vector<std::string>& names = Printer()->Printers();
      Printer()->SetPrinterIndex(int(std::find(names.begin(), names.end(), PDF_FILE_PRINTER) - names.begin()));
      return true;
    };
    Form->ShowFileWritten = [](const std::string&) {};
    Form->RunFileDialog = [&](TOpenDialog& D) {
      starts.push_back(D.InitialDir + " | " + D.FileName);
      D.FileName = folder + "/chart.pdf";
      return true;
    };
    Form->N31Click(nullptr);
    ASSERT_TRUE(std::filesystem::exists(folder + "/chart.pdf"));
    std::filesystem::remove(folder + "/chart.pdf");
  };
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home && *home);
  print();
  print();
  Restart();
  print();
  ASSERT_EQ(starts.size(), 3u);
  const std::string name = starts[0].substr(starts[0].find(" | "));
  EXPECT_EQ(starts[0], std::string(home) + name);
  EXPECT_EQ(starts[1], folder + name);
  EXPECT_EQ(starts[2], folder + name);
  std::ifstream in(SettingsPath);
  std::stringstream ini;
  ini << in.rdbuf();
  EXPECT_NE(ini.str().find("[PrintToFile]"), std::string::npos) << ini.str();
  EXPECT_NE(ini.str().find("Folder=" + folder), std::string::npos) << ini.str();
  // the printouts' "Print to file" starts there too
  ASSERT_TRUE(ReportWindowHooks().PrintFileFolder);
  EXPECT_EQ(ReportWindowHooks().PrintFileFolder(), folder);
  std::filesystem::remove_all(folder);
}

// The chart with the start marker placed by a click, as the screen shows it, as its screenshot
// holds it and as the printed page draws it: the marker's line ends at the plot in all three (the
// page drew it through the time axis's labels to the bottom edge), the page has the marker's
// caption and its legend in as many rows as the screen's (it dropped the caption and wrapped the
// legend, its texts drawn larger than the screen's against the chart's width).
TEST_F(FilesTest, TheScreenshotAndThePrintedPageShowTheChartAsTheScreenDoes) {
  OpenLog(TrackLog());
  TChart* chart = Form->Chart1;
  Form->chk1->SetChecked(true);  // "Начало", placed by a click a third into the plot
  const TRect plot = chart->ChartRect;
  const int cx = plot.Left + plot.Width() / 3, cy = (plot.Top + plot.Bottom) / 2;
  chart->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(cx, cy));
  chart->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
  chart->Perform(WM_LBUTTONUP, 0, MAKELPARAM(cx, cy));
  Pump();
  TLineSeries* marker = Form->LogChart->MarkerSeries(mlStart);
  ASSERT_TRUE(Form->LogChart->MarkerShown(mlStart));
  const int lineX = marker->PointScreenX(0);
  const uint32_t lineRgb = ColorToRGB(marker->SeriesColor());  // 0xBBGGRR
  // The marker's line: the longest run of rows in the marker's colour in a column around LineX
  // (a one-row gap bridged), its first and last row.
  auto extent = [&](const std::function<uint32_t(int, int)>& Rgb, int Height) {
    std::pair<int, int> best{-1, -1};
    for (int x = lineX - 2; x <= lineX + 2; ++x) {
      int first = -1, last = -1;
      for (int y = 0; y < Height; ++y) {
        const uint32_t c = Rgb(x, y);
        auto near = [&](int shift) { return std::abs(int((c >> shift) & 0xFF) - int((lineRgb >> shift) & 0xFF)) < 40; };
        if (!(near(0) && near(8) && near(16))) continue;
        if (first < 0 || y > last + 2) first = y;
        last = y;
        if (last - first > best.second - best.first) best = {first, last};
      }
    }
    return best;
  };
  // the screen: the window's pixels (0xRRGGBB) from the chart's corner
  std::vector<uint32_t> shown;
  int sw = 0, sh = 0;
  ASSERT_TRUE(ReadWindowImage(Form->Handle(), &shown, &sw, &sh));
  RECT frame{};
  GetWindowRect(Form->Handle(), &frame);
  const TPoint corner = chart->ClientToScreen(TPoint(0, 0));
  const int ox = corner.X - frame.left, oy = corner.Y - frame.top;
  const auto screen = extent(
      [&](int x, int y) {
        const uint32_t c = shown[size_t((y + oy) * sw + x + ox)];
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      },
      chart->Height());
  EXPECT_GE(screen.first, plot.Top - 1);
  EXPECT_LE(screen.second, plot.Bottom + 1);
  EXPECT_GT(screen.second - screen.first, plot.Height() * 9 / 10);
  const int legendRows = chart->Legend.BoundsHeight();
  // the screenshot holds the same line
  Answer = Base + "shot.png";
  Form->N17Click(nullptr);
  TPngPicture png;
  png.LoadFromFile(Answer);
  EXPECT_EQ(extent([&](int x, int y) { return uint32_t(ColorToRGB(png.ReadPixel(x, y))); }, png.Height()), screen);
  // the page, drawn at the screen's scale: the chart's rectangle on it in the printer's pixels
  const std::string pdf = Base + "chart.pdf";
  std::remove(pdf.c_str());
  Printer()->OutputFile = pdf;
  Form->RunPrintDialog = [](TPrintDialog&) { return true; };
  int pageLegend = -1;
  const TNotifyEvent afterDraw = chart->OnAfterDraw;
  chart->OnAfterDraw = [&](TObject* Sender) {
    if (chart->Printing) pageLegend = chart->Legend.BoundsHeight();
    if (afterDraw) afterDraw(Sender);
  };
  const int dpi = GetDeviceCaps(Printer()->Handle(), LOGPIXELSX);
  const TRect onPage = Form->LogChart->PageRectangle(Printer()->PageWidth(), Printer()->PageHeight(), dpi,
                                                     GetDeviceCaps(Printer()->Handle(), LOGPIXELSY));
  Form->N31Click(nullptr);
  chart->OnAfterDraw = afterDraw;
  Printer()->OutputFile.clear();
  ASSERT_TRUE(std::ifstream(pdf).good());
  EXPECT_NEAR(pageLegend, legendRows, 2) << "the legend's height in the chart's pixels";
  EXPECT_NE(testsupport::RunCommand("pdftotext '" + pdf + "' - 2>/dev/null").find("Начало"), std::string::npos);
  const double scale = double(chart->DrawingRectangle().Width()) / onPage.Width();  // page pixels per printer pixel
  char resolution[32];
  std::snprintf(resolution, sizeof resolution, "%.4f", dpi * scale);
  const std::string page =
      testsupport::RunCommand("pdftoppm -r " + std::string(resolution) + " -singlefile '" + pdf + "' 2>/dev/null");
  std::istringstream in(page);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  in >> magic >> w >> h >> maxv;
  in.get();
  ASSERT_EQ(magic, "P6");
  const size_t start = size_t(in.tellg());
  ASSERT_GE(page.size(), start + size_t(w) * size_t(h) * 3);
  const int px = int(std::lround(onPage.Left * scale)), py = int(std::lround(onPage.Top * scale));
  const auto printed = extent(
      [&](int x, int y) {
        if (x + px < 0 || x + px >= w || y + py < 0 || y + py >= h) return 0xFFFFFFu;
        const size_t at = start + (size_t(y + py) * size_t(w) + size_t(x + px)) * 3;
        return uint32_t(uint8_t(page[at])) | uint32_t(uint8_t(page[at + 1])) << 8 |
               uint32_t(uint8_t(page[at + 2])) << 16;
      },
      h - py);
  EXPECT_NEAR(printed.first, screen.first, 2);
  EXPECT_NEAR(printed.second, screen.second, 2)
      << "the page's line ends " << printed.second - screen.second << " pixels below the screen's";
  std::remove(pdf.c_str());
}

// Each save dialog of the window starts in the folder it last saved to, at once and after a new
// start (settings.ini keeps it), and proposes the log's name with its type's extension; the open
// dialog starts where logs were last downloaded or opened.
TEST_F(FilesTest, EachDialogStartsWhereItsKindLastSavedAndProposesTheLogsName) {
  const std::string log = TrackLog();
  struct Case {
    const char* Kind;
    const char* Extension;
    std::function<void()> Run;
  };
  std::vector<std::string> starts;  // "<folder>|<name>" of each dialog run
  auto answerIn = [&](const std::string& Folder) {
    Form->RunFileDialog = [&, Folder](TOpenDialog& D) {
      starts.push_back(D.InitialDir + "|" + D.FileName);
      D.FileName = Folder + "/" + (D.FileName.empty() ? "picked" : D.FileName);
      D.FilterIndex = 1;
      return true;
    };
    Form->RunPrintDialog = [](TPrintDialog&) {
      const std::vector<std::string>& names = Printer()->Printers();
      Printer()->SetPrinterIndex(int(std::find(names.begin(), names.end(), PDF_FILE_PRINTER) - names.begin()));
      return true;
    };
    Form->ShowFileWritten = [](const std::string&) {};
  };
  const Case cases[] = {
      {"KML", ".kml", [&] { Form->N18Click(nullptr); }},
      {"CSV", ".csv", [&] { Form->N51Click(nullptr); }},
      {"screenshot", ".png", [&] { Form->N17Click(nullptr); }},
      {"PDF", ".pdf", [&] { Form->N31Click(nullptr); }},
  };
  const std::string cwd = GetCurrentDir(), home = std::getenv("HOME");
  auto folderOf = [&](const Case& c) {
    return std::filesystem::path(Base + "dir_" + c.Kind).lexically_normal().string();
  };
  for (const Case& c : cases) std::filesystem::create_directories(folderOf(c));
  Printer()->OutputFile.clear();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) Restart();
    OpenLog(log);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Kind);
      answerIn(folderOf(c));
      starts.clear();
      c.Run();
      ASSERT_EQ(starts.size(), 1u);
      const std::string first = std::string(c.Kind) == "PDF" ? home : cwd;
      const std::string proposed = ChangeFileExt(ExtractFileName(log), c.Extension);
      EXPECT_EQ(starts[0], (round == 0 ? first : folderOf(c)) + "|" + proposed);
      EXPECT_TRUE(std::filesystem::exists(folderOf(c) + "/" + proposed));
    }
  }
  std::stringstream ini;
  ini << std::ifstream(SettingsPath).rdbuf();
  for (const char* section : {"[KmlExport]", "[CsvExport]", "[Screenshots]", "[PrintToFile]"})
    EXPECT_NE(ini.str().find(section), std::string::npos) << section;
  // "Открыть файл" starts where the log download saved, and then where a log was last opened
  const std::string downloads = std::filesystem::path(Base + "dir_logs").lexically_normal().string();
  std::filesystem::create_directories(downloads);
  RememberFolder(kLogDownloadFolder, downloads);  // as the log download window does
  Form->OpenLogDialog = nullptr;
  Restart();
  starts.clear();
  Form->RunFileDialog = [&](TOpenDialog& D) {
    starts.push_back(D.InitialDir + "|" + D.FileName);
    D.FileName = log;
    return true;
  };
  Form->MOpen->Click();
  Pump();
  Form->MOpen->Click();
  Pump();
  const std::string logFolder = ExtractFileDir(ExpandFileName(log));
  EXPECT_EQ(starts, (std::vector<std::string>{downloads + "|", logFolder + "|" + ExtractFileName(log)}));
  for (const Case& c : cases) std::filesystem::remove_all(folderOf(c));
  std::filesystem::remove_all(downloads);
}

TEST_F(FilesTest, TheReadOutComesInTheBalloonOfTheProgram) {
  // The balloons come back half a second after they were suspended, and are checked to be off
  // right after: only the test's steps move the clock.
  HoldMessageClock(true);
  // the program's balloons are the Selka settings window's component, with its templates,
  // which the window hands to the program's balloon service
  auto* selka = dynamic_cast<TForm14*>(Form->Windows["TForm14"]);
  ASSERT_NE(selka, nullptr);
  skin::TkGlassHints* hints = selka->kGlassHints1;
  ASSERT_NE(hints, nullptr);
  ASSERT_EQ(Form->GlassHints(), hints);
  OpenLog(TrackLog());
  AdvanceMessageClock(600);  // the hints come on half a second after a suspension
  Pump();
  ASSERT_TRUE(hints->Active());
  // a point on the altitude curve
  TLineSeries* s = nullptr;
  for (int i = 4; i <= 19 && !s; ++i)
    if (Form->LogChart->Series(TLogSeriesIndex(i))->Active() &&
        Form->LogChart->Series(TLogSeriesIndex(i))->PointCount() > 200)
      s = Form->LogChart->Series(TLogSeriesIndex(i));
  ASSERT_NE(s, nullptr);
  const int x = s->PointScreenX(150), y = s->PointScreenY(150);
  SetForegroundWindow(Form->Handle());
  Form->Chart1MouseMove(Form->Chart1, TShiftState(), x, y);
  ASSERT_TRUE(Form->ReadOutFound);
  EXPECT_NE(Form->ReadOutBalloon(), nullptr);
  EXPECT_EQ(AnsiUpperCase(hints->TemplateName()), "VALUE");
  // a wheel step suspends the balloons: the read-out goes and the component is off
  Form->ChartMouseWheel(-120, false);
  EXPECT_EQ(Form->ReadOutBalloon(), nullptr);
  EXPECT_FALSE(hints->Active());
  AdvanceMessageClock(600);
  Pump();
  EXPECT_TRUE(hints->Active());
  // another window taking the activation does the same
  Form->Chart1MouseMove(Form->Chart1, TShiftState(), x, y);
  ASSERT_NE(Form->ReadOutBalloon(), nullptr);
  F13->Show();
  Pump();
  EXPECT_EQ(Form->ReadOutBalloon(), nullptr);
  EXPECT_FALSE(hints->Active());
}

}  // namespace
