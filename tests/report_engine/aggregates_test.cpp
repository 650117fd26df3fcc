/*
 * Checks report aggregates by preparing small reports and comparing the text their memos print.
 * The engine tests build a data set and a master band over it, put aggregate calls in a footer
 * memo, run Prepare and read the result with TextsOf. The last test needs no report: it calls the
 * argument splitter and the kind lookup directly.
 */
#include "report_engine/engine_fixture.h"

namespace {

// Totals in a footer over one data band whose field V takes the values of each case.
TEST_F(EngineTest, FooterTotalsOverFieldValues) {
  struct TCase {
    const char* Name;
    // One entry per record, so the vector's length also sets the number of rows.
    std::vector<Variant> Values;
    const char* Call;
    const char* Expected;
  } Cases[] = {
      {"sum", {Variant(int32_t(1)), Variant(int32_t(2)), Variant(int32_t(3))}, "SUM(<Points.\"V\">)", "6"},
      {"min skips Null", {Variant(int32_t(5)), Variant::MakeNull(), Variant(int32_t(3))}, "MIN(<Points.\"V\">)", "3"},
      {"max", {Variant(int32_t(5)), Variant(int32_t(9)), Variant(int32_t(3))}, "MAX(<Points.\"V\">)", "9"},
      {"avg ignores Null", {Variant(int32_t(4)), Variant::MakeNull(), Variant(int32_t(8))}, "AVG(<Points.\"V\">)", "6"},
      {"avg of nothing", {Variant::MakeNull(), Variant::MakeNull()}, "AVG(<Points.\"V\">)", "0"},
      {"booleans count as 1", {Variant(true), Variant(false), Variant(true), Variant(true)}, "SUM(<Points.\"V\">)", "3"},
      {"count", {Variant(int32_t(0)), Variant(int32_t(0))}, "COUNT(Master1)", "2"},
  };
  for (const TCase& C : Cases) {
    // Each case builds its own Points, Master1 and Footer1, so the fixture is renewed; tearing
    // down first keeps the calls paired with those the test framework makes around the body.
    TearDown();
    SetUp();
    // Nulls must reach the aggregates as Null: 4, Null, 8 averages to 12 / 2 = 6, where a Null
    // counted as zero would give 12 / 3 = 4.
    Report->EngineOptions()->ConvertNulls = false;
    std::vector<Variant> Values = C.Values;
    Records("Points", int(Values.size()), [Values](int Rec, const std::string& F) {
      return F == "V" ? Values[size_t(Rec)] : Variant::MakeNull();
    });
    auto* D = Band<TrptMasterData>("Master1", 40, 20);
    D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
    auto* F = Band<TrptFooter>("Footer1", 70, 20);
    Memo(F, "Total", std::string("[") + C.Call + "]");
    ASSERT_TRUE(Prepare()) << C.Name;
    EXPECT_EQ(TextsOf("Total"), std::vector<std::string>{C.Expected}) << C.Name;
  }
}

TEST_F(EngineTest, CountOfAnInvisibleBandNeedsTheFlag) {
  Records("Points", 3);
  auto* D = Band<TrptMasterData>("Master1", 40, 20);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  D->SetVisible(false);
  auto* F = Band<TrptFooter>("Footer1", 70, 20);
  // Flag 1 takes in rows of a band that isn't visible.
  Memo(F, "Total", "[COUNT(Master1, 1)] [COUNT(Master1)]");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(TextsOf("Total"), std::vector<std::string>{"3 0"});
}

// A page-footer total restarts on every page; with the running-total flag it keeps growing.
TEST_F(EngineTest, PageFooterTotalsPerPageAndRunning) {
  // Fifty rows fill exactly two pages, enough to tell a restarted count from a running one.
  Records("Points", 50);
  auto* D = Band<TrptMasterData>("Master1", 40, 40);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  auto* PF = Band<TrptPageFooter>("PageFooter1", 200, 26);
  Memo(PF, "PageTotal", "[COUNT(Master1)] [COUNT(Master1, 2)]");
  ASSERT_TRUE(Prepare());
  // 1046.9 - 26 leaves 25 rows of 40 px per page.
  EXPECT_EQ(TextsOf("PageTotal"), (std::vector<std::string>{"25 25", "25 50"}));
}

TEST(AggregateParsing, ArgumentsSplitAtTopLevelCommas) {
  EXPECT_EQ(SplitAggregateArgs("[a], Band1, 2"), (std::vector<std::string>{"[a]", "Band1", "2"}));
  // Commas inside parentheses or quotes don't split.
  EXPECT_EQ(SplitAggregateArgs("f(1, 2), 'x,y'"), (std::vector<std::string>{"f(1, 2)", "'x,y'"}));
  // Surrounding spaces and letter case are ignored.
  EXPECT_EQ(AggregateKindOf(" avg "), akAvg);
  EXPECT_EQ(AggregateKindOf("Count"), akCount);
}

}  // namespace
