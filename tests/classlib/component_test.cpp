// Ownership, names and notifications of TComponent; Assign/AssignTo of TPersistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/persistent.h"

namespace {

// Records every notification it receives and counts destructions.
class TProbe : public TComponent {
public:
  TProbe(TComponent* AOwner, std::vector<std::string>* Log, const char* Tag) : TComponent(AOwner), FLog(Log), FTag(Tag) {}
  ~TProbe() override { if (FLog) FLog->push_back(std::string("free ") + FTag); }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (FLog && AComponent != this) {
      auto* P = dynamic_cast<TProbe*>(AComponent);
      FLog->push_back(std::string(FTag) + (Operation == opInsert ? " +" : " -") + (P ? P->FTag : "?"));
    }
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Partner) Partner = nullptr;
  }
  TComponent* Partner = nullptr;

private:
  std::vector<std::string>* FLog;
  const char* FTag;
};

TEST(Component, OwnerFreesOwnedComponentsLastFirstAndEachLeavesTheList) {
  std::vector<std::string> Log;
  auto* Owner = new TProbe(nullptr, &Log, "owner");
  new TProbe(Owner, &Log, "a");
  auto* B = new TProbe(Owner, &Log, "b");
  new TProbe(Owner, &Log, "c");
  EXPECT_EQ(Owner->ComponentCount(), 3);
  delete B;  // a child freed on its own leaves the owner's list and the siblings hear of it
  EXPECT_EQ(Owner->ComponentCount(), 2);
  Log.clear();
  delete Owner;
  // The owner's own destructor body runs first, then the base frees the children.
  EXPECT_EQ(Log, (std::vector<std::string>{"free owner", "free c", "free a"}));
}

TEST(Component, InsertAndRemoveNotifyTheOwnerAndTheSiblings) {
  std::vector<std::string> Log;
  TProbe Owner(nullptr, &Log, "owner");
  auto* A = new TProbe(&Owner, &Log, "a");
  Log.clear();
  auto* B = new TProbe(nullptr, &Log, "b");
  Owner.InsertComponent(B);
  EXPECT_EQ(Log, (std::vector<std::string>{"owner +b", "a +b"}));
  Log.clear();
  Owner.RemoveComponent(B);
  EXPECT_EQ(Log, (std::vector<std::string>{"owner -b", "a -b"}));
  EXPECT_EQ(B->Owner(), nullptr);
  EXPECT_EQ(A->Owner(), &Owner);
  delete B;
}

// Owners stay a tree: a component given to itself, or to one it owns below, is refused and the
// owners stay as they were (freeing the top then frees each one once).
TEST(Component, AnOwnerCycleIsRefused) {
  std::vector<std::string> Log;
  auto* A = new TProbe(nullptr, &Log, "a");
  auto* B = new TProbe(A, &Log, "b");
  auto* C = new TProbe(B, &Log, "c");
  EXPECT_THROW(C->InsertComponent(A), EComponentError);
  EXPECT_THROW(B->InsertComponent(B), EComponentError);
  EXPECT_EQ(A->Owner(), nullptr);
  EXPECT_EQ(B->Owner(), A);
  EXPECT_EQ(C->Owner(), B);
  Log.clear();
  delete A;
  EXPECT_EQ(Log, (std::vector<std::string>{"free a", "free b", "free c"}));
}

TEST(Component, FreeNotificationTellsThePartnerEitherWay) {
  for (bool FreeFirst : {true, false}) {
    auto* X = new TProbe(nullptr, nullptr, "x");
    auto* Y = new TProbe(nullptr, nullptr, "y");
    X->Partner = Y;
    Y->Partner = X;
    X->FreeNotification(Y);
    if (FreeFirst) {
      delete Y;
      EXPECT_EQ(X->Partner, nullptr);
      delete X;
    } else {
      delete X;
      EXPECT_EQ(Y->Partner, nullptr);
      delete Y;
    }
  }
}

TEST(Component, SiblingsHearOfAFreedSiblingOnce) {
  std::vector<std::string> Log;
  TProbe Owner(nullptr, nullptr, "owner");
  auto* X = new TProbe(&Owner, &Log, "x");
  auto* Y = new TProbe(&Owner, nullptr, "y");
  X->FreeNotification(Y);
  Log.clear();
  delete Y;
  // Y is already half destroyed when the news arrives, so the probe cannot name it.
  EXPECT_EQ(Log, (std::vector<std::string>{"x -?"}));
  (void)X;
}

TEST(Component, OwnerFreeingItsComponentsTellsTheWatchersOfEach) {
  std::vector<std::string> Log;
  auto* Owner = new TComponent(nullptr);
  auto* X = new TProbe(Owner, &Log, "x");
  auto* Y = new TProbe(Owner, &Log, "y");  // freed first: the owner frees the last one first
  X->Partner = Y;
  Y->FreeNotification(X);
  Log.clear();
  delete Owner;
  EXPECT_EQ(Log, (std::vector<std::string>{"x -y", "free y", "free x"}));
}

// A watched component that announces its removal first is still whole while its watchers let go.
class TWatched : public TComponent {
public:
  using TComponent::TComponent;
  ~TWatched() override { AnnounceRemoval(); }
  virtual int Size() const { return 16; }
};
class TWatcher : public TComponent {
public:
  using TComponent::TComponent;
  TWatched* Watched = nullptr;
  int SeenSize = 0;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Watched) {
      SeenSize = Watched->Size();
      Watched = nullptr;
    }
  }
};

TEST(Component, AnnouncedRemovalComesWhileTheComponentStands) {
  for (bool SameOwner : {true, false}) {
    TComponent Owner(nullptr), Other(nullptr);
    auto* W = new TWatcher(&Owner);
    W->Watched = new TWatched(SameOwner ? &Owner : &Other);
    W->Watched->FreeNotification(W);
    delete W->Watched;
    EXPECT_EQ(W->Watched, nullptr);
    EXPECT_EQ(W->SeenSize, 16);
  }
}

TEST(Component, RemovedFreeNotificationIsSilent) {
  auto* X = new TProbe(nullptr, nullptr, "x");
  auto* Y = new TProbe(nullptr, nullptr, "y");
  X->Partner = Y;
  X->FreeNotification(Y);
  X->RemoveFreeNotification(Y);
  delete Y;
  EXPECT_NE(X->Partner, nullptr);  // not told: the link was removed
  delete X;
}

TEST(Component, NamesAreValidatedAndFoundCaseInsensitively) {
  TComponent Owner(nullptr);
  auto* A = new TComponent(&Owner);
  auto* B = new TComponent(&Owner);
  A->SetName("Button1");
  EXPECT_EQ(Owner.FindComponent("BUTTON1"), A);
  EXPECT_EQ(Owner.FindComponent(""), nullptr);
  EXPECT_EQ(Owner.FindComponent("Nope"), nullptr);
  struct Case { const char* Name; const char* Error; };
  for (const Case& C : {Case{"1abc", "'1abc' is not a valid component name"},
                        Case{"a b", "'a b' is not a valid component name"},
                        Case{"button1", "A component named button1 already exists"}}) {
    try {
      B->SetName(C.Name);
      ADD_FAILURE() << C.Name;
    } catch (const EComponentError& E) {
      EXPECT_EQ(E.Message(), C.Error);
    }
  }
  B->SetName("_Label2");
  A->SetName("Button1");  // renaming to its own name is fine
  B->SetName("");
  EXPECT_EQ(B->Name(), "");
  EXPECT_THROW(Owner.Components(2), EListError);
}

TEST(Component, StateBitsAndLoaded) {
  TComponent Owner(nullptr);
  auto* C = new TComponent(&Owner);
  C->IncludeState(csLoading);
  C->IncludeState(csReading);
  EXPECT_TRUE(C->ComponentState().Contains(csLoading));
  C->Loaded();
  EXPECT_FALSE(C->ComponentState().Contains(csLoading));
  EXPECT_TRUE(C->ComponentState().Contains(csReading));
  Owner.Destroying();
  EXPECT_TRUE(C->ComponentState().Contains(csDestroying));
}

class TPoint3 : public TPersistent {
public:
  int X = 0;
  void Assign(TPersistent* Source) override {
    if (auto* P = dynamic_cast<TPoint3*>(Source)) { X = P->X; return; }
    TPersistent::Assign(Source);
  }
};
class TOther : public TPersistent {};

TEST(Persistent, AssignCopiesKnownSourcesAndRejectsOthers) {
  TPoint3 A, B;
  A.X = 7;
  B.Assign(&A);
  EXPECT_EQ(B.X, 7);
  TOther O;
  try {
    B.Assign(&O);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TOther to a TPoint3");
  }
  try {
    B.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a nil to a TPoint3");
  }
}

}  // namespace

namespace {
// A component whose handler frees another component when it hears of an insertion.
class TFreeingProbe : public TComponent {
public:
  using TComponent::TComponent;
  TComponent* Victim = nullptr;
  std::vector<std::string>* Heard = nullptr;
  std::string Tag;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opInsert || AComponent == this) return;
    if (Heard) Heard->push_back(Tag);
    if (TComponent* V = Victim) {
      Victim = nullptr;
      delete V;
    }
  }
};
}  // namespace

// A handler that frees a sibling during an insertion broadcast: the freed one hears nothing more,
// every other sibling hears it exactly once, wherever the freed one stood.
TEST(Component, SiblingFreedDuringABroadcastIsSkippedAndTheRestHearOnce) {
  struct TCase {
    int Freer, Victim;
    std::vector<std::string> Heard;
  } cases[] = {
      {0, 2, {"0", "1", "3"}},       // a later sibling goes
      {1, 3, {"0", "1", "2"}},       // the last one goes
      {2, 0, {"0", "1", "2", "3"}},  // an earlier one, after it heard: the later ones shift down
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Freer * 10 + c.Victim);
    std::vector<std::string> heard;
    TComponent owner(nullptr);
    std::vector<TFreeingProbe*> kids;
    for (int i = 0; i < 4; ++i) {
      kids.push_back(new TFreeingProbe(&owner));
      kids.back()->Tag = std::to_string(i);
      kids.back()->Heard = &heard;
    }
    kids[size_t(c.Freer)]->Victim = kids[size_t(c.Victim)];
    heard.clear();
    new TComponent(&owner);
    EXPECT_EQ(heard, c.Heard);
    EXPECT_EQ(owner.ComponentCount(), 4);
  }
}
