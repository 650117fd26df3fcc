/*
 * Checks the paper table, the virtual printer that stands in when no printer is installed,
 * printers described by a capability source, and jobs written to files. A printer list is built
 * from given descriptions, its selected printer takes view or print parameters, and the results
 * are read from its fields or its DevMode. Paper sizes and margins on the printer are in
 * millimetres, while DevMode holds tenths.
 */
#include "report/printer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(PaperTableTest, SixtySixRowsInMillimetres) {
  EXPECT_EQ(PaperTable().size(), 66u);
  struct Case {
    int Id;
    bool Found;
    long double W, H;
  } Cases[] = {{9, true, 210, 297}, {1, true, 215.9L, 279.4L}, {68, true, 322, 445},
               {48, false, -1, -1}, {49, false, -1, -1},       {256, false, -1, -1}};
  for (const Case& C : Cases) {
    // Starting at -1 shows that an unknown id leaves both sizes untouched.
    long double W = -1, H = -1;
    EXPECT_EQ(GetPaperDimensions(C.Id, W, H), C.Found) << C.Id;
    EXPECT_NEAR(double(W), double(C.W), 1e-9) << C.Id;
    EXPECT_NEAR(double(H), double(C.H), 1e-9) << C.Id;
  }
}

TEST(VirtualPrinterTest, TablePapersAndFiveMillimetreMargins) {
  TrptPrinters List(std::vector<TPrinterInfo>{});
  EXPECT_FALSE(List.HasRealPrinters());
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(List.PrinterIndex(), 0);
  TrptCustomPrinter* P = List.Printer();
  EXPECT_EQ(P->Name, "Virtual");
  EXPECT_TRUE(P->Initialized);
  EXPECT_EQ(P->DPI, TPoint(600, 600));
  // The 66 papers of the table plus "Custom", which comes first.
  ASSERT_EQ(P->Papers.size(), 67u);
  EXPECT_EQ(P->Papers[0].Name, "Custom");
  EXPECT_EQ(P->Papers[0].Id, 256);
  EXPECT_EQ(P->PaperIndexOf(9), 9);
  EXPECT_EQ(P->PaperIndexOf(48), -1);
  EXPECT_EQ(P->PaperNameToNumber("no such"), 256);
  EXPECT_EQ(P->Bins.at(0).Name, "Default");
  EXPECT_EQ(P->Bins.at(0).Id, DMBIN_AUTO);

  // Paper 9 is 210 by 297 upright, so landscape swaps the two. The zero sizes passed in play no
  // part, as the table knows this id.
  P->SetViewParams(9, 0, 0, TPrinterOrientation::poLandscape);
  EXPECT_EQ(P->PaperWidth, 297);
  EXPECT_EQ(P->PaperHeight, 210);
  EXPECT_EQ(P->Paper, 9);
  EXPECT_EQ(P->LeftMargin, 5);
  EXPECT_EQ(P->BottomMargin, 5);
  // The table has no id 1000, so the paper becomes the custom one, 256, and the sizes passed in
  // are used: 100 by 150.
  P->SetViewParams(1000, 100, 150, TPrinterOrientation::poPortrait);
  EXPECT_EQ(P->Paper, 256);
  EXPECT_EQ(P->PaperWidth, 100);
  EXPECT_EQ(P->PaperHeight, 150);
  P->SetPrintParams(11, 0, 0, TPrinterOrientation::poPortrait, 3, dmNone, 1);
  EXPECT_EQ(P->Bin, 3);
  EXPECT_EQ(P->PaperWidth, 148);
}

// A printer that reports more papers and sources than any fixed buffer would hold.
TPrinterCaps ManyPapers(const std::string&) {
  TPrinterCaps C;
  for (int i = 0; i < 300; ++i) {
    TPaperInfo P = StandardPaper(DMPAPER_A4);
    P.Name = "Paper " + std::to_string(i);
    // Paper 0 is a real A4, paper 1 carries the custom id that the printer must drop, and the rest
    // get ids from 1002 up, clear of the standard ones.
    P.Id = short(i == 0 ? DMPAPER_A4 : i == 1 ? DMPAPER_USER : 1000 + i);
    // Tenths of a millimetre: 40 here is a LeftMargin of 4 on the printer. Four different values
    // would expose swapped sides.
    P.MarginLeft = 40;
    P.MarginTop = 30;
    P.MarginRight = 20;
    P.MarginBottom = 10;
    C.Papers.push_back(P);
    C.Trays.push_back("Tray " + std::to_string(i));
  }
  C.DefaultPaper = "Paper 0";
  return C;
}

// CapsSource is static and shared by all printers, so the real source is put back after each test;
// otherwise later tests would see the 300 made-up papers.
class RealPrinterTest : public ::testing::Test {
protected:
  void SetUp() override { TrptPrinter::CapsSource = ManyPapers; }
  void TearDown() override { TrptPrinter::CapsSource = GetPrinterCaps; }
};

TEST_F(RealPrinterTest, EveryPaperAndBinIsListedAndMarginsComeInMillimetres) {
  TrptPrinters List({{"Office", false, false}, {PDF_FILE_PRINTER, true, true}});
  EXPECT_TRUE(List.HasRealPrinters());
  EXPECT_EQ(List.PrinterIndex(), 1);  // the default printer
  // Printer names are looked up without regard to case.
  EXPECT_EQ(List.IndexOf("OFFICE"), 0);
  EXPECT_EQ(List.IndexOf("Default"), -1);
  {
    // no default printer: asking for the default selects the first, never none
    TrptPrinters NoDefault({{"Office", false, false}, {"Lab", false, false}});
    NoDefault.SetPrinterIndex(-1);
    ASSERT_NE(NoDefault.Printer(), nullptr);
    EXPECT_EQ(NoDefault.Printer()->Name, "Office");
  }
  TrptCustomPrinter* P = List.Printer();
  ASSERT_TRUE(P->Initialized);
  EXPECT_EQ(P->Papers.size(), 1u + 299u);  // custom sizes (id 256) are left out
  // The 300 trays and one entry more; with that entry in front, the last one is still "Tray 299".
  EXPECT_EQ(P->Bins.size(), 1u + 300u);
  EXPECT_EQ(P->Bins.back().Name, "Tray 299");
  EXPECT_EQ(P->DPI, TPoint(TrptPrinter::kResolution, TrptPrinter::kResolution));
  EXPECT_EQ(P->Paper, 9);
  EXPECT_EQ(P->PaperWidth, 210);
  EXPECT_EQ(P->PaperHeight, 297);
  EXPECT_EQ(P->LeftMargin, 4);
  EXPECT_EQ(P->TopMargin, 3);
  EXPECT_EQ(P->RightMargin, 2);
  EXPECT_EQ(P->BottomMargin, 1);

  P->SetViewParams(256, 100, 120, TPrinterOrientation::poPortrait);
  EXPECT_EQ(P->Paper, 256);
  EXPECT_EQ(P->PaperWidth, 100);
  EXPECT_EQ(P->LeftMargin, 4);  // those of A4
}

TEST_F(RealPrinterTest, PrintParamsMapDuplexAndBins) {
  TrptPrinters List({{"Office", true, false}});
  auto* P = dynamic_cast<TrptPrinter*>(List.Printer());
  ASSERT_NE(P, nullptr);
  // Chosen is the printer's own Duplex setting, where -1 means no choice and the mode passed in
  // decides. In the last row dmHorizontal alone would give 3, but the chosen 2 wins.
  struct Case {
    TrptDuplexMode Mode;
    int Chosen;
    short Expected;
  } Cases[] = {{dmHorizontal, -1, 3}, {dmVertical, -1, 2}, {dmSimplex, -1, 1}, {dmNone, -1, DMDUP_SIMPLEX},
               {dmHorizontal, 2, 2}};
  for (const Case& C : Cases) {
    P->Duplex = C.Chosen;
    P->SetPrintParams(9, 0, 0, TPrinterOrientation::poLandscape, DMBIN_AUTO, C.Mode, 2);
    EXPECT_EQ(P->DevMode().dmDuplex, C.Expected) << int(C.Mode);
    EXPECT_EQ(P->DevMode().dmCopies, 2);
    EXPECT_EQ(P->DevMode().dmOrientation, DMORIENT_LANDSCAPE);
  }
  EXPECT_EQ(P->PaperWidth, 297);
  // Drops the choice left by the last case, so that it does not reach the calls below.
  P->Duplex = -1;
  P->SetPrintParams(9, 0, 0, TPrinterOrientation::poPortrait, 260, dmNone, 1);
  EXPECT_EQ(P->DevMode().dmDefaultSource, 260);
  P->Bin = 258;  // chosen earlier in the printer's properties: wins until the document ends
  P->SetPrintParams(9, 0, 0, TPrinterOrientation::poPortrait, 260, dmNone, 1);
  EXPECT_EQ(P->DevMode().dmDefaultSource, 258);
  // 100 by 150 mm in landscape arrives in DevMode with the sides exchanged and in tenths: 150
  // becomes a width of 1500 and 100 a length of 1000.
  P->SetPrintParams(256, 100, 150, TPrinterOrientation::poLandscape, DMBIN_AUTO, dmNone, 1);
  EXPECT_EQ(P->DevMode().dmPaperWidth, 1500);  // given upright
  EXPECT_EQ(P->DevMode().dmPaperLength, 1000);
}

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

TEST(PrinterJobTest, DocumentsAndRawJobsGoToFiles) {
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("r1_printer_jobs_" + std::to_string(getpid()));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  TrptPrinters List({{PDF_FILE_PRINTER, true, true}});
  TrptCustomPrinter* P = List.Printer();
  P->Title = "Проверка";
  P->FileName = (Dir / "out.pdf").string();
  // Stands for a choice made in the printer's properties, to be seen reset once the document ends.
  P->Bin = 258;
  P->BeginDoc();
  EXPECT_TRUE(P->Printing);
  P->BeginPage();
  P->Canvas->Font()->SetSize(12);
  P->Canvas->TextOut(100, 100, "Hello");
  // The canvas font follows the printer's resolution, yet its size in points stays 12.
  EXPECT_EQ(P->Canvas->Font()->PixelsPerInch(), P->DPI.Y);
  EXPECT_EQ(P->Canvas->Font()->Size(), 12);
  P->EndPage();
  EXPECT_TRUE(P->EndDoc());
  EXPECT_FALSE(P->Printing);
  EXPECT_EQ(P->Bin, -1);  // the printer's own choices end with the document
  EXPECT_EQ(ReadFile(Dir / "out.pdf").substr(0, 5), "%PDF-");

  P->FileName = (Dir / "raw.prn").string();
  P->BeginRawDoc();
  // Raw data must reach the file unchanged, control bytes included, and the two writes must join
  // with nothing between them.
  P->WriteRawData("\x1B@text");
  P->WriteRawData("\f");
  EXPECT_TRUE(P->EndRawDoc());
  EXPECT_EQ(ReadFile(Dir / "raw.prn"), "\x1B@text\f");

  // A file that cannot be written is a failure, not a silent success.
  P->FileName = (Dir / "missing" / "raw.prn").string();
  P->BeginRawDoc();
  P->WriteRawData("x");
  // The two kinds of job report a bad path differently: a raw job returns false from EndRawDoc,
  // while a document throws from BeginDoc and is not left marked as printing.
  EXPECT_FALSE(P->EndRawDoc());
  P->FileName = (Dir / "missing" / "out.pdf").string();
  EXPECT_THROW(P->BeginDoc(), EPrinter);
  EXPECT_FALSE(P->Printing);
  std::filesystem::remove_all(Dir);
}

}  // namespace
