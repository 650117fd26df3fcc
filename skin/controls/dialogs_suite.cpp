/*
 * Shows message boxes through MessageBoxIndirectA and runs the colour dialog on the suite's own
 * form. Both work through file-level state: a box publishes its position and help context before
 * it opens and puts them back afterwards, and the colour dialog publishes its open form in the
 * same way. Colours pass through two text forms, BBGGRR in CustomColors and RRGGBB in the form's
 * palettes, and are converted on the way in and out. Registration also installs the error box used
 * by the skin engine.
 */
#include "skin/controls/dialogs_suite.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "platform/controls/controls.h"
#include "skin/controls/button.h"
#include "skin/controls/color_dialog.h"
#include "skin/controls/panel.h"
#include "skin/core/skin_manager.h"

namespace skin {

std::function<void(int HelpContext)> SuiteHelpHandler;

namespace {

// The help context of the message box that is open (its Help button asks for it).
int SuiteBoxHelpContext = 0;
// Not an owner: Execute's unique_ptr holds the form, and TkOpenFormScope sets and restores this
// pointer around it.
TkColorDialogForm* OpenColorForm = nullptr;

// The help information Windows passes is ignored; the context comes from SuiteBoxHelpContext,
// which ShowSuiteMessageBoxEx sets before the box opens.
void SuiteBoxHelpCallback(void*) { RequestSuiteHelp(SuiteBoxHelpContext); }

// "ColorA=BBGGRR" lines (or bare hex) of the class library's custom colours, as the colour
// panel's "RRGGBB"; nothing for an entry that is not a colour.
bool CustomColorToPanelText(const std::string& Line, std::string& Out) {
  // Without an equals sign the whole line is taken as the hex value.
  const size_t eq = Line.find('=');
  const std::string v = Trim(eq == std::string::npos ? Line : Line.substr(eq + 1));
  if (v.empty() || v.size() > 6) return false;
  char* end = nullptr;
  const unsigned long bgr = std::strtoul(v.c_str(), &end, 16);
  // Parsing must stop exactly at the end of the text, so an entry with trailing non-hex characters
  // is refused as a whole.
  if (!end || *end) return false;
  char buf[8];
  // Swaps the byte order. "ColorA=FF8000" parses to FF8000, whose low byte 00 is red, 80 green and
  // FF blue, so the panel text is "0080FF".
  std::snprintf(buf, sizeof buf, "%02lX%02lX%02lX", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  Out = buf;
  return true;
}

}  // namespace

void RequestSuiteHelp(int HelpContext) {
  if (HelpContext != 0 && SuiteHelpHandler) SuiteHelpHandler(HelpContext);
}

std::string SuiteDefaultCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return std::string();
  }
}

unsigned SuiteMessageBoxStyle(TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  unsigned style = 0;
  switch (DlgType) {
    case mtWarning: style = MB_ICONWARNING; break;
    case mtError: style = MB_ICONERROR; break;
    case mtInformation: style = MB_ICONINFORMATION; break;
    case mtConfirmation: style = MB_ICONQUESTION; break;
    default: break;
  }
  // Windows offers fixed button sets, so a request can be widened: mbYes alone still shows Yes and
  // No, and mbAbort alone shows Abort, Retry and Ignore. The order of the tests decides mixed
  // requests.
  if (Buttons.Contains(mbOK)) style |= Buttons.Contains(mbCancel) ? MB_OKCANCEL : MB_OK;
  else if (Buttons.Contains(mbAbort) || Buttons.Contains(mbIgnore)) style |= MB_ABORTRETRYIGNORE;
  else if (Buttons.Contains(mbYes) || Buttons.Contains(mbNo)) style |= Buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (Buttons.Contains(mbRetry)) style |= MB_RETRYCANCEL;
  else style |= MB_OK;
  if (Buttons.Contains(mbHelp)) style |= MB_HELP;
  return style;
}

int ShowSuiteMessageBox(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return ShowSuiteMessageBoxEx(std::string(), Text, DlgType, Buttons, HelpCtx, -1, -1);
}

int ShowSuiteMessageBoxEx(const std::string& Caption, const std::string& Text, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int HelpCtx, int X, int Y) {
  const std::string caption = Caption.empty() ? SuiteDefaultCaption(DlgType) : Caption;
  MessageBoxPosX = X;
  MessageBoxPosY = Y;
  // Saved rather than cleared, because a second box can open while this one is up; the outer box
  // then gets its own help context back.
  const int savedHelp = SuiteBoxHelpContext;
  SuiteBoxHelpContext = HelpCtx;
  MSGBOXPARAMSA p;
  p.hwndOwner = Application ? Application->Handle() : nullptr;
  p.lpszText = Text.c_str();
  p.lpszCaption = caption.c_str();  // an empty caption stays empty
  p.dwStyle = SuiteMessageBoxStyle(DlgType, Buttons);
  p.dwContextHelpId = DWORD_PTR(HelpCtx);
  p.lpfnMsgBoxCallback = SuiteBoxHelpCallback;
  HWND active = GetActiveWindow();
  // The list of disabled windows has to reach EnableTaskWindows on both ways out, or the program's
  // windows would stay dead to input.
  const std::vector<HWND> disabled = DisableTaskWindows();
  int result = 0;
  try {
    result = MessageBoxIndirectA(&p);
  } catch (...) {
    // Repeats the clean-up of the normal path, so that an exception leaves neither disabled
    // windows nor a position meant for this box behind.
    EnableTaskWindows(disabled);
    MessageBoxPosX = MessageBoxPosY = -1;
    SuiteBoxHelpContext = savedHelp;
    throw;
  }
  EnableTaskWindows(disabled);
  // The window that was active may have been destroyed while the box was open. Clearing the focus
  // first makes the second call a real focus change.
  if (active && IsWindow(active)) {
    SetFocus(nullptr);
    SetFocus(active);
  }
  MessageBoxPosX = MessageBoxPosY = -1;
  SuiteBoxHelpContext = savedHelp;
  return result;
}

// ---- dialog components ----

TkOpenDialog::TkOpenDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

TkColorDialog::TkColorDialog(TComponent* AOwner) : TColorDialog(AOwner), FMainColors(std::make_unique<TStringList>()) {
  Options = TColorDialogOptions{TColorDialogOption::cdFullOpen};
}

TkColorDialog::~TkColorDialog() = default;

// Assign copies the lines, so the caller keeps ownership of Value. An open form is not updated;
// Execute reads the list when it next runs.
void TkColorDialog::SetMainColors(TStrings* Value) { FMainColors->Assign(Value); }

void TkColorDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TkColorDialog::DoClose() {
  if (OnClose) OnClose(this);
}

TkColorDialogForm* CurrentColorDialogForm() { return OpenColorForm; }

bool TkColorDialog::Execute() {
  if (StandardDlg || !TkSkinManager::DefaultManager()) return TColorDialog::Execute();
  auto form = std::make_unique<TkColorDialogForm>(Application);
  form->ApplyCaptions();
  form->Dialog = this;
  // Restores the previous pointer even when ShowModal throws, and a dialog opened from within
  // another hands back to the outer form.
  struct TkOpenFormScope {
    TkColorDialogForm* Saved;
    explicit TkOpenFormScope(TkColorDialogForm* F) : Saved(OpenColorForm) { OpenColorForm = F; }
    ~TkOpenFormScope() { OpenColorForm = Saved; }
  } scope(form.get());

  // The class library keeps custom colours as "ColorA=BBGGRR"; the palette shows "RRGGBB".
  if (CustomColors()->Count() > 0) {
    TStringList pal;
    for (int i = 0; i < CustomColors()->Count(); ++i) {
      std::string t;
      // Entries that are not colours are dropped without leaving a gap. If none is usable, the
      // form keeps the palette it came with.
      if (CustomColorToPanelText(CustomColors()->Strings(i), t)) pal.Add(t);
    }
    if (pal.Count() > 0) {
      form->AddPal->SetColors(&pal);
      form->AddPal->BuildItems();
    }
  }
  if (FMainColors->Count() > 0) {
    form->MainPal->SetColors(FMainColors.get());
    form->MainPal->BuildItems();
  }
  form->SetModalResult(mrCancel);
  form->SetBorderStyle(TBorderStyle::bsSingle);
  // Without cdFullOpen the form opens 235 wide with kBitBtn4 enabled; with it, 545 wide and the
  // button disabled. cdPreventFullOpen disables the button in either case.
  const bool compact = !Options.Contains(TColorDialogOption::cdFullOpen);
  form->kBitBtn4->SetEnabled(compact);
  form->SetWidth(compact ? 235 : 545);
  if (Options.Contains(TColorDialogOption::cdPreventFullOpen)) form->kBitBtn4->SetEnabled(false);
  form->kBitBtn5->SetVisible(Options.Contains(TColorDialogOption::cdShowHelp));
  // The form's skin provider applies the skin here once providers are built for the suite's forms.
  form->SelectedPanel->Brush()->SetColor(Color);

  const int result = form->ShowModal();
  // Done before the result is looked at, so edits to the custom palette survive a cancel.
  CustomColors()->Clear();
  for (int i = 0; i < form->AddPal->Colors()->Count(); ++i) {
    const TColor c = ColorFromHexText(form->AddPal->Colors()->Strings(i));
    char buf[16];
    // A TColor holds red in its low byte, so printing it as hex gives BBGGRR without a swap; the
    // mask drops the top byte. Letters run from A to Z, and entries after the 26th reuse Z.
    std::snprintf(buf, sizeof buf, "%06X", unsigned(c) & 0xFFFFFF);
    CustomColors()->Add(std::string("Color") + char('A' + std::min(i, 25)) + "=" + buf);
  }
  // At this call OnClose handlers find the new CustomColors but still the old Color, which changes
  // afterwards and only on mrOk.
  DoClose();
  if (result == mrOk) Color = form->SelectedColor();
  return result == mrOk;
}

void RegisterDialogControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterDialogs();
    RegisterEnum<TkZipShowing>("TkZipShowing", {"zsAsFolder", "zsAsFile"});
    RegisterEnum<TColorDialogOption>("TColorDialogOption",
                                     {"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"});
    DefineClass<TkOpenDialog, TOpenDialog>("TkOpenDialog")
        .Field("ZipShowing", &TkOpenDialog::ZipShowing)
        .Default(TkZipShowing::zsAsFolder);
    DefineClass<TkSaveDialog, TSaveDialog>("TkSaveDialog");
    RegisterStringsProperty<TkColorDialog>("MainColors", &TkColorDialog::MainColors);
    DefineClass<TkColorDialog, TColorDialog>("TkColorDialog")
        .Field("Options", &TColorDialog::Options)
        .Default(TColorDialogOptions{TColorDialogOption::cdFullOpen})
        .Field("StandardDlg", &TkColorDialog::StandardDlg)
        .Default(false)
        .Custom("MainColors", TTypeKind::tkString, [](TkColorDialog* D) { return Variant(D->MainColors()->Text()); },
                [](TkColorDialog* D, const Variant& V) {
                  // The property travels as one text with a colour per line. The temporary list
                  // can go out of scope because SetMainColors copies it.
                  TStringList l;
                  l.SetText(V.AsString());
                  D->SetMainColors(&l);
                });
    RegisterColorDialogForm();
    // the skin engine's error path shows the suite's error box
    SkinServices().ShowErrorBox = [](const std::string& Text) { ShowSuiteMessageBox(Text, mtError, {mbOK}, 0); };
  });
}

}  // namespace skin
