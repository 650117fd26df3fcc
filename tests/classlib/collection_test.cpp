// TCollection: items joining and leaving, indices and IDs, Assign, and change notification.
#include <gtest/gtest.h>

#include "classlib/collection.h"

namespace {

// SetWidth passes through Changed(false), which reaches TAxes::Update with this item. Writing
// Width directly reports nothing.
class TAxisItem : public TCollectionItem {
public:
  using TCollectionItem::TCollectionItem;
  int Width = 1;
  void SetWidth(int V) { Width = V; Changed(false); }
  void Assign(TPersistent* Source) override {
    if (auto* A = dynamic_cast<TAxisItem*>(Source)) { Width = A->Width; return; }
    TCollectionItem::Assign(Source);
  }
};

class TAxes : public TOwnedCollection {
public:
  explicit TAxes(TPersistent* Owner) : TOwnedCollection(Owner, ItemsOf<TAxisItem>()) {}
  std::vector<std::string> Log;

protected:
  // A null Item means the collection as a whole changed. Otherwise the text holds the index the
  // item has at the time of the call.
  void Update(TCollectionItem* Item) override { Log.push_back(Item ? "item " + std::to_string(Item->Index()) : "all"); }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    Log.push_back(Action == TCollectionNotification::cnAdded ? "added" : Action == TCollectionNotification::cnDeleting ? "deleting" : "extracting");
  }
};

TEST(Collection, ItemsJoinLeaveAndMove) {
  TComponent Owner(nullptr);
  Owner.SetName("Chart1");
  TAxes Axes(&Owner);
  Axes.PropName = "CustomAxes";
  auto* A = static_cast<TAxisItem*>(Axes.Add());
  auto* B = static_cast<TAxisItem*>(Axes.Add());
  auto* C = static_cast<TAxisItem*>(Axes.Insert(0));
  EXPECT_EQ(Axes.Count(), 3);
  EXPECT_EQ(C->Index(), 0);
  EXPECT_EQ(A->Index(), 1);
  EXPECT_EQ((std::vector<int>{A->ID(), B->ID(), C->ID()}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Axes.FindItemID(1), B);
  // The path uses the current index, not the ID. After Insert(0) the order is C, A, B, so B has ID
  // 1 but index 2.
  EXPECT_EQ(B->GetNamePath(), "Chart1.CustomAxes[2]");
  // -5 becomes 0, which gives the order B, C, A and puts C at index 1 for the Delete below.
  B->SetIndex(-5);  // clamped
  EXPECT_EQ(Axes[0], B);
  Axes.Delete(1);   // C
  EXPECT_EQ(Axes.Count(), 2);
  delete A;         // an item freed on its own leaves the collection
  EXPECT_EQ(Axes.Count(), 1);
  EXPECT_EQ(Axes.FindItemID(2), nullptr);
  EXPECT_THROW(Axes.Items(1), EListError);
  EXPECT_THROW(Axes.Insert(5), EListError);
  TAxes Other(nullptr);
  // B changes collections without being freed, so the pointer stays valid and Axes is left empty.
  B->SetCollection(&Other);
  EXPECT_EQ(Axes.Count(), 0);
  EXPECT_EQ(Other[0], B);
  EXPECT_EQ(B->Collection(), &Other);
}

TEST(Collection, UpdatesAreReportedOnceOutsideBeginEnd) {
  TAxes Axes(nullptr);
  auto* A = static_cast<TAxisItem*>(Axes.Add());
  EXPECT_EQ(Axes.Log, (std::vector<std::string>{"added", "all"}));
  Axes.Log.clear();
  A->SetWidth(3);
  EXPECT_EQ(Axes.Log, (std::vector<std::string>{"item 0"}));
  Axes.Log.clear();
  // Between BeginUpdate and EndUpdate, Notify still logs at once, but Update is held back. The
  // add, the width change and the delete end in a single "all", and no "item 0" appears.
  Axes.BeginUpdate();
  Axes.Add();
  A->SetWidth(4);
  Axes.Delete(0);
  Axes.EndUpdate();
  EXPECT_EQ(Axes.Log, (std::vector<std::string>{"added", "deleting", "extracting", "all"}));
}

TEST(Collection, AssignCopiesItemByItem) {
  TAxes Src(nullptr), Dst(nullptr);
  static_cast<TAxisItem*>(Src.Add())->Width = 5;
  static_cast<TAxisItem*>(Src.Add())->Width = 7;
  Dst.Add();
  Dst.Log.clear();
  Dst.Assign(&Src);
  ASSERT_EQ(Dst.Count(), 2);
  EXPECT_EQ(static_cast<TAxisItem*>(Dst[1])->Width, 7);
  EXPECT_EQ(Dst.Log.back(), "all");
  // Dst starts with one item and ends with two, yet the whole copy counts as one change.
  EXPECT_EQ(std::count(Dst.Log.begin(), Dst.Log.end(), "all"), 1);
  TComponent NotACollection(nullptr);
  EXPECT_THROW(Dst.Assign(&NotACollection), EConvertError);
}

}  // namespace
