// Binding module of the standard dialogs: the dialog enumerations, the common dialog classes
// (Execute; their settings are published properties), MessageDlg, InputBox and InputQuery.
#include "classlib/dialogs.h"
#include "script/binding_helpers.h"
#include "script/forms/forms_bindings.h"

namespace {

// All the work is in the constructor, which registers the dialog types, classes and functions with
// the one script it is given.
class TDialogsModule : public TscRTTIModule {
public:
  explicit TDialogsModule(TscScript* S);
};

TDialogsModule::TDialogsModule(TscScript* S) : TscRTTIModule(S) {
  S->AddEnumSet("TOpenOptions",
                "ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,"
                "ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,ofShareAware, ofNoReadOnlyReturn, "
                "ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, "
                "ofEnableIncludeNotify,ofEnableSizing");
  S->AddEnum("TFileEditStyle", "fsEdit, fsComboBox");
  S->AddEnumSet("TColorDialogOptions", "cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor");
  S->AddEnumSet("TFontDialogOptions",
                "fdAnsiOnly, fdTrueTypeOnly, fdEffects,fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,"
                "fdNoSimulations, fdNoSizeSel, fdNoStyleSel,  fdNoVectorFonts,fdShowHelp, fdWysiwyg, fdLimitSize, "
                "fdScalableOnly, fdApplyButton");
  S->AddEnum("TFontDialogDevice", "fdScreen, fdPrinter, fdBoth");
  S->AddEnum("TPrintRange", "prAllPages, prSelection, prPageNums");
  S->AddEnumSet("TPrintDialogOptions", "poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile");
  // The order of the names matters: the MessageDlg binding below casts the script's ordinal
  // straight to the C++ TMsgDlgType, so the two lists must agree.
  S->AddEnum("TMsgDlgType", "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom");
  // The eleven names correspond to the eleven low bits that the 0x7FF mask in MessageDlg lets
  // through. A button added here needs a wider mask there.
  S->AddEnumSet("TMsgDlgButtons", "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp");

  RegisterDialogs();
  // Execute is declared once, on the common base. The loop below registers the six concrete
  // dialogs with this class as their parent and adds no methods of its own to them.
  if (TscClassVariable* C = S->AddClass(ClassInfoOf<TCommonDialog>(), "TComponent"))
    C->AddMethod("function Execute: Boolean", SC_METHOD { return Variant(scbind::Self<TCommonDialog>(Obj)->Execute()); });
  for (TClass D : {ClassInfoOf<TOpenDialog>(), ClassInfoOf<TSaveDialog>(), ClassInfoOf<TColorDialog>(),
                   ClassInfoOf<TPrintDialog>(), ClassInfoOf<TFontDialog>(), ClassInfoOf<TPrinterSetupDialog>()})
    S->AddClass(D, "TCommonDialog");

  // The type is checked before the cast, and a value outside the list raises ERangeError, so no
  // dialog opens. The button bits pass through uint32_t before widening, so a negative integer
  // does not spread its sign into the upper 32 bits. The pressed button returns as a plain
  // integer.
  S->AddMethod("function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
               SC_METHOD {
                 int Type = ARG(1).AsInteger();
                 // A type outside the list would show no defined icon or title.
                 if (Type < int(mtWarning) || Type > int(mtCustom)) throw ERangeError("Invalid dialog type " + std::to_string(Type));
                 // Only the eleven defined buttons; stray bits would name no button.
                 auto Buttons = TMsgDlgButtons::FromBits(uint64_t(uint32_t(ARG(2).AsInteger())) & 0x7FFu);
                 return Variant(int32_t(MessageDlg(ARG(0).AsString(), TMsgDlgType(Type), Buttons, ARG(3).AsInteger())));
               },
               "ctOther");
  S->AddMethod("function InputBox(ACaption, APrompt, ADefault: string): string",
               SC_METHOD { return Variant(InputBox(ARG(0).AsString(), ARG(1).AsString(), ARG(2).AsString())); }, "ctOther");
  // The var parameter works through a local copy: InputQuery edits Value, and SetParamValue puts
  // it back into parameter 2. That happens whether or not the dialog was confirmed, so a script
  // learns the outcome from the Boolean result.
  S->AddMethod("function InputQuery(ACaption, APrompt: string; var Value: string): Boolean", SC_METHOD {
    std::string Value = ARG(2).AsString();
    bool Ok = InputQuery(ARG(0).AsString(), ARG(1).AsString(), Value);
    M->SetParamValue(2, Variant(Value));
    return Variant(Ok);
  }, "ctOther");
}

}  // namespace

void ScRegisterDialogBindings() {
  static bool Done = false;
  // A second call would append another factory to the list and replace the message handler again,
  // so only the first one has an effect.
  if (Done) return;
  Done = true;
  // Only a factory is stored here; a module is made when the factory is called with a script.
  RTTIModuleList().push_back([](TscScript* S) -> std::unique_ptr<TscRTTIModule> { return std::make_unique<TDialogsModule>(S); });
  ScShowMessageHandler() = [](const std::string& Msg) { ShowMessage(Msg); };
}
