#pragma once
// A script with the system library and Print(Value), which collects lines of output.
#include <string>

#include "classlib/sysutils.h"
#include "script/script.h"

class TScriptHost {
public:
  TscScript S;
  std::string Out;

  TScriptHost() {
    FormatSettings.DecimalSeparator = '.';
    S.ExtendedIdentifiers = true;
    S.AddRTTI();
    S.AddMethod("procedure Print(Value: Variant)", [this](TObject*, const TscClassRef*, const std::string&, TscMethodHelper* M) {
      Out += VarToStr(M->GetParamValue(0));
      Out += "\n";
      return Variant();
    });
  }

  bool Compile(const std::string& Lang, const std::string& Text) {
    S.SyntaxType = Lang;
    S.SetText(Text);
    return S.Compile();
  }

  // Compiles and runs; a compile error comes back as "error <pos>: <text>".
  std::string Run(const std::string& Lang, const std::string& Text) {
    if (!Compile(Lang, Text)) return "error " + S.ErrorPosition + ": " + S.ErrorText;
    S.Execute();
    return Out;
  }
};
