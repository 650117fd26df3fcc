// Fuzz target: a script source in one of the four languages (the first byte chooses), parsed,
// compiled and, when it compiles, run with a bound on the lines it may run. Only the system
// library is bound: the class bindings could make scripts write files.
#include <cstdint>
#include <string>

#include "classlib/sysutils.h"
#include "fuzz/fuzz_support.h"
#include "script/script.h"

FUZZ_FIELD_MUTATOR(FuzzMutateTextNumbers)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzBudget Budget(Size);
  static const bool SystemLibraryOnly = [] {
    RTTIModuleList().resize(1);
    ScShowMessageHandler() = [](const std::string&) {};
    return true;
  }();
  (void)SystemLibraryOnly;
  if (Size == 0) return 0;
  static const char* const Languages[] = {"PasScript", "CppScript", "BasScript", "JsScript"};
  TscScript S;
  S.AddRTTI();
  S.SyntaxType = Languages[Data[0] % 4];
  S.SetText(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
  if (!S.Compile()) {
    if (S.ErrorText.empty()) FuzzFail("a refused script without a message");
    return 0;
  }
  int Lines = 0;
  S.OnRunLine = [&](TscScript* Sender, const std::string&, const std::string&) {
    if (++Lines == 5000) Sender->Terminate();
  };
  try {
    S.Execute();
  } catch (const std::exception&) {
    // A run-time error of the script is its own affair; the engine must only stay sound.
  }
  return 0;
}
