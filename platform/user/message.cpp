// Sending and posting messages, the thread queues, the message loop, timers and hooks.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/core/errors.h"
#include "platform/core/synch.h"
#include "platform/user/user_internal.h"

namespace user_detail {

namespace {
// Gives each thread a message queue and the calls that fill and empty it. Retrieve is the core:
// GetMessageA, PeekMessageA and WaitMessage all go through it, and it looks in turn at calls sent
// from other threads, posted messages, input, the quit flag, painting and timers before it sleeps
// in poll. A send within one thread is a direct procedure call; a send across threads queues a
// record on the target and waits, still serving calls made to the waiting thread. Queue state is
// guarded by Lock(), whose scopes here end before a window procedure or hook is called.
TDisplayBackend* g_backend = nullptr;
DWORD g_displayThread = 0;
uintptr_t g_nextHook = 0x100;
UINT_PTR g_nextThreadTimer = 0x7FFF0000;
std::map<DWORD, std::string> g_keyText;  // injected key text by serial, read by TranslateMessage
// Zero is never handed out as a serial, because TranslateMessage reads a zero lPrivate as "no
// stored text".
DWORD g_nextKeySerial = 1;

// Reads until nothing is left, so several wakes collapse into one. The descriptor has to be
// non-blocking, or the last read would hang the thread.
void DrainWake(TThreadQueue* q) {
  uint64_t v;
  while (read(q->WakeFd, &v, sizeof v) > 0) {
  }
}

// A null filter accepts everything, -1 accepts just messages without a window, and any other
// handle accepts that window and its children.
bool HwndMatches(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(intptr_t(-1))) return msgHwnd == nullptr;
  return msgHwnd == filter || IsChild(filter, msgHwnd);
}

// Timers that fall due close together are served by one wake, as a system timer of coarse
// resolution serves them: the thread sleeps until the last of the timers due within
// kTimerSlackMs of the first (Due). No timer fires before its time, none more than the slack
// after it. The caller holds the lock.
constexpr uint64_t kTimerSlackMs = 10;
uint64_t CoalescedTimerWake(const TThreadQueue* q, HWND filter, uint64_t Due) {
  uint64_t wake = Due;
  // UINT64_MAX stands for "no timer". Leaving here also keeps the sum with the slack below from
  // wrapping round.
  if (Due == UINT64_MAX) return wake;
  // With timers due at 1000, 1007 and 1012 and Due = 1000, the limit is 1010, so the result is
  // 1007 and the third timer waits for a later wake.
  for (const auto& t : q->Timers)
    if (HwndMatches(t.Hwnd, filter) && t.Due <= Due + kTimerSlackMs) wake = std::max(wake, t.Due);
  return wake;
}
}  // namespace

// The range is inclusive, and 0,0 means no filter. When mn is above mx the range wraps: mn = 0x200
// and mx = 0x100 accept 0x250 and 0x50 but not 0x180.
bool IsMatch(UINT msg, UINT mn, UINT mx) {
  if (mn == 0 && mx == 0) return true;
  if (mn <= mx) return msg >= mn && msg <= mx;
  return msg >= mn || msg <= mx;
}

// Runs the calls other threads have queued here, oldest first, until the queue is empty. The lock
// is dropped around each call, so the procedure may itself send, post or wait on another thread.
void ProcessSent(TThreadQueue* q) {
  for (;;) {
    TSentMessage* sm = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      if (q->Sent.empty()) return;
      sm = q->Sent.front();
      // Taken off before the call: a procedure that sends to another thread re-enters ProcessSent
      // and must not find the same record again.
      q->Sent.pop_front();
    }
    LRESULT r = 0;
    // If the window has gone, the call is skipped but the record is still completed with 0, so the
    // sender does not wait on it.
    if (TWnd* w = FromHandle(sm->Hwnd)) {
      ++q->SendDepth;
      r = CallProc(w, sm->Msg, sm->WParam, sm->LParam);
      --q->SendDepth;
    }
    // The record lives on the sender's stack. Once Done is set and the lock released, the sender
    // may return, so nothing may touch sm after this scope.
    std::lock_guard<std::recursive_mutex> g(Lock());
    sm->Result = r;
    sm->Done = true;
    Wake(QueueOf(sm->SenderThread, false));
  }
}

LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TWnd* w = FromHandle(h);
  if (!w) {
    // windows being destroyed still get the rest of their destruction messages
    w = FromHandleAny(h);
    if (!w) return 0;
  }
  // Within one thread there is no queueing: the procedure runs at once, ahead of anything posted.
  if (w->ThreadId == CurrentThread()) return CallProc(w, msg, wp, lp);
  // Another thread owns the window: queue the call there and wait, serving calls made to us.
  TThreadQueue* me = MyQueue();
  TThreadQueue* target = QueueOf(w->ThreadId, true);
  TSentMessage sm{h, msg, wp, lp};
  sm.SenderThread = me->ThreadId;
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    target->Sent.push_back(&sm);
  }
  Wake(target);
  // Serving our own sent calls while waiting is what lets two threads send to each other without
  // deadlock.
  for (;;) {
    ProcessSent(me);
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      if (sm.Done) return sm.Result;
      if (!FromHandleAny(h)) {
        auto& s = target->Sent;
        s.erase(std::remove(s.begin(), s.end(), &sm), s.end());
        return 0;
      }
    }
    pollfd p{me->WakeFd, POLLIN, 0};
    // The wait is bounded to 50 ms, so Done and the window's existence are checked again even if
    // no wake arrives.
    poll(&p, 1, 50);
    DrainWake(me);
  }
}

// Calls just the newest WH_CBT hook, which is first in the list because SetWindowsHookExA inserts
// at the front. Older hooks run if that one passes the call on through CallNextHookEx. Without a
// hook the answer is 0.
LRESULT CallCbtHook(int code, WPARAM wp, LPARAM lp) {
  TThreadQueue* q = MyQueue();
  HOOKPROC first = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    for (auto& h : q->Hooks)
      if (h.Id == WH_CBT) {
        first = h.Proc;
        break;
      }
  }
  return first ? first(code, wp, lp) : 0;
}

void PostRaw(TThreadQueue* q, const MSG& m) {
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    q->Posted.push_back(m);
  }
  Wake(q);
}

// Text can be taken once. A second translation of the same key message gets an empty string and
// falls back to CharsForKey.
std::string TakeKeyText(DWORD serial) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  auto it = g_keyText.find(serial);
  if (it == g_keyText.end()) return {};
  std::string s = std::move(it->second);
  g_keyText.erase(it);
  return s;
}
DWORD StoreKeyText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  DWORD s = g_nextKeySerial++;
  if (g_nextKeySerial == 0) g_nextKeySerial = 1;
  g_keyText[s] = text;
  // Keys that are never translated would pile up their text, so beyond 256 entries the one with
  // the lowest serial is dropped.
  if (g_keyText.size() > 256) g_keyText.erase(g_keyText.begin());
  return s;
}

bool IsDisplayThread() { return g_backend && g_displayThread == CurrentThread(); }

// One attempt to take a message; Wait blocks until something arrives.
bool Retrieve(MSG* out, HWND filter, UINT mn, UINT mx, UINT flags, bool wait) {
  TThreadQueue* q = MyQueue();
  bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    if (IsDisplayThread()) g_backend->ProcessEvents();
    ProcessSent(q);
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      // Messages that fail the filter stay where they are, so a filtered call can take a later
      // message ahead of an earlier one.
      for (auto it = q->Posted.begin(); it != q->Posted.end(); ++it) {
        if (!HwndMatches(it->hwnd, filter) || !IsMatch(it->message, mn, mx)) continue;
        *out = *it;
        // The message was copied out first, since erasing invalidates the iterator.
        if (remove) q->Posted.erase(it);
        q->MsgTime = out->time;
        q->MsgPos = out->pt;
        return true;
      }
    }
    if (NextInputMessage(q, filter, mn, mx, remove, out)) {
      q->MsgTime = out->time;
      q->MsgPos = out->pt;
      return true;
    }
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      // Quit is a flag, not a queue entry, and is looked at only after posted messages and input
      // gave nothing. Work queued before PostQuitMessage is therefore still delivered.
      if (q->QuitPosted && (IsMatch(WM_QUIT, mn, mx) || (mn == 0 && mx == 0))) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = WPARAM(q->QuitCode);
        if (remove) q->QuitPosted = false;
        return true;
      }
    }
    if (IsMatch(WM_PAINT, mn, mx)) {
      // The remove flag plays no part here: a paint request is not taken from a list but stays
      // pending until the window is painted or DispatchMessageA drops it.
      if (TWnd* pw = FindPaintWindow(q->ThreadId, filter)) {
        *out = MSG{};
        out->hwnd = pw->Handle;
        out->message = WM_PAINT;
        out->time = TickMs();
        return true;
      }
    }
    uint64_t now = NowMs();
    uint64_t nextDue = UINT64_MAX;
    if (IsMatch(WM_TIMER, mn, mx)) {
      std::lock_guard<std::recursive_mutex> g(Lock());
      for (auto& t : q->Timers) {
        if (!HwndMatches(t.Hwnd, filter)) continue;
        if (t.Due <= now) {
          *out = MSG{};
          out->hwnd = t.Hwnd;
          out->message = WM_TIMER;
          out->wParam = t.Id;
          out->lParam = LPARAM(t.Proc);
          out->time = DWORD(now);
          // The next time counts from now, not from the old due time, so missed ticks are not made
          // up. A 100 ms timer due at 1000 but taken at 1250 is next due at 1350. A peek without
          // removal leaves Due alone, and the timer is reported again.
          if (remove) t.Due = now + t.Elapse;
          return true;
        }
        nextDue = std::min(nextDue, t.Due);
      }
      nextDue = CoalescedTimerWake(q, filter, nextDue);
    }
    // idle: what was painted reaches the display before the thread waits or its loop goes on
    PresentDirty();
    if (IsDisplayThread()) {
      g_backend->Flush();
      if (wait && g_backend->EventsQueued()) continue;  // read while sending: take it first
    }
    if (!wait) return false;
    // Timers already due have returned above, so nextDue is later than now and the subtraction
    // cannot wrap. Without a timer poll waits with no limit; otherwise at most 60 seconds, after
    // which the loop computes the time anew.
    int timeout = nextDue == UINT64_MAX ? -1 : int(std::min<uint64_t>(nextDue - now, 60000));
    pollfd fds[2];
    int n = 0;
    fds[n++] = pollfd{q->WakeFd, POLLIN, 0};
    if (IsDisplayThread() && g_backend->EventFd() >= 0) fds[n++] = pollfd{g_backend->EventFd(), POLLIN, 0};
    bool inputQueued = false;
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      // Looked at again under the lock, because another thread may have queued something since the
      // scans above.
      inputQueued = !q->Posted.empty() || !q->Sent.empty();
    }
    // the wake-up counter is read only when it was signalled: an idle loop makes no empty reads
    if (!inputQueued && poll(fds, nfds_t(n), timeout) > 0 && (fds[0].revents & POLLIN)) DrainWake(q);
  }
}

}  // namespace user_detail

using namespace user_detail;

// The calling thread becomes the display thread, the one on which Retrieve runs the backend's
// events. A null backend clears that role along with the two hooks.
void SetDisplayBackend(TDisplayBackend* backend) {
  g_backend = backend;
  g_displayThread = backend ? CurrentThread() : 0;
  g_desktopGone = false;
  // blocking work on the display thread shows what was drawn so far
  SetBeforeSleepHook(backend ? &ShowPixelsNow : nullptr);
  SetGdiFlushHook(backend ? &ShowPixelsNow : nullptr);
  ScreenChanged();
}
TDisplayBackend* GetDisplayBackend() { return g_backend; }

DWORD GetCurrentUiThreadId() { return CurrentThread(); }

// Runs the message loop while Pending holds. Returns TRUE once it no longer does (or if it is
// empty), FALSE when the time is up or a quit is waiting. The bound is tested between messages, so
// one long handler can overrun it.
BOOL PumpMessagesWhile(const std::function<bool()>& Pending, DWORD BoundMs) {
  const uint64_t until = NowMs() + BoundMs;
  for (;;) {
    if (!Pending || !Pending()) return TRUE;
    uint64_t now = NowMs();
    if (now >= until) return FALSE;
    MSG m;
    // Looked at without removal, so the quit stays for the outer loop to find.
    if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message == WM_QUIT) return FALSE;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      continue;
    }
    if (IsDisplayThread() && g_backend->EventsQueued()) continue;  // read while the peek sent
    // nothing to run: wait for input, a wake-up or the next timer, but never past the bound
    TThreadQueue* q = MyQueue();
    pollfd fds[2];
    nfds_t n = 0;
    fds[n++] = pollfd{q->WakeFd, POLLIN, 0};
    if (IsDisplayThread() && g_backend->EventFd() >= 0) fds[n++] = pollfd{g_backend->EventFd(), POLLIN, 0};
    uint64_t wake = UINT64_MAX;
    {
      std::lock_guard<std::recursive_mutex> g(Lock());
      for (auto& t : q->Timers) wake = std::min(wake, t.Due);
      // With no timers wake is still UINT64_MAX here, and the minimum turns it into the caller's
      // bound.
      wake = std::min(until, CoalescedTimerWake(q, nullptr, wake));
    }
    if (poll(fds, n, int(std::min<uint64_t>(wake > now ? wake - now : 0, 60000))) > 0 && (fds[0].revents & POLLIN))
      DrainWake(q);
  }
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // A broadcast waits for each top-level window in turn, and the individual results are dropped.
    for (TWnd* t : TopLevels()) Send(t->Handle, msg, wParam, lParam);
    return 0;
  }
  // Stricter than Send, which also accepts windows in the middle of their destruction.
  if (!FromHandle(hwnd)) {
    SetLastError(1400);
    return 0;
  }
  return Send(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window this becomes a message to the calling thread's own queue.
  if (!hwnd) return PostThreadMessageA(CurrentThread(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    for (TWnd* t : TopLevels()) PostMessageA(t->Handle, msg, wParam, lParam);
    return TRUE;
  }
  TWnd* w = FromHandle(hwnd);
  if (!w) {
    SetLastError(1400);
    return FALSE;
  }
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = TickMs();
  // The cursor position is fixed at posting time; Retrieve copies it to MsgPos, where
  // GetMessagePos reads it.
  GetCursorPos(&m.pt);
  PostRaw(QueueOf(w->ThreadId, true), m);
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The second argument is true only for the calling thread; for another thread a missing queue
  // means failure.
  TThreadQueue* q = QueueOf(threadId, threadId == CurrentThread());
  if (!q) {
    SetLastError(1444);  // invalid thread id
    return FALSE;
  }
  MSG m;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = TickMs();
  PostRaw(q, m);
  return TRUE;
}

// Calling this again before the quit is taken just replaces the exit code.
void PostQuitMessage(int exitCode) {
  TThreadQueue* q = MyQueue();
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    q->QuitPosted = true;
    q->QuitCode = exitCode;
  }
  Wake(q);
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  // With wait set, Retrieve returns only when it has filled in a message, so its result needs no
  // test.
  Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  // Retrieve needs somewhere to write, while the caller may pass null to learn merely whether a
  // message is there.
  MSG tmp;
  if (!Retrieve(&tmp, hwnd, filterMin, filterMax, removeFlags, false)) return FALSE;
  if (msg) *msg = tmp;
  return TRUE;
}

BOOL WaitMessage() {
  MSG m;
  // The message found is left in place for the next GetMessageA or PeekMessageA.
  Retrieve(&m, nullptr, 0, 0, PM_NOREMOVE, true);
  return TRUE;
}

namespace {
// Decodes UTF-8: the lead byte gives the length, and each following byte adds six bits. For D0 9E
// the lead leaves 0x10, and 0x10 << 6 | 0x1E is U+041E. Malformed input yields U+FFFD rather than
// an error.
void AppendUtf8(std::u32string* out, const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { out->push_back(0xFFFD); ++i; continue; }
    // A sequence cut off by the end of the text gives one replacement character and ends the
    // decoding.
    if (i + size_t(len) > s.size()) { out->push_back(0xFFFD); break; }
    bool bad = false;
    for (int k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) { bad = true; break; }
      cp = (cp << 6) | (d & 0x3F);
    }
    // Only the lead byte is skipped, so the byte that broke the sequence is decoded on its own: C3
    // 41 gives U+FFFD and then "A".
    if (bad) { out->push_back(0xFFFD); ++i; continue; }
    out->push_back(cp);
    i += size_t(len);
  }
}

std::u32string CharsForKey(UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives a control character: Ctrl+A is 1 and Ctrl+Z is 26. Shift and Caps
    // Lock make no difference.
    if (ctrl) return std::u32string(1, char32_t(vk - 'A' + 1));
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Shift and Caps Lock cancel each other. Key codes are the capital letters, so adding 32 gives
    // the small one: 65 becomes 97.
    return std::u32string(1, char32_t((shift != caps) ? vk : vk + 32));
  }
  if (vk >= '0' && vk <= '9' && !shift) return std::u32string(1, char32_t(vk));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return std::u32string(1, char32_t('0' + vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return U" ";
    case VK_RETURN: return U"\r";
    case VK_BACK: return U"\b";
    case VK_TAB: return U"\t";
    case VK_ESCAPE: return U"\x1b";
  }
  // An empty result means the key makes no character, and TranslateMessage then posts nothing.
  return {};
}
}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  std::u32string chars;
  // Text stored with the key wins over the key code; the code is used if there is no serial or the
  // text is no longer held.
  if (msg->lPrivate) {
    std::string text = TakeKeyText(msg->lPrivate);
    if (!text.empty()) AppendUtf8(&chars, text);
    else chars = CharsForKey(UINT(msg->wParam));
  } else {
    chars = CharsForKey(UINT(msg->wParam));
  }
  if (chars.empty()) return FALSE;
  TWnd* w = FromHandle(msg->hwnd);
  if (!w) return FALSE;
  TThreadQueue* q = QueueOf(w->ThreadId, true);
  UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  std::lock_guard<std::recursive_mutex> g(Lock());
  // Characters go to the front of the queue, so they are read before messages that were already
  // waiting behind this key press.
  auto pos = q->Posted.begin();
  for (char32_t c : chars) {
    MSG m = *msg;
    m.message = charMsg;
    m.wParam = WPARAM(c);
    m.lPrivate = 0;
    // Moving past the inserted element keeps the order: "ab" is queued as a, b and not reversed.
    pos = q->Posted.insert(pos, m) + 1;
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback bypasses the window procedure and needs no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, UINT_PTR(msg->wParam), msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  TWnd* w = FromHandle(msg->hwnd);
  if (!w) return 0;
  if (msg->message == WM_PAINT) {
    if (PaintFrameOnly(w)) return 0;
    w->InternalPaint = false;
    LRESULT r = CallProc(w, WM_PAINT, 0, 0);
    // A procedure that painted without BeginPaint would be asked again forever; let it go.
    if ((w = FromHandle(msg->hwnd)) != nullptr) ForgetPaint(w);
    return r;
  }
  return CallProc(w, msg->message, msg->wParam, msg->lParam);
}

// SendDepth is raised only in ProcessSent, so a send from the window's own thread does not count.
BOOL InSendMessage() { return MyQueue()->SendDepth > 0; }
DWORD GetMessageTime() { return MyQueue()->MsgTime; }
DWORD GetMessagePos() {
  POINT p = MyQueue()->MsgPos;
  // Packs x into the low word and y into the high word, each cut to 16 bits.
  return MAKELONG(WORD(p.x), WORD(p.y));
}

// The same name gives the same number for the life of the process, whichever thread asks. Names
// are compared with case.
UINT RegisterWindowMessageA(LPCSTR name) {
  static std::map<std::string, UINT> names;
  static UINT next = 0xC000;
  if (!name) return 0;
  std::lock_guard<std::recursive_mutex> g(Lock());
  auto it = names.find(name);
  if (it != names.end()) return it->second;
  names[name] = next;
  return next++;
}

// ---- timers ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  TThreadQueue* q = nullptr;
  if (hwnd) {
    TWnd* w = FromHandle(hwnd);
    if (!w) {
      SetLastError(1400);
      return 0;
    }
    q = QueueOf(w->ThreadId, true);
  } else {
    q = MyQueue();
  }
  // Shorter intervals are raised to 10 ms, so a request for 0 does not keep the loop permanently
  // busy.
  elapseMs = std::max<UINT>(elapseMs, 10);
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (!hwnd && id == 0) id = g_nextThreadTimer++;
  // Setting a timer that exists for the same window and id restarts it with the new interval and
  // callback instead of adding a second one.
  for (auto& t : q->Timers)
    if (t.Hwnd == hwnd && t.Id == id) {
      t.Elapse = elapseMs;
      t.Proc = proc;
      t.Due = NowMs() + elapseMs;
      return hwnd ? 1 : id;
    }
  q->Timers.push_back(TTimer{hwnd, id, elapseMs, proc, NowMs() + elapseMs});
  // The owner may be asleep with a timeout computed before this timer existed; waking it makes it
  // compute a new one.
  Wake(q);
  // A window timer is known by the caller's own id, so 1 just reports success. For a thread timer
  // the id is returned, as it may have been assigned here.
  return hwnd ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  // Windows being destroyed are accepted too, so their timers can still be removed.
  TWnd* w = hwnd ? FromHandleAny(hwnd) : nullptr;
  TThreadQueue* q = w ? QueueOf(w->ThreadId, false) : MyQueue();
  if (!q) return FALSE;
  std::lock_guard<std::recursive_mutex> g(Lock());
  // Id -1 with a window removes all of that window's timers.
  bool all = id == UINT_PTR(-1) && hwnd;
  size_t before = q->Timers.size();
  q->Timers.erase(std::remove_if(q->Timers.begin(), q->Timers.end(),
                                 [&](const TTimer& t) { return t.Hwnd == hwnd && (all || t.Id == id); }),
                  q->Timers.end());
  // a WM_TIMER already taken from the queue but not yet handled is harmless; pending ones vanish
  q->Posted.erase(std::remove_if(q->Posted.begin(), q->Posted.end(),
                                 [&](const MSG& m) {
                                   return m.message == WM_TIMER && m.hwnd == hwnd && (all || m.wParam == id);
                                 }),
                  q->Posted.end());
  // Reports whether a timer was removed; dropping a posted WM_TIMER alone does not count.
  return q->Timers.size() != before ? TRUE : FALSE;
}

// ---- hooks ----
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!proc) return nullptr;
  TThreadQueue* q = threadId ? QueueOf(threadId, true) : MyQueue();
  std::lock_guard<std::recursive_mutex> g(Lock());
  HHOOK h = reinterpret_cast<HHOOK>(g_nextHook++);
  // The newest hook goes first, the order that CallCbtHook and CallNextHookEx depend on.
  q->Hooks.insert(q->Hooks.begin(), THook{h, idHook, proc});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  for (DWORD tid : {CurrentThread()}) {
    TThreadQueue* q = QueueOf(tid, false);
    if (!q) continue;
    for (auto it = q->Hooks.begin(); it != q->Hooks.end(); ++it)
      if (it->Handle == hook) {
        q->Hooks.erase(it);
        return TRUE;
      }
  }
  return FALSE;
}

// Finds the given hook in the calling thread's list and runs the next older one of the same kind.
// An unknown handle or the end of the chain gives 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  TThreadQueue* q = MyQueue();
  HOOKPROC next = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(Lock());
    int id = -1;
    size_t i = 0;
    for (; i < q->Hooks.size(); ++i)
      if (q->Hooks[i].Handle == hook) {
        id = q->Hooks[i].Id;
        break;
      }
    if (id < 0) return 0;
    // With the list A (WH_CBT), B (another kind), C (WH_CBT), a call from A skips B and runs C.
    for (++i; i < q->Hooks.size(); ++i)
      if (q->Hooks[i].Id == id) {
        next = q->Hooks[i].Proc;
        break;
      }
  }
  return next ? next(code, wParam, lParam) : 0;
}

void WakeUiThread(DWORD threadId) { Wake(QueueOf(threadId, false)); }

int PumpMessagesUntilIdle() {
  int count = 0;
  MSG m;
  // The limit ends the loop even if handlers keep posting new messages.
  while (count < 200000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The peek has already cleared the quit flag, so it is set again for the outer loop.
      PostQuitMessage(int(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    ++count;
  }
  PresentDirty();
  return count;
}
