#pragma once
// Pages of a 600 dpi printer put into the PDF file Pdf, page P drawn by Draw(dc, P): the print job
// the printing benchmarks measure.
#include <string>

#include "platform/print/print.h"

namespace bench {

template <class TDraw>
void PrintPages600Dpi(const std::string& Pdf, int Pages, TDraw&& Draw) {
  TPrintSetup setup;
  setup.Dpi = 600;
  HDC dc = CreatePrinterDC(setup);
  DOCINFOA di;
  di.lpszOutput = Pdf.c_str();
  StartDocA(dc, &di);
  for (int page = 0; page < Pages; ++page) {
    StartPage(dc);
    Draw(dc, page);
    EndPage(dc);
  }
  EndDoc(dc);
  DeleteDC(dc);
}

}  // namespace bench
