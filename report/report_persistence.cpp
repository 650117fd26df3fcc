// How a report reads and writes its template: the options a load may change, the password,
// error reporting, ancestor templates and the data page every report has.
#include "classlib/typinfo.h"
#include "report/resources.h"
#include "report/utils.h"
#include "report/report.h"
#include "report/xml_serializer.h"

// Application settings are copied aside, the template is read over them, and then all but a few
// named options are put back. A template can therefore change only those options, while its
// engine, preview and progress settings otherwise stay as the application set them.
void TrptReport::LoadFromStream(TStream& Stream) {
  RefuseWhilePrinted("LoadFromStream");
  Errors.Clear();
  FReportOptions->Password = FReportOptions->AcceptedPassword;
  TrptEngineOptions KeptEngine;
  KeptEngine.Assign(FEngineOptions.get());
  TrptPreviewOptions KeptPreview;
  KeptPreview.Assign(FPreviewOptions.get());
  std::string KeptIniFile = IniFile;
  TrptCustomPreview* KeptPreviewControl = FPreview;
  bool KeptOldStyle = OldStyleProgress, KeptShowProgress = ShowProgress, KeptStoreInDFM = StoreInDFM;
  // The accepted password outlives the Clear of the load, so the same template is not asked
  // for twice.
  std::string KeptAccepted = FReportOptions->AcceptedPassword;

  try {
    TrptComponent::LoadFromStream(Stream);
  } catch (const std::exception& E) {
    // A failed read becomes an error line instead of leaving the method, so the restoring steps
    // below still run.
    Errors.Add(E.what());
  }
  EnsureDataPage();

  TrptEngineOptions& E = *FEngineOptions;
  // These values come from the template, so they are read out before Assign overwrites them with
  // the kept copy.
  bool ConvertNulls = E.ConvertNulls, IgnoreDevByZero = E.IgnoreDevByZero, DoublePass = E.DoublePass;
  E.Assign(&KeptEngine);
  E.ConvertNulls = ConvertNulls;
  E.IgnoreDevByZero = IgnoreDevByZero;
  E.DoublePass = DoublePass;
  TrptPreviewOptions& P = *FPreviewOptions;
  bool OutlineVisible = P.OutlineVisible, OutlineExpand = P.OutlineExpand, ThumbnailVisible = P.ThumbnailVisible;
  int32_t OutlineWidth = P.OutlineWidth, PagesInCache = P.PagesInCache;
  P.Assign(&KeptPreview);
  P.OutlineVisible = OutlineVisible;
  P.OutlineWidth = OutlineWidth;
  P.OutlineExpand = OutlineExpand;
  P.PagesInCache = PagesInCache;
  P.ThumbnailVisible = ThumbnailVisible;
  IniFile = KeptIniFile;
  FPreview = KeptPreviewControl;
  OldStyleProgress = KeptOldStyle;
  ShowProgress = KeptShowProgress;
  StoreInDFM = KeptStoreInDFM;
  FReportOptions->AcceptedPassword = KeptAccepted;
  // SaveToStream writes the password scrambled, so it has to be turned back before CheckPassword
  // looks at it.
  FReportOptions->Password = UnscramblePassword(FReportOptions->Password);

  if (ReloadingTemplate) {
    if (Errors.Count() > 0) ReportErrors();
  } else if (FReportOptions->CheckPassword()) {
    if (Errors.Count() > 0) ReportErrors();
  } else {
    // A refused password leaves an empty report, not the one just read.
    Clear();
  }
}

// The preview link is dropped and the password scrambled only while the base class writes; both
// the normal and the failing path put them back. Without that, a second save would scramble an
// already scrambled password.
void TrptReport::SaveToStream(TStream& Stream, bool SaveChildren, bool SaveDefaultValues, bool) {
  std::string Password = FReportOptions->Password;
  FReportOptions->AcceptedPassword = Password;
  FReportOptions->Password = ScramblePassword(Password);
  TrptCustomPreview* Bound = FPreview;
  FPreview = nullptr;
  try {
    TrptComponent::SaveToStream(Stream, SaveChildren, SaveDefaultValues, false);
  } catch (...) {
    FPreview = Bound;
    FReportOptions->Password = Password;
    throw;
  }
  FPreview = Bound;
  FReportOptions->Password = Password;
}

// The report is emptied before the file is looked for, so a missing file leaves it blank. The
// result tells whether the file existed, not whether it loaded cleanly, since read errors are
// collected by LoadFromStream.
bool TrptReport::LoadFromFile(const std::string& AFileName, bool ExceptionIfNotFound) {
  RefuseWhilePrinted("LoadFromFile");
  Clear();
  FileName.clear();
  bool Exists = FileExists(AFileName);
  if (ExceptionIfNotFound || Exists) {
    TFileStream F(AFileName, fmOpenRead | fmShareDenyWrite);
    // Set before the load because SetParentReport looks for a relative ancestor beside FileName.
    FileName = AFileName;
    LoadFromStream(F);
  }
  return Exists;
}

void TrptReport::SaveToFile(const std::string& AFileName) {
  // An absolute ancestor path is stored relative to the template's folder.
  if (FParentReport.size() > 1 && (FParentReport[0] == '/' || FParentReport[1] == ':')) {
    std::string Folder = ExtractFilePath(ExpandFileName(AFileName));
    // Saving /r/a/x.fr3 with ancestor /r/a/base.fr3 shortens it to base.fr3; an ancestor outside
    // that folder keeps its full path. The report's own field changes too, without SetParentReport
    // reloading anything.
    if (FParentReport.rfind(Folder, 0) == 0) FParentReport = FParentReport.substr(Folder.size());
  }
  // Written to a side file first, so a failing save leaves the old template whole.
  TMemoryStream M;
  SaveToStream(M, true, false);
  WriteFileAtomically(AFileName, std::string_view(reinterpret_cast<const char*>(M.Memory()), size_t(M.Size())));
}

void TrptReport::FixupAncestorFlags(bool Value) {
  FromAncestor = Value;
  for (TrptComponent* C : AllObjects()) C->FromAncestor = Value;
}

// Naming an ancestor replaces this report's content with the ancestor's, keeps a separate copy in
// AncestorCopy and marks the objects as inherited. An empty name only drops the copy and the
// marks; the objects stay.
void TrptReport::SetParentReport(const std::string& Value) {
  RefuseWhilePrinted("ParentReport");
  FParentReport = Value;
  AncestorCopy.reset();
  if (Value.empty()) {
    FixupAncestorFlags(false);
    return;
  }
  std::string KeptFileName = FileName;
  TrptXMLSerializer* KeptSerializer = CurrentSerializer;
  if (OnLoadTemplate) {
    OnLoadTemplate(this, Value);
  } else {
    std::string Name = Value;
    bool Absolute = Value[0] == '/' || (Value.size() > 1 && Value[1] == ':') || Value.rfind("\\\\", 0) == 0;
    if (Value.size() > 1 && !Absolute) {
      // For a report /r/x.fr3, the value base.fr3 is tried as /r/base.fr3 first and then in the
      // application folder.
      Name = ExtractFilePath(KeptFileName) + Value;
      if (!FileExists(Name)) Name = ApplicationFolder() + Value;
    }
    LoadFromFile(Name, false);
  }
  // LoadFromFile put the ancestor's name here; the report must keep its own.
  FileName = KeptFileName;
  AncestorCopy = std::make_unique<TrptReport>();
  AncestorCopy->AssignAll(this);
  // Custom paper keeps the stored paper width and height of the ancestor's pages.
  for (TrptComponent* C : AncestorCopy->AllObjects())
    if (C->IsPage())
      if (PPropInfo P = C->ClassType()->FindProperty("PaperSize"); P && P->Set) P->Set(C, Variant(int32_t(256)));
  FixupAncestorFlags(true);
  FParentReport = Value;
  CurrentSerializer = KeptSerializer;
}

// A report that already has a data page is left untouched. Otherwise a new page is put first and
// takes over the dialog components, side by side at left positions 60, 124, 188 and so on. They
// are moved after the walk, so the object list does not change under it.
void TrptReport::EnsureDataPage() {
  std::vector<TrptComponent*> Dialogs;
  for (TrptComponent* C : AllObjects()) {
    if (C->IsDataPage()) return;
    if (dynamic_cast<TrptDialogComponent*>(C)) Dialogs.push_back(C);
  }
  TClass PageClass = GetClass("TrptDataPage");
  if (!PageClass) return;
  auto* Page = dynamic_cast<TrptComponent*>(PageClass->CreateInstance(this));
  if (!Page) return;
  if (FindObject("Data")) Page->CreateUniqueName();
  else Page->SetName("Data");
  MoveChild(Page, 0);
  long double X = 60;
  for (TrptComponent* D : Dialogs) {
    D->SetParent(Page);
    D->SetLeft(X);
    D->SetTop(20);
    X += 64;
  }
}
