// Dialog windows of class "#32770" built from templates in code, the dialog manager's keyboard
// navigation (IsDialogMessage) and the message box.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/controls/internal.h"
#include "platform/user/display_backend.h"

namespace ctl {
namespace {

// Runs dialogs on top of plain windows, with one state record per dialog window kept in
// g_dialogState. CreateDialogIndirectParamA builds the hidden window and its controls and then
// sends WM_INITDIALOG; DialogBoxIndirectParamA adds a message loop that feeds IsDialogMessageA
// until EndDialog marks the record as ended. DefDlgProcA offers messages to the dialog's own
// procedure first and supplies the default behaviour when that returns zero. Message boxes are
// ordinary modal dialogs: ShowMessageBox measures the text, lays out a template and runs it with
// BoxProc. The record is made at WM_NCCREATE and dropped after WM_NCDESTROY, so a lookup gives
// null once the window is gone.
struct TDialogState {
  DLGPROC Proc = nullptr;
  INT_PTR Result = 0;
  // Set by EndDialog and polled by the modal loop; the window still exists, hidden, until that
  // loop destroys it.
  bool Ended = false;
  // The id that Enter sends when the focused control is not a default push button; a default
  // button in the template or DM_SETDEFID replaces IDOK.
  int DefId = IDOK;
  // the answer when the desktop goes while the dialog runs: a message box's default button
  INT_PTR Unanswered = IDCANCEL;
  // The child to focus again when the dialog gets the activation or the focus back. The child may
  // have been destroyed meanwhile, so those handlers test it with IsWindow first.
  HWND SavedFocus = nullptr;
  // Cleared before each call of the dialog procedure and returned as the message's answer when the
  // procedure reports it handled. A message sent to the dialog from inside the procedure clears it
  // as well.
  LONG_PTR MsgResult = 0;
};
TStateMap<TDialogState> g_dialogState;

bool Usable(HWND w) { return IsWindowVisible(w) && IsWindowEnabled(w); }

// Walks the children depth first in Z order. A container with WS_EX_CONTROLPARENT contributes its
// children in its own place and is never a stop itself: A, panel(B, C), D gives A, B, C, D. A
// hidden or disabled container leaves out its whole subtree.
void CollectTabItems(HWND parent, std::vector<HWND>* out) {
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!Usable(w)) continue;
    if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) CollectTabItems(w, out);
    else if (StyleOf(w) & WS_TABSTOP) out->push_back(w);
  }
}

// A push button reports one of the two codes, depending on whether it has the default look at the
// moment, so both have to be tested.
bool IsPushButton(HWND w) {
  return SendMessageA(w, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

void SelectAllIfEdit(HWND w) {
  // The range 0 to -1 means the whole text.
  if (SendMessageA(w, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(w, EM_SETSEL, 0, -1);
}

// The default push button follows the focus: a focused push button is the default while it
// has the focus, the dialog's default id otherwise.
void UpdateDefault(HWND dlg, HWND focus) {
  TDialogState* s = g_dialogState.Get(dlg);
  // A window without dialog state still gets the usual default, IDOK.
  int defId = s ? s->DefId : IDOK;
  HWND def = GetDlgItem(dlg, defId);
  // A focus outside this dialog counts as none, so the look goes back to the default id's button.
  bool focusIsPush = focus && IsChild(dlg, focus) && IsPushButton(focus);
  for (HWND w = GetWindow(dlg, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsPushButton(w)) continue;
    bool shouldBeDef = focusIsPush ? w == focus : w == def;
    bool isDef = SendMessageA(w, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON;
    // The button itself is asked for its present look, and the style is sent only on a difference.
    // Repeated calls during focus changes therefore don't repaint buttons that are already right.
    if (shouldBeDef != isDef) SendMessageA(w, BM_SETSTYLE, shouldBeDef ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void FocusControl(HWND dlg, HWND w, bool selectAll) {
  // Callers pass the result of a search straight in, so a null target means that nothing moves.
  if (!w) return;
  SetFocus(w);
  if (selectAll) SelectAllIfEdit(w);
  UpdateDefault(dlg, w);
}

// Compares in lower case and looks at the dialog's direct children only; the first usable match in
// Z order wins, so of two controls with the same letter the later one is never reached. A doubled
// "&&" is a literal ampersand: in "R&&D &Go" the search starts at 1, skips the pair, finds 5 and
// compares "g".
HWND FindMnemonic(HWND dlg, char32_t c) {
  std::string key = MapCase(EncodeUtf8(c), false);
  for (HWND w = GetWindow(dlg, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!Usable(w)) continue;
    std::string t = WindowText(w);
    size_t amp = t.find('&');
    while (amp != std::string::npos && amp + 1 < t.size() && t[amp + 1] == '&') amp = t.find('&', amp + 2);
    if (amp == std::string::npos || amp + 1 >= t.size()) continue;
    // The mnemonic is a whole UTF-8 character, not a byte. In "П&овторить" the ampersand is at 2
    // and the letter takes bytes 3 and 4, so n is 5 and two bytes are compared.
    size_t n = NextChar(t, amp + 1);
    if (MapCase(t.substr(amp + 1, n - amp - 1), false) == key) return w;
  }
  return nullptr;
}

void ActivateMnemonic(HWND dlg, HWND w) {
  LRESULT code = SendMessageA(w, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_STATIC) {
    // a label hands over to the next control that takes the focus
    std::vector<HWND> items;
    // The same list that Tab uses decides which control may take over from the label. The search
    // below goes only forward among the label's siblings and does not wrap; with no later stop,
    // nothing happens.
    CollectTabItems(dlg, &items);
    for (HWND n = GetWindow(w, GW_HWNDNEXT); n; n = GetWindow(n, GW_HWNDNEXT))
      if (std::find(items.begin(), items.end(), n) != items.end()) {
        FocusControl(dlg, n, true);
        return;
      }
    return;
  }
  FocusControl(dlg, w, true);
  // The click comes last because its handler may end or destroy the dialog; it also finds the
  // button already focused.
  if (code & DLGC_BUTTON) SendMessageA(w, BM_CLICK, 0, 0);
}

}  // namespace

LRESULT DialogProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCCREATE:
      // The state has to exist before DefDlgProcA looks it up. Its Proc is still null here, so
      // creation messages get the default handling only.
      g_dialogState.Make(h);
      break;
    case WM_NCDESTROY: {
      // The default handling runs before the state is dropped, so the dialog procedure still
      // receives WM_NCDESTROY; BoxProc relies on that to remove its entry.
      LRESULT r = DefDlgProcA(h, msg, w, l);
      g_dialogState.Drop(h);
      DropFont(h);
      return r;
    }
  }
  return DefDlgProcA(h, msg, w, l);
}

}  // namespace ctl

using namespace ctl;

LRESULT DefDlgProcA(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TDialogState* s = g_dialogState.Get(h);
  LRESULT fr;
  // Messages that HandleFont answers do not reach the dialog procedure.
  if (HandleFont(h, msg, w, l, &fr)) return fr;
  if (s && s->Proc) {
    s->MsgResult = 0;
    INT_PTR r = s->Proc(h, msg, w, l);
    if (r) {
      switch (msg) {
        // For these messages the procedure's return value is itself the answer, a brush or the
        // focus flag of WM_INITDIALOG, so it is passed on instead of MsgResult.
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_INITDIALOG:
          return r;
      }
      return s->MsgResult;
    }
    s = g_dialogState.Get(h);  // the procedure may have destroyed the dialog
  }
  if (!s) return DefWindowProcA(h, msg, w, l);
  switch (msg) {
    case WM_CLOSE:
      // Closing only posts a Cancel command, so the procedure decides whether the dialog ends. The
      // handle is null when there is no Cancel control, and BoxProc tells the cases apart by it.
      PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(h, IDCANCEL)));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        HWND f = GetFocus();
        // Remembered only while the focus is still inside the dialog; otherwise the earlier choice
        // stands.
        if (f && IsChild(h, f)) s->SavedFocus = f;
      } else if (s->SavedFocus && IsWindow(s->SavedFocus)) {
        SetFocus(s->SavedFocus);
      }
      return 0;
    case WM_SETFOCUS: {
      // The dialog window does not keep the focus itself but hands it to the remembered child, or
      // to the first tab stop. No text is selected here, so returning to the dialog leaves an
      // edit's selection as it was.
      HWND to = s->SavedFocus && IsWindow(s->SavedFocus) ? s->SavedFocus : GetNextDlgTabItem(h, nullptr, FALSE);
      if (to) FocusControl(h, to, false);
      return 0;
    }
    case DM_GETDEFID:
      // DC_HASDEFID in the high word marks the low word as a valid id; IsDialogMessageA falls back
      // to IDOK without it.
      return LRESULT(MAKELONG(WORD(s->DefId), DC_HASDEFID));
    case DM_SETDEFID:
      s->DefId = int(w);
      UpdateDefault(h, GetFocus());
      return TRUE;
    case WM_NEXTDLGCTL: {
      // With a nonzero low word in l, w is the window to focus; otherwise w is a direction,
      // nonzero meaning the previous stop.
      HWND to = LOWORD(l) ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(h, GetFocus(), w != 0);
      FocusControl(h, to, true);
      return 0;
    }
    case WM_COMMAND: {
      // a push button's click or focus moves the default look
      HWND from = reinterpret_cast<HWND>(l);
      // A focus change by mouse does not pass through FocusControl, so these notifications keep
      // the default look in step with it.
      if (from && (HIWORD(w) == BN_SETFOCUS || HIWORD(w) == BN_KILLFOCUS || HIWORD(w) == EN_SETFOCUS))
        UpdateDefault(h, GetFocus());
      return 0;
    }
  }
  return DefWindowProcA(h, msg, w, l);
}

// Steps through the collected tab stops and wraps at both ends. A null control gives the first
// stop, or the last one when going backwards; a dialog without stops gives null.
HWND GetNextDlgTabItem(HWND dlg, HWND ctlw, BOOL previous) {
  std::vector<HWND> items;
  CollectTabItems(dlg, &items);
  if (items.empty()) return nullptr;
  auto it = std::find(items.begin(), items.end(), ctlw);
  if (it == items.end()) {
    // a control without a tab stop (a radio button of a group): step from its group's place
    if (ctlw) {
      // Siblings are tried in the direction of travel. If none of them is a stop, the search
      // starts over from the end of the list that fits the direction.
      for (HWND w = ctlw; w; w = GetWindow(w, previous ? GW_HWNDPREV : GW_HWNDNEXT)) {
        auto f = std::find(items.begin(), items.end(), w);
        if (f != items.end() && w != ctlw) return *f;
      }
    }
    return previous ? items.back() : items.front();
  }
  size_t i = size_t(it - items.begin());
  size_t n = items.size();
  // Adding n before subtracting keeps the unsigned index from going below zero: with three stops,
  // going back from 0 gives (0 + 3 - 1) % 3 = 2.
  return items[previous ? (i + n - 1) % n : (i + 1) % n];
}

// A group runs from the nearest sibling at or before the control that has WS_GROUP, or from the
// first sibling, up to the next one with WS_GROUP. Movement wraps inside it.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctlw, BOOL previous) {
  if (!ctlw || GetParent(ctlw) == nullptr) return nullptr;
  HWND first = ctlw;
  while (!(StyleOf(first) & WS_GROUP)) {
    HWND p = GetWindow(first, GW_HWNDPREV);
    if (!p) break;
    first = p;
  }
  std::vector<HWND> group;
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != first && (StyleOf(w) & WS_GROUP)) break;
    // The starting control stays in the list even when hidden or disabled; otherwise its position
    // could not be found.
    if (Usable(w) || w == ctlw) group.push_back(w);
  }
  auto it = std::find(group.begin(), group.end(), ctlw);
  // Returning the control itself means there is nowhere to go; the arrow key handling checks for
  // that.
  if (it == group.end() || group.size() < 2) return ctlw;
  size_t i = size_t(it - group.begin()), n = group.size();
  return group[previous ? (i + n - 1) % n : (i + 1) % n];
}

// Returns TRUE for every message of the dialog or its children, whether used for navigation or
// dispatched at the end, so the caller must not dispatch it again. FALSE means the message belongs
// to another window and is untouched.
BOOL IsDialogMessageA(HWND dlg, MSG* msg) {
  if (!dlg || !msg || !IsWindow(dlg)) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  HWND focus = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      LRESULT code = SendMessageA(focus, WM_GETDLGCODE, msg->wParam, LPARAM(msg));
      // A control that wants all keys gets even Tab, Enter and Escape; a multi-line edit with
      // ES_WANTRETURN is such a control. Leaving the switch sends the message to the dispatch at
      // the end.
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          FocusControl(dlg, GetNextDlgTabItem(dlg, focus, GetKeyState(VK_SHIFT) < 0), true);
          return TRUE;
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool prev = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND to = GetNextDlgGroupItem(dlg, focus, prev);
          if (to && to != focus) {
            FocusControl(dlg, to, true);
            LRESULT tc = SendMessageA(to, WM_GETDLGCODE, 0, 0);
            // Moving onto an automatic radio button also checks it. The button type is a number in
            // the low style bits, not a flag, so it is masked and compared.
            if ((tc & DLGC_RADIOBUTTON) && ((StyleOf(to) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)) SendMessageA(to, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          HWND btn = nullptr;
          // A focused default button answers Enter itself, ahead of the dialog's default id.
          if (code & DLGC_DEFPUSHBUTTON) btn = focus;
          if (!btn) {
            LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
            int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            btn = GetDlgItem(dlg, id);
            // A disabled default button swallows the key. A missing one does not: the command
            // still goes out with its id and a null handle.
            if (btn && !IsWindowEnabled(btn)) return TRUE;
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(btn));
            return TRUE;
          }
          SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(btn)), BN_CLICKED), LPARAM(btn));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dlg, IDCANCEL);
          // Escape follows the same rule: it is swallowed by a disabled Cancel button and sent
          // with a null handle when there is none.
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
          return TRUE;
        }
      }
      break;
    }
    case WM_CHAR: {
      LRESULT code = SendMessageA(focus, WM_GETDLGCODE, msg->wParam, LPARAM(msg));
      // Without Alt a letter is a mnemonic only when the focused control does not take characters.
      // An edit asks for them, so typing there stays text.
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      if (HWND m = FindMnemonic(dlg, char32_t(msg->wParam))) {
        ActivateMnemonic(dlg, m);
        return TRUE;
      }
      break;
    }
    // With Alt held the mnemonic works from any control, so the focused one is not asked.
    case WM_SYSCHAR:
      if (HWND m = FindMnemonic(dlg, char32_t(msg->wParam))) {
        ActivateMnemonic(dlg, m);
        return TRUE;
      }
      break;
  }
  // Navigation keys have returned before this point, so no WM_CHAR is produced from them.
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

HWND CreateDialogIndirectParamA(HINSTANCE, const TDialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM init) {
  RegisterControlClasses();
  // A child window cannot own a top-level window, so its root stands in.
  if (owner && (StyleOf(owner) & WS_CHILD)) owner = GetAncestor(owner, GA_ROOT);
  DWORD style = tpl.Style;
  // The flag lets CollectTabItems go inside when this dialog is embedded in another one.
  DWORD ex = tpl.ExStyle | WS_EX_CONTROLPARENT;
  RECT r{0, 0, tpl.Width, tpl.Height};
  // The template gives the client size; the frame and caption are added around it.
  AdjustWindowRectEx(&r, style & ~DWORD(WS_VISIBLE), FALSE, ex);
  int w = r.right - r.left, hgt = r.bottom - r.top;
  int x = tpl.X, y = tpl.Y;
  // A top-level template at 0, 0 is centred as well, over a visible owner or else the work area.
  // For an owner from 100 to 900 and a width of 300, x is 100 + (800 - 300) / 2 = 350.
  if ((style & DS_CENTER) || (x == 0 && y == 0 && !(style & WS_CHILD))) {
    RECT area;
    if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
    else SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    x = area.left + (area.right - area.left - w) / 2;
    y = area.top + (area.bottom - area.top - hgt) / 2;
  }
  HWND dlg = CreateWindowExA(ex, "#32770", tpl.Caption.c_str(), style & ~DWORD(WS_VISIBLE), x, y, w, hgt, owner,
                             nullptr, nullptr, nullptr);
  if (!dlg) return nullptr;
  // DialogProc made this record while the window was being created. The procedure is attached only
  // now, so it misses the messages sent during creation.
  TDialogState* s = g_dialogState.Get(dlg);
  s->Proc = proc;
  HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageA(dlg, WM_SETFONT, WPARAM(font), 0);
  for (const TDialogItem& it : tpl.Items) {
    HWND c = CreateWindowExA(it.ExStyle, it.ClassName.c_str(), it.Text.c_str(), it.Style | WS_CHILD, it.X, it.Y,
                             it.Width, it.Height, dlg, MenuFromId(UINT_PTR(it.Id)), nullptr, nullptr);
    // A control that cannot be created is left out, and the rest of the dialog is still built.
    if (!c) continue;
    // the template's order is the tab order: each item goes below the ones before it
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(c, WM_SETFONT, WPARAM(font), 0);
    if (c && (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) s->DefId = it.Id;
  }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  // A nonzero answer asks for the default focus; zero means the procedure has placed the focus
  // itself. The procedure may also have destroyed the dialog, hence the IsWindow tests here and
  // below.
  if (SendMessageA(dlg, WM_INITDIALOG, WPARAM(first), init) && first && IsWindow(dlg)) {
    SetFocus(first);
    SelectAllIfEdit(first);
    s->SavedFocus = first;
  }
  if (!IsWindow(dlg)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE inst, const TDialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM init) {
  if (owner && (StyleOf(owner) & WS_CHILD)) owner = GetAncestor(owner, GA_ROOT);
  TDialogTemplate t = tpl;
  // Works on a copy without WS_VISIBLE, so the dialog is not shown before the owner is disabled.
  t.Style &= ~DWORD(WS_VISIBLE);
  HWND dlg = CreateDialogIndirectParamA(inst, t, owner, proc, init);
  if (!dlg) return -1;
  // An owner that was already disabled, by an outer modal dialog for instance, must stay so
  // afterwards; only what is disabled here is enabled again.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  TDialogState* s = g_dialogState.Get(dlg);
  // A dialog ended during WM_INITDIALOG is never shown, and the loop below does not run.
  if (!s->Ended) {
    ShowWindow(dlg, SW_SHOW);
    SetActiveWindow(dlg);
    HWND f = GetFocus();
    if (!f || !IsChild(dlg, f)) {
      HWND first = s->SavedFocus ? s->SavedFocus : GetNextDlgTabItem(dlg, nullptr, FALSE);
      if (first) FocusControl(dlg, first, true);
    }
  }
  MSG m;
  // The state is looked up again on each turn because any dispatched message may have destroyed
  // the dialog.
  while (IsWindow(dlg) && (s = g_dialogState.Get(dlg)) && !s->Ended) {
    // nobody is there to answer any more
    if (DesktopGone()) {
      s->Result = s->Unanswered;
      break;
    }
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // WM_QUIT is meant for the outer loop too, so it is posted again before this one stops.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (!IsDialogMessageA(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // A dialog destroyed without EndDialog has no state left and counts as cancelled.
  INT_PTR result = (s = g_dialogState.Get(dlg)) ? s->Result : IDCANCEL;
  // The owner is enabled before the dialog is destroyed; a disabled owner could not take the
  // activation, which would go to some other window.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  // The owner takes the activation back once it takes input again. One still disabled by the
  // caller (the class library keeps every window of the task disabled around a dialog) is
  // activated by the caller as it enables it: activated while disabled, it would paint an active
  // title but could not put its keyboard focus back on the control that had it.
  if (owner && IsWindow(owner) && IsWindowEnabled(owner)) SetActiveWindow(owner);
  return result;
}

// Only records the result, hides the window and wakes the loop; DialogBoxIndirectParamA destroys
// it. A dialog without that loop stays hidden until its creator destroys it.
BOOL EndDialog(HWND dlg, INT_PTR result) {
  TDialogState* s = g_dialogState.Get(dlg);
  if (!s) return FALSE;
  s->Result = result;
  s->Ended = true;
  ShowWindow(dlg, SW_HIDE);
  PostMessageA(dlg, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

LONG_PTR GetDlgResult(HWND dlg) {
  TDialogState* s = g_dialogState.Get(dlg);
  return s ? s->MsgResult : 0;
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM w, LPARAM l) {
  HWND c = GetDlgItem(dlg, id);
  // A missing control answers 0, which looks the same as a real answer of 0.
  return c ? SendMessageA(c, msg, w, l) : 0;
}
BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}
UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size) {
  HWND c = GetDlgItem(dlg, id);
  return c ? UINT(GetWindowTextA(c, buf, size)) : 0;
}
BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  // The second lookup is needed because a missing control also yields 0 from the send.
  return SendDlgItemMessageA(dlg, id, BM_SETCHECK, check, 0) == 0 && GetDlgItem(dlg, id);
}
UINT IsDlgButtonChecked(HWND dlg, int id) { return UINT(SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0)); }
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  // Ids in the range without a control are passed over; a check id outside the range leaves every
  // button cleared.
  for (int id = first; id <= last; ++id) SendDlgItemMessageA(dlg, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// ---- message boxes ----

namespace {

// Holds only the replaced captions; an id without an entry uses DefaultButtonText. Being a
// function-local static, the map is built on first use.
std::map<int, std::string>& ButtonTexts() {
  static std::map<int, std::string> m;
  return m;
}
const char* DefaultButtonText(int id) {
  switch (id) {
    case IDOK: return "ОК";
    case IDCANCEL: return "Отмена";
    case IDABORT: return "&Прервать";
    case IDRETRY: return "П&овторить";
    case IDIGNORE: return "Пр&опустить";
    case IDYES: return "&Да";
    case IDNO: return "&Нет";
    case IDCLOSE: return "&Закрыть";
    case IDHELP: return "Справка";
  }
  return "";
}

// Lives on ShowMessageBox's stack and points to the caller's spec, so both are valid only while
// the modal call runs.
struct TBoxRun {
  const TMessageBoxSpec* Spec;
};

INT_PTR BoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Keyed by window, so a box opened from another box's help callback finds its own spec. Entries
  // last from WM_INITDIALOG to WM_NCDESTROY.
  static std::map<HWND, TBoxRun*> runs;
  if (msg == WM_INITDIALOG) {
    TBoxRun* run = reinterpret_cast<TBoxRun*>(l);
    runs[h] = run;
    const TMessageBoxSpec& spec = *run->Spec;
    uintptr_t ic = 0;
    switch (spec.Icon & MB_ICONMASK) {
      case MB_ICONHAND: ic = IDI_HAND_; break;
      case MB_ICONQUESTION: ic = IDI_QUESTION_; break;
      case MB_ICONEXCLAMATION: ic = IDI_EXCLAMATION_; break;
      case MB_ICONASTERISK: ic = IDI_ASTERISK_; break;
    }
    if (ic) SendDlgItemMessageA(h, IDC_MSGBOX_ICON, STM_SETICON, WPARAM(ic), 0);
    // the default button takes the focus once the box is up
    int defId = spec.DefaultId ? spec.DefaultId : spec.Buttons.front().Id;
    SendMessageA(h, DM_SETDEFID, WPARAM(defId), 0);
    if (TDialogState* s = g_dialogState.Get(h)) s->Unanswered = defId;
    if (HWND d = GetDlgItem(h, defId)) {
      SetFocus(d);
      if (TDialogState* s = g_dialogState.Get(h)) s->SavedFocus = d;
    }
    // FALSE keeps CreateDialogIndirectParamA from moving the focus to the first tab stop.
    return FALSE;
  }
  if (msg == WM_NCDESTROY) {
    runs.erase(h);
    return FALSE;
  }
  if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
    auto it = runs.find(h);
    if (it == runs.end()) return FALSE;
    const TMessageBoxSpec& spec = *it->second->Spec;
    int id = LOWORD(w);
    // Help runs the callback and leaves the box open.
    if (id == IDHELP && spec.Help) {
      spec.Help(nullptr);
      return TRUE;
    }
    bool isButton = false;
    for (auto& b : spec.Buttons) isButton |= b.Id == id;
    // With a real Cancel button the handle is set, so Escape falls through and ends with IDCANCEL.
    // Otherwise CancelId answers, or the only button; a Yes/No box has neither and ignores Escape.
    if (id == IDCANCEL && !(isButton && HWND(l))) {
      // Escape or the close box
      if (spec.CancelId) EndDialog(h, spec.CancelId);
      else if (spec.Buttons.size() == 1) EndDialog(h, spec.Buttons.front().Id);
      return TRUE;
    }
    if (isButton) EndDialog(h, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void SetMessageBoxButtonText(int id, const std::string& text) {
  if (text.empty()) ButtonTexts().erase(id);
  else ButtonTexts()[id] = text;
}
std::string GetMessageBoxButtonText(int id) {
  auto it = ButtonTexts().find(id);
  return it != ButtonTexts().end() ? it->second : DefaultButtonText(id);
}

int ShowMessageBox(const TMessageBoxSpec& spec) {
  RegisterControlClasses();
  if (spec.Buttons.empty()) return 0;
  int defId = spec.DefaultId ? spec.DefaultId : spec.Buttons.front().Id;
  // no desktop, no box: the question takes its default answer
  if (DesktopGone()) return defId;
  bool icon = (spec.Icon & MB_ICONMASK) != 0;
  // measure the text with the dialog font
  HDC dc = GetDC(nullptr);
  // The same stock font that CreateDialogIndirectParamA gives the controls, so the measured sizes
  // fit.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // Lines of at most 420 pixels; a word longer than that (a long path) is broken, as the text's
  // static breaks it when it paints, so the box stays narrow enough for any screen.
  RECT tr{0, 0, 420, 0};
  // An empty text is measured as a space, which gives it the height of one line.
  DrawTextA(dc, spec.Text.empty() ? " " : spec.Text.c_str(), -1, &tr,
            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  int maxBtnText = 0;
  for (auto& b : spec.Buttons) {
    RECT br{0, 0, 0, 0};
    DrawTextA(dc, b.Text.c_str(), -1, &br, DT_CALCRECT | DT_SINGLELINE);
    maxBtnText = std::max<int>(maxBtnText, br.right);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // All buttons share the width of the widest caption: 40 pixels of text gives the minimum 75, 70
  // gives 86.
  const int margin = 12, bw = std::max(75, maxBtnText + 16), bh = 23, gap = 6;
  int n = int(spec.Buttons.size());
  int textX = icon ? margin + 32 + 12 : margin;
  int textH = std::max<int>(tr.bottom, icon ? 32 : 0);
  int buttonsW = n * bw + (n - 1) * gap;
  int clientW = std::max({textX + int(tr.right) + margin, buttonsW + 2 * margin, 180});
  int clientH = margin + textH + margin + bh + margin;
  // A text of more lines than the screen holds is cut at the screen's bottom: the box and its
  // buttons stay on the screen.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int frameW = 2 * GetSystemMetrics(SM_CXDLGFRAME) + 16;
  const int frameH = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME) + 16;
  // However small the screen, there is room for the margins, the buttons and 32 pixels of content:
  // 36 + 23 + 32 = 91.
  const int maxClientH = std::max(int(work.bottom - work.top) - frameH, 3 * margin + bh + 32);
  if (clientH > maxClientH) {
    textH = maxClientH - (3 * margin + bh);
    tr.bottom = std::min<LONG>(tr.bottom, textH);
    clientH = maxClientH;
  }
  clientW = std::min(clientW, std::max(int(work.right - work.left) - frameW, 180));

  TDialogTemplate t;
  t.Caption = spec.Caption;
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  if (spec.TopMost) t.ExStyle |= WS_EX_TOPMOST;
  t.Width = clientW;
  t.Height = clientH;
  if (icon) {
    TDialogItem ic;
    ic.ClassName = "STATIC";
    ic.Id = IDC_MSGBOX_ICON;
    ic.Style = WS_VISIBLE | SS_ICON;
    ic.X = margin;
    ic.Y = margin;
    ic.Width = ic.Height = 32;
    t.Items.push_back(ic);
  }
  TDialogItem tx;
  tx.ClassName = "STATIC";
  tx.Text = spec.Text;
  tx.Id = IDC_MSGBOX_TEXT;
  // The styles match the DrawTextA flags above; other breaking or prefix rules would make the
  // painted text differ from the measured one.
  tx.Style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL;
  tx.X = textX;
  // Centres a short text beside the icon: a height of 13 in 32 gives 12 + 19 / 2 = 21.
  tx.Y = margin + (textH - tr.bottom) / 2;
  tx.Width = tr.right + 2;
  tx.Height = tr.bottom;
  t.Items.push_back(tx);
  int bx = (clientW - buttonsW) / 2;
  for (int i = 0; i < n; ++i) {
    TDialogItem b;
    b.ClassName = "BUTTON";
    b.Text = spec.Buttons[size_t(i)].Text;
    b.Id = spec.Buttons[size_t(i)].Id;
    // WS_GROUP on the first button puts them all in one group, so the arrow keys cycle through
    // them.
    b.Style = WS_VISIBLE | WS_TABSTOP | (b.Id == defId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    b.X = bx + i * (bw + gap);
    b.Y = clientH - margin - bh;
    b.Width = bw;
    b.Height = bh;
    t.Items.push_back(b);
  }
  TBoxRun run{&spec};
  MessageBeep(spec.Icon & MB_ICONMASK);
  return int(DialogBoxIndirectParamA(nullptr, t, spec.Owner, &BoxProc, LPARAM(&run)));
}

int MessageBoxIndirectA(const MSGBOXPARAMSA* p) {
  if (!p) return 0;
  std::vector<int> ids;
  switch (p->dwStyle & MB_TYPEMASK) {
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    default: ids = {IDOK}; break;
  }
  if (p->dwStyle & MB_HELP) ids.push_back(IDHELP);
  TMessageBoxSpec spec;
  spec.Owner = p->hwndOwner;
  spec.Text = p->lpszText ? p->lpszText : "";
  spec.Caption = p->lpszCaption ? p->lpszCaption : "Ошибка";
  spec.Icon = p->dwStyle & MB_ICONMASK;
  for (int id : ids) spec.Buttons.push_back({id, GetMessageBoxButtonText(id)});
  // MB_YESNO with MB_DEFBUTTON2 gives index 1 and so IDNO; an index past the last button falls
  // back to the first.
  size_t defIndex = (p->dwStyle & MB_DEFMASK) >> 8;
  spec.DefaultId = ids[defIndex < ids.size() ? defIndex : 0];
  // Zero tells BoxProc that there is no Cancel, and Escape then closes only a box with a single
  // button.
  spec.CancelId = std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end() ? IDCANCEL : 0;
  spec.TopMost = (p->dwStyle & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0;
  spec.Help = p->lpfnMsgBoxCallback;
  return ShowMessageBox(spec);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  MSGBOXPARAMSA p;
  p.hwndOwner = owner;
  p.lpszText = text;
  p.lpszCaption = caption;
  p.dwStyle = type;
  return MessageBoxIndirectA(&p);
}
