#include "skin/core/skin_text.h"

#include <cstring>

#include "platform/gdi/gdi.h"

namespace skin {

std::string CutTextToWidth(const std::string& Text, int MaxWidth, const std::function<int(const std::string&)>& Width) {
  std::string r = MaxWidth > 0 ? Text : std::string();
  if (r.empty() || Width(r) <= MaxWidth) return r;
  while (!r.empty() && Width(r + "...") > MaxWidth) {
    r.pop_back();
    while (!r.empty() && (uint8_t(r.back()) & 0xC0) == 0x80) r.pop_back();  // the rest of a UTF-8 sequence
    if (!r.empty() && uint8_t(r.back()) >= 0xC0) r.pop_back();
  }
  return r.empty() ? r : r + "...";
}

void DrawArgbTextColor(TkBitmap32& Bmp, const std::string& Text, TRect R, unsigned Format, TColor Color,
                       const TkTextFont& Font) {
  const int w = R.Width(), h = R.Height();
  if (Text.empty() || w <= 0 || h <= 0) return;
  BITMAPINFO bi = TopDownInfo32(w, h);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc || !bmp || !bits) {
    if (bmp) DeleteObject(bmp);
    if (dc) DeleteDC(dc);
    return;
  }
  auto* px = static_cast<uint32_t*>(bits);
  std::fill(px, px + size_t(w) * size_t(h), 0x00FFFFFFu);
  HGDIOBJ oldBmp = SelectObject(dc, ToObj(bmp));
  LOGFONTA lf{};
  lf.lfHeight = Font.Height;
  lf.lfWeight = Font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strncpy(lf.lfFaceName, Font.Face.c_str(), sizeof lf.lfFaceName - 1);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  RECT rc{0, 0, w, h};
  DrawTextA(dc, Text.c_str(), -1, &rc, Format);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  const uint32_t k = ColorToPixel(Color, 0);
  for (int y = 0; y < h; ++y) {
    const int ty = R.Top + y;
    if (ty < 0 || ty >= Bmp.Height()) continue;
    for (int x = 0; x < w; ++x) {
      const int tx = R.Left + x;
      if (tx < 0 || tx >= Bmp.Width()) continue;
      const uint32_t t = px[size_t(y) * size_t(w) + size_t(x)];
      if ((t & 0xFFFFFF) == 0xFFFFFF) continue;
      const uint32_t c = Bmp.At(tx, ty);
      uint32_t v = 0xFF000000u;
      for (int s = 0; s < 24; s += 8) v |= (MixChannel((k >> s) & 0xFF, (c >> s) & 0xFF, (t >> s) & 0xFF) & 0xFF) << s;
      Bmp.At(tx, ty) = v;
    }
  }
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
}

void DrawArgbText(TkBitmap32& Bmp, const std::string& Text, bool Outline, TRect R, unsigned Format, int SectionIndex,
                  bool Hot, TkSkinManager* Manager, TColor FallbackColor, const TkTextFont& Font) {
  if (Text.empty() || R.IsEmpty()) return;
  TkSkinManager* M = Manager ? Manager : TkSkinManager::DefaultManager();
  if (!M || !M->IsSectionIndexValid(SectionIndex)) {
    DrawArgbTextColor(Bmp, Text, R, Format, FallbackColor, Font);
    return;
  }
  const auto& g = M->gd()[size_t(SectionIndex)];
  const auto& colours = g.Props[Hot && g.States > 0 ? 1 : 0].FontColor;
  if (Outline) {
    const int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
    for (int i = 0; i < 4; ++i)
      if (colours[size_t(i + 1)] != -1)
        DrawArgbTextColor(Bmp, Text, TRect(R.Left + dx[i], R.Top + dy[i], R.Right + dx[i], R.Bottom + dy[i]), Format,
                          colours[size_t(i + 1)], Font);
  }
  DrawArgbTextColor(Bmp, Text, R, Format, colours[0], Font);
}

}  // namespace skin
