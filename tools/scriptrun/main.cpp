// scriptrun: compiles and runs one script file; Print(Value) writes a line to standard output.
#include <cstdio>
#include <string>

#include "classlib/sysutils.h"
#include "script/script.h"
#include "script/value.h"
#include "tools/common/write_output.h"

namespace {
int Run(int argc, char** argv) {
  std::string Lang = "PasScript", File;
  for (int I = 1; I < argc; ++I) {
    std::string A = argv[I];
    if (A == "--lang" && I + 1 < argc) Lang = argv[++I];
    else if (A.rfind("--lang=", 0) == 0) Lang = A.substr(7);
    else File = A;
  }
  if (File.empty()) {
    std::fprintf(stderr, "usage: scriptrun [--lang PasScript|CppScript|BasScript|JsScript] FILE\n");
    return 2;
  }
  // A script is one text of the engine: no larger than the largest text it holds.
  std::string Source;
  if (!tools::ReadInputFile("scriptrun", File, ScMaxTextBytes, Source)) return 2;

  TscScript Script;
  Script.ExtendedIdentifiers = true;
  Script.AddRTTI();
  Script.AddMethod("procedure Print(Value: Variant)", [](void*, const TscClassRef*, const std::string&, TscMethodHelper* M) {
    std::string Text = VarToStr(M->GetParamValue(0));
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fputc('\n', stdout);
    return TscValue();
  });
  Script.SyntaxType = Lang;
  Script.SetText(std::move(Source));
  std::string Where;
  try {
    if (!Script.Compile()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%s: %s\n", File.c_str(), Script.ErrorPosition.c_str(), Script.ErrorText.c_str());
      return 1;
    }
    Script.OnRunLine = [&Where](TscScope*, const std::string&, const std::string& Pos) { Where = Pos; };
    Script.Execute();
  } catch (const Exception& E) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%s: %s\n", File.c_str(), Where.empty() ? "0:0" : Where.c_str(), E.Message().c_str());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  tools::StartTool();
  const int Status = Run(argc, argv);
  // What the script printed must have reached the output, whatever the script's own outcome.
  if (!tools::FinishStandardOutput("scriptrun")) return Status == 0 ? 1 : Status;
  return Status;
}
