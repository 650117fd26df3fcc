// Fuzz target: a script source in one of the four languages (the first byte chooses), parsed,
// compiled and, when it compiles, run with a bound on the lines it may run. The system library
// and the class library (lists, strings, memory streams, XML items) are bound; the INI files are
// not, and a script that names anything with "file" in it (file streams, LoadFromFile,
// SaveToFile) is compiled but not run, so that no input can write to the disk.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/sysutils.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/repeat_mutator.h"
#include "script/script.h"

extern "C" __attribute__((weak)) void __lsan_disable();
extern "C" __attribute__((weak)) void __lsan_enable();

namespace {

// What scripts are made of, in the four languages: repeated 10^3..10^6 times, they make the long
// sums, deep nestings, long argument lists and format strings whose cost must stay in proportion
// to their length.
const std::vector<std::string_view> ScriptPieces = {
    "1+",    "(",      ")",    "-",      "not ",     "a[",         "f(",       "1,",
    "'x'+",  "begin ", "end;", "{",      "}",        "x := 1; ",   "x = 1;\n", "if 1 then ",
    "[1,",   "%0:99d", "%*d",  "%.*f",   "Format('", "s.",         "//\n",     "{c}",
    "/*c*/", "try ",   "1..",  "Round(", "Trunc(",   "DateToStr(", "'%s'",     "TMemoryStream.Create.",
};

bool NamesAFile(std::string_view Text) {
  for (size_t I = 0; I + 4 <= Text.size(); ++I)
    if ((Text[I] | 0x20) == 'f' && (Text[I + 1] | 0x20) == 'i' && (Text[I + 2] | 0x20) == 'l' &&
        (Text[I + 3] | 0x20) == 'e')
      return true;
  return false;
}

// A script's own pieces to repeat (its lines, statements, arguments and bracketed parts) and
// the constructs above.
TFuzzPieces ScriptRepeatPieces(const std::string& Text) {
  TFuzzPieces P = FuzzRepeatPieces(Text, ";, ", "()[]{}");
  P.Constructs = ScriptPieces;
  return P;
}

}  // namespace

FUZZ_FIELD_AND_REPEAT_MUTATOR(FuzzMutateTextNumbers, ScriptRepeatPieces)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A compiled statement holds its statement, designator and expression objects: up to 0.4 MB of
  // heap per kilobyte of the densest statements (x; in JsScript, 2 bytes each) and, under the
  // sanitizers, about 25 ms per kilobyte with the run of 5,000 lines. The allowance is linear in
  // the text, so any work growing faster still shows; the corpus holds a long run of statements.
  // The base stays the default: a short script may hold a few texts of the largest size.
  FuzzBudget Budget(Size, {.SecondsPerKB = 0.06, .MBPerKB = 0.8});
  static const bool ModulesChosen = [] {
    // The engine's modules: the system library, INI files, the class library.
    RTTIModuleList().erase(RTTIModuleList().begin() + 1);
    RTTIModuleList().resize(2);
    ScShowMessageHandler() = [](const std::string&) {};
    return true;
  }();
  (void)ModulesChosen;
  if (Size == 0) return 0;
  static const char* const Languages[] = {"PasScript", "CppScript", "BasScript", "JsScript"};
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  TscScript S;
  S.AddRTTI();
  S.SyntaxType = Languages[Data[0] % 4];
  S.SetText(Text);
  if (!S.Compile()) {
    if (S.ErrorText.empty()) FuzzFail("a refused script without a message");
    return 0;
  }
  if (NamesAFile(Text)) return 0;
  int Lines = 0;
  S.OnRunLine = [&](TscScope* Sender, const std::string&, const std::string&) {
    if (++Lines == 5000) Sender->Terminate();
  };
  // Objects a script creates and never frees are the script's own leak, as in any host.
  if (__lsan_disable) __lsan_disable();
  try {
    S.Execute();
  } catch (const std::exception&) {
    // A run-time error of the script is its own affair; the engine must only stay sound.
  }
  if (__lsan_enable) __lsan_enable();
  return 0;
}
