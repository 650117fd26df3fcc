// The program's own skin: committed files current, complete, readable, and painted as designed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "skin/core/colors.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_png.h"
#include "skin_test_util.h"

using namespace skin;

namespace {

// Holds the committed skin to its sources and its design. One test rebuilds the files with the
// tools and compares them; others load the archive into a TkSkinManager and check that the needed
// sections and masks exist and that text and glyphs have enough contrast where they are painted.
// The last test runs the screenshot tool and compares pixels of its PNG files. LoadProgramSkin is
// the common start of the tests that use the manager.
std::string Assets() { return skintest::SourceDir() + "/assets/skins"; }

// Leaves the committed archive as the single internal skin and selects it by name. The skin
// directory does not exist, so nothing on disk can stand in for it. The assertions need a void
// function, and a failure here ends this helper but not the test that called it.
void LoadProgramSkin(TkSkinManager& M) {
  M.InternalSkins.Items.clear();
  M.InternalSkins.Add("Orvalin", skintest::ReadFile(Assets() + "/orvalin.ksz"));
  std::string error;
  M.OnShowError = [&](const std::string& T) { error = T; };
  M.SetSkinDirectory("/nonexistent-skin-dir");
  M.SetSkinName("Orvalin");
  ASSERT_EQ(error, "");
  ASSERT_TRUE(M.Active());
}

TEST(ProgramSkin, CommittedFilesAreWhatTheGeneratorAndPackerMake) {
  skintest::TTempDir d;
  // The generator writes into a temporary directory, so the committed files are compared and not
  // overwritten.
  ASSERT_EQ(std::system((skintest::ToolsDir() + "/skingen/skingen " + d.Path()).c_str()), 0);
  // The contents are compared inside EXPECT_TRUE so that a mismatch prints the short hint and not
  // two binary files.
  for (const char* f : {"Options.dat", "MASTER.BMP"})
    EXPECT_TRUE(skintest::ReadFile(d.Path() + "/" + f) == skintest::ReadFile(Assets() + "/orvalin/" + f))
        << f << " is out of date: run skingen";
  // The packer reads the committed directory, not the fresh output, so an outdated archive is
  // reported separately from outdated sources.
  ASSERT_EQ(std::system((skintest::ToolsDir() + "/skinpack/skinpack " + Assets() + "/orvalin " + d.Path() + "/o.ksz").c_str()),
            0);
  EXPECT_TRUE(skintest::ReadFile(d.Path() + "/o.ksz") == skintest::ReadFile(Assets() + "/orvalin.ksz"))
      << "orvalin.ksz is out of date: run skinpack";
}

TEST(ProgramSkin, CoversEverySectionAndGlyphTheWindowsUse) {
  TkSkinManager M;
  LoadProgramSkin(M);
  EXPECT_EQ(M.SkinData().Version, 8);
  // Shows that a missing section gives -1, without which the checks for 0 or more below would
  // prove nothing.
  EXPECT_EQ(M.FindSectionIndex("UNKNOWN"), -1);
  for (const char* s :
       {"DIALOG", "DIALOGTITLE", "FORMTITLE", "CAPTION", "FORM", "MENULINE", "MDIAREA", "MAINMENU", "MENUITEM", "ICOLINE",
        "DIVIDERV", "MENUCAPTION", "SELECTION", "SCROLLBAR1H", "SCROLLBAR2H", "SCROLLBAR1V", "SCROLLBAR2V", "SCROLLSLIDERH",
        "SCROLLSLIDERV", "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLBTNTOP", "SCROLLBTNBOTTOM", "EDIT", "COMBOBOX", "COMBOBTN",
        "COLHEADER", "UPDOWNBTN", "BUTTON", "CHECKBOX", "RADIOBUTTON", "GROUPBOX", "SPEEDBUTTON", "SPEEDBUTTON_SMALL",
        "TOOLBUTTON", "WEBBUTTON", "PANEL", "PANEL_LOW", "BAR", "BARTITLE", "TOOLBAR", "DRAGBAR", "SPLITTER", "TABSHEET",
        "STATUSBAR", "PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT", "TABTOP", "TABBOTTOM",
        "TABLEFT", "TABRIGHT", "TRACKBAR", "GAUGE", "PROGRESSH", "PROGRESSV", "HINT", "BUTTON_HUGE", "TB_BTN",
        "TB_MENUBTN", "TB_TAB"})
    EXPECT_GE(M.FindSectionIndex(s), 0) << s;
  for (int16_t m : M.ConstData.TitleButtonMasks) EXPECT_GE(m, 0);
  for (int16_t m : M.ConstData.CheckMasks) EXPECT_GE(m, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(M.ConstData.ScrollBarMasks[size_t(i)], 0);
    EXPECT_GE(M.ConstData.ScrollArrowMasks[size_t(i)], 0);
    EXPECT_GE(M.ConstData.TabMasks[size_t(i)], 0);
  }
  EXPECT_GE(M.ConstData.GripMask, 0);
  EXPECT_GE(M.ConstData.ComboButtonMask, 0);
  EXPECT_GE(M.ConstData.ComboGlyphMask, 0);
  for (const char* k : {"CHECK", "GRIPHORZ", "GRIPVERT"}) EXPECT_GE(M.FindMaskExact("GLOBALINFO", k), 0) << k;
  for (const char* k : {"SLIDERCHANNEL", "SLIDERMASK", "SLIDERVMASK", "TICKHORZ", "TICKVERT"})
    EXPECT_GE(M.FindMaskExact("TRACKBAR", k), 0) << k;
  EXPECT_GE(M.FindMaskExact("STATUSBAR", "STATUSPANELMASK"), 0);
  EXPECT_GE(M.FindMaskExact("FORM", "TITLEBAR"), 0);
  // One master bitmap, magenta keys, no semi-transparent pixels.
  for (uint32_t p : M.MasterBitmap().Pixels()) {
    // The top byte is alpha. A pixel is either fully opaque or exactly the key colour; anything
    // between fails and is printed in hex.
    const uint32_t a = p >> 24;
    ASSERT_TRUE(a == 255 || p == KeyPixel) << std::hex << p;
  }
  // Masks take their image from the master bitmap by rectangle, so each rectangle has to end
  // inside it. Right and Bottom are exclusive and may equal the width and height.
  for (const auto& m : M.ma()) {
    EXPECT_FALSE(m.OwnBitmap) << m.KeyName;
    EXPECT_TRUE(m.SourceRect.Right <= M.MasterBitmap().Width() && m.SourceRect.Bottom <= M.MasterBitmap().Height())
        << m.SectionName << "." << m.KeyName;
  }
}

// Every text colour against the pixels it is drawn on, section by section and state by state.
TEST(ProgramSkin, EveryTextColourHasContrastOfAtLeast4_5) {
  TkSkinManager M;
  LoadProgramSkin(M);
  const TColor window = M.GlobalSectionColor();
  for (size_t i = 0; i < M.gd().size(); ++i) {
    const auto& g = M.gd()[i];
    // A section that declares no states is still painted once, as state 0.
    for (int state = 0; state < std::max(1, g.States); ++state) {
      TkBitmap32 parent(120, 40), b(120, 40);
      FillArgbRect(parent, TRect(0, 0, 120, 40), window, 255);
      // The section is painted over a copy of its parent, so where it leaves pixels open the text
      // is measured against the window colour.
      b = parent;
      PaintSectionItem(int(i), g.SectionName, BuildCacheInfo(&parent, 0, 0), state, TRect(0, 0, 120, 40), TPoint(0, 0),
                       b, &M);
      const TColor text = SectionFontColor(M, int(i), state);
      // Starts above 21, the highest contrast ratio there can be, so the first pixel replaces it.
      // The worst pixel of the area decides, not the average.
      double worst = 100;
      // The text area: inside the border margins.
      for (int y = 8; y < 32; ++y)
        for (int x = 10; x < 110; ++x) worst = std::min(worst, ContrastRatio(text, PixelToColor(b.At(x, y))));
      EXPECT_GE(worst, 4.5) << g.SectionName << " state " << state;
    }
  }
  // These colours are read from the manager directly, so they are checked as pairs without
  // painting.
  EXPECT_GE(ContrastRatio(M.SelectionFontColor(false), M.SelectionColor(false)), 4.5);
  EXPECT_GE(ContrastRatio(M.SelectionFontColor(true), M.SelectionColor(true)), 4.5);
  EXPECT_GE(ContrastRatio(M.GlobalSectionFontColor(), M.GlobalSectionColor()), 4.5);
  EXPECT_GE(ContrastRatio(M.GlobalSectionFontColor(), M.GlobalSectionHotColor()), 4.5);
}

// The small title buttons are also the buttons of a maximised document window in the light menu
// line and the close buttons of tabs: every state must read on the dark title and on light lines.
TEST(ProgramSkin, SmallTitleButtonsStandOutOnTheTitleAndOnTheMenuLine) {
  TkSkinManager M;
  LoadProgramSkin(M);
  const auto& title = M.gd()[size_t(M.FindSectionIndex("FORMTITLE"))];
  const auto& line = M.gd()[size_t(M.FindSectionIndex("MENULINE"))];
  const struct {
    const char* What;
    TColor Back;
  } backs[] = {{"active title", title.HotColor}, {"inactive title", title.Color}, {"menu line", line.Color}};
  const int gi = M.FindSectionIndex(GlobalInfo);
  for (const char* key : {"SICONMIN", "SICONNORM", "SICONCLOSE", "SICONMAX", "SICONHELP"}) {
    const int mi = M.FindMaskInherited(gi, GlobalInfo, key);
    ASSERT_TRUE(M.IsMaskIndexValid(mi)) << key;
    const TkMaskData& mask = M.ma()[size_t(mi)];
    // The loop below draws frames 0 to 2, so a mask with another number of frames has to stop the
    // test first.
    ASSERT_EQ(mask.FrameCount, 3) << key << ": normal, hot and pressed";
    const int w = MaskImageWidth(mask), h = MaskImageHeight(mask);
    for (const auto& b : backs)
      for (int state = 0; state < 3; ++state) {
        TkBitmap32 img(w, h);
        // The glyph is drawn over the plain background, so pixels it leaves open have a ratio of 1
        // and cannot raise the result.
        FillArgbRect(img, TRect(0, 0, w, h), b.Back, 255);
        DrawMaskGlyph(img, 0, 0, mask, state, BuildCacheInfo(&img, 0, 0), 1);
        // 1 is the ratio of a colour to itself. The best pixel counts here, unlike in the text
        // test: a glyph stands out if some part of it does.
        double best = 1;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) best = std::max(best, ContrastRatio(b.Back, PixelToColor(img.At(x, y))));
        // 3:1, what a control's parts need against what lies next to them
        EXPECT_GE(best, 3.0) << key << " state " << state << " on the " << b.What;
      }
  }
}

// skinshot paints single sections as a control over its parent: checked at corners, edges, centre.
TEST(ProgramSkin, SkinshotGoldenPixels) {
  skintest::TTempDir d;
  const std::string shot = skintest::ToolsDir() + "/skinshot/skinshot " + Assets() + "/orvalin.ksz ";
  // Args gives section, state, width and height as the tool takes them. Exact lists pixels that
  // must match to the bit, with coordinates from 0, so 119,29 is the last pixel of a 120 by 30
  // button. CX and CY name the centre pixel, which is compared with a tolerance.
  struct Case {
    std::string Args;
    int W, H;
    std::vector<std::tuple<int, int, uint32_t>> Exact;
    int CX, CY;
    uint32_t Centre;
  } cases[] = {
      // Hot button: rounded corners show the parent, blue edge, light blue face.
      {"BUTTON 1 120 30", 120, 30, {{0, 0, 0xFFF3F4F6}, {119, 29, 0xFFF3F4F6}, {60, 0, 0xFF2563EB}, {0, 15, 0xFF2563EB}},
       60, 15, 0xFFDBEAFE},
      // Edit at rest: grey frame, white inside.
      {"EDIT 0 100 24", 100, 24, {{0, 0, 0xFFF3F4F6}, {50, 0, 0xFFB8BEC8}, {50, 23, 0xFFB8BEC8}}, 50, 12, 0xFFFFFFFF},
      // Selected top tab: open toward the page below.
      {"TABTOP 2 90 26", 90, 26, {{0, 0, 0xFFF3F4F6}, {45, 0, 0xFFB8BEC8}, {45, 25, 0xFFFFFFFF}}, 45, 13, 0xFFFFFFFF},
      // Lowered panel (scroll boxes too): a soft edge round a face a shade below the window's.
      {"PANEL_LOW 0 120 40", 120, 40, {{0, 0, 0xFFF3F4F6}, {60, 0, 0xFFD1D5DB}, {0, 20, 0xFFD1D5DB}}, 60, 20, 0xFFECEEF1},
  };
  for (const auto& c : cases) {
    const std::string out = d.Path() + "/shot.png";
    // The colour is quoted because the shell would take a bare # at the start of a word as a
    // comment. It is the same colour that the corner pixels expect as 0xFFF3F4F6.
    ASSERT_EQ(std::system((shot + c.Args + " " + out + " --back '#F3F4F6'").c_str()), 0) << c.Args;
    TPNGGraphic png;
    png.LoadFromString(skintest::ReadFile(out));
    ASSERT_EQ(png.Bitmap.Width(), c.W);
    ASSERT_EQ(png.Bitmap.Height(), c.H);
    for (const auto& [x, y, p] : c.Exact) EXPECT_EQ(png.Bitmap.At(x, y), p) << c.Args << " at " << x << "," << y;
    const uint32_t got = png.Bitmap.At(c.CX, c.CY);
    // Compares blue, green, red and alpha in turn, each within 8. For the hot button red is 0xDB,
    // or 219, so 211 to 227 pass.
    for (int s = 0; s < 32; s += 8)
      EXPECT_NEAR(int((got >> s) & 0xFF), int((c.Centre >> s) & 0xFF), 8) << c.Args << " centre";
  }
  // An unknown section has to end in a failing exit code. The tool's error text is discarded to
  // keep it out of the test log.
  EXPECT_NE(std::system((shot + "NOSUCH 0 10 10 " + d.Path() + "/x.png 2>/dev/null").c_str()), 0);
  EXPECT_EQ(std::system((shot + "--sheet " + d.Path() + "/sheet.png").c_str()), 0);
}

}  // namespace
