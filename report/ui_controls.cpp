/*
 * Draws a flat combo box over the native one and supplies a plain tool-bar panel, then registers
 * both for layouts and scripts. Once its window exists, the combo box looks up the native edit and
 * list windows, puts its own procedure in front of the list's and moves the edit clear of the
 * button. WM_PAINT is answered entirely here, while focus, mouse and close-up events redraw frame
 * and button at once from the same drawing methods. The list hook must be undone before the list
 * window or the object goes, so both DestroyWnd and the destructor do it.
 */
#include "report/ui_controls.h"

#include <algorithm>
#include <mutex>

#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

// Adding D / 2 rounds each channel to the nearest value: Alpha 30 over channels 0 and 255 gives (0
// * 30 + 255 * 70 + 50) / 100 = 179.
TColor BlendColors(TColor Color1, TColor Color2, int Alpha) {
  COLORREF C1 = ColorToRGB(Color1), C2 = ColorToRGB(Color2);
  int D = Alpha < 100 ? 100 : 1000;
  auto Mix = [&](int Shift) {
    int A = int(C1 >> Shift & 0xFF), B = int(C2 >> Shift & 0xFF);
    return COLORREF((A * Alpha + B * (D - Alpha) + D / 2) / D) << Shift;
  };
  return TColor(Mix(0) | Mix(8) | Mix(16));
}

int FontTextHeight(TFont* Font) {
  HDC Dc = CreateCompatibleDC(nullptr);  // a measure only: no screen picture needed
  HFONT Old = SelectObject(Dc, Font->Handle());
  TEXTMETRICA Metrics{};
  GetTextMetricsA(Dc, &Metrics);
  // The font belongs to the TFont, so it is taken out of the context before the context is
  // deleted.
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  return Metrics.tmHeight;
}

// ---- combo box

namespace {
// Window property that leads from the list window back to its combo box: set in CreateWnd, read in
// ListHook, removed in UnhookList.
constexpr const char* kComboProp = "rptComboBox";

HBRUSH SolidBrush(TColor C) { return CreateSolidBrush(ColorToRGB(C)); }

void FrameWith(HDC Dc, const RECT& R, TColor C) {
  HBRUSH B = SolidBrush(C);
  FrameRect(Dc, &R, B);
  DeleteObject(B);
}

void FillWith(HDC Dc, const RECT& R, TColor C) {
  HBRUSH B = SolidBrush(C);
  FillRect(Dc, &R, B);
  DeleteObject(B);
}

// LineTo leaves out the end point, so a line from x = 91 to 96 paints the five pixels 91 to 95.
void LineWith(HDC Dc, int X0, int Y0, int X1, int Y1, TColor C) {
  HPEN P = CreatePen(PS_SOLID, 1, ColorToRGB(C));
  HPEN Old = SelectObject(Dc, P);
  MoveToEx(Dc, X0, Y0, nullptr);
  LineTo(Dc, X1, Y1);
  SelectObject(Dc, Old);
  DeleteObject(P);
}
}  // namespace

TrptCustomComboBox::TrptCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetItemHeight(FontTextHeight(Font()));
  SetWidth(100);
}

// The list's window outlives this part of the object: it must stop calling here now.
TrptCustomComboBox::~TrptCustomComboBox() { UnhookList(); }

// Clears all three fields as well, so the destructor's call after DestroyWnd finds nothing left to
// undo.
void TrptCustomComboBox::UnhookList() {
  if (FListHandle && FListProc) {
    SetWindowLongPtrA(FListHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FListProc));
    RemovePropA(FListHandle, kComboProp);
  }
  FListHandle = FEditHandle = nullptr;
  FListProc = nullptr;
}

// Before the window exists just the field is set; CreateWnd calls this again to pass the stored
// value to the new edit.
void TrptCustomComboBox::SetReadOnly(bool V) {
  FReadOnly = V;
  if (FEditHandle) SendMessageA(FEditHandle, EM_SETREADONLY, WPARAM(V), 0);
}

// With 16-pixel items, 20 entries and a DropDownCount of 8 this gives 16 * 8 + 2 = 130; an empty
// list gives 18.
int TrptCustomComboBox::DropDownHeight() const {
  int Count = int(int16_t(FItems->Count()));
  int Shown = std::min(Count, int(int16_t(DropDownCount())));
  if (DropDownCount() > 0 && Count > 0) return ItemHeight() * Shown + 2;
  return ItemHeight() + 2;
}

void TrptCustomComboBox::DrawItemImage(HDC Dc, int, const TRect& Rect) {
  // With the offset at 0 there is no picture area; a derived class that sets FEditOffset gets it
  // filled with the window colour.
  if (FEditOffset <= 0) return;
  RECT R = Rect;
  FillWith(Dc, R, clWindow);
}

void TrptCustomComboBox::CreateParams(TCreateParams& Params) {
  TCustomComboBox::CreateParams(Params);
  // The combo kinds share bits (CBS_DROPDOWNLIST is CBS_SIMPLE and CBS_DROPDOWN together), so all
  // of them are cleared before the wanted one is set.
  Params.Style &= ~DWORD(CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
  Params.Style |= CBS_DROPDOWN | CBS_OWNERDRAWFIXED;
}

void TrptCustomComboBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  COMBOBOXINFO Info;
  if (GetComboBoxInfo(Handle(), &Info)) {
    FEditHandle = Info.hwndItem;
    FListHandle = Info.hwndList;
  }
  SetReadOnly(FReadOnly);
  if (FListHandle) {
    // The property goes in before the procedure is swapped, because ListHook finds its object
    // through it and would otherwise hand messages to DefWindowProcA.
    SetPropA(FListHandle, kComboProp, reinterpret_cast<HANDLE>(this));
    FListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(FListHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TrptCustomComboBox::ListHook)));
  }
  PlaceEdit();
}

void TrptCustomComboBox::DestroyWnd() {
  // Must come before the inherited call, while the list's handle is still valid.
  UnhookList();
  TCustomComboBox::DestroyWnd();
}

LRESULT TrptCustomComboBox::ListHook(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* Self = reinterpret_cast<TrptCustomComboBox*>(GetPropA(Wnd, kComboProp));
  return Self ? Self->ListMessage(Wnd, Msg, WParam, LParam) : DefWindowProcA(Wnd, Msg, WParam, LParam);
}

LRESULT TrptCustomComboBox::ListMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The message arrives before the new size takes effect, so writing to the WINDOWPOS replaces the
  // size the native combo chose; moves without a size change are left alone.
  if (Msg == WM_WINDOWPOSCHANGING) {
    auto* Pos = reinterpret_cast<WINDOWPOS*>(LParam);
    if (Pos && !(Pos->flags & SWP_NOSIZE)) {
      Pos->cx = DroppedListWidth();
      Pos->cy = DropDownHeight();
    }
    RECT R;
    GetWindowRect(Handle(), &R);
    // Estimates whether the list fits below: on a screen 1080 high, a box at top 1000 with a
    // 130-pixel list and a 16-pixel font needs 1152, so it counts as dropping upwards.
    FDropUp = R.top + DropDownHeight() + FontTextHeight(Font()) + 6 > GetSystemMetrics(SM_CYSCREEN);
  } else if (Msg == LB_SETTOPINDEX && DropDownCount() >= ItemIndex()) {
    // Swallows the scroll request while the selected index is no greater than DropDownCount, so
    // the list keeps its current top row.
    return 0;
  }
  return CallWindowProcA(FListProc, Wnd, Msg, WParam, LParam);
}

void TrptCustomComboBox::PlaceEdit() {
  if (!FEditHandle) return;
  // At width 100 with the 11-pixel button and no offset the edit starts at x = 3 and is 100 - 11 -
  // 0 - 8 = 81 wide; max keeps a very narrow box from asking for a negative size.
  SetWindowPos(FEditHandle, nullptr, FEditOffset + 3, 3, std::max(0, Width() - FButtonWidth - FEditOffset - 8),
               std::max(0, Height() - 6), SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TrptCustomComboBox::IsActive() {
  return ComponentState().Contains(csDesigning) || DroppedDown() || FEditFocused || FMouseInControl;
}

// Paints three nested one-pixel rings, the innermost stopping short of the button. DrawButton has
// to follow, since its fill and separator cover parts of these rings.
void TrptCustomComboBox::DrawFrame(HDC Dc, bool Highlighted) {
  RECT R{0, 0, Width(), Height()};
  FrameWith(Dc, R, Highlighted ? clHighlight : clBtnFace);
  InflateRect(&R, -1, -1);
  FrameWith(Dc, R, clWindow);
  InflateRect(&R, -1, -1);
  R.right -= FButtonWidth + 2;
  FrameWith(Dc, R, clWindow);
}

void TrptCustomComboBox::DrawButton(HDC Dc, TButtonState State) {
  RECT R{Width() - FButtonWidth - 3, 1, Width() - 1, Height() - 1};
  TColor Glyph = clBtnText, Separator = clWindow;
  switch (State) {
    case TButtonState::bsNormal:
      FillWith(Dc, R, clBtnFace);
      FrameWith(Dc, R, clWindow);
      break;
    case TButtonState::bsActive:
      FillWith(Dc, R, BlendColors(clHighlight, clWindow, 30));
      Separator = clHighlight;
      break;
    case TButtonState::bsDropped:
      FillWith(Dc, R, BlendColors(clHighlight, clWindow, 50));
      Separator = clHighlight;
      Glyph = clCaptionText;
      break;
  }
  // At width 100 this is column 84, the same one as the right edge of the innermost ring from
  // DrawFrame.
  int SepX = Width() - (FButtonWidth + 4) - 1;
  LineWith(Dc, SepX, 1, SepX, Height() - 1, Separator);
  // nearbyint rounds halves to even by default: a button of 11 at width 100 gives 6 + 100 - 11 - 4
  // = 91. The loop then draws rows of 5, 3 and 1 pixels, an arrow pointing down.
  int X = int(std::nearbyint(FButtonWidth / 2.0)) + Width() - FButtonWidth - 4;
  int Y = int(std::nearbyint((Height() - 4) / 2.0)) + 1;
  for (int i = 0; i < 3; ++i) LineWith(Dc, X + i, Y + i, X + 5 - i, Y + i, Glyph);
}

// Draws outside the paint cycle for an immediate change of look; the next WM_PAINT works the state
// out again from IsActive.
void TrptCustomComboBox::DrawLook(bool Active, TButtonState State) {
  if (!HandleAllocated()) return;
  HDC Dc = GetDC(Handle());
  DrawFrame(Dc, Active);
  DrawButton(Dc, State);
  ReleaseDC(Handle(), Dc);
}

void TrptCustomComboBox::PaintFlat() {
  PAINTSTRUCT Ps;
  // BeginPaint and EndPaint also validate the update region; without them WM_PAINT would keep
  // coming back.
  HDC Dc = BeginPaint(Handle(), &Ps);
  if (Enabled()) {
    DrawItemImage(Dc, ItemIndex(), TRect(3, 3, FEditOffset + 3, Height() - 3));
    bool Active = IsActive();
    DrawFrame(Dc, Active);
    // The dropped state is tested after activity because an open list already makes IsActive true.
    DrawButton(Dc, !Active ? TButtonState::bsNormal : DroppedDown() ? TButtonState::bsDropped : TButtonState::bsActive);
  } else {
    RECT Client{0, 0, Width(), Height()};
    FillWith(Dc, Client, clBtnFace);
    FrameWith(Dc, Client, clBtnShadow);
    int X = int(std::nearbyint(FButtonWidth / 2.0)) + Width() - FButtonWidth - 4;
    int Y = int(std::nearbyint((Height() - 4) / 2.0)) + 1;
    for (int i = 0; i < 3; ++i) LineWith(Dc, X + i, Y + i, X + 5 - i, Y + i, clGrayText);
  }
  EndPaint(Handle(), &Ps);
}

void TrptCustomComboBox::OnComboCommand(TMessage& Message) {
  switch (HIWORD(Message.WParam)) {
    case CBN_SETFOCUS:
      // The flag outlasts this drawing: IsActive reads it on later paints, and OnMouseEnterLeave
      // leaves a focused box alone.
      FEditFocused = true;
      DrawLook(true, TButtonState::bsActive);
      break;
    case CBN_KILLFOCUS:
      FEditFocused = false;
      DrawLook(false, TButtonState::bsNormal);
      break;
    case CBN_CLOSEUP: DrawLook(true, TButtonState::bsActive); break;
    default: break;
  }
}

void TrptCustomComboBox::OnMouseEnterLeave(bool Inside) {
  FMouseInControl = Inside;
  // A focused or dropped box keeps its active look when the mouse leaves, so then just the flag
  // changes.
  if (Enabled() && !FEditFocused && !DroppedDown())
    DrawLook(Inside, Inside ? TButtonState::bsActive : TButtonState::bsNormal);
}

void TrptCustomComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      // The inherited handler is skipped, otherwise the native combo would paint over the flat
      // look.
      PaintFlat();
      Message.Result = 0;
      return;
    case WM_SETTEXT:
      Invalidate();
      break;
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    case CM_MOUSEENTER:
      OnMouseEnterLeave(true);
      break;
    case CM_MOUSELEAVE:
      OnMouseEnterLeave(false);
      break;
    case CM_FONTCHANGED:
      // The base class handles the font change first; the item height is then measured from the
      // font and an existing window is rebuilt to use it.
      TCustomComboBox::WndProc(Message);
      SetItemHeight(FontTextHeight(Font()));
      if (HandleAllocated()) RecreateWnd();
      return;
    default:
      break;
  }
  TCustomComboBox::WndProc(Message);
  // Runs after the base class has processed the notification, so the flat look is drawn last.
  if (Message.Msg == CN_COMMAND) OnComboCommand(Message);
  if (Message.Msg == WM_SIZE || Message.Msg == WM_WINDOWPOSCHANGED) PlaceEdit();
}

// ---- tool-bar slot

TrptTBPanel::TrptTBPanel(TComponent* AOwner) : TPanel(AOwner) {
  TControlStyle Style = ControlStyle();
  // Paint fills the whole client area, so what lies behind the panel need not be drawn first.
  Style.Include(csOpaque);
  SetControlStyle(Style);
  SetAlign(alLeft);
  SetWidth(8);
  SetHeight(8);
  SetBevelInner(TBevelCut::bvNone);
  SetBevelOuter(TBevelCut::bvNone);
}

void TrptTBPanel::SetParent(TWinControl* AParent) {
  TPanel::SetParent(AParent);
  if (ComponentState().Contains(csDestroying) || !AParent) return;
  if (auto* Panel = dynamic_cast<TPanel*>(AParent)) {
    TWinControl* Dock = Panel->Parent();
    // A parent panel aligned left or right within its own parent stands upright, so slots stack
    // from the top; in other panels they line up from the left. A parent that is no TPanel leaves
    // the alignment as it is.
    bool Vertical = Dock && (Panel->Align() == alLeft || Panel->Align() == alRight);
    SetAlign(Vertical ? alTop : alLeft);
  }
}

void TrptTBPanel::Paint() {
  Canvas()->Brush()->SetColor(clBtnFace);
  Canvas()->FillRect(ClientRect());
  if (ComponentState().Contains(csDesigning)) {
    Canvas()->Pen()->SetColor(clBtnShadow);
    Canvas()->Pen()->SetStyle(TPenStyle::psDot);
    // The clear brush keeps Rectangle from filling the interior, leaving a dotted outline.
    Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
    Canvas()->Rectangle(ClientRect());
  }
}

void RegisterReportControls() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // The declared defaults match the member initialisers (0 and false) and must change together
    // with them.
    DefineClass<TrptCustomComboBox, TCustomComboBox>("TrptCustomComboBox")
        .NoFactory()
        .Property("ListWidth", &TrptCustomComboBox::ListWidth, &TrptCustomComboBox::SetListWidth)
        .Default(0)
        .Property("ReadOnly", &TrptCustomComboBox::ReadOnly, &TrptCustomComboBox::SetReadOnly)
        .Default(false);
    DefineClass<TrptComboBox, TrptCustomComboBox>("TrptComboBox");
    DefineClass<TrptTBPanel, TPanel>("TrptTBPanel");
  });
}
