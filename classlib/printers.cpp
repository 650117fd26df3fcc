#include "classlib/printers.h"

#include "platform/core/errors.h"

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  if (FPrinting) Abort();
  FreeDC();
}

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

void TPrinter::Refresh() {
  FListed = false;
  Printers();
}

void TPrinter::SetPrinterIndex(int Value) {
  CheckPrinting(false);
  if (Value < -1 || Value >= int(Printers().size())) throw EPrinter("Printer selected is not valid");
  FPrinterIndex = Value;
  FreeDC();
}

void TPrinter::MakeDC() {
  if (FDC) return;
  TPrintSetup s;
  if (FPrinterIndex >= 0 && FPrinterIndex < int(Printers().size())) s.Printer = FPrinters[size_t(FPrinterIndex)];
  s.Dpi = Dpi;
  s.Landscape = Orientation == TPrinterOrientation::poLandscape;
  s.Copies = Copies;
  FDC = CreatePrinterDC(s);
  if (!FDC) throw EPrinter("Printer selected is not valid");
}

void TPrinter::FreeDC() {
  if (FCanvas) FCanvas->SetHandle(nullptr);
  if (FDC) DeleteDC(FDC);
  FDC = nullptr;
}

HDC TPrinter::Handle() {
  MakeDC();
  return FDC;
}

TCanvas* TPrinter::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  if (!FCanvas->HandleAllocated()) {
    MakeDC();
    FCanvas->SetHandle(FDC);
  }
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
  if (StartDocA(FDC, &di) <= 0) throw EPrinter("Printing could not be started");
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

TPrinter* SetPrinter(TPrinter* NewPrinter) {
  TPrinter* old = Global();
  Global() = NewPrinter;
  return old;
}
