// Fuzz target: a report template (XML) loaded and prepared. Its script runs with a bound on the
// lines it may run and the preparation stops after a few hundred pages or some thousands
// of printed objects, so that a template which only asks for much work is not taken for a hang.
// What was prepared must save and open again.
#include <cstdint>
#include <string>

#include "classlib/streams.h"
#include "fuzz/fuzz_report_mutators.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_report_setup.h"
#include "script/script.h"

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateReportXml, FuzzXmlPieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Every record prints the template's objects again, and what was prepared is saved and opened
  // again (every page built once more): each kilobyte may take a second (a text of three kilobytes
  // of expressions printed for eight records takes three and a half under the sanitizers).
  FuzzBudget Budget(Size, {.SecondsPerKB = 1});
  std::unique_ptr<TrptReport> Report = FuzzNewReport();
  try {
    TStringStream In(std::string(reinterpret_cast<const char*>(Data), Size));
    Report->LoadFromStream(In);
  } catch (const std::exception&) {
    return 0;
  }
  Report->EngineOptions()->NewSilentMode = simSilent;
  Report->EngineOptions()->DestroyForms = false;
  Report->ShowProgress = false;
  int Lines = 0;
  Report->Script->OnRunLine = [&](TscScope* S, const std::string&, const std::string&) {
    if (++Lines == 20000) S->Terminate();
  };
  Report->OnProgress = [](TrptReport* R, TrptProgressType, int Progress) {
    if (Progress > 300) R->SetTerminated(true);
  };
  // Pages alone do not bound the work. The engine itself stops bands that print in place
  // without end, but only after 10,000 such records (up to a million when a data set declares
  // that many), far more than one input may take here.
  int Printed = 0;
  TrptReport* R = Report.get();
  Report->OnBeforePrint = [&Printed, R](TrptComponent*) {
    if (++Printed == 5000) R->SetTerminated(true);
  };
  Report->Prepare();
  // A prepared report of a few pages saves and opens again (opening builds every page).
  if (const int Count = Report->PreviewPages->Count(); Count > 0 && Count <= 20) {
    TStringStream Saved;
    Report->PreviewPages->SaveToStream(Saved);
    Saved.SetPosition(0);
    Report.reset();  // one report at a time: a user's save and later open hold no more
    std::unique_ptr<TrptReport> Opened = FuzzNewReport();
    try {
      Opened->PreviewPages->LoadFromStream(Saved, false);
    } catch (const std::exception& E) {
      FuzzFail(std::string("a prepared report cannot be opened again once saved: ") + E.what());
    }
  }
  return 0;
}
