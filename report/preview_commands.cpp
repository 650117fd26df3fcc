// The file, print, export, page-settings, search and page-editing commands of the preview control.
#include <memory>

#include "classlib/dialogs.h"
#include "classlib/forms.h"
#include "classlib/sysutils.h"
#include "report/bands.h"
#include "report/dmp.h"
#include "report/preview.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/view.h"

namespace {

std::string PreparedReportFilter() { return ReportResources()->Lookup("clVPRfiles") + " (*.vpr)|*.vpr"; }

}  // namespace

void TrptPreview::Print() {
  if (FRunning || !PreviewPages) return;
  PreviewPages->CurrentPreviewPage = FPageNo;
  try {
    PreviewPages->Print();  // locks this control while it prints
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TrptPreview::SaveToFile() {
  if (FRunning || !PreviewPages) return;
  TSaveDialog Dialog(Application);
  Dialog.Options.Include(TOpenOption::ofNoChangeDir);
  Dialog.Filter = PreparedReportFilter();
  if (!Dialog.Execute()) return;
  FWorkspace->Repaint();
  SaveToFile(ChangeFileExt(Dialog.FileName, ".vpr"));
}

void TrptPreview::SaveToFile(const std::string& FileName) {
  if (FRunning || !PreviewPages) return;
  Lock();
  ShowMessagePanel(ReportResources()->Lookup("clSaving"));
  try {
    PreviewPages->SaveToFile(FileName);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TrptPreview::LoadFromFile() {
  if (FRunning || !PreviewPages) return;
  TOpenDialog Dialog(nullptr);
  Dialog.Options = TOpenOptions{TOpenOption::ofHideReadOnly, TOpenOption::ofNoChangeDir};
  Dialog.Filter = PreparedReportFilter();
  if (!Dialog.Execute()) return;
  FWorkspace->Repaint();
  LoadFromFile(Dialog.FileName);
}

void TrptPreview::LoadFromFile(const std::string& FileName) {
  if (FRunning || !PreviewPages) return;
  Lock();
  ShowMessagePanel(ReportResources()->Lookup("clLoading"));
  // Whatever happens, the control shows the first page of what is loaded, with its outline.
  auto Finish = [this] {
    FirstPage();
    BuildOutline();
    Unlock();
  };
  try {
    PreviewPages->LoadFromFile(FileName, false);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void TrptPreview::Export(TObject* Filter) {
  if (FRunning || !PreviewPages) return;
  PreviewPages->CurrentPreviewPage = FPageNo;
  try {
    PreviewPages->Export(Filter);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TrptPreview::PageSetup() {
  if (FRunning || !PreviewPages || !Report) return;
  auto* Page = dynamic_cast<TrptReportPage*>(PreviewPages->GetPage(FPageNo - 1));
  if (!Page) return;
  const auto& Run = PreviewDialogHooks().RunPageSettings;
  bool ApplyToAll = false;
  if (!Run || !Run(Page, Report, ApplyToAll)) return;
  if (ApplyToAll) {
    for (int I = 0; I < Report->PageCount(); ++I) {
      auto* P = dynamic_cast<TrptReportPage*>(Report->PageAt(I));
      if (!P) continue;
      P->SetOrientation(Page->Orientation());
      P->SetPaperWidth(Page->PaperWidth());
      P->SetPaperHeight(Page->PaperHeight());
      P->SetPaperSize(Page->PaperSize());
      P->LeftMargin = Page->LeftMargin;
      P->RightMargin = Page->RightMargin;
      P->TopMargin = Page->TopMargin;
      P->BottomMargin = Page->BottomMargin;
    }
    Report->Prepare(true);
    return;
  }
  Lock();
  try {
    PreviewPages->ReplacePage(FPageNo - 1, Page);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TrptPreview::Find() {
  TrptSearchRequest Request;
  const auto& Run = PreviewDialogHooks().RunSearchDialog;
  if (Run && Run(Request)) {
    TrptSearchState& S = PreviewSearch();
    S.Text = Request.Text;
    S.CaseSensitive = Request.CaseSensitive;
    FWorkspace->LastFoundPage = Request.FromTop ? 0 : FPageNo - 1;
    S.LastFoundRecord = -1;
    FWorkspace->FindNextText();
  }
  // F3 searches the last text again even when the dialog was cancelled.
  FFindNextAllowed = true;
}

void TrptPreview::FindNext() {
  if (FFindNextAllowed) FWorkspace->FindNextText();
}

void TrptPreview::EditPage() {
  if (!PreviewPages) return;
  try {
    TrptComponent* Page = PreviewPages->GetPage(FPageNo - 1);
    if (!Page) return;
    auto Temp = std::make_unique<TrptReport>();
    TrptReportPage* Copy = dynamic_cast<TrptDMPPage*>(Page) ? new TrptDMPPage(Temp.get()) : new TrptReportPage(Temp.get());
    Copy->AssignAll(Page);
    // A flat copy: data links dropped, every object straight on the page at its place, then the
    // bands removed.
    std::vector<TrptComponent*> Bands;
    for (TrptComponent* O : Copy->AllObjects()) {
      if (auto* V = dynamic_cast<TrptView*>(O)) {
        V->DataField.clear();
        V->SetDataSet(nullptr);
        V->Restrictions = TrptRestrictions();
      }
      if (dynamic_cast<TrptBand*>(O)) Bands.push_back(O);
    }
    for (TrptComponent* O : Copy->AllObjects()) {
      if (O->Parent() == Copy || dynamic_cast<TrptBand*>(O)) continue;
      const long double L = O->AbsLeft(), T = O->AbsTop();
      O->SetParentFont(false);
      O->SetParent(Copy);
      O->SetLeft(L);
      O->SetTop(T);
      if (auto* V = dynamic_cast<TrptView*>(O); V && (V->Align == baBottom || V->Align == baClient)) V->Align = baNone;
    }
    for (TrptComponent* B : Bands) delete B;
    if (Temp->OpenDesignerModal()) {
      Lock();
      PreviewPages->ReplacePage(FPageNo - 1, Temp->PageAt(0));
      Unlock();
    }
  } catch (...) {
    // Editing a page never ends the preview; the page stays as it was.
    if (FLocked) Unlock();
  }
}

void TrptPreview::EditTemplate() {
  // There is no report designer in this program: the template opens nowhere and stays as it is.
  auto Temp = std::make_unique<TrptReport>();
  Temp->OpenDesigner();
}

void TrptPreview::AddPage() {
  if (FRunning || !PreviewPages) return;
  PreviewPages->InsertBlankPage(FPageNo - 1);
  UpdatePages();
  SetPageNo(FPageNo);
}

void TrptPreview::DeletePage() {
  if (FRunning || !PreviewPages) return;
  PreviewPages->RemovePage(FPageNo - 1);
  // Past the last page only: deleting a page in the middle shows the page that took its place.
  if (FPageNo > PageCount()) SetPageNo(FPageNo - 1);
  UpdatePages();
  DoPageChanged();
}
