// Message dialogs and input boxes over the platform's message box and dialog windows.
#include "classlib/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "classlib/printers.h"
#include "platform/controls/controls.h"
#include "platform/controls/printdialog.h"

namespace {

// The walk starts with W itself and climbs from owner to owner; a null window gives false.
bool StaysOnTop(HWND W) {  // the window, or one that owns it
  for (; W; W = GetWindow(W, GW_OWNER))
    if (GetWindowLongA(W, GWL_EXSTYLE) & WS_EX_TOPMOST) return true;
  return false;
}

// Without an Application the active window serves, and a null owner is returned as it is. The
// search below goes down the Z-order from the top, so its first match is the uppermost window.
// WS_CAPTION is made of two bits, which is why the masked style is compared with the whole value:
// a window with a plain border has just one of them.
HWND OwnerWindow() {
  HWND owner = Application ? Application->DialogOwner() : GetActiveWindow();
  if (!owner || StaysOnTop(owner)) return owner;
  // A dialog opens above the program's windows that stay on top: opened from another window
  // (a progress window made meanwhile), it belongs to the uppermost of them instead.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (IsWindowVisible(w) && (GetWindowLongA(w, GWL_STYLE) & WS_CAPTION) == WS_CAPTION && StaysOnTop(w) &&
        GetWindowThreadProcessId(w, nullptr) == GetCurrentUiThreadId())
      return w;
  // No visible window with a caption on this thread stays on top, so the first choice stands.
  return owner;
}

std::string AppTitle() {
  if (Application && !Application->Title().empty()) return Application->Title();
  return "Orvalin";
}

}  // namespace

// The "&" marks the letter after it as the button's access key.
std::string MsgDlgButtonCaption(TMsgDlgBtn B) {
  switch (B) {
    case mbYes: return "&Да";
    case mbNo: return "&Нет";
    case mbOK: return "ОК";
    case mbCancel: return "Отмена";
    case mbAbort: return "&Прервать";
    case mbRetry: return "П&овторить";
    case mbIgnore: return "Пр&опустить";
    case mbAll: return "&Все";
    case mbNoToAll: return "Н&ет для всех";
    case mbYesToAll: return "Д&а для всех";
    case mbHelp: return "&Справка";
  }
  return std::string();
}

// A custom dialog has no title of its own and takes the program's, like ShowMessage.
std::string MsgDlgTitle(TMsgDlgType T) {
  switch (T) {
    case mtWarning: return "Предупреждение";
    case mtError: return "Ошибка";
    case mtInformation: return "Информация";
    case mtConfirmation: return "Подтверждение";
    case mtCustom: break;
  }
  return AppTitle();
}

// Turns the button set into a list for ShowMessageBox and returns the result code of the button
// pressed. The MessageDlg functions all end here, so icon, order and default are settled in one
// place.
static int RunMessageDlg(const std::string& Msg, TMsgDlgType T, TMsgDlgButtons Buttons,
                         std::optional<TMsgDlgBtn> DefaultButton = std::nullopt) {
  // Indexed by TMsgDlgBtn, so the order must follow that enumeration: mbYes is 0 and gives mrYes,
  // mbCancel is 3 and gives mrCancel. A button added to the enumeration needs its entry here and a
  // caption in MsgDlgButtonCaption.
  static const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, IDHELP};
  TMessageBoxSpec spec;
  spec.Owner = OwnerWindow();
  spec.Text = Msg;
  spec.Caption = MsgDlgTitle(T);
  switch (T) {
    case mtWarning: spec.Icon = MB_ICONWARNING; break;
    case mtError: spec.Icon = MB_ICONERROR; break;
    case mtInformation: spec.Icon = MB_ICONINFORMATION; break;
    case mtConfirmation: spec.Icon = MB_ICONQUESTION; break;
    case mtCustom: break;
  }
  // Buttons appear in the order of the enumeration, whatever order the caller wrote: a set of
  // mbCancel and mbYes shows Yes, then Cancel. The loop ends at mbHelp, which therefore has to
  // stay the last enumerator.
  for (int i = 0; i <= int(mbHelp); ++i) {
    auto b = TMsgDlgBtn(i);
    if (Buttons.Contains(b)) spec.Buttons.push_back({results[i], MsgDlgButtonCaption(b)});
  }
  // An empty set still gets an OK button, so that the user has something to press.
  if (spec.Buttons.empty()) spec.Buttons.push_back({mrOk, MsgDlgButtonCaption(mbOK)});
  // the default is the one asked for, else the first of OK, Yes; otherwise the first button
  if (DefaultButton && Buttons.Contains(*DefaultButton)) spec.DefaultId = results[int(*DefaultButton)];
  // The outer loop runs over the wanted codes, so OK wins over Yes even where Yes comes earlier in
  // the list. A DefaultId of 0 counts as not chosen yet; Retry with Cancel leaves it at 0.
  for (int id : {mrOk, mrYes})
    for (auto& b : spec.Buttons)
      if (!spec.DefaultId && b.Id == id) spec.DefaultId = id;
  // Cancel is preferred to No: Yes, No and Cancel give mrCancel, Yes and No give mrNo, OK alone
  // gives 0.
  spec.CancelId = Buttons.Contains(mbCancel) ? mrCancel : Buttons.Contains(mbNo) ? mrNo : 0;
  // The guard needs a name: an unnamed temporary would be destroyed before the message box opens.
  // It lasts until the function returns.
  TTaskModal modal;
  return ShowMessageBox(spec);
}

// Built apart from RunMessageDlg because it has no icon and takes the program's title. The result
// is dropped, there being one button.
void ShowMessage(const std::string& Msg) {
  TMessageBoxSpec spec;
  spec.Owner = OwnerWindow();
  spec.Text = Msg;
  spec.Caption = AppTitle();
  spec.Buttons.push_back({mrOk, MsgDlgButtonCaption(mbOK)});
  TTaskModal modal;
  ShowMessageBox(spec);
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  return RunMessageDlg(Msg, DlgType, Buttons);
}
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, TMsgDlgBtn DefaultButton) {
  return RunMessageDlg(Msg, DlgType, Buttons, DefaultButton);
}
// The numbers after Buttons are not passed on, so the result depends on the text, type and buttons
// alone.
int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, int, int) {
  return RunMessageDlg(Msg, DlgType, Buttons);
}

namespace {

// These must stay clear of IDOK and IDCANCEL, which QueryProc tells apart by number in the same
// WM_COMMAND.
constexpr int kPromptId = 100, kEditId = 101;

// Shared between InputQuery and QueryProc. Value points to a string that InputQuery owns, valid
// while the modal dialog runs; Ok stays false unless OK is pressed.
struct TQuery {
  std::string* Value;
  bool Ok = false;
};

INT_PTR QueryProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    // The pointer comes with WM_INITDIALOG only, so it is kept as a window property for the later
    // WM_COMMAND.
    SetPropA(h, "query", reinterpret_cast<HANDLE>(l));
    auto* q = reinterpret_cast<TQuery*>(l);
    SetDlgItemTextA(h, kEditId, q->Value->c_str());
    HWND e = GetDlgItem(h, kEditId);
    SetFocus(e);
    // The whole text is selected, so typing replaces the old value.
    SendMessageA(e, EM_SETSEL, 0, -1);
    // FALSE keeps the focus set above; TRUE would let the dialog manager move it to a control of
    // its own choice.
    return FALSE;
  }
  // Escape and the close box arrive as IDCANCEL too, so each way out of the dialog passes through
  // here.
  if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    auto* q = reinterpret_cast<TQuery*>(GetPropA(h, "query"));
    if (q && LOWORD(w) == IDOK) {
      HWND e = GetDlgItem(h, kEditId);
      int n = GetWindowTextLengthA(e);
      // One character more than the text, for the closing null. For "abc" n is 3, the buffer holds
      // 4, GetWindowTextA returns 3, and the resize drops the null again.
      std::string s(size_t(n) + 1, '\0');
      s.resize(size_t(GetWindowTextA(e, s.data(), n + 1)));
      *q->Value = s;
      q->Ok = true;
    }
    // A window property has to be removed before its window goes. A click handled after this finds
    // a null pointer, which the test of q above lets pass.
    RemovePropA(h, "query");
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  TDialogTemplate t;
  t.Caption = Caption;
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.Width = 300;
  t.Height = 110;
  t.Add("STATIC", Prompt, kPromptId, SS_LEFT | SS_NOPREFIX, 12, 10, 276, 16);
  t.Add("EDIT", "", kEditId, WS_TABSTOP | ES_AUTOHSCROLL | WS_GROUP, 12, 30, 276, 22, WS_EX_CLIENTEDGE);
  t.Add("BUTTON", MsgDlgButtonCaption(mbOK), IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 132, 72, 75, 25);
  t.Add("BUTTON", MsgDlgButtonCaption(mbCancel), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 213, 72, 75, 25);
  // The dialog works on a copy, so Value keeps its old text unless OK was pressed.
  std::string v = Value;
  TQuery q{&v};
  HWND owner = OwnerWindow();
  TTaskModal modal;
  // The return value is not needed: q.Ok is set by the OK button alone, so a dialog that could not
  // be opened gives false, just as Cancel does.
  DialogBoxIndirectParamA(nullptr, t, owner, &QueryProc, LPARAM(&q));
  if (q.Ok) Value = v;
  return q.Ok;
}

// Cancel returns Default, so a caller that must tell Cancel from an unchanged OK needs InputQuery.
std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) {
  std::string v = Default;
  InputQuery(Caption, Prompt, v);
  return v;
}

// ---- file dialogs ----

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) { RegisterDialogs(); }

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;
TStrings* TOpenDialog::Files() const { return FFiles.get(); }
bool TOpenDialog::Execute() { return DoExecute(false); }

// Copies the properties into the native structure, runs the dialog and takes the results back only
// on success. Save chooses between the two system calls; the rest is common to both.
bool TOpenDialog::DoExecute(bool Save) {
  std::string filter = Filter;
  // The native filter is a list of null-terminated strings closed by an empty one: "Text|*.txt"
  // becomes "Text", null, "*.txt", null, null. Description and pattern must therefore come in
  // pairs.
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  filter.push_back('\0');
  // The buffer serves both ways: it carries the proposed name in and the chosen path out.
  std::vector<char> file(4096, '\0');
  std::string name = FileName;
  // A name that would leave no room for the closing null is dropped whole, not cut to a different
  // path.
  if (name.size() >= file.size()) name.clear();
  std::copy(name.begin(), name.end(), file.begin());
  OPENFILENAMEA o;
  o.hwndOwner = OwnerWindow();
  o.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  // Filters are counted from 1, so zero and negative values select the first.
  o.nFilterIndex = DWORD(std::max(1, FilterIndex));
  o.lpstrFile = file.data();
  o.nMaxFile = DWORD(file.size());
  o.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  o.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  o.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  static const std::pair<TOpenOption, DWORD> flags[] = {
      {TOpenOption::ofReadOnly, OFN_READONLY}, {TOpenOption::ofOverwritePrompt, OFN_OVERWRITEPROMPT},
      {TOpenOption::ofHideReadOnly, OFN_HIDEREADONLY}, {TOpenOption::ofNoChangeDir, OFN_NOCHANGEDIR},
      {TOpenOption::ofAllowMultiSelect, OFN_ALLOWMULTISELECT}, {TOpenOption::ofPathMustExist, OFN_PATHMUSTEXIST},
      {TOpenOption::ofFileMustExist, OFN_FILEMUSTEXIST}, {TOpenOption::ofCreatePrompt, OFN_CREATEPROMPT},
      {TOpenOption::ofNoReadOnlyReturn, OFN_NOREADONLYRETURN}, {TOpenOption::ofEnableSizing, OFN_ENABLESIZING}};
  for (auto& f : flags)
    if (Options.Contains(f.first)) o.Flags |= f.second;
  // The structure is already filled, so a FileName or Options changed by the handler does not
  // affect this showing.
  if (OnShow) OnShow(this);
  BOOL ok;
  {
    // The block ends the modal state before OnClose runs, so the handler may work with the other
    // windows again.
    TTaskModal modal;
    ok = Save ? GetSaveFileNameA(&o) : GetOpenFileNameA(&o);
  }
  if (OnClose) OnClose(this);
  // After Cancel the properties FileName, FilterIndex and Files keep what they had.
  if (!ok) return false;
  FileName = file.data();
  FilterIndex = int(o.nFilterIndex);
  FFiles->Clear();
  FFiles->Add(FileName);
  return true;
}

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) {
  // Descriptions and patterns alternate, with ";" between the patterns of one entry. FilterIndex 1
  // is all pictures, 2 is BMP, 3 is PNG and 4 is JPEG.
  Filter = "Все изображения (*.bmp;*.png;*.jpg;*.jpeg)|*.bmp;*.png;*.jpg;*.jpeg|Рисунки BMP (*.bmp)|*.bmp|"
           "Рисунки PNG (*.png)|*.png|Рисунки JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg";
}

// ---- colour dialog ----

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;
TStrings* TColorDialog::CustomColors() const { return FCustomColors.get(); }

// The custom colours live as text lines from "ColorA=" to "ColorP=" and are turned into the array
// of 16 for the dialog, then back into text afterwards.
bool TColorDialog::Execute() {
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) {
    // White stands in for a line that is absent or cannot be read.
    custom[i] = RGB(255, 255, 255);
    std::string v = FCustomColors->Values(std::string("Color") + char('A' + i));
    if (!v.empty()) {
      char* end = nullptr;
      unsigned long n = std::strtoul(v.c_str(), &end, 16);
      // The whole text has to be hexadecimal: "12G" stops at G and is passed over. The digits are
      // in COLORREF order, blue first, so "0000FF" is red.
      if (end && *end == 0) custom[i] = COLORREF(n & 0xFFFFFF);
    }
  }
  CHOOSECOLORA cc;
  cc.hwndOwner = OwnerWindow();
  // The dialog needs a plain RGB value, so a system colour is resolved first; after OK the
  // property holds the fixed colour, not the system one.
  cc.rgbResult = ColorToRGB(Color);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  if (Options.Contains(TColorDialogOption::cdFullOpen)) cc.Flags |= CC_FULLOPEN;
  if (Options.Contains(TColorDialogOption::cdPreventFullOpen)) cc.Flags |= CC_PREVENTFULLOPEN;
  if (Options.Contains(TColorDialogOption::cdShowHelp)) cc.Flags |= CC_SHOWHELP;
  if (OnShow) OnShow(this);
  BOOL ok;
  {
    TTaskModal modal;
    ok = ChooseColorA(&cc);
  }
  if (OnClose) OnClose(this);
  // The palette is written back before the result is tested, so custom colours mixed in the dialog
  // survive Cancel, while Color does not change. Clear also removes other lines from the list.
  FCustomColors->Clear();
  for (int i = 0; i < 16; ++i) {
    char buf[16];
    // Six digits with leading zeros, the form that the loop above reads back.
    snprintf(buf, sizeof buf, "%06X", unsigned(custom[i] & 0xFFFFFF));
    FCustomColors->Add(std::string("Color") + char('A' + i) + "=" + buf);
  }
  if (!ok) return false;
  Color = TColor(cc.rgbResult);
  return true;
}

// ---- print dialog ----

TPrintDialog::TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

bool TPrintDialog::Execute() {
  TPrinter* P = Printer();
  PRINTDLGA pd;
  pd.hwndOwner = OwnerWindow();
  // Copies and collation are passed in the device mode fields, which is why dmCopies and dmCollate
  // are used below.
  pd.Flags = PD_USEDEVMODECOPIESANDCOLLATE;
  // The native flags switch these parts off, so an option missing from the set becomes a flag. All
  // pages is the range without a flag.
  if (!Options.Contains(TPrintDialogOption::poPageNums)) pd.Flags |= PD_NOPAGENUMS;
  if (!Options.Contains(TPrintDialogOption::poSelection)) pd.Flags |= PD_NOSELECTION;
  if (!Options.Contains(TPrintDialogOption::poPrintToFile)) pd.Flags |= PD_HIDEPRINTTOFILE;
  if (Options.Contains(TPrintDialogOption::poDisablePrintToFile)) pd.Flags |= PD_DISABLEPRINTTOFILE;
  if (PrintRange == prSelection) pd.Flags |= PD_SELECTION;
  if (PrintRange == prPageNums) pd.Flags |= PD_PAGENUMS;
  if (PrintToFile) pd.Flags |= PD_PRINTTOFILE;
  // Limits the value before it is narrowed: 70000 would otherwise wrap to 4464 and -1 to 65535,
  // where this gives 65535 and 0.
  auto word = [](int v) { return WORD(std::clamp(v, 0, 0xFFFF)); };
  pd.nMinPage = word(MinPage);
  pd.nMaxPage = word(MaxPage);
  pd.nFromPage = word(FromPage);
  pd.nToPage = word(ToPage);
  // Copies of 0 or less means the printer's own count: with Copies 0 and 3 on the printer the
  // dialog opens with 3, and with 0 on both it opens with 1.
  pd.dmCopies = word(std::max(1, Copies > 0 ? Copies : P->Copies));
  pd.dmCollate = Collate;
  int index = P->PrinterIndex();
  const auto& names = P->Printers();
  // With no printer selected, or a name too long for the field and its closing null, no name is
  // passed in.
  if (index >= 0 && index < int(names.size()) && names[size_t(index)].size() < sizeof pd.szPrinterName)
    std::copy(names[size_t(index)].begin(), names[size_t(index)].end(), pd.szPrinterName);
  if (OnShow) OnShow(this);
  BOOL ok;
  {
    TTaskModal modal;
    ok = PrintDlgA(&pd);
  }
  if (OnClose) OnClose(this);
  if (!ok) return false;
  Copies = pd.dmCopies;
  Collate = pd.dmCollate != FALSE;
  PrintToFile = (pd.Flags & PD_PRINTTOFILE) != 0;
  // The page range is tested first and wins if both flags are set.
  PrintRange = (pd.Flags & PD_PAGENUMS) ? prPageNums : (pd.Flags & PD_SELECTION) ? prSelection : prAllPages;
  // For the other ranges FromPage and ToPage keep their earlier numbers.
  if (PrintRange == prPageNums) {
    FromPage = pd.nFromPage;
    ToPage = pd.nToPage;
  }
  // the list may have changed while the dialog was open
  P->Refresh();
  // Fetched again after Refresh, because an index into the earlier list may no longer fit.
  const auto& now = P->Printers();
  auto it = std::find(now.begin(), now.end(), std::string(pd.szPrinterName));
  // If the chosen printer has gone from the list, no index is set here.
  if (it != now.end()) P->SetPrinterIndex(int(it - now.begin()));
  P->Copies = Copies;
  return true;
}

// ---- font dialog ----

namespace {

constexpr int kFaceId = 200, kSizeId = 201, kBoldId = 202, kItalicId = 203, kUnderlineId = 204, kStrikeId = 205;

// The working copy that FontProc edits. TFontDialog::Execute moves it into the font only after OK,
// so Cancel leaves the font alone.
struct TFontChoice {
  std::string Face;
  int Size = 0;
  TFontStyles Style;
  bool Ok = false;
};

INT_PTR FontProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    SetPropA(h, "font", reinterpret_cast<HANDLE>(l));
    auto* c = reinterpret_cast<TFontChoice*>(l);
    HWND face = GetDlgItem(h, kFaceId);
    std::vector<std::string> faces = ScreenFontNames();
    // A face that is not installed here is added to the list, so the current choice can still be
    // picked again.
    if (std::find(faces.begin(), faces.end(), c->Face) == faces.end()) faces.push_back(c->Face);
    for (const std::string& f : faces) SendMessageA(face, CB_ADDSTRING, 0, LPARAM(f.c_str()));
    SetDlgItemTextA(h, kFaceId, c->Face.c_str());
    SetDlgItemTextA(h, kSizeId, std::to_string(c->Size).c_str());
    const std::pair<int, TFontStyle> boxes[] = {
        {kBoldId, fsBold}, {kItalicId, fsItalic}, {kUnderlineId, fsUnderline}, {kStrikeId, fsStrikeOut}};
    for (auto& b : boxes) CheckDlgButton(h, b.first, c->Style.Contains(b.second) ? BST_CHECKED : BST_UNCHECKED);
    // The size is what is changed most: it takes the focus, its text selected.
    HWND size = GetDlgItem(h, kSizeId);
    // With fdNoSizeSel the size field is disabled and cannot take the focus; TRUE then leaves the
    // choice to the dialog manager.
    if (IsWindowEnabled(size)) {
      SetFocus(size);
      SendMessageA(size, EM_SETSEL, 0, -1);
      return FALSE;
    }
    return TRUE;
  }
  if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    auto* c = reinterpret_cast<TFontChoice*>(GetPropA(h, "font"));
    if (c && LOWORD(w) == IDOK) {
      char buf[256] = {};
      GetDlgItemTextA(h, kFaceId, buf, sizeof buf);
      // An empty face name keeps the previous face.
      if (buf[0]) c->Face = buf;
      GetDlgItemTextA(h, kSizeId, buf, sizeof buf);
      int size = 0;
      // Text that is not a number, and sizes of zero or less, keep the previous size; the dialog
      // still closes with OK.
      if (TryStrToInt(buf, size) && size > 0) c->Size = size;
      // The style is built anew from the boxes, so clearing a box removes its style. Disabled
      // boxes still show their initial state and so carry it through unchanged.
      c->Style = TFontStyles();
      const std::pair<int, TFontStyle> boxes[] = {
          {kBoldId, fsBold}, {kItalicId, fsItalic}, {kUnderlineId, fsUnderline}, {kStrikeId, fsStrikeOut}};
      for (auto& b : boxes)
        if (IsDlgButtonChecked(h, b.first) == BST_CHECKED) c->Style.Include(b.second);
      c->Ok = true;
    }
    RemovePropA(h, "font");
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;
// The settings are copied into the dialog's own font; the caller keeps the object it passed.
void TFontDialog::SetFont(TFont* Value) { FFont->Assign(Value); }

bool TFontDialog::Execute() {
  TFontChoice c{FFont->Name(), FFont->Size(), FFont->Style()};
  TDialogTemplate t;
  t.Caption = "Шрифт";
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.Width = 300;
  t.Height = 190;
  // Parts that are not allowed are shown disabled, not left out, so FontProc finds all its
  // controls. Size, style and face are on unless an option turns them off, while the effects need
  // fdEffects.
  bool sizes = !Options.Contains(TFontDialogOption::fdNoSizeSel);
  bool styles = !Options.Contains(TFontDialogOption::fdNoStyleSel);
  bool effects = Options.Contains(TFontDialogOption::fdEffects);
  DWORD faceStyle = Options.Contains(TFontDialogOption::fdNoFaceSel) ? WS_DISABLED : 0;
  t.Add("STATIC", "Шрифт:", -1, SS_LEFT, 12, 10, 180, 16);
  t.Add("COMBOBOX", "", kFaceId, WS_TABSTOP | WS_GROUP | CBS_DROPDOWN | WS_VSCROLL | faceStyle, 12, 28, 180, 120);
  t.Add("STATIC", "Размер:", -1, SS_LEFT, 204, 10, 84, 16);
  t.Add("EDIT", "", kSizeId, WS_TABSTOP | ES_AUTOHSCROLL | (sizes ? 0 : WS_DISABLED), 204, 28, 84, 22, WS_EX_CLIENTEDGE);
  t.Add("BUTTON", "Полужирный", kBoldId, BS_AUTOCHECKBOX | WS_TABSTOP | (styles ? 0 : WS_DISABLED), 12, 62, 130, 20);
  t.Add("BUTTON", "Курсив", kItalicId, BS_AUTOCHECKBOX | WS_TABSTOP | (styles ? 0 : WS_DISABLED), 150, 62, 130, 20);
  t.Add("BUTTON", "Подчёркнутый", kUnderlineId, BS_AUTOCHECKBOX | WS_TABSTOP | (effects ? 0 : WS_DISABLED), 12, 88, 130, 20);
  t.Add("BUTTON", "Зачёркнутый", kStrikeId, BS_AUTOCHECKBOX | WS_TABSTOP | (effects ? 0 : WS_DISABLED), 150, 88, 130, 20);
  t.Add("BUTTON", MsgDlgButtonCaption(mbOK), IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 132, 150, 75, 25);
  t.Add("BUTTON", MsgDlgButtonCaption(mbCancel), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 213, 150, 75, 25);
  if (OnShow) OnShow(this);
  {
    HWND owner = OwnerWindow();
    TTaskModal modal;
    DialogBoxIndirectParamA(nullptr, t, owner, &FontProc, LPARAM(&c));
  }
  if (OnClose) OnClose(this);
  if (!c.Ok) return false;
  int size = c.Size;
  // The limits are applied after the dialog has closed, and 0 means no limit. With 8 and 72, an
  // entry of 100 becomes 72 and 5 becomes 8. The maximum comes last and wins if the two cross.
  if (Options.Contains(TFontDialogOption::fdLimitSize)) {
    if (MinFontSize > 0) size = std::max(size, MinFontSize);
    if (MaxFontSize > 0) size = std::min(size, MaxFontSize);
  }
  FFont->SetName(c.Face);
  FFont->SetSize(size);
  FFont->SetStyle(c.Style);
  return true;
}

// ---- printer set-up dialog ----

bool TPrinterSetupDialog::Execute() {
  TPrinter* P = Printer();
  PRINTDLGA pd;
  pd.hwndOwner = OwnerWindow();
  // With page range, selection and print to file switched off, what is left to set is the printer
  // and the number of copies.
  pd.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
  pd.dmCopies = WORD(std::clamp(P->Copies, 1, 0xFFFF));
  int index = P->PrinterIndex();
  const auto& names = P->Printers();
  if (index >= 0 && index < int(names.size()) && names[size_t(index)].size() < sizeof pd.szPrinterName)
    std::copy(names[size_t(index)].begin(), names[size_t(index)].end(), pd.szPrinterName);
  if (OnShow) OnShow(this);
  BOOL ok;
  {
    TTaskModal modal;
    ok = PrintDlgA(&pd);
  }
  if (OnClose) OnClose(this);
  if (!ok) return false;
  // The list is read anew before the chosen name is looked up, as in TPrintDialog.
  P->Refresh();
  const auto& now = P->Printers();
  auto it = std::find(now.begin(), now.end(), std::string(pd.szPrinterName));
  if (it != now.end()) P->SetPrinterIndex(int(it - now.begin()));
  // The results go to the shared printer object; the dialog keeps no copy of them.
  P->Copies = pd.dmCopies;
  return true;
}

void RegisterDialogs() {
  static std::once_flag once;
  // The TCommonDialog constructor comes through here for each dialog made. Nothing inside may
  // create a dialog, as call_once would then wait on itself.
  std::call_once(once, [] {
    RegisterVisualClasses();  // TFont, which the font dialog publishes
    DefineClass<TCommonDialog, TComponent>("TCommonDialog").NoFactory().Field("HelpContext", &TCommonDialog::HelpContext).Default(0);
    DefineClass<TOpenDialog, TCommonDialog>("TOpenDialog")
        .Field("DefaultExt", &TOpenDialog::DefaultExt).Default(std::string())
        .Field("FileName", &TOpenDialog::FileName).Default(std::string())
        .Field("Filter", &TOpenDialog::Filter).Default(std::string())
        .Field("FilterIndex", &TOpenDialog::FilterIndex).Default(1)
        .Field("InitialDir", &TOpenDialog::InitialDir).Default(std::string())
        .Field("Title", &TOpenDialog::Title).Default(std::string());
    // Nothing is added to TOpenDialog's properties, but the class needs its own entry and must
    // come before TSavePictureDialog, which builds on it.
    DefineClass<TSaveDialog, TOpenDialog>("TSaveDialog");
    DefineClass<TSavePictureDialog, TSaveDialog>("TSavePictureDialog");
    DefineClass<TColorDialog, TCommonDialog>("TColorDialog").Field("Color", &TColorDialog::Color).Default(clBlack);
    RegisterEnum<TPrintRange>("TPrintRange", {"prAllPages", "prSelection", "prPageNums"});
    // The enumeration is registered before TPrintDialog, whose Options field uses it; the names
    // stand in the order of the enumerators.
    RegisterEnum<TPrintDialogOption>("TPrintDialogOption", {"poPrintToFile", "poPageNums", "poSelection", "poWarning",
                                                            "poHelp", "poDisablePrintToFile"});
    DefineClass<TPrintDialog, TCommonDialog>("TPrintDialog")
        .Field("Collate", &TPrintDialog::Collate).Default(false)
        .Field("Copies", &TPrintDialog::Copies).Default(0)
        .Field("FromPage", &TPrintDialog::FromPage).Default(0)
        .Field("MinPage", &TPrintDialog::MinPage).Default(0)
        .Field("MaxPage", &TPrintDialog::MaxPage).Default(0)
        .Field("Options", &TPrintDialog::Options).Default(TPrintDialogOptions())
        .Field("PrintRange", &TPrintDialog::PrintRange).Default(prAllPages)
        .Field("PrintToFile", &TPrintDialog::PrintToFile).Default(false)
        .Field("ToPage", &TPrintDialog::ToPage).Default(0);
    RegisterEnum<TFontDialogDevice>("TFontDialogDevice", {"fdScreen", "fdPrinter", "fdBoth"});
    RegisterEnum<TFontDialogOption>("TFontDialogOption",
                                    {"fdAnsiOnly", "fdTrueTypeOnly", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist",
                                     "fdNoFaceSel", "fdNoOEMFonts", "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel",
                                     "fdNoVectorFonts", "fdShowHelp", "fdWysiwyg", "fdLimitSize", "fdScalableOnly",
                                     "fdApplyButton"});
    // Font goes through SetFont, so a font that is read in is copied into the one the dialog owns.
    DefineClass<TFontDialog, TCommonDialog>("TFontDialog")
        .ObjectProperty("Font", &TFontDialog::Font, &TFontDialog::SetFont)
        .Field("Device", &TFontDialog::Device).Default(TFontDialogDevice::fdScreen)
        .Field("MinFontSize", &TFontDialog::MinFontSize).Default(0)
        .Field("MaxFontSize", &TFontDialog::MaxFontSize).Default(0)
        .Field("Options", &TFontDialog::Options).Default(TFontDialogOptions{TFontDialogOption::fdEffects});
    DefineClass<TPrinterSetupDialog, TCommonDialog>("TPrinterSetupDialog");
  });
}
