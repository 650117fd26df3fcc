/*
 * Lays out and paints a labelled picture of a loaded skin, and paints single section tiles for
 * other callers. PaintSkinSheet passes over the sections twice: the first pass fixes each row's
 * top and the picture's size, the second paints labels and tiles at those positions. The skin-wide
 * glyphs then go into a band below the last row. Both passes must skip the same sections and take
 * their sizes from TileSize, or tiles would land on the wrong rows.
 */
#include "tools/skinshot/skin_sheet.h"

#include <algorithm>
#include <string>
#include <vector>

#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_utils.h"

using namespace skin;

namespace {

// The order of the tests matters, since names are matched by substring. SCROLLBTN and the vertical
// bars come before the general SCROLL test, which would otherwise give them 60 x 16.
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

}  // namespace

// Paints section Index for State into R of Sheet, over the sheet's own pixels as the parent.
// The parent's finished background is the tile's own part of the sheet: a copy of the whole
// sheet for every tile made a skin of many sections and states take minutes.
void PaintSkinTile(TkSkinManager& M, TkBitmap32& Sheet, int Index, int State, TRect R) {
  // Index must be a valid position in M.gd(); it is not checked here. The parent copy starts at 0,
  // 0, so the background and the tile share one coordinate system wherever R lies on the sheet.
  TkBitmap32 parent(R.Width(), R.Height());
  CopyRect(parent, 0, 0, Sheet, R);
  TkcCacheInfo bg = BuildCacheInfo(&parent, 0, 0);
  // The tile starts as the same pixels as the parent, so whatever the section leaves unpainted
  // keeps the sheet's look when the tile is copied back.
  TkBitmap32 tile(R.Width(), R.Height());
  CopyRect(tile, 0, 0, Sheet, R);
  PaintSectionItem(Index, M.gd()[size_t(Index)].SectionName, bg, State, TRect(0, 0, R.Width(), R.Height()),
                   TPoint(0, 0), tile, &M);
  CopyRect(Sheet, R.Left, R.Top, tile, TRect(0, 0, tile.Width(), tile.Height()));
}

TkBitmap32 PaintSkinSheet(TkSkinManager& M) {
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
    // A section with no states still gets one tile. Three states of a 180-wide tile need 170 + 3 *
    // 190 + 10 = 750, which widens the sheet past 700.
    width = std::max<int>(width, LabelW + std::max(1, g.States) * (s.cx + Gap) + Gap);
  }
  const int glyphTop = height + 10;
  height = glyphTop + 150;
  TkBitmap32 sheet(width, height);
  // The fill must come before any tile, because tiles read the sheet's pixels as their background.
  FillArgbRect(sheet, TRect(0, 0, width, height), window, 255);
  const TkTextFont bold{"DejaVu Sans", -15, true}, small{"DejaVu Sans", -11, false}, normal{"DejaVu Sans", -12, false};
  DrawArgbTextColor(sheet, "Orvalin: лист скина «" + M.SkinName() + "» — все секции во всех состояниях",
                    TRect(Gap, 8, width - Gap, 30), DT_LEFT | DT_SINGLELINE | DT_VCENTER, M.GlobalSectionFontColor(),
                    bold);
  DrawArgbTextColor(sheet, "состояния: 0 обычное, 1 наведение/фокус, 2 нажатие/выбор", TRect(Gap, 28, width - Gap, 44),
                    DT_LEFT | DT_SINGLELINE | DT_VCENTER, M.GlobalSectionFontColor(), small);
  // Counts only the sections not skipped, so it can lag behind i.
  size_t row = 0;
  for (size_t i = 0; i < M.gd().size(); ++i) {
    const auto& g = M.gd()[i];
    if (g.SectionName == "GLOBALINFO") continue;
    const int y = rows[row++];
    const TSize s = TileSize(g.SectionName);
    DrawArgbTextColor(sheet, g.SectionName, TRect(Gap, y, LabelW, y + std::max<int>(s.cy, 18)),
                      DT_LEFT | DT_SINGLELINE | DT_VCENTER, M.GlobalSectionFontColor(), small);
    for (int st = 0; st < std::max(1, g.States); ++st) {
      // State 2 of a 120-wide tile spans 170 + 2 * 130 = 430 to 550.
      const TRect r(LabelW + st * (s.cx + Gap), y, LabelW + st * (s.cx + Gap) + s.cx, y + s.cy);
      PaintSkinTile(M, sheet, int(i), st, r);
      // Smaller tiles, such as 60 x 16 scroll bars, get no text. It is drawn after the tile, whose
      // copy would overwrite it.
      if (s.cx >= 60 && s.cy >= 20)
        DrawArgbText(sheet, "Текст " + std::to_string(st), false, r, DT_CENTER | DT_SINGLELINE | DT_VCENTER, int(i),
                     st > 0, &M, 0, normal);
    }
  }
  // Skin-wide glyphs in every frame.
  DrawArgbTextColor(sheet, "GLOBALINFO: флажки, переключатели, кнопки заголовка, захваты",
                    TRect(Gap, glyphTop, width, glyphTop + 18), DT_LEFT | DT_SINGLELINE | DT_VCENTER,
                    M.GlobalSectionFontColor(), small);
  // Title buttons sit on the title colour, as they do on a form.
  const int title = M.FindSectionIndex("FORMTITLE");
  int x = Gap, y = glyphTop + 24, rowH = 0;
  for (const auto& m : M.ma()) {
    if (m.SectionName != "GLOBALINFO" || m.ImageKind != 2) continue;
    const int w = MaskImageWidth(m), h = MaskImageHeight(m);
    const int need = m.FrameCount * (w + 4) + 8;
    // Glyphs wrap as whole strips: three frames 13 wide need 3 * 17 + 8 = 59. A new line starts
    // below the tallest strip of the last one.
    if (x + need > width - Gap) {
      x = Gap;
      y += rowH + 8;
      rowH = 0;
    }
    // rfind with position 0 tests for a prefix.
    const bool onTitle = m.KeyName.rfind("BICON", 0) == 0 || m.KeyName.rfind("SICON", 0) == 0 ||
                         m.KeyName == "BICLOSEALONE" || m.KeyName == "TITLEBUTTON";
    // Without a FORMTITLE section these glyphs stay on the window colour.
    if (onTitle && title >= 0)
      FillArgbRect(sheet, TRect(x - 2, y - 2, x + m.FrameCount * (w + 4) + 2, y + h + 2),
                   M.gd()[size_t(title)].HotColor, 255);
    for (int f = 0; f < m.FrameCount; ++f) {
      // The menu check mark's hot frames are drawn over the selection, as in a menu.
      if (m.KeyName == "CHECK" && f > 0)
        FillArgbRect(sheet, TRect(x + f * (w + 4) - 2, y - 2, x + f * (w + 4) + w + 2, y + h + 2),
                     M.SelectionColor(true), 255);
      // The background is taken from the sheet itself, so the fills above must already be in
      // place.
      DrawMaskGlyph(sheet, x + f * (w + 4), y, m, f, BuildCacheInfo(&sheet, 0, 0));
    }
    x += need;
    rowH = std::max(rowH, h);
  }
  return sheet;
}
