/*
 * Decides how script types and values fit together and turns declaration text into script items.
 * Type names are resolved to kinds through the scope, and the compatibility checks work on those
 * kinds, looking at names for classes and enums. ParseDeclaration builds on the same lookup, and
 * on TokenToVariant for default values, to produce an item with its parameters. The set helpers
 * treat enum values as single bits, and nothing here keeps state between calls.
 */
#include "script/type_helpers.h"

#include <cstdlib>

#include "classlib/sysutils.h"
#include "script/lexer.h"
#include "script/script.h"

// A name that is not found, or a missing scope, gives vkClass, so an unknown type is treated as a
// class and not as an error.
TscVarType KindOfTypeName(const std::string& DeclaredType, const TscScope* Script) {
  if (Script)
    if (TscCustomVariable* Item = Script->Find(DeclaredType)) return Item->Kind;
  return vkClass;
}

// True when the value's class is the target or descends from it; the order of the two names
// matters. An unregistered name gives false.
bool ClassInherits(const std::string& TargetName, const std::string& ValueName, const TscScope* Script) {
  if (!Script) return false;
  TscClassVariable* T = Script->FindClass(TargetName);
  TscClassVariable* V = Script->FindClass(ValueName);
  if (!T || !V) return false;
  if (T == V) return true;
  if (V->ClassRef && T->ClassRef) return V->ClassRef->InheritsFrom(T->ClassRef);
  // Entries without class references: follow the registered ancestor names.
  for (TscClassVariable* C = V; C; C = C->Ancestor.empty() ? nullptr : Script->FindClass(C->Ancestor)) {
    if (C == T) return true;
    // Stops at a class without an ancestor and at one that names itself, on which the loop would
    // otherwise stay for ever.
    if (C->Ancestor.empty() || ScUpperCase(C->Ancestor) == C->UpperName) break;
  }
  return false;
}

// TK and TT describe the target, VK and VT the value. The relation is not symmetric: an enum may
// take an integer, but a float may not take an enum.
bool KindsCompatible(TscVarType TK, const std::string& TT, TscVarType VK, const std::string& VT, const TscScope* Script) {
  switch (TK) {
    case vkInteger: return VK == vkInteger || VK == vkFloat || VK == vkVariant || VK == vkEnum;
    case vkBoolean: return VK == vkBoolean || VK == vkVariant;
    case vkFloat: return VK == vkInteger || VK == vkFloat || VK == vkVariant;
    case vkChar:
    case vkString: return VK == vkChar || VK == vkString || VK == vkVariant;
    case vkClass: return VK == vkVariant || (VK == vkClass && ClassInherits(TT.substr(0, 32), VT.substr(0, 32), Script));
    case vkArray: return VK == vkArray || VK == vkVariant;
    case vkVariant: return true;
    case vkEnum: return VK == vkInteger || VK == vkVariant || (VK == vkEnum && ScUpperCase(TT) == ScUpperCase(VT));
    default: return false;
  }
}

bool AssignCompatible(const TscCustomVariable* Var, const TscCustomVariable* Expr, const TscScope* Script) {
  // KindsCompatible lets a float pass for an integer; a plain assignment is stricter and refuses
  // it.
  if (Var->Kind == vkInteger && Expr->Kind == vkFloat) return false;
  return KindsCompatible(Var->Kind, Var->DeclaredType.substr(0, 32), Expr->Kind, Expr->DeclaredType.substr(0, 32), Script);
}

std::string ScSetTypeName(const TEnumInfo& E, const TscScope* Script) {
  if (!Script) return std::string();
  std::string Type;
  // A value the script does not name is no contradiction; a name that is another type's, or
  // stands for another bit, is.
  for (size_t I = 0; I < E.Names.size() && I < 31; ++I) {
    auto* C = dynamic_cast<const TscVariable*>(Script->Find(E.Names[I]));
    if (!C) continue;
    if (C->Kind != vkEnum || !C->ReadOnly || C->DeclaredType.empty()) return std::string();
    if (Type.empty()) Type = C->DeclaredType;
    else if (ScUpperCase(C->DeclaredType) != ScUpperCase(Type)) return std::string();
    // Names[I] must stand for bit I, so the fourth name has to be 8. Nulls, texts and arrays are
    // ruled out before AsInt64 is asked for a number.
    if (C->Value.IsNull() || C->Value.IsEmpty() || C->Value.IsString() || C->Value.IsArray() ||
        C->Value.AsInt64() != (int64_t(1) << I))
      return std::string();
  }
  if (Type.empty() || KindOfTypeName(Type, Script) != vkEnum) return std::string();
  return Type;
}

// Elements are bit values, not ordinals: [1, 4] gives 5, and the range 1, null, 8 gives 1 + 2 + 4
// + 8 = 15.
int64_t ScSetBits(const TscValue& SetValue) {
  if (!SetValue.IsArray()) return SetValue.AsInt64();
  uint64_t Bits = 0;
  int32_t Lo = VarArrayLowBound(SetValue, 1), Hi = VarArrayHighBound(SetValue, 1);
  for (int32_t I = Lo; I <= Hi; ++I) {
    Variant E = SetValue.GetElement({I});
    if (E.IsNull()) continue;
    uint64_t B = uint64_t(E.AsInt64());
    // a range a..b is stored as a, null, b: every bit from a's up to b's
    if (I + 2 <= Hi && SetValue.GetElement({I + 1}).IsNull()) {
      uint64_t Last = uint64_t(SetValue.GetElement({I + 2}).AsInt64());
      // The test of B ends the loop once the bit is shifted out at the top; 0 would stay below
      // Last for ever. A range whose start is above its end adds nothing.
      for (; B && B <= Last; B <<= 1) Bits |= B;
      I += 2;
      continue;
    }
    Bits |= B;
  }
  return int64_t(Bits);
}

TscValue TokenToVariant(const std::string& Text) {
  if (Text.empty()) return Variant::MakeNull();
  if (Text[0] == '\'') return TscValue(Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : std::string());
  TscValue V;
  // A $ marks a hexadecimal number, where E is a digit: $1E must not be taken for an exponent.
  bool IsFloat = Text.find_first_of(".eE") != std::string::npos && Text[0] != '$';
  if (!IsFloat && TextToNumber(Text, V)) return V;
  char* End = nullptr;
  double D = std::strtod(Text.c_str(), &End);
  // The number must use up the whole text, so '1.5x' raises instead of giving 1.5.
  if (End == Text.c_str() || *End != '\0') throw EConvertError("'" + Text + "' is not a valid floating point value");
  return TscValue(D);
}

void ParsePosition(const std::string& Text, int& Col, int& Line) {
  Col = Line = 0;
  if (Text.empty()) return;
  size_t C = Text.find(':');
  Line = std::atoi(Text.substr(0, C).c_str());
  Col = C == std::string::npos ? 0 : std::atoi(Text.substr(C + 1).c_str());
}

const char* KindName(TscVarType Kind) {
  switch (Kind) {
    case vkInteger: return "Integer";
    case vkBoolean: return "Boolean";
    case vkFloat: return "Extended";
    case vkChar: return "Char";
    case vkString: return "String";
    case vkArray: return "Array";
    default: return "Variant";
  }
}

std::unique_ptr<TscCustomVariable> ParseDeclaration(const std::string& Syntax, const TscScript* Script) {
  TscParser L;
  // Lets bytes from 128 up be part of names; it must be set before the first word is read.
  if (Script && Script->ExtendedIdentifiers)
    for (int C = 128; C < 256; ++C) L.IdentChars.set(size_t(C));
  L.SetSource(Syntax);
  std::string First = L.ReadWord();
  bool Macro = false;
  // The prefix is joined to the keyword: 'macrofunction' sets the flag and leaves 'function'.
  if (ScUpperCase(First).rfind("MACRO", 0) == 0) {
    Macro = true;
    First = First.substr(5);
  }
  bool IsFunction = ScUpperCase(First) == "FUNCTION";
  std::string Name = L.ReadWord();
  std::string TypeName;
  if (IsFunction) {
    // Parameters have colons of their own, so the result type is looked for after the last one.
    size_t Colon = Syntax.rfind(':');
    if (Colon != std::string::npos) {
      TscParser T;
      T.SetSource(Syntax.substr(Colon + 1));
      TypeName = T.ReadWord();
    }
  }
  // The kind is the one the type name gives, also for a procedure (no type name) and for
  // untyped parameters: such an item is no value, so assigning it to a variable is refused.
  auto Item = std::make_unique<TscCustomVariable>(Name, KindOfTypeName(TypeName, Script), TypeName);
  Item->IsMacro = Macro;
  L.SkipBlanks();
  if (L.ReadChar() == "(") {
    for (;;) {
      L.SkipBlanks();
      std::string C = L.ReadChar();
      if (C == ")" || (C.empty() && L.Position > L.TextLength)) break;
      if (C == ";") continue;
      // Separators just go round again; a parameter group is read once ReadChar returns nothing
      // while text is left.
      if (!C.empty()) continue;
      std::vector<std::string> Names;
      bool IsVar = false;
      std::string W = L.ReadWord();
      if (ScUpperCase(W) == "VAR") {
        IsVar = true;
        W = L.ReadWord();
      } else if (ScUpperCase(W) == "CONST") {
        W = L.ReadWord();
      }
      if (W.empty()) break;
      Names.push_back(W);
      for (;;) {
        L.SkipBlanks();
        // ReadChar moves on, so the position is saved and restored when the character is not the
        // one wanted. The type and default value below are probed the same way.
        int Save = L.Position;
        if (L.ReadChar() == ",") {
          Names.push_back(L.ReadWord());
          continue;
        }
        L.SetPosition(Save);
        break;
      }
      std::string PType;
      L.SkipBlanks();
      int Save = L.Position;
      if (L.ReadChar() == ":") PType = L.ReadWord();
      else L.SetPosition(Save);
      TscValue Default = Variant::MakeNull();
      L.SkipBlanks();
      Save = L.Position;
      if (L.ReadChar() == "=") {
        L.SkipBlanks();
        int P2 = L.Position;
        bool Neg = L.ReadChar() == "-";
        if (!Neg) L.SetPosition(P2);
        std::string N = L.ReadNumber();
        // A default is tried as a number, then as a quoted text, then as a name known to the
        // script, such as True. An unknown name leaves null, and the parameter stays required.
        if (!N.empty()) {
          Default = TokenToVariant(N);
          if (Neg) Default = ScNeg(Default);
        } else {
          std::string S = L.ReadString();
          if (!S.empty()) {
            Default = TokenToVariant(S);
          } else {
            std::string Id = L.ReadWord();
            TscCustomVariable* Known = Script ? Script->Find(Id) : nullptr;
            Default = Known ? Known->Value : Variant::MakeNull();
          }
        }
      } else {
        L.SetPosition(Save);
      }
      TscVarType PKind = KindOfTypeName(PType, Script);
      for (size_t I = 0; I < Names.size(); ++I) {
        auto P = std::make_unique<TscParamItem>(Names[I], PKind, PType);
        P->IsVar = IsVar;
        // A default belongs to the last name of its group: in 'a, b: Integer = 1' b is optional
        // and a is not.
        if (I + 1 == Names.size()) {
          P->DefaultValue = Default;
          P->Optional = !Default.IsNull();
        }
        P->Value = P->DefaultValue;
        Item->AddParam(std::move(P));
      }
    }
  }
  return Item;
}
