#pragma once
// Printers and print jobs. A printer DC records each page's drawing as vectors at the printer's
// resolution and plays it into a PDF document (cairo: text with embedded fonts, lines and
// fills as vectors), which goes to the chosen CUPS printer, or to a file when a file was asked
// for or no printer is chosen.
#include <functional>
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

// What the PDF file printer asks and tells, as a desktop's print-to-file printer does: AskPath
// runs when a document is started without a file named for it (Path comes in as
// $HOME/<document>.pdf and goes out as the file to write; false cancels the document, which then
// fails with ERROR_CANCELLED); Written runs when such a document has been written. Unset, the
// document goes to $HOME/<document>.pdf without a word.
struct TPrintToFilePrompts {
  std::function<bool(const std::string& DocName, std::string& Path)> AskPath;
  std::function<void(const std::string& Path)> Written;
};
void SetPrintToFilePrompts(TPrintToFilePrompts Prompts);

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
  int Duplex = 1;           // DMDUP_SIMPLEX, DMDUP_VERTICAL or DMDUP_HORIZONTAL
  bool Collate = false;
  std::string Tray;         // the destination's media source; "" = automatic
  // The unprintable margins of the paper (as the printer reports them), in millimetres.
  double MarginLeftMm = 0, MarginTopMm = 0, MarginRightMm = 0, MarginBottomMm = 0;
};

// Paper sizes of the page set-up, with the identifiers the report engine stores.
constexpr short DMPAPER_LETTER = 1, DMPAPER_TABLOID = 3, DMPAPER_LEGAL = 5, DMPAPER_EXECUTIVE = 7, DMPAPER_A3 = 8,
                DMPAPER_A4 = 9, DMPAPER_A5 = 11, DMPAPER_B5 = 13, DMPAPER_USER = 256;
constexpr short DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;
constexpr short DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3;
constexpr short DMBIN_AUTO = 7;
constexpr DWORD DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8,
                DM_COPIES = 0x100, DM_DEFAULTSOURCE = 0x200, DM_DUPLEX = 0x1000, DM_COLLATE = 0x8000;

// The settings a printer DC is made or reset with (lengths in tenths of a millimetre).
struct DEVMODEA {
  char dmDeviceName[32] = {};
  DWORD dmFields = 0;
  short dmOrientation = DMORIENT_PORTRAIT;
  short dmPaperSize = DMPAPER_A4;
  short dmPaperLength = 0;
  short dmPaperWidth = 0;
  short dmCopies = 1;
  short dmDefaultSource = DMBIN_AUTO;
  short dmPrintQuality = 0;  // dots per inch when positive
  short dmDuplex = DMDUP_SIMPLEX;
  short dmCollate = 0;
};

// One paper size a printer offers: its name, identifier (DMPAPER_USER for sizes without one),
// size and unprintable margins in tenths of a millimetre.
struct TPaperInfo {
  std::string Name;
  short Id = DMPAPER_USER;
  int Width = 0, Length = 0;
  int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
};

// What a printer offers: paper sizes, trays, two-sided printing and collation (from the CUPS
// destination's attributes; a fixed list for the PDF file printer).
struct TPrinterCaps {
  std::vector<TPaperInfo> Papers;
  std::vector<std::string> Trays;
  bool Duplex = false;
  bool Collate = false;
  std::string DefaultPaper;
};
TPrinterCaps GetPrinterCaps(const std::string& Printer);
// The paper with this identifier among the standard sizes (A4 for an unknown one).
TPaperInfo StandardPaper(short Id);
// Applies a DEVMODE's fields to a set-up (paper, orientation, copies, tray, duplex, collate).
void ApplyDevMode(const DEVMODEA& Mode, TPrintSetup& Setup);

// A printer device context; DeleteDC frees it (aborting an unfinished job). Pages are kept as
// vectors while drawn: no page bitmap exists unless an operation reads the page's pixels.
HDC CreatePrinterDC(const TPrintSetup& Setup);
// An information context of the printer: the device capabilities of the set-up, no printing.
HDC CreatePrinterIC(const TPrintSetup& Setup);
// The same by printer name (Device; null or "" = the default printer), with a DEVMODE's
// settings applied when given; Driver and Port are not used.
HDC CreateDCA(LPCSTR Driver, LPCSTR Device, LPCSTR Port, const DEVMODEA* Mode);
HDC CreateICA(LPCSTR Driver, LPCSTR Device, LPCSTR Port, const DEVMODEA* Mode);
// Changes paper, orientation and the other settings for the pages that follow; between pages
// of one document as well. Returns Dc, or null (last error set) outside a page break.
HDC ResetDCA(HDC Dc, const DEVMODEA* Mode);

int StartDocA(HDC Dc, const DOCINFOA* Info);
int StartPage(HDC Dc);
int EndPage(HDC Dc);
// Writes the document (temporary file, then rename) and hands it to CUPS when printing to a
// printer. Returns a positive value on success, SP_ERROR with the last error otherwise.
int EndDoc(HDC Dc);
int AbortDoc(HDC Dc);

// A raw job: Data goes to the printer unchanged (escape sequences of dot-matrix printers), or,
// when OutputFile is given or Printer is the PDF file printer, into OutputFile (else
// $HOME/<document>.prn), written completely or not at all. Returns false with the last error set.
bool PrintRawData(const std::string& Printer, const std::string& DocName, const std::string& Data,
                  const std::string& OutputFile);

// The file the last finished job of this DC was written to ("" when it went to a printer).
std::string GetPrinterDCOutputFile(HDC Dc);
