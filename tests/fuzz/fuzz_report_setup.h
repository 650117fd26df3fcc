#pragma once
// The report engine set up once per process as the program does, for the report targets: the
// layout engine, the prepared-page store, no windows, no progress dialogs.
#include <memory>

#include "report/engine.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/startup.h"

inline std::unique_ptr<TrptReport> FuzzNewReport() {
  static const bool Started = [] {
    ReportStartup();
    EngineFactory() = [](TrptReport* R) { return std::make_unique<TrptEngine>(R); };
    RegisterPreparedPages();
    return true;
  }();
  (void)Started;
  auto Report = std::make_unique<TrptReport>();
  Report->EngineOptions()->NewSilentMode = simSilent;
  Report->EngineOptions()->DestroyForms = false;
  Report->ShowProgress = false;
  return Report;
}
