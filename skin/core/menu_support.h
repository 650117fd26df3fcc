#pragma once
// The options of skinned popup menus that the skin manager publishes as its MenuSupport property.
// Only the options live here; the menu painter reads them.
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/graphics.h"
#include "classlib/persistent.h"

namespace skin {

class TkcMenuSupport : public TPersistent {
public:
  TkcMenuSupport();
  ~TkcMenuSupport() override;
  TkcMenuSupport(const TkcMenuSupport&) = delete;
  TkcMenuSupport& operator=(const TkcMenuSupport&) = delete;

  // Section painted as the icon column of every popup; the manager fills in "ICOLINE" when a
  // layout leaves it empty.
  const std::string& IcoLineSkin() const { return FIcoLineSkin; }
  void SetIcoLineSkin(const std::string& Value) { FIcoLineSkin = Value; }
  // The extra line: a vertical band with caption and glyph left of a popup's first column.
  bool UseExtraLine() const { return FUseExtraLine; }
  void SetUseExtraLine(bool Value) { FUseExtraLine = Value; }
  int ExtraLineWidth() const { return FExtraLineWidth; }
  void SetExtraLineWidth(int Value) { FExtraLineWidth = Value; }
  // Owned; setting it copies the given font.
  TFont* ExtraLineFont() const { return FExtraLineFont.get(); }
  void SetExtraLineFont(TFont* Value);
  // Opacity of popup windows; 255 leaves them opaque (not layered).
  uint8_t AlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(uint8_t Value) { FAlphaBlend = Value; }

  void Assign(TPersistent* Source) override;

private:
  std::string FIcoLineSkin;
  bool FUseExtraLine = false;
  int FExtraLineWidth = 32;
  std::unique_ptr<TFont> FExtraLineFont;
  uint8_t FAlphaBlend = 255;
};

// Publishes TkcMenuSupport's properties to layouts (once).
void RegisterMenuSupportClass();

}  // namespace skin
