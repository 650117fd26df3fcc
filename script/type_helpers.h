#pragma once
// The engine's small type rules: kind compatibility, token values, declaration texts.
#include <memory>
#include <string>

#include "script/items.h"

class TscScript;

TscVarType KindOfTypeName(const std::string& DeclaredType, const TscScript* Script);
bool ClassInherits(const std::string& TargetName, const std::string& ValueName, const TscScript* Script);
bool KindsCompatible(TscVarType TargetKind, const std::string& TargetType, TscVarType ValueKind, const std::string& ValueType,
                     const TscScript* Script);
bool AssignCompatible(const TscCustomVariable* Variable, const TscCustomVariable* Expression, const TscScript* Script);
TscValue TokenToVariant(const std::string& Text);
// "function Name(a, b: T = d; var c: U): R" -> an item with parameter items; the caller
// moves the name, kind, macro flag and parameters into the helper it makes.
std::unique_ptr<TscCustomVariable> ParseDeclaration(const std::string& Syntax, const TscScript* Script);
void ParsePosition(const std::string& Text, int& Col, int& Line);
const char* KindName(TscVarType Kind);
