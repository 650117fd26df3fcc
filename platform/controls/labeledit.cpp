// The in-place label editor of the tree and list views: an "EDIT" child of the owner laid over
// the label being renamed. It grows with the typed text, Enter and a loss of focus accept it,
// Escape cancels it, and the owner hears the outcome once, while the edit still exists, so the
// owner can send its own end-of-edit notification.
#include <algorithm>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

struct TLabelEdit {
  HWND Owner = nullptr;
  HWND Edit = nullptr;
  WNDPROC EditProc = nullptr;
  RECT Label{};  // the label rectangle in the owner's client coordinates
  TLabelEditDone Done;
  bool Ending = false;
};

// One editor per owner; the edit window finds its record through its owner.
std::unordered_map<HWND, std::unique_ptr<TLabelEdit>>& Editors() {
  static std::unordered_map<HWND, std::unique_ptr<TLabelEdit>> m;
  return m;
}

TLabelEdit* EditorOf(HWND owner) {
  auto it = Editors().find(owner);
  return it == Editors().end() ? nullptr : it->second.get();
}

TLabelEdit* EditorOfEdit(HWND edit) {
  for (auto& [owner, e] : Editors())
    if (e->Edit == edit) return e.get();
  return nullptr;
}

// Width for the current text: the text plus room for one more character and the frame, never
// narrower than the label nor wider than the owner's client area allows.
void Fit(TLabelEdit* e) {
  std::string text = WindowText(e->Edit);
  HDC dc = GetDC(e->Edit);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(e->Owner)));
  int lh = LineHeight(dc);
  int want = TextWidth(dc, text) + lh + 8;
  SelectObject(dc, old);
  ReleaseDC(e->Edit, dc);
  RECT client;
  GetClientRect(e->Owner, &client);
  int left = e->Label.left;
  int height = std::max(int(e->Label.bottom - e->Label.top), lh + 4);
  int width = std::max(want, int(e->Label.right - e->Label.left));
  int room = int(client.right) - left;
  if (room > lh * 2) width = std::min(width, room);
  RECT now;
  GetWindowRect(e->Edit, &now);
  if (now.right - now.left != width || now.bottom - now.top != height)
    SetWindowPos(e->Edit, nullptr, left, e->Label.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Ends the editor once: the owner hears the outcome with the edit still alive, then the edit
// goes. The focus returns to the owner unless it is moving somewhere else.
void Finish(TLabelEdit* e, bool accept) {
  if (e->Ending) return;
  e->Ending = true;
  HWND owner = e->Owner, edit = e->Edit;
  std::string text = WindowText(edit);
  TLabelEditDone done = std::move(e->Done);
  if (done) done(accept, text);
  // the owner may have gone during its notification; the record went with it
  e = EditorOf(owner);
  if (!e || e->Edit != edit) return;
  bool hadFocus = GetFocus() == edit;
  if (hadFocus && IsWindow(owner)) SetFocus(owner);
  if (IsWindow(edit)) DestroyWindow(edit);
  Editors().erase(owner);
}

bool Changes(UINT msg) {
  switch (msg) {
    case WM_CHAR: case WM_KEYDOWN: case WM_PASTE: case WM_CUT: case WM_CLEAR: case WM_UNDO:
    case WM_SETTEXT: case EM_REPLACESEL: case EM_UNDO:
      return true;
  }
  return false;
}

LRESULT LabelEditSubclass(HWND edit, UINT msg, WPARAM w, LPARAM l) {
  TLabelEdit* e = EditorOfEdit(edit);
  if (!e) return DefWindowProcA(edit, msg, w, l);
  WNDPROC proc = e->EditProc;
  switch (msg) {
    case WM_GETDLGCODE:
      // Enter and Escape belong to the editor, not to a dialog around the owner
      return CallWindowProcA(proc, edit, msg, w, l) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (w == VK_RETURN || w == VK_ESCAPE) {
        Finish(e, w == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      if (w == '\r' || w == '\n' || w == 27 || w == '\t') return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcA(proc, edit, msg, w, l);
      if (EditorOfEdit(edit) == e && !e->Ending) Finish(e, true);
      return r;
    }
    case WM_NCDESTROY: {
      // destroyed from outside (the owner going): the record goes without a word to the owner
      HWND owner = e->Owner;
      bool ending = e->Ending;
      LRESULT r = CallWindowProcA(proc, edit, msg, w, l);
      if (!ending) Editors().erase(owner);
      return r;
    }
  }
  LRESULT r = CallWindowProcA(proc, edit, msg, w, l);
  if (Changes(msg) && EditorOfEdit(edit) == e && !e->Ending) Fit(e);
  return r;
}

}  // namespace

HWND BeginLabelEdit(HWND owner, const RECT& label, const std::string& text, TLabelEditDone done) {
  if (!owner || !IsWindow(owner)) return nullptr;
  if (TLabelEdit* old = EditorOf(owner)) Finish(old, true);
  if (EditorOf(owner)) return nullptr;  // the owner refused to let the old one go
  auto rec = std::make_unique<TLabelEdit>();
  rec->Owner = owner;
  rec->Label = label;
  rec->Done = std::move(done);
  HWND edit = CreateWindowExA(0, "EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, label.left, label.top,
                              std::max(1, int(label.right - label.left)), std::max(1, int(label.bottom - label.top)),
                              owner, nullptr, nullptr, nullptr);
  if (!edit) return nullptr;
  rec->Edit = edit;
  SendMessageA(edit, WM_SETFONT, WPARAM(FontOf(owner)), 0);
  rec->EditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
  TLabelEdit* e = rec.get();
  Editors()[owner] = std::move(rec);
  SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(&LabelEditSubclass));
  Fit(e);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  return edit;
}

bool EndLabelEdit(HWND owner, bool accept) {
  TLabelEdit* e = EditorOf(owner);
  if (!e || e->Ending) return false;
  Finish(e, accept);
  return true;
}

HWND LabelEditOf(HWND owner) {
  TLabelEdit* e = EditorOf(owner);
  return e ? e->Edit : nullptr;
}

}  // namespace ctl
