#pragma once
// What the prepared pages ask of an export filter: its options and dialog, and the calls made
// around the whole export, each page and each object on it. This program registers no filter.
#include <functional>
#include <string>

#include "classlib/system.h"

class TrptReport;
class TrptComponent;

class TrptExportFilter : public TObject {
public:
  ~TrptExportFilter() override = default;
  // The filter's settings dialog; the modal result (1 = OK).
  virtual int ShowModal() { return 1; }
  // False stops the export before the first page.
  virtual bool Start() { return true; }
  virtual void Finish() {}
  virtual void StartPage(TrptComponent* Page, int Index) { (void)Page, (void)Index; }
  virtual void FinishPage(TrptComponent* Page, int Index) { (void)Page, (void)Index; }
  virtual void ExportObject(TrptComponent* Object) = 0;

  TrptReport* Report = nullptr;
  bool ShowDialog = false;
  bool CurrentPage = false;  // export only the preview's current page
  std::string PageNumbers;   // "1,3-5"; empty = all
  bool SuppressPageHeadersFooters = false;
  bool ShowProgress = false;
  std::function<void(TrptExportFilter* Sender)> OnBeginExport;
};
