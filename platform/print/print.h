#pragma once
// Printers and print jobs. A printer DC draws each page with the drawing layer at the printer's
// resolution; EndDoc writes the pages as a PDF document, which goes to the chosen CUPS printer,
// or to a file when a file was asked for or no printer is chosen.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

struct DOCINFOA {
  int cbSize = sizeof(DOCINFOA);
  LPCSTR lpszDocName = nullptr;
  LPCSTR lpszOutput = nullptr;  // a file to write the PDF to instead of printing
  LPCSTR lpszDatatype = nullptr;
  DWORD fwType = 0;
};

constexpr int SP_ERROR = -1;

struct TPrinterInfo {
  std::string Name;
  bool IsDefault = false;
  bool IsFile = false;  // the PDF file printer
};

// The printer that writes each document as a PDF file: to DOCINFO's output file, else to
// $HOME/<document>.pdf. It is always offered, so that printing works without CUPS.
inline constexpr const char* PDF_FILE_PRINTER = "Файл PDF";

// CUPS destinations, then the PDF file printer (the default when CUPS has no default).
std::vector<TPrinterInfo> GetPrinterList();
// The default printer's name.
std::string GetDefaultPrinterName();
// Stands in for the CUPS destinations while set (tests of printer choice on machines without
// CUPS); nullptr asks CUPS again. The list is copied.
void OverrideCupsDestinations(const std::vector<TPrinterInfo>* List);

struct TPrintSetup {
  std::string Printer;      // CUPS destination; "" = the default destination, or a file if none
  int Dpi = 300;
  double PaperWidthMm = 210, PaperHeightMm = 297;  // A4
  bool Landscape = false;
  int Copies = 1;
};

// A printer device context; DeleteDC frees it (aborting an unfinished job).
HDC CreatePrinterDC(const TPrintSetup& Setup);

int StartDocA(HDC Dc, const DOCINFOA* Info);
int StartPage(HDC Dc);
int EndPage(HDC Dc);
// Writes the document (temporary file, then rename) and hands it to CUPS when printing to a
// printer. Returns a positive value on success, SP_ERROR with the last error otherwise.
int EndDoc(HDC Dc);
int AbortDoc(HDC Dc);

// The file the last finished job of this DC was written to ("" when it went to a printer).
std::string GetPrinterDCOutputFile(HDC Dc);
