// The print dialog: the printer, the page range (all, the selection, pages from .. to), the
// number of copies and their collation, optionally printing to a file. A page range or a copy
// count outside its limits is refused with a message and the dialog stays open.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/printdialog.h"

#include "platform/controls/internal.h"
#include "platform/print/print.h"

namespace ctl {
namespace {

// Also the upper end of the copy spinner. PrintInit limits the copies field to four characters,
// the length of 9999, so a larger limit needs that number changed too.
constexpr int kMaxCopies = 9999;
constexpr const char* kCaption = "Печать";

// One run of the dialog, shared by PrintDlgA and the dialog procedure. PrintDlgA fills the inputs,
// Accept writes the answer, and PrintDlgA reads the answer only after the dialog ended with IDOK.
struct TPrintRun {
  PRINTDLGA* Pd;
  std::vector<TPrinterInfo> Printers;
  // An index into Printers, and so also a row of the printer combo.
  int Initial = 0;
  // True while PrintInit sets the fields, so that PrintCommand can tell its changes from the
  // user's typing.
  bool Filling = false;
  // the answer, filled when OK is accepted
  int Printer = 0;
  DWORD Range = PD_ALLPAGES;
  int From = 0, To = 0, Copies = 1;
  bool Collate = false, ToFile = false;
};

// Equal limits also rule out a page range, so a structure with both left at 0 offers no page
// fields.
bool PagesAllowed(const PRINTDLGA* pd) { return !(pd->Flags & PD_NOPAGENUMS) && pd->nMinPage != pd->nMaxPage; }

// A whole number typed in a field; false for an empty field or anything but digits.
bool ReadNumber(HWND dlg, int id, int* out) {
  std::string t = WindowText(GetDlgItem(dlg, id));
  // For a field of spaces only the search gives npos, and erase then empties the string.
  t.erase(0, t.find_first_not_of(' '));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Nine digits at most keep the value within int: 999999999 fits, while ten digits could overflow
  // atoi.
  if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::atoi(t.c_str());
  return true;
}

// Selects the whole text of the refused field after the message, so that the next key typed
// replaces it.
void Refuse(HWND dlg, int id, const std::string& text) {
  MessageBoxA(dlg, text.c_str(), kCaption, MB_OK | MB_ICONWARNING);
  HWND e = GetDlgItem(dlg, id);
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 0, -1);
}

// Reads and checks the fields; false (after telling the user) when the dialog must stay open.
bool Accept(HWND dlg, TPrintRun* r) {
  // Nothing is written to the run until every check has passed, so a refused OK leaves the earlier
  // answer as it was.
  const PRINTDLGA* pd = r->Pd;
  int copies = 0;
  if (!ReadNumber(dlg, IDC_PD_COPIES, &copies) || copies < 1 || copies > kMaxCopies) {
    Refuse(dlg, IDC_PD_COPIES, "Число копий должно быть от 1 до " + std::to_string(kMaxCopies) + ".");
    return false;
  }
  DWORD range = IsDlgButtonChecked(dlg, IDC_PD_PAGES) == BST_CHECKED       ? PD_PAGENUMS
                : IsDlgButtonChecked(dlg, IDC_PD_SELECTION) == BST_CHECKED ? PD_SELECTION
                                                                           : PD_ALLPAGES;
  int from = 0, to = 0;
  if (range == PD_PAGENUMS) {
    int lo = pd->nMinPage, hi = pd->nMaxPage;
    std::string limits = "Номер страницы должен быть в диапазоне от " + std::to_string(lo) + " до " + std::to_string(hi) + ".";
    if (!ReadNumber(dlg, IDC_PD_FROM, &from) || from < lo || from > hi) {
      Refuse(dlg, IDC_PD_FROM, limits);
      return false;
    }
    // Tested apart from ReadNumber, which returns false for a blank field and for a malformed one
    // alike; only the blank one is accepted here.
    if (WindowText(GetDlgItem(dlg, IDC_PD_TO)).find_first_not_of(' ') == std::string::npos) {
      to = from;  // "from 3 to (nothing)" prints page 3
    } else if (!ReadNumber(dlg, IDC_PD_TO, &to) || to < lo || to > hi) {
      Refuse(dlg, IDC_PD_TO, limits);
      return false;
    }
    // Both numbers are within the limits by now, so this catches only a reversed pair such as 5 to
    // 3.
    if (from > to) {
      Refuse(dlg, IDC_PD_FROM, "Начальная страница не может быть больше конечной.");
      return false;
    }
  }
  r->Printer = int(SendDlgItemMessageA(dlg, IDC_PD_PRINTER, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when no row is selected; the preselected printer then stands, which
  // keeps the index valid for PrintDlgA.
  if (r->Printer < 0) r->Printer = r->Initial;
  r->Range = range;
  r->From = from;
  r->To = to;
  r->Copies = copies;
  r->Collate = IsDlgButtonChecked(dlg, IDC_PD_COLLATE) == BST_CHECKED;
  // With PD_HIDEPRINTTOFILE the template has no such box, and the query then yields false.
  r->ToFile = IsDlgButtonChecked(dlg, IDC_PD_TOFILE) == BST_CHECKED;
  return true;
}

INT_PTR PrintInit(HWND h, TPrintRun* r) {
  // Stored before any field is touched, because filling the edits sends WM_COMMAND back to
  // PrintProc, which finds the run through this property.
  SetPropA(h, "printdlg", r);
  const PRINTDLGA* pd = r->Pd;
  // Without this flag, writing the from and to fields below would raise EN_CHANGE and switch the
  // radio to the page range.
  r->Filling = true;
  HWND combo = GetDlgItem(h, IDC_PD_PRINTER);
  // Rows are added in the order of Printers and the combo has no sorting style, so a row number is
  // an index into Printers. Accept relies on that.
  for (auto& p : r->Printers) SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(p.Name.c_str()));
  SendMessageA(combo, CB_SETCURSEL, WPARAM(r->Initial), 0);
  bool pages = PagesAllowed(pd);
  EnableWindow(GetDlgItem(h, IDC_PD_SELECTION), !(pd->Flags & PD_NOSELECTION));
  for (int id : {IDC_PD_PAGES, IDC_PD_FROM, IDC_PD_TO}) EnableWindow(GetDlgItem(h, id), pages);
  int radio = IDC_PD_ALL;
  // A requested range counts only if its radio is enabled; otherwise the choice falls back to all
  // pages. Pages win over the selection when both flags are set.
  if ((pd->Flags & PD_PAGENUMS) && pages) radio = IDC_PD_PAGES;
  else if ((pd->Flags & PD_SELECTION) && !(pd->Flags & PD_NOSELECTION)) radio = IDC_PD_SELECTION;
  // Clears each radio from the first id to the last, so the three ids must stay consecutive.
  CheckRadioButton(h, IDC_PD_ALL, IDC_PD_PAGES, radio);
  if (pages) {
    // A start value outside the limits leaves its field blank. That can happen only without
    // PD_PAGENUMS, since PrintDlgA rejects such values when the flag is set.
    if (pd->nFromPage >= pd->nMinPage && pd->nFromPage <= pd->nMaxPage)
      SetDlgItemTextA(h, IDC_PD_FROM, std::to_string(pd->nFromPage).c_str());
    if (pd->nToPage >= pd->nMinPage && pd->nToPage <= pd->nMaxPage)
      SetDlgItemTextA(h, IDC_PD_TO, std::to_string(pd->nToPage).c_str());
  }
  bool devmode = pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE;
  // Brings the caller's count into the range Accept takes: 0 becomes 1 and 20000 becomes 9999.
  int copies = std::clamp(int(devmode ? pd->dmCopies : pd->nCopies), 1, kMaxCopies);
  SendDlgItemMessageA(h, IDC_PD_COPIES, EM_LIMITTEXT, 4, 0);
  HWND spin = GetDlgItem(h, IDC_PD_COPIES_SPIN);
  SendMessageA(spin, UDM_SETRANGE32, 1, kMaxCopies);
  SendMessageA(spin, UDM_SETBUDDY, WPARAM(GetDlgItem(h, IDC_PD_COPIES)), 0);
  SendMessageA(spin, UDM_SETPOS32, 0, copies);
  SetDlgItemTextA(h, IDC_PD_COPIES, std::to_string(copies).c_str());
  CheckDlgButton(h, IDC_PD_COLLATE, (devmode ? pd->dmCollate : (pd->Flags & PD_COLLATE)) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(h, IDC_PD_TOFILE, (pd->Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
  if (pd->Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(h, IDC_PD_TOFILE), FALSE);
  r->Filling = false;
  return TRUE;
}

INT_PTR PrintCommand(HWND h, TPrintRun* r, WPARAM w) {
  // The run is null for messages that arrive before PrintInit stores it.
  if (!r) return FALSE;
  int id = LOWORD(w), code = HIWORD(w);
  if ((id == IDC_PD_FROM || id == IDC_PD_TO) && code == EN_CHANGE && !r->Filling) {
    // typing a page number means printing those pages
    CheckRadioButton(h, IDC_PD_ALL, IDC_PD_PAGES, IDC_PD_PAGES);
    return TRUE;
  }
  if (id == IDOK && code == BN_CLICKED) {
    // The dialog closes only on an accepted answer; after a refusal the message still counts as
    // handled and the dialog stays open.
    if (Accept(h, r)) EndDialog(h, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL && code == BN_CLICKED) {
    EndDialog(h, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR PrintProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* r = reinterpret_cast<TPrintRun*>(GetPropA(h, "printdlg"));
  switch (msg) {
    case WM_INITDIALOG: return PrintInit(h, reinterpret_cast<TPrintRun*>(l));
    // A window's properties must be removed before it is gone. The run itself belongs to PrintDlgA
    // and is not freed here.
    case WM_NCDESTROY: RemovePropA(h, "printdlg"); return FALSE;
    case WM_COMMAND: return PrintCommand(h, r, w);
  }
  return FALSE;
}

TDialogTemplate PrintTemplate(const PRINTDLGA* pd) {
  TDialogTemplate t;
  t.Caption = kCaption;
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.Width = 440;
  t.Height = 282;
  bool toFile = !(pd->Flags & PD_HIDEPRINTTOFILE);
  // The printer box is 22 units lower without the file checkbox, and all below it follows through
  // y: 6 + 84 + 10 = 100 with the box, 78 without.
  int printerH = toFile ? 84 : 62;
  t.Add("BUTTON", "Принтер", -1, BS_GROUPBOX, 10, 6, 420, printerH);
  t.Add("STATIC", "&Имя:", -1, SS_LEFT, 22, 32, 50, 16);
  t.Add("COMBOBOX", "", IDC_PD_PRINTER, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 76, 28, 340, 24);
  if (toFile) t.Add("BUTTON", "Печать в &файл", IDC_PD_TOFILE, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 76, 58, 200, 20);
  int y = 6 + printerH + 10;
  t.Add("BUTTON", "Диапазон страниц", -1, BS_GROUPBOX, 10, y, 230, 126);
  // WS_GROUP here opens the radio group. The next two radios lack it and so belong to the group,
  // which ends at the from field with its own WS_GROUP.
  t.Add("BUTTON", "&Все", IDC_PD_ALL, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 22, y + 24, 200, 20);
  t.Add("BUTTON", "Выделенный фр&агмент", IDC_PD_SELECTION, BS_AUTORADIOBUTTON, 22, y + 52, 200, 20);
  t.Add("BUTTON", "&Страницы с", IDC_PD_PAGES, BS_AUTORADIOBUTTON, 22, y + 82, 100, 20);
  t.Add("EDIT", "", IDC_PD_FROM, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 124, y + 81, 44, 22, WS_EX_CLIENTEDGE);
  t.Add("STATIC", "п&о", -1, SS_CENTER, 168, y + 84, 22, 16);
  t.Add("EDIT", "", IDC_PD_TO, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP, 190, y + 81, 44, 22, WS_EX_CLIENTEDGE);
  t.Add("BUTTON", "Копии", -1, BS_GROUPBOX, 250, y, 180, 126);
  t.Add("STATIC", "&Число копий:", -1, SS_LEFT, 262, y + 28, 96, 16);
  t.Add("EDIT", "", IDC_PD_COPIES, ES_NUMBER | WS_TABSTOP | WS_GROUP, 360, y + 24, 44, 22, WS_EX_CLIENTEDGE);
  // UDS_NOTHOUSANDS matters: a separator written into the field from 1000 upwards would make
  // ReadNumber reject it.
  t.Add("msctls_updown32", "", IDC_PD_COPIES_SPIN, UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 404, y + 24, 16, 22);
  t.Add("BUTTON", "Разобрать по &копиям", IDC_PD_COLLATE, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 262, y + 64, 160, 20);
  int by = y + 126 + 14;
  t.Add("BUTTON", "ОК", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 260, by, 80, 26);
  t.Add("BUTTON", "Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 350, by, 80, 26);
  // With the file checkbox the buttons start at 100 + 126 + 14 = 240 and the height is 276;
  // without it they are 218 and 254.
  t.Height = by + 26 + 10;
  return t;
}

BOOL Fail(DWORD code) {
  SetDialogError(code);
  return FALSE;
}

}  // namespace
}  // namespace ctl

// Checks the structure, picks the printer to preselect, runs the dialog and copies the answer
// back. The caller's structure is written only after the last step that can fail, so a cancel or
// an error leaves it unchanged.
BOOL PrintDlgA(PRINTDLGA* pd) {
  using namespace ctl;
  SetDialogError(0);
  if (!pd) return Fail(CDERR_INITIALIZATION);
  if (pd->lStructSize != sizeof(PRINTDLGA)) return Fail(CDERR_STRUCTSIZE);
  // Page limits are checked only when a range can be chosen; otherwise the page fields may hold
  // anything.
  if (PagesAllowed(pd)) {
    if (pd->nMinPage > pd->nMaxPage) return Fail(PDERR_INITFAILURE);
    if ((pd->Flags & PD_PAGENUMS) && (pd->nFromPage < pd->nMinPage || pd->nFromPage > pd->nMaxPage ||
                                      pd->nToPage < pd->nMinPage || pd->nToPage > pd->nMaxPage))
      return Fail(PDERR_INITFAILURE);
  }
  TPrintRun run;
  run.Pd = pd;
  run.Printers = GetPrinterList();
  if (run.Printers.empty()) return Fail(PDERR_NODEVICES);
  // strnlen stops at the end of the array, so a name that fills it without a terminator is not
  // read past its end.
  std::string wanted(pd->szPrinterName, strnlen(pd->szPrinterName, sizeof pd->szPrinterName));
  run.Initial = -1;
  for (size_t i = 0; i < run.Printers.size(); ++i)
    if (wanted.empty() ? run.Printers[i].IsDefault : run.Printers[i].Name == wanted) {
      run.Initial = int(i);
      break;
    }
  if (run.Initial < 0) {
    // A named printer that is not in the list is an error rather than replaced by another. With no
    // name and no printer marked as default, the first one is taken.
    if (!wanted.empty()) return Fail(PDERR_PRINTERNOTFOUND);
    run.Initial = 0;
  }
  // The call is modal, so the run on this stack frame outlives the dialog that points to it.
  INT_PTR res = DialogBoxIndirectParamA(nullptr, PrintTemplate(pd), pd->hwndOwner, &PrintProc, LPARAM(&run));
  if (res != IDOK) return FALSE;

  const TPrinterInfo& chosen = run.Printers[size_t(run.Printer)];
  // The name needs room for its terminator, so 255 characters is the longest. Checked before a DC
  // exists, so this return has none to release.
  if (chosen.Name.size() >= sizeof pd->szPrinterName) return Fail(PDERR_PRINTERNOTFOUND);
  TPrintSetup setup;
  // "print to file": the DC writes the document as a PDF file instead of sending it
  setup.Printer = run.ToFile ? std::string(PDF_FILE_PRINTER) : chosen.Name;
  // Without the devmode flag the caller repeats the document itself, so a DC that also made copies
  // would multiply them.
  setup.Copies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) ? run.Copies : 1;
  HDC dc = nullptr;
  if (pd->Flags & PD_RETURNDC) {
    dc = CreatePrinterDC(setup);
    if (!dc) return Fail(PDERR_CREATEICFAILURE);
  }
  std::copy(chosen.Name.begin(), chosen.Name.end(), pd->szPrinterName);
  pd->szPrinterName[chosen.Name.size()] = 0;
  // The old answer is cleared before the new one is added. PD_ALLPAGES is 0, so all pages shows as
  // neither range bit being set.
  pd->Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE);
  pd->Flags |= run.Range;
  if (run.ToFile) pd->Flags |= PD_PRINTTOFILE;
  if (run.Range == PD_PAGENUMS) {
    pd->nFromPage = WORD(run.From);
    pd->nToPage = WORD(run.To);
  }
  // Three collated copies come back as dmCopies 3, dmCollate true and nCopies 1 with the flag, or
  // as nCopies 3 and PD_COLLATE without it.
  if (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) {
    pd->dmCopies = WORD(run.Copies);
    pd->dmCollate = run.Collate;
    pd->nCopies = 1;
  } else {
    pd->nCopies = WORD(run.Copies);
    if (run.Collate) pd->Flags |= PD_COLLATE;
  }
  if (dc) pd->hDC = dc;
  return TRUE;
}
