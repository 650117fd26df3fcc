// MessageBox: a modal dialog of class "#32770" painted by the window system itself.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/user_internal.h"

namespace {
// Shows a modal box and returns the id of the button that answered it. MessageBoxA keeps the state
// on its own stack, measures the text, places the buttons, and hands the window a pointer to that
// state through its user data. It then runs a nested message loop, in which BoxProc paints from
// the state and turns clicks and keys into a Result. A nonzero Result ends the loop. The owner's
// root window is disabled meanwhile, and the pointer is cleared before the box is destroyed.
struct TBoxButton {
  int Id;
  const char* Caption;
  RECT Rect;
};

struct TBoxState {
  std::string Text;
  UINT Type = 0;
  std::vector<TBoxButton> Buttons;
  // Index into Buttons; Enter and Space choose this button.
  int Focus = 0;
  // Index of the button the mouse went down on, or -1 for none.
  int Pressed = -1;
  // Stays 0 while the box is open, so 0 cannot serve as a button's answer.
  int Result = 0;
  RECT TextRect{0, 0, 0, 0};
  int Icon = 0;  // 0 none, else the MB_ICON value
};

std::vector<TBoxButton> ButtonsFor(UINT type) {
  // The low four bits choose the set, and a value not listed gets a single OK button. The list is
  // therefore never empty, which the focus arithmetic in BoxProc relies on.
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "ОК", {}}, {IDCANCEL, "Отмена", {}}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Прервать", {}}, {IDRETRY, "Повтор", {}}, {IDIGNORE, "Пропустить", {}}};
    case MB_YESNOCANCEL: return {{IDYES, "Да", {}}, {IDNO, "Нет", {}}, {IDCANCEL, "Отмена", {}}};
    case MB_YESNO: return {{IDYES, "Да", {}}, {IDNO, "Нет", {}}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Повтор", {}}, {IDCANCEL, "Отмена", {}}};
  }
  return {{IDOK, "ОК", {}}};
}

// The answer of Escape and of the close box: Cancel, or the only button.
int CancelAnswer(const TBoxState& s) {
  for (auto& b : s.Buttons)
    if (b.Id == IDCANCEL) return IDCANCEL;
  if (s.Buttons.size() == 1) return s.Buttons[0].Id;
  // Zero means there is no way to cancel, as with Yes/No; BoxProc then ignores Escape and the
  // close box.
  return 0;
}

// Creates a new font on each call; the caller has to select it out and delete it.
HFONT MessageFont() {
  NONCLIENTMETRICSA n;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof n, &n, 0);
  return CreateFontIndirectA(&n.lfMessageFont);
}

void DrawIcon(HDC dc, int kind, int x, int y) {
  COLORREF fill = kind == MB_ICONERROR ? RGB(200, 30, 30) : kind == MB_ICONWARNING ? RGB(240, 190, 20) : RGB(40, 90, 200);
  HBRUSH b = CreateSolidBrush(fill);
  HPEN p = CreatePen(PS_SOLID, 1, RGB(60, 60, 60));
  HGDIOBJ ob = SelectObject(dc, ToObj(b)), op = SelectObject(dc, ToObj(p));
  if (kind == MB_ICONWARNING) {
    POINT tri[3] = {{x + 16, y + 1}, {x + 31, y + 30}, {x + 1, y + 30}};
    Polygon(dc, tri, 3);
  } else {
    Ellipse(dc, x, y, x + 32, y + 32);
  }
  // The old objects go back into the DC first, because a brush or pen must not be deleted while
  // selected.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
  const char* glyph = kind == MB_ICONERROR ? "×" : kind == MB_ICONWARNING ? "!" : kind == MB_ICONQUESTION ? "?" : "i";
  // The triangle is wide at its base, so its sign is centred in a box that starts 6 lower, moving
  // the middle from y + 16 to y + 19.
  RECT r{x, y + (kind == MB_ICONWARNING ? 6 : 0), x + 32, y + 32};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kind == MB_ICONWARNING ? RGB(0, 0, 0) : RGB(255, 255, 255));
  LOGFONTA lf{};
  // A negative height asks for the character height rather than the line cell height.
  lf.lfHeight = -18;
  lf.lfWeight = FW_BOLD;
  strcpy(lf.lfFaceName, "Tahoma");
  HFONT f = CreateFontIndirectA(&lf);
  HGDIOBJ of = SelectObject(dc, ToObj(f));
  DrawTextA(dc, glyph, int(strlen(glyph)), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, of);
  DeleteObject(f);
}

LRESULT BoxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Null during creation, before MessageBoxA stores the pointer, and again during destruction; the
  // cases below have to allow for that.
  auto* s = reinterpret_cast<TBoxState*>(GetWindowLongPtrA(h, GWL_USERDATA));
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even without state, so the update region is cleared either
      // way.
      HDC dc = BeginPaint(h, &ps);
      if (s) {
        RECT c;
        GetClientRect(h, &c);
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
        HFONT f = MessageFont();
        HGDIOBJ of = SelectObject(dc, ToObj(f));
        if (s->Icon) DrawIcon(dc, s->Icon, 14, 14);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT tr = s->TextRect;
        DrawTextA(dc, s->Text.c_str(), int(s->Text.size()), &tr, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        for (size_t i = 0; i < s->Buttons.size(); ++i) {
          RECT br = s->Buttons[i].Rect;
          bool pushed = int(i) == s->Pressed;
          if (int(i) == s->Focus) {
            HBRUSH dark = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
            FrameRect(dc, &br, dark);
            DeleteObject(dark);
            // The focused button gives up one pixel on each side to the dark frame, so its edge is
            // drawn inside it.
            InflateRect(&br, -1, -1);
          }
          RECT e = br;
          DrawEdge(dc, &e, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
          RECT t = br;
          if (pushed) OffsetRect(&t, 1, 1);
          DrawTextA(dc, s->Buttons[i].Caption, int(strlen(s->Buttons[i].Caption)), &t,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
          if (int(i) == s->Focus) {
            RECT fr = br;
            InflateRect(&fr, -4, -4);
            DrawFocusRect(dc, &fr);
          }
        }
        SelectObject(dc, of);
        DeleteObject(f);
      }
      EndPaint(h, &ps);
      return 0;
    }
    // Claims the erase as done, since WM_PAINT fills the whole client area itself; this avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      if (!s) break;
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      int hit = -1;
      for (size_t i = 0; i < s->Buttons.size(); ++i)
        if (PtInRect(&s->Buttons[i].Rect, p)) hit = int(i);
      if (m == WM_LBUTTONDOWN) {
        s->Pressed = hit;
        if (hit >= 0) {
          s->Focus = hit;
          // With the capture held, the release arrives here even if the mouse has left the box,
          // and Pressed is reset.
          SetCapture(h);
        }
      } else {
        // A click counts only if it is released on the button where it began; sliding off cancels
        // it.
        if (hit >= 0 && hit == s->Pressed) s->Result = s->Buttons[size_t(hit)].Id;
        s->Pressed = -1;
        ReleaseCapture();
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      if (!s) break;
      switch (w) {
        case VK_RETURN: case VK_SPACE: s->Result = s->Buttons[size_t(s->Focus)].Id; return 0;
        case VK_ESCAPE:
          if (int a = CancelAnswer(*s)) s->Result = a;
          return 0;
        case VK_TAB: case VK_RIGHT:
          s->Focus = (s->Focus + 1) % int(s->Buttons.size());
          InvalidateRect(h, nullptr, FALSE);
          return 0;
        case VK_LEFT:
          // Adding the size keeps the value from going negative: from 0 with three buttons, (0 + 3
          // - 1) % 3 is 2.
          s->Focus = (s->Focus + int(s->Buttons.size()) - 1) % int(s->Buttons.size());
          InvalidateRect(h, nullptr, FALSE);
          return 0;
      }
      return 0;
    case WM_CLOSE:
      if (s) {
        if (int a = CancelAnswer(*s)) s->Result = a;
      }
      // The default handling, which would destroy the window, is not reached. MessageBoxA destroys
      // it once its loop sees the Result.
      return 0;
  }
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  WNDCLASSA wc;
  if (!GetClassInfoA(nullptr, "#32770", &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = "#32770";
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW)));
    RegisterClassA(&wc);
  }
  TBoxState s;
  s.Text = text ? text : "";
  s.Type = type;
  s.Buttons = ButtonsFor(type);
  UINT icon = type & 0xF0;
  s.Icon = icon == MB_ICONERROR || icon == MB_ICONQUESTION || icon == MB_ICONWARNING || icon == MB_ICONINFORMATION ? int(icon) : 0;
  // With a single button the request is ignored, so Focus stays a valid index.
  if ((type & MB_DEFBUTTON2) && s.Buttons.size() > 1) s.Focus = 1;
  // measure the text
  HDC mdc = CreateCompatibleDC(nullptr);
  HFONT f = MessageFont();
  HGDIOBJ of = SelectObject(mdc, ToObj(f));
  // Text wraps at 420 pixels; DT_CALCRECT then draws nothing and sets right and bottom to the size
  // needed.
  RECT tr{0, 0, 420, 0};
  DrawTextA(mdc, s.Text.c_str(), int(s.Text.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(mdc, of);
  DeleteObject(f);
  DeleteDC(mdc);
  int left = s.Icon ? 60 : 16;
  int textH = std::max<int>(tr.bottom, s.Icon ? 32 : 0);
  int bw = 80, bh = 24, gap = 8;
  int buttonsW = int(s.Buttons.size()) * bw + (int(s.Buttons.size()) - 1) * gap;
  // The wider of text and button row wins. Two buttons take 2 * 80 + 8 = 168, so the client is at
  // least 200 wide, and the buttons start at 16 and 104.
  int clientW = std::max(left + int(tr.right) + 16, buttonsW + 32);
  int clientH = 14 + textH + 18 + bh + 12;
  // Text shorter than the icon is centred against it: 16 high beside a 32 high icon, it starts at
  // 14 + 8 = 22.
  s.TextRect = RECT{left, 14 + (textH - tr.bottom) / 2, left + tr.right, 14 + (textH - tr.bottom) / 2 + tr.bottom};
  int bx = (clientW - buttonsW) / 2, by = clientH - 12 - bh;
  for (auto& b : s.Buttons) {
    b.Rect = RECT{bx, by, bx + bw, by + bh};
    bx += bw + gap;
  }
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT wr{0, 0, clientW, clientH};
  // Grows the client rectangle to the outer size with caption and frame, since CreateWindowExA
  // takes the outer size.
  AdjustWindowRectEx(&wr, style, FALSE, WS_EX_DLGMODALFRAME);
  int W = wr.right - wr.left, H = wr.bottom - wr.top;
  RECT area;
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  int x = area.left + (area.right - area.left - W) / 2, y = area.top + (area.bottom - area.top - H) / 2;
  // The owner may be a child control, so its top-level window is the one disabled.
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND h = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, MAKEINTATOM(DIALOG_CLASS_ATOM), caption ? caption : "", style, x, y, W, H,
                           top, nullptr, nullptr, nullptr);
  if (!h) return 0;
  SetWindowLongPtrA(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&s));
  // An owner that was already disabled must not be enabled when the box closes.
  bool ownerWasEnabled = top && IsWindowEnabled(top);
  if (ownerWasEnabled) EnableWindow(top, FALSE);
  HWND prevActive = GetActiveWindow();
  ShowWindow(h, SW_SHOW);
  SetFocus(h);
  MessageBeep(type & 0xF0);
  // The window test ends the loop if the box is destroyed from elsewhere; the function then
  // returns 0 unless an answer was set.
  while (!s.Result && IsWindow(h)) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // The quit was meant for the outer loop, so it is posted again. The box answers as if
      // cancelled, or with its last button if it has no cancel answer: No for Yes/No.
      PostQuitMessage(int(m.wParam));
      s.Result = CancelAnswer(s) ? CancelAnswer(s) : s.Buttons.back().Id;
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // Done before the box is destroyed, because a disabled window cannot take the activation back.
  if (ownerWasEnabled && IsWindow(top)) EnableWindow(top, TRUE);
  if (IsWindow(h)) {
    // Messages sent during destruction then find no state, instead of a pointer into this stack
    // frame.
    SetWindowLongPtrA(h, GWL_USERDATA, 0);
    DestroyWindow(h);
  }
  if (prevActive && IsWindow(prevActive) && prevActive != h) SetActiveWindow(prevActive);
  return s.Result;
}
