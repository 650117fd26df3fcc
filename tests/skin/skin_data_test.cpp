// The skin description, image values, look-ups and the manager's loading rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "classlib/typinfo.h"
#include "skin/core/broadcasts.h"
#include "skin/core/skin_ini.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_png.h"
#include "skin_test_util.h"

using namespace skin;
using skintest::LoadStoredSkin;

namespace {

// Loads skins written as short texts, packed in memory or put into a temporary folder, and checks
// the tables that TkSkinManager builds from them. Most tests go through LoadStoredSkin, where an
// empty result means success, and then read sections with Section or image values from M.ma().
// Others cover loading from files, failed loads that must keep the previous skin, menu options and
// program icons. Section returns a reference into the manager's table, so fetch it again after a
// reload; an unknown name records a failure and then throws from at().
const TkGeneralData& Section(const TkSkinManager& M, const std::string& Name) {
  const int i = M.FindSectionIndex(Name);
  EXPECT_GE(i, 0) << Name;
  return M.gd().at(size_t(i));
}

// A short section is scanned and a long one looked up in its keys' order; both answer alike: the
// first of a repeated key, names compared exactly, keys listed in text order.
TEST(SkinIni, ShortAndLongSectionsAnswerAlike) {
  // 3 keys take the scan and 40 the ordered look-up, so both paths meet the same checks.
  for (const int n : {3, 40}) {
    std::string text = "[S]\n";
    // Keys are written from the highest number down, so the order of the text differs from sorted
    // order and a list returned sorted would be caught.
    for (int i = n - 1; i >= 0; --i) text += "K" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    // The repeated K1 must not replace the first value, yet it counts in the key list, hence n + 1
    // keys with K1 last. Section T shows that a look-up stays inside its own section.
    text += "K1=again\n[T]\nK1=t\n";
    const TkSkinIni ini(text);
    SCOPED_TRACE(n);
    EXPECT_EQ(ini.ReadString("S", "K1", "-"), "v1");
    EXPECT_EQ(ini.ReadString("S", "K0", "-"), "v0");
    EXPECT_EQ(ini.ReadString("S", "K" + std::to_string(n - 1), "-"), "v" + std::to_string(n - 1));
    EXPECT_EQ(ini.ReadString("S", "k1", "-"), "-");
    // A mere prefix of existing keys must not match, nor may the number just past the last key.
    EXPECT_EQ(ini.ReadString("S", "K", "-"), "-");
    EXPECT_EQ(ini.ReadString("S", "K" + std::to_string(n), "-"), "-");
    EXPECT_TRUE(ini.ValueExists("S", "K2"));
    EXPECT_FALSE(ini.ValueExists("S", "K9999"));
    EXPECT_EQ(ini.ReadString("T", "K1", "-"), "t");
    const auto keys = ini.ReadSection("S");
    ASSERT_EQ(keys.size(), size_t(n) + 1);
    EXPECT_EQ(keys.front(), "K" + std::to_string(n - 1));
    EXPECT_EQ(keys.back(), "K1");
  }
}

TEST(SkinDescription, InheritanceDefaultsAndStates) {
  TkSkinManager M;
  ASSERT_EQ(LoadStoredSkin(M,
                           "[GLOBALINFO]\nVERSION=8\nTITLEHEIGHT=0\n"
                           "[SPEEDBUTTON]\nCOLOR=255\nHOTCOLOR=65280\nFONTCOLOR=1\nGLOW=2\nFADINGENABLED=true\n"
                           "[SPEEDBUTTON_SMALL]\nPARENTCLASS=SPEEDBUTTON\n"
                           "[ONE]\nSTATES=1\nCOLOR=5\nHOTCOLOR=7\nFADINGENABLED=yes\n"
                           "[GRAD]\nGRADIENTDATA=N/A\nGRADIENTPERCENT=50\n"
                           "[SHORT]\nGRADIENTDATA=x\nGRADIENTPERCENT=50\n"
                           "[A]\nPARENTCLASS=B\n[B]\nPARENTCLASS=A\n"),
            "");
  // A title height of 0 counts as not given and becomes 30, and the maximum follows it.
  EXPECT_EQ(M.SkinData().TitleHeight, 30);
  EXPECT_EQ(M.SkinData().MaxTitleHeight, 30);
  // The child gives only its parent's name; colour, hot colour, glow and fading all come from
  // there.
  const auto& child = Section(M, "SPEEDBUTTON_SMALL");
  EXPECT_EQ(child.ParentClass, "SPEEDBUTTON");
  EXPECT_EQ(child.Color, 255);
  EXPECT_EQ(child.Props[1].Color, 65280);
  EXPECT_EQ(child.Glow, 2);
  EXPECT_TRUE(child.FadingEnabled);
  const auto& one = Section(M, "ONE");
  EXPECT_EQ(one.Props[1].Color, 5);  // the hot colour is ignored with one state
  EXPECT_FALSE(one.FadingEnabled);
  EXPECT_EQ(Section(M, "GRAD").GradientPercent, 50);  // "N/A" is long enough to be parsed (no groups)
  EXPECT_TRUE(Section(M, "GRAD").GradientArray.empty());
  // "x" is too short to be gradient data, so the percentage written beside it is dropped to 0.
  EXPECT_EQ(Section(M, "SHORT").GradientPercent, 0);
  // A circle of parents ends as "not found": defaults, and the load finishes.
  EXPECT_EQ(Section(M, "A").Color, 0xFFFFFF);
  // The search along the parents must end although A and B name each other; without a stop it
  // would go round for ever.
  EXPECT_EQ(M.FindMaskInherited(M.FindSectionIndex("A"), "A", "BORDERSMASK"), -1);
}

// Numbers of a section outside what they can mean are brought into their range: a count of states
// within 1..MaxSectionStates, percentages, a free-form source rectangle; every state of such a section paints.
TEST(SkinDescription, NumbersOutsideTheirRangeAreBroughtIntoIt) {
  // -1 is the description's "not given": the default of 3.
  const std::pair<const char*, int> cases[] = {{"-2147483648", 1}, {"-1", 3}, {"0", 1},  {"1", 1},
                                               {"16", 16},          {"17", 16}, {"2147483647", 16}};
  for (const auto& [text, states] : cases) {
    TkSkinManager M;
    ASSERT_EQ(LoadStoredSkin(M, std::string("[GLOBALINFO]\nVERSION=8\n[X]\nCOLOR=255\nSTATES=") + text + "\n"), "") << text;
    EXPECT_EQ(Section(M, "X").States, states) << text;
    TkBitmap32 parent(20, 10, 0xFF808080u), b(20, 10);
    // Asks for the first states, the last one, one past it and the largest int. Nothing is
    // compared: the painter has to cope with a state number beyond the section's count and return.
    for (int s : {0, 1, states - 1, states, std::numeric_limits<int>::max()})
      PaintSectionItem(M.FindSectionIndex("X"), "X", BuildCacheInfo(&parent, 0, 0), s, TRect(0, 0, 20, 10), TPoint(0, 0),
                       b, &M);
  }
  // Percentages come within 0..100, the free form's source rectangle within the fixed form's range.
  TkSkinManager M;
  ASSERT_EQ(LoadStoredSkin(M, "[GLOBALINFO]\nVERSION=8\n[P]\nTRANSPARENCY=2147483647\nIMAGEPERCENT=-5\n"
                              "GRADIENTDATA=255;0;100;0;0\nGRADIENTPERCENT=101\nHOTTRANSPARENCY=-2147483648\n"
                              "FREE=#X (2147483647,2,-2147483648,40) (3,1,2,5)\n"),
            "");
  const auto& p = Section(M, "P");
  // In the order of the list: the largest int becomes 100, -5 becomes 0, 101 becomes 100 and the
  // smallest int becomes 0.
  EXPECT_EQ(std::vector<int>({p.Transparency, p.ImagePercent, p.GradientPercent, p.HotTransparency}),
            std::vector<int>({100, 0, 100, 0}));
  const int mask = M.FindMaskInherited(M.FindSectionIndex("P"), "P", "FREE");
  ASSERT_GE(mask, 0);
  // The fixed form has four characters for a coordinate, which span -999 to 9999. The two extreme
  // numbers are cut to these ends, while 2 and 40 stay as written.
  EXPECT_EQ(M.ma()[size_t(mask)].SourceRect, TRect(9999, 2, -999, 40));
  TkBitmap32 parent(20, 10, 0xFF808080u), b(20, 10);
  PaintSectionItem(M.FindSectionIndex("P"), "P", BuildCacheInfo(&parent, 0, 0), 1, TRect(0, 0, 20, 10), TPoint(0, 0), b, &M);

  // skinshot's sheet of such a skin: one tile per state, at most MaxSectionStates in a row.
  skintest::TTempDir d;
  std::filesystem::create_directories(d.Path() + "/MANY");
  std::ofstream(d.Path() + "/MANY/Options.dat") << "[GLOBALINFO]\nVERSION=8\n[X]\nSTATES=2147483647\n";
  const std::string sheet = d.Path() + "/sheet.png";
  // Runs the built skinshot tool as a separate process, so it must be present in the tools folder;
  // 0 means that it succeeded.
  ASSERT_EQ(std::system((skintest::ToolsDir() + "/skinshot/skinshot " + d.Path() + "/MANY --sheet " + sheet).c_str()), 0);
  TPNGGraphic png;
  png.LoadFromString(skintest::ReadFile(sheet));
  // With a limit of 16 states the bound is 170 + 16 * 130 + 20 = 2270 pixels. A sheet laid out for
  // the number in the file would be far wider.
  EXPECT_LT(png.Bitmap.Width(), 170 + MaxSectionStates * 130 + 20);
}

TEST(SkinDescription, StrictKeysStopTheLoadAndKeepThePreviousSkin) {
  TkSkinManager M;
  // The skin to fall back on. Its name and colour 123 are checked after each failed load.
  ASSERT_EQ(LoadStoredSkin(M, "[GLOBALINFO]\nVERSION=8\n[BUTTON]\nCOLOR=123\n", {}, "good"), "");
  // Each text has one value that must stop the load: a word or a fraction where a whole number
  // belongs, a stray letter in a mask, a frame count of 0, a letter among gradient numbers.
  const char* bad[] = {"[GLOBALINFO]\nSHADOW1OFFSET=abc\n[X]\n",
                       "[GLOBALINFO]\nBICONCLOSEGLOW=1.5\n[X]\n",
                       "[X]\nBORDERSMASK=^00x0^0000^0010^0010^0001^0001^0001^0001^1^0^0^0\n",
                       "[X]\nBORDERSMASK=^0000^0000^0010^0010^0000^0000^0000^0000^0^0^0^0\n",  // frame count 0
                       "[X]\nGRADIENTDATA=1;2;x;0;0\n"};
  for (const char* text : bad) {
    std::vector<TkPackEntry> e{{"Options.dat", text}};
    M.InternalSkins.Add("bad", PackSkinEntries(e));
    std::string error;
    // The handler writes to this round's own string, so it is set anew before each load.
    M.OnShowError = [&](const std::string& T) { error = T; };
    M.SetSkinName("bad");
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(M.SkinName(), "good") << text;
    EXPECT_EQ(Section(M, "BUTTON").Color, 123) << text;  // the tables of the good skin are intact
    EXPECT_TRUE(M.SkinData().Active);
    // Takes the entry out again, so that the next round's "bad" is the only one stored under that
    // name.
    M.InternalSkins.Items.pop_back();
  }
}

TEST(SkinDescription, VersionWarningAndColourChanges) {
  TkSkinManager M;
  std::string warning;
  M.OnShowWarning = [&](const std::string& T) { warning = T; };
  // 8.99 must raise the warning, while plain 8 further down must not.
  std::vector<TkPackEntry> e{{"Options.dat", "[GLOBALINFO]\nVERSION=8.99\n[S]\nCOLOR=255\n"}};
  M.InternalSkins.Add("w", PackSkinEntries(e));
  M.SetSkinName("w");
  EXPECT_FALSE(warning.empty());
  warning.clear();
  ASSERT_EQ(LoadStoredSkin(M, "[GLOBALINFO]\nVERSION=8\n[S]\nCOLOR=255\nFONTCOLOR=-1\n"), "");
  EXPECT_TRUE(warning.empty());
  ASSERT_TRUE(M.SkinData().Active);
  M.SetHueOffset(120);
  // Colours keep red in the low byte, so 255 is pure red; a turn of 120 degrees makes it pure
  // green.
  EXPECT_EQ(Section(M, "S").Color, 0x00FF00);
  EXPECT_TRUE(M.SkinData().Active) << "the reloaded skin stays the one in use";
  M.SetHueOffset(0);
  M.SetSaturation(101);  // 101 mod 101 = 0: nothing changes
  // Back to the exact 255: changes are worked out from the skin's own colours after a reload, not
  // piled on the last result.
  EXPECT_EQ(Section(M, "S").Color, 255);
  M.SetSaturation(-100);
  // Without saturation each channel becomes the mean of the three: (255 + 0 + 0) / 3 = 85, or
  // 0x55.
  EXPECT_EQ(Section(M, "S").Color, 0x555555);
}

TEST(SkinMasks, ImageValuesAreReadAtTheirFixedPositions) {
  TkSkinManager M;
  const std::string master = skintest::MakeBmp(200, 200, 0x808080);
  ASSERT_EQ(LoadStoredSkin(M,
                           "[GLOBALINFO]\nVERSION=8\nMASTERBITMAP=MASTER.BMP\n"
                           "[TOOLBUTTON]\nBORDERSMASK=^0000^0147^0063^0189^0007^0007^0007^0007^3^1^4^1\n"
                           "GLYPHMASK=@0147@0029@0195@0042@3@0\nPATTERN=~0121~0145~0126~0155~10~1\n"
                           "THIRDS=^0000^0000^0090^0060^0000^0000^0000^0000^3^1^0^0\n"
                           "FREE=#X (10,20,30,40) (3,1)\n"
                           "OWN=!BUTTONHUGE.BMP!3!1!0!0032!0032!0032!0032!0\n"
                           "MIXED=!ButtonHuge.BMP!3!1!0!0032!0032!0032!0032!0\n",
                           {{"MASTER.BMP", master}, {"ButtonHuge.bmp", skintest::MakeBmp(96, 64, 0x808080)}}),
            "");
  // Searches by key alone, which is enough because one section holds the masks and no key occurs
  // twice.
  auto mask = [&](const char* key) -> const TkMaskData& {
    for (const auto& m : M.ma())
      if (m.KeyName == key) return m;
    // Static, so that the reference returned after a recorded failure stays valid.
    static TkMaskData none;
    ADD_FAILURE() << key;
    return none;
  };
  const auto& b = mask("BORDERSMASK");
  // The four numbers are left, top, right and bottom edges, not a position and a size.
  EXPECT_EQ(b.SourceRect, TRect(0, 147, 63, 189));
  EXPECT_EQ(b.ML + b.MT + b.MR + b.MB, 28);
  EXPECT_EQ(b.FrameCount, 3);
  EXPECT_EQ(b.MaskRows, 1);
  // The last four fields of "^" are frames, mask rows, piece mode and slice width: 3, 1, 4, 1.
  EXPECT_EQ(b.PieceMode, 4);
  EXPECT_EQ(b.SliceWidth, 1);
  // The leading sign decides the kind: "^" gives 0, "~" gives 1 and "@" gives 2.
  EXPECT_EQ(b.ImageKind, 0);
  const auto& g = mask("GLYPHMASK");
  EXPECT_EQ(g.SourceRect, TRect(147, 29, 195, 42));
  EXPECT_EQ(g.FrameCount, 3);
  EXPECT_EQ(g.ImageKind, 2);
  const auto& p = mask("PATTERN");
  EXPECT_EQ(p.PieceMode, 10);
  EXPECT_EQ(p.MaskRows, 1);
  EXPECT_EQ(p.ImageKind, 1);
  const auto& t = mask("THIRDS");
  // Margins of 0 are replaced by thirds of one frame. Width: 90 / 3 frames = 30, a third is 10.
  // Height: 60 over image and mask row = 30, a third is 10.
  EXPECT_EQ(t.ML, 10);
  EXPECT_EQ(t.MR, 10);
  EXPECT_EQ(t.MT, 10);
  EXPECT_EQ(t.MB, 10);
  const auto& f = mask("FREE");
  EXPECT_EQ(f.SectionName, "TOOLBUTTON");
  EXPECT_EQ(f.SourceRect, TRect(10, 20, 30, 40));
  // The second group gives frames and piece mode, here 3 and 1.
  EXPECT_EQ(f.FrameCount, 3);
  EXPECT_EQ(f.PieceMode, 1);
  const auto& o = mask("OWN");
  // The name in capitals finds the packed entry although that was stored as ButtonHuge.bmp; the
  // image then has a bitmap of its own instead of a part of the master.
  ASSERT_TRUE(o.OwnBitmap);
  EXPECT_EQ(o.ML, 32);
  EXPECT_EQ(o.PieceMode, 0);
  EXPECT_EQ(M.FindMaskExact("TOOLBUTTON", "MIXED"), -1);  // mixed case names no packed entry
  TkMaskData h;
  h.SourceRect = TRect(0, 0, 10, 30);
  h.MaskRows = 1;
  // The image shares the height with its mask rows: 30 / (1 + 1) = 15, and with two rows 30 / (2 +
  // 1) = 10.
  EXPECT_EQ(MaskImageHeight(h), 15);
  h.MaskRows = 2;
  EXPECT_EQ(MaskImageHeight(h), 10);
}

TEST(SkinMasks, CornerKindFindsMagentaInTheCorners) {
  TkSkinManager M;
  // One magenta pixel at (0, 0): it lies in a corner of A's rectangle, and outside the one that B
  // and BUTTON_HUGE share.
  const std::string master = skintest::MakeBmp(30, 10, 0x808080, {{0, 0, 0xFF00FF}});
  ASSERT_EQ(LoadStoredSkin(M,
                           "[GLOBALINFO]\nMASTERBITMAP=MASTER.BMP\n"
                           "[A]\nBORDERSMASK=^0000^0000^0010^0010^0003^0003^0003^0003^1^0^0^0\n"
                           "[B]\nBORDERSMASK=^0010^0000^0020^0010^0003^0003^0003^0003^1^0^0^0\n"
                           "[BUTTON_HUGE]\nBORDERSMASK=^0010^0000^0020^0010^0003^0003^0003^0003^1^0^0^0\n",
                           {{"MASTER.BMP", master}}),
            "");
  EXPECT_EQ(M.ma()[size_t(M.FindMaskExact("A", "BORDERSMASK"))].CornerKind, 1);
  EXPECT_EQ(M.ma()[size_t(M.FindMaskExact("B", "BORDERSMASK"))].CornerKind, 0);
  // Same rectangle and margins as B, yet the kind is 2: for this section the name decides, not the
  // pixels.
  EXPECT_EQ(M.ma()[size_t(M.FindMaskExact("BUTTON_HUGE", "BORDERSMASK"))].CornerKind, 2);
  // The master bitmap: magenta is the key word, every other pixel opaque.
  EXPECT_EQ(M.MasterBitmap().At(0, 0), KeyPixel);
  EXPECT_EQ(M.MasterBitmap().At(1, 0), 0xFF808080u);
}

TEST(SkinLookUp, SectionsAndMasksFollowParents) {
  TkSkinManager M;
  ASSERT_EQ(LoadStoredSkin(M,
                           "[GLOBALINFO]\nVERSION=8\n"
                           "[SPEEDBUTTON]\nBORDERSMASK=^0000^0000^0009^0003^0001^0001^0001^0001^3^0^0^0\n"
                           "PATTERN=^0000^0000^0009^0003^0001^0001^0001^0001^3^0^0^0\n"
                           "[SPEEDBUTTON_SMALL]\nPARENTCLASS=SPEEDBUTTON\n"
                           "[SPLITTER]\nPARENTCLASS=SPEEDBUTTON_SMALL\n"
                           "[TABBOTTOM]\nBORDERSMASK=^0000^0000^0009^0003^0001^0001^0001^0001^3^0^0^0\n"),
            "");
  EXPECT_GE(M.FindSectionIndex("SPEEDBUTTON"), 0);
  // Look-up does not fold case; callers must pass the name as the skin writes it.
  EXPECT_EQ(M.FindSectionIndex("speedbutton"), -1);
  const int splitter = M.FindSectionIndex("SPLITTER");
  // Found two parents up, through SPEEDBUTTON_SMALL, and it is the same table entry, not a copy.
  EXPECT_EQ(M.FindMaskInherited(splitter, "SPLITTER", "BORDERSMASK"), M.FindMaskExact("SPEEDBUTTON", "BORDERSMASK"));
  // The inherited mask is already resolved in the section after loading, so painting can use the
  // index directly.
  EXPECT_EQ(Section(M, "SPLITTER").FrameMaskIndex, M.FindMaskExact("SPEEDBUTTON", "BORDERSMASK"));
  EXPECT_EQ(M.FindTextureInherited(splitter, "SPLITTER", "PATTERN"), -1);  // a "^" mask is no texture
  EXPECT_EQ(M.ConstData.TabIndexes[0], -1);
  // TABBOTTOM is the only tab section in this skin and fills slot 1; slot 0 stays at -1.
  EXPECT_GE(M.ConstData.TabMasks[1], 0);
  EXPECT_GE(M.ConstData.GlobalInfoIndex, 0);
}

TEST(SkinLookUp, EmptySkinAndColourFallbacks) {
  TkSkinManager M;
  M.SetActive(false);
  // Without a skin the cached indexes must be -1, since any other value would point into empty
  // tables.
  EXPECT_EQ(M.ConstData.GlobalInfoIndex, -1);
  EXPECT_EQ(M.ConstData.CheckMasks[0], -1);
  EXPECT_EQ(M.GlobalSectionFontColor(), 0xFF00FF);
  EXPECT_EQ(M.SkinInfo(), "N/A");
  TkSkinManager N;
  // 16711935 is 0xFF00FF, magenta, which does not count as a real selection colour; the system
  // highlight is used in its place.
  ASSERT_EQ(LoadStoredSkin(N, "[GLOBALINFO]\nVERSION=8\n[SELECTION]\nCOLOR=16711935\n[MENUITEM]\nSTATES=2\n"), "");
  EXPECT_EQ(N.SelectionColor(false), clHighlight);
  EXPECT_EQ(N.SkinInfo(), "8");
}

TEST(SkinManager, SourcesAndNames) {
  skintest::TTempDir d;
  TkSkinManager M;
  std::string error;
  M.OnShowError = [&](const std::string& T) { error = T; };
  // The three sources hold different colours, 1 stored, 2 packed and 3 in a folder, so the colour
  // read tells which one was loaded.
  M.InternalSkins.Add("Stored", PackSkinEntries({{"Options.dat", "[GLOBALINFO]\nVERSION=8\n[FROM]\nCOLOR=1\n"}}));
  M.SetSkinDirectory(d.Path());
  // No packed file, no folder: the first stored skin, and the name follows it.
  M.SetSkinName("Missing");
  EXPECT_EQ(M.SkinName(), "Stored");
  EXPECT_EQ(Section(M, "FROM").Color, 1);
  // A packed file wins over a stored skin; ".KSZ" in capitals is dropped from the name.
  skintest::WriteFile(d.Path() + "/Blue.ksz",
                      PackSkinEntries({{"Options.dat", "[GLOBALINFO]\nVERSION=8\n[FROM]\nCOLOR=2\n"}}));
  M.SetSkinName("Blue.KSZ");
  EXPECT_EQ(M.SkinName(), "Blue");
  EXPECT_EQ(Section(M, "FROM").Color, 2);
  EXPECT_TRUE(M.LoadedFromPacked);
  // A folder skin.
  skintest::WriteFile(d.Path() + "/Green/Options.dat", "[GLOBALINFO]\nVERSION=8\n[FROM]\nCOLOR=3\n");
  M.SetSkinName("Green");
  EXPECT_EQ(Section(M, "FROM").Color, 3);
  EXPECT_FALSE(M.LoadedFromPacked);
  // None of the loads so far may report an error, not even the fallback from "Missing".
  EXPECT_EQ(error, "");
  std::string first;
  // Mode 2 lists packed files, folders and stored skins together by name; mode 0 leaves out the
  // packed Blue.
  const auto all = M.ListAvailableSkins(2, first);
  EXPECT_EQ(all, (std::vector<std::string>{"Blue", "Green", "Stored"}));
  const auto folders = M.ListAvailableSkins(0, first);
  EXPECT_EQ(folders, (std::vector<std::string>{"Green", "Stored"}));
  // Inactive: only the name changes; activating loads it.
  M.SetActive(false);
  M.SetSkinName("Blue");
  // Switching off empties the tables, and choosing a name while inactive must not fill them.
  EXPECT_TRUE(M.gd().empty());
  M.SetActive(true);
  EXPECT_EQ(Section(M, "FROM").Color, 2);
}

TEST(SkinManager, RelativeDirectoryMeansOneFolderForPackedAndFolderSkins) {
  skintest::TTempDir d;
  // The application folder is shared by all managers, so it is set back at the end, or later tests
  // would resolve relative paths in this temporary folder.
  TkSkinManager::SetAppFolder(d.Path());
  skintest::WriteFile(d.Path() + "/skins/Red.ksz", PackSkinEntries({{"Options.dat", "[FROM]\nCOLOR=9\n"}}));
  skintest::WriteFile(d.Path() + "/skins/Plain/Options.dat", "[FROM]\nCOLOR=8\n");
  TkSkinManager M;
  // Relative to the application folder; the packed Red and the folder Plain must both be found
  // through it.
  M.SetSkinDirectory("skins");
  M.SetSkinName("Red");
  EXPECT_EQ(Section(M, "FROM").Color, 9);
  M.SetSkinName("Plain");
  EXPECT_EQ(Section(M, "FROM").Color, 8);
  TkSkinManager::SetAppFolder("");
}

TEST(SkinManager, EmptyStoredSkinAndBrokenFilesNeverCrash) {
  skintest::TTempDir d;
  TkSkinManager M;
  std::string error;
  M.OnShowError = [&](const std::string& T) { error = T; };
  M.SetSkinDirectory(d.Path());
  // A stored skin without bytes counts as missing: no skin, manager inactive.
  M.InternalSkins.Add("Empty", "");
  M.SetSkinName("Empty");
  // With no usable source left the manager switches itself off instead of keeping half a skin.
  EXPECT_FALSE(M.Active());
  EXPECT_TRUE(M.gd().empty());
  // A broken packed file: message, previous skin kept.
  TkSkinManager N;
  // N needs a working skin first, so that both failures below have a name and a colour to keep.
  ASSERT_EQ(LoadStoredSkin(N, "[FROM]\nCOLOR=4\n", {}, "Good"), "");
  N.SetSkinDirectory(d.Path());
  skintest::WriteFile(d.Path() + "/Broken.ksz", "KSzf\x01\x00\x00\x00garbage");
  std::string nerr;
  N.OnShowError = [&](const std::string& T) { nerr = T; };
  N.SetSkinName("Broken");
  EXPECT_FALSE(nerr.empty());
  EXPECT_EQ(N.SkinName(), "Good");
  EXPECT_EQ(Section(N, "FROM").Color, 4);
  // A packed file without a description.
  skintest::WriteFile(d.Path() + "/NoText.ksz", PackSkinEntries({{"A.BMP", "x"}}));
  // Cleared so that the message from Broken cannot pass for the one expected from NoText.
  nerr.clear();
  N.SetSkinName("NoText");
  EXPECT_FALSE(nerr.empty());
  EXPECT_EQ(N.SkinName(), "Good");
}

}  // namespace

TEST(SkinMenuSupport, DefaultsLoadedNameAndPublishedProperties) {
  TkSkinManager M;
  // The options object is part of the manager and is reached by reference; it is not created
  // separately.
  TkcMenuSupport& S = M.MenuSupport;
  EXPECT_FALSE(S.UseExtraLine());
  EXPECT_EQ(S.ExtraLineWidth(), 32);
  EXPECT_EQ(S.AlphaBlend(), 255);
  ASSERT_NE(S.ExtraLineFont(), nullptr);
  EXPECT_EQ(S.IcoLineSkin(), "");
  // A layout sets the options by name; the font is copied, not taken.
  M.BeginLoading();
  // Goes through the published name as a stored layout would, so renaming a property breaks this
  // even if the C++ accessors still fit.
  SetPropValue(&S, "UseExtraLine", Variant(true));
  SetPropValue(&S, "ExtraLineWidth", Variant(int32_t(40)));
  SetPropValue(&S, "AlphaBlend", Variant(int32_t(200)));
  TFont F;
  F.SetSize(14);
  SetObjectProp(&S, "ExtraLineFont", &F);
  M.Loaded();
  EXPECT_TRUE(S.UseExtraLine());
  EXPECT_EQ(S.ExtraLineWidth(), 40);
  EXPECT_EQ(S.AlphaBlend(), 200);
  // The object keeps a font of its own and takes over only the contents; F is a local that dies
  // with the test.
  EXPECT_NE(S.ExtraLineFont(), &F);
  EXPECT_EQ(S.ExtraLineFont()->Size(), 14);
  EXPECT_EQ(GetObjectProp(&S, "ExtraLineFont"), S.ExtraLineFont());
  // An empty icon-column section becomes "ICOLINE" when loading ends; a set one stays.
  EXPECT_EQ(S.IcoLineSkin(), "ICOLINE");
  TkSkinManager N;
  N.BeginLoading();
  SetPropValue(&N.MenuSupport, "IcoLineSkin", Variant(std::string("MYCOLUMN")));
  N.Loaded();
  EXPECT_EQ(N.MenuSupport.IcoLineSkin(), "MYCOLUMN");
}

TEST(SkinAppIcons, SmallAndLargeFromTheProgramIcon) {
  ASSERT_NE(AppSmallIcon(), nullptr);
  ASSERT_NE(AppLargeIcon(), nullptr);
  EXPECT_EQ(AppSmallIcon()->Width(), 16);
  EXPECT_EQ(AppSmallIcon()->Height(), 16);
  EXPECT_EQ(AppLargeIcon()->Width(), 32);
  EXPECT_EQ(AppLargeIcon()->Height(), 32);
  EXPECT_NE(AppSmallIcon()->Handle(), nullptr);
  FreeAppIcons();
  // Freed icons are not made again on request, so whatever asks for them later in this process
  // gets null.
  EXPECT_EQ(AppSmallIcon(), nullptr);
  EXPECT_EQ(AppLargeIcon(), nullptr);
}
