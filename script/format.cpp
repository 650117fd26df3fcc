/*
 * Adapts variant arguments to the class library's Format, and lays a value into an edit mask one
 * character at a time.
 */
#include "script/format.h"

#include "classlib/sysutils.h"

std::string ScFormat(const std::string& Fmt, const Variant& Args) {
  std::vector<TFormatArg> A;
  if (Args.IsArray()) {
    for (int I = VarArrayLowBound(Args, 1); I <= VarArrayHighBound(Args, 1); ++I) {
      Variant V = Args.GetElement({I});
      switch (V.Type()) {
        case varInteger:
        case varSmallint:
        case varShortInt:
        case varByte:
        case varWord: A.emplace_back(int(V.AsInteger())); break;
        case varLongWord:
        case varInt64: A.emplace_back((long long)V.AsInt64()); break;
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate: A.emplace_back((long double)V.AsDouble()); break;
        case varBoolean: A.emplace_back(V.AsBoolean()); break;
        case varString:
        case varOleStr:
        case varUString: A.emplace_back(V.AsString()); break;
        // An element of any other type, Null included, is passed as 0 rather than dropped, so the
        // arguments after it keep their positions.
        default: A.emplace_back(0); break;
      }
    }
  } else if (!Args.IsNull() && !Args.IsEmpty()) {
    // A single value is passed as one text argument; Null or Empty passes none.
    A.emplace_back(Args.AsString());
  }
  return Format(Fmt, A);
}

std::string ScFormatMaskText(const std::string& EditMask, const std::string& Value) {
  // The mask's picture: each mask character takes the next character of Value; literal
  // characters (and "\"-escaped ones) are inserted as they stand.
  std::string Mask = EditMask.substr(0, EditMask.find(';'));
  std::string R;
  size_t V = 0;
  for (size_t I = 0; I < Mask.size(); ++I) {
    char C = Mask[I];
    if (C == '\\' && I + 1 < Mask.size()) {
      R += Mask[++I];
      continue;
    }
    if (C == '>' || C == '<' || C == '!') continue;
    // The mask 00/00 turns 1234 into 12/34. A shorter 123 gives 12/3 and a trailing space;
    // characters of Value beyond the mask's places are left out.
    if (std::string("09#LlAaCc").find(C) != std::string::npos) {
      if (V < Value.size()) R += Value[V++];
      else R += ' ';
    } else {
      R += C;
    }
  }
  return R;
}
