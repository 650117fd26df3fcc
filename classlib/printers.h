#pragma once
// TPrinter: the class library's printer over platform/print. Pages are drawn on Canvas in the
// printer's device pixels, on the chosen printer's paper in the chosen orientation; EndDoc
// produces a PDF sent to the printer (or a file).
#include <memory>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "platform/print/print.h"

enum class TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
public:
  TPrinter();
  ~TPrinter() override;

  // Raises EPrinter "Printing in progress" when a job is already running.
  void BeginDoc();
  // Raises EPrinter "Printer is not currently printing" outside a job.
  void EndDoc();
  void NewPage();
  void Abort();

  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  TCanvas* Canvas();
  HDC Handle();
  int PageWidth();
  int PageHeight();
  int PageNumber() const { return FPageNumber; }

  // Destination names; index -1 is the default destination.
  const std::vector<std::string>& Printers();
  int PrinterIndex() const { return FPrinterIndex; }
  // Raises EPrinter "Printer selected is not valid" for an index outside the list.
  void SetPrinterIndex(int Value);
  void Refresh();

  // The paper sizes the chosen printer offers (with their unprintable margins), and the one
  // pages are printed on: the printer's default paper until one is chosen.
  const std::vector<TPaperInfo>& Papers();
  const TPaperInfo& Paper();
  // Raises EPrinter "Paper size is not supported" for a size the printer does not offer.
  void SetPaperSize(short Id);
  void SetPaperName(const std::string& Name);

  std::string Title;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  int Copies = 1;
  int Dpi = 300;
  // When set, the document is written to this PDF file instead of being printed.
  std::string OutputFile;
  // Where the last document went when it was written to a file.
  std::string LastOutputFile() const { return FLastOutput; }

private:
  void CheckPrinting(bool Value);
  void MakeDC();
  void FreeDC();
  bool FPrinting = false, FAborted = false;
  int FPageNumber = 0;
  int FPrinterIndex = -1;
  bool FListed = false;
  std::vector<std::string> FPrinters;
  bool FPapersListed = false;
  std::vector<TPaperInfo> FPapers;
  int FPaper = -1;  // index into FPapers; -1 = the printer's default
  std::unique_ptr<TCanvas> FCanvas;
  HDC FDC = nullptr;
  TPrinterOrientation FDCOrientation = TPrinterOrientation::poPortrait;
  int FDCDpi = 0, FDCCopies = 0;
  std::string FLastOutput;
};

// The program's printer object.
TPrinter* Printer();
// Replaces the program's printer object; returns the previous one (the caller owns it).
TPrinter* SetPrinter(TPrinter* NewPrinter);
