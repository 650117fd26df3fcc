// The file open and save dialogs: a folder line with an "up" button, the places (home, desktop,
// the user's folders, "/", mounted volumes), the folder's sub-folders and the files that match
// the chosen type in columns of name, size and date (a header click sorts), the file-name field,
// the type list and a switch for hidden files. Texts in Russian. A name typed with a wildcard
// filters the list; a folder name opens that folder. Each dialog (open or save, with its title
// and types) comes back in the folder where the user last chose a file with it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "platform/controls/filedialog.h"
#include "platform/controls/internal.h"
#include "platform/controls/specialfolders.h"

namespace fs = std::filesystem;

namespace ctl {
namespace {

struct TFilter {
  std::string Title;
  std::vector<std::string> Patterns;
};

struct TEntry {
  std::string Name;
  bool Folder = false;
  uintmax_t Size = 0;
  std::time_t Modified = 0;
};

enum TSortColumn { kByName = 0, kBySize = 1, kByDate = 2 };

// What a dialog remembers between runs: where the user last chose a file, given the initial
// folder the caller asked for then, and whether hidden files were shown.
struct TMemory {
  std::string Given;
  std::string Folder;
  bool ShowHidden = false;
};
std::map<std::string, TMemory>& Memories() {
  static std::map<std::string, TMemory> m;
  return m;
}

// The small pictures of the list and the places, drawn here: folder, file, home, desktop,
// the file system and a volume.
enum TIcon { kIconFolder, kIconFile, kIconHome, kIconDesktop, kIconRoot, kIconVolume, kIconCount };

class TFileIcons : public TImageListSource {
 public:
  int ImageWidth() const override { return 16; }
  int ImageHeight() const override { return 16; }
  int ImageCount() const override { return kIconCount; }
  void DrawImage(HDC dc, int index, int x, int y, bool) const override {
    auto box = [&](int l, int t, int r, int b, COLORREF fill, COLORREF line) {
      HBRUSH br = CreateSolidBrush(fill);
      HPEN pen = CreatePen(PS_SOLID, 1, line);
      HBRUSH ob = SelectObject(dc, br);
      HPEN op = SelectObject(dc, pen);
      Rectangle(dc, x + l, y + t, x + r, y + b);
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(br);
      DeleteObject(pen);
    };
    switch (index) {
      case kIconFolder:
        box(1, 3, 8, 6, RGB(236, 196, 92), RGB(160, 120, 30));
        box(1, 5, 15, 14, RGB(246, 210, 110), RGB(160, 120, 30));
        break;
      case kIconFile:
        box(3, 1, 13, 15, RGB(255, 255, 255), RGB(110, 110, 110));
        for (int ly = 5; ly <= 11; ly += 3) box(5, ly, 11, ly + 1, RGB(150, 170, 200), RGB(150, 170, 200));
        break;
      case kIconHome: {
        box(3, 7, 13, 15, RGB(250, 240, 220), RGB(120, 80, 40));
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(180, 50, 40));
        HPEN op = SelectObject(dc, pen);
        MoveToEx(dc, x + 1, y + 8, nullptr);
        LineTo(dc, x + 8, y + 2);
        LineTo(dc, x + 15, y + 8);
        SelectObject(dc, op);
        DeleteObject(pen);
        box(7, 10, 10, 15, RGB(120, 80, 40), RGB(120, 80, 40));
        break;
      }
      case kIconDesktop:
        box(1, 2, 15, 12, RGB(70, 130, 200), RGB(40, 40, 60));
        box(6, 12, 10, 15, RGB(90, 90, 100), RGB(40, 40, 60));
        break;
      case kIconRoot:
      case kIconVolume:
        box(1, 5, 15, 12, RGB(200, 200, 205), RGB(80, 80, 90));
        box(11, 8, 13, 10, index == kIconVolume ? RGB(60, 190, 80) : RGB(90, 90, 100),
            index == kIconVolume ? RGB(60, 190, 80) : RGB(90, 90, 100));
        break;
    }
  }
};

TFileIcons& Icons() {
  static TFileIcons icons;
  return icons;
}

struct TFileRun {
  OPENFILENAMEA* Ofn;
  bool Save;
  std::vector<TFilter> Filters;
  std::string MemoryKey;
  fs::path Folder;
  std::vector<TEntry> Entries;  // in the order shown
  std::vector<TPlace> Places;
  std::string Override;  // a wildcard typed into the name field
  std::string Result;
  TSortColumn Sort = kByName;
  bool Descending = false;
  bool ShowHidden = false;
  bool Following = false;  // the places list follows the folder: not the user's choice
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

// "0 байт", "900 байт", "1,5 КБ", "12 МБ": one decimal below ten units, with the Russian comma.
std::string SizeText(uintmax_t n) {
  static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
  if (n < 1024) return std::to_string(n) + " байт";
  double v = double(n);
  int u = -1;
  while (v >= 1024 && u < 3) {
    v /= 1024;
    ++u;
  }
  char buf[32];
  if (v < 10) {
    int tenths = int(v * 10 + 0.5);
    if (tenths < 100) {
      std::snprintf(buf, sizeof buf, "%d,%d %s", tenths / 10, tenths % 10, kUnits[u]);
      return buf;
    }
  }
  std::snprintf(buf, sizeof buf, "%.0f %s", v, kUnits[u]);
  return buf;
}

std::string DateText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M", &tm);
  return buf;
}

// The file clock converted exactly: going through both clocks' "now" (read one after the other)
// lands a file stamped on the minute in the minute before.
std::time_t ToTimeT(fs::file_time_type t) {
  return std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::to_sys(t)));
}

// Folders first, then by the chosen column (names break ties), either way round.
void SortEntries(TFileRun* r) {
  std::stable_sort(r->Entries.begin(), r->Entries.end(), [r](const TEntry& a, const TEntry& b) {
    if (a.Folder != b.Folder) return a.Folder;
    int c = 0;
    if (r->Sort == kBySize && !a.Folder) c = a.Size < b.Size ? -1 : a.Size > b.Size ? 1 : 0;
    if (r->Sort == kByDate) c = a.Modified < b.Modified ? -1 : a.Modified > b.Modified ? 1 : 0;
    if (c == 0) c = CompareNoCase(a.Name, b.Name);
    if (c == 0) c = a.Name.compare(b.Name);
    return r->Descending ? c > 0 : c < 0;
  });
}

void ShowSortArrow(HWND dlg, TFileRun* r) {
  HWND header = reinterpret_cast<HWND>(SendDlgItemMessageA(dlg, IDC_FD_LIST, LVM_GETHEADER, 0, 0));
  for (int c = 0; c < 3; ++c) {
    HDITEMA it;
    it.mask = HDI_FORMAT;
    SendMessageA(header, HDM_GETITEMA, WPARAM(c), LPARAM(&it));
    it.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == r->Sort) it.fmt |= r->Descending ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessageA(header, HDM_SETITEMA, WPARAM(c), LPARAM(&it));
  }
}

void SetItemState(HWND list, int i, UINT state, UINT mask) {
  LVITEMA it;
  it.state = state;
  it.stateMask = mask;
  SendMessageA(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&it));
}

// Shows the entries in their order, the one named Select chosen and in view.
void ShowEntries(HWND dlg, TFileRun* r, const std::string& select) {
  HWND list = GetDlgItem(dlg, IDC_FD_LIST);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  int chosen = -1;
  for (size_t i = 0; i < r->Entries.size(); ++i) {
    const TEntry& e = r->Entries[i];
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = int(i);
    it.pszText = const_cast<LPSTR>(e.Name.c_str());
    it.iImage = e.Folder ? kIconFolder : kIconFile;
    it.lParam = LPARAM(i);
    int at = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&it)));
    std::string size = e.Folder ? std::string() : SizeText(e.Size), date = DateText(e.Modified);
    LVITEMA sub;
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPSTR>(size.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(at), LPARAM(&sub));
    sub.iSubItem = 2;
    sub.pszText = const_cast<LPSTR>(date.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(at), LPARAM(&sub));
    if (!select.empty() && e.Name == select) chosen = at;
  }
  if (chosen >= 0) {
    SetItemState(list, chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(list, LVM_ENSUREVISIBLE, WPARAM(chosen), FALSE);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

const TEntry* EntryAt(HWND dlg, TFileRun* r, int item) {
  if (item < 0) return nullptr;
  LVITEMA it;
  it.mask = LVIF_PARAM;
  it.iItem = item;
  if (!SendDlgItemMessageA(dlg, IDC_FD_LIST, LVM_GETITEMA, 0, LPARAM(&it))) return nullptr;
  return it.lParam >= 0 && size_t(it.lParam) < r->Entries.size() ? &r->Entries[size_t(it.lParam)] : nullptr;
}

const TEntry* SelectedEntry(HWND dlg, TFileRun* r) {
  return EntryAt(dlg, r, int(SendDlgItemMessageA(dlg, IDC_FD_LIST, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)));
}

// The places list marks the place that is the folder shown, if one is.
void FollowPlaces(HWND dlg, TFileRun* r) {
  HWND places = GetDlgItem(dlg, IDC_FD_PLACES);
  r->Following = true;
  for (size_t i = 0; i < r->Places.size(); ++i) {
    bool here = r->Places[i].Path == r->Folder.string();
    SetItemState(places, int(i), here ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | (here ? LVIS_FOCUSED : 0));
  }
  r->Following = false;
}

// Reads a folder into the list; false, after telling the user, when it cannot be read.
bool Fill(HWND dlg, TFileRun* r, const fs::path& folder, const std::string& select) {
  std::vector<TEntry> entries;
  std::vector<std::string> patterns = CurrentPatterns(dlg, r);
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) {
    std::string caption = WindowText(dlg);
    MessageBoxA(dlg, ("Не удалось открыть папку:\n" + folder.string() + "\n" + ec.message()).c_str(), caption.c_str(),
                MB_OK | MB_ICONWARNING);
    return false;
  }
  for (; !ec && it != end; it.increment(ec)) {
    TEntry e;
    e.Name = it->path().filename().string();
    if (e.Name.empty() || (e.Name[0] == '.' && !r->ShowHidden)) continue;
    std::error_code e2;
    e.Folder = it->is_directory(e2);
    if (!e.Folder) {
      bool matches = false;
      for (const std::string& p : patterns) matches = matches || p == "*.*" || Match(p, e.Name);
      if (!matches) continue;
      e.Size = it->file_size(e2);
      if (e2) e.Size = 0;
    }
    auto when = it->last_write_time(e2);
    e.Modified = e2 ? 0 : ToTimeT(when);
    entries.push_back(std::move(e));
  }
  r->Folder = folder;
  r->Entries = std::move(entries);
  SortEntries(r);
  SetDlgItemTextA(dlg, IDC_FD_FOLDER, r->Folder.string().c_str());
  EnableWindow(GetDlgItem(dlg, IDC_FD_UP), r->Folder.has_parent_path() && r->Folder.parent_path() != r->Folder);
  ShowEntries(dlg, r, select);
  FollowPlaces(dlg, r);
  return true;
}

void Refill(HWND dlg, TFileRun* r) {
  const TEntry* sel = SelectedEntry(dlg, r);
  Fill(dlg, r, r->Folder, sel ? sel->Name : std::string());
}

bool OpenFolder(HWND dlg, TFileRun* r, const fs::path& p, const std::string& select = {}) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return Fill(dlg, r, ec ? p : c, select);
}

// Up to the parent folder, with the folder just left chosen in the list.
void GoUp(HWND dlg, TFileRun* r) {
  if (!r->Folder.has_parent_path() || r->Folder.parent_path() == r->Folder) return;
  OpenFolder(dlg, r, r->Folder.parent_path(), r->Folder.filename().string());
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
    Refill(dlg, r);
    return false;
  }
  fs::path p(name);
  if (name[0] == '~' && (name.size() == 1 || name[1] == '/')) p = fs::path(UserHomeFolder() + name.substr(1));
  if (p.is_relative()) p = r->Folder / p;
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    if (OpenFolder(dlg, r, p)) SetDlgItemTextA(dlg, IDC_FD_NAME, "");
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
  TMemory& m = Memories()[r->MemoryKey];
  m.Given = o->lpstrInitialDir ? o->lpstrInitialDir : "";
  m.Folder = p.parent_path().string();
  m.ShowHidden = r->ShowHidden;
  return true;
}

void SetHidden(HWND dlg, TFileRun* r, bool show) {
  r->ShowHidden = show;
  CheckDlgButton(dlg, IDC_FD_HIDDEN, show ? BST_CHECKED : BST_UNCHECKED);
  Refill(dlg, r);
}

// Keys the dialog answers wherever the focus is in its lists and name field: Alt+Up to the
// parent folder, Ctrl+H shows or hides hidden files, and in the lists Backspace goes up too.
LRESULT KeysProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(h, "filedlg.keys"));
  HWND dlg = GetParent(h);
  auto* r = reinterpret_cast<TFileRun*>(GetPropA(dlg, "filedlg"));
  if (r) {
    bool list = GetDlgCtrlID(h) != IDC_FD_NAME;
    if (msg == WM_SYSKEYDOWN && w == VK_UP) {
      GoUp(dlg, r);
      return 0;
    }
    if (msg == WM_KEYDOWN && w == VK_BACK && list) {
      GoUp(dlg, r);
      return 0;
    }
    if (msg == WM_KEYDOWN && w == 'H' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
      SetHidden(dlg, r, !r->ShowHidden);
      return 0;
    }
    // the Backspace and Ctrl+H taken above type nothing
    if (msg == WM_CHAR && w == '\b' && (list || GetKeyState(VK_CONTROL) < 0)) return 0;
  }
  if (msg == WM_NCDESTROY) RemovePropA(h, "filedlg.keys");
  return CallWindowProcA(old, h, msg, w, l);
}

void TakeKeys(HWND h) {
  SetPropA(h, "filedlg.keys", reinterpret_cast<HANDLE>(GetWindowLongPtrA(h, GWLP_WNDPROC)));
  SetWindowLongPtrA(h, GWLP_WNDPROC, LONG_PTR(&KeysProc));
}

void AddColumn(HWND list, int i, const char* text, int width, int fmt) {
  LVCOLUMNA c;
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  c.pszText = const_cast<LPSTR>(text);
  c.cx = width;
  c.fmt = fmt;
  SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&c));
}

void InitLists(HWND h, TFileRun* r) {
  HWND list = GetDlgItem(h, IDC_FD_LIST), places = GetDlgItem(h, IDC_FD_PLACES);
  RECT rc;
  GetClientRect(list, &rc);
  int dateWidth = 124, sizeWidth = 80;
  AddColumn(list, 0, "Имя", std::max(120, int(rc.right) - dateWidth - sizeWidth - GetSystemMetrics(SM_CXVSCROLL) - 4),
            LVCFMT_LEFT);
  AddColumn(list, 1, "Размер", sizeWidth, LVCFMT_RIGHT);
  AddColumn(list, 2, "Изменён", dateWidth, LVCFMT_LEFT);
  GetClientRect(places, &rc);
  AddColumn(places, 0, "Места", int(rc.right), LVCFMT_LEFT);
  for (HWND v : {list, places}) SendMessageA(v, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(&Icons()));
  for (size_t i = 0; i < r->Places.size(); ++i) {
    static const TIcon kKindIcon[] = {kIconHome, kIconDesktop, kIconFolder, kIconRoot, kIconVolume};
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = int(i);
    it.pszText = const_cast<LPSTR>(r->Places[i].Name.c_str());
    it.iImage = kKindIcon[int(r->Places[i].Kind)];
    SendMessageA(places, LVM_INSERTITEMA, 0, LPARAM(&it));
  }
  for (HWND k : {list, places, GetDlgItem(h, IDC_FD_NAME)}) TakeKeys(k);
}

INT_PTR OnNotify(HWND h, TFileRun* r, NMHDR* nm) {
  if (nm->idFrom == UINT_PTR(IDC_FD_PLACES)) {
    auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
    if (nm->code == LVN_ITEMCHANGED && !r->Following && (lv->uNewState & LVIS_SELECTED) &&
        !(lv->uOldState & LVIS_SELECTED) && lv->iItem >= 0 && size_t(lv->iItem) < r->Places.size() &&
        !OpenFolder(h, r, r->Places[size_t(lv->iItem)].Path))
      FollowPlaces(h, r);  // a place that cannot be read leaves the folder shown, and its mark
    return FALSE;
  }
  if (nm->idFrom != UINT_PTR(IDC_FD_LIST)) return FALSE;
  auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
  if (nm->code == LVN_COLUMNCLICK) {
    auto column = TSortColumn(std::clamp(lv->iSubItem, 0, 2));
    // a second click on the same column turns the order round
    r->Descending = column == r->Sort ? !r->Descending : false;
    r->Sort = column;
    const TEntry* sel = SelectedEntry(h, r);
    std::string keep = sel ? sel->Name : std::string();
    SortEntries(r);
    ShowEntries(h, r, keep);
    ShowSortArrow(h, r);
  } else if (nm->code == LVN_ITEMCHANGED && (lv->uNewState & LVIS_SELECTED) && !(lv->uOldState & LVIS_SELECTED)) {
    if (const TEntry* e = EntryAt(h, r, lv->iItem); e && !e->Folder) SetDlgItemTextA(h, IDC_FD_NAME, e->Name.c_str());
  } else if (nm->code == NM_DBLCLK) {
    // the list's click notifications carry no row: the click has chosen it
    const TEntry* e = SelectedEntry(h, r);
    if (!e) return FALSE;
    if (e->Folder) {
      OpenFolder(h, r, r->Folder / e->Name);
    } else {
      SetDlgItemTextA(h, IDC_FD_NAME, e->Name.c_str());
      if (Accept(h, r)) EndDialog(h, IDOK);
    }
  }
  return FALSE;
}

// Enter: a folder chosen in the list opens, a place chosen in the places opens, else the name
// field's text is the answer.
void OnOk(HWND h, TFileRun* r) {
  HWND focus = GetFocus();
  if (focus == GetDlgItem(h, IDC_FD_PLACES)) {
    int i = int(SendDlgItemMessageA(h, IDC_FD_PLACES, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (i >= 0 && size_t(i) < r->Places.size()) {
      OpenFolder(h, r, r->Places[size_t(i)].Path);
      return;
    }
  }
  const TEntry* e = SelectedEntry(h, r);
  if (e && e->Folder && (focus == GetDlgItem(h, IDC_FD_LIST) || WindowText(GetDlgItem(h, IDC_FD_NAME)).empty())) {
    OpenFolder(h, r, r->Folder / e->Name);
    return;
  }
  if (Accept(h, r)) EndDialog(h, IDOK);
}

// The types, the lists and the first folder (the home folder when the one asked for cannot be
// read); the name field takes the focus.
INT_PTR OnInitDialog(HWND h, TFileRun* r) {
  SetPropA(h, "filedlg", r);
  HWND types = GetDlgItem(h, IDC_FD_TYPES);
  for (auto& f : r->Filters) SendMessageA(types, CB_ADDSTRING, 0, LPARAM(f.Title.c_str()));
  int idx = int(r->Ofn->nFilterIndex) - 1;
  SendMessageA(types, CB_SETCURSEL, WPARAM(std::clamp(idx, 0, std::max(0, int(r->Filters.size()) - 1))), 0);
  CheckDlgButton(h, IDC_FD_HIDDEN, r->ShowHidden ? BST_CHECKED : BST_UNCHECKED);
  InitLists(h, r);
  if (!Fill(h, r, r->Folder, {})) Fill(h, r, fs::path(UserHomeFolder()), {});
  ShowSortArrow(h, r);
  HWND name = GetDlgItem(h, IDC_FD_NAME);
  SetFocus(name);
  SendMessageA(name, EM_SETSEL, 0, -1);
  return FALSE;
}

INT_PTR OnCommand(HWND h, TFileRun* r, int id, int code) {
  if (!r) return FALSE;
  if (code == BN_CLICKED && id == IDOK) OnOk(h, r);
  else if (code == BN_CLICKED && id == IDCANCEL) EndDialog(h, IDCANCEL);
  else if (code == BN_CLICKED && id == IDC_FD_UP) GoUp(h, r);
  else if (code == BN_CLICKED && id == IDC_FD_HIDDEN) SetHidden(h, r, IsDlgButtonChecked(h, IDC_FD_HIDDEN) == BST_CHECKED);
  else if (code == CBN_SELCHANGE && id == IDC_FD_TYPES) {
    r->Override.clear();
    Refill(h, r);
  } else
    return FALSE;
  return TRUE;
}

INT_PTR OnNcDestroy(HWND h) {
  RemovePropA(h, "filedlg");
  return FALSE;
}

INT_PTR FileProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* r = reinterpret_cast<TFileRun*>(GetPropA(h, "filedlg"));
  switch (msg) {
    case WM_INITDIALOG: return OnInitDialog(h, reinterpret_cast<TFileRun*>(l));
    case WM_NCDESTROY: return OnNcDestroy(h);
    case WM_NOTIFY: return r ? OnNotify(h, r, reinterpret_cast<NMHDR*>(l)) : FALSE;
    case WM_COMMAND: return OnCommand(h, r, LOWORD(w), HIWORD(w));
  }
  return FALSE;
}

TDialogTemplate FileTemplate(const OPENFILENAMEA* o, bool save, const std::string& initial) {
  TDialogTemplate t;
  t.Caption = o->lpstrTitle && *o->lpstrTitle ? o->lpstrTitle : save ? "Сохранить как" : "Открыть";
  t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.Width = 640;
  t.Height = 418;
  // the order is the Tab order: places, list, name, type, hidden files, the buttons
  t.Add("STATIC", "Папка:", -1, SS_LEFT, 12, 14, 60, 16);
  t.Add("EDIT", "", IDC_FD_FOLDER, ES_READONLY | ES_AUTOHSCROLL, 76, 10, 444, 22, WS_EX_CLIENTEDGE);
  t.Add("BUTTON", "Вверх", IDC_FD_UP, BS_PUSHBUTTON, 528, 9, 100, 24);
  t.Add("SysListView32", "", IDC_FD_PLACES,
        LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP, 12, 40, 156, 256,
        WS_EX_CLIENTEDGE);
  t.Add("SysListView32", "", IDC_FD_LIST, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP, 176,
        40, 452, 256, WS_EX_CLIENTEDGE);
  t.Add("STATIC", "&Имя файла:", -1, SS_LEFT, 12, 310, 96, 16);
  t.Add("EDIT", initial, IDC_FD_NAME, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 112, 306, 408, 22, WS_EX_CLIENTEDGE);
  t.Add("STATIC", "&Тип файлов:", -1, SS_LEFT, 12, 344, 96, 16);
  t.Add("COMBOBOX", "", IDC_FD_TYPES, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 112, 340, 408, 24);
  t.Add("BUTTON", "Показывать с&крытые файлы", IDC_FD_HIDDEN, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 112, 374, 300,
        20);
  t.Add("BUTTON", save ? "&Сохранить" : "&Открыть", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 528, 305, 100, 24);
  t.Add("BUTTON", "Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 528, 339, 100, 24);
  return t;
}

BOOL RunFileDialog(OPENFILENAMEA* o, bool save) {
  SetDialogError(0);
  if (!o || !o->lpstrFile || o->nMaxFile == 0) {
    SetDialogError(kDialogInitError);
    return FALSE;
  }
  TFileRun run{o, save, ParseFilters(o->lpstrFilter), {}, {}, {}, UserPlaces(), {}, {}};
  if (run.Filters.empty()) run.Filters.push_back({"Все файлы (*.*)", {"*"}});
  run.MemoryKey = std::string(save ? "S" : "O") + (o->lpstrTitle ? o->lpstrTitle : "") + '\n';
  for (const TFilter& f : run.Filters) run.MemoryKey += f.Title + '\n';
  std::string given = o->lpstrInitialDir ? o->lpstrInitialDir : "";
  std::string initial = o->lpstrFile;
  std::error_code ec;
  fs::path start = !given.empty() ? fs::path(given) : fs::current_path(ec);
  // the folder the user last chose a file in, unless the caller now asks for another one
  auto memory = Memories().find(run.MemoryKey);
  if (memory != Memories().end()) {
    run.ShowHidden = memory->second.ShowHidden;
    if (memory->second.Given == given && fs::is_directory(memory->second.Folder, ec)) start = memory->second.Folder;
  }
  fs::path init(initial);
  if (!initial.empty() && init.has_parent_path() && fs::is_directory(init.parent_path(), ec)) {
    start = init.parent_path();
    initial = init.filename().string();
  }
  if (!fs::is_directory(start, ec)) start = fs::current_path(ec);
  run.Folder = fs::weakly_canonical(start, ec);

  INT_PTR res = DialogBoxIndirectParamA(nullptr, FileTemplate(o, save, initial), o->hwndOwner, &FileProc, LPARAM(&run));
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
