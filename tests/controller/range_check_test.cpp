// Permitted ranges from control hints, the tolerance and the arrow steps.
#include <gtest/gtest.h>

#include "controller/range_check.h"

using namespace controller;

TEST(RangeCheck, ParsesHints) {
  struct TCase { const char* Hint; bool Valid; long double Min, Max; const char* MinText; const char* MaxText; };
  const TCase Cases[] = {
      {"0,5/20,0", true, 0.5L, 20.0L, "0,5", "20,0"},
      {"-0,01/-0,99", true, 0.01L, 0.99L, "-0,01", "-0,99"},
      {"3/99", true, 3, 99, "3", "99"},
      {"1,005/2", true, 1.0L, 2, "1,005", "2"},  // rounded to two decimals, half to even
      {"20", false, 0, 0, "20", ""},
      {"abc/5", false, 0, 0, "abc", "5"},
      {"1/2/3", false, 0, 0, "1", "2/3"},
      {"", false, 0, 0, "", ""},
  };
  for (const auto& C : Cases) {
    TMinMax R = ParseHintRange(C.Hint);
    EXPECT_EQ(R.Valid, C.Valid) << C.Hint;
    EXPECT_EQ(R.MinText, C.MinText) << C.Hint;
    EXPECT_EQ(R.MaxText, C.MaxText) << C.Hint;
    if (C.Valid) {
      EXPECT_NEAR(double(R.Min), double(C.Min), 1e-9) << C.Hint;
      EXPECT_NEAR(double(R.Max), double(C.Max), 1e-9) << C.Hint;
    }
  }
}

TEST(RangeCheck, ToleranceAndBalloon) {
  struct TCase { const char* Hint; double V; bool In; };
  const TCase Cases[] = {{"0,5/20,0", 20.005, true}, {"0,5/20,0", 20.02, false}, {"0,5/20,0", 0.495, true},
                         {"0,5/20,0", 0.48, false}, {"-0,01/-0,99", 0.05, true}, {"-0,01/-0,99", -0.05, false},
                         {"x/1", 0.5, false}};
  for (const auto& C : Cases) EXPECT_EQ(IsFieldInRange(C.V, C.Hint), C.In) << C.Hint << " " << C.V;
  // The deceleration's hint: the range checked is 0.01..0.99, and the texts say so (a balloon
  // "от -0,01 до -0,99" would refuse -0,3 while seeming to offer it).
  EXPECT_EQ(RangeBalloonText(ParseHintRange("-0,01/-0,99")),
            "Введено не допустимое значение\rДопустимый диапазон от 0,01 до 0,99");
  EXPECT_EQ(FormatValueHint("-0,01/-0,99", true), "Допустимое значение от 0,01 до 0,99");
}

TEST(RangeCheck, ArrowsMayGoOneStepBeyondThenStop) {
  auto Up = StepValueUp(99, 1, "3/99");
  ASSERT_TRUE(Up);
  EXPECT_EQ(*Up, 100);
  EXPECT_FALSE(IsFieldInRange(*Up, "3/99"));
  EXPECT_EQ(*StepValueUp(*Up, 1, "3/99"), 100);
  auto Down = StepValueDown(0.5, 0.1, "0,5/20,0");
  EXPECT_NEAR(*Down, 0.4, 1e-12);
  EXPECT_NEAR(*StepValueDown(*Down, 0.1, "0,5/20,0"), 0.4, 1e-12);
  EXPECT_EQ(*StepValueUp(1, 1, "3/99"), 3);     // raised to the minimum
  EXPECT_EQ(*StepValueDown(150, 1, "3/99"), 99);  // lowered to the maximum
  EXPECT_FALSE(StepValueUp(1, 1, "no range"));
}

TEST(RangeCheck, HoverHintTexts) {
  EXPECT_EQ(FormatValueHint("0,5/20,0", true), "Допустимое значение от 0,5 до 20,0");
  EXPECT_EQ(FormatValueHint("**Say*this", true), "Saythis");
  std::string From = "5,0";
  EXPECT_EQ(FormatValueHint("1/9", true, &From), "Допустимое значение от 5,0 до 9");
  EXPECT_FALSE(FormatValueHint("0,5/20,0", false));  // check boxes and buttons: never
  EXPECT_FALSE(FormatValueHint("", true));
  EXPECT_FALSE(FormatValueHint("от 1 до 5", true));
}
