#pragma once
// The control classes: TControl (window-less or not), TWinControl (owns a window),
// TGraphicControl (painted by its parent) and TCustomControl (a window with a canvas).
// Messages reach a control through its WindowProc, which starts as WndProc and may be
// replaced to subclass it; Perform delivers a message to any control, windowed or not.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/persistent.h"
#include "classlib/typinfo.h"
#include "platform/user/user.h"

// ---- class-library messages ----
constexpr UINT CM_BASE = 0xB000;
constexpr UINT
  CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_GOTFOCUS = CM_BASE + 2,
  CM_LOSTFOCUS = CM_BASE + 3, CM_CANCELMODE = CM_BASE + 4, CM_DIALOGKEY = CM_BASE + 5,
  CM_DIALOGCHAR = CM_BASE + 6, CM_FOCUSCHANGED = CM_BASE + 7, CM_PARENTFONTCHANGED = CM_BASE + 8,
  CM_PARENTCOLORCHANGED = CM_BASE + 9, CM_HITTEST = CM_BASE + 10, CM_VISIBLECHANGED = CM_BASE + 11,
  CM_ENABLEDCHANGED = CM_BASE + 12, CM_COLORCHANGED = CM_BASE + 13, CM_FONTCHANGED = CM_BASE + 14,
  CM_CURSORCHANGED = CM_BASE + 15, CM_CTL3DCHANGED = CM_BASE + 16, CM_PARENTCTL3DCHANGED = CM_BASE + 17,
  CM_TEXTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
  CM_MENUCHANGED = CM_BASE + 21, CM_APPKEYDOWN = CM_BASE + 22, CM_APPSYSCOMMAND = CM_BASE + 23,
  CM_BUTTONPRESSED = CM_BASE + 24, CM_SHOWINGCHANGED = CM_BASE + 25, CM_ENTER = CM_BASE + 26,
  CM_EXIT = CM_BASE + 27, CM_DESIGNHITTEST = CM_BASE + 28, CM_ICONCHANGED = CM_BASE + 29,
  CM_WANTSPECIALKEY = CM_BASE + 30, CM_INVOKEHELP = CM_BASE + 31, CM_WINDOWHOOK = CM_BASE + 32,
  CM_RELEASE = CM_BASE + 33, CM_SHOWHINTCHANGED = CM_BASE + 34, CM_PARENTSHOWHINTCHANGED = CM_BASE + 35,
  CM_SYSCOLORCHANGE = CM_BASE + 36, CM_WININICHANGE = CM_BASE + 37, CM_FONTCHANGE = CM_BASE + 38,
  CM_TIMECHANGE = CM_BASE + 39, CM_TABSTOPCHANGED = CM_BASE + 40, CM_UIACTIVATE = CM_BASE + 41,
  CM_UIDEACTIVATE = CM_BASE + 42, CM_DOCWINDOWACTIVATE = CM_BASE + 43, CM_CONTROLLISTCHANGE = CM_BASE + 44,
  CM_GETDATALINK = CM_BASE + 45, CM_CHILDKEY = CM_BASE + 46, CM_DRAG = CM_BASE + 47,
  CM_HINTSHOW = CM_BASE + 48, CM_DIALOGHANDLE = CM_BASE + 49, CM_ISTOOLCONTROL = CM_BASE + 50,
  CM_RECREATEWND = CM_BASE + 51, CM_INVALIDATE = CM_BASE + 52, CM_SYSFONTCHANGED = CM_BASE + 53,
  CM_CONTROLCHANGE = CM_BASE + 54, CM_CHANGED = CM_BASE + 55, CM_DOCKCLIENT = CM_BASE + 56,
  CM_UNDOCKCLIENT = CM_BASE + 57, CM_FLOAT = CM_BASE + 58, CM_BORDERCHANGED = CM_BASE + 59,
  CM_BIDIMODECHANGED = CM_BASE + 60, CM_PARENTBIDIMODECHANGED = CM_BASE + 61,
  CM_ALLCHILDRENFLIPPED = CM_BASE + 62, CM_ACTIONUPDATE = CM_BASE + 63, CM_ACTIONEXECUTE = CM_BASE + 64,
  CM_HINTSHOWPAUSE = CM_BASE + 65, CM_DOCKNOTIFICATION = CM_BASE + 66, CM_MOUSEWHEEL = CM_BASE + 67,
  CM_ISSHORTCUT = CM_BASE + 68, CM_INVALIDATEDOCKHOST = CM_BASE + 69,
  // Posted to a form when a control of it lost the keyboard to no window (it greyed, hid or its
  // window was destroyed).
  CM_FOCUSSTRANDED = CM_BASE + 70,
  CN_BASE = 0xBC00, CN_DRAWITEM = CN_BASE + WM_DRAWITEM, CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM,
  CN_NOTIFY = CN_BASE + WM_NOTIFY, CN_KEYDOWN = CN_BASE + WM_KEYDOWN, CN_KEYUP = CN_BASE + WM_KEYUP,
  CN_CHAR = CN_BASE + WM_CHAR, CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN, CN_SYSCHAR = CN_BASE + WM_SYSCHAR,
  CN_COMMAND = CN_BASE + WM_COMMAND, CN_HSCROLL = CN_BASE + WM_HSCROLL, CN_VSCROLL = CN_BASE + WM_VSCROLL,
  CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC, CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT,
  CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN, CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;

ORVALIN_EXCEPTION(EOutOfResources, Exception);

// A message as the class library hands it around.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};
using TWndMethod = std::function<void(TMessage&)>;

// ---- enumerations and sets ----
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
constexpr TAlign alNone = TAlign::alNone, alTop = TAlign::alTop, alBottom = TAlign::alBottom,
                 alLeft = TAlign::alLeft, alRight = TAlign::alRight, alClient = TAlign::alClient,
                 alCustom = TAlign::alCustom;
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
constexpr TAnchorKind akLeft = TAnchorKind::akLeft, akTop = TAnchorKind::akTop, akRight = TAnchorKind::akRight,
                      akBottom = TAnchorKind::akBottom;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
constexpr TMouseButton mbLeft = TMouseButton::mbLeft, mbRight = TMouseButton::mbRight,
                       mbMiddle = TMouseButton::mbMiddle;
enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
constexpr TShiftStateItem ssShift = TShiftStateItem::ssShift, ssAlt = TShiftStateItem::ssAlt,
                          ssCtrl = TShiftStateItem::ssCtrl, ssLeft = TShiftStateItem::ssLeft,
                          ssRight = TShiftStateItem::ssRight, ssMiddle = TShiftStateItem::ssMiddle,
                          ssDouble = TShiftStateItem::ssDouble;
enum class TControlStateItem {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
  csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateItem>;
constexpr TControlStateItem csLButtonDown = TControlStateItem::csLButtonDown,
                            csClicked = TControlStateItem::csClicked,
                            csReadingState = TControlStateItem::csReadingState,
                            csAlignmentNeeded = TControlStateItem::csAlignmentNeeded,
                            csFocusing = TControlStateItem::csFocusing, csCreating = TControlStateItem::csCreating,
                            csPaintCopy = TControlStateItem::csPaintCopy,
                            csCustomPaint = TControlStateItem::csCustomPaint,
                            csDestroyingHandle = TControlStateItem::csDestroyingHandle;
enum class TControlStyleItem {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
  csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
  csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground
};
using TControlStyle = TSet<TControlStyleItem>;
constexpr TControlStyleItem csAcceptsControls = TControlStyleItem::csAcceptsControls,
                            csCaptureMouse = TControlStyleItem::csCaptureMouse,
                            csClickEvents = TControlStyleItem::csClickEvents, csFramed = TControlStyleItem::csFramed,
                            csSetCaption = TControlStyleItem::csSetCaption, csOpaque = TControlStyleItem::csOpaque,
                            csDoubleClicks = TControlStyleItem::csDoubleClicks,
                            csFixedWidth = TControlStyleItem::csFixedWidth,
                            csFixedHeight = TControlStyleItem::csFixedHeight,
                            csNoDesignVisible = TControlStyleItem::csNoDesignVisible,
                            csReplicatable = TControlStyleItem::csReplicatable,
                            csNoStdEvents = TControlStyleItem::csNoStdEvents,
                            csParentBackground = TControlStyleItem::csParentBackground;
// How a control reads and lays out its texts. Only a right-to-left locale (SysLocale.MiddleEast)
// lets a mode other than bdLeftToRight change anything: bdRightToLeft mirrors the alignment and
// reads right to left with the scroll bar at the left, bdRightToLeftNoAlign keeps the alignment,
// bdRightToLeftReadingOnly only reads right to left.
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TFormBorderStyle = TBorderStyle;

// Cursors: negative numbers like the class library's crXXX constants.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;
// "crHourGlass" <-> crHourGlass ...; unknown ones fail.
bool CursorToIdent(int Cursor, std::string& Ident);
bool IdentToCursor(const std::string& Ident, int& Cursor);
void GetCursorValues(const std::function<void(const std::string&)>& Proc);
// The cursor shown for Cursor: the one registered in Screen->Cursors, else the standard one.
HCURSOR CursorHandle(TCursor Cursor);
// The system cursor that stands for a standard crXXX number (the arrow for other numbers).
HCURSOR StandardCursorHandle(TCursor Cursor);

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

TShiftState KeysToShiftState(WORD Keys);
TShiftState KeyDataToShiftState(LPARAM KeyData);
TShiftState CurrentShiftState();

class TControl;
class TWinControl;
class TPopupMenu;
class TCustomForm;

// Smallest and largest sizes a control may take (0 = no limit).
class TSizeConstraints : public TPersistent {
 public:
  explicit TSizeConstraints(TControl* AControl) : FControl(AControl) {}
  int MaxHeight() const { return FMaxHeight; }
  int MaxWidth() const { return FMaxWidth; }
  int MinHeight() const { return FMinHeight; }
  int MinWidth() const { return FMinWidth; }
  void SetMaxHeight(int V);
  void SetMaxWidth(int V);
  void SetMinHeight(int V);
  void SetMinWidth(int V);
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;
  std::function<void(TObject*)> OnChange;

 private:
  void Changed();
  TControl* FControl;
  int FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// A canvas that paints on a control (its client area; a graphic control's rectangle on its parent).
class TControlCanvas : public TCanvas {
 public:
  ~TControlCanvas() override;
  TControl* Control() const { return FControl; }
  void SetControl(TControl* AControl);
  void FreeHandle();
  void UpdateTextFlags() {}

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl = nullptr;
  HDC FDeviceContext = nullptr;
  HWND FWindowHandle = nullptr;
};

// Lends a control's canvas a DC for one paint: locked meanwhile, and given back even when the
// painting throws.
class TCanvasPaint {
 public:
  TCanvasPaint(TControlCanvas& Canvas, HDC DC) : FCanvas(Canvas) {
    FCanvas.Lock();
    FCanvas.SetHandle(DC);
  }
  ~TCanvasPaint() {
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
  }
  TCanvasPaint(const TCanvasPaint&) = delete;
  TCanvasPaint& operator=(const TCanvasPaint&) = delete;

 private:
  TControlCanvas& FCanvas;
};

// What is being docked: the control and the rectangle (screen) it is to take.
class TDragDockObject {
 public:
  explicit TDragDockObject(TControl* AControl) : Control(AControl) {}
  TControl* Control;
  TRect DockRect;
};

// CM_DOCKCLIENT's LParam: the control being docked and where it was dropped (screen).
struct TCMDockClient {
  TDragDockObject* DockSource = nullptr;
  TPoint MousePos;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // message plumbing
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

  // tree and geometry
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  TCustomForm* GetParentForm() const;
  // Docking without a drag: the control is offered to NewDockSite (a window control with
  // DockSite set) as CM_DOCKCLIENT; false when the site takes no dock clients.
  bool ManualDock(TWinControl* NewDockSite);
  // Puts the control on NewDockSite (DoAddDockClient) and remembers it as its host.
  void Dock(TWinControl* NewDockSite, const TRect& ARect);
  TWinControl* HostDockSite() const { return FHostDockSite; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().Width(); }
  int ClientHeight() { return ClientRect().Height(); }
  void SetClientWidth(int V);
  void SetClientHeight(int V);
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(const TPoint& P);
  TPoint ScreenToClient(const TPoint& P);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign V);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors V);
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  void SetConstraints(TSizeConstraints* V) { FConstraints->Assign(V); }
  void BringToFront();
  void SendToBack();

  // state
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool V);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool V);
  virtual bool IsEnabledChain() const;
  TColor Color() const { return FColor; }
  void SetColor(TColor V);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool V);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* V) { FFont->Assign(V); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool V);
  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& V) { SetText(V); }
  virtual std::string GetText() const { return FText; }
  virtual void SetText(const std::string& V);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& V) { FHint = V; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool V);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool V);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState V) { FControlState = V; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle V) { FControlStyle = V; }
  // BiDiMode follows the parent (a form: the application) while ParentBiDiMode holds; setting it
  // clears ParentBiDiMode. A change reaches the control as CM_BIDIMODECHANGED and its children as
  // CM_PARENTBIDIMODECHANGED.
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V);
  bool ParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool V);
  virtual bool UseRightToLeftAlignment() const;
  bool UseRightToLeftReading() const;
  bool UseRightToLeftScrollBar() const;
  bool IsRightToLeft() const;
  // DrawText flags for this control: the horizontal alignment mirrored (left and right exchanged,
  // centre kept) with right-to-left alignment, DT_RTLREADING added with right-to-left reading.
  UINT DrawTextBiDiModeFlags(UINT Flags) const;
  // DT_RTLREADING with right-to-left reading, else 0.
  UINT DrawTextBiDiModeFlagsReadingOnly() const;
  // The extended window styles of this control's reading order: WS_EX_RTLREADING,
  // WS_EX_LEFTSCROLLBAR and, for right-to-left alignment, WS_EX_RIGHT.
  void AddBiDiModeExStyle(DWORD& ExStyle) const;

  // painting
  virtual void Invalidate();
  virtual void Repaint();
  virtual void Update();
  void Refresh() { Repaint(); }
  virtual bool HasParent() const override { return FParent != nullptr; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

  // events
  TNotifyEvent OnClick, OnDblClick, OnResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter, OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
  TCanResizeEvent OnCanResize;
  TContextPopupEvent OnContextPopup;

  virtual void Click();
  virtual void DblClick();
  bool MouseCapture() const;
  void SetMouseCapture(bool V);
  // hit testing inside the parent (window-less controls)
  virtual bool HitTest(int X, int Y) const { return true; }

  void Loaded() override;
  // Sends a message to this control and every control it contains.
  virtual void Broadcast(TMessage& Message) { WindowProc(Message); }

 protected:
  friend class TWinControl;
  friend class TScrollingWinControl;
  friend class TCustomForm;
  virtual void ChangeScale(int M, int D) {}
  virtual void Resize();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void VisibleChanging() {}
  virtual void RequestAlign();
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight) { return true; }
  void ConstrainSize(int& W, int& H);
  virtual void UpdateBoundsRect(const TRect& R);
  virtual void Paint() {}
  virtual void InvalidateControl(bool IsVisible, bool IsOpaque);
  void ParentChanged();
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void FontChanged();
  void Changed() { Perform(CM_CHANGED, 0, LPARAM(this)); }
  // the mouse handlers
  void WMMouseButton(TMessage& M, TMouseButton B, bool Down, bool Dbl);
  void WMMouseMove(TMessage& M);
  void CMMouseWheel(TMessage& M);
  void WMRButtonUp(TMessage& M);
  void WMCancelMode();
  void CMMouseEnterLeave(bool Inside);
  void CMParentFontChanged();
  void CMParentColorChanged();
  void CMParentBiDiModeChanged();
  // Where a control that follows its parent takes its mode from (a form: the application).
  virtual TBiDiMode InheritedBiDiMode() const;
  // Stores an inherited mode: ParentBiDiMode stays, CM_BIDIMODECHANGED when it changed.
  void TakeBiDiMode(TBiDiMode V);

  TWinControl* FParent = nullptr;
  TWinControl* FHostDockSite = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  std::unique_ptr<TSizeConstraints> FConstraints;
  bool FVisible = true, FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  std::string FText, FHint;
  bool FShowHint = false, FParentShowHint = true;
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
  bool FParentBiDiMode = true;
  TPopupMenu* FPopupMenu = nullptr;
  TCursor FCursor = crDefault;
  TControlState FControlState;
  TControlStyle FControlStyle;
  TRect FAnchorRules;        // distances kept for anchors (right/bottom), relative to the parent
  bool FAnchorsSet = false;
  int FAnchorParentW = 0, FAnchorParentH = 0;
  bool FMouseInside = false;
};

// The control that receives mouse input while a button is held (window-less ones included).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSA WindowClass;
  std::string WinClassName;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  void DestroyHandle();
  void RecreateWnd();
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND V);

  int ControlCount() const { return int(FControls.size()); }
  TControl* Controls(int I) const { return FControls[size_t(I)]; }
  const std::vector<TControl*>& ControlList() const { return FControls; }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control) const;
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
  TControl* FindChildControl(const std::string& ControlName);
  void Broadcast(TMessage& Message) override;
  void NotifyControls(UINT Msg);
  // Other controls may be docked here (TControl::ManualDock).
  bool DockSite() const { return FDockSite; }
  void SetDockSite(bool V) { FDockSite = V; }
  // A docked client joins the site: by default it becomes a child placed at ARect (client
  // coordinates of the site).
  virtual void DoAddDockClient(TControl* Client, const TRect& ARect);

  bool Showing() const { return FShowing; }
  bool Focused() const;
  virtual bool CanFocus() const;
  virtual void SetFocus();
  int TabOrder() const;
  void SetTabOrder(int V);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool V);
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int V);
  bool DoubleBuffered = false;
  bool ParentBackground = true;

  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // Mirrors the children left to right: each takes the mirrored place in the client area,
  // alLeft and alRight exchange, and so do the left and right anchors; with AllLevels the
  // children of windowed children too.
  void FlipChildren(bool AllLevels);
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  void Realign();
  void Invalidate() override;
  void Repaint() override;
  void Update() override;
  void PaintTo(HDC DC, int X, int Y);
  void SetChildOrder(TComponent* Child, int Order);
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  void SetVisible(bool V) override;
  void SetText(const std::string& V) override;
  std::string GetText() const override;

  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void MainWndProc(TMessage& Message);
  void WndProc(TMessage& Message) override;
  // Binds the window being created for this control (first message of the new window).
  LRESULT AttachCreatedWindow(HWND Handle, UINT Msg, WPARAM WParam, LPARAM LParam);
  void DefaultHandler(TMessage& Message) override;

 protected:
  friend class TControl;
  friend class TCustomForm;
  friend class TScrollingWinControl;
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void CreateHandle();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect);
  virtual void PaintWindow(HDC DC);
  // For controls over a native control that tracks the mouse itself: a mouse message goes to the
  // native control first, then through this class's own handling for the events, and the native
  // control's result stands. True when Message was such a message and is done.
  bool RouteMouseToNativeControl(TMessage& Message);
  void PaintHandler(TMessage& Message);
  void PaintControls(HDC DC, TControl* First);
  virtual void DoEnter();
  virtual void DoExit();
  virtual bool DoKeyDown(WORD& Key, TShiftState Shift);
  virtual bool DoKeyUp(WORD& Key, TShiftState Shift);
  virtual bool DoKeyPress(char32_t& Key);
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void UpdateShowing();
  virtual bool WantsKey(WORD Key) { return false; }
  void UpdateControlState();
  void InvalidateControlArea(TControl* Control, bool Erase);
  virtual void ControlsAligned() {}
  void AlignControl(TControl* AControl);
  void ShowControl(TControl* AControl);
  void FontChanged() override;
  void ParentFontChanged() override;
  void ParentColorChanged() override;

  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  WNDPROC FObjectInstance = nullptr;
  WNDPROC FDefWndProc = nullptr;
  std::vector<TControl*> FControls;     // all children, z-order back to front
  bool FDockSite = false;
  std::vector<TWinControl*> FTabList;   // windowed children in tab order
  bool FShowing = false;
  bool FTabStop = false;
  int FBorderWidth = 0;
  int FAlignLevel = 0;
  bool FRealigning = false;
  TRect FClientCache;

 private:
  // WndProc's handlers, one per message (or family of messages).
  void CMDockClient(TMessage& Message);
  void WMPrintClient(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMMouseWheel(TMessage& Message);
  void WMMouse(TMessage& Message);
  void WMContextMenu(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void WMCommand(TMessage& Message);
  void WMNotify(TMessage& Message);
  void WMDrawItem(TMessage& Message);
  void WMMeasureItem(TMessage& Message);
  void ReflectToChild(TMessage& Message);
  void CMEnabledChanged(TMessage& Message);
  void CMColorChanged(TMessage& Message);
  void CMBiDiModeChanged(TMessage& Message);
};

// A window-less control painted on its parent's surface.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  friend class TWinControl;
  void WndProc(TMessage& Message) override;
  void Paint() override {}

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A window that paints itself through a canvas.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  void PaintWindow(HDC DC) override;
  void Paint() override {}

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// The class library's subclassing stub: a window procedure value that calls a method.
WNDPROC MakeObjectInstance(TWndMethod Method);
void FreeObjectInstance(WNDPROC Instance);

// The control that owns a window handle created by the class library, or null.
TWinControl* FindControl(HWND Handle);
// The control under a screen point (window-less controls included when AllowDisabled...).
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
TCustomForm* GetParentForm(TControl* Control);

// Where exceptions escaping a window procedure go (the application shows them).
extern std::function<void(TObject* Sender, const std::exception& E)> ControlsHandleException;

// Registers the published properties of the visual classes for streaming and scripting.
void RegisterVisualClasses();
