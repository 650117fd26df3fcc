// The standard controls over the native window classes.
#include "classlib/stdctrls.h"

#include <algorithm>
#include <mutex>

#include "classlib/streaming.h"
#include "platform/controls/controls.h"

// Bases the control's window class on a native one by copying that class's description, window
// procedure included, into P.WindowClass. Callers run the inherited CreateParams first and add
// their style bits to P.Style afterwards. If the class is not found, P stays as it was.
void CreateSubClass(TCreateParams& P, const char* ControlClassName) {
  // Must come before the lookup, which finds registered classes only.
  RegisterControlClasses();
  WNDCLASSA wc;
  if (GetClassInfoA(nullptr, ControlClassName, &wc)) {
    WNDCLASSA keep = P.WindowClass;
    P.WindowClass = wc;
    // The copy belongs to this program's instance, not to the native class's owner.
    P.WindowClass.hInstance = keep.hInstance;
    // The derived class is to be private to that instance, so the global flag of the native one is
    // dropped.
    P.WindowClass.style &= ~DWORD(CS_GLOBALCLASS);
  }
}

namespace {

// The caption at the left of the box: a left-justified button, or a right-justified one laid out
// right to left (its box then stands at the right).
DWORD LeftTextStyle(TAlignment Alignment, bool RightToLeft) {
  // The two conditions cancel out: left-justified in left-to-right reading gives BS_LEFTTEXT,
  // left-justified in right-to-left reading gives 0, and right-justified in right-to-left reading
  // gives BS_LEFTTEXT again.
  return ((Alignment == TAlignment::taLeftJustify) != RightToLeft) ? DWORD(BS_LEFTTEXT) : 0;
}

// A new reading order keeps the window: its box changes sides through the style alone.
void FollowLeftTextStyle(TWinControl* Button, TAlignment Alignment) {
  // Without a window there is nothing to change; CreateParams works the style out when one is
  // made.
  if (!Button->HandleAllocated()) return;
  // The old bit is masked out first, otherwise a box that once had its text at the left could not
  // change back.
  const DWORD style = DWORD(GetWindowLongA(Button->Handle(), GWL_STYLE)) & ~DWORD(BS_LEFTTEXT);
  SetWindowLongA(Button->Handle(), GWL_STYLE,
                 LONG(style | LeftTextStyle(Alignment, Button->UseRightToLeftAlignment())));
  Button->Invalidate();
}

TOwnerDrawState DrawStates(UINT s) {
  TOwnerDrawState r;
  if (s & ODS_SELECTED) r.Include(TOwnerDrawStateItem::odSelected);
  if (s & ODS_GRAYED) r.Include(TOwnerDrawStateItem::odGrayed);
  if (s & ODS_DISABLED) r.Include(TOwnerDrawStateItem::odDisabled);
  if (s & ODS_CHECKED) r.Include(TOwnerDrawStateItem::odChecked);
  if (s & ODS_FOCUS) r.Include(TOwnerDrawStateItem::odFocused);
  if (s & ODS_DEFAULT) r.Include(TOwnerDrawStateItem::odDefault);
  if (s & 0x1000) r.Include(TOwnerDrawStateItem::odComboBoxEdit);
  return r;
}

// One owner-drawn item of a list or combo box: the control's canvas is lent the item's DC,
// set up with the control's font and the selection colours, and handed to DrawItem.
template <class DrawFn>
void PaintOwnerDrawnItem(TCanvas& Canvas, TFont* Font, TColor Color, const DRAWITEMSTRUCT* d, DrawFn DrawItem) {
  TOwnerDrawState st = DrawStates(d->itemState);
  // Font, colours and whatever DrawItem selects are undone by RestoreDC at the end, since the DC
  // belongs to the native box.
  int saved = SaveDC(d->hDC);
  Canvas.SetHandle(d->hDC);
  // Assigned anew for each item, because the highlight colour set below would otherwise stay in
  // the canvas's font for the next one.
  Canvas.Font()->Assign(Font);
  Canvas.Brush()->SetColor(st.Contains(TOwnerDrawStateItem::odSelected) ? clHighlight : Color);
  if (st.Contains(TOwnerDrawStateItem::odSelected)) Canvas.Font()->SetColor(clHighlightText);
  TRect r(d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom);
  // itemID is unsigned and holds -1 when an empty box with the focus asks for drawing; the cast
  // makes that negative, and just the background and the focus frame are drawn.
  if (int(d->itemID) >= 0) DrawItem(int(d->itemID), r, st);
  else Canvas.FillRect(r);
  // Drawn last, so that it lies over what DrawItem painted.
  if (st.Contains(TOwnerDrawStateItem::odFocused)) Canvas.DrawFocusRect(r);
  // The canvas must let go before the DC goes back to the box.
  Canvas.SetHandle(nullptr);
  RestoreDC(d->hDC, saved);
}

// CN_DRAWITEM and CN_MEASUREITEM of an owner-drawn list or combo box; true when M was one of
// them. Items are as high as ItemHeight, or as OnMeasureItem makes them when Variable.
template <class DrawFn>
bool OwnerDrawMessage(TMessage& M, TWinControl* Self, TCanvas* Canvas, int ItemHeight, bool Variable,
                      const TMeasureItemEvent& OnMeasureItem, DrawFn DrawItem) {
  if (M.Msg == CN_DRAWITEM) {
    PaintOwnerDrawnItem(*Canvas, Self->Font(), Self->Color(), reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam), DrawItem);
  } else if (M.Msg == CN_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
    // Starts from the fixed height, so a handler that leaves h alone gets ItemHeight.
    int h = ItemHeight;
    if (Variable && OnMeasureItem) OnMeasureItem(Self, int(mi->itemID), h);
    mi->itemHeight = UINT(h);
  } else {
    return false;
  }
  // Tells the native box that the message was handled; both branches above end here.
  M.Result = TRUE;
  return true;
}

// Reads an item's text from a list or combo box, which differ just in the two message numbers. It
// asks for the length, then fetches the text into a buffer of that size.
std::string ItemTextOf(HWND h, UINT lenMsg, UINT textMsg, int i) {
  LRESULT n = SendMessageA(h, lenMsg, WPARAM(i), 0);
  // The box answers a bad index with a negative length; that becomes an empty text, so callers who
  // need an error must check the index themselves.
  if (n < 0) return std::string();
  // One byte more than the length, for the terminator the box writes; the resize below cuts it off
  // again.
  std::string s(size_t(n) + 1, '\0');
  SendMessageA(h, textMsg, WPARAM(i), LPARAM(s.data()));
  s.resize(size_t(n));
  return s;
}

// Mouse messages reach the native window first (it presses, selects, drops down and
// captures by itself), then the class library's mouse events (Standard), the native answer
// kept. True when M was one of them.
template <class StandardFn>
bool NativeMouse(TWinControl* C, TMessage& M, StandardFn Standard) {
  // The wheel message lies inside the range and is left to the caller's normal path, as is a
  // control that has no window yet.
  if (M.Msg < WM_MOUSEFIRST || M.Msg > WM_MBUTTONDBLCLK || M.Msg == WM_MOUSEWHEEL || !C->HandleAllocated()) return false;
  // The native handling comes first, so the library's mouse events see the new selection or
  // pressed state.
  C->DefaultHandler(M);
  // Kept aside because Standard may overwrite M.Result, while the sender expects the native
  // window's answer.
  const LRESULT r = M.Result;
  Standard(M);
  M.Result = r;
  return true;
}

}  // namespace

// Takes the control out of its parent's list, so that the parent keeps no pointer to a destroyed
// child. The destructors of the control classes call it; without a parent it does nothing.
void LeaveParent(TWinControl* C) {
  if (C->Parent()) C->Parent()->RemoveControl(C);
}

// ---- TButtonControl ----
TButtonControl::~TButtonControl() { LeaveParent(this); }
TCustomEdit::~TCustomEdit() { LeaveParent(this); }
TCustomGroupBox::~TCustomGroupBox() { LeaveParent(this); }
TScrollBar::~TScrollBar() { LeaveParent(this); }

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterStandardControls();
  FTabStop = true;
  // the native button decides what a click is
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
}

// Changes the picture only. The state itself lives in the derived class, whose CreateWnd sends it
// again when a window appears.
void TButtonControl::ShowCheckState(WPARAM State) {
  if (HandleAllocated()) SendMessageA(FHandle, BM_SETCHECK, State, 0);
}

void TButtonControl::WndProc(TMessage& M) {
  // The parent passes the button's notification back as CN_COMMAND. The native button decides that
  // a press and release, or the space bar, was a click; here it just becomes Click.
  if (M.Msg == CN_COMMAND && HIWORD(M.WParam) == BN_CLICKED) {
    Click();
    return;
  }
  if (NativeMouse(this, M, [this](TMessage& Standard) { TWinControl::WndProc(Standard); })) return;
  TWinControl::WndProc(M);
}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 75, 25);
}

void TButton::CreateParams(TCreateParams& P) {
  TButtonControl::CreateParams(P);
  CreateSubClass(P, "BUTTON");
  // FActive is the look of the moment and FDefault the property; a Default button loses the look
  // while another button has the focus.
  P.Style |= FActive ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool V) {
  if (FDefault == V) return;
  FDefault = V;
  // No focus to consult yet, so the property alone decides the look the window will start with.
  if (!HandleAllocated()) {
    FActive = V;
    return;
  }
  // every button of the form works out its look again from where the focus is
  if (TCustomForm* f = ::GetParentForm(this)) f->Perform(CM_FOCUSCHANGED, 0, LPARAM(f->ActiveControl()));
  else SetButtonStyle(V);
}

// Stores the look for later windows and for the Enter key test in WndProc, then brings the window
// in line.
void TButton::SetButtonStyle(bool ADefault) {
  FActive = ADefault;
  if (!HandleAllocated()) return;
  // Compared with the window's real style, so an unchanged look causes no repaint; the focus
  // message reaches the buttons often.
  bool shown = (GetWindowLongA(FHandle, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  if (shown != ADefault) SendMessageA(FHandle, BM_SETSTYLE, ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// Hands the modal result to the form before the inherited Click, so code that runs there finds it
// set and can still change it.
void TButton::Click() {
  if (FModalResult != mrNone)
    if (TCustomForm* f = ::GetParentForm(this)) f->SetModalResult(FModalResult);
  TButtonControl::Click();
}

void TButton::WndProc(TMessage& M) {
  if (M.Msg == CM_FOCUSCHANGED) {
    auto* focused = reinterpret_cast<TControl*>(M.LParam);
    // A focused button takes the default look from the others. With the focus on an edit, say, the
    // cast gives null and each button falls back to its own Default property.
    SetButtonStyle(dynamic_cast<TButton*>(focused) ? focused == this : FDefault);
  }
  if (M.Msg == CM_DIALOGKEY) {
    // Enter belongs to the button shown as the default one: the focused button, else Default
    if (((M.WParam == VK_RETURN && FActive) || (M.WParam == VK_ESCAPE && FCancel)) && CanFocus()) {
      Click();
      // A result of 1 reports the key as used, and returning here keeps it from the inherited
      // handler.
      M.Result = 1;
      return;
    }
  }
  TButtonControl::WndProc(M);
}

// ---- TCustomCheckBox ----

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCustomCheckBox::CreateParams(TCreateParams& P) {
  TButtonControl::CreateParams(P);
  CreateSubClass(P, "BUTTON");
  // not an auto style: the state is ours and the window only shows it
  P.Style |= BS_3STATE | LeftTextStyle(FAlignment, UseRightToLeftAlignment());
}

void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  // The value is sent as it stands, so the order unchecked, checked, grayed must match the native
  // states 0, 1 and 2.
  SendMessageA(FHandle, BM_SETCHECK, WPARAM(FState), 0);
}

// Raises Click for writes by the program as well as for the user's clicks, unless clicks are
// disabled or a layout is loading. Field and window are updated first, so a handler sees the new
// state.
void TCustomCheckBox::SetState(TCheckBoxState V) {
  if (FState == V) return;
  FState = V;
  ShowCheckState(WPARAM(V));
  if (!FClicksDisabled && !ComponentState().Contains(csLoading)) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  if (HandleAllocated()) RecreateWnd();
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it, unchecked and
// checked alternate. A grayed box goes on to checked in both cases.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Click() {
  Changed();
  TButtonControl::Click();
}

void TCustomCheckBox::WndProc(TMessage& M) {
  // Caught before the base class, which would call Click without changing the state.
  if (M.Msg == CN_COMMAND && HIWORD(M.WParam) == BN_CLICKED) {
    Toggle();  // runs Click through SetState
    return;
  }
  TButtonControl::WndProc(M);
  // After the inherited handler, so the new reading order is in place when the style is worked
  // out.
  if (M.Msg == CM_BIDIMODECHANGED) FollowLeftTextStyle(this, FAlignment);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  // An unchecked button is no tab stop; SetChecked moves the stop along with the choice, so Tab
  // enters a group at its chosen button.
  FTabStop = false;
}

void TRadioButton::CreateParams(TCreateParams& P) {
  TButtonControl::CreateParams(P);
  CreateSubClass(P, "BUTTON");
  // Not the automatic style: the native button shows what it is told, and SetChecked clears the
  // other buttons.
  P.Style |= BS_RADIOBUTTON | LeftTextStyle(FAlignment, UseRightToLeftAlignment());
}

void TRadioButton::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessageA(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The one place where the choice changes. Checking clears the sibling buttons, then reports the
// change; unchecking is silent, so a move from one button to another raises a single Click, from
// the new button.
void TRadioButton::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  SetTabStop(V);
  ShowCheckState(V ? BST_CHECKED : BST_UNCHECKED);
  if (V) {
    // A group is made of the radio buttons with the same parent, so independent groups need
    // separate parents. The loop walks a copy of the list, which stays valid if the parent's
    // controls change meanwhile. The inner calls pass false and so go no deeper.
    if (FParent)
      for (TControl* c : std::vector<TControl*>(FParent->ControlList()))
        if (auto* r = dynamic_cast<TRadioButton*>(c); r && r != this) r->SetChecked(false);
    Changed();
    // Comes last, when the siblings are already cleared: a handler finds exactly this one checked
    // among them.
    if (!FClicksDisabled && !ComponentState().Contains(csLoading)) Click();
  }
}

void TRadioButton::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  if (HandleAllocated()) RecreateWnd();
}

void TRadioButton::WndProc(TMessage& M) {
  if (M.Msg == CN_COMMAND) {
    // A click on the button that is already checked ends at the first test of SetChecked and
    // raises nothing.
    if (HIWORD(M.WParam) == BN_CLICKED) SetChecked(true);
    else if (HIWORD(M.WParam) == BN_DOUBLECLICKED) DblClick();
    // All command notifications stop here, or the base class would raise Click a second time.
    return;
  }
  TButtonControl::WndProc(M);
  if (M.Msg == CM_BIDIMODECHANGED) FollowLeftTextStyle(this, FAlignment);
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterStandardControls();
  SetBounds(0, 0, 121, 21);
  FTabStop = true;
  SetColor(clWindow);
  FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
}


void TCustomEdit::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "EDIT");
  // Also the starting point for the memo, which takes ES_AUTOHSCROLL out again when it wraps
  // words.
  P.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (FReadOnly) P.Style |= ES_READONLY;
  if (!HideSelection) P.Style |= ES_NOHIDESEL;
  if (FCharCase == TEditCharCase::ecUpperCase) P.Style |= ES_UPPERCASE;
  if (FCharCase == TEditCharCase::ecLowerCase) P.Style |= ES_LOWERCASE;
  if (FBorderStyle == TBorderStyle::bsSingle) {
    // With Ctl3D the border is a sunken edge, without it a single line; bsNone gets neither.
    if (FCtl3D) P.ExStyle |= WS_EX_CLIENTEDGE;
    else P.Style |= WS_BORDER;
  }
}

void TCustomEdit::CreateWnd() {
  // Putting the initial text into the window can send EN_CHANGE. The flag makes WndProc ignore it,
  // so creating or recreating the window does not look like typing.
  FCreatingWnd = true;
  TWinControl::CreateWnd();
  SendMessageA(FHandle, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
  if (FPasswordChar) SendMessageA(FHandle, EM_SETPASSWORDCHAR, WPARAM(FPasswordChar), 0);
  FCreatingWnd = false;
}

void TCustomEdit::DestroyWnd() {
  // What the user typed exists just in the window, so it is fetched before the window goes, for
  // the next one to start with.
  if (HandleAllocated()) FText = GetText();
  TWinControl::DestroyWnd();
}

void TCustomEdit::WndProc(TMessage& M) {
  // Mouse messages are settled here, so the caret has already moved when the library's mouse
  // events run.
  if (NativeMouse(this, M, [this](TMessage& Standard) { TWinControl::WndProc(Standard); })) return;
  switch (M.Msg) {
    case CN_COMMAND:
      if (HIWORD(M.WParam) == EN_CHANGE && !FCreatingWnd) Change();
      return;
    case WM_NCCALCSIZE:
      // The window system first computes the client area inside its border; the bevel then takes
      // its room from what is left. With b = 2, a 100 by 20 area shrinks to 96 by 16.
      TWinControl::WndProc(M);
      if (int b = BevelSize()) {
        RECT* r = reinterpret_cast<RECT*>(M.LParam);  // the client rectangle, first in NCCALCSIZE_PARAMS
        InflateRect(r, -b, -b);
        // In a window smaller than its bevel the shrinking crosses the edges over; they are
        // collapsed to an empty rectangle instead.
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
      }
      return;
    case WM_NCPAINT:
      // The normal border comes first, as the bevel is drawn inside it.
      TWinControl::WndProc(M);
      PaintBevel();
      return;
    case CN_CTLCOLOREDIT:
    // A read-only or disabled edit asks for its colours with the static message, so both must be
    // answered to keep Font and Color in force.
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(M.WParam);
      SetTextColor(dc, ColorToRGB(Font()->Color()));
      SetBkColor(dc, ColorToRGB(Color()));
      // The window uses the returned brush without taking ownership, so it is kept here. All edits
      // share this one; it is replaced when an edit of another colour asks, and edits of equal
      // colour reuse it.
      static HBRUSH brush = nullptr;
      static COLORREF brushColor = CLR_INVALID;
      COLORREF want = ColorToRGB(Color());
      if (!brush || brushColor != want) {
        if (brush) DeleteObject(brush);
        brush = CreateSolidBrush(want);
        brushColor = want;
      }
      M.Result = LRESULT(brush);
      return;
    }
  }
  TWinControl::WndProc(M);
}

// Selects the text when the edit is entered by keyboard or by code. With the left button down the
// click has to place the caret instead, and a multiline edit keeps its position.
void TCustomEdit::DoEnter() {
  if (AutoSelect && !FControlState.Contains(csLButtonDown) && HandleAllocated() &&
      !(GetWindowLongA(FHandle, GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

// SelStart and SelLength count letters; the window's positions are bytes of its UTF-8 text.
int TCustomEdit::SelStart() {
  DWORD a = 0;
  SendMessageA(Handle(), EM_GETSEL, WPARAM(&a), 0);
  // Cuts the text at the byte position and counts the letters before it: with the caret after the
  // first letter of "äb" the window says 2, and the result is 1.
  return Length(std::string_view(GetText()).substr(0, a));
}
void TCustomEdit::SetSelStart(int V) {
  // The way back, from letters to bytes: letter 1 of "äb" is byte 2. Equal start and end collapse
  // the selection to a caret.
  size_t b = CodePointOffset(GetText(), std::max(0, V));
  SendMessageA(Handle(), EM_SETSEL, WPARAM(b), LPARAM(b));
}
int TCustomEdit::SelLength() {
  DWORD a = 0, b = 0;
  SendMessageA(Handle(), EM_GETSEL, WPARAM(&a), LPARAM(&b));
  std::string t = GetText();
  // The test keeps substr from throwing when the position lies at or beyond the end of the text.
  return a < t.size() ? Length(std::string_view(t).substr(a, b - a)) : 0;
}
// Keeps the start of the selection and moves its end, so SelStart has to be set before SelLength.
void TCustomEdit::SetSelLength(int V) {
  DWORD a = 0;
  SendMessageA(Handle(), EM_GETSEL, WPARAM(&a), 0);
  std::string t = GetText();
  size_t from = std::min<size_t>(a, t.size());
  // Letters are counted from the start of the selection: in "aäb" with from = 1, a length of 1
  // spans 2 bytes and to becomes 3.
  size_t to = from + CodePointOffset(std::string_view(t).substr(from), std::max(0, V));
  SendMessageA(Handle(), EM_SETSEL, WPARAM(from), LPARAM(to));
}
std::string TCustomEdit::SelText() {
  DWORD a = 0, b = 0;
  SendMessageA(Handle(), EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return GetText().substr(a, b - a);
}
// Replaces the selection, or inserts at the caret if nothing is selected. The 0 makes the change
// one that Undo cannot take back.
void TCustomEdit::SetSelText(const std::string& V) { SendMessageA(Handle(), EM_REPLACESEL, 0, LPARAM(V.c_str())); }
// The pair 0 and -1 is the native way to select the whole text.
void TCustomEdit::SelectAll() { SendMessageA(Handle(), EM_SETSEL, 0, -1); }
void TCustomEdit::ClearSelection() { SendMessageA(Handle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessageA(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessageA(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessageA(Handle(), WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { SendMessageA(Handle(), WM_UNDO, 0, 0); }
bool TCustomEdit::CanUndo() { return SendMessageA(Handle(), EM_CANUNDO, 0, 0) != 0; }
// An edit without a window counts as unmodified.
bool TCustomEdit::Modified() { return HandleAllocated() && SendMessageA(FHandle, EM_GETMODIFY, 0, 0) != 0; }
void TCustomEdit::SetModified(bool V) { SendMessageA(Handle(), EM_SETMODIFY, V, 0); }

void TCustomEdit::SetReadOnly(bool V) {
  FReadOnly = V;
  // Read-only can be switched on a living window; the field is for CreateParams of the next one.
  if (HandleAllocated()) SendMessageA(FHandle, EM_SETREADONLY, V, 0);
}
void TCustomEdit::SetMaxLength(int V) {
  // Negative limits become 0, which the native edit takes as its largest possible limit.
  FMaxLength = std::max(0, V);
  if (HandleAllocated()) SendMessageA(FHandle, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
}
void TCustomEdit::SetCharCase(TEditCharCase V) {
  if (FCharCase == V) return;
  FCharCase = V;
  // The case is a window style, so the window is rebuilt; DestroyWnd and CreateWnd carry the text
  // and the limits over.
  if (HandleAllocated()) RecreateWnd();
}
void TCustomEdit::SetPasswordChar(char32_t V) {
  FPasswordChar = V;
  if (HandleAllocated()) SendMessageA(FHandle, EM_SETPASSWORDCHAR, WPARAM(V), 0);
}
void TCustomEdit::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetCtl3D(bool V) {
  if (FCtl3D == V) return;
  FCtl3D = V;
  if (HandleAllocated()) RecreateWnd();
}

// Width of the bevel in pixels on each side: 1 when flat, otherwise one per cut that is not
// bvNone. Raised inside with lowered outside gives 2, and a bvSpace cut counts too. WM_NCCALCSIZE
// and PaintBevel both rely on it and must agree.
int TCustomEdit::BevelSize() const {
  if (FBevelKind == TBevelKind::bkNone) return 0;
  if (FBevelKind == TBevelKind::bkFlat) return 1;
  return (FBevelInner != TBevelCut::bvNone) + (FBevelOuter != TBevelCut::bvNone);
}

void TCustomEdit::SetBevelKind(TBevelKind V) {
  if (FBevelKind == V) return;
  FBevelKind = V;
  FrameChanged();
}

void TCustomEdit::SetBevelInner(TBevelCut V) {
  if (FBevelInner == V) return;
  FBevelInner = V;
  FrameChanged();
}

void TCustomEdit::SetBevelOuter(TBevelCut V) {
  if (FBevelOuter == V) return;
  FBevelOuter = V;
  FrameChanged();
}

// SWP_FRAMECHANGED makes the window compute its client area again, which sends WM_NCCALCSIZE and
// so reserves the new bevel's room. Position, size and order stay as they are.
void TCustomEdit::FrameChanged() {
  if (HandleAllocated())
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The bevel lies just around the client area, inside the border the window system drew.
void TCustomEdit::PaintBevel() {
  int b = BevelSize();
  if (!b || !HandleAllocated()) return;
  RECT wr, cr;
  GetWindowRect(FHandle, &wr);
  GetClientRect(FHandle, &cr);
  POINT o{0, 0};
  ::ClientToScreen(FHandle, &o);
  // The client area in window coordinates, grown by the bevel. With the window at 100,100, its
  // client origin at 104,104, a client size of 92 by 12 and b = 2, this gives 2,2 to 98,18.
  RECT r{o.x - wr.left - b, o.y - wr.top - b, o.x - wr.left + cr.right + b, o.y - wr.top + cr.bottom + b};
  // The bevel lies outside the client area, so it needs the DC of the whole window.
  HDC dc = GetWindowDC(FHandle);
  if (FBevelKind == TBevelKind::bkFlat) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
  } else {
    auto cut = [](TBevelCut C, UINT Raised, UINT Sunken) {
      // bvNone and bvSpace both give 0, no line; they differ in BevelSize, where bvSpace takes up
      // a pixel.
      return C == TBevelCut::bvRaised ? Raised : C == TBevelCut::bvLowered ? Sunken : 0u;
    };
    UINT edge = cut(FBevelOuter, BDR_RAISEDOUTER, BDR_SUNKENOUTER) | cut(FBevelInner, BDR_RAISEDINNER, BDR_SUNKENINNER);
    UINT flags = BF_RECT | (FBevelKind == TBevelKind::bkSoft ? BF_SOFT : 0u);
    // a bvSpace cut shows the face colour
    RECT ring = r;
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // Fills the bevel's b rings with the face colour from the outside in; DrawEdge then draws the
    // visible cuts over them.
    for (int i = 0; i < b; ++i, InflateRect(&ring, -1, -1)) FrameRect(dc, &ring, face);
    if (edge) DrawEdge(dc, &r, edge, flags);
  }
  ReleaseDC(FHandle, dc);
}

// ---- TCustomMemo ----

// The memo's lines, read from and written to its text.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* M) : FMemo(M) {}
  // The lines are not cached: each access splits the whole text again, so loops over a long memo
  // are costly.
  int Count() const override { return int(Split().size()); }
  std::string Strings(int I) const override {
    auto l = Split();
    if (I < 0 || I >= int(l.size())) Error("List index out of bounds (%d)", I);
    return l[size_t(I)];
  }
  void SetStrings(int I, const std::string& S) override {
    auto l = Split();
    if (I < 0 || I >= int(l.size())) Error("List index out of bounds (%d)", I);
    l[size_t(I)] = S;
    Join(l);
  }
  void Insert(int I, const std::string& S) override {
    auto l = Split();
    if (I < 0 || I > int(l.size())) Error("List index out of bounds (%d)", I);
    if (FMemo->HandleAllocated()) {
      // typed-in style: EM_REPLACESEL at the line's start, which the memo reports as a change
      HWND h = FMemo->Handle();
      std::string text = FMemo->GetText();
      size_t pos = 0;
      std::string ins;
      if (I < int(l.size())) {
        // The window gives the position where the line starts; the new text goes in before it and
        // brings its own line break.
        pos = size_t(SendMessageA(h, EM_LINEINDEX, WPARAM(I), 0));
        ins = S + "\r\n";
      } else {
        pos = text.size();
        // An unfinished last line must be ended before a new one can follow: appending "b" to "a"
        // inserts a break, "b" and a break, while after "a" with its break just "b" and a break
        // are added.
        bool needBreak = !text.empty() && !(text.size() >= 1 && text.back() == '\n');
        ins = (needBreak ? "\r\n" : "") + S + "\r\n";
      }
      // An empty selection at pos, so that EM_REPLACESEL inserts and overwrites nothing.
      SendMessageA(h, EM_SETSEL, WPARAM(pos), LPARAM(pos));
      SendMessageA(h, EM_REPLACESEL, 0, LPARAM(ins.c_str()));
      SendMessageA(h, EM_SCROLLCARET, 0, 0);
      return;
    }
    l.insert(l.begin() + I, S);
    // The trailing break matches what the window path above leaves behind.
    Join(l, true);
  }
  void Delete(int I) override {
    auto l = Split();
    if (I < 0 || I >= int(l.size())) Error("List index out of bounds (%d)", I);
    l.erase(l.begin() + I);
    // The remaining lines end with a break, but deleting the last one must leave an empty text,
    // not an empty line.
    Join(l, !l.empty());
  }
  void Clear() override { FMemo->SetText(""); }
  void SetText(std::string_view V) override { FMemo->SetText(std::string(V)); }
  std::string Text() const override { return FMemo->GetText(); }

 private:
  // Breaks the text at each "\n" and drops a "\r" just before it. A break ends a line rather than
  // starting one: "a" with a break is one line, a break alone is one empty line, and an empty text
  // has no lines.
  std::vector<std::string> Split() const {
    std::vector<std::string> out;
    std::string t = FMemo->GetText();
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\n') {
        size_t end = (i > start && t[i - 1] == '\r') ? i - 1 : i;
        out.push_back(t.substr(start, end - start));
        start = i + 1;
      }
    }
    if (start < t.size()) out.push_back(t.substr(start));
    return out;
  }
  // Puts the lines together with "\r\n" between them, plus one at the end on request, and writes
  // the result as the memo's whole text.
  void Join(const std::vector<std::string>& l, bool trailingBreak = false) {
    std::string t;
    for (size_t i = 0; i < l.size(); ++i) {
      t += l[i];
      if (i + 1 < l.size() || trailingBreak) t += "\r\n";
    }
    FMemo->SetText(t);
  }
  TCustomMemo* FMemo;
};

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetBounds(0, 0, 185, 89);
  AutoSelect = false;
  FLines = std::make_unique<TMemoStrings>(this);
  // The edit's height follows its font; a memo's is free.
  FControlStyle.Exclude(csFixedHeight);
}
TCustomMemo::~TCustomMemo() { LeaveParent(this); }

void TCustomMemo::CreateParams(TCreateParams& P) {
  // Has to run first: the word wrap below removes a style bit that the edit sets.
  TCustomEdit::CreateParams(P);
  P.Style |= ES_MULTILINE;
  if (WantReturns) P.Style |= ES_WANTRETURN;
  // Without horizontal scrolling a multiline edit wraps at its right border.
  if (FWordWrap) P.Style &= ~DWORD(ES_AUTOHSCROLL);
  if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) P.Style |= WS_VSCROLL;
  if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) P.Style |= WS_HSCROLL;
}

// True for the keys the memo needs itself, which must not move the focus or press a button of the
// form. Tab and Enter depend on WantTabs and WantReturns; Escape, for one, is left to the form.
bool TCustomMemo::WantsKey(WORD Key) {
  if (Key == VK_TAB) return WantTabs;
  if (Key == VK_RETURN) return WantReturns;
  return Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_PRIOR || Key == VK_NEXT ||
         Key == VK_HOME || Key == VK_END;
}

void TCustomMemo::SetScrollBars(TScrollStyle V) {
  if (FScrollBars == V) return;
  FScrollBars = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomMemo::SetWordWrap(bool V) {
  if (FWordWrap == V) return;
  FWordWrap = V;
  if (HandleAllocated()) RecreateWnd();
}

// ---- TCustomGroupBox ----

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  RegisterStandardControls();
  SetBounds(0, 0, 185, 105);
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                csParentBackground};
}

void TCustomGroupBox::AdjustClientRect(TRect& R) {
  TCustomControl::AdjustClientRect(R);
  // measured on a memory DC: alignment may ask before the box has a window, and a screen DC would
  // compose the whole screen picture for every box laid out
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ToObj(Font()->Handle()));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The font belongs to the control, so it is taken out of the DC before the DC is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  int h = tm.tmHeight;
  // Keeps children clear of the caption and the frame: with a text height of 13, a box of 185 by
  // 105 leaves 2,13 to 183,103.
  R.Top += h;
  R.Left += 2;
  R.Right -= 2;
  R.Bottom -= 2;
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  TRect r = ClientRect();
  c->FillRect(r);
  int h = c->TextHeight("0");
  // The frame's top edge runs through the middle of the caption line: at a text height of 13 it
  // lies at 6.
  RECT frame{r.Left, r.Top + h / 2, r.Right, r.Bottom};
  DrawEdge(c->Handle(), &frame, EDGE_ETCHED, BF_RECT);
  std::string text = GetText();
  if (!text.empty()) {
    RECT t{8, 0, r.Right - 8, h};
    RECT calc = t;
    // DT_CALCRECT measures and draws nothing; calc then holds the width the caption needs.
    DrawTextA(c->Handle(), text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    // A long caption is cut off 8 pixels before the right edge.
    t.right = std::min<LONG>(t.right, calc.right);
    TRect bg(t.left - 2, t.top, t.right + 2, t.bottom);
    // Erases the frame line behind the caption, with 2 pixels to spare on both sides.
    c->FillRect(bg);
    SetBkMode(c->Handle(), TRANSPARENT);
    if (!Enabled()) SetTextColor(c->Handle(), GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(c->Handle(), text.c_str(), -1, &t, DT_SINGLELINE);
  }
}

void TCustomGroupBox::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_TEXTCHANGED:
      // The caption is painted by Paint, not by a native window, so a new text needs a repaint.
      Invalidate();
      break;
  }
  TCustomControl::WndProc(M);
}

// ---- string lists of list and combo boxes ----

// The items of a list or a combo box: the window's while it exists, a saved list otherwise.
// The two boxes differ only in their messages and in what SetStrings and Clear keep.
struct TItemMessages {
  // The same nine operations under the numbers of either box; the two constant tables below must
  // list them in this order.
  UINT Count, TextLen, Text, GetData, SetData, Add, Insert, Delete, Reset;
};

class TItemStrings : public TStrings {
 public:
  int Count() const override {
    // The pattern of the whole class: without a window the call goes to the saved list, with one
    // it becomes a message, so callers need not care which state the box is in.
    if (!Window()) return Saved()->Count();
    return int(SendMessageA(Window(), FMsg.Count, 0, 0));
  }
  std::string Strings(int I) const override {
    if (!Window()) return Saved()->Strings(I);
    // Checked here because ItemTextOf would turn a bad index into an empty text.
    if (I < 0 || I >= Count()) Error("List index out of bounds (%d)", I);
    return ItemTextOf(Window(), FMsg.TextLen, FMsg.Text, I);
  }
  TObject* Objects(int I) const override {
    if (!Window()) return Saved()->Objects(I);
    // An item's object is kept as the native item data, a bare pointer that the box does not own.
    return reinterpret_cast<TObject*>(SendMessageA(Window(), FMsg.GetData, WPARAM(I), 0));
  }
  void SetObjects(int I, TObject* O) override {
    if (!Window()) return Saved()->SetObjects(I, O);
    SendMessageA(Window(), FMsg.SetData, WPARAM(I), LPARAM(O));
  }
  int Add(const std::string& S) override {
    if (!Window()) return Saved()->Add(S);
    // Returns the place the window chose, which in a sorted box is the place by order, not the
    // end.
    return int(SendMessageA(Window(), FMsg.Add, 0, LPARAM(S.c_str())));
  }
  void Insert(int I, const std::string& S) override {
    if (!Window()) return Saved()->Insert(I, S);
    if (Sorted()) SendMessageA(Window(), FMsg.Add, 0, LPARAM(S.c_str()));
    else SendMessageA(Window(), FMsg.Insert, WPARAM(I), LPARAM(S.c_str()));
  }
  void Delete(int I) override {
    if (!Window()) return Saved()->Delete(I);
    SendMessageA(Window(), FMsg.Delete, WPARAM(I), 0);
  }
  void Clear() override {
    if (!Window()) return Saved()->Clear();
    SendMessageA(Window(), FMsg.Reset, 0, 0);
  }

 protected:
  explicit TItemStrings(const TItemMessages& Msg) : FMsg(Msg) {}
  // The box's window, or nullptr while it has none.
  virtual HWND Window() const = 0;
  // The list that stands in while there is no window; it belongs to the box, not to this object.
  virtual TStringList* Saved() const = 0;
  virtual bool Sorted() const = 0;

 private:
  TItemMessages FMsg;
};

constexpr TItemMessages ListBoxItemMessages{LB_GETCOUNT,     LB_GETTEXTLEN,   LB_GETTEXT,
                                            LB_GETITEMDATA,  LB_SETITEMDATA,  LB_ADDSTRING,
                                            LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT};
constexpr TItemMessages ComboBoxItemMessages{CB_GETCOUNT,     CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                             CB_GETITEMDATA,  CB_SETITEMDATA,  CB_ADDSTRING,
                                             CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT};

namespace {

// A box's items with their objects into Saved before its window goes ...
void SaveItems(HWND Box, const TItemMessages& Msg, TStringList& Saved) {
  // The list may still hold items of an earlier time, which would otherwise appear twice.
  Saved.Clear();
  const int n = int(SendMessageA(Box, Msg.Count, 0, 0));
  for (int i = 0; i < n; ++i)
    Saved.AddObject(ItemTextOf(Box, Msg.TextLen, Msg.Text, i),
                    reinterpret_cast<TObject*>(SendMessageA(Box, Msg.GetData, WPARAM(i), 0)));
}

// ... and back into its new window, in order or sorted by the window.
void RestoreItems(HWND Box, const TItemMessages& Msg, TStringList& Saved, bool Sorted) {
  for (int i = 0; i < Saved.Count(); ++i) {
    // Inserting at -1 appends, which keeps the saved order; a sorted box places the item itself.
    LRESULT at =
        SendMessageA(Box, Sorted ? Msg.Add : Msg.Insert, Sorted ? 0 : WPARAM(-1), LPARAM(Saved.Strings(i).c_str()));
    // Uses the position the window reported, since in a sorted box the item need not land at i.
    SendMessageA(Box, Msg.SetData, WPARAM(at), LPARAM(Saved.Objects(i)));
  }
  // From here on the window holds the items, and the saved list stays empty until SaveItems.
  Saved.Clear();
}

// An owner-drawn item of a list or combo box: the box's OnDrawItem, else the item's text over
// the brush.
void DrawBoxItem(TWinControl* Box, const TDrawItemEvent& OnDrawItem, TCanvas& Canvas, TStrings& Items, int Index,
                 const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(Box, Index, Rect, State);
    return;
  }
  Canvas.FillRect(Rect);
  // The text starts 2 pixels in from the left; an index outside the list leaves just the
  // background.
  if (Index >= 0 && Index < Items.Count()) Canvas.TextOut(Rect.Left + 2, Rect.Top, Items.Strings(Index));
}

}  // namespace

class TListBoxStrings : public TItemStrings {
 public:
  explicit TListBoxStrings(TCustomListBox* L) : TItemStrings(ListBoxItemMessages), FBox(L) {}
  // a changed string keeps its object and, when it was chosen, the choice
  void SetStrings(int I, const std::string& S) override {
    // Object and choice are read before Delete, because the window drops both along with the item.
    TObject* o = Objects(I);
    int sel = FBox->ItemIndex();
    Delete(I);
    InsertObject(I, S, o);
    if (sel == I) FBox->SetItemIndex(I);
  }

 protected:
  HWND Window() const override { return FBox->HandleAllocated() ? FBox->FHandle : nullptr; }
  TStringList* Saved() const override { return FBox->FSaved.get(); }
  bool Sorted() const override { return FBox->Sorted(); }

 private:
  TCustomListBox* FBox;
};

class TComboBoxStrings : public TItemStrings {
 public:
  explicit TComboBoxStrings(TCustomComboBox* C) : TItemStrings(ComboBoxItemMessages), FBox(C) {}
  void Clear() override {
    if (!FBox->HandleAllocated()) return TItemStrings::Clear();
    // Resetting a native combo box empties its edit as well, so the typed text is put by first.
    std::string text = FBox->GetText();
    TItemStrings::Clear();
    // These two styles have an edit to type in; the others show a chosen item, which has just been
    // removed.
    if (FBox->Style() == TComboBoxStyle::csDropDown || FBox->Style() == TComboBoxStyle::csSimple)
      SetWindowTextA(FBox->FHandle, text.c_str());  // the edit keeps what was typed
  }

 protected:
  HWND Window() const override { return FBox->HandleAllocated() ? FBox->FHandle : nullptr; }
  TStringList* Saved() const override { return FBox->FSaved.get(); }
  bool Sorted() const override { return FBox->Sorted(); }

 private:
  TCustomComboBox* FBox;
};

// ---- TCustomListBox ----

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterStandardControls();
  SetBounds(0, 0, 121, 97);
  FTabStop = true;
  SetColor(clWindow);
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  // Items is a view that finds its data in FSaved or in the window; before the first window,
  // FSaved is what it fills.
  FItems = std::make_unique<TListBoxStrings>(this);
  FSaved = std::make_unique<TStringList>();
  FCanvas = std::make_unique<TCanvas>();
}
TCustomListBox::~TCustomListBox() { LeaveParent(this); }

void TCustomListBox::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "LISTBOX");
  // LBS_NOTIFY brings the selection messages WndProc waits for. LBS_HASSTRINGS makes an
  // owner-drawn box keep its texts, which SaveItems reads back. LBS_NOINTEGRALHEIGHT keeps the
  // height that was set instead of rounding it to whole items.
  P.Style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
  if (FSorted) P.Style |= LBS_SORT;
  if (FMultiSelect) P.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (FStyle == TListBoxStyle::lbOwnerDrawFixed) P.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == TListBoxStyle::lbOwnerDrawVariable) P.Style |= LBS_OWNERDRAWVARIABLE;
  if (FBorderStyle == TBorderStyle::bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (FStyle != TListBoxStyle::lbStandard) SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
  // Before the index: an item can be chosen only once it is there.
  RestoreItems(FHandle, ListBoxItemMessages, *FSaved, FSorted);
  if (FSavedIndex >= 0) SetItemIndex(FSavedIndex);
  FSavedIndex = -1;
}

void TCustomListBox::DestroyWnd() {
  // A box being destroyed gets no further window, so its items need no saving.
  if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
    // Has to happen before the inherited call, which takes the window and the items in it away.
    SaveItems(FHandle, ListBoxItemMessages, *FSaved);
    FSavedIndex = ItemIndex();
  }
  TWinControl::DestroyWnd();
}

int TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return FSavedIndex;
  // With multiple selection there is no single chosen item, so the item with the caret stands for
  // it.
  return int(SendMessageA(FHandle, FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}
void TCustomListBox::SetItemIndex(int V) {
  if (!HandleAllocated()) {
    // Kept unchecked for CreateWnd, which hands it to the window once the items are in.
    FSavedIndex = V;
    return;
  }
  if (FMultiSelect) SendMessageA(FHandle, LB_SETCARETINDEX, WPARAM(V), 0);
  else SendMessageA(FHandle, LB_SETCURSEL, WPARAM(V), 0);
}
bool TCustomListBox::Selected(int I) {
  LRESULT r = SendMessageA(Handle(), LB_GETSEL, WPARAM(I), 0);
  // A negative answer is the box's error code, not a state, and is raised as an error.
  if (r < 0) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
  return r != 0;
}
void TCustomListBox::SetSelected(int I, bool V) {
  if (FMultiSelect) {
    // This message takes the state first and the index second, unlike the others here.
    if (SendMessageA(Handle(), LB_SETSEL, V, LPARAM(I)) < 0)
      throw EListError("List index out of bounds (" + std::to_string(I) + ")");
  } else if (V) {
    SetItemIndex(I);
  } else if (ItemIndex() == I) {
    // Clears the choice just when it is on I; switching off another item must not touch it.
    SetItemIndex(-1);
  }
}
int TCustomListBox::SelCount() {
  if (!FMultiSelect) return ItemIndex() >= 0 ? 1 : 0;
  return int(SendMessageA(Handle(), LB_GETSELCOUNT, 0, 0));
}
void TCustomListBox::SetMultiSelect(bool V) {
  if (FMultiSelect == V) return;
  FMultiSelect = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListBox::SetExtendedSelect(bool V) {
  if (FExtendedSelect == V) return;
  FExtendedSelect = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListBox::SetSorted(bool V) {
  if (FSorted == V) return;
  // Turning sorting off leaves the items in the order they have, since the earlier order is not
  // kept.
  FSorted = V;
  // Without a window the saved list is sorted here; with one, the rebuild adds the items to a
  // window that sorts them.
  if (V && !HandleAllocated()) FSaved->Sort();
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListBox::SetStyle(TListBoxStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomListBox::SetItemHeight(int V) {
  if (V <= 0) return;
  FItemHeight = V;
  // A standard box takes its item height from the font, so the value waits for an owner-drawn
  // style.
  if (HandleAllocated() && FStyle != TListBoxStyle::lbStandard) SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, V);
}
int TCustomListBox::TopIndex() { return int(SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0)); }
void TCustomListBox::SetTopIndex(int V) { SendMessageA(Handle(), LB_SETTOPINDEX, WPARAM(V), 0); }
int TCustomListBox::ItemAtPos(TPoint P, bool Existing) {
  LRESULT r = SendMessageA(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(WORD(P.X), WORD(P.Y)));
  // A nonzero high word means the point lies outside the box. The result is then -1, or, if
  // Existing is false, the count, the place where a new item would go.
  if (HIWORD(r)) return Existing ? -1 : Count();
  return LOWORD(r);
}
TRect TCustomListBox::ItemRect(int I) {
  RECT r{};
  SendMessageA(Handle(), LB_GETITEMRECT, WPARAM(I), LPARAM(&r));
  return TRect(r.left, r.top, r.right, r.bottom);
}
void TCustomListBox::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  DrawBoxItem(this, OnDrawItem, *FCanvas, *FItems, Index, Rect, State);
}

void TCustomListBox::WndProc(TMessage& M) {
  if (NativeMouse(this, M, [this](TMessage& Standard) { TWinControl::WndProc(Standard); })) return;
  switch (M.Msg) {
    case CN_COMMAND:
      // Sent for the user's choices and not for LB_SETCURSEL, so SetItemIndex raises no Click.
      if (HIWORD(M.WParam) == LBN_SELCHANGE) {
        Changed();
        Click();
      } else if (HIWORD(M.WParam) == LBN_DBLCLK) {
        DblClick();
      }
      return;
  }
  // The variable style asks OnMeasureItem for each item's height; the fixed one uses FItemHeight.
  if (OwnerDrawMessage(M, this, FCanvas.get(), FItemHeight, FStyle == TListBoxStyle::lbOwnerDrawVariable, OnMeasureItem,
                       [this](int Index, const TRect& R, TOwnerDrawState St) { DrawItem(Index, R, St); }))
    return;
  TWinControl::WndProc(M);
}

// ---- TCustomComboBox ----

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterStandardControls();
  SetBounds(0, 0, 145, 21);
  FTabStop = true;
  SetColor(clWindow);
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight};
  FItems = std::make_unique<TComboBoxStrings>(this);
  FSaved = std::make_unique<TStringList>();
  FCanvas = std::make_unique<TCanvas>();
}
TCustomComboBox::~TCustomComboBox() { LeaveParent(this); }

void TCustomComboBox::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "COMBOBOX");
  P.Style |= CBS_AUTOHSCROLL;
  switch (FStyle) {
    case TComboBoxStyle::csDropDown: P.Style |= CBS_DROPDOWN; break;
    case TComboBoxStyle::csSimple: P.Style |= CBS_SIMPLE; break;
    case TComboBoxStyle::csDropDownList: P.Style |= CBS_DROPDOWNLIST; break;
    // The owner-drawn styles are drop-down lists without an edit; CBS_HASSTRINGS keeps the texts
    // in the box for SaveItems and ItemTextOf.
    case TComboBoxStyle::csOwnerDrawFixed: P.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS; break;
    case TComboBoxStyle::csOwnerDrawVariable: P.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS; break;
  }
  if (FSorted) P.Style |= CBS_SORT;
}

void TCustomComboBox::CreateWnd() {
  // Taken before the window exists, so that nothing done while it is made and filled can alter
  // what is restored below.
  std::string text = FText;
  TWinControl::CreateWnd();
  SendMessageA(FHandle, CB_SETMINVISIBLE, WPARAM(FDropDownCount), 0);
  // 0 stands for no limit of our own and leaves the native one in place.
  if (FMaxLength) SendMessageA(FHandle, CB_LIMITTEXT, WPARAM(FMaxLength), 0);
  if (FStyle == TComboBoxStyle::csOwnerDrawFixed || FStyle == TComboBoxStyle::csOwnerDrawVariable) {
    // -1 addresses the closed box's own field, 0 the items of the list.
    SendMessageA(FHandle, CB_SETITEMHEIGHT, WPARAM(-1), FItemHeight);
    SendMessageA(FHandle, CB_SETITEMHEIGHT, 0, FItemHeight);
  }
  RestoreItems(FHandle, ComboBoxItemMessages, *FSaved, FSorted);
  // A chosen item brings its text along; the typed text is put back just when no item was chosen.
  if (FSavedIndex >= 0) SetItemIndex(FSavedIndex);
  else if (!text.empty()) SetWindowTextA(FHandle, text.c_str());
  FSavedIndex = -1;
}

void TCustomComboBox::DestroyWnd() {
  if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
    SaveItems(FHandle, ComboBoxItemMessages, *FSaved);
    // Choice and text are both saved, because in a box with an edit the text may match no item.
    FSavedIndex = ItemIndex();
    FText = GetText();
  }
  TWinControl::DestroyWnd();
}

int TCustomComboBox::ItemIndex() {
  if (!HandleAllocated()) return FSavedIndex;
  return int(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
}
void TCustomComboBox::SetItemIndex(int V) {
  if (!HandleAllocated()) {
    FSavedIndex = V;
    // Choosing an item shows its text, so the text follows here as it would in a window. An index
    // outside the saved list leaves the text alone.
    if (V >= 0 && V < FSaved->Count()) FText = FSaved->Strings(V);
    return;
  }
  // Choosing the current item again would overwrite the edit's text for nothing.
  if (ItemIndex() != V) SendMessageA(FHandle, CB_SETCURSEL, WPARAM(V), 0);
}
void TCustomComboBox::SetStyle(TComboBoxStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  if (HandleAllocated()) RecreateWnd();
}
void TCustomComboBox::SetDropDownCount(int V) {
  FDropDownCount = V;
  if (HandleAllocated()) SendMessageA(FHandle, CB_SETMINVISIBLE, WPARAM(V), 0);
}
bool TCustomComboBox::DroppedDown() { return HandleAllocated() && SendMessageA(FHandle, CB_GETDROPPEDSTATE, 0, 0); }
void TCustomComboBox::SetDroppedDown(bool V) { SendMessageA(Handle(), CB_SHOWDROPDOWN, V, 0); }
void TCustomComboBox::SetItemHeight(int V) {
  if (V <= 0) return;
  FItemHeight = V;
  if (HandleAllocated() && (FStyle == TComboBoxStyle::csOwnerDrawFixed || FStyle == TComboBoxStyle::csOwnerDrawVariable)) {
    SendMessageA(FHandle, CB_SETITEMHEIGHT, WPARAM(-1), V);
    SendMessageA(FHandle, CB_SETITEMHEIGHT, 0, V);
  }
}
void TCustomComboBox::SetSorted(bool V) {
  if (FSorted == V) return;
  FSorted = V;
  if (V && !HandleAllocated()) FSaved->Sort();
  if (HandleAllocated()) RecreateWnd();
}
void TCustomComboBox::SetMaxLength(int V) {
  FMaxLength = std::max(0, V);
  if (HandleAllocated()) SendMessageA(FHandle, CB_LIMITTEXT, WPARAM(FMaxLength), 0);
}
void TCustomComboBox::Clear() {
  FItems->Clear();
  // Clearing the items leaves typed text standing, so it is emptied separately.
  SetText("");
}

void TCustomComboBox::Change() {
  Changed();
  if (OnChange) OnChange(this);
}
// A choice from the list raises OnSelect, or OnChange when no OnSelect is set; not both.
void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
  else Change();
}
void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}
void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

bool TCustomComboBox::WantsKey(WORD Key) {
  // an open list takes Enter and Escape for itself
  return DroppedDown() && (Key == VK_RETURN || Key == VK_ESCAPE);
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  DrawBoxItem(this, OnDrawItem, *FCanvas, *FItems, Index, Rect, State);
}

void TCustomComboBox::WndProc(TMessage& M) {
  if (NativeMouse(this, M, [this](TMessage& Standard) { TWinControl::WndProc(Standard); })) return;
  switch (M.Msg) {
    case CN_COMMAND:
      switch (HIWORD(M.WParam)) {
        case CBN_SELCHANGE: {
          int i = ItemIndex();
          // The message arrives before the native box has updated its edit. The text is set here,
          // so handlers of Click and Select already read the new one; a box without an edit shows
          // its item by itself.
          if (i >= 0 && FStyle != TComboBoxStyle::csDropDownList && FStyle != TComboBoxStyle::csOwnerDrawFixed &&
              FStyle != TComboBoxStyle::csOwnerDrawVariable)
            SetWindowTextA(FHandle, FItems->Strings(i).c_str());
          Click();
          Select();
          break;
        }
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
      }
      return;
  }
  if (OwnerDrawMessage(M, this, FCanvas.get(), FItemHeight, FStyle == TComboBoxStyle::csOwnerDrawVariable, OnMeasureItem,
                       [this](int Index, const TRect& R, TOwnerDrawState St) { DrawItem(Index, R, St); }))
    return;
  TWinControl::WndProc(M);
}

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterStandardControls();
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  FTabStop = true;
  FControlStyle = TControlStyle{csFramed, csDoubleClicks};
}

void TScrollBar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SCROLLBAR");
  P.Style |= FKind == TScrollBarKind::sbVertical ? SBS_VERT : SBS_HORZ;
}

void TScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = FMin;
  si.nMax = FMax;
  si.nPage = UINT(FPageSize);
  si.nPos = FPosition;
  SendMessageA(FHandle, SBM_SETSCROLLINFO, TRUE, LPARAM(&si));
}

void TScrollBar::SetKind(TScrollBarKind V) {
  if (FKind == V) return;
  FKind = V;
  // Turning the bar swaps its sides: 121 by 17 becomes 17 by 121.
  SetBounds(Left(), Top(), Height(), Width());
  if (HandleAllocated()) RecreateWnd();
}

// Sets range and position together, so no state in between is seen. The range test comes before
// any assignment, so after the exception the old values still hold.
void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
  // Too large a position is corrected, not refused: 120 on 0..100 becomes 100.
  APosition = std::clamp(APosition, AMin, AMax);
  bool changed = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  if (HandleAllocated()) {
    SCROLLINFO si;
    // The mask leaves the page size out, so the window keeps the one it has.
    si.fMask = SIF_RANGE | SIF_POS;
    si.nMin = FMin;
    si.nMax = FMax;
    si.nPos = FPosition;
    SendMessageA(FHandle, SBM_SETSCROLLINFO, TRUE, LPARAM(&si));
  }
  // A new range that leaves the position alone raises no OnChange; one that pushes the position
  // does.
  if (changed) {
    Changed();
    if (OnChange) OnChange(this);
  }
}

void TScrollBar::SetPageSize(int V) {
  FPageSize = std::max(0, V);
  if (HandleAllocated()) {
    SCROLLINFO si;
    si.fMask = SIF_PAGE;
    si.nPage = UINT(FPageSize);
    SendMessageA(FHandle, SBM_SETSCROLLINFO, TRUE, LPARAM(&si));
  }
}

void TScrollBar::WndProc(TMessage& M) {
  if (NativeMouse(this, M, [this](TMessage& Standard) { TWinControl::WndProc(Standard); })) return;
  if (M.Msg == CN_HSCROLL || M.Msg == CN_VSCROLL) {
    int code = LOWORD(M.WParam);
    int pos = FPosition;
    // Stays in force for a code not listed below; such a message reports the unchanged position.
    TScrollCode sc = TScrollCode::scEndScroll;
    switch (code) {
      case SB_LINEUP: sc = TScrollCode::scLineUp; pos -= SmallChange; break;
      case SB_LINEDOWN: sc = TScrollCode::scLineDown; pos += SmallChange; break;
      case SB_PAGEUP: sc = TScrollCode::scPageUp; pos -= LargeChange; break;
      case SB_PAGEDOWN: sc = TScrollCode::scPageDown; pos += LargeChange; break;
      // The thumb's place comes in the upper 16 bits as a signed number, so a drag reports -32768
      // to 32767.
      case SB_THUMBPOSITION: sc = TScrollCode::scPosition; pos = SHORT(HIWORD(M.WParam)); break;
      case SB_THUMBTRACK: sc = TScrollCode::scTrack; pos = SHORT(HIWORD(M.WParam)); break;
      case SB_TOP: sc = TScrollCode::scTop; pos = FMin; break;
      case SB_BOTTOM: sc = TScrollCode::scBottom; pos = FMax; break;
    }
    // Line and page steps may leave the range: from 95 on 0..100 a LargeChange of 10 gives 105,
    // cut to 100.
    pos = std::clamp(pos, FMin, FMax);
    // Called before the position is stored, so a handler that reads Position still finds the old
    // one.
    if (OnScroll) OnScroll(this, sc, pos);
    SetPosition(pos);
    return;
  }
  TWinControl::WndProc(M);
}

// ---- registration ----

void RegisterStandardControls() {
  static std::once_flag once;
  // Runs once however many controls are made; later calls return at once, and concurrent first
  // calls wait for it.
  std::call_once(once, [] {
    RegisterVisualClasses();
    RegisterEnum<TCheckBoxState>("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
    RegisterEnum<TEditCharCase>("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
    RegisterEnum<TScrollStyle>("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    RegisterEnum<TListBoxStyle>("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
    RegisterEnum<TComboBoxStyle>("TComboBoxStyle",
                                 {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
    // The enumeration may have been registered already, so it is looked up first.
    if (!EnumInfoOf<TScrollBarKind>()) RegisterEnum<TScrollBarKind>("TScrollBarKind", {"sbHorizontal", "sbVertical"});
    // One getter for list and combo boxes: the auto parameter takes either pointer type.
    auto itemsText = [](auto* C) { return Variant(C->Items()->Text()); };
    // the lists behind the Items and Lines texts: layouts keep them item by item
    RegisterStringsProperty<TCustomMemo>("Lines", &TCustomMemo::Lines);
    RegisterStringsProperty<TCustomListBox>("Items", &TCustomListBox::Items);
    RegisterStringsProperty<TCustomComboBox>("Items", &TCustomComboBox::Items);
    RegisterEnum<TBevelKind>("TBevelKind", {"bkNone", "bkTile", "bkSoft", "bkFlat"});
    DefineClass<TButtonControl, TWinControl>("TButtonControl").NoFactory();
    DefineClass<TButton, TButtonControl>("TButton")
        .Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false)
        .Property("Default", &TButton::Default, &TButton::SetDefault).Default(false)
        .Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
    // Checked is not stored, as State already says it, including the grayed state that Checked
    // cannot express.
    DefineClass<TCustomCheckBox, TButtonControl>("TCustomCheckBox")
        .NoFactory()
        .Property("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment).Default(TAlignment::taRightJustify)
        .Property("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(false)
        .Property("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState).Default(cbUnchecked)
        .Property("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked).Stored([](TCustomCheckBox*) { return false; });
    DefineClass<TCheckBox, TCustomCheckBox>("TCheckBox");
    DefineClass<TRadioButton, TButtonControl>("TRadioButton")
        .Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(TAlignment::taRightJustify)
        .Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
    // PasswordChar travels as text: "#0" means none, so that zero has a readable form, and
    // otherwise the one character stands for itself.
    DefineClass<TCustomEdit, TWinControl>("TCustomEdit")
        .NoFactory()
        .Field("AutoSelect", &TCustomEdit::AutoSelect).Default(true)
        .Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(TBorderStyle::bsSingle)
        .Property("Ctl3D", &TCustomEdit::Ctl3D, &TCustomEdit::SetCtl3D).Default(true)
        .Property("BevelKind", &TCustomEdit::BevelKind, &TCustomEdit::SetBevelKind).Default(TBevelKind::bkNone)
        .Property("BevelInner", &TCustomEdit::BevelInner, &TCustomEdit::SetBevelInner).Default(TBevelCut::bvRaised)
        .Property("BevelOuter", &TCustomEdit::BevelOuter, &TCustomEdit::SetBevelOuter).Default(TBevelCut::bvLowered)
        .Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(TEditCharCase::ecNormal)
        .Field("HideSelection", &TCustomEdit::HideSelection).Default(true)
        .Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0)
        .Custom("PasswordChar", TTypeKind::tkString,
                [](TCustomEdit* E) { return Variant(E->PasswordChar() ? std::string(1, char(E->PasswordChar())) : std::string("#0")); },
                [](TCustomEdit* E, const Variant& V) {
                  std::string s = V.AsString();
                  // The first byte counts: "*" gives 42, while "#0" and an empty text turn masking
                  // off. The unsigned cast keeps bytes above 127 from becoming huge values.
                  E->SetPasswordChar(s.empty() || s == "#0" ? 0 : char32_t(static_cast<unsigned char>(s[0])));
                })
        .Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false)
        .Property("Text", &TCustomEdit::Text, &TCustomEdit::SetTextValue)
        .Event("OnChange", &TCustomEdit::OnChange);
    DefineClass<TEdit, TCustomEdit>("TEdit");
    DefineClass<TCustomMemo, TCustomEdit>("TCustomMemo")
        .NoFactory()
        .Custom("Lines", TTypeKind::tkString, [](TCustomMemo* M) { return Variant(M->Lines()->Text()); },
                [](TCustomMemo* M, const Variant& V) { M->Lines()->SetText(V.AsString()); })
        .Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(TScrollStyle::ssNone)
        .Field("WantReturns", &TCustomMemo::WantReturns).Default(true)
        .Field("WantTabs", &TCustomMemo::WantTabs).Default(false)
        .Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
    DefineClass<TMemo, TCustomMemo>("TMemo");
    DefineClass<TCustomGroupBox, TCustomControl>("TCustomGroupBox").NoFactory();
    DefineClass<TGroupBox, TCustomGroupBox>("TGroupBox");
    DefineClass<TCustomListBox, TWinControl>("TCustomListBox")
        .NoFactory()
        .Property("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle).Default(TBorderStyle::bsSingle)
        .Property("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(true)
        .Property("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight).Default(16)
        .Custom("Items", TTypeKind::tkString, itemsText,
                [](TCustomListBox* L, const Variant& V) { L->Items()->SetText(V.AsString()); })
        .Property("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false)
        .Property("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false)
        .Property("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle).Default(TListBoxStyle::lbStandard)
        .Event("OnDrawItem", &TCustomListBox::OnDrawItem, "TDrawItemEvent")
        .Event("OnMeasureItem", &TCustomListBox::OnMeasureItem, "TMeasureItemEvent");
    DefineClass<TListBox, TCustomListBox>("TListBox");
    DefineClass<TCustomComboBox, TWinControl>("TCustomComboBox")
        .NoFactory()
        .Property("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount).Default(8)
        .Property("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight).Default(16)
        .Custom("Items", TTypeKind::tkString, itemsText,
                [](TCustomComboBox* C, const Variant& V) { C->Items()->SetText(V.AsString()); })
        .Property("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1)
        .Property("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength).Default(0)
        .Property("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted).Default(false)
        .Property("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(TComboBoxStyle::csDropDown)
        .Event("OnChange", &TCustomComboBox::OnChange)
        .Event("OnSelect", &TCustomComboBox::OnSelect)
        .Event("OnDropDown", &TCustomComboBox::OnDropDown)
        .Event("OnCloseUp", &TCustomComboBox::OnCloseUp)
        .Event("OnDrawItem", &TCustomComboBox::OnDrawItem, "TDrawItemEvent")
        .Event("OnMeasureItem", &TCustomComboBox::OnMeasureItem, "TMeasureItemEvent");
    DefineClass<TComboBox, TCustomComboBox>("TComboBox");
    DefineClass<TScrollBar, TWinControl>("TScrollBar")
        .Property("Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(TScrollBarKind::sbHorizontal)
        .Property("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100)
        .Property("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0)
        .Property("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0)
        .Property("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0)
        .Field("SmallChange", &TScrollBar::SmallChange).Default(1)
        .Field("LargeChange", &TScrollBar::LargeChange).Default(1)
        .Event("OnChange", &TScrollBar::OnChange);
  });
}
