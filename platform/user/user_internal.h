#pragma once
// Internal state of the window system, shared by its source files.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/zeroed_pixels.h"
#include "platform/user/display_backend.h"
#include "platform/user/user.h"

namespace user_detail {

struct TWndClass {
  std::string Name;  // as registered
  ATOM Atom = 0;
  UINT Style = 0;
  WNDPROC Proc = nullptr;
  int ClsExtra = 0, WndExtra = 0;
  HINSTANCE Instance = nullptr;
  HICON Icon = nullptr, IconSm = nullptr;
  HCURSOR Cursor = nullptr;
  HBRUSH Background = nullptr;
  std::vector<LONG_PTR> Extra;
};

struct TScrollState {
  int Min = 0, Max = 100;
  UINT Page = 0;
  int Pos = 0;
  // While the bar's own thumb is dragged (Tracking), TrackPos is where the drag put it; otherwise
  // the track position a window asks for is Pos.
  int TrackPos = 0;
  bool Tracking = false;
  bool Disabled = false;
};

struct TWnd {
  HWND Handle = nullptr;
  TWndClass* Class = nullptr;
  DWORD Style = 0, ExStyle = 0;
  WNDPROC Proc = nullptr;
  TWnd* Parent = nullptr;  // child windows only
  TWnd* Owner = nullptr;   // top-level windows only
  // Shown and activated by the program while a stay-on-top window of it was shown (a window the
  // user opened from a menu or a button): it stands in the stay-on-top band, in front of those
  // windows, until it is hidden.
  bool OpenedInFront = false;
  std::vector<TWnd*> Children;  // z-order, front first
  RECT Rect;        // window rectangle: parent client coordinates (top-level: screen)
  RECT Client;      // client rectangle in window coordinates
  RECT NormalRect;  // restored placement of a maximised or minimised top-level window
  bool RestoreMaximized = false;  // minimised from the maximised state: a restore maximises again
  std::string Text;
  LONG_PTR UserData = 0;
  UINT_PTR Id = 0;
  HMENU Menu = nullptr;
  HINSTANCE Instance = nullptr;
  std::vector<LONG_PTR> Extra;
  std::vector<std::pair<std::string, HANDLE>> Props;
  DWORD ThreadId = 0;
  bool Destroying = false;
  bool Dead = false;
  // painting
  HRGN Update = nullptr;  // client coordinates; NULL = nothing to paint
  bool EraseBk = false;
  bool NcPaint = false;
  bool InternalPaint = false;
  bool InPaint = false;
  bool NcActive = false;  // the frame's look as the last default WM_NCACTIVATE set it
  HRGN WindowRgn = nullptr;
  HFONT Font = nullptr;
  HICON Icons[2] = {nullptr, nullptr};
  TScrollState Scroll[2];
  bool FlatScrollBars = false;  // InitializeFlatSB: the bars are drawn flat
  // top-level surface
  // on fresh pages: a main window's surface takes a few page faults rather than hundreds
  std::vector<uint32_t, gdi::PixelPageAllocator<uint32_t>> Pixels;
  int SurfW = 0, SurfH = 0;
  RECT Dirty{0, 0, 0, 0};
  std::vector<HDC> OpenDCs;
  // a layered top-level window (WS_EX_LAYERED): either its painted surface seen through the
  // attributes of SetLayeredWindowAttributes, or the picture of UpdateLayeredWindow, which then
  // replaces painting altogether
  enum class TLayer { Unset, Attributes, Picture } Layer = TLayer::Unset;
  BYTE Alpha = 255;
  bool UseAlpha = false, UseKey = false;
  COLORREF Key = 0;
  std::vector<uint32_t> Picture;  // premultiplied BGRA, PictureW x PictureH
  int PictureW = 0, PictureH = 0;
  std::vector<uint32_t> Shown;    // what the display gets for a layered window, SurfW x SurfH
  bool EverShown = false;
};

struct TSentMessage {
  HWND Hwnd;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result = 0;
  bool Done = false;
  bool Abandoned = false;
  DWORD SenderThread = 0;
};

struct TTimer {
  HWND Hwnd;
  UINT_PTR Id;
  UINT Elapse;
  TIMERPROC Proc;
  uint64_t Due;
  bool Pending = false;  // a WM_TIMER for it is waiting to be taken
};

struct THook {
  HHOOK Handle;
  int Id;
  HOOKPROC Proc;
};

struct TRawInput {
  enum Kind { MouseMove, MouseButton, Wheel, Key, Held } Kind;
  POINT Pt;
  TInputButton Button = TInputButton::Left;
  bool Down = false;
  int Delta = 0;
  UINT Vk = 0;
  std::string Text;
  DWORD Time = 0;
};

struct TThreadQueue {
  DWORD ThreadId = 0;
  std::deque<MSG> Posted;
  std::deque<TSentMessage*> Sent;
  bool QuitPosted = false;
  int QuitCode = 0;
  std::vector<TTimer> Timers;
  std::vector<THook> Hooks;  // most recent first
  int WakeFd = -1;
  int SendDepth = 0;
  DWORD MsgTime = 0;
  POINT MsgPos;
};

// One lock for the tables and the queues; never held while a window procedure runs.
std::recursive_mutex& Lock();
TWnd* FromHandle(HWND h);        // NULL when h is not a live window
TWnd* FromHandleAny(HWND h);     // also windows being destroyed
TThreadQueue* QueueOf(DWORD threadId, bool create);
TThreadQueue* MyQueue();
DWORD CurrentThread();
uint64_t NowMs();
DWORD TickMs();
void Wake(TThreadQueue* q);

// tree helpers
TWnd* TopLevelOf(TWnd* w);
bool IsVisibleChain(TWnd* w);
POINT ClientOriginInTop(TWnd* w);   // the client area's top-left in the top-level window's coordinates
POINT WindowOriginInTop(TWnd* w);   // the window's top-left in the top-level window's coordinates
POINT ClientOriginOnScreen(TWnd* w);
RECT WindowRectOnScreen(TWnd* w);
// A window's place as kept: its corner within +-MaxWindowCoordinate and its size within 0 to
// MaxWindowCoordinate, so that the sums of nested windows' places and sizes stay integers whatever
// a caller (or a layout read from a file) asks for.
constexpr LONG MaxWindowCoordinate = 1 << 24;
RECT PlacedRect(int64_t x, int64_t y, int64_t cx, int64_t cy);
std::vector<TWnd*> TopLevels();     // front first
void RemoveFromZOrder(TWnd* w);
void InsertInZOrder(TWnd* w, HWND after);

LRESULT CallProc(TWnd* w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallCbtHook(int code, WPARAM wp, LPARAM lp);

// non-client geometry
struct TFrameMetrics {
  int Border = 0;   // frame width on each side
  int Edge = 0;     // client edge inside the frame
  int Caption = 0;  // caption height (0 none)
  bool SmallCaption = false;
  int MenuBar = 0;
  int VScroll = 0, HScroll = 0;
};
TFrameMetrics FrameOf(TWnd* w);
RECT DefaultClientRect(TWnd* w, const RECT& windowRect);  // window-relative result
int DefaultHitTest(TWnd* w, POINT screen);
void DrawDefaultFrame(TWnd* w, HDC dc, bool active);
void RecalcClient(TWnd* w);

// surfaces and painting
void EnsureSurface(TWnd* top);
void AddDirty(TWnd* top, const RECT& r);
void PresentDirty();
// Puts every change on the display now: pending surface changes, what open DCs drew, then a
// flush of the backend. Blocking work (UpdateWindow, Sleep, GdiFlush ...) calls it.
void ShowPixelsNow();
// The pixels the display shows for a top-level window, brought up to date inside Area (window
// coordinates); premultiplied with a meaningful alpha when Layered is set on return.
const uint32_t* ShownPixels(TWnd* top, const RECT& area, bool* layered);
// Layered windows: the style bit came or went; a picture-fed window takes no painting.
void LayeringChanged(TWnd* top);
bool FedByPicture(TWnd* w);
// Something on the screen moved, appeared or changed inside Area (screen coordinates; NULL: the
// whole screen): the screen DC composes that part again when next asked.
void ScreenChanged(const RECT* area = nullptr);
// Composes Area (screen coordinates) of the screen picture Pixels, which covers Screen.
void ComposeScreen(uint32_t* pixels, const RECT& screen, const RECT& area);
void InvalidateWindowArea(TWnd* w, HRGN windowRgnCoords, bool erase, bool frame, int childMode);
void InvalidateWhole(TWnd* w, bool erase);
TWnd* FindPaintWindow(DWORD threadId, HWND filter);
void ForgetPaint(TWnd* w);
void ParentAreaChanged(TWnd* w, const RECT& oldRectInParent);
// Repaints the frame now through WM_NCPAINT (nothing while the window cannot be seen).
void RedrawFrameNow(TWnd* w);
// A WM_PAINT due only to the frame becomes WM_NCPAINT alone; true when that was the case.
bool PaintFrameOnly(TWnd* w);

// The work area of the monitor the window is on (where it will be restored, when minimised).
RECT WorkAreaOf(TWnd* w);

// activation and focus
HWND ActiveWindow();
void SetActiveInternal(TWnd* w, bool mouse);
// The window that takes input in place of a disabled top-level window: the front one it owns,
// else the program's front window that takes input (a modal box may belong to another window);
// NULL when none is shown.
TWnd* BlockingWindow(TWnd* w);
void WindowGoingAway(TWnd* w);
HWND FocusWindow();
void ClearFocusIfInside(TWnd* w);

// input
// The deepest visible window under a screen point; windows in Skip give way to what is beneath.
TWnd* WindowAtScreen(POINT pt, const std::vector<TWnd*>& skip = {});
bool NextInputMessage(TThreadQueue* q, HWND filter, UINT mn, UINT mx, bool remove, MSG* out);
void SetKeyDown(UINT vk, bool down);
void CaptureGone(TWnd* w);
HWND CaptureWindow();

// menus
LRESULT MenuBarHitAndTrack(TWnd* w, POINT screen);
int MenuBarHeight(TWnd* w, int width);
void DrawMenuBarInto(TWnd* w, HDC dc, const RECT& barRect);
void TrackSystemMenu(TWnd* w, bool keyboard);
// Alt or F10 (mnemonic 0) makes the first title hot; Alt+letter opens the title with that mnemonic.
bool HandleMenuKey(TWnd* w, UINT vk, char32_t mnemonic = 0);
// An Alt press whose sequence went partly to another client (a window manager's Alt+Tab) is no
// bare Alt: its release must not enter the menu bar.
void ForgetAltAlone();
// The mouse over the menu bar outside the menu loop: the title under it is hot.
void MenuBarHover(TWnd* w, POINT screen, bool inside);

// scroll bars
void DrawScrollBars(TWnd* w, HDC dc);
void TrackScrollBar(TWnd* w, int bar, POINT screen);
void ResetDefaultState(TWnd* w);

bool IsMatch(UINT msg, UINT mn, UINT mx);
bool IsDisplayThread();  // the calling thread is the one the display backend serves
// The window stands in the stay-on-top band: WS_EX_TOPMOST, opened in front of such windows, or
// owned by a window that does.
bool InTopmostBand(const TWnd* W);
// The desktop went away (InjectDesktopGone); a display installed afterwards is a desktop again.
extern std::atomic<bool> g_desktopGone;

}  // namespace user_detail
