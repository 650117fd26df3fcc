/*
 * Checks the outline tree kept in XML items and the dictionary that hands out short aliases.
 * TrptOutline works through a current item: adding an entry descends into it, LevelUp and
 * LevelRoot climb back, and reading and counting apply to the current item's children. Calls
 * therefore depend on the position left by earlier ones.
 */
#include "report/outline.h"

#include <gtest/gtest.h>

namespace {

TEST(OutlineTest, EntriesNestUntilLevelUpAndStopAtTheRoot) {
  TrptXMLItem Root;
  int Page = 0;
  // The page is asked for as an entry is added, so changing Page affects later entries only.
  TrptOutline O(nullptr, &Root, [&] { return Page; });
  O.LevelRoot();
  O.AddItem("Глава <1>", 10);
  O.AddItem("1.1", 20);  // a child of the first entry
  O.LevelUp();
  O.LevelUp();
  O.LevelUp();  // stays at the root
  Page = 2;
  O.AddItem("Chapter 2", 30);
  O.LevelRoot();
  ASSERT_EQ(O.Count(), 2);
  std::string Text;
  int P = -1, Top = -1;
  O.GetItem(0, Text, P, Top);
  EXPECT_EQ(Text, "Глава <1>");
  EXPECT_EQ(P, 0);
  EXPECT_EQ(Top, 10);
  O.GetItem(1, Text, P, Top);
  EXPECT_EQ(P, 2);
  EXPECT_EQ(O.LastItem(), Root.FindItem("outline")->Items(1));
  O.EnterItem(0);
  EXPECT_EQ(O.Count(), 1);
  EXPECT_THROW(O.EnterItem(5), EListError);

  // An entry without page and top leaves the caller's values.
  TrptXMLItem* Bare = O.CurrentItem->Add();
  Bare->Name = "item";
  Bare->SetProp("text", "bare");
  P = 7, Top = 8;
  O.GetItem(1, Text, P, Top);
  EXPECT_EQ(Text, "bare");
  EXPECT_EQ(P, 7);
  EXPECT_EQ(Top, 8);
}

TEST(OutlineTest, MoveItemsAfterShiftsOnlyTheNextSiblingsSubtree) {
  TrptXMLItem Root;
  TrptOutline O(nullptr, &Root, [] { return 3; });
  O.LevelRoot();
  O.AddItem("a", 100);
  O.LevelUp();
  O.AddItem("b", 200);
  O.AddItem("b.1", 250);
  O.LevelRoot();
  O.LevelRoot();
  O.AddItem("c", 300);
  TrptXMLItem* Outline = Root.FindItem("outline");
  // "b" goes to the next page at 40, a shift of 40 - 200 = -160, and its child follows: 250 - 160
  // = 90.
  O.MoveItemsAfter(Outline->Items(0), 40);
  auto Attr = [](TrptXMLItem* I) { return I->Prop("page") + "/" + I->Prop("top"); };
  EXPECT_EQ(Attr(Outline->Items(0)), "3/100");
  EXPECT_EQ(Attr(Outline->Items(1)), "4/40");
  EXPECT_EQ(Attr(Outline->Items(1)->Items(0)), "4/90");
  EXPECT_EQ(Attr(Outline->Items(2)), "3/300");
  O.MoveItemsAfter(Outline->Items(2), 0);  // the last: nothing
  O.MoveItemsAfter(nullptr, 0);
  EXPECT_EQ(Attr(Outline->Items(2)), "3/300");
}

TEST(DictionaryTest, NewAliasHalvesThenCounts) {
  struct Case {
    std::vector<std::string> Present;
    const char* Expected;
  } Cases[] = {
      {{}, "m1"},
      {{"m1", "m2", "m3", "m4", "m5"}, "m6"},
      {{"m10"}, "m1"},
      {{"m1", "m2", "m4", "m5"}, "m6"},  // the search starts at the largest step found
      {{"M1"}, "m2"},                    // letter case does not matter
  };
  for (const Case& C : Cases) {
    TrptDictionary D;
    for (const auto& A : C.Present) D.AddEntry(A, "Page0." + A, nullptr);
    // A gap is not necessarily filled: with 1, 2, 4 and 5 taken the answer is m6, not m3.
    EXPECT_EQ(D.NewAlias("m"), C.Expected);
  }
  TrptDictionary D;
  TObject Memo;
  std::string Alias;
  // The alias comes back through the third argument. Memo lives on the stack, so the dictionary
  // must not delete it.
  D.AddWithNewAlias("b", "Page0.Band1", Alias, &Memo);
  EXPECT_EQ(Alias, "b1");
  EXPECT_EQ(D.ObjectOf("B1"), &Memo);
  EXPECT_EQ(D.SourceNameOf("b1"), "Page0.Band1");
  EXPECT_EQ(D.ObjectOf("b2"), nullptr);
  EXPECT_EQ(D.SourceNameOf("b2"), "");
  D.Clear();
  EXPECT_EQ(D.ObjectOf("b1"), nullptr);
}

}  // namespace
