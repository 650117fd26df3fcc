// skinshot SKIN SECTION STATE WIDTH HEIGHT OUT.png [--back COLOR]
//   paints one section of a skin (background, corner images, border mask) as a control of that
//   section over a parent of colour COLOR (decimal TColor or #RRGGBB; the skin's window colour by
//   default) and writes the 32-bit result as PNG.
// skinshot SKIN --sheet OUT.png
//   paints every section of the skin in all its states, and the skin-wide glyphs, on one sheet.
// SKIN is a packed skin file (.ksz) or a skin folder holding Options.dat.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "png/png_image.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_utils.h"

namespace fs = std::filesystem;
using namespace skin;

namespace {

bool LoadSkin(TkSkinManager& M, const std::string& Path) {
  fs::path p = fs::absolute(Path);
  std::string name = p.filename().string();
  if (name.empty()) {  // a folder given with a trailing separator
    p = p.parent_path();
    name = p.filename().string();
  }
  std::string error;
  M.OnShowError = [&](const std::string& Text) { error = Text; };
  M.OnShowWarning = [](const std::string&) {};
  M.SetSkinDirectory(p.parent_path().string());
  M.SetSkinName(name);
  if (!error.empty() || !M.Active() || M.gd().empty()) {
    std::fprintf(stderr, "skinshot: cannot load %s%s%s\n", Path.c_str(), error.empty() ? "" : ": ", error.c_str());
    return false;
  }
  return true;
}

bool ParseColor(const std::string& S, TColor& C) {
  if (!S.empty() && S[0] == '#' && S.size() == 7) {
    const long v = std::strtol(S.c_str() + 1, nullptr, 16);
    C = TColor(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    return true;
  }
  int32_t v;
  if (!TryStrToInt(S, v)) return false;
  C = v;
  return true;
}

bool WritePng(const TkBitmap32& B, const std::string& File) {
  std::vector<uint8_t> rgba(size_t(B.Width()) * size_t(B.Height()) * 4);
  for (size_t i = 0; i < B.Pixels().size(); ++i) {
    const uint32_t p = B.Pixels()[i];
    rgba[4 * i] = uint8_t(p >> 16);
    rgba[4 * i + 1] = uint8_t(p >> 8);
    rgba[4 * i + 2] = uint8_t(p);
    rgba[4 * i + 3] = uint8_t(p >> 24);
  }
  try {
    TPngImage img;
    img.CopyFromRGBA(uint32_t(B.Width()), uint32_t(B.Height()), rgba.data());
    img.SaveToFile(File);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skinshot: %s: %s\n", File.c_str(), e.what());
    return false;
  }
  return true;
}

// Paints section Index for State into R of Sheet, over the sheet's own pixels as the parent.
void PaintTile(TkSkinManager& M, TkBitmap32& Sheet, int Index, int State, TRect R) {
  TkBitmap32 parent = Sheet;  // the parent's finished background
  TkcCacheInfo bg = BuildCacheInfo(&parent, R.Left, R.Top);
  TkBitmap32 tile(R.Width(), R.Height());
  CopyRect(tile, 0, 0, Sheet, R);
  PaintSectionItem(Index, M.gd()[size_t(Index)].SectionName, bg, State, TRect(0, 0, R.Width(), R.Height()),
                   TPoint(0, 0), tile, &M);
  CopyRect(Sheet, R.Left, R.Top, tile, TRect(0, 0, tile.Width(), tile.Height()));
}

TSize TileSize(const std::string& N) {
  auto has = [&](const char* s) { return N.find(s) != std::string::npos; };
  if (has("SCROLLBTN")) return {18, 18};
  if (N == "SCROLLBAR1V" || N == "SCROLLBAR2V" || N == "SCROLLSLIDERV" || N == "PROGRESSV") return {16, 60};
  if (has("SCROLL")) return {60, 16};
  if (N == "TABLEFT" || N == "TABRIGHT") return {36, 60};
  if (has("TITLE") || N == "CAPTION" || N == "MENULINE") return {180, 30};
  if (N == "FORM" || N == "DIALOG" || has("PAGECONTROL") || N == "GROUPBOX" || N == "MDIAREA") return {180, 56};
  if (N == "MENUITEM" || N == "SELECTION" || N == "ICOLINE" || N == "MENUCAPTION") return {140, 22};
  return {120, 30};
}

int Sheet(TkSkinManager& M, const std::string& Out) {
  const TColor window = M.GlobalSectionColor();
  constexpr int LabelW = 170, Gap = 10, Top = 48;
  // Layout first: one row per section.
  int height = Top, width = 700;
  std::vector<int> rows;
  for (const auto& g : M.gd()) {
    if (g.SectionName == "GLOBALINFO") continue;
    const TSize s = TileSize(g.SectionName);
    rows.push_back(height);
    height += std::max<int>(s.cy, 18) + Gap;
    width = std::max<int>(width, LabelW + std::max(1, g.States) * (s.cx + Gap) + Gap);
  }
  const int glyphTop = height + 10;
  height = glyphTop + 150;
  TkBitmap32 sheet(width, height);
  FillArgbRect(sheet, TRect(0, 0, width, height), window, 255);
  const TkTextFont bold{"DejaVu Sans", -15, true}, small{"DejaVu Sans", -11, false}, normal{"DejaVu Sans", -12, false};
  DrawArgbTextColor(sheet, "Orvalin: лист скина «" + M.SkinName() + "» — все секции во всех состояниях",
                    TRect(Gap, 8, width - Gap, 30), DT_LEFT | DT_SINGLELINE | DT_VCENTER, M.GlobalSectionFontColor(), bold);
  DrawArgbTextColor(sheet, "состояния: 0 обычное, 1 наведение/фокус, 2 нажатие/выбор", TRect(Gap, 28, width - Gap, 44),
                    DT_LEFT | DT_SINGLELINE | DT_VCENTER, M.GlobalSectionFontColor(), small);
  size_t row = 0;
  for (size_t i = 0; i < M.gd().size(); ++i) {
    const auto& g = M.gd()[i];
    if (g.SectionName == "GLOBALINFO") continue;
    const int y = rows[row++];
    const TSize s = TileSize(g.SectionName);
    DrawArgbTextColor(sheet, g.SectionName, TRect(Gap, y, LabelW, y + std::max<int>(s.cy, 18)),
                      DT_LEFT | DT_SINGLELINE | DT_VCENTER, M.GlobalSectionFontColor(), small);
    for (int st = 0; st < std::max(1, g.States); ++st) {
      const TRect r(LabelW + st * (s.cx + Gap), y, LabelW + st * (s.cx + Gap) + s.cx, y + s.cy);
      PaintTile(M, sheet, int(i), st, r);
      if (s.cx >= 60 && s.cy >= 20)
        DrawArgbText(sheet, "Текст " + std::to_string(st), false, r, DT_CENTER | DT_SINGLELINE | DT_VCENTER, int(i), st > 0,
                     &M, 0, normal);
    }
  }
  // Skin-wide glyphs in every frame.
  DrawArgbTextColor(sheet, "GLOBALINFO: флажки, переключатели, кнопки заголовка, захваты", TRect(Gap, glyphTop, width, glyphTop + 18),
                    DT_LEFT | DT_SINGLELINE | DT_VCENTER, M.GlobalSectionFontColor(), small);
  // Title buttons sit on the title colour, as they do on a form.
  const int title = M.FindSectionIndex("FORMTITLE");
  int x = Gap, y = glyphTop + 24, rowH = 0;
  for (const auto& m : M.ma()) {
    if (m.SectionName != "GLOBALINFO" || m.ImageKind != 2) continue;
    const int w = MaskImageWidth(m), h = MaskImageHeight(m);
    const int need = m.FrameCount * (w + 4) + 8;
    if (x + need > width - Gap) {
      x = Gap;
      y += rowH + 8;
      rowH = 0;
    }
    const bool onTitle = m.KeyName.rfind("BICON", 0) == 0 || m.KeyName.rfind("SICON", 0) == 0 ||
                         m.KeyName == "BICLOSEALONE" || m.KeyName == "TITLEBUTTON";
    if (onTitle && title >= 0)
      FillArgbRect(sheet, TRect(x - 2, y - 2, x + m.FrameCount * (w + 4) + 2, y + h + 2), M.gd()[size_t(title)].HotColor, 255);
    for (int f = 0; f < m.FrameCount; ++f) {
      // The menu check mark's hot frames are drawn over the selection, as in a menu.
      if (m.KeyName == "CHECK" && f > 0)
        FillArgbRect(sheet, TRect(x + f * (w + 4) - 2, y - 2, x + f * (w + 4) + w + 2, y + h + 2), M.SelectionColor(true), 255);
      DrawMaskGlyph(sheet, x + f * (w + 4), y, m, f, BuildCacheInfo(&sheet, 0, 0));
    }
    x += need;
    rowH = std::max(rowH, h);
  }
  return WritePng(sheet, Out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  TkSkinManager M;
  if (a.size() == 3 && a[1] == "--sheet") {
    if (!LoadSkin(M, a[0])) return 1;
    return Sheet(M, a[2]);
  }
  if (a.size() == 6 || (a.size() == 8 && a[6] == "--back")) {
    if (!LoadSkin(M, a[0])) return 1;
    int32_t state, w, h;
    if (!TryStrToInt(a[2], state) || !TryStrToInt(a[3], w) || !TryStrToInt(a[4], h) || w <= 0 || h <= 0 || w > 8192 ||
        h > 8192) {
      std::fprintf(stderr, "skinshot: STATE, WIDTH and HEIGHT must be numbers (sizes 1..8192)\n");
      return 2;
    }
    TColor back = M.GlobalSectionColor();
    if (a.size() == 8 && !ParseColor(a[7], back)) {
      std::fprintf(stderr, "skinshot: bad colour %s\n", a[7].c_str());
      return 2;
    }
    const int index = M.FindSectionIndex(a[1]);
    if (index < 0) {
      std::fprintf(stderr, "skinshot: the skin has no section %s\n", a[1].c_str());
      return 1;
    }
    TkBitmap32 bmp(w, h);
    FillArgbRect(bmp, TRect(0, 0, w, h), back, 255);
    PaintTile(M, bmp, index, state, TRect(0, 0, w, h));
    return WritePng(bmp, a[5]) ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: skinshot SKIN SECTION STATE WIDTH HEIGHT OUT.png [--back COLOR]\n"
               "       skinshot SKIN --sheet OUT.png\n");
  return 2;
}
