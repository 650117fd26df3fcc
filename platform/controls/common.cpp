// Plumbing shared by the control classes, and their registration.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/controls/internal.h"
#include "platform/core/codepage.h"

namespace ctl {

// Packs the control's id into the low word of wParam and the code into the high word, so only the
// low 16 bits of either reach the parent. SendMessageA returns only after the parent has handled
// it, so the parent's handler runs in the middle of the caller's work. A window without a parent
// notifies nobody.
void Notify(HWND h, UINT code) {
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(IdOf(h)), WORD(code)), LPARAM(h));
}

// n may be the header at the front of a larger notification struct, such as NMUPDOWN; the parent
// casts the pointer back, so the header must stay the first member. Without a parent the answer is
// 0, the same as a parent that does not object.
LRESULT SendNotify(HWND h, NMHDR* n, UINT code) {
  n->hwndFrom = h;
  n->idFrom = UINT_PTR(IdOf(h));
  n->code = code;
  HWND parent = GetParent(h);
  return parent ? SendMessageA(parent, WM_NOTIFY, n->idFrom, LPARAM(n)) : 0;
}

// A non-zero answer from the parent is taken as the brush, and the text and background colours the
// parent set in dc are left alone. The fallback brushes belong to the system, so callers must not
// delete what they get here.
HBRUSH CtlColor(HWND h, HDC dc, UINT msg) {
  HWND parent = GetParent(h);
  LRESULT r = parent ? SendMessageA(parent, msg, WPARAM(dc), LPARAM(h)) : 0;
  if (r) return reinterpret_cast<HBRUSH>(r);
  if (msg == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

namespace {
std::unordered_map<HWND, HFONT>& Fonts() {
  static std::unordered_map<HWND, HFONT> m;
  return m;
}
}  // namespace

// True means the message is finished and *result is its answer; false leaves *result untouched.
// WM_GETFONT reports only what WM_SETFONT stored, so it can answer 0 while FontOf still supplies a
// font to draw with.
bool HandleFont(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_SETFONT) {
    Fonts()[h] = reinterpret_cast<HFONT>(w);
    if (LOWORD(l)) InvalidateRect(h, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (msg == WM_GETFONT) {
    auto it = Fonts().find(h);
    *result = it == Fonts().end() ? 0 : LRESULT(it->second);
    return true;
  }
  return false;
}

HFONT FontOf(HWND h) {
  auto it = Fonts().find(h);
  // A stored null font counts as none: WM_SETFONT with 0 goes back to the default.
  if (it != Fonts().end() && it->second) return it->second;
  return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}
// Forgets the entry without deleting the font. If it stayed, a later window given the same handle
// value would start with the old font.
void DropFont(HWND h) { Fonts().erase(h); }

int LineHeight(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // If the metrics call fails, the zeroed struct gives height 0 and 13 is used, so the result is
  // always positive.
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(HDC dc, const std::string& s, size_t from, size_t count) {
  if (from >= s.size()) return 0;
  // Counts are bytes: with 5 bytes, from 3 and count 10, only 2 are measured.
  count = std::min(count, s.size() - from);
  if (!count) return 0;
  SIZE sz{};
  GetTextExtentPoint32A(dc, s.data() + from, int(count), &sz);
  return sz.cx;
}

std::string WindowText(HWND h) {
  int n = GetWindowTextLengthA(h);
  std::string s(size_t(n) + 1, '\0');
  int got = GetWindowTextA(h, s.data(), n + 1);
  // The buffer had one extra byte for the terminator; this trims to what was really copied.
  s.resize(size_t(std::max(got, 0)));
  return s;
}

// size includes the terminator, and a cut never splits a character. Two Cyrillic letters (4 bytes)
// with size 4: n starts at 3, FloorChar moves it back to 2, and one letter plus the terminator is
// written.
LRESULT CopyOut(const std::string& s, WPARAM size, LPARAM buf) {
  char* out = reinterpret_cast<char*>(buf);
  if (!out || size == 0) return 0;
  size_t n = std::min(s.size(), size_t(size) - 1);
  n = FloorChar(s, n);
  memcpy(out, s.data(), n);
  out[n] = 0;
  return LRESULT(n);
}

// Bytes of the form 10xxxxxx continue a character and are skipped. Below the end the result always
// grows by at least one, which is what ends the loops built on it.
size_t NextChar(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}
size_t PrevChar(const std::string& s, size_t i) {
  if (i == 0) return 0;
  i = std::min(i, s.size());
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}
// Unlike PrevChar, a position already on a character boundary stays where it is.
size_t FloorChar(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

std::string EncodeUtf8(char32_t c) {
  std::string o;
  AppendUtf8(o, c);
  return o;
}

namespace {
// Needs i < s.size(). The lead byte supplies the top bits and each following byte six more: D0 AF
// gives 0x10, then 0x10 << 6 | 0x2F = 0x42F.
char32_t Decode(const std::string& s, size_t i, size_t* next) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = NextChar(s, i);
  *next = n;
  if (c < 0x80) return c;
  char32_t v = c < 0xE0 ? (c & 0x1F) : c < 0xF0 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = i + 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return v;
}
}  // namespace

// Covers ASCII and the Cyrillic block 0x430 to 0x45F, whose second part lies 0x50 from its
// capitals: 0x451 becomes 0x401. Other letters pass unchanged.
char32_t ToUpperChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}
char32_t ToLowerChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

std::string MapCase(const std::string& s, bool upper) {
  std::string o;
  for (size_t i = 0; i < s.size();) {
    size_t n;
    char32_t c = Decode(s, i, &n);
    o += EncodeUtf8(upper ? ToUpperChar(c) : ToLowerChar(c));
    i = n;
  }
  return o;
}

namespace {
// Sort key of a character: Ё sits right after Е, as the alphabet has it.
uint64_t Key(char32_t c) {
  c = ToLowerChar(c);
  if (c == 0x451) return uint64_t(0x435) * 2 + 1;
  // Doubling leaves a free odd key between neighbours: 0x435 gives 0x86A, 0x451 gets 0x86B and
  // 0x436 gives 0x86C.
  return uint64_t(c) * 2;
}
}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t ni, nj;
    uint64_t ka = Key(Decode(a, i, &ni)), kb = Key(Decode(b, j, &nj));
    if (ka != kb) return ka < kb ? -1 : 1;
    i = ni;
    j = nj;
  }
  // All shared characters were equal, so the shorter string sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (prefix.empty()) return true;
  std::string ls = MapCase(s, false), lp = MapCase(prefix, false);
  return ls.compare(0, lp.size(), lp) == 0;
}

// Ch is one typed character, and Look returns a row or a negative number. With row 4 current, "a"
// looks from row 5; a quick "b" looks for "ab" from row 4 itself; a quick second "a" instead looks
// for "a" from the row after the current one.
int FindTypedRow(TTypeToFind& State, const std::string& Ch, int Current,
                 const std::function<int(const std::string& Text, int From)>& Look) {
  const DWORD now = GetMessageTime();
  // Unsigned subtraction keeps the elapsed time right when the clock wraps.
  if (now - State.Time > TypeToFindPause) State.Search.clear();
  State.Time = now;
  bool repeat = !State.Search.empty();
  // Stays a repeat only while every character held equals Ch: "aa" then "a" repeats, "ab" then "a"
  // does not.
  for (size_t i = 0; i < State.Search.size(); i = NextChar(State.Search, i))
    if (State.Search.compare(i, Ch.size(), Ch) != 0) repeat = false;
  // Must be read before Ch is appended, after which Search is no longer empty.
  const bool fresh = State.Search.empty();
  State.Search += Ch;
  // a longer text may still match the chosen row; a new or repeated one moves on from it
  int hit = repeat ? Look(Ch, Current + 1) : Look(State.Search, fresh ? Current + 1 : std::max(Current, 0));
  if (hit < 0 && !fresh && !repeat) {
    // nothing goes on with the longer text: the character starts a new search
    State.Search = Ch;
    hit = Look(Ch, Current + 1);
  }
  return hit;
}

void DrawStockIcon(HDC dc, int x, int y, uintptr_t idi) {
  COLORREF fill = idi == IDI_HAND_ ? RGB(200, 30, 30) : idi == IDI_EXCLAMATION_ ? RGB(240, 190, 20) : RGB(40, 90, 200);
  HBRUSH b = CreateSolidBrush(fill);
  HPEN p = CreatePen(PS_SOLID, 1, fill);
  HGDIOBJ ob = SelectObject(dc, ToObj(b));
  HGDIOBJ op = SelectObject(dc, ToObj(p));
  if (idi == IDI_EXCLAMATION_) {
    POINT tri[3] = {{x + 16, y + 1}, {x + 31, y + 30}, {x + 1, y + 30}};
    Polygon(dc, tri, 3);
  } else {
    Ellipse(dc, x + 1, y + 1, x + 31, y + 31);
  }
  // The old objects go back first, because a brush or pen must not be deleted while selected in a
  // device context.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
  const char* glyph = idi == IDI_HAND_ ? "×" : idi == IDI_QUESTION_ ? "?" : idi == IDI_EXCLAMATION_ ? "!" : "i";
  HFONT f = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ of = SelectObject(dc, ToObj(f));
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF tc = SetTextColor(dc, idi == IDI_EXCLAMATION_ ? RGB(0, 0, 0) : RGB(255, 255, 255));
  // Starting 4 pixels lower moves the centred mark down 2, towards the wider part of the triangle.
  RECT r{x, y + (idi == IDI_EXCLAMATION_ ? 4 : 0), x + 32, y + 32};
  DrawTextA(dc, glyph, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, tc);
  SetBkMode(dc, mode);
  SelectObject(dc, of);
  DeleteObject(f);
}

}  // namespace ctl

void RegisterControlClasses() {
  static std::once_flag once;
  // Threads arriving during the first call wait here until all the classes are registered.
  std::call_once(once, [] {
    struct {
      const char* Name;
      WNDPROC Proc;
      UINT Style;
      UINT_PTR Cursor;
    } classes[] = {
        {"BUTTON", &ctl::ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"STATIC", &ctl::StaticProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"EDIT", &ctl::EditProc, CS_DBLCLKS, IDC_IBEAM},
        {"LISTBOX", &ctl::ListBoxProc, CS_DBLCLKS, IDC_ARROW},
        {"ComboLBox", &ctl::ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
        {"COMBOBOX", &ctl::ComboProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"SCROLLBAR", &ctl::ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"msctls_progress32", &ctl::ProgressProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"msctls_updown32", &ctl::UpDownProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"#32770", &ctl::DialogProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
        {"SysTabControl32", &ctl::TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"SysListView32", &ctl::ListViewProc, CS_DBLCLKS, IDC_ARROW},
        {"SysHeader32", &ctl::HeaderProc, CS_DBLCLKS, IDC_ARROW},
        {"SysTreeView32", &ctl::TreeProc, CS_DBLCLKS, IDC_ARROW},
        {"msctls_trackbar32", &ctl::TrackProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"msctls_statusbar32", &ctl::StatusProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"ToolbarWindow32", &ctl::ToolbarProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"ComboBoxEx32", &ctl::ComboExProc, CS_DBLCLKS, IDC_ARROW},
        {"SysDateTimePick32", &ctl::DateTimeProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"SysMonthCal32", &ctl::MonthCalProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
    };
    for (auto& c : classes) {
      WNDCLASSA wc;
      wc.style = c.Style | CS_GLOBALCLASS;
      wc.lpfnWndProc = c.Proc;
      wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(c.Cursor));
      // A system colour used as a class brush is passed as its index plus one. The other classes
      // get no brush, so erasing their background is left to their own procedures.
      wc.hbrBackground = std::strcmp(c.Name, "#32770") == 0
                             ? reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1))
                             : nullptr;
      wc.lpszClassName = c.Name;
      RegisterClassA(&wc);
    }
  });
}

namespace ctl {
namespace {
// Each thread has its own code, so a dialog on one thread does not disturb another's.
thread_local DWORD t_dialogError = 0;
}
// The struct lives on the stack, which works because SendMessageA returns only after the parent
// has drawn. The parent must not keep the pointer.
void SendDrawItem(HWND h, UINT type, UINT item, UINT state, HDC dc, const RECT& rc, ULONG_PTR data) {
  HWND parent = GetParent(h);
  if (!parent) return;
  DRAWITEMSTRUCT di{};
  di.CtlType = type;
  di.CtlID = UINT(IdOf(h));
  di.itemID = item;
  di.itemAction = ODA_DRAWENTIRE;
  di.itemState = state;
  di.hwndItem = h;
  di.hDC = dc;
  di.rcItem = rc;
  di.itemData = data;
  SendMessageA(parent, WM_DRAWITEM, WPARAM(di.CtlID), LPARAM(&di));
}
void SetDialogError(DWORD code) { t_dialogError = code; }
}  // namespace ctl

// Reading does not clear the code; it stays until the next SetDialogError on this thread.
DWORD CommDlgExtendedError() { return ctl::t_dialogError; }
