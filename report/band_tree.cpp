// Band trees: data bands linked with their headers, footers, groups and details by their
// positions on the page, and the record loops that print them.
#include <algorithm>
#include <cstdio>

#include "classlib/sysutils.h"
#include "report/dataset.h"
#include "report/engine.h"
#include "report/memo_view.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/resources.h"
#include "script/value.h"

namespace {

// Kinds 6 to 11 are the data levels: 6 is a master, and a detail is one higher than the band it
// belongs to. Elsewhere in this unit 4 is treated as a header and 5 as a footer.
bool IsDataBandKind(int K) { return K >= 6 && K <= 11; }

// A data band takes part in the record loops when it has records: a data set, or rows of its own.
bool HasRecordSource(TrptBand* B) {
  // The cast is unchecked, so callers may pass only bands of a data kind.
  auto* D = static_cast<TrptDataBand*>(B);
  return D->DataSet() || D->PrintsOwnRows;
}

// Makes positions comparable as text: padding to nine characters lets a blank sort before a digit,
// so 9.5 ("     9.50") comes before 75.589 ("    75.59"). Positions that agree to two decimals
// count as equal. This holds for non-negative values that fit the nine characters.
std::string PositionKey(long double V) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%9.2Lf", V);
  return Buf;
}

}  // namespace

// Links bands by taking them out of a position-sorted list L step by step: groups first, then
// headers and footers, then details. The order matters, because each step relies on the earlier
// ones having removed bands that stood between neighbours. Bands left without a partner or a
// parent are named in Errors and the build goes on. The horizontal pass fills SubBands, the
// vertical pass VSubBands.
void TrptEngine::BuildBandTree(TStrings& Errors, bool Vertical) {
  TrptReportPage* Page = CurrentPage;
  // Positions and widths are compared below, so alignment has to be settled first.
  Page->LayoutAlignedChildren();
  std::vector<TrptBand*>& Masters = Vertical ? Page->VSubBands : Page->SubBands;
  Masters.clear();
  std::vector<TrptBand*> Bands, Verticals;
  for (TrptComponent* C : Page->Objects())
    if (auto* B = dynamic_cast<TrptBand*>(C)) {
      if (B->Vertical == Vertical) Bands.push_back(B);
      // Vertical bands are gathered in both passes, because the horizontal pass hands cells over
      // to them.
      if (B->Vertical) Verticals.push_back(B);
    }
  for (TrptBand* B : Bands) {
    BuildShiftTree(B);
    // Links from an earlier build are dropped, so building again does not add bands twice.
    B->LinkedBands.clear();
    B->Header = B->Footer = B->Group = nullptr;
    B->HasVerticalCells = false;
    if (auto* D = dynamic_cast<TrptDataBand*>(B))
      D->PrintsOwnRows = D->RowCount() > 0 && (!D->DataSet() || D->DataSet() == D->OwnRowsIfMade());
    if (!Vertical && !dynamic_cast<TrptOverlay*>(B))
      for (TrptBand* V : Verticals)
        for (size_t I = 0; I < B->Objects().size();) {
          TrptComponent* S = B->Objects()[I];
          if (S->Left() >= V->Left() - 0.0001L && S->Left() + S->Width() <= V->Left() + V->Width() + 0.0001L) {
            B->HasVerticalCells = true;
            S->SetParent(V);
            // The horizontal band is recorded here because the parent is now the vertical band.
            S->HostBand = B;
            S->SetLeft(S->Left() - V->Left());
          } else {
            ++I;
          }
        }
  }
  // Sorted by position. Two bands at the same position both take part, in object order: a
  // template that places them so loses nothing.
  std::vector<TrptBand*> L;
  for (TrptBand* B : Bands)
    if (int K = BandKindIndex(B); K >= 4 && K <= 13) L.push_back(B);
  // The sort has to be stable to keep bands with equal keys in object order.
  std::stable_sort(L.begin(), L.end(), [&](TrptBand* A, TrptBand* B) {
    return PositionKey(Vertical ? A->Left() : A->Top()) < PositionKey(Vertical ? B->Left() : B->Top());
  });
  auto Error = [&](const char* Key, TrptBand* B) {
    Errors.Add(ReportResources()->Lookup(Key) + " " + B->Name());
  };
  auto Remove = [&](TrptBand* B) { L.erase(std::find(L.begin(), L.end(), B)); };
  // Groups.
  for (size_t I = 0; I < L.size(); ++I) {
    if (!dynamic_cast<TrptGroupHeader*>(L[I])) continue;
    TrptBand* Q = L[I];
    Q->LinkedBands.push_back(Q);
    size_t J = I + 1;
    while (J < L.size() && dynamic_cast<TrptGroupHeader*>(L[J])) Q->LinkedBands.push_back(L[J++]);
    while (J < L.size() && !IsDataBandKind(BandKindIndex(L[J]))) ++J;
    if (J < L.size())
      L[J]->Group = Q;
    else
      Error("enUnconnGroup", Q);
    I += Q->LinkedBands.size() - 1;
  }
  for (size_t I = 0; I < L.size();) {
    if (!dynamic_cast<TrptGroupFooter*>(L[I])) {
      ++I;
      continue;
    }
    // A footer takes the nearest free group header above it, so nests close from the inside: in
    // G1, G2, D, F2, F1 the footer F2 takes G2 and then F1 takes G1. Both leave L, which shifts
    // the indexes, so the scan starts again at 0. The group links made above survive, as they are
    // pointers held outside L.
    TrptBand* F = L[I];
    TrptBand* Match = nullptr;
    for (size_t K = I; K-- > 0;)
      if (dynamic_cast<TrptGroupHeader*>(L[K]) && !L[K]->Footer) {
        Match = L[K];
        break;
      }
    if (Match) {
      Match->Footer = F;
      Remove(F);
      Remove(Match);
      I = 0;
    } else {
      ++I;
    }
  }
  // Walks a copy because Remove changes L. A group header without a footer is allowed and leaves
  // quietly; a group footer without a header is an error.
  for (TrptBand* B : std::vector<TrptBand*>(L)) {
    if (dynamic_cast<TrptGroupHeader*>(B)) Remove(B);
    if (dynamic_cast<TrptGroupFooter*>(B)) {
      Error("enUnconnGFooter", B);
      Remove(B);
    }
  }
  // Headers and footers.
  for (size_t I = 0; I < L.size(); ++I) {
    if (!IsDataBandKind(BandKindIndex(L[I]))) continue;
    TrptBand* D = L[I];
    if (I > 0 && BandKindIndex(L[I - 1]) == 4) {
      D->Header = L[I - 1];
      L.erase(L.begin() + long(I - 1));
      --I;
    }
    if (I + 1 < L.size() && BandKindIndex(L[I + 1]) == 5) {
      D->Footer = L[I + 1];
      L.erase(L.begin() + long(I + 1));
    }
  }
  for (TrptBand* B : std::vector<TrptBand*>(L))
    if (int K = BandKindIndex(B); K == 4 || K == 5) {
      Error("enUnconnHeader", B);
      Remove(B);
    }
  // Details.
  auto Collect = [&](auto&& Self, TrptBand* Parent, size_t From) -> void {
    // Takes the details of Parent from index From on, depth first, until a band of the same or a
    // higher level ends its range. For kinds 6, 7, 8, 7, 6 the first master gets both 7s, the
    // first 7 gets the 8, and the second 6 stops the walk.
    int Level = BandKindIndex(Parent);
    size_t I = From;
    while (I < L.size()) {
      int K = BandKindIndex(L[I]);
      if (K <= Level) break;
      // A band that skips a level, such as an 8 straight under a 6, stays in L and is reported at
      // the end.
      if (K != Level + 1) {
        ++I;
        continue;
      }
      TrptBand* B = L[I];
      L.erase(L.begin() + long(I));
      // A band without records is left out of its parent's list, so neither it nor its details
      // print, but it still leaves L and causes no error.
      if (HasRecordSource(B)) Parent->LinkedBands.push_back(B);
      if (!dynamic_cast<TrptDataBand6*>(B) || BandKindIndex(B) != 11) Self(Self, B, I);
    }
  };
  for (size_t I = 0; I < L.size();) {
    if (BandKindIndex(L[I]) != 6) {
      ++I;
      continue;
    }
    TrptBand* M = L[I];
    L.erase(L.begin() + long(I));
    if (HasRecordSource(M)) Masters.push_back(M);
    Collect(Collect, M, I);
  }
  for (TrptBand* B : L) Error("enBandPos", B);
}

// Stops at the first master with a record to print, so the cursors of later masters are not moved.
bool TrptEngine::HasRecordsToPrint(TrptReportPage* Page, bool PrintIfEmpty) {
  if (PrintIfEmpty) return true;
  for (TrptBand* B : Page->SubBands) {
    auto* D = static_cast<TrptDataBand*>(B);
    if (HasRecordSource(D) && FindRecordToPrint(D)) return true;
  }
  return false;
}

// Works in mutual recursion with FindRecordToPrint, which asks this question again for each record
// it tries. A band without linked details counts as having something to print.
bool TrptEngine::HasRecordsToPrint(TrptBand* Band, bool PrintIfEmpty) {
  if (PrintIfEmpty || Band->LinkedBands.empty()) return true;
  bool Result = false;
  for (TrptBand* B : Band->LinkedBands) {
    auto* D = static_cast<TrptDataBand*>(B);
    // Every listed band is searched, also after one has a record: each cursor ends where its
    // search stopped.
    if (HasRecordSource(D) && FindRecordToPrint(D)) Result = true;
  }
  return Result;
}

// Leaves the data set on the record it found, or at the end when there is none. The event fires
// before First, so whatever its handler does to the data set comes before the scan.
bool TrptEngine::FindRecordToPrint(TrptDataBand* Band) {
  TrptDataSet* DS = Band->RecordSource();
  TrptPinned Walked(DS);
  OwnerReport->DoNotifyEvent(Band, Band->OnMasterDetail);
  DS->First();
  TrptStallCount Passed = StallCountFor(DS);
  while (!DS->Eof()) {
    if (HasRecordsToPrint(Band, Band->PrintIfDetailEmpty)) return true;
    // Without this limit, a data set that never reaches its end would hang the search.
    if (++Passed.Passes > Passed.Limit)
      throw Exception("The band " + Band->Name() + " passed over " + IntToStr(int32_t(Passed.Passes)) +
                      " records in a row without one to print: its search for a record to print would never end");
    DS->Next();
  }
  return false;
}

// Runs at the start of a band's loop and again on a group change, so repeat memory does not carry
// over from one group to the next.
void TrptEngine::ClearRepeatMemory(TrptBand* Band) {
  if (!Band) return;
  for (TrptComponent* C : Band->Objects())
    if (auto* M = dynamic_cast<TrptCustomMemoView*>(C)) M->ResetRepeatMemory();
}

void TrptEngine::NotifyRecordShown(TrptBand* Band) {
  for (TrptComponent* C : RecordListeners)
    if (C) C->EngineNotify(Band);
}

void TrptEngine::PrintBandList(TrptReportPage* Page) { PrintBands(Page->SubBands); }

void TrptEngine::PrintBandList(TrptBand* Owner) {
  if (Owner) PrintBands(Owner->LinkedBands);
}

// Prints each band's records in turn; a record's details print through PrintBandList before the
// cursor moves on. Walking a copy of the list keeps the loop valid if events change the original.
void TrptEngine::PrintBands(const std::vector<TrptBand*>& Bands) {
  if (OwnerReport->Terminated()) return;
  long double RowTop = CurY;
  int RowStart = 0, FooterStart = 0;
  for (TrptBand* LB : std::vector<TrptBand*>(Bands)) {
    auto* B = static_cast<TrptDataBand*>(LB);
    TrptDataSet* DS = B->RecordSource();
    if (!DS) continue;
    // Held across the band's events, which step on to the next record after them.
    TrptPinned Walked(DS);
    DS->First();
    // RecordNo starts again at 1 on a group change, while RecordNoThrough keeps counting through
    // the whole loop.
    B->RecordNo = 1, B->RecordNoThrough = 1;
    B->SetCurrentColumn(1);
    ClearRepeatMemory(B);
    bool FirstRecord = true, Printed = false;
    TrptStallCount Stalls = StallCountFor(DS);
    while (!DS->Eof()) {
      TrptOutputMark Before = OutputMark();
      // A master record whose details are empty is passed over without raising RecordNo.
      // FirstRecord stays true then, so the header waits for the first record that really prints.
      if (HasRecordsToPrint(B, B->PrintIfDetailEmpty)) {
        if (FirstRecord) {
          if (B->KeepHeader && B->Header && !AtFirstBand) {
            KeepingHeader = true;
            BeginKeep(B, 0);
          }
          RememberHeader(B->Header);
          ShowBand(B->Header);
          // Without groups, KeepTogether spans one record and ends after it. With groups it starts
          // only here and ends after the footer.
          if (B->KeepTogether) BeginKeep(B, 0);
        } else if (!B->Group && B->KeepTogether) {
          BeginKeep(B, 0);
        }
        if (B->Group) {
          if (FirstRecord)
            OpenGroups(B, B->Group, true, 0);
          else
            DetectGroupChange(B, B->Group, RowTop, RowStart);
        }
        // Remembers where the latest record's objects begin, so the keep opened for the footer
        // takes in that last record too.
        if (B->KeepFooter) FooterStart = PreparedPages->ObjectCountOnPage();
        if (B->Columns > 1 && B->CurrentColumn() == 1) RowStart = PreparedPages->ObjectCountOnPage();
        long double Y = CurY;
        // Set after the groups, because OpenGroups leaves the group's own numbers in these fields.
        LineNo = B->RecordNo, LineNoThrough = B->RecordNoThrough;
        ShowBand(B);
        NotifyRecordShown(B);
        if (FirstRecord && B->KeepHeader && B->Header) FinishKeep(B);
        // The record number travels in the object slot of the list, and ApplyDrillState reads it
        // back to name nested groups. The entry must stay until the details have printed.
        GroupPath.AddObject(B->Name(), reinterpret_cast<TObject*>(intptr_t(B->RecordNoThrough)));
        ++B->RecordNo, ++B->RecordNoThrough;
        RowTop = Y;
        NextDataColumn(B, RowStart, RowTop);
        AddBandOutline(B);
        PrintBandList(static_cast<TrptBand*>(B));
        GroupPath.Delete(GroupPath.Count() - 1);
        OutlineLevelUp(B);
        AtFirstBand = false;
        if (B->FooterAfterEach) ShowBand(B->Footer);
        FirstRecord = false;
        Printed = true;
      }
      if (!B->Group && B->KeepTogether) FinishKeep(B);
      CheckProgress(Before, Stalls, "band " + B->Name());
      DS->Next();
      // RecordNo is already one ahead here: with RowCount 3 it is 4 after the third record, and
      // the loop ends. A RowCount of 0 sets no limit.
      if (!((B->RowCount() == 0 || B->RowCount() >= B->RecordNo) &&
            !OwnerReport->Terminated()))
        break;
    }
    // Pretends the last column was reached, so a partly filled row is finished and CurY drops
    // below its tallest column. After a full row the stored bottom is 0 and CurY stays where it
    // is.
    B->SetCurrentColumn(B->Columns > 0 ? B->Columns : 1);
    NextDataColumn(B, RowStart, RowTop);
    if (Printed) {
      if (B->Group) CloseGroups(B->Group, 0, B);
      if (!B->FooterAfterEach) {
        if (B->KeepFooter) BeginKeep(B, FooterStart);
        KeepingFooter = true;
        ShowBand(B->Footer);
        if (B->KeepFooter) FinishKeep(B);
        KeepingFooter = false;
      }
      ForgetHeader(B->Header);
      if (B->Group && B->KeepTogether) FinishKeep(B);
    }
    // The pin goes first, because ReleaseOwnRows destroys the band's own row set.
    Walked.Release();
    B->ReleaseOwnRows();
    if (OwnerReport->Terminated()) return;
    AtFirstBand = false;
  }
}

void TrptEngine::ApplyDrillState(TrptDataBand* Data, TrptBand* First) {
  const std::vector<TrptBand*>& G = First->LinkedBands;
  for (size_t I = 0; I < G.size(); ++I) {
    auto* H = static_cast<TrptGroupHeader*>(G[I]);
    if (!H->DrillDown) continue;
    std::string Name;
    for (int K = 0; K < GroupPath.Count(); ++K)
      Name += GroupPath.Strings(K) + "." + IntToStr(int(intptr_t(GroupPath.Objects(K)))) + ".";
    // The key holds the path of enclosing records: record 2 of Master and the third G1 give
    // "Master.2.G1.3".
    H->DrillName = Name + H->Name() + "." + IntToStr(H->RecordNoThrough);
    bool Expanded = OwnerReport->ToggledGroups.IndexOf(H->DrillName) >= 0;
    // ToggledGroups lists departures from the default, so for groups that start expanded a listed
    // name means collapsed.
    if (H->ExpandDrillDown) Expanded = !Expanded;
    if (H->Child() && !static_cast<TrptGroupHeader*>(First)->ShowChildIfDrillDown) H->Child()->SetVisible(Expanded);
    for (size_t J = I + 1; J < G.size(); ++J) {
      G[J]->SetVisible(Expanded);
      if (G[J]->Footer) G[J]->Footer->SetVisible(Expanded);
    }
    Data->SetVisible(Expanded);
    if (!H->ShowFooterIfDrillDown && H->Footer) H->Footer->SetVisible(Expanded);
    // A collapsed level settles everything inside it; going on would let an inner group show the
    // data again.
    if (!Expanded) break;
  }
}

void TrptEngine::OpenGroups(TrptDataBand* Data, TrptBand* First, bool FirstRecord, int From) {
  const std::vector<TrptBand*>& G = First->LinkedBands;
  for (size_t I = size_t(From); I < G.size(); ++I) {
    if (FirstRecord) {
      G[I]->RecordNo = 1, G[I]->RecordNoThrough = 1;
      ClearRepeatMemory(G[I]);
    } else {
      // The level that changed counts on and each deeper one starts again: the 0 written to the
      // next level becomes 1 on the next pass.
      ++G[I]->RecordNo;
      if (I + 1 < G.size()) G[I + 1]->RecordNo = 0;
      ++G[I]->RecordNoThrough;
    }
  }
  // Needs the new numbers, which are part of the drill name, and must come before the headers are
  // shown.
  ApplyDrillState(Data, First);
  for (size_t I = size_t(From); I < G.size(); ++I) {
    auto* H = static_cast<TrptGroupHeader*>(G[I]);
    LineNo = H->RecordNo, LineNoThrough = H->RecordNoThrough;
    OwnerReport->ActiveObjectName = H->Name();
    // DetectGroupChange compares later records with this value.
    FGroupValues[H] = OwnerReport->Calc(H->Condition);
    if (H->KeepTogether) BeginKeep(H, 0);
    ShowBand(H);
    AddBandOutline(H);
    if (H->Vertical)
      RememberVHeader(H);
    else
      RememberHeader(H);
  }
}

bool TrptEngine::DetectGroupChange(TrptDataBand* Data, TrptBand* First, long double RowTop, int RowStart) {
  ApplyDrillState(Data, First);
  const std::vector<TrptBand*>& G = First->LinkedBands;
  for (size_t I = 0; I < G.size(); ++I) {
    auto* H = static_cast<TrptGroupHeader*>(G[I]);
    OwnerReport->ActiveObjectName = H->Name();
    Variant V = OwnerReport->Calc(H->Condition);
    // The outermost level whose value differs decides: it and all levels inside it are closed and
    // opened again.
    if (ScEquals(V, FGroupValues[H])) continue;
    Data->SetCurrentColumn(Data->Columns > 0 ? Data->Columns : 1);
    NextDataColumn(Data, RowStart, RowTop);
    bool SteppedBack = true;
    try {
      // Group footers should see the last record of the old group, so the cursor steps back while
      // they print. Next runs only if that step worked, or a record would be skipped.
      Data->DataSet()->Prior();
    } catch (const std::exception&) {
      SteppedBack = false;
    }
    CloseGroups(First, int(I), Data);
    if (SteppedBack) Data->DataSet()->Next();
    OpenGroups(Data, First, false, int(I));
    Data->RecordNo = 1;
    ClearRepeatMemory(Data);
    return true;
  }
  return false;
}

void TrptEngine::CloseGroups(TrptBand* First, int From, TrptDataBand* Data) {
  const std::vector<TrptBand*>& G = First->LinkedBands;
  // Closes from the innermost level outwards, the reverse of opening.
  for (int I = int(G.size()) - 1; I >= From; --I) {
    auto* H = static_cast<TrptGroupHeader*>(G[size_t(I)]);
    if (auto* F = dynamic_cast<TrptGroupFooter*>(H->Footer)) {
      // RecordNo is one past the last printed record, so a group of one has 2 and hides its
      // footer, while a group of two has 3 and shows it. A hidden footer still gets its aggregates
      // reset.
      if (F->HideIfSingleDataRecord && Data->RecordNo < 3)
        AggregateList.ResetBand(F);
      else
        ShowBand(F);
    }
    OutlineLevelUp(H);
    if (H->Vertical)
      ForgetVHeader(H);
    else
      ForgetHeader(H);
    if (H->KeepTogether) FinishKeep(H);
  }
}

void TrptEngine::NextDataColumn(TrptDataBand* Band, int RowStart, long double RowTop) {
  if (Band->Columns < 2) return;
  Band->ColumnRowBottom = std::max(Band->ColumnRowBottom, CurY);
  if (Band->CurrentColumn() < Band->Columns) {
    // The next column starts at the same height as this one.
    CurY = RowTop;
  } else {
    long double Bottom = Band->ColumnRowBottom;
    if (Bottom <= GetPageHeight() - FooterHeight() || CurrentPage->EndlessHeight) {
      CurY = Bottom;
    } else if (KeepActive) {
      NewColumn();
    } else {
      // The finished row does not fit, so all its objects move to the new column together. With
      // RowTop 900 and Bottom 1040, CurY then advances by 140.
      PreparedPages->CutObjectsFrom(RowStart);
      NewColumn();
      PreparedPages->PasteCutObjects(CurX, CurY);
      CurY += Bottom - RowTop;
    }
  }
  // The last column goes on to the first (also when a script lowered Columns under the current one).
  if (Band->Visible())
    Band->SetCurrentColumn(Band->CurrentColumn() < Band->Columns ? Band->CurrentColumn() + 1 : 1);
}

// Accepts null, so PrintBands can pass a Header that was never set.
void TrptEngine::RememberHeader(TrptBand* Band) {
  if (!Band || !Band->ReprintOnNewPage) return;
  if (!dynamic_cast<TrptHeader*>(Band) && !dynamic_cast<TrptGroupHeader*>(Band)) return;
  ReprintList.Add(Band, KeepActive && !dynamic_cast<TrptHeader*>(Band), PageOriginX);
}

void TrptEngine::RememberVHeader(TrptBand* Band) {
  if (!Band || !Band->ReprintOnNewPage) return;
  if (!dynamic_cast<TrptHeader*>(Band) && !dynamic_cast<TrptGroupHeader*>(Band)) return;
  VReprintList.push_back(Band);
}

void TrptEngine::ForgetVHeader(TrptBand* Band) {
  if (!Band) return;
  auto It = std::find(VReprintList.begin(), VReprintList.end(), Band);
  // A band that RememberVHeader turned away is not in the list, and forgetting it does nothing.
  if (It != VReprintList.end()) VReprintList.erase(It);
}
