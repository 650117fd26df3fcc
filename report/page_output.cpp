// Taking prepared pages back to the user: drawing a page on any canvas, print jobs in the four
// page-to-sheet modes, export through a filter, and the preview's pointer over a page.
#include <algorithm>
#include <cmath>
#include <memory>

#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "classlib/sysutils.h"
#include "platform/core/errors.h"
#include "platform/gdi/gdi.h"
#include "report/bands.h"
#include "report/export_filter.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/shapes.h"
#include "report/sheet_layout.h"
#include "report/utils.h"

namespace {



int RoundInt(long double V) { return int(Round(V)); }


bool IsPrinterCanvas(TCanvas* Canvas) { return dynamic_cast<TrptPrinterCanvas*>(Canvas) != nullptr; }

// The left margin a page is drawn with: mirrored pages swap left and right on even page numbers.
long double DrawnLeftMargin(const TrptReportPage* Page, int Index) {
  // Index counts from 0, so an odd Index is an even page number: Index 1 is page 2.
  return Page->MirrorMargins && Index % 2 == 1 ? Page->RightMargin : Page->LeftMargin;
}

// Keeps the canvas's clipping region (or the large rectangle when it has none) and puts it back.
class TClipSaver {
public:
  // GetClipRgn leaves the region it is given unchanged when the canvas has no clipping, which is
  // why FSaved starts as a real rectangle.
  explicit TClipSaver(HDC Dc) : FDc(Dc), FSaved(CreateRectRgn(0, 0, 10000, 10000)) { GetClipRgn(Dc, FSaved); }
  ~TClipSaver() {
    // SelectClipRgn works with a copy of the region, so FSaved still belongs to this object and
    // has to be deleted here.
    SelectClipRgn(FDc, FSaved);
    DeleteObject(FSaved);
  }
  // A copy would delete the same region a second time.
  TClipSaver(const TClipSaver&) = delete;
  TClipSaver& operator=(const TClipSaver&) = delete;

private:
  HDC FDc;
  HRGN FSaved;
};

// The print options as they were before a job; put back when it ends.
struct TKeptPrintOptions {
  // The output file and the duplex override are held beside Copy, so putting them back does not
  // depend on what Assign carries over. No destructor restores anything: the owner has to call
  // Restore.
  explicit TKeptPrintOptions(TrptPrintOptions* Options) : Target(Options) {
    Copy.Assign(Options);
    OutputFile = Options->OutputFile;
    Duplex = Options->DuplexOverride;
  }
  void Restore() {
    Target->Assign(&Copy);
    Target->OutputFile = OutputFile;
    Target->DuplexOverride = Duplex;
  }
  TrptPrintOptions* Target;
  TrptPrintOptions Copy;
  std::string OutputFile;
  TrptDuplexMode Duplex;
};

}  // namespace

// ---- drawing

void TrptPreviewPages::RenderPage(int Index, TCanvas* Canvas, long double ScaleX, long double ScaleY,
                                  long double OffsetX, long double OffsetY) {
  // Draws one page with its paper corner at OffsetX, OffsetY. The scales are canvas pixels per
  // report unit, so a 600 DPI printer at full size gets 600 / 96 = 6.25. Screen, printer and
  // metafile canvases share this path and differ only in clipping and in which views are left out.
  auto* Page = dynamic_cast<TrptReportPage*>(GetPage(Index));
  if (!Page || !Canvas) return;
  const long double OldLeft = Page->LeftMargin, OldRight = Page->RightMargin;
  // The margins are swapped in the page object itself, so that everything drawn from it sees the
  // same values. They are put back at the end; otherwise a second drawing of the same object would
  // swap them back to the wrong sides.
  if (Page->MirrorMargins && Index % 2 == 1) std::swap(Page->LeftMargin, Page->RightMargin);
  const bool ToPrinter = IsPrinterCanvas(Canvas);
  const bool Metafile = dynamic_cast<TMetafileCanvas*>(Canvas) != nullptr;
  HDC Dc = Canvas->Handle();
  // Held by a pointer because only canvases other than the printer are clipped to the paper. The
  // old clipping returns when the pointer goes out of scope, after the last view is drawn.
  std::unique_ptr<TClipSaver> Clip;
  if (!ToPrinter) {
    Clip = std::make_unique<TClipSaver>(Dc);
    IntersectClipRect(Dc, Round(OffsetX), Round(OffsetY), Round(Page->PaperWidth() * fr01cm * ScaleX + OffsetX) - 1,
                      Round(Page->PaperHeight() * fr01cm * ScaleY + OffsetY) - 1);
  }
  Page->PrintingNow = ToPrinter;
  Page->DrawBackground(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  // Moved only after the background is drawn: the background starts at the paper corner, while the
  // views count their positions from the margins.
  OffsetX += Page->LeftMargin * fr01cm * ScaleX;
  OffsetY += Page->TopMargin * fr01cm * ScaleY;
  const int PageTotal = Count();
  for (TrptComponent* O : Page->AllObjects()) {
    auto* View = dynamic_cast<TrptView*>(O);
    if (!View || (ToPrinter && !View->Printable)) continue;
    // The rectangle is 20 pixels larger on each side than the view, so one that draws a little
    // outside its bounds is not skipped at the edge of the clipping.
    RECT R{RoundInt(View->AbsLeft() * ScaleX) - 20 + RoundInt(OffsetX),
           RoundInt(View->AbsTop() * ScaleY) - 20 + RoundInt(OffsetY),
           RoundInt((View->AbsLeft() + View->Width()) * ScaleX + 20) + RoundInt(OffsetX),
           RoundInt((View->AbsTop() + View->Height()) * ScaleY + 20) + RoundInt(OffsetY)};
    // A metafile records the page whole, so its views are not tested against the visible area.
    if (!Metafile && !RectVisible(Dc, &R)) continue;
    View->PrintingNow = true;
    // Texts may show the page total and the copy number, which the stored page does not know.
    // CurrentCopy and PrintZoom are set by the print methods before they call RenderPage.
    if (auto* Memo = dynamic_cast<TrptCustomMemoView*>(View)) {
      Memo->PageTotal = PageTotal;
      Memo->CopyNumber = CurrentCopy;
      Memo->PrinterScale = PrintZoom;
    }
    View->RenderTo(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    View->PrintingNow = false;
  }
  Page->PrintingNow = false;
  Page->LeftMargin = OldLeft;
  Page->RightMargin = OldRight;
}

// ---- printing

struct TrptPreviewPages::TPrintJob {
  // State carried from page to page through one print job. Print fills in the printer, the
  // options, the sheet size and the page selection; the page methods keep the rest up to date.
  TrptCustomPrinter* Printer = nullptr;
  TrptPrintOptions* Options = nullptr;
  TStringList PageList;
  // Number of positions to go through: the length of PageList, or the page count when the list is
  // empty. Positions that SelectedPage rejects are included.
  int ToPrint = 0;
  bool Started = false;
  // The setup of the last printed page, compared with the next one so that the printer is set up
  // again only when something differs.
  int PrevPaper = -1, PrevWidth = -1, PrevHeight = -1, PrevBin = -1;
  TPrinterOrientation PrevOrientation = TPrinterOrientation::poPortrait;
  TrptDuplexMode PrevDuplex = dmNone;
  // Sheet size in millimetres; filled in only for the modes that print on a chosen sheet, not for
  // pmDefault.
  long double SheetWidth = 0, SheetHeight = 0;
  // True while the front of a two-sided sheet is printed and its back is still free.
  bool DuplexSide = false;
  int Copy = 1;

  // Millimetres to printer pixels: 210 mm at 600 DPI is 210 * 600 / 25.4, about 4961.
  long double PxX(long double Mm) const { return Mm * Printer->DPI.X / 25.4L; }
  long double PxY(long double Mm) const { return Mm * Printer->DPI.Y / 25.4L; }
  TrptDuplexMode DuplexOf(const TrptReportPage* Page) const {
    // A duplex mode chosen for the job wins over the page's own; dmNone means that nothing was
    // chosen.
    return Options->DuplexOverride != dmNone ? Options->DuplexOverride : Page->Duplex;
  }
};

// Turns a position in the job into a page index from 0, or -1 when nothing is to be printed there.
// The list holds page numbers from 1 as text: an entry "8" gives index 7, and with ppOdd it is
// rejected because 8 is even. An entry that is not a number becomes 0 - 1 and is rejected too.
int TrptPreviewPages::SelectedPage(const TPrintJob& Job, int Position) {
  int Index = -1;
  if (Job.PageList.Count() == 0) {
    if (Position >= 0 && Position < Count()) Index = Position;
  } else if (Position >= 0 && Position < Job.PageList.Count()) {
    Index = StrToIntDef(Job.PageList.Strings(Position), 0) - 1;
    if (Index >= Count()) Index = -1;
  }
  if (Index < 0) return -1;
  const bool EvenNumber = (Index + 1) % 2 == 0;
  if ((Job.Options->PrintPages == ppOdd && EvenNumber) || (Job.Options->PrintPages == ppEven && !EvenNumber)) return -1;
  return Index;
}

// Does what normal and split printing share before a page is drawn. False means that no page is to
// be printed now; Cancelled tells a stopped job, already aborted at the printer, from a page that
// is merely skipped.
bool TrptPreviewPages::BeginPrintStep(TPrintJob& Job, int Position, TPrintStep& Step, bool& Cancelled) {
  Step.Index = SelectedPage(Job, Position);
  if (Step.Index < 0) return false;
  if (Report->Terminated()) {
    Job.Printer->Abort();
    Cancelled = true;
    return false;
  }
  Step.Page = dynamic_cast<TrptReportPage*>(GetPage(Step.Index));
  if (!Step.Page) return false;
  Step.PrinterCopies = 1;
  // Collated copies are made by running through all pages again, so the printer is asked for one
  // copy and texts can show the real copy number. Otherwise each page is sent once and the printer
  // repeats it: with 3 copies PrinterCopies is 3 and the page is drawn as copy 1.
  if (Job.Options->Collate) CurrentCopy = Job.Copy;
  else {
    CurrentCopy = 1;
    Step.PrinterCopies = Job.Options->Copies;
  }
  if (Report->OnPrintPage) Report->OnPrintPage(Step.Index + 1);
  Step.Bin = Step.Index == 0 ? Step.Page->Bin : Step.Page->BinOtherPages;
  return true;
}

// Prints one page on one sheet, at its own size or scaled to the chosen sheet. Only a cancelled
// job returns false and ends the caller's loop; a skipped page returns true so the loop goes on.
bool TrptPreviewPages::PrintPage(TPrintJob& Job, int Position) {
  TPrintStep Step;
  bool Cancelled = false;
  if (!BeginPrintStep(Job, Position, Step, Cancelled)) return !Cancelled;
  TrptCustomPrinter* P = Job.Printer;
  TrptReportPage* Page = Step.Page;
  const int Index = Step.Index, PrinterCopies = Step.PrinterCopies, Bin = Step.Bin;
  const TrptDuplexMode Duplex = Job.DuplexOf(Page);
  // A change of duplex mode starts on a front side. Each two-sided page then flips the flag, so
  // after three pages it is true and the back of the second sheet is free.
  if (Duplex != Job.PrevDuplex) Job.DuplexSide = false;
  if (Duplex == dmVertical || Duplex == dmHorizontal) Job.DuplexSide = !Job.DuplexSide;
  const TPrinterOrientation Orientation = Page->Orientation();
  const bool Scale = Job.Options->PrintMode == pmScale;
  // The paper size is left out here because it matters only when pages keep their own size; that
  // branch compares it separately.
  const bool SameSetup = Job.Started && Bin == Job.PrevBin && Orientation == Job.PrevOrientation &&
                         Duplex == Job.PrevDuplex;
  if (Scale) {
    if (!SameSetup) {
      P->SetPrintParams(Job.Options->PrintOnSheet, Job.SheetWidth, Job.SheetHeight, Orientation, Bin, Duplex,
                        PrinterCopies);
      // Read back after the setup, since the zoom below has to use the size the printer reports
      // for this orientation.
      Job.SheetWidth = P->PaperWidth;
      Job.SheetHeight = P->PaperHeight;
    }
  } else if (!SameSetup || Page->PaperSize() != Job.PrevPaper || Round(Page->PaperWidth()) != Job.PrevWidth ||
             Round(Page->PaperHeight()) != Job.PrevHeight) {
    P->SetPrintParams(Page->PaperSize(), Page->PaperWidth(), Page->PaperHeight(), Orientation, Bin, Duplex,
                      PrinterCopies);
  }
  // The document is opened once, after the first setup and before the first page.
  if (!Job.Started) P->BeginDoc();
  P->BeginPage();
  long double ZoomX = 1, ZoomY = 1;
  if (Scale) {
    // Each direction gets its own zoom, so the page fills the sheet even when the proportions
    // differ. A 210 x 297 page on a 148 x 210 sheet gets about 0.705 and 0.707, and texts receive
    // the smaller one through PrintZoom.
    ZoomX = Job.SheetWidth / Page->PaperWidth();
    ZoomY = Job.SheetHeight / Page->PaperHeight();
    PrintZoom = std::min(ZoomX, ZoomY);
  }
  // The canvas begins at the printer's margins, not at the paper edge, so the page is shifted back
  // by those margins.
  RenderPage(Index, P->Canvas.get(), ZoomX * P->DPI.X / 96.0L, ZoomY * P->DPI.Y / 96.0L, -Job.PxX(P->LeftMargin),
             -Job.PxY(P->TopMargin));
  Report->NotifyProgress(ptPrinting, Index + 1);
  P->EndPage();
  ProcessPendingMessages();
  Job.Started = true;
  // Taken from Page before the cache is cleared below; Page is not used after that.
  Job.PrevPaper = Page->PaperSize();
  Job.PrevWidth = Round(Page->PaperWidth());
  Job.PrevHeight = Round(Page->PaperHeight());
  Job.PrevBin = Bin;
  Job.PrevOrientation = Orientation;
  Job.PrevDuplex = Duplex;
  ClearPageCache();
  return true;
}

// Prints one page spread over a grid of sheets. Each cell draws the whole page again, shifted so
// that its part falls on the sheet, and clips the rest. The return value follows the same rule as
// in PrintPage.
bool TrptPreviewPages::PrintSplitPage(TPrintJob& Job, int Position) {
  TPrintStep Step;
  bool Cancelled = false;
  if (!BeginPrintStep(Job, Position, Step, Cancelled)) return !Cancelled;
  TrptCustomPrinter* P = Job.Printer;
  TrptReportPage* Page = Step.Page;
  const int Index = Step.Index, PrinterCopies = Step.PrinterCopies, Bin = Step.Bin;
  const long double L = P->LeftMargin, T = P->TopMargin, R = P->RightMargin, B = P->BottomMargin;
  const long double Sw = Job.SheetWidth, Sh = Job.SheetHeight, O = Job.Options->SplitOverlap;

  const TrptSheetLayout Layout =
      SplitLayoutWithMargins(double(Page->PaperWidth()), double(Page->PaperHeight()), double(Sw), double(Sh),
                             double(L), double(T), double(R), double(B), double(O));
  const TrptDuplexMode Duplex = Job.DuplexOf(Page);
  const TPrinterOrientation SheetOrientation =
      Layout.Turned ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
  if (!Job.Started || SheetOrientation != Job.PrevOrientation)
    P->SetPrintParams(Job.Options->PrintOnSheet, Sw, Sh, SheetOrientation, Bin, Duplex, PrinterCopies);
  if (!Job.Started) P->BeginDoc();

  const long double DX = P->DPI.X, DY = P->DPI.Y;
  // Sheet size in pixels, with the sides exchanged when the layout turns the sheet.
  const long double SW = (Layout.Turned ? Sh : Sw) * DX / 25.4L, SH = (Layout.Turned ? Sw : Sh) * DY / 25.4L;
  HDC Dc = P->Canvas->Handle();
  long double OffY = -Job.PxY(T), AccY = 0, SkipY = 0;
  for (int Row = 0; Row < Layout.Down; ++Row) {
    long double OffX = -Job.PxX(L), AccX = 0, SkipX = 0;
    for (int Col = 0; Col < Layout.Across; ++Col) {
      // SetMetaRgn narrows the canvas in a way that only RestoreDC undoes. The inner block ends
      // first, so the clipping saver is finished before the saved state comes back.
      int Saved = SaveDC(Dc);
      {
        TClipSaver Clip(Dc);
        // The first column and row start at the printer's margin; the later ones start further in
        // by the overlap, held in SkipX and SkipY.
        HRGN Area = CreateRectRgn(Round(Job.PxX(L) + SkipX), Round(Job.PxY(T) + SkipY),
                                  Round(Page->PaperWidth() * fr01cm * DX / 96 - Job.PxX(R)) - 1,
                                  Round(Page->PaperHeight() * fr01cm * DY / 96 - Job.PxY(B)) - 1);
        SelectClipRgn(Dc, Area);
        // Makes the area a limit that holds even when a view selects a clipping region of its own
        // while it is drawn.
        SetMetaRgn(Dc);
        P->BeginPage();
        RenderPage(Index, P->Canvas.get(), DX / 96, DY / 96, OffX, OffY);
        P->EndPage();
        DeleteObject(Area);
      }
      RestoreDC(Dc, Saved);
      // SkipX is set before AccX uses it. With a 210 mm sheet, margins of 5 and an overlap of 3,
      // each column moves on by 210 - 5 - 5 - 3 = 197 mm: the second is drawn at -197, the third
      // at -394.
      SkipX = Job.PxX(O);
      AccX += SW - Job.PxX(L) - Job.PxX(R) - SkipX;
      OffX = -AccX;
    }
    SkipY = Job.PxY(O);
    AccY += SH - Job.PxY(T) - Job.PxY(B) - SkipY;
    OffY = -AccY;
  }
  Report->NotifyProgress(ptPrinting, Index + 1);
  ProcessPendingMessages();
  Job.Started = true;
  Job.PrevOrientation = SheetOrientation;
  ClearPageCache();
  return true;
}

// Prints several pages on each sheet, side by side and then downwards. The first selected page
// decides the grid, the bin and the duplex mode for the whole run. Copies are drawn as
// neighbouring cells, so the printer itself is asked for one.
void TrptPreviewPages::PrintJoinedPages(TPrintJob& Job) {
  int Position = 0;
  // Gives the next selected page index and moves Position past it, skipping rejected positions; -1
  // when the selection is used up.
  auto NextSelected = [&]() {
    while (Position < Job.ToPrint) {
      int Index = SelectedPage(Job, Position++);
      if (Index >= 0) return Index;
    }
    return -1;
  };
  int First = NextSelected();
  // With no page selected no document is opened, and Started stays false.
  if (First < 0) return;
  auto* FirstPage = dynamic_cast<TrptReportPage*>(GetPage(First));
  if (!FirstPage) return;
  TrptCustomPrinter* P = Job.Printer;
  // Pages are drawn unscaled: a sheet takes only the pages that fit on it whole.
  const TrptSheetLayout Layout = JoinLayout(double(FirstPage->PaperWidth()), double(FirstPage->PaperHeight()),
                                            double(Job.SheetWidth), double(Job.SheetHeight));
  P->SetPrintParams(Job.Options->PrintOnSheet, Job.SheetWidth, Job.SheetHeight,
                    Layout.Turned ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait,
                    FirstPage->Bin, Job.DuplexOf(FirstPage), 1);
  Job.Started = true;
  P->BeginDoc();
  // Size of one cell in pixels, worked out after the setup because the conversion reads the
  // printer's resolution.
  const long double PW = Job.PxX(FirstPage->PaperWidth()), PH = Job.PxY(FirstPage->PaperHeight());
  const int Copies = std::max(1, Job.Options->Copies);
  // Next holds a page already fetched for the coming cell, Current the page being drawn; -1 means
  // none in both.
  int Next = First, Current = -1;
  bool More = true;
  while (More) {
    int Copy = 1;
    long double OffY = -Job.PxY(P->TopMargin);
    P->BeginPage();
    for (int Row = 0; Row < Layout.Down && More; ++Row) {
      long double OffX = -Job.PxX(P->LeftMargin);
      for (int Col = 0; Col < Layout.Across; ++Col) {
        CurrentCopy = Copy;
        // Copy 1 fetches a new page and the further copies draw Current again. With 2 copies on a
        // sheet of four cells the cells hold pages 1, 1, 2, 2.
        if (Copy == 1) {
          Current = Next >= 0 ? Next : NextSelected();
          Next = -1;
        } else {
          ClearPageCache();
        }
        if (++Copy > Copies) Copy = 1;
        // No page is left: the remaining cells stay blank, and the sheet is still finished below.
        if (Current < 0) {
          More = false;
          break;
        }
        RenderPage(Current, P->Canvas.get(), P->DPI.X / 96.0L, P->DPI.Y / 96.0L, OffX, OffY);
        OffX += PW;
      }
      OffY += PH;
    }
    P->EndPage();
    Report->NotifyProgress(ptPrinting, Position);
    ProcessPendingMessages();
    if (Report->Terminated()) {
      P->Abort();
      return;
    }
    ClearPageCache();
    if (More) {
      // A new sheet starts with the next page; unfinished copies are not carried over.
      Next = NextSelected();
      Current = -1;
      // Decided before another sheet is begun, so pages that end exactly with a full sheet do not
      // bring out a blank one.
      More = Next >= 0;
    }
  }
}

// Runs once through the selection in the mode chosen. With Reverse and 5 positions the order is 4,
// 3, 2, 1, 0. The loop is left early only when the job was cancelled.
void TrptPreviewPages::PrintAllPages(TPrintJob& Job) {
  switch (Job.Options->PrintMode) {
    case pmJoin:
      PrintJoinedPages(Job);
      return;
    case pmSplit:
    case pmDefault:
    case pmScale:
      break;
  }
  const bool Split = Job.Options->PrintMode == pmSplit;
  for (int K = 0; K < Job.ToPrint; ++K) {
    const int Position = Job.Options->Reverse ? Job.ToPrint - 1 - K : K;
    if (!(Split ? PrintSplitPage(Job, Position) : PrintPage(Job, Position))) break;
  }
}

// Repeats the pages for collated copies and closes the document. An exception leaves here only
// after the document is aborted and the progress stopped, so the caller has just its own state to
// put back.
void TrptPreviewPages::PrintCopies(TPrintJob& Job) {
  // A stop left over from an earlier run would otherwise cancel this job at its first page.
  Report->SetTerminated(false);
  Report->NotifyProgressStart(ptPrinting);
  // However the print ends (the file of a print-to-file printer not chosen, a page that failed,
  // Cancel), the progress window goes with it and an unfinished document is dropped.
  try {
    Job.Printer->Title = Report->ReportOptions()->Name.empty() ? Report->FileName : Report->ReportOptions()->Name;
    // Written into the report's own options; Print puts the former value back through
    // TKeptPrintOptions.
    if (Job.Options->Copies < 1) Job.Options->Copies = 1;
    if (Job.Options->Collate) {
      for (Job.Copy = 1; Job.Copy <= Job.Options->Copies && !Report->Terminated(); ++Job.Copy) {
        PrintAllPages(Job);
        // After 3 two-sided pages the fourth side is free; this blank page uses it up.
        if (Job.DuplexSide && Job.Started) {
          // An odd number of two-sided pages: the next copy starts on a sheet of its own.
          Job.Printer->BeginPage();
          Job.Printer->EndPage();
          Job.DuplexSide = false;
        }
      }
    } else {
      PrintAllPages(Job);
    }
    // BeginPrintStep looks for a cancel before each page, so one that comes during the last page
    // is noticed only here.
    if (Job.Started && Report->Terminated()) Job.Printer->Abort();
    // The document exists only once it is written whole: a file that could not be finished (a
    // full disk, a size limit) fails the print with the system's reason.
    if (Job.Started && !Report->Terminated() && !Job.Printer->EndDoc())
      throw EPrinter("Cannot print to \"" + Job.Printer->Name + "\": " + SysErrorMessage(GetLastError()));
  } catch (...) {
    if (Job.Printer->Printing) Job.Printer->Abort();
    Report->NotifyProgressStop(ptPrinting);
    throw;
  }
  Report->NotifyProgressStop(ptPrinting);
}

// Chooses the printer, asks the user if wanted, prepares the job and hands it to PrintCopies. True
// means that printing started and was not cancelled; a selection without pages gives false without
// an error.
bool TrptPreviewPages::Print() {
  TrptPrinters* Printers = ReportPrinters();
  if (!Printers->HasRealPrinters()) {
    ReportError(Report->EngineOptions()->NewSilentMode, ReportResources()->Lookup("clNoPrinters"));
    return false;
  }
  // Only scaled printing sets another value, which would otherwise stay in force for the next job.
  PrintZoom = 1;
  TrptPrintOptions* Options = Report->PrintOptions();
  // Taken before the printer is chosen and the dialog shown, so it holds the options as they were
  // before either could change them.
  TKeptPrintOptions Kept(Options);
  Report->SelectPrinter();
  // Without a dialog hook installed the job goes on without asking.
  if (Options->ShowDialog && ReportWindowHooks().ShowPrintDialog && !ReportWindowHooks().ShowPrintDialog(Report)) {
    CurrentCopy = 0;
    return false;
  }
  TrptCustomPrinter* P = Printers->Printer();
  if (!P || !P->Initialized) {
    ReportError(Report->EngineOptions()->NewSilentMode, "Printer selected is not valid");
    CurrentCopy = 0;
    Kept.Restore();
    return false;
  }
  bool Printed = false;
  try {
    P->FileName = Options->OutputFile;
    TPrintJob Job;
    Job.Printer = P;
    Job.Options = Options;
    // These modes print on one chosen sheet. A custom sheet keeps the printer's present size; for
    // other papers the size is passed as 0 and read back from the printer.
    if (Options->PrintMode != pmDefault) {
      if (Options->PrintOnSheet == kCustomPaper)
        P->SetViewParams(kCustomPaper, P->PaperWidth, P->PaperHeight, P->Orientation);
      else
        P->SetViewParams(Options->PrintOnSheet, 0, 0, P->Orientation);
      Job.SheetWidth = P->PaperWidth;
      Job.SheetHeight = P->PaperHeight;
    }
    if (Report->OnPrintReport) Report->OnPrintReport(Report);
    Report->DoNotifyEvent(Report, Report->OnReportPrint, !Report->EngineOptions()->DestroyForms);
    // The preview stays locked for the whole job; both the normal end and the exception path
    // unlock it.
    if (Report->Preview()) {
      Report->Preview()->Lock();
      Report->Preview()->Invalidate();
    }
    ParsePageRanges(Options->PageNumbers, Job.PageList, Count());
    Job.ToPrint = Job.PageList.Count() > 0 ? Job.PageList.Count() : Count();
    ClearPageCache();
    PrintCopies(Job);
    Printed = Job.Started && !Report->Terminated();
  } catch (...) {
    // The same closing steps as after a normal end, then the exception goes on to the caller.
    if (Report->Preview()) Report->Preview()->Unlock();
    if (Report->OnAfterPrintReport) Report->OnAfterPrintReport(Report);
    CurrentCopy = 0;
    Kept.Restore();
    throw;
  }
  if (Report->Preview()) Report->Preview()->Unlock();
  if (Report->OnAfterPrintReport) Report->OnAfterPrintReport(Report);
  CurrentCopy = 0;
  Kept.Restore();
  return Printed;
}

// ---- export

void TrptPreviewPages::ExportPage(TrptExportFilter* Filter, const TStringList& PageList, TCanvas* Measure,
                                  int Index) {
  // The list holds page numbers as text, so the number is looked up as text; an empty list lets
  // every page through.
  if (PageList.Count() > 0 && PageList.IndexOf(IntToStr(Index + 1)) < 0) return;
  auto* Page = dynamic_cast<TrptReportPage*>(GetPage(Index));
  if (!Page) return;
  if (Filter->ShowProgress) Report->NotifyProgress(ptExporting, Index + 1);
  Filter->StartPage(Page, Index);
  try {
    // The page is moved by its margins, mirrored ones included, so the background below can take
    // its place from the page.
    Page->SetLeft(DrawnLeftMargin(Page, Index) * fr01cm);
    Page->SetTop(Page->TopMargin * fr01cm);
    {
      // The page has no view of its own for its colour, frame and back picture, so a temporary one
      // stands for them. It covers the area inside the margins and is exported first, before the
      // objects that lie on it.
      TrptPictureView Background(nullptr);
      Background.SetName("_pagebackground");
      Background.Color = Page->Color();
      Background.SetFrame(Page->Frame());
      Background.SetPicture(Page->BackPicture());
      Background.Stretched = true;
      Background.KeepAspectRatio = false;
      Background.SetBounds(Page->Left(), Page->Top(),
                           Page->Width() - (Page->LeftMargin + Page->RightMargin) * fr01cm,
                           Page->Height() - (Page->TopMargin + Page->BottomMargin) * fr01cm);
      Filter->ExportObject(&Background);
    }
    const int PageTotal = Count();
    std::function<void(TrptComponent*)> ExportObject = [&](TrptComponent* O) {
      if (auto* Memo = dynamic_cast<TrptCustomMemoView*>(O)) {
        // The highlight's font is written into the text's own font before the width is worked out,
        // because the width depends on it.
        if (Memo->Highlight()->Active) Memo->Font()->Assign(Memo->Highlight()->Font());
        Memo->PageTotal = PageTotal;
        Memo->CopyNumber = 1;
        // Page numbers and totals have to be in the text before CalcWidth measures it, and they
        // need PageTotal and CopyNumber set first.
        Memo->ResolvePageMacros();
        if (Memo->AutoWidth) {
          (void)Measure;
          Memo->SetWidth(Memo->CalcWidth());
        }
      }
      Filter->ExportObject(O);
    };
    for (TrptComponent* O : Page->Objects()) {
      if (Filter->SuppressPageHeadersFooters) {
        // Headers stay only on the first page of the whole report and footers only on the last.
        // Skipping the band skips the objects on it as well.
        if (dynamic_cast<TrptPageHeader*>(O) && Index != 0) continue;
        if (dynamic_cast<TrptPageFooter*>(O) && Index != Count() - 1) continue;
      }
      ExportObject(O);
      for (TrptComponent* Child : O->Objects()) ExportObject(Child);
    }
  } catch (...) {
    // A page that was started is finished even when an object fails, so the filter's calls stay
    // paired.
    Filter->FinishPage(Page, Index);
    throw;
  }
  Filter->FinishPage(Page, Index);
  // A preview may go on using this page object, so its position returns to 0; without one the
  // cached page is simply dropped.
  if (Report->Preview()) {
    Page->SetLeft(0);
    Page->SetTop(0);
  } else {
    ClearPageCache();
  }
}

// Runs the pages through an export filter. False means a wrong object, a cancelled dialog or an
// error. Errors are added to the report's list and reported here instead of reaching the caller. A
// filter whose Start refuses, or an export stopped by the user, still gives true.
bool TrptPreviewPages::Export(TObject* AFilter) {
  CurrentCopy = 0;
  auto* Filter = dynamic_cast<TrptExportFilter*>(AFilter);
  if (!Filter) return false;
  Filter->Report = Report;
  if (Filter->ShowDialog && Filter->ShowModal() != 1) return false;
  // Overrides any page numbers given: the page shown in the preview, or page 1 when there is no
  // preview.
  if (Filter->CurrentPage)
    Filter->PageNumbers = Report->Preview() ? IntToStr(CurrentPreviewPage) : std::string("1");
  bool Result = true;
  Report->SetTerminated(false);
  TStringList PageList;
  ParsePageRanges(Filter->PageNumbers, PageList, Count());
  TBitmap Measure;
  // Record what was really begun, so a failure halfway undoes only that.
  bool ProgressStarted = false, Locked = false;
  try {
    if (Filter->OnBeginExport) Filter->OnBeginExport(Filter);
    if (Filter->Start()) {
      // From here on the filter has started, so Finish is called on both ways out; the exception
      // then goes to the outer handler.
      try {
        if (Report->Preview()) {
          Report->Preview()->Lock();
          Locked = true;
        }
        if (Filter->ShowProgress) {
          Report->NotifyProgressStart(ptExporting);
          ProgressStarted = true;
        }
        for (int I = 0; I < Count() && !Report->Terminated(); ++I) {
          ExportPage(Filter, PageList, Measure.Canvas(), I);
          ProcessPendingMessages();
        }
      } catch (...) {
        if (Locked) Report->Preview()->Unlock();
        if (ProgressStarted) Report->NotifyProgressStop(ptExporting);
        Filter->Finish();
        throw;
      }
      if (Locked) Report->Preview()->Unlock();
      if (ProgressStarted) Report->NotifyProgressStop(ptExporting);
      Filter->Finish();
    }
  } catch (const std::exception& E) {
    Result = false;
    Report->Errors.Add(E.what());
    Report->ReportErrors();
  }
  return Result;
}

// ---- the pointer over a page

void TrptPreviewPages::HandlePointer(int Index, TrptPointerInfo& Info) {
  // Pages can change while the engine runs, so the pointer is ignored until it has finished.
  if ((Engine && Engine->RunActive) || Index < 0 || Index >= Count()) return;
  auto* Page = dynamic_cast<TrptReportPage*>(GetPage(Index));
  if (!Page) return;
  const long double S = Info.Scale;
  // The objects' origin on screen: the paper corner plus the scaled margin, with the same
  // mirroring as in RenderPage.
  const long double OffsetX = Info.OffsetX + S * DrawnLeftMargin(Page, Index) * fr01cm;
  const long double OffsetY = Info.OffsetY + S * Page->TopMargin * fr01cm;
  // Clears the link text (false) and the long hint (true) left from the object under the pointer
  // before.
  Report->SetProgressMessage("", false);
  Report->SetProgressMessage("", true);
  Info.Status.clear();
  Info.LongHint.clear();
  Info.PageModified = false;
  // The right and bottom edges do not belong to the object, so neighbours that touch never both
  // claim a pixel. At scale 1.5, left 10.4 and width 20 cover x from 16 to 45, before any offset.
  auto Contains = [&](TrptComponent* O) {
    const int X0 = Round(O->AbsLeft() * S) + Round(OffsetX);
    const int Y0 = Round(O->AbsTop() * S) + Round(OffsetY);
    const int X1 = Round((O->AbsLeft() + O->Width()) * S) + Round(OffsetX);
    const int Y1 = Round((O->AbsTop() + O->Height()) * S) + Round(OffsetY);
    return Info.X >= X0 && Info.X < X1 && Info.Y >= Y0 && Info.Y < Y1;
  };
  auto IsDrillHeader = [](TrptComponent* O) {
    auto* G = dynamic_cast<TrptGroupHeader*>(O);
    return G && G->DrillDown ? G : nullptr;
  };
  TrptGroupHeader* DrillHeader = nullptr;
  const std::vector<TrptComponent*> Objects = Page->AllObjects();
  // Walked backwards because later objects are drawn over earlier ones: the first view hit is the
  // one on top, and the loop ends there.
  for (auto It = Objects.rbegin(); It != Objects.rend(); ++It) {
    TrptComponent* O = *It;
    if (auto* G = IsDrillHeader(O); G && Contains(O)) DrillHeader = G;
    auto* View = dynamic_cast<TrptView*>(O);
    if (!View || !Contains(O)) {
      if (View && View->ShowHint) Info.HintVisible = false;
      continue;
    }
    // The loop can stop at this view before it reaches the band below, so the header is also taken
    // from the view's parent.
    if (auto* G = IsDrillHeader(View->Parent())) DrillHeader = G;
    if (View->Cursor != 0) Info.Cursor = View->Cursor;
    if (!View->URL.empty()) {
      Info.Status = View->URL;
      Report->SetProgressMessage(View->URL, false);
      if (View->Cursor == 0) Info.Cursor = crHandPoint;
    }
    if (!View->Hint.empty() && View->ShowHint) {
      // "Total|Sum of all orders" gives the hint "Total" and the long hint "Sum of all orders";
      // without a bar both are the whole text.
      const size_t Bar = View->Hint.str().find('|');
      Info.Hint = View->Hint.str().substr(0, Bar);
      Info.LongHint = Bar == std::string::npos ? View->Hint.str() : View->Hint.str().substr(Bar + 1);
      Report->SetProgressMessage(Info.LongHint, true);
      Info.HintVisible = true;
    }
    if ((!Info.Click || DrillHeader) && Report->OnMouseOverObject) Report->OnMouseOverObject(View);
    if (Info.Click) {
      const std::string& Url = View->URL;
      // "@5" goes to page 5. "#name" looks up an anchor, whose page counts from 0: a stored 3
      // gives GoToPage 4. An unknown anchor changes nothing.
      if (!Url.empty() && Url[0] == '@') {
        Info.GoToPage = StrToIntDef(Url.substr(1), 0);
      } else if (!Url.empty() && Url[0] == '#') {
        if (TrptXMLItem* A = FindAnchor(Url.substr(1))) {
          Info.GoToPage = StrToIntDef(A->Prop("page"), 0) + 1;
          Info.GoToTop = StrToIntDef(A->Prop("top"), 0);
        }
      } else if (!Url.empty() && IsOpenableUrl(Url)) {
        // Report data never names a program or file to run: only web and mail links open.
        UrlOpener()(Url);
      }
      bool Modified = false;
      Report->DoPreviewClick(View, Info.Button, Info.Shift, Modified, Info.DoubleClick);
      if (Modified) Info.PageModified = true;
    }
    break;
  }
  // The name is copied now because DrillHeader belongs to the page that is replaced next.
  const bool Drill = DrillHeader != nullptr;
  const std::string DrillName = Drill ? DrillHeader->DrillName : std::string();
  // Storing the page rebuilds it: nothing of the old page is used afterwards.
  if (Info.PageModified) ReplacePage(Index, Page);
  if (Drill) {
    Info.Cursor = crHandPoint;
    if (Info.Click && Info.Button == 0) {
      // The list holds the groups switched from their initial state, so a second click on the same
      // header takes the name out again.
      int At = Report->ToggledGroups.IndexOf(DrillName);
      if (At >= 0) Report->ToggledGroups.Delete(At);
      else Report->ToggledGroups.Add(DrillName);
      Info.RefreshReport = true;
    }
  }
}
