#include "platform/display/x11_display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/x11_broken_connection.h"
#include "platform/display/x11_property.h"

// Xlib defines names that clash with ours once its headers are in; keep them apart.
#undef None
static constexpr unsigned long XNone = 0L;

struct TX11Display::TImpl {
  Display* Dpy = nullptr;
  TX11Display* Self = nullptr;
  // The serial of the next request when the connection was last flushed: an idle loop flushes
  // only when a request was made since.
  unsigned long FlushedAt = 0;
  int Screen = 0;
  ::Window Root = 0;
  Visual* Vis = nullptr;
  int Depth = 24;
  // a 32-bit visual with alpha, for layered windows while a compositing manager runs
  Visual* ArgbVis = nullptr;
  Colormap ArgbMap = 0;
  bool Composited = false;
  XIM Im = nullptr;
  ::Window Helper = 0;  // owns the clipboard
  Atom WmProtocols, WmDeleteWindow, NetWmName, Utf8String, Clipboard, Targets, MotifHints, NetWmWindowType,
      NetWmTypeNormal, NetWmTypeDialog, NetWmState, NetWmStateAbove, NetWorkArea, PropTransfer, NetWmTypeMenu, WmState,
      WmChangeState, NetWmStateHidden, NetWmStateMaxVert, NetWmStateMaxHorz, NetSupported, NetWmMoveResize, NetWmPid,
      ComeForward, NetActiveWindow, NetWmStateModal, NetWmIconGeometry;
  struct TWin {
    ::Window X = 0;
    XIC Ic = nullptr;    // made when the window first has the keyboard
    long EventMask = 0;  // the events asked for the X window
    GC Gc = nullptr;
    bool Popup = false;
    bool Mapped = false;
    bool Argb = false;  // shows per-pixel alpha
    RECT Requested{0, 0, 0, 0};
    RECT LastFromServer{0, 0, 0, 0};
    // the window manager's side: what it shows (or what we last asked of it), and whether the
    // server has the window mapped; a request of ours stays pending until the manager's
    // properties agree with it, so that an unrelated property change does not undo it
    bool WmIconic = false, WmMaximized = false;
    bool IconicPending = false, MaxPending = false;
    bool XMapped = false;
    bool AwaitingMap = false;  // shown by the program, not yet mapped by the server
    bool Modal = false;        // mapped last with _NET_WM_STATE_MODAL
    // the window's X parent: the root, or the frame a reparenting manager put it in
    ::Window Parent = 0;
  };
  std::map<HWND, TWin> Wins;
  std::map<::Window, HWND> ByX;
  std::map<uintptr_t, Cursor> Cursors;
  std::string ClipText;
  bool OwnClipboard = false;
  bool HasShape = false;
  bool HasRandr = false;
  int RandrEvent = 0;
  std::vector<TMonitorDesc> MonitorCache;  // empty: read again
  std::vector<::Window> Stacking;          // last order given to the server, front first
  int MoveResizeSupported = -1;            // the manager announces _NET_WM_MOVERESIZE; -1: read again
  ::Window Outline = 0;                    // the drag outline, made when first needed

  // The server went away (the connection broke): Xlib answers nothing any more, and the program
  // is told once that its desktop is gone.
  bool Gone = false, GoneTold = false;
  // Errors the server reported, taken from the error handler's queue and dealt with here: a
  // request on a window another client destroyed closes that window as the window manager's
  // close does; anything else is written to standard error and the program goes on.
  void TakeErrors();
  // Another client destroyed the X window of a top-level window (DestroyNotify, or an error that
  // names it): the window gets an X window again, and a shown one is asked to close.
  void LostWindow(::Window x);
  int ErrorsLogged = 0;
  // X windows of the program that another client destroyed: errors of requests still on their
  // way to them say nothing new
  std::vector<::Window> LostX;
  static void OnGone(Display* D, void* Self) {
    static_cast<TImpl*>(Self)->Gone = true;
    LeaveBrokenConnectionState(D);
  }

  bool ImOpened = false;
  // Opening the input method reads the locale's compose tables, which costs a start-up dearly:
  // it and a window's input context wait until the window first has the keyboard.
  void EnsureIc(TWin& win);
  void CreateX(HWND Top, TWin& win);
  // Tells the window manager that the program chose the window's place (r's top left), so that
  // it maps the window there instead of placing it by its own rule.
  void PlaceHints(TWin& win, const RECT& r);
  void DestroyX(TWin& win);
  void Restack();
  void ReadMonitors();
  RECT DesktopWorkArea();
  // Reads what the window manager did to a top-level window (WM_STATE, _NET_WM_STATE and
  // whether it unmapped it) and hands the changes to the window as system commands.
  void FollowWmState(HWND h);
  // The steps of reading the server's events (ProcessEvents).
  using TPlacements = std::vector<std::pair<HWND, RECT>>;
  bool ScreenEvent(XEvent& e);
  void WindowEvent(XEvent& e, TPlacements& placed);
  void OnConfigure(HWND h, const XConfigureEvent& c, TPlacements& placed);
  void OnFocusIn(HWND h, const XFocusChangeEvent& f);
  void OnFocusOut(HWND h, const XFocusChangeEvent& f);
  void OnKey(HWND h, XKeyEvent& k);
  void AnswerSelectionRequest(const XSelectionRequestEvent& rq);
  bool ReadAtoms(::Window x, Atom prop, std::vector<Atom>* out);
  void SendNetWmState(TWin& win, bool add, Atom a, Atom b);
  bool WmSupportsMoveResize();
  // Without a window manager nobody gives the keyboard to a window (it follows the pointer): the
  // program gives it to its active window itself, as the ICCCM lets a client do then.
  bool WmRuns();
  // A second start asked the program forward: its front window comes back and takes the
  // keyboard; a window manager is asked to activate it (it may refuse a plain raise).
  void ComeForwardAsked();
  // Events read already, or data waiting on the connection and events among it. The connection
  // is read only when it has data: an idle program makes no empty reads.
  bool EventsWaiting();
  void TakeKeyboard(HWND h);
  // The serial of the program's last request to move the keyboard. Focus events the server made
  // before that request describe a focus the request replaced: following one would move the
  // keyboard back, and the events of that move would be out of date in turn, so that two windows
  // would trade the keyboard without end.
  unsigned long KeyboardAskedAt = 0;
  bool Outdated(const XFocusChangeEvent& f) const { return f.serial < KeyboardAskedAt; }
  // The program's X window that has the keyboard, as the focus events say (0: another client's).
  ::Window KeyboardAt = 0;
  // A window shown while the window it belongs to is disabled is modal to it (a message box, a
  // dialog): the window manager is told, so that it keeps the window above that one and gives
  // it the keyboard when that one is clicked.
  bool ShownModal(HWND Top);

  HWND Find(::Window x) {
    auto it = ByX.find(x);
    return it == ByX.end() ? nullptr : it->second;
  }
};

namespace {
// The client message by which a second start of the program asks the running one forward.
constexpr const char* kComeForwardAtom = "_ORVALIN_COME_FORWARD";
constexpr const char* kResClass = "Orvalin";

UINT KeysymToVk(KeySym ks) {
  if (ks >= XK_a && ks <= XK_z) return UINT('A' + (ks - XK_a));
  if (ks >= XK_A && ks <= XK_Z) return UINT('A' + (ks - XK_A));
  if (ks >= XK_0 && ks <= XK_9) return UINT('0' + (ks - XK_0));
  if (ks >= XK_F1 && ks <= XK_F12) return UINT(VK_F1 + (ks - XK_F1));
  if (ks >= XK_KP_0 && ks <= XK_KP_9) return UINT(VK_NUMPAD0 + (ks - XK_KP_0));
  switch (ks) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Shift_L: return VK_LSHIFT;
    case XK_Shift_R: return VK_RSHIFT;
    case XK_Control_L: return VK_LCONTROL;
    case XK_Control_R: return VK_RCONTROL;
    case XK_Alt_L: case XK_Meta_L: return VK_LMENU;
    case XK_Alt_R: case XK_Meta_R: case XK_ISO_Level3_Shift: return VK_RMENU;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Print: return VK_SNAPSHOT;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Super_L: return VK_LWIN;
    case XK_Super_R: return VK_RWIN;
    case XK_Menu: return VK_APPS;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_minus: return 0xBD;
    case XK_equal: return 0xBB;
    case XK_comma: return 0xBC;
    case XK_period: return 0xBE;
    case XK_slash: return 0xBF;
    case XK_semicolon: return 0xBA;
    case XK_apostrophe: return 0xDE;
    case XK_bracketleft: return 0xDB;
    case XK_bracketright: return 0xDD;
    case XK_backslash: return 0xDC;
    case XK_grave: return 0xC0;
  }
  return 0;
}

// Xlib's error handler runs in the middle of whatever request saw the error and may make no
// request itself: it only notes the error here, and the display deals with it afterwards
// (TakeErrors). A full queue drops the newest notes; the count of dropped ones is kept.
struct TXErrorNote {
  Display* Dpy;
  unsigned long Resource;
  unsigned char Code, Request, Minor;
};
constexpr size_t kErrorQueue = 64;
TXErrorNote g_errors[kErrorQueue];
size_t g_errorCount = 0;
unsigned long g_errorsDropped = 0;

int NoteXError(Display* d, XErrorEvent* e) {
  if (g_errorCount < kErrorQueue)
    g_errors[g_errorCount++] = TXErrorNote{d, e->resourceid, e->error_code, e->request_code, e->minor_code};
  else ++g_errorsDropped;
  return 0;
}

// The connection broke. Xlib's own handler would end the process; this one returns, and the
// exit handler marks the display gone so that nothing more is asked of it (Xlib then answers
// every call as a failure and reads no more events).
int NoteIoError(Display*) { return 0; }

Cursor CursorFor(Display* d, uintptr_t id) {
  unsigned shape = XC_left_ptr;
  switch (id) {
    case IDC_IBEAM: shape = XC_xterm; break;
    case IDC_WAIT: shape = XC_watch; break;
    case IDC_APPSTARTING: shape = XC_watch; break;
    case IDC_CROSS: shape = XC_crosshair; break;
    case IDC_UPARROW: shape = XC_sb_up_arrow; break;
    case IDC_SIZENWSE: shape = XC_bottom_right_corner; break;
    case IDC_SIZENESW: shape = XC_bottom_left_corner; break;
    case IDC_SIZEWE: shape = XC_sb_h_double_arrow; break;
    case IDC_SIZENS: shape = XC_sb_v_double_arrow; break;
    case IDC_SIZEALL: shape = XC_fleur; break;
    case IDC_NO: shape = XC_X_cursor; break;
    case IDC_HAND: shape = XC_hand2; break;
    case IDC_HELP: shape = XC_question_arrow; break;
  }
  return XCreateFontCursor(d, shape);
}
}  // namespace

namespace {
// XOpenDisplay waits for the server's answer to the connection's handshake without a bound: a
// server that accepts the connection and never answers (or answers half a message) would hold
// the program for ever. The open runs on a thread of its own; when the answer is not there
// AnswerWithin after it was asked, the thread is left to its wait (the caller gives up on the
// display) and what it opens late is never used. Each attempt has its own bound: a refusal comes
// at once, and a last attempt made when the caller's patience runs out is a refusal too, not a
// server that did not answer.
Display* OpenAnswered(std::optional<std::chrono::milliseconds> AnswerWithin, bool* Unanswered) {
  if (!AnswerWithin) return XOpenDisplay(nullptr);
  const auto answerBy = std::chrono::steady_clock::now() + *AnswerWithin;
  struct TOpening {
    std::mutex Lock;
    std::condition_variable Done;
    bool Answered = false;
    Display* Dpy = nullptr;
  };
  auto opening = std::make_shared<TOpening>();
  std::thread([opening] {
    Display* d = XOpenDisplay(nullptr);
    std::lock_guard<std::mutex> g(opening->Lock);
    opening->Dpy = d;
    opening->Answered = true;
    opening->Done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> g(opening->Lock);
  if (opening->Done.wait_until(g, answerBy, [&] { return opening->Answered; })) return opening->Dpy;
  *Unanswered = true;
  return nullptr;
}
}  // namespace

std::unique_ptr<TX11Display> TX11Display::Open(const std::function<bool(int Refusals)>& Retry,
                                               std::optional<std::chrono::milliseconds> AnswerWithin,
                                               bool* Unanswered) {
  bool unanswered = false;
  if (!Unanswered) Unanswered = &unanswered;
  *Unanswered = false;
  const char* name = getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  // Keyboard text comes back from the input method as UTF-8 only under a UTF-8 character type.
  if (!setlocale(LC_CTYPE, "") || !strstr(setlocale(LC_CTYPE, nullptr), "UTF-8")) setlocale(LC_CTYPE, "C.UTF-8");
  XSetLocaleModifiers("");
  Display* d = OpenAnswered(AnswerWithin, Unanswered);
  // a server busy with other clients, resetting or still starting refuses for a moment; one
  // that leaves the handshake unanswered is not asked again
  for (int refusals = 1; !d && !*Unanswered && Retry && Retry(refusals); ++refusals)
    d = OpenAnswered(AnswerWithin, Unanswered);
  if (!d) return nullptr;
  auto impl = std::make_unique<TImpl>();
  impl->Dpy = d;
  // an X error is noted and dealt with by the display; the end of the connection ends the
  // program's desktop, not the process
  XSetErrorHandler(NoteXError);
  XSetIOErrorHandler(NoteIoError);
  // a request written after the server went would end the process by SIGPIPE before Xlib could
  // report the broken connection; the write fails instead (unless someone handles the signal)
  struct sigaction was{};
  if (sigaction(SIGPIPE, nullptr, &was) == 0 && was.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  XSetIOErrorExitHandler(d, &TImpl::OnGone, impl.get());
  impl->Screen = DefaultScreen(d);
  impl->Root = RootWindow(d, impl->Screen);
  impl->Vis = DefaultVisual(d, impl->Screen);
  impl->Depth = DefaultDepth(d, impl->Screen);
  // the input method is opened when a window first takes the keyboard (EnsureIc)
  int ev, err;
  impl->HasShape = XShapeQueryExtension(d, &ev, &err);
  int major = 0, minor = 0;
  if (XRRQueryExtension(d, &impl->RandrEvent, &err) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    impl->HasRandr = true;
    XRRSelectInput(d, impl->Root, RRScreenChangeNotifyMask);
  }
  XSelectInput(d, impl->Root, PropertyChangeMask);  // the work area changes with panels and docks
  auto atom = [d](const char* n) { return XInternAtom(d, n, False); };
  // a compositing manager owns _NET_WM_CM_S<screen>; only then does per-pixel alpha reach the screen
  char cm[32];
  snprintf(cm, sizeof cm, "_NET_WM_CM_S%d", impl->Screen);
  XVisualInfo vi;
  if (XGetSelectionOwner(d, atom(cm)) != XNone && XMatchVisualInfo(d, impl->Screen, 32, TrueColor, &vi)) {
    impl->Composited = true;
    impl->ArgbVis = vi.visual;
    impl->ArgbMap = XCreateColormap(d, impl->Root, vi.visual, AllocNone);
  }
  impl->WmProtocols = atom("WM_PROTOCOLS");
  impl->WmDeleteWindow = atom("WM_DELETE_WINDOW");
  impl->NetWmName = atom("_NET_WM_NAME");
  impl->Utf8String = atom("UTF8_STRING");
  impl->Clipboard = atom("CLIPBOARD");
  impl->Targets = atom("TARGETS");
  impl->MotifHints = atom("_MOTIF_WM_HINTS");
  impl->NetWmWindowType = atom("_NET_WM_WINDOW_TYPE");
  impl->NetWmTypeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
  impl->NetWmTypeDialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  impl->NetWmTypeMenu = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  impl->NetWmState = atom("_NET_WM_STATE");
  impl->NetWmStateAbove = atom("_NET_WM_STATE_ABOVE");
  impl->NetWorkArea = atom("_NET_WORKAREA");
  impl->PropTransfer = atom("ORVALIN_CLIP");
  impl->WmState = atom("WM_STATE");
  impl->WmChangeState = atom("WM_CHANGE_STATE");
  impl->NetWmStateHidden = atom("_NET_WM_STATE_HIDDEN");
  impl->NetWmStateMaxVert = atom("_NET_WM_STATE_MAXIMIZED_VERT");
  impl->NetWmStateMaxHorz = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  impl->NetSupported = atom("_NET_SUPPORTED");
  impl->NetWmMoveResize = atom("_NET_WM_MOVERESIZE");
  impl->NetWmPid = atom("_NET_WM_PID");
  impl->NetWmIconGeometry = atom("_NET_WM_ICON_GEOMETRY");
  impl->ComeForward = atom(kComeForwardAtom);
  impl->NetActiveWindow = atom("_NET_ACTIVE_WINDOW");
  impl->NetWmStateModal = atom("_NET_WM_STATE_MODAL");
  impl->Helper = XCreateSimpleWindow(d, impl->Root, -10, -10, 1, 1, 0, 0, 0);
  return std::unique_ptr<TX11Display>(new TX11Display(std::move(impl)));
}

TX11Display::TX11Display(std::unique_ptr<TImpl> Impl) : Impl_(std::move(Impl)) { Impl_->Self = this; }

TX11Display::~TX11Display() {
  auto& I = *Impl_;
  // (on a broken connection this only frees what Xlib holds: the requests go nowhere)
  for (auto& [h, w] : I.Wins) I.DestroyX(w);
  for (auto& [id, c] : I.Cursors) XFreeCursor(I.Dpy, c);
  if (I.Im && !I.Gone) XCloseIM(I.Im);
  if (I.ArgbMap) XFreeColormap(I.Dpy, I.ArgbMap);
  if (I.Outline) XDestroyWindow(I.Dpy, I.Outline);
  XDestroyWindow(I.Dpy, I.Helper);
  XCloseDisplay(I.Dpy);
}

RECT TX11Display::ScreenRect() {
  auto& I = *Impl_;
  return RECT{0, 0, DisplayWidth(I.Dpy, I.Screen), DisplayHeight(I.Dpy, I.Screen)};
}

// The desktop's work area as the window manager publishes it (the whole screen without one).
RECT TX11Display::TImpl::DesktopWorkArea() {
  RECT r{0, 0, DisplayWidth(Dpy, Screen), DisplayHeight(Dpy, Screen)};
  // four items a desktop: the first desktop's
  if (auto v = ReadXLongs(Dpy, Root, NetWorkArea, XA_CARDINAL, 4, 4)) {
    const auto& a = *v;
    RECT w{LONG(a[0]), LONG(a[1]), LONG(a[0] + a[2]), LONG(a[1] + a[3])};
    if (w.right > w.left && w.bottom > w.top) r = w;
  }
  return r;
}

void TX11Display::TImpl::ReadMonitors() {
  MonitorCache.clear();
  RECT work = DesktopWorkArea();
  RECT screen{0, 0, DisplayWidth(Dpy, Screen), DisplayHeight(Dpy, Screen)};
  auto add = [&](RECT b, bool primary) {
    TMonitorDesc m;
    m.Bounds = b;
    // the desktop publishes one work area for all monitors; each monitor keeps its part of it
    if (!IntersectRect(&m.Work, &b, &work)) m.Work = b;
    m.Primary = primary;
    MonitorCache.push_back(m);
  };
  if (HasRandr) {
    int n = 0;
    XRRMonitorInfo* mons = XRRGetMonitors(Dpy, Root, True, &n);
    for (int i = 0; mons && i < n; ++i)
      add(RECT{mons[i].x, mons[i].y, mons[i].x + mons[i].width, mons[i].y + mons[i].height}, mons[i].primary != 0);
    if (mons) XRRFreeMonitors(mons);
  }
  if (MonitorCache.empty()) add(screen, true);
  // exactly one primary monitor, listed first
  auto primary = std::find_if(MonitorCache.begin(), MonitorCache.end(), [](const TMonitorDesc& m) { return m.Primary; });
  if (primary == MonitorCache.end()) primary = MonitorCache.begin();
  for (auto& m : MonitorCache) m.Primary = false;
  primary->Primary = true;
  std::rotate(MonitorCache.begin(), primary, primary + 1);
}

std::vector<TMonitorDesc> TX11Display::Monitors() {
  auto& I = *Impl_;
  if (I.MonitorCache.empty() && I.Gone) return {TMonitorDesc{ScreenRect(), ScreenRect(), true}};
  if (I.MonitorCache.empty()) I.ReadMonitors();
  return I.MonitorCache;
}

RECT TX11Display::WorkArea() { return Monitors().front().Work; }

bool TX11Display::LayeredAvailable() { return Impl_->Composited; }

// A taskbar (a pager) puts where it shows a window's button on the client window, in root
// coordinates, for the window manager's minimize effect; it is read fresh, as the button moves.
bool TX11Display::TaskbarButton(HWND Top, RECT* Screen) {
  auto& I = *Impl_;
  if (I.Gone) return false;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || !it->second.X || it->second.Popup) return false;
  auto v = ReadXLongs(I.Dpy, it->second.X, I.NetWmIconGeometry, XA_CARDINAL, 4, 4);
  // an empty rectangle says nothing (a taskbar that hid the button)
  if (!v || (*v)[2] <= 0 || (*v)[3] <= 0) return false;
  const auto& a = *v;
  *Screen = RECT{LONG(a[0]), LONG(a[1]), LONG(a[0] + a[2]), LONG(a[1] + a[3])};
  return true;
}

void TX11Display::TImpl::CreateX(HWND Top, TWin& win) {
  RECT r;
  GetWindowRect(Top, &r);
  DWORD ex = DWORD(GetWindowLongA(Top, GWL_EXSTYLE));
  win.Argb = Composited && (ex & WS_EX_LAYERED);
  XSetWindowAttributes a;
  memset(&a, 0, sizeof a);
  a.override_redirect = win.Popup ? True : False;
  a.background_pixmap = XNone;
  a.border_pixel = 0;
  a.colormap = win.Argb ? ArgbMap : 0;
  a.bit_gravity = NorthWestGravity;
  a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 KeyPressMask | KeyReleaseMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask |
                 (win.Popup ? 0 : PropertyChangeMask);
  unsigned long mask = CWOverrideRedirect | CWBackPixmap | CWBitGravity | CWEventMask;
  if (win.Argb) mask |= CWBorderPixel | CWColormap;
  int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
  ::Window x = XCreateWindow(Dpy, Root, r.left, r.top, unsigned(w), unsigned(h), 0, win.Argb ? 32 : CopyFromParent,
                             InputOutput, win.Argb ? ArgbVis : CopyFromParent, mask, &a);
  win.X = x;
  win.Parent = Root;
  win.Requested = r;
  win.Gc = XCreateGC(Dpy, x, 0, nullptr);
  if (!win.Popup) {
    XSetWMProtocols(Dpy, x, &WmDeleteWindow, 1);
    // no decorations: the program draws its own frame
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(Dpy, x, MotifHints, MotifHints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    HWND owner = GetWindow(Top, GW_OWNER);
    auto ow = Wins.find(owner);
    if (ow != Wins.end()) XSetTransientForHint(Dpy, x, ow->second.X);
    Atom type = ow != Wins.end() ? NetWmTypeDialog : NetWmTypeNormal;
    XChangeProperty(Dpy, x, NetWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    XClassHint ch;
    char resName[] = "orvalin", resClass[] = "Orvalin";
    long pid = long(getpid());
    XChangeProperty(Dpy, x, NetWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    ch.res_name = resName;
    ch.res_class = resClass;
    XSetClassHint(Dpy, x, &ch);
    PlaceHints(win, r);
    XWMHints wh;
    memset(&wh, 0, sizeof wh);
    wh.flags = InputHint;
    wh.input = True;
    XSetWMHints(Dpy, x, &wh);
    if (ex & WS_EX_TOPMOST) {
      Atom above = NetWmStateAbove;
      XChangeProperty(Dpy, x, NetWmState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&above), 1);
    }
  } else {
    Atom type = NetWmTypeMenu;
    XChangeProperty(Dpy, x, NetWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  }
  // a layered window with WS_EX_TRANSPARENT takes no input: the mouse reaches what lies beneath
  if (HasShape && (ex & WS_EX_LAYERED) && (ex & WS_EX_TRANSPARENT))
    XShapeCombineRectangles(Dpy, x, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  win.EventMask = a.event_mask;
  ByX[x] = Top;
}

void TX11Display::TImpl::PlaceHints(TWin& win, const RECT& r) {
  XSizeHints sh;
  memset(&sh, 0, sizeof sh);
  sh.flags = USPosition | PPosition;
  sh.x = r.left;
  sh.y = r.top;
  XSetWMNormalHints(Dpy, win.X, &sh);
}

void TX11Display::TImpl::EnsureIc(TWin& win) {
  if (win.Ic || !win.X) return;
  if (!ImOpened) {
    ImOpened = true;
    Im = XOpenIM(Dpy, nullptr, nullptr, nullptr);
    if (!Im) {
      XSetLocaleModifiers("@im=none");
      Im = XOpenIM(Dpy, nullptr, nullptr, nullptr);
    }
  }
  if (!Im) return;
  win.Ic = XCreateIC(Im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win.X, XNFocusWindow,
                     win.X, nullptr);
  if (!win.Ic) return;
  long filter = 0;
  XGetICValues(win.Ic, XNFilterEvents, &filter, nullptr);
  if ((win.EventMask | filter) != win.EventMask) {
    XSetWindowAttributes a;
    memset(&a, 0, sizeof a);
    a.event_mask = win.EventMask | filter;
    XChangeWindowAttributes(Dpy, win.X, CWEventMask, &a);
    win.EventMask = a.event_mask;
  }
}

void TX11Display::TImpl::DestroyX(TWin& win) {
  // an input method server reached over the broken connection would be waited for without end
  if (win.Ic && !Gone) XDestroyIC(win.Ic);
  if (win.Gc) XFreeGC(Dpy, win.Gc);
  ByX.erase(win.X);
  if (KeyboardAt == win.X) KeyboardAt = 0;
  XDestroyWindow(Dpy, win.X);
  win.Ic = nullptr;
  win.Gc = nullptr;
  win.X = 0;
  win.XMapped = false;
  win.AwaitingMap = false;
}

void TX11Display::WindowCreated(HWND Top, bool Popup) {
  auto& I = *Impl_;
  if (I.Gone) return;
  TImpl::TWin win;
  win.Popup = Popup;
  I.CreateX(Top, win);
  I.Wins[Top] = win;
  char title[512];
  GetWindowTextA(Top, title, sizeof title);
  WindowTitle(Top, title);
}

void TX11Display::WindowOwner(HWND Top, HWND Owner) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || it->second.Popup) return;
  auto ow = I.Wins.find(Owner);
  if (ow != I.Wins.end()) XSetTransientForHint(I.Dpy, it->second.X, ow->second.X);
  else XDeleteProperty(I.Dpy, it->second.X, XA_WM_TRANSIENT_FOR);
  XFlush(I.Dpy);
}

void TX11Display::WindowKeptOnTop(HWND Top, bool OnTop) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || it->second.Popup) return;
  I.SendNetWmState(it->second, OnTop, I.NetWmStateAbove, 0);
  XFlush(I.Dpy);
}

void TX11Display::WindowDestroyed(HWND Top) {
  auto& I = *Impl_;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end()) return;
  // on a broken connection only what Xlib holds of the window is freed (the requests go nowhere)
  I.DestroyX(it->second);
  I.Wins.erase(it);
  if (!I.Gone) XFlush(I.Dpy);
}

void TX11Display::WindowLayering(HWND Top) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end()) return;
  TImpl::TWin& win = it->second;
  DWORD ex = DWORD(GetWindowLongA(Top, GWL_EXSTYLE));
  bool argb = I.Composited && (ex & WS_EX_LAYERED);
  if (argb != win.Argb) {
    // the visual of an X window is fixed at its creation: the window is made again
    bool mapped = win.Mapped;
    I.DestroyX(win);
    I.CreateX(Top, win);
    win.Mapped = false;
    char title[512];
    GetWindowTextA(Top, title, sizeof title);
    WindowTitle(Top, title);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    WindowShape(Top, GetWindowRgn(Top, rgn) != ERROR ? rgn : nullptr);
    DeleteObject(rgn);
    if (mapped) WindowShown(Top, true);
  } else if (I.HasShape) {
    if ((ex & WS_EX_LAYERED) && (ex & WS_EX_TRANSPARENT))
      XShapeCombineRectangles(I.Dpy, win.X, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
      XShapeCombineMask(I.Dpy, win.X, ShapeInput, 0, 0, XNone, ShapeSet);
  }
  XFlush(I.Dpy);
}

void TX11Display::TImpl::Restack() {
  // Only shown windows are stacked: the order of hidden ones does not show, and each request
  // below waits for the server's answer (a program makes dozens of hidden windows at start).
  // Showing a window stacks the shown ones again.
  std::vector<::Window> xs;
  for (::Window x : Stacking) {
    auto h = ByX.find(x);
    if (h == ByX.end()) continue;
    auto w = Wins.find(h->second);
    if (w != Wins.end() && w->second.Mapped) xs.push_back(x);
  }
  // each window below the one before it; a window manager that framed a window gets the request
  // as the ICCCM asks (XReconfigureWMWindow), since such windows are not siblings of the others
  for (size_t i = 1; i < xs.size(); ++i) {
    XWindowChanges c;
    memset(&c, 0, sizeof c);
    c.sibling = xs[i - 1];
    c.stack_mode = Below;
    XReconfigureWMWindow(Dpy, xs[i], Screen, CWSibling | CWStackMode, &c);
  }
}

void TX11Display::WindowsRestacked(const std::vector<HWND>& FrontFirst) {
  auto& I = *Impl_;
  if (I.Gone) return;
  std::vector<::Window> xs;
  for (HWND h : FrontFirst) {
    auto it = I.Wins.find(h);
    if (it != I.Wins.end()) xs.push_back(it->second.X);
  }
  if (xs == I.Stacking) return;
  I.Stacking = xs;
  I.Restack();
}

void TX11Display::WindowShown(HWND Top, bool Shown) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end()) return;
  if (Shown) {
    RECT r;
    GetWindowRect(Top, &r);
    it->second.Requested = r;
    XMoveResizeWindow(I.Dpy, it->second.X, r.left, r.top, unsigned(std::max<LONG>(1, r.right - r.left)),
                      unsigned(std::max<LONG>(1, r.bottom - r.top)));
    if (!it->second.XMapped) {
      it->second.AwaitingMap = true;
      // placed again since it was made (a dialog centred over its owner): the hints say so
      if (!it->second.Popup) {
        I.PlaceHints(it->second, r);
        const bool modal = I.ShownModal(Top);
        if (modal != it->second.Modal) I.SendNetWmState(it->second, modal, I.NetWmStateModal, 0);
        it->second.Modal = modal;
      }
    }
    XMapWindow(I.Dpy, it->second.X);
    it->second.Mapped = true;
    I.Restack();  // where the window system put it, not simply on top
  } else {
    XUnmapWindow(I.Dpy, it->second.X);
  }
  it->second.Mapped = Shown;
  XFlush(I.Dpy);
}

void TX11Display::WindowPlaced(HWND Top, const RECT& r) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end()) return;
  if (EqualRect(&it->second.Requested, &r) && EqualRect(&it->second.LastFromServer, &r)) return;
  it->second.Requested = r;
  XMoveResizeWindow(I.Dpy, it->second.X, r.left, r.top, unsigned(std::max<LONG>(1, r.right - r.left)),
                    unsigned(std::max<LONG>(1, r.bottom - r.top)));
}

void TX11Display::WindowTitle(HWND Top, const std::string& Title) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end()) return;
  XChangeProperty(I.Dpy, it->second.X, I.NetWmName, I.Utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Title.data()), int(Title.size()));
  // WM_NAME and WM_ICON_NAME for the tools that read no _NET_WM_NAME: STRING holds Latin-1 only,
  // so a title beyond it travels as COMPOUND_TEXT (what Xutf8SetWMProperties writes)
  std::string text = Title;
  char* list[1] = {text.data()};
  XTextProperty prop{};
  int bad = Xutf8TextListToTextProperty(I.Dpy, list, 1, XStdICCTextStyle, &prop);
  if (bad < 0) {  // not UTF-8 (never from the program): what is plain ASCII of it
    for (char& c : text)
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    bad = XStringListToTextProperty(list, 1, &prop) ? Success : -1;
  }
  if (bad >= 0 && prop.value) {
    XSetWMName(I.Dpy, it->second.X, &prop);
    XSetWMIconName(I.Dpy, it->second.X, &prop);
  }
  if (prop.value) XFree(prop.value);
}

void TX11Display::WindowIcon(HWND Top, int Width, int Height, const uint32_t* Argb) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end()) return;
  Atom netWmIcon = XInternAtom(I.Dpy, "_NET_WM_ICON", False);
  if (Width <= 0 || Height <= 0) {
    XDeleteProperty(I.Dpy, it->second.X, netWmIcon);
    return;
  }
  // width, height, then the pixels; 32-bit properties travel as longs through Xlib
  std::vector<unsigned long> data;
  data.reserve(2 + size_t(Width) * size_t(Height));
  data.push_back(static_cast<unsigned long>(Width));
  data.push_back(static_cast<unsigned long>(Height));
  for (size_t i = 0; i < size_t(Width) * size_t(Height); ++i) data.push_back(Argb[i]);
  XChangeProperty(I.Dpy, it->second.X, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

void TX11Display::WindowActivated(HWND Top) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || it->second.Popup || !it->second.Mapped) return;
  XRaiseWindow(I.Dpy, it->second.X);
  // the windows the program keeps in front of it (the ones it owns, the stay-on-top ones) go back
  // above it, back to front, so that its dialogs do not end up behind it
  const auto at = std::find(I.Stacking.begin(), I.Stacking.end(), it->second.X);
  for (auto front = at; front != I.Stacking.begin();) {
    --front;
    const auto h = I.ByX.find(*front);
    const auto w = h == I.ByX.end() ? I.Wins.end() : I.Wins.find(h->second);
    if (w != I.Wins.end() && w->second.Mapped) XRaiseWindow(I.Dpy, *front);
  }
  I.TakeKeyboard(Top);
}

bool TX11Display::TImpl::EventsWaiting() {
  if (XEventsQueued(Dpy, QueuedAlready) > 0) return true;
  pollfd p{ConnectionNumber(Dpy), POLLIN, 0};
  return poll(&p, 1, 0) > 0 && XEventsQueued(Dpy, QueuedAfterReading) > 0;
}

void TX11Display::TImpl::ComeForwardAsked() {
  HWND front = InjectComeForward();
  auto it = Wins.find(front);
  if (!front || it == Wins.end() || !WmRuns()) return;
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = it->second.X;
  e.xclient.message_type = NetActiveWindow;
  e.xclient.format = 32;
  // the user asked for it by starting the program again: the request speaks for the user, as a
  // task bar's does, so that the manager's focus-stealing rule lets it through
  e.xclient.data.l[0] = 2;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(Dpy);
}

bool TX11Display::BringOtherInstanceForward() {
  const char* name = getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const ::Window root = DefaultRootWindow(d);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  // the program's windows: children of the root, or of the frames a reparenting manager made
  std::vector<::Window> candidates;
  ::Window r, parent, *kids = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, root, &r, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n; ++i) {
      candidates.push_back(kids[i]);
      ::Window* inner = nullptr;
      unsigned m = 0;
      if (XQueryTree(d, kids[i], &r, &parent, &inner, &m)) {
        candidates.insert(candidates.end(), inner, inner + m);
        if (inner) XFree(inner);
      }
    }
    if (kids) XFree(kids);
  }
  ::Window target = 0;
  for (::Window w : candidates) {
    XClassHint ch{};
    if (!XGetClassHint(d, w, &ch)) continue;
    const bool ours = ch.res_class && strcmp(ch.res_class, kResClass) == 0;
    if (ch.res_name) XFree(ch.res_name);
    if (ch.res_class) XFree(ch.res_class);
    if (!ours) continue;
    // a process id another client wrote in another shape is no process id
    auto pid = ReadXLongs(d, w, pidAtom, XA_CARDINAL, 1, 1);
    if (pid && pid->front() == long(getpid())) continue;
    target = w;
    break;
  }
  if (target) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(d, kComeForwardAtom, False);
    e.xclient.format = 32;
    // no event mask: the message goes to the client that made the window
    XSendEvent(d, target, False, 0, &e);
    XSync(d, False);
  }
  XCloseDisplay(d);
  return target != 0;
}

bool TX11Display::TImpl::ShownModal(HWND Top) {
  HWND owner = GetWindow(Top, GW_OWNER);
  return owner && IsWindowVisible(owner) && !IsWindowEnabled(owner) && IsWindowEnabled(Top);
}

// A window manager owns the WM_S<screen> selection.
bool TX11Display::TImpl::WmRuns() {
  char name[32];
  snprintf(name, sizeof name, "WM_S%d", Screen);
  return XGetSelectionOwner(Dpy, XInternAtom(Dpy, name, False)) != XNone;
}

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

void TX11Display::TImpl::TakeKeyboard(HWND h) {
  auto it = Wins.find(h);
  // only a window the server has mapped can take it; a window shown just now takes it when the
  // server reports it mapped
  if (it == Wins.end() || it->second.Popup || !it->second.XMapped || !it->second.Mapped) return;
  if (GetActiveWindow() != h) return;
  // Under a window manager the keyboard is the manager's to give. While one of the program's
  // windows has it, the program passes it on among its own windows (as the ICCCM lets a client):
  // a modal window takes it from the window it blocks when the manager activated that one.
  if (KeyboardAt == it->second.X || (!KeyboardAt && WmRuns())) return;
  // the window may be going away on the server meanwhile: that error is no fault of ours
  XSync(Dpy, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  KeyboardAskedAt = NextRequest(Dpy);
  XSetInputFocus(Dpy, it->second.X, RevertToPointerRoot, CurrentTime);
  XSync(Dpy, False);
  XSetErrorHandler(previous);
}

void TX11Display::WindowIconified(HWND Top, bool Iconic) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || it->second.Popup) return;
  TImpl::TWin& win = it->second;
  if (win.WmIconic == Iconic) return;  // the manager did it, or was asked already
  win.WmIconic = Iconic;
  win.IconicPending = true;
  if (!win.Mapped) {
    // not shown yet: the manager reads the state it is to show the window in from its hints
    XWMHints wh;
    memset(&wh, 0, sizeof wh);
    wh.flags = InputHint | StateHint;
    wh.input = True;
    wh.initial_state = Iconic ? IconicState : NormalState;
    XSetWMHints(I.Dpy, win.X, &wh);
  } else if (Iconic) {
    XIconifyWindow(I.Dpy, win.X, I.Screen);
  } else {
    XMapRaised(I.Dpy, win.X);
  }
  XFlush(I.Dpy);
}

void TX11Display::TImpl::SendNetWmState(TWin& win, bool add, Atom a, Atom b) {
  if (!win.Mapped) {
    // before the window is mapped its _NET_WM_STATE is ours to write; the manager reads it then
    std::vector<Atom> have;
    ReadAtoms(win.X, NetWmState, &have);
    have.erase(std::remove_if(have.begin(), have.end(), [&](Atom x) { return x == a || x == b; }), have.end());
    if (add)
      for (Atom x : {a, b})
        if (x) have.push_back(x);
    XChangeProperty(Dpy, win.X, NetWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(have.data()), int(have.size()));
    return;
  }
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = win.X;
  e.xclient.message_type = NetWmState;
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  e.xclient.data.l[1] = long(a);
  e.xclient.data.l[2] = long(b);
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void TX11Display::WindowMaximized(HWND Top, bool Maximized) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || it->second.Popup) return;
  TImpl::TWin& win = it->second;
  if (win.WmMaximized == Maximized) return;
  win.WmMaximized = Maximized;
  win.MaxPending = win.Mapped;
  I.SendNetWmState(win, Maximized, I.NetWmStateMaxVert, I.NetWmStateMaxHorz);
  XFlush(I.Dpy);
}

bool TX11Display::TImpl::ReadAtoms(::Window x, Atom prop, std::vector<Atom>* out) {
  out->clear();
  auto v = ReadXLongs(Dpy, x, prop, XA_ATOM, 0, 1024);
  if (!v) return false;
  for (long a : *v) out->push_back(Atom(a));
  return true;
}

void TX11Display::TImpl::FollowWmState(HWND h) {
  auto it = Wins.find(h);
  if (it == Wins.end() || it->second.Popup || !it->second.Mapped) return;
  TWin& win = it->second;
  // WM_STATE: 1 normal, 3 iconic; absent while no ICCCM manager looks after the window
  long wmState = -1;
  if (auto v = ReadXLongs(Dpy, win.X, WmState, WmState, 1, 2)) wmState = v->front();
  std::vector<Atom> net;
  ReadAtoms(win.X, NetWmState, &net);
  auto has = [&](Atom a) { return std::find(net.begin(), net.end(), a) != net.end(); };
  // a manager that reparents unmaps the window for a moment and keeps WM_STATE normal: only an
  // unmap nobody explains by a normal WM_STATE counts as iconified
  bool iconic = wmState == 3 || has(NetWmStateHidden) || (!win.XMapped && !win.AwaitingMap && wmState != 1);
  bool maximized = has(NetWmStateMaxVert) && has(NetWmStateMaxHorz);
  if (win.IconicPending) {
    if (iconic != win.WmIconic) iconic = win.WmIconic;
    else win.IconicPending = false;
  }
  if (win.MaxPending) {
    if (maximized != win.WmMaximized) maximized = win.WmMaximized;
    else win.MaxPending = false;
  }
  bool changed = iconic != win.WmIconic || maximized != win.WmMaximized;
  win.WmIconic = iconic;
  win.WmMaximized = maximized;
  if (changed) InjectDesktopState(h, iconic, maximized);
}

bool TX11Display::TImpl::WmSupportsMoveResize() {
  if (MoveResizeSupported < 0) {
    std::vector<Atom> sup;
    ReadAtoms(Root, NetSupported, &sup);
    MoveResizeSupported = std::find(sup.begin(), sup.end(), NetWmMoveResize) != sup.end() ? 1 : 0;
  }
  return MoveResizeSupported == 1;
}

bool TX11Display::BeginDesktopMoveSize(HWND Top, int Hit, POINT Screen) {
  auto& I = *Impl_;
  if (I.Gone) return false;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || it->second.Popup || !it->second.Mapped || !I.WmSupportsMoveResize()) return false;
  long direction;
  switch (Hit) {
    case HTTOPLEFT: direction = 0; break;
    case HTTOP: direction = 1; break;
    case HTTOPRIGHT: direction = 2; break;
    case HTRIGHT: direction = 3; break;
    case HTBOTTOMRIGHT: case HTGROWBOX: direction = 4; break;
    case HTBOTTOM: direction = 5; break;
    case HTBOTTOMLEFT: direction = 6; break;
    case HTLEFT: direction = 7; break;
    case HTCAPTION: direction = 8; break;
    default: return false;
  }
  // the manager keeps to the window's own limits: its smallest and largest sizes, as
  // WM_GETMINMAXINFO gives them, become the size hints it sizes by
  MINMAXINFO mmi{};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessageA(Top, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
  it = I.Wins.find(Top);
  if (it == I.Wins.end()) return false;
  XSizeHints sh;
  memset(&sh, 0, sizeof sh);
  sh.flags = USPosition | PPosition | PMinSize | PMaxSize;
  RECT r;
  GetWindowRect(Top, &r);
  sh.x = r.left;
  sh.y = r.top;
  sh.min_width = std::max<int>(1, mmi.ptMinTrackSize.x);
  sh.min_height = std::max<int>(1, mmi.ptMinTrackSize.y);
  sh.max_width = std::max<int>(sh.min_width, mmi.ptMaxTrackSize.x);
  sh.max_height = std::max<int>(sh.min_height, mmi.ptMaxTrackSize.y);
  XSetWMNormalHints(I.Dpy, it->second.X, &sh);
  // the manager grabs the pointer itself: the implicit grab of the press has to go first
  XUngrabPointer(I.Dpy, CurrentTime);
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = it->second.X;
  e.xclient.message_type = I.NetWmMoveResize;
  e.xclient.format = 32;
  e.xclient.data.l[0] = Screen.x;
  e.xclient.data.l[1] = Screen.y;
  e.xclient.data.l[2] = direction;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;  // from an application
  XSendEvent(I.Dpy, I.Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(I.Dpy);
  return true;
}

void TX11Display::DragOutline(const RECT* Screen) {
  auto& I = *Impl_;
  if (I.Gone) return;
  if (!Screen || Screen->right <= Screen->left || Screen->bottom <= Screen->top) {
    if (I.Outline) XUnmapWindow(I.Dpy, I.Outline);
    XFlush(I.Dpy);
    return;
  }
  if (!I.Outline) {
    XSetWindowAttributes a;
    memset(&a, 0, sizeof a);
    a.override_redirect = True;
    a.save_under = True;
    // black and white pixels in turn, like a hatched drag frame: seen on any desktop
    Pixmap checker = XCreatePixmap(I.Dpy, I.Root, 2, 2, unsigned(I.Depth));
    GC gc = XCreateGC(I.Dpy, checker, 0, nullptr);
    XSetForeground(I.Dpy, gc, BlackPixel(I.Dpy, I.Screen));
    XFillRectangle(I.Dpy, checker, gc, 0, 0, 2, 2);
    XSetForeground(I.Dpy, gc, WhitePixel(I.Dpy, I.Screen));
    XDrawPoint(I.Dpy, checker, gc, 1, 0);
    XDrawPoint(I.Dpy, checker, gc, 0, 1);
    XFreeGC(I.Dpy, gc);
    a.background_pixmap = checker;
    I.Outline = XCreateWindow(I.Dpy, I.Root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackPixmap | CWSaveUnder, &a);
    XFreePixmap(I.Dpy, checker);
    Atom type = I.NetWmTypeMenu;
    XChangeProperty(I.Dpy, I.Outline, I.NetWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    if (I.HasShape)  // the mouse goes through the outline to whatever is beneath
      XShapeCombineRectangles(I.Dpy, I.Outline, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  }
  int w = Screen->right - Screen->left, h = Screen->bottom - Screen->top;
  XMoveResizeWindow(I.Dpy, I.Outline, Screen->left, Screen->top, unsigned(w), unsigned(h));
  if (I.HasShape) {
    // a frame three pixels wide: the inside shows what lies beneath
    const int t = std::min({3, w, h});
    XRectangle frame[4] = {{0, 0, (unsigned short)w, (unsigned short)t},
                           {0, short(h - t), (unsigned short)w, (unsigned short)t},
                           {0, 0, (unsigned short)t, (unsigned short)h},
                           {short(w - t), 0, (unsigned short)t, (unsigned short)h}};
    XShapeCombineRectangles(I.Dpy, I.Outline, ShapeBounding, 0, 0, frame, 4, ShapeSet, Unsorted);
  }
  XMapRaised(I.Dpy, I.Outline);
  XFlush(I.Dpy);
}

void TX11Display::WindowShape(HWND Top, HRGN Rgn) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || !I.HasShape) return;
  if (!Rgn) {
    XShapeCombineMask(I.Dpy, it->second.X, ShapeBounding, 0, 0, XNone, ShapeSet);
    return;
  }
  DWORD size = GetRegionData(Rgn, 0, nullptr);
  std::vector<char> buf(size + sizeof(RGNDATA));
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  if (!GetRegionData(Rgn, size, data)) return;
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  std::vector<XRectangle> xr;
  for (DWORD i = 0; i < data->rdh.nCount; ++i)
    xr.push_back(XRectangle{short(rects[i].left), short(rects[i].top), (unsigned short)(rects[i].right - rects[i].left),
                            (unsigned short)(rects[i].bottom - rects[i].top)});
  XShapeCombineRectangles(I.Dpy, it->second.X, ShapeBounding, 0, 0, xr.data(), int(xr.size()), ShapeSet, YXBanded);
}

void TX11Display::Present(HWND Top, const uint32_t* Pixels, int Width, int Height, const RECT& Dirty) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end() || !it->second.Mapped) return;
  // a layered window's pixels come premultiplied with their alpha, which its 32-bit visual keeps
  XImage* img = XCreateImage(I.Dpy, it->second.Argb ? I.ArgbVis : I.Vis, it->second.Argb ? 32u : unsigned(I.Depth), ZPixmap, 0,
                             reinterpret_cast<char*>(const_cast<uint32_t*>(Pixels)), unsigned(Width), unsigned(Height),
                             32, Width * 4);
  if (!img) return;
  int x = std::max<int>(0, Dirty.left), y = std::max<int>(0, Dirty.top);
  int r = std::min<int>(Width, Dirty.right), b = std::min<int>(Height, Dirty.bottom);
  if (r > x && b > y) XPutImage(I.Dpy, it->second.X, it->second.Gc, img, x, y, x, y, unsigned(r - x), unsigned(b - y));
  img->data = nullptr;
  XDestroyImage(img);
}

// A connection that broke is no longer waited on: it would read as ready for ever.
int TX11Display::EventFd() { return Impl_->Gone ? -1 : ConnectionNumber(Impl_->Dpy); }
// XFlush also reads what the server sent: the loop's idle flush runs only when there is
// something to send, so that an idle program makes no empty reads of the connection.
void TX11Display::Flush() {
  auto& I = *Impl_;
  if (I.Gone || XNextRequest(I.Dpy) == I.FlushedAt) return;
  XFlush(I.Dpy);
  I.FlushedAt = XNextRequest(I.Dpy);
}

// Errors noted and a broken connection not yet told count as input: the loop takes them before it
// waits.
bool TX11Display::EventsQueued() {
  auto& I = *Impl_;
  if (I.Gone) return !I.GoneTold;
  return g_errorCount > 0 || g_errorsDropped > 0 || XEventsQueued(I.Dpy, QueuedAlready) > 0;
}

namespace {
// The keys and buttons an X event's state says are held (Alt is Mod1 by convention).
UINT HeldFromState(unsigned State) {
  return ((State & ShiftMask) ? HeldShift : 0u) | ((State & ControlMask) ? HeldControl : 0u) |
         ((State & Mod1Mask) ? HeldAlt : 0u) | ((State & Button1Mask) ? HeldLeft : 0u) |
         ((State & Button3Mask) ? HeldRight : 0u) | ((State & Button2Mask) ? HeldMiddle : 0u);
}

// A mouse button as the window system's button or wheel step.
void InjectButton(const XButtonEvent& b) {
  InjectHeldKeys(HeldFromState(b.state));  // as it was just before this event
  POINT p{b.x_root, b.y_root};
  bool down = b.type == ButtonPress;
  switch (b.button) {
    case Button1: InjectMouseButton(p, TInputButton::Left, down); break;
    case Button2: InjectMouseButton(p, TInputButton::Middle, down); break;
    case Button3: InjectMouseButton(p, TInputButton::Right, down); break;
    case Button4: if (down) InjectMouseWheel(p, WHEEL_DELTA); break;
    case Button5: if (down) InjectMouseWheel(p, -WHEEL_DELTA); break;
  }
}
}  // namespace

void TX11Display::ProcessEvents() {
  auto& I = *Impl_;
  // Placements from the server wait until the events at hand are read: a manager that maximises
  // may place the window before it changes _NET_WM_STATE, and the state has to go first so that
  // the window keeps its own restored placement.
  TImpl::TPlacements placed;
  // once the connection broke, Xlib has no events to give (and asking for one would wait on
  // nothing)
  while (!I.Gone && I.EventsWaiting()) {
    XEvent e;
    XNextEvent(I.Dpy, &e);
    if (XFilterEvent(&e, XNone)) continue;
    if (!I.ScreenEvent(e)) I.WindowEvent(e, placed);
  }
  for (auto& [h, r] : placed) {
    if (I.Gone || !I.Wins.count(h)) continue;
    I.FollowWmState(h);
    if (I.Wins.count(h)) InjectDesktopPlacement(h, r);
  }
  if (!I.Gone) I.TakeErrors();
  if (I.Gone && !I.GoneTold) {
    I.GoneTold = true;
    std::fprintf(stderr, "orvalin: соединение с X-сервером %s потеряно\n", DisplayString(I.Dpy));
    InjectDesktopGone();
  }
}

void TX11Display::TImpl::TakeErrors() {
  if (!g_errorCount && !g_errorsDropped) return;
  // dealing with one may note more (a window made again): the notes are taken first
  std::vector<TXErrorNote> notes(g_errors, g_errors + g_errorCount);
  const unsigned long dropped = g_errorsDropped;
  g_errorCount = 0;
  g_errorsDropped = 0;
  constexpr int kLogged = 50;  // a flood says its first errors and that there are more
  for (const TXErrorNote& n : notes) {
    if (n.Dpy != Dpy) continue;  // another connection's (a second start's, a test's)
    // a request on a window that is no more: another client destroyed it
    if ((n.Code == BadWindow || n.Code == BadDrawable) && Find(n.Resource)) {
      LostWindow(n.Resource);
      continue;
    }
    if (std::find(LostX.begin(), LostX.end(), n.Resource) != LostX.end()) continue;
    if (ErrorsLogged > kLogged) continue;
    if (++ErrorsLogged > kLogged) {
      std::fprintf(stderr, "orvalin: дальнейшие ошибки X не выводятся\n");
      continue;
    }
    char text[256] = "";
    XGetErrorText(Dpy, n.Code, text, sizeof text);
    std::fprintf(stderr, "orvalin: ошибка X: %s (запрос %u.%u, ресурс 0x%lx)\n", text, unsigned(n.Request),
                 unsigned(n.Minor), n.Resource);
  }
  if (dropped && ErrorsLogged <= kLogged) std::fprintf(stderr, "orvalin: ещё ошибок X: %lu\n", dropped);
}

void TX11Display::TImpl::LostWindow(::Window x) {
  HWND h = Find(x);
  if (!h) return;
  TWin& win = Wins[h];
  // nothing of the old X window is asked of the server again
  ByX.erase(x);
  LostX.push_back(x);
  if (LostX.size() > 64) LostX.erase(LostX.begin());
  if (KeyboardAt == x) KeyboardAt = 0;
  if (win.Ic) XDestroyIC(win.Ic);
  if (win.Gc) XFreeGC(Dpy, win.Gc);
  const bool shown = win.Mapped;
  TWin fresh;
  fresh.Popup = win.Popup;
  win = fresh;
  // The window lives on in the program until its close is done (a window may ask first, or
  // refuse): meanwhile it is shown by an X window of its own again, so that every request on
  // it reaches a window.
  CreateX(h, win);
  std::replace(Stacking.begin(), Stacking.end(), x, win.X);
  char title[512];
  GetWindowTextA(h, title, sizeof title);
  Self->WindowTitle(h, title);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  Self->WindowShape(h, GetWindowRgn(h, rgn) != ERROR ? rgn : nullptr);
  DeleteObject(rgn);
  if (shown) {
    Self->WindowShown(h, true);
    InvalidateRect(h, nullptr, FALSE);
  }
  // as the window manager's close: the window closes as its close button closes it
  if (shown && !win.Popup) InjectCloseRequest(h);
}

// Events about the screen rather than a window: monitors and the work area. True when e was one.
bool TX11Display::TImpl::ScreenEvent(XEvent& e) {
  if (HasRandr && e.type == RandrEvent + RRScreenChangeNotify) {
    // monitors came, went or changed: read them again when next asked
    XRRUpdateConfiguration(&e);
    MonitorCache.clear();
    return true;
  }
  if (e.type == PropertyNotify && e.xproperty.window == Root) {
    if (e.xproperty.atom == NetWorkArea) MonitorCache.clear();
    if (e.xproperty.atom == NetSupported) MoveResizeSupported = -1;
    return true;
  }
  return false;
}

void TX11Display::TImpl::WindowEvent(XEvent& e, TPlacements& placed) {
  HWND h = Find(e.xany.window);
  switch (e.type) {
    case MapNotify:
    case UnmapNotify:
      if (!h) break;
      Wins[h].XMapped = e.type == MapNotify;
      if (e.type == MapNotify) Wins[h].AwaitingMap = false;
      FollowWmState(h);
      if (e.type == MapNotify) TakeKeyboard(h);
      break;
    case PropertyNotify:
      if (h && (e.xproperty.atom == WmState || e.xproperty.atom == NetWmState)) FollowWmState(h);
      break;
    case Expose:
      if (h) InjectExpose(h, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
      break;
    case ReparentNotify:
      if (h) Wins[h].Parent = e.xreparent.parent;
      break;
    case DestroyNotify:
      // the program's own windows leave ByX before they go: this one another client destroyed
      if (Find(e.xdestroywindow.window)) LostWindow(e.xdestroywindow.window);
      break;
    case ConfigureNotify: OnConfigure(h, e.xconfigure, placed); break;
    case ClientMessage:
      if (h && e.xclient.message_type == ComeForward) ComeForwardAsked();
      else if (h && Atom(e.xclient.data.l[0]) == WmDeleteWindow) InjectCloseRequest(h);
      break;
    case FocusIn: OnFocusIn(h, e.xfocus); break;
    case FocusOut: OnFocusOut(h, e.xfocus); break;
    case MotionNotify: InjectMouseMove(POINT{e.xmotion.x_root, e.xmotion.y_root}); break;
    case ButtonPress:
    case ButtonRelease: InjectButton(e.xbutton); break;
    case KeyPress:
    case KeyRelease: OnKey(h, e.xkey); break;
    case SelectionRequest: AnswerSelectionRequest(e.xselectionrequest); break;
    case SelectionClear:
      if (e.xselectionclear.selection == Clipboard) OwnClipboard = false;
      break;
  }
}

// A placement of the server's that the program did not ask for waits in placed.
void TX11Display::TImpl::OnConfigure(HWND h, const XConfigureEvent& c, TPlacements& placed) {
  if (!h) return;
  auto& w = Wins[h];
  // The event's place is on the root when the manager sent it (as the ICCCM has it) or the
  // window was the root's child then; only inside a manager's frame is it the frame's, and
  // the server says where that is now. The frame's place now would misread an event from
  // before the manager framed the window: the frame may not be where the window goes yet.
  int x = c.x, y = c.y;
  if (!c.send_event && w.Parent != Root) {
    ::Window child;
    XTranslateCoordinates(Dpy, w.X, Root, 0, 0, &x, &y, &child);
  }
  RECT r{x, y, x + c.width, y + c.height};
  if (EqualRect(&r, &w.LastFromServer)) return;
  w.LastFromServer = r;
  if (EqualRect(&r, &w.Requested)) return;
  w.Requested = r;
  for (auto& p : placed)
    if (p.first == h) {
      p.second = r;
      return;
    }
  placed.emplace_back(h, r);
}

void TX11Display::TImpl::OnFocusIn(HWND h, const XFocusChangeEvent& f) {
  if (!h) return;
  // keys released while another client had the keyboard (the window manager's Alt+Tab) never
  // came here: the server says what is held now
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  if (XQueryPointer(Dpy, Root, &root, &child, &rx, &ry, &wx, &wy, &mask)) InjectHeldKeys(HeldFromState(mask));
  if (f.mode != NotifyNormal || Outdated(f)) return;
  if (f.detail != NotifyPointer) KeyboardAt = f.window;
  EnsureIc(Wins[h]);
  if (Wins[h].Ic) XSetICFocus(Wins[h].Ic);
  InjectActivation(h, true);
}

void TX11Display::TImpl::OnFocusOut(HWND h, const XFocusChangeEvent& f) {
  if (!h || f.mode != NotifyNormal || f.detail == NotifyInferior || Outdated(f)) return;
  if (KeyboardAt == f.window) KeyboardAt = 0;
  if (Wins[h].Ic) XUnsetICFocus(Wins[h].Ic);
  InjectActivation(h, false);
}

void TX11Display::TImpl::OnKey(HWND h, XKeyEvent& k) {
  InjectHeldKeys(HeldFromState(k.state));
  // the key's identity comes from the first (Latin) group, so shortcuts work in any layout
  KeySym base = XkbKeycodeToKeysym(Dpy, KeyCode(k.keycode), 0, 0);
  UINT vk = KeysymToVk(base);
  std::string text;
  if (k.type == KeyPress) {
    char buf[64];
    KeySym ks = 0;
    Status st = 0;
    int n = 0;
    if (h) EnsureIc(Wins[h]);
    if (h && Wins[h].Ic)
      n = Xutf8LookupString(Wins[h].Ic, &k, buf, sizeof buf - 1, &ks, &st);
    else
      n = XLookupString(&k, buf, sizeof buf - 1, &ks, nullptr);
    if (n > 0 && (st == XLookupChars || st == XLookupBoth || !(h && Wins[h].Ic))) text.assign(buf, size_t(n));
    if (!vk) vk = KeysymToVk(ks);
    // control characters come from the key itself
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x20 && vk != VK_RETURN && vk != VK_BACK &&
        vk != VK_TAB && vk != VK_ESCAPE)
      text.clear();
    if (k.state & ControlMask) text.clear();
  }
  if (vk || !text.empty()) InjectKey(vk, k.type == KeyPress, text);
}

// Another client asks for the clipboard: the targets offered, or the text as UTF-8 or Latin-1.
void TX11Display::TImpl::AnswerSelectionRequest(const XSelectionRequestEvent& rq) {
  XEvent reply;
  memset(&reply, 0, sizeof reply);
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = rq.requestor;
  reply.xselection.selection = rq.selection;
  reply.xselection.target = rq.target;
  reply.xselection.time = rq.time;
  reply.xselection.property = XNone;
  if (rq.target == Targets) {
    Atom t[3] = {Targets, Utf8String, XA_STRING};
    XChangeProperty(Dpy, rq.requestor, rq.property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(t), 3);
    reply.xselection.property = rq.property;
  } else if (rq.target == Utf8String || rq.target == XA_STRING) {
    XChangeProperty(Dpy, rq.requestor, rq.property, rq.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(ClipText.data()), int(ClipText.size()));
    reply.xselection.property = rq.property;
  }
  XSendEvent(Dpy, rq.requestor, False, 0, &reply);
}

void TX11Display::SetCursorShape(HWND Top, uintptr_t CursorId) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (it == I.Wins.end()) return;
  auto c = I.Cursors.find(CursorId);
  if (c == I.Cursors.end()) c = I.Cursors.emplace(CursorId, CursorFor(I.Dpy, CursorId)).first;
  XDefineCursor(I.Dpy, it->second.X, c->second);
}

void TX11Display::SetPointerGrab(HWND Top, bool Grab) {
  auto& I = *Impl_;
  if (I.Gone) return;
  auto it = I.Wins.find(Top);
  if (Grab) {
    if (it == I.Wins.end() || !it->second.Mapped) return;
    XGrabPointer(I.Dpy, it->second.X, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, XNone, XNone, CurrentTime);
  } else {
    XUngrabPointer(I.Dpy, CurrentTime);
  }
  XFlush(I.Dpy);
}

bool TX11Display::SetClipboard(const std::string& Text) {
  auto& I = *Impl_;
  if (I.Gone) return false;
  I.ClipText = Text;
  XSetSelectionOwner(I.Dpy, I.Clipboard, I.Helper, CurrentTime);
  I.OwnClipboard = XGetSelectionOwner(I.Dpy, I.Clipboard) == I.Helper;
  return I.OwnClipboard;
}

bool TX11Display::GetClipboard(std::string* Text) {
  auto& I = *Impl_;
  if (I.Gone) return false;
  ::Window owner = XGetSelectionOwner(I.Dpy, I.Clipboard);
  if (owner == I.Helper) {
    *Text = I.ClipText;
    return true;
  }
  if (owner == XNone) return false;
  XConvertSelection(I.Dpy, I.Clipboard, I.Utf8String, I.PropTransfer, I.Helper, CurrentTime);
  XFlush(I.Dpy);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  XEvent e;
  while (std::chrono::steady_clock::now() < until) {
    if (XCheckTypedWindowEvent(I.Dpy, I.Helper, SelectionNotify, &e)) {
      if (e.xselection.property == XNone) return false;
      // asked as UTF8_STRING; an owner that answers in another shape gives no text
      auto text = ReadXBytes(I.Dpy, I.Helper, I.PropTransfer, I.Utf8String, 1ul << 26, true);
      if (!text) return false;
      *Text = std::move(*text);
      return true;
    }
    struct timespec ts{0, 5 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  return false;
}

void TX11Display::Beep() {
  if (!Impl_->Gone) XBell(Impl_->Dpy, 0);
}
