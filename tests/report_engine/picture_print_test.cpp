// A metafile picture holding a bitmap record, on a prepared page printed into a PDF through the
// printer layer's vector page, lands where the preview draws it: the page is drawn as the
// preview draws it and printed, the PDF rendered back with pdftoppm at the preview's scale, and
// the bitmap's four coloured quarters found in both.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "platform/print/print.h"
#include "report/printer.h"
#include "report/shapes.h"
#include "support/metafile/metafile_writer.h"
#include "tests/support/command/run_command.h"

namespace {

using orvalin_test::MfDib24;
using orvalin_test::TEmfWriter;
using orvalin_test::TWmfWriter;
using testsupport::RunCommand;

// The quarters of the bitmap, 0x00RRGGBB.
constexpr uint32_t kQuarters[4] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFC000};

// A bitmap of N x N pixels in four coloured quarters.
std::string QuarterDib(int N) {
  std::vector<uint32_t> Px(size_t(N) * size_t(N));
  for (int Y = 0; Y < N; ++Y)
    for (int X = 0; X < N; ++X) Px[size_t(Y) * size_t(N) + size_t(X)] = kQuarters[(Y >= N / 2) * 2 + (X >= N / 2)];
  return MfDib24(N, N, Px);
}

// Where each quarter's colour is found on a page (left, top, right, bottom; empty when missing).
struct TBoxes {
  int Box[4][4];
};

// 0x00RRGGBB pixels of a W x H page.
TBoxes QuarterBoxes(const std::vector<uint32_t>& Px, int W, int H) {
  TBoxes B;
  for (auto& Q : B.Box) Q[0] = Q[1] = 1 << 30, Q[2] = Q[3] = -1;
  auto Near = [](uint32_t A, uint32_t C) {
    for (int S = 0; S < 24; S += 8)
      if (std::abs(int((A >> S) & 0xFF) - int((C >> S) & 0xFF)) > 40) return false;
    return true;
  };
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      for (int Q = 0; Q < 4; ++Q)
        if (Near(Px[size_t(Y) * size_t(W) + size_t(X)], kQuarters[Q])) {
          int* Bx = B.Box[Q];
          Bx[0] = std::min(Bx[0], X), Bx[1] = std::min(Bx[1], Y);
          Bx[2] = std::max(Bx[2], X + 1), Bx[3] = std::max(Bx[3], Y + 1);
        }
  return B;
}

// Page 1 of a PDF rendered at 96 pixels per inch.
std::vector<uint32_t> RenderedPdf(const std::string& Pdf, int& W, int& H) {
  std::string Ppm = RunCommand("pdftoppm -r 96 -f 1 -l 1 '" + Pdf + "'");
  std::vector<uint32_t> Px;
  int Max = 0, Used = 0;
  if (std::sscanf(Ppm.c_str(), "P6 %d %d %d%n", &W, &H, &Max, &Used) != 3 || Max != 255) return Px;
  const size_t At = size_t(Used) + 1;
  if (Ppm.size() < At + size_t(W) * size_t(H) * 3) return Px;
  Px.resize(size_t(W) * size_t(H));
  for (size_t I = 0; I < Px.size(); ++I) {
    const auto* P = reinterpret_cast<const uint8_t*>(Ppm.data()) + At + I * 3;
    Px[I] = uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2];
  }
  return Px;
}

class PicturePrintTest : public EngineTest {
protected:
  void TearDown() override { std::filesystem::remove(Pdf); }
  std::string Pdf =
      (std::filesystem::temp_directory_path() / ("orvalin_picture_print_" + std::to_string(getpid()) + ".pdf"))
          .string();
};

TEST_F(PicturePrintTest, AMetafilesBitmapPrintsWhereThePreviewDrawsIt) {
  // A 100 x 100 picture: the bitmap stretched from 2 x 2 pixels over (10, 10)-(90, 90), or a
  // 40 x 40 bitmap at its own size at (30, 30).
  auto Picture = [](bool Wmf, bool StretchedRecord) {
    const int N = StretchedRecord ? 2 : 40, At = StretchedRecord ? 10 : 30, Size = StretchedRecord ? 80 : 40;
    if (Wmf) return TWmfWriter(100, 100).StretchDib(At, At, Size, Size, N, N, QuarterDib(N), SRCCOPY).Bytes();
    return TEmfWriter(100, 100).StretchDib(At, At, Size, Size, N, N, QuarterDib(N), SRCCOPY).Bytes();
  };
  struct Case {
    const char* Name;
    bool Wmf, StretchedRecord;
    long double Margin, Left, Top, Size;
    bool StretchedObject;
  } Cases[] = {
      {"EMF at the page's top left, 400 x 400", false, true, 0, 0, 0, 400, true},
      {"WMF at the page's top left, 400 x 400", true, true, 0, 0, 0, 400, true},
      {"EMF inside the margins, 120 x 120", false, true, 10, 0, 0, 120, true},
      {"WMF inside the margins, 120 x 120", true, true, 10, 0, 0, 120, true},
      {"EMF far down the page, its bitmap at its own size", false, false, 10, 330, 600, 120, true},
      {"WMF far down the page, its bitmap at its own size", true, false, 10, 330, 600, 400, true},
      {"EMF at its own size in a larger object", false, true, 10, 200, 300, 300, false},
      {"WMF at its own size in a larger object", true, false, 10, 200, 300, 300, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    TrptPrintOptions* O = Report->PrintOptions();
    O->Printer = PDF_FILE_PRINTER;
    O->OutputFile = Pdf;
    O->ShowDialog = false;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = C.Margin;
    auto* Title = Band<TrptReportTitle>("Title", 0, 900);
    auto* Pic = new TrptPictureView(Title);
    Pic->SetName("Chart");
    Pic->SetBounds(C.Left, C.Top, C.Size, C.Size);
    Pic->Stretched = C.StretchedObject;
    TMemoryStream S;
    const std::string Bytes = Picture(C.Wmf, C.StretchedRecord);
    S.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    ASSERT_EQ(Pic->LoadPictureFromStream(S, true), 0) << Pic->LoadError();
    ASSERT_TRUE(Prepare());

    // The page as the preview draws it, at its own scale.
    int W = 0, H = 0;
    ASSERT_TRUE(Pages()->Print());
    std::vector<uint32_t> Printed = RenderedPdf(Pdf, W, H);
    ASSERT_FALSE(Printed.empty()) << "pdftoppm (poppler-utils) did not render " << Pdf;
    TBitmap Shown(W, H, pf32bit);
    Shown.Canvas()->Brush()->SetColor(clWhite);
    Shown.Canvas()->FillRect(TRect(0, 0, W, H));
    Pages()->RenderPage(0, Shown.Canvas(), 1, 1, 0, 0);
    std::vector<uint32_t> Preview(size_t(W) * size_t(H));
    for (int Y = 0; Y < H; ++Y) {
      const auto* Row = static_cast<const uint32_t*>(Shown.ScanLine(Y));
      for (int X = 0; X < W; ++X) Preview[size_t(Y) * size_t(W) + size_t(X)] = Row[X] & 0xFFFFFF;
    }

    const TBoxes Want = QuarterBoxes(Preview, W, H), Got = QuarterBoxes(Printed, W, H);
    for (int Q = 0; Q < 4; ++Q) {
      SCOPED_TRACE("quarter " + std::to_string(Q));
      ASSERT_GT(Want.Box[Q][2], 0) << "the preview shows no bitmap";
      ASSERT_GT(Got.Box[Q][2], 0) << "the printed page shows no bitmap";
      // The PDF is rendered with smoothing: its edges may move by a pixel.
      for (int E = 0; E < 4; ++E) EXPECT_NEAR(Got.Box[Q][E], Want.Box[Q][E], 1) << "edge " << E;
    }
    Report.reset();
  }
}

}  // namespace
