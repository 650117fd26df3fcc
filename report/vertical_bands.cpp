// Vertical bands: a vertical data band repeats left to right once per record; the objects where
// it crosses a horizontal band are that band's cells, copied side by side for every vertical
// record, continued on further pages when the row is wider than the page.
#include "classlib/sysutils.h"
#include "report/dataset.h"
#include "report/engine.h"
#include "report/prepared_pages.h"
#include "report/report.h"
#include "report/xml_serializer.h"

// Runs the page's vertical bands against one horizontal band, which gathers the cell copies.
// VPageStarts receives the object index where a page's slice begins, then the final count: {0, 12,
// 20} means objects 0 to 11 on the first page and 12 to 19 on the second.
void TrptEngine::CollectVBands(TrptBand* Band) {
  VMaster = Band;
  // Must be read before cells are copied in, as it marks where the band's own objects end.
  Band->OwnObjectCount = int(Band->Objects().size());
  Band->AllowSplit = false;
  int Open = PreparedPages->OpenPageIndex;
  VReprintList.clear();
  VPageStarts.clear();
  VPageStarts.push_back(0);
  CurVColumn = 0;
  PrintVBandList(CurrentPage->VSubBands);
  VPageStarts.push_back(int(VMaster->Objects().size()));
  // PlaceVBand moves the open page forward on wide rows, so the row's first page is reopened here.
  PreparedPages->OpenPageIndex = Open;
}

void TrptEngine::PrintVBandList(const std::vector<TrptBand*>& List) {
  for (TrptBand* QB : std::vector<TrptBand*>(List)) {
    auto* Q = static_cast<TrptDataBand*>(QB);
    TrptDataSet* DS = Q->RecordSource();
    if (!DS) continue;
    TrptPinned Walked(DS);
    DS->First();
    Q->RecordNo = 1, Q->RecordNoThrough = 1;
    Q->SetCurrentColumn(1);
    LineNo = Q->RecordNo, LineNoThrough = Q->RecordNoThrough;
    ClearRepeatMemory(Q);
    bool First = true, Printed = false;
    while (!DS->Eof()) {
      if (First) {
        ShowBand(Q->Header);
        RememberVHeader(Q->Header);
      }
      if (Q->Group) {
        if (First)
          OpenGroups(Q, Q->Group, true, 0);
        else
          DetectGroupChange(Q, Q->Group, 0, 0);
      }
      // Set again for this record, because the linked bands printed below run this same method and
      // overwrite both counters.
      LineNo = Q->RecordNo, LineNoThrough = Q->RecordNoThrough;
      ShowBand(Q);
      NotifyRecordShown(Q);
      ++Q->RecordNo, ++Q->RecordNoThrough;
      PrintVBandList(Q->LinkedBands);
      if (Q->FooterAfterEach) ShowBand(Q->Footer);
      First = false;
      Printed = true;
      DS->Next();
      // RecordNo has already moved on, so with RowCount 3 the test after the third record is 3 >=
      // 4 and the loop ends. A RowCount of 0 sets no limit.
      if (!((Q->RowCount() == 0 || Q->RowCount() >= Q->RecordNo) && !OwnerReport->Terminated())) break;
    }
    if (Q->Group) CloseGroups(Q->Group, 0, Q);
    // Printed stays false for an empty data set, which therefore shows neither header nor footer.
    if (Printed) {
      ForgetVHeader(Q->Header);
      if (!Q->FooterAfterEach) ShowBand(Q->Footer);
    }
    if (OwnerReport->Terminated()) return;
  }
}

void TrptEngine::PlaceVBand(TrptBand* Band) {
  if (!VMaster) return;  // a vertical band prints only inside a horizontal band with cells
  bool IsData = dynamic_cast<TrptDataBand*>(Band) != nullptr;
  bool IsFooter = dynamic_cast<TrptFooter*>(Band) || dynamic_cast<TrptGroupFooter*>(Band);
  if (IsData) ++CurVColumn;
  CurrentBand = IsFooter ? Band : VMaster;
  OwnerReport->ActiveObjectName = Band->Name();
  Band->SaveBeforePrint();
  FireBeforePrint(Band);
  // An invisible band skips the cells and the move of CurX, but its events and the aggregate calls
  // below still run.
  if (Band->Visible()) {
    // With PageWidth 700, CurX 600 and a band 150 wide, the band would end at 750, so it starts a
    // new page. An endless page grows to 850 instead.
    if (CurX + Band->Width() > PageWidth) {
      if (CurrentPage->EndlessWidth) {
        PageWidth += Band->Width();
      } else {
        // A following page may already exist from an earlier row; it is reopened before a new one
        // is added.
        if (PreparedPages->OpenPageIndex < PreparedPages->Count() - 1)
          ++PreparedPages->OpenPageIndex;
        else {
          CheckPageLimit();
          PreparedPages->AddPreparedPage(CurrentPage);
        }
        CurX = 0;
        // Recorded before the headers are repeated, so that their copies fall into the new page's
        // slice.
        VPageStarts.push_back(int(VMaster->Objects().size()));
        for (TrptBand* H : std::vector<TrptBand*>(VReprintList)) ShowBand(H);
      }
    }
    TrptXMLSerializer S(nullptr);
    for (TrptComponent* O : std::vector<TrptComponent*>(Band->Objects())) {
      if (O->HostBand != VMaster) continue;
      auto* R = dynamic_cast<TrptReportComponent*>(O);
      if (!R) continue;
      OwnerReport->ActiveObjectName = O->Name();
      R->SaveBeforePrint();
      FireBeforePrint(O);
      // The copy is taken between FetchData and RestoreAfterPrint, so it holds this record's
      // values while the source object gets its expressions back.
      R->FetchData();
      auto* Copy = dynamic_cast<TrptComponent*>(O->ClassType()->CreateInstance(VMaster));
      if (Copy) {
        Copy->Assign(O);
        Copy->StoreAlias = O->StoreAlias;
        Copy->SourceLink = O->SourceLink;
        Copy->SetLeft(Copy->Left() + CurX);
      }
      R->RestoreAfterPrint();
    }
    CurX += Band->Width();
  }
  OwnerReport->ActiveObjectName = Band->Name();
  FireAfterPrint(Band);
  Band->RestoreAfterPrint();
  if (IsData) AggregateList.AccumulateBand(VMaster, CurVColumn);
  if (IsFooter) AggregateList.ResetBand(Band);
}

void TrptEngine::EmitVBandPages() {
  int Open = PreparedPages->OpenPageIndex;
  long double Y = CurY;
  PreparedPages->ReuseNextPage = true;
  std::vector<TrptComponent*> All = VMaster->Objects();
  // Puts the full object list back on the band when the method ends, also by an exception.
  // Detaching the whole list first lets the objects be attached again in their former order.
  struct TRestore {
    TrptBand* B;
    std::vector<TrptComponent*>& All;
    ~TRestore() {
      for (TrptComponent* C : All) C->SetParent(nullptr);
      for (TrptComponent* C : All) C->SetParent(B);
    }
  } Restore{VMaster, All};
  for (size_t P = 0; P + 1 < VPageStarts.size(); ++P) {
    for (TrptComponent* C : All) C->SetParent(nullptr);
    for (int I = VPageStarts[P]; I < VPageStarts[P + 1] && I < int(All.size()); ++I) All[size_t(I)]->SetParent(VMaster);
    PreparedPages->AddPreparedObject(VMaster);
    // True except for the last slice: with {0, 12, 20}, P = 0 gives 2 < 3 and turns the page, and
    // P = 1 gives 3 < 3 and does not.
    if (P + 2 < VPageStarts.size()) {
      SuppressHeaders = true;
      NewPage();
      SuppressHeaders = false;
      // The continued slice must sit at the same height as the first, whatever NewPage did to
      // CurY.
      CurY = Y;
    }
  }
  PreparedPages->OpenPageIndex = Open;
  CurY = Y;
  CurX = FVSetupX;
  PreparedPages->ReuseNextPage = false;
}
