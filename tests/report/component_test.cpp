/*
 * Checks how report objects form a tree: who owns them and who is their parent, how they are found
 * and named, and how position, font and report follow from the objects above them. The tests build
 * small trees of boxes whose drawing does nothing, change one thing and read the tree back through
 * its accessors. Boxes are made with new and belong to the report or form at the top, so a test
 * deletes one only where the deletion itself is checked.
 */
#include "report/component.h"

#include <gtest/gtest.h>

#include "report/report.h"

namespace {

// A printable object of the simplest kind.
class TrptBoxView : public TrptReportComponent {
public:
  using TrptReportComponent::TrptReportComponent;
  void RenderTo(TCanvas*, long double, long double, long double, long double) override {}
};

class ComponentTest : public ::testing::Test {
protected:
  // Runs before each test of the fixture, so the registration has to bear being repeated in one
  // process.
  void SetUp() override { RegisterReportClasses(); }

  // The pointer returned doesn't own the box. The name is set after the constructor has placed the
  // box in the tree, so it is checked against the names already in that report.
  TrptBoxView* Box(TrptComponent* Parent, const std::string& Name) {
    auto* B = new TrptBoxView(Parent);
    B->SetName(Name);
    return B;
  }
};

TEST_F(ComponentTest, ChildrenAreOwnedByTheReportAndStandInTheirParent) {
  TrptReport Report;
  TrptBoxView* Page = Box(&Report, "Page1");
  TrptBoxView* Band = Box(Page, "Band1");
  TrptBoxView* Memo = Box(Band, "Memo1");
  EXPECT_EQ(Memo->Owner(), &Report);
  EXPECT_EQ(Memo->Parent(), Band);
  EXPECT_EQ(Memo->Report(), &Report);
  EXPECT_EQ(Page->Objects(), std::vector<TrptComponent*>{Band});
  // A move takes the memo out of Band's list and puts it in Page's in one call. It also has to
  // come before the delete below, since the memo must outlive Band.
  Memo->SetParent(Page);
  EXPECT_TRUE(Band->Objects().empty());
  EXPECT_EQ(Page->Objects().size(), 2u);
  delete Band;  // a freed child leaves its parent and its owner
  EXPECT_EQ(Page->Objects(), std::vector<TrptComponent*>{Memo});
  EXPECT_EQ(Report.FindComponent("Band1"), nullptr);
  // An object created for a form has no parent.
  TComponent Form(nullptr);
  TrptBoxView* Loose = new TrptBoxView(&Form);
  EXPECT_EQ(Loose->Owner(), &Form);
  EXPECT_EQ(Loose->Parent(), nullptr);
  EXPECT_EQ(Loose->Report(), nullptr);
}

TEST_F(ComponentTest, FindObjectSearchesDepthFirstIgnoringCase) {
  TrptReport Report;
  TrptBoxView* Page = Box(&Report, "Page1");
  TrptBoxView* Band = Box(Page, "Band1");
  TrptBoxView* Memo5 = Box(Band, "Memo5");
  TrptBoxView* Page2 = Box(&Report, "Page2");
  TrptBoxView* Shape = Box(Page2, "Shape1");
  EXPECT_EQ(Report.FindObject("memo5"), Memo5);
  EXPECT_EQ(Report.FindObject("SHAPE1"), Shape);
  EXPECT_EQ(Report.FindObject("nothing"), nullptr);
  EXPECT_EQ(Page->FindObject("Page1"), nullptr);  // never the object itself
  EXPECT_EQ(Memo5->FindObject("Memo5"), nullptr);
  // A subtree is finished before the next sibling starts, which is why Memo5 stands before Page2.
  EXPECT_EQ(Report.AllObjects(), (std::vector<TrptComponent*>{Page, Band, Memo5, Page2, Shape}));
}

TEST_F(ComponentTest, NamesAreUniqueInAReport) {
  TrptReport Report;
  TrptBoxView* Page = Box(&Report, "Page1");
  TrptBoxView* Memo1 = Box(Page, "Memo1");
  Box(Page, "Memo3");
  Memo1->SetName("MEMO1");  // a change of letter case only is ignored
  EXPECT_EQ(Memo1->Name(), "Memo1");
  EXPECT_THROW(Memo1->SetName("memo3"), EComponentError);
  EXPECT_EQ(Memo1->Name(), "Memo1");
  auto* Fresh = new TrptBoxView(Page);
  Fresh->CreateUniqueName();
  // The stem comes from the class name: TrptBoxView gives Box, without the prefix and the View
  // ending.
  EXPECT_EQ(Fresh->Name(), "Box1");
  Fresh->SetName("");
  Fresh->NameStem = "Memo";
  // Memo1 and Memo3 are taken, so the lowest free number is 2; numbering fills gaps instead of
  // going on from the highest.
  Fresh->CreateUniqueName();
  EXPECT_EQ(Fresh->Name(), "Memo2");
  Memo1->FromAncestor = true;
  EXPECT_THROW(Memo1->SetName("Other"), EComponentError);
}

TEST_F(ComponentTest, GeometryRestrictionsHoldOnlyInDesigner) {
  TrptReport Report;
  auto* Fixed = TrptComponent::CreateDesigning<TrptBoxView>(&Report);
  Fixed->Restrictions.Include(rfDontMove);
  // rfDontMove holds back left and top but lets the size through, so one SetBounds call is applied
  // in part.
  Fixed->SetBounds(10, 20, 30, 40);
  EXPECT_EQ(Fixed->Left(), 0);
  EXPECT_EQ(Fixed->Top(), 0);
  EXPECT_EQ(Fixed->Width(), 30);
  // The restriction is still set; leaving designer mode is enough to make it ineffective.
  Fixed->DesignerMode = false;
  Fixed->SetLeft(10);
  EXPECT_EQ(Fixed->Left(), 10);
  auto* Inner = new TrptBoxView(Fixed);
  Inner->SetBounds(1.5, 2.5, 3, 4);
  // Positions add up along the parents: 10 + 1.5 across, and 0 + 2.5 down because Fixed's top was
  // refused earlier.
  EXPECT_EQ(Inner->AbsLeft(), 11.5);
  EXPECT_EQ(Inner->AbsTop(), 2.5);
  Inner->SaveBeforePrint();
  Inner->SetBounds(0, 0, 100, 100);
  Inner->RestoreAfterPrint();
  EXPECT_EQ(Inner->Width(), 3);
  // 10 + 1.5 + 3, which comes out only if the left edge was restored along with the width.
  EXPECT_EQ(Inner->GetAbsRect().Right, 14.5);
}

TEST_F(ComponentTest, FontsFollowTheParentUntilSetOwn) {
  TrptReport Report;
  TrptBoxView* Band = Box(&Report, "Band1");
  TrptBoxView* Follows = Box(Band, "Memo1");
  TrptBoxView* Own = Box(Band, "Memo2");
  TrptBoxView* Grandchild = Box(Follows, "Memo3");
  EXPECT_EQ(Follows->Font()->Name(), "Arial");
  EXPECT_EQ(Follows->Font()->Size(), 10);
  TFont Courier;
  Courier.SetName("Courier New");
  Own->SetFont(&Courier);
  EXPECT_FALSE(Own->ParentFont());
  // The band's font is changed in place, without SetFont, and the change must still reach the
  // child and the grandchild while both go on following.
  Band->Font()->SetSize(14);
  EXPECT_EQ(Follows->Font()->Size(), 14);
  EXPECT_TRUE(Follows->ParentFont());
  EXPECT_EQ(Grandchild->Font()->Size(), 14);
  EXPECT_EQ(Own->Font()->Size(), Courier.Size());
  EXPECT_EQ(Own->Font()->Name(), "Courier New");
}

TEST_F(ComponentTest, ClearKeepsAncestorChildren) {
  TrptReport Report;
  TrptBoxView* Page = Box(&Report, "Page1");
  TrptBoxView* Inherited = Box(Page, "Band1");
  // The mark protects this one object and not what stands in it: Memo1 inside it is unmarked and
  // goes with the clearing.
  Inherited->IncludeState(csAncestor);
  Box(Inherited, "Memo1");
  Box(Page, "Memo2");
  Page->Clear();
  EXPECT_EQ(Page->Objects(), std::vector<TrptComponent*>{Inherited});
  EXPECT_TRUE(Inherited->Objects().empty());
  EXPECT_EQ(Report.FindObject("Memo2"), nullptr);
}

// An object knows its report however its tree moves: a deep chain taken into another report, out
// of any report and back, and under a report that stands in another report's tree, whose objects
// are its own; the objects of that inner report stay its own when the tree around it moves.
TEST_F(ComponentTest, AnObjectKnowsItsReportWhereverItsTreeMoves) {
  TrptReport A, B;
  TrptBoxView* PageA = Box(&A, "PageA");
  TrptBoxView* PageB = Box(&B, "PageB");
  auto* Inner = new TrptReport(nullptr);
  Inner->SetParent(PageB);
  TrptBoxView* InnerMemo = Box(Inner, "InnerMemo");
  std::vector<TrptBoxView*> Chain{Box(PageA, "Level0")};
  // Forty levels, Level0 to Level39. The steps below move Level0 alone, and the 39 objects under
  // it have to give the new answer too.
  for (int I = 1; I < 40; ++I) Chain.push_back(Box(Chain.back(), "Level" + std::to_string(I)));
  struct TStep {
    const char* What;
    TrptComponent* Into;
    TrptReport* Expected;
  } Steps[] = {
      {"into another report", PageB, &B},
      {"out of any report", nullptr, nullptr},
      {"into the report that stands inside another", Inner, Inner},
      {"back", PageA, &A},
  };
  // The steps depend on their order, since each one starts where the one before left the chain.
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.What);
    Chain.front()->SetParent(S.Into);
    for (TrptBoxView* C : Chain) EXPECT_EQ(C->Report(), S.Expected) << C->Name();
  }
  // The inner report moves with the page around it and keeps its own objects.
  PageB->SetParent(&A);
  EXPECT_EQ(PageB->Report(), &A);
  EXPECT_EQ(Inner->Report(), Inner);
  EXPECT_EQ(InnerMemo->Report(), Inner);
  // Puts the page back, so both reports end with the trees they began with.
  PageB->SetParent(&B);
}

TEST(ComponentHelpersTest, Rounding) {
  EXPECT_FALSE(FloatDiffers(1.0L, 1.00005L));
  EXPECT_TRUE(FloatDiffers(1.0L, 1.0002L));
  // In units of the eighth digit this is 12345678.5, and the expected result is 12345678, not
  // 12345679.
  EXPECT_EQ(RoundTo8Digits(0.123456785L), 0.12345678L);
  EXPECT_EQ(RoundTo8Digits(2.0L), 2.0L);
}

}  // namespace
