/*
 * Takes a report from construction through preparing to preview and printing. Prepare is the
 * centre: it checks the data sets, runs the script and then the layout engine, puts the template
 * back if it was saved, and shows the collected errors in one message. ShowReport either prepares
 * at once or opens the preview first and leaves the preparation to a timer. Engine, pages and
 * windows come from factories and hooks that may be unset, so they are tested before they are
 * called. Progress calls let window messages through, which is why a second preparation has to be
 * refused while one runs.
 */
#include "report/report.h"

#include <algorithm>
#include <mutex>

#include "classlib/filer.h"
#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/core/files.h"
#include "report/resources.h"
#include "report/utils.h"
#include "report/xml_serializer.h"
#include "script/script.h"
#include "script/statements.h"

namespace {

// Clear puts these names back into SystemVariables each time the report is emptied.
const char* const kSystemVariables[] = {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#",
                                        "Line", "Line#", "CopyName#"};


// Keeps a flag set for the life of the guard.
struct TFlagGuard {
  bool& Flag;
  bool Old;
  TFlagGuard(bool& F, bool V) : Flag(F), Old(F) { Flag = V; }
  // The former value comes back rather than false, so guards can be nested, and it comes back when
  // an exception leaves the block as well.
  ~TFlagGuard() { Flag = Old; }
};

}  // namespace

// ---- what the abstract engine asks of its report

void TrptCustomEngine::StopReport() {
  // Stopping goes through the report so that the running script is ended together with the engine.
  if (OwnerReport) OwnerReport->SetTerminated(true);
}

bool TrptCustomEngine::DoublePass() const { return OwnerReport && OwnerReport->EngineOptions()->DoublePass; }

TrptWindowHooks& ReportWindowHooks() {
  static TrptWindowHooks Hooks;
  return Hooks;
}

// ---- construction

TrptReport::TrptReport(TComponent* AOwner)
    : TrptComponent(AOwner), DataSets(this), Styles(this), Timer(nullptr) {
  FReport = this;
  Script = std::make_unique<TscScript>();
  Script->ExtendedIdentifiers = true;
  // The first pair of brackets fetches the hook, the second calls it.
  if (ReportScriptBindings()) ReportScriptBindings()();
  // the binding modules are entered when the report's script is first used: windows that hold a
  // report are made at start-up and most never prepare one
  Script->AddRTTIOnFirstUse();
  Script->OnUnknownName = [this](const std::string& Key) { return EnterScriptObject(Key); };
  Timer.SetEnabled(false);
  // A tick prepares the report once, because Prepare switches the timer off before it does
  // anything lengthy.
  Timer.SetInterval(50);
  Timer.SetOnTimer([this](TObject*) { TimerPrepare(); });
  FEngineOptions = std::make_unique<TrptEngineOptions>();
  FPreviewOptions = std::make_unique<TrptPreviewOptions>();
  FPrintOptions = std::make_unique<TrptPrintOptions>();
  FReportOptions = std::make_unique<TrptReportOptions>(this);
  IniFile = "\\Software\\Orvalin\\Reports";
  FScriptText = std::make_unique<TStringList>();
  FEmptyScript = std::make_unique<TStringList>();
  ExpressionCache = std::make_unique<TrptExpressionCache>(Script.get());
  // Sorted with duplicates ignored, a message raised for many rows is listed once, but the list is
  // in alphabetical order and not in order of occurrence.
  Errors.SetSorted(true);
  Errors.Duplicates = dupIgnore;
  if (EngineFactory()) Engine = EngineFactory()(this);
  if (PreviewPagesFactory()) PreviewPages = PreviewPagesFactory()(this);
  // Engine and pages hold plain pointers to each other, while the report owns both. Either may be
  // null when its factory is not set.
  if (Engine) Engine->PreparedPages = PreviewPages.get();
  if (PreviewPages) PreviewPages->Engine = Engine.get();
  // Comes last because it uses the option objects and the script text created above.
  Clear();
}

TrptReport::~TrptReport() {
  // No tick may start a preparation while the report is being taken apart.
  Timer.SetEnabled(false);
  FScriptNames.clear();
  // The handler captures this report, so it is removed before the objects it would look up are
  // freed.
  Script->OnUnknownName = nullptr;
  // The object tree goes first, while the collaborators it may call still exist.
  FreeChildren();
  // The window goes before SetPreview, which merely forgets PreviewWindow and would leave it
  // undeleted.
  if (PreviewWindow) {
    delete PreviewWindow;
    PreviewWindow = nullptr;
  }
  SetPreview(nullptr);
}

void TrptReport::Clear() {
  RefuseWhilePrinted("Clear");
  // The map holds plain pointers to objects of the tree, so it is emptied before the tree is
  // cleared.
  FScriptNames.clear();
  TrptComponent::Clear();
  DataSets.Clear();
  Variables.Clear();
  FEngineOptions->Clear();
  FPreviewOptions->Clear();
  FPrintOptions->Clear();
  FReportOptions->Clear();
  Styles.Clear();
  FDataSet = nullptr;
  FDataSetName.clear();
  DotMatrixReport = false;
  if (!FParentReport.empty()) SetParentReport("");
  ScriptLanguage = "PasScript";
  // The default script is an empty main block, so Prepare finds nothing to execute in it.
  FScriptText->SetText("begin\r\n\r\nend.");
  SystemVariables.Clear();
  for (const char* N : kSystemVariables) SystemVariables.Add(N);
  OnRunDialogs.clear();
  OnStartReport.clear();
  OnStopReport.clear();
}

std::string TrptReport::GetTypeDescription() const { return ReportResources()->Lookup("obReport"); }

void TrptReport::Notification(TComponent* AComponent, TOperation Operation) {
  // The report owns every object of its tree, and its objects heed only the removal of one they
  // watch (a data set, the text a memo flows to, a child band, a subreport's page), which
  // FreeNotification has marked. Every insertion and every other removal passed on to all of
  // them made loading, preparing and clearing a template of n objects cost n squared calls.
  if (Operation == opInsert) return;
  if (!AComponent || !AComponent->ComponentState().Contains(csFreeNotification)) {
    RemoveFreeNotification(AComponent);
  } else {
    TrptComponent::Notification(AComponent, Operation);
  }
  if (Operation != opRemove) return;
  // The entry is erased only when it still points to this very component, as another object may
  // have taken the same name since. Keys are in upper case.
  if (!FScriptNames.empty() && AComponent)
    if (auto It = FScriptNames.find(ScUpperCase(AComponent->Name()));
        It != FScriptNames.end() && It->second == AComponent)
      FScriptNames.erase(It);
  if (auto* D = dynamic_cast<TrptDataSet*>(AComponent)) {
    // Pending fixups that refer to the item are dropped before it is deleted; otherwise the
    // serializer would later follow a dangling pointer.
    if (TrptDataSetItem* Item = DataSets.FindByDataSet(D)) {
      if (CurrentSerializer) CurrentSerializer->ForgetFixupsOf(Item);
      delete Item;
    }
    if (FDataSet == D) FDataSet = nullptr;
  }
  if (AComponent == FPreview) FPreview = nullptr;
}

void TrptReport::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // Without StoreInDFM the report's objects are not handed to the form's writer and so are not
  // stored with the form.
  if (StoreInDFM) TrptComponent::GetChildren(Proc, Root);
}

void TrptReport::DefineProperties(TFiler* Filer) {
  TrptComponent::DefineProperties(Filer);
  // Only writing is held back. The properties are still defined for a reader, so a form that does
  // contain the collections can be loaded.
  if (dynamic_cast<TWriter*>(Filer) && !StoreInDFM) return;
  auto Collection = [this, Filer](const std::string& Name, TCollection* C) {
    Filer->DefineProperty(
        Name, [this, C](TReader* R) { ReadCollectionData(C, *R, this, CurrentSerializer); },
        [this, C](TWriter* W) { WriteCollectionData(C, *W, this, CurrentSerializer); }, true);
  };
  Collection("Datasets", &DataSets);
  Collection("Variables", &Variables);
  Collection("Style", &Styles);
}

// ---- properties

void TrptReport::SetDataSet(TrptDataSet* Value) {
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : std::string();
}

void TrptReport::SetDataSetName(const std::string& Value) {
  // The name is kept even when no data set is found for it.
  FDataSetName = Value;
  FDataSet = FindDataSet(FDataSet, Value);
}

void TrptReport::SetPreview(TrptCustomPreview* Value) {
  // Detaching clears the control's pointers to the report and its pages, so it cannot use them
  // once they are gone.
  if (FPreview && !Value) {
    FPreview->Report = nullptr;
    FPreview->PreviewPages = nullptr;
    PreviewWindow = nullptr;
  }
  FPreview = Value;
  if (FPreview) {
    // Both pointers are set before InitFromReport, which can then rely on them.
    FPreview->Report = this;
    FPreview->PreviewPages = PreviewPages.get();
    FPreview->InitFromReport();
  }
}

TStrings* TrptReport::ScriptText() const {
  // While the form is written without its report data, an empty list is handed out, so the script
  // is left out of the form and the real text stays unchanged.
  if (!StoreInDFM && ComponentState().Contains(csWriting)) return FEmptyScript.get();
  return FScriptText.get();
}

void TrptReport::SetScriptText(TStrings* Value) { FScriptText->Assign(Value); }

void TrptReport::SetTerminated(bool Value) {
  // Passing false only resets the flag; passing true also ends the script that is running.
  FTerminated = Value;
  if (Value) Script->Terminate();
}

TCustomIniFile* TrptReport::GetIniFile() const {
  if (IniFile.rfind("\\Software\\", 0) == 0) return new TRegistryIniFile(IniFile);
  return new TIniFile(IniFile);
}

std::string TrptReport::ApplicationFolder() const {
  if (ComponentState().Contains(csDesigning)) return IncludeTrailingPathDelimiter(GetCurrentDir());
  char Path[4096] = {};
  GetModuleFileNameA(nullptr, Path, sizeof(Path));
  return ExtractFilePath(Path);
}

void TrptReport::SelectPrinter() {
  TrptPrinters* List = ReportPrinters();
  // A printer name that is not in the list leaves the current choice as it is.
  if (int I = List->IndexOf(FPrintOptions->Printer); I >= 0) List->SetPrinterIndex(I);
}

// ---- errors and progress

void TrptReport::ReportErrorText(const std::string& Lines) {
  ReportError(FEngineOptions->NewSilentMode, ReportResources()->Lookup("clErrors") + "\r\n" + Lines);
}

void TrptReport::ReportErrors() {
  std::string Lines = Errors.Text();
  // The text of a string list ends with a line break, so "a\r\nb\r\n" is cut to "a\r\nb" before it
  // goes under the heading.
  if (Lines.size() >= 2 && Lines.compare(Lines.size() - 2, 2, "\r\n") == 0) Lines.resize(Lines.size() - 2);
  ReportErrorText(Lines);
}

void TrptReport::NotifyProgressStart(TrptProgressType ProgressType) {
  if (OnProgressStart) OnProgressStart(this, ProgressType, 0);
  TrptWindowHooks& H = ReportWindowHooks();
  // The progress window serves exporting, printing and the old style. A new-style run reports to
  // the preview instead.
  if ((OldStyleProgress || ProgressType != ptRunning) && ShowProgress) {
    // An earlier window is closed first, so a start without a matching stop does not leave two
    // open.
    if (H.CloseProgress) H.CloseProgress(this);
    if (H.OpenProgress) H.OpenProgress(this);
  }
  if (FPreview && ProgressType == ptRunning) FPreview->ProgressStarted(this, ProgressType, 0);
  ProcessPendingMessages();
}

void TrptReport::NotifyProgress(TrptProgressType ProgressType, int Progress) {
  if (OnProgress) OnProgress(this, ProgressType, Progress);
  TrptWindowHooks& H = ReportWindowHooks();
  if ((OldStyleProgress || ProgressType != ptRunning) && ShowProgress) {
    // The first of two passes has its own text, so the user can tell why the count begins again.
    const char* Key = ProgressType == ptExporting ? "prExporting"
                      : ProgressType == ptPrinting ? "prPrinting"
                      : (Engine && !Engine->FinalPass) ? "prRunningFirst"
                                                       : "prRunning";
    if (H.SetProgressMessage) H.SetProgressMessage(this, Format(ReportResources()->Lookup(Key), {Progress}));
    // Cancelling only marks the report as terminated and ends the script; nothing is thrown from
    // here.
    if (H.ProgressCancelled && H.ProgressCancelled(this)) SetTerminated(true);
  }
  // The preview receives one less than the progress window: 5 arrives as 4.
  if (FPreview && ProgressType == ptRunning) FPreview->ProgressAdvanced(this, ProgressType, Progress - 1);
  ProcessPendingMessages();
}

void TrptReport::NotifyProgressStop(TrptProgressType ProgressType) {
  if (OnProgressStop) OnProgressStop(this, ProgressType, 0);
  TrptWindowHooks& H = ReportWindowHooks();
  if ((OldStyleProgress || ProgressType != ptRunning) && ShowProgress && H.CloseProgress) H.CloseProgress(this);
  if (FPreview && ProgressType == ptRunning) FPreview->ProgressStopped(this, ProgressType, 0);
  ProcessPendingMessages();
}

void TrptReport::SetProgressMessage(const std::string& Text, bool IsHint) {
  TrptWindowHooks& H = ReportWindowHooks();
  if (OldStyleProgress && ShowProgress && Engine && Engine->RunActive && H.SetProgressMessage)
    H.SetProgressMessage(this, Text);
  if (PreviewWindow && H.SetPreviewMessage) H.SetPreviewMessage(PreviewWindow, Text, IsHint);
  ProcessPendingMessages();
}

// ---- prepare, show, print

void TrptReport::RefuseWhilePreparing(const std::string& Call) const {
  // Preparing is set before the script and the event handlers run, when the engine is not yet
  // active; RunActive covers the engine's own run.
  if (Preparing || (Engine && Engine->RunActive))
    throw Exception(Call + " is not allowed while the report is being prepared: it would free what the report is " +
                    "printing");
}

bool TrptReport::Prepare(bool ClearLastReport) {
  // The script and the pages of the preparation that runs stay its own.
  RefuseWhilePreparing("Report.Prepare");
  // A preparation takes the place of the one the show step left to its timer: that one, still
  // due, would run again over the finished pages, or inside this one as it lets messages through.
  Timer.SetEnabled(false);
  if (ClearLastReport && PreviewPages) PreviewPages->Clear();
  FPrintOptions->DuplexOverride = dmNone;
  Errors.Clear();
  // A run that was cancelled leaves the flag set, and the engine below would be skipped if it were
  // not reset here.
  SetTerminated(false);
  bool Result = false;
  // Missing data sets are collected and reported together, before the script runs or the template
  // is saved.
  for (int I = 0; I < DataSets.Count(); ++I)
    if (!DataSets.Items(I)->DataSet())
      Errors.Add(Format(ReportResources()->Lookup("clDSNotExist"), {DataSets.Items(I)->DataSetName()}));
  if (Errors.Count() > 0) {
    ReportErrors();
    return false;
  }

  // These values are put back by hand after the reload, since the snapshot is written with the
  // password blanked.
  std::string Password = FReportOptions->Password;
  std::string Accepted = FReportOptions->AcceptedPassword;
  int32_t Overlap = FPrintOptions->SplitOverlap;
  bool DestroyForms = FEngineOptions->DestroyForms;
  std::unique_ptr<TStream> Snapshot;
  std::string SnapshotFile;
  if (DestroyForms) {
    if (FEngineOptions->UseFileCache) {
      SnapshotFile = MakeTempFileName(FEngineOptions->TempDir);
      Snapshot = std::make_unique<TFileStream>(SnapshotFile, fmOpenReadWrite);
    } else {
      // Written once and read back once: the blocks read go back to the heap as the template
      // is rebuilt from them.
      Snapshot = std::make_unique<TrptSpoolStream>();
    }
    FReportOptions->Password.clear();
    SaveToStream(*Snapshot, true, false, false);
  }

  try {
    // The guard ends with the try block, so Preparing has its former value again before the
    // template is reloaded.
    TFlagGuard Running(Preparing, true);
    if (OnBeginDoc) OnBeginDoc(this);
    if (PrepareScript()) {
      if (OnAfterScriptCompile) OnAfterScriptCompile(this);
      if (!Script->MainBlock.Items.empty()) Script->Execute();
      bool Ran = false;
      // The main block of the script may already have stopped the report, in which case the engine
      // is not started.
      if (!FTerminated) {
        if (!Engine) throw Exception("The report has no layout engine");
        Ran = Engine->Run();
      }
      if (Ran) {
        if (OnEndDoc) OnEndDoc(this);
        Result = true;
      } else if (PreviewWindow) {
        PreviewWindow->Close();
      }
    }
  } catch (const std::exception& E) {
    // An exception becomes a line in Errors, so the caller learns of it from the result and not by
    // a throw.
    Errors.Add(E.what());
  }

  if (DestroyForms) {
    // The errors so far are copied because loading the template may change the list; they are put
    // back below along with an error of the reload itself.
    std::string Kept = Errors.Text();
    // The objects the script has not named go with the template.
    FScriptNames.clear();
    Snapshot->SetPosition(0);
    try {
      TFlagGuard Reloading(ReloadingTemplate, true);
      LoadFromStream(*Snapshot);
    } catch (const std::exception& E) {
      Kept += std::string(E.what()) + "\r\n";
    }
    FReportOptions->Password = Password;
    FReportOptions->AcceptedPassword = Accepted;
    FPrintOptions->SplitOverlap = Overlap;
    // The stream is closed before the file is deleted, since Windows does not delete a file that
    // is open this way.
    Snapshot.reset();
    if (!SnapshotFile.empty()) DeleteFile(SnapshotFile);
    Errors.SetText(Kept);
  }

  if (Errors.Count() > 0) {
    // One collected error makes the result false, even when the engine ran to its end.
    Result = false;
    ReportErrors();
  }
  return Result;
}

void TrptReport::ShowReport(bool ClearLastReport) {
  RefuseWhilePreparing("Report.ShowReport");
  if (ClearLastReport && PreviewPages) PreviewPages->Clear();
  if (OldStyleProgress) {
    // The old style prepares first and opens the preview only when that succeeded.
    if (Prepare(false)) ShowPrepared();
    return;
  }
  Timer.SetEnabled(false);  // a second call re-arms the timer
  Timer.SetEnabled(true);
  // The window opens with the preparation still to come. The timer fires from the message loop,
  // which a modal window runs as well, so the pages appear while ShowModal is waiting.
  ShowPrepared();
}

// Passes false because ShowReport has already cleared the pages if that was asked for.
void TrptReport::TimerPrepare() { Prepare(false); }

void TrptReport::ShowPrepared() {
  PreviewWindow = nullptr;
  // A preview control set by the program takes precedence, and no window is created then.
  if (FPreview) {
    FPreview->Report = this;
    FPreview->PreviewPages = PreviewPages.get();
    FPreview->InitFromReport();
    return;
  }
  TrptWindowHooks& H = ReportWindowHooks();
  if (!H.CreatePreviewWindow) return;
  TrptCustomPreview* Control = nullptr;
  TCustomForm* Window = H.CreatePreviewWindow(this, Control);
  if (!Window) return;
  PreviewWindow = Window;
  if (Control) SetPreview(Control);
  if (OnPreview) OnPreview(this);
  try {
    if (FPreviewOptions->Modal) {
      Window->ShowModal();
      delete Window;
      PreviewWindow = nullptr;
      // FPreview is reset directly, as SetPreview would write to a control that may have gone with
      // its window.
      FPreview = nullptr;
    } else {
      Window->Show();
    }
  } catch (...) {
    // a window that cannot be shown so (an MDI child shown modally, or without an MDI main
    // window) is not left behind
    if (PreviewWindow == Window) {
      delete Window;
      PreviewWindow = nullptr;
      FPreview = nullptr;
    }
    throw;
  }
}

bool TrptReport::Print() { return PreviewPages && PreviewPages->Print(); }

// ---- registration

void RegisterReportFacade() {
  static std::once_flag Once;
  // The option, variable and data set classes are registered first because the report's own
  // properties refer to them. Later calls do nothing.
  std::call_once(Once, [] {
    RegisterOptionClasses();
    RegisterVariableClasses();
    RegisterDataSetClasses();
    using R = TrptReport;
    // These names are what stored reports contain, so renaming one breaks the reading of existing
    // files. A default given here should match the field's initial value, because a value equal to
    // it may be left out when writing.
    DefineClass<R, TrptComponent>("TrptReport")
        .Property("Version", &R::Version, &R::SetVersion)
        .Property("ParentReport", &R::ParentReport, &R::SetParentReport)
        .ObjectProperty("DataSet", &R::DataSet, &R::SetDataSet)
        .Property("DataSetName", &R::DataSetName, &R::SetDataSetName)
        .Field("DotMatrixReport", &R::DotMatrixReport).Default(false)
        .ObjectProperty("EngineOptions", &R::EngineOptions, &R::SetEngineOptions)
        .Field("IniFile", &R::IniFile).NoDefault()
        .Field("OldStyleProgress", &R::OldStyleProgress).Default(false)
        .ObjectProperty("PreviewOptions", &R::PreviewOptions, &R::SetPreviewOptions)
        .ObjectProperty("Preview", &R::Preview, &R::SetPreview)
        .ObjectProperty("PrintOptions", &R::PrintOptions, &R::SetPrintOptions)
        .ObjectProperty("ReportOptions", &R::ReportOptions, &R::SetReportOptions)
        .Field("ScriptLanguage", &R::ScriptLanguage).NoDefault()
        .ObjectProperty("ScriptText", &R::ScriptText, &R::SetScriptText)
        .Field("ShowProgress", &R::ShowProgress).Default(true)
        .Field("StoreInDFM", &R::StoreInDFM).Default(true)
        .Field("OnRunDialogs", &R::OnRunDialogs)
        .Field("OnStartReport", &R::OnStartReport)
        .Field("OnStopReport", &R::OnStopReport)
        .Field("OnReportPrint", &R::OnReportPrint);
  });
}
