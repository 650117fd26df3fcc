// Output of one band: data fetched, objects stretched and shifted, the band placed, or split
// over pages; keep-together blocks and subreports.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "classlib/sysutils.h"
#include "report/engine.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/shift_tree.h"
#include "report/utils.h"

namespace {

struct TFlagReset {
  bool& Flag;
  ~TFlagReset() { Flag = false; }
};

// The most objects one band output shifts, counting an object once for each object it hangs
// from. Tables of rows and the objects between them take a few thousand.
constexpr uint64_t MaxShiftsPerBand = 1000000;

bool Overlap(long double A0, long double A1, long double B0, long double B1) {
  return A0 < B1 - 0.0001L && A1 > B0 + 0.0001L;
}

// The larger of two edges, an edge that is no number counting as none.
long double MaxEdge(long double A, long double B) { return A >= B || B != B ? A : B; }

// The objects of a band being split, to find those a cut object pushes down: below it and
// overlapping it across. They stand in the order of their left edges (which the split never
// changes) under a tree of their greatest right edges and tops, so a lookup walks only the
// branches that can hold such an object instead of every pending object for every cut one.
// Objects are named by their place in the list the index was made of; each part of the split
// starts with the pending ones (Clear, Put, Build), and an object leaves when it is placed or
// pushed.
class TBelowIndex {
public:
  explicit TBelowIndex(const std::vector<TrptComponent*>& Objects) : FObjects(Objects) {
    for (size_t J = 0; J < Objects.size(); ++J)
      if (const long double L = Objects[J]->Left(); L == L) FOrder.push_back(J);
    std::stable_sort(FOrder.begin(), FOrder.end(),
                     [&](size_t A, size_t B) { return Objects[A]->Left() < Objects[B]->Left(); });
    for (FSize = 1; FSize < FOrder.size();) FSize *= 2;
    FSlot.assign(Objects.size(), FSize);
    for (size_t K = 0; K < FOrder.size(); ++K) {
      FSlot[FOrder[K]] = K;
      FLeft.push_back(Objects[FOrder[K]]->Left());
    }
  }
  // A part starts with no object in; each object Put in with its edges as they are then, the
  // part's lookups start with Build.
  void Clear() { FRight.assign(2 * FSize, None), FTop.assign(2 * FSize, None); }
  void Put(size_t J) { Leaf(J, false); }
  void Build() {
    for (size_t Node = FSize - 1; Node >= 1; --Node) Join(Node);
  }
  // Object J leaves, or is weighed again with its top as it is now. The branches above keep
  // what they held when J leaves (a lookup that walks them mends them) and are mended at once
  // only when J's top rose above what they hold.
  void Set(size_t J, bool Gone) {
    if (FSlot[J] >= FSize) return;
    const long double Was = FTop[FSize + FSlot[J]];
    const size_t Node = Leaf(J, Gone);
    if (Gone || !(FTop[Node] > Was)) return;
    for (size_t Up = Node / 2; Up >= 1; Up /= 2) Join(Up);
  }
  // Calls Visit(J) for each object J still in, other than From, whose top is at or below R's
  // bottom and which overlaps R across; J leaves.
  template <class F>
  void ForEachBelow(size_t From, const TrptComponent* R, F&& Visit) {
    const long double Bottom = R->Top() + R->Height(), Left = R->Left(), Right = R->Left() + R->Width();
    const long double Before = Right - 0.0001L;
    if (Before != Before) return;
    const size_t Count = size_t(std::lower_bound(FLeft.begin(), FLeft.end(), Before) - FLeft.begin());
    auto Match = [&](size_t K) {
      const size_t J = FOrder[K];
      const TrptComponent* P = FObjects[J];
      if (J != From && P->Top() >= Bottom && Overlap(P->Left(), P->Left() + P->Width(), Left, Right)) {
        Visit(J);
        Leaf(J, true);
      }
    };
    Walk(1, 0, FSize, Count, Match, Bottom, Left + 0.0001L);
  }

private:
  static constexpr long double None = -std::numeric_limits<long double>::infinity();
  size_t Leaf(size_t J, bool Gone) {
    if (FSlot[J] >= FSize) return 0;
    const TrptComponent* C = FObjects[J];
    const size_t Node = FSize + FSlot[J];
    FRight[Node] = Gone ? None : C->Left() + C->Width();
    FTop[Node] = Gone ? None : C->Top();
    return Node;
  }
  void Join(size_t Node) {
    FRight[Node] = MaxEdge(FRight[2 * Node], FRight[2 * Node + 1]);
    FTop[Node] = MaxEdge(FTop[2 * Node], FTop[2 * Node + 1]);
  }
  template <class F>
  void Walk(size_t Node, size_t Begin, size_t End, size_t Count, F& Visit, long double Bottom, long double After) {
    if (Begin >= Count || !(FTop[Node] >= Bottom) || !(FRight[Node] > After)) return;
    if (End - Begin == 1) {
      Visit(Begin);
      return;
    }
    const size_t Middle = (Begin + End) / 2;
    Walk(2 * Node, Begin, Middle, Count, Visit, Bottom, After);
    Walk(2 * Node + 1, Middle, End, Count, Visit, Bottom, After);
    Join(Node);
  }
  const std::vector<TrptComponent*>& FObjects;
  std::vector<size_t> FOrder, FSlot;  // the objects by left edge; each object's place there
  std::vector<long double> FLeft;     // left edges in that order
  std::vector<long double> FRight, FTop;
  size_t FSize = 1;
};

}  // namespace

// A band and the chain of its children (each shown when the band before it shows, or prints its
// child anyway) go out one after the other; each one's keep is finished after those below it, as
// nested calls would, but in a loop: a template's chain of thousands of children needs no stack.
void TrptEngine::ShowBand(TrptComponent* Component) {
  // Each band and its objects stay while it is shown, whatever its scripts and those of the
  // bands it brings along (headers on a new page, its child) try.
  std::vector<std::pair<TrptBand*, std::unique_ptr<TrptPinned>>> Shown;
  for (auto* Band = dynamic_cast<TrptBand*>(Component); Band;) {
    Shown.emplace_back(Band, std::make_unique<TrptPinned>(BandObjects(Band)));
    Shown.back().second->Add(Band);
    if (Band->KeepChild) BeginKeep(Band, 0);
    OutputBand(Band);
    Band = Band->Visible() || Band->PrintChildIfInvisible ? Band->Child() : nullptr;
  }
  for (; !Shown.empty(); Shown.pop_back()) {
    TrptBand* Band = Shown.back().first;
    if (Band->KeepChild) FinishKeep(Band);
    if (dynamic_cast<TrptDataBand*>(Band)) AggregateList.AccumulateBand(Band, 0);
  }
}

void TrptEngine::OutputBand(TrptBand* Band) {
  bool CellsHere = Band->HasVerticalCells && !dynamic_cast<TrptPageHeader*>(Band);
  if (Band->Vertical) {
    PlaceVBand(Band);
    return;
  }
  std::vector<int> KeptStarts;
  TrptBand* KeptMaster = nullptr;
  if (CellsHere) {
    FVSetupX = CurX;
    OwnerReport->ActiveObjectName = Band->Name();
    Band->SaveBeforePrint();
    FireBeforePrint(Band);
    CollectVBands(Band);
    CurX = 0;
    LineNo = Band->RecordNo, LineNoThrough = Band->RecordNoThrough;
    PreparedPages->ReuseNextPage = false;
    KeptStarts = VPageStarts;
    KeptMaster = VMaster;
  }
  auto* Data = dynamic_cast<TrptDataBand*>(Band);
  bool MultiColumn = Data && Data->Columns > 1;
  bool IsNull = dynamic_cast<TrptNullBand*>(Band) != nullptr;
  if (!InAddPage && Band->Visible() && Band->StartNewPage && !OutputTarget &&
      (!(Data || dynamic_cast<TrptGroupHeader*>(Band)) || Band->RecordNo != 1)) {
    BreakBand = Band;
    if (auto* G = dynamic_cast<TrptGroupHeader*>(Band); G && G->ResetPageNumbers)
      PreparedPages->CloseLogicalPageRun();
    NewPage();
    BreakBand = nullptr;
  }
  PrepareBand(Band);
  Band->OutputHeight = Band->Height();
  try {
    if (Band->Visible()) {
      bool Split = false;
      if (!MultiColumn && !dynamic_cast<TrptOverlay*>(Band) && !IsNull && !OutputTarget &&
          FreeSpace() < Band->Height()) {
        bool TallerThanPage = Band->Height() > GetPageHeight() - FooterHeight();
        if ((Band->AllowSplit && !KeepActive) || (TallerThanPage && !Band->HasVerticalCells)) {
          if (!Band->AllowSplit && Band->RecordNoThrough > 1 && !Band->StartNewPage) {
            CurrentBand = Band;
            NewColumn();
          }
          if (KeepActive) FinishKeep(Band);
          SplitBand(Band);
          Split = true;
        } else {
          if (!KeepActive) RepeatSuppressedValues(Band);
          if (!(dynamic_cast<TrptChild*>(Band) && InPageHeader)) {
            CurrentBand = Band;
            NewColumn();
          }
          CurrentBand = Band;
        }
      }
      if (!Split) {
        if (!IsNull) {
          Band->SetLeft(MultiColumn ? Band->Left() + CurX : CurX);
          Band->SetTop(CurY);
        }
        if (OutputTarget) {
          auto* Copy = new TrptBand(OutputTarget);
          Copy->AssignAll(Band);
          Copy->SetLeft(Band->Left());
          Copy->SetTop(Band->Top());
        } else if (CellsHere) {
          VPageStarts = KeptStarts;
          VMaster = KeptMaster;
          Band->SetLeft(0);
          EmitVBandPages();
        } else if (IsNull) {
          for (TrptComponent* C : BandObjects(Band)) PreparedPages->AddPreparedObject(C);
        } else if (Band->Height() == 0 && Band->Objects().empty()) {
          // Nothing to show and no room taken: the page keeps no entry for it, so a data band
          // that only runs its events over a million records adds nothing to the prepared pages.
        } else if (!Band->HasVerticalCells || dynamic_cast<TrptPageHeader*>(Band)) {
          if (!InAddPage || !PreparedPages->PageHasBand(Band)) PreparedPages->AddPreparedObject(Band);
        }
        CurY += Band->Height();
      }
    }
  } catch (...) {
    FinishBand(Band);
    throw;
  }
  FinishBand(Band);
  AggregateList.ResetBand(Band);
  if (Band->Visible()) ShowInlineSubreports(Band);
}

void TrptEngine::PrepareBand(TrptBand* Band) {
  CurrentBand = Band;
  BuildShiftTree(Band);
  bool IsVMaster = Band == VMaster;
  if (!IsVMaster) {
    OwnerReport->ActiveObjectName = Band->Name();
    Band->SaveBeforePrint();
    FireBeforePrint(Band);
  }
  bool Grew = false, OnParent = false;
  // Those a script of the band made meanwhile are held too while their events run.
  const TrptPinned Held(BandObjects(Band));
  const std::vector<TrptComponent*>& Objects = Held.Objects();
  for (size_t I = 0; I < Objects.size(); ++I) {
    TrptComponent* C = Objects[I];
    auto* R = dynamic_cast<TrptReportComponent*>(C);
    if (!R) continue;
    if (auto* S = dynamic_cast<TrptSubreport*>(C); S && S->PrintOnParent) OnParent = true;
    if (!(IsVMaster && int(I) >= Band->OwnObjectCount)) {
      OwnerReport->ActiveObjectName = C->Name();
      R->SaveBeforePrint();
      if (Band->Visible()) FireBeforePrint(C);
      if (C->Visible()) {
        R->FetchData();
        OwnerReport->DoNotifyEvent(C, [&] {
          TClass K = C->ClassType();
          PPropInfo P = K ? K->FindProperty("OnAfterData") : nullptr;
          return P && P->Kind == TTypeKind::tkString && P->Get ? P->Get(C).AsString() : std::string();
        }());
      }
    }
    SetGrowth(C, 0);
    if (auto* S = dynamic_cast<TrptStretcheable*>(C);
        S && Band->Visible() && C->Visible() && S->StretchMode != smDontStretch) {
      long double H = S->CalcHeight();
      if (H > S->Height()) {
        SetGrowth(C, H - S->Height());
        S->SetHeight(H);
        Grew = true;
      }
    }
  }
  if (!Band->Visible()) return;
  if (Grew) ShiftObjects(Band, 0);
  if (OnParent) ShowSubreportsOnParent(Band);
  long double Bottom = 0;
  for (TrptComponent* C : BandObjects(Band)) Bottom = std::max(Bottom, C->Top() + C->Height());
  if (Band->Stretched && !dynamic_cast<TrptNullBand*>(Band)) Band->SetHeight(Bottom);
  OwnerReport->ActiveObjectName = Band->Name();
  OwnerReport->DoNotifyEvent(Band, Band->OnAfterCalcHeight);
  // A height that is no number (set by a script, say) would put every later band at no place: the
  // fit checks all answer no, the page never ends and no pass seems to stand still.
  if (!std::isfinite(Band->Height()))
    throw Exception("The band " + Band->Name() + " has no valid height (" +
                    (std::isnan(Band->Height()) ? "not a number" : "infinite") + "): it cannot be placed on the page");
  for (TrptComponent* C : BandObjects(Band))
    if (auto* S = dynamic_cast<TrptStretcheable*>(C); S && S->StretchMode == smMaxHeight)
      S->SetHeight(Bottom - S->Top());
}

void TrptEngine::FinishBand(TrptBand* Band) {
  {
    TrptPinned Held(BandObjects(Band));
    const std::vector<TrptComponent*>& Objects = Held.Objects();
    if (Band->Visible())
      for (TrptComponent* C : Objects) {
        OwnerReport->ActiveObjectName = C->Name();
        FireAfterPrint(C);
      }
    for (size_t I = 0; I < Objects.size(); ++I) {
      if (Band == VMaster && Band->OwnObjectCount >= 0 && int(I) >= Band->OwnObjectCount) continue;
      if (auto* R = dynamic_cast<TrptReportComponent*>(Objects[I])) R->RestoreAfterPrint();
    }
    OwnerReport->ActiveObjectName = Band->Name();
    FireAfterPrint(Band);
    Band->RestoreAfterPrint();
  }
  // The copies the engine made for this output go (let go of first).
  if (Band->OwnObjectCount != -1) {
    while (int(Band->Objects().size()) > Band->OwnObjectCount) delete Band->Objects().back();
    Band->OwnObjectCount = -1;
  }
}

void TrptEngine::BuildShiftTree(TrptBand* Band) {
  // Kept while the band's children stay the same: one freed or moved since is not reached.
  if (!Band->ShiftDependents.empty() && Band->ShiftTreeVersion == Band->ObjectsVersion()) return;
  Band->ShiftTreeVersion = Band->ObjectsVersion();
  // The objects in the order of their tops as text ("%9.2Lf"), each text made once.
  std::vector<std::pair<std::string, TrptComponent*>> Keyed;
  for (TrptComponent* C : BandObjects(Band)) {
    char Key[64];
    std::snprintf(Key, sizeof Key, "%9.2Lf", C->Top());
    Keyed.emplace_back(Key, C);
  }
  std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<TrptComponent*> Sorted;
  Sorted.reserve(Keyed.size());
  for (auto& [Key, C] : Keyed) Sorted.push_back(C);
  for (TrptComponent* C : Sorted)
    if (auto* R = dynamic_cast<TrptReportComponent*>(C)) R->ShiftDependents.clear();
  // A line above every object stands first: the objects with nothing above them are its children.
  std::vector<TrptShiftRect> Rects;
  Rects.reserve(Sorted.size() + 1);
  bool Listed = FListed.count(Band) != 0;
  long double BandTop = Listed ? 0 : Band->AbsTop();
  Rects.push_back({Listed ? 0 : Band->AbsLeft(), BandTop - 2, (Listed ? 0 : Band->AbsLeft()) + Band->Width(),
                   BandTop - 1});
  for (TrptComponent* C : Sorted) {
    long double L = C->AbsLeft(), T = C->AbsTop();
    Rects.push_back({L, T, L + C->Width(), T + C->Height()});
  }
  std::vector<TrptComponent*> Roots;
  for (auto [Upper, Lower] : ShiftTreePairs(Rects, ShiftTreeSteps)) {
    if (Upper == 0) {
      Roots.push_back(Sorted[Lower - 1]);
    } else if (auto* R = dynamic_cast<TrptReportComponent*>(Sorted[Upper - 1])) {
      R->ShiftDependents.push_back(Sorted[Lower - 1]);
    }
  }
  Band->ShiftDependents = Roots;
}

void TrptEngine::ShiftObjects(TrptComponent* Parent, long double Offset) {
  // Depth first through the shift tree without recursion (a column of a hundred thousand objects
  // is as deep), each object shifted once for every object it hangs from. Objects that hang from
  // two neighbours, row after row, are reached on twice as many ways with each row: past a
  // million shifts the band stops the run instead of the program.
  struct TFrame {
    TrptComponent* Object;
    TrptReportComponent* Dependents;
    bool IsBand;
    long double Offset;
    size_t Next;
  };
  std::vector<TFrame> Stack;
  if (auto* P = dynamic_cast<TrptReportComponent*>(Parent))
    Stack.push_back({Parent, P, dynamic_cast<TrptBand*>(Parent) != nullptr, Offset, 0});
  uint64_t Shifts = 0;
  while (!Stack.empty()) {
    TFrame& F = Stack.back();
    if (F.Next >= F.Dependents->ShiftDependents.size()) {
      TrptComponent* Done = F.Object;
      Stack.pop_back();
      if (!Stack.empty()) SetGrowth(Done, 0);
      continue;
    }
    TrptComponent* C = F.Dependents->ShiftDependents[F.Next++];
    if (++Shifts > MaxShiftsPerBand)
      throw Exception("The band " + Parent->Name() + " has objects below one another on more than " +
                      IntToStr(int64_t(MaxShiftsPerBand)) + " ways: they cannot be shifted below the grown ones");
    long double Growth = GrowthOf(C);
    long double Pass = Growth;
    TrptShiftMode Mode = smAlways;
    if (auto* V = dynamic_cast<TrptView*>(C)) Mode = V->ShiftMode;
    if (Mode == smAlways) {
      C->SetTop(C->Top() + F.Offset);
      Pass = F.Offset + Growth;
    } else if (Mode == smDontShift) {
      Pass = F.Offset + Growth;
    } else if (!F.IsBand) {
      long double Bottom = F.Object->Top() + F.Object->Height();
      if (C->Top() < Bottom) {
        long double Move = Bottom - C->Top();
        C->SetTop(Bottom);
        Pass = Move + Growth;
      }
    }
    if (auto* P = dynamic_cast<TrptReportComponent*>(C))
      Stack.push_back({C, P, dynamic_cast<TrptBand*>(C) != nullptr, Pass, 0});
    else SetGrowth(C, 0);
  }
}

void TrptEngine::RepeatSuppressedValues(TrptBand* Band) {
  bool Any = false;
  for (TrptComponent* C : BandObjects(Band))
    if (auto* M = dynamic_cast<TrptCustomMemoView*>(C); M && M->SuppressRepeated) {
      M->ResetRepeatMemory();
      Any = true;
    }
  if (!Any || Band->HasVerticalCells) return;
  FinishBand(Band);
  LineNo = Band->RecordNo;
  LineNoThrough = Band->RecordNoThrough;
  SecondScriptCall = true;
  TFlagReset Reset{SecondScriptCall};
  PrepareBand(Band);
}

void TrptEngine::SplitBand(TrptBand* Band) {
  std::vector<TrptComponent*> All = Band->Objects();
  std::vector<TrptComponent*> Pending;
  std::vector<TrptStretcheable*> Stretch;  // by place in Pending as first made
  for (TrptComponent* C : All) {
    if (dynamic_cast<TrptSubreport*>(C)) continue;
    Pending.push_back(C);
    Stretch.push_back(dynamic_cast<TrptStretcheable*>(C));
    if (TrptStretcheable* S = Stretch.back()) {
      S->BeginSplit();
      S->RemainingHeight = S->Height();
    }
  }
  // Last first: each leaves the end of the band's list.
  for (auto It = All.rbegin(); It != All.rend(); ++It) (*It)->SetParent(nullptr);
  size_t InitialCount = Pending.size();
  // Each pending object by its place in the first list: what the index and the flags name.
  const std::vector<TrptComponent*> Initial = Pending;
  std::vector<size_t> Ids(InitialCount);
  for (size_t I = 0; I < InitialCount; ++I) Ids[I] = I;
  TBelowIndex Below(Initial);
  Below.Clear();
  for (size_t Id : Ids) Below.Put(Id);
  // Moved down in this part (each at most once), placed in it (leaves Pending when the part is
  // done). Flags, not lists searched: a band of thousands of objects over many pages pushed each
  // one down past every other.
  std::vector<char> Shifted(InitialCount, 0), Placed(InitialCount, 0);
  bool PartialSeen = false;
  long double Free = FreeSpace();
  struct TRestore {
    TrptBand* B;
    std::vector<TrptComponent*>& All;
    ~TRestore() {
      while (!B->Objects().empty()) B->Objects().back()->SetParent(nullptr);
      for (TrptComponent* C : All) C->SetParent(B);
    }
  } Restore{Band, All};
  std::vector<TrptComponent*> Shown;
  int Parts = 0;
  while (!Pending.empty()) {
    if (OwnerReport->Terminated()) break;
    if (++Parts > BandPartLimit)
      throw Exception("The band " + Band->Name() + " would be split over more than " + IntToStr(BandPartLimit) +
                      " pages or columns: it is far taller than the room its page gives it");
    for (size_t Id : Ids) Shifted[Id] = Placed[Id] = 0;
    Below.Build();
    auto PushDown = [&](size_t From, long double D) {
      Below.ForEachBelow(Ids[From], Pending[From], [&](size_t J) {
        Initial[J]->SetTop(Initial[J]->Top() + D);
        Shifted[J] = 1;
      });
    };
    for (size_t I = 0; I < Pending.size(); ++I) {
      // The one before has its new top, or has been placed.
      if (I > 0) Below.Set(Ids[I - 1], Placed[Ids[I - 1]] || Shifted[Ids[I - 1]]);
      TrptComponent* R = Pending[I];
      long double Need = R->Height(), Spare = 0;
      bool Incomplete = false;
      TrptStretcheable* S = Stretch[Ids[I]];
      if (S) {
        S->SavedTop = S->Top();
        S->SetHeight(Free - S->Top());
        if (S->Top() < Free) Spare = S->SplitToFit();
        Need = S->RemainingHeight;
        Incomplete = S->HasMoreParts();
      }
      if (R->Top() + Need <= Free && !Incomplete) {
        R->SetHeight(Need);
        R->SetParent(Band);
        Placed[Ids[I]] = 1;
        continue;
      }
      if (S && S->Top() < Free) {
        PushDown(I, Spare);
        if (std::fabs(Spare - S->Height()) < 0.0001L) {
          S->SetTop(Free);
          S->SetHeight(S->RemainingHeight);
        } else {
          // This part shows what fits; a copy goes onto the page and the rest stays pending.
          Shown.push_back(S);
          S->RemainingHeight = S->RemainingHeight - S->Height() + Spare;
          PartialSeen = true;
        }
      } else if (!S) {
        if (R->Height() > GetPageHeight() - FooterHeight()) {
          R->SetParent(Band);
          Placed[Ids[I]] = 1;
          continue;
        }
        if (R->Top() < Free) {
          PushDown(I, Free - R->Top());
          R->SetTop(Free);
        }
      }
    }
    size_t Kept = 0;
    for (size_t I = 0; I < Pending.size(); ++I)
      if (!Placed[Ids[I]]) Pending[Kept] = Pending[I], Ids[Kept++] = Ids[I];
    Pending.resize(Kept);
    Ids.resize(Kept);
    for (TrptComponent* C : Shown) C->SetParent(Band);
    long double H = 0;
    for (TrptComponent* C : Band->Objects()) H = std::max(H, C->Top() + C->Height());
    Band->SetHeight(H);
    if (Pending.empty())
      for (TrptComponent* C : Band->Objects()) {
        if (auto* V = dynamic_cast<TrptView*>(C); V && V->Align == baBottom) C->SetTop(H - C->Height());
        if (auto* S = dynamic_cast<TrptStretcheable*>(C); S && S->StretchMode == smMaxHeight)
          S->SetHeight(H - S->Top());
      }
    Band->SetLeft(CurX);
    Band->SetTop(CurY);
    PreparedPages->AddPreparedObject(Band);
    CurY += Band->Height();
    CurrentBand = Band;
    // Objects shown in this part leave the band; the partly shown ones stay pending.
    const std::vector<TrptComponent*> Done = Band->Objects();
    for (auto It = Done.rbegin(); It != Done.rend(); ++It) (*It)->SetParent(nullptr);
    Shown.clear();
    if (!Pending.empty()) NewColumn();
    Below.Clear();
    for (size_t I = 0; I < Pending.size(); ++I) {
      Pending[I]->SetTop(Pending[I]->Top() - Free);
      if (TrptStretcheable* S = Stretch[Ids[I]]) {
        if (!PartialSeen && Pending.size() == InitialCount) S->SetTop(S->SavedTop);
        if (S->Top() < 0) S->SetTop(0);
        S->SetHeight(S->RemainingHeight);
      }
      Below.Put(Ids[I]);
    }
    Free = FreeSpace();
  }
}

void TrptEngine::BeginKeep(TrptBand* Band, int ObjectIndex) {
  if (KeepActive || AtFirstBand) return;
  KeepStartY = CurY;
  KeepActive = true;
  KeepOwner = Band;
  KeepObjectIndex = ObjectIndex == 0 ? PreparedPages->ObjectCountOnPage() : ObjectIndex;
  KeepOutlineItem = PreparedPages->Outline ? PreparedPages->Outline->LastItem() : nullptr;
  KeepAnchorIndex = PreparedPages->LastAnchorIndex();
  AggregateList.BeginKeepAll();
}

void TrptEngine::FinishKeep(TrptBand* Band) {
  if (Band != KeepOwner) return;
  CancelKeeping();
}

void TrptEngine::CancelKeeping() {
  KeepStartY = 0;
  KeepActive = false;
  KeepOwner = nullptr;
  AggregateList.EndKeepAll();
  KeepingHeader = false;
}

void TrptEngine::ShowSubreportsOnParent(TrptBand* Band) {
  bool Owns = false;
  std::unique_ptr<TrptNullBand> Target;
  if (!OutputTarget) {
    Band->OwnObjectCount = int(Band->Objects().size());
    Target = std::make_unique<TrptNullBand>(nullptr);
    OutputTarget = Target.get();
    Owns = true;
  }
  long double X = CurX, Y = CurY, Origin = PageOriginX;
  TrptReportPage* Page = CurrentPage;
  try {
    if (Owns)
      for (TrptComponent* C : std::vector<TrptComponent*>(Band->Objects()))
        if (auto* S = dynamic_cast<TrptSubreport*>(C); S && S->PrintOnParent && S->Visible() && S->Page()) {
          PageOriginX = Origin + S->Left();
          CurX = S->Left();
          CurY = S->Top();
          RunSubreport(S);
        }
  } catch (...) {
    CurX = X, CurY = Y, PageOriginX = Origin, CurrentPage = Page;
    if (Owns) OutputTarget = nullptr;
    throw;
  }
  CurX = X, CurY = Y, PageOriginX = Origin, CurrentPage = Page;
  if (!Owns) return;
  std::vector<TrptComponent*> Views;
  for (TrptComponent* C : Target->AllObjects())
    if (dynamic_cast<TrptView*>(C) && !dynamic_cast<TrptSubreport*>(C)) Views.push_back(C);
  for (TrptComponent* C : Views) {
    long double L = C->AbsLeft(), T = C->AbsTop();
    C->SetParent(Band);
    C->SetLeft(L);
    C->SetTop(T);
    C->SetParentFont(false);
    if (auto* S = dynamic_cast<TrptStretcheable*>(C)) S->StretchMode = smDontStretch;
  }
  OutputTarget = nullptr;
}

void TrptEngine::ShowInlineSubreports(TrptBand* Band) {
  std::vector<TrptSubreport*> Subs;
  for (TrptComponent* C : Band->Objects())
    if (auto* S = dynamic_cast<TrptSubreport*>(C); S && !S->PrintOnParent && S->Visible() && S->Page())
      Subs.push_back(S);
  if (Subs.empty()) return;
  int Page = PreparedPages->OpenPageIndex, Column = CurColumn;
  long double X = CurX, Y = CurY, Origin = PageOriginX;
  TrptReportPage* Owner = CurrentPage;
  int FPage = Page, FColumn = Column;
  long double FY = Y;
  for (TrptSubreport* S : Subs) {
    PreparedPages->OpenPageIndex = Page;
    CurColumn = Column;
    PageOriginX = Origin + S->Left();
    CurX = X + S->Left();
    CurY = Y - Band->OutputHeight + S->Top();
    RunSubreport(S);
    CurrentPage = Owner;
    int P = PreparedPages->OpenPageIndex;
    if (P > FPage || (P == FPage && CurColumn > FColumn) || (P == FPage && CurColumn == FColumn && CurY > FY)) {
      FPage = P, FColumn = CurColumn, FY = CurY;
    }
  }
  PreparedPages->OpenPageIndex = FPage;
  CurColumn = FColumn;
  CurX = Origin;
  TStrings* Pos = CurrentPage->ColumnPositions();
  if (FColumn > 1 && FColumn - 1 < Pos->Count()) CurX += TextToFloat(Pos->Strings(FColumn - 1)) * fr01cm;
  CurY = FY;
  PageOriginX = Origin;
}
