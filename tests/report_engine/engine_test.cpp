#include "report_engine/engine_fixture.h"

#include <pthread.h>

#include <functional>
#include <map>
#include <set>

#include "classlib/streams.h"
#include "report/shapes.h"

namespace {

constexpr long double kPrintable = 277 * 3.77953L;  // A4 less 10 mm margins

TEST_F(EngineTest, PageObjectsOutsideBandsPrintOncePerPageRun) {
  Memo(Page, "Caption", "Настройки [1+2]", 40, 20, 100);
  auto* Box = new TrptShapeView(Page);
  Box->SetName("Box1");
  Box->SetBounds(10, 100, 300, 50);
  Page->SetPageCount(3);
  Report->EngineOptions()->DestroyForms = true;  // the template is read back after the run
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 3);
  for (int P = 0; P < 3; ++P) {
    TrptComponent* Pg = Pages()->GetPage(P);
    ASSERT_EQ(Pg->Objects().size(), 2u) << P;
    TrptComponent* M = Pg->FindObject("Caption");
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(Trimmed(static_cast<TrptMemoView*>(M)->Text()), "Настройки 3");
    EXPECT_NEAR(double(M->Top()), 40, 1e-6);
    EXPECT_NEAR(double(M->Left()), 100, 1e-6);
    EXPECT_NEAR(double(Pg->FindObject("Box1")->Top()), 100, 1e-6);
  }
  // The template keeps its own text.
  EXPECT_EQ(Trimmed(static_cast<TrptMemoView*>(Report->FindObject("Caption"))->Text()), "Настройки [1+2]");
}

// A hidden object (the unticked mark of a printout) stays off the prepared page; visible ones
// beside it print.
TEST_F(EngineTest, HiddenObjectsAreNotCopiedToThePreparedPage) {
  auto* Shown = new TrptShapeView(Page);
  Shown->SetName("Shown");
  Shown->SetBounds(10, 10, 8, 8);
  auto* Hidden = new TrptShapeView(Page);
  Hidden->SetName("Hidden");
  Hidden->SetBounds(30, 10, 8, 8);
  Hidden->SetVisible(false);
  Memo(Page, "HiddenText", "нет", 40, 20, 100)->SetVisible(false);
  Memo(Page, "ShownText", "да", 70, 20, 100);
  ASSERT_TRUE(Prepare());
  TrptComponent* Pg = Pages()->GetPage(0);
  EXPECT_NE(Pg->FindObject("Shown"), nullptr);
  EXPECT_NE(Pg->FindObject("ShownText"), nullptr);
  EXPECT_EQ(Pg->FindObject("Hidden"), nullptr);
  EXPECT_EQ(Pg->FindObject("HiddenText"), nullptr);
}

TEST_F(EngineTest, EmptyPageWithoutDataBandsIsNotPrintedWhenPrintIfEmptyIsOff) {
  Memo(Page, "Caption", "x");
  Report->EngineOptions()->PrintIfEmpty = false;
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Pages()->Count(), 0);
}

TEST_F(EngineTest, DataBandsOverAUserDataSetWithHeaderFooterAndTotal) {
  Records("Points", 4, [](int Rec, const std::string& F) {
    return F == "V" ? Variant(int32_t((Rec + 1) * 10)) : Variant::MakeNull();
  });
  auto* H = Band<TrptHeader>("Header1", 10, 20);
  Memo(H, "HeadText", "Values");
  auto* D = Band<TrptMasterData>("Master1", 40, 20);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "[Line]: [Points.\"V\"]");
  auto* F = Band<TrptFooter>("Footer1", 70, 20);
  Memo(F, "Total", "[SUM(<Points.\"V\">)] [COUNT(Master1)] [AVG(<Points.\"V\">)]");
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 1);
  std::vector<TPrintedText> P = Printed();
  ASSERT_EQ(P.size(), 6u);
  EXPECT_EQ(P[0].Text, "Values");
  EXPECT_NEAR(double(P[0].Top), 0, 1e-6);
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(P[size_t(I + 1)].Text, std::to_string(I + 1) + ": " + std::to_string((I + 1) * 10));
    EXPECT_NEAR(double(P[size_t(I + 1)].Top), 20 + 20 * I, 1e-6);
  }
  EXPECT_EQ(P[5].Text, "100 4 25");
  EXPECT_NEAR(double(P[5].Top), 100, 1e-6);
}

TEST_F(EngineTest, PagesBreakWithHeadersFootersAndTwoPassTotals) {
  Records("Points", 60);
  Report->EngineOptions()->DoublePass = true;
  auto* PH = Band<TrptPageHeader>("PageHeader1", 0, 30);
  Memo(PH, "PageHead", "Head [Page#]");
  auto* D = Band<TrptMasterData>("Master1", 50, 40);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "[Points.\"N\"]");
  auto* PF = Band<TrptPageFooter>("PageFooter1", 200, 25);
  Memo(PF, "PageFoot", "[Page] / [TotalPages]");
  ASSERT_TRUE(Prepare());
  // 30 px header and 25 px footer leave room for 24 rows of 40 px on each page.
  int Expected = (60 + 23) / 24;
  ASSERT_EQ(Pages()->Count(), Expected);
  std::vector<std::string> Rows = TextsOf("Row");
  ASSERT_EQ(Rows.size(), 60u);
  for (int I = 0; I < 60; ++I) EXPECT_EQ(Rows[size_t(I)], std::to_string(I + 1));
  std::vector<std::string> Feet = TextsOf("PageFoot");
  ASSERT_EQ(int(Feet.size()), Expected);
  for (int I = 0; I < Expected; ++I) EXPECT_EQ(Feet[size_t(I)], std::to_string(I + 1) + " / " + std::to_string(Expected));
  for (const TPrintedText& T : Printed()) {
    if (T.Name == "PageFoot") {
      EXPECT_NEAR(double(T.Top), double(kPrintable - 25), 1e-6);
    }
    if (T.Name == "Row") {
      EXPECT_LE(double(T.Top + 40), double(kPrintable - 25) + 1e-6);
    }
    if (T.Name == "PageHead") {
      EXPECT_NEAR(double(T.Top), 0, 1e-6);
    }
  }
  EXPECT_EQ(TextsOf("PageHead").back(), "Head " + std::to_string(Expected));
}

TEST_F(EngineTest, GroupsPrintHeadersFootersAndTotalsPerGroup) {
  // Keys A A B C C C.
  const char* Keys = "AABCCC";
  Records("Points", 6, [&](int Rec, const std::string& F) {
    return F == "K" ? Variant(std::string(1, Keys[Rec])) : Variant::MakeNull();
  });
  auto* G = Band<TrptGroupHeader>("Group1", 10, 20);
  G->Condition = "Points.\"K\"";
  Memo(G, "GroupText", "Group [Points.\"K\"]");
  auto* D = Band<TrptMasterData>("Master1", 40, 20);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "[Points.\"N\"]");
  auto* GF = Band<TrptGroupFooter>("GroupFooter1", 70, 20);
  Memo(GF, "GroupTotal", "sum [SUM(<Points.\"N\">)] of [COUNT(Master1)]");
  ASSERT_TRUE(Prepare());
  std::vector<std::string> All;
  for (const TPrintedText& T : Printed()) All.push_back(T.Text);
  EXPECT_EQ(All, (std::vector<std::string>{"Group A", "1", "2", "sum 3 of 2", "Group B", "3", "sum 3 of 1",
                                           "Group C", "4", "5", "6", "sum 15 of 3"}));
}

TEST_F(EngineTest, GroupFooterHiddenForASingleRecordGroup) {
  const char* Keys = "ABB";
  Records("Points", 3, [&](int Rec, const std::string& F) {
    return F == "K" ? Variant(std::string(1, Keys[Rec])) : Variant::MakeNull();
  });
  auto* G = Band<TrptGroupHeader>("Group1", 10, 20);
  G->Condition = "Points.\"K\"";
  auto* D = Band<TrptMasterData>("Master1", 40, 20);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  auto* GF = Band<TrptGroupFooter>("GroupFooter1", 70, 20);
  GF->HideIfSingleDataRecord = true;
  Memo(GF, "GroupTotal", "[COUNT(Master1)]");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(TextsOf("GroupTotal"), std::vector<std::string>{"2"});
}

// Two data bands at the same position: both are linked and printed, in object order.
TEST_F(EngineTest, BandsAtTheSamePositionAreBothPrinted) {
  Records("Points", 2);
  Records("More", 3);
  auto* A = Band<TrptMasterData>("MasterA", 40, 20);
  A->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(A, "RowA", "a[Points.\"N\"]");
  auto* B = Band<TrptMasterData>("MasterB", 40, 20);
  B->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("More")));
  Memo(B, "RowB", "b[More.\"N\"]");
  ASSERT_TRUE(Prepare());
  std::vector<std::string> All;
  for (const TPrintedText& T : Printed()) All.push_back(T.Text);
  EXPECT_EQ(All, (std::vector<std::string>{"a1", "a2", "b1", "b2", "b3"}));
}

struct TTreeCase {
  const char* Name;
  std::function<void(EngineTest&)> Build;
  const char* Error;
};

class BandTreeErrors : public EngineTest {
public:
  using EngineTest::Band;
  using EngineTest::Records;
  using EngineTest::Page;
  using EngineTest::Report;
};

TEST_F(BandTreeErrors, MisplacedBandsStopTheRunWithTheirNames) {
  auto Data = [](BandTreeErrors& T, const char* Name, long double Top) {
    auto* D = T.Band<TrptMasterData>(Name, Top, 20);
    D->SetDataSet(static_cast<TrptDataSet*>(T.Report->FindObject("Points")));
    return D;
  };
  struct TCase {
    const char* Name;
    std::function<void(BandTreeErrors&)> Build;
    const char* Error;
  } Cases[] = {
      {"header below its band", [&](BandTreeErrors& T) { Data(T, "Master1", 10); T.Band<TrptHeader>("Header1", 50, 20); },
       "Unconnected header/footer Header1"},
      {"group without data band", [&](BandTreeErrors& T) { Data(T, "Master1", 10); T.Band<TrptGroupHeader>("Group1", 50, 20); },
       "No data band for the group Group1"},
      {"group footer without header", [&](BandTreeErrors& T) { Data(T, "Master1", 10); T.Band<TrptGroupFooter>("GroupFooter1", 50, 20); },
       "No group header for GroupFooter1"},
      {"detail above its master", [&](BandTreeErrors& T) { T.Band<TrptDetailData>("Detail1", 5, 20); Data(T, "Master1", 50); },
       "Incorrect band position: Detail1"},
  };
  for (const TCase& C : Cases) {
    TearDown();
    SetUp();
    Records("Points", 2);
    C.Build(*this);
    EXPECT_FALSE(Report->Prepare()) << C.Name;
    EXPECT_EQ(Report->Errors.Text(), std::string(C.Error) + "\r\n") << C.Name;
    EXPECT_EQ(Pages()->Count(), 0) << C.Name;
  }
}

// Pages on which no band can ever fit used to be made without end; the run is refused instead.
TEST_F(BandTreeErrors, APageWithoutRoomIsRefused) {
  struct TCase {
    const char* Name;
    std::function<void(BandTreeErrors&)> Build;
  } Cases[] = {
      {"footer taller than the page", [](BandTreeErrors& T) { T.Band<TrptPageFooter>("PageFooter1", 200, 2000); }},
      {"margins as high as the paper", [](BandTreeErrors& T) { T.Page->TopMargin = T.Page->BottomMargin = 150; }},
  };
  for (const TCase& C : Cases) {
    TearDown();
    SetUp();
    Records("Points", 5);
    auto* D = Band<TrptMasterData>("Master1", 620, 40);
    D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
    C.Build(*this);
    EXPECT_FALSE(Report->Prepare()) << C.Name;
    EXPECT_EQ(Report->Errors.Text(),
              "The page Page1 has no room for its bands: its margins, headers and footers take its whole height\r\n")
        << C.Name;
    EXPECT_LE(Pages()->Count(), 2) << C.Name;
  }
}

TEST_F(EngineTest, SameDataSetForPageAndBandIsRefused) {
  TrptUserDataSet* D = Records("Points", 2);
  Page->SetDataSet(D);
  Band<TrptMasterData>("Master1", 10, 20)->SetDataSet(D);
  EXPECT_FALSE(Report->Prepare());
  EXPECT_EQ(Report->Errors.Text(), "Cannot use the same dataset for Page.DataSet and Band.DataSet\r\n");
}

TEST_F(EngineTest, GrownTextShiftsTheObjectsBelowByTheirMode) {
  auto* B = Band<TrptReportTitle>("Title1", 0, 100);
  B->Stretched = true;
  TrptMemoView* Long = Memo(B, "Long", "1\n2\n3\n4\n5\n6", 0, 20, 0, 200);
  Long->StretchMode = smActualHeight;
  TrptMemoView* Always = Memo(B, "Always", "a", 40, 18, 0, 100);
  TrptMemoView* Never = Memo(B, "Never", "n", 40, 18, 120, 60);
  Never->ShiftMode = smDontShift;
  TrptMemoView* Aside = Memo(B, "Aside", "s", 40, 18, 300, 60);  // not below the grown text
  long double Grown = Long->CalcHeight() - 20;
  ASSERT_GT(Grown, 40);
  ASSERT_TRUE(Prepare());
  TrptComponent* Pg = Pages()->GetPage(0);
  EXPECT_NEAR(double(Pg->FindObject("Long")->Height()), double(20 + Grown), 1e-6);
  EXPECT_NEAR(double(Pg->FindObject("Always")->Top()), double(40 + Grown), 1e-6);
  EXPECT_NEAR(double(Pg->FindObject("Never")->Top()), 40, 1e-6);
  EXPECT_NEAR(double(Pg->FindObject("Aside")->Top()), 40, 1e-6);
  // The stretched band takes the height of its content.
  EXPECT_NEAR(double(Pg->FindObject("Title1")->Height()), double(40 + Grown + 18), 1e-6);
  (void)Always, (void)Aside;
}

TEST_F(EngineTest, ASplitBandContinuesItsTextOnTheNextPage) {
  std::string Lines;
  for (int I = 1; I <= 120; ++I) Lines += "line " + std::to_string(I) + "\n";
  auto* B = Band<TrptReportTitle>("Title1", 0, 20);
  B->Stretched = true;
  B->AllowSplit = true;
  TrptMemoView* M = Memo(B, "Long", Lines, 0, 20, 0, 300);
  M->StretchMode = smActualHeight;
  ASSERT_GT(M->CalcHeight(), kPrintable);
  ASSERT_TRUE(Prepare());
  ASSERT_GE(Pages()->Count(), 2);
  std::string All;
  for (const std::string& T : TextsOf("Long")) All += T + "\r\n";
  // Every line printed once, in order, over the pages.
  std::string Expected;
  for (int I = 1; I <= 120; ++I) Expected += "line " + std::to_string(I) + "\r\n";
  EXPECT_EQ(All, Expected);
  for (const TPrintedText& T : Printed()) EXPECT_LE(double(T.Top), double(kPrintable));
}

TEST_F(EngineTest, KeepTogetherMovesAMasterWithItsDetailsToTheNextPage) {
  Records("Points", 6);
  Records("Items", 3);
  auto* M = Band<TrptMasterData>("Master1", 10, 150);
  M->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  M->KeepTogether = true;
  Memo(M, "MasterRow", "m[Points.\"N\"]");
  auto* D = Band<TrptDetailData>("Detail1", 200, 40);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Items")));
  Memo(D, "DetailRow", "d[Items.\"N\"]");
  ASSERT_TRUE(Prepare());
  // Each block is 150 + 3 x 40 = 270 px: three fit on a page, the fourth moves whole.
  std::map<std::string, std::set<int>> PagesOfMaster;
  std::string Current;
  for (const TPrintedText& T : Printed()) {
    if (T.Name == "MasterRow") Current = T.Text;
    PagesOfMaster[Current].insert(T.Page);
  }
  ASSERT_EQ(PagesOfMaster.size(), 6u);
  for (auto& [Master, Set] : PagesOfMaster) EXPECT_EQ(Set.size(), 1u) << Master;
  EXPECT_EQ(*PagesOfMaster["m4"].begin(), 1);
  for (const TPrintedText& T : Printed())
    if (T.Name == "MasterRow" && T.Text == "m4") {
      EXPECT_NEAR(double(T.Top), 0, 1e-6);
    }
}

TEST_F(EngineTest, MultiColumnRowsShareTheirTop) {
  Records("Points", 7);
  auto* D = Band<TrptMasterData>("Master1", 10, 30);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  D->Columns = 3;
  D->ColumnWidth = 150;
  D->ColumnGap = 10;
  Memo(D, "Cell", "[Points.\"N\"]", 0, 18, 0, 100);
  ASSERT_TRUE(Prepare());
  TrptComponent* Pg = Pages()->GetPage(0);
  std::vector<std::pair<long double, long double>> Pos;  // band left, top
  for (TrptComponent* C : Pg->Objects()) Pos.push_back({C->Left(), C->Top()});
  ASSERT_EQ(Pos.size(), 7u);
  long double ExpectedLeft[] = {0, 160, 320, 0, 160, 320, 0};
  long double ExpectedTop[] = {0, 0, 0, 30, 30, 30, 60};
  for (size_t I = 0; I < 7; ++I) {
    EXPECT_NEAR(double(Pos[I].first), double(ExpectedLeft[I]), 1e-6) << I;
    EXPECT_NEAR(double(Pos[I].second), double(ExpectedTop[I]), 1e-6) << I;
  }
}

TEST_F(EngineTest, PageColumnsFillLeftToRight) {
  Records("Points", 60);
  Page->SetColumns(2);
  auto* D = Band<TrptMasterData>("Master1", 10, 40);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "[Points.\"N\"]");
  ASSERT_TRUE(Prepare());
  // 26 rows per column, two columns per page.
  ASSERT_EQ(Pages()->Count(), 2);
  TrptComponent* Pg = Pages()->GetPage(0);
  ASSERT_EQ(Pg->Objects().size(), 52u);
  EXPECT_NEAR(double(Pg->Objects()[25]->Left()), 0, 1e-6);
  EXPECT_NEAR(double(Pg->Objects()[26]->Left()), double(95 * 3.77953L), 1e-6);
  EXPECT_NEAR(double(Pg->Objects()[26]->Top()), 0, 1e-6);
}

TEST_F(EngineTest, SubreportsPrintTheirPagesInPlace) {
  Records("Points", 2);
  Records("Items", 3);
  auto* Sub = new TrptReportPage(Report.get());
  Sub->SetName("SubPage");
  auto* SD = Band<TrptMasterData>("SubData", 10, 25, Sub);
  SD->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Items")));
  Memo(SD, "SubRow", "s[Items.\"N\"]");
  auto* M = Band<TrptMasterData>("Master1", 10, 30);
  M->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(M, "MasterRow", "m[Points.\"N\"]");
  auto* S = new TrptSubreport(M);
  S->SetName("Subreport1");
  S->SetBounds(300, 0, 200, 30);
  S->SetPage(Sub);
  ASSERT_TRUE(Prepare());
  std::vector<std::string> All;
  for (const TPrintedText& T : Printed()) All.push_back(T.Text);
  EXPECT_EQ(All, (std::vector<std::string>{"m1", "s1", "s2", "s3", "m2", "s1", "s2", "s3"}));
  // The second master row starts below the longest subreport: 3 rows of 25 after the 30 px row
  // would end at 75 from the subreport's top.
  for (const TPrintedText& T : Printed())
    if (T.Text == "m2") {
      EXPECT_NEAR(double(T.Top), 75, 1e-6);
    }
}

// Subreports never show a page that is printing already (their own, or one that shows theirs
// back), and nest no deeper than MaxSubreportDepth: either ends the run with an error naming the
// subreport, never with the stack overflowed. A chain within the bound prints to its end.
TEST_F(EngineTest, SubreportsNestWithinBounds) {
  // Page1's title shows Sub1, the first of Pages pages in a chain: each page's band shows the
  // next through Sub(K+1); the last one prints "end" and, with Back, shows page Back again.
  auto Build = [this](int Pages, int Back) {
    std::vector<TrptReportPage*> Chain;
    for (int K = 1; K <= Pages; ++K) {
      Chain.push_back(new TrptReportPage(Report.get()));
      Chain.back()->SetName("Chain" + std::to_string(K));
    }
    auto Show = [](TrptComponent* On, int K, TrptReportPage* Of) {
      auto* S = new TrptSubreport(On);
      S->SetName("Sub" + std::to_string(K));
      S->SetBounds(0, 0, 100, 20);
      S->SetPage(Of);
    };
    Show(Band<TrptReportTitle>("Title1", 0, 20), 1, Chain[0]);
    for (int K = 1; K <= Pages; ++K) {
      auto* D = Band<TrptMasterData>("Data" + std::to_string(K), 0, 20, Chain[size_t(K - 1)]);
      D->SetRowCount(1);
      if (K < Pages) Show(D, K + 1, Chain[size_t(K)]);
      else Memo(D, "End", "end", 0, 18, 120, 50);
      if (K == Pages && Back > 0) Show(D, K + 1, Chain[size_t(Back - 1)]);
    }
  };
  struct TCase {
    const char* What;
    int Pages, Back;
    std::string Error;  // empty: prints
  } Cases[] = {
      {"a page showing itself", 1, 1, "The subreport Sub2 shows the page Chain1, which is printing already"},
      {"two pages showing each other", 2, 1, "The subreport Sub3 shows the page Chain1, which is printing already"},
      {"a chain as deep as allowed", MaxSubreportDepth, 0, ""},
      {"a chain one deeper", MaxSubreportDepth + 1, 0,
       "The subreport Sub" + std::to_string(MaxSubreportDepth + 1) + " nests subreports deeper than " +
           std::to_string(MaxSubreportDepth)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    SetUp();
    Build(C.Pages, C.Back);
    if (C.Error.empty()) {
      ASSERT_TRUE(Prepare());
      EXPECT_EQ(TextsOf("End"), (std::vector<std::string>{"end"}));
      continue;
    }
    EXPECT_FALSE(Report->Prepare());
    EXPECT_NE(Report->Errors.Text().find(C.Error), std::string::npos) << Report->Errors.Text();
  }
}

// A band's chain of children goes out in order however long it is, on a stack that holds a few
// bands' worth of calls: a chain of 1,500 (or 20,000 in a template) costs no stack per child.
TEST_F(EngineTest, ALongChainOfChildBandsPrintsOnASmallStack) {
  constexpr int Children = 1500;
  TrptBand* Up = Band<TrptReportTitle>("Title1", 0, 2);
  for (int K = 1; K <= Children; ++K) {
    auto* C = Band<TrptChild>("Child" + std::to_string(K), 10, 2);
    Up->SetChild(C);
    Up = C;
  }
  Memo(Up, "End", "end", 0, 2);
  bool Prepared = false;
  std::function<void()> Work = [&] { Prepared = Prepare(); };
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, 256 * 1024);
  pthread_t Thread;
  auto Run = [](void* W) -> void* {
    (*static_cast<std::function<void()>*>(W))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attr, Run, &Work), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);
  EXPECT_TRUE(Prepared);
  EXPECT_EQ(TextsOf("End"), (std::vector<std::string>{"end"}));
}

// A page a band's script adds while the report prints is printed in the same pass as the pages
// the report had, in one pass and in two (where the first pass counts it in TotalPages).
TEST_F(EngineTest, APageAddedWhileTheReportPrintsIsPrinted) {
  for (bool DoublePass : {false, true}) {
    SCOPED_TRACE(DoublePass ? "two passes" : "one pass");
    SetUp();
    Report->EngineOptions()->DoublePass = DoublePass;
    auto* Title = Band<TrptReportTitle>("Title1", 0, 20);
    Title->OnBeforePrint = "TitleBefore";
    Memo(Title, "PageNo", "[Page] / [TotalPages]");
    Report->ScriptText()->SetText(
        "var Added: Boolean;\r\n"
        "procedure TitleBefore(Sender: TObject);\r\n"
        "var P: TrptReportPage;\r\nvar T: TrptReportTitle;\r\nvar X: TrptMemoView;\r\n"
        "begin\r\n  if Added then Exit;\r\n  Added := True;\r\n"
        "  P := TrptReportPage.Create(Report);\r\n  T := TrptReportTitle.Create(P);\r\n  T.Height := 20;\r\n"
        "  X := TrptMemoView.Create(T);\r\n  X.Name := 'AddedText';\r\n  X.SetBounds(0, 0, 100, 18);\r\n"
        "  X.Text := 'added';\r\nend;\r\n\r\nbegin\r\nend.");
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(Pages()->Count(), 2);
    EXPECT_EQ(TextsOf("AddedText"), (std::vector<std::string>{"added"}));
    EXPECT_EQ(TextsOf("PageNo"), (std::vector<std::string>{DoublePass ? "1 / 2" : "1 / 0"}));
  }
}

TEST_F(EngineTest, VerticalBandsMakeCrossTableCellsOverContinuationPages) {
  auto Build = [this] {
    Records("Rows", 2);
    Records("Cols", 30);
    auto* V = Band<TrptMasterData>("VData", 0, 0);
    V->Vertical = true;
    V->SetLeft(0);
    V->SetWidth(100);
    V->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Cols")));
    auto* H = Band<TrptMasterData>("HData", 10, 20);
    H->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Rows")));
    Memo(H, "Cell", "[Rows.\"N\"]x[Cols.\"N\"]", 0, 18, 0, 90);
  };
  Build();
  ASSERT_TRUE(Prepare());
  // 7 columns of 100 px fit in 718 px: 30 columns need 5 pages.
  ASSERT_EQ(Pages()->Count(), 5);
  std::vector<TPrintedText> P = Printed();
  ASSERT_EQ(P.size(), 60u);
  int Seen = 0;
  for (int Page = 0; Page < 5; ++Page)
    for (int Row = 1; Row <= 2; ++Row)
      for (int Col = Page * 7 + 1; Col <= std::min(30, Page * 7 + 7); ++Col) {
        const TPrintedText& T = P[size_t(Seen++)];
        EXPECT_EQ(T.Page, Page);
        EXPECT_EQ(T.Text, std::to_string(Row) + "x" + std::to_string(Col));
        EXPECT_NEAR(double(T.Top), 20 * (Row - 1), 1e-6);
      }
  // The continuation pages count against the pages a run may make.
  SetUp();
  Build();
  dynamic_cast<TrptEngine*>(Report->Engine.get())->PageLimit = 4;
  Report->ShowProgress = false;
  EXPECT_FALSE(Report->Prepare());
  EXPECT_EQ(Report->Errors.Text().rfind("The page Page1 would make the report longer than 4 pages", 0), 0u)
      << Report->Errors.Text();
}

// Pages whose data band of two rows of its own shows the next page as a subreport: each level
// doubles the rows of the one below, so a chain a few pages long makes more pages than a run may.
// That is known from the template: the run is refused before it makes a page. A short chain prints.
TEST_F(EngineTest, SubreportsMultiplyingRowsMeetThePageBoundBeforeAnyPage) {
  for (int Levels : {4, 12}) {
    SCOPED_TRACE(Levels);
    SetUp();
    TrptReportPage* On = Page;
    TrptSubreport* Shows = nullptr;
    for (int L = 1; L <= Levels; ++L) {
      if (L > 1) {
        On = new TrptReportPage(Report.get());
        On->SetName("Page" + std::to_string(L));
        Shows->SetPage(On);
      }
      auto* B = Band<TrptMasterData>("Data" + std::to_string(L), 0, 20, On);
      B->SetRowCount(2);
      Memo(B, "M" + std::to_string(L), "[Line]", 0, 18, 0, 100);
      if (L < Levels) {
        Shows = new TrptSubreport(B);
        Shows->SetBounds(200, 0, 200, 20);
      }
    }
    dynamic_cast<TrptEngine*>(Report->Engine.get())->PageLimit = 10;
    int PagesMade = 0;
    Report->OnProgress = [&](TrptReport*, TrptProgressType Type, int) { PagesMade += Type == ptRunning; };
    if (Levels == 4) {
      ASSERT_TRUE(Prepare());
      EXPECT_EQ(TextsOf("M4").size(), 16u);
      continue;
    }
    EXPECT_FALSE(Report->Prepare());
    EXPECT_EQ(Report->Errors.Text().rfind("The page Page10 would make the report longer than 10 pages", 0), 0u)
        << Report->Errors.Text();
    EXPECT_EQ(PagesMade, 0);
  }
}

TEST_F(EngineTest, PreparedReportSavesAndLoadsBack) {
  Records("Points", 30);
  auto* D = Band<TrptMasterData>("Master1", 10, 50);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "Запись [Points.\"N\"]");
  ASSERT_TRUE(Prepare());
  std::vector<TPrintedText> Before = Printed();
  TStringStream S;
  Pages()->SaveToStream(S);
  TrptReport Other;
  S.SetPosition(0);
  Other.PreviewPages->LoadFromStream(S, false);
  auto* Loaded = static_cast<TrptPreviewPages*>(Other.PreviewPages.get());
  ASSERT_EQ(Loaded->Count(), Pages()->Count());
  size_t I = 0;
  for (int P = 0; P < Loaded->Count(); ++P)
    for (TrptComponent* C : Loaded->GetPage(P)->AllObjects())
      if (auto* M = dynamic_cast<TrptMemoView*>(C)) {
        ASSERT_LT(I, Before.size());
        EXPECT_EQ(Trimmed(M->Text()), Before[I].Text);
        ++I;
      }
  EXPECT_EQ(I, Before.size());
  // A damaged document is refused when it is opened, with one message, and the pages shown
  // before stay (objects of unknown classes used to open and then fail on every repaint).
  auto Replaced = [](std::string T, const std::string& From, const std::string& To) {
    for (size_t At = T.find(From); At != std::string::npos; At = T.find(From, At + To.size()))
      T.replace(At, From.size(), To);
    return T;
  };
  const std::string Text = S.DataString();
  ASSERT_NE(Text.find("<dictionary>"), std::string::npos);
  struct TDamage {
    const char* Name;
    std::string Text;
  } Damages[] = {
      {"cut short", Text.substr(0, Text.size() / 2)},
      {"objects of unknown classes", Replaced(Text, "dictionary>", "dictionarx>")},
      {"a page naming no source page", Replaced(Replaced(Text, "<page0", "<page7"), "</page0", "</page7")},
  };
  const int Shown = Loaded->Count();
  for (const TDamage& D : Damages) {
    TStringStream Bad(D.Text);
    try {
      Other.PreviewPages->LoadFromStream(Bad, false);
      ADD_FAILURE() << D.Name << " opened";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message().rfind("The prepared report is damaged: ", 0), 0u) << D.Name << ": " << E.Message();
    }
    EXPECT_EQ(Loaded->Count(), Shown) << D.Name;
    ASSERT_NE(Loaded->GetPage(Shown - 1), nullptr) << D.Name;
  }
}

// One coordinate of 1e308 in a prepared report opened, and then drawing its page failed on every
// repaint. A number beyond a page's scale now refuses the file when it is opened; the largest
// accepted one opens and draws.
TEST_F(EngineTest, PreparedReportNumbersBeyondAPagesScaleRefuseTheFile) {
  auto* T = Band<TrptReportTitle>("Title1", 0, 30);
  Memo(T, "Head", "заголовок");
  ASSERT_TRUE(Prepare());
  TStringStream S;
  Pages()->SaveToStream(S);
  const std::string Text = S.DataString();
  // The attribute put into the first element of the pages (the title band) or of its memo, or
  // into the source page's element.
  auto With = [&Text](const std::string& Element, const std::string& Attribute) {
    std::string T = Text;
    size_t At = Element == "page" ? T.find("<TrptReportPage ") : T.find("<" + Element, T.find("<previewpages>"));
    At = T.find(' ', At);
    return T.insert(At, " " + Attribute);
  };
  const std::string Band = Text.substr(Text.find('<', Text.find("<page0>") + 1) + 1, 2);
  const std::string MemoAlias = Text.substr(Text.find('<', Text.find("<" + Band) + 1) + 1, 2);
  ASSERT_EQ(MemoAlias[0], 'm') << Text;
  struct TCase {
    std::string Element, Attribute;
    bool Opens;
  } Cases[] = {
      {MemoAlias, "l=\"1e308\"", false},        {MemoAlias, "t=\"-1e308\"", false},
      {MemoAlias, "w=\"1e308\"", false},        {MemoAlias, "h=\"1e308\"", false},
      {MemoAlias, "GapX=\"1e308\"", false},     {MemoAlias, "CharSpacing=\"-1e308\"", false},
      {MemoAlias, "Frame.Width=\"1e308\"", false}, {Band, "t=\"1e308\"", false},
      {"page", "LeftMargin=\"1e308\"", false},  {MemoAlias, "l=\"1000000,5\"", false},
      {MemoAlias, "l=\"1000000\"", true},       {MemoAlias, "CharSpacing=\"-1000000\"", true},
      {Band, "t=\"-1000000\"", true},            {"page", "LeftMargin=\"1000000\"", true},
  };
  TBitmap Bitmap;
  Bitmap.SetSize(60, 80);
  for (const TCase& C : Cases) {
    TrptReport Other;
    auto* Loaded = static_cast<TrptPreviewPages*>(Other.PreviewPages.get());
    TStringStream In(With(C.Element, C.Attribute));
    try {
      Loaded->LoadFromStream(In, false);
      EXPECT_TRUE(C.Opens) << C.Attribute << " opened";
      ASSERT_EQ(Loaded->Count(), 1) << C.Attribute;
      for (long double Scale : {0.05L, 1.0L, 6.25L})
        EXPECT_NO_THROW(Loaded->RenderPage(0, Bitmap.Canvas(), Scale, Scale, 0, 0)) << C.Attribute;
    } catch (const Exception& E) {
      EXPECT_FALSE(C.Opens) << C.Attribute << ": " << E.Message();
      const std::string Value = C.Attribute.substr(C.Attribute.find('"') + 1, C.Attribute.rfind('"') - C.Attribute.find('"') - 1);
      EXPECT_EQ(E.Message().rfind("The prepared report is damaged: Invalid property value " + Value, 0), 0u)
          << C.Attribute << ": " << E.Message();
      EXPECT_EQ(Loaded->Count(), 0) << C.Attribute;
    }
  }
}

// Objects without a name (a template may hold several) all had the source name "Page0." in the
// dictionary of a saved prepared report, which then could not be opened again ("Class m1 not found").
TEST_F(EngineTest, PreparedReportOfObjectsWithoutANameOpensAgain) {
  const std::string Template = R"(<?xml version="1.0" encoding="utf-8"?>
<TrptReport>
  <TrptReportPage Name="Page1">
    <TrptReportTitle Name="Title1" Left="0" Top="0" Width="600" Height="40">
      <TrptMemoView Name="" Left="0" Top="0" Width="100" Height="18" Text="one"/>
      <TrptMemoView Name="Memo1" Left="0" Top="20" Width="100" Height="18" Text="two"/>
      <TrptMemoView Name="" Left="100" Top="0" Width="100" Height="18" Text="three"/>
    </TrptReportTitle>
  </TrptReportPage>
</TrptReport>)";
  TStringStream In(Template);
  Report->LoadFromStream(In);
  ASSERT_EQ(Report->Errors.Text(), "");
  Report->ShowProgress = false;
  ASSERT_TRUE(Prepare());
  TStringStream S;
  Pages()->SaveToStream(S);
  S.SetPosition(0);
  TrptReport Other;
  ASSERT_NO_THROW(Other.PreviewPages->LoadFromStream(S, false));
  std::vector<std::string> Texts;
  for (TrptComponent* C : Other.PreviewPages->GetPage(0)->AllObjects())
    if (auto* M = dynamic_cast<TrptMemoView*>(C)) Texts.push_back(Trimmed(M->Text()));
  EXPECT_EQ(Texts, (std::vector<std::string>{"one", "two", "three"}));
}

// The anchors and outline entries of an opened file were taken as any integer: an entry on page
// 2147483647 overflowed when it was followed (page + 1) or moved on to the next page. Their pages
// are bounded as a run bounds its pages, their tops by a page's scale; the largest accepted ones
// open and are followed.
TEST_F(EngineTest, PreparedReportAnchorsAndOutlineStayWithinARunsPages) {
  auto* T = Band<TrptReportTitle>("Title1", 0, 30);
  Memo(T, "Head", "заголовок");
  ASSERT_TRUE(Prepare());
  Pages()->AddAnchor("a");
  Pages()->FindAnchor("a")->SetProp("top", "0");
  TrptCustomOutline* O = Pages()->Outline.get();
  O->LevelRoot();
  O->AddItem("First", 0);
  O->LevelUp();
  O->AddItem("Head", 0);
  O->AddItem("Sub", 0);
  TStringStream S;
  Pages()->SaveToStream(S);
  const std::string Text = S.DataString();
  struct TCase {
    const char* Entry;  // the text of the entry whose attribute changes
    const char* Attribute;
    const char* Value;
    const char* Refused;  // the error after "The prepared report is damaged: ", or nothing
  } Cases[] = {
      {"a", "page", "99999", nullptr},
      {"a", "page", "-1", nullptr},
      {"a", "top", "-1000000", nullptr},
      {"Sub", "page", "99999", nullptr},
      {"Head", "top", "1000000", nullptr},
      {"a", "page", "100000", "Invalid property value 100000 for page (a page index of a prepared report is at most 99999)"},
      {"a", "page", "2147483647", "Invalid property value 2147483647 for page"},
      {"a", "page", "-2", "Invalid property value -2 for page"},
      {"a", "top", "1000001", "Invalid property value 1000001 for top"},
      {"Head", "page", "2147483647", "Invalid property value 2147483647 for page"},
      {"Sub", "page", "100000", "Invalid property value 100000 for page"},
      {"Sub", "top", "-2147483648", "Invalid property value -2147483648 for top"},
      {"Sub", "page", "x", "'x' is not a valid integer value"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Entry) + " " + C.Attribute + "=" + C.Value);
    std::string Changed = Text;
    const size_t Entry = Changed.find(std::string("text=\"") + C.Entry + "\"");
    ASSERT_NE(Entry, std::string::npos) << Text;
    const size_t At = Changed.find(std::string(C.Attribute) + "=\"0\"", Entry);
    ASSERT_NE(At, std::string::npos) << Text;
    Changed.replace(At, std::string(C.Attribute).size() + 4, std::string(C.Attribute) + "=\"" + C.Value + "\"");
    TrptReport Other;
    auto* Loaded = static_cast<TrptPreviewPages*>(Other.PreviewPages.get());
    TStringStream In(Changed);
    try {
      Loaded->LoadFromStream(In, false);
      EXPECT_FALSE(C.Refused) << "opened";
      // Followed as a click on "#a" and the outline tree follow them, and moved on to a next page.
      EXPECT_EQ(Loaded->GetAnchorPage("a"), std::string(C.Entry) == "a" && std::string(C.Attribute) == "page"
                                                ? std::stoll(C.Value) + 1 : 1);
      Loaded->MoveAnchorsAfter(-1, 0);
      TrptCustomOutline* L = Loaded->Outline.get();
      L->LevelRoot();
      L->MoveItemsAfter(L->CurrentItem->Items(0), 0);
      L->EnterItem(1);
      std::string Name;
      int Page = -5, Top = 0;
      L->GetItem(0, Name, Page, Top);
      EXPECT_EQ(Name, "Sub");
      EXPECT_EQ(Page, std::string(C.Entry) == "Sub" && std::string(C.Attribute) == "page" ? std::stoll(C.Value) + 1 : 1);
    } catch (const Exception& E) {
      ASSERT_TRUE(C.Refused) << E.Message();
      EXPECT_EQ(E.Message().rfind(std::string("The prepared report is damaged: ") + C.Refused, 0), 0u) << E.Message();
      EXPECT_EQ(Loaded->Count(), 0);
    }
  }
  // A file opened on demand is refused alike, and leaves the store empty.
  TrptReport Other;
  std::string Changed = Text;
  Changed.replace(Changed.find("page=\"0\"", Changed.find("text=\"a\"")), 8, "page=\"2147483647\"");
  TStringStream In(Changed);
  EXPECT_THROW(Other.PreviewPages->LoadFromStream(In, true), Exception);
  EXPECT_EQ(Other.PreviewPages->Count(), 0);
  // An appended report brings its anchors and outline along, on the pages its pages now have.
  TStringStream Again(Text);
  Other.PreviewPages->LoadFromStream(Again, false);
  Pages()->AppendReport(&Other);
  ASSERT_EQ(Pages()->Count(), 2);
  EXPECT_EQ(Pages()->GetAnchorPage("a"), 2);
  O->LevelRoot();
  ASSERT_EQ(O->Count(), 4);
  std::string Name;
  int Page = -5, Top = -5;
  O->GetItem(2, Name, Page, Top);
  EXPECT_EQ(Name, "First");
  EXPECT_EQ(Page, 1);
  O->EnterItem(3);
  O->GetItem(0, Name, Page, Top);
  EXPECT_EQ(Name, "Sub");
  EXPECT_EQ(Page, 1);
}

// Templates: a title band and its memo both 1e308 high never finished preparing (the split over
// pages lost the page's scale), and a page of 2147483647 columns hung a one-page report. Such
// values are refused with their name, the report prepares as if they were absent, and the largest
// accepted ones prepare too.
TEST_F(EngineTest, TemplateNumbersBeyondAPagesScaleAreRefusedByName) {
  const std::string Template = R"(<?xml version="1.0" encoding="utf-8"?>
<TrptReport>
  <TrptReportPage Name="Page1" PaperWidth="210" PaperHeight="%PAPER%" LeftMargin="10" TopMargin="10" Columns="%COLUMNS%">
    <TrptReportTitle Name="Title1" Left="0" Top="0" Width="600" Height="%HEIGHT%">
      <TrptMemoView Name="Head" Left="0" Top="0" Width="200" Height="%HEIGHT%" Text="x"/>
    </TrptReportTitle>
  </TrptReportPage>
</TrptReport>)";
  struct TCase {
    const char* Paper;
    const char* Columns;
    const char* Height;
    const char* Refused;  // the start of the error line, or nothing
  } Cases[] = {
      {"80", "1", "1e308", "Invalid property value 1e308 for Height"},
      {"80", "1", "-1e308", "Invalid property value -1e308 for Height"},
      {"80", "2147483647", "18", "Invalid property value 2147483647 for Columns"},
      {"80", "1001", "18", "Invalid property value 1001 for Columns"},
      {"80", "1000", "18", nullptr},
      // A band and memo of the largest height on a page that holds them: one page.
      {"270000", "1", "1000000", nullptr},
  };
  for (const TCase& C : Cases) {
    std::string T = Template;
    for (auto [Key, Value] : {std::pair{"%PAPER%", C.Paper}, {"%COLUMNS%", C.Columns}, {"%HEIGHT%", C.Height},
                              {"%HEIGHT%", C.Height}})
      T.replace(T.find(Key), std::string(Key).size(), Value);
    TStringStream In(T);
    Report->LoadFromStream(In);
    const std::string Errors = Report->Errors.Text();
    if (C.Refused) {
      EXPECT_EQ(Errors.rfind(C.Refused, 0), 0u) << C.Height << " " << C.Columns << ": " << Errors;
    } else {
      EXPECT_EQ(Errors, "") << C.Height << " " << C.Columns;
    }
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->EngineOptions()->DestroyForms = false;
    Report->ShowProgress = false;
    EXPECT_TRUE(Report->Prepare()) << C.Height << " " << C.Columns << ": " << Report->Errors.Text();
    EXPECT_EQ(Pages()->Count(), 1) << C.Height << " " << C.Columns;
  }
}

// Counts that make the engine or the printing loop used to be taken as any 32-bit number: a page
// printed 2^31 times, a band of 2^31 rows, a band of 2^31 columns (whose column count then
// overflowed), 2^31 copies.
TEST_F(EngineTest, CountsOfATemplateAreBoundedByName) {
  const std::string Template = R"(<?xml version="1.0" encoding="utf-8"?>
<TrptReport PrintOptions.Copies="%COPIES%">
  <TrptDataPage Name="Data">
    <TrptUserDataSet Name="Points" RangeEnd="reCount" RangeEndCount="%ROWS%"/>
  </TrptDataPage>
  <TrptReportPage Name="Page1" PageCount="%PAGES%">
    <TrptMasterData Name="Master1" Left="0" Top="0" Width="600" Height="20" RowCount="%ROWS%" Columns="%COLUMNS%"/>
  </TrptReportPage>
</TrptReport>)";
  struct TCase {
    const char* Pages;
    const char* Rows;
    const char* Columns;
    const char* Copies;
    const char* Refused;  // the start of the error line, or nothing
  } Cases[] = {
      {"10000", "1000000", "1000", "9999", nullptr},
      {"10001", "3", "2", "1", "Invalid property value 10001 for PageCount (a page prints at most 10000)"},
      {"2147483647", "3", "2", "1", "Invalid property value 2147483647 for PageCount"},
      {"1", "1000001", "2", "1", "Invalid property value 1000001 for RangeEndCount (a data set declares at most 1000000)\r\nInvalid property value 1000001 for RowCount (a band prints at most 1000000)"},
      {"1", "2147483647", "2", "1", "Invalid property value 2147483647 for RangeEndCount"},
      {"1", "3", "1001", "1", "Invalid property value 1001 for Columns (a band has at most 1000)"},
      {"1", "3", "2147483647", "1", "Invalid property value 2147483647 for Columns"},
      {"1", "3", "2", "10000", "Invalid property value 10000 for Copies (a report prints at most 9999)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Pages) + " " + C.Rows + " " + C.Columns + " " + C.Copies);
    std::string T = Template;
    for (auto [Key, Value] : {std::pair{"%PAGES%", C.Pages}, {"%ROWS%", C.Rows}, {"%ROWS%", C.Rows},
                              {"%COLUMNS%", C.Columns}, {"%COPIES%", C.Copies}})
      T.replace(T.find(Key), std::string(Key).size(), Value);
    TStringStream In(T);
    Report->LoadFromStream(In);
    const std::string Errors = Report->Errors.Text();
    auto* P = dynamic_cast<TrptReportPage*>(Report->FindObject("Page1"));
    auto* M = dynamic_cast<TrptDataBand*>(Report->FindObject("Master1"));
    ASSERT_TRUE(P && M);
    if (C.Refused) {
      EXPECT_EQ(Errors.rfind(C.Refused, 0), 0u) << Errors;
    } else {
      EXPECT_EQ(Errors, "");
      EXPECT_EQ(P->PageCount(), 10000);
      EXPECT_EQ(M->RowCount(), 1000000);
      EXPECT_EQ(dynamic_cast<TrptDataSet*>(Report->FindObject("Points"))->RangeEndCount, 1000000);
      EXPECT_EQ(M->Columns, 1000);
      EXPECT_EQ(Report->PrintOptions()->Copies, 9999);
    }
  }
  // The largest column count goes round to the first column after its last.
  auto* D = Band<TrptMasterData>("Rows", 100, 20, dynamic_cast<TrptReportPage*>(Report->FindObject("Page1")));
  D->SetRowCount(3);
  D->SetColumns(MaxPageColumns);
  D->ColumnWidth = 0.5;
  Memo(D, "N", "[Line]", 0, 18, 0, 0.5);
  ASSERT_TRUE(Prepare());
  std::vector<std::string> Lines;
  for (const std::string& T : TextsOf("N")) Lines.push_back(T);
  EXPECT_EQ(Lines, (std::vector<std::string>{"1", "2", "3"}));
}

// A data band's columns were placed wherever ColumnWidth and ColumnGap took them: a thousand
// columns of the widest width put a band two thousand million units across the page, and the
// prepared report, once saved, could not be opened again; so did a page footer below a bottom
// margin of -1000000 mm. A band beyond a page's scale stops the run, naming the band; the farthest
// column accepted saves and opens again.
TEST_F(EngineTest, PreparedBandsStayWithinAPagesScale) {
  const std::string Template = R"(<?xml version="1.0" encoding="utf-8"?>
<TrptReport>
  <TrptReportPage Name="Page1" BottomMargin="%BOTTOM%">
    <TrptMasterData Name="Master1" Left="0" Top="0" Width="200" Height="20" RowCount="3" Columns="%COLUMNS%" ColumnWidth="%WIDTH%" ColumnGap="%GAP%">
      <TrptMemoView Name="N" Left="0" Top="0" Width="100" Height="18" Text="[Line]"/>
    </TrptMasterData>
    <TrptPageFooter Name="PageFooter1" Left="0" Top="200" Width="600" Height="25"/>
  </TrptReportPage>
</TrptReport>)";
  struct TCase {
    const char* Columns;
    const char* Width;
    const char* Gap;
    const char* Bottom;
    const char* Error;  // the start of the error line, or nothing
  } Cases[] = {
      {"3", "500000", "0", "10", nullptr},
      {"3", "400000", "100000", "10", nullptr},
      {"3", "-500000", "0", "10", nullptr},
      {"3", "500000,5", "0", "10", "The band Master1 would be placed 1000001 across the page in its column 3, beyond a page's scale (at most 1000000)"},
      {"3", "-500000", "-0.5", "10", "The band Master1 would be placed -1000001 across the page in its column 3"},
      {"1000", "1000000", "1000000", "10", "The band Master1 would be placed 2000000 across the page in its column 2"},
      {"1", "0", "0", "-1000000", "The band PageFooter1 would be placed 3780627"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Columns) + " " + C.Width + " " + C.Gap + " " + C.Bottom);
    std::string T = Template;
    for (auto [Key, Value] : {std::pair{"%COLUMNS%", C.Columns}, {"%WIDTH%", C.Width}, {"%GAP%", C.Gap},
                              {"%BOTTOM%", C.Bottom}})
      T.replace(T.find(Key), std::string(Key).size(), Value);
    TStringStream In(T);
    Report->LoadFromStream(In);
    ASSERT_EQ(Report->Errors.Text(), "");
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->ShowProgress = false;
    if (C.Error) {
      EXPECT_FALSE(Report->Prepare());
      EXPECT_EQ(Report->Errors.Text().rfind(C.Error, 0), 0u) << Report->Errors.Text();
      continue;
    }
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(TextsOf("N"), (std::vector<std::string>{"1", "2", "3"}));
    TStringStream S;
    Pages()->SaveToStream(S);
    S.SetPosition(0);
    TrptReport Other;
    EXPECT_NO_THROW(Other.PreviewPages->LoadFromStream(S, false));
    EXPECT_EQ(Other.PreviewPages->Count(), 1);
  }
}

// A band taller than many pages used to be split over as many pages as it asked for, thousands
// for the tallest band a template may give; a run of pages had no end but the data's.
TEST_F(EngineTest, SplitPartsAndPagesOfARunAreBounded) {
  struct TCase {
    const char* Name;
    int PartLimit, PageLimit;
    long double ShapeTop;  // in page heights, in a title band that may split
    int PageCount;
    int Pages;             // made, or 0 for a refused run
    const char* Error;
  } Cases[] = {
      {"a band over the most parts", 3, 100, 2.5L, 1, 3, nullptr},
      {"a band over one part more", 3, 100, 3.5L, 1, 0, "The band Title1 would be split over more than 3 pages or columns"},
      {"the most pages", 100, 4, 0, 4, 4, nullptr},
      {"one page more", 100, 4, 0, 5, 0, "The page Page1 would make the report longer than 4 pages"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    auto* E = dynamic_cast<TrptEngine*>(Report->Engine.get());
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->BandPartLimit, MaxBandParts);
    EXPECT_EQ(E->PageLimit, MaxPreparedPages);
    E->BandPartLimit = C.PartLimit;
    E->PageLimit = C.PageLimit;
    Page->SetPageCount(C.PageCount);
    auto* B = Band<TrptReportTitle>("Title1", 0, (C.ShapeTop + 1) * kPrintable - 1);
    B->AllowSplit = true;
    Memo(B, "Top", "top");
    Memo(B, "Low", "low", C.ShapeTop * kPrintable + 20);
    Report->ShowProgress = false;
    if (C.Error) {
      EXPECT_FALSE(Report->Prepare());
      EXPECT_EQ(Report->Errors.Text().rfind(C.Error, 0), 0u) << Report->Errors.Text();
    } else {
      ASSERT_TRUE(Prepare());
      EXPECT_EQ(Pages()->Count(), C.Pages);
    }
  }
}

TEST_F(EngineTest, TitleOnceHeaderEveryPageAndNewPagePerRecord) {
  Records("Points", 3);
  auto* T = Band<TrptReportTitle>("Title1", 0, 30);
  Memo(T, "TitleText", "title");
  auto* PH = Band<TrptPageHeader>("PageHeader1", 40, 20);
  Memo(PH, "HeadText", "head");
  auto* D = Band<TrptMasterData>("Master1", 80, 20);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  D->StartNewPage = true;
  Memo(D, "Row", "[Points.\"N\"]");
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 3);
  std::vector<std::string> All;
  for (const TPrintedText& X : Printed()) All.push_back(std::to_string(X.Page) + ":" + X.Text + "@" + std::to_string(int(X.Top)));
  EXPECT_EQ(All, (std::vector<std::string>{"0:title@0", "0:head@30", "0:1@50", "1:head@0", "1:2@20", "2:head@0",
                                           "2:3@20"}));
}

TEST_F(EngineTest, PrintOnPreviousPageContinuesBelowTheLastBand) {
  Records("Points", 2);
  auto* D = Band<TrptMasterData>("Master1", 10, 20);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "[Points.\"N\"]");
  auto* PH = Band<TrptPageHeader>("PageHeader1", 0, 10);
  Memo(PH, "HeadText", "head");
  auto* Second = new TrptReportPage(Report.get());
  Second->SetName("Page2");
  Second->PrintOnPreviousPage = true;
  auto* T = Band<TrptReportTitle>("Title2", 0, 25, Second);
  Memo(T, "More", "more");
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 1);
  std::vector<std::string> All;
  for (const TPrintedText& X : Printed()) All.push_back(X.Text + "@" + std::to_string(int(X.Top)));
  EXPECT_EQ(All, (std::vector<std::string>{"head@0", "1@10", "2@30", "more@50"}));
}

TEST_F(EngineTest, KeepFooterTakesTheLastRecordAlong) {
  Records("Points", 52);
  auto* D = Band<TrptMasterData>("Master1", 10, 20);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  D->KeepFooter = true;
  Memo(D, "Row", "[Points.\"N\"]");
  auto* F = Band<TrptFooter>("Footer1", 40, 30);
  Memo(F, "Foot", "[COUNT(Master1)]");
  ASSERT_TRUE(Prepare());
  // 52 rows of 20 px fill the first page to 1040 of 1046.9: the footer does not fit and moves to
  // the next page with record 52.
  ASSERT_EQ(Pages()->Count(), 2);
  std::vector<std::string> Second;
  for (const TPrintedText& X : Printed())
    if (X.Page == 1) Second.push_back(X.Text + "@" + std::to_string(int(X.Top)));
  EXPECT_EQ(Second, (std::vector<std::string>{"52@0", "52@20"}));
}

TEST_F(EngineTest, PreparedObjectsAreAliasesWithTheirDifferences) {
  auto* B = Band<TrptReportTitle>("Title1", 0, 30);
  auto* M = Memo(B, "Memo1", "[2*3]");
  Memo(B, "Memo2", "fixed", 0, 18, 300);
  (void)M;
  Page->SetPageCount(4);
  Report->PreviewOptions()->PagesInCache = 3;
  ASSERT_TRUE(Prepare());
  EXPECT_NEAR(double(Report->Engine->PageWidth), 718.1107, 1e-4);
  EXPECT_NEAR(double(Report->Engine->PageHeight), 1046.92981, 1e-5);
  TrptXMLItem* P = Pages()->PageItem(0);
  EXPECT_EQ(P->Name, "page0");
  ASSERT_EQ(P->Count(), 1);
  TrptXMLItem* Title = P->Items(0);
  EXPECT_EQ(Title->Name, "b1");
  ASSERT_EQ(Title->Count(), 2);
  EXPECT_EQ(Title->Items(0)->Name, "m1");
  EXPECT_EQ(Title->Items(0)->Text, "u=\"6\"");
  EXPECT_EQ(Title->Items(1)->Text, "u=\"fixed\"");
  EXPECT_EQ(Pages()->AliasMap.SourceNameOf("m1"), "Page0.Memo1");
  // The cache: pages 1, 2, 3 built; page 1 again comes from the cache, which makes it the one
  // used last; page 4 then drops page 2, used longest ago, and keeps pages 3 and 1.
  TrptComponent* P1 = Pages()->GetPage(0);
  Pages()->GetPage(1);
  TrptComponent* P3 = Pages()->GetPage(2);
  EXPECT_EQ(Pages()->GetPage(0), P1);
  Pages()->GetPage(3);
  EXPECT_EQ(Pages()->GetPage(2), P3);
  EXPECT_EQ(Pages()->GetPage(0), P1);
  EXPECT_EQ(Pages()->GetAnchorPage("nowhere"), 1);
  // In a single pass the total of logical pages is not known.
  EXPECT_EQ(Report->PreviewPages->LogicalPageTotal(), 0);
}

TEST_F(EngineTest, OldPagesMoveToTheTemporaryFileAndComeBack) {
  Records("Points", 200);
  Report->EngineOptions()->UseFileCache = true;
  Report->EngineOptions()->MaxMemSize = 0;  // every new page moves the older ones out
  Report->PreviewOptions()->PagesInCache = 1;
  auto* D = Band<TrptMasterData>("Master1", 10, 50);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "[Points.\"N\"]");
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 10);
  TrptXMLItem* Pages3 = Pages()->Document().Root()->FindItem("previewpages")->Items(3);
  EXPECT_FALSE(Pages3->Loaded);
  std::vector<std::string> Rows = TextsOf("Row");
  ASSERT_EQ(Rows.size(), 200u);
  for (int I = 0; I < 200; ++I) EXPECT_EQ(Rows[size_t(I)], std::to_string(I + 1));
}

TEST_F(EngineTest, ReprintedGroupHeaderOpensTheNextPage) {
  Records("Points", 60, [](int, const std::string& F) {
    return F == "K" ? Variant(std::string("A")) : Variant::MakeNull();
  });
  auto* G = Band<TrptGroupHeader>("Group1", 10, 30);
  G->Condition = "Points.\"K\"";
  G->ReprintOnNewPage = true;
  Memo(G, "GroupText", "Group [Points.\"K\"]");
  auto* D = Band<TrptMasterData>("Master1", 50, 40);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Memo(D, "Row", "[Points.\"N\"]");
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages()->Count(), 3);
  for (int P = 0; P < 3; ++P) {
    std::vector<TPrintedText> OnPage;
    for (const TPrintedText& T : Printed())
      if (T.Page == P) OnPage.push_back(T);
    ASSERT_FALSE(OnPage.empty());
    EXPECT_EQ(OnPage.front().Text, "Group A") << P;
    EXPECT_NEAR(double(OnPage.front().Top), 0, 1e-6) << P;
    ASSERT_GT(OnPage.size(), 1u);
    EXPECT_NEAR(double(OnPage[1].Top), 30, 1e-6) << P;
  }
  EXPECT_EQ(TextsOf("Row").size(), 60u);
}

// Bands without height over a data set that never ends used to print on one page until memory ran
// out. The run now stops with a message naming the band, and the same report prepares again once
// its data set ends.
TEST_F(EngineTest, BandsThatNeverAdvanceStopTheRunWithTheirName) {
  const std::string Template = R"(<?xml version="1.0" encoding="utf-8"?>
<TrptReport>
  <TrptReportPage Name="Page1">
    <TrptUserDataSet Name="Recs"/>
    <TrptUserDataSet Name="Subs" RangeEnd="reCount" RangeEndCount="%SUBS%"/>
    <TrptMasterData Name="Master1" Left="0" Top="40" Width="600" Height="0" DataSet="Recs"/>
    <TrptDetailData Name="Detail1" Left="0" Top="80" Width="600" Height="%DETAIL%" DataSet="Subs"/>
  </TrptReportPage>
</TrptReport>)";
  auto Load = [&](const std::string& Subs, const std::string& DetailHeight) {
    std::string T = Template;
    T.replace(T.find("%SUBS%"), 6, Subs);
    T.replace(T.find("%DETAIL%"), 8, DetailHeight);
    TStringStream In(T);
    Report->LoadFromStream(In);
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->EngineOptions()->DestroyForms = false;
    Report->ShowProgress = false;
  };
  struct TCase {
    const char* Name;
    const char* Subs;
    const char* DetailHeight;
    const char* Band;
  } Cases[] = {
      // Each master record prints one detail row of no height: neither band moves on.
      {"master and detail without height", "1", "0", "Master1"},
      // Endless masters whose details print nothing at all.
      {"details without records", "0", "20", "Master1"},
  };
  for (const TCase& C : Cases) {
    Load(C.Subs, C.DetailHeight);
    EXPECT_FALSE(Report->Prepare()) << C.Name;
    ASSERT_EQ(Report->Errors.Count(), 1) << C.Name;
    EXPECT_EQ(Report->Errors.Strings(0).rfind(std::string("The band ") + C.Band + " printed 100", 0), 0u)
        << C.Name << ": " << Report->Errors.Strings(0);
    EXPECT_NE(Report->Errors.Strings(0).find("its output would never end"), std::string::npos) << C.Name;
    EXPECT_LE(Pages()->Count(), 1) << C.Name;
  }
  // The report keeps working: once the master data set ends, the same template prepares.
  Load("1", "0");
  auto* Recs = static_cast<TrptDataSet*>(Report->FindObject("Recs"));
  Recs->RangeEnd = reCount;
  Recs->RangeEndCount = 5;
  EXPECT_TRUE(Prepare());
  EXPECT_EQ(Pages()->Count(), 1);
}

// An endless detail data set under a master that does take room is caught at the detail band.
TEST_F(EngineTest, AnEndlessDetailWithoutHeightIsCaughtAtItsBand) {
  Records("Points", 2);
  auto* Endless = new TrptUserDataSet(Report->PageAt(0));
  Endless->SetName("Endless");
  auto* M = Band<TrptMasterData>("Master1", 10, 20);
  M->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  Band<TrptDetailData>("Detail1", 40, 0)->SetDataSet(Endless);
  EXPECT_FALSE(Report->Prepare());
  EXPECT_EQ(Report->Errors.Text().rfind("The band Detail1 printed ", 0), 0u) << Report->Errors.Text();
}

// Asking whether a band has a record to print walks its details' data sets. A data set that never
// ends and whose records never print was walked for ever; the search now stops with the band's
// name, both for the page's own question (print if empty off) and below a printing master.
TEST_F(EngineTest, AnEndlessSearchForARecordToPrintStopsWithTheBandsName) {
  const std::string Template = R"(<?xml version="1.0" encoding="utf-8"?>
<TrptReport>
  <TrptReportPage Name="Page1">
    <TrptUserDataSet Name="One" RangeEnd="reCount" RangeEndCount="1"/>
    <TrptUserDataSet Name="Endless"/>
    <TrptUserDataSet Name="None" RangeEnd="reCount" RangeEndCount="0"/>
    <TrptMasterData Name="Master1" Left="0" Top="40" Width="600" Height="20" DataSet="%MASTER%"/>
    <TrptDetailData Name="Detail1" Left="0" Top="80" Width="600" Height="20" DataSet="%DETAIL%"/>
    <TrptSubdetailData Name="Sub1" Left="0" Top="120" Width="600" Height="20" DataSet="None"/>
  </TrptReportPage>
</TrptReport>)";
  struct TCase {
    const char* Name;
    const char* Master;
    const char* Detail;
    bool PrintIfEmpty;
    const char* Band;
  } Cases[] = {
      // The page asks before it prints: every endless master record has a detail without records.
      {"the page's question", "Endless", "None", false, "Master1"},
      // The one master record asks its endless details, each of which has no sub-details.
      {"a master's question", "One", "Endless", true, "Detail1"},
  };
  for (const TCase& C : Cases) {
    std::string T = Template;
    T.replace(T.find("%MASTER%"), 8, C.Master);
    T.replace(T.find("%DETAIL%"), 8, C.Detail);
    TStringStream In(T);
    Report->LoadFromStream(In);
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->EngineOptions()->DestroyForms = false;
    Report->EngineOptions()->PrintIfEmpty = C.PrintIfEmpty;
    Report->ShowProgress = false;
    EXPECT_FALSE(Report->Prepare()) << C.Name;
    ASSERT_EQ(Report->Errors.Count(), 1) << C.Name << ": " << Report->Errors.Text();
    EXPECT_EQ(Report->Errors.Strings(0).rfind(std::string("The band ") + C.Band + " passed over 100", 0), 0u)
        << C.Name << ": " << Report->Errors.Strings(0);
    EXPECT_LE(Pages()->Count(), 1) << C.Name;
  }
}

// A band that a script gives a height that is no number used to take every later pass for
// progress (no position equals NaN), so an endless data set printed until memory ran out; the
// band is now refused at once with its name.
TEST_F(EngineTest, ABandWhoseHeightIsNoNumberStopsTheRun) {
  struct TCase {
    const char* Height;  // what the script sets
    bool Endless;
    const char* Says;
  } Cases[] = {
      {"Sin(Exp(1000))", true, "not a number"},
      {"Exp(1000)", false, "infinite"},
  };
  for (const TCase& C : Cases) {
    SetUp();  // a report of its own for each case
    TrptUserDataSet* Data = nullptr;
    if (C.Endless) {
      Data = new TrptUserDataSet(Report->PageAt(0));
      Data->SetName("Endless");
    } else {
      Data = Records("Points", 3);
    }
    auto* M = Band<TrptMasterData>("Master1", 40, 20);
    M->SetDataSet(Data);
    M->OnBeforePrint = "MasterBefore";
    Memo(M, "Row", "[Line]");
    Report->ScriptText()->SetText(std::string("procedure MasterBefore(Sender: TObject);\r\nbegin\r\n  Master1.Height := ") +
                                  C.Height + ";\r\nend;\r\n\r\nbegin\r\nend.");
    EXPECT_FALSE(Report->Prepare()) << C.Height;
    ASSERT_EQ(Report->Errors.Count(), 1) << C.Height << ": " << Report->Errors.Text();
    EXPECT_EQ(Report->Errors.Strings(0).rfind(std::string("The band Master1 has no valid height (") + C.Says, 0), 0u)
        << C.Height << ": " << Report->Errors.Strings(0);
    EXPECT_LE(Pages()->Count(), 1) << C.Height;
  }
  // The guard against passes that stand still sees a position that is no number as standing still.
  auto* E = dynamic_cast<TrptEngine*>(Report->Engine.get());
  ASSERT_NE(E, nullptr);
  E->CurY = std::nanl("");
  const TrptEngine::TrptOutputMark At = E->OutputMark();
  TrptEngine::TrptStallCount Stalls{0, 3};
  for (int I = 0; I < 3; ++I) E->CheckProgress(At, Stalls, "band Master1");
  EXPECT_THROW(E->CheckProgress(At, Stalls, "band Master1"), Exception);
}

// A long finite data set over a band without height (a band that only feeds a total) prints
// whole: the bound grows with the records the data sets declare.
TEST_F(EngineTest, ALongDataSetOverABandWithoutHeightPrintsWhole) {
  constexpr int kRecords = 12000;  // beyond what a data set without a count may print in place
  Records("Points", kRecords, [](int, const std::string& F) {
    return F == "V" ? Variant(int32_t(1)) : Variant::MakeNull();
  });
  auto* D = Band<TrptMasterData>("Master1", 40, 0);
  D->SetDataSet(static_cast<TrptDataSet*>(Report->FindObject("Points")));
  auto* F = Band<TrptFooter>("Footer1", 70, 20);
  Memo(F, "Total", "[SUM(<Points.\"V\">)]");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(TextsOf("Total"), std::vector<std::string>{std::to_string(kRecords)});
}

}  // namespace
