/*
 * Turns window messages into calls on control objects, and keeps position, colour, font, focus and
 * painting in step between a control and its window. A window's first message ties it to its
 * control; from then on its messages run through MainWndProc and WindowProc to WndProc, and what
 * nobody takes ends in DefaultHandler. Controls without a window live inside a parent that has
 * one, which passes them mouse messages and paints them on its own device context. Properties
 * taken from the parent travel down as CM_PARENT messages, while bounds changes go up as requests
 * to align. Windows are made when first needed, parents before children, and can be destroyed and
 * made again while the control object stays.
 */
#include "classlib/controls.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/sysutils.h"
#include "platform/user/mdi.h"

namespace {
// The control whose window is being made on this thread. CreateWindowHandle sets it just before
// the system call, and the window's first message takes it; it is per thread because windows may
// be made on several threads at once.
thread_local TWinControl* g_creating = nullptr;
// The window-less control that holds the mouse; the system capture then belongs to its parent's
// window. The pointer is not owned, so both the destructor and RemoveControl clear it.
TControl* g_captureControl = nullptr;
const char* const kControlProp = "OrvalinControl";

// Joins a plain window procedure address to a method of an object. The instance must live as long
// as a window can still call that address.
struct TObjectInstance {
  TWndMethod Method;
  // The window handle is dropped, since the bound method already knows its control. The method
  // answers through the message's Result, which becomes the return value for the system.
  static LRESULT Call(void* self, HWND, UINT msg, WPARAM w, LPARAM l) {
    auto* me = static_cast<TObjectInstance*>(self);
    TMessage m{msg, w, l, 0};
    me->Method(m);
    return m.Result;
  }
};
// Owns the instances, keyed by the procedure address, which is all that a caller of
// FreeObjectInstance has in hand.
std::map<WNDPROC, TObjectInstance*> g_instances;

// The window procedure of the classes registered here. It sees only the first message of a
// control's window, because attaching puts the control's own procedure in its place. g_creating is
// cleared before the message is handled, so that another window made during that handling is not
// tied to the same control. With no control waiting, the message gets the system's default
// handling.
LRESULT InitWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TWinControl* c = g_creating;
  if (!c) return DefWindowProcA(h, msg, w, l);
  g_creating = nullptr;
  return c->AttachCreatedWindow(h, msg, w, l);
}

void FillColor(HDC dc, const RECT& r, TColor c) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(c));
  FillRect(dc, &r, b);
  DeleteObject(b);
}
}  // namespace

// ---- helpers ----
WNDPROC MakeObjectInstance(TWndMethod Method) {
  // The instance stays allocated until FreeObjectInstance is called with the returned address.
  auto* inst = new TObjectInstance{std::move(Method)};
  WNDPROC p = CreateProcInstance(&TObjectInstance::Call, inst);
  g_instances[p] = inst;
  return p;
}
void FreeObjectInstance(WNDPROC Instance) {
  // An address that did not come from MakeObjectInstance, or was freed before, is ignored. The
  // procedure goes first and the instance it points to after it.
  auto it = g_instances.find(Instance);
  if (it == g_instances.end()) return;
  FreeProcInstance(Instance);
  delete it->second;
  g_instances.erase(it);
}

TWinControl* FindControl(HWND Handle) {
  // A handle may be stale or belong to a foreign window: the first is caught by IsWindow, the
  // second has no such property and gives nullptr. The property is set in AttachCreatedWindow.
  if (!Handle || !IsWindow(Handle)) return nullptr;
  return static_cast<TWinControl*>(GetPropA(Handle, kControlProp));
}

TCustomForm* GetParentForm(TControl* Control) {
  while (Control && Control->Parent()) Control = Control->Parent();
  // The walk ends at the topmost control, so a form placed inside another form yields the outer
  // one. The result is nullptr when that topmost control is no form, or when Control is null.
  return dynamic_cast<TCustomForm*>(Control);
}

TControl* GetCaptureControl() {
  // A window-less holder is asked first, because the system would only name its parent's window.
  if (g_captureControl) return g_captureControl;
  return FindControl(GetCapture());
}
void SetCaptureControl(TControl* Control) {
  // The earlier window-less holder is forgotten in every case, also when the mouse goes to a
  // windowed control. For a window-less control the parent's window takes the capture and the
  // control is remembered beside it; without a parent there is no window to capture with, and the
  // call ends.
  g_captureControl = nullptr;
  if (!Control) {
    ReleaseCapture();
    return;
  }
  auto* w = dynamic_cast<TWinControl*>(Control);
  if (!w) {
    if (!Control->Parent()) return;
    g_captureControl = Control;
    w = Control->Parent();
  }
  SetCapture(w->Handle());
}

// Until the Screen object exists only the standard cursors can be had.
HCURSOR CursorHandle(TCursor c) { return Screen ? Screen->Cursors(c) : StandardCursorHandle(c); }

namespace {
// Serves the conversion in both directions and the list of names; a cursor constant missing here
// is stored and read as a number only if the caller handles a false result.
const std::pair<int, const char*> kCursorNames[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},         {crArrow, "crArrow"},       {crCross, "crCross"},
    {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"},     {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},       {crUpArrow, "crUpArrow"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},     {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},     {crNo, "crNo"},             {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};
}  // namespace

// Ident is left as it was when the cursor has no name, so the caller must look at the result.
bool CursorToIdent(int Cursor, std::string& Ident) {
  for (const auto& [v, n] : kCursorNames)
    if (v == Cursor) {
      Ident = n;
      return true;
    }
  return false;
}

// Cursor is left as it was when the name is unknown.
bool IdentToCursor(const std::string& Ident, int& Cursor) {
  for (const auto& [v, n] : kCursorNames)
    if (SameText(n, Ident)) {
      Cursor = v;
      return true;
    }
  return false;
}

void GetCursorValues(const std::function<void(const std::string&)>& Proc) {
  for (const auto& c : kCursorNames) Proc(c.second);
}

HCURSOR StandardCursorHandle(TCursor c) {
  // Values without a case of their own, such as crDefault, crDrag and crMultiDrag, keep the arrow.
  // The split cursors follow the way the mouse moves: crVSplit gets the up-down arrows and
  // crHSplit the left-right ones. crNone returns nullptr, which shows no pointer at all.
  uintptr_t id = IDC_ARROW;
  switch (c) {
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: id = IDC_WAIT; break;
    case crNo: case crNoDrop: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    case crNone: return nullptr;
  }
  return LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(id));
}

TShiftState KeysToShiftState(WORD Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  // The key flags of a mouse message have no bit for Alt, so it is read from the keyboard state.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}
TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  // Bit 29 of a key message's data says that Alt was down when the key was pressed. Shift and Ctrl
  // have no such bit and come from the keyboard state.
  if (KeyData & (LPARAM(1) << 29)) s.Include(ssAlt);
  return s;
}
// For callers that have no message at hand: keys and mouse buttons are all read from the keyboard
// state.
TShiftState CurrentShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

// Climbs from the window at the point to the nearest one that belongs to a control, since the
// inner windows of a native control have none. Within that control a child at the point wins over
// the control itself. AllowDisabled decides whether a disabled child may be the target.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
  HWND h = WindowFromPoint(POINT(Pos));
  TWinControl* w = nullptr;
  while (h && !(w = FindControl(h))) h = GetParent(h);
  if (!w) return nullptr;
  TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled);
  return c ? c : w;
}

// ---- constraints ----
void TSizeConstraints::SetMaxHeight(int V) { FMaxHeight = std::max(V, 0); Changed(); }
// A negative limit is stored as 0, which ConstrainSize takes as no limit. Each of the setters
// applies the new limit at once through Changed.
void TSizeConstraints::SetMaxWidth(int V) { FMaxWidth = std::max(V, 0); Changed(); }
void TSizeConstraints::SetMinHeight(int V) { FMinHeight = std::max(V, 0); Changed(); }
void TSizeConstraints::SetMinWidth(int V) { FMinWidth = std::max(V, 0); Changed(); }
void TSizeConstraints::Assign(TPersistent* Source) {
  // The limits are copied straight into the fields so that the control is resized once, under the
  // complete set, and not after each limit.
  if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
    FMaxHeight = s->FMaxHeight;
    FMaxWidth = s->FMaxWidth;
    FMinHeight = s->FMinHeight;
    FMinWidth = s->FMinWidth;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}
TPersistent* TSizeConstraints::GetOwner() { return FControl; }
void TSizeConstraints::Changed() {
  // Setting the bounds the control already has looks idle, but SetBounds runs them through
  // ConstrainSize, which brings a size outside the new limits back within them.
  if (FControl) FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
  if (OnChange) OnChange(this);
}

// ---- control canvas ----
TControlCanvas::~TControlCanvas() { FreeHandle(); }
void TControlCanvas::SetControl(TControl* AControl) {
  if (FControl == AControl) return;
  // The device context belongs to the former control's window, so it is given back before the
  // control changes.
  FreeHandle();
  FControl = AControl;
}
void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  // The canvas lets go of the context before it is released; the other way round it would still
  // hold a handle that is no longer its own.
  SetHandle(nullptr);
  ReleaseDC(FWindowHandle, FDeviceContext);
  FDeviceContext = nullptr;
  FWindowHandle = nullptr;
}
// A windowed control draws on its own window. A window-less one borrows its parent's context, with
// the origin moved to its top left corner and drawing clipped to its size, so that it can draw
// from (0, 0) either way. Without a parent no handle is set.
void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  if (auto* w = dynamic_cast<TWinControl*>(FControl)) {
    FWindowHandle = w->Handle();
    FDeviceContext = GetDC(FWindowHandle);
  } else {
    TWinControl* p = FControl->Parent();
    if (!p) return;
    FWindowHandle = p->Handle();
    FDeviceContext = GetDCEx(FWindowHandle, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    SetViewportOrgEx(FDeviceContext, FControl->Left(), FControl->Top(), nullptr);
    IntersectClipRect(FDeviceContext, 0, 0, FControl->Width(), FControl->Height());
  }
  SetHandle(FDeviceContext);
}

// ---- TControl ----
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  RegisterVisualClasses();
  // Messages enter through this replaceable function, so code that swaps it sees them before
  // WndProc does.
  WindowProc = [this](TMessage& M) { WndProc(M); };
  FConstraints = std::make_unique<TSizeConstraints>(this);
  FFont = std::make_unique<TFont>();
  // A direct change to the font comes back here, and FontChanged then also ends the following of
  // the parent's font.
  FFont->OnChange = [this](TObject*) { FontChanged(); };
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl() {
  // The references others hold to this control go first: the mouse capture, the application's,
  // then the parent's list. The font's callback is cut last, so that nothing calls back into a
  // control that is being torn down.
  if (g_captureControl == this) g_captureControl = nullptr;
  if (Application) Application->ControlDestroyed(this);
  if (FParent) FParent->RemoveControl(this);
  FFont->OnChange = nullptr;
}

// Calls the window procedure directly without going through the message queue, so it works for
// controls that have no window.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WindowProc(m);
  return m.Result;
}

// Stands in for a window's text storage when there is none: the text lives in FText. WM_GETTEXT
// copies at most WParam - 1 characters and ends them with a zero; for the text "Hello" and a
// WParam of 4 the buffer gets "Hel" and the result is 3.
void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(Message.LParam);
      size_t n = std::min(FText.size(), size_t(Message.WParam ? Message.WParam - 1 : 0));
      if (buf && Message.WParam) {
        memcpy(buf, FText.data(), n);
        buf[n] = 0;
      }
      Message.Result = LRESULT(n);
      return;
    }
    case WM_GETTEXTLENGTH: Message.Result = LRESULT(FText.size()); return;
    case WM_SETTEXT:
      // A null pointer sets an empty text.
      FText = Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "";
      Perform(CM_TEXTCHANGED);
      Message.Result = 1;
      return;
  }
}

// A click is a left press and a release that both belong to this control. The press sets
// csClicked, and the release calls Click only if the flag is still set and the point lies inside:
// at a width of 75, x = 74 counts and x = 75 does not. Click runs before MouseUp, and DblClick
// before MouseDown.
void TControl::WMMouseButton(TMessage& M, TMouseButton B, bool Down, bool Dbl) {
  int x = GET_X_LPARAM(M.LParam), y = GET_Y_LPARAM(M.LParam);
  TShiftState shift = KeysToShiftState(WORD(M.WParam));
  if (Down) {
    if (B == mbLeft) {
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
      FControlState.Include(csLButtonDown);
    }
    if (Dbl) {
      shift.Include(ssDouble);
      if (B == mbLeft && FControlStyle.Contains(csDoubleClicks)) DblClick();
    }
    MouseDown(B, shift, x, y);
  } else {
    if (B == mbLeft) {
      FControlState.Exclude(csLButtonDown);
      // The flag is read and cleared before the capture is given up and before Click runs, so
      // neither can see or reuse a press that is already dealt with.
      bool clicked = FControlState.Contains(csClicked);
      FControlState.Exclude(csClicked);
      if (MouseCapture()) SetMouseCapture(false);
      if (clicked && x >= 0 && y >= 0 && x < FWidth && y < FHeight) Click();
    }
    MouseUp(B, shift, x, y);
  }
}

void TControl::WMMouseMove(TMessage& M) {
  MouseMove(KeysToShiftState(WORD(M.WParam)), GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
}

void TControl::CMMouseWheel(TMessage& M) {
  // The low word of WParam holds the keys, the high word the signed wheel step. The position is in
  // screen coordinates, so it stays valid when the message is passed up to the parent.
  TShiftState shift = KeysToShiftState(LOWORD(M.WParam));
  int delta = GET_WHEEL_DELTA_WPARAM(M.WParam);
  TPoint pos(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
  if (DoMouseWheel(shift, delta, pos))
    M.Result = 1;
  else if (Parent())
    // a step no control handled goes up to the form, whose wheel event may want it
    M.Result = Parent()->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}

// Messages with a return are finished here; the others, and WM_CANCELMODE after its own step, go
// on to DefaultHandler. The handlers of windowed controls come before this one and fall back to
// it.
void TControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN: WMMouseButton(M, mbLeft, true, false); return;
    case WM_LBUTTONDBLCLK: WMMouseButton(M, mbLeft, true, true); return;
    case WM_LBUTTONUP: WMMouseButton(M, mbLeft, false, false); return;
    case WM_RBUTTONDOWN: WMMouseButton(M, mbRight, true, false); return;
    case WM_RBUTTONDBLCLK: WMMouseButton(M, mbRight, true, true); return;
    case WM_RBUTTONUP: WMRButtonUp(M); return;
    case WM_MBUTTONDOWN: WMMouseButton(M, mbMiddle, true, false); return;
    case WM_MBUTTONDBLCLK: WMMouseButton(M, mbMiddle, true, true); return;
    case WM_MBUTTONUP: WMMouseButton(M, mbMiddle, false, false); return;
    case WM_MOUSEMOVE: WMMouseMove(M); return;
    case CM_MOUSEWHEEL: CMMouseWheel(M); return;
    case CM_MOUSEENTER: CMMouseEnterLeave(true); return;
    case CM_MOUSELEAVE: CMMouseEnterLeave(false); return;
    case WM_CANCELMODE: WMCancelMode(); break;  // and on to the default handling
    case CM_ENABLEDCHANGED: Invalidate(); return;
    case CM_TEXTCHANGED: Invalidate(); return;
    case CM_COLORCHANGED: Invalidate(); return;
    case CM_FONTCHANGED: Invalidate(); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(); return;
    case CM_PARENTSHOWHINTCHANGED: if (FParentShowHint && FParent) FShowHint = FParent->ShowHint(); return;
    case CM_PARENTBIDIMODECHANGED: CMParentBiDiModeChanged(); return;
    case CM_BIDIMODECHANGED: Invalidate(); return;
    case CM_VISIBLECHANGED: return;
    case CM_HITTEST: M.Result = HitTest(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)) ? HTCLIENT : HTNOWHERE; return;
  }
  DefaultHandler(M);
}

void TControl::WMRButtonUp(TMessage& M) {
  // The mouse-up event comes first, with the point still in the control's own coordinates; the
  // context menu needs it in screen coordinates.
  WMMouseButton(M, mbRight, false, false);
  if (!dynamic_cast<TWinControl*>(this)) {
    // window-less controls get their context menu here
    TPoint p = ClientToScreen(TPoint(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)));
    bool handled = false;
    DoContextPopup(p, handled);
  }
}

void TControl::CMMouseEnterLeave(bool Inside) {
  FMouseInside = Inside;
  if (Inside && OnMouseEnter) OnMouseEnter(this);
  if (!Inside && OnMouseLeave) OnMouseLeave(this);
}

void TControl::WMCancelMode() {
  // Something else takes over the mouse, so the pending press is dropped; otherwise a later
  // release over the control would count as a click.
  if (MouseCapture()) SetMouseCapture(false);
  FControlState.Exclude(csClicked);
  FControlState.Exclude(csLButtonDown);
}

void TControl::CMParentFontChanged() {
  if (FParentFont && FParent) {
    FFont->Assign(FParent->Font());
    // Assign fires the font's callback, and FontChanged clears this flag; it is set again so that
    // the control keeps following its parent.
    FParentFont = true;
  }
}

void TControl::CMParentColorChanged() {
  if (FParentColor && FParent) {
    // The field is written directly because SetColor would clear FParentColor and end the
    // following.
    FColor = FParent->Color();
    Invalidate();
  }
}

void TControl::CMParentBiDiModeChanged() {
  if (FParentBiDiMode) TakeBiDiMode(InheritedBiDiMode());
}

TBiDiMode TControl::InheritedBiDiMode() const { return FParent ? FParent->BiDiMode() : FBiDiMode; }

// Changes the mode without touching FParentBiDiMode, so it serves both a value of the control's
// own and one taken from the parent.
void TControl::TakeBiDiMode(TBiDiMode V) {
  if (FBiDiMode == V) return;
  FBiDiMode = V;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetBiDiMode(TBiDiMode V) {
  // A value set explicitly ends the following of the parent, even when it equals the current mode.
  FParentBiDiMode = false;
  TakeBiDiMode(V);
}

void TControl::SetParentBiDiMode(bool V) {
  if (FParentBiDiMode == V) return;
  FParentBiDiMode = V;
  // Only switching on fetches the parent's mode; switching off keeps the mode the control has.
  if (V) Perform(CM_PARENTBIDIMODECHANGED);
}

// The three tests differ by mode: alignment turns only for bdRightToLeft, reading order for every
// mode except bdLeftToRight, and the scroll bar for bdRightToLeft and bdRightToLeftNoAlign. On a
// system without Middle East support all three are false.
bool TControl::UseRightToLeftAlignment() const { return SysLocale.MiddleEast && FBiDiMode == TBiDiMode::bdRightToLeft; }

bool TControl::UseRightToLeftReading() const { return SysLocale.MiddleEast && FBiDiMode != TBiDiMode::bdLeftToRight; }

bool TControl::UseRightToLeftScrollBar() const {
  return SysLocale.MiddleEast &&
         (FBiDiMode == TBiDiMode::bdRightToLeft || FBiDiMode == TBiDiMode::bdRightToLeftNoAlign);
}

bool TControl::IsRightToLeft() const {
  return UseRightToLeftReading() || UseRightToLeftAlignment() || UseRightToLeftScrollBar();
}

UINT TControl::DrawTextBiDiModeFlags(UINT Flags) const {
  UINT r = Flags;
  // Left alignment is the absence of DT_RIGHT and DT_CENTER, not a flag. So right-aligned text
  // loses DT_RIGHT, left-aligned text gains it, and centred text stays centred.
  if (UseRightToLeftAlignment()) {
    if (r & DT_RIGHT) r &= ~UINT(DT_RIGHT);
    else if (!(r & DT_CENTER)) r |= DT_RIGHT;
  }
  return r | DrawTextBiDiModeFlagsReadingOnly();
}

UINT TControl::DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? UINT(DT_RTLREADING) : 0; }

void TControl::AddBiDiModeExStyle(DWORD& ExStyle) const {
  if (UseRightToLeftReading()) ExStyle |= WS_EX_RTLREADING;
  if (UseRightToLeftScrollBar()) ExStyle |= WS_EX_LEFTSCROLLBAR;
  if (UseRightToLeftAlignment()) ExStyle |= WS_EX_RIGHT;
}

void TControl::SetParent(TWinControl* AParent) {
  // Moving to a new parent is a removal followed by an insertion, and the removal destroys the
  // window, which is made again under the new parent. Passing nullptr only removes the control.
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TCustomForm* TControl::GetParentForm() const { return ::GetParentForm(const_cast<TControl*>(this)); }

// Acts as if the control had been dropped on the site at the place it has now. The mouse position
// is put at its middle: at screen position 20 and a width of 100 that is x = 70. The dock object
// lives on the stack, so the receiver may use it only during the message.
bool TControl::ManualDock(TWinControl* NewDockSite) {
  if (!NewDockSite || !NewDockSite->DockSite() || NewDockSite == this) return false;
  TDragDockObject source(this);
  const TPoint at = FParent ? FParent->ClientToScreen(TPoint(FLeft, FTop)) : TPoint(FLeft, FTop);
  source.DockRect = TRect(at.X, at.Y, at.X + FWidth, at.Y + FHeight);
  TCMDockClient m;
  m.DockSource = &source;
  m.MousePos = TPoint(at.X + FWidth / 2, at.Y + FHeight / 2);
  NewDockSite->Perform(CM_DOCKCLIENT, 0, LPARAM(&m));
  return true;
}

void TControl::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  if (!NewDockSite) return;
  // The site takes the control in first, and only then is it recorded as the host. ARect is in
  // screen coordinates.
  NewDockSite->DoAddDockClient(this, ARect);
  FHostDockSite = NewDockSite;
}

void TWinControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  // The parent is set before the bounds, so that the rectangle, turned from screen into client
  // coordinates, is applied relative to the new parent.
  Client->SetParent(this);
  const TPoint p = ScreenToClient(ARect.TopLeft());
  Client->SetBounds(p.X, p.Y, ARect.Width(), ARect.Height());
}

TComponent* TControl::GetParentComponent() const { return FParent; }
void TControl::SetParentComponent(TComponent* Value) {
  // A component that is not a windowed control cannot be a parent and is ignored.
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

// A limit of 0 is no limit. The maximum is applied after the minimum and so wins when they clash:
// with a minimum of 200 and a maximum of 100, a width of 150 becomes 200 and then 100.
void TControl::ConstrainSize(int& W, int& H) {
  if (FConstraints->MinWidth() > 0 && W < FConstraints->MinWidth()) W = FConstraints->MinWidth();
  if (FConstraints->MinHeight() > 0 && H < FConstraints->MinHeight()) H = FConstraints->MinHeight();
  if (FConstraints->MaxWidth() > 0 && W > FConstraints->MaxWidth()) W = FConstraints->MaxWidth();
  if (FConstraints->MaxHeight() > 0 && H > FConstraints->MaxHeight()) H = FConstraints->MaxHeight();
}

// A handler may refuse the new size or change it through the references; SetBounds goes on with
// the changed values.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool ok = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, ok);
  return ok;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  ConstrainSize(AWidth, AHeight);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // The question is asked only when the size changes, not for a mere move. While a layout is read
  // it is left out, since the stored size has to be taken as it is.
  if ((AWidth != FWidth || AHeight != FHeight) && !ComponentState().Contains(csLoading) &&
      !CanResize(AWidth, AHeight))
    return;
  // The old place is marked for repainting before the fields change and the new place after, so
  // that the parent redraws both.
  InvalidateControl(FVisible, false);
  bool sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  InvalidateControl(FVisible, false);
  if (sized) Resize();
  RequestAlign();
}

// Takes bounds as they are: no limits, no question to CanResize, no repainting and no alignment,
// only the resize event if the size differs.
void TControl::UpdateBoundsRect(const TRect& R) {
  bool sized = R.Width() != FWidth || R.Height() != FHeight;
  FLeft = R.Left;
  FTop = R.Top;
  FWidth = R.Width();
  FHeight = R.Height();
  if (sized) Resize();
}

TRect TControl::ClientRect() { return TRect(0, 0, FWidth, FHeight); }

// Keeps the frame as wide as it is. With a width of 120 and a client width of 112, asking for 200
// sets the width to 120 - 112 + 200 = 208.
void TControl::SetClientWidth(int V) { SetWidth(FWidth - ClientWidth() + V); }
void TControl::SetClientHeight(int V) { SetHeight(FHeight - ClientHeight() + V); }

// Adds up the offsets of the window-less controls until a parent with a window answers with its
// true screen position. Without a parent, the control's own position counts as the screen
// position.
TPoint TControl::ClientOrigin() {
  if (!FParent) return TPoint(FLeft, FTop);
  TPoint p = FParent->ClientOrigin();
  return TPoint(p.X + FLeft, p.Y + FTop);
}
TPoint TControl::ClientToScreen(const TPoint& P) {
  TPoint o = ClientOrigin();
  return TPoint(P.X + o.X, P.Y + o.Y);
}
TPoint TControl::ScreenToClient(const TPoint& P) {
  TPoint o = ClientOrigin();
  return TPoint(P.X - o.X, P.Y - o.Y);
}

void TControl::SetAlign(TAlign V) {
  if (FAlign == V) return;
  FAlign = V;
  RequestAlign();
}
void TControl::SetAnchors(TAnchors V) { FAnchors = V; }

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

void TControl::BringToFront() {
  if (!FParent) {
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
      SetWindowPos(w->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return;
  }
  // The end of the list is the top: it is painted last and found first by ControlAtPos. A windowed
  // control's window is raised as well, so that both orders agree.
  auto& v = FParent->FControls;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    SetWindowPos(w->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateControl(FVisible, true);
}
void TControl::SendToBack() {
  if (!FParent) return;
  auto& v = FParent->FControls;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The start of the list is the bottom of the order, painted first and hit last.
  v.insert(v.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    SetWindowPos(w->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateControl(FVisible, true);
}

namespace {
// Around a change that may take the keyboard from a control (greyed, hidden, its window
// destroyed): when the keyboard was in it and went to no window, its form is told once the
// change is over, to hand the keyboard on (CM_FOCUSSTRANDED).
class TFocusStrandWatch {
public:
  explicit TFocusStrandWatch(TControl* C) {
    auto* W = dynamic_cast<TWinControl*>(C);
    const HWND F = GetFocus();
    // The form is remembered only if the keyboard is in this control's window or in one inside it;
    // otherwise the destructor has nothing to do. It has to be looked up now, because the control
    // may have no parent later.
    if (W && W->HandleAllocated() && F && (F == W->Handle() || IsChild(W->Handle(), F))) FForm = ::GetParentForm(C);
  }
  ~TFocusStrandWatch() {
    // The message is posted and not sent, so the form acts on it after the code making the change
    // has returned. If some window has the focus by now, nothing is stranded.
    if (FForm && !GetFocus() && FForm->HandleAllocated() && !FForm->ComponentState().Contains(csDestroying))
      PostMessageA(FForm->Handle(), CM_FOCUSSTRANDED, 0, 0);
  }
  TFocusStrandWatch(const TFocusStrandWatch&) = delete;
  TFocusStrandWatch& operator=(const TFocusStrandWatch&) = delete;

private:
  TCustomForm* FForm = nullptr;
};
}  // namespace

void TControl::SetVisible(bool V) {
  if (FVisible == V) return;
  VisibleChanging();
  FVisible = V;
  Perform(CM_VISIBLECHANGED, V);
  // Visibility is passed as true and not as FVisible, so that the area is repainted when the
  // control is hidden too. The alignment that follows gives its room to the others or takes it
  // back.
  InvalidateControl(true, false);
  RequestAlign();
}

void TControl::SetEnabled(bool V) {
  if (FEnabled == V) return;
  // Has to exist before the window is disabled, to see where the keyboard is; it reports when this
  // method returns, after CM_ENABLEDCHANGED has been handled.
  const TFocusStrandWatch Watch(this);
  FEnabled = V;
  Perform(CM_ENABLEDCHANGED);
}
// A control counts as enabled only if all its parents are enabled too.
bool TControl::IsEnabledChain() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FEnabled) return false;
  return true;
}

void TControl::SetColor(TColor V) {
  if (FColor == V) return;
  FColor = V;
  // A colour of its own ends the following of the parent. Setting the present colour again returns
  // earlier and leaves the flag as it was.
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}
void TControl::SetParentColor(bool V) {
  if (FParentColor == V) return;
  FParentColor = V;
  // Only switching on fetches the parent's colour; switching off keeps the current one.
  if (V && FParent) Perform(CM_PARENTCOLORCHANGED);
}
void TControl::SetParentFont(bool V) {
  if (FParentFont == V) return;
  FParentFont = V;
  if (V && FParent) Perform(CM_PARENTFONTCHANGED);
}
void TControl::FontChanged() {
  // Code that copies the parent's font has to set the flag again afterwards or take the callback
  // off the font meanwhile.
  FParentFont = false;
  Perform(CM_FONTCHANGED);
}
void TControl::ParentFontChanged() { Perform(CM_PARENTFONTCHANGED); }
void TControl::ParentColorChanged() { Perform(CM_PARENTCOLORCHANGED); }

void TControl::SetText(const std::string& V) {
  if (GetText() == V) return;
  FText = V;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool V) {
  FShowHint = V;
  FParentShowHint = false;
}
void TControl::SetParentShowHint(bool V) {
  FParentShowHint = V;
  if (V && FParent) FShowHint = FParent->ShowHint();
}

void TControl::SetPopupMenu(TPopupMenu* V) {
  FPopupMenu = V;
  if (V) V->FreeNotification(this);
}

void TControl::SetCursor(TCursor V) {
  FCursor = V;
  Perform(CM_CURSORCHANGED);
}

// A window-less control has no window to invalidate, so its rectangle is marked in the parent's.
// The background under it is erased unless the control covers its whole area itself.
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  if (!IsVisible || !FParent || !FParent->HandleAllocated()) return;
  RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
  InvalidateRect(FParent->Handle(), &r, !(IsOpaque || FControlStyle.Contains(csOpaque)));
}
void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }
void TControl::Repaint() {
  if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
  Invalidate();
  // Makes the parent paint what is marked right away instead of when its paint message comes up.
  UpdateWindow(FParent->Handle());
}
void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}
void TControl::MouseDown(TMouseButton B, TShiftState S, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, B, S, X, Y);
}
void TControl::MouseMove(TShiftState S, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, S, X, Y);
}
void TControl::MouseUp(TMouseButton B, TShiftState S, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, B, S, X, Y);
}
// The general event comes first; only if it leaves the step unhandled does the event for the
// direction run. A negative step means down, towards the user.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (!handled) handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  return handled;
}
bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}
bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}
// The event may show something of its own and set Handled. Otherwise the attached menu opens, if
// it allows that. The point (-1, -1) means that the keyboard asked for the menu, which then opens
// at the control's top left corner. The menu is told its control before it opens, so that its
// handlers can ask for it.
void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
  if (Handled) return;
  if (FPopupMenu && FPopupMenu->AutoPopup) {
    FPopupMenu->SetPopupComponent(this);
    if (MousePos.X == -1 && MousePos.Y == -1) MousePos = ClientToScreen(TPoint(0, 0));
    FPopupMenu->Popup(MousePos.X, MousePos.Y);
    Handled = true;
  }
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }
void TControl::SetMouseCapture(bool V) {
  // Nothing happens if the state is already right, so a control that does not hold the mouse
  // cannot release another's capture.
  if (MouseCapture() == V) return;
  SetCaptureControl(V ? this : nullptr);
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    if (FParentColor) FColor = FParent->Color();
    if (FParentFont) {
      // The callback is off while the parent's font is copied. Otherwise FontChanged would clear
      // FParentFont and send CM_FONTCHANGED in the middle of loading. The same is done in
      // ParentChanged.
      FFont->OnChange = nullptr;
      FFont->Assign(FParent->Font());
      FFont->OnChange = [this](TObject*) { FontChanged(); };
    }
    if (FParentShowHint) FShowHint = FParent->ShowHint();
  }
  if (FParentBiDiMode) TakeBiDiMode(InheritedBiDiMode());
}

// Runs when the control has just been put into a parent and takes over what it is set to follow:
// colour, font, hint switch and reading direction. The fields are mostly written directly, so that
// the follow flags stay set.
void TControl::ParentChanged() {
  if (!FParent) return;
  if (FParentColor) FColor = FParent->Color();
  if (FParentFont) {
    FFont->OnChange = nullptr;
    FFont->Assign(FParent->Font());
    FFont->OnChange = [this](TObject*) { FontChanged(); };
  }
  if (FParentShowHint) FShowHint = FParent->ShowHint();
  if (FParentBiDiMode) TakeBiDiMode(InheritedBiDiMode());
}

// ---- TWinControl ----
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // Each control has a window procedure of its own, made before any window exists and kept when
  // the window is recreated.
  FObjectInstance = MakeObjectInstance([this](TMessage& M) { MainWndProc(M); });
  FColor = clBtnFace;
}

TWinControl::~TWinControl() {
  // Leave the parent while this is still a windowed control, so that the form forgets it as its
  // active or focused control; the base destructor would leave as a plain control.
  if (FParent) FParent->RemoveControl(this);
  // From here on RemoveControl no longer realigns the remaining children of a parent that is going
  // away.
  IncludeState(csDestroying);
  // children that are not owned by anyone else leave with us
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    // Takes the child off the list and destroys its window but does not delete the object. Each
    // pass shortens the list, so the loop ends.
    RemoveControl(c);
  }
  if (FHandle) DestroyHandle();
  // Comes after the window is gone, because the window calls this procedure until its last
  // message.
  FreeObjectInstance(FObjectInstance);
}

// Runs inside the creation of the window, at its first message. The handle and the property are
// stored before the message is passed on, so the control's handlers can already use FHandle, and
// FindControl already finds the control.
LRESULT TWinControl::AttachCreatedWindow(HWND h, UINT msg, WPARAM w, LPARAM l) {
  FHandle = h;
  SetPropA(h, kControlProp, this);
  SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FObjectInstance));
  return CallWindowProcA(FObjectInstance, h, msg, w, l);
}

// Receives exceptions that escape a control's message handling. While it is empty they are thrown
// on to the caller of the window procedure.
std::function<void(TObject*, const std::exception&)> ControlsHandleException;

void TWinControl::MainWndProc(TMessage& Message) {
  try {
    WindowProc(Message);
  } catch (const std::exception& e) {
    if (ControlsHandleException) ControlsHandleException(this, e);
    else throw;
  }
}

void TWinControl::DefaultHandler(TMessage& M) {
  if (FHandle) {
    // With a window, the procedure of the native class does the work, or the system's default one;
    // without a window the text messages are answered from FText.
    M.Result = CallWindowProcA(FDefWndProc ? FDefWndProc : DefWindowProcA, FHandle, M.Msg, M.WParam, M.LParam);
    return;
  }
  TControl::DefaultHandler(M);
}

HWND TWinControl::Handle() {
  // Asking for the handle creates the window, and those of the parents, if there is none yet. Code
  // that must not cause that asks HandleAllocated first.
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  // A child window needs its parent's handle when it is made, so creation runs from the outermost
  // control inwards.
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

// Describes the window from the control's fields; descendants change the description before
// CreateWnd uses it. The visible style is not set, since the window is shown in a separate step.
// Asking for the parent's handle may create the parent's window.
void TWinControl::CreateParams(TCreateParams& P) {
  P.Caption = FText;
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  P.ExStyle = 0;
  if (!FEnabled) P.Style |= WS_DISABLED;
  if (FTabStop) P.Style |= WS_TABSTOP;
  P.X = FLeft;
  P.Y = FTop;
  P.Width = FWidth;
  P.Height = FHeight;
  P.WndParent = FParent ? FParent->Handle() : FParentWindow;
  P.WindowClass = WNDCLASSA{};
  P.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  P.WindowClass.lpfnWndProc = &InitWndProc;
  P.WindowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW)));
  P.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  AddBiDiModeExStyle(p.ExStyle);
  if (!p.WndParent && (p.Style & WS_CHILD)) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  // A wrapper of a native control puts the native procedure into the window class. It is kept here
  // so that DefaultHandler can pass messages to it; a class that still has InitWndProc gets the
  // system default, as calling InitWndProc again would do nothing of use.
  FDefWndProc = p.WindowClass.lpfnWndProc == &InitWndProc ? DefWindowProcA : p.WindowClass.lpfnWndProc;
  WNDCLASSA existing;
  // One registration per class name is enough for all controls of that name. The registered class
  // has InitWndProc as its procedure, whatever the description said, so that the first message can
  // tie the window to its control.
  if (!GetClassInfoA(nullptr, p.WinClassName.c_str(), &existing)) {
    WNDCLASSA wc = p.WindowClass;
    wc.lpfnWndProc = &InitWndProc;
    wc.lpszClassName = p.WinClassName.c_str();
    RegisterClassA(&wc);
  }
  CreateWindowHandle(p);
  if (!FHandle) throw EOutOfResources("Error creating window");
}

void TWinControl::CreateWindowHandle(const TCreateParams& P) {
  // a child window gets an id of its own: WM_MEASUREITEM names its control by nothing else
  static UINT nextId = 0;
  HMENU id = nullptr;
  // The ids run from 0x4000 to 0xBFFF and then start again: the 32769th child gets 0x4000 once
  // more.
  if (P.Style & WS_CHILD) id = MenuFromId(0x4000 + (nextId++ % 0x8000));
  // Must directly precede the system call, whose first message picks it up.
  g_creating = this;
  HWND h = nullptr;
  if (P.ExStyle & WS_EX_MDICHILD) {
    // a multiple-document child is made by its MDI client, which lists and activates it
    MDICREATESTRUCTA mcs;
    mcs.szClass = P.WinClassName.c_str();
    mcs.szTitle = P.Caption.c_str();
    mcs.x = P.X;
    mcs.y = P.Y;
    mcs.cx = P.Width;
    mcs.cy = P.Height;
    mcs.style = P.Style & ~DWORD(WS_VISIBLE);
    mcs.lParam = reinterpret_cast<LPARAM>(P.Param);
    h = reinterpret_cast<HWND>(SendMessageA(P.WndParent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  } else {
    // The visible style is taken off here as well, so that a window never appears before
    // UpdateShowing has decided that it should.
    h = CreateWindowExA(P.ExStyle, P.WinClassName.c_str(), P.Caption.c_str(), P.Style & ~DWORD(WS_VISIBLE), P.X, P.Y,
                        P.Width, P.Height, P.WndParent, id, nullptr, P.Param);
  }
  // Needed when creation failed before the first message; the next window would otherwise be tied
  // to this control.
  g_creating = nullptr;
  // Covers a window whose first message did not come through InitWndProc, so that nobody stored
  // its handle.
  if (h && !FHandle) FHandle = h;
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  FControlState.Include(csCreating);
  CreateWnd();
  FControlState.Exclude(csCreating);
  // A new window starts with the system font, so the control's font is sent each time a window is
  // made.
  SendMessageA(FHandle, WM_SETFONT, WPARAM(FFont->Handle()), 0);
  // z-order of windowed children follows the control list
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FHandle)
      SetWindowPos(w->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Records the size that anchored children belong to; the first alignment then sees no difference
  // and does not move them.
  FClientCache = ClientRect();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }
void TWinControl::DestroyWindowHandle() {
  // Declared before the window goes, since it has to see whether the keyboard is inside.
  const TFocusStrandWatch Watch(this);
  FControlState.Include(csDestroyingHandle);
  HWND h = FHandle;
  // The window may already be gone, for instance along with its native parent, so the handle is
  // checked before it is destroyed.
  if (h && IsWindow(h)) DestroyWindow(h);
  FHandle = nullptr;
  FShowing = false;
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // The children go first, each through its own DestroyWnd, so that descendants can save their
  // state while the window still exists. Left to the system, the child windows would vanish
  // without that step.
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  // Read before the window goes, because destroying it clears FShowing. A control that was showing
  // gets its new window at once; a hidden one inside a parent waits until its handle is needed.
  bool showing = FShowing;
  DestroyHandle();
  if (showing || !FParent) UpdateShowing();
}

void TWinControl::SetParentWindow(HWND V) {
  FParentWindow = V;
  if (FHandle && !FParent) SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* AControl) {
  AControl->FParent = this;
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);
  // The child takes over the inherited settings before it is aligned or gets a window. While
  // either side is being loaded, alignment and showing are put off, as the bounds and siblings are
  // not complete yet.
  AControl->ParentChanged();
  if (!ComponentState().Contains(csLoading) && !AControl->ComponentState().Contains(csLoading)) {
    AlignControl(AControl);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->UpdateShowing();
    AControl->Invalidate();
  }
  Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), TRUE);
}

void TWinControl::RemoveControl(TControl* AControl) {
  // Listeners are told while the control is still in the list. Then the form forgets it and its
  // window is destroyed, both of which need the link to the parent, and only after that are the
  // lists and the link cleared.
  Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), FALSE);
  if (g_captureControl == AControl) g_captureControl = nullptr;
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    if (TCustomForm* f = ::GetParentForm(this)) f->ControlRemoving(w);
    w->DestroyHandle();
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
  } else if (AControl->FVisible) {
    AControl->InvalidateControl(true, false);
  }
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  AControl->FParent = nullptr;
  if (!ComponentState().Contains(csDestroying)) Realign();
}

// A control contains itself.
bool TWinControl::ContainsControl(TControl* Control) const {
  for (; Control; Control = Control->Parent())
    if (Control == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
  // Walks from the top of the order down, so that of overlapping controls the one in front is
  // found. The right and bottom edges are outside: a control at 10 with a width of 20 covers 10 to
  // 29. HitTest gets the point in the child's own coordinates and may let it through to a control
  // below.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    bool win = dynamic_cast<TWinControl*>(c) != nullptr;
    if (win && !AllowWinControls) continue;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    if (Pos.X >= c->Left() && Pos.Y >= c->Top() && Pos.X < c->Left() + c->Width() && Pos.Y < c->Top() + c->Height() &&
        c->HitTest(Pos.X - c->Left(), Pos.Y - c->Top()))
      return c;
  }
  return nullptr;
}

TControl* TWinControl::FindChildControl(const std::string& ControlName) {
  for (TControl* c : FControls)
    if (SameText(c->Name(), ControlName)) return c;
  return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
  // A copy of the list is walked, as a handler may add or remove controls. The first one to set a
  // result ends the round.
  for (TControl* c : std::vector<TControl*>(FControls)) {
    c->WindowProc(Message);
    if (Message.Result) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage m{Msg, 0, 0, 0};
  Broadcast(m);
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

bool TWinControl::CanFocus() const {
  // A control outside a form cannot take the focus, nor can one that is hidden or disabled or has
  // such a parent.
  TCustomForm* f = ::GetParentForm(const_cast<TWinControl*>(this));
  if (!f) return false;
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (TCustomForm* f = ::GetParentForm(this)) {
    // The form keeps track of its active control, so the focus goes through it; the window is
    // focused directly only when there is no form.
    f->FocusControl(this);
  } else if (FHandle) {
    ::SetFocus(FHandle);
  }
}

int TWinControl::TabOrder() const {
  if (!FParent) return -1;
  auto& v = FParent->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  // The order counts among the windowed siblings only; a control without a parent has -1.
  return it == v.end() ? -1 : int(it - v.begin());
}
void TWinControl::SetTabOrder(int V) {
  if (!FParent) return;
  auto& v = FParent->FTabList;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The limit is taken after the control has left the list. With five controls, asking for 9 gives
  // 4, the last place.
  V = std::clamp(V, 0, int(v.size()));
  v.insert(v.begin() + V, this);
}
void TWinControl::SetTabStop(bool V) {
  FTabStop = V;
  if (FHandle) {
    LONG s = GetWindowLongA(FHandle, GWL_STYLE);
    // The window keeps its own copy of the setting in its style, so a live window is changed as
    // well.
    SetWindowLongA(FHandle, GWL_STYLE, V ? (s | LONG(WS_TABSTOP)) : (s & ~LONG(WS_TABSTOP)));
  }
}

// Lists each control followed at once by those inside it, so that tabbing walks through a panel
// before it goes on to the next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* Cur, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = int(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[size_t(i)] == Cur) start = i;
  // If Cur is not in the list, the search starts so that the first step lands on an end. Forward
  // with three controls it starts at 2, and (2 + 1) % 3 is 0, the first; backward it starts at 0
  // and steps to the last.
  if (start < 0) start = GoForward ? n - 1 : 0;
  int i = start;
  // Goes round the list at most once and looks at Cur last, so Cur itself may be the result if
  // nothing else fits. With CheckParent set, Cur must not be null.
  for (int k = 0; k < n; ++k) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[size_t(i)];
    if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == Cur->Parent()) && c->CanFocus())
      return c;
    if (i == start) break;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // The two ways exclude each other: with CheckTabStop the search covers all levels and stops at
  // tab stops only; without it, it stays among the controls with the same parent.
  TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
  if (next) next->SetFocus();
}

void TWinControl::SetBorderWidth(int V) {
  FBorderWidth = std::max(V, 0);
  Realign();
  Invalidate();
}

TRect TWinControl::ClientRect() {
  // Before there is a window the whole control counts as client area, as its borders are not
  // known.
  if (FHandle) {
    RECT r;
    GetClientRect(FHandle, &r);
    return TRect(r.left, r.top, r.right, r.bottom);
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() {
  if (FHandle) {
    POINT p{0, 0};
    ::ClientToScreen(FHandle, &p);
    return TPoint(p.x, p.y);
  }
  return TControl::ClientOrigin();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  ConstrainSize(AWidth, AHeight);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  if ((AWidth != FWidth || AHeight != FHeight) && !ComponentState().Contains(csLoading) &&
      !CanResize(AWidth, AHeight))
    return;
  // With a window the fields are not written here. SetWindowPos makes the window report its new
  // place, and WMWindowPosChanged then stores the bounds, realigns and fires the resize event.
  // Without a window those steps are done by hand below, except that a control being loaded only
  // stores the bounds.
  if (FHandle && !ComponentState().Contains(csLoading)) {
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // the window may have refused part of it (size limits); the messages brought back the truth
  } else {
    bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    if (sized && !ComponentState().Contains(csLoading)) {
      Realign();
      Resize();
    }
  }
  RequestAlign();
}

void TWinControl::EnableAlign() {
  // Calls may be nested; the outermost one aligns everything that was put off. A surplus call
  // cannot push the level below 0.
  if (--FAlignLevel <= 0) {
    FAlignLevel = 0;
    Realign();
  }
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  // Nothing is aligned while alignment is held back, while the layout is read or while the control
  // is destroyed. In the first case EnableAlign catches up.
  if (FAlignLevel > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  TRect r = ClientRect();
  AdjustClientRect(r);
  AlignControls(AControl, r);
}

void TWinControl::AdjustClientRect(TRect& R) {
  R.Left += FBorderWidth;
  R.Top += FBorderWidth;
  R.Right -= FBorderWidth;
  R.Bottom -= FBorderWidth;
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Moving a child makes it ask this control to align again; the flag stops that from starting a
  // second round inside the first.
  if (FRealigning) return;
  FRealigning = true;
  // anchored controls follow a change of the client size
  TRect now = ClientRect();
  // The change of the client size since the last round. An empty cache means that no earlier size
  // is known, and then nothing is moved.
  int dw = FClientCache.Width() || FClientCache.Height() ? now.Width() - FClientCache.Width() : 0;
  int dh = FClientCache.Width() || FClientCache.Height() ? now.Height() - FClientCache.Height() : 0;
  FClientCache = now;
  if (dw || dh) {
    for (TControl* c : FControls) {
      // Aligned children are placed further down by their edge, and the control that asked for the
      // alignment has just been given its bounds.
      if (c->FAlign != alNone || c == AControl) continue;
      TAnchors a = c->FAnchors;
      int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
      // If the client area grows from 300 to 340, a control anchored left and right gets 40 wider,
      // while one anchored only right moves by 40 and keeps its width. The vertical anchors work
      // the same way.
      if (a.Contains(akRight)) {
        if (a.Contains(akLeft)) w += dw;
        else l += dw;
      }
      if (a.Contains(akBottom)) {
        if (a.Contains(akTop)) h += dh;
        else t += dh;
      }
      if (l != c->FLeft || t != c->FTop || w != c->FWidth || h != c->FHeight) c->SetBounds(l, t, w, h);
    }
  }
  // Places the visible children of one alignment along their edge, and takes the room each one
  // uses off Rect for those that come after it.
  auto place = [&](TAlign which) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->FAlign == which && c->FVisible) list.push_back(c);
    // the control being placed goes where it was put; the others keep their order along the edge
    std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
      switch (which) {
        case alTop: return a->FTop < b->FTop;
        // Sorted by the far edge, so that the control closest to the bottom is placed first. The
        // sums are made in 64 bits because a position and a size from a layout may overflow an int
        // together. The right edge works alike.
        case alBottom: return int64_t(a->FTop) + a->FHeight > int64_t(b->FTop) + b->FHeight;
        case alLeft: return a->FLeft < b->FLeft;
        case alRight: return int64_t(a->FLeft) + a->FWidth > int64_t(b->FLeft) + b->FWidth;
        default: return false;
      }
    });
    // A control of a layout may be as large as an integer: the edges it leaves stay within the
    // integers (at their ends) rather than wrapping round.
    auto clamped = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    auto width = [&] { return clamped(int64_t(Rect.Right) - Rect.Left); };
    auto height = [&] { return clamped(int64_t(Rect.Bottom) - Rect.Top); };
    for (TControl* c : list) {
      int w = c->FWidth, h = c->FHeight;
      switch (which) {
        case alTop:
          c->SetBounds(Rect.Left, Rect.Top, width(), h);
          // The height is read again after SetBounds, since limits or a resize handler may have
          // changed what was asked for.
          Rect.Top = clamped(int64_t(Rect.Top) + c->FHeight);
          break;
        case alBottom:
          c->SetBounds(Rect.Left, clamped(int64_t(Rect.Bottom) - h), width(), h);
          Rect.Bottom = clamped(int64_t(Rect.Bottom) - c->FHeight);
          break;
        case alLeft:
          c->SetBounds(Rect.Left, Rect.Top, w, height());
          Rect.Left = clamped(int64_t(Rect.Left) + c->FWidth);
          break;
        case alRight:
          c->SetBounds(clamped(int64_t(Rect.Right) - w), Rect.Top, w, height());
          Rect.Right = clamped(int64_t(Rect.Right) - c->FWidth);
          break;
        case alClient:
          // Rect is not reduced, so several client-aligned controls lie on top of each other over
          // the same area. The size is kept from going negative when the edges have used up all
          // the room.
          c->SetBounds(Rect.Left, Rect.Top, std::max(width(), 0), std::max(height(), 0));
          break;
        default: break;
      }
    }
  };
  // The order decides who gets the corners: top and bottom take the full width, left and right
  // share the height between them, and the rest is for the client. In 400 by 300 with a top of 50,
  // a bottom of 20 and a left of 100, the client control runs from (100, 50) to (400, 280).
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
  FRealigning = false;
  ControlsAligned();
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}
void TWinControl::Repaint() {
  if (!FHandle) return;
  // Paints the window and all windows inside it before returning.
  RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}
void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

namespace {
// csPaintCopy on a windowed control and every windowed control inside it while they paint a
// copy of themselves, cleared again however the paint ends (a control painted by someone
// else's request keeps the state it had).
class TPaintCopyScope {
 public:
  explicit TPaintCopyScope(TWinControl* Root) { Mark(Root); }
  ~TPaintCopyScope() {
    for (TWinControl* c : FMarked) c->SetControlState(c->ControlState().Exclude(csPaintCopy));
  }

 private:
  void Mark(TWinControl* C) {
    // A control that is marked already is not put on the list, so the destructor leaves its mark
    // alone.
    if (!C->ControlState().Contains(csPaintCopy)) {
      C->SetControlState(C->ControlState().Include(csPaintCopy));
      FMarked.push_back(C);
    }
    for (int i = 0; i < C->ControlCount(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(C->Controls(i))) Mark(w);
  }
  std::vector<TWinControl*> FMarked;
};
}  // namespace

void TWinControl::PaintTo(HDC DC, int X, int Y) {
  if (!FHandle) return;
  TPaintCopyScope copy(this);
  int saved = SaveDC(DC);
  // Moves the origin so that the control's top left corner lands on (X, Y) of the given context;
  // the saved state puts the caller's settings back afterwards. Without a window nothing is
  // painted.
  OffsetViewportOrgEx(DC, X, Y, nullptr);
  SendMessageA(FHandle, WM_PRINT, WPARAM(DC), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  RestoreDC(DC, saved);
}

void TWinControl::SetChildOrder(TComponent* Child, int Order) {
  auto* c = dynamic_cast<TControl*>(Child);
  // Only a child of this control can be moved, and the place is limited to the list after the
  // child has been taken out.
  if (!c || c->Parent() != this) return;
  FControls.erase(std::remove(FControls.begin(), FControls.end(), c), FControls.end());
  Order = std::clamp(Order, 0, int(FControls.size()));
  FControls.insert(FControls.begin() + Order, c);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  for (TControl* c : FControls)
    if (c->Owner() == Root) Proc(c);
}

void TWinControl::SetVisible(bool V) {
  if (FVisible == V) return;
  // Covers the hiding too: the window disappears in UpdateShowing, and the watch reports after
  // that.
  const TFocusStrandWatch Watch(this);
  TControl::SetVisible(V);
  UpdateShowing();
}

void TWinControl::SetText(const std::string& V) {
  if (FHandle) {
    if (GetText() == V) return;
    SetWindowTextA(FHandle, V.c_str());
    // The window holds the text while it exists; the copy in FText is the caption for the next
    // window, if this one is recreated.
    FText = V;
    Perform(CM_TEXTCHANGED);
  } else {
    TControl::SetText(V);
  }
}

std::string TWinControl::GetText() const {
  if (!FHandle) return FText;
  int n = GetWindowTextLengthA(FHandle);
  // One more character is needed for the ending zero. The string is then cut to what was really
  // copied, and a failed call gives an empty text.
  std::string s(size_t(n) + 1, '\0');
  int got = GetWindowTextA(FHandle, s.data(), n + 1);
  s.resize(size_t(std::max(got, 0)));
  return s;
}

void TWinControl::UpdateShowing() {
  // A control shows if it is visible and its parent shows. Without a parent, it has to sit in a
  // foreign parent window or be a form.
  bool should = FVisible && (FParent ? FParent->FShowing : FParentWindow != nullptr || !(dynamic_cast<TCustomForm*>(this) == nullptr));
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  // This is where windows normally come into being: the first time the control is to be seen.
  if (should) HandleNeeded();
  if (should != FShowing) {
    // Set before the message goes out, because its handler reads FShowing to show or hide the
    // window. If the handler throws, the old value comes back, so that a later call tries again.
    FShowing = should;
    try {
      Perform(CM_SHOWINGCHANGED);
    } catch (...) {
      FShowing = !should;
      throw;
    }
  }
  // The answer for the children depends on this control, so they are asked after it; a copy of the
  // list is walked because a handler may change it.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
}

void TWinControl::UpdateControlState() { UpdateShowing(); }

void TWinControl::ShowControl(TControl* AControl) {
  if (FParent) FParent->ShowControl(this);
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // The native window keeps its own font setting and needs the new one; the children that follow
  // this font are told after it.
  if (FHandle) SendMessageA(FHandle, WM_SETFONT, WPARAM(FFont->Handle()), 0);
  NotifyControls(CM_PARENTFONTCHANGED);
}
void TWinControl::ParentFontChanged() { TControl::ParentFontChanged(); }
void TWinControl::ParentColorChanged() { TControl::ParentColorChanged(); }

void TWinControl::PaintWindow(HDC DC) {
  // Lets the native procedure draw into the given context, which controls of the system take from
  // WParam. Descendants that draw themselves replace this method.
  TMessage m{WM_PAINT, WPARAM(DC), 0, 0};
  DefaultHandler(m);
}

// Draws the window-less children in list order, so later ones cover earlier ones. With First
// given, it starts at that control and leaves out those below it. Each child gets its own origin
// and clipping, which are undone before the next one.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  bool started = First == nullptr;
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (!started) {
      started = c == First;
      if (!started) continue;
    }
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    RECT r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (!RectVisible(DC, &r)) continue;
    int saved = SaveDC(DC);
    OffsetViewportOrgEx(DC, c->Left(), c->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, WPARAM(DC), 0);
    RestoreDC(DC, saved);
  }
}

void TWinControl::PaintHandler(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  PAINTSTRUCT ps;
  // A context that was passed in belongs to the caller; only for one obtained here must EndPaint
  // follow. It is called when painting throws as well, because the area would otherwise stay open
  // for painting.
  bool own = dc == nullptr;
  if (own) dc = BeginPaint(FHandle, &ps);
  try {
    int saved = SaveDC(dc);
    // windowed children paint themselves; window-less ones are painted over our picture
    PaintWindow(dc);
    RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
  } catch (...) {
    if (own) EndPaint(FHandle, &ps);
    throw;
  }
  if (own) EndPaint(FHandle, &ps);
}

void TWinControl::InvalidateControlArea(TControl* Control, bool Erase) {
  if (!FHandle) return;
  RECT r{Control->Left(), Control->Top(), Control->Left() + Control->Width(), Control->Top() + Control->Height()};
  InvalidateRect(FHandle, &r, Erase);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
// A form with KeyPreview sees the key before the control does. Either handler takes the key by
// setting it to 0, and the result true tells the caller to stop. DoKeyUp and DoKeyPress follow the
// same rule.
bool TWinControl::DoKeyDown(WORD& Key, TShiftState Shift) {
  TCustomForm* f = ::GetParentForm(this);
  if (f && f != this && f->KeyPreview) {
    static_cast<TWinControl*>(f)->KeyDown(Key, Shift);
    if (Key == 0) return true;
  }
  KeyDown(Key, Shift);
  return Key == 0;
}
bool TWinControl::DoKeyUp(WORD& Key, TShiftState Shift) {
  TCustomForm* f = ::GetParentForm(this);
  if (f && f != this && f->KeyPreview) {
    static_cast<TWinControl*>(f)->KeyUp(Key, Shift);
    if (Key == 0) return true;
  }
  KeyUp(Key, Shift);
  return Key == 0;
}
bool TWinControl::DoKeyPress(char32_t& Key) {
  TCustomForm* f = ::GetParentForm(this);
  if (f && f != this && f->KeyPreview) {
    static_cast<TWinControl*>(f)->KeyPress(Key);
    if (Key == 0) return true;
  }
  KeyPress(Key);
  return Key == 0;
}

bool TWinControl::RouteMouseToNativeControl(TMessage& M) {
  if (M.Msg < WM_MOUSEFIRST || M.Msg > WM_MBUTTONDBLCLK || M.Msg == WM_MOUSEWHEEL || !HandleAllocated()) return false;
  DefaultHandler(M);
  LRESULT Result = M.Result;
  // The native control acts first and the control's events follow. The call is qualified so that
  // it does not come back into an override that called this method. The native result is kept, as
  // the event handling may overwrite it. Wheel messages are left to the normal way.
  TWinControl::WndProc(M);
  M.Result = Result;
  return true;
}

// Handles what only a control with a window can get, then falls back to TControl, which ends in
// DefaultHandler. Notifications from native children are sent to this window as their parent and
// go back to the child as CN messages.
void TWinControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_DOCKCLIENT: CMDockClient(M); return;
    case WM_PAINT: PaintHandler(M); return;
    case WM_PRINTCLIENT: WMPrintClient(M); return;
    case WM_ERASEBKGND: WMEraseBkgnd(M); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(M); return;
    case WM_SETFOCUS: WMSetFocus(M); return;
    case WM_KILLFOCUS: DefaultHandler(M); return;
    case WM_KEYDOWN: WMKeyDown(M); return;
    case WM_SYSKEYDOWN: WMKeyDown(M); return;
    case WM_KEYUP: WMKeyUp(M); return;
    case WM_SYSKEYUP: WMKeyUp(M); return;
    case WM_CHAR: WMChar(M); return;
    case WM_MOUSEWHEEL: WMMouseWheel(M); return;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE: WMMouse(M); return;
    case CM_FOCUSCHANGED: Broadcast(M); return;  // every control below hears where the focus went
    // the Default and Cancel buttons inside a panel or a box hear Enter and Escape too
    case CM_DIALOGKEY: Broadcast(M); if (M.Result) return; break;
    case WM_CONTEXTMENU: WMContextMenu(M); return;
    case WM_SETCURSOR: WMSetCursor(M); return;
    case WM_COMMAND: WMCommand(M); return;
    case WM_NOTIFY: WMNotify(M); return;
    case WM_DRAWITEM: WMDrawItem(M); return;
    case WM_MEASUREITEM: WMMeasureItem(M); return;
    case WM_INITMENUPOPUP: if (!MenuInitPopup(reinterpret_cast<HMENU>(M.WParam))) DefaultHandler(M); return;
    case WM_MENUCHAR: if (!MenuChar(M.WParam, reinterpret_cast<HMENU>(M.LParam), &M.Result)) DefaultHandler(M); return;
    case WM_CTLCOLORSTATIC: case WM_CTLCOLOREDIT: case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: ReflectToChild(M); return;
    case WM_HSCROLL: case WM_VSCROLL: ReflectToChild(M); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(M); return;
    // The window is shown without being activated, so a control that appears does not take the
    // focus.
    case CM_SHOWINGCHANGED: if (FHandle) ShowWindow(FHandle, FShowing ? SW_SHOWNOACTIVATE : SW_HIDE); return;
    case CM_VISIBLECHANGED: return;
    case CM_COLORCHANGED: CMColorChanged(M); return;
    case CM_TEXTCHANGED: Invalidate(); return;
    case CM_FONTCHANGED: Invalidate(); return;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); return;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(M); return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
  }
  TControl::WndProc(M);
}

// A control dropped here as a dock client docks itself, when this control is a dock site.
void TWinControl::CMDockClient(TMessage& M) {
  if (auto* m = reinterpret_cast<TCMDockClient*>(M.LParam); m && m->DockSource && FDockSite)
    m->DockSource->Control->Dock(this, m->DockSource->DockRect);
  M.Result = 0;
}

void TWinControl::WMPrintClient(TMessage& M) {
  // The same painting as for WM_PAINT, but into the context that came with the message, so
  // BeginPaint is not used.
  TMessage p{WM_PAINT, M.WParam, 0, 0};
  PaintHandler(p);
}

void TWinControl::WMEraseBkgnd(TMessage& M) {
  // Says that the background is dealt with. An opaque control draws its whole area itself, and
  // filling it first would only flicker.
  M.Result = 1;
  if (FControlStyle.Contains(csOpaque)) return;
  RECT r;
  ::GetClientRect(FHandle, &r);
  FillColor(reinterpret_cast<HDC>(M.WParam), r, FColor);
}

void TWinControl::WMWindowPosChanged(TMessage& M) {
  // The window takes the change in first; what is read afterwards is where it really is, whoever
  // moved it.
  DefaultHandler(M);
  if (!FHandle) return;
  RECT r;
  GetWindowRect(FHandle, &r);
  // a child window without a parent control (an MDI child form) is placed in its parent window
  HWND parentWnd = FParent ? FParent->Handle()
                           : ((GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD) ? ::GetParent(FHandle) : nullptr);
  if (parentWnd) {
    POINT p{r.left, r.top};
    ::ScreenToClient(parentWnd, &p);
    // Turns the screen rectangle into the parent's client coordinates. With the window at 130 and
    // the parent's client area starting at 100, p.x is 30 and the rectangle moves by -100.
    OffsetRect(&r, p.x - r.left, p.y - r.top);
  }
  TRect nr(r.left, r.top, r.right, r.bottom);
  if (nr != BoundsRect()) {
    bool sized = nr.Width() != FWidth || nr.Height() != FHeight;
    FLeft = nr.Left;
    FTop = nr.Top;
    FWidth = nr.Width();
    FHeight = nr.Height();
    if (sized) {
      Realign();
      Resize();
    }
  } else if (!(FClientCache == ClientRect())) {
    // The client area can change while the outer bounds stay the same, for instance when a scroll
    // bar appears, and the children have to follow that as well.
    Realign();
  }
}

void TWinControl::WMSetFocus(TMessage& M) {
  // The form learns of the new focus however it came about, by a mouse click or from the system.
  if (TCustomForm* f = ::GetParentForm(this)) f->SetFocusedControl(this);
  DefaultHandler(M);
}

// WM_KEYDOWN and WM_SYSKEYDOWN: the control's own handling, then Tab moving the focus, then the
// form's dialog keys (Enter, Escape, arrows the control does not want).
void TWinControl::WMKeyDown(TMessage& M) {
  WORD key = WORD(M.WParam);
  if (DoKeyDown(key, KeyDataToShiftState(M.LParam))) return;
  // Ctrl+Tab is left to others, and a control that wants Tab for itself gets it further down.
  // Without Shift the focus goes forward.
  if (M.Msg == WM_KEYDOWN && key == VK_TAB && !WantsKey(VK_TAB) && !(GetKeyState(VK_CONTROL) < 0)) {
    if (TCustomForm* f = ::GetParentForm(this)) {
      f->SelectNext(this, GetKeyState(VK_SHIFT) >= 0, true);
      return;
    }
  }
  if (M.Msg == WM_KEYDOWN && !WantsKey(key)) {
    // A result other than 0 means that a dialog key was used up, for example by a Default button,
    // and the native control must not see it.
    if (TCustomForm* f = ::GetParentForm(this); f && f->Perform(CM_DIALOGKEY, key, M.LParam)) return;
  }
  DefaultHandler(M);
}

void TWinControl::WMKeyUp(TMessage& M) {
  WORD key = WORD(M.WParam);
  if (DoKeyUp(key, KeyDataToShiftState(M.LParam))) return;
  DefaultHandler(M);
}

void TWinControl::WMChar(TMessage& M) {
  char32_t ch = char32_t(M.WParam);
  if (DoKeyPress(ch)) return;
  // A handler may have put another character in place of the typed one, and the native control
  // gets that one.
  M.WParam = WPARAM(ch);
  DefaultHandler(M);
}

void TWinControl::WMMouseWheel(TMessage& M) {
  // the control under the mouse, window-less ones first, gets the first say
  TPoint pos(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
  // Wheel messages carry screen coordinates, unlike the button messages.
  TControl* target = ControlAtPos(ScreenToClient(pos), false);
  if (target && target->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam)) return;
  if (Perform(CM_MOUSEWHEEL, M.WParam, M.LParam)) return;
  DefaultHandler(M);
}

// The button and move messages.
void TWinControl::WMMouse(TMessage& M) {
  // window-less children under the mouse (or holding it) take the message
  TControl* target = g_captureControl;
  // While a window-less control elsewhere holds the mouse, this window does not look for a child
  // of its own under the pointer.
  if (target && target->Parent() != this) target = nullptr;
  if (!target && !(g_captureControl)) {
    TPoint p(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
    TControl* c = ControlAtPos(p, false);
    if (c && !dynamic_cast<TWinControl*>(c)) target = c;
  }
  if (target) {
    int x = GET_X_LPARAM(M.LParam) - target->Left(), y = GET_Y_LPARAM(M.LParam) - target->Top();
    // The point is turned into the child's coordinates: x = 130 over a child at 100 becomes 30.
    // While the mouse is held it may be negative; -5 goes through WORD as 0xFFFB and is read back
    // as -5.
    TMessage tm{M.Msg, M.WParam, MAKELPARAM(WORD(x), WORD(y)), 0};
    target->WindowProc(tm);
    if (M.Msg == WM_LBUTTONUP && g_captureControl == target) g_captureControl = nullptr;
    return;
  }
  // A control inside a disabled parent does not react to the mouse, even if it is enabled itself.
  if (!IsEnabledChain()) return;
  TControl::WndProc(M);
}

void TWinControl::WMContextMenu(TMessage& M) {
  TPoint p(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
  bool handled = false;
  TControl* target = this;
  // The point (-1, -1) means that the keyboard asked for the menu; then it is meant for this
  // control and no child is looked up.
  if (!(p.X == -1 && p.Y == -1)) {
    TControl* c = ControlAtPos(ScreenToClient(p), false);
    if (c && !dynamic_cast<TWinControl*>(c)) target = c;
  }
  target->DoContextPopup(p, handled);
  if (handled) return;
  // An unhandled request gets the default handling, which passes it up to the parent window, so
  // that a menu of the parent can open.
  DefaultHandler(M);
}

void TWinControl::WMSetCursor(TMessage& M) {
  // The message also arrives for child windows on their way to deciding the cursor. Only the
  // window's own client area is handled here, or the parent would override the child's cursor.
  if (LOWORD(M.LParam) == HTCLIENT && reinterpret_cast<HWND>(M.WParam) == FHandle) {
    // A cursor set for the whole screen wins, then that of the child under the pointer, then this
    // control's own. If all are crDefault, the window class decides.
    TCursor cur = Screen ? Screen->Cursor() : crDefault;
    if (cur == crDefault) {
      POINT p;
      GetCursorPos(&p);
      TControl* c = ControlAtPos(ScreenToClient(TPoint(p.x, p.y)), false);
      cur = c ? c->Cursor() : FCursor;
      if (cur == crDefault) cur = FCursor;
    }
    if (cur != crDefault) {
      ::SetCursor(CursorHandle(cur));
      M.Result = TRUE;
      return;
    }
  }
  DefaultHandler(M);
}

// A control's command goes back to the control (CN_COMMAND); a menu's to the form's menu, then to
// the pop-up menus.
void TWinControl::WMCommand(TMessage& M) {
  // LParam holds the window of the control that sent the command and is 0 for a menu. A high word
  // of 0 marks a menu choice; everything left over gets the default handling.
  if (M.LParam) {
    if (TWinControl* c = FindControl(reinterpret_cast<HWND>(M.LParam))) {
      M.Result = c->Perform(CN_COMMAND, M.WParam, M.LParam);
      return;
    }
  } else if (HIWORD(M.WParam) == 0) {
    if (TCustomForm* f = dynamic_cast<TCustomForm*>(this); f && f->DispatchMenuCommand(LOWORD(M.WParam))) return;
    if (PopupList().DispatchCommand(LOWORD(M.WParam))) return;
  }
  DefaultHandler(M);
}

void TWinControl::WMNotify(TMessage& M) {
  if (auto* n = reinterpret_cast<NMHDR*>(M.LParam)) {
    // The answer of the control is handed back to the native window, which waits for it in many
    // notifications.
    if (TWinControl* c = FindControl(n->hwndFrom)) {
      M.Result = c->Perform(CN_NOTIFY, M.WParam, M.LParam);
      return;
    }
  }
  DefaultHandler(M);
}

void TWinControl::WMDrawItem(TMessage& M) {
  auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
  // For a menu the item handle is not a window, so the type has to be looked at before a control
  // is searched by it.
  if (d && d->CtlType == ODT_MENU) {
    if (MenuDrawItem(d)) {
      M.Result = TRUE;
      return;
    }
  } else if (d) {
    if (TWinControl* c = FindControl(d->hwndItem)) {
      M.Result = c->Perform(CN_DRAWITEM, M.WParam, M.LParam);
      return;
    }
  }
  DefaultHandler(M);
}

void TWinControl::WMMeasureItem(TMessage& M) {
  auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
  if (mi && mi->CtlType == ODT_MENU && MenuMeasureItem(mi)) {
    M.Result = TRUE;
    return;
  }
  if (mi && mi->CtlType != ODT_MENU && mi->CtlID) {  // an owner-drawn list or combo box asks
    for (TControl* c : FControls) {
      auto* w = dynamic_cast<TWinControl*>(c);
      // The request may come while the child's window is still being made. Its handle is known by
      // then, as AttachCreatedWindow stores it with the first message.
      if (w && w->FHandle && UINT(GetDlgCtrlID(w->FHandle)) == mi->CtlID) {
        M.Result = w->Perform(CN_MEASUREITEM, M.WParam, M.LParam);
        return;
      }
    }
  }
  DefaultHandler(M);
}

// WM_CTLCOLOR... and the scroll bars' WM_HSCROLL/WM_VSCROLL go back to the control they came from
// (CN_BASE + the message).
void TWinControl::ReflectToChild(TMessage& M) {
  if (TWinControl* c = FindControl(reinterpret_cast<HWND>(M.LParam))) {
    // The shift by CN_BASE keeps a message that comes back to its sender apart from the same
    // message sent by the sender's own children.
    M.Result = c->Perform(CN_BASE + M.Msg, M.WParam, M.LParam);
    return;
  }
  DefaultHandler(M);
}

void TWinControl::CMEnabledChanged(TMessage&) {
  // The window has its own enabled state, which decides whether it gets mouse and keyboard input.
  if (FHandle) EnableWindow(FHandle, FEnabled);
  Invalidate();
}

void TWinControl::CMColorChanged(TMessage&) {
  Invalidate();
  // Only children that follow the parent's colour take it over.
  NotifyControls(CM_PARENTCOLORCHANGED);
}

// Mirrors the children from left to right. In a client width of 300, a control at 10 with a width
// of 80 moves to 300 - 10 - 80 = 210. Left and right alignment change places, and so does a single
// horizontal anchor; with both or neither there is nothing to swap.
void TWinControl::FlipChildren(bool AllLevels) {
  if (FControls.empty()) return;
  const int W = ClientWidth();
  // Held back so that moving one child does not shift others that are still to be mirrored.
  // EnableAlign then places the aligned ones, and it is called when something throws too, as
  // alignment would otherwise stay off.
  DisableAlign();
  try {
    for (TControl* c : std::vector<TControl*>(FControls)) {
      if (c->FAlign == alLeft) c->FAlign = alRight;
      else if (c->FAlign == alRight) c->FAlign = alLeft;
      const bool left = c->FAnchors.Contains(akLeft), right = c->FAnchors.Contains(akRight);
      if (left != right) {
        TAnchors a = c->FAnchors;
        a.Exclude(left ? akLeft : akRight);
        a.Include(left ? akRight : akLeft);
        c->SetAnchors(a);
      }
      c->SetBounds(W - c->Left() - c->Width(), c->Top(), c->Width(), c->Height());
      if (AllLevels)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->FlipChildren(true);
    }
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// The window keeps its handle: only its reading-order styles follow the new mode.
void TWinControl::CMBiDiModeChanged(TMessage&) {
  if (FHandle) {
    constexpr DWORD bidiStyles = WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT;
    // The old reading-order bits are cleared before the new ones are added, so none is left over
    // from the former mode.
    DWORD ex = DWORD(GetWindowLongA(FHandle, GWL_EXSTYLE)) & ~bidiStyles;
    AddBiDiModeExStyle(ex);
    SetWindowLongA(FHandle, GWL_EXSTYLE, LONG(ex));
    Invalidate();
  }
  NotifyControls(CM_PARENTBIDIMODECHANGED);
}

// ---- TGraphicControl ----
TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  FCanvas = std::make_unique<TControlCanvas>();
  // The canvas makes a context on the parent's window when something draws outside of painting.
  FCanvas->SetControl(this);
}
TGraphicControl::~TGraphicControl() { FCanvas->FreeHandle(); }

void TGraphicControl::WndProc(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    // PaintControls passes its context in WParam, already moved and clipped to this control.
    // Without one there is nothing to paint on, as a window-less control cannot call BeginPaint.
    if (!M.WParam) return;
    TCanvasPaint Lent(*FCanvas, reinterpret_cast<HDC>(M.WParam));
    Paint();
    return;
  }
  TControl::WndProc(M);
}

// ---- TCustomControl ----
TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  FCanvas = std::make_unique<TControlCanvas>();
  // The canvas belongs to the control's own window here; a context taken for drawing outside of
  // painting is given back in the destructor.
  FCanvas->SetControl(this);
}
TCustomControl::~TCustomControl() { FCanvas->FreeHandle(); }

void TCustomControl::PaintWindow(HDC DC) {
  // Takes the place of the native painting: the canvas works on the given context while Paint
  // runs, and the caller then draws the window-less children over the result.
  TCanvasPaint Lent(*FCanvas, DC);
  Paint();
}
