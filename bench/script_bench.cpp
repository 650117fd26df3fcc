// Interpreter speed on the Pascal-like language: a 10,000,000-pass arithmetic loop and
// 1,000,000 calls of a small function. Goals: the loop at most 500 ms, the calls at most 300 ms.
// And the cost of refusing a hostile 2 MB expression in each language, and of compiling many
// small functions.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "bench/peak_memory.h"
#include "script/script.h"

namespace {

void Prepare(TscScript& S, const char* Text) {
  S.AddRTTI();
  S.SyntaxType = "PasScript";
  S.SetText(Text);
  if (!S.Compile()) throw Exception(S.ErrorPosition + ": " + S.ErrorText);
}

void BM_ArithmeticLoop(benchmark::State& State) {
  TscScript S;
  Prepare(S,
          "var i: Integer; s: Extended;\n"
          "begin\n"
          "  s := 0;\n"
          "  for i := 1 to 10000000 do\n"
          "    s := s + (i * 0.5 + 3) / 2;\n"
          "end.");
  for (auto _ : State) {
    S.Execute();
    benchmark::DoNotOptimize(S.Find("s")->Value);
  }
  if (S.Find("s")->Value.AsDouble() != 12500016250000.0) State.SkipWithError("wrong sum");
}
BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FunctionCalls(benchmark::State& State) {
  TscScript S;
  Prepare(S,
          "var i, s: Integer;\n"
          "function Add(a, b: Integer): Integer;\n"
          "begin\n"
          "  Result := a + b;\n"
          "end;\n"
          "begin\n"
          "  s := 0;\n"
          "  for i := 1 to 1000000 do\n"
          "    s := Add(s, i) mod 1000;\n"
          "end.");
  for (auto _ : State) {
    S.Execute();
    benchmark::DoNotOptimize(S.Find("s")->Value);
  }
}
BENCHMARK(BM_FunctionCalls)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// What a report pays per bracketed expression: compiling one small function.
void BM_CompileExpressionFunction(benchmark::State& State) {
  TscScript Host;
  Host.AddRTTI();
  Host.AddVariable("Total", "Integer", Variant(int32_t(40)));
  for (auto _ : State) {
    TscScript Expr;
    Expr.ParentScript = &Host;
    Expr.SetText("function evlf0: Variant; begin Result := Total + 2 end; begin end.");
    if (!Expr.Compile()) State.SkipWithError("compile failed");
  }
}
BENCHMARK(BM_CompileExpressionFunction)->Unit(benchmark::kMicrosecond);

// A hostile text: a sum of 1,000,000 terms (2 MB) in each language, refused at its operator past
// the limit. Goal: the cost of reading the text, and no memory beyond a few copies of it.
void BM_RefuseMillionTermSum(benchmark::State& State) {
  static const char* const Languages[] = {"PasScript", "CppScript", "BasScript", "JsScript"};
  static const char* const Prefixes[] = {"begin Print(", "{ Print(", "Print(", "Print("};
  static const char* const Suffixes[] = {"); end.", "); }", ")\r\n", ");"};
  const int L = int(State.range(0));
  std::string Text = Prefixes[L];
  Text += "1";
  for (int I = 1; I < 1000000; ++I) Text += "+1";
  Text += Suffixes[L];
  bench::ResetPeakResident();
  const double Before = bench::PeakResidentMb();
  for (auto _ : State) {
    TscScript S;
    S.AddRTTI();
    S.AddMethod("procedure Print(Value: Variant)",
                [](void*, const TscClassRef*, const std::string&, TscMethodHelper*) { return TscValue(); });
    S.SyntaxType = Languages[L];
    S.SetText(Text);
    if (S.Compile() || S.ErrorText != "Expression too complex") State.SkipWithError("not refused at the limit");
  }
  State.counters["peak_MB"] = bench::PeakResidentMb() - Before;
}
BENCHMARK(BM_RefuseMillionTermSum)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A text with many names, each entered once into the name table: JsScript variables made by
// their first assignment (x0 = 0; x1 = 1; ...), or as many unnamed string constants (the address
// &x of a name). Goal: twice the names, twice the time, on equal terms: peak_MB is the memory
// taken beyond what the process held, and memory taken for the first time costs its page faults
// (see bench/README.md).
void BM_CompileManyNames(benchmark::State& State) {
  const int Count = int(State.range(0));
  const bool Unnamed = State.range(1) != 0;
  std::string Text;
  for (int I = 0; I < Count; ++I)
    Text += Unnamed ? " &wt256/=\tts" : "x" + std::to_string(I) + " = " + std::to_string(I) + ";\n";
  bench::ResetPeakResident();
  const double Before = bench::PeakResidentMb();
  for (auto _ : State) {
    TscScript S;
    S.AddRTTI();
    S.SyntaxType = "JsScript";
    S.SetText(Text);
    if (!S.Compile()) State.SkipWithError("compile failed");
  }
  State.counters["peak_MB"] = bench::PeakResidentMb() - Before;
}
BENCHMARK(BM_CompileManyNames)
    ->ArgsProduct({{20000, 40000, 80000, 160000}, {0, 1}})
    ->ArgNames({"names", "unnamed"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Compiling a long text of plain statements (i := i + 1; in each language) and a JsScript array
// literal of many elements. Goals: at least 1 MB of text compiled a second, and a peak of at most
// 30 times the text (peak_x_text: the memory taken beyond what the process held, over the text's
// size; the text itself counts once in it).
const char* const CompileLanguages[] = {"PasScript", "CppScript", "BasScript", "JsScript"};

std::string StatementsText(int Language, int Count) {
  static const char* const Heads[] = {"var i: Integer;\nbegin\n", "int i;\n{\n", "dim i\n", "var i;\n"};
  static const char* const Lines[] = {"i := i + 1;\n", "i = i + 1;\n", "i = i + 1\n", "i = i + 1;\n"};
  static const char* const Tails[] = {"end.\n", "}\n", "", ""};
  std::string Text = Heads[Language];
  for (int I = 0; I < Count; ++I) Text += Lines[Language];
  return Text + Tails[Language];
}

void CompileText(benchmark::State& State, const std::string& Language, const std::string& Text) {
  // The heap the repetition before gave back goes back to the system, so that each repetition
  // pays for its memory as a fresh process does.
  malloc_trim(0);
  bench::ResetPeakResident();
  const double Before = bench::PeakResidentMb();
  for (auto _ : State) {
    TscScript S;
    S.AddRTTI();
    S.SyntaxType = Language;
    S.SetText(Text);
    if (!S.Compile()) State.SkipWithError((S.ErrorPosition + ": " + S.ErrorText).c_str());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
  State.counters["peak_MB"] = bench::PeakResidentMb() - Before;
  State.counters["peak_x_text"] = (bench::PeakResidentMb() - Before) / (double(Text.size()) / 1048576.0);
}

void BM_CompileStatements(benchmark::State& State) {
  const int Language = int(State.range(0));
  CompileText(State, CompileLanguages[Language], StatementsText(Language, int(State.range(1))));
}
BENCHMARK(BM_CompileStatements)
    ->ArgsProduct({{0, 1, 2, 3}, {100000}})
    ->ArgNames({"lang", "statements"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

void BM_CompileArrayLiteral(benchmark::State& State) {
  std::string Text = "var a = [1234";
  for (int64_t I = 1; I < State.range(0); ++I) Text += ",1234";
  Text += "];\n";
  CompileText(State, "JsScript", Text);
}
BENCHMARK(BM_CompileArrayLiteral)
    ->Arg(200000)
    ->ArgName("elements")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// A text of many small functions in each language (a 200,000-function PasScript text is 13.7 MB).
// Goal: the engine's tables in proportion to the text (peak_x_text at most 30).
std::string FunctionsText(int Language, int Count) {
  std::string Text;
  for (int I = 0; I < Count; ++I) {
    const std::string N = std::to_string(I);
    switch (Language) {
      case 0: Text += "function f" + N + "(a: Integer): Integer;\nbegin\n  Result := a + " + N + ";\nend;\n"; break;
      case 1: Text += "int f" + N + "(int a) {\n  return a + " + N + ";\n}\n"; break;
      case 2: Text += "function f" + N + "(a)\n  return a + " + N + "\nend function\n"; break;
      default: Text += "function f" + N + "(a) {\n  return a + " + N + ";\n}\n"; break;
    }
  }
  static const char* const Mains[] = {"begin\nend.\n", "{\n}\n", "", ""};
  return Text + Mains[Language];
}

void BM_CompileFunctions(benchmark::State& State) {
  const int Language = int(State.range(0));
  const std::string Text = FunctionsText(Language, int(State.range(1)));
  CompileText(State, CompileLanguages[Language], Text);
  State.counters["text_MB"] = double(Text.size()) / 1048576.0;
}
BENCHMARK(BM_CompileFunctions)
    ->ArgsProduct({{0, 1, 2, 3}, {200000}})
    ->ArgNames({"lang", "functions"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A script's text split into its lines (TscScriptLines), 1,000,000 short lines ended by LF, CR LF
// or CR alone (breaks 0, 1, 2). Goal: the three alike, in proportion to the text.
void BM_SplitLines(benchmark::State& State) {
  static const char* const Breaks[] = {"\n", "\r\n", "\r"};
  std::string Text;
  for (int64_t I = 0; I < State.range(1); ++I) Text += std::string("i := i + 1;") + Breaks[State.range(0)];
  for (auto _ : State) {
    TscScript S;
    S.SetText(Text);
    if (S.Lines.Count() != State.range(1)) State.SkipWithError("wrong line count");
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(BM_SplitLines)
    ->ArgsProduct({{0, 1, 2}, {1000000}})
    ->ArgNames({"breaks", "lines"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
