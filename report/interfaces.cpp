#include "report/interfaces.h"

#include "report/resources.h"
#include "report/utils.h"
#include "report/report.h"
#include "script/script.h"

void TrptCustomEngine::StopReport() {
  if (OwnerReport) OwnerReport->SetTerminated(true);
}

bool TrptCustomEngine::DoublePass() const { return OwnerReport && OwnerReport->EngineOptions()->DoublePass; }

TrptEngineFactory& EngineFactory() {
  static TrptEngineFactory F;
  return F;
}

TrptPreviewPagesFactory& PreviewPagesFactory() {
  static TrptPreviewPagesFactory F;
  return F;
}

// ---- expression cache

TrptExpressionCache::TrptExpressionCache(TscScript* AHostScript)
    : HostScript(AHostScript), FExprScript(std::make_unique<TscScript>()) {
  FExprScript->ExtendedIdentifiers = true;
}

TrptExpressionCache::~TrptExpressionCache() = default;

void TrptExpressionCache::Clear() {
  FExpressions.clear();
  FExprScript->Clear();
}

void TrptExpressionCache::Calc(const std::string& Expr, std::string& ErrorText, Variant& Value, TscScript* Script) {
  ErrorText.clear();
  FExprScript->ParentScript = Script;
  TscCustomVariable* Function = nullptr;
  if (auto It = FExpressions.find(Expr); It != FExpressions.end()) {
    Function = It->second;
  } else {
    std::string Name = "evlf" + std::to_string(FExpressions.size());
    std::string Source;
    if (SameText(ScriptLanguage, "PasScript")) Source = "function " + Name + ": Variant; begin Result := " + Expr + " end; begin end.";
    else if (SameText(ScriptLanguage, "CppScript")) Source = "Variant " + Name + "() { return " + Expr + "; } {}";
    else if (SameText(ScriptLanguage, "BasScript")) Source = "function " + Name + "\r\nreturn " + Expr + "\r\nend function";
    else if (SameText(ScriptLanguage, "JsScript")) Source = "function " + Name + "() { return " + Expr + "; }";
    else Source = FExprScript->Text();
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
      ErrorText = ReportResources()->Lookup("clExprError") + " '" + Expr + "': " + FExprScript->ErrorText;
      Value = Variant::MakeNull();
      return;
    }
    FExpressions.emplace(Expr, Function);
  }
  bool WasMain = HostScript ? HostScript->IsMainProgram : false;
  if (HostScript) HostScript->IsMainProgram = false;
  try {
    Value = Function->FetchValue();
  } catch (const std::exception& E) {
    ErrorText = E.what();
  }
  if (HostScript) HostScript->IsMainProgram = WasMain;
}
