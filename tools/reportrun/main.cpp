// reportrun: loads a report template, prepares it and writes the prepared pages as PDF (through
// the printer layer), as a prepared-report document, or as the text of every text object per page
// with its position on the paper in millimetres.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/sysutils.h"
#include "platform/core/codepage.h"
#include "platform/print/print.h"
#include "report/bands.h"
#include "report/engine.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/startup.h"
#include "report/variables.h"
#include "tools/common/write_output.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: reportrun TEMPLATE [--var NAME=VALUE ...] (--pdf OUT.pdf | --vpr OUT.vpr | --text)\n");
  return 2;
}

int Fail(const std::string& Message) {
  std::fprintf(stderr, "reportrun: %s\n", Message.c_str());
  return 1;
}

std::string ErrorLines(TrptReport& Report) {
  std::string Lines = Report.Errors.Text();
  while (!Lines.empty() && (Lines.back() == '\n' || Lines.back() == '\r')) Lines.pop_back();
  return Lines;
}

// One line per text object: page, left and top on the paper (mm), name, text (line breaks as \n).
void WriteText(TrptPreviewPages& Pages) {
  for (int I = 0; I < Pages.Count(); ++I) {
    bool Headed = false;
    auto Head = [&] {
      if (!Headed) std::printf("page %d\n", I + 1);
      Headed = true;
    };
    // The objects are built one row at a time, so a page of many rows is never whole in memory.
    const bool ReportPage = Pages.ForEachObject(I, [&](TrptComponent* O) {
      Head();
      auto* Memo = dynamic_cast<TrptCustomMemoView*>(O);
      if (!Memo) return;
      TrptComponent* Page = Memo;
      while (Page->Parent()) Page = Page->Parent();
      auto* P = static_cast<TrptReportPage*>(Page);
      // Page totals and copy numbers are filled in when a page is drawn or exported.
      Memo->PageTotal = Pages.Count();
      Memo->CopyNumber = 1;
      Memo->ResolvePageMacros();
      std::string Text = Utf16ToUtf8(Memo->Text());
      while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
      std::string Shown;
      for (char C : Text)
        if (C == '\n') Shown += "\\n";
        else if (C != '\r') Shown += C;
      const double X = double(P->LeftMargin + Memo->AbsLeft() / fr01cm);
      const double Y = double(P->TopMargin + Memo->AbsTop() / fr01cm);
      std::printf("%.1f\t%.1f\t%s\t%s\n", X, Y, Memo->Name().c_str(), Shown.c_str());
    });
    if (ReportPage) Head();
  }
}

// The printer layer writes the PDF beside its place and puts it there only when complete, so a
// failed run leaves the old file as it was.
int WritePdf(TrptReport& Report, const std::string& Out) {
  TrptPrintOptions* O = Report.PrintOptions();
  O->Printer = PDF_FILE_PRINTER;
  O->OutputFile = Out;
  O->ShowDialog = false;
  bool Printed = false;
  try {
    Printed = Report.PreviewPages->Print();
  } catch (const std::exception& E) {
    return Fail(Out + ": " + E.what());
  }
  if (!Printed) return Fail(Out + ": the PDF could not be written");
  return 0;
}

}  // namespace

static int Run(int argc, char** argv) {
  std::string Template, Pdf, Vpr;
  bool Text = false;
  std::vector<std::pair<std::string, std::string>> Vars;
  for (int I = 1; I < argc; ++I) {
    std::string A = argv[I];
    if (A == "--var" && I + 1 < argc) {
      std::string V = argv[++I];
      size_t Eq = V.find('=');
      if (Eq == std::string::npos || Eq == 0) return Fail("--var needs NAME=VALUE, got \"" + V + "\"");
      Vars.emplace_back(V.substr(0, Eq), V.substr(Eq + 1));
    } else if (A == "--pdf" && I + 1 < argc) {
      Pdf = argv[++I];
    } else if (A == "--vpr" && I + 1 < argc) {
      Vpr = argv[++I];
    } else if (A == "--text") {
      Text = true;
    } else if (!A.empty() && A[0] != '-' && Template.empty()) {
      Template = A;
    } else {
      return Usage();
    }
  }
  if (Template.empty() || int(!Pdf.empty()) + int(!Vpr.empty()) + int(Text) != 1) return Usage();
  // A path the system cannot follow (a loop of symbolic links, a folder without access) is told
  // with the system's reason.
  std::error_code Error;
  if (!std::filesystem::is_regular_file(Template, Error)) {
    const bool Missing = !Error || Error == std::errc::no_such_file_or_directory || Error == std::errc::not_a_directory;
    return Fail(Template + ": " + (Missing ? std::string("no such template file") : Error.message()));
  }

  ReportStartup();
  RegisterLayoutEngine();
  RegisterPreparedPages();
  TrptReport Report;
  Report.EngineOptions()->NewSilentMode = simSilent;
  try {
    Report.LoadFromFile(Template, true);
  } catch (const std::exception& E) {
    return Fail(Template + ": " + E.what());
  }
  if (Report.Errors.Count() > 0) return Fail(Template + ": " + ErrorLines(Report));
  Report.EngineOptions()->NewSilentMode = simSilent;
  // Values given on the command line stand for the template's own variables of those names.
  for (const auto& [Name, Value] : Vars) {
    if (int I = Report.Variables.IndexOf(Name); I >= 0) Report.Variables.Delete(I);
    rptGlobalVariables().SetVariables(Name, Variant(Value));
  }
  bool Prepared = false;
  try {
    Prepared = Report.Prepare();
  } catch (const std::exception& E) {
    return Fail(Template + ": " + E.what());
  }
  if (!Prepared || Report.Errors.Count() > 0)
    return Fail(Template + ": the report could not be prepared" +
                (Report.Errors.Count() > 0 ? ":\n" + ErrorLines(Report) : std::string()));
  auto* Pages = dynamic_cast<TrptPreviewPages*>(Report.PreviewPages.get());
  if (!Pages) return Fail("no prepared pages");
  if (!Pdf.empty()) return WritePdf(Report, Pdf);
  // A page the prepared pages cannot build again is told as any other failure, in every mode.
  try {
    if (Text) {
      WriteText(*Pages);
      return tools::FinishStandardOutput("reportrun") ? 0 : 1;
    }
    Pages->SaveToFile(Vpr);
  } catch (const std::exception& E) {
    return Fail((Text ? Template : Vpr) + ": " + E.what());
  }
  return 0;
}

int main(int argc, char** argv) {
  tools::StartTool();
  try {
    return Run(argc, argv);
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
}
