// Print jobs: the PDF document they write, checked by rendering it with pdftoppm.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/print.h"
#include "support/metafile/metafile_writer.h"
#include "tests/support/command/run_command.h"

namespace {

using orvalin_test::Emr;
using orvalin_test::MfPut32;
using orvalin_test::TEmfWriter;
using testsupport::RunCommand;

struct Gray {
  int W = 0, H = 0;
  std::vector<uint8_t> Px;
  int At(int x, int y) const { return Px[size_t(y) * W + x]; }
};

// Renders one page of a PDF to a grey image.
// The pixels of every image the document holds, as pdfimages lists them.
int64_t ImagePixels(const std::string& pdf) {
  std::istringstream images(RunCommand("pdfimages -list '" + pdf + "'"));
  int64_t pixels = 0;
  std::string line;
  for (int n = 0; std::getline(images, line); ++n) {
    int page = 0, num = 0, w = 0, h = 0;
    char type[16];
    if (n >= 2 && std::sscanf(line.c_str(), "%d %d %15s %d %d", &page, &num, type, &w, &h) == 5)
      pixels += int64_t(w) * h;
  }
  return pixels;
}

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
  // A file that cannot be written fails at once and leaves nothing behind.
  DOCINFOA bad;
  bad.lpszOutput = "/nonexistent-dir/x.pdf";
  EXPECT_EQ(StartDocA(dc, &bad), SP_ERROR);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
  TPrintSetup wrong;
  wrong.Dpi = 0;
  EXPECT_EQ(CreatePrinterDC(wrong), nullptr);
  EXPECT_EQ(StartPage(reinterpret_cast<HDC>(uintptr_t(77))), SP_ERROR);
}

std::string TempPdf(const std::string& name) {
  return "/tmp/orvalin_print_" + name + "_" + std::to_string(::getpid()) + ".pdf";
}

// Text drawn on a printer page is text in the PDF: found by a text extractor, with its font
// embedded; lines and fills stay vectors, so the page holds no image.
TEST(PrintJob, PagesAreVectorsWithSearchableText) {
  std::string pdf = TempPdf("text");
  TPrintSetup setup;
  setup.Dpi = 600;
  HDC dc = CreatePrinterDC(setup);
  ASSERT_NE(dc, nullptr);
  DOCINFOA di;
  di.lpszDocName = "Полёт";
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  LOGFONTA lf;
  lf.lfHeight = -100;  // 12 points at 600 dpi
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(font));
  SetBkMode(dc, TRANSPARENT);
  const std::string line = "Высота апогея 1234 м";
  TextOutA(dc, 600, 600, line.data(), int(line.size()));
  HPEN pen = CreatePen(PS_SOLID, 10, RGB(200, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, ToObj(pen));
  MoveToEx(dc, 600, 1200, nullptr);
  LineTo(dc, 4000, 1200);
  Rectangle(dc, 600, 1500, 2000, 2500);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(font);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_NE(RunCommand("pdftotext '" + pdf + "' -").find(line), std::string::npos);
  std::string fonts = RunCommand("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
  std::string images = RunCommand("pdfimages -list '" + pdf + "'");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;  // the header only
  Gray g = RenderPage(pdf, 1, 72);
  EXPECT_LT(g.At(100, 72 * 1200 / 600), 150);  // the red line
  std::remove(pdf.c_str());
}

// ResetDC between pages changes the sheet of the pages that follow.
TEST(PrintJob, ResetDCChangesPaperAndOrientationBetweenPages) {
  std::string pdf = TempPdf("reset");
  TPrintSetup setup;
  setup.Dpi = 72;
  HDC dc = CreatePrinterDC(setup);
  DOCINFOA di;
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  DEVMODEA dm;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = DMPAPER_A5;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  EXPECT_EQ(ResetDCA(dc, &dm), nullptr);  // not inside a page
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_EQ(ResetDCA(dc, &dm), dc);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 595);  // A5 across: 210 mm at 72 dpi
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 420);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  EXPECT_EQ(ResetDCA(dc, &dm), dc);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string info = RunCommand("pdfinfo -f 1 -l 3 '" + pdf + "'");
  EXPECT_NE(info.find("Page    1 size:  595 x 842"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  595 x 420"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  612 x 792"), std::string::npos) << info;
  std::remove(pdf.c_str());
}

// An operation that combines with the page's own pixels turns that page into an image; what
// was drawn before stays on it.
TEST(PrintJob, MixModesOnThePageFallBackToAnImage) {
  std::string pdf = TempPdf("xor");
  TPrintSetup setup;
  setup.Dpi = 36;
  HDC dc = CreatePrinterDC(setup);
  DOCINFOA di;
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  RECT r{0, 0, 100, 100};
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(PatBlt(dc, 50, 0, 100, 100, PATINVERT));  // white xor: inverts
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string images = RunCommand("pdfimages -list '" + pdf + "'");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;
  Gray g = RenderPage(pdf, 1, 36);
  EXPECT_LT(g.At(25, 50), 60);    // black, left alone
  EXPECT_GT(g.At(75, 50), 200);   // black inverted
  EXPECT_LT(g.At(125, 50), 60);   // white inverted
  EXPECT_GT(g.At(175, 50), 200);  // untouched paper
  std::remove(pdf.c_str());
}

// Text the page cannot keep as text (the symbol stand-ins here; any face when no font file can be
// used) is drawn on pixels of the part of the page it covers: a 600 dpi sheet of such runs holds
// images of about what they cover, not the sheet in pixels, and shows every run.
TEST(PrintJob, TextDrawnInPixelsLeavesImagesOfWhatItCovers) {
  std::string pdf = TempPdf("pixel_text");
  TPrintSetup setup;
  setup.Dpi = 600;
  HDC dc = CreatePrinterDC(setup);
  DOCINFOA di;
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  LOGFONTA lf{};
  lf.lfHeight = -120;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "Marlett");
  HGDIOBJ oldFont = SelectObject(dc, ToObj(CreateFontIndirectA(&lf)));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(TextOutA(dc, 300 + i % 5 * 900, 300 + i / 5 * 1100, "rrrr", 4));
  DeleteObject(SelectObject(dc, oldFont));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const int64_t imagePixels = ImagePixels(pdf);
  EXPECT_GT(imagePixels, 0);
  EXPECT_LT(imagePixels, int64_t(4) << 20) << "the sheet is " << 4960 * 7016 << " pixels";
  Gray g = RenderPage(pdf, 1, 60);  // a tenth of a device pixel
  std::remove(pdf.c_str());
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const int x = (300 + i % 5 * 900) / 10, y = (300 + i / 5 * 1100) / 10;
    int darkest = 255;
    for (int dy = 0; dy < 12; ++dy)
      for (int dx = 0; dx < 48; ++dx) darkest = std::min(darkest, g.At(x + dx, y + dy));
    EXPECT_LT(darkest, 128);
  }
}

// Past the parts a page lends, the page keeps pixels of its own, at a bounded resolution on a
// sheet whose device pixels would cost more: 300 inverting squares on a 600 dpi sheet invert
// what each covers, and the document's images hold at most that bound.
TEST(PrintJob, ManyOperationsThatMixLeaveAPageOfBoundedPixels) {
  std::string pdf = TempPdf("inverted");
  TPrintSetup setup;
  setup.Dpi = 600;
  HDC dc = CreatePrinterDC(setup);
  DOCINFOA di;
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  RECT r{0, 0, 2000, 3200};
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(PatBlt(dc, 100 + i % 20 * 200, 100 + i / 20 * 200, 60, 60, PATINVERT));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const int64_t imagePixels = ImagePixels(pdf);
  EXPECT_GT(imagePixels, 0);
  EXPECT_LE(imagePixels, int64_t(16) << 20);
  Gray g = RenderPage(pdf, 1, 72);  // 0.12 of a device pixel
  std::remove(pdf.c_str());
  // Dark (below 60) or light (above 200) at a device pixel of the page.
  auto Shade = [&](int x, int y) {
    const int v = g.At(x * 12 / 100, y * 12 / 100);
    return v < 60 ? 'd' : v > 200 ? 'l' : '?';
  };
  auto Black = [](int x, int y) { return x < 2000 && y < 3200 ? 'd' : 'l'; };
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE("square " + std::to_string(i));
    const int x = 100 + i % 20 * 200 + 30, y = 100 + i / 20 * 200 + 30;
    EXPECT_EQ(Shade(x, y), Black(x, y) == 'd' ? 'l' : 'd') << "inverted";
    EXPECT_EQ(Shade(x + 100, y), Black(x + 100, y)) << "left alone beside it";
  }
}

TEST(PrintJob, DrawingThroughAClipOfManyBoxesKeepsToItsBoxes) {
  // A checkerboard clip of 200 boxes (10-pixel cells over 200 x 200 at 36 dpi), 1,000 fills
  // drawn through it, and a fill through a clip of one box after it.
  std::string pdf = TempPdf("checker");
  TPrintSetup setup;
  setup.Dpi = 36;
  HDC dc = CreatePrinterDC(setup);
  DOCINFOA di;
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  HRGN board = CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = y % 2; x < 20; x += 2) {
      HRGN cell = CreateRectRgn(x * 10, y * 10, x * 10 + 10, y * 10 + 10);
      CombineRgn(board, board, cell, RGN_OR);
      DeleteObject(cell);
    }
  SelectClipRgn(dc, board);
  DeleteObject(board);
  RECT all{0, 0, 200, 200};
  for (int i = 0; i < 1000; ++i) FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectClipRgn(dc, nullptr);
  IntersectClipRect(dc, 0, 200, 100, 250);
  RECT below{0, 0, 200, 300};
  FillRect(dc, &below, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  Gray g = RenderPage(pdf, 1, 36);
  std::remove(pdf.c_str());
  ASSERT_GE(g.W, 200);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      SCOPED_TRACE("cell " + std::to_string(x) + ", " + std::to_string(y));
      const int ink = g.At(x * 10 + 5, y * 10 + 5);
      if ((x + y) % 2 == 0) EXPECT_LT(ink, 60);
      else EXPECT_GT(ink, 200);
    }
  EXPECT_LT(g.At(50, 225), 60);  // the one-box clip after the board
  EXPECT_GT(g.At(150, 225), 200);
}

// Word boxes of a PDF page as a text extractor reports them, in points.
struct WordBox {
  double X0, Y0, X1, Y1;
  std::string Text;
};

std::vector<WordBox> WordBoxes(const std::string& pdf, int page) {
  std::string html = RunCommand("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                pdf + "' -");
  std::vector<WordBox> words;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    WordBox w{};
    auto attr = [&](const char* name) {
      size_t a = html.find(std::string(name) + "=\"", at);
      return a == std::string::npos ? -1.0 : std::stod(html.substr(a + std::strlen(name) + 2));
    };
    w.X0 = attr("xMin");
    w.Y0 = attr("yMin");
    w.X1 = attr("xMax");
    w.Y1 = attr("yMax");
    size_t open = html.find('>', at), close = html.find("</word>", at);
    if (open != std::string::npos && close != std::string::npos) w.Text = html.substr(open + 1, close - open - 1);
    words.push_back(w);
  }
  return words;
}

// Draws text on a screen bitmap in a size not used before, as a preview repainting or the
// report engine measuring between printed objects does.
void PaintOnScreenBitmap() {
  static int height = -12;
  --height;
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = 400;
  bi.bmiHeader.biHeight = -100;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBmp = SelectObject(mem, ToObj(bmp));
  LOGFONTA lf;
  lf.lfHeight = height;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(mem, ToObj(font));
  const std::string text = "Экран 0123456789 WMQ";
  TextOutA(mem, 0, 0, text.data(), int(text.size()));
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBmp);
  DeleteObject(font);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// Two pages of text, each line followed by screen painting in another size, as the report
// engine measures and previews between printed objects. Each page brings glyphs the earlier
// pages did not use.
void PrintTwoPagesOfText(const std::string& pdf, const std::vector<std::string>& pageTexts) {
  TPrintSetup setup;
  setup.Dpi = 300;
  HDC dc = CreatePrinterDC(setup);
  ASSERT_NE(dc, nullptr);
  DOCINFOA di;
  di.lpszDocName = "Отчёт";
  di.lpszOutput = pdf.c_str();
  ASSERT_GT(StartDocA(dc, &di), 0);
  int page = 0;
  for (const auto& text : pageTexts) {
    ASSERT_GT(StartPage(dc), 0);
    SetBkMode(dc, TRANSPARENT);
    // Each page starts in the size the page before ended in.
    for (int i = page % 2; i >= 0 && i < 2; i += page % 2 ? -1 : 1) {
      LOGFONTA lf;
      lf.lfHeight = -50 - 75 * i;
      lf.lfWeight = i == 1 ? FW_BOLD : FW_NORMAL;
      std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
      HFONT font = CreateFontIndirectA(&lf);
      HGDIOBJ oldFont = SelectObject(dc, ToObj(font));
      TextOutA(dc, 150, 150 + 300 * i, text.data(), int(text.size()));
      SelectObject(dc, oldFont);
      DeleteObject(font);
      PaintOnScreenBitmap();
    }
    ASSERT_GT(EndPage(dc), 0);
    ++page;
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
}

// Every word the PDF holds must also be seen on the rendered page, on both pages of two
// documents printed one after the other in one process.
TEST(PrintJob, TextStaysVisibleOnEveryPageOfRepeatedPrints) {
  const std::vector<std::string> texts[2] = {{"Апогей 999 м", "parEoAcc 12,5 g"},
                                             {"parTpTimeout 3000 мс", "LndTimeFix QWZ 4678 жщыю"}};
  for (int print = 0; print < 2; ++print) {
    SCOPED_TRACE("print " + std::to_string(print + 1));
    std::string pdf = TempPdf("repeat" + std::to_string(print));
    PrintTwoPagesOfText(pdf, texts[print]);
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      std::vector<WordBox> words = WordBoxes(pdf, page);
      EXPECT_GE(words.size(), 4u);
      const int dpi = 144;
      Gray g = RenderPage(pdf, page, dpi);
      ASSERT_GT(g.W, 0);
      for (const auto& w : words) {
        int x0 = std::max(0, int(w.X0 * dpi / 72)), x1 = std::min(g.W - 1, int(w.X1 * dpi / 72));
        int y0 = std::max(0, int(w.Y0 * dpi / 72)), y1 = std::min(g.H - 1, int(w.Y1 * dpi / 72));
        int darkest = 255;
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) darkest = std::min(darkest, g.At(x, y));
        EXPECT_LT(darkest, 100) << "no ink for \"" << w.Text << "\"";
      }
    }
    std::remove(pdf.c_str());
  }
}

// Pictures printed from metafiles whose records are at the edges of what the format holds or
// need the page's own pixels. Each 40 x 40 picture is black on its left half and is played
// scaled twice into (100, 100)-(180, 180) of a 72 dpi page, rendered back one pixel a point.
TEST(PrintJob, HostileMetafilePicturesPrintWhatTheyDraw) {
  auto Picture = [](const std::function<void(TEmfWriter&)>& Then) {
    TEmfWriter E(40, 40);
    E.Pen(1, PS_NULL, 0, 0).Select(1).Brush(2, BS_SOLID, 0).Select(2).Rec(Emr::Rectangle, {0, 0, 21, 41});
    Then(E);
    return E.Bytes();
  };
  // A BitBlt record without a source bitmap.
  auto PatternBlt = [](int X, int Y, int W, int H, uint32_t Rop) {
    std::string B(16, '\0');
    for (int32_t V : {X, Y, W, H, int32_t(Rop), 0, 0}) MfPut32(B, uint32_t(V));
    for (float F : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
      uint32_t Bits;
      std::memcpy(&Bits, &F, 4);
      MfPut32(B, Bits);
    }
    for (int I = 0; I < 6; ++I) MfPut32(B, 0);
    return B;
  };
  struct Probe {
    int X, Y;  // in the picture's units
    bool Ink;
  };
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<Probe> Probes;
    int InkOnTheRight;  // dark page pixels over the picture's right half, at least
    int ImagePixels;    // the most the page's images may hold: only what the operation touches
  } Cases[] = {
      {"text clipped by a rectangle at the 32-bit limits",
       Picture([](TEmfWriter& E) {
         E.Font(3, -16, u"Arial").Select(3).Rec(Emr::SetBkMode, {TRANSPARENT});
         E.Text(22, 8, u"WW", ETO_CLIPPED, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
       }),
       {{5, 20, true}, {35, 35, false}},
       30,
       0},
      {"one SetPixelV",
       Picture([](TEmfWriter& E) {
         E.Rec(Emr::SetPixelV, {30, 20, 0});
       }),
       {{5, 20, true}, {32, 20, false}, {35, 35, false}},
       1,
       1},
      {"304 SetPixelV, one for each of more parts than a page keeps",
       Picture([](TEmfWriter& E) {
         for (int I = 0; I < 19 * 16; ++I) E.Rec(Emr::SetPixelV, {21 + I % 19, I / 19 * 2, 0});
       }),
       {{5, 20, true}, {35, 35, false}},
       19 * 16,
       0},
      {"one PATCOPY BitBlt",
       Picture([&](TEmfWriter& E) { E.Raw(Emr::BitBlt, PatternBlt(24, 4, 12, 12, PATCOPY)); }),
       {{5, 20, true}, {30, 10, true}, {30, 30, false}},
       24 * 24,
       24 * 24},
      {"one XOR rectangle",
       Picture([](TEmfWriter& E) {
         E.Brush(3, BS_SOLID, 0xFFFFFF).Select(3).Rec(Emr::SetRop2, {R2_XORPEN}).Rec(Emr::Rectangle, {10, 10, 31, 31});
       }),
       {{5, 20, true}, {15, 20, false}, {25, 20, true}, {35, 35, false}},
       20 * 40,
       60 * 60},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string pdf = TempPdf("metafile");
    TPrintSetup setup;
    setup.Dpi = 72;
    HDC dc = CreatePrinterDC(setup);
    DOCINFOA di;
    di.lpszOutput = pdf.c_str();
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    std::string why;
    HENHMETAFILE mf = GdiReadMetafile(reinterpret_cast<const uint8_t*>(C.Bytes.data()), C.Bytes.size(), nullptr, &why);
    ASSERT_NE(mf, nullptr) << why;
    RECT frame{100, 100, 180, 180};
    EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &frame));
    DeleteEnhMetaFile(mf);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    Gray g = RenderPage(pdf, 1, 72);
    const int64_t imagePixels = ImagePixels(pdf);
    std::remove(pdf.c_str());
    ASSERT_GE(g.W, 180);
    EXPECT_LE(imagePixels, C.ImagePixels);
    for (const Probe& p : C.Probes) {
      const int v = g.At(100 + 2 * p.X + 1, 100 + 2 * p.Y + 1);
      if (p.Ink) EXPECT_LT(v, 60) << p.X << ", " << p.Y;
      else EXPECT_GT(v, 200) << p.X << ", " << p.Y;
    }
    int ink = 0;
    for (int y = 100; y < 180; ++y)
      for (int x = 140; x < 180; ++x) ink += g.At(x, y) < 128;
    EXPECT_GE(ink, C.InkOnTheRight);
  }
}

// Margins, information contexts and the paper list of the file printer.
TEST(PrintJob, MarginsInformationContextsAndPapers) {
  TPrintSetup setup;
  setup.Dpi = 100;
  setup.MarginLeftMm = 5.08;
  setup.MarginTopMm = 2.54;
  setup.MarginRightMm = 5.08;
  setup.MarginBottomMm = 10.16;
  HDC ic = CreatePrinterIC(setup);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALOFFSETX), 20);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALOFFSETY), 10);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), 827);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 827 - 40);
  EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 1169 - 50);
  DOCINFOA di;
  EXPECT_EQ(StartDocA(ic, &di), SP_ERROR);  // information only
  DeleteDC(ic);
  DEVMODEA dm;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = DMPAPER_A3;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPrintQuality = 100;
  ic = CreateICA(nullptr, PDF_FILE_PRINTER, nullptr, &dm);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 1654);  // 420 mm across at 100 dpi
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALOFFSETX), 0);
  DeleteDC(ic);
  TPrinterCaps caps = GetPrinterCaps(PDF_FILE_PRINTER);
  ASSERT_GE(caps.Papers.size(), 3u);
  EXPECT_EQ(caps.Papers[0].Id, DMPAPER_A4);
  EXPECT_EQ(caps.Papers[0].Width, 2100);
  EXPECT_EQ(caps.DefaultPaper, "A4");
  bool letter = false;
  for (const auto& p : caps.Papers) letter = letter || (p.Id == DMPAPER_LETTER && p.Length == 2794);
  EXPECT_TRUE(letter);
}

}  // namespace
