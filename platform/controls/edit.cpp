// "EDIT": single- and multi-line text entry with caret, selection, clipboard and undo. Lines of
// a multi-line edit end with "\r\n" (a lone "\n" counts too); text does not wrap: the view
// scrolls sideways to keep the caret in sight.
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// Keeps the text of an edit window as one UTF-8 string in a TEditState, with the selection as two
// byte offsets into it. EditProc fetches that state and tries the font handling, WindowMessage and
// EditMessage in turn before the default procedure. Typing, pasting, deleting and EM_REPLACESEL
// meet in ReplaceSel, which applies the style rules and the limit, saves the undo copy, scrolls
// and notifies. Lines and pixel positions are not cached: they are worked out from the text
// whenever needed, so changed text needs only scrolling and a repaint.
constexpr size_t kNoLimit = 0x7FFFFFFE;
constexpr UINT EC_LEFTMARGIN = 1, EC_RIGHTMARGIN = 2;

struct TEditState {
  std::string Text;
  // Byte offsets that stay on character boundaries. Anchor is the fixed end of a selection and
  // Caret the moving one, so either may be the larger; equal values mean no selection.
  size_t Anchor = 0, Caret = 0;
  // Counted in characters, not bytes.
  size_t Limit = kNoLimit;
  // Zero shows the text itself.
  char32_t Password = 0;
  bool Modified = false;
  bool CanUndo = false;
  // One level only: the state before the last undoable change, or after an undo the state that it
  // replaced.
  std::string UndoText;
  size_t UndoAnchor = 0, UndoCaret = 0;
  int ScrollX = 0;
  int TopLine = 0;
  // Used only while FmtSet is true; otherwise FormatRect works the rectangle out from the client
  // area and the margins.
  RECT Fmt{};
  bool FmtSet = false;
  int MarginL = 2, MarginR = 2;
  bool Focus = false, Selecting = false;
  int GoalX = -1;  // kept while moving up and down
  bool WantsBar = false;  // WS_VSCROLL at creation: the bar comes and goes with the need
};
TStateMap<TEditState> g_editState;

// The bytes from End to the next line's Start are the line break. "ab\r\ncd" gives {0, 2} and {4,
// 6}.
struct TLine {
  size_t Start, End;  // End excludes the line break
};

bool Multi(HWND h) { return StyleOf(h) & ES_MULTILINE; }

// There is at least one line: empty text gives {0, 0}, and text ending in a break gets an empty
// last line.
std::vector<TLine> Lines(const std::string& t) {
  std::vector<TLine> out;
  size_t start = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n') {
      // A "\r" belongs to the break only if it lies in this line, hence the test against start.
      size_t end = (i > start && t[i - 1] == '\r') ? i - 1 : i;
      out.push_back({start, end});
      start = i + 1;
    }
  }
  out.push_back({start, t.size()});
  return out;
}

int LineOf(const std::vector<TLine>& lines, size_t pos) {
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (pos < lines[i + 1].Start) return int(i);
  return int(lines.size()) - 1;
}

// A device context with the control's font, for measuring outside painting.
class TMeasureDC {
 public:
  explicit TMeasureDC(HWND h) : FH(h), FDc(GetDC(h)) { FOld = SelectObject(FDc, ToObj(FontOf(h))); }
  ~TMeasureDC() {
    // The old font goes back before the context is released, as GetDC requires.
    SelectObject(FDc, FOld);
    ReleaseDC(FH, FDc);
  }
  HDC Dc() const { return FDc; }

 private:
  HWND FH;
  HDC FDc;
  HGDIOBJ FOld;
};

// Both offsets are expected on character boundaries.
size_t CharCount(const std::string& s, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; i = NextChar(s, i)) ++n;
  return n;
}

// What is shown: the text, or password characters in its place.
std::string Shown(TEditState* s, size_t from, size_t to) {
  if (!s->Password) return s->Text.substr(from, to - from);
  std::string pw = EncodeUtf8(s->Password), out;
  // One mark for each character rather than each byte, so the two-byte "Ж" shows as one; measuring
  // goes through here too and agrees with the painting.
  for (size_t n = CharCount(s->Text, from, to); n; --n) out += pw;
  return out;
}

// Distance from the start of the line, before scrolling and alignment are applied. The whole
// prefix is measured, not a sum of single characters.
int XOf(HDC dc, TEditState* s, size_t lineStart, size_t pos) {
  return TextWidth(dc, Shown(s, lineStart, pos));
}

RECT FormatRect(HWND h, TEditState* s) {
  if (s->FmtSet) return s->Fmt;
  RECT r;
  GetClientRect(h, &r);
  r.left += s->MarginL;
  r.right -= s->MarginR;
  r.top += 1;
  // A control narrower than its margins gets an empty rectangle instead of a negative width.
  if (r.right < r.left) r.right = r.left;
  return r;
}

int LineHeightOf(HWND h) {
  TMeasureDC m(h);
  return LineHeight(m.Dc());
}

// The top of the first line: single-line text sits in the middle of the formatting rectangle.
int TextTop(HWND h, TEditState* s, const RECT& fmt, int lh) {
  if (Multi(h)) return fmt.top;
  int room = fmt.bottom - fmt.top;
  // With 20 pixels of room and a line height of 13 the text starts 3 pixels down; without spare
  // room it starts at the top.
  return room > lh ? fmt.top + (room - lh) / 2 : fmt.top;
}

int AlignOffset(HWND h, HDC dc, TEditState* s, const RECT& fmt, const TLine& line) {
  DWORD st = StyleOf(h);
  // a right-aligned window (WS_EX_RIGHT) puts uncentred text at the right, as ES_RIGHT does
  const bool right = (st & ES_RIGHT) || (!(st & ES_CENTER) && (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_RIGHT));
  if (!right && !(st & ES_CENTER)) return 0;
  int w = XOf(dc, s, line.Start, line.End);
  int room = fmt.right - fmt.left;
  // A line that fills the room starts at the left and is reached by scrolling.
  if (w >= room) return 0;
  return right ? room - w : (room - w) / 2;
}

int VisibleLines(HWND h, TEditState* s) {
  RECT f = FormatRect(h, s);
  int lh = LineHeightOf(h);
  // A line that is partly cut off does not count, but the result is at least 1 so that paging
  // still moves.
  return std::max(1, int(f.bottom - f.top) / lh);
}

void UpdateScrollBars(HWND h, TEditState* s) {
  if (!Multi(h) || (!s->WantsBar && !(StyleOf(h) & WS_VSCROLL))) return;
  // Remembered because the style bit may disappear while the bar is not needed; without it the bar
  // could not come back.
  s->WantsBar = true;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range is inclusive, so five lines give 0 to 4; a page that covers the range needs no bar.
  si.nMax = int(Lines(s->Text).size()) - 1;
  si.nPage = UINT(VisibleLines(h, s));
  si.nPos = s->TopLine;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void PlaceCaret(HWND h, TEditState* s);

// Changes the scroll position only as far as the caret needs, then brings the bar and the system
// caret into line. Run after a change to the text, the caret or the font.
void ScrollToCaret(HWND h, TEditState* s) {
  auto lines = Lines(s->Text);
  int li = LineOf(lines, s->Caret);
  RECT f = FormatRect(h, s);
  TMeasureDC m(h);
  int x = XOf(m.Dc(), s, lines[size_t(li)].Start, s->Caret);
  int room = std::max<int>(1, f.right - f.left);
  // Leaves a quarter of the room free beyond the caret, so typing on doesn't scroll at each
  // letter. With room 100, no scrolling yet and x at 150, ScrollX becomes 150 - 100 + 25 = 75.
  if (x - s->ScrollX > room - 1) s->ScrollX = x - room + std::max(1, room / 4);
  // The same going left: x at 50 with ScrollX 75 gives 50 - 25 = 25, never below zero.
  if (x - s->ScrollX < 0) s->ScrollX = std::max(0, x - room / 4);
  if (Multi(h)) {
    int vis = VisibleLines(h, s);
    if (li < s->TopLine) s->TopLine = li;
    if (li >= s->TopLine + vis) s->TopLine = li - vis + 1;
  }
  UpdateScrollBars(h, s);
  PlaceCaret(h, s);
}

// Gives client coordinates, which lie outside the control for text that is scrolled out of view.
POINT PosOf(HWND h, TEditState* s, size_t pos) {
  auto lines = Lines(s->Text);
  int li = LineOf(lines, pos);
  RECT f = FormatRect(h, s);
  TMeasureDC m(h);
  int lh = LineHeight(m.Dc());
  const TLine& line = lines[size_t(li)];
  int x = f.left - s->ScrollX + AlignOffset(h, m.Dc(), s, f, line) + XOf(m.Dc(), s, line.Start, pos);
  int y = TextTop(h, s, f, lh) + (li - s->TopLine) * lh;
  return POINT{x, y};
}

void PlaceCaret(HWND h, TEditState* s) {
  // The system caret is shared between windows, so it is moved only while this control has the
  // focus.
  if (!s->Focus) return;
  POINT p = PosOf(h, s, s->Caret);
  SetCaretPos(p.x, p.y);
}

// The inverse of PosOf: picks the line from y, then walks its characters until x falls into the
// left half of one. A point beyond the line's end gives the end, before the break.
size_t PosFromPoint(HWND h, TEditState* s, POINT p) {
  auto lines = Lines(s->Text);
  RECT f = FormatRect(h, s);
  TMeasureDC m(h);
  int lh = LineHeight(m.Dc());
  int li = s->TopLine + (p.y - TextTop(h, s, f, lh)) / lh;
  // Division rounds towards zero, so a point 3 pixels above the text would count as the top line.
  // Choosing the line above lets a drag past the top edge scroll up.
  if (p.y < TextTop(h, s, f, lh)) li = s->TopLine - 1;
  li = std::clamp(li, 0, int(lines.size()) - 1);
  const TLine& line = lines[size_t(li)];
  int x = p.x - f.left + s->ScrollX - AlignOffset(h, m.Dc(), s, f, line);
  size_t best = line.Start;
  int prevW = 0;
  for (size_t i = line.Start; i < line.End;) {
    size_t n = NextChar(s->Text, i);
    int w = XOf(m.Dc(), s, line.Start, n);
    // The boundary is the middle of the character, rounded up: between 10 and 17 it is 13 + 1 =
    // 14, so x of 13 goes before the character and 14 after it.
    if (x < (prevW + w) / 2 + (w - prevW) % 2) return i;
    best = n;
    prevW = w;
    i = n;
  }
  return best;
}

void Changed(HWND h, bool notify) {
  InvalidateRect(h, nullptr, TRUE);
  if (notify) {
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
  }
}

// Has to run before the text changes; each call overwrites the previous copy.
void SaveUndo(TEditState* s) {
  s->UndoText = s->Text;
  s->UndoAnchor = s->Anchor;
  s->UndoCaret = s->Caret;
  s->CanUndo = true;
}

bool ReadOnly(HWND h) { return StyleOf(h) & ES_READONLY; }

// Replaces the selection with Insert as the user would: case and digit rules, the length
// limit, single-line edits keeping the first line only.
bool ReplaceSel(HWND h, TEditState* s, std::string insert, bool canUndo, bool notify) {
  DWORD st = StyleOf(h);
  if (!Multi(h)) {
    // Keeps what stands before the first break, so pasting several lines into a single-line edit
    // inserts only the first.
    size_t nl = insert.find_first_of("\r\n");
    if (nl != std::string::npos) insert.resize(nl);
  }
  if (st & ES_UPPERCASE) insert = MapCase(insert, true);
  else if (st & ES_LOWERCASE) insert = MapCase(insert, false);
  if (st & ES_NUMBER) {
    // One character that is not a digit rejects the whole insertion, and the selection stays.
    for (char c : insert)
      if (c < '0' || c > '9') {
        MessageBeep(0);
        return false;
      }
  }
  size_t a = std::min(s->Anchor, s->Caret), b = std::max(s->Anchor, s->Caret);
  // The limit counts letters, not bytes: a Russian word fits where a Latin one of the same
  // length does.
  size_t kept = CharCount(s->Text, 0, s->Text.size()) - CharCount(s->Text, a, b);
  // Text set by SetText may already exceed the limit; taking the smaller value keeps the unsigned
  // subtraction from wrapping, and the room is then zero.
  size_t room = s->Limit - std::min(s->Limit, kept);
  bool cut = false;
  size_t end = 0;
  // Advances by whole characters, so the cut never splits one. With a limit of 5 and 3 letters
  // kept, inserting "день" stops after two letters, at byte 4, and leaves "де".
  for (size_t n = 0; end < insert.size() && n < room; ++n) end = NextChar(insert, end);
  if (end < insert.size()) {
    insert.resize(end);
    cut = true;
  }
  // Nothing to insert and nothing to delete: the undo copy, the modified flag and the change
  // notifications are left alone.
  if (insert.empty() && a == b) {
    if (cut) Notify(h, EN_MAXTEXT);
    return false;
  }
  // Saved only after every refusal above, so a rejected insertion does not cost the user the
  // earlier undo step.
  if (canUndo) SaveUndo(s);
  s->Text.replace(a, b - a, insert);
  s->Anchor = s->Caret = a + insert.size();
  s->Modified = true;
  s->GoalX = -1;
  // The selection and scroll position are settled before the parent is notified, so its handler
  // sees the finished state.
  ScrollToCaret(h, s);
  Changed(h, notify);
  if (cut) Notify(h, EN_MAXTEXT);
  return true;
}

void SetSel(HWND h, TEditState* s, size_t anchor, size_t caret) {
  // Offsets from outside may be too large or point into the middle of a character; they are
  // limited to the text and moved back to a boundary.
  anchor = FloorChar(s->Text, std::min(anchor, s->Text.size()));
  caret = FloorChar(s->Text, std::min(caret, s->Text.size()));
  // An unchanged selection causes no repaint.
  if (anchor == s->Anchor && caret == s->Caret) return;
  s->Anchor = anchor;
  s->Caret = caret;
  InvalidateRect(h, nullptr, TRUE);
}

void MoveCaret(HWND h, TEditState* s, size_t pos, bool extend) {
  if (extend) SetSel(h, s, s->Anchor, pos);
  else SetSel(h, s, pos, pos);
  ScrollToCaret(h, s);
}

// Every byte of a non-ASCII character counts as part of a word, which keeps Cyrillic words whole.
bool IsWordChar(const std::string& t, size_t i) {
  unsigned char c = static_cast<unsigned char>(t[i]);
  return c >= 0x80 || isalnum(c) || c == '_';
}
// Goes back over separators and then over the word: in "one, two" from 8 to 5, and from 5 to 0.
size_t WordLeft(const std::string& t, size_t p) {
  while (p > 0 && !IsWordChar(t, PrevChar(t, p))) p = PrevChar(t, p);
  while (p > 0 && IsWordChar(t, PrevChar(t, p))) p = PrevChar(t, p);
  return p;
}
// Goes over the rest of the word and then the gap, stopping at a line break: in "one, two" from 0
// to 5.
size_t WordRight(const std::string& t, size_t p) {
  while (p < t.size() && IsWordChar(t, p)) p = NextChar(t, p);
  while (p < t.size() && !IsWordChar(t, p) && t[p] != '\r' && t[p] != '\n') p = NextChar(t, p);
  return p;
}

std::string Selected(TEditState* s) {
  size_t a = std::min(s->Anchor, s->Caret), b = std::max(s->Anchor, s->Caret);
  return s->Text.substr(a, b - a);
}

void Copy(HWND h, TEditState* s) {
  // Masked text must not leave through the clipboard, and an empty selection leaves the
  // clipboard's contents alone.
  if (s->Password || s->Anchor == s->Caret) return;
  if (OpenClipboard(h)) {
    EmptyClipboard();
    SetClipboardText(Selected(s));
    CloseClipboard();
  }
}
void Paste(HWND h, TEditState* s) {
  if (ReadOnly(h)) return;
  std::string t;
  if (OpenClipboard(h)) {
    GetClipboardText(&t);
    // Closed before the text goes in, so a handler of the change notifications can open the
    // clipboard itself.
    CloseClipboard();
  }
  // An empty or failed read leaves the selection in place instead of deleting it.
  if (!t.empty()) ReplaceSel(h, s, t, true, true);
}
void Clear(HWND h, TEditState* s) {
  if (ReadOnly(h) || s->Anchor == s->Caret) return;
  ReplaceSel(h, s, std::string(), true, true);
}
// Exchanges the present text and selection with the saved ones. CanUndo stays set, so a second
// undo restores what the first one took back.
void Undo(HWND h, TEditState* s) {
  if (!s->CanUndo || ReadOnly(h)) return;
  std::string t = s->Text;
  size_t a = s->Anchor, c = s->Caret;
  s->Text = s->UndoText;
  s->Anchor = std::min(s->UndoAnchor, s->Text.size());
  s->Caret = std::min(s->UndoCaret, s->Text.size());
  s->UndoText = t;
  s->UndoAnchor = a;
  s->UndoCaret = c;
  s->Modified = true;
  ScrollToCaret(h, s);
  Changed(h, true);
}

void KeyDown(HWND h, TEditState* s, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Describes the text before the key acts; a branch that changes the text must not use these
  // lines afterwards.
  auto lines = Lines(s->Text);
  int li = LineOf(lines, s->Caret);
  const TLine& line = lines[size_t(li)];
  size_t a = std::min(s->Anchor, s->Caret), b = std::max(s->Anchor, s->Caret);
  auto vertical = [&](int toLine) {
    toLine = std::clamp(toLine, 0, int(lines.size()) - 1);
    TMeasureDC m(h);
    // The wanted x is measured at the first vertical step and kept until a horizontal move or an
    // edit resets it to -1. Passing through a short line therefore doesn't lose the column.
    if (s->GoalX < 0) s->GoalX = XOf(m.Dc(), s, line.Start, s->Caret);
    const TLine& tl = lines[size_t(toLine)];
    size_t best = tl.Start;
    for (size_t i = tl.Start; i <= tl.End; i = NextChar(s->Text, i)) {
      best = i;
      // Takes the first position at or beyond the wanted x. Stopping at End keeps the caret out of
      // the line break.
      if (XOf(m.Dc(), s, tl.Start, i) >= s->GoalX || i == tl.End) break;
    }
    int goal = s->GoalX;
    MoveCaret(h, s, best, shift);
    s->GoalX = goal;
  };
  switch (vk) {
    case VK_LEFT:
      s->GoalX = -1;
      // Without Shift or Ctrl a selection collapses to its left end instead of moving. At the
      // start of a line Left goes to the previous line's End, crossing "\r\n" in one step.
      if (!shift && a != b && !ctrl) MoveCaret(h, s, a, false);
      else MoveCaret(h, s, ctrl ? WordLeft(s->Text, s->Caret) : s->Caret > line.Start || li == 0 ? PrevChar(s->Text, s->Caret) : lines[size_t(li - 1)].End, shift);
      break;
    case VK_RIGHT:
      s->GoalX = -1;
      // The mirror case: a selection collapses to its right end, and at the end of a line Right
      // goes to the next line's Start.
      if (!shift && a != b && !ctrl) MoveCaret(h, s, b, false);
      else MoveCaret(h, s, ctrl ? WordRight(s->Text, s->Caret) : s->Caret < line.End || li + 1 >= int(lines.size()) ? NextChar(s->Text, s->Caret) : lines[size_t(li + 1)].Start, shift);
      break;
    case VK_HOME:
      s->GoalX = -1;
      MoveCaret(h, s, ctrl ? 0 : line.Start, shift);
      break;
    case VK_END:
      s->GoalX = -1;
      MoveCaret(h, s, ctrl ? s->Text.size() : line.End, shift);
      break;
    case VK_UP:
      // In a single-line edit Up and Down act as Left and Right, with the same Shift and Ctrl
      // rules.
      if (Multi(h)) vertical(li - 1);
      else KeyDown(h, s, VK_LEFT);
      break;
    case VK_DOWN:
      if (Multi(h)) vertical(li + 1);
      else KeyDown(h, s, VK_RIGHT);
      break;
    case VK_PRIOR:
      if (Multi(h)) vertical(li - VisibleLines(h, s));
      break;
    case VK_NEXT:
      if (Multi(h)) vertical(li + VisibleLines(h, s));
      break;
    case VK_DELETE:
      if (ReadOnly(h)) break;
      if (shift) {
        // Sent as a message for the same reason as the Ctrl+X case in Char.
        SendMessageA(h, WM_CUT, 0, 0);
      } else if (a != b) {
        Clear(h, s);
      } else if (s->Caret < s->Text.size()) {
        // At the end of a line the whole break is removed, so "\r\n" never loses just one half.
        size_t n = s->Caret < line.End ? NextChar(s->Text, s->Caret) : (li + 1 < int(lines.size()) ? lines[size_t(li + 1)].Start : s->Text.size());
        // Selects the character so that Clear can delete it. SaveUndo records that selection, and
        // undo brings the character back selected.
        s->Anchor = n;
        Clear(h, s);
      }
      break;
    case VK_INSERT:
      if (ctrl) Copy(h, s);
      else if (shift) SendMessageA(h, WM_PASTE, 0, 0);
      break;
  }
}

void Char(HWND h, TEditState* s, char32_t c) {
  switch (c) {
    // Ctrl with a letter arrives as its control code, 1 for A up to 26 for Z.
    case 1: SetSel(h, s, 0, s->Text.size()); return;
    case 3: Copy(h, s); return;
    // The keyboard's paste and cut go through the messages, so a window that takes over the
    // edit's procedure sees every paste and cut, whichever way the user gave it.
    case 22: SendMessageA(h, WM_PASTE, 0, 0); return;
    case 24: SendMessageA(h, WM_CUT, 0, 0); return;
    case 26: Undo(h, s); return;
    case 8: {
      if (ReadOnly(h)) return;
      if (s->Anchor == s->Caret) {
        if (s->Caret == 0) return;
        auto lines = Lines(s->Text);
        int li = LineOf(lines, s->Caret);
        // At the start of a line Backspace removes the whole break before it. Line li - 1 exists,
        // because a caret above 0 at a line's start has a line in front.
        s->Anchor = s->Caret > lines[size_t(li)].Start ? PrevChar(s->Text, s->Caret) : lines[size_t(li - 1)].End;
      }
      Clear(h, s);
      return;
    }
    case 13:
      if (Multi(h) && !ReadOnly(h)) ReplaceSel(h, s, "\r\n", true, true);
      return;
    case 9:
      if (Multi(h) && !ReadOnly(h)) ReplaceSel(h, s, "\t", true, true);
      return;
  }
  // Control characters without a case of their own never enter the text.
  if (c < 0x20 || c == 0x7F) return;
  if (ReadOnly(h)) {
    MessageBeep(0);
    return;
  }
  ReplaceSel(h, s, EncodeUtf8(c), true, true);
}

void Paint(HWND h, HDC dc, TEditState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  bool enabled = IsWindowEnabled(h);
  // Asking for the colours may change the text colour in dc, so this comes before GetTextColor.
  HBRUSH br = CtlColor(h, dc, (ReadOnly(h) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &rc, br);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  RECT f = FormatRect(h, s);
  int lh = LineHeight(dc);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
  SetBkMode(dc, TRANSPARENT);
  auto lines = Lines(s->Text);
  size_t a = std::min(s->Anchor, s->Caret), b = std::max(s->Anchor, s->Caret);
  // The highlight is hidden without the focus unless ES_NOHIDESEL asks for it; the selection
  // itself is kept.
  bool showSel = a != b && (s->Focus || (StyleOf(h) & ES_NOHIDESEL));
  int top = TextTop(h, s, f, lh);
  for (int i = s->TopLine; i < int(lines.size()); ++i) {
    int y = top + (i - s->TopLine) * lh;
    if (y >= f.bottom) break;
    const TLine& line = lines[size_t(i)];
    int x0 = f.left - s->ScrollX + AlignOffset(h, dc, s, f, line);
    std::string shown = Shown(s, line.Start, line.End);
    SetTextColor(dc, text);
    // The whole line is drawn plain first, and the selected part is painted over it with its own
    // background.
    TextOutA(dc, x0, y, shown.c_str(), int(shown.size()));
    // Both comparisons include equality, so a selection that starts at the very end of a line
    // still shows its break.
    if (showSel && a <= line.End && b >= line.Start) {
      size_t sa = std::max(a, line.Start), sb = std::min(b, line.End);
      int xa = x0 + XOf(dc, s, line.Start, sa), xb = x0 + XOf(dc, s, line.Start, sb);
      if (b > line.End && i + 1 < int(lines.size())) xb += 4;  // the line break is selected too
      RECT sel{xa, y, xb, y + lh};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      std::string part = Shown(s, sa, sb);
      TextOutA(dc, xa, y, part.c_str(), int(part.size()));
    }
  }
  if (s->Focus) {
    POINT p = PosOf(h, s, s->Caret);
    RECT c{p.x, p.y, p.x + 1, p.y + lh};
    HBRUSH cb = CreateSolidBrush(text);
    FillRect(dc, &c, cb);
    DeleteObject(cb);
  }
  // Removes the clipping and the colours. The font was selected before SaveDC, so it has to be put
  // back separately.
  RestoreDC(dc, saved);
  SelectObject(dc, oldFont);
}

// Replaces everything and starts afresh: caret at 0, no scrolling, not modified, nothing to undo.
// It applies the case and single-line rules but neither the length limit nor the digit rule, and
// leaves notifying and repainting to the caller.
void SetText(HWND h, TEditState* s, const std::string& t) {
  DWORD st = StyleOf(h);
  s->Text = (st & ES_UPPERCASE) ? MapCase(t, true) : (st & ES_LOWERCASE) ? MapCase(t, false) : t;
  if (!Multi(h)) {
    size_t nl = s->Text.find_first_of("\r\n");
    if (nl != std::string::npos) s->Text.resize(nl);
  }
  s->Anchor = s->Caret = 0;
  s->ScrollX = 0;
  s->TopLine = 0;
  s->Modified = false;
  s->CanUndo = false;
  s->GoalX = -1;
  UpdateScrollBars(h, s);
  PlaceCaret(h, s);
}

// ---- message handlers ----

void OnNcCreate(TEditState* s, const CREATESTRUCTA* cs) {
  if (!cs) return;
  // The name may be a resource number instead of a pointer and must then not be read. The text is
  // stored raw here; WM_CREATE passes it through SetText for the style rules.
  if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->Text = cs->lpszName;
  if (cs->style & ES_PASSWORD) s->Password = U'*';
  s->WantsBar = (cs->style & WS_VSCROLL) != 0;
}

LRESULT DialogCode(HWND h) {
  LRESULT r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  // Only such an edit keeps Enter, Tab and Escape from the dialog. The others leave them to
  // IsDialogMessageA, which asks for this code before each key.
  if (Multi(h) && (StyleOf(h) & ES_WANTRETURN)) r |= DLGC_WANTALLKEYS;
  return r;
}

LRESULT OnSetText(HWND h, TEditState* s, const char* text) {
  SetText(h, s, text ? text : "");
  // a multi-line edit stays silent when its text is set from outside
  Changed(h, !Multi(h));
  return TRUE;
}

void OnSetFocus(HWND h, TEditState* s) {
  // Set first, because PlaceCaret does nothing without it; the system caret must also exist before
  // it is placed.
  s->Focus = true;
  CreateCaret(h, nullptr, 1, LineHeightOf(h));
  PlaceCaret(h, s);
  ShowCaret(h);
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, EN_SETFOCUS);
}

void OnKillFocus(HWND h, TEditState* s) {
  s->Focus = false;
  // Losing the focus ends a drag, so later mouse moves no longer extend the selection.
  s->Selecting = false;
  DestroyCaret();
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, EN_KILLFOCUS);
}

void OnLeftDown(HWND h, TEditState* s, WPARAM w, LPARAM l) {
  if (GetFocus() != h) SetFocus(h);
  // With the capture, a drag goes on when the mouse leaves the control.
  SetCapture(h);
  s->Selecting = true;
  s->GoalX = -1;
  size_t p = PosFromPoint(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
  MoveCaret(h, s, p, (w & MK_SHIFT) != 0);
}

void OnLeftUp(HWND h, TEditState* s) {
  if (!s->Selecting) return;
  // Cleared before the capture is released, which itself sends WM_CAPTURECHANGED.
  s->Selecting = false;
  if (GetCapture() == h) ReleaseCapture();
}

// A double click selects the word under the mouse.
void OnDoubleClick(HWND h, TEditState* s, LPARAM l) {
  size_t p = PosFromPoint(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
  size_t a = p, b = p;
  // On a separator or past the text nothing is selected, and the click only places the caret.
  if (p < s->Text.size() && IsWordChar(s->Text, p)) {
    while (a > 0 && IsWordChar(s->Text, PrevChar(s->Text, a))) a = PrevChar(s->Text, a);
    while (b < s->Text.size() && IsWordChar(s->Text, b)) b = NextChar(s->Text, b);
  }
  SetSel(h, s, a, b);
  ScrollToCaret(h, s);
}

void OnVScroll(HWND h, TEditState* s, WPARAM w) {
  int top = s->TopLine, count = int(Lines(s->Text).size()), vis = VisibleLines(h, s);
  switch (LOWORD(w)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= vis; break;
    case SB_PAGEDOWN: top += vis; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: top = int(HIWORD(w)); break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = count; break;
    default: return;
  }
  // The last page stays full: with 20 lines and 8 visible the top line is at most 12, and that is
  // also where SB_BOTTOM ends up.
  top = std::clamp(top, 0, std::max(0, count - vis));
  if (top == s->TopLine) return;
  s->TopLine = top;
  UpdateScrollBars(h, s);
  PlaceCaret(h, s);
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, EN_VSCROLL);
}

LRESULT GetSelection(TEditState* s, WPARAM w, LPARAM l) {
  DWORD a = DWORD(std::min(s->Anchor, s->Caret)), b = DWORD(std::max(s->Anchor, s->Caret));
  if (w) *reinterpret_cast<DWORD*>(w) = a;
  if (l) *reinterpret_cast<DWORD*>(l) = b;
  // The packed answer has 16 bits for each end and stops at 65535; the pointers receive the full
  // offsets.
  return LRESULT(MAKELONG(WORD(std::min<DWORD>(a, 0xFFFF)), WORD(std::min<DWORD>(b, 0xFFFF))));
}

void SetSelection(HWND h, TEditState* s, WPARAM w, LPARAM l) {
  intptr_t a = intptr_t(int(w)), b = intptr_t(int(l));
  // A negative start drops the selection and leaves the caret where it is; a negative end means
  // the end of the text, so 0 and -1 select everything. The view does not scroll; EM_SCROLLCARET
  // does that.
  if (a < 0) {
    SetSel(h, s, s->Caret, s->Caret);
    return;
  }
  size_t ua = size_t(a), ub = b < 0 ? s->Text.size() : size_t(b);
  SetSel(h, s, ua, ub);
  PlaceCaret(h, s);
}

LRESULT LineIndex(TEditState* s, int line) {
  auto lines = Lines(s->Text);
  // A negative number asks for the caret's line; a line past the last gives -1.
  int li = line < 0 ? LineOf(lines, s->Caret) : line;
  if (li >= int(lines.size())) return -1;
  return LRESULT(lines[size_t(li)].Start);
}

LRESULT LineFromChar(TEditState* s, WPARAM w) {
  auto lines = Lines(s->Text);
  return LineOf(lines, int(w) < 0 ? s->Caret : std::min<size_t>(size_t(w), s->Text.size()));
}

LRESULT LineLength(TEditState* s, WPARAM w) {
  auto lines = Lines(s->Text);
  if (int(w) < 0) return 0;
  const TLine& line = lines[size_t(LineOf(lines, std::min<size_t>(size_t(w), s->Text.size())))];
  // In bytes, without the line break.
  return LRESULT(line.End - line.Start);
}

// EM_GETLINE: the buffer's first word holds its size.
LRESULT GetLine(TEditState* s, WPARAM w, LPARAM l) {
  auto lines = Lines(s->Text);
  if (w >= lines.size() || !l) return 0;
  char* buf = reinterpret_cast<char*>(l);
  // Read before the copy overwrites it. No terminating zero is written, so the caller must use the
  // returned length.
  size_t room = *reinterpret_cast<WORD*>(buf);
  const TLine& line = lines[w];
  size_t n = std::min(room, line.End - line.Start);
  std::copy_n(s->Text.data() + line.Start, n, buf);
  return LRESULT(n);
}

LRESULT SetReadOnly(HWND h, bool on) {
  DWORD st = StyleOf(h);
  // The window style is the only place where the flag is kept; ReadOnly reads it from there.
  SetWindowLongA(h, GWL_STYLE, LONG(on ? (st | ES_READONLY) : (st & ~DWORD(ES_READONLY))));
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// EM_SETRECT and EM_SETRECTNP (which does not repaint).
void SetFormatRect(HWND h, TEditState* s, const RECT* r, bool repaint) {
  if (r) {
    s->Fmt = *r;
    s->FmtSet = true;
  } else {
    // A null rectangle returns to the one derived from the client area and margins.
    s->FmtSet = false;
  }
  UpdateScrollBars(h, s);
  if (repaint) InvalidateRect(h, nullptr, TRUE);
}

void SetMargins(HWND h, TEditState* s, WPARAM w, LPARAM l) {
  if (w & EC_LEFTMARGIN) s->MarginL = LOWORD(l);
  if (w & EC_RIGHTMARGIN) s->MarginR = HIWORD(l);
  InvalidateRect(h, nullptr, TRUE);
}

LRESULT LineScroll(HWND h, TEditState* s, int columns, int lines) {
  if (!Multi(h)) return FALSE;
  int count = int(Lines(s->Text).size());
  // Unlike the scroll bar, this may bring the last line to the top of the view.
  int top = std::clamp(s->TopLine + lines, 0, std::max(0, count - 1));
  // A column counts as 8 pixels, whatever the font.
  s->ScrollX = std::max(0, s->ScrollX + columns * 8);
  s->TopLine = top;
  UpdateScrollBars(h, s);
  PlaceCaret(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT PosFromChar(HWND h, TEditState* s, WPARAM w) {
  POINT p = PosOf(h, s, std::min<size_t>(size_t(w), s->Text.size()));
  // Text scrolled out of view has negative coordinates, so each half must be read back as a signed
  // 16-bit number.
  return LRESULT(MAKELONG(WORD(SHORT(p.x)), WORD(SHORT(p.y))));
}

LRESULT CharFromPos(HWND h, TEditState* s, LPARAM l) {
  size_t p = PosFromPoint(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
  return LRESULT(MAKELONG(WORD(p), WORD(LineOf(Lines(s->Text), p))));
}

void OnMouseMove(HWND h, TEditState* s, LPARAM l) {
  // A move counts only while this control holds the capture from its own button press.
  if (s->Selecting && GetCapture() == h)
    MoveCaret(h, s, PosFromPoint(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}), true);
}

LRESULT EditWheel(HWND h, WPARAM w, LPARAM l) {
  // a single-line edit has nothing to scroll: the step goes on to the parent
  if (!Multi(h)) return DefWindowProcA(h, WM_MOUSEWHEEL, w, l);
  // One notch away from the user is 120 and gives -3 lines, towards the start; two notches back,
  // -240, give 6.
  SendMessageA(h, EM_LINESCROLL, 0, -GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3);
  return 0;
}

// The window messages: creation, painting, text, focus, the mouse, the keyboard and the clipboard.
std::optional<LRESULT> WindowMessage(HWND h, TEditState* s, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCCREATE: OnNcCreate(s, reinterpret_cast<const CREATESTRUCTA*>(l)); return DefWindowProcA(h, msg, w, l);
    case WM_CREATE: SetText(h, s, s->Text); return 0;
    // Paint fills the background itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_SIZE: UpdateScrollBars(h, s); InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DialogCode(h);
    case WM_SETTEXT: return OnSetText(h, s, reinterpret_cast<const char*>(l));
    case WM_GETTEXT: return CopyOut(s->Text, w, l);
    case WM_GETTEXTLENGTH: return LRESULT(s->Text.size());
    case WM_SETFOCUS: OnSetFocus(h, s); return 0;
    case WM_KILLFOCUS: OnKillFocus(h, s); return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_STYLECHANGED: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN: OnLeftDown(h, s, w, l); return 0;
    case WM_MOUSEMOVE: OnMouseMove(h, s, l); return 0;
    case WM_LBUTTONUP: OnLeftUp(h, s); return 0;
    // Another window has taken the capture, so the button release will not arrive here.
    case WM_CAPTURECHANGED: s->Selecting = false; return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(h, s, l); return 0;
    case WM_MOUSEWHEEL: return EditWheel(h, w, l);
    case WM_VSCROLL: OnVScroll(h, s, w); return 0;
    case WM_KEYDOWN: KeyDown(h, s, UINT(w)); return 0;
    case WM_CHAR: Char(h, s, char32_t(w)); return 0;
    // In a read-only edit this still copies, since only Clear refuses.
    case WM_CUT: Copy(h, s); Clear(h, s); return 0;
    case WM_COPY: Copy(h, s); return 0;
    case WM_PASTE: Paste(h, s); return 0;
    case WM_CLEAR: Clear(h, s); return 0;
    case WM_UNDO: Undo(h, s); return s->CanUndo;
    default: return std::nullopt;
  }
}

// The edit's own messages: undo, the selection, lines, limits, the format rectangle and scrolling.
std::optional<LRESULT> EditMessage(HWND h, TEditState* s, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case EM_UNDO: Undo(h, s); return s->CanUndo;
    case EM_CANUNDO: return s->CanUndo;
    case EM_EMPTYUNDOBUFFER: s->CanUndo = false; return 0;
    case EM_GETSEL: return GetSelection(s, w, l);
    case EM_SETSEL: SetSelection(h, s, w, l); return 0;
    // The program may replace text even in a read-only edit: that check sits in Char, Paste, Clear
    // and Undo, not in ReplaceSel.
    case EM_REPLACESEL: ReplaceSel(h, s, l ? reinterpret_cast<const char*>(l) : "", w != 0, true); return 0;
    case EM_GETLINECOUNT: return LRESULT(Lines(s->Text).size());
    case EM_LINEINDEX: return LineIndex(s, int(w));
    case EM_LINEFROMCHAR: return LineFromChar(s, w);
    case EM_LINELENGTH: return LineLength(s, w);
    case EM_GETLINE: return GetLine(s, w, l);
    // Zero removes the limit. Text already longer than the new limit is kept; only later
    // insertions are held back.
    case EM_LIMITTEXT: s->Limit = w ? size_t(w) : kNoLimit; return 0;
    case EM_GETLIMITTEXT: return LRESULT(s->Limit);
    case EM_GETMODIFY: return s->Modified;
    case EM_SETMODIFY: s->Modified = w != 0; return 0;
    case EM_SETREADONLY: return SetReadOnly(h, w != 0);
    case EM_SETPASSWORDCHAR: s->Password = char32_t(w); InvalidateRect(h, nullptr, TRUE); return 0;
    case EM_GETPASSWORDCHAR: return LRESULT(s->Password);
    case EM_GETRECT: if (l) *reinterpret_cast<RECT*>(l) = FormatRect(h, s); return 0;
    case EM_SETRECT: SetFormatRect(h, s, reinterpret_cast<const RECT*>(l), true); return 0;
    case EM_SETRECTNP: SetFormatRect(h, s, reinterpret_cast<const RECT*>(l), false); return 0;
    case EM_SETMARGINS: SetMargins(h, s, w, l); return 0;
    case EM_SCROLLCARET: ScrollToCaret(h, s); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case EM_GETFIRSTVISIBLELINE: return Multi(h) ? s->TopLine : 0;
    case EM_LINESCROLL: return LineScroll(h, s, int(w), int(l));
    // Goes through WM_VSCROLL, so the clamping and EN_VSCROLL are the same as for the bar.
    case EM_SCROLL: SendMessageA(h, WM_VSCROLL, MAKEWPARAM(WORD(w), 0), 0); return TRUE;
    case EM_POSFROMCHAR: return PosFromChar(h, s, w);
    case EM_CHARFROMPOS: return CharFromPos(h, s, l);
    default: return std::nullopt;
  }
}

}  // namespace

// The edit's procedure: the font first, then each message to its handler in one of the two
// tables; what neither answers goes to the default procedure.
LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  TEditState* s = g_editState.Enter(h, msg, w, l, &answer, false);
  // Without a state the answer has already been filled in and is returned as it is.
  if (!s) return answer;
  if (HandleFont(h, msg, w, l, &answer)) {
    // A new font changes the widths and the line height, so the scroll position and the caret are
    // worked out again.
    if (msg == WM_SETFONT) ScrollToCaret(h, s);
    return answer;
  }
  // The optional tells an answer of 0 from a message that the table does not handle.
  if (const std::optional<LRESULT> r = WindowMessage(h, s, msg, w, l)) return *r;
  if (const std::optional<LRESULT> r = EditMessage(h, s, msg, w, l)) return *r;
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl
