// Fuzz target: a form layout read by the class library's component streaming into a form on the
// headless screen. Layouts are embedded in the program, but a malformed one must fail with an
// EReadError naming its line, never crash.
#include <cstdint>
#include <string>

#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "fuzz/fuzz_report_mutators.h"
#include "fuzz/fuzz_support.h"
#include "platform/display/headless.h"
#include "platform/user/display_backend.h"

// Pieces: lines, bracketed values and whole components; a component's "Name: Class {" with its
// "}" nests what it holds.
TFuzzPieces FuzzLayoutPieces(const std::string& Text) { return FuzzRepeatPieces(Text, "", "{}()", true); }

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateLayoutFields, FuzzLayoutPieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  static const bool Screen = [] {
    UseHeadlessDisplay(1024, 768);
    InitApplication();
    return true;
  }();
  (void)Screen;
  auto* Form = new TForm(nullptr);
  TLayoutBindings Bindings;
  for (const char* Name : {"FormShow", "ItemClick", "LabelClick", "TimerTick"})
    Bindings.Handler(Name, TNotifyEvent([](TObject*) {}));
  try {
    ReadComponentText(Form, std::string(reinterpret_cast<const char*>(Data), Size), Bindings);
  } catch (const EReadError& E) {
    if (E.Message().rfind("Layout line ", 0) != 0) FuzzFail("a layout error without its line: " + E.Message());
  } catch (const std::exception& E) {
    FuzzFail(std::string("a layout failed with another error than EReadError: ") + E.what());
  }
  delete Form;
  PumpMessagesUntilIdle();
  return 0;
}
