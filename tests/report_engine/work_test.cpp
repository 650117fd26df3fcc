// How the work of a preparation grows with the template: counted (allocations, entries kept),
// never timed. Built as a program of its own, since it counts every operator new it makes.
#include <algorithm>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "classlib/typinfo.h"
#include "engine_fixture.h"
#include "support/heapcount/heap_count.h"

namespace {

// A text object whose name stem ("CountedNamingWork") is too long for a string's own buffer, so
// every candidate name the naming tries costs an allocation and the count shows the tries.
class TrptCountedNamingWorkView : public TrptMemoView {
public:
  explicit TrptCountedNamingWorkView(TComponent* AOwner) : TrptMemoView(AOwner) { NameStem = "CountedNamingWork"; }
};

// A text object that counts the notifications it is sent.
uint64_t NoticesHeard = 0;
class TrptCountedNoticeView : public TrptMemoView {
public:
  using TrptMemoView::TrptMemoView;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    ++NoticesHeard;
    TrptMemoView::Notification(AComponent, Operation);
  }
};

void RegisterCountedView() {
  static const bool Registered = [] {
    DefineClass<TrptCountedNamingWorkView, TrptMemoView>("TrptCountedNamingWorkView");
    DefineClass<TrptCountedNoticeView, TrptMemoView>("TrptCountedNoticeView");
    return true;
  }();
  (void)Registered;
}

// A template of Count named text objects of Class on a grid of Columns columns, spread over
// four data bands of one record: the shape of a large form printout. Scrambled lists each band's
// objects out of their places' order, as a designer leaves them after edits.
std::string TemplateOfObjects(int Count, const std::string& Class, int Columns = 20, bool Scrambled = false) {
  std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n";
  const int PerBand = Count / 4, Rows = (PerBand + Columns - 1) / Columns;
  for (int B = 0; B < 4; ++B) {
    X += "<TrptMasterData Name=\"Band" + std::to_string(B) + "\" Top=\"" + std::to_string(B * 2000) + "\" Height=\"" +
         std::to_string(Rows * 10) + "\" RowCount=\"1\">\n";
    for (int K = 0; K < PerBand; ++K) {
      // 7919 is prime to every band size used: each place is listed once.
      const int I = Scrambled ? int(int64_t(K) * 7919 % PerBand) : K, N = B * PerBand + I;
      X += "<" + Class + " Name=\"M" + std::to_string(N) + "\" Left=\"" + std::to_string(I % Columns * 35) +
           "\" Top=\"" + std::to_string(I / Columns * 10) + "\" Width=\"34\" Height=\"10\" Text=\"[Line#] " +
           std::to_string(N) + "\"/>\n";
    }
    X += "</TrptMasterData>\n";
  }
  return X + "</TrptReportPage>\n</TrptReport>\n";
}

using WorkTest = EngineTest;

}  // namespace

// Copies of template objects without a name are named by their stem and the first free number,
// the same names as ever; the work of naming grows with their number, not with its square.
TEST_F(WorkTest, UnnamedObjectsAreNamedInProportionToTheirNumber) {
  RegisterCountedView();
  auto* Title = Band<TrptReportTitle>("Title", 0, 40);
  // Named ones in between: the first free numbers skip them.
  for (const char* Name : {"CountedNamingWork2", "CountedNamingWork4"}) {
    auto* V = new TrptCountedNamingWorkView(Title);
    V->SetName(Name);
  }
  std::vector<TrptComponent*> Unnamed;
  auto AddUnnamed = [&](int Count) {
    for (int I = 0; I < Count; ++I) Unnamed.push_back(new TrptCountedNamingWorkView(Title));
  };
  auto Allocations = [&] {
    THeapCount Count;
    Pages()->RegisterSourcePage(Page);
    return Count.Allocations();
  };
  AddUnnamed(500);
  const uint64_t First = Allocations();
  AddUnnamed(500);
  const uint64_t Second = Allocations();
  // Twice the objects: about twice the allocations (the square would make it four times).
  EXPECT_LT(double(Second), 2.5 * double(First)) << First << " allocations, then " << Second;
  // The names of the last copy: 1, 3, 5, 6, ...
  ASSERT_EQ(Unnamed.size(), 1000u);
  std::vector<std::string> Expected = {"CountedNamingWork1", "CountedNamingWork3"};
  for (int N = 5; Expected.size() < Unnamed.size(); ++N) Expected.push_back("CountedNamingWork" + std::to_string(N));
  for (size_t I = 0; I < Unnamed.size(); ++I) {
    TrptComponent* Copy = Pages()->FindSourceObject(Unnamed[I]->StoreAlias);
    ASSERT_NE(Copy, nullptr);
    ASSERT_EQ(Copy->Name(), Expected[I]) << I;
  }
}

// A page of many bands, or a band of many objects, keeps the copies of its objects the prepared
// pages are written against as their elements, and makes a few hundred at a time: the pages come
// out as the template says while the run goes on, when they are built again after it (each copy
// made anew), and in a saved file. A page whose bands refer to one another (a child band) is
// copied whole.
TEST_F(WorkTest, APageOfManyBandsHoldsAFewCopiesOfItsObjectsAtATime) {
  enum TShape { Apart, Linked, OneBand };
  for (TShape Shape : {Apart, Linked, OneBand}) {
    SCOPED_TRACE(Shape == Apart ? "bands apart" : Shape == Linked ? "bands linked" : "one band");
    SetUp();
    const int Bands = Shape == Linked ? 20 : TrptPreviewPages::MadeSourceObjectLimit * 3 / 2;
    TrptMasterData* Rows = nullptr;
    for (int B = 0; B < Bands; ++B) {
      if (!Rows || Shape != OneBand) {
        Rows = Band<TrptMasterData>("B" + std::to_string(B), B * 30, Shape == OneBand ? 20 * Bands : 20);
        Rows->SetRowCount(1);
      }
      // Every other object without a name: its copy gets one.
      Memo(Rows, B % 2 ? "M" + std::to_string(B) : "", "[Line#] " + std::to_string(B),
           Shape == OneBand ? B * 20 : 0);
    }
    if (Shape == Linked) {
      auto* Child = Band<TrptChild>("Tail", Bands * 30, 20);
      Memo(Child, "T", "tail");
      dynamic_cast<TrptBand*>(Report->FindObject("B0"))->SetChild(Child);
    }
    size_t MostMade = 0;
    Report->OnBeforePrint = [&](TrptComponent*) {
      MostMade = std::max(MostMade, size_t(Pages()->MadeSourceObjectCount()));
    };
    ASSERT_TRUE(Prepare());
    MostMade = std::max(MostMade, size_t(Pages()->MadeSourceObjectCount()));
    EXPECT_LE(MostMade, size_t(Shape == Linked ? 0 : TrptPreviewPages::MadeSourceObjectLimit));
    std::vector<std::string> Expected;
    for (int B = 0; B < Bands; ++B) Expected.push_back("1 " + std::to_string(B));
    auto Texts = [&] {
      std::vector<std::string> Out;
      for (const TPrintedText& T : Printed())
        if (T.Text != "tail") Out.push_back(T.Text);
      return Out;
    };
    EXPECT_EQ(Texts(), Expected);
    EXPECT_LE(size_t(Pages()->MadeSourceObjectCount()), size_t(TrptPreviewPages::MadeSourceObjectLimit));
    TStringStream Saved;
    Pages()->SaveToStream(Saved);
    Pages()->Clear();
    Saved.SetPosition(0);
    Pages()->LoadFromStream(Saved, false);
    EXPECT_EQ(Texts(), Expected);
  }
}

// A data band that takes no room and holds nothing runs its records, and the prepared page keeps
// no entry for each: a million such records cost what their events do.
TEST_F(WorkTest, AnEmptyBandOfNoHeightKeepsNoEntryPerRecord) {
  auto* Rows = Band<TrptMasterData>("Rows", 0, 0);
  Rows->SetRowCount(5000);
  int Printed = 0;
  Report->OnBeforePrint = [&](TrptComponent* C) { Printed += C == Rows; };
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Printed, 5000);
  ASSERT_EQ(Pages()->Count(), 1);
  EXPECT_EQ(Pages()->GetPage(0)->AllObjects().size(), 0u);
}

// A template of thousands of objects loads, prepares and goes in time in proportion to its
// objects: no object hears of every other's coming and going, and a band's layout weighs each
// object against its neighbours, not against all the others.
TEST_F(WorkTest, ObjectsOfALargeTemplateCostInProportionToTheirNumber) {
  RegisterCountedView();
  struct TWork {
    uint64_t Notices, ShiftSteps;
  };
  struct TLayout {
    const char* Name;
    int Columns;  // 0: each band's objects all in one row; -2: in two rows
    bool Scrambled;
    int Count;
  };
  const TLayout Layouts[] = {
      {"grid of 20 columns", 20, false, 400},
      {"one row a band", 0, false, 200},
      {"two rows a band, listed out of order", -2, true, 200},
  };
  for (const TLayout& L : Layouts) {
    SCOPED_TRACE(L.Name);
    auto Run = [&](int Count) {
      const int Columns = L.Columns > 0 ? L.Columns : L.Columns == 0 ? Count / 4 : Count / 4 / -L.Columns;
      TStringStream In(TemplateOfObjects(Count, "TrptCountedNoticeView", Columns, L.Scrambled));
      NoticesHeard = 0;
      Report->LoadFromStream(In);
      EXPECT_TRUE(Prepare());
      auto* Engine = dynamic_cast<TrptEngine*>(Report->Engine.get());
      EXPECT_EQ(Pages()->Count(), 1);
      // The last object of the last band printed its record's text.
      TrptComponent* Last = Pages()->GetPage(0)->FindObject("M" + std::to_string(Count - 1));
      auto* LastText = dynamic_cast<TrptMemoView*>(Last);
      EXPECT_EQ(LastText ? Utf16ToUtf8(LastText->Text()) : "(none)", "1 " + std::to_string(Count - 1) + "\r\n");
      Report->Clear();
      TWork W{NoticesHeard, Engine->ShiftTreeSteps};
      Engine->ShiftTreeSteps = 0;
      return W;
    };
    const TWork First = Run(L.Count), Second = Run(2 * L.Count);
    // Twice the objects: about twice the work (the square would make it four times).
    EXPECT_LT(double(Second.Notices), 2.5 * double(First.Notices + 1)) << First.Notices << ", then " << Second.Notices;
    EXPECT_LT(double(Second.ShiftSteps), 2.5 * double(First.ShiftSteps))
        << First.ShiftSteps << ", then " << Second.ShiftSteps;
  }
}

// A template of many bands, each a page of its own (what a text repeated through a template
// makes): the run and the save take time in proportion to the pages, as a long run of one band
// does. The footers were looked for among all bands at every band placed, and every reference
// among all objects of the template.
TEST_F(WorkTest, PagesOfManyBandsCostInProportionToTheirNumber) {
  auto Run = [&](int Bands) {
    std::string X = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TrptReport>\n<TrptReportPage Name=\"Page1\">\n";
    for (int B = 0; B < Bands; ++B)
      X += "<TrptMasterData Name=\"B" + std::to_string(B) + "\" Top=\"" + std::to_string(B * 10) +
           "\" Height=\"600\" RowCount=\"1\"><TrptMemoView Name=\"M" + std::to_string(B) +
           "\" Width=\"100\" Height=\"20\" Text=\"[Page#]\"/></TrptMasterData>\n";
    X += "</TrptReportPage>\n</TrptReport>\n";
    TStringStream In(X);
    Report->LoadFromStream(In);
    const uint64_t Before = TrptComponent::ObjectsLookedAt;
    EXPECT_TRUE(Prepare());
    EXPECT_EQ(Pages()->Count(), Bands);
    TStringStream Saved;
    Pages()->SaveToStream(Saved);
    return TrptComponent::ObjectsLookedAt - Before;
  };
  const uint64_t First = Run(200), Second = Run(400);
  EXPECT_LT(double(Second), 2.5 * double(First)) << First << " objects looked at, then " << Second;
}

// Data bands that print rows of their own hold the data set of those rows only while the engine
// goes through them: a page of many such bands holds one or two at a time (a master's and its
// detail's), not one for every band; details print all their rows under every master row.
TEST_F(WorkTest, BandsPrintingRowsOfTheirOwnHoldTheirDataSetsOnlyWhilePrinting) {
  std::vector<TrptDataBand*> Bands;
  for (int B = 0; B < 100; ++B) {
    auto* Rows = Band<TrptMasterData>("Rows" + std::to_string(B), B * 30, 20);
    Rows->SetRowCount(2);
    Memo(Rows, "R" + std::to_string(B), "[Line#]");
    Bands.push_back(Rows);
  }
  auto* Detail = Band<TrptDetailData>("Detail", 100 * 30, 20);
  Detail->SetRowCount(3);
  Memo(Detail, "D", "d[Line#]");
  Bands.push_back(Detail);
  size_t MostHeld = 0;
  int DetailRows = 0;
  Report->OnBeforePrint = [&](TrptComponent* C) {
    size_t Held = 0;
    for (TrptDataBand* B : Bands) Held += B->OwnRowsIfMade() != nullptr;
    MostHeld = std::max(MostHeld, Held);
    DetailRows += C == Detail;
  };
  ASSERT_TRUE(Prepare());
  EXPECT_LE(MostHeld, 2u);
  // The last master's two rows, each with the detail's three.
  EXPECT_EQ(DetailRows, 6);
  size_t Texts = 0;
  for (const TPrintedText& T : Printed()) Texts += T.Text == "1" || T.Text == "2";
  EXPECT_EQ(Texts, 200u);
  for (TrptDataBand* B : Bands) EXPECT_EQ(B->DataSet(), nullptr) << B->Name();
}

// Rows of objects laid like bricks, each hanging from the two above it: the ways down from the
// top row double with every row. A grown top row shifts the rest, each object once for each
// object it hangs from, so 24 rows would take 16 million shifts for 96 objects; past a million
// the run stops with an error naming the band instead of hanging.
TEST_F(WorkTest, ObjectsHangingFromTwoNeighboursRowAfterRowStopTheRunWithAnError) {
  auto* Bricks = Band<TrptMasterData>("Bricks", 0, 24 * 12 + 20);
  Bricks->SetRowCount(1);
  for (int Row = 0; Row < 24; ++Row)
    for (int Col = 0; Col < 4; ++Col) {
      auto* M = Memo(Bricks, "Brick" + std::to_string(Row) + "_" + std::to_string(Col), Row == 0 ? "a\nb\nc\nd" : "x",
                     Row * 12, 10, (Row % 2) * 20 + Col * 40, 40);
      if (Row == 0) M->StretchMode = smActualHeight;
    }
  EXPECT_FALSE(Report->Prepare());
  EXPECT_NE(Report->Errors.Text().find("The band Bricks has objects below one another on more than 1000000 ways"),
            std::string::npos)
      << Report->Errors.Text();
}
