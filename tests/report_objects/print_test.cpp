// Text objects printed at 600 dpi into a PDF break into the lines the screen layout shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "platform/core/codepage.h"
#include "platform/print/print.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/report.h"
#include "tests/support/command/run_command.h"

namespace {

using testsupport::RunCommand;

// Trims blanks and form feeds from both ends of each line and drops lines made only of them.
// pdftotext pads lines in layout mode and ends pages with a form feed, neither of which belongs to
// the text. If A finds a character, B does too, so testing A is enough.
std::vector<std::string> NonEmptyLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  std::string L;
  while (std::getline(In, L)) {
    size_t A = L.find_first_not_of(" \f"), B = L.find_last_not_of(" \f");
    if (A != std::string::npos) Lines.push_back(L.substr(A, B - A + 1));
  }
  return Lines;
}

TEST(ReportPrintTest, PrintedTextBreaksLikeTheScreenLayout) {
  RegisterReportClasses();
  TrptReport Report;
  auto* Page = new TrptReportPage(&Report);
  Page->Font()->SetName("Arial");
  Page->Font()->SetSize(10);
  auto* M = new TrptMemoView(Page);
  M->SetBounds(40, 40, 260, 200);
  M->SetText(u"Настройки контроллера Тарво: порог срабатывания парашюта 120 м, задержка 2,5 с,"
             u" скорость передачи 115200 бод.");
  // The lines on screen.
  TBitmap Screen(400, 300, pf32bit);
  M->RenderTo(Screen.Canvas(), 1, 1, 0, 0);
  // Copied now, because the drawer is shared and painting to the printer lays the text out again.
  std::vector<std::u16string> Expected = TrptDrawText::Global().OutputLines();
  // With fewer lines there would be hardly any breaks to compare.
  ASSERT_GE(Expected.size(), 3u);

  // The process id keeps test runs going on at the same time from writing to one file.
  std::string Pdf = "/tmp/orvalin_report_print_" + std::to_string(::getpid()) + ".pdf";
  TPrintSetup Setup;
  Setup.Dpi = 600;
  HDC Dc = CreatePrinterDC(Setup);
  ASSERT_NE(Dc, nullptr);
  ASSERT_EQ(GetDeviceCaps(Dc, TECHNOLOGY), DT_RASPRINTER);
  DOCINFOA Di;
  Di.lpszDocName = "Settings";
  Di.lpszOutput = Pdf.c_str();
  ASSERT_GT(StartDocA(Dc, &Di), 0);
  ASSERT_GT(StartPage(Dc), 0);
  {
    TCanvas C;
    C.SetHandle(Dc);
    M->PrintingNow = true;
    M->PrinterScale = 1;
    // 600 / 96 is 6.25 printer pixels per report unit, so the memo's width of 260 becomes 1625
    // pixels.
    M->RenderTo(&C, 600 / 96.0L, 600 / 96.0L, 0, 0);
    M->PrintingNow = false;
    // The canvas lets go of the device context before the page is ended and the context deleted.
    C.SetHandle(nullptr);
  }
  ASSERT_GT(EndPage(Dc), 0);
  ASSERT_GT(EndDoc(Dc), 0);
  DeleteDC(Dc);
  // The PDF is read only after EndDoc has finished the document.
  std::vector<std::string> Printed = NonEmptyLines(RunCommand("pdftotext -layout '" + Pdf + "' -"));
  std::remove(Pdf.c_str());
  // The counts must agree before the loop indexes both lists.
  ASSERT_EQ(Printed.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(Printed[I], Utf16ToUtf8(Expected[I])) << I;
}

}  // namespace
