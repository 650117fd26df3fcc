// The colour dialog: 48 basic colours, 16 custom ones, red/green/blue fields with a preview,
// "Добавить в набор" to keep the current colour among the custom ones.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// The position is the control id less IDC_CC_BASIC, shown eight to a row: entry 8, pure red, opens
// the second row. Reordering the table rearranges the dialog.
const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255), RGB(0, 128, 255),
    RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),
    RGB(0, 255, 0),     RGB(0, 128, 128),   RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),    RGB(0, 0, 0),       RGB(128, 128, 0),
    RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

// One run of the dialog. It lives on the stack of ChooseColorA, and the dialog procedure reaches
// it through the window property "colordlg".
struct TColorRun {
  CHOOSECOLORA* Cc;
  COLORREF Current;
  COLORREF Custom[16];
  // The custom place the next added colour overwrites, going round through all 16.
  int NextCustom = 0;
  // True while ShowCurrent writes the fields, so that their EN_CHANGE is not taken for typing.
  bool Updating = false;
};

COLORREF SwatchColor(TColorRun* r, int id) {
  if (id >= IDC_CC_BASIC && id < IDC_CC_BASIC + 48) return kBasic[id - IDC_CC_BASIC];
  if (id >= IDC_CC_CUSTOM && id < IDC_CC_CUSTOM + 16) return r->Custom[id - IDC_CC_CUSTOM];
  // Ids outside both swatch ranges, such as the preview, stand for the current colour.
  return r->Current;
}

void ShowCurrent(HWND dlg, TColorRun* r) {
  // Without this guard, going from black to (255, 128, 64) would fail: writing the red field would
  // rebuild Current as (255, 0, 0), and green and blue would then be written as 0.
  r->Updating = true;
  SetDlgItemTextA(dlg, IDC_CC_RED, std::to_string(GetRValue(r->Current)).c_str());
  SetDlgItemTextA(dlg, IDC_CC_GREEN, std::to_string(GetGValue(r->Current)).c_str());
  SetDlgItemTextA(dlg, IDC_CC_BLUE, std::to_string(GetBValue(r->Current)).c_str());
  r->Updating = false;
  InvalidateRect(GetDlgItem(dlg, IDC_CC_PREVIEW), nullptr, TRUE);
  // All swatches are repainted because the black frame moves from the old colour to the new one.
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    if ((id >= IDC_CC_BASIC && id < IDC_CC_BASIC + 48) || (id >= IDC_CC_CUSTOM && id < IDC_CC_CUSTOM + 16))
      InvalidateRect(c, nullptr, TRUE);
  }
}

int FieldValue(HWND dlg, int id) {
  std::string t = WindowText(GetDlgItem(dlg, id));
  // An empty field counts as 0, and 999 is cut to 255.
  int v = std::atoi(t.c_str());
  return std::clamp(v, 0, 255);
}

INT_PTR ColorInit(HWND h, TColorRun* r) {
  // Must precede ShowCurrent: the messages its writes cause look the run up by this property.
  SetPropA(h, "colordlg", r);
  for (int id : {IDC_CC_RED, IDC_CC_GREEN, IDC_CC_BLUE}) SendDlgItemMessageA(h, id, EM_LIMITTEXT, 3, 0);
  ShowCurrent(h, r);
  return TRUE;
}

// A swatch or the preview: its colour in a sunken frame; the current colour's swatch is framed black.
INT_PTR ColorDrawItem(TColorRun* r, const DRAWITEMSTRUCT* d) {
  // A message that arrives before WM_INITDIALOG finds no run yet.
  if (!r) return FALSE;
  int id = int(d->CtlID);
  COLORREF c = SwatchColor(r, id);
  RECT rc = d->rcItem;
  FillRect(d->hDC, &rc, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = rc;
  // A swatch leaves a one pixel margin for the black frame; the preview never gets one and uses
  // its full area.
  if (id != IDC_CC_PREVIEW) InflateRect(&e, -1, -1);
  DrawEdge(d->hDC, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  HBRUSH b = CreateSolidBrush(c);
  FillRect(d->hDC, &e, b);
  DeleteObject(b);
  // Compares colours, not ids, so equal swatches are all framed: (64, 0, 64) stands twice in the
  // basic table.
  if (id != IDC_CC_PREVIEW && c == r->Current) FrameRect(d->hDC, &rc, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (d->itemState & ODS_FOCUS) {
    RECT f = rc;
    DrawFocusRect(d->hDC, &f);
  }
  return TRUE;
}

INT_PTR ColorCommand(HWND h, TColorRun* r, WPARAM w) {
  if (!r) return FALSE;
  int id = LOWORD(w), code = HIWORD(w);
  if ((id >= IDC_CC_BASIC && id < IDC_CC_BASIC + 48) || (id >= IDC_CC_CUSTOM && id < IDC_CC_CUSTOM + 16)) {
    if (code == BN_CLICKED) {
      r->Current = SwatchColor(r, id);
      ShowCurrent(h, r);
    } else if (code == BN_DOUBLECLICKED) {
      // A double click chooses the colour and closes with OK at once, without reading the fields
      // again.
      r->Current = SwatchColor(r, id);
      EndDialog(h, IDOK);
    }
    return TRUE;
  }
  // Typing rebuilds the colour from all three fields. They are not rewritten, which would disturb
  // the entry, so a typed 999 stays visible while 255 is used.
  if ((id == IDC_CC_RED || id == IDC_CC_GREEN || id == IDC_CC_BLUE) && code == EN_CHANGE && !r->Updating) {
    r->Current = RGB(FieldValue(h, IDC_CC_RED), FieldValue(h, IDC_CC_GREEN), FieldValue(h, IDC_CC_BLUE));
    InvalidateRect(GetDlgItem(h, IDC_CC_PREVIEW), nullptr, TRUE);
    return TRUE;
  }
  if (id == IDC_CC_ADD && code == BN_CLICKED) {
    // Custom places fill in order from 0; after place 15 the next colour replaces place 0.
    r->Custom[r->NextCustom] = r->Current;
    InvalidateRect(GetDlgItem(h, IDC_CC_CUSTOM + r->NextCustom), nullptr, TRUE);
    r->NextCustom = (r->NextCustom + 1) % 16;
    return TRUE;
  }
  if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
    // OK takes the colour from the fields once more. Cancel leaves Current alone, as the caller
    // ignores it then.
    if (id == IDOK)
      r->Current = RGB(FieldValue(h, IDC_CC_RED), FieldValue(h, IDC_CC_GREEN), FieldValue(h, IDC_CC_BLUE));
    EndDialog(h, id);
    return TRUE;
  }
  return FALSE;
}

INT_PTR ColorProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Null until ColorInit has set the property, hence the checks in the handlers.
  auto* r = reinterpret_cast<TColorRun*>(GetPropA(h, "colordlg"));
  switch (msg) {
    case WM_INITDIALOG: return ColorInit(h, reinterpret_cast<TColorRun*>(l));
    case WM_NCDESTROY: RemovePropA(h, "colordlg"); return FALSE;
    case WM_DRAWITEM: return ColorDrawItem(r, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
    case WM_COMMAND: return ColorCommand(h, r, w);
  }
  return FALSE;
}

}  // namespace
}  // namespace ctl

BOOL ChooseColorA(CHOOSECOLORA* cc) {
  using namespace ctl;
  // Cleared first, so that after FALSE a cancelled dialog can be told from a failed one.
  SetDialogError(0);
  if (!cc) {
    SetDialogError(kDialogInitError);
    return FALSE;
  }
  TColorRun run;
  run.Cc = cc;
  // Without CC_RGBINIT the caller's rgbResult is not read and the dialog starts at black.
  run.Current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0);
  for (int i = 0; i < 16; ++i) run.Custom[i] = cc->lpCustColors ? cc->lpCustColors[i] : RGB(255, 255, 255);
  TDialogTemplate t;
  t.Caption = "Цвет";
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.Width = 420;
  t.Height = 250;
  t.Add("STATIC", "&Основные цвета:", -1, SS_LEFT, 10, 8, 200, 16);
  // Eight swatches to a row: i = 19 is column 3 of row 2, at x = 88 and y = 70. Only the first is
  // a tab stop and opens the group, so the arrow keys move among the rest.
  for (int i = 0; i < 48; ++i)
    t.Add("BUTTON", "", IDC_CC_BASIC + i, BS_OWNERDRAW | (i == 0 ? WS_TABSTOP | WS_GROUP : 0), 10 + (i % 8) * 26,
         26 + (i / 8) * 22, 24, 20);
  t.Add("STATIC", "&Дополнительные цвета:", -1, SS_LEFT, 10, 162, 200, 16);
  for (int i = 0; i < 16; ++i)
    t.Add("BUTTON", "", IDC_CC_CUSTOM + i, BS_OWNERDRAW | (i == 0 ? WS_TABSTOP | WS_GROUP : 0), 10 + (i % 8) * 26,
         180 + (i / 8) * 22, 24, 20);
  // Disabled, so the preview is drawn like a swatch but takes neither clicks nor the focus.
  t.Add("BUTTON", "", IDC_CC_PREVIEW, BS_OWNERDRAW | WS_DISABLED, 240, 26, 170, 60);
  t.Add("STATIC", "&Красный:", -1, SS_LEFT, 240, 100, 70, 16);
  t.Add("EDIT", "", IDC_CC_RED, ES_NUMBER | WS_TABSTOP | WS_GROUP, 320, 96, 50, 22, WS_EX_CLIENTEDGE);
  t.Add("STATIC", "&Зелёный:", -1, SS_LEFT, 240, 128, 70, 16);
  t.Add("EDIT", "", IDC_CC_GREEN, ES_NUMBER | WS_TABSTOP, 320, 124, 50, 22, WS_EX_CLIENTEDGE);
  t.Add("STATIC", "&Синий:", -1, SS_LEFT, 240, 156, 70, 16);
  t.Add("EDIT", "", IDC_CC_BLUE, ES_NUMBER | WS_TABSTOP, 320, 152, 50, 22, WS_EX_CLIENTEDGE);
  t.Add("BUTTON", "Добавить в &набор", IDC_CC_ADD, BS_PUSHBUTTON | WS_TABSTOP, 240, 184, 170, 24);
  t.Add("BUTTON", "ОК", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 240, 218, 80, 24);
  t.Add("BUTTON", "Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 330, 218, 80, 24);
  // The call returns only when the dialog has closed, which keeps the pointer to run valid
  // throughout.
  INT_PTR res = DialogBoxIndirectParamA(nullptr, t, cc->hwndOwner, &ColorProc, LPARAM(&run));
  // Custom colours are handed back even after Cancel; rgbResult changes only on OK.
  if (cc->lpCustColors)
    for (int i = 0; i < 16; ++i) cc->lpCustColors[i] = run.Custom[i];
  if (res != IDOK) return FALSE;
  cc->rgbResult = run.Current;
  return TRUE;
}
