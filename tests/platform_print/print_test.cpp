// Print jobs: the PDF document they write, checked by rendering it with pdftoppm.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/print.h"

namespace {

std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

struct Gray {
  int W = 0, H = 0;
  std::vector<uint8_t> Px;
  int At(int x, int y) const { return Px[size_t(y) * W + x]; }
};

// Renders one page of a PDF to a grey image.
Gray RenderPage(const std::string& pdf, int page, int dpi) {
  std::string base = "/tmp/orvalin_print_render_" + std::to_string(::getpid());
  RunCommand("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
      " -singlefile '" + pdf + "' '" + base + "'");
  Gray g;
  std::ifstream f(base + ".pgm", std::ios::binary);
  std::string magic;
  int maxv = 0;
  f >> magic >> g.W >> g.H >> maxv;
  f.get();
  g.Px.resize(size_t(g.W) * g.H);
  f.read(reinterpret_cast<char*>(g.Px.data()), std::streamsize(g.Px.size()));
  std::remove((base + ".pgm").c_str());
  return g;
}

TEST(PrintJob, TwoPagesMakeATwoPagePdfWithEachPageDrawing) {
  std::string pdf = "/tmp/orvalin_print_" + std::to_string(::getpid()) + ".pdf";
  TPrintSetup setup;
  setup.Dpi = 72;
  HDC dc = CreatePrinterDC(setup);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 72);
  int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  EXPECT_EQ(w, 595);  // A4 at 72 dpi
  EXPECT_EQ(h, 842);
  DOCINFOA di;
  di.lpszDocName = "Flight";
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ASSERT_GT(StartPage(dc), 0);
  RECT topLeft{0, 0, w / 4, h / 4};
  FillRect(dc, &topLeft, black);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  RECT bottomRight{w * 3 / 4, h * 3 / 4, w, h};
  FillRect(dc, &bottomRight, black);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(GetPrinterDCOutputFile(dc), pdf);
  EXPECT_TRUE(DeleteDC(dc));

  std::string info = RunCommand("pdfinfo '" + pdf + "'");
  size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(at + 6)), 2) << info;
  Gray p1 = RenderPage(pdf, 1, 20), p2 = RenderPage(pdf, 2, 20);
  ASSERT_GT(p1.W, 100);
  ASSERT_EQ(p1.W, p2.W);
  int cx = p1.W / 8, cy = p1.H / 8, fx = p1.W * 7 / 8, fy = p1.H * 7 / 8;
  EXPECT_LT(p1.At(cx, cy), 60);
  EXPECT_GT(p1.At(fx, fy), 200);
  EXPECT_GT(p2.At(cx, cy), 200);
  EXPECT_LT(p2.At(fx, fy), 60);
  std::remove(pdf.c_str());
}

TEST(PrintJob, CallsOutOfOrderFailWithoutOutput) {
  TPrintSetup setup;
  setup.Dpi = 30;
  HDC dc = CreatePrinterDC(setup);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  std::string pdf = "/tmp/orvalin_print_abort_" + std::to_string(::getpid()) + ".pdf";
  DOCINFOA di;
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);  // already printing
  StartPage(dc);
  AbortDoc(dc);
  EXPECT_NE(access(pdf.c_str(), F_OK), 0);
  // A file that cannot be written fails and leaves nothing behind.
  DOCINFOA bad;
  bad.lpszOutput = "/nonexistent-dir/x.pdf";
  ASSERT_GT(StartDocA(dc, &bad), 0);
  StartPage(dc);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
  TPrintSetup wrong;
  wrong.Dpi = 0;
  EXPECT_EQ(CreatePrinterDC(wrong), nullptr);
  EXPECT_EQ(StartPage(reinterpret_cast<HDC>(uintptr_t(77))), SP_ERROR);
}

}  // namespace
