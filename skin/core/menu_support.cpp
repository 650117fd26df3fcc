/*
 * Holds the options of skinned popup menus as plain values plus one owned font, and publishes them
 * as named properties. The constructor creates the font and registers the class, so the font
 * exists before a setter or Assign copies into it.
 */
#include "skin/core/menu_support.h"

#include <mutex>

#include "classlib/typinfo.h"

namespace skin {

TkcMenuSupport::TkcMenuSupport() : FExtraLineFont(std::make_unique<TFont>()) { RegisterMenuSupportClass(); }

TkcMenuSupport::~TkcMenuSupport() = default;

void TkcMenuSupport::SetExtraLineFont(TFont* Value) {
  // Null is ignored and the current font stays.
  if (Value) FExtraLineFont->Assign(Value);
}

void TkcMenuSupport::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TkcMenuSupport*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // A new option has to be added here as well as to the property list, or copies lose it.
  FIcoLineSkin = S->FIcoLineSkin;
  FUseExtraLine = S->FUseExtraLine;
  FExtraLineWidth = S->FExtraLineWidth;
  FExtraLineFont->Assign(S->FExtraLineFont.get());
  FAlphaBlend = S->FAlphaBlend;
}

void RegisterMenuSupportClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    DefineClass<TkcMenuSupport, TPersistent>("TkcMenuSupport")
        .Property("IcoLineSkin", &TkcMenuSupport::IcoLineSkin, &TkcMenuSupport::SetIcoLineSkin)
        .Property("UseExtraLine", &TkcMenuSupport::UseExtraLine, &TkcMenuSupport::SetUseExtraLine).Default(false)
        .Property("ExtraLineWidth", &TkcMenuSupport::ExtraLineWidth, &TkcMenuSupport::SetExtraLineWidth).Default(32)
        .ObjectProperty("ExtraLineFont", &TkcMenuSupport::ExtraLineFont, &TkcMenuSupport::SetExtraLineFont)
        .Property("AlphaBlend", &TkcMenuSupport::AlphaBlend, &TkcMenuSupport::SetAlphaBlend).Default(255);
  });
}

}  // namespace skin
