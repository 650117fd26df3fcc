// TMaskEdit: the mask's cells hold the typed characters; the window shows them with the
// literals and blanks, and the caret only stops on cells that take input.
#include "classlib/mask.h"

#include <algorithm>
#include <mutex>

#include "classlib/sysutils.h"
#include "platform/controls/controls.h"

namespace {

// The lead byte alone sets the sequence length, and each following byte adds six bits. For
// example, bytes D0 96 give (0x10 << 6) | 0x16 = 0x416. A sequence cut short by the end of the
// string yields a value from the bytes present and ends the loop.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    out += v;
    i += size_t(n);
  }
  return out;
}

std::string Encode(char32_t c) {
  std::string o;
  AppendCodePoint(o, c);
  return o;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Latin letters with the accented range up to 0x24F, and Cyrillic; 0xD7 and 0xF7 are the
// multiplication and division signs inside that range.
bool IsLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x400 && c <= 0x4FF) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}
// Only ASCII and Cyrillic are converted, so an accented Latin letter that IsLetter takes comes
// back unchanged. The 0x450 row lies 0x50 above its capitals: 0x451 becomes 0x401.
char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}
char32_t Lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}
// Kinds whose cell may not stay empty when ValidateEdit runs; the other kinds are optional.
bool Required(char k) { return k == '0' || k == 'L' || k == 'A' || k == 'C'; }

}  // namespace

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) { RegisterMaskEdit(); }

// Rebuilding the cells drops whatever was typed, so a caller that wants the text must read it
// first. For "00/00;1;_" the separators are at 5 and 7, which leaves two digit cells, a literal
// '.', two digit cells, saved literals and '_' as the blank.
void TCustomMaskEdit::ParseMask() {
  FCells.clear();
  FSaveLiterals = true;
  FBlank = U'_';
  std::u32string m = Decode(FEditMask);
  // the fields are split at the last two unescaped ';'
  std::vector<size_t> seps;
  for (size_t i = 0; i < m.size(); ++i) {
    // The escaped character is skipped too, so "\;" does not split the mask; the cell loop below
    // reads the escape again.
    if (m[i] == '\\') {
      ++i;
      continue;
    }
    if (m[i] == ';') seps.push_back(i);
  }
  std::u32string chars = m;
  if (seps.size() >= 2) {
    // Counting from the right keeps earlier semicolons in the mask: "0;0;1;*" has the cells of
    // "0;0", and the middle ';' becomes a literal.
    size_t a = seps[seps.size() - 2], b = seps.back();
    chars = m.substr(0, a);
    std::u32string save = m.substr(a + 1, b - a - 1);
    std::u32string blank = m.substr(b + 1);
    // Only the exact text "0" turns literals off; an empty field leaves them saved, and an empty
    // blank field keeps '_'.
    FSaveLiterals = !(save == U"0");
    if (!blank.empty()) FBlank = blank[0];
  } else if (seps.size() == 1) {
    chars = m.substr(0, seps[0]);
    FSaveLiterals = !(m.substr(seps[0] + 1) == U"0");
  }
  int caseMode = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    TCell cell;
    switch (c) {
      case '\\':
        // A backslash at the very end of the mask adds no cell.
        if (i + 1 < chars.size()) {
          cell.Literal = true;
          cell.Ch = chars[++i];
          FCells.push_back(cell);
        }
        continue;
      case '>':
        // "><" ends case conversion, while a lone '>' or '<' holds for the cells after it until
        // the next such mark. In ">L><L" the first letter is raised and the second stays as typed.
        if (i + 1 < chars.size() && chars[i + 1] == '<') {
          caseMode = 0;
          ++i;
        } else {
          caseMode = 1;
        }
        continue;
      case '<': caseMode = 2; continue;
      case '!': continue;
      case '#': case '0': case '9': case 'L': case 'l': case 'A': case 'a': case 'C': case 'c':
        cell.Kind = char(c);
        cell.Case = caseMode;
        FCells.push_back(cell);
        continue;
      case ':': cell.Literal = true; cell.Ch = ':'; FCells.push_back(cell); continue;
      case '/': cell.Literal = true; cell.Ch = '.'; FCells.push_back(cell); continue;
      default: cell.Literal = true; cell.Ch = c; FCells.push_back(cell); continue;
    }
  }
}

void TCustomMaskEdit::SetEditMask(const std::string& V) {
  // Must come before ParseMask, because GetText walks the old cells with the old literal setting.
  // SetText then fits that text into the new cells.
  std::string text = GetText();
  FEditMask = V;
  ParseMask();
  SetMaxLength(0);
  if (IsMasked()) SetText(text);
  else if (HandleAllocated()) SetWindowTextA(FHandle, text.c_str());
}

bool TCustomMaskEdit::Accepts(const TCell& C, char32_t Ch) const {
  switch (C.Kind) {
    case '#': return IsDigit(Ch) || Ch == '+' || Ch == '-';
    case '0': case '9': return IsDigit(Ch);
    case 'L': case 'l': return IsLetter(Ch);
    case 'A': case 'a': return IsLetter(Ch) || IsDigit(Ch);
    case 'C': case 'c': return Ch >= 0x20;
  }
  return false;
}

// Each cell gives exactly one character, so a character's position here is its cell's index;
// SetEditText relies on that.
std::string TCustomMaskEdit::EditText() const {
  if (!IsMasked()) return TCustomEdit::GetText();
  std::string s;
  for (const TCell& c : FCells) s += Encode(c.Literal ? c.Ch : c.Ch ? c.Ch : FBlank);
  return s;
}

// Characters are matched to cells by position, and those standing at literals are skipped without
// being compared. Missing characters, blanks and spaces leave a cell empty.
void TCustomMaskEdit::SetEditText(const std::string& V) {
  if (!IsMasked()) {
    TCustomEdit::SetText(V);
    return;
  }
  std::u32string v = Decode(V);
  for (size_t i = 0; i < FCells.size(); ++i) {
    TCell& c = FCells[i];
    if (c.Literal) continue;
    char32_t ch = i < v.size() ? v[i] : 0;
    if (ch == FBlank || ch == ' ') ch = 0;
    if (ch && c.Case == 1) ch = Upper(ch);
    if (ch && c.Case == 2) ch = Lower(ch);
    // A character the cell refuses empties it without a beep, unlike in TypeChar.
    c.Ch = ch && Accepts(c, ch) ? ch : 0;
  }
  Show(-1);
}

// Empty cells become spaces so that later characters keep their places. With "00/00" and only the
// outer digits 1 and 4 typed, the result is "1 . 4" with literals saved and "1  4" without.
std::string TCustomMaskEdit::GetText() const {
  if (!IsMasked()) return TCustomEdit::GetText();
  std::string s;
  for (const TCell& c : FCells) {
    if (c.Literal) {
      if (FSaveLiterals) s += Encode(c.Ch);
    } else {
      s += c.Ch ? Encode(c.Ch) : std::string(" ");
    }
  }
  return s;
}

// Here k moves through the value separately from the cells: it passes a literal only when literals
// are saved. With "00/00", the value "1234" fills all four digits if literals are not saved; if
// they are, '3' is taken as the literal's place and the edit text is "12.4_".
void TCustomMaskEdit::SetText(const std::string& V) {
  if (!IsMasked()) {
    TCustomEdit::SetText(V);
    return;
  }
  std::u32string v = Decode(V);
  size_t k = 0;
  for (TCell& c : FCells) {
    if (c.Literal) {
      if (FSaveLiterals && k < v.size()) ++k;  // the value carries the literal in its place
      continue;
    }
    char32_t ch = k < v.size() ? v[k++] : 0;
    if (ch == ' ' || ch == FBlank) ch = 0;
    if (ch && c.Case == 1) ch = Upper(ch);
    if (ch && c.Case == 2) ch = Lower(ch);
    c.Ch = ch && Accepts(c, ch) ? ch : 0;
  }
  Show(-1);
}

void TCustomMaskEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  if (IsMasked()) Show(-1);
}

// Puts the edit text into the window; CaretCell >= 0 places the caret before that cell.
void TCustomMaskEdit::Show(int CaretCell) {
  std::string t = EditText();
  // Kept up to date even without a window, literals and blanks included.
  FText = t;
  if (!HandleAllocated()) return;
  if (TCustomEdit::GetText() != t) SetWindowTextA(FHandle, t.c_str());
  if (CaretCell >= 0) {
    // The offset is worked out from the cells, so the caret is set only after the window holds
    // their text.
    size_t b = ByteOfCell(CaretCell);
    SendMessageA(FHandle, EM_SETSEL, WPARAM(b), LPARAM(b));
  }
}

// The window counts the caret in bytes, and a cell may take several. After a two-byte letter in
// cell 0, cell 1 starts at byte 2. A cell past the end gives the whole length.
size_t TCustomMaskEdit::ByteOfCell(int Cell) const {
  size_t b = 0;
  for (int i = 0; i < Cell && i < int(FCells.size()); ++i) {
    const TCell& c = FCells[size_t(i)];
    b += Encode(c.Literal ? c.Ch : c.Ch ? c.Ch : FBlank).size();
  }
  return b;
}

// An offset inside a multi-byte cell goes to the next cell, and one at or past the end gives
// FCells.size(), which is not a valid index.
int TCustomMaskEdit::CellAtByte(size_t Byte) const {
  size_t b = 0;
  for (int i = 0; i < int(FCells.size()); ++i) {
    if (b >= Byte) return i;
    const TCell& c = FCells[size_t(i)];
    b += Encode(c.Literal ? c.Ch : c.Ch ? c.Ch : FBlank).size();
  }
  return int(FCells.size());
}

// From itself counts as a candidate; Dir is 1 or -1. The answer is -1 when no input cell lies that
// way or From is out of range.
int TCustomMaskEdit::NextEditable(int From, int Dir) const {
  for (int i = From; i >= 0 && i < int(FCells.size()); i += Dir)
    if (!FCells[size_t(i)].Literal) return i;
  return -1;
}

// To is exclusive, equal cells mean a caret without a selection, and either may be FCells.size().
void TCustomMaskEdit::CaretCells(int* From, int* To) {
  DWORD a = 0, b = 0;
  SendMessageA(Handle(), EM_GETSEL, WPARAM(&a), LPARAM(&b));
  *From = CellAtByte(a);
  *To = CellAtByte(b);
}

void TCustomMaskEdit::BlankRange(int From, int To) {
  for (int i = From; i < To && i < int(FCells.size()); ++i)
    if (!FCells[size_t(i)].Literal) FCells[size_t(i)].Ch = 0;
}

// A selection is blanked first, even if the character is then refused, so each way out calls Show
// to bring the window in line with the cells.
void TCustomMaskEdit::TypeChar(char32_t Ch) {
  int from, to;
  CaretCells(&from, &to);
  if (from != to) BlankRange(from, to);
  int at = NextEditable(from, 1);
  // typing the literal that stands at the caret steps over it
  if (from < int(FCells.size()) && FCells[size_t(from)].Literal && FCells[size_t(from)].Ch == Ch) {
    Show(from + 1);
    return;
  }
  // Tested after the literal step, so a literal at the end of the mask can still be typed over.
  if (at < 0) {
    MessageBeep(0);
    Show(from);
    return;
  }
  TCell& c = FCells[size_t(at)];
  if (c.Case == 1) Ch = Upper(Ch);
  if (c.Case == 2) Ch = Lower(Ch);
  if (!Accepts(c, Ch)) {
    MessageBeep(0);
    Show(from != to ? from : at);
    return;
  }
  c.Ch = Ch;
  // The caret jumps past literals at once: typing 2 into cell 1 of "1_.__" puts it before cell 3.
  // With no input cell left it goes to the end.
  int next = NextEditable(at + 1, 1);
  Show(next >= 0 ? next : int(FCells.size()));
}

namespace {
// The control characters WM_CHAR brings for keys typed with Ctrl, and Backspace.
enum TControlChar : char32_t {
  ccSelectAll = 1,   // Ctrl+A
  ccCopy = 3,        // Ctrl+C
  ccBackspace = 8,
  ccPaste = 22,      // Ctrl+V
  ccCut = 24,        // Ctrl+X
  ccUndo = 26,       // Ctrl+Z
  ccFirstPrintable = 0x20,
};
}  // namespace

void TCustomMaskEdit::WndProc(TMessage& M) {
  // While masked and writable, edits must go through the cells; if the edit handled these messages
  // itself, its window text would no longer match them.
  if (IsMasked() && HandleAllocated() && !ReadOnly()) {
    switch (M.Msg) {
      case WM_CHAR: if (MaskedChar(M)) return; break;
      case WM_KEYDOWN: if (MaskedKeyDown(M)) return; break;
      case WM_PASTE: MaskedPaste(); return;
      case WM_CUT: MaskedBlank(true); return;
      case WM_CLEAR: MaskedBlank(false); return;
    }
  }
  TCustomEdit::WndProc(M);
}

// A typed character goes into the mask's cells; false for the keys the edit itself handles.
bool TCustomMaskEdit::MaskedChar(TMessage& M) {
  char32_t ch = char32_t(M.WParam);
  if (DoKeyPress(ch)) return true;
  switch (ch) {
    case ccBackspace: MaskedBackspace(); return true;
    case ccCopy: case ccSelectAll: case ccUndo: return false;  // these go to the edit
    case ccPaste: Perform(WM_PASTE); return true;
    case ccCut: Perform(WM_CUT); return true;
  }
  // Remaining control characters, such as Enter or Esc, are swallowed here so the edit never sees
  // them.
  if (ch < ccFirstPrintable) return true;
  TypeChar(ch);
  return true;
}

// Backspace blanks the selected cells, or the editable cell before the caret.
void TCustomMaskEdit::MaskedBackspace() {
  int from, to;
  CaretCells(&from, &to);
  if (from != to) {
    BlankRange(from, to);
    Show(from);
    return;
  }
  // Literals are passed over: with the caret before cell 3 of "12.__", cell 1 is blanked and the
  // caret moves there.
  int prev = from > 0 ? NextEditable(from - 1, -1) : -1;
  if (prev >= 0) {
    FCells[size_t(prev)].Ch = 0;
    Show(prev);
  }
}

// Delete blanks cells; the arrows step over the literals. False for the other keys.
bool TCustomMaskEdit::MaskedKeyDown(TMessage& M) {
  WORD key = WORD(M.WParam);
  if (key == VK_DELETE) {
    if (DoKeyDown(key, KeyDataToShiftState(M.LParam))) return true;
    int from, to;
    CaretCells(&from, &to);
    // Without a selection the cell at the caret is taken; if it is a literal, BlankRange leaves it
    // alone and the caret stays.
    if (from == to) to = from + 1;
    BlankRange(from, to);
    Show(from);
    return true;
  }
  // A negative GetKeyState means Shift is down; those arrows are left to the edit, which extends
  // the selection.
  if ((key == VK_LEFT || key == VK_RIGHT) && GetKeyState(VK_SHIFT) >= 0) {
    if (DoKeyDown(key, KeyDataToShiftState(M.LParam))) return true;
    int from, to;
    CaretCells(&from, &to);
    int target = key == VK_LEFT ? (from > 0 ? NextEditable(from - 1, -1) : -1)
                                : NextEditable(std::min(to + 1, int(FCells.size())), 1);
    // Right always has somewhere to go, the end of the text at the latest; Left with no input cell
    // before it leaves the caret where it is, and the key is still used up.
    if (key == VK_RIGHT && target < 0) target = int(FCells.size());
    if (target >= 0) Show(target);
    return true;
  }
  return false;
}

void TCustomMaskEdit::MaskedPaste() {
  std::string clip;
  if (OpenClipboard(FHandle)) {
    GetClipboardText(&clip);
    CloseClipboard();
  }
  // Each character acts as if typed, so the first replaces the selection and literals are jumped
  // over: "1234" pasted at the start of "00/00" shows "12.34". If the clipboard cannot be opened,
  // nothing changes.
  for (char32_t c : Decode(clip)) TypeChar(c);
}

// WM_CUT (Copy set) and WM_CLEAR: the selected cells become blanks.
void TCustomMaskEdit::MaskedBlank(bool Copy) {
  int from, to;
  CaretCells(&from, &to);
  // The copy has to come before blanking, while the window still shows the selected text.
  if (Copy) CopyToClipboard();
  BlankRange(from, to);
  Show(from);
}

// Stops at the first required cell left empty and puts the caret there before throwing, so the
// user sees what is missing.
void TCustomMaskEdit::ValidateEdit() {
  for (int i = 0; i < int(FCells.size()); ++i) {
    const TCell& c = FCells[size_t(i)];
    if (!c.Literal && Required(c.Kind) && !c.Ch) {
      if (HandleAllocated()) Show(i);
      throw EDBEditError("Недопустимое значение. Нажмите Esc для отмены изменений");
    }
  }
}

void TCustomMaskEdit::DoExit() {
  // Unmodified text is not checked, so an untouched empty field can be left. When the check
  // throws, TCustomEdit::DoExit does not run.
  if (IsMasked() && Modified()) ValidateEdit();
  TCustomEdit::DoExit();
}

// Works on an edit without a window, where Show only updates FText. The mask goes first because
// SetText needs its cells: "00/00;0;_" with "1234" gives "12.34".
std::string FormatMaskText(const std::string& EditMask, const std::string& Value) {
  TMaskEdit e(nullptr);
  e.SetEditMask(EditMask);
  e.SetText(Value);
  return e.EditText();
}

void RegisterMaskEdit() {
  static std::once_flag once;
  // Every constructor call comes through here, but the classes are defined once, bases before the
  // classes derived from them.
  std::call_once(once, [] {
    RegisterStandardControls();
    DefineClass<TCustomMaskEdit, TCustomEdit>("TCustomMaskEdit")
        .NoFactory()
        .Property("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask).Default(std::string());
    DefineClass<TMaskEdit, TCustomMaskEdit>("TMaskEdit");
  });
}
