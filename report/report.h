#pragma once
// The report: root of a template's object tree (its children are the pages) and the one object
// through which the program and the scripts use the engine: prepare, show, print, find
// objects, evaluate expressions, load and save templates.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "classlib/inifiles.h"
#include "classlib/strings.h"
#include "classlib/timers.h"
#include "report/component.h"
#include "report/dataset.h"
#include "report/interfaces.h"
#include "report/options.h"
#include "report/variables.h"

class TscScript;
class TscScope;
class TrptXMLSerializer;
class TCustomForm;

class TrptReport;
using TrptReportEvent = std::function<void(TrptReport* Sender)>;
using TrptComponentEvent = std::function<void(TrptComponent* Component)>;
using TrptProgressEvent = std::function<void(TrptReport* Sender, TrptProgressType ProgressType, int Progress)>;
using TrptGetReportValueEvent = std::function<void(const std::string& VarName, Variant& Value)>;
using TrptNewGetReportValueEvent = std::function<void(TObject* Sender, const std::string& VarName, Variant& Value)>;
using TrptObjectClickEvent =
    std::function<void(TrptComponent* View, int Button, int Shift, bool& Modified)>;
using TrptLoadTemplateEvent = std::function<void(TrptReport* Report, const std::string& TemplateName)>;
using TrptBeforeConnectEvent = std::function<void(TrptCustomDatabase* Sender, bool& Connected)>;
using TrptAfterDisconnectEvent = std::function<void(TrptCustomDatabase* Sender)>;

// The windows a report opens, installed by the units that build them. The preview window returns
// its preview control; ShowModal/Show show it (Show leaves it to free itself on close).
struct TrptWindowHooks {
  std::function<TCustomForm*(TrptReport* Report, TrptCustomPreview*& Preview)> CreatePreviewWindow;
  std::function<void(TCustomForm* Window, const std::string& Text, bool IsHint)> SetPreviewMessage;
  // The progress window: opened, given a message, asked whether Cancel was pressed, closed.
  std::function<void(TrptReport* Report)> OpenProgress;
  std::function<void(TrptReport* Report, const std::string& Text)> SetProgressMessage;
  std::function<bool(TrptReport* Report)> ProgressCancelled;
  std::function<void(TrptReport* Report)> CloseProgress;
  // The print dialog, shown by the print operation when PrintOptions.ShowDialog is set: true
  // when confirmed (the print options, their duplex override and the current printer then hold
  // the choices). Without it a print job goes straight to the report's printer.
  std::function<bool(TrptReport* Report)> ShowPrintDialog;
  // Where the print dialog's "Print to file" starts its file dialog, and the file chosen there
  // (the program keeps the folder of its printed files); unset, the dialog starts in the
  // working folder.
  std::function<std::string()> PrintFileFolder;
  std::function<void(const std::string& FileName)> PrintFileChosen;
};
TrptWindowHooks& ReportWindowHooks();

class TrptReport : public TrptComponent {
public:
  explicit TrptReport(TComponent* AOwner = nullptr);
  ~TrptReport() override;

  void Clear() override;
  std::string GetTypeDescription() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  void DefineProperties(TFiler* Filer) override;
  // Template reading and writing with the report's options, password and error reporting.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                     bool ForceClassNames = false) override;
  bool LoadFromFile(const std::string& AFileName, bool ExceptionIfNotFound = false);
  void SaveToFile(const std::string& AFileName);

  int PageCount() const { return int(Objects().size()); }
  TrptComponent* PageAt(int Index) const { return Objects()[size_t(Index)]; }

  // Builds the prepared pages: snapshot of the template, script, engine, reload. A preparation
  // pending on the show step's timer is dropped: this one takes its place. Refused while one
  // runs (a script of the running one asking for it).
  bool Prepare(bool ClearLastReport = true);
  // The script and the prepared pages of a preparation are its own, from its main script on:
  // preparing or showing the report again raises an error naming Call, which ends the script
  // that asked. What the engine walks is pinned while it runs (TrptComponent::Pin), so a script
  // cannot free or move it; before the engine runs, the main script may change the template.
  void RefuseWhilePreparing(const std::string& Call) const;
  // Arms the 50 ms timer that prepares the report and shows what is prepared now.
  void ShowReport(bool ClearLastReport = true);
  void ShowPrepared();
  bool Print();
  // The timer's handler: prepares the report once.
  void TimerPrepare();

  // Errors collected so far, reported once by the engine option NewSilentMode with the
  // "clErrors" text first.
  void ReportErrors();

  virtual void NotifyProgressStart(TrptProgressType ProgressType);
  virtual void NotifyProgress(TrptProgressType ProgressType, int Progress);
  virtual void NotifyProgressStop(TrptProgressType ProgressType);
  void SetProgressMessage(const std::string& Text, bool IsHint);

  // A new settings object the caller frees: registry-backed for "\Software\..." names.
  TCustomIniFile* GetIniFile() const;
  std::string ApplicationFolder() const;
  void SelectPrinter();
  void OpenDesigner() {}
  bool OpenDesignerModal() { return false; }

  // ---- expressions and the script
  // Value of an expression; errors are collected and raised (see the report's conventions).
  // ScriptContext null means the report script; CalcFromScript marks calls from scripts.
  Variant Calc(const std::string& Expr, TscScope* ScriptContext = nullptr, bool FromScript = false);
  bool ResolveValue(const std::string& Name, Variant& Value);
  TrptDataSet* GetDataset(const std::string& Alias) const;
  void SplitDataField(const std::string& Text, TrptDataSet*& DataSet, std::string& Field) const;
  bool PrepareScript();
  void DoNotifyEvent(TObject* Obj, const std::string& ProcName, bool Force = false);
  void DoParamEvent(const std::string& ProcName, Variant& Params, bool Force = false);
  void DoBeforePrint(TrptComponent* Component);
  void DoAfterPrint(TrptComponent* Component);
  void DoPreviewClick(TrptComponent* View, int Button, int Shift, bool& Modified, bool DoubleClick);
  void SetValueVariable(const Variant& Value);
  void SetSelfVariable(TrptComponent* View);

  // ---- published properties
  const std::string& Version() const { return FVersion; }
  void SetVersion(const std::string&) { FVersion = "4.9.31"; }
  const std::string& ParentReport() const { return FParentReport; }
  void SetParentReport(const std::string& Value);
  TrptDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TrptDataSet* Value);
  std::string DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }
  void SetDataSetName(const std::string& Value);
  TrptEngineOptions* EngineOptions() const { return FEngineOptions.get(); }
  void SetEngineOptions(TrptEngineOptions* Value) { FEngineOptions->Assign(Value); }
  TrptPreviewOptions* PreviewOptions() const { return FPreviewOptions.get(); }
  void SetPreviewOptions(TrptPreviewOptions* Value) { FPreviewOptions->Assign(Value); }
  TrptPrintOptions* PrintOptions() const { return FPrintOptions.get(); }
  void SetPrintOptions(TrptPrintOptions* Value) { FPrintOptions->Assign(Value); }
  TrptReportOptions* ReportOptions() const { return FReportOptions.get(); }
  void SetReportOptions(TrptReportOptions* Value) { FReportOptions->Assign(Value); }
  TrptCustomPreview* Preview() const { return FPreview; }
  void SetPreview(TrptCustomPreview* Value);
  // While a form writer stores the report with StoreInDFM false, an always empty list.
  TStrings* ScriptText() const;
  void SetScriptText(TStrings* Value);
  bool Terminated() const { return FTerminated; }
  void SetTerminated(bool Value);

  // Set once an object owned elsewhere (or by no one) has joined the report's tree: the owner's
  // name index then no longer answers for every object of the tree, and a new name is looked
  // for in the whole tree.
  bool ForeignObjectsInTree = false;

  bool DotMatrixReport = false;
  std::string IniFile;
  bool OldStyleProgress = false;
  std::string ScriptLanguage = "PasScript";
  bool ShowProgress = true;
  bool StoreInDFM = true;
  // Names of script procedures.
  std::string OnRunDialogs, OnStartReport, OnStopReport, OnReportPrint;

  TrptComponentEvent OnAfterPrint, OnBeforePrint;
  TrptBeforeConnectEvent OnBeforeConnect;
  TrptAfterDisconnectEvent OnAfterDisconnect;
  TrptReportEvent OnBeginDoc, OnEndDoc, OnPreview, OnPrintReport, OnAfterPrintReport, OnClosePreview,
      OnAfterScriptCompile, OnManualBuild;
  TrptObjectClickEvent OnClickObject, OnDblClickObject;
  std::function<void(TrptComponent* View)> OnMouseOverObject;
  std::function<void(int PageNo)> OnPrintPage;
  TrptGetReportValueEvent OnGetValue;
  TrptNewGetReportValueEvent OnNewGetValue;
  TrptProgressEvent OnProgressStart, OnProgress, OnProgressStop;
  TrptLoadTemplateEvent OnLoadTemplate;
  std::function<void(const std::string& Name, Variant& Params, Variant& Value)> OnUserFunction;

  // ---- collaborators
  TrptReportDataSets DataSets;
  TrptVariables Variables;
  TrptStyles Styles;
  std::unique_ptr<TscScript> Script;
  std::unique_ptr<TrptExpressionCache> ExpressionCache;
  std::unique_ptr<TrptCustomEngine> Engine;
  std::unique_ptr<TrptCustomPreviewPages> PreviewPages;
  TStringList Errors;  // sorted, duplicates dropped
  TStringList SystemVariables;
  TStringList ToggledGroups;
  std::string FileName;
  std::string ActiveObjectName;
  TCustomForm* PreviewWindow = nullptr;
  TTimer Timer;
  bool ReloadingTemplate = false;
  bool Preparing = false;  // from the main script to the end of the engine's run
  TrptXMLSerializer* CurrentSerializer = nullptr;
  std::unique_ptr<TrptReport> AncestorCopy;
  TscCustomVariable* ValueVariable = nullptr;
  TscCustomVariable* SelfVariable = nullptr;

private:
  void ReportErrorText(const std::string& Lines);
  Variant ScriptGet(Variant& Params);
  void ScriptSet(Variant& Params);
  Variant CallMacroFunction(const std::string& MethodName, Variant& Params);
  void EnsureDataPage();
  void FixupAncestorFlags(bool Value);
  // Enters the object named Key (upper-cased as the script keys names) into the script when a
  // script first names it; false when no object of the preparation has that name.
  bool EnterScriptObject(const std::string& Key);

  std::string FVersion = "4.9.31";
  std::string FParentReport;
  TrptDataSet* FDataSet = nullptr;
  std::string FDataSetName;
  std::unique_ptr<TrptEngineOptions> FEngineOptions;
  std::unique_ptr<TrptPreviewOptions> FPreviewOptions;
  std::unique_ptr<TrptPrintOptions> FPrintOptions;
  std::unique_ptr<TrptReportOptions> FReportOptions;
  TrptCustomPreview* FPreview = nullptr;
  std::unique_ptr<TStringList> FScriptText;
  std::unique_ptr<TStringList> FEmptyScript;
  bool FTerminated = false;
  // Guards the value lookup against a report variable that names itself (directly or not).
  std::vector<std::string> FResolving;
  // The named objects of the running preparation a script has not named yet: a template of
  // thousands of objects whose script names a few makes a few script entries, not thousands.
  std::unordered_map<std::string, TrptComponent*> FScriptNames;
};

// The class of TrptReport's data page, made by EnsureDataPage when a template has none;
// installed by the unit of the pages ("TrptDataPage").
void RegisterReportFacade();
