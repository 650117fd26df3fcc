// Window classes, the window table and tree, creation and destruction, window longs,
// properties and procedure instances.
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <unordered_set>

#include "platform/core/ascii_case.h"
#include "platform/core/errors.h"
#include "platform/core/synch.h"
#include "platform/user/mdi.h"
#include "platform/user/user_internal.h"

namespace user_detail {

namespace {
// Recursive because functions that hold it call others that take it again: RegisterClassExA keeps
// it while FindClass locks once more, and QueueOf or FromHandleAny may be entered from code that
// already has it.
std::recursive_mutex g_lock;
// Owns the windows through raw pointers: CreateWindowExA puts a window in and FreeWnd takes it out
// and deletes it. Code that has run a window procedure must look its handle up here again before
// using an old TWnd pointer.
std::unordered_map<uintptr_t, TWnd*> g_windows;
std::vector<std::unique_ptr<TWndClass>> g_classes;
std::unordered_map<DWORD, std::unique_ptr<TThreadQueue>> g_queues;
// Only ever counts up, in steps of 2, so a handle kept after its window died finds nothing in the
// table instead of some newer window. It starts above 0x10000, the value GetDesktopWindow returns.
uintptr_t g_nextHandle = 0x10010;
ATOM g_nextAtom = 0xC000;
// A window without a Parent stands here; one with a Parent stands in that parent's Children
// instead. Moving between the two lists is SetParent's work.
std::vector<TWnd*> g_topLevels;  // front first
// A function with its object, whose address is passed around as if it were a WNDPROC. It is data
// and not code, so a window procedure taken from a window has to be called through
// CallWindowProcA.
struct TProcInstance {
  ProcInstanceFn Fn;
  void* Self;
};
// The addresses handed out by CreateProcInstance. Membership here is the one thing that tells such
// an address from a real function pointer.
std::unordered_set<const void*> g_instances;

}  // namespace

std::recursive_mutex& Lock() { return g_lock; }

// The same ids as the platform core's threads, so PostThreadMessage takes what GetCurrentThreadId gives.
DWORD CurrentThread() { return GetCurrentThreadId(); }

namespace {
// Milliseconds added to the real clock. The sum is unsigned and may wrap: HoldMessageClock adds a
// negative difference this way and the total still comes out right.
std::atomic<uint64_t> g_clockAdvance{0};
// while held, the real time read when the hold began (0: not held)
std::atomic<uint64_t> g_clockHeldAt{0};

uint64_t RealClockMs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

// A hold freezes the real part of the sum but not the advance, so AdvanceMessageClock still moves
// time on while the clock is held.
uint64_t NowMs() {
  const uint64_t held = g_clockHeldAt.load();
  return (held ? held : RealClockMs()) + g_clockAdvance.load();
}

// The low 32 bits, which wrap to 0 after about 49.7 days. Compare two ticks by their unsigned
// difference, not by which is larger.
DWORD TickMs() { return DWORD(NowMs()); }

TWnd* FromHandleAny(HWND h) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = g_windows.find(reinterpret_cast<uintptr_t>(h));
  return it == g_windows.end() ? nullptr : it->second;
}
// Dead is set just before WM_NCDESTROY is delivered, so from then on this returns null while
// FromHandleAny still finds the window. A window that is merely Destroying is still found here.
TWnd* FromHandle(HWND h) {
  TWnd* w = FromHandleAny(h);
  return w && !w->Dead ? w : nullptr;
}

// With create false a thread that has no queue yet gives null, so the caller can tell that case
// apart. The queue sits behind a unique_ptr, so the returned pointer stays good when the map
// rehashes.
TThreadQueue* QueueOf(DWORD threadId, bool create) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = g_queues.find(threadId);
  if (it != g_queues.end()) return it->second.get();
  if (!create) return nullptr;
  auto q = std::make_unique<TThreadQueue>();
  q->ThreadId = threadId;
  q->WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  TThreadQueue* raw = q.get();
  g_queues[threadId] = std::move(q);
  return raw;
}
TThreadQueue* MyQueue() {
  // Cached per thread, which spares the lock and the lookup after the first call. It relies on a
  // queue staying in g_queues once it has been made.
  thread_local TThreadQueue* q = nullptr;
  if (!q) q = QueueOf(CurrentThread(), true);
  return q;
}
void Wake(TThreadQueue* q) {
  if (!q || q->WakeFd < 0) return;
  uint64_t one = 1;
  // Adds one to the eventfd's counter, which makes the descriptor readable; several wakes before
  // the thread reads it merge into one. The descriptor does not block, and a write refused because
  // the counter is full loses nothing, since it is readable already.
  ssize_t r = write(q->WakeFd, &one, sizeof one);
  (void)r;
}

// Takes either form of a class name: an integer atom in the pointer's low word, matched against
// Atom, or a string compared without regard to ASCII case. The pointer returned stays owned by
// g_classes and lasts until UnregisterClassA erases the class.
TWndClass* FindClass(LPCSTR name) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM a = ATOM(reinterpret_cast<uintptr_t>(name));
    for (auto& c : g_classes)
      if (c->Atom == a) return c.get();
    return nullptr;
  }
  std::string n = AsciiLowerCase(name);
  for (auto& c : g_classes)
    if (AsciiLowerCase(c->Name) == n) return c.get();
  // the system's MDI client class exists from its first use by name
  static bool mdiClientAsked = false;
  if (n == "mdiclient" && !mdiClientAsked) {
    // Set before the call, so that a lookup of the same name made while the class is being
    // registered returns null instead of coming back here without end.
    mdiClientAsked = true;
    if (EnsureMdiClientClass()) return FindClass(name);
  }
  return nullptr;
}

TWnd* TopLevelOf(TWnd* w) {
  while (w && w->Parent) w = w->Parent;
  return w;
}
// A hidden ancestor hides the window whatever its own bit says. A null window counts as visible,
// because the loop then has nothing to test.
bool IsVisibleChain(TWnd* w) {
  for (; w; w = w->Parent)
    if (!(w->Style & WS_VISIBLE)) return false;
  return true;
}
// Each step adds the window's place in its parent's client area and that client area's offset in
// the parent. A child at (10, 20) in a top-level window whose client area starts at (4, 23) gives
// (14, 43). A top-level window gives (0, 0), as its own Rect is in screen coordinates and is left
// to the callers.
POINT WindowOriginInTop(TWnd* w) {
  POINT p{0, 0};
  while (w && w->Parent) {
    p.x += w->Rect.left + w->Parent->Client.left;
    p.y += w->Rect.top + w->Parent->Client.top;
    w = w->Parent;
  }
  return p;
}
POINT ClientOriginInTop(TWnd* w) {
  POINT p = WindowOriginInTop(w);
  p.x += w->Client.left;
  p.y += w->Client.top;
  return p;
}
// Works in 64 bits so the clamping happens before anything is narrowed. A negative size becomes 0:
// x = 50 with cx = -10 gives left = right = 50. The far edge is at most twice MaxWindowCoordinate,
// 1 << 25, which fits a LONG.
RECT PlacedRect(int64_t x, int64_t y, int64_t cx, int64_t cy) {
  const LONG l = LONG(std::clamp<int64_t>(x, -MaxWindowCoordinate, MaxWindowCoordinate));
  const LONG t = LONG(std::clamp<int64_t>(y, -MaxWindowCoordinate, MaxWindowCoordinate));
  return RECT{l, t, l + LONG(std::clamp<int64_t>(cx, 0, MaxWindowCoordinate)),
              t + LONG(std::clamp<int64_t>(cy, 0, MaxWindowCoordinate))};
}
// Takes the size from the window's own Rect and the position from the chain of parents. The window
// must not be null, since its top-level window is read without a test.
RECT WindowRectOnScreen(TWnd* w) {
  TWnd* top = TopLevelOf(w);
  POINT o = WindowOriginInTop(w);
  LONG x = top->Rect.left + o.x, y = top->Rect.top + o.y;
  return RECT{x, y, x + (w->Rect.right - w->Rect.left), y + (w->Rect.bottom - w->Rect.top)};
}
POINT ClientOriginOnScreen(TWnd* w) {
  TWnd* top = TopLevelOf(w);
  POINT o = ClientOriginInTop(w);
  return POINT{top->Rect.left + o.x, top->Rect.top + o.y};
}
// Returns a copy, so restacking during a loop does not disturb the caller. The pointers in it can
// still outlive their windows, which is why callers that run procedures in the loop first turn
// them into handles.
std::vector<TWnd*> TopLevels() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return g_topLevels;
}

// Chooses the list by the window's present Parent, so it has to run before Parent is changed.
void RemoveFromZOrder(TWnd* w) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto& list = w->Parent ? w->Parent->Children : g_topLevels;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

namespace {
// Removes the window and puts it back at its new place, so it never stands in the list twice. The
// band of a top-level window comes from InTopmostBand and not from the value of after;
// HWND_TOPMOST alone does not lift a window that lacks the style bit.
void InsertInList(TWnd* w, HWND after) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto& list = w->Parent ? w->Parent->Children : g_topLevels;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  bool top = !w->Parent;
  auto isTopmost = [](TWnd* x) { return InTopmostBand(x); };
  if (after == HWND_BOTTOM) {
    list.push_back(w);
    return;
  }
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    size_t i = 0;
    // A window outside the stay-on-top band goes behind the band's windows at the front of the
    // list: with two of them, i ends at 2. Children have no band and go to index 0.
    if (top && !isTopmost(w))
      while (i < list.size() && isTopmost(list[i])) ++i;
    list.insert(list.begin() + i, w);
    // The windows it owns come forward with it and stay in front of it, in their own order: a
    // window brought up over its dialogs would hide them, and with no window manager to keep
    // them above it nothing brings them back.
    if (top) {
      // Follows the owners upwards, so a dialog owned by another dialog of w counts too. The depth
      // limit ends the walk even if the owners form a ring.
      auto ownedByW = [w](TWnd* x) {
        for (int depth = 0; x && depth < 64; ++depth)
          if ((x = x->Owner) == w) return true;
        return false;
      };
      // Gathers the owned windows directly behind w, keeping their order; the rotation then moves
      // w behind them. With w owning D1 and D2, the list w X D1 Y D2 becomes w D1 D2 X Y and then
      // D1 D2 w X Y. Windows ahead of index i are left as they are.
      auto owned = std::stable_partition(list.begin() + i + 1, list.end(), ownedByW);
      std::rotate(list.begin() + i, list.begin() + i + 1, owned);
    }
    return;
  }
  TWnd* a = FromHandleAny(after);
  auto it = std::find(list.begin(), list.end(), a);
  // An anchor that is gone or belongs to another list is not found, and neither is w itself, which
  // was erased above. The window then goes to the very front.
  if (it == list.end()) {
    list.insert(list.begin(), w);
    return;
  }
  list.insert(it + 1, w);
}
}  // namespace

// A window owned by a topmost one shares its band: a message box over a stay-on-top form goes
// above that form, not under every topmost window (where it would hide behind its own owner).
bool InTopmostBand(const TWnd* W) {
  // The limit of 64 owners ends the walk even if the owners form a ring.
  for (int depth = 0; W && depth < 64; W = W->Owner, ++depth)
    if ((W->ExStyle & WS_EX_TOPMOST) || W->OpenedInFront) return true;
  return false;
}

// The one entry for restacking that also tells the outside. A child changes only its parent's
// list; a top-level window marks its screen area as changed and sends the backend the complete
// order, front first.
void InsertInZOrder(TWnd* w, HWND after) {
  InsertInList(w, after);
  if (w->Parent) return;
  ScreenChanged(&w->Rect);
  if (TDisplayBackend* b = GetDisplayBackend()) {
    std::vector<HWND> order;
    for (TWnd* t : TopLevels()) order.push_back(t->Handle);
    b->WindowsRestacked(order);
  }
}

LRESULT CallProc(TWnd* w, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProcA(w->Proc, w->Handle, msg, wp, lp);
}

}  // namespace user_detail

void AdvanceMessageClock(uint32_t Ms) { user_detail::g_clockAdvance += Ms; }

void HoldMessageClock(bool Held) {
  using namespace user_detail;
  // Holding twice or releasing twice does nothing. Without this test a second hold would replace
  // the recorded start, and the time would jump.
  if (Held == (g_clockHeldAt.load() != 0)) return;
  const uint64_t real = RealClockMs();
  if (Held) {
    g_clockHeldAt = real;
  } else {
    // the clock goes on from where it stood: what the hold kept out becomes part of the advance,
    // so time never goes back
    g_clockAdvance += g_clockHeldAt.exchange(0) - real;
  }
}

using namespace user_detail;

// ---- procedure instances ----
WNDPROC CreateProcInstance(ProcInstanceFn fn, void* self) {
  // The caller owns the result and gives it back with FreeProcInstance. The object behind self
  // must outlive every use of the returned procedure.
  auto* inst = new TProcInstance{fn, self};
  std::lock_guard<std::recursive_mutex> g(Lock());
  g_instances.insert(inst);
  return reinterpret_cast<WNDPROC>(inst);
}
void FreeProcInstance(WNDPROC proc) {
  if (!proc) return;
  std::lock_guard<std::recursive_mutex> g(Lock());
  auto it = g_instances.find(reinterpret_cast<const void*>(proc));
  // An ordinary function pointer, or an instance freed already, is not in the set and is left
  // alone, so only what CreateProcInstance made is ever deleted.
  if (it == g_instances.end()) return;
  g_instances.erase(it);
  delete reinterpret_cast<TProcInstance*>(proc);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  TProcInstance* inst = nullptr;
  {
    // The lock covers just the lookup and is released before the call. A procedure may send to
    // another thread and wait, and that thread needs the lock to go on.
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (g_instances.count(reinterpret_cast<const void*>(proc))) inst = reinterpret_cast<TProcInstance*>(proc);
  }
  if (inst) return inst->Fn(inst->Self, hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// ---- classes ----
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> g(Lock());
  // The lock taken above stays held from this test until the class is stored, so two threads
  // cannot both register the same name.
  if (FindClass(wc->lpszClassName)) {
    SetLastError(1410);  // class already exists
    return 0;
  }
  auto c = std::make_unique<TWndClass>();
  // A class registered by an integer gets a printable name: the value 32770 becomes "#32770", the
  // same text a caller may pass as a string. Both forms therefore reach the system atoms below.
  c->Name = IS_INTRESOURCE(wc->lpszClassName) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(wc->lpszClassName))
                                               : std::string(wc->lpszClassName);
  if (c->Name == "#32768")
    c->Atom = MENU_CLASS_ATOM;
  else if (c->Name == "#32770")
    c->Atom = DIALOG_CLASS_ATOM;
  else
    c->Atom = g_nextAtom++;
  c->Style = wc->style;
  c->Proc = wc->lpfnWndProc;
  c->ClsExtra = wc->cbClsExtra;
  c->WndExtra = wc->cbWndExtra;
  c->Instance = wc->hInstance;
  c->Icon = wc->hIcon;
  c->IconSm = wc->hIconSm;
  c->Cursor = wc->hCursor;
  c->Background = wc->hbrBackground;
  ATOM a = c->Atom;
  g_classes.push_back(std::move(c));
  return a;
}

// Copies the fields the two structures share and lets RegisterClassExA do the checking and the
// storing.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA x;
  x.style = wc->style;
  x.lpfnWndProc = wc->lpfnWndProc;
  x.cbClsExtra = wc->cbClsExtra;
  x.cbWndExtra = wc->cbWndExtra;
  x.hInstance = wc->hInstance;
  x.hIcon = wc->hIcon;
  x.hCursor = wc->hCursor;
  x.hbrBackground = wc->hbrBackground;
  x.lpszMenuName = wc->lpszMenuName;
  x.lpszClassName = wc->lpszClassName;
  return RegisterClassExA(&x);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  TWndClass* c = FindClass(className);
  if (!c) return FALSE;
  // Windows hold a plain pointer to their class, so erasing a class still in use would leave them
  // pointing at freed memory. The lock keeps the window table unchanged between this check and the
  // erase.
  for (auto& [h, w] : g_windows)
    if (w->Class == c) {
      SetLastError(1412);  // class still has windows
      return FALSE;
    }
  g_classes.erase(std::remove_if(g_classes.begin(), g_classes.end(), [c](auto& p) { return p.get() == c; }),
                  g_classes.end());
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* out) {
  TWndClass* c = FindClass(className);
  if (!c || !out) return FALSE;
  out->style = c->Style;
  out->lpfnWndProc = c->Proc;
  out->cbClsExtra = c->ClsExtra;
  out->cbWndExtra = c->WndExtra;
  out->hInstance = c->Instance;
  out->hIcon = c->Icon;
  out->hCursor = c->Cursor;
  out->hbrBackground = c->Background;
  // Points into the class's own string; it is valid only while the class stays registered and must
  // not be freed by the caller.
  out->lpszClassName = c->Name.c_str();
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buf, int size) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || !buf || size <= 0) return 0;
  // Leaves room for the terminator: with size 4 the name "Button" is cut to "But" and 3 is
  // returned.
  int n = std::min<int>(int(w->Class->Name.size()), size - 1);
  memcpy(buf, w->Class->Name.data(), size_t(n));
  buf[n] = 0;
  return n;
}

ATOM GetClassAtom(HWND hwnd) {
  TWnd* w = FromHandleAny(hwnd);
  return w ? w->Class->Atom : 0;
}

DWORD GetClassLongA(HWND hwnd, int index) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w) return 0;
  switch (index) {
    case GCL_STYLE: return w->Class->Style;
    case GCLP_HBRBACKGROUND: return DWORD(reinterpret_cast<uintptr_t>(w->Class->Background));
    case GCLP_HCURSOR: return DWORD(reinterpret_cast<uintptr_t>(w->Class->Cursor));
    case -32: return w->Class->Atom;  // GCW_ATOM
  }
  return 0;
}
// The class is shared, so a change reaches all its windows at once, not just the one named. The
// value from before is returned.
DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w) return 0;
  DWORD old = GetClassLongA(hwnd, index);
  if (index == GCL_STYLE) w->Class->Style = UINT(value);
  if (index == GCLP_HCURSOR) w->Class->Cursor = reinterpret_cast<HCURSOR>(uintptr_t(DWORD(value)));
  return old;
}

// ---- creation ----
namespace {
// CW_USEDEFAULT in x decides for both coordinates, and in cx for both sizes; y and cy are then
// ignored. A child gets 0 for them, a top-level window a cascaded place and three quarters of the
// work area, such as 1440 of a width of 1920.
RECT DefaultPlacement(int x, int y, int cx, int cy, bool child) {
  static int cascade = 0;
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (!child && x == CW_USEDEFAULT) {
    // Each window placed by default stands 26 pixels further right and down, the third at an
    // offset of 52. After eight the offset returns to 0, so the cascade does not walk off the
    // screen.
    x = work.left + 26 * (cascade % 8);
    y = work.top + 26 * (cascade % 8);
    ++cascade;
  } else if (x == CW_USEDEFAULT) {
    x = y = 0;
  }
  if (cx == CW_USEDEFAULT) {
    cx = child ? 0 : (work.right - work.left) * 3 / 4;
    cy = child ? 0 : (work.bottom - work.top) * 3 / 4;
  }
  return PlacedRect(x, y, cx, cy);
}

// Releases what the window holds and the window itself. It does not touch the z-order lists, so
// the window must be out of them by now, or, as when a hook refuses the creation, not yet in them.
void FreeWnd(TWnd* w) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  g_windows.erase(reinterpret_cast<uintptr_t>(w->Handle));
  if (w->Update) DeleteObject(w->Update);
  if (w->WindowRgn) DeleteObject(w->WindowRgn);
  for (HDC dc : w->OpenDCs) DeleteDC(dc);
  delete w;
}
}  // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param) {
  TWndClass* cls = FindClass(className);
  if (!cls) {
    SetLastError(1407);  // cannot find window class
    return nullptr;
  }
  TWnd* parentW = nullptr;
  TWnd* ownerW = nullptr;
  if (parent && parent != HWND_MESSAGE) {
    TWnd* p = FromHandle(parent);
    if (!p) {
      SetLastError(1400);  // invalid window handle
      return nullptr;
    }
    // A child hangs in the tree under p itself. Any other window is only owned, and always by a
    // top-level window, even when the caller passed a control.
    if (style & WS_CHILD)
      parentW = p;
    else
      ownerW = TopLevelOf(p);
  } else if (style & WS_CHILD) {
    SetLastError(1406);  // a child needs a parent
    return nullptr;
  }
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CLIPSIBLINGS | WS_CAPTION;
  if (exStyle & WS_EX_TOPMOST && (style & WS_CHILD)) exStyle &= ~DWORD(WS_EX_TOPMOST);

  auto* w = new TWnd;
  w->Class = cls;
  // The window starts hidden whatever was asked. The local style keeps WS_VISIBLE, and ShowWindow
  // at the end does the showing once the creation messages are through.
  w->Style = style & ~DWORD(WS_VISIBLE);
  w->ExStyle = exStyle;
  w->Proc = cls->Proc;
  w->Parent = parentW;
  w->Owner = ownerW;
  w->Instance = inst;
  w->ThreadId = CurrentThread();
  // One 8-byte slot per 8 extra bytes, rounded up, plus one: 30 bytes give 37 / 8 + 1 = 5 slots.
  // GetWindowLongPtrA divides a byte index by 8 to find its slot.
  w->Extra.assign(size_t((cls->WndExtra + 7) / 8 + 1), 0);
  // The same argument is a control id for a child and a menu for any other window; the two are
  // kept in separate fields so that only a real menu is destroyed later.
  if (style & WS_CHILD)
    w->Id = reinterpret_cast<UINT_PTR>(menuOrId);
  else
    w->Menu = menuOrId;
  w->Rect = DefaultPlacement(x, y, width, height, parentW != nullptr);
  w->Client = RECT{0, 0, w->Rect.right - w->Rect.left, w->Rect.bottom - w->Rect.top};
  w->NormalRect = w->Rect;
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    w->Handle = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 2;
    // From here the handle resolves, which the CBT hook and the messages below depend on.
    g_windows[reinterpret_cast<uintptr_t>(w->Handle)] = w;
  }
  HWND h = w->Handle;
  // Called for its effect: the creating thread now has a queue, so QueueOf finds one for this
  // window's thread even without create.
  MyQueue();

  CREATESTRUCTA cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.x = w->Rect.left;
  cs.y = w->Rect.top;
  cs.cx = w->Rect.right - w->Rect.left;
  cs.cy = w->Rect.bottom - w->Rect.top;
  cs.style = LONG(style);
  cs.lpszName = windowName;
  // "#32768" and "#32770" are the decimal spellings of the system classes' atoms: whichever form the
  // creator used, a CBT hook sees the atom, as it would for the system's own menus and dialogs
  bool systemAtom = cls->Atom == MENU_CLASS_ATOM || cls->Atom == DIALOG_CLASS_ATOM;
  cs.lpszClass = systemAtom ? MAKEINTATOM(cls->Atom) : className;
  cs.dwExStyle = exStyle;

  CBT_CREATEWNDA cbt{&cs, HWND_TOP};
  // The placement before the hook runs, against which both ways of changing it are compared.
  const RECT asked = w->Rect;
  if (CallCbtHook(HCBT_CREATEWND, WPARAM(h), LPARAM(&cbt))) {
    FreeWnd(w);
    return nullptr;
  }
  // The hook may change the placement, through the creation record or by moving the window
  // (a dialog asked for at a place); a changed record wins.
  const bool recordChanged = cs.x != asked.left || cs.y != asked.top || cs.cx != asked.right - asked.left ||
                             cs.cy != asked.bottom - asked.top;
  // If the hook moved the window but left the record alone, neither condition holds and the moved
  // rectangle stays. Asked for at x = 100 and moved to 300 while cs.x is still 100, the window
  // remains at 300.
  if (recordChanged || EqualRect(&w->Rect, &asked)) w->Rect = PlacedRect(cs.x, cs.y, cs.cx, cs.cy);
  InsertInZOrder(w, HWND_TOP);

  if (!parentW) {
    // Only resizable or captioned windows are asked for their limits. The record is filled with
    // defaults first, so a procedure that ignores the message leaves usable values.
    if ((w->Style & WS_THICKFRAME) || (w->Style & WS_CAPTION) == WS_CAPTION) {
      MINMAXINFO mmi;
      RECT work;
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
      mmi.ptMaxPosition = POINT{work.left, work.top};
      mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
      Send(h, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
      if (!FromHandle(h)) return nullptr;
      // Of the answers only the largest tracking size is applied here: a window 3000 wide with a
      // limit of 2000 is cut to 2000, its top-left corner staying in place.
      LONG cx = std::min(w->Rect.right - w->Rect.left, mmi.ptMaxTrackSize.x);
      LONG cy = std::min(w->Rect.bottom - w->Rect.top, mmi.ptMaxTrackSize.y);
      w->Rect.right = w->Rect.left + cx;
      w->Rect.bottom = w->Rect.top + cy;
    }
    if (GetDisplayBackend()) {
      // menus, drop-downs and hints float free of the desktop's window management
      bool floating = (w->Style & WS_POPUP) && (w->Style & WS_CAPTION) != WS_CAPTION &&
                      (w->ExStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE));
      GetDisplayBackend()->WindowCreated(h, floating);
    }
  }
  w->NormalRect = w->Rect;
  // The record is filled again because the hook or the size limit may have changed the rectangle
  // since; WM_NCCREATE and WM_CREATE then carry the real placement.
  cs.x = w->Rect.left;
  cs.y = w->Rect.top;
  cs.cx = w->Rect.right - w->Rect.left;
  cs.cy = w->Rect.bottom - w->Rect.top;

  // A zero answer refuses the window. The handler may have destroyed it itself, so the handle is
  // looked up before DestroyWindow is called; the same pattern follows WM_CREATE, where -1 is the
  // refusal.
  if (!Send(h, WM_NCCREATE, 0, LPARAM(&cs))) {
    if (FromHandle(h)) DestroyWindow(h);
    return nullptr;
  }
  if (!FromHandle(h)) return nullptr;
  // Nothing above stores windowName in Text, so this passes on whatever the handling of
  // WM_NCCREATE left there.
  if (!parentW && GetDisplayBackend()) GetDisplayBackend()->WindowTitle(h, w->Text);
  // Until now Client covered the whole window. It has to be right before WM_CREATE, whose handler
  // may measure the client area or place children in it.
  RecalcClient(w);
  // a top-level window gets its surface when it is first shown or painted: most windows of a
  // program are made at start and never shown
  if (!parentW && (w->Style & WS_VISIBLE)) EnsureSurface(w);
  if (Send(h, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    if (FromHandle(h)) DestroyWindow(h);
    return nullptr;
  }
  if (!FromHandle(h)) return nullptr;
  Send(h, WM_SIZE, SIZE_RESTORED,
       MAKELPARAM(WORD(w->Client.right - w->Client.left), WORD(w->Client.bottom - w->Client.top)));
  POINT co{w->Rect.left + w->Client.left, w->Rect.top + w->Client.top};
  Send(h, WM_MOVE, 0, MAKELPARAM(WORD(co.x), WORD(co.y)));
  if (!FromHandle(h)) return nullptr;
  if (parentW && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
    // The notice climbs through the ancestors. One that has WS_EX_NOPARENTNOTIFY still gets it but
    // passes it no further.
    for (TWnd* p = parentW; p; p = p->Parent) {
      Send(p->Handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, WORD(w->Id)), LPARAM(h));
      if (p->ExStyle & WS_EX_NOPARENTNOTIFY) break;
    }
  }
  if (!FromHandle(h)) return nullptr;
  if (style & WS_VISIBLE) {
    int cmd = SW_SHOW;
    if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    // Tested last, so a window asked to be both maximised and minimised starts minimised.
    if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    // Cleared so that ShowWindow starts from the plain state and makes the change itself, instead
    // of finding the bits already set.
    w->Style &= ~DWORD(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(h, cmd);
  }
  return FromHandle(h) ? h : nullptr;
}

// ---- destruction ----
namespace {
// Parent first, then its children, so a parent can still use its controls while it handles
// WM_DESTROY. Handles are copied and looked up again because a handler may destroy any of them.
void SendDestroy(TWnd* w) {
  HWND h = w->Handle;
  Send(h, WM_DESTROY, 0, 0);
  TWnd* again = FromHandleAny(h);
  if (!again) return;
  std::vector<HWND> kids;
  for (TWnd* c : again->Children) kids.push_back(c->Handle);
  for (HWND k : kids)
    if (TWnd* c = FromHandleAny(k)) {
      c->Destroying = true;
      SendDestroy(c);
    }
}
// The opposite order to SendDestroy: the children are finished and freed before their parent, so
// no child is left with a pointer to a freed Parent.
void SendNcDestroy(TWnd* w) {
  HWND h = w->Handle;
  std::vector<HWND> kids;
  for (TWnd* c : w->Children) kids.push_back(c->Handle);
  for (HWND k : kids)
    if (TWnd* c = FromHandleAny(k)) SendNcDestroy(c);
  TWnd* again = FromHandleAny(h);
  if (!again) return;
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    // From now on FromHandle refuses the window, while WM_NCDESTROY can still read its longs and
    // read or remove its properties, since those functions use FromHandleAny.
    again->Dead = true;
  }
  WindowGoingAway(again);
  KillTimer(h, UINT_PTR(-1));  // every timer of the window
  // Calls the procedure directly with the window in hand, as the handle no longer counts as live.
  CallProc(again, WM_NCDESTROY, 0, 0);
  RemoveFromZOrder(again);
  if (!again->Parent) ScreenChanged(&again->Rect);
  if (!again->Parent && GetDisplayBackend()) GetDisplayBackend()->WindowDestroyed(h);
  // A menu belongs to its top-level window and goes with it.
  if (again->Menu && !(again->Style & WS_CHILD)) DestroyMenu(again->Menu);
  FreeWnd(again);
}
}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  if (!w) {
    SetLastError(1400);
    return FALSE;
  }
  // A second call from inside a destroy handler reports success and leaves the work to the call
  // already running.
  if (w->Destroying) return TRUE;
  // Only the thread that created a window may destroy it; 5 is the access denied error.
  if (w->ThreadId != CurrentThread()) {
    SetLastError(5);
    return FALSE;
  }
  // A nonzero answer from the hook keeps the window. It is asked before anything has changed, so
  // nothing has to be undone.
  if (CallCbtHook(HCBT_DESTROYWND, WPARAM(hwnd), 0)) return FALSE;
  w = FromHandle(hwnd);
  if (!w) return TRUE;
  w->Destroying = true;
  // owned windows go first
  if (!w->Parent) {
    // Handles are gathered first because each DestroyWindow changes the list of top-level windows.
    // An owned window gets its complete destruction, with its own hook call and messages.
    std::vector<HWND> owned;
    for (TWnd* t : TopLevels())
      if (t->Owner == w) owned.push_back(t->Handle);
    for (HWND o : owned) DestroyWindow(o);
  }
  if (w->Parent && !(w->ExStyle & WS_EX_NOPARENTNOTIFY)) {
    for (TWnd* p = w->Parent; p; p = p->Parent) {
      Send(p->Handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, WORD(w->Id)), LPARAM(hwnd));
      if (p->ExStyle & WS_EX_NOPARENTNOTIFY) break;
    }
  }
  // The messages and calls from here on can run program code that destroys the window, so it is
  // looked up again after such steps. A window already gone counts as success.
  if ((w = FromHandleAny(hwnd)) == nullptr) return TRUE;
  if (w->Style & WS_VISIBLE) {
    if (w->Parent)
      ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
  if ((w = FromHandleAny(hwnd)) == nullptr) return TRUE;
  // Focus, activation and capture are given up before WM_DESTROY, so input no longer goes to a
  // window that is being taken apart.
  ClearFocusIfInside(w);
  if (ActiveWindow() == hwnd) SetActiveInternal(nullptr, false);
  CaptureGone(w);
  if ((w = FromHandleAny(hwnd)) == nullptr) return TRUE;
  SendDestroy(w);
  if ((w = FromHandleAny(hwnd)) == nullptr) return TRUE;
  SendNcDestroy(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FromHandle(hwnd) != nullptr; }

BOOL IsChild(HWND parent, HWND hwnd) {
  TWnd* p = FromHandle(parent);
  TWnd* w = FromHandle(hwnd);
  if (!p || !w) return FALSE;
  for (TWnd* x = w->Parent; x; x = x->Parent)
    if (x == p) return TRUE;
  return FALSE;
}

// An owner is reported only for WS_POPUP windows; an overlapped window that has an owner gives
// null here, while GetWindow with GW_OWNER still finds it.
HWND GetParent(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return nullptr;
  if (w->Style & WS_CHILD) return w->Parent ? w->Parent->Handle : nullptr;
  if (w->Style & WS_POPUP) return w->Owner ? w->Owner->Handle : nullptr;
  return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  TWnd* w = FromHandle(child);
  if (!w) return nullptr;
  TWnd* np = newParent ? FromHandle(newParent) : nullptr;
  if (newParent && !np) return nullptr;
  // Refuses a new parent that is the window itself or lies inside it; the loops that follow Parent
  // would otherwise never end.
  for (TWnd* x = np; x; x = x->Parent)
    if (x == w) return nullptr;  // would make a cycle
  HWND old = w->Parent ? w->Parent->Handle : nullptr;
  bool vis = (w->Style & WS_VISIBLE) != 0;
  // Hidden under the old parent and shown again under the new one, so both places are handled by
  // ShowWindow's usual path.
  if (vis) ShowWindow(child, SW_HIDE);
  // Must come before Parent changes, as the old Parent says which list the window is in. Rect
  // keeps its numbers, which from then on count from the new parent's client area, or from the
  // screen.
  RemoveFromZOrder(w);
  bool wasTop = w->Parent == nullptr;
  w->Parent = np;
  if (np) {
    w->Style = (w->Style | WS_CHILD) & ~DWORD(WS_POPUP);
    w->Owner = nullptr;
    if (wasTop && GetDisplayBackend()) GetDisplayBackend()->WindowDestroyed(child);
    // A child is drawn into its top-level window's surface, so its own pixels are dropped, and the
    // backend forgets it as a window.
    w->Pixels.clear();
    w->SurfW = w->SurfH = 0;
  } else {
    w->Style &= ~DWORD(WS_CHILD);
    w->Style |= WS_POPUP;
    if (!wasTop && GetDisplayBackend()) GetDisplayBackend()->WindowCreated(child, true);
  }
  InsertInZOrder(w, HWND_TOP);
  if (!np && vis) EnsureSurface(w);
  if (vis) ShowWindow(child, SW_SHOWNA);
  // A former top-level window reports the desktop, so null is left to mean failure.
  return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->Parent ? w->Parent->Handle : GetDesktopWindow();
    case GA_ROOT: return TopLevelOf(w)->Handle;
    case GA_ROOTOWNER: {
      TWnd* t = TopLevelOf(w);
      while (t->Owner) t = t->Owner;
      return t->Handle;
    }
  }
  return nullptr;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(uintptr_t(0x10000)); }

HWND GetWindow(HWND hwnd, UINT cmd) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (cmd == GW_CHILD) return w->Children.empty() ? nullptr : w->Children.front()->Handle;
  if (cmd == GW_OWNER) return w->Owner ? w->Owner->Handle : nullptr;
  // The siblings: the parent's children, or the top-level windows. The list is front first, so
  // GW_HWNDNEXT goes towards the back.
  auto& list = w->Parent ? w->Parent->Children : g_topLevels;
  auto it = std::find(list.begin(), list.end(), w);
  if (it == list.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return list.front()->Handle;
    case GW_HWNDLAST: return list.back()->Handle;
    case GW_HWNDNEXT: return it + 1 == list.end() ? nullptr : (*(it + 1))->Handle;
    case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->Handle;
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    auto t = TopLevels();
    return t.empty() ? nullptr : t.front()->Handle;
  }
  return GetWindow(hwnd, GW_CHILD);
}

namespace {
// Visits a child before its own children. The callback may destroy windows, so handles are copied
// and checked before and after each call; a false answer ends the walk at every level.
bool EnumChildrenOf(TWnd* w, WNDENUMPROC proc, LPARAM lp) {
  std::vector<HWND> kids;
  for (TWnd* c : w->Children) kids.push_back(c->Handle);
  for (HWND k : kids) {
    TWnd* c = FromHandle(k);
    if (!c) continue;
    if (!proc(k, lp)) return false;
    if ((c = FromHandle(k)) && !EnumChildrenOf(c, proc, lp)) return false;
  }
  return true;
}
// A null class or name matches anything. Class names are compared without regard to ASCII case,
// but the title must match exactly.
bool NameMatches(TWnd* w, LPCSTR cls, LPCSTR name) {
  if (cls) {
    if (IS_INTRESOURCE(cls)) {
      if (w->Class->Atom != ATOM(reinterpret_cast<uintptr_t>(cls))) return false;
    } else if (AsciiLowerCase(w->Class->Name) != AsciiLowerCase(cls)) {
      return false;
    }
  }
  if (name && w->Text != name) return false;
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!parent) return EnumWindows(proc, lParam);
  TWnd* w = FromHandle(parent);
  if (!w || !proc) return FALSE;
  // The result is dropped on purpose: stopping early through the callback is not a failure.
  EnumChildrenOf(w, proc, lParam);
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> tops;
  for (TWnd* t : TopLevels()) tops.push_back(t->Handle);
  for (HWND h : tops)
    if (FromHandle(h) && !proc(h, lParam)) break;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> tops;
  for (TWnd* t : TopLevels())
    if (t->ThreadId == threadId) tops.push_back(t->Handle);
  for (HWND h : tops)
    if (FromHandle(h) && !proc(h, lParam)) break;
  return TRUE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  return FindWindowExA(nullptr, nullptr, className, windowName);
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  std::vector<TWnd*> list;
  if (parent && parent != GetDesktopWindow()) {
    TWnd* p = FromHandle(parent);
    if (!p) return nullptr;
    list = p->Children;
  } else {
    list = TopLevels();
  }
  // The search starts behind childAfter. If that window is not in the list, started never becomes
  // true and nothing is found.
  bool started = childAfter == nullptr;
  for (TWnd* w : list) {
    if (!started) {
      started = w->Handle == childAfter;
      continue;
    }
    if (!w->Dead && NameMatches(w, className, windowName)) return w->Handle;
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return 0;
  if (processId) *processId = DWORD(getpid());
  return w->ThreadId;
}

// ---- window longs ----
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w) {
    SetLastError(1400);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
    case GWL_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->Parent ? w->Parent->Handle : (w->Owner ? w->Owner->Handle : nullptr));
    case GWL_ID: return LONG_PTR(w->Id);
    // Passing through LONG extends the sign, so a style with the top bit set, such as WS_POPUP,
    // comes back negative as a 32-bit value would.
    case GWL_STYLE: return LONG_PTR(LONG(w->Style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->ExStyle));
    case GWL_USERDATA: return w->UserData;
  }
  if (index >= 0 && index / 8 < int(w->Extra.size())) return w->Extra[size_t(index / 8)];
  SetLastError(1413);  // invalid index
  return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  TWnd* w = FromHandle(hwnd);
  if (!w) {
    SetLastError(1400);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWL_WNDPROC: w->Proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWL_HINSTANCE: w->Instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWL_ID: w->Id = UINT_PTR(value); return old;
    case GWL_USERDATA: w->UserData = value; return old;
    case GWL_HWNDPARENT: {
      // A child's parent is not changed through this index; SetParent does that. For other windows
      // the value sets the owner.
      if (w->Parent) return old;
      TWnd* owner = value ? FromHandle(reinterpret_cast<HWND>(value)) : nullptr;
      // Ownership is kept between top-level windows, so a control given as owner stands for the
      // window it is in.
      w->Owner = owner ? TopLevelOf(owner) : nullptr;
      if (w->Owner == w) w->Owner = nullptr;  // a window never owns itself
      if (TDisplayBackend* b = GetDisplayBackend()) b->WindowOwner(hwnd, w->Owner ? w->Owner->Handle : nullptr);
      return old;
    }
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      STYLESTRUCT ss{DWORD(old), DWORD(value)};
      // The handler gets the record by pointer and may alter styleNew; what it leaves there is
      // what gets stored.
      Send(hwnd, WM_STYLECHANGING, WPARAM(index), LPARAM(&ss));
      if (!(w = FromHandle(hwnd))) return old;
      if (index == GWL_STYLE) {
        // WS_VISIBLE here does not show or hide; it only changes the bit, as WM_SETREDRAW relies on
        w->Style = ss.styleNew;
      } else {
        DWORD was = w->ExStyle;
        w->ExStyle = ss.styleNew;
        // The exclusive or leaves the bits that differ, so LayeringChanged runs only when one of
        // these two was really switched.
        if (((was ^ w->ExStyle) & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) && !w->Parent) LayeringChanged(w);
      }
      Send(hwnd, WM_STYLECHANGED, WPARAM(index), LPARAM(&ss));
      return old;
    }
  }
  if (index >= 0 && index / 8 < int(w->Extra.size())) {
    w->Extra[size_t(index / 8)] = value;
    return old;
  }
  SetLastError(1413);
  return 0;
}

LONG GetWindowLongA(HWND hwnd, int index) { return LONG(GetWindowLongPtrA(hwnd, index)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (index == GWL_WNDPROC || index == GWL_HWNDPARENT || index == GWL_HINSTANCE)
    return LONG(SetWindowLongPtrA(hwnd, index, LONG_PTR(value)));
  return LONG(SetWindowLongPtrA(hwnd, index, LONG_PTR(value)));
}

int GetDlgCtrlID(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  return w && (w->Style & WS_CHILD) ? int(w->Id) : 0;
}

HWND GetDlgItem(HWND dlg, int id) {
  TWnd* w = FromHandle(dlg);
  if (!w) return nullptr;
  // Searches direct children only. If several share an id, the one furthest forward in the z-order
  // is found.
  for (TWnd* c : w->Children)
    if (int(c->Id) == id) return c->Handle;
  return nullptr;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!FromHandle(hwnd)) return FALSE;
  // Setting and reading the text go through messages, so a control with its own text storage can
  // answer for itself.
  return Send(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : "")) != 0;
}
int GetWindowTextA(HWND hwnd, LPSTR buf, int size) {
  if (!FromHandle(hwnd) || !buf || size <= 0) return 0;
  // The caller gets an empty string even if the procedure writes nothing.
  buf[0] = 0;
  return int(Send(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buf)));
}
int GetWindowTextLengthA(HWND hwnd) {
  if (!FromHandle(hwnd)) return 0;
  return int(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- properties ----
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !name) return FALSE;
  // Integer names become "#" and the number, and strings are lowered, so names differing only in
  // case share one entry, and the string "#5" names the same entry as the integer 5. The three
  // property functions must build the key alike.
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : AsciiLowerCase(name);
  for (auto& p : w->Props)
    if (p.first == key) {
      p.second = data;
      return TRUE;
    }
  // Only the handle value is kept. Nothing frees the data behind it when the window goes, so its
  // owner should remove and release it, at the latest in WM_NCDESTROY.
  w->Props.emplace_back(key, data);
  return TRUE;
}
HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || !name) return nullptr;
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : AsciiLowerCase(name);
  for (auto& p : w->Props)
    if (p.first == key) return p.second;
  return nullptr;
}
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  TWnd* w = FromHandleAny(hwnd);
  if (!w || !name) return nullptr;
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : AsciiLowerCase(name);
  for (auto it = w->Props.begin(); it != w->Props.end(); ++it)
    if (it->first == key) {
      // Read before the erase, which destroys the entry; the caller gets the handle back to
      // release it.
      HANDLE d = it->second;
      w->Props.erase(it);
      return d;
    }
  return nullptr;
}
