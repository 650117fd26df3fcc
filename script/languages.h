#pragma once
// The language registry (name -> grammar text) and the engine's message texts.
#include <string>

// Registers or replaces a grammar under Name (names ignore case).
void RegisterLanguage(const std::string& Name, const std::string& GrammarText);
// The grammar text of Name; raises Exception "Language '<Name>' not found" when unknown.
std::string GetLanguageGrammar(const std::string& Name);
// Whether the grammar registered under Name compares keywords and names exactly
// (callers that cache compiled expressions must then key their cache case-sensitively).
bool LanguageIsCaseSensitive(const std::string& Name);

// Engine messages; hosts may replace them (for example with translated texts).
extern std::string SLangNotFound;
extern std::string SInvalidLanguage;
extern std::string SIdRedeclared;
extern std::string SUnknownType;
extern std::string SIncompatibleTypes;
extern std::string SIdUndeclared;
extern std::string SClassRequired;
extern std::string SIndexRequired;
extern std::string SStringError;
extern std::string SClassError;
extern std::string SArrayRequired;
extern std::string SVarRequired;
extern std::string SNotEnoughParams;
extern std::string STooManyParams;
extern std::string SLeftCantAssigned;
extern std::string SForError;
extern std::string SEventError;
extern std::string SExprTooComplex;
extern std::string SObjectFreed;
extern std::string SObjectNotOwned;

// The most operators one expression may have (its parentheses, unary minus and not included):
// evaluation walks the expression's tree recursively, so its depth stays well inside the stack.
// The parser refuses the operator past it as it reads it.
inline constexpr int kScMaxExprOperators = 2000;
