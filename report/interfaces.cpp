/*
 * Holds the shared slots through which the makers of engines and prepared pages are installed, and
 * evaluates report expressions through compiled functions. Calc looks an expression up by its
 * text, wraps and compiles it when it is new, then runs the function in the scope it was given.
 * The helpers before it turn a compile error's position in the wrapped source into a short
 * quotation from the expression itself.
 */
#include "report/interfaces.h"

#include <algorithm>
#include <cstdlib>

#include "report/resources.h"
#include "report/utils.h"
#include "script/script.h"

TrptEngineFactory& EngineFactory() {
  static TrptEngineFactory F;
  return F;
}

TrptPreviewPagesFactory& PreviewPagesFactory() {
  static TrptPreviewPagesFactory F;
  return F;
}

std::function<void()>& ReportScriptBindings() {
  static std::function<void()> F;
  return F;
}

// ---- expression cache

namespace {

// An expression as an error quotes it: whole when short, else the part round Place (a byte
// offset into it), so that an error about a text of megabytes stays a line long.
std::string ExprExcerpt(const std::string& Expr, size_t Place) {
  constexpr size_t Whole = 80, Side = 30;
  if (Expr.size() <= Whole) return Expr;
  Place = std::min(Place, Expr.size());
  size_t From = Place > Side ? Place - Side : 0, To = std::min(Expr.size(), From + 2 * Side);
  // Near the end the window is moved back to keep its 60 bytes: with 200 bytes and Place 190, 160
  // to 200 becomes 140 to 200.
  From = To - From < 2 * Side ? (To > 2 * Side ? To - 2 * Side : 0) : From;
  // Cuts fall between characters, never inside one.
  auto Continues = [&](size_t I) { return I < Expr.size() && (uint8_t(Expr[I]) & 0xC0) == 0x80; };
  while (Continues(From)) ++From;
  while (Continues(To)) ++To;
  return (From > 0 ? "…" : "") + Expr.substr(From, To - From) + (To < Expr.size() ? "…" : "");
}

// The byte offset of a "line:column" position of Source.
size_t SourceOffset(const std::string& Source, const std::string& Position) {
  // Line and column count from 1, columns in bytes: "2:3" in "ab\ncdef" gives offset 5, the 'e'. A
  // position without a colon gives 0, and one past the end gives the length.
  const size_t Colon = Position.find(':');
  if (Colon == std::string::npos) return 0;
  const long Line = std::strtol(Position.c_str(), nullptr, 10),
             Col = std::strtol(Position.c_str() + Colon + 1, nullptr, 10);
  size_t At = 0;
  for (long L = 1; L < Line && At != std::string::npos; ++L) {
    At = Source.find('\n', At);
    if (At != std::string::npos) ++At;
  }
  if (At == std::string::npos) return Source.size();
  return std::min(Source.size(), At + size_t(std::max(Col - 1, 0L)));
}

}  // namespace

TrptExpressionCache::TrptExpressionCache(TscScript* AHostScript)
    : HostScript(AHostScript), FExprScript(std::make_unique<TscScript>()) {
  FExprScript->ExtendedIdentifiers = true;
}

TrptExpressionCache::~TrptExpressionCache() = default;

void TrptExpressionCache::Clear() {
  // The map points at functions of FExprScript, so both are emptied together; numbering then
  // starts at evlf0 again.
  FExpressions.clear();
  FExprScript->Clear();
}

void TrptExpressionCache::Calc(const std::string& Expr, std::string& ErrorText, Variant& Value, TscScope* Script) {
  ErrorText.clear();
  // Set on every call, before the lookup, because a cached function may now be run for another
  // scope.
  FExprScript->ParentScript = Script;
  TscCustomVariable* Function = nullptr;
  if (auto It = FExpressions.find(Expr); It != FExpressions.end()) {
    Function = It->second;
  } else {
    std::string Name = "evlf" + std::to_string(FExpressions.size());
    std::string Source, Head;
    // Head is kept apart from the rest because its length is what turns an error position back
    // into a place in Expr.
    if (SameText(ScriptLanguage, "PasScript")) {
      Head = "function " + Name + ": Variant; begin Result := ";
      Source = Head + Expr + " end; begin end.";
    } else if (SameText(ScriptLanguage, "CppScript")) {
      Head = "Variant " + Name + "() { return ";
      Source = Head + Expr + "; } {}";
    } else if (SameText(ScriptLanguage, "BasScript")) {
      Head = "function " + Name + "\r\nreturn ";
      Source = Head + Expr + "\r\nend function";
    } else if (SameText(ScriptLanguage, "JsScript")) {
      Head = "function " + Name + "() { return ";
      Source = Head + Expr + "; }";
    } else {
      Source = FExprScript->Text();
    }
    FLastSource = Source;
    FExprScript->SyntaxType = ScriptLanguage;
    FExprScript->SetText(Source);
    bool Compiled = FExprScript->Compile();
    Function = FExprScript->FindLocal(Name);
    if (!Compiled || !Function) {
      // A half-made function must not answer a later expression of the same number.
      if (Function) {
        FExprScript->Remove(Function);
        delete Function;
      }
      // For "2 + 3" as evlf0 in PasScript, Head is 41 bytes long, so an error at 1:44 is offset 43
      // in the source and offset 2 in the expression, the '+'.
      const size_t At = SourceOffset(Source, FExprScript->ErrorPosition);
      ErrorText = ReportResources()->Lookup("clExprError") + " '" +
                  ExprExcerpt(Expr, At > Head.size() ? At - Head.size() : 0) + "': " + FExprScript->ErrorText;
      Value = Variant::MakeNull();
      return;
    }
    // Stored only after a successful compile, so a faulty expression is compiled again, and
    // reports its error again, at each call.
    FExpressions.emplace(Expr, Function);
  }
  bool WasMain = HostScript ? HostScript->IsMainProgram : false;
  // The flag is off only while the function runs. The handler below swallows the exception, so the
  // old value is restored after a run error too; Value then keeps what the caller passed in.
  if (HostScript) HostScript->IsMainProgram = false;
  try {
    Value = Function->FetchValue();
  } catch (const std::exception& E) {
    ErrorText = E.what();
  }
  if (HostScript) HostScript->IsMainProgram = WasMain;
}
