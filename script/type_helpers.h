#pragma once
// The engine's small type rules: kind compatibility, token values, declaration texts.
#include <memory>
#include <string>

#include "script/items.h"

class TscScript;
class TscScope;

TscVarType KindOfTypeName(const std::string& DeclaredType, const TscScope* Script);
bool ClassInherits(const std::string& TargetName, const std::string& ValueName, const TscScope* Script);
bool KindsCompatible(TscVarType TargetKind, const std::string& TargetType, TscVarType ValueKind, const std::string& ValueType,
                     const TscScope* Script);
bool AssignCompatible(const TscCustomVariable* Variable, const TscCustomVariable* Expression, const TscScope* Script);
// The script's own name for a set over the class library's enumeration E: the set type whose
// constants carry E's value names at E's bits. Empty when the script registered no such set.
std::string ScSetTypeName(const TEnumInfo& E, const TscScope* Script);
// The bits of a set constructor's value ([a, b] or [a..b] over one-bit set constants).
int64_t ScSetBits(const TscValue& SetValue);
TscValue TokenToVariant(const std::string& Text);
// "function Name(a, b: T = d; var c: U): R" -> an item with parameter items; the caller
// moves the name, kind, macro flag and parameters into the helper it makes.
std::unique_ptr<TscCustomVariable> ParseDeclaration(const std::string& Syntax, const TscScript* Script);
void ParsePosition(const std::string& Text, int& Col, int& Line);
const char* KindName(TscVarType Kind);
