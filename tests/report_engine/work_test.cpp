// How the work of a preparation grows with the template: counted (allocations, entries kept),
// never timed. Built as a program of its own, since it counts every operator new it makes.
#include <string>
#include <vector>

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

void RegisterCountedView() {
  static const bool Registered = [] {
    DefineClass<TrptCountedNamingWorkView, TrptMemoView>("TrptCountedNamingWorkView");
    return true;
  }();
  (void)Registered;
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
    ASSERT_NE(Unnamed[I]->SourceLink, nullptr);
    ASSERT_EQ(Unnamed[I]->SourceLink->Name(), Expected[I]) << I;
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
