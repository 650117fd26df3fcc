#include "platform/print/print.h"

#include <cups/cups.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/errors.h"
#include "platform/gdi/gdi_internal.h"

using namespace gdi;

namespace {

struct Job {
  TPrintSetup Setup;
  int PageW = 0, PageH = 0;  // device pixels
  HBITMAP Page = nullptr;
  uint32_t* Bits = nullptr;
  bool InDoc = false, InPage = false;
  std::string DocName, Output, LastOutput;
  std::vector<std::vector<uint8_t>> Pages;  // compressed RGB of each finished page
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

void FreeJob(DC* dc) {
  auto* j = static_cast<Job*>(dc->PrintJob);
  if (!j) return;
  if (auto* b = As<Bitmap>(j->Page, Kind::Bitmap)) b->SelectedIn = nullptr;
  dc->S.Bitmap = nullptr;
  for (auto& s : dc->Saved) s.Bitmap = nullptr;
  DeleteObject(j->Page);
  delete j;
  dc->PrintJob = nullptr;
}

void ClearPage(Job* j) {
  std::fill(j->Bits, j->Bits + size_t(j->PageW) * size_t(j->PageH), 0x00FFFFFFu);
}

std::string Sanitize(const std::string& name) {
  std::string s;
  for (char c : name) s.push_back((c == '/' || c == '\\' || c == ':' || c == 0) ? '_' : c);
  if (s.empty()) s = "document";
  return s;
}

// Writes the pages as a PDF: one full-page RGB image per page, Flate-compressed.
bool WritePdf(const Job& j, const std::string& path) {
  std::string tmp = path + ".tmp~" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    SetLastErrorFromErrno();
    return false;
  }
  std::vector<long> offsets;
  bool ok = true;
  auto out = [&](const std::string& s) { ok = ok && std::fwrite(s.data(), 1, s.size(), f) == s.size(); };
  auto begin = [&]() {
    offsets.push_back(std::ftell(f));
    return int(offsets.size());
  };
  double wpt = (j.Setup.Landscape ? j.Setup.PaperHeightMm : j.Setup.PaperWidthMm) * 72.0 / 25.4;
  double hpt = (j.Setup.Landscape ? j.Setup.PaperWidthMm : j.Setup.PaperHeightMm) * 72.0 / 25.4;
  char num[256];
  out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  begin();
  out("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  begin();
  std::string kids;
  for (size_t i = 0; i < j.Pages.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  out("2 0 obj\n<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(j.Pages.size()) + " >>\nendobj\n");
  for (size_t i = 0; i < j.Pages.size(); ++i) {
    int page = int(3 + 3 * i), content = page + 1, image = page + 2;
    begin();
    std::snprintf(num, sizeof num,
                  "%d 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] /Resources << /XObject << /Im0 %d 0 R >> >> "
                  "/Contents %d 0 R >>\nendobj\n",
                  page, wpt, hpt, image, content);
    out(num);
    std::snprintf(num, sizeof num, "q %.2f 0 0 %.2f 0 0 cm /Im0 Do Q\n", wpt, hpt);
    std::string stream = num;
    begin();
    out(std::to_string(content) + " 0 obj\n<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
        "endstream\nendobj\n");
    begin();
    std::snprintf(num, sizeof num,
                  "%d 0 obj\n<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 /Filter /FlateDecode /Length %zu >>\nstream\n",
                  image, j.PageW, j.PageH, j.Pages[i].size());
    out(num);
    ok = ok && std::fwrite(j.Pages[i].data(), 1, j.Pages[i].size(), f) == j.Pages[i].size();
    out("\nendstream\nendobj\n");
  }
  long xref = std::ftell(f);
  out("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
  for (long o : offsets) {
    std::snprintf(num, sizeof num, "%010ld 00000 n \n", o);
    out(num);
  }
  out("trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
      std::to_string(xref) + "\n%%EOF\n");
  ok = ok && std::fflush(f) == 0;
  if (!ok) SetLastErrorFromErrno();
  ok = (std::fclose(f) == 0) && ok;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    SetLastErrorFromErrno();
    ok = false;
  }
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace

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
  } else {
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests(&dests);
    for (int i = 0; i < n; ++i) {
      if (dests[i].instance) continue;
      TPrinterInfo p;
      p.Name = dests[i].name;
      p.IsDefault = dests[i].is_default != 0;
      list.push_back(p);
    }
    cupsFreeDests(n, dests);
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

HDC CreatePrinterDC(const TPrintSetup& Setup) {
  if (Setup.Dpi < 10 || Setup.Dpi > 1200 || Setup.PaperWidthMm < 10 || Setup.PaperHeightMm < 10 ||
      Setup.PaperWidthMm > 2000 || Setup.PaperHeightMm > 2000) {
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
  double wmm = Setup.Landscape ? Setup.PaperHeightMm : Setup.PaperWidthMm;
  double hmm = Setup.Landscape ? Setup.PaperWidthMm : Setup.PaperHeightMm;
  j->PageW = int(std::lround(wmm / 25.4 * Setup.Dpi));
  j->PageH = int(std::lround(hmm / 25.4 * Setup.Dpi));
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = j->PageW;
  bi.bmiHeader.biHeight = -j->PageH;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  j->Page = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!j->Page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  j->Bits = static_cast<uint32_t*>(bits);
  ClearPage(j.get());
  DC* dc = nullptr;
  HDC h = NewDeviceDC(DCKind::Printer, &dc);
  dc->LogPixels = Setup.Dpi;
  dc->PrinterWidth = j->PageW;
  dc->PrinterHeight = j->PageH;
  dc->S.Bitmap = ToObj(j->Page);
  if (auto* b = As<Bitmap>(j->Page, Kind::Bitmap)) b->SelectedIn = h;
  dc->PrintJob = j.release();
  dc->Invalidate();
  return h;
}

int StartDocA(HDC Dc, const DOCINFOA* Info) {
  Job* j = JobOf(Dc);
  if (!j) return SP_ERROR;
  if (j->InDoc) {
    SetLastError(ERROR_BUSY);
    return SP_ERROR;
  }
  j->InDoc = true;
  j->InPage = false;
  j->Pages.clear();
  j->DocName = Info && Info->lpszDocName ? Info->lpszDocName : "document";
  j->Output = Info && Info->lpszOutput ? Info->lpszOutput : "";
  return 1;
}

int StartPage(HDC Dc) {
  DC* dc = nullptr;
  Job* j = JobOf(Dc, &dc);
  if (!j) return SP_ERROR;
  if (!j->InDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  ClearPage(j);
  j->InPage = true;
  return 1;
}

int EndPage(HDC Dc) {
  Job* j = JobOf(Dc);
  if (!j) return SP_ERROR;
  if (!j->InPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  std::vector<uint8_t> rgb(size_t(j->PageW) * size_t(j->PageH) * 3);
  for (size_t i = 0, n = size_t(j->PageW) * size_t(j->PageH); i < n; ++i) {
    uint32_t p = j->Bits[i];
    rgb[3 * i] = uint8_t(p >> 16);
    rgb[3 * i + 1] = uint8_t(p >> 8);
    rgb[3 * i + 2] = uint8_t(p);
  }
  uLongf len = compressBound(uLong(rgb.size()));
  std::vector<uint8_t> z(len);
  if (compress2(z.data(), &len, rgb.data(), uLong(rgb.size()), 6) != Z_OK) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
  z.resize(len);
  j->Pages.push_back(std::move(z));
  j->InPage = false;
  return 1;
}

int EndDoc(HDC Dc) {
  Job* j = JobOf(Dc);
  if (!j) return SP_ERROR;
  if (!j->InDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (j->InPage && EndPage(Dc) == SP_ERROR) return SP_ERROR;
  j->InDoc = false;
  std::string printer = j->Setup.Printer;
  if (j->Output.empty() && printer.empty()) printer = GetDefaultPrinterName();
  if (printer == PDF_FILE_PRINTER) printer.clear();
  std::string path = j->Output;
  bool toPrinter = path.empty() && !printer.empty();
  if (toPrinter) {
    path = "/tmp/orvalin-print-" + std::to_string(::getpid()) + ".pdf";
  } else if (path.empty()) {
    const char* home = std::getenv("HOME");
    path = std::string(home && *home ? home : ".") + "/" + Sanitize(j->DocName) + ".pdf";
  }
  if (!WritePdf(*j, path)) return SP_ERROR;
  j->Pages.clear();
  if (toPrinter) {
    int copies = j->Setup.Copies > 1 ? j->Setup.Copies : 1;
    cups_option_t* options = nullptr;
    int n = cupsAddOption("copies", std::to_string(copies).c_str(), 0, &options);
    int id = cupsPrintFile(printer.c_str(), path.c_str(), j->DocName.c_str(), n, options);
    cupsFreeOptions(n, options);
    std::remove(path.c_str());
    if (id == 0) {
      SetLastError(ERROR_NOT_READY);
      return SP_ERROR;
    }
    j->LastOutput.clear();
    return id;
  }
  j->LastOutput = path;
  return 1;
}

int AbortDoc(HDC Dc) {
  Job* j = JobOf(Dc);
  if (!j) return SP_ERROR;
  j->InDoc = false;
  j->InPage = false;
  j->Pages.clear();
  return 1;
}

std::string GetPrinterDCOutputFile(HDC Dc) {
  Job* j = JobOf(Dc);
  return j ? j->LastOutput : std::string();
}
