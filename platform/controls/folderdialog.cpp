// The folder browser: a tree of folders (the places: the home folder, the user's special folders,
// "/" and the mounted volumes; children read when a folder is first expanded, hidden ones left
// out), an optional path field, "Создать папку", OK and Cancel. Items handed out are allocated
// paths.
#include "platform/controls/folderdialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/controls/internal.h"
#include "platform/controls/specialfolders.h"

namespace fs = std::filesystem;

// An item: a tag that tells our items from stray pointers, then the path with its terminator.
struct ITEMIDLIST {
  uint32_t Tag;
  // Declared as one char, but MakeItem allocates room for the whole string behind it, so the size
  // of an item is not sizeof(ITEMIDLIST).
  char Path[1];
};

namespace {

constexpr uint32_t kItemTag = 0x4C444950;  // "PIDL"

// Null when the allocation fails. Otherwise the caller owns the item and releases it with ILFree
// or CoTaskMemFree.
LPITEMIDLIST MakeItem(const std::string& path) {
  // Sized from the offset of Path plus the text and its terminator: with Path at offset 4, "/home"
  // takes 4 + 5 + 1 = 10 bytes.
  auto* p = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(offsetof(ITEMIDLIST, Path) + path.size() + 1));
  if (!p) return nullptr;
  p->Tag = kItemTag;
  std::memcpy(p->Path, path.c_str(), path.size() + 1);
  return p;
}

// The result points into the item, so it must not be used after the item is freed.
const char* ItemPath(LPCITEMIDLIST p) { return p && p->Tag == kItemTag ? p->Path : nullptr; }

}  // namespace

// A request for zero bytes still asks malloc for one, so that a null result means failure.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* p) { std::free(p); }
void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

// Null for a null or empty path and for anything that is not a folder. The path is stored with
// links and dots resolved, or as given if that fails.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path) {
  if (!path || !*path) return nullptr;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return nullptr;
  fs::path c = fs::weakly_canonical(path, ec);
  return MakeItem(ec ? std::string(path) : c.string());
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path) {
  const char* p = ItemPath(pidl);
  if (!p || !path) return FALSE;
  size_t n = std::strlen(p);
  // MAX_PATH counts the terminator, so a path of MAX_PATH - 1 bytes still fits. A longer one gives
  // FALSE and an empty string rather than a cut path that could name another folder.
  if (n + 1 > size_t(MAX_PATH)) {
    path[0] = 0;
    return FALSE;
  }
  std::memcpy(path, p, n + 1);
  return TRUE;
}

namespace ctl {
namespace {

struct TFolder {
  std::string Path;
  bool Loaded = false;
  bool Renamable = false;  // made by the dialog's new-folder button
};

// Lives on the stack of SHBrowseForFolderA while the modal dialog runs; the window reaches it
// through the "browsedlg" property.
struct TBrowseRun {
  BROWSEINFOA* Bi;
  // Records are appended and not erased, even when their tree items are deleted, so the indices
  // held by other items stay right. Appending can move the records, so a TFolder pointer must not
  // be used across an Insert.
  std::vector<TFolder> Folders;  // the tree items' lParam indexes this
  std::string Result;
  // Initializing keeps BrowseNotify from reporting selections while the tree is being filled.
  // SelChangeSent tells BrowseInit whether a selection was reported during BFFM_INITIALIZED.
  bool Initializing = false, SelChangeSent = false;
};

bool Hidden(const std::string& name) { return name.empty() || name[0] == '.'; }

// The visible sub-folders of a folder, sorted; an unreadable folder has none.
std::vector<std::string> SubFolders(const std::string& path, size_t limit = std::string::npos) {
  std::vector<std::string> out;
  std::error_code ec;
  // An error while stepping ends the loop, and the names gathered so far are kept.
  for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A separate code, so that an entry whose type can't be read is skipped without ending the
    // loop through ec.
    std::error_code e2;
    if (Hidden(name) || !it->is_directory(e2)) continue;
    out.push_back(name);
    // Insert passes a limit of 1 merely to learn whether there is a sub-folder. Stopping comes
    // before sorting, so a limited result is not the alphabetically first names.
    if (out.size() >= limit) break;
  }
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  return out;
}

// "/home/user" gives "user". A path with no last part, such as one ending in a slash, is shown
// whole.
std::string DisplayName(const std::string& path) {
  if (path == "/") return "/";
  std::string n = fs::path(path).filename().string();
  return n.empty() ? path : n;
}

HWND Tree(HWND dlg) { return GetDlgItem(dlg, IDC_BFF_TREE); }

TVITEMA ItemOf(HWND tree, HTREEITEM h) {
  TVITEMA it;
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = h;
  SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&it));
  return it;
}

// Null for no item or for an index outside Folders. The pointer holds until the next Insert.
TFolder* FolderOf(HWND tree, TBrowseRun* r, HTREEITEM h) {
  if (!h) return nullptr;
  LPARAM i = ItemOf(tree, h).lParam;
  return i >= 0 && size_t(i) < r->Folders.size() ? &r->Folders[size_t(i)] : nullptr;
}

HTREEITEM Insert(HWND tree, TBrowseRun* r, HTREEITEM parent, const std::string& path, const std::string& text) {
  r->Folders.push_back({path, false});
  TVINSERTSTRUCTA ins;
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = const_cast<LPSTR>(text.c_str());
  // The record was pushed just above, so its index is the new size less one: the third folder gets
  // 2.
  ins.item.lParam = LPARAM(r->Folders.size() - 1);
  // A look for a single sub-folder decides whether the item gets an expand button, without reading
  // the whole level into the tree.
  ins.item.cChildren = SubFolders(path, 1).empty() ? 0 : 1;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&ins)));
}

void SetHasChildren(HWND tree, HTREEITEM h, bool has) {
  TVITEMA it;
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  it.hItem = h;
  it.cChildren = has ? 1 : 0;
  SendMessageA(tree, TVM_SETITEMA, 0, LPARAM(&it));
}

HTREEITEM Child(HWND tree, HTREEITEM h, UINT how) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, LPARAM(h)));
}

// Reads a folder's children into the tree once, when it is first opened.
void Load(HWND tree, TBrowseRun* r, HTREEITEM h) {
  TFolder* f = FolderOf(tree, r, h);
  if (!f || f->Loaded) return;
  f->Loaded = true;
  std::string base = f->Path;  // f may move as items are added
  auto names = SubFolders(base);
  for (auto& n : names) Insert(tree, r, h, (fs::path(base) / n).string(), n);
  // Corrects the guess Insert made earlier, since the folder's contents may have changed on disk
  // in between.
  SetHasChildren(tree, h, !names.empty());
}

// Forgets what was read of a folder so that the next look reads it again.
void Unload(HWND tree, TBrowseRun* r, HTREEITEM h) {
  while (HTREEITEM c = Child(tree, h, TVGN_CHILD)) SendMessageA(tree, TVM_DELETEITEM, 0, LPARAM(c));
  if (TFolder* f = FolderOf(tree, r, h)) f->Loaded = false;
}

// Compares paths as exact text and sees just the children already in the tree, so callers run Load
// on the parent first.
HTREEITEM FindChild(HWND tree, TBrowseRun* r, HTREEITEM parent, const std::string& path) {
  for (HTREEITEM c = Child(tree, parent, TVGN_CHILD); c; c = Child(tree, c, TVGN_NEXT))
    if (TFolder* f = FolderOf(tree, r, c); f && f->Path == path) return c;
  return nullptr;
}

// Opens the tree down to a folder and selects it; false when it is not a folder under the tree.
bool SelectPath(HWND dlg, TBrowseRun* r, const std::string& target) {
  HWND tree = Tree(dlg);
  std::error_code ec;
  if (!fs::is_directory(target, ec)) return false;
  // Links and ".." are resolved first because the search below compares paths as text.
  fs::path c = fs::weakly_canonical(target, ec);
  std::string path = ec ? target : c.string();
  // the top item that holds the folder most closely
  HTREEITEM best = nullptr;
  size_t bestLen = 0;
  for (HTREEITEM t = Child(tree, nullptr, TVGN_ROOT); t; t = Child(tree, t, TVGN_NEXT)) {
    const std::string& p = FolderOf(tree, r, t)->Path;
    // The added slash keeps "/home/us" from claiming "/home/user". The root already ends in one,
    // and "//" would match nothing.
    bool holds = path == p || (path.rfind(p == "/" ? p : p + "/", 0) == 0);
    // With "/" and "/home/user" both on top, "/home/user/docs" goes under the second, as its
    // length 10 beats 1.
    if (holds && (!best || p.size() > bestLen)) {
      best = t;
      bestLen = p.size();
    }
  }
  if (!best) return false;
  HTREEITEM at = best;
  // A copy, because Load and Insert in the loop below can move the records.
  std::string here = FolderOf(tree, r, at)->Path;
  // "/home/user/docs/a" under "/home/user" leaves "docs/a", so the loop takes two steps. When the
  // target is the top item itself the remainder is ".", which is skipped, and that item is
  // selected.
  fs::path rest = fs::path(path).lexically_relative(here);
  for (const auto& part : rest) {
    if (part == "." || part.empty()) continue;
    Load(tree, r, at);
    std::string next = (fs::path(here) / part).string();
    HTREEITEM c = FindChild(tree, r, at, next);
    if (!c) {
      // a hidden folder asked for by name is shown all the same
      c = Insert(tree, r, at, next, part.string());
      SetHasChildren(tree, at, true);
    }
    // Done once the child is in the tree, so there is something to open even for a folder whose
    // sole child is hidden.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(at));
    at = c;
    here = next;
  }
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(at));
  SendMessageA(tree, TVM_ENSUREVISIBLE, 0, LPARAM(at));
  return true;
}

std::string SelectedPath(HWND dlg, TBrowseRun* r) {
  HWND tree = Tree(dlg);
  HTREEITEM h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  TFolder* f = FolderOf(tree, r, h);
  return f ? f->Path : std::string();
}

void Callback(HWND dlg, TBrowseRun* r, UINT msg, LPARAM l) {
  if (r->Bi->lpfn) r->Bi->lpfn(dlg, msg, l, r->Bi->lParam);
}

// Brings the path field, the new-folder button and the caller's callback in line with the selected
// folder. With nothing selected the field is emptied, the button disabled and the callback given a
// null item.
void SelectionChanged(HWND dlg, TBrowseRun* r) {
  std::string p = SelectedPath(dlg, r);
  if (GetDlgItem(dlg, IDC_BFF_EDIT)) SetDlgItemTextA(dlg, IDC_BFF_EDIT, p.c_str());
  EnableWindow(GetDlgItem(dlg, IDC_BFF_NEWFOLDER), !p.empty());
  r->SelChangeSent = true;
  // The item lives just for the length of the callback, which must copy the path if it wants to
  // keep it.
  LPITEMIDLIST item = p.empty() ? nullptr : MakeItem(p);
  Callback(dlg, r, BFFM_SELCHANGED, LPARAM(item));
  ILFree(item);
}

void NewFolder(HWND dlg, TBrowseRun* r) {
  HWND tree = Tree(dlg);
  HTREEITEM h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  TFolder* f = FolderOf(tree, r, h);
  if (!f) return;
  // Copied because Load below adds records and may move the one f points to.
  std::string parent = f->Path;
  std::error_code ec;
  std::string path;
  // Tries the plain name, then "(2)", "(3)" and so on up to "(9999)", and stops at the first free
  // one.
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? "Новая папка" : "Новая папка (" + std::to_string(n) + ")";
    path = (fs::path(parent) / name).string();
    // The status is taken without following links, so a link that leads nowhere still counts as a
    // taken name.
    if (!fs::exists(fs::symlink_status(path, ec))) break;
  }
  if (!fs::create_directory(path, ec)) {
    std::string caption = WindowText(dlg);
    MessageBoxA(dlg, ("Не удалось создать папку в «" + parent + "»:\n" + ec.message()).c_str(), caption.c_str(),
                MB_OK | MB_ICONWARNING);
    return;
  }
  // Load does nothing for a folder already marked as read, so the mark must be cleared for the new
  // folder to appear.
  Unload(tree, r, h);
  Load(tree, r, h);
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(h));
  SetFocus(tree);
  if (HTREEITEM c = FindChild(tree, r, h, path)) {
    // Must be set before the label edit starts, since Rename ignores folders without it. The mark
    // sits on the record: when the parent is read again, the folder gets a new record without it.
    FolderOf(tree, r, c)->Renamable = true;
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(c));
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, LPARAM(c));
    // the user names it at once
    SendMessageA(tree, TVM_EDITLABELA, 0, LPARAM(c));
  }
}

// A label typed over a folder the dialog made: the folder is renamed on disk first.
void Rename(HWND dlg, TBrowseRun* r, const NMTVDISPINFOA* di) {
  HWND tree = Tree(dlg);
  if (!di->item.pszText || !di->item.hItem) return;  // cancelled, or the item is gone
  TFolder* f = FolderOf(tree, r, di->item.hItem);
  if (!f || !f->Renamable) return;
  std::string name = di->item.pszText;
  fs::path from(f->Path);
  if (name == from.filename().string()) return;
  std::string caption = WindowText(dlg);
  std::error_code ec;
  fs::path to = from.parent_path() / name;
  // These names would not give a new folder directly inside the same parent, so they are refused
  // before the disk is touched.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    ec = std::make_error_code(std::errc::invalid_argument);
  } else if (fs::exists(fs::symlink_status(to, ec))) {
    // Checked beforehand because a rename can silently replace an existing empty folder.
    ec = std::make_error_code(std::errc::file_exists);
  } else {
    // For a free name the look-up above may leave a not-found code in ec, which here is the good
    // case and not an error.
    ec.clear();
    fs::rename(from, to, ec);
  }
  if (ec) {
    MessageBoxA(dlg, ("Не удалось переименовать папку «" + from.filename().string() + "» в «" + name + "»:\n" + ec.message()).c_str(),
                caption.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // The children's records hold paths under the old name. Dropping them makes the next expansion
  // read them again under the new one.
  Unload(tree, r, di->item.hItem);
  f = FolderOf(tree, r, di->item.hItem);
  f->Path = to.string();
  // BrowseNotify answers FALSE to the end of a label edit, which tells the tree to discard the
  // typed text, so the new label is set here, after the disk rename has succeeded.
  TVITEMA it;
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = di->item.hItem;
  it.pszText = const_cast<LPSTR>(name.c_str());
  SendMessageA(tree, TVM_SETITEMA, 0, LPARAM(&it));
  // A rename leaves the same item selected and so brings no selection note; the field and the
  // callback must be told of the new path here.
  if (reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) == di->item.hItem)
    SelectionChanged(dlg, r);
}

// The answer on OK: the path typed in the field (absolute, or under the selected folder) or the
// selected folder. False, after telling the user, when the typed path names no folder.
bool Accept(HWND dlg, TBrowseRun* r) {
  std::string sel = SelectedPath(dlg, r);
  std::string chosen = sel;
  if (GetDlgItem(dlg, IDC_BFF_EDIT)) {
    std::string typed = WindowText(GetDlgItem(dlg, IDC_BFF_EDIT));
    // For a field of nothing but spaces the search finds no position and the whole text is erased.
    typed.erase(0, typed.find_first_not_of(' '));
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    // SelectionChanged copies the selected path into the field, so equal text means the user typed
    // nothing of their own.
    if (!typed.empty() && typed != sel) {
      fs::path p(typed);
      // "~/docs" becomes the home folder plus "/docs", while "~docs" is an ordinary relative name.
      // A relative path goes under the selected folder, or under the home folder when none is
      // selected.
      if (typed[0] == '~' && (typed.size() == 1 || typed[1] == '/')) p = fs::path(UserHomeFolder() + typed.substr(1));
      else if (p.is_relative()) p = fs::path(sel.empty() ? UserHomeFolder() : sel) / p;
      std::error_code ec;
      if (!fs::is_directory(p, ec)) {
        std::string caption = WindowText(dlg);
        MessageBoxA(dlg, ("Папка не найдена:\n" + p.string()).c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        HWND e = GetDlgItem(dlg, IDC_BFF_EDIT);
        SetFocus(e);
        // Selects the whole text, so that typing replaces the wrong path.
        SendMessageA(e, EM_SETSEL, 0, -1);
        return false;
      }
      fs::path c = fs::weakly_canonical(p, ec);
      chosen = ec ? p.string() : c.string();
    }
  }
  // Nothing typed and nothing selected: the dialog stays open without a message.
  if (chosen.empty()) return false;
  r->Result = chosen;
  return true;
}

INT_PTR BrowseInit(HWND h, TBrowseRun* r) {
  // Set before the tree is touched, because BrowseProc looks the run up here for the notes that
  // filling the tree sends.
  SetPropA(h, "browsedlg", r);
  HWND tree = Tree(h);
  r->Initializing = true;
  if (const char* root = ItemPath(r->Bi->pidlRoot)) {
    HTREEITEM top = Insert(tree, r, nullptr, root, DisplayName(root));
    Load(tree, r, top);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(top));
  } else {
    for (const TPlace& p : UserPlaces()) Insert(tree, r, nullptr, p.Path, DisplayName(p.Path));
  }
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(Child(tree, nullptr, TVGN_ROOT)));
  r->Initializing = false;
  r->SelChangeSent = false;
  // The tree is filled and Initializing is off by now, so the callback can answer with
  // BFFM_SETSELECTIONA and have that selection reported.
  Callback(h, r, BFFM_INITIALIZED, 0);
  // the first selection is reported unless the callback already moved it
  if (!r->SelChangeSent) SelectionChanged(h, r);
  SetFocus(tree);
  // FALSE tells the dialog manager that the focus was already set and must be left on the tree.
  return FALSE;
}

// BFFM_SETSELECTIONA: a path (w set) or an item list.
INT_PTR BrowseSetSelection(HWND h, TBrowseRun* r, WPARAM w, LPARAM l) {
  // The property does not exist before BrowseInit has run.
  if (!r) return FALSE;
  const char* p = w ? reinterpret_cast<const char*>(l) : ItemPath(reinterpret_cast<LPCITEMIDLIST>(l));
  return p && SelectPath(h, r, p);
}

INT_PTR BrowseSetStatus(HWND h, LPARAM l) {
  if (HWND s = GetDlgItem(h, IDC_BFF_STATUS)) SetWindowTextA(s, l ? reinterpret_cast<LPCSTR>(l) : "");
  return TRUE;
}

// The folder tree's notes: expanding loads the subfolders, a new selection is reported, a label
// edit renames the folder.
INT_PTR BrowseNotify(HWND h, TBrowseRun* r, LPARAM l) {
  if (!r) return FALSE;
  auto* nm = reinterpret_cast<NMHDR*>(l);
  if (nm->idFrom != UINT_PTR(IDC_BFF_TREE)) return FALSE;
  auto* tv = reinterpret_cast<NMTREEVIEWA*>(l);
  if (nm->code == TVN_ITEMEXPANDINGA && tv->action == TVE_EXPAND) Load(nm->hwndFrom, r, tv->itemNew.hItem);
  else if (nm->code == TVN_SELCHANGEDA && !r->Initializing) SelectionChanged(h, r);
  else if (nm->code == TVN_ENDLABELEDITA) Rename(h, r, reinterpret_cast<NMTVDISPINFOA*>(l));
  return FALSE;
}

INT_PTR BrowseCommand(HWND h, TBrowseRun* r, WPARAM w) {
  if (!r) return FALSE;
  int id = LOWORD(w), code = HIWORD(w);
  if (code != BN_CLICKED) return FALSE;
  if (id == IDOK) {
    // An IDOK command can also come from the Enter key, so the state set by BFFM_ENABLEOK is
    // checked here. When Accept refuses, the dialog stays open.
    if (IsWindowEnabled(GetDlgItem(h, IDOK)) && Accept(h, r)) EndDialog(h, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(h, IDCANCEL);
    return TRUE;
  }
  if (id == IDC_BFF_NEWFOLDER) {
    NewFolder(h, r);
    return TRUE;
  }
  return FALSE;
}

INT_PTR BrowseProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* r = reinterpret_cast<TBrowseRun*>(GetPropA(h, "browsedlg"));
  switch (msg) {
    case WM_INITDIALOG: return BrowseInit(h, reinterpret_cast<TBrowseRun*>(l));
    case WM_NCDESTROY: RemovePropA(h, "browsedlg"); return FALSE;
    case BFFM_SETSELECTIONA: return BrowseSetSelection(h, r, w, l);
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(h, IDOK), l != 0); return TRUE;
    case BFFM_SETSTATUSTEXTA: return BrowseSetStatus(h, l);
    case WM_NOTIFY: return BrowseNotify(h, r, l);
    case WM_COMMAND: return BrowseCommand(h, r, w);
  }
  return FALSE;
}

// y runs down the dialog and parts not asked for take no room. With no title, status line or
// field, the tree is at 10, the buttons at 280 and the height is 316.
TDialogTemplate BrowseTemplate(const BROWSEINFOA* bi) {
  TDialogTemplate t;
  t.Caption = "Обзор папок";
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.Width = 360;
  int y = 10;
  if (bi->lpszTitle && *bi->lpszTitle) {
    t.Add("STATIC", bi->lpszTitle, IDC_BFF_TITLE, SS_LEFT | SS_NOPREFIX, 12, y, 336, 32);
    y += 38;
  }
  if (bi->ulFlags & BIF_STATUSTEXT) {
    t.Add("STATIC", "", IDC_BFF_STATUS, SS_LEFT | SS_NOPREFIX, 12, y, 336, 16);
    y += 22;
  }
  t.Add("SysTreeView32", "", IDC_BFF_TREE,
       TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP, 12, y, 336, 260,
       WS_EX_CLIENTEDGE);
  y += 270;
  if (bi->ulFlags & BIF_EDITBOX) {
    t.Add("STATIC", "&Папка:", -1, SS_LEFT, 12, y + 4, 56, 16);
    t.Add("EDIT", "", IDC_BFF_EDIT, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 70, y, 278, 22, WS_EX_CLIENTEDGE);
    y += 32;
  }
  // The button needs the new dialog style and can still be turned off by its own flag. It shares
  // the row with OK and Cancel, so y does not move.
  if ((bi->ulFlags & BIF_NEWDIALOGSTYLE) && !(bi->ulFlags & BIF_NONEWFOLDERBUTTON))
    t.Add("BUTTON", "&Создать папку", IDC_BFF_NEWFOLDER, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 12, y, 120, 26);
  t.Add("BUTTON", "ОК", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 178, y, 80, 26);
  t.Add("BUTTON", "Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 268, y, 80, 26);
  t.Height = y + 36;
  return t;
}

}  // namespace
}  // namespace ctl

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* bi) {
  using namespace ctl;
  if (!bi) return nullptr;
  TBrowseRun run;
  run.Bi = bi;
  if (bi->pidlRoot) {
    std::error_code ec;
    const char* root = ItemPath(bi->pidlRoot);
    // A root that is not one of our items, or no longer a folder, ends the call before a dialog is
    // shown.
    if (!root || !fs::is_directory(root, ec)) return nullptr;
  }
  INT_PTR res = DialogBoxIndirectParamA(nullptr, BrowseTemplate(bi), bi->hwndOwner, &BrowseProc, LPARAM(&run));
  if (res != IDOK || run.Result.empty()) return nullptr;
  if (bi->pszDisplayName) {
    std::string name = DisplayName(run.Result);
    // The caller's buffer is taken to hold MAX_PATH bytes, one of them for the terminator. This
    // shortens just the display name; the returned item keeps the full path.
    if (name.size() >= size_t(MAX_PATH)) name = name.substr(0, FloorChar(name, MAX_PATH - 1));
    std::memcpy(bi->pszDisplayName, name.c_str(), name.size() + 1);
  }
  // The caller owns the returned item and must free it.
  return MakeItem(run.Result);
}
