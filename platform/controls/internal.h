#pragma once
// Shared plumbing of the control classes: per-window state, parent notifications, colours,
// fonts and UTF-8 helpers.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/controls/controls.h"

namespace ctl {

// State of one window of a class, created at WM_NCCREATE and dropped at WM_NCDESTROY.
template <class T>
class TStateMap {
 public:
  T* Get(HWND h) {
    auto it = FMap.find(h);
    return it == FMap.end() ? nullptr : it->second.get();
  }
  T* Make(HWND h) {
    auto& p = FMap[h];
    p = std::make_unique<T>();
    return p.get();
  }
  void Drop(HWND h) { FMap.erase(h); }
  // The start every control's window procedure shares. Returns the window's state for the
  // control to handle the message, or nullptr when the message is answered here (*result holds
  // the answer): WM_NCDESTROY (state and font dropped), messages before WM_NCCREATE or after
  // WM_NCDESTROY (default processing) and, with answerFont, WM_SETFONT/WM_GETFONT. WM_NCCREATE
  // reaches the control with the fresh state; its default branch must pass it to DefWindowProc.
  T* Enter(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result, bool answerFont = true);

 private:
  std::unordered_map<HWND, std::unique_ptr<T>> FMap;
};

inline DWORD StyleOf(HWND h) { return DWORD(GetWindowLongA(h, GWL_STYLE)); }
inline int IdOf(HWND h) { return GetDlgCtrlID(h); }
// WM_COMMAND to the parent (the owner for popups).
void Notify(HWND h, UINT code);
// WM_NOTIFY to the parent: fills the header (the control, its id, the code) and returns the
// parent's answer (0 without a parent).
LRESULT SendNotify(HWND h, NMHDR* n, UINT code);
// Asks the parent for the colours and brush of a control (WM_CTLCOLOR*); falls back to the
// system colours when the parent answers nothing.
HBRUSH CtlColor(HWND h, HDC dc, UINT msg);

// WM_SETFONT/WM_GETFONT storage common to all classes; Handles returns true when it answered.
bool HandleFont(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result);
HFONT FontOf(HWND h);
void DropFont(HWND h);
int LineHeight(HDC dc);

template <class T>
T* TStateMap<T>::Enter(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result, bool answerFont) {
  // Every way out leaves an answer, so a caller's answer is never read unset.
  *result = 0;
  if (msg == WM_NCCREATE) return Make(h);
  if (msg == WM_NCDESTROY) {
    Drop(h);
    DropFont(h);
    *result = DefWindowProcA(h, msg, w, l);
    return nullptr;
  }
  T* s = Get(h);
  if (!s) {
    *result = DefWindowProcA(h, msg, w, l);
    return nullptr;
  }
  if (answerFont && HandleFont(h, msg, w, l, result)) return nullptr;
  return s;
}
int TextWidth(HDC dc, const std::string& s, size_t from = 0, size_t count = std::string::npos);

std::string WindowText(HWND h);
// Copies a string into a WM_GETTEXT-style buffer; returns the bytes copied.
LRESULT CopyOut(const std::string& s, WPARAM size, LPARAM buf);

// UTF-8 helpers.
size_t NextChar(const std::string& s, size_t i);
size_t PrevChar(const std::string& s, size_t i);
size_t FloorChar(const std::string& s, size_t i);
std::string EncodeUtf8(char32_t c);
char32_t ToUpperChar(char32_t c);
char32_t ToLowerChar(char32_t c);
std::string MapCase(const std::string& s, bool upper);
// Case-insensitive comparison for sorting and searching (Latin and Cyrillic).
int CompareNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& s, const std::string& prefix);

// Type-to-find of the tree and list views: characters typed in quick succession (at most
// TypeToFindPause ms apart, by message time) extend the text looked for; the same character
// again steps through the items starting with it. Look (text, from) answers the first row from
// `from` on, round to the top, whose text starts with it (letter case aside), or -1; Current is
// the row chosen now (-1 none). Answers the row to choose, or -1.
constexpr DWORD TypeToFindPause = 1000;
struct TTypeToFind {
  std::string Search;
  DWORD Time = 0;
};
int FindTypedRow(TTypeToFind& State, const std::string& Ch, int Current,
                 const std::function<int(const std::string& Text, int From)>& Look);

// The standard icons of message boxes, painted as shapes (no icon resources exist).
void DrawStockIcon(HDC dc, int x, int y, uintptr_t idi);
constexpr uintptr_t IDI_HAND_ = 32513, IDI_QUESTION_ = 32514, IDI_EXCLAMATION_ = 32515, IDI_ASTERISK_ = 32516;

// WM_PAINT: into the DC the message carries (a subclasser painting through us), else between
// BeginPaint and EndPaint.
template <class F>
void PaintWith(HWND h, WPARAM w, F paint) {
  if (w) {
    paint(reinterpret_cast<HDC>(w));
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  paint(dc);
  EndPaint(h, &ps);
}

LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StatusProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ToolbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboExProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DateTimeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MonthCalProc(HWND, UINT, WPARAM, LPARAM);

// ---- in-place label editor (labeledit.cpp), shared by the tree and list views ----
// An "EDIT" child of `owner` over `label` (owner client coordinates) with the owner's font,
// holding `text` all selected and taking the focus; it widens as the text grows. Enter and a
// loss of focus end it accepting, Escape cancelling; `done` runs once with the outcome and the
// final text while the edit still exists, then the edit is destroyed. One editor per owner:
// beginning another ends the open one accepting. An owner destroyed with its editor open hears
// the edit's loss of focus like any other.
using TLabelEditDone = std::function<void(bool accepted, const std::string& text)>;
HWND BeginLabelEdit(HWND owner, const RECT& label, const std::string& text, TLabelEditDone done);
// Ends the owner's editor (TVM_ENDEDITLABELNOW and the like); false when none is open.
bool EndLabelEdit(HWND owner, bool accept);
// The owner's open editor, or nullptr (TVM_GETEDITCONTROL, LVM_GETEDITCONTROL).
HWND LabelEditOf(HWND owner);

// WM_DRAWITEM (ODA_DRAWENTIRE) to the parent for an owner-drawn control or part of one.
void SendDrawItem(HWND h, UINT type, UINT item, UINT state, HDC dc, const RECT& rc, ULONG_PTR data = 0);

// The error CommDlgExtendedError reports: every common dialog sets it, 0 on success or cancel.
void SetDialogError(DWORD code);
constexpr DWORD kDialogInitError = 0x0002;  // CDERR_INITIALIZATION

// Private messages between the combo box and its list.
constexpr UINT CBP_LISTDONE = WM_USER + 0x3F0;  // wParam: TRUE = item chosen, FALSE = cancelled

}  // namespace ctl
