// The file open and save dialogs: a folder line with an "up" button, the folder's sub-folders
// and the files that match the chosen type, the file-name field and the type list. Texts in
// Russian. A name typed with a wildcard filters the list; a folder name opens that folder.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/controls/internal.h"

namespace fs = std::filesystem;

namespace ctl {
namespace {

struct TFilter {
  std::string Title;
  std::vector<std::string> Patterns;
};

struct TFileRun {
  OPENFILENAMEA* Ofn;
  bool Save;
  std::vector<TFilter> Filters;
  fs::path Folder;
  std::vector<std::pair<bool, std::string>> Entries;  // (is folder, name)
  std::string Override;  // a wildcard typed into the name field
  std::string Result;
};

std::vector<TFilter> ParseFilters(LPCSTR f) {
  std::vector<TFilter> out;
  if (!f) return out;
  while (*f) {
    TFilter t;
    t.Title = f;
    f += t.Title.size() + 1;
    if (!*f) break;
    std::string pats = f;
    f += pats.size() + 1;
    size_t start = 0;
    while (start <= pats.size()) {
      size_t end = pats.find(';', start);
      if (end == std::string::npos) end = pats.size();
      std::string p = pats.substr(start, end - start);
      p.erase(0, p.find_first_not_of(' '));
      if (!p.empty()) t.Patterns.push_back(p);
      start = end + 1;
    }
    out.push_back(t);
  }
  return out;
}

// Case-insensitive wildcard match ('*' and '?', which stands for one letter, not one byte).
bool Match(const std::string& pat, const std::string& name) {
  auto letters = [](const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
      size_t n = std::max(NextChar(s, i), i + 1);
      out.push_back(s.substr(i, n - i));
      i = n;
    }
    return out;
  };
  std::vector<std::string> p = letters(MapCase(pat, false)), n = letters(MapCase(name, false));
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == "?" || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == "*") {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == "*") ++pi;
  return pi == p.size();
}

std::vector<std::string> CurrentPatterns(HWND dlg, TFileRun* r) {
  if (!r->Override.empty()) return {r->Override};
  int i = int(SendDlgItemMessageA(dlg, IDC_FD_TYPES, CB_GETCURSEL, 0, 0));
  if (i >= 0 && i < int(r->Filters.size())) return r->Filters[size_t(i)].Patterns;
  return {"*"};
}

void Fill(HWND dlg, TFileRun* r) {
  SetDlgItemTextA(dlg, IDC_FD_FOLDER, r->Folder.string().c_str());
  HWND list = GetDlgItem(dlg, IDC_FD_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  r->Entries.clear();
  std::vector<std::string> dirs, files;
  std::error_code ec;
  for (fs::directory_iterator it(r->Folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    if (it->is_directory(e2)) {
      dirs.push_back(name);
    } else {
      for (const std::string& p : CurrentPatterns(dlg, r))
        if (Match(p, name) || p == "*.*") {
          files.push_back(name);
          break;
        }
    }
  }
  auto byName = [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; };
  std::sort(dirs.begin(), dirs.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  for (auto& d : dirs) {
    r->Entries.push_back({true, d});
    SendMessageA(list, LB_ADDSTRING, 0, LPARAM(("[" + d + "]").c_str()));
  }
  for (auto& f : files) {
    r->Entries.push_back({false, f});
    SendMessageA(list, LB_ADDSTRING, 0, LPARAM(f.c_str()));
  }
}

void OpenFolder(HWND dlg, TFileRun* r, const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  r->Folder = ec ? p : c;
  Fill(dlg, r);
}

// The extension a saved name without one gets: that of the chosen file type when the type names
// one ("*.jpeg"), else the dialog's default extension.
std::string SaveExtension(HWND dlg, TFileRun* r) {
  int i = int(SendDlgItemMessageA(dlg, IDC_FD_TYPES, CB_GETCURSEL, 0, 0));
  if (i >= 0 && i < int(r->Filters.size()) && !r->Filters[size_t(i)].Patterns.empty()) {
    const std::string& first = r->Filters[size_t(i)].Patterns.front();
    if (first.rfind("*.", 0) == 0 && first.size() > 2 && first.find_first_of("*?", 2) == std::string::npos)
      return first.substr(2);
  }
  return r->Ofn->lpstrDefExt;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The name field's text taken as the user's answer; true when the dialog may close.
bool Accept(HWND dlg, TFileRun* r) {
  std::string name = WindowText(GetDlgItem(dlg, IDC_FD_NAME));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return false;
  if (HasWildcard(name)) {
    r->Override = name;
    Fill(dlg, r);
    return false;
  }
  fs::path p(name);
  if (p.is_relative()) p = r->Folder / p;
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    OpenFolder(dlg, r, p);
    SetDlgItemTextA(dlg, IDC_FD_NAME, "");
    return false;
  }
  OPENFILENAMEA* o = r->Ofn;
  if (r->Save && !p.has_extension() && o->lpstrDefExt && *o->lpstrDefExt) p += "." + SaveExtension(dlg, r);
  if (!r->Save && !fs::exists(p, ec) && !p.has_extension() && o->lpstrDefExt && *o->lpstrDefExt) {
    fs::path withExt = p;
    withExt += std::string(".") + o->lpstrDefExt;
    if (fs::exists(withExt, ec)) p = withExt;
  }
  std::string caption = WindowText(dlg);
  if (((o->Flags & OFN_PATHMUSTEXIST) || r->Save) && !fs::is_directory(p.parent_path(), ec)) {
    MessageBoxA(dlg, ("Путь не найден:\n" + p.parent_path().string()).c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!r->Save && (o->Flags & OFN_FILEMUSTEXIST) && !fs::exists(p, ec)) {
    MessageBoxA(dlg, ("Файл не найден:\n" + p.string() + "\nПроверьте правильность имени файла.").c_str(), caption.c_str(),
                MB_OK | MB_ICONWARNING);
    return false;
  }
  if (r->Save && (o->Flags & OFN_OVERWRITEPROMPT) && fs::exists(p, ec)) {
    std::string q = "Файл «" + p.filename().string() + "» уже существует.\nЗаменить его?";
    if (MessageBoxA(dlg, q.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return false;
  }
  r->Result = p.string();
  int type = int(SendDlgItemMessageA(dlg, IDC_FD_TYPES, CB_GETCURSEL, 0, 0));
  if (type >= 0) o->nFilterIndex = DWORD(type + 1);
  return true;
}

INT_PTR FileInit(HWND h, TFileRun* r) {
  SetPropA(h, "filedlg", r);
  HWND types = GetDlgItem(h, IDC_FD_TYPES);
  for (auto& f : r->Filters) SendMessageA(types, CB_ADDSTRING, 0, LPARAM(f.Title.c_str()));
  int idx = int(r->Ofn->nFilterIndex) - 1;
  SendMessageA(types, CB_SETCURSEL, WPARAM(std::clamp(idx, 0, std::max(0, int(r->Filters.size()) - 1))), 0);
  Fill(h, r);
  HWND name = GetDlgItem(h, IDC_FD_NAME);
  SetFocus(name);
  SendMessageA(name, EM_SETSEL, 0, -1);
  return FALSE;
}

void FileOk(HWND h, TFileRun* r) {
  // Enter on a folder chosen in the list opens it, as a double click does
  HWND list = GetDlgItem(h, IDC_FD_LIST);
  int i = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (i >= 0 && i < int(r->Entries.size()) && r->Entries[size_t(i)].first &&
      (GetFocus() == list || WindowText(GetDlgItem(h, IDC_FD_NAME)).empty())) {
    OpenFolder(h, r, r->Folder / r->Entries[size_t(i)].second);
    return;
  }
  if (Accept(h, r)) EndDialog(h, IDOK);
}

// A click in the list names the file; a double click opens a folder or takes the file.
void FileListNote(HWND h, TFileRun* r, int code) {
  int i = int(SendDlgItemMessageA(h, IDC_FD_LIST, LB_GETCURSEL, 0, 0));
  if (i < 0 || i >= int(r->Entries.size())) return;
  auto& e = r->Entries[size_t(i)];
  if (code == LBN_SELCHANGE) {
    if (!e.first) SetDlgItemTextA(h, IDC_FD_NAME, e.second.c_str());
  } else if (e.first) {
    OpenFolder(h, r, r->Folder / e.second);
  } else {
    SetDlgItemTextA(h, IDC_FD_NAME, e.second.c_str());
    if (Accept(h, r)) EndDialog(h, IDOK);
  }
}

INT_PTR FileCommand(HWND h, TFileRun* r, WPARAM w) {
  if (!r) return FALSE;
  int id = LOWORD(w), code = HIWORD(w);
  if (id == IDOK && code == BN_CLICKED) {
    FileOk(h, r);
    return TRUE;
  }
  if (id == IDCANCEL && code == BN_CLICKED) {
    EndDialog(h, IDCANCEL);
    return TRUE;
  }
  if (id == IDC_FD_UP && code == BN_CLICKED) {
    if (r->Folder.has_parent_path() && r->Folder.parent_path() != r->Folder) OpenFolder(h, r, r->Folder.parent_path());
    return TRUE;
  }
  if (id == IDC_FD_TYPES && code == CBN_SELCHANGE) {
    r->Override.clear();
    Fill(h, r);
    return TRUE;
  }
  if (id == IDC_FD_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    FileListNote(h, r, code);
    return TRUE;
  }
  return FALSE;
}

INT_PTR FileProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* r = reinterpret_cast<TFileRun*>(GetPropA(h, "filedlg"));
  switch (msg) {
    case WM_INITDIALOG: return FileInit(h, reinterpret_cast<TFileRun*>(l));
    case WM_NCDESTROY: RemovePropA(h, "filedlg"); return FALSE;
    case WM_COMMAND: return FileCommand(h, r, w);
  }
  return FALSE;
}

BOOL RunFileDialog(OPENFILENAMEA* o, bool save) {
  SetDialogError(0);
  if (!o || !o->lpstrFile || o->nMaxFile == 0) {
    SetDialogError(kDialogInitError);
    return FALSE;
  }
  TFileRun run{o, save, ParseFilters(o->lpstrFilter), {}, {}, {}, {}};
  if (run.Filters.empty()) run.Filters.push_back({"Все файлы (*.*)", {"*"}});
  std::string initial = o->lpstrFile;
  std::error_code ec;
  fs::path start = o->lpstrInitialDir && *o->lpstrInitialDir ? fs::path(o->lpstrInitialDir) : fs::current_path(ec);
  fs::path init(initial);
  if (!initial.empty() && init.has_parent_path() && fs::is_directory(init.parent_path(), ec)) {
    start = init.parent_path();
    initial = init.filename().string();
  }
  if (!fs::is_directory(start, ec)) start = fs::current_path(ec);
  run.Folder = fs::weakly_canonical(start, ec);

  TDialogTemplate t;
  t.Caption = o->lpstrTitle && *o->lpstrTitle ? o->lpstrTitle : save ? "Сохранить как" : "Открыть";
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.Width = 460;
  t.Height = 330;
  t.Add("STATIC", "Папка:", -1, SS_LEFT, 12, 14, 60, 16);
  t.Add("EDIT", "", IDC_FD_FOLDER, ES_READONLY | ES_AUTOHSCROLL, 76, 10, 290, 22, WS_EX_CLIENTEDGE);
  t.Add("BUTTON", "Вверх", IDC_FD_UP, BS_PUSHBUTTON | WS_TABSTOP, 372, 9, 76, 24);
  t.Add("LISTBOX", "", IDC_FD_LIST, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 12, 40, 436, 190,
       WS_EX_CLIENTEDGE);
  t.Add("STATIC", "&Имя файла:", -1, SS_LEFT, 12, 244, 90, 16);
  t.Add("EDIT", initial, IDC_FD_NAME, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 104, 240, 262, 22, WS_EX_CLIENTEDGE);
  t.Add("STATIC", "&Тип файлов:", -1, SS_LEFT, 12, 278, 90, 16);
  t.Add("COMBOBOX", "", IDC_FD_TYPES, CBS_DROPDOWNLIST | WS_TABSTOP, 104, 274, 262, 24);
  t.Add("BUTTON", save ? "&Сохранить" : "&Открыть", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 372, 239, 76, 24);
  t.Add("BUTTON", "Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 372, 273, 76, 24);
  INT_PTR res = DialogBoxIndirectParamA(nullptr, t, o->hwndOwner, &FileProc, LPARAM(&run));
  if (res != IDOK) return FALSE;
  if (run.Result.size() + 1 > o->nMaxFile) return FALSE;
  CopyOut(run.Result, o->nMaxFile, LPARAM(o->lpstrFile));
  fs::path p(run.Result);
  o->nFileOffset = WORD(run.Result.size() - p.filename().string().size());
  size_t dot = run.Result.rfind('.');
  o->nFileExtension = dot != std::string::npos && dot > o->nFileOffset ? WORD(dot + 1) : 0;
  if (o->lpstrFileTitle && o->nMaxFileTitle) CopyOut(p.filename().string(), o->nMaxFileTitle, LPARAM(o->lpstrFileTitle));
  return TRUE;
}

}  // namespace
}  // namespace ctl

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return ctl::RunFileDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return ctl::RunFileDialog(ofn, true); }
