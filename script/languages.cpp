/*
 * Keeps the process-wide table from language name to grammar text, filled with the built-in
 * grammars on first use, and defines the engine's message texts as replaceable strings.
 * Registering and looking up both go through Registry() and search the table under its mutex, so
 * they may run on different threads; the message strings are plain globals outside that lock. The
 * case-sensitivity query builds on the lookup and takes its answer from the grammar's XML.
 */
#include "script/languages.h"

#include <mutex>
#include <utility>
#include <vector>

#include "classlib/sysutils.h"
#include "script/sc_xml.h"

extern const char* const kGrammar_passcript;
extern const char* const kGrammar_cppscript;
extern const char* const kGrammar_basscript;
extern const char* const kGrammar_jsscript;

std::string SLangNotFound = "Language '%s' not found";
std::string SInvalidLanguage = "Invalid language definition";
std::string SIdRedeclared = "Identifier redeclared: ";
std::string SUnknownType = "Unknown type: ";
std::string SIncompatibleTypes = "Incompatible types";
std::string SIdUndeclared = "Undeclared identifier: ";
std::string SClassRequired = "Class type required";
std::string SIndexRequired = "Index required";
std::string SStringError = "Strings doesn't have properties or methods";
std::string SClassError = "Class %s does not have a default property";
std::string SArrayRequired = "Array type required";
std::string SVarRequired = "Variable required";
std::string SNotEnoughParams = "Not enough actual parameters";
std::string STooManyParams = "Too many actual parameters";
std::string SLeftCantAssigned = "Left side cannot be assigned to";
std::string SForError = "For loop variable must be numeric variable";
std::string SEventError = "Event handler must be a procedure";
std::string SExprTooComplex = "Expression too complex";
std::string SObjectFreed = "Object already freed";
std::string SObjectNotOwned = "Object not created by the script: its owner frees it";

namespace {

struct TRegistry {
  std::mutex Lock;
  std::vector<std::pair<std::string, std::string>> Entries;
  TRegistry() {
    Entries.emplace_back("PasScript", kGrammar_passcript);
    Entries.emplace_back("CppScript", kGrammar_cppscript);
    Entries.emplace_back("BasScript", kGrammar_basscript);
    Entries.emplace_back("JsScript", kGrammar_jsscript);
  }
};

// A local static is built once, on the first call, even when several threads arrive together or
// the call comes from another file's static initialiser.
TRegistry& Registry() {
  static TRegistry R;
  return R;
}

}  // namespace

void RegisterLanguage(const std::string& Name, const std::string& GrammarText) {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  // Replacing in place keeps one entry per name: registering "passcript" changes the text held for
  // "PasScript" and leaves that spelling.
  for (auto& E : R.Entries)
    if (SameText(E.first, Name)) {
      E.second = GrammarText;
      return;
    }
  R.Entries.emplace_back(Name, GrammarText);
}

std::string GetLanguageGrammar(const std::string& Name) {
  TRegistry& R = Registry();
  {
    // The result is copied while the lock is held, so a later RegisterLanguage can't change the
    // text a caller already has.
    std::lock_guard<std::mutex> G(R.Lock);
    for (auto& E : R.Entries)
      if (SameText(E.first, Name)) return E.second;
  }
  // Fills in a copy, so the template keeps its %s for the next failure; a host's text without %s
  // is thrown as it stands.
  std::string Msg = SLangNotFound;
  size_t P = Msg.find("%s");
  if (P != std::string::npos) Msg.replace(P, 2, Name);
  throw Exception(Msg);
}

bool LanguageIsCaseSensitive(const std::string& Name) {
  TscXMLDocument Doc;
  Doc.LoadFromString(GetLanguageGrammar(Name));
  // Only the text "1" gives true; a grammar without either element counts as ignoring case. The
  // grammar is parsed anew on each call.
  TscXMLItem* Parser = Doc.Root()->FindChild("parser");
  TscXMLItem* Setting = Parser ? Parser->FindChild("casesensitive") : nullptr;
  return Setting && Setting->Prop("text") == "1";
}
