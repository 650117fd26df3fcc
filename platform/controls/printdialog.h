#pragma once
// The print dialog (PrintDlgA) and the common dialogs' error code.
#include "platform/controls/controls.h"

// The common dialogs' error of the last call (0 after success or a cancelled dialog).
DWORD CommDlgExtendedError();
constexpr DWORD CDERR_STRUCTSIZE = 0x0001, CDERR_INITIALIZATION = 0x0002, PDERR_INITFAILURE = 0x1006,
                PDERR_NODEVICES = 0x1007, PDERR_CREATEICFAILURE = 0x100A, PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD
  PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4, PD_NOPAGENUMS = 0x8,
  PD_COLLATE = 0x10, PD_PRINTTOFILE = 0x20, PD_RETURNDC = 0x100, PD_USEDEVMODECOPIESANDCOLLATE = 0x40000,
  PD_DISABLEPRINTTOFILE = 0x80000, PD_HIDEPRINTTOFILE = 0x100000;
// The printer is named by text: szPrinterName holds the printer to preselect ("" = the default)
// and, after OK, the printer chosen (a name of GetPrinterList, which CreatePrinterDC takes).
// dmCopies and dmCollate are the copies the printer itself makes: with
// PD_USEDEVMODECOPIESANDCOLLATE the dialog starts from them and returns the choice there (nCopies
// then comes back 1 and PD_COLLATE cleared); otherwise nCopies and PD_COLLATE carry it and the
// caller makes the copies. PD_RETURNDC gives in hDC a printer DC of the chosen printer (with
// dmCopies), which the caller deletes; with PD_PRINTTOFILE checked the DC writes a PDF file
// (as the PDF file printer does) instead of printing.
struct PRINTDLGA {
  DWORD lStructSize = sizeof(PRINTDLGA);
  HWND hwndOwner = nullptr;
  HDC hDC = nullptr;
  DWORD Flags = 0;
  WORD nFromPage = 0, nToPage = 0, nMinPage = 0, nMaxPage = 0;
  WORD nCopies = 1;
  char szPrinterName[256] = {};
  WORD dmCopies = 1;
  BOOL dmCollate = FALSE;
};
// TRUE when the user pressed OK; FALSE when cancelled (CommDlgExtendedError 0) or when the
// structure is unusable (CommDlgExtendedError says why; no dialog is shown).
BOOL PrintDlgA(PRINTDLGA* pd);
constexpr int IDC_PD_PRINTER = 0x473, IDC_PD_TOFILE = 0x410, IDC_PD_COLLATE = 0x411, IDC_PD_ALL = 0x420,
              IDC_PD_SELECTION = 0x421, IDC_PD_PAGES = 0x422, IDC_PD_FROM = 0x480, IDC_PD_TO = 0x481,
              IDC_PD_COPIES = 0x482, IDC_PD_COPIES_SPIN = 0x483;

