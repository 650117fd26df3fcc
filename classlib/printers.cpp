/*
 * Keeps the chosen printer, its papers and one printer device context that is made only when
 * needed. Choosing another printer or paper drops the context, and the next Handle() or BeginDoc()
 * builds one from the current settings. A job runs from BeginDoc() through NewPage() calls to
 * EndDoc() or Abort(), with FPrinting deciding which calls are allowed. The canvas draws on that
 * same context, so the two are attached and released together.
 */
#include "classlib/printers.h"

#include "classlib/sysutils.h"
#include "platform/core/errors.h"

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  // Abort() throws when no job is running, so it is called only during one.
  if (FPrinting) Abort();
  FreeDC();
}

// Value is the state the caller needs: true inside a job, false outside one. A mismatch throws.
void TPrinter::CheckPrinting(bool Value) {
  if (FPrinting == Value) return;
  if (Value) throw EPrinter("Printer is not currently printing");
  throw EPrinter("Printing in progress");
}

const std::vector<std::string>& TPrinter::Printers() {
  if (!FListed) {
    FPrinters.clear();
    for (const auto& p : GetPrinterList()) FPrinters.push_back(p.Name);
    FListed = true;
  }
  return FPrinters;
}

// The next Papers() call picks the default paper again, so an earlier paper choice does not
// outlive a refresh.
void TPrinter::Refresh() {
  FListed = false;
  FPapersListed = false;
  Printers();
}

void TPrinter::SetPrinterIndex(int Value) {
  CheckPrinting(false);
  // -1 is accepted and means no listed printer: Papers() and MakeDC() then leave the printer name
  // empty.
  if (Value < -1 || Value >= int(Printers().size())) throw EPrinter("Printer selected is not valid");
  FPrinterIndex = Value;
  // Another printer offers its own papers.
  FPapersListed = false;
  FPaper = -1;
  FreeDC();
}

// Listing also selects the default paper, so the setters below call this before storing FPaper;
// otherwise a later listing would overwrite their choice.
const std::vector<TPaperInfo>& TPrinter::Papers() {
  if (!FPapersListed) {
    std::string name;
    if (FPrinterIndex >= 0 && FPrinterIndex < int(Printers().size())) name = FPrinters[size_t(FPrinterIndex)];
    TPrinterCaps caps = GetPrinterCaps(name);
    FPapers = caps.Papers;
    FPaper = -1;
    for (size_t i = 0; i < FPapers.size() && FPaper < 0; ++i)
      if (FPapers[i].Name == caps.DefaultPaper) FPaper = int(i);
    if (FPaper < 0) {
      // No default named: A4 when offered, else the first size.
      for (size_t i = 0; i < FPapers.size() && FPaper < 0; ++i)
        if (FPapers[i].Id == DMPAPER_A4) FPaper = int(i);
      if (FPaper < 0 && !FPapers.empty()) FPaper = 0;
    }
    FPapersListed = true;
  }
  return FPapers;
}

const TPaperInfo& TPrinter::Paper() {
  // Used when the printer lists no papers and FPaper stays -1.
  static const TPaperInfo a4 = StandardPaper(DMPAPER_A4);
  const auto& list = Papers();
  return FPaper >= 0 && FPaper < int(list.size()) ? list[size_t(FPaper)] : a4;
}

void TPrinter::SetPaperSize(short Id) {
  CheckPrinting(false);
  const auto& list = Papers();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Id == Id && Id != DMPAPER_USER) {
      FPaper = int(i);
      FreeDC();
      return;
    }
  throw EPrinter("Paper size is not supported");
}

void TPrinter::SetPaperName(const std::string& Name) {
  CheckPrinting(false);
  const auto& list = Papers();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Name == Name) {
      FPaper = int(i);
      FreeDC();
      return;
    }
  throw EPrinter("Paper size is not supported");
}

void TPrinter::MakeDC() {
  if (FDC) return;
  TPrintSetup s;
  if (FPrinterIndex >= 0 && FPrinterIndex < int(Printers().size())) s.Printer = FPrinters[size_t(FPrinterIndex)];
  s.Dpi = Dpi;
  const TPaperInfo& paper = Paper();
  // Paper measures are in tenths of a millimetre: a width of 2100 becomes 210.0 mm.
  s.PaperWidthMm = paper.Width / 10.0;
  s.PaperHeightMm = paper.Length / 10.0;
  s.MarginLeftMm = paper.MarginLeft / 10.0;
  s.MarginTopMm = paper.MarginTop / 10.0;
  s.MarginRightMm = paper.MarginRight / 10.0;
  s.MarginBottomMm = paper.MarginBottom / 10.0;
  s.Landscape = Orientation == TPrinterOrientation::poLandscape;
  s.Copies = Copies;
  FDC = CreatePrinterDC(s);
  if (!FDC) throw EPrinter("Printer selected is not valid");
  // Kept so that Handle() can tell when the public fields have moved away from this context.
  FDCOrientation = Orientation;
  FDCDpi = Dpi;
  FDCCopies = Copies;
}

void TPrinter::FreeDC() {
  // The canvas lets go first, so it never holds a deleted context.
  if (FCanvas) FCanvas->SetHandle(nullptr);
  if (FDC) DeleteDC(FDC);
  FDC = nullptr;
}

HDC TPrinter::Handle() {
  // Orientation, resolution and copies are plain fields: a DC made with other values is made
  // again (never during a job).
  if (FDC && !FPrinting && (FDCOrientation != Orientation || FDCDpi != Dpi || FDCCopies != Copies)) FreeDC();
  MakeDC();
  return FDC;
}

TCanvas* TPrinter::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  HDC dc = Handle();  // made again first when the settings changed, which lets the canvas go
  if (!FCanvas->HandleAllocated()) FCanvas->SetHandle(dc);
  return FCanvas.get();
}

int TPrinter::PageWidth() { return GetDeviceCaps(Handle(), HORZRES); }
int TPrinter::PageHeight() { return GetDeviceCaps(Handle(), VERTRES); }

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  // Settings may have changed since the last job: make a fresh device context.
  FreeDC();
  MakeDC();
  DOCINFOA di;
  di.lpszDocName = Title.c_str();
  di.lpszOutput = OutputFile.empty() ? nullptr : OutputFile.c_str();
  if (StartDocA(FDC, &di) <= 0) {
    // the user cancelled choosing the file of a print-to-file printer: nothing to report
    if (GetLastError() == ERROR_CANCELLED) throw EAbort("Printing cancelled");
    throw EPrinter("Printing could not be started");
  }
  // Set only once the job has started, so a failed start leaves the printer idle. From here
  // Handle() keeps this context even if Orientation, Dpi or Copies change.
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
  StartPage(FDC);
  Canvas()->Refresh();
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  ::EndPage(FDC);
  StartPage(FDC);
  ++FPageNumber;
  Canvas()->Refresh();
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  // Cleared before the job is closed, so the throw below still leaves the printer ready for
  // another BeginDoc().
  FPrinting = false;
  int r = ::EndDoc(FDC);
  FLastOutput = GetPrinterDCOutputFile(FDC);
  if (FCanvas) FCanvas->Refresh();
  if (r <= 0) throw EPrinter("Printing failed (error " + std::to_string(GetLastError()) + ")");
}

void TPrinter::Abort() {
  CheckPrinting(true);
  AbortDoc(FDC);
  FPrinting = false;
  FAborted = true;
}

namespace {
TPrinter*& Global() {
  static TPrinter* p = nullptr;
  return p;
}
}  // namespace

TPrinter* Printer() {
  if (!Global()) Global() = new TPrinter;  // lives for the process, like the original's
  return Global();
}

// The previous printer is handed back undeleted. After SetPrinter(nullptr), the next Printer()
// call creates a new one.
TPrinter* SetPrinter(TPrinter* NewPrinter) {
  TPrinter* old = Global();
  Global() = NewPrinter;
  return old;
}
