#pragma once
// Forms and the application: TScrollingWinControl (scroll bars), TCustomForm/TForm,
// THintWindow, TApplication (the message loop, hints, exceptions) and TScreen.
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/controls.h"
#include "classlib/menus.h"

class TScrollingWinControl;

enum class TScrollBarKind { sbHorizontal, sbVertical };

// One scroll bar of a scrolling control: Range is the scrolled extent, Position the offset.
class TControlScrollBar : public TPersistent {
 public:
  TControlScrollBar(TScrollingWinControl* AControl, TScrollBarKind AKind) : FControl(AControl), FKind(AKind) {}
  int Position() const { return FPosition; }
  void SetPosition(int V);
  int Range() const { return FRange; }
  void SetRange(int V);
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  int Increment = 8;
  int Margin = 0;
  bool Tracking = false;
  bool IsScrollBarVisible() const;
  int ScrollPos() const { return FVisible ? FPosition : 0; }
  TScrollBarKind Kind() const { return FKind; }
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

 private:
  friend class TScrollingWinControl;
  int ControlSize() const;
  void Update(bool ControlBar);
  void ScrollMessage(UINT Code, int Pos);
  TScrollingWinControl* FControl;
  TScrollBarKind FKind;
  int FPosition = 0, FRange = 0;
  bool FVisible = true;
  int FCalcRange = 0;
  bool FUpdateNeeded = true;
};

class TScrollingWinControl : public TWinControl {
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool V);
  void ScrollInView(TControl* AControl);
  void UpdateScrollBars();
  void ScrollBy(int DeltaX, int DeltaY);

 protected:
  friend class TControlScrollBar;
  void WndProc(TMessage& Message) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AdjustClientRect(TRect& Rect) override;
  void CreateWnd() override;
  void CalcAutoRange();

  std::unique_ptr<TControlScrollBar> FHorzScrollBar, FVertScrollBar;
  bool FAutoScroll = true;
  bool FUpdatingScrollBars = false;
};

class TScrollBox : public TScrollingWinControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

// A frame: a container designed once and placed on forms. What it holds belongs to it, so two
// frames of one form may hold components of the same names; a layout nests the frame's
// components in its body, and reads them with the frame as their owner.
class TCustomFrame : public TScrollingWinControl {
 public:
  explicit TCustomFrame(TComponent* AOwner);
  // The frame's own components: those that are not controls first, then its controls.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
};

class TFrame : public TCustomFrame {
 public:
  using TCustomFrame::TCustomFrame;
};

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                       poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                       mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;
enum class TTileMode { tbHorizontal, tbVertical };
enum class TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem>;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TLayoutBindings;

class TCustomForm : public TScrollingWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  void Show();
  void Hide();
  void Close();
  bool CloseQuery();
  virtual int ShowModal();
  void Release();
  void SetFocus() override;
  void FocusControl(TWinControl* Control);
  bool SetFocusedControl(TWinControl* Control);
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  void ControlRemoving(TWinControl* Control);
  bool Active() const { return FActive; }
  void BringToFront();

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons V);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle V);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition V) { FPosition = V; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState V);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult V) { FModalResult = V; }
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* V);
  // The form's icon, shown in its caption and given to the window manager; an empty icon
  // shows the application's.
  TIcon* Icon() const { return FIcon.get(); }
  void SetIcon(TIcon* V) { FIcon->Assign(V); }
  bool AlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(bool V);
  uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(uint8_t V);
  TFormState FormState() const { return FFormState; }
  TCanvas* Canvas() const { return FCanvas.get(); }
  bool KeyPreview = false;
  int PixelsPerInch = 96;
  bool Scaled = true;
  bool Modal() const { return FFormState.Contains(TFormStateItem::fsModal); }
  bool DispatchMenuCommand(UINT Command);
  bool IsShortCut(WORD Key, TShiftState Shift);

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TKeyEvent OnShortCut;

  // Multiple-document forms (forms_mdi.cpp): an fsMDIForm hosts the fsMDIChild forms in its MDI
  // client window (ClientHandle), which fills what its aligned controls leave of the client area.
  // An fsMDIChild form is made inside the main form's client; the main form must be fsMDIForm.
  HWND ClientHandle() const { return FClientHandle; }
  int MDIChildCount() const;
  // the MDI children, front (active) first
  TCustomForm* MDIChildren(int I) const;
  TCustomForm* ActiveMDIChild() const;
  TMenuItem* WindowMenu() const { return FWindowMenu; }
  void SetWindowMenu(TMenuItem* V);
  TTileMode TileMode = TTileMode::tbHorizontal;
  void Cascade();
  void Tile();
  void Next();
  void Previous();
  void ArrangeIcons();
  void DefaultHandler(TMessage& Message) override;

  // Reads the layout stored for this form's class (see classlib/streaming.h), binds the
  // components to Bindings' fields and handlers, then runs OnCreate.
  void LoadLayout(const std::string& LayoutName, const TLayoutBindings& Bindings);
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

 protected:
  friend class TApplication;
  friend class TWinControl;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void PaintWindow(HDC DC) override;
  TBiDiMode InheritedBiDiMode() const override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoCreate();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();
  void UpdateShowing() override;
  void Loaded() override;
  void CenterOn(const TRect& Area);
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
  TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
  TFormStyle FFormStyle = TFormStyle::fsNormal;
  TPosition FPosition = TPosition::poDesigned;
  TWindowState FWindowState = TWindowState::wsNormal;
  TModalResult FModalResult = mrNone;
  TMainMenu* FMenu = nullptr;
  std::unique_ptr<TIcon> FIcon;
  void UpdateIcon();
  bool FAlphaBlend = false;
  uint8_t FAlphaBlendValue = 255;
  TFormState FFormState;
  bool FActive = false;
  bool FPlaced = false;
  std::unique_ptr<TControlCanvas> FCanvas;
  HWND FClientHandle = nullptr;
  TMenuItem* FWindowMenu = nullptr;
  void CreateMDIClient();
  void MDIParams(TCreateParams& Params);
  // An active MDI child shows its menu's items in the main form's menu line (merged by
  // GroupIndex); an inactive one takes them out again.
  void MergeMenu(bool MergeState);
  std::vector<TCustomForm*> MDIChildList() const;

 private:
  // WndProc's handlers; those answering bool say whether the message is done.
  void WMMDIActivate(TMessage& Message);
  void WMNcDestroy();
  void WMActivate(TMessage& Message);
  bool FocusActiveControl();
  void CMFocusStranded();
  bool CMDialogKey(TMessage& Message);
  bool WMSysCommandToApplication(TMessage& Message);
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A small window showing a hint near the mouse.
class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData);
  virtual void ActivateHint(TRect Rect, const std::string& AHint);
  void ReleaseHandle();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
};
using THintWindowClass = std::function<THintWindow*(TComponent* Owner)>;

struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;
  TPoint CursorPos;
  int ReshowTimeout = 0;
  int HideTimeout = 0;
  std::string HintStr;
  void* HintData = nullptr;
};
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
// A hook on the application window: a method of an object, or a plain function. Two hooks are the
// same hook when they name the same method of the same object (or the same function), so that
// UnhookMainWindow takes back exactly the hook it is given.
class TWindowHook {
 public:
  TWindowHook() = default;
  TWindowHook(bool (*Function)(TMessage& Message)) : FCall(Function) { StoreCode(Function); }
  template <class T>
  TWindowHook(T* Object, bool (T::*Method)(TMessage& Message))
      : FCall([Object, Method](TMessage& M) { return (Object->*Method)(M); }), FObject(Object) {
    StoreCode(Method);
  }
  // True: the message is handled and the application's own handling is skipped.
  bool operator()(TMessage& Message) const { return FCall(Message); }
  bool operator==(const TWindowHook& Other) const { return FObject == Other.FObject && FCode == Other.FCode; }
  explicit operator bool() const { return bool(FCall); }

 private:
  template <class P>
  void StoreCode(P Code) {
    static_assert(sizeof(P) <= sizeof(FCode), "a method pointer larger than expected");
    std::memcpy(FCode.data(), &Code, sizeof(P));
  }
  std::function<bool(TMessage&)> FCall;
  const void* FObject = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> FCode{};
};

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    if (!FMainForm) FMainForm = Reference;
  }
  void Run();
  void ProcessMessages();
  void HandleMessage();
  bool ProcessMessage(MSG& Msg);
  void Terminate();
  bool Terminated() const { return FTerminated; }
  void HandleException(TObject* Sender, const std::exception& E);
  void ShowException(const std::exception& E);
  int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);
  void Minimize();
  void Restore();
  void BringToFront();
  HWND Handle();
  bool Active() const { return FActive; }
  // The window a box, dialog or progress window opened now belongs to: the window the user last
  // pressed a key or a mouse button in, while it is shown (a window the program opened by itself
  // meanwhile, a progress window say, does not take its place); otherwise the active window, and
  // the main form when none is active.
  HWND DialogOwner() const;
  // The program took the user to Window to ask about it (a window brought forward before its
  // question): what opens now belongs to it, as after a press in it.
  void SetUserWindow(HWND Window) { FUserWindow = Window; }

  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* F) { FMainForm = F; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& V);
  // Hooks see the application window's messages first, in the order they were added.
  void HookMainWindow(const TWindowHook& Hook);
  void UnhookMainWindow(const TWindowHook& Hook);

  // The reading order of the forms that follow the application (ParentBiDiMode).
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode V);

  // hints
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool V);
  int HintPause = 500, HintShortPause = 50, HintHidePause = 2500;
  TColor HintColor = clInfoBk;
  THintWindowClass HintWindowClass;
  TShowHintEvent OnShowHint;
  void ActivateHint(const TPoint& CursorPos);
  void CancelHint();
  void HideHint();
  THintWindow* CurrentHintWindow() const { return FHintWindow; }
  const std::string& Hint() const { return FHint; }
  // A control being freed: the application forgets it as the control under the mouse and as the
  // control whose hint is pending.
  void ControlDestroyed(TControl* C);

  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  TNotifyEvent OnIdle, OnActivate, OnDeactivate, OnHint;

 private:
  friend class TCustomForm;
  void Idle();
  void MouseTracking(const MSG& Msg);
  void HintTimerExpired();
  void DoActivate(bool Active);
  static LRESULT AppWndProc(HWND h, UINT m, WPARAM w, LPARAM l);
  bool RunHooks(TMessage& Message);
  void WndProc(TMessage& Message);
  void ShowApplicationWindow(bool Show);

  TCustomForm* FMainForm = nullptr;
  std::string FTitle;
  bool FTerminated = false;
  bool FActive = false;
  HWND FHandle = nullptr;
  HWND FUserWindow = nullptr;  // the top-level window of the last key or button press
  std::vector<TWindowHook> FHooks;
  bool FShowHint = true;
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
  TControl* FMouseControl = nullptr;
  TControl* FHintControl = nullptr;
  THintWindow* FHintWindow = nullptr;
  bool FHintActive = false;
  std::string FHint;
  int FHintTimer = 0;  // 0 none, 1 waiting to show, 2 waiting to hide
};

// The thread's visible, enabled windows are disabled while a modal window or box runs;
// EnableTaskWindows gives back those that still exist.
std::vector<HWND> DisableTaskWindows();
void EnableTaskWindows(const std::vector<HWND>& Windows);

// A box or common dialog running for as long as it lives: every other window of the program
// takes no input meanwhile; afterwards they take it again and the window that was active is
// active once more.
class TTaskModal {
public:
  TTaskModal();
  ~TTaskModal();
  TTaskModal(const TTaskModal&) = delete;
  TTaskModal& operator=(const TTaskModal&) = delete;

private:
  HWND FActive;
  std::vector<HWND> FDisabled;
};

enum class TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

// One monitor of the desktop; its rectangles are read when asked, so they follow changes.
class TMonitor {
 public:
  TMonitor(HMONITOR Handle, int Num) : FHandle(Handle), FNum(Num) {}
  HMONITOR Handle() const { return FHandle; }
  int MonitorNum() const { return FNum; }
  TRect BoundsRect() const;
  TRect WorkareaRect() const;
  int Left() const { return BoundsRect().Left; }
  int Top() const { return BoundsRect().Top; }
  int Width() const { return BoundsRect().Width(); }
  int Height() const { return BoundsRect().Height(); }
  bool Primary() const;

 private:
  friend class TScreen;
  HMONITOR FHandle;
  int FNum;
};

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;
  int FormCount() const { return int(FForms.size()); }
  TCustomForm* Forms(int I) const { return FForms[size_t(I)]; }
  int CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(int I) const { return Forms(I); }
  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  // the whole desktop, every monitor
  TRect DesktopRect() const;
  int DesktopLeft() const { return DesktopRect().Left; }
  int DesktopTop() const { return DesktopRect().Top; }
  int DesktopWidth() const { return DesktopRect().Width(); }
  int DesktopHeight() const { return DesktopRect().Height(); }
  // the monitors as the display has them now
  int MonitorCount() const;
  TMonitor* Monitors(int I) const;
  TMonitor* PrimaryMonitor() const;
  TMonitor* MonitorFromPoint(const TPoint& P, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest) const;
  TMonitor* MonitorFromRect(const TRect& R, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest) const;
  TMonitor* MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest) const;
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);
  // The cursor for Index: one the program registered, else the standard one.
  HCURSOR Cursors(TCursor Index) const;
  // Registers Handle for Index (the screen owns it from then on and destroys the one it
  // replaces); null brings the standard cursor back.
  void SetCursors(TCursor Index, HCURSOR Handle);
  TFont* HintFont() const { return FHintFont.get(); }
  TFont* MenuFont() const { return FMenuFont.get(); }
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;
  int PixelsPerInch = 96;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* F);
  void RemoveForm(TCustomForm* F);
  void ReadMonitors() const;
  TMonitor* FindMonitor(HMONITOR H) const;
  std::vector<TCustomForm*> FForms;
  mutable std::vector<std::unique_ptr<TMonitor>> FMonitors;
  TCursor FCursor = crDefault;
  std::map<TCursor, HCURSOR> FCustomCursors;
  std::unique_ptr<TFont> FHintFont, FMenuFont;
};

extern TApplication* Application;
extern TScreen* Screen;
// Creates Application and Screen when absent (tests and the program's start-up call it).
void InitApplication();
// Frees Application (and every form it owns) and Screen.
void DoneApplication();
