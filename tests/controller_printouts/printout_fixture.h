#pragma once
// The two printouts filled from generated settings records: the records, the report loaded from
// the embedded template, its PDF read back word by word with pdftotext and as a grey picture
// with pdftoppm.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "controller/printouts/settings_printout.h"
#include "platform/print/print.h"
#include "report/bands.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/startup.h"
#include "tests/support/command/run_command.h"

namespace printout_test {

using controller::TSettingsDisplay;
using controller::TSettingsValues;

// Every value field of the blocks gets a value of its own whose displayed text no other field
// shares: whole-number fields three digits (100, 101 ...), tenths and hundredths below that.
// Switches are all off; the caller ticks the ones it wants.
inline TSettingsValues GeneratedRecord(std::initializer_list<const controller::TSettingsBlock*> Blocks) {
  using controller::TFieldCoding;
  TSettingsValues V;
  int I = 0;
  for (const controller::TSettingsBlock* B : Blocks)
    for (const controller::TSettingsField& F : B->Fields) {
      ++I;
      switch (F.Coding) {
        case TFieldCoding::F: V[F.Control] = 0; break;
        case TFieldCoding::M: V[F.Control] = 1; break;
        case TFieldCoding::W1:
        case TFieldCoding::B: V[F.Control] = 100 + I; break;
        case TFieldCoding::W10: V[F.Control] = 10 + I + 0.3; break;
        default: V[F.Control] = I + 0.47; break;
      }
    }
  return V;
}

inline TSettingsValues TarvoRecord() {
  return GeneratedRecord({&controller::TarvoBlock(1), &controller::TarvoBlock(2), &controller::TarvoBlock(3)});
}
inline TSettingsValues SelkaRecord() { return GeneratedRecord({&controller::SelkaBlock(1), &controller::SelkaBlock(2)}); }

class PrintoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    ReportStartup();
    Base = (std::filesystem::temp_directory_path() / ("orvalin_printout_" + std::to_string(getpid()))).string();
  }
  void TearDown() override {
    for (const char* Ext : {".pdf", "-1.pgm"}) std::filesystem::remove(Base + Ext);
  }

  static std::unique_ptr<TrptReport> Load(const std::string& Window) {
    auto R = std::make_unique<TrptReport>();
    controller::LoadPrintoutTemplate(*R, Window);
    R->EngineOptions()->NewSilentMode = simSilent;
    return R;
  }

  // The first prepared page.
  static TrptReportPage* Prepared(TrptReport& R) {
    EXPECT_TRUE(R.Prepare(true));
    EXPECT_EQ(R.Errors.Count(), 0) << R.Errors.Text();
    EXPECT_EQ(R.PreviewPages->Count(), 1);
    return dynamic_cast<TrptReportPage*>(R.PreviewPages->GetPage(0));
  }

  // Prints the prepared pages into Base.pdf.
  void PrintPdf(TrptReport& R) {
    TrptPrintOptions* O = R.PrintOptions();
    O->Printer = PDF_FILE_PRINTER;
    O->OutputFile = Base + ".pdf";
    O->ShowDialog = false;
    ASSERT_TRUE(R.PreviewPages->Print());
    ASSERT_TRUE(std::filesystem::exists(Base + ".pdf"));
  }

  struct TWord {
    double X0, Y0, X1, Y1;
    std::string Text;
    double Mid() const { return (Y0 + Y1) / 2; }
  };
  // The words of the PDF's first page with their boxes in points.
  std::vector<TWord> Words() const {
    std::string Html = testsupport::RunCommand("pdftotext -f 1 -l 1 -bbox '" + Base + ".pdf' -");
    std::regex Re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<TWord> Out;
    for (std::sregex_iterator It(Html.begin(), Html.end(), Re), End; It != End; ++It)
      Out.push_back({std::stod((*It)[1]), std::stod((*It)[2]), std::stod((*It)[3]), std::stod((*It)[4]), (*It)[5]});
    return Out;
  }

  // The PDF's first page as grey levels at 96 dpi (one sample per report pixel).
  struct TGrey {
    int W = 0, H = 0;
    std::vector<uint8_t> Px;
    int At(double X, double Y) const {
      int Xi = int(X), Yi = int(Y);
      return Xi < 0 || Yi < 0 || Xi >= W || Yi >= H ? -1 : Px[size_t(Yi) * size_t(W) + size_t(Xi)];
    }
  };
  TGrey Picture() const {
    testsupport::RunCommand("pdftoppm -f 1 -l 1 -r 96 -gray '" + Base + ".pdf' '" + Base + "'");
    std::ifstream In(Base + "-1.pgm", std::ios::binary);
    TGrey G;
    std::string Magic;
    int Max = 0;
    In >> Magic >> G.W >> G.H >> Max;
    In.get();
    if (Magic != "P5" || Max != 255) return {};
    G.Px.resize(size_t(G.W) * size_t(G.H));
    In.read(reinterpret_cast<char*>(G.Px.data()), std::streamsize(G.Px.size()));
    return G;
  }

  // Where an object of the template lies on the paper, in report pixels (96 to the inch).
  static TRect OnPaper(TrptReport& R, const std::string& Name) {
    auto* O = dynamic_cast<TrptView*>(R.FindObject(Name));
    auto* Page = dynamic_cast<TrptReportPage*>(R.FindObject("Page1"));
    if (!O || !Page) return TRect();
    const long double L = Page->LeftMargin * fr01cm + O->AbsLeft(), T = Page->TopMargin * fr01cm + O->AbsTop();
    return TRect(int(L), int(T), int(L + O->Width()), int(T + O->Height()));
  }

  std::string Base;
};

}  // namespace printout_test
