// The suite's small helpers.
#include <gtest/gtest.h>

#include "skin/core/skin_effects.h"
#include "skin/core/suite_message.h"
#include "skin/core/suite_utils.h"

using namespace skin;

namespace {

TEST(SuiteUtils, NumbersAndHexText) {
  EXPECT_EQ(HexTextToInt64("1fh"), 31);
  EXPECT_EQ(HexTextToInt64("FF"), 255);
  EXPECT_EQ(HexTextToInt64(""), 0);
  // One bad digit voids the whole text: the valid leading 1 is not kept.
  EXPECT_EQ(HexTextToInt64("1G"), 0);
  // The whole text is read, whatever its length.
  EXPECT_EQ(HexTextToInt64(std::string(255, '0') + "1"), 1);
  EXPECT_EQ(HexTextToInt64(std::string(255, '0') + "G"), 0);
  // The bounds may come in either order: 10 and 1 span 1 to 10, and the ends count as inside.
  EXPECT_EQ(ClampInt(5, 10, 1), 10);
  EXPECT_TRUE(IsBetween(5, 10, 1));
  EXPECT_TRUE(IsBetween(10, 10, 1));
  EXPECT_EQ(RectWidth(TRect(10, 0, 5, 0)), -5);
  EXPECT_EQ(RectWidth(TRect(10, 0, 5, 0), true), 0);
  // The right edge is exclusive, so a rectangle starting at x = 10 only touches the one that ends
  // there.
  EXPECT_FALSE(RectOverlapsArea(TRect(0, 0, 10, 10), TRect(10, 0, 20, 10)));
  EXPECT_TRUE(RectInsideRect(TRect(0, 0, 10, 10), TRect(0, 0, 10, 10)));
  long double v = 0;
  EXPECT_TRUE(TryParseFloatText("1.5e3", v));
  EXPECT_EQ(v, 1500);
  EXPECT_FALSE(TryParseFloatText(" 1", v));
  EXPECT_EQ(GroupThousands("123", true), "123");
  EXPECT_EQ(GroupThousands("1234", true), "1 234");
  // Groups of three are counted leftwards from the decimal point, leaving the sign and the
  // fraction as they are.
  EXPECT_EQ(GroupThousands("-1234567.891", true), "-1 234 567.891");
  EXPECT_EQ(GroupThousands("-1234567.891", false), "-1234567.891");
}

TEST(SuiteUtils, WordsAndText) {
  EXPECT_EQ(WordCount("..a..b.", "."), 2);
  EXPECT_EQ(ExtractWord(1, "name.ext", "."), "name");
  EXPECT_EQ(FindWordStart(3, "a b", " "), 0);
  // Matches are taken from the left without overlapping: the first two letters become b and the
  // third is left over.
  EXPECT_EQ(ReplaceAllText("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
  EXPECT_EQ(RemoveCharFromText("a b c", ' '), "abc");
  EXPECT_EQ(AddTrailingBackslash(""), "");
  // A backslash already at the end is turned into a slash, not followed by a second separator.
  EXPECT_EQ(AddTrailingBackslash("a\\"), "a/");
  EXPECT_EQ(AddTrailingBackslash("/skins"), "/skins/");
}

TEST(SuiteUtils, IniSectionsInMemory) {
  // x=1 is dropped because no section is open yet, and so are the comment and the empty line. [B
  // lacks its closing bracket, so it is an ordinary line and z=2 still belongs to A.
  const auto s = SplitIniSections({"x=1", "[A]", ";c", "k=v", "[B", "z=2", "", "[C]", "n=0x1F", "h=$1F", "bad=q"});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].Name, "A");
  EXPECT_EQ(s[0].Lines, (std::vector<std::string>{"k=v", "[B", "z=2"}));
  EXPECT_EQ(ReadSectionString(s, "A", "d", "K"), "v");  // keys without regard to case
  EXPECT_EQ(ReadSectionString(s, "a", "d", "k"), "d");  // sections exact
  EXPECT_EQ(ReadSectionInteger(s, "C", 7, "n"), 31);
  EXPECT_EQ(ReadSectionInteger(s, "C", 7, "h"), 31);
  EXPECT_EQ(ReadSectionInteger(s, "C", 7, "bad"), 7);
  EXPECT_EQ(ReadSectionInteger(s, "C", 7, "missing"), 7);
}

TEST(SuiteConstants, ListsCaptionsAndMessages) {
  ThirdPartyList l;
  std::array<std::vector<std::string>, ThirdPartyCount> lists;
  LoadThirdPartyLists(l, lists, false);
  EXPECT_EQ(lists[1], std::vector<std::string>{"TButton"});
  // An empty list is held as a single space, which is also what setting an empty text gives below.
  EXPECT_EQ(lists[0], std::vector<std::string>{" "});
  l.Set(1, "TkButton");
  l.Set(0, "");
  LoadThirdPartyLists(l, lists, false);
  EXPECT_EQ(lists[1], std::vector<std::string>{"TkButton"});
  EXPECT_EQ(l.Get(0), " ");
  EXPECT_EQ(SuiteCaption(58976), "Закрыть");
  EXPECT_EQ(SuiteCaption(58923), "Неверная дата");
  EXPECT_EQ(SuiteWParam(scSkinLoaded), 0x10000u);
  // The extra value 5 must not leak into the sub-command read back.
  EXPECT_EQ(SuiteSubCommand(SuiteWParam(scAskBgInfo, 5)), scAskBgInfo);
  // Only exactly 1 means yes; other non-zero answers do not.
  EXPECT_FALSE(SuiteFlag(2));
  EXPECT_FALSE(SuiteFlag(-1));
  EXPECT_TRUE(SuiteFlag(1));
  TkcAnimEffects a;
  EXPECT_FALSE(a.BlendOnMoving.Active);
  EXPECT_TRUE(a.FormShow.Active);
  EXPECT_EQ(a.SkinChanging.Time, 100);
  SetLayeredWindowsAvailable(false);
  TkcSkinEffects e(nullptr);
  EXPECT_FALSE(e.AllowGlowing());
}

}  // namespace

#include "skin/core/skin_text.h"

namespace {

TEST(SkinText, CutTextToWidth) {
  // Ten pixels per character (code point).
  auto width = [](const std::string& s) {
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte Cyrillic
    // letter counts once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n * 10;
  };
  EXPECT_EQ(CutTextToWidth("Заголовок", 0, width), "");
  EXPECT_EQ(CutTextToWidth("Заголовок", 90, width), "Заголовок");
  // 60 holds six characters: the three dots take 30, which leaves room for three letters.
  EXPECT_EQ(CutTextToWidth("Заголовок", 60, width), "Заг...");
  // The dots alone take 30 of 35 and the remaining 5 hold no letter, so the result is empty
  // instead of bare dots.
  EXPECT_EQ(CutTextToWidth("abcdef", 35, width), "");
}

}  // namespace
