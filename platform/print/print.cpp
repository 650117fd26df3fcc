#include "platform/print/print.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/core/errors.h"
#include "platform/core/whole_files.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/print/vector_page.h"

#include <cairo-pdf.h>

using namespace gdi;

namespace {

// CUPS is opened when the program first prints or asks for its printers. Linked in, it and the
// thirty libraries it needs were loaded and relocated by every start of the program, before its
// first window. Without CUPS the program has only its PDF file printer.
struct TCupsEntryPoints {
  decltype(&::cupsGetDests) cupsGetDests = nullptr;
  decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
  decltype(&::cupsAddOption) cupsAddOption = nullptr;
  decltype(&::cupsPrintFile) cupsPrintFile = nullptr;
  decltype(&::cupsFreeOptions) cupsFreeOptions = nullptr;
  decltype(&::cupsGetDest) cupsGetDest = nullptr;
  decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
  decltype(&::cupsGetDestMediaCount) cupsGetDestMediaCount = nullptr;
  decltype(&::cupsGetDestMediaByIndex) cupsGetDestMediaByIndex = nullptr;
  decltype(&::cupsGetDestMediaDefault) cupsGetDestMediaDefault = nullptr;
  decltype(&::cupsFindDestSupported) cupsFindDestSupported = nullptr;
  decltype(&::ippGetCount) ippGetCount = nullptr;
  decltype(&::ippGetString) ippGetString = nullptr;
  decltype(&::cupsCheckDestSupported) cupsCheckDestSupported = nullptr;
  decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
};

const TCupsEntryPoints* CupsEntryPoints() {
  static const TCupsEntryPoints* const loaded = []() -> const TCupsEntryPoints* {
    void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static TCupsEntryPoints e;
    bool all = true;
    auto take = [&](auto& Fn, const char* Name) {
      Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(dlsym(lib, Name));
      all = all && Fn;
    };
    take(e.cupsGetDests, "cupsGetDests");
    take(e.cupsFreeDests, "cupsFreeDests");
    take(e.cupsAddOption, "cupsAddOption");
    take(e.cupsPrintFile, "cupsPrintFile");
    take(e.cupsFreeOptions, "cupsFreeOptions");
    take(e.cupsGetDest, "cupsGetDest");
    take(e.cupsCopyDestInfo, "cupsCopyDestInfo");
    take(e.cupsGetDestMediaCount, "cupsGetDestMediaCount");
    take(e.cupsGetDestMediaByIndex, "cupsGetDestMediaByIndex");
    take(e.cupsGetDestMediaDefault, "cupsGetDestMediaDefault");
    take(e.cupsFindDestSupported, "cupsFindDestSupported");
    take(e.ippGetCount, "ippGetCount");
    take(e.ippGetString, "ippGetString");
    take(e.cupsCheckDestSupported, "cupsCheckDestSupported");
    take(e.cupsFreeDestInfo, "cupsFreeDestInfo");
    return all ? &e : nullptr;
  }();
  return loaded;
}

struct Job {
  TPrintSetup Setup;
  int PaperW = 0, PaperH = 0;  // device pixels of the whole sheet
  int OffX = 0, OffY = 0;      // the printable area's corner on the sheet
  int PageW = 0, PageH = 0;    // the printable area
  bool InDoc = false;
  std::unique_ptr<TVectorPage> Page;  // the page being drawn
  std::string DocName, Output, LastOutput, Target;
  // The document's file, written beside its place and put there only when complete.
  std::unique_ptr<TWholeFileWriter> File;
  cairo_surface_t* Pdf = nullptr;
  int Pages = 0;
  bool Asked = false;  // the file was asked for: it is told once written
};

Job* JobOf(HDC h, DC** out = nullptr) {
  DC* dc = gdi::GetDC(h);
  if (!dc || dc->Type != DCKind::Printer || !dc->PrintJob) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (out) *out = dc;
  return static_cast<Job*>(dc->PrintJob);
}

void DropPage(Job* j, DC* dc) {
  if (!j->Page) return;
  j->Page->Release(dc);
  dc->Vector = nullptr;
  dc->Invalidate();
  j->Page.reset();
}

void DropPdf(Job* j) {
  if (j->Pdf) {
    cairo_surface_finish(j->Pdf);
    cairo_surface_destroy(j->Pdf);
    j->Pdf = nullptr;
  }
  j->File.reset();  // an unfinished document leaves nothing behind
}

// Cairo's output goes through the job's writer, which checks every write.
cairo_status_t WritePdfBytes(void* Closure, const unsigned char* Data, unsigned int Length) {
  auto* file = static_cast<TWholeFileWriter*>(Closure);
  return file->Write(Data, Length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The last error for a file that could not be written: the system's reason, or for a target
// that is no regular file, that access to it is denied.
void SetLastErrorFromFile(const TWholeFileWriter* File, DWORD Otherwise) {
  if (!File || !File->Problem()) SetLastError(Otherwise);
  else if (File->Problem().What == TFileProblem::System) SetLastError(ErrnoToError(File->Problem().Errno));
  else SetLastError(ERROR_ACCESS_DENIED);
}

void FreeJob(DC* dc) {
  auto* j = static_cast<Job*>(dc->PrintJob);
  if (!j) return;
  DropPage(j, dc);
  DropPdf(j);
  delete j;
  dc->PrintJob = nullptr;
}

std::mutex g_promptsLock;
TPrintToFilePrompts& PromptsSlot() {
  static TPrintToFilePrompts prompts;
  return prompts;
}
TPrintToFilePrompts FilePrompts() {
  std::lock_guard<std::mutex> g(g_promptsLock);
  return PromptsSlot();
}

std::string Sanitize(const std::string& name) {
  std::string s;
  for (char c : name) s.push_back((c == '/' || c == '\\' || c == ':' || c == 0) ? '_' : c);
  if (s.empty()) s = "document";
  return s;
}

bool ValidSetup(const TPrintSetup& s) {
  return s.Dpi >= 10 && s.Dpi <= 1200 && s.PaperWidthMm >= 10 && s.PaperHeightMm >= 10 && s.PaperWidthMm <= 2000 &&
         s.PaperHeightMm <= 2000 && s.MarginLeftMm >= 0 && s.MarginTopMm >= 0 && s.MarginRightMm >= 0 &&
         s.MarginBottomMm >= 0 && s.MarginLeftMm + s.MarginRightMm < s.PaperWidthMm &&
         s.MarginTopMm + s.MarginBottomMm < s.PaperHeightMm;
}

// Sheet, margins and printable area in device pixels, turned for landscape.
void Measure(Job* j, DC* dc) {
  const TPrintSetup& s = j->Setup;
  double wmm = s.Landscape ? s.PaperHeightMm : s.PaperWidthMm;
  double hmm = s.Landscape ? s.PaperWidthMm : s.PaperHeightMm;
  // Landscape turns the sheet a quarter counter-clockwise: the left margin becomes the bottom.
  double ml = s.Landscape ? s.MarginTopMm : s.MarginLeftMm, mt = s.Landscape ? s.MarginRightMm : s.MarginTopMm;
  double mr = s.Landscape ? s.MarginBottomMm : s.MarginRightMm, mb = s.Landscape ? s.MarginLeftMm : s.MarginBottomMm;
  auto px = [&](double mm) { return int(std::lround(mm / 25.4 * s.Dpi)); };
  j->PaperW = px(wmm);
  j->PaperH = px(hmm);
  j->OffX = px(ml);
  j->OffY = px(mt);
  j->PageW = std::max(1, j->PaperW - px(ml) - px(mr));
  j->PageH = std::max(1, j->PaperH - px(mt) - px(mb));
  dc->LogPixels = s.Dpi;
  dc->PrinterWidth = j->PageW;
  dc->PrinterHeight = j->PageH;
  dc->PrinterPaperWidth = j->PaperW;
  dc->PrinterPaperHeight = j->PaperH;
  dc->PrinterOffsetX = j->OffX;
  dc->PrinterOffsetY = j->OffY;
  dc->Invalidate();
}

double PointsOf(const Job& j, int px) { return px * 72.0 / j.Setup.Dpi; }

}  // namespace

void SetPrintToFilePrompts(TPrintToFilePrompts Prompts) {
  std::lock_guard<std::mutex> g(g_promptsLock);
  PromptsSlot() = std::move(Prompts);
}

namespace {
std::unique_ptr<std::vector<TPrinterInfo>>& CupsOverride() {
  static std::unique_ptr<std::vector<TPrinterInfo>> list;
  return list;
}
}  // namespace

void OverrideCupsDestinations(const std::vector<TPrinterInfo>* List) {
  CupsOverride() = List ? std::make_unique<std::vector<TPrinterInfo>>(*List) : nullptr;
}

std::vector<TPrinterInfo> GetPrinterList() {
  std::vector<TPrinterInfo> list;
  if (CupsOverride()) {
    list = *CupsOverride();
  } else if (const TCupsEntryPoints* cups = CupsEntryPoints()) {
    cups_dest_t* dests = nullptr;
    int n = cups->cupsGetDests(&dests);
    for (int i = 0; i < n; ++i) {
      if (dests[i].instance) continue;
      TPrinterInfo p;
      p.Name = dests[i].name;
      p.IsDefault = dests[i].is_default != 0;
      list.push_back(p);
    }
    cups->cupsFreeDests(n, dests);
  }
  TPrinterInfo file;
  file.Name = PDF_FILE_PRINTER;
  file.IsFile = true;
  file.IsDefault = std::none_of(list.begin(), list.end(), [](const TPrinterInfo& p) { return p.IsDefault; });
  list.push_back(file);
  return list;
}

std::string GetDefaultPrinterName() {
  for (const auto& p : GetPrinterList())
    if (p.IsDefault) return p.Name;
  return "";
}

namespace {
HDC MakePrinterDC(const TPrintSetup& Setup, DCKind Kind) {
  if (!ValidSetup(Setup)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static bool hooked = [] {
    gdi::PrinterDCDeleted = FreeJob;
    return true;
  }();
  (void)hooked;
  auto j = std::make_unique<Job>();
  j->Setup = Setup;
  DC* dc = nullptr;
  HDC h = NewDeviceDC(Kind, &dc);
  Measure(j.get(), dc);
  if (Kind == DCKind::Printer) dc->PrintJob = j.release();
  return h;
}
}  // namespace

HDC CreatePrinterDC(const TPrintSetup& Setup) { return MakePrinterDC(Setup, DCKind::Printer); }
HDC CreatePrinterIC(const TPrintSetup& Setup) { return MakePrinterDC(Setup, DCKind::Info); }

namespace {
TPrintSetup SetupFor(LPCSTR Device, const DEVMODEA* Mode) {
  TPrintSetup s;
  if (Device) s.Printer = Device;
  if (Mode) ApplyDevMode(*Mode, s);
  return s;
}
}  // namespace

HDC CreateDCA(LPCSTR, LPCSTR Device, LPCSTR, const DEVMODEA* Mode) {
  return CreatePrinterDC(SetupFor(Device, Mode));
}
HDC CreateICA(LPCSTR, LPCSTR Device, LPCSTR, const DEVMODEA* Mode) {
  return CreatePrinterIC(SetupFor(Device, Mode));
}

HDC ResetDCA(HDC Dc, const DEVMODEA* Mode) {
  DC* dc = nullptr;
  Job* j = JobOf(Dc, &dc);
  if (!j) return nullptr;
  if (!Mode || j->Page) {
    // Settings change between pages, never inside one.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  TPrintSetup s = j->Setup;
  ApplyDevMode(*Mode, s);
  if (!ValidSetup(s)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  j->Setup = s;
  Measure(j, dc);
  return Dc;
}

int StartDocA(HDC Dc, const DOCINFOA* Info) {
  Job* j = JobOf(Dc);
  if (!j) return SP_ERROR;
  if (j->InDoc) {
    SetLastError(ERROR_BUSY);
    return SP_ERROR;
  }
  j->DocName = Info && Info->lpszDocName ? Info->lpszDocName : "document";
  j->Output = Info && Info->lpszOutput ? Info->lpszOutput : "";
  std::string printer = j->Setup.Printer;
  if (j->Output.empty() && printer.empty()) printer = GetDefaultPrinterName();
  if (printer == PDF_FILE_PRINTER) printer.clear();
  j->Target = j->Output.empty() && !printer.empty() ? printer : "";
  std::string path = j->Output;
  j->Asked = false;
  if (!j->Target.empty()) {
    path = "/tmp/orvalin-print-" + std::to_string(::getpid()) + ".pdf";
  } else if (path.empty()) {
    const char* home = std::getenv("HOME");
    path = std::string(home && *home ? home : ".") + "/" + Sanitize(j->DocName) + ".pdf";
    const TPrintToFilePrompts prompts = FilePrompts();
    if (prompts.AskPath) {
      if (!prompts.AskPath(j->DocName, path) || path.empty()) {
        SetLastError(ERROR_CANCELLED);
        return SP_ERROR;
      }
      j->Asked = true;
    }
  }
  j->Output = path;
  // The document is written beside its place and renamed when complete.
  j->File = std::make_unique<TWholeFileWriter>();
  if (!j->File->Open(path)) {
    SetLastErrorFromFile(j->File.get(), ERROR_ACCESS_DENIED);
    j->File.reset();
    return SP_ERROR;
  }
  j->Pdf = cairo_pdf_surface_create_for_stream(WritePdfBytes, j->File.get(), PointsOf(*j, j->PaperW),
                                               PointsOf(*j, j->PaperH));
  if (cairo_surface_status(j->Pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(j->Pdf);
    j->Pdf = nullptr;
    j->File.reset();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  cairo_pdf_surface_set_metadata(j->Pdf, CAIRO_PDF_METADATA_TITLE, j->DocName.c_str());
  j->InDoc = true;
  j->Pages = 0;
  return 1;
}

int StartPage(HDC Dc) {
  DC* dc = nullptr;
  Job* j = JobOf(Dc, &dc);
  if (!j) return SP_ERROR;
  if (!j->InDoc || j->Page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  j->Page = std::make_unique<TVectorPage>(j->PageW, j->PageH);
  dc->Vector = j->Page.get();
  dc->Invalidate();
  return 1;
}

int EndPage(HDC Dc) {
  DC* dc = nullptr;
  Job* j = JobOf(Dc, &dc);
  if (!j) return SP_ERROR;
  if (!j->Page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Each page takes the sheet it was drawn for: the paper may change between pages.
  cairo_pdf_surface_set_size(j->Pdf, PointsOf(*j, j->PaperW), PointsOf(*j, j->PaperH));
  cairo_t* cr = cairo_create(j->Pdf);
  double k = 72.0 / j->Setup.Dpi;
  cairo_scale(cr, k, k);
  cairo_translate(cr, j->OffX, j->OffY);
  cairo_rectangle(cr, 0, 0, j->PageW, j->PageH);
  cairo_clip(cr);
  j->Page->Render(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  DropPage(j, dc);
  ++j->Pages;
  if (cairo_surface_status(j->Pdf) != CAIRO_STATUS_SUCCESS) {
    SetLastErrorFromFile(j->File.get(), ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  return 1;
}

int EndDoc(HDC Dc) {
  DC* dc = nullptr;
  Job* j = JobOf(Dc, &dc);
  if (!j) return SP_ERROR;
  if (!j->InDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (j->Page && EndPage(Dc) == SP_ERROR) return SP_ERROR;
  j->InDoc = false;
  // Finishing writes the document's last objects and its cross-reference table: a write that
  // fails there fails the document as much as one on the first page, and so do the flush to the
  // disk, the close and the rename.
  cairo_surface_finish(j->Pdf);
  const bool drawn = cairo_surface_status(j->Pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(j->Pdf);
  j->Pdf = nullptr;
  if (!drawn || !j->File->Commit(true)) {
    SetLastErrorFromFile(j->File.get(), ERROR_NOT_ENOUGH_MEMORY);
    j->File.reset();
    return SP_ERROR;
  }
  j->File.reset();
  if (!j->Target.empty()) {
    const TCupsEntryPoints* cups = CupsEntryPoints();
    if (!cups) {
      std::remove(j->Output.c_str());
      SetLastError(ERROR_NOT_READY);
      return SP_ERROR;
    }
    const TPrintSetup& s = j->Setup;
    cups_option_t* options = nullptr;
    int n = cups->cupsAddOption("copies", std::to_string(std::max(1, s.Copies)).c_str(), 0, &options);
    n = cups->cupsAddOption("sides", s.Duplex == DMDUP_VERTICAL ? "two-sided-long-edge"
                               : s.Duplex == DMDUP_HORIZONTAL ? "two-sided-short-edge" : "one-sided",
                      n, &options);
    n = cups->cupsAddOption("multiple-document-handling",
                      s.Collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies", n,
                      &options);
    if (!s.Tray.empty()) n = cups->cupsAddOption("media-source", s.Tray.c_str(), n, &options);
    int id = cups->cupsPrintFile(j->Target.c_str(), j->Output.c_str(), j->DocName.c_str(), n, options);
    cups->cupsFreeOptions(n, options);
    std::remove(j->Output.c_str());
    if (id == 0) {
      SetLastError(ERROR_NOT_READY);
      return SP_ERROR;
    }
    j->LastOutput.clear();
    return id;
  }
  j->LastOutput = j->Output;
  if (j->Asked) {
    const TPrintToFilePrompts prompts = FilePrompts();
    if (prompts.Written) prompts.Written(j->Output);
  }
  return 1;
}

int AbortDoc(HDC Dc) {
  DC* dc = nullptr;
  Job* j = JobOf(Dc, &dc);
  if (!j) return SP_ERROR;
  DropPage(j, dc);
  DropPdf(j);
  j->InDoc = false;
  return 1;
}

bool PrintRawData(const std::string& Printer, const std::string& DocName, const std::string& Data,
                  const std::string& OutputFile) {
  std::string printer = Printer.empty() ? GetDefaultPrinterName() : Printer;
  bool toFile = !OutputFile.empty() || printer == PDF_FILE_PRINTER || printer.empty();
  std::string path = OutputFile;
  if (!toFile) {
    path = "/tmp/orvalin-raw-" + std::to_string(::getpid()) + ".prn";
  } else if (path.empty()) {
    const char* home = std::getenv("HOME");
    path = std::string(home && *home ? home : ".") + "/" + Sanitize(DocName.empty() ? "document" : DocName) + ".prn";
  }
  TWholeFileWriter file;
  if (!file.Open(path) || !file.Write(Data.data(), Data.size()) || !file.Commit(true)) {
    SetLastErrorFromFile(&file, ERROR_ACCESS_DENIED);
    return false;
  }
  if (toFile) return true;
  const TCupsEntryPoints* cups = CupsEntryPoints();
  if (!cups) {
    std::remove(path.c_str());
    SetLastError(ERROR_NOT_READY);
    return false;
  }
  cups_option_t* options = nullptr;
  int n = cups->cupsAddOption("raw", "true", 0, &options);
  int id = cups->cupsPrintFile(printer.c_str(), path.c_str(), DocName.c_str(), n, options);
  cups->cupsFreeOptions(n, options);
  std::remove(path.c_str());
  if (id == 0) {
    SetLastError(ERROR_NOT_READY);
    return false;
  }
  return true;
}

std::string GetPrinterDCOutputFile(HDC Dc) {
  Job* j = JobOf(Dc);
  return j ? j->LastOutput : std::string();
}

// ---- paper sizes and printer capabilities ----
namespace {
const TPaperInfo kStandard[] = {
    {"A4", DMPAPER_A4, 2100, 2970},        {"Letter", DMPAPER_LETTER, 2159, 2794},
    {"A3", DMPAPER_A3, 2970, 4200},        {"A5", DMPAPER_A5, 1480, 2100},
    {"Legal", DMPAPER_LEGAL, 2159, 3556},  {"B5 (JIS)", DMPAPER_B5, 1820, 2570},
    {"Executive", DMPAPER_EXECUTIVE, 1842, 2667}, {"Tabloid", DMPAPER_TABLOID, 2794, 4318},
};

// The identifier of a standard size within a millimetre.
short IdOfSize(int w, int l) {
  for (const auto& p : kStandard)
    if (std::abs(p.Width - w) <= 10 && std::abs(p.Length - l) <= 10) return p.Id;
  return DMPAPER_USER;
}
}  // namespace

TPaperInfo StandardPaper(short Id) {
  for (const auto& p : kStandard)
    if (p.Id == Id) return p;
  return kStandard[0];
}

void ApplyDevMode(const DEVMODEA& Mode, TPrintSetup& Setup) {
  if (Mode.dmFields & DM_PAPERSIZE && Mode.dmPaperSize != DMPAPER_USER) {
    TPaperInfo p = StandardPaper(Mode.dmPaperSize);
    Setup.PaperWidthMm = p.Width / 10.0;
    Setup.PaperHeightMm = p.Length / 10.0;
  }
  if (Mode.dmFields & DM_PAPERWIDTH && Mode.dmPaperWidth > 0) Setup.PaperWidthMm = Mode.dmPaperWidth / 10.0;
  if (Mode.dmFields & DM_PAPERLENGTH && Mode.dmPaperLength > 0) Setup.PaperHeightMm = Mode.dmPaperLength / 10.0;
  if (Mode.dmFields & DM_ORIENTATION) Setup.Landscape = Mode.dmOrientation == DMORIENT_LANDSCAPE;
  if (Mode.dmFields & DM_COPIES) Setup.Copies = std::max<int>(1, Mode.dmCopies);
  if (Mode.dmFields & DM_DUPLEX) Setup.Duplex = Mode.dmDuplex;
  if (Mode.dmFields & DM_COLLATE) Setup.Collate = Mode.dmCollate != 0;
  if (Mode.dmPrintQuality > 0) Setup.Dpi = Mode.dmPrintQuality;
}

TPrinterCaps GetPrinterCaps(const std::string& Printer) {
  TPrinterCaps caps;
  std::string name = Printer.empty() ? GetDefaultPrinterName() : Printer;
  const TCupsEntryPoints* cups = name != PDF_FILE_PRINTER && !CupsOverride() ? CupsEntryPoints() : nullptr;
  if (cups) {
    cups_dest_t* dests = nullptr;
    int n = cups->cupsGetDests(&dests);
    cups_dest_t* d = cups->cupsGetDest(name.c_str(), nullptr, n, dests);
    cups_dinfo_t* info = d ? cups->cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d) : nullptr;
    if (info) {
      int count = cups->cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, d, info, 0);
      for (int i = 0; i < count; ++i) {
        cups_size_t sz;
        if (!cups->cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, d, info, i, 0, &sz)) continue;
        TPaperInfo p;
        p.Name = sz.media;
        // CUPS gives hundredths of a millimetre.
        p.Width = sz.width / 10;
        p.Length = sz.length / 10;
        p.MarginLeft = sz.left / 10;
        p.MarginTop = sz.top / 10;
        p.MarginRight = sz.right / 10;
        p.MarginBottom = sz.bottom / 10;
        p.Id = IdOfSize(p.Width, p.Length);
        caps.Papers.push_back(p);
      }
      cups_size_t def;
      if (cups->cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &def)) caps.DefaultPaper = def.media;
      if (ipp_attribute_t* a = cups->cupsFindDestSupported(CUPS_HTTP_DEFAULT, d, info, "media-source"))
        for (int i = 0; i < cups->ippGetCount(a); ++i) caps.Trays.push_back(cups->ippGetString(a, i, nullptr));
      if (ipp_attribute_t* a = cups->cupsFindDestSupported(CUPS_HTTP_DEFAULT, d, info, "sides"))
        for (int i = 0; i < cups->ippGetCount(a); ++i)
          caps.Duplex = caps.Duplex || std::strncmp(cups->ippGetString(a, i, nullptr), "two-sided", 9) == 0;
      caps.Collate = cups->cupsCheckDestSupported(CUPS_HTTP_DEFAULT, d, info, "multiple-document-handling",
                                            "separate-documents-collated-copies") != 0;
      cups->cupsFreeDestInfo(info);
    }
    cups->cupsFreeDests(n, dests);
  }
  if (caps.Papers.empty()) {
    // The PDF file printer (or a destination that tells nothing): the standard sizes, no margins.
    for (const auto& p : kStandard) caps.Papers.push_back(p);
    caps.DefaultPaper = "A4";
    caps.Collate = true;
  }
  return caps;
}
