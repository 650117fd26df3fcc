// What a user does with a log of each model, through the program's own dialogs driven by typed
// keys: open it, read a value under the cursor, look at its events, export the track and the
// table, photograph the chart, print it, and close the program with its size kept.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "classlib/inifiles.h"
#include "classlib/printers.h"
#include "misc_fixture.h"
#include "png/png_picture.h"
#include "tests/support/command/run_command.h"

namespace {

void TypeIntoDialog(const std::string& Text) {
  for (size_t i = 0; i < Text.size();) {
    size_t n = i + 1;
    while (n < Text.size() && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) ++n;
    InjectKey('A', true, Text.substr(i, n - i));
    InjectKey('A', false);
    i = n;
  }
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
}

std::string WholeFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class UserPathTest : public ViewerWindowsFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(UserPathTest, OpenReadExportPhotographPrintAndClose) {
  logwriter::TLogWriter w = logwriter::MakeFlightLog(GetParam());
  const std::string log = SaveLog(w, "path.log");
  const std::string kml = Base + "path.kml", csv = Base + "path.csv", png = Base + "path.png", pdf = Base + "path.pdf";
  for (const std::string& f : {kml, csv, png, pdf}) std::remove(f.c_str());
  auto menu = [&](const char* Item) {
    dynamic_cast<TMenuItem*>(Form->FindComponent(Item))->Click();
    Pump();
  };

  // "Открыть файл": the path typed into the open dialog
  TypeIntoDialog(log);
  menu("MOpen");
  const int model = GetParam() == logwriter::TarvoId ? 1 : GetParam() == logwriter::SelkaId ? 2 : 3;
  ASSERT_EQ(LogModel, model);
  EXPECT_NE(Form->Caption().find("path.log"), std::string::npos);

  // a value under the cursor, in the balloon
  AdvanceMessageClock(600);
  Pump();
  Form->Chart1->Repaint();
  Pump();
  TLineSeries* curve = nullptr;
  for (int i = 4; i <= 19 && !curve; ++i)
    if (Form->LogChart->Series(TLogSeriesIndex(i))->Active() &&
        Form->LogChart->Series(TLogSeriesIndex(i))->PointCount() > 300)
      curve = Form->LogChart->Series(TLogSeriesIndex(i));
  ASSERT_NE(curve, nullptr);
  // a point of the 100 Hz part, where a point's index is its time
  int p = 100;
  while (p < curve->PointCount() - 1 && curve->PointX(p) != p) ++p;
  const TPoint at = Form->Chart1->ClientToScreen(TPoint(curve->PointScreenX(p), curve->PointScreenY(p)));
  InjectMouseMove(POINT{at.X - 1, at.Y});
  InjectMouseMove(POINT{at.X, at.Y});
  Pump();
  EXPECT_TRUE(Form->ReadOutFound);
  EXPECT_NE(Form->ReadOutBalloon(), nullptr);

  // the event list
  menu("MEvents");
  EXPECT_TRUE(F8->Visible());
  EXPECT_GT(F8->StringGrid1->RowCount(), 3);
  EXPECT_EQ(F8->StringGrid1->Cells(2, 1), " Начало записи лога");
  F8->Close();

  // the track and the table, as the log tool writes them
  TypeIntoDialog(kml);
  menu("MSaveGps");
  EXPECT_EQ(WholeFile(kml), testsupport::RunCommand(std::string(ORVALIN_BINARY_DIR "/tools/logtool/logtool --kml '") +
                                                    log + "' 2>/dev/null"));
  TypeIntoDialog(csv);
  menu("MExportCsv");
  EXPECT_EQ(WholeFile(csv), testsupport::RunCommand(std::string(ORVALIN_BINARY_DIR "/tools/logtool/logtool --csv '") +
                                                    log + "' 2>/dev/null"));

  // the chart photographed
  TypeIntoDialog(png);
  menu("MShotChart");
  TPngPicture picture;
  picture.LoadFromFile(png);
  EXPECT_EQ(picture.Width(), Form->Chart1->Width() + 5);

  // printed: without a printer, to a PDF file
  Printer()->OutputFile = pdf;
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  menu("MPrint");
  Printer()->OutputFile.clear();
  EXPECT_NE(testsupport::RunCommand("pdftotext '" + pdf + "' - 2>/dev/null").find("00:0"), std::string::npos);

  // closed at another size: the size is kept
  Form->SetBounds(Form->Left(), Form->Top(), 1000, 640);
  Form->Close();
  Pump();
  TIniFile ini(SettingsPath);
  EXPECT_EQ(ini.ReadInteger("Form", "frmWidth", 0), 1000);
  EXPECT_EQ(ini.ReadInteger("Form", "frmHeight", 0), 640);
  for (const std::string& f : {log, kml, csv, png, pdf}) std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(EachModel, UserPathTest,
                         ::testing::Values(logwriter::TarvoId, logwriter::SelkaId, logwriter::MorvinId));

}  // namespace
